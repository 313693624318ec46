// The logon sequence of the main window on the embedded database through the real session
// wrapper: caption, session id, schema box and current schema, version record, privilege warning,
// Commit/Rollback through the idle check, the dictionary cache of each logon, and the renewal of
// a lost connection.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest/QtTest>

namespace {

const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER SHOP IDENTIFIED BY hr;
GRANT CONNECT, RESOURCE TO SHOP;
CREATE USER BOSS IDENTIFIED BY boss;
GRANT CONNECT, DBA TO BOSS;
CREATE TABLE SCOTT.NOTES (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20));
CREATE TABLE SHOP.MARKER (WHO VARCHAR2(10));
INSERT INTO SHOP.MARKER VALUES ('SHOP');
GRANT SELECT, INSERT ON SHOP.MARKER TO SCOTT;
)";

// A child window of the main window, as the SQL page is one: its activation sets the session's
// module and action.
class Page : public TfrmAnyMdiChild
{
public:
    using TfrmAnyMdiChild::TfrmAnyMdiChild;
};

const QString kDb = QStringLiteral("LOGONDB");
// A second server for the reconnect, with the same user and table.
const QString kDb2 = QStringLiteral("LOGONDB2");
const char *kFixture2 = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.NOTES (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20), EXTRA DATE);
)";

} // namespace

class tst_Logon : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> settings;
    QStringList warningsOnce; // texts of the silenceable warnings that were shown
    QString logonUser, logonPassword, logonServer;
    bool dialogOk = true;

    TMainSession *mainSession() const { return dynamic_cast<TMainSession *>(w->CurrentOraSession()); }
    oda::TOraSession &ora() const { return mainSession()->OraSession(); }

    void makeWindow()
    {
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = settings.get();
    }

    // Shows the window and waits for the posted connect request to finish.
    void logOn()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY(w->mnuDisconnect->isEnabled() || !dialogOk);
        QTRY_VERIFY(w->StatusMessageText().isEmpty());
    }

    QString currentSchemaOnServer()
    {
        return SelectSingleValue(QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"));
    }

    // Lets the event loop go idle, so that the idle check can run.
    void idle()
    {
        // A loop that really waits, so that the dispatcher announces the idle moment.
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        dbDir = std::make_unique<vorntest::ScratchDir>();
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
            oda::embedded::CreateDatabase(kDb2, QString::fromUtf8(kFixture2));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        warningsOnce.clear();
        logonUser = QStringLiteral("SCOTT");
        logonPassword = QStringLiteral("tiger");
        logonServer = kDb;
        dialogOk = true;
        oda::embedded::SetServerVersion(kDb, QStringLiteral("12.2.0.1.0"));
        // The connect dialog's part: logon values on the data-access session, then connect.
        ShellServices().DoConnect = [this](IMainSession &s, TConnectResult &) {
            if (!dialogOk)
                return false;
            oda::TOraSession *session = s.DataAccessSession();
            if (!session)
                return false;
            session->SetDriverKind(QStringLiteral("embedded"));
            session->SetServer(logonServer);
            session->SetUsername(logonUser);
            session->SetPassword(logonPassword);
            session->Connect();
            return true;
        };
        // The user reads the warning and ticks "Do not show this message again."
        SetDialogResponder([this](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                warningsOnce << box->text();
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
    }

    void cleanup()
    {
        if (w && mainSession() && ora().Connected()) {
            try {
                ora().Rollback();
            } catch (...) {
            }
        }
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        SetDialogResponder({});
        oda::embedded::FailNextCall(0);
    }

    void sessionIsOwnedAndBound()
    {
        makeWindow();
        TMainSession *s = mainSession();
        QVERIFY(s);
        QCOMPARE(UtilsOracleContext().OraSession, &s->OraSession());
        QCOMPARE(UtilsOracleContext().qyTemp, &s->qyTemp());
        QVERIFY(!s->OraSession().AutoCommit());
        QVERIFY(s->OraSession().Options().LocalFailover);
        // Replacing the session unbinds the toolbox from the one that goes.
        w->SetCurrentOraSession(std::make_unique<FakeSession>());
        QCOMPARE(UtilsOracleContext().OraSession, nullptr);
    }

    void postConnect_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("privilegeWarning");
        QTest::addColumn<QString>("privilege");
        QTest::addColumn<bool>("versionWarning");
        QTest::addColumn<int>("versionInt");
        QTest::newRow("scott on 12.2") << "SCOTT" << "tiger" << "12.2.0.1.0" << true << "SELECT ANY DICTIONARY" << false << 1220;
        QTest::newRow("scott on 11.2") << "SCOTT" << "tiger" << "11.2.0.4.0" << true << "SELECT ANY DICTIONARY" << false << 1120;
        QTest::newRow("scott on 8.1.7") << "SCOTT" << "tiger" << "8.1.7.4.0" << true << "SELECT ANY TABLE" << false << 817;
        QTest::newRow("scott on 18.3") << "SCOTT" << "tiger" << "18.3.0.0.0" << true << "SELECT ANY DICTIONARY" << true << 1830;
        QTest::newRow("dba on 12.2") << "BOSS" << "boss" << "12.2.0.1.0" << false << "" << false << 1220;
    }

    void postConnect()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, version);
        QFETCH(bool, privilegeWarning);
        QFETCH(QString, privilege);
        QFETCH(bool, versionWarning);
        QFETCH(int, versionInt);
        const int expectedVersionInt = versionInt;
        oda::embedded::SetServerVersion(kDb, version);
        logonUser = user;
        logonPassword = password;
        makeWindow();
        logOn();

        QVERIFY(ora().Connected());
        QCOMPARE(w->windowTitle(), user + QStringLiteral("@") + kDb + QStringLiteral(" - Vorn Free 12"));
        QCOMPARE(w->cmbSchema->currentText(), user);
        QCOMPARE(w->cmbSchema->count(), 1);
        QCOMPARE(currentSchemaOnServer(), user);

        // The session id of this very session, as the server gives it.
        const QString sid = w->StatusPanelText(1);
        QVERIFY2(QRegularExpression(QStringLiteral("^SID: \\d+:\\d+; \\d+$")).match(sid).hasMatch(), qPrintable(sid));
        const QString audsid = SelectSingleValue(QStringLiteral("SELECT TO_CHAR(USERENV('SESSIONID')) FROM DUAL"));
        QVERIFY(sid.endsWith(QStringLiteral("; ") + audsid));

        // The version record of the logon.
        QCOMPARE(ServerVersion, ParseServerVersion(version));
        QCOMPARE(w->ServerVersionInt(), expectedVersionInt);
        bool sawVersionWarning = false;
        for (const auto &m : ui.shown)
            sawVersionWarning = sawVersionWarning || m.text.contains(QStringLiteral("is unsupported"));
        QCOMPARE(sawVersionWarning, versionWarning);

        QCOMPARE(w->CanSelectDbaViews(), !privilegeWarning);
        QCOMPARE(warningsOnce.size(), privilegeWarning ? 1 : 0);
        if (privilegeWarning)
            QVERIFY(warningsOnce.first().startsWith(QStringLiteral("Neither VORN_USER role nor ") + privilege +
                                                    QStringLiteral(" privilege is granted to you. ")));

        QVERIFY(w->mnuDisconnect->isEnabled());
        QVERIFY(!w->actCommit->isEnabled());
        QVERIFY(!w->actRollback->isEnabled());
    }

    void warningSilencedOnNextLogon()
    {
        makeWindow();
        logOn();
        QCOMPARE(warningsOnce.size(), 1);
        w->mnuConnectClick();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("SCOTT@LOGONDB - Vorn Free 12"));
        QTRY_VERIFY(w->StatusMessageText().isEmpty());
        QCOMPARE(warningsOnce.size(), 1);
    }

    void dictCacheFollowsLogon_data()
    {
        QTest::addColumn<QString>("reconnectTo");
        QTest::addColumn<int>("columnsAfter"); // of SCOTT.NOTES on the server of the reconnect
        QTest::newRow("same server") << kDb << 2;
        QTest::newRow("other server") << kDb2 << 3;
    }

    void dictCacheFollowsLogon()
    {
        QFETCH(QString, reconnectTo);
        QFETCH(int, columnsAfter);
        makeWindow();
        QCOMPARE(w->DictCache->ServerName(), QString());
        logOn();
        QCOMPARE(w->DictCache->ServerName(), kDb);
        QCOMPARE(w->DictCache->TableCount(), 0);
        TTableCache *t = w->DictCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("NOTES"), crmReadAsIs);
        QCOMPARE(t->FieldNames().Count(), 2);
        QCOMPARE(w->DictCache->TableCount(), 1);

        // The cache writes owners as the window does: through its schema prefix.
        QVERIFY(DictCacheSchemaPrefix());
        QCOMPARE(DictCacheSchemaPrefix()(QStringLiteral("SHOP")), QStringLiteral("SHOP."));
        QCOMPARE(DictCacheSchemaPrefix()(QStringLiteral("Shop")), QStringLiteral("\"Shop\"."));
        QCOMPARE(DictCacheSchemaPrefix()(QStringLiteral("scott")), QString());

        // Connect: a new logon frees every entry and opens the cache for the new server.
        logonServer = reconnectTo;
        w->mnuConnectClick();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("SCOTT@") + reconnectTo + QStringLiteral(" - Vorn Free 12"));
        QTRY_VERIFY(w->StatusMessageText().isEmpty());
        QCOMPARE(w->DictCache->ServerName(), reconnectTo);
        QCOMPARE(w->DictCache->TableCount(), 0);
        t = w->DictCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("NOTES"), crmReadAsIs);
        QCOMPARE(t->FieldNames().Count(), columnsAfter);

        // The prefix goes with the window, back to the toolbox's own rule.
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        QVERIFY(!DictCacheSchemaPrefix());
    }

    void cancelledLogon()
    {
        dialogOk = false;
        makeWindow();
        logOn();
        QTRY_COMPARE(w->windowTitle(), QStringLiteral("Not Connected - Vorn Free 12"));
        QVERIFY(!ora().Connected());
        QVERIFY(!w->mnuDisconnect->isEnabled());
        QVERIFY(w->mnuSettings->isEnabled());
    }

    void commitRollbackFollowTransaction_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("12.2") << "12.2.0.1.0";
        QTest::newRow("8.1.7") << "8.1.7.4.0";
    }

    void commitRollbackFollowTransaction()
    {
        QFETCH(QString, version);
        oda::embedded::SetServerVersion(kDb, version);
        makeWindow();
        logOn();
        QVERIFY(!w->actCommit->isEnabled());

        // A query opens no transaction: the idle check asks and keeps both disabled.
        ExecSql(QStringLiteral("SELECT * FROM NOTES"));
        QVERIFY(w->TransactionStateUnknown());
        idle();
        QVERIFY(!w->TransactionStateUnknown());
        QVERIFY(!w->actCommit->isEnabled());

        ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (1, 'one')"));
        idle();
        QVERIFY(w->actCommit->isEnabled());
        QVERIFY(w->actRollback->isEnabled());

        ExecSql(QStringLiteral("COMMIT"));
        idle();
        QVERIFY(!w->actCommit->isEnabled());
        QVERIFY(!w->actRollback->isEnabled());
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM NOTES")), QStringLiteral("1"));

        // The Rollback command ends the next one and disables both at once.
        ExecSql(QStringLiteral("UPDATE NOTES SET TXT = 'changed'"));
        idle();
        QVERIFY(w->actRollback->isEnabled());
        w->actRollbackExecute();
        QVERIFY(!w->actCommit->isEnabled());
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT TXT FROM NOTES WHERE ID = 1")), QStringLiteral("one"));
        idle();
        QVERIFY(!w->actCommit->isEnabled());
        ExecSql(QStringLiteral("DELETE FROM NOTES"));
        ExecSql(QStringLiteral("COMMIT"));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("rowsAfter"); // rows of the inserted key seen by a new session
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("yes commits") << int(QMessageBox::Yes) << true << "1" << false;
        QTest::newRow("no rolls back") << int(QMessageBox::No) << true << "0" << false;
        QTest::newRow("cancel keeps all") << int(QMessageBox::Cancel) << false << "0" << true;
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, rowsAfter);
        QFETCH(bool, stillOpen);
        makeWindow();
        logOn();
        // Without a transaction nothing is asked.
        ui.shown.clear();
        QVERIFY(w->FormCloseQuery());
        QVERIFY(ui.shown.isEmpty());

        ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (42, 'close')"));
        ui.answer = answer;
        QCOMPARE(w->FormCloseQuery(), closes);
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Do you want to commit the active transaction before closing?"));
        QCOMPARE(IsInTransaction(), stillOpen);

        oda::TOraSession other;
        other.SetDriverKind(QStringLiteral("embedded"));
        other.SetServer(kDb);
        other.SetUsername(QStringLiteral("SCOTT"));
        other.SetPassword(QStringLiteral("tiger"));
        other.Connect();
        oda::TOraQuery q;
        q.SetSession(&other);
        q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ID = 42"));
        q.Open();
        QCOMPARE(q.Fields(0)->AsString(), rowsAfter);
        q.Close();
        other.Disconnect();
        ExecSql(QStringLiteral("ROLLBACK"));
        ExecSql(QStringLiteral("DELETE FROM NOTES WHERE ID = 42"));
        ExecSql(QStringLiteral("COMMIT"));
    }

    void schemaChoice()
    {
        makeWindow();
        logOn();
        w->cmbSchemaPropertiesInitPopup();
        QStringList items;
        for (int i = 0; i < w->cmbSchema->count(); ++i)
            items << w->cmbSchema->itemText(i);
        QVERIFY(items.contains(QStringLiteral("SHOP")));
        QVERIFY(items.contains(QStringLiteral("SCOTT")));
        QVERIFY(!items.contains(QStringLiteral("SYS")));
        QCOMPARE(w->cmbSchema->currentText(), QStringLiteral("SCOTT"));

        w->cmbSchema->setCurrentIndex(int(items.indexOf(QStringLiteral("SHOP"))));
        QCOMPARE(w->windowTitle(), QStringLiteral("SHOP:SCOTT@LOGONDB - Vorn Free 12"));
        QCOMPARE(currentSchemaOnServer(), QStringLiteral("SHOP"));
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT WHO FROM MARKER")), QStringLiteral("SHOP"));
        QCOMPARE(w->SchemaPrefix(QStringLiteral("SHOP")), QStringLiteral("SHOP."));
        QCOMPARE(w->SchemaPrefix(QStringLiteral("scott")), QString());

        // Refresh goes back to the session user, on the server too.
        w->actRefreshExecute();
        QCOMPARE(w->cmbSchema->currentText(), QStringLiteral("SCOTT"));
        QCOMPARE(w->windowTitle(), QStringLiteral("SCOTT@LOGONDB - Vorn Free 12"));
        QCOMPARE(currentSchemaOnServer(), QStringLiteral("SCOTT"));
    }

    void disconnect()
    {
        makeWindow();
        logOn();
        w->mnuDisconnectClick();
        QVERIFY(!ora().Connected());
        QCOMPARE(w->windowTitle(), QStringLiteral("Not Connected - Vorn Free 12"));
        QCOMPARE(w->cmbSchema->count(), 0);
        QVERIFY(!w->mnuDisconnect->isEnabled());
    }

    void lostConnectionRenewedAndRepeated()
    {
        makeWindow();
        logOn();
        w->cmbSchemaPropertiesInitPopup();
        w->cmbSchema->setCurrentIndex(w->cmbSchema->findText(QStringLiteral("SHOP")));
        QCOMPARE(currentSchemaOnServer(), QStringLiteral("SHOP"));
        idle();
        ui.answer = QMessageBox::Yes;
        ui.shown.clear();

        // No transaction is open: the statement runs again on the renewed connection, in the
        // schema the box shows.
        oda::embedded::FailNextCall(3113);
        ExecSql(QStringLiteral("INSERT INTO MARKER VALUES ('again')"));
        QVERIFY(ora().Connected());
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("DB connection has been lost, reconnect?"));
        QCOMPARE(currentSchemaOnServer(), QStringLiteral("SHOP"));
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM SHOP.MARKER WHERE WHO = 'again'")),
                 QStringLiteral("1"));
        QVERIFY(!mainSession()->InReconnectSetup());
        ExecSql(QStringLiteral("ROLLBACK"));
    }

    void lostConnectionWithTransactionIsNotRepeated()
    {
        makeWindow();
        logOn();
        ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (7, 'seven')"));
        idle();
        QVERIFY(w->actCommit->isEnabled());
        ui.answer = QMessageBox::Yes;
        ui.shown.clear();

        oda::embedded::FailNextCall(3113);
        std::exception_ptr error;
        try {
            ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (8, 'eight')"));
        } catch (const oda::EOraError &) {
            error = std::current_exception();
        }
        QVERIFY(error);
        QVERIFY(ora().Connected());
        // The user is told that the transaction is gone; nothing of it is left.
        bool told = false;
        for (const auto &m : ui.shown)
            told = told || m.text.contains(QStringLiteral("the open transaction was lost"));
        QVERIFY(told);
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM NOTES")), QStringLiteral("0"));

        // The statement's error is shown, but the fresh connection is kept.
        w->AppException(error);
        QCOMPARE(ui.oraErrors.size(), 1);
        QVERIFY(ui.oraErrors.first().endsWith(QStringLiteral("|ORA-03113")));
        QVERIFY(ora().Connected());
        QCOMPARE(w->windowTitle(), QStringLiteral("SCOTT@LOGONDB - Vorn Free 12"));
    }

    void lostConnectionWithAChildWindowOpen_data()
    {
        QTest::addColumn<bool>("transaction");
        QTest::newRow("no transaction: repeated") << false;
        QTest::newRow("open transaction: not repeated") << true;
    }

    // The window's module and action are the session's bookkeeping, no work of the user's: with
    // a window open, the answer Yes renews the session and keeps the window.
    void lostConnectionWithAChildWindowOpen()
    {
        QFETCH(bool, transaction);
        ShellServices().CreateSqlPage = []() -> TfrmAnyMdiChild * { return new Page(QStringLiteral("SQL")); };
        makeWindow();
        logOn();
        w->actSql->trigger();
        QTRY_COMPARE(w->MdiChildren().size(), 1);
        QTRY_VERIFY(w->ActiveMdiChild());
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT ACTION FROM SYS.V_$SESSION WHERE AUDSID = USERENV('SESSIONID')")),
                 QStringLiteral("SQL"));
        if (transaction)
            ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (9, 'nine')"));
        idle();
        QCOMPARE(w->actCommit->isEnabled(), transaction);
        ui.answer = QMessageBox::Yes;
        ui.shown.clear();

        oda::embedded::FailNextCall(3113);
        std::exception_ptr error;
        try {
            ExecSql(QStringLiteral("INSERT INTO NOTES VALUES (10, 'ten')"));
        } catch (const oda::EOraError &) {
            error = std::current_exception();
        }
        QVERIFY(ora().Connected());
        QCOMPARE(bool(error), transaction);
        bool told = false;
        for (const auto &m : ui.shown)
            told = told || m.text.contains(QStringLiteral("the open transaction was lost"));
        QCOMPARE(told, transaction);
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ID = 10")),
                 transaction ? QStringLiteral("0") : QStringLiteral("1"));
        if (error)
            w->AppException(error);
        // The renewed session and the window stay.
        QVERIFY(ora().Connected());
        QCOMPARE(w->MdiChildren().size(), 1);
        QVERIFY2(w->windowTitle().startsWith(QStringLiteral("SCOTT@LOGONDB - Vorn Free 12")), qPrintable(w->windowTitle()));
        ExecSql(QStringLiteral("ROLLBACK"));
    }

    void lostConnectionDeclinedEndsProgram()
    {
        makeWindow();
        logOn();
        ui.answer = QMessageBox::No;
        oda::embedded::FailNextCall(3113);
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, ExecSql(QStringLiteral("SELECT * FROM NOTES")));
        QCOMPARE(ui.terminated, 1);
    }
};

QTEST_MAIN(tst_Logon)
#include "tst_logon.moc"
