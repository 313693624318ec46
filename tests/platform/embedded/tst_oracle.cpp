// Statements whose answer must be the one an Oracle server gives: each case runs a few setup
// statements, then a query, and compares the rows (or the ORA error) with Oracle's answer.
// Every case is rolled back, so cases never see each other's rows.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// T: ten rows stored out of ID order, without an index, so that the scan order is the insertion
// order and differs from the sorted order.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.T (ID NUMBER, X VARCHAR2(20), GRP NUMBER);
INSERT INTO SCOTT.T VALUES (5, 'e', 1);
INSERT INTO SCOTT.T VALUES (3, 'c', 1);
INSERT INTO SCOTT.T VALUES (9, 'i', 2);
INSERT INTO SCOTT.T VALUES (1, 'a', 2);
INSERT INTO SCOTT.T VALUES (7, 'g', 3);
INSERT INTO SCOTT.T VALUES (2, 'b', 3);
INSERT INTO SCOTT.T VALUES (8, 'h', 1);
INSERT INTO SCOTT.T VALUES (4, 'd', 2);
INSERT INTO SCOTT.T VALUES (10, 'j', 3);
INSERT INTO SCOTT.T VALUES (6, 'f', 1);
CREATE TABLE SCOTT.G (GRP NUMBER PRIMARY KEY, NAME VARCHAR2(10));
INSERT INTO SCOTT.G VALUES (1, 'one');
INSERT INTO SCOTT.G VALUES (2, 'two');
INSERT INTO SCOTT.G VALUES (3, 'three');
CREATE TABLE SCOTT.M (ID NUMBER PRIMARY KEY, RN NUMBER);
CREATE TABLE SCOTT.L (ID NUMBER, S VARCHAR2(40), C CHAR(40));
CREATE TABLE SCOTT.P (ID NUMBER CONSTRAINT P_PK PRIMARY KEY);
CREATE TABLE SCOTT.K (ID NUMBER, P NUMBER CONSTRAINT K_FK REFERENCES SCOTT.P);
CREATE TABLE SCOTT.D (ID NUMBER, N NUMBER, P NUMBER(6,2), R NUMBER(5,-2));
CREATE TABLE SCOTT.TY (ID NUMBER(5), AMOUNT NUMBER(12,2), NAME VARCHAR2(30 CHAR), CODE CHAR(3), NOTE NVARCHAR2(10),
  BORN DATE, STAMP TIMESTAMP(3), RATE FLOAT, RAWV RAW(16), BODY CLOB);
CREATE GLOBAL TEMPORARY TABLE SCOTT.GT_TX (ID NUMBER PRIMARY KEY, S VARCHAR2(10)) ON COMMIT DELETE ROWS;
CREATE GLOBAL TEMPORARY TABLE SCOTT.GT_SESS (ID NUMBER PRIMARY KEY, S VARCHAR2(10) CHECK (S <> 'bad')) ON COMMIT PRESERVE ROWS;
CREATE GLOBAL TEMPORARY TABLE SCOTT.GT_DEFAULT (ID NUMBER);
CREATE TABLE SCOTT.TS (ID NUMBER, T6 TIMESTAMP, T3 TIMESTAMP(3), T0 TIMESTAMP(0), T9 TIMESTAMP(9));
CREATE SEQUENCE SCOTT.SQ;
CREATE TABLE SCOTT.H (ID NUMBER PRIMARY KEY, P NUMBER REFERENCES SCOTT.H ON DELETE CASCADE);
CREATE TABLE SCOTT.U (A NUMBER, B NUMBER, CONSTRAINT U_UK UNIQUE (A, B));
CREATE USER VIEWER IDENTIFIED BY v;
GRANT CONNECT TO VIEWER;
CREATE ROLE R_M;
GRANT SELECT ON SCOTT.M TO R_M;
GRANT R_M TO VIEWER;
GRANT SELECT ON SCOTT.G TO VIEWER;
COMMENT ON TABLE SCOTT.G IS 'Groups';
COMMENT ON COLUMN SCOTT.G.NAME IS 'Group name';
CREATE VIEW SCOTT.GV AS SELECT GRP, NAME FROM SCOTT.G WITH READ ONLY;
CREATE TABLE SCOTT.IV (ID NUMBER, D INTERVAL DAY TO SECOND, Y INTERVAL YEAR(3) TO MONTH);
CREATE ROLE R_GRANTS;
)";

} // namespace

// One database and one connection, m_db and m_c, serve the whole run. A function ending in _data
// fills a table of cases and its partner runs them, mostly through check(), which executes the
// setup on m_c, reads the query's rows and rolls back. DDL commits, as on the server, so a table
// made in a setup outlives its case; that is why such cases use table names of their own. Tests
// that change session settings or compare sessions open further connections from m_db and leave
// m_c alone.
class tst_Oracle : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test function, so the rows of kSchema are loaded a
    // single time and shared. A test that commits changes to one of those tables has to put it
    // back itself: ddlAfterDml, for example, ends by emptying K and P, and later cases count on
    // finding them empty.
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("ORACLE"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        // The connection was opened from the database, so it is released first. The members are
        // declared in the order m_db, m_c, and C++ destroys them in reverse, so the same order
        // holds if this function is not reached.
        m_c.reset();
        m_db.reset();
    }
    // Qt Test pairs rownum_data with rownum by name and runs the slots in the order declared here.
    // A renamed test function therefore needs its _data partner renamed with it, or the cases are
    // no longer fed to it. The order also matters for what earlier functions leave committed in
    // the shared database.
    void rownum_data();
    void rownum();
    void rownumPerExecution();
    void rownumRowsAffected_data();
    void rownumRowsAffected();
    void literalsKept_data();
    void literalsKept();
    void ddlAfterDml();
    void decimals_data();
    void decimals();
    void semantics_data();
    void semantics();
    void functions_data();
    void functions();
    void nls_data();
    void nls();
    void textBindComparedWithDate_data();
    void textBindComparedWithDate();
    void sequenceOutsideTransactions();
    void temporaryTables_data();
    void temporaryTables();
    void temporaryTableDdl();
    void createTableAsKeepsTypes_data();
    void createTableAsKeepsTypes();
    void nesting_data();
    void nesting();
    void nestingFitsAWorkerStack();
    void synonymLoop();
    void notNullOverNullsNamesItsConstraint_data();
    void notNullOverNullsNamesItsConstraint();
    void dictionaryVisibility();
    void emptyLobBinds_data();
    void emptyLobBinds();

private:
    // Runs the setup statements, then the query; the rows (or "ERR ...") of the query, rolled back.
    QStringList run(const QStringList &setup, const QString &query)
    {
        // The list has two uses. A setup statement that fails leaves its own text and error here,
        // and such an entry both ends the loop and keeps the query from running. The caller then
        // compares that entry with the expected rows, so a broken setup appears in the failure
        // message as "setup <statement>: <error>" instead of as a puzzling row difference.
        QStringList got;
        for (const QString &s : setup) {
            // The helper answers "ok" for a statement that succeeded and the error text otherwise,
            // so errors come back as values and not as exceptions that would skip the ROLLBACK
            // below.
            const QString e = error(*m_c, s);
            if (e != QLatin1String("ok")) {
                got << QStringLiteral("setup ") + s + QStringLiteral(": ") + e;
                break;
            }
        }
        // An empty list means that every setup statement succeeded. The query may itself be a DML
        // or DDL statement that is expected to fail; its error then comes back as one entry
        // starting with "ERR ", which the case lists as its expected row.
        if (got.isEmpty())
            got = rows(*m_c, query);
        // Runs after a failed setup or query too, since the next case uses the same connection.
        // Its own result is ignored. It undoes only what came after the last commit: with the
        // setup CREATE TABLE A, INSERT INTO A, the row goes and the table A stays.
        error(*m_c, QStringLiteral("ROLLBACK"));
        return got;
    }
    // The values streamed into each newRow must follow this order and these types, because check()
    // fetches them by name and type. An expected entry is one row, its cells joined with "|" and
    // NULL written as "~", so "2|~" is a row of 2 and NULL. An empty list expects no rows at all.
    void addColumns()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
    }
    void check()
    {
        // QFETCH reads the columns of the current case, so it can only name what addColumns()
        // declared. A test function with other columns, such as nls(), does its own fetching and
        // cannot use check().
        QFETCH(QStringList, setup);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Compared as one text, so that a failure shows every row.
        QCOMPARE(run(setup, query).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }

    // Declared before m_c on purpose of lifetime: members are destroyed in reverse order, so the
    // connection goes before the database that it belongs to.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

using L = QStringList;

// ROWNUM is handed out while rows pass the WHERE clause, before any grouping, DISTINCT or ORDER
// BY, and the counter moves on only when a row is kept. Without a sort the results follow the scan
// order of T, which is 5, 3, 9, 1, 7, 2, 8, 4, 10, 6. Changing the order of the inserts in kSchema
// changes most of the expected rows here.
void tst_Oracle::rownum_data()
{
    addColumns();
    // All ten rows satisfy ID > 0, so only the ROWNUM bound stops the DELETE: 10 - 3 = 7 rows
    // remain.
    QTest::newRow("delete stops at n") << L{"DELETE FROM T WHERE ID > 0 AND ROWNUM <= 3"} << "SELECT COUNT(*) FROM T" << L{"7"};
    // Group 1 is stored as 5, 3, 8, 6. The counter reaches 2 on the rows 5 and 3, which go, and
    // the remaining two are read back in scan order, hence 8 before 6. Rows of other groups met on
    // the way do not advance the counter.
    QTest::newRow("delete takes the first rows") << L{"DELETE FROM T WHERE GRP = 1 AND ROWNUM <= 2"}
                                                 << "SELECT ID FROM T WHERE GRP = 1" << L{"8", "6"};
    // The scan meets 5 and then 3, both above 2, and stops there. The result lists 5 before 3
    // because the query has no ORDER BY and reads the table in its stored order.
    QTest::newRow("update stops at n") << L{"UPDATE T SET X = 'u' WHERE ID > 2 AND ROWNUM <= 2"}
                                       << "SELECT ID FROM T WHERE X = 'u'" << L{"5", "3"};
    QTest::newRow("update with rownum alone") << L{"UPDATE T SET X = 'u' WHERE ROWNUM = 1"}
                                              << "SELECT ID FROM T WHERE X = 'u'" << L{"5"};
    // The inner block has finished numbering before the outer filter looks at rn, so a range that
    // starts above 1 works here. The scan gives 1|e, 2|c, 3|i, 4|a, 5|g, and the last three are
    // kept. The same range directly on ROWNUM finds nothing, as the case "between from two"
    // expects.
    QTest::newRow("paging between") << L{} << "SELECT * FROM (SELECT ROWNUM rn, x FROM t) WHERE rn BETWEEN 3 AND 5"
                                    << L{"3|i", "4|a", "5|g"};
    QTest::newRow("paging equal") << L{} << "SELECT * FROM (SELECT ROWNUM rn, x FROM t) WHERE rn = 2" << L{"2|c"};
    // Three blocks, each with its task: the innermost sorts, the middle one numbers the sorted
    // rows and stops at 6, the outer one drops the first 3. Of the IDs 1 to 10 that leaves 4, 5
    // and 6. Merging two of the blocks would number the rows before the sort.
    QTest::newRow("paging classic") << L{}
                                    << "SELECT id FROM (SELECT a.*, ROWNUM rnum FROM (SELECT id FROM t ORDER BY id) a "
                                       "WHERE ROWNUM <= 6) WHERE rnum > 3"
                                    << L{"4", "5", "6"};
    // The first candidate row would get number 1, which fails the condition, so the row is dropped
    // and the counter stays put. The next candidate is again number 1, and so on through the
    // table: no row ever reaches 2.
    QTest::newRow("greater than one") << L{} << "SELECT ID FROM T WHERE ROWNUM > 1" << L{};
    // The row limiting clause: fractions cut off, negative counts are 0, NULL gives no row.
    QTest::newRow("fetch first, offset") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY" << L{"3", "4", "5"};
    // Both numbers are cut, not rounded: the offset 1.9 becomes 1 and the count 2.5 becomes 2. The
    // sorted IDs lose the 1 and give 2 and 3. Rounding would have skipped two rows.
    QTest::newRow("fetch first a fraction") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET 1.9 ROWS FETCH FIRST 2.5 ROWS ONLY" << L{"2", "3"};
    QTest::newRow("fetch first row only") << L{} << "SELECT ID FROM T ORDER BY ID FETCH FIRST ROW ONLY" << L{"1"};
    // The offset of -1 counts as 0, and so does the count of -3, which means no rows rather than
    // an error. The next case has a negative offset with a valid count and so starts at the first
    // row.
    QTest::newRow("fetch first a negative count") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET -1 ROWS FETCH FIRST -3 ROWS ONLY" << L{};
    QTest::newRow("negative offset") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET -5 ROWS FETCH FIRST 1 ROWS ONLY" << L{"1"};
    QTest::newRow("fetch first null rows") << L{} << "SELECT ID FROM T ORDER BY ID FETCH FIRST NULL ROWS ONLY" << L{};
    QTest::newRow("null offset") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET NULL ROWS" << L{};
    QTest::newRow("fetch first text") << L{} << "SELECT ID FROM T ORDER BY ID FETCH FIRST 'x' ROWS ONLY" << L{"ERR ORA-01722: invalid number"};
    // The limit applies to the sorted result of the whole compound query. ID gives 1 to 10 and GRP
    // gives 1 to 3, so the sorted rows start 1, 1, 2, 2; the count 2.9 is cut to 2 and the two
    // ones are returned.
    QTest::newRow("compound fetch first") << L{} << "SELECT ID FROM T UNION ALL SELECT GRP FROM G ORDER BY 1 FETCH FIRST 2.9 ROWS ONLY"
                                          << L{"1", "1"};
    // The first member has two rows and the second has three. Counting 3 shows that the limit is
    // on all five together; a limit that belonged to the last member only would leave 2 + 3 = 5.
    QTest::newRow("compound fetch after its last member")
        << L{} << "SELECT COUNT(*) FROM (SELECT ID FROM T WHERE ID < 3 UNION ALL SELECT ID FROM T WHERE ID > 7 FETCH FIRST 3 ROWS ONLY)"
        << L{"3"};
    // PERCENT takes the ceiling of its share of all rows; WITH TIES adds the rows that sort equal
    // to the last one (GRP 1 has IDs 3, 5, 6, 8; GRP 3 has 2, 7, 10).
    QTest::newRow("fetch percent") << L{} << "SELECT ID FROM T ORDER BY ID FETCH FIRST 25 PERCENT ROWS ONLY" << L{"1", "2", "3"};
    // The share is taken of all ten rows, not of those left after the offset: 50 percent is 5
    // rows, but only 9 and 10 remain after skipping eight. A share of the remaining two rows would
    // give just the 9.
    QTest::newRow("fetch percent after an offset") << L{} << "SELECT ID FROM T ORDER BY ID OFFSET 8 ROWS FETCH NEXT 50 PERCENT ROWS ONLY" << L{"9", "10"};
    // Half a percent of ten rows is 0.05, and the ceiling of that is 1, so any positive percentage
    // of a non-empty result gives at least one row. Negative and NULL percentages give none.
    QTest::newRow("fetch a small, a negative and a null percent")
        << L{} << "SELECT (SELECT COUNT(*) FROM (SELECT ID FROM T ORDER BY ID FETCH FIRST 0.5 PERCENT ROWS ONLY)),"
                  " (SELECT COUNT(*) FROM (SELECT ID FROM T ORDER BY ID FETCH FIRST -5 PERCENT ROWS ONLY)),"
                  " (SELECT COUNT(*) FROM (SELECT ID FROM T ORDER BY ID FETCH FIRST NULL PERCENT ROWS ONLY)) FROM DUAL"
        << L{"1|0|0"};
    // The first two rows by GRP belong to group 1, and the other two rows of that group sort equal
    // to the last one taken, so all four come back. The outer ORDER BY is there because the order
    // among ties is not fixed by the inner sort.
    QTest::newRow("fetch with ties") << L{} << "SELECT ID FROM (SELECT ID FROM T ORDER BY GRP FETCH FIRST 2 ROWS WITH TIES) ORDER BY ID"
                                     << L{"3", "5", "6", "8"};
    // Sorted downwards the groups read 3, 3, 3, 2 and so on. The offset drops one 3, the count
    // takes the next, and the tie adds the third: two rows, both of group 3. A row skipped by the
    // offset does not return as a tie.
    QTest::newRow("fetch with ties after an offset")
        << L{} << "SELECT COUNT(*), MIN(GRP), MAX(GRP) FROM (SELECT GRP FROM T ORDER BY GRP DESC OFFSET 1 ROWS FETCH NEXT 1 ROW WITH TIES)"
        << L{"2|3|3"};
    QTest::newRow("fetch with ties beyond the rows") << L{} << "SELECT COUNT(*) FROM (SELECT ID FROM T ORDER BY GRP FETCH FIRST 100 ROWS WITH TIES)"
                                                    << L{"10"};
    // With no row taken there is no last row for the others to tie with, so the tie rule adds
    // nothing.
    QTest::newRow("fetch no rows with ties") << L{} << "SELECT ID FROM T ORDER BY GRP FETCH FIRST 0 ROWS WITH TIES" << L{};
    // Ten percent of ten rows is one row, of group 1, and its ties bring in the other three: 4.
    // The percentage is resolved to a count first and the ties are added afterwards.
    QTest::newRow("fetch percent with ties") << L{} << "SELECT COUNT(*) FROM (SELECT ID FROM T ORDER BY GRP FETCH FIRST 10 PERCENT ROWS WITH TIES)"
                                             << L{"4"};
    // The groups count 4, 3 and 3. The sort column is given by position and stands for an
    // aggregate, and the value 4 occurs once, so no tie is added. Taking two rows instead would
    // bring all three groups.
    QTest::newRow("fetch with ties by an aggregate")
        << L{} << "SELECT GRP, COUNT(*) C FROM T GROUP BY GRP ORDER BY 2 DESC FETCH FIRST 1 ROWS WITH TIES" << L{"1|4"};
    // DISTINCT comes before the limit. Group 3 holds the IDs 7, 2 and 10, whose remainders are 1,
    // 0 and 0, so two distinct rows remain, and they tie on GRP.
    QTest::newRow("fetch distinct rows with ties")
        << L{} << "SELECT * FROM (SELECT DISTINCT GRP, MOD(ID, 2) M FROM T ORDER BY GRP DESC FETCH FIRST 1 ROWS WITH TIES) ORDER BY M"
        << L{"3|0", "3|1"};
    // The members give (1,2), (3,1), (2,3) and (9,2), (10,3). The highest group is 3, found once
    // in each member, so the tie reaches across the UNION ALL.
    QTest::newRow("compound fetch with ties")
        << L{} << "SELECT * FROM (SELECT ID, GRP FROM T WHERE ID < 4 UNION ALL SELECT ID, GRP FROM T WHERE ID > 8 ORDER BY GRP DESC"
                  " FETCH FIRST 1 ROWS WITH TIES) ORDER BY ID"
        << L{"2|3", "10|3"};
    // Ties are defined by the sort keys. Without an ORDER BY there are none, and the clause gives
    // exactly the two rows asked for.
    QTest::newRow("with ties without order by") << L{} << "SELECT COUNT(*) FROM (SELECT ID FROM T FETCH FIRST 2 ROWS WITH TIES)" << L{"2"};
    QTest::newRow("greater than zero") << L{} << "SELECT COUNT(*) FROM T WHERE ROWNUM > 0" << L{"10"};
    QTest::newRow("at least one") << L{} << "SELECT COUNT(*) FROM T WHERE ROWNUM >= 1" << L{"10"};
    QTest::newRow("at least two") << L{} << "SELECT ID FROM T WHERE ROWNUM >= 2" << L{};
    QTest::newRow("equal one") << L{} << "SELECT ID FROM T WHERE ROWNUM = 1" << L{"5"};
    // The same reasoning as for greater-than conditions: a row can be number 2 only after a row
    // numbered 1 was kept, and this condition keeps none.
    QTest::newRow("equal two") << L{} << "SELECT ID FROM T WHERE ROWNUM = 2" << L{};
    QTest::newRow("less than") << L{} << "SELECT ID FROM T WHERE ROWNUM < 3" << L{"5", "3"};
    // The rows numbered 1 and 2 pass. The third candidate would be number 3 and fails, and since a
    // dropped row does not move the counter, every later candidate is number 3 as well. The
    // condition therefore acts like ROWNUM < 3.
    QTest::newRow("not equal three") << L{} << "SELECT ID FROM T WHERE ROWNUM <> 3" << L{"5", "3"};
    QTest::newRow("reversed") << L{} << "SELECT ID FROM T WHERE 2 >= ROWNUM" << L{"5", "3"};
    QTest::newRow("between") << L{} << "SELECT ID FROM T WHERE ROWNUM BETWEEN 1 AND 2" << L{"5", "3"};
    // The lower bound can never be met by the first candidate, so nothing is returned, although a
    // reader would expect three rows.
    QTest::newRow("between from two") << L{} << "SELECT ID FROM T WHERE ROWNUM BETWEEN 2 AND 4" << L{};
    QTest::newRow("null bound") << L{} << "SELECT ID FROM T WHERE ROWNUM <= NULL" << L{};
    // ROWNUM takes whole values only, so 1 and 2 are below 2.5 and 3 is not. The bound must be
    // compared as it is; rounding it up to 3 would let a third row through.
    QTest::newRow("fraction") << L{} << "SELECT ID FROM T WHERE ROWNUM <= 2.5" << L{"5", "3"};
    // The counter advances only for rows of group 2, wherever the ROWNUM condition is written in
    // the WHERE clause. That group is stored as 9, 1, 4, so the first two are 9 and 1.
    QTest::newRow("after other conditions") << L{} << "SELECT ID FROM T WHERE ROWNUM <= 2 AND GRP = 2" << L{"9", "1"};
    // The first three rows of the scan, 5, 3 and 9, are chosen and then sorted. Sorting first
    // would give 1, 2, 3.
    QTest::newRow("sorted after") << L{} << "SELECT ID FROM T WHERE ROWNUM <= 3 ORDER BY ID" << L{"3", "5", "9"};
    QTest::newRow("sorted after, descending") << L{} << "SELECT ID, X FROM T WHERE ROWNUM <= 3 ORDER BY 1 DESC"
                                              << L{"9|i", "5|e", "3|c"};
    // Rows are counted as the join delivers them. The expected rows are the matches of the first
    // three rows of T, namely 5, 3 and 9, so this case also fixes that T drives the join.
    QTest::newRow("sorted after, join") << L{}
                                        << "SELECT t.ID, g.NAME FROM T t, G g WHERE t.GRP = g.GRP AND ROWNUM <= 3 ORDER BY t.ID"
                                        << L{"3|one", "5|one", "9|two"};
    QTest::newRow("sorted after, star") << L{} << "SELECT * FROM T WHERE ROWNUM <= 2 ORDER BY X" << L{"3|c|1", "5|e|1"};
    // The first four rows of the scan have the groups 1, 1, 2, 2. Group 3 does not appear at all
    // because none of its rows was among them.
    QTest::newRow("counted before grouping") << L{} << "SELECT GRP, COUNT(*) FROM T WHERE ROWNUM <= 4 GROUP BY GRP ORDER BY GRP"
                                             << L{"1|2", "2|2"};
    // The two counted rows, 5 and 3, are both of group 1, so DISTINCT leaves a single row. If
    // duplicates were removed first, two groups would come back.
    QTest::newRow("counted before distinct") << L{} << "SELECT DISTINCT GRP FROM T WHERE ROWNUM <= 2" << L{"1"};
    QTest::newRow("aggregate") << L{} << "SELECT SUM(ID) FROM T WHERE ROWNUM <= 3" << L{"17"};
    // The scan meets the IDs below 4 in the order 3, 1, 2 and numbers them 1, 2, 3. The sort then
    // moves the rows with their numbers, so ID 1 carries 2, ID 2 carries 3 and ID 3 carries 1.
    QTest::newRow("numbered before sorting") << L{} << "SELECT ROWNUM, ID FROM T WHERE ID < 4 ORDER BY ID"
                                             << L{"2|1", "3|2", "1|3"};
    QTest::newRow("numbered with filter") << L{} << "SELECT ROWNUM, ID FROM T WHERE GRP = 3" << L{"1|7", "2|2", "3|10"};
    // The outer query and the subquery each have a counter of their own. G has three rows, of
    // which the inner block counts two, for each outer row anew; a shared counter would spoil both
    // columns.
    QTest::newRow("own counter per block")
        << L{} << "SELECT ROWNUM, (SELECT COUNT(*) FROM (SELECT ROWNUM r FROM G WHERE ROWNUM <= 2)) FROM T WHERE ROWNUM <= 2"
        << L{"1|2", "2|2"};
    // The subquery runs once per row of G and its counter has to start at 1 each time, or only the
    // first group would find a row. The first stored rows of the groups are 5, 9 and 7.
    QTest::newRow("correlated block restarts")
        << L{} << "SELECT g.GRP, (SELECT ID FROM T t WHERE t.GRP = g.GRP AND ROWNUM = 1) FROM G g ORDER BY g.GRP"
        << L{"1|5", "2|9", "3|7"};
    // The four rows of group 1 are numbered first and summed afterwards: 1 + 2 + 3 + 4 = 10.
    QTest::newRow("inside an aggregate") << L{} << "SELECT SUM(ROWNUM), COUNT(*) FROM T WHERE GRP = 1" << L{"10|4"};
    // Each member of the compound query starts its own count, so the second one returns 5 and 3
    // again after the first returned 5.
    QTest::newRow("union members count apart")
        << L{} << "SELECT ID FROM T WHERE ROWNUM <= 1 UNION ALL SELECT ID FROM T WHERE ROWNUM <= 2" << L{"5", "5", "3"};
    // R1 is created by DDL, which commits, so the table is still there after the rollback. Its
    // name must not be used by another case.
    QTest::newRow("create table as select")
        << L{"CREATE TABLE R1 AS SELECT ROWNUM RN, ID FROM T WHERE ROWNUM <= 3"} << "SELECT RN, ID FROM R1 ORDER BY RN"
        << L{"1|5", "2|3", "3|9"};
    QTest::newRow("insert select")
        << L{"INSERT INTO M SELECT ID, ROWNUM FROM T WHERE GRP = 2"} << "SELECT ID, RN FROM M ORDER BY RN"
        << L{"9|1", "1|2", "4|3"};
    // The ID column of M is a primary key, so i * 100 keeps the runs apart: 101, 102, 201, 202,
    // 301, 302. If the counter went on from one execution of the INSERT to the next, the second
    // pass would insert nothing and RN 1 and 2 would not occur three times each.
    QTest::newRow("in a PL/SQL block, counted anew per execution")
        << L{"BEGIN FOR i IN 1..3 LOOP INSERT INTO M SELECT i * 100 + ROWNUM, ROWNUM FROM T WHERE ROWNUM <= 2; END LOOP; END;"}
        << "SELECT RN, COUNT(*) FROM M GROUP BY RN ORDER BY RN" << L{"1|3", "2|3"};
    QTest::newRow("DELETE in a PL/SQL block") << L{"BEGIN DELETE FROM T WHERE GRP = 1 AND ROWNUM <= 2; END;"}
                                              << "SELECT ID FROM T WHERE GRP = 1" << L{"8", "6"};
    // The source query numbers the rows 5, 3 and 9 before the MERGE looks for matches. M is empty
    // at this point, so each row takes the insert branch with the number it was given.
    QTest::newRow("merge source")
        << L{"MERGE INTO M USING (SELECT ROWNUM rn, id FROM T WHERE ROWNUM <= 3) s ON (M.ID = s.id) "
             "WHEN NOT MATCHED THEN INSERT (ID, RN) VALUES (s.id, s.rn)"}
        << "SELECT ID, RN FROM M ORDER BY RN" << L{"5|1", "3|2", "9|3"};
}

void tst_Oracle::rownum() { check(); }

// The counter starts again at each execution of the same statement.
void tst_Oracle::rownumPerExecution()
{
    // Prepared once, outside the loop, because the point is what a second execution of the same
    // statement object starts from. Preparing inside the loop would give a new counter in any
    // case.
    auto st = m_c->createStatement();
    st->prepare("SELECT ROWNUM, ID FROM T WHERE GRP = :g");
    for (int pass = 0; pass < 2; ++pass) {
        // The parameters are rebuilt for each pass and bound by name. Group 2 has three rows, so
        // both passes must number them 1 to 3.
        auto params = toParams({{"g", 2}});
        st->execute(params);
        oda::RowBlock rb;
        // The block collects the rows of successive fetches: the loop ends when a call returns 0,
        // and yet all three rows are still in it afterwards. That is why it is declared inside the
        // pass; one block for both passes would hold six rows after the second.
        while (st->fetch(rb, 100) > 0) {
        }
        // The first and the last number are checked with the row index first and the column
        // second. A counter that ran on would show 4 and 6 in the second pass.
        QCOMPARE(rb.rowCount(), 3);
        QCOMPARE(rb.at(0, 0).toInt(), 1);
        QCOMPARE(rb.at(2, 0).toInt(), 3);
    }
    // A select-list ROWNUM in a subquery the outer query filters is evaluated once per row.
    QCOMPARE(rows(*m_c, "SELECT rn FROM (SELECT ROWNUM rn FROM T) WHERE rn > 8"), (L{"9", "10"}));
}

// These cases look at the count the statement reports, whereas rownum_data looks at the rows it
// leaves. ROWNUM < 5 allows the numbers 1 to 4, hence 4 updated rows, and a condition that keeps
// no row must report 0 instead of failing.
void tst_Oracle::rownumRowsAffected_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("affected");
    QTest::newRow("delete") << "DELETE FROM T WHERE ID > 0 AND ROWNUM <= 3" << 3;
    QTest::newRow("update") << "UPDATE T SET X = 'z' WHERE ROWNUM < 5" << 4;
    QTest::newRow("delete none") << "DELETE FROM T WHERE ROWNUM > 1" << 0;
}

void tst_Oracle::rownumRowsAffected()
{
    QFETCH(QString, statement);
    QFETCH(int, affected);
    // The count is kept and the change rolled back before the comparison. QCOMPARE leaves the
    // function when it fails, so a rollback placed after it would be skipped and the following
    // tests would find T changed.
    const qint64 n = exec(*m_c, statement);
    exec(*m_c, "ROLLBACK");
    QCOMPARE(n, qint64(affected));
}

// Fourteen texts each go through eight statement shapes. Every text holds something that has a
// meaning outside a literal: %1 is a marker of QString::arg, :x and ?1 are ways to write a bind, &
// starts a substitution in some clients. Inside quotes they are plain characters and have to come
// back unchanged. The statements are joined with + and not with arg(), which would itself replace
// the markers.
void tst_Oracle::literalsKept_data()
{
    addColumns();
    // A hexadecimal escape in C++ takes as many hex digits as follow it. "\x01walk" works because
    // w is not one; a text that begins with a letter from a to f right after the escape would need
    // the literal split in two. The longest text has 18 characters, which fits the 40 of the
    // columns S and C.
    const L texts{"a%2b", "%1%2%3%4%5%6%7%8%9", "x%1", "? and ?1", ":x :1", "&x &&y", "it''s", "\"q\"", "100%", "%%1",
                  "a\\nb", "%L1", "\x01walk\x01", "\x02lob0\x02"};
    for (const QString &lit : texts) {
        // Statements use the text as written in SQL and expectations use the value it stands for.
        // Only the doubled quote differs: it''s is stored as it's. All the other texts are the
        // same in both forms.
        const QString stored = QString(lit).replace(QLatin1String("''"), QLatin1String("'"));
        const QByteArray tag = lit.toUtf8();
        // Column C is CHAR(40) and comes back padded with blanks, so the query trims it before
        // comparing. None of the texts ends with a blank of its own, which RTRIM would take away
        // as well.
        QTest::newRow(("insert " + tag).constData())
            << L{"INSERT INTO L (ID, S, C) VALUES (1, '" + lit + "', '" + lit + "')"} << "SELECT S, RTRIM(C) FROM L"
            << L{stored + "|" + stored};
        // The row is inserted without its texts first, so that the values can only have come from
        // the UPDATE.
        QTest::newRow(("update " + tag).constData())
            << L{"INSERT INTO L (ID) VALUES (1)", "UPDATE L SET S = '" + lit + "', C = '" + lit + "' WHERE ID = 1"}
            << "SELECT S, RTRIM(C) FROM L" << L{stored + "|" + stored};
        // The literal appears once when it is stored and once in the condition. The row is found
        // only if both occurrences were read in the same way.
        QTest::newRow(("where " + tag).constData())
            << L{"INSERT INTO L (ID, S) VALUES (1, '" + lit + "')"} << "SELECT ID FROM L WHERE S = '" + lit + "'" << L{"1"};
        QTest::newRow(("select " + tag).constData()) << L{} << "SELECT '" + lit + "' FROM DUAL" << L{stored};
        QTest::newRow(("merge " + tag).constData())
            << L{"MERGE INTO L USING (SELECT 1 ID FROM DUAL) s ON (L.ID = s.ID) WHEN NOT MATCHED THEN INSERT (ID, S) VALUES (s.ID, '"
                 + lit + "')"}
            << "SELECT S FROM L" << L{stored};
        QTest::newRow(("insert select " + tag).constData())
            << L{"INSERT INTO L (ID, S) SELECT 1, '" + lit + "' FROM DUAL"} << "SELECT S FROM L" << L{stored};
        // The only row has ID 1. A child would need ID + 1 to equal the parent's ID, that is an ID
        // of 0, so the walk ends at the root and LEVEL is 1. The literal stands in START WITH,
        // which is what this shape adds.
        QTest::newRow(("hierarchy " + tag).constData())
            << L{"INSERT INTO L (ID, S) VALUES (1, '" + lit + "')"}
            << "SELECT S, LEVEL FROM L START WITH S = '" + lit + "' CONNECT BY PRIOR ID = ID + 1" << L{stored + "|1"};
        // Combines the literal with both ROWNUM and ORDER BY, so the text has to survive the step
        // that counts first and sorts afterwards.
        QTest::newRow(("rownum sorted " + tag).constData())
            << L{"INSERT INTO L (ID, S) VALUES (1, '" + lit + "')"}
            << "SELECT S FROM L WHERE S = '" + lit + "' AND ROWNUM <= 1 ORDER BY S" << L{stored};
    }
    QTest::newRow("issue statement") << L{"INSERT INTO L (ID, S) VALUES (1, 'a%2b')"} << "SELECT S FROM L" << L{"a%2b"};
    // Here the markers stand in quoted names and not in literals, and the names come back inside
    // an error message. The value has 3 characters for a column of 2, and the message must show
    // L%1 and C%2 untouched next to the two numbers.
    QTest::newRow("too long, quoted column kept")
        << L{"CREATE TABLE \"L%1\" (\"C%2\" VARCHAR2(2))"} << "INSERT INTO \"L%1\" VALUES ('abc')"
        << L{"ERR ORA-12899: value too large for column \"SCOTT\".\"L%1\".\"C%2\" (actual: 3, maximum: 2)"};
}

void tst_Oracle::literalsKept() { check(); }

// Oracle commits before and after each DDL statement: the session's open transaction never
// makes its own DDL fail, and the rows it wrote are committed by it.
void tst_Oracle::ddlAfterDml()
{
    // Works on a connection of its own, because the steps commit and build on one another. K.P
    // refers to P through the constraint K_FK, so the parent row 1 is written before the child.
    auto c = m_db->connect();
    exec(*c, "INSERT INTO P VALUES (1)");
    exec(*c, "INSERT INTO K VALUES (1, 1)");
    // The same session still has the two inserts uncommitted when it alters the table. The
    // statement commits them before it starts, so they cannot block it.
    QCOMPARE(error(*c, "ALTER TABLE K DISABLE CONSTRAINT K_FK"), QStringLiteral("ok"));
    // No parent 99 exists. The row is accepted only because the constraint is disabled, which
    // shows that the ALTER took effect.
    QCOMPARE(error(*c, "INSERT INTO K VALUES (2, 99)"), QStringLiteral("ok"));
    QCOMPARE(error(*c, "ROLLBACK"), QStringLiteral("ok"));
    // The rows before the DDL were committed by it; the one after was rolled back.
    auto other = m_db->connect();
    // Read from another session, which sees committed rows only. (1,1) was committed by the DDL,
    // and (2,99) came after it and went with the ROLLBACK.
    QCOMPARE(rows(*other, "SELECT ID, P FROM K ORDER BY ID"), (L{"1|1"}));
    // Another row without a parent, written while the constraint is still off. The next statement
    // commits it, and NOVALIDATE turns the constraint on without looking at the rows already
    // there.
    QCOMPARE(error(*c, "INSERT INTO K VALUES (3, 98)"), QStringLiteral("ok"));
    QCOMPARE(error(*c, "ALTER TABLE K ENABLE NOVALIDATE CONSTRAINT K_FK"), QStringLiteral("ok"));
    // Rows written from now on are checked again, so 97 is refused although 98 remains in the
    // table. Only the first nine characters, the length of "ORA-02291", are compared, which leaves
    // the wording of the message open.
    QCOMPARE(error(*c, "INSERT INTO K VALUES (4, 97)").left(9), QStringLiteral("ORA-02291"));
    // The row with parent 98 has to go before the plain ENABLE below, because that form reads the
    // existing rows and would refuse to enable the constraint over it.
    exec(*c, "DELETE FROM K WHERE P > 1");
    exec(*c, "COMMIT");
    QCOMPARE(error(*c, "ALTER TABLE K ENABLE CONSTRAINT K_FK"), QStringLiteral("ok"));
    // The same in one statement object, and from a second session holding a read cursor open.
    exec(*c, "UPDATE P SET ID = ID WHERE ID = 1");
    // An uncommitted UPDATE of P is open at this point. Creating and dropping an index on K must
    // succeed all the same, since the CREATE commits that update first.
    QCOMPARE(error(*c, "CREATE INDEX K_IX ON K (P)"), QStringLiteral("ok"));
    QCOMPARE(error(*c, "DROP INDEX K_IX"), QStringLiteral("ok"));
    // The child rows go before the parent row, as the foreign key is enabled again. The COMMIT
    // leaves both tables empty for the tests that follow; the multitable insert into P and K
    // counts on that.
    exec(*c, "DELETE FROM K");
    exec(*c, "DELETE FROM P");
    exec(*c, "COMMIT");
}

void tst_Oracle::decimals_data()
{
    addColumns();
    // The value is passed as SQL text and not as a number, so the caller decides its type: 1.005
    // arrives as a number literal and '0.125', with its quotes, as text that has to be converted.
    const auto ins = [](const QString &col, const QString &v) { return QStringLiteral("INSERT INTO D (%1) VALUES (%2)").arg(col, v); };
    // The double nearest to 1.005 lies a little below it and would round to 1.00. Rounding the
    // decimal digits as written gives 1.01, the value the server stores.
    QTest::newRow("issue: 1.005 into NUMBER(6,2)") << L{ins("P", "1.005")} << "SELECT P FROM D" << L{"1.01"};
    QTest::newRow("2.675 into NUMBER(6,2)") << L{ins("P", "2.675")} << "SELECT P FROM D" << L{"2.68"};
    // A half is rounded away from zero, so the negative value goes down to -1.01 and not up to
    // -1.00.
    QTest::newRow("-1.005 into NUMBER(6,2)") << L{ins("P", "-1.005")} << "SELECT P FROM D" << L{"-1.01"};
    // The text is converted first and rounded to the scale afterwards. The digit 5 in the third
    // place goes up, where rounding to the even neighbour would give 0.12.
    QTest::newRow("text into NUMBER(6,2)") << L{ins("P", "'0.125'")} << "SELECT P FROM D" << L{"0.13"};
    // A scale of -2 keeps hundreds. 1250 is 12.5 hundreds, the half goes up to 13, and 1300 is
    // stored.
    QTest::newRow("negative scale") << L{ins("R", "1250")} << "SELECT R FROM D" << L{"1300"};
    // NUMBER(6,2) leaves four digits before the point. 12345.678 rounds to 12345.68, which has
    // five, and is refused instead of being cut. The INSERT is the query of this case because its
    // error is the answer.
    QTest::newRow("too large for the precision") << L{} << ins("P", "12345.678")
                                                 << L{"ERR ORA-01438: value larger than specified precision allowed for this column"};
    // In binary floating point the sum is 0.30000000000000004 and the comparison fails. It has to
    // be made in decimals for the answer to be true.
    QTest::newRow("issue: 0.1 + 0.2 = 0.3") << L{} << "SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 'true' ELSE 'false' END FROM DUAL"
                                            << L{"true"};
    // The same sum with the values read back from NUMBER columns, so the digits must survive
    // storage as well as the addition. The self join puts both values into one row.
    QTest::newRow("columns 0.1 + 0.2 = 0.3")
        << L{"INSERT INTO D (ID, N) VALUES (1, 0.1)", "INSERT INTO D (ID, N) VALUES (2, 0.2)"}
        << "SELECT COUNT(*) FROM D a, D b WHERE a.ID = 1 AND b.ID = 2 AND a.N + b.N = 0.3" << L{"1"};
    QTest::newRow("product") << L{} << "SELECT CASE WHEN 1.1 * 3 = 3.3 THEN 'true' ELSE 'false' END FROM DUAL" << L{"true"};
    QTest::newRow("difference") << L{} << "SELECT 0.3 - 0.1 FROM DUAL" << L{"0.2"};
    // 0.3 / 3 is the telling one: doubles give 0.09999999999999999. The first two quotients are
    // exact in either arithmetic and show that no extra digits are added.
    QTest::newRow("quotient") << L{} << "SELECT 1 / 4, 10 / 4, 0.3 / 3 FROM DUAL" << L{"0.25|2.5|0.1"};
    QTest::newRow("whole numbers stay whole") << L{} << "SELECT 2 + 3, 7 * 6, 9 - 12 FROM DUAL" << L{"5|42|-3"};
    QTest::newRow("text operand") << L{} << "SELECT '1.5' + 1 FROM DUAL" << L{"2.5"};
    QTest::newRow("sum of tenths")
        << L{} << "SELECT SUM(0.1) FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 10)" << L{"1"};
    // A thousand additions would let a small binary error grow until the sum missed 10. Each
    // intermediate sum has to be an exact decimal for the equality to hold.
    QTest::newRow("sum of cents is exact")
        << L{} << "SELECT CASE WHEN SUM(0.01) = 10 THEN 'true' ELSE 'false' END FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 1000)"
        << L{"true"};
    QTest::newRow("sum of columns")
        << L{"INSERT INTO D (ID, N) VALUES (1, 0.1)", "INSERT INTO D (ID, N) VALUES (2, 0.2)"}
        << "SELECT CASE WHEN SUM(N) = 0.3 THEN 'true' ELSE 'false' END, SUM(N), AVG(N) FROM D" << L{"true|0.3|0.15"};
    QTest::newRow("sum of whole numbers") << L{} << "SELECT SUM(ID), AVG(ID) FROM T" << L{"55|5.5"};
    // Over no rows both aggregates are NULL, not 0, and the query still returns its one row.
    QTest::newRow("sum of nothing") << L{} << "SELECT SUM(ID), AVG(ID) FROM T WHERE 1 = 0" << L{"~|~"};
    QTest::newRow("sum distinct") << L{} << "SELECT SUM(DISTINCT GRP) FROM T" << L{"6"};
    // The frame holds the current row and the one before it: 0.1, then 0.1 + 0.2 = 0.3, then 0.2 +
    // 0.4 = 0.6. A window that takes the leaving value off a running total must do that in
    // decimals too.
    QTest::newRow("running sum")
        << L{"INSERT INTO D (ID, N) VALUES (1, 0.1)", "INSERT INTO D (ID, N) VALUES (2, 0.2)", "INSERT INTO D (ID, N) VALUES (3, 0.4)"}
        << "SELECT ID, SUM(N) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM D ORDER BY ID"
        << L{"1|0.1", "2|0.3", "3|0.6"};
    QTest::newRow("sum of text that is no number") << L{} << "SELECT SUM(X) FROM T" << L{"ERR ORA-01722: invalid number"};
    // Four rules in one row: a half in the decimal digits goes up, 2.675 becomes 2.68, -2.5 goes
    // away from zero to -3, and a negative number of places clears digits before the point, so
    // 1234.5678 becomes 1200.
    QTest::newRow("round on decimal digits") << L{} << "SELECT ROUND(1.005, 2), ROUND(2.675, 2), ROUND(-2.5), ROUND(1234.5678, -2) FROM DUAL"
                                             << L{"1.01|2.68|-3|1200"};
    // Truncation drops digits and never rounds, so 1.9999999999 stays at 1.999, and -7.9 moves
    // towards zero to -7.
    QTest::newRow("trunc on decimal digits") << L{} << "SELECT TRUNC(2.675, 2), TRUNC(1.9999999999, 3), TRUNC(-7.9) FROM DUAL"
                                             << L{"2.67|1.999|-7"};
    // A CAST follows the rules of storing into a column of that type. NUMBER(*,2) leaves the
    // precision at its maximum and still rounds to two places, and the text '2.675' is converted
    // before it is rounded.
    QTest::newRow("CAST rounds to the scale") << L{}
        << "SELECT CAST(1.005 AS NUMBER(6,2)), CAST(1250 AS NUMBER(5,-2)), CAST(1.23456 AS NUMBER(*,2)), CAST('2.675' AS NUMBER(4,2)) FROM DUAL"
        << L{"1.01|1300|1.23|2.68"};
    QTest::newRow("CAST refuses a value beyond the precision") << L{} << "SELECT CAST(12345 AS NUMBER(3)) FROM DUAL"
                                                               << L{"ERR ORA-01438: value larger than specified precision allowed for this column"};
    // 2 to the power of 100 has 31 digits, far more than the 17 or so a double can carry, so whole
    // exponents need exact multiplication. The negative exponent and the decimal base follow the
    // same path.
    QTest::newRow("whole powers are exact") << L{} << "SELECT POWER(2, 100), POWER(2, -2), POWER(1.1, 2), POWER(-2, 3) FROM DUAL"
                                            << L{"1267650600228229401496703205376|0.25|1.21|-8"};
    QTest::newRow("round to whole") << L{} << "SELECT ROUND(0.5), ROUND(1.4999999999) FROM DUAL" << L{"1|1"};
}

void tst_Oracle::decimals() { check(); }

// Most cases here pin one rule of the server's SQL, either by its rows or by the exact error.
// Cases run in the order written on the one connection m_c, and because DDL commits, a few of them
// use objects that an earlier case left behind. A new case with DDL needs names that no other case
// uses.
void tst_Oracle::semantics_data()
{
    addColumns();
    // CHAR compares blank-padded.
    QTest::newRow("char column = literal") << L{"INSERT INTO L (ID, C) VALUES (1, 'A')"} << "SELECT ID FROM L WHERE C = 'A'" << L{"1"};
    // The literal has two blanks and the column value thirty-nine. Both are CHAR, so the shorter
    // one is padded for the comparison and they are equal.
    QTest::newRow("char column = padded literal") << L{"INSERT INTO L (ID, C) VALUES (1, 'A')"} << "SELECT ID FROM L WHERE C = 'A  '"
                                                  << L{"1"};
    QTest::newRow("char column in list") << L{"INSERT INTO L (ID, C) VALUES (1, 'A')"} << "SELECT ID FROM L WHERE C IN ('B', 'A')"
                                         << L{"1"};
    // C compared with a literal is a comparison of two CHAR values and is padded, which gives y. S
    // is VARCHAR2, so C against S is compared as stored, 40 characters against 1, which gives n.
    // NULLIF compares like the literal case, finds equality and returns NULL, which NVL turns into
    // the word null.
    QTest::newRow("char column in a simple CASE and NULLIF") << L{"INSERT INTO L (ID, S, C) VALUES (1, 'A', 'A')"}
        << "SELECT CASE C WHEN 'A' THEN 'y' ELSE 'n' END, CASE C WHEN S THEN 'y' ELSE 'n' END, NVL(NULLIF(C, 'A'), 'null') FROM L"
        << L{"y|n|null"};
    // DECODE does not pad. The stored value has 40 characters and the search text one, so the
    // default n is returned where an equality in WHERE would have matched.
    QTest::newRow("DECODE compares nonpadded") << L{"INSERT INTO L (ID, C) VALUES (1, 'A')"}
                                               << "SELECT DECODE(C, 'A', 'y', 'n') FROM L" << L{"n"};
    QTest::newRow("char literals") << L{} << "SELECT 'y' FROM DUAL WHERE 'A ' = 'A'" << L{"y"};
    // ORDER BY after a compound query sorts its result, by alias or by position.
    QTest::newRow("union ordered by alias") << L{}
        << "SELECT 'b' N, 2 SORT FROM DUAL UNION SELECT 'a' N, 1 SORT FROM DUAL UNION SELECT 'c' N, 3 SORT FROM DUAL ORDER BY SORT"
        << L{"a|1", "b|2", "c|3"};
    QTest::newRow("union all ordered by position, descending") << L{}
        << "SELECT 'a' N, 1 S FROM DUAL UNION ALL SELECT 'c', 3 FROM DUAL UNION ALL SELECT 'b', 2 FROM DUAL ORDER BY 2 DESC"
        << L{"c|3", "b|2", "a|1"};
    QTest::newRow("union with binds' shape ordered by alias") << L{}
        << "SELECT X, 2 SORT FROM T WHERE ID = 1 UNION SELECT X, 1 SORT FROM T WHERE ID = 2 ORDER BY SORT"
        << L{"b|1", "a|2"};
    // The padding is part of the value: LENGTH sees the full 40 characters although only one was
    // inserted.
    QTest::newRow("char keeps its blanks") << L{"INSERT INTO L (ID, C) VALUES (1, 'A')"} << "SELECT LENGTH(C) FROM L" << L{"40"};
    // Oracle's errors for invalid statements.
    QTest::newRow("not a single-group group function") << L{} << "SELECT GRP, COUNT(*) FROM T"
                                                       << L{"ERR ORA-00937: not a single-group group function"};
    // An aggregate inside a scalar subquery belongs to the subquery, not to the block around it.
    QTest::newRow("scalar subquery with an aggregate beside columns")
        << L{} << "SELECT ID, (SELECT COUNT(*) FROM T x WHERE x.GRP = T.GRP), (SELECT MAX(NAME) FROM G) FROM T WHERE ID < 3 ORDER BY ID"
        << L{"1|3|two", "2|3|two"};
    // The subquery is a single value and causes no error by itself. The COUNT(*) of the outer
    // query makes that block an aggregate one, and then the bare ID beside it is refused.
    QTest::newRow("scalar subquery with an aggregate beside an aggregate")
        << L{} << "SELECT ID, (SELECT COUNT(*) FROM G) + COUNT(*) FROM T" << L{"ERR ORA-00937: not a single-group group function"};
    // In the total row GRP is NULL, so the correlated subquery compares with NULL, finds no row
    // and returns NULL. The subquery has to see the rolled-up key and not the value of some row of
    // the group.
    QTest::newRow("grouping sets with a correlated subquery")
        << L{} << "SELECT GRP, (SELECT MAX(x.ID) FROM T x WHERE x.GRP = T.GRP), COUNT(*) FROM T GROUP BY ROLLUP(GRP) ORDER BY 1"
        << L{"1|8|4", "2|9|3", "3|10|3", "~|~|10"};
    // Nested aggregates: the inner per group, the outer over the groups (GRP 1 has 4 rows,
    // GRP 2 and 3 have 3; their ID sums are 22, 14 and 19).
    QTest::newRow("nested aggregates")
        << L{} << "SELECT MAX(COUNT(*)), MIN(COUNT(*)), SUM(SUM(ID)), COUNT(COUNT(*)), MAX(COUNT(*)) + 1 FROM T GROUP BY GRP"
        << L{"4|3|55|3|5"};
    // After ID > 2 group 1 keeps four rows and groups 2 and 3 keep two each. HAVING drops the last
    // two groups before the outer aggregate runs, so only the maximum 8 of group 1 is summed.
    QTest::newRow("nested aggregates after having") << L{} << "SELECT SUM(MAX(ID)) FROM T WHERE ID > 2 GROUP BY GRP HAVING COUNT(*) > 2"
                                                   << L{"8"};
    // The filter leaves no groups. The outer aggregate then runs over nothing and still returns
    // one row, holding NULL.
    QTest::newRow("nested aggregates over no groups") << L{} << "SELECT MAX(COUNT(*)) FROM T WHERE 1 = 0 GROUP BY GRP" << L{"~"};
    QTest::newRow("nested aggregate without group by") << L{} << "SELECT MAX(COUNT(*)) FROM T"
                                                      << L{"ERR ORA-00978: nested group function without GROUP BY"};
    // The outer aggregate folds all groups into one row, so a group column has no single value to
    // show there and is refused, although it is in the GROUP BY.
    QTest::newRow("nested aggregate beside a group column") << L{} << "SELECT GRP, MAX(COUNT(*)) FROM T GROUP BY GRP"
                                                           << L{"ERR ORA-00937: not a single-group group function"};
    QTest::newRow("aggregates nested three deep") << L{} << "SELECT MAX(MAX(MAX(ID))) FROM T GROUP BY GRP"
                                                 << L{"ERR ORA-00935: group function is nested too deeply"};
    // Analytic functions run after the grouping. The inner COUNT(*) gives 4, 3 and 3, and the
    // window adds these up to 10 beside each group, without reducing the rows as a nested
    // aggregate would.
    QTest::newRow("analytic over an aggregate") << L{} << "SELECT GRP, COUNT(*), SUM(COUNT(*)) OVER () FROM T GROUP BY GRP ORDER BY GRP"
                                               << L{"1|4|10", "2|3|10", "3|3|10"};
    // PIVOT groups by the source's columns the clause does not name; UNPIVOT gives each source
    // row once per entry of its list, in the list's order.
    QTest::newRow("pivot") << L{} << "SELECT * FROM (SELECT GRP, ID FROM T) PIVOT (SUM(ID) FOR GRP IN (1 AS A, 2 AS B, 3 AS C))"
                           << L{"22|14|19"};
    // M is not named in the PIVOT clause, so it becomes the grouping key. Group 1 has the even IDs
    // 8 and 6 and the odd IDs 5 and 3; group 3 has 2 and 10 even and only 7 odd. The clause's own
    // alias P can be used in the ORDER BY.
    QTest::newRow("pivot grouped by the other columns")
        << L{} << "SELECT * FROM (SELECT GRP, MOD(ID, 2) M, ID FROM T) PIVOT (COUNT(ID) FOR GRP IN (1 AS G1, 3 AS G3)) P ORDER BY P.M"
        << L{"0|2|2", "1|2|1"};
    // Every value of the IN list yields one column per aggregate, in the order of the list: sum
    // and count for group 1, then for group 2. The AS keyword is optional for both kinds of alias.
    QTest::newRow("pivot with two aggregates") << L{} << "SELECT * FROM (SELECT GRP, ID FROM T) PIVOT (SUM(ID) AS S, COUNT(*) N FOR GRP IN (1 AS A, 2 B))"
                                              << L{"22|4|14|3"};
    // Without an alias the column takes the text of its value as its name, a number as "1" and a
    // text with its quotes as "'one'". Such names have to be quoted to be selected.
    QTest::newRow("pivot columns named by their values")
        << L{} << "SELECT \"1\", \"3\", \"'one'\" FROM (SELECT GRP, ID FROM T) PIVOT (MAX(ID) FOR GRP IN (1, 2, 3)),"
                  " (SELECT NAME FROM G) PIVOT (COUNT(*) FOR NAME IN ('one', 'two'))"
        << L{"8|10|1"};
    // With two FOR columns each entry of the list is a pair. The second PIVOT names both columns
    // of G, so nothing is left to group by and it gives one row, which the join repeats for
    // nothing else.
    QTest::newRow("pivot of a table on two columns")
        << L{} << "SELECT G1E, G1O FROM (SELECT GRP, MOD(ID, 2) M FROM T) PIVOT (COUNT(*) FOR (GRP, M) IN ((1, 0) AS G1E, (1, 1) AS G1O)), G"
                  " PIVOT (MAX(NAME) FOR GRP IN (1 AS ONE)) WHERE ONE = 'one'"
        << L{"2|2"};
    QTest::newRow("pivot without an aggregate") << L{} << "SELECT * FROM (SELECT GRP, X FROM T) PIVOT (X FOR GRP IN (1))"
                                               << L{"ERR ORA-56902: expect aggregate function inside pivot operation"};
    QTest::newRow("unpivot") << L{} << "SELECT * FROM (SELECT ID, GRP, ID * 10 T10 FROM T WHERE ID < 3 ORDER BY ID) UNPIVOT (V FOR K IN (GRP, T10))"
                             << L{"1|GRP|2", "1|T10|10", "2|GRP|3", "2|T10|20"};
    // B is NULL and gives no row by default. The next case asks for INCLUDE NULLS and gets that
    // row as well.
    QTest::newRow("unpivot leaves out nulls")
        << L{} << "SELECT * FROM (SELECT 1 ID, 10 A, NULL B FROM DUAL) UNPIVOT (V FOR COL IN (A, B))" << L{"1|A|10"};
    // An entry with a label shows the label, here first, and one without shows the column's name,
    // B. The order is that of the list.
    QTest::newRow("unpivot including nulls, with labels")
        << L{} << "SELECT * FROM (SELECT 1 ID, 10 A, NULL B FROM DUAL) UNPIVOT INCLUDE NULLS (V FOR COL IN (A AS 'first', B))"
        << L{"1|first|10", "1|B|~"};
    // Each entry names a pair of columns that fills V1 and V2 together, so one source row becomes
    // two rows and not four.
    QTest::newRow("unpivot column pairs")
        << L{} << "SELECT * FROM (SELECT 1 ID, 10 A, 20 B, 30 C, 40 D FROM DUAL) UNPIVOT ((V1, V2) FOR K IN ((A, B) AS 'AB', (C, D) AS 'CD'))"
        << L{"1|AB|10|20", "1|CD|30|40"};
    // GRP adds up to 4 * 1 + 3 * 2 + 3 * 3 = 19, and ten times the ID sum of 55 is 550. The rows
    // made by UNPIVOT can be grouped like those of a table.
    QTest::newRow("unpivot grouped") << L{} << "SELECT COL, SUM(V) FROM (SELECT GRP, ID * 10 T10 FROM T) UNPIVOT (V FOR COL IN (GRP, T10)) GROUP BY COL ORDER BY COL"
                                     << L{"GRP|19", "T10|550"};
    // HAVING without GROUP BY: all rows are one group.
    QTest::newRow("having without group by")
        << L{} << "SELECT 1, (SELECT MAX(NAME) FROM G) FROM T HAVING COUNT(*) = 10" << L{"1|two"};
    // Without GROUP BY there is one group even over no rows. Its COUNT(*) is 0, the condition
    // holds, and the constant comes back once.
    QTest::newRow("having without group by over no rows") << L{} << "SELECT 'x' FROM T WHERE 1 = 0 HAVING COUNT(*) = 0" << L{"x"};
    // HAVING turns the query into a grouped one, so the bare ID is an error of grouping,
    // ORA-00979, and not the ORA-00937 that a query with only an aggregate beside it reports.
    QTest::newRow("having without group by, a column outside aggregates")
        << L{} << "SELECT ID + 1 FROM T HAVING SUM(ID) > 1" << L{"ERR ORA-00979: not a GROUP BY expression"};
    QTest::newRow("having without group by reads a column") << L{} << "SELECT COUNT(*) FROM T HAVING ID > 1"
                                                             << L{"ERR ORA-00979: not a GROUP BY expression"};
    QTest::newRow("not a GROUP BY expression") << L{} << "SELECT GRP, ID, COUNT(*) FROM T GROUP BY GRP"
                                               << L{"ERR ORA-00979: not a GROUP BY expression"};
    QTest::newRow("HAVING on a column not grouped by") << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY GRP HAVING ID > 1"
                                                       << L{"ERR ORA-00979: not a GROUP BY expression"};
    // Group 2 passes the first condition but has 9 as its highest ID and fails the second. Group 3
    // reaches 10 and stays.
    QTest::newRow("HAVING on grouped columns and aggregates")
        << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY GRP HAVING GRP > 1 AND MAX(ID) > 9 ORDER BY GRP" << L{"3|3"};
    // The select item is accepted because it is the same expression as the key. GRP alone would
    // not be a grouping key here.
    QTest::newRow("grouped expression is fine") << L{} << "SELECT GRP + 1, COUNT(*) FROM T GROUP BY GRP + 1 ORDER BY 1"
                                                << L{"2|4", "3|3", "4|3"};
    QTest::newRow("empty grouping set") << L{} << "SELECT COUNT(*) FROM T GROUP BY ()" << L{"10"};
    // GROUP BY () is one group whatever the input, so an empty input still gives a row with count
    // 0 and a NULL maximum, unlike GROUP BY with a real key.
    QTest::newRow("empty grouping set over no rows") << L{} << "SELECT COUNT(*), MAX(ID) FROM T WHERE 1 = 0 GROUP BY ()"
                                                     << L{"0|~"};
    // An empty set beside a key adds nothing to it, so the result is that of GROUP BY GRP and has
    // no total row. That differs from GROUPING SETS ((GRP), ()), which lists the empty set as one
    // of its own.
    QTest::newRow("empty grouping set beside a key") << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY (), GRP ORDER BY 1"
                                                     << L{"1|4", "2|3", "3|3"};
    QTest::newRow("column outside the empty grouping set") << L{} << "SELECT ID, COUNT(*) FROM T GROUP BY ()"
                                                           << L{"ERR ORA-00979: not a GROUP BY expression"};
    // Window MIN and MAX in numeric order across the stored forms of NUMBER, and zoned timestamps
    // by their instant.
    QTest::newRow("window MIN and MAX of long and short numbers")
        << L{} << "SELECT N, MAX(N) OVER (), MIN(N) OVER (), MIN(N) OVER () + 1 FROM (SELECT -12345678901234567890123456789 N FROM DUAL"
                  " UNION ALL SELECT 5 FROM DUAL UNION ALL SELECT 7.5 FROM DUAL) ORDER BY N"
        << L{"-12345678901234567890123456789|7.5|-12345678901234567890123456789|-12345678901234567890123456788",
             "5|7.5|-12345678901234567890123456789|-12345678901234567890123456788",
             "7.5|7.5|-12345678901234567890123456789|-12345678901234567890123456788"};
    QTest::newRow("window MAX of zoned timestamps")
        << L{} << "SELECT TO_CHAR(MAX(T) OVER (), 'HH24:MI TZH') FROM (SELECT TIMESTAMP '2024-01-01 10:00:00 +05:00' T FROM DUAL"
                  " UNION ALL SELECT TIMESTAMP '2024-01-01 08:00:00 +00:00' FROM DUAL) WHERE ROWNUM = 1"
        << L{"08:00 +00"};
    // Text that the server makes of a number has no zero before the point and uses no exponent for
    // these sizes. A number fetched as such is shown by these tests with the zero, as the 0.25 in
    // "quotient" is, so a case has to be clear about which of the two it compares.
    QTest::newRow("small and large numbers as text")
        << L{} << "SELECT TO_CHAR(0.00001), 0.000123 || '', TO_CHAR(-0.0000005), TO_CHAR(12345678901234567890) FROM DUAL"
        << L{".00001|.000123|-.0000005|12345678901234567890"};
    // Analytic functions of a row's neighbours and of the window.
    QTest::newRow("LAG, LEAD, FIRST_VALUE and NTILE")
        << L{} << "SELECT ID, LAG(ID) OVER (ORDER BY ID), LEAD(ID, 2, -1) OVER (ORDER BY ID), FIRST_VALUE(ID) OVER (ORDER BY ID DESC),"
                  " NTILE(3) OVER (ORDER BY ID) FROM T WHERE ID <= 4 ORDER BY ID"
        << L{"1|~|3|4|1", "2|1|4|4|1", "3|2|-1|4|2", "4|3|-1|4|3"};
    // Three windows in one query: the two-row sum gives 1, 3, 5, 7; LAST_VALUE reaches the end
    // only because its frame is opened to UNBOUNDED FOLLOWING, since the default frame ends at the
    // current row; and the ratio divides each ID by the total of 10.
    QTest::newRow("window frames, LAST_VALUE and RATIO_TO_REPORT")
        << L{} << "SELECT ID, SUM(ID) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW),"
                  " LAST_VALUE(ID) OVER (ORDER BY ID RANGE BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING),"
                  " RATIO_TO_REPORT(ID) OVER () FROM T WHERE ID <= 4 ORDER BY ID"
        << L{"1|1|4|0.1", "2|3|4|0.2", "3|5|4|0.3", "4|7|4|0.4"};
    // LAG's and LEAD's default converts to the value's type.
    QTest::newRow("LAG default converted") << L{}
        << "SELECT ID, LAG(ID, 1, '0') OVER (ORDER BY ID) + 1, LEAD(X, 1, 0) OVER (ORDER BY ID) FROM T WHERE ID >= 9 ORDER BY ID"
        << L{"9|1|j", "10|10|0"};
    // The default is converted to the type of ID although only the first row would need it, so a
    // text that is no number fails the statement.
    QTest::newRow("LAG default not a number") << L{} << "SELECT LAG(ID, 1, 'x') OVER (ORDER BY ID) FROM T"
                                              << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("LAG default not a date") << L{} << "SELECT LAG(SYSDATE, 1, 0) OVER (ORDER BY ID) FROM T"
                                            << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    // A RANGE offset from a date counts days (or an interval's length) of the key's value.
    QTest::newRow("range window over dates by days")
        << L{} << "SELECT ID, COUNT(*) OVER (ORDER BY DATE '2024-01-01' + ID / 2 RANGE BETWEEN 1 PRECEDING AND CURRENT ROW),"
                  " COUNT(*) OVER (ORDER BY DATE '2024-01-01' + ID / 48 RANGE BETWEEN 1/24 PRECEDING AND CURRENT ROW),"
                  " COUNT(*) OVER (ORDER BY DATE '2024-01-01' + ID / 2 DESC RANGE BETWEEN 0.5 PRECEDING AND 1 FOLLOWING)"
                  " FROM T WHERE ID <= 5 ORDER BY ID"
        << L{"1|1|1|2", "2|2|2|3", "3|3|3|4", "4|3|3|4", "5|3|3|3"};
    // The keys lie 30 minutes apart, so an hour back covers the row and up to two before it:
    // counts 1, 2, 3, 3. The second window reaches 1000 / 8 = 125 back, which is more than all
    // IDs, and so becomes a running sum. A frame with only a start ends at the current row.
    QTest::newRow("range window over timestamps by an interval")
        << L{} << "SELECT ID, COUNT(*) OVER (ORDER BY TIMESTAMP '2024-01-01 00:00:00' + NUMTODSINTERVAL(ID * 30, 'MINUTE')"
                  " RANGE INTERVAL '1' HOUR PRECEDING), SUM(ID) OVER (ORDER BY ID RANGE 1000/8 PRECEDING) FROM T WHERE ID <= 4 ORDER BY ID"
        << L{"1|1|1", "2|2|3", "3|3|6", "4|3|10"};
    QTest::newRow("range offset without an order") << L{} << "SELECT COUNT(*) OVER (PARTITION BY GRP RANGE 1 PRECEDING) FROM T"
                                                   << L{"ERR ORA-30485: missing ORDER BY expression in the window specification"};
    // An offset is added to a single key value. With two sort keys there is no value to add it to,
    // so the window is refused.
    QTest::newRow("range offset over two keys") << L{} << "SELECT COUNT(*) OVER (ORDER BY GRP, ID RANGE 1 PRECEDING) FROM T"
                                                << L{"ERR ORA-30486: invalid window aggregation group in the window specification"};
    // The phrase may stand inside the parentheses or after them and means the same. With the
    // default frame the first column carries the last multiple of 3 forward. The second looks one
    // row to each side for IDs above 2, so row 5 takes the 4 of its neighbour. The third respects
    // NULLs and shows only the current row's own value.
    QTest::newRow("FIRST_VALUE and LAST_VALUE with IGNORE NULLS")
        << L{} << "SELECT ID, LAST_VALUE(CASE WHEN MOD(ID, 3) = 0 THEN ID END IGNORE NULLS) OVER (ORDER BY ID),"
                  " FIRST_VALUE(CASE WHEN ID > 2 THEN ID END) IGNORE NULLS OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING),"
                  " LAST_VALUE(CASE WHEN MOD(ID, 3) = 0 THEN ID END RESPECT NULLS) OVER (ORDER BY ID) FROM T WHERE ID <= 7 ORDER BY ID"
        << L{"1|~|~|~", "2|~|3|~", "3|3|3|3", "4|3|3|~", "5|3|4|~", "6|6|5|6", "7|6|6|~"};
    // Rows with NULL are not counted as steps. Row 7 looks back past nothing but finds 6, and LEAD
    // finds no later multiple of 3 from row 6 on and gives its default -1. The third column goes
    // back two within the group: group 1 has 3, 5, 6, so 6 finds 3, while in group 2 the 1 is
    // turned to NULL and does not count.
    QTest::newRow("LAG and LEAD with IGNORE NULLS")
        << L{} << "SELECT ID, LAG(CASE WHEN MOD(ID, 3) = 0 THEN ID END) IGNORE NULLS OVER (ORDER BY ID),"
                  " LEAD(CASE WHEN MOD(ID, 3) = 0 THEN ID END, 1, -1) IGNORE NULLS OVER (ORDER BY ID),"
                  " LAG(CASE WHEN ID > 1 THEN ID END IGNORE NULLS, 2) OVER (PARTITION BY GRP ORDER BY ID)"
                  " FROM T WHERE ID <= 7 ORDER BY ID"
        << L{"1|~|3|~", "2|~|3|~", "3|~|6|~", "4|3|6|~", "5|3|6|~", "6|3|-1|3", "7|6|-1|~"};
    // NTH_VALUE counts from the frame's start or, FROM LAST, its end; IGNORE NULLS skips NULLs.
    QTest::newRow("NTH_VALUE FROM FIRST, FROM LAST and IGNORE NULLS")
        << L{} << "SELECT ID, NTH_VALUE(CASE WHEN MOD(ID, 3) = 0 THEN ID END, 2) IGNORE NULLS OVER (ORDER BY ID),"
                  " NTH_VALUE(CASE WHEN MOD(ID, 3) = 0 THEN ID END, 1) FROM LAST OVER (ORDER BY ID),"
                  " NTH_VALUE(ID, 2) FROM LAST OVER (ORDER BY ID), NTH_VALUE(ID, 2) FROM FIRST OVER (ORDER BY ID)"
                  " FROM T WHERE ID <= 7 ORDER BY ID"
        << L{"1|~|~|~|~", "2|~|~|1|2", "3|~|3|2|2", "4|~|~|3|2", "5|~|~|4|2", "6|6|6|5|2", "7|6|~|6|2"};
    // Ranking and offset functions must sort their window.
    QTest::newRow("ROW_NUMBER without ORDER BY") << L{} << "SELECT ROW_NUMBER() OVER () FROM T"
                                                 << L{"ERR ORA-30485: missing ORDER BY expression in the window specification"};
    QTest::newRow("RANK over a partition only") << L{} << "SELECT RANK() OVER (PARTITION BY GRP) FROM T"
                                                << L{"ERR ORA-30485: missing ORDER BY expression in the window specification"};
    QTest::newRow("LAG without ORDER BY") << L{} << "SELECT LAG(ID) OVER (PARTITION BY GRP) FROM T"
                                          << L{"ERR ORA-30485: missing ORDER BY expression in the window specification"};
    QTest::newRow("NTILE and CUME_DIST without ORDER BY") << L{} << "SELECT NTILE(2) OVER () + CUME_DIST() OVER () FROM T"
                                                          << L{"ERR ORA-30485: missing ORDER BY expression in the window specification"};
    // The function exists only as an analytic one, so the missing OVER clause is reported before
    // anything about its order.
    QTest::newRow("analytic function without its window") << L{} << "SELECT ROW_NUMBER() FROM DUAL"
                                                          << L{"ERR ORA-30484: missing window specification for this function"};
    QTest::newRow("RATIO_TO_REPORT with ORDER BY") << L{} << "SELECT RATIO_TO_REPORT(ID) OVER (ORDER BY ID) FROM T"
                                                   << L{"ERR ORA-30487: ORDER BY not allowed here"};
    // The spread of values, in decimals.
    QTest::newRow("STDDEV, VARIANCE, MEDIAN and their kinds")
        << L{} << "SELECT STDDEV(ID), VARIANCE(ID), MEDIAN(ID), VAR_POP(ID), STDDEV_POP(ID), VAR_SAMP(ID), STDDEV_SAMP(ID) FROM T"
        << L{"3.0276503540974916654225328097181936992|9.1666666666666666666666666666666666667|5.5|8.25"
             "|2.8722813232690143299253057341094646591|9.1666666666666666666666666666666666667"
             "|3.0276503540974916654225328097181936992"};
    // With one value the spread is 0 for STDDEV and VARIANCE. VAR_SAMP divides by n - 1, which is
    // 0 here, and gives NULL. The median of one value is the value.
    QTest::newRow("spread of one row") << L{} << "SELECT STDDEV(ID), VARIANCE(ID), VAR_SAMP(ID), MEDIAN(ID) FROM T WHERE ID = 1"
                                       << L{"0|0|~|1"};
    // For group 1 the values 3, 5, 6, 8 have the mean 5.5. Their squared distances add up to 13,
    // and 13 / 3 is 4.33 and so on. The digits are written out to the full precision, so a result
    // computed in doubles would not match.
    QTest::newRow("spread per group") << L{} << "SELECT GRP, MEDIAN(ID), VARIANCE(ID) FROM T GROUP BY GRP ORDER BY GRP"
                                      << L{"1|5.5|4.3333333333333333333333333333333333333",
                                           "2|4|16.333333333333333333333333333333333333",
                                           "3|7|16.333333333333333333333333333333333333"};
    // In the ordered frame the first row stands alone and gives 0. Then 1 and 4 give 4.5, and 4
    // and 9 give 12.5. The two partition-wide columns repeat one value for each row of the group.
    QTest::newRow("spread in windows")
        << L{} << "SELECT ID, MEDIAN(ID) OVER (PARTITION BY GRP), ROUND(STDDEV(ID) OVER (PARTITION BY GRP), 6),"
                  " VARIANCE(ID) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM T WHERE GRP = 2 ORDER BY ID"
        << L{"1|4|4.041452|0", "4|4|4.041452|4.5", "9|4|4.041452|12.5"};
    QTest::newRow("MEDIAN with ORDER BY in its window") << L{} << "SELECT MEDIAN(ID) OVER (ORDER BY ID) FROM T"
                                                        << L{"ERR ORA-30487: ORDER BY not allowed here"};
    // KEEP: the aggregate over the rows ranked first or last.
    QTest::newRow("KEEP DENSE_RANK FIRST and LAST")
        << L{} << "SELECT MAX(X) KEEP (DENSE_RANK FIRST ORDER BY ID), MIN(X) KEEP (DENSE_RANK LAST ORDER BY ID),"
                  " SUM(ID) KEEP (DENSE_RANK FIRST ORDER BY GRP DESC), COUNT(*) KEEP (DENSE_RANK LAST ORDER BY GRP),"
                  " AVG(ID) KEEP (DENSE_RANK FIRST ORDER BY GRP, ID DESC) FROM T"
        << L{"a|j|19|3|8"};
    // The key is NULL for IDs up to 4. NULLS FIRST ranks those rows first; in the other column an
    // ascending sort puts NULLs last by default, so the same rows are ranked last. In group 2
    // these are 1 and 4: the lowest ID is 1 and the highest text is d.
    QTest::newRow("KEEP per group, with NULL keys")
        << L{} << "SELECT GRP, MIN(ID) KEEP (DENSE_RANK FIRST ORDER BY CASE WHEN ID > 4 THEN ID END NULLS FIRST),"
                  " MAX(X) KEEP (DENSE_RANK LAST ORDER BY CASE WHEN ID > 4 THEN ID END) FROM T GROUP BY GRP ORDER BY GRP"
        << L{"1|3|c", "2|1|d", "3|2|b"};
    // CONT interpolates: over ten rows 0.25 lies at position 1 + 0.25 * 9 = 3.25. DISC returns a
    // value that occurs, the first whose share reaches the fraction, which is 3. With a descending
    // order 0.3 is reached at the third value from the top, 8.
    QTest::newRow("PERCENTILE_CONT and PERCENTILE_DISC")
        << L{} << "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY ID), PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY ID),"
                  " PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY ID), PERCENTILE_DISC(0.25) WITHIN GROUP (ORDER BY ID),"
                  " PERCENTILE_DISC(0.3) WITHIN GROUP (ORDER BY ID DESC), PERCENTILE_CONT(1) WITHIN GROUP (ORDER BY ID) FROM T"
        << L{"5.5|5|3.25|3|8|10"};
    QTest::newRow("PERCENTILE_CONT per group") << L{} << "SELECT GRP, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY ID) FROM T GROUP BY GRP ORDER BY 1"
                                               << L{"1|5.5", "2|4", "3|7"};
    QTest::newRow("percentile out of range") << L{} << "SELECT PERCENTILE_CONT(1.5) WITHIN GROUP (ORDER BY ID) FROM T"
                                             << L{"ERR ORA-30493: The percentile value should be a number between 0 and 1."};
    // The result is read as bits, the first key being the higher one, with 1 for a key that is
    // rolled up. The two rows give 0 for each full pair, 1 for each group alone, 2 for each ID
    // alone and 3 for the total, which counts 2.
    QTest::newRow("GROUPING_ID of two keys")
        << L{} << "SELECT GROUPING_ID(GRP, ID), COUNT(*) FROM T WHERE ID <= 2 GROUP BY CUBE(GRP, ID) ORDER BY 1, 2"
        << L{"0|1", "0|1", "1|1", "1|1", "2|1", "2|1", "3|2"};
    // The second interval is 1 year and 2 months. 2024-01-31 moved by it lands on March 31, a day
    // that exists, so the sum is valid; other days of arrival can fail, as the cases further down
    // show.
    QTest::newRow("TO_DSINTERVAL and TO_YMINTERVAL")
        << L{} << "SELECT TO_CHAR(DATE '2024-01-01' + TO_DSINTERVAL('1 12:00:00'), 'YYYY-MM-DD HH24'),"
                  " TO_CHAR(ADD_MONTHS(DATE '2024-01-31', 0) + TO_YMINTERVAL('01-02'), 'YYYY-MM-DD') FROM DUAL"
        << L{"2024-01-02 12|2025-03-31"};
    QTest::newRow("TO_DSINTERVAL of text that is none") << L{} << "SELECT TO_DSINTERVAL('abc') FROM DUAL"
                                                        << L{"ERR ORA-01867: the interval is invalid"};
    // DUMP gives the server's type codes and bytes; ORA_HASH a stable bucket.
    QTest::newRow("DUMP of text, numbers and dates")
        << L{} << "SELECT DUMP('ab'), DUMP(X), DUMP(ID), DUMP(-1), DUMP(0.5), DUMP(-123.45), DUMP(0), DUMP(0.001), DUMP(100),"
                  " DUMP(DATE '2024-05-17') FROM T WHERE ID = 1"
        << L{"Typ=96 Len=2: 97,98|Typ=1 Len=1: 97|Typ=2 Len=2: 193,2|Typ=2 Len=3: 62,100,102|Typ=2 Len=2: 192,51"
             "|Typ=2 Len=5: 61,100,78,56,102|Typ=2 Len=1: 128|Typ=2 Len=2: 191,11|Typ=2 Len=2: 194,2"
             "|Typ=12 Len=7: 120,124,5,17,1,1,1"};
    // A format above 1000 adds the name of the character set. The last call starts at byte 2 and
    // prints one byte, while Len still tells the length of the whole value. DUMP of NULL gives the
    // word NULL and not a NULL value.
    QTest::newRow("DUMP formats and parts")
        << L{} << "SELECT DUMP(X, 16), DUMP(X, 1017), DUMP(NULL), DUMP(12345, 10, 2, 1) FROM T WHERE ID = 2"
        << L{"Typ=1 Len=1: 62|Typ=1 Len=1 CharacterSet=AL32UTF8: b|NULL|Typ=2 Len=4: 2"};
    // A highest bucket of 3 allows the buckets 0 to 3, four of them, and the ten IDs reach each.
    // The number and the same number plus 0.0 must hash alike, because they are equal values
    // whatever their form.
    QTest::newRow("ORA_HASH buckets")
        << L{} << "SELECT COUNT(DISTINCT ORA_HASH(ID, 3)), MIN(ORA_HASH(X, 3)), MAX(ORA_HASH(X, 3)),"
                  " SUM(CASE WHEN ORA_HASH(ID) = ORA_HASH(ID + 0.0) THEN 1 END), SUM(CASE WHEN ORA_HASH(X, 9, 7) BETWEEN 0 AND 9 THEN 1 END)"
                  " FROM T"
        << L{"4|0|3|10|10"};
    QTest::newRow("ORA_HASH bucket out of range") << L{} << "SELECT ORA_HASH('a', -1) FROM DUAL"
                                                  << L{"ERR ORA-01428: argument '-1' is out of range"};
    // Dictionary views of every server.
    QTest::newRow("privilege views")
        << L{} << "SELECT (SELECT COUNT(*) FROM USER_ROLE_PRIVS WHERE GRANTED_ROLE IN ('CONNECT', 'RESOURCE')),"
                  " (SELECT COUNT(*) FROM USER_SYS_PRIVS), (SELECT COUNT(*) FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'DUAL'),"
                  " (SELECT COUNT(*) FROM DICTIONARY WHERE TABLE_NAME IN ('USER_TABLES', 'V$SESSION', 'DICTIONARY', 'DICT')),"
                  " (SELECT COUNT(*) FROM DICT WHERE TABLE_NAME LIKE 'V\\_$%' ESCAPE '\\') FROM DUAL"
        << L{"2|0|1|4|0"};
    // The mark of an index-organized table has to move with a rename, so IOT2 still has it, and
    // end with a drop: IOT3 is created again as an ordinary table and must not inherit it.
    // ORGANIZATION HEAP is the default written out.
    QTest::newRow("index-organized tables through rename and drop")
        << L{"CREATE TABLE IOT1 (K NUMBER PRIMARY KEY, V VARCHAR2(5)) ORGANIZATION INDEX",
             "CREATE TABLE HEAP1 (K NUMBER PRIMARY KEY) ORGANIZATION HEAP", "ALTER TABLE IOT1 RENAME TO IOT2",
             "CREATE TABLE IOT3 (K NUMBER PRIMARY KEY) ORGANIZATION INDEX", "DROP TABLE IOT3",
             "CREATE TABLE IOT3 (K NUMBER PRIMARY KEY)"}
        << "SELECT TABLE_NAME, NVL(IOT_TYPE, '-') FROM ALL_TABLES WHERE OWNER = 'SCOTT' AND TABLE_NAME IN ('IOT2', 'HEAP1', 'IOT3')"
           " ORDER BY 1"
        << L{"HEAP1|-", "IOT2|IOT", "IOT3|-"};
    // The table name of T comes back without anything before it, because IOT_TYPE is NULL for it
    // and NULL joined to text adds nothing.
    QTest::newRow("database views")
        << L{} << "SELECT CASE WHEN (SELECT GLOBAL_NAME FROM GLOBAL_NAME) = SYS_CONTEXT('USERENV', 'DB_NAME') THEN 1 END, (SELECT LOG_MODE FROM V$DATABASE),"
                  " (SELECT VALUE FROM V$NLS_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'),"
                  " (SELECT IOT_TYPE || TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'T'),"
                  " (SELECT IDENTITY_COLUMN FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T' AND COLUMN_NAME = 'ID') FROM DUAL"
        << L{"1|NOARCHIVELOG|DD-MON-RR|T|NO"};
    // Multitable INSERT: the subquery runs once, each row goes through the INTO clauses.
    QTest::newRow("insert all, rows of DUAL")
        << L{"INSERT ALL INTO G VALUES (20, 'a') INTO G (NAME, GRP) VALUES ('b', 21) SELECT * FROM DUAL"}
        << "SELECT GRP, NAME FROM G WHERE GRP > 3 ORDER BY GRP" << L{"20|a", "21|b"};
    // The query has to finish before the first row is written, as it reads the table it fills.
    // Three rows with the sum 6 stay, three are added with 10 more each (36) and three with 20
    // more each (66): nine rows with the sum 108.
    QTest::newRow("insert all reads its query before writing")
        << L{"INSERT ALL INTO G (GRP, NAME) VALUES (GRP + 10, NAME) INTO G VALUES (GRP + 20, 'x' || NAME) SELECT GRP, NAME FROM G"}
        << "SELECT COUNT(*), SUM(GRP), MAX(NAME) FROM G" << L{"9|108|xtwo"};
    // An INTO clause without VALUES takes the columns of the query by position. The IDs 1 and 2
    // give the rows (11, 2) and (12, 3) for both tables, so G grows from 3 to 5 rows and the
    // second column of M adds up to 5. The number 2 becomes text on its way into the name column.
    QTest::newRow("insert all without values")
        << L{"INSERT ALL INTO G INTO M SELECT ID + 10, GRP FROM T WHERE ID <= 2"} << "SELECT (SELECT COUNT(*) FROM G), (SELECT SUM(RN) FROM M) FROM DUAL"
        << L{"5|5"};
    // With ALL every condition is tried. Group 1 meets both and writes 11 and 21, group 2 meets
    // the second and writes 22, and only group 3, which meets none, takes the ELSE branch and
    // writes 33.
    QTest::newRow("insert all when")
        << L{"INSERT ALL WHEN GRP = 1 THEN INTO G VALUES (GRP + 10, NAME) WHEN GRP < 3 THEN INTO G VALUES (GRP + 20, NAME)"
             " ELSE INTO G VALUES (GRP + 30, NAME) SELECT GRP, NAME FROM G"}
        << "SELECT GRP FROM G ORDER BY GRP" << L{"1", "2", "3", "11", "21", "22", "33"};
    // With FIRST a row stops at the first condition it meets, so group 1 writes 11 but not 21.
    // Nothing else changes against the case above.
    QTest::newRow("insert first when")
        << L{"INSERT FIRST WHEN GRP = 1 THEN INTO G VALUES (GRP + 10, NAME) WHEN GRP < 3 THEN INTO G VALUES (GRP + 20, NAME)"
             " ELSE INTO G VALUES (GRP + 30, NAME) SELECT GRP, NAME FROM G"}
        << "SELECT GRP FROM G ORDER BY GRP" << L{"1", "2", "3", "11", "22", "33"};
    QTest::newRow("insert all with a bind and a column alias")
        << L{"INSERT ALL INTO G VALUES (ID, X) SELECT ID + 40 ID, X FROM T WHERE ROWNUM <= 2"}
        << "SELECT GRP, NAME FROM G WHERE GRP > 40 ORDER BY 1" << L{"43|c", "45|e"};
    // K refers to P by foreign key. For each row the clause for P has to write before the one for
    // K, or the child would come without its parent. The keys are 51 and 52, which add up to 103.
    QTest::newRow("insert all writes its INTO clauses in order")
        << L{"INSERT ALL INTO P VALUES (ID) INTO K VALUES (ID, ID) SELECT 50 + ROWNUM ID FROM T WHERE ROWNUM <= 2"}
        << "SELECT (SELECT COUNT(*) FROM P), (SELECT SUM(P) FROM K) FROM DUAL" << L{"2|103"};
    // The second INTO repeats the key 1 and fails. The row 30 that the first INTO had already
    // written must go with it, although the block handles the error and goes on, so G still has
    // three rows.
    QTest::newRow("insert all is one statement")
        << L{"BEGIN INSERT ALL INTO G VALUES (30, 'ok') INTO G VALUES (1, 'dup') SELECT * FROM DUAL;"
             " EXCEPTION WHEN DUP_VAL_ON_INDEX THEN NULL; END;"}
        << "SELECT COUNT(*) FROM G" << L{"3"};
    // The unknown table fails the whole statement before the valid first clause can leave a row.
    QTest::newRow("insert all, an unknown table") << L{} << "INSERT ALL INTO G VALUES (50, 'a') INTO NOSUCH VALUES (1) SELECT * FROM DUAL"
                                                  << L{"ERR ORA-00942: table or view does not exist"};
    QTest::newRow("insert all without a query") << L{} << "INSERT ALL INTO G VALUES (50, 'a')" << L{"ERR ORA-00928: missing SELECT keyword"};
    // DISTINCT in an analytic aggregate counts each value once in the partition.
    QTest::newRow("count, sum and avg distinct over a partition")
        << L{} << "SELECT ID, COUNT(DISTINCT GRP) OVER (), COUNT(DISTINCT X) OVER (PARTITION BY GRP), SUM(DISTINCT GRP) OVER (),"
                  " AVG(DISTINCT GRP) OVER (), MAX(DISTINCT GRP) OVER () FROM T WHERE ID <= 4 ORDER BY ID"
        << L{"1|3|2|6|2|3", "2|3|1|6|2|3", "3|3|1|6|2|3", "4|3|2|6|2|3"};
    // 1 and 1.0 are the same value and count once, whatever form they are stored in. NULL is not
    // counted. The outer DISTINCT folds the four equal results into one row.
    QTest::newRow("count distinct over stored forms and nulls")
        << L{} << "SELECT DISTINCT COUNT(DISTINCT N) OVER () FROM (SELECT 1 N FROM DUAL UNION ALL SELECT 1.0 FROM DUAL"
                  " UNION ALL SELECT NULL FROM DUAL UNION ALL SELECT 2 FROM DUAL)"
        << L{"2"};
    QTest::newRow("distinct over an ordered window") << L{} << "SELECT COUNT(DISTINCT GRP) OVER (ORDER BY ID) FROM T"
                                                     << L{"ERR ORA-30487: ORDER BY not allowed here"};
    // A sequence's default bounds are 10^28 - 1 up and -(10^27 - 1) down, written out.
    QTest::newRow("sequence default bounds")
        << L{"CREATE SEQUENCE SQB_UP", "CREATE SEQUENCE SQB_DOWN INCREMENT BY -1"}
        << "SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, TO_CHAR(MAX_VALUE) FROM USER_SEQUENCES WHERE SEQUENCE_NAME LIKE 'SQB%' ORDER BY 1"
        << L{"SQB_DOWN|-999999999999999999999999999|-1|-1", "SQB_UP|1|9999999999999999999999999999|9999999999999999999999999999"};
    // The USER_ views of the ALL_ views that have one on the server.
    QTest::newRow("user_tab_cols and user_arguments")
        << L{"CREATE TABLE UTC1 (A NUMBER, B VARCHAR2(3))", "CREATE PROCEDURE UTC_P(X NUMBER, Y OUT VARCHAR2) IS BEGIN Y := X; END;"}
        << "SELECT COLUMN_NAME, DATA_TYPE FROM USER_TAB_COLS WHERE TABLE_NAME = 'UTC1' UNION ALL"
           " SELECT ARGUMENT_NAME, IN_OUT FROM USER_ARGUMENTS WHERE OBJECT_NAME = 'UTC_P' ORDER BY 1"
        << L{"A|NUMBER", "B|VARCHAR2", "X|IN", "Y|OUT"};
    QTest::newRow("user_trigger_cols")
        << L{"CREATE TABLE UTC2 (A NUMBER, B NUMBER)", "CREATE TRIGGER UTC2_T BEFORE UPDATE OF B ON UTC2 FOR EACH ROW BEGIN NULL; END;"}
        << "SELECT TRIGGER_OWNER, TRIGGER_NAME, COLUMN_NAME FROM USER_TRIGGER_COLS WHERE TABLE_NAME = 'UTC2'" << L{"SCOTT|UTC2_T|B"};
    // The same character set has to be reported by both views, since a client may ask either of
    // them.
    QTest::newRow("the database character sets")
        << L{} << "SELECT D.VALUE, (SELECT VALUE FROM NLS_DATABASE_PARAMETERS WHERE PARAMETER = 'NLS_NCHAR_CHARACTERSET'), V.VALUE"
                  " FROM NLS_DATABASE_PARAMETERS D, V$NLS_PARAMETERS V WHERE D.PARAMETER = 'NLS_CHARACTERSET' AND V.PARAMETER = D.PARAMETER"
        << L{"AL32UTF8|AL16UTF16|AL32UTF8"};
    // DEFAULT may stand in place of a value. For V it gives 7, for a column that declares none it
    // gives NULL, and for W it fills a NOT NULL column. A column left out of the list, as V is in
    // the second row, takes its default too.
    QTest::newRow("insert values default")
        << L{"CREATE TABLE IVD (ID NUMBER, V NUMBER DEFAULT 7, W VARCHAR2(5) DEFAULT 'w' NOT NULL, X NUMBER)",
             "INSERT INTO IVD VALUES (1, DEFAULT, 'c', DEFAULT)", "INSERT INTO IVD (W, ID) VALUES (DEFAULT, 2)"}
        << "SELECT * FROM IVD ORDER BY ID" << L{"1|7|c|~", "2|7|w|~"};
    // SELECT * over USING or NATURAL: the joined column once and first (of both sides in an
    // outer join), then the others; positions and types follow that order.
    QTest::newRow("star of a full join using, by position")
        << L{"CREATE TABLE SJA (X VARCHAR2(5), ID NUMBER)", "CREATE TABLE SJB (ID NUMBER, D DATE, N NUMBER)",
             "INSERT INTO SJA VALUES ('a1', 1)", "INSERT INTO SJA VALUES ('an', NULL)", "INSERT INTO SJB VALUES (3, DATE '2024-01-02', 5)"}
        << "SELECT * FROM SJA FULL JOIN SJB USING (ID) ORDER BY 1"
        << L{"1|a1|~|~", "3|~|2024-01-02|5", "~|an|~|~"};
    // The natural join puts ID first and once, then X, D and N. The second member is written in
    // that order, so its types fit only if the star is expanded in the same way, and ORDER BY 4
    // means N.
    QTest::newRow("star of a join using beside a query of its types")
        << L{"CREATE TABLE SJC (X VARCHAR2(5), ID NUMBER)", "CREATE TABLE SJD (ID NUMBER, D DATE, N NUMBER)",
             "INSERT INTO SJC VALUES ('a', 1)", "INSERT INTO SJD VALUES (1, DATE '2024-01-02', 5)"}
        << "SELECT * FROM SJC NATURAL JOIN SJD UNION ALL SELECT 2, 'b', DATE '2024-05-06', 6 FROM DUAL ORDER BY 4"
        << L{"1|a|2024-01-02|5", "2|b|2024-05-06|6"};
    // A subquery that gives a name twice: a star or a reference to the name is ambiguous.
    QTest::newRow("star of a join subquery with a name twice")
        << L{} << "SELECT * FROM (SELECT * FROM T A JOIN G B ON A.GRP = B.GRP) WHERE ROWNUM = 1"
        << L{"ERR ORA-00918: column ambiguously defined"};
    // The subquery itself is allowed to give a name twice. Only a reference that cannot tell the
    // two apart is an error.
    QTest::newRow("name a subquery gives twice") << L{} << "SELECT V.ID FROM (SELECT ID, ID FROM T) V"
                                                 << L{"ERR ORA-00918: column ambiguously defined"};
    // Here nothing refers to the repeated name, so the query runs and the third column can be used
    // as usual.
    QTest::newRow("other columns of a subquery with a name twice") << L{} << "SELECT COUNT(*), MAX(X) FROM (SELECT ID, ID, X FROM T)"
                                                                   << L{"10|j"};
    QTest::newRow("view with a name twice") << L{} << "CREATE VIEW DUPV AS SELECT ID, ID FROM T"
                                            << L{"ERR ORA-00957: duplicate column name"};
    QTest::newRow("WITH column list of another count") << L{} << "WITH W (A) AS (SELECT 1, 2 FROM DUAL) SELECT * FROM W"
                                                       << L{"ERR ORA-32039: number of WITH clause column names does not match number of elements in select list"};
    // The clause without VALUES passes the columns on by position, so it does not matter that both
    // have the same heading: 1 goes to A and 2 to B.
    QTest::newRow("multitable insert of a subquery with a name twice")
        << L{"CREATE TABLE MTD (A NUMBER, B NUMBER)", "INSERT ALL INTO MTD SELECT 1 X, 2 X FROM DUAL"} << "SELECT * FROM MTD" << L{"1|2"};
    // A heading used in ORDER BY has to be unique among the select items. The next case shows the
    // same for two joined columns that share their name.
    QTest::newRow("order by a name of two select items") << L{} << "SELECT ID X, GRP X FROM T ORDER BY X"
                                                         << L{"ERR ORA-00960: ambiguous column naming in select list"};
    QTest::newRow("order by a name of two joined columns")
        << L{} << "SELECT A.GRP, B.GRP FROM T A JOIN G B ON A.GRP = B.GRP ORDER BY GRP"
        << L{"ERR ORA-00960: ambiguous column naming in select list"};
    // DEFAULT ON NULL: an inserted NULL takes the default, and the column is never NULL.
    QTest::newRow("default on null")
        << L{"CREATE SEQUENCE DON_S", "CREATE TABLE DON1 (ID NUMBER, N VARCHAR2(10) DEFAULT ON NULL 'dflt', K NUMBER DEFAULT ON NULL DON_S.NEXTVAL)",
             "INSERT INTO DON1 VALUES (1, NULL, NULL)", "INSERT INTO DON1 (ID) VALUES (2)", "INSERT INTO DON1 VALUES (3, 'x', 100)",
             "INSERT INTO DON1 SELECT 4, NULL, NULL FROM DUAL"}
        << "SELECT ID, N, K FROM DON1 ORDER BY ID" << L{"1|dflt|1", "2|dflt|2", "3|x|100", "4|dflt|3"};
    // The default fills in for NULL on insert only. The column is NOT NULL besides, so setting it
    // to NULL in an UPDATE fails, and the message names the owner, table and column.
    QTest::newRow("default on null refuses an update to null")
        << L{"CREATE TABLE DON2 (ID NUMBER, N VARCHAR2(10) DEFAULT ON NULL 'd')", "INSERT INTO DON2 VALUES (1, 'x')"} << "UPDATE DON2 SET N = NULL"
        << L{"ERR ORA-01407: cannot update (\"SCOTT\".\"DON2\".\"N\") to NULL"};
    // The property has to follow the column through MODIFY, a renamed column and a renamed table.
    // The row 1 keeps its own value, the rows 2 and 3 take 7, and the added column P fills all
    // three rows with 9. DON5 is dropped and made again without the property, so its NULL stays
    // NULL and COUNT(A) is 0.
    QTest::newRow("default on null through alter, rename and drop")
        << L{"CREATE TABLE DON3 (ID NUMBER, N NUMBER DEFAULT 5)", "INSERT INTO DON3 VALUES (1, 1)", "ALTER TABLE DON3 MODIFY (N DEFAULT ON NULL 7)",
             "INSERT INTO DON3 VALUES (2, NULL)", "ALTER TABLE DON3 RENAME COLUMN N TO M", "ALTER TABLE DON3 RENAME TO DON4",
             "INSERT INTO DON4 VALUES (3, NULL)", "ALTER TABLE DON4 ADD (P NUMBER DEFAULT ON NULL 9)", "CREATE TABLE DON5 (A NUMBER DEFAULT ON NULL 1)",
             "DROP TABLE DON5", "CREATE TABLE DON5 (A NUMBER)", "INSERT INTO DON5 VALUES (NULL)"}
        << "SELECT ID, M, P, (SELECT COUNT(A) FROM DON5) FROM DON4 ORDER BY ID" << L{"1|1|9|0", "2|7|9|0", "3|7|9|0"};
    // INSERT ... SELECT checks each value for its column, also where the query's headings repeat.
    QTest::newRow("insert select with repeated headings keeps not null")
        << L{"CREATE TABLE ISR1 (A NUMBER NOT NULL, B VARCHAR2(2))"} << "INSERT INTO ISR1 SELECT NULL, NULL FROM DUAL"
        << L{"ERR ORA-01400: cannot insert NULL into (\"SCOTT\".\"ISR1\".\"A\")"};
    // Both headings of the query are '7'. Each value is converted for the column it goes to: A
    // becomes a number, so that A + 1 is 8, and B stays text. The last "|" of the expected row
    // belongs to the value, as the query appends it to show that B carries no padding.
    QTest::newRow("insert select with repeated headings converts")
        << L{"CREATE TABLE ISR2 (A NUMBER, B VARCHAR2(2))", "INSERT INTO ISR2 SELECT '7', '7' FROM DUAL"}
        << "SELECT A + 1, B || '|' FROM ISR2" << L{"8|7|"};
    // A function-based index lists its expressions as its columns.
    QTest::newRow("function-based index")
        << L{"CREATE TABLE FBI1 (A NUMBER, D DATE, S VARCHAR2(10))", "CREATE INDEX FBI1_I ON FBI1 (UPPER(TO_CHAR(A)), TRUNC(D) DESC, S)",
             "CREATE INDEX FBI1_J ON FBI1 (CASE WHEN S IS NULL THEN 'x' ELSE S END)", "INSERT INTO FBI1 VALUES (1, DATE '2020-01-01', 'a')",
             "DROP INDEX FBI1_J"}
        << "SELECT COLUMN_NAME, COLUMN_POSITION, DESCEND, (SELECT COUNT(*) FROM FBI1) FROM USER_IND_COLUMNS WHERE INDEX_NAME LIKE 'FBI1%' ORDER BY 2"
        << L{"UPPER(TO_CHAR(A))|1|ASC|1", "TRUNC(D)|2|DESC|1", "S|3|ASC|1"};
    // The expression is checked when the index is created, so an unknown column is reported at
    // once and not at the first insert.
    QTest::newRow("function-based index of no column") << L{"CREATE TABLE FBI2 (A NUMBER)"} << "CREATE INDEX FBI2_I ON FBI2 (UPPER(NOPE))"
                                                      << L{"ERR ORA-00904: \"NOPE\": invalid identifier"};
    // READ ONLY belongs to the table: a rename keeps it, a drop ends it.
    QTest::newRow("a read-only table refuses writes")
        << L{"CREATE TABLE RO1 (A NUMBER)", "ALTER TABLE RO1 READ ONLY"} << "INSERT INTO RO1 VALUES (1)"
        << L{"ERR ORA-12081: update operation not allowed on table \"SCOTT\".\"RO1\""};
    // The error must show the new name RO3, so the message is made from the table as it is called
    // now while the property comes from before the rename.
    QTest::newRow("a renamed read-only table stays read-only")
        << L{"CREATE TABLE RO2 (A NUMBER)", "ALTER TABLE RO2 READ ONLY", "ALTER TABLE RO2 RENAME TO RO3"} << "DELETE FROM RO3"
        << L{"ERR ORA-12081: update operation not allowed on table \"SCOTT\".\"RO3\""};
    // Two ways in which the property ends: RO4 is dropped and a new table takes its name, and RO5
    // is set back with READ WRITE. Each then accepts one row.
    QTest::newRow("a new table of a dropped read-only one's name is writable")
        << L{"CREATE TABLE RO4 (A NUMBER)", "ALTER TABLE RO4 READ ONLY", "DROP TABLE RO4", "CREATE TABLE RO4 (A NUMBER)",
             "INSERT INTO RO4 VALUES (1)", "CREATE TABLE RO5 (A NUMBER)", "ALTER TABLE RO5 READ ONLY", "ALTER TABLE RO5 READ WRITE",
             "INSERT INTO RO5 VALUES (2)"}
        << "SELECT (SELECT COUNT(*) FROM RO4), (SELECT COUNT(*) FROM RO5) FROM DUAL" << L{"1|1"};
    QTest::newRow("a generated always identity takes no value")
        << L{"CREATE TABLE IDA1 (ID NUMBER GENERATED ALWAYS AS IDENTITY, V VARCHAR2(5))"} << "INSERT INTO IDA1 (ID, V) VALUES (5, 'a')"
        << L{"ERR ORA-32795: cannot insert into a generated always identity column"};
    // GENERATED AS IDENTITY without a keyword means ALWAYS. Without a column list the value meets
    // the identity column by position, and that is refused in the same way as naming it.
    QTest::newRow("a generated always identity takes no value without a column list")
        << L{"CREATE TABLE IDA2 (ID NUMBER GENERATED AS IDENTITY, V VARCHAR2(5))"} << "INSERT INTO IDA2 VALUES (5, 'a')"
        << L{"ERR ORA-32795: cannot insert into a generated always identity column"};
    QTest::newRow("a generated always identity is not updated")
        << L{"CREATE TABLE IDA3 (ID NUMBER GENERATED ALWAYS AS IDENTITY, V VARCHAR2(5))", "ALTER TABLE IDA3 RENAME TO IDA4",
             "INSERT INTO IDA4 (V) VALUES ('a')"}
        << "UPDATE IDA4 SET ID = 7" << L{"ERR ORA-32796: cannot update a generated always identity column"};
    // BY DEFAULT accepts a value given for the column and draws one otherwise. IDD1 gets 5 and
    // then 1 from its own sequence, which the given 5 did not touch, and the UPDATE turns them
    // into 15 and 11. ON NULL draws also for an explicit NULL, which gives c the number 1.
    QTest::newRow("identities by default")
        << L{"CREATE TABLE IDD1 (ID NUMBER GENERATED BY DEFAULT AS IDENTITY, V VARCHAR2(5))", "INSERT INTO IDD1 (ID, V) VALUES (5, 'a')",
             "INSERT INTO IDD1 (V) VALUES ('b')", "UPDATE IDD1 SET ID = ID + 10",
             "CREATE TABLE IDD2 (ID NUMBER GENERATED BY DEFAULT ON NULL AS IDENTITY, V VARCHAR2(5))",
             "INSERT INTO IDD2 (ID, V) VALUES (NULL, 'c')", "INSERT INTO IDD2 VALUES (9, 'd')"}
        << "SELECT ID, V FROM IDD1 UNION ALL SELECT ID, V FROM IDD2 ORDER BY 1" << L{"1|c", "9|d", "11|b", "15|a"};
    // The engine is expected to give the exact count where a server may estimate, so the numbers
    // can be compared. NULLs are not counted, and the three remainders of MOD(ID, 3) are 0, 1 and
    // 2.
    QTest::newRow("approximate distinct count counts exactly")
        << L{} << "SELECT APPROX_COUNT_DISTINCT(GRP), APPROX_COUNT_DISTINCT(NULL), COUNT(DISTINCT MOD(ID, 3)) FROM T" << L{"3|0|3"};
    QTest::newRow("approximate distinct count of a star") << L{} << "SELECT APPROX_COUNT_DISTINCT(*) FROM T"
                                                         << L{"ERR ORA-00936: missing expression"};
    QTest::newRow("modify to a length a value exceeds")
        << L{"CREATE TABLE MOD1 (A NUMBER, B VARCHAR2(5))", "INSERT INTO MOD1 VALUES (1, 'abcde')"} << "ALTER TABLE MOD1 MODIFY (B VARCHAR2(3))"
        << L{"ERR ORA-01441: cannot decrease column length because some value is too big"};
    // Shrinking is allowed as long as the stored values fit: abc has three characters. The second
    // change goes to another text type and a larger length, and the dictionary must show both.
    QTest::newRow("modify to a length every value fits")
        << L{"CREATE TABLE MOD2 (B VARCHAR2(5))", "INSERT INTO MOD2 VALUES ('abc')", "ALTER TABLE MOD2 MODIFY (B VARCHAR2(3))",
             "ALTER TABLE MOD2 MODIFY (B CHAR(4))"}
        << "SELECT DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'MOD2'" << L{"CHAR|4"};
    QTest::newRow("modify to a smaller precision over values")
        << L{"CREATE TABLE MOD3 (A NUMBER)", "INSERT INTO MOD3 VALUES (1.5)"} << "ALTER TABLE MOD3 MODIFY (A NUMBER(5))"
        << L{"ERR ORA-01440: column to be modified must be empty to decrease precision or scale"};
    // Growing from five digits to seven passes with a row present. Cutting the scale is refused
    // over any value, even though 1.5 would fit into one decimal place, because the rule asks for
    // an empty column and does not look at the values.
    QTest::newRow("modify to a smaller scale over values")
        << L{"CREATE TABLE MOD4 (A NUMBER(5,2))", "INSERT INTO MOD4 VALUES (1.5)", "ALTER TABLE MOD4 MODIFY (A NUMBER(7,2))"}
        << "ALTER TABLE MOD4 MODIFY (A NUMBER(7,1))" << L{"ERR ORA-01440: column to be modified must be empty to decrease precision or scale"};
    QTest::newRow("modify to another type over values")
        << L{"CREATE TABLE MOD5 (A NUMBER)", "INSERT INTO MOD5 VALUES (1)"} << "ALTER TABLE MOD5 MODIFY (A VARCHAR2(5))"
        << L{"ERR ORA-01439: column to be modified must be empty to change datatype"};
    // Column A is empty of values the whole time, so it may shrink and even change its type to
    // text. D holds a value and may still become a TIMESTAMP, as no part of a date is lost: the
    // time stays and the fraction starts at zero.
    QTest::newRow("modify an empty column to anything, a date to a timestamp")
        << L{"CREATE TABLE MOD6 (A NUMBER, D DATE)", "ALTER TABLE MOD6 MODIFY (A NUMBER(2))", "ALTER TABLE MOD6 MODIFY (A VARCHAR2(2))",
             "INSERT INTO MOD6 (D) VALUES (TO_DATE('2020-01-02 03:04:05', 'YYYY-MM-DD HH24:MI:SS'))", "ALTER TABLE MOD6 MODIFY (D TIMESTAMP)"}
        << "SELECT TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM MOD6" << L{"2020-01-02 03:04:05.000"};
    // The server takes the time once per statement: every row and every call sees the same.
    QTest::newRow("the clock stands still in a query")
        << L{} << "SELECT COUNT(DISTINCT TO_CHAR(SYSTIMESTAMP, 'FF6')), COUNT(DISTINCT TO_CHAR(SYSDATE, 'SSSSS')) FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 2000)"
        << L{"1|1"};
    // All 2000 rows get the one time taken at the start of the INSERT. COUNT(*) stands beside it
    // to show that the rows were really written.
    QTest::newRow("the clock stands still in an insert")
        << L{"CREATE TABLE CLK1 (A TIMESTAMP)", "INSERT INTO CLK1 SELECT SYSTIMESTAMP FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 2000)"}
        << "SELECT COUNT(DISTINCT A), COUNT(*) FROM CLK1" << L{"1|2000"};
    // The function loops until the clock has moved past the value read first. Inside PL/SQL each
    // call reads the time anew, so it ends and returns 1; with a clock frozen for the whole query
    // it could never end. The limit of 2000000 turns that into the answer 0 instead of a hanging
    // test.
    QTest::newRow("PL/SQL called from a query reads the clock afresh")
        << L{"CREATE FUNCTION CLK_WAIT RETURN NUMBER IS a TIMESTAMP := SYSTIMESTAMP; n NUMBER := 0; BEGIN "
             "LOOP n := n + 1; EXIT WHEN SYSTIMESTAMP > a OR n > 2000000; END LOOP; RETURN CASE WHEN n > 2000000 THEN 0 ELSE 1 END; END;"}
        << "SELECT CLK_WAIT FROM DUAL" << L{"1"};
    // The row 5 breaks the condition and is left alone, the row 1 passes, and the new row 4 is
    // refused. The constraint is thus in force for writes although the table as a whole does not
    // meet it.
    QTest::newRow("a constraint added NOVALIDATE checks new rows only")
        << L{"CREATE TABLE NV1 (A NUMBER)", "INSERT INTO NV1 VALUES (5)", "ALTER TABLE NV1 ADD CONSTRAINT NV1_C CHECK (A < 3) ENABLE NOVALIDATE",
             "INSERT INTO NV1 VALUES (1)"}
        << "INSERT INTO NV1 VALUES (4)" << L{"ERR ORA-02290: check constraint (SCOTT.NV1_C) violated"};
    QTest::newRow("a constraint added disabled checks nothing")
        << L{"CREATE TABLE NV2 (A NUMBER)", "INSERT INTO NV2 VALUES (5)", "ALTER TABLE NV2 ADD CONSTRAINT NV2_C CHECK (A < 3) DISABLE",
             "INSERT INTO NV2 VALUES (9)"}
        << "SELECT COUNT(*), MAX(STATUS) FROM NV2, USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'NV2_C'" << L{"2|DISABLED"};
    // A CHECK can skip the old rows, but a unique key needs its index, and that cannot be built
    // over two equal values. So the duplicates are found in spite of NOVALIDATE.
    QTest::newRow("a unique key added NOVALIDATE still holds every row")
        << L{"CREATE TABLE NV3 (A NUMBER)", "INSERT INTO NV3 VALUES (5)", "INSERT INTO NV3 VALUES (5)"}
        << "ALTER TABLE NV3 ADD CONSTRAINT NV3_U UNIQUE (A) NOVALIDATE" << L{"ERR ORA-02299: cannot validate (SCOTT.NV3_U) - duplicate keys found"};
    // Lists that differ in their order, in a further column or in DESC are different indexes and
    // are allowed. The refused one repeats the list (A), for which the primary key already has an
    // index.
    QTest::newRow("a column list indexed twice")
        << L{"CREATE TABLE IXD1 (A NUMBER PRIMARY KEY, B NUMBER)", "CREATE INDEX IXD1_AB ON IXD1 (A, B)", "CREATE INDEX IXD1_BA ON IXD1 (B, A)",
             "CREATE INDEX IXD1_AD ON IXD1 (A DESC)"}
        << "CREATE INDEX IXD1_A ON IXD1 (A)" << L{"ERR ORA-01408: such column list already indexed"};
    // A NUMBER compared with text converts the text: one that is no number is ORA-01722, not a
    // silent mismatch.
    QTest::newRow("a number column against a literal that is no number")
        << L{} << "SELECT ID FROM T WHERE ID = 'x'" << L{"ERR ORA-01722: invalid number"};
    // The number 3 would match the first entry, but the list as a whole is read as numbers, so the
    // second entry fails the statement.
    QTest::newRow("a number column against literals that are no number, in a list")
        << L{} << "SELECT ID FROM T WHERE ID IN ('3', 'y')" << L{"ERR ORA-01722: invalid number"};
    // The texts are read as numbers with blanks around them and with an exponent: 3, 4 and 1. The
    // last comparison is numeric as well, so only 10 is above 9; as text, '10' would sort before
    // '9'.
    QTest::newRow("a number column against literals that are numbers")
        << L{} << "SELECT ID FROM T WHERE ID = ' 3 ' OR ID IN ('4', '1e0') OR ID > '9' ORDER BY ID" << L{"1", "3", "4", "10"};
    // The letter é takes two bytes, so l stands at byte 4 and at character 3. Searching from the
    // end finds the second l at byte 5. In the fourth call the search starts at byte 2, inside the
    // text, and finds the last a at byte 4.
    QTest::newRow("instrb counts bytes")
        << L{} << "SELECT INSTRB('h\u00e9llo', 'l'), INSTR('h\u00e9llo', 'l'), INSTRB('h\u00e9llo', 'l', -1), INSTRB('a\u00e9a', 'a', 2), INSTRB(NULL, 'a') FROM DUAL"
        << L{"4|3|5|4|~"};
    // ORDER BY keeps the select list's rules.
    QTest::newRow("ORDER BY a column not grouped by") << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY GRP ORDER BY ID"
                                                      << L{"ERR ORA-00979: not a GROUP BY expression"};
    QTest::newRow("ORDER BY an expression over a column not grouped by")
        << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY GRP ORDER BY GRP + ID" << L{"ERR ORA-00979: not a GROUP BY expression"};
    // The aggregate leaves one row that has no single ID to sort by, so the sort is refused even
    // though it could change nothing.
    QTest::newRow("ORDER BY a column of an aggregate query") << L{} << "SELECT COUNT(*) FROM T ORDER BY ID"
                                                             << L{"ERR ORA-00937: not a single-group group function"};
    // After DISTINCT one row can stand for several rows with different IDs. Sorting by one of them
    // would be arbitrary, so only selected expressions may be sort keys.
    QTest::newRow("ORDER BY a column not selected after DISTINCT") << L{} << "SELECT DISTINCT GRP FROM T ORDER BY ID"
                                                                   << L{"ERR ORA-01791: not a SELECTed expression"};
    // The spread of IDs is 8 - 3 = 5 for group 1 and 8 for both other groups. The second key, the
    // heading G downwards, puts 3 before 2. The remaining keys are a position and the column under
    // its own table name, and all four ways to name a key have to work side by side.
    QTest::newRow("ORDER BY grouped columns, aggregates, headings and positions")
        << L{} << "SELECT GRP G, COUNT(*) N FROM T GROUP BY GRP ORDER BY MAX(ID) - MIN(ID), G DESC, 2, T.GRP"
        << L{"1|4", "3|3", "2|3"};
    // ID is both a heading and a column of T. In ORDER BY the heading wins, so the rows sort by
    // group; taken as the column it would be an error of grouping.
    QTest::newRow("ORDER BY a heading that is also a column not grouped by")
        << L{} << "SELECT GRP ID, COUNT(*) FROM T GROUP BY GRP ORDER BY ID DESC" << L{"3|3", "2|3", "1|4"};
    // The three rows are met as i, a, b, numbered 1, 2, 3, and have the groups 2, 2, 3. Sorting
    // goes by the heading ID, which is the group. By the column of that name the IDs 9, 1, 2 would
    // put the row 2 first.
    QTest::newRow("ORDER BY a heading that is also another column, rows numbered first")
        << L{} << "SELECT ROWNUM R, GRP ID FROM T WHERE X IN ('a', 'i', 'b') ORDER BY ID, R" << L{"1|2", "2|2", "3|3"};
    QTest::newRow("ORDER BY a heading that is also a column not selected after DISTINCT")
        << L{} << "SELECT DISTINCT GRP ID FROM T ORDER BY ID" << L{"1", "2", "3"};
    QTest::newRow("ORDER BY a grouped expression and a selected one")
        << L{} << "SELECT GRP + 1, COUNT(*) FROM T GROUP BY GRP + 1 ORDER BY GRP + 1 DESC" << L{"4|3", "3|3", "2|4"};
    QTest::newRow("ORDER BY a selected column after DISTINCT")
        << L{} << "SELECT DISTINCT GRP, GRP * 2 D FROM T ORDER BY GRP * 2 DESC, D" << L{"3|6", "2|4", "1|2"};
    // A subquery is a value of its own that does not depend on the rows of the aggregate query, so
    // its ID is not a reference to an ungrouped column.
    QTest::newRow("ORDER BY a column in a subquery of an aggregate query")
        << L{} << "SELECT COUNT(*) FROM T ORDER BY (SELECT MAX(ID) FROM T)" << L{"10"};
    QTest::newRow("more than one row") << L{} << "SELECT (SELECT ID FROM T) FROM DUAL"
                                       << L{"ERR ORA-01427: single-row subquery returns more than one row"};
    QTest::newRow("more than one row in where") << L{} << "SELECT 1 FROM DUAL WHERE 1 = (SELECT ID FROM T)"
                                                << L{"ERR ORA-01427: single-row subquery returns more than one row"};
    QTest::newRow("one row is fine") << L{} << "SELECT (SELECT ID FROM T WHERE X = 'a') FROM DUAL" << L{"1"};
    QTest::newRow("arithmetic on text") << L{} << "SELECT X + 1 FROM T" << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("arithmetic on a text literal") << L{} << "SELECT 'abc' * 2 FROM DUAL" << L{"ERR ORA-01722: invalid number"};
    // Text that looks like a date stays text.
    QTest::newRow("date-like text") << L{"INSERT INTO L (ID, S) VALUES (1, '2024-01-01 10:00:00')"}
                                    << "SELECT S || 'x', SUBSTR(S, 1, 4), CASE WHEN S LIKE '2024-01%' THEN 'y' END FROM L"
                                    << L{"2024-01-01 10:00:00x|2024|y"};
    // The national text type must behave like VARCHAR2 here: all 19 characters stay as they were
    // typed, and none of the functions sees a date.
    QTest::newRow("date-like NVARCHAR2 text")
        << L{"CREATE TABLE NV (S NVARCHAR2(40))", "INSERT INTO NV VALUES ('2024-01-01 10:00:00')"}
        << "SELECT S || 'x', SUBSTR(S, 1, 4), LENGTH(S), CASE WHEN S LIKE '2024-01%' THEN 'y' END FROM NV"
        << L{"2024-01-01 10:00:00x|2024|19|y"};
    QTest::newRow("timestamp fraction") << L{} << "SELECT TO_CHAR(TIMESTAMP '2024-01-01 10:00:00.123456', 'FF6') FROM DUAL"
                                        << L{"123456"};
    // Nine digits are more than many clocks and types carry, so a fraction kept in microseconds or
    // milliseconds on the way would lose its last digits.
    QTest::newRow("timestamp fraction to nine digits")
        << L{} << "SELECT TO_CHAR(TO_TIMESTAMP('2024-01-01 10:00:00.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9'), 'HH24:MI:SS.FF9') FROM DUAL"
        << L{"10:00:00.123456789"};
    // A CAST rounds to the precision. .123456 becomes .123, which FF9 shows filled up with zeros,
    // and .9996 becomes a full second, so the seconds change from 00 to 01.
    QTest::newRow("CAST to TIMESTAMP(3) keeps three digits")
        << L{} << "SELECT TO_CHAR(CAST(TIMESTAMP '2024-01-01 10:00:00.123456' AS TIMESTAMP(3)), 'FF9'), "
                  "TO_CHAR(CAST(TIMESTAMP '2024-01-01 10:00:00.9996' AS TIMESTAMP(3)), 'SS.FF3') FROM DUAL"
        << L{"123000000|01.000"};
    // TO_CHAR with a short fraction cuts the digits off: .123956 shows 123, where the rounding of
    // a CAST would give 124.
    QTest::newRow("timestamp fraction truncated by FF3") << L{} << "SELECT TO_CHAR(TIMESTAMP '2024-01-01 10:00:00.123956', 'FF3') FROM DUAL"
                                                         << L{"123"};
    // One input goes into four precisions and is rounded on storing. Six digits give .123457,
    // three give .123, and none turns the half second into the next whole one, 10:00:01. Nine
    // digits keep everything.
    QTest::newRow("timestamp columns keep their precision")
        << L{"INSERT INTO TS VALUES (1, TIMESTAMP '2024-01-01 10:00:00.123456789', TIMESTAMP '2024-01-01 10:00:00.123456789', "
             "TIMESTAMP '2024-01-01 10:00:00.5', TIMESTAMP '2024-01-01 10:00:00.123456789')"}
        << "SELECT TO_CHAR(T6, 'SS.FF9'), TO_CHAR(T3, 'SS.FF9'), TO_CHAR(T0, 'HH24:MI:SS.FF9'), TO_CHAR(T9, 'SS.FF9') FROM TS"
        << L{"00.123457000|00.123000000|10:00:01.000000000|00.123456789"};
    // Rounding .9996 to three digits overflows the fraction and has to carry through second,
    // minute, hour, day, month and year, down to the first moment of 2025.
    QTest::newRow("rounding carries into the second")
        << L{"INSERT INTO TS (ID, T3) VALUES (1, TIMESTAMP '2024-12-31 23:59:59.9996')"} << "SELECT TO_CHAR(T3, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM TS"
        << L{"2025-01-01 00:00:00.000"};
    QTest::newRow("text into a timestamp column keeps the fraction")
        << L{"ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF'", "INSERT INTO TS (ID, T6) VALUES (1, '2024-01-01 10:00:00.000042')"}
        << "SELECT TO_CHAR(T6, 'FF6') FROM TS" << L{"000042"};
    // The fraction .12 was written with two digits and with six and is stored in columns of six
    // and nine. Comparison goes by the value, so trailing zeros make no difference.
    QTest::newRow("equal fractions compare equal")
        << L{"INSERT INTO TS (ID, T6, T9) VALUES (1, TIMESTAMP '2024-01-01 10:00:00.12', TIMESTAMP '2024-01-01 10:00:00.120000')"}
        << "SELECT COUNT(*) FROM TS WHERE T6 = T9 AND T6 = TIMESTAMP '2024-01-01 10:00:00.120'" << L{"1"};
    // Compared as text of unequal length these fractions could sort wrongly. By value the order is
    // none, one billionth, .12, .1201, which are the rows 3, 4, 2, 1.
    QTest::newRow("fractions order by value")
        << L{"INSERT INTO TS (ID, T9) VALUES (1, TIMESTAMP '2024-01-01 10:00:00.1201')",
             "INSERT INTO TS (ID, T9) VALUES (2, TIMESTAMP '2024-01-01 10:00:00.12')",
             "INSERT INTO TS (ID, T9) VALUES (3, TIMESTAMP '2024-01-01 10:00:00')",
             "INSERT INTO TS (ID, T9) VALUES (4, TIMESTAMP '2024-01-01 10:00:00.000000001')"}
        << "SELECT ID FROM TS ORDER BY T9" << L{"3", "4", "2", "1"};
    QTest::newRow("fraction of more than nine digits")
        << L{} << "SELECT TO_TIMESTAMP('10:00:00.1234567891', 'HH24:MI:SS.FF') FROM DUAL"
        << L{"ERR ORA-01880: the fractional seconds must be between 0 and 999999999"};
    // Sequences stand outside transactions.
    QTest::newRow("two NEXTVAL in one row") << L{} << "SELECT SQ.NEXTVAL - SQ.NEXTVAL FROM DUAL" << L{"0"};
    // All uses of NEXTVAL in one row share a single number, which is why ID and RN are equal. The
    // case does not fix the number itself, as other cases draw from the same sequence.
    QTest::newRow("two NEXTVAL in an insert")
        << L{"INSERT INTO M (ID, RN) VALUES (SQ.NEXTVAL, SQ.NEXTVAL)"} << "SELECT COUNT(*) FROM M WHERE ID = RN" << L{"1"};
    // One number is drawn per row and not per statement or per mention: ten different values, each
    // the same in both columns of its row.
    QTest::newRow("NEXTVAL per row") << L{"INSERT INTO M (ID, RN) SELECT SQ.NEXTVAL, SQ.NEXTVAL FROM T"}
                                     << "SELECT COUNT(DISTINCT ID), COUNT(*) FROM M WHERE ID = RN" << L{"10|10"};
    // Cascades and keys.
    QTest::newRow("cascade through a self-reference")
        << L{"INSERT INTO H VALUES (1, NULL)", "INSERT INTO H VALUES (2, 1)", "INSERT INTO H VALUES (3, 2)", "INSERT INTO H VALUES (4, 3)",
             "INSERT INTO H VALUES (5, NULL)", "DELETE FROM H WHERE ID = 1"}
        << "SELECT ID FROM H" << L{"5"};
    // Keys with a NULL in only one part are compared by the other part, so (1, NULL) clashes with
    // itself. Keys that are NULL in all parts are not entered at all, and the case "composite
    // unique, all null" expects two of them to stay.
    QTest::newRow("composite unique, one part null")
        << L{"INSERT INTO U VALUES (1, NULL)"} << "INSERT INTO U VALUES (1, NULL)"
        << L{"ERR ORA-00001: unique constraint (SCOTT.U_UK) violated"};
    // A table's constraint objects are its own: a name with _ or of another case is no pattern.
    QTest::newRow("keys kept by a table named like it")
        << L{"CREATE TABLE KAXB (ID NUMBER CONSTRAINT KAXB_PK PRIMARY KEY)", "CREATE TABLE KA_B (ID NUMBER PRIMARY KEY)",
             "INSERT INTO KAXB VALUES (1)"}
        << "INSERT INTO KAXB VALUES (1)" << L{"ERR ORA-00001: unique constraint (SCOTT.KAXB_PK) violated"};
    // In a LIKE pattern the underscore of KC_B stands for any character and so would match KCXB.
    // Dropping the first table must not touch the check of the second, which still refuses -1.
    QTest::newRow("checks kept when a table named like it goes")
        << L{"CREATE TABLE KCXB (ID NUMBER CONSTRAINT KCXB_CK CHECK (ID > 0))", "CREATE TABLE KC_B (ID NUMBER CHECK (ID < 0))", "DROP TABLE KC_B"}
        << "INSERT INTO KCXB VALUES (-1)" << L{"ERR ORA-02290: check constraint (SCOTT.KCXB_CK) violated"};
    // After the rename a new table takes the old name, with constraints named apart. Both inserts
    // have to reach their own table. DDL has committed KF and KG, and the next two cases go on
    // using KG.
    QTest::newRow("a renamed table's old name taken again")
        << L{"CREATE TABLE KF (ID NUMBER CONSTRAINT KF_PK PRIMARY KEY CONSTRAINT KF_CK CHECK (ID > 0))", "RENAME KF TO KG",
             "CREATE TABLE KF (ID NUMBER CONSTRAINT KF2_PK PRIMARY KEY CONSTRAINT KF2_CK CHECK (ID > 0))", "INSERT INTO KG VALUES (1)",
             "INSERT INTO KF VALUES (1)"}
        << "SELECT (SELECT COUNT(*) FROM KG) || (SELECT COUNT(*) FROM KF) FROM DUAL" << L{"11"};
    // Relies on the table KG that the case above left behind, so it cannot run on its own. The row
    // inserted there was rolled back, which is why the first INSERT of 1 succeeds. The key keeps
    // the name KF_PK it got under the old table name.
    QTest::newRow("a renamed table keeps its key") << L{"INSERT INTO KG VALUES (1)"} << "INSERT INTO KG VALUES (1)"
                                                   << L{"ERR ORA-00001: unique constraint (SCOTT.KF_PK) violated"};
    QTest::newRow("a renamed table keeps its check") << L{} << "INSERT INTO KG VALUES (-1)" << L{"ERR ORA-02290: check constraint (SCOTT.KF_CK) violated"};
    // SQLite's names ignore case: a quoted lower-case twin of a name is refused as a name in use.
    const QString n955 = QStringLiteral("ERR ORA-00955: name is already used by an existing object");
    QTest::newRow("a table's twin in lower case") << L{"CREATE TABLE KC (ID NUMBER)"} << "CREATE TABLE \"kc\" (ID NUMBER)" << L{n955};
    QTest::newRow("a view's twin in lower case") << L{"CREATE TABLE KV (ID NUMBER)"} << "CREATE VIEW \"kv\" AS SELECT 1 X FROM DUAL" << L{n955};
    QTest::newRow("a rename to a twin in lower case") << L{"CREATE TABLE KR (ID NUMBER)", "CREATE TABLE KD (ID NUMBER)"}
                                                      << "RENAME KD TO \"kr\"" << L{n955};
    // Indexes KC, the table made by the case "a table's twin in lower case", which has to come
    // first. The setup's index is the name in use.
    QTest::newRow("an index's twin in lower case") << L{"CREATE INDEX KC_IX ON KC (ID)"}
                                                   << "CREATE INDEX \"kc_ix\" ON KC (ID)" << L{n955};
    // A quoted lower-case name is fine as long as nothing has the same name in another case. It
    // then needs its quotes in each statement.
    QTest::newRow("a lower-case name of its own") << L{"CREATE TABLE \"kq\" (ID NUMBER)", "INSERT INTO \"kq\" VALUES (1)"}
                                                  << "SELECT ID FROM \"kq\"" << L{"1"};
    QTest::newRow("composite unique, all null")
        << L{"INSERT INTO U VALUES (NULL, NULL)", "INSERT INTO U VALUES (NULL, NULL)"} << "SELECT COUNT(*) FROM U" << L{"2"};
    // LISTAGG
    QTest::newRow("listagg") << L{} << "SELECT LISTAGG(X, ',') WITHIN GROUP (ORDER BY ID) FROM T WHERE GRP = 1" << L{"c,e,f,h"};
    QTest::newRow("listagg descending") << L{} << "SELECT LISTAGG(X) WITHIN GROUP (ORDER BY ID DESC) FROM T WHERE GRP = 1"
                                        << L{"hfec"};
    QTest::newRow("listagg distinct") << L{} << "SELECT LISTAGG(DISTINCT GRP, ',') WITHIN GROUP (ORDER BY GRP) FROM T" << L{"1,2,3"};
    QTest::newRow("listagg per group") << L{} << "SELECT GRP, LISTAGG(ID, '-') WITHIN GROUP (ORDER BY ID) FROM T GROUP BY GRP ORDER BY GRP"
                                       << L{"1|3-5-6-8", "2|1-4-9", "3|2-7-10"};
    // The analytic form repeats the whole list on every row of the partition. Group 2 in the order
    // of ID is 1, 4, 9, which gives the letters a, d, i. The order inside the list is that of
    // WITHIN GROUP and not that of the window.
    QTest::newRow("listagg analytic")
        << L{} << "SELECT ID, LISTAGG(X, '') WITHIN GROUP (ORDER BY ID) OVER (PARTITION BY GRP) FROM T WHERE GRP = 2 ORDER BY ID"
        << L{"1|adi", "4|adi", "9|adi"};
    // Ten values of 1000 characters do not fit into 4000. Three of them with two commas make 3002
    // characters, and the ending ",...(7)" adds 7 more, which is 3009; it counts the 7 values left
    // out. The SUBSTR from 3000 shows the last three characters of data and the ending.
    QTest::newRow("listagg overflow truncate")
        << L{} << "SELECT LENGTH(LISTAGG(RPAD('x', 1000, 'x'), ',' ON OVERFLOW TRUNCATE) WITHIN GROUP (ORDER BY ID)), "
                  "SUBSTR(LISTAGG(RPAD('x', 1000, 'x'), ',' ON OVERFLOW TRUNCATE) WITHIN GROUP (ORDER BY ID), 3000) FROM T"
        << L{"3009|xxx,...(7)"};
    // Without the clause an overflow is an error and no shortened list is returned.
    QTest::newRow("listagg overflow error")
        << L{} << "SELECT LISTAGG(RPAD('x', 1000, 'x'), ',') WITHIN GROUP (ORDER BY ID) FROM T"
        << L{"ERR ORA-01489: result of string concatenation is too long"};
    // Text compared with a number is read as a number.
    QTest::newRow("text literal = number column") << L{} << "SELECT ID FROM T WHERE ID = '10'" << L{"10"};
    // The text is converted and not the number: 007 equals 7 as a number, while the text '7' would
    // not match it.
    QTest::newRow("number literal = text column") << L{"INSERT INTO L (ID, S) VALUES (1, '007')"} << "SELECT ID FROM L WHERE S = 7"
                                                  << L{"1"};
    QTest::newRow("text column = number literal, reversed") << L{"INSERT INTO L (ID, S) VALUES (1, ' 7.0')"}
                                                            << "SELECT ID FROM L WHERE 7 = S" << L{"1"};
    // 10 > 6 and 9 > 7 both hold as numbers. As text, '10' would sort before '6' and the first row
    // would be lost.
    QTest::newRow("text column < number column") << L{"INSERT INTO L (ID, S) VALUES (1, '10')", "INSERT INTO L (ID, S) VALUES (2, '9')"}
                                                 << "SELECT ID FROM L WHERE S > ID + 5 ORDER BY ID" << L{"1", "2"};
    QTest::newRow("char column = number") << L{"INSERT INTO L (ID, C) VALUES (1, '42')"} << "SELECT ID FROM L WHERE C = 42"
                                          << L{"1"};
    // Converting the column fails at the first value that is no number, so one bad row fails a
    // query that compares a text column with a number.
    QTest::newRow("text that is no number = number") << L{"INSERT INTO L (ID, S) VALUES (1, 'abc')"} << "SELECT ID FROM L WHERE S = 7"
                                                     << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("text literal = number expression") << L{} << "SELECT ID FROM T WHERE ID + 0 = '10'" << L{"10"};
    // Two texts are compared character by character, so '10' is below '9' although both read as
    // numbers. Only a number on one side changes that.
    QTest::newRow("text compared with text stays text") << L{"INSERT INTO L (ID, S) VALUES (1, '10')"}
                                                        << "SELECT ID FROM L WHERE S < '9'" << L{"1"};
    // Dictionary views joined the way the program's lists join them.
    QTest::newRow("table comments by outer join")
        << L{} << "SELECT t.TABLE_NAME, c.COMMENTS FROM ALL_TABLES t, ALL_TAB_COMMENTS c WHERE t.OWNER = 'SCOTT'"
                  " AND t.TABLE_NAME IN ('G', 'T') AND c.OWNER (+) = t.OWNER AND c.TABLE_NAME (+) = t.TABLE_NAME ORDER BY 1"
        << L{"G|Groups", "T|~"};
    // The view also lists tables and views without a comment and tells the two kinds apart. Only G
    // was given a comment in kSchema.
    QTest::newRow("table comments of tables and views")
        << L{} << "SELECT TABLE_NAME, TABLE_TYPE, COMMENTS FROM USER_TAB_COMMENTS WHERE TABLE_NAME IN ('G', 'GV', 'T') ORDER BY 1"
        << L{"G|TABLE|Groups", "GV|VIEW|~", "T|TABLE|~"};
    QTest::newRow("column comments")
        << L{} << "SELECT COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'G' ORDER BY 1"
        << L{"GRP|~", "NAME|Group name"};
    QTest::newRow("column comments by outer join")
        << L{} << "SELECT c.COLUMN_NAME, m.COMMENTS FROM USER_TAB_COLUMNS c LEFT JOIN USER_COL_COMMENTS m"
                  " ON m.TABLE_NAME = c.TABLE_NAME AND m.COLUMN_NAME = c.COLUMN_NAME WHERE c.TABLE_NAME = 'G' ORDER BY c.COLUMN_ID"
        << L{"GRP|~", "NAME|Group name"};
    // GV was created WITH READ ONLY, so all three flags of its columns are NO, while those of the
    // table below it are YES.
    QTest::newRow("updatable columns of a read-only view")
        << L{} << "SELECT TABLE_NAME, COLUMN_NAME, UPDATABLE, INSERTABLE, DELETABLE FROM ALL_UPDATABLE_COLUMNS"
                  " WHERE OWNER = 'SCOTT' AND TABLE_NAME IN ('G', 'GV') ORDER BY 1, 2"
        << L{"G|GRP|YES|YES|YES", "G|NAME|YES|YES|YES", "GV|GRP|NO|NO|NO", "GV|NAME|NO|NO|NO"};
    // ROLLUP, CUBE, GROUPING SETS and GROUPING().
    QTest::newRow("rollup") << L{} << "SELECT GRP, SUM(ID), GROUPING(GRP) FROM T GROUP BY ROLLUP(GRP) ORDER BY 1"
                            << L{"1|22|0", "2|14|0", "3|19|0", "~|55|1"};
    // Two keys roll up from the right: each pair, each group with the name rolled up, and one
    // total. NULL sorts last, so each group's subtotal follows its detail row. There is no row of
    // a name alone, which only CUBE would add.
    QTest::newRow("rollup of a join, two levels")
        << L{} << "SELECT t.GRP, g.NAME, SUM(t.ID) FROM T t, G g WHERE g.GRP = t.GRP GROUP BY ROLLUP(t.GRP, g.NAME) ORDER BY 1, 2"
        << L{"1|one|22", "1|~|22", "2|two|14", "2|~|14", "3|three|19", "3|~|19", "~|~|55"};
    // CUBE takes every subset of the keys. Three rows with different groups and letters give three
    // pairs, three groups, three letters and one total, ten rows in all.
    QTest::newRow("cube") << L{} << "SELECT GRP, X, COUNT(*) FROM T WHERE ID < 4 GROUP BY CUBE(GRP, X) ORDER BY 1, 2"
                          << L{"1|c|1", "1|~|1", "2|a|1", "2|~|1", "3|b|1", "3|~|1", "~|a|1", "~|b|1", "~|c|1", "~|~|3"};
    QTest::newRow("grouping sets with the grand total")
        << L{} << "SELECT GRP, COUNT(*) FROM T GROUP BY GROUPING SETS ((GRP), ()) ORDER BY 1" << L{"1|4", "2|3", "3|3", "~|10"};
    // The same set named twice is computed and returned twice; the sets are joined as by UNION
    // ALL, without removing duplicates.
    QTest::newRow("grouping sets repeat a set") << L{} << "SELECT GRP, COUNT(*) FROM T WHERE GRP = 1 GROUP BY GROUPING SETS (GRP, GRP)"
                                                << L{"1|4", "1|4"};
    QTest::newRow("grouping sets of the empty set only") << L{} << "SELECT COUNT(*) FROM T GROUP BY GROUPING SETS (())" << L{"10"};
    // GRP stands outside the ROLLUP and is part of every set, so there is a subtotal per group and
    // no grand total.
    QTest::newRow("plain key with a rollup")
        << L{} << "SELECT GRP, X, COUNT(*) FROM T WHERE ID <= 3 GROUP BY GRP, ROLLUP(X) ORDER BY 1, 2"
        << L{"1|c|1", "1|~|1", "2|a|1", "2|~|1", "3|b|1", "3|~|1"};
    // In the total row the key GRP is NULL for expressions and for HAVING, which is how that row
    // passes. COUNT(GRP) still reads the original values of the ten rows and gives 10, not 0.
    QTest::newRow("rolled-up key is null in expressions and HAVING, not in aggregates")
        << L{} << "SELECT GRP + 1, COUNT(GRP), COUNT(*) FROM T GROUP BY ROLLUP(GRP) HAVING GRP IS NULL OR GRP = 2 ORDER BY 1"
        << L{"3|3|3", "~|10|10"};
    QTest::newRow("rollup of an expression") << L{} << "SELECT (GRP + 1) * 2, COUNT(*) FROM T GROUP BY ROLLUP((GRP + 1) * 2) ORDER BY 1"
                                             << L{"4|4", "6|3", "8|3", "~|10"};
    // GROUPING returns 1 for the rolled-up row, so it can be told from a group whose key is really
    // NULL. Used as the first sort key it keeps the total last.
    QTest::newRow("grouping in decode and order by")
        << L{} << "SELECT DECODE(GROUPING(GRP), 1, 'All', GRP) G, SUM(ID) FROM T GROUP BY ROLLUP(GRP) ORDER BY GROUPING(GRP), GRP"
        << L{"1|22", "2|14", "3|19", "All|55"};
    QTest::newRow("grouping of a plain group by") << L{} << "SELECT GRP, GROUPING(GRP) FROM T GROUP BY GRP ORDER BY 1"
                                                  << L{"1|0", "2|0", "3|0"};
    QTest::newRow("grouping of no key") << L{} << "SELECT GRP, GROUPING(ID) FROM T GROUP BY ROLLUP(GRP)"
                                        << L{"ERR ORA-00979: not a GROUP BY expression"};
    QTest::newRow("column outside the rollup") << L{} << "SELECT GRP, ID, COUNT(*) FROM T GROUP BY ROLLUP(GRP)"
                                               << L{"ERR ORA-00979: not a GROUP BY expression"};
    // owner.table.column
    QTest::newRow("owner.table.column") << L{} << "SELECT SCOTT.T.ID, SCOTT.T.X FROM SCOTT.T WHERE SCOTT.T.ID = 3 ORDER BY SCOTT.T.ID"
                                        << L{"3|c"};
    // The FROM clause names G without its owner, and the query qualifies it with SCOTT. They mean
    // the same table because the session's own schema is SCOTT.
    QTest::newRow("owner.table.column on a table named without owner")
        << L{} << "SELECT SCOTT.G.NAME, T.ID FROM G, SCOTT.T WHERE SCOTT.G.GRP = T.GRP AND T.ID = 1" << L{"two|1"};
    QTest::newRow("owner.table.column in DML") << L{"UPDATE SCOTT.T SET X = 'z' WHERE SCOTT.T.ID = 3"}
                                               << "SELECT X FROM T WHERE ID = 3" << L{"z"};
    QTest::newRow("owner.table.*") << L{} << "SELECT SCOTT.T.* FROM SCOTT.T WHERE ID = 3" << L{"3|c|1"};
    QTest::newRow("owner.table.column of another owner") << L{} << "SELECT OTHER.T.ID FROM SCOTT.T"
                                                         << L{"ERR ORA-00904: \"OTHER\".\"T\".\"ID\": invalid identifier"};
    QTest::newRow("owner.table.* of another owner") << L{} << "SELECT OTHER.T.* FROM SCOTT.T"
                                                    << L{"ERR ORA-00904: \"OTHER\".\"T\": invalid identifier"};
    // An alias replaces the table's name for the whole query block, so the full name is unknown
    // there even though it is the table that is being read.
    QTest::newRow("owner.table.column of an aliased table") << L{} << "SELECT SCOTT.T.ID FROM SCOTT.T x"
                                                            << L{"ERR ORA-00904: \"SCOTT\".\"T\".\"ID\": invalid identifier"};
    // INTERVAL literals and date arithmetic.
    QTest::newRow("interval literals")
        << L{} << "SELECT INTERVAL '2' DAY, INTERVAL '1 02:03:04.5' DAY TO SECOND, INTERVAL '1-6' YEAR TO MONTH, INTERVAL '90' MINUTE FROM DUAL"
        << L{"+02 00:00:00.000000|+01 02:03:04.500000|+01-06|+00 01:30:00.000000"};
    QTest::newRow("negative interval") << L{} << "SELECT INTERVAL '-1 02:00:00' DAY TO SECOND, - INTERVAL '3' MONTH FROM DUAL"
                                       << L{"-01 02:00:00.000000|-00-03"};
    // Moving across the end of a month uses the real calendar: 2024 is a leap year, so one second
    // before March 1 falls on February 29. Adding an interval to a DATE keeps the result a DATE
    // with its time of day.
    QTest::newRow("date plus days and seconds")
        << L{} << "SELECT DATE '2024-01-31' + INTERVAL '1' DAY, DATE '2024-03-01' - INTERVAL '1' SECOND FROM DUAL"
        << L{"2024-02-01|2024-02-29 23:59:59"};
    // The fraction .5 and the .000123 of the interval add up to .500123. The second sum borrows
    // from the seconds all the way back into the previous year.
    QTest::newRow("timestamp plus an interval keeps the fraction")
        << L{} << "SELECT TO_CHAR(TIMESTAMP '2024-01-31 10:00:00.5' + INTERVAL '1 02:00:00.000123' DAY TO SECOND, 'YYYY-MM-DD HH24:MI:SS.FF6'),"
                  " TO_CHAR(TIMESTAMP '2024-01-01 00:00:00' - INTERVAL '0.25' SECOND, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DUAL"
        << L{"2024-02-01 12:00:00.500123|2023-12-31 23:59:59.750"};
    QTest::newRow("date plus months") << L{} << "SELECT DATE '2024-01-15' + INTERVAL '1' MONTH, DATE '2024-03-15' - INTERVAL '1-3' YEAR TO MONTH FROM DUAL"
                                      << L{"2024-02-15|2022-12-15"};
    QTest::newRow("interval plus a date") << L{} << "SELECT INTERVAL '2' DAY + DATE '2024-12-31' FROM DUAL" << L{"2025-01-02"};
    // Adding a month interval changes the month and keeps the day, and February 31 does not exist,
    // so the sum is an error. ADD_MONTHS behaves differently and goes to the last day of the month
    // instead.
    QTest::newRow("a month the day is not in") << L{} << "SELECT DATE '2024-01-31' + INTERVAL '1' MONTH FROM DUAL"
                                               << L{"ERR ORA-01839: date not valid for month specified"};
    // The same rule for a year: 2025 has no February 29, and the result is not moved to the 28th.
    QTest::newRow("the leap day plus a year") << L{} << "SELECT DATE '2024-02-29' + INTERVAL '1' YEAR FROM DUAL"
                                              << L{"ERR ORA-01839: date not valid for month specified"};
    // An interval can be added to one of its kind and multiplied or divided by a number, from
    // either side. A day divided by four is six hours, and twice five months stays 10 months,
    // below a year.
    QTest::newRow("interval arithmetic")
        << L{} << "SELECT INTERVAL '1' DAY + INTERVAL '12' HOUR, INTERVAL '1' DAY * 3, INTERVAL '1' DAY / 4, 2 * INTERVAL '5' MONTH FROM DUAL"
        << L{"+01 12:00:00.000000|+03 00:00:00.000000|+00 06:00:00.000000|+00-10"};
    QTest::newRow("intervals compare") << L{} << "SELECT COUNT(*) FROM DUAL WHERE INTERVAL '1' DAY < INTERVAL '25' HOUR" << L{"1"};
    // Fractions of the unit are carried into the smaller fields: 36 hours are a day and a half,
    // and 1.5 years are a year and 6 months. The unit is read in any letter case.
    QTest::newRow("numtodsinterval and numtoyminterval")
        << L{} << "SELECT NUMTODSINTERVAL(36, 'HOUR'), NUMTODSINTERVAL(1.5, 'second'), NUMTOYMINTERVAL(1.5, 'YEAR') FROM DUAL"
        << L{"+01 12:00:00.000000|+00 00:00:01.500000|+01-06"};
    QTest::newRow("interval through a subquery") << L{} << "SELECT X + DATE '2024-01-01' FROM (SELECT INTERVAL '3' DAY X FROM DUAL)"
                                                 << L{"2024-01-04"};
    QTest::newRow("field out of range") << L{} << "SELECT INTERVAL '1 25:00:00' DAY TO SECOND FROM DUAL"
                                        << L{"ERR ORA-01867: the interval is invalid"};
    QTest::newRow("interval text not a number") << L{} << "SELECT INTERVAL 'x' DAY FROM DUAL" << L{"ERR ORA-01867: the interval is invalid"};
    QTest::newRow("months of a year to month interval") << L{} << "SELECT INTERVAL '1-12' YEAR TO MONTH FROM DUAL"
                                                        << L{"ERR ORA-01867: the interval is invalid"};
    // Months have no fixed length in days, so the two kinds of interval do not mix, and the error
    // names both types.
    QTest::newRow("day interval plus month interval") << L{} << "SELECT INTERVAL '1' DAY + INTERVAL '1' MONTH FROM DUAL"
        << L{"ERR ORA-00932: inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH"};
    QTest::newRow("number plus interval") << L{} << "SELECT 1 + INTERVAL '1' DAY FROM DUAL"
                                          << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got INTERVAL"};
    // The columns keep their interval type through storage, comparison, sorting and date
    // arithmetic. 90 minutes pass the filter and sort before one day and two hours; the NULL in Y
    // shows as such.
    QTest::newRow("interval columns")
        << L{"INSERT INTO IV VALUES (1, INTERVAL '1 02:00:00' DAY TO SECOND, INTERVAL '2-3' YEAR TO MONTH)",
             "INSERT INTO IV VALUES (2, NUMTODSINTERVAL(90, 'MINUTE'), NULL)"}
        << "SELECT ID, D, Y, DATE '2024-01-01' + D FROM IV WHERE D > INTERVAL '1' HOUR ORDER BY D"
        << L{"2|+00 01:30:00.000000|~|2024-01-01 01:30:00", "1|+01 02:00:00.000000|+02-03|2024-01-02 02:00:00"};
    // A column declared without precisions gets two digits for the day and six for the fraction,
    // and the dictionary spells them out in the type's name. YEAR(3) keeps what was declared.
    QTest::newRow("interval column types")
        << L{} << "SELECT DATA_TYPE, DATA_PRECISION, DATA_SCALE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'IV' AND COLUMN_ID > 1 ORDER BY COLUMN_ID"
        << L{"INTERVAL DAY(2) TO SECOND(6)|2|6", "INTERVAL YEAR(3) TO MONTH|3|0"};
    QTest::newRow("number into an interval column") << L{} << "INSERT INTO IV (ID, D) VALUES (3, 5)"
        << L{"ERR ORA-00932: inconsistent datatypes: expected INTERVAL DAY TO SECOND got NUMBER"};
    QTest::newRow("day interval into a month interval column") << L{} << "UPDATE IV SET Y = INTERVAL '1' DAY"
        << L{"ERR ORA-00932: inconsistent datatypes: expected INTERVAL YEAR TO MONTH got INTERVAL DAY TO SECOND"};
    QTest::newRow("unknown unit") << L{} << "SELECT NUMTODSINTERVAL(1, 'WEEK') FROM DUAL" << L{"ERR ORA-01760: illegal argument for function"};
    // Recursive subquery factoring.
    QTest::newRow("recursive with counts")
        << L{} << "WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r"
        << L{"1", "2", "3", "4", "5"};
    // Each step finds the row whose ID is twice the last one: 1, 2, 4, 8. No row has ID 16, so the
    // fifth step is empty and the recursion ends.
    QTest::newRow("recursive with joins a table")
        << L{} << "WITH r (id, lvl) AS (SELECT ID, 1 FROM T WHERE ID = 1 UNION ALL"
                  " SELECT t.ID, r.lvl + 1 FROM T t, r WHERE t.ID = r.id * 2) SELECT id, lvl FROM r ORDER BY lvl"
        << L{"1|1", "2|2", "4|3", "8|4"};
    QTest::newRow("recursive with read by a later query name")
        << L{} << "WITH r (n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 3), s AS (SELECT n * 10 m FROM r)"
                  " SELECT m FROM s ORDER BY m DESC"
        << L{"30", "20", "10"};
    // The anchor is the row without a parent, and each step joins the children of the rows found
    // last. Both 2 and 4 hang from 1 and get depth 1, and 3 hangs from 2.
    QTest::newRow("recursive with walks a hierarchy")
        << L{"INSERT INTO H VALUES (1, NULL)", "INSERT INTO H VALUES (2, 1)", "INSERT INTO H VALUES (3, 2)", "INSERT INTO H VALUES (4, 1)"}
        << "WITH w (id, depth) AS (SELECT ID, 0 FROM H WHERE P IS NULL UNION ALL SELECT h.ID, w.depth + 1 FROM H h JOIN w ON h.P = w.id)"
           " SELECT id, depth FROM w ORDER BY id"
        << L{"1|0", "2|1", "3|2", "4|1"};
    // COALESCE, NULLIF and CASE take values of one type group only; NVL, NVL2 and DECODE convert
    // to the type of their first value (first result), DECODE its search values to the first
    // search value's, and a text that is no number fails where it is converted.
    const QString n932c = QStringLiteral("ERR ORA-00932: inconsistent datatypes: expected NUMBER got CHAR");
    QTest::newRow("COALESCE of a number and text") << L{} << "SELECT COALESCE(1, 'a') FROM DUAL" << L{n932c};
    QTest::newRow("COALESCE of text and a number") << L{} << "SELECT COALESCE(X, ID) FROM T"
                                                   << L{"ERR ORA-00932: inconsistent datatypes: expected CHAR got NUMBER"};
    // The leading NULL has no type and is skipped when the expected type is chosen. GRP is the
    // first value with one, so a number is expected and the text is refused before any row is
    // read.
    QTest::newRow("COALESCE after a NULL") << L{} << "SELECT COALESCE(NULL, GRP, 'a') FROM T" << L{n932c};
    QTest::newRow("COALESCE of a date and a number") << L{} << "SELECT COALESCE(SYSDATE, 1) FROM DUAL"
                                                     << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    // DATE and TIMESTAMP belong to one group and may be mixed, as may number columns and literals.
    // The first value that is not NULL is returned.
    QTest::newRow("COALESCE of numbers and of datetimes") << L{}
        << "SELECT COALESCE(NULL, ID, 0), COALESCE(DATE '2024-01-02', SYSTIMESTAMP) FROM T WHERE ID = 1" << L{"1|2024-01-02"};
    QTest::newRow("NULLIF of a number and text") << L{} << "SELECT NULLIF(1, '1') FROM DUAL" << L{n932c};
    QTest::newRow("CASE results of a number and text") << L{} << "SELECT CASE WHEN ID = 1 THEN 1 ELSE 'a' END FROM T" << L{n932c};
    QTest::newRow("CASE results of text and a number after NULL") << L{}
        << "SELECT CASE WHEN ID = 1 THEN NULL WHEN ID = 2 THEN X ELSE GRP END FROM T"
        << L{"ERR ORA-00932: inconsistent datatypes: expected CHAR got NUMBER"};
    QTest::newRow("CASE results of a date and a number") << L{} << "SELECT CASE ID WHEN 1 THEN SYSDATE ELSE 0 END FROM T"
                                                         << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    // A simple CASE compares its operand with each WHEN value, so these have to agree in type
    // group too, besides the results.
    QTest::newRow("simple CASE comparing a number with text") << L{} << "SELECT CASE ID WHEN 'a' THEN 1 END FROM T" << L{n932c};
    QTest::newRow("CASE results of numbers") << L{} << "SELECT CASE WHEN ID = 1 THEN 1 ELSE 2.5 END FROM T WHERE ID < 3 ORDER BY ID"
                                             << L{"1", "2.5"};
    // ID is not NULL in the row read, and yet the statement fails, because the second argument of
    // NVL is converted to the type of the first whether or not it is needed.
    QTest::newRow("NVL converts text to a number") << L{} << "SELECT NVL(NULL + ID, '5') + 1, NVL(ID, 'a') FROM T WHERE ID = 1"
                                                   << L{"ERR ORA-01722: invalid number"};
    // Here the first argument is text, or a bare NULL, so 0.5 becomes the text .5, without a zero
    // before the point.
    QTest::newRow("NVL converts a number to text") << L{} << "SELECT NVL(X, 0.5), NVL(NULL, 0.5) || '', NVL(TO_CHAR(NULL), 0.5) FROM T WHERE ID = 1"
                                                   << L{"a|.5|.5"};
    QTest::newRow("NVL of a date and a number") << L{} << "SELECT NVL(SYSDATE, 1) FROM DUAL"
                                                << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    // The third argument follows the type of the second: '7' becomes a number beside ID, and 0.5
    // becomes text beside 'a'. The first argument only decides which of them is taken; X is not
    // NULL, so the first column is 1 + 1 = 2.
    QTest::newRow("NVL2 converts its third value") << L{} << "SELECT NVL2(X, ID, '7') + 1, NVL2(NULL, 'a', 0.5) FROM T WHERE ID = 1"
                                                   << L{"2|.5"};
    QTest::newRow("NVL2 with text that is no number") << L{} << "SELECT NVL2(NULL, 1, 'a') FROM DUAL" << L{"ERR ORA-01722: invalid number"};
    // The first result sets the type of all of them. A number first gives 1 + 1 = 2. Text first
    // turns 5 into text. A NULL first counts as text too, so the 10 comes back as VARCHAR2, which
    // DUMP shows as Typ=1.
    QTest::newRow("DECODE results take the first result's type")
        << L{} << "SELECT DECODE(ID, 1, 1, '10') + 1, DECODE(ID, 2, 'x', 5), DUMP(DECODE(ID, 2, NULL, 10)) FROM T WHERE ID = 1"
        << L{"2|5|Typ=1 Len=2: 49,48"};
    QTest::newRow("DECODE result that is no number") << L{} << "SELECT DECODE(ID, 2, 1, 'a') FROM T WHERE ID = 1"
                                                     << L{"ERR ORA-01722: invalid number"};
    // The first search value is a number, so X is converted to one, and the letter a cannot be.
    // The other two columns would work; the error of the first decides the statement.
    QTest::newRow("DECODE compares as the first search value's type")
        << L{} << "SELECT DECODE(X, 1, 'y', 'n'), DECODE(ID, '1', 'y', 'n'), DECODE(ID, '01', 'y', 'n') FROM T WHERE ID = 1"
        << L{"ERR ORA-01722: invalid number"};
    // With the number 1 as the search value the text '1' is read as a number and matches. With a
    // text as the search value ID is turned into text, so 1 matches '1' and not '01'.
    QTest::newRow("DECODE compares text with a number as a number")
        << L{} << "SELECT DECODE('1', 1, 'y', 'n'), DECODE(ID, '1', 'y', 'n'), DECODE(ID, '01', 'y', 'n') FROM T WHERE ID = 1"
        << L{"y|y|n"};
    // A condition is no value: the parser stops at its operator.
    const QString n923 = QStringLiteral("ERR ORA-00923: FROM keyword not found where expected");
    // In a select list the parser has a complete expression after 1 and expects FROM or a comma.
    // The equals sign is neither, which gives this error rather than one about types.
    QTest::newRow("comparison in a select list") << L{} << "SELECT 1 = 1 FROM DUAL" << L{n923};
    QTest::newRow("comparison with an alias in a select list") << L{} << "SELECT ID, ID > 1 flag FROM T" << L{n923};
    QTest::newRow("IS NULL, IN, LIKE, BETWEEN in a select list") << L{}
        << "SELECT X IS NULL FROM T" << L{n923};
    QTest::newRow("IN in a select list") << L{} << "SELECT ID IN (1, 2) FROM T" << L{n923};
    QTest::newRow("AND in a select list") << L{} << "SELECT ID > 1 AND ID < 3 FROM T" << L{n923};
    // NOT cannot begin a value, so the error is that of an expression missing at this place. The
    // cases with an operator after a value report the missing FROM instead.
    QTest::newRow("NOT in a select list") << L{} << "SELECT NOT ID = 1 FROM T" << L{"ERR ORA-00936: missing expression"};
    QTest::newRow("EXISTS in a select list") << L{} << "SELECT EXISTS (SELECT 1 FROM DUAL) FROM DUAL"
                                             << L{"ERR ORA-00936: missing expression"};
    // Inside parentheses the parser has read a value and waits for the closing one, so the
    // operator is reported as a missing right parenthesis. A function's arguments and an
    // arithmetic operand behave the same way.
    QTest::newRow("condition in parentheses as a value") << L{} << "SELECT (ID = 1) FROM T" << L{"ERR ORA-00907: missing right parenthesis"};
    QTest::newRow("condition as a function argument") << L{} << "SELECT NVL(ID = 1, 0) FROM T" << L{"ERR ORA-00907: missing right parenthesis"};
    QTest::newRow("condition in arithmetic") << L{} << "SELECT 1 + (ID = 1) FROM T" << L{"ERR ORA-00907: missing right parenthesis"};
    QTest::newRow("condition in ORDER BY") << L{} << "SELECT ID FROM T ORDER BY ID = 1"
                                           << L{"ERR ORA-00933: SQL command not properly ended"};
    // The opposite mistake: a bare value where a condition is needed. The error tells that an
    // operator is missing after it, also when the value is a literal behind AND.
    QTest::newRow("value as a WHERE condition") << L{} << "SELECT ID FROM T WHERE ID" << L{"ERR ORA-00920: invalid relational operator"};
    QTest::newRow("value in AND") << L{} << "SELECT ID FROM T WHERE ID = 1 AND 1" << L{"ERR ORA-00920: invalid relational operator"};
    QTest::newRow("value as a CASE condition") << L{} << "SELECT CASE WHEN ID THEN 1 END FROM T"
                                               << L{"ERR ORA-00920: invalid relational operator"};
    // ID 1 passes the left side. On the right side LNNVL is true when its condition is false or
    // unknown, so LNNVL(ID < 10) holds for 10, whose letter is j. Parentheses around conditions
    // must be told from those around values.
    QTest::newRow("conditions in parentheses, LNNVL and REGEXP_LIKE")
        << L{} << "SELECT ID FROM T WHERE ((ID = 1 OR ID = 2) AND NOT (ID = 2)) OR (LNNVL(ID < 10) AND REGEXP_LIKE(X, 'j'))"
        << L{"1", "10"};
    // The members of a compound query agree in type group; a NULL column takes a later type.
    const QString n1790 = QStringLiteral("ERR ORA-01790: expression must have same datatype as corresponding expression");
    QTest::newRow("union of a number and text") << L{} << "SELECT ID FROM T UNION SELECT 'a' FROM DUAL" << L{n1790};
    QTest::newRow("minus of text and a number") << L{} << "SELECT X FROM T MINUS SELECT ID FROM T" << L{n1790};
    QTest::newRow("union all of a date and a number") << L{} << "SELECT SYSDATE FROM DUAL UNION ALL SELECT 1 FROM DUAL" << L{n1790};
    // The NULL column takes its type from the member that has one. In a descending sort NULL comes
    // first by default, and in the ascending one of the next case it comes last.
    QTest::newRow("union of NULL and a number") << L{} << "SELECT NULL FROM DUAL UNION SELECT ID FROM T WHERE ID = 2 ORDER BY 1 DESC"
                                               << L{"~", "2"};
    QTest::newRow("union of a NULL and a date") << L{} << "SELECT NULL D FROM DUAL UNION ALL SELECT DATE '2024-01-02' FROM DUAL ORDER BY 1"
                                                << L{"2024-01-02", "~"};
    // SET (a, b) = (subquery): as many values as columns, one row at most, each value checked.
    QTest::newRow("update set list from too few values") << L{"INSERT INTO M VALUES (1, NULL)"}
                                                         << "UPDATE M SET (ID, RN) = (SELECT 1 FROM DUAL)" << L{"ERR ORA-00947: not enough values"};
    QTest::newRow("update set list from too many values") << L{"INSERT INTO M VALUES (1, NULL)"}
                                                          << "UPDATE M SET (ID, RN) = (SELECT 1, 2, 3 FROM DUAL)" << L{"ERR ORA-00913: too many values"};
    QTest::newRow("update set list from two rows") << L{"INSERT INTO M VALUES (1, NULL)"}
                                                   << "UPDATE M SET (ID, RN) = (SELECT GRP, ID FROM T)"
                                                   << L{"ERR ORA-01427: single-row subquery returns more than one row"};
    // Each value of the row goes through the checks of its own column. 5 fits AMOUNT, and the four
    // letters do not fit CHAR(3), which fails the whole statement.
    QTest::newRow("update set list checks each value") << L{"INSERT INTO TY (ID) VALUES (1)"}
                                                       << "UPDATE TY SET (AMOUNT, CODE) = (SELECT 5, 'long' FROM DUAL)"
                                                       << L{"ERR ORA-12899: value too large for column \"SCOTT\".\"TY\".\"CODE\" (actual: 4, maximum: 3)"};
    // The first UPDATE sets RN to the size of the group with that number: 4 for row 1 and 3 for
    // row 2. The second changes the row 1 alone to RN = 9 + 4 = 13 and ID = 3, reading the old
    // values for both. Without its outer WHERE the row 2 would be set to NULLs by the empty
    // subquery.
    QTest::newRow("update set list, correlated and empty")
        << L{"INSERT INTO M VALUES (1, 5)", "INSERT INTO M VALUES (2, 6)",
             "UPDATE M SET (RN) = (SELECT COUNT(*) FROM T WHERE T.GRP = M.ID)",
             "UPDATE M SET (RN, ID) = (SELECT 9 + M.RN, 3 FROM DUAL WHERE M.ID = 1) WHERE ID = 1"}
        << "SELECT ID, RN FROM M ORDER BY ID" << L{"2|3", "3|13"};
    // A subquery without rows sets the columns to NULL and does not leave them as they were, so
    // the 5 is lost.
    QTest::newRow("update set list from no row") << L{"INSERT INTO M VALUES (1, 5)", "UPDATE M SET (RN) = (SELECT 1 FROM DUAL WHERE 1 = 0)"}
                                                 << "SELECT ID, RN FROM M" << L{"1|~"};
    // NEXTVAL and CURRVAL stand in the values of DML and in a plain top-level select list only.
    const QString n2287 = QStringLiteral("ERR ORA-02287: sequence number not allowed here");
    QTest::newRow("sequence in a scalar subquery") << L{} << "SELECT (SELECT SQ.NEXTVAL FROM DUAL) FROM DUAL" << L{n2287};
    QTest::newRow("sequence in an inline view") << L{} << "SELECT * FROM (SELECT SQ.NEXTVAL FROM DUAL)" << L{n2287};
    QTest::newRow("sequence in a union") << L{} << "SELECT SQ.NEXTVAL FROM DUAL UNION SELECT 1 FROM DUAL" << L{n2287};
    // DISTINCT, GROUP BY, ORDER BY and set operators are refused with a sequence because the
    // number is drawn per row, and these steps would merge or reorder the rows it was drawn for.
    QTest::newRow("sequence after DISTINCT") << L{} << "SELECT DISTINCT SQ.NEXTVAL FROM DUAL" << L{n2287};
    QTest::newRow("sequence with ORDER BY") << L{} << "SELECT SQ.NEXTVAL FROM T ORDER BY 1" << L{n2287};
    QTest::newRow("sequence with GROUP BY") << L{} << "SELECT SQ.NEXTVAL, COUNT(*) FROM T GROUP BY GRP" << L{n2287};
    QTest::newRow("sequence in WHERE") << L{} << "SELECT ID FROM T WHERE ID < SQ.NEXTVAL" << L{n2287};
    QTest::newRow("sequence in DELETE's WHERE") << L{} << "DELETE FROM T WHERE ID = SQ.NEXTVAL" << L{n2287};
    QTest::newRow("sequence in UPDATE's subquery") << L{} << "UPDATE T SET GRP = (SELECT SQ.NEXTVAL FROM DUAL)" << L{n2287};
    // Both places are allowed ones. The INSERT draws a number n for ID and the UPDATE draws the
    // next, n + 1, for RN. The equality holds because nothing else draws from SQ in between.
    QTest::newRow("sequence in insert select and update set")
        << L{"INSERT INTO M SELECT SQ.NEXTVAL, 1 FROM DUAL", "UPDATE M SET RN = SQ.NEXTVAL"}
        << "SELECT COUNT(*) FROM M WHERE RN = ID + 1" << L{"1"};
    QTest::newRow("date LIKE its text") << L{} << "SELECT COUNT(*) FROM DUAL WHERE DATE '1981-11-17' LIKE TO_CHAR(DATE '1981-11-17')" << L{"1"};
    // A date compares with dates and text only; sums and averages are of numbers.
    QTest::newRow("date compared with a number") << L{} << "SELECT 1 FROM DUAL WHERE SYSDATE = 5"
                                                 << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    // The first operand sets the expected type, here a number, and so the date is the one that
    // does not fit. In the case above the order is the other way round and so are the types in the
    // message.
    QTest::newRow("number between dates") << L{} << "SELECT 1 FROM DUAL WHERE 5 BETWEEN SYSDATE AND 6"
                                          << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    QTest::newRow("date in a list of numbers") << L{} << "SELECT 1 FROM DUAL WHERE SYSDATE IN (5, 6)"
                                               << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    QTest::newRow("interval compared with a number") << L{} << "SELECT 1 FROM DUAL WHERE INTERVAL '1' DAY > 1"
                                                     << L{"ERR ORA-00932: inconsistent datatypes: expected INTERVAL DAY TO SECOND got NUMBER"};
    QTest::newRow("average of dates") << L{} << "SELECT AVG(SYSDATE) FROM DUAL"
                                      << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    QTest::newRow("count of two values") << L{} << "SELECT COUNT(DISTINCT ID, GRP) FROM T" << L{"ERR ORA-00909: invalid number of arguments"};
    // A join names how it joins; a column USING or NATURAL joins has no qualifier.
    QTest::newRow("join without ON") << L{} << "SELECT COUNT(*) FROM T JOIN G" << L{"ERR ORA-00905: missing keyword"};
    QTest::newRow("left join without ON") << L{} << "SELECT COUNT(*) FROM T LEFT JOIN G" << L{"ERR ORA-00905: missing keyword"};
    // The joined column belongs to both tables at once, so it is written without a table name
    // everywhere in the query, and also outside the select list.
    QTest::newRow("qualified USING column") << L{} << "SELECT COUNT(*) FROM T JOIN G USING (GRP) WHERE T.GRP = 1"
                                            << L{"ERR ORA-25154: column part of USING clause cannot have qualifier"};
    QTest::newRow("qualified NATURAL column") << L{} << "SELECT COUNT(*) FROM T NATURAL JOIN G WHERE G.GRP = 1"
                                              << L{"ERR ORA-25155: column used in NATURAL join cannot have qualifier"};
    // T2 takes no part in the USING join, so T2.GRP is an ordinary column and keeps its qualifier.
    // The row set is group 2: 1, 4 and 9.
    QTest::newRow("USING column of another table qualified")
        << L{} << "SELECT T.ID, G.NAME FROM T JOIN G USING (GRP), T T2 WHERE T2.GRP = 2 AND T2.ID = T.ID ORDER BY T.ID"
        << L{"1|two", "4|two", "9|two"};
    QTest::newRow("ORDER without BY") << L{} << "SELECT ID FROM T ORDER ID" << L{"ERR ORA-00924: missing BY keyword"};
    // A table or view made from a query names each of its expressions.
    const QString n998 = QStringLiteral("ERR ORA-00998: must name this expression with a column alias");
    QTest::newRow("create table as an unnamed expression") << L{} << "CREATE TABLE CT1 AS SELECT ID, GRP * 2 FROM T" << L{n998};
    QTest::newRow("create table as an unnamed count") << L{} << "CREATE TABLE CT1 AS SELECT GRP, COUNT(*) FROM T GROUP BY GRP" << L{n998};
    QTest::newRow("create view of an unnamed expression") << L{} << "CREATE VIEW CV1 AS SELECT ID, UPPER(X) FROM T" << L{n998};
    // A NULL item gives a new table's column no type; a view takes it.
    const QString n1723 = QStringLiteral("ERR ORA-01723: zero-length columns are not allowed");
    // The column would have no type and no length. An empty text is NULL as well, so the next case
    // gets the same error.
    QTest::newRow("create table as a NULL") << L{} << "CREATE TABLE CT_NULL AS SELECT ID, NULL AS N FROM T" << L{n1723};
    QTest::newRow("create table as an empty text") << L{} << "CREATE TABLE CT_NULL AS SELECT '' AS N FROM DUAL" << L{n1723};
    // CREATE TABLE AS keeps the NOT NULL constraints of the columns it copies as they are, not
    // the one of a primary key nor of an expression.
    QTest::newRow("create table as keeps not null")
        << L{"CREATE TABLE CT_NN0 (A NUMBER PRIMARY KEY, B NUMBER NOT NULL, C NUMBER)",
             "CREATE TABLE CT_NN1 AS SELECT A, B, B + 1 AS B1, C FROM CT_NN0"}
        << "SELECT C.COLUMN_NAME, C.NULLABLE, (SELECT COUNT(*) FROM USER_CONSTRAINTS K WHERE K.TABLE_NAME = 'CT_NN1' AND K.CONSTRAINT_TYPE = 'C')"
           " FROM USER_TAB_COLUMNS C WHERE C.TABLE_NAME = 'CT_NN1' ORDER BY C.COLUMN_ID"
        << L{"A|Y|1", "B|N|1", "B1|Y|1", "C|Y|1"};
    // Only B carries a NOT NULL of its own, and the copy enforces it under its new table's name.
    // The omitted column counts as NULL.
    QTest::newRow("create table as checks the kept not null")
        << L{"CREATE TABLE CT_NN3 (A NUMBER, B NUMBER NOT NULL)", "CREATE TABLE CT_NN2 AS SELECT A, B FROM CT_NN3"}
        << "INSERT INTO CT_NN2 (A) VALUES (1)" << L{"ERR ORA-01400: cannot insert NULL into (\"SCOTT\".\"CT_NN2\".\"B\")"};
    // A column is named once in an INSERT's list and an UPDATE's or MERGE's SET.
    const QString n957 = QStringLiteral("ERR ORA-00957: duplicate column name");
    // Names without quotes are the same in any letter case, so ID and id are one column.
    QTest::newRow("insert names a column twice") << L{} << "INSERT INTO M (ID, RN, id) VALUES (1, 2, 3)" << L{n957};
    QTest::newRow("insert select names a column twice") << L{} << "INSERT INTO M (ID, ID) SELECT 1, 2 FROM DUAL" << L{n957};
    QTest::newRow("update sets a column twice") << L{} << "UPDATE M SET RN = 1, rn = 2" << L{n957};
    QTest::newRow("update sets a column in and beside a list") << L{} << "UPDATE M SET (ID, RN) = (SELECT 1, 2 FROM DUAL), RN = 3"
                                                               << L{n957};
    QTest::newRow("merge sets a column twice") << L{} << "MERGE INTO M USING DUAL ON (M.ID = 1) WHEN MATCHED THEN UPDATE SET RN = 1, RN = 2"
                                               << L{n957};
    // A date assigned to a text column is converted with the session's date format and not in ISO
    // form. The default format DD-MON-RR gives 02-JAN-24.
    QTest::newRow("merge writes a date into text as the session shows it")
        << L{"INSERT INTO L (ID, S) VALUES (1, 'a')",
             "MERGE INTO L USING DUAL ON (L.ID = 1) WHEN MATCHED THEN UPDATE SET S = DATE '2024-01-02'"}
        << "SELECT S FROM L" << L{"02-JAN-24"};
    // Within one row CURRVAL and NEXTVAL give the same number wherever they are written, so both
    // differences are 0 even with CURRVAL first.
    QTest::newRow("CURRVAL before NEXTVAL reads the new value") << L{} << "SELECT SQ.CURRVAL - SQ.NEXTVAL, SQ.NEXTVAL - SQ.CURRVAL FROM DUAL"
                                                                << L{"0|0"};
    // CAST converts as TO_NUMBER and TO_DATE do, checks its type's bounds, and never turns a number into a date.
    QTest::newRow("cast of text to a number") << L{} << "SELECT CAST('12.5' AS NUMBER) + 1, CAST(12.6 AS INTEGER) FROM DUAL"
                                              << L{"13.5|13"};
    QTest::newRow("cast of bad text to a number") << L{} << "SELECT CAST('x' AS NUMBER) FROM DUAL" << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("cast of text to a date") << L{} << "SELECT CAST('x' AS DATE) FROM DUAL"
                                            << L{"ERR ORA-01858: a non-numeric character was found where a numeric was expected"};
    // A number is not read as a count of days or anything else that could be a date; the types do
    // not convert into each other in either direction, and the next case checks the way back.
    QTest::newRow("cast to a date of a number") << L{} << "SELECT CAST(5 AS DATE) FROM DUAL"
                                                << L{"ERR ORA-00932: inconsistent datatypes: expected DATE got NUMBER"};
    QTest::newRow("cast to a number of a date") << L{} << "SELECT CAST(SYSDATE AS NUMBER) FROM DUAL"
                                                << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    QTest::newRow("cast to VARCHAR2 without a length") << L{} << "SELECT CAST('a' AS VARCHAR2) FROM DUAL"
                                                       << L{"ERR ORA-00906: missing left parenthesis"};
    QTest::newRow("cast to a precision past 38") << L{} << "SELECT CAST(1 AS NUMBER(39)) FROM DUAL"
                                                 << L{"ERR ORA-01727: numeric precision specifier is out of range (1 to 38)"};
    QTest::newRow("cast to a scale past 127") << L{} << "SELECT CAST(1 AS NUMBER(5, 128)) FROM DUAL"
                                              << L{"ERR ORA-01728: numeric scale specifier is out of range (-84 to 127)"};
    // The lengths of MAX_STRING_SIZE = STANDARD, the server's default.
    const QString n910 = QStringLiteral("ERR ORA-00910: specified length too long for its datatype");
    // 4000 bytes is the limit for VARCHAR2, also in a CAST and even if the value is short. The
    // national types have lower limits in characters, 2000 for NVARCHAR2 and 1000 for NCHAR.
    QTest::newRow("cast to VARCHAR2 past 4000") << L{} << "SELECT CAST('x' AS VARCHAR2(4001)) FROM DUAL" << L{n910};
    QTest::newRow("VARCHAR2 column past 4000") << L{} << "CREATE TABLE LV1 (A VARCHAR2(4001))" << L{n910};
    QTest::newRow("NVARCHAR2 column past 2000") << L{} << "CREATE TABLE LV2 (A NVARCHAR2(2001))" << L{n910};
    QTest::newRow("NCHAR column past 1000") << L{} << "CREATE TABLE LV3 (A NCHAR(1001))" << L{n910};
    QTest::newRow("RAW column past 2000") << L{} << "CREATE TABLE LV4 (A RAW(2001))" << L{n910};
    // The largest allowed values, with both ends of the scale, must pass in one table, so that the
    // limits tested above are neither too strict nor off by one.
    QTest::newRow("columns of the largest lengths")
        << L{"CREATE TABLE LV5 (A VARCHAR2(4000 CHAR), B NVARCHAR2(2000), C NCHAR(1000), D RAW(2000), E CHAR(2000), F NUMBER(5, -84), G NUMBER(5, 127))"}
        << "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LV5'" << L{"7"};
    QTest::newRow("column scale past 127") << L{} << "CREATE TABLE LV6 (A NUMBER(5, 200))"
                                           << L{"ERR ORA-01728: numeric scale specifier is out of range (-84 to 127)"};
    // The message has nothing where the name would stand, because the parser never accepted the
    // word as a name.
    QTest::newRow("reserved word as a column") << L{} << "CREATE TABLE RW1 (ID NUMBER, DATE DATE)" << L{"ERR ORA-00904: : invalid identifier"};
    QTest::newRow("reserved word as an added column") << L{"CREATE TABLE RW2 (ID NUMBER)"} << "ALTER TABLE RW2 ADD (COMMENT VARCHAR2(10))"
                                                      << L{"ERR ORA-00904: : invalid identifier"};
    // Quotes make a reserved word usable as a name. TYPE, NAME and VALUE are keywords that are not
    // reserved and need none.
    QTest::newRow("reserved word quoted as a column") << L{"CREATE TABLE RW3 (\"DATE\" DATE, TYPE NUMBER, NAME NUMBER, VALUE NUMBER)"}
                                                      << "SELECT COUNT(*) FROM RW3" << L{"0"};
    QTest::newRow("reserved word as a table") << L{} << "CREATE TABLE LEVEL (A NUMBER)" << L{"ERR ORA-00903: invalid table name"};
    QTest::newRow("reserved word as a view") << L{} << "CREATE VIEW SELECT AS SELECT 1 A FROM DUAL" << L{"ERR ORA-00903: invalid table name"};
    QTest::newRow("reserved word as a sequence") << L{} << "CREATE SEQUENCE TABLE" << L{"ERR ORA-02277: invalid sequence name"};
    QTest::newRow("reserved word as an index") << L{} << "CREATE INDEX ORDER ON T (ID)" << L{"ERR ORA-00953: missing or invalid index name"};
    QTest::newRow("reserved word as an alias after AS") << L{} << "SELECT 1 AS DATE FROM DUAL"
                                                        << L{"ERR ORA-00923: FROM keyword not found where expected"};
    QTest::newRow("identifier past 128 bytes") << L{} << "CREATE TABLE " + QString(129, QLatin1Char('A')) + " (X NUMBER)"
                                               << L{"ERR ORA-00972: identifier is too long"};
    // Exactly 128 bytes is still allowed and 129 in the case before is not. The name is built in
    // the same way in the setup and in the query, so they stay equal.
    QTest::newRow("identifier of 128 bytes") << L{"CREATE TABLE " + QString(128, QLatin1Char('A')) + " (X NUMBER)"}
                                             << "SELECT COUNT(*) FROM " + QString(128, QLatin1Char('A')) << L{"0"};
    QTest::newRow("dropping every column") << L{"CREATE TABLE DAC (A NUMBER, B NUMBER)"} << "ALTER TABLE DAC DROP (A, B)"
                                           << L{"ERR ORA-12983: cannot drop all columns in a table"};
    // A date is only added to a number or an interval, and is no factor.
    QTest::newRow("date plus date") << L{} << "SELECT SYSDATE + SYSDATE FROM DUAL" << L{"ERR ORA-00975: date + date not allowed"};
    QTest::newRow("date times a number") << L{} << "SELECT SYSDATE * 2 FROM DUAL"
                                         << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    QTest::newRow("number divided by a date") << L{} << "SELECT 2 / SYSDATE FROM DUAL"
                                              << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    // A renamed column keeps its checks: their conditions name it by its new name.
    QTest::newRow("rename column rewrites its checks")
        << L{"CREATE TABLE RC1 (ID NUMBER, AMT NUMBER NOT NULL CONSTRAINT RC1_CK CHECK (AMT > 0))", "ALTER TABLE RC1 RENAME COLUMN AMT TO AMOUNT"}
        << "SELECT SEARCH_CONDITION FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'RC1' ORDER BY 1" << L{"\"AMOUNT\" > 0", "\"AMOUNT\" IS NOT NULL"};
    // The stored condition named AMT. If the rename did not reach it, the check would refer to a
    // column that is gone; it must go on refusing negative amounts under the new name.
    QTest::newRow("renamed column's check is enforced")
        << L{"CREATE TABLE RC2 (ID NUMBER, AMT NUMBER CONSTRAINT RC2_CK CHECK (AMT > 0))", "ALTER TABLE RC2 RENAME COLUMN AMT TO AMOUNT"}
        << "INSERT INTO RC2 (ID, AMOUNT) VALUES (1, -1)" << L{"ERR ORA-02290: check constraint (SCOTT.RC2_CK) violated"};
    // The constraint mentions A twice, once inside a function, and the view lists each column
    // once. A check has no column order, so POSITION is NULL, unlike that of a key.
    QTest::newRow("check constraint's columns")
        << L{"CREATE TABLE RC3 (A NUMBER, B NUMBER, CONSTRAINT RC3_CK CHECK (A < B AND ABS(A) < 10))"}
        << "SELECT COLUMN_NAME, NVL(TO_CHAR(POSITION), '-') FROM USER_CONS_COLUMNS WHERE CONSTRAINT_NAME = 'RC3_CK' ORDER BY 1" << L{"A|-", "B|-"};
    // DROP COLUMN takes the column's own constraints with it; one on other columns too, or a key
    // that foreign keys reference, needs CASCADE CONSTRAINTS.
    QTest::newRow("drop column with a check of its own")
        << L{"CREATE TABLE DC1 (A NUMBER CONSTRAINT DC1_CK CHECK (A > 0), B NUMBER)", "ALTER TABLE DC1 DROP COLUMN A"}
        << "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'DC1'" << L{"0"};
    // The check on A and B would lose half of its condition with A. It is not dropped silently, so
    // the statement needs CASCADE CONSTRAINTS, as the next case has it.
    QTest::newRow("drop column of a multi-column check")
        << L{"CREATE TABLE DC2 (A NUMBER, B NUMBER, C NUMBER, CONSTRAINT DC2_CK CHECK (A < B))"} << "ALTER TABLE DC2 DROP COLUMN A"
        << L{"ERR ORA-12991: column is referenced in a multi-column constraint"};
    // After the cascade the former condition A < B is gone, and the remaining columns B and C take
    // the row (2, 1).
    QTest::newRow("drop column cascade constraints")
        << L{"CREATE TABLE DC3 (A NUMBER, B NUMBER, C NUMBER, CONSTRAINT DC3_CK CHECK (A < B))", "ALTER TABLE DC3 DROP (A) CASCADE CONSTRAINTS",
             "INSERT INTO DC3 VALUES (2, 1)"}
        << "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'DC3'" << L{"0"};
    QTest::newRow("drop a parent key column")
        << L{"CREATE TABLE DC4 (ID NUMBER PRIMARY KEY, X NUMBER)", "CREATE TABLE DC5 (P NUMBER REFERENCES DC4)"}
        << "ALTER TABLE DC4 DROP COLUMN ID" << L{"ERR ORA-12992: cannot drop parent key column"};
    // CASCADE also drops the foreign key of DC7, which refers to the primary key. After that a
    // value without a parent is accepted and neither table has a constraint left.
    QTest::newRow("drop primary key cascade")
        << L{"CREATE TABLE DC6 (ID NUMBER PRIMARY KEY, X NUMBER)", "CREATE TABLE DC7 (P NUMBER REFERENCES DC6)",
             "ALTER TABLE DC6 DROP PRIMARY KEY CASCADE", "INSERT INTO DC7 VALUES (5)"}
        << "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME IN ('DC6', 'DC7')" << L{"0"};
    // ALTER SEQUENCE changes every option but the start; the next number follows the last one.
    QTest::newRow("alter sequence maxvalue of a used-up sequence")
        << L{"CREATE SEQUENCE SQA1 MAXVALUE 2", "SELECT SQA1.NEXTVAL FROM DUAL", "SELECT SQA1.NEXTVAL FROM DUAL", "ALTER SEQUENCE SQA1 MAXVALUE 10"}
        << "SELECT SQA1.NEXTVAL FROM DUAL" << L{"3"};
    // 10 was the last number given out, and the new step counts from there: 10 - 1 = 9. The old
    // step of 5 has no part in the next number.
    QTest::newRow("alter sequence increment")
        << L{"CREATE SEQUENCE SQA2 START WITH 10 INCREMENT BY 5", "SELECT SQA2.NEXTVAL FROM DUAL", "ALTER SEQUENCE SQA2 INCREMENT BY -1"}
        << "SELECT SQA2.NEXTVAL FROM DUAL" << L{"9"};
    QTest::newRow("alter sequence options")
        << L{"CREATE SEQUENCE SQA3", "ALTER SEQUENCE SQA3 MAXVALUE 60 MINVALUE 0 CYCLE NOCACHE"}
        << "SELECT MIN_VALUE, MAX_VALUE, CYCLE_FLAG, CACHE_SIZE FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'SQA3'" << L{"0|60|Y|0"};
    QTest::newRow("alter sequence start") << L{"CREATE SEQUENCE SQA4"} << "ALTER SEQUENCE SQA4 START WITH 5"
                                          << L{"ERR ORA-02283: cannot alter starting sequence number"};
    // The sequence has already given out 10, so a maximum of 5 would lie behind it. A maximum at
    // or above the last number would pass.
    QTest::newRow("alter sequence maxvalue below the current value")
        << L{"CREATE SEQUENCE SQA5 START WITH 10", "SELECT SQA5.NEXTVAL FROM DUAL"} << "ALTER SEQUENCE SQA5 MAXVALUE 5"
        << L{"ERR ORA-04009: MAXVALUE cannot be made to be less than the current value"};
    QTest::newRow("create sequence starting below its minvalue") << L{} << "CREATE SEQUENCE SQA6 START WITH 5 MINVALUE 10"
                                                                << L{"ERR ORA-04006: START WITH cannot be less than MINVALUE"};
    // ALTER INDEX ... RENAME renames the index and what it reports; a key's index stays while its key does.
    QTest::newRow("renamed index reports its new name")
        << L{"CREATE TABLE IR1 (ID NUMBER)", "CREATE UNIQUE INDEX IR1_UX ON IR1 (ID)", "ALTER INDEX IR1_UX RENAME TO IR1_UK", "INSERT INTO IR1 VALUES (1)"}
        << "INSERT INTO IR1 VALUES (1)" << L{"ERR ORA-00001: unique constraint (SCOTT.IR1_UK) violated"};
    // Three dictionary views tell the name, and all of them must follow the rename. UNION ALL
    // keeps the equal names apart, so a view that still had the old name or lost the index would
    // change the three rows.
    QTest::newRow("renamed index in the dictionary")
        << L{"CREATE TABLE IR2 (ID NUMBER)", "CREATE INDEX IR2_A ON IR2 (ID)", "ALTER INDEX IR2_A RENAME TO IR2_B"}
        << "SELECT INDEX_NAME FROM USER_INDEXES WHERE TABLE_NAME = 'IR2' UNION ALL SELECT INDEX_NAME FROM USER_IND_COLUMNS WHERE TABLE_NAME = 'IR2'"
           " UNION ALL SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_TYPE = 'INDEX' AND OBJECT_NAME LIKE 'IR2%'"
        << L{"IR2_B", "IR2_B", "IR2_B"};
    // The index belongs to the key, and without it uniqueness could not be enforced. It goes only
    // when the constraint is dropped, as the following case shows for a renamed key.
    QTest::newRow("drop a key's index") << L{"CREATE TABLE IR3 (ID NUMBER CONSTRAINT IR3_PK PRIMARY KEY)"} << "DROP INDEX IR3_PK"
                                        << L{"ERR ORA-02429: cannot drop index used for enforcement of unique/primary key"};
    QTest::newRow("drop a renamed key")
        << L{"CREATE TABLE IR4 (ID NUMBER CONSTRAINT IR4_PK PRIMARY KEY)", "ALTER TABLE IR4 RENAME CONSTRAINT IR4_PK TO IR4_KEY",
             "ALTER TABLE IR4 DROP CONSTRAINT IR4_KEY"}
        << "SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'IR4'" << L{"0"};
    // MODIFY to NOT NULL or NULL changes a column that is not so already, and never a primary key's.
    QTest::newRow("modify not null twice") << L{"CREATE TABLE MN1 (A NUMBER)", "ALTER TABLE MN1 MODIFY A NOT NULL"} << "ALTER TABLE MN1 MODIFY A NOT NULL"
                                           << L{"ERR ORA-01442: column to be modified to NOT NULL is already NOT NULL"};
    QTest::newRow("modify null of a nullable column") << L{"CREATE TABLE MN2 (A NUMBER)"} << "ALTER TABLE MN2 MODIFY A NULL"
                                                      << L{"ERR ORA-01451: column to be modified to NULL cannot be modified to NULL"};
    // A primary key column is never nullable, whatever its own declaration says, and the error is
    // the same as for a column that is already nullable.
    QTest::newRow("modify null of a primary key column") << L{"CREATE TABLE MN3 (A NUMBER PRIMARY KEY)"} << "ALTER TABLE MN3 MODIFY (A NULL)"
                                                         << L{"ERR ORA-01451: column to be modified to NULL cannot be modified to NULL"};
    // Type and nullability change in one step. The table is empty, so the precision may shrink
    // from the full NUMBER to 5 digits; the NULL is inserted afterwards to show that the column
    // takes it.
    QTest::newRow("modify type and null")
        << L{"CREATE TABLE MN4 (A NUMBER NOT NULL)", "ALTER TABLE MN4 MODIFY (A NUMBER(5) NULL)", "INSERT INTO MN4 VALUES (NULL)"}
        << "SELECT NULLABLE, DATA_PRECISION, (SELECT COUNT(*) FROM MN4) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'MN4'" << L{"Y|5|1"};
    // Object grants: to users and roles that exist; ALL is each privilege, revoked one by one
    // (R_GRANTS is granted to nobody, so that no user sees more).
    QTest::newRow("grant to no such user") << L{"CREATE TABLE GA1 (ID NUMBER)"} << "GRANT SELECT ON GA1 TO NOBODY"
                                           << L{"ERR ORA-01917: user or role 'NOBODY' does not exist"};
    QTest::newRow("grant to oneself") << L{"CREATE TABLE GA2 (ID NUMBER)"} << "GRANT SELECT ON GA2 TO SCOTT"
                                      << L{"ERR ORA-01749: you may not GRANT/REVOKE privileges to/from yourself"};
    // GRANT ALL is recorded as one privilege each, so that one can be taken back without the rest.
    // Of the five asked for, four remain once SELECT is revoked.
    QTest::newRow("revoke one privilege of all")
        << L{"CREATE TABLE GA3 (ID NUMBER)", "GRANT ALL ON GA3 TO R_GRANTS", "REVOKE SELECT ON GA3 FROM R_GRANTS"}
        << "SELECT PRIVILEGE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'GA3' AND PRIVILEGE IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'ALTER') ORDER BY 1"
        << L{"ALTER", "DELETE", "INSERT", "UPDATE"};
    QTest::newRow("revoke what was not granted") << L{"CREATE TABLE GA4 (ID NUMBER)", "GRANT SELECT ON GA4 TO R_GRANTS"}
                                                 << "REVOKE DELETE ON GA4 FROM R_GRANTS" << L{"ERR ORA-01927: cannot REVOKE privileges you did not grant"};
    const QString n2261 = QStringLiteral("ERR ORA-02261: such unique or primary key already exists in the table");
    QTest::newRow("unique key on the primary key's columns") << L{"CREATE TABLE UK1 (A NUMBER PRIMARY KEY, B NUMBER)"}
                                                             << "ALTER TABLE UK1 ADD CONSTRAINT UK1_U UNIQUE (A)" << L{n2261};
    // The second key is written without a name and is compared by its columns, so a different or
    // missing name does not make it a different key.
    QTest::newRow("second unique key on the same columns")
        << L{"CREATE TABLE UK2 (A NUMBER, B NUMBER, CONSTRAINT UK2_U UNIQUE (A, B))"} << "ALTER TABLE UK2 ADD UNIQUE (A, B)" << L{n2261};
    // A view whose table is dropped is INVALID, and so are the views on it, until the table is back.
    QTest::newRow("view of a dropped table")
        << L{"CREATE TABLE VD1 (ID NUMBER)", "CREATE VIEW VD1V AS SELECT ID FROM VD1", "DROP TABLE VD1"} << "SELECT * FROM VD1V"
        << L{"ERR ORA-04063: view \"SCOTT.VD1V\" has errors"};
    // VD2W reads VD2V and not the table, so the state has to spread along the chain of views. The
    // first view names the table with its owner, which must be recognised as the same table.
    QTest::newRow("views of a dropped table are invalid")
        << L{"CREATE TABLE VD2 (ID NUMBER)", "CREATE VIEW VD2V AS SELECT ID FROM SCOTT.VD2", "CREATE VIEW VD2W AS SELECT ID FROM VD2V", "DROP TABLE VD2"}
        << "SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'VD2%' ORDER BY 1" << L{"VD2V|INVALID", "VD2W|INVALID"};
    // The view is not created again. It works as soon as a table of the right name and columns
    // exists, reads the new table's row, and is reported as VALID.
    QTest::newRow("view valid again with its table back")
        << L{"CREATE TABLE VD3 (ID NUMBER)", "CREATE VIEW VD3V AS SELECT ID FROM VD3", "DROP TABLE VD3", "CREATE TABLE VD3 (ID NUMBER)",
             "INSERT INTO VD3 VALUES (7)"}
        << "SELECT V.ID, O.STATUS FROM VD3V V, USER_OBJECTS O WHERE O.OBJECT_NAME = 'VD3V'" << L{"7|VALID"};
    // A disabled NOT NULL lets NULLs in; enabling it again reads the rows.
    QTest::newRow("disabled not null")
        << L{"CREATE TABLE DN1 (A NUMBER CONSTRAINT DN1_NN NOT NULL)", "ALTER TABLE DN1 DISABLE CONSTRAINT DN1_NN", "INSERT INTO DN1 VALUES (NULL)"}
        << "SELECT NULLABLE, (SELECT COUNT(*) FROM DN1) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'DN1'" << L{"Y|1"};
    // The COMMIT makes the NULL a stored row before the ALTER runs. The message names the
    // constraint by the name it was given, with its owner.
    QTest::newRow("enable not null over nulls")
        << L{"CREATE TABLE DN2 (A NUMBER CONSTRAINT DN2_NN NOT NULL, B NUMBER)", "ALTER TABLE DN2 MODIFY CONSTRAINT DN2_NN DISABLE",
             "INSERT INTO DN2 VALUES (NULL, 1)", "COMMIT"}
        << "ALTER TABLE DN2 ENABLE CONSTRAINT DN2_NN" << L{"ERR ORA-02296: cannot enable (SCOTT.DN2_NN) - null values found"};
    // Three steps on one constraint: turned off, so that -1 can be stored; turned on for new rows
    // only; and finally VALIDATE, which reads the old rows and finds the -1.
    QTest::newRow("modify constraint validate")
        << L{"CREATE TABLE DN3 (A NUMBER CONSTRAINT DN3_CK CHECK (A > 0))", "ALTER TABLE DN3 DISABLE CONSTRAINT DN3_CK",
             "INSERT INTO DN3 VALUES (-1)", "COMMIT", "ALTER TABLE DN3 MODIFY CONSTRAINT DN3_CK ENABLE NOVALIDATE"}
        << "ALTER TABLE DN3 MODIFY CONSTRAINT DN3_CK VALIDATE" << L{"ERR ORA-02293: cannot validate (SCOTT.DN3_CK) - check constraint violated"};
    // The state NOT VALIDATED has to be kept per constraint and has to move with a rename, as
    // DN4_A2 shows. DN4_B was never touched and remains VALIDATED.
    QTest::newRow("constraints enabled without validating")
        << L{"CREATE TABLE DN4 (A NUMBER CONSTRAINT DN4_A CHECK (A > 0), B NUMBER CONSTRAINT DN4_B CHECK (B > 0))",
             "ALTER TABLE DN4 MODIFY CONSTRAINT DN4_A ENABLE NOVALIDATE", "ALTER TABLE DN4 ADD CONSTRAINT DN4_C CHECK (A < 5) NOVALIDATE",
             "ALTER TABLE DN4 RENAME CONSTRAINT DN4_A TO DN4_A2"}
        << "SELECT CONSTRAINT_NAME, STATUS, VALIDATED FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'DN4' ORDER BY 1"
        << L{"DN4_A2|ENABLED|NOT VALIDATED", "DN4_B|ENABLED|VALIDATED", "DN4_C|ENABLED|NOT VALIDATED"};
    // The sort puts N before Y, then the names in order: the index on the expression, the unique
    // key with a given name, and last the primary key, whose index name was generated because the
    // constraint has none.
    QTest::newRow("index types and generated names")
        << L{"CREATE TABLE IX5 (ID NUMBER PRIMARY KEY, A VARCHAR2(10) CONSTRAINT IX5_UK UNIQUE)", "CREATE INDEX IX5_F ON IX5 (UPPER(A))"}
        << "SELECT INDEX_TYPE, UNIQUENESS, GENERATED FROM USER_INDEXES WHERE TABLE_NAME = 'IX5' ORDER BY GENERATED, INDEX_NAME"
        << L{"FUNCTION-BASED NORMAL|NONUNIQUE|N", "NORMAL|UNIQUE|N", "NORMAL|UNIQUE|Y"};
}

void tst_Oracle::semantics()
{
    check();
}

void tst_Oracle::functions_data()
{
    addColumns();
    // 12 is 1100 and 10 is 1010 in binary, and the common bit is 8. A negative number acts as an
    // endless row of ones, so -1 keeps all the bits of 255.
    QTest::newRow("bitand") << L{} << "SELECT BITAND(12, 10), BITAND(-1, 255), BITAND(NULL, 1) FROM DUAL" << L{"8|255|~"};
    // ROUND of a date goes to the nearer unit, at the unit's own rounding point.
    QTest::newRow("round date to month, year, quarter, century")
        << L{} << "SELECT ROUND(DATE '2024-07-16', 'MM'), ROUND(DATE '2024-07-15', 'MON'), ROUND(DATE '2024-07-01', 'YYYY'),"
                  " ROUND(DATE '2024-06-30', 'YEAR'), ROUND(DATE '2024-05-16', 'Q'), ROUND(DATE '2024-05-15', 'Q'),"
                  " ROUND(DATE '2050-12-31', 'CC'), ROUND(DATE '2051-01-01', 'CC') FROM DUAL"
        << L{"2024-08-01|2024-07-01|2025-01-01|2024-01-01|2024-07-01|2024-04-01|2001-01-01|2101-01-01"};
    // 2024-05-16 is a Thursday. Weeks of DAY begin on Sunday, so Thursday is past the middle and
    // goes on to the 19th, while Wednesday goes back to the 12th. Weeks of IW begin on Monday, so
    // Thursday still goes back to the 13th and Friday goes on to the 20th. Noon goes up to the
    // next day, a minute before it does not.
    QTest::newRow("round date to weeks, days, hours")
        << L{} << "SELECT ROUND(DATE '2024-05-16', 'DAY'), ROUND(DATE '2024-05-15', 'DAY'), ROUND(DATE '2024-05-16', 'IW'),"
                  " ROUND(DATE '2024-05-17', 'IW'), ROUND(TO_DATE('2024-07-16 12:00', 'YYYY-MM-DD HH24:MI')),"
                  " ROUND(TO_DATE('2024-07-16 11:59', 'YYYY-MM-DD HH24:MI')), ROUND(TO_DATE('2024-07-16 10:30', 'YYYY-MM-DD HH24:MI'), 'HH')"
                  " FROM DUAL"
        << L{"2024-05-19|2024-05-12|2024-05-13|2024-05-20|2024-07-17|2024-07-16|2024-07-16 11:00:00"};
    // An ISO year starts on the Monday of its first week, so 2024-12-30 already begins 2025, and
    // 2021-01-02 belongs to the year that began on 2019-12-30. W counts weeks from the first of
    // the month, giving May 15, and WW from January 1, a Monday in 2024, giving May 13.
    QTest::newRow("trunc date to century, ISO year, weeks")
        << L{} << "SELECT TRUNC(DATE '2024-05-16', 'CC'), TRUNC(DATE '2024-12-30', 'IYYY'), TRUNC(DATE '2021-01-02', 'IYYY'),"
                  " TRUNC(DATE '2024-05-16', 'W'), TRUNC(DATE '2024-05-16', 'WW'), TRUNC(DATE '2024-05-16', 'Y') FROM DUAL"
        << L{"2001-01-01|2024-12-30|2019-12-30|2024-05-15|2024-05-13|2024-01-01"};
    QTest::newRow("trunc date with an unknown unit") << L{} << "SELECT TRUNC(SYSDATE, 'XX') FROM DUAL"
                                                     << L{"ERR ORA-01898: too many precision specifiers"};
    // The fraction counts days in a month of 31: February 1 to March 15 is 1 + 14/31. Two last
    // days of a month are whole months apart, whatever their numbers. The time of day counts as
    // well: 15.5 days over 31, times 62, is 31.
    QTest::newRow("months between in decimals")
        << L{} << "SELECT MONTHS_BETWEEN(DATE '2024-03-15', DATE '2024-02-01'), MONTHS_BETWEEN(DATE '2024-02-01', DATE '2024-03-15'),"
                  " MONTHS_BETWEEN(DATE '2024-03-31', DATE '2024-02-29'), MONTHS_BETWEEN(TO_DATE('2024-03-16 12:00', 'YYYY-MM-DD HH24:MI'),"
                  " DATE '2024-03-01') * 62 FROM DUAL"
        << L{"1.4516129032258064516129032258064516129|-1.4516129032258064516129032258064516129|1|31"};
    // The suffix and the spelled number follow the letter case of the element they are attached
    // to: DDTH, ddth, Ddspth. Numbers from 11 to 13 end in th, and 22 ends in nd. The fm at the
    // start removes the padding, so the 5th has no leading zero.
    QTest::newRow("date format suffixes and spelled numbers")
        << L{} << "SELECT TO_CHAR(DATE '2024-05-05', 'fmDay, DDth Month YYYY'), TO_CHAR(DATE '2024-03-22', 'DDTH ddth'),"
                  " TO_CHAR(DATE '2024-03-12', 'DDth'), TO_CHAR(DATE '2024-03-05', 'Ddspth'), TO_CHAR(DATE '2024-03-21', 'DDSP'),"
                  " TO_CHAR(DATE '2024-03-21', 'ddspth'), TO_CHAR(DATE '2024-03-05', 'Yyyysp') FROM DUAL"
        << L{"Sunday, 5th May 2024|22ND 22nd|12th|Fifth|TWENTY-ONE|twenty-first|Two Thousand Twenty-Four"};
    QTest::newRow("date format elements")
        << L{} << "SELECT TO_CHAR(DATE '2024-12-30', 'IYYY-IW IY I'), TO_CHAR(DATE '2024-01-01', 'DDD WW W Q'), TO_CHAR(DATE '2024-01-01', 'Y,YYY Y'),"
                  " TO_CHAR(DATE '2024-03-05', 'CC AD B.C.'), TO_CHAR(DATE '2024-03-05', 'RM') || '|' || TO_CHAR(DATE '2024-11-05', 'fmrm'),"
                  " TO_CHAR(DATE '2024-03-05', 'DL'), TO_CHAR(DATE '2024-03-05', 'DS'), TO_CHAR(TO_DATE('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'), 'TS')"
                  " FROM DUAL"
        << L{"2025-01 25 5|001 01 1 1|2,024 4|21 AD A.D.|III |xi|Tuesday, March 05, 2024|03/05/2024|02:07:09 PM"};
    QTest::newRow("to_date reads an ordinal day") << L{} << "SELECT TO_DATE('5th May 2024', 'DDth Month YYYY') FROM DUAL" << L{"2024-05-05"};
    // One character maps to one: the server keeps the sharp s in UPPER.
    QTest::newRow("upper and lower map one character to one")
        << L{} << "SELECT UPPER('straße'), LENGTH(UPPER('straße')), LOWER('ÀÉ'), INITCAP('élan vital') FROM DUAL"
        << L{QString::fromUtf8("STRAßE|6|àé|Élan Vital")};
    // A CHAR is filled with blanks to its length, which the appended bar makes visible, and a
    // VARCHAR2 is not. Blanks are added to a converted number too, and NULL stays NULL without any
    // padding.
    QTest::newRow("cast to CHAR pads with blanks")
        << L{} << "SELECT CAST('abc' AS CHAR(5)) || '|', LENGTH(CAST('abc' AS CHAR(5))), CAST('abc' AS NCHAR(4)) || '|',"
                  " CAST('abc' AS VARCHAR2(5)) || '|', CAST(12 AS CHAR(3)) || '|', CAST(NULL AS CHAR(3)) FROM DUAL"
        << L{"abc  ||5|abc ||abc||12 ||~"};
    // CHR and ASCII speak the bytes of the database character set, AL32UTF8.
    QTest::newRow("chr and ascii in AL32UTF8")
        << L{} << "SELECT CHR(50089), ASCII('é'), ASCII('€'), CHR(14844588), ASCII('A'), CHR(65), ASCII(65), CHR(233), ASCII(NULL) FROM DUAL"
        << L{QString::fromUtf8("é|50089|14844588|€|65|A|54|é|~")};
    // A zero character must not end the text early or count as NULL. The joined text has three
    // characters, and the middle one can be found and replaced.
    QTest::newRow("chr(0) is a character")
        << L{} << "SELECT LENGTH('a' || CHR(0) || 'b'), REPLACE('a' || CHR(0) || 'b', CHR(0), '-'), NVL2(CHR(0), 'y', 'n') FROM DUAL"
        << L{"3|a-b|y"};
    QTest::newRow("cast to binary double")
        << L{} << "SELECT CAST('1.5' AS BINARY_DOUBLE), CAST(1/4 AS BINARY_DOUBLE), TO_BINARY_DOUBLE('2.5') + 1, DUMP(CAST(2.5 AS BINARY_DOUBLE)),"
                  " DUMP(TO_BINARY_FLOAT(-1.5)) FROM DUAL"
        << L{"1.5|0.25|3.5|Typ=101 Len=8: 192,4,0,0,0,0,0,0|Typ=100 Len=4: 64,63,255,255"};
    QTest::newRow("cast text that is no number to binary double") << L{} << "SELECT CAST('x' AS BINARY_DOUBLE) FROM DUAL"
                                                                  << L{"ERR ORA-01722: invalid number"};
    // Ten different values are expected from ten rows, so the function is called per row and not
    // once per statement. The range includes 0 and excludes 1. The values themselves cannot be
    // compared, only these properties.
    QTest::newRow("dbms_random in SQL")
        << L{} << "SELECT COUNT(*), COUNT(DISTINCT r), CASE WHEN MIN(r) >= 0 THEN 1 END, CASE WHEN MAX(r) < 1 THEN 1 END"
                  " FROM (SELECT DBMS_RANDOM.VALUE r FROM T ORDER BY DBMS_RANDOM.VALUE)"
        << L{"10|10|1|1"};
    QTest::newRow("dbms_random bounds and strings")
        << L{} << "SELECT CASE WHEN DBMS_RANDOM.VALUE(5, 6) >= 5 AND DBMS_RANDOM.VALUE(5, 6) < 6 THEN 1 END, LENGTH(DBMS_RANDOM.STRING('x', 7)),"
                  " CASE WHEN REGEXP_LIKE(DBMS_RANDOM.STRING('U', 20), '^[A-Z]{20}$') THEN 1 END,"
                  " CASE WHEN DBMS_RANDOM.RANDOM BETWEEN -2147483648 AND 2147483647 THEN 1 END FROM DUAL"
        << L{"1|7|1|1"};
    QTest::newRow("dbms_random.value with one argument") << L{} << "SELECT DBMS_RANDOM.VALUE(ROUND(1, 0)) FROM DUAL"
                                                        << L{"ERR ORA-00909: invalid number of arguments"};
    // The inner query reads a row identifier as text, CHARTOROWID turns it back, and the outer one
    // finds the same row with ID 7. The identifier itself is never shown, as its form is up to the
    // engine.
    QTest::newRow("nls case functions, rowid as text")
        << L{} << "SELECT NLS_UPPER('abc'), NLS_LOWER('ABC'), NLS_INITCAP('ab cd'),"
                  " (SELECT ID FROM T WHERE ROWID = CHARTOROWID((SELECT ROWIDTOCHAR(ROWID) FROM T WHERE ID = 7))) FROM DUAL"
        << L{"ABC|abc|Ab Cd|7"};
    // The hash is made from the stored form of the value, so 1 and 1.0 agree, while the number 1
    // and the text '1' differ. Without a method SHA-1 is used, with 40 hexadecimal digits; SHA512
    // has 128.
    QTest::newRow("standard_hash of the stored bytes")
        << L{} << "SELECT RAWTOHEX(STANDARD_HASH('abc', 'MD5')), RAWTOHEX(STANDARD_HASH('abc')), LENGTH(RAWTOHEX(STANDARD_HASH('abc', 'SHA512'))),"
                  " CASE WHEN RAWTOHEX(STANDARD_HASH(1)) = RAWTOHEX(STANDARD_HASH(1.0)) THEN 1 ELSE 0 END,"
                  " CASE WHEN RAWTOHEX(STANDARD_HASH(1)) = RAWTOHEX(STANDARD_HASH('1')) THEN 1 ELSE 0 END FROM DUAL"
        << L{"900150983CD24FB0D6963F7D28E17F72|A9993E364706816ABA3E25717850C26C9CD0D89D|128|1|0"};
    QTest::newRow("standard_hash with an unknown method") << L{} << "SELECT STANDARD_HASH('x', 'SHA3') FROM DUAL"
                                                         << L{"ERR ORA-45763: HASH algorithm is unsupported"};
    // LNNVL is true when its condition is false or unknown, so a comparison with NULL gives 1.
    // Over T it counts the 6 rows that are not of group 1. BIN_TO_NUM reads its arguments as bits,
    // highest first: 1, 0, 1 is 5.
    QTest::newRow("lnnvl, nanvl, bin_to_num")
        << L{} << "SELECT LNNVL(1 = 2), LNNVL(1 = 1), LNNVL(NULL = 1), NANVL(5, 1), BIN_TO_NUM(1, 0, 1), BIN_TO_NUM(1, 1, 1, 1, 1, 1, 1, 1),"
                  " (SELECT COUNT(*) FROM T WHERE LNNVL(GRP = 1)) FROM DUAL"
        << L{"1|0|1|5|5|255|6"};
    QTest::newRow("bin_to_num of no bit") << L{} << "SELECT BIN_TO_NUM(2) FROM DUAL" << L{"ERR ORA-01760: illegal argument for function"};
    // A NULL match parameter reads as none given.
    QTest::newRow("regular expressions with a null match parameter")
        << L{} << "SELECT REGEXP_SUBSTR('k1=v1;k2=v2', 'k2=([^;]*)', 1, 1, NULL, 1), REGEXP_INSTR('abc', 'b', 1, 1, 0, NULL),"
                  " REGEXP_COUNT('aAa', 'a', 1, NULL), REGEXP_SUBSTR(NULL, 'a') FROM DUAL"
        << L{"v2|2|2|~"};
    // An interval literal shows two digits for days and six for the fraction. The difference of
    // two timestamps has the widest precisions, nine and nine, and its text is longer although the
    // value is the same day.
    QTest::newRow("intervals as text")
        << L{} << "SELECT 'x' || INTERVAL '1' DAY, TO_CHAR(NUMTOYMINTERVAL(14, 'MONTH')), CAST(INTERVAL '1' DAY AS VARCHAR2(40)),"
                  " TO_CHAR(TIMESTAMP '2020-01-02 00:00:00' - TIMESTAMP '2020-01-01 00:00:00') FROM DUAL"
        << L{"x+01 00:00:00.000000|+01-02|+01 00:00:00.000000|+000000001 00:00:00.000000000"};
    // CUME_DIST is the share of rows up to and including this one, a quarter each here.
    // PERCENT_RANK is the rank less one over the row count less one, so the steps are thirds,
    // written with all digits of a NUMBER.
    QTest::newRow("percent_rank and cume_dist in decimals")
        << L{} << "SELECT ID, CUME_DIST() OVER (ORDER BY ID), PERCENT_RANK() OVER (ORDER BY ID) FROM T WHERE ID <= 4 ORDER BY ID"
        << L{"1|0.25|0", "2|0.5|0.33333333333333333333333333333333333333", "3|0.75|0.66666666666666666666666666666666666667", "4|1|1"};
    // Rows with the same key share one value that already includes all of them: 4 of 10 for group
    // 1, then 7 of 10, then all.
    QTest::newRow("cume_dist over peers") << L{} << "SELECT DISTINCT GRP, CUME_DIST() OVER (ORDER BY GRP) FROM T ORDER BY GRP"
                                         << L{"1|0.4", "2|0.7", "3|1"};
    // Letters with the same sound share a code, so Robert and Rupert agree. The code is filled
    // with zeros to four characters, and text without any letter gives NULL.
    QTest::newRow("soundex")
        << L{} << "SELECT SOUNDEX('Robert'), SOUNDEX('Rupert'), SOUNDEX('Tymczak'), SOUNDEX('Pfister'), SOUNDEX('Ashcraft'),"
                  " SOUNDEX('A'), SOUNDEX('123') FROM DUAL"
        << L{"R163|R163|T522|P236|A261|A000|~"};
    // 0.3 * 3 / 0.9 is 1 exactly: the value opens bucket 2, where a double would put it in 1.
    QTest::newRow("width_bucket")
        << L{} << "SELECT WIDTH_BUCKET(5.5, 0, 10, 4), WIDTH_BUCKET(-1, 0, 10, 4), WIDTH_BUCKET(10, 0, 10, 4), WIDTH_BUCKET(0.3, 0, 0.9, 3),"
                  " WIDTH_BUCKET(3, 10, 0, 4), WIDTH_BUCKET(NULL, 0, 1, 2),"
                  " WIDTH_BUCKET(DATE '2020-03-01', DATE '2020-01-01', DATE '2021-01-01', 12) FROM DUAL"
        << L{"3|0|5|2|3|~|2"};
    // The message names the offending argument by its place: the number of buckets is the fourth.
    // In the next case the range from 1 to 1 is empty and the third argument is named.
    QTest::newRow("width_bucket without buckets") << L{} << "SELECT WIDTH_BUCKET(1, 0, 1, 0) FROM DUAL"
                                                 << L{"ERR ORA-30494: The argument [4] of WIDTH_BUCKET function is NULL or invalid."};
    QTest::newRow("width_bucket on an empty range") << L{} << "SELECT WIDTH_BUCKET(1, 1, 1, 2) FROM DUAL"
                                                   << L{"ERR ORA-30494: The argument [3] of WIDTH_BUCKET function is NULL or invalid."};
    // Backslashes are doubled twice here, once for C++ and once for UNISTR. The four in the source
    // are two in the SQL text and stand for one in the result. ASCIISTR escapes the backslash as
    // well, which is why reading its output back gives the original text.
    QTest::newRow("asciistr and unistr")
        << L{} << "SELECT ASCIISTR('AB\u00c4C\\x'), UNISTR('a\\00e5\\\\'), UNISTR(ASCIISTR('\u20ac \\')) FROM DUAL"
        << L{"AB\\00C4C\\005Cx|a\u00e5\\|\u20ac \\"};
    QTest::newRow("unistr with a short escape") << L{} << "SELECT UNISTR('\\12') FROM DUAL"
                                               << L{"ERR ORA-30186: '\\' must be followed by four hexdecimal characters or another '\\'"};
    // JSON: JSON_VALUE gives scalars as their text and NULL on an error or no value unless told
    // otherwise; JSON_QUERY gives objects and arrays; the constructors write NUMBERs with every
    // digit and dates in ISO form.
    QTest::newRow("json_value")
        << L{} << "SELECT JSON_VALUE('{\"a\":{\"b\":5}}', '$.a.b'), JSON_VALUE('{\"a\":1.50}', '$.a'), JSON_VALUE('{\"t\":true}', '$.t'),"
                  " JSON_VALUE('{\"a\":[1,2]}', '$.a[1]'), JSON_VALUE('{\"a b\":\"x\"}', '$.\"a b\"') FROM DUAL"
        << L{"5|1.50|true|2|x"};
    // By default anything without a scalar to return gives NULL, be it an array, broken JSON, a
    // missing key or a NULL input. ON EMPTY answers for the missing key and ON ERROR for the
    // broken text, and each has its own default here.
    QTest::newRow("json_value without a scalar")
        << L{} << "SELECT JSON_VALUE('{\"a\":[1,2]}', '$.a'), JSON_VALUE('not json', '$.a'), JSON_VALUE('{\"a\":1}', '$.zz'), JSON_VALUE(NULL, '$.a'),"
                  " JSON_VALUE('{\"a\":1}', '$.zz' DEFAULT 'none' ON EMPTY), JSON_VALUE('bad', '$.a' DEFAULT 'oops' ON ERROR) FROM DUAL"
        << L{"~|~|~|~|none|oops"};
    QTest::newRow("json_value returning a number") << L{} << "SELECT JSON_VALUE('{\"a\":\"12.5\"}', '$.a' RETURNING NUMBER) + 1 FROM DUAL"
                                                  << L{"13.5"};
    QTest::newRow("json_value error on error") << L{} << "SELECT JSON_VALUE('bad', '$.a' ERROR ON ERROR) FROM DUAL"
                                              << L{"ERR ORA-40441: JSON syntax error"};
    // With ERROR ON ERROR the array is reported as what it is. The same call without the clause
    // gives NULL, as the first column two cases above does.
    QTest::newRow("json_value of an array, error on error") << L{} << "SELECT JSON_VALUE('{\"a\":[1]}', '$.a' ERROR ON ERROR) FROM DUAL"
                                                           << L{"ERR ORA-40456: JSON_VALUE evaluated to non-scalar value"};
    QTest::newRow("json path syntax") << L{} << "SELECT JSON_VALUE('{\"a\":1}', 'a.b') FROM DUAL"
                                      << L{"ERR ORA-40597: JSON path expression syntax error ('a.b')"};
    // The mirror image of JSON_VALUE: a scalar gives NULL unless a wrapper puts it into an array.
    // The conditional wrapper leaves a value alone that is already an array, and the plain one
    // wraps it again. Blanks between the elements are dropped.
    QTest::newRow("json_query")
        << L{} << "SELECT JSON_QUERY('{\"a\":{\"b\":[1, 2]}}', '$.a'), JSON_QUERY('{\"a\":5}', '$.a'), JSON_QUERY('{\"a\":5}', '$.a' WITH WRAPPER),"
                  " JSON_QUERY('{\"a\":[5]}', '$.a' WITH CONDITIONAL WRAPPER), JSON_QUERY('{\"a\":[5]}', '$.a' WITH WRAPPER) FROM DUAL"
        << L{"{\"b\":[1,2]}|~|[5]|[5]|[[5]]"};
    // A key whose value is null does exist. Broken JSON makes JSON_EXISTS false rather than an
    // error. IS JSON accepts an object or an array, and a bare 5 is neither.
    QTest::newRow("json_exists and is json")
        << L{} << "SELECT (SELECT COUNT(*) FROM DUAL WHERE JSON_EXISTS('{\"a\":{\"b\":null}}', '$.a.b') AND NOT JSON_EXISTS('{\"a\":1}', '$.b')"
                  " AND NOT JSON_EXISTS('bad', '$.b')), (SELECT COUNT(*) FROM DUAL WHERE '{\"a\":1}' IS JSON),"
                  " (SELECT COUNT(*) FROM DUAL WHERE '[1]' IS JSON), (SELECT COUNT(*) FROM DUAL WHERE '5' IS JSON),"
                  " (SELECT COUNT(*) FROM DUAL WHERE 'x' IS JSON), (SELECT COUNT(*) FROM DUAL WHERE 'x' IS NOT JSON) FROM DUAL"
        << L{"1|1|1|0|0|1"};
    // JSON_OBJECT keeps NULL members unless ABSENT ON NULL is given. A text with FORMAT JSON and
    // the result of another JSON function are put in as JSON, while a plain text is quoted and its
    // quotes are escaped. Numbers get a zero before the point, as JSON requires.
    QTest::newRow("json_object")
        << L{} << "SELECT JSON_OBJECT('id' VALUE ID, 'x' VALUE X, 'd' VALUE DATE '2020-01-02', 'n' VALUE NULL),"
                  " JSON_OBJECT(KEY 'a' VALUE 0.5, 'b' : 'q\"uote', 'j' VALUE '{\"z\":1}' FORMAT JSON, 'n' VALUE NULL ABSENT ON NULL),"
                  " JSON_OBJECT('o' VALUE JSON_OBJECT('i' VALUE 1), 'a' VALUE JSON_ARRAY(1, 2)) FROM T WHERE ID = 1"
        << L{"{\"id\":1,\"x\":\"a\",\"d\":\"2020-01-02T00:00:00\",\"n\":null}|{\"a\":0.5,\"b\":\"q\\\"uote\",\"j\":{\"z\":1}}|{\"o\":{\"i\":1},\"a\":[1,2]}"};
    // JSON_ARRAY has the other default and leaves NULLs out unless told NULL ON NULL. The long
    // number keeps all its digits, which a double would not.
    QTest::newRow("json_array")
        << L{} << "SELECT JSON_ARRAY(1, 'a', NULL, 12345678901234567890.123456789), JSON_ARRAY(1, NULL NULL ON NULL), JSON_ARRAY() FROM DUAL"
        << L{"[1,\"a\",12345678901234567890.123456789]|[1,null]|[]"};
    // JSON_ARRAYAGG follows its ORDER BY, while JSON_OBJECTAGG has none and adds the members in
    // scan order: 3, 1, 2 with the letters c, a, b. The last column keeps the NULL made from ID 3
    // because NULL ON NULL asks for it.
    QTest::newRow("json aggregates")
        << L{} << "SELECT JSON_ARRAYAGG(ID ORDER BY ID DESC), JSON_OBJECTAGG(KEY X VALUE ID), JSON_OBJECT('l' VALUE JSON_ARRAYAGG(ID ORDER BY ID)),"
                  " JSON_ARRAYAGG(CASE WHEN ID < 3 THEN ID END ORDER BY ID NULL ON NULL) FROM T WHERE ID < 4"
        << L{"[3,2,1]|{\"c\":3,\"a\":1,\"b\":2}|{\"l\":[1,2,3]}|[1,2,null]"};
    // Over no rows the aggregates give NULL and not an empty array or object.
    QTest::newRow("json aggregates over no rows") << L{} << "SELECT JSON_ARRAYAGG(ID), JSON_ARRAYAGG(ID ORDER BY ID), JSON_OBJECTAGG(KEY X VALUE ID) FROM T WHERE 1 = 0"
                                                 << L{"~|~|~"};
    // The built-in lists as tables: their elements in order, as COLUMN_VALUE of the list's type.
    QTest::newRow("table of a built-in list")
        << L{} << "SELECT COLUMN_VALUE, (SELECT COUNT(*) FROM T WHERE ID IN (SELECT * FROM TABLE(SYS.ODCINUMBERLIST(1, '3')))),"
                  " (SELECT MAX(x.COLUMN_VALUE) + 1 FROM TABLE(SYS.ODCIDATELIST(DATE '2020-01-02')) x) FROM TABLE(SYS.ODCIVARCHAR2LIST('b', 'a'))"
        << L{"b|2|2020-01-03", "a|2|2020-01-03"};
    // Only the built-in number, text and date lists are supported as tables, and any other
    // collection type gets a clear refusal.
    QTest::newRow("table of another kind") << L{} << "SELECT * FROM TABLE(SYS.DBMS_DEBUG_VC2COLL('x'))"
                                          << L{"ERR ORA-03001: unimplemented feature"};
    // Text given to an aggregate is read as a number, as arithmetic reads it.
    QTest::newRow("aggregates over text")
        << L{} << "SELECT STDDEV('3'), VARIANCE('2'), MEDIAN('4'), SUM('1.5'), AVG('2.5'), MAX('9') KEEP (DENSE_RANK FIRST ORDER BY ID),"
                  " PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY '7') FROM T WHERE GRP IN (SELECT ID FROM T)"
        << L{"0|0|4|15|2.5|9|7"};
    // The text literal is read as a number for each row. One row has the spread 0 and so has any
    // number of equal values, and the median is the value itself.
    QTest::newRow("analytic aggregates over text") << L{} << "SELECT ID, STDDEV('3') OVER (ORDER BY ID), MEDIAN('5') OVER () FROM T WHERE ID < 3 ORDER BY ID"
                                                   << L{"1|0|5", "2|0|5"};
    QTest::newRow("aggregate over text that is no number") << L{} << "SELECT STDDEV('x') FROM T" << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("cast to a shorter text type") << L{} << "SELECT CAST('abcdef' AS VARCHAR2(3)) FROM DUAL"
                                                 << L{"ERR ORA-25137: Data value out of range"};
    // The ß takes two bytes. Two of them fit into 2 characters. CHAR(3) counts bytes, so one ß is
    // followed by a single blank, which makes two characters in all.
    QTest::newRow("cast counts bytes unless told characters")
        << L{} << "SELECT CAST('ßß' AS VARCHAR2(2 CHAR)), LENGTH(CAST('ß' AS CHAR(3))) FROM DUAL" << L{QString::fromUtf8("ßß|2")};
    // Each result is exactly a whole number, where a quotient of two logarithms in doubles can
    // miss it by the last digit.
    QTest::newRow("log") << L{} << "SELECT LOG(10, 1000), LOG(2, 8), LOG(2, 0.5) FROM DUAL" << L{"3|3|-1"};
    QTest::newRow("log of zero") << L{} << "SELECT LOG(10, 0) FROM DUAL" << L{"ERR ORA-01428: argument '0' is out of range"};
    QTest::newRow("log base one") << L{} << "SELECT LOG(1, 5) FROM DUAL" << L{"ERR ORA-01428: argument '1' is out of range"};
    // Each result is rounded to five places, because the case is about the functions being there
    // and taking their arguments in the right order. The digits beyond are tested by the cases on
    // NUMBER further down.
    QTest::newRow("trigonometry") << L{} << "SELECT ROUND(SIN(0), 5), ROUND(COS(0), 5), ROUND(TAN(0), 5), ROUND(ATAN2(1, 1) * 4, 5), "
                                            "ROUND(ASIN(1) * 2, 5), ROUND(ACOS(-1), 5), ROUND(ATAN(1) * 4, 5) FROM DUAL"
                                  << L{"0|1|0|3.14159|3.14159|3.14159|3.14159"};
    QTest::newRow("hyperbolic") << L{} << "SELECT SINH(0), COSH(0), TANH(0) FROM DUAL" << L{"0|1|0"};
    QTest::newRow("asin out of range") << L{} << "SELECT ASIN(2) FROM DUAL" << L{"ERR ORA-01428: argument '2' is out of range"};
    QTest::newRow("square roots of NUMBER in decimals")
        << L{} << "SELECT TO_CHAR(SQRT(2)), TO_CHAR(SQRT(3)), TO_CHAR(SQRT(0.5)), SQRT(16), SQRT(0.25), SQRT(0) FROM DUAL"
        << L{"1.4142135623730950488016887242096980786|1.7320508075688772935274463415058723669|.70710678118654752440084436210484903928|4|0.5|0"};
    // The precision belongs to the significant digits and not to the places after the point. A
    // tiny argument must keep it too: the root of 2E-30, times 1E15, shows the same digits as the
    // root of 2.
    QTest::newRow("square roots of long and tiny numbers")
        << L{} << "SELECT TO_CHAR(SQRT(12345678901234567890123456789012345678)), TO_CHAR(SQRT(99999999999999999999999999999999999999)),"
                  " TO_CHAR(SQRT(0.000000000000000000000000000002) * 1e15), TO_CHAR(SQRT(1e-30)) FROM DUAL"
        << L{"3513641828820144253.111222381699882939|9999999999999999999.9999999999999999999"
             "|1.4142135623730950488016887242096980786|.000000000000001"};
    // A binary argument is computed in binary and its text has about 15 digits, in contrast to the
    // 38 or so of the same root of a NUMBER. The type of the argument decides the arithmetic.
    QTest::newRow("square root of a BINARY_DOUBLE stays IEEE") << L{} << "SELECT TO_CHAR(SQRT(CAST(2 AS BINARY_DOUBLE))) FROM DUAL"
                                                               << L{"1.4142135623731"};
    QTest::newRow("sqrt of a negative") << L{} << "SELECT SQRT(-4) FROM DUAL" << L{"ERR ORA-01428: argument '-4' is out of range"};
    QTest::newRow("ln of zero") << L{} << "SELECT LN(0) FROM DUAL" << L{"ERR ORA-01428: argument '0' is out of range"};
    // Oracle's NUMBER keeps these to its full precision: a double's 16 digits show in every grid.
    QTest::newRow("exp, ln and powers of NUMBER in decimals")
        << L{} << "SELECT TO_CHAR(EXP(1)), TO_CHAR(LN(2)), TO_CHAR(LN(10)), TO_CHAR(POWER(2, 0.5)), TO_CHAR(POWER(1.0000001, 20000)),"
                  " LOG(10, 0.001), EXP(0), LN(1) FROM DUAL"
        << L{"2.7182818284590452353602874713526624978|.69314718055994530941723212145817656808|2.3025850929940456840179914546843642076"
             "|1.4142135623730950488016887242096980786|1.0020020012338000733072037826202214486|-3|1|0"};
    // ACOS(-1) and the arc tangent give pi and minus half of it to full precision. The sine of a
    // number close to pi is tiny, and it keeps its digits only if the argument is reduced with
    // more precision than the result shows.
    QTest::newRow("trigonometry of NUMBER in decimals")
        << L{} << "SELECT TO_CHAR(ACOS(-1)), TO_CHAR(ATAN2(-1, 0)), TO_CHAR(SIN(1)), TO_CHAR(TANH(1)), TO_CHAR(SIN(3.14159265359)) FROM DUAL"
        << L{"3.1415926535897932384626433832795028842|-1.5707963267948966192313216916397514421|.84147098480789650665250232163029899962"
             "|.76159415595576488811945828260479359041|-2.0676153735661672049711580135741318459E-13"};
    // Next to a zero or a pole of the function a result shows any loss of the argument.
    QTest::newRow("transcendental results near zero and poles")
        << L{} << "SELECT TO_CHAR(LN(1.0000000000000000000000000000000000001)), TO_CHAR(COS(1.5707963267948966192313216916397514421)),"
                  " TO_CHAR(TAN(1.5707963267948966192313216916397514421)), TO_CHAR(SIN(1000000000000000000000000000000.5)) FROM DUAL"
        << L{"9.9999999999999999999999999999999999995E-38|-1.4153003124470895125277038460917968569E-39"
             "|-706563823384575587257610570820333330750|-.55655987094021158512411782692515142227"};
    // The suffix D makes a literal a BINARY_DOUBLE, so the functions on it compute in binary and
    // show the shorter text.
    QTest::newRow("binary literals") << L{} << "SELECT DUMP(1.5D), TO_CHAR(EXP(1D)), TO_CHAR(SQRT(2D)) FROM DUAL"
                                     << L{"Typ=101 Len=8: 191,248,0,0,0,0,0,0|2.71828182845905|1.4142135623731"};
    QTest::newRow("transcendental functions of a BINARY_DOUBLE stay IEEE")
        << L{} << "SELECT TO_CHAR(EXP(CAST(1 AS BINARY_DOUBLE))), TO_CHAR(POWER(CAST(2 AS BINARY_DOUBLE), 0.5)) FROM DUAL"
        << L{"2.71828182845905|1.4142135623731"};
    // A result too small for a NUMBER becomes 0 without an error. EXP(290) is about 8.8E+125 and
    // just fits, as the type ends below 1E+126. The next case goes past that end and fails.
    QTest::newRow("transcendental results past NUMBER's range")
        << L{} << "SELECT EXP(-1000), TO_CHAR(EXP(290)) FROM DUAL" << L{"0|8.8186021912749658986094822427733469359E+125"};
    QTest::newRow("exp overflow") << L{} << "SELECT EXP(1000) FROM DUAL" << L{"ERR ORA-01426: numeric overflow"};
    // A third as an exponent is a decimal that is not exactly 1/3, so no real root is meant, and
    // the negative base is refused.
    QTest::newRow("negative base, fractional exponent")
        << L{} << "SELECT POWER(-8, 1/3) FROM DUAL" << L{"ERR ORA-01428: argument '-8' is out of range"};
    QTest::newRow("acos out of range") << L{} << "SELECT ACOS(-1.5) FROM DUAL" << L{"ERR ORA-01428: argument '-1.5' is out of range"};
    QTest::newRow("log of a negative") << L{} << "SELECT LOG(2, -8) FROM DUAL" << L{"ERR ORA-01428: argument '-8' is out of range"};
    // 2024-03-05 is a Tuesday. The function looks strictly after the given day, so asking for
    // Tuesday gives the 12th. Short and long names work in any letter case, and the time of day is
    // kept.
    QTest::newRow("next day") << L{} << "SELECT TO_CHAR(NEXT_DAY(DATE '2024-03-05', 'FRIDAY'), 'YYYY-MM-DD'), "
                                        "TO_CHAR(NEXT_DAY(DATE '2024-03-05', 'tue'), 'YYYY-MM-DD'), "
                                        "TO_CHAR(NEXT_DAY(TO_DATE('2024-03-05 13:30', 'YYYY-MM-DD HH24:MI'), 'Sunday'), 'YYYY-MM-DD HH24:MI') FROM DUAL"
                              << L{"2024-03-08|2024-03-12|2024-03-10 13:30"};
    // The day name is read in the session's date language. ALTER SESSION is not undone by run()'s
    // ROLLBACK and lasts as long as the session, so a later case on m_c that reads or writes day
    // or month names has to state its language or use a connection of its own.
    QTest::newRow("next day, session language") << L{"ALTER SESSION SET NLS_DATE_LANGUAGE = GERMAN"}
                                                 << "SELECT TO_CHAR(NEXT_DAY(DATE '2024-03-05', 'Freitag'), 'YYYY-MM-DD') FROM DUAL"
                                                 << L{"2024-03-08"};
    QTest::newRow("next day, no day name") << L{} << "SELECT NEXT_DAY(DATE '2024-03-05', 'SOMEDAY') FROM DUAL"
                                           << L{"ERR ORA-01846: not a valid day of the week"};
    // Starting at position 4 the text is 22c333, with two runs of digits. Matching respects letter
    // case unless the parameter i is given: one lower-case a against three of either kind.
    QTest::newRow("regexp_count") << L{} << "SELECT REGEXP_COUNT('a1b22c333', '[0-9]+'), REGEXP_COUNT('a1b22c333', '[0-9]+', 4), "
                                            "REGEXP_COUNT('AaA', 'a'), REGEXP_COUNT('AaA', 'a', 1, 'i') FROM DUAL"
                                  << L{"3|2|1|3"};
    // The second match is 22 at position 4. The fifth argument 1 asks for the position after it,
    // 6. The last argument picks a group instead of the whole match: value starts at 5. No match
    // gives 0, not NULL.
    QTest::newRow("regexp_instr") << L{} << "SELECT REGEXP_INSTR('a1b22c333', '[0-9]+'), REGEXP_INSTR('a1b22c333', '[0-9]+', 1, 2), "
                                            "REGEXP_INSTR('a1b22c333', '[0-9]+', 1, 2, 1), REGEXP_INSTR('a1b22c333', 'x'), "
                                            "REGEXP_INSTR('key=value', '(\\w+)=(\\w+)', 1, 1, 0, 'c', 2) FROM DUAL"
                                  << L{"2|4|6|0|5"};
    // Starting at position 5 cuts into the run 22, so the match is a single 2. The last argument
    // selects a group in parentheses. Without a match the result is NULL, where the position
    // function gives 0.
    QTest::newRow("regexp_substr") << L{} << "SELECT REGEXP_SUBSTR('a1b22c333', '[0-9]+', 1, 3), REGEXP_SUBSTR('a1b22c333', '[0-9]+', 5), "
                                             "REGEXP_SUBSTR('key=value', '(\\w+)=(\\w+)', 1, 1, 'c', 1), "
                                             "REGEXP_SUBSTR('key=value', '(\\w+)=(\\w+)', 1, 1, 'c', 2), REGEXP_SUBSTR('abc', 'x') FROM DUAL"
                                   << L{"333|2|key|value|~"};
    QTest::newRow("regexp_substr, case and newline") << L{} << "SELECT REGEXP_SUBSTR('ABC', 'b', 1, 1, 'i'), "
                                                              "REGEXP_SUBSTR('a' || CHR(10) || 'b', 'a.b', 1, 1, 'n') FROM DUAL"
                                                     << L{"B|a\nb"};
    // An occurrence of 0, the default, replaces all matches, and a 2 replaces the second only. A
    // start position leaves what lies before it untouched. The references \1 and \2 swap the two
    // words.
    QTest::newRow("regexp_replace") << L{} << "SELECT REGEXP_REPLACE('a1b22c333', '[0-9]+', '#'), "
                                              "REGEXP_REPLACE('a1b22c333', '[0-9]+', '#', 1, 2), "
                                              "REGEXP_REPLACE('a1b22c333', '[0-9]+', '#', 4), "
                                              "REGEXP_REPLACE('John Smith', '(\\w+) (\\w+)', '\\2, \\1'), "
                                              "REGEXP_REPLACE('AbA', 'a', '-', 1, 0, 'i') FROM DUAL"
                                    << L{"a#b#c#|a1b#c333|a1b#c#|Smith, John|-b-"};
    QTest::newRow("regexp bad position") << L{} << "SELECT REGEXP_INSTR('abc', 'b', 0) FROM DUAL"
                                         << L{"ERR ORA-01428: argument '0' is out of range"};
    QTest::newRow("regexp bad match parameter") << L{} << "SELECT REGEXP_COUNT('abc', 'b', 1, 'q') FROM DUAL"
                                                << L{"ERR ORA-01760: illegal argument for function"};
    // Positions count characters: an emoji is one, not QString's two units.
    QTest::newRow("regexp positions past an emoji")
        << L{} << "SELECT REGEXP_INSTR('\U0001F600a', 'a'), REGEXP_SUBSTR('\U0001F600ab', '.', 2), REGEXP_REPLACE('\U0001F600ab', '.', 'x', 2), "
                  "REGEXP_INSTR('a\U0001F600b', 'b', 3), REGEXP_COUNT('a\U0001F600b', 'b', 3), REGEXP_INSTR('\U0001F600a', 'a', 1, 1, 1) FROM DUAL"
        << L{"2|a|\U0001F600xx|3|1|3"};
    // In the replacement a backslash escapes the next character. The four in the C++ source are
    // two in SQL and one in the result. In the second call the escaped backslash is followed by a
    // plain 1, so \1 comes out as text and no group is inserted.
    QTest::newRow("regexp_replace, an escaped backslash") << L{} << "SELECT REGEXP_REPLACE('a-b', '-', '\\\\'), REGEXP_REPLACE('ab', '(a)', '\\\\1') FROM DUAL"
                                                          << L{"a\\b|\\1b"};
    // Each kind of broken pattern has an error of its own on the server, so a general message of
    // the regular expression library would not do. The four cases after this one cover the other
    // kinds.
    QTest::newRow("regexp, unmatched bracket") << L{} << "SELECT REGEXP_SUBSTR('abc', '[a') FROM DUAL"
                                               << L{"ERR ORA-12726: unmatched bracket in regular expression"};
    QTest::newRow("regexp, bad back reference") << L{} << "SELECT REGEXP_SUBSTR('abc', '(a)\\2') FROM DUAL"
                                                << L{"ERR ORA-12727: invalid back reference in regular expression"};
    QTest::newRow("regexp, bad range") << L{} << "SELECT REGEXP_SUBSTR('abc', '[z-a]') FROM DUAL"
                                       << L{"ERR ORA-12728: invalid range in regular expression"};
    QTest::newRow("regexp, bad character class") << L{} << "SELECT REGEXP_COUNT('abc', '[[:vowel:]]') FROM DUAL"
                                                 << L{"ERR ORA-12729: invalid character class in regular expression"};
    QTest::newRow("regexp, bad interval") << L{} << "SELECT REGEXP_INSTR('abc', 'a{3,1}') FROM DUAL"
                                          << L{"ERR ORA-12732: invalid interval value in regular expression"};
    // SUBSTRB counts the bytes of AL32UTF8; a character the cut splits is a blank per byte.
    QTest::newRow("substrb of multibyte text")
        << L{} << "SELECT SUBSTRB('h\u00e9llo', 1, 3) || '|', SUBSTRB('h\u00e9llo', 1, 2) || '|', SUBSTRB('h\u00e9llo', 3) || '|',"
                  " SUBSTRB('h\u00e9llo', -3, 2), LENGTHB(SUBSTRB('\u65e5\u672c\u8a9e', 2, 4)), SUBSTRB('\u65e5\u672c\u8a9e', 4, 3),"
                  " SUBSTRB('abc', 2, 0), SUBSTRB('abc', 4) FROM DUAL"
        << L{"h\u00e9||h || llo||ll|4|\u672c|~|~"};
    // GREATEST and LEAST convert the others to the first value's type, and give that type.
    QTest::newRow("greatest and least of a number and text")
        << L{} << "SELECT GREATEST(1, '2.50'), LEAST(5, '3.0') + 1, GREATEST('10', 9), GREATEST('2', '10') FROM DUAL" << L{"2.5|4|9|2"};
    // The first value is text, so the date is converted to text with the session's format and
    // compared as such. The expected value is made with TO_CHAR in the same session, so the case
    // does not depend on that format.
    QTest::newRow("greatest of text and a date")
        << L{} << "SELECT CASE WHEN GREATEST('0', DATE '2024-05-16') = TO_CHAR(DATE '2024-05-16') THEN 'as text' END FROM DUAL"
        << L{"as text"};
    QTest::newRow("greatest of a number and bad text") << L{} << "SELECT GREATEST(1, 'x') FROM DUAL" << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("greatest of a number and a date") << L{} << "SELECT GREATEST(1, SYSDATE) FROM DUAL"
                                                     << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    // A character outside the BMP (an emoji) is one character, as in AL32UTF8.
    QTest::newRow("characters outside the BMP")
        << L{} << "SELECT LENGTH('a\U0001F600b'), SUBSTR('a\U0001F600b', 2, 1), SUBSTR('a\U0001F600b', -1), INSTR('a\U0001F600b\U0001F600', 'b'),"
                  " INSTR('a\U0001F600b\U0001F600', '\U0001F600', -1), LPAD('\U0001F600', 3, '*'), RPAD('x', 3, '\U0001F600'),"
                  " TRANSLATE('a\U0001F600b', '\U0001F600', 'X'), LENGTHB('\U0001F600') FROM DUAL"
        << L{"3|\U0001F600|b|3|4|**\U0001F600|x\U0001F600\U0001F600|aXb|4"};
    // Twenty emojis are 40 units in a QString and 80 bytes in UTF-8. The limits of 30 and 20 are
    // counted in characters, so both the column and the CAST must accept all twenty.
    QTest::newRow("characters outside the BMP in a column of characters")
        << L{"INSERT INTO TY (ID, NAME) VALUES (1, '" + QStringLiteral("\U0001F600").repeated(20) + "')"}
        << "SELECT LENGTH(NAME), LENGTH(CAST(NAME AS VARCHAR2(20 CHAR))) FROM TY" << L{"20|20"};
    // A date past 9999 is an error, not NULL.
    const QString n1841 = QStringLiteral("ERR ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    QTest::newRow("add_months past year 9999") << L{} << "SELECT ADD_MONTHS(DATE '9999-12-31', 1) FROM DUAL" << L{n1841};
    QTest::newRow("add_months by a billion") << L{} << "SELECT ADD_MONTHS(DATE '2024-01-31', 1e9) FROM DUAL" << L{n1841};
    QTest::newRow("date plus a day past year 9999") << L{} << "SELECT DATE '9999-12-31' + 1 FROM DUAL" << L{n1841};
    // The last month of the range is still reachable. November 30 is the last day of its month, so
    // the result is the last day of December.
    QTest::newRow("add_months to the last month") << L{} << "SELECT ADD_MONTHS(DATE '9999-11-30', 1) FROM DUAL" << L{"9999-12-31"};
    // TO_DATE(n, 'J') is a day before Christ for small n; JSP spells it back.
    QTest::newRow("julian day spelled") << L{} << "SELECT TO_CHAR(TO_DATE(800, 'J'), 'JSP'), TO_CHAR(TO_DATE('1250', 'j'), 'Jsp'),"
                                                  " TO_CHAR(TO_DATE(1, 'J'), 'J'), TO_CHAR(TO_DATE(2451545, 'J'), 'YYYY-MM-DD') FROM DUAL"
                                          << L{"EIGHT HUNDRED|One Thousand Two Hundred Fifty|0000001|2000-01-01"};
    QTest::newRow("julian day out of range") << L{} << "SELECT TO_DATE(0, 'J') FROM DUAL"
                                             << L{"ERR ORA-01854: julian date must be between 1 and 5373484"};
    // There is no year 0: the day before 0001-01-01 is the last day of the year 1 B.C. The S of
    // SYYYY shows years before Christ with a minus sign.
    QTest::newRow("years before Christ") << L{} << "SELECT TO_CHAR(TO_DATE('4712-01-01 BC', 'YYYY-MM-DD BC'), 'SYYYY-MM-DD'),"
                                                   " TO_CHAR(DATE '0001-01-01' - 1, 'YYYY-MM-DD B.C.'), TO_CHAR(DATE '2024-01-01', 'YYYY AD') FROM DUAL"
                                         << L{"-4712-01-01|0001-12-31 B.C.|2024 AD"};
    QTest::newRow("era expected") << L{} << "SELECT TO_DATE('2024-01-01 XX', 'YYYY-MM-DD BC') FROM DUAL"
                                  << L{"ERR ORA-01856: BC/B.C. or AD/A.D. required"};
    // FX wants the text exactly as the format: every digit (FM lifts that) and the same marks.
    QTest::newRow("FX with a short number") << L{} << "SELECT TO_DATE('2024-1-1', 'FXYYYY-MM-DD') FROM DUAL"
                                            << L{"ERR ORA-01862: the numeric value does not match the length of the format item"};
    QTest::newRow("FX with another mark") << L{} << "SELECT TO_DATE('2024/01/01', 'FXYYYY-MM-DD') FROM DUAL"
                                          << L{"ERR ORA-01861: literal does not match format string"};
    // FM after FX lifts the demand for full digits from that point on, so the year must still have
    // four digits and month and day may have one. Without FX another mark between the numbers is
    // accepted as well.
    QTest::newRow("FX matched, and lifted by FM")
        << L{} << "SELECT TO_DATE('2024-01-01', 'FXYYYY-MM-DD'), TO_DATE('2024-1-1', 'FXYYYY-FMMM-DD'), TO_DATE('2024/1/1', 'YYYY-MM-DD') FROM DUAL"
        << L{"2024-01-01|2024-01-01|2024-01-01"};
    // A DATE has no fraction of a second and no zone to format.
    QTest::newRow("date formatted with FF") << L{} << "SELECT TO_CHAR(SYSDATE, 'HH24:MI:SS.FF') FROM DUAL"
                                            << L{"ERR ORA-01821: date format not recognized"};
    QTest::newRow("date formatted with TZH") << L{} << "SELECT TO_CHAR(DATE '2024-01-01', 'TZH:TZM') FROM DUAL"
                                             << L{"ERR ORA-01821: date format not recognized"};
    // The quoted letters are plain text and not the element for fractions, so a date may be
    // formatted with them.
    QTest::newRow("date formatted with a quoted FF") << L{} << "SELECT TO_CHAR(DATE '2024-01-01', '\"FF\" YYYY') FROM DUAL" << L{"FF 2024"};
    // TRIM of a side alone trims blanks; FROM alone names nothing to trim.
    QTest::newRow("trim of a side from blanks") << L{}
        << "SELECT TRIM(LEADING FROM '  ab  ') || '|', TRIM(TRAILING FROM '  ab  ') || '|', TRIM(BOTH FROM '  ab  ') || '|' FROM DUAL"
        << L{"ab  ||  ab||ab|"};
    QTest::newRow("trim from nothing") << L{} << "SELECT TRIM(FROM ' a ') FROM DUAL"
                                       << L{"ERR ORA-30000: missing either trim specification or char expression in TRIM"};
    // A query name of WITH has its query's columns and types, as a subquery in FROM has.
    QTest::newRow("query name compared as a number")
        << L{} << "WITH X AS (SELECT '10' S, DATE '2024-01-01' D FROM DUAL) SELECT S, D + 1 FROM X WHERE S = 10" << L{"10|2024-01-02"};
    QTest::newRow("query name of no such column") << L{} << "WITH X AS (SELECT X FROM T) SELECT NOSUCH FROM X"
                                                  << L{"ERR ORA-00904: \"NOSUCH\": invalid identifier"};
    QTest::newRow("query name in a union of another type") << L{} << "WITH X (A) AS (SELECT 1 FROM DUAL) SELECT A FROM X UNION SELECT 'a' FROM DUAL"
                                                           << L{"ERR ORA-01790: expression must have same datatype as corresponding expression"};
    QTest::newRow("query name with a name twice") << L{} << "WITH X AS (SELECT 1 A, 2 A FROM DUAL) SELECT * FROM X"
                                                  << L{"ERR ORA-00918: column ambiguously defined"};
    // The inner WITH hides the outer X only inside its own parentheses, where X has the column B.
    // The second X in the FROM clause is the outer one again, with A = 1.
    QTest::newRow("query name shadowed inside")
        << L{} << "WITH X AS (SELECT 1 A FROM DUAL) SELECT * FROM (WITH X AS (SELECT 'q' B FROM DUAL) SELECT B FROM X), X" << L{"q|1"};
    // N takes its type from the first member, a number, so the text '2' is converted for the
    // comparison.
    QTest::newRow("recursive query name read as its first member's types")
        << L{} << "WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT N FROM R WHERE N = '2'" << L{"2"};
    QTest::newRow("recursive query name of no such column")
        << L{} << "WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT NOSUCH FROM R"
        << L{"ERR ORA-00904: \"NOSUCH\": invalid identifier"};
    // A year is spelled in two pairs when it can be: nineteen eighty, twenty ten. 2009 is read as
    // two thousand nine, and 1900 as nineteen hundred. The letter case follows the element, and fm
    // takes the zero from the day.
    QTest::newRow("year spelled")
        << L{} << "SELECT TO_CHAR(DATE '2024-03-10', 'YEAR'), TO_CHAR(DATE '1980-03-10', 'Year'), TO_CHAR(DATE '2009-03-10', 'year'),"
                  " TO_CHAR(DATE '1900-01-01', 'YEAR'), TO_CHAR(DATE '2010-01-01', 'fmDD YEAR') FROM DUAL"
        << L{"TWENTY TWENTY-FOUR|Nineteen Eighty|two thousand nine|NINETEEN HUNDRED|1 TWENTY TEN"};
    // The statistics of pairs count the rows where neither value is NULL.
    QTest::newRow("covariance and regression of pairs")
        << L{} << "SELECT COVAR_POP(Y, X), COVAR_SAMP(Y, X), CORR(Y, X), REGR_SLOPE(Y, X), REGR_INTERCEPT(Y, X), REGR_R2(Y, X), REGR_COUNT(Y, X),"
                  " REGR_AVGX(Y, X), REGR_AVGY(Y, X), REGR_SXX(Y, X), REGR_SYY(Y, X), REGR_SXY(Y, X)"
                  " FROM (SELECT 1 X, 2 Y FROM DUAL UNION ALL SELECT 2, 1 FROM DUAL UNION ALL SELECT 3, 4 FROM DUAL UNION ALL SELECT 4, 3 FROM DUAL"
                  " UNION ALL SELECT NULL, 9 FROM DUAL UNION ALL SELECT 9, NULL FROM DUAL)"
        << L{"0.75|1|0.6|0.6|1|0.36|4|2.5|2.5|5|5|3"};
    // Without pairs the count is 0 and the others are NULL, so only the slashes are left. With one
    // pair the population covariance is 0, while the sample one would divide by 0 and the slope
    // has no spread to divide by; both are NULL. The window counts up to all 10 rows.
    QTest::newRow("pair statistics over no pairs, one pair, a window")
        << L{} << "SELECT (SELECT REGR_COUNT(ID, GRP) || '/' || CORR(ID, GRP) || '/' || COVAR_SAMP(ID, GRP) FROM T WHERE ID > 99),"
                  " (SELECT COVAR_SAMP(ID, GRP) || '/' || COVAR_POP(ID, GRP) || '/' || REGR_SLOPE(ID, GRP) FROM T WHERE ID = 1),"
                  " (SELECT MAX(C) FROM (SELECT REGR_COUNT(ID, GRP) OVER (ORDER BY ID) C FROM T)) FROM DUAL"
        << L{"0//|/0/|10"};
    QTest::newRow("pair statistics of a date") << L{} << "SELECT CORR(DATE '2024-01-01', 1) FROM DUAL"
                                               << L{"ERR ORA-00932: inconsistent datatypes: expected NUMBER got DATE"};
    QTest::newRow("pair statistics of one value") << L{} << "SELECT CORR(ID) FROM T" << L{"ERR ORA-00909: invalid number of arguments"};
    // The ANSI number types are NUMBER(p,s): DECIMAL and NUMERIC of scale 0 unless given, SMALLINT NUMBER(38).
    QTest::newRow("cast to the ANSI number types")
        << L{} << "SELECT CAST(-12.5 AS SMALLINT), CAST(3.14159 AS DECIMAL(5,2)), CAST(3.7 AS DECIMAL), CAST(3.14159 AS NUMERIC(4,1)),"
                  " CAST(5.5 AS DEC(3)), CAST('2.5' AS SMALLINT) + 1 FROM DUAL"
        << L{"-13|3.14|4|3.1|6|4"};
    QTest::newRow("cast to a DECIMAL too small") << L{} << "SELECT CAST(123456 AS DECIMAL(3)) FROM DUAL"
                                                 << L{"ERR ORA-01438: value larger than specified precision allowed for this column"};
    // NUMBER rounds a half away from zero; BINARY_FLOAT and BINARY_DOUBLE to the even neighbour.
    QTest::newRow("round of binary floating point to even")
        << L{} << "SELECT ROUND(1.5F), ROUND(2.5F), ROUND(2.5D), ROUND(-2.5D), ROUND(3.5D), ROUND(0.125D, 2), ROUND(25D, -1), ROUND(2.5),"
                  " DUMP(ROUND(2.5D)) FROM DUAL"
        << L{"2|2|2|-2|4|0.12|20|3|Typ=101 Len=8: 192,0,0,0,0,0,0,0"};
    // A bare star has to be the only select item, so the parser expects FROM after it. With a
    // table name in front, as in the next case, it may stand among others.
    QTest::newRow("a bare star beside another item") << L{} << "SELECT *, 1 FROM T"
                                                     << L{"ERR ORA-00923: FROM keyword not found where expected"};
    QTest::newRow("a qualified star beside other items") << L{} << "SELECT 0, T.*, 1 FROM T WHERE ID = 1" << L{"0|1|a|2|1"};
    // An interval literal's leading field has two digits unless its precision says more.
    QTest::newRow("interval literal past its leading precision") << L{} << "SELECT INTERVAL '100' DAY FROM DUAL"
                                                                 << L{"ERR ORA-01873: the leading precision of the interval is too small"};
    QTest::newRow("interval literal of hours past its leading precision") << L{} << "SELECT INTERVAL '123:30' HOUR TO MINUTE FROM DUAL"
                                                                          << L{"ERR ORA-01873: the leading precision of the interval is too small"};
    // A precision of 3 lets 100 days or 100 years through. Two digits are allowed without one,
    // also with a sign, and a leading zero does not count against them.
    QTest::newRow("interval literals within their leading precision")
        << L{} << "SELECT INTERVAL '100' DAY(3), INTERVAL '-99' DAY, INTERVAL '05' MINUTE, INTERVAL '100-1' YEAR(3) TO MONTH FROM DUAL"
        << L{"+100 00:00:00.000000|-99 00:00:00.000000|+00 00:05:00.000000|+100-01"};
    // A datetime literal with a field out of range names the field.
    QTest::newRow("date literal of no such month") << L{} << "SELECT DATE '2024-13-01' FROM DUAL" << L{"ERR ORA-01843: not a valid month"};
    QTest::newRow("timestamp literal of no such hour") << L{} << "SELECT TIMESTAMP '2024-01-01 25:00:00' FROM DUAL"
                                                       << L{"ERR ORA-01850: hour must be between 0 and 23"};
    QTest::newRow("date literal that is no date") << L{} << "SELECT DATE '2024/01/01x' FROM DUAL"
                                                  << L{"ERR ORA-01861: literal does not match format string"};
    // The text would match the format, and the format itself is refused: a DATE has no place for a
    // fraction. TO_TIMESTAMP accepts the same element, as the last case of this group shows.
    QTest::newRow("to_date with a fraction of a second") << L{} << "SELECT TO_DATE('2024-01-01 10:00:00.5', 'YYYY-MM-DD HH24:MI:SS.FF') FROM DUAL"
                                                         << L{"ERR ORA-01821: date format not recognized"};
    QTest::newRow("to_date with a zone") << L{} << "SELECT TO_DATE('2024-01-01 +02:00', 'YYYY-MM-DD TZH:TZM') FROM DUAL"
                                         << L{"ERR ORA-01821: date format not recognized"};
    // Quoted letters must be found in the text as they are, and they are not mistaken for the
    // element FF in the same function that refuses it.
    QTest::newRow("to_date with quoted FF, to_timestamp with FF")
        << L{} << "SELECT TO_DATE('FF 2024-01-01', '\"FF\" YYYY-MM-DD'), TO_TIMESTAMP('2024-01-01 10:00:00.5', 'YYYY-MM-DD HH24:MI:SS.FF') FROM DUAL"
        << L{"2024-01-01|2024-01-01 10:00:00.5"};
    // Text against a number in an IN list is read as a number, as in an equality.
    QTest::newRow("text in a list of numbers")
        << L{"INSERT INTO TY (ID, NAME) VALUES (1, '01')"}
        << "SELECT (SELECT COUNT(*) FROM TY WHERE NAME IN (1, 2)), (SELECT COUNT(*) FROM TY WHERE NAME NOT IN (1, 2)),"
           " (SELECT COUNT(*) FROM TY WHERE NAME IN ('01', 5)), (SELECT COUNT(*) FROM TY WHERE NAME NOT IN ('02', 5)) FROM DUAL"
        << L{"1|0|1|1"};
    // The stored '01' counts as 1 in all four. It lies between 0 and 5 though one bound is text,
    // is not between 2 and 5, equals one of the list, and is above both 0 and 0.5.
    QTest::newRow("text between numbers and against any of numbers")
        << L{"INSERT INTO TY (ID, NAME) VALUES (1, '01')"}
        << "SELECT (SELECT COUNT(*) FROM TY WHERE NAME BETWEEN 0 AND '5'), (SELECT COUNT(*) FROM TY WHERE NAME BETWEEN 2 AND 5),"
           " (SELECT COUNT(*) FROM TY WHERE NAME = ANY (1, 2)), (SELECT COUNT(*) FROM TY WHERE NAME > ALL (0, '0.5')) FROM DUAL"
        << L{"1|0|1|1"};
    QTest::newRow("text that is no number between numbers") << L{} << "SELECT COUNT(*) FROM T WHERE X BETWEEN 1 AND 2"
                                                            << L{"ERR ORA-01722: invalid number"};
    // One number in the list makes the whole comparison numeric, so X is converted and fails, even
    // for the row whose letter equals the first entry.
    QTest::newRow("text that is no number in a list of numbers") << L{} << "SELECT COUNT(*) FROM T WHERE X IN ('a', 1)"
                                                                 << L{"ERR ORA-01722: invalid number"};
    // A number from a subquery against a text that reads as a number is compared as numbers.
    QTest::newRow("subquery number against a number in text")
        << L{} << "SELECT (SELECT COUNT(*) FROM (SELECT 1 N FROM DUAL) WHERE N = '1'), (SELECT COUNT(*) FROM (SELECT ID N FROM T) WHERE N IN ('1', '2.0')),"
                  " (SELECT COUNT(*) FROM DUAL WHERE 1 IN ('1')) FROM DUAL"
        << L{"1|2|1"};
}

void tst_Oracle::functions() { check(); }

// These cases carry session settings instead of setup statements, and the expected answer is one
// string: nls() joins rows and cells alike with "|", so "A|b|C" can be three rows of one cell. A
// new case has to write its rows in that flat form.
void tst_Oracle::nls_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    // The comma is the decimal character, so '1,5' and '2,5' read as 1.5 and 2.5. MAX returns its
    // input, the text with the comma, while PERCENTILE_DISC gives a number, which the client shows
    // with a point.
    QTest::newRow("aggregates read text with the decimal comma")
        << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
        << "SELECT SUM(V), AVG(V), STDDEV(V), MEDIAN(V), MAX(V) KEEP (DENSE_RANK FIRST ORDER BY V), PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY V)"
           " FROM (SELECT '1,5' V FROM DUAL UNION ALL SELECT '2,5' FROM DUAL)"
        << "4|2|0.70710678118654752440084436210484903928|2|1,5|1.5";
    // A territory sets its formats, separators, currency and first day of the week.
    QTest::newRow("territory GERMANY")
        << L{"ALTER SESSION SET NLS_TERRITORY = GERMANY"}
        << "SELECT TO_CHAR(DATE '2024-03-04', 'D'), TO_CHAR(DATE '2024-03-10', 'D'), TO_CHAR(TRUNC(DATE '2024-03-06', 'D'), 'YYYY-MM-DD'),"
           " TO_CHAR(1234.5, '9G999D99'), TO_CHAR(DATE '2024-03-05'), (SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_CURRENCY')"
           " FROM DUAL"
        << "1|7|2024-03-04| 1.234,50|05.03.24|\u20ac";
    // GERMANY is set first so that AMERICA has something to put back. March 4, 2024 is a Monday:
    // day 2 of a week that starts on Sunday, and the week of the 6th begins on Sunday the 3rd.
    QTest::newRow("territory AMERICA")
        << L{"ALTER SESSION SET NLS_TERRITORY = GERMANY", "ALTER SESSION SET NLS_TERRITORY = AMERICA"}
        << "SELECT TO_CHAR(DATE '2024-03-04', 'D'), TO_CHAR(TRUNC(DATE '2024-03-06', 'D'), 'YYYY-MM-DD'), TO_CHAR(1234.5, '9G999D99'),"
           " TO_CHAR(DATE '2024-03-05') FROM DUAL"
        << "2|2024-03-03| 1,234.50|05-MAR-24";
    QTest::newRow("date format in ||") << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"}
                                       << "SELECT 'd: ' || DATE '2024-03-05' FROM DUAL" << "d: 05.03.2024";
    QTest::newRow("date format in TO_CHAR") << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'"}
                                            << "SELECT TO_CHAR(DATE '2024-03-05') FROM DUAL" << "2024/03/05";
    QTest::newRow("text into a date") << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"}
                                      << "SELECT TO_CHAR(TO_DATE('05.03.2024'), 'YYYY-MM-DD') FROM DUAL" << "2024-03-05";
    QTest::newRow("numeric characters in TO_CHAR") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
                                                   << "SELECT TO_CHAR(1234.5, '9G999D99') FROM DUAL" << " 1.234,50";
    // The G and D of the format are read with the session's characters, so the point groups and
    // the comma separates the decimals: 1234.5, and twice that is 2469.
    QTest::newRow("numeric characters in TO_NUMBER") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
                                                     << "SELECT TO_NUMBER('1.234,5', '9G999D9') * 2 FROM DUAL" << "2469";
    // Numbers turned into text use the session's comma and still have no zero in front of it:
    // -0.25 becomes -,25. Reading back accepts the comma.
    QTest::newRow("number text with the session's decimal character")
        << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"} << "SELECT TO_CHAR(1.5), TO_CHAR(-0.25), TO_NUMBER('1,5') * 2 FROM DUAL"
        << "1,5|-,25|3";
    // With the comma as the decimal character the point is only the group separator, and TO_NUMBER
    // without a format accepts no groups. The value is refused and not read as 15.
    QTest::newRow("period is no decimal character then") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
                                                         << "SELECT TO_NUMBER('1.5') FROM DUAL" << "ERR ORA-01722: invalid number";
    // The setting also rules the conversions nobody wrote down: text in arithmetic, a number
    // joined to text and a comparison of the two. The number literal 1.5 keeps its point, as SQL
    // syntax does not depend on the session.
    QTest::newRow("implicit conversions with the session's decimal character")
        << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
        << "SELECT '1,5' + 1, 1.5 || 'x', (SELECT COUNT(*) FROM DUAL WHERE '1,5' = 1.5) FROM DUAL" << "2.5|1,5x|1";
    QTest::newRow("division of text with the session's decimal character")
        << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"} << "SELECT '7,5' / 3 FROM DUAL" << "2.5";
    // A date handed to a character function is first turned into text with the session's format.
    // That text has ten characters, so LPAD to eleven adds one star.
    QTest::newRow("date in character functions") << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"}
        << "SELECT CONCAT(DATE '2024-03-05', 'y'), SUBSTR(DATE '2024-03-05', 1, 2), LENGTH(DATE '2024-03-05'), "
           "LPAD(DATE '2024-03-05', 11, '*') FROM DUAL"
        << "05.03.2024y|05|10|*05.03.2024";
    QTest::newRow("date language") << L{"ALTER SESSION SET NLS_DATE_LANGUAGE = GERMAN"}
                                   << "SELECT TO_CHAR(DATE '2024-03-05', 'DD Month Day') FROM DUAL" << "05 März     Dienstag  ";
    // Two settings are needed together: NLS_COMP = LINGUISTIC makes comparisons follow the sort,
    // and the sort BINARY_CI ignores letter case. With both, 'A' finds the row a.
    QTest::newRow("case-insensitive comparison")
        << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT COUNT(*) FROM T WHERE X = 'A'" << "1";
    QTest::newRow("case-insensitive LIKE")
        << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT COUNT(*) FROM T WHERE X LIKE 'A%'" << "1";
    // The underscore stands for exactly one character and the texts in T have one letter, so B_
    // cannot match although B alone would.
    QTest::newRow("case-insensitive LIKE, no match") << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
                                                     << "SELECT COUNT(*) FROM T WHERE X LIKE 'B_'" << "0";
    QTest::newRow("binary LIKE") << L{} << "SELECT COUNT(*) FROM T WHERE X LIKE 'A%'" << "0";
    QTest::newRow("binary comparison") << L{"ALTER SESSION SET NLS_COMP = BINARY"} << "SELECT COUNT(*) FROM T WHERE X = 'A'" << "0";
    // The third argument sets the characters for this call only. Inside a SQL literal its quotes
    // are doubled, so '',.'' is the value ',.'.
    QTest::newRow("group and decimal of the parameter text")
        << L{} << "SELECT TO_CHAR(1234.5, '9G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL" << " 1.234,50";
    // A comma and a point in a format are printed as they are. Only G and D are replaced by the
    // session's characters.
    QTest::newRow("comma and period stand for themselves") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
                                                           << "SELECT TO_CHAR(1234.5, '9,999.99') FROM DUAL" << " 1,234.50";
    QTest::newRow("decimal character of the session in TO_NUMBER") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"}
                                                                   << "SELECT TO_NUMBER('0,25', '9D99') * 4 FROM DUAL" << "1";
    QTest::newRow("month abbreviation") << L{"ALTER SESSION SET NLS_DATE_LANGUAGE = GERMAN"}
                                        << "SELECT TO_CHAR(DATE '2024-10-05', 'DD-MON-YYYY Dy') FROM DUAL" << "05-OKT-2024 Sa";
    QTest::newRow("month name read back") << L{"ALTER SESSION SET NLS_DATE_LANGUAGE = GERMAN"}
                                          << "SELECT TO_CHAR(TO_DATE('5. März 2024', 'DD. Month YYYY'), 'YYYY-MM-DD') FROM DUAL"
                                          << "2024-03-05";
    // The language comes from the argument, so the session stays English. FM removes the padding
    // behind the month's name, which leaves one blank between the words.
    QTest::newRow("language of the parameter text")
        << L{} << "SELECT TO_CHAR(DATE '2024-12-01', 'FMMonth Day', 'NLS_DATE_LANGUAGE = French') FROM DUAL" << "Décembre Dimanche";
    QTest::newRow("unknown language in the parameter text")
        << L{} << "SELECT TO_CHAR(DATE '2024-12-01', 'Month', 'NLS_DATE_LANGUAGE = KLINGON') FROM DUAL"
        << "ERR ORA-12702: invalid NLS parameter string used in SQL function";
    QTest::newRow("language sets the date language") << L{"ALTER SESSION SET NLS_LANGUAGE = GERMAN"}
                                                     << "SELECT TO_CHAR(DATE '2024-05-01', 'FMMonth') FROM DUAL" << "Mai";
    // Without FM names are padded to the longest of their kind. March is filled up to the nine
    // characters of September and Tuesday to the nine of Wednesday, so two blanks end the text.
    QTest::newRow("english names by default") << L{} << "SELECT TO_CHAR(DATE '2024-03-05', 'DD Month Day') FROM DUAL"
                                              << "05 March     Tuesday  ";
    // Both operators ignore letter case: the row a is excluded, and of the rest the letters d to j
    // are above C, which makes seven.
    QTest::newRow("case-insensitive inequality")
        << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT COUNT(*) FROM T WHERE X <> 'A' AND X > 'C'" << "7";
    QTest::newRow("case-insensitive beyond ASCII")
        << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT COUNT(*) FROM DUAL WHERE 'Ärger' = 'äRGER'" << "1";
    // ORDER BY follows NLS_SORT, whatever NLS_COMP says.
    const QString mixed = QStringLiteral("(SELECT 'b' N FROM DUAL UNION ALL SELECT 'A' FROM DUAL UNION ALL SELECT 'C' FROM DUAL)");
    // By byte value all capitals come before the small letters, so C stands before b. The cases
    // that follow run the same three texts under BINARY_CI and expect A, b, C.
    QTest::newRow("binary sort") << L{} << "SELECT N FROM " + mixed + " ORDER BY N" << "A|C|b";
    QTest::newRow("case-insensitive sort") << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"} << "SELECT N FROM " + mixed + " ORDER BY N"
                                           << "A|b|C";
    QTest::newRow("case-insensitive sort by position, descending")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"} << "SELECT N FROM " + mixed + " ORDER BY 1 DESC" << "C|b|A";
    QTest::newRow("case-insensitive sort by heading of an expression")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"} << "SELECT N || 'x' V FROM " + mixed + " ORDER BY V" << "Ax|bx|Cx";
    QTest::newRow("case-insensitive sort of a compound query")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT 'b' N FROM DUAL UNION SELECT 'A' FROM DUAL UNION SELECT 'C' FROM DUAL ORDER BY 1" << "A|b|C";
    // The sort inside the window follows the setting too, not only the final ORDER BY: A, b, C get
    // 1, 2, 3. The outer sort by that number shows the order as it was assigned.
    QTest::newRow("case-insensitive sort in a window")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << "SELECT N, ROW_NUMBER() OVER (ORDER BY N) FROM " + mixed + " ORDER BY 2" << "A|1|b|2|C|3";
    // The numbers are given in the order of the UNION ALL, b 1, A 2, C 3, and the sort then moves
    // the rows. The two settings, counting first and sorting without case, have to work together.
    QTest::newRow("case-insensitive sort of rows numbered first")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"} << "SELECT ROWNUM R, N FROM " + mixed + " ORDER BY N" << "2|A|1|b|3|C";
    // The session's text sort must not touch numbers. Compared as text, 10 would come before 8.
    QTest::newRow("case-insensitive sort, numbers as numbers")
        << L{"ALTER SESSION SET NLS_SORT = BINARY_CI"} << "SELECT ID FROM T WHERE ID > 7 ORDER BY ID" << "8|9|10";
    // LINGUISTIC alone does not ignore case. The comparison follows NLS_SORT, and BINARY tells a
    // from A.
    QTest::newRow("linguistic sort that is case-sensitive")
        << L{"ALTER SESSION SET NLS_COMP = LINGUISTIC", "ALTER SESSION SET NLS_SORT = BINARY"}
        << "SELECT COUNT(*) FROM T WHERE X = 'A'" << "0";
}

// Session settings, each case on a session of its own.
void tst_Oracle::nls()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // The connection ends with the case and the settings end with it, so the order of the cases
    // does not matter and m_c keeps its defaults.
    auto c = m_db->connect();
    for (const QString &s : settings)
        QCOMPARE(error(*c, s), QStringLiteral("ok"));
    // One joined string is compared. An error comes back from rows() as a single entry and is thus
    // compared in the same way as a result.
    QCOMPARE(rows(*c, query).join(QLatin1Char('|')), expected);
}

// A text bind compared with a DATE is read with the session's date format, as a literal is.
void tst_Oracle::textBindComparedWithDate_data()
{
    // Each case names the session's date format, a query with the bind :d and the text to bind.
    // The row to be found always has the birth date 2024-03-05; a date bound in another format
    // must therefore fail or find it only by way of the session's format.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("equal, default format") << "DD-MON-RR" << "SELECT ID FROM TY WHERE BORN = :d" << "05-MAR-24" << "1";
    QTest::newRow("equal, ISO format") << "YYYY-MM-DD" << "SELECT ID FROM TY WHERE BORN = :d" << "2024-03-05" << "1";
    QTest::newRow("bind on the left") << "YYYY-MM-DD" << "SELECT ID FROM TY WHERE :d = BORN" << "2024-03-05" << "1";
    QTest::newRow("range") << "DD.MM.YYYY" << "SELECT ID FROM TY WHERE BORN > :d" << "04.03.2024" << "1";
    QTest::newRow("other day") << "DD.MM.YYYY" << "SELECT COUNT(*) FROM TY WHERE BORN = :d" << "06.03.2024" << "0";
    QTest::newRow("text that is no date") << "DD-MON-RR" << "SELECT ID FROM TY WHERE BORN = :d" << "2024-03-05"
                                          << "ERR ORA-01843: not a valid month";
}

void tst_Oracle::textBindComparedWithDate()
{
    QFETCH(QString, format);
    QFETCH(QString, query);
    QFETCH(QString, bind);
    QFETCH(QString, expected);
    auto c = m_db->connect();
    QCOMPARE(error(*c, "ALTER SESSION SET NLS_DATE_FORMAT = '" + format + "'"), QStringLiteral("ok"));
    // The date is inserted with a DATE literal, which does not depend on the session's format. So
    // only the bind in the query is read with it.
    QCOMPARE(error(*c, "INSERT INTO TY (ID, BORN) VALUES (1, DATE '2024-03-05')"), QStringLiteral("ok"));
    // The bind is passed as text and not as a date, since the conversion on the engine's side is
    // what is tested. The rollback below comes before the comparison, so a failure leaves no row
    // in TY.
    const QStringList got = rows(*c, query, {{"d", bind}});
    exec(*c, "ROLLBACK");
    QCOMPARE(got.join(QLatin1Char('|')), expected);
}

// NEXTVAL numbers are never handed out twice, also after a ROLLBACK, also across sessions.
void tst_Oracle::sequenceOutsideTransactions()
{
    // The numbers are followed step by step: the first draw gives n, the INSERT takes n + 1 and is
    // rolled back, the next draw gives n + 2 and the second session gets n + 3. The number lost in
    // the rollback is not reused. Nothing else may draw from SQ in between, or the exact
    // differences would not hold.
    auto a = m_db->connect();
    auto b = m_db->connect();
    const qint64 first = one(*a, "SELECT SQ.NEXTVAL FROM DUAL").toLongLong();
    exec(*a, "INSERT INTO M (ID) VALUES (SQ.NEXTVAL)");
    exec(*a, "ROLLBACK");
    const qint64 afterRollback = one(*a, "SELECT SQ.NEXTVAL FROM DUAL").toLongLong();
    const qint64 other = one(*b, "SELECT SQ.NEXTVAL FROM DUAL").toLongLong();
    exec(*a, "ROLLBACK");
    // An error text or an empty answer turns into 0 when read as a number, so this catches a
    // failed query before the differences below are compared. The number itself goes into the
    // message.
    QVERIFY2(first > 0, qPrintable(QString::number(first)));
    QCOMPARE(afterRollback, first + 2);
    QCOMPARE(other, first + 3);
}

// Rows of a global temporary table belong to the session that wrote them; they go at COMMIT
// (ON COMMIT DELETE ROWS, the default) or when the session ends (PRESERVE ROWS).
void tst_Oracle::temporaryTables_data()
{
    // afterCommit is the number of the session's two rows that are still there after a COMMIT. The
    // last column is the duration the dictionary reports for the table. GT_DEFAULT has no ON
    // COMMIT clause and is expected to act like DELETE ROWS.
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("afterCommit");
    QTest::addColumn<QString>("duration");
    QTest::newRow("delete rows") << "GT_TX" << 0 << "SYS$TRANSACTION";
    QTest::newRow("preserve rows") << "GT_SESS" << 2 << "SYS$SESSION";
    QTest::newRow("delete rows by default") << "GT_DEFAULT" << 0 << "SYS$TRANSACTION";
}

void tst_Oracle::temporaryTables()
{
    QFETCH(QString, table);
    QFETCH(int, afterCommit);
    QFETCH(QString, duration);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    // Two sessions stay open through the whole test: a writes, and b checks that it never sees the
    // rows of a. Each count is compared for both, since rows shared by mistake and rows lost by
    // mistake would look alike from one side only.
    auto a = m_db->connect();
    auto b = m_db->connect();
    // Rows are written in two ways, by VALUES and by a query, as both have to reach the session's
    // own copy. Only ID is given, which each of the three tables has.
    exec(*a, QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(table));
    exec(*a, QStringLiteral("INSERT INTO %1 (ID) SELECT 2 FROM DUAL").arg(table));
    QCOMPARE(one(*a, count).toInt(), 2);
    QCOMPARE(one(*b, count).toInt(), 0);
    // Turns the IDs 1 and 2 into 11 and 12. These values matter below: b inserts an 11 as well,
    // and the MIN(ID) checked later is 11.
    exec(*a, QStringLiteral("UPDATE %1 SET ID = ID + 10").arg(table));
    exec(*a, "COMMIT");
    QCOMPARE(one(*a, count).toInt(), afterCommit);
    // A COMMIT makes the rows of an ordinary table visible to others. Here b must still see none,
    // whether or not a keeps its own.
    QCOMPARE(one(*b, count).toInt(), 0);
    // The other session's rows are its own: the same key is no clash.
    exec(*b, QStringLiteral("INSERT INTO %1 (ID) VALUES (11)").arg(table));
    QCOMPARE(one(*b, count).toInt(), 1);
    QCOMPARE(one(*a, count).toInt(), afterCommit);
    // Undoes the row of b before anything else, so that b is empty and the rows counted for a
    // below can only be its own.
    exec(*b, "ROLLBACK");
    QCOMPARE(one(*b, count).toInt(), 0);
    // Rows kept for the session survive a rollback of later work and a DDL statement.
    exec(*a, QStringLiteral("DELETE FROM %1").arg(table));
    // The DELETE must be undone in a temporary table like in any other. The session is back at the
    // count it had after its COMMIT.
    exec(*a, "ROLLBACK");
    QCOMPARE(one(*a, count).toInt(), afterCommit);
    // DDL commits, and a temporary table that is emptied at a commit is empty by now anyway. For
    // GT_SESS the two rows must still be there after a CREATE and a DROP of an unrelated table.
    exec(*a, "CREATE TABLE GT_DDL_PROBE (X NUMBER)");
    exec(*a, "DROP TABLE GT_DDL_PROBE");
    QCOMPARE(one(*a, count).toInt(), afterCommit);
    // Compares the value and not only the count: the smallest ID is 11 if the rows were kept, and
    // NULL over an empty table.
    QCOMPARE(rows(*a, QStringLiteral("SELECT MIN(ID) FROM %1").arg(table)), (L{afterCommit ? "11" : "~"}));
    // A new session starts empty; the database file never holds the rows.
    a.reset();
    // Opened after the session a has ended. An empty count shows that the rows went with that
    // session and were not stored where a new one could find them.
    auto c = m_db->connect();
    QCOMPARE(one(*c, count).toInt(), 0);
    // The dictionary is asked from this new session, so the answer comes from the table's
    // definition and not from something the writing session remembered.
    QCOMPARE(rows(*c, QStringLiteral("SELECT TEMPORARY, DURATION FROM USER_TABLES WHERE TABLE_NAME = '%1'").arg(table)),
             (L{"Y|" + duration}));
    QCOMPARE(rows(*c, QStringLiteral("SELECT TEMPORARY FROM USER_OBJECTS WHERE OBJECT_NAME = '%1'").arg(table)), (L{"Y"}));
}

// The table's own constraints hold in each session's rows; DDL on the table is seen at once.
void tst_Oracle::temporaryTableDdl()
{
    // GT_SESS has a primary key and a CHECK, and both have to work on the session's own rows. Only
    // the error numbers are compared, since the names of unnamed constraints are generated.
    auto a = m_db->connect();
    exec(*a, "INSERT INTO GT_SESS VALUES (1, 'x')");
    QCOMPARE(error(*a, "INSERT INTO GT_SESS VALUES (1, 'y')").left(9), QStringLiteral("ORA-00001"));
    QCOMPARE(error(*a, "INSERT INTO GT_SESS VALUES (2, 'bad')").left(9), QStringLiteral("ORA-02290"));
    exec(*a, "COMMIT");
    // Another table made from the session's rows.
    exec(*a, "CREATE TABLE GT_COPY AS SELECT * FROM GT_SESS");
    QCOMPARE(rows(*a, "SELECT ID, S FROM GT_COPY"), (L{"1|x"}));
    QCOMPARE(rows(*a, "SELECT ID, S FROM GT_SESS"), (L{"1|x"}));
    exec(*a, "DROP TABLE GT_COPY");
    // A temporary table made from a query keeps the rows for the session only with PRESERVE ROWS.
    exec(*a, "CREATE GLOBAL TEMPORARY TABLE GT_CTAS ON COMMIT PRESERVE ROWS AS SELECT ID, X FROM T WHERE GRP = 1");
    // Group 1 has four rows. The statement commits at its end, and PRESERVE ROWS is what keeps
    // them; the same kind of statement without the clause, further down, ends with 0 rows.
    QCOMPARE(one(*a, "SELECT COUNT(*) FROM GT_CTAS").toInt(), 4);
    auto b = m_db->connect();
    // The rows that the CREATE wrote belong to the session that ran it, while the table's
    // definition is known to all.
    QCOMPARE(one(*b, "SELECT COUNT(*) FROM GT_CTAS").toInt(), 0);
    exec(*a, "CREATE GLOBAL TEMPORARY TABLE GT_CTAS2 AS SELECT ID FROM T");
    QCOMPARE(one(*a, "SELECT COUNT(*) FROM GT_CTAS2").toInt(), 0);
    // Dropped and made again as an ordinary table: the old copy never hides the new table.
    exec(*b, "INSERT INTO GT_CTAS2 VALUES (1)");
    // b has now used the temporary table and may hold a copy for its session. That sets up the
    // next steps, in which a replaces the table by an ordinary one of the same name.
    exec(*b, "ROLLBACK");
    exec(*a, "DROP TABLE GT_CTAS2");
    exec(*a, "CREATE TABLE GT_CTAS2 (ID NUMBER)");
    exec(*a, "INSERT INTO GT_CTAS2 VALUES (5)");
    exec(*a, "COMMIT");
    // b must read the committed row of the new ordinary table. If anything of its former temporary
    // table were left, it would answer first and the result would be empty.
    QCOMPARE(rows(*b, "SELECT ID FROM GT_CTAS2"), (L{"5"}));
    exec(*a, "DROP TABLE GT_CTAS2");
    exec(*a, "DROP TABLE GT_CTAS");
    // DDL while a cursor of the session is still being fetched, with copies made, one of them
    // holding rows.
    QCOMPARE(one(*a, "SELECT COUNT(*) FROM GT_TX").toInt(), 0);
    // The row (1, 'x') committed at the start is still in the session. These two counts also touch
    // both temporary tables, so that each is in use before the cursor is opened.
    QCOMPARE(one(*a, "SELECT COUNT(*) FROM GT_SESS").toInt(), 1);
    auto st = a->createStatement();
    st->prepare("SELECT ID FROM T");
    std::vector<oda::BindParam> none;
    st->execute(none);
    oda::RowBlock rb;
    // Takes two of the ten rows and leaves the cursor open in the middle of its result. All the
    // DDL below has to run beside it.
    QCOMPARE(st->fetch(rb, 2), 2);
    QCOMPARE(error(*a, "COMMENT ON TABLE GT_TX IS 'scratch'"), QStringLiteral("ok"));
    QCOMPARE(error(*a, "INSERT INTO GT_TX (ID) VALUES (1)"), QStringLiteral("ok"));
    // This DDL commits the row just written to GT_TX, and with that the table is emptied, while
    // GT_SESS keeps its row. The queries after it check both.
    QCOMPARE(error(*a, "CREATE SEQUENCE GT_SQ"), QStringLiteral("ok"));
    QCOMPARE(rows(*a, "SELECT COUNT(*) FROM GT_TX"), (L{"0"}));
    QCOMPARE(rows(*a, "SELECT ID, S FROM GT_SESS"), (L{"1|x"}));
    QCOMPARE(error(*a, "DROP SEQUENCE GT_SQ"), QStringLiteral("ok"));
    // The cursor opened before the DDL must still deliver its remaining rows. The block already
    // holds the first two, and the later fetches add eight.
    while (st->fetch(rb, 100) > 0) {
    }
    QCOMPARE(rb.rowCount(), 10);
}

void tst_Oracle::createTableAsKeepsTypes_data()
{
    // Each case gives the SELECT for a CREATE TABLE and one line per new column: name, type,
    // length in bytes, precision, scale, length in characters and the unit, B for bytes or C for
    // characters. For NAME, 30 characters of up to 4 bytes make 120.
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("expected");
    // Covers one column of each type that TY has. The order is that of the expected lines below,
    // because the dictionary is read by COLUMN_ID.
    const QString cols = QStringLiteral("ID, AMOUNT, NAME, CODE, NOTE, BORN, STAMP, RATE, RAWV, BODY");
    QTest::newRow("columns of a table")
        << "SELECT " + cols + " FROM TY"
        << L{"ID|NUMBER|22|5|0|~|~", "AMOUNT|NUMBER|22|12|2|~|~", "NAME|VARCHAR2|120|~|~|30|C", "CODE|CHAR|3|~|~|3|B",
             "NOTE|NVARCHAR2|20|~|~|10|C", "BORN|DATE|7|~|~|~|~", "STAMP|TIMESTAMP(3)|11|~|3|~|~", "RATE|FLOAT|22|126|~|~|~",
             "RAWV|RAW|16|~|~|~|~", "BODY|CLOB|4000|~|~|~|~"};
    // The types must come through the inline view, and the alias changes only the name: K is still
    // NUMBER(5,0).
    QTest::newRow("through an inline view and aliases")
        << "SELECT v.ID AS K, v.AMOUNT FROM (SELECT ID, AMOUNT FROM TY) v" << L{"K|NUMBER|22|5|0|~|~", "AMOUNT|NUMBER|22|12|2|~|~"};
    // An expression over a NUMBER(5) is a NUMBER without precision or scale, since its result need
    // not fit the source. The two current-time functions differ in their type: one has a time zone
    // and the other has none.
    QTest::newRow("expressions")
        << "SELECT ID + 1 AS N, SYSDATE AS D, SYSTIMESTAMP AS TSV, LOCALTIMESTAMP AS LTS FROM TY"
        << L{"N|NUMBER|22|~|~|~|~", "D|DATE|7|~|~|~|~", "TSV|TIMESTAMP(6) WITH TIME ZONE|13|~|6|~|~", "LTS|TIMESTAMP(6)|11|~|6|~|~"};
    // The interval expressions get the widest precision, 9, as nothing in them says less. HEXTORAW
    // gives the largest RAW and not one of the length of its argument.
    QTest::newRow("binary, raw, lob and interval expressions")
        << "SELECT TO_BINARY_DOUBLE(ID) AS BD, 1.5D AS BDL, TO_BINARY_FLOAT(1) AS BF, HEXTORAW('AB') AS R, EMPTY_BLOB() AS B,"
           " INTERVAL '1' DAY AS DS, NUMTOYMINTERVAL(3, 'MONTH') AS YM FROM TY"
        << L{"BD|BINARY_DOUBLE|8|~|~|~|~", "BDL|BINARY_DOUBLE|8|~|~|~|~", "BF|BINARY_FLOAT|4|~|~|~|~", "R|RAW|2000|~|~|~|~",
             "B|BLOB|4000|~|~|~|~", "DS|INTERVAL DAY(9) TO SECOND(9)|11|9|9|~|~", "YM|INTERVAL YEAR(9) TO MONTH|5|9|0|~|~"};
    // A text literal is CHAR of its length, a CAST gives its type.
    QTest::newRow("literals and casts")
        << "SELECT 'abc' AS A, N'x' AS C, CAST('a' AS CHAR(5)) AS D, CAST(NULL AS VARCHAR2(10)) AS E, CAST(1 AS NUMBER(5,2)) AS F,"
           " CAST(ID AS VARCHAR2(7 CHAR)) AS G, 'abc' || 'd' AS H FROM TY"
        << L{"A|CHAR|3|~|~|3|B", "C|NCHAR|2|~|~|1|C", "D|CHAR|5|~|~|5|B", "E|VARCHAR2|10|~|~|10|B", "F|NUMBER|22|5|2|~|~",
             "G|VARCHAR2|28|~|~|7|C", "H|VARCHAR2|4000|~|~|4000|B"};
}

// CREATE TABLE ... AS SELECT gives each column the type, length, precision and scale of its source.
void tst_Oracle::createTableAsKeepsTypes()
{
    QFETCH(QString, select);
    QFETCH(QStringList, expected);
    // The counter lives across the cases, so each gets a table name of its own. A table left
    // behind by a case that failed before its DROP would not stand in the way of the next one.
    static int n = 0;
    const QString table = QStringLiteral("CTAS_%1").arg(++n);
    // Run by the helper for statements outside a comparison; the CREATE commits. The dictionary is
    // then read for the table's columns, in their order.
    exec(*m_c, QStringLiteral("CREATE TABLE %1 AS %2").arg(table, select));
    const QStringList got = rows(*m_c, QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
                                                      "CHAR_LENGTH, CHAR_USED FROM USER_TAB_COLUMNS WHERE TABLE_NAME = '%1' "
                                                      "ORDER BY COLUMN_ID").arg(table));
    // Dropped before the comparison, because a failing QCOMPARE leaves the function at that point.
    exec(*m_c, QStringLiteral("DROP TABLE %1").arg(table));
    // CHAR_LENGTH is 0 in the dictionary for columns without one; shown here as NULL.
    QStringList cleaned;
    // The loop takes a copy of each row, since replace() changes the string. A number column ends
    // in a character length of 0 and a NULL unit, which becomes two NULLs: "ID|NUMBER|22|5|0|0|~"
    // turns into "ID|NUMBER|22|5|0|~|~". The scale 0 stays, as the text searched for has to be
    // followed by NULL.
    for (QString r : got)
        cleaned << r.replace(QLatin1String("|0|~"), QLatin1String("|~|~"));
    QCOMPARE(cleaned.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

// Deep nesting of one construct: within the limit it runs, far beyond it the statement gets an
// Oracle error instead of overflowing the stack.
static QString nested(const QString &head, const QString &open, const QString &core, const QString &close, int depth,
                      const QString &tail = {})
{
    // Builds head, depth times the opening, the core, depth times the closing and the tail. With
    // "SELECT ", "(", "1", ")", 2 and " FROM DUAL" the result is SELECT ((1)) FROM DUAL. An empty
    // closing text makes a chain of prefixes, such as NOT NOT.
    return head + open.repeated(depth) + core + close.repeated(depth) + tail;
}

void tst_Oracle::nesting_data()
{
    // The expected text is the joined result. A statement without rows, such as an INSERT or a
    // CREATE TABLE, gives the empty string when it succeeds.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    const QString tooDeep = QStringLiteral("ERR ORA-00036: maximum number of recursive SQL levels (100) exceeded");
    // SQLite's own parser takes less nesting than the translator: 20 levels of anything run.
    for (int depth : {20, 150, 5000}) {
        // Only the depth 20 has to run. 150 is beyond the limit of 100 by a little and 5000 by
        // far; the last one is there for the stack, because a parser that descends before it
        // counts would crash on it.
        const bool ok = depth < 50;
        const QByteArray d = QByteArray::number(depth);
        QTest::newRow("parentheses " + d) << nested("SELECT ", "(", "1", ")", depth, " FROM DUAL") << (ok ? "1" : tooDeep);
        QTest::newRow("parentheses in where " + d)
            << nested("SELECT COUNT(*) FROM T WHERE ", "(", "ID > 5", ")", depth) << (ok ? "5" : tooDeep);
        // Twice the depth gives an even number of NOTs, so they cancel out and the count is that
        // of ID > 5, which is 5 rows. An odd number would turn the condition round.
        QTest::newRow("not " + d) << nested("SELECT COUNT(*) FROM T WHERE ", "NOT ", "ID > 5", "", depth * 2)
                                  << (ok ? "5" : tooDeep);
        // The signs are written with a blank after each, as two minus signs in a row would start a
        // comment. Their number is even, so the value stays 1.
        QTest::newRow("minus signs " + d) << nested("SELECT ", "- ", "1", "", depth * 2, " FROM DUAL") << (ok ? "1" : tooDeep);
        QTest::newRow("plus signs " + d) << nested("SELECT ", "+ ", "1", "", depth * 2, " FROM DUAL") << (ok ? "1" : tooDeep);
        // A query inside a query costs more levels than a parenthesis, so these shapes use a
        // quarter of the depth: 5, 37 and 1250. The 37 has to be refused already, and the 5 has to
        // run.
        QTest::newRow("inline views " + d)
            << nested("SELECT * FROM ", "(SELECT * FROM ", "DUAL", ")", depth / 4) << (ok ? "X" : tooDeep);
        QTest::newRow("scalar subqueries " + d)
            << nested("SELECT ", "(SELECT ", "1", " FROM DUAL)", depth / 4, " FROM DUAL") << (ok ? "1" : tooDeep);
        // Each level is a full query with its own condition, and the innermost list holds 'X', the
        // one value of DUAL. The row is found only if all five levels work.
        QTest::newRow("in subqueries " + d)
            << nested("SELECT DUMMY FROM DUAL WHERE DUMMY IN ", "(SELECT DUMMY FROM DUAL WHERE DUMMY IN ", "('X')", ")", depth / 4)
            << (ok ? "X" : tooDeep);
        // The innermost argument is -1, and ABS at any depth gives 1, so the result does not
        // depend on how many calls there are.
        QTest::newRow("function arguments " + d) << nested("SELECT ", "ABS(", "-1", ")", depth, " FROM DUAL") << (ok ? "1" : tooDeep);
        QTest::newRow("union members " + d) << nested("SELECT * FROM ", "(", "SELECT 1 FROM DUAL", ")", depth / 4)
                                                << (ok ? "1" : tooDeep);
        QTest::newRow("insert values " + d) << nested("INSERT INTO M (ID) VALUES (", "(", "1", ")", depth, ")")
                                            << (ok ? "" : tooDeep);
        // A CHECK condition is stored with the table, so its nesting is checked when the table is
        // created. The depth is part of the name, which keeps the tables N20, N150 and N5000
        // apart; only the first comes into being.
        QTest::newRow("check constraint " + d)
            << nested("CREATE TABLE N" + d + " (A NUMBER CHECK (", "(", "A > 0", ")", depth, "))") << (ok ? "" : tooDeep);
    }
    // Reads a stored statement from the source tree, so the test needs that tree at run time. If
    // the file cannot be opened, the data function fails at the QVERIFY instead of leaving the
    // case out in silence.
    QFile f(QStringLiteral(VORN_SOURCE_DIR "/fuzz/corpus/embedded/deep-nesting.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QTest::newRow("fuzz finding") << QString::fromUtf8(f.readAll()) << tooDeep;
}

void tst_Oracle::nesting()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    // rows() runs any statement, also an INSERT or a CREATE. The rollback takes back the row of
    // the insert case, so that M is empty for other tests.
    const QStringList got = rows(*m_c, statement);
    exec(*m_c, "ROLLBACK");
    QCOMPARE(got.join(QLatin1Char('|')), expected);
}

// A statement just inside the limit runs on a thread with a small stack, as a non-blocking
// query does on its worker, in this (sanitizer) build too.
void tst_Oracle::nestingFitsAWorkerStack()
{
    // Just inside the translator's limit; SQLite's own parser may still refuse the translation.
    const int levels = 90;
    const QString tooDeep = QStringLiteral("ERR ORA-00036: maximum number of recursive SQL levels (100) exceeded");
    // Each entry is a statement and its answer. For the deep statement the answer is the error
    // itself.
    const std::vector<std::pair<QString, QString>> cases{
        {nested("SELECT ", "(", "1", ")", levels, " FROM DUAL"), "1"},
        {nested("SELECT ", "- ", "1", "", levels, " FROM DUAL"), "1"},
        {nested("SELECT COUNT(*) FROM T WHERE ", "NOT ", "ID > 5", "", levels), "5"},
        {nested("SELECT * FROM ", "(SELECT * FROM ", "DUAL", ")", levels / 4), "X"},
        {nested("SELECT ", "(", "1", ")", levels * 2, " FROM DUAL"), tooDeep},
    };
    QStringList got, expected;
    // The lambda works on the function's own variables by reference. That is sound because this
    // thread does nothing with them, nor with m_c, until wait() has returned. So the connection is
    // used by one thread at a time.
    QThread *t = QThread::create([&] {
        for (const auto &c : cases) {
            const QString r = rows(*m_c, c.first).join(QLatin1Char('|'));
            // A refusal is an allowed answer near the limit, so it is recorded under the name of
            // the expected value, as "1 or refused". Any other text, a wrong value included, is
            // kept as it is and fails the comparison.
            got << (r == tooDeep ? c.second + QStringLiteral(" or refused") : r);
        }
    });
    for (const auto &c : cases)
        expected << c.second + QStringLiteral(" or refused");
    // The size has to be set before start(), as a running thread keeps its stack. Four megabytes
    // is the small stack that the statements have to fit into.
    t->setStackSize(4 * 1024 * 1024);
    t->start();
    // Two minutes at most, given in milliseconds. It also makes sure that the thread has finished
    // writing to got before the list is read here.
    QVERIFY(t->wait(120000));
    delete t;
    // Each answer is its value or the clear refusal, never a crash.
    for (int i = 0; i < got.size(); ++i)
        if (got[i] == cases[size_t(i)].second)
            got[i] += QStringLiteral(" or refused");
    // By now a right value and a refusal have the same form in got, so one comparison of the
    // joined texts covers all cases. A thread that stopped early would leave fewer entries and
    // fail here too.
    QCOMPARE(got.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

// Synonyms that name each other are refused when used, as Oracle does, instead of being followed forever.
// A NOT NULL that existing rows break is refused with the name the new constraint would have had.
void tst_Oracle::notNullOverNullsNamesItsConstraint_data()
{
    // Both statements would make the column NOT NULL while it holds a NULL, one directly and the
    // other by way of DEFAULT ON NULL, which implies it.
    QTest::addColumn<QString>("alter");
    QTest::newRow("default on null") << "ALTER TABLE NN_T MODIFY (N DEFAULT ON NULL 7)";
    QTest::newRow("not null") << "ALTER TABLE NN_T MODIFY (N NOT NULL)";
}

void tst_Oracle::notNullOverNullsNamesItsConstraint()
{
    QFETCH(QString, alter);
    // Both cases use the same table name, so the table has to be gone at the end of each. The
    // CREATE commits and so does the ALTER that follows the insert, which means that a rollback
    // would not clean up.
    exec(*m_c, "CREATE TABLE NN_T (ID NUMBER, N NUMBER)");
    exec(*m_c, "INSERT INTO NN_T VALUES (1, NULL)");
    const QString got = error(*m_c, alter);
    // Read before the DROP, while the column still exists. It must still be nullable, because a
    // refused ALTER may not leave half of its change behind.
    const QString nullable = one(*m_c, "SELECT NULLABLE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'NN_T' AND COLUMN_NAME = 'N'");
    exec(*m_c, "DROP TABLE NN_T");
    // The constraint has no name of its own, so the number in the generated name SYS_C... is left
    // open by the pattern. The rest of the message must match in full, from start to end.
    QVERIFY2(QRegularExpression(QStringLiteral("^ORA-02296: cannot enable \\(SCOTT\\.SYS_C\\d+\\) - null values found$")).match(got).hasMatch(),
             qPrintable(got));
    QCOMPARE(nullable, QStringLiteral("Y"));
}

void tst_Oracle::synonymLoop()
{
    // The first synonym points to a name that does not exist yet. That is allowed, because the
    // target is looked up only when the synonym is used; without it a loop could not be built at
    // all.
    exec(*m_c, "CREATE SYNONYM SYN_A FOR SYN_B");
    exec(*m_c, "CREATE SYNONYM SYN_B FOR SYN_A");
    const QString got = error(*m_c, "SELECT * FROM SYN_A");
    // Both are dropped before the result is compared, so that a failure does not leave the loop in
    // the shared database.
    exec(*m_c, "DROP SYNONYM SYN_A");
    exec(*m_c, "DROP SYNONYM SYN_B");
    QCOMPARE(got, QStringLiteral("ORA-01775: looping chain of synonyms"));
}

// The dictionary shows a user without SELECT ANY its grants, direct and through roles, and
// follows GRANT and REVOKE at once.
void tst_Oracle::dictionaryVisibility()
{
    // VIEWER has CONNECT, a grant on G of its own, and a grant on M through the role R_M. Nothing
    // else of SCOTT, such as the view GV, may appear in its dictionary.
    auto v = m_db->connect(QStringLiteral("viewer"), QStringLiteral("v"));
    const QString q = QStringLiteral("SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' ORDER BY 1");
    QCOMPARE(rows(*v, q), (L{"G", "M"}));
    QCOMPARE(rows(*v, "SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'SCOTT' ORDER BY 1"), (L{"G", "M"}));
    // Any privilege on an object makes it visible, not only SELECT. The grant comes from m_c while
    // the session of VIEWER stays open, so the next query must see it without a new login.
    exec(*m_c, "GRANT UPDATE ON T TO VIEWER");
    QCOMPARE(rows(*v, q), (L{"G", "M", "T"}));
    exec(*m_c, "REVOKE UPDATE ON T FROM VIEWER");
    // Takes the privilege from the role and not from the user. M disappears for VIEWER all the
    // same, as it was visible only by way of the role.
    exec(*m_c, "REVOKE SELECT ON M FROM R_M");
    QCOMPARE(rows(*v, q), (L{"G"}));
    // Gives the role back what kSchema granted it, so that the shared database is left as it was
    // found.
    exec(*m_c, "GRANT SELECT ON M TO R_M");
}

// An empty value bound as a CLOB is an empty LOB (EMPTY_CLOB), not NULL; bound as text it is NULL.
void tst_Oracle::emptyLobBinds_data()
{
    // The parameter type travels through the data table as an int and is turned back into
    // oda::ParamType in the test. The expected text says whether the stored value is a LOB or NULL
    // and gives its length, which is NULL for the latter.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text as CLOB") << int(oda::ParamType::Clob) << QVariant(QString()) << "lob|0";
    QTest::newRow("empty text as CLOB, not null text") << int(oda::ParamType::Clob) << QVariant(QStringLiteral("")) << "lob|0";
    // A QVariant without any value is NULL for a CLOB too. Only a text that is there and empty
    // makes an empty LOB, as the two cases above expect.
    QTest::newRow("NULL as CLOB") << int(oda::ParamType::Clob) << QVariant() << "null|~";
    QTest::newRow("text as CLOB") << int(oda::ParamType::Clob) << QVariant(QStringLiteral("abc")) << "lob|3";
    // The same empty text as in the first case. The declared type alone decides that it ends as
    // NULL here, following the rule that empty text is NULL.
    QTest::newRow("empty text as VARCHAR2") << int(oda::ParamType::String) << QVariant(QString()) << "null|~";
    QTest::newRow("empty text, type unknown") << int(oda::ParamType::Unknown) << QVariant(QStringLiteral("")) << "null|~";
}

void tst_Oracle::emptyLobBinds()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // Uses the statement interface directly, because the type of the bind has to be set, and the
    // helper that takes pairs of a name and a value leaves no place for it.
    auto st = m_c->createStatement();
    st->prepare(QStringLiteral("INSERT INTO TY (ID, BODY) VALUES (1, :B)"));
    std::vector<oda::BindParam> p(1);
    // The name is given without the colon that it has in the statement.
    p[0].name = QStringLiteral("B");
    p[0].type = oda::ParamType(type);
    p[0].value = value;
    st->execute(p);
    // Both facts come from one row: whether BODY is NULL, and its length. An empty LOB gives
    // lob|0, whereas NULL gives null|~.
    const QString got = one(*m_c, "SELECT CASE WHEN BODY IS NULL THEN 'null' ELSE 'lob' END, DBMS_LOB.GETLENGTH(BODY) FROM TY");
    // Takes the row back before the comparison, so each case finds TY without the row of the one
    // before, and one() reads the right row.
    error(*m_c, QStringLiteral("ROLLBACK"));
    QCOMPARE(got, expected);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The generated moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_Oracle)
#include "tst_oracle.moc"
