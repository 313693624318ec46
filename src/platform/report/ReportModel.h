// The banded report model: a report is a list of page definitions, each with its paper, margins,
// bands and objects; the renderer (ReportRenderer.h) runs every page definition over all rows of
// its data band and lays out the printed pages once, then draws them on any QPainter.
//
// Using it (the grid report dialog, tests, benchmarks):
//
//   vreport::Report r;
//   r.addDataSource("DefaultDataSet", &source);        // a ReportDataSource, not owned
//   vreport::ReportPage &p = r.addPage();              // A4, portrait, margins 10 mm
//   p.orientation = QPageLayout::Landscape;
//   p.margins = {10, 20, 10, 10};                      // mm: left, top, right, bottom
//   vreport::Band &title = p.addBand(vreport::BandType::ReportTitle, "ReportTitle1", 0, 50);
//   vreport::ReportObject &t = title.addText("Title", {0, 0, p.printableWidthPx(), 30}, "Emp");
//   t.font.setBold(true); t.font.setPointSizeF(20); t.hAlign = vreport::HAlign::Center;
//   vreport::Band &data = p.addBand(vreport::BandType::MasterData, "MasterData1", 117, 20);
//   data.dataSet = "DefaultDataSet"; data.stretch = true;
//   vreport::ReportObject &v = data.addText("Memo1", {38, 0, 70, 20}, "[DefaultDataSet.\"SAL\"]");
//   v.stretchMode = vreport::StretchMode::MaxHeight; v.format = {vreport::FormatKind::Numeric, "#,##0.00"};
//   footer band:  "[SUM(<DefaultDataSet.\"SAL\">,MasterData1)]"
//
// The add* functions return references into vectors: a reference holds until the next add to the
// same list (set an object's properties before adding the next one).
//
// Units: object and band geometry is in screen units (pixels at 96 per inch, MmToPx converts);
// paper size and margins are in millimetres. An object's geometry is relative to its band (to the
// printable area's top left for objects placed on the page itself, such as a cross table).
//
// Expressions: a text object's text is printed as it stands except for bracketed parts, which are
// evaluated against the current row (see ReportExpr.h for the full list):
//   [FIELD] [DataSet."FIELD"] [<DataSet."FIELD">]       a field of the current row, formatted
//   [SUM([X])] [SUM(<DataSet."X">,MasterData1)]         aggregates SUM COUNT MIN MAX AVG
//   [PAGE#] [<Page#>] [TOTALPAGES] [TotalPages#]        page number and page count (two passes)
//   [DATE] [TIME] [LINE#]                               print date, time, row number in the band
// A text object whose `expressions` is off prints its text as it stands (labels and titles taken
// from the database or the user, where a bracket is just a bracket).
// A text object with an empty text that is bound (dataSet/dataField set) prints that field.
//
// Bands print in this order on each page definition: ReportTitle once before the first page
// header, then per printed page PageHeader and ColumnHeader (repeated on every page), MasterData
// once per row of its data set (its Child band, if named, after each row), Footer after the last
// row, ReportSummary at the end, and PageFooter at the bottom of every page. A Child band named
// in any band's `child` is printed right after that band. With zero rows the headers and footers
// print and no data band does.
//
// Wide tables: columns that do not fit across one page go to a further page definition (its own
// margins, header and data bands, no title); every page definition prints all rows with its own
// columns, one after the other. Cross tables split by themselves: columns that do not fit
// continue on further pages (the row headers repeated), rows that do not fit continue below.
// Cards: a data band whose `child` names a Child band, whose `child` names the next, and so on;
// keepTogether on the data band keeps each card on one page.
//
// The layer's other headers: ReportSources.h (GridReportSource over a grid's data source,
// ModelReportSource, MemoryReportSource), ReportRenderer.h (Prepare, DrawPage, PrintPages),
// ReportExport.h (Export to PDF/HTML/XLSX/RTF/images, ExportTargets), ReportPreview.h
// (ReportPreview::ShowReport), ReportDesigner.h (ReportDesigner::DesignReport), ReportExpr.h.
// Failures are ReportError exceptions; the windows show their own failures as messages.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace vreport {

constexpr double kScreenDpi = 96.0;
inline double MmToPx(double mm)
{
    return mm * kScreenDpi / 25.4;
}
inline double PxToMm(double px)
{
    return px * 25.4 / kScreenDpi;
}

// Every failure of the layer (bad definition, unknown field, export refused or failed).
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// ---- data sources -------------------------------------------------------------------------

enum class FieldKind {
    Text,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Bcd,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
    Other
};

// The kinds that get totals (the integer, floating-point and currency kinds).
bool IsTotalKind(FieldKind k);
bool IsNumericKind(FieldKind k);  // the above plus Bcd
bool IsDateTimeKind(FieldKind k); // Date, Time, DateTime

struct ReportField
{
    ReportField() = default;
    ReportField(QString name, QString label = {}, FieldKind kind = FieldKind::Text,
                Qt::Alignment alignment = Qt::AlignLeft, QString displayFormat = {})
        : name(std::move(name)), label(std::move(label)), kind(kind), alignment(alignment),
          displayFormat(std::move(displayFormat))
    {}

    QString name;
    QString label; // display label; the name when empty
    FieldKind kind = FieldKind::Text;
    Qt::Alignment alignment = Qt::AlignLeft; // horizontal only
    QString displayFormat;                   // number format ("#,##0.00") or date format; empty for none
    int displayWidth = 10;                   // characters
    bool visible = true;
    QString displayLabel() const { return label.isEmpty() ? name : label; }
};

// Rows and columns a report reads. Rows are 0..rowCount()-1; a source that fetches on demand
// fetches everything in open(), which the renderer calls once before it reads any row.
class ReportDataSource
{
public:
    virtual ~ReportDataSource();
    virtual int fieldCount() const = 0;
    virtual ReportField field(int index) const = 0;
    virtual void open() {}
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0; // a null QVariant is NULL
    // The field's index, exact name first, then without regard to case; -1 when none.
    int fieldIndex(const QString &name) const;
};

// ---- objects --------------------------------------------------------------------------------

enum class ObjectKind { Text, Line, Rect, Picture, CrossTab };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot, DashDot };
// How a text object grows: not at all, to its own text, or to the tallest object of its band.
enum class StretchMode { None, Stretch, MaxHeight };
enum class FormatKind { Text, Numeric, DateTime };

enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Frame
{
    int sides = FrameNone; // FrameSide bits
    QColor color = Qt::black;
    double width = 1; // screen units
    LineStyle style = LineStyle::Solid;
    bool operator==(const Frame &) const = default;
};

// Numeric: "#,##0.00", "0.###", "0.00%" style masks. DateTime: Qt format when it holds an
// upper-case M ("dd.MM.yyyy HH:mm"), else the classic form with n for minutes ("dd.mm.yyyy hh:nn").
struct DisplayFormat
{
    FormatKind kind = FormatKind::Text;
    QString format;
    bool operator==(const DisplayFormat &) const = default;
};

// Totals and cells of a cross table: row and column levels from fields, one cell value.
enum class Aggregate { Sum, Count, Min, Max, Avg };
struct CrossTab
{
    QString dataSet;
    QStringList rowFields;    // one or more levels
    QStringList columnFields; // one or more levels
    QString cellField;
    Aggregate aggregate = Aggregate::Sum;
    bool rowTotals = true;                  // a "Total" column at the right
    bool columnTotals = true;               // a "Total" row at the bottom
    double cellWidth = 80, cellHeight = 20; // per cell; the header column gets rowHeaderWidth
    double rowHeaderWidth = 100;
};

// One object of a band (or of a page). Which members count depends on kind.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF geometry; // left, top, width, height in screen units, relative to the band
    bool visible = true;

    // Text
    QString text;
    // False: the text prints as it stands, brackets and all. Set it for texts that come from
    // outside (column labels, titles), which are not expressions.
    bool expressions = true;
    QString dataSet, dataField; // binding; see the header comment
    QFont font{QStringLiteral("DejaVu Sans"), 10};
    QColor fontColor = Qt::black;
    QColor fill = Qt::transparent;
    Frame frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2, gapY = 1; // text gaps between frame and text
    StretchMode stretchMode = StretchMode::None;
    DisplayFormat format;

    // Line (from top left to bottom right of geometry; width 0 or height 0 for straight lines)
    // and Rect (frame colour, width and style from `frame`, interior from `fill`).
    QColor lineColor = Qt::black;
    double lineWidth = 1;
    LineStyle lineStyle = LineStyle::Solid;

    // Picture: the image, or a BLOB field given by dataSet/dataField holding an image file.
    QImage picture;
    bool keepAspect = true;

    // Cross table (placed on the page, geometry's top left is where it starts; its size grows
    // with its content and it continues on further pages below and to the right).
    CrossTab cross;
};

// ---- bands and pages --------------------------------------------------------------------------

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    Footer,
    PageFooter,
    ReportSummary,
    Child
};

struct Band
{
    BandType type = BandType::MasterData;
    QString name;   // unique in the report ("MasterData1"); aggregates name their band
    double top = 0; // position in the designer only; print order follows type
    double height = 20;
    bool stretch = false;      // grows to its tallest object
    bool keepTogether = false; // a band (with its children) that does not fit moves to the next page whole
    bool visible = true;
    QString dataSet; // MasterData: the data set it runs over
    QString child;   // the Child band printed after this band, if any
    std::vector<ReportObject> objects;

    ReportObject &addText(const QString &name, const QRectF &geometry, const QString &text);
    ReportObject &addLine(const QString &name, const QRectF &geometry, const QColor &color = Qt::black,
                          LineStyle style = LineStyle::Solid);
    ReportObject &addRect(const QString &name, const QRectF &geometry);
    ReportObject &addPicture(const QString &name, const QRectF &geometry, const QImage &image);
    ReportObject *object(const QString &name);
};

struct ReportPage
{
    QString name;
    QPageSize::PageSizeId paper = QPageSize::A4;
    QSizeF customSizeMm; // used when paper is QPageSize::Custom (portrait width x height)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    std::vector<Band> bands;
    std::vector<ReportObject> objects; // placed on the page (cross tables)

    Band &addBand(BandType type, const QString &name, double top, double height);
    Band *band(const QString &name);
    Band *firstBand(BandType type);
    const Band *band(const QString &name) const;
    const Band *firstBand(BandType type) const;

    QSizeF paperSizeMm() const; // oriented
    double paperWidthMm() const { return paperSizeMm().width(); }
    QSizeF pageSizePx() const;       // oriented, whole sheet
    double printableWidthPx() const; // between the margins
    double printableHeightPx() const;
    QPageLayout pageLayout() const;                // for printers and PDF writers
    void setPageLayout(const QPageLayout &layout); // from a page setup dialog
};

class Report
{
public:
    QString name;
    bool twoPass = true; // kept for definitions that ask; page counts are always known
    std::vector<ReportPage> pages;

    ReportPage &addPage(const QString &name = {});
    void clear();                                                      // pages and data sources
    void addDataSource(const QString &name, ReportDataSource *source); // not owned
    ReportDataSource *dataSource(const QString &name) const; // null when unknown (no regard to case)
    QStringList dataSourceNames() const;

private:
    std::vector<std::pair<QString, ReportDataSource *>> m_sources;
};

} // namespace vreport
