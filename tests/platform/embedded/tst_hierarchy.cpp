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
CREATE TABLE SCOTT.CHAIN (ID NUMBER, PARENT NUMBER);
INSERT INTO SCOTT.CHAIN SELECT LEVEL, LEVEL - 1 FROM DUAL CONNECT BY LEVEL <= 20000;
CREATE TABLE SCOTT.RING (ID NUMBER, PARENT NUMBER);
INSERT INTO SCOTT.RING SELECT LEVEL, CASE WHEN LEVEL = 1 THEN 500 ELSE LEVEL - 1 END FROM DUAL CONNECT BY LEVEL <= 500;
CREATE TABLE SCOTT.WIDE (ID NUMBER, MGR NUMBER);
INSERT INTO SCOTT.WIDE SELECT LEVEL, CASE WHEN LEVEL = 1 THEN NULL WHEN LEVEL <= 1001 THEN 1 ELSE TRUNC((LEVEL - 1002) / 2) + 2 END
  FROM DUAL CONNECT BY LEVEL <= 3001;
CREATE TABLE SCOTT.TIES (ID NUMBER, PARENT NUMBER, NAME VARCHAR2(10), K NUMBER);
INSERT INTO SCOTT.TIES VALUES (1, NULL, 'ROOT', 0);
INSERT INTO SCOTT.TIES VALUES (3, 1, 'X', 1);
INSERT INTO SCOTT.TIES VALUES (8, 1, 'N', NULL);
INSERT INTO SCOTT.TIES VALUES (2, 1, 'X', 1);
INSERT INTO SCOTT.TIES VALUES (7, 3, 'Q', 0);
INSERT INTO SCOTT.TIES VALUES (4, 2, 'P', 0);
INSERT INTO SCOTT.TIES VALUES (5, 2, 'Q', 0);
INSERT INTO SCOTT.TIES VALUES (6, 3, 'P', 0);
)";

const QString kWalk = QStringLiteral(" START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR");

// CHAIN: 1 <- 2 <- ... <- 20000. RING: 1 <- 2 <- ... <- 500 <- 1. WIDE: 1 over 2..1001, each of
// those over two of 1002..3001 (k over 1002 + 2(k - 2) and the next). TIES: two X of one rank
// under ROOT with alike subtrees, and N of no rank.
const QString kChain = QStringLiteral(" FROM CHAIN START WITH PARENT = 0 CONNECT BY PRIOR ID = PARENT");
const QString kRing = QStringLiteral(" FROM RING START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID = PARENT");
const QString kWide = QStringLiteral(" FROM WIDE START WITH MGR IS NULL CONNECT BY PRIOR ID = MGR");
// A WIDE row's ROWNUM in the depth-first walk, siblings by ascending ID.
const QString kWidePos = QStringLiteral("CASE WHEN L = 1 THEN 1 WHEN L = 2 THEN 2 + (ID - 2) * 3 ELSE 3 + (MGR - 2) * 3 + MOD(ID - 1002, 2) END");
const QString kTies = QStringLiteral(" FROM TIES START WITH PARENT IS NULL CONNECT BY PRIOR ID = PARENT");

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
    void fetchedInParts();
    void plsqlLoops();
    void cursorHandedOut();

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
    // ROWNUM numbers the rows in walk order, in the WHERE clause and in the select list.
    QTest::newRow("rownum stops the walk depth-first") << "SELECT ENAME FROM EMP WHERE ROWNUM <= 3" + kWalk
        << QStringList{"KING", "JONES", "SMITH"};
    QTest::newRow("rownum in the select list") << "SELECT ENAME, ROWNUM FROM EMP" + kWalk + " ORDER SIBLINGS BY ENAME DESC"
        << QStringList{"KING|1", "JONES|2", "SMITH|3", "BLAKE|4", "WARD|5", "ALLEN|6"};
    QTest::newRow("rownum over the walk") << "SELECT * FROM (SELECT ENAME, LEVEL FROM EMP" + kWalk + ") WHERE ROWNUM <= 4"
        << QStringList{"KING|1", "JONES|2", "SMITH|3", "BLAKE|2"};
    QTest::newRow("where with a subquery keeps the walk order")
        << "SELECT ENAME FROM EMP WHERE EMPNO IN (SELECT EMPNO FROM EMP WHERE SAL < 3000) OR ENAME = 'KING'" + kWalk
        << QStringList{"KING", "JONES", "SMITH", "BLAKE", "ALLEN", "WARD"};
    // Shapes: a deep chain, a wide tree, a cycle far from the root, siblings that tie.
    QTest::newRow("a row generator of 100,000 rows") << "SELECT COUNT(*), SUM(L), MAX(L) FROM (SELECT LEVEL L FROM DUAL CONNECT BY LEVEL <= 100000)"
        << QStringList{"100000|5000050000|100000"};
    QTest::newRow("a row generator with rownum") << "SELECT LEVEL, ROWNUM FROM DUAL WHERE MOD(LEVEL, 2) = 0 CONNECT BY LEVEL <= 7"
        << QStringList{"2|1", "4|2", "6|3"};
    QTest::newRow("a deep chain") << "SELECT COUNT(*), MAX(L), SUM(CASE WHEN ID = L AND RN = L THEN 0 ELSE 1 END), SUM(LEAF) FROM (SELECT ID, LEVEL L, ROWNUM RN, CONNECT_BY_ISLEAF LEAF" + kChain + ")"
        << QStringList{"20000|20000|0|1"};
    QTest::newRow("a deep chain bottom-up") << "SELECT COUNT(*), MIN(ID), MAX(R), MIN(R) FROM (SELECT ID, CONNECT_BY_ROOT ID R FROM CHAIN START WITH ID = 20000 CONNECT BY ID = PRIOR PARENT)"
        << QStringList{"20000|1|20000|20000"};
    QTest::newRow("the end of a deep chain") << "SELECT ID, LEVEL, PRIOR ID, CONNECT_BY_ISLEAF FROM CHAIN WHERE ID > 19997" + kChain.mid(11)
        << QStringList{"19998|19998|19997|0", "19999|19999|19998|0", "20000|20000|19999|1"};
    QTest::newRow("a wide tree in sibling order") << "SELECT COUNT(*), SUM(CASE WHEN RN = " + kWidePos + " THEN 0 ELSE 1 END) FROM (SELECT ID, MGR, LEVEL L, ROWNUM RN" + kWide + " ORDER SIBLINGS BY ID)"
        << QStringList{"3001|0"};
    QTest::newRow("a wide tree, siblings descending") << "SELECT ID, L FROM (SELECT ID, LEVEL L" + kWide + " ORDER SIBLINGS BY ID DESC) WHERE ROWNUM <= 8"
        << QStringList{"1|1", "1001|2", "3001|3", "3000|3", "1000|2", "2999|3", "2998|3", "999|2"};
    QTest::newRow("a wide tree's leaves") << "SELECT COUNT(*), MIN(ID) FROM WIDE WHERE CONNECT_BY_ISLEAF = 1" + kWide.mid(10)
        << QStringList{"2000|1002"};
    QTest::newRow("a cycle 500 rows down") << "SELECT COUNT(*), MAX(LEVEL), SUM(CONNECT_BY_ISCYCLE), MAX(CASE WHEN CONNECT_BY_ISCYCLE = 1 THEN ID END)" + kRing
        << QStringList{"500|500|1|500"};
    QTest::newRow("a cycle 500 rows down, its path") << "SELECT LEVEL, LENGTH(SYS_CONNECT_BY_PATH(ID, '/'))" + kRing.mid(0, 10) + " WHERE CONNECT_BY_ISCYCLE = 1" + kRing.mid(10)
        << QStringList{"500|1892"};
    QTest::newRow("every row of a ring a root") << "SELECT COUNT(*), SUM(CONNECT_BY_ISCYCLE) FROM RING CONNECT BY NOCYCLE PRIOR ID = PARENT AND LEVEL <= 3"
        << QStringList{"1500|0"};
    QTest::newRow("tied siblings keep their subtrees") << "SELECT NAME, LEVEL" + kTies + " ORDER SIBLINGS BY K, NAME"
        << QStringList{"ROOT|1", "X|2", "P|3", "Q|3", "X|2", "P|3", "Q|3", "N|2"};
    QTest::newRow("tied siblings descending, no rank first") << "SELECT NAME, LEVEL" + kTies + " ORDER SIBLINGS BY K DESC, NAME"
        << QStringList{"ROOT|1", "N|2", "X|2", "P|3", "Q|3", "X|2", "P|3", "Q|3"};
    // ROWNUM in CONNECT BY is the number of rows put out so far plus one: the walk gives its
    // first n rows, roots included, then only the roots still to come.
    QTest::newRow("a row generator by rownum") << "SELECT LEVEL FROM DUAL CONNECT BY ROWNUM <= 4" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("a row generator by rownum, mirrored") << "SELECT LEVEL, CONNECT_BY_ISLEAF FROM DUAL CONNECT BY 4 > ROWNUM"
        << QStringList{"1|0", "2|0", "3|1"};
    QTest::newRow("rownum in connect by stops the walk depth-first") << "SELECT ENAME, LEVEL, ROWNUM FROM EMP" + kWalk + " AND ROWNUM <= 3"
        << QStringList{"KING|1|1", "JONES|2|2", "SMITH|3|3"};
    QTest::newRow("rownum in connect by, later roots still come")
        << "SELECT ENAME, LEVEL, CONNECT_BY_ISLEAF FROM EMP START WITH MGR IS NULL OR ENAME = 'BLAKE' CONNECT BY PRIOR EMPNO = MGR AND ROWNUM <= 2"
        << QStringList{"KING|1|0", "JONES|2|1", "BLAKE|1|1"};
    QTest::newRow("rownum in connect by, every row a root") << "SELECT COUNT(*), MAX(LEVEL) FROM EMP CONNECT BY ROWNUM <= 10"
        << QStringList{"15|10"};
    QTest::newRow("rownum in connect by, a loop past the limit") << "SELECT LEVEL FROM DUAL CONNECT BY PRIOR DUMMY = DUMMY AND ROWNUM <= 1"
        << QStringList{"1"};
    QTest::newRow("rownum in connect by, nocycle") << "SELECT LEVEL, CONNECT_BY_ISCYCLE FROM DUAL CONNECT BY NOCYCLE PRIOR DUMMY = DUMMY AND ROWNUM <= 3"
        << QStringList{"1|1"};
    QTest::newRow("rownum in connect by, a wide tree") << "SELECT COUNT(*), SUM(CASE WHEN RN = " + kWidePos + " THEN 0 ELSE 1 END) FROM (SELECT ID, MGR, LEVEL L, ROWNUM RN" + kWide + " AND ROWNUM <= 500 ORDER SIBLINGS BY ID)"
        << QStringList{"500|0"};
    // A loop is a row whose PRIOR values are an ancestor's, not a source row met again.
    QTest::newRow("prior sys_guid makes every row new")
        << "SELECT ENAME, LEVEL FROM EMP WHERE MGR = 7839 CONNECT BY PRIOR EMPNO = EMPNO AND PRIOR SYS_GUID() IS NOT NULL AND LEVEL <= 2 ORDER BY 1, 2"
        << QStringList{"BLAKE|1", "BLAKE|2", "JONES|1", "JONES|2"};
    QTest::newRow("prior dbms_random.value") << "SELECT LEVEL FROM DUAL CONNECT BY PRIOR DBMS_RANDOM.VALUE IS NOT NULL AND LEVEL <= 3"
        << QStringList{"1", "2", "3"};
    QTest::newRow("a loop by values under nocycle")
        << "SELECT ENAME, LEVEL, CONNECT_BY_ISCYCLE FROM EMP START WITH ENAME = 'ALLEN' CONNECT BY NOCYCLE PRIOR MGR = MGR AND ENAME = 'WARD'"
        << QStringList{"ALLEN|1|1"};
    QTest::newRow("a loop by values two rows down")
        << "SELECT ENAME, LEVEL, CONNECT_BY_ISCYCLE FROM EMP START WITH ENAME = 'ALLEN' CONNECT BY NOCYCLE PRIOR MGR = MGR AND PRIOR EMPNO <> EMPNO"
        << QStringList{"ALLEN|1|0", "WARD|2|1"};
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
    QTest::newRow("a loop 500 rows down") << "SELECT COUNT(*) FROM RING START WITH ID = 1 CONNECT BY PRIOR ID = PARENT"
                                          << "ORA-01436: CONNECT BY loop in user data";
    QTest::newRow("a row that is its own child") << "SELECT ID FROM LOOPY START WITH ID = 4 CONNECT BY PRIOR ID = ID"
                                                 << "ORA-01436: CONNECT BY loop in user data";
    QTest::newRow("a loop within the rownum limit") << "SELECT LEVEL FROM DUAL CONNECT BY PRIOR DUMMY = DUMMY AND ROWNUM <= 2"
                                                    << "ORA-01436: CONNECT BY loop in user data";
    QTest::newRow("a loop by values, not by rows") << "SELECT ENAME FROM EMP START WITH ENAME = 'ALLEN' CONNECT BY PRIOR MGR = MGR AND ENAME = 'WARD'"
                                                   << "ORA-01436: CONNECT BY loop in user data";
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

void tst_Hierarchy::fetchedInParts()
{
    // A walk read over several fetch calls keeps its rows' ancestors while other walks run between.
    auto st = m_c->createStatement();
    st->prepare("SELECT ID, LEVEL, CONNECT_BY_ISCYCLE" + kChain.left(11) + " START WITH PARENT = 0 CONNECT BY NOCYCLE PRIOR ID = PARENT");
    std::vector<oda::BindParam> none;
    st->execute(none);
    oda::RowBlock rb;
    QCOMPARE(st->fetch(rb, 7), 7);
    QCOMPARE(rows(*m_c, "SELECT COUNT(*), SUM(CONNECT_BY_ISCYCLE)" + kRing), QStringList{"500|1"});
    QCOMPARE(error(*m_c, "SELECT COUNT(*) FROM RING START WITH ID = 1 CONNECT BY PRIOR ID = PARENT"),
             QStringLiteral("ORA-01436: CONNECT BY loop in user data"));
    QCOMPARE(st->fetch(rb, 5), 5);
    auto other = m_c->createStatement();
    other->prepare("SELECT ID" + kChain);
    other->execute(none);
    oda::RowBlock ob;
    QCOMPARE(other->fetch(ob, 3), 3);
    while (st->fetch(rb, 1000) > 0) {
    }
    QCOMPARE(rb.rowCount(), 20000);
    int wrong = 0;
    for (int r = 0; r < rb.rowCount(); ++r)
        wrong += rb.at(r, 0).toInt() != r + 1 || rb.at(r, 1).toInt() != r + 1 || rb.at(r, 2).toInt() != 0;
    QCOMPARE(wrong, 0);
    while (other->fetch(ob, 1000) > 0) {
    }
    QCOMPARE(ob.rowCount(), 20000);
    QCOMPARE(ob.at(19999, 0).toInt(), 20000);
}

void tst_Hierarchy::plsqlLoops()
{
    // A FOR loop over a walk runs other walks in its body; each keeps its own rows' ancestors.
    auto st = m_c->createStatement();
    st->prepare("DECLARE n NUMBER := 0; bad NUMBER := 0; k NUMBER; s NUMBER := 0;\n"
                "BEGIN\n"
                "  FOR r IN (SELECT ID, LEVEL L FROM CHAIN START WITH PARENT = 0 CONNECT BY NOCYCLE PRIOR ID = PARENT) LOOP\n"
                "    n := n + 1;\n"
                "    IF r.ID <> r.L OR r.ID <> n THEN bad := bad + 1; END IF;\n"
                "    IF MOD(n, 4000) = 0 THEN\n"
                "      SELECT COUNT(*) INTO k FROM RING START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID = PARENT;\n"
                "      s := s + k;\n"
                "      FOR c IN (SELECT ID, CONNECT_BY_ISCYCLE CY FROM LOOPY START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID = PARENT) LOOP\n"
                "        s := s + c.CY;\n"
                "      END LOOP;\n"
                "    END IF;\n"
                "  END LOOP;\n"
                "  :res := n || '/' || bad || '/' || s;\n"
                "END;");
    std::vector<oda::BindParam> params(1);
    params[0].name = QStringLiteral("res");
    params[0].direction = oda::ParamDirection::Out;
    params[0].type = oda::ParamType::String;
    try {
        st->execute(params);
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(params[0].value.toString(), QStringLiteral("20000/0/2505"));
}

void tst_Hierarchy::cursorHandedOut()
{
    // A cursor that PL/SQL opened and read from goes on walking when the client fetches the rest,
    // after the statement that opened it is gone.
    auto st = m_c->createStatement();
    st->prepare("DECLARE n NUMBER; BEGIN OPEN :c FOR SELECT ID, LEVEL FROM CHAIN START WITH PARENT = 0"
                " CONNECT BY NOCYCLE PRIOR ID = PARENT; FETCH :c INTO n, n; FETCH :c INTO n, n; END;");
    std::vector<oda::BindParam> params(1);
    params[0].name = QStringLiteral("c");
    params[0].direction = oda::ParamDirection::Out;
    params[0].type = oda::ParamType::Cursor;
    st->execute(params);
    st.reset();
    const oda::CursorPtr cur = params[0].value.value<oda::CursorPtr>();
    QVERIFY(cur);
    QCOMPARE(rows(*m_c, "SELECT COUNT(*)" + kRing), QStringList{"500"});
    oda::RowBlock rb;
    while (cur->fetch(rb, 999) > 0) {
    }
    QCOMPARE(rb.rowCount(), 19998);
    int wrong = 0;
    for (int r = 0; r < rb.rowCount(); ++r)
        wrong += rb.at(r, 0).toInt() != r + 3 || rb.at(r, 1).toInt() != r + 3;
    QCOMPARE(wrong, 0);
}

QTEST_GUILESS_MAIN(tst_Hierarchy)
#include "tst_hierarchy.moc"
