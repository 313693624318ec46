// The session's cheaper ways on the logon path give what the longer ones gave: table access by
// a grant to the user, to PUBLIC, through roles or not at all, of tables, views and synonyms read
// in a FROM clause; the session's own rows written at logon, from settings changed under an open
// cursor, inside a transaction and after its rollback; the tables of the settings' views made at
// their first read show what a session that read them at once shows, also when that read is
// inside a transaction that is rolled back; and the quoting of the dictionary views' column
// aliases.
#include "EngineFixture.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <QRegularExpression>

using namespace enginetest;

namespace {

// Each table read by the access tests holds a different number, so a result tells which table it
// came from. ALICE reaches READER only through OUTER_READER. She also owns a table and a sequence
// named like dictionary views, to test which of the two a bare name finds. PK_T already holds 1,
// so that inserting 1 again fails on its key.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER ALICE IDENTIFIED BY alice;
GRANT CONNECT TO ALICE;
CREATE ROLE READER;
CREATE ROLE OUTER_READER;
GRANT READER TO OUTER_READER;
GRANT OUTER_READER TO ALICE;
CREATE TABLE SCOTT.DIRECT_T (N NUMBER);
CREATE TABLE SCOTT.PUBLIC_T (N NUMBER);
CREATE TABLE SCOTT.ROLE_T (N NUMBER);
CREATE TABLE SCOTT.NESTED_T (N NUMBER);
CREATE TABLE SCOTT.ALL_T (N NUMBER);
CREATE TABLE SCOTT.INSERT_T (N NUMBER);
CREATE TABLE SCOTT.NONE_T (N NUMBER);
INSERT INTO SCOTT.DIRECT_T VALUES (1);
INSERT INTO SCOTT.PUBLIC_T VALUES (2);
INSERT INTO SCOTT.ROLE_T VALUES (3);
INSERT INTO SCOTT.NESTED_T VALUES (4);
INSERT INTO SCOTT.ALL_T VALUES (5);
INSERT INTO SCOTT.INSERT_T VALUES (6);
INSERT INTO SCOTT.NONE_T VALUES (7);
GRANT SELECT ON SCOTT.DIRECT_T TO ALICE;
GRANT SELECT ON SCOTT.PUBLIC_T TO PUBLIC;
GRANT SELECT ON SCOTT.ROLE_T TO OUTER_READER;
GRANT SELECT ON SCOTT.NESTED_T TO READER;
GRANT ALL ON SCOTT.ALL_T TO ALICE;
GRANT INSERT ON SCOTT.INSERT_T TO ALICE;
CREATE VIEW SCOTT.DIRECT_V AS SELECT N FROM SCOTT.DIRECT_T;
CREATE VIEW SCOTT.INSERT_V AS SELECT N FROM SCOTT.INSERT_T;
GRANT SELECT ON SCOTT.DIRECT_V TO ALICE;
GRANT INSERT ON SCOTT.INSERT_V TO ALICE;
CREATE SYNONYM ALICE.DIRECT_S FOR SCOTT.DIRECT_T;
CREATE SYNONYM ALICE.INSERT_S FOR SCOTT.INSERT_T;
CREATE SYNONYM ALICE.NONE_S FOR SCOTT.NONE_T;
CREATE PUBLIC SYNONYM PUBLIC_S FOR SCOTT.PUBLIC_T;
CREATE PUBLIC SYNONYM INSERT_PS FOR SCOTT.INSERT_T;
CREATE SYNONYM ALICE.CHAIN_S FOR ALICE.DIRECT_S;
CREATE PUBLIC SYNONYM DICT_PS FOR SYS.USER_USERS;
CREATE TABLE ALICE.ALL_USERS (N NUMBER);
INSERT INTO ALICE.ALL_USERS VALUES (8);
CREATE SEQUENCE ALICE.ALL_TABLES;
CREATE TABLE SCOTT.LOG_T (N NUMBER);
CREATE TABLE SCOTT.PK_T (N NUMBER PRIMARY KEY);
INSERT INTO SCOTT.PK_T VALUES (1);
)";

// What a session shows of its settings.
const char *const kSettingsQueries[] = {
    "SELECT PARAMETER || '=' || VALUE FROM NLS_SESSION_PARAMETERS ORDER BY 1",
    "SELECT PARAMETER || '=' || VALUE || '/' || CON_ID FROM V$NLS_PARAMETERS ORDER BY 1",
    "SELECT PARAMETER || '=' || VALUE FROM NLS_INSTANCE_PARAMETERS ORDER BY 1",
    "SELECT PARAMETER || '=' || VALUE FROM NLS_DATABASE_PARAMETERS ORDER BY 1",
    "SELECT NUM || ':' || NAME || '=' || VALUE || '/' || ISDEFAULT FROM V$PARAMETER ORDER BY NUM",
    "SELECT NUM || ':' || NAME || ':' || ORDINAL || '=' || VALUE || '/' || ISDEFAULT FROM V$PARAMETER_VALID_VALUES ORDER BY ORDINAL",
    "SELECT BANNER FROM V$VERSION",
    "SELECT VERSION || '/' || STATUS FROM V$INSTANCE",
    "SELECT USERNAME || '/' || SCHEMANAME || '/' || MODULE || '/' || ACTION FROM V$SESSION",
    "SELECT COUNT(*) FROM SCOTT.LOG_T",
};

} // namespace

// The tests share one database but open their own connections, because what they check depends on
// what a session has done since its logon. Tables and rows a test adds therefore have to be
// removed again by that test.
class tst_LogonPath : public QObject
{
    Q_OBJECT
    std::unique_ptr<Db> m_db;

private slots:
    void initTestCase() { m_db = std::make_unique<Db>(kSchema); }
    void cleanupTestCase() { m_db.reset(); }

    void tableAccess_data();
    void tableAccess();
    void sessionRowsAtLogon();
    void settingUnderAnOpenCursor();
    void settingInsideATransaction();
    void settingsAtFirstRead_data();
    void settingsAtFirstRead();
    void dictionaryColumns();
    void olderDatabaseCompleted_data();
    void olderDatabaseCompleted();
    void aliasQuoting_data();
    void aliasQuoting();
};

// The expected errors follow one rule: an object on which the user has no privilege at all is
// reported as not existing, while one on which she has some privilege other than SELECT gives
// ORA-01031.
void tst_LogonPath::tableAccess_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const QString missing = QStringLiteral("ERR ORA-00942: table or view does not exist");
    QTest::newRow("granted to the user") << "SELECT N FROM SCOTT.DIRECT_T" << "1";
    QTest::newRow("granted to PUBLIC") << "SELECT N FROM SCOTT.PUBLIC_T" << "2";
    QTest::newRow("granted to a role of the user") << "SELECT N FROM SCOTT.ROLE_T" << "3";
    QTest::newRow("granted to a role of a role") << "SELECT N FROM SCOTT.NESTED_T" << "4";
    QTest::newRow("ALL granted") << "SELECT N FROM SCOTT.ALL_T" << "5";
    QTest::newRow("only INSERT granted") << "SELECT COUNT(*) FROM SCOTT.INSERT_T" << "ERR ORA-01031: insufficient privileges";
    QTest::newRow("nothing granted") << "SELECT N FROM SCOTT.NONE_T" << missing;
    QTest::newRow("DUAL through its public synonym") << "SELECT DUMMY FROM DUAL" << "X";
    // A FROM item read once it is resolved: the privilege resolving it found is the one read.
    const QString denied = QStringLiteral("ERR ORA-01031: insufficient privileges");
    QTest::newRow("view, SELECT granted") << "SELECT N FROM SCOTT.DIRECT_V" << "1";
    QTest::newRow("view, only INSERT granted") << "SELECT N FROM SCOTT.INSERT_V" << denied;
    QTest::newRow("own synonym, SELECT granted") << "SELECT N FROM DIRECT_S" << "1";
    QTest::newRow("own synonym, only INSERT granted") << "SELECT N FROM INSERT_S" << denied;
    QTest::newRow("own synonym, nothing granted") << "SELECT N FROM NONE_S" << missing;
    QTest::newRow("public synonym, SELECT granted") << "SELECT N FROM PUBLIC_S" << "2";
    QTest::newRow("public synonym, only INSERT granted") << "SELECT N FROM INSERT_PS" << denied;
    // CHAIN_S leads to DIRECT_S, which leads to SCOTT.DIRECT_T, so both steps must be followed and
    // the grant on the final table must count.
    QTest::newRow("chain of own synonyms") << "SELECT N FROM CHAIN_S" << "1";
    QTest::newRow("public synonym of a dictionary view") << "SELECT USERNAME FROM DICT_PS" << "ALICE";
    // A bare name finds the user's own object before the dictionary view: 8 is the row of
    // ALICE.ALL_USERS. With the SYS prefix in the next data row, the dictionary view is meant
    // again.
    QTest::newRow("own table named as a dictionary view") << "SELECT N FROM ALL_USERS" << "8";
    QTest::newRow("the dictionary view by its owner")
        << "SELECT USERNAME FROM SYS.ALL_USERS WHERE USERNAME = 'ALICE'" << "ALICE";
    // The user's own sequence also hides the dictionary view, so the query must fail on it and not
    // fall back to the view.
    QTest::newRow("own sequence named as a dictionary view")
        << "SELECT COUNT(*) FROM ALL_TABLES" << "ERR ORA-02201: sequence not allowed here";
    // Both orders are tried, so that the privilege found for one FROM item cannot pass for that of
    // the other, whichever is resolved last.
    QTest::newRow("readable, then only INSERT")
        << "SELECT d.N FROM SCOTT.DIRECT_T d, SCOTT.INSERT_T i" << denied;
    QTest::newRow("only INSERT, then readable")
        << "SELECT d.N FROM SCOTT.INSERT_T i, SCOTT.DIRECT_T d" << denied;
    // The sum of the 1 in DIRECT_T and the 2 in PUBLIC_T.
    QTest::newRow("both readable")
        << "SELECT d.N + p.N FROM SCOTT.DIRECT_T d JOIN SCOTT.PUBLIC_T p ON 1 = 1" << "3";
    QTest::newRow("subquery, only INSERT granted")
        << "SELECT N FROM SCOTT.DIRECT_T WHERE N IN (SELECT N FROM SCOTT.INSERT_T)" << denied;
    // WHERE 1 = 0 selects no rows, so only the privilege check is exercised and INSERT_T keeps its
    // content.
    QTest::newRow("INSERT where only INSERT granted")
        << "INSERT INTO SCOTT.INSERT_T SELECT N FROM SCOTT.DIRECT_T WHERE 1 = 0" << "";
    // The target table needs INSERT and the source needs SELECT, even when both are the same
    // table.
    QTest::newRow("INSERT reading a table only inserted into")
        << "INSERT INTO SCOTT.INSERT_T SELECT N FROM SCOTT.INSERT_T WHERE 1 = 0" << denied;
}

// Each data row logs on as ALICE afresh, so nothing a session remembers about an earlier name or
// grant can help the next query. Errors are compared as text, in the form "ERR ORA-...", like
// ordinary results.
void tst_LogonPath::tableAccess()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    auto c = m_db->connect(QStringLiteral("alice"), QStringLiteral("alice"));
    const QStringList got = rows(*c, sql);
    QCOMPARE(got.join(QLatin1Char(',')), expected);
}

// Checks the rows a logon writes about its session, then opens a second session while the first is
// still connected. Each must find its own row by its session id, and the second logon must not
// change what the first one sees.
void tst_LogonPath::sessionRowsAtLogon()
{
    auto c = m_db->connect();
    QCOMPARE(one(*c, "SELECT USERNAME || '/' || SCHEMANAME || '/' || STATUS FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"),
             QStringLiteral("SCOTT/SCOTT/ACTIVE"));
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"), QStringLiteral("DD-MON-RR"));
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_INSTANCE_PARAMETERS WHERE PARAMETER = 'NLS_LANGUAGE'"), QStringLiteral("AMERICAN"));
    QCOMPARE(one(*c, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'optimizer_mode'"), QStringLiteral("ALL_ROWS"));
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM V$PARAMETER_VALID_VALUES WHERE NAME = 'optimizer_mode'"), QStringLiteral("6"));
    // Counted while only one session is open, so it has to come before the second logon.
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM V$SESSION"), QStringLiteral("1"));
    // A second session has rows of its own.
    auto d = m_db->connect(QStringLiteral("alice"), QStringLiteral("alice"));
    QCOMPARE(one(*d, "SELECT USERNAME FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"), QStringLiteral("ALICE"));
    QCOMPARE(one(*c, "SELECT USERNAME FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"), QStringLiteral("SCOTT"));
}

// Changing a setting rewrites the session's own rows while a query on the same connection is only
// partly fetched. The cursor must survive that, going on where it stopped without losing or
// repeating rows.
void tst_LogonPath::settingUnderAnOpenCursor()
{
    auto c = m_db->connect();
    exec(*c, "CREATE TABLE MANY (N NUMBER)");
    for (int i = 1; i <= 250; ++i)
        exec(*c, "INSERT INTO MANY VALUES (:N)", {{QStringLiteral("N"), i}});
    // Ends the transaction of the inserts, so the setting below changes with a cursor open but
    // without uncommitted work.
    exec(*c, "COMMIT");
    auto cur = c->createStatement();
    cur->prepare(QStringLiteral("SELECT N FROM MANY ORDER BY N"));
    std::vector<oda::BindParam> none;
    cur->execute(none);
    oda::RowBlock first;
    // Takes 10 of the 250 rows, which leaves the cursor open in the middle of its result.
    QCOMPARE(cur->fetch(first, 10), 10);
    exec(*c, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"), QStringLiteral("YYYY-MM-DD"));
    oda::RowBlock rest;
    int n = 0;
    // The remaining 240 rows come in blocks of at most 100; a fetch that returns 0 ends the loop.
    while (int got = cur->fetch(rest, 100))
        n += got;
    QCOMPARE(n, 240);
    // The query is ordered, so its last row must be 250; together with the count this shows that
    // the cursor did not start over.
    QCOMPARE(rest.at(rest.rowCount() - 1, 0).toString(), QStringLiteral("250"));
    // The database is shared, so the table must not stay behind for the other tests.
    exec(*c, "DROP TABLE MANY");
}

// Session settings are not part of a transaction: a rollback takes back the inserted row but must
// leave the date format, module and action as they were set after it.
void tst_LogonPath::settingInsideATransaction()
{
    auto c = m_db->connect();
    exec(*c, "CREATE TABLE TXN_T (N NUMBER)");
    // This insert opens the transaction in which the settings below are changed.
    exec(*c, "INSERT INTO TXN_T VALUES (1)");
    exec(*c, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'");
    exec(*c, "BEGIN dbms_application_info.set_module('m1', 'a1'); END;");
    QCOMPARE(one(*c, "SELECT MODULE || '/' || ACTION FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"), QStringLiteral("m1/a1"));
    exec(*c, "ROLLBACK");
    // The row is gone, the settings stay.
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM TXN_T"), QStringLiteral("0"));
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"), QStringLiteral("DD.MM.YYYY"));
    QCOMPARE(one(*c, "SELECT MODULE || '/' || ACTION FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"), QStringLiteral("m1/a1"));
    // Outside a transaction the same.
    exec(*c, "BEGIN dbms_application_info.set_module('m2', NULL); END;");
    // NVL makes the cleared action visible: "m2/-" shows that NULL replaced the earlier a1.
    QCOMPARE(one(*c, "SELECT MODULE || '/' || NVL(ACTION, '-') FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"), QStringLiteral("m2/-"));
    // Changing the module must update the session's row, not add another.
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM V$SESSION"), QStringLiteral("1"));
    exec(*c, "DROP TABLE TXN_T");
}

// Each script runs between the logon and the final reads. The scripts differ in where a settings
// view is first read: not at all, inside a transaction that is rolled back or committed, after a
// savepoint, or around a failing statement.
void tst_LogonPath::settingsAtFirstRead_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::newRow("nothing changed") << QStringList{};
    QTest::newRow("settings changed") << QStringList{
        "ALTER SESSION SET NLS_SORT = 'BINARY_CI'", "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'",
        "BEGIN dbms_application_info.set_module('m', 'a'); END;"};
    // The transaction is still open when the final reads begin; run() rolls it back between its
    // two passes.
    QTest::newRow("changed inside an open transaction") << QStringList{
        "INSERT INTO SCOTT.LOG_T VALUES (1)", "ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"};
    // The first read happens inside the transaction that ROLLBACK undoes. The views must still be
    // readable afterwards and show the NLS_COMP set in between.
    QTest::newRow("read inside a transaction rolled back") << QStringList{
        "INSERT INTO SCOTT.LOG_T VALUES (1)", "SELECT COUNT(*) FROM NLS_SESSION_PARAMETERS",
        "ALTER SESSION SET NLS_COMP = 'LINGUISTIC'", "SELECT COUNT(*) FROM V$VERSION", "ROLLBACK"};
    // V$PARAMETER is first read after the savepoint, so going back to S1 covers that read as well
    // as the second insert. The changed NLS_SORT must remain.
    QTest::newRow("read after a savepoint rolled back to") << QStringList{
        "INSERT INTO SCOTT.LOG_T VALUES (1)", "SAVEPOINT S1", "SELECT COUNT(*) FROM V$PARAMETER",
        "ALTER SESSION SET NLS_SORT = 'BINARY_CI'", "INSERT INTO SCOTT.LOG_T VALUES (2)", "ROLLBACK TO S1"};
    // The second insert repeats the key 1 and fails. The transaction goes on, and one more view is
    // first read after the failure.
    QTest::newRow("failed statement after the read") << QStringList{
        "INSERT INTO SCOTT.LOG_T VALUES (1)", "SELECT COUNT(*) FROM NLS_INSTANCE_PARAMETERS",
        "INSERT INTO SCOTT.PK_T VALUES (1)", "SELECT COUNT(*) FROM V$PARAMETER_VALID_VALUES"};
    // The committed row is deleted and that is committed too. Otherwise it would still be in LOG_T
    // for the second run, whose row count would then differ.
    QTest::newRow("read, then commit") << QStringList{
        "INSERT INTO SCOTT.LOG_T VALUES (1)", "SELECT COUNT(*) FROM V$NLS_PARAMETERS", "COMMIT",
        "DELETE FROM SCOTT.LOG_T", "COMMIT", "ALTER SESSION SET NLS_DATE_FORMAT = 'RR-MM-DD'"};
}

// Runs the same script in two sessions that differ only in when the settings views are first read,
// and requires identical output. This way the expected values need not be spelled out.
void tst_LogonPath::settingsAtFirstRead()
{
    QFETCH(QStringList, script);
    // The first session reads every view of its settings right after its logon, the second
    // only where the script does.
    const auto run = [&](bool readFirst) {
        // The connection closes when the lambda returns, so the two sessions do not overlap and
        // V$SESSION is read under the same conditions in both.
        auto c = m_db->connect();
        QStringList out;
        // The results of these early reads are dropped; only the fact that the views have been
        // read matters.
        if (readFirst)
            for (const char *q : kSettingsQueries)
                rows(*c, QString::fromLatin1(q));
        // Results and error texts are recorded with their statement, so a difference inside the
        // script is caught as well as one in the final state.
        for (const QString &st : script)
            out << st + QStringLiteral(" -> ") + rows(*c, st).join(QLatin1Char(','));
        for (const char *q : kSettingsQueries)
            out << rows(*c, QString::fromLatin1(q));
        // Ends whatever transaction the script left open. The second pass then shows that the
        // settings outlast the rollback, while uncommitted rows of LOG_T are gone.
        exec(*c, "ROLLBACK");
        for (const char *q : kSettingsQueries)
            out << rows(*c, QString::fromLatin1(q));
        return out;
    };
    const QStringList atOnce = run(true);
    const QStringList later = run(false);
    QCOMPARE(later, atOnce);
    // Guards against two runs that agree only because both show nothing. The session's parameters
    // and V$NLS_PARAMETERS should each list the date format in both passes, which makes four
    // lines.
    QVERIFY(atOnce.filter(QStringLiteral("NLS_DATE_FORMAT=")).size() >= 4);
    // Only the duplicate key fails.
    const qsizetype failing = script.contains(QStringLiteral("INSERT INTO SCOTT.PK_T VALUES (1)")) ? 1 : 0;
    // An error in any script statement or settings query would count here, so two runs that fail
    // alike do not pass.
    QCOMPARE(atOnce.filter(QStringLiteral("ERR ")).size(), failing);
}

void tst_LogonPath::dictionaryColumns()
{
    // The columns and declared types the session takes for each dictionary view are those a
    // query of all its columns shows.
    auto c = m_db->connect();
    QStringList names = rows(*c, "SELECT TABLE_NAME FROM DICTIONARY");
    QVERIFY(names.size() > 50);
    names << QStringLiteral("V_$SESSION") << QStringLiteral("V_$PARAMETER");
    // Uses the engine's session directly, because the test needs its column lists and its SQLite
    // handle.
    oda::embedded::Session s(m_db->name(), oda::embedded::DatabaseFile(m_db->name()), QStringLiteral("SCOTT"),
                             QStringLiteral("tiger"));
    s.logon(QStringLiteral("SCOTT"), QStringLiteral("tiger"), nullptr);
    int compared = 0;
    for (const QString &name : std::as_const(names)) {
        QString canonical;
        // Names that are not dictionary views of the engine are skipped; for the others the call
        // also fills in the canonical name used below.
        if (!oda::embedded::IsDictionaryView(name, canonical))
            continue;
        std::vector<QString> types;
        const QStringList cols = s.dictColumns(canonical, &types);
        // LIMIT 0 is enough: column names and declared types are known once the statement is
        // prepared, and no row is ever fetched.
        oda::embedded::SqlStmt q(s.db(), QStringLiteral("SELECT * FROM temp.") + oda::embedded::PhysicalName(QStringLiteral("SYS"), canonical)
                                             + QStringLiteral(" LIMIT 0"));
        QStringList wantCols;
        std::vector<QString> wantTypes;
        for (int i = 0; i < sqlite3_column_count(q.handle()); ++i) {
            wantCols << QString::fromUtf8(sqlite3_column_name(q.handle(), i));
            // SQLite gives a null pointer for a column without a declared type, such as an
            // expression. It becomes a null QString, which compares equal to an empty one.
            const char *d = sqlite3_column_decltype(q.handle(), i);
            wantTypes.push_back(d ? QString::fromUtf8(d) : QString());
        }
        QVERIFY2(cols == wantCols, qPrintable(canonical));
        QVERIFY2(types == wantTypes, qPrintable(canonical + QStringLiteral(": ") + QStringList(types.begin(), types.end()).join(QLatin1Char(','))
                                                + QStringLiteral(" / ") + QStringList(wantTypes.begin(), wantTypes.end()).join(QLatin1Char(','))));
        ++compared;
    }
    // Without this check the test would pass even if every name had been skipped.
    QVERIFY(compared > 50);
}

// The names are those of objects in the SQLite file itself: ora_columns_id is an index, the other
// two are tables.
void tst_LogonPath::olderDatabaseCompleted_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::newRow("column-order index") << QStringList{"ora_columns_id"};
    QTest::newRow("temporary tables' durations") << QStringList{"ora_temp_tables"};
    QTest::newRow("rows' SCNs") << QStringList{"ora_rowscn"};
    QTest::newRow("all three") << QStringList{"ora_columns_id", "ora_temp_tables", "ora_rowscn"};
}

// Removes objects straight from the SQLite file, then logs on and expects them back and working.
// The data rows depend on each other: the last one drops all three without IF EXISTS, so the
// earlier logons must have restored what their rows had dropped.
void tst_LogonPath::olderDatabaseCompleted()
{
    QFETCH(QStringList, dropped);
    const QByteArray file = oda::embedded::DatabaseFile(m_db->name()).toUtf8();
    // Looks in the file through a handle of its own that is closed again before returning, so it
    // sees only what is really stored and holds no lock afterwards. One query serves both kinds of
    // object, since sqlite_master lists tables and indexes alike.
    const auto schemaHas = [&](const QString &name) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        const bool has = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return has;
    };
    {
        // As a file of an older release has it.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        for (const QString &d : std::as_const(dropped)) {
            // SQLite drops an index and a table with different statements, and a name cannot be a
            // bound parameter, so the text is put together here.
            const QByteArray sql = (d == QLatin1String("ora_columns_id") ? QStringLiteral("DROP INDEX ") : QStringLiteral("DROP TABLE ")).toUtf8() + d.toUtf8();
            QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    // Confirms that the objects are really gone; otherwise finding them at the end would prove
    // nothing.
    for (const QString &d : std::as_const(dropped))
        QVERIFY(!schemaHas(d));
    {
        auto c = m_db->connect();
        QCOMPARE(one(*c, "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LOG_T'"), QStringLiteral("1"));
        // Exercises the stored durations: ON COMMIT PRESERVE ROWS must come back from USER_TABLES
        // as SYS$SESSION.
        exec(*c, "CREATE GLOBAL TEMPORARY TABLE GTT_T (N NUMBER) ON COMMIT PRESERVE ROWS");
        QCOMPARE(one(*c, "SELECT DURATION FROM USER_TABLES WHERE TABLE_NAME = 'GTT_T'"), QStringLiteral("SYS$SESSION"));
        exec(*c, "DROP TABLE GTT_T");
        exec(*c, "INSERT INTO LOG_T VALUES (42)");
        exec(*c, "COMMIT");
        // The CASE has no ELSE, so a missing or zero SCN would give NULL instead of 'scn'.
        QCOMPARE(one(*c, "SELECT CASE WHEN ORA_ROWSCN > 0 THEN 'scn' END FROM LOG_T WHERE N = 42"), QStringLiteral("scn"));
        // LOG_T must be empty again for the next data row and for other tests that count its rows.
        exec(*c, "DELETE FROM LOG_T");
        exec(*c, "COMMIT");
    }
    // Checked after the session has closed, so the objects must have been stored in the file and
    // not just in that session.
    for (const QString &d : std::as_const(dropped))
        QVERIFY2(schemaHas(d), qPrintable(d));
}

// There is no column for the expected text, since the test derives it from the input. The inputs
// sit at the edges of the pattern: lower case, a leading digit, a missing space, a missing name
// and an alias that is already quoted.
void tst_LogonPath::aliasQuoting_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain") << "SELECT a AS OWNER, b AS TABLE_NAME FROM t";
    QTest::newRow("keyword alias") << "SELECT d AS DEFERRABLE, t AS TEMPORARY FROM x";
    QTest::newRow("name chars") << "SELECT s AS SERIAL#, x AS V$X, y AS A_1, z AS Z9 FROM q";
    QTest::newRow("quoted already") << "SELECT a AS \"OWNER\" FROM t";
    QTest::newRow("lower case") << "SELECT a AS owner, b as NAME FROM t";
    // The pattern knows nothing of SQL, so the type in the CAST is quoted like an alias: CAST(x AS
    // "NUMBER") AS "N".
    QTest::newRow("cast") << "SELECT CAST(x AS NUMBER) AS N FROM t";
    QTest::newRow("at the end") << "SELECT a AS B";
    QTest::newRow("AS at the end") << "SELECT a AS ";
    QTest::newRow("digit first") << "SELECT a AS 1X FROM t";
    // The first AS has no space before it and stays as it is. The second has two, of which the
    // nearer one is enough, so only Y is quoted.
    QTest::newRow("no space before") << "SELECT (a)AS X, b  AS Y FROM t";
    // Text inside a literal is changed too, giving 'x AS "Y"' AS "Z".
    QTest::newRow("in a literal") << "SELECT 'x AS Y' AS Z FROM t";
    QTest::newRow("empty") << "";
}

// QuoteAliases() must give exactly what the regular expression gives, including the places where
// that changes something other than a column alias.
void tst_LogonPath::aliasQuoting()
{
    QFETCH(QString, sql);
    // The pattern the views were quoted with before.
    QString expected = sql;
    // The name must start with a capital letter and runs as far as capitals, digits, _, # and $
    // go, so " AS SERIAL#," becomes " AS "SERIAL#",".
    expected.replace(QRegularExpression(QStringLiteral(" AS ([A-Z][A-Z0-9_#$]*)")), QStringLiteral(" AS \"\\1\""));
    QCOMPARE(oda::embedded::QuoteAliases(sql), expected);
}

QTEST_GUILESS_MAIN(tst_LogonPath)
#include "tst_logonpath.moc"
