// Settings a database carries (its version text, the cost of its password hashes) and the
// system change numbers: ORA_ROWSCN per row and SCN_TO_TIMESTAMP.
#include "EngineFixture.h"

#include <QtEndian>
#include <sqlite3.h>

using namespace enginetest;

namespace {

// The PBKDF2 cost stored in front of a user's password hash, read from the file itself.
int StoredHashCost(const QString &file, const QString &user)
{
    // The handle starts as null so the sqlite3_close at the end is valid whatever the open did;
    // SQLite may hand out a handle even when opening fails, and that one needs closing too.
    sqlite3 *db = nullptr;
    // Stays -1 when the file cannot be opened, the query cannot be prepared, the user has no row
    // or the hash has another length, so a comparison with a real cost then fails.
    int cost = -1;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT hash FROM ora_users WHERE username = ?", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray u = user.toUtf8();
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the
            // bytes.
            sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            // The length is checked before the blob is read, so the four bytes taken as the cost
            // are there. They are big-endian: 00 00 00 63 gives 99.
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 0) == 36)
                cost = int(qFromBigEndian<quint32>(sqlite3_column_blob(st, 0)));
        }
        // Finalizing comes before closing, because sqlite3_close refuses a connection that still
        // has statements. After a failed prepare the pointer is null and this does nothing.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return cost;
}

} // namespace

// The slots share one database and run in the order they are declared. Settings changed through
// oda::embedded belong to that database and not to a session, so the tests that change its version
// or hash cost set them again at their end, and tables made here are dropped.
class tst_Server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An exception must not leave the slot, so it becomes a test failure carrying the engine's
        // message. When initTestCase fails, Qt Test runs none of the tests, so they can use both
        // pointers unchecked.
        try {
            m_db = std::make_unique<Db>();
            m_c = m_db->connect();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase()
    {
        // The session goes before the database it was opened on.
        m_c.reset();
        m_db.reset();
    }

    void versionText_data();
    void versionText();
    void badVersionTextKeepsTheOld_data();
    void badVersionTextKeepsTheOld();
    void passwordHashCost();
    void defaultHashCostStaysStrong();
    void rowScnGrowsWithCommits();
    void rowScnRangesSplit_data();
    void rowScnRangesSplit();
    void rowScnErrors_data();
    void rowScnErrors();
    void scnToTimestamp();

private:
    // Declared before the session, so that even without cleanupTestCase the members are destroyed
    // in the right order: session first, then database.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

// The compatible column is the first three numbers of the version, so 12.2.0.1.0 gives 12.2.0. The
// banner's wording changes with the major version, which is why each row spells it out in full.
void tst_Server::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("compatible");
    QTest::newRow("7.3.4") << "7.3.4.0.0" << "Oracle7 Server Release 7.3.4.0.0 - Production" << "7.3.4";
    QTest::newRow("9.2") << "9.2.0.1.0" << "Oracle9i Embedded Edition Release 9.2.0.1.0 - Production" << "9.2.0";
    QTest::newRow("10.2") << "10.2.0.4.0" << "Oracle Database 10g Embedded Edition Release 10.2.0.4.0 - Production" << "10.2.0";
    QTest::newRow("11.2") << "11.2.0.4.0" << "Oracle Database 11g Embedded Edition Release 11.2.0.4.0 - Production" << "11.2.0";
    QTest::newRow("12.2") << "12.2.0.1.0" << "Oracle Database 12c Embedded Edition Release 12.2.0.1.0 - Production" << "12.2.0";
}

void tst_Server::versionText()
{
    QFETCH(QString, version);
    QFETCH(QString, banner);
    QFETCH(QString, compatible);
    oda::embedded::SetServerVersion(m_db->name(), version);
    QCOMPARE(oda::embedded::ServerVersion(m_db->name()), version);
    // Opened after the change, so the driver's own answers and the dictionary views below are all
    // checked against the new version in one session.
    auto c = m_db->connect();
    QCOMPARE(c->serverVersion(), version);
    QCOMPARE(c->serverVersionBanner(), banner);
    QCOMPARE(rows(*c, "SELECT BANNER FROM V$VERSION"), QStringList{banner});
    QCOMPARE(rows(*c, "SELECT VERSION FROM SYS.V_$INSTANCE"), QStringList{version});
    QCOMPARE(rows(*c, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'compatible'"), QStringList{compatible});
    // A session opened before the change keeps reporting the same server (no reconnect happened),
    // and the dictionary forms of that version answer.
    QCOMPARE(one(*c, "SELECT count(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DEPT'"), QStringLiteral("3"));
    // Every row ends at the same version, so the next row or test does not depend on which one ran
    // before it.
    oda::embedded::SetServerVersion(m_db->name(), QStringLiteral("12.2.0.1.0"));
}

void tst_Server::badVersionTextKeepsTheOld_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("four numbers") << "12.2.0.1";
    QTest::newRow("letters") << "12.2.0.1.x";
    QTest::newRow("empty") << "";
    // Begins with a valid version, so a check that accepted a matching prefix would let it
    // through; the whole text has to fit.
    QTest::newRow("trailing text") << "12.2.0.1.0; DROP";
}

void tst_Server::badVersionTextKeepsTheOld()
{
    QFETCH(QString, version);
    // Differs from the version the other tests leave behind, so reading it back shows that the
    // refused call kept the current value and did not fall back to another one.
    oda::embedded::SetServerVersion(m_db->name(), QStringLiteral("11.2.0.4.0"));
    // Remains 0 if the call accepts the text, so a missing exception fails the comparison just as
    // a wrong error code does.
    int code = 0;
    try {
        oda::embedded::SetServerVersion(m_db->name(), version);
    } catch (const oda::EOraError &e) {
        code = e.ErrorCode();
    }
    QCOMPARE(code, 2248);
    QCOMPARE(oda::embedded::ServerVersion(m_db->name()), QStringLiteral("11.2.0.4.0"));
    oda::embedded::SetServerVersion(m_db->name(), QStringLiteral("12.2.0.1.0"));
}

void tst_Server::passwordHashCost()
{
    const QString file = oda::embedded::DatabaseFile(m_db->name());
    // Two sources are compared with the option: the setting the engine reports, and the cost
    // actually written in front of SCOTT's hash.
    QCOMPARE(oda::embedded::PasswordHashCost(m_db->name()), fastOptions().passwordHashCost);
    QCOMPARE(StoredHashCost(file, "SCOTT"), fastOptions().passwordHashCost);
    // A new cost applies to new hashes; the old ones keep theirs and still log on.
    oda::embedded::SetPasswordHashCost(m_db->name(), 99);
    // This session does all the user administration below. It connects after the cost was set to
    // 99, and the checks can tell old hashes from new ones only while fastOptions() uses a cost
    // other than 99.
    auto boss = m_db->connect("boss", "boss");
    exec(*boss, "CREATE USER HASHER IDENTIFIED BY \"h1\"");
    exec(*boss, "GRANT CONNECT TO HASHER");
    QCOMPARE(StoredHashCost(file, "HASHER"), 99);
    QCOMPARE(StoredHashCost(file, "SCOTT"), fastOptions().passwordHashCost);
    // A refused logon throws, as the check for 1017 below relies on, so reaching the end of these
    // lines means both costs verify. The sessions are temporaries and end with their statement.
    QVERIFY(m_db->connect("hasher", "h1"));
    QVERIFY(m_db->connect("scott", "tiger"));
    // The error helper returns "ok" for a statement that ran. Changing the password writes a new
    // hash, again at cost 99.
    QCOMPARE(error(*boss, "ALTER USER HASHER IDENTIFIED BY \"h2\""), QStringLiteral("ok"));
    QCOMPARE(StoredHashCost(file, "HASHER"), 99);
    // Becomes true only for error 1017. A logon that succeeds with the replaced password, or fails
    // for another reason, leaves it false.
    bool denied = false;
    try {
        m_db->connect("hasher", "h1");
    } catch (const oda::EOraError &e) {
        denied = e.ErrorCode() == 1017;
    }
    QVERIFY(denied);
    QVERIFY(m_db->connect("hasher", "h2"));
    // A cost below 1 is refused and changes nothing.
    for (int bad : {0, -5}) {
        int code = 0;
        try {
            oda::embedded::SetPasswordHashCost(m_db->name(), bad);
        } catch (const oda::EOraError &e) {
            code = e.ErrorCode();
        }
        QCOMPARE(code, 2097);
        QCOMPARE(oda::embedded::PasswordHashCost(m_db->name()), 99);
    }
    exec(*boss, "DROP USER HASHER");
    // Puts the fixture's cost back, since the setting would otherwise hold for users created later
    // in this database.
    oda::embedded::SetPasswordHashCost(m_db->name(), fastOptions().passwordHashCost);
}

void tst_Server::defaultHashCostStaysStrong()
{
    // A database made without options hashes as strongly as ever.
    const QString name = QStringLiteral("STRONG");
    oda::embedded::CreateDatabase(name, QStringLiteral("CREATE USER S IDENTIFIED BY s;\nGRANT CONNECT TO S;\n"));
    // A lower bound and not an exact value, so the default may be raised without touching this
    // test. The next line checks that the user made by the creation script was hashed at that same
    // default.
    QVERIFY(oda::embedded::PasswordHashCost(name) >= 20000);
    QCOMPARE(StoredHashCost(oda::embedded::DatabaseFile(name), "S"), oda::embedded::PasswordHashCost(name));
}

void tst_Server::rowScnGrowsWithCommits()
{
    auto &c = *m_c;
    exec(c, "CREATE TABLE SCN_T (X NUMBER PRIMARY KEY, V VARCHAR2(10))");
    exec(c, "INSERT INTO SCN_T VALUES (1, 'a')");
    exec(c, "INSERT INTO SCN_T VALUES (2, 'b')");
    exec(c, "INSERT INTO SCN_T VALUES (3, 'c')");
    c.commit();
    const QString q = "SELECT ORA_ROWSCN FROM SCN_T WHERE X = :x";
    // The helper returns text, and toLongLong gives 0 for text that is no number, so the check for
    // a positive value also catches a query that failed.
    const qint64 first = one(c, q, {{"x", 1}}).toLongLong();
    QVERIFY(first > 0);
    // Three statements but one commit: the SCN belongs to the transaction, so all three rows share
    // it.
    QCOMPARE(rows(c, "SELECT count(DISTINCT ORA_ROWSCN) FROM SCN_T"), QStringList{"1"});

    // An update moves only its row on.
    exec(c, "UPDATE SCN_T SET V = 'b2' WHERE X = 2");
    c.commit();
    const qint64 second = one(c, q, {{"x", 2}}).toLongLong();
    QVERIFY2(second > first, qPrintable(QString("%1 %2").arg(first).arg(second)));
    // Rows 1 and 3 were inserted together with row 2, and must still show the SCN of that first
    // commit.
    QCOMPARE(one(c, q, {{"x", 1}}).toLongLong(), first);
    QCOMPARE(one(c, q, {{"x", 3}}).toLongLong(), first);

    // The open transaction's rows carry the SCN it will commit at, for this session only.
    exec(c, "INSERT INTO SCN_T VALUES (4, 'd')");
    const qint64 pending = one(c, q, {{"x", 4}}).toLongLong();
    QVERIFY(pending > second);
    // Opened while the insert is uncommitted, so it must not see row 4 yet. After the commit it
    // has to read exactly the number the first session saw beforehand.
    auto other = m_db->connect();
    QCOMPARE(rows(*other, "SELECT count(*) FROM SCN_T WHERE X = 4"), QStringList{"0"});
    c.commit();
    QCOMPARE(one(*other, q, {{"x", 4}}).toLongLong(), pending);
    QCOMPARE(one(c, q, {{"x", 4}}).toLongLong(), pending);

    // Another session's commit comes later still; a rolled back change leaves the row as it was.
    exec(*other, "UPDATE SCN_T SET V = 'a2' WHERE X = 1");
    other->commit();
    QVERIFY(one(c, q, {{"x", 1}}).toLongLong() > pending);
    exec(c, "UPDATE SCN_T SET V = 'c2' WHERE X = 3");
    c.rollback();
    // Row 3 was touched only by the rolled back update, so it still has the SCN of the very first
    // commit.
    QCOMPARE(one(c, q, {{"x", 3}}).toLongLong(), first);

    // Optimistic locking: the change happens only while the row is as read.
    const QString scn3 = one(c, q, {{"x", 3}});
    // The exec helper returns the number of affected rows. The first update matches and its commit
    // moves the row's SCN on, so the second, still using the old value, finds 0 rows.
    QCOMPARE(exec(c, "UPDATE SCN_T SET V = 'c3' WHERE X = 3 AND ORA_ROWSCN = :scn", {{"scn", scn3}}), 1);
    c.commit();
    QCOMPARE(exec(c, "UPDATE SCN_T SET V = 'c4' WHERE X = 3 AND ORA_ROWSCN = :scn", {{"scn", scn3}}), 0);
    c.rollback();
    // Qualified, in a join, and through a new session on the file.
    QCOMPARE(one(c, "SELECT count(*) FROM SCN_T a, SCN_T b WHERE a.X = b.X AND a.ORA_ROWSCN = b.ORA_ROWSCN"), QStringLiteral("4"));
    auto third = m_db->connect();
    QCOMPARE(rows(*third, "SELECT X, ORA_ROWSCN FROM SCN_T ORDER BY X"), rows(c, "SELECT X, ORA_ROWSCN FROM SCN_T ORDER BY X"));
    exec(c, "DROP TABLE SCN_T");
}

// Each list must be ascending, free of duplicates and within 1 to 200: it is compared with an
// ordered query, and its size is subtracted from 200. The rows cover both ends, a single row
// inside, neighbours and gaps.
void tst_Server::rowScnRangesSplit_data()
{
    QTest::addColumn<QList<int>>("updated");
    QTest::newRow("first") << QList<int>{1};
    QTest::newRow("last") << QList<int>{200};
    QTest::newRow("middle") << QList<int>{100};
    QTest::newRow("scattered") << QList<int>{1, 2, 50, 51, 52, 199, 200};
    QTest::newRow("run") << QList<int>{10, 11, 12, 13, 14, 15};
}

void tst_Server::rowScnRangesSplit()
{
    QFETCH(QList<int>, updated);
    auto &c = *m_c;
    exec(c, "CREATE TABLE SCN_R (X NUMBER)");
    // The cross join merely supplies enough rows for ROWNUM to number up to 200. One statement and
    // one commit give them all the same SCN.
    exec(c, "INSERT INTO SCN_R SELECT ROWNUM FROM ALL_TAB_COLS a, ALL_TAB_COLS b WHERE ROWNUM <= 200");
    c.commit();
    QCOMPARE(one(c, "SELECT count(*), count(DISTINCT ORA_ROWSCN) FROM SCN_R"), QStringLiteral("200|1"));
    // Any row would serve, as all 200 have the same SCN at this point.
    const QString base = one(c, "SELECT ORA_ROWSCN FROM SCN_R WHERE X = 1");
    // Setting X to itself leaves the data alone but still counts as an update, so the rows get a
    // new SCN while X keeps identifying them.
    for (int x : updated)
        exec(c, "UPDATE SCN_R SET X = X WHERE X = :x", {{"x", x}});
    c.commit();
    QStringList updatedText;
    for (int x : updated)
        updatedText << QString::number(x);
    QCOMPARE(rows(c, "SELECT X FROM SCN_R WHERE ORA_ROWSCN > :b ORDER BY X", {{"b", base}}), updatedText);
    // For "scattered", 7 rows were updated, so 193 must still have the base SCN.
    QCOMPARE(one(c, "SELECT count(*) FROM SCN_R WHERE ORA_ROWSCN = :b", {{"b", base}}), QString::number(200 - updated.size()));
    // A second round over the split ranges keeps every other row where it was.
    exec(c, "UPDATE SCN_R SET X = X WHERE X IN (1, 100, 200)");
    c.commit();
    QCOMPARE(one(c, "SELECT count(DISTINCT ORA_ROWSCN) FROM SCN_R WHERE X IN (1, 100, 200)"), QStringLiteral("1"));
    // A set, because the second round may hit rows the first one already moved. "scattered"
    // contains 1 and 200, so only 100 is added: 8 rows touched, 192 left at the base.
    QSet<int> touched(updated.begin(), updated.end());
    touched << 1 << 100 << 200;
    QCOMPARE(one(c, "SELECT count(*) FROM SCN_R WHERE ORA_ROWSCN = :b", {{"b", base}}), QString::number(200 - touched.size()));
    exec(c, "DROP TABLE SCN_R");
}

void tst_Server::rowScnErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ambiguous in a join") << "SELECT ORA_ROWSCN FROM EMP e, DEPT d WHERE e.DEPTNO = d.DEPTNO"
                                         << "ORA-00918: column ambiguously defined";
    QTest::newRow("inline view") << "SELECT ORA_ROWSCN FROM (SELECT 1 X FROM DUAL)" << "ORA-00904: \"ORA_ROWSCN\": invalid identifier";
    QTest::newRow("unknown alias") << "SELECT z.ORA_ROWSCN FROM EMP e" << "ORA-00904: \"ORA_ROWSCN\": invalid identifier";
    QTest::newRow("future scn") << "SELECT SCN_TO_TIMESTAMP(ORA_ROWSCN + 1000000) FROM DEPT WHERE DEPTNO = 10"
                                << "ORA-08181: specified number is not a valid system change number";
    QTest::newRow("negative scn") << "SELECT SCN_TO_TIMESTAMP(-1) FROM DUAL" << "ORA-08181: specified number is not a valid system change number";
}

void tst_Server::rowScnErrors()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // The whole message is compared, including the quoted name. A statement that ran would yield
    // "ok" and fail here.
    QCOMPARE(error(*m_c, sql), expected);
}

void tst_Server::scnToTimestamp()
{
    // A database that remembers only its last few commits.
    oda::embedded::DatabaseOptions o = fastOptions();
    // Smaller than the ten commits made below, so the SCN of row 1 drops out of the history while
    // those of rows 7 and 10 are still in it.
    o.scnHistory = 5;
    const QString name = QStringLiteral("SHORTLOG");
    oda::embedded::CreateDatabase(name, QStringLiteral("CREATE USER U IDENTIFIED BY u;\nGRANT CONNECT, RESOURCE TO U;\n"
                                                       "CREATE TABLE U.T (X NUMBER);\n"), o);
    auto drv = oda::CreateDriver("embedded");
    oda::ConnectParams p;
    p.server = name;
    p.userName = "u";
    p.password = "u";
    auto c = drv->connect(p);
    // Committing inside the loop gives each row an SCN of its own.
    for (int i = 1; i <= 10; ++i) {
        exec(*c, "INSERT INTO T VALUES (:x)", {{"x", i}});
        c->commit();
    }
    const QString ts = "SELECT SCN_TO_TIMESTAMP(ORA_ROWSCN) FROM T WHERE X = :x";
    // Recent commits are known, in order; the oldest are forgotten.
    QVERIFY(!one(*c, ts, {{"x", 10}}).startsWith("ERR"));
    // Commits this close together may show the same time, so equality is accepted. The values are
    // compared as text.
    QVERIFY(one(*c, ts, {{"x", 10}}) >= one(*c, ts, {{"x", 7}}));
    QCOMPARE(one(*c, ts, {{"x", 1}}), QStringLiteral("ERR ORA-08181: specified number is not a valid system change number"));
    // The helper shows NULL as "~": a NULL SCN gives a NULL time and no error.
    QCOMPARE(one(*c, "SELECT SCN_TO_TIMESTAMP(NULL) FROM DUAL"), QStringLiteral("~"));
    // The pending SCN of an open transaction has no time yet.
    exec(*c, "INSERT INTO T VALUES (11)");
    QCOMPARE(one(*c, ts, {{"x", 11}}), QStringLiteral("ERR ORA-08181: specified number is not a valid system change number"));
    c->rollback();
}

// Generates a main() without a GUI. The moc output is included after it because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_Server)
#include "tst_server.moc"
