// Report definitions laid out: page counts, object positions, aggregates, page-number macros,
// zero rows, extra page definitions for wide tables, stretching bands and cross-table totals.
#include "platform/grid/MemoryDataSource.h"
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSources.h"

#include <QBuffer>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

using namespace vreport;

namespace {

// A4 portrait, margins 10 mm: the printable height in screen units.
const double kPrintable = MmToPx(297 - 20);

// Builds records whose values follow from their number: ID n, "name n" and a salary of 1.5 * n.
// Tests can therefore tell from a printed text which record it belongs to; record 120, for
// instance, has the salary 180.00.
MemoryReportSource numbers(int rows)
{
    MemoryReportSource s;
    s.fields = {{QStringLiteral("ID"), QStringLiteral("Id"), FieldKind::Integer, Qt::AlignRight},
                {QStringLiteral("NAME"), QStringLiteral("Name"), FieldKind::Text},
                {QStringLiteral("SAL"), QStringLiteral("Salary"), FieldKind::Float, Qt::AlignRight,
                 QStringLiteral("0.00")}};
    for (int r = 0; r < rows; ++r)
        s.rows.push_back({r + 1, QStringLiteral("name %1").arg(r + 1), (r + 1) * 1.5});
    return s;
}

// A table: title 50, column header 20, data rows 20, optional footer 20 and page footer 20.
Report tableReport(ReportDataSource *src, bool footer, bool pageFooter)
{
    // The band tops given below are design positions. The output stacks the bands by height
    // instead, so the first record lands at 50 + 20 = 70 although its band is drawn at 117.
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), src);
    ReportPage &p = r.addPage();
    Band &t = p.addBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0, 50);
    t.addText(QStringLiteral("Title"), {0, 0, p.printableWidthPx(), 30}, QStringLiteral("Salaries"));
    Band &h = p.addBand(BandType::ColumnHeader, QStringLiteral("Header1"), 30, 20);
    h.addText(QStringLiteral("H1"), {0, 0, 60, 20}, QStringLiteral("Id"));
    h.addText(QStringLiteral("H2"), {60, 0, 200, 20}, QStringLiteral("Name"));
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 117, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    // The two columns name their fields in different ways, once with the data set and quotes and
    // once bare, so both spellings are resolved in the tests that use this table.
    d.addText(QStringLiteral("V1"), {0, 0, 60, 20}, QStringLiteral("[DefaultDataSet.\"ID\"]"));
    d.addText(QStringLiteral("V2"), {60, 0, 200, 20}, QStringLiteral("[NAME]"));
    if (footer) {
        Band &f = p.addBand(BandType::Footer, QStringLiteral("Footer1"), 157, 20);
        // The long form of the aggregate names the data band whose records are summed.
        f.addText(QStringLiteral("T1"), {0, 0, 60, 20},
                  QStringLiteral("[SUM(<DefaultDataSet.\"ID\">,MasterData1)]"));
    }
    if (pageFooter) {
        Band &pf = p.addBand(BandType::PageFooter, QStringLiteral("PageFooter1"), 200, 20);
        // Page number and page count are written in two spellings as well, with and without angle
        // brackets.
        pf.addText(QStringLiteral("P"), {0, 0, 300, 20}, QStringLiteral("Page [<Page#>] of [TotalPages#]"));
    }
    return r;
}

// Counts the records printed on a page. A record prints two items, V1 and V2, so only those whose
// style carries the name V1 are counted.
int rowsOn(const PreparedReport &pr, int page)
{
    int n = 0;
    for (const auto *it : pr.itemsOf(page, QStringLiteral("MasterData1")))
        if (pr.styles[size_t(it->style)].name == QLatin1String("V1"))
            ++n;
    return n;
}

} // namespace

// The layout tests describe a report in memory, pass it to Prepare and inspect the items placed on
// its pages; no file is written. Slots ending in _data supply the rows for the slot they are named
// after.
class TestReportLayout : public QObject
{
    Q_OBJECT
private slots:
    // The C locale keeps decimal points, group commas and month names independent of the machine
    // the tests run on.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void pageCount_data();
    void pageCount();
    void positions();
    void pageMacros();
    void aggregates_data();
    void aggregates();
    void zeroRows();
    void widePageDefinitions();
    void stretchGrowsBand();
    void crossTableTotals();
    void crossTableSplits_data();
    void crossTableSplits();
    void errors_data();
    void errors();
    void literalTexts();
    void childBands_data();
    void childBands();
    void pictures();
    void numberFormats_data();
    void numberFormats();
    void dateFormats_data();
    void dateFormats();
    void modelSource();
    void gridSource();
};

void TestReportLayout::pageCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<bool>("pageFooter");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("firstPageRows");
    // First page: 50 title + 20 header, then rows of 20 up to the bottom (less the page footer).
    const int first = int((kPrintable - 70) / 20);
    const int firstPf = int((kPrintable - 20 - 70) / 20);
    const int next = int((kPrintable - 20) / 20);
    const int nextPf = int((kPrintable - 20 - 20) / 20);
    QTest::newRow("one row") << 1 << false << false << 1 << 1;
    QTest::newRow("first page full") << first << false << false << 1 << first;
    QTest::newRow("one row more") << first + 1 << false << false << 2 << first;
    QTest::newRow("two pages full") << first + next << false << false << 2 << first;
    // 48 + 51 records fill two pages; record 100 starts the third.
    QTest::newRow("third page") << first + next + 1 << false << false << 3 << first;
    // 48 records fit without a page footer; with one, the last of them has to move to page 2.
    QTest::newRow("page footer takes room") << firstPf + 1 << false << true << 2 << firstPf;
    QTest::newRow("page footer, three pages") << firstPf + nextPf + 1 << false << true << 3 << firstPf;
    // 48 records end at 70 + 960 = 1030, which leaves less than the 20 units the footer needs.
    // With one record fewer, as in the next case, it fits.
    QTest::newRow("footer spills to a new page") << first << true << false << 2 << first;
    QTest::newRow("footer fits") << first - 1 << true << false << 1 << first - 1;
}

void TestReportLayout::pageCount()
{
    QFETCH(int, rows);
    QFETCH(bool, footer);
    QFETCH(bool, pageFooter);
    QFETCH(int, pages);
    QFETCH(int, firstPageRows);
    MemoryReportSource src = numbers(rows);
    const PreparedReport pr = Prepare(tableReport(&src, footer, pageFooter));
    QCOMPARE(pr.pageCount(), pages);
    QCOMPARE(rowsOn(pr, 0), firstPageRows);
    // Added up over the pages, the counts show that page breaks neither drop nor repeat a record.
    int total = 0;
    for (int p = 0; p < pr.pageCount(); ++p)
        total += rowsOn(pr, p);
    QCOMPARE(total, rows);
    // The column header repeats on every page, the title only on the first.
    for (int p = 0; p < pr.pageCount(); ++p) {
        QCOMPARE(int(pr.itemsOf(p, QStringLiteral("Header1")).size()), 2);
        // The title has a single object, hence one item on the first page and none afterwards.
        QCOMPARE(int(pr.itemsOf(p, QStringLiteral("ReportTitle1")).size()), p == 0 ? 1 : 0);
    }
}

void TestReportLayout::positions()
{
    // Enough records to reach a second page, whose layout differs because the title is missing
    // there.
    MemoryReportSource src = numbers(200);
    const PreparedReport pr = Prepare(tableReport(&src, false, false));
    // Item rectangles are measured from the corner of the sheet, so the margins are part of the
    // expected coordinates.
    const double left = MmToPx(10), top = MmToPx(10);
    // Page 1: title at the top margin, header below it, first row at 70.
    const auto title = pr.itemsOf(0, QStringLiteral("ReportTitle1"));
    QCOMPARE(title.size(), size_t(1));
    QCOMPARE(title[0]->rect, QRectF(left, top, MmToPx(190), 30));
    const auto rows = pr.itemsOf(0, QStringLiteral("MasterData1"));
    // Items come in the order of the records and, within a record, of the objects: 0 and 1 are the
    // two columns of the first record, 2 opens the second.
    QCOMPARE(rows[0]->rect, QRectF(left, top + 70, 60, 20));
    QCOMPARE(rows[0]->text, QStringLiteral("1"));
    QCOMPARE(rows[1]->rect, QRectF(left + 60, top + 70, 200, 20));
    QCOMPARE(rows[1]->text, QStringLiteral("name 1"));
    QCOMPARE(rows[2]->rect.top(), top + 90);
    // Page 2: header at the top, rows right below it, continuing the numbering.
    const auto header2 = pr.itemsOf(1, QStringLiteral("Header1"));
    QCOMPARE(header2[0]->rect.top(), top);
    const auto rows2 = pr.itemsOf(1, QStringLiteral("MasterData1"));
    // Only the 20-high column header stands above the records here, against 70 units on page 1.
    QCOMPARE(rows2[0]->rect.top(), top + 20);
    // The first ID on page 2 is one more than the number of records on page 1: 49 after 48.
    QCOMPARE(rows2[0]->text, QString::number(rowsOn(pr, 0) + 1));
    // An item keeps the typed value beside its text, so the number is still an integer here.
    QCOMPARE(rows2[0]->value, QVariant(rowsOn(pr, 0) + 1));
    QCOMPARE(pr.pages[0].sizePx, QSizeF(MmToPx(210), MmToPx(297)));
}

void TestReportLayout::pageMacros()
{
    MemoryReportSource src = numbers(150);
    const PreparedReport pr = Prepare(tableReport(&src, false, true));
    // With a page footer the pages take 47, 50 and 50 records, so 150 records end on a fourth page
    // that is nearly empty.
    QVERIFY(pr.pageCount() >= 3);
    for (int p = 0; p < pr.pageCount(); ++p) {
        const auto pf = pr.itemsOf(p, QStringLiteral("PageFooter1"));
        QCOMPARE(pf.size(), size_t(1));
        // The page count has to be right on page 1 already, although it is known only when the
        // last page has been laid out.
        QCOMPARE(pf[0]->text, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pr.pageCount()));
        // At the bottom of the printable area.
        QCOMPARE(pf[0]->rect.bottom(), MmToPx(10) + kPrintable);
    }
}

void TestReportLayout::aggregates_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Values: 10, NULL, 2.5, -4, 7 (NULLs are skipped, and counted by COUNT of the band only).
    QTest::newRow("sum, long form") << "Footer"
                                    << "[SUM(<DefaultDataSet.\"V\">,MasterData1)]"
                                    << ""
                                    << "15.5";
    // Text around the brackets is kept, and the aggregate finds its data band without being told.
    QTest::newRow("sum, short form") << "Footer"
                                     << "Total: [SUM([V])]"
                                     << ""
                                     << "Total: 15.5";
    QTest::newRow("sum formatted") << "Footer"
                                   << "[SUM([V])]"
                                   << "#,##0.00"
                                   << "15.50";
    // Counting a field leaves out the NULL, giving 4; counting the band, as in the next row, gives
    // all 5 records.
    QTest::newRow("count of field") << "Footer"
                                    << "[COUNT([V])]"
                                    << ""
                                    << "4";
    QTest::newRow("count of band") << "Footer"
                                   << "[COUNT(MasterData1)]"
                                   << ""
                                   << "5";
    QTest::newRow("min") << "Footer"
                         << "[MIN([V])]"
                         << ""
                         << "-4";
    // The field is written without brackets inside the function here.
    QTest::newRow("max") << "Footer"
                         << "[MAX(V)]"
                         << ""
                         << "10";
    // The NULL does not count in the divisor: 15.5 / 4 = 3.875, where dividing by 5 records would
    // give 3.1.
    QTest::newRow("avg") << "Footer"
                         << "[AVG([V])]"
                         << ""
                         << "3.875";
    // 9007199254740991 + 1 + 1 + 0 is 2^53 + 1, which a double cannot represent. Summing in
    // floating point would print another number.
    QTest::newRow("integers stay exact") << "Footer"
                                         << "[SUM([I])]"
                                         << ""
                                         << "9007199254740993";
    QTest::newRow("in the summary") << "ReportSummary"
                                    << "[SUM([V])]"
                                    << ""
                                    << "15.5";
    // A plain field in the footer prints the value of the record before it, here the last one.
    QTest::newRow("last row in the footer") << "Footer"
                                            << "[K]"
                                            << ""
                                            << "e";
    // Exact decimals that arrive as text: summed and compared as numbers, not as text.
    QTest::newRow("decimal text, sum") << "Footer"
                                       << "[SUM([D])]"
                                       << "0.00"
                                       << "1019.30";
    // Compared as text, "9.1" would beat "1000.1", because 9 sorts after 1.
    QTest::newRow("decimal text, max") << "Footer"
                                       << "[MAX([D])]"
                                       << ""
                                       << "1000.1";
    QTest::newRow("decimal text, min") << "Footer"
                                       << "[MIN([D])]"
                                       << ""
                                       << "0.1";
}

void TestReportLayout::aggregates()
{
    QFETCH(QString, band);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // V holds doubles, a NULL and a plain int, so the aggregates have to cope with mixed number
    // types in one field.
    MemoryReportSource src;
    src.fields = {{QStringLiteral("V"), {}, FieldKind::Float},
                  {QStringLiteral("I"), {}, FieldKind::LargeInt},
                  {QStringLiteral("K"), {}, FieldKind::Text},
                  {QStringLiteral("D"), {}, FieldKind::Bcd}};
    src.rows = {{10.0, qint64(9007199254740991LL), QStringLiteral("a"), QStringLiteral("9.1")},
                {QVariant(), qint64(1), QStringLiteral("b"), QStringLiteral("1000.1")},
                {2.5, qint64(1), QStringLiteral("c"), QStringLiteral("0.1")},
                {-4.0, QVariant(), QStringLiteral("d"), QVariant()},
                {7, qint64(0), QStringLiteral("e"), QStringLiteral("10")}};
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    d.addText(QStringLiteral("V"), {0, 0, 100, 20}, QStringLiteral("[V]"));
    // The column "band" serves as the name of the band and picks its type: a footer for "Footer",
    // a report summary otherwise.
    Band &f =
        p.addBand(band == QLatin1String("Footer") ? BandType::Footer : BandType::ReportSummary, band, 0, 20);
    ReportObject &o = f.addText(QStringLiteral("T"), {0, 0, 200, 20}, text);
    // Without a mask the object keeps its default format, so 15.5 prints without added zeros.
    if (!format.isEmpty())
        o.format = {FormatKind::Numeric, format};
    const PreparedReport pr = Prepare(r);
    QCOMPARE(pr.pageCount(), 1);
    const auto items = pr.itemsOf(0, band);
    // The total must appear once, not after every record.
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(items[0]->text, expected);
}

// An empty source still yields a page with title, header and footers. The sum over no records
// prints "0" instead of staying blank, and the page count is 1.
void TestReportLayout::zeroRows()
{
    MemoryReportSource src = numbers(0);
    const PreparedReport pr = Prepare(tableReport(&src, true, true));
    QCOMPARE(pr.pageCount(), 1);
    QCOMPARE(pr.itemsOf(0, QStringLiteral("Header1")).size(), size_t(2));
    QCOMPARE(pr.itemsOf(0, QStringLiteral("ReportTitle1")).size(), size_t(1));
    QCOMPARE(pr.itemsOf(0, QStringLiteral("MasterData1")).size(), size_t(0));
    const auto footer = pr.itemsOf(0, QStringLiteral("Footer1"));
    QCOMPARE(footer.size(), size_t(1));
    QCOMPARE(footer[0]->text, QStringLiteral("0"));
    QCOMPARE(pr.itemsOf(0, QStringLiteral("PageFooter1"))[0]->text, QStringLiteral("Page 1 of 1"));
}

void TestReportLayout::widePageDefinitions()
{
    // Columns beyond the first page's width go to a second page definition that prints every
    // record again with its own columns and no title.
    MemoryReportSource src = numbers(120);
    Report r = tableReport(&src, false, true);
    ReportPage &p2 = r.addPage();
    // Margins of 20 mm, against 10 mm on the first definition, show that each definition is laid
    // out with its own.
    p2.margins = {20, 20, 20, 20};
    Band &h = p2.addBand(BandType::ColumnHeader, QStringLiteral("Header2"), 80, 20);
    h.addText(QStringLiteral("H3"), {0, 0, 100, 20}, QStringLiteral("Salary"));
    Band &d = p2.addBand(BandType::MasterData, QStringLiteral("MasterData2"), 100, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    ReportObject &v = d.addText(QStringLiteral("V3"), {0, 0, 100, 20}, QStringLiteral("[SAL]"));
    v.format = {FormatKind::Numeric, QStringLiteral("0.00")};
    Band &pf = p2.addBand(BandType::PageFooter, QStringLiteral("PageFooter2"), 200, 20);
    pf.addText(QStringLiteral("P2"), {0, 0, 300, 20}, QStringLiteral("[PAGE#]/[TOTALPAGES]"));

    const PreparedReport pr = Prepare(r);
    // The pages for the first definition: 47 records on the first and 50 on the next leave 23 of
    // the 120, so there are three pages.
    const int firstDef =
        int((kPrintable - 20 - 70) / 20) >= 120
            ? 1
            : 2 + (120 - int((kPrintable - 20 - 70) / 20) > int((kPrintable - 40) / 20) ? 1 : 0);
    // The second definition has 257 mm, about 971 units, less header and page footer: 46 records
    // per page. For 120 records, rounded up, that is three pages, and six together with the first
    // definition.
    const int secondDefRows = int((MmToPx(297 - 40) - 20 - 20) / 20);
    const int secondDef = (120 + secondDefRows - 1) / secondDefRows;
    QCOMPARE(pr.pageCount(), firstDef + secondDef);
    const int start = firstDef;
    // Page definitions are numbered from 0, and the pages of the second one follow after those of
    // the first.
    QCOMPARE(pr.pages[size_t(start)].pageDef, 1);
    QVERIFY(pr.itemsOf(start, QStringLiteral("ReportTitle1")).empty());
    const auto rows = pr.itemsOf(start, QStringLiteral("MasterData2"));
    // The records start again from the first, whose salary is 1 * 1.5. The last item of the report
    // is record 120 with 180.00.
    QCOMPARE(rows[0]->text, QStringLiteral("1.50"));
    QCOMPARE(rows[0]->rect.topLeft(), QPointF(MmToPx(20), MmToPx(20) + 20));
    const auto last = pr.itemsOf(pr.pageCount() - 1, QStringLiteral("MasterData2"));
    QCOMPARE(last.back()->text, QStringLiteral("180.00"));
    // Page numbers run on across both definitions, so the last page reads 6/6.
    QCOMPARE(pr.itemsOf(pr.pageCount() - 1, QStringLiteral("PageFooter2"))[0]->text,
             QStringLiteral("%1/%1").arg(pr.pageCount()));
}

void TestReportLayout::stretchGrowsBand()
{
    MemoryReportSource src;
    src.fields = {{QStringLiteral("T"), {}, FieldKind::Memo}, {QStringLiteral("N"), {}, FieldKind::Integer}};
    // 60 words make 299 characters, far too many for one line in a column 150 units wide.
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    src.rows = {{QStringLiteral("short"), 1},
                {longText, 2},
                {QStringLiteral("a\nb\nc"), 3},
                {QStringLiteral("x"), 4}};
    Report r;
    r.addDataSource(QStringLiteral("D"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 20);
    d.dataSet = QStringLiteral("D");
    d.stretch = true;
    ReportObject &t = d.addText(QStringLiteral("T"), {0, 0, 150, 20}, QStringLiteral("[T]"));
    // MaxHeight on both objects makes them share the height of the tallest one in the record, so
    // the short number beside a long text grows with it.
    t.stretchMode = StretchMode::MaxHeight;
    ReportObject &n = d.addText(QStringLiteral("N"), {150, 0, 50, 20}, QStringLiteral("[N]"));
    n.stretchMode = StretchMode::MaxHeight;
    const PreparedReport pr = Prepare(r);
    const auto items = pr.itemsOf(0, QStringLiteral("MasterData1"));
    // Four records with two objects each: even indexes hold the text, odd ones the number.
    QCOMPARE(items.size(), size_t(8));
    QCOMPARE(items[0]->rect.height(), 20.0);                    // one short line fits the design height
    QVERIFY(items[2]->rect.height() > 60);                      // many wrapped lines
    QCOMPARE(items[3]->rect.height(), items[2]->rect.height()); // stretched to the tallest
    QVERIFY(items[4]->rect.height() > 40);                      // three lines
    QCOMPARE(items[4]->rect.top(), items[2]->rect.bottom());    // the next row starts below
    QCOMPARE(items[6]->rect.top(), items[4]->rect.bottom());
}

void TestReportLayout::crossTableTotals()
{
    MemoryReportSource src;
    src.fields = {
        {QStringLiteral("DEPT")}, {QStringLiteral("JOB")}, {QStringLiteral("SAL"), {}, FieldKind::Integer}};
    // The records arrive unsorted, and SALES with CLERK occurs twice. The table has to sort its
    // headings and add the duplicates: 100 + 20 = 120.
    src.rows = {{QStringLiteral("SALES"), QStringLiteral("CLERK"), 100},
                {QStringLiteral("ACCOUNTING"), QStringLiteral("CLERK"), 50},
                {QStringLiteral("SALES"), QStringLiteral("MANAGER"), 300},
                {QStringLiteral("SALES"), QStringLiteral("CLERK"), 20},
                {QStringLiteral("RESEARCH"), QStringLiteral("ANALYST"), 7}};
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), &src);
    ReportPage &p = r.addPage();
    ReportObject x;
    x.kind = ObjectKind::CrossTab;
    x.name = QStringLiteral("Cross1");
    x.geometry = {30, 150, 300, 100};
    x.cross.dataSet = QStringLiteral("DefaultDataSet");
    x.cross.columnFields = {QStringLiteral("DEPT")};
    x.cross.rowFields = {QStringLiteral("JOB")};
    x.cross.cellField = QStringLiteral("SAL");
    // The cross table is placed on the page itself and not in a band, so its position counts from
    // the margins.
    p.objects.push_back(x);
    const PreparedReport pr = Prepare(r);
    QCOMPARE(pr.pageCount(), 1);
    // Rows: header, ANALYST, CLERK, MANAGER, Total; columns: JOB, ACCOUNTING, RESEARCH, SALES, Total.
    const auto cells = pr.itemsOf(0, QStringLiteral("Cross1"));
    QCOMPARE(cells.size(), size_t(5 * 5));
    QStringList grid;
    // Cells are listed row by row, so the one at row and col has the index row * 5 + col, headings
    // and totals included.
    for (int row = 0; row < 5; ++row) {
        QStringList line;
        for (int col = 0; col < 5; ++col)
            line << cells[size_t(row * 5 + col)]->text;
        grid << line.join(QLatin1Char('|'));
    }
    // Combinations without a record stay blank and do not print 0. The totals agree in both
    // directions: 7 + 170 + 300 and 50 + 7 + 420 are both 477.
    QCOMPARE(grid, QStringList({"JOB|ACCOUNTING|RESEARCH|SALES|Total", "ANALYST||7||7", "CLERK|50||120|170",
                                "MANAGER|||300|300", "Total|50|7|420|477"}));
    QCOMPARE(cells[0]->rect.topLeft(), QPointF(MmToPx(10) + 30, MmToPx(10) + 150));
}

void TestReportLayout::crossTableSplits_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Portrait A4: (printable width - 30 left - 100 row header) / 80 columns per page.
    const int perPage = int((MmToPx(190) - 30 - 100) / 80);
    const int perHeight = int((kPrintable - 20) / 20); // the column header repeats on each page
    QTest::addColumn<int>("pages");
    QTest::newRow("fits") << perPage - 1 << 3 << 1;
    QTest::newRow("total column spills") << perPage << 3 << 2;
    // 15 data columns and the total make 16, split into 7, 7 and 2.
    QTest::newRow("three slices") << 2 * perPage + 1 << 3 << 3;
    // 56 records exceed the 51 that fit below the heading, so the table goes on downwards while
    // its width stays on one page.
    QTest::newRow("rows continue below") << 2 << perHeight + 5 << 2;
}

void TestReportLayout::crossTableSplits()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, pages);
    MemoryReportSource src;
    src.fields = {
        {QStringLiteral("C")}, {QStringLiteral("R")}, {QStringLiteral("V"), {}, FieldKind::Integer}};
    // One record of value 1 per cell makes the totals predictable. The names are padded to three
    // digits so that sorting them as text keeps the numeric order.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            src.rows.push_back({QStringLiteral("c%1").arg(c, 3, 10, QLatin1Char('0')),
                                QStringLiteral("r%1").arg(r, 3, 10, QLatin1Char('0')), 1});
    Report r;
    r.addDataSource(QStringLiteral("D"), &src);
    ReportPage &p = r.addPage();
    ReportObject x;
    x.kind = ObjectKind::CrossTab;
    x.name = QStringLiteral("X");
    x.geometry = {30, 0, 300, 100};
    // The members are, in order, the data set, the row fields, the column fields and the cell
    // field; the heading "R" expected below confirms that rows come first.
    x.cross = {QStringLiteral("D"), {QStringLiteral("R")}, {QStringLiteral("C")}, QStringLiteral("V")};
    p.objects.push_back(x);
    const PreparedReport pr = Prepare(r);
    QCOMPARE(pr.pageCount(), pages);
    int valueCells = 0;
    QStringList totals;
    for (int pg = 0; pg < pr.pageCount(); ++pg) {
        const auto cells = pr.itemsOf(pg, QStringLiteral("X"));
        QVERIFY(!cells.empty());
        QCOMPARE(cells[0]->text, QStringLiteral("R")); // the row header repeats on every page
        for (const auto *c : cells) {
            // 200 and 287 mm are the right and bottom edges of the printable area; the small slack
            // absorbs rounding in floating point.
            QVERIFY(c->rect.right() <= MmToPx(200) + 1e-6);
            QVERIFY(c->rect.bottom() <= MmToPx(287) + 1e-6);
            // Row totals equal the column count and column totals the row count. Neither is 1 in
            // these cases, so the value 1 identifies a data cell.
            if (c->value == QVariant(qint64(1)))
                ++valueCells;
            // The grand total, 6 * 3 = 18 in the first case, differs from the row and column
            // totals and can be found by its value as well.
            if (c->value == QVariant(qint64(columns * rows)))
                totals << c->text;
        }
    }
    QCOMPARE(valueCells, columns * rows);                           // every cell once
    QCOMPARE(totals, QStringList{QString::number(columns * rows)}); // the grand total once
}

// The names of the unknown field, data set and band are part of the expected messages, so a user
// can see which part of the text to correct.
void TestReportLayout::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown field") << "[NOPE]"
                                   << "Unknown field \"NOPE\"";
    QTest::newRow("unknown data set") << "[Other.\"ID\"]"
                                      << "Unknown data set \"Other\"";
    QTest::newRow("unknown function") << "[FOO([ID])]"
                                      << "Unknown function";
    QTest::newRow("unknown band") << "[SUM([ID], Nowhere)]"
                                  << "Unknown data band \"Nowhere\"";
}

void TestReportLayout::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    MemoryReportSource src = numbers(3);
    Report r = tableReport(&src, false, false);
    // Band 2 is the data band, after the title and the column header; its first object is the ID
    // column.
    r.pages[0].bands[2].objects[0].text = text;
    try {
        Prepare(r);
        // Reached only when Prepare accepts the faulty text; without it such a run would pass
        // unnoticed.
        QFAIL("no error");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestReportLayout::literalTexts()
{
    // Labels from outside print as they stand, brackets and all; an unmatched bracket does too.
    MemoryReportSource src = numbers(1);
    Report r = tableReport(&src, false, false);
    ReportObject &h1 = r.pages[0].bands[1].objects[0];
    h1.text = QStringLiteral("Sales [EU] [PAGE#]");
    // Switching expressions off keeps [EU] from being looked up as a field, which would fail as in
    // the errors test, and [PAGE#] from turning into a number.
    h1.expressions = false;
    // This label still has expressions switched on; its bracket has no partner, so there is
    // nothing to evaluate.
    r.pages[0].bands[1].objects[1].text = QStringLiteral("Name [ ");
    const PreparedReport pr = Prepare(r);
    const auto header = pr.itemsOf(0, QStringLiteral("Header1"));
    QCOMPARE(header[0]->text, QStringLiteral("Sales [EU] [PAGE#]"));
    QCOMPARE(header[1]->text, QStringLiteral("Name [ "));
}

void TestReportLayout::childBands_data()
{
    QTest::addColumn<bool>("keepTogether");
    QTest::addColumn<int>("rows");
    QTest::newRow("split allowed") << false << 30;
    QTest::newRow("kept together") << true << 30;
    QTest::newRow("zero rows") << true << 0;
}

void TestReportLayout::childBands()
{
    // A card per record: the data band, three child bands in a chain and a 40-high closing band.
    QFETCH(bool, keepTogether);
    QFETCH(int, rows);
    MemoryReportSource src = numbers(rows);
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 70, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    // Each band names the one printed after it: the data band leads to Child1, and that on to
    // Child4, which names no successor.
    d.child = QStringLiteral("Child1");
    d.keepTogether = keepTogether;
    d.addText(QStringLiteral("M"), {0, 0, 100, 20}, QStringLiteral("[ID]"));
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("SAL")};
    for (int i = 0; i < 3; ++i) {
        Band &c = p.addBand(BandType::Child, QStringLiteral("Child%1").arg(i + 1), 90 + 20 * i, 20);
        // The successor is given by name and is added later; the third pass refers to Child4,
        // created after the loop.
        c.child = QStringLiteral("Child%1").arg(i + 2);
        // The captions equal field names but print as plain labels, while the object next to them
        // holds the expression.
        c.addText(QStringLiteral("L%1").arg(i), {0, 0, 200, 20}, fields[i]).expressions = false;
        c.addText(QStringLiteral("F%1").arg(i), {200, 0, 300, 20}, QStringLiteral("[%1]").arg(fields[i]));
        // A line is an object of height 0, placed 1.5 units below the top of its band. It is solid
        // in the first child band and dotted in the other two.
        c.addLine(QStringLiteral("Line%1").arg(i), {0, 1.5, 500, 0}, Qt::gray,
                  i == 0 ? LineStyle::Solid : LineStyle::Dot);
    }
    Band &close = p.addBand(BandType::Child, QStringLiteral("Child4"), 150, 40);
    close.addLine(QStringLiteral("LineEnd"), {0, 1.5, 500, 0}, Qt::gray);
    const PreparedReport pr = Prepare(r);
    // 20 + 3 * 20 + 40 = 120 per record.
    const int perPage = int(kPrintable / 120);
    // Kept together, 30 cards need 30 / 8 rounded up, 4 pages. Split, the 3600 units spread over
    // 1046.9 per page, also 4. Without records one page remains.
    const int expectedPages = rows == 0      ? 1
                              : keepTogether ? (rows + perPage - 1) / perPage
                                             : int(std::ceil(rows * 120 / kPrintable - 1e-9));
    QCOMPARE(pr.pageCount(), expectedPages);
    int records = 0;
    for (int pg = 0; pg < pr.pageCount(); ++pg) {
        const auto m = pr.itemsOf(pg, QStringLiteral("MasterData1"));
        const auto last = pr.itemsOf(pg, QStringLiteral("Child4"));
        records += int(m.size());
        if (keepTogether) {
            QCOMPARE(last.size(), m.size()); // every card on the page is whole
            for (size_t k = 0; k < m.size(); ++k)
                QCOMPARE(last[k]->rect.top(), m[k]->rect.top() + 80 + 1.5); // the line sits 1.5 down
        }
        const auto c1 = pr.itemsOf(pg, QStringLiteral("Child1"));
        // Limited to the first page, which begins with a new card. When cards may split, a later
        // page can open with a child band whose data band is on the page before, and the first
        // items would not belong together.
        if (!c1.empty() && !m.empty() && pg == 0) {
            QCOMPARE(c1[0]->rect.top(), m[0]->rect.top() + 20);
            QCOMPARE(c1[0]->text, QStringLiteral("ID"));
            QCOMPARE(c1[1]->text, QStringLiteral("1"));
            // Items 0 and 1 are caption and value, item 2 is the line.
            QCOMPARE(pr.styles[size_t(c1[2]->style)].lineStyle, LineStyle::Solid);
            QCOMPARE(pr.styles[size_t(pr.itemsOf(pg, QStringLiteral("Child2"))[2]->style)].lineStyle,
                     LineStyle::Dot);
        }
    }
    // Counting the data bands over the pages shows that splitting a card does not print its start
    // twice.
    QCOMPARE(records, rows);
}

void TestReportLayout::pictures()
{
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    MemoryReportSource src;
    src.fields = {{QStringLiteral("PIC"), {}, FieldKind::Blob}};
    // One valid picture, one NULL and one blob that cannot be decoded; the last two must not stop
    // the report.
    src.rows = {{png}, {QVariant()}, {QByteArray("not an image")}};
    Report r;
    r.addDataSource(QStringLiteral("D"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 40);
    d.dataSet = QStringLiteral("D");
    d.addPicture(QStringLiteral("P"), {0, 0, 80, 40}, {}).dataField = QStringLiteral("PIC");
    const PreparedReport pr = Prepare(r);
    const auto items = pr.itemsOf(0, QStringLiteral("MasterData1"));
    QCOMPARE(items.size(), size_t(1)); // NULL and broken images print nothing
    // The prepared item keeps the picture at its own size. Scaling to the 80 x 40 box happens when
    // the page is drawn.
    QCOMPARE(items[0]->image.size(), QSize(8, 4));
    QImage out(int(pr.pages[0].sizePx.width()), int(pr.pages[0].sizePx.height()), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    DrawPage(painter, pr, 0, 1.0);
    painter.end();
    // Kept in proportion: 80 x 40 holds the 2:1 image exactly.
    QCOMPARE(QColor(out.pixel(int(MmToPx(10)) + 40, int(MmToPx(10)) + 20)), QColor(Qt::red));
}

// In these masks 0 forces a digit and # prints one only if needed, as 0.### shows with 2.5 and 3.
// Semicolons separate the sections for positive, negative and zero values.
void TestReportLayout::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped") << 1234567.891 << "#,##0.00"
                             << "1,234,567.89";
    QTest::newRow("plain") << 1234.5 << "0.00"
                           << "1234.50";
    QTest::newRow("optional decimals") << 2.5 << "0.###"
                                       << "2.5";
    QTest::newRow("no decimals left") << 3.0 << "0.###"
                                      << "3";
    QTest::newRow("leading zeros") << 7.0 << "000"
                                   << "007";
    QTest::newRow("negative") << -12.345 << "#,##0.00"
                              << "-12.35";
    // A value that rounds to zero must lose its sign as well, so no "-0.00" appears.
    QTest::newRow("negative rounds to zero") << -0.001 << "0.00"
                                             << "0.00";
    // The percent sign multiplies by 100 before rounding: 0.256 becomes 25.6%.
    QTest::newRow("percent") << 0.256 << "0.0%"
                             << "25.6%";
    QTest::newRow("prefix") << 5.0 << "$0.00"
                            << "$5.00";
    // The negative section brings its own brackets, so the minus sign is left out.
    QTest::newRow("sections") << -5.0 << "0.00;(0.00)"
                              << "(5.00)";
    QTest::newRow("zero section") << 0.0 << "0.00;(0.00);nil"
                                  << "nil";
    QTest::newRow("no leading zero") << 0.5 << "#.00"
                                     << ".50";
}

void TestReportLayout::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(value, mask), expected);
}

// Two notations are accepted. In the classic one mm is the month, unless it follows the hour, and
// nn is minutes; in the Qt form MM is the month and mm the minutes.
void TestReportLayout::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("classic with minutes") << "dd.mm.yyyy hh:nn"
                                          << "31.01.2024 13:45";
    QTest::newRow("m after hour is minutes") << "hh:mm:ss"
                                             << "13:45:07";
    QTest::newRow("Qt form") << "yyyy-MM-dd HH:mm"
                             << "2024-01-31 13:45";
    QTest::newRow("month name") << "d mmm yyyy"
                                << "31 Jan 2024";
}

void TestReportLayout::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // Month 1 and minute 45 differ, so mixing up the two meanings of mm shows in the text.
    const QDateTime dt(QDate(2024, 1, 31), QTime(13, 45, 7));
    QCOMPARE(FormatValue(dt, {FormatKind::DateTime, format}), expected);
}

void TestReportLayout::modelSource()
{
    QStandardItemModel m(2, 2);
    m.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    m.setData(m.index(0, 0), QStringLiteral("x"));
    m.setData(m.index(1, 0), QStringLiteral("y"));
    // The values are set as integers, not text: kind and alignment of the column are expected to
    // follow from them below.
    m.setData(m.index(0, 1), 3);
    m.setData(m.index(1, 1), 4);
    ModelReportSource s(&m);
    QCOMPARE(s.fieldCount(), 2);
    QCOMPARE(s.field(1).name, QStringLiteral("B"));
    QCOMPARE(s.field(1).kind, FieldKind::Integer);
    QCOMPARE(s.field(1).alignment, Qt::Alignment(Qt::AlignRight));
    // Field names are found regardless of case.
    QCOMPARE(s.fieldIndex(QStringLiteral("b")), 1);
    Report r;
    r.addDataSource(QStringLiteral("M"), &s);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 20);
    d.dataSet = QStringLiteral("M");
    d.addText(QStringLiteral("A"), {0, 0, 50, 20}, QStringLiteral("[A]"));
    Band &f = p.addBand(BandType::Footer, QStringLiteral("F"), 0, 20);
    f.addText(QStringLiteral("S"), {0, 0, 50, 20}, QStringLiteral("[SUM([B])]"));
    const PreparedReport pr = Prepare(r);
    // The column B is not printed, yet its sum is: the items are x, y and 3 + 4 = 7.
    QCOMPARE(pr.texts(0), QStringList({"x", "y", "7"}));
}

void TestReportLayout::gridSource()
{
    // A grid source that fetches on demand: the report reads every row, not the first fetch only.
    vgrid::MemoryDataSource g;
    std::vector<vgrid::GridField> fields(3);
    fields[0].name = QStringLiteral("ID");
    fields[0].kind = vgrid::FieldKind::Integer;
    fields[1].name = QStringLiteral("AMOUNT");
    fields[1].caption = QStringLiteral("Amount");
    fields[1].kind = vgrid::FieldKind::Number;
    fields[1].displayFormat = QStringLiteral("0.00");
    fields[2].name = QStringLiteral("SECRET");
    fields[2].visible = false;
    g.setFields(fields);
    g.setFetchSize(10);
    // The function stands for rows still waiting to be fetched. It fills one row on request, with
    // the amount as decimal text: row 0 gives "0.5", row 94 gives "94.5".
    g.setPendingRows(95, [](qint64 row, QVariant *out) {
        out[0] = row + 1;
        out[1] = QStringLiteral("%1.5").arg(row);
        out[2] = QStringLiteral("s");
    });
    // Only the first 10 of the 95 rows are present when the report source is created, so reading
    // no further would give a count of 10.
    g.fetchMore(10);
    GridReportSource s(&g);
    QCOMPARE(s.fieldCount(), 3);
    QCOMPARE(s.field(0).kind, FieldKind::Integer);
    QCOMPARE(s.field(1).kind, FieldKind::Float); // a NUMBER gets totals
    QCOMPARE(s.field(1).displayLabel(), QStringLiteral("Amount"));
    QCOMPARE(s.field(1).alignment, Qt::Alignment(Qt::AlignRight));
    QCOMPARE(s.field(1).displayFormat, QStringLiteral("0.00"));
    // A hidden grid column remains among the fields and is merely marked, which is why the field
    // count above is 3.
    QVERIFY(!s.field(2).visible);
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), &s);
    ReportPage &p = r.addPage();
    // The data band has no objects. It prints nothing but still passes through the records, so the
    // page holds just the two texts of the footer.
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 5);
    d.dataSet = QStringLiteral("DefaultDataSet");
    Band &f = p.addBand(BandType::Footer, QStringLiteral("F"), 0, 20);
    f.addText(QStringLiteral("C"), {0, 0, 50, 20}, QStringLiteral("[COUNT(MasterData1)]"));
    f.addText(QStringLiteral("S"), {50, 0, 100, 20}, QStringLiteral("[SUM([AMOUNT])]")).format = {
        FormatKind::Numeric, QStringLiteral("0.0")};
    const PreparedReport pr = Prepare(r);
    // 0.5 + 1.5 + ... + 94.5 = 95 * 47.5
    QCOMPARE(pr.texts(pr.pageCount() - 1), QStringList({"95", "4512.5"}));
}

// The tests measure text and draw on images, for which the macro supplies the application object.
// The .moc include below is required by the Q_OBJECT class in this .cpp file.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
