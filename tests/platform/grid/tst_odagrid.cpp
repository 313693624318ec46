// The data grid over a data set of the embedded database: field descriptions, fetch on demand
// while scrolling, mode switches keeping the current record, client sort, filter and grouping with
// sums, and editing (edit, NULL by Delete, insert, delete, a refused post) that writes real rows.
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridPrinter.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace vgrid;

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14));
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  JOB VARCHAR2(9),
  SAL NUMBER(7,2) CONSTRAINT CK_EMP_SAL CHECK (SAL > 0),
  COMM NUMBER(7,2),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES');
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 'CLERK', 800, NULL, 20);
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 'SALESMAN', 1600, 300, 30);
INSERT INTO SCOTT.EMP VALUES (7521, 'WARD', 'SALESMAN', 1250, 500, 30);
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 'MANAGER', 2975, NULL, 20);
INSERT INTO SCOTT.EMP VALUES (7698, 'BLAKE', 'MANAGER', 2850, NULL, 30);
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 'PRESIDENT', 5000, NULL, 10);
CREATE TABLE SCOTT.DIGITS (D NUMBER(1));
INSERT INTO SCOTT.DIGITS VALUES (0);
INSERT INTO SCOTT.DIGITS VALUES (1);
INSERT INTO SCOTT.DIGITS VALUES (2);
INSERT INTO SCOTT.DIGITS VALUES (3);
INSERT INTO SCOTT.DIGITS VALUES (4);
INSERT INTO SCOTT.DIGITS VALUES (5);
INSERT INTO SCOTT.DIGITS VALUES (6);
INSERT INTO SCOTT.DIGITS VALUES (7);
INSERT INTO SCOTT.DIGITS VALUES (8);
INSERT INTO SCOTT.DIGITS VALUES (9);
CREATE TABLE SCOTT.BIG (ID NUMBER(6) PRIMARY KEY, TXT VARCHAR2(20));
INSERT INTO SCOTT.BIG SELECT A.D * 100 + B.D * 10 + C.D + 1, 'row' FROM SCOTT.DIGITS A, SCOTT.DIGITS B, SCOTT.DIGITS C;
CREATE TABLE SCOTT.KINDS (V VARCHAR2(30), C CHAR(5), NV NVARCHAR2(12), N4 NUMBER(4), N72 NUMBER(7,2),
  F NUMBER, D DATE, TS TIMESTAMP, R RAW(16), CL CLOB, BL BLOB);
)";

const int kEmpName = 1, kEmpJob = 2, kEmpSal = 3, kEmpComm = 4, kEmpDept = 5;

QStringList column(GridModel *m, int col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->rowKind(r) == RowKind::Data)
            out << m->index(r, col).data(Qt::DisplayRole).toString();
    return out;
}

// A LOB whose reads are counted, standing in for a server locator.
class CountingLob : public oda::ILobLocator
{
public:
    CountingLob(int id, int *reads) : m_id(id), m_reads(reads) {}
    qint64 length() override { return readText().size(); }
    QByteArray readBytes() override { return readText().toUtf8(); }
    QString readText() override
    {
        ++*m_reads;
        return QStringLiteral("text of %1").arg(m_id);
    }

private:
    int m_id;
    int *m_reads;
};

// A data set that hands out rows with deferred CLOBs, as the client-library driver does.
class LobDataSet : public oda::TOraDataSet
{
public:
    int reads = 0;
    int total = 300;

protected:
    void InternalOpen() override
    {
        oda::ColumnDesc id, body;
        id.name = QStringLiteral("ID");
        id.type = oda::OraType::Number;
        id.precision = 6;
        body.name = QStringLiteral("BODY");
        body.type = oda::OraType::Clob;
        body.typeName = QStringLiteral("CLOB");
        SetFields({id, body}, false);
        SetFetchSize(20);
        m_next = 0;
    }
    bool InternalFetch(int maxRows) override
    {
        if (m_next >= total)
            return false;
        auto b = std::make_unique<oda::RowBlock>();
        b->columnCount = 2;
        for (int i = 0; i < maxRows && m_next < total; ++i, ++m_next) {
            b->values.push_back(qlonglong(m_next));
            b->values.push_back(QVariant::fromValue(oda::LobLocatorPtr(std::make_shared<CountingLob>(m_next, &reads))));
        }
        AddBlock(std::move(b));
        return true;
    }
    void InternalPost(bool) override {}
    void InternalDelete() override {}

private:
    int m_next = 0;
};

} // namespace

class TestOdaGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void fieldDescriptions_data();
    void fieldDescriptions();
    void fieldPropertiesFollow();
    void scrollingFetchesOnDemand();
    void modeSwitchKeepsCurrentRow();
    void clientSort_data();
    void clientSort();
    void filterRow_data();
    void filterRow();
    void groupingWithSums();
    void editPostsRow();
    void deleteKeySetsNull();
    void refusedPostKeepsValues();
    void insertAndDelete();
    void cancelInsertKeepsNeighbour();
    void dataSetMovesGrid();
    void lobsReadWhenShown();
    void dragHeaderToGroupBox_data();
    void dragHeaderToGroupBox();
    void checkedValueList_data();
    void checkedValueList();
    void fixedBandsStayPut();
    void reopenRebuildsColumns_data();
    void reopenRebuildsColumns();
    void nonBlockingWaits_data();
    void nonBlockingWaits();

private:
    std::unique_ptr<oda::TSmartQuery> empQuery(const QString &order = QStringLiteral("EMPNO"));
    QString scalar(const QString &sql);

    std::unique_ptr<vorntest::ScratchDir> m_dir;
    std::unique_ptr<oda::TOraSession> m_session;
};

void TestOdaGrid::initTestCase()
{
    m_dir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(m_dir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(QStringLiteral("GRIDDB"), QString::fromUtf8(kScript));
        m_session = std::make_unique<oda::TOraSession>();
        m_session->SetDriverKind(QStringLiteral("embedded"));
        m_session->SetServer(QStringLiteral("GRIDDB"));
        m_session->SetUsername(QStringLiteral("SCOTT"));
        m_session->SetPassword(QStringLiteral("tiger"));
        m_session->Connect();
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TestOdaGrid::cleanupTestCase()
{
    m_session.reset();
}

void TestOdaGrid::cleanup()
{
    // Every test's writes go away, so that each starts from the fixture rows.
    if (m_session && m_session->Connected())
        m_session->Rollback();
}

std::unique_ptr<oda::TSmartQuery> TestOdaGrid::empQuery(const QString &order)
{
    auto q = std::make_unique<oda::TSmartQuery>();
    q->SetSession(m_session.get());
    q->SetSQLText(QStringLiteral("SELECT EMPNO, ENAME, JOB, SAL, COMM, DEPTNO FROM SCOTT.EMP ORDER BY ") + order);
    q->SetUpdatingTable(QStringLiteral("SCOTT.EMP"));
    q->SetKeyFields(QStringLiteral("EMPNO"));
    return q;
}

QString TestOdaGrid::scalar(const QString &sql)
{
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(sql);
    q.Open();
    if (q.IsEmpty())
        return QStringLiteral("<no row>");
    return q.Fields(0)->IsNull() ? QStringLiteral("<null>") : q.Fields(0)->AsString();
}

void TestOdaGrid::fieldDescriptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("blobType");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("sortable"); // compared on the client without reading LOBs
    QTest::newRow("varchar2") << "V" << int(FieldKind::String) << int(BlobSubtype::None) << 30 << false << true;
    QTest::newRow("char") << "C" << int(FieldKind::String) << int(BlobSubtype::None) << 5 << false << true;
    QTest::newRow("nvarchar2") << "NV" << int(FieldKind::WideString) << int(BlobSubtype::None) << 12 << false << true;
    QTest::newRow("number(4)") << "N4" << int(FieldKind::Integer) << int(BlobSubtype::None) << 0 << false << true;
    QTest::newRow("number(7,2)") << "N72" << int(FieldKind::Number) << int(BlobSubtype::None) << 0 << false << true;
    QTest::newRow("number") << "F" << int(FieldKind::Float) << int(BlobSubtype::None) << 0 << false << true;
    QTest::newRow("date") << "D" << int(FieldKind::DateTime) << int(BlobSubtype::None) << 0 << false << true;
    QTest::newRow("timestamp") << "TS" << int(FieldKind::Timestamp) << int(BlobSubtype::None) << 0 << false << true;
    QTest::newRow("raw") << "R" << int(FieldKind::VarBytes) << int(BlobSubtype::None) << 16 << false << true;
    QTest::newRow("clob") << "CL" << int(FieldKind::Blob) << int(BlobSubtype::OraClob) << 0 << false << false;
    QTest::newRow("blob") << "BL" << int(FieldKind::Blob) << int(BlobSubtype::OraBlob) << 0 << false << false;
    QTest::newRow("rowid") << "ROWID" << int(FieldKind::RowId) << int(BlobSubtype::None) << 18 << true << true;
}

void TestOdaGrid::fieldDescriptions()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, blobType);
    QFETCH(int, size);
    QFETCH(bool, readOnly);
    QFETCH(bool, sortable);
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT T.*, ROWID FROM SCOTT.KINDS T"));
    q.Open();
    OdaGridSource src(&q);
    const int f = src.fieldIndex(name);
    QVERIFY(f >= 0);
    const GridField &g = src.field(f);
    QCOMPARE(int(g.kind), kind);
    QCOMPARE(int(g.blobType), blobType);
    QCOMPARE(g.size, size);
    QCOMPARE(g.readOnly, readOnly);
    QCOMPARE(g.isClientComparable(), sortable);
    QCOMPARE(g.tag / 4096, f); // the position rides in the tag as the table grid expects
}

void TestOdaGrid::fieldPropertiesFollow()
{
    auto q = empQuery();
    // What an owner sets on the fields before the rows arrive reaches the grid.
    connect(q.get(), &oda::TOraDataSet::AfterOpen, q.get(), [&] {
        q->FieldByName(QStringLiteral("SAL"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
        q->FieldByName(QStringLiteral("COMM"))->SetVisible(false);
        q->FieldByName(QStringLiteral("JOB"))->SetReadOnly(true);
        q->FieldByName(QStringLiteral("ENAME"))->SetDisplayLabel(QStringLiteral("Name"));
        q->FieldByName(QStringLiteral("DEPTNO"))->SetTag(flForeignKey);
    });
    OdaGridSource src(q.get());
    q->Open();
    DataGrid g;
    g.setDataSource(&src);
    QCOMPARE(src.field(kEmpSal).displayFormat, QStringLiteral("#,##0.00"));
    QVERIFY(!g.isColumnVisible(kEmpComm));
    QVERIFY(src.field(kEmpJob).readOnly);
    QCOMPARE(g.column(kEmpName).caption, QStringLiteral("Name"));
    QCOMPARE(src.field(kEmpDept).tag, flForeignKey + kEmpDept * 4096);
    QCOMPARE(g.model()->index(5, kEmpSal).data().toString(), QStringLiteral("5,000.00"));
    // A read-only field refuses a value and leaves the record alone.
    QVERIFY(!g.model()->setData(g.model()->index(0, kEmpJob), QStringLiteral("BOSS"), Qt::EditRole));
    QCOMPARE(src.state(), EditState::Browse);
}

void TestOdaGrid::scrollingFetchesOnDemand()
{
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT ID, TXT FROM SCOTT.BIG ORDER BY ID"));
    q.SetFetchRows(50);
    q.Open();
    OdaGridSource src(&q);
    DataGrid g;
    g.resize(400, 300);
    g.setDataSource(&src);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    QVERIFY2(q.RecordCount() <= 100, qPrintable(QString::number(q.RecordCount())));
    QVERIFY(!q.FetchedAll());
    const int shown = g.view()->viewport()->height() / g.view()->verticalHeader()->defaultSectionSize() + 1;
    QScrollBar *sb = g.view()->verticalScrollBar();
    for (int page = 0; page < 30; ++page) {
        const int before = q.RecordCount();
        sb->setValue(sb->value() + shown);
        QCoreApplication::processEvents();
        QVERIFY2(q.RecordCount() - before <= shown + q.FetchRows(), "a page fetched more than it shows plus one fetch");
    }
    // What was fetched covers the rows shown, and at most one fetch more.
    QVERIFY(q.RecordCount() >= sb->value() + shown - 1);
    QVERIFY(q.RecordCount() <= sb->value() + shown + q.FetchRows());
    QVERIFY(!q.FetchedAll());
    QCOMPARE(g.model()->rowCount(), q.RecordCount());
    g.gotoLast();
    QVERIFY(q.FetchedAll());
    QCOMPARE(g.model()->rowCount(), 1000);
    QCOMPARE(g.currentSourceRow(), 999);
    QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 1000); // the data set went along
}

void TestOdaGrid::modeSwitchKeepsCurrentRow()
{
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT ID, TXT FROM SCOTT.BIG ORDER BY ID"));
    q.SetFetchRows(50);
    q.Open();
    OdaGridSource src(&q);
    DataGrid g;
    g.setDataSource(&src);
    QVERIFY(g.setCurrentSourceRow(37));
    g.setFocusedField(1);
    QCOMPARE(q.RecNo(), 38);
    g.setInMemory(true);
    QVERIFY(q.FetchedAll());
    QCOMPARE(g.model()->rowCount(), 1000);
    QCOMPARE(g.currentSourceRow(), 37);
    QCOMPARE(g.focusedField(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 38);
    QVERIFY(g.sortBy({{0, SortOrder::Descending}}));
    QCOMPARE(g.view()->currentIndex().row(), 1000 - 38);
    QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 38);
    g.setInMemory(false);
    QCOMPARE(g.currentSourceRow(), 37);
    QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 38);
}

void TestOdaGrid::clientSort_data()
{
    QTest::addColumn<QList<int>>("cols");
    QTest::addColumn<QList<int>>("desc");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("salary descending") << QList<int>{kEmpSal} << QList<int>{1}
                                       << QStringList{"KING", "JONES", "BLAKE", "ALLEN", "WARD", "SMITH"};
    QTest::newRow("department, then name descending") << QList<int>{kEmpDept, kEmpName} << QList<int>{0, 1}
                                                      << QStringList{"KING", "SMITH", "JONES", "WARD", "BLAKE", "ALLEN"};
    QTest::newRow("name") << QList<int>{kEmpName} << QList<int>{0}
                          << QStringList{"ALLEN", "BLAKE", "JONES", "KING", "SMITH", "WARD"};
}

void TestOdaGrid::clientSort()
{
    QFETCH(QList<int>, cols);
    QFETCH(QList<int>, desc);
    QFETCH(QStringList, names);
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    int queries = 0;
    g.setSortHandler([&](const std::vector<SortSpec> &) { ++queries; });
    std::vector<SortSpec> specs;
    for (int i = 0; i < cols.size(); ++i)
        specs.push_back({cols[i], desc[i] ? SortOrder::Descending : SortOrder::Ascending});
    QVERIFY(g.sortBy(specs));
    QCOMPARE(column(g.model(), kEmpName), names);
    QCOMPARE(queries, 0); // in memory the server is not asked
    // Picking a sorted row moves the data set to that record.
    g.view()->setCurrentIndex(g.model()->index(0, kEmpName));
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), names.first());
    g.view()->setCurrentIndex(g.model()->index(5, kEmpName));
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), names.last());
}

void TestOdaGrid::filterRow_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("job") << kEmpJob << "SALESMAN" << QStringList{"ALLEN", "WARD"};
    QTest::newRow("salary above") << kEmpSal << ">2000" << QStringList{"JONES", "BLAKE", "KING"};
    QTest::newRow("no commission") << kEmpComm << "=null" << QStringList{"SMITH", "JONES", "BLAKE", "KING"};
    QTest::newRow("name wildcard") << kEmpName << "*S" << QStringList{"JONES"};
    QTest::newRow("department") << kEmpDept << "20" << QStringList{"SMITH", "JONES"};
}

void TestOdaGrid::filterRow()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.options().filterRowVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    g.setFilterRowText(col, text);
    QCOMPARE(column(g.model(), kEmpName), names);
    QCOMPARE(q->RecordCount(), 6); // the grid filters; the data set keeps every row
    g.view()->setCurrentIndex(g.model()->index(0, kEmpName));
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), names.first());
    g.clearFilter();
    QCOMPARE(g.model()->rowCount(), 6);
}

void TestOdaGrid::groupingWithSums()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    g.column(kEmpSal).footerSummary = SummaryKind::Sum;
    g.column(kEmpSal).groupFooterSummary = SummaryKind::Sum;
    g.column(kEmpSal).summaryFormat = "0.00";
    g.setGroupIndex(kEmpDept, 0);
    GridModel *m = g.model();
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(m->rowCount(), 3);
    QVERIFY(m->index(0, 0).data().toString().startsWith("DEPTNO : 10 (1)"));
    QVERIFY(m->index(1, 0).data().toString().startsWith("DEPTNO : 20 (2)"));
    QVERIFY(m->index(2, 0).data().toString().startsWith("DEPTNO : 30 (3)"));
    QCOMPARE(m->index(0, kEmpSal).data().toString(), loc.toString(5000.0, 'f', 2));
    QCOMPARE(m->index(1, kEmpSal).data().toString(), loc.toString(3775.0, 'f', 2));
    QCOMPARE(m->index(2, kEmpSal).data().toString(), loc.toString(5700.0, 'f', 2));
    QCOMPARE(m->footerText(kEmpSal), loc.toString(14475.0, 'f', 2));
    // A posted change moves the sums.
    m->expandAll(true);
    int smith = -1;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->rowKind(r) == RowKind::Data && m->index(r, kEmpName).data().toString() == "SMITH")
            smith = r;
    QVERIFY(smith >= 0);
    g.view()->setCurrentIndex(m->index(smith, kEmpSal));
    QVERIFY(m->setData(m->index(smith, kEmpSal), 1000.0, Qt::EditRole));
    QVERIFY(g.postRecord());
    QCOMPARE(m->footerText(kEmpSal), loc.toString(14675.0, 'f', 2));
    QCOMPARE(scalar("SELECT SUM(SAL) FROM SCOTT.EMP WHERE DEPTNO = 20"), QStringLiteral("3975"));
}

void TestOdaGrid::editPostsRow()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    g.show();
    const QModelIndex idx = g.model()->index(0, kEmpName); // SMITH
    g.view()->setCurrentIndex(idx);
    QVERIFY(g.model()->setData(idx, QStringLiteral("SMYTHE"), Qt::EditRole));
    QCOMPARE(src.state(), EditState::Edit);
    QCOMPARE(q->State(), oda::TDataSetState::Edit);
    QCOMPARE(scalar("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7369"), QStringLiteral("SMITH")); // not yet
    // Leaving the row posts it through the data set's UPDATE.
    g.view()->setCurrentIndex(g.model()->index(1, kEmpName));
    QCOMPARE(src.state(), EditState::Browse);
    QCOMPARE(scalar("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7369"), QStringLiteral("SMYTHE"));
    QCOMPARE(g.model()->index(0, kEmpName).data().toString(), QStringLiteral("SMYTHE"));
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), QStringLiteral("ALLEN"));
}

void TestOdaGrid::deleteKeySetsNull()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    g.column(kEmpComm).deleteClears = true;
    g.show();
    const QModelIndex idx = g.model()->index(1, kEmpComm); // ALLEN, 300
    g.view()->setCurrentIndex(idx);
    g.view()->setFocus();
    QTest::keyClick(g.view(), Qt::Key_Delete);
    QVERIFY(src.isNull(1, kEmpComm));
    QCOMPARE(src.state(), EditState::Edit);
    QVERIFY(g.postRecord());
    QCOMPARE(scalar("SELECT COMM FROM SCOTT.EMP WHERE EMPNO = 7499"), QStringLiteral("<null>"));
    QCOMPARE(scalar("SELECT SAL FROM SCOTT.EMP WHERE EMPNO = 7499"), QStringLiteral("1600"));
    // A column without the option keeps its value on Delete.
    g.view()->setCurrentIndex(g.model()->index(1, kEmpSal));
    QTest::keyClick(g.view(), Qt::Key_Delete);
    QCOMPARE(src.state(), EditState::Browse);
    QVERIFY(!src.isNull(1, kEmpSal));
}

void TestOdaGrid::refusedPostKeepsValues()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    QSignalSpy errors(&g, &DataGrid::errorOccurred);
    g.view()->setCurrentIndex(g.model()->index(2, kEmpSal)); // WARD
    QVERIFY(g.model()->setData(g.model()->index(2, kEmpName), QStringLiteral("WARDEN"), Qt::EditRole));
    QVERIFY(g.model()->setData(g.model()->index(2, kEmpSal), -5.0, Qt::EditRole));
    QVERIFY(!g.postRecord());
    QCOMPARE(errors.count(), 1);
    QVERIFY2(errors.at(0).at(0).toString().contains("ORA-02290"), qPrintable(errors.at(0).at(0).toString()));
    // Nothing typed is lost, and moving away does not drop it either.
    QCOMPARE(src.state(), EditState::Edit);
    QCOMPARE(g.model()->index(2, kEmpName).data().toString(), QStringLiteral("WARDEN"));
    QCOMPARE(src.value(2, kEmpSal).toDouble(), -5.0);
    g.view()->setCurrentIndex(g.model()->index(3, kEmpSal));
    QTRY_COMPARE(g.currentSourceRow(), 2);
    QCOMPARE(src.state(), EditState::Edit);
    QCOMPARE(scalar("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7521"), QStringLiteral("WARD"));
    QVERIFY(g.model()->setData(g.model()->index(2, kEmpSal), 1300.0, Qt::EditRole));
    QVERIFY(g.postRecord());
    QCOMPARE(scalar("SELECT ENAME || ' ' || SAL FROM SCOTT.EMP WHERE EMPNO = 7521"), QStringLiteral("WARDEN 1300"));
}

void TestOdaGrid::insertAndDelete()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.options().allowInsert = true;
    g.options().allowDelete = true;
    g.setDataSource(&src);
    g.view()->setCurrentIndex(g.model()->index(2, kEmpName)); // WARD
    g.insertRecord();
    QCOMPARE(src.state(), EditState::Insert);
    QCOMPARE(g.model()->rowCount(), 7);
    QCOMPARE(g.currentSourceRow(), 2);
    QCOMPARE(column(g.model(), kEmpName), (QStringList{"SMITH", "ALLEN", "", "WARD", "JONES", "BLAKE", "KING"}));
    GridModel *m = g.model();
    QVERIFY(m->setData(m->index(2, 0), qlonglong(7900), Qt::EditRole));
    QVERIFY(m->setData(m->index(2, kEmpName), QStringLiteral("JAMES"), Qt::EditRole));
    QVERIFY(m->setData(m->index(2, kEmpSal), QStringLiteral("950.5"), Qt::EditRole));
    QVERIFY(m->setData(m->index(2, kEmpDept), qlonglong(30), Qt::EditRole));
    QVERIFY(g.postRecord());
    QCOMPARE(src.state(), EditState::Browse);
    QCOMPARE(m->rowCount(), 7);
    QCOMPARE(column(m, kEmpName), (QStringList{"SMITH", "ALLEN", "JAMES", "WARD", "JONES", "BLAKE", "KING"}));
    QCOMPARE(scalar("SELECT ENAME || ' ' || SAL || ' ' || DEPTNO FROM SCOTT.EMP WHERE EMPNO = 7900"), QStringLiteral("JAMES 950.5 30"));
    // Delete the row again through the data set's DELETE.
    g.view()->setCurrentIndex(m->index(2, kEmpName));
    g.deleteRecord();
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(scalar("SELECT COUNT(*) FROM SCOTT.EMP WHERE EMPNO = 7900"), QStringLiteral("0"));
    QCOMPARE(g.currentSourceRow(), 2);
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), QStringLiteral("WARD"));
    // A duplicate key is refused by the server; the new row and its values stay.
    g.insertRecord();
    QVERIFY(m->setData(m->index(2, 0), qlonglong(7369), Qt::EditRole));
    QVERIFY(m->setData(m->index(2, kEmpName), QStringLiteral("TWIN"), Qt::EditRole));
    QSignalSpy errors(&g, &DataGrid::errorOccurred);
    QVERIFY(!g.postRecord());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(src.state(), EditState::Insert);
    QCOMPARE(m->index(2, kEmpName).data().toString(), QStringLiteral("TWIN"));
    g.cancelRecord();
    QCOMPARE(column(m, kEmpName), (QStringList{"SMITH", "ALLEN", "WARD", "JONES", "BLAKE", "KING"}));
}

void TestOdaGrid::cancelInsertKeepsNeighbour()
{
    // Appending at the end and cancelling: the record the insert stood on shows its own values.
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.options().allowInsert = true;
    g.setDataSource(&src);
    g.view()->setCurrentIndex(g.model()->index(5, kEmpName)); // KING
    src.insertRow(6);
    QCOMPARE(src.editRow(), 6);
    QVERIFY(g.model()->setData(g.model()->index(6, kEmpName), QStringLiteral("NEW"), Qt::EditRole));
    QCOMPARE(column(g.model(), kEmpName), (QStringList{"SMITH", "ALLEN", "WARD", "JONES", "BLAKE", "KING", "NEW"}));
    g.cancelRecord();
    QCOMPARE(src.state(), EditState::Browse);
    QCOMPARE(column(g.model(), kEmpName), (QStringList{"SMITH", "ALLEN", "WARD", "JONES", "BLAKE", "KING"}));
    QCOMPARE(scalar("SELECT COUNT(*) FROM SCOTT.EMP"), QStringLiteral("6"));
}

void TestOdaGrid::dataSetMovesGrid()
{
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT ID, TXT FROM SCOTT.BIG ORDER BY ID"));
    q.SetFetchRows(50);
    q.Open();
    OdaGridSource src(&q);
    DataGrid g;
    g.setDataSource(&src);
    QVERIFY(q.Locate(QStringLiteral("ID"), 700));
    QCOMPARE(g.model()->rowCount(), q.RecordCount());
    QVERIFY(!q.FetchedAll());
    QCOMPARE(g.currentSourceRow(), 699);
    QCOMPARE(src.currentRow(), 699);
    q.Next();
    QCOMPARE(g.currentSourceRow(), 700);
    // A reopen starts at the data set's first record, not at the grid's old row number.
    q.Close();
    QCOMPARE(g.model()->rowCount(), 0);
    q.Open();
    QCOMPARE(g.currentSourceRow(), 0);
    QCOMPARE(q.RecNo(), 1);
}

void TestOdaGrid::lobsReadWhenShown()
{
    LobDataSet ds;
    ds.Open();
    OdaGridSource src(&ds);
    DataGrid g;
    g.resize(300, 200);
    g.setDataSource(&src);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    QCOMPARE(g.model()->index(0, 1).data().toString(), QStringLiteral("(CLOB)"));
    QCOMPARE(ds.reads, 0);
    QVERIFY(!src.isNull(0, 1));
    src.setShowLobContent(true);
    g.view()->viewport()->repaint();
    const int shown = g.view()->viewport()->height() / g.view()->verticalHeader()->defaultSectionSize() + 1;
    QVERIFY(ds.reads > 0);
    QVERIFY2(ds.reads <= shown, qPrintable(QStringLiteral("%1 reads for %2 rows").arg(ds.reads).arg(shown)));
    const int painted = ds.reads;
    g.view()->viewport()->repaint(); // the same cells again: read once
    QCOMPARE(ds.reads, painted);
    QCOMPARE(g.model()->index(3, 1).data().toString(), QStringLiteral("text of 3"));
    g.setInMemory(true);
    QCOMPARE(ds.RecordCount(), 300);
    QCOMPARE(ds.reads, painted); // loading every row reads no LOB
}

namespace {
// A left-button drag on the header from one section to a point given in global coordinates.
void dragHeader(GridHeader *h, int section, const QPoint &toGlobal)
{
    QWidget *vp = h->viewport();
    const QPoint from(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->captionHeight() / 2);
    const QPoint to = vp->mapFromGlobal(toGlobal);
    QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}
} // namespace

void TestOdaGrid::dragHeaderToGroupBox_data()
{
    QTest::addColumn<QList<int>>("drops"); // fields dragged, in order
    QTest::addColumn<bool>("leftOfFirst");  // the last drop lands left of the first group button
    QTest::addColumn<QList<int>>("grouped");
    QTest::newRow("one column") << QList<int>{kEmpDept} << false << QList<int>{kEmpDept};
    QTest::newRow("second goes after") << QList<int>{kEmpDept, kEmpJob} << false << QList<int>{kEmpDept, kEmpJob};
    QTest::newRow("second dropped first") << QList<int>{kEmpDept, kEmpJob} << true << QList<int>{kEmpJob, kEmpDept};
}

void TestOdaGrid::dragHeaderToGroupBox()
{
    QFETCH(QList<int>, drops);
    QFETCH(bool, leftOfFirst);
    QFETCH(QList<int>, grouped);
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.options().groupByBoxVisible = true;
    g.applyOptions();
    g.resize(700, 400);
    g.setDataSource(&src);
    g.setInMemory(true);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QWidget *box = g.groupByBoxWidget();
    QVERIFY(box->isVisible());
    const std::vector<int> visualBefore = g.visibleColumnsInOrder();
    for (int i = 0; i < drops.size(); ++i) {
        QCoreApplication::processEvents();
        QPoint target = box->mapToGlobal(QPoint(box->width() - 10, box->height() / 2));
        if (leftOfFirst && i == drops.size() - 1)
            target = box->mapToGlobal(QPoint(1, box->height() / 2));
        dragHeader(g.header(), drops[i], target);
    }
    std::vector<int> want(grouped.begin(), grouped.end());
    QCOMPARE(g.model()->groupedColumns(), want);
    QCOMPARE(g.visibleColumnsInOrder(), visualBefore); // a drop is not a column move
    QVERIFY(g.model()->index(0, 0).data().toString().startsWith(g.column(want[0]).caption + " : "));
    // A drop outside the box groups nothing more.
    dragHeader(g.header(), kEmpName, g.view()->viewport()->mapToGlobal(QPoint(5, 40)));
    QCOMPARE(g.model()->groupedColumns(), want);
}

void TestOdaGrid::checkedValueList_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("uncheck"); // items unticked before OK ("(All)" toggles all)
    QTest::addColumn<QStringList>("check");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("ticked"); // values ticked when the list opens again
    QTest::newRow("two jobs") << kEmpJob << QStringList{"(All)"} << QStringList{"CLERK", "MANAGER"}
                              << QStringList{"SMITH", "JONES", "BLAKE"} << 2;
    QTest::newRow("drop one department") << kEmpDept << QStringList{"30"} << QStringList{}
                                         << QStringList{"SMITH", "JONES", "KING"} << 2;
    QTest::newRow("blanks and one value") << kEmpComm << QStringList{"(All)"} << QStringList{"(Blanks)", "300"}
                                          << QStringList{"SMITH", "ALLEN", "JONES", "BLAKE", "KING"} << 2;
    QTest::newRow("nothing ticked clears") << kEmpJob << QStringList{"(All)"} << QStringList{}
                                           << QStringList{"SMITH", "ALLEN", "WARD", "JONES", "BLAKE", "KING"} << 4;
}

void TestOdaGrid::checkedValueList()
{
    QFETCH(int, col);
    QFETCH(QStringList, uncheck);
    QFETCH(QStringList, check);
    QFETCH(QStringList, names);
    QFETCH(int, ticked);
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    g.show();
    auto apply = [&](const QStringList &off, const QStringList &on) {
        QWidget *popup = g.openValueList(col);
        QVERIFY(popup);
        auto *list = popup->findChild<QListWidget *>(QStringLiteral("vgridValueList"));
        QVERIFY(list);
        auto set = [&](const QString &text, Qt::CheckState st) {
            const auto items = list->findItems(text, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            items.first()->setCheckState(st);
        };
        for (const QString &t : off)
            set(t, Qt::Unchecked);
        for (const QString &t : on)
            set(t, Qt::Checked);
        popup->findChild<QPushButton *>(QStringLiteral("vgridValueListOk"))->click();
    };
    apply(uncheck, check);
    QCOMPARE(column(g.model(), kEmpName), names);
    // Opened again, the list shows the choice; OK without changes keeps it.
    QWidget *popup = g.openValueList(col);
    auto *list = popup->findChild<QListWidget *>(QStringLiteral("vgridValueList"));
    int n = 0;
    for (int i = 1; i < list->count(); ++i)
        n += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    QCOMPARE(n, ticked);
    popup->findChild<QPushButton *>(QStringLiteral("vgridValueListOk"))->click();
    QCOMPARE(column(g.model(), kEmpName), names);
}

void TestOdaGrid::fixedBandsStayPut()
{
    auto q = empQuery();
    q->Open();
    OdaGridSource src(q.get());
    DataGrid g;
    g.resize(320, 300);
    g.setDataSource(&src);
    for (int f = 0; f < g.columnCount(); ++f)
        g.setColumnWidth(f, 90);
    g.setBands({{QStringLiteral("Who"), {0, kEmpName}, true},
                {QStringLiteral("Pay"), {kEmpSal, kEmpComm}, false},
                {QStringLiteral("Where"), {kEmpJob, kEmpDept}, false}});
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    QTableView *fixed = g.fixedView();
    QVERIFY(fixed && fixed->isVisible());
    QCOMPARE(fixed->width(), 180);
    QVERIFY(fixed->isColumnHidden(kEmpSal) && !fixed->isColumnHidden(kEmpName));
    const QPoint nameCell = fixed->viewport()->mapTo(&g, QPoint(fixed->columnViewportPosition(kEmpName) + 45, 5));
    QScrollBar *sb = g.view()->horizontalScrollBar();
    QVERIFY(sb->maximum() > 0);
    sb->setValue(sb->maximum());
    QCoreApplication::processEvents();
    // The main view's name column scrolled away; the fixed one is where it was.
    QVERIFY(g.view()->columnViewportPosition(kEmpName) < 90);
    QCOMPARE(fixed->viewport()->mapTo(&g, QPoint(fixed->columnViewportPosition(kEmpName) + 45, 5)), nameCell);
    const GridHit hit = g.hitTest(nameCell);
    QCOMPARE(hit.zone, HitZone::Cell);
    QCOMPARE(hit.column, kEmpName);
    QCOMPARE(hit.sourceRow, 0);
    // A click on a fixed cell is a click on the grid: the data set follows.
    const QRect r = fixed->visualRect(g.model()->index(3, kEmpName));
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(g.currentSourceRow(), 3);
    QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), QStringLiteral("JONES"));
    // Vertical scrolling moves both.
    g.view()->verticalScrollBar()->setValue(2);
    QCOMPARE(fixed->verticalScrollBar()->value(), g.view()->verticalScrollBar()->value());
    g.setBands({});
    QVERIFY(!fixed->isVisible());
}

void TestOdaGrid::reopenRebuildsColumns_data()
{
    QTest::addColumn<QString>("next");     // the statement opened second; empty: a server re-sort
    QTest::addColumn<bool>("keepsLayout");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("another table, as many columns") << QStringLiteral("SELECT DEPTNO, DNAME FROM SCOTT.DEPT") << false
                                                    << QStringList{"DEPTNO", "DNAME"};
    QTest::newRow("same columns, another statement")
        << QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP WHERE EMPNO > 7500") << false << QStringList{"EMPNO", "ENAME"};
    QTest::newRow("server re-sort of the same statement") << QString() << true << QStringList{"Number", "ENAME"};
}

void TestOdaGrid::reopenRebuildsColumns()
{
    QFETCH(QString, next);
    QFETCH(bool, keepsLayout);
    QFETCH(QStringList, captions);
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP"));
    q.Open();
    OdaGridSource src(&q);
    DataGrid g;
    g.setDataSource(&src);
    g.setSortHandler([&q](const std::vector<SortSpec> &specs) {
        QStringList items;
        for (const SortSpec &s : specs)
            items << q.Fields(s.field)->FieldName() + (s.order == SortOrder::Descending ? QStringLiteral(" DESC") : QString());
        q.SetOrderBy(items.join(QStringLiteral(", ")));
    });
    g.column(0).caption = QStringLiteral("Number");
    g.column(1).editor = EditorKind::Memo;
    g.setFilterRowText(1, QStringLiteral("*A*"));
    QVERIFY(g.sortBy({{1, SortOrder::Descending}})); // a server sort: reopens the same statement
    QCOMPARE(q.GetOrderBy(), QStringLiteral("ENAME DESC"));
    if (!next.isEmpty()) {
        q.Close();
        q.SetSQLText(next);
        q.Open();
    }
    QCOMPARE(g.columnCount(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(g.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), captions[i]);
    QCOMPARE(g.column(1).sortOrder, keepsLayout ? SortOrder::Descending : SortOrder::None);
    QCOMPARE(g.column(1).editor, keepsLayout ? EditorKind::Memo : EditorKind::Default);
    QCOMPARE(g.filterRowText(1), keepsLayout ? QStringLiteral("*A*") : QString());
    if (!keepsLayout)
        QCOMPARE(g.model()->rowCount(), src.rowCount()); // no old filter hides the new rows
}

void TestOdaGrid::nonBlockingWaits_data()
{
    QTest::addColumn<int>("action"); // 0: Last, 1: in-memory mode, 2: print
    QTest::addColumn<int>("waiter"); // 0: the grid's own wait, 1: the owner's, 2: the owner's, broken off
    QTest::newRow("Last, own wait") << 0 << 0;
    QTest::newRow("Last, owner's wait") << 0 << 1;
    QTest::newRow("Last, broken off") << 0 << 2;
    QTest::newRow("in-memory mode during the fetch") << 1 << 1;
    QTest::newRow("in-memory mode, own wait") << 1 << 0;
    QTest::newRow("print during the fetch") << 2 << 1;
}

// A non-blocking query whose worker is still running: the commands that need every row wait for
// it through the event loop instead of asking the data set over and over.
void TestOdaGrid::nonBlockingWaits()
{
    QFETCH(int, action);
    QFETCH(int, waiter);
    oda::TOraQuery q;
    q.SetSession(m_session.get());
    q.SetSQLText(QStringLiteral("SELECT ID, TXT FROM SCOTT.BIG ORDER BY ID"));
    q.SetNonBlocking(true);
    q.SetFetchRows(50);
    OdaGridSource src(&q);
    DataGrid g;
    g.setDataSource(&src);
    int waits = 0;
    if (waiter > 0)
        src.setBusyWaiter([&](const std::function<bool()> &running) {
            ++waits;
            if (waiter == 2)
                return false;
            QElapsedTimer t;
            t.start();
            while (running() && t.elapsed() < 10000)
                QTest::qWait(5); // through the event loop, as the running-query dialog waits
            return !running();
        });
    q.Open();
    QVERIFY(q.Executing());
    QVERIFY(src.isBusy());
    QVERIFY(!g.model()->canFetchMore({})); // no spinning on rows that are on their way

    if (action == 0) {
        g.gotoLast();
    } else if (action == 1) {
        g.setInMemory(true);
    } else {
        GridPrintOptions po;
        GridPrinter printer(&g, po);
        QPdfWriter pdf(m_dir->path() + QStringLiteral("/big.pdf"));
        QVERIFY(printer.render(&pdf) > 0);
    }
    QVERIFY(!q.Executing() || waiter == 2);
    if (waiter == 2) {
        QCOMPARE(waits, 1);
        QVERIFY(src.rowCount() < 1000);
        QTRY_VERIFY(!q.Executing()); // broken off: the worker stops and the session is free
    } else {
        if (waiter == 1)
            QVERIFY(waits >= 1);
        QCOMPARE(src.rowCount(), 1000);
        QVERIFY(src.atEnd());
        const int shown = g.model()->rowCount();
        QCOMPARE(shown, 1000);
        if (action == 0)
            QCOMPARE(g.currentSourceRow(), 999);
        QCOMPARE(g.model()->index(999, 0).data().toString(), QStringLiteral("1000"));
    }
    // No wait window is left behind.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QProgressDialog *>(w) && w->isVisible()));
}

QTEST_MAIN(TestOdaGrid)
#include "tst_odagrid.moc"
