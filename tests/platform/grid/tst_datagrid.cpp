// The data grid over an in-memory source: fetch on demand, modes, client sort, filters,
// grouping with sums, incremental search, best fit, editors, NULL by Delete and hit zones.
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/MemoryDataSource.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace vgrid;

namespace {
// Drives a DataGrid with Qt Test and checks what it shows, what it reports and what reaches the
// data source. The grid tests build their own source and grid as locals, so nothing carries over
// from one test to the next, and the source is declared first so that it outlives the grid holding
// its pointer. A shared six-row table serves sorting, filtering, grouping and editing, while tests
// about fetching, widths, images and editors set up smaller or larger sources. Results are mostly
// read back as the NAME column in view order, as source row numbers or as source values.
GridField fld(const QString &name, FieldKind k, int size = 0, int tag = 0)
{
    GridField f;
    f.name = name;
    f.kind = k;
    f.size = size;
    f.tag = tag;
    return f;
}

// EMP-like rows: ID, NAME, DEPT, SAL (with decimals), HIRED.
void fillEmp(MemoryDataSource &src)
{
    // The order here fixes the column numbers used all through the tests: 0 ID, 1 NAME, 2 DEPT, 3
    // SAL, 4 HIRED.
    src.setFields({fld("ID", FieldKind::Integer), fld("NAME", FieldKind::String, 20), fld("DEPT", FieldKind::String, 10),
                   fld("SAL", FieldKind::Number, 0, flNumericScale), fld("HIRED", FieldKind::DateTime)});
    const QDateTime d0(QDate(2020, 1, 1), QTime(0, 0));
    struct R { int id; const char *name; const char *dept; double sal; };
    // Expected results hang on these values. Names mix upper and lower case to expose
    // case-sensitive sorting, Bob alone has no DEPT, SALES adds up to 5700.25 and all salaries to
    // 9576.5.
    const R rows[] = {{1, "smith", "RESEARCH", 800.5}, {2, "Allen", "SALES", 1600.25}, {3, "ward", "SALES", 1250},
                      {4, "Jones", "RESEARCH", 2975}, {5, "Blake", "SALES", 2850}, {6, "Bob", nullptr, 100.75}};
    // A missing dept is stored as an invalid QVariant, not as an empty string; the null sort, the
    // null filter and the <null> group depend on it.
    for (const R &r : rows)
        src.appendRow({qlonglong(r.id), QString::fromLatin1(r.name), r.dept ? QVariant(QString::fromLatin1(r.dept)) : QVariant(), r.sal, d0.addDays(r.id)});
}

// Walks the model rows, not the source rows, so the result reflects the current sort and filter.
// With grouping on, group and footer rows would be in the list too.
QStringList column(GridModel *m, int col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data(Qt::DisplayRole).toString();
    return out;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it runs before its namesake and supplies the table rows, and the test body then
// runs once per row.
class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void fetchesOnDemand();
    void modeSwitchKeepsCurrentRow();
    void clientSort_data();
    void clientSort();
    void gridModeSortGoesToHandler();
    void gridModeSortErrorRestoresMarks();
    void filterRow_data();
    void filterRow();
    void valueListAndRecentFilters();
    void groupingWithSums();
    void gridModeUngroups();
    void cutSumsEndInAnEllipsis();
    void incrementalSearch();
    void bestFit_data();
    void bestFit();
    void imageColumn_data();
    void imageColumn();
    void editorPerKind_data();
    void editorPerKind();
    void deleteSetsNull_data();
    void deleteSetsNull();
    void editPostCancel();
    void hitZones();
    void arithmetic_data();
    void arithmetic();
};

void TestDataGrid::fetchesOnDemand()
{
    MemoryDataSource src;
    src.setFields({fld("ID", FieldKind::Integer), fld("TXT", FieldKind::String, 20)});
    src.setFetchSize(100);
    // The callback fills one row by field position. With 100000 rows and a fetch size of 100,
    // reading everything up front would show at once in rowsFetched().
    src.setPendingRows(100000, [](qint64 r, QVariant *out) { out[0] = r; out[1] = QStringLiteral("row %1").arg(r); });
    DataGrid g;
    g.resize(500, 300);
    g.setDataSource(&src);
    g.show();
    // The number of rows needed depends on the real viewport height, so the window must be on
    // screen before fetches are counted.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCoreApplication::processEvents();
    QCOMPARE(src.rowsFetched(), 100); // the first screen takes one fetch
    // Rows that fit in the viewport, plus one for a row cut off at the bottom: a height of 270
    // with rows of 25 gives 10 + 1 = 11.
    const int shown = g.view()->viewport()->height() / g.view()->verticalHeader()->defaultSectionSize() + 1;
    QScrollBar *sb = g.view()->verticalScrollBar();
    for (int page = 0; page < 5; ++page) {
        const qint64 before = src.rowsFetched();
        sb->setValue(sb->value() + shown);
        QCoreApplication::processEvents();
        // Rows arrive in batches of 100, so a page that lacks a single row may still bring a whole
        // batch. With 11 rows shown the bound is 111.
        QVERIFY2(src.rowsFetched() - before <= shown + 100, "a page fetched more than it shows plus one fetch");
    }
    g.gotoLast();
    QVERIFY(src.atEnd());
    // Source rows count from zero, so the last of 100000 is 99999; going there has to read all the
    // rows in between.
    QCOMPARE(g.currentSourceRow(), 99999);
}

void TestDataGrid::modeSwitchKeepsCurrentRow()
{
    MemoryDataSource src;
    src.setFields({fld("ID", FieldKind::Integer), fld("TXT", FieldKind::String, 20)});
    src.setFetchSize(50);
    // ID falls from 1000 to 1 as the row number rises, so sorting by ID ascending turns the order
    // round. Source row 37 holds ID 963.
    src.setPendingRows(1000, [](qint64 r, QVariant *out) { out[0] = 1000 - r; out[1] = QString::number(r); });
    DataGrid g;
    g.setDataSource(&src);
    // The grid is never shown here, so the test asks for a batch itself. With a fetch size of 50,
    // row 37 lies within the first one.
    g.model()->fetchOnce();
    QVERIFY(g.setCurrentSourceRow(37));
    g.setFocusedField(1);
    g.setInMemory(true);
    // Memory mode needs all the rows, so the switch reads the source to its end, and neither the
    // current row nor the focused field may move.
    QVERIFY(src.atEnd());
    QCOMPARE(g.model()->rowCount(), 1000);
    QCOMPARE(g.currentSourceRow(), 37);
    QCOMPARE(g.focusedField(), 1);
    QVERIFY(g.sortBy({{0, SortOrder::Ascending}})); // reverses the rows
    QCOMPARE(g.currentSourceRow(), 37);
    // The current record is followed by its source row while its view row changes: ID 963 is the
    // 963rd smallest, which is view row 962 = 1000 - 1 - 37.
    QCOMPARE(g.view()->currentIndex().row(), 1000 - 1 - 37);
    g.setInMemory(false);
    QCOMPARE(g.currentSourceRow(), 37);
}

void TestDataGrid::clientSort_data()
{
    QTest::addColumn<QList<int>>("cols");
    QTest::addColumn<QList<int>>("orders"); // 1 asc, 2 desc
    QTest::addColumn<QStringList>("names");
    QTest::newRow("text ignores case") << QList<int>{1} << QList<int>{1} << QStringList{"Allen", "Blake", "Bob", "Jones", "smith", "ward"};
    QTest::newRow("text descending") << QList<int>{1} << QList<int>{2} << QStringList{"ward", "smith", "Jones", "Bob", "Blake", "Allen"};
    // Numbers must compare by value. Compared as text, 800.5 would lead the descending order and
    // smith would come first.
    QTest::newRow("number descending") << QList<int>{3} << QList<int>{2} << QStringList{"Jones", "Blake", "Allen", "ward", "smith", "Bob"};
    // DEPT decides first and NAME only breaks ties: Jones and smith in RESEARCH, then Allen, Blake
    // and ward in SALES, then Bob without a DEPT.
    QTest::newRow("nulls last ascending, then by name") << QList<int>{2, 1} << QList<int>{1, 1} << QStringList{"Jones", "smith", "Allen", "Blake", "ward", "Bob"};
    // Descending reverses the whole order, nulls included, so Bob moves from the last place to the
    // first.
    QTest::newRow("nulls first descending") << QList<int>{2, 1} << QList<int>{2, 2} << QStringList{"Bob", "ward", "Blake", "Allen", "smith", "Jones"};
}

void TestDataGrid::clientSort()
{
    QFETCH(QList<int>, cols);
    QFETCH(QList<int>, orders);
    QFETCH(QStringList, names);
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    std::vector<SortSpec> specs;
    // The two lists run in parallel and the first entry is the main sort key. An order of 1 means
    // ascending; the other value used, 2, means descending.
    for (int i = 0; i < cols.size(); ++i)
        specs.push_back({cols[i], orders[i] == 1 ? SortOrder::Ascending : SortOrder::Descending});
    QVERIFY(g.sortBy(specs));
    QCOMPARE(column(g.model(), 1), names);
    // The model must hand back the same keys in the same order, since the header marks and later
    // toggles build on them.
    QCOMPARE(g.model()->sortSpecs(), specs);
}

void TestDataGrid::gridModeSortGoesToHandler()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.setDataSource(&src);
    std::vector<SortSpec> got;
    // The handler replaces got on each call, so the checks below see the full list of keys from
    // the latest toggle, not just the change.
    g.setSortHandler([&](const std::vector<SortSpec> &s) { got = s; });
    const QStringList before = column(g.model(), 1);
    // The first flag adds to the present sort instead of replacing it, the second removes the
    // column. These three calls lead from NAME, to NAME and SAL ascending, to NAME ascending and
    // SAL descending.
    g.model()->toggleSort(1, false, false);
    g.model()->toggleSort(3, true, false);
    g.model()->toggleSort(3, true, false); // Shift-click again: descending
    QCOMPARE(got, (std::vector<SortSpec>{{1, SortOrder::Ascending}, {3, SortOrder::Descending}}));
    QCOMPARE(column(g.model(), 1), before); // the server sorts, not the grid
    // Only NAME leaves the list; SAL keeps both its place and its descending order.
    g.model()->toggleSort(1, false, true); // Ctrl-click removes
    QCOMPARE(got, (std::vector<SortSpec>{{3, SortOrder::Descending}}));
}

void TestDataGrid::gridModeSortErrorRestoresMarks()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.setDataSource(&src);
    // Refuses just a sort by NAME alone, so the sort by ID before it succeeds and leaves a known
    // state to fall back to.
    g.setSortHandler([](const std::vector<SortSpec> &s) {
        if (s.size() == 1 && s[0].field == 1)
            throw std::runtime_error("Cannot order by blob field except in memory mode");
    });
    QVERIFY(g.sortBy({{0, SortOrder::Descending}}));
    // The spy is attached after the accepted sort, so the count of one belongs to the refused sort
    // alone.
    QSignalSpy err(&g, &DataGrid::errorOccurred);
    // The exception must not get out of sortBy(): it comes back as false plus one errorOccurred
    // signal carrying the what() text.
    QVERIFY(!g.sortBy({{1, SortOrder::Ascending}}));
    QCOMPARE(err.count(), 1);
    QCOMPARE(err.at(0).at(0).toString(), QStringLiteral("Cannot order by blob field except in memory mode"));
    // The keys were not left at the refused NAME sort, nor emptied, but went back to the last
    // accepted ones.
    QCOMPARE(g.model()->sortSpecs(), (std::vector<SortSpec>{{0, SortOrder::Descending}}));
}

void TestDataGrid::filterRow_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("contains, case-sensitive") << 1 << "o" << true << QStringList{"Jones", "Bob"};
    QTest::newRow("contains, any case") << 1 << "B" << false << QStringList{"Blake", "Bob"};
    QTest::newRow("case-sensitive misses") << 1 << "B" << true << QStringList{"Blake", "Bob"};
    // A wildcard ties the pattern to both ends of the text. Allen ends in n and matches; Jones has
    // an n followed by more letters and does not.
    QTest::newRow("wildcard anchored") << 1 << "*n" << false << QStringList{"Allen"};
    // The percent sign works like the asterisk, here as "starts with b". Blake and Bob match a
    // lower-case b only because case is ignored.
    QTest::newRow("percent wildcard") << 1 << "b%" << false << QStringList{"Blake", "Bob"};
    QTest::newRow("number greater") << 3 << ">2000" << true << QStringList{"Jones", "Blake"};
    QTest::newRow("number equal") << 0 << "3" << true << QStringList{"ward"};
    QTest::newRow("number not equal") << 0 << "<>3" << true << QStringList{"smith", "Allen", "Jones", "Blake", "Bob"};
    // The word null after the equals sign tests for a missing value and is not compared as text.
    QTest::newRow("is null") << 2 << "=null" << true << QStringList{"Bob"};
    // As in SQL, a null meets no comparison, not even "not equal", so Bob is absent although his
    // DEPT is not SALES.
    QTest::newRow("comparison skips null") << 2 << "<>SALES" << true << QStringList{"smith", "Jones"};
    // The apostrophe counts as a plain character of the search text. No name contains o', so the
    // answer is an empty list, not an error.
    QTest::newRow("quote in value") << 1 << "o'" << true << QStringList{};
}

void TestDataGrid::filterRow()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, names);
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.options().filterCaseSensitive = caseSensitive;
    g.options().filterRowVisible = true;
    g.applyOptions();
    // The grid is not switched to memory mode in this test, so the filter row has to work without
    // it.
    g.setDataSource(&src);
    g.setFilterRowText(col, text);
    QCOMPARE(column(g.model(), 1), names);
    // The filter box describes the filter even when no row passes it, as in the quote case.
    QVERIFY(!g.filterBoxText().isEmpty());
    g.clearFilter();
    QCOMPARE(g.model()->rowCount(), 6);
}

void TestDataGrid::valueListAndRecentFilters()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    // Kept below the number of names so that the cap can be seen to take effect further down.
    g.options().filterMaxValueListCount = 2;
    g.setDataSource(&src);
    g.setInMemory(true);
    // The limit of 70 is above the number of values, so all come back sorted without duplicates,
    // with null as an empty string in front.
    QCOMPARE(g.model()->distinctValues(2, 70), (QStringList{"", "RESEARCH", "SALES"}));
    // There are six different names, but the list stops at the limit of two.
    QCOMPARE(g.model()->distinctValues(1, g.options().filterMaxValueListCount).size(), 2);
    g.setValueFilter(2, {"SALES"});
    QCOMPARE(column(g.model(), 1), (QStringList{"Allen", "ward", "Blake"}));
    // The empty string taken from the value list stands for null here and finds Bob's row.
    g.setValueFilter(2, {""});
    QCOMPARE(column(g.model(), 1), (QStringList{"Bob"}));
    // Typing a filter leaves one recent entry; at most five are kept, newest first.
    g.clearFilter();
    g.setFilterRowText(1, "a");
    g.setFilterRowText(1, "al");
    // Typing "al" after "a" replaces the entry for "a" instead of adding another, so one typed
    // filter joins the two value filters.
    QCOMPARE(g.recentFilters().size(), 3); // the two value filters before, then the typed one
    // Each round clears the filter after typing, so the six texts count as separate filters and
    // not as one being typed on.
    for (const char *t : {"1", "2", "3", "4", "5", "6"})
        g.setFilterRowText(0, QString::fromLatin1(t)), g.clearFilter();
    // Three older entries and six new ones make nine; the cap keeps ID = 6 down to ID = 2 and
    // drops the rest.
    QCOMPARE(g.recentFilters().size(), 5);
    QCOMPARE(g.recentFilters().first(), QStringLiteral("(ID = 6)"));
    // Entries count from zero with the newest first, so 4 is the oldest one kept.
    g.applyRecentFilter(4);
    QCOMPARE(g.filterBoxText(), QStringLiteral("(ID = 2)"));
    // Switching the filter off shows all the rows but keeps the condition, so switching it on
    // again brings back ID = 2, which is Allen.
    g.setFilterEnabled(false);
    QCOMPARE(g.model()->rowCount(), 6);
    g.setFilterEnabled(true);
    QCOMPARE(column(g.model(), 1), (QStringList{"Allen"}));
}

void TestDataGrid::groupingWithSums()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.options().groupFootersVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    g.column(3).footerSummary = SummaryKind::Sum;
    g.column(3).groupFooterSummary = SummaryKind::Sum;
    g.column(3).summaryFormat = "0.00";
    // The first argument is the column, the second its grouping level, so DEPT becomes the
    // outermost group.
    g.setGroupIndex(2, 0);
    GridModel *m = g.model();
    // The expected sums are formatted with the default locale, so the test also holds where the
    // decimal sign is a comma.
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator); // "0.00" has no thousands separator
    QCOMPARE(m->rowCount(), 3); // RESEARCH, SALES, then NULL: collapsed groups
    QVERIFY(m->index(0, 0).data().toString().startsWith("DEPT : RESEARCH (2)"));
    QVERIFY(m->index(2, 0).data().toString().startsWith("DEPT : <null> (1)"));
    // A collapsed group row already shows its sum in the SAL column: 1600.25 + 1250 + 2850 =
    // 5700.25 for SALES.
    QCOMPARE(m->index(1, 3).data().toString(), loc.toString(5700.25, 'f', 2));
    // Expanding row 1 puts its rows right beneath it: 2 to 4 are data, 5 is the group footer, and
    // the null group moves from 2 to 6.
    m->setExpanded(1, true);
    QCOMPARE(m->rowCount(), 3 + 3 + 1); // three rows and the group footer
    QCOMPARE(m->rowKind(2), RowKind::Data);
    QCOMPARE(m->rowKind(5), RowKind::GroupFooter);
    QCOMPARE(m->index(5, 3).data().toString(), loc.toString(5700.25, 'f', 2));
    QCOMPARE(g.model()->footerText(3), loc.toString(9576.5, 'f', 2));
    // A filter narrows groups and sums alike.
    g.setFilterRowText(3, ">1000");
    // The filter drops smith with 800.5 and Bob with 100.75: 9576.5 - 901.25 = 8675.25. Bob was
    // the only row without a DEPT, so the null group goes too.
    QCOMPARE(g.model()->footerText(3), loc.toString(8675.25, 'f', 2));
    m->expandAll(true);
    QStringList kinds;
    for (int r = 0; r < m->rowCount(); ++r)
        kinds << QString::number(int(m->rowKind(r)));
    // 1 is a group row, 0 a data row and 2 a group footer. RESEARCH gives 102 because only Jones
    // is left, SALES gives 10002 with its three rows.
    QCOMPARE(kinds.join(""), QStringLiteral("10210002"));
    m->expandAll(false);
    QCOMPARE(m->rowCount(), 2);
}

// A group or footer sum wider than its column ends in an ellipsis instead of losing its first
// digits: nothing is drawn at the left edge of the narrow cell.
void TestDataGrid::cutSumsEndInAnEllipsis()
{
    MemoryDataSource src;
    fillEmp(src);
    // Lifts the SALES sum to 987660021.75, far too wide for a column of 40 pixels.
    src.appendRow({qlonglong(7), QStringLiteral("Rich"), QStringLiteral("SALES"), 987654321.5, QVariant()});
    DataGrid g;
    g.options().groupFootersVisible = true;
    g.options().footerVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    g.column(3).footerSummary = SummaryKind::Sum;
    g.column(3).groupFooterSummary = SummaryKind::Sum;
    g.column(3).summaryFormat = "0.00";
    g.setGroupIndex(2, 0);
    // Group footers are rows of expanded groups only, so without this the search below would find
    // none.
    g.model()->expandAll(true);
    g.resize(700, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setColumnWidth(3, 40);
    QCoreApplication::processEvents();
    // The SALES footer is picked by its length: its sum has 12 characters, while 3775.50 for
    // RESEARCH and 100.75 for the null group stay under the limit of 8.
    int footerRow = -1;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        if (g.model()->rowKind(r) == RowKind::GroupFooter && g.model()->index(r, 3).data().toString().size() > 8)
            footerRow = r;
    QVERIFY(footerRow >= 0);
    // The last glyph at the right end of a text drawn in ARect: digits have ink in their upper
    // half, an ellipsis (three dots on the baseline) has none there.
    const QFontMetrics fm(g.view()->font());
    auto endsInDigit = [&fm](const QImage &AImage, const QRect &ARect) {
        // The text is centred vertically, so its baseline is half the spare height plus the ascent
        // below the top. A height of 20 with a font height of 16 and an ascent of 13 gives top +
        // 15.
        const int baseline = ARect.top() + (ARect.height() - fm.height()) / 2 + fm.ascent();
        const int capHeight = fm.capHeight();
        // Looks only at the last seven pixel columns, and only at the upper part of the capital
        // height, so dots on the baseline are never counted.
        for (int x = ARect.right() - 6; x <= ARect.right(); ++x)
            for (int y = baseline - capHeight + 1; y <= baseline - capHeight / 2 - 1; ++y)
                if (qGray(AImage.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const QRect cell = g.view()->visualRect(g.model()->index(footerRow, 3));
    QVERIFY(!endsInDigit(g.view()->viewport()->grab().toImage(), cell.adjusted(2, 0, -3, 0)));
    // Wide enough, the sum shows whole and ends in its digits.
    g.setColumnWidth(3, 160);
    QCoreApplication::processEvents();
    // The cell rectangle is taken again because the wider column has moved its right edge.
    const QRect wide = g.view()->visualRect(g.model()->index(footerRow, 3));
    // This opposite case proves that the probe can find digits at all; without it, the negative
    // checks would also pass on an empty cell.
    QVERIFY(endsInDigit(g.view()->viewport()->grab().toImage(), wide.adjusted(2, 0, -3, 0)));
    // The footer under the grid: the same rule.
    g.setColumnWidth(3, 40);
    QCoreApplication::processEvents();
    QWidget *footer = g.footerWidget();
    // Section positions count from the header's viewport, but the footer also spans the row
    // indicator, so the viewport's offset is added.
    const int x = g.view()->viewport()->x() + g.header()->sectionViewportPosition(3);
    const QRect footerText = QRect(x, 2, g.header()->sectionSize(3), footer->height() - 4).adjusted(3, 0, -5, 0);
    QVERIFY(!endsInDigit(footer->grab().toImage(), footerText));
}

void TestDataGrid::gridModeUngroups()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    g.setGroupIndex(2, 0);
    // Two grouping levels, so the switch has to undo more than the outermost one.
    g.setGroupIndex(1, 1);
    g.setColumnVisible(2, false);
    g.setInMemory(false);
    // A group index of -1 marks a column that is not grouped.
    QCOMPARE(g.column(2).groupIndex, -1);
    QCOMPARE(g.column(1).groupIndex, -1);
    // Hidden while it was a group column, DEPT must come back on ungrouping, or its values could
    // not be seen anywhere.
    QVERIFY(g.isColumnVisible(2));
    QCOMPARE(g.model()->rowCount(), 6);
    QVERIFY(!g.model()->isGrouped());
}

void TestDataGrid::incrementalSearch()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.setDataSource(&src);
    g.show();
    // The search runs in the current column, so the current cell is placed in NAME first.
    g.view()->setCurrentIndex(g.model()->index(0, 1));
    g.view()->setFocus();
    QTest::keyClicks(g.view(), "bo");
    // The search ignores case and narrows as letters are added: "b" alone would also fit Blake in
    // row 4, but "bo" fits only Bob in row 5.
    QCOMPARE(g.currentSourceRow(), 5);
    QCOMPARE(g.view()->searchText(), QStringLiteral("bo"));
    QTest::keyClick(g.view(), Qt::Key_Backspace);
    QCOMPARE(g.view()->searchText(), QStringLiteral("b"));
    QTest::keyClick(g.view(), Qt::Key_Down, Qt::ControlModifier); // no next "b" after Bob
    QCOMPARE(g.currentSourceRow(), 5);
    // Ctrl+Up looks backwards from Bob with the shortened text "b" and so reaches Blake.
    QTest::keyClick(g.view(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(g.currentSourceRow(), 4); // Blake
    QTest::keyClicks(g.view(), "x"); // no match: stays, text unchanged
    QCOMPARE(g.currentSourceRow(), 4);
    QCOMPARE(g.view()->searchText(), QStringLiteral("b"));
}

void TestDataGrid::bestFit_data()
{
    QTest::addColumn<int>("longRow");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("unlimited");
    QTest::addColumn<bool>("wide");
    QTest::newRow("long value within 250 rows") << 10 << 0 << false << true;
    // Best fit measures a limited number of rows by default, so the long value in row 300 of 400
    // must not widen the column.
    QTest::newRow("long value beyond 250 rows") << 300 << 0 << false << false;
    QTest::newRow("limited width") << 10 << 120 << false << false;
    // A maximum width of 0 means no limit; with unlimited best fit even a set maximum of 120 is
    // passed over.
    QTest::newRow("unlimited ignores the limit") << 10 << 120 << true << true;
}

void TestDataGrid::bestFit()
{
    QFETCH(int, longRow);
    QFETCH(int, maxWidth);
    QFETCH(bool, unlimited);
    QFETCH(bool, wide);
    MemoryDataSource src;
    src.setFields({fld("T", FieldKind::String, 200)});
    for (int r = 0; r < 400; ++r)
        src.appendRow({r == longRow ? QString(120, 'W') : QStringLiteral("ab")});
    DataGrid g;
    g.options().unlimitedBestFit = unlimited;
    g.setDataSource(&src);
    g.column(0).bestFitMaxWidth = maxWidth;
    // Measured with the view's own font, so the bound holds whatever font the platform uses.
    const int longW = g.view()->fontMetrics().horizontalAdvance(QString(120, 'W'));
    g.bestFit(0);
    if (wide)
        QVERIFY(g.columnWidth(0) >= longW);
    else
        QVERIFY(g.columnWidth(0) < longW);
    // The long value is far wider than 120 pixels, so a limit in force must be met exactly, not
    // merely kept.
    if (maxWidth && !unlimited)
        QCOMPARE(g.columnWidth(0), maxWidth);
}

void TestDataGrid::imageColumn_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("imageText");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // The hint comes from the image entry, so it still names the value when the cell shows no
    // text.
    QTest::newRow("known value: the image alone") << "TABLE" << false << true << "" << "Table";
    QTest::newRow("known value with its text") << "VIEW" << true << true << "VIEW" << "View";
    // Without a matching image the text appears although imageText is off; otherwise the cell
    // would look empty.
    QTest::newRow("unknown value: the text") << "SYNONYM" << false << false << "SYNONYM" << "SYNONYM";
    QTest::newRow("NULL: nothing") << "" << false << false << "" << "";
}

void TestDataGrid::imageColumn()
{
    QFETCH(QString, value);
    QFETCH(bool, imageText);
    QFETCH(bool, image);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    MemoryDataSource src;
    src.setFields({fld("TYPE", FieldKind::String, 10), fld("NAME", FieldKind::String, 30)});
    // An empty string in the table stands for NULL and is turned into an invalid QVariant here.
    src.appendRow({value.isEmpty() ? QVariant() : QVariant(value), QStringLiteral("EMP")});
    DataGrid g;
    g.options().builtInHints = true;
    g.applyOptions();
    g.setDataSource(&src);
    QPixmap px(16, 16);
    px.fill(Qt::red);
    // Each entry pairs a field value with its icon and the hint to show. Values not listed fall
    // back to plain text.
    g.column(0).images = {{QStringLiteral("TABLE"), QIcon(px), QStringLiteral("Table")},
                          {QStringLiteral("VIEW"), QIcon(px), QStringLiteral("View")}};
    g.column(0).imageText = imageText;
    g.syncColumns();
    const QModelIndex cell = g.model()->index(0, 0);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
    QCOMPARE(!cell.data(Qt::DecorationRole).value<QIcon>().isNull(), image);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), hint);
    // The value itself stays what editing, copying and searching see.
    QCOMPARE(cell.data(FullTextRole).toString(), value);
    // The other columns show their text as before.
    QCOMPARE(g.model()->index(0, 1).data(Qt::DisplayRole).toString(), QStringLiteral("EMP"));
    QVERIFY(g.model()->index(0, 1).data(Qt::DecorationRole).isNull());
    // Best fit leaves room for the image.
    g.column(0).caption = QString();
    g.bestFit(0);
    // The lower bound is the text, 16 pixels for the icon and 10 for margins. TABLE shows no text,
    // so its column needs at least 0 + 16 + 10 = 26.
    const int textWidth = text.isEmpty() ? 0 : g.view()->fontMetrics().horizontalAdvance(text);
    if (image)
        QVERIFY2(g.columnWidth(0) >= textWidth + 16 + 10, qPrintable(QString::number(g.columnWidth(0))));
    else
        QVERIFY(g.columnWidth(0) >= textWidth + 10);
}

void TestDataGrid::editorPerKind_data()
{
    // The enum values travel as int, which Qt Test can store in a column without registering the
    // types, and are cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("default string") << int(FieldKind::String) << int(EditorKind::Default) << "QLineEdit" << false;
    QTest::newRow("default date") << int(FieldKind::DateTime) << int(EditorKind::Default) << "QDateTimeEdit" << false;
    QTest::newRow("memo") << int(FieldKind::String) << int(EditorKind::Memo) << "QPlainTextEdit" << false;
    QTest::newRow("masked") << int(FieldKind::Number) << int(EditorKind::Masked) << "QLineEdit" << false;
    // The line edit only displays the text here and must refuse typing, hence read-only.
    QTest::newRow("blob pop-up shows text") << int(FieldKind::Memo) << int(EditorKind::BlobPopup) << "QLineEdit" << true;
    QTest::newRow("button") << int(FieldKind::Integer) << int(EditorKind::Button) << "QLineEdit" << false;
}

void TestDataGrid::editorPerKind()
{
    QFETCH(int, kind);
    QFETCH(int, editor);
    QFETCH(QString, cls);
    QFETCH(bool, readOnly);
    MemoryDataSource src;
    src.setFields({fld("C", FieldKind(kind), 40)});
    src.appendRow({QVariant()});
    DataGrid g;
    g.setDataSource(&src);
    // Starts at -1 because 0 is the row expected from the button, so a handler that never ran is
    // noticed.
    int clicked = -1;
    g.column(0).editor = EditorKind(editor);
    g.column(0).buttonHandler = [&](int row, int) { clicked = row; };
    g.show();
    const QModelIndex idx = g.model()->index(0, 0);
    g.view()->setCurrentIndex(idx);
    g.view()->edit(idx);
    // Qt hands out an open editor through indexWidget() of its cell; a null pointer would mean
    // that no editor was opened.
    QWidget *ed = g.view()->indexWidget(idx);
    QVERIFY(ed);
    QCOMPARE(QString::fromLatin1(ed->metaObject()->className()), cls);
    if (auto *le = qobject_cast<QLineEdit *>(ed)) {
        QCOMPARE(le->isReadOnly(), readOnly);
        const auto acts = le->actions();
        if (EditorKind(editor) == EditorKind::Button) {
            QVERIFY(!acts.isEmpty());
            // The button is an action inside the line edit. Triggering it runs the handler without
            // having to aim a mouse click.
            acts.first()->trigger();
            QCOMPARE(clicked, 0);
        }
    }
}

void TestDataGrid::deleteSetsNull_data()
{
    QTest::addColumn<bool>("deleteClears");
    QTest::addColumn<bool>("inEditor");
    QTest::addColumn<bool>("becomesNull");
    QTest::newRow("cell, clearing column") << true << false << true;
    // Delete on a column without deleteClears must leave the value alone.
    QTest::newRow("cell, other column") << false << false << false;
    QTest::newRow("editor, clearing column") << true << true << true;
}

void TestDataGrid::deleteSetsNull()
{
    QFETCH(bool, deleteClears);
    QFETCH(bool, inEditor);
    QFETCH(bool, becomesNull);
    MemoryDataSource src;
    src.setFields({fld("ID", FieldKind::Integer), fld("D", FieldKind::DateTime)});
    src.appendRow({qlonglong(1), QDateTime(QDate(2021, 5, 6), QTime(7, 8))});
    DataGrid g;
    g.setDataSource(&src);
    g.column(1).deleteClears = deleteClears;
    g.column(1).editor = EditorKind::DateTime;
    g.show();
    const QModelIndex idx = g.model()->index(0, 1);
    g.view()->setCurrentIndex(idx);
    g.view()->setFocus();
    if (inEditor) {
        g.view()->edit(idx);
        QWidget *ed = g.view()->indexWidget(idx);
        QVERIFY(ed);
        // The key goes to the editor, not to the view, because an open editor receives keys first
        // and must handle Delete itself.
        QTest::keyClick(ed, Qt::Key_Delete);
    } else {
        QTest::keyClick(g.view(), Qt::Key_Delete);
    }
    // The null has to be in the source before the post, and the same check after it shows that
    // posting does not bring the old date back.
    QCOMPARE(src.value(0, 1).isNull(), becomesNull);
    // Posting must also succeed in the case where Delete changed nothing.
    QVERIFY(g.postRecord());
    QCOMPARE(src.value(0, 1).isNull(), becomesNull);
    QCOMPARE(src.value(0, 0).toLongLong(), 1LL);
}

void TestDataGrid::editPostCancel()
{
    MemoryDataSource src;
    fillEmp(src);
    // Called with the row and its values when a record is posted; throwing refuses the post.
    // Position 1 is NAME.
    src.setPostCheck([](int, const std::vector<QVariant> &v) {
        if (v[1].toString().isEmpty())
            throw std::runtime_error("NAME is required");
    });
    DataGrid g;
    g.options().allowInsert = true;
    g.setDataSource(&src);
    g.show();
    // Writing through the model opens the edit state by itself, with no separate call to start
    // editing.
    QVERIFY(g.model()->setData(g.model()->index(1, 1), QStringLiteral("ALLEN"), Qt::EditRole));
    QCOMPARE(src.state(), EditState::Edit);
    g.cancelRecord();
    // The edit had already gone to the source, so cancelling must bring back the old spelling.
    QCOMPARE(src.value(1, 1).toString(), QStringLiteral("Allen"));
    // A refused post keeps the new row and its state.
    g.setCurrentSourceRow(2);
    g.insertRecord();
    QCOMPARE(src.state(), EditState::Insert);
    // The new row counts at once, before it is posted: six rows become seven.
    QCOMPARE(src.rowCount(), 7);
    QSignalSpy err(&g, &DataGrid::errorOccurred);
    // NAME is still empty in the new row, so the check throws and the error comes out as false
    // plus one signal.
    QVERIFY(!g.postRecord());
    QCOMPARE(err.count(), 1);
    QCOMPARE(src.state(), EditState::Insert);
    // The view row is taken from the current index, which inserting has moved to the new record.
    g.model()->setData(g.model()->index(g.view()->currentIndex().row(), 1), QStringLiteral("King"), Qt::EditRole);
    QVERIFY(g.postRecord());
    // The new record took the place of the row that was current, source row 2, and pushed the
    // later ones down.
    QCOMPARE(src.value(2, 1).toString(), QStringLiteral("King"));
    QCOMPARE(src.rowCount(), 7);
}

void TestDataGrid::hitZones()
{
    MemoryDataSource src;
    fillEmp(src);
    DataGrid g;
    g.options().filterRowVisible = true;
    g.options().footerVisible = true;
    g.applyOptions();
    g.setDataSource(&src);
    g.setInMemory(true);
    g.column(3).footerSummary = SummaryKind::Sum;
    g.resize(600, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    GridView *v = g.view();
    const QRect cell = v->visualRect(g.model()->index(2, 1));
    // hitTest() expects grid coordinates, so a point inside a child widget is mapped first.
    auto at = [&](QWidget *w, QPoint p) { return g.hitTest(w->mapTo(&g, p)); };
    GridHit h = at(v->viewport(), cell.center());
    QCOMPARE(h.zone, HitZone::Cell);
    QCOMPARE(h.row, 2);
    QCOMPARE(h.column, 1);
    QCOMPARE(h.sourceRow, 2);
    h = at(g.header()->viewport(), QPoint(g.header()->sectionViewportPosition(3) + 5, 5));
    QCOMPARE(h.zone, HitZone::Header);
    QCOMPARE(h.column, 3);
    // Caption and filter row share the header widget; a point just below the caption height
    // belongs to the filter row.
    h = at(g.header()->viewport(), QPoint(g.header()->sectionViewportPosition(3) + 5, g.header()->captionHeight() + 3));
    QCOMPARE(h.zone, HitZone::FilterRow);
    // The row indicator scrolls with the cells, so the height of a cell's centre finds the same
    // row there.
    h = at(v->verticalHeader()->viewport(), QPoint(4, cell.center().y()));
    QCOMPARE(h.zone, HitZone::RowIndicator);
    QCOMPARE(h.row, 2);
    // Six rows do not fill a grid 400 pixels high, so a point just above the lower edge lies below
    // the last row.
    h = at(v->viewport(), QPoint(5, v->viewport()->height() - 3));
    QCOMPARE(h.zone, HitZone::EmptyArea);
    h = at(g.footerWidget(), QPoint(g.header()->sectionViewportPosition(3) + v->viewport()->x() + 5, 4));
    QCOMPARE(h.zone, HitZone::Footer);
    QCOMPARE(h.column, 3);
    // A right click on a cell reports its zone and focuses the cell.
    QSignalSpy menu(&g, &DataGrid::contextMenuRequested);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, cell.center(), v->viewport()->mapToGlobal(cell.center()));
    // sendEvent() delivers the event before it returns, so the signal can be counted straight
    // away.
    QCoreApplication::sendEvent(v->viewport(), &ev);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(g.lastHit().zone, HitZone::Cell);
    QCOMPARE(v->currentIndex(), g.model()->index(2, 1));
}

void TestDataGrid::arithmetic_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("precedence") << "2+3*4" << true << 14.0;
    QTest::newRow("parentheses") << "(2+3)*4" << true << 20.0;
    // Division is not cut to whole numbers: -3/2 gives -1.5, not -1.
    QTest::newRow("unary minus") << "-3/2" << true << -1.5;
    // Division by zero gives no result at all instead of infinity; the 0.0 is a filler that is
    // never compared.
    QTest::newRow("division by zero") << "1/0" << false << 0.0;
    QTest::newRow("garbage") << "2+" << false << 0.0;
    QTest::newRow("unbalanced") << "(2" << false << 0.0;
}

void TestDataGrid::arithmetic()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Returns an optional that is empty for text it cannot evaluate, so the value is read only
    // where a result is expected.
    const auto r = EvaluateArithmetic(text);
    QCOMPARE(r.has_value(), ok);
    if (ok)
        QCOMPARE(*r, value);
}

// Supplies main() with the application object that widgets need and runs the slots. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
