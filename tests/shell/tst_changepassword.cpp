// "Change Password" end to end: the program's windows made as the program routine makes them,
// logged on to the demo database from the command line; the main window's command changes the
// demo user's password, and the user logs on again with the new one.
#include "connect/Connect.h"
#include "editor/Editor.h"
#include "editor/EditorHooks.h"
#include "editor/EditorTemplate.h"
#include "editor/SqlPreview.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"
#include "shell/History.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Password.h"
#include "shell/Settings.h"
#include "shell/ShellHooks.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestChangePassword : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<TfrmMain> FMain;
    std::unique_ptr<TfrmEditorTemplate> FTemplate;
    std::unique_ptr<TdmGlobal> FGlobal;
    std::unique_ptr<TdlgSettings> FSettings;

    static bool canLogOn(const QString &password)
    {
        oda::TOraSession s;
        s.SetDriverKind(QStringLiteral("embedded"));
        s.SetServer(QStringLiteral("DEMO"));
        s.SetUsername(QStringLiteral("demo"));
        s.SetPassword(password);
        try {
            s.Connect();
        } catch (const oda::EOraError &) {
            return false;
        }
        return s.Connected();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        FDir = std::make_unique<vorntest::ScratchDir>();
        os::SetSecretStore(std::make_unique<os::MemorySecretStore>());
        oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::EnsureDemoDatabase();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        static char arg0[] = "vornfree";
        static char arg1[] = "demo/demo@DEMO";
        static char *argv[] = {arg0, arg1, nullptr};
        SetConnectCommandLine(2, argv);
        InitSpecialFolders();
        // Every question of the logon (warnings to silence) is answered with OK.
        SetDialogResponder([](QDialog &) { return int(mrOk); });

        // The creation order of the program routine.
        FMain = std::make_unique<TfrmMain>();
        FTemplate = std::make_unique<TfrmEditorTemplate>(nullptr, FDir->path(), FDir->path());
        FGlobal = std::make_unique<TdmGlobal>(nullptr, FDir->path());
        SetDmGlobal(FGlobal.get());
        FSettings = std::make_unique<TdlgSettings>(FMain.get());
        dlgSettings = FSettings.get();
        CreateConnectDialog();
        InstallShellHooks();
        InstallConnectServices(ShellServices());
        InstallEditorHooks();
        EnsureHistoryDialog();
        FMain->show();
        QTRY_VERIFY_WITH_TIMEOUT(FMain->mnuDisconnect->isEnabled(), 20000);
    }

    void cleanupTestCase()
    {
        SetDialogResponder({});
        FreePasswordDialog();
        FreeHistoryDialog();
        FreeSqlPreviewDialog();
        ShellServices().DoConnect = nullptr;
        ShellServices().IsConnectDialogVisible = nullptr;
        ShellServices().ShowSqlPreview = nullptr;
        FreeConnectDialog();
        dlgSettings = nullptr;
        FSettings.reset();
        SetDmGlobal(nullptr);
        FGlobal.reset();
        FTemplate.reset();
        FMain.reset();
    }

    // The one password statement without a password goes through the SQL preview; its box
    // switches the main window's SQL Preview off for good.
    void externallyIdentifiedIsPreviewed()
    {
        QTRY_COMPARE_WITH_TIMEOUT(FMain->CurrentSchema(), QStringLiteral("DEMO"), 20000);
        QVERIFY(FMain->mnuSQLPreview->isChecked());
        QString previewed;
        bool boxShown = false;
        SetDialogResponder([&](QDialog &d) {
            if (&d == dlgPassword) {
                dlgPassword->cbIdentifiedExternally->setChecked(true);
                return int(mrOk);
            }
            if (&d == dlgSqlPreview) {
                previewed = dlgSqlPreview->fraEditor->Text();
                boxShown = dlgSqlPreview->cbPreview->isChecked();
                dlgSqlPreview->cbPreview->click();
                return int(mrCancel);
            }
            return int(mrOk);
        });
        FMain->mnuChangePassword->trigger();
        QCOMPARE(previewed, QStringLiteral("ALTER USER DEMO IDENTIFIED EXTERNALLY"));
        QVERIFY(boxShown);
        QVERIFY(!FMain->mnuSQLPreview->isChecked());
        QCOMPARE(ReadBoolParFromReg(QStringLiteral("frmMain"), QStringLiteral("Menus"),
                                    QStringLiteral("mnuSQLPreview"), true),
                 false);
        // No ran nothing: the password still holds.
        QVERIFY(canLogOn(QStringLiteral("demo")));
        FMain->mnuSQLPreview->setChecked(true);
    }

    void changeAndLogOnAgain()
    {
        QTRY_COMPARE_WITH_TIMEOUT(FMain->CurrentSchema(), QStringLiteral("DEMO"), 20000);
        oda::TOraSession *session = FMain->CurrentOraSession()->DataAccessSession();
        QVERIFY(session && session->Connected());
        QString user;
        bool oldShown = false;
        int previews = 0;
        const QString newPassword = QStringLiteral("Demo-New 2");
        SetDialogResponder([&](QDialog &d) {
            if (&d != dlgPassword) {
                ++previews;
                return int(mrOk);
            }
            user = dlgPassword->edUserName->text();
            oldShown = !dlgPassword->edOldPassword->isHidden();
            dlgPassword->edOldPassword->setText(QStringLiteral("demo"));
            dlgPassword->edPassword->setText(newPassword);
            dlgPassword->edPasswordConf->setText(newPassword);
            return dlgPassword->btnOk->isEnabled() ? int(mrOk) : int(mrCancel);
        });
        const QString savedBefore = FGlobal->ProjGetSavedPassword(session->Server(), session->Username());
        // The command-line logon saved its password in the secret store.
        QCOMPARE(savedBefore, QStringLiteral("demo"));
        QVERIFY(FMain->mnuChangePassword->isEnabled());
        FMain->mnuChangePassword->trigger();
        QCOMPARE(user, QStringLiteral("DEMO"));
        // The demo user may not alter users, so the old password goes with the statement.
        QVERIFY(oldShown);
        QCOMPARE(previews, 0);
        QCOMPARE(dlgHistory->Entries(), QStringList{""});

        QVERIFY(canLogOn(newPassword));
        QVERIFY(!canLogOn(QStringLiteral("demo")));
        // The program's own session logs on again with what it now holds.
        session->Disconnect();
        session->Connect();
        QVERIFY(session->Connected());
        QCOMPARE(session->Password(), newPassword);
        // And the saved connection holds the new one, so that the recent list logs on.
        QCOMPARE(FGlobal->ProjGetSavedPassword(session->Server(), session->Username()), newPassword);
    }
};

QTEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
