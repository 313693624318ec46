#include "grids/GridReport.h"

#include "platform/grid/GridDataSource.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSources.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace vreport;

TdlgGridReport *dlgGridReport = nullptr;

namespace {

const QString kDs = QString::fromLatin1(GridReportDataSet);

QString fieldExpression(const ReportField &f)
{
    return QStringLiteral("[") + kDs + QStringLiteral(".\"") + f.name + QStringLiteral("\"]");
}

HAlign alignOf(const ReportField &f)
{
    if (f.alignment & Qt::AlignRight)
        return HAlign::Right;
    if (f.alignment & Qt::AlignHCenter)
        return HAlign::Center;
    return HAlign::Left;
}

DisplayFormat formatOf(const ReportField &f, const QString &ADefaultDate)
{
    if (IsNumericKind(f.kind) && !f.displayFormat.isEmpty())
        return {FormatKind::Numeric, f.displayFormat};
    if (IsDateTimeKind(f.kind))
        return {FormatKind::DateTime, f.displayFormat.isEmpty() ? ADefaultDate : f.displayFormat};
    return {FormatKind::Text, QString()};
}

void cellStyle(ReportObject &o)
{
    o.gapX = 3;
    o.gapY = 2;
    o.frame.sides = FrameAll;
}

void plainStyle(ReportObject &o)
{
    o.gapX = 3;
    o.gapY = 2;
    o.frame.sides = FrameNone;
    o.fill = Qt::transparent;
    o.fontColor = Qt::black;
    o.stretchMode = StretchMode::MaxHeight;
}

ReportPage &newPage(Report &r, bool landscape, double binding, double other)
{
    ReportPage &p = r.addPage(QStringLiteral("Page%1").arg(r.pages.size() + 1));
    p.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The binding edge: the top in landscape, the left in portrait.
    p.margins = landscape ? QMarginsF(other, binding, other, other) : QMarginsF(binding, other, other, other);
    return p;
}

void titleBand(ReportPage &p, const QString &ATitle)
{
    Band &b = p.addBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0, 50);
    ReportObject &t = b.addText(QStringLiteral("Title"), {0, 0, p.printableWidthPx(), 30}, ATitle);
    t.hAlign = HAlign::Center;
    t.font.setBold(true);
    t.font.setPointSizeF(20);
}

std::vector<int> visibleFields(const ReportDataSource &s)
{
    std::vector<int> out;
    for (int i = 0; i < s.fieldCount(); ++i)
        if (s.field(i).visible)
            out.push_back(i);
    return out;
}

// A column as wide as its header and its values need, as a report writer sizes it: the label in
// the header's bold font and the text of the first rows in the value font, with the cell's gaps
// and frame. A field's display width counts characters of the grid, not of the page.
double contentWidth(const ReportDataSource &s, int field, const ReportField &f, double maxWidth)
{
    constexpr int kSampleRows = 200;
    ReportObject probe;
    QFont bold = probe.font;
    bold.setBold(true);
    double w = QFontMetricsF(bold).horizontalAdvance(f.displayLabel());
    const QFontMetricsF values(probe.font);
    const DisplayFormat format = formatOf(f, QString());
    const int rows = std::min(s.rowCount(), kSampleRows);
    for (int row = 0; row < rows && w < maxWidth; ++row)
        w = std::max(w, values.horizontalAdvance(FormatValue(s.value(row, field), format)));
    if (rows == 0) // nothing to measure yet: the grid's width, in characters of the value font
        w = std::max(w, values.averageCharWidth() * std::min(f.displayWidth, 20));
    return std::clamp(std::ceil(w) + 2 * 3 + 2, 25.0, std::max(25.0, maxWidth));
}

void buildTable(Report &r, const ReportDataSource &s, const TGridReportOptions &o)
{
    const double h = std::round(17.0 * o.HeaderLines);
    int pageNo = 0;
    Band *header = nullptr, *data = nullptr, *footer = nullptr;
    ReportPage *page = nullptr;
    double x = 0;
    auto startPage = [&](bool first) {
        ++pageNo;
        page = first ? &newPage(r, o.Landscape, 20, 10) : &newPage(r, o.Landscape, 50, 20);
        if (first)
            titleBand(*page, o.Title);
        const QString hn = QStringLiteral("ColumnHeader%1").arg(pageNo), dn = QStringLiteral("MasterData%1").arg(pageNo),
                      fn = QStringLiteral("Footer%1").arg(pageNo);
        page->addBand(BandType::ColumnHeader, hn, first ? 30 : 80, h);
        page->addBand(BandType::MasterData, dn, h + 100, 20);
        page->addBand(BandType::Footer, fn, h + 140, 20);
        // Taken after the last band is added: adding moves them.
        header = page->band(hn);
        data = page->band(dn);
        footer = page->band(fn);
        data->dataSet = kDs;
        data->stretch = true;
        x = 0;
    };
    startPage(true);
    // Widths from the content; the columns that do not fit continue on a page definition of their
    // own, and each definition's columns grow to fill its width.
    const std::vector<int> fields = visibleFields(s);
    std::vector<double> widths(fields.size());
    std::vector<int> pageOf(fields.size());
    {
        double first = page->printableWidthPx();
        Report probe; // the printable width of a continuation page
        const double next = newPage(probe, o.Landscape, 50, 20).printableWidthPx();
        int pg = 0;
        double used = 0;
        for (size_t k = 0; k < fields.size(); ++k) {
            const double avail = pg == 0 ? first : next;
            widths[k] = contentWidth(s, fields[k], s.field(fields[k]), avail);
            if (used > 0 && used + widths[k] > avail) {
                ++pg;
                used = 0;
                widths[k] = std::min(widths[k], next);
            }
            pageOf[k] = pg;
            used += widths[k];
        }
        for (int p = 0; p <= pg; ++p) {
            double total = 0;
            for (size_t k = 0; k < fields.size(); ++k)
                if (pageOf[k] == p)
                    total += widths[k];
            const double avail = p == 0 ? first : next;
            if (total > 0 && total < avail)
                for (size_t k = 0; k < fields.size(); ++k)
                    if (pageOf[k] == p)
                        widths[k] = std::floor(widths[k] * avail / total);
        }
    }
    for (size_t k = 0; k < fields.size(); ++k) {
        const int i = fields[k];
        const ReportField f = s.field(i);
        if (k > 0 && pageOf[k] != pageOf[k - 1])
            startPage(false);
        const double w = widths[k];
        ReportObject &hd = header->addText(QStringLiteral("Header%1").arg(i), {x, 0, w, h}, f.displayLabel());
        cellStyle(hd);
        hd.fill = QColor(Qt::darkBlue);
        hd.fontColor = Qt::white;
        hd.font.setBold(true);
        ReportObject &v = data->addText(QStringLiteral("Memo%1").arg(i), {x, 0, w, 20}, fieldExpression(f));
        cellStyle(v);
        v.dataSet = kDs;
        v.dataField = f.name;
        v.stretchMode = StretchMode::MaxHeight;
        v.hAlign = alignOf(f);
        v.format = formatOf(f, QString());
        if (o.Summaries && IsTotalKind(f.kind)) {
            ReportObject &t = footer->addText(QStringLiteral("Total%1").arg(i), {x, 0, w, 20},
                                              QStringLiteral("[SUM(<") + kDs + QStringLiteral(".\"") + f.name +
                                                  QStringLiteral("\">,") + data->name + QStringLiteral(")]"));
            cellStyle(t);
            t.font.setBold(true);
            t.hAlign = alignOf(f);
            if (IsNumericKind(f.kind) && !f.displayFormat.isEmpty())
                t.format = {FormatKind::Numeric, f.displayFormat};
        }
        x += w;
    }
}

void buildCard(Report &r, const ReportDataSource &s, const TGridReportOptions &o)
{
    r.twoPass = true;
    ReportPage &p = newPage(r, o.Landscape, 20, 10);
    const double width = p.printableWidthPx();
    titleBand(p, o.Title);
    p.addBand(BandType::ColumnHeader, QStringLiteral("ColumnHeader1"), 50, 20);
    Band *data = &p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 70, 20);
    data->dataSet = kDs;
    data->stretch = true;
    double y = 90;
    QString previous = data->name;
    int n = 0;
    auto chain = [&](const QString &AName) {
        if (Band *b = p.band(previous))
            b->child = AName;
        previous = AName;
    };
    for (const int i : visibleFields(s)) {
        const ReportField f = s.field(i);
        const QString name = QStringLiteral("Child%1").arg(++n);
        chain(name);
        Band &b = p.addBand(BandType::Child, name, y + 20, 20);
        b.stretch = true;
        ReportObject &l = b.addText(QStringLiteral("Label%1").arg(i), {0, 0, 200, 20}, f.displayLabel());
        plainStyle(l);
        ReportObject &v = b.addText(QStringLiteral("Memo%1").arg(i), {200, 0, width - 200, 20}, fieldExpression(f));
        plainStyle(v);
        v.dataSet = kDs;
        v.dataField = f.name;
        v.format = formatOf(f, QStringLiteral("dd.mm.yyyy hh:nn"));
        b.addLine(QStringLiteral("Line%1").arg(i), {0, 1.5, width, 0}, QColor(Qt::lightGray),
                  i == 0 ? LineStyle::Solid : LineStyle::Dot);
        y += 20;
    }
    const QString closing = QStringLiteral("Child%1").arg(++n);
    chain(closing);
    Band &c = p.addBand(BandType::Child, closing, y + 20, 40);
    c.addLine(QStringLiteral("LineEnd"), {0, 1.5, width, 0}, QColor(Qt::lightGray), LineStyle::Solid);
    y += 40;
    if (o.Summaries) {
        Band &pf = p.addBand(BandType::PageFooter, QStringLiteral("PageFooter1"), y + 20, 20);
        pf.stretch = true;
        ReportObject &t = pf.addText(QStringLiteral("PageNo"), {0, 0, width, 20},
                                     QStringLiteral("Page [<Page#>] of [TotalPages#]"));
        plainStyle(t);
        t.hAlign = HAlign::Right;
    }
}

void buildCross(Report &r, const ReportDataSource &s, const TGridReportOptions &o)
{
    if (s.fieldCount() < 3)
        throw EErrorMessage(QStringLiteral("A cross table needs a data set of at least three fields."));
    ReportPage &p = newPage(r, o.Landscape, 20, 10);
    titleBand(p, o.Title);
    ReportObject x;
    x.kind = ObjectKind::CrossTab;
    x.name = QStringLiteral("CrossTab1");
    x.geometry = {30, 150, 300, 100};
    x.cross.dataSet = kDs;
    x.cross.columnFields = {s.field(0).name};
    x.cross.rowFields = {s.field(1).name};
    x.cross.cellField = s.field(2).name;
    // Only numbers add up: the cells of any other value count their rows.
    if (!IsNumericKind(s.field(2).kind))
        x.cross.aggregate = Aggregate::Count;
    p.objects.push_back(x);
}

} // namespace

void BuildGridReport(Report &AReport, ReportDataSource &ASource, const TGridReportOptions &AOptions)
{
    AReport.clear();
    AReport.addDataSource(kDs, &ASource);
    switch (AOptions.Layout) {
    case TGridReportLayout::Table: buildTable(AReport, ASource, AOptions); break;
    case TGridReportLayout::Card: buildCard(AReport, ASource, AOptions); break;
    case TGridReportLayout::CrossTable: buildCross(AReport, ASource, AOptions); break;
    }
}

// ---- the dialog ------------------------------------------------------------------------------

TdlgGridReport::TdlgGridReport(QWidget *AParent) : TdlgAnyModal(AParent)
{
    setObjectName(QStringLiteral("dlgGridReport"));
    setWindowTitle(QStringLiteral("Report"));
    resize(476, 398);
    auto *form = new QFormLayout;
    edReportTitle = new QLineEdit;
    edReportTitle->setObjectName(QStringLiteral("edReportTitle"));
    form->addRow(QStringLiteral("Report Title"), edReportTitle);
    cmbOrientation = new QComboBox;
    cmbOrientation->setObjectName(QStringLiteral("cmbOrientation"));
    cmbOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    cmbOrientation->setCurrentIndex(1);
    form->addRow(QStringLiteral("Paper Orientation"), cmbOrientation);
    auto *rgLayout = new QGroupBox(QStringLiteral("Report layout"));
    rgLayout->setObjectName(QStringLiteral("rgLayout"));
    auto *rl = new QVBoxLayout(rgLayout);
    rbTable = new QRadioButton(QStringLiteral("Table"));
    rbCard = new QRadioButton(QStringLiteral("Card"));
    rbCrossTable = new QRadioButton(QStringLiteral("Cross table"));
    for (QRadioButton *b : {rbTable, rbCard, rbCrossTable})
        rl->addWidget(b);
    rbTable->setChecked(true);
    form->addRow(rgLayout);
    edHeaderLines = new QSpinBox;
    edHeaderLines->setObjectName(QStringLiteral("edHeaderLines"));
    edHeaderLines->setRange(1, 10);
    form->addRow(QStringLiteral("Number of Lines in Column Header"), edHeaderLines);
    cbDesigner = new QCheckBox(QStringLiteral("Show Report Designer"));
    cbDesigner->setObjectName(QStringLiteral("cbDesigner"));
    form->addRow(cbDesigner);
    cbCreateSummaries = new QCheckBox(QStringLiteral("Footer with Totals"));
    cbCreateSummaries->setObjectName(QStringLiteral("cbCreateSummaries"));
    form->addRow(cbCreateSummaries);
    ClientArea()->setLayout(form);
}

TdlgGridReport::~TdlgGridReport() = default;

void TdlgGridReport::showEvent(QShowEvent *AEvent)
{
    TdlgAnyModal::showEvent(AEvent);
    edReportTitle->setFocus(Qt::OtherFocusReason);
    edReportTitle->selectAll();
}

TGridReportOptions TdlgGridReport::Options() const
{
    TGridReportOptions o;
    o.Title = edReportTitle->text();
    o.Landscape = cmbOrientation->currentIndex() == 1;
    o.Layout = rbCard->isChecked() ? TGridReportLayout::Card
        : rbCrossTable->isChecked() ? TGridReportLayout::CrossTable
                                    : TGridReportLayout::Table;
    o.HeaderLines = edHeaderLines->value();
    o.Summaries = cbCreateSummaries->isChecked();
    return o;
}

void TdlgGridReport::ShowToDataset(vgrid::GridDataSource *ADataset, int AHeaderLines, const QString &AHeader)
{
    edReportTitle->setText(AHeader);
    edHeaderLines->setValue(AHeaderLines);
    edReportTitle->setFocus();
    edReportTitle->selectAll();
    if (ExecDialog(*this) != QDialog::Accepted)
        Abort();
    std::unique_ptr<QDialog> shown;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        FSource = std::make_unique<GridReportSource>(ADataset);
        frxReport.clear();
        BuildGridReport(frxReport, *FSource, Options());
        try {
            if (cbDesigner->isChecked()) {
                shown = std::make_unique<ReportDesigner>(frxReport, this);
                shown->setObjectName(QStringLiteral("dlgReportDesigner"));
            } else {
                auto preview = std::make_unique<ReportPreview>(frxReport, this);
                preview->setObjectName(QStringLiteral("dlgReportPreview"));
                preview->setWindowTitle(QStringLiteral("Preview - ") + edReportTitle->text());
                shown = std::move(preview);
            }
        } catch (const ReportError &e) {
            throw EErrorMessage(e.message());
        }
    }
    try {
        ExecDialog(*shown);
    } catch (const ReportError &e) {
        throw EErrorMessage(e.message());
    }
}

TdlgGridReport *EnsureDlgGridReport()
{
    if (!dlgGridReport)
        dlgGridReport = new TdlgGridReport(QApplication::activeWindow());
    return dlgGridReport;
}

void FreeDlgGridReport()
{
    delete std::exchange(dlgGridReport, nullptr);
}
