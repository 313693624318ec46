// Triggers on the embedded database: timing and order, :NEW and :OLD, WHEN, UPDATE OF, the
// INSERTING/UPDATING/DELETING predicates, INSTEAD OF on a join view, errors with their stack, the
// mutating-table rule, and ENABLE/DISABLE as ALL_TRIGGERS shows it.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13));
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2),
  DEPTNO NUMBER(2) REFERENCES SCOTT.DEPT, HIREDATE DATE);
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, 10, DATE '1981-11-17');
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 2975, 20, DATE '1981-04-02');
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, 20, DATE '1980-12-17');
CREATE TABLE SCOTT.LOG (N NUMBER, MSG VARCHAR2(100));
CREATE TABLE SCOTT.ITEMS (ID NUMBER NOT NULL PRIMARY KEY, NAME VARCHAR2(20), QTY NUMBER DEFAULT 1);
CREATE VIEW SCOTT.EMP_DEPT AS SELECT e.EMPNO, e.ENAME, e.SAL, d.DNAME FROM SCOTT.EMP e, SCOTT.DEPT d WHERE d.DEPTNO = e.DEPTNO;
)";

// A log line numbered in the order the triggers wrote it.
const char *kLog = "INSERT INTO log VALUES ((SELECT count(*) + 1 FROM log), ";

} // namespace

class tst_Triggers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("TRG"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void init() { m_c->rollback(); }

    void fire_data();
    void fire();
    void errorsUndoTheStatement_data();
    void errorsUndoTheStatement();
    void enableAndDisable();
    void invalidTriggerFails();
    void errorCaughtInBlock();
    void compoundTriggerCompiles_data();
    void compoundTriggerCompiles();

private:
    // Runs the statements (DDL commits: the triggers are dropped again afterwards).
    QString runAll(const QStringList &statements)
    {
        for (const QString &s : statements) {
            const QString e = error(*m_c, s);
            if (e != QLatin1String("ok"))
                return e;
        }
        return QStringLiteral("ok");
    }
    void dropTriggers()
    {
        m_c->rollback();
        for (const QString &t : rows(*m_c, "SELECT trigger_name FROM user_triggers"))
            exec(*m_c, "DROP TRIGGER " + t);
    }
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Triggers::fire_data()
{
    QTest::addColumn<QStringList>("triggers");
    QTest::addColumn<QStringList>("dml");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("before insert fills the key from a sequence")
        << QStringList{"CREATE SEQUENCE items_seq START WITH 100",
                       "CREATE TRIGGER items_bi BEFORE INSERT ON items FOR EACH ROW\nBEGIN\n"
                       "  IF :NEW.id IS NULL THEN\n    SELECT items_seq.NEXTVAL INTO :NEW.id FROM dual;\n  END IF;\n"
                       "  :NEW.name := UPPER(:NEW.name);\nEND;"}
        << QStringList{"INSERT INTO items (name) VALUES ('lamp')", "INSERT INTO items (id, name, qty) VALUES (7, 'desk', 3)",
                       "INSERT INTO items (name) SELECT ename FROM emp WHERE sal > 2900 ORDER BY sal"}
        << "SELECT id || ' ' || name || ' ' || qty FROM items ORDER BY id"
        << QStringList{"7 DESK 3", "100 LAMP 1", "101 JONES 1", "102 KING 1"};
    QTest::newRow("history table on update of one column")
        << QStringList{"CREATE TRIGGER emp_hist AFTER UPDATE OF sal ON emp FOR EACH ROW\nBEGIN\n"
                       "  INSERT INTO log VALUES (:OLD.empno, :OLD.ename || ' ' || :OLD.sal || '->' || :NEW.sal);\nEND;"}
        << QStringList{"UPDATE emp SET sal = sal + 100 WHERE deptno = 20", "UPDATE emp SET ename = 'KONG' WHERE empno = 7839"}
        << "SELECT n || ' ' || msg FROM log ORDER BY n"
        << QStringList{"7369 SMITH 800->900", "7566 JONES 2975->3075"};
    QTest::newRow("when clause sees new and old")
        << QStringList{"CREATE TRIGGER emp_raise AFTER UPDATE ON emp FOR EACH ROW WHEN (NEW.sal > OLD.sal)\nBEGIN\n"
                       "  INSERT INTO log VALUES (:NEW.empno, 'raise');\nEND;"}
        << QStringList{"UPDATE emp SET sal = CASE WHEN empno = 7839 THEN sal - 1 ELSE sal + 1 END"}
        << "SELECT n || ' ' || msg FROM log ORDER BY n" << QStringList{"7369 raise", "7566 raise"};
    QTest::newRow("statement and row triggers in order")
        << QStringList{QString("CREATE TRIGGER d_bs BEFORE DELETE ON emp BEGIN %1'before statement'); END;").arg(kLog),
                       QString("CREATE TRIGGER d_as AFTER DELETE ON emp BEGIN %1'after statement'); END;").arg(kLog),
                       QString("CREATE TRIGGER d_br BEFORE DELETE ON emp FOR EACH ROW BEGIN %1'before ' || :OLD.ename); END;").arg(kLog),
                       QString("CREATE TRIGGER d_ar AFTER DELETE ON emp FOR EACH ROW BEGIN %1'after ' || :OLD.ename || :NEW.ename); END;").arg(kLog)}
        << QStringList{"DELETE FROM emp WHERE deptno = 20 AND sal < 1000"}
        << "SELECT n || ' ' || msg FROM log ORDER BY n"
        << QStringList{"1 before statement", "2 before SMITH", "3 after SMITH", "4 after statement"};
    QTest::newRow("statement triggers fire for no rows")
        << QStringList{QString("CREATE TRIGGER u_as AFTER UPDATE ON emp BEGIN %1'updated'); END;").arg(kLog),
                       QString("CREATE TRIGGER u_ar AFTER UPDATE ON emp FOR EACH ROW BEGIN %1'row'); END;").arg(kLog)}
        << QStringList{"UPDATE emp SET sal = 1 WHERE 1 = 0"} << "SELECT n || ' ' || msg FROM log ORDER BY n"
        << QStringList{"1 updated"};
    QTest::newRow("inserting, updating, deleting")
        << QStringList{QString("CREATE TRIGGER dept_all AFTER INSERT OR UPDATE OR DELETE ON dept FOR EACH ROW\nBEGIN\n"
                               "  IF INSERTING THEN %1'ins ' || :NEW.deptno);\n"
                               "  ELSIF UPDATING('LOC') THEN %1'loc ' || :OLD.loc || '>' || :NEW.loc);\n"
                               "  ELSIF UPDATING THEN %1'upd ' || :NEW.dname);\n"
                               "  ELSIF DELETING THEN %1'del ' || :OLD.deptno);\n  END IF;\nEND;")
                           .arg(kLog)}
        << QStringList{"INSERT INTO dept VALUES (50, 'NEW', 'ROME')", "UPDATE dept SET loc = 'OSLO' WHERE deptno = 50",
                       "UPDATE dept SET dname = 'OLD' WHERE deptno = 50", "DELETE FROM dept WHERE deptno = 50"}
        << "SELECT n || ' ' || msg FROM log ORDER BY n"
        << QStringList{"1 ins 50", "2 loc ROME>OSLO", "3 upd OLD", "4 del 50"};
    QTest::newRow("before update changes the new row")
        << QStringList{"CREATE TRIGGER emp_cap BEFORE UPDATE ON emp FOR EACH ROW BEGIN\n"
                       "  IF :NEW.sal > 4000 THEN :NEW.sal := 4000; END IF;\n  :NEW.ename := LOWER(:NEW.ename);\nEND;"}
        << QStringList{"UPDATE emp SET sal = sal * 2"} << "SELECT ename || ' ' || sal FROM emp ORDER BY empno"
        << QStringList{"smith 1600", "jones 4000", "king 4000"};
    QTest::newRow("dates reach the trigger as dates")
        << QStringList{"CREATE TRIGGER emp_date BEFORE UPDATE ON emp FOR EACH ROW BEGIN\n"
                       "  :NEW.hiredate := ADD_MONTHS(:OLD.hiredate, 12);\n"
                       "  INSERT INTO log VALUES (:NEW.empno, TO_CHAR(:NEW.hiredate, 'YYYY-MM-DD'));\nEND;"}
        << QStringList{"UPDATE emp SET sal = sal WHERE empno = 7369"}
        << "SELECT msg || ' ' || TO_CHAR(hiredate, 'YYYY-MM-DD') FROM log, emp WHERE empno = n"
        << QStringList{"1981-12-17 1981-12-17"};
    QTest::newRow("instead of triggers make a join view editable")
        << QStringList{"CREATE TRIGGER emp_dept_iu INSTEAD OF UPDATE ON emp_dept FOR EACH ROW BEGIN\n"
                       "  UPDATE emp SET sal = :NEW.sal, ename = :NEW.ename WHERE empno = :OLD.empno;\n"
                       "  UPDATE dept SET dname = :NEW.dname WHERE dname = :OLD.dname;\nEND;",
                       "CREATE TRIGGER emp_dept_ii INSTEAD OF INSERT ON emp_dept FOR EACH ROW BEGIN\n"
                       "  INSERT INTO emp (empno, ename, sal, deptno) SELECT :NEW.empno, :NEW.ename, :NEW.sal, deptno FROM dept WHERE dname = :NEW.dname;\nEND;",
                       "CREATE TRIGGER emp_dept_id INSTEAD OF DELETE ON emp_dept FOR EACH ROW BEGIN\n"
                       "  DELETE FROM emp WHERE empno = :OLD.empno;\nEND;"}
        << QStringList{"UPDATE emp_dept SET sal = sal + 1, dname = 'R&D' WHERE empno = 7566",
                       "INSERT INTO emp_dept (empno, ename, sal, dname) VALUES (1, 'NEWBIE', 10, 'ACCOUNTING')",
                       "DELETE FROM emp_dept WHERE ename = 'SMITH'"}
        << "SELECT empno || ' ' || ename || ' ' || sal || ' ' || dname FROM emp_dept ORDER BY empno"
        << QStringList{"1 NEWBIE 10 ACCOUNTING", "7566 JONES 2976 R&D", "7839 KING 5000 ACCOUNTING"};
    QTest::newRow("merge fires the update and insert row triggers")
        << QStringList{"CREATE TRIGGER emp_mu BEFORE UPDATE ON emp FOR EACH ROW BEGIN\n"
                       "  :NEW.ename := :NEW.ename || '*';\n  INSERT INTO log VALUES (:OLD.empno, 'upd ' || :OLD.sal || '>' || :NEW.sal);\nEND;",
                       "CREATE TRIGGER emp_mi BEFORE INSERT ON emp FOR EACH ROW BEGIN\n"
                       "  :NEW.sal := NVL(:NEW.sal, 1);\n  INSERT INTO log VALUES (:NEW.empno, 'ins ' || :NEW.ename);\nEND;"}
        << QStringList{"MERGE INTO emp e USING (SELECT 7369 AS id, 'SMYTHE' AS nm FROM dual UNION ALL SELECT 1, 'ADA' FROM dual) s\n"
                       "ON (e.empno = s.id)\nWHEN MATCHED THEN UPDATE SET e.ename = s.nm, e.sal = e.sal + 1\n"
                       "WHEN NOT MATCHED THEN INSERT (empno, ename, deptno) VALUES (s.id, s.nm, 10)"}
        << "SELECT n || ' ' || msg FROM log UNION ALL SELECT empno || ' ' || ename || ' ' || sal FROM emp WHERE empno IN (1, 7369) ORDER BY 1"
        << QStringList{"1 ADA 1", "1 ins ADA", "7369 SMYTHE* 801", "7369 upd 800>801"};
    QTest::newRow("merge's delete clause fires the delete triggers")
        << QStringList{QString("CREATE TRIGGER emp_md BEFORE DELETE ON emp FOR EACH ROW BEGIN %1'del ' || :OLD.ename || ' ' || :OLD.sal); END;")
                           .arg(kLog),
                       QString("CREATE TRIGGER emp_mda AFTER DELETE ON emp FOR EACH ROW BEGIN %1'gone ' || :OLD.empno); END;").arg(kLog),
                       QString("CREATE TRIGGER emp_mds AFTER DELETE ON emp BEGIN %1'deleted'); END;").arg(kLog),
                       QString("CREATE TRIGGER emp_mus BEFORE UPDATE ON emp BEGIN %1'update'); END;").arg(kLog)}
        << QStringList{"MERGE INTO emp e USING (SELECT empno AS id FROM emp WHERE deptno = 20 UNION ALL SELECT 5 FROM dual) s\n"
                       "ON (e.empno = s.id)\nWHEN MATCHED THEN UPDATE SET e.sal = e.sal + 1 DELETE WHERE e.sal < 1000\n"
                       "WHEN NOT MATCHED THEN INSERT (empno, ename, sal, deptno) VALUES (s.id, 'NEW', 5, 10)"}
        << "SELECT n || ' ' || msg FROM log UNION ALL SELECT empno || ' ' || ename || ' ' || sal FROM emp ORDER BY 1"
        << QStringList{"1 update", "2 del SMITH 801", "3 gone 7369", "4 deleted", "5 NEW 5", "7566 JONES 2976",
                       "7839 KING 5000"};
    QTest::newRow("compound trigger: rows collected, the table read after the statement")
        << QStringList{"CREATE TRIGGER emp_cmp FOR UPDATE OF sal ON emp COMPOUND TRIGGER\n"
                       "  TYPE ids_t IS TABLE OF NUMBER INDEX BY PLS_INTEGER;\n  ids ids_t;\n  total NUMBER := 0;\n"
                       "  BEFORE STATEMENT IS\n  BEGIN\n    INSERT INTO log VALUES (0, 'start ' || ids.COUNT);\n  END BEFORE STATEMENT;\n"
                       "  BEFORE EACH ROW IS\n  BEGIN\n    :NEW.sal := :NEW.sal + 1;\n  END BEFORE EACH ROW;\n"
                       "  AFTER EACH ROW IS\n  BEGIN\n    ids(ids.COUNT + 1) := :NEW.empno;\n    total := total + :NEW.sal - :OLD.sal;\n"
                       "  END AFTER EACH ROW;\n"
                       "  AFTER STATEMENT IS\n    payroll NUMBER;\n  BEGIN\n    SELECT SUM(sal) INTO payroll FROM emp;\n"
                       "    INSERT INTO log VALUES (ids.COUNT, 'raised ' || total || ' of ' || payroll);\n  END AFTER STATEMENT;\n"
                       "END emp_cmp;"}
        << QStringList{"UPDATE emp SET sal = sal + 9 WHERE deptno = 20", "UPDATE emp SET sal = sal WHERE empno = 7839",
                       "UPDATE emp SET ename = ename"}
        << "SELECT n || ' ' || msg FROM log ORDER BY rowid"
        << QStringList{"0 start 0", "2 raised 20 of 8795", "0 start 0", "1 raised 1 of 8796"};
    QTest::newRow("compound trigger with statement sections only")
        << QStringList{QString("CREATE TRIGGER dept_cmp FOR INSERT OR DELETE ON dept COMPOUND TRIGGER\n"
                               "  AFTER STATEMENT IS\n  BEGIN\n    IF INSERTING THEN %1'ins'); ELSE %1'del'); END IF;\n"
                               "  END AFTER STATEMENT;\nEND;")
                           .arg(kLog)}
        << QStringList{"INSERT INTO dept VALUES (50, 'X', 'Y')", "DELETE FROM dept WHERE deptno = 50"}
        << "SELECT n || ' ' || msg FROM log ORDER BY n" << QStringList{"1 ins", "2 del"};
    QTest::newRow("rows processed count the rows")
        << QStringList{"CREATE TRIGGER emp_noop BEFORE UPDATE ON emp FOR EACH ROW BEGIN NULL; END;"}
        << QStringList{"DECLARE cnt NUMBER; BEGIN UPDATE emp SET sal = sal WHERE deptno = 20; cnt := SQL%ROWCOUNT; INSERT INTO log VALUES (cnt, 'rows'); END;"}
        << "SELECT n || ' ' || msg FROM log" << QStringList{"2 rows"};
}

void tst_Triggers::fire()
{
    QFETCH(QStringList, triggers);
    QFETCH(QStringList, dml);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(runAll(triggers), QStringLiteral("ok"));
    const auto cleanup = qScopeGuard([&] {
        dropTriggers();
        for (const QString &t : triggers)
            if (t.startsWith(QLatin1String("CREATE SEQUENCE")))
                exec(*m_c, "DROP SEQUENCE " + t.section(QLatin1Char(' '), 2, 2));
    });
    QCOMPARE(runAll(dml), QStringLiteral("ok"));
    QCOMPARE(rows(*m_c, query), expected);
}

void tst_Triggers::errorsUndoTheStatement_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("dml");
    QTest::addColumn<QString>("expected");

    QTest::newRow("raise_application_error with the trigger's line")
        << "CREATE TRIGGER emp_guard BEFORE DELETE ON emp FOR EACH ROW\nBEGIN\n  IF :OLD.sal > 1000 THEN\n"
           "    RAISE_APPLICATION_ERROR(-20001, 'too well paid: ' || :OLD.ename);\n  END IF;\nEND;"
        << "DELETE FROM emp WHERE deptno = 20"
        << "ORA-20001: too well paid: JONES\nORA-06512: at \"SCOTT.EMP_GUARD\", line 3\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_GUARD'";
    QTest::newRow("mutating table")
        << "CREATE TRIGGER emp_count AFTER UPDATE ON emp FOR EACH ROW\nDECLARE\n  n NUMBER;\nBEGIN\n"
           "  SELECT count(*) INTO n FROM emp;\nEND;"
        << "UPDATE emp SET sal = sal + 1"
        << "ORA-04091: table SCOTT.EMP is mutating, trigger/function may not see it\n"
           "ORA-06512: at \"SCOTT.EMP_COUNT\", line 4\nORA-04088: error during execution of trigger 'SCOTT.EMP_COUNT'";
    QTest::newRow("new values of an after trigger are read only")
        << "CREATE TRIGGER emp_late AFTER UPDATE ON emp FOR EACH ROW\nBEGIN\n  :NEW.sal := 0;\nEND;"
        << "UPDATE emp SET sal = 1"
        << "ORA-04084: cannot change NEW values for this trigger type\nORA-06512: at \"SCOTT.EMP_LATE\", line 2\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_LATE'";
    QTest::newRow("no commit inside a trigger")
        << "CREATE TRIGGER emp_commit AFTER UPDATE ON emp\nBEGIN\n  COMMIT;\nEND;"
        << "UPDATE emp SET sal = 1"
        << "ORA-04092: cannot COMMIT in a trigger\nORA-06512: at \"SCOTT.EMP_COMMIT\", line 2\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_COMMIT'";
    QTest::newRow("not null holds after the before trigger")
        << "CREATE TRIGGER items_null BEFORE INSERT ON items FOR EACH ROW\nBEGIN\n  :NEW.id := NULL;\nEND;"
        << "INSERT INTO items VALUES (1, 'x', 1)" << "ORA-01400: cannot insert NULL into (\"SCOTT\".\"ITEMS\".\"ID\")";
    QTest::newRow("a failing later row undoes the earlier rows and the statement trigger's work")
        << QString("CREATE TRIGGER emp_fail BEFORE UPDATE ON emp FOR EACH ROW\nBEGIN\n  %1:OLD.ename);\n"
                   "  IF :OLD.empno = 7566 THEN\n    RAISE NO_DATA_FOUND;\n  END IF;\nEND;")
               .arg(kLog)
        << "UPDATE emp SET sal = 0"
        << "ORA-01403: no data found\nORA-06512: at \"SCOTT.EMP_FAIL\", line 4\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_FAIL'";
    QTest::newRow("compound trigger error undoes the statement")
        << "CREATE TRIGGER emp_cx FOR DELETE ON emp COMPOUND TRIGGER\n  n PLS_INTEGER := 0;\n"
           "  AFTER EACH ROW IS BEGIN n := n + 1; END AFTER EACH ROW;\n"
           "  AFTER STATEMENT IS BEGIN\n    IF n > 1 THEN RAISE_APPLICATION_ERROR(-20003, n || ' rows'); END IF;\n  END AFTER STATEMENT;\nEND;"
        << "DELETE FROM emp WHERE deptno = 20"
        << "ORA-20003: 2 rows\nORA-06512: at \"SCOTT.EMP_CX\", line 5\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_CX'";
    QTest::newRow("a merge's delete trigger undoes its update and insert")
        << "CREATE TRIGGER emp_mdx BEFORE DELETE ON emp FOR EACH ROW\nBEGIN\n  RAISE_APPLICATION_ERROR(-20004, 'keep ' || :OLD.ename);\nEND;"
        << "MERGE INTO emp e USING (SELECT 7369 AS id FROM dual UNION ALL SELECT 2 FROM dual) s ON (e.empno = s.id)\n"
           "WHEN MATCHED THEN UPDATE SET e.sal = 1 DELETE WHERE e.sal = 1 WHEN NOT MATCHED THEN INSERT (empno, ename) VALUES (s.id, 'X')"
        << "ORA-20004: keep SMITH\nORA-06512: at \"SCOTT.EMP_MDX\", line 2\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_MDX'";
    QTest::newRow("a merge's insert trigger undoes its update too")
        << "CREATE TRIGGER emp_mx BEFORE INSERT ON emp FOR EACH ROW\nBEGIN\n  RAISE_APPLICATION_ERROR(-20002, 'no new rows');\nEND;"
        << "MERGE INTO emp e USING (SELECT 7369 AS id FROM dual UNION ALL SELECT 2 FROM dual) s ON (e.empno = s.id)\n"
           "WHEN MATCHED THEN UPDATE SET e.sal = 1 WHEN NOT MATCHED THEN INSERT (empno, ename) VALUES (s.id, 'X')"
        << "ORA-20002: no new rows\nORA-06512: at \"SCOTT.EMP_MX\", line 2\n"
           "ORA-04088: error during execution of trigger 'SCOTT.EMP_MX'";
}

void tst_Triggers::errorsUndoTheStatement()
{
    QFETCH(QString, trigger);
    QFETCH(QString, dml);
    QFETCH(QString, expected);
    QCOMPARE(error(*m_c, trigger), QStringLiteral("ok"));
    const auto cleanup = qScopeGuard([&] { dropTriggers(); });
    const QStringList before = rows(*m_c, "SELECT empno || ename || sal FROM emp ORDER BY empno");
    exec(*m_c, "INSERT INTO log VALUES (0, 'earlier work')");
    QCOMPARE(error(*m_c, dml), expected);
    QCOMPARE(rows(*m_c, "SELECT empno || ename || sal FROM emp ORDER BY empno"), before);
    QCOMPARE(rows(*m_c, "SELECT n || msg FROM log"), QStringList{"0earlier work"});
    QCOMPARE(rows(*m_c, "SELECT count(*) FROM items"), QStringList{"0"});
}

void tst_Triggers::enableAndDisable()
{
    exec(*m_c, QString("CREATE TRIGGER emp_t1 AFTER INSERT OR UPDATE ON emp FOR EACH ROW BEGIN %1'one'); END;").arg(kLog));
    exec(*m_c, QString("CREATE TRIGGER emp_t2 BEFORE DELETE ON emp BEGIN %1'two'); END;").arg(kLog));
    const auto cleanup = qScopeGuard([&] { dropTriggers(); });
    const QString q = "SELECT trigger_name || ' ' || trigger_type || ' ' || triggering_event || ' ' || status"
                      " FROM all_triggers WHERE table_name = 'EMP' ORDER BY trigger_name";
    QCOMPARE(rows(*m_c, q), (QStringList{"EMP_T1 AFTER EACH ROW INSERT OR UPDATE ENABLED", "EMP_T2 BEFORE STATEMENT DELETE ENABLED"}));
    const QString fireBoth = "BEGIN UPDATE emp SET sal = sal WHERE empno = 7839; DELETE FROM emp WHERE 1 = 0; END;";
    auto fired = [&] {
        exec(*m_c, "DELETE FROM log");
        exec(*m_c, fireBoth);
        const QStringList r = rows(*m_c, "SELECT msg FROM log ORDER BY n");
        m_c->rollback();
        return r;
    };
    QCOMPARE(fired(), (QStringList{"one", "two"}));
    exec(*m_c, "ALTER TRIGGER emp_t1 DISABLE");
    QCOMPARE(one(*m_c, "SELECT status FROM user_triggers WHERE trigger_name = 'EMP_T1'"), QStringLiteral("DISABLED"));
    QCOMPARE(fired(), QStringList{"two"});
    exec(*m_c, "ALTER TABLE emp DISABLE ALL TRIGGERS");
    QCOMPARE(rows(*m_c, "SELECT DISTINCT status FROM user_triggers WHERE table_name = 'EMP'"), QStringList{"DISABLED"});
    QCOMPARE(fired(), QStringList{});
    exec(*m_c, "ALTER TABLE emp ENABLE ALL TRIGGERS");
    QCOMPARE(fired(), (QStringList{"one", "two"}));
}

void tst_Triggers::invalidTriggerFails()
{
    auto st = m_c->createStatement();
    st->prepare("CREATE TRIGGER emp_bad BEFORE INSERT ON emp FOR EACH ROW\nBEGIN\n  :NEW.sal := ;\nEND;");
    std::vector<oda::BindParam> none;
    st->execute(none);
    const auto cleanup = qScopeGuard([&] { dropTriggers(); });
    QCOMPARE(st->warningCode(), 24344);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'EMP_BAD'"), QStringLiteral("INVALID"));
    QCOMPARE(error(*m_c, "INSERT INTO emp (empno) VALUES (1)"),
             QStringLiteral("ORA-04098: trigger 'SCOTT.EMP_BAD' is invalid and failed re-validation"));
    QCOMPARE(one(*m_c, "SELECT count(*) FROM emp WHERE empno = 1"), QStringLiteral("0"));
}

void tst_Triggers::errorCaughtInBlock()
{
    exec(*m_c, "CREATE TRIGGER dept_no BEFORE INSERT ON dept FOR EACH ROW BEGIN RAISE_APPLICATION_ERROR(-20100, 'closed'); END;");
    const auto cleanup = qScopeGuard([&] { dropTriggers(); });
    exec(*m_c, "DECLARE c NUMBER; m VARCHAR2(200);\nBEGIN\n  INSERT INTO dept VALUES (60, 'X', 'Y');\nEXCEPTION WHEN OTHERS THEN\n"
               "  c := SQLCODE; m := SUBSTR(SQLERRM, 1, 17);\n  INSERT INTO log VALUES (c, m);\nEND;");
    QCOMPARE(rows(*m_c, "SELECT n || ' ' || msg FROM log"), QStringList{"-20100 ORA-20100: closed"});
    QCOMPARE(one(*m_c, "SELECT count(*) FROM dept WHERE deptno = 60"), QStringLiteral("0"));
}

void tst_Triggers::compoundTriggerCompiles_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("valid") << "CREATE TRIGGER emp_ok FOR INSERT ON emp COMPOUND TRIGGER\n  n NUMBER;\n"
                              "  BEFORE EACH ROW IS BEGIN n := 1; END BEFORE EACH ROW;\nEND;"
                           << "COMPOUND VALID" << QStringList{};
    QTest::newRow("duplicate section") << "CREATE TRIGGER emp_dup FOR INSERT ON emp COMPOUND TRIGGER\n"
                                          "  AFTER STATEMENT IS BEGIN NULL; END AFTER STATEMENT;\n"
                                          "  AFTER STATEMENT IS BEGIN NULL; END AFTER STATEMENT;\nEND;"
                                       << "COMPOUND INVALID" << QStringList{"3|PLS-00676: duplicate Compound Triggers section"};
    QTest::newRow("section end names another section")
        << "CREATE TRIGGER emp_end FOR INSERT ON emp COMPOUND TRIGGER\n  BEFORE STATEMENT IS BEGIN NULL; END AFTER STATEMENT;\nEND;"
        << "COMPOUND INVALID" << QStringList{"2|PLS-00103: Encountered the symbol \"AFTER\" when expecting one of the following:\n\n   before"};
}

void tst_Triggers::compoundTriggerCompiles()
{
    QFETCH(QString, trigger);
    QFETCH(QString, status);
    QFETCH(QStringList, errors);
    const auto cleanup = qScopeGuard([&] { dropTriggers(); });
    QCOMPARE(error(*m_c, trigger), QStringLiteral("ok"));
    const QString name = trigger.section(QLatin1Char(' '), 2, 2).toUpper();
    QCOMPARE(one(*m_c, "SELECT t.trigger_type || ' ' || o.status FROM user_triggers t, user_objects o"
                      " WHERE o.object_name = t.trigger_name AND t.trigger_name = :n", {{"n", name}}),
             status);
    QCOMPARE(rows(*m_c, "SELECT line || '|' || text FROM user_errors WHERE name = :n ORDER BY sequence", {{"n", name}}), errors);
}

QTEST_GUILESS_MAIN(tst_Triggers)
#include "tst_triggers.moc"
