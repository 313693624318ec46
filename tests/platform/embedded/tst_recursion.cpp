// Recursive subquery factoring as Oracle runs it: a cycle in the data stops the walk with
// ORA-32044 unless a CYCLE clause marks the rows that close one, and SEARCH numbers the rows
// depth first or breadth first.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// E: a graph with the cycle 1 -> 2 -> 3 -> 1, a way out 3 -> 4 and a diamond 10 -> 11, 12 -> 13.
// P: a tree of people under KING.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.E (SRC NUMBER, DST NUMBER);
INSERT INTO SCOTT.E VALUES (1, 2);
INSERT INTO SCOTT.E VALUES (2, 3);
INSERT INTO SCOTT.E VALUES (3, 1);
INSERT INTO SCOTT.E VALUES (3, 4);
INSERT INTO SCOTT.E VALUES (10, 11);
INSERT INTO SCOTT.E VALUES (10, 12);
INSERT INTO SCOTT.E VALUES (11, 13);
INSERT INTO SCOTT.E VALUES (12, 13);
CREATE TABLE SCOTT.P (ID NUMBER, MGR NUMBER, NAME VARCHAR2(10));
INSERT INTO SCOTT.P VALUES (1, NULL, 'KING');
INSERT INTO SCOTT.P VALUES (2, 1, 'JONES');
INSERT INTO SCOTT.P VALUES (3, 1, 'BLAKE');
INSERT INTO SCOTT.P VALUES (4, 2, 'SCOTT');
INSERT INTO SCOTT.P VALUES (5, 4, 'ADAMS');
INSERT INTO SCOTT.P VALUES (6, 3, 'ALLEN');
INSERT INTO SCOTT.P VALUES (7, 2, 'FORD');
)";

using L = QStringList;

const char *kWalk = "WITH r (id, lvl) AS (SELECT 1, 1 FROM DUAL UNION ALL SELECT e.DST, r.lvl + 1 FROM E e, r WHERE e.SRC = r.id) ";
const char *kTree = "WITH t (id, name, lvl) AS (SELECT ID, NAME, 1 FROM P WHERE MGR IS NULL UNION ALL"
                    " SELECT p.ID, p.NAME, t.lvl + 1 FROM P p, t WHERE p.MGR = t.id) ";

} // namespace

class tst_Recursion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("RECURSION"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void queries_data();
    void queries();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Recursion::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QString walk = QString::fromLatin1(kWalk), tree = QString::fromLatin1(kTree);

    // Cycles.
    QTest::newRow("a cycle without a CYCLE clause")
        << "WITH r (id) AS (SELECT 1 FROM DUAL UNION ALL SELECT e.DST FROM E e, r WHERE e.SRC = r.id) SELECT id FROM r"
        << L{"ERR ORA-32044: cycle detected while executing recursive WITH query"};
    QTest::newRow("rows met twice but not on their own path")
        << "WITH r (id) AS (SELECT 10 FROM DUAL UNION ALL SELECT e.DST FROM E e, r WHERE e.SRC = r.id) SELECT id FROM r ORDER BY id"
        << L{"10", "11", "12", "13", "13"};
    QTest::newRow("the CYCLE clause marks the row that closes the cycle")
        << walk + "CYCLE id SET is_cycle TO 'Y' DEFAULT 'N' SELECT id, lvl, is_cycle FROM r ORDER BY lvl, id"
        << L{"1|1|N", "2|2|N", "3|3|N", "1|4|Y", "4|4|N"};
    QTest::newRow("the mark column is part of the star")
        << walk + "CYCLE id SET c TO '1' DEFAULT '0' SELECT * FROM r WHERE c = '1'" << L{"1|4|1"};
    QTest::newRow("a cycle on two columns")
        << "WITH r (a, b) AS (SELECT 1, 0 FROM DUAL UNION ALL SELECT MOD(a + 1, 3), b FROM r) CYCLE a, b SET c TO 'Y' DEFAULT 'N'"
           " SELECT a, b, c FROM r"
        << L{"1|0|N", "2|0|N", "0|0|N", "1|0|Y"};
    // SEARCH.
    QTest::newRow("depth first") << tree + "SEARCH DEPTH FIRST BY name SET ord SELECT name, lvl, ord FROM t ORDER BY ord"
                                 << L{"KING|1|1", "BLAKE|2|2", "ALLEN|3|3", "JONES|2|4", "FORD|3|5", "SCOTT|3|6", "ADAMS|4|7"};
    QTest::newRow("depth first descending")
        << tree + "SEARCH DEPTH FIRST BY name DESC SET ord SELECT name FROM t ORDER BY ord"
        << L{"KING", "JONES", "SCOTT", "ADAMS", "FORD", "BLAKE", "ALLEN"};
    QTest::newRow("breadth first") << tree + "SEARCH BREADTH FIRST BY name SET ord SELECT name, ord FROM t ORDER BY ord"
                                   << L{"KING|1", "BLAKE|2", "JONES|3", "ALLEN|4", "FORD|5", "SCOTT|6", "ADAMS|7"};
    QTest::newRow("search and cycle together")
        << walk + "SEARCH DEPTH FIRST BY id SET ord CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT id, ord, c FROM r ORDER BY ord"
        << L{"1|1|N", "2|2|N", "3|3|N", "1|4|Y", "4|5|N"};
    // What Oracle refuses.
    QTest::newRow("cycle clause on an element that is not recursive")
        << "WITH r (n) AS (SELECT 1 FROM DUAL) CYCLE n SET c TO 'Y' DEFAULT 'N' SELECT n FROM r"
        << L{"ERR ORA-32480: SEARCH and CYCLE clauses can only be specified for recursive WITH clause elements"};
    QTest::newRow("equal mark values") << walk + "CYCLE id SET c TO 'Y' DEFAULT 'Y' SELECT id FROM r"
                                       << L{"ERR ORA-32481: cycle value for CYCLE clause must be different from the non-cycle value"};
    QTest::newRow("a mark value of two characters")
        << walk + "CYCLE id SET c TO 'YES' DEFAULT 'N' SELECT id FROM r"
        << L{"ERR ORA-32047: cycle mark value and non-cycle mark value must be one byte character string values"};
    QTest::newRow("a cycle column outside the list")
        << walk + "CYCLE src SET c TO 'Y' DEFAULT 'N' SELECT id FROM r"
        << L{"ERR ORA-32485: element in cycle column list of CYCLE clause must appear in the column alias list of the WITH clause "
             "element"};
    QTest::newRow("a mark column of the list")
        << walk + "CYCLE id SET lvl TO 'Y' DEFAULT 'N' SELECT id FROM r"
        << L{"ERR ORA-32048: cycle mark column name for CYCLE clause must not be part of the column alias list"};
    QTest::newRow("union instead of union all")
        << "WITH r (n) AS (SELECT 1 FROM DUAL UNION SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r"
        << L{"ERR ORA-32040: recursive WITH clause must use a UNION ALL operation"};
    QTest::newRow("more columns than names")
        << "WITH r (n) AS (SELECT 1, 2 FROM DUAL UNION ALL SELECT n + 1, 2 FROM r WHERE n < 3) SELECT n FROM r"
        << L{"ERR ORA-32038: number of WITH clause column names does not match number of elements in select list"};
    QTest::newRow("a search column outside the list")
        << tree + "SEARCH DEPTH FIRST BY mgr SET ord SELECT name FROM t"
        << L{"ERR ORA-32489: element in sort specification list of SEARCH clause did not appear in the column alias list of the "
             "WITH clause element"};
    QTest::newRow("a sequence column of the list")
        << tree + "SEARCH BREADTH FIRST BY name SET lvl SELECT name FROM t"
        << L{"ERR ORA-32046: sequence column name for SEARCH clause must not be part of the column alias list"};
    // Plain uses keep working.
    QTest::newRow("a column list without recursion") << "WITH r (a, b) AS (SELECT 1, 2 FROM DUAL) SELECT a + b FROM r" << L{"3"};
    QTest::newRow("a walk that ends") << "WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 4) SELECT SUM(n) FROM r"
                                      << L{"10"};
}

void tst_Recursion::queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, query).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(tst_Recursion)
#include "tst_recursion.moc"
