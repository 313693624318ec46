// report.pages_per_s: a 1,000-page "Table" report (title, column header, a stretching data band
// of eight columns, totals in the footer, page numbers) laid out and written to PDF.
#include "platform/report/ReportExport.h"
#include "platform/report/ReportSources.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace vreport;

namespace {

constexpr int kColumns = 8;

Report tableReport(ReportDataSource *src)
{
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), src);
    ReportPage &p = r.addPage();
    p.orientation = QPageLayout::Landscape;
    p.margins = {10, 20, 10, 10};
    Band &t = p.addBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0, 50);
    ReportObject &title =
        t.addText(QStringLiteral("Title"), {0, 0, p.printableWidthPx(), 30}, QStringLiteral("DEMO.BENCH"));
    title.font.setBold(true);
    title.font.setPointSizeF(20);
    title.hAlign = HAlign::Center;
    Band &h = p.addBand(BandType::ColumnHeader, QStringLiteral("Header1"), 30, 17);
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 117, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    d.stretch = true;
    Band &f = p.addBand(BandType::Footer, QStringLiteral("Footer1"), 157, 20);
    Band &pf = p.addBand(BandType::PageFooter, QStringLiteral("PageFooter1"), 200, 20);
    pf.addText(QStringLiteral("Pages"), {0, 0, p.printableWidthPx(), 20},
               QStringLiteral("Page [PAGE#] of [TOTALPAGES]"))
        .hAlign = HAlign::Right;
    double x = 0;
    for (int c = 0; c < kColumns; ++c) {
        const ReportField fld = src->field(c);
        const double w = 120;
        ReportObject &ho = h.addText(QStringLiteral("H%1").arg(c), {x, 0, w, 17}, fld.displayLabel());
        ho.frame.sides = FrameAll;
        ho.fill = QColor(Qt::darkBlue);
        ho.fontColor = Qt::white;
        ho.font.setBold(true);
        ho.gapX = 3;
        ho.gapY = 2;
        ReportObject &v = d.addText(QStringLiteral("V%1").arg(c), {x, 0, w, 20},
                                    QStringLiteral("[DefaultDataSet.\"%1\"]").arg(fld.name));
        v.frame.sides = FrameAll;
        v.stretchMode = StretchMode::MaxHeight;
        v.gapX = 3;
        v.gapY = 2;
        v.hAlign = fld.alignment & Qt::AlignRight ? HAlign::Right : HAlign::Left;
        if (IsTotalKind(fld.kind)) {
            v.format = {FormatKind::Numeric, QStringLiteral("#,##0.00")};
            ReportObject &s =
                f.addText(QStringLiteral("S%1").arg(c), {x, 0, w, 20},
                          QStringLiteral("[SUM(<DefaultDataSet.\"%1\">,MasterData1)]").arg(fld.name));
            s.format = v.format;
            s.frame.sides = FrameAll;
            s.font.setBold(true);
            s.hAlign = HAlign::Right;
        }
        x += w;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MemoryReportSource src;
    for (int c = 0; c < kColumns; ++c)
        src.fields.push_back(
            c % 2 ? ReportField(QStringLiteral("AMOUNT_%1").arg(c), {}, FieldKind::Float, Qt::AlignRight)
                  : ReportField(QStringLiteral("NAME_%1").arg(c)));
    // Rows for exactly 1,000 pages: fewer on the first page (the title) than on the others.
    Report probe = tableReport(&src);
    const double body = probe.pages[0].printableHeightPx() - 20 - 17;
    const int first = int((body - 50) / 20), next = int(body / 20);
    const int rows = first + 999 * next - 1; // the footer takes the last row's room
    src.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> v;
        for (int c = 0; c < kColumns; ++c)
            v.push_back(c % 2 ? QVariant(r * 1.25 + c)
                              : QVariant(QStringLiteral("row %1 text %2").arg(r).arg(c)));
        src.rows.push_back(std::move(v));
    }
    QTemporaryDir dir;
    int pages = 0;
    const double secs = vornbench::bestSeconds(2, [&] {
        Report r = tableReport(&src);
        const PreparedReport pr = Prepare(r);
        pages = pr.pageCount();
        ExportOptions o;
        o.overwrite = true;
        Export(pr, ExportFormat::Pdf, dir.filePath(QStringLiteral("bench.pdf")), o);
    });
    if (pages != 1000)
        qWarning("bench: the report has %d pages instead of 1000", pages);
    vornbench::report(QStringLiteral("report.pages_per_s"), pages / secs, QStringLiteral("1/s"),
                      vornbench::Op::GreaterEqual, 100);
    return vornbench::exitCode();
}
