// Statements beyond the plain SELECT and DML: quantified comparisons (ANY, SOME, ALL) and MERGE.
#include "EngineFixture.h"

using namespace enginetest;

// All tests use one session on one database. The init slot rolls back before each test and each
// data row, so uncommitted changes do not carry over, whereas committed ones, such as the table
// made by merge(), must be removed by the test itself.
class tst_Sql : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Turns an engine exception into a failure with its message; Qt Test then skips the
        // remaining tests, which use the session without checking it.
        try {
            m_db = std::make_unique<Db>();
            m_c = m_db->connect();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase()
    {
        // The session is closed before its database goes away.
        m_c.reset();
        m_db.reset();
    }
    void init() { m_c->rollback(); }

    void quantified_data();
    void quantified();
    void merge();
    void mergeErrorsLoseNothing_data();
    void mergeErrorsLoseNothing();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Sql::quantified_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    // Lists
    QTest::newRow("= ANY list") << "SELECT ENAME FROM EMP WHERE DEPTNO = ANY (10, 20) ORDER BY 1" << QStringList{"JONES", "KING", "SMITH"};
    QTest::newRow("= SOME list") << "SELECT count(*) FROM EMP WHERE JOB = SOME ('CLERK', 'PRESIDENT')" << QStringList{"2"};
    // True for a salary above at least one value, so above the smaller one, 2900: JONES with 2975
    // and KING with 5000.
    QTest::newRow("> ANY list") << "SELECT count(*) FROM EMP WHERE SAL > ANY (2900, 4000)" << QStringList{"2"};
    // Has to be below every value, so the smallest, 1300, decides.
    QTest::newRow("< ALL list") << "SELECT ENAME FROM EMP WHERE SAL < ALL (1300, 2000) ORDER BY 1" << QStringList{"SMITH", "WARD"};
    QTest::newRow("<> ALL list") << "SELECT count(*) FROM EMP WHERE DEPTNO <> ALL (10, 30)" << QStringList{"2"};
    QTest::newRow("!= ALL list") << "SELECT count(*) FROM EMP WHERE DEPTNO != ALL (20)" << QStringList{"4"};
    // Without ORDER BY, the expected list follows the order in which the engine returns the rows,
    // and the comparison is sensitive to it.
    QTest::newRow(">= ALL list") << "SELECT ENAME FROM EMP WHERE SAL >= ALL (2975, 2850)" << QStringList{"KING", "JONES"};
    // NULL in the list: ALL can no longer be true, ANY still can.
    QTest::newRow("ALL with NULL") << "SELECT count(*) FROM EMP WHERE SAL > ALL (100, NULL)" << QStringList{"0"};
    // Tells unknown from false. Every salary is above 100, so the NULL leaves the comparison
    // unknown, and NOT keeps it unknown. If ALL gave false here, all the rows would be counted.
    QTest::newRow("NOT ALL with NULL") << "SELECT count(*) FROM EMP WHERE NOT (SAL > ALL (100, NULL))" << QStringList{"0"};
    QTest::newRow("ANY with NULL") << "SELECT count(*) FROM EMP WHERE SAL > ANY (4000, NULL)" << QStringList{"1"};
    // The strings are converted to dates before comparing, so this row depends on the session's
    // date format accepting two-digit years.
    QTest::newRow("date list") << "SELECT ENAME FROM EMP WHERE HIREDATE = ANY ('17-NOV-81', '17-DEC-80') ORDER BY 1" << QStringList{"KING", "SMITH"};
    // Subqueries
    QTest::newRow("= ANY subquery") << "SELECT DNAME FROM DEPT WHERE DEPTNO = ANY (SELECT DEPTNO FROM EMP WHERE JOB = 'MANAGER') ORDER BY 1" << QStringList{"RESEARCH", "SALES"};
    QTest::newRow("> ALL subquery") << "SELECT ENAME FROM EMP WHERE SAL > ALL (SELECT SAL FROM EMP WHERE DEPTNO = 30)" << QStringList{"KING", "JONES"};
    // Below at least one salesman's salary means below the highest of them.
    QTest::newRow("< ANY subquery") << "SELECT count(*) FROM EMP WHERE SAL < ANY (SELECT SAL FROM EMP WHERE JOB = 'SALESMAN')" << QStringList{"2"};
    QTest::newRow("<> ALL subquery") << "SELECT DEPTNO FROM DEPT WHERE DEPTNO <> ALL (SELECT DEPTNO FROM EMP) " << QStringList{"40"};
    // With no rows there is nothing to contradict ALL, so it holds for all four departments; ANY
    // finds nothing to satisfy it and holds for none.
    QTest::newRow("ALL of empty is true") << "SELECT count(*) FROM DEPT WHERE DEPTNO > ALL (SELECT DEPTNO FROM EMP WHERE 1 = 0)" << QStringList{"4"};
    QTest::newRow("ANY of empty is false") << "SELECT count(*) FROM DEPT WHERE DEPTNO = ANY (SELECT DEPTNO FROM EMP WHERE 1 = 0)" << QStringList{"0"};
    QTest::newRow("ALL with NULL row") << "SELECT count(*) FROM EMP WHERE NOT (SAL > ALL (SELECT COMM FROM EMP))" << QStringList{"0"};
    // The subquery runs against each employee's own department, so the best paid of each remains.
    QTest::newRow(">= ALL correlated") << "SELECT e.ENAME FROM EMP e WHERE e.SAL >= ALL (SELECT x.SAL FROM EMP x WHERE x.DEPTNO = e.DEPTNO) ORDER BY 1"
                                        << QStringList{"BLAKE", "JONES", "KING"};
    QTest::newRow("in select list") << "SELECT CASE WHEN 5 > ALL (1, 2) THEN 'y' ELSE 'n' END FROM DUAL" << QStringList{"y"};
    // Error cases fit the same table because the rows helper returns a failed query as a single
    // entry starting with "ERR".
    QTest::newRow("two columns") << "SELECT count(*) FROM EMP WHERE SAL > ANY (SELECT SAL, COMM FROM EMP)" << QStringList{"ERR ORA-00913: too many values"};
    QTest::newRow("empty list") << "SELECT count(*) FROM EMP WHERE SAL > ANY ()" << QStringList{"ERR ORA-00936: missing expression"};
}

void tst_Sql::quantified()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, sql), expected);
}

void tst_Sql::merge()
{
    auto &c = *m_c;
    // The default for NOTE marks rows whose insert did not name that column, which tells them from
    // updated rows below.
    exec(c, "CREATE TABLE BONUS (EMPNO NUMBER PRIMARY KEY, AMOUNT NUMBER NOT NULL, NOTE VARCHAR2(10) DEFAULT 'new')");
    exec(c, "INSERT INTO BONUS (EMPNO, AMOUNT) VALUES (7839, 100)");
    exec(c, "INSERT INTO BONUS (EMPNO, AMOUNT) VALUES (7566, 50)");
    // This commit is the point the rollbacks below return to: two rows, 7839 and 7566.
    c.commit();
    // Matched rows are updated, the others inserted; the count is both.
    QCOMPARE(exec(c, "MERGE INTO BONUS b USING (SELECT EMPNO, SAL FROM EMP WHERE DEPTNO IN (10, 20)) e ON (b.EMPNO = e.EMPNO)"
                     " WHEN MATCHED THEN UPDATE SET b.AMOUNT = b.AMOUNT + e.SAL / 100, NOTE = 'upd'"
                     " WHEN NOT MATCHED THEN INSERT (EMPNO, AMOUNT) VALUES (e.EMPNO, e.SAL / 10)"), 3);
    // Rows 7566 and 7839 matched: 50 + 2975 / 100 is 79.75 and 100 + 5000 / 100 is 150. Row 7369
    // was inserted with 800 / 10, and its NOTE comes from the default.
    QCOMPARE(rows(c, "SELECT EMPNO, AMOUNT, NOTE FROM BONUS ORDER BY EMPNO"),
             (QStringList{"7369|80|new", "7566|79.75|upd", "7839|150|upd"}));
    // The MERGE opened a transaction like any DML.
    QVERIFY(one(c, "SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL") != "~");
    c.rollback();
    QCOMPARE(one(c, "SELECT count(*) FROM BONUS"), QStringLiteral("2"));
    // Only one branch, a source table, binds, and WHERE on each branch.
    QCOMPARE(exec(c, "MERGE INTO BONUS USING EMP ON (BONUS.EMPNO = EMP.EMPNO) WHEN NOT MATCHED THEN INSERT VALUES (EMP.EMPNO, :amt, 'ins')"
                     " WHERE EMP.DEPTNO = :d", {{"amt", 5}, {"d", 30}}), 3);
    // The WHERE let only department 30 in: three employees at 5 each make 15.
    QCOMPARE(one(c, "SELECT count(*), sum(AMOUNT) FROM BONUS WHERE NOTE = 'ins'"), QStringLiteral("3|15"));
    // No employee number equals a department number, so nothing matches. That is a count of 0 and
    // not an error.
    QCOMPARE(exec(c, "MERGE INTO BONUS t USING DEPT d ON (t.EMPNO = d.DEPTNO) WHEN MATCHED THEN UPDATE SET AMOUNT = 0"), 0);
    // Five rows match by now, the two committed ones and the three just inserted, but the WHERE
    // limits the update, and so the count, to the two salesmen.
    QCOMPARE(exec(c, "MERGE INTO BONUS b USING EMP e ON (b.EMPNO = e.EMPNO)"
                     " WHEN MATCHED THEN UPDATE SET AMOUNT = 1 WHERE e.JOB = 'SALESMAN'"), 2);
    QCOMPARE(rows(c, "SELECT EMPNO FROM BONUS WHERE AMOUNT = 1 ORDER BY 1"), (QStringList{"7499", "7521"}));
    // DELETE WHERE removes updated rows only, never the ones the same MERGE inserted.
    QCOMPARE(exec(c, "MERGE INTO BONUS b USING EMP e ON (b.EMPNO = e.EMPNO)"
                     " WHEN MATCHED THEN UPDATE SET AMOUNT = 2 DELETE WHERE b.AMOUNT = 2 AND e.DEPTNO = 30"
                     " WHEN NOT MATCHED THEN INSERT (EMPNO, AMOUNT) VALUES (e.EMPNO, 2)"), 6);
    // Of six employees, five were updated and 7369 was inserted, hence the count of 6; deleted
    // rows are not counted again. The DELETE condition sees the new AMOUNT of 2, and its
    // department test removes the three rows of department 30.
    QCOMPARE(rows(c, "SELECT EMPNO FROM BONUS ORDER BY 1"), (QStringList{"7369", "7566", "7839"}));
    c.rollback();
    exec(c, "DROP TABLE BONUS");
}

void tst_Sql::mergeErrorsLoseNothing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("on column updated") << "MERGE INTO DEPT d USING EMP e ON (d.DEPTNO = e.DEPTNO) WHEN MATCHED THEN UPDATE SET DEPTNO = 1"
                                       << "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"D\".\"DEPTNO\"";
    // Department 20 has both JONES and SMITH, so one target row would be updated twice, with a
    // result that depends on the order of the source rows.
    QTest::newRow("unstable source") << "MERGE INTO DEPT d USING EMP e ON (d.DEPTNO = e.DEPTNO) WHEN MATCHED THEN UPDATE SET LOC = e.ENAME"
                                     << "ORA-30926: unable to get a stable set of rows in the source tables";
    // Source row 10 matches and is updated, while 77 needs an insert that fails on the NULL name.
    // The changed LOC of department 10 must then be undone as well.
    QTest::newRow("insert fails after update") << "MERGE INTO DEPT d USING (SELECT 10 N, 'X' M FROM DUAL UNION ALL SELECT 77, NULL FROM DUAL) s ON (d.DEPTNO = s.N)"
                                                  " WHEN MATCHED THEN UPDATE SET LOC = 'CHANGED' WHEN NOT MATCHED THEN INSERT VALUES (s.N, s.M, 'Y')"
                                               << "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DNAME\")";
    QTest::newRow("unknown column") << "MERGE INTO DEPT d USING EMP e ON (d.DEPTNO = e.DEPTNO) WHEN MATCHED THEN UPDATE SET NOPE = 1"
                                    << "ORA-00904: \"NOPE\": invalid identifier";
    QTest::newRow("no branch") << "MERGE INTO DEPT d USING EMP e ON (d.DEPTNO = e.DEPTNO)" << "ORA-00905: missing keyword";
    // An unmatched source row has no target row, so the VALUES list can refer only to source
    // columns.
    QTest::newRow("target in values") << "MERGE INTO DEPT d USING EMP e ON (d.DEPTNO = e.EMPNO) WHEN NOT MATCHED THEN INSERT VALUES (e.EMPNO, d.DNAME, NULL)"
                                      << "ORA-00904: \"D\".\"DNAME\": invalid identifier";
    // The condition 1 = 0 leaves every source row unmatched, which leads straight to the insert
    // that the user may not do.
    QTest::newRow("no privilege") << "MERGE INTO SYS.DUAL d USING EMP e ON (1 = 0) WHEN NOT MATCHED THEN INSERT VALUES ('Z')"
                                  << "ORA-01031: insufficient privileges";
}

void tst_Sql::mergeErrorsLoseNothing()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // Taken before the failing statement, so the comparison afterwards shows any row of DEPT that
    // a half-done MERGE left changed.
    const QStringList before = rows(*m_c, "SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY 1");
    exec(*m_c, "UPDATE EMP SET COMM = 7 WHERE EMPNO = 7839"); // the open transaction must survive the failure
    QCOMPARE(error(*m_c, sql), expected);
    QCOMPARE(rows(*m_c, "SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY 1"), before);
    // The failure may undo only its own statement. Had it rolled back the whole transaction, the 7
    // set above would be gone.
    QCOMPARE(one(*m_c, "SELECT COMM FROM EMP WHERE EMPNO = 7839"), QStringLiteral("7"));
    // Discards the COMM change, so that EMP is as before for the next row.
    m_c->rollback();
}

// Supplies main() without a GUI; the moc output follows because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(tst_Sql)
#include "tst_sql.moc"
