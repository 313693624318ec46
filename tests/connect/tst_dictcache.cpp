// The dictionary cache on the embedded database, with a trace of every statement the session runs:
// what is read when, what invalidates what, the statements per server version and the select list.
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER HR IDENTIFIED BY hr;
GRANT CONNECT, RESOURCE TO HR;
CREATE TABLE SCOTT.DEPT (
  DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME VARCHAR2(14 CHAR) NOT NULL CONSTRAINT UK_DNAME UNIQUE,
  LOC VARCHAR2(13 BYTE) DEFAULT 'NOWHERE',
  BUDGET NUMBER(9,2),
  CREATED DATE DEFAULT SYSDATE
);
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  MGR NUMBER(4) CONSTRAINT FK_EMP_MGR REFERENCES SCOTT.EMP (EMPNO),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
CREATE INDEX SCOTT.EMP_ENAME_IX ON SCOTT.EMP (ENAME);
CREATE TABLE SCOTT.PAIR_PK (X NUMBER, Y NUMBER, CONSTRAINT PK_PAIR PRIMARY KEY (X, Y));
CREATE TABLE SCOTT.LINK (A NUMBER(2), B NUMBER,
  CONSTRAINT FK_LINK_1 FOREIGN KEY (B, A) REFERENCES SCOTT.PAIR_PK (X, Y),
  CONSTRAINT FK_LINK_2 FOREIGN KEY (A) REFERENCES SCOTT.DEPT (DEPTNO) ON DELETE CASCADE);
CREATE TABLE SCOTT.TRANSFER (
  FROM_DEPT NUMBER(2) CONSTRAINT FK_TR_FROM REFERENCES SCOTT.DEPT ON DELETE SET NULL,
  TO_DEPT NUMBER(2) CONSTRAINT FK_TR_TO REFERENCES SCOTT.DEPT);
CREATE TABLE SCOTT.SHAPES (ID NUMBER, GEOM VARCHAR2(10), DOC XMLTYPE, "odd Name" VARCHAR2(5));
CREATE TABLE SCOTT.CALC (ID NUMBER GENERATED ALWAYS AS IDENTITY, A NUMBER,
  TWICE NUMBER GENERATED ALWAYS AS (A * 2) VIRTUAL);
CREATE TABLE SCOTT.FROZEN (ID NUMBER);
ALTER TABLE SCOTT.FROZEN READ ONLY;
CREATE TABLE SCOTT.PROJ (ID NUMBER, DEPTNO NUMBER(2));
CREATE TABLE SCOTT.SIDE (ID NUMBER CONSTRAINT PK_SIDE PRIMARY KEY);
CREATE TABLE HR.EMP_HIST (ID NUMBER PRIMARY KEY,
  DEPTNO NUMBER(2) CONSTRAINT FK_HIST_DEPT REFERENCES SCOTT.DEPT);
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP;
CREATE VIEW SCOTT.EMP_V2 AS SELECT EMPNO, ENAME FROM SCOTT.EMP;
CREATE OR REPLACE TRIGGER SCOTT.EMP_V_IOI INSTEAD OF INSERT ON SCOTT.EMP_V FOR EACH ROW
BEGIN
  INSERT INTO SCOTT.EMP (EMPNO, ENAME) VALUES (:NEW.EMPNO, :NEW.ENAME);
END;
/
CREATE OR REPLACE TRIGGER SCOTT.EMP_V2_IOI INSTEAD OF INSERT ON SCOTT.EMP_V2 FOR EACH ROW
BEGIN
  INSERT INTO SCOTT.EMP (EMPNO, ENAME) VALUES (:NEW.EMPNO, :NEW.ENAME);
END;
/
ALTER TRIGGER SCOTT.EMP_V2_IOI DISABLE;
GRANT SELECT, REFERENCES ON SCOTT.DEPT TO HR;
GRANT SELECT ON HR.EMP_HIST TO SCOTT;
)";

// Every statement the session runs, and text replacements that dress up a column the embedded
// database cannot make (no MDSYS types, default texts stored trimmed, fixed instance semantics).
struct TTrace
{
    QStringList Statements;
    QList<QPair<QString, QString>> Rewrites;
};
TTrace &Trace()
{
    static TTrace t;
    return t;
}

class TTracingStatement : public oda::IStatement
{
public:
    explicit TTracingStatement(std::unique_ptr<oda::IStatement> AInner) : FInner(std::move(AInner)) {}
    void prepare(const QString &sql) override
    {
        FText = sql;
        QString sent = sql;
        for (const auto &r : Trace().Rewrites)
            sent.replace(r.first, r.second);
        FInner->prepare(sent);
    }
    oda::StatementKind kind() const override { return FInner->kind(); }
    QStringList bindNames() const override { return FInner->bindNames(); }
    void execute(std::vector<oda::BindParam> &params) override
    {
        Trace().Statements << FText;
        FInner->execute(params);
    }
    std::vector<oda::ColumnDesc> describe() override { return FInner->describe(); }
    int fetch(oda::RowBlock &out, int maxRows) override { return FInner->fetch(out, maxRows); }
    qint64 rowsAffected() const override { return FInner->rowsAffected(); }
    void close() override { FInner->close(); }
    int warningCode() const override { return FInner->warningCode(); }

private:
    std::unique_ptr<oda::IStatement> FInner;
    QString FText;
};

class TTracingConnection : public oda::IConnection
{
public:
    explicit TTracingConnection(std::unique_ptr<oda::IConnection> AInner) : FInner(std::move(AInner)) {}
    std::unique_ptr<oda::IStatement> createStatement() override
    {
        return std::make_unique<TTracingStatement>(FInner->createStatement());
    }
    void commit() override { FInner->commit(); }
    void rollback() override { FInner->rollback(); }
    void breakExecution() override { FInner->breakExecution(); }
    QString serverVersion() const override { return FInner->serverVersion(); }
    QString serverVersionBanner() const override { return FInner->serverVersionBanner(); }
    oda::LogonInfo logonInfo() const override { return FInner->logonInfo(); }
    void changePassword(const QString &o, const QString &n) override { FInner->changePassword(o, n); }
    bool isAlive() const override { return FInner->isAlive(); }

private:
    std::unique_ptr<oda::IConnection> FInner;
};

class TTracingDriver : public oda::IDriver
{
public:
    QString name() const override { return QStringLiteral("tracing"); }
    std::unique_ptr<oda::IConnection> connect(const oda::ConnectParams &p) override
    {
        return std::make_unique<TTracingConnection>(inner().connect(p));
    }
    std::unique_ptr<oda::IConnection> changePasswordAndConnect(const oda::ConnectParams &p, const QString &n) override
    {
        return std::make_unique<TTracingConnection>(inner().changePasswordAndConnect(p, n));
    }
    QStringList knownServers() const override { return const_cast<TTracingDriver *>(this)->inner().knownServers(); }

private:
    // Made on first use: the driver registry is locked while it creates this driver.
    oda::IDriver &inner()
    {
        if (!FInner)
            FInner = oda::CreateDriver(QStringLiteral("embedded"));
        return *FInner;
    }
    std::unique_ptr<oda::IDriver> FInner;
};

int countContaining(const QStringList &AStatements, const QString &AText)
{
    int n = 0;
    for (const QString &s : AStatements)
        n += s.contains(AText, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}

const QString kColumnQuery = QStringLiteral("SELECT C.COLUMN_ID, C.COLUMN_NAME");
const QString kDdlTimeQuery = QStringLiteral("SELECT LAST_DDL_TIME FROM ALL_OBJECTS");
const QString kFkChangeQuery = QStringLiteral("LAST_CHANGE\nFROM ALL_CONSTRAINTS\nWHERE OWNER = :OWNER\nAND CONSTRAINT_TYPE = 'R'");

} // namespace

class TestDictCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void warmReadAsIsIssuesNothing();
    void alterTableRereadsColumnsOnly();
    void foreignKeyElsewhereInvalidatesMasterAndDetail();
    void unchangedTableUnderAnyDateFormat_data();
    void unchangedTableUnderAnyDateFormat();
    void lowerCaseNamesShareEntry();
    void openSchemaAndForceClear();
    void columnStatementPerVersion_data();
    void columnStatementPerVersion();
    void foreignKeyStatementsPerVersion_data();
    void foreignKeyStatementsPerVersion();
    void columnFlags();
    void lengthDef_data();
    void lengthDef();
    void dataDefault_data();
    void dataDefault();
    void foreignKeyColumns();
    void masterAndDetailTables();
    void selfReferenceInBothLists();
    void keysAndIndexes();
    void readOnlyAndViews_data();
    void readOnlyAndViews();
    void insteadOfTriggerColumns();
    void selectList_data();
    void selectList();
    void missingTableCreatedLater_data();
    void missingTableCreatedLater();
    void nestedUseOfSharedQueryFails();
    void failures_data();
    void failures();

private:
    void exec(const QString &ASql) { FSession->ExecSQL(ASql); }
    QStringList takeTrace()
    {
        QStringList r = Trace().Statements;
        Trace().Statements.clear();
        return r;
    }
    // The owner's foreign keys all lie at least one server second back, so that a key added now
    // has a later LAST_CHANGE than the newest one before it.
    void waitForNextServerSecond();

    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    std::unique_ptr<TDictCache> FCache;
    int FScratch = 0;
};

void TestDictCache::initTestCase()
{
    FDir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::RegisterDriver(QStringLiteral("tracing"), [] { return std::make_unique<TTracingDriver>(); });
    try {
        oda::embedded::CreateDatabase(QStringLiteral("DICTDB"), QString::fromUtf8(kScript));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    FSession = std::make_unique<oda::TOraSession>();
    FSession->SetDriverKind(QStringLiteral("tracing"));
    FSession->SetServer(QStringLiteral("DICTDB"));
    FSession->SetUsername(QStringLiteral("SCOTT"));
    FSession->SetPassword(QStringLiteral("tiger"));
    FSession->Connect();
    FTemp = std::make_unique<oda::TOraQuery>();
    FTemp->SetSession(FSession.get());
}

void TestDictCache::cleanupTestCase()
{
    FCache.reset();
    UtilsOracleContext() = {};
    FTemp.reset();
    FSession.reset();
}

void TestDictCache::init()
{
    ServerVersion = ParseServerVersion(QStringLiteral("12.2.0.1.0"));
    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    DictCacheSchemaPrefix() = nullptr;
    Trace().Rewrites.clear();
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Expand MDSYS columns"), true);
    FCache = std::make_unique<TDictCache>();
    FCache->OpenSchema(QStringLiteral("dictdb"));
    takeTrace();
}

void TestDictCache::cleanup()
{
    FCache.reset();
    Trace().Rewrites.clear();
    QVERIFY(!FTemp->Active());
}

void TestDictCache::waitForNextServerSecond()
{
    const QString newest = QStringLiteral("SELECT CASE WHEN SYSDATE > (SELECT MAX(LAST_CHANGE) FROM ALL_CONSTRAINTS "
                                          "WHERE OWNER = 'SCOTT' AND CONSTRAINT_TYPE = 'R') THEN 'Y' ELSE 'N' END FROM DUAL");
    QTRY_VERIFY_WITH_TIMEOUT(SelectSingleValue(newest) == QLatin1String("Y"), 5000);
}

void TestDictCache::warmReadAsIsIssuesNothing()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmReadAsIs);
    // Creating the entry reads type, time and the read-only flag; the lists wait for their first use.
    QStringList trace = takeTrace();
    QCOMPARE(trace.size(), 2);
    QVERIFY(trace[0].startsWith(QLatin1String("SELECT OBJECT_TYPE, LAST_DDL_TIME FROM ALL_OBJECTS")));
    QVERIFY(trace[1].startsWith(QLatin1String("SELECT READ_ONLY FROM ALL_TABLES")));
    QCOMPARE(t->FieldNames().Count(), 4);
    t->FKeyCols();
    t->MasterTables();
    t->DetailTables();
    t->IndexedCols();
    t->PrimaryKeyCols();
    t->KeyFields();
    QVERIFY(!takeTrace().isEmpty());

    for (int i = 0; i < 3; ++i) {
        QCOMPARE(FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmReadAsIs), t);
        t->FieldNames();
        t->FKeyCols();
        t->MasterTables();
        t->DetailTables();
        t->IndexedCols();
        t->PrimaryKeyCols();
        t->UniqueKeyCols();
        t->KeyFields();
        t->GetFieldNamesAsString(true);
    }
    QCOMPARE(takeTrace(), QStringList());
}

void TestDictCache::alterTableRereadsColumnsOnly()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime);
    QCOMPARE(t->FieldNames().Count(), 2);
    t->FKeyCols();
    t->IndexedCols();
    t->PrimaryKeyCols();
    t->MasterTables();
    t->DetailTables();
    takeTrace();

    // Nothing changed: one time query, one foreign-key change query for the held master/detail lists.
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime);
    QStringList trace = takeTrace();
    QCOMPARE(trace.size(), 2);
    QCOMPARE(countContaining(trace, kDdlTimeQuery), 1);
    QCOMPARE(countContaining(trace, kFkChangeQuery), 1);
    QVERIFY(t->MasterTablesValid() && t->DetailTablesValid());

    const QDateTime before = t->LastDdlTime();
    exec(QStringLiteral("ALTER TABLE SCOTT.PROJ ADD (NAME VARCHAR2(30))"));
    takeTrace();
    QCOMPARE(FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime), t);
    trace = takeTrace();
    // The time query and the read-only flag that every clearing reads again; no list is read yet.
    QCOMPARE(trace.size(), 2);
    QCOMPARE(countContaining(trace, kDdlTimeQuery), 1);
    QCOMPARE(countContaining(trace, QStringLiteral("SELECT READ_ONLY FROM ALL_TABLES")), 1);
    QVERIFY(t->LastDdlTime() > before);
    QVERIFY(!t->FKeyColsValid() && !t->IndexedColsValid() && !t->PrimaryAndUniqueKeyColsValid());
    QVERIFY(!t->MasterTablesValid() && !t->DetailTablesValid());

    QCOMPARE(t->FieldNames().Names(), (QStringList{"ID", "DEPTNO", "NAME"}));
    trace = takeTrace();
    QCOMPARE(countContaining(trace, kColumnQuery), 1);
    QCOMPARE(trace.size(), 2); // with the instance's length semantics
}

void TestDictCache::foreignKeyElsewhereInvalidatesMasterAndDetail()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmCheckDDLTime);
    t->FieldNames();
    t->FKeyCols();
    QCOMPARE(t->MasterTables().Count(), 2);
    QCOMPARE(t->DetailTables().Count(), 1);
    waitForNextServerSecond();
    const QString name = QStringLiteral("FK_PROJ_SIDE_%1").arg(++FScratch);
    exec(QStringLiteral("ALTER TABLE SCOTT.PROJ ADD CONSTRAINT %1 FOREIGN KEY (ID) REFERENCES SCOTT.SIDE").arg(name));
    takeTrace();

    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmCheckDDLTime);
    QStringList trace = takeTrace();
    QCOMPARE(trace.size(), 2);
    QCOMPARE(countContaining(trace, kFkChangeQuery), 1);
    QVERIFY(!t->MasterTablesValid());
    QVERIFY(!t->DetailTablesValid());
    QVERIFY(t->FKeyColsValid());
    QCOMPARE(t->FieldNames().Count(), 4);
    QCOMPARE(takeTrace(), QStringList());

    // Read again on their next use, and current again afterwards.
    QCOMPARE(t->MasterTables().Count(), 2);
    QCOMPARE(t->DetailTables().Count(), 1);
    takeTrace();
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmCheckDDLTime);
    QVERIFY(t->MasterTablesValid() && t->DetailTablesValid());
}

void TestDictCache::unchangedTableUnderAnyDateFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("year only") << "YYYY";
    QTest::newRow("day first") << "DD.MM.YYYY HH24:MI:SS";
    QTest::newRow("default") << "DD-MON-RR";
}

void TestDictCache::unchangedTableUnderAnyDateFormat()
{
    QFETCH(QString, format);
    exec(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = '%1'").arg(format));
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime);
    t->FieldNames();
    takeTrace();
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime);
    t->FieldNames();
    QCOMPARE(countContaining(takeTrace(), kColumnQuery), 0);

    // A change within the same year still counts: the times are compared as dates, not as text.
    exec(QStringLiteral("ALTER TABLE SCOTT.PROJ ADD (F%1 NUMBER)").arg(++FScratch));
    takeTrace();
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmCheckDDLTime);
    QVERIFY(t->FieldNames().Contains(QStringLiteral("F%1").arg(FScratch)));
    exec(QStringLiteral("ALTER TABLE SCOTT.PROJ DROP COLUMN F%1").arg(FScratch));
    exec(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'"));
}

void TestDictCache::lowerCaseNamesShareEntry()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    takeTrace();
    QCOMPARE(FCache->OpenTable(QStringLiteral("scott"), QStringLiteral("dept"), crmReadAsIs), t);
    QCOMPARE(FCache->OpenTable(QStringLiteral("Scott"), QStringLiteral("Dept"), crmReadAsIs), t);
    QCOMPARE(takeTrace(), QStringList());
    QCOMPARE(FCache->TableCount(), 1);
    QCOMPARE(FCache->TableKeys(), QStringList{QStringLiteral("SCOTT.DEPT")});
    QVERIFY(t->GetFieldCache(QStringLiteral("dname")));
    QCOMPARE(t->GetFieldCache(QStringLiteral("dname"))->FieldName(), QStringLiteral("DNAME"));
    QVERIFY(!t->GetFieldCache(QStringLiteral("NOPE")));
}

void TestDictCache::openSchemaAndForceClear()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    t->FieldNames();
    t->PrimaryKeyCols();
    takeTrace();
    QCOMPARE(FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmForceClear), t);
    QVERIFY(!t->PrimaryAndUniqueKeyColsValid());
    t->FieldNames();
    QCOMPARE(countContaining(takeTrace(), kColumnQuery), 1);

    FCache->OpenSchema(QStringLiteral("other"));
    QCOMPARE(FCache->ServerName(), QStringLiteral("OTHER"));
    QCOMPARE(FCache->TableCount(), 0);
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    QCOMPARE(countContaining(takeTrace(), QStringLiteral("FROM ALL_OBJECTS")), 1);
}

void TestDictCache::columnStatementPerVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("lines");   // lines the column statement holds
    QTest::addColumn<QStringList>("without"); // lines it must not hold
    QTest::addColumn<bool>("virtualSeen");
    QTest::addColumn<bool>("identitySeen");
    const QString tabCols = "FROM ALL_TAB_COLS C", tabColumns = "FROM ALL_TAB_COLUMNS C";
    const QString literalFlags = ", 'NO' VIRTUAL_COLUMN, 'NO' HIDDEN_COLUMN";
    QTest::newRow("12") << "12.2.0.1.0"
                        << QStringList{tabCols, ", VIRTUAL_COLUMN, HIDDEN_COLUMN", ", IDENTITY_COLUMN",
                                       "and user_generated = 'YES'", ", DATA_TYPE_OWNER", ", CHAR_LENGTH"}
                        << QStringList{"AND C.HIDDEN_COLUMN = 'NO'", ", 'NO' IDENTITY_COLUMN"} << true << true;
    QTest::newRow("11") << "11.2.0.4.0"
                        << QStringList{tabCols, ", VIRTUAL_COLUMN, HIDDEN_COLUMN", ", 'NO' IDENTITY_COLUMN",
                                       "AND C.HIDDEN_COLUMN = 'NO'"}
                        << QStringList{"and user_generated = 'YES'"} << true << false;
    QTest::newRow("10") << "10.2.0.5.0" << QStringList{tabColumns, literalFlags, ", 'NO' IDENTITY_COLUMN", ", CHAR_LENGTH"}
                        << QStringList{"AND C.HIDDEN_COLUMN = 'NO'", "and user_generated = 'YES'"} << false << false;
    QTest::newRow("9") << "9.2.0.8.0" << QStringList{tabColumns, literalFlags, ", 'NO' IDENTITY_COLUMN", ", CHAR_LENGTH"}
                       << QStringList{"AND C.HIDDEN_COLUMN = 'NO'"} << false << false;
    QTest::newRow("8.1.7") << "8.1.7.4.0"
                           << QStringList{tabColumns, ", DATA_LENGTH CHAR_LENGTH", ", DATA_LENGTH LENGTH_DEF", ", DATA_TYPE_OWNER"}
                           << QStringList{", CHAR_LENGTH\n"} << false << false;
    QTest::newRow("7.3") << "7.3.4.0.0" << QStringList{tabColumns, ", null DATA_TYPE_OWNER", ", DATA_LENGTH CHAR_LENGTH"}
                         << QStringList{", DATA_TYPE_OWNER\n"} << false << false;
}

void TestDictCache::foreignKeyStatementsPerVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("changeLine");
    QTest::addColumn<QString>("newestChange");
    QTest::newRow("12") << "12.2.0.1.0" << "LAST_CHANGE," << "SELECT MAX(LAST_CHANGE) LAST_CHANGE";
    QTest::newRow("8") << "8.0.6.0.0" << "LAST_CHANGE," << "SELECT MAX(LAST_CHANGE) LAST_CHANGE";
    QTest::newRow("7.3") << "7.3.4.0.0" << "SYSDATE LAST_CHANGE," << "SELECT  SYSDATE LAST_CHANGE";
}

void TestDictCache::foreignKeyStatementsPerVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, changeLine);
    QFETCH(QString, newestChange);
    ServerVersion = ParseServerVersion(version);
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmReadAsIs);
    takeTrace();
    QCOMPARE(t->FKeyCols().Count(), 2);
    QCOMPARE(t->MasterTables().Count(), 2);
    QCOMPARE(t->DetailTables().Count(), 1);
    const QStringList trace = takeTrace();
    QCOMPARE(trace.size(), 5); // the key columns, and each list with the newest change before it
    QVERIFY(trace[0].split(QLatin1Char('\n')).at(1).endsWith(changeLine));
    QVERIFY(trace[1].startsWith(newestChange + QLatin1Char('\n')));
    QVERIFY(trace[2].split(QLatin1Char('\n')).at(1).endsWith(changeLine));
    QVERIFY(trace[3].startsWith(newestChange + QLatin1Char('\n')));
    QVERIFY(trace[4].split(QLatin1Char('\n')).at(1).endsWith(changeLine));
    QVERIFY(t->FKeyCols().Objects(0)->LastChange().isValid());
}

void TestDictCache::columnStatementPerVersion()
{
    QFETCH(QString, version);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, without);
    ServerVersion = ParseServerVersion(version);
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("CALC"), crmReadAsIs);
    takeTrace();
    QCOMPARE(t->FieldNames().Names(), (QStringList{"ID", "A", "TWICE"}));
    const QStringList trace = takeTrace();
    QCOMPARE(countContaining(trace, QStringLiteral("nls_instance_parameters")), IsOra9() ? 1 : 0);
    QString sql;
    for (const QString &s : trace)
        if (s.startsWith(kColumnQuery))
            sql = s;
    QVERIFY(!sql.isEmpty());
    const QStringList sqlLines = sql.split(QLatin1Char('\n'));
    QCOMPARE(sqlLines.first(), QStringLiteral("SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE"));
    QCOMPARE(sqlLines.last(), QStringLiteral("ORDER BY COLUMN_ID"));
    for (const QString &l : lines)
        QVERIFY2(sql.contains(l), qPrintable(l));
    for (const QString &l : without)
        QVERIFY2(!sql.contains(l), qPrintable(l));
    QTEST(t->GetFieldCache(QStringLiteral("TWICE"))->IsVirtual, "virtualSeen");
    QTEST(t->GetFieldCache(QStringLiteral("ID"))->IsIdentity, "identitySeen");
    QVERIFY(!t->GetFieldCache(QStringLiteral("A"))->IsVirtual);
}

void TestDictCache::columnFlags()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    const auto &fields = t->FieldNames();
    QCOMPARE(fields.Names(), (QStringList{"DEPTNO", "DNAME", "LOC", "BUDGET", "CREATED"}));
    const TFieldCache *deptno = fields.Objects(0);
    QCOMPARE(deptno->ColumnId, 1);
    QCOMPARE(deptno->DataType, QStringLiteral("NUMBER"));
    QCOMPARE(deptno->DataPrecision, 2);
    QCOMPARE(deptno->DataScale, 0);
    QVERIFY(deptno->IsRequired); // primary key columns are NOT NULL
    QVERIFY(deptno->DisplayFormat.isEmpty());
    const TFieldCache *dname = fields.Objects(1);
    QVERIFY(dname->IsRequired);
    QCOMPARE(dname->CharLength, 14);
    const TFieldCache *loc = fields.Objects(2);
    QVERIFY(!loc->IsRequired);
    QCOMPARE(loc->DataLength, 13);
    QCOMPARE(loc->DataDefault, QStringLiteral("'NOWHERE'"));
    QVERIFY(!loc->IsVirtual);
    const TFieldCache *budget = fields.Objects(3);
    QString display, edit;
    NumericFormatsFromPrecisionScale(9, 2, display, edit);
    QCOMPARE(budget->DisplayFormat, display);
    QCOMPARE(budget->EditFormat, edit);
    QVERIFY(!budget->DisplayFormat.isEmpty());
    QCOMPARE(fields.Objects(4)->DataType, QStringLiteral("DATE"));
    QVERIFY(!t->HasXmlFields());
    QVERIFY(FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("SHAPES"), crmReadAsIs)->FieldNames().Count() == 4);
    QVERIFY(FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("SHAPES"), crmReadAsIs)->HasXmlFields());
}

void TestDictCache::lengthDef_data()
{
    QTest::addColumn<QString>("semantics"); // instance NLS_LENGTH_SEMANTICS; empty: the database's own
    QTest::addColumn<QString>("dname");     // VARCHAR2(14 CHAR)
    QTest::addColumn<QString>("loc");       // VARCHAR2(13 BYTE)
    QTest::newRow("byte") << "" << "14 CHAR" << "13";
    QTest::newRow("char") << "CHAR" << "14" << "13 BYTE";
}

void TestDictCache::lengthDef()
{
    QFETCH(QString, semantics);
    // The embedded instance always runs BYTE semantics: the CHAR row answers the instance query itself.
    if (!semantics.isEmpty())
        Trace().Rewrites.append({QStringLiteral("select value from nls_instance_parameters where parameter = "
                                                "'NLS_LENGTH_SEMANTICS'"),
                                 QStringLiteral("select '%1' value from dual").arg(semantics)});
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    QTEST(t->GetFieldCache(QStringLiteral("DNAME"))->LengthDef, "dname");
    QTEST(t->GetFieldCache(QStringLiteral("LOC"))->LengthDef, "loc");
}

void TestDictCache::dataDefault_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null lower") << "null" << "";
    QTest::newRow("NULL blank") << "NULL " << "";
    QTest::newRow("Null line end") << "Null\n" << "";
    QTest::newRow("SYSDATE blanks") << "SYSDATE  " << "SYSDATE";
    QTest::newRow("leading blank kept") << " 'x' " << " 'x'";
    QTest::newRow("NULLIF is no null") << "NULLIF(1,1)" << "NULLIF(1,1)";
}

void TestDictCache::dataDefault()
{
    QFETCH(QString, stored);
    // The embedded database keeps default texts trimmed and never as a literal NULL: the column's
    // stored text is given here the way Oracle keeps it.
    QString literal = stored;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    Trace().Rewrites.append({QStringLiteral("\n, DATA_DEFAULT\n"),
                             QStringLiteral("\n, DECODE(C.COLUMN_NAME, 'LOC', '%1', DATA_DEFAULT) DATA_DEFAULT\n").arg(literal)});
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    QTEST(t->GetFieldCache(QStringLiteral("LOC"))->DataDefault, "expected");
    QCOMPARE(t->GetFieldCache(QStringLiteral("CREATED"))->DataDefault, QStringLiteral("SYSDATE"));
    QCOMPARE(t->GetFieldCache(QStringLiteral("DNAME"))->DataDefault, QString());
}

void TestDictCache::foreignKeyColumns()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("LINK"), crmReadAsIs);
    const auto &cols = t->FKeyCols();
    // A stands in both keys, first at position 1 of FK_LINK_2; B only in FK_LINK_1.
    QCOMPARE(cols.Names(), (QStringList{"A", "B"}));
    const TFKeyInfo *a = cols.Find(QStringLiteral("a"));
    QVERIFY(a);
    QCOMPARE(a->DetailConstraintName(), QStringLiteral("FK_LINK_2"));
    QCOMPARE(a->ColumnPosition(), 1);
    QCOMPARE(a->DeleteRule(), drCascading);
    QCOMPARE(a->MasterOwner(), QStringLiteral("SCOTT"));
    QCOMPARE(a->MasterConstraintName(), QStringLiteral("PK_DEPT"));
    QCOMPARE(a->MasterTableName(), QString());
    QCOMPARE(a->DetailTableName(), QStringLiteral("LINK"));
    QVERIFY(a->Enabled());
    QVERIFY(a->LastChange().isValid());
    const TFKeyInfo *b = cols.Find(QStringLiteral("B"));
    QCOMPARE(b->DetailConstraintName(), QStringLiteral("FK_LINK_1"));
    QCOMPARE(b->DeleteRule(), drNone);
    QVERIFY(!cols.Contains(QStringLiteral("X")));
}

void TestDictCache::masterAndDetailTables()
{
    TTableCache *dept = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    const auto &details = dept->DetailTables();
    // By owner, table and constraint; another schema's table carries its prefix; two keys of one
    // table give two entries under one name.
    QCOMPARE(details.Names(), (QStringList{"HR.EMP_HIST", "EMP", "LINK", "TRANSFER", "TRANSFER"}));
    QCOMPARE(details.Objects(3)->DetailConstraintName(), QStringLiteral("FK_TR_FROM"));
    QCOMPARE(details.Objects(3)->DeleteRule(), drSetNull);
    QCOMPARE(details.Objects(4)->DetailConstraintName(), QStringLiteral("FK_TR_TO"));
    QCOMPARE(details.Objects(0)->DetailOwner(), QStringLiteral("HR"));
    for (const auto &d : details) {
        QCOMPARE(d.Object->MasterTableName(), QStringLiteral("DEPT"));
        QCOMPARE(d.Object->MasterOwner(), QStringLiteral("SCOTT"));
        QCOMPARE(d.Object->ColumnPosition(), 0);
    }
    QVERIFY(dept->MasterTables().IsEmpty());

    TTableCache *link = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("LINK"), crmReadAsIs);
    const auto &masters = link->MasterTables();
    QCOMPARE(masters.Names(), (QStringList{"DEPT", "PAIR_PK"}));
    QCOMPARE(masters.Objects(1)->MasterConstraintName(), QStringLiteral("PK_PAIR"));
    QCOMPARE(masters.Objects(1)->DetailTableName(), QStringLiteral("LINK"));

    // The main window's prefix rule, when set, is the one used.
    DictCacheSchemaPrefix() = [](const QString &owner) { return QStringLiteral("<%1>.").arg(owner); };
    FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmForceClear);
    QCOMPARE(dept->DetailTables().Strings(0), QStringLiteral("<HR>.EMP_HIST"));
}

void TestDictCache::selfReferenceInBothLists()
{
    TTableCache *emp = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmReadAsIs);
    QCOMPARE(emp->MasterTables().Names(), (QStringList{"DEPT", "EMP"}));
    QCOMPARE(emp->MasterTables().Objects(1)->DetailConstraintName(), QStringLiteral("FK_EMP_MGR"));
    QCOMPARE(emp->DetailTables().Names(), QStringList{QStringLiteral("EMP")});
    QCOMPARE(emp->DetailTables().Objects(0)->DetailConstraintName(), QStringLiteral("FK_EMP_MGR"));
    QCOMPARE(emp->FKeyCols().Names(), (QStringList{"DEPTNO", "MGR"}));
}

void TestDictCache::keysAndIndexes()
{
    TTableCache *dept = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    QCOMPARE(dept->KeyFields(), QStringList{QStringLiteral("DEPTNO")});
    QVERIFY(dept->HasKey());
    QCOMPARE(dept->PrimaryKeyCols().Names(), QStringList{QStringLiteral("DEPTNO")});
    QCOMPARE(dept->UniqueKeyCols().Names(), QStringList{QStringLiteral("DNAME")});
    QVERIFY(dept->UniqueKeyCols().Contains(QStringLiteral("dname")));

    TTableCache *emp = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP"), crmReadAsIs);
    QVERIFY(emp->IndexedCols().Contains(QStringLiteral("ENAME")));
    QVERIFY(!emp->IndexedCols().Contains(QStringLiteral("MGR")));

    TTableCache *proj = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("PROJ"), crmReadAsIs);
    QVERIFY(!proj->HasKey());
    QVERIFY(proj->PrimaryKeyCols().IsEmpty());
    QVERIFY(proj->PrimaryAndUniqueKeyColsValid());
    QVERIFY(proj->KeyFields().contains(QStringLiteral("ID")));
}

void TestDictCache::readOnlyAndViews_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("isView");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("insteadOf");
    QTest::addColumn<int>("statements");
    QTest::newRow("read-only table, 12") << "12.2.0.1.0" << "FROZEN" << false << true << false << 2;
    QTest::newRow("read-only table, 10") << "10.2.0.5.0" << "FROZEN" << false << false << false << 1;
    QTest::newRow("view with trigger, 12") << "12.2.0.1.0" << "EMP_V" << true << false << true << 2;
    QTest::newRow("view with trigger, 10") << "10.2.0.5.0" << "EMP_V" << true << false << true << 2;
    QTest::newRow("view with trigger, 9") << "9.2.0.8.0" << "EMP_V" << true << false << false << 1;
    QTest::newRow("disabled trigger, 10") << "10.2.0.5.0" << "EMP_V2" << true << false << false << 2;
}

void TestDictCache::readOnlyAndViews()
{
    QFETCH(QString, version);
    QFETCH(QString, table);
    ServerVersion = ParseServerVersion(version);
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), table, crmReadAsIs);
    const QStringList trace = takeTrace();
    QTEST(int(trace.size()), "statements");
    QTEST(t->IsView(), "isView");
    QTEST(t->IsReadOnly(), "readOnly");
    QTEST(t->HasInsteadOfTriggers(), "insteadOf");
    if (t->IsView())
        QCOMPARE(countContaining(trace, QStringLiteral("ALL_TABLES")), 0);
    QVERIFY(t->LastDdlTime() > DictDateTime1970());
}

void TestDictCache::insteadOfTriggerColumns()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"), crmReadAsIs);
    QCOMPARE(t->InsteadOfTriggerNames(), QStringLiteral("EMP_V_IOI"));
    takeTrace();
    const auto &fields = t->FieldNames();
    QCOMPARE(countContaining(takeTrace(), QStringLiteral("from all_trigger_cols")), 1);
    QCOMPARE(fields.Names(), (QStringList{"EMPNO", "ENAME", "DEPTNO"}));
    if (!fields.Find(QStringLiteral("EMPNO"))->IsInsteadOfTriggered())
        QFAIL("no ALL_TRIGGER_COLS rows for :NEW columns of INSTEAD OF triggers");
    QVERIFY(fields.Find(QStringLiteral("ENAME"))->IsInsteadOfTriggered());
    QVERIFY(!fields.Find(QStringLiteral("DEPTNO"))->IsInsteadOfTriggered());
}

void TestDictCache::selectList_data()
{
    QTest::addColumn<bool>("expandMdSys");
    QTest::addColumn<bool>("oci");
    QTest::addColumn<QString>("expected");
    const QString id = "\"ID\"", odd = "\"odd Name\"";
    QTest::newRow("client, expanded") << true << true << QString(id + ", \"GEOM\", \"DOC\", " + odd);
    QTest::newRow("client, MDSYS by type")
        << false << true << QString(id + ", '(SDO_GEOMETRY)' \"GEOM\", \"DOC\", " + odd);
    QTest::newRow("direct, expanded")
        << true << false << QString(id + ", \"GEOM\", xmlserialize( content\"DOC\") \"DOC\", " + odd);
    QTest::newRow("direct, MDSYS by type")
        << false << false << QString(id + ", '(SDO_GEOMETRY)' \"GEOM\", xmlserialize( content\"DOC\") \"DOC\", " + odd);
}

void TestDictCache::selectList()
{
    QFETCH(bool, expandMdSys);
    QFETCH(bool, oci);
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Expand MDSYS columns"),
                      expandMdSys);
    // The embedded database has no MDSYS types: GEOM is presented as an SDO_GEOMETRY column.
    Trace().Rewrites.append({QStringLiteral("\n, DATA_TYPE, DATA_PRECISION"),
                             QStringLiteral("\n, DECODE(C.COLUMN_NAME, 'GEOM', 'SDO_GEOMETRY', DATA_TYPE) DATA_TYPE, DATA_PRECISION")});
    Trace().Rewrites.append({QStringLiteral("\n, DATA_TYPE_OWNER\n"),
                             QStringLiteral("\n, DECODE(C.COLUMN_NAME, 'GEOM', 'MDSYS', DATA_TYPE_OWNER) DATA_TYPE_OWNER\n")});
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("SHAPES"), crmReadAsIs);
    QVERIFY(t->GetFieldCache(QStringLiteral("GEOM"))->IsMdSys());
    QVERIFY(t->GetFieldCache(QStringLiteral("DOC"))->IsXmlType);
    QTEST(t->GetFieldNamesAsString(oci), "expected");
    // The select list is what the grid runs: it must parse on the server.
    const QString sql = QStringLiteral("SELECT %1 FROM SCOTT.SHAPES").arg(t->GetFieldNamesAsString(oci));
    if (!oci) {
        try {
            SelectSingleValue(sql);
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(QStringLiteral("XMLSERIALIZE(CONTENT ...): ") + e.Message()));
        }
    } else {
        SelectSingleValue(sql);
    }
}

void TestDictCache::missingTableCreatedLater_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("read as is") << int(crmReadAsIs);
    QTest::newRow("check time") << int(crmCheckDDLTime);
    QTest::newRow("force clear") << int(crmForceClear);
}

void TestDictCache::missingTableCreatedLater()
{
    QFETCH(int, mode);
    const QString name = QStringLiteral("LATER_%1").arg(++FScratch);
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), name, crmReadAsIs);
    QCOMPARE(t->LastDdlTime(), DictDateTimeZero());
    QVERIFY(t->ObjectMissing());
    QVERIFY(t->FieldNames().IsEmpty());
    QCOMPARE(t->GetFieldNamesAsString(true), QString());
    QVERIFY(!t->IsView());

    exec(QStringLiteral("CREATE VIEW SCOTT.%1 AS SELECT DEPTNO, DNAME FROM SCOTT.DEPT").arg(name));
    QCOMPARE(FCache->OpenTable(QStringLiteral("SCOTT"), name, TCacheReadMode(mode)), t);
    QVERIFY(!t->ObjectMissing());
    QVERIFY(t->IsView());
    QVERIFY(t->LastDdlTime() > DictDateTime1970());
    QCOMPARE(t->FieldNames().Names(), (QStringList{"DEPTNO", "DNAME"}));
    QCOMPARE(t->GetFieldNamesAsString(true), QStringLiteral("\"DEPTNO\", \"DNAME\""));
    takeTrace();
    // Found now: served from the cache like any other entry.
    FCache->OpenTable(QStringLiteral("SCOTT"), name, crmReadAsIs);
    QCOMPARE(takeTrace(), QStringList());
    exec(QStringLiteral("DROP VIEW SCOTT.%1").arg(name));
}

void TestDictCache::nestedUseOfSharedQueryFails()
{
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    FTemp->SetSQLText(QStringLiteral("SELECT DEPTNO FROM SCOTT.DEPT"));
    FTemp->Open();
    QVERIFY_THROWS_EXCEPTION(std::exception, t->FieldNames());
    // The first user's rows are untouched, and the list is read once the query is free.
    QVERIFY(FTemp->Active());
    FTemp->Close();
    QCOMPARE(t->FieldNames().Count(), 5);
}

void TestDictCache::failures_data()
{
    QTest::addColumn<QString>("broken");   // statement text made to fail on the server
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("openFails");   // OpenTable itself raises (nothing is cached)
    QTest::addColumn<bool>("fieldsFail");  // reading the columns raises
    QTest::newRow("type and time query: swallowed") << "SELECT OBJECT_TYPE, LAST_DDL_TIME FROM ALL_OBJECTS" << "DEPT"
                                                    << false << false;
    QTest::newRow("read-only query") << "SELECT READ_ONLY FROM ALL_TABLES" << "DEPT" << true << false;
    QTest::newRow("trigger query") << "select trigger_name\nfrom all_triggers t" << "EMP_V" << true << false;
    QTest::newRow("column query") << "SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE" << "DEPT" << false << true;
    QTest::newRow("length semantics: plain lengths") << "select value from nls_instance_parameters" << "DEPT" << false
                                                     << false;
}

void TestDictCache::failures()
{
    QFETCH(QString, broken);
    QFETCH(QString, table);
    QFETCH(bool, openFails);
    QFETCH(bool, fieldsFail);
    Trace().Rewrites.append({broken, broken + QStringLiteral(", NO_SUCH_COLUMN")});
    if (openFails) {
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, FCache->OpenTable(QStringLiteral("SCOTT"), table, crmReadAsIs));
        QCOMPARE(FCache->TableCount(), 0);
        Trace().Rewrites.clear();
        QVERIFY(!FCache->OpenTable(QStringLiteral("SCOTT"), table, crmReadAsIs)->FieldNames().IsEmpty());
        return;
    }
    TTableCache *t = FCache->OpenTable(QStringLiteral("SCOTT"), table, crmReadAsIs);
    QCOMPARE(FCache->TableCount(), 1);
    if (broken.contains(QLatin1String("ALL_OBJECTS")))
        QCOMPARE(t->LastDdlTime(), DictDateTime1970());
    if (fieldsFail) {
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, t->FieldNames());
        // Nothing half-read is kept: the next use asks the server again.
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, t->FieldNames());
        Trace().Rewrites.clear();
        takeTrace();
    }
    QCOMPARE(t->FieldNames().Count(), 5);
    if (broken.contains(QLatin1String("nls_instance")))
        QCOMPARE(t->GetFieldCache(QStringLiteral("DNAME"))->LengthDef, QString::number(t->GetFieldCache(QStringLiteral("DNAME"))->DataLength));
    QVERIFY(!FTemp->Active());
}

QTEST_MAIN(TestDictCache)
#include "tst_dictcache.moc"
