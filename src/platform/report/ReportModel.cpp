/*
 * Builds and searches the in-memory definition of a report: field kinds, objects in bands, bands
 * on pages, and the size arithmetic of the sheet. The add functions append a new element to a
 * vector and return a reference for the caller to finish. Lookups scan in order, take the first
 * match and give null or -1 when there is none; object and band names must match exactly, data
 * source names without regard to case. Sizes start in millimetres in paperSizeMm, and the pixel
 * functions derive from it.
 */
#include "platform/report/ReportModel.h"

namespace vreport {

bool IsTotalKind(FieldKind k)
{
    // Bcd is left out, so a Bcd field is numeric for IsNumericKind but gets no total.
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::LargeInt ||
           k == FieldKind::Float || k == FieldKind::Currency;
}

bool IsNumericKind(FieldKind k)
{
    return IsTotalKind(k) || k == FieldKind::Bcd;
}

bool IsDateTimeKind(FieldKind k)
{
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime;
}

ReportDataSource::~ReportDataSource() = default;

int ReportDataSource::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    // The exact pass covers all fields before the loose one starts: with fields "id" and "ID", a
    // search for "ID" finds the second, while "Id" finds the first.
    for (int i = 0; i < n; ++i)
        if (field(i).name == name)
            return i;
    for (int i = 0; i < n; ++i)
        if (field(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

static ReportObject &addObject(std::vector<ReportObject> &list, ObjectKind kind, const QString &name,
                               const QRectF &g)
{
    ReportObject o;
    o.kind = kind;
    o.name = name;
    o.geometry = g;
    // The vector may reallocate here, which ends the references returned by earlier adds to the
    // same list.
    list.push_back(std::move(o));
    return list.back();
}

ReportObject &Band::addText(const QString &name, const QRectF &geometry, const QString &text)
{
    ReportObject &o = addObject(objects, ObjectKind::Text, name, geometry);
    o.text = text;
    return o;
}

ReportObject &Band::addLine(const QString &name, const QRectF &geometry, const QColor &color, LineStyle style)
{
    ReportObject &o = addObject(objects, ObjectKind::Line, name, geometry);
    o.lineColor = color;
    o.lineStyle = style;
    return o;
}

ReportObject &Band::addRect(const QString &name, const QRectF &geometry)
{
    ReportObject &o = addObject(objects, ObjectKind::Rect, name, geometry);
    // A rectangle takes its outline from `frame`, and a default frame has no sides.
    o.frame.sides = FrameAll;
    return o;
}

ReportObject &Band::addPicture(const QString &name, const QRectF &geometry, const QImage &image)
{
    ReportObject &o = addObject(objects, ObjectKind::Picture, name, geometry);
    o.picture = image;
    return o;
}

ReportObject *Band::object(const QString &n)
{
    for (auto &o : objects)
        if (o.name == n)
            return &o;
    return nullptr;
}

Band &ReportPage::addBand(BandType type, const QString &n, double top, double height)
{
    Band b;
    b.type = type;
    b.name = n;
    b.top = top;
    b.height = height;
    bands.push_back(std::move(b));
    return bands.back();
}

Band *ReportPage::band(const QString &n)
{
    for (auto &b : bands)
        if (b.name == n)
            return &b;
    return nullptr;
}

const Band *ReportPage::band(const QString &n) const
{
    // The search changes nothing, so both overloads can share it; the caller gets a const result
    // again.
    return const_cast<ReportPage *>(this)->band(n);
}

Band *ReportPage::firstBand(BandType type)
{
    for (auto &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const Band *ReportPage::firstBand(BandType type) const
{
    return const_cast<ReportPage *>(this)->firstBand(type);
}

QSizeF ReportPage::paperSizeMm() const
{
    QSizeF s = paper == QPageSize::Custom ? customSizeMm : QPageSize(paper).size(QPageSize::Millimeter);
    // Brought to portrait first, so a custom size may be given either way round: 300 x 200 becomes
    // 200 x 300, and Landscape turns it back to 300 x 200.
    if (s.width() > s.height())
        s.transpose();
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QSizeF ReportPage::pageSizePx() const
{
    const QSizeF mm = paperSizeMm();
    return {MmToPx(mm.width()), MmToPx(mm.height())};
}

double ReportPage::printableWidthPx() const
{
    // Portrait A4 with 10 mm margins gives 210 - 10 - 10 = 190 mm, about 718 screen units.
    return MmToPx(paperSizeMm().width() - margins.left() - margins.right());
}

double ReportPage::printableHeightPx() const
{
    return MmToPx(paperSizeMm().height() - margins.top() - margins.bottom());
}

QPageLayout ReportPage::pageLayout() const
{
    QPageSize size =
        paper == QPageSize::Custom ? QPageSize(customSizeMm, QPageSize::Millimeter) : QPageSize(paper);
    // Covers the whole sheet with zero margins; the page's own margins are not carried, and
    // setPageLayout relies on this form.
    QPageLayout l(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

void ReportPage::setPageLayout(const QPageLayout &layout)
{
    const QPageSize size = layout.pageSize();
    paper = size.id();
    if (paper == QPageSize::Custom)
        customSizeMm = size.size(QPageSize::Millimeter);
    orientation = layout.orientation();
    // A full page layout with zero margins, as pageLayout() returns it, says nothing about
    // margins, so the page keeps its own. Any other layout replaces them, even with zeros.
    if (layout.mode() != QPageLayout::FullPageMode || !layout.margins(QPageLayout::Millimeter).isNull())
        margins = layout.margins(QPageLayout::Millimeter);
}

ReportPage &Report::addPage(const QString &n)
{
    ReportPage p;
    p.name = n.isEmpty() ? QStringLiteral("Page%1").arg(pages.size() + 1) : n;
    pages.push_back(std::move(p));
    return pages.back();
}

void Report::clear()
{
    pages.clear();
    // Sources are not owned: the pointers are dropped and nothing is deleted.
    m_sources.clear();
}

void Report::addDataSource(const QString &n, ReportDataSource *source)
{
    for (auto &s : m_sources)
        if (s.first.compare(n, Qt::CaseInsensitive) == 0) {
            // A name already known keeps its place and its first spelling; just the pointer is
            // replaced.
            s.second = source;
            return;
        }
    m_sources.emplace_back(n, source);
}

ReportDataSource *Report::dataSource(const QString &n) const
{
    for (const auto &s : m_sources)
        if (s.first.compare(n, Qt::CaseInsensitive) == 0)
            return s.second;
    return nullptr;
}

QStringList Report::dataSourceNames() const
{
    QStringList l;
    for (const auto &s : m_sources)
        l << s.first;
    return l;
}

} // namespace vreport
