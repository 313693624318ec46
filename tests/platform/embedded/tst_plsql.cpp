// Anonymous PL/SQL blocks on the embedded database: each program's exact DBMS_OUTPUT lines or its
// error stack, atomicity of a failing block, client binds, breaks and the recursion limit.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// Expected counts and sums in the tests rest on these rows. Department 20 has JONES and SMITH,
// 2975 + 800 = 3775, and there are four employees in total. LOG and NUMS start empty and serve as
// scratch tables. A changed row here changes results in many tests.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14), LOC VARCHAR2(13));
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2),
  DEPTNO NUMBER(2) REFERENCES SCOTT.DEPT, HIREDATE DATE);
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES', 'CHICAGO');
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, 10, DATE '1981-11-17');
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 2975, 20, DATE '1981-04-02');
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, 20, DATE '1980-12-17');
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 1600, 30, DATE '1981-02-20');
CREATE TABLE SCOTT.LOG (N NUMBER, MSG VARCHAR2(100));
CREATE TABLE SCOTT.NUMS (ID NUMBER, V NUMBER, P NUMBER(6,2));
)";

// A 38-digit integer, and the same plus one.
const QString kBig = QStringLiteral("12345678901234567890123456789012345678");
// 38 digits are more than a 64-bit integer or a double can hold. The two constants differ in the
// last digit only, so a detour through either type shows as a wrong digit or a false equality.
const QString kBig1 = QStringLiteral("12345678901234567890123456789012345679");

} // namespace

// Nearly all tests work in the one session m_c, so they share its transaction, package state and
// output buffer. init() clears the transaction and the buffer before each test function and data
// row. Created objects outlive a rollback, which is why many tests drop theirs in a scope guard.
class tst_Plsql : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("PLSQL"));
        m_c = m_db->connect();
        // NULL lifts the size limit. Output has to be enabled before the first test, as a disabled
        // buffer drops its lines and run() would then return an empty string.
        exec(*m_c, "BEGIN DBMS_OUTPUT.ENABLE(NULL); END;");
    }
    void cleanupTestCase()
    {
        // The session goes before the database it was opened on.
        m_c.reset();
        m_db.reset();
    }
    void init()
    {
        // Many blocks change SCOTT's tables and do not roll back themselves, such as the one that
        // adds 1 to the salaries of department 20. Without this the next row would read changed
        // salaries. Committed work is not undone here.
        m_c->rollback();
        output(); // drop what an earlier test left
    }

    void programs_data();
    void programs();
    void numbers_data();
    void numbers();
    void numbersThroughCallsAndTriggers();
    void errors_data();
    void errors();
    void constraintErrorsKeepTheirText();
    void failingBlockLeavesNothing();
    void handledErrorKeepsEarlierWork();
    void clientBinds();
    void outputDisabled();
    void breakEndsRunawayLoop();
    void bulkCollectManyRows();
    void storedProcedureWithOutBinds();
    void packageStateAndOverloads();
    void packageExceptions();
    void packageTypesAndCursors();
    void overloadsByType();
    void compileErrorsAreStored();
    void storedErrorStack();
    void triggerErrorLines();
    void lobScriptRunsBackToTheSameBytes_data();
    void lobScriptRunsBackToTheSameBytes();
    void functionsInSql_data();
    void lobCalls_data();
    void lobCalls();
    void dependenciesAndRecompile();
    void readOnlyView();
    void standardInAllArguments_data();
    void standardInAllArguments();
    // QtTest runs slots in the order of their declaration, so this one runs last. It creates
    // stored units, among them a function named DEPTNO, and leaves them in place.
    void functionsInSql();

private:
    // Empties the session's DBMS_OUTPUT buffer by calling GET_LINE until its status is no longer
    // 0, and returns the lines in order. Reading removes them, so a second call returns nothing
    // new.
    QStringList output()
    {
        QStringList lines;
        // The bound only stops a loop whose status would never change; the tests print far fewer
        // lines.
        for (int guard = 0; guard < 100000; ++guard) {
            auto st = m_c->createStatement();
            st->prepare("BEGIN DBMS_OUTPUT.GET_LINE(:l, :s); END;");
            // The binds are made anew for each line, so that no value of the line before can pass
            // for this one's.
            auto params = toParams({{"l", QVariant()}, {"s", QVariant()}});
            st->execute(params);
            // Status 1 means that no line was left. The text bind is then not a line and must not
            // be added.
            if (params[1].value.toInt() != 0)
                break;
            lines << params[0].value.toString();
        }
        return lines;
    }
    // The output lines of a block, or its error message.
    QString run(const QString &block)
    {
        // error() gives the text "ok" for a block that succeeded, otherwise the error message.
        const QString err = error(*m_c, block);
        // The buffer is emptied before the error is looked at, so lines printed ahead of a failure
        // do not turn up in the next call. They are not part of the result for a failed block.
        const QStringList out = output();
        if (err != QLatin1String("ok"))
            return QStringLiteral("ERR ") + err;
        // An empty last line shows as a trailing line feed: 'back' and then NULL give "back\n". No
        // output and one empty line both give an empty string.
        return out.join(QLatin1Char('\n'));
    }
    // Members are destroyed in reverse order, so with m_db declared first the session would go
    // before the database even without cleanupTestCase().
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

// Each row is a block and the exact text run() must return for it: the output lines joined by line
// feeds, or "ERR " and the error stack when the block is meant to fail.
void tst_Plsql::programs_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");

    // INTERVAL values: literals, arithmetic with dates and numbers, EXTRACT, and the way into SQL
    // and back.
    QTest::newRow("interval literals and dates")
        << "DECLARE v DATE := DATE '2020-01-31'; y INTERVAL YEAR TO MONTH := INTERVAL '2-3' YEAR TO MONTH; BEGIN "
           "DBMS_OUTPUT.PUT_LINE(TO_CHAR(v + INTERVAL '1' DAY, 'YYYY-MM-DD') || ' ' || TO_CHAR(v - INTERVAL '90' MINUTE, 'YYYY-MM-DD HH24:MI')); "
           "DBMS_OUTPUT.PUT_LINE(y || ' ' || TO_CHAR(DATE '2020-01-15' + y, 'YYYY-MM-DD') || ' ' || INTERVAL '-5' DAY); END;"
        << "2020-02-01 2020-01-30 22:30\n+02-03 2022-04-15 -05 00:00:00.000000";
    // Implicit conversions of numbers use the session's decimal character.
    QTest::newRow("numbers and text with the decimal comma")
        << "DECLARE s VARCHAR2(20); BEGIN EXECUTE IMMEDIATE 'ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '',.''';"
           " s := 7.25; DBMS_OUTPUT.PUT_LINE(1.5 || ' ' || TO_CHAR(-0.5) || ' ' || s);"
           " DECLARE n NUMBER := '3,5'; BEGIN DBMS_OUTPUT.PUT_LINE(n * 2 || ' ' || TO_NUMBER('1,25') * 4); END;"
           " EXECUTE IMMEDIATE 'ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ''.,''';"
           " EXCEPTION WHEN OTHERS THEN EXECUTE IMMEDIATE 'ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ''.,'''; RAISE; END;"
        << "1,5 -,5 7,25\n7 5";
    // The emoji is one character for PL/SQL but two UTF-16 units in a QString. LENGTH must say 3,
    // and SUBSTR must not cut the pair in half, neither counting from the start nor from the end.
    QTest::newRow("characters outside the BMP")
        << "DECLARE v VARCHAR2(20) := 'a\U0001F600b'; BEGIN DBMS_OUTPUT.PUT_LINE(LENGTH(v) || ' ' || SUBSTR(v, 2, 1) || ' ' || SUBSTR(v, -2)); END;"
        << "3 \U0001F600 \U0001F600b";
    // A length in bytes counts UTF-8 bytes, one in CHAR (or of an NVARCHAR2) characters.
    QTest::newRow("lengths in bytes and in characters")
        << "DECLARE b VARCHAR2(6); c VARCHAR2(3 CHAR); n NVARCHAR2(3); f CHAR(5); BEGIN b := '\u00e9\u00e9\u00e9'; c := b; n := b; f := '\u00e9'; "
           "DBMS_OUTPUT.PUT_LINE(b || c || n || ' ' || LENGTH(f) || ' ' || LENGTHB(f)); END;"
        << "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9 4 5";
    // SECOND includes the fraction, hence 4.5. One hour times 2.5 is 2:30:00, plus 30 seconds
    // 2:30:30; the negative half of that is -1:15:15, which also has to compare as less than zero.
    QTest::newRow("interval arithmetic and extract")
        << "DECLARE a INTERVAL DAY TO SECOND := INTERVAL '1 02:03:04.5' DAY TO SECOND; BEGIN "
           "DBMS_OUTPUT.PUT_LINE(EXTRACT(DAY FROM a) || ' ' || EXTRACT(HOUR FROM a) || ' ' || EXTRACT(SECOND FROM a)); "
           "a := INTERVAL '1' HOUR * 2.5 + INTERVAL '30' SECOND; DBMS_OUTPUT.PUT_LINE(a); a := -a / 2; DBMS_OUTPUT.PUT_LINE(a); "
           "IF a < INTERVAL '0' SECOND THEN DBMS_OUTPUT.PUT_LINE('negative'); END IF; END;"
        << "1 2 4.5\n+00 02:30:30.000000\n-00 01:15:15.000000\nnegative";
    // 27 months are 2 years and 3 months, which takes 2020-01-01 to 2022-04-01. The count of 1
    // shows that the bound interval keeps its three day digits and nine fraction digits. The loop
    // adds a minute to 1 and 2 hours fetched from SQL.
    QTest::newRow("intervals from and into SQL")
        << "DECLARE y INTERVAL YEAR TO MONTH; i INTERVAL DAY TO SECOND := INTERVAL '123 04:05:06.123456789' DAY(3) TO SECOND(9); "
           "d DATE; n NUMBER; BEGIN SELECT NUMTOYMINTERVAL(27, 'MONTH') INTO y FROM DUAL; "
           "SELECT ADD_MONTHS(DATE '2020-01-01', 0) + y INTO d FROM DUAL; "
           "SELECT COUNT(*) INTO n FROM DUAL WHERE i = INTERVAL '123 04:05:06.123456789' DAY(3) TO SECOND(9); "
           "DBMS_OUTPUT.PUT_LINE(y || ' ' || TO_CHAR(d, 'YYYY-MM-DD') || ' ' || n); "
           "FOR r IN (SELECT NUMTODSINTERVAL(LEVEL, 'HOUR') h FROM DUAL CONNECT BY LEVEL <= 2) LOOP DBMS_OUTPUT.PUT_LINE(r.h + INTERVAL '1' MINUTE); "
           "END LOOP; END;"
        << "+02-03 2022-04-01 1\n+00 01:01:00.000000\n+00 02:01:00.000000";
    // January 31 plus a month would be February 31. Interval arithmetic fails there; it does not
    // fall back to the last day of the month as ADD_MONTHS does.
    QTest::newRow("a month the date has no such day") << "DECLARE d DATE := DATE '2020-01-31'; BEGIN d := d + INTERVAL '1' MONTH; END;"
                                                      << "ERR ORA-01839: date not valid for month specified\nORA-06512: at line 1";
    // This mismatch is found when the assignment runs, so the stack has ORA-06512 and no
    // ORA-06550.
    QTest::newRow("an interval of the other kind") << "DECLARE a INTERVAL DAY TO SECOND; BEGIN a := INTERVAL '1' YEAR; END;"
                                                  << "ERR ORA-00932: inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH\n"
                                                     "ORA-06512: at line 1";
    // Unlike the mismatch of two intervals above, a number for an interval is refused at compile
    // time. The position expected is the start of the block, not that of the assignment.
    QTest::newRow("a number into an interval") << "DECLARE a INTERVAL DAY TO SECOND; BEGIN a := 5; END;"
                                               << "ERR ORA-06550: line 1, column 1:\nPLS-00382: expression is of wrong type";
    // The sum itself fails, before anything is assigned; the message names the operand that does
    // not fit, not the target variable.
    QTest::newRow("an interval plus a number") << "DECLARE n NUMBER; BEGIN n := INTERVAL '1' DAY + 1; END;"
                                               << "ERR ORA-00932: inconsistent datatypes: expected NUMBER got INTERVAL DAY TO SECOND\nORA-06512: at line 1";
    // A collection in SQL as TABLE(collection): its elements in order, of its element type.
    QTest::newRow("table of a collection")
        << "DECLARE TYPE n IS TABLE OF NUMBER; TYPE v IS TABLE OF VARCHAR2(20); ids n := n(7369, 7499, 1, 12345678901234567890.123456789); "
           "names v := v('KING', 'x\"y', NULL); c NUMBER; m NUMBER; BEGIN ids.DELETE(3); "
           "SELECT COUNT(*) INTO c FROM EMP WHERE EMPNO IN (SELECT COLUMN_VALUE FROM TABLE(ids)); SELECT MAX(x.COLUMN_VALUE) INTO m FROM TABLE(ids) x; "
           "DBMS_OUTPUT.PUT_LINE(c || ' ' || m); FOR r IN (SELECT COLUMN_VALUE s FROM TABLE(names)) LOOP DBMS_OUTPUT.PUT_LINE(NVL(r.s, '-')); END LOOP; END;"
        << "2 12345678901234567890.123456789\nKING\nx\"y\n-";
    // A nested table without a constructor is null, which is not the same as empty: the query
    // fails where t() would count 0.
    QTest::newRow("table of an uninitialized collection")
        << "DECLARE TYPE t IS TABLE OF NUMBER; a t; c NUMBER; BEGIN SELECT COUNT(*) INTO c FROM TABLE(a); END;"
        << "ERR ORA-06531: Reference to uninitialized collection\nORA-06512: at line 1";
    // Column 62 is the start of the SELECT statement, not of the TABLE(a) inside it. The block is
    // refused at compile time, so the null collection is never reached.
    QTest::newRow("table of records") << "DECLARE TYPE t IS TABLE OF EMP%ROWTYPE; a t; c NUMBER; BEGIN SELECT COUNT(*) INTO c FROM TABLE(a); END;"
                                      << "ERR ORA-06550: line 1, column 62:\nPLS-00642: local collection types not allowed in SQL statements";
    // WHERE CURRENT OF: the row a cursor FOR UPDATE fetched last.
    QTest::newRow("current of in a cursor loop")
        << "DECLARE CURSOR c IS SELECT * FROM EMP WHERE DEPTNO = 20 FOR UPDATE; n NUMBER; BEGIN FOR r IN c LOOP "
           "UPDATE EMP SET SAL = SAL + 1 WHERE CURRENT OF c; DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT || ' ' || SQL%ROWCOUNT); END LOOP; "
           "SELECT SUM(SAL) INTO n FROM EMP WHERE DEPTNO = 20; DBMS_OUTPUT.PUT_LINE(n); ROLLBACK; END;"
        << "1 1\n2 1\n3777";
    // The lowest EMPNO is 7369, so that is the row fetched and deleted. FOR UPDATE OF names only
    // SAL, yet the whole row can be deleted, and r keeps its values after the row has gone.
    QTest::newRow("current of after a fetch")
        << "DECLARE CURSOR c IS SELECT EMPNO, SAL FROM EMP ORDER BY EMPNO FOR UPDATE OF SAL; r c%ROWTYPE; n NUMBER; BEGIN OPEN c; FETCH c INTO r; "
           "DELETE FROM EMP WHERE CURRENT OF c; CLOSE c; SELECT COUNT(*) INTO n FROM EMP WHERE EMPNO = 7369; "
           "DBMS_OUTPUT.PUT_LINE(r.EMPNO || ' ' || n); ROLLBACK; END;"
        << "7369 0";
    // Refused at compile time, with the position of the UPDATE in column 62, so no row is fetched
    // or changed.
    QTest::newRow("current of a cursor not for update")
        << "DECLARE CURSOR c IS SELECT * FROM EMP; BEGIN FOR r IN c LOOP UPDATE EMP SET SAL = SAL WHERE CURRENT OF c; END LOOP; END;"
        << "ERR ORA-06550: line 1, column 62:\nPLS-00404: cursor 'C' must be declared with FOR UPDATE to use with CURRENT OF";
    // The cursor is open but stands on no row yet, so the UPDATE has no row to go to. This shows
    // only at run time.
    QTest::newRow("current of before a fetch")
        << "DECLARE CURSOR c IS SELECT * FROM EMP FOR UPDATE; BEGIN OPEN c; UPDATE EMP SET SAL = SAL WHERE CURRENT OF c; END;"
        << "ERR ORA-01410: invalid ROWID\nORA-06512: at line 1";
    QTest::newRow("declare, assign, concat") << "DECLARE x NUMBER := 2; s VARCHAR2(20) := 'x='; BEGIN x := x * 21; "
                                                "DBMS_OUTPUT.PUT_LINE(s || x); END;"
                                             << "x=42";
    // Numbers turn into text without a zero before the decimal point: 1/4 gives .25. Division of
    // integers is not cut to an integer, so -7/2 is -3.5.
    QTest::newRow("constants and decimals") << "DECLARE c CONSTANT NUMBER := 1.5; BEGIN DBMS_OUTPUT.PUT_LINE(c * 3); "
                                               "DBMS_OUTPUT.PUT_LINE(1/4); DBMS_OUTPUT.PUT_LINE(-7/2); END;"
                                            << "4.5\n.25\n-3.5";
    QTest::newRow("if elsif else") << "DECLARE n PLS_INTEGER; BEGIN FOR i IN 1..3 LOOP IF i = 1 THEN DBMS_OUTPUT.PUT_LINE('one'); "
                                      "ELSIF i = 2 THEN DBMS_OUTPUT.PUT_LINE('two'); ELSE DBMS_OUTPUT.PUT_LINE('many'); END IF; "
                                      "END LOOP; END;"
                                   << "one\ntwo\nmany";
    // With x null, both x = 1 and its negation are null, and so is their OR; IF takes the ELSE
    // branch for null as for false. In the second IF both conditions are true.
    QTest::newRow("null is not true") << "DECLARE x NUMBER; BEGIN IF x = 1 OR NOT (x = 1) THEN DBMS_OUTPUT.PUT_LINE('wrong'); "
                                         "ELSE DBMS_OUTPUT.PUT_LINE('unknown'); END IF; "
                                         "IF x IS NULL AND NVL(x, 5) = 5 THEN DBMS_OUTPUT.PUT_LINE('null'); END IF; END;"
                                      << "unknown\nnull";
    // The loop counts 5, 4, 3 and leaves at 2. PUT only collects text on the current line, and
    // NEW_LINE completes it so that GET_LINE can return it.
    QTest::newRow("reverse loop, exit when") << "BEGIN FOR i IN REVERSE 1..5 LOOP EXIT WHEN i < 3; DBMS_OUTPUT.PUT(i); "
                                                "END LOOP; DBMS_OUTPUT.NEW_LINE; END;"
                                             << "543";
    // i is raised before CONTINUE. With the two swapped, the loop would stay at the first even
    // number for ever.
    QTest::newRow("while, continue") << "DECLARE i NUMBER := 0; BEGIN WHILE i < 6 LOOP i := i + 1; CONTINUE WHEN MOD(i, 2) = 0; "
                                        "DBMS_OUTPUT.PUT_LINE(i); END LOOP; END;"
                                     << "1\n3\n5";
    // The product is 4 first at i = 2, j = 2, so the last pair printed is 21. EXIT with the label
    // leaves both loops; a plain EXIT would go on with i = 3. The blank at the end belongs to the
    // last PUT.
    QTest::newRow("labelled exit of outer loop") << "BEGIN <<outer>> FOR i IN 1..3 LOOP FOR j IN 1..3 LOOP "
                                                    "EXIT outer WHEN i * j = 4; DBMS_OUTPUT.PUT(i || j || ' '); END LOOP; END LOOP; "
                                                    "DBMS_OUTPUT.NEW_LINE; END;"
                                                 << "11 12 13 21 ";
    // Doubling goes 2, 4, 8 and on to 64, then 128, the first value above 100.
    QTest::newRow("basic loop") << "DECLARE n NUMBER := 1; BEGIN LOOP n := n * 2; EXIT WHEN n > 100; END LOOP; "
                                   "DBMS_OUTPUT.PUT_LINE(n); END;"
                                << "128";
    QTest::newRow("case statement and expression")
        << "DECLARE g CHAR(1) := 'B'; BEGIN CASE g WHEN 'A' THEN DBMS_OUTPUT.PUT_LINE('top'); WHEN 'B' THEN "
           "DBMS_OUTPUT.PUT_LINE('good'); END CASE; DBMS_OUTPUT.PUT_LINE(CASE WHEN 1 > 2 THEN 'no' ELSE 'yes' END); END;"
        << "good\nyes";
    // The inner x hides the outer one, and o.x still reaches it through the block's label: 2 and 1
    // print as 21.
    QTest::newRow("nested block shadows, label reaches outer")
        << "<<o>> DECLARE x NUMBER := 1; BEGIN DECLARE x NUMBER := 2; BEGIN DBMS_OUTPUT.PUT_LINE(x || o.x); END; END;"
        << "21";
    QTest::newRow("select into") << "DECLARE n VARCHAR2(10); s NUMBER; BEGIN SELECT ename, sal INTO n, s FROM emp WHERE empno = 7839; "
                                    "DBMS_OUTPUT.PUT_LINE(n || ' ' || s); END;"
                                 << "KING 5000";
    // d is no column of EMP, so it is bound as the variable and finds the 2 rows of department 20.
    // In deptno = deptno both sides are the column, true for the 4 rows; with the variable's 99 on
    // one side the count would be 0.
    QTest::newRow("variable as bind, column wins over variable")
        << "DECLARE deptno NUMBER := 99; d NUMBER := 20; c NUMBER; BEGIN "
           "SELECT count(*) INTO c FROM emp WHERE emp.deptno = d; DBMS_OUTPUT.PUT_LINE(c); "
           "SELECT count(*) INTO c FROM emp WHERE deptno = deptno; DBMS_OUTPUT.PUT_LINE(c); END;"
        << "2\n4";
    // VALUES sees no column of the table, so there a name is the variable's; its subqueries see columns.
    QTest::newRow("insert values takes the variable named like a column")
        << "DECLARE deptno NUMBER := 60; dname VARCHAR2(14) := 'V'; c NUMBER; BEGIN "
           "INSERT INTO dept (deptno, dname, loc) VALUES (deptno, dname || (SELECT MAX(dname) FROM dept WHERE deptno = deptno), 'L'); "
           "SELECT deptno || ' ' || dname INTO dname FROM dept WHERE loc = 'L'; DBMS_OUTPUT.PUT_LINE(dname); "
           "INSERT INTO dept (deptno, dname) SELECT deptno + 1, 'S' FROM dept WHERE deptno = 60; "
           "SELECT COUNT(*) INTO c FROM dept WHERE deptno = 61; DBMS_OUTPUT.PUT_LINE(c); ROLLBACK; END;"
        << "60 VSALES\n1";
    // The text is random, so only its length and characters can be checked: 'X' asks for capitals
    // and digits. Length 0 gives an empty string, which is null in Oracle, hence 'none'.
    QTest::newRow("dbms_random strings")
        << "DECLARE s VARCHAR2(20) := DBMS_RANDOM.STRING('X', 12); BEGIN DBMS_OUTPUT.PUT_LINE(LENGTH(s)); "
           "IF REGEXP_LIKE(s, '^[A-Z0-9]{12}$') THEN DBMS_OUTPUT.PUT_LINE('ok'); END IF; "
           "DBMS_OUTPUT.PUT_LINE(NVL(DBMS_RANDOM.STRING('l', 0), 'none')); END;"
        << "12\nok\nnone";
    // The condition can stand inside AND and NOT and be assigned to a BOOLEAN. A null subject
    // gives null, not false, so the variable passes IS NULL.
    QTest::newRow("regexp_like is a condition")
        << "DECLARE b BOOLEAN; BEGIN IF REGEXP_LIKE('abc', '^a') AND NOT REGEXP_LIKE('abc', 'z') THEN DBMS_OUTPUT.PUT_LINE('yes'); END IF; "
           "b := REGEXP_LIKE(NULL, 'a'); IF b IS NULL THEN DBMS_OUTPUT.PUT_LINE('null'); END IF; END;"
        << "yes\nnull";
    // The UPDATE hits the 2 rows of department 20. SQL%ROWCOUNT and SQL%FOUND belong to the latest
    // statement, so each is read right after its own. The raised salaries stay in the transaction
    // until init() rolls back.
    QTest::newRow("dml, sql%rowcount, returning into")
        << "DECLARE n VARCHAR2(14); BEGIN UPDATE emp SET sal = sal + 1 WHERE deptno = 20; DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); "
           "INSERT INTO dept VALUES (50, 'NEW' || 'DEPT', 'X') RETURNING dname INTO n; DBMS_OUTPUT.PUT_LINE(n); "
           "DELETE FROM dept WHERE deptno = 50; IF SQL%FOUND THEN DBMS_OUTPUT.PUT_LINE('gone'); END IF; END;"
        << "2\nNEWDEPT\ngone";
    // SQLCODE is the error number with a minus sign, while SQLERRM writes it with ORA- and five
    // digits.
    QTest::newRow("too many rows handled with sqlcode, sqlerrm")
        << "DECLARE n VARCHAR2(10); BEGIN SELECT ename INTO n FROM emp; EXCEPTION WHEN TOO_MANY_ROWS THEN "
           "DBMS_OUTPUT.PUT_LINE(SQLCODE || ' ' || SQLERRM); END;"
        << "-1422 ORA-01422: exact fetch returns more than requested number of rows";
    // The one server error whose SQLCODE is positive: 100, although its text says ORA-01403.
    QTest::newRow("no data found is sqlcode 100")
        << "DECLARE n VARCHAR2(10); BEGIN SELECT ename INTO n FROM emp WHERE 1 = 0; EXCEPTION WHEN OTHERS THEN "
           "DBMS_OUTPUT.PUT_LINE(SQLCODE); DBMS_OUTPUT.PUT_LINE(SQLERRM); END;"
        << "100\nORA-01403: no data found";
    // "ORA-20999: " has 11 characters, the message 1000, and the stack ends in a line feed: 1012
    // in total. SQLERRM cuts the same text at 512.
    QTest::newRow("sqlerrm is at most 512 bytes")
        << "BEGIN RAISE_APPLICATION_ERROR(-20999, RPAD('x', 1000, 'x')); EXCEPTION WHEN OTHERS THEN "
           "DBMS_OUTPUT.PUT_LINE(LENGTH(SQLERRM) || ' ' || LENGTH(DBMS_UTILITY.FORMAT_ERROR_STACK)); END;"
        << "512 1012";
    // An exception declared without a number has SQLCODE 1 and a message with no ORA- prefix.
    QTest::newRow("user exception handled")
        << "DECLARE e EXCEPTION; BEGIN RAISE e; EXCEPTION WHEN e THEN DBMS_OUTPUT.PUT_LINE(SQLCODE || ': ' || SQLERRM); END;"
        << "1: User-Defined Exception";
    QTest::newRow("exception_init names an application error")
        << "DECLARE bad EXCEPTION; PRAGMA EXCEPTION_INIT(bad, -20077); BEGIN RAISE_APPLICATION_ERROR(-20077, 'too bad'); "
           "EXCEPTION WHEN bad THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;"
        << "ORA-20077: too bad";
    QTest::newRow("exception_init catches a server error")
        << "DECLARE fk EXCEPTION; PRAGMA EXCEPTION_INIT(fk, -2291); BEGIN INSERT INTO emp (empno, deptno) VALUES (1, 77); "
           "EXCEPTION WHEN fk THEN DBMS_OUTPUT.PUT_LINE('parent missing ' || SQLCODE); END;"
        << "parent missing -2291";
    // The inner block has a handler, but for another exception, so the error passes it by and the
    // enclosing block gets it.
    QTest::newRow("propagation out of nested block")
        << "BEGIN BEGIN RAISE ZERO_DIVIDE; EXCEPTION WHEN NO_DATA_FOUND THEN DBMS_OUTPUT.PUT_LINE('wrong'); END; "
           "EXCEPTION WHEN ZERO_DIVIDE THEN DBMS_OUTPUT.PUT_LINE('outer'); END;"
        << "outer";
    // RAISE without a name passes on the exception in hand, with its code -6502, so the outer
    // handler can still match it by name.
    QTest::newRow("re-raise reaches outer handler")
        << "BEGIN BEGIN RAISE VALUE_ERROR; EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE('inner'); RAISE; END; "
           "EXCEPTION WHEN VALUE_ERROR THEN DBMS_OUTPUT.PUT_LINE('outer ' || SQLCODE); END;"
        << "inner\nouter -6502";
    QTest::newRow("division by zero is zero_divide")
        << "DECLARE z NUMBER := 0; BEGIN DBMS_OUTPUT.PUT_LINE(1 / z); EXCEPTION WHEN ZERO_DIVIDE THEN "
           "DBMS_OUTPUT.PUT_LINE('zd'); END;"
        << "zd";
    // f(2) takes the default 10 for b: 20. Named arguments may come in any order: a = 5, b = 3
    // give 15. The procedure sets r to 1 + 1 through its OUT parameter and doubles q from 4 to 8
    // through IN OUT.
    QTest::newRow("local function, named and default arguments")
        << "DECLARE FUNCTION f(a NUMBER, b NUMBER DEFAULT 10) RETURN NUMBER IS BEGIN RETURN a * b; END; "
           "PROCEDURE p(x IN NUMBER, y OUT NUMBER, z IN OUT NUMBER) IS BEGIN y := x + 1; z := z * 2; END; "
           "r NUMBER; q NUMBER := 4; BEGIN DBMS_OUTPUT.PUT_LINE(f(2) || ' ' || f(b => 3, a => 5)); p(1, r, q); "
           "DBMS_OUTPUT.PUT_LINE(r || ' ' || q); END;"
        << "20 15\n2 8";
    // The calls go 20 deep, which has to work beside the row in errors_data() whose recursion has
    // no end. 20! has 19 digits and must come out in full.
    QTest::newRow("recursion within the limit")
        << "DECLARE FUNCTION fact(n NUMBER) RETURN NUMBER IS BEGIN IF n <= 1 THEN RETURN 1; END IF; "
           "RETURN n * fact(n - 1); END; BEGIN DBMS_OUTPUT.PUT_LINE(fact(20)); END;"
        << "2432902008176640000";
    // %ROWCOUNT rises by one with each fetch that finds a row. The third fetch finds none and sets
    // %NOTFOUND, which is tested before n is printed again. Once closed, %ISOPEN is false and can
    // be asked without an error.
    QTest::newRow("explicit cursor with parameter and attributes")
        << "DECLARE CURSOR c(d NUMBER) IS SELECT ename FROM emp WHERE deptno = d ORDER BY ename; n VARCHAR2(10); "
           "BEGIN OPEN c(20); LOOP FETCH c INTO n; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT || n); END LOOP; "
           "IF c%ISOPEN THEN CLOSE c; END IF; IF NOT c%ISOPEN THEN DBMS_OUTPUT.PUT_LINE('closed'); END IF; END;"
        << "1JONES\n2SMITH\nclosed";
    QTest::newRow("cursor for loop with rowtype fields")
        << "BEGIN FOR r IN (SELECT ename, sal FROM emp WHERE sal > 2000 ORDER BY sal DESC) LOOP "
           "DBMS_OUTPUT.PUT_LINE(r.ename || '=' || r.sal); END LOOP; END;"
        << "KING=5000\nJONES=2975";
    // SELECT * fills the record's fields in the order of the table's columns. Doubling r.sal from
    // 800 to 1600 changes the record only; no UPDATE is run.
    QTest::newRow("record of table rowtype and %type")
        << "DECLARE r emp%ROWTYPE; n emp.ename%TYPE; BEGIN SELECT * INTO r FROM emp WHERE empno = 7369; n := r.ename; "
           "r.sal := r.sal * 2; DBMS_OUTPUT.PUT_LINE(n || ' ' || r.sal || ' ' || r.deptno); END;"
        << "SMITH 1600 20";
    // The keys are 1, 3 and 5 with gaps, so FIRST and NEXT are the way through; a loop over 1 to
    // COUNT would hit key 2, which does not exist. After DELETE(3), NEXT goes from 1 straight to
    // 5, and null ends the loop.
    QTest::newRow("associative array methods")
        << "DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; a t; i PLS_INTEGER; BEGIN a(5) := 50; a(1) := 10; a(3) := 30; "
           "DBMS_OUTPUT.PUT_LINE(a.COUNT || ' ' || a.FIRST || ' ' || a.LAST || ' ' || a.NEXT(1)); a.DELETE(3); "
           "i := a.FIRST; WHILE i IS NOT NULL LOOP DBMS_OUTPUT.PUT(a(i) || ';'); i := a.NEXT(i); END LOOP; "
           "DBMS_OUTPUT.NEW_LINE; IF NOT a.EXISTS(3) THEN DBMS_OUTPUT.PUT_LINE('no 3'); END IF; END;"
        << "3 1 5 3\n10;50;\nno 3";
    // The keys come in the order of their text, not of their insertion: b was stored first and a
    // is printed first.
    QTest::newRow("string-indexed array")
        << "DECLARE TYPE t IS TABLE OF NUMBER INDEX BY VARCHAR2(10); a t; k VARCHAR2(10); BEGIN a('b') := 2; a('a') := 1; "
           "k := a.FIRST; WHILE k IS NOT NULL LOOP DBMS_OUTPUT.PUT(k || a(k)); k := a.NEXT(k); END LOOP; DBMS_OUTPUT.NEW_LINE; END;"
        << "a1b2";
    // Two elements, one more from EXTEND and two from EXTEND(2) make 5, with 'c' at 3. TRIM(2)
    // takes the last two, which leaves COUNT and LAST both at 3.
    QTest::newRow("nested table constructor, extend, trim")
        << "DECLARE TYPE t IS TABLE OF VARCHAR2(5); v t := t('a', 'b'); BEGIN v.EXTEND; v(3) := 'c'; v.EXTEND(2); "
           "DBMS_OUTPUT.PUT_LINE(v.COUNT || v(3)); v.TRIM(2); DBMS_OUTPUT.PUT_LINE(v.COUNT || v.LAST); END;"
        << "5c\n33";
    // DELETE(2) leaves a gap, not a shorter table, so index 2 can be assigned without EXTEND and
    // COUNT is 3 again.
    QTest::newRow("a deleted element of a nested table takes a value again")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(1, 2, 3); BEGIN v.DELETE(2); v(2) := 20; "
           "DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || v(2)); END;"
        << "3 20";
    // The order of the elements does not count, so a = b holds. Against the null table n the
    // result is null, and so it is for two equal tables with a null element, as null equals
    // nothing. s() prints such a result as N.
    QTest::newRow("nested tables compare by their elements")
        << "DECLARE TYPE t IS TABLE OF NUMBER; a t := t(1, 2, 3); b t := t(3, 1, 2); c t := t(1, 2); n t; "
           "FUNCTION s(v BOOLEAN) RETURN VARCHAR2 IS BEGIN RETURN CASE WHEN v THEN 'T' WHEN NOT v THEN 'F' ELSE 'N' END; END; "
           "BEGIN DBMS_OUTPUT.PUT_LINE(s(a = b) || s(a <> b) || s(a = c) || s(a != c) || s(a = n) || s(t(1, NULL) = t(1, NULL))); END;"
        << "TFFTNN";
    // The backward jump runs until i is 3. The FOR loop prints j1 and is left by GOTO at j = 2,
    // and the handler's GOTO goes to a label of the enclosing block, past 'skipped'. The label fin
    // needs a statement after it, hence NULL.
    QTest::newRow("goto forward, backward, out of a loop and a handler")
        << "DECLARE i NUMBER := 0; BEGIN <<again>> i := i + 1; IF i < 3 THEN GOTO again; END IF; "
           "FOR j IN 1 .. 10 LOOP IF j = 2 THEN GOTO after_loop; END IF; DBMS_OUTPUT.PUT_LINE('j' || j); END LOOP; "
           "<<after_loop>> DBMS_OUTPUT.PUT_LINE(i); BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN OTHERS THEN GOTO fin; END; "
           "DBMS_OUTPUT.PUT_LINE('skipped'); <<fin>> NULL; END;"
        << "j1\n3";
    // CHAR against CHAR or a literal is blank-padded; against a VARCHAR2 the blanks count.
    QTest::newRow("char comparisons")
        << "DECLARE c CHAR(5) := 'ab'; d CHAR(3) := 'ab'; v VARCHAR2(5) := 'ab'; "
           "FUNCTION s(b BOOLEAN) RETURN VARCHAR2 IS BEGIN RETURN CASE WHEN b THEN 'T' WHEN NOT b THEN 'F' ELSE 'N' END; END; "
           "BEGIN DBMS_OUTPUT.PUT_LINE(s(c = 'ab') || s(c = d) || s(c = v) || s(c > 'aa') || s('x ' = 'x') || s(c <> 'ab ') || s(c = NULL)); END;"
        << "TTFTTFN";
    // A TIMESTAMP written as text takes NLS_TIMESTAMP_FORMAT, a DATE NLS_DATE_FORMAT.
    QTest::newRow("timestamps as text")
        << "DECLARE t TIMESTAMP := TIMESTAMP '2020-01-02 15:04:05.123'; d DATE := DATE '2020-01-02'; s VARCHAR2(40); BEGIN "
           "DBMS_OUTPUT.PUT_LINE(t); DBMS_OUTPUT.PUT_LINE('at ' || t || ' ' || d); s := t; DBMS_OUTPUT.PUT_LINE(s); END;"
        << "02-JAN-20 03.04.05.123000 PM\nat 02-JAN-20 03.04.05.123000 PM 02-JAN-20\n02-JAN-20 03.04.05.123000 PM";
    // EXTEND and TRIM act on the element in place: o(2) grows to 3 and 4, o(1) shrinks to one
    // element, and o still has 2. The record's list starts as an empty table from its default;
    // without that, EXTEND would meet a null collection.
    QTest::newRow("methods of a collection inside a collection or a record")
        << "DECLARE TYPE i_t IS TABLE OF NUMBER; TYPE o_t IS TABLE OF i_t; TYPE rec IS RECORD (n NUMBER, l i_t := i_t()); "
           "o o_t := o_t(i_t(1, 2), i_t(3)); r rec; BEGIN o(2).EXTEND; o(2)(2) := 4; o(1).TRIM; "
           "DBMS_OUTPUT.PUT_LINE(o.COUNT || ' ' || o(1).COUNT || ' ' || o(2).COUNT || ' ' || o(2)(2)); "
           "r.l.EXTEND(2); r.l(2) := 5; DBMS_OUTPUT.PUT_LINE(r.l.COUNT || ' ' || r.l(2)); r.l.DELETE; DBMS_OUTPUT.PUT_LINE(r.l.COUNT); END;"
        << "2 1 2 4\n2 5\n0";
    // q := p copies the fields, so setting q.x to 2 leaves p.x at 1. y has its default of 7, which
    // gives 1, 7, 2.
    QTest::newRow("user record type")
        << "DECLARE TYPE pt IS RECORD (x NUMBER, y NUMBER := 7); p pt; q pt; BEGIN p.x := 1; q := p; q.x := 2; "
           "DBMS_OUTPUT.PUT_LINE(p.x || p.y || q.x); END;"
        << "172";
    // BULK COLLECT fills the table from index 1, so ids(1) is the lowest number, 7369. After
    // FORALL, SQL%ROWCOUNT is the sum over its 4 executions. A single element can also be the
    // target of INTO.
    QTest::newRow("bulk collect and forall")
        << "DECLARE TYPE nt IS TABLE OF NUMBER; ids nt; BEGIN SELECT empno BULK COLLECT INTO ids FROM emp ORDER BY empno; "
           "DBMS_OUTPUT.PUT_LINE(ids.COUNT || ' ' || ids(1)); FORALL i IN 1..ids.COUNT INSERT INTO log VALUES (ids(i), 'b'); "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); SELECT count(*) INTO ids(1) FROM log WHERE msg = 'b'; "
           "DBMS_OUTPUT.PUT_LINE(ids(1)); END;"
        << "4 7369\n4\n4";
    // Four names in portions of 3 give 3 and then 1. The loop stops at a portion below the limit.
    QTest::newRow("fetch bulk collect with limit")
        << "DECLARE CURSOR c IS SELECT ename FROM emp ORDER BY ename; TYPE nt IS TABLE OF VARCHAR2(10); v nt; BEGIN "
           "OPEN c; LOOP FETCH c BULK COLLECT INTO v LIMIT 3; DBMS_OUTPUT.PUT_LINE(v.COUNT); EXIT WHEN v.COUNT < 3; END LOOP; "
           "CLOSE c; END;"
        << "3\n1";
    // A bulk fetch that gets fewer rows than its LIMIT sets %NOTFOUND, with the rows it got.
    QTest::newRow("fetch bulk collect of the last rows is notfound")
        << "DECLARE CURSOR c IS SELECT ename FROM emp ORDER BY ename; TYPE nt IS TABLE OF VARCHAR2(10); v nt; BEGIN "
           "OPEN c; LOOP FETCH c BULK COLLECT INTO v LIMIT 3; DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || c%ROWCOUNT || ' ' || "
           "CASE WHEN c%NOTFOUND THEN 'notfound' WHEN c%FOUND THEN 'found' END); EXIT WHEN c%NOTFOUND; END LOOP; CLOSE c; "
           "OPEN c; FETCH c BULK COLLECT INTO v; DBMS_OUTPUT.PUT_LINE(v.COUNT || CASE WHEN c%NOTFOUND THEN ' notfound' END); "
           "CLOSE c; OPEN c; FETCH c BULK COLLECT INTO v LIMIT 2; FETCH c BULK COLLECT INTO v LIMIT 2; "
           "DBMS_OUTPUT.PUT_LINE(v.COUNT || CASE WHEN c%FOUND THEN ' found' END); CLOSE c; END;"
        << "3 3 found\n1 4 notfound\n4 notfound\n2 found";
    // USING fills the placeholders by position, so :s gets 1000 and :e gets 7566. SQL%ROWCOUNT
    // counts for dynamic statements as well.
    QTest::newRow("execute immediate using and into")
        << "DECLARE n VARCHAR2(10); BEGIN EXECUTE IMMEDIATE 'SELECT ename FROM emp WHERE empno = :1' INTO n USING 7566; "
           "DBMS_OUTPUT.PUT_LINE(n); EXECUTE IMMEDIATE 'UPDATE emp SET sal = :s WHERE empno = :e' USING 1000, 7566; "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); END;"
        << "JONES\n1";
    // A dynamic block can hand a value back: r is given as OUT and receives 14 * 3.
    QTest::newRow("execute immediate of a block with out bind")
        << "DECLARE r NUMBER; BEGIN EXECUTE IMMEDIATE 'BEGIN :x := :y * 3; END;' USING OUT r, 14; DBMS_OUTPUT.PUT_LINE(r); END;"
        << "42";
    QTest::newRow("sql functions through the SQL engine")
        << "BEGIN DBMS_OUTPUT.PUT_LINE(TO_CHAR(DATE '2024-03-05', 'YYYY/MM/DD') || ' ' || LPAD('7', 3, '0') || ' ' || "
           "SUBSTR('abcdef', 2, 3) || ' ' || UPPER('x') || LENGTH('four')); END;"
        << "2024/03/05 007 bcd X4";
    // Adding a number to a date adds days. November has 30, so 14 days from the 17th is December
    // 1.
    QTest::newRow("date arithmetic") << "DECLARE d DATE; BEGIN SELECT hiredate INTO d FROM emp WHERE empno = 7839; "
                                        "DBMS_OUTPUT.PUT_LINE(TO_CHAR(d + 14, 'YYYY-MM-DD')); END;"
                                     << "1981-12-01";
    // Only the row inserted after the savepoint goes; the first stays in the transaction, which
    // the block does not end.
    QTest::newRow("savepoint inside block")
        << "DECLARE c NUMBER; BEGIN INSERT INTO log VALUES (1, 'keep'); SAVEPOINT s1; INSERT INTO log VALUES (2, 'drop'); "
           "ROLLBACK TO s1; SELECT count(*) INTO c FROM log WHERE msg IN ('keep', 'drop'); DBMS_OUTPUT.PUT_LINE(c); END;"
        << "1";
    // Both texts end in a line feed of their own, so PUT is enough to put them on separate lines
    // and the expected text ends in a line feed too.
    QTest::newRow("format_error_stack and backtrace")
        << "BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT(DBMS_UTILITY.FORMAT_ERROR_STACK); "
           "DBMS_OUTPUT.PUT(DBMS_UTILITY.FORMAT_ERROR_BACKTRACE); DBMS_OUTPUT.NEW_LINE; END;"
        << "ORA-01403: no data found\nORA-06512: at line 1\n";
}

// NUMBER in blocks is exact decimal of 38 digits as Oracle keeps it; BINARY_DOUBLE stays IEEE.
void tst_Plsql::numbers_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");
    // Spliced into the blocks below to keep them short. As it is a QString, the pieces on both
    // sides of it join into one.
    const QString put = QStringLiteral("DBMS_OUTPUT.PUT_LINE");

    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so a block that computes in
    // doubles prints 'differs'.
    QTest::newRow("0.1 + 0.2 = 0.3") << "DECLARE x NUMBER; BEGIN x := 0.1 + 0.2; IF x = 0.3 THEN " + put + "('equal'); ELSE "
                                        + put + "('differs'); END IF; " + put + "(x); END;"
                                     << "equal\n.3";
    // The sum changes only the sixteenth digit, from 6 to 7, about as far as a double can tell
    // decimals apart. Nothing is printed if the comparison misses.
    QTest::newRow("sixteen decimal digits") << "DECLARE x NUMBER := 0.1234567890123456; BEGIN x := x + 0.0000000000000001; "
                                               "IF x = 0.1234567890123457 THEN " + put + "('exact ' || x); END IF; END;"
                                            << "exact .1234567890123457";
    // As a double, 1.005 lies just below its decimal value and would round to 1.00. Decimal digits
    // round the half away from zero: 1.01, and -2.675 becomes -2.68. Text and a value fetched from
    // SQL take the same rounding on their way into the variable.
    QTest::newRow("1.005 into NUMBER(6,2)") << "DECLARE n NUMBER(6,2); BEGIN n := 1.005; " + put + "(n); n := -2.675; " + put
                                                   + "(n); n := '1.005'; " + put + "(n); SELECT 1.005 INTO n FROM dual; " + put + "(n); END;"
                                            << "1.01\n-2.68\n1.01\n1.01";
    // A binary 0.1 is slightly off, and a thousand additions would pile that up. Exact decimals
    // reach 100 and print no fraction.
    QTest::newRow("sum of tenths in a loop") << "DECLARE x NUMBER := 0; BEGIN FOR i IN 1..1000 LOOP x := x + 0.1; END LOOP; "
                                                "IF x = 100 THEN "
                                                + put + "('exact ' || x); END IF; END;"
                                             << "exact 100";
    // Each result depends on the last digit. As doubles a and a + 1 would be the same number, so a
    // minus the second constant would give 0 instead of -1, and 'ordered' would not be printed.
    // NUMBER(38) has just enough digits to hold a.
    QTest::newRow("38-digit integer in a variable")
        << "DECLARE a NUMBER := " + kBig + "; b NUMBER(38); BEGIN " + put + "(a + 1); " + put + "(a * 2); " + put + "(-a); "
           + put + "(a - " + kBig1 + "); b := a; " + put + "(b); " + put + "(MOD(a, 1000000007)); IF a + 1 > a THEN " + put + "('ordered'); END IF; END;"
        << kBig1 + "\n24691357802469135780246913578024691356\n-" + kBig + "\n-1\n" + kBig + "\n74141290\nordered";
    // The rows hold a and a + 1, so v = a may match only one of them. Their sum is 2a + 1, again
    // 38 digits long, and the differences from a are 0 and 1. A bind rounded to a double would
    // spoil these results.
    QTest::newRow("38-digit integer through SQL binds")
        << "DECLARE a NUMBER := " + kBig + "; b NUMBER; BEGIN INSERT INTO nums (id, v) VALUES (1, a); "
           "INSERT INTO nums (id, v) VALUES (2, a + 1); SELECT v INTO b FROM nums WHERE id = 2; " + put + "(b); "
           "SELECT COUNT(*) INTO b FROM nums WHERE v = a; " + put + "(b); SELECT SUM(v) INTO b FROM nums; " + put + "(b); "
           "FOR r IN (SELECT v - a d FROM nums ORDER BY id) LOOP " + put + "(r.d); END LOOP; "
           "UPDATE nums SET v = v + 1 WHERE v = a RETURNING v INTO b; " + put + "(b); END;"
        << kBig1 + "\n1\n24691357802469135780246913578024691357\n0\n1\n" + kBig1;
    // The column P is NUMBER(6,2), so 1.005 is stored as 1.01. The sum 0.1 + 0.2 is made once in
    // SQL and once in the block from the stored value, and both must equal 0.3.
    QTest::newRow("decimals through SQL binds")
        << "DECLARE x NUMBER := 0.1; y NUMBER; BEGIN INSERT INTO nums (id, v, p) VALUES (1, x, 1.005); SELECT v + 0.2, p INTO x, y FROM nums; "
           "IF x = 0.3 THEN " + put + "('sql ' || x); END IF; " + put + "(y); SELECT v INTO x FROM nums; x := x + 0.2; "
           "IF x = 0.3 THEN " + put + "('block ' || x); END IF; END;"
        << "sql .3\n1.01\nblock .3";
    // ROUND goes away from zero at a half, so -0.5 gives -1; TRUNC only drops digits. A negative
    // second argument works left of the point: 1234.5678 to -2 gives 1200. At -30 the big number
    // keeps its first 8 digits, and the 9 that follows turns 12345678 into 12345679.
    QTest::newRow("ROUND and TRUNC on decimal digits")
        << "BEGIN " + put + "(ROUND(2.675, 2)); " + put + "(TRUNC(-2.679, 2)); " + put + "(ROUND(1.15, 1)); " + put + "(ROUND(-0.5)); "
           + put + "(ROUND(1234.5678, -2)); " + put + "(TRUNC(1234.5678, -2)); " + put + "(ROUND(1.005, 2)); "
           + put + "(TRUNC(12345678901234567890123456789.987654321, 3)); " + put + "(ROUND(" + kBig + ", -30)); END;"
        << "2.68\n-2.67\n1.2\n-1\n1200\n1200\n1.01\n12345678901234567890123456789.987\n12345679000000000000000000000000000000";
    // The 38 digits are counted from the first one that is not zero. 100/7 thus has 2 before the
    // point and 36 after it, while the big number over 7 has 37 before it and a single one after.
    // The last digit is rounded, as 2/3 shows with its 7.
    QTest::newRow("division to 38 digits")
        << "BEGIN " + put + "(1/3); " + put + "(2/3); " + put + "(100/7); " + put + "(-7/2); " + put + "(" + kBig + " / 7); END;"
        << ".33333333333333333333333333333333333333\n.66666666666666666666666666666666666667\n14.285714285714285714285714285714285714\n"
           "-3.5\n1763668414462081127160493827001763668.3";
    // 1e39 is still written out, a 1 with 39 zeros, and 1e40 goes over to an exponent with a sign.
    // Small values such as .00001 keep their plain form, and 1.50 loses its trailing zero.
    QTest::newRow("text of numbers as Oracle writes it")
        << "BEGIN " + put + "(0.5); " + put + "(-0.25); " + put + "(1e40); " + put + "(1e39); " + put + "(-1.5e-41); " + put
           + "(0.00001); " + put + "(TO_CHAR(1/4)); " + put + "('a' || 0.1); " + put + "(1.50); END;"
        << ".5\n-.25\n1E+40\n1000000000000000000000000000000000000000\n-1.5E-41\n.00001\n.25\na.1\n1.5";
    // Blanks around the number in TO_NUMBER are ignored, and '0.2' is converted by the addition.
    // The 38-digit text must arrive without loss, which adding 1 shows.
    QTest::newRow("text to number") << "DECLARE x NUMBER; BEGIN x := TO_NUMBER('  0.1 ') + '0.2'; IF x = 0.3 THEN " + put
                                           + "(x); END IF; x := '" + kBig + "'; " + put + "(x + 1); END;"
                                    << ".3\n" + kBig1;
    // MOD takes the sign of its first argument, so MOD(-7.5, 2) is -1.5. FLOOR goes down, not
    // towards zero: -2.5 gives -3. 2 ** 100 has 31 digits and must be exact, and the last FLOOR
    // drops only the final digit.
    QTest::newRow("MOD, FLOOR, CEIL, SIGN, ABS, POWER")
        << "BEGIN " + put + "(MOD(10.5, 3)); " + put + "(MOD(-7.5, 2)); " + put + "(FLOOR(-2.5)); " + put + "(CEIL(2.1)); " + put
           + "(SIGN(-0.001)); " + put + "(ABS(-0.1)); " + put + "(POWER(1.1, 2)); " + put + "(2 ** 100); " + put + "(10 ** -2); "
           + put + "(FLOOR(" + kBig + " / 10)); END;"
        << "1.5\n-1.5\n-3\n3\n-1\n.1\n1.21\n1267650600228229401496703205376\n.01\n1234567890123456789012345678901234567";
    // v has elements at 1, 5 and 9 only. The first two match an employee, the third does not: 2
    // rows, and 1, 1, 0 by index. With BETWEEN 2 AND 9 only indices 5 and 9 run, and one row
    // changes.
    QTest::newRow("FORALL over the indices of a sparse collection")
        << "DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v t; BEGIN v(1) := 7369; v(5) := 7499; v(9) := 1; "
           "FORALL i IN INDICES OF v UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = v(i); "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || SQL%BULK_ROWCOUNT(1) || SQL%BULK_ROWCOUNT(5) || SQL%BULK_ROWCOUNT(9)); "
           "FORALL i IN INDICES OF v BETWEEN 2 AND 9 UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = v(i); "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); ROLLBACK; END;"
        << "2 110\n1";
    // The values in w are the subscripts of v, here 3 and 1. v(3) matches no employee and v(1) is
    // 7369, one row in total. SQL%BULK_ROWCOUNT goes by the keys of w, so 10 gives 0 and 20 gives
    // 1.
    QTest::newRow("FORALL over the values of an index collection")
        << "DECLARE TYPE t IS TABLE OF NUMBER INDEX BY PLS_INTEGER; v t; w t; BEGIN v(1) := 7369; v(2) := 7499; v(3) := 1; "
           "w(10) := 3; w(20) := 1; FORALL i IN VALUES OF w UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = v(i); "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || SQL%BULK_ROWCOUNT(10) || SQL%BULK_ROWCOUNT(20)); ROLLBACK; END;"
        << "1 01";
    // The second key is null (error 1400) and the third already exists (error 1); the first and
    // the fourth still go in, so n is 2. ERROR_CODE comes without the minus sign. ORA-24381 is
    // raised only after the last element has had its turn.
    QTest::newRow("FORALL SAVE EXCEPTIONS")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(9001, NULL, 7369, 9002); n NUMBER; BEGIN "
           "FORALL i IN 1 .. v.COUNT SAVE EXCEPTIONS INSERT INTO EMP (EMPNO, ENAME) VALUES (v(i), 'x'); "
           "EXCEPTION WHEN OTHERS THEN DBMS_OUTPUT.PUT_LINE(SQLERRM || ' ' || SQL%BULK_EXCEPTIONS.COUNT); "
           "FOR j IN 1 .. SQL%BULK_EXCEPTIONS.COUNT LOOP "
           "DBMS_OUTPUT.PUT_LINE(SQL%BULK_EXCEPTIONS(j).ERROR_INDEX || ':' || SQL%BULK_EXCEPTIONS(j).ERROR_CODE); END LOOP; "
           "SELECT COUNT(*) INTO n FROM EMP WHERE EMPNO > 9000; DBMS_OUTPUT.PUT_LINE(n || ' ' || SQL%BULK_ROWCOUNT(3) || SQL%BULK_ROWCOUNT(4)); "
           "ROLLBACK; END;"
        << "ORA-24381: error(s) in array DML 2\n2:1400\n3:1\n2 01";
    // 9001 is inserted, the null key fails, and 9002 is not tried. The row that went in stays, as
    // the error is handled inside the block, so the count is 1 and not 0.
    QTest::newRow("FORALL stops at the first error without SAVE EXCEPTIONS")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(9001, NULL, 9002); n NUMBER; BEGIN "
           "FORALL i IN 1 .. v.COUNT INSERT INTO EMP (EMPNO, ENAME) VALUES (v(i), 'x'); EXCEPTION WHEN OTHERS THEN "
           "SELECT COUNT(*) INTO n FROM EMP WHERE EMPNO > 9000; DBMS_OUTPUT.PUT_LINE(SQLCODE || ' ' || n); ROLLBACK; END;"
        << "-1400 1";
    // ids starts with the element 5, which must be gone afterwards: the result replaces the table
    // and is not added to it. Number 1 matches nobody, so three rows come back and ids(3) is 7566.
    QTest::newRow("FORALL returning bulk collect gathers every execution's rows")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(7369, 1, 7499, 7566); ids t := t(5); BEGIN "
           "FORALL i IN 1 .. v.COUNT UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = v(i) RETURNING EMPNO BULK COLLECT INTO ids; "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || ids.COUNT || ' ' || ids(1) || ' ' || ids(3)); ROLLBACK; END;"
        << "3 3 7369 7566";
    QTest::newRow("FORALL of dynamic SQL")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(7369, 7499); BEGIN "
           "FORALL i IN 1 .. v.COUNT EXECUTE IMMEDIATE 'UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = :1' USING v(i); "
           "DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' ' || SQL%BULK_ROWCOUNT(2)); ROLLBACK; END;"
        << "2 1";
    // The copy of SMITH's row gets the free key 9999, as the primary key would refuse 7369 a
    // second time. SET ROW writes the record's fields to the columns in order, so the key goes
    // along unchanged with the new salary.
    QTest::newRow("a record as the row of INSERT and UPDATE")
        << "DECLARE v EMP%ROWTYPE; n NUMBER; BEGIN SELECT * INTO v FROM EMP WHERE EMPNO = 7369; v.EMPNO := 9999; "
           "INSERT INTO EMP VALUES v; SELECT COUNT(*) INTO n FROM EMP WHERE EMPNO = 9999; DBMS_OUTPUT.PUT_LINE(n); "
           "v.SAL := 1; UPDATE EMP SET ROW = v WHERE EMPNO = 9999; DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); "
           "SELECT SAL INTO n FROM EMP WHERE EMPNO = 9999; DBMS_OUTPUT.PUT_LINE(n); ROLLBACK; END;"
        << "1\n1\n1";
    // Adding 1000 moves the keys to between 8369 and 8839. The existing ones end at 7839, so the
    // condition above 8000 counts the copies only.
    QTest::newRow("FORALL inserting records of a collection")
        << "DECLARE TYPE t IS TABLE OF EMP%ROWTYPE; v t; n NUMBER; BEGIN SELECT * BULK COLLECT INTO v FROM EMP ORDER BY EMPNO; "
           "FOR i IN 1 .. v.COUNT LOOP v(i).EMPNO := v(i).EMPNO + 1000; END LOOP; "
           "FORALL i IN 1 .. v.COUNT INSERT INTO EMP VALUES v(i); DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT); "
           "SELECT COUNT(*) INTO n FROM EMP WHERE EMPNO > 1000 + 7000; DBMS_OUTPUT.PUT_LINE(CASE WHEN n = v.COUNT THEN 'all' END); ROLLBACK; END;"
        << "4\nall";
    // EMP has five columns and the record two fields. The error comes from the statement at run
    // time, so it has the line of the block and no ORA-06550.
    QTest::newRow("a record with fewer fields than the table's columns")
        << "DECLARE TYPE r IS RECORD (a NUMBER, b VARCHAR2(10)); v r; BEGIN v.a := 1; INSERT INTO EMP VALUES v; END;"
        << "ERR ORA-00947: not enough values\nORA-06512: at line 1";
    // UNION puts b after a and keeps duplicates. INTERSECT and EXCEPT go by number of copies: b
    // has one 2, so one 2 is shared and one of a's two remains. The DISTINCT forms and SET leave
    // one copy of each value. A null operand makes the result null, which show() prints as such.
    QTest::newRow("nested tables as multisets")
        << "DECLARE TYPE t IS TABLE OF NUMBER; a t := t(1, 2, 2, 3); b t := t(2, 3, 4); c t; "
           "PROCEDURE show(x t) IS s VARCHAR2(100); BEGIN IF x IS NULL THEN DBMS_OUTPUT.PUT_LINE('null'); RETURN; END IF; "
           "FOR i IN 1 .. x.COUNT LOOP s := s || x(i) || ','; END LOOP; DBMS_OUTPUT.PUT_LINE(s); END; "
           "BEGIN show(a MULTISET UNION b); show(a MULTISET UNION DISTINCT b); show(a MULTISET INTERSECT b); "
           "show(a MULTISET EXCEPT b); show(t(1, 1, 2) MULTISET EXCEPT DISTINCT t(1)); show(SET(a)); show(a MULTISET UNION c); END;"
        << "1,2,2,3,2,3,4,\n1,2,3,4,\n2,3,\n1,2,\n2,\n1,2,3,\nnull";
    // a holds one 'x', so a table with two is not part of it, while the order in t('y', 'x') does
    // not matter. Looking for 'z' among 'x' and a null gives null, as the null might be it. A null
    // table has a null cardinality and is neither empty nor not empty.
    QTest::newRow("multiset conditions")
        << "DECLARE TYPE t IS TABLE OF VARCHAR2(5); a t := t('x', 'y', 'y'); e t := t(); n t; m t := t('x', NULL); BEGIN "
           "DBMS_OUTPUT.PUT_LINE(CARDINALITY(a) || CASE WHEN 'y' MEMBER OF a THEN ' member' END || CASE WHEN 'z' NOT MEMBER a THEN ' not' END"
           " || CASE WHEN e IS EMPTY AND a IS NOT EMPTY THEN ' empty' END || CASE WHEN a IS NOT A SET AND SET(a) IS A SET THEN ' set' END"
           " || CASE WHEN t('y', 'x') SUBMULTISET OF a AND t('x', 'x') NOT SUBMULTISET a THEN ' sub' END"
           " || CASE WHEN CARDINALITY(n) IS NULL AND (n IS EMPTY) IS NULL THEN ' null' END"
           " || CASE WHEN ('z' MEMBER OF m) IS NULL THEN ' unknown' END); END;"
        << "3 member not empty set sub null unknown";
    // Only a difference with a timestamp in it is an interval; two dates give a number of days,
    // here 2. The two SYSTIMESTAMP values may differ a little, so the test asks only for less than
    // a second. A timestamp minus a number goes back by days.
    QTest::newRow("a timestamp less a timestamp or a date is an interval")
        << "DECLARE a TIMESTAMP := TIMESTAMP '2020-01-01 10:00:00'; b TIMESTAMP := TIMESTAMP '2020-01-02 11:30:00.5'; "
           "d DATE := DATE '2020-01-01'; i INTERVAL DAY TO SECOND; BEGIN i := b - a; DBMS_OUTPUT.PUT_LINE(i); "
           "i := a - d; DBMS_OUTPUT.PUT_LINE(i); i := SYSTIMESTAMP - SYSTIMESTAMP; "
           "DBMS_OUTPUT.PUT_LINE(CASE WHEN i < INTERVAL '1' SECOND THEN 'now' END); "
           "DBMS_OUTPUT.PUT_LINE((d + 2) - d || ' ' || TO_CHAR(a - 1, 'YYYY-MM-DD')); END;"
        << "+01 01:30:00.500000\n+00 10:00:00.000000\nnow\n2 2019-12-31";
    // The units do not exist when the outer block is compiled, so it can call them only through a
    // further dynamic block. f(2) multiplies by the package variable g, 5. The drops at the end
    // are needed because a rollback would not remove the units.
    QTest::newRow("dynamic SQL creates stored units")
        << "BEGIN EXECUTE IMMEDIATE 'CREATE OR REPLACE PROCEDURE DYN_P1 IS BEGIN DBMS_OUTPUT.PUT_LINE(''in p1''); END;'; "
           "EXECUTE IMMEDIATE 'CREATE OR REPLACE PACKAGE DYN_K1 AS g NUMBER := 5; FUNCTION f(x NUMBER) RETURN NUMBER; END;'; "
           "EXECUTE IMMEDIATE 'CREATE OR REPLACE PACKAGE BODY DYN_K1 AS FUNCTION f(x NUMBER) RETURN NUMBER IS BEGIN RETURN x * g; END; END;'; "
           "EXECUTE IMMEDIATE 'BEGIN DYN_P1; DBMS_OUTPUT.PUT_LINE(DYN_K1.f(2)); END;'; "
           "EXECUTE IMMEDIATE 'DROP PACKAGE DYN_K1'; EXECUTE IMMEDIATE 'DROP PROCEDURE DYN_P1'; END;"
        << "in p1\n10";
    // The semicolon ends a PL/SQL block, as in the dynamic blocks of the row above, but is no part
    // of an SQL statement.
    QTest::newRow("a statement of dynamic SQL has no semicolon")
        << "BEGIN EXECUTE IMMEDIATE 'SELECT 1 FROM DUAL;'; END;" << "ERR ORA-00911: invalid character\nORA-06512: at line 1";
    // The roots and powers are worked out to 38 digits, far beyond a double, and a result that is
    // exact, such as 4 to the power -0.5, must print as .5 without a tail.
    QTest::newRow("fractional powers in decimals")
        << "BEGIN " + put + "(2 ** 0.5); " + put + "(POWER(4, -0.5)); " + put + "(EXP(1)); END;"
        << "1.4142135623730950488016887242096980786\n.5\n2.7182818284590452353602874713526624978";
    QTest::newRow("fractional power of a negative") << "DECLARE z NUMBER; BEGIN z := (-8) ** 0.5; END;"
                                                    << "ERR ORA-01428: argument '-8' is out of range\nORA-06512: at line 1";
    // 1.5 rounds up to 2 and 3.4 down to 3, so the loop runs for 2 and 3. Bounds cut to integers
    // would start at 1.
    QTest::newRow("FOR loop bounds round") << "BEGIN FOR i IN 1.5 .. 3.4 LOOP DBMS_OUTPUT.PUT(i); END LOOP; DBMS_OUTPUT.NEW_LINE; END;"
                                           << "23";
    // Values with a fraction round on assignment, halves away from zero: 2.5 to 3 and -2.5 to -3.
    // 999.4 fits NUMBER(3) because it is rounded first.
    QTest::newRow("integer subtypes round") << "DECLARE i INTEGER := 2.5; p PLS_INTEGER := -2.5; n NUMBER(3) := 999.4; BEGIN " + put
                                                   + "(i || ' ' || p || ' ' || n); END;"
                                            << "3 -3 999";
    // Here the binary result is the one wanted: 0.1 + 0.2 is not 0.3 with the d literals. On its
    // way into a NUMBER the double 0.1 becomes exactly .1, not the long decimal expansion of its
    // bits.
    QTest::newRow("BINARY_DOUBLE stays IEEE")
        << "DECLARE d BINARY_DOUBLE := 0.1; n NUMBER; BEGIN IF d + 0.2d = 0.3d THEN " + put + "('equal'); ELSE " + put
           + "('differs'); END IF; n := d; IF n = 0.1 THEN " + put + "('as NUMBER ' || n); END IF; END;"
        << "differs\nas NUMBER .1";
    QTest::newRow("ORA-06502 for NUMBER(3) := 1000") << "DECLARE n NUMBER(3); BEGIN n := 1000; END;"
                                                     << "ERR ORA-06502: PL/SQL: numeric or value error: number precision too large\n"
                                                        "ORA-06512: at line 1";
    // The range is checked after rounding: 999.994 becomes 999.99 and fits, while 999.995 becomes
    // 1000.00, which has one digit too many for NUMBER(5,2).
    QTest::newRow("ORA-06502 after rounding") << "DECLARE n NUMBER(5,2); BEGIN n := 999.994; n := 999.995; END;"
                                              << "ERR ORA-06502: PL/SQL: numeric or value error: number precision too large\n"
                                                 "ORA-06512: at line 1";
    // The 0 put after the 38 digits makes a number of 39, one more than an INTEGER holds.
    QTest::newRow("ORA-06502 for INTEGER beyond 38 digits") << "DECLARE i INTEGER; BEGIN i := " + kBig + "0; END;"
                                                            << "ERR ORA-06502: PL/SQL: numeric or value error: number precision too large\n"
                                                               "ORA-06512: at line 1";
    // NUMBER ends just below 1e126, so 1e125 can be stored and ten times as much cannot.
    QTest::newRow("ORA-01426 numeric overflow") << "DECLARE x NUMBER := 1e125; BEGIN x := x * 10; END;"
                                                << "ERR ORA-01426: numeric overflow\nORA-06512: at line 1";
    // 2147483647 is the largest 32-bit integer. One less is fine, and adding 2 to that goes one
    // past the end.
    QTest::newRow("ORA-01426 for PLS_INTEGER") << "DECLARE p PLS_INTEGER := 2147483647; BEGIN p := p - 1; p := p + 2; END;"
                                               << "ERR ORA-01426: numeric overflow\nORA-06512: at line 1";
    // Two PLS_INTEGER operands compute in 32 bits, also where the result goes to a NUMBER; an
    // INTEGER operand makes it NUMBER arithmetic.
    QTest::newRow("ORA-01426 for PLS_INTEGER arithmetic into a NUMBER")
        << "DECLARE p1 PLS_INTEGER := 2147483647; p2 PLS_INTEGER := 1; n NUMBER; BEGIN n := p1 + p2; END;"
        << "ERR ORA-01426: numeric overflow\nORA-06512: at line 1";
    // The product, -4294967294, is below the 32-bit range although each factor is inside it. A
    // NUMBER as the target does not help, as the product is made before it is assigned.
    QTest::newRow("ORA-01426 for PLS_INTEGER products and negatives")
        << "DECLARE p1 PLS_INTEGER := -2147483647; p2 PLS_INTEGER := 2; n NUMBER; BEGIN n := p1 * p2; END;"
        << "ERR ORA-01426: numeric overflow\nORA-06512: at line 1";
    // The literal 1 is a NUMBER here too, so p1 + 1 passes the 32-bit limit without an error, just
    // as with the INTEGER p2. The last sum does the same below the range.
    QTest::newRow("PLS_INTEGER with an INTEGER is NUMBER arithmetic")
        << "DECLARE p1 PLS_INTEGER := 2147483647; p2 INTEGER := 1; n NUMBER; BEGIN n := p1 + p2; " + put
               + "(n); n := p1 + 1; " + put + "(n); n := -p1 - p2 - p2; " + put + "(n); END;"
        << "2147483648\n2147483648\n-2147483649";
    // 2147483646 + 1 is exactly the upper limit and must still pass; one more would raise
    // ORA-01426.
    QTest::newRow("PLS_INTEGER within its range")
        << "DECLARE p1 PLS_INTEGER := 2147483646; p2 PLS_INTEGER := 1; n NUMBER; BEGIN n := p1 + p2; " + put + "(n); END;"
        << "2147483647";
    QTest::newRow("ORA-01476 for a decimal divisor of zero") << "DECLARE x NUMBER := 0.0; BEGIN x := 1.5 / x; END;"
                                                             << "ERR ORA-01476: divisor is equal to zero\nORA-06512: at line 1";
    // 1e-200 is smaller than any NUMBER but zero. Overflow is an error, while a value too small
    // becomes 0 in silence.
    QTest::newRow("below the range is zero") << "BEGIN " + put + "(1e-100 * 1e-100); END;" << "0";
}

// run() gives output and errors as one text, so the rows that expect an ORA- stack need no branch
// of their own.
void tst_Plsql::numbers()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    QCOMPARE(run(block), expected);
}

// Values in and out of stored functions called from SQL, of row triggers and of client binds
// keep every digit.
void tst_Plsql::numbersThroughCallsAndTriggers()
{
    exec(*m_c, "CREATE OR REPLACE FUNCTION add_tenth(x NUMBER) RETURN NUMBER IS BEGIN RETURN x + 0.1; END;");
    exec(*m_c, "CREATE TABLE tenths (v NUMBER)");
    // The trigger reads and writes :NEW.v, so the value passes into PL/SQL and back on its way to
    // the table.
    exec(*m_c, "CREATE OR REPLACE TRIGGER tenths_bi BEFORE INSERT ON tenths FOR EACH ROW BEGIN :NEW.v := :NEW.v + 0.1; END;");
    // A failed QCOMPARE leaves the function at once, and the guard still drops the objects. The
    // trigger goes with its table.
    const auto cleanup = qScopeGuard([&] {
        exec(*m_c, "DROP TABLE tenths");
        exec(*m_c, "DROP FUNCTION add_tenth");
    });
    // 1 and 36 digits before the point and one after it are 38, the most a NUMBER holds. Text
    // fetched by the client has a zero before the point, 0.3, where PL/SQL's own output has .3.
    QCOMPARE(rows(*m_c, "SELECT add_tenth(0.2), add_tenth(1" + kBig.left(36) + "), CASE WHEN add_tenth(0.2) = 0.3 THEN 'eq' END FROM dual"),
             QStringList{"0.3|1" + kBig.left(36) + ".1|eq"});
    // The exact sum would need 39 digits. The .1 is rounded away, so the difference is 0 and not
    // 0.1.
    QCOMPARE(rows(*m_c, "SELECT add_tenth(" + kBig + ") - " + kBig + " FROM dual"), QStringList{"0"}); // rounded to 38 digits
    exec(*m_c, "INSERT INTO nums (id, v) VALUES (1, 0.2)");
    exec(*m_c, "INSERT INTO nums (id, v) VALUES (2, " + kBig.left(36) + ".2)");
    // The function runs both on the column in the select list and in the condition, where its
    // result must equal the literals to the last digit.
    QCOMPARE(rows(*m_c, "SELECT add_tenth(v) FROM nums WHERE add_tenth(v) IN (0.3, " + kBig.left(36) + ".3) ORDER BY id"),
             (QStringList{"0.3", kBig.left(36) + ".3"}));
    exec(*m_c, "INSERT INTO tenths VALUES (0.2)");
    exec(*m_c, "INSERT INTO tenths VALUES (" + kBig.left(36) + ")");
    // Both rows were stored with 0.1 added by the trigger; the longer one has 37 digits, which a
    // double would have cut.
    QCOMPARE(rows(*m_c, "SELECT v FROM tenths ORDER BY v"), (QStringList{"0.3", kBig.left(36) + ".1"}));
    QCOMPARE(one(*m_c, "SELECT COUNT(*) FROM tenths WHERE v = 0.3"), QStringLiteral("1"));

    auto st = m_c->createStatement();
    st->prepare("BEGIN :big := :n * 10 + 9; :dec := 0.1 + 0.2; :third := 1 / 3; IF :tenth + 0.2 = 0.3 THEN :eq := 'eq'; END IF; END;");
    // n goes in as text, since neither a 64-bit integer nor a double holds 37 digits, and tenth
    // goes in as a double on purpose. The checks below use the positions in this list, so a bind
    // added in the middle shifts them.
    auto params = toParams({{"big", QVariant()}, {"n", QVariant(kBig.left(37))}, {"dec", QVariant()}, {"third", QVariant()},
                            {"tenth", QVariant(0.1)}, {"eq", QVariant()}});
    st->execute(params);
    // 37 digits times 10 plus 9 just puts a 9 at the end, which makes 38 digits with nothing lost.
    QCOMPARE(params[0].value.toString(), kBig.left(37) + "9");
    QCOMPARE(params[2].value.toDouble(), 0.3);
    // An output bind comes back as text with the 38 digits of 1/3 in full.
    QCOMPARE(params[3].value.toString(), QStringLiteral("0.33333333333333333333333333333333333333"));
    QCOMPARE(params[5].value.toString(), QStringLiteral("eq")); // a client's double is a NUMBER
}

void tst_Plsql::lobCalls_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");
    // The start of a block that leaves c holding abcdef. It stays open, so each row that uses it
    // has to add the END.
    const QString clob = "DECLARE c CLOB; n NUMBER; BEGIN DBMS_LOB.CREATETEMPORARY(c, TRUE); DBMS_LOB.WRITEAPPEND(c, 6, 'abcdef'); ";
    // Amount comes before offset: 2 characters at position 3 replace cd by XY. The write at
    // position 9 is past the end at 6, so positions 7 and 8 are filled with blanks and the length
    // becomes 9.
    QTest::newRow("temporary clob, write over and past the end")
        << clob + "DBMS_LOB.WRITE(c, 2, 3, 'XY'); DBMS_LOB.WRITE(c, 1, 9, 'Z'); "
                  "DBMS_OUTPUT.PUT_LINE(c || '|' || DBMS_LOB.GETLENGTH(c) || '|' || DBMS_LOB.ISTEMPORARY(c)); END;"
        << "abXYef  Z|9|1";
    // Appending cde gives abcdefcde, with cd at 3 and at 7. INSTR gives 0 for text it does not
    // find, not null. SUBSTR takes the amount first, so 4, 6 means four characters from position
    // 6.
    QTest::newRow("append, instr, substr")
        << clob + "DECLARE d CLOB; BEGIN DBMS_LOB.CREATETEMPORARY(d, FALSE); DBMS_LOB.WRITEAPPEND(d, 3, 'cde'); "
                  "DBMS_LOB.APPEND(c, d); DBMS_OUTPUT.PUT_LINE(DBMS_LOB.INSTR(c, 'cd') || ' ' || DBMS_LOB.INSTR(c, 'cd', 1, 2) || ' ' "
                  "|| NVL(TO_CHAR(DBMS_LOB.INSTR(c, 'zz')), '-') || ' ' || DBMS_LOB.SUBSTR(c, 4, 6)); DBMS_LOB.FREETEMPORARY(d); END; END;"
        << "3 7 0 fcde";
    // A VARCHAR2 or RAW source converts to a LOB, as on a server.
    QTest::newRow("append text and raw")
        << "DECLARE c CLOB; b BLOB; BEGIN DBMS_LOB.CREATETEMPORARY(c, TRUE); DBMS_LOB.APPEND(c, 'hello'); DBMS_LOB.APPEND(c, ' world'); "
           "DBMS_LOB.CREATETEMPORARY(b, TRUE); DBMS_LOB.APPEND(b, HEXTORAW('0A0B')); "
           "DBMS_OUTPUT.PUT_LINE(c || '|' || DBMS_LOB.GETLENGTH(c) || '|' || DBMS_LOB.GETLENGTH(b)); END;"
        << "hello world|11|2";
    // A null source is not treated as an empty text: it is an invalid locator, and the append
    // fails.
    QTest::newRow("append null") << "DECLARE c CLOB; BEGIN DBMS_LOB.CREATETEMPORARY(c, TRUE); DBMS_LOB.APPEND(c, NULL); END;"
                                 << "ERR ORA-22275: invalid LOB locator specified\nORA-06512: at line 1";
    // From position 5 only e and f are left, so n comes back as 2 though 10 was asked. Erased
    // characters turn into blanks and the length stays 6.
    QTest::newRow("erase reports what it erased")
        << clob + "n := 10; DBMS_LOB.ERASE(c, n, 5); DBMS_OUTPUT.PUT_LINE('[' || c || '] ' || n); END;"
        << "[abcd  ] 2";
    // Writing at byte 3 of an empty BLOB fills the first two bytes with zeros, where a CLOB gets
    // blanks. The text 'ABCD' is read as hexadecimal, two bytes. With EE there are 5 bytes, and
    // TRIM names the length to keep, 3.
    QTest::newRow("trim and blob write with a gap")
        << "DECLARE b BLOB; BEGIN DBMS_LOB.CREATETEMPORARY(b, TRUE); DBMS_LOB.WRITE(b, 2, 3, 'ABCD'); DBMS_LOB.WRITEAPPEND(b, 1, 'EE'); "
           "DBMS_OUTPUT.PUT_LINE(RAWTOHEX(DBMS_LOB.SUBSTR(b, 10, 1))); DBMS_LOB.TRIM(b, 3); DBMS_OUTPUT.PUT_LINE(DBMS_LOB.GETLENGTH(b)); END;"
        << "0000ABCDEE\n3";
    // MSG is a VARCHAR2 column, so the CLOB is converted to text on the way in and back to a CLOB
    // by the SELECT.
    QTest::newRow("temporary lob into a table")
        << clob + "INSERT INTO log VALUES (1, c); SELECT msg INTO c FROM log WHERE n = 1; DBMS_OUTPUT.PUT_LINE(c); END;"
        << "abcdef";
    // The amount, argument 2, says 5 characters, and the buffer has only 2.
    QTest::newRow("write out of range")
        << clob + "DBMS_LOB.WRITE(c, 5, 1, 'ab'); END;"
        << "ERR ORA-21560: argument 2 is null, invalid, or out of range\nORA-06512: at line 1";
    // Freeing sets the variable to null, so a later GETLENGTH gives null and raises nothing.
    QTest::newRow("freed locator is null")
        << clob + "DBMS_LOB.FREETEMPORARY(c); DBMS_OUTPUT.PUT_LINE(NVL(TO_CHAR(DBMS_LOB.GETLENGTH(c)), 'null')); END;"
        << "null";
}

void tst_Plsql::lobCalls()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    QCOMPARE(run(block), expected);
}

void tst_Plsql::programs()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    QCOMPARE(run(block), expected);
}

// The expected texts leave out the "ERR " of run(), as errors() adds it. Many blocks are written
// on several lines because the line number in the stack is part of what is tested.
void tst_Plsql::errors_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unhandled no_data_found with line")
        << "DECLARE n VARCHAR2(10);\nBEGIN\n  n := 'a';\n  SELECT ename INTO n FROM emp WHERE 1 = 0;\nEND;"
        << "ORA-01403: no data found\nORA-06512: at line 4";
    QTest::newRow("unhandled user exception")
        << "DECLARE\n  e EXCEPTION;\nBEGIN\n  RAISE e;\nEND;"
        << "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 4";
    // Without CHAR the length 3 is in bytes. Two accented letters take 4 bytes in UTF-8, so two
    // characters do not fit.
    QTest::newRow("text longer in bytes than its variable")
        << "DECLARE v VARCHAR2(3); BEGIN v := '\u00e9\u00e9'; END;"
        << "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 1";
    QTest::newRow("raise_application_error")
        << "BEGIN\n  RAISE_APPLICATION_ERROR(-20042, 'bad thing');\nEND;"
        << "ORA-20042: bad thing\nORA-06512: at line 2";
    // Only numbers from -20999 to -20000 are open to applications, so -1 gives an error about the
    // argument instead of the one asked for.
    QTest::newRow("raise_application_error out of range")
        << "BEGIN RAISE_APPLICATION_ERROR(-1, 'x'); END;"
        << "ORA-21000: error number argument to raise_application_error of -1 is out of range\nORA-06512: at line 1";
    QTest::newRow("stack through local procedures")
        << "DECLARE\n  PROCEDURE inner_p IS\n  BEGIN\n    RAISE_APPLICATION_ERROR(-20001, 'deep');\n  END;\n"
           "  PROCEDURE outer_p IS\n  BEGIN\n    inner_p;\n  END;\nBEGIN\n  outer_p;\nEND;"
        << "ORA-20001: deep\nORA-06512: at line 4\nORA-06512: at line 8\nORA-06512: at line 11";
    QTest::newRow("string too small")
        << "DECLARE\n  s VARCHAR2(3);\nBEGIN\n  s := 'abcd';\nEND;"
        << "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 4";
    QTest::newRow("not a number") << "DECLARE n NUMBER; BEGIN n := 'x1'; END;"
                                  << "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\n"
                                     "ORA-06512: at line 1";
    // A CASE statement without ELSE fails if nothing matches. The line is that of the CASE itself.
    QTest::newRow("case not found") << "BEGIN\n  CASE 1 WHEN 2 THEN NULL; END CASE;\nEND;"
                                    << "ORA-06592: CASE not found while executing CASE statement\nORA-06512: at line 2";
    // Text that is no date keeps its own error. Text that is no number, tested above, comes as
    // ORA-06502 instead.
    QTest::newRow("text that is no date") << "DECLARE d DATE; BEGIN d := 'abc'; END;"
                                          << "ORA-01858: a non-numeric character was found where a numeric was expected\nORA-06512: at line 1";
    // NATURAL allows 0, so the initial value passes and only -1 fails. This form of ORA-06502 has
    // no further explanation after the colon.
    QTest::newRow("natural below zero") << "DECLARE n NATURAL := 0; BEGIN n := -1; END;"
                                        << "ORA-06502: PL/SQL: numeric or value error\nORA-06512: at line 1";
    QTest::newRow("not null variable") << "DECLARE n NUMBER NOT NULL := 1; BEGIN n := NULL; END;"
                                       << "ORA-06502: PL/SQL: numeric or value error: NULL value assigned to NOT NULL variable\n"
                                          "ORA-06512: at line 1";
    QTest::newRow("function without return")
        << "DECLARE\n  FUNCTION f RETURN NUMBER IS\n  BEGIN\n    NULL;\n  END;\nBEGIN\n  IF f = 1 THEN NULL; END IF;\nEND;"
        << "ORA-06503: PL/SQL: Function returned without value\nORA-06512: at line 4\nORA-06512: at line 7";
    QTest::newRow("syntax error") << "BEGIN\n  x := 1\nEND;"
                                  << "ORA-06550: line 3, column 1:\nPLS-00103: Encountered the symbol \"END\" when expecting "
                                     "one of the following:\n\n   ;";
    // Compile errors come in pairs here: the cause, and then the note that the statement was
    // ignored, at the same position.
    QTest::newRow("undeclared identifier") << "BEGIN\n  undeclared_x := 1;\nEND;"
                                           << "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'UNDECLARED_X' must be declared\n"
                                              "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored";
    // Column 39 is the c on the left of the assignment. The block does not start to run, so there
    // is no ORA-06512.
    QTest::newRow("assignment to constant") << "DECLARE c CONSTANT NUMBER := 1; BEGIN c := 2; END;"
                                            << "ORA-06550: line 1, column 39:\nPLS-00363: expression 'C' cannot be used as an "
                                               "assignment target\nORA-06550: line 1, column 39:\nPL/SQL: Statement ignored";
    QTest::newRow("select without into") << "BEGIN\n  SELECT 1 FROM dual;\nEND;"
                                         << "ORA-06550: line 2, column 3:\nPLS-00428: an INTO clause is expected in this SELECT "
                                            "statement";
    // Only the first line of the stack is given and compared, as the lines after it would depend
    // on how deep the recursion got.
    QTest::newRow("runaway recursion") << "DECLARE FUNCTION f(n NUMBER) RETURN NUMBER IS BEGIN RETURN f(n + 1); END; "
                                          "BEGIN DBMS_OUTPUT.PUT_LINE(f(1)); END;"
                                       << "ORA-06500: PL/SQL: storage error";
    // A subscript below 1 can belong to no nested table, so the error is about the limit and not
    // about the count.
    QTest::newRow("nested table index below one")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(1, 2); BEGIN DBMS_OUTPUT.PUT_LINE(v(0)); END;"
        << "ORA-06532: Subscript outside of limit\nORA-06512: at line 1";
    // The type allows 3 elements and v has 2. Index 4 is beyond what EXTEND could ever reach,
    // hence the limit error instead of ORA-06533.
    QTest::newRow("varray index past its limit")
        << "DECLARE TYPE t IS VARRAY(3) OF NUMBER; v t := t(1, 2); BEGIN v(4) := 1; END;"
        << "ORA-06532: Subscript outside of limit\nORA-06512: at line 1";
    // The deletes leave only index 3, but the table still ends at 3. Index 4 is past that end; the
    // next row asks for an index inside it.
    QTest::newRow("nested table index past the last")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(1, 2, 3); BEGIN v.DELETE(1, 2); DBMS_OUTPUT.PUT_LINE(v(4)); END;"
        << "ORA-06533: Subscript beyond count\nORA-06512: at line 1";
    // Index 2 lies within the table but its element was deleted, so reading it is a case of no
    // data, not of a wrong subscript.
    QTest::newRow("deleted element of a nested table")
        << "DECLARE TYPE t IS TABLE OF NUMBER; v t := t(1, 2, 3); BEGIN v.DELETE(1, 2); DBMS_OUTPUT.PUT_LINE(v(2)); END;"
        << "ORA-01403: no data found\nORA-06512: at line 1";
    // A VARRAY has no gaps, so DELETE with an index does not exist for it. That is known at
    // compile time, and column 62 is the start of the call.
    QTest::newRow("delete of one element of a varray")
        << "DECLARE TYPE t IS VARRAY(5) OF NUMBER; v t := t(1, 2); BEGIN v.DELETE(1); END;"
        << "ORA-06550: line 1, column 62:\nPLS-00306: wrong number or types of arguments in call to 'DELETE'";
    // The IF around it does not count as a loop, and the error comes at compile time even though
    // the condition is true.
    QTest::newRow("exit outside a loop")
        << "BEGIN\n  IF 1 = 1 THEN\n    EXIT;\n  END IF;\nEND;"
        << "ORA-06550: line 3, column 5:\nPLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop";
    // A jump may leave an IF but not enter one. The position is that of the GOTO, not of the
    // label.
    QTest::newRow("goto into an if")
        << "BEGIN\n  GOTO inside;\n  IF 1 = 1 THEN\n    <<inside>>\n    NULL;\n  END IF;\nEND;"
        << "ORA-06550: line 2, column 3:\nPLS-00375: illegal GOTO statement; this GOTO cannot branch to label 'INSIDE'";
    // The cursor is declared and not opened, so there is nothing to fetch from.
    QTest::newRow("invalid cursor") << "DECLARE CURSOR c IS SELECT 1 FROM dual; n NUMBER; BEGIN FETCH c INTO n; END;"
                                    << "ORA-01001: invalid cursor\nORA-06512: at line 1";
    QTest::newRow("cursor already open")
        << "DECLARE CURSOR c IS SELECT 1 FROM dual; BEGIN OPEN c; OPEN c; END;"
        << "ORA-06511: PL/SQL: cursor already open\nORA-06512: at line 1";
}

void tst_Plsql::errors()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    const QString got = run(block);
    // ORA-06500 ends a runaway recursion, and its stack varies with the depth reached. section()
    // with 0, 0 takes the text up to the first line feed.
    if (expected.startsWith(QLatin1String("ORA-06500")))
        QCOMPARE(got.section(QLatin1Char('\n'), 0, 0), QStringLiteral("ERR ") + expected);
    else
        QCOMPARE(got, QStringLiteral("ERR ") + expected);
}

void tst_Plsql::constraintErrorsKeepTheirText()
{
    // A key that exists, a parent that does not exist, and a parent that still has employees. As
    // the three fail, the table stays as it was for the second run inside a block.
    const QStringList dml{"INSERT INTO dept VALUES (10, 'DUP', 'X')", "INSERT INTO emp (empno, deptno) VALUES (1, 99)",
                          "DELETE FROM dept WHERE deptno = 10"};
    for (const QString &sql : dml) {
        const QString plain = error(*m_c, sql);
        // error() would say "ok" for a statement that went through, and the comparison below would
        // then make no sense.
        QVERIFY2(plain.startsWith(QLatin1String("ORA-")), qPrintable(plain));
        // The block puts the statement on its second line. Its message must be that of plain SQL,
        // with only the line of the block added.
        QCOMPARE(error(*m_c, "BEGIN\n  " + sql + ";\nEND;"), plain + QStringLiteral("\nORA-06512: at line 2"));
    }
}

void tst_Plsql::failingBlockLeavesNothing()
{
    // The count and the sum in one text catch a lost or added row as well as a changed salary.
    const QString before = one(*m_c, "SELECT count(*) || '/' || sum(sal) FROM emp");
    const QString err = error(*m_c, "BEGIN\n  INSERT INTO log VALUES (1, 'half');\n  UPDATE emp SET sal = sal * 2;\n"
                                    "  INSERT INTO emp (empno, deptno) VALUES (2, 77);\nEND;");
    QVERIFY2(err.startsWith(QLatin1String("ORA-02291")), qPrintable(err));
    QVERIFY(err.endsWith(QLatin1String("ORA-06512: at line 4")));
    // No rollback is called before these queries: the failed block has to take back its own
    // changes, as a single failed statement does.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM log WHERE msg = 'half'"), QStringLiteral("0"));
    QCOMPARE(one(*m_c, "SELECT count(*) || '/' || sum(sal) FROM emp"), before);
}

void tst_Plsql::handledErrorKeepsEarlierWork()
{
    // Work of the transaction before the block survives the block's failure; a handled error
    // keeps the block's own earlier statements.
    exec(*m_c, "INSERT INTO log VALUES (1, 'before')");
    // The row 'inside' goes with its block, while 'before', inserted by an earlier statement of
    // the same transaction, must stay.
    QVERIFY(error(*m_c, "BEGIN INSERT INTO log VALUES (2, 'inside'); RAISE NO_DATA_FOUND; END;").startsWith("ORA-01403"));
    // Department 10 exists, so the second INSERT fails. The handler ends the error inside the
    // block, which then succeeds and keeps row 3.
    exec(*m_c, "BEGIN INSERT INTO log VALUES (3, 'handled'); INSERT INTO dept VALUES (10, 'D', 'X'); "
               "EXCEPTION WHEN DUP_VAL_ON_INDEX THEN NULL; END;");
    QCOMPARE(rows(*m_c, "SELECT n || msg FROM log ORDER BY n"), (QStringList{"1before", "3handled"}));
    // Nothing above was committed, so the rollback must remove the rows that survived.
    m_c->rollback();
    QCOMPARE(one(*m_c, "SELECT count(*) FROM log"), QStringLiteral("0"));
}

void tst_Plsql::clientBinds()
{
    auto st = m_c->createStatement();
    st->prepare("DECLARE PROCEDURE p(a IN NUMBER, b OUT VARCHAR2) IS BEGIN b := 'got ' || (a + 1); END; "
                "BEGIN p(:a, :b); :c := :a * 2; END;");
    // :a stands twice in the text and is listed once. Names come in capitals in the order of their
    // first use, and the lower-case names given below still match them.
    QCOMPARE(st->bindNames(), (QStringList{"A", "B", "C"}));
    // b and c start empty and are filled by the block, b through an OUT parameter of a local
    // procedure and c by an assignment.
    auto params = toParams({{"a", 20}, {"b", QVariant()}, {"c", QVariant()}});
    st->execute(params);
    QCOMPARE(params[1].value.toString(), QStringLiteral("got 21"));
    QCOMPARE(params[2].value.toLongLong(), 40);
    // A bind that the client did not give
    auto params2 = toParams({{"a", 1}});
    // Only a is given, so b and c have no value to bind to. The call must throw instead of running
    // with nulls.
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, st->execute(params2));
    // The program's own session calls
    exec(*m_c, "BEGIN dbms_application_info.set_module(:m, :a); END;", {{"m", "mod1"}, {"a", "act1"}});
    // A new statement reads the module back, which shows that it was kept by the session and not
    // by the statement that set it.
    auto rd = m_c->createStatement();
    rd->prepare("BEGIN DBMS_APPLICATION_INFO.READ_MODULE(:m, :a); END;");
    auto p3 = toParams({{"m", QVariant()}, {"a", QVariant()}});
    rd->execute(p3);
    QCOMPARE(p3[0].value.toString() + "/" + p3[1].value.toString(), QStringLiteral("mod1/act1"));
}

void tst_Plsql::outputDisabled()
{
    exec(*m_c, "BEGIN DBMS_OUTPUT.DISABLE; END;");
    // The block succeeds and its line is dropped, so the result is empty and has no error.
    QCOMPARE(run("BEGIN DBMS_OUTPUT.PUT_LINE('lost'); END;"), QString());
    exec(*m_c, "BEGIN DBMS_OUTPUT.ENABLE(2000); END;");
    // 100 lines of 50 characters are 5000, more than twice the limit of 2000, so the loop is sure
    // to hit it.
    const QString err = run("BEGIN FOR i IN 1..100 LOOP DBMS_OUTPUT.PUT_LINE(RPAD('x', 50, 'x')); END LOOP; END;");
    QCOMPARE(err, QStringLiteral("ERR ORA-20000: ORU-10027: buffer overflow, limit of 2000 bytes\nORA-06512: at line 1"));
    // The limit belongs to the session, which later tests go on using, so it has to be lifted
    // again here.
    exec(*m_c, "BEGIN DBMS_OUTPUT.ENABLE(NULL); END;");
    QCOMPARE(run("BEGIN DBMS_OUTPUT.PUT_LINE('back'); DBMS_OUTPUT.PUT_LINE(NULL); END;"), QStringLiteral("back\n"));
}

// Runs a block without end in this thread while a second thread sends breaks. The handler for
// OTHERS inside the loop would swallow an ordinary error, so the cancel has to get past it.
void tst_Plsql::breakEndsRunawayLoop()
{
    auto st = m_c->createStatement();
    st->prepare("DECLARE x NUMBER := 0; BEGIN LOOP BEGIN x := x + 1; EXCEPTION WHEN OTHERS THEN NULL; END; END LOOP; END;");
    // Read by the other thread while this one writes it, hence atomic.
    std::atomic<bool> done{false};
    // The break is repeated every 20 ms, because a single one might come before the block has
    // started to run and then have no effect on it.
    std::thread t([&] {
        while (!done) {
            m_c->breakExecution();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QString got;
    try {
        std::vector<oda::BindParam> none;
        st->execute(none);
        // Reached only if the block ends by itself; the text then fails the comparison instead of
        // leaving it empty.
        got = "finished";
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    // The flag is set before the join, as the thread ends only when it sees it. The join has to
    // come before the function returns, since the thread uses local variables by reference.
    done = true;
    t.join();
    QCOMPARE(got, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // The session must be usable after the cancel, as the tests that follow share it.
    QCOMPARE(run("BEGIN DBMS_OUTPUT.PUT_LINE('alive'); END;"), QStringLiteral("alive"));
}

void tst_Plsql::bulkCollectManyRows()
{
    exec(*m_c, "CREATE TABLE big (id NUMBER PRIMARY KEY, v VARCHAR2(10))");
    // The rows are committed, so init()'s rollback cannot remove them; the DROP at the end does.
    exec(*m_c, "BEGIN FOR i IN 1..100000 LOOP INSERT INTO big VALUES (i, 'v' || MOD(i, 10)); END LOOP; COMMIT; END;");
    // The sum of 1 to 100000 is 100000 * 100001 / 2 = 5000050000, so a row lost or fetched twice
    // shows. The last element has v0, since MOD(100000, 10) is 0.
    QCOMPARE(run("DECLARE TYPE t IS TABLE OF big%ROWTYPE; r t; s NUMBER := 0; BEGIN SELECT * BULK COLLECT INTO r FROM big; "
                 "FOR i IN 1..r.COUNT LOOP s := s + r(i).id; END LOOP; "
                 "DBMS_OUTPUT.PUT_LINE(r.COUNT || ' ' || s || ' ' || r(100000).v); END;"),
             QStringLiteral("100000 5000050000 v0"));
    exec(*m_c, "DROP TABLE big");
}

// Runs DDL and returns its warning code.
static int ddlWarning(oda::IConnection &c, const QString &sql)
{
    // A CREATE whose body has errors still succeeds and stores the unit. The errors show only in
    // the warning code, 24344, which is 0 for a clean compile; exec() would not give that code
    // back.
    auto st = c.createStatement();
    st->prepare(sql);
    std::vector<oda::BindParam> none;
    st->execute(none);
    return st->warningCode();
}

void tst_Plsql::storedProcedureWithOutBinds()
{
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE raise_sal(p_empno IN NUMBER, p_pct IN NUMBER DEFAULT 10,"
                              " p_new OUT NUMBER) IS\nBEGIN\n  UPDATE emp SET sal = sal * (1 + p_pct / 100) WHERE empno = p_empno"
                              " RETURNING sal INTO p_new;\nEND;"),
             0);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'RAISE_SAL'"), QStringLiteral("VALID"));
    auto st = m_c->createStatement();
    // The first argument goes by position and the third by name, which skips p_pct in the middle
    // and leaves it at its default of 10.
    st->prepare("BEGIN raise_sal(:e, p_new => :n); END;");
    auto params = toParams({{"e", 7369}, {"n", QVariant()}});
    st->execute(params);
    // 800 plus 10 percent is 880.
    QCOMPARE(params[1].value.toString(), QStringLiteral("880"));
    // CALL with the same named notation and a schema-qualified name
    exec(*m_c, "CALL scott.raise_sal(7369, 50, :n)", {{"n", QVariant()}});
    // The second raise works on the uncommitted 880 of the first: 880 * 1.5 = 1320.
    QCOMPARE(one(*m_c, "SELECT sal FROM emp WHERE empno = 7369"), QStringLiteral("1320"));
    m_c->rollback();
}

void tst_Plsql::packageStateAndOverloads()
{
    // calls is in the specification and so public. step and base are declared only in the body and
    // are out of reach for other code.
    exec(*m_c, "CREATE OR REPLACE PACKAGE counter AS\n  calls NUMBER := 0;\n  FUNCTION next_val RETURN NUMBER;\n"
               "  FUNCTION describe(n NUMBER) RETURN VARCHAR2;\n  FUNCTION describe(n NUMBER, unit VARCHAR2) RETURN VARCHAR2;\n"
               "END counter;");
    // The part between the last BEGIN and END runs once per session, when the package is first
    // used, so base is 100 before next_val reads it.
    exec(*m_c, "CREATE OR REPLACE PACKAGE BODY counter AS\n  step CONSTANT NUMBER := 5;\n  base NUMBER;\n"
               "  FUNCTION next_val RETURN NUMBER IS BEGIN calls := calls + 1; RETURN base + calls * step; END;\n"
               "  FUNCTION describe(n NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'n=' || n; END;\n"
               "  FUNCTION describe(n NUMBER, unit VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN n || ' ' || unit; END;\n"
               "BEGIN\n  base := 100;\nEND counter;");
    // calls becomes 1 and then 2: 100 + 1 * 5 and 100 + 2 * 5. The next block adds 10 to the 2 and
    // calls once more, which makes 13 and 165.
    QCOMPARE(run("BEGIN DBMS_OUTPUT.PUT_LINE(counter.next_val); DBMS_OUTPUT.PUT_LINE(counter.next_val); END;"),
             QStringLiteral("105\n110"));
    // The state lives on in the session; package variables are reachable from outside.
    QCOMPARE(run("BEGIN counter.calls := counter.calls + 10; DBMS_OUTPUT.PUT_LINE(scott.counter.next_val || ' ' || "
                 "counter.describe(3) || ' ' || counter.describe(4, 'kg')); END;"),
             QStringLiteral("165 n=3 4 kg"));
    // A second session has its own state.
    auto other = m_db->connect();
    // The output is enabled again because the buffer belongs to the session. 105 shows that calls
    // starts from 0 here, untouched by the 13 of the first session.
    exec(*other, "BEGIN DBMS_OUTPUT.ENABLE(NULL); DBMS_OUTPUT.PUT_LINE(counter.next_val); END;");
    auto st = other->createStatement();
    // output() reads from m_c only, so the line of the other session is fetched by hand.
    st->prepare("BEGIN DBMS_OUTPUT.GET_LINE(:l, :s); END;");
    auto params = toParams({{"l", QVariant()}, {"s", QVariant()}});
    st->execute(params);
    QCOMPARE(params[0].value.toString(), QStringLiteral("105"));
    // A private item is not reachable from outside.
    QCOMPARE(run("BEGIN DBMS_OUTPUT.PUT_LINE(counter.step); END;"),
             QStringLiteral("ERR ORA-06550: line 1, column 28:\nPLS-00302: component 'STEP' must be declared"));
}

// An exception a package declares is caught and raised by its qualified name from outside.
void tst_Plsql::packageExceptions()
{
    // too_big has no number of its own, while coded stands for -20123. The two cover both ways in
    // which a handler can match.
    exec(*m_c, "CREATE OR REPLACE PACKAGE errs AS\n  too_big EXCEPTION;\n  coded EXCEPTION;\n"
               "  PRAGMA EXCEPTION_INIT(coded, -20123);\n  PROCEDURE check_it(n NUMBER);\nEND;");
    exec(*m_c, "CREATE OR REPLACE PACKAGE BODY errs AS\n  PROCEDURE check_it(n NUMBER) IS\n  BEGIN\n"
               "    IF n > 10 THEN\n      RAISE too_big;\n    END IF;\n  END;\nEND;");
    const auto cleanup = qScopeGuard([&] { exec(*m_c, "DROP PACKAGE errs"); });
    // 11 is above the limit of 10 in the body, so check_it raises too_big, and the handler outside
    // finds it by the package's name. It has no number, so SQLCODE is 1.
    QCOMPARE(run("BEGIN errs.check_it(11); EXCEPTION WHEN errs.too_big THEN DBMS_OUTPUT.PUT_LINE('caught ' || SQLCODE); END;"),
             QStringLiteral("caught 1"));
    // Raised without the schema and caught with it: both names must lead to the same exception,
    // not to two that merely look alike.
    QCOMPARE(run("BEGIN RAISE errs.too_big; EXCEPTION WHEN scott.errs.too_big THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;"),
             QStringLiteral("User-Defined Exception"));
    // The error comes from RAISE_APPLICATION_ERROR, not from RAISE, and matches by its number.
    QCOMPARE(run("BEGIN RAISE_APPLICATION_ERROR(-20123, 'coded'); EXCEPTION WHEN errs.coded THEN DBMS_OUTPUT.PUT_LINE(SQLERRM); END;"),
             QStringLiteral("ORA-20123: coded"));
    QCOMPARE(run("BEGIN\n  errs.check_it(11);\nEXCEPTION WHEN errs.coded THEN NULL;\nEND;"),
             QStringLiteral("ERR ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at \"SCOTT.ERRS\", line 5\n"
                            "ORA-06512: at line 2"));
}

// Overloads with as many parameters: the call takes the one whose types its arguments fit.
void tst_Plsql::overloadsByType()
{
    // The three functions take one argument each and differ only in its type. The two procedures
    // have the same parameter names in opposite order, so position and name lead to different
    // questions.
    exec(*m_c, "CREATE OR REPLACE PACKAGE show AS\n  FUNCTION it(x NUMBER) RETURN VARCHAR2;\n  FUNCTION it(x VARCHAR2) RETURN VARCHAR2;\n"
               "  FUNCTION it(x DATE) RETURN VARCHAR2;\n  PROCEDURE put(x VARCHAR2, n NUMBER);\n  PROCEDURE put(n NUMBER, x VARCHAR2);\nEND;");
    exec(*m_c, "CREATE OR REPLACE PACKAGE BODY show AS\n"
               "  FUNCTION it(x NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'n' || x; END;\n"
               "  FUNCTION it(x VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN 'v' || x; END;\n"
               "  FUNCTION it(x DATE) RETURN VARCHAR2 IS BEGIN RETURN 'd' || TO_CHAR(x, 'YYYY'); END;\n"
               "  PROCEDURE put(x VARCHAR2, n NUMBER) IS BEGIN DBMS_OUTPUT.PUT_LINE('text first ' || x || n); END;\n"
               "  PROCEDURE put(n NUMBER, x VARCHAR2) IS BEGIN DBMS_OUTPUT.PUT_LINE('number first ' || n || x); END;\nEND;");
    const auto cleanup = qScopeGuard([&] { exec(*m_c, "DROP PACKAGE show"); });
    // The type has to be known for a literal, a variable, an expression, a record field and a
    // named argument. With both arguments of put named, the two procedures fit equally well, and
    // the expected line is that of the one declared first.
    QCOMPARE(run("DECLARE s VARCHAR2(5) := 'abc'; n NUMBER := 7; d DATE := DATE '2021-05-01'; r emp%ROWTYPE; BEGIN "
                 "SELECT * INTO r FROM emp WHERE empno = 7839; "
                 "DBMS_OUTPUT.PUT_LINE(show.it(1) || ' ' || show.it('a') || ' ' || show.it(s) || ' ' || show.it(n * 2) || ' ' || "
                 "show.it(d) || ' ' || show.it(s || 'x') || ' ' || show.it(r.ename) || ' ' || show.it(x => r.sal)); "
                 "show.put('a', 1); show.put(2, 'b'); show.put(n => 3, x => 'c'); END;"),
             QStringLiteral("n1 va vabc n14 d2021 vabcx vKING n5000\ntext first a1\nnumber first 2b\ntext first c3"));
}

// Types, cursors and variables a package declares, used by name from outside.
void tst_Plsql::packageTypesAndCursors()
{
    // by_dept takes a parameter and depts does not. squares returns a type of the package, so a
    // caller's variable must be of that very type.
    exec(*m_c, "CREATE OR REPLACE PACKAGE kinds AS\n  TYPE num_tab IS TABLE OF NUMBER;\n"
               "  TYPE pair IS RECORD (id NUMBER, name VARCHAR2(10));\n  g_name VARCHAR2(5) := 'abc';\n"
               "  CURSOR by_dept(p NUMBER) IS SELECT ename FROM emp WHERE deptno = p ORDER BY ename;\n"
               "  CURSOR depts IS SELECT deptno, dname FROM dept ORDER BY deptno;\n"
               "  FUNCTION squares(n NUMBER) RETURN num_tab;\nEND;");
    exec(*m_c, "CREATE OR REPLACE PACKAGE BODY kinds AS\n  FUNCTION squares(n NUMBER) RETURN num_tab IS\n"
               "    r num_tab := num_tab();\n  BEGIN\n    FOR i IN 1 .. n LOOP r.EXTEND; r(i) := i * i; END LOOP;\n"
               "    RETURN r;\n  END;\nEND;");
    const auto cleanup = qScopeGuard([&] { exec(*m_c, "DROP PACKAGE kinds"); });
    // squares(4) gives 1, 4, 9, 16, so COUNT is 4 and t(4) is 16. depts is opened and fetched once
    // and on purpose not closed, as the next block asks whether it is still open.
    QCOMPARE(run("DECLARE t kinds.num_tab; p scott.kinds.pair; v kinds.g_name%TYPE; d kinds.depts%ROWTYPE; BEGIN "
                 "t := kinds.squares(4); p.id := 1; p.name := 'x'; v := kinds.g_name; "
                 "DBMS_OUTPUT.PUT_LINE(t.COUNT || ' ' || t(4) || ' ' || p.id || p.name || ' ' || v); "
                 "FOR r IN kinds.by_dept(20) LOOP DBMS_OUTPUT.PUT_LINE(r.ename); END LOOP; "
                 "OPEN kinds.depts; FETCH kinds.depts INTO d; DBMS_OUTPUT.PUT_LINE(d.dname || ' ' || kinds.depts%ROWCOUNT); END;"),
             QStringLiteral("4 16 1x abc\nJONES\nSMITH\nACCOUNTING 1"));
    // The package's cursor stays open in the session; a %TYPE keeps the variable's length.
    QCOMPARE(run("BEGIN IF kinds.depts%ISOPEN THEN CLOSE kinds.depts; DBMS_OUTPUT.PUT_LINE('closed'); END IF; END;"),
             QStringLiteral("closed"));
    // g_name is VARCHAR2(5), and the six letters must not fit a variable typed after it.
    QCOMPARE(run("DECLARE v kinds.g_name%TYPE; BEGIN v := 'abcdef'; END;"),
             QStringLiteral("ERR ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 1"));
    // section() from 1 drops the first line with the position, so only the reason is compared.
    QCOMPARE(run("DECLARE t kinds.no_such; BEGIN NULL; END;").section(QLatin1Char('\n'), 1),
             QStringLiteral("PLS-00302: component 'NO_SUCH' must be declared"));
}

void tst_Plsql::compileErrorsAreStored()
{
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE broken IS\nBEGIN\n  NULL\nEND;"), 24344);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'BROKEN'"), QStringLiteral("INVALID"));
    // The line and the position are stored in columns of their own, and the text does not repeat
    // them. It is cut to 42 characters, which is why it ends in the middle of a word.
    QCOMPARE(rows(*m_c, "SELECT name || ' ' || type || ' ' || line || ' ' || position || ' ' || substr(text, 1, 42)"
                        " FROM user_errors ORDER BY sequence"),
             QStringList{"BROKEN PROCEDURE 4 1 PLS-00103: Encountered the symbol \"END\" wh"});
    QCOMPARE(one(*m_c, "SELECT count(*) FROM all_errors WHERE owner = 'SCOTT' AND name = 'BROKEN'"), QStringLiteral("1"));
    // Calling the unit tries it and reports at the call, in column 7, that it is invalid; the
    // reason stays in the error view.
    QCOMPARE(run("BEGIN broken; END;"), QStringLiteral("ERR ORA-06550: line 1, column 7:\nPLS-00905: object SCOTT.BROKEN is invalid"));
    // Fixed, it is valid again and its errors are gone.
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE PROCEDURE broken IS\nBEGIN\n  NULL;\nEND;"), 0);
    QCOMPARE(one(*m_c, "SELECT status FROM user_objects WHERE object_name = 'BROKEN'"), QStringLiteral("VALID"));
    QCOMPARE(one(*m_c, "SELECT count(*) FROM user_errors WHERE name = 'BROKEN'"), QStringLiteral("0"));
    // A unit shows up here once it compiles, with one row for a single procedure.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM user_procedures WHERE object_name = 'BROKEN'"), QStringLiteral("1"));
}

// A trigger's errors count their lines from its DECLARE or BEGIN, as its error stack does.
void tst_Plsql::triggerErrorLines()
{
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE TRIGGER log_bi\n  BEFORE INSERT ON log\n  FOR EACH ROW\nDECLARE\n  n NUMBER;\n"
                              "BEGIN\n  n := 1\nEND;"),
             24344);
    // LOG is used by many other tests, and a trigger left on it would fire on their inserts.
    const auto cleanup = qScopeGuard([&] { exec(*m_c, "DROP TRIGGER log_bi"); });
    QCOMPARE(rows(*m_c, "SELECT line || ' ' || position || ' ' || substr(text, 1, 40) FROM user_errors WHERE name = 'LOG_BI'"),
             QStringList{"5 1 PLS-00103: Encountered the symbol \"END\" "});
    QCOMPARE(ddlWarning(*m_c, "CREATE OR REPLACE TRIGGER log_bi\n  BEFORE INSERT ON log\n  FOR EACH ROW\nBEGIN\n"
                              "  IF :NEW.n < 0 THEN\n    RAISE_APPLICATION_ERROR(-20001, 'negative');\n  END IF;\nEND;"),
             0);
    // The INSERT is plain SQL, so the stack ends with ORA-04088, which names the trigger, and has
    // no line of a client block.
    QCOMPARE(error(*m_c, "INSERT INTO log VALUES (-1, 'x')"),
             QStringLiteral("ORA-20001: negative\nORA-06512: at \"SCOTT.LOG_BI\", line 3\n"
                            "ORA-04088: error during execution of trigger 'SCOTT.LOG_BI'"));
}

void tst_Plsql::storedErrorStack()
{
    exec(*m_c, "CREATE OR REPLACE FUNCTION checked(n NUMBER) RETURN NUMBER IS\nBEGIN\n  IF n < 0 THEN\n"
               "    RAISE_APPLICATION_ERROR(-20010, 'negative');\n  END IF;\n  RETURN n;\nEND;");
    QCOMPARE(run("DECLARE\n  x NUMBER;\nBEGIN\n  x := checked(-1);\nEND;"),
             QStringLiteral("ERR ORA-20010: negative\nORA-06512: at \"SCOTT.CHECKED\", line 4\nORA-06512: at line 4"));
}

// log is the text expected in NOTE after the script; an empty one means that NOTE stays null.
void tst_Plsql::lobScriptRunsBackToTheSameBytes_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("log");
    QTest::newRow("plain table") << QString() << QString();
    // The row runs through the trigger: the locators still point at the row written.
    QTest::newRow("table with a before row trigger")
        << "CREATE TRIGGER docs_bi BEFORE INSERT OR UPDATE ON docs FOR EACH ROW BEGIN :NEW.note := 'by trigger'; END;"
        << "by trigger";
    // This one leaves the row alone but writes the id to another table, once for an INSERT and
    // once for an UPDATE.
    QTest::newRow("table with an after row trigger")
        << "CREATE TRIGGER docs_ai AFTER INSERT OR UPDATE ON docs FOR EACH ROW BEGIN\n"
           "  INSERT INTO docs_log VALUES (:NEW.id);\nEND;"
        << QString();
}

void tst_Plsql::lobScriptRunsBackToTheSameBytes()
{
    QFETCH(QString, trigger);
    QFETCH(QString, log);
    exec(*m_c, "CREATE TABLE docs (id NUMBER PRIMARY KEY, pic BLOB, body CLOB, note VARCHAR2(20))");
    // Made in each run and before the trigger, since one of the triggers writes to it.
    exec(*m_c, "CREATE TABLE docs_log (id NUMBER)");
    // The open changes are rolled back before the tables go, also when a check has failed. The
    // trigger is dropped together with DOCS.
    const auto drop = qScopeGuard([&] {
        m_c->rollback();
        exec(*m_c, "DROP TABLE docs");
        exec(*m_c, "DROP TABLE docs_log");
    });
    if (!trigger.isEmpty())
        exec(*m_c, trigger);
    // 120 bytes: two full pieces of 50 and one of 20, as a generated INSERT script writes them
    QByteArray bytes;
    // 37 is odd, so the 120 values are all different: 11, 48, 85 and so on, wrapping at 256. A
    // piece written twice or in the wrong order therefore shows, as does trouble with zero or high
    // bytes.
    for (int i = 0; i < 120; ++i)
        bytes += char((i * 37 + 11) % 256);
    // A line feed, quotes, an ampersand and an accented letter are what a script could damage. The
    // 73 characters also need two pieces, of 50 and 23.
    const QString text = QStringLiteral("Line one\nline 'two' & more: caf\u00e9 ") + QString(40, QLatin1Char('x'));
    // The row goes in with empty LOBs, and RETURNING hands back their locators. What is appended
    // through them later must land in the stored row, with no further UPDATE.
    QStringList script{"declare", "  bl_1 blob;", "  bl_2 clob;", "begin",
                       "insert into DOCS (ID, PIC, BODY) values (1, empty_blob(), empty_clob()) RETURNING \"PIC\", \"BODY\" INTO bl_1, bl_2;",
                       "  dbms_lob.open( bl_1, dbms_lob.lob_readwrite);"};
    for (int at = 0; at < bytes.size(); at += 50) {
        const QByteArray piece = bytes.mid(at, 50);
        // The amount counts bytes and is thus half the number of hex digits. The literal is text
        // that the call converts to RAW.
        script << QStringLiteral("  dbms_lob.writeappend( bl_1, %1, '%2');").arg(piece.size()).arg(QString::fromLatin1(piece.toHex().toUpper()));
    }
    script << "  dbms_lob.close( bl_1);" << "  dbms_lob.open( bl_2, dbms_lob.lob_readwrite);";
    for (int at = 0; at < text.size(); at += 50) {
        const QString piece = text.mid(at, 50);
        QString hex;
        // Two digits per character are enough because the text has no character above U+00FF; the
        // accented letter becomes E9. A wider one would give more digits and shift the pieces.
        for (const QChar ch : piece)
            hex += QStringLiteral("%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        script << QStringLiteral("  dbms_lob.writeappend( bl_2, %1, utl_raw.cast_to_varchar2('%2'));").arg(piece.size()).arg(hex);
    }
    script << "  dbms_lob.close( bl_2);" << "end;";
    exec(*m_c, script.join("\n"));
    // The BLOB is fetched as lower-case hexadecimal, which toHex() writes too, and the two columns
    // are joined by a bar.
    QCOMPARE(rows(*m_c, "SELECT pic, body FROM docs WHERE id = 1"),
             QStringList{QString::fromLatin1(bytes.toHex()) + "|" + text});
    // empty_blob() throws away the 120 bytes, and the new locator starts at length 0, so two bytes
    // make 2. SUBSTR asks for one byte from position 2 of CAFE, which is FE.
    QCOMPARE(run("DECLARE b BLOB; BEGIN UPDATE docs SET pic = empty_blob() WHERE id = 1 RETURNING pic INTO b; "
                 "DBMS_LOB.WRITEAPPEND(b, 2, 'CAFE'); DBMS_OUTPUT.PUT_LINE(DBMS_LOB.GETLENGTH(b) || ' ' || "
                 "RAWTOHEX(DBMS_LOB.SUBSTR(b, 1, 2)) || ' ' || UTL_RAW.LENGTH(UTL_RAW.CAST_TO_RAW('abc'))); END;"),
             QStringLiteral("2 FE 3"));
    // A null comes back from one() as a tilde.
    QCOMPARE(one(*m_c, "SELECT note FROM docs WHERE id = 1"), log.isEmpty() ? QStringLiteral("~") : log);
    // One id for the INSERT and one for the UPDATE. The writes through the locators must not fire
    // the trigger again, or there would be more rows.
    if (trigger.contains(QLatin1String("docs_log")))
        QCOMPARE(rows(*m_c, "SELECT id FROM docs_log"), (QStringList{"1", "1"}));
}

void tst_Plsql::functionsInSql_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // A tenth of the salary is above 100 for three of the four; SMITH with 80 is left out. The
    // order is that of EMPNO, not of the names printed.
    QTest::newRow("standalone in the select list and where")
        << "SELECT ename || ' ' || bonus(sal) FROM emp WHERE bonus(sal) > 100 ORDER BY empno"
        << QStringList{"ALLEN 160", "JONES 297.5", "KING 500"};
    // The version with one argument calls the one with two and passes USD, so both overloads run
    // in one row.
    QTest::newRow("package function with state and overloads")
        << "SELECT fmt.money(sal) || ' ' || fmt.money(sal, 'EUR') FROM emp WHERE empno = 7369"
        << QStringList{"800 USD 800 EUR"};
    // The function is called with the null and divides it by 10, which is null again; NVL then
    // makes it -1.
    QTest::newRow("owner-qualified, null argument") << "SELECT NVL(scott.bonus(NULL), -1) FROM dual" << QStringList{"-1"};
    QTest::newRow("error raised inside keeps its stack")
        << "SELECT fmt.money(-1) FROM dual"
        << QStringList{"ERR ORA-20005: negative amount\nORA-06512: at \"SCOTT.FMT\", line 4\nORA-06512: at \"SCOTT.FMT\", line 2"};
    QTest::newRow("DML inside a query")
        << "SELECT logged(1) FROM dual"
        << QStringList{"ERR ORA-14551: cannot perform a DML operation inside a query\nORA-06512: at \"SCOTT.LOGGED\", line 3"};
    QTest::newRow("unknown function") << "SELECT no_such_fn(1) FROM dual" << QStringList{"ERR ORA-00904: \"NO_SUCH_FN\": invalid identifier"};
    // A bare name in a query can be a function call, with the package or the schema in front or
    // without them.
    QTest::newRow("no arguments, no parentheses")
        << "SELECT answer, answer(), scott.answer, consts.base, scott.consts.base + 1 FROM dual" << QStringList{"42|42|42|1000|1001"};
    QTest::newRow("in a condition") << "SELECT COUNT(*) FROM emp WHERE sal > answer AND empno = 7839" << QStringList{"1"};
    // There is also a function DEPTNO, which returns -1. The column is looked up first, so both
    // names give the 20 of the row.
    QTest::newRow("a column wins over a function of its name") << "SELECT deptno, e.deptno FROM emp e WHERE empno = 7369"
                                                              << QStringList{"20|20"};
    // The names may stand in another order than the parameters, and a named argument may follow
    // one given by position.
    QTest::newRow("arguments by name")
        << "SELECT fmt.money(cur => 'EUR', n => sal) || ', ' || fmt.money(sal, cur => 'CHF') FROM emp WHERE empno = 7369"
        << QStringList{"800 EUR, 800 CHF"};
    QTest::newRow("position after a name") << "SELECT fmt.money(n => 1, 'EUR') FROM dual"
                                           << QStringList{"ERR ORA-06553: PLS-00312: a positional parameter association may not follow a named association"};
}

void tst_Plsql::functionsInSql()
{
    // The function body runs once per data row, and the units are needed from the first one on. A
    // static flag is enough because created units stay when init() rolls back.
    static bool created = false;
    if (!created) {
        exec(*m_c, "CREATE OR REPLACE FUNCTION bonus(s NUMBER) RETURN NUMBER IS BEGIN RETURN s / 10; END;");
        exec(*m_c, "CREATE OR REPLACE PACKAGE fmt AS\n  FUNCTION money(n NUMBER) RETURN VARCHAR2;\n"
                   "  FUNCTION money(n NUMBER, cur VARCHAR2) RETURN VARCHAR2;\nEND;");
        exec(*m_c, "CREATE OR REPLACE PACKAGE BODY fmt AS\n  FUNCTION money(n NUMBER) RETURN VARCHAR2 IS BEGIN RETURN money(n, 'USD'); END;\n"
                   "  FUNCTION money(n NUMBER, cur VARCHAR2) RETURN VARCHAR2 IS BEGIN\n"
                   "    IF n < 0 THEN RAISE_APPLICATION_ERROR(-20005, 'negative amount'); END IF;\n"
                   "    RETURN n || ' ' || cur;\n  END;\nEND;");
        exec(*m_c, "CREATE OR REPLACE FUNCTION logged(p_n NUMBER) RETURN NUMBER IS\nBEGIN\n  INSERT INTO log VALUES (p_n, 'x');\n  RETURN p_n;\nEND;");
        exec(*m_c, "CREATE OR REPLACE FUNCTION answer RETURN NUMBER IS BEGIN RETURN 42; END;");
        exec(*m_c, "CREATE OR REPLACE FUNCTION deptno RETURN NUMBER IS BEGIN RETURN -1; END;");
        exec(*m_c, "CREATE OR REPLACE PACKAGE consts AS FUNCTION base RETURN NUMBER; END;");
        exec(*m_c, "CREATE OR REPLACE PACKAGE BODY consts AS FUNCTION base RETURN NUMBER IS BEGIN RETURN 1000; END; END;");
        created = true;
    }
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, query), expected);
    // Checked after each row: no call from a query, the refused INSERT in particular, may leave a
    // row in LOG.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM log"), QStringLiteral("0"));
}

void tst_Plsql::dependenciesAndRecompile()
{
    exec(*m_c, "CREATE TABLE stock (item NUMBER, qty NUMBER)");
    exec(*m_c, "CREATE OR REPLACE FUNCTION stock_total RETURN NUMBER IS n NUMBER; BEGIN SELECT NVL(SUM(qty), 0) INTO n FROM stock; RETURN n; END;");
    exec(*m_c, "CREATE OR REPLACE PROCEDURE show_stock IS BEGIN DBMS_OUTPUT.PUT_LINE('total ' || stock_total); END;");
    // The drops go against the direction of use, the procedure first, then the function it calls,
    // and then the table.
    const auto cleanup = qScopeGuard([&] {
        exec(*m_c, "DROP PROCEDURE show_stock");
        exec(*m_c, "DROP FUNCTION stock_total");
        exec(*m_c, "DROP TABLE stock");
    });
    // The references to PUBLIC are left out, so that only the links between the test's own objects
    // are compared.
    const QString deps = "SELECT name || ' ' || referenced_owner || '.' || referenced_name || ' ' || referenced_type"
                         " FROM user_dependencies WHERE name IN ('SHOW_STOCK', 'STOCK_TOTAL') AND referenced_owner <> 'PUBLIC'"
                         " ORDER BY 1";
    // Only direct links are listed: the procedure depends on the function and has no row of its
    // own for the table.
    QCOMPARE(rows(*m_c, deps), (QStringList{"SHOW_STOCK SCOTT.STOCK_TOTAL FUNCTION", "STOCK_TOTAL SCOTT.STOCK TABLE"}));
    const QString status = "SELECT object_name || ' ' || status FROM user_objects WHERE object_name IN ('SHOW_STOCK', 'STOCK_TOTAL') ORDER BY 1";
    QCOMPARE(rows(*m_c, status), (QStringList{"SHOW_STOCK VALID", "STOCK_TOTAL VALID"}));
    // A change of the table reaches the function and, through it, the procedure.
    exec(*m_c, "ALTER TABLE stock ADD (note VARCHAR2(10))");
    QCOMPARE(rows(*m_c, status), (QStringList{"SHOW_STOCK INVALID", "STOCK_TOTAL INVALID"}));
    // The call compiles the invalid units first, without being told to. The table is empty, so the
    // sum is null and NVL makes it 0.
    QCOMPARE(run("BEGIN show_stock; END;"), QStringLiteral("total 0"));
    QCOMPARE(rows(*m_c, status), (QStringList{"SHOW_STOCK VALID", "STOCK_TOTAL VALID"}));
    m_c->commit();
    // ALTER ... COMPILE makes a unit VALID again; one with an error stays INVALID with warning 24344.
    exec(*m_c, "ALTER TABLE stock ADD (extra NUMBER)");
    auto st = m_c->createStatement();
    std::vector<oda::BindParam> none;
    st->prepare("ALTER FUNCTION stock_total COMPILE");
    st->execute(none);
    QCOMPARE(st->warningCode(), 0);
    // Compiling the function does not bring back the procedure that uses it; that waits for its
    // own compile or its next call.
    QCOMPARE(rows(*m_c, status), (QStringList{"SHOW_STOCK INVALID", "STOCK_TOTAL VALID"}));
    // The expression breaks off after the operator. The CREATE still stores the source, which the
    // ALTER below compiles again.
    exec(*m_c, "CREATE OR REPLACE PROCEDURE show_stock IS BEGIN DBMS_OUTPUT.PUT_LINE('total ' || ; END;");
    st->prepare("ALTER PROCEDURE show_stock COMPILE");
    st->execute(none);
    QCOMPARE(st->warningCode(), 24344);
    // The source was compiled twice with the same error, at CREATE and at ALTER. The second run
    // must replace the stored error, not add to it.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM user_errors WHERE name = 'SHOW_STOCK'"), QStringLiteral("1"));
    // A unit that does not exist is a real error and throws; it is not reported through the
    // warning code.
    QCOMPARE(error(*m_c, "ALTER PROCEDURE no_such_proc COMPILE"), QStringLiteral("ORA-04043: object NO_SUCH_PROC does not exist"));
}

void tst_Plsql::readOnlyView()
{
    exec(*m_c, "CREATE VIEW emp_ro AS SELECT empno, ename FROM emp WITH READ ONLY");
    const auto cleanup = qScopeGuard([&] { exec(*m_c, "DROP VIEW emp_ro"); });
    // None of the three statements has a WHERE or a value that could fail for another reason
    // first, and the message must be the same for them.
    for (const char *dml : {"UPDATE emp_ro SET ename = 'X'", "DELETE FROM emp_ro", "INSERT INTO emp_ro VALUES (1, 'X')"})
        QCOMPARE(error(*m_c, dml), QStringLiteral("ORA-42399: cannot perform a DML operation on a read-only view"));
}

void tst_Plsql::standardInAllArguments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // Each line is position, name, type and whether there is a default. Position 0 is the return
    // value and has no name, shown as a tilde; LEN is the one argument of SUBSTR that may be left
    // out.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("substr") << "SUBSTR" << "FUNCTION"
                            << QStringList{"0 ~ VARCHAR2 N", "1 STR1 VARCHAR2 N", "2 POS BINARY_INTEGER N", "3 LEN BINARY_INTEGER Y"};
    // With no parameters the return value at position 0 is the only row, which is what marks the
    // name as a function.
    QTest::newRow("no arguments") << "SYSDATE" << "FUNCTION" << QStringList{"0 ~ DATE N"};
    // No row matches, so min(position) is null, decode() gives null and the fetched text is a
    // tilde.
    QTest::newRow("not in standard") << "NO_SUCH" << "~" << QStringList{};
}

void tst_Plsql::standardInAllArguments()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    // As a client asks when it describes a name that is none of the schema's objects.
    const Binds b{{"1", name}};
    // The lowest position tells the kind: 0 exists only for a function's return value, so anything
    // higher means a procedure. An aggregate without GROUP BY gives one row even for an unknown
    // name.
    QCOMPARE(one(*m_c, "select decode( min(position), null, null, 0, 'FUNCTION', 'PROCEDURE') OBJECT_TYPE from sys.ALL_ARGUMENTS a"
                       " where a.OWNER = 'SYS' AND a.PACKAGE_NAME = 'STANDARD' AND a.DATA_LEVEL = 0 AND OBJECT_NAME = :1", b),
             kind);
    QCOMPARE(rows(*m_c, "SELECT position || ' ' || NVL(argument_name, '~') || ' ' || data_type || ' ' || defaulted FROM all_arguments"
                        " WHERE owner = 'SYS' AND package_name = 'STANDARD' AND object_name = :1 ORDER BY position", b),
             arguments);
}

// The tests need an event loop at most and no windows, so a QCoreApplication is enough and no
// display is required.
QTEST_GUILESS_MAIN(tst_Plsql)
#include "tst_plsql.moc"
