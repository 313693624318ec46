// Two sessions writing one database file: an open transaction blocks only those who want what it
// holds (a row, a unique key, a locked table), in this process and in another one, as Oracle's
// row locks do; everyone else writes on, and no one reads what another has not committed.
#include "EngineFixture.h"

#include <QProcess>
#include <cstdio>
#include <future>
#include <sqlite3.h>

using namespace enginetest;

namespace {

// The starting state that the expected values are worked out from: three rows in T1, one in T2,
// two parents in P and no child in C. T4_COPY makes an insert into T4 also write row 3 of T1,
// which lets plsqlWaits() meet a lock inside a trigger. init() builds the database anew for each
// test, so no test sees the changes of another.
const char *kScript = R"(
CREATE USER W IDENTIFIED BY w;
GRANT CONNECT, RESOURCE TO W;
CREATE TABLE W.T1 (ID NUMBER CONSTRAINT PK_T1 PRIMARY KEY, V VARCHAR2(20));
CREATE TABLE W.T2 (ID NUMBER CONSTRAINT PK_T2 PRIMARY KEY, V VARCHAR2(20));
INSERT INTO W.T1 VALUES (1, 'one');
INSERT INTO W.T1 VALUES (2, 'two');
INSERT INTO W.T1 VALUES (3, 'three');
INSERT INTO W.T2 VALUES (1, 'eins');
CREATE TABLE W.P (ID NUMBER CONSTRAINT PK_P PRIMARY KEY);
CREATE TABLE W.C (ID NUMBER CONSTRAINT PK_C PRIMARY KEY, PID NUMBER CONSTRAINT FK_C_P REFERENCES W.P);
INSERT INTO W.P VALUES (10);
INSERT INTO W.P VALUES (20);
CREATE SEQUENCE W.S;
CREATE TABLE W.T4 (ID NUMBER, V VARCHAR2(20));
CREATE OR REPLACE TRIGGER W.T4_COPY AFTER INSERT ON W.T4 FOR EACH ROW
BEGIN
  UPDATE W.T1 SET V = :NEW.V WHERE ID = 3;
END;
/
)";

// The same text is expected for NOWAIT, for DDL on a table in use and for a block that cannot
// wait. Errors raised inside PL/SQL are compared by their beginning only.
const QString kBusy = QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");

// Connects by database name alone, for the child process, which has no Db object to ask.
std::unique_ptr<oda::IConnection> ConnectW(const QString &name) { return ConnectTo(name, QStringLiteral("w"), QStringLiteral("w")); }

// A count read straight from the file (the engine's own lock rows are no Oracle table).
int RawCount(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the file cannot be opened or the query fails, so that a failed read cannot
    // pass for "no locks", "one waiter" or "some locks left".
    int n = -1;
    // Opened read-only, so that looking at the file takes no part in the locking under test and
    // cannot create a file.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        // SQLite accepts a null statement here, which is what a failed prepare leaves behind.
        sqlite3_finalize(st);
    }
    // The handle needs closing after a failed open too.
    sqlite3_close(db);
    return n;
}

// A statement run on its own thread, for one that waits for a lock.
std::future<QString> Later(oda::IConnection &c, const QString &sql)
{
    // The async policy forces a thread of its own; a deferred call would not start before get(),
    // and the wait would not come about. The connection is held by reference, so it must outlive
    // the future, and until the result is in, the test uses it only to break the call. The SQL
    // text is copied.
    return std::async(std::launch::async, [&c, sql] { return error(c, sql); });
}

// Waiting for zero seconds only asks for the state and leaves the result in the future.
bool Ready(const std::future<QString> &f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

QString Result(std::future<QString> &f)
{
    // A statement that hangs turns into a failed comparison after 60 seconds. The result can be
    // taken once only, since get() empties the future.
    return f.wait_for(std::chrono::seconds(60)) == std::future_status::ready ? f.get() : QStringLiteral("still waiting");
}

// The child: --child MODE FOLDER DB. "hold" inserts and updates rows of T1, says "go" and then
// commits when told "commit"; any other line makes it die on the spot.
int ChildMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The list holds the program, --child, the mode, the folder and the database, so five entries
    // are needed. The exit codes are 2 for missing arguments, 1 for an Oracle error and 0 after a
    // commit.
    if (a.size() < 5)
        return 2;
    // The child has no fixture to set things up, so it points the driver at the parent's folder
    // and registers it before connecting. That way both processes work on the same file.
    oda::embedded::SetDatabaseFolder(a[3]);
    oda::embedded::RegisterEmbeddedDriver();
    try {
        auto c = ConnectW(a[4]);
        // Both kinds of lock are open when "go" is sent: the new key 80, and the existing row 1.
        exec(*c, "INSERT INTO T1 VALUES (80, 'child')");
        exec(*c, "UPDATE T1 SET V = 'child' WHERE ID = 1");
        std::fputs("go\n", stdout);
        // Output to a pipe is buffered, so without the flush the parent would wait in startChild()
        // for a line that has not left the child.
        std::fflush(stdout);
        char line[64] = {};
        // fgets() keeps the newline, so it is part of the comparison. The end of the input leads
        // here as well. abort() runs no destructors, so the session gets no chance to roll back or
        // to remove its locks.
        if (!std::fgets(line, sizeof line, stdin) || qstrcmp(line, "commit\n") != 0)
            std::abort();
        c->commit();
        std::fputs("done\n", stdout);
        std::fflush(stdout);
        return 0;
    } catch (const oda::EOraError &e) {
        // The parent shows this text when the child's exit code is not 0.
        std::fprintf(stderr, "child: %s\n", qPrintable(e.Message()));
        return 1;
    }
}

} // namespace

// A and B are two sessions of the same user W. The file has one write lock, and a session with an
// open transaction gives it up when another one wants to write; the tests call this the hand-over.
// What the first session has changed stays claimed through rows in ora_locks, and it must go on as
// if nothing had happened. Most tests therefore open a transaction in A, let B write, and then
// look at both sides.
class tst_Concurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void otherTablesDoNotWait();
    void holderStateKept();
    void sessionRowsAfterHandOver_data();
    void sessionRowsAfterHandOver();
    void otherRowsDoNotWait();
    void sameRowWaits_data();
    void sameRowWaits();
    void breakEndsWait();
    void openQueryReadAhead_data();
    void openQueryReadAhead();
    void openWalkReadAhead();
    void noDirtyReads();
    void uniqueKeyWaits_data();
    void uniqueKeyWaits();
    void keysOfLockedRows_data();
    void keysOfLockedRows();
    void foreignKeysWait_data();
    void foreignKeysWait();
    void deadlock();
    void waitsForTheRightHolder();
    void savepointsAfterHandOver_data();
    void savepointsAfterHandOver();
    void tradedKeysSurviveHandOver();
    void forUpdateAndLockTable();
    void oneTableTwoWriters_data();
    void oneTableTwoWriters();
    void ddlOnLockedTable();
    void rowidsAndSequences();
    void plsqlWaits();
    void otherProcess();
    void killedProcessLeavesNoLock();
    void ownLocksAfterRollback();
    void manySessionsAtOnce();

private:
    // Declared before the sessions, so that it is destroyed after them.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_a, m_b;
    QString file() const { return oda::embedded::DatabaseFile(m_db->name()); }
    // Rows with mode 'W' stand for sessions that are waiting. They are counted in the file itself,
    // so waiters of any process are included.
    int waiting() const { return RawCount(file(), "SELECT count(*) FROM ora_locks WHERE mode = 'W'"); }
    // Until the other session has given up the write lock and waits for a lock of a transaction.
    bool waitsForLock() const
    {
        // Polls until there is exactly one waiter, for at most 30 seconds. The tests end the
        // holder's transaction only after this, so the other statement has really met the lock and
        // has not just started late. A test with two waiters needs a condition of its own.
        return QTest::qWaitFor([this] { return waiting() == 1; }, 30000);
    }
    std::unique_ptr<QProcess> startChild(const QString &mode);
};

// Every test, and every data row, starts with a newly built database and two fresh sessions
// without a transaction.
void tst_Concurrency::init()
{
    m_db = std::make_unique<Db>(kScript, QStringLiteral("CONC"));
    m_a = m_db->connect(QStringLiteral("w"), QStringLiteral("w"));
    m_b = m_db->connect(QStringLiteral("w"), QStringLiteral("w"));
}

void tst_Concurrency::cleanup()
{
    // The order matters: the sessions must end before the lock rows are counted, and the database
    // must still exist then, because file() asks it for its name. A lock left behind fails the
    // test that has just run.
    m_a.reset();
    m_b.reset();
    // No lock row outlives the sessions.
    QCOMPARE(RawCount(file(), "SELECT count(*) FROM ora_locks"), 0);
    m_db.reset();
}

void tst_Concurrency::otherTablesDoNotWait()
{
    // A's transaction stays open from here until its commit near the end, so B's writes below have
    // to get through without it.
    QCOMPARE(exec(*m_a, "INSERT INTO T1 VALUES (100, 'a')"), 1);
    // B writes another table and commits while A's transaction is open.
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (100, 'b')"), 1);
    m_b->commit();
    // B's own commit must not carry A's open row along with it.
    QCOMPARE(one(*m_b, "SELECT count(*) FROM T1 WHERE ID = 100"), QStringLiteral("0"));
    // A sees its own row, and B's committed one.
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 100"), QStringLiteral("a"));
    QCOMPARE(one(*m_a, "SELECT V FROM T2 WHERE ID = 100"), QStringLiteral("b"));
    // A has used its transaction again since the first hand-over, so this checks that it can give
    // way more than once.
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (101, 'b')"), 1);
    m_b->commit();
    m_a->commit();
    // A session that took no part in the hand-overs sees the committed work of both.
    auto c = m_db->connect(QStringLiteral("w"), QStringLiteral("w"));
    QCOMPARE(rows(*c, "SELECT ID, V FROM T1 WHERE ID >= 100 UNION ALL SELECT ID, V FROM T2 WHERE ID >= 100 ORDER BY 1, 2"),
             (QStringList{"100|a", "100|b", "101|b"}));
}

void tst_Concurrency::holderStateKept()
{
    // A transaction with a block's DML, session settings and a dictionary view read in it still
    // gives the write lock up, and keeps all of them.
    QCOMPARE(error(*m_a, "BEGIN UPDATE T1 SET V = 'a' WHERE ID = 1; END;"), QStringLiteral("ok"));
    exec(*m_a, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'");
    QCOMPARE(one(*m_a, "SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'T1'"), QStringLiteral("1"));
    // This write makes A give way. The checks that follow compare A's state with what it was
    // before.
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (11, 'b')"), 1);
    m_b->commit();
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 1"), QStringLiteral("a"));
    QCOMPARE(one(*m_a, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"), QStringLiteral("YYYY/MM/DD"));
    // Checks that the date format is really in use, not just still listed in the view.
    QCOMPARE(one(*m_a, "SELECT TO_CHAR(DATE '2024-03-05') FROM DUAL"), QStringLiteral("2024/03/05"));
    QCOMPARE(one(*m_a, "SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'T2'"), QStringLiteral("1"));
    // The helpers show a null as "~". Any other value means that A still has a transaction, so its
    // work was not quietly committed or rolled back.
    QVERIFY(one(*m_a, "SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL") != QStringLiteral("~"));
    m_a->commit();
    QCOMPARE(one(*m_b, "SELECT V FROM T1 WHERE ID = 1"), QStringLiteral("a"));
}

void tst_Concurrency::sessionRowsAfterHandOver_data()
{
    // A's session setting, made before its transaction or in it; B's write takes the write lock
    // over (which takes back what A's transaction wrote, its session rows too); then A changes
    // another setting. Its rows of V$SESSION and the NLS views follow at each point.
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("next");
    // Both expected strings list module, action, client info, current schema, T or N for an open
    // transaction, and the date format as read from two views. A "~" is a null. The first string
    // is read after B's write, the second after A's next change.
    QTest::addColumn<QString>("afterHandOver");
    QTest::addColumn<QString>("afterNext");
    QTest::newRow("nls") << true << "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'"
                         << "BEGIN DBMS_APPLICATION_INFO.SET_MODULE('M2', 'A2'); END;"
                         << "~|~|~|W|T|YYYY/MM/DD|YYYY/MM/DD" << "M2|A2|~|W|T|YYYY/MM/DD|YYYY/MM/DD";
    // The setting made first must survive the change of another one: the module stays M1 while the
    // date format goes from DD-MON-RR to YYYY.
    QTest::newRow("module") << true << "BEGIN DBMS_APPLICATION_INFO.SET_MODULE('M1', 'A1'); END;"
                            << "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'" << "M1|A1|~|W|T|DD-MON-RR|DD-MON-RR"
                            << "M1|A1|~|W|T|YYYY|YYYY";
    QTest::newRow("schema") << true << "ALTER SESSION SET CURRENT_SCHEMA = SYS"
                            << "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO('C2'); END;" << "~|~|~|SYS|T|DD-MON-RR|DD-MON-RR"
                            << "~|~|C2|SYS|T|DD-MON-RR|DD-MON-RR";
    QTest::newRow("client info") << true << "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO('C1'); END;"
                                 << "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('A3'); END;" << "~|~|C1|W|T|DD-MON-RR|DD-MON-RR"
                                 << "~|A3|C1|W|T|DD-MON-RR|DD-MON-RR";
    // Rows written before the transaction are no part of it; the hand-over leaves them as they are
    // (TADDR shows the transaction the UPDATE began).
    QTest::newRow("before the transaction") << false << "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'"
                                            << "BEGIN DBMS_APPLICATION_INFO.SET_MODULE('M2', 'A2'); END;"
                                            << "~|~|~|W|T|YYYY/MM/DD|YYYY/MM/DD" << "M2|A2|~|W|T|YYYY/MM/DD|YYYY/MM/DD";
}

void tst_Concurrency::sessionRowsAfterHandOver()
{
    QFETCH(bool, inTransaction);
    QFETCH(QString, change);
    QFETCH(QString, next);
    QFETCH(QString, afterHandOver);
    QFETCH(QString, afterNext);
    // The condition on AUDSID picks the session's own row out of V$SESSION, which lists B as well.
    const QString query = QStringLiteral("SELECT MODULE, ACTION, CLIENT_INFO, SCHEMANAME, NVL2(TADDR, 'T', 'N'),"
                                         " (SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'),"
                                         " (SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_date_format')"
                                         " FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')");
    // The setting is made before or after the UPDATE that begins the transaction, which decides
    // whether its rows belong to what the hand-over takes back.
    if (!inTransaction)
        QCOMPARE(error(*m_a, change), QStringLiteral("ok"));
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1"), 1);
    if (inTransaction)
        QCOMPARE(error(*m_a, change), QStringLiteral("ok"));
    // The hand-over. A's rows are read right after it and again after one more change, since that
    // change could also write back outdated values.
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (11, 'b')"), 1);
    m_b->commit();
    QCOMPARE(one(*m_a, query), afterHandOver);
    QCOMPARE(error(*m_a, next), QStringLiteral("ok"));
    QCOMPARE(one(*m_a, query), afterNext);
    // The schema is spelled out because one data row has set A's current schema to SYS.
    QCOMPARE(one(*m_a, "SELECT V FROM W.T1 WHERE ID = 1"), QStringLiteral("a"));
    m_a->commit();
}

void tst_Concurrency::otherRowsDoNotWait()
{
    // A holds rows 1 and 3, one by an update and one by a delete. Row 2 of the same table is left
    // for B.
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1"), 1);
    QCOMPARE(exec(*m_a, "DELETE FROM T1 WHERE ID = 3"), 1);
    QCOMPARE(exec(*m_b, "UPDATE T1 SET V = 'b' WHERE ID = 2"), 1);
    // Each writes its own rows again while the other holds its own.
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = V || 'a' WHERE ID = 1"), 1);
    QCOMPARE(exec(*m_b, "UPDATE T1 SET V = V || 'b' WHERE ID = 2"), 1);
    // By now the values are 'aa' and 'bb', and these statements cut them back to one letter. This
    // is each session's third write to its own row, so the lock has changed sides several times.
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = substr(V, 1, 1) WHERE ID = 1"), 1);
    QCOMPARE(exec(*m_b, "UPDATE T1 SET V = substr(V, 1, 1) WHERE ID = 2"), 1);
    m_b->commit();
    // B sees its own commit, but still the old row 1 and the row 3 that A has deleted without
    // committing.
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|one", "2|b", "3|three"}));
    // A sees its own open changes together with what B has committed meanwhile.
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|a", "2|b"}));
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|a", "2|b"}));
}

void tst_Concurrency::sameRowWaits_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("value");
    // The waiting UPDATE runs again on the committed row, as Oracle's restart does.
    QTest::newRow("holder commits") << true << "a+b";
    QTest::newRow("holder rolls back") << false << "one+b";
}

// B's UPDATE appends to the value it finds, so the result shows which version of the row it worked
// on: 'a' after a commit gives "a+b", 'one' after a rollback gives "one+b". Had it kept the row as
// read before the wait, both cases would give "one+b".
void tst_Concurrency::sameRowWaits()
{
    QFETCH(bool, commit);
    QFETCH(QString, value);
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1"), 1);
    QCOMPARE(error(*m_b, "SELECT V FROM T1 WHERE ID = 1 FOR UPDATE NOWAIT"), kBusy);
    // A plain read does not need the lock and comes back at once.
    QCOMPARE(error(*m_b, "SELECT V FROM T1 WHERE ID = 1"), QStringLiteral("ok"));
    auto b = Later(*m_b, QStringLiteral("UPDATE T1 SET V = V || '+b' WHERE ID = 1"));
    QVERIFY(waitsForLock());
    QVERIFY(!Ready(b));
    if (commit)
        m_a->commit();
    else
        m_a->rollback();
    QCOMPARE(Result(b), QStringLiteral("ok"));
    m_b->commit();
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 1"), value);
}

void tst_Concurrency::breakEndsWait()
{
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1"), 1);
    auto b = Later(*m_b, QStringLiteral("UPDATE T1 SET V = 'b' WHERE ID = 1"));
    QVERIFY(waitsForLock());
    // Called from this thread while B's statement is still running on its own. This is the one use
    // of a busy connection in these tests.
    m_b->breakExecution();
    QCOMPARE(Result(b), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // It waits no more, and its transaction goes on.
    QCOMPARE(waiting(), 0);
    // Row 2 is free, so this shows that the cancelled call left B's session able to write.
    QCOMPARE(exec(*m_b, "UPDATE T1 SET V = 'b' WHERE ID = 2"), 1);
    m_a->commit();
    m_b->commit();
    QCOMPARE(rows(*m_a, "SELECT V FROM T1 WHERE ID <= 2 ORDER BY ID"), (QStringList{"a", "b"}));
}

// Both ways of reading a result are tried, since each has its own call for fetching rows: fetch()
// fills a RowBlock, fetchRaw() hands the cells to a sink.
void tst_Concurrency::openQueryReadAhead_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("fetch") << false;
    QTest::newRow("raw fetch") << true;
}

// The holder's query being fetched reads its remaining rows ahead when the holder gives the
// write lock up; its rows come as they would have.
void tst_Concurrency::openQueryReadAhead()
{
    QFETCH(bool, raw);
    struct Sink : oda::IRawRowSink
    {
        QStringList cells;
        // Turns each kind of raw cell into text, so that both ways of fetching can be compared
        // with one list.
        void cell(int, int, const oda::RawCell &c) override
        {
            cells << (c.kind == oda::RawCell::Null ? QStringLiteral("~")
                          : c.kind == oda::RawCell::Variant ? c.value->toString()
                          : c.kind == oda::RawCell::Integer ? QString::number(c.integer)
                                                            : QString::fromUtf8(c.data, c.size));
        }
    } sink;
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    auto q = m_a->createStatement();
    q->prepare(QStringLiteral("SELECT ID, V FROM T1 ORDER BY ID"));
    std::vector<oda::BindParam> none;
    q->execute(none);
    oda::RowBlock rb;
    // Just one row is taken. The query is still open, with two rows to come, when B asks for the
    // write lock.
    QCOMPARE(raw ? q->fetchRaw(sink, 1) : q->fetch(rb, 1), 1);
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (12, 'b')"), 1);
    m_b->commit();
    while ((raw ? q->fetchRaw(sink, 10) : q->fetch(rb, 10)) > 0) {
    }
    // Only one of the two sources is filled, depending on the way of fetching, so joining them
    // gives the whole result in both cases. The row fetched before the hand-over is part of it.
    QStringList got = sink.cells;
    for (const QVariant &v : rb.values)
        got << v.toString();
    QCOMPARE(got, (QStringList{"1", "a", "2", "two", "3", "three"}));
    // The statement is released before its transaction ends and before cleanup() drops the
    // connection.
    q.reset();
    m_a->commit();
}

// A hierarchical query read ahead keeps its walk: the loop check of the rows still to come
// reads the ancestors of the rows already fetched.
void tst_Concurrency::openWalkReadAhead()
{
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    auto q = m_a->createStatement();
    // The walk goes 1, 2, 3 by adding one. From 3 the second condition leads back to 1, which is
    // already an ancestor. NOCYCLE stops there and marks row 3, so the result is (1, 1, 0), (2, 2,
    // 0), (3, 3, 1).
    q->prepare(QStringLiteral("SELECT ID, LEVEL, CONNECT_BY_ISCYCLE FROM T1 START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID + 1 = ID "
                              "OR (PRIOR ID = 3 AND ID = 1)"));
    std::vector<oda::BindParam> none;
    q->execute(none);
    oda::RowBlock rb;
    // Only the root has been fetched when B writes, so rows 2 and 3, and the mark that depends on
    // the root, are worked out for the hand-over.
    QCOMPARE(q->fetch(rb, 1), 1);
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (12, 'b')"), 1);
    m_b->commit();
    while (q->fetch(rb, 10) > 0) {
    }
    QStringList got;
    for (const QVariant &v : rb.values)
        got << v.toString();
    QCOMPARE(got, (QStringList{"1", "1", "0", "2", "2", "0", "3", "3", "1"}));
    q.reset();
    m_a->commit();
}

// A inserts, updates and deletes without committing, so a leak of any of the three would change
// what B reads.
void tst_Concurrency::noDirtyReads()
{
    exec(*m_a, "INSERT INTO T1 VALUES (101, 'new')");
    exec(*m_a, "UPDATE T1 SET V = 'changed' WHERE ID = 3");
    exec(*m_a, "DELETE FROM T1 WHERE ID = 2");
    const QStringList committed{"1|one", "2|two", "3|three"};
    // While A holds the write lock, and after it gave it up for B's write.
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), committed);
    // Makes A give way in the middle of its transaction. B now has changes of its own and must
    // still see none of A's.
    exec(*m_b, "INSERT INTO T2 VALUES (5, 'b')");
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), committed);
    m_b->commit();
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), committed);
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|one", "3|changed", "101|new"}));
    // The rollback comes after a hand-over and must still undo all three changes.
    m_a->rollback();
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), committed);
}

void tst_Concurrency::uniqueKeyWaits_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("result");
    QTest::newRow("holder commits") << true << "ORA-00001: unique constraint (W.PK_T1) violated";
    QTest::newRow("holder rolls back") << false << "ok";
}

// Whether key 50 is taken depends on how A ends, so B can neither fail nor succeed before that.
void tst_Concurrency::uniqueKeyWaits()
{
    QFETCH(bool, commit);
    QFETCH(QString, result);
    exec(*m_a, "INSERT INTO T1 VALUES (50, 'a')");
    auto b = Later(*m_b, QStringLiteral("INSERT INTO T1 VALUES (50, 'b')"));
    QVERIFY(waitsForLock());
    QVERIFY(!Ready(b));
    if (commit)
        m_a->commit();
    else
        m_a->rollback();
    QCOMPARE(Result(b), result);
    m_b->commit();
    // The value tells whose row was kept: A's after its commit, B's after A's rollback.
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 50"), commit ? QStringLiteral("a") : QStringLiteral("b"));
}

// Each row gives A's statement, B's statement, whether B has to wait, how A then ends, and B's
// result. B waits only where the end of A's transaction decides whether the key is free.
void tst_Concurrency::keysOfLockedRows_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("result");
    const QString dup = QStringLiteral("ORA-00001: unique constraint (W.PK_T1) violated");
    QTest::newRow("other key") << "UPDATE T1 SET V = 'a' WHERE ID = 1" << "INSERT INTO T1 VALUES (200, 'b')" << false << true << "ok";
    // Key 1 is committed, and A changes only V. The key is taken whichever way A ends, so the
    // error comes at once instead of after a wait.
    QTest::newRow("key of an updated row") << "UPDATE T1 SET V = 'a' WHERE ID = 1" << "INSERT INTO T1 VALUES (1, 'b')" << false << true << dup;
    QTest::newRow("new key, commit") << "UPDATE T1 SET ID = 300 WHERE ID = 3" << "INSERT INTO T1 VALUES (300, 'b')" << true << true << dup;
    QTest::newRow("new key, rollback") << "UPDATE T1 SET ID = 300 WHERE ID = 3" << "INSERT INTO T1 VALUES (300, 'b')" << true << false << "ok";
    // A moves row 3 to key 300. The old key becomes free only if A commits, so B has to wait for
    // it although A no longer uses it.
    QTest::newRow("old key, commit") << "UPDATE T1 SET ID = 300 WHERE ID = 3" << "INSERT INTO T1 VALUES (3, 'b')" << true << true << "ok";
    QTest::newRow("deleted key, commit") << "DELETE FROM T1 WHERE ID = 2" << "INSERT INTO T1 VALUES (2, 'b')" << true << true << "ok";
    QTest::newRow("deleted key, rollback") << "DELETE FROM T1 WHERE ID = 2" << "INSERT INTO T1 VALUES (2, 'b')" << true << false << dup;
    QTest::newRow("key update to a new key") << "UPDATE T1 SET ID = 300 WHERE ID = 3" << "UPDATE T1 SET ID = 300 WHERE ID = 2" << true << true
                                             << dup;
    // Both sessions change keys in the same table, but 300 and 400 do not meet, so neither waits.
    QTest::newRow("key update elsewhere") << "UPDATE T1 SET ID = 300 WHERE ID = 3" << "UPDATE T1 SET ID = 400 WHERE ID = 2" << false << true
                                          << "ok";
}

void tst_Concurrency::keysOfLockedRows()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, waits);
    QFETCH(bool, commit);
    QFETCH(QString, result);
    QCOMPARE(error(*m_a, first), QStringLiteral("ok"));
    // Without a wait, B's statement can run on this thread while A's transaction is still open.
    // Should it wait after all, the test would hang here, as A commits only further down.
    if (!waits) {
        QCOMPARE(error(*m_b, second), result);
    } else {
        auto b = Later(*m_b, second); // binds none
        QVERIFY(waitsForLock());
        QVERIFY(!Ready(b));
        if (commit)
            m_a->commit();
        else
            m_a->rollback();
        QCOMPARE(Result(b), result);
    }
    m_b->commit();
    m_a->commit();
    // Whatever the outcome, no key may appear twice; the difference of the two counts is the
    // number of surplus rows.
    QCOMPARE(one(*m_a, "SELECT count(*) - count(DISTINCT ID) FROM T1"), QStringLiteral("0"));
}

// The wait goes both ways: a new child waits for the session that deletes its parent, and a delete
// of the parent waits for the session that inserts a child. In both, a commit by A makes B's
// statement break the constraint, and a rollback lets it through.
void tst_Concurrency::foreignKeysWait_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("result");
    QTest::newRow("child of a deleted parent, commit") << "DELETE FROM P WHERE ID = 20" << "INSERT INTO C VALUES (1, 20)" << true
                                                      << "ORA-02291: integrity constraint (W.FK_C_P) violated - parent key not found";
    QTest::newRow("child of a deleted parent, rollback") << "DELETE FROM P WHERE ID = 20" << "INSERT INTO C VALUES (1, 20)" << false << "ok";
    QTest::newRow("parent of a new child, commit") << "INSERT INTO C VALUES (1, 10)" << "DELETE FROM P WHERE ID = 10" << true
                                                  << "ORA-02292: integrity constraint (W.FK_C_P) violated - child record found";
    QTest::newRow("parent of a new child, rollback") << "INSERT INTO C VALUES (1, 10)" << "DELETE FROM P WHERE ID = 10" << false << "ok";
}

// B's statement touches another table than A's, so it is the constraint that has to make it wait,
// not a shared row.
void tst_Concurrency::foreignKeysWait()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, commit);
    QFETCH(QString, result);
    QCOMPARE(error(*m_a, first), QStringLiteral("ok"));
    auto b = Later(*m_b, second);
    QVERIFY(waitsForLock());
    if (commit)
        m_a->commit();
    else
        m_a->rollback();
    QCOMPARE(Result(b), result);
    m_b->commit();
    // The keys hold.
    QCOMPARE(one(*m_a, "SELECT count(*) FROM C WHERE PID NOT IN (SELECT ID FROM P)"), QStringLiteral("0"));
}

// A holds row 1 of T1 and B holds row 1 of T2. A then waits for B, and B's request for A's row
// would close the circle. The session that closes it gets the error, while the one already waiting
// goes on waiting.
void tst_Concurrency::deadlock()
{
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    exec(*m_b, "UPDATE T2 SET V = 'b' WHERE ID = 1");
    auto a = Later(*m_a, QStringLiteral("UPDATE T2 SET V = 'a' WHERE ID = 1"));
    QVERIFY(waitsForLock());
    // B's statement fails; its transaction stays.
    QCOMPARE(error(*m_b, "UPDATE T1 SET V = 'b' WHERE ID = 1"), QStringLiteral("ORA-00060: deadlock detected while waiting for resource"));
    QCOMPARE(one(*m_b, "SELECT V FROM T2 WHERE ID = 1"), QStringLiteral("b"));
    QVERIFY(!Ready(a));
    // Only the end of B's transaction releases the row of T2. The failed statement alone did not.
    m_b->rollback();
    QCOMPARE(Result(a), QStringLiteral("ok"));
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT V FROM T1 WHERE ID = 1 UNION ALL SELECT V FROM T2 WHERE ID = 1"), (QStringList{"a", "a"}));
}

// A waiter waits for the one that holds what it met, not for another lock of the same table: a
// third session that waits for it is no deadlock.
void tst_Concurrency::waitsForTheRightHolder()
{
    // A holds T1 row 1, B holds T2 row 1 and C holds T1 row 2. B waits for C and A waits for B,
    // which is a chain and no circle. If B's wait were put down to A, who also has a lock in T1,
    // A's wait for B would look like a deadlock.
    auto c = m_db->connect(QStringLiteral("w"), QStringLiteral("w"));
    exec(*m_b, "UPDATE T2 SET V = 'b' WHERE ID = 1");
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    exec(*c, "UPDATE T1 SET V = 'c' WHERE ID = 2");
    auto b = Later(*m_b, QStringLiteral("UPDATE T1 SET V = V || '+b' WHERE ID = 2"));
    QVERIFY(waitsForLock());
    auto a = Later(*m_a, QStringLiteral("UPDATE T2 SET V = V || '+a' WHERE ID = 1"));
    // Two sessions are waiting now, so waitsForLock(), which looks for exactly one, does not fit.
    QVERIFY(QTest::qWaitFor([this] { return waiting() == 2; }, 30000));
    // Ends the chain from its far end: B gets its row and commits, and then A gets its own.
    c->commit();
    QCOMPARE(Result(b), QStringLiteral("ok"));
    m_b->commit();
    QCOMPARE(Result(a), QStringLiteral("ok"));
    m_a->commit();
    // The values show the order of the writes: B appended to C's value, and A appended to B's.
    QCOMPARE(rows(*c, "SELECT V FROM T1 WHERE ID <= 2 UNION ALL SELECT V FROM T2 WHERE ID = 1"), (QStringList{"a", "c+b", "b+a"}));
}

void tst_Concurrency::savepointsAfterHandOver_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

void tst_Concurrency::savepointsAfterHandOver()
{
    QFETCH(bool, commit);
    // The insert lies before S1, the update between S1 and S2, and the delete after S2. Each
    // rollback below must therefore undo exactly one of them.
    exec(*m_a, "INSERT INTO T1 VALUES (60, 'sixty')");
    exec(*m_a, "SAVEPOINT S1");
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    exec(*m_a, "SAVEPOINT S2");
    exec(*m_a, "DELETE FROM T1 WHERE ID = 2");
    // Each write of B makes A give the write lock up with its three levels.
    exec(*m_b, "INSERT INTO T2 VALUES (2, 'b')");
    m_b->commit();
    // Undoes only the delete, so row 2 is back while the update of row 1 stays.
    exec(*m_a, "ROLLBACK TO S2");
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|a", "2|two", "3|three", "60|sixty"}));
    exec(*m_b, "INSERT INTO T2 VALUES (3, 'b')");
    m_b->commit();
    // Undoes the update too. S2 was set after S1, so it is gone from here on, and naming it gives
    // ORA-01086.
    exec(*m_a, "ROLLBACK TO S1");
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|one", "2|two", "3|three", "60|sixty"}));
    QCOMPARE(error(*m_a, "ROLLBACK TO S2"), QStringLiteral("ORA-01086: savepoint 'S2' never established in this session or is invalid"));
    // A third hand-over, now with a savepoint given up, before the transaction ends.
    exec(*m_b, "INSERT INTO T2 VALUES (4, 'b')");
    m_b->commit();
    if (commit)
        m_a->commit();
    else
        m_a->rollback();
    // Row 60 was inserted before both savepoints, so only the end of the transaction decides about
    // it.
    const QStringList ids = commit ? QStringList{"1", "2", "3", "60"} : QStringList{"1", "2", "3"};
    QCOMPARE(rows(*m_b, "SELECT ID FROM T1 ORDER BY ID"), ids);
    // One row from the script and the three that B committed, however A ended.
    QCOMPARE(one(*m_b, "SELECT count(*) FROM T2"), QStringLiteral("4"));
}

void tst_Concurrency::tradedKeysSurviveHandOver()
{
    // Rows 1 and 2 trade keys by way of 99. The net change is 1 to 2 and 2 to 1, and setting these
    // one row at a time would meet a key still in use, whichever came first. The trade must
    // nevertheless survive a hand-over.
    exec(*m_a, "UPDATE T1 SET ID = 99 WHERE ID = 1");
    exec(*m_a, "UPDATE T1 SET ID = 1 WHERE ID = 2");
    exec(*m_a, "UPDATE T1 SET ID = 2 WHERE ID = 99");
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (13, 'b')"), 1);
    m_b->commit();
    QCOMPARE(rows(*m_a, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|two", "2|one", "3|three"}));
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 ORDER BY ID"), (QStringList{"1|two", "2|one", "3|three"}));
}

void tst_Concurrency::forUpdateAndLockTable()
{
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE"), QStringLiteral("two"));
    QCOMPARE(error(*m_b, "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE NOWAIT"), kBusy);
    // A holds just one row, which is enough to refuse an exclusive lock on the whole table.
    QCOMPARE(error(*m_b, "LOCK TABLE T1 IN EXCLUSIVE MODE NOWAIT"), kBusy);
    QCOMPARE(exec(*m_b, "UPDATE T2 SET V = 'b' WHERE ID = 1"), 1);
    m_b->commit();
    auto b = Later(*m_b, QStringLiteral("UPDATE T1 SET V = 'b' WHERE ID = 2"));
    QVERIFY(waitsForLock());
    m_a->rollback();
    QCOMPARE(Result(b), QStringLiteral("ok"));
    m_b->commit();
    // LOCK TABLE: others write elsewhere, and wait for the table.
    exec(*m_a, "LOCK TABLE T1 IN SHARE MODE");
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (7, 'b')"), 1);
    m_b->commit();
    // The exclusive lock does not go together with A's share lock, so B waits until A commits.
    auto lock = Later(*m_b, QStringLiteral("LOCK TABLE T1 IN EXCLUSIVE MODE"));
    QVERIFY(waitsForLock());
    m_a->commit();
    QCOMPARE(Result(lock), QStringLiteral("ok"));
    // B now has the whole table, so even a lock on a single row is refused to A.
    QCOMPARE(error(*m_a, "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE NOWAIT"), kBusy);
    m_b->rollback();
    // The value is from B's earlier commit. The rollback released only the table lock.
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE NOWAIT"), QStringLiteral("b"));
    m_a->rollback();
    // PL/SQL's SELECT ... FOR UPDATE locks too.
    exec(*m_a, "DECLARE v VARCHAR2(20); BEGIN SELECT V INTO v FROM T1 WHERE ID = 3 FOR UPDATE; END;");
    QCOMPARE(error(*m_b, "SELECT V FROM T1 WHERE ID = 3 FOR UPDATE NOWAIT"), kBusy);
    // An error that leaves a PL/SQL block has more text after the message, so only its beginning
    // is compared.
    QVERIFY(error(*m_b, "DECLARE v VARCHAR2(20); BEGIN SELECT V INTO v FROM T1 WHERE ID = 3 FOR UPDATE NOWAIT; END;").startsWith(kBusy));
    m_a->rollback();
    QCOMPARE(error(*m_b, "DECLARE v VARCHAR2(20); BEGIN SELECT V INTO v FROM T1 WHERE ID = 3 FOR UPDATE NOWAIT; END;"),
             QStringLiteral("ok"));
    m_b->rollback();
}

// A's statement runs first and its transaction stays open. For B, kBusy means that the two meet: a
// statement with NOWAIT gets that error, and one without it has to wait.
void tst_Concurrency::oneTableTwoWriters_data()
{
    QTest::addColumn<QString>("first");  // A's statement, its transaction left open
    QTest::addColumn<QString>("second"); // then B's
    QTest::addColumn<QString>("expected");
    const QString ok = QStringLiteral("ok");
    QTest::newRow("another row for update") << "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE" << "SELECT V FROM T1 WHERE ID = 3 FOR UPDATE NOWAIT" << ok;
    QTest::newRow("the same row for update") << "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE" << "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE NOWAIT" << kBusy;
    QTest::newRow("another row updated") << "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE" << "UPDATE T1 SET V = 'b' WHERE ID = 3" << ok;
    QTest::newRow("another row deleted") << "SELECT V FROM T1 WHERE ID = 2 FOR UPDATE" << "DELETE FROM T1 WHERE ID = 1" << ok;
    QTest::newRow("a row updated, another for update") << "UPDATE T1 SET V = 'a' WHERE ID = 1" << "SELECT * FROM T1 WHERE ID = 2 FOR UPDATE NOWAIT" << ok;
    QTest::newRow("a row updated, the same for update") << "UPDATE T1 SET V = 'a' WHERE ID = 1" << "SELECT * FROM T1 WHERE ID = 1 FOR UPDATE NOWAIT" << kBusy;
    // :id is bound to 1, which is among the rows A has locked.
    QTest::newRow("rows by a bind") << "SELECT V FROM T1 WHERE ID <= 2 FOR UPDATE" << "SELECT V FROM T1 WHERE ID = :id FOR UPDATE NOWAIT" << kBusy;
    // :id + 1 gives 2, while A holds only row 1. The lock must follow the computed value, not the
    // bind itself.
    QTest::newRow("rows by a bind, another") << "SELECT V FROM T1 WHERE ID = 1 FOR UPDATE" << "SELECT V FROM T1 WHERE ID = :id + 1 FOR UPDATE NOWAIT" << ok;
    // Locking the parent does not endanger its key, so the child goes in at once. A deleted parent
    // makes it wait, as foreignKeysWait() shows.
    QTest::newRow("a parent row for update, a child inserted") << "SELECT ID FROM P WHERE ID = 10 FOR UPDATE" << "INSERT INTO C VALUES (1, 10)" << ok;
    // An insert keeps others from inserting into the table, not from its other rows.
    QTest::newRow("a row inserted, another updated") << "INSERT INTO T1 VALUES (100, 'a')" << "UPDATE T1 SET V = 'b' WHERE ID = 2" << ok;
    QTest::newRow("a row inserted, another deleted") << "INSERT INTO T1 VALUES (100, 'a')" << "DELETE FROM T1 WHERE ID = 3" << ok;
    QTest::newRow("a row inserted, another for update") << "INSERT INTO T1 VALUES (100, 'a')" << "SELECT V FROM T1 WHERE ID = 1 FOR UPDATE NOWAIT" << ok;
    QTest::newRow("a row inserted, another updated through a subquery") << "INSERT INTO T1 VALUES (100, 'a')"
        << "UPDATE T1 SET V = V WHERE ID = (SELECT MIN(ID) FROM T1)" << ok;
    // The condition matches 'two' and 'three', both of them rows that A has not touched.
    QTest::newRow("a row inserted, rows updated by a condition") << "INSERT INTO T1 VALUES (100, 'a')" << "UPDATE T1 SET V = 'b' WHERE V LIKE 't%'" << ok;
    // "Every row" means those B can see. A's new row 100 is not committed and is not one of them,
    // so there is nothing to wait for.
    QTest::newRow("a row inserted, every row updated") << "INSERT INTO T1 VALUES (100, 'a')" << "UPDATE T1 SET V = 'b'" << ok;
    // The two keys differ, yet the second insert waits for the first: after an insert into a
    // table, inserts of others are held back as a whole.
    QTest::newRow("a row inserted, another inserted") << "INSERT INTO T1 VALUES (100, 'a')" << "INSERT INTO T1 VALUES (101, 'b')" << kBusy;
    // Row 2 itself is free. The wait comes from its new key 100, which A has inserted without
    // committing.
    QTest::newRow("a row inserted, its key taken by an update") << "INSERT INTO T1 VALUES (100, 'a')" << "UPDATE T1 SET ID = 100 WHERE ID = 2" << kBusy;
    QTest::newRow("rows updated and inserted, an updated one")
        << "BEGIN INSERT INTO T1 VALUES (100, 'a'); UPDATE T1 SET V = 'a' WHERE ID = 2; END;" << "UPDATE T1 SET V = 'b' WHERE ID = 2" << kBusy;
    // The shape the data grids lock a row being edited with.
    QTest::newRow("a grid's row lock, another row") << "SELECT * FROM \"W\".\"T1\" WHERE ID = 2 FOR UPDATE NOWAIT"
        << "SELECT ID FROM \"W\".\"T1\"\nWHERE ROWID = :rid\nFOR UPDATE NOWAIT" << ok;
    // :rid is the ROWID of row 1, which A has locked here. In the row above A holds row 2, and the
    // same statement goes through.
    QTest::newRow("a grid's row lock, the same row") << "SELECT * FROM \"W\".\"T1\" WHERE ID = 1 FOR UPDATE NOWAIT"
        << "SELECT ID FROM \"W\".\"T1\"\nWHERE ROWID = :rid\nFOR UPDATE NOWAIT" << kBusy;
    // The query finds nothing, so it holds no lock, and B may even update the whole table.
    QTest::newRow("no rows lock nothing") << "SELECT V FROM T1 WHERE ID > 100 FOR UPDATE" << "UPDATE T1 SET V = 'b'" << ok;
    // T2 has only ID 1, so the join reads row 1 of T1 and locks that one.
    QTest::newRow("a join locks the rows it read") << "SELECT a.V FROM T1 a, T2 b WHERE a.ID = b.ID FOR UPDATE" << "UPDATE T1 SET V = 'b' WHERE ID = 1" << kBusy;
    QTest::newRow("pl/sql for update, another row") << "DECLARE v VARCHAR2(20); BEGIN SELECT V INTO v FROM T1 WHERE ID = 3 FOR UPDATE; END;"
                                                  << "SELECT V FROM T1 WHERE ID = 1 FOR UPDATE NOWAIT" << ok;
}

// SELECT ... FOR UPDATE locks the rows it reads, not their table: the data grids lock the row
// being edited that way.
void tst_Concurrency::oneTableTwoWriters()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QCOMPARE(error(*m_a, first), QStringLiteral("ok"));
    // A busy result without NOWAIT cannot be read as an error, since the statement would wait. It
    // runs on its own thread instead and must end well once A has rolled back.
    if (expected == kBusy && !second.contains(QLatin1String("NOWAIT"))) {
        // a statement that would wait: it waits, and goes on once A is done
        auto b = Later(*m_b, second); // binds none
        QVERIFY(waitsForLock());
        m_a->rollback();
        QCOMPARE(Result(b), QStringLiteral("ok"));
    } else {
        const QString rid = one(*m_b, "SELECT ROWID FROM T1 WHERE ID = 1");
        // Both binds are passed for every row, although a statement uses one of them at most.
        QCOMPARE(error(*m_b, second, {{"id", 1}, {"rid", rid}}), expected);
        m_a->rollback();
    }
    m_b->rollback();
    // The locks went with the transaction.
    QCOMPARE(error(*m_b, "SELECT V FROM T1 FOR UPDATE NOWAIT"), QStringLiteral("ok"));
    m_b->rollback();
}

// DDL does not queue for a table that has open changes: it fails at once, while A's transaction
// goes on undisturbed.
void tst_Concurrency::ddlOnLockedTable()
{
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    QCOMPARE(error(*m_b, "ALTER TABLE T1 ADD (X NUMBER)"), kBusy);
    QCOMPARE(error(*m_b, "DROP TABLE T1"), kBusy);
    // A new table concerns nobody else, so it can be created while A's transaction is open, and A
    // keeps its change.
    QCOMPARE(error(*m_b, "CREATE TABLE T3 (ID NUMBER)"), QStringLiteral("ok"));
    QCOMPARE(one(*m_a, "SELECT V FROM T1 WHERE ID = 1"), QStringLiteral("a"));
    m_a->commit();
    QCOMPARE(error(*m_b, "ALTER TABLE T1 ADD (X NUMBER)"), QStringLiteral("ok"));
    QCOMPARE(one(*m_b, "SELECT V FROM T1 WHERE ID = 1"), QStringLiteral("a"));
}

void tst_Concurrency::rowidsAndSequences()
{
    // The sequence starts at 1, so A takes 101, B takes 102 below, and A's second insert takes
    // 103. A number already given to one session must not come again because of the hand-over.
    exec(*m_a, "INSERT INTO T1 VALUES (S.NEXTVAL + 100, 'a')");
    const QString rowid = one(*m_a, "SELECT ROWID FROM T1 WHERE ID = 101");
    exec(*m_b, "INSERT INTO T2 VALUES (S.NEXTVAL + 100, 'b')");
    m_b->commit();
    // The ROWID A was given still names its row; the sequence moved on for both.
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a2' WHERE ROWID = :r", {{"r", rowid}}), 1);
    exec(*m_a, "INSERT INTO T1 VALUES (S.NEXTVAL + 100, 'a')");
    // The highest change number in T2 comes from B's commit, as the script's row is older.
    const qint64 before = one(*m_b, "SELECT max(ORA_ROWSCN) FROM T2").toLongLong();
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 WHERE ID > 100 UNION ALL SELECT ID, V FROM T2 WHERE ID > 100 ORDER BY 1"),
             (QStringList{"101|a2", "102|b", "103|a"}));
    // A's rows carry A's commit, later than B's.
    QVERIFY(one(*m_b, "SELECT min(ORA_ROWSCN) FROM T1 WHERE ID > 100").toLongLong() > before);
    // A's two rows were inserted on either side of the hand-over, but they belong to one commit
    // and so share one number.
    QCOMPARE(one(*m_b, "SELECT count(DISTINCT ORA_ROWSCN) FROM T1 WHERE ID > 100"), QStringLiteral("1"));
}

void tst_Concurrency::plsqlWaits()
{
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1");
    // A block's statement waits as a statement does; the block goes on after the holder's commit.
    auto b = Later(*m_b, QStringLiteral("BEGIN UPDATE T2 SET V = 'b' WHERE ID = 1; UPDATE T1 SET V = V || '+b' WHERE ID = 1; END;"));
    // B has already updated T2 in the same block and is now waiting for row 1 of T1.
    QVERIFY(waitsForLock());
    m_a->commit();
    QCOMPARE(Result(b), QStringLiteral("ok"));
    // The block's first update is still there after the wait.
    QCOMPARE(one(*m_b, "SELECT V FROM T2 WHERE ID = 1"), QStringLiteral("b"));
    m_b->commit();
    QCOMPARE(rows(*m_a, "SELECT V FROM T1 WHERE ID = 1 UNION ALL SELECT V FROM T2 WHERE ID = 1"), (QStringList{"a+b", "b"}));
    // A trigger's write that meets a lock: its statement waits and runs again, once.
    exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 3");
    // The insert into T4 fires T4_COPY, which updates row 3 of T1, the row A is holding.
    auto t = Later(*m_b, QStringLiteral("INSERT INTO T4 VALUES (1, 'from t4')"));
    QVERIFY(waitsForLock());
    m_a->commit();
    QCOMPARE(Result(t), QStringLiteral("ok"));
    m_b->commit();
    // T4 has exactly one row, so running the statement again did not insert it twice.
    QCOMPARE(rows(*m_a, "SELECT V FROM T1 WHERE ID = 3 UNION ALL SELECT V FROM T4"), (QStringList{"from t4", "from t4"}));
    // With a cursor open the block cannot give the write lock up to wait: ORA-00054 at once.
    exec(*m_a, "UPDATE T1 SET V = 'c' WHERE ID = 1");
    // The loop's query is open while its body wants row 1.
    QVERIFY(error(*m_b, "BEGIN FOR r IN (SELECT ID FROM T2) LOOP UPDATE T1 SET V = 'd' WHERE ID = 1; END LOOP; END;").startsWith(kBusy));
    // The failed block leaves the session usable, and row 2 is not locked by A.
    QCOMPARE(error(*m_b, "BEGIN UPDATE T1 SET V = 'd' WHERE ID = 2; END;"), QStringLiteral("ok"));
    m_b->commit();
    m_a->rollback();
    // A's 'c' was rolled back, so row 1 still has the value from the first part of the test.
    QCOMPARE(rows(*m_a, "SELECT V FROM T1 WHERE ID <= 2 ORDER BY ID"), (QStringList{"a+b", "d"}));
}

// Starts this same program as the child and returns once it has said "go", at which point its two
// changes are made and still open. Returns null if the child does not start, ends early or sends
// something else.
std::unique_ptr<QProcess> tst_Concurrency::startChild(const QString &mode)
{
    auto p = std::make_unique<QProcess>();
    // Keeps error output out of the channel on which the "go" line is expected.
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // The order of the arguments must match the positions that ChildMain() reads.
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, m_db->folder(), m_db->name()});
    if (!p->waitForStarted(60000))
        return nullptr;
    // Data may arrive in pieces, so this waits for a whole line. It gives up when the child has
    // ended or has sent nothing for 60 seconds.
    while (!p->canReadLine()) {
        if (p->state() == QProcess::NotRunning || !p->waitForReadyRead(60000))
            break;
    }
    // After giving up, the line is not "go" and the caller gets null.
    if (p->readLine().trimmed() != "go")
        return nullptr;
    return p;
}

void tst_Concurrency::otherProcess()
{
    auto child = startChild(QStringLiteral("hold"));
    QVERIFY(child);
    // The child's open transaction lets this process write elsewhere.
    QCOMPARE(exec(*m_a, "INSERT INTO T2 VALUES (9, 'parent')"), 1);
    m_a->commit();
    // The row the child has inserted is not visible from outside before its commit.
    QCOMPARE(one(*m_a, "SELECT count(*) FROM T1 WHERE ID = 80"), QStringLiteral("0"));
    QCOMPARE(error(*m_a, "SELECT V FROM T1 WHERE ID = 1 FOR UPDATE NOWAIT"), kBusy);
    auto a = Later(*m_a, QStringLiteral("UPDATE T1 SET V = V || '+parent' WHERE ID = 1"));
    // The waiter is found through the file, just as for a holder in the same process.
    QVERIFY(waitsForLock());
    // The newline belongs to the message, as the child compares it and aborts on any other line.
    child->write("commit\n");
    QVERIFY(child->waitForFinished(60000));
    QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, child->readAllStandardError().constData());
    QCOMPARE(Result(a), QStringLiteral("ok"));
    m_a->commit();
    // The parent's text is appended to the child's value, so the update ran on the row as the
    // child had committed it.
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 WHERE ID IN (1, 80) ORDER BY ID"), (QStringList{"1|child+parent", "80|child"}));
}

void tst_Concurrency::killedProcessLeavesNoLock()
{
    auto child = startChild(QStringLiteral("hold"));
    QVERIFY(child);
    // Made to give its lock up, then killed: its lock rows stay behind in the file.
    QCOMPARE(exec(*m_a, "INSERT INTO T2 VALUES (9, 'parent')"), 1);
    m_a->commit();
    // Shows that the child has given way and left lock rows in the file; without them the rest of
    // the test would prove nothing.
    QVERIFY(RawCount(file(), "SELECT count(*) FROM ora_locks") > 0);
    // The process gets no chance to roll back or to remove its rows.
    child->kill();
    QVERIFY(child->waitForFinished(60000));
    // The next writer drops them: nothing waits, and nothing of the child is there.
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'parent' WHERE ID = 1"), 1);
    // Key 80 was inserted by the child but never committed, so it is free again.
    QCOMPARE(exec(*m_a, "INSERT INTO T1 VALUES (80, 'parent')"), 1);
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT ID, V FROM T1 WHERE ID IN (1, 80) ORDER BY ID"), (QStringList{"1|parent", "80|parent"}));
}

// A rollback brings back the lock triggers that an earlier transaction of the session made; they
// do not take its own lock rows of a later one for another's.
void tst_Concurrency::ownLocksAfterRollback()
{
    QCOMPARE(exec(*m_b, "UPDATE T1 SET V = 'b' WHERE ID = 2"), 1);
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a' WHERE ID = 1"), 1); // B's row lock is there meanwhile
    m_a->commit();
    m_b->commit();
    // This transaction exists only to be rolled back, before A begins another one.
    QCOMPARE(exec(*m_a, "UPDATE T2 SET V = 'x' WHERE ID = 1"), 1);
    m_a->rollback();
    QCOMPARE(exec(*m_a, "UPDATE T1 SET V = 'a2' WHERE ID = 1"), 1);
    QCOMPARE(exec(*m_b, "INSERT INTO T2 VALUES (5, 'b')"), 1); // A gives the lock up, with a lock row of its own
    m_b->commit();
    // After the hand-over A's own claim on row 1 stands in the file. A writes the row again and
    // must neither wait nor be refused; 'a2' becomes 'a2!'.
    QCOMPARE(error(*m_a, "UPDATE T1 SET V = V || '!' WHERE ID = 1"), QStringLiteral("ok"));
    m_a->commit();
    QCOMPARE(rows(*m_b, "SELECT V FROM T1 WHERE ID <= 2 ORDER BY ID"), (QStringList{"a2!", "b"}));
}

// Three sessions on three threads move amounts between four accounts at random, in both orders
// (so that some meet in a deadlock), with statements and blocks, undo a change to a savepoint,
// insert into a journal, and commit or roll back; a fourth reads on. No committed change is lost, none rolled back stays, no reader sees a sum that is
// not nought.
void tst_Concurrency::manySessionsAtOnce()
{
    // Every transfer takes from one account what it gives to another, and new accounts start at 0.
    // The sum over ACC is therefore 0 in every committed state, which is what the reader checks.
    exec(*m_a, "CREATE TABLE ACC (ID NUMBER PRIMARY KEY, BAL NUMBER)");
    exec(*m_a, "CREATE TABLE JOURNAL (ID NUMBER PRIMARY KEY, WHO NUMBER)");
    for (int i = 1; i <= 4; ++i)
        exec(*m_a, QStringLiteral("INSERT INTO ACC VALUES (%1, 0)").arg(i));
    m_a->commit();
    constexpr int kWriters = 3, kRounds = 25;
    // What one writer believes it has committed. The totals of all writers are compared with the
    // tables at the end, so a lost or a surviving change shows up as a difference.
    struct Outcome {
        int committed = 0, journal = 0;
        int balance[4] = {};
        QStringList errors;
    };
    std::vector<std::unique_ptr<oda::IConnection>> conns;
    // Each writer gets a session of its own, as a connection serves one thread at a time here.
    for (int i = 0; i < kWriters; ++i)
        conns.push_back(m_db->connect(QStringLiteral("w"), QStringLiteral("w")));
    std::atomic<bool> done{false};
    auto writer = [&](int who) {
        Outcome o;
        oda::IConnection &c = *conns[size_t(who)];
        // Fixed seeds, 17, 7936 and 15855, give each writer its own series of random numbers. Only
        // the interleaving of the threads differs between runs.
        quint32 seed = 17u + quint32(who) * 7919u;
        // A small generator whose unsigned arithmetic wraps around by design. The upper bits are
        // used and reduced to 0 up to n - 1.
        auto next = [&seed](int n) { seed = seed * 1103515245u + 12345u; return int((seed >> 16) % quint32(n)); };
        for (int round = 0; round < kRounds; ++round) {
            // The two accounts always differ: for from = 4 the sum is 4, 5 or 6, its remainder 0,
            // 1 or 2, and so to is 1, 2 or 3. Both orders of any pair can come up, which makes
            // deadlocks possible.
            const int from = 1 + next(4), to = 1 + (from + next(3)) % 4, amount = 1 + next(9);
            // About one round in three writes to the journal, and about four in five are meant to
            // be committed.
            const bool journal = next(3) == 0, keep = next(4) != 0;
            QString e;
            if (next(3) == 0) {
                e = error(c, QStringLiteral("BEGIN UPDATE ACC SET BAL = BAL - %1 WHERE ID = %2; UPDATE ACC SET BAL = BAL + %1 WHERE ID = %3; END;")
                                 .arg(amount).arg(from).arg(to));
            } else {
                e = error(c, QStringLiteral("UPDATE ACC SET BAL = BAL - %1 WHERE ID = %2").arg(amount).arg(from));
                if (e == QLatin1String("ok"))
                    e = error(c, QStringLiteral("UPDATE ACC SET BAL = BAL + %1 WHERE ID = %2").arg(amount).arg(to));
            }
            // A change undone to a savepoint leaves nothing behind.
            if (e == QLatin1String("ok") && next(3) == 0) {
                // If the rollback to the savepoint left anything behind, the sum would be off by
                // 100.
                e = error(c, "SAVEPOINT S");
                if (e == QLatin1String("ok"))
                    e = error(c, QStringLiteral("UPDATE ACC SET BAL = BAL + 100 WHERE ID = %1").arg(from));
                if (e == QLatin1String("ok"))
                    e = error(c, "ROLLBACK TO SAVEPOINT S");
            }
            // The key is made from the writer and the round, such as 2007 for writer 2 in round 7.
            // With 25 rounds the keys of different writers cannot meet.
            if (e == QLatin1String("ok") && journal)
                e = error(c, QStringLiteral("INSERT INTO JOURNAL VALUES (%1, %2)").arg(who * 1000 + round).arg(who));
            // New accounts beside the old ones: others go on updating those meanwhile.
            if (e == QLatin1String("ok") && journal)
                e = error(c, QStringLiteral("INSERT INTO ACC VALUES (%1, 0)").arg(10000 + who * 1000 + round));
            // The writer's own open transaction must add up as well, since both halves of the
            // transfer are in it. A wrong sum is recorded with all balances, to show where it went
            // wrong.
            if (e == QLatin1String("ok") && next(2) == 0) {
                const QString sum = one(c, "SELECT SUM(BAL) FROM ACC");
                if (sum != QLatin1String("0"))
                    e = QStringLiteral("own sum %1 (%2)").arg(sum, rows(c, "SELECT ID || ':' || BAL FROM ACC ORDER BY ID").join(QLatin1Char(' ')));
            }
            // The outcome is counted only after commit() has returned. A round that failed or was
            // not meant to be kept is rolled back and counts for nothing.
            if (e == QLatin1String("ok") && keep) {
                c.commit();
                ++o.committed;
                o.journal += journal ? 1 : 0;
                o.balance[from - 1] -= amount;
                o.balance[to - 1] += amount;
            } else {
                // A deadlock is an expected end of a round. Any other error is collected and fails
                // the test at the end.
                if (e != QLatin1String("ok") && !e.startsWith(QLatin1String("ORA-00060")))
                    o.errors << e;
                c.rollback();
            }
        }
        return o;
    };
    std::vector<std::future<Outcome>> futures;
    for (int i = 0; i < kWriters; ++i)
        futures.push_back(std::async(std::launch::async, writer, i));
    // Reads on B without a pause until the writers are done, and keeps every sum that is not 0. A
    // transfer seen half done would show here.
    auto reader = std::async(std::launch::async, [&] {
        QStringList bad;
        while (!done) {
            const QString sum = one(*m_b, "SELECT SUM(BAL) FROM ACC");
            if (sum != QLatin1String("0"))
                bad << sum;
        }
        return bad;
    });
    int committed = 0, journal = 0, balance[4] = {};
    QStringList errors;
    for (auto &f : futures) {
        QCOMPARE(f.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        const Outcome o = f.get();
        committed += o.committed;
        journal += o.journal;
        for (int i = 0; i < 4; ++i)
            balance[i] += o.balance[i];
        errors += o.errors;
    }
    // Set after the last writer has ended and before reader.get(), which would otherwise wait for
    // ever.
    done = true;
    QCOMPARE(reader.get(), QStringList());
    // Guards against a run in which every round failed, as the comparisons below would then hold
    // without proving anything.
    QVERIFY(committed > 0);
    // Each committed journal round also opened one account with an ID above 4 and balance 0.
    QCOMPARE(one(*m_a, "SELECT count(*) FROM ACC WHERE ID > 4 AND BAL = 0"), QString::number(journal));
    QCOMPARE(rows(*m_a, "SELECT BAL FROM ACC WHERE ID <= 4 ORDER BY ID"),
             (QStringList{QString::number(balance[0]), QString::number(balance[1]), QString::number(balance[2]), QString::number(balance[3])}));
    QCOMPARE(one(*m_a, "SELECT count(*) FROM JOURNAL"), QString::number(journal));
    // The texts are joined so that a failure shows all of them.
    QCOMPARE(errors.join(QLatin1String(" / ")), QString());
    conns.clear();
}

// A main of its own instead of Qt's macro, because the same program also runs as the child
// process.
int main(int argc, char **argv)
{
    // Decided before the application object is made: ChildMain() creates its own, and a process
    // may have only one.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return ChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Concurrency t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrency.moc"
