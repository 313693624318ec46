// Code insight of the editor frame: the word and statement routines, the display lines, the
// object cache, the word interpretation, the completion lists per trigger, the token hints, the
// documentation address, and the busy-session rule, on an embedded database through a logged-on
// main window.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "editor/Editor.h"
#include "editor/EditorHooks.h"
#include "editor/EditorInsight.h"
#include "editor/EditorTemplate.h"
#include "editor/SqlQuery.h"
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/syntax/CompletionPopup.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/ShellFakes.h"
#include "shell/ShellHooks.h"
#include "shell/base/UtilsRegistry.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>

namespace {

// The expected lists, hints and messages below are tied to these names, their case and their
// column order. EMP must stay without rows: the counts in userStatementComesFirst() expect "0"
// before the script and "2" after it. Adding an object of SCOTT or APP changes the exact lists in
// completionLists_data().
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
GRANT SELECT_CATALOG_ROLE TO SCOTT;
CREATE USER APP IDENTIFIED BY app;
CREATE TABLE APP.ORDERS (ORDER_ID NUMBER NOT NULL, CUSTOMER VARCHAR2(30), "Mixed" NUMBER);
CREATE TABLE APP.ORDER_LOG (N NUMBER);
GRANT SELECT ON APP.ORDERS TO SCOTT;
GRANT SELECT ON APP.ORDER_LOG TO SCOTT;
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), DEPT_NO NUMBER, DEPT_NAME VARCHAR2(10));
COMMENT ON TABLE SCOTT.EMP IS 'Staff of the firm';
CREATE TABLE SCOTT."Mixed" (A NUMBER);
CREATE TABLE SCOTT."My T" (A NUMBER);
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME FROM SCOTT.EMP;
CREATE SEQUENCE SCOTT.EMP_SEQ;
CREATE SYNONYM SCOTT.STAFF FOR SCOTT.EMP;
CREATE PUBLIC SYNONYM PUBORDERS FOR APP.ORDERS;
CREATE OR REPLACE PACKAGE SCOTT.PKG AS
  -- Tools of the firm
  PROCEDURE DO_IT(P_A IN NUMBER);
  FUNCTION GET_IT(P_B IN VARCHAR2) RETURN NUMBER;
END PKG;
/
CREATE OR REPLACE FUNCTION SCOTT.F(P_X IN NUMBER, P_Y IN VARCHAR2) RETURN NUMBER IS
BEGIN
  RETURN P_X;
END;
/
)";
// Serves as the name for CreateDatabase(), as the key to the database file and as the server name
// at logon, so the three always meet on the same database.
const QString kDb = QStringLiteral("INSIGHTDB");

// The embedded database with a gate: while it is closed, a statement whose text holds the marker
// waits in each driver call (prepare, describe, execute, fetch), as on a slow server, until the
// gate opens or it is broken. Such a call on the GUI thread is counted instead: it would freeze
// the editor (and hold the test itself).
struct TGate
{
    // Atomic because the test opens and closes the gate on the GUI thread while a worker thread
    // polls it inside hold().
    std::atomic<bool> closed{false};
    std::atomic<int> waiting{0};  // statements held at the gate now
    std::atomic<int> guiCalls{0}; // calls of held statements made on the GUI thread
    // A plain string without a lock: TClosedGate writes it before it sets closed, and hold() reads
    // it only after it has seen closed true. An empty marker holds nothing back.
    QString marker;
};
// One gate for the whole process, so the test can steer statements that the session creates deep
// inside and that it never gets hold of itself.
TGate &Gate()
{
    static TGate g;
    return g;
}

// Forwards to the real statement and passes hold() first in the calls that would go to a server.
// FBreak is a reference into the connection that created the statement, so the connection must
// outlive it.
class TGatedStatement : public oda::IStatement
{
public:
    TGatedStatement(std::unique_ptr<oda::IStatement> AInner, std::atomic<bool> &ABreak)
        : FInner(std::move(AInner)), FBreak(ABreak)
    {
    }
    void prepare(const QString &sql) override
    {
        // The text is kept before hold() runs, since hold() looks for the marker in FText. Later
        // calls of the same statement are judged by this text until the next prepare().
        FText = sql;
        hold();
        FInner->prepare(sql);
    }
    oda::StatementKind kind() const override { return FInner->kind(); }
    QStringList bindNames() const override { return FInner->bindNames(); }
    void execute(std::vector<oda::BindParam> &params) override
    {
        // A break during the hold throws from here, so the inner statement is not executed at all
        // and a cancelled call leaves no trace in the database.
        hold();
        FInner->execute(params);
    }
    std::vector<oda::ColumnDesc> describe() override
    {
        hold();
        return FInner->describe();
    }
    int fetch(oda::RowBlock &out, int maxRows) override
    {
        hold();
        return FInner->fetch(out, maxRows);
    }
    qint64 rowsAffected() const override { return FInner->rowsAffected(); }
    void close() override { FInner->close(); }
    int warningCode() const override { return FInner->warningCode(); }

private:
    // Returns at once unless the gate is closed and the text holds the marker; the search is
    // case-sensitive. Otherwise it blocks the calling worker thread until the gate opens or the
    // connection is broken, and a break leaves as an EOraError.
    void hold()
    {
        if (!Gate().closed || Gate().marker.isEmpty() || !FText.contains(Gate().marker))
            return;
        // The test body runs on this same thread, so waiting here would mean nobody is left to
        // open the gate. The call goes through and only raises the counter, which the tests
        // compare with 0.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++Gate().guiCalls;
            return;
        }
        ++Gate().waiting;
        FBreak = false;
        // Polls both conditions every 2 ms, so a held call ends shortly after either the gate
        // opens or the break flag is set.
        while (Gate().closed && !FBreak)
            QThread::msleep(2);
        // Lowered before the throw below, so the count is right on both ways out. A test that
        // reads 0 knows that no statement is held any more.
        --Gate().waiting;
        // The exchange reads and clears the flag in one step, so one break cancels one held call
        // and not the next one too. The error is Oracle's 1013, the code a real server gives for a
        // cancelled call. A break wins even when the gate opened in the same moment.
        if (FBreak.exchange(false))
            throw oda::EOraError(1013, oda::EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
    }

    std::unique_ptr<oda::IStatement> FInner;
    std::atomic<bool> &FBreak;
    QString FText;
};

// Owns the real connection and the break flag that its statements share. Apart from creating
// statements and breaking them, it passes calls straight on.
class TGatedConnection : public oda::IConnection
{
public:
    explicit TGatedConnection(std::unique_ptr<oda::IConnection> AInner) : FInner(std::move(AInner)) {}
    // Each statement is wrapped on creation, so there is no way to get an ungated one from this
    // connection. The wrapper owns the inner statement and borrows the flag.
    std::unique_ptr<oda::IStatement> createStatement() override
    {
        return std::make_unique<TGatedStatement>(FInner->createStatement(), FBreak);
    }
    void commit() override { FInner->commit(); }
    void rollback() override { FInner->rollback(); }
    // Called while another thread sits in hold(). The flag is set only when something is held, as
    // only hold() reads it.
    void breakExecution() override
    {
        if (Gate().waiting > 0)
            FBreak = true;
        // The inner connection is told in either case, because the running call may already be
        // past the gate or may not match the marker.
        FInner->breakExecution();
    }
    QString serverVersion() const override { return FInner->serverVersion(); }
    QString serverVersionBanner() const override { return FInner->serverVersionBanner(); }
    oda::LogonInfo logonInfo() const override { return FInner->logonInfo(); }
    void changePassword(const QString &o, const QString &n) override { FInner->changePassword(o, n); }
    bool isAlive() const override { return FInner->isAlive(); }

private:
    std::unique_ptr<oda::IConnection> FInner;
    std::atomic<bool> FBreak{false};
};

// Puts the gate around the embedded driver. Both ways to connect wrap their result, so a session
// on this driver kind is gated however it logged on.
class TGatedDriver : public oda::IDriver
{
public:
    // The same literal is used to register the driver in initTestCase() and to choose it in
    // init(); the three must agree.
    QString name() const override { return QStringLiteral("insightgated"); }
    std::unique_ptr<oda::IConnection> connect(const oda::ConnectParams &p) override
    {
        return std::make_unique<TGatedConnection>(inner().connect(p));
    }
    std::unique_ptr<oda::IConnection> changePasswordAndConnect(const oda::ConnectParams &p, const QString &n) override
    {
        return std::make_unique<TGatedConnection>(inner().changePasswordAndConnect(p, n));
    }
    // The interface makes this method const, while inner() may have to create the driver on first
    // use; hence the cast.
    QStringList knownServers() const override { return const_cast<TGatedDriver *>(this)->inner().knownServers(); }

private:
    // Creates the embedded driver on first use and keeps it for later calls. initTestCase()
    // registers that driver kind before any session connects.
    oda::IDriver &inner()
    {
        if (!FInner)
            FInner = oda::CreateDriver(QStringLiteral("embedded"));
        return *FInner;
    }
    std::unique_ptr<oda::IDriver> FInner;
};

// A text only the completion's column list holds.
const QString kColumnList = QStringLiteral("COLUMN_NAME LIKE :3");

// Closes the gate for statements holding the marker while it lives.
struct TClosedGate
{
    // The order matters: a worker may test its text the moment closed turns true, so the marker
    // and the counter are set first. The count of waiting statements is not touched, since hold()
    // keeps it balanced by itself.
    explicit TClosedGate(const QString &AMarker)
    {
        Gate().marker = AMarker;
        Gate().guiCalls = 0;
        Gate().closed = true;
    }
    // Opens the gate on every way out of the block, also when a failed check returns early.
    // Without that a held worker would wait on after the test. The marker stays set but has no
    // effect while the gate is open.
    ~TClosedGate() { Gate().closed = false; }
    // A copy would open the gate at its own end while the original still counts on it being
    // closed.
    TClosedGate(const TClosedGate &) = delete;
    TClosedGate &operator=(const TClosedGate &) = delete;
};

// The text with the caret where "|" stands.
struct CaretText
{
    QString text;
    int caret = 0;
    // For "SELECT emp.|" the mark is found at 11, so caret becomes 11 and the text "SELECT emp.".
    // Removing the mark does not shift the caret, since only characters behind it move.
    explicit CaretText(const QString &marked) : text(marked), caret(int(marked.indexOf(u'|')))
    {
        // Without a mark indexOf() gives -1 and the caret goes behind the last character. Only the
        // first "|" is taken out; a second one would stay in the text.
        if (caret < 0)
            caret = int(text.size());
        else
            text.remove(caret, 1);
    }
};

} // namespace

// Two groups of tests share this class. The pure routines run without any window; the others get a
// fresh main window, settings dialog and editor from init() for each data row. The database is
// created only once in initTestCase(), so a test that writes to it must undo the change, as the
// DROP TABLE and the Rollback() calls below do.
class TestCodeInsight : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    // Collects what the program would otherwise show or open: message texts in shown, database
    // errors in oraErrors, addresses in opened. Tests that count entries clear the list first.
    UiRecorder ui;
    std::unique_ptr<TfrmEditorTemplate> tmpl;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> settings;
    std::unique_ptr<TfraEditor> editor;

    // The main window's own session, the one the editor's lookups use. It can be called only after
    // init() has seen the window connected, as the cast result is used without a check.
    oda::TOraSession &ora() const { return dynamic_cast<TMainSession *>(w->CurrentOraSession())->OraSession(); }

    // Loads the marked text as SQL and sets the caret with an empty selection. The text goes in
    // first because the caret is an offset into the new text; line breaks count, so the mark may
    // stand on a later line.
    void place(const QString &marked)
    {
        const CaretText t(marked);
        editor->SetText(t.text, QString(), QStringLiteral("SQL"));
        editor->SyntaxMemo->setSel(t.caret, 0);
    }

    // Asked by init() and cleanup() for the test function now running. Tests are listed by name as
    // text, so renaming a pure test means changing it here too. A test not in the list gets the
    // database, which costs time but does no harm.
    bool needsDatabase() const
    {
        static const QList<QByteArray> pure{"wordBeforeCaret", "splitWords", "statementAroundLine", "resolveAlias",
                                            "completionWordPart", "beforeComplete", "displayLines", "cacheList",
                                            "helpAddress", "parseDisplayLine"};
        return !pure.contains(QByteArray(QTest::currentTestFunction()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        dbDir = std::make_unique<vorntest::ScratchDir>();
        // Home and configuration folders point into the scratch folder before any window or
        // settings object exists, so the run neither reads nor changes the settings of the user
        // who starts it.
        qputenv("HOME", (dbDir->path() + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dbDir->path() + QStringLiteral("/home/.config")).toUtf8());
        // The folder must be known before CreateDatabase() writes the file, and both driver kinds
        // must be registered before init() connects, because the gated driver builds on the
        // embedded one.
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        oda::RegisterDriver(QStringLiteral("insightgated"), [] { return std::make_unique<TGatedDriver>(); });
        try {
            // A faulty fixture statement raises an EOraError. It is caught here so the message is
            // reported, and since a failed initTestCase() makes Qt Test skip the test functions,
            // the cause is not buried under later failures.
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        // The engine has no CREATE DATABASE LINK: the fixture writes its two links into the catalog.
        sqlite3 *db = nullptr;
        // Opens the database file directly, after the engine has created it and before any session
        // of the tests uses it.
        QCOMPARE(sqlite3_open(oda::embedded::DatabaseFile(kDb).toUtf8().constData(), &db), SQLITE_OK);
        // One link belongs to SCOTT and logs on as BOB, the other is public and has no user.
        // interpretWord() expects BOB as the owner behind remote.world, and completionLists()
        // expects both links with their hosts.
        const char *links = "INSERT INTO ora_db_links VALUES ('SCOTT', 'REMOTE.WORLD', 'BOB', 'farhost', NULL);"
                            "INSERT INTO ora_db_links VALUES ('PUBLIC', 'ARCHIVE', NULL, 'archost', NULL);";
        char *err = nullptr;
        const int rc = sqlite3_exec(db, links, nullptr, nullptr, &err);
        // The message is copied before sqlite3_free() releases it, and the file is closed before
        // the check, because a failing QVERIFY2 returns from the function at once. On success err
        // is null, which sqlite3_free() accepts.
        const QString message = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

    // Runs before every data row. The services are set back to their defaults first, then the
    // program's hooks go in, then the recorder, then the logon; each step may replace what an
    // earlier one set, so the order must stay.
    void init()
    {
        if (!needsDatabase())
            return;
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        // Logs on as SCOTT over the gated driver without asking anybody. Nothing below calls a
        // connect command, so this hook has to be in place before the main window is created and
        // shown. It captures nothing and can be called again later, as by the reconnect test.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            session->SetDriverKind(QStringLiteral("insightgated"));
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        // An empty handler, so an error on loading the templates does not disturb a test that is
        // about something else.
        TfrmEditorTemplate::LoadErrorHandler() = [](const QString &) {};
        tmpl = std::make_unique<TfrmEditorTemplate>(nullptr, dbDir->path() + QStringLiteral("/cfg"), dbDir->path());
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        // The program reaches the settings dialog through this global pointer, which does not own
        // it; cleanup() must clear it before the dialog goes.
        dlgSettings = settings.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The connection is complete only some time after the window is shown. The enabled
        // disconnect item is the sign for it, and the editor is created after that because its
        // lookups need the session.
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        editor = std::make_unique<TfraEditor>();
        editor->OnCreate();
        editor->show();
        // Ties the components of the template form, among them the completion pop-up, to this
        // editor. That form holds one pop-up for all editors, so tests reach it through tmpl and
        // not through the editor.
        editor->AttachTemplateComponents();
    }

    // Takes things down against the order of init(): the editor before the window and the template
    // it works with, the settings dialog before the main window it was given at construction. The
    // global pointer is cleared before the dialog is destroyed, so it never dangles.
    void cleanup()
    {
        if (!needsDatabase())
            return;
        editor.reset();
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        tmpl.reset();
        store.reset();
    }

    // ---- pure routines -----------------------------------------------------------------------

    void wordBeforeCaret_data()
    {
        // The caret is the number of characters to its left. In "SELECT ename FROM" with caret 10,
        // seven characters belong to "SELECT " and three to the word, so "ena" is expected and the
        // rest of the word is ignored.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after a dot") << "x := emp." << 9 << "emp.";
        // Reading back from the caret, one dot belongs to the word and a second one directly
        // before it ends the word, as in the range a..b.
        QTest::newRow("double dot keeps the right one") << "a..b" << 4 << ".b";
        QTest::newRow("call") << "pkg.fn(" << 7 << "pkg.fn(";
        // The line has 3 characters and the caret stands at 6, as it can in an editor with free
        // caret movement. The answer is empty, not the last word.
        QTest::newRow("beyond the line end") << "emp" << 6 << "";
        QTest::newRow("mid word") << "SELECT ename FROM" << 10 << "ena";
        QTest::newRow("line start") << "emp" << 0 << "";
        QTest::newRow("stops at a quote") << "\"Mixed\".t" << 9 << ".t";
    }
    void wordBeforeCaret()
    {
        QFETCH(QString, line);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        QCOMPARE(WordBeforeCaret(line, caret), expected);
    }

    void splitWords_data()
    {
        // A dot and an opening parenthesis separate alike, so "f(a.b" gives f, a and b. There are
        // always three parts: missing ones are empty and a fourth is dropped.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << "emp" << QStringList{"emp", "", ""};
        QTest::newRow("dotted") << "scott.emp.ename" << QStringList{"scott", "emp", "ename"};
        QTest::newRow("call") << "pkg.fn(" << QStringList{"pkg", "fn", ""};
        QTest::newRow("paren first") << "f(a.b" << QStringList{"f", "a", "b"};
        QTest::newRow("fourth dropped") << "a.b.c.d" << QStringList{"a", "b", "c"};
        QTest::newRow("trailing dot") << "emp." << QStringList{"emp", "", ""};
    }
    void splitWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        std::array<QString, 3> words;
        TfraEditor::SplitWords(text, words);
        QCOMPARE((QStringList{words[0], words[1], words[2]}), parts);
    }

    void statementAroundLine_data()
    {
        // Each line taken is followed by one blank. Going up, the border line itself stays out;
        // going down, the line that ends the statement is still taken in. That is why the first
        // row ends in two blanks: one behind "FROM emp e" and one for the empty line.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between borders") << QStringList{"SELECT 1 FROM DUAL;", "SELECT e.", "FROM emp e", "", "x"} << 1
                                         << "SELECT e. FROM emp e  "; // the blank line that ends it too
        // The comment line is skipped but does not end the statement, so the FROM line below it is
        // still found.
        QTest::newRow("comment lines left out") << QStringList{"SELECT e.", "-- a note", "FROM emp e"} << 0
                                                << "SELECT e. FROM emp e ";
        QTest::newRow("ends at ;") << QStringList{"SELECT *", "FROM emp;", "SELECT 2"} << 0 << "SELECT * FROM emp; ";
        // UNION is a border when met above the caret, so the aliases of the first SELECT cannot
        // mix with those of the second.
        QTest::newRow("union above stops") << QStringList{"SELECT 1 FROM a", "UNION", "SELECT b.", "FROM b"} << 2
                                           << "SELECT b. FROM b ";
        QTest::newRow("loop head above stops") << QStringList{"for r in c loop", "x := r."} << 1 << "x := r. ";
        QTest::newRow("slash below stops") << QStringList{"SELECT a.", "FROM t a", "/", "SELECT 2"} << 0
                                           << "SELECT a. FROM t a / ";
    }
    void statementAroundLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, caretLine);
        QFETCH(QString, expected);
        QCOMPARE(StatementAroundLine(lines, caretLine), expected);
    }

    void resolveAlias_data()
    {
        // A hit replaces the part before the dot with the table name in upper case and keeps what
        // follows as typed: "o.cu" becomes "APP.ORDERS.cu".
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("alias with dot") << "O." << "APP.ORDERS.";
        QTest::newRow("alias in any case") << "o.cu" << "APP.ORDERS.cu";
        QTest::newRow("second alias") << "E." << "EMP.";
        QTest::newRow("no alias") << "X." << "X.";
        QTest::newRow("table name is no alias") << "ORDERS." << "ORDERS.";
        QTest::newRow("blank") << "  " << "  ";
    }
    void resolveAlias()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        // The second entry has an empty alias. It makes sure that a table without an alias is not
        // matched by its own name, so "ORDERS." comes back unchanged, and that an empty alias does
        // not match a blank word.
        const QList<TTableName> tables{{QStringLiteral("app.orders"), QStringLiteral("O")},
                                       {QStringLiteral("ORDERS"), QString()},
                                       {QStringLiteral("emp"), QStringLiteral("e")}};
        QCOMPARE(ResolveAliasIn(word, tables), expected);
    }

    void completionWordPart_data()
    {
        // A parenthesis at the very end asks for the arguments of the routine before it and is
        // kept. One in the middle only encloses the word, so "UPPER(E." is cut down to "E.".
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("owner kept") << "APP.ORDERS." << "APP.ORDERS.";
        QTest::newRow("enclosing call dropped") << "UPPER(E." << "E.";
        QTest::newRow("trailing paren kept") << "PKG.FN(" << "PKG.FN(";
        QTest::newRow("plain") << "EMP" << "EMP";
    }
    void completionWordPart()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(CompletionWordPart(word), expected);
    }

    void beforeComplete_data()
    {
        // The typed text is compared without regard to case and to the quotes of the item: "ena"
        // fits ENAME and "Mi" fits "Mixed" in quotes, and the whole item is inserted. Text that
        // does not fit, as "xy", is kept and only put in upper case.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix of the item") << "ena" << "ENAME" << "ENAME";
        QTest::newRow("nothing typed") << "" << "ENAME" << "ENAME";
        QTest::newRow("other text wins") << "xy" << "ENAME" << "XY";
        QTest::newRow("quoted item") << "Mi" << "\"Mixed\"" << "\"Mixed\"";
    }
    void beforeComplete()
    {
        QFETCH(QString, typed);
        QFETCH(QString, item);
        QFETCH(QString, expected);
        QCOMPARE(BeforeCompleteItem(typed, item), expected);
    }

    void parseDisplayLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("segments"); // column:style:text, separated by "|"
        QTest::addColumn<QString>("text");
        QTest::newRow("three columns") << "\\s1\\table\\t\\\\s2\\EMP\\t\\\\s0\\SCOTT" << "0:1:table|1:2:EMP|2:0:SCOTT"
                                       << "table\tEMP\tSCOTT";
        // Text without a style mark is reported with style -1, which keeps it apart from style 0,
        // a style in its own right.
        QTest::newRow("no marks") << "plain" << "0:-1:plain" << "plain";
        QTest::newRow("undefined style kept") << "\\s6\\EMP_SEQ" << "0:6:EMP_SEQ" << "EMP_SEQ";
        QTest::newRow("lone backslash is text") << "a\\b" << "0:-1:a\\b" << "a\\b";
        QTest::newRow("empty column") << "\\s1\\type\\t\\\\s2\\%TYPE" << "0:1:type|1:2:%TYPE" << "type\t%TYPE";
    }
    void parseDisplayLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, segments);
        QFETCH(QString, text);
        QStringList got;
        for (const TDisplaySegment &s : ParseDisplayLine(line))
            got << QStringLiteral("%1:%2:%3").arg(s.column).arg(s.style).arg(s.text);
        QCOMPARE(got.join(u'|'), segments);
        // The plain text of a line drops the marks and joins the columns with tabs.
        QCOMPARE(DisplayLineText(line), text);
    }

    void displayLines_data()
    {
        // The line consists of the type in lower case, the name in a style that depends on the
        // type, and the owner in style 0. Without an owner the third column is left out together
        // with its mark. The pop-up reads these lines through ParseDisplayLine(), so both tests
        // describe one format.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table") << "TABLE" << "SCOTT" << "\\s1\\table\\t\\\\s2\\NAME\\t\\\\s0\\SCOTT";
        QTest::newRow("view") << "VIEW" << "" << "\\s1\\view\\t\\\\s2\\NAME";
        QTest::newRow("package") << "PACKAGE" << "X" << "\\s1\\package\\t\\\\s3\\NAME\\t\\\\s0\\X";
        QTest::newRow("function") << "FUNCTION" << "" << "\\s1\\function\\t\\\\s3\\NAME";
        QTest::newRow("synonym") << "SYNONYM" << "" << "\\s1\\synonym\\t\\\\s4\\NAME";
        QTest::newRow("sequence") << "SEQUENCE" << "" << "\\s1\\sequence\\t\\\\s6\\NAME";
        QTest::newRow("exception") << "EXCEPTION" << "" << "\\s1\\exception\\t\\\\s6\\NAME";
        QTest::newRow("type") << "TYPE" << "" << "\\s1\\type\\t\\\\s5\\NAME";
    }
    void displayLines()
    {
        QFETCH(QString, type);
        QFETCH(QString, owner);
        QFETCH(QString, expected);
        QCOMPARE(TAutoCompletionObj(type, QStringLiteral("NAME"), owner).AsFormatedString(), expected);
    }

    void cacheList()
    {
        TAutoCompletionList list;
        list.Add(QStringLiteral("TABLE"), QStringLiteral("emp_b"), QStringLiteral("S"));
        list.Add(QStringLiteral("TABLE"), QStringLiteral("_HIDDEN"), QStringLiteral("S"));
        // The blanks around the name are removed on adding; without that the prefix search below
        // would miss it.
        list.Add(QStringLiteral("VIEW"), QStringLiteral(" EMP_A "), QStringLiteral("S"));
        list.Add(QStringLiteral("TABLE"), QStringLiteral("EMP_C"), QStringLiteral("S"));
        list.Add(QStringLiteral("SYNONYM"), QStringLiteral("EMP_C"), QStringLiteral("T"));
        list.Add(QStringLiteral("TABLE"), QStringLiteral("DEPT"), QStringLiteral("S"));
        list.Sort();
        QCOMPARE(list.Count(), 5); // "_HIDDEN" skipped
        QStringList items, display;
        // The prefix is matched exactly, so "emp_b" is not found by "EMP", though it is sorted
        // between EMP_A and EMP_C in the full list further down.
        list.Get(QStringLiteral("EMP"), items, display);
        // Sorted without regard to case, matched with it; duplicates stay.
        QCOMPARE(items, (QStringList{"EMP_A", "EMP_C", "EMP_C"}));
        QCOMPARE(display[0], QStringLiteral("\\s1\\view\\t\\\\s2\\EMP_A\\t\\\\s0\\S"));
        items.clear();
        display.clear();
        // An empty prefix matches every entry and so shows the whole order.
        list.Get(QString(), items, display);
        QCOMPARE(items, (QStringList{"DEPT", "EMP_A", "emp_b", "EMP_C", "EMP_C"}));
    }

    void helpAddress_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("version"); // 100 for 10g, 92, else older
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("url");
        // The fixed end of the address, common to the rows; only the book part and the words
        // differ between them.
        const QString tail = QStringLiteral("&book=&preference=&method=LIKE&expand_all=1&wildcards=0");
        QTest::newRow("two blanks give one +") << "select  into" << 100 << "SELECT+INTO"
                                               << "https://docs.oracle.com/pls/db10g/db10g.drilldown?remark=&word=SELECT+INTO" + tail;
        QTest::newRow("9.2") << "nvl" << 92 << "NVL"
                             << "https://docs.oracle.com/pls/db92/db92.drilldown?remark=&word=NVL" + tail;
        QTest::newRow("older") << "nvl" << 0 << "NVL"
                               << "https://docs.oracle.com/pls/db901/db901.drilldown?remark=&word=NVL" + tail;
        QTest::newRow("leading blank and tab") << " \ta" << 100 << "A"
                                               << "https://docs.oracle.com/pls/db10g/db10g.drilldown?remark=&word=A" + tail;
        // The words keep the characters as typed and only the address encodes them: & becomes %26,
        // = becomes %3D, # becomes %23 and % becomes %25. Unencoded they would cut the query short
        // or start a new parameter. The + between words stays as it is.
        QTest::newRow("query characters encoded") << "a&b=c#d%" << 100 << "A&B=C#D%"
                                                  << "https://docs.oracle.com/pls/db10g/db10g.drilldown?remark=&word=A%26B%3DC%23D%25" + tail;
        QTest::newRow("non-ASCII is a separator") << "a\u00e9b" << 100 << "A+B"
                                                  << "https://docs.oracle.com/pls/db10g/db10g.drilldown?remark=&word=A+B" + tail;
        QTest::newRow("blank only") << "   " << 100 << "" << "";
    }
    void helpAddress()
    {
        QFETCH(QString, selection);
        QFETCH(int, version);
        QFETCH(QString, words);
        QFETCH(QString, url);
        QCOMPARE(OracleHelpWords(selection), words);
        if (!words.isEmpty()) {
            // The version turns into two flags: 100 sets both and gives the 10g book, so the newer
            // flag must win; 92 sets only the second; 0 sets neither and gives the oldest book.
            // With no words left there is no address to build, hence the check above.
            const QUrl u = OracleHelpUrl(words, version >= 100, version >= 92);
            // Compared in encoded form, since a decoded text could hide whether the special
            // characters were escaped.
            QCOMPARE(QString::fromLatin1(u.toEncoded()), url);
            QCOMPARE(u.scheme(), QStringLiteral("https"));
        }
    }

    // ---- on the database -----------------------------------------------------------------------

    void interpretWord_data()
    {
        // full is the text without a trailing dot or parenthesis. complete says that the object
        // name is finished: by a dot or parenthesis behind it, as in "emp.", or by an owner before
        // it, as in "scott.emp". A bare "emp" may still grow into a longer name.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("complete");
        QTest::newRow("plain") << "emp" << "emp" << "TABLE" << "SCOTT" << "EMP" << "" << "" << false;
        QTest::newRow("trailing dot") << "emp." << "emp" << "TABLE" << "SCOTT" << "EMP" << "" << "" << true;
        QTest::newRow("owner.object") << "scott.emp" << "scott.emp" << "TABLE" << "SCOTT" << "EMP" << "" << "" << true;
        QTest::newRow("owner.object.member") << "app.orders.cust" << "app.orders.cust" << "TABLE" << "APP" << "ORDERS"
                                             << "CUST" << "" << true;
        QTest::newRow("quoted keeps case") << "\"Mixed\"" << "\"Mixed\"" << "TABLE" << "SCOTT" << "Mixed" << "" << ""
                                           << false;
        // A quoted name with a blank stays as it is and is not looked up, so type and owner remain
        // empty, although the table exists in the fixture.
        QTest::newRow("quoted with blank: no lookups") << "\"My T\"" << "\"My T\"" << "" << "" << "My T" << "" << ""
                                                       << false;
        // Synonyms are followed to their target: type, owner and name are those of the table
        // behind it, while full keeps the text that was typed.
        QTest::newRow("private synonym") << "staff" << "staff" << "TABLE" << "SCOTT" << "EMP" << "" << "" << false;
        QTest::newRow("public synonym") << "puborders." << "puborders" << "TABLE" << "APP" << "ORDERS" << "" << ""
                                        << true;
        QTest::newRow("view") << "emp_v" << "emp_v" << "VIEW" << "SCOTT" << "EMP_V" << "" << "" << false;
        QTest::newRow("package member") << "pkg.do_it" << "pkg.do_it" << "PACKAGE" << "SCOTT" << "PKG" << "DO_IT" << ""
                                        << true;
        QTest::newRow("function call") << "f(" << "f" << "FUNCTION" << "SCOTT" << "F" << "" << "" << true;
        QTest::newRow("sequence") << "emp_seq" << "emp_seq" << "SEQUENCE" << "SCOTT" << "EMP_SEQ" << "" << "" << false;
        // An unknown name still gets the logged-on schema as owner and the name in upper case;
        // only the type stays empty. The Describe message uses the schema for unknown objects.
        QTest::newRow("unknown") << "nothing_here." << "nothing_here" << "" << "SCOTT" << "NOTHING_HERE" << "" << ""
                                 << true;
        // APP is no object of SCOTT but a user, so the word moves to the owner and no name is
        // left. The object is therefore not complete, in spite of the dot.
        QTest::newRow("user only") << "app." << "app" << "" << "APP" << "" << "" << "" << false;
        // The owner comes from the link's own logon user, BOB, as SCOTT means nothing on the
        // remote side.
        QTest::newRow("database link") << "emp@remote.world" << "emp@remote.world" << "" << "BOB" << "" << ""
                                       << "remote.world" << false;
        QTest::newRow("odd link text: no lookups") << "emp@x y" << "emp@x y" << "" << "" << "" << "" << "x y" << false;
    }
    void interpretWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, full);
        QFETCH(QString, type);
        QFETCH(QString, owner);
        QFETCH(QString, name);
        QFETCH(QString, sub);
        QFETCH(QString, link);
        QFETCH(bool, complete);
        TOracleObjectDesc d;
        // Filled with an old value on purpose: the rows that expect an empty type prove that
        // InterpretWord() resets the description before it fills it.
        d.ObjectType = QStringLiteral("stale");
        editor->InterpretWord(text, d);
        QCOMPARE(d.FullObjectName, full);
        QCOMPARE(d.ObjectType, type);
        QCOMPARE(d.ObjectOwner, owner);
        if (!name.isEmpty() || type.isEmpty())
            QCOMPARE(d.ObjectName, type.isEmpty() && owner.isEmpty() ? d.ObjectName : name);
        QCOMPARE(d.SubObjectName, sub);
        QCOMPARE(d.DbLink, link);
        QCOMPARE(d.ObjectIsComplete, complete);
        // None of the rows finishes the member name, not even "app.orders.cust", which can still
        // be completed to CUSTOMER.
        QVERIFY(!d.SubObjectIsComplete);
    }

    void completionLists_data()
    {
        QTest::addColumn<QString>("text"); // "|" marks the caret
        QTest::addColumn<QStringList>("items"); // in this order; for "cache" rows among others
        QTest::addColumn<QString>("firstDisplay"); // of the first item
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("cache");
        // The mixed-case column is inserted in quotes, since Oracle would read it in upper case
        // without them, but it is sorted as if it had none. In the last column a type behind "* "
        // belongs to a NOT NULL column; a nullable one has blanks there.
        QTest::newRow("alias of another owner's table")
            << "SELECT * FROM APP.ORDERS O WHERE O.|" << QStringList{"CUSTOMER", "\"Mixed\"", "ORDER_ID"}
            << "\\s1\\column\\t\\\\s5\\CUSTOMER\\t\\\\s0\\   VARCHAR2" << QStringList{} << false;
        // The alias is used one line above the FROM that defines it, so this needs the statement
        // around the caret and not just the text before it.
        QTest::newRow("alias before its FROM line") << "SELECT e.|\nFROM emp e"
                                                    << QStringList{"DEPT_NAME", "DEPT_NO", "EMPNO", "ENAME"}
                                                    << "\\s1\\column\\t\\\\s5\\DEPT_NAME\\t\\\\s0\\   VARCHAR2" << QStringList{} << false;
        QTest::newRow("column prefix") << "SELECT emp.dept_n|" << QStringList{"DEPT_NAME", "DEPT_NO"}
                                       << "\\s1\\column\\t\\\\s5\\DEPT_NAME\\t\\\\s0\\   VARCHAR2" << QStringList{} << false;
        QTest::newRow("underscore in a prefix is no wildcard") << "SELECT emp.dept_|" << QStringList{"DEPT_NAME", "DEPT_NO"}
                                                               << "\\s1\\column\\t\\\\s5\\DEPT_NAME\\t\\\\s0\\   VARCHAR2" << QStringList{} << false;
        QTest::newRow("not null column") << "SELECT app.orders.ord|" << QStringList{"ORDER_ID"}
                                         << "\\s1\\column\\t\\\\s5\\ORDER_ID\\t\\\\s0\\* NUMBER" << QStringList{} << false;
        QTest::newRow("view") << "SELECT emp_v.|" << QStringList{"EMPNO", "ENAME"}
                              << "\\s1\\column\\t\\\\s5\\EMPNO\\t\\\\s0\\* NUMBER" << QStringList{} << false;
        // The function comes before the procedure, so the list is not in order of the names alone.
        QTest::newRow("package routines") << "x := pkg.|" << QStringList{"GET_IT", "DO_IT"}
                                          << "\\s1\\function\\t\\\\s5\\GET_IT" << QStringList{} << false;
        QTest::newRow("function arguments") << "x := f(|" << QStringList{"P_X", "P_Y"}
                                             << "\\s1\\argument\\t\\\\s5\\P_X\\t\\\\s0\\NUMBER" << QStringList{} << false;
        QTest::newRow("percent") << "v emp.ename%|" << QStringList{"%TYPE", "%ROWTYPE"} << "\\s1\\type\\t\\\\s2\\%TYPE" << QStringList{} << false;
        QTest::newRow("database links") << "SELECT * FROM emp@|" << QStringList{"ARCHIVE", "REMOTE.WORLD"}
                                        << "\\s1\\public db link\\t\\\\s2\\ARCHIVE\\t\\\\s0\\archost" << QStringList{} << false;
        QTest::newRow("cache by prefix") << "SELECT * FROM EM|" << QStringList{"EMP", "EMP_SEQ", "EMP_V"}
                                         << "\\s1\\table\\t\\\\s2\\EMP\\t\\\\s0\\SCOTT" << QStringList{} << false;
        // ORDER_LOG stands before ORDERS because names are compared in lower case: "_" sorts
        // before "s" but after "S". Comparing in upper case would turn the two around.
        QTest::newRow("another owner's objects") << "SELECT * FROM app.|" << QStringList{"ORDER_LOG", "ORDERS"}
                                                 << "\\s1\\table\\t\\\\s2\\ORDER_LOG\\t\\\\s0\\APP" << QStringList{} << false;
        QTest::newRow("another owner's objects by prefix") << "SELECT * FROM APP.ORD|" << QStringList{"ORDER_LOG", "ORDERS"}
                                                           << "\\s1\\table\\t\\\\s2\\ORDER_LOG\\t\\\\s0\\APP" << QStringList{} << false;
        QTest::newRow("own schema with a dot") << "x := scott.|"
                                               << QStringList{"EMP", "EMP_SEQ", "EMP_V", "F", "\"Mixed\"", "\"My T\"", "PKG", "STAFF"}
                                               << "\\s1\\table\\t\\\\s2\\EMP\\t\\\\s0\\SCOTT" << QStringList{} << false;
        // The public synonym is listed under its own name but with the type and owner of its
        // target. This row and the next set cache, so other entries around the expected one are
        // accepted.
        QTest::newRow("public synonym in the cache") << "SELECT * FROM PUBO|" << QStringList{"PUBORDERS"}
                                                     << "\\s1\\table\\t\\\\s2\\PUBORDERS\\t\\\\s0\\APP" << QStringList{} << true;
        QTest::newRow("exceptions in the cache") << "WHEN NO_DATA|" << QStringList{"NO_DATA_FOUND"}
                                                 << "\\s1\\exception\\t\\\\s6\\NO_DATA_FOUND" << QStringList{} << true;
        // With nothing typed on an empty line, the routines declared in the editor text are
        // offered, in the order of the text and spelled as written there. They need not exist in
        // the database.
        QTest::newRow("declared routines") << "CREATE PROCEDURE p1 IS BEGIN NULL; END;\n/\nfunction f2 return number;\n|"
                                           << QStringList{"p1", "f2"} << "\\s1\\procedure\\t\\\\s3\\p1" << QStringList{} << false;
        // The name has no lookup, so the list is empty. The expected first display is empty too,
        // because value(0) of an empty list gives an empty string.
        QTest::newRow("quoted name with a blank") << "SELECT \"My T\".|" << QStringList{} << "" << QStringList{} << false;
    }
    void completionLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QFETCH(QString, firstDisplay);
        QFETCH(QStringList, absent);
        QFETCH(bool, cache);
        place(text);
        QStringList list, display;
        // Calls the filling directly and gets the answer on return, without the pop-up and its
        // background lookup. Both lists belong together by index, which the size check below
        // guards.
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QCOMPARE(display.size(), list.size());
        if (cache) {
            QStringList found;
            // Only the expected items are picked out, in the order in which the list has them, so
            // a wrong order or a duplicate still fails.
            for (const QString &i : list)
                if (items.contains(i))
                    found << i;
            QCOMPARE(found, items);
            for (const QString &a : absent)
                QVERIFY2(!list.contains(a), qPrintable(a));
            QCOMPARE(display.value(int(list.indexOf(items.value(0)))), firstDisplay);
        } else {
            QCOMPARE(list, items);
            QCOMPARE(display.value(0), firstDisplay);
        }
        QVERIFY(!editor->CtrlSpaceDown());
    }

    // The first call finds nothing and still fills the cache, so the table created afterwards
    // stays unknown until the cache is cleared. The table is dropped at the end because other
    // tests compare exact lists on the same database.
    void cacheFilledOncePerConnection()
    {
        place(QStringLiteral("SELECT * FROM NEW|"));
        QStringList list, display;
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QVERIFY(list.isEmpty());
        ora().ExecSQL(QStringLiteral("CREATE TABLE SCOTT.NEWT (A NUMBER)"));
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QVERIFY2(list.isEmpty(), "the cache is read once per connection");
        ShellServices().ClearCompletionCache();
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QCOMPARE(list, QStringList{QStringLiteral("NEWT")});
        ora().ExecSQL(QStringLiteral("DROP TABLE SCOTT.NEWT"));
    }

    void connectCommandEmptiesTheCache()
    {
        place(QStringLiteral("SELECT * FROM EMP|"));
        QStringList list, display;
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        // The cache is kept per schema under its name. This check proves that there was something
        // to empty; otherwise the last one would pass for the wrong reason.
        QVERIFY(tmpl->HasAutoCompletionObj(QStringLiteral("SCOTT")));
        // Reconnects through the logon hook set in init(), so user and database stay the same. The
        // cache must go all the same, as objects may have changed in between.
        w->mnuConnectClick();
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        QVERIFY(!tmpl->HasAutoCompletionObj(QStringLiteral("SCOTT")));
    }

    void popupGate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("autoCompletion");
        QTest::addColumn<bool>("ctrlSpace");
        QTest::addColumn<bool>("shown");
        // The rows cover who may open the list: a typed dot needs the setting, Ctrl+Space works
        // without it, and in a comment line neither of them opens anything.
        QTest::newRow("dot") << "SELECT emp.|" << true << false << true;
        QTest::newRow("comment line") << "  -- emp.|" << true << true << false;
        QTest::newRow("setting off, typed dot") << "SELECT emp.|" << false << false << false;
        QTest::newRow("setting off, Ctrl+Space") << "SELECT emp.|" << false << true << true;
    }
    void popupGate()
    {
        QFETCH(QString, text);
        QFETCH(bool, autoCompletion);
        QFETCH(bool, ctrlSpace);
        QFETCH(bool, shown);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"),
                          autoCompletion);
        place(text);
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        // The two triggers take different ways: the key press goes through the editor, the typed
        // dot is played by calling execute(). Its result says only that a lookup was started, not
        // that a list is there yet.
        if (ctrlSpace)
            QTest::keyClick(editor->SyntaxMemo, Qt::Key_Space, Qt::ControlModifier);
        else
            QCOMPARE(p->execute(), shown); // what the typed "." asks for
        // The list comes when the lookup has its answer; the editor does not wait for it.
        if (shown)
            QTRY_VERIFY(p->isVisible());
        QCOMPARE(p->isVisible(), shown);
        // EMP has four columns, and nothing is typed behind the dot to narrow them down.
        if (shown)
            QCOMPARE(p->visibleItems().size(), 4);
        // Ctrl+Space writes no blank.
        QCOMPARE(editor->Text(), CaretText(text).text);
        p->hide();
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
    }

    // The list a lookup brings is dropped when the user typed on or moved the caret while it ran.
    // One that took longer than the pop-up's patience still shows (the status bar said meanwhile
    // that it was coming).
    void lateAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what happens while the lookup runs
        QTest::addColumn<bool>("shown");
        QTest::newRow("in time") << "" << true;
        QTest::newRow("the user typed on") << "type" << false;
        QTest::newRow("the caret moved") << "caret" << false;
        QTest::newRow("longer than the patience") << "slow" << true;
        QTest::newRow("just within the patience") << "almost" << true;
    }
    void lateAnswerIsDropped()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        place(QStringLiteral("SELECT emp.|"));
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        // A hand-driven clock in place of the real one. The time a lookup seems to take is then
        // exact and does not depend on the speed of the machine.
        qint64 now = 1000;
        const auto savedClock = p->clock;
        const auto savedFill = p->onFillAsync;
        p->clock = [&now] { return now; };
        // What happens meanwhile happens while the lookup runs: after it started, before its answer.
        p->onFillAsync = [&](TAutoCompletePopup &popup, const TInsightRequest &request) {
            // The real lookup is started first and the disturbance follows at once. Its answer is
            // delivered by the event loop, which does not run before execute() has returned, so
            // the change always falls in between.
            const bool filled = savedFill(popup, request);
            TSyntaxMemo *m = editor->SyntaxMemo;
            if (meanwhile == QLatin1String("type"))
                m->insertAt(QStringLiteral("x"), 0, int(m->text(0).size()));
            else if (meanwhile == QLatin1String("caret"))
                m->setCursorPosition(0, 0);
            else if (meanwhile == QLatin1String("slow"))
                now += p->patience() + 1;
            else if (meanwhile == QLatin1String("almost"))
                now += p->patience();
            return filled;
        };
        QSignalSpy dropped(p, &TAutoCompletePopup::answerDropped);
        const bool result = p->execute();
        // Both replacements hold references to locals of this function. They are put back before
        // the first check, since a failing check returns and would leave the pop-up with dangling
        // references.
        p->onFillAsync = savedFill;
        p->clock = savedClock;
        QVERIFY(result); // the lookup started
        // Waits for either outcome, shown or dropped, so that a wrong result is reported by the
        // comparisons below and not as a timeout.
        QTRY_VERIFY(p->isVisible() || !dropped.isEmpty());
        QCOMPARE(p->isVisible(), shown);
        QCOMPARE(dropped.size(), shown ? 0 : 1);
        p->hide();
    }

    void popupSizeAndColumns()
    {
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        place(QStringLiteral("SELECT emp.|"));
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        QVERIFY(p->execute());
        QTRY_VERIFY(p->isVisible());
        const QSize s = p->size();
        // The width has a lower bound and the height an upper one, whatever the list holds. For
        // the four columns of EMP the height must lie between 64 and 155.
        QVERIFY(s.width() >= 200);
        QVERIFY(s.height() <= 155);
        QCOMPARE(s, p->contentSize());
        // Four rows of 16 pixels fit without scrolling.
        QVERIFY(s.height() >= 4 * 16);
        p->hide();
    }

    void tokenHints_data()
    {
        // A hint is given only for rules that stand for a name. The same token under "Reserved
        // word" gives nothing, although EMP exists.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("hint");
        QTest::newRow("table with comment") << "emp" << "Any name" << "TABLE EMP\r\n/* Staff of the firm */";
        // The target carries its owner when that is another schema, as APP.ORDERS; a target in the
        // user's own schema is named without it, as EMP in the next row, and brings its table
        // comment along.
        QTest::newRow("public synonym") << "puborders" << "Any name" << "PUBLIC SYNONYM PUBORDERS FOR TABLE APP.ORDERS";
        QTest::newRow("private synonym of another name") << "staff" << "Any name"
                                                         << "SYNONYM STAFF FOR TABLE EMP\r\n/* Staff of the firm */";
        QTest::newRow("package comment lines") << "pkg" << "Any name" << "PACKAGE PKG\r\n-- Tools of the firm";
        QTest::newRow("sequence") << "emp_seq" << "Any name" << "SEQUENCE EMP_SEQ";
        // The token is a package member, but the hint describes the package: its name and the
        // comment lines from its specification.
        QTest::newRow("package of a call") << "pkg.do_it" << "Public Package Procedure"
                                           << "PACKAGE PKG\r\n-- Tools of the firm";
        QTest::newRow("unknown name") << "nope" << "Any name" << "";
        QTest::newRow("other rule") << "emp" << "Reserved word" << "";
    }
    void tokenHints()
    {
        QFETCH(QString, token);
        QFETCH(QString, rule);
        QFETCH(QString, hint);
        TSyntaxMemo::Token t;
        t.text = token;
        t.rule = rule;
        t.length = int(token.size());
        // No text is loaded in this test, so the language that place() would otherwise set has to
        // be chosen by hand.
        editor->SetSyntax(QStringLiteral("SQL"));
        QString got = QStringLiteral("stale");
        editor->SyntaxMemoGetTokenHint(t, got);
        QCOMPARE(got, hint);
    }

    void tokenHintFromTheEditor()
    {
        place(QStringLiteral("SELECT * FROM puborders"));
        // "puborders" starts at offset 14, so 16 lies inside it. The test above makes its tokens
        // by hand; this one shows that the highlighter really delivers the text and rule name
        // assumed there.
        const TSyntaxMemo::Token t = editor->SyntaxMemo->tokenAt(16);
        QCOMPARE(t.text, QStringLiteral("puborders"));
        QCOMPARE(t.rule, QStringLiteral("Any name"));
        QCOMPARE(editor->SyntaxMemo->tokenHintAt(16), QStringLiteral("PUBLIC SYNONYM PUBORDERS FOR TABLE APP.ORDERS"));
        QVERIFY(editor->SyntaxMemo->tokenHintAt(2).isEmpty()); // SELECT
    }

    void busySessionSendsNothing()
    {
        // The cache of the selected schema is filled before the long statement starts.
        place(QStringLiteral("SELECT * FROM EMP|"));
        QStringList list, display;
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QVERIFY(!list.isEmpty());
        // Cleared so that the message read further down can only come from the refused lookup.
        w->StatusMessage(QString());

        // A long statement on the very session the lookups use. Non-blocking, it leaves the GUI
        // thread free to go on with the test while the session stays busy.
        oda::TOraQuery q;
        q.SetSession(&ora());
        q.SetSQLText(QStringLiteral("BEGIN DBMS_LOCK.SLEEP(20); END;"));
        q.SetNonBlocking(true);
        q.Execute();
        QVERIFY(q.Executing());
        QVERIFY(InsightSessionBusy());

        place(QStringLiteral("SELECT * FROM APP.ORDERS O WHERE O.|"));
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QVERIFY(list.isEmpty());
        QCOMPARE(w->StatusMessageText(), QStringLiteral("Session busy"));

        // A plain name needs only the cache filled above, so it is answered even now. EMP itself
        // is missing because it does not start with "EMP_".
        place(QStringLiteral("SELECT * FROM EMP_|"));
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        QCOMPARE(list, (QStringList{"EMP_SEQ", "EMP_V"}));

        TSyntaxMemo::Token t;
        t.text = QStringLiteral("emp");
        t.rule = QStringLiteral("Any name");
        QString hint;
        editor->SyntaxMemoGetTokenHint(t, hint);
        QVERIFY(hint.isEmpty());
        // The user's statement is still running: the refused lookups have neither broken it nor
        // waited for its end.
        QVERIFY(q.Executing());

        // The pop-up the same: a dotted name waits, a plain one is answered from the cache at once.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        w->StatusMessage(QString());
        place(QStringLiteral("SELECT * FROM APP.ORDERS O WHERE O.|"));
        // With the session busy no lookup is started and execute() says so. The plain name below
        // is different: its list is visible as soon as execute() returns, with no waiting.
        QVERIFY(!p->execute());
        QVERIFY(!p->isVisible());
        QCOMPARE(w->StatusMessageText(), QStringLiteral("Session busy"));
        place(QStringLiteral("SELECT * FROM EMP_|"));
        QVERIFY(p->execute());
        QVERIFY(p->isVisible());
        QCOMPARE(p->insertItems(), (QStringList{"EMP_SEQ", "EMP_V"}));
        p->hide();
        QVERIFY(q.Executing());

        // Breaks the statement instead of sitting out the sleep, then waits for its real end, as
        // the session counts as busy until then.
        q.BreakExec();
        q.WaitForExecution();
        QVERIFY(!InsightSessionBusy());
        place(QStringLiteral("SELECT * FROM APP.ORDERS O WHERE O.|"));
        editor->SyntaxMemoAutoComplete(list, display, u'.');
        // ORDERS has three columns; the lookup refused before now works, so the busy state leaves
        // nothing behind.
        QCOMPARE(list.size(), 3);
    }

    // The lookup's dictionary query is held at the server: the editor goes on meanwhile (a timer
    // fires, the session counts as free for the user), and the answer shows when it comes in
    // time; one later than the patience is dropped.
    // The list of a slow lookup: the editor goes on while it runs, the status bar says it is on
    // its way once the patience (an option) is over, and it is shown when it comes.
    void lookupDoesNotBlockTheEditor_data()
    {
        QTest::addColumn<bool>("late");
        QTest::newRow("in time") << false;
        QTest::newRow("later than the patience") << true;
    }
    void lookupDoesNotBlockTheEditor()
    {
        QFETCH(bool, late);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        // Set before the key press that starts the lookup. The small value runs out while the gate
        // is still closed, the large one does not, so the gate alone decides how long the lookup
        // takes.
        WriteIntegerParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Code Insight Patience"),
                             late ? 100 : 60000);
        place(QStringLiteral("SELECT emp.|"));
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        QSignalSpy dropped(p, &TAutoCompletePopup::answerDropped);
        w->StatusMessage(QString());
        const QString stillComing = QStringLiteral("The completion list is still coming from the database ...");
        {
            TClosedGate gate(kColumnList);
            QTest::keyClick(editor->SyntaxMemo, Qt::Key_Space, Qt::ControlModifier);
            int ticks = 0;
            QTimer timer;
            timer.setInterval(5);
            // The counter is declared before the timer, so the timer is gone before the number it
            // counts in.
            connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
            timer.start();
            // The QTRY macros run the event loop while they wait. Once a statement is held, three
            // more or less prompt ticks show that this loop keeps turning during the driver call.
            QTRY_COMPARE(Gate().waiting.load(), 1);
            QTRY_VERIFY(ticks >= 3);
            QVERIFY(!p->isVisible());
            // The session itself is executing, but the next check shows that the lookup does not
            // make it busy for the editor. Refusals depend on the second, not on the first.
            QVERIFY(ora().Executing());
            QVERIFY(!InsightSessionBusy()); // a lookup is no statement of the user
            if (late)
                QTRY_COMPARE(w->StatusMessageText(), stillComing);
            else
                QVERIFY(w->StatusMessageText().isEmpty());
            QCOMPARE(Gate().guiCalls.load(), 0);
        }
        QTRY_VERIFY(p->isVisible());
        // Nothing is dropped, in the late row either: the patience only decides whether the status
        // bar announces the list. The announcement must be gone once the list is shown.
        QCOMPARE(dropped.size(), 0);
        QCOMPARE(p->insertItems(), (QStringList{"DEPT_NAME", "DEPT_NO", "EMPNO", "ENAME"}));
        QVERIFY(w->StatusMessageText().isEmpty());
        p->hide();
        // The list is visible slightly before the worker has let go of the session, so the test
        // waits for that before the windows are taken down.
        QTRY_VERIFY(!ora().Executing());
    }

    // Every background lookup (the list after ".", the resting mouse's hint, Describe) makes its
    // driver calls on the worker: none of them waits on the GUI thread.
    void lookupsCallTheDriverOffTheGuiThread_data()
    {
        // Each marker is a piece of the statement that the trigger sends. If the wording of such a
        // query changes, the marker must follow; otherwise nothing is held and the wait for it
        // below runs out.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("marker");
        QTest::newRow("completion") << "completion" << kColumnList;
        QTest::newRow("hint") << "hint" << "ALL_TAB_COMMENTS";
        QTest::newRow("describe") << "describe" << "OBJECT_TYPE FROM ALL_OBJECTS";
    }
    void lookupsCallTheDriverOffTheGuiThread()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, marker);
        TSyntaxMemo *m = editor->SyntaxMemo;
        QSignalSpy hints(m, &TSyntaxMemo::tokenHintShown);
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        if (trigger == QLatin1String("completion"))
            place(QStringLiteral("SELECT emp.|"));
        else
            place(QStringLiteral("SELECT * FROM emp|"));
        {
            TClosedGate gate(marker);
            if (trigger == QLatin1String("completion")) {
                QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
            } else if (trigger == QLatin1String("describe")) {
                // The key reaches the Describe action only in an active window with the focus in
                // the editor, so both are made sure of first.
                editor->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(editor.get()));
                m->setFocus();
                QTest::keyClick(m, Qt::Key_D, Qt::ControlModifier);
            } else {
                // "emp" covers offsets 14 to 16, so 15 lies inside it. The point only says where
                // the hint would appear.
                m->requestTokenHint(15, QPoint(4, 4)); // what the mouse resting over "emp" asks
            }
            // Proves that the statement was held on a worker. A call on the GUI thread would not
            // wait but show up in guiCalls.
            QTRY_COMPARE(Gate().waiting.load(), 1);
            QCOMPARE(Gate().guiCalls.load(), 0);
        }
        if (trigger == QLatin1String("completion")) {
            QTRY_VERIFY(p->isVisible());
            p->hide();
        } else if (trigger == QLatin1String("hint")) {
            QTRY_COMPARE(hints.size(), 1);
        }
        QTRY_VERIFY(!ora().Executing());
    }

    // A hint's lookup that starts while a completion's lookup waits on the server queues behind
    // it: both answers come, the list first.
    void hintQueuesBehindACompletion()
    {
        place(QStringLiteral("SELECT emp.| FROM emp"));
        TSyntaxMemo *m = editor->SyntaxMemo;
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        QSignalSpy hints(m, &TSyntaxMemo::tokenHintShown);
        QSignalSpy dropped(p, &TAutoCompletePopup::answerDropped);
        {
            TClosedGate gate(kColumnList);
            QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
            QTRY_COMPARE(Gate().waiting.load(), 1);
            // In this text the second "emp" starts at offset 17, so 18 lies inside it.
            m->requestTokenHint(18, QPoint(4, 4)); // over "emp" behind FROM
            // The hint waits its turn: the completion's statement is still held, not broken.
            QCoreApplication::processEvents();
            // The hint's own query does not hold the marker, so the count stays 1 as long as the
            // completion is held. It would fall to 0 if the hint broke the completion in order to
            // run first.
            QCOMPARE(Gate().waiting.load(), 1);
            QVERIFY(ora().Executing());
            QVERIFY(hints.isEmpty());
        }
        QTRY_VERIFY(p->isVisible());
        QCOMPARE(dropped.size(), 0);
        QCOMPARE(p->insertItems(), (QStringList{"DEPT_NAME", "DEPT_NO", "EMPNO", "ENAME"}));
        p->hide();
        QTRY_COMPARE(hints.size(), 1);
        QCOMPARE(hints[0][0].toString(), QStringLiteral("TABLE EMP\r\n/* Staff of the firm */"));
        QTRY_VERIFY(!ora().Executing());
    }

    // A statement of the user that starts while a lookup's query runs comes first: the lookup is
    // broken and ends without an answer, and the statement runs and succeeds.
    void userStatementComesFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("query") << "query";
        QTest::newRow("non-blocking query") << "non-blocking query";
        QTest::newRow("statement") << "statement";
        QTest::newRow("commit") << "commit";
        QTest::newRow("Ctrl+E in another editor") << "execute";
        QTest::newRow("script in another editor") << "script";
    }
    void userStatementComesFirst()
    {
        QFETCH(QString, kind);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        // The editor rows below take an empty list of messages as the sign of success, so older
        // entries must go.
        ui.shown.clear();
        place(QStringLiteral("SELECT emp.|"));
        TAutoCompletePopup *p = tmpl->AutoCompletePopup1;
        QSignalSpy dropped(p, &TAutoCompletePopup::answerDropped);
        {
            TClosedGate gate(kColumnList);
            QVERIFY(p->execute());
            QTRY_COMPARE(Gate().waiting.load(), 1);
            TInsightLookup *lookup = nullptr;
            // Lookups are children of the editor, and ended ones may still be among them. The one
            // that has not ended is the lookup now held at the gate.
            for (TInsightLookup *l : editor->findChildren<TInsightLookup *>())
                if (!l->Ended())
                    lookup = l;
            QVERIFY(lookup);
            // Set up before the user's statement starts, because that statement is what ends the
            // lookup; a later spy could miss the signal.
            QSignalSpy finished(lookup, &TInsightLookup::Finished);
            // Covers all the kinds: if the cancel error of the lookup leaked into the user's
            // statement, it would arrive here and fail the test with its text.
            try {
                oda::TOraQuery q;
                q.SetSession(&ora());
                if (kind == QLatin1String("query") || kind == QLatin1String("non-blocking query")) {
                    q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM EMP"));
                    q.SetNonBlocking(kind == QLatin1String("non-blocking query"));
                    // A blocking query reports its end inside Open(), a non-blocking one later
                    // through the event loop. The spy therefore exists before Open(), and the wait
                    // is needed only when nothing has come yet.
                    QSignalSpy ran(&q, &oda::TOraQuery::AfterExecute);
                    q.Open();
                    if (ran.isEmpty())
                        QVERIFY(ran.wait(5000));
                    QCOMPARE(ran.last().at(0).toBool(), true);
                    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("0"));
                } else if (kind == QLatin1String("execute")) {
                    // The second editor works on the same session as the first, whose lookup is
                    // held. Its result goes to the shared query window, which is why frmSqlQuery
                    // is read and not the editor.
                    TfraEditor other;
                    other.OnCreate();
                    other.show();
                    other.SetText(QStringLiteral("SELECT COUNT(*) FROM EMP"), QString(), QStringLiteral("SQL"));
                    other.SyntaxMemo->setSel(0, 0);
                    other.actExecuteExecute();
                    QVERIFY2(ui.shown.isEmpty() && ui.oraErrors.isEmpty(),
                             qPrintable(ui.oraErrors.join(u'\n') + (ui.shown.isEmpty() ? QString() : ui.shown[0].text)));
                    QVERIFY(frmSqlQuery);
                    // Active alone is not enough: the fields are read only after the query has
                    // also stopped executing.
                    QTRY_VERIFY(frmSqlQuery->SqlQuery->Active() && !frmSqlQuery->SqlQuery->Executing());
                    QCOMPARE(frmSqlQuery->SqlQuery->Fields(0)->AsString(), QStringLiteral("0"));
                } else if (kind == QLatin1String("script")) {
                    TfraEditor other;
                    other.OnCreate();
                    other.show();
                    other.SetText(QStringLiteral("INSERT INTO EMP (EMPNO, ENAME) VALUES (1, 'A');\n"
                                                 "INSERT INTO EMP (EMPNO, ENAME) VALUES (2, 'B');\n"),
                                  QString(), QStringLiteral("SQL"));
                    other.SyntaxMemo->setSel(0, 0);
                    other.actExecuteScriptExecute();
                    // The script runs on after the call has returned. It must end before its rows
                    // are counted and before the local editor is destroyed.
                    QTRY_VERIFY(!other.ScriptRunning());
                    QVERIFY2(ui.shown.isEmpty() && ui.oraErrors.isEmpty(),
                             qPrintable(ui.oraErrors.join(u'\n') + (ui.shown.isEmpty() ? QString() : ui.shown[0].text)));
                    // The same session sees its own uncommitted rows, so two inserts give "2". The
                    // rollback then restores the empty EMP that the other rows count on.
                    q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM EMP"));
                    q.Open();
                    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("2"));
                    q.Close();
                    ora().Rollback();
                } else if (kind == QLatin1String("statement")) {
                    ora().ExecSQL(QStringLiteral("UPDATE EMP SET ENAME = ENAME"));
                    ora().Rollback();
                } else {
                    // A commit is a call to the server as well, so it has to push the lookup aside
                    // in the same way.
                    ora().Commit();
                }
            } catch (const oda::EOraError &e) {
                QFAIL(qPrintable(e.Message()));
            }
            // The lookup's query had ended before the user's statement started.
            QCOMPARE(Gate().waiting.load(), 0);
            QTRY_COMPARE(finished.size(), 1);
            // Finished with false means an end without an answer. This is why the pop-up has
            // nothing to drop either: answerDropped is for answers that came but no longer fit.
            QCOMPARE(finished[0][0].toBool(), false);
        }
        QVERIFY(!p->isVisible());
        QCOMPARE(dropped.size(), 0); // it never answered
        QVERIFY(!ora().Executing());
        // The next lookup runs as usual (in this editor again, should another one have had the focus).
        editor->AttachTemplateComponents();
        // The gate is open again, so this lookup goes through. It shows that a broken lookup
        // leaves the pop-up and the session fit for use.
        QVERIFY(p->execute());
        QTRY_VERIFY(p->isVisible());
        p->hide();
    }

    // The resting mouse's hint comes when its lookup ends, unless the text changed or the mouse
    // rested elsewhere meanwhile.
    void hintComesWhenTheLookupEnds_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("the text changed") << "type" << false;
        QTest::newRow("the mouse moved on") << "mouse" << false;
    }
    void hintComesWhenTheLookupEnds()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        place(QStringLiteral("SELECT * FROM emp"));
        TSyntaxMemo *m = editor->SyntaxMemo;
        QSignalSpy hints(m, &TSyntaxMemo::tokenHintShown);
        QSignalSpy dropped(m, &TSyntaxMemo::tokenHintDropped);
        {
            TClosedGate gate(QStringLiteral("ALL_TAB_COMMENTS"));
            m->requestTokenHint(15, QPoint(4, 4));
            QTRY_COMPARE(Gate().waiting.load(), 1);
            QVERIFY(hints.isEmpty());
            if (meanwhile == QLatin1String("type"))
                m->insertAt(QStringLiteral(" "), 0, int(m->text(0).size()));
            else if (meanwhile == QLatin1String("mouse"))
                m->requestTokenHint(2, QPoint(1, 1)); // SELECT: no hint of its own
        }
        // Waits for either signal, so a hint that wrongly appears or wrongly gets lost is reported
        // by the comparison that follows.
        QTRY_VERIFY(!hints.isEmpty() || !dropped.isEmpty());
        QCOMPARE(hints.size(), shown ? 1 : 0);
        if (shown)
            QCOMPARE(hints[0][0].toString(), QStringLiteral("TABLE EMP\r\n/* Staff of the firm */"));
        QTRY_VERIFY(!ora().Executing());
    }

    void describeMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Selected blanks count as no selection, so no lookup is made for them.
        QTest::newRow("nothing selected") << "   " << "No object name selected";
        QTest::newRow("unknown in own schema") << "nope" << "Object nope is unknown in schema SCOTT.";
        // The second sentence appears only when the text named a schema. The message quotes the
        // text as typed but the schema in upper case.
        QTest::newRow("unknown in another") << "app.nope"
                                            << "Object app.nope is unknown in schema APP.\r\n"
                                               "Be sure both schema prefix and object name are selected";
    }
    void describeMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        editor->SetText(text, QString(), QStringLiteral("SQL"));
        editor->SyntaxMemo->selectAll();
        ui.shown.clear();
        editor->actDescribeExecute();
        QTRY_COMPARE(ui.shown.size(), 1); // after the lookup, which does not block
        // Gives a second message the chance to arrive before the count is checked again; the first
        // check stops waiting as soon as it sees one.
        QCoreApplication::processEvents();
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown[0].text, message);
    }

    void oracleHelpOpensTheAddress()
    {
        // A reference to the recorder's list, so entries added by the action show up here without
        // reading it again.
        QList<QUrl> &opened = ui.opened;
        opened.clear();
        editor->SetText(QStringLiteral("select  into"), QString(), QStringLiteral("SQL"));
        editor->SyntaxMemo->selectAll();
        editor->actOracleHelp->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].toString().contains(QLatin1String("word=SELECT+INTO")));
        editor->SyntaxMemo->setSel(0, 0);
        editor->actOracleHelp->trigger();
        QCOMPARE(opened.size(), 1); // an empty selection does nothing
    }
};

// Creates the application object before any test runs; hold() compares against its thread to
// recognise calls made on the GUI thread.
QTEST_MAIN(TestCodeInsight)
#include "tst_codeinsight.moc"
