// Queries and statements on the embedded database: binds in every naming form, macros, fetching,
// editing through generated DML with and without key fields, DML refresh, the client filter and
// ORDER BY replacement.
#include "DbFixture.h"

#include <QSignalSpy>

using namespace oda;
using namespace odatest;

class TestDbQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void binds_data();
    void binds();
    void positionalBinds();
    void nullBindMatchesNothing();
    void outAndInOutBinds();
    void returningIntoParams();
    void xmlTypeParams();
    void editXmlTypeColumn();
    void cursorParams_data();
    void cursorParams();
    void cursorColumns_data();
    void cursorColumns();
    void macros_data();
    void macros();
    void macroInsideLiteralAndComment();
    void fetchOnDemand();
    void fetchAll();
    void longNumbersAsText_data();
    void longNumbersAsText();
    void editWithKey();
    void editWithoutKey();
    void editQuotedNames();
    void insertAndDeleteByRowId();
    void updateOfVanishedRowKeepsEdit();
    void dmlRefresh();
    void clientFilter_data();
    void clientFilter();
    void orderByReplaced_data();
    void orderByReplaced();
    void errorOffsetThroughMacro();
    void afterUpdateHook_data();
    void afterUpdateHook();
    void afterUpdateHookThrowKeepsEdit();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<TOraSession> m_s;
};

void TestDbQuery::initTestCase()
{
    try {
        m_db = std::make_unique<Db>();
        m_s = m_db->session();
    } catch (const EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TestDbQuery::cleanupTestCase()
{
    m_s.reset();
    m_db.reset();
}

void TestDbQuery::cleanup()
{
    // Every test leaves the fixture data as it found it.
    m_s->Rollback();
}

void TestDbQuery::binds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << "SELECT ENAME FROM EMP WHERE EMPNO = :EMPNO" << "EMPNO" << QVariant(7839) << QStringList{"KING"};
    QTest::newRow("other case") << "SELECT ENAME FROM EMP WHERE EMPNO = :empno" << "EmpNo" << QVariant(7839) << QStringList{"KING"};
    QTest::newRow("repeated") << "SELECT ENAME FROM EMP WHERE DEPTNO = :D AND EMPNO IN (SELECT EMPNO FROM EMP WHERE DEPTNO = :d) ORDER BY 1"
                              << "D" << QVariant(20) << QStringList{"JONES", "SMITH"};
    QTest::newRow("quoted") << "SELECT DNAME FROM DEPT WHERE DEPTNO = :\"OLD_deptno\"" << "OLD_deptno" << QVariant(30) << QStringList{"SALES"};
    QTest::newRow("quoted looked up quoted") << "SELECT DNAME FROM DEPT WHERE DEPTNO = :\"OLD_deptno\"" << "\"OLD_deptno\""
                                             << QVariant(40) << QStringList{"OPERATIONS"};
    QTest::newRow("string") << "SELECT EMPNO FROM EMP WHERE ENAME = :n" << "N" << QVariant("WARD") << QStringList{"7521"};
    QTest::newRow("date") << "SELECT ENAME FROM EMP WHERE HIREDATE = :h" << "h" << QVariant(QDateTime(QDate(1981, 5, 1), QTime(0, 0)))
                          << QStringList{"BLAKE"};
    QTest::newRow("colon in literal") << "SELECT ':x' || DNAME FROM DEPT WHERE DEPTNO = :x" << "x" << QVariant(10)
                                      << QStringList{":xACCOUNTING"};
    QTest::newRow("colon in comment") << "SELECT DNAME /* :y */ FROM DEPT -- :z\nWHERE DEPTNO = :x" << "X" << QVariant(20)
                                      << QStringList{"RESEARCH"};
}

void TestDbQuery::binds()
{
    QFETCH(QString, sql);
    QFETCH(QString, param);
    QFETCH(QVariant, value);
    QFETCH(QStringList, expected);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(sql);
    QCOMPARE(q.Params().Count(), 1);
    q.ParamByName(param)->SetValue(value);
    q.Open();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.Fields(0)->AsString();
    QCOMPARE(got, expected);
}

void TestDbQuery::positionalBinds()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT ENAME FROM EMP WHERE DEPTNO = :1 AND SAL > :2 ORDER BY ENAME");
    QCOMPARE(q.Params().Count(), 2);
    q.Params()[0]->SetAsInteger(30);
    q.Params()[1]->SetAsFloat(1500);
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("ALLEN"));
    // The values stay with their positions when the query runs again.
    q.Close();
    q.Params()[1]->SetAsFloat(2000);
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("BLAKE"));
}

void TestDbQuery::nullBindMatchesNothing()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT ENAME FROM EMP WHERE SAL = :SAL OR (:SAL IS NULL AND SAL IS NULL)");
    q.ParamByName("SAL")->SetAsFloat(1.0);
    q.ParamByName("SAL")->Clear();
    QVERIFY(q.ParamByName("SAL")->IsNull());
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.Fields(0)->AsString(), QString("SMITH"));
}

void TestDbQuery::outAndInOutBinds()
{
    TOraSQL s;
    s.SetSession(m_s.get());
    s.SetSQLText("BEGIN :res := 6 * :f; :io := :io + 1; END;");
    QCOMPARE(s.Params().Count(), 3);
    s.ParamByName("RES")->SetDirection(ParamDirection::Out);
    s.ParamByName("f")->SetAsInteger(7);
    s.ParamByName("io")->SetDirection(ParamDirection::InOut);
    s.ParamByName("io")->SetAsInteger(41);
    s.Execute();
    QCOMPARE(s.ParamByName("res")->AsInteger(), 42LL);
    QCOMPARE(s.ParamByName("IO")->AsInteger(), 42LL);
}

void TestDbQuery::xmlTypeParams()
{
    m_s->ExecSQL("CREATE TABLE XDOCS (ID NUMBER PRIMARY KEY, X XMLTYPE)");
    m_s->ExecSQL("INSERT INTO XDOCS (ID) VALUES (3)");
    const QString big = "<big>" + QString(100000, 'z') + "</big>";
    TOraSQL in;
    in.SetSession(m_s.get());
    in.SetSQLText("INSERT INTO XDOCS VALUES (:id, :doc)");
    in.ParamByName("id")->SetAsInteger(1);
    in.ParamByName("doc")->SetDataType(ParamType::Xml);
    in.ParamByName("doc")->SetAsString(big);
    in.Execute();
    QCOMPARE(Column(*m_s, "SELECT X FROM XDOCS WHERE ID = 1"), QStringList{big});
    // In and out in one parameter, an out value, and a NULL out value.
    TOraSQL s;
    s.SetSession(m_s.get());
    s.SetSQLText("BEGIN INSERT INTO XDOCS VALUES (2, :doc); SELECT X INTO :doc FROM XDOCS WHERE ID = 1;"
                 " SELECT X INTO :copy FROM XDOCS WHERE ID = 2; SELECT X INTO :none FROM XDOCS WHERE ID = 3; END;");
    for (const char *name : {"doc", "copy", "none"}) {
        s.ParamByName(name)->SetDataType(ParamType::Xml);
        s.ParamByName(name)->SetDirection(ParamDirection::Out);
    }
    s.ParamByName("doc")->SetDirection(ParamDirection::InOut);
    s.ParamByName("doc")->SetAsString("<two a=\"b\">ü</two>");
    s.ParamByName("none")->SetAsString("<stale/>");
    s.Execute();
    QCOMPARE(s.ParamByName("doc")->AsString(), big);
    QCOMPARE(s.ParamByName("copy")->AsString(), QString("<two a=\"b\">ü</two>"));
    QVERIFY(s.ParamByName("none")->IsNull());
    m_s->Rollback();
    m_s->ExecSQL("DROP TABLE XDOCS");
}

void TestDbQuery::editXmlTypeColumn()
{
    // The data set writes an XMLTYPE field back as an XMLTYPE value.
    m_s->ExecSQL("CREATE TABLE XEDIT (ID NUMBER PRIMARY KEY, X XMLTYPE)");
    m_s->ExecSQL("INSERT INTO XEDIT VALUES (1, '<before/>')");
    m_s->Commit();
    TSmartQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT ID, X FROM XEDIT");
    q.SetKeyFields("ID");
    q.Open();
    QCOMPARE(q.FieldByName("X")->DataType(), TFieldType::Xml);
    q.Edit();
    q.FieldByName("X")->SetAsString("<after>text</after>");
    q.Post();
    q.Append();
    q.FieldByName("ID")->SetAsInteger(2);
    q.FieldByName("X")->SetAsString("<new/>");
    q.Post();
    QCOMPARE(Column(*m_s, "SELECT X FROM XEDIT ORDER BY ID"), (QStringList{"<after>text</after>", "<new/>"}));
    m_s->Rollback();
    m_s->ExecSQL("DROP TABLE XEDIT");
}

void TestDbQuery::cursorParams_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("static query") << "BEGIN OPEN :cur FOR SELECT DNAME FROM DEPT WHERE DEPTNO < :lim ORDER BY DEPTNO; END;"
                                  << QStringList{"ACCOUNTING", "RESEARCH"};
    QTest::newRow("dynamic query") << "BEGIN OPEN :cur FOR 'SELECT DNAME FROM DEPT WHERE DEPTNO > :x ORDER BY 1 DESC' USING :lim; END;"
                                   << QStringList{"SALES", "OPERATIONS"};
    QTest::newRow("no rows") << "BEGIN OPEN :cur FOR SELECT DNAME FROM DEPT WHERE DEPTNO = :lim; END;" << QStringList{};
}

void TestDbQuery::cursorParams()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    // A block that opens a cursor for an out parameter of type Cursor opens the data set on it.
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetFetchRows(1);
    q.SetSQLText(sql);
    q.ParamByName("cur")->SetDataType(ParamType::Cursor);
    q.ParamByName("cur")->SetDirection(ParamDirection::Out);
    q.ParamByName("lim")->SetAsInteger(25);
    q.Open();
    QVERIFY(q.Active());
    QCOMPARE(q.ParamByName("cur")->Value().metaType(), QMetaType::fromType<CursorPtr>());
    QCOMPARE(q.FieldByName("DNAME") != nullptr, true);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName("DNAME")->AsString();
    QCOMPARE(names, expected);
    q.Close();
    QVERIFY(!q.Active());
}

void TestDbQuery::cursorColumns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cursor expression, correlated")
        << "SELECT d.DNAME, CURSOR(SELECT e.ENAME, e.EMPNO FROM EMP e WHERE e.DEPTNO = d.DEPTNO ORDER BY e.ENAME) FROM DEPT d"
           " WHERE d.DEPTNO <= 30 ORDER BY d.DEPTNO"
        << QStringList{"ACCOUNTING: KING 7839", "RESEARCH: JONES 7566,SMITH 7369", "SALES: ALLEN 7499,BLAKE 7698,WARD 7521"};
    QTest::newRow("cursor expression with a bind and an unqualified outer column")
        << "SELECT DNAME, CURSOR(SELECT ENAME FROM EMP WHERE DEPTNO = d.DEPTNO AND SAL > :minsal AND DNAME IS NOT NULL ORDER BY 1)"
           " FROM DEPT d WHERE DEPTNO IN (30, 40) ORDER BY 1"
        << QStringList{"OPERATIONS: ", "SALES: ALLEN,BLAKE"};
    QTest::newRow("function returning a REF CURSOR")
        << "SELECT DNAME, NAMES_OF(DEPTNO) FROM DEPT WHERE DEPTNO IN (10, 20) ORDER BY 1"
        << QStringList{"ACCOUNTING: KING", "RESEARCH: JONES,SMITH"};
    QTest::newRow("function returning a REF CURSOR from dual") << "SELECT 'X', NAMES_OF(30) FROM DUAL" << QStringList{"X: ALLEN,BLAKE,WARD"};
}

void TestDbQuery::cursorColumns()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    {
        TOraSQL ddl;
        ddl.SetSession(m_s.get());
        ddl.SetSQLText("CREATE OR REPLACE FUNCTION NAMES_OF(P_DEPT NUMBER) RETURN SYS_REFCURSOR IS\n  c SYS_REFCURSOR;\nBEGIN\n"
                       "  OPEN c FOR SELECT ENAME FROM EMP WHERE DEPTNO = p_dept ORDER BY ENAME;\n  RETURN c;\nEND;");
        ddl.Execute();
    }
    // A CURSOR column's value is an open cursor: the client fetches each row's rows from it.
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(sql);
    if (q.Params().Count() > 0)
        q.ParamByName("minsal")->SetAsInteger(1500);
    q.Open();
    QCOMPARE(q.FieldCount(), 2);
    QCOMPARE(q.Fields(1)->DataType(), TFieldType::Cursor);
    QStringList got;
    for (q.First(); !q.Eof(); q.Next()) {
        const QVariant v = q.Fields(1)->Value();
        QCOMPARE(v.metaType(), QMetaType::fromType<CursorPtr>());
        const CursorPtr cur = v.value<CursorPtr>();
        QVERIFY(cur);
        QVERIFY(!cur->describe().empty());
        RowBlock b;
        while (cur->fetch(b, 2) > 0) {
        }
        QStringList inner;
        for (int r = 0; r < b.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < b.columnCount; ++c)
                cells << b.at(r, c).toString();
            inner << cells.join(QLatin1Char(' '));
        }
        got << q.Fields(0)->AsString() + QStringLiteral(": ") + inner.join(QLatin1Char(','));
    }
    QCOMPARE(got, expected);
}

void TestDbQuery::returningIntoParams()
{
    TOraSQL s;
    s.SetSession(m_s.get());
    s.SetSQLText("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (:no, :name) RETURNING ROWID, LOC INTO :rid, :loc");
    s.ParamByName("no")->SetAsInteger(50);
    s.ParamByName("name")->SetAsString("LAB");
    s.ParamByName("rid")->SetDirection(ParamDirection::Out);
    s.ParamByName("loc")->SetDirection(ParamDirection::Out);
    s.Execute();
    QCOMPARE(s.RowsAffected(), 1);
    QCOMPARE(s.ParamByName("loc")->AsString(), QString("NOWHERE"));
    QVERIFY(!s.ParamByName("rid")->AsString().isEmpty());
    QVERIFY(m_s->InTransaction());
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DNAME FROM DEPT WHERE ROWID = :r");
    q.ParamByName("r")->SetAsString(s.ParamByName("rid")->AsString());
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), QString("LAB"));
}

void TestDbQuery::macros_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("macros"); // name=value pairs
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("condition") << "SELECT DNAME FROM DEPT WHERE 1 = 1 &cond ORDER BY 1" << QStringList{"cond=AND DEPTNO > 20"}
                               << QStringList{"OPERATIONS", "SALES"};
    QTest::newRow("empty macro") << "SELECT count(*) FROM DEPT &AsOfTimeStamp" << QStringList{"AsOfTimeStamp="} << QStringList{"4"};
    QTest::newRow("quoted name with bind") << "SELECT DNAME FROM DEPT WHERE \"DEPTNO\" &\"DEPTNO\""
                                           << QStringList{"\"DEPTNO\"= = :\"DEPTNO\""} << QStringList{"SALES"};
    QTest::newRow("is null form") << "SELECT ENAME FROM EMP WHERE SAL &SAL" << QStringList{"SAL= IS NULL "} << QStringList{"SMITH"};
    QTest::newRow("hint and column list") << "SELECT &hint &cols FROM DEPT WHERE DEPTNO = 10"
                                          << QStringList{"hint=/*+RULE*/", "cols=DNAME, LOC"} << QStringList{"ACCOUNTING"};
}

void TestDbQuery::macros()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, macros);
    QFETCH(QStringList, expected);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(sql);
    QCOMPARE(q.Macros().Count(), int(macros.size()));
    for (const QString &m : macros) {
        const int eq = m.indexOf('=');
        q.MacroByName(m.left(eq))->SetValue(m.mid(eq + 1));
    }
    if (TOraParam *p = q.Params().FindParam("DEPTNO"))
        p->SetAsInteger(30);
    q.Open();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.Fields(0)->AsString();
    QCOMPARE(got, expected);
}

void TestDbQuery::macroInsideLiteralAndComment()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT 'R&D' || &sep || '&amp' /* &c */ TXT FROM DUAL -- &d");
    QCOMPARE(q.Macros().Count(), 1);
    q.MacroByName("sep")->SetValue("'-'");
    q.Open();
    QCOMPARE(q.FieldByName("TXT")->AsString(), QString("R&D-&amp"));
}

void TestDbQuery::fetchOnDemand()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(CountingQuery(3) + " ORDER BY N");
    q.SetFetchRows(25);
    QSignalSpy fetched(&q, &TOraDataSet::RowsFetched);
    q.Open();
    QCOMPARE(q.RecordCount(), 25);
    QVERIFY(!q.FetchedAll());
    q.SetRecNo(26);
    QCOMPARE(q.RecordCount(), 50);
    QCOMPARE(q.FieldByName("N")->AsInteger(), 25LL);
    QVERIFY(q.Locate("N", 260));
    QCOMPARE(q.RecordCount(), 275);
    q.Last();
    QVERIFY(q.FetchedAll());
    QCOMPARE(q.RecordCount(), 1000);
    QCOMPARE(q.FieldByName("N")->AsInteger(), 999LL);
    QCOMPARE(q.CellValue(500, 0).toLongLong(), 500LL);
    QVERIFY(fetched.count() >= 3);
    QCOMPARE(fetched.last().at(0).toInt(), 1000);
}

void TestDbQuery::fetchAll()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(CountingQuery(4));
    q.SetFetchRows(10);
    q.SetFetchAll(true);
    q.Open();
    QVERIFY(q.FetchedAll());
    QCOMPARE(q.RecordCount(), 10000);
    qint64 sum = 0;
    for (int r = 0; r < q.RecordCount(); ++r)
        sum += q.CellValue(r, 0).toLongLong();
    QCOMPARE(sum, 9999LL * 10000 / 2);
}

void TestDbQuery::longNumbersAsText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("number(18), on") << "NUMBER(18)" << "123456789012345678" << true << QVariant(QStringLiteral("123456789012345678"));
    QTest::newRow("number(18), off") << "NUMBER(18)" << "123456789012345678" << false << QVariant(qlonglong(123456789012345678LL));
    QTest::newRow("number(10) stays a number") << "NUMBER(10)" << "42" << true << QVariant(qlonglong(42));
    QTest::newRow("number(20,2)") << "NUMBER(20,2)" << "-12345678901234567" << true << QVariant(QStringLiteral("-12345678901234567"));
    QTest::newRow("number, small fraction") << "NUMBER" << "0.000001234" << true << QVariant(QStringLiteral("0.000001234"));
    QTest::newRow("number, large power of ten") << "NUMBER" << "1e20" << true << QVariant(QStringLiteral("100000000000000000000"));
    QTest::newRow("number, negative") << "NUMBER" << "-2.5" << true << QVariant(QStringLiteral("-2.5"));
    QTest::newRow("number, null") << "NUMBER(18)" << "NULL" << true << QVariant();
    QTest::newRow("number(38), 38 digits") << "NUMBER(38)" << "12345678901234567890123456789012345678" << true
                                           << QVariant(QStringLiteral("12345678901234567890123456789012345678"));
    QTest::newRow("number, 38 digits negative") << "NUMBER" << "-12345678901234567890123456789012345678" << true
                                                << QVariant(QStringLiteral("-12345678901234567890123456789012345678"));
    QTest::newRow("number, 30 decimals") << "NUMBER" << "0.123456789012345678901234567891" << true
                                         << QVariant(QStringLiteral("0.123456789012345678901234567891"));
    QTest::newRow("number(38), 38 digits as text") << "NUMBER(38)" << "'12345678901234567890123456789012345678'" << true
                                                   << QVariant(QStringLiteral("12345678901234567890123456789012345678"));
}

void TestDbQuery::longNumbersAsText()
{
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(bool, asText);
    QFETCH(QVariant, expected);
    m_s->ExecSQL(QStringLiteral("CREATE TABLE LONGNUM (N %1)").arg(type));
    m_s->ExecSQL(QStringLiteral("INSERT INTO LONGNUM VALUES (%1)").arg(literal));
    m_s->SetNumberAsString(asText);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT N FROM LONGNUM");
    QString failure;
    try {
        q.Open();
    } catch (const EOraError &e) {
        failure = e.Message();
    }
    m_s->SetNumberAsString(false);
    m_s->ExecSQL("DROP TABLE LONGNUM");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(q.RecordCount(), 1);
    const QVariant got = q.CellValue(0, 0);
    QCOMPARE(got.typeId(), expected.typeId());
    QCOMPARE(got, expected);
}

void TestDbQuery::editWithKey()
{
    TSmartQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT EMPNO, ENAME, SAL, SAL * 12 YEARLY FROM EMP ORDER BY EMPNO");
    q.SetKeyFields("EMPNO");
    q.Open();
    // A client library does not say where a column comes from: the layer reads it from the
    // statement, which names no owner here.
    QCOMPARE(q.FieldByName("ENAME")->Origin(), QString(OnOci() ? "EMP.ENAME" : "SCOTT.EMP.ENAME"));
    QCOMPARE(q.FieldByName("YEARLY")->Origin(), QString());
    QVERIFY(q.Locate("EMPNO", 7521));
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("WARDEN");
    q.FieldByName("SAL")->SetAsFloat(1300);
    q.Post();
    QCOMPARE(q.State(), TDataSetState::Browse);
    QCOMPARE(Column(*m_s, "SELECT ENAME || '/' || SAL FROM EMP WHERE EMPNO = 7521"), QStringList{"WARDEN/1300"});
    // The statement names the key column only, so another row with the old name stays.
    q.Append();
    q.FieldByName("EMPNO")->SetAsInteger(7900);
    q.FieldByName("ENAME")->SetAsString("JAMES");
    q.Post();
    QCOMPARE(Column(*m_s, "SELECT ENAME FROM EMP WHERE EMPNO = 7900"), QStringList{"JAMES"});
    q.Delete();
    QCOMPARE(Column(*m_s, "SELECT count(*) FROM EMP WHERE EMPNO = 7900"), QStringList{"0"});
    QCOMPARE(q.RecordCount(), 6);
}

void TestDbQuery::editWithoutKey()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT NAME, QTY FROM NOKEY ORDER BY NAME, QTY");
    q.Open();
    // Rows: BOLT/5, BOLT/7, NUT/NULL: all columns identify the row, NULL by IS NULL.
    q.Last();
    QCOMPARE(q.FieldByName("NAME")->AsString(), QString("NUT"));
    q.Edit();
    q.FieldByName("QTY")->SetAsInteger(3);
    q.Post();
    QVERIFY(q.GenerateDeleteSQL().contains("\"QTY\" = :O2"));
    QCOMPARE(Column(*m_s, "SELECT QTY FROM NOKEY WHERE NAME = 'NUT'"), QStringList{"3"});
    q.First();
    q.Edit();
    q.FieldByName("QTY")->SetAsInteger(6);
    q.Post();
    QCOMPARE(Column(*m_s, "SELECT QTY FROM NOKEY WHERE NAME = 'BOLT' ORDER BY QTY"), (QStringList{"6", "7"}));
    q.Next();
    q.Delete();
    QCOMPARE(Column(*m_s, "SELECT QTY FROM NOKEY WHERE NAME = 'BOLT' ORDER BY QTY"), QStringList{"6"});
}

void TestDbQuery::editQuotedNames()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT ID, \"Col \"\"A\"\"\" FROM \"Odd \"\"T\"\"\"");
    q.SetKeyFields("ID");
    q.Open();
    QCOMPARE(q.Fields(1)->FieldName(), QString("Col \"A\""));
    q.Edit();
    q.Fields(1)->SetAsString("it's");
    q.Post();
    QCOMPARE(Column(*m_s, "SELECT \"Col \"\"A\"\"\" FROM \"Odd \"\"T\"\"\""), QStringList{"it's"});
}

void TestDbQuery::insertAndDeleteByRowId()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT ROWID, DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO");
    q.SetKeyFields("ROWID");
    q.Open();
    q.Append();
    q.FieldByName("DEPTNO")->SetAsInteger(60);
    q.FieldByName("DNAME")->SetAsString("NEW");
    q.Post();
    // The generated INSERT returns the new row's ROWID, so the row can be changed at once.
    const QString rid = q.FieldByName("ROWID")->AsString();
    QVERIFY(!rid.isEmpty());
    q.Edit();
    q.FieldByName("DNAME")->SetAsString("NEWER");
    q.Post();
    QCOMPARE(Column(*m_s, "SELECT DNAME FROM DEPT WHERE DEPTNO = 60"), QStringList{"NEWER"});
    q.Delete();
    QCOMPARE(Column(*m_s, "SELECT count(*) FROM DEPT"), QStringList{"4"});
}

void TestDbQuery::updateOfVanishedRowKeepsEdit()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO = 40");
    q.SetKeyFields("DEPTNO");
    q.Open();
    m_s->ExecSQL("DELETE FROM DEPT WHERE DEPTNO = 40");
    q.Edit();
    q.FieldByName("DNAME")->SetAsString("TYPED");
    try {
        q.Post();
        QFAIL("the update must find no row");
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), QString("Update Failed. Found 0 records"));
    }
    QCOMPARE(q.State(), TDataSetState::Edit);
    QCOMPARE(q.FieldByName("DNAME")->AsString(), QString("TYPED"));
    q.Cancel();
}

void TestDbQuery::dmlRefresh()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO");
    q.SetKeyFields("DEPTNO");
    q.SetDMLRefresh(true);
    q.Open();
    q.Append();
    q.FieldByName("DEPTNO")->SetAsInteger(70);
    q.FieldByName("DNAME")->SetAsString("DEFAULTS");
    q.Post();
    // LOC was left to its default: the record shows what the server stored.
    QCOMPARE(q.FieldByName("LOC")->AsString(), QString("NOWHERE"));
    m_s->ExecSQL("UPDATE DEPT SET LOC = 'ELSEWHERE' WHERE DEPTNO = 70");
    QSignalSpy refreshed(&q, &TOraDataSet::RecordRefreshed);
    q.RefreshRecord();
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.at(0).at(0).toInt(), q.RecNo() - 1);
    QCOMPARE(q.FieldByName("LOC")->AsString(), QString("ELSEWHERE"));
    q.Edit();
    q.FieldByName("DNAME")->SetAsString("CHANGED");
    q.Post();
    QCOMPARE(q.FieldByName("LOC")->AsString(), QString("ELSEWHERE"));
    QCOMPARE(q.FieldByName("DNAME")->AsString(), QString("CHANGED"));
}

void TestDbQuery::clientFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("equal") << "JOB = 'MANAGER'" << false << QStringList{"BLAKE", "JONES"};
    QTest::newRow("wildcard") << "ENAME = '*A*'" << false << QStringList{"ALLEN", "BLAKE", "WARD"};
    QTest::newRow("wildcard start") << "ENAME = 'J*'" << false << QStringList{"JONES"};
    QTest::newRow("like") << "ENAME LIKE '_A%'" << false << QStringList{"WARD"};
    QTest::newRow("number") << "SAL >= 2850" << false << QStringList{"BLAKE", "JONES", "KING"};
    QTest::newRow("null") << "SAL IS NULL" << false << QStringList{"SMITH"};
    QTest::newRow("not null and") << "SAL IS NOT NULL AND DEPTNO = 20" << false << QStringList{"JONES"};
    QTest::newRow("or parens") << "(DEPTNO = 10 OR DEPTNO = 20) AND NOT ENAME = 'SMITH'" << false << QStringList{"JONES", "KING"};
    QTest::newRow("in") << "EMPNO IN (7369, 7839)" << false << QStringList{"KING", "SMITH"};
    QTest::newRow("case insensitive") << "ename = 'ward'" << true << QStringList{"WARD"};
    QTest::newRow("case sensitive") << "ENAME = 'ward'" << false << QStringList{};
    QTest::newRow("date") << "HIREDATE < '1981-02-21'" << false << QStringList{"ALLEN", "SMITH"};
}

void TestDbQuery::clientFilter()
{
    QFETCH(QString, filter);
    QFETCH(bool, caseInsensitive);
    QFETCH(QStringList, expected);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, DEPTNO FROM EMP ORDER BY ENAME");
    q.SetFetchRows(2); // the filter also applies to rows fetched later
    q.SetFilterCaseInsensitive(caseInsensitive);
    q.SetFilter(filter);
    q.SetFiltered(true);
    q.Open();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.FieldByName("ENAME")->AsString();
    QCOMPARE(got, expected);
    q.SetFiltered(false);
    QCOMPARE(q.RecordCount(), 6);
}

void TestDbQuery::orderByReplaced_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("firstBefore");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("replace") << "SELECT ENAME FROM EMP WHERE DEPTNO = 30 ORDER BY ENAME" << "SAL DESC" << "ENAME"
                             << QStringList{"BLAKE", "ALLEN", "WARD"};
    QTest::newRow("add") << "SELECT ENAME FROM EMP WHERE DEPTNO = 30" << "\"ENAME\" DESC" << ""
                         << QStringList{"WARD", "BLAKE", "ALLEN"};
    QTest::newRow("remove") << "SELECT count(*) FROM EMP ORDER BY 1" << "" << "1" << QStringList{"6"};
    QTest::newRow("subquery order kept") << "SELECT ENAME FROM (SELECT * FROM EMP ORDER BY SAL) WHERE DEPTNO = 20 ORDER BY ENAME DESC"
                                         << "ENAME" << "ENAME DESC" << QStringList{"JONES", "SMITH"};
}

void TestDbQuery::orderByReplaced()
{
    QFETCH(QString, sql);
    QFETCH(QString, orderBy);
    QFETCH(QString, firstBefore);
    QFETCH(QStringList, expected);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(sql);
    q.Open();
    QCOMPARE(q.GetOrderBy(), firstBefore);
    q.SetOrderBy(orderBy);
    QVERIFY(q.Active());
    QCOMPARE(q.GetOrderBy(), orderBy);
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.Fields(0)->AsString();
    QCOMPARE(got, expected);
}

void TestDbQuery::errorOffsetThroughMacro()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT &hint * FROM NO_SUCH_TABLE");
    q.MacroByName("hint")->SetValue("/*+ FIRST_ROWS(10) */");
    try {
        q.Open();
        QFAIL("the open must fail");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 942);
        QCOMPARE(e.ErrorOffset(), q.SQLText().indexOf("NO_SUCH_TABLE"));
    }
    QVERIFY(!q.Active());
}

void TestDbQuery::afterUpdateHook_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("action");  // edit, insert, delete
    QTest::addColumn<QString>("update");  // a caller-given UPDATE, or empty
    QTest::addColumn<QString>("vanish");  // run before the write
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("fails");      // Update Failed after the hook
    const QString dept = QStringLiteral("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO = 40");
    QTest::newRow("update one") << dept << "edit" << "" << "" << int(StatementKind::Update) << qint64(1) << false;
    QTest::newRow("insert") << dept << "insert" << "" << "" << int(StatementKind::Insert) << qint64(1) << false;
    QTest::newRow("delete") << dept << "delete" << "" << "" << int(StatementKind::Delete) << qint64(1) << false;
    QTest::newRow("update of two twins")
        << "SELECT NAME, QTY FROM NOKEY WHERE NAME = 'BOLT' ORDER BY QTY" << "edit"
        << "UPDATE NOKEY SET QTY = :QTY WHERE NAME = :OLD_NAME" << "" << int(StatementKind::Update) << qint64(2)
        << false;
    QTest::newRow("update of a vanished row")
        << dept << "edit" << "" << "DELETE FROM DEPT WHERE DEPTNO = 40" << int(StatementKind::Update) << qint64(0)
        << true;
    QTest::newRow("delete of a vanished row")
        << dept << "delete" << "" << "DELETE FROM DEPT WHERE DEPTNO = 40" << int(StatementKind::Delete) << qint64(0)
        << true;
}

void TestDbQuery::afterUpdateHook()
{
    QFETCH(QString, sql);
    QFETCH(QString, action);
    QFETCH(QString, update);
    QFETCH(QString, vanish);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(sql);
    if (sql.contains("DEPT"))
        q.SetKeyFields("DEPTNO");
    if (!update.isEmpty())
        q.SQLUpdate = QStringList{update};
    QList<QPair<int, qint64>> calls;
    q.OnAfterUpdateExecute = [&](StatementKind kind, qint64 rows) { calls.append({int(kind), rows}); };
    q.Open();
    QVERIFY(q.RecordCount() > 0);
    if (!vanish.isEmpty())
        m_s->ExecSQL(vanish);
    bool failed = false;
    try {
        if (action == "edit") {
            q.Edit();
            q.Fields(1)->SetAsString(q.Fields(1)->IsNumericField() ? QString("9") : QString("X"));
            q.Post();
        } else if (action == "insert") {
            q.Append();
            q.Fields(0)->SetAsInteger(80);
            q.Fields(1)->SetAsString("NEW");
            q.Post();
        } else {
            q.Delete();
        }
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), QString("Update Failed. Found 0 records"));
        failed = true;
    }
    QTEST(failed, "fails");
    QCOMPARE(calls.size(), 1);
    QTEST(calls.at(0).first, "kind");
    QTEST(calls.at(0).second, "rows");
}

void TestDbQuery::afterUpdateHookThrowKeepsEdit()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DEPTNO, DNAME FROM DEPT WHERE DEPTNO = 40");
    q.SetKeyFields("DEPTNO");
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    m_s->ExecSQL("DELETE FROM DEPT WHERE DEPTNO = 40");
    // The hook's own error replaces the zero-row one, and the typed values stay.
    q.OnAfterUpdateExecute = [](StatementKind, qint64 rows) {
        if (rows != 1)
            throw EOraError(0, QStringLiteral("touched %1").arg(rows));
    };
    q.Edit();
    q.FieldByName("DNAME")->SetAsString("TYPED");
    try {
        q.Post();
        QFAIL("the hook must refuse the write");
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), QString("touched 0"));
    }
    QCOMPARE(q.State(), TDataSetState::Edit);
    QCOMPARE(q.FieldByName("DNAME")->AsString(), QString("TYPED"));
    q.Cancel();
}

QTEST_GUILESS_MAIN(TestDbQuery)
#include "tst_db_query.moc"
