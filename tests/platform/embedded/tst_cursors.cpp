// Cursor variables on the embedded database: SYS_REFCURSOR and REF CURSOR types opened for static
// and dynamic queries, their attributes, functions that return them, and blocks that hand them
// to the client through out binds for the driver to fetch.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) PRIMARY KEY, ENAME VARCHAR2(10), SAL NUMBER(7,2), DEPTNO NUMBER(2), HIREDATE DATE);
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, 10, DATE '1981-11-17');
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 2975, 20, DATE '1981-04-02');
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, 20, DATE '1980-12-17');
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 1600, 30, DATE '1981-02-20');
CREATE OR REPLACE FUNCTION SCOTT.EMPS_OF(P_DEPT NUMBER) RETURN SYS_REFCURSOR IS
  c SYS_REFCURSOR;
BEGIN
  OPEN c FOR SELECT ename FROM emp WHERE deptno = p_dept ORDER BY ename;
  RETURN c;
END;
/
CREATE OR REPLACE PROCEDURE SCOTT.OPEN_EMPS(P_MIN NUMBER, P_CUR OUT SYS_REFCURSOR) IS
BEGIN
  OPEN p_cur FOR 'SELECT empno, ename FROM emp WHERE sal >= :m ORDER BY empno' USING p_min;
END;
/
)";

} // namespace

class tst_Cursors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("CURS"));
        m_c = m_db->connect();
        exec(*m_c, "BEGIN DBMS_OUTPUT.ENABLE(NULL); END;");
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void init()
    {
        m_c->rollback();
        output();
    }

    void programs_data();
    void programs();
    void outBinds_data();
    void outBinds();
    void cursorOutlivesFurtherStatements();
    void cursorColumn();
    void cursorColumnRefused_data();
    void cursorColumnRefused();

private:
    QStringList output()
    {
        QStringList lines;
        for (int guard = 0; guard < 10000; ++guard) {
            auto st = m_c->createStatement();
            st->prepare("BEGIN DBMS_OUTPUT.GET_LINE(:l, :s); END;");
            auto params = toParams({{"l", QVariant()}, {"s", QVariant()}});
            st->execute(params);
            if (params[1].value.toInt() != 0)
                break;
            lines << params[0].value.toString();
        }
        return lines;
    }
    QString run(const QString &block)
    {
        const QString err = error(*m_c, block);
        const QStringList out = output();
        if (err != QLatin1String("ok"))
            return QStringLiteral("ERR ") + err;
        return out.join(QLatin1Char('\n'));
    }
    // The rows of a cursor the driver handed back, as rows() of the fixture writes them.
    static QStringList fetchAll(const oda::CursorPtr &cur)
    {
        oda::RowBlock rb;
        while (cur->fetch(rb, 2) > 0) {
        }
        QStringList out;
        for (int r = 0; r < rb.rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < rb.columnCount; ++col) {
                const QVariant v = rb.at(r, col);
                cells << (v.isNull() ? QStringLiteral("~")
                                     : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                                          : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Cursors::programs_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");

    QTest::newRow("static query with attributes")
        << "DECLARE c SYS_REFCURSOR; n VARCHAR2(10);\nBEGIN\n"
           "  DBMS_OUTPUT.PUT_LINE(CASE WHEN c%ISOPEN THEN 'open' ELSE 'closed' END);\n"
           "  OPEN c FOR SELECT ename FROM emp WHERE deptno = 20 ORDER BY ename;\n"
           "  DBMS_OUTPUT.PUT_LINE(CASE WHEN c%ISOPEN THEN 'open' ELSE 'closed' END || ' ' || c%ROWCOUNT);\n"
           "  LOOP FETCH c INTO n; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(c%ROWCOUNT || ' ' || n); END LOOP;\n"
           "  DBMS_OUTPUT.PUT_LINE(CASE WHEN c%FOUND THEN 'found' ELSE 'not found' END);\n"
           "  CLOSE c;\n"
           "  DBMS_OUTPUT.PUT_LINE(CASE WHEN c%ISOPEN THEN 'open' ELSE 'closed' END);\nEND;"
        << "closed\nopen 0\n1 JONES\n2 SMITH\nnot found\nclosed";
    QTest::newRow("dynamic query with binds")
        << "DECLARE c SYS_REFCURSOR; e NUMBER; n VARCHAR2(10); lim NUMBER := 2000;\nBEGIN\n"
           "  OPEN c FOR 'SELECT empno, ename FROM emp WHERE sal > :a AND deptno <> :b ORDER BY empno' USING lim, 10;\n"
           "  LOOP FETCH c INTO e, n; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(e || ' ' || n); END LOOP;\n"
           "  CLOSE c;\nEND;"
        << "7566 JONES";
    QTest::newRow("declared ref cursor type and a record")
        << "DECLARE TYPE emp_cur IS REF CURSOR RETURN emp%ROWTYPE; c emp_cur; r emp%ROWTYPE;\nBEGIN\n"
           "  OPEN c FOR SELECT * FROM emp WHERE empno = 7369;\n"
           "  FETCH c INTO r; CLOSE c;\n"
           "  DBMS_OUTPUT.PUT_LINE(r.ename || ' ' || r.sal || ' ' || TO_CHAR(r.hiredate, 'YYYY-MM-DD'));\nEND;"
        << "SMITH 800 1980-12-17";
    QTest::newRow("weak ref cursor type")
        << "DECLARE TYPE any_cur IS REF CURSOR; c any_cur; n NUMBER;\nBEGIN\n"
           "  OPEN c FOR SELECT COUNT(*) FROM emp; FETCH c INTO n; CLOSE c; DBMS_OUTPUT.PUT_LINE(n);\nEND;"
        << "4";
    QTest::newRow("reopening runs the new query")
        << "DECLARE c SYS_REFCURSOR; n VARCHAR2(10);\nBEGIN\n"
           "  OPEN c FOR SELECT ename FROM emp WHERE empno = 7839; FETCH c INTO n; DBMS_OUTPUT.PUT_LINE(n);\n"
           "  OPEN c FOR SELECT ename FROM emp WHERE empno = 7499; FETCH c INTO n; DBMS_OUTPUT.PUT_LINE(n || ' ' || c%ROWCOUNT);\n"
           "  CLOSE c;\nEND;"
        << "KING\nALLEN 1";
    QTest::newRow("function returns a cursor")
        << "DECLARE c SYS_REFCURSOR; n VARCHAR2(10);\nBEGIN\n"
           "  c := emps_of(20);\n"
           "  LOOP FETCH c INTO n; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(n); END LOOP; CLOSE c;\nEND;"
        << "JONES\nSMITH";
    QTest::newRow("out parameter with dynamic query")
        << "DECLARE c SYS_REFCURSOR; e NUMBER; n VARCHAR2(10);\nBEGIN\n"
           "  open_emps(2900, c);\n"
           "  LOOP FETCH c INTO e, n; EXIT WHEN c%NOTFOUND; DBMS_OUTPUT.PUT_LINE(e || ' ' || n); END LOOP; CLOSE c;\nEND;"
        << "7566 JONES\n7839 KING";
    QTest::newRow("copies share one cursor")
        << "DECLARE a SYS_REFCURSOR; b SYS_REFCURSOR; n VARCHAR2(10);\nBEGIN\n"
           "  OPEN a FOR SELECT ename FROM emp ORDER BY empno; b := a;\n"
           "  FETCH a INTO n; FETCH b INTO n; DBMS_OUTPUT.PUT_LINE(n || ' ' || a%ROWCOUNT);\n"
           "  CLOSE b; DBMS_OUTPUT.PUT_LINE(CASE WHEN a%ISOPEN THEN 'open' ELSE 'closed' END);\nEND;"
        << "ALLEN 2\nclosed";
    QTest::newRow("bulk collect from a cursor variable")
        << "DECLARE c SYS_REFCURSOR; TYPE t IS TABLE OF VARCHAR2(10); v t;\nBEGIN\n"
           "  OPEN c FOR SELECT ename FROM emp ORDER BY sal DESC; FETCH c BULK COLLECT INTO v LIMIT 3; CLOSE c;\n"
           "  DBMS_OUTPUT.PUT_LINE(v.COUNT || ' ' || v(1) || ' ' || v(3));\nEND;"
        << "3 KING ALLEN";
    QTest::newRow("fetch from a cursor never opened")
        << "DECLARE c SYS_REFCURSOR; n NUMBER;\nBEGIN\n  FETCH c INTO n;\nEND;"
        << "ERR ORA-01001: invalid cursor\nORA-06512: at line 3";
    QTest::newRow("fetch after close")
        << "DECLARE c SYS_REFCURSOR; n NUMBER;\nBEGIN\n  OPEN c FOR SELECT 1 FROM dual;\n  CLOSE c;\n  FETCH c INTO n;\nEND;"
        << "ERR ORA-01001: invalid cursor\nORA-06512: at line 5";
    QTest::newRow("close of a cursor never opened")
        << "DECLARE c SYS_REFCURSOR;\nBEGIN\n  CLOSE c;\nEND;"
        << "ERR ORA-01001: invalid cursor\nORA-06512: at line 3";
    QTest::newRow("invalid_cursor can be handled")
        << "DECLARE c SYS_REFCURSOR; n NUMBER;\nBEGIN\n  FETCH c INTO n;\nEXCEPTION WHEN INVALID_CURSOR THEN DBMS_OUTPUT.PUT_LINE('caught ' || SQLCODE);\nEND;"
        << "caught -1001";
    QTest::newRow("dynamic text with too few binds")
        << "DECLARE c SYS_REFCURSOR;\nBEGIN\n  OPEN c FOR 'SELECT 1 FROM dual WHERE 1 = :x';\nEND;"
        << "ERR ORA-01008: not all variables bound\nORA-06512: at line 3";
    QTest::newRow("a number is no cursor")
        << "DECLARE c SYS_REFCURSOR;\nBEGIN\n  c := 5;\nEND;"
        << "ERR ORA-06550: line 3, column 1:\nPLS-00382: expression is of wrong type";
    QTest::newRow("dynamic text of a missing table")
        << "DECLARE c SYS_REFCURSOR;\nBEGIN\n  OPEN c FOR 'SELECT * FROM nosuch';\nEND;"
        << "ERR ORA-00942: table or view does not exist\nORA-06512: at line 3";
}

void tst_Cursors::programs()
{
    QFETCH(QString, block);
    QFETCH(QString, expected);
    QCOMPARE(run(block), expected);
}

void tst_Cursors::outBinds_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("columns");

    QTest::newRow("static query")
        << "BEGIN OPEN :c FOR SELECT empno, ename, hiredate FROM emp WHERE deptno = 20 ORDER BY empno; END;"
        << QStringList{"7369|SMITH|1980-12-17", "7566|JONES|1981-04-02"} << "EMPNO ENAME HIREDATE";
    QTest::newRow("procedure out parameter")
        << "BEGIN open_emps(2000, :c); END;" << QStringList{"7566|JONES", "7839|KING"} << "EMPNO ENAME";
    QTest::newRow("function result")
        << "BEGIN :c := emps_of(30); END;" << QStringList{"ALLEN"} << "ENAME";
    QTest::newRow("rows the block fetched stay fetched")
        << "DECLARE n NUMBER; BEGIN OPEN :c FOR SELECT empno FROM emp ORDER BY empno; FETCH :c INTO n; END;"
        << QStringList{"7499", "7566", "7839"} << "EMPNO";
    QTest::newRow("no rows") << "BEGIN OPEN :c FOR SELECT ename FROM emp WHERE 1 = 0; END;" << QStringList{} << "ENAME";
}

void tst_Cursors::outBinds()
{
    QFETCH(QString, block);
    QFETCH(QStringList, expected);
    QFETCH(QString, columns);
    auto st = m_c->createStatement();
    st->prepare(block);
    std::vector<oda::BindParam> params(1);
    params[0].name = QStringLiteral("c");
    params[0].direction = oda::ParamDirection::Out;
    params[0].type = oda::ParamType::Cursor;
    st->execute(params);
    QCOMPARE(params[0].value.metaType(), QMetaType::fromType<oda::CursorPtr>());
    const oda::CursorPtr cur = params[0].value.value<oda::CursorPtr>();
    QStringList names;
    for (const oda::ColumnDesc &d : cur->describe())
        names << d.name;
    QCOMPARE(names.join(QLatin1Char(' ')), columns);
    QCOMPARE(fetchAll(cur), expected);
}

void tst_Cursors::cursorOutlivesFurtherStatements()
{
    // A cursor handed out keeps its rows while other statements run, and a string bind refuses one.
    auto st = m_c->createStatement();
    st->prepare("BEGIN OPEN :c FOR SELECT ename FROM emp ORDER BY empno; END;");
    std::vector<oda::BindParam> params(1);
    params[0].name = QStringLiteral("c");
    params[0].direction = oda::ParamDirection::Out;
    params[0].type = oda::ParamType::Cursor;
    st->execute(params);
    const oda::CursorPtr cur = params[0].value.value<oda::CursorPtr>();
    QVERIFY(cur);
    oda::RowBlock rb;
    QCOMPARE(cur->fetch(rb, 1), 1);
    QCOMPARE(one(*m_c, "SELECT COUNT(*) FROM emp"), QStringLiteral("4"));
    exec(*m_c, "UPDATE emp SET sal = sal + 1 WHERE empno = 7839");
    st.reset();
    QCOMPARE(cur->fetch(rb, 10), 3);
    QCOMPARE(rb.at(3, 0).toString(), QStringLiteral("KING"));

    params[0].type = oda::ParamType::String;
    auto st2 = m_c->createStatement();
    st2->prepare("BEGIN OPEN :c FOR SELECT ename FROM emp; END;");
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, st2->execute(params));
}

void tst_Cursors::cursorColumn()
{
    // Each row's cursor is described as a REF CURSOR and keeps its rows after the outer rows moved on.
    auto st = m_c->createStatement();
    st->prepare("SELECT deptno, CURSOR(SELECT ename, hiredate FROM emp e WHERE e.deptno = d.deptno ORDER BY ename) staff"
                " FROM (SELECT DISTINCT deptno FROM emp) d ORDER BY deptno");
    std::vector<oda::BindParam> none;
    st->execute(none);
    const std::vector<oda::ColumnDesc> cols = st->describe();
    QCOMPARE(int(cols.size()), 2);
    QCOMPARE(cols[1].name, QStringLiteral("STAFF"));
    QCOMPARE(cols[1].type, oda::OraType::Cursor);
    QCOMPARE(cols[1].typeName, QStringLiteral("REF CURSOR"));
    oda::RowBlock rb;
    while (st->fetch(rb, 10) > 0) {
    }
    QCOMPARE(rb.rowCount(), 3);
    st->close();
    QStringList got;
    for (int r = rb.rowCount() - 1; r >= 0; --r) {
        const oda::CursorPtr cur = rb.at(r, 1).value<oda::CursorPtr>();
        QVERIFY(cur);
        QCOMPARE(cur->describe().at(1).type, oda::OraType::Date);
        got << rb.at(r, 0).toString() + ": " + fetchAll(cur).join(QLatin1Char(','));
    }
    QCOMPARE(got, (QStringList{"30: ALLEN|1981-02-20", "20: JONES|1981-04-02,SMITH|1980-12-17", "10: KING|1981-11-17"}));
}

void tst_Cursors::cursorColumnRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    QTest::newRow("cursor inside a cursor")
        << "SELECT CURSOR(SELECT CURSOR(SELECT 1 FROM dual) FROM dual) FROM dual" << "ORA-22902: CURSOR expression not allowed";
    QTest::newRow("no query") << "SELECT CURSOR(1) FROM dual" << "ORA-00928: missing SELECT keyword";
    QTest::newRow("unknown column inside") << "SELECT CURSOR(SELECT nothing FROM emp) FROM dual"
                                           << "ORA-00904: \"NOTHING\": invalid identifier";
}

void tst_Cursors::cursorColumnRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QCOMPARE(enginetest::error(*m_c, sql), error);
}

QTEST_GUILESS_MAIN(tst_Cursors)
#include "tst_cursors.moc"
