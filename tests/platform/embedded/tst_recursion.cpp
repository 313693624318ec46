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
CREATE TABLE SCOTT.RING (ID NUMBER, PARENT NUMBER);
INSERT INTO SCOTT.RING SELECT LEVEL, CASE WHEN LEVEL = 1 THEN 500 ELSE LEVEL - 1 END FROM DUAL CONNECT BY LEVEL <= 500;
CREATE TABLE SCOTT.WIDE (ID NUMBER, MGR NUMBER);
INSERT INTO SCOTT.WIDE SELECT LEVEL, CASE WHEN LEVEL = 1 THEN NULL WHEN LEVEL <= 1001 THEN 1 ELSE TRUNC((LEVEL - 1002) / 2) + 2 END
  FROM DUAL CONNECT BY LEVEL <= 3001;
CREATE TABLE SCOTT.NUMS (V NUMBER);
INSERT INTO SCOTT.NUMS VALUES (2);
INSERT INTO SCOTT.NUMS VALUES (1.00000000000000000001);
INSERT INTO SCOTT.NUMS VALUES (NULL);
INSERT INTO SCOTT.NUMS VALUES (1.5);
INSERT INTO SCOTT.NUMS VALUES (-1);
)";

using L = QStringList;

const char *kWalk = "WITH r (id, lvl) AS (SELECT 1, 1 FROM DUAL UNION ALL SELECT e.DST, r.lvl + 1 FROM E e, r WHERE e.SRC = r.id) ";
const char *kTree = "WITH t (id, name, lvl) AS (SELECT ID, NAME, 1 FROM P WHERE MGR IS NULL UNION ALL"
                    " SELECT p.ID, p.NAME, t.lvl + 1 FROM P p, t WHERE p.MGR = t.id) ";
// RING: 1 -> 2 -> ... -> 500 -> 1. WIDE: 1 over 2..1001, each of those over two of 1002..3001.
const char *kRing = "WITH w (id, lvl) AS (SELECT 1, 1 FROM DUAL UNION ALL SELECT g.ID, w.lvl + 1 FROM RING g, w WHERE g.PARENT = w.id) ";
const char *kWide = "WITH t (id, mgr, l) AS (SELECT ID, MGR, 1 FROM WIDE WHERE MGR IS NULL UNION ALL"
                    " SELECT w.ID, w.MGR, t.l + 1 FROM WIDE w, t WHERE w.MGR = t.id) ";
// A WIDE row's place depth first, by ascending and by descending ID.
const char *kWideUp = "CASE WHEN l = 1 THEN 1 WHEN l = 2 THEN 2 + (id - 2) * 3 ELSE 3 + (mgr - 2) * 3 + MOD(id - 1002, 2) END";
const char *kWideDown = "CASE WHEN l = 1 THEN 1 WHEN l = 2 THEN 2 + (1001 - id) * 3 ELSE 4 + (1001 - mgr) * 3 - MOD(id - 1002, 2) END";
const char *kNums = "WITH t (v, l) AS (SELECT 0, 1 FROM DUAL UNION ALL SELECT n.V, t.l + 1 FROM NUMS n, t WHERE t.l = 1) ";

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
    void fetchedInParts();
    void plsqlLoops();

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
    // Shapes: a deep chain, a cycle far from the root, a wide tree in both search orders.
    const QString ring = QString::fromLatin1(kRing), wide = QString::fromLatin1(kWide), nums = QString::fromLatin1(kNums);
    const QString up = QString::fromLatin1(kWideUp), down = QString::fromLatin1(kWideDown);
    QTest::newRow("a chain of 100,000 rows")
        << "WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 100000) SELECT COUNT(*), SUM(n), MAX(n) FROM r"
        << L{"100000|5000050000|100000"};
    QTest::newRow("a cycle 500 rows down")
        << ring + "CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT COUNT(*), MAX(lvl), MAX(CASE WHEN c = 'Y' THEN lvl || ':' || id END) FROM w"
        << L{"501|501|501:1"};
    QTest::newRow("a cycle 500 rows down without a CYCLE clause")
        << "WITH w (id) AS (SELECT 1 FROM DUAL UNION ALL SELECT g.ID FROM RING g, w WHERE g.PARENT = w.id) SELECT COUNT(*) FROM w"
        << L{"ERR ORA-32044: cycle detected while executing recursive WITH query"};
    QTest::newRow("depth first with a cycle 500 rows down")
        << ring + "SEARCH DEPTH FIRST BY id SET ord CYCLE id SET c TO 'Y' DEFAULT 'N'"
                  " SELECT COUNT(*), SUM(CASE WHEN ord = lvl THEN 0 ELSE 1 END), MAX(CASE WHEN c = 'Y' THEN ord END) FROM w"
        << L{"501|0|501"};
    QTest::newRow("a wide tree depth first") << wide + "SEARCH DEPTH FIRST BY id SET ord SELECT COUNT(*), SUM(CASE WHEN ord = " + up
            + " THEN 0 ELSE 1 END) FROM t"
                                             << L{"3001|0"};
    QTest::newRow("a wide tree depth first descending, with a CYCLE clause")
        << wide + "SEARCH DEPTH FIRST BY id DESC SET ord CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT COUNT(*), SUM(CASE WHEN ord = " + down
            + " THEN 0 ELSE 1 END), SUM(CASE WHEN c = 'Y' THEN 1 ELSE 0 END) FROM t"
        << L{"3001|0|0"};
    QTest::newRow("a wide tree breadth first") << wide + "SEARCH BREADTH FIRST BY id SET ord SELECT COUNT(*), SUM(CASE WHEN ord = id THEN 0 ELSE 1 END) FROM t"
                                               << L{"3001|0"};
    QTest::newRow("the first rows of a wide tree depth first")
        << wide + "SEARCH DEPTH FIRST BY id SET ord SELECT id, l, ord FROM t WHERE ord <= 6 ORDER BY ord"
        << L{"1|1|1", "2|2|2", "1002|3|3", "1003|3|4", "3|2|5", "1004|3|6"};
    // SEARCH orders numbers as numbers, whatever form holds them, NULLs last ascending.
    QTest::newRow("depth first by numbers") << nums + "SEARCH DEPTH FIRST BY v SET ord SELECT v, ord FROM t ORDER BY ord"
                                            << L{"0|1", "-1|2", "1.00000000000000000001|3", "1.5|4", "2|5", "~|6"};
    QTest::newRow("depth first by numbers descending") << nums + "SEARCH DEPTH FIRST BY v DESC SET ord SELECT v, ord FROM t ORDER BY ord"
                                                       << L{"0|1", "~|2", "2|3", "1.5|4", "1.00000000000000000001|5", "-1|6"};
    QTest::newRow("breadth first by numbers, nulls first")
        << nums + "SEARCH BREADTH FIRST BY v NULLS FIRST SET ord SELECT v, ord FROM t ORDER BY ord"
        << L{"0|1", "~|2", "-1|3", "1.00000000000000000001|4", "1.5|5", "2|6"};
    // The cycle test compares the values themselves.
    QTest::newRow("integers beyond a double's precision are no cycle")
        << "WITH r (n, k) AS (SELECT 9007199254740992, 0 FROM DUAL UNION ALL SELECT n + 1, k + 1 FROM r WHERE k < 2)"
           " CYCLE n SET c TO 'Y' DEFAULT 'N' SELECT n, c FROM r ORDER BY k"
        << L{"9007199254740992|N", "9007199254740993|N", "9007199254740994|N"};
    // Keys a power of two apart crowd a few buckets of the store's table until it mixes their bits.
    QTest::newRow("keys a power of two apart")
        << "WITH r (n) AS (SELECT 0 FROM DUAL UNION ALL SELECT n + 1024 FROM r WHERE n < 20479 * 1024) SELECT COUNT(*), MAX(n) FROM r"
        << L{"20480|20970496"};
    QTest::newRow("a cycle among keys a power of two apart")
        << "WITH r (n, k) AS (SELECT 0, 0 FROM DUAL UNION ALL SELECT MOD(n + 4096, 4096 * 3000), k + 1 FROM r)"
           " CYCLE n SET c TO 'Y' DEFAULT 'N' SELECT COUNT(*), MAX(k), MAX(CASE WHEN c = 'Y' THEN k || ':' || n END) FROM r"
        << L{"3001|3000|3000:0"};
    QTest::newRow("a cycle among integers and fractions")
        << "WITH r (n, k) AS (SELECT 0, 0 FROM DUAL UNION ALL SELECT CASE WHEN k + 1 = 3000 THEN 0 WHEN MOD(k + 1, 2) = 0"
           " THEN (k + 1) * 4096 ELSE k + 1.5 END, k + 1 FROM r) CYCLE n SET c TO 'Y' DEFAULT 'N'"
           " SELECT COUNT(*), SUM(CASE WHEN c = 'Y' THEN 1 ELSE 0 END), MAX(CASE WHEN c = 'Y' THEN k END) FROM r"
        << L{"3001|1|3000"};
    QTest::newRow("a cycle of texts")
        << "WITH r (s, k) AS (SELECT 'a', 0 FROM DUAL UNION ALL SELECT CASE s WHEN 'a' THEN 'ab' ELSE 'a' END, k + 1 FROM r)"
           " CYCLE s SET c TO 'Y' DEFAULT 'N' SELECT s, k, c FROM r ORDER BY k"
        << L{"a|0|N", "ab|1|N", "a|2|Y"};
}

void tst_Recursion::queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, query).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

void tst_Recursion::fetchedInParts()
{
    // A walk read over several fetch calls keeps its rows' ancestors while other walks run between.
    auto st = m_c->createStatement();
    st->prepare("WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 20000) SELECT n FROM r");
    std::vector<oda::BindParam> none;
    st->execute(none);
    oda::RowBlock rb;
    QCOMPARE(st->fetch(rb, 5), 5);
    QCOMPARE(rows(*m_c, QString::fromLatin1(kRing) + "CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT COUNT(*) FROM w"), L{"501"});
    QCOMPARE(rows(*m_c, "WITH w (id) AS (SELECT 1 FROM DUAL UNION ALL SELECT g.ID FROM RING g, w WHERE g.PARENT = w.id) SELECT id FROM w"),
             L{"ERR ORA-32044: cycle detected while executing recursive WITH query"});
    QCOMPARE(st->fetch(rb, 7), 7);
    auto other = m_c->createStatement();
    other->prepare(QString::fromLatin1(kWide) + "CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT id, c FROM t");
    other->execute(none);
    oda::RowBlock ob;
    QCOMPARE(other->fetch(ob, 3), 3);
    while (st->fetch(rb, 1000) > 0) {
    }
    QCOMPARE(rb.rowCount(), 20000);
    int wrong = 0;
    for (int r = 0; r < rb.rowCount(); ++r)
        wrong += rb.at(r, 0).toInt() != r + 1;
    QCOMPARE(wrong, 0);
    while (other->fetch(ob, 1000) > 0) {
    }
    QCOMPARE(ob.rowCount(), 3001);
}

void tst_Recursion::plsqlLoops()
{
    // A FOR loop over a walk runs other walks in its body; each keeps its own rows' ancestors.
    auto st = m_c->createStatement();
    st->prepare("DECLARE cnt NUMBER := 0; bad NUMBER := 0; k NUMBER; s NUMBER := 0;\n"
                "BEGIN\n"
                "  FOR x IN (WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 10000)"
                " CYCLE n SET c TO 'Y' DEFAULT 'N' SELECT n, c FROM r) LOOP\n"
                "    cnt := cnt + 1;\n"
                "    IF x.n <> cnt OR x.c <> 'N' THEN bad := bad + 1; END IF;\n"
                "    IF MOD(cnt, 2000) = 0 THEN\n"
                "      WITH w (id, lvl) AS (SELECT 1, 1 FROM DUAL UNION ALL SELECT g.ID, w.lvl + 1 FROM RING g, w WHERE g.PARENT = w.id)\n"
                "        CYCLE id SET c TO 'Y' DEFAULT 'N' SELECT COUNT(*) INTO k FROM w;\n"
                "      s := s + k;\n"
                "    END IF;\n"
                "  END LOOP;\n"
                "  :res := cnt || '/' || bad || '/' || s;\n"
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
    QCOMPARE(params[0].value.toString(), QStringLiteral("10000/0/2505"));
}

QTEST_GUILESS_MAIN(tst_Recursion)
#include "tst_recursion.moc"
