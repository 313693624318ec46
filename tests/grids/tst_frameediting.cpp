// Editing in the table grid frame on the embedded database: the defaults of a new row, the commit
// of each posted row with AutoCommit (checked from a second session), the grid dialogs reached
// from the frame's menu, and the lookup button of a foreign-key cell.
#include "connect/UtilsOracle.h"
#include "connect/DictCache.h"
#include "grids/ColReorder.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridEditing.h"
#include "grids/GridOrder.h"
#include "grids/Lookup.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE SEQUENCE SCOTT.SEQ_DEFS START WITH 100;
CREATE TABLE SCOTT.DEFS (ID NUMBER CONSTRAINT PK_DEFS PRIMARY KEY,
  D DATE DEFAULT SYSDATE,
  S VARCHAR2(10) DEFAULT 'ABC',
  U VARCHAR2(30) DEFAULT user,
  N NUMBER DEFAULT 0,
  E NUMBER DEFAULT 2 * 3.5,
  NL VARCHAR2(5) DEFAULT NULL,
  NV NVARCHAR2(5) DEFAULT 'X',
  TS TIMESTAMP DEFAULT SYSTIMESTAMP,
  NONE VARCHAR2(5));
CREATE TABLE SCOTT.TRG (ID NUMBER CONSTRAINT PK_TRG PRIMARY KEY, NAME VARCHAR2(10));
CREATE OR REPLACE TRIGGER SCOTT.TRG_BI BEFORE INSERT ON SCOTT.TRG FOR EACH ROW
BEGIN
  IF :NEW.ID IS NULL THEN :NEW.ID := SCOTT.SEQ_DEFS.NEXTVAL; END IF;
END;
/
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14));
CREATE USER HR IDENTIFIED BY hr;
GRANT CONNECT, RESOURCE TO HR;
CREATE TABLE HR.JOBS (JOB_ID VARCHAR2(10) CONSTRAINT PK_JOBS PRIMARY KEY);
INSERT INTO HR.JOBS VALUES ('CLERK');
GRANT SELECT, REFERENCES ON HR.JOBS TO SCOTT;
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT,
  MGR NUMBER(4) CONSTRAINT FK_EMP_MGR REFERENCES SCOTT.EMP,
  JOB_ID VARCHAR2(10) CONSTRAINT FK_EMP_JOB REFERENCES HR.JOBS);
CREATE TABLE SCOTT.REGION (COUNTRY VARCHAR2(3), CODE NUMBER(3), NAME VARCHAR2(20),
  CONSTRAINT PK_REGION PRIMARY KEY (COUNTRY, CODE));
CREATE TABLE SCOTT.SHOP (ID NUMBER CONSTRAINT PK_SHOP PRIMARY KEY, COUNTRY VARCHAR2(3), CODE NUMBER(3),
  CONSTRAINT FK_SHOP_REGION FOREIGN KEY (COUNTRY, CODE) REFERENCES SCOTT.REGION);
INSERT INTO SCOTT.REGION VALUES ('FR', 1, 'Alsace');
INSERT INTO SCOTT.REGION VALUES ('O''B', 2, 'Quoted');
INSERT INTO SCOTT.SHOP VALUES (1, 'FR', 1);
INSERT INTO SCOTT.SHOP VALUES (2, 'O''B', 2);
INSERT INTO SCOTT.SHOP VALUES (3, NULL, 2);
CREATE TABLE SCOTT.LOG (MSG VARCHAR2(20));
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES');
INSERT INTO SCOTT.EMP VALUES (1, 'KING', 10, NULL, 'CLERK');
INSERT INTO SCOTT.EMP VALUES (2, 'SMITH', 20, 1, NULL);
)";

} // namespace

class TestFrameEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void singleExpression_data();
    void singleExpression();
    void defaults_data();
    void defaults();
    void defaultsBeforeVersion12();
    void triggerNumbersTheRow();
    void autoCommit_data();
    void autoCommit();
    void failedPostKeepsValuesAndOtherWork();
    void arrangeAndSortFromMenu();
    void lookupButton_data();
    void lookupButton();
    void gotoMasterMenu();
    void gotoCondition_data();
    void gotoCondition();

private:
    QString committedValue(const QString &sql);
    std::unique_ptr<TfraDbSmartGrid> openFrame(const QString &table);
    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession, FOther;
    std::unique_ptr<oda::TOraQuery> FTemp;
    QStringList FErrors;
};

void TestFrameEditing::initTestCase()
{
    FDir = std::make_unique<vorntest::ScratchDir>();
    qputenv("HOME", FDir->path().toUtf8());
    oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(QStringLiteral("EDITDB"), QString::fromUtf8(kScript));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    auto connect = [](std::unique_ptr<oda::TOraSession> &s) {
        s = std::make_unique<oda::TOraSession>();
        s->SetDriverKind(QStringLiteral("embedded"));
        s->SetServer(QStringLiteral("EDITDB"));
        s->SetUsername(QStringLiteral("SCOTT"));
        s->SetPassword(QStringLiteral("tiger"));
        s->Connect();
    };
    connect(FSession);
    connect(FOther);
    FTemp = std::make_unique<oda::TOraQuery>();
    FTemp->SetSession(FSession.get());
    // The running-query window of the program: here the wait runs without one.
    ShellServices().ShowBreakExec = [](QWidget *, std::function<bool()> isRunning) {
        while (isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return true;
    };
    SetApplicationExceptionHandler([this](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const EAbort &) {
        } catch (const std::exception &x) {
            FErrors << QString::fromUtf8(x.what());
        }
    });
}

void TestFrameEditing::cleanupTestCase()
{
    FreeDlgLookup();
    FreeDlgColReorder();
    FreeDlgGridOrder();
    UtilsOracleContext() = {};
    FTemp.reset();
    FOther.reset();
    FSession.reset();
}

void TestFrameEditing::init()
{
    ServerVersion = ParseServerVersion(FSession->ServerVersion());
    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    FErrors.clear();
}

void TestFrameEditing::cleanup()
{
    FSession->Connection()->rollback();
}

QString TestFrameEditing::committedValue(const QString &sql)
{
    oda::TOraQuery q;
    q.SetSession(FOther.get());
    q.SetSQLText(sql);
    q.Open();
    const QString v = q.Eof() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
    q.Close();
    return v;
}

std::unique_ptr<TfraDbSmartGrid> TestFrameEditing::openFrame(const QString &table)
{
    auto f = std::make_unique<TfraDbSmartGrid>();
    f->resize(800, 500);
    f->show();
    f->OpenTable("SCOTT", table, true, false, true, {}, {}, {}, {});
    return f;
}

void TestFrameEditing::singleExpression_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("single");
    QTest::newRow("literal") << "'a;b'" << true;
    QTest::newRow("function") << "SYS_GUID()" << true;
    QTest::newRow("statement end") << "0; DROP TABLE X" << false;
    QTest::newRow("line comment") << "1 -- x" << false;
    QTest::newRow("block comment") << "1 /* x */" << false;
    QTest::newRow("open literal") << "'abc" << false;
    QTest::newRow("quoted name") << "\"A;B\".NEXTVAL" << true;
}

void TestFrameEditing::singleExpression()
{
    QFETCH(QString, text);
    QFETCH(bool, single);
    QCOMPARE(IsSingleDefaultExpression(text), single);
}

void TestFrameEditing::defaults_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected"); // "<now>": the server's current time; "<null>": no value
    QTest::newRow("date sysdate") << "D" << "<now>";
    QTest::newRow("timestamp systimestamp") << "TS" << "<now>";
    QTest::newRow("literal text evaluated") << "S" << "ABC";
    QTest::newRow("user, lower case") << "U" << "SCOTT";
    QTest::newRow("number literal") << "N" << "0";
    QTest::newRow("number expression") << "E" << "7";
    QTest::newRow("default null") << "NL" << "<null>";
    QTest::newRow("nvarchar2 without quotes") << "NV" << "X";
    QTest::newRow("no default") << "NONE" << "<null>";
}

void TestFrameEditing::defaults()
{
    QFETCH(QString, column);
    QFETCH(QString, expected);
    auto f = openFrame("DEFS");
    QVERIFY(f->Contents->Active());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    f->Contents->Insert();
    oda::TOraField *fld = f->Contents->FieldByName(column);
    if (expected == "<null>") {
        QVERIFY2(fld->IsNull(), qPrintable(fld->AsString()));
    } else if (expected == "<now>") {
        const QDateTime t = fld->AsDateTime();
        QVERIFY2(t >= before && t <= QDateTime::currentDateTime().addSecs(5), qPrintable(t.toString()));
    } else {
        QCOMPARE(fld->AsString(), expected);
    }
    f->Contents->Cancel();
    QVERIFY(FErrors.isEmpty());
}

void TestFrameEditing::defaultsBeforeVersion12()
{
    // Servers before 12 have no identity columns: the query selects the constant instead.
    ServerVersion = ParseServerVersion("11.2.0.4");
    auto f = openFrame("DEFS");
    f->Contents->Insert();
    QCOMPARE(f->Contents->FieldByName("S")->AsString(), QStringLiteral("ABC"));
    f->Contents->Cancel();
    QVERIFY(FErrors.isEmpty());
}

void TestFrameEditing::triggerNumbersTheRow()
{
    auto f = openFrame("TRG");
    f->Contents->Insert();
    QVERIFY(f->Contents->FieldByName("ID")->IsNull());
    f->Contents->FieldByName("NAME")->SetAsString("NEW");
    f->Contents->Post();
    QCOMPARE(committedValue("SELECT ID FROM SCOTT.TRG WHERE NAME = 'NEW'").toInt() >= 100, true);
    FSession->ExecSQL("DELETE FROM SCOTT.TRG");
    FSession->Connection()->commit();
}

void TestFrameEditing::autoCommit_data()
{
    QTest::addColumn<bool>("autoCommit");
    QTest::addColumn<bool>("otherWork");
    QTest::addColumn<QString>("action"); // update, insert, delete
    QTest::addColumn<bool>("committed");
    QTest::newRow("update, on") << true << false << "update" << true;
    QTest::newRow("update, off") << false << false << "update" << false;
    QTest::newRow("insert, on") << true << false << "insert" << true;
    QTest::newRow("delete, on") << true << false << "delete" << true;
    QTest::newRow("delete, off") << false << false << "delete" << false;
    QTest::newRow("update, on, other work pending") << true << true << "update" << false;
}

void TestFrameEditing::autoCommit()
{
    QFETCH(bool, autoCommit);
    QFETCH(bool, otherWork);
    QFETCH(QString, action);
    QFETCH(bool, committed);
    auto f = openFrame("DEPT");
    f->Contents->SetAutoCommit(autoCommit);
    if (otherWork)
        FSession->ExecSQL("INSERT INTO SCOTT.LOG VALUES ('pending')");
    QString probe;
    QString expectedCommitted;
    const QString before = committedValue("SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = 30");
    QVERIFY(f->Contents->Locate("DEPTNO", 30));
    if (action == "update") {
        f->Contents->Edit();
        f->Contents->FieldByName("DNAME")->SetAsString("CHANGED");
        f->Contents->Post();
        probe = "SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = 30";
        expectedCommitted = committed ? "CHANGED" : before;
    } else if (action == "insert") {
        f->Contents->Append();
        f->Contents->FieldByName("DEPTNO")->SetAsInteger(40);
        f->Contents->FieldByName("DNAME")->SetAsString("OPS");
        f->Contents->Post();
        probe = "SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = 40";
        expectedCommitted = committed ? "OPS" : "<none>";
    } else {
        f->Contents->Delete();
        probe = "SELECT DNAME FROM SCOTT.DEPT WHERE DEPTNO = 30";
        expectedCommitted = committed ? "<none>" : before;
    }
    QCOMPARE(committedValue(probe), expectedCommitted);
    // Other work of the session is never committed by the grid.
    QCOMPARE(committedValue("SELECT MSG FROM SCOTT.LOG"), QStringLiteral("<none>"));
    // Undo what a test committed.
    FSession->Connection()->rollback();
    FSession->ExecSQL("DELETE FROM SCOTT.DEPT WHERE DEPTNO = 40");
    FSession->ExecSQL("MERGE INTO SCOTT.DEPT D USING (SELECT 30 DEPTNO, 'SALES' DNAME FROM DUAL) S "
                      "ON (D.DEPTNO = S.DEPTNO) WHEN MATCHED THEN UPDATE SET D.DNAME = S.DNAME "
                      "WHEN NOT MATCHED THEN INSERT (DEPTNO, DNAME) VALUES (S.DEPTNO, S.DNAME)");
    FSession->Connection()->commit();
}

void TestFrameEditing::failedPostKeepsValuesAndOtherWork()
{
    auto f = openFrame("DEPT");
    f->Contents->SetAutoCommit(true);
    FSession->ExecSQL("INSERT INTO SCOTT.LOG VALUES ('mine')");
    f->Contents->Append();
    f->Contents->FieldByName("DEPTNO")->SetAsInteger(10); // the key exists
    f->Contents->FieldByName("DNAME")->SetAsString("DUP");
    QVERIFY_THROWS_EXCEPTION(oda::EOraError, f->Contents->Post());
    QCOMPARE(f->Contents->State(), oda::TDataSetState::Insert);
    QCOMPARE(f->Contents->FieldByName("DNAME")->AsString(), QStringLiteral("DUP"));
    // The session's own pending row survives the failed write, uncommitted.
    QCOMPARE(SelectSingleValue("SELECT COUNT(*) FROM SCOTT.LOG"), QStringLiteral("1"));
    QCOMPARE(committedValue("SELECT MSG FROM SCOTT.LOG"), QStringLiteral("<none>"));
    f->Contents->Cancel();
}

void TestFrameEditing::arrangeAndSortFromMenu()
{
    auto f = openFrame("EMP");
    QMenu *dataView = f->pMenuContents->findChild<QMenu *>("mnuDataView");
    QVERIFY(dataView);
    QStringList items;
    for (QAction *a : dataView->actions())
        if (!a->isSeparator())
            items << a->text();
    QVERIFY2(items.indexOf("Arrange columns ...") >= 0 && items.indexOf("Arrange columns ...") < items.indexOf("Best fit columns") &&
                 items.indexOf("Best fit columns") < items.indexOf("Sort columns ..."),
             qPrintable(items.join('|')));
    EnsureDlgColReorder();
    QStringList listed;
    QTimer::singleShot(0, dlgColReorder, [&] {
        for (int i = 0; i < dlgColReorder->clbFields->count(); ++i)
            listed << dlgColReorder->clbFields->item(i)->text();
        dlgColReorder->clbFields->item(0)->setCheckState(Qt::Unchecked);
        dlgColReorder->btnOk->click();
    });
    f->actColOrder->trigger();
    QCOMPARE(listed.mid(0, 3), (QStringList{"EMPNO", "ENAME", "DEPTNO"}));
    QVERIFY(!f->GridContents->isColumnVisible(f->GridContents->columnByName("EMPNO")));
    // The data set's field follows the grid.
    QVERIFY(!f->Contents->FieldByName("EMPNO")->Visible());

    EnsureDlgGridOrder();
    QTimer::singleShot(0, dlgGridOrder, [&] {
        auto found = dlgGridOrder->lbFields->findItems("ENAME", Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        dlgGridOrder->lbFields->setCurrentItem(found.front());
        dlgGridOrder->SpeedButton2->click();
        dlgGridOrder->clbOrderBy->item(dlgGridOrder->clbOrderBy->count() - 1)->setCheckState(Qt::Checked);
        // Only the new column sorts.
        while (dlgGridOrder->clbOrderBy->count() > 1) {
            dlgGridOrder->clbOrderBy->setCurrentRow(0);
            dlgGridOrder->SpeedButton1->click();
        }
        dlgGridOrder->btnOk->click();
    });
    QAction *sortColumns = nullptr;
    for (QAction *a : dataView->actions())
        if (a->text() == "Sort columns ...")
            sortColumns = a;
    sortColumns->trigger();
    QVERIFY2(f->Contents->SQLText().contains("ORDER BY \"ENAME\" DESC") || f->Contents->SQLText().contains("ORDER BY ENAME DESC"),
             qPrintable(f->Contents->SQLText()));
    QCOMPARE(f->Contents->Fields(0)->DataSet()->FieldByName("ENAME")->AsString(), QStringLiteral("SMITH"));
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
}

void TestFrameEditing::lookupButton_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok assigns") << true;
    QTest::newRow("cancel leaves the row") << false;
}

void TestFrameEditing::lookupButton()
{
    QFETCH(bool, ok);
    auto f = openFrame("EMP");
    f->Contents->SetAutoCommit(false);
    QVERIFY(f->Contents->Locate("EMPNO", 1));
    const int field = f->GridContents->columnByName("DEPTNO");
    QVERIFY(f->GridContents->column(field).buttonHandler);
    EnsureDlgLookup();
    QVariant shownKey;
    QTimer::singleShot(0, dlgLookup, [&] {
        vgrid::DataGrid *g = dlgLookup->GridLookup;
        shownKey = g->dataSource()->value(g->currentSourceRow(), 0);
        g->setCurrentSourceRow(1);
        ok ? dlgLookup->btnOk->click() : dlgLookup->btnCancel->click();
    });
    f->GridContents->column(field).buttonHandler(f->srcContents->currentRow(), field);
    QCOMPARE(shownKey.toInt(), 10);
    QCOMPARE(f->Contents->State(), ok ? oda::TDataSetState::Edit : oda::TDataSetState::Browse);
    QCOMPARE(f->Contents->FieldByName("DEPTNO")->AsInteger(), ok ? 20 : 10);
    if (ok)
        f->Contents->Cancel();
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
}

void TestFrameEditing::gotoMasterMenu()
{
    auto f = openFrame("EMP");
    QVERIFY(f->mnuGotoMaster->isEnabled());
    f->mnuGotoMasterClick();
    QStringList items;
    for (QAction *a : f->mnuGotoMaster->actions())
        items << QStringLiteral("%1%2").arg(a->isEnabled() ? "" : "(disabled) ", a->text());
    items.sort();
    QCOMPARE(items, (QStringList{"(disabled) HR.JOBS   [FK_EMP_JOB]", "DEPT   [FK_EMP_DEPT]", "EMP   [FK_EMP_MGR]"}));
    // A table without foreign keys has nothing to go to.
    auto d = openFrame("DEPT");
    QVERIFY(!d->mnuGotoMaster->isEnabled());
    QVERIFY(d->mnuGotoMaster->actions().isEmpty());
}

void TestFrameEditing::gotoCondition_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<int>("keyValue");
    QTest::addColumn<bool>("master");
    QTest::addColumn<QStringList>("fk"); // detail owner, table, constraint, master owner, table, constraint
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("found"); // rows of the other table the condition finds
    const QStringList empDept{"SCOTT", "EMP", "FK_EMP_DEPT", "SCOTT", "DEPT", "PK_DEPT"};
    const QStringList shopRegion{"SCOTT", "SHOP", "FK_SHOP_REGION", "SCOTT", "REGION", "PK_REGION"};
    QTest::newRow("single key") << "EMP" << "EMPNO" << 1 << true << empDept << "DEPTNO = 10" << 1;
    QTest::newRow("self reference") << "EMP" << "EMPNO" << 2 << true
                                    << QStringList{"SCOTT", "EMP", "FK_EMP_MGR", "SCOTT", "EMP", "PK_EMP"} << "EMPNO = 1" << 1;
    QTest::newRow("null key finds nothing") << "EMP" << "EMPNO" << 1 << true
                                            << QStringList{"SCOTT", "EMP", "FK_EMP_MGR", "SCOTT", "EMP", "PK_EMP"}
                                            << "EMPNO IS NULL" << 0;
    QTest::newRow("composite in key order") << "SHOP" << "ID" << 1 << true << shopRegion << "COUNTRY = 'FR' AND CODE = 1" << 1;
    QTest::newRow("quote doubled") << "SHOP" << "ID" << 2 << true << shopRegion << "COUNTRY = 'O''B' AND CODE = 2" << 1;
    QTest::newRow("composite with a null part") << "SHOP" << "ID" << 3 << true << shopRegion
                                                << "COUNTRY IS NULL AND CODE = 2" << 0;
    QTest::newRow("detail") << "DEPT" << "DEPTNO" << 10 << false << empDept << "DEPTNO = 10" << 1;
    QTest::newRow("detail, composite") << "REGION" << "CODE" << 2 << false << shopRegion
                                       << "COUNTRY = 'O''B' AND CODE = 2" << 1;
    QTest::newRow("detail, self reference") << "EMP" << "EMPNO" << 1 << false
                                            << QStringList{"SCOTT", "EMP", "FK_EMP_MGR", "SCOTT", "EMP", "PK_EMP"}
                                            << "MGR = 1" << 1;
}

void TestFrameEditing::gotoCondition()
{
    QFETCH(QString, table);
    QFETCH(QString, keyField);
    QFETCH(int, keyValue);
    QFETCH(bool, master);
    QFETCH(QStringList, fk);
    QFETCH(QString, condition);
    QFETCH(int, found);
    auto f = openFrame(table);
    QVERIFY(f->Contents->Locate(keyField, keyValue));
    const TFKeyInfo key(fk[0], fk[1], fk[2], fk[3], fk[4], fk[5], 1, {}, drNone, true);
    QString owner, target, cond;
    f->OnGotoTable = [&](const QString &o, const QString &t, const QString &c) { owner = o, target = t, cond = c; };
    master ? f->GotoMasterTableClick(&key) : f->GotoDetailTableClick(&key);
    QCOMPARE(cond, condition);
    QCOMPARE(owner, QStringLiteral("SCOTT"));
    QCOMPARE(target, master ? fk[4] : fk[1]);
    QCOMPARE(SelectSingleValue("SELECT COUNT(*) FROM SCOTT." + target + " WHERE " + cond).toInt(), found);
}

QTEST_MAIN(TestFrameEditing)
#include "tst_frameediting.moc"
