// Name checks when a PL/SQL unit compiles: undeclared names and missing procedures (PLS-00201),
// assignments to IN parameters, constants and loop indexes (PLS-00363), functions called as
// statements (PLS-00221); a failing unit is stored INVALID with its USER_ERRORS rows and the CREATE
// answers 24344, an anonymous block fails with ORA-06550; valid units stay VALID and run.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// This is the schema the test units compile against. TWICE and NOTE give the checks a stored
// function and a stored procedure to tell apart. COUNTER gets only its spec here; rows of
// storedUnit_data add the body, first one that does not compile and later one that does.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.LOG (N NUMBER, MSG VARCHAR2(100));
CREATE SEQUENCE SCOTT.LOG_SEQ;
CREATE OR REPLACE FUNCTION SCOTT.TWICE(N NUMBER) RETURN NUMBER IS
BEGIN
  RETURN 2 * N;
END;
/
CREATE OR REPLACE PROCEDURE SCOTT.NOTE(P_MSG VARCHAR2) IS
BEGIN
  INSERT INTO SCOTT.LOG VALUES (SCOTT.LOG_SEQ.NEXTVAL, P_MSG);
END;
/
CREATE OR REPLACE PACKAGE SCOTT.COUNTER AS
  G_COUNT NUMBER := 0;
  C_STEP CONSTANT NUMBER := 1;
  PROCEDURE BUMP;
  FUNCTION CURRENT_COUNT RETURN NUMBER;
END COUNTER;
/
)";

// Runs one DDL statement and returns the statement's warning code. A unit that is stored with
// errors does not fail its CREATE, so the tests read the outcome here: 0 for a clean compile,
// 24344 for a unit stored INVALID. The code is read while the statement object still exists.
int ddlWarning(oda::IConnection &c, const QString &sql)
{
    auto st = c.createStatement();
    st->prepare(sql);
    std::vector<oda::BindParam> none;
    st->execute(none);
    return st->warningCode();
}

} // namespace

// One database and one connection serve all the tests, and Qt Test runs the slots in their
// declared order, so units made by one test are still there for the next. The rows of
// storedUnit_data depend on this too: the last LOG_BI and the last COUNTER body must be valid
// ones, because later tests insert into LOG and name COUNTER's members.
class tst_CompileChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("CHK"));
        // The tests use unqualified names and look for errors under owner SCOTT, so this default
        // connection has to be SCOTT's.
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        // The connection is dropped before the database it was opened on.
        m_c.reset();
        m_db.reset();
    }

    void storedUnit_data();
    void storedUnit();
    void anonymousBlock_data();
    void anonymousBlock();
    void invalidUnitIsNotRun();
    void invalidTriggerFailsItsStatement();
    void compileAgainOnceTheProcedureExists();

private:
    // Declared before m_c, so that reverse destruction also ends the connection first if
    // cleanupTestCase() did not run.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

// Each row gives a CREATE statement, the unit's name and type as the dictionary stores them, in
// upper case, and the outcome storedUnit() expects. One bad statement makes two error rows at the
// same position: the PLS message with its number, then "Statement ignored" with number 0. Lines
// and columns count from 1.
void tst_CompileChecks::storedUnit_data()
{
    QTest::addColumn<QString>("ddl");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("errors"); // LINE POSITION MESSAGE_NUMBER TEXT, in sequence

    QTest::newRow("assigns to an undeclared name")
        << "CREATE OR REPLACE PROCEDURE p_undeclared IS\nBEGIN\n  v_total := 1;\nEND;" << "P_UNDECLARED" << "PROCEDURE"
        << "INVALID"
        << QStringList{"3 3 201 PLS-00201: identifier 'V_TOTAL' must be declared", "3 3 0 PL/SQL: Statement ignored"};
    QTest::newRow("calls a missing procedure")
        << "CREATE OR REPLACE PROCEDURE p_missing_call IS\nBEGIN\n  NULL;\n    no_such_proc(1, 'x');\nEND;"
        << "P_MISSING_CALL" << "PROCEDURE" << "INVALID"
        << QStringList{"4 5 201 PLS-00201: identifier 'NO_SUCH_PROC' must be declared", "4 5 0 PL/SQL: Statement ignored"};
    // The message names the whole dotted path, not just the package that could not be found.
    QTest::newRow("calls a member of a missing package")
        << "CREATE OR REPLACE PROCEDURE p_missing_pkg IS\nBEGIN\n  no_pkg.do_it;\nEND;" << "P_MISSING_PKG" << "PROCEDURE"
        << "INVALID"
        << QStringList{"3 3 201 PLS-00201: identifier 'NO_PKG.DO_IT' must be declared", "3 3 0 PL/SQL: Statement ignored"};
    // Reading p_n on the right side is allowed. Only its use as a target counts, so there is one
    // pair of rows and not two.
    QTest::newRow("assigns to an IN parameter")
        << "CREATE OR REPLACE PROCEDURE p_in(p_n IN NUMBER) IS\nBEGIN\n  p_n := p_n + 1;\nEND;" << "P_IN" << "PROCEDURE"
        << "INVALID"
        << QStringList{"3 3 363 PLS-00363: expression 'P_N' cannot be used as an assignment target",
                       "3 3 0 PL/SQL: Statement ignored"};
    QTest::newRow("assigns to a constant")
        << "CREATE OR REPLACE FUNCTION f_const RETURN NUMBER IS\n  c_max CONSTANT NUMBER := 10;\nBEGIN\n  c_max := 11;\n"
           "  RETURN c_max;\nEND;"
        << "F_CONST" << "FUNCTION" << "INVALID"
        << QStringList{"4 3 363 PLS-00363: expression 'C_MAX' cannot be used as an assignment target",
                       "4 3 0 PL/SQL: Statement ignored"};
    // The index has no declaration of its own, as the FOR loop brings it in. It is therefore a
    // known name that may not be written: 363, not 201.
    QTest::newRow("assigns to a loop index")
        << "CREATE OR REPLACE PROCEDURE p_index IS\nBEGIN\n  FOR i IN 1 .. 3 LOOP\n    i := 2;\n  END LOOP;\nEND;"
        << "P_INDEX" << "PROCEDURE" << "INVALID"
        << QStringList{"4 5 363 PLS-00363: expression 'I' cannot be used as an assignment target",
                       "4 5 0 PL/SQL: Statement ignored"};
    // ONE is declared, so the complaint is 221 and not 201: the name exists but cannot stand as a
    // statement.
    QTest::newRow("local function as a statement")
        << "CREATE OR REPLACE PROCEDURE p_fn_stmt IS\n  FUNCTION one RETURN NUMBER IS BEGIN RETURN 1; END;\nBEGIN\n  one;\nEND;"
        << "P_FN_STMT" << "PROCEDURE" << "INVALID"
        << QStringList{"4 3 221 PLS-00221: 'ONE' is not a procedure or is undefined", "4 3 0 PL/SQL: Statement ignored"};
    // The same check for a function found in the schema instead of in the unit, here called with
    // an argument.
    QTest::newRow("stored function as a statement")
        << "CREATE OR REPLACE PROCEDURE p_stored_fn IS\nBEGIN\n  twice(2);\nEND;" << "P_STORED_FN" << "PROCEDURE" << "INVALID"
        << QStringList{"3 3 221 PLS-00221: 'TWICE' is not a procedure or is undefined", "3 3 0 PL/SQL: Statement ignored"};
    // Both branches are checked although 1 = 1 would only ever run the first, and checking goes on
    // after the first error. The "Statement ignored" rows name the inner statements at 4 5 and 6
    // 5, not the IF around them at 3 3.
    QTest::newRow("two errors, each with its statement")
        << "CREATE OR REPLACE PROCEDURE p_two IS\nBEGIN\n  IF 1 = 1 THEN\n    a := 1;\n  ELSE\n    b;\n  END IF;\nEND;"
        << "P_TWO" << "PROCEDURE" << "INVALID"
        << QStringList{"4 5 201 PLS-00201: identifier 'A' must be declared", "4 5 0 PL/SQL: Statement ignored",
                       "6 5 201 PLS-00201: identifier 'B' must be declared", "6 5 0 PL/SQL: Statement ignored"};
    QTest::newRow("trigger counts from its BEGIN")
        << "CREATE OR REPLACE TRIGGER log_bi\n  BEFORE INSERT ON log\n  FOR EACH ROW\nBEGIN\n  v_seen := :NEW.n;\nEND;"
        << "LOG_BI" << "TRIGGER" << "INVALID"
        << QStringList{"2 3 201 PLS-00201: identifier 'V_SEEN' must be declared", "2 3 0 PL/SQL: Statement ignored"};
    QTest::newRow("package body: undeclared in a member, spec constant assigned")
        << "CREATE OR REPLACE PACKAGE BODY counter AS\n  PROCEDURE bump IS\n  BEGIN\n    g_count := g_count + c_step;\n"
           "    c_step := 2;\n  END;\n  FUNCTION current_count RETURN NUMBER IS\n  BEGIN\n    g_totl := 0;\n    RETURN g_count;\n"
           "  END;\nEND counter;"
        << "COUNTER" << "PACKAGE BODY" << "INVALID"
        << QStringList{"5 5 363 PLS-00363: expression 'C_STEP' cannot be used as an assignment target",
                       "5 5 0 PL/SQL: Statement ignored", "9 5 201 PLS-00201: identifier 'G_TOTL' must be declared",
                       "9 5 0 PL/SQL: Statement ignored"};

    // Valid units: every kind of name the checks must know.
    QTest::newRow("valid procedure")
        << "CREATE OR REPLACE PROCEDURE p_valid(p_in IN NUMBER, p_out OUT NUMBER, p_both IN OUT NUMBER) IS\n"
           "  TYPE num_tab IS TABLE OF NUMBER;\n  TYPE pair IS RECORD (a NUMBER, b VARCHAR2(10));\n"
           "  t num_tab := num_tab();\n  r pair;\n  n NUMBER;\n  CURSOR c IS SELECT n, msg FROM log;\n"
           "  PROCEDURE local_proc(x NUMBER) IS BEGIN n := x; END;\nBEGIN\n  <<outer>>\n  DECLARE\n    n NUMBER;\n"
           "  BEGIN\n    outer.n := 1;\n    n := 2;\n  END;\n  p_out := p_in;\n  p_both := p_both + 1;\n  t.EXTEND;\n"
           "  t(1) := twice(p_in);\n  t.DELETE;\n  r.a := 1;\n  r.b := 'x';\n  local_proc(3);\n  note('hi');\n  scott.note('hi');\n"
           "  counter.bump;\n  counter.g_count := 5;\n  DBMS_OUTPUT.PUT_LINE(SQLERRM(SQLCODE));\n  FOR rec IN c LOOP\n"
           "    n := rec.n;\n  END LOOP;\n  FOR i IN 1 .. 2 LOOP\n    n := i;\n  END LOOP;\n  n := log_seq.NEXTVAL;\n"
           "  IF SQL%ROWCOUNT > 0 THEN\n    NULL;\n  END IF;\n  p_valid(1, n, n);\n"
           "EXCEPTION\n  WHEN OTHERS THEN\n    RAISE_APPLICATION_ERROR(-20001, SQLERRM);\nEND;"
        << "P_VALID" << "PROCEDURE" << "VALID" << QStringList{};
    // This replaces the invalid LOG_BI made by an earlier row, so its status must change and its
    // old error rows must be gone. It also has to come after that row: while LOG_BI is invalid,
    // inserts into LOG fail.
    QTest::newRow("valid trigger")
        << "CREATE OR REPLACE TRIGGER log_bi\n  BEFORE INSERT ON log\n  FOR EACH ROW\nDECLARE\n  v NUMBER;\nBEGIN\n"
           "  v := :NEW.n;\n  IF INSERTING THEN\n    :NEW.msg := NVL(:NEW.msg, 'none');\n  END IF;\nEND;"
        << "LOG_BI" << "TRIGGER" << "VALID" << QStringList{};
    // BUMP calls HELPER before the body of HELPER appears, which works through the forward
    // declaration. G_CALLS is known only to the body, and counter.g_count reaches the spec's
    // variable through the package's own name. The row replaces the invalid body made earlier.
    QTest::newRow("valid package body")
        << "CREATE OR REPLACE PACKAGE BODY counter AS\n  g_calls NUMBER := 0;\n  PROCEDURE helper;\n"
           "  PROCEDURE bump IS\n  BEGIN\n    g_count := g_count + c_step;\n    helper;\n  END;\n"
           "  PROCEDURE helper IS BEGIN g_calls := g_calls + 1; END;\n"
           "  FUNCTION current_count RETURN NUMBER IS\n  BEGIN\n    counter.g_count := g_count;\n    RETURN g_count;\n  END;\n"
           "END counter;"
        << "COUNTER" << "PACKAGE BODY" << "VALID" << QStringList{};
}

// Compiles one unit and checks the outcome from four sides: the warning of the CREATE, the status
// in USER_OBJECTS, and the rows of USER_ERRORS and ALL_ERRORS, which must agree.
void tst_CompileChecks::storedUnit()
{
    QFETCH(QString, ddl);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QStringList, errors);
    // The expected warning follows from the error list: an empty list means 0, otherwise 24344.
    QCOMPARE(ddlWarning(*m_c, ddl), errors.isEmpty() ? 0 : 24344);
    // The type is needed beside the name, since COUNTER is both a PACKAGE and a PACKAGE BODY.
    QCOMPARE(one(*m_c, QStringLiteral("SELECT status FROM user_objects WHERE object_name = '%1' AND object_type = '%2'").arg(name, type)),
             status);
    // One query text serves both views: %1 is the view, %4 an extra condition. Each row becomes
    // one string such as "3 3 201 PLS-00201: ...". Ordering by sequence keeps each PLS message
    // ahead of its "Statement ignored" row, which has the same position.
    const QString q = QStringLiteral("SELECT line || ' ' || position || ' ' || message_number || ' ' || text FROM %1"
                                     " WHERE name = '%2' AND type = '%3' AND attribute = 'ERROR' %4 ORDER BY sequence");
    QCOMPARE(rows(*m_c, q.arg(QStringLiteral("user_errors"), name, type, QString())), errors);
    // ALL_ERRORS can list units of other owners, so the owner is added to the condition here.
    QCOMPARE(rows(*m_c, q.arg(QStringLiteral("all_errors"), name, type, QStringLiteral("AND owner = 'SCOTT'"))), errors);
}

// Each row gives a block and the full text that running it must return. Every error appears as an
// ORA-06550 line with the position followed by its message, and the "Statement ignored" pair
// repeats that position. The text "ok" stands for a block that ran without error.
void tst_CompileChecks::anonymousBlock_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("error");
    QTest::newRow("undeclared name") << "BEGIN\n  v_x := 1;\nEND;"
                                     << "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'V_X' must be declared\n"
                                        "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored";
    QTest::newRow("missing procedure") << "DECLARE\n  n NUMBER;\nBEGIN\n  n := 1;\n  nowhere(n);\nEND;"
                                       << "ORA-06550: line 5, column 3:\nPLS-00201: identifier 'NOWHERE' must be declared\n"
                                          "ORA-06550: line 5, column 3:\nPL/SQL: Statement ignored";
    QTest::newRow("constant") << "DECLARE\n  c CONSTANT NUMBER := 1;\nBEGIN\n  c := 2;\nEND;"
                              << "ORA-06550: line 4, column 3:\nPLS-00363: expression 'C' cannot be used as an assignment target\n"
                                 "ORA-06550: line 4, column 3:\nPL/SQL: Statement ignored";
    QTest::newRow("function as a statement") << "BEGIN\n  counter.bump;\n  twice(1);\nEND;"
                                             << "ORA-06550: line 3, column 3:\nPLS-00221: 'TWICE' is not a procedure or is undefined\n"
                                                "ORA-06550: line 3, column 3:\nPL/SQL: Statement ignored";
    // Nothing of a block that fails to compile has run.
    QTest::newRow("nothing runs") << "BEGIN\n  INSERT INTO log VALUES (-1, 'ran');\n  missing_one;\nEND;"
                                  << "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'MISSING_ONE' must be declared\n"
                                     "ORA-06550: line 3, column 3:\nPL/SQL: Statement ignored";
    // The loop adds 2, 4 and 6, which makes 12. Any other sum raises -20002, so "ok" shows that
    // the block ran and called TWICE correctly, not just that it compiled.
    QTest::newRow("valid") << "DECLARE\n  v NUMBER := 0;\nBEGIN\n  FOR i IN 1 .. 3 LOOP\n    v := v + twice(i);\n  END LOOP;\n"
                              "  IF v <> 12 THEN\n    RAISE_APPLICATION_ERROR(-20002, 'wrong ' || v);\n  END IF;\nEND;"
                           << "ok";
}

void tst_CompileChecks::anonymousBlock()
{
    QFETCH(QString, block);
    QFETCH(QString, error);
    // The helper needs its namespace here, because the fetched column called error hides it.
    QCOMPARE(enginetest::error(*m_c, block), error);
    // Checked after every row, though only "nothing runs" tries to insert -1. Its INSERT stands
    // before the bad call, so a block that ran until it met the error would leave a row this same
    // session could see.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM log WHERE n = -1"), QStringLiteral("0"));
}

// A unit stored INVALID fails when called, as the server's PLS-00905, instead of running.
void tst_CompileChecks::invalidUnitIsNotRun()
{
    // The INSERT is valid and comes before the undeclared name, so a run that got as far as the
    // error would show up as a row with N = -2.
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE p_half IS\nBEGIN\n  INSERT INTO log VALUES (-2, 'ran');\n  v_y := 1;\nEND;"),
             24344);
    // p_half is reported at column 7, after the five letters of BEGIN and one blank. The calling
    // block itself fails to compile, hence the ORA-06550 in front.
    QCOMPARE(enginetest::error(*m_c, "BEGIN p_half; END;"),
             QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00905: object SCOTT.P_HALF is invalid"));
    QCOMPARE(one(*m_c, "SELECT count(*) FROM log WHERE n = -2"), QStringLiteral("0"));
}

// DML on a table whose trigger did not compile fails, and writes nothing.
void tst_CompileChecks::invalidTriggerFailsItsStatement()
{
    // The trigger gets a table of its own, so that its failure cannot stop inserts into LOG in the
    // other tests.
    exec(*m_c, "CREATE TABLE items (id NUMBER)");
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE TRIGGER items_bi BEFORE INSERT ON items FOR EACH ROW\nBEGIN\n  audit_it(:NEW.id);\nEND;"),
             24344);
    // Unlike a call of an invalid procedure, this is a plain SQL error of the INSERT. It names the
    // trigger and gives no line or column.
    QCOMPARE(enginetest::error(*m_c, "INSERT INTO items VALUES (1)"),
             QStringLiteral("ORA-04098: trigger 'SCOTT.ITEMS_BI' is invalid and failed re-validation"));
    QCOMPARE(one(*m_c, "SELECT count(*) FROM items"), QStringLiteral("0"));
}

// Once the missing procedure exists, ALTER ... COMPILE makes the caller VALID and it runs.
void tst_CompileChecks::compileAgainOnceTheProcedureExists()
{
    // P_LATER does not exist yet, so P_CALLER is stored INVALID.
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE p_caller IS\nBEGIN\n  p_later('x');\nEND;"), 24344);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'P_CALLER'"), QStringLiteral("INVALID"));
    // P_LATER passes its argument on to NOTE, which makes the later run visible as a row in LOG.
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE p_later(p VARCHAR2) IS\nBEGIN\n  note(p);\nEND;"), 0);
    QCOMPARE(ddlWarning(*m_c, "ALTER PROCEDURE p_caller COMPILE"), 0);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'P_CALLER'"), QStringLiteral("VALID"));
    // A successful compile has to remove the old error rows as well as change the status.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM user_errors WHERE name = 'P_CALLER'"), QStringLiteral("0"));
    QCOMPARE(enginetest::error(*m_c, "BEGIN p_caller; END;"), QStringLiteral("ok"));
    // The value went from P_CALLER through P_LATER and NOTE into LOG. The INSERT also fired
    // LOG_BI, whose valid version replaces only a null message and so keeps 'x'.
    QCOMPARE(one(*m_c, "SELECT msg FROM log WHERE msg = 'x'"), QStringLiteral("x"));
    // The row was never committed, so this takes it out of LOG again.
    m_c->rollback();
}

QTEST_GUILESS_MAIN(tst_CompileChecks)
#include "tst_compilechecks.moc"
