// "Change Password" end to end: the real program logged on to the demo database from the
// command line; the main window's command changes the demo user's password, and the user logs
// on again with the new one.
#include "editor/Editor.h"
#include "editor/SqlPreview.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"
#include "platform/os/SecretStore.h"
#include "shell/History.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestChangePassword : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> FProgram;
    TfrmMain *FMain = nullptr;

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
        os::SetSecretStore(std::make_unique<os::MemorySecretStore>());
        FProgram = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(FProgram->Start());
        FMain = FProgram->MainWindow();
    }

    void cleanupTestCase()
    {
        SetDialogResponder({});
        FProgram.reset();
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
        const QString savedBefore = dmGlobal()->ProjGetSavedPassword(session->Server(), session->Username());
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
        QCOMPARE(dmGlobal()->ProjGetSavedPassword(session->Server(), session->Username()), newPassword);
    }
};

QTEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
