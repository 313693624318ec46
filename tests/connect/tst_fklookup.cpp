// The foreign-key lookup on the embedded database: which key and master a column gets, the lookup
// statement, the hint text for a grid row and a record view, the cache with a statement trace,
// what empties it, and the small name helpers.
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/grid/RecordView.h"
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
  DNAME VARCHAR2(14) NOT NULL,
  LOC VARCHAR2(13)
);
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
CREATE TABLE SCOTT.PAIR_PK (X NUMBER, Y NUMBER, LABEL VARCHAR2(10), CONSTRAINT PK_PAIR PRIMARY KEY (X, Y));
CREATE TABLE SCOTT.LINK (ID NUMBER, A NUMBER(2), B NUMBER,
  CONSTRAINT FK_LINK_1 FOREIGN KEY (B, A) REFERENCES SCOTT.PAIR_PK (X, Y),
  CONSTRAINT FK_LINK_2 FOREIGN KEY (A) REFERENCES SCOTT.DEPT (DEPTNO));
CREATE TABLE SCOTT.WIDE (ID NUMBER PRIMARY KEY, DOC CLOB,
  N3 NUMBER, N4 NUMBER, N5 NUMBER, N6 NUMBER, N7 NUMBER, N8 NUMBER, N9 NUMBER, N10 NUMBER,
  N11 NUMBER, N12 NUMBER, N13 NUMBER, N14 NUMBER, N15 NUMBER, N16 NUMBER, N17 NUMBER, N18 NUMBER,
  N19 NUMBER, N20 NUMBER, N21 NUMBER, N22 NUMBER, N23 NUMBER, N24 NUMBER, N25 NUMBER, N26 NUMBER);
CREATE TABLE SCOTT.WIDE_REF (W_ID NUMBER CONSTRAINT FK_WIDE_REF REFERENCES SCOTT.WIDE);
CREATE TABLE SCOTT.ODD_MASTER (K NVARCHAR2(10) PRIMARY KEY, T TIMESTAMP);
CREATE TABLE SCOTT.ODD_REF (K NVARCHAR2(10) CONSTRAINT FK_ODD REFERENCES SCOTT.ODD_MASTER);
CREATE TABLE SCOTT.DAYS (D DATE PRIMARY KEY, NOTE VARCHAR2(20));
CREATE TABLE SCOTT.EVENTS (ID NUMBER, D DATE CONSTRAINT FK_EVENTS_DAY REFERENCES SCOTT.DAYS);
CREATE TABLE SCOTT."Mixed" (ID NUMBER, "Dept No" NUMBER(2) CONSTRAINT FK_MIXED REFERENCES SCOTT.DEPT);
CREATE TABLE HR.REGIONS (REGION_ID NUMBER PRIMARY KEY, REGION_NAME VARCHAR2(20));
CREATE TABLE HR.SECRET (SECRET_ID NUMBER PRIMARY KEY, SECRET_TEXT VARCHAR2(20));
CREATE TABLE HR.H_DEPT (DEPTNO NUMBER(2) PRIMARY KEY, HNAME VARCHAR2(20));
CREATE TABLE HR.H_EMP (EMPNO NUMBER, DEPTNO NUMBER(2) CONSTRAINT FK_H_EMP REFERENCES HR.H_DEPT);
CREATE TABLE HR.EMP_HIST (ID NUMBER PRIMARY KEY,
  DEPTNO NUMBER(2) CONSTRAINT FK_HIST_DEPT REFERENCES SCOTT.DEPT);
GRANT SELECT, REFERENCES ON HR.REGIONS TO SCOTT;
GRANT REFERENCES ON HR.SECRET TO SCOTT;
GRANT SELECT ON HR.H_EMP TO SCOTT;
GRANT SELECT ON HR.H_DEPT TO SCOTT;
GRANT SELECT ON HR.EMP_HIST TO SCOTT;
GRANT SELECT, REFERENCES ON SCOTT.DEPT TO HR;
CREATE TABLE SCOTT.OFFICE (ID NUMBER, REGION_ID NUMBER CONSTRAINT FK_OFFICE_REGION REFERENCES HR.REGIONS);
CREATE TABLE SCOTT.VAULT (ID NUMBER, SECRET_ID NUMBER CONSTRAINT FK_VAULT_SECRET REFERENCES HR.SECRET);
CREATE SYNONYM SCOTT.STAFF FOR SCOTT.EMP;
CREATE PUBLIC SYNONYM STAFF FOR HR.H_EMP;
CREATE PUBLIC SYNONYM EMP FOR HR.H_EMP;
COMMENT ON COLUMN SCOTT.EMP.ENAME IS 'Name <b>as written</b>';
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, '<b>R&D</b>', NULL);
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 10);
INSERT INTO SCOTT.EMP VALUES (7900, 'JAMES', NULL);
INSERT INTO SCOTT.EMP VALUES (7902, 'FORD', 20);
INSERT INTO SCOTT.PAIR_PK VALUES (1, 10, 'one-ten');
INSERT INTO SCOTT.PAIR_PK VALUES (10, 1, 'ten-one');
INSERT INTO SCOTT.LINK VALUES (1, 10, 1);
INSERT INTO SCOTT.LINK VALUES (2, NULL, 1);
INSERT INTO SCOTT.DAYS VALUES (DATE '2024-02-29', 'leap day');
INSERT INTO SCOTT.DAYS VALUES (DATE '2024-03-01', 'day after');
INSERT INTO SCOTT.EVENTS VALUES (1, DATE '2024-03-01');
INSERT INTO SCOTT."Mixed" VALUES (1, 10);
INSERT INTO HR.REGIONS VALUES (5, 'Europe');
INSERT INTO HR.SECRET VALUES (7, 'hidden');
INSERT INTO SCOTT.OFFICE VALUES (1, 5);
INSERT INTO SCOTT.VAULT VALUES (1, 7);
)";

// Every statement the session runs.
QStringList &Trace()
{
    static QStringList t;
    return t;
}

class TTracingStatement : public oda::IStatement
{
public:
    explicit TTracingStatement(std::unique_ptr<oda::IStatement> AInner) : FInner(std::move(AInner)) {}
    void prepare(const QString &sql) override
    {
        FText = sql;
        FInner->prepare(sql);
    }
    oda::StatementKind kind() const override { return FInner->kind(); }
    QStringList bindNames() const override { return FInner->bindNames(); }
    void execute(std::vector<oda::BindParam> &params) override
    {
        Trace() << FText;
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
    QString name() const override { return QStringLiteral("fktracing"); }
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
    oda::IDriver &inner()
    {
        if (!FInner)
            FInner = oda::CreateDriver(QStringLiteral("embedded"));
        return *FInner;
    }
    std::unique_ptr<oda::IDriver> FInner;
};

struct TLookup
{
    QString FkName, RefOwner, RefTable, RefColumn;
    QStringList Lines;
};

TLookup lookup(const QString &AOwner, const QString &ATable, const QString &AColumn)
{
    TLookup r;
    GetLookupInfo(AOwner, ATable, AColumn, r.FkName, r.RefOwner, r.RefTable, r.RefColumn, r.Lines);
    return r;
}

} // namespace

class TestFkLookup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lookupInfo_data();
    void lookupInfo();
    void secondLookupIssuesNoStatement_data();
    void secondLookupIssuesNoStatement();
    void cacheEmptiedByDictionaryChanges_data();
    void cacheEmptiedByDictionaryChanges();
    void gridRecordText_data();
    void gridRecordText();
    void recordViewText_data();
    void recordViewText();
    void noPrivilegeOnMaster();
    void busySessionCannotLookUp();
    void columnComment_data();
    void columnComment();
    void resolveSynonym_data();
    void resolveSynonym();
    void splitQualifiedName_data();
    void splitQualifiedName();

private:
    // Opens the grid's query and finds the row whose first column holds AKey.
    int openGrid(const QString &ASql, const QVariant &AKey);

    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    std::unique_ptr<oda::TOraQuery> FGridQuery;
    std::unique_ptr<vgrid::OdaGridSource> FSource;
};

void TestFkLookup::initTestCase()
{
    FDir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::RegisterDriver(QStringLiteral("fktracing"), [] { return std::make_unique<TTracingDriver>(); });
    try {
        oda::embedded::CreateDatabase(QStringLiteral("FKDB"), QString::fromUtf8(kScript));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    FSession = std::make_unique<oda::TOraSession>();
    FSession->SetDriverKind(QStringLiteral("fktracing"));
    FSession->SetServer(QStringLiteral("FKDB"));
    FSession->SetUsername(QStringLiteral("SCOTT"));
    FSession->SetPassword(QStringLiteral("tiger"));
    FSession->Connect();
    FTemp = std::make_unique<oda::TOraQuery>();
    FTemp->SetSession(FSession.get());
    FGridQuery = std::make_unique<oda::TOraQuery>();
    FGridQuery->SetSession(FSession.get());
    FSource = std::make_unique<vgrid::OdaGridSource>(FGridQuery.get());
}

void TestFkLookup::cleanupTestCase()
{
    FSource.reset();
    FGridQuery.reset();
    UtilsOracleContext() = {};
    FTemp.reset();
    FSession.reset();
}

void TestFkLookup::init()
{
    ServerVersion = ParseServerVersion(FSession->ServerVersion());
    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    ClearLookupInfoCache();
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("ColumnNamesInTooltips"),
                      false);
    Trace().clear();
}

void TestFkLookup::cleanup()
{
    FGridQuery->Close();
    QVERIFY(!FTemp->Active());
}

int TestFkLookup::openGrid(const QString &ASql, const QVariant &AKey)
{
    FGridQuery->Close();
    FGridQuery->SetSQLText(ASql);
    FGridQuery->Open();
    FSource->fetchAll();
    for (int r = 0; r < FSource->rowCount(); ++r)
        if (FSource->value(r, 0).toString() == AKey.toString())
            return r;
    return -1;
}

void TestFkLookup::lookupInfo_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("fkName");
    QTest::addColumn<QString>("refOwner");
    QTest::addColumn<QString>("refTable");
    QTest::addColumn<QString>("refColumn");
    QTest::addColumn<QStringList>("lines");

    const QStringList deptLookup = {QStringLiteral("SELECT DEPTNO"), QStringLiteral("  , DNAME"),
                                    QStringLiteral("  , LOC"), QStringLiteral("FROM SCOTT.DEPT"),
                                    QStringLiteral("WHERE DEPTNO &DEPTNO")};
    QTest::newRow("one-column key") << "SCOTT" << "EMP" << "DEPTNO" << "FK_EMP_DEPT" << "SCOTT" << "DEPT"
                                    << "DEPTNO" << deptLookup;
    QTest::newRow("no key") << "SCOTT" << "EMP" << "ENAME" << "" << "" << "" << "" << QStringList();
    QTest::newRow("narrowest of two keys")
        << "SCOTT" << "LINK" << "A" << "FK_LINK_2" << "SCOTT" << "DEPT" << "DEPTNO"
        << QStringList{QStringLiteral("SELECT DEPTNO"), QStringLiteral("  , DNAME"), QStringLiteral("  , LOC"),
                       QStringLiteral("FROM SCOTT.DEPT"), QStringLiteral("WHERE DEPTNO &A")};
    QTest::newRow("composite key")
        << "SCOTT" << "LINK" << "B" << "FK_LINK_1" << "SCOTT" << "PAIR_PK" << "X"
        << QStringList{QStringLiteral("SELECT X"), QStringLiteral("  , Y"), QStringLiteral("  , LABEL"),
                       QStringLiteral("FROM SCOTT.PAIR_PK"), QStringLiteral("WHERE X &B"), QStringLiteral("AND Y &A")};
    QStringList wide = {QStringLiteral("SELECT ID")};
    for (int i = 3; i <= 20; ++i)
        wide << QStringLiteral("  , N%1").arg(i);
    wide << QStringLiteral("FROM SCOTT.WIDE") << QStringLiteral("WHERE ID &W_ID");
    QTest::newRow("first 20 simple columns") << "SCOTT" << "WIDE_REF" << "W_ID" << "FK_WIDE_REF" << "SCOTT" << "WIDE"
                                             << "ID" << wide;
    QTest::newRow("master without simple columns")
        << "SCOTT" << "ODD_REF" << "K" << "FK_ODD" << "SCOTT" << "ODD_MASTER" << "K" << QStringList();
    QTest::newRow("quoted names")
        << "SCOTT" << "Mixed" << "Dept No" << "FK_MIXED" << "SCOTT" << "DEPT" << "DEPTNO"
        << QStringList{QStringLiteral("SELECT DEPTNO"), QStringLiteral("  , DNAME"), QStringLiteral("  , LOC"),
                       QStringLiteral("FROM SCOTT.DEPT"), QStringLiteral("WHERE DEPTNO &\"Dept No\"")};
    QTest::newRow("master in another schema")
        << "SCOTT" << "OFFICE" << "REGION_ID" << "FK_OFFICE_REGION" << "HR" << "REGIONS" << "REGION_ID"
        << QStringList{QStringLiteral("SELECT REGION_ID"), QStringLiteral("  , REGION_NAME"),
                       QStringLiteral("FROM HR.REGIONS"), QStringLiteral("WHERE REGION_ID &REGION_ID")};
    QTest::newRow("detail in another schema") << "HR" << "EMP_HIST" << "DEPTNO" << "FK_HIST_DEPT" << "SCOTT" << "DEPT"
                                              << "DEPTNO" << deptLookup;
    QTest::newRow("private synonym before public one") << "SCOTT" << "STAFF" << "DEPTNO" << "FK_EMP_DEPT" << "SCOTT"
                                                       << "DEPT" << "DEPTNO" << deptLookup;
    // A public synonym of the same name elsewhere must not replace the user's own table.
    QTest::newRow("real table beside a public synonym") << "SCOTT" << "EMP" << "DEPTNO" << "FK_EMP_DEPT" << "SCOTT"
                                                        << "DEPT" << "DEPTNO" << deptLookup;
    QTest::newRow("public synonym only") << "HR" << "STAFF" << "DEPTNO" << "FK_H_EMP" << "HR" << "H_DEPT" << "DEPTNO"
                                         << QStringList{QStringLiteral("SELECT DEPTNO"), QStringLiteral("  , HNAME"),
                                                        QStringLiteral("FROM HR.H_DEPT"),
                                                        QStringLiteral("WHERE DEPTNO &DEPTNO")};
}

void TestFkLookup::lookupInfo()
{
    QFETCH(QString, owner);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, fkName);
    QFETCH(QString, refOwner);
    QFETCH(QString, refTable);
    QFETCH(QString, refColumn);
    QFETCH(QStringList, lines);
    for (int pass = 0; pass < 2; ++pass) { // the second answer comes from the cache
        const TLookup r = lookup(owner, table, column);
        QCOMPARE(r.FkName, fkName);
        QCOMPARE(r.RefOwner, refOwner);
        QCOMPARE(r.RefTable, refTable);
        QCOMPARE(r.RefColumn, refColumn);
        QCOMPARE(r.Lines, lines);
    }
}

void TestFkLookup::secondLookupIssuesNoStatement_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("key column") << "EMP" << "DEPTNO";
    QTest::newRow("column without key") << "EMP" << "ENAME";
    QTest::newRow("synonym") << "STAFF" << "DEPTNO";
}

void TestFkLookup::secondLookupIssuesNoStatement()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    lookup(QStringLiteral("SCOTT"), table, column);
    QVERIFY(!Trace().isEmpty());
    Trace().clear();
    // The caller's letter case does not matter to the cache.
    lookup(QStringLiteral("scott"), table.toLower(), column.toLower());
    lookup(QStringLiteral("SCOTT"), table, column);
    QCOMPARE(Trace(), QStringList());

    // A hover over the same value: the lookup statement runs, the dictionary is not asked again.
    if (table == QLatin1String("EMP") && column == QLatin1String("DEPTNO")) {
        const int row = openGrid(QStringLiteral("SELECT EMPNO, DEPTNO FROM SCOTT.EMP"), 7839);
        Trace().clear();
        for (int hover = 0; hover < 2; ++hover) {
            const TLookup r = lookup(QStringLiteral("SCOTT"), table, column);
            QString text;
            LookupTextForGridRecord(r.Lines, *FSource, row, text);
            QCOMPARE(text, QStringLiteral("10;  ACCOUNTING;  NEW YORK"));
        }
        QCOMPARE(Trace().size(), 2);
        for (const QString &s : Trace())
            QVERIFY2(s.startsWith(QLatin1String("SELECT DEPTNO\n  , DNAME")), qPrintable(s));
    }
}

void TestFkLookup::cacheEmptiedByDictionaryChanges_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("connect to a server") << 0;
    QTest::newRow("table read afresh") << 1;
    QTest::newRow("newer definition") << 2;
}

void TestFkLookup::cacheEmptiedByDictionaryChanges()
{
    QFETCH(int, change);
    TDictCache cache;
    cache.OpenSchema(QStringLiteral("FKDB"));
    cache.OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmReadAsIs);
    lookup(QStringLiteral("SCOTT"), QStringLiteral("EMP"), QStringLiteral("DEPTNO"));
    QCOMPARE(LookupInfoCacheCount(), 1);
    // A table whose definition did not change keeps the lookups.
    cache.OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmCheckDDLTime);
    QCOMPARE(LookupInfoCacheCount(), 1);
    switch (change) {
    case 0:
        cache.OpenSchema(QStringLiteral("OTHERDB"));
        break;
    case 1:
        cache.OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmForceClear);
        break;
    default: {
        const QString newer = QStringLiteral("SELECT CASE WHEN SYSDATE > (SELECT LAST_DDL_TIME FROM ALL_OBJECTS "
                                             "WHERE OWNER = 'SCOTT' AND OBJECT_NAME = 'DEPT') THEN 'Y' ELSE 'N' END "
                                             "FROM DUAL");
        QTRY_VERIFY_WITH_TIMEOUT(SelectSingleValue(newer) == QLatin1String("Y"), 5000);
        FSession->ExecSQL(QStringLiteral("ALTER TABLE SCOTT.DEPT ADD (BUDGET NUMBER)"));
        cache.OpenTable(QStringLiteral("SCOTT"), QStringLiteral("DEPT"), crmCheckDDLTime);
        break;
    }
    }
    QCOMPARE(LookupInfoCacheCount(), 0);
    const TLookup r = lookup(QStringLiteral("SCOTT"), QStringLiteral("EMP"), QStringLiteral("DEPTNO"));
    QCOMPARE(r.RefTable, QStringLiteral("DEPT"));
    if (change == 2) {
        QVERIFY2(r.Lines.contains(QStringLiteral("  , BUDGET")), qPrintable(r.Lines.join(QLatin1Char('|'))));
        FSession->ExecSQL(QStringLiteral("ALTER TABLE SCOTT.DEPT DROP COLUMN BUDGET"));
    }
}

void TestFkLookup::gridRecordText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("rowKey");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("names");
    QTest::addColumn<QString>("text");

    const QString emp = QStringLiteral("SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP");
    QTest::newRow("master row") << emp << QVariant(7839) << "EMP" << "DEPTNO" << false
                                << "10;  ACCOUNTING;  NEW YORK";
    QTest::newRow("with column names") << emp << QVariant(7839) << "EMP" << "DEPTNO" << true
                                       << "deptno: 10;  dname: ACCOUNTING;  loc: NEW YORK";
    QTest::newRow("markup as written, NULL value empty")
        << emp << QVariant(7902) << "EMP" << "DEPTNO" << false << "20;  <b>R&D</b>;  ";
    QTest::newRow("NULL key") << emp << QVariant(7900) << "EMP" << "DEPTNO" << false << "";
    QTest::newRow("composite key") << QStringLiteral("SELECT ID, A, B FROM SCOTT.LINK") << QVariant(1) << "LINK"
                                   << "B" << false << "1;  10;  one-ten";
    QTest::newRow("composite key with NULL part") << QStringLiteral("SELECT ID, A, B FROM SCOTT.LINK") << QVariant(2)
                                                  << "LINK" << "B" << false << "";
    QTest::newRow("composite key part not in the grid")
        << QStringLiteral("SELECT ID, B FROM SCOTT.LINK") << QVariant(1) << "LINK" << "B" << false
        << "Cannot lookup composite foreign key because the value for A is not available.";
    QTest::newRow("date key bound as a date") << QStringLiteral("SELECT ID, D FROM SCOTT.EVENTS") << QVariant(1)
                                              << "EVENTS" << "D" << true << QString();
    QTest::newRow("quoted key column") << QStringLiteral("SELECT ID, \"Dept No\" FROM SCOTT.\"Mixed\"")
                                       << QVariant(1) << "Mixed" << "Dept No" << false
                                       << "10;  ACCOUNTING;  NEW YORK";
    QTest::newRow("master in another schema") << QStringLiteral("SELECT ID, REGION_ID FROM SCOTT.OFFICE")
                                              << QVariant(1) << "OFFICE" << "REGION_ID" << false << "5;  Europe";
    QTest::newRow("column without key") << emp << QVariant(7839) << "EMP" << "ENAME" << false << "";
}

void TestFkLookup::gridRecordText()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, rowKey);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, names);
    QFETCH(QString, text);
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("ColumnNamesInTooltips"),
                      names);
    const int row = openGrid(sql, rowKey);
    QVERIFY(row >= 0);
    const TLookup r = lookup(QStringLiteral("SCOTT"), table, column);
    QString got = QStringLiteral("unset");
    LookupTextForGridRecord(r.Lines, *FSource, row, got);
    if (QTest::currentDataTag() == QLatin1String("date key bound as a date")) {
        // The day after the leap day, not the leap day: the date itself was compared.
        QVERIFY2(got.startsWith(QLatin1String("d: ")) && got.endsWith(QLatin1String(";  note: day after")),
                 qPrintable(got));
        return;
    }
    QCOMPARE(got, text);
}

void TestFkLookup::recordViewText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("rowKey");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("names");
    QTest::addColumn<QString>("text");
    const QString emp = QStringLiteral("SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP");
    QTest::newRow("master row") << emp << QVariant(7839) << "EMP" << "DEPTNO" << false << "10, ACCOUNTING, NEW YORK";
    QTest::newRow("with column names") << emp << QVariant(7839) << "EMP" << "DEPTNO" << true
                                       << "deptno: 10, dname: ACCOUNTING, loc: NEW YORK";
    QTest::newRow("NULL key") << emp << QVariant(7900) << "EMP" << "DEPTNO" << false << "";
    QTest::newRow("composite key part not shown")
        << QStringLiteral("SELECT ID, B FROM SCOTT.LINK") << QVariant(1) << "LINK" << "B" << false
        << "Cannot lookup composite foreign key because the value for A is not available.";
    QTest::newRow("composite key") << QStringLiteral("SELECT ID, A, B FROM SCOTT.LINK") << QVariant(1) << "LINK"
                                   << "B" << false << "1, 10, one-ten";
}

void TestFkLookup::recordViewText()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, rowKey);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, names);
    QFETCH(QString, text);
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("ColumnNamesInTooltips"),
                      names);
    const int row = openGrid(sql, rowKey);
    QVERIFY(row >= 0);
    vgrid::RecordView view;
    view.setDataSource(FSource.get());
    FSource->setCurrentRow(row);
    const TLookup r = lookup(QStringLiteral("SCOTT"), table, column);
    QString got = QStringLiteral("unset");
    LookupTextForVerticalGrid(r.Lines, view, got);
    QCOMPARE(got, text);
}

void TestFkLookup::noPrivilegeOnMaster()
{
    // The user may reference HR.SECRET but not read it: its key is not in the user's dictionary,
    // so the lookup knows the foreign key but neither master nor query, and reads nothing.
    const int row = openGrid(QStringLiteral("SELECT ID, SECRET_ID FROM SCOTT.VAULT"), 1);
    const TLookup r = lookup(QStringLiteral("SCOTT"), QStringLiteral("VAULT"), QStringLiteral("SECRET_ID"));
    QCOMPARE(r.FkName, QStringLiteral("FK_VAULT_SECRET"));
    QCOMPARE(r.RefTable, QString());
    QCOMPARE(r.Lines, QStringList());
    Trace().clear();
    QString text = QStringLiteral("unset");
    LookupTextForGridRecord(r.Lines, *FSource, row, text);
    QCOMPARE(text, QString());
    QCOMPARE(Trace(), QStringList());
    QVERIFY(!FTemp->Active());
}

void TestFkLookup::busySessionCannotLookUp()
{
    QVERIFY(LookupCanRunNow());
    {
        FTemp->SetSQLText(QStringLiteral("SELECT 1 FROM DUAL"));
        FTemp->Open();
        QVERIFY(!LookupCanRunNow());
        FTemp->Close();
    }
    FSession->BeginExecution(this);
    QVERIFY(!LookupCanRunNow());
    FSession->EndExecution(this);
    QVERIFY(LookupCanRunNow());
}

void TestFkLookup::columnComment_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("comment");
    QTest::newRow("comment") << "SCOTT" << "EMP" << "ENAME" << true << "Name <b>as written</b>";
    QTest::newRow("no comment") << "SCOTT" << "EMP" << "EMPNO" << true << "";
    QTest::newRow("no such column") << "SCOTT" << "EMP" << "NOPE" << false << "";
    QTest::newRow("synonym has no row") << "SCOTT" << "STAFF" << "ENAME" << false << "";
}

void TestFkLookup::columnComment()
{
    QFETCH(QString, owner);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, found);
    QFETCH(QString, comment);
    QString got = QStringLiteral("unset");
    QCOMPARE(GetColumnComment(owner, table, column, got), found);
    QCOMPARE(got, comment);
}

void TestFkLookup::resolveSynonym_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("toOwner");
    QTest::addColumn<QString>("toName");
    QTest::newRow("private before public") << "SCOTT" << "STAFF" << true << "SCOTT" << "EMP";
    QTest::newRow("public") << "HR" << "STAFF" << true << "HR" << "H_EMP";
    QTest::newRow("none") << "SCOTT" << "DEPT" << false << "SCOTT" << "DEPT";
}

void TestFkLookup::resolveSynonym()
{
    QFETCH(QString, owner);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, toOwner);
    QFETCH(QString, toName);
    QCOMPARE(ResolveSynonym(owner, name), found);
    QCOMPARE(owner, toOwner);
    QCOMPARE(name, toName);
}

void TestFkLookup::splitQualifiedName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("owner.table.column") << "SCOTT.EMP.DEPTNO" << true << "SCOTT" << "EMP" << "DEPTNO";
    QTest::newRow("table.column") << "EMP.DEPTNO" << true << "" << "EMP" << "DEPTNO";
    QTest::newRow("quoted") << "\"Emp\".\"Dept No\"" << true << "" << "Emp" << "Dept No";
    QTest::newRow("database link") << "a@b.c" << false << "" << "" << "a@b.c";
    QTest::newRow("plain name") << " DEPTNO " << false << "" << "" << "DEPTNO";
}

void TestFkLookup::splitQualifiedName()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QString, owner);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QString o = QStringLiteral("x"), t = QStringLiteral("x"), c;
    QCOMPARE(SplitQualifiedName(text, o, t, c), result);
    QCOMPARE(o, owner);
    QCOMPARE(t, table);
    QCOMPARE(c, column);
}

QTEST_MAIN(TestFkLookup)
#include "tst_fklookup.moc"
