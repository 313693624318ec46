// The program routine: start-up in the fixed creation order behind the splash window, then the
// message loop until the main window closes.
#include "connect/Connect.h"
#include "editor/EditorHooks.h"
#include "editor/EditorTemplate.h"
#include "editor/MemoEdit.h"
#include "editor/QueryParams.h"
#include "editor/SqlPreview.h"
#include "editor/TransEnde.h"
#include "platform/oda/OraError.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/System.h"
#include "shell/AnyMain.h"
#include "shell/History.h"
#include "shell/base/GlobalData.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "shell/ProcessManager.h"
#include "shell/Settings.h"
#include "shell/ShellHooks.h"
#include "shell/Splash.h"
#include "shell/base/UtilsRegistry.h"

#include <QLocale>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// Without TZ glibc checks the zone file again for every local time it converts, which slows big
// fetches; naming the system's zone once makes it load the file a single time.
void SetTimeZoneFromSystem()
{
#ifdef Q_OS_UNIX
    const char *tz = std::getenv("TZ");
    if (tz && *tz)
        return;
    std::string zone;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = target.string();
        const std::string marker = "zoneinfo/";
        const auto at = text.rfind(marker);
        if (at != std::string::npos)
            zone = text.substr(at + marker.size());
    }
    if (zone.empty()) {
        std::ifstream file("/etc/timezone");
        std::getline(file, zone);
        while (!zone.empty() && (zone.back() == ' ' || zone.back() == '\r'))
            zone.pop_back();
    }
    // A copied zone file without a name: glibc reads that file once as well.
    if (zone.empty())
        zone = std::filesystem::exists("/etc/localtime") ? ":/etc/localtime" : "UTC";
    ::setenv("TZ", zone.c_str(), 0);
    ::tzset();
#endif
}
} // namespace

int main(int argc, char *argv[])
{
    // First of all: Qt and the C library read the zone when they convert the first date.
    SetTimeZoneFromSystem();
    // Unit start: the data folders, the random seed and the running-instance manager.
    TVornApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    // The logon given as the last parameter fills the connect dialog at the first connect.
    SetConnectCommandLine(argc, argv);
    InitSpecialFolders();
    std::srand(unsigned(std::time(nullptr)));
    auto processManager = std::make_unique<TProcessManager>();
    ProcessManager = processManager.get();

    // Every session finds its driver: the main window's session is made with the window.
    oda::embedded::RegisterEmbeddedDriver();
    // The demo database is what a new user logs on to; without it the program still runs.
    QString demoError;
    try {
        oda::embedded::EnsureDemoDatabase();
    } catch (const std::exception &e) {
        const auto *ora = dynamic_cast<const oda::EOraError *>(&e);
        demoError = ora ? ora->Message() : QString::fromUtf8(e.what());
    }

    QLocale::setDefault(QLocale::system());
    QApplication::setApplicationName(QStringLiteral("Vorn Free - Handy Tool for Oracle Databases"));
    QApplication::setApplicationVersion(os::ProgramVersion());

    std::unique_ptr<TfrmMain> mainWindow;
    std::unique_ptr<TfrmEditorTemplate> editorTemplate;
    std::unique_ptr<TdmGlobal> globalData;
    std::unique_ptr<TdlgSettings> settings;
    {
        // Freed on every path out of this block, also when a creation throws.
        auto splash = std::make_unique<TfrmSplash>();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();

        mainWindow = std::make_unique<TfrmMain>();
        splash->repaint();
        editorTemplate = std::make_unique<TfrmEditorTemplate>();
        globalData = std::make_unique<TdmGlobal>();
        SetDmGlobal(globalData.get());
        settings = std::make_unique<TdlgSettings>(mainWindow.get());
        dlgSettings = settings.get();
        // Without a parent: it lives in its own global and goes before the main window.
        CreateConnectDialog();
        InstallShellHooks();
        InstallConnectServices(ShellServices());
        InstallEditorHooks();
        EnsureHistoryDialog();
        splash->close();
    }
    ProcessManager->StartServer();
    mainWindow->show();
    if (!demoError.isEmpty())
        QTimer::singleShot(0, mainWindow.get(), [w = mainWindow.get(), demoError] {
            w->ShowExceptionDialog(QStringLiteral("The demo database could not be created:\n") + demoError,
                                   TShellServices::MsgWarning);
        });
    const int rc = app.exec();
    // Reverse order of creation: dialogs first, the main window last.
    FreeSqlPreviewDialog();
    FreeMemoEditDialog();
    FreeTransEndDialog();
    FreeQueryParamsDialog();
    FreePasswordDialog();
    FreeHistoryDialog();
    ShellServices().ShowSqlPreview = nullptr;
    ShellServices().DoConnect = nullptr;
    ShellServices().IsConnectDialogVisible = nullptr;
    FreeConnectDialog();
    dlgSettings = nullptr;
    settings.reset();
    SetDmGlobal(nullptr);
    globalData.reset();
    editorTemplate.reset(); // writes the shared editor configuration
    mainWindow.reset();
    return rc;
}
