// The renderer: Prepare() runs a report definition over its data once and lays out every printed
// page (all texts evaluated, stretching and page breaks done, the page count known, so
// [TOTALPAGES] prints right on every page); DrawPage() then paints one prepared page on any
// QPainter (screen, printer, PDF, image) without laying anything out again.
#pragma once
#include "platform/report/ReportModel.h"

#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace vreport {

// One thing printed on a page, in screen units on the whole sheet (margins included).
struct PreparedItem
{
    ObjectKind kind = ObjectKind::Text; // Text, Line, Rect or Picture (cross tables become texts)
    QRectF rect;
    QString text;   // Text: what prints
    QVariant value; // Text that is exactly one field or aggregate: its value (exports keep numbers)
    int style = -1; // index into PreparedReport::styles: font, frame, fill, alignment, line, picture
    QImage image;   // Picture bound to a field: the row's image (else the style's picture prints)
    QString band;   // the band it came from ("" for page objects, "CrossTab1" for cross-table cells)
};

struct PreparedPage
{
    int pageDef = 0;    // index into Report::pages
    QPageLayout layout; // paper and orientation (full page, no margins: items carry them)
    QSizeF sizePx;      // whole sheet
    std::vector<PreparedItem> items;
};

class PreparedReport
{
public:
    std::vector<PreparedPage> pages;
    std::vector<ReportObject> styles;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page in print order (tests, find).
    QStringList texts(int page) const;
    // Items of a page that came from the named band (tests).
    std::vector<const PreparedItem *> itemsOf(int page, const QString &band) const;
};

// Lays out the report. Throws ReportError for a definition it cannot run (unknown data set or
// field, a cross table naming fields the data set lacks, a band taller than the page).
PreparedReport Prepare(const Report &report);

// Paints a prepared page with its top left at the painter's origin; `scale` maps screen units to
// the painter's units (device dpi / 96 for a device at its own resolution).
void DrawPage(QPainter &painter, const PreparedReport &report, int page, double scale);

// Paints pages first..last (0-based, inclusive; -1 for the end) on a printer or PDF writer, each
// with its own paper and orientation. Returns the number of pages painted.
int PrintPages(QPagedPaintDevice *device, const PreparedReport &report, int first = 0, int last = -1);

} // namespace vreport
