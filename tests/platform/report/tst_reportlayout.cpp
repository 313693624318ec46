// Report definitions laid out: page counts, object positions, aggregates, page-number macros,
// zero rows, extra page definitions for wide tables, stretching bands and cross-table totals.
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSources.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace vreport;

namespace {

// A4 portrait, margins 10 mm: the printable height in screen units.
const double kPrintable = MmToPx(297 - 20);

MemoryReportSource numbers(int rows)
{
    MemoryReportSource s;
    s.fields = {{QStringLiteral("ID"), QStringLiteral("Id"), FieldKind::Integer, Qt::AlignRight},
                {QStringLiteral("NAME"), QStringLiteral("Name"), FieldKind::Text},
                {QStringLiteral("SAL"), QStringLiteral("Salary"), FieldKind::Float, Qt::AlignRight, QStringLiteral("0.00")}};
    for (int r = 0; r < rows; ++r)
        s.rows.push_back({r + 1, QStringLiteral("name %1").arg(r + 1), (r + 1) * 1.5});
    return s;
}

// A table: title 50, column header 20, data rows 20, optional footer 20 and page footer 20.
Report tableReport(ReportDataSource *src, bool footer, bool pageFooter)
{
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
    d.addText(QStringLiteral("V1"), {0, 0, 60, 20}, QStringLiteral("[DefaultDataSet.\"ID\"]"));
    d.addText(QStringLiteral("V2"), {60, 0, 200, 20}, QStringLiteral("[NAME]"));
    if (footer) {
        Band &f = p.addBand(BandType::Footer, QStringLiteral("Footer1"), 157, 20);
        f.addText(QStringLiteral("T1"), {0, 0, 60, 20}, QStringLiteral("[SUM(<DefaultDataSet.\"ID\">,MasterData1)]"));
    }
    if (pageFooter) {
        Band &pf = p.addBand(BandType::PageFooter, QStringLiteral("PageFooter1"), 200, 20);
        pf.addText(QStringLiteral("P"), {0, 0, 300, 20}, QStringLiteral("Page [<Page#>] of [TotalPages#]"));
    }
    return r;
}

int rowsOn(const PreparedReport &pr, int page)
{
    int n = 0;
    for (const auto *it : pr.itemsOf(page, QStringLiteral("MasterData1")))
        if (pr.styles[size_t(it->style)].name == QLatin1String("V1"))
            ++n;
    return n;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT
private slots:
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
    void errors_data();
    void errors();
    void numberFormats_data();
    void numberFormats();
    void dateFormats_data();
    void dateFormats();
    void modelSource();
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
    QTest::newRow("third page") << first + next + 1 << false << false << 3 << first;
    QTest::newRow("page footer takes room") << firstPf + 1 << false << true << 2 << firstPf;
    QTest::newRow("page footer, three pages") << firstPf + nextPf + 1 << false << true << 3 << firstPf;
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
    int total = 0;
    for (int p = 0; p < pr.pageCount(); ++p)
        total += rowsOn(pr, p);
    QCOMPARE(total, rows);
    // The column header repeats on every page, the title only on the first.
    for (int p = 0; p < pr.pageCount(); ++p) {
        QCOMPARE(int(pr.itemsOf(p, QStringLiteral("Header1")).size()), 2);
        QCOMPARE(int(pr.itemsOf(p, QStringLiteral("ReportTitle1")).size()), p == 0 ? 1 : 0);
    }
}

void TestReportLayout::positions()
{
    MemoryReportSource src = numbers(200);
    const PreparedReport pr = Prepare(tableReport(&src, false, false));
    const double left = MmToPx(10), top = MmToPx(10);
    // Page 1: title at the top margin, header below it, first row at 70.
    const auto title = pr.itemsOf(0, QStringLiteral("ReportTitle1"));
    QCOMPARE(title.size(), size_t(1));
    QCOMPARE(title[0]->rect, QRectF(left, top, MmToPx(190), 30));
    const auto rows = pr.itemsOf(0, QStringLiteral("MasterData1"));
    QCOMPARE(rows[0]->rect, QRectF(left, top + 70, 60, 20));
    QCOMPARE(rows[0]->text, QStringLiteral("1"));
    QCOMPARE(rows[1]->rect, QRectF(left + 60, top + 70, 200, 20));
    QCOMPARE(rows[1]->text, QStringLiteral("name 1"));
    QCOMPARE(rows[2]->rect.top(), top + 90);
    // Page 2: header at the top, rows right below it, continuing the numbering.
    const auto header2 = pr.itemsOf(1, QStringLiteral("Header1"));
    QCOMPARE(header2[0]->rect.top(), top);
    const auto rows2 = pr.itemsOf(1, QStringLiteral("MasterData1"));
    QCOMPARE(rows2[0]->rect.top(), top + 20);
    QCOMPARE(rows2[0]->text, QString::number(rowsOn(pr, 0) + 1));
    QCOMPARE(rows2[0]->value, QVariant(rowsOn(pr, 0) + 1));
    QCOMPARE(pr.pages[0].sizePx, QSizeF(MmToPx(210), MmToPx(297)));
}

void TestReportLayout::pageMacros()
{
    MemoryReportSource src = numbers(150);
    const PreparedReport pr = Prepare(tableReport(&src, false, true));
    QVERIFY(pr.pageCount() >= 3);
    for (int p = 0; p < pr.pageCount(); ++p) {
        const auto pf = pr.itemsOf(p, QStringLiteral("PageFooter1"));
        QCOMPARE(pf.size(), size_t(1));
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
    QTest::newRow("sum, long form") << "Footer" << "[SUM(<DefaultDataSet.\"V\">,MasterData1)]" << "" << "15.5";
    QTest::newRow("sum, short form") << "Footer" << "Total: [SUM([V])]" << "" << "Total: 15.5";
    QTest::newRow("sum formatted") << "Footer" << "[SUM([V])]" << "#,##0.00" << "15.50";
    QTest::newRow("count of field") << "Footer" << "[COUNT([V])]" << "" << "4";
    QTest::newRow("count of band") << "Footer" << "[COUNT(MasterData1)]" << "" << "5";
    QTest::newRow("min") << "Footer" << "[MIN([V])]" << "" << "-4";
    QTest::newRow("max") << "Footer" << "[MAX(V)]" << "" << "10";
    QTest::newRow("avg") << "Footer" << "[AVG([V])]" << "" << "3.875";
    QTest::newRow("integers stay exact") << "Footer" << "[SUM([I])]" << "" << "9007199254740993";
    QTest::newRow("in the summary") << "ReportSummary" << "[SUM([V])]" << "" << "15.5";
    QTest::newRow("last row in the footer") << "Footer" << "[K]" << "" << "e";
}

void TestReportLayout::aggregates()
{
    QFETCH(QString, band);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    MemoryReportSource src;
    src.fields = {{QStringLiteral("V"), {}, FieldKind::Float}, {QStringLiteral("I"), {}, FieldKind::LargeInt},
                  {QStringLiteral("K"), {}, FieldKind::Text}};
    src.rows = {{10.0, qint64(9007199254740991LL), QStringLiteral("a")},
                {QVariant(), qint64(1), QStringLiteral("b")},
                {2.5, qint64(1), QStringLiteral("c")},
                {-4.0, QVariant(), QStringLiteral("d")},
                {7, qint64(0), QStringLiteral("e")}};
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    d.addText(QStringLiteral("V"), {0, 0, 100, 20}, QStringLiteral("[V]"));
    Band &f = p.addBand(band == QLatin1String("Footer") ? BandType::Footer : BandType::ReportSummary, band, 0, 20);
    ReportObject &o = f.addText(QStringLiteral("T"), {0, 0, 200, 20}, text);
    if (!format.isEmpty())
        o.format = {FormatKind::Numeric, format};
    const PreparedReport pr = Prepare(r);
    QCOMPARE(pr.pageCount(), 1);
    const auto items = pr.itemsOf(0, band);
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(items[0]->text, expected);
}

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
    const int firstDef = int((kPrintable - 20 - 70) / 20) >= 120 ? 1 : 2 + (120 - int((kPrintable - 20 - 70) / 20) > int((kPrintable - 40) / 20) ? 1 : 0);
    const int secondDefRows = int((MmToPx(297 - 40) - 20 - 20) / 20);
    const int secondDef = (120 + secondDefRows - 1) / secondDefRows;
    QCOMPARE(pr.pageCount(), firstDef + secondDef);
    const int start = firstDef;
    QCOMPARE(pr.pages[size_t(start)].pageDef, 1);
    QVERIFY(pr.itemsOf(start, QStringLiteral("ReportTitle1")).empty());
    const auto rows = pr.itemsOf(start, QStringLiteral("MasterData2"));
    QCOMPARE(rows[0]->text, QStringLiteral("1.50"));
    QCOMPARE(rows[0]->rect.topLeft(), QPointF(MmToPx(20), MmToPx(20) + 20));
    const auto last = pr.itemsOf(pr.pageCount() - 1, QStringLiteral("MasterData2"));
    QCOMPARE(last.back()->text, QStringLiteral("180.00"));
    QCOMPARE(pr.itemsOf(pr.pageCount() - 1, QStringLiteral("PageFooter2"))[0]->text,
             QStringLiteral("%1/%1").arg(pr.pageCount()));
}

void TestReportLayout::stretchGrowsBand()
{
    MemoryReportSource src;
    src.fields = {{QStringLiteral("T"), {}, FieldKind::Memo}, {QStringLiteral("N"), {}, FieldKind::Integer}};
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    src.rows = {{QStringLiteral("short"), 1}, {longText, 2}, {QStringLiteral("a\nb\nc"), 3}, {QStringLiteral("x"), 4}};
    Report r;
    r.addDataSource(QStringLiteral("D"), &src);
    ReportPage &p = r.addPage();
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 0, 20);
    d.dataSet = QStringLiteral("D");
    d.stretch = true;
    ReportObject &t = d.addText(QStringLiteral("T"), {0, 0, 150, 20}, QStringLiteral("[T]"));
    t.stretchMode = StretchMode::MaxHeight;
    ReportObject &n = d.addText(QStringLiteral("N"), {150, 0, 50, 20}, QStringLiteral("[N]"));
    n.stretchMode = StretchMode::MaxHeight;
    const PreparedReport pr = Prepare(r);
    const auto items = pr.itemsOf(0, QStringLiteral("MasterData1"));
    QCOMPARE(items.size(), size_t(8));
    QCOMPARE(items[0]->rect.height(), 20.0);          // one short line fits the design height
    QVERIFY(items[2]->rect.height() > 60);            // many wrapped lines
    QCOMPARE(items[3]->rect.height(), items[2]->rect.height()); // stretched to the tallest
    QVERIFY(items[4]->rect.height() > 40);            // three lines
    QCOMPARE(items[4]->rect.top(), items[2]->rect.bottom()); // the next row starts below
    QCOMPARE(items[6]->rect.top(), items[4]->rect.bottom());
}

void TestReportLayout::crossTableTotals()
{
    MemoryReportSource src;
    src.fields = {{QStringLiteral("DEPT")}, {QStringLiteral("JOB")}, {QStringLiteral("SAL"), {}, FieldKind::Integer}};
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
    p.objects.push_back(x);
    const PreparedReport pr = Prepare(r);
    QCOMPARE(pr.pageCount(), 1);
    // Rows: header, ANALYST, CLERK, MANAGER, Total; columns: JOB, ACCOUNTING, RESEARCH, SALES, Total.
    const auto cells = pr.itemsOf(0, QStringLiteral("Cross1"));
    QCOMPARE(cells.size(), size_t(5 * 5));
    QStringList grid;
    for (int row = 0; row < 5; ++row) {
        QStringList line;
        for (int col = 0; col < 5; ++col)
            line << cells[size_t(row * 5 + col)]->text;
        grid << line.join(QLatin1Char('|'));
    }
    QCOMPARE(grid, QStringList({"JOB|ACCOUNTING|RESEARCH|SALES|Total", "ANALYST||7||7", "CLERK|50||120|170",
                                "MANAGER|||300|300", "Total|50|7|420|477"}));
    QCOMPARE(cells[0]->rect.topLeft(), QPointF(MmToPx(10) + 30, MmToPx(10) + 150));
}

void TestReportLayout::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown field") << "[NOPE]" << "Unknown field \"NOPE\"";
    QTest::newRow("unknown data set") << "[Other.\"ID\"]" << "Unknown data set \"Other\"";
    QTest::newRow("unknown function") << "[FOO([ID])]" << "Unknown function";
    QTest::newRow("unknown band") << "[SUM([ID], Nowhere)]" << "Unknown data band \"Nowhere\"";
}

void TestReportLayout::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    MemoryReportSource src = numbers(3);
    Report r = tableReport(&src, false, false);
    r.pages[0].bands[2].objects[0].text = text;
    try {
        Prepare(r);
        QFAIL("no error");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestReportLayout::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("plain") << 1234.5 << "0.00" << "1234.50";
    QTest::newRow("optional decimals") << 2.5 << "0.###" << "2.5";
    QTest::newRow("no decimals left") << 3.0 << "0.###" << "3";
    QTest::newRow("leading zeros") << 7.0 << "000" << "007";
    QTest::newRow("negative") << -12.345 << "#,##0.00" << "-12.35";
    QTest::newRow("negative rounds to zero") << -0.001 << "0.00" << "0.00";
    QTest::newRow("percent") << 0.256 << "0.0%" << "25.6%";
    QTest::newRow("prefix") << 5.0 << "$0.00" << "$5.00";
    QTest::newRow("sections") << -5.0 << "0.00;(0.00)" << "(5.00)";
    QTest::newRow("zero section") << 0.0 << "0.00;(0.00);nil" << "nil";
    QTest::newRow("no leading zero") << 0.5 << "#.00" << ".50";
}

void TestReportLayout::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(value, mask), expected);
}

void TestReportLayout::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("classic with minutes") << "dd.mm.yyyy hh:nn" << "31.01.2024 13:45";
    QTest::newRow("m after hour is minutes") << "hh:mm:ss" << "13:45:07";
    QTest::newRow("Qt form") << "yyyy-MM-dd HH:mm" << "2024-01-31 13:45";
    QTest::newRow("month name") << "d mmm yyyy" << "31 Jan 2024";
}

void TestReportLayout::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    const QDateTime dt(QDate(2024, 1, 31), QTime(13, 45, 7));
    QCOMPARE(FormatValue(dt, {FormatKind::DateTime, format}), expected);
}

void TestReportLayout::modelSource()
{
    QStandardItemModel m(2, 2);
    m.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    m.setData(m.index(0, 0), QStringLiteral("x"));
    m.setData(m.index(1, 0), QStringLiteral("y"));
    m.setData(m.index(0, 1), 3);
    m.setData(m.index(1, 1), 4);
    ModelReportSource s(&m);
    QCOMPARE(s.fieldCount(), 2);
    QCOMPARE(s.field(1).name, QStringLiteral("B"));
    QCOMPARE(s.field(1).kind, FieldKind::Integer);
    QCOMPARE(s.field(1).alignment, Qt::Alignment(Qt::AlignRight));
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
    QCOMPARE(pr.texts(0), QStringList({"x", "y", "7"}));
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
