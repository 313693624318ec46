// The column condition, open-table and foreign-key lookup dialogs on a fresh embedded database:
// the statements they build, what they show and return on OK and Cancel, and the values they
// write into conditions.
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "grids/Lookup.h"
#include "grids/SelectTable.h"
#include "grids/WhereCond.h"
#include "platform/grid/DataGrid.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14),
  LOC VARCHAR2(13), FOUNDED DATE, "note" VARCHAR2(10));
CREATE TABLE SCOTT.EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10),
  HIRED TIMESTAMP, DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT);
CREATE TABLE SCOTT.REGION (COUNTRY VARCHAR2(2), CODE NUMBER(3), NAME VARCHAR2(20),
  CONSTRAINT PK_REGION PRIMARY KEY (COUNTRY, CODE));
CREATE TABLE SCOTT.SHOP (ID NUMBER CONSTRAINT PK_SHOP PRIMARY KEY, COUNTRY VARCHAR2(2), CODE NUMBER(3),
  CONSTRAINT FK_SHOP_REGION FOREIGN KEY (COUNTRY, CODE) REFERENCES SCOTT.REGION);
CREATE TABLE SCOTT."MixedCase" ("Id" NUMBER PRIMARY KEY, "Ref" NUMBER(2) CONSTRAINT "Fk_Mixed" REFERENCES SCOTT.DEPT);
CREATE SYNONYM SCOTT.STAFF FOR SCOTT.EMP;
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME FROM SCOTT.EMP;
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK', DATE '1990-05-17', NULL);
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS', NULL, NULL);
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES', 'CHICAGO', NULL, NULL);
INSERT INTO SCOTT.EMP VALUES (1, 'KING', TIMESTAMP '2020-01-02 03:04:05', 20);
INSERT INTO SCOTT.EMP VALUES (2, 'O''Hara', NULL, NULL);
INSERT INTO SCOTT.EMP VALUES (3, 'ADAMS', NULL, 30);
INSERT INTO SCOTT.REGION VALUES ('DE', 1, 'Bavaria');
INSERT INTO SCOTT.REGION VALUES ('DE', 2, 'Saxony');
INSERT INTO SCOTT.REGION VALUES ('FR', 1, 'Alsace');
INSERT INTO SCOTT.SHOP VALUES (1, 'FR', 1);
INSERT INTO SCOTT.SHOP VALUES (2, NULL, 2);
)";

// Runs f once the next modal dialog runs its event loop.
void whenShown(QObject *context, std::function<void()> f)
{
    QTimer::singleShot(0, context, std::move(f));
}

QVariant keyOfCurrentRow(TdlgLookup *d)
{
    vgrid::DataGrid *g = d->GridLookup;
    const int row = g->currentSourceRow();
    return row >= 0 ? g->dataSource()->value(row, 0) : QVariant();
}

// Moves the lookup grid to the row whose first column shows text.
bool chooseRow(TdlgLookup *d, const QString &text)
{
    vgrid::GridDataSource *src = d->GridLookup->dataSource();
    src->fetchAll();
    for (int r = 0; r < src->rowCount(); ++r)
        if (src->displayText(r, 0) == text)
            return d->GridLookup->setCurrentSourceRow(r);
    return false;
}

} // namespace

class TestGridDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void operators_data();
    void operators();
    void literals_data();
    void literals();
    void literalsRunOnServer();
    void queryBuilderUse_data();
    void queryBuilderUse();
    void filterAnyColumn_data();
    void filterAnyColumn();
    void lookupValueIntoCondition_data();
    void lookupValueIntoCondition();

    void tableListMacros_data();
    void tableListMacros();
    void tableListAndViews();
    void ownerDropDownClearsTable();
    void filterTemplates();
    void showIt_data();
    void showIt();
    void showItWithoutTable();

    void lookupSql_data();
    void lookupSql();
    void lookupWithoutForeignKey();
    void lookupPositions_data();
    void lookupPositions();
    void lookupCancelAndOk_data();
    void lookupCancelAndOk();
    void lookupSortKeepsKey();

private:
    std::unique_ptr<oda::TOraQuery> openTable(const QString &sql);
    std::unique_ptr<vorntest::ScratchDir> FDir;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    QStringList FErrors;
};

void TestGridDialogs::initTestCase()
{
    FDir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(QStringLiteral("DLGDB"), QString::fromUtf8(kScript));
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    FSession = std::make_unique<oda::TOraSession>();
    FSession->SetDriverKind(QStringLiteral("embedded"));
    FSession->SetServer(QStringLiteral("DLGDB"));
    FSession->SetUsername(QStringLiteral("SCOTT"));
    FSession->SetPassword(QStringLiteral("tiger"));
    FSession->Connect();
    FTemp = std::make_unique<oda::TOraQuery>();
    FTemp->SetSession(FSession.get());
    SetApplicationExceptionHandler([this](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const EAbort &) {
            // silent, as in the program
        } catch (const std::exception &x) {
            FErrors << QString::fromUtf8(x.what());
        }
    });
}

void TestGridDialogs::cleanupTestCase()
{
    FreeDlgWhereCond();
    FreeDlgSelectTable();
    FreeDlgLookup();
    UtilsOracleContext() = {};
    FTemp.reset();
    FSession.reset();
}

void TestGridDialogs::init()
{
    ServerVersion = ParseServerVersion(FSession->ServerVersion());
    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    FErrors.clear();
}

std::unique_ptr<oda::TOraQuery> TestGridDialogs::openTable(const QString &sql)
{
    auto q = std::make_unique<oda::TOraQuery>();
    q->SetSession(FSession.get());
    q->SetSQLText(sql);
    q->Open();
    return q;
}

// ---------------------------------------------------------------- column condition

void TestGridDialogs::operators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << 0 << 0 << "=" << "= ";
    QTest::newRow("selected number replaced") << "= 5" << 2 << 1 << "IN" << "= IN ";
    QTest::newRow("at the caret") << "X " << 2 << 0 << "IS NOT NULL" << "X IS NOT NULL ";
    QTest::newRow("inside the text") << "AB" << 1 << 0 << "<=" << "A<= B";
    QTest::newRow("all selected") << "> 3" << 0 << 3 << "BETWEEN" << "BETWEEN ";
}

void TestGridDialogs::operators()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    EnsureDlgWhereCond();
    TdlgWhereCond *d = dlgWhereCond;
    QCOMPARE(d->OperatorButtons.size(), 13);
    QString result;
    int caret = -1;
    bool selection = true;
    whenShown(d, [&] {
        d->edCondition->setText(text);
        d->edCondition->setSelection(selStart, selLength);
        QPushButton *b = nullptr;
        for (QPushButton *o : d->OperatorButtons)
            if (o->text() == button)
                b = o;
        QVERIFY(b);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        b->click();
        result = d->edCondition->text();
        caret = d->edCondition->cursorPosition();
        selection = d->edCondition->hasSelectedText();
        d->reject();
    });
    QString cond;
    QVERIFY_THROWS_EXCEPTION(EAbort, d->ShowToQueryBuilder({}, "SCOTT", "EMP", "ENAME", "VARCHAR2", {}, cond));
    QCOMPARE(result, expected);
    QCOMPARE(caret, selStart + button.size() + 1);
    QVERIFY(!selection);
}

void TestGridDialogs::literals_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text, empty condition") << QVariant("O'Hara") << "VARCHAR2" << true << "= 'O''Hara' ";
    QTest::newRow("text, condition") << QVariant("O'Hara") << "VARCHAR2" << false << " 'O''Hara' ";
    QTest::newRow("nvarchar2") << QVariant("Zoë") << "NVARCHAR2" << true << "= 'Zoë' ";
    QTest::newRow("char digits stay text") << QVariant("007") << "CHAR" << true << "= '007' ";
    QTest::newRow("date with a mask")
        << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))) << "DATE" << true
        << "= TO_DATE('2024-12-31 23:05:09', 'YYYY-MM-DD HH24:MI:SS') ";
    QTest::newRow("timestamp with a mask")
        << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 60))) << "TIMESTAMP(6)" << true
        << "= TO_TIMESTAMP('2020-01-02 03:04:05.060', 'YYYY-MM-DD HH24:MI:SS.FF3') ";
    QTest::newRow("integer") << QVariant(qlonglong(1234567)) << "NUMBER" << true << "= 1234567 ";
    QTest::newRow("decimal text") << QVariant("-12.5") << "NUMBER" << false << " -12.5 ";
    QTest::newRow("double without grouping") << QVariant(1234567.25) << "NUMBER" << true << "= 1234567.25 ";
    QTest::newRow("number text that is no number") << QVariant("1,5) OR (1=1") << "NUMBER" << true << "= '1,5) OR (1=1' ";
    QTest::newRow("raw") << QVariant(QByteArray("\x01\xab", 2)) << "RAW" << true << "= HEXTORAW('01AB') ";
    QTest::newRow("rowid quoted") << QVariant("AAAB'x") << "ROWID" << true << "= 'AAAB''x' ";
    QTest::newRow("null, empty condition") << QVariant() << "VARCHAR2" << true << " IS NULL ";
    QTest::newRow("null, condition") << QVariant() << "NUMBER" << false << " NULL ";
}

void TestGridDialogs::literals()
{
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    QFETCH(bool, empty);
    QFETCH(QString, expected);
    QCOMPARE(TdlgWhereCond::LookupValueText(value, type, empty), expected);
}

void TestGridDialogs::literalsRunOnServer()
{
    // The literals are what the server takes back for the same values.
    const QDateTime t(QDate(2020, 1, 2), QTime(3, 4, 5));
    QCOMPARE(SelectSingleValue("SELECT ENAME FROM EMP WHERE HIRED = " + TdlgWhereCond::SqlLiteral(t, "TIMESTAMP(6)")),
             QStringLiteral("KING"));
    QCOMPARE(SelectSingleValue("SELECT DNAME FROM DEPT WHERE FOUNDED = " +
                               TdlgWhereCond::SqlLiteral(QDateTime(QDate(1990, 5, 17), QTime(0, 0)), "DATE")),
             QStringLiteral("ACCOUNTING"));
    QCOMPARE(SelectSingleValue("SELECT EMPNO FROM EMP WHERE ENAME = " + TdlgWhereCond::SqlLiteral("O'Hara", "VARCHAR2")),
             QStringLiteral("2"));
}

void TestGridDialogs::queryBuilderUse_data()
{
    QTest::addColumn<QString>("aggregation");
    QTest::addColumn<QString>("shownAggregation");
    QTest::addColumn<bool>("ok");
    QTest::newRow("count") << "COUNT(" << "COUNT" << true;
    QTest::newRow("avg") << "AVG(" << "AVG" << true;
    QTest::newRow("none") << "" << "" << true;
    QTest::newRow("without bracket") << "X" << "X" << false;
}

void TestGridDialogs::queryBuilderUse()
{
    QFETCH(QString, aggregation);
    QFETCH(QString, shownAggregation);
    QFETCH(bool, ok);
    EnsureDlgWhereCond();
    TdlgWhereCond *d = dlgWhereCond;
    QString shownAgg, shownType, caption, okText, selected;
    QStringList columns;
    bool addVisible = true;
    whenShown(d, [&] {
        shownAgg = d->edAggregation->text();
        shownType = d->edDataType->text();
        caption = d->windowTitle();
        okText = d->btnOk->text();
        addVisible = d->btnAdd->isVisible();
        selected = d->edCondition->selectedText();
        for (int i = 0; i < d->cmbColumn->count(); ++i)
            columns << d->cmbColumn->itemText(i);
        d->edCondition->setText(QStringLiteral("  > 5  "));
        ok ? d->btnOk->click() : d->btnCancel->click();
    });
    QString cond = QStringLiteral("  = 1 ");
    bool aborted = false;
    try {
        // The given type wins over the dictionary's (NUMBER).
        d->ShowToQueryBuilder("HAVING Condition", "SCOTT", "EMP", "EMPNO", "MYTYPE", aggregation, cond);
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(shownAgg, shownAggregation);
    QCOMPARE(shownType, QStringLiteral("MYTYPE"));
    QCOMPARE(caption, QStringLiteral("HAVING Condition"));
    QCOMPARE(okText, QStringLiteral("OK"));
    QVERIFY(!addVisible);
    QCOMPARE(columns, QStringList{"EMPNO"});
    QCOMPARE(selected, QStringLiteral("= 1"));
    QCOMPARE(aborted, !ok);
    QCOMPARE(cond, ok ? QStringLiteral("  > 5  ") : QStringLiteral("  = 1 "));
}

void TestGridDialogs::filterAnyColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shownColumn");
    QTest::addColumn<QString>("shownType");
    QTest::addColumn<bool>("replace");
    QTest::newRow("add") << "ENAME" << "add" << "ENAME" << "VARCHAR2" << false;
    QTest::newRow("replace") << "HIRED" << "replace" << "HIRED" << "TIMESTAMP(6)" << true;
    QTest::newRow("first column when none given") << "" << "replace" << "DEPTNO" << "NUMBER" << true;
    QTest::newRow("cancel") << "EMPNO" << "cancel" << "EMPNO" << "NUMBER" << true;
}

void TestGridDialogs::filterAnyColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, button);
    QFETCH(QString, shownColumn);
    QFETCH(QString, shownType);
    QFETCH(bool, replace);
    EnsureDlgWhereCond();
    TdlgWhereCond *d = dlgWhereCond;
    QString seenColumn, seenType, seenSelection, okText, agg;
    QStringList columns;
    bool addVisible = false;
    whenShown(d, [&] {
        seenColumn = d->cmbColumn->currentText();
        seenType = d->edDataType->text();
        seenSelection = d->edCondition->selectedText();
        okText = d->btnOk->text();
        agg = d->edAggregation->text();
        addVisible = d->btnAdd->isVisible();
        for (int i = 0; i < d->cmbColumn->count(); ++i)
            columns << d->cmbColumn->itemText(i);
        if (button == "add")
            d->btnAdd->click();
        else if (button == "replace")
            d->btnOk->click();
        else
            d->btnCancel->click();
    });
    QString col = column;
    QString cond = QStringLiteral("ENAME = 'KING'");
    bool replaceOut = !replace;
    bool aborted = false;
    try {
        d->FilterAnyColumn("WHERE Condition", "SCOTT", "EMP", 9, 4, col, cond, replaceOut);
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(columns, (QStringList{"DEPTNO", "EMPNO", "ENAME", "HIRED"}));
    QCOMPARE(seenColumn, shownColumn);
    QCOMPARE(seenType, shownType);
    QCOMPARE(seenSelection, QStringLiteral("KING"));
    QCOMPARE(okText, QStringLiteral("Replace Filter"));
    QVERIFY(addVisible);
    QVERIFY(agg.isEmpty());
    QCOMPARE(aborted, button == "cancel");
    if (!aborted) {
        QCOMPARE(col, shownColumn);
        QCOMPARE(cond, QStringLiteral("ENAME = 'KING'"));
        QCOMPARE(replaceOut, replace);
    }
}

void TestGridDialogs::lookupValueIntoCondition_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("row"); // display text of the row chosen in the lookup; empty: Cancel
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe, empty condition") << "EMP" << "ENAME" << "" << "O'Hara" << "= 'O''Hara' ";
    QTest::newRow("apostrophe, after text") << "EMP" << "ENAME" << "IN (" << "O'Hara" << " 'O''Hara' ";
    QTest::newRow("foreign key number") << "EMP" << "DEPTNO" << "" << "30" << "= 30 ";
    QTest::newRow("lookup cancelled") << "EMP" << "HIRED" << ""
                               << "" /* no row chosen: the condition stays */ << "";
    QTest::newRow("null value") << "DEPT" << "FOUNDED" << "" << "(null)" << " IS NULL ";
}

void TestGridDialogs::lookupValueIntoCondition()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, condition);
    QFETCH(QString, row);
    QFETCH(QString, expected);
    EnsureDlgWhereCond();
    EnsureDlgLookup();
    TdlgWhereCond *d = dlgWhereCond;
    QString result;
    QString lookupTitle;
    whenShown(d, [&] {
        d->edCondition->setText(condition);
        d->edCondition->end(false);
        whenShown(dlgLookup, [&] {
            lookupTitle = dlgLookup->windowTitle();
            if (row.isEmpty()) {
                dlgLookup->btnCancel->click();
                return;
            }
            if (row == "(null)") {
                vgrid::GridDataSource *src = dlgLookup->GridLookup->dataSource();
                src->fetchAll();
                for (int r = 0; r < src->rowCount(); ++r)
                    if (src->isNull(r, 0))
                        dlgLookup->GridLookup->setCurrentSourceRow(r);
            } else {
                QVERIFY(chooseRow(dlgLookup, row));
            }
            dlgLookup->btnOk->click();
        });
        d->btnLookupValue->click();
        result = d->edCondition->text();
        d->btnCancel->click();
    });
    QString col = column, cond = condition;
    bool replace = false;
    QVERIFY_THROWS_EXCEPTION(EAbort, d->FilterAnyColumn({}, "SCOTT", table, 0, 0, col, cond, replace));
    QCOMPARE(result, condition + expected);
    QCOMPARE(lookupTitle, column == "DEPTNO" ? QStringLiteral("Foreign key lookup") : QStringLiteral("List of existing values"));
    if (row.isEmpty())
        QVERIFY(FErrors.isEmpty()); // the lookup's Cancel ends the action silently
}

// ---------------------------------------------------------------- open table

void TestGridDialogs::tableListMacros_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("views");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("7.3") << "7.3.4" << false << false << false;
    QTest::newRow("8.1") << "8.1.7" << true << true << false;
    QTest::newRow("10") << "10.2.0.4" << false << true << true;
    QTest::newRow("12") << "12.2.0.1" << true << true << true;
}

void TestGridDialogs::tableListMacros()
{
    QFETCH(QString, version);
    QFETCH(bool, views);
    QFETCH(bool, nested);
    QFETCH(bool, dropped);
    ServerVersion = ParseServerVersion(version);
    EnsureDlgSelectTable();
    dlgSelectTable->cbIncludeViews->setChecked(views);
    const QString sql = dlgSelectTable->TableListSql();
    QCOMPARE(sql.contains("AND NESTED = 'NO'"), nested);
    QCOMPARE(sql.contains("AND DROPPED = 'NO'"), dropped);
    QCOMPARE(sql.contains("AND 1=1"), views);
    QCOMPARE(sql.contains("AND 1=0"), !views);
    QVERIFY(!sql.contains('&'));
}

void TestGridDialogs::tableListAndViews()
{
    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    d->cmbOwner->setEditText("SCOTT");
    d->cbIncludeViews->setChecked(false);
    d->cbIncludeViews->click(); // on: the list is read anew
    d->cmbTablePropertiesInitPopup();
    QVERIFY(d->TableList().contains("EMP_V"));
    QVERIFY(d->TableList().contains("MixedCase"));
    d->cbIncludeViews->click(); // off
    QVERIFY(d->TableList().isEmpty());
    d->cmbTablePropertiesInitPopup();
    QCOMPARE(d->TableList(), (QStringList{"DEPT", "EMP", "MixedCase", "REGION", "SHOP"}));
}

void TestGridDialogs::ownerDropDownClearsTable()
{
    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    d->cmbOwner->setEditText("SCOTT");
    d->cmbTable->setEditText("EMP");
    d->cmbTablePropertiesInitPopup();
    QVERIFY(!d->TableList().isEmpty());
    d->cmbOwnerPropertiesInitPopup();
    QVERIFY(d->cmbTable->currentText().isEmpty());
    QVERIFY(d->TableList().isEmpty());
    QVERIFY(d->cmbOwner->findText("SCOTT") >= 0);
    QVERIFY(d->cmbOwner->findText("PUBLIC") >= 0);
    QCOMPARE(d->cmbFilter->count(), 0);
}

void TestGridDialogs::filterTemplates()
{
    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    QStringList templates;
    QString label;
    whenShown(d, [&] {
        for (int i = 0; i < d->cmbFilter->count(); ++i)
            templates << d->cmbFilter->itemText(i);
        label = d->lblFilter->text();
        d->btnCancel->click();
    });
    QString owner = "SCOTT", name = "DEPT", filter;
    bool isTable = true;
    QVERIFY_THROWS_EXCEPTION(EAbort, d->ShowIt({}, {}, owner, name, isTable, filter, false));
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    QCOMPARE(templates, (QStringList{"DEPTNO = 0", "DNAME = '?'", "LOC = '?'",
                                     "FOUNDED = TO_DATE('" + today + "', 'DD.MM.YYYY') ", "\"note\" = '?'"}));
    QCOMPARE(label, QStringLiteral("SQL filter condition"));
    // A master key field makes numbers without precision refer to it.
    templates.clear();
    whenShown(d, [&] {
        for (int i = 0; i < d->cmbFilter->count(); ++i)
            templates << d->cmbFilter->itemText(i);
        label = d->lblFilter->text();
        d->btnCancel->click();
    });
    name = "SHOP";
    QVERIFY_THROWS_EXCEPTION(EAbort, d->ShowIt("ID_MASTER;X", {}, owner, name, isTable, filter, true));
    QCOMPARE(templates, (QStringList{"ID = :ID_MASTER", "COUNTRY = '?'", "CODE = 0"}));
    QCOMPARE(label, QStringLiteral("SQL filter condition or master table reference"));
}

void TestGridDialogs::showIt_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("isTable");
    QTest::newRow("table") << "EMP" << "  ENAME = 'KING' " << true;
    QTest::newRow("view") << "EMP_V" << "" << false;
    QTest::newRow("unknown name") << "NO_SUCH" << "" << false;
    QTest::newRow("synonym") << "STAFF" << "" << false;
}

void TestGridDialogs::showIt()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(bool, isTable);
    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    bool viewsChecked = false;
    whenShown(d, [&] {
        viewsChecked = d->cbIncludeViews->isChecked();
        d->cmbTable->setEditText(table);
        d->cmbFilter->setEditText(filter);
        d->btnOk->click();
    });
    d->cbIncludeViews->setChecked(false);
    QString owner = "SCOTT", name = "DEPT", filterOut = "stale";
    bool isTableOut = false;
    d->ShowIt({}, {}, owner, name, isTableOut, filterOut, false);
    QVERIFY(viewsChecked);
    QCOMPARE(owner, QStringLiteral("SCOTT"));
    QCOMPARE(name, table);
    QCOMPARE(isTableOut, isTable);
    QCOMPARE(filterOut, filter.trimmed());
    if (!filter.isEmpty())
        QCOMPARE(d->cmbFilter->itemText(0), filter);
}

void TestGridDialogs::showItWithoutTable()
{
    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    bool stillOpen = false;
    whenShown(d, [&] {
        d->cmbTable->setEditText(QString());
        d->btnOk->click();
        QCoreApplication::processEvents();
        stillOpen = d->isVisible();
        d->btnCancel->click();
    });
    QString owner = "SCOTT", name = "EMP", filter;
    bool isTable = true;
    QVERIFY_THROWS_EXCEPTION(EAbort, d->ShowIt({}, {}, owner, name, isTable, filter, false));
    QVERIFY(stillOpen);
    QCOMPARE(FErrors, QStringList{"Please select table"});
}

// ---------------------------------------------------------------- lookup

void TestGridDialogs::lookupSql_data()
{
    QTest::addColumn<QString>("mode");   // field, filter, value
    QTest::addColumn<QString>("select"); // data set of the row looked up
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("band0");
    QTest::addColumn<bool>("band1");
    QTest::addColumn<int>("rows");
    const QStringList dept{"SELECT  DISTINCT \"DEPTNO\", \"DNAME\", \"LOC\", \"FOUNDED\", \"note\"", "FROM \"SCOTT\".\"DEPT\""};
    QTest::newRow("single key") << "field" << "SELECT * FROM EMP WHERE EMPNO = 1" << "EMP" << "DEPTNO" << dept
                                << "Foreign key Lookup" << "FK_EMP_DEPT" << true << 3;
    QTest::newRow("synonym") << "field" << "SELECT * FROM EMP WHERE EMPNO = 1" << "STAFF" << "DEPTNO" << dept
                             << "Foreign key Lookup" << "FK_EMP_DEPT" << true << 3;
    QTest::newRow("mixed case") << "field" << "SELECT * FROM \"MixedCase\"" << "MixedCase" << "Ref"
                                << QStringList{"SELECT  DISTINCT \"DEPTNO\", \"DNAME\", \"LOC\", \"FOUNDED\", \"note\"",
                                               "FROM \"SCOTT\".\"DEPT\""}
                                << "Foreign key Lookup" << "Fk_Mixed" << true << 3;
    QTest::newRow("composite, last column, first filled")
        << "field" << "SELECT * FROM SHOP WHERE ID = 1" << "SHOP" << "CODE"
        << QStringList{"SELECT  DISTINCT \"CODE\", \"NAME\"", "FROM \"SCOTT\".\"REGION\"", "WHERE \"COUNTRY\" = :K1"}
        << "Foreign key Lookup" << "FK_SHOP_REGION" << true << 1;
    QTest::newRow("composite, last column, first null")
        << "filter" << "SELECT * FROM SHOP WHERE ID = 2" << "SHOP" << "CODE"
        << QStringList{"SELECT  DISTINCT \"CODE\", \"NAME\"", "FROM \"SCOTT\".\"REGION\""}
        << "Foreign key Lookup" << "FK_SHOP_REGION" << true << 3;
    QTest::newRow("composite, first column")
        << "field" << "SELECT * FROM SHOP WHERE ID = 1" << "SHOP" << "COUNTRY"
        << QStringList{"SELECT  DISTINCT \"COUNTRY\"", "FROM \"SCOTT\".\"REGION\""}
        << "Composite foreign key Partial Lookup" << "FK_SHOP_REGION" << false << 2;
    QTest::newRow("value, key") << "value" << "" << "EMP" << "DEPTNO"
                                << QStringList{"SELECT DISTINCT \"DEPTNO\", \"DNAME\", \"LOC\", \"FOUNDED\", \"note\"",
                                               "FROM \"SCOTT\".\"DEPT\""}
                                << "Foreign key lookup" << "Lookup Columns" << true << 3;
    QTest::newRow("value, partial key") << "value" << "" << "SHOP" << "COUNTRY"
                                        << QStringList{"SELECT DISTINCT \"COUNTRY\"", "FROM \"SCOTT\".\"REGION\""}
                                        << "Partial composite foreign key lookup" << "Lookup Columns" << false << 2;
    QTest::newRow("value, no key") << "value" << "" << "EMP" << "ENAME"
                                   << QStringList{"SELECT DISTINCT \"ENAME\"", "FROM \"SCOTT\".\"EMP\"", "ORDER BY 1"}
                                   << "List of existing values" << "Lookup Column" << false << 3;
}

void TestGridDialogs::lookupSql()
{
    QFETCH(QString, mode);
    QFETCH(QString, select);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, sql);
    QFETCH(QString, caption);
    QFETCH(QString, band0);
    QFETCH(bool, band1);
    QFETCH(int, rows);
    EnsureDlgLookup();
    TdlgLookup *d = dlgLookup;
    std::unique_ptr<oda::TOraQuery> ds = select.isEmpty() ? nullptr : openTable(select);
    QStringList seenSql;
    QString seenCaption, seenBand0;
    bool seenBand1 = false;
    int seenRows = -1;
    whenShown(d, [&] {
        seenSql = d->LookupSql();
        seenCaption = d->windowTitle();
        seenBand0 = d->KeyBandCaption();
        seenBand1 = d->OtherBandVisible();
        d->GridLookup->dataSource()->fetchAll();
        seenRows = d->GridLookup->dataSource()->rowCount();
        d->btnCancel->click();
    });
    try {
        if (mode == "field") {
            d->Show2Field(ds.get(), "SCOTT", table, column);
        } else if (mode == "filter") {
            QVariant v;
            d->Show2Field2(ds.get(), "SCOTT", table, column, v);
        } else {
            QString v;
            d->Show2Value(v, "SCOTT", table, column);
        }
    } catch (const EAbort &) {
        QVERIFY(mode != "field");
    }
    QCOMPARE(seenSql, sql);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenBand0, band0);
    QCOMPARE(seenBand1, band1);
    QCOMPARE(seenRows, rows);
}

void TestGridDialogs::lookupWithoutForeignKey()
{
    EnsureDlgLookup();
    auto ds = openTable("SELECT * FROM EMP");
    bool shown = false;
    whenShown(dlgLookup, [&] { shown = dlgLookup->isVisible(); dlgLookup->reject(); });
    try {
        dlgLookup->Show2Field(ds.get(), "SCOTT", "EMP", "ENAME");
        QFAIL("no error");
    } catch (const EErrorMessage &e) {
        QCOMPARE(e.Message(), QStringLiteral("No foreign key found for column ENAME"));
    }
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(ds->State(), oda::TDataSetState::Browse);
}

void TestGridDialogs::lookupPositions_data()
{
    QTest::addColumn<int>("empno");
    QTest::addColumn<QVariant>("key");
    QTest::newRow("current value") << 1 << QVariant(20);
    QTest::newRow("other value") << 3 << QVariant(30);
    QTest::newRow("null: first row") << 2 << QVariant(10);
}

void TestGridDialogs::lookupPositions()
{
    QFETCH(int, empno);
    QFETCH(QVariant, key);
    EnsureDlgLookup();
    auto ds = openTable(QStringLiteral("SELECT * FROM EMP WHERE EMPNO = %1").arg(empno));
    QVariant seen;
    whenShown(dlgLookup, [&] {
        seen = keyOfCurrentRow(dlgLookup);
        dlgLookup->btnCancel->click();
    });
    dlgLookup->Show2Field(ds.get(), "SCOTT", "EMP", "DEPTNO");
    QCOMPARE(seen.toInt(), key.toInt());
}

void TestGridDialogs::lookupCancelAndOk_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("ok");
    QTest::newRow("field ok") << "field" << true;
    QTest::newRow("field cancel") << "field" << false;
    QTest::newRow("filter row ok") << "filter" << true;
    QTest::newRow("filter row cancel") << "filter" << false;
    QTest::newRow("value ok") << "value" << true;
    QTest::newRow("value cancel") << "value" << false;
}

void TestGridDialogs::lookupCancelAndOk()
{
    QFETCH(QString, mode);
    QFETCH(bool, ok);
    EnsureDlgLookup();
    auto ds = openTable("SELECT * FROM EMP WHERE EMPNO = 1");
    whenShown(dlgLookup, [&] {
        QVERIFY(chooseRow(dlgLookup, "30"));
        ok ? dlgLookup->btnOk->click() : dlgLookup->btnCancel->click();
    });
    bool aborted = false;
    QVariant filterValue = "stale";
    QString value = "20";
    try {
        if (mode == "field")
            dlgLookup->Show2Field(ds.get(), "SCOTT", "EMP", "DEPTNO");
        else if (mode == "filter")
            dlgLookup->Show2Field2(ds.get(), "SCOTT", "EMP", "DEPTNO", filterValue);
        else
            dlgLookup->Show2Value(value, "SCOTT", "EMP", "DEPTNO");
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(aborted, !ok && mode != "field");
    if (mode == "field") {
        // Only OK puts the row into edit state.
        QCOMPARE(ds->State(), ok ? oda::TDataSetState::Edit : oda::TDataSetState::Browse);
        QCOMPARE(ds->FieldByName("DEPTNO")->AsInteger(), ok ? 30 : 20);
        ds->Cancel();
    } else if (mode == "filter") {
        QCOMPARE(ds->State(), oda::TDataSetState::Browse);
        if (ok)
            QCOMPARE(filterValue.toInt(), 30);
        else
            QCOMPARE(filterValue, QVariant("stale"));
    } else {
        QCOMPARE(value, ok ? QStringLiteral("30") : QString());
        if (ok)
            QCOMPARE(dlgLookup->ChosenValue().toInt(), 30);
    }
}

void TestGridDialogs::lookupSortKeepsKey()
{
    EnsureDlgLookup();
    auto ds = openTable("SELECT * FROM EMP WHERE EMPNO = 1");
    QVariant keyBefore, keyAfter, first;
    QString sqlAfter;
    whenShown(dlgLookup, [&] {
        keyBefore = keyOfCurrentRow(dlgLookup);
        QVERIFY(dlgLookup->GridLookup->sortBy({{1, vgrid::SortOrder::Descending}}));
        sqlAfter = dlgLookup->LookupSql().join('\n');
        keyAfter = keyOfCurrentRow(dlgLookup);
        first = dlgLookup->GridLookup->dataSource()->value(0, 0);
        dlgLookup->btnCancel->click();
    });
    dlgLookup->Show2Field(ds.get(), "SCOTT", "EMP", "DEPTNO");
    QCOMPARE(keyBefore.toInt(), 20);
    QCOMPARE(keyAfter.toInt(), 20);
    QVERIFY2(sqlAfter.contains("ORDER BY \"DNAME\" DESC"), qPrintable(sqlAfter));
    QCOMPARE(first.toInt(), 30); // SALES first
}

QTEST_MAIN(TestGridDialogs)
#include "tst_griddialogs.moc"
