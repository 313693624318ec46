// Faults users reported: breaks that hit other cursors, DDL refused as busy right after DDL,
// column default texts, length semantics, the natural order of the dictionary views, and
// dictionary views first read inside a transaction that is then rolled back.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

const char *kSmall = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10));
INSERT INTO SCOTT.T VALUES (1, 'A');
INSERT INTO SCOTT.T VALUES (2, 'B');
INSERT INTO SCOTT.T VALUES (3, 'C');
CREATE TABLE SCOTT.Z (ZETA NUMBER, ALPHA NUMBER, MID NUMBER);
)";

} // namespace

class tst_Fixes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSmall, QStringLiteral("FIXES"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void breakWithoutRunningStatement();
    void breakHitsOnlyTheRunningStatement();
    void ddlRightAfterDdl_data();
    void ddlRightAfterDdl();
    void defaultText_data();
    void defaultText();
    void lengthSemantics();
    void dictionaryNaturalOrder_data();
    void dictionaryNaturalOrder();
    void dictionaryViewsOutliveRollbacks_data();
    void dictionaryViewsOutliveRollbacks();
    void dictionaryViewMadeWhileACursorIsOpen();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

// Opens a cursor on T and fetches its first row.
static std::unique_ptr<oda::IStatement> openCursor(oda::IConnection &c, oda::RowBlock &rb)
{
    auto st = c.createStatement();
    st->prepare("SELECT ID FROM T ORDER BY ID");
    std::vector<oda::BindParam> none;
    st->execute(none);
    st->fetch(rb, 1);
    return st;
}

void tst_Fixes::breakWithoutRunningStatement()
{
    oda::RowBlock rb;
    auto st = openCursor(*m_c, rb);
    QCOMPARE(rb.rowCount(), 1);
    m_c->breakExecution(); // nothing runs: must not be remembered
    QCOMPARE(one(*m_c, "SELECT count(*) FROM T"), QStringLiteral("3"));
    QString got;
    try {
        st->fetch(rb, 10);
        got = QString::number(rb.rowCount());
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    QCOMPARE(got, QStringLiteral("3"));
}

void tst_Fixes::breakHitsOnlyTheRunningStatement()
{
    oda::RowBlock rb;
    auto open = openCursor(*m_c, rb);
    auto st = m_c->createStatement();
    st->prepare("SELECT count(*) FROM T a, T b, T c, T d, T e, T f, T g, T h, T i, T j, T k, T l, T m, T n, T o");
    std::atomic<bool> done{false};
    std::thread t([&] {
        while (!done) {
            m_c->breakExecution();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QString got;
    try {
        std::vector<oda::BindParam> none;
        st->execute(none);
        got = "finished";
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    done = true;
    t.join();
    QCOMPARE(got, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // The interrupt is gone: the other cursor goes on, new statements run.
    QString rest;
    try {
        open->fetch(rb, 10);
        rest = QString::number(rb.rowCount());
    } catch (const oda::EOraError &e) {
        rest = e.Message();
    }
    QCOMPARE(rest, QStringLiteral("3"));
    QCOMPARE(one(*m_c, "SELECT count(*) FROM T a, T b"), QStringLiteral("9"));
}

void tst_Fixes::ddlRightAfterDdl_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::newRow("create, drop") << QStringList{"CREATE TABLE D1 (A NUMBER)", "DROP TABLE D1"};
    QTest::newRow("create, insert, drop") << QStringList{"CREATE TABLE D2 (A NUMBER)", "INSERT INTO D2 VALUES (1)", "COMMIT", "DROP TABLE D2"};
    QTest::newRow("create with key, drop purge") << QStringList{"CREATE TABLE D3 (A NUMBER PRIMARY KEY, B VARCHAR2(5) DEFAULT 'x')", "DROP TABLE D3 PURGE"};
    QTest::newRow("identity, drop") << QStringList{"CREATE TABLE D7 (A NUMBER GENERATED AS IDENTITY, B VARCHAR2(3) NOT NULL)", "DROP TABLE D7"};
    QTest::newRow("foreign key, drop") << QStringList{"CREATE TABLE D8 (A NUMBER REFERENCES T, B NUMBER CHECK (B > 1))", "DROP TABLE D8"};
    QTest::newRow("index, comment, drop") << QStringList{"CREATE TABLE D10 (A NUMBER)", "CREATE INDEX D10_IX ON D10 (A)",
                                                         "COMMENT ON TABLE D10 IS 'x'", "DROP TABLE D10"};
    QTest::newRow("read, drop") << QStringList{"CREATE TABLE D11 (A NUMBER)", "SELECT * FROM D11", "DROP TABLE D11"};
    QTest::newRow("add, drop constraint") << QStringList{"CREATE TABLE D4 (A NUMBER, B NUMBER)",
                                                         "ALTER TABLE D4 ADD CONSTRAINT D4_UQ UNIQUE (A)",
                                                         "ALTER TABLE D4 DROP CONSTRAINT D4_UQ", "DROP TABLE D4"};
    QTest::newRow("add, drop check") << QStringList{"CREATE TABLE D5 (A NUMBER)",
                                                    "ALTER TABLE D5 ADD CONSTRAINT D5_CK CHECK (A > 0)",
                                                    "ALTER TABLE D5 DROP CONSTRAINT D5_CK", "INSERT INTO D5 VALUES (-1)",
                                                    "ROLLBACK", "DROP TABLE D5"};
    QTest::newRow("add, drop a column of a table with a check") << QStringList{"CREATE TABLE D12 (A NUMBER CHECK (A > 0))",
                                                                         "ALTER TABLE D12 ADD (B VARCHAR2(5))",
                                                                         "ALTER TABLE D12 DROP COLUMN B", "INSERT INTO D12 VALUES (1)",
                                                                         "ROLLBACK", "DROP TABLE D12"};
    QTest::newRow("drop a child, write the parent") << QStringList{"CREATE TABLE D13 (A NUMBER PRIMARY KEY)",
                                                                   "CREATE TABLE D14 (A NUMBER REFERENCES D13)", "DROP TABLE D14",
                                                                   "INSERT INTO D13 VALUES (1)", "UPDATE D13 SET A = 2",
                                                                   "DELETE FROM D13", "DROP TABLE D13"};
    QTest::newRow("add, drop foreign key") << QStringList{"CREATE TABLE D6 (A NUMBER CONSTRAINT D6_FK REFERENCES T)",
                                                          "ALTER TABLE D6 DROP CONSTRAINT D6_FK",
                                                          "ALTER TABLE D6 ADD CONSTRAINT D6_FK FOREIGN KEY (A) REFERENCES T",
                                                          "ALTER TABLE D6 DROP CONSTRAINT D6_FK", "DROP TABLE D6"};
}

void tst_Fixes::ddlRightAfterDdl()
{
    QFETCH(QStringList, script);
    auto c = m_db->connect();
    for (const QString &sql : script)
        QVERIFY2(error(*c, sql) == QLatin1String("ok"), qPrintable(sql + QStringLiteral(": ") + error(*c, sql)));
    // The same again through one statement object, as a SQL page runs a script.
    auto st = c->createStatement();
    for (const QString &sql : script) {
        QString got = QStringLiteral("ok");
        try {
            st->prepare(sql);
            std::vector<oda::BindParam> none;
            st->execute(none);
        } catch (const oda::EOraError &e) {
            got = e.Message();
        }
        QVERIFY2(got == QLatin1String("ok"), qPrintable(sql + QStringLiteral(": ") + got));
    }
}

void tst_Fixes::defaultText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing blanks") << "C DATE DEFAULT SYSDATE  NOT NULL" << "SYSDATE  ";
    QTest::newRow("null") << "C NUMBER DEFAULT NULL , D NUMBER" << "NULL ";
    QTest::newRow("null at end") << "C NUMBER DEFAULT NULL" << "NULL";
    QTest::newRow("literal") << "C VARCHAR2(5) DEFAULT 'x'" << "'x'";
    QTest::newRow("expression as written") << "C NUMBER DEFAULT (1 +  2) CHECK (C > 0)" << "(1 +  2) ";
}

void tst_Fixes::defaultText()
{
    QFETCH(QString, column);
    QFETCH(QString, expected);
    exec(*m_c, "CREATE TABLE DEF_T (" + column + ")");
    const QString got = one(*m_c, "SELECT DATA_DEFAULT FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'DEF_T' AND COLUMN_NAME = 'C'");
    const QString len = one(*m_c, "SELECT DEFAULT_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'DEF_T' AND COLUMN_NAME = 'C'");
    exec(*m_c, "DROP TABLE DEF_T");
    QCOMPARE(got, expected);
    QCOMPARE(len, QString::number(expected.size()));
}

void tst_Fixes::lengthSemantics()
{
    auto c = m_db->connect();
    exec(*c, "ALTER SESSION SET NLS_LENGTH_SEMANTICS = char");
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_LENGTH_SEMANTICS'"), QStringLiteral("CHAR"));
    exec(*c, "CREATE TABLE LS1 (A VARCHAR2(10), B VARCHAR2(10 BYTE), C CHAR(3))");
    QCOMPARE(rows(*c, "SELECT COLUMN_NAME, CHAR_USED, CHAR_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LS1' ORDER BY COLUMN_ID"),
             (QStringList{"A|C|10", "B|B|10", "C|C|3"}));
    exec(*c, "ALTER SESSION SET NLS_LENGTH_SEMANTICS = byte");
    exec(*c, "CREATE TABLE LS2 (A VARCHAR2(10))");
    QCOMPARE(one(*c, "SELECT CHAR_USED FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LS2'"), QStringLiteral("B"));
    exec(*c, "DROP TABLE LS1");
    exec(*c, "DROP TABLE LS2");

    // The instance parameter follows ALTER SYSTEM, and new sessions start with it.
    QCOMPARE(one(*c, "SELECT VALUE FROM NLS_INSTANCE_PARAMETERS WHERE PARAMETER = 'NLS_LENGTH_SEMANTICS'"), QStringLiteral("BYTE"));
    oda::embedded::RunAdminScript(m_db->name(), QStringLiteral("ALTER SYSTEM SET NLS_LENGTH_SEMANTICS = CHAR SCOPE = BOTH;"));
    auto d = m_db->connect();
    QCOMPARE(one(*d, "SELECT VALUE FROM NLS_INSTANCE_PARAMETERS WHERE PARAMETER = 'NLS_LENGTH_SEMANTICS'"), QStringLiteral("CHAR"));
    QCOMPARE(one(*d, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_length_semantics'"), QStringLiteral("CHAR"));
    QCOMPARE(one(*d, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_LENGTH_SEMANTICS'"), QStringLiteral("CHAR"));
    oda::embedded::RunAdminScript(m_db->name(), QStringLiteral("ALTER SYSTEM SET NLS_LENGTH_SEMANTICS = 'BYTE';"));
    QCOMPARE(one(*m_db->connect(), "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_length_semantics'"), QStringLiteral("BYTE"));
    QCOMPARE(error(*d, "ALTER SYSTEM SET NLS_LENGTH_SEMANTICS = CHAR"), QStringLiteral("ORA-01031: insufficient privileges"));

    // A database may be created with it.
    oda::embedded::CreateDatabase(QStringLiteral("FIXES_CHAR"),
                                  QStringLiteral("ALTER SYSTEM SET NLS_LENGTH_SEMANTICS = CHAR;\n") + QString::fromUtf8(kSmall), fastOptions());
    oda::embedded::RunAdminScript(QStringLiteral("FIXES_CHAR"), QStringLiteral("CREATE TABLE SCOTT.LS3 (A VARCHAR2(4));"));
    oda::ConnectParams p;
    p.server = QStringLiteral("FIXES_CHAR");
    p.userName = QStringLiteral("scott");
    p.password = QStringLiteral("tiger");
    auto e = oda::CreateDriver(QStringLiteral("embedded"))->connect(p);
    QCOMPARE(one(*e, "SELECT VALUE FROM NLS_INSTANCE_PARAMETERS WHERE PARAMETER = 'NLS_LENGTH_SEMANTICS'"), QStringLiteral("CHAR"));
    QCOMPARE(one(*e, "SELECT CHAR_USED FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LS3'"), QStringLiteral("C"));
}

void tst_Fixes::dictionaryNaturalOrder_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain view") << "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'Z'"
                                << QStringList{"ZETA", "ALPHA", "MID"};
    QTest::newRow("all view") << "SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'Z'"
                              << QStringList{"ZETA", "ALPHA", "MID"};
    QTest::newRow("joined") << "SELECT c.COLUMN_NAME FROM ALL_TAB_COLUMNS c, ALL_TABLES t WHERE t.OWNER = c.OWNER"
                               " AND t.TABLE_NAME = c.TABLE_NAME AND c.OWNER = 'SCOTT' AND c.TABLE_NAME = 'Z'"
                            << QStringList{"ZETA", "ALPHA", "MID"};
    QTest::newRow("joined with objects") << "SELECT c.COLUMN_NAME FROM ALL_OBJECTS o JOIN ALL_TAB_COLUMNS c ON c.OWNER = o.OWNER"
                                            " AND c.TABLE_NAME = o.OBJECT_NAME WHERE o.OWNER = 'SCOTT' AND o.OBJECT_NAME = 'Z'"
                                         << QStringList{"ZETA", "ALPHA", "MID"};
    QTest::newRow("tables of a schema") << "SELECT c.TABLE_NAME || '.' || c.COLUMN_NAME FROM ALL_TAB_COLUMNS c, ALL_TABLES t"
                                           " WHERE t.OWNER = c.OWNER AND t.TABLE_NAME = c.TABLE_NAME AND c.OWNER = 'SCOTT'"
                                        << QStringList{"T.ID", "T.NAME", "Z.ZETA", "Z.ALPHA", "Z.MID"};
}

void tst_Fixes::dictionaryNaturalOrder()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, sql), expected);
}

// A dictionary view is made when a statement first reads it; made inside a transaction, it must
// still be there after the transaction or a savepoint is rolled back, also for a statement
// prepared before.
void tst_Fixes::dictionaryViewsOutliveRollbacks_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("rowsAfter");
    QTest::newRow("rollback") << QStringList{"INSERT INTO T VALUES (10, 'X')"} << "ROLLBACK" << "3";
    QTest::newRow("rollback to a savepoint")
        << QStringList{"INSERT INTO T VALUES (10, 'X')", "SAVEPOINT S"} << "ROLLBACK TO SAVEPOINT S" << "4";
    QTest::newRow("a failing block")
        << QStringList{"INSERT INTO T VALUES (10, 'X')"}
        << "BEGIN FOR r IN (SELECT * FROM USER_INDEXES) LOOP NULL; END LOOP;"
           " RAISE_APPLICATION_ERROR(-20001, 'stop'); END;"
        << "4";
}

void tst_Fixes::dictionaryViewsOutliveRollbacks()
{
    QFETCH(QStringList, before);
    QFETCH(QString, undo);
    QFETCH(QString, rowsAfter);
    auto c = m_db->connect();
    for (const QString &sql : before)
        QCOMPARE(error(*c, sql), QStringLiteral("ok"));
    // USER_CONSTRAINTS is made from ALL_CONSTRAINTS: both are made here.
    auto st = c->createStatement();
    st->prepare(QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'T'"));
    const auto count = [&] {
        std::vector<oda::BindParam> none;
        st->execute(none);
        oda::RowBlock rb;
        while (st->fetch(rb, 10) > 0) {
        }
        return rb.rowCount() == 1 ? rb.at(0, 0).toString() : QStringLiteral("<no row>");
    };
    QCOMPARE(count(), QStringLiteral("1"));
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'T'"), QStringLiteral("1"));
    error(*c, undo);
    QCOMPARE(count(), QStringLiteral("1"));
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM ALL_CONSTRAINTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'T'"), QStringLiteral("1"));
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'T'"), QStringLiteral("1"));
    QCOMPARE(one(*c, "SELECT COUNT(*) FROM T"), rowsAfter);
}

// The first read of a dictionary view inside a cursor loop makes the view while the loop's
// query is open: the loop goes on over all its rows.
void tst_Fixes::dictionaryViewMadeWhileACursorIsOpen()
{
    auto c = m_db->connect();
    QCOMPARE(error(*c, "CREATE TABLE LOG (ID NUMBER, N NUMBER)"), QStringLiteral("ok"));
    QCOMPARE(error(*c, "DECLARE cnt NUMBER; BEGIN FOR r IN (SELECT ID FROM T ORDER BY ID) LOOP"
                       " EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM USER_SEQUENCES' INTO cnt;"
                       " INSERT INTO LOG VALUES (r.ID, cnt); END LOOP; END;"),
             QStringLiteral("ok"));
    // Counted on a connection of its own, so that this one makes the view inside the loop.
    const QString n = one(*m_db->connect(), "SELECT COUNT(*) FROM USER_SEQUENCES");
    QCOMPARE(rows(*c, "SELECT ID, N FROM LOG ORDER BY ID"), (QStringList{"1|" + n, "2|" + n, "3|" + n}));
}

QTEST_GUILESS_MAIN(tst_Fixes)
#include "tst_fixes.moc"
