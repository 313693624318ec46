#include "platform/grid/GridPrinter.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace vgrid {

GridPrinter::GridPrinter(DataGrid *grid, GridPrintOptions options) : m_grid(grid), m_opt(std::move(options)) {}

double GridPrinter::scale(int dpi) const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const double screenDpi = s ? s->logicalDotsPerInch() : 96.0;
    return double(dpi) / (screenDpi > 0 ? screenDpi : 96.0);
}

std::vector<GridPrintPage> GridPrinter::paginate(const QSizeF &area, int dpi) const
{
    std::vector<GridPrintPage> pages;
    const double k = scale(dpi);
    const double rowH = (m_grid->view()->verticalHeader()->defaultSectionSize()) * k;
    const double headH = m_grid->header()->captionHeight() * k;
    const double titleH = m_opt.title.isEmpty() ? 0 : rowH * 2;
    const double footH = rowH; // page number
    const int perPage = qMax(1, int((area.height() - titleH - headH - footH) / rowH));
    // Column groups that fit the width; a column wider than the page gets a page of its own.
    std::vector<std::vector<int>> groups;
    double x = 0;
    for (int f : m_grid->visibleColumnsInOrder()) {
        const double w = m_grid->columnWidth(f) * k;
        if (groups.empty() || (x + w > area.width() && !groups.back().empty())) {
            groups.emplace_back();
            x = 0;
        }
        groups.back().push_back(f);
        x += w;
    }
    const int rows = m_grid->model()->rowCount();
    for (int first = 0; first < qMax(rows, 1); first += perPage)
        for (const auto &g : groups)
            pages.push_back({first, qMin(first + perPage, rows) - 1, g});
    return pages;
}

void GridPrinter::paintPage(QPainter &p, const GridPrintPage &page, const QRectF &area, int dpi, int number, int total) const
{
    const double k = scale(dpi);
    const double rowH = m_grid->view()->verticalHeader()->defaultSectionSize() * k;
    const double headH = m_grid->header()->captionHeight() * k;
    QFont font = m_grid->view()->font();
    font.setPointSizeF(font.pointSizeF());
    p.setFont(font);
    double y = area.top();
    if (!m_opt.title.isEmpty()) {
        QFont tf = font;
        tf.setBold(true);
        tf.setPointSizeF(font.pointSizeF() * 1.4);
        if (m_opt.hasTitleFont) {
            tf = m_opt.titleFont;
            if (tf.pixelSize() > 0) // pixels of the screen, at the printer's resolution
                tf.setPixelSize(qMax(1, int(tf.pixelSize() * k)));
        }
        p.setFont(tf);
        p.drawText(QRectF(area.left(), y, area.width(), rowH * 2), Qt::AlignLeft | Qt::AlignVCenter, m_opt.title);
        p.setFont(font);
        y += rowH * 2;
    }
    GridModel *m = m_grid->model();
    double x = area.left();
    for (int f : page.columns) {
        const double w = qMin(m_grid->columnWidth(f) * k, area.right() - x);
        const QRectF r(x, y, w, headH);
        p.fillRect(r, QColor(230, 230, 230));
        p.drawRect(r);
        p.drawText(r.adjusted(3 * k, 0, -3 * k, 0), Qt::AlignLeft | Qt::AlignVCenter, m->column(f).caption);
        x += w;
    }
    y += headH;
    for (int row = page.firstRow; row <= page.lastRow; ++row) {
        x = area.left();
        const RowKind kind = m->rowKind(row);
        for (size_t i = 0; i < page.columns.size(); ++i) {
            const int f = page.columns[i];
            const double w = qMin(m_grid->columnWidth(f) * k, area.right() - x);
            const QRectF r(x, y, w, rowH);
            p.drawRect(r);
            QString t = m->index(row, f).data(Qt::DisplayRole).toString().section(QLatin1Char('\n'), 0, 0);
            if (kind == RowKind::Group && i == 0) {
                for (int g : m_grid->visibleColumnsInOrder())
                    if (const QString gt = m->index(row, g).data(Qt::DisplayRole).toString(); !gt.isEmpty() && m->rowKind(row) == RowKind::Group) {
                        t = gt;
                        break;
                    }
            }
            const int align = m->index(row, f).data(Qt::TextAlignmentRole).toInt();
            p.drawText(r.adjusted(3 * k, 0, -3 * k, 0), (align ? align : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine,
                       p.fontMetrics().elidedText(t, Qt::ElideRight, int(r.width() - 6 * k)));
            x += w;
        }
        y += rowH;
    }
    p.drawText(QRectF(area.left(), area.bottom() - rowH, area.width(), rowH), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(number).arg(total));
}

int GridPrinter::render(QPagedPaintDevice *device)
{
    if (!device)
        return 0;
    device->setPageLayout(m_opt.layout);
    // Printing covers every row, not only those fetched so far.
    if (GridDataSource *src = m_grid->dataSource(); src && !m_grid->isInMemory())
        m_grid->model()->fetchAllRows(); // broken off: what came so far is printed
    const int dpi = device->logicalDpiY();
    QPainter p(device);
    if (!p.isActive())
        return 0;
    const QRectF area(QPointF(0, 0), QSizeF(device->width(), device->height()));
    const std::vector<GridPrintPage> pages = paginate(area.size(), dpi);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device->newPage();
        paintPage(p, pages[i], area, dpi, int(i) + 1, int(pages.size()));
    }
    return int(pages.size());
}

bool GridPrinter::preview(DataGrid *grid, const GridPrintOptions &options, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    return preview(grid, options, printer, parent);
}

bool GridPrinter::preview(DataGrid *grid, const GridPrintOptions &options, QPrinter &printer, QWidget *parent)
{
    printer.setPageLayout(options.layout);
    printer.setDocName(options.title);
    QPrintPreviewDialog dlg(&printer, parent);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [grid, options](QPrinter *pr) {
        GridPrintOptions o = options;
        o.layout = pr->pageLayout(); // the user may have changed paper, orientation or margins
        GridPrinter(grid, o).render(pr);
    });
    return dlg.exec() == QDialog::Accepted;
}

GridExportTable ExportTable(DataGrid *grid)
{
    GridExportTable t;
    GridModel *m = grid->model();
    t.fields = grid->visibleColumnsInOrder();
    for (int f : t.fields)
        t.headers << m->column(f).caption;
    for (int r = 0; r < m->rowCount(); ++r) {
        GridExportRow row;
        row.kind = m->rowKind(r);
        row.level = m->groupLevel(r);
        if (row.kind == RowKind::Data) {
            for (int f : t.fields)
                row.values.push_back(m->index(r, f).data(Qt::EditRole));
        } else {
            for (int f : t.fields) {
                const QString s = m->index(r, f).data(Qt::DisplayRole).toString();
                if (!s.isEmpty() && row.text.isEmpty() && row.kind == RowKind::Group)
                    row.text = s;
                row.values.push_back(s.isEmpty() ? QVariant() : QVariant(s));
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace vgrid
