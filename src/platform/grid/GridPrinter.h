// Printing and export of a grid: pages of the shown columns (never a hidden one) and rows as the
// grid displays them, split across pages in width and height, and the table the spreadsheet
// export writes.
#pragma once
#include "platform/grid/DataGrid.h"

#include <QFont>
#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace vgrid {

struct GridPrintOptions
{
    QString title;
    QFont titleFont;           // used when hasTitleFont; else the grid's font, bold and larger
    bool hasTitleFont = false;
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter};
};

struct GridPrintPage
{
    int firstRow = 0, lastRow = -1;   // view rows
    std::vector<int> columns;         // fields, in display order
};

class GridPrinter
{
public:
    GridPrinter(DataGrid *grid, GridPrintOptions options);
    // Pages for a paint area of the given size in device pixels at the given resolution.
    std::vector<GridPrintPage> paginate(const QSizeF &area, int dpi) const;
    // Renders every page on the device (a printer or a PDF writer); returns the page count.
    int render(QPagedPaintDevice *device);
    // Shows the print preview dialog; true when the user printed.
    static bool preview(DataGrid *grid, const GridPrintOptions &options, QWidget *parent = nullptr);
    // The same on a printer the caller set up (its page is set from the options first).
    static bool preview(DataGrid *grid, const GridPrintOptions &options, QPrinter &printer, QWidget *parent);

private:
    void paintPage(QPainter &p, const GridPrintPage &page, const QRectF &area, int dpi, int number, int total) const;
    double scale(int dpi) const;
    DataGrid *m_grid;
    GridPrintOptions m_opt;
};

// What the spreadsheet export writes: shown columns in order, rows as displayed (group rows as
// they are, not expanded), values in their native types.
struct GridExportRow
{
    RowKind kind = RowKind::Data;
    int level = 0;
    QString text;                 // group rows
    std::vector<QVariant> values; // data rows, one per column
};

struct GridExportTable
{
    QStringList headers;
    std::vector<int> fields;
    std::vector<GridExportRow> rows;
};

GridExportTable ExportTable(DataGrid *grid);

} // namespace vgrid
