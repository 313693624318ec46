// Session, queries and statements on the scripted fake driver: binds, macros, fetching, editing
// through generated DML, filter, locate, non-blocking runs with a break, transactions.
#include "FakeDriver.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace oda;

// Drives sessions, queries and statements from end to end without a database. A test scripts the
// fake server with columns, rows, delays or failures, runs the components against it, and then
// reads the executed SQL and binds back with takeLog(), which also empties the log. Taking the log
// just before the step under test therefore leaves that step's statements alone in the next one.
// init() and cleanup() give every test and data row a fresh server and a connected session.
class TestQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bindsReachDriver_data();
    void bindsReachDriver();
    void positionalNullAndOut();
    void macrosExpandAndBringBinds();
    void prepareErrorOffsetMapsThroughMacros();
    void fetchOnDemand();
    void fetchAll();
    void cursorParamOpens_data();
    void cursorParamOpens();
    void cursorParamExecuteKeepsCursor();
    void originsFromStatement();
    void generatedUpdateWithKey();
    void generatedWithoutKeyAndNulls();
    void insertAndDelete();
    void quotedNamesInDml();
    void updateFoundNoRowsKeepsEdit();
    void dmlRefreshReturning();
    void customUpdateSql();
    void checkMode_data();
    void checkMode();
    void filter_data();
    void filter();
    void badFilterIsAnError();
    void locate();
    void orderByReopens();
    void masterDetail();
    void nonBlockingBreakKeepsRows();
    void nonBlockingFinishesBeforeWait();
    void secondStatementRefused();
    void commitPostsRollbackCancels();
    void changePasswordAfterExpiry();
    void connectionLostRetry();
    void secretsNotEchoed();

private:
    // Declared before the session, so that even without cleanup() the session would be destroyed
    // first, while its server still exists.
    std::unique_ptr<fake::Server> m_server;
    std::unique_ptr<TOraSession> m_session;
    void empTable(int rows = 3);
};

// The order matters: the driver kind is registered and the server published through
// fake::CurrentServer() before Connect() needs either of them.
void TestQuery::init()
{
    RegisterDriver("fake", [] { return std::make_unique<fake::Driver>(); });
    m_server = std::make_unique<fake::Server>();
    fake::CurrentServer() = m_server.get();
    m_session = std::make_unique<TOraSession>();
    m_session->SetDriverKind("fake");
    m_session->SetUsername("scott");
    m_session->SetPassword("tiger");
    m_session->Connect();
}

// Tears down in reverse: the session goes while the server is still there, and the global pointer
// is cleared before the server is freed, so it never dangles.
void TestQuery::cleanup()
{
    m_session.reset();
    fake::CurrentServer() = nullptr;
    m_server.reset();
}

// Scripts the usual employee rows, numbered from 7000. With five rows the salaries are 1000.5,
// NULL, 3001.5, 4002 and 5002.5; several tests count on these values and on the NULL in the second
// row.
void TestQuery::empTable(int rows)
{
    m_server->columns = {fake::Col("EMPNO", OraType::Number, 4, 0, "EMP"), fake::Col("ENAME", OraType::Varchar2, 0, 0, "EMP"),
                         fake::Col("SAL", OraType::Number, 7, 2, "EMP")};
    m_server->rows.clear();
    const char *names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN"};
    // Names repeat after five rows, while the numbers go on rising.
    for (int i = 0; i < rows; ++i)
        m_server->rows.push_back({qlonglong(7000 + i), QString(names[i % 5]), i == 1 ? QVariant() : QVariant(1000.5 * (i + 1))});
}

// The bind that a row sets is the first one in its statement, since bindsReachDriver() checks the
// value at index 0.
void TestQuery::bindsReachDriver_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("setName");
    QTest::addColumn<QStringList>("driverNames");
    // Two spellings of one name make a single bind, which reaches the driver in the spelling that
    // came first.
    QTest::newRow("case-insensitive repeated") << "select * from t where owner = :owner or x = :OWNER" << "OWNER" << QStringList{"owner"};
    QTest::newRow("quoted") << "select * from t where d = :\"OLD_deptno\"" << "OLD_deptno" << QStringList{"OLD_deptno"};
    // A quoted bind can be looked up with or without its quotes; the driver gets the bare name
    // either way.
    QTest::newRow("quoted by quoted name") << "select * from t where d = :\"OLD_deptno\"" << "\"OLD_deptno\"" << QStringList{"OLD_deptno"};
    QTest::newRow("positional names") << "select * from t where a = :1 and b = :2" << "1" << QStringList{"1", "2"};
    QTest::newRow("literal not a bind") << "select ':x' from t where y = :y" << "y" << QStringList{"y"};
}

void TestQuery::bindsReachDriver()
{
    QFETCH(QString, sql);
    QFETCH(QString, setName);
    QFETCH(QStringList, driverNames);
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(sql);
    q.ParamByName(setName)->SetAsString("v");
    q.Open();
    // Opening the query must send one statement, with no separate describe or count run beside it.
    const auto log = m_server->takeLog();
    QCOMPARE(int(log.size()), 1);
    QStringList names;
    for (const BindParam &b : log[0].binds)
        names << b.name;
    QCOMPARE(names, driverNames);
    QCOMPARE(log[0].binds[0].value.toString(), QString("v"));
}

// Output values come from the fake server, which does not run the PL/SQL, so the checks show how
// values travel through the parameters and not what the block would compute.
void TestQuery::positionalNullAndOut()
{
    TOraSQL s;
    s.SetSession(m_session.get());
    s.SetSQLText("begin :res := f(:1, :2); :io := :io + 1; end;");
    // The parameters stand in order of first appearance: res, 1, 2, io. The second :io adds none.
    QCOMPARE(s.Params().Count(), 4);
    s.Params()[0]->SetDirection(ParamDirection::Out);
    s.Params()[1]->SetAsInteger(5);
    s.Params()[2]->SetAsDate(QDate(2020, 1, 2));
    // Clearing drops the value but keeps the type, so the driver still receives a NULL typed as a
    // date.
    s.Params()[2]->Clear();
    s.ParamByName("IO")->SetDirection(ParamDirection::InOut);
    s.ParamByName("io")->SetAsInteger(21);
    s.Execute();
    const auto log = m_server->takeLog();
    QCOMPARE(log[0].binds[1].value.toLongLong(), 5LL);
    QVERIFY(log[0].binds[2].value.isNull());
    QCOMPARE(log[0].binds[2].type, ParamType::Date);
    QCOMPARE(s.ParamByName("res")->AsString(), QString("out:res"));
    // The fake server answers twice the 21 it was sent; the block itself would have given 22.
    QCOMPARE(s.ParamByName("io")->AsInteger(), 42LL);
    QVERIFY(m_session->InTransaction());
    // An unknown name is an error, not a null pointer and not a new parameter.
    QVERIFY_THROWS_EXCEPTION(EOraError, s.ParamByName("nope"));
}

// Follows macros from the SQL text through their values to the final statement, including a bind
// that exists only because a macro's value contains it.
void TestQuery::macrosExpandAndBringBinds()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQL({"select &hint * from \"SCOTT\".\"EMP\" &AsOfTimeStamp T", "where 'x&hint' = 'x' /* &where_type */", "and \"DEPTNO\" &\"DEPTNO\""});
    // The names inside the string literal and the comment are not macros, which leaves hint,
    // AsOfTimeStamp and the quoted one.
    QCOMPARE(q.Macros().Count(), 3);
    q.MacroByName("HINT")->SetValue("/*+RULE*/");
    q.MacroByName("asoftimestamp")->SetValue("");
    // This value brings in a bind, so it must be set before ParamByName() below can find DEPTNO.
    q.MacroByName("\"DEPTNO\"")->SetValue(" = :\"DEPTNO\"");
    q.ParamByName("DEPTNO")->SetAsInteger(10);
    q.Open();
    const auto log = m_server->takeLog();
    // Only the macro itself is replaced. The spaces on both sides of an empty one stay, hence the
    // double space before T.
    QCOMPARE(log[0].sql, QString("select /*+RULE*/ * from \"SCOTT\".\"EMP\"  T\nwhere 'x&hint' = 'x' /* &where_type */\nand \"DEPTNO\"  = :\"DEPTNO\""));
    QCOMPARE(log[0].binds.size(), size_t(1));
    QCOMPARE(log[0].binds[0].value.toLongLong(), 10LL);
    q.Close();
    q.MacroByName("\"DEPTNO\"")->SetValue(" IS NULL ");
    // With the new value the bind is gone from the expanded text, and its parameter goes with it.
    QCOMPARE(q.Params().Count(), 0);
    // An inactive macro expands to nothing but keeps its place, so two spaces remain after select.
    q.MacroByName("hint")->SetActive(false);
    QVERIFY(q.FinalSQL().startsWith("select  *"));
}

// The server sees the expanded text, but the error position has to fit the text the user typed.
// Here SYNTAX_ERROR starts at 18 in the typed text and at 29 in the expanded one, because the 5
// characters of &cols became 16.
void TestQuery::prepareErrorOffsetMapsThroughMacros()
{
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select &cols from SYNTAX_ERROR");
    q.MacroByName("cols")->SetValue("a, b, c, d, e, f");
    try {
        q.Prepare();
        QFAIL("prepare must fail");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 900);
        QCOMPARE(e.ErrorOffset(), q.SQLText().indexOf("SYNTAX_ERROR"));
        QCOMPARE(q.ErrorOffset(), e.ErrorOffset());
    }
    // A failed prepare must not leave the query marked as prepared.
    QVERIFY(!q.Prepared());
}

// Generated rows hold row * 10 + column, both counted from 0. Row 11 by RecNo is therefore index
// 10, and its first column is 100.
void TestQuery::fetchOnDemand()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10), fake::Col("B", OraType::Number, 10)};
    m_server->generatedRows = 55;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a, b from t");
    q.SetFetchRows(10);
    QSignalSpy fetched(&q, &TOraDataSet::RowsFetched);
    q.Open();
    QCOMPARE(q.RecordCount(), 10);
    QCOMPARE(q.FieldByName("b")->AsInteger(), 1LL);
    // Ten steps from the first row lead to row 11, one past the first block, which forces a second
    // fetch of 10.
    for (int i = 0; i < 10; ++i)
        q.Next();
    QCOMPARE(q.RecNo(), 11);
    QCOMPARE(q.RecordCount(), 20);
    QCOMPARE(q.FieldByName("A")->AsInteger(), 100LL);
    QVERIFY(!q.FetchedAll());
    q.Last();
    QCOMPARE(q.RecordCount(), 55);
    QVERIFY(q.Eof());
    QVERIFY(q.FetchedAll());
    // Stepping on at the end must neither fail nor move the record number.
    q.Next();
    QVERIFY(q.Eof());
    QCOMPARE(q.RecNo(), 55);
    // Opening, stepping past the block and going to the end each fetched at least once.
    QVERIFY(fetched.count() >= 3);
    q.First();
    QVERIFY(q.Bof());
    // CellValue() counts rows and columns from 0, so this is the last of the 55 rows: 54 * 10 + 1.
    QCOMPARE(q.CellValue(54, 1).toLongLong(), 541LL);
}

void TestQuery::fetchAll()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10)};
    m_server->generatedRows = 5000;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a from t");
    // With this set, Open() itself reads to the end, and the full count is there without any
    // navigation.
    q.SetFetchAll(true);
    q.Open();
    QCOMPARE(q.RecordCount(), 5000);
    QVERIFY(q.FetchedAll());
}

// The row counts cover an empty cursor, a single row, and results that end in a partial block: 7
// rows by 3 come as 3, 3 and 1.
void TestQuery::cursorParamOpens_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fetchSize");
    QTest::addColumn<bool>("nonBlocking");
    QTest::newRow("block, no rows") << "BEGIN OPEN :c FOR SELECT a FROM t; END;" << 0 << 25 << false;
    QTest::newRow("block, one row") << "BEGIN OPEN :c FOR SELECT a FROM t; END;" << 1 << 25 << false;
    // The bind is written :C while the test asks for c, so this row also covers the lookup without
    // regard to case.
    QTest::newRow("block across fetches") << "BEGIN OPEN :C FOR SELECT a FROM t; END;" << 130 << 25 << false;
    QTest::newRow("call") << "CALL get_rows(:c)" << 7 << 3 << false;
    QTest::newRow("non-blocking session") << "BEGIN OPEN :c FOR SELECT a FROM t; END;" << 40 << 10 << true;
}

// A block returns no rows of its own; the query takes its fields and rows from the cursor that the
// block leaves in its output parameter.
void TestQuery::cursorParamOpens()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QFETCH(int, fetchSize);
    QFETCH(bool, nonBlocking);
    m_server->columns = {fake::Col("A", OraType::Number, 10), fake::Col("B", OraType::Number, 10)};
    m_server->generatedRows = rows;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(sql);
    q.SetFetchRows(fetchSize);
    q.SetNonBlocking(nonBlocking);
    TOraParam *c = q.ParamByName("c");
    // Type and direction must be set before Open(), because the SQL text does not say that the
    // bind is a cursor.
    c->SetDataType(ParamType::Cursor);
    c->SetDirection(ParamDirection::Out);
    for (int round = 0; round < 2; ++round) { // opened again, the block runs again
        q.Open();
        // There is no wait between Open() and these checks, so the non-blocking row too must have
        // its cursor open when Open() returns.
        QVERIFY(q.Active());
        QCOMPARE(q.FieldCount(), 2);
        QCOMPARE(q.Fields(1)->FieldName(), QString("B"));
        // A return of 0 means that no rows are left; the fetching is all in the condition.
        while (q.FetchNext(fetchSize) > 0) {
        }
        QCOMPARE(q.RecordCount(), rows);
        // With no rows there is no last cell to look at. For 130 rows the expected value is 129 *
        // 10 + 1 = 1291.
        if (rows > 0)
            QCOMPARE(q.CellValue(rows - 1, 1).toLongLong(), qlonglong(rows - 1) * 10 + 1);
        q.Close();
    }
    int blocks = 0;
    // Counts just the entries whose text is the block itself. Two rounds must give two runs, so
    // fetching may not run the block again.
    for (const fake::Executed &e : m_server->takeLog())
        blocks += e.sql == sql;
    QCOMPARE(blocks, 2);
}

void TestQuery::cursorParamExecuteKeepsCursor()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10)};
    m_server->generatedRows = 3;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("BEGIN OPEN :c FOR SELECT a FROM t; END;");
    TOraParam *c = q.ParamByName("c");
    c->SetDataType(ParamType::Cursor);
    c->SetDirection(ParamDirection::Out);
    // A first open and close makes sure that the earlier use as a data set does not change what
    // Execute() does with the cursor.
    q.Open();
    q.Close();
    // Executed rather than opened, the block leaves an open cursor in its parameter.
    q.Execute();
    QVERIFY(!q.Active());
    // The cursor travels inside the parameter's QVariant as a shared handle type, and the test can
    // fetch from it directly.
    const CursorPtr cursor = q.ParamByName("c")->Value().value<CursorPtr>();
    QVERIFY(cursor);
    RowBlock b;
    // The block has to know its width before the fetch, as the cells are addressed by row and
    // column.
    b.columnCount = 1;
    // Asking for more rows than exist returns the number that was there.
    QCOMPARE(cursor->fetch(b, 10), 3);
    QCOMPARE(b.at(2, 0).toLongLong(), 20LL);
}

// The scripted columns name no table, so the origins have to be worked out from the SQL: alias e
// leads to scott.emp and d to dept, in upper case, and the expression has no origin at all.
void TestQuery::originsFromStatement()
{
    m_server->columns = {fake::Col("EMPNO", OraType::Number, 4), fake::Col("DNAME", OraType::Varchar2), fake::Col("X", OraType::Number)};
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select e.empno, d.dname, e.sal + 1 x from scott.emp e, dept d");
    q.Open();
    QCOMPARE(q.FieldByName("EMPNO")->Origin(), QString("SCOTT.EMP.EMPNO"));
    QCOMPARE(q.FieldByName("DNAME")->Origin(), QString("DEPT.DNAME"));
    QCOMPARE(q.FieldByName("X")->Origin(), QString());
}

// Only the changed column is set, and only the key is compared. The N binds carry new values and
// the O binds old ones, in one running number, so the key after :N1 is :O2.
void TestQuery::generatedUpdateWithKey()
{
    empTable();
    TSmartQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.SetUpdatingTable("scott.emp");
    q.SetKeyFields("EMPNO");
    q.Open();
    // Drops the SELECT from the log, so that what follows holds nothing but the posted statement.
    m_server->takeLog();
    q.Next();
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("KING");
    QCOMPARE(q.State(), TDataSetState::Edit);
    QSignalSpy posted(&q, &TOraDataSet::AfterPost);
    q.Post();
    QCOMPARE(posted.count(), 1);
    const auto log = m_server->takeLog();
    QCOMPARE(int(log.size()), 1);
    QCOMPARE(log[0].sql, QString("UPDATE \"SCOTT\".\"EMP\"\nSET \"ENAME\" = :N1\nWHERE \"EMPNO\" = :O2"));
    QCOMPARE(log[0].binds[0].value.toString(), QString("KING"));
    // The cursor was moved to the second row, whose number is 7001.
    QCOMPARE(log[0].binds[1].value.toLongLong(), 7001LL);
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("KING"));
    // Nothing changed: nothing is sent.
    q.Edit();
    q.Post();
    QVERIFY(m_server->takeLog().empty());
}

// Without key fields all the columns identify the row by their old values. The old salary is NULL
// and = never matches NULL in SQL, so it is tested with IS NULL and takes no bind: three binds for
// four column references.
void TestQuery::generatedWithoutKeyAndNulls()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from scott.emp");
    q.Open();
    q.Next(); // ALLEN has a NULL salary
    q.Edit();
    q.FieldByName("SAL")->SetAsFloat(10.0);
    q.Post();
    const auto log = m_server->takeLog();
    QCOMPARE(log.back().sql, QString("UPDATE \"SCOTT\".\"EMP\"\nSET \"SAL\" = :N1\nWHERE \"EMPNO\" = :O2 AND \"ENAME\" = :O3 AND \"SAL\" IS NULL"));
    QCOMPARE(log.back().binds.size(), size_t(3));
}

void TestQuery::insertAndDelete()
{
    empTable(2);
    // The row id column comes last, and the loop below appends a matching value to each row:
    // AAA7000 and AAA7001.
    m_server->columns.push_back(fake::Col("ROWID", OraType::RowId));
    for (auto &r : m_server->rows)
        r.push_back(QString("AAA%1").arg(r[0].toLongLong()));
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal, rowid from emp");
    q.SetKeyFields("ROWID");
    q.Open();
    QVERIFY(q.FieldByName("ROWID")->ReadOnly());
    QSignalSpy newRec(&q, &TOraDataSet::NewRecord);
    q.Append();
    QCOMPARE(newRec.count(), 1);
    q.FieldByName("EMPNO")->SetAsInteger(9);
    q.FieldByName("ENAME")->SetAsString("NEW");
    q.Post();
    auto log = m_server->takeLog();
    // SAL was not assigned, so it is left out and the database default can apply. The new row id
    // is asked for, because later edits of this row need it as their key.
    QCOMPARE(log.back().sql, QString("INSERT INTO \"EMP\"\n  (\"EMPNO\", \"ENAME\")\nVALUES\n  (:N1, :N2)\nRETURNING ROWID INTO :R1"));
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(q.RecNo(), 3);
    // The fake server's answer for :R1 was written back into the new row.
    QCOMPARE(q.FieldByName("ROWID")->AsString(), QString("out:R1"));
    q.First();
    q.Delete();
    log = m_server->takeLog();
    // ROWID is a pseudocolumn and stands unquoted, unlike the ordinary names.
    QCOMPARE(log.back().sql, QString("DELETE FROM \"EMP\"\nWHERE ROWID = :O1"));
    QCOMPARE(log.back().binds[0].value.toString(), QString("AAA7000"));
    QCOMPARE(q.RecordCount(), 2);
    // After the delete the cursor stands on the row that followed the deleted one.
    QCOMPARE(q.FieldByName("EMPNO")->AsInteger(), 7001LL);
}

// A double quote inside a name must be doubled in generated SQL, or it would end the name early.
// The key field is given in its plain form, as A"B.
void TestQuery::quotedNamesInDml()
{
    m_server->columns = {fake::Col("A\"B", OraType::Varchar2, 0, 0, "T\"X")};
    m_server->rows = {{QString("v")}};
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select \"A\"\"B\" from \"T\"\"X\"");
    q.SetKeyFields("A\"B");
    q.Open();
    q.Edit();
    q.Fields(0)->SetAsString("w");
    q.Post();
    QCOMPARE(m_server->takeLog().back().sql, QString("UPDATE \"T\"\"X\"\nSET \"A\"\"B\" = :N1\nWHERE \"A\"\"B\" = :O2"));
    // Text that is not a table name must be refused before anything is sent, which the empty log
    // below confirms.
    q.SetUpdatingTable("emp; drop table x");
    q.Edit();
    q.Fields(0)->SetAsString("z");
    QVERIFY_THROWS_EXCEPTION(EOraError, q.Post());
    QVERIFY(m_server->takeLog().empty());
}

void TestQuery::updateFoundNoRowsKeepsEdit()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.SetKeyFields("EMPNO");
    q.Open();
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("GONE");
    // The server will now report that the update hit no row, as if the record had gone since it
    // was read.
    m_server->rowsAffected = 0;
    try {
        q.Post();
        QFAIL("post must fail");
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), QString("Update Failed. Found 0 records"));
    }
    // A failed post leaves the edit open with the typed value, so the user can retry or cancel;
    // Cancel() then brings back SMITH.
    QCOMPARE(q.State(), TDataSetState::Edit);
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("GONE"));
    q.Cancel();
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("SMITH"));
}

// With refresh on, the update returns all the columns of the row, so values that the server
// altered show up without another query.
void TestQuery::dmlRefreshReturning()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.SetKeyFields("EMPNO");
    q.SetDMLRefresh(true);
    q.Open();
    q.Edit();
    q.FieldByName("SAL")->SetAsFloat(1.0);
    q.Post();
    const auto log = m_server->takeLog();
    QVERIFY2(log.back().sql.endsWith("RETURNING \"EMPNO\", \"ENAME\", \"SAL\" INTO :R1, :R2, :R3"), qPrintable(log.back().sql));
    // The binds are :N1, :O2 and then the returned ones, so index 2 is :R1.
    QCOMPARE(log.back().binds[2].direction, ParamDirection::Out);
    // ENAME was not edited, yet it now holds what the server returned for :R2.
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("out:R2"));
}

// In a hand-written update a bind named like a field takes its new value, and the prefix OLD_ asks
// for the value before the edit.
void TestQuery::customUpdateSql()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.SQLUpdate = QStringList{"UPDATE emp SET ename = :ENAME", "WHERE ((empno = :\"OLD_EMPNO\") OR (empno IS NULL AND :\"OLD_EMPNO\" IS NULL))",
                              "RETURNING sal INTO :SAL"};
    q.Open();
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("X");
    q.Post();
    const auto log = m_server->takeLog();
    // OLD_EMPNO stands twice in the text but is bound once, which leaves ENAME, OLD_EMPNO and SAL.
    QCOMPARE(log.back().binds.size(), size_t(3));
    QCOMPARE(log.back().binds[0].value.toString(), QString("X"));
    QCOMPARE(log.back().binds[1].name, QString("OLD_EMPNO"));
    QCOMPARE(log.back().binds[1].value.toLongLong(), 7000LL);
    // SAL stands after RETURNING ... INTO, so it is turned into an output, and its result lands in
    // the field.
    QCOMPARE(log.back().binds[2].direction, ParamDirection::Out);
    QCOMPARE(q.FieldByName("SAL")->AsString(), QString("out:SAL"));
}

// The number is how many rows the locking SELECT finds: none means the record is gone, one means
// that its values are compared.
void TestQuery::checkMode_data()
{
    QTest::addColumn<int>("lockRows");
    QTest::addColumn<QString>("error");
    QTest::newRow("row gone") << 0 << "Record was deleted by another user";
    QTest::newRow("row changed") << 1 << "Record was changed by another user";
}

// In check mode a post first locks the row and compares it with what was read, and sends the
// update only if they agree.
void TestQuery::checkMode()
{
    QFETCH(int, lockRows);
    QFETCH(QString, error);
    empTable();
    m_server->columns = {fake::Col("ENAME", OraType::Varchar2, 0, 0, "EMP")};
    m_server->rows = {{QString("SMITH")}};
    m_server->lockRows = lockRows;
    // Differs from the SMITH that the query read, which makes the one-row case count as changed.
    m_server->lockRowValue = QString("SMYTHE");
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select ename from emp");
    q.SetKeyFields("ENAME");
    q.SetCheckMode(true);
    q.Open();
    q.Edit();
    q.Fields(0)->SetAsString("JONES");
    try {
        q.Post();
        QFAIL("post must fail");
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), error);
    }
    const auto log = m_server->takeLog();
    // The lock is the last statement in the log, so no update followed the failed check.
    QVERIFY(log.back().sql.endsWith("FOR UPDATE NOWAIT"));
    m_server->lockRowValue = QString("SMITH");
    m_server->lockRows = 1;
    // The failed post kept the edit, so the same change goes through once the locked row matches
    // again.
    q.Post();
    QVERIFY(m_server->takeLog().back().sql.startsWith("UPDATE"));
}

void TestQuery::filter_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("equal") << "ENAME = 'WARD'" << false << QStringList{"WARD"};
    QTest::newRow("wildcard") << "ENAME = '*AR*'" << false << QStringList{"WARD", "MARTIN"};
    QTest::newRow("like star") << "ename like 'J*'" << false << QStringList{"JONES"};
    // The NULL salary of ALLEN does not compare as greater, so that row drops out along with SMITH
    // at 1000.5.
    QTest::newRow("number") << "SAL > 3000" << false << QStringList{"WARD", "JONES", "MARTIN"};
    QTest::newRow("is null") << "SAL IS NULL" << false << QStringList{"ALLEN"};
    // The parentheses pick SMITH and MARTIN, and NOT then applies to the comparison after it and
    // removes SMITH.
    QTest::newRow("and or parens") << "(EMPNO = 7000 OR EMPNO = 7004) AND NOT ENAME = 'SMITH'" << false << QStringList{"MARTIN"};
    QTest::newRow("in list") << "EMPNO IN (7001, 7003)" << false << QStringList{"ALLEN", "JONES"};
    QTest::newRow("case") << "ENAME = 'ward'" << true << QStringList{"WARD"};
    QTest::newRow("case sensitive") << "ENAME = 'ward'" << false << QStringList{};
    // The doubled quote stands for one, so the value is O'B; no name equals it and all five rows
    // pass.
    QTest::newRow("quote in value") << "ENAME <> 'O''B'" << false << QStringList{"SMITH", "ALLEN", "WARD", "JONES", "MARTIN"};
}

// The filter is set on a query that is already open, and navigation and RecordCount() both see
// just the matching rows until it is switched off.
void TestQuery::filter()
{
    QFETCH(QString, expr);
    QFETCH(bool, caseInsensitive);
    QFETCH(QStringList, names);
    empTable(5);
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.Open();
    q.SetFilterCaseInsensitive(caseInsensitive);
    q.SetFilter(expr);
    q.SetFiltered(true);
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.FieldByName("ENAME")->AsString();
    QCOMPARE(got, names);
    QCOMPARE(q.RecordCount(), int(names.size()));
    q.SetFiltered(false);
    QCOMPARE(q.RecordCount(), 5);
}

void TestQuery::badFilterIsAnError()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.Open();
    // The expression is checked when it is set, not when filtering is turned on. The cases are an
    // open string, an unknown field, a bad operator and an open parenthesis.
    for (const char *bad : {"ENAME = 'x", "NOPE = 1", "ENAME ==", "(EMPNO = 1"})
        QVERIFY_THROWS_EXCEPTION(EOraError, q.SetFilter(QString::fromLatin1(bad)));
    QCOMPARE(q.RecordCount(), 3);
}

// Only the first 25 rows are there at the start, so finding A = 2500 at row 251 means fetching on
// during the search.
void TestQuery::locate()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10), fake::Col("B", OraType::Number, 10)};
    m_server->generatedRows = 300;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a, b from t");
    q.SetFetchRows(25);
    q.Open();
    QVERIFY(q.Locate("A", 2500));
    QCOMPARE(q.RecNo(), 251);
    // The fields are separated by semicolons and paired with the list of values. The match lies
    // before the current row, so the search must not run forward alone.
    QVERIFY(q.Locate("a;b", QVariantList{100, 101}));
    QCOMPARE(q.RecNo(), 11);
    // The second option accepts the beginning of a value: 299 finds 2991 in the last row.
    QVERIFY(q.Locate("B", "299", TLocateOptions{false, true}));
    QCOMPARE(q.FieldByName("A")->AsInteger(), 2990LL);
    // A miss reads to the end but leaves the current row where it was.
    QVERIFY(!q.Locate("A", 7));
    QCOMPARE(q.RecNo(), 300);
}

// The order is read out of the SQL text itself. Changing it on an open query replaces that clause
// and runs the statement again.
void TestQuery::orderByReopens()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select * from emp order by empno");
    q.Open();
    QCOMPARE(q.GetOrderBy(), QString("empno"));
    m_server->takeLog();
    q.SetOrderBy("\"ENAME\" DESC");
    QVERIFY(q.Active());
    QCOMPARE(m_server->takeLog().back().sql, QString("select * from emp order by \"ENAME\" DESC"));
}

// The detail's bind takes its value from the master field of the same name. Moving the master runs
// the detail again, and since the master's rows are already there, that is the only statement in
// the log.
void TestQuery::masterDetail()
{
    empTable();
    // Locals are destroyed in reverse order, so the detail goes first, while its master still
    // exists.
    TOraQuery master, detail;
    master.SetSession(m_session.get());
    detail.SetSession(m_session.get());
    master.SetSQLText("select empno, ename, sal from emp");
    detail.SetSQLText("select * from bonus where empno = :EMPNO");
    detail.SetMasterSource(&master);
    master.Open();
    detail.Open();
    m_server->takeLog();
    master.Next();
    const auto log = m_server->takeLog();
    QCOMPARE(int(log.size()), 1);
    QCOMPARE(log[0].binds[0].value.toLongLong(), 7001LL);
    QCOMPARE(master.DetailDataSets().size(), 1);
}

// A broken run has to end as a failure and still keep the rows that arrived. A million rows in
// blocks of 100 take 10000 fetches, so the run cannot be over before the break.
void TestQuery::nonBlockingBreakKeepsRows()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10)};
    m_server->generatedRows = 1000000;
    m_server->fetchDelayMs = 2;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a from t");
    q.SetNonBlocking(true);
    q.SetFetchAll(true);
    q.SetFetchRows(100);
    QSignalSpy fetched(&q, &TOraDataSet::RowsFetched);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Open();
    QVERIFY(q.Executing());
    QVERIFY(m_session->Executing());
    // Waiting runs the event loop, which delivers the first block to this thread.
    QVERIFY(fetched.wait(5000));
    q.BreakExec();
    // The end may already have been delivered, and wait() looks for a new signal only, so the
    // count is checked first.
    QVERIFY(done.count() == 1 || done.wait(5000));
    QCOMPARE(done.takeFirst().at(0).toBool(), false);
    QVERIFY(q.LastError().has_value());
    // ORA-01013 is Oracle's code for an operation cancelled at the user's request.
    QCOMPARE(q.LastError()->ErrorCode(), 1013);
    QVERIFY(q.RecordCount() > 0);
    QVERIFY(q.RecordCount() < 1000000);
    QVERIFY(q.Active());
    QVERIFY(!m_session->Executing());
    QCOMPARE(q.FieldByName("A")->AsInteger(), 0LL);
    // The session is free again.
    TOraSQL s;
    s.SetSession(m_session.get());
    s.SetSQLText("update t set a = 1");
    s.Execute();
}

void TestQuery::nonBlockingFinishesBeforeWait()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10)};
    m_server->generatedRows = 30;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a from t");
    q.SetNonBlocking(true);
    q.SetFetchRows(10);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Open();
    QThread::msleep(100); // the worker is long done; its end still comes through the event loop
    // msleep() does not run the event loop, so the finished worker must not have been noticed yet.
    QCOMPARE(done.count(), 0);
    QVERIFY(done.wait(5000));
    QCOMPARE(done.takeFirst().at(0).toBool(), true);
    // Without fetch-all, a non-blocking open brings just the first block.
    QCOMPARE(q.RecordCount(), 10);
    q.Last(); // the rest is fetched on demand
    QCOMPARE(q.RecordCount(), 30);
}

// A session runs one statement at a time. While the long fetch goes on, both another statement and
// a commit are refused with an error instead of waiting.
void TestQuery::secondStatementRefused()
{
    m_server->columns = {fake::Col("A", OraType::Number, 10)};
    m_server->generatedRows = 1000000;
    m_server->fetchDelayMs = 5;
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select a from t");
    q.SetNonBlocking(true);
    q.SetFetchAll(true);
    q.Open();
    TOraSQL s;
    s.SetSession(m_session.get());
    s.SetSQLText("update t set a = 1");
    try {
        s.Execute();
        QFAIL("must be refused");
    } catch (const EOraError &e) {
        QVERIFY(e.Message().contains("still running"));
    }
    QVERIFY_THROWS_EXCEPTION(EOraError, m_session->Commit());
    q.Close(); // breaks and waits
    QVERIFY(!q.Executing());
    QVERIFY(!m_session->Executing());
    // Once Close() has returned the session is free, so the same commit no longer throws.
    m_session->Commit();
}

// An open edit belongs to the transaction: Commit() posts it before committing, while Rollback()
// drops it without sending it.
void TestQuery::commitPostsRollbackCancels()
{
    empTable();
    TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText("select empno, ename, sal from emp");
    q.SetKeyFields("EMPNO");
    q.Open();
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("A");
    m_server->takeLog();
    m_session->Commit();
    auto log = m_server->takeLog();
    QCOMPARE(int(log.size()), 2);
    QVERIFY(log[0].sql.startsWith("UPDATE"));
    QCOMPARE(log[1].sql, QString("COMMIT"));
    q.Edit();
    q.FieldByName("ENAME")->SetAsString("B");
    m_session->Rollback();
    log = m_server->takeLog();
    QCOMPARE(log.back().sql, QString("ROLLBACK"));
    QCOMPARE(int(log.size()), 1);
    // The cancelled edit falls back to the value posted earlier, not to the SMITH that was first
    // read.
    QCOMPARE(q.FieldByName("ENAME")->AsString(), QString("A"));
}

// Changing the password has two paths: with no connection, after a refused logon, it also
// connects, and on a live session it changes the password in place.
void TestQuery::changePasswordAfterExpiry()
{
    m_session->Disconnect();
    m_session->SetPassword("expired");
    try {
        m_session->Connect();
        QFAIL("logon must fail");
    } catch (const EOraError &e) {
        // ORA-28001 means that the password has expired.
        QCOMPARE(e.ErrorCode(), 28001);
    }
    QVERIFY(!m_session->Connected());
    m_session->ChangePassword("new");
    QVERIFY(m_session->Connected());
    QCOMPARE(m_session->Password(), QString("new"));
    m_session->ChangePassword("newer");
    QCOMPARE(m_session->Password(), QString("newer"));
    QCOMPARE(m_server->takeLog().back().sql, QString("PASSWORD newer"));
}

// The handler receives the retry mode by reference and decides there what happens next. Here it
// asks to reconnect and run the statement again, so Execute() succeeds in spite of the failure.
void TestQuery::connectionLostRetry()
{
    TConnLostCause seen = TConnLostCause::Unknown;
    m_session->OnConnectionLost = [&](TConnLostCause cause, TRetryMode &mode) {
        seen = cause;
        mode = TRetryMode::ReconnectExecute;
    };
    TOraSQL s;
    s.SetSession(m_session.get());
    s.SetSQLText("update t set a = 1");
    // ORA-03113 reports a broken connection to the server.
    m_server->failNextCode = 3113;
    s.Execute();
    QCOMPARE(seen, TConnLostCause::Execute);
    // One connect came from init(), the other from the retry.
    QCOMPARE(m_server->connects, 2);
    QCOMPARE(int(m_server->takeLog().size()), 2);
    // The handler refers to a local variable, so it may not outlive this test. With no handler,
    // the same failure goes to the caller.
    m_session->OnConnectionLost = nullptr;
    m_server->failNextCode = 3113;
    QVERIFY_THROWS_EXCEPTION(EOraError, s.Execute());
}

// Errors often quote the statement that failed, and this one holds a password. The message, what()
// and the stored last error are checked apart, since each could leak it.
void TestQuery::secretsNotEchoed()
{
    TOraSQL s;
    s.SetSession(m_session.get());
    s.SetSQLText("ALTER USER scott IDENTIFIED BY \"s3cret\"");
    m_server->failNextCode = 1031;
    try {
        s.Execute();
        QFAIL("must fail");
    } catch (const EOraError &e) {
        QVERIFY(!e.Message().contains("s3cret"));
        QVERIFY(!QString::fromUtf8(e.what()).contains("s3cret"));
        // The error must still say what went wrong, so hiding the password may not blank the whole
        // message.
        QVERIFY(e.Message().contains("ORA-01031"));
    }
    QVERIFY(!s.LastError()->Message().contains("s3cret"));
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
