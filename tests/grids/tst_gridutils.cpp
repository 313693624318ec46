// The grid helpers: ORDER BY reading and applying, editor choice per field in both views, footer
// sums, data modes, column state and the caption-header colours.
#include "grids/cxGridUtils.h"
#include "platform/grid/MemoryDataSource.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace vgrid;

Q_DECLARE_METATYPE(vgrid::GridField)

namespace {
GridField fld(const QString &name, FieldKind k, int size = 0, int tag = 0, BlobSubtype b = BlobSubtype::None)
{
    GridField f;
    f.name = name;
    f.kind = k;
    f.size = size;
    f.tag = tag;
    f.blobType = b;
    return f;
}

struct Fixture
{
    MemoryDataSource src;
    DataGrid grid;
    explicit Fixture(std::vector<GridField> fields)
    {
        src.setFields(std::move(fields));
        grid.setDataSource(&src);
    }
};
} // namespace

class TestGridUtils : public QObject
{
    Q_OBJECT
private slots:
    void orderByRead_data();
    void orderByRead();
    void orderByClosed();
    void orderByApply_data();
    void orderByApply();
    void columnEditors_data();
    void columnEditors();
    void recordRows_data();
    void recordRows();
    void footerSums();
    void gridModeUngroups();
    void colInfoRoundTrip();
    void headerColours_data();
    void headerColours();
    void headerBitmap_data();
    void headerBitmap();
    void serverSortMarks_data();
    void serverSortMarks();
    void rowHeightOptions_data();
    void rowHeightOptions();
};

void TestGridUtils::orderByRead_data()
{
    QTest::addColumn<QList<int>>("sorts"); // field * 2 + (1 when descending)
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");
    QTest::newRow("A, B DESC") << QList<int>{0, 3} << "A, B DESC" << "";
    QTest::newRow("needs quotes") << QList<int>{4} << "\"name\"" << "";
    QTest::newRow("reserved word") << QList<int>{10} << "\"DATE\"" << "";
    QTest::newRow("inner quote doubled") << QList<int>{12} << "\"a\"\"b\"" << "";
    QTest::newRow("clob") << QList<int>{0, 6} << "" << "Cannot order by blob field except in memory mode";
    QTest::newRow("raw") << QList<int>{8} << "" << "Cannot order by varbytes field except in memory mode";
    QTest::newRow("object") << QList<int>{14} << "" << "Cannot order by object field except in memory mode";
}

static std::vector<GridField> orderFields()
{
    return {fld("A", FieldKind::Integer), fld("B", FieldKind::String, 10), fld("name", FieldKind::String, 10),
            fld("C", FieldKind::Blob, 0, 0, BlobSubtype::OraClob), fld("R", FieldKind::VarBytes, 16), fld("DATE", FieldKind::DateTime),
            fld("a\"b", FieldKind::String, 5), fld("O", FieldKind::Object)};
}

void TestGridUtils::orderByRead()
{
    QFETCH(QList<int>, sorts);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    Fixture fx(orderFields());
    std::vector<SortSpec> specs;
    for (int s : sorts)
        specs.push_back({s / 2, s % 2 ? SortOrder::Descending : SortOrder::Ascending});
    fx.grid.model()->setSortMarks(specs);
    QString text = "unchanged";
    if (error.isEmpty()) {
        QVERIFY(GetTableViewOrderBy(&fx.grid, text));
        QCOMPARE(text, expected);
    } else {
        try {
            GetTableViewOrderBy(&fx.grid, text);
            QFAIL("no exception");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QCOMPARE(text, QStringLiteral("unchanged"));
        // The layout path leaves such columns to the client.
        QVERIFY(GetServerOrderBy(&fx.grid, text));
        QVERIFY(!text.contains("C") && !text.contains("R") && !text.contains("O"));
    }
}

void TestGridUtils::orderByClosed()
{
    Fixture fx(orderFields());
    fx.grid.model()->setSortMarks({{0, SortOrder::Ascending}});
    fx.src.close();
    QString text = "keep";
    QVERIFY(!GetTableViewOrderBy(&fx.grid, text));
    QCOMPARE(text, QStringLiteral("keep"));
}

void TestGridUtils::orderByApply_data()
{
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("marks"); // field:A|D in sort order
    QTest::newRow("NAME DESC, ID") << "NAME DESC, ID" << "1D 0A";
    QTest::newRow("unknown item skipped") << "XYZ, ID" << "0A";
    QTest::newRow("suffix inside a name") << "ITEM_DESC" << "2A";
    QTest::newRow("lower-case direction") << "name desc, id asc" << "1D 0A";
    QTest::newRow("qualifier") << "T.NAME DESC" << "1D";
    QTest::newRow("nulls kept apart") << "NAME DESC NULLS LAST, ID NULLS FIRST" << "1D 0A";
    QTest::newRow("quoted name") << "\"Mixed Name\" DESC" << "3D";
    QTest::newRow("quoted name is exact") << "\"NAME\", \"name\"" << "1A";
    QTest::newRow("position") << "2 DESC" << "1D";
    QTest::newRow("expression skipped") << "UPPER(NAME), ID DESC" << "0D";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("garbage does not raise") << ",,\"unterminated" << "";
}

void TestGridUtils::orderByApply()
{
    QFETCH(QString, orderBy);
    QFETCH(QString, marks);
    Fixture fx({fld("ID", FieldKind::Integer), fld("NAME", FieldKind::String, 10), fld("ITEM_DESC", FieldKind::String, 10),
                fld("Mixed Name", FieldKind::String, 10)});
    fx.src.setOrderBy(orderBy);
    ApplyOrderByToTableView(&fx.grid);
    QStringList got;
    for (const SortSpec &s : fx.grid.model()->sortSpecs())
        got << QString::number(s.field) + (s.order == SortOrder::Descending ? "D" : "A");
    QCOMPARE(got.join(' '), marks);
}

void TestGridUtils::columnEditors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("blob");
    QTest::addColumn<bool>("showClob");
    QTest::addColumn<bool>("keepWidths");
    QTest::addColumn<int>("editor");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("deleteClears");
    QTest::addColumn<int>("width"); // -1: not checked
    QTest::addColumn<int>("minWidth");
    const int none = int(BlobSubtype::None);
    QTest::newRow("VARCHAR2(29) keeps") << int(FieldKind::String) << 29 << 0 << none << false << false << int(EditorKind::Default) << false << false << 232 << 40;
    QTest::newRow("VARCHAR2(30) memo") << int(FieldKind::String) << 30 << 0 << none << false << false << int(EditorKind::Memo) << false << false << 240 << 40;
    QTest::newRow("width at most 300") << int(FieldKind::String) << 100 << 0 << none << false << false << int(EditorKind::Memo) << false << false << 300 << 40;
    QTest::newRow("FK button") << int(FieldKind::Integer) << 0 << int(flForeignKey) << none << false << false << int(EditorKind::Button) << false << true << -1 << 40;
    QTest::newRow("DATE") << int(FieldKind::DateTime) << 0 << 0 << none << false << false << int(EditorKind::DateTime) << false << true << 100 << 40;
    QTest::newRow("DATE keeps width") << int(FieldKind::DateTime) << 0 << 0 << none << false << true << int(EditorKind::DateTime) << false << true << 77 << 40;
    QTest::newRow("TIMESTAMP") << int(FieldKind::Timestamp) << 0 << 0 << none << false << false << int(EditorKind::Text) << false << false << 200 << 100;
    QTest::newRow("FLOAT calculator") << int(FieldKind::Float) << 0 << 0 << none << false << false << int(EditorKind::Calc) << false << false << 120 << 75;
    QTest::newRow("FLOAT indexed masked") << int(FieldKind::Float) << 0 << int(flIndexed) << none << false << false << int(EditorKind::Masked) << false << false << -1 << 40;
    QTest::newRow("NUMBER masked") << int(FieldKind::Number) << 0 << 0 << none << false << false << int(EditorKind::Masked) << false << false << -1 << 40;
    QTest::newRow("CLOB off: read-only button") << int(FieldKind::Blob) << 0 << 0 << int(BlobSubtype::OraClob) << false << false << int(EditorKind::Button) << true << true << -1 << 40;
    QTest::newRow("CLOB on: pop-up") << int(FieldKind::Blob) << 0 << 0 << int(BlobSubtype::OraClob) << true << false << int(EditorKind::BlobPopup) << false << true << -1 << 40;
    QTest::newRow("XML off") << int(FieldKind::Xml) << 0 << 0 << none << false << false << int(EditorKind::Button) << true << true << -1 << 40;
    QTest::newRow("LONG memo pop-up") << int(FieldKind::Memo) << 0 << 0 << none << false << false << int(EditorKind::BlobPopup) << false << true << -1 << 40;
    QTest::newRow("BLOB button") << int(FieldKind::Blob) << 0 << 0 << int(BlobSubtype::OraBlob) << false << false << int(EditorKind::Button) << false << true << -1 << 40;
    QTest::newRow("RAW text") << int(FieldKind::VarBytes) << 16 << 0 << none << false << false << int(EditorKind::Text) << false << false << 128 << 40;
    QTest::newRow("object button") << int(FieldKind::Object) << 0 << 0 << none << false << false << int(EditorKind::Button) << false << false << -1 << 40;
}

void TestGridUtils::columnEditors()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, tag);
    QFETCH(int, blob);
    QFETCH(bool, showClob);
    QFETCH(bool, keepWidths);
    QFETCH(int, editor);
    QFETCH(bool, readOnly);
    QFETCH(bool, deleteClears);
    QFETCH(int, width);
    QFETCH(int, minWidth);
    Fixture fx({fld("F", FieldKind(kind), size, tag, BlobSubtype(blob))});
    fx.grid.column(0).width = 77;
    TGridSettings s;
    s.ShowClobContent = showClob;
    int calls = 0;
    TGridHandler h = [&](int, int) { ++calls; };
    SetupColumnEditors(&fx.grid, h, h, h, keepWidths, &s);
    const GridColumn &c = fx.grid.column(0);
    QCOMPARE(int(c.editor), editor);
    QCOMPARE(c.editorReadOnly, readOnly);
    QCOMPARE(c.deleteClears, deleteClears);
    QCOMPARE(c.minWidth, minWidth);
    if (width >= 0)
        QCOMPARE(c.width, width);
    QCOMPARE(bool(c.buttonHandler), editor == int(EditorKind::Button) || editor == int(EditorKind::BlobPopup));
}

void TestGridUtils::recordRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("editor");
    QTest::newRow("VARCHAR2(254) keeps") << int(FieldKind::String) << 254 << int(EditorKind::Default);
    QTest::newRow("VARCHAR2(255) pop-up") << int(FieldKind::String) << 255 << int(EditorKind::BlobPopup);
    QTest::newRow("INTERVAL keeps") << int(FieldKind::Interval) << 0 << int(EditorKind::Default);
    QTest::newRow("TIMESTAMP text") << int(FieldKind::Timestamp) << 0 << int(EditorKind::Text);
    QTest::newRow("DATE") << int(FieldKind::DateTime) << 0 << int(EditorKind::DateTime);
}

void TestGridUtils::recordRows()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, editor);
    MemoryDataSource src;
    src.setFields({fld("ID", FieldKind::Integer, 0, flRequired), fld("F", FieldKind(kind), size)});
    RecordView rv;
    rv.setDataSource(&src);
    TGridStyles st;
    st.cxStyleEven = QColor(1, 2, 3);
    st.cxStyleOdd = QColor(4, 5, 6);
    st.cxStyleTitleRequiredField = QColor(7, 8, 9);
    TGridSettings s;
    BuildVerticalGridRows(&rv, {}, {}, {}, &st, &s);
    auto &rows = rv.recordModel()->rows();
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(int(rows[1].editor), editor);
    QCOMPARE(rows[0].captionColor, QColor(7, 8, 9));
    QVERIFY(!rows[1].captionColor.isValid());
    QCOMPARE(rows[0].contentColor, QColor(1, 2, 3));
    QCOMPARE(rows[1].contentColor, QColor(4, 5, 6));
    QCOMPARE(int(rows[0].editor), int(EditorKind::Masked));
    ClearVerticalGridRows(&rv);
    QVERIFY(rv.recordModel()->rows().empty());
}

void TestGridUtils::footerSums()
{
    GridField money = fld("SAL", FieldKind::Number, 0, flNumericScale);
    money.displayFormat = "0.00";
    Fixture fx({money, fld("N", FieldKind::Number), fld("ID", FieldKind::Integer)});
    fx.src.appendRow({1.5, 2.0, qlonglong(1)});
    fx.src.appendRow({2.25, 3.0, qlonglong(2)});
    TGridSettings s;
    SetTableViewDataMode(&fx.grid, true, true, &s);
    QCOMPARE(fx.grid.column(0).footerSummary, SummaryKind::Sum);
    QCOMPARE(fx.grid.column(0).groupFooterSummary, SummaryKind::Sum);
    QCOMPARE(fx.grid.column(0).summaryFormat, QStringLiteral("0.00"));
    QCOMPARE(fx.grid.column(1).footerSummary, SummaryKind::None);
    QCOMPARE(fx.grid.column(2).footerSummary, SummaryKind::None);
    QCOMPARE(fx.grid.model()->footerText(0), QStringLiteral("3.75"));
    QCOMPARE(fx.grid.model()->footerText(1), QString());
    QVERIFY(fx.grid.options().footerVisible);
    QCOMPARE(fx.grid.options().headerHeight, 3 * 14 + 6);
    QVERIFY(fx.grid.options().immediateEditor);
    SetTableViewDataMode(&fx.grid, false, true, &s);
    QVERIFY(!fx.grid.options().footerVisible);
    QVERIFY(!fx.grid.options().filterRowImmediate);
    QCOMPARE(fx.grid.options().gridModeBufferCount, 50);
}

void TestGridUtils::gridModeUngroups()
{
    Fixture fx({fld("A", FieldKind::String, 5), fld("B", FieldKind::String, 5)});
    fx.src.appendRow({"x", "1"});
    fx.src.appendRow({"y", "2"});
    TGridSettings s;
    SetTableViewDataMode(&fx.grid, true, true, &s);
    fx.grid.setGroupIndex(0, 0);
    fx.grid.setGroupIndex(1, 1);
    fx.grid.setColumnVisible(0, false);
    SetBandedTableViewDataMode(&fx.grid, false, false, &s);
    QCOMPARE(fx.grid.column(0).groupIndex, -1);
    QCOMPARE(fx.grid.column(1).groupIndex, -1);
    QVERIFY(fx.grid.isColumnVisible(0));
    QVERIFY(!fx.grid.isInMemory());
}

void TestGridUtils::colInfoRoundTrip()
{
    Fixture fx({fld("A", FieldKind::String, 5), fld("B", FieldKind::String, 5), fld("C", FieldKind::String, 5)});
    fx.grid.setInMemory(true);
    fx.grid.setColumnWidth(1, 133);
    fx.grid.moveColumn(1, 0);
    fx.grid.model()->setSortMarks({{2, SortOrder::Ascending}, {1, SortOrder::Descending}});
    const TGridColInfo info(fx.grid, 1);
    QCOMPARE(info.Index(), 0);
    QCOMPARE(info.Width(), 133);
    QCOMPARE(info.SortIndex(), 1);
    QCOMPARE(info.SortOrder(), SortOrder::Descending);
    QCOMPARE(info.GroupIndex(), -1);
    QVERIFY(info.Visible());
    Fixture other({fld("A", FieldKind::String, 5), fld("B", FieldKind::String, 5), fld("C", FieldKind::String, 5)});
    other.grid.model()->setSortMarks({{2, SortOrder::Ascending}});
    info.ApplyToCol(other.grid, 1);
    QCOMPARE(other.grid.visualIndex(1), 0);
    QCOMPARE(other.grid.columnWidth(1), 133);
    QCOMPARE(other.grid.model()->sortSpecs(), (std::vector<SortSpec>{{2, SortOrder::Ascending}, {1, SortOrder::Descending}}));
}

void TestGridUtils::headerColours_data()
{
    QTest::addColumn<int>("schema");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QColor>("text");
    QTest::newRow("blue") << int(csBlue) << QColor(4, 155, 229) << QColor(255, 255, 255);
    QTest::newRow("gray") << int(csGray) << QColor(86, 112, 124) << QColor(253, 217, 54);
    QTest::newRow("red") << int(csRed) << QColor(250, 69, 20) << QColor(207, 213, 1);
    QTest::newRow("green") << int(csGreen) << QColor(84, 139, 46) << QColor(255, 255, 255);
    QTest::newRow("yellow") << int(csYellow) << QColor(250, 226, 45) << QColor(48, 69, 83);
}

void TestGridUtils::headerColours()
{
    QFETCH(int, schema);
    QFETCH(QColor, back);
    QFETCH(QColor, text);
    QCOMPARE(CaptionHeaderBackground(TColorSchema(schema)), back);
    QCOMPARE(CaptionHeaderTextColor(TColorSchema(schema)), text);
    QImage img(200, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawHeaderSection(p, img.rect(), "Tables", QFont(), TColorSchema(schema), 200, 30, QPixmap(), false);
    }
    QCOMPARE(QColor(img.pixel(190, 15)), back);
    QWidget header;
    header.setProperty("caption", "x");
    StyleCaptionHeader(&header, TColorSchema(schema));
    QCOMPARE(header.height(), 30);
    QCOMPARE(header.palette().color(QPalette::Window), back);
    QVERIFY(header.font().bold());
}

void TestGridUtils::headerBitmap_data()
{
    QTest::addColumn<int>("headerHeight");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("30 over a 24-pixel bitmap") << 30 << true;
    QTest::newRow("header lower than the bitmap") << 20 << false;
}

void TestGridUtils::headerBitmap()
{
    QFETCH(int, headerHeight);
    QFETCH(bool, drawn);
    QPixmap bmp(24, 24);
    bmp.fill(QColor(1, 200, 3));
    QImage img(300, headerHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawHeaderSection(p, img.rect(), "x", QFont(), csBlue, 300, headerHeight, bmp, true);
    }
    // The bitmap sits at the right end: from 300 - 24 - 4 + 1 on.
    QCOMPARE(QColor(img.pixel(300 - 24 - 4 + 1 + 5, 2 + 5)) == QColor(1, 200, 3), drawn);
    QCOMPARE(QColor(img.pixel(10, headerHeight / 2)) == QColor(4, 155, 229), true);
}

void TestGridUtils::serverSortMarks_data()
{
    QTest::addColumn<GridField>("field");
    QTest::addColumn<QString>("hint"); // empty: sortable on the server
    QTest::newRow("VARCHAR2") << fld("NAME", FieldKind::String, 20) << QString();
    QTest::newRow("NUMBER") << fld("ID", FieldKind::Number) << QString();
    QTest::newRow("DATE") << fld("D", FieldKind::DateTime) << QString();
    QTest::newRow("CLOB") << fld("CL", FieldKind::Blob, 0, 0, BlobSubtype::OraClob) << QStringLiteral("Cannot order by blob field except in memory mode");
    QTest::newRow("BLOB") << fld("BL", FieldKind::Blob, 0, 0, BlobSubtype::OraBlob) << QStringLiteral("Cannot order by blob field except in memory mode");
    QTest::newRow("LONG") << fld("L", FieldKind::Memo) << QStringLiteral("Cannot order by blob field except in memory mode");
    QTest::newRow("XMLTYPE") << fld("X", FieldKind::Xml) << QStringLiteral("Cannot order by blob field except in memory mode");
    QTest::newRow("RAW") << fld("R", FieldKind::VarBytes, 16) << QStringLiteral("Cannot order by varbytes field except in memory mode");
    QTest::newRow("object") << fld("O", FieldKind::Object) << QStringLiteral("Cannot order by object field except in memory mode");
}

void TestGridUtils::serverSortMarks()
{
    QFETCH(GridField, field);
    QFETCH(QString, hint);
    Fixture fx({fld("K", FieldKind::Integer), field});
    fx.src.appendRow({qlonglong(1), QVariant()});
    int sorts = 0;
    fx.grid.setSortHandler([&](const std::vector<SortSpec> &) { ++sorts; });
    MarkServerSortableColumns(&fx.grid);
    QVERIFY(fx.grid.column(0).serverSortable);
    QCOMPARE(fx.grid.column(1).serverSortable, hint.isEmpty());
    QCOMPARE(fx.grid.column(1).notSortableHint, hint);
    QSignalSpy refused(&fx.grid, &DataGrid::sortRefused);
    fx.grid.model()->toggleSort(1, false, false);
    QCOMPARE(refused.count(), hint.isEmpty() ? 0 : 1);
    QCOMPARE(sorts, hint.isEmpty() ? 1 : 0);
    if (!hint.isEmpty())
        QCOMPARE(refused.at(0).at(1).toString(), hint);
}

void TestGridUtils::rowHeightOptions_data()
{
    QTest::addColumn<int>("how"); // 0: table view styled as data grid, 1: as another grid, 2: data mode
    QTest::addColumn<bool>("autoHeight");
    QTest::addColumn<int>("lines");
    QTest::newRow("data grid") << 0 << true << 7;
    QTest::newRow("other grid") << 1 << false << 3;
    QTest::newRow("data mode") << 2 << true << 7;
}

void TestGridUtils::rowHeightOptions()
{
    QFETCH(int, how);
    QFETCH(bool, autoHeight);
    QFETCH(int, lines);
    Fixture fx({fld("A", FieldKind::String, 50)});
    TGridSettings s;
    s.CellTextMaxLineCount = 7;
    fx.grid.options().autoCellHeight = !autoHeight;
    if (how == 2)
        SetTableViewDataMode(&fx.grid, false, true, &s);
    else
        StyleTableView(&fx.grid, how == 0, nullptr, &s);
    QCOMPARE(fx.grid.options().autoCellHeight, autoHeight);
    QCOMPARE(fx.grid.options().cellTextMaxLineCount, lines);
}

QTEST_MAIN(TestGridUtils)
#include "tst_gridutils.moc"
