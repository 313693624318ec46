// Hierarchical queries: START WITH / CONNECT BY walked depth-first, the pseudo-columns, loops,
// and the WHERE clause applied after the walk.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

const char *kTree = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), MGR NUMBER(4), SAL NUMBER(7,2));
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', NULL, 5000);
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 7839, 2975);
INSERT INTO SCOTT.EMP VALUES (7698, 'BLAKE', 7839, 2850);
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 7698, 1600);
INSERT INTO SCOTT.EMP VALUES (7521, 'WARD', 7698, 1250);
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 7566, 800);
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME, MGR FROM SCOTT.EMP;
CREATE TABLE SCOTT.LOOPY (ID NUMBER, PARENT NUMBER);
INSERT INTO SCOTT.LOOPY VALUES (1, 3);
INSERT INTO SCOTT.LOOPY VALUES (2, 1);
INSERT INTO SCOTT.LOOPY VALUES (3, 2);
INSERT INTO SCOTT.LOOPY VALUES (4, 3);
)";

const QString kWalk = QStringLiteral(" START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR");

} // namespace

class tst_Hierarchy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kTree, QStringLiteral("HIER"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void walk_data();
    void walk();
    void errors_data();
    void errors();
    void binds();
    void seesUncommittedRows();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Hierarchy::walk_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("depth-first, siblings as stored") << "SELECT ENAME, LEVEL FROM EMP" + kWalk
        << QStringList{"KING|1", "JONES|2", "SMITH|3", "BLAKE|2", "ALLEN|3", "WARD|3"};
    QTest::newRow("order siblings by") << "SELECT ENAME FROM EMP" + kWalk + " ORDER SIBLINGS BY ENAME"
        << QStringList{"KING", "BLAKE", "ALLEN", "WARD", "JONES", "SMITH"};
    QTest::newRow("order siblings by desc") << "SELECT ENAME FROM EMP" + kWalk + " ORDER SIBLINGS BY SAL DESC"
        << QStringList{"KING", "JONES", "SMITH", "BLAKE", "ALLEN", "WARD"};
    QTest::newRow("order by replaces the walk order") << "SELECT ENAME, LEVEL FROM EMP" + kWalk + " ORDER BY LEVEL DESC, ENAME"
        << QStringList{"ALLEN|3", "SMITH|3", "WARD|3", "BLAKE|2", "JONES|2", "KING|1"};
    QTest::newRow("sys_connect_by_path") << "SELECT SYS_CONNECT_BY_PATH(ENAME, '/') P FROM EMP" + kWalk + " ORDER SIBLINGS BY ENAME"
        << QStringList{"/KING", "/KING/BLAKE", "/KING/BLAKE/ALLEN", "/KING/BLAKE/WARD", "/KING/JONES", "/KING/JONES/SMITH"};
    QTest::newRow("root and leaf") << "SELECT ENAME, CONNECT_BY_ROOT ENAME, CONNECT_BY_ISLEAF FROM EMP START WITH MGR = 7839 "
                                      "CONNECT BY PRIOR EMPNO = MGR ORDER SIBLINGS BY ENAME"
        << QStringList{"BLAKE|BLAKE|0", "ALLEN|BLAKE|1", "WARD|BLAKE|1", "JONES|JONES|0", "SMITH|JONES|1"};
    QTest::newRow("prior in the select list") << "SELECT ENAME, PRIOR ENAME FROM EMP" + kWalk + " ORDER SIBLINGS BY ENAME"
        << QStringList{"KING|~", "BLAKE|KING", "ALLEN|BLAKE", "WARD|BLAKE", "JONES|KING", "SMITH|JONES"};
    QTest::newRow("where filters after the walk") << "SELECT ENAME, LEVEL FROM EMP WHERE SAL < 2000" + kWalk
        << QStringList{"SMITH|3", "ALLEN|3", "WARD|3"};
    QTest::newRow("bottom-up") << "SELECT ENAME, LEVEL FROM EMP START WITH ENAME = 'SMITH' CONNECT BY EMPNO = PRIOR MGR"
        << QStringList{"SMITH|1", "JONES|2", "KING|3"};
    QTest::newRow("connect by before start with") << "SELECT ENAME FROM EMP CONNECT BY PRIOR EMPNO = MGR START WITH ENAME = 'JONES'"
        << QStringList{"JONES", "SMITH"};
    QTest::newRow("level in connect by") << "SELECT ENAME FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR AND LEVEL <= 2"
        << QStringList{"KING", "JONES", "BLAKE"};
    QTest::newRow("leaf where the condition stops the walk")
        << "SELECT ENAME, CONNECT_BY_ISLEAF FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR AND SAL > 1500"
        << QStringList{"KING|0", "JONES|1", "BLAKE|0", "ALLEN|1"};
    QTest::newRow("every row a root") << "SELECT COUNT(*) FROM EMP CONNECT BY PRIOR EMPNO = MGR" << QStringList{"14"};
    QTest::newRow("view") << "SELECT ENAME, LEVEL FROM EMP_V START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR AND LEVEL < 3"
        << QStringList{"KING|1", "JONES|2", "BLAKE|2"};
    QTest::newRow("select star hides the walk") << "SELECT * FROM EMP_V START WITH ENAME = 'BLAKE' CONNECT BY PRIOR EMPNO = MGR"
        << QStringList{"7698|BLAKE|7839", "7499|ALLEN|7698", "7521|WARD|7698"};
    QTest::newRow("inline view") << "SELECT e.ENAME, LEVEL FROM (SELECT EMPNO, ENAME, MGR FROM EMP WHERE ENAME <> 'BLAKE') e" + kWalk
        << QStringList{"KING|1", "JONES|2", "SMITH|3"};
    QTest::newRow("inline view without alias") << "SELECT ENAME FROM (SELECT * FROM EMP WHERE SAL > 1000)" + kWalk + " ORDER SIBLINGS BY ENAME"
        << QStringList{"KING", "BLAKE", "ALLEN", "WARD", "JONES"};
    QTest::newRow("qualified columns and alias") << "SELECT x.ENAME FROM EMP x START WITH x.ENAME = 'BLAKE' CONNECT BY PRIOR x.EMPNO = x.MGR ORDER SIBLINGS BY x.ENAME DESC"
        << QStringList{"BLAKE", "WARD", "ALLEN"};
    QTest::newRow("rownum counts walked rows") << "SELECT ENAME FROM EMP WHERE ROWNUM <= 2" + kWalk << QStringList{"KING", "JONES"};
    QTest::newRow("rowid of a walked row") << "SELECT ENAME FROM EMP WHERE ROWID = (SELECT ROWID FROM EMP WHERE LEVEL = 3 AND MGR = 7566" + kWalk + ")"
        << QStringList{"SMITH"};
    QTest::newRow("row generator") << "SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3" << QStringList{"1", "2", "3"};
    QTest::newRow("in a subquery") << "SELECT COUNT(*) FROM EMP WHERE EMPNO IN (SELECT EMPNO FROM EMP START WITH ENAME = 'BLAKE' CONNECT BY PRIOR EMPNO = MGR)"
        << QStringList{"3"};
    QTest::newRow("grouped by level") << "SELECT LEVEL, COUNT(*) FROM EMP" + kWalk + " GROUP BY LEVEL ORDER BY 1"
        << QStringList{"1|1", "2|2", "3|3"};
    QTest::newRow("nocycle stops at the loop") << "SELECT ID, LEVEL, CONNECT_BY_ISCYCLE FROM LOOPY START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID = PARENT"
        << QStringList{"1|1|0", "2|2|0", "3|3|1", "4|4|0"};
    QTest::newRow("nocycle path") << "SELECT SYS_CONNECT_BY_PATH(ID, '>') FROM LOOPY WHERE CONNECT_BY_ISLEAF = 1 START WITH ID = 2 CONNECT BY NOCYCLE PRIOR ID = PARENT"
        << QStringList{">2>3>4"};
}

void tst_Hierarchy::walk()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, sql), expected);
}

void tst_Hierarchy::errors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("loop") << "SELECT ID FROM LOOPY START WITH ID = 1 CONNECT BY PRIOR ID = PARENT"
                          << "ORA-01436: CONNECT BY loop in user data";
    QTest::newRow("loop with every row a root") << "SELECT COUNT(*) FROM LOOPY CONNECT BY PRIOR ID = PARENT"
                                                << "ORA-01436: CONNECT BY loop in user data";
    QTest::newRow("level without connect by") << "SELECT LEVEL FROM EMP"
                                              << "ORA-01788: CONNECT BY clause required in this query block";
    QTest::newRow("start with alone") << "SELECT ENAME FROM EMP START WITH MGR IS NULL"
                                      << "ORA-01788: CONNECT BY clause required in this query block";
    QTest::newRow("prior without connect by") << "SELECT PRIOR ENAME FROM EMP"
                                              << "ORA-00976: Specified pseudocolumn or operator not allowed here.";
    QTest::newRow("iscycle without nocycle") << "SELECT CONNECT_BY_ISCYCLE FROM EMP" + kWalk
                                             << "ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo column";
    QTest::newRow("path outside a walk") << "SELECT SYS_CONNECT_BY_PATH(ENAME, '/') FROM EMP"
                                         << "ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here";
    QTest::newRow("walk over a join") << "SELECT 1 FROM EMP a, EMP b CONNECT BY PRIOR a.EMPNO = a.MGR"
                                      << "ORA-03001: unimplemented feature";
}

void tst_Hierarchy::errors()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(error(*m_c, sql), expected);
}

void tst_Hierarchy::binds()
{
    // A bind used twice in CONNECT BY (the leaf test reads the condition again) keeps one value.
    const QString sql = QStringLiteral("SELECT ENAME, CONNECT_BY_ISLEAF FROM EMP START WITH EMPNO = :root "
                                       "CONNECT BY PRIOR EMPNO = MGR AND SAL > :minsal ORDER SIBLINGS BY ENAME");
    QCOMPARE(rows(*m_c, sql, {{"root", 7839}, {"minsal", 1500}}), (QStringList{"KING|0", "BLAKE|0", "ALLEN|1", "JONES|1"}));
    QCOMPARE(rows(*m_c, sql, {{"root", 7698}, {"minsal", 1000}}), (QStringList{"BLAKE|0", "ALLEN|1", "WARD|1"}));
}

void tst_Hierarchy::seesUncommittedRows()
{
    exec(*m_c, "INSERT INTO EMP VALUES (7900, 'JAMES', 7369, 950)");
    QCOMPARE(rows(*m_c, "SELECT SYS_CONNECT_BY_PATH(ENAME, '/') FROM EMP WHERE CONNECT_BY_ISLEAF = 1 START WITH ENAME = 'JONES' CONNECT BY PRIOR EMPNO = MGR"),
             QStringList{"/JONES/SMITH/JAMES"});
    m_c->rollback();
    QCOMPARE(rows(*m_c, "SELECT COUNT(*) FROM EMP START WITH ENAME = 'JONES' CONNECT BY PRIOR EMPNO = MGR"), QStringList{"2"});
}

QTEST_GUILESS_MAIN(tst_Hierarchy)
#include "tst_hierarchy.moc"
