// The embedded engine's core: the dialect, DML with binds, transactions, errors and accounts.
#include "EngineFixture.h"

using namespace enginetest;

// Runs SQL against one embedded engine database and compares results, error texts and session
// state with what Oracle would give. The shared connection m_c is logged on as SCOTT. Tests that
// need a second session, another account or a connection they can spoil open their own from m_db.
// Qt Test runs the private slots in declaration order and the tests share one database, so each
// has to undo its rows, settings and tables. Some expectations hold only in this order: errors()
// needs EMP_SEQ unused in the session, and sequences() then takes its first value.
class tst_Basics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An exception must not leave the slot, so a failed setup is turned into a QFAIL with the
        // engine's message. A failure in initTestCase makes Qt Test skip the test functions, which
        // would otherwise dereference a null m_c.
        try {
            m_db = std::make_unique<Db>();
            m_c = m_db->connect();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase()
    {
        // The connection goes before the database it came from. Both resets do nothing on a null
        // pointer, so this also works after a failed setup.
        m_c.reset();
        m_db.reset();
    }

    void queries_data();
    void queries();
    void errors_data();
    void errors();
    void transactions();
    void lockTable();
    void dmlWithBinds();
    void returningInto();
    void sequences();
    void ddlTimesAdvance();
    void logon_data();
    void logon();
    void sessionRows_data();
    void sessionRows();
    void alterUserReplace();
    void privilegesLimitViews();
    void anonymousBlocks();
    void breakExecution();
    void failedFetchFreesTheConnection();
    void lostConnectionHook();

private:
    // Declared before m_c, so that implicit destruction, which runs in reverse order, also ends
    // the connection first.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Basics::queries_data()
{
    // Each row is a query and its complete result in order. In the expected text one string stands
    // for one row, with columns joined by "|" and NULL shown as "~".
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    // Names and the schema
    QTest::newRow("dual") << "SELECT 1 FROM DUAL" << QStringList{"1"};
    QTest::newRow("user") << "select user from dual" << QStringList{"SCOTT"};
    QTest::newRow("order") << "SELECT ENAME FROM EMP WHERE DEPTNO = 30 ORDER BY ENAME" << QStringList{"ALLEN", "BLAKE", "WARD"};
    QTest::newRow("private synonym") << "select count(*) from staff" << QStringList{"6"};
    QTest::newRow("public synonym") << "select count(*) from employees where job = 'MANAGER'" << QStringList{"2"};
    QTest::newRow("sys prefix") << "SELECT DUMMY FROM SYS.DUAL" << QStringList{"X"};
    // Quoted names are matched exactly, so they have to be written in the upper case in which the
    // dictionary holds unquoted names.
    QTest::newRow("quoted names") << "SELECT \"ENAME\" FROM \"SCOTT\".\"EMP\" WHERE EMPNO = 7839" << QStringList{"KING"};
    QTest::newRow("hint ignored") << "SELECT /*+ RULE */ count(*) FROM emp" << QStringList{"6"};
    // NULL semantics
    QTest::newRow("empty string is null") << "SELECT count(*) FROM dual WHERE '' IS NULL" << QStringList{"1"};
    QTest::newRow("concat skips null") << "SELECT 'a' || NULL || 'b' FROM dual" << QStringList{"ab"};
    // Number to text conversion drops the zero before the decimal point, so 0.5 becomes ".5",
    // while 10 keeps its trailing zero.
    QTest::newRow("concat number") << "SELECT 'n=' || 0.5 || '/' || 10 FROM dual" << QStringList{"n=.5/10"};
    // DECODE treats two NULLs as equal, unlike the = operator, so the first pair matches and gives
    // 'yes'.
    QTest::newRow("decode null") << "SELECT DECODE(NULL, NULL, 'yes', 'no') FROM dual" << QStringList{"yes"};
    QTest::newRow("nvl") << "SELECT ENAME, NVL(COMM, 0) FROM EMP WHERE DEPTNO = 10" << QStringList{"KING|0"};
    QTest::newRow("nvl2") << "SELECT NVL2(COMM, 'c', 'n') FROM EMP WHERE EMPNO IN (7499, 7839) ORDER BY EMPNO" << QStringList{"c", "n"};
    // BLAKE has no commission. NULL sorts as the largest value: last when ascending, and first in
    // the DESC case that follows.
    QTest::newRow("nulls last asc") << "SELECT COMM FROM EMP WHERE DEPTNO = 30 ORDER BY COMM" << QStringList{"300", "500", "~"};
    QTest::newRow("nulls first desc") << "SELECT COMM FROM EMP WHERE DEPTNO = 30 ORDER BY COMM DESC" << QStringList{"~", "500", "300"};
    // Joins
    QTest::newRow("(+) left") << "SELECT d.DNAME, count(e.EMPNO) FROM DEPT d, EMP e WHERE d.DEPTNO = e.DEPTNO(+) GROUP BY d.DNAME ORDER BY 1"
                              << QStringList{"ACCOUNTING|1", "OPERATIONS|0", "RESEARCH|2", "SALES|3"};
    // Both conditions on e carry (+), so the job test belongs to the join and does not filter its
    // result. Departments without a clerk stay with a NULL name; a plain e.JOB = 'CLERK' would
    // leave only 20|SMITH.
    QTest::newRow("(+) two conditions") << "SELECT d.DEPTNO, e.ENAME FROM DEPT d, EMP e WHERE e.DEPTNO(+) = d.DEPTNO AND e.JOB(+) = 'CLERK' ORDER BY 1"
                                        << QStringList{"10|~", "20|SMITH", "30|~", "40|~"};
    // The outer joined side is a grouped subquery. Department 40 forms no group there, so N is
    // NULL for it and not 0.
    QTest::newRow("(+) inline view") << "SELECT d.DEPTNO, x.N FROM DEPT d, (SELECT DEPTNO, count(*) N FROM EMP GROUP BY DEPTNO) x WHERE d.DEPTNO = x.DEPTNO(+) ORDER BY d.DEPTNO"
                                     << QStringList{"10|1", "20|2", "30|3", "40|~"};
    QTest::newRow("ansi join") << "SELECT e.ENAME, d.LOC FROM EMP e JOIN DEPT d ON d.DEPTNO = e.DEPTNO WHERE e.EMPNO = 7369" << QStringList{"SMITH|DALLAS"};
    QTest::newRow("self join") << "SELECT e.ENAME, m.ENAME FROM EMP e, EMP m WHERE e.MGR = m.EMPNO AND e.EMPNO = 7369" << QStringList{"SMITH|JONES"};
    // Set operations, ROWNUM, ordering
    QTest::newRow("minus") << "SELECT DEPTNO FROM DEPT MINUS SELECT DEPTNO FROM EMP" << QStringList{"40"};
    QTest::newRow("union order") << "SELECT 'b' x FROM dual UNION SELECT 'a' FROM dual ORDER BY 1" << QStringList{"a", "b"};
    QTest::newRow("intersect") << "SELECT DEPTNO FROM DEPT INTERSECT SELECT DEPTNO FROM EMP WHERE JOB = 'PRESIDENT'" << QStringList{"10"};
    QTest::newRow("rownum <=") << "SELECT count(*) FROM (SELECT * FROM EMP WHERE ROWNUM <= 3)" << QStringList{"3"};
    QTest::newRow("rownum <") << "SELECT count(*) FROM (SELECT * FROM EMP WHERE ROWNUM < 3)" << QStringList{"2"};
    QTest::newRow("rownum = 1") << "SELECT count(*) FROM EMP WHERE ROWNUM = 1" << QStringList{"1"};
    // By Oracle's rules ROWNUM is given as rows are read, before ORDER BY sorts them. The pairs
    // 1|ACCOUNTING and 2|RESEARCH therefore also need the rows to be read in DEPTNO order.
    QTest::newRow("rownum column") << "SELECT ROWNUM, DNAME FROM DEPT WHERE DEPTNO < 30 ORDER BY DEPTNO" << QStringList{"1|ACCOUNTING", "2|RESEARCH"};
    QTest::newRow("order by alias") << "SELECT ENAME n FROM EMP WHERE DEPTNO = 20 ORDER BY n DESC" << QStringList{"SMITH", "JONES"};
    // Position 2 is SAL, so 800 comes before 2975. Sorting by name would put JONES first.
    QTest::newRow("order by position") << "SELECT ENAME, SAL FROM EMP WHERE DEPTNO = 20 ORDER BY 2" << QStringList{"SMITH|800", "JONES|2975"};
    QTest::newRow("distinct") << "SELECT DISTINCT JOB FROM EMP WHERE DEPTNO = 30 ORDER BY JOB" << QStringList{"MANAGER", "SALESMAN"};
    // Only KING in 10 and JONES in 20, with 2975, earn more than 2900, so SALES is left out.
    QTest::newRow("in subquery") << "SELECT DNAME FROM DEPT WHERE DEPTNO IN (SELECT DEPTNO FROM EMP WHERE SAL > 2900) ORDER BY 1" << QStringList{"ACCOUNTING", "RESEARCH"};
    QTest::newRow("exists") << "SELECT count(*) FROM DEPT d WHERE NOT EXISTS (SELECT 1 FROM EMP e WHERE e.DEPTNO = d.DEPTNO)" << QStringList{"1"};
    QTest::newRow("like") << "SELECT ENAME FROM EMP WHERE ENAME LIKE 'B%' " << QStringList{"BLAKE"};
    QTest::newRow("like is case sensitive") << "SELECT count(*) FROM EMP WHERE ENAME LIKE 'b%'" << QStringList{"0"};
    QTest::newRow("case") << "SELECT CASE WHEN SAL > 3000 THEN 'hi' ELSE 'lo' END FROM EMP WHERE EMPNO = 7839" << QStringList{"hi"};
    // Dates and format models
    QTest::newRow("to_char date") << "SELECT TO_CHAR(HIREDATE, 'DD.MM.YYYY') FROM EMP WHERE EMPNO = 7839" << QStringList{"17.11.1981"};
    // The case of the model sets the case of the output, MON giving NOV and Day giving Tuesday.
    // Day is padded to nine characters, the length of "Wednesday", hence the two trailing blanks.
    QTest::newRow("to_char mon") << "SELECT TO_CHAR(HIREDATE, 'DD-MON-YY Day') FROM EMP WHERE EMPNO = 7839" << QStringList{"17-NOV-81 Tuesday  "};
    QTest::newRow("to_date") << "SELECT TO_DATE('2020-03-04 13:05:06', 'YYYY-MM-DD HH24:MI:SS') FROM dual" << QStringList{"2020-03-04 13:05:06"};
    // Date subtraction gives days, and February 2020 has 29 of them. The next row crosses the same
    // leap day: 28 February plus 2 is 1 March.
    QTest::newRow("date minus date") << "SELECT DATE '2020-03-01' - DATE '2020-02-01' FROM dual" << QStringList{"29"};
    QTest::newRow("date plus number") << "SELECT DATE '2020-02-28' + 2 FROM dual" << QStringList{"2020-03-01"};
    // 'MM' cuts back to the first of the month at midnight. A date at midnight is shown without a
    // time part, unlike the to_date row above.
    QTest::newRow("trunc date") << "SELECT TRUNC(TO_DATE('2020-03-04 13:05', 'YYYY-MM-DD HH24:MI'), 'MM') FROM dual" << QStringList{"2020-03-01"};
    // 31 January plus one month has no matching day, so the result is pulled back to the last day
    // of February.
    QTest::newRow("add_months") << "SELECT ADD_MONTHS(DATE '2020-01-31', 1) FROM dual" << QStringList{"2020-02-29"};
    QTest::newRow("default nls") << "SELECT TO_CHAR(DATE '2021-07-09') FROM dual" << QStringList{"09-JUL-21"};
    // The text is converted with the session's date format, DD-MON-RR. RR reads 81 as 1981, which
    // leaves one earlier hire; a YY reading would give 2081.
    QTest::newRow("date compared with text") << "SELECT count(*) FROM EMP WHERE HIREDATE < '01-JAN-81'" << QStringList{"1"};
    // The latest hire date is 17 November 1981. The expected number of days is worked out when
    // this table is built, so the table and the query have to see the same current date. TRUNC
    // drops the fraction that SYSDATE's time of day adds.
    QTest::newRow("sysdate minus max") << "select to_char(trunc(sysdate-max(hiredate))) from emp where hiredate < sysdate" << QStringList{QString::number(QDate(1981, 11, 17).daysTo(QDate::currentDate()))};
    // Functions
    QTest::newRow("substr instr") << "SELECT SUBSTR('Hello', 2, 3), INSTR('banana', 'an', 1, 2), LENGTH('abc') FROM dual" << QStringList{"ell|4|3"};
    QTest::newRow("substr neg") << "SELECT SUBSTR('Hello', -3) FROM dual" << QStringList{"llo"};
    QTest::newRow("pads trims") << "SELECT LPAD('7', 3, '0'), RPAD('a', 3, '*'), TRIM('  x  '), LTRIM('xxy', 'x'), RTRIM('yxx', 'x') FROM dual" << QStringList{"007|a**|x|y|y"};
    QTest::newRow("upper lower replace") << "SELECT UPPER('a'), LOWER('B'), REPLACE('aXbX', 'X', '-'), INITCAP('hello world') FROM dual" << QStringList{"A|b|a-b-|Hello World"};
    // ROUND takes halves away from zero, so -2.5 becomes -3, while TRUNC just cuts 2.567 to 2.5.
    QTest::newRow("round trunc mod") << "SELECT ROUND(2.567, 2), TRUNC(2.567, 1), MOD(10, 3), ABS(-4), ROUND(-2.5) FROM dual" << QStringList{"2.57|2.5|1|4|-3"};
    QTest::newRow("division") << "SELECT 7 / 2 FROM dual" << QStringList{"3.5"};
    // A number model keeps one leading place for the sign, hence the blank before 1,234.50. The FM
    // prefix removes it, so 0.50 starts at once.
    QTest::newRow("to_char number") << "SELECT TO_CHAR(1234.5, '9,999.99'), TO_CHAR(42), TO_CHAR(0.5, 'FM0.00') FROM dual" << QStringList{" 1,234.50|42|0.50"};
    QTest::newRow("to_number") << "SELECT TO_NUMBER('12.5') * 2 FROM dual" << QStringList{"25"};
    // A single NULL argument makes the whole GREATEST NULL; it is not skipped as an aggregate
    // would skip it.
    QTest::newRow("greatest least") << "SELECT GREATEST(1, 5, 3), LEAST('b', 'a'), GREATEST(1, NULL) FROM dual" << QStringList{"5|a|~"};
    QTest::newRow("coalesce") << "SELECT COALESCE(NULL, NULL, 'z') FROM dual" << QStringList{"z"};
    QTest::newRow("chr hextoraw") << "SELECT CHR(65), RAWTOHEX(HEXTORAW('0aff')) FROM dual" << QStringList{"A|0AFF"};
    // The two rows of department 20 earn 800 and 2975: the sum is 3775 and the average 1887.5.
    QTest::newRow("aggregates") << "SELECT COUNT(*), SUM(SAL), MIN(ENAME), MAX(SAL), AVG(SAL) FROM EMP WHERE DEPTNO = 20" << QStringList{"2|3775|JONES|2975|1887.5"};
    QTest::newRow("userenv") << "SELECT count(*) FROM dual WHERE USERENV('SESSIONID') > 0" << QStringList{"1"};
    QTest::newRow("sys_context") << "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM dual" << QStringList{"SCOTT"};
    // The id is NULL outside a transaction, so this row also depends on m_c having none open.
    QTest::newRow("no transaction") << "select Dbms_transaction.LOCAL_TRANSACTION_ID  from dual" << QStringList{"~"};
    QTest::newRow("group having") << "SELECT DEPTNO, count(*) FROM EMP GROUP BY DEPTNO HAVING count(*) > 1 ORDER BY 1" << QStringList{"20|2", "30|3"};
    QTest::newRow("view") << "SELECT ENAME FROM EMP_V WHERE EMPNO = 7566" << QStringList{"JONES"};
    QTest::newRow("default applied") << "SELECT LOC FROM DEPT WHERE DEPTNO = 40" << QStringList{"NOWHERE"};
    // The ROWID fetched by the subquery has to find the same row again when compared in the outer
    // query.
    QTest::newRow("rowid roundtrip") << "SELECT count(*) FROM EMP e WHERE e.ROWID = (SELECT ROWID FROM EMP WHERE EMPNO = 7839)" << QStringList{"1"};
}

void tst_Basics::queries()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(*m_c, sql), expected);
}

void tst_Basics::errors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // The offset counts characters from 0 to the place in the statement where the error is
    // reported. A value of -1 means that errors() does not check the position.
    QTest::addColumn<int>("offset");
    // "SELECT * FROM " is 14 characters long, so 14 points at the first letter of NOPE.
    QTest::newRow("942") << "SELECT * FROM NOPE" << "ORA-00942: table or view does not exist" << 14;
    QTest::newRow("904") << "SELECT NOPE FROM EMP" << "ORA-00904: \"NOPE\": invalid identifier" << 7;
    // The position is that of the qualifier e, where the whole name starts, not that of the column
    // after the dot.
    QTest::newRow("904 qualified") << "SELECT e.NOPE FROM EMP e" << "ORA-00904: \"E\".\"NOPE\": invalid identifier" << 7;
    QTest::newRow("923") << "SELECT 1 WHERE 1 = 1" << "ORA-00923: FROM keyword not found where expected" << 9;
    QTest::newRow("900") << "FROB THE TABLE" << "ORA-00900: invalid SQL statement" << 0;
    // DUAL2 is accepted as a table alias. The statement goes wrong only at the next word, EXTRA,
    // which starts at 25.
    QTest::newRow("933") << "SELECT 1 FROM DUAL DUAL2 EXTRA" << "ORA-00933: SQL command not properly ended" << 25;
    QTest::newRow("936") << "SELECT FROM DUAL" << "ORA-00936: missing expression" << 7;
    QTest::newRow("1722") << "SELECT TO_NUMBER('abc') FROM dual" << "ORA-01722: invalid number" << -1;
    QTest::newRow("1476") << "SELECT 1/0 FROM dual" << "ORA-01476: divisor is equal to zero" << -1;
    QTest::newRow("1830") << "SELECT TO_DATE('2020-01-01 10', 'YYYY-MM-DD') FROM dual" << "ORA-01830: date format picture ends before converting entire input string" << -1;
    QTest::newRow("1843") << "SELECT TO_DATE('2020-13-01', 'YYYY-MM-DD') FROM dual" << "ORA-01843: not a valid month" << -1;
    // The position is that of the @ sign, directly after the three letters of EMP at 14 to 16.
    QTest::newRow("2019") << "SELECT * FROM EMP@FARAWAY" << "ORA-02019: connection description for remote database not found" << 17;
    QTest::newRow("1400") << "INSERT INTO DEPT (DEPTNO) VALUES (50)" << "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DNAME\")" << -1;
    QTest::newRow("1") << "INSERT INTO DEPT VALUES (10, 'X', 'Y')" << "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated" << -1;
    // The two new rows, 1,1,1 and 1,1,2, clash with each other, so the key has to be checked
    // between rows of the same statement. They differ only in the third value, which is therefore
    // no part of the key.
    QTest::newRow("1 composite") << "INSERT INTO ORDERS SELECT 1, 1, 1 FROM DUAL UNION ALL SELECT 1, 1, 2 FROM DUAL" << "ORA-00001: unique constraint (SCOTT.PK_ORDERS) violated" << -1;
    QTest::newRow("2290") << "UPDATE EMP SET SAL = -1 WHERE EMPNO = 7839" << "ORA-02290: check constraint (SCOTT.CK_EMP_SAL) violated" << -1;
    // Department 99 has no parent row. ENAME and the other columns are left out and do not get in
    // the way, so the foreign key is what fails.
    QTest::newRow("2291") << "INSERT INTO EMP (EMPNO, DEPTNO) VALUES (1, 99)" << "ORA-02291: integrity constraint (SCOTT.FK_EMP_DEPT) violated - parent key not found" << -1;
    QTest::newRow("2292") << "DELETE FROM DEPT WHERE DEPTNO = 10" << "ORA-02292: integrity constraint (SCOTT.FK_EMP_DEPT) violated - child record found" << -1;
    QTest::newRow("1438") << "UPDATE EMP SET SAL = 123456789 WHERE EMPNO = 7839" << "ORA-01438: value larger than specified precision allowed for this column" << -1;
    // The new name has 11 letters for a column that holds 10, and the message gives both numbers.
    QTest::newRow("12899") << "UPDATE EMP SET ENAME = 'ABCDEFGHIJK' WHERE EMPNO = 7839" << "ORA-12899: value too large for column \"SCOTT\".\"EMP\".\"ENAME\" (actual: 11, maximum: 10)" << -1;
    // errors() passes an empty list of binds, so :x stays without a value.
    QTest::newRow("1008") << "SELECT * FROM EMP WHERE EMPNO = :x" << "ORA-01008: not all variables bound" << -1;
    QTest::newRow("955") << "CREATE TABLE EMP (X NUMBER)" << "ORA-00955: name is already used by an existing object" << -1;
    QTest::newRow("2289") << "SELECT NOSEQ.NEXTVAL FROM DUAL" << "ORA-02289: sequence does not exist" << 7;
    // CURRVAL has no value until the session has called NEXTVAL. This row therefore has to run
    // before sequences(), which uses the same connection.
    QTest::newRow("8002") << "SELECT EMP_SEQ.CURRVAL FROM DUAL" << "ORA-08002: sequence EMP_SEQ.CURRVAL is not yet defined in this session" << -1;
    // The missing parenthesis is reported where the parser expected it: at FROM, position 10,
    // after "SELECT (1 ".
    QTest::newRow("907") << "SELECT (1 FROM DUAL" << "ORA-00907: missing right parenthesis" << 10;
    QTest::newRow("8181") << "SELECT SCN_TO_TIMESTAMP(1) FROM DUAL" << "ORA-08181: specified number is not a valid system change number" << -1;
    // Mistakes that SQLite would have reported as its own internal errors.
    QTest::newRow("1785") << "SELECT EMPNO, ENAME FROM EMP ORDER BY 3" << "ORA-01785: ORDER BY item must be the number of a SELECT-list expression" << -1;
    // A compound query takes its ORDER BY range from the select list too: there is one column, so
    // position 2 is out of range.
    QTest::newRow("1785 compound") << "SELECT EMPNO FROM EMP UNION SELECT DEPTNO FROM DEPT ORDER BY 2"
                                   << "ORA-01785: ORDER BY item must be the number of a SELECT-list expression" << -1;
    QTest::newRow("30483") << "SELECT STDDEV(NTILE(2) OVER (ORDER BY EMPNO)) FROM EMP" << "ORA-30483: window  functions are not allowed here" << -1;
    // For an unclosed literal or identifier the offset marks the opening quote, not the end of the
    // text where the search gave up.
    QTest::newRow("1756") << "SELECT TO_DATE('01-02 FROM DUAL" << "ORA-01756: quoted string not properly terminated" << 15;
    QTest::newRow("1740") << "SELECT \"EMPNO FROM EMP" << "ORA-01740: missing double quote in identifier" << 7;
}

void tst_Basics::errors()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(int, offset);
    // No row expects -2, so a position that was not filled in cannot pass for a correct one.
    int got = -2;
    QCOMPARE(error(*m_c, sql, {}, &got), expected);
    if (offset >= 0)
        QCOMPARE(got, offset);
    // Some rows are DML statements and m_c is shared. The rollback ends whatever they left open,
    // so that the next row starts without a transaction.
    m_c->rollback();
}

void tst_Basics::lockTable()
{
    // One statement locks both tables. The lock alone opens a transaction, which the id on the
    // next line confirms although no row has changed.
    exec(*m_c, "LOCK TABLE EMP, DEPT IN SHARE ROW EXCLUSIVE MODE NOWAIT");
    QVERIFY(one(*m_c, "select Dbms_transaction.LOCAL_TRANSACTION_ID from dual") != QStringLiteral("~"));
    auto other = m_db->connect();
    // Others read on, but cannot write or lock until the transaction ends.
    QCOMPARE(one(*other, "SELECT COUNT(*) FROM DEPT"), QStringLiteral("4"));
    // NOWAIT makes the second session fail at once with ORA-00054. Without it the statement could
    // wait on the lock of m_c, which this same thread would have to release.
    QCOMPARE(error(*other, "LOCK TABLE DEPT IN EXCLUSIVE MODE NOWAIT"),
             QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    QCOMPARE(error(*other, "SELECT * FROM DEPT FOR UPDATE NOWAIT"),
             QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    // Ending the transaction releases the table locks; that the same LOCK TABLE now succeeds for
    // the other session proves it.
    m_c->rollback();
    exec(*other, "LOCK TABLE DEPT IN EXCLUSIVE MODE NOWAIT");
    // The other session's exclusive lock is given up in its turn before m_c goes on with the
    // table.
    other->rollback();
    QCOMPARE(error(*m_c, "LOCK TABLE NOSUCH IN SHARE MODE"), QStringLiteral("ORA-00942: table or view does not exist"));
    QCOMPARE(error(*m_c, "LOCK TABLE EMP IN SOME MODE"),
             QStringLiteral("ORA-01737: valid modes: [ROW] SHARE, [[SHARE] ROW] EXCLUSIVE, SHARE UPDATE"));
}

void tst_Basics::transactions()
{
    // This query gives NULL while no transaction is open, so it tells at each step below whether
    // the last statement began or ended one. The first check needs m_c to arrive here with nothing
    // open.
    const QString txid = QStringLiteral("select Dbms_transaction.LOCAL_TRANSACTION_ID from dual");
    QCOMPARE(one(*m_c, txid), QStringLiteral("~"));
    exec(*m_c, "UPDATE EMP SET COMM = 1 WHERE EMPNO = 7839");
    QVERIFY(one(*m_c, txid) != QStringLiteral("~"));
    // Another session does not see the uncommitted change.
    auto other = m_db->connect();
    QCOMPARE(one(*other, "SELECT COMM FROM EMP WHERE EMPNO = 7839"), QStringLiteral("~"));
    m_c->rollback();
    QCOMPARE(one(*m_c, txid), QStringLiteral("~"));
    QCOMPARE(one(*m_c, "SELECT COMM FROM EMP WHERE EMPNO = 7839"), QStringLiteral("~"));
    // COMMIT makes it visible; DDL commits what is open.
    exec(*m_c, "UPDATE EMP SET COMM = 2 WHERE EMPNO = 7839");
    exec(*m_c, "COMMIT");
    QCOMPARE(one(*m_c, txid), QStringLiteral("~"));
    QCOMPARE(one(*other, "SELECT COMM FROM EMP WHERE EMPNO = 7839"), QStringLiteral("2"));
    exec(*m_c, "UPDATE EMP SET COMM = 3 WHERE EMPNO = 7839");
    // CREATE TABLE commits the pending COMM = 3. The rollback two lines further on then has
    // nothing left to undo, and the other session reads 3.
    exec(*m_c, "CREATE TABLE T_DDL (X NUMBER)");
    QCOMPARE(one(*m_c, txid), QStringLiteral("~"));
    m_c->rollback();
    QCOMPARE(one(*other, "SELECT COMM FROM EMP WHERE EMPNO = 7839"), QStringLiteral("3"));
    // Savepoints
    exec(*m_c, "INSERT INTO T_DDL VALUES (1)");
    exec(*m_c, "SAVEPOINT a");
    exec(*m_c, "INSERT INTO T_DDL VALUES (2)");
    // Only the insert made after the savepoint is undone. Row 1 stays, and the id checked below
    // shows that the transaction itself is still open.
    exec(*m_c, "ROLLBACK TO SAVEPOINT a");
    QCOMPARE(rows(*m_c, "SELECT X FROM T_DDL"), QStringList{"1"});
    QVERIFY(one(*m_c, txid) != QStringLiteral("~"));
    // A failed statement undoes only itself.
    QVERIFY(error(*m_c, "INSERT INTO DEPT VALUES (10, 'X', 'Y')").startsWith("ORA-00001"));
    QCOMPARE(rows(*m_c, "SELECT X FROM T_DDL"), QStringList{"1"});
    m_c->rollback();
    // The full rollback also removes row 1, which had survived the rollback to the savepoint.
    QCOMPARE(rows(*m_c, "SELECT X FROM T_DDL"), QStringList{});
    // The savepoint name was written without quotes, so the message shows it folded to upper case.
    QCOMPARE(error(*m_c, "ROLLBACK TO nowhere"), QStringLiteral("ORA-01086: savepoint 'NOWHERE' never established in this session or is invalid"));
    exec(*m_c, "DROP TABLE T_DDL");
    // The DDL above made COMM = 3 permanent. The NULL the row started with is written back and
    // committed, or later tests would find the changed row.
    exec(*m_c, "UPDATE EMP SET COMM = NULL WHERE EMPNO = 7839");
    m_c->commit();
}

void tst_Basics::dmlWithBinds()
{
    // Binds are matched by name without regard to case: :no takes "NO" and :Name takes "name". :no
    // is also the beginning of :no_loc, and the two must stay separate. The empty string for LOC
    // is stored as NULL, which the next query shows as "~". exec returns the number of rows
    // affected.
    QCOMPARE(exec(*m_c, "INSERT INTO DEPT (DEPTNO, DNAME, LOC) VALUES (:no, :Name, :no_loc)",
                  {{"NO", 50}, {"name", "TEST"}, {"NO_LOC", ""}}), 1);
    QCOMPARE(one(*m_c, "SELECT DNAME, LOC FROM DEPT WHERE DEPTNO = :1", {{"1", 50}}), QStringLiteral("TEST|~"));
    // The same bind twice and a quoted bind name, as the generated DML has them.
    QCOMPARE(exec(*m_c, "UPDATE DEPT SET LOC = :loc WHERE ((LOC = :\"OLD_loc\") OR (LOC IS NULL AND :\"OLD_loc\" IS NULL)) AND DEPTNO = :no",
                  {{"loc", "HERE"}, {"OLD_loc", QVariant()}, {"no", 50}}), 1);
    QCOMPARE(one(*m_c, "SELECT LOC FROM DEPT WHERE DEPTNO = 50"), QStringLiteral("HERE"));
    QCOMPARE(exec(*m_c, "DELETE FROM DEPT WHERE DEPTNO = :no", {{"no", 50}}), 1);
    // The bound QDateTime has to keep its time of day, as a DATE column holds hours, minutes and
    // seconds. The query below reads back 04:05:06.
    QCOMPARE(exec(*m_c, "INSERT INTO EMP (EMPNO, ENAME, HIREDATE) VALUES (:e, :n, :d)",
                  {{"e", 1}, {"n", "NEW"}, {"d", QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))}}), 1);
    QCOMPARE(one(*m_c, "SELECT HIREDATE FROM EMP WHERE EMPNO = 1"), QStringLiteral("2001-02-03 04:05:06"));
    // An empty LOB is a value, unlike the empty string, which is NULL. Both columns therefore pass
    // IS NOT NULL.
    QCOMPARE(exec(*m_c, "INSERT INTO DOCS (ID, BODY, PIC) VALUES (1, empty_clob(), empty_blob())"), 1);
    QCOMPARE(one(*m_c, "SELECT count(*) FROM DOCS WHERE BODY IS NOT NULL AND PIC IS NOT NULL"), QStringLiteral("1"));
    m_c->rollback();
}

void tst_Basics::returningInto()
{
    auto st = m_c->createStatement();
    st->prepare("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (60, 'RET') RETURNING ROWID, LOC INTO :rid, :loc");
    // prepare alone makes the bind names known: in order of appearance, without the colon and
    // folded to upper case.
    QCOMPARE(st->bindNames(), (QStringList{"RID", "LOC"}));
    // The parameters stand in the order of bindNames(). Both are Out, so they go in without a
    // value and execute fills them in place.
    std::vector<oda::BindParam> params(2);
    params[0].name = "RID";
    params[0].direction = oda::ParamDirection::Out;
    params[1].name = "LOC";
    params[1].direction = oda::ParamDirection::Out;
    st->execute(params);
    // The insert does not mention LOC, so the value returned is the column's default, not NULL.
    QCOMPARE(params[1].value.toString(), QStringLiteral("NOWHERE"));
    const QString rid = params[0].value.toString();
    // Oracle writes an extended ROWID as 18 characters. The text then has to work as an ordinary
    // bind, both to read the new row and to update it.
    QCOMPARE(rid.size(), 18);
    QCOMPARE(one(*m_c, "SELECT DNAME FROM DEPT WHERE ROWID = :r", {{"r", rid}}), QStringLiteral("RET"));
    QCOMPARE(exec(*m_c, "UPDATE DEPT SET DNAME = 'RET2' WHERE ROWID = :r", {{"r", rid}}), 1);
    m_c->rollback();
}

void tst_Basics::sequences()
{
    // The first value, 8000, and the step of 10 hold only if nothing has drawn from EMP_SEQ before
    // in this database.
    QCOMPARE(one(*m_c, "SELECT EMP_SEQ.NEXTVAL FROM DUAL"), QStringLiteral("8000"));
    QCOMPARE(one(*m_c, "SELECT SCOTT.EMP_SEQ.NEXTVAL FROM DUAL"), QStringLiteral("8010"));
    // CURRVAL repeats the last value this session drew and does not advance the sequence.
    QCOMPARE(one(*m_c, "SELECT EMP_SEQ.CURRVAL FROM DUAL"), QStringLiteral("8010"));
    // The third draw gives 8020, and 8020 / 10 is the 802 looked up next. This shows that NEXTVAL
    // works within an expression in a VALUES list.
    exec(*m_c, "INSERT INTO EMP (EMPNO, ENAME) VALUES (EMP_SEQ.NEXTVAL / 10, 'SEQ')");
    QCOMPARE(one(*m_c, "SELECT count(*) FROM EMP WHERE EMPNO = 802"), QStringLiteral("1"));
    m_c->rollback();
    exec(*m_c, "CREATE TABLE IDS (ID NUMBER GENERATED ALWAYS AS IDENTITY, V VARCHAR2(5))");
    // The insert names only V; the identity column numbers the rows 1 and 2 by itself.
    exec(*m_c, "INSERT INTO IDS (V) VALUES ('a')");
    exec(*m_c, "INSERT INTO IDS (V) VALUES ('b')");
    QCOMPARE(rows(*m_c, "SELECT ID, V FROM IDS ORDER BY ID"), (QStringList{"1|a", "2|b"}));
    QCOMPARE(one(*m_c, "SELECT IDENTITY_COLUMN FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'IDS' AND COLUMN_NAME = 'ID'"), QStringLiteral("YES"));
    QCOMPARE(one(*m_c, "SELECT IDENTITY_COLUMN FROM ALL_TAB_COLS WHERE TABLE_NAME = 'IDS' AND COLUMN_NAME = 'ID'"), QStringLiteral("YES"));
    // The table has to go, as privilegesLimitViews() counts SCOTT's tables later.
    exec(*m_c, "DROP TABLE IDS");
}

void tst_Basics::ddlTimesAdvance()
{
    // The time is compared as text. It is written from year to second, so alphabetical order is
    // also order in time.
    const QString q = "SELECT LAST_DDL_TIME FROM ALL_OBJECTS WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'ORDERS'";
    const QString before = one(*m_c, q);
    exec(*m_c, "ALTER TABLE ORDERS ADD (NOTE VARCHAR2(20))");
    const QString mid = one(*m_c, q);
    exec(*m_c, "COMMENT ON COLUMN ORDERS.NOTE IS 'x'");
    exec(*m_c, "ALTER TABLE ORDERS DROP COLUMN NOTE");
    const QString after = one(*m_c, q);
    // Both comparisons are strict, yet the statements follow each other at once and the text shows
    // whole seconds. The engine has to move the time forward even when two changes fall within one
    // second.
    QVERIFY2(mid > before, qPrintable(before + " " + mid));
    QVERIFY2(after > mid, qPrintable(mid + " " + after));
    // With NOTE added and dropped again, ORDERS is back to its three columns.
    QCOMPARE(one(*m_c, "SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'ORDERS'"), QStringLiteral("3"));
    // Disabled constraints are not enforced and say so.
    exec(*m_c, "ALTER TABLE EMP DISABLE CONSTRAINT CK_EMP_SAL");
    QCOMPARE(one(*m_c, "SELECT STATUS FROM ALL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'CK_EMP_SAL'"), QStringLiteral("DISABLED"));
    QCOMPARE(exec(*m_c, "UPDATE EMP SET SAL = -5 WHERE EMPNO = 7369"), 1);
    // Enabling the constraint checks the rows already there, so the -5 accepted while it was off
    // now stands in the way. Once the salary is back at 800 the same statement succeeds.
    QCOMPARE(error(*m_c, "ALTER TABLE EMP ENABLE CONSTRAINT CK_EMP_SAL"), QStringLiteral("ORA-02293: cannot validate (SCOTT.CK_EMP_SAL) - check constraint violated"));
    exec(*m_c, "UPDATE EMP SET SAL = 800 WHERE EMPNO = 7369");
    exec(*m_c, "ALTER TABLE EMP ENABLE CONSTRAINT CK_EMP_SAL");
    // The constraint is enforced again after being enabled, so the value that was accepted before
    // now fails.
    QVERIFY(error(*m_c, "UPDATE EMP SET SAL = -5 WHERE EMPNO = 7369").startsWith("ORA-02290"));
    m_c->rollback();
}

// The session's own rows of the dictionary (V$SESSION, V$NLS_PARAMETERS, V$PARAMETER and the
// like) after each kind of change, on a new session: they must match its settings.
void tst_Basics::sessionRows_data()
{
    // The steps are run in order on a new session, then the query must give the expected rows.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // The date format is read through three views and the sort order through two, side by side in
    // one row, so a view that lags behind the others shows up at once.
    const QString nls = QStringLiteral("SELECT (SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'),"
                                       " (SELECT VALUE FROM V$NLS_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'),"
                                       " (SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_date_format'),"
                                       " (SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_SORT'),"
                                       " (SELECT VALUE FROM V$PARAMETER WHERE NAME = 'nls_sort') FROM DUAL");
    const QString territory = QStringLiteral("SELECT PARAMETER, VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER IN"
                                             " ('NLS_TERRITORY', 'NLS_CURRENCY', 'NLS_NUMERIC_CHARACTERS', 'NLS_DATE_FORMAT',"
                                             " 'NLS_LANGUAGE', 'NLS_DATE_LANGUAGE') ORDER BY PARAMETER");
    // The same facts are read from the V$SESSION row and through SYS_CONTEXT, which have to agree.
    // TADDR is reduced to T or N because only the presence of a transaction can be predicted, not
    // its address.
    const QString session = QStringLiteral("SELECT USERNAME, SCHEMANAME, MODULE, ACTION, CLIENT_INFO, NVL2(TADDR, 'T', 'N'),"
                                           " SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA'), SYS_CONTEXT('USERENV', 'MODULE'),"
                                           " SYS_CONTEXT('USERENV', 'ACTION'), SYS_CONTEXT('USERENV', 'CLIENT_INFO')"
                                           " FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')");
    // NUM is selected as well, since parameters that join the list later change the numbering.
    // Names not in the list at the time simply give no row.
    const QString params = QStringLiteral("SELECT NUM, NAME, VALUE FROM V$PARAMETER WHERE NAME IN"
                                          " ('optimizer_mode', 'plscope_settings', 'statistics_level', 'sql_trace') ORDER BY NUM");
    // Comparing the plain count with the count of distinct NUM values reveals a parameter number
    // that is used twice.
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM V$SESSION), (SELECT COUNT(*) FROM V$NLS_PARAMETERS),"
                                          " (SELECT COUNT(*) FROM V$PARAMETER), (SELECT COUNT(DISTINCT NUM) FROM V$PARAMETER),"
                                          " (SELECT COUNT(*) FROM V$VERSION) FROM DUAL");
    const QString setModule = QStringLiteral("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('M1', 'A1'); END;");
    // A cheap way to open a transaction. Steps that go on to commit must delete department 90
    // first, as the key of DEPT would refuse the next insert of it.
    const QString insert = QStringLiteral("INSERT INTO DEPT VALUES (90, 'TEMP', 'X')");

    QTest::newRow("nls: as logged on") << QStringList{} << nls << QStringList{"DD-MON-RR|DD-MON-RR|DD-MON-RR|BINARY|BINARY"};
    QTest::newRow("nls: date format") << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'"} << nls
                                      << QStringList{"YYYY-MM-DD|YYYY-MM-DD|YYYY-MM-DD|BINARY|BINARY"};
    // One ALTER SESSION carries two settings, and both have to arrive. The unquoted binary_ci is
    // stored in upper case.
    QTest::newRow("nls: two in one statement")
        << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY' NLS_SORT = binary_ci"} << nls
        << QStringList{"DD.MM.YYYY|DD.MM.YYYY|DD.MM.YYYY|BINARY_CI|BINARY_CI"};
    QTest::newRow("nls: changed and back")
        << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ALTER SESSION SET NLS_SORT = BINARY_CI",
                       "ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'", "ALTER SESSION SET NLS_SORT = BINARY"}
        << nls << QStringList{"DD-MON-RR|DD-MON-RR|DD-MON-RR|BINARY|BINARY"};
    QTest::newRow("nls: other settings between")
        << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", setModule, "ALTER SESSION SET CURRENT_SCHEMA = ALICE",
                       "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS"}
        << nls << QStringList{"YYYY|YYYY|YYYY|BINARY|BINARY"};
    // The territory brings its own currency, date format and numeric characters, but leaves both
    // language settings as they were.
    QTest::newRow("nls: territory") << QStringList{"ALTER SESSION SET NLS_TERRITORY = GERMANY"} << territory
                                    << QStringList{"NLS_CURRENCY|€", "NLS_DATE_FORMAT|DD.MM.RR", "NLS_DATE_LANGUAGE|AMERICAN",
                                                   "NLS_LANGUAGE|AMERICAN", "NLS_NUMERIC_CHARACTERS|,.", "NLS_TERRITORY|GERMANY"};
    // The reverse of the territory case: the language takes the date language with it, and the
    // formats and the currency stay American.
    QTest::newRow("nls: language") << QStringList{"ALTER SESSION SET NLS_LANGUAGE = german"} << territory
                                   << QStringList{"NLS_CURRENCY|$", "NLS_DATE_FORMAT|DD-MON-RR", "NLS_DATE_LANGUAGE|GERMAN",
                                                  "NLS_LANGUAGE|GERMAN", "NLS_NUMERIC_CHARACTERS|.,", "NLS_TERRITORY|AMERICA"};
    // The second step fails, which sessionRows() allows. The setting made before it has to
    // survive.
    QTest::newRow("nls: failed statement keeps the rows")
        << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ALTER SESSION SET NLS_DATE_FORMAT = 'NOT A FORMAT'"} << nls
        << QStringList{"YYYY|YYYY|YYYY|BINARY|BINARY"};

    QTest::newRow("session: as logged on") << QStringList{} << session << QStringList{"SCOTT|SCOTT|~|~|~|N|SCOTT|~|~|~"};
    QTest::newRow("session: module") << QStringList{setModule} << session << QStringList{"SCOTT|SCOTT|M1|A1|~|N|SCOTT|M1|A1|~"};
    QTest::newRow("session: action and client info")
        << QStringList{setModule, "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('A2'); END;",
                       "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO('C1'); END;"}
        << session << QStringList{"SCOTT|SCOTT|M1|A2|C1|N|SCOTT|M1|A2|C1"};
    QTest::newRow("session: module back to null")
        << QStringList{setModule, "BEGIN DBMS_APPLICATION_INFO.SET_MODULE(NULL, NULL); END;"} << session
        << QStringList{"SCOTT|SCOTT|~|~|~|N|SCOTT|~|~|~"};
    // Only the schema in which names are resolved changes; USERNAME remains the account that
    // logged on.
    QTest::newRow("session: current schema") << QStringList{"ALTER SESSION SET CURRENT_SCHEMA = ALICE"} << session
                                             << QStringList{"SCOTT|ALICE|~|~|~|N|ALICE|~|~|~"};
    QTest::newRow("session: current schema and back")
        << QStringList{"ALTER SESSION SET CURRENT_SCHEMA = ALICE", setModule, "ALTER SESSION SET CURRENT_SCHEMA = SCOTT"} << session
        << QStringList{"SCOTT|SCOTT|M1|A1|~|N|SCOTT|M1|A1|~"};
    QTest::newRow("session: in a transaction") << QStringList{insert, setModule} << session
                                               << QStringList{"SCOTT|SCOTT|M1|A1|~|T|SCOTT|M1|A1|~"};
    // Department 90 is deleted before the COMMIT, so the transaction leaves nothing behind. TADDR
    // is empty again, while the module set during the transaction remains.
    QTest::newRow("session: after the transaction")
        << QStringList{insert, setModule, "DELETE FROM DEPT WHERE DEPTNO = 90", "COMMIT",
                       "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('A2'); END;"}
        << session << QStringList{"SCOTT|SCOTT|M1|A2|~|N|SCOTT|M1|A2|~"};
    // A rollback takes back what the transaction wrote, the session's rows too: the next change
    // writes them all again.
    QTest::newRow("session: change after a rollback")
        << QStringList{insert, setModule, "ROLLBACK", "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('A2'); END;"} << session
        << QStringList{"SCOTT|SCOTT|M1|A2|~|N|SCOTT|M1|A2|~"};
    QTest::newRow("nls: change after a rollback")
        << QStringList{insert, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ROLLBACK", "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << nls << QStringList{"YYYY|YYYY|YYYY|BINARY_CI|BINARY_CI"};
    QTest::newRow("nls: change after a rollback to a savepoint")
        << QStringList{insert, "SAVEPOINT S1", "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ROLLBACK TO SAVEPOINT S1",
                       "ALTER SESSION SET NLS_SORT = BINARY_CI"}
        << nls << QStringList{"YYYY|YYYY|YYYY|BINARY_CI|BINARY_CI"};
    // Session settings are no part of a transaction: its rollback leaves them, and the rows show them.
    QTest::newRow("nls: set in a transaction, rolled back")
        << QStringList{insert, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ROLLBACK"} << nls
        << QStringList{"YYYY|YYYY|YYYY|BINARY|BINARY"};
    QTest::newRow("nls: set after a savepoint, rolled back to it")
        << QStringList{insert, "SAVEPOINT S1", "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", "ROLLBACK TO SAVEPOINT S1"}
        << nls << QStringList{"YYYY|YYYY|YYYY|BINARY|BINARY"};
    QTest::newRow("session: module set in a transaction, rolled back")
        << QStringList{insert, setModule, "ROLLBACK"} << session << QStringList{"SCOTT|SCOTT|M1|A1|~|N|SCOTT|M1|A1|~"};
    // Going back to the savepoint does not end the transaction, so the flag stays T. The schema
    // and the module, both set after the savepoint, are kept.
    QTest::newRow("session: schema set after a savepoint, rolled back to it")
        << QStringList{insert, "SAVEPOINT S1", "ALTER SESSION SET CURRENT_SCHEMA = ALICE", setModule, "ROLLBACK TO S1"}
        << session << QStringList{"SCOTT|ALICE|M1|A1|~|T|ALICE|M1|A1|~"};
    QTest::newRow("session: a transaction begun by DML alone") << QStringList{insert} << session
                                                               << QStringList{"SCOTT|SCOTT|~|~|~|T|SCOTT|~|~|~"};
    QTest::newRow("session: a transaction ended by commit alone")
        << QStringList{setModule, insert, "DELETE FROM DEPT WHERE DEPTNO = 90", "COMMIT"} << session
        << QStringList{"SCOTT|SCOTT|M1|A1|~|N|SCOTT|M1|A1|~"};
    // 1 / 86400 of a day is one second. After a sleep of 1.1 seconds the logon time must be at
    // least that old; if a later change wrote the session row with a fresh time, the count would
    // be 0.
    QTest::newRow("session: logon time kept")
        << QStringList{"BEGIN DBMS_LOCK.SLEEP(1.1); END;", setModule, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'"}
        << "SELECT COUNT(*) FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID') AND LOGON_TIME <= SYSDATE - 1 / 86400"
        << QStringList{"1"};
    // The block fails after setting the module. The setting holds all the same, and the next
    // change must show it together with its own.
    QTest::newRow("session: change after a failed block")
        << QStringList{"BEGIN DBMS_APPLICATION_INFO.SET_MODULE('M1', 'A1'); RAISE NO_DATA_FOUND; END;",
                       "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO('C1'); END;"}
        << session << QStringList{"SCOTT|SCOTT|M1|A1|C1|N|SCOTT|M1|A1|C1"};

    // Four names are asked for but two rows come back: sql_trace and statistics_level enter the
    // list only once the session sets them.
    QTest::newRow("parameters: as logged on") << QStringList{} << params
                                              << QStringList{"22|optimizer_mode|ALL_ROWS", "23|plscope_settings|IDENTIFIERS:NONE"};
    QTest::newRow("parameters: set")
        << QStringList{"ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS_10", "alter session set plscope_settings='identifiers:all'"}
        << params << QStringList{"22|optimizer_mode|FIRST_ROWS_10", "23|plscope_settings|IDENTIFIERS:ALL"};
    // Numbers follow the names in alphabetical order, not the order of setting. STATISTICS_LEVEL
    // is set before SQL_TRACE, yet sql_trace gets 24 and statistics_level 25.
    QTest::newRow("parameters: new ones number them again")
        << QStringList{"alter session set plscope_settings='identifiers:all'", "ALTER SESSION SET STATISTICS_LEVEL = ALL",
                       "ALTER SESSION SET SQL_TRACE = FALSE", "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS"}
        << params
        << QStringList{"22|optimizer_mode|FIRST_ROWS", "23|plscope_settings|IDENTIFIERS:ALL", "24|sql_trace|FALSE",
                       "25|statistics_level|ALL"};
    // V$SESSION holds one row although m_c is connected as well, so a session sees only its own.
    QTest::newRow("counts: as logged on") << QStringList{} << counts << QStringList{"1|19|23|23|1"};
    // STATISTICS_LEVEL adds one parameter, taking 23 to 24 in both counts. Everything else has to
    // replace existing rows, even after the rollback, so the other counts stay the same.
    QTest::newRow("counts: after every kind of change")
        << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", setModule, insert, "ALTER SESSION SET CURRENT_SCHEMA = ALICE",
                       "ROLLBACK", "ALTER SESSION SET STATISTICS_LEVEL = ALL", "ALTER SESSION SET NLS_TERRITORY = GERMANY"}
        << counts << QStringList{"1|19|24|24|1"};
}

void tst_Basics::sessionRows()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // A new session for each row gives the default settings the expectations start from, and keeps
    // the changes away from m_c.
    auto c = m_db->connect();
    for (const QString &sql : steps)
        error(*c, sql); // a step may fail on purpose
    QCOMPARE(rows(*c, query), expected);
    // The rows also hold after the next statement that changes nothing of them.
    exec(*c, "ALTER SESSION SET OPTIMIZER_MODE = " + one(*c, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'optimizer_mode'"));
    // The statement above sets the optimizer mode to the value it already has, so the same rows
    // must come back.
    QCOMPARE(rows(*c, query), expected);
    // Some cases leave the insert of department 90 open. It is undone here so that the next case
    // can insert the same key.
    c->rollback();
}

void tst_Basics::logon_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // An empty status leaves the account as it is. The expected text is an error message, "ok" for
    // a plain logon, or the code of a warning given with a successful one.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong password") << "scott" << "lion" << "" << "ORA-01017: invalid username/password; logon denied";
    QTest::newRow("no user") << "nobody" << "x" << "" << "ORA-01017: invalid username/password; logon denied";
    // The password is case sensitive, while the user name is not: "alice" in the rows below logs
    // on to ALICE.
    QTest::newRow("password case") << "alice" << "secret1" << "" << "ORA-01017: invalid username/password; logon denied";
    QTest::newRow("ok") << "alice" << "Secret1" << "OPEN" << "ok";
    QTest::newRow("locked") << "alice" << "Secret1" << "LOCKED" << "ORA-28000: the account is locked";
    QTest::newRow("expired") << "alice" << "Secret1" << "EXPIRED" << "ORA-28001: the password has expired";
    // In the grace period the logon succeeds, so the result is warning 28002 and not an exception.
    QTest::newRow("grace") << "alice" << "Secret1" << "EXPIRED(GRACE)" << "28002";
}

void tst_Basics::logon()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, status);
    QFETCH(QString, expected);
    if (!status.isEmpty())
        oda::embedded::SetAccountStatus(m_db->name(), "ALICE", status, 5);
    QString got = "ok";
    oda::LogonInfo info;
    try {
        auto c = m_db->connect(user, password, &info);
        if (info.warningCode)
            got = QString::number(info.warningCode);
        // ROUND absorbs the moments that pass between setting the status and running the query.
        if (status == "EXPIRED(GRACE)")
            QCOMPARE(one(*c, "SELECT ROUND(EXPIRY_DATE-SYSDATE) FROM USER_USERS WHERE USERNAME = USER AND ACCOUNT_STATUS LIKE 'EXPIRED%GRACE%'"), QStringLiteral("5"));
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    // The account is opened again before the comparison, because a failing QCOMPARE returns from
    // the function and would leave ALICE locked for the rows and tests that follow.
    oda::embedded::SetAccountStatus(m_db->name(), "ALICE", "OPEN");
    QCOMPARE(got, expected);
}

void tst_Basics::alterUserReplace()
{
    auto a = m_db->connect("alice", "Secret1");
    // A user who changes her own password has to give the old one. The three attempts, with no
    // REPLACE, a wrong one and the right one, each get their own answer, and only the last changes
    // anything.
    QCOMPARE(error(*a, "ALTER USER ALICE IDENTIFIED BY \"New1\""), QStringLiteral("ORA-28221: REPLACE not specified"));
    QCOMPARE(error(*a, "ALTER USER ALICE IDENTIFIED BY \"New1\" REPLACE \"wrong\""), QStringLiteral("ORA-28008: invalid old password"));
    QCOMPARE(error(*a, "ALTER USER ALICE IDENTIFIED BY \"New1\" REPLACE \"Secret1\""), QStringLiteral("ok"));
    QCOMPARE(error(*a, "ALTER USER SCOTT IDENTIFIED BY x"), QStringLiteral("ORA-01031: insufficient privileges"));
    // The connection is dropped at once. The logon itself is the check, since it would throw if
    // the new password had not been taken.
    m_db->connect("alice", "New1");
    // Expired: the change comes with the logon.
    oda::embedded::SetAccountStatus(m_db->name(), "ALICE", "EXPIRED");
    auto drv = oda::CreateDriver("embedded");
    oda::ConnectParams p;
    p.server = m_db->name();
    p.userName = "alice";
    p.password = "New1";
    // p carries the current password, New1, and the second argument is the new one. This also puts
    // back Secret1, with which privilegesLimitViews() logs on.
    drv->changePasswordAndConnect(p, "Secret1");
    auto b = m_db->connect("alice", "Secret1");
    // Changing the password also cleared the expired status.
    QCOMPARE(one(*b, "SELECT ACCOUNT_STATUS FROM USER_USERS"), QStringLiteral("OPEN"));
}

void tst_Basics::privilegesLimitViews()
{
    auto a = m_db->connect("alice", "Secret1");
    // The dictionary lists only what ALICE has a privilege on, so of SCOTT's tables she sees DEPT
    // alone.
    QCOMPARE(rows(*a, "SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'SCOTT' ORDER BY 1"), QStringList{"DEPT"});
    QCOMPARE(one(*a, "SELECT count(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'EMP'"), QStringLiteral("0"));
    // With no privilege at all on EMP she is told that it does not exist. On DEPT, which she may
    // read, a forbidden DELETE is answered with ORA-01031.
    QCOMPARE(error(*a, "SELECT * FROM SCOTT.EMP"), QStringLiteral("ORA-00942: table or view does not exist"));
    QCOMPARE(one(*a, "SELECT count(*) FROM SCOTT.DEPT"), QStringLiteral("4"));
    QCOMPARE(error(*a, "DELETE FROM SCOTT.DEPT"), QStringLiteral("ORA-01031: insufficient privileges"));
    QCOMPARE(rows(*a, "SELECT * FROM SESSION_PRIVS"), QStringList{"CREATE SESSION"});
    // Another privilege than SELECT lets her write a table, not read it.
    exec(*m_c, "GRANT INSERT ON SCOTT.EMP TO ALICE");
    // Her INSERT privilege makes the table known to her, so the refusal changes from ORA-00942 to
    // ORA-01031.
    QCOMPARE(error(*a, "SELECT * FROM SCOTT.EMP"), QStringLiteral("ORA-01031: insufficient privileges"));
    // The right to read is checked for tables in subqueries too, not just for the table in the
    // outer FROM.
    QCOMPARE(error(*a, "SELECT count(*) FROM SCOTT.DEPT WHERE DEPTNO IN (SELECT DEPTNO FROM SCOTT.EMP)"),
             QStringLiteral("ORA-01031: insufficient privileges"));
    QCOMPARE(error(*a, "INSERT INTO SCOTT.EMP (EMPNO) VALUES (9999)"), QStringLiteral("ok"));
    a->rollback();
    exec(*m_c, "REVOKE INSERT ON SCOTT.EMP FROM ALICE");
    auto boss = m_db->connect("boss", "boss");
    // The four tables are right only if the earlier tests have dropped the ones they created in
    // SCOTT.
    QCOMPARE(one(*boss, "SELECT count(*) FROM ALL_TABLES WHERE OWNER = 'SCOTT'"), QStringLiteral("4"));
    QCOMPARE(rows(*boss, "SELECT * FROM SESSION_ROLES ORDER BY 1"), (QStringList{"CONNECT", "DBA"}));
}

void tst_Basics::anonymousBlocks()
{
    auto st = m_c->createStatement();
    st->prepare("BEGIN dbms_application_info.set_module(:MODULE, :ACTION); END;");
    // The kind of statement is known after prepare, before anything has run.
    QCOMPARE(st->kind(), oda::StatementKind::PlSqlBlock);
    auto params = toParams({{"MODULE", QString(60, 'm')}, {"ACTION", "Connect to Oracle RDBMS - Vorn Free 12"}});
    st->execute(params);
    // The values are cut to the lengths Oracle allows: the 60 letters of the module to 48 and the
    // action to 32 characters, which ends in the middle of a word.
    QCOMPARE(one(*m_c, "select module, action from sys.v_$session where audsid = userenv('SESSIONID')"),
             QString(48, 'm') + "|Connect to Oracle RDBMS - Vorn F");
    exec(*m_c, "BEGIN NULL; END;");
    auto st2 = m_c->createStatement();
    st2->prepare("BEGIN :x := 6 * 7; END;");
    std::vector<oda::BindParam> out(1);
    out[0].name = "x";
    out[0].direction = oda::ParamDirection::Out;
    st2->execute(out);
    // The block assigns to :x, so the value comes back through the Out parameter: 6 * 7 gives 42.
    QCOMPARE(out[0].value.toLongLong(), 42);
    QVERIFY(error(*m_c, "BEGIN frobnicate(1); END;").startsWith("ORA-06550"));
    exec(*m_c, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY HH24:MI:SS'");
    // TO_CHAR without a model follows the session's format, which here includes the time, so a
    // DATE literal shows its midnight.
    QCOMPARE(one(*m_c, "SELECT TO_CHAR(DATE '2020-01-02') FROM dual"), QStringLiteral("02.01.2020 00:00:00"));
    QCOMPARE(one(*m_c, "select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'"), QStringLiteral("DD.MM.YYYY HH24:MI:SS"));
    // The default format is restored because m_c is shared with the tests that follow.
    exec(*m_c, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'");
    exec(*m_c, "ALTER SESSION SET OPTIMIZER_MODE = FIRST_ROWS");
    QCOMPARE(one(*m_c, "SELECT VALUE FROM SYS.V_$PARAMETER WHERE NAME = :NAME", {{"NAME", "optimizer_mode"}}), QStringLiteral("FIRST_ROWS"));
    exec(*m_c, "ALTER SESSION SET CURRENT_SCHEMA = \"ALICE\"");
    // Unqualified names are now looked up in ALICE, which has no EMP. The logged on user is still
    // SCOTT, so it is the name that fails and not a privilege.
    QCOMPARE(error(*m_c, "SELECT * FROM EMP"), QStringLiteral("ORA-00942: table or view does not exist"));
    exec(*m_c, "ALTER SESSION SET CURRENT_SCHEMA = SCOTT");
    QCOMPARE(error(*m_c, "ALTER SESSION SET BOGUS = 1"), QStringLiteral("ORA-02248: invalid option for ALTER SESSION"));
}

void tst_Basics::breakExecution()
{
    auto st = m_c->createStatement();
    // Ten copies of the six row table without a join condition give 6 to the power of 10, about 60
    // million combinations, so the count runs long enough to be interrupted.
    st->prepare("SELECT count(*) FROM EMP a, EMP b, EMP c, EMP d, EMP e, EMP f, EMP g, EMP h, EMP i, EMP j");
    // Written by this thread and read by the other, so it has to be atomic.
    std::atomic<bool> done{false};
    // The break is repeated every 20 ms, because a single one might arrive before execute has
    // started and find nothing to cancel.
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
        got = "finished";
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    // The exception is caught above so that this point is reached: destroying a std::thread that
    // has not been joined ends the program. For the same reason the comparison, which may return,
    // comes after the join.
    done = true;
    t.join();
    QCOMPARE(got, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // The cancel must end only that statement. A break that came late must not hit this one, and
    // the connection stays usable.
    QCOMPARE(one(*m_c, "SELECT 1 FROM DUAL"), QStringLiteral("1"));
}

// A fetch that fails on a later row keeps the rows before it, and leaves the connection free
// for a statement on another thread.
void tst_Basics::failedFetchFreesTheConnection()
{
    exec(*m_c, "CREATE TABLE FF (ID NUMBER, V VARCHAR2(10))");
    // Rows 1 to 50 hold their own number as text, except row 40 with 'abc', which TO_NUMBER cannot
    // convert.
    for (int i = 1; i <= 50; ++i)
        exec(*m_c, "INSERT INTO FF VALUES (:i, :v)", {{"i", i}, {"v", i == 40 ? QStringLiteral("abc") : QString::number(i)}});
    auto st = m_c->createStatement();
    st->prepare("SELECT ID, TO_NUMBER(V) + 1 FROM FF");
    std::vector<oda::BindParam> none;
    // Not inside the try: execute has to succeed, as the bad value is met only when fetch gets to
    // row 40.
    st->execute(none);
    oda::RowBlock rb;
    QString err;
    try {
        // Asking for 100 rows, more than the table holds, makes this one call run into the bad
        // row.
        st->fetch(rb, 100);
    } catch (const oda::EOraError &e) {
        err = e.Message();
    }
    QCOMPARE(err, QStringLiteral("ORA-01722: invalid number"));
    QCOMPARE(rb.rowCount(), 39);
    // Index 38 is the 39th and last good row, counted from 0, and column 1 is TO_NUMBER(V) + 1, so
    // 39 gives 40.
    QCOMPARE(rb.at(38, 1).toLongLong(), 40LL);
    QString other;
    // The statement st is still alive here on purpose: the other thread has to get the connection
    // without st being destroyed first.
    QThread *t = QThread::create([&] { other = one(*m_c, "SELECT COUNT(*) FROM FF"); });
    t->start();
    // The limit of 60 seconds turns a connection that is still held into a failed test instead of
    // a hang. The thread may be deleted only after it has finished.
    QVERIFY2(t->wait(60000), "the connection stayed held by the failed fetch");
    delete t;
    QCOMPARE(other, QStringLiteral("50"));
    exec(*m_c, "DROP TABLE FF");
}

void tst_Basics::lostConnectionHook()
{
    // A connection of its own, since it is lost in this test and m_c has to stay usable.
    auto c = m_db->connect();
    // The hook is not tied to a connection, so the very next call has to be the one meant to fail.
    oda::embedded::FailNextCall(3113);
    QCOMPARE(error(*c, "SELECT 1 FROM DUAL"), QStringLiteral("ORA-03113: end-of-file on communication channel"));
    QVERIFY(!c->isAlive());
    // The failure was ordered for a single call, but the loss is lasting: later calls get
    // ORA-03114 and not ORA-03113 again.
    QCOMPARE(error(*c, "SELECT 1 FROM DUAL"), QStringLiteral("ORA-03114: not connected to ORACLE"));
}

// This main creates only a QCoreApplication, so the test runs without a display. The .moc file has
// to be included after the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_Basics)
#include "tst_basics.moc"
