// Printing and export of a grid: pages split in width and height, hidden columns left out.
#include "platform/grid/GridPrinter.h"
#include "platform/grid/MemoryDataSource.h"
#include "support/TestSupport.h"

#include <QPdfWriter>
#include <QtTest>

using namespace vgrid;

class TestGridPrint : public QObject
{
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void exportSkipsHidden();
};

void TestGridPrint::pages_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("hidden");
    QTest::newRow("narrow, one page") << 3 << 10 << int(QPageLayout::Portrait) << 0;
    QTest::newRow("wide grid splits across") << 20 << 10 << int(QPageLayout::Portrait) << 0;
    QTest::newRow("landscape needs fewer") << 20 << 10 << int(QPageLayout::Landscape) << 0;
    QTest::newRow("long and wide") << 20 << 500 << int(QPageLayout::Portrait) << 0;
    QTest::newRow("hidden columns print nothing") << 20 << 10 << int(QPageLayout::Portrait) << 15;
}

void TestGridPrint::pages()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, orientation);
    QFETCH(int, hidden);
    MemoryDataSource src;
    std::vector<GridField> fields;
    for (int c = 0; c < columns; ++c) {
        GridField f;
        f.name = QStringLiteral("COLUMN_%1").arg(c);
        fields.push_back(f);
    }
    src.setFields(fields);
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> v;
        for (int c = 0; c < columns; ++c)
            v.push_back(QStringLiteral("r%1c%2").arg(r).arg(c));
        src.appendRow(v);
    }
    DataGrid g;
    g.setDataSource(&src);
    for (int c = 0; c < columns; ++c)
        g.setColumnWidth(c, 150);
    for (int c = 0; c < hidden; ++c)
        g.setColumnVisible(c, false);
    GridPrintOptions o;
    o.title = QStringLiteral("Brinvale recent connections");
    o.layout.setOrientation(QPageLayout::Orientation(orientation));
    vorntest::ScratchDir dir;
    QPdfWriter pdf(dir.file("grid.pdf"));
    pdf.setResolution(300);
    GridPrinter printer(&g, o);
    const int n = printer.render(&pdf);
    const auto pages = printer.paginate(QSizeF(pdf.width(), pdf.height()), pdf.logicalDpiY());
    QCOMPARE(n, int(pages.size()));
    // Every shown column and every row appear exactly once per row band.
    std::map<int, int> colCount;
    int rowsPrinted = 0;
    for (const GridPrintPage &p : pages) {
        for (int f : p.columns) {
            QVERIFY2(f >= hidden, "a hidden column was printed");
            ++colCount[f];
        }
        if (p.columns.front() == g.visibleColumnsInOrder().front())
            rowsPrinted += p.lastRow - p.firstRow + 1;
    }
    QCOMPARE(rowsPrinted, rows);
    QCOMPARE(int(colCount.size()), columns - hidden);
    const int bands = colCount.begin()->second;
    for (const auto &[f, count] : colCount)
        QCOMPARE(count, bands);
    const double pageWidthPx = QPageLayout(o.layout).paintRectPixels(300).width();
    const int perPage = qMax(1, int(pageWidthPx / (150 * 300 / 96.0)));
    const int expectedAcross = (columns - hidden + perPage - 1) / perPage;
    QCOMPARE(int(pages.size()) / bands, expectedAcross);
    QVERIFY(QFileInfo(dir.file("grid.pdf")).size() > 0);
}

void TestGridPrint::exportSkipsHidden()
{
    MemoryDataSource src;
    GridField a, b, c;
    a.name = "A"; b.name = "B"; c.name = "C";
    a.kind = FieldKind::Integer;
    src.setFields({a, b, c});
    src.appendRow({qlonglong(1), "x", "p"});
    src.appendRow({qlonglong(2), "y", "p"});
    DataGrid g;
    g.options().groupFootersVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    g.setColumnVisible(1, false);
    g.moveColumn(2, 0);
    g.setGroupIndex(2, 0);
    const GridExportTable t = ExportTable(&g);
    QCOMPARE(t.headers, (QStringList{"C", "A"}));
    QCOMPARE(int(t.rows.size()), 1); // the collapsed group as displayed
    QCOMPARE(t.rows[0].kind, RowKind::Group);
    QVERIFY(t.rows[0].text.startsWith("C : p (2)"));
    g.model()->expandAll(true);
    const GridExportTable t2 = ExportTable(&g);
    QCOMPARE(int(t2.rows.size()), 4);
    QCOMPARE(t2.rows[1].values[1], QVariant(qlonglong(1)));
}

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
