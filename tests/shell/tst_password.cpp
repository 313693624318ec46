// The change-password dialog: the statement it builds, the rules of its fields, and changing a
// password on a fresh embedded database without the statement reaching a preview, the
// history, a log or an error text.
#include "connect/UtilsOracle.h"
#include "editor/EditorHooks.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/AnyMain.h"
#include "shell/History.h"
#include "shell/Password.h"
#include "shell/base/Utils.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER BOSS IDENTIFIED BY boss;
GRANT CONNECT, DBA TO BOSS;
CREATE USER "Mixed" IDENTIFIED BY mixed;
GRANT CONNECT TO "Mixed";
)";

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void recordLog(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    logLines() << msg;
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    QStringList FPreviewed;
    QStringList FErrors;
    int FShown = 0;

    void logOn(const QString &user, const QString &password)
    {
        FTemp.reset();
        FSession = std::make_unique<oda::TOraSession>();
        FSession->SetDriverKind(QStringLiteral("embedded"));
        FSession->SetServer(QStringLiteral("PWDB"));
        FSession->SetUsername(user);
        FSession->SetPassword(password);
        FSession->Connect();
        FTemp = std::make_unique<oda::TOraQuery>();
        FTemp->SetSession(FSession.get());
        TUtilsOracleContext &c = UtilsOracleContext();
        c = {};
        c.OraSession = FSession.get();
        c.qyTemp = FTemp.get();
        c.ShowSqlPreview = [this](QString &sql) {
            FPreviewed << sql;
            return true;
        };
    }
    static bool canLogOn(const QString &user, const QString &password)
    {
        oda::TOraSession s;
        s.SetDriverKind(QStringLiteral("embedded"));
        s.SetServer(QStringLiteral("PWDB"));
        s.SetUsername(user);
        s.SetPassword(password);
        try {
            s.Connect();
        } catch (const oda::EOraError &) {
            return false;
        }
        return s.Connected();
    }
    // Answers the dialog: the old, new and confirmation texts, then OK when it is enabled.
    void answer(const QString &oldPw, const QString &newPw, const QString &conf, bool *oldShown = nullptr,
                bool *okEnabled = nullptr)
    {
        SetDialogResponder([=, this](QDialog &) {
            ++FShown;
            if (oldShown)
                *oldShown = !dlgPassword->edOldPassword->isHidden();
            dlgPassword->edOldPassword->setText(oldPw);
            dlgPassword->edPassword->setText(newPw);
            dlgPassword->edPasswordConf->setText(conf);
            const bool enabled = dlgPassword->btnOk->isEnabled();
            if (okEnabled)
                *okEnabled = enabled;
            return enabled ? int(mrOk) : int(mrCancel);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        InstallEditorHooks();
        FDir = std::make_unique<vorntest::ScratchDir>();
        oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(QStringLiteral("PWDB"), QString::fromUtf8(kScript));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase()
    {
        SetDialogResponder({});
        FreePasswordDialog();
        FreeHistoryDialog();
        UtilsOracleContext() = {};
        FTemp.reset();
        FSession.reset();
    }
    void init()
    {
        FPreviewed.clear();
        FErrors.clear();
        FShown = 0;
        logLines().clear();
        ServerVersion = ParseServerVersion(QStringLiteral("12.2.0.1.0"));
    }
    void cleanup() { SetDialogResponder({}); }

    void statement_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<bool>("externally");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("sql"); // empty: refused
        QTest::newRow("plain user") << "SCOTT"
                                    << "Tiger2"
                                    << "" << false << false << "ALTER USER SCOTT IDENTIFIED BY \"Tiger2\"";
        QTest::newRow("mixed-case user quoted")
            << "Mixed"
            << "pw"
            << "" << false << false << "ALTER USER \"Mixed\" IDENTIFIED BY \"pw\"";
        QTest::newRow("user with blank") << "A B"
                                         << "pw"
                                         << "" << false << false << "ALTER USER \"A B\" IDENTIFIED BY \"pw\"";
        QTest::newRow("replace") << "SCOTT"
                                 << "new pw"
                                 << "old" << false << true
                                 << "ALTER USER SCOTT IDENTIFIED BY \"new pw\" REPLACE \"old\"";
        QTest::newRow("externally") << "SCOTT"
                                    << "ignored\""
                                    << "x\"" << true << true << "ALTER USER SCOTT IDENTIFIED EXTERNALLY";
        QTest::newRow("quote in new") << "SCOTT"
                                      << "a\"b"
                                      << "" << false << false << "";
        QTest::newRow("quote in old") << "SCOTT"
                                      << "ok"
                                      << "a\"b" << false << true << "";
        QTest::newRow("tab in new") << "SCOTT"
                                    << "a\tb"
                                    << "" << false << false << "";
        QTest::newRow("line break in old") << "SCOTT"
                                           << "ok"
                                           << "a\nb" << false << true << "";
        QTest::newRow("old not used without replace")
            << "SCOTT"
            << "ok"
            << "a\"b" << false << false << "ALTER USER SCOTT IDENTIFIED BY \"ok\"";
    }

    void statement()
    {
        QFETCH(QString, user);
        QFETCH(QString, newPw);
        QFETCH(QString, oldPw);
        QFETCH(bool, externally);
        QFETCH(bool, replace);
        QFETCH(QString, sql);
        if (sql.isEmpty()) {
            try {
                TdlgPassword::AlterUserSql(user, newPw, oldPw, externally, replace);
                QFAIL("the password must be refused");
            } catch (const EErrorMessage &e) {
                for (const QString &pw : {newPw, oldPw})
                    QVERIFY(pw.isEmpty() || !e.Message().contains(pw));
            }
            return;
        }
        QCOMPARE(TdlgPassword::AlterUserSql(user, newPw, oldPw, externally, replace), sql);
    }

    void texts()
    {
        EnsurePasswordDialog();
        QCOMPARE(dlgPassword->windowTitle(), QStringLiteral("Change Password"));
        QCOMPARE(dlgPassword->lblOldPassword->text(), QStringLiteral("Old Password"));
        QCOMPARE(dlgPassword->lblPassword->text(), QStringLiteral("New Password"));
        QCOMPARE(dlgPassword->lblConfirmPassword->text(), QStringLiteral("Password confirmation"));
        QCOMPARE(dlgPassword->cbIdentifiedExternally->text(), QStringLiteral("identified externally"));
        for (QLineEdit *e :
             {dlgPassword->edOldPassword, dlgPassword->edPassword, dlgPassword->edPasswordConf})
            QCOMPARE(e->echoMode(), QLineEdit::Password);
        QVERIFY(dlgPassword->edUserName->isReadOnly());
    }

    // Whether the old password is asked for, by version and privilege, and the change itself.
    void changeOnTheServer_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("oldAsked");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<int>("oraError"); // 0: changed
        QTest::newRow("9.2, no ALTER USER") << "9.2.0.1.0"
                                            << "SCOTT" << true << "tiger" << 0;
        QTest::newRow("9.2, wrong old") << "9.2.0.1.0"
                                        << "SCOTT" << true << "wrong" << 28008;
        QTest::newRow("12.2, no ALTER USER") << "12.2.0.1.0"
                                             << "SCOTT" << true << "tiger" << 0;
        QTest::newRow("9.0, no ALTER USER") << "9.0.1.0.0"
                                            << "SCOTT" << false << "" << 28221;
        QTest::newRow("9.2, ALTER USER") << "9.2.0.1.0"
                                         << "BOSS" << false << "" << 0;
    }

    void changeOnTheServer()
    {
        QFETCH(QString, version);
        QFETCH(QString, user);
        QFETCH(bool, oldAsked);
        QFETCH(QString, oldPw);
        QFETCH(int, oraError);
        const QString current =
            user == QLatin1String("SCOTT") ? QStringLiteral("tiger") : QStringLiteral("boss");
        logOn(user, current);
        ServerVersion = ParseServerVersion(version);
        qInstallMessageHandler(recordLog);
        EnsurePasswordDialog();
        EnsureHistoryDialog();
        bool oldShown = !oldAsked;
        const QString newPw = QStringLiteral("N3w-%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
        answer(oldPw, newPw, newPw, &oldShown);
        try {
            dlgPassword->ChangePassword(user);
            QCOMPARE(oraError, 0);
        } catch (const oda::EOraError &e) {
            FErrors << e.Message();
            QCOMPARE(e.ErrorCode(), oraError);
        }
        qInstallMessageHandler(nullptr);
        QCOMPARE(FShown, 1);
        QCOMPARE(oldShown, oldAsked);
        QCOMPARE(dlgPassword->UseReplaceOption(), oldAsked);
        QCOMPARE(canLogOn(user, newPw), oraError == 0);
        QCOMPARE(canLogOn(user, current), oraError != 0);
        if (oraError == 0) {
            // The session itself holds the password that now holds.
            QCOMPARE(FSession->Password(), newPw);
            FSession->Disconnect();
            FSession->Connect();
            QVERIFY(FSession->Connected());
            // Back to the fixture's password for the next row.
            FSession->ExecSQL(
                QStringLiteral("ALTER USER %1 IDENTIFIED BY %2 REPLACE \"%3\"").arg(user, current, newPw));
        } else {
            QCOMPARE(FSession->Password(), current);
        }
        // The trace: no preview, no history row, no log line, no error text with a password.
        QVERIFY(FPreviewed.isEmpty());
        QCOMPARE(dlgHistory->Entries(), QStringList{""});
        for (const QString &line : logLines() + FErrors) {
            QVERIFY2(!line.contains(newPw), qPrintable(line));
            if (!oldPw.isEmpty())
                QVERIFY2(!line.contains(QLatin1Char('"') + oldPw + QLatin1Char('"')), qPrintable(line));
        }
    }

    void refusedPasswordSendsNothing_data()
    {
        QTest::addColumn<QString>("newPw");
        QTest::newRow("double quote") << "ab\"c";
        QTest::newRow("tab") << "ab\tc";
    }

    void refusedPasswordSendsNothing()
    {
        QFETCH(QString, newPw);
        logOn(QStringLiteral("BOSS"), QStringLiteral("boss"));
        EnsurePasswordDialog();
        answer(QString(), newPw, newPw);
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, dlgPassword->ChangePassword(QStringLiteral("BOSS")));
        QVERIFY(canLogOn(QStringLiteral("BOSS"), QStringLiteral("boss")));
        QVERIFY(FPreviewed.isEmpty());
    }

    void cancelChangesNothing()
    {
        logOn(QStringLiteral("BOSS"), QStringLiteral("boss"));
        EnsurePasswordDialog();
        SetDialogResponder([](QDialog &) {
            dlgPassword->edPassword->setText(QStringLiteral("x1"));
            dlgPassword->edPasswordConf->setText(QStringLiteral("x1"));
            return int(mrCancel);
        });
        dlgPassword->ChangePassword(QStringLiteral("BOSS"));
        QVERIFY(canLogOn(QStringLiteral("BOSS"), QStringLiteral("boss")));
    }

    void externallyGoesToThePreview()
    {
        logOn(QStringLiteral("BOSS"), QStringLiteral("boss"));
        EnsurePasswordDialog();
        SetDialogResponder([](QDialog &) {
            dlgPassword->cbIdentifiedExternally->setChecked(true);
            return dlgPassword->btnOk->isEnabled() ? int(mrOk) : int(mrCancel);
        });
        // The one statement without a password is shown before it runs; No there ends it.
        UtilsOracleContext().ShowSqlPreview = [this](QString &sql) {
            FPreviewed << sql;
            return false;
        };
        QVERIFY_THROWS_EXCEPTION(EAbort, dlgPassword->ChangePassword(QStringLiteral("Mixed")));
        QCOMPARE(FPreviewed, QStringList{"ALTER USER \"Mixed\" IDENTIFIED EXTERNALLY"});
        QVERIFY(canLogOn(QStringLiteral("\"Mixed\""), QStringLiteral("mixed")));
    }

    // OK follows the three edits; the old one counts only when it is asked for.
    void okRules_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("externally");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all empty") << false << ""
                                   << ""
                                   << "" << false << false;
        QTest::newRow("match") << false << ""
                               << "a1"
                               << "a1" << false << true;
        QTest::newRow("blanks only") << false << ""
                                     << "  "
                                     << "  " << false << false;
        QTest::newRow("differ") << false << ""
                                << "a1"
                                << "a2" << false << false;
        QTest::newRow("differ in case") << false << ""
                                        << "a1"
                                        << "A1" << false << false;
        QTest::newRow("old missing") << true << ""
                                     << "a1"
                                     << "a1" << false << false;
        QTest::newRow("old blank") << true << " "
                                   << "a1"
                                   << "a1" << false << false;
        QTest::newRow("old given") << true << "o"
                                   << "a1"
                                   << "a1" << false << true;
        QTest::newRow("externally") << false << ""
                                    << ""
                                    << "" << true << true;
        QTest::newRow("externally, old typed") << true << "o"
                                               << ""
                                               << "" << true << true;
    }

    void okRules()
    {
        QFETCH(bool, replace);
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, conf);
        QFETCH(bool, externally);
        QFETCH(bool, ok);
        logOn(replace ? QStringLiteral("SCOTT") : QStringLiteral("BOSS"),
              replace ? QStringLiteral("tiger") : QStringLiteral("boss"));
        EnsurePasswordDialog();
        bool enabled = !ok;
        bool editsShown = externally;
        SetDialogResponder([&](QDialog &) {
            dlgPassword->cbIdentifiedExternally->setChecked(externally);
            dlgPassword->edPassword->setText(newPw);
            dlgPassword->edPasswordConf->setText(conf);
            dlgPassword->edOldPassword->setText(oldPw);
            enabled = dlgPassword->btnOk->isEnabled();
            editsShown = !dlgPassword->edPassword->isHidden() && !dlgPassword->lblConfirmPassword->isHidden();
            // A change of the new password empties the confirmation and disables OK.
            if (!externally) {
                dlgPassword->edPassword->setText(newPw + QLatin1Char('x'));
                if (!dlgPassword->edPasswordConf->text().isEmpty() || dlgPassword->btnOk->isEnabled())
                    enabled = !ok; // reported as a failure below
            }
            return int(mrCancel);
        });
        dlgPassword->ChangePassword(replace ? QStringLiteral("SCOTT") : QStringLiteral("BOSS"));
        QCOMPARE(enabled, ok);
        QCOMPARE(editsShown, !externally);
    }

    // Leaving the confirmation while it differs: back to the new password, never on Cancel.
    void confirmationCheckOnLeaving()
    {
        logOn(QStringLiteral("BOSS"), QStringLiteral("boss"));
        EnsurePasswordDialog();
        QStringList messages;
        SetApplicationExceptionHandler([&](std::exception_ptr p) {
            try {
                std::rethrow_exception(p);
            } catch (const EErrorMessage &e) {
                messages << e.Message();
            } catch (...) {
            }
        });
        QString confAfterCancelFocus, confAfterTab;
        QWidget *focusAfterTab = nullptr;
        QTimer::singleShot(0, dlgPassword, [&] {
            QApplication::setActiveWindow(dlgPassword);
            dlgPassword->edPassword->setText(QStringLiteral("abc"));
            dlgPassword->edPasswordConf->setText(QStringLiteral("abd"));
            dlgPassword->edPasswordConf->setFocus(Qt::TabFocusReason);
            dlgPassword->btnCancel->setFocus(Qt::TabFocusReason);
            confAfterCancelFocus = dlgPassword->edPasswordConf->text();
            dlgPassword->edPasswordConf->setFocus(Qt::TabFocusReason);
            dlgPassword->cbIdentifiedExternally->setFocus(Qt::TabFocusReason);
            confAfterTab = dlgPassword->edPasswordConf->text();
            focusAfterTab = QApplication::focusWidget();
            dlgPassword->btnCancel->click();
        });
        dlgPassword->ChangePassword(QStringLiteral("BOSS"));
        SetApplicationExceptionHandler({});
        QCOMPARE(confAfterCancelFocus, QStringLiteral("abd"));
        QCOMPARE(confAfterTab, QString());
        QCOMPARE(focusAfterTab, static_cast<QWidget *>(dlgPassword->edPassword));
        QCOMPARE(messages, QStringList{"Password confirmation failed!"});
        QVERIFY(canLogOn(QStringLiteral("BOSS"), QStringLiteral("boss")));
    }
};

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
