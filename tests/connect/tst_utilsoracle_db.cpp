// The Oracle toolbox on the embedded database: single values and lists on the shared query,
// statements, transactions, key columns, DML text, constraint explanations, schema and version.
#include "connect/UtilsOracle.h"
#include "connect/DictCache.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER HR IDENTIFIED BY hr;
GRANT CONNECT, RESOURCE TO HR;
CREATE TABLE SCOTT.DEPT (
  DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME VARCHAR2(14) NOT NULL CONSTRAINT UK_DNAME UNIQUE,
  LOC VARCHAR2(13)
);
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  SAL NUMBER(7,2) CONSTRAINT CK_EMP_SAL CHECK (SAL > 0),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
CREATE TABLE SCOTT.UK_NULL (A NUMBER CONSTRAINT UK_NULL_A UNIQUE, B VARCHAR2(5));
CREATE TABLE SCOTT.NO_KEY (A NUMBER, B VARCHAR2(5), C CLOB);
CREATE TABLE SCOTT.DOCS (ID NUMBER CONSTRAINT PK_DOCS PRIMARY KEY,
  LONG_COLUMN_NAME_OF_27_CHAR NUMBER, M_BODY CLOB, N_PIC BLOB, "title" VARCHAR2(20));
CREATE TABLE HR.EMP_HIST (ID NUMBER PRIMARY KEY,
  DEPTNO NUMBER(2) CONSTRAINT FK_HIST_DEPT REFERENCES SCOTT.DEPT);
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP;
CREATE OR REPLACE TRIGGER SCOTT.EMP_V_IOU INSTEAD OF UPDATE ON SCOTT.EMP_V FOR EACH ROW
BEGIN
  UPDATE SCOTT.EMP SET ENAME = :NEW.ENAME WHERE EMPNO = :OLD.EMPNO;
END;
/
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES', NULL);
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, 10);
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800.5, 20);
INSERT INTO HR.EMP_HIST VALUES (1, 30);
GRANT SELECT, REFERENCES ON SCOTT.DEPT TO HR;
GRANT SELECT ON HR.EMP_HIST TO SCOTT;
)";

} // namespace

class TestUtilsOracleDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void singleValues();
    void notConnected();
    void nestedUseFails();
    void ownerList();
    void selectedSchema();
    void keyColumns_data();
    void keyColumns();
    void keyColumnsDisabledAndVirtual();
    void transactions();
    void execSqlKeepsLineFeeds();
    void executeDdlPreview();
    void currentSchema();
    void moduleAndClientInfo();
    void constraintErrors_data();
    void constraintErrors();
    void updateSqlTableWithLobs();
    void updateSqlInsteadOfView();
    void duplicateRowsRefused();
    void lobsWrittenOnlyWhenChanged_data();
    void lobsWrittenOnlyWhenChanged();
    void rowChangedBetweenCheckAndWrite();
    void refusedWriteKeepsEarlierWork();
    void writeReachingNoRowUndone_data();
    void writeReachingNoRowUndone();
    void updateSqlFromTableCache();
    void tabbedText();
    void ruleHintAndStatistics();
    void tabStops();
    void nlsSettings_data();
    void nlsSettings();
    void serverVersion_data();
    void serverVersion();

private:
    void updateSqlFromTableCacheSteps();
    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    QStringList FWarnings;
    QList<QPair<QString, QString>> FSaved;
};

void TestUtilsOracleDb::initTestCase()
{
    FDir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(QStringLiteral("UTILDB"), QString::fromUtf8(kScript));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    FSession = std::make_unique<oda::TOraSession>();
    FSession->SetDriverKind(QStringLiteral("embedded"));
    FSession->SetServer(QStringLiteral("UTILDB"));
    FSession->SetUsername(QStringLiteral("SCOTT"));
    FSession->SetPassword(QStringLiteral("tiger"));
    FSession->Connect();
    FTemp = std::make_unique<oda::TOraQuery>();
    FTemp->SetSession(FSession.get());
}

void TestUtilsOracleDb::cleanupTestCase()
{
    UtilsOracleContext() = {};
    FTemp.reset();
    FSession.reset();
}

void TestUtilsOracleDb::init()
{
    ServerVersion = ParseServerVersion(FSession->ServerVersion());
    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    c.ShowWarning = [this](const QString &w) { FWarnings << w; };
    c.SaveConnectionProperty = [this](const QString &t, const QString &v) { FSaved.append({t, v}); };
    FWarnings.clear();
    FSaved.clear();
}

void TestUtilsOracleDb::cleanup()
{
    if (FSession->Connected())
        FSession->Rollback();
    FTemp->Close();
}

void TestUtilsOracleDb::singleValues()
{
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT DNAME FROM DEPT WHERE DEPTNO = :1"), QStringLiteral("10")),
             QStringLiteral("ACCOUNTING"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT DNAME FROM DEPT WHERE DEPTNO = 99")), QString());
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT SAL FROM EMP WHERE EMPNO = 7369"), QString(), QStringLiteral("0.000")),
             QStringLiteral("800.500"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT SAL FROM EMP WHERE EMPNO = 7369")), QStringLiteral("800.5"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT LOC FROM DEPT WHERE DEPTNO = 30")), QString());
    QCOMPARE(SelectSingleValueWithParams(QStringLiteral("SELECT ENAME FROM EMP WHERE DEPTNO = :1 AND SAL > :2"),
                                         {20, 500}),
             QStringLiteral("SMITH"));
    QCOMPARE(SelectSingleValueAsVariant(QStringLiteral("SELECT LOC FROM DEPT WHERE DEPTNO = 30")), QVariant());
    QCOMPARE(SelectSingleValueAsVariant(QStringLiteral("SELECT SAL FROM EMP WHERE EMPNO = 7369")).toDouble(), 800.5);
    QStringList list{QStringLiteral("stale")};
    FillStringsFromQuery(list, false, QStringLiteral("SELECT DNAME FROM DEPT ORDER BY DEPTNO"));
    QCOMPARE(list, (QStringList{"", "ACCOUNTING", "RESEARCH", "SALES"}));
    FillStringsFromQuery(list, true, QStringLiteral("SELECT DNAME FROM DEPT WHERE 1 = 0"));
    QVERIFY(list.isEmpty());
    QVERIFY(!FTemp->Active());
    // A server error passes to the caller and leaves the shared query usable.
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, SelectSingleValue(QStringLiteral("SELECT NOPE FROM DEPT")));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL")), QStringLiteral("SCOTT"));
    QCOMPARE(GetNlsLengthSemantics(false).isEmpty(), false);
    QCOMPARE(GetInitParameter(QStringLiteral("NO_SUCH_PARAMETER")), QVariant(QString()));
}

void TestUtilsOracleDb::notConnected()
{
    oda::TOraSession idle;
    UtilsOracleContext().OraSession = &idle;
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT 1 FROM DUAL")), QString());
    QVERIFY(!IsInTransaction());
    QCOMPARE(GetInitParameter(QStringLiteral("open_cursors")), QVariant(QString()));
    SetModuleAndAction(QStringLiteral("m"), QStringLiteral("a"));
    SetClientInfo(QStringLiteral("x"));
}

void TestUtilsOracleDb::nestedUseFails()
{
    FTemp->SetSQLText(QStringLiteral("SELECT DEPTNO FROM DEPT"));
    FTemp->Open();
    QVERIFY_THROWS_EXCEPTION(EErrorMessage, SelectSingleValue(QStringLiteral("SELECT 1 FROM DUAL")));
    bool isKey = false;
    QStringList cols;
    QVERIFY_THROWS_EXCEPTION(EErrorMessage, GetKeyColumns(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), cols, isKey));
    // The first user's rows are untouched.
    QVERIFY(FTemp->Active());
    QCOMPARE(FTemp->Fields(0)->AsString(), QStringLiteral("10"));
    FTemp->Close();
}

void TestUtilsOracleDb::ownerList()
{
    QStringList owners;
    FillOwnerList(owners);
    QVERIFY(owners.contains(QStringLiteral("SCOTT")));
    QVERIFY(owners.contains(QStringLiteral("HR")));
    QVERIFY(owners.contains(QStringLiteral("PUBLIC")));
    QCOMPARE(owners.count(QStringLiteral("SCOTT")), 1);
    QStringList sorted = owners;
    sorted.sort();
    QCOMPARE(owners, sorted);
}

void TestUtilsOracleDb::selectedSchema()
{
    QCOMPARE(GetSelectedSchema(), QStringLiteral("SCOTT"));
    UtilsOracleContext().SelectedSchemaText = [] { return QStringLiteral("HR"); };
    QCOMPARE(GetSelectedSchema(), QStringLiteral("HR"));
}

void TestUtilsOracleDb::keyColumns_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("isKey");
    QTest::newRow("primary before unique") << "12.2.0.1.0" << "DEPT" << QStringList{"DEPTNO"} << true;
    QTest::newRow("nullable unique") << "12.2.0.1.0" << "UK_NULL" << QStringList{"A"} << false;
    QTest::newRow("no key, 12") << "12.2.0.1.0" << "NO_KEY" << QStringList{"A", "B"} << false;
    QTest::newRow("no key, 11") << "11.2.0.4.0" << "NO_KEY" << QStringList{"A", "B"} << false;
    QTest::newRow("no key, 10") << "10.2.0.5.0" << "NO_KEY" << QStringList{"A", "B"} << false;
}

void TestUtilsOracleDb::keyColumns()
{
    QFETCH(QString, version);
    QFETCH(QString, table);
    ServerVersion = ParseServerVersion(version);
    QFETCH(bool, isKey);
    QStringList cols{QStringLiteral("stale")};
    bool got = !isKey;
    GetKeyColumns(QStringLiteral("SCOTT"), table, cols, got);
    QTEST(cols, "columns");
    QCOMPARE(got, isKey);
    QVERIFY(!FTemp->Active());
}

void TestUtilsOracleDb::keyColumnsDisabledAndVirtual()
{
    try {
        ExecSql(QStringLiteral("CREATE TABLE DIS_PK (A NUMBER, B VARCHAR2(5), CONSTRAINT PK_DIS PRIMARY KEY (A) DISABLE)"));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(QStringLiteral("disabled constraints: ") + e.Message()));
    }
    QStringList cols;
    bool isKey = true;
    GetKeyColumns(QStringLiteral("SCOTT"), QStringLiteral("DIS_PK"), cols, isKey);
    QCOMPARE(cols, (QStringList{"A", "B"}));
    QVERIFY(!isKey);
    try {
        ExecSql(QStringLiteral("CREATE TABLE VIRT (A NUMBER, B NUMBER GENERATED ALWAYS AS (A * 2) VIRTUAL, C VARCHAR2(5))"));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(QStringLiteral("virtual columns: ") + e.Message()));
    }
    for (const char *version : {"12.2.0.1.0", "11.2.0.4.0"}) {
        ServerVersion = ParseServerVersion(QString::fromLatin1(version));
        GetKeyColumns(QStringLiteral("SCOTT"), QStringLiteral("VIRT"), cols, isKey);
        QCOMPARE(cols, (QStringList{"A", "C"}));
    }
}

void TestUtilsOracleDb::transactions()
{
    try {
        SelectSingleValue(QStringLiteral("select Dbms_transaction.LOCAL_TRANSACTION_ID  from dual"));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(QStringLiteral("DBMS_TRANSACTION.LOCAL_TRANSACTION_ID: ") + e.Message()));
    }
    QVERIFY(!IsInTransaction());
    ExecSql(QStringLiteral("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 30"));
    QVERIFY(IsInTransaction());
    FSession->Commit();
    QVERIFY(!IsInTransaction());
    ExecSql(QStringLiteral("DELETE FROM EMP WHERE EMPNO = 7369"));
    QVERIFY(IsInTransaction());
    FSession->Rollback();
    QVERIFY(!IsInTransaction());
    // Before 8.1.7 without the dictionary views the state cannot be read: treated as open.
    ServerVersion = ParseServerVersion(QStringLiteral("8.1.6"));
    QVERIFY(IsInTransaction());
    ServerVersion = ParseServerVersion(FSession->ServerVersion());
    ExecSql(QStringLiteral("UPDATE DEPT SET LOC = NULL WHERE DEPTNO = 30"));
    QVERIFY(IsInTransaction());
    ExecSql(QStringLiteral("CREATE TABLE TX_DDL (A NUMBER)")); // DDL commits
    QVERIFY(!IsInTransaction());
}

void TestUtilsOracleDb::execSqlKeepsLineFeeds()
{
    int enabled = 0;
    UtilsOracleContext().EnableCommitRollback = [&] { ++enabled; };
    ExecSql(QStringLiteral("UPDATE DEPT SET LOC = 'Y' -- only one row\r\nWHERE DEPTNO = 30"));
    QCOMPARE(FSession->SQL()->RowsAffected(), 1);
    QCOMPARE(enabled, 1);
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, ExecSql(QStringLiteral("UPDATE NOPE SET A = 1")));
    QCOMPARE(enabled, 2);
}

void TestUtilsOracleDb::executeDdlPreview()
{
    TUtilsOracleContext &c = UtilsOracleContext();
    QStringList shown;
    bool answer = false;
    c.ShowSqlPreview = [&](QString &sql) {
        shown << sql;
        return answer;
    };
    // No: nothing runs, the action ends silently.
    QVERIFY_THROWS_EXCEPTION(EAbort, ExecuteDdl(QStringLiteral("CREATE TABLE PV1 (A NUMBER)")));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'PV1'")),
             QStringLiteral("0"));
    // Yes runs the text as edited.
    c.ShowSqlPreview = [&](QString &sql) {
        shown << sql;
        sql = QStringLiteral("CREATE TABLE PV2 (A NUMBER)  \n");
        return true;
    };
    QVERIFY(ExecuteDdl(QStringLiteral("CREATE TABLE PV1 (A NUMBER)")));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'PV2'")),
             QStringLiteral("1"));
    // A password is never shown.
    const int before = int(shown.size());
    QVERIFY(!ExecuteDdl(QStringLiteral("ALTER USER SCOTT identified\n  by tiger REPLACE tiger")));
    QCOMPARE(shown.size(), before);
    // Preview switched off.
    c.SqlPreview = [] { return false; };
    QVERIFY(!ExecuteDdl(QStringLiteral("DROP TABLE PV2")));
    QCOMPARE(shown.size(), before);
}

void TestUtilsOracleDb::currentSchema()
{
    UtilsOracleContext().CurrentSchema = [] { return QStringLiteral("HR"); };
    SetCurrentSchema(true);
    QCOMPARE(FSaved, (QList<QPair<QString, QString>>{{QStringLiteral("current_schema"), QStringLiteral("HR")}}));
    // Names now resolve in HR, which has no DEPT of its own.
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, SelectSingleValue(QStringLiteral("SELECT count(*) FROM DEPT")));
    SetCurrentSchema(false);
    QCOMPARE(FSaved.last().second, QStringLiteral("SCOTT"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM DEPT")), QStringLiteral("3"));
    // "PUBLIC" is no schema to work in.
    UtilsOracleContext().CurrentSchema = [] { return QStringLiteral("PUBLIC"); };
    SetCurrentSchema(true);
    QCOMPARE(FSaved.last().second, QStringLiteral("SCOTT"));
    // A name with a double quote is refused loudly instead of being skipped.
    UtilsOracleContext().CurrentSchema = [] { return QStringLiteral("A\"B"); };
    QVERIFY_THROWS_EXCEPTION(EErrorMessage, SetCurrentSchema(true));
}

void TestUtilsOracleDb::moduleAndClientInfo()
{
    QStringList errors;
    UtilsOracleContext().ShowException = [&](const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    SetModuleAndAction(QStringLiteral("Vorn Free 12"), QStringLiteral("Connect"));
    SetModuleAndAction(QString(), QStringLiteral("SQL"));
    SetClientInfo(QStringLiteral("test"));
    if (!errors.isEmpty())
        QFAIL(qPrintable(QStringLiteral("DBMS_APPLICATION_INFO: ") + errors.first()));
    const QString module = SelectSingleValue(
        QStringLiteral("SELECT MODULE FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')"));
    QCOMPARE(module, QStringLiteral("Vorn Free 12"));
}

void TestUtilsOracleDb::constraintErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("explanation");
    QTest::newRow("check") << "INSERT INTO EMP VALUES (1, 'X', -1, 10)" << 2290 << "CHECK (SAL > 0)";
    QTest::newRow("parent") << "INSERT INTO EMP VALUES (2, 'X', 1, 99)" << 2291 << "(Parent table: DEPT)";
    QTest::newRow("child same schema") << "DELETE FROM DEPT WHERE DEPTNO = 10" << 2292 << "(Child table: EMP)";
    QTest::newRow("child other schema") << "DELETE FROM DEPT WHERE DEPTNO = 30" << 2292 << "(Child table: EMP_HIST)";
    QTest::newRow("not null untouched") << "INSERT INTO DEPT (DEPTNO) VALUES (50)" << 1400 << "";
}

void TestUtilsOracleDb::constraintErrors()
{
    QFETCH(QString, sql);
    QFETCH(int, code);
    QFETCH(QString, explanation);
    try {
        ExecSql(sql);
        QFAIL("the statement did not fail");
    } catch (oda::EOraError &e) {
        QCOMPARE(e.ErrorCode(), code);
        const QString before = e.Message();
        ExplainConstraintError(e);
        if (explanation.isEmpty())
            QCOMPARE(e.Message(), before);
        else
            QCOMPARE(e.Message(), before + QStringLiteral("\r\n") + explanation);
    }
}

void TestUtilsOracleDb::updateSqlTableWithLobs()
{
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetDMLRefresh(false);
    QStringList readOnly{QStringLiteral("stale")};
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("DOCS"), q, false, readOnly);
    QVERIFY(readOnly.isEmpty());
    const QString cond = QStringLiteral("((ID = :OLD_ID) OR (ID IS NULL AND :OLD_ID IS NULL))");
    const QString condTitle =
        QStringLiteral("((\"title\" = :\"OLD_title\") OR (\"title\" IS NULL AND :\"OLD_title\" IS NULL))");
    QCOMPARE(q.SQLInsert, (QStringList{"INSERT INTO SCOTT.DOCS (", "  ID", ",   LONG_COLUMN_NAME_OF_27_CHAR", ",   M_BODY",
                                       ",   N_PIC", ",   \"title\"", ") VALUES (", "  :ID", ",   :LONG_COLUMN_NAME_OF_27_CHAR",
                                       ",   :M_BODY", ",   :N_PIC", ",   :\"title\"", ")"}));
    // The 27-character column stays out of the conditions.
    // LOBs get no SET line of their own: each write adds the ones its record changed.
    QCOMPARE(q.SQLUpdate, (QStringList{"UPDATE SCOTT.DOCS SET", "  ID = :ID",
                                       ",   LONG_COLUMN_NAME_OF_27_CHAR = :LONG_COLUMN_NAME_OF_27_CHAR",
                                       ",   \"title\" = :\"title\"", "WHERE " + cond, "AND " + condTitle}));
    QCOMPARE(q.SQLDelete, (QStringList{"DELETE FROM SCOTT.DOCS", "WHERE " + cond, "AND " + condTitle}));
    q.SetDMLRefresh(true);
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("DOCS"), q, false, readOnly);
    const QStringList refresh{"RETURNING ID, LONG_COLUMN_NAME_OF_27_CHAR, M_BODY, N_PIC, \"title\"",
                              "INTO :ID, :LONG_COLUMN_NAME_OF_27_CHAR, :M_BODY, :N_PIC, :\"title\""};
    QCOMPARE(q.SQLInsert.mid(q.SQLInsert.size() - 2), refresh);
    QCOMPARE(q.SQLUpdate.mid(q.SQLUpdate.size() - 2), refresh);
    QCOMPARE(q.SQLDelete.size(), 3);
    // A table of LOB and LONG columns only has nothing to compare: UPDATE and DELETE are left to the query.
    ExecSql(QStringLiteral("CREATE TABLE LOBS_ONLY (B CLOB, C BLOB)"));
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("LOBS_ONLY"), q, false, readOnly);
    QVERIFY(q.SQLUpdate.isEmpty());
    QVERIFY(q.SQLDelete.isEmpty());
    QCOMPARE(q.SQLInsert.first(), QStringLiteral("INSERT INTO SCOTT.LOBS_ONLY ("));
    QCOMPARE(q.SQLInsert.last(), QStringLiteral("INTO :B, :C"));
}

void TestUtilsOracleDb::updateSqlInsteadOfView()
{
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    QStringList readOnly;
    try {
        BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"), q, true, readOnly);
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(QStringLiteral("ALL_TRIGGER_COLS: ") + e.Message()));
    }
    // The trigger only reads ENAME as a new value; the other columns cannot be written.
    QCOMPARE(readOnly, (QStringList{"EMPNO", "DEPTNO"}));
    QCOMPARE(q.SQLUpdate, (QStringList{"UPDATE SCOTT.EMP_V SET", "  ENAME = :ENAME",
                                       "WHERE ((ENAME = :OLD_ENAME) OR (ENAME IS NULL AND :OLD_ENAME IS NULL))"}));
    QCOMPARE(q.SQLDelete.size(), 4);
}

void TestUtilsOracleDb::duplicateRowsRefused()
{
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (1, 'x')"));
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (1, 'x')"));
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (2, NULL)"));
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT A, B FROM SCOTT.NO_KEY ORDER BY A"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.NO_KEY"));
    QStringList readOnly;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("NO_KEY"), q, false, readOnly);
    q.Open();
    // One of two equal rows: the change would reach both.
    q.Edit();
    q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("y"));
    try {
        q.Post();
        QFAIL("the update of a duplicated row was sent");
    } catch (const EErrorMessage &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("2 rows")), qPrintable(e.Message()));
    }
    q.Cancel();
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE B = 'y'")), QStringLiteral("0"));
    // A row of its own (with a NULL among its values) is changed as usual.
    q.Last();
    q.Edit();
    q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("z"));
    q.Post();
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 2 AND B = 'z'")), QStringLiteral("1"));
    q.First();
    QVERIFY_THROWS_EXCEPTION(EErrorMessage, q.Delete());
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY")), QStringLiteral("3"));
}

void TestUtilsOracleDb::lobsWrittenOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("edit"); // the field the edit changes
    QTest::addColumn<QStringList>("setLines");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("pic");
    QTest::addColumn<QString>("title");
    const QStringList plain{"  ID = :ID", ",   LONG_COLUMN_NAME_OF_27_CHAR = :LONG_COLUMN_NAME_OF_27_CHAR"};
    const QString body = QStringLiteral("first body ").repeated(500);
    const QByteArray pic("\x00\x01\xFF picture", 12);
    QTest::newRow("plain column") << "title" << (plain + QStringList{",   \"title\" = :\"title\""}) << body << pic << "new";
    QTest::newRow("clob") << "M_BODY"
                          << (plain + QStringList{",   M_BODY = :M_BODY", ",   \"title\" = :\"title\""})
                          << QStringLiteral("second body") << pic << "old";
    QTest::newRow("blob") << "N_PIC" << (plain + QStringList{",   N_PIC = :N_PIC", ",   \"title\" = :\"title\""})
                          << body << QByteArray("\x7F new", 5) << "old";
    QTest::newRow("clob emptied") << "M_BODY-null"
                                  << (plain + QStringList{",   M_BODY = :M_BODY", ",   \"title\" = :\"title\""})
                                  << QString() << pic << "old";
}

void TestUtilsOracleDb::lobsWrittenOnlyWhenChanged()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, setLines);
    const QString oldBody = QStringLiteral("first body ").repeated(500);
    const QByteArray oldPic("\x00\x01\xFF picture", 12);
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT * FROM SCOTT.DOCS WHERE ID = 1"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.DOCS"));
    QStringList sent;
    q.OnBeforeUpdateExecute = [&](oda::StatementKind, std::vector<oda::BindParam> &binds) {
        for (const oda::BindParam &b : binds)
            sent << b.name;
    };
    QStringList readOnly;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("DOCS"), q, false, readOnly);
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    q.FieldByName(QStringLiteral("M_BODY"))->SetAsString(oldBody);
    q.FieldByName(QStringLiteral("N_PIC"))->SetAsBytes(oldPic);
    q.FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("old"));
    q.Post();
    q.Close();
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    sent.clear();
    q.Edit();
    if (edit == QLatin1String("title"))
        q.FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("new"));
    else if (edit == QLatin1String("M_BODY"))
        q.FieldByName(QStringLiteral("M_BODY"))->SetAsString(QStringLiteral("second body"));
    else if (edit == QLatin1String("N_PIC"))
        q.FieldByName(QStringLiteral("N_PIC"))->SetAsBytes(QByteArray("\x7F new", 5));
    else
        q.FieldByName(QStringLiteral("M_BODY"))->Clear();
    q.Post();
    const QString cond = QStringLiteral("((ID = :OLD_ID) OR (ID IS NULL AND :OLD_ID IS NULL))");
    const QString condTitle =
        QStringLiteral("((\"title\" = :\"OLD_title\") OR (\"title\" IS NULL AND :\"OLD_title\" IS NULL))");
    const QStringList expected = QStringList{"UPDATE SCOTT.DOCS SET"} + setLines
                                 + QStringList{"WHERE " + cond, "AND " + condTitle, "AND ROWID = :VORN_ROWID"};
    QCOMPARE(q.SQLUpdate, expected);
    QCOMPARE(sent.contains(QStringLiteral("M_BODY"), Qt::CaseInsensitive), edit.startsWith(QLatin1String("M_BODY")));
    QCOMPARE(sent.contains(QStringLiteral("N_PIC"), Qt::CaseInsensitive), edit == QLatin1String("N_PIC"));

    oda::TOraQuery check;
    check.SetSession(FSession.get());
    check.SetSQLText(QStringLiteral("SELECT M_BODY, N_PIC, \"title\" FROM SCOTT.DOCS WHERE ID = 1"));
    check.Open();
    QCOMPARE(check.RecordCount(), 1);
    QTEST(check.Fields(0)->AsString(), "body");
    QTEST(check.Fields(1)->AsBytes(), "pic");
    QTEST(check.Fields(2)->AsString(), "title");
}

void TestUtilsOracleDb::rowChangedBetweenCheckAndWrite()
{
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (5, 'p')"));
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (6, 'q')"));
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT A, B FROM SCOTT.NO_KEY WHERE A IN (5, 6) ORDER BY A"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.NO_KEY"));
    // After the check, and before the statement runs, a twin of the edited row appears: the
    // statement must still reach only the row that was checked.
    bool twin = true;
    q.OnBeforeUpdateExecute = [&](oda::StatementKind, std::vector<oda::BindParam> &) {
        if (twin)
            ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (5, 'p')"));
    };
    QStringList readOnly;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("NO_KEY"), q, false, readOnly);
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("chg"));
    q.Post();
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 5 AND B = 'chg'")),
             QStringLiteral("1"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 5 AND B = 'p'")),
             QStringLiteral("1"));
    // The same for a delete: only the checked row goes.
    q.Next();
    q.Delete();
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 6")), QStringLiteral("0"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 5")), QStringLiteral("3"));
    twin = false;
}

void TestUtilsOracleDb::refusedWriteKeepsEarlierWork()
{
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (7, 'd')"));
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (7, 'd')"));
    ExecSql(QStringLiteral("UPDATE DEPT SET LOC = 'BOSTON' WHERE DEPTNO = 30")); // earlier, uncommitted work
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT A, B FROM SCOTT.NO_KEY WHERE A = 7"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.NO_KEY"));
    QStringList readOnly;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("NO_KEY"), q, false, readOnly);
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("e"));
    QVERIFY_THROWS_EXCEPTION(EErrorMessage, q.Post());
    // Nothing typed is lost, nothing of the table changed, and the transaction's earlier work stays.
    QCOMPARE(q.State(), oda::TDataSetState::Edit);
    QCOMPARE(q.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("e"));
    q.Cancel();
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 7 AND B = 'd'")), QStringLiteral("2"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT LOC FROM DEPT WHERE DEPTNO = 30")), QStringLiteral("BOSTON"));
    QVERIFY(IsInTransaction());
}

void TestUtilsOracleDb::writeReachingNoRowUndone_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<int>("kind");
    QTest::newRow("update") << true << int(oda::StatementKind::Update);
    QTest::newRow("delete") << false << int(oda::StatementKind::Delete);
}

void TestUtilsOracleDb::writeReachingNoRowUndone()
{
    QFETCH(bool, update);
    ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (8, 'e')"));
    ExecSql(QStringLiteral("UPDATE DEPT SET LOC = 'BOSTON' WHERE DEPTNO = 30")); // earlier, uncommitted work
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT A, B FROM SCOTT.NO_KEY WHERE A = 8"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.NO_KEY"));
    // After the check passed: work inside the savepoint, and an old value that no row holds, so
    // the statement itself reaches no row.
    q.OnBeforeUpdateExecute = [&](oda::StatementKind, std::vector<oda::BindParam> &binds) {
        ExecSql(QStringLiteral("INSERT INTO NO_KEY (A, B) VALUES (9, 'm')"));
        for (oda::BindParam &b : binds)
            if (b.name.compare(QStringLiteral("OLD_B"), Qt::CaseInsensitive) == 0)
                b.value = QStringLiteral("zz");
    };
    QList<QPair<int, qint64>> after;
    q.OnAfterUpdateExecute = [&](oda::StatementKind kind, qint64 rows) { after.append({int(kind), rows}); };
    QStringList readOnly;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("NO_KEY"), q, false, readOnly);
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    if (update) {
        q.Edit();
        q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("f"));
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, q.Post());
        QCOMPARE(q.State(), oda::TDataSetState::Edit);
        QCOMPARE(q.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("f"));
        q.Cancel();
    } else {
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, q.Delete());
        QCOMPARE(q.RecordCount(), 1);
    }
    // Refused before the caller's hook: the zero-row error did not come either.
    QVERIFY(after.isEmpty());
    // The work after the savepoint is gone, the row is as it was, earlier work stays.
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 9")), QStringLiteral("0"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 8 AND B = 'e'")), QStringLiteral("1"));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT LOC FROM DEPT WHERE DEPTNO = 30")), QStringLiteral("BOSTON"));
    QVERIFY(IsInTransaction());
    // A write that reaches its one row goes through and reaches the caller's hook.
    q.OnBeforeUpdateExecute = {};
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("NO_KEY"), q, false, readOnly);
    q.Close();
    q.Open();
    if (update) {
        q.Edit();
        q.FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("f"));
        q.Post();
    } else {
        q.Delete();
    }
    QCOMPARE(after.size(), 1);
    QTEST(after.at(0).first, "kind");
    QCOMPARE(after.at(0).second, qint64(1));
    QCOMPARE(SelectSingleValue(QStringLiteral("SELECT count(*) FROM NO_KEY WHERE A = 8")), QString::fromLatin1(update ? "1" : "0"));
}

void TestUtilsOracleDb::updateSqlFromTableCache()
{
    try {
        updateSqlFromTableCacheSteps();
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TestUtilsOracleDb::updateSqlFromTableCacheSteps()
{
    // The cache entry's INSTEAD OF flag chooses the column query; a view is never locked by ROWID.
    TTableCache table(QStringLiteral("SCOTT"), QStringLiteral("DOCS"));
    QVERIFY(!table.IsView());
    oda::TOraQuery fromCache, fromFlag;
    fromCache.SetSession(FSession.get());
    fromFlag.SetSession(FSession.get());
    QStringList ro1, ro2;
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("DOCS"), fromCache, table, ro1);
    BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("DOCS"), fromFlag, false, ro2);
    QCOMPARE(fromCache.SQLInsert, fromFlag.SQLInsert);
    QCOMPARE(fromCache.SQLUpdate, fromFlag.SQLUpdate);
    QCOMPARE(fromCache.SQLDelete, fromFlag.SQLDelete);
    QCOMPARE(ro1, ro2);
    TTableCache view(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"));
    QVERIFY(view.IsView());
    QCOMPARE(view.HasInsteadOfTriggers(), true);
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP_V WHERE EMPNO = 7839"));
    q.SetUpdatingTable(QStringLiteral("SCOTT.EMP_V"));
    QStringList ro;
    try {
        BuildUpdateSql(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"), q, view, ro);
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(QStringLiteral("ALL_TRIGGER_COLS: ") + e.Message()));
    }
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("ENAME"))->SetAsString(QStringLiteral("KONG"));
    bool written = true;
    try {
        q.Post();
    } catch (const oda::EOraError &) {
        written = false; // the embedded database runs no INSTEAD OF trigger; the text is what counts
        q.Cancel();
    }
    const QStringList expected{"UPDATE SCOTT.EMP_V SET", "  ENAME = :ENAME",
                               "WHERE ((ENAME = :OLD_ENAME) OR (ENAME IS NULL AND :OLD_ENAME IS NULL))"};
    QCOMPARE(q.SQLUpdate, expected);
    if (written)
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT ENAME FROM EMP WHERE EMPNO = 7839")), QStringLiteral("KONG"));
}

void TestUtilsOracleDb::tabbedText()
{
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO"));
    q.Open();
    q.Fields(1)->SetVisible(false);
    QStringList lines;
    DataSetToTabbedText(q, lines);
    QCOMPARE(lines, (QStringList{"DEPTNO\tLOC", "10\tNEW YORK", "20\tDALLAS", "30\t"}));
    QVERIFY(q.Eof());
    oda::TOraQuery empty;
    empty.SetSession(FSession.get());
    empty.SetSQLText(QStringLiteral("SELECT DEPTNO, DNAME FROM DEPT WHERE 1 = 0"));
    empty.Open();
    DataSetToTabbedText(empty, lines);
    QCOMPARE(lines, (QStringList{"DEPTNO\tDNAME"}));
}

void TestUtilsOracleDb::serverVersion_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warned");
    QTest::newRow("12.2 inside the range") << "12.2.0.1.0" << "12.2.0.1.0" << false;
    QTest::newRow("11.2 inside the range") << "11.2.0.4.0" << "11.2.0.4.0" << false;
    QTest::newRow("10.2 known bug version") << "10.2.0.4.0" << "10.2.0.4.0" << false;
    QTest::newRow("18 above the range") << "18.3.0.0.0" << "18.3.0.0.0" << true;
    QTest::newRow("7.3.3 below the range") << "7.3.3.0.0" << "7.3.3.0.0" << true;
}

void TestUtilsOracleDb::serverVersion()
{
    QFETCH(QString, reported);
    oda::embedded::SetServerVersion(QStringLiteral("UTILDB"), reported);
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("UTILDB"));
    session.SetUsername(QStringLiteral("SCOTT"));
    session.SetPassword(QStringLiteral("tiger"));
    struct Restore
    {
        ~Restore() { oda::embedded::SetServerVersion(QStringLiteral("UTILDB"), QStringLiteral("12.2.0.1.0")); }
    } restore;
    session.Connect();
    const TServerVersion v = CheckServerVersion(session, MinServerVersion, MaxServerVersion);
    QTEST(VersionToString(v, 5), "shown");
    QFETCH(bool, warned);
    QCOMPARE(FWarnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(FWarnings.first().contains(reported), qPrintable(FWarnings.first()));
    // A narrower range warns about a version above it.
    FWarnings.clear();
    CheckServerVersion(session, MinServerVersion, TServerVersion{9, 2, 0, 0, 0});
    QCOMPARE(FWarnings.size(), warned || v.Major > 9 ? 1 : 0);
}

void TestUtilsOracleDb::ruleHintAndStatistics()
{
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT &HINT count(*) FROM DEPT"));
    bool rule = true;
    UtilsOracleContext().UseRuleHint = [&] { return rule; };
    SetRuleHintMacro(q);
    QCOMPARE(q.MacroByName(QStringLiteral("HINT"))->Value(), QStringLiteral("/*+RULE*/"));
    rule = false;
    SetRuleHintMacro(q);
    QCOMPARE(q.MacroByName(QStringLiteral("HINT"))->Value(), QString());
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("3"));
    // No dictionary table of the fixture was ever analysed: the statistics are not fresh.
    QVERIFY(!DictionaryStatisticsAreFresh());
}

void TestUtilsOracleDb::tabStops()
{
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(QStringLiteral("SELECT DEPTNO, DNAME, LOC FROM DEPT ORDER BY DEPTNO"));
    q.Open();
    q.Fields(1)->SetVisible(false);
    QPlainTextEdit view;
    QStringList lines;
    DataSetToTabbedText(q, lines, &view);
    const QList<QTextOption::Tab> tabs = view.document()->defaultTextOption().tabs();
    QCOMPARE(tabs.size(), 3);
    const qreal w = view.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // DEPTNO is 6 wide, the hidden DNAME adds nothing, LOC grows to "NEW YORK".
    QCOMPARE(tabs[0].position, 7 * w);
    QCOMPARE(tabs[1].position, 7 * w);
    QCOMPARE(tabs[2].position, (7 + 9) * w);
}

void TestUtilsOracleDb::nlsSettings_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("format"); // display format given to every date and timestamp field
    QTest::addColumn<QStringList>("lines");
    const QString us = QStringLiteral("M/d/yyyy h:mm:ss AMPM");
    QTest::newRow("text only") << "SELECT DNAME FROM DEPT" << "" << QStringList{};
    QTest::newRow("decimals") << "SELECT SAL FROM EMP" << "" << QStringList{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';"};
    QTest::newRow("date us") << "SELECT SYSDATE D FROM DUAL" << us
                             << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'MM/DD/YYYY HH:MI:SS AM';"};
    QTest::newRow("date slashes") << "SELECT SYSDATE D FROM DUAL" << "dd/MM/yyyy hh:mm:ss"
                                  << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY HH24:MI:SS';"};
    QTest::newRow("date other") << "SELECT SYSDATE D FROM DUAL" << "yyyy-MM-dd"
                                << QStringList{"-- ALTER SESSION SET NLS_DATE_FORMAT = 'MM/DD/YYYY HH:MI:SS AM';",
                                               "-- ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY HH24:MI:SS';"};
    // A timestamp's display pattern is written as the Oracle format model it stands for.
    QTest::newRow("timestamp with format") << "SELECT CAST(SYSDATE AS TIMESTAMP) T FROM DUAL" << "dd.MM.yyyy hh:mm:ss.zzz"
                                           << QStringList{"ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD.MM.YYYY HH24:MI:SS.FF3';"};
    QTest::newRow("timestamp, 12 hours and literal") << "SELECT CAST(SYSDATE AS TIMESTAMP) T FROM DUAL"
                                                     << "yyyy-MM-dd'T'h:mm:ss AP"
                                                     << QStringList{"ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD\"T\"HH:MI:SS AM';"};
    QTest::newRow("timestamp, month names") << "SELECT CAST(SYSDATE AS TIMESTAMP) T FROM DUAL" << "d MMM yyyy HH:mm"
                                            << QStringList{"ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD MON YYYY HH24:MI';"};
    // A pattern that has no Oracle form leaves the user the two commented choices.
    QTest::newRow("timestamp, pattern without a model") << "SELECT CAST(SYSDATE AS TIMESTAMP) T FROM DUAL" << "yyy"
                                                        << QStringList{"-- ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'MM/DD/YYYY HH:MI:SSXFF AM';",
                                                                       "-- ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD.MM.YYYY HH24:MI:SSXFF';"};
    QTest::newRow("tz timestamp, date us") << "SELECT SYSDATE D, SYSTIMESTAMP T FROM DUAL" << us
                                           << QStringList{"ALTER SESSION SET NLS_DATE_FORMAT = 'MM/DD/YYYY HH:MI:SS AM';",
                                                          "ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'M/D/YYYY H:MI:SSXFF AM TZR';"};
}

void TestUtilsOracleDb::nlsSettings()
{
    QFETCH(QString, sql);
    QFETCH(QString, format);
    oda::TOraQuery q;
    q.SetSession(FSession.get());
    q.SetSQLText(sql);
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i)->DataType() == oda::TFieldType::DateTime || q.Fields(i)->DataType() == oda::TFieldType::Timestamp)
            q.Fields(i)->SetDisplayFormat(format);
    QStringList lines;
    AddNlsSettingsForDataSet(q, lines);
    QTEST(lines, "lines");
}

QTEST_MAIN(TestUtilsOracleDb)
#include "tst_utilsoracle_db.moc"
