#include "app/Program.h"

#include "connect/Connect.h"
#include "connect/ConnectHooks.h"
#include "editor/EditorHooks.h"
#include "editor/SqlQuery.h"
#include "grids/GridsHooks.h"
#include "querybuilder/QueryBuilderHooks.h"
#include "editor/EditorTemplate.h"
#include "editor/MemoEdit.h"
#include "editor/QueryParams.h"
#include "editor/SqlPreview.h"
#include "editor/TransEnde.h"
#include "editor/SqlQuery.h"
#include "platform/oda/OraError.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/System.h"
#include "shell/History.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "shell/ProcessManager.h"
#include "shell/Settings.h"
#include "shell/ShellHooks.h"
#include "shell/Splash.h"
#include "shell/base/GlobalData.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <ctime>

// Resources live in the subsystems' static library; the initialiser must be named at global scope.
static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

TProgram::TProgram(const QStringList &arguments) : FArguments(arguments) {}

TProgram::~TProgram()
{
    Stop();
}

void TProgram::Start()
{
    if (FStarted)
        throw std::logic_error("TProgram::Start runs once");
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::logic_error("TProgram::Start needs the application object");
    FStarted = true;
    InitResources();
    // The logon given as the last parameter fills the connect dialog at the first connect.
    SetConnectCommandLine(FArguments);
    InitSpecialFolders();
    // A stored value of the wrong type is read as its default and reported, never fatal.
    SetBadSettingReporter([this](const QString &message) { NoteForUser(message); });
    // A settings file that does not parse never stops the start: it is kept aside and the
    // program starts with defaults; the user is told once the main window shows.
    QString settingsNote;
    try {
        const QString backup = os::SettingsStore().SetAsideDamagedFile();
        if (!backup.isEmpty())
            settingsNote = QStringLiteral("The settings file was damaged. It was kept as \"%1\"; the program "
                                          "starts with default settings.")
                               .arg(QDir::toNativeSeparators(backup));
    } catch (const std::exception &e) {
        const auto *oe = dynamic_cast<const os::Exception *>(&e);
        settingsNote = oe ? oe->Message() : QString::fromUtf8(e.what());
    }
    std::srand(unsigned(std::time(nullptr)));
    FProcessManager = std::make_unique<TProcessManager>();
    ProcessManager = FProcessManager.get();

    // Every session finds its driver: the main window's session is made with the window.
    oda::embedded::RegisterEmbeddedDriver();
    oda::oci::RegisterOciDriver();
    // The demo database is what a new user logs on to; without it the program still runs.
    QString demoError;
    try {
        oda::embedded::EnsureDemoDatabase();
    } catch (const std::exception &e) {
        const auto *ora = dynamic_cast<const oda::EOraError *>(&e);
        demoError = ora ? ora->Message() : QString::fromUtf8(e.what());
    }

    // Before any window: creating the main window already asks the hooks.
    InstallHooks();

    QLocale::setDefault(QLocale::system());
    QApplication::setApplicationName(QStringLiteral("Vorn Free - Handy Tool for Oracle Databases"));
    QApplication::setApplicationVersion(os::ProgramVersion());

    // The windows read the settings as they are now, with one look at the file.
    const os::SettingsStore::ReadSnapshot settingsSnapshot;
    {
        // Freed on every path out of this block, also when a creation throws.
        auto splash = std::make_unique<TfrmSplash>();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();

        FMainWindow = std::make_unique<TfrmMain>();
        splash->repaint();
        FEditorTemplate = std::make_unique<TfrmEditorTemplate>();
        FGlobalData = std::make_unique<TdmGlobal>();
        SetDmGlobal(FGlobalData.get());
        // Its messages reach the user after the step that raised them: a damaged file set aside in
        // the message dialog, a password that could not be saved as the main window's hint.
        FGlobalData->OnUserMessage = [w = QPointer<TfrmMain>(FMainWindow.get())](const QString &message) {
            QTimer::singleShot(0, w, [w, message] {
                Guarded([&] {
                    if (w)
                        w->ShowTrayMessage(QStringLiteral("Vorn Free 12"), message, 15);
                });
            });
        };
        FGlobalData->OnUserWarning = [w = QPointer<TfrmMain>(FMainWindow.get())](const QString &message) {
            QTimer::singleShot(0, w, [w, message] {
                Guarded([&] {
                    if (w)
                        w->ShowExceptionDialog(message, TShellServices::MsgWarning);
                });
            });
        };
        FGlobalData->OnUserQuestion = [](const QString &question) {
            return ShellServices().MessageBox(TShellServices::MsgConfirmation, QStringLiteral("Confirmation"), question,
                                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
        FSettings = std::make_unique<TdlgSettings>(FMainWindow.get());
        dlgSettings = FSettings.get();
        // The result frame lives on the main window's result panel from the start.
        CreateSqlQueryFrame();
        // Without a parent: it lives in its own global and goes before the main window.
        CreateConnectDialog();
        FConnectDialog = true;
        EnsureHistoryDialog();
        splash->close();
    }
    FProcessManager->StartServer();
    FMainWindow->show();
    if (!settingsNote.isEmpty())
        FNotes.prepend(settingsNote);
    FShown = true;
    if (!FNotes.isEmpty())
        NoteForUser(FNotes.takeLast());
    if (!demoError.isEmpty())
        QTimer::singleShot(0, FMainWindow.get(), [w = FMainWindow.get(), demoError] {
            w->ShowExceptionDialog(QStringLiteral("The demo database could not be created:\n") + demoError,
                                   TShellServices::MsgWarning);
        });
}

void TProgram::NoteForUser(const QString &AMessage)
{
    FNotes << AMessage;
    if (!FShown || FNotesPosted || !FMainWindow)
        return;
    FNotesPosted = true;
    QTimer::singleShot(0, FMainWindow.get(), [this] {
        FNotesPosted = false;
        const QString text = FNotes.join(QStringLiteral("\n\n"));
        FNotes.clear();
        if (!text.isEmpty())
            Guarded([&] { FMainWindow->ShowExceptionDialog(text, TShellServices::MsgWarning); });
    });
}

void TProgram::Stop()
{
    if (FStarted)
        SetBadSettingReporter({});
    // Reverse order of creation: hooks and dialogs first, the main window last.
    FreeGridsDialogs();
    FreeSqlPreviewDialog();
    FreeMemoEditDialog();
    FreeTransEndDialog();
    FreeQueryParamsDialog();
    FreePasswordDialog();
    FreeHistoryDialog();
    if (FConnectDialog) {
        FreeConnectDialog();
        FConnectDialog = false;
    }
    // The result frame came after the settings dialog. It goes while the main window is whole:
    // its grids still build widgets while they let go of their data.
    if (frmSqlQuery)
        std::unique_ptr<TfrmSqlQuery>(frmSqlQuery.data()).reset();
    if (FSettings) {
        dlgSettings = nullptr;
        FSettings.reset();
    }
    if (FGlobalData) {
        SetDmGlobal(nullptr);
        FGlobalData.reset();
    }
    FEditorTemplate.reset(); // writes the shared editor configuration
    FMainWindow.reset();
    if (FProcessManager) {
        ProcessManager = nullptr;
        FProcessManager.reset();
    }
    // The hooks reach windows and dialogs that are gone now.
    if (FStarted)
        ShellServices() = TShellServices();
}

void TProgram::InstallHooks()
{
    InstallShellHooks();
    InstallConnectHooks();
    InstallGridsHooks();
    InstallEditorHooks();
    InstallQueryBuilderHooks();
}
