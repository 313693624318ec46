// DML through views without INSTEAD OF triggers on the embedded database: simple views of one
// table write to it (renamed columns, WHERE, the table's defaults, constraints and triggers), join
// views write to their one key-preserved table, WITH CHECK OPTION keeps rows inside the view, and
// the views Oracle refuses give its errors.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14));
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10) NOT NULL, SAL NUMBER(7,2) CHECK (SAL > 0),
  DEPTNO NUMBER(2) REFERENCES SCOTT.DEPT, JOB VARCHAR2(9) DEFAULT 'CLERK');
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH');
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, 10, 'PRESIDENT');
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 2975, 20, 'MANAGER');
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, 20, 'CLERK');
CREATE TABLE SCOTT.LOG (MSG VARCHAR2(100));
CREATE TABLE SCOTT.BONUS (EMPNO NUMBER(4) PRIMARY KEY, AMOUNT NUMBER);
INSERT INTO SCOTT.BONUS VALUES (7839, 100);
INSERT INTO SCOTT.BONUS VALUES (7566, 50);
CREATE VIEW SCOTT.EMP_V AS SELECT empno, ename, deptno FROM emp;
CREATE VIEW SCOTT.STAFF (ID, NAME, PAY) AS SELECT e.empno, e.ename AS nm, e.sal FROM scott.emp e WHERE e.deptno = 20;
CREATE VIEW SCOTT.ALL_EMP AS SELECT * FROM emp;
CREATE VIEW SCOTT.RICH AS SELECT empno, ename, sal, deptno FROM emp WHERE sal >= 2000 WITH CHECK OPTION;
CREATE VIEW SCOTT.PAY AS SELECT empno, sal * 12 AS yearly, ename FROM emp;
CREATE VIEW SCOTT.DEPT_SUM AS SELECT deptno, SUM(sal) AS total FROM emp GROUP BY deptno;
CREATE VIEW SCOTT.JOBS AS SELECT DISTINCT job FROM emp;
CREATE VIEW SCOTT.EMP_DEPT AS SELECT e.empno, e.ename, d.dname FROM emp e, dept d WHERE d.deptno = e.deptno;
CREATE VIEW SCOTT.EMP_DEPT2 AS SELECT e.empno, e.ename, e.sal, e.deptno, d.deptno AS dept_no, d.dname
  FROM emp e INNER JOIN dept d ON d.deptno = e.deptno;
CREATE VIEW SCOTT.EMP_LEFT AS SELECT e.empno, ename, dname FROM emp e LEFT OUTER JOIN dept d ON d.deptno = e.deptno;
CREATE VIEW SCOTT.EMP_BONUS AS SELECT e.empno, e.ename, b.amount, d.dname
  FROM bonus b JOIN emp e ON e.empno = b.empno JOIN dept d USING (deptno);
CREATE VIEW SCOTT.EMP_X_DEPT AS SELECT e.ename, d.dname FROM emp e, dept d;
CREATE VIEW SCOTT.EMP_OR AS SELECT e.ename, d.dname FROM emp e, dept d WHERE d.deptno = e.deptno OR d.deptno = 10;
CREATE VIEW SCOTT.EMP_DEPT_CHK AS SELECT e.empno, e.ename, e.sal, e.deptno, d.dname FROM emp e, dept d
  WHERE d.deptno = e.deptno AND e.sal > 1000 WITH CHECK OPTION;
CREATE VIEW SCOTT.EMP_DEPT_RO AS SELECT e.empno, d.dname FROM emp e, dept d WHERE d.deptno = e.deptno WITH READ ONLY;
CREATE VIEW SCOTT.FIRST_TWO AS SELECT empno, ename FROM emp WHERE ROWNUM <= 2;
CREATE VIEW SCOTT.NAMES AS SELECT ename FROM emp UNION SELECT dname FROM dept;
CREATE VIEW SCOTT.RO AS SELECT empno, ename FROM emp WITH READ ONLY;
CREATE OR REPLACE TRIGGER SCOTT.EMP_LOG AFTER INSERT OR UPDATE OR DELETE ON SCOTT.EMP FOR EACH ROW
BEGIN
  IF INSERTING THEN INSERT INTO log VALUES ('ins ' || :NEW.ename);
  ELSIF UPDATING THEN INSERT INTO log VALUES ('upd ' || :NEW.ename);
  ELSE INSERT INTO log VALUES ('del ' || :OLD.ename);
  END IF;
END;
/
)";

const char *kEmpRows = "SELECT empno || ' ' || ename || ' ' || sal || ' ' || deptno || ' ' || job FROM emp ORDER BY empno";

} // namespace

class tst_Views : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("VIEWS"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void init() { m_c->rollback(); }

    void writes_data();
    void writes();
    void refused_data();
    void refused();
    void checkOptionFailureUndoesTheStatement();
    void checkOptionInDictionary();
    void joinViewLeavesTheOtherTable();
    void updatableColumns_data();
    void updatableColumns();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Views::writes_data()
{
    QTest::addColumn<QString>("dml");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("emp");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("update of a plain view")
        << "UPDATE emp_v SET ename = LOWER(ename) WHERE deptno = 20" << 2
        << QStringList{"7369 smith 800 20 CLERK", "7566 jones 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd jones", "upd smith"};
    QTest::newRow("insert takes the table's defaults")
        << "INSERT INTO emp_v (empno, ename, deptno) VALUES (1, 'NEW', 10)" << 1
        << QStringList{"1 NEW  10 CLERK", "7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"ins NEW"};
    QTest::newRow("delete through a view's WHERE")
        << "DELETE FROM staff WHERE pay < 1000" << 1
        << QStringList{"7566 JONES 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"} << QStringList{"del SMITH"};
    QTest::newRow("renamed columns map to theirs")
        << "UPDATE staff s SET s.pay = s.pay + 1, name = 'J' || name WHERE id = 7566" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JJONES 2976 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd JJONES"};
    QTest::newRow("rows outside the view are not touched")
        << "UPDATE staff SET pay = 1" << 2
        << QStringList{"7369 SMITH 1 20 CLERK", "7566 JONES 1 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd JONES", "upd SMITH"};
    QTest::newRow("star view, insert from a query")
        << "INSERT INTO all_emp SELECT empno + 1, ename || '2', sal, deptno, job FROM emp WHERE empno = 7839" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT",
                       "7840 KING2 5000 10 PRESIDENT"}
        << QStringList{"ins KING2"};
    QTest::newRow("expression columns may be read, not written")
        << "UPDATE pay SET ename = 'BIG' WHERE yearly > 40000" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER", "7839 BIG 5000 10 PRESIDENT"}
        << QStringList{"upd BIG"};
    QTest::newRow("check option lets rows that stay")
        << "UPDATE rich SET sal = sal + 100" << 2
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 3075 20 MANAGER", "7839 KING 5100 10 PRESIDENT"}
        << QStringList{"upd JONES", "upd KING"};
    QTest::newRow("check option lets an insert inside")
        << "INSERT INTO rich VALUES (2, 'RICHIE', 9000, 10)" << 1
        << QStringList{"2 RICHIE 9000 10 CLERK", "7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER",
                       "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"ins RICHIE"};
    QTest::newRow("delete through a check option view")
        << "DELETE FROM rich WHERE deptno = 10" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER"} << QStringList{"del KING"};
    QTest::newRow("join view: update of the key-preserved table")
        << "UPDATE emp_dept SET ename = LOWER(ename) WHERE dname = 'RESEARCH'" << 2
        << QStringList{"7369 smith 800 20 CLERK", "7566 jones 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd jones", "upd smith"};
    QTest::newRow("join view: delete from the key-preserved table")
        << "DELETE FROM emp_dept WHERE dname = 'ACCOUNTING'" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER"} << QStringList{"del KING"};
    QTest::newRow("join view: insert into the key-preserved table's columns")
        << "INSERT INTO emp_dept2 (empno, ename, sal, deptno) VALUES (1, 'NEW', 100, 10)" << 1
        << QStringList{"1 NEW 100 10 CLERK", "7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER",
                       "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"ins NEW"};
    QTest::newRow("join view: WHERE on the other table's columns")
        << "UPDATE emp_dept2 SET sal = sal + 1 WHERE dept_no = 20" << 2
        << QStringList{"7369 SMITH 801 20 CLERK", "7566 JONES 2976 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd JONES", "upd SMITH"};
    QTest::newRow("join view: outer join keeps the preserved side")
        << "UPDATE emp_left SET ename = dname WHERE empno = 7839" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER", "7839 ACCOUNTING 5000 10 PRESIDENT"}
        << QStringList{"upd ACCOUNTING"};
    QTest::newRow("join view of three tables: keys followed through")
        << "UPDATE emp_bonus SET ename = ename || amount" << 2
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES50 2975 20 MANAGER", "7839 KING100 5000 10 PRESIDENT"}
        << QStringList{"upd JONES50", "upd KING100"};
    QTest::newRow("join view with check option: update that stays")
        << "UPDATE emp_dept_chk SET ename = 'J' WHERE empno = 7566" << 1
        << QStringList{"7369 SMITH 800 20 CLERK", "7566 J 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}
        << QStringList{"upd J"};
}

void tst_Views::writes()
{
    QFETCH(QString, dml);
    QFETCH(int, rows);
    QFETCH(QStringList, emp);
    QFETCH(QStringList, log);
    qint64 n = -1;
    try {
        n = exec(*m_c, dml);
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(n, qint64(rows));
    QCOMPARE(enginetest::rows(*m_c, kEmpRows), emp);
    QCOMPARE(enginetest::rows(*m_c, "SELECT msg FROM log ORDER BY msg"), log);
}

void tst_Views::refused_data()
{
    QTest::addColumn<QString>("dml");
    QTest::addColumn<QString>("error");

    const QString notLegal = QStringLiteral("ORA-01732: data manipulation operation not legal on this view");
    QTest::newRow("aggregate") << "UPDATE dept_sum SET total = 1" << notLegal;
    QTest::newRow("distinct") << "DELETE FROM jobs" << notLegal;
    QTest::newRow("rownum") << "UPDATE first_two SET ename = 'X'" << notLegal;
    QTest::newRow("set operator") << "INSERT INTO names VALUES ('X')" << notLegal;
    const QString notPreserved = QStringLiteral("ORA-01779: cannot modify a column which maps to a non key-preserved table");
    const QString notOneDelete = QStringLiteral("ORA-01752: cannot delete from view without exactly one key-preserved table");
    QTest::newRow("join: update of a non key-preserved table") << "UPDATE emp_dept SET dname = 'X'" << notPreserved;
    QTest::newRow("join: insert into a non key-preserved table") << "INSERT INTO emp_dept2 (dname) VALUES ('X')" << notPreserved;
    QTest::newRow("join: insert of every column") << "INSERT INTO emp_dept VALUES (1, 'X', 'Y')" << notPreserved;
    QTest::newRow("join: two base tables")
        << "UPDATE emp_bonus SET ename = 'X', amount = 1"
        << "ORA-01776: cannot modify more than one base table through a join view";
    QTest::newRow("join: delete with two key-preserved tables") << "DELETE FROM emp_bonus" << notOneDelete;
    QTest::newRow("join: product, update") << "UPDATE emp_x_dept SET ename = 'X'" << notPreserved;
    QTest::newRow("join: product, delete") << "DELETE FROM emp_x_dept" << notOneDelete;
    QTest::newRow("join: condition with OR") << "UPDATE emp_or SET ename = 'X'" << notPreserved;
    QTest::newRow("join: outer-joined side") << "UPDATE emp_left SET dname = 'X'" << notPreserved;
    QTest::newRow("join: the other table's key") << "UPDATE emp_dept2 SET dept_no = 1" << notPreserved;
    QTest::newRow("join with check option: insert")
        << "INSERT INTO emp_dept_chk (empno, ename, deptno) VALUES (1, 'X', 10)" << "ORA-01733: virtual column not allowed here";
    QTest::newRow("join with check option: update out of the view")
        << "UPDATE emp_dept_chk SET sal = 10 WHERE empno = 7566" << "ORA-01402: view WITH CHECK OPTION where-clause violation";
    QTest::newRow("join read only") << "UPDATE emp_dept_ro SET empno = 1" << "ORA-42399: cannot perform a DML operation on a read-only view";
    QTest::newRow("expression column updated") << "UPDATE pay SET yearly = 0" << "ORA-01733: virtual column not allowed here";
    QTest::newRow("expression column inserted") << "INSERT INTO pay VALUES (1, 2, 'X')" << "ORA-01733: virtual column not allowed here";
    QTest::newRow("read only") << "DELETE FROM ro" << "ORA-42399: cannot perform a DML operation on a read-only view";
    QTest::newRow("check option update out of the view")
        << "UPDATE rich SET sal = 10 WHERE empno = 7566" << "ORA-01402: view WITH CHECK OPTION where-clause violation";
    QTest::newRow("check option insert out of the view")
        << "INSERT INTO rich VALUES (3, 'POOR', 5, 10)" << "ORA-01402: view WITH CHECK OPTION where-clause violation";
    QTest::newRow("table constraint") << "UPDATE staff SET pay = -1 WHERE id = 7369"
                                      << "ORA-02290: check constraint (SCOTT.SYS_C0013) violated";
    QTest::newRow("table not null") << "INSERT INTO emp_v (empno) VALUES (5)"
                                    << "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"ENAME\")";
}

void tst_Views::refused()
{
    QFETCH(QString, dml);
    QFETCH(QString, error);
    const QString e = enginetest::error(*m_c, dml);
    if (QTest::currentDataTag() == QLatin1String("table constraint"))
        QVERIFY2(e.startsWith(QLatin1String("ORA-02290: check constraint (SCOTT.")), qPrintable(e));
    else
        QCOMPARE(e, error);
    QCOMPARE(enginetest::rows(*m_c, kEmpRows),
             (QStringList{"7369 SMITH 800 20 CLERK", "7566 JONES 2975 20 MANAGER", "7839 KING 5000 10 PRESIDENT"}));
    QCOMPARE(enginetest::rows(*m_c, "SELECT msg FROM log"), QStringList{});
}

void tst_Views::checkOptionFailureUndoesTheStatement()
{
    // The first row stays inside the view, the second leaves it: neither change stays.
    exec(*m_c, "INSERT INTO log VALUES ('before')");
    QCOMPARE(error(*m_c, "UPDATE rich SET sal = sal - 1000"), QStringLiteral("ORA-01402: view WITH CHECK OPTION where-clause violation"));
    QCOMPARE(rows(*m_c, "SELECT sal FROM emp WHERE sal >= 2000 ORDER BY sal"), (QStringList{"2975", "5000"}));
    QCOMPARE(rows(*m_c, "SELECT msg FROM log"), QStringList{"before"});
}

void tst_Views::checkOptionInDictionary()
{
    QCOMPARE(rows(*m_c, "SELECT view_name || ' ' || read_only FROM user_views WHERE view_name IN ('RICH', 'RO', 'EMP_V') ORDER BY 1"),
             (QStringList{"EMP_V N", "RICH N", "RO Y"}));
}

void tst_Views::joinViewLeavesTheOtherTable()
{
    QCOMPARE(exec(*m_c, "DELETE FROM emp_dept2 WHERE dname = 'RESEARCH'"), qint64(2));
    QCOMPARE(rows(*m_c, "SELECT deptno || ' ' || dname FROM dept ORDER BY 1"), (QStringList{"10 ACCOUNTING", "20 RESEARCH"}));
    QCOMPARE(rows(*m_c, "SELECT empno FROM emp"), QStringList{"7839"});
    QCOMPARE(rows(*m_c, "SELECT * FROM emp_dept2"), QStringList{"7839|KING|5000|10|10|ACCOUNTING"});
}

void tst_Views::updatableColumns_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("columns");

    QTest::newRow("join view") << "EMP_DEPT" << QStringList{"DNAME|NO|NO|YES", "EMPNO|YES|YES|YES", "ENAME|YES|YES|YES"};
    QTest::newRow("two key-preserved tables")
        << "EMP_BONUS" << QStringList{"AMOUNT|YES|YES|NO", "DNAME|NO|NO|NO", "EMPNO|YES|YES|NO", "ENAME|YES|YES|NO"};
    QTest::newRow("no key-preserved table") << "EMP_X_DEPT" << QStringList{"DNAME|NO|NO|NO", "ENAME|NO|NO|NO"};
    QTest::newRow("join with check option")
        << "EMP_DEPT_CHK" << QStringList{"DEPTNO|YES|NO|YES", "DNAME|NO|NO|YES", "EMPNO|YES|NO|YES", "ENAME|YES|NO|YES", "SAL|YES|NO|YES"};
    QTest::newRow("expression column") << "PAY" << QStringList{"EMPNO|YES|YES|YES", "ENAME|YES|YES|YES", "YEARLY|NO|NO|YES"};
    QTest::newRow("aggregate view") << "DEPT_SUM" << QStringList{"DEPTNO|NO|NO|NO", "TOTAL|NO|NO|NO"};
    QTest::newRow("table") << "BONUS" << QStringList{"AMOUNT|YES|YES|YES", "EMPNO|YES|YES|YES"};
}

void tst_Views::updatableColumns()
{
    QFETCH(QString, view);
    QFETCH(QStringList, columns);
    const QString sql = QStringLiteral("SELECT column_name, updatable, insertable, deletable FROM user_updatable_columns"
                                       " WHERE table_name = '%1' ORDER BY 1").arg(view);
    QCOMPARE(rows(*m_c, sql), columns);
}

QTEST_GUILESS_MAIN(tst_Views)
#include "tst_views.moc"
