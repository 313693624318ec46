// The program routine: start-up in the fixed creation order behind the splash window, then the
// message loop until the main window closes.
#include "platform/os/System.h"
#include "shell/AnyMain.h"
#include "shell/Main.h"
#include "shell/ProcessManager.h"
#include "shell/Settings.h"
#include "shell/Splash.h"
#include "shell/UtilsRegistry.h"

#include <QLocale>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    // Unit start: the data folders, the random seed and the running-instance manager.
    TVornApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    InitSpecialFolders();
    std::srand(unsigned(std::time(nullptr)));
    auto processManager = std::make_unique<TProcessManager>();
    ProcessManager = processManager.get();

    QLocale::setDefault(QLocale::system());
    QApplication::setApplicationName(QStringLiteral("Vorn Free - Handy Tool for Oracle Databases"));
    QApplication::setApplicationVersion(os::ProgramVersion());

    std::unique_ptr<TfrmMain> mainWindow;
    std::unique_ptr<TdlgSettings> settings;
    {
        // Freed on every path out of this block, also when a creation throws.
        auto splash = std::make_unique<TfrmSplash>();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();

        mainWindow = std::make_unique<TfrmMain>();
        splash->repaint();
        // The editor template holder, the global data module, the connect dialog and the SQL
        // history dialog are created here in this order once their units exist.
        settings = std::make_unique<TdlgSettings>(mainWindow.get());
        dlgSettings = settings.get();
        splash->close();
    }
    ProcessManager->StartServer();
    mainWindow->show();
    const int rc = app.exec();
    // Reverse order of creation: dialogs first, the main window last.
    dlgSettings = nullptr;
    settings.reset();
    mainWindow.reset();
    return rc;
}
