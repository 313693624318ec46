// SELECT generation of the query builder: exact lines in both notations for each kind of
// statement, and every generated statement run on the embedded database for its rows.
#include "querybuilder/QueryBldSql.h"

#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QtTest>
#include <algorithm>
#include <tuple>

// Describes query diagrams as TQBSqlInput values, turns them into SELECT statements with
// GenerateOracleSql and GenerateAnsiSql, and compares text, rows or the refusal message. TIn
// builds the inputs, and the data functions hand them to the test functions through Qt's data
// table, which is why the type is declared to the meta system here. The rows come from one
// database that initTestCase creates from kScript before the tests start, and they are read
// through a single session shared by the tests. Since the expected rows are traced from that
// script, a change to its data has to be carried into them.
Q_DECLARE_METATYPE(TQBSqlInput)

namespace {

// The data is chosen so that each join type gives different rows. Departments 20 and 40 have no
// employees and NOBODY has no department, so left, right and full joins of DEPT and EMP all
// differ. KING has no manager, and SHIP 101 has a null LINE_NO that matches no order line.
// Employees are inserted after their managers because MGR references EMP itself. SHOP grants
// SELECT on PRODUCTS so that the session of QB can read it. Q holds 7 and the table whose name
// contains quotes holds 42, which tells the two apart.
const char *kScript = R"(
CREATE USER QB IDENTIFIED BY qb;
GRANT CONNECT, RESOURCE TO QB;
CREATE USER SHOP IDENTIFIED BY shop;
GRANT CONNECT, RESOURCE TO SHOP;
CREATE TABLE QB.DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14) NOT NULL);
CREATE TABLE QB.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10) NOT NULL, SAL NUMBER,
  MGR NUMBER(4) REFERENCES QB.EMP, DEPTNO NUMBER(2) REFERENCES QB.DEPT);
CREATE TABLE QB.ORD (ORDER_ID NUMBER, LINE_NO NUMBER, PRIMARY KEY (ORDER_ID, LINE_NO));
CREATE TABLE QB.SHIP (ID NUMBER, ORDER_ID NUMBER, LINE_NO NUMBER,
  FOREIGN KEY (ORDER_ID, LINE_NO) REFERENCES QB.ORD);
CREATE TABLE QB."Mixed Case" ("order" NUMBER, "Name" VARCHAR2(10));
CREATE TABLE SHOP.PRODUCTS (PRODUCT_ID NUMBER PRIMARY KEY, NAME VARCHAR2(20));
GRANT SELECT ON SHOP.PRODUCTS TO QB;
INSERT INTO QB.DEPT VALUES (10, 'ACCOUNTING');
INSERT INTO QB.DEPT VALUES (20, 'RESEARCH');
INSERT INTO QB.DEPT VALUES (30, 'SALES');
INSERT INTO QB.DEPT VALUES (40, 'OPERATIONS');
INSERT INTO QB.EMP VALUES (1, 'KING', 5000, NULL, 10);
INSERT INTO QB.EMP VALUES (2, 'BLAKE', 2850, 1, 30);
INSERT INTO QB.EMP VALUES (3, 'CLARK', 2450, 1, 10);
INSERT INTO QB.EMP VALUES (4, 'ALLEN', 1600, 2, 30);
INSERT INTO QB.EMP VALUES (5, 'NOBODY', 1000, 1, NULL);
INSERT INTO QB.ORD VALUES (7, 1);
INSERT INTO QB.ORD VALUES (7, 2);
INSERT INTO QB.SHIP VALUES (100, 7, 2);
INSERT INTO QB.SHIP VALUES (101, 7, NULL);
INSERT INTO QB."Mixed Case" VALUES (1, 'one');
INSERT INTO QB."Mixed Case" VALUES (2, 'two');
INSERT INTO SHOP.PRODUCTS VALUES (1, 'Lamp');
CREATE TABLE QB.PROJ (PROJ_ID NUMBER PRIMARY KEY, EMPNO NUMBER(4) REFERENCES QB.EMP, LEAD NUMBER(4));
INSERT INTO QB.PROJ VALUES (1, 1, 1);
INSERT INTO QB.PROJ VALUES (2, 2, 3);
INSERT INTO QB.PROJ VALUES (3, NULL, 4);
INSERT INTO QB.PROJ VALUES (4, 4, 4);
CREATE TABLE QB."odd t$1#" ("col one" NUMBER, "x$#" VARCHAR2(5));
INSERT INTO QB."odd t$1#" VALUES (1, 'a');
INSERT INTO QB."odd t$1#" VALUES (2, 'b');
CREATE TABLE QB.Q (ID NUMBER);
INSERT INTO QB.Q VALUES (7);
CREATE TABLE QB."""Q""" (ID NUMBER);
INSERT INTO QB."""Q""" VALUES (42);
COMMIT;
)";

// Builds an input from short descriptions.
struct TIn
{
    TQBSqlInput In;
    // The tests log in as QB, so its tables need no owner in front; any other owner gives a prefix
    // such as SHOP. with the dot included.
    TIn()
    {
        In.SchemaPrefix = [](const QString &owner) {
            return owner == QLatin1String("QB") || owner.isEmpty() ? QString() : owner + QLatin1Char('.');
        };
    }
    // The order of these calls numbers the tables from 0, and join() and col() refer to them by
    // that number.
    TIn &table(const QString &name, const QString &alias = QString(), const QString &owner = QStringLiteral("QB"))
    {
        In.Tables.push_back({owner, name, alias});
        return *this;
    }
    // In each pair the first column belongs to the master and the second to the detail: join(2, 0,
    // type, kMgr) gives M.EMPNO = E.MGR when table 2 is M and table 0 is E.
    TIn &join(int master, int detail, TJoinType type, const QList<TQBSqlPair> &pairs)
    {
        In.Joins.push_back({master, detail, type, pairs});
        return *this;
    }
    // The order of calls is the grid order, which the select list and the sort follow. Settings
    // not given here are added by chaining agg(), alias() or unselected() directly after it.
    TIn &col(int table, const QString &column, const QString &sort = QString(), const QString &where = QString())
    {
        TQBSqlRow r;
        r.Table = table;
        r.Column = column;
        r.Sort = sort;
        r.Where = where;
        In.Rows.push_back(r);
        return *this;
    }
    // The last row's other settings.
    TIn &agg(const QString &aggregation, const QString &having = QString())
    {
        // Needs a col() call before it, since back() on an empty list is undefined. The
        // aggregation is given with its opening parenthesis, as in SUM( for SUM(E.SAL).
        In.Rows.back().Aggregation = aggregation;
        In.Rows.back().Having = having;
        return *this;
    }
    TIn &alias(const QString &columnAlias)
    {
        In.Rows.back().ColumnAlias = columnAlias;
        return *this;
    }
    TIn &unselected()
    {
        In.Rows.back().Selected = false;
        return *this;
    }
    TIn &expanded()
    {
        In.ExpandSelectList = true;
        return *this;
    }
    // Returns a copy, so a chain on a temporary can be kept. The data rows still convert by name,
    // because their << deduces the type of its operand and that has to match the column's type.
    operator TQBSqlInput() const { return In; }
};

const QList<TQBSqlPair> kDeptNo{{QStringLiteral("DEPTNO"), QStringLiteral("DEPTNO")}};
const QList<TQBSqlPair> kMgr{{QStringLiteral("EMPNO"), QStringLiteral("MGR")}};

// DEPT is table 0 and the master, EMP is table 1 and the detail, so tables chained on afterwards
// start at 2. The type is seen from the master: a left join keeps departments, a right join keeps
// employees.
TIn deptEmp(TJoinType type)
{
    return TIn().table(QStringLiteral("DEPT"), QStringLiteral("D")).table(QStringLiteral("EMP"), QStringLiteral("E")).join(0, 1, type, kDeptNo);
}

} // namespace

class TestQueryBldSql : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> FDir;
    // Declared after FDir, so it is destroyed first even if cleanupTestCase has not released it;
    // the database lies in that folder.
    std::unique_ptr<oda::TOraSession> FSession;

    // The rows as "a|b" texts, sorted unless the statement orders them.
    QStringList run(const QStringList &lines, bool ordered)
    {
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        q.SetSQL(lines);
        q.Open();
        QStringList rows;
        while (!q.Eof()) {
            QStringList values;
            // A null is spelled out so that an outer join's missing side differs from an empty
            // text.
            for (int i = 0; i < q.FieldCount(); ++i)
                values << (q.Fields(i)->IsNull() ? QStringLiteral("null") : q.Fields(i)->AsString());
            rows << values.join(u'|');
            q.Next();
        }
        q.Close();
        // Rows without an ORDER BY may come in any order, so expected lists for them must be
        // written already sorted. Capitals sort before small letters, which puts null|NOBODY
        // behind SALES|BLAKE.
        if (!ordered)
            rows.sort();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FDir = std::make_unique<vorntest::ScratchDir>();
        // Set before CreateDatabase, so that QBDB is made under the scratch directory.
        oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(QStringLiteral("QBDB"), QString::fromUtf8(kScript));
        } catch (const oda::EOraError &e) {
            // A failure in initTestCase keeps Qt from running the test functions, so a broken
            // script shows up here once and not as a failure of each statement.
            QFAIL(qPrintable(e.Message()));
        }
        FSession = std::make_unique<oda::TOraSession>();
        FSession->SetDriverKind(QStringLiteral("embedded"));
        FSession->SetServer(QStringLiteral("QBDB"));
        // The login must stay the owner that SchemaPrefix leaves out, or the unprefixed table
        // names would no longer resolve to the script's tables.
        FSession->SetUsername(QStringLiteral("QB"));
        FSession->SetPassword(QStringLiteral("qb"));
        FSession->Connect();
    }
    void cleanupTestCase() { FSession.reset(); }

    void generates_data()
    {
        QTest::addColumn<TQBSqlInput>("input");
        QTest::addColumn<QStringList>("oracle"); // empty: the notation refuses the statement
        QTest::addColumn<QStringList>("ansi");
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<QStringList>("rows");
        using L = QStringList;
        const QString D = QStringLiteral("D"), E = QStringLiteral("E");

        // The (+) stands on the side that may be missing, here DEPT. NOBODY therefore stays with a
        // null department, while RESEARCH and OPERATIONS drop out.
        QTest::newRow("right outer join (the nullable detail key)")
            << TQBSqlInput(deptEmp(jtRightOuterJoin).col(0, "DNAME").col(1, "ENAME", "ASC"))
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D, EMP E", "WHERE D.DEPTNO (+) = E.DEPTNO", "ORDER BY E.ENAME ASC"}
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D", "RIGHT OUTER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)",
                 "ORDER BY E.ENAME ASC"}
            << true << L{"SALES|ALLEN", "SALES|BLAKE", "ACCOUNTING|CLARK", "ACCOUNTING|KING", "null|NOBODY"};
        // The blank after SELECT and after each comma belongs to the expected line, as the lines
        // are compared exactly.
        QTest::newRow("expanded select list")
            << TQBSqlInput(deptEmp(jtRightOuterJoin).col(0, "DNAME").col(1, "ENAME", "ASC").expanded())
            << L{"SELECT ", "  D.DNAME, ", "  E.ENAME", "FROM DEPT D, EMP E", "WHERE D.DEPTNO (+) = E.DEPTNO",
                 "ORDER BY E.ENAME ASC"}
            << L{"SELECT ", "  D.DNAME, ", "  E.ENAME", "FROM DEPT D", "RIGHT OUTER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)",
                 "ORDER BY E.ENAME ASC"}
            << true << L{"SALES|ALLEN", "SALES|BLAKE", "ACCOUNTING|CLARK", "ACCOUNTING|KING", "null|NOBODY"};
        // Without an alias the table name itself qualifies the columns. SAL filters but is not
        // shown: 5000, 2850 and 2450 pass, 1600 and 1000 do not.
        QTest::newRow("no join, no alias, a condition on an unselected column")
            << TQBSqlInput(TIn().table("EMP").col(0, "ENAME").col(0, "SAL", {}, "> 2000").unselected())
            << L{"SELECT EMP.ENAME", "FROM EMP", "WHERE (EMP.SAL > 2000)"}
            << L{"SELECT EMP.ENAME", "FROM EMP", "WHERE (EMP.SAL > 2000)"} << false << L{"BLAKE", "CLARK", "KING"};
        QTest::newRow("inner join")
            << TQBSqlInput(deptEmp(jtInnerJoin).col(0, "DNAME").col(1, "ENAME"))
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D, EMP E", "WHERE D.DEPTNO = E.DEPTNO"}
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D", "INNER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)"} << false
            << L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "SALES|ALLEN", "SALES|BLAKE"};
        QTest::newRow("left outer join keeps the master's rows")
            << TQBSqlInput(deptEmp(jtLeftOuterJoin).col(0, "DNAME").col(1, "ENAME"))
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D, EMP E", "WHERE D.DEPTNO = E.DEPTNO (+)"}
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D", "LEFT OUTER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)"} << false
            << L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "OPERATIONS|null", "RESEARCH|null", "SALES|ALLEN", "SALES|BLAKE"};
        // The empty first list tells generates() that the Oracle notation must throw, as (+)
        // cannot mark both sides.
        QTest::newRow("full outer join: ANSI only")
            << TQBSqlInput(deptEmp(jtFullOuterJoin).col(0, "DNAME").col(1, "ENAME")) << L{}
            << L{"SELECT D.DNAME, E.ENAME", "FROM DEPT D", "FULL OUTER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)"} << false
            << L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "OPERATIONS|null", "RESEARCH|null", "SALES|ALLEN", "SALES|BLAKE",
                 "null|NOBODY"};
        // The Oracle form lists the tables in input order, while the ANSI form has to begin with
        // DEPT, the master of the first join. Manager is quoted for its small letters. KING lacks
        // a manager and NOBODY a department, so neither appears.
        QTest::newRow("two joins to one table")
            << TQBSqlInput(TIn().table("EMP", E).table("DEPT", D).table("EMP", "M")
                               .join(1, 0, jtInnerJoin, kDeptNo).join(2, 0, jtInnerJoin, kMgr)
                               .col(0, "ENAME").col(1, "DNAME").col(2, "ENAME").alias("Manager"))
            << L{"SELECT E.ENAME, D.DNAME, M.ENAME \"Manager\"", "FROM EMP E, DEPT D, EMP M", "WHERE D.DEPTNO = E.DEPTNO",
                 "AND M.EMPNO = E.MGR"}
            << L{"SELECT E.ENAME, D.DNAME, M.ENAME \"Manager\"", "FROM DEPT D", "INNER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)",
                 "INNER JOIN EMP M ON ( M.EMPNO = E.MGR)"}
            << false << L{"ALLEN|SALES|BLAKE", "BLAKE|SALES|KING", "CLARK|ACCOUNTING|KING"};
        // When EMP M is added, both D and E are already in the FROM clause, so its second
        // condition goes into the same ON as an extra AND line rather than a new join. The Oracle
        // form puts the two conditions on E first, although the input gives one of them last. Only
        // ALLEN with BLAKE and CLARK with KING share a department with their manager.
        QTest::newRow("a table joined to two before it")
            << TQBSqlInput(TIn().table("DEPT", D).table("EMP", E).table("EMP", "M")
                               .join(0, 1, jtInnerJoin, kDeptNo).join(0, 2, jtInnerJoin, kDeptNo).join(2, 1, jtInnerJoin, kMgr)
                               .col(1, "ENAME").col(2, "ENAME"))
            << L{"SELECT E.ENAME, M.ENAME", "FROM DEPT D, EMP E, EMP M", "WHERE D.DEPTNO = E.DEPTNO", "AND M.EMPNO = E.MGR",
                 "AND D.DEPTNO = M.DEPTNO"}
            << L{"SELECT E.ENAME, M.ENAME", "FROM DEPT D", "INNER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)",
                 "INNER JOIN EMP M ON ( D.DEPTNO = M.DEPTNO)", "  AND ( M.EMPNO = E.MGR)"}
            << false << L{"ALLEN|BLAKE", "CLARK|KING"};
        QTest::newRow("composite foreign key")
            << TQBSqlInput(TIn().table("ORD", "O").table("SHIP", "S")
                               .join(0, 1, jtInnerJoin, {{"ORDER_ID", "ORDER_ID"}, {"LINE_NO", "LINE_NO"}})
                               .col(1, "ID").col(0, "LINE_NO"))
            << L{"SELECT S.ID, O.LINE_NO", "FROM ORD O, SHIP S", "WHERE O.ORDER_ID = S.ORDER_ID", "AND O.LINE_NO = S.LINE_NO"}
            << L{"SELECT S.ID, O.LINE_NO", "FROM ORD O", "INNER JOIN SHIP S ON ( O.ORDER_ID = S.ORDER_ID AND O.LINE_NO = S.LINE_NO)"}
            << false << L{"100|2"};
        // DNAME is the one selected column without an aggregation, so it alone is grouped. HAVING
        // and ORDER BY repeat the SUM expression instead of its alias. ACCOUNTING has 5000 + 2450
        // = 7450 and passes; SALES has 2850 + 1600 = 4450 and is dropped. The star inside COUNT
        // takes no table alias.
        QTest::newRow("aggregates with GROUP BY and HAVING")
            << TQBSqlInput(deptEmp(jtInnerJoin).col(0, "DNAME").col(1, "SAL", "DESC").agg("SUM(", "> 5000").alias("Total")
                               .col(1, "*").agg("COUNT("))
            << L{"SELECT D.DNAME, SUM(E.SAL) \"Total\", COUNT(*)", "FROM DEPT D, EMP E", "WHERE D.DEPTNO = E.DEPTNO",
                 "GROUP BY D.DNAME", "HAVING (SUM(E.SAL) > 5000)", "ORDER BY SUM(E.SAL) DESC"}
            << L{"SELECT D.DNAME, SUM(E.SAL) \"Total\", COUNT(*)", "FROM DEPT D", "INNER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)",
                 "GROUP BY D.DNAME", "HAVING (SUM(E.SAL) > 5000)", "ORDER BY SUM(E.SAL) DESC"}
            << true << L{"ACCOUNTING|7450|2"};
        // The condition goes to WHERE and not to HAVING, so it picks rows before the sum: 5000 +
        // 2850 + 2450 = 10300.
        QTest::newRow("a condition on an aggregated column filters rows")
            << TQBSqlInput(TIn().table("EMP", E).col(0, "SAL", {}, "> 2000").agg("SUM("))
            << L{"SELECT SUM(E.SAL)", "FROM EMP E", "WHERE (E.SAL > 2000)"}
            << L{"SELECT SUM(E.SAL)", "FROM EMP E", "WHERE (E.SAL > 2000)"} << false << L{"10300"};
        // EMPNO < 5 leaves out NOBODY, whose null DEPTNO would make the result depend on where
        // nulls are sorted.
        QTest::newRow("sort orders in grid order")
            << TQBSqlInput(TIn().table("EMP", E).col(0, "DEPTNO", "DESC").col(0, "ENAME", "ASC").col(0, "EMPNO", {}, "< 5"))
            << L{"SELECT E.DEPTNO, E.ENAME, E.EMPNO", "FROM EMP E", "WHERE (E.EMPNO < 5)", "ORDER BY E.DEPTNO DESC, E.ENAME ASC"}
            << L{"SELECT E.DEPTNO, E.ENAME, E.EMPNO", "FROM EMP E", "WHERE (E.EMPNO < 5)", "ORDER BY E.DEPTNO DESC, E.ENAME ASC"}
            << true << L{"30|ALLEN|4", "30|BLAKE|2", "10|CLARK|3", "10|KING|1"};
        // AND binds tighter than OR. Without the parentheses the statement would mean SAL > 4000,
        // or else department 30, and KING of department 10 would come back too.
        QTest::newRow("an OR in one condition stays inside it")
            << TQBSqlInput(TIn().table("EMP", E).col(0, "ENAME").col(0, "SAL", {}, "> 4000 OR 1 = 1").unselected()
                               .col(0, "DEPTNO", {}, "= 30").unselected())
            << L{"SELECT E.ENAME", "FROM EMP E", "WHERE (E.SAL > 4000 OR 1 = 1)", "AND (E.DEPTNO = 30)"}
            << L{"SELECT E.ENAME", "FROM EMP E", "WHERE (E.SAL > 4000 OR 1 = 1)", "AND (E.DEPTNO = 30)"} << false
            << L{"ALLEN", "BLAKE"};
        // The small letters, the blank and the reserved words order and select each need quotes,
        // wherever the name is used.
        QTest::newRow("quoted names and aliases")
            << TQBSqlInput(TIn().table("Mixed Case", "mc").col(0, "Name").alias("select").col(0, "order", "DESC"))
            << L{"SELECT \"mc\".\"Name\" \"select\", \"mc\".\"order\"", "FROM \"Mixed Case\" \"mc\"",
                 "ORDER BY \"mc\".\"order\" DESC"}
            << L{"SELECT \"mc\".\"Name\" \"select\", \"mc\".\"order\"", "FROM \"Mixed Case\" \"mc\"",
                 "ORDER BY \"mc\".\"order\" DESC"}
            << true << L{"two|2", "one|1"};
        // P.* yields PRODUCT_ID and NAME after the separately selected NAME, hence Lamp|1|Lamp.
        QTest::newRow("another owner's table")
            << TQBSqlInput(TIn().table("PRODUCTS", "P", "SHOP").col(0, "NAME").col(0, "*"))
            << L{"SELECT P.NAME, P.*", "FROM SHOP.PRODUCTS P"}
            << L{"SELECT P.NAME, P.*", "FROM SHOP.PRODUCTS P"} << false << L{"Lamp|1|Lamp"};
        // The ANSI form needs an explicit CROSS JOIN for ORD. As its join condition sits in ON,
        // the condition on ENAME opens the WHERE there but follows with AND in the Oracle form.
        // KING's one row meets both order lines.
        QTest::newRow("a table joined to nothing")
            << TQBSqlInput(deptEmp(jtInnerJoin).table("ORD", "O").col(0, "DNAME").col(2, "LINE_NO").col(1, "ENAME", {}, "= 'KING'").unselected())
            << L{"SELECT D.DNAME, O.LINE_NO", "FROM DEPT D, EMP E, ORD O", "WHERE D.DEPTNO = E.DEPTNO", "AND (E.ENAME = 'KING')"}
            << L{"SELECT D.DNAME, O.LINE_NO", "FROM DEPT D", "INNER JOIN EMP E ON ( D.DEPTNO = E.DEPTNO)", "CROSS JOIN ORD O",
                 "WHERE (E.ENAME = 'KING')"}
            << false << L{"ACCOUNTING|1", "ACCOUNTING|2"};
        // The manager's window EP is the master although it was placed second. The right join
        // keeps the detail E, so KING stays with a null boss.
        QTest::newRow("self-reference through a second window")
            << TQBSqlInput(TIn().table("EMP", E).table("EMP", "EP").join(1, 0, jtRightOuterJoin, kMgr)
                               .col(0, "ENAME").col(1, "ENAME").alias("BOSS"))
            << L{"SELECT E.ENAME, EP.ENAME BOSS", "FROM EMP E, EMP EP", "WHERE EP.EMPNO (+) = E.MGR"}
            << L{"SELECT E.ENAME, EP.ENAME BOSS", "FROM EMP EP", "RIGHT OUTER JOIN EMP E ON ( EP.EMPNO = E.MGR)"} << false
            << L{"ALLEN|BLAKE", "BLAKE|KING", "CLARK|KING", "KING|null", "NOBODY|KING"};
        // E is already in the FROM clause when DEPT is added, so D RIGHT JOIN E has to be written
        // as a LEFT JOIN of D, with the sides inside ON unchanged. Keeping RIGHT would preserve
        // all departments instead of the employees. NOBODY stays with a null department, and KING
        // is removed by the inner join to his manager.
        QTest::newRow("the right join written from the other side")
            << TQBSqlInput(TIn().table("EMP", E).table("DEPT", D).table("EMP", "M")
                               .join(2, 0, jtInnerJoin, kMgr).join(1, 0, jtRightOuterJoin, kDeptNo)
                               .col(0, "ENAME").col(1, "DNAME"))
            << L{"SELECT E.ENAME, D.DNAME", "FROM EMP E, DEPT D, EMP M", "WHERE M.EMPNO = E.MGR", "AND D.DEPTNO (+) = E.DEPTNO"}
            << L{"SELECT E.ENAME, D.DNAME", "FROM EMP M", "INNER JOIN EMP E ON ( M.EMPNO = E.MGR)",
                 "LEFT OUTER JOIN DEPT D ON ( D.DEPTNO = E.DEPTNO)"}
            << false << L{"ALLEN|SALES", "BLAKE|SALES", "CLARK|ACCOUNTING", "NOBODY|null"};
    }
    void generates()
    {
        QFETCH(TQBSqlInput, input);
        QFETCH(QStringList, oracle);
        QFETCH(QStringList, ansi);
        QFETCH(bool, ordered);
        QFETCH(QStringList, rows);
        const QStringList gotAnsi = GenerateAnsiSql(input);
        QCOMPARE(gotAnsi, ansi);
        QCOMPARE(run(gotAnsi, ordered), rows);
        // An empty expected text stands for a refusal: the row passes only if EErrorMessage is
        // thrown. Otherwise the Oracle statement must return the same rows as the ANSI one.
        if (oracle.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, GenerateOracleSql(input));
        } else {
            const QStringList gotOracle = GenerateOracleSql(input);
            QCOMPARE(gotOracle, oracle);
            QCOMPARE(run(gotOracle, ordered), rows);
        }
    }

    // Both notations of one diagram return the rows the diagram means.
    void sameRowsInBothNotations_data()
    {
        QTest::addColumn<TQBSqlInput>("input");
        QTest::addColumn<bool>("oracleRefused"); // a full join has no (+) form
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<QStringList>("rows");
        using L = QStringList;
        const QString D = QStringLiteral("D"), E = QStringLiteral("E"), P = QStringLiteral("P");
        const QList<TQBSqlPair> projEmp{{QStringLiteral("EMPNO"), QStringLiteral("EMPNO")}};
        // Joining PROJ on EMPNO and on LEAD at once leaves projects 1 and 4, where both columns
        // name the same employee. Project 2 has 2 and 3, and project 3 has a null EMPNO.
        const QList<TQBSqlPair> projLead{{QStringLiteral("EMPNO"), QStringLiteral("LEAD")}};
        const QList<TQBSqlPair> kOrdShip{{QStringLiteral("ORDER_ID"), QStringLiteral("ORDER_ID")},
                                         {QStringLiteral("LINE_NO"), QStringLiteral("LINE_NO")}};
        // The rows differ by join type alone, and the refusal flag is derived from the type, so
        // only the full join expects the Oracle generator to throw.
        for (auto [name, type, rows] : std::initializer_list<std::tuple<const char *, TJoinType, L>>{
                 {"two tables, inner", jtInnerJoin, L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "SALES|ALLEN", "SALES|BLAKE"}},
                 {"two tables, left", jtLeftOuterJoin,
                  L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "OPERATIONS|null", "RESEARCH|null", "SALES|ALLEN", "SALES|BLAKE"}},
                 {"two tables, right", jtRightOuterJoin,
                  L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "SALES|ALLEN", "SALES|BLAKE", "null|NOBODY"}},
                 {"two tables, full", jtFullOuterJoin,
                  L{"ACCOUNTING|CLARK", "ACCOUNTING|KING", "OPERATIONS|null", "RESEARCH|null", "SALES|ALLEN", "SALES|BLAKE",
                    "null|NOBODY"}}})
            QTest::newRow(name) << TQBSqlInput(deptEmp(type).col(0, "DNAME").col(1, "ENAME")) << (type == jtFullOuterJoin)
                                << false << rows;
        // An outer join and an inner join into one table: the inner condition holds for the
        // rows, as its unmarked condition does in the Oracle form.
        QTest::newRow("three tables, an inner join beside an outer one into the same table")
            << TQBSqlInput(deptEmp(jtRightOuterJoin).table("PROJ", P).join(1, 2, jtRightOuterJoin, projEmp)
                               .join(1, 2, jtInnerJoin, projLead).col(0, "DNAME").col(1, "ENAME").col(2, "PROJ_ID"))
            << false << false << L{"ACCOUNTING|KING|1", "SALES|ALLEN|4"};
        // Both conditions have to hold for a match, and an employee without one is kept. BLAKE
        // belongs to project 2 but does not lead it, and CLARK leads it without being its EMPNO,
        // so both get null.
        QTest::newRow("two outer joins of one kind into the same table")
            << TQBSqlInput(TIn().table("EMP", E).table("PROJ", P).join(0, 1, jtLeftOuterJoin, projEmp)
                               .join(0, 1, jtLeftOuterJoin, projLead).col(0, "ENAME").col(1, "PROJ_ID"))
            << false << false << L{"ALLEN|4", "BLAKE|null", "CLARK|null", "KING|1", "NOBODY|null"};
        // The inner join takes away what the right join kept: NOBODY has no project and
        // disappears, as does CLARK.
        QTest::newRow("three tables, right then inner")
            << TQBSqlInput(deptEmp(jtRightOuterJoin).table("PROJ", P).join(1, 2, jtInnerJoin, projEmp)
                               .col(0, "DNAME").col(1, "ENAME").col(2, "PROJ_ID"))
            << false << false << L{"ACCOUNTING|KING|1", "SALES|ALLEN|4", "SALES|BLAKE|2"};
        // deptEmp() supplies tables 0 and 1, so M is 2 and PROJ is 3. KING has project 1 but no
        // manager, which removes his row.
        QTest::newRow("four tables, a chain with a self join")
            << TQBSqlInput(deptEmp(jtInnerJoin).table("EMP", "M").table("PROJ", P)
                               .join(2, 1, jtInnerJoin, kMgr).join(1, 3, jtInnerJoin, projEmp)
                               .col(0, "DNAME").col(1, "ENAME").col(2, "ENAME").alias("BOSS").col(3, "PROJ_ID"))
            << false << false << L{"SALES|ALLEN|BLAKE|4", "SALES|BLAKE|KING|2"};
        // Marked as unordered despite its sort, because BLAKE, CLARK and NOBODY tie on KING and
        // may come in any order.
        QTest::newRow("a table twice with aliases")
            << TQBSqlInput(TIn().table("EMP", E).table("EMP", "E1").join(1, 0, jtInnerJoin, kMgr)
                               .col(0, "ENAME").col(1, "ENAME", "ASC"))
            << false << false << L{"ALLEN|BLAKE", "BLAKE|KING", "CLARK|KING", "NOBODY|KING"};
        QTest::newRow("composite key")
            << TQBSqlInput(TIn().table("ORD", "O").table("SHIP", "S").join(0, 1, jtLeftOuterJoin, kOrdShip)
                               .col(0, "LINE_NO").col(1, "ID"))
            << false << false << L{"1|null", "2|100"};
        // The two columns have no foreign key between them; product 1 simply meets employee 1,
        // which shows a prefixed and an unprefixed table in one join.
        QTest::newRow("another owner")
            << TQBSqlInput(TIn().table("PRODUCTS", P, "SHOP").table("EMP", E)
                               .join(0, 1, jtLeftOuterJoin, {{"PRODUCT_ID", "EMPNO"}}).col(0, "NAME").col(1, "ENAME"))
            << false << false << L{"Lamp|KING"};
        QTest::newRow("odd names without aliases")
            << TQBSqlInput(TIn().table("odd t$1#").col(0, "col one", "DESC").col(0, "x$#"))
            << false << true << L{"2|b", "1|a"};
        // The quotes are part of the table name and must be doubled inside the quoted identifier.
        // Taking the name as already quoted would read table Q and return 7 instead of 42.
        QTest::newRow("a name that looks quoted")
            << TQBSqlInput(TIn().table("\"Q\"").col(0, "ID")) << false << false << L{"42"};
        // The left join also forms groups for RESEARCH and OPERATIONS, but their sum is null,
        // which does not satisfy > 3000.
        QTest::newRow("grouping, having and sort")
            << TQBSqlInput(deptEmp(jtLeftOuterJoin).col(0, "DNAME", "ASC").col(1, "SAL").agg("SUM(", "> 3000")
                               .col(1, "*").agg("COUNT("))
            << false << true << L{"ACCOUNTING|7450|2", "SALES|4450|2"};
    }
    void sameRowsInBothNotations()
    {
        QFETCH(TQBSqlInput, input);
        QFETCH(bool, oracleRefused);
        QFETCH(bool, ordered);
        QFETCH(QStringList, rows);
        const QStringList ansi = GenerateAnsiSql(input);
        QCOMPARE(run(ansi, ordered), rows);
        if (oracleRefused) {
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, GenerateOracleSql(input));
            return;
        }
        QStringList oracleRows;
        // Remembered outside the handler because the expected failure must be announced only when
        // the fault occurred; announced for a comparison that then passes, it would itself count
        // as a failure.
        bool engineFault = false;
        try {
            oracleRows = run(GenerateOracleSql(input), ordered);
        } catch (const oda::EOraError &e) {
            // Only code 600 is tolerated, as a limit of the embedded engine. Any other database
            // error is thrown on and fails the row.
            if (e.ErrorCode() != 600)
                throw;
            engineFault = true;
        }
        if (engineFault)
            QEXPECT_FAIL("", "the embedded database cannot run yet an outer join beside an inner condition on one table",
                         Continue);
        // After an engine fault oracleRows is still empty and differs from the expected rows, none
        // of which are empty lists, so the announced failure takes place.
        QCOMPARE(oracleRows, rows);
    }

    // Checks the text alone, without running it: with no column selected both notations still
    // return a statement that starts with a bare SELECT.
    void noSelectedRow()
    {
        const TQBSqlInput in = TIn().table("EMP", "E").col(0, "ENAME").unselected();
        QCOMPARE(GenerateOracleSql(in).first(), QStringLiteral("SELECT "));
        QCOMPARE(GenerateAnsiSql(in).first(), QStringLiteral("SELECT "));
    }

    // Each item, such as E.ENAME NAME_NUMBER_0 with its comma and blank, takes 23 characters.
    // Eight of them need at least three lines of 80, and FROM adds a fourth, hence more than
    // three.
    void wrapsLongSelectLists()
    {
        TIn in;
        in.table("EMP", "E");
        for (int i = 0; i < 8; ++i)
            in.col(0, "ENAME").alias(QStringLiteral("NAME_NUMBER_%1").arg(i));
        const QStringList lines = GenerateAnsiSql(in);
        QVERIFY(lines.size() > 3);
        for (const QString &l : lines)
            QVERIFY2(l.size() <= 80, qPrintable(l));
        // A continuation line must begin with a whole item after two blanks. Running the statement
        // then shows that the breaks left it valid, with one row for each of the five employees.
        QVERIFY(lines[1].startsWith(QLatin1String("  E.ENAME")));
        QCOMPARE(run(lines, false).size(), 5);
    }

    void refuses_data()
    {
        QTest::addColumn<TQBSqlInput>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("sum of *") << TQBSqlInput(TIn().table("EMP", "E").col(0, "*").agg("SUM(")) << "Only Count";
        // A star cannot be listed in GROUP BY, so it is refused beside an aggregated column, while
        // COUNT(*) itself is accepted elsewhere in these tests.
        QTest::newRow("* beside an aggregate")
            << TQBSqlInput(TIn().table("EMP", "E").col(0, "*").col(0, "SAL").agg("MAX(")) << "together with an aggregation";
        QTest::newRow("* sorted") << TQBSqlInput(TIn().table("EMP", "E").col(0, "*", "ASC")) << "cannot be sorted";
        QTest::newRow("condition on *") << TQBSqlInput(TIn().table("EMP", "E").col(0, "*", {}, "= 1")) << "WHERE condition";
        // With both windows named EMP, a column such as EMP.ENAME could mean either of them.
        QTest::newRow("a table twice without aliases")
            << TQBSqlInput(TIn().table("EMP").table("EMP").join(1, 0, jtInnerJoin, kMgr).col(0, "ENAME"))
            << "EMP is placed more than once without an alias";
        // Quotes are refused in a column alias, whereas a table name containing them is accepted
        // and escaped.
        QTest::newRow("a column alias with a quote")
            << TQBSqlInput(TIn().table("EMP", "E").col(0, "ENAME").alias("x\"y")) << "cannot hold a double quote";
        QTest::newRow("having without aggregation")
            << TQBSqlInput(TIn().table("EMP", "E").col(0, "SAL").agg({}, "> 1")) << "Having condition requires an aggregation";
    }
    void refuses()
    {
        QFETCH(TQBSqlInput, input);
        QFETCH(QString, message);
        // Both generators must refuse the input with the same message fragment; a return without
        // an exception reaches QFAIL.
        for (auto gen : {&GenerateOracleSql, &GenerateAnsiSql}) {
            try {
                gen(input);
                QFAIL("no error");
            } catch (const EErrorMessage &e) {
                QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            }
        }
    }
};

// Gives the tests a QCoreApplication without needing a display.
QTEST_GUILESS_MAIN(TestQueryBldSql)
#include "tst_querybldsql.moc"
