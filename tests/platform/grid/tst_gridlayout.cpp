// How the grid lays out and paints what the options ask for: row heights by the allowed text
// lines, grid lines one way or both, filter cells that stay light under a sort mark, captions that
// keep their room beside the sort mark, and group rows that show their value with the grouped
// column hidden.
#include "platform/grid/DataGrid.h"
#include "platform/grid/MemoryDataSource.h"

#include <QtTest>

using namespace vgrid;

namespace {
GridField fld(const QString &name, FieldKind k = FieldKind::String, int size = 40)
{
    GridField f;
    f.name = name;
    f.kind = k;
    f.size = size;
    return f;
}

void showGrid(DataGrid &g)
{
    g.resize(500, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.grab(); // paints once, which fits the rows in sight
    QCoreApplication::processEvents();
}
} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT
private slots:
    void rowHeights_data();
    void rowHeights();
    void gridLines_data();
    void gridLines();
    void filterCellsUnderSortMarks_data();
    void filterCellsUnderSortMarks();
    void captionRoomBesideSortMark_data();
    void captionRoomBesideSortMark();
    void groupRowsWithHiddenColumn_data();
    void groupRowsWithHiddenColumn();
};

void TestGridLayout::rowHeights_data()
{
    QTest::addColumn<bool>("autoHeight");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("textLines");
    QTest::addColumn<int>("expectedLines");
    QTest::newRow("automatic, 3 of 5 lines") << true << 5 << 3 << 3;
    QTest::newRow("automatic, cut at 2 lines") << true << 2 << 4 << 2;
    QTest::newRow("automatic, one-line text") << true << 5 << 1 << 1;
    QTest::newRow("automatic, a limit of one line") << true << 1 << 4 << 1;
    QTest::newRow("fixed height") << false << 5 << 3 << 1;
}

void TestGridLayout::rowHeights()
{
    QFETCH(bool, autoHeight);
    QFETCH(int, maxLines);
    QFETCH(int, textLines);
    QFETCH(int, expectedLines);
    MemoryDataSource src;
    src.setFields({fld("ID", FieldKind::Integer, 0), fld("TXT")});
    QStringList lines;
    for (int i = 0; i < textLines; ++i)
        lines << QStringLiteral("line %1").arg(i + 1);
    src.appendRow({qlonglong(1), lines.join(QLatin1Char('\n'))});
    src.appendRow({qlonglong(2), QStringLiteral("short")});
    DataGrid g;
    g.options().autoCellHeight = autoHeight;
    g.options().cellTextMaxLineCount = maxLines;
    g.applyOptions();
    g.setDataSource(&src);
    showGrid(g);
    const QFontMetrics fm = g.view()->fontMetrics();
    const int oneLine = fm.height() + 6;
    QCOMPARE(g.view()->rowHeight(0), oneLine + (expectedLines - 1) * fm.lineSpacing());
    QCOMPARE(g.view()->rowHeight(1), oneLine);
    // The text itself never holds more lines than allowed.
    const QString shown = g.model()->index(0, 1).data().toString();
    QVERIFY(shown.count(QLatin1Char('\n')) + 1 <= qMax(maxLines, 1));
}

void TestGridLayout::gridLines_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("both ways") << true;
    QTest::newRow("vertical only") << false;
}

void TestGridLayout::gridLines()
{
    QFETCH(bool, horizontal);
    MemoryDataSource src;
    src.setFields({fld("A"), fld("B")});
    for (int i = 0; i < 5; ++i)
        src.appendRow({QString(), QString()});
    DataGrid g;
    g.options().horizontalGridLines = horizontal;
    g.options().evenColor = g.options().oddColor = QColor(Qt::white);
    g.applyOptions();
    g.setDataSource(&src);
    g.setColumnWidth(0, 120);
    g.setColumnWidth(1, 120);
    showGrid(g);
    const QImage img = g.view()->viewport()->grab().toImage();
    QStyleOptionViewItem opt;
    opt.initFrom(g.view());
    const QColor line = QColor::fromRgba(uint(g.view()->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, g.view())));
    const int rowBottom = g.view()->rowViewportPosition(1) - 1;
    const int colRight = g.view()->columnViewportPosition(0) + g.view()->columnWidth(0) - 1;
    const int midX = g.view()->columnViewportPosition(0) + 60;
    const int midY = g.view()->rowViewportPosition(1) + g.view()->rowHeight(1) / 2;
    QCOMPARE(img.pixelColor(colRight, midY), line);
    QCOMPARE(img.pixelColor(midX, rowBottom) == line, horizontal);
    QCOMPARE(img.pixelColor(midX, midY), QColor(Qt::white));
}

void TestGridLayout::filterCellsUnderSortMarks_data()
{
    QTest::addColumn<int>("sorted"); // columns sorted, from the first
    QTest::newRow("one sorted column") << 1;
    QTest::newRow("two sorted columns") << 2;
}

void TestGridLayout::filterCellsUnderSortMarks()
{
    QFETCH(int, sorted);
    MemoryDataSource src;
    src.setFields({fld("Server"), fld("User"), fld("Mode")});
    src.appendRow({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("normal")});
    DataGrid g;
    g.options().filterRowVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    std::vector<SortSpec> specs;
    for (int i = 0; i < sorted; ++i)
        specs.push_back({i, i ? SortOrder::Descending : SortOrder::Ascending});
    QVERIFY(g.sortBy(specs));
    showGrid(g);
    GridHeader *h = g.header();
    const QImage img = h->viewport()->grab().toImage();
    for (int col = 0; col < 3; ++col) {
        const int x0 = h->sectionViewportPosition(col) + 2, x1 = x0 + h->sectionSize(col) - 4;
        int dark = 0, all = 0;
        for (int y = h->captionHeight() + 2; y < h->captionHeight() + h->filterRowHeight() - 2; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (qGray(img.pixel(x, y)) < 80)
                    ++dark;
        QVERIFY2(dark * 20 < all, qPrintable(QStringLiteral("filter cell %1 is painted dark (%2 of %3)").arg(col).arg(dark).arg(all)));
    }
}

void TestGridLayout::captionRoomBesideSortMark_data()
{
    QTest::addColumn<int>("sorted");
    QTest::addColumn<bool>("fitToContents"); // the header's own fit instead of best fit
    QTest::newRow("unsorted, best fit") << 0 << false;
    QTest::newRow("one sorted, best fit") << 1 << false;
    QTest::newRow("two sorted, best fit") << 2 << false;
    QTest::newRow("eleven sorted, best fit") << 11 << false;
    QTest::newRow("two sorted, header fit") << 2 << true;
}

void TestGridLayout::captionRoomBesideSortMark()
{
    QFETCH(int, sorted);
    QFETCH(bool, fitToContents);
    MemoryDataSource src;
    std::vector<GridField> fields;
    for (int i = 0; i < 12; ++i)
        fields.push_back(fld(i % 2 ? QStringLiteral("User") : QStringLiteral("Timestamp %1").arg(i)));
    src.setFields(fields);
    src.appendRow({QStringLiteral("x")});
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    std::vector<SortSpec> specs;
    for (int i = 0; i < sorted; ++i)
        specs.push_back({i, SortOrder::Descending});
    QVERIFY(g.sortBy(specs));
    if (fitToContents)
        g.header()->resizeSections(QHeaderView::ResizeToContents);
    else
        g.bestFitAll();
    showGrid(g);
    const QFontMetrics fm = g.header()->fontMetrics();
    for (int i = 0; i < 12; ++i) {
        const QString caption = g.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY2(g.header()->captionTextWidth(i) >= fm.horizontalAdvance(caption),
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(caption).arg(g.header()->captionTextWidth(i)).arg(fm.horizontalAdvance(caption))));
    }
}

void TestGridLayout::groupRowsWithHiddenColumn_data()
{
    QTest::addColumn<int>("groupField");
    QTest::addColumn<bool>("footers");
    QTest::addColumn<QString>("kinds"); // row kinds in order: 0 data, 1 group, 2 group footer
    QTest::newRow("by server") << 0 << false << QStringLiteral("10010");
    QTest::newRow("by user") << 1 << false << QStringLiteral("10010");
    QTest::newRow("by server, with group footers") << 0 << true << QStringLiteral("1002102");
}

void TestGridLayout::groupRowsWithHiddenColumn()
{
    QFETCH(int, groupField);
    QFETCH(bool, footers);
    QFETCH(QString, kinds);
    MemoryDataSource src;
    GridField server = fld("Server"), user = fld("User");
    server.caption = QStringLiteral("Server");
    user.caption = QStringLiteral("User");
    src.setFields({server, user, fld("Timestamp", FieldKind::DateTime, 0)});
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0));
    src.appendRow({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), t});
    src.appendRow({QStringLiteral("DEMO"), QStringLiteral("HR"), t});
    src.appendRow({QStringLiteral("PROD"), QStringLiteral("HR"), t});
    DataGrid g;
    g.options().groupFootersVisible = footers;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    // The grouped column leaves the row: its value shows in the group rows instead.
    g.setColumnVisible(groupField, false);
    g.model()->setGroupTextColumn(groupField);
    g.setGroupIndex(groupField, 0);
    g.model()->expandAll(true);
    GridModel *m = g.model();
    QString got;
    for (int r = 0; r < m->rowCount(); ++r)
        got += QString::number(int(m->rowKind(r)));
    QCOMPARE(got, kinds);
    const int firstShown = g.visibleColumnsInOrder().front();
    QVERIFY(firstShown != groupField);
    const QString caption = groupField == 0 ? QStringLiteral("Server") : QStringLiteral("User");
    const QString value = groupField == 0 ? QStringLiteral("DEMO") : QStringLiteral("HR");
    QCOMPARE(m->index(0, firstShown).data().toString(), QStringLiteral("%1 : %2 (2)").arg(caption, value));
}

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
