/*
 * Puts together a grid widget from a table view, its own column header and row indicator, and
 * strips for bands, grouping, summaries, filter and navigation, around one model. Commands from
 * mouse, keys and menus go to the model or the data source, and their signals come back here to
 * refresh the strips. A column number is the field number and the header's logical section, while
 * the order on screen lives in the header. Row numbers come in two kinds, view rows and source
 * rows, so a position that must survive a reset is kept as a source row. Leaving an edited record
 * posts it first, and a refused post brings the user back.
 */
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QCursor>
#include <QVBoxLayout>

namespace vgrid {

namespace {
// The footer: one summary per column, placed under the column's header section.
class FooterBar : public QWidget
{
public:
    // The height follows the font with 8 pixels to spare; paintEvent uses 4 of them as the gap
    // above and below the cells.
    FooterBar(DataGrid *g) : QWidget(g), m_grid(g) { setFixedHeight(fontMetrics().height() + 8); }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        GridHeader *h = m_grid->header();
        // The viewport's x inside the view is the room taken by the frame and the row indicator.
        // This bar shares the view's left edge in the grid's vertical layout, so the same offset
        // lines the summaries up with their sections.
        const int x0 = m_grid->view()->viewport()->x();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            const QString t = m_grid->model()->footerText(logical);
            if (t.isEmpty())
                continue;
            // Section positions already include horizontal scrolling, which is why
            // GridView::scrollContentsBy has to repaint this bar. A section at 120, 80 wide, with
            // an offset of 13 gives a cell from x 133, 80 wide.
            const QRect r(x0 + h->sectionViewportPosition(logical), 2, h->sectionSize(logical), height() - 4);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(1, 0, -2, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            const QRect tr = r.adjusted(3, 0, -5, 0);
            p.drawText(tr, Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(t, Qt::ElideRight, tr.width()));
        }
    }
private:
    DataGrid *m_grid;
};

// Band captions over the column header: each band spans the sections of its columns.
class BandBar : public QWidget
{
public:
    BandBar(DataGrid *g) : QWidget(g), m_grid(g) { setFixedHeight(28); }
protected:
    // Works out the span of a band from the sections of its visible fields, so a band follows
    // resizing, moving and hiding without stored geometry. It takes the outermost edges, and
    // relies on setBands having put a band's columns side by side.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        GridHeader *h = m_grid->header();
        const int x0 = m_grid->view()->viewport()->x();
        for (const GridBand &b : m_grid->bands()) {
            // Starting from the extremes leaves left greater than right when the band has no
            // visible field, and such a band is skipped below. With sections at 100 (50 wide) and
            // 150 (80 wide), left becomes 100 and right 230, so the caption gets 130 pixels.
            int left = INT_MAX, right = INT_MIN;
            for (int f : b.fields) {
                if (f < 0 || f >= h->count() || h->isSectionHidden(f))
                    continue;
                const int pos = h->sectionViewportPosition(f);
                left = qMin(left, pos);
                right = qMax(right, pos + h->sectionSize(f));
            }
            if (left > right)
                continue;
            const QRect r(x0 + left, 0, right - left, height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, b.caption);
        }
    }
private:
    DataGrid *m_grid;
};

// The row indicator: the current row, an edited row, a new row.
class IndicatorHeader : public QHeaderView
{
public:
    IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}
protected:
    // Draws one mark at most per row: a star for a new record, a text-cursor shape for an edited
    // one, a triangle for the current one. The mark is chosen from the source's edit state, so
    // whoever changes that state must repaint this header, as postRecord and cancelRecord do.
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        p->save();
        p->fillRect(rect, palette().color(QPalette::Button));
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        // The view and model, not the grid: this also paints while the grid is being destroyed.
        auto *view = qobject_cast<QTableView *>(parentWidget());
        auto *gm = qobject_cast<GridModel *>(model());
        const QModelIndex cur = view ? view->currentIndex() : QModelIndex();
        GridDataSource *src = gm ? gm->source() : nullptr;
        const EditState st = src ? src->state() : EditState::Browse;
        // An edited or new row carries its mark wherever the current index stands.
        const bool editing = st == EditState::Insert || st == EditState::Edit;
        // The source knows the edited row by its source number, so it is translated to a view row
        // before comparing. Editing can be true only with a source, and a source only with a
        // model, so gm is not null on that path. A result below zero means no row gets a mark.
        const int marked = editing ? gm->rowOfSource(src->editRow()) : (cur.isValid() ? cur.row() : -1);
        if (marked >= 0 && marked == logical) {
            p->setPen(palette().color(QPalette::ButtonText));
            p->setBrush(palette().color(QPalette::ButtonText));
            const QPoint c = rect.center();
            if (st == EditState::Insert) {
                p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
            } else if (st == EditState::Edit) {
                p->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
                p->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
                p->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
            } else {
                const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
                p->drawPolygon(tri, 3);
            }
        }
        p->restore();
    }
};
} // namespace

// ---------------------------------------------------------------- header

GridHeader::GridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(false); // clicks are ours: sort, filter row, value list
    setSectionsMovable(true);
    setHighlightSections(false);
    // Hovering needs move events with no button down: mouseMoveEvent uses them to find the section
    // that shows its value list button.
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setMinimumSectionSize(20);
}

// A positive headerHeight option, copied here by applyOptions, fixes the height; zero or less
// means one line of the current font plus 8 pixels. The filter row starts right below this height,
// so hit tests and painting both depend on it.
int GridHeader::captionHeight() const
{
    return m_captionHeight > 0 ? m_captionHeight : fontMetrics().height() + 8;
}

// Zero stands for a hidden filter row, and paintSection and editFilter test for exactly that. The
// value is also added to the header's fixed height in applyOptions, so switching the row on needs
// that call.
int GridHeader::filterRowHeight() const
{
    return m_filterRow ? fontMetrics().height() + 8 : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(captionHeight() + filterRowHeight());
    return s;
}

// Returns viewport coordinates, shared by painting and the press test so that the box drawn is the
// box that reacts. For a section at 100, 80 pixels wide, the right edge is 180 and the button
// covers 164 to 177, leaving 2 pixels to the edge; a caption height of 24 puts its top at 5.
QRect GridHeader::valueListButtonRect(int logical) const
{
    const int x = sectionViewportPosition(logical) + sectionSize(logical);
    return QRect(x - 16, (captionHeight() - 14) / 2, 14, 14);
}

// Gives the room the sort triangle and its position number need at the right of a caption, 0 for
// an unsorted column. With assumeSorted an unsorted column is measured as if it were added last:
// with two sorted columns it becomes the third, so the digit "3" is measured. Sizing code passes
// true, layout code passes false.
int GridHeader::sortMarkWidth(int logical, bool assumeSorted) const
{
    if (!model() || logical < 0 || logical >= count())
        return 0;
    const bool sorted = model()->headerData(logical, Qt::Horizontal, SortOrderRole).toInt() != int(SortOrder::None);
    if (!sorted && !assumeSorted)
        return 0;
    // The triangle takes 12 pixels, the same amount paintSection moves its right edge by. The two
    // figures, the 0.75 font factor and the 2 pixel gap must change together.
    int w = 12;
    int sortedCount = 0;
    for (int i = 0; i < count(); ++i)
        if (model()->headerData(i, Qt::Horizontal, SortOrderRole).toInt() != int(SortOrder::None))
            ++sortedCount;
    if (!sorted)
        ++sortedCount; // this one would join them
    if (sortedCount > 1) {
        const int index = sorted ? model()->headerData(logical, Qt::Horizontal, SortIndexRole).toInt() : sortedCount - 1;
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.75);
        // Room for the widest position number, so that a later sort never cuts the caption.
        w += QFontMetrics(f).horizontalAdvance(QString::number(qMax(index + 1, sortedCount))) + 2;
    }
    return w;
}

// Tells how much width is left for the caption, with the same arithmetic as paintSection. A
// section of 100 pixels with a single sort mark gives 100 - 9 - 12 = 79. The value list button,
// which narrows the caption while the mouse is over the section, is not counted.
int GridHeader::captionTextWidth(int logical) const
{
    if (logical < 0 || logical >= count())
        return 0;
    // As paintSection lays it out: 4 pixels each side, then the mark.
    return qMax(0, sectionSize(logical) - 9 - sortMarkWidth(logical, false));
}

// Widens the size the header works out from contents so that the caption fits together with a sort
// mark, whether or not the column is sorted now. Sorting later then does not cut the text.
QSize GridHeader::sectionSizeFromContents(int logical) const
{
    QSize s = QHeaderView::sectionSizeFromContents(logical);
    if (!model())
        return s;
    const QString text = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    QFont f = font();
    // Bit 1 of the marks means a bold caption, which is wider and must be measured as such. Bit 2,
    // the underline, does not matter for the width and is read in paintSection.
    f.setBold(model()->headerData(logical, Qt::Horizontal, CaptionMarksRole).toInt() & 1);
    s.setWidth(qMax(s.width(), QFontMetrics(f).horizontalAdvance(text) + 10 + sortMarkWidth(logical, true)));
    return s;
}

// Paints the section from the outside in: background, sort mark, position number, value list
// button, and then the caption in what is left. The variable right is the moving edge: each part
// that is drawn pulls it to the left, so a new part has to go in before the caption and move it
// too.
void GridHeader::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    const QRect cap(rect.left(), rect.top(), rect.width(), captionHeight());
    p->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = cap;
    opt.section = logical;
    // The style draws the bare header background. The caption is drawn further down with its own
    // font, marks and width, and would appear twice if the text stayed in the option.
    opt.text.clear();
    // Styles may leave the painter clipped to what they drew (an empty label here): keep our state.
    p->save();
    style()->drawControl(QStyle::CE_Header, &opt, p, this);
    p->restore();
    const auto order = SortOrder(model()->headerData(logical, Qt::Horizontal, SortOrderRole).toInt());
    const int sortIndex = model()->headerData(logical, Qt::Horizontal, SortIndexRole).toInt();
    // With a section from 0 to 99 the edge starts at 95, a triangle moves it to 83, and the
    // caption then runs from 4 to 83, which is the 79 pixels that captionTextWidth reports.
    int right = cap.right() - 4;
    if (order != SortOrder::None) {
        p->save();
        const QPoint c(right - 5, cap.center().y());
        // The base of the triangle is at the bottom for ascending and at the top for descending.
        // The pen is off, so the position number below has to set one again before drawing text.
        const QPoint up[3] = {QPoint(c.x() - 4, c.y() + 2), QPoint(c.x() + 4, c.y() + 2), QPoint(c.x(), c.y() - 3)};
        const QPoint dn[3] = {QPoint(c.x() - 4, c.y() - 2), QPoint(c.x() + 4, c.y() - 2), QPoint(c.x(), c.y() + 3)};
        p->setBrush(palette().color(QPalette::ButtonText));
        p->setPen(Qt::NoPen);
        p->drawPolygon(order == SortOrder::Ascending ? up : dn, 3);
        right -= 12;
        int sorted = 0;
        for (int i = 0; i < count(); ++i)
            if (model()->headerData(i, Qt::Horizontal, SortOrderRole).toInt() != int(SortOrder::None))
                ++sorted;
        if (sorted > 1) {
            // Several sorted columns: the position shows which key comes first.
            const QString n = QString::number(sortIndex + 1);
            QFont f = font();
            f.setPointSizeF(f.pointSizeF() * 0.75);
            p->setFont(f);
            p->setPen(palette().color(QPalette::ButtonText));
            const int w = QFontMetrics(f).horizontalAdvance(n);
            p->drawText(QRect(right - w, cap.top(), w + 1, cap.height()), Qt::AlignVCenter, n);
            right -= w + 2;
        }
        p->restore(); // the mark's brush must not fill the filter cell below
    }
    if (logical == m_hover && m_grid->isInMemory()) {
        // The button rectangle is in viewport coordinates, but the section may be painted at
        // another origin, into a pixmap for instance. Shifting by the difference between the two
        // left edges keeps the button inside the rectangle handed in.
        const QRect b = valueListButtonRect(logical).translated(rect.left() - sectionViewportPosition(logical), 0);
        p->setPen(palette().color(QPalette::Mid));
        p->setBrush(palette().color(QPalette::Base));
        p->drawRect(b.adjusted(0, 0, -1, -1));
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(b, Qt::AlignCenter, QStringLiteral("v"));
        // The button lies over the sort mark, so the caption ends at whichever edge is further
        // left. In a 100 pixel section the mark leaves 83 and the button starts at 84, so the
        // caption stops at 82.
        right = qMin(right, b.left() - 2);
    }
    p->setPen(palette().color(QPalette::ButtonText));
    const QString text = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    const int marks = model()->headerData(logical, Qt::Horizontal, CaptionMarksRole).toInt();
    QFont cf = font();
    cf.setBold(marks & 1);
    cf.setUnderline(marks & 2);
    const QFontMetrics cfm(cf);
    p->save();
    p->setFont(cf);
    const QRect tr(cap.left() + 4, cap.top(), qMax(0, right - cap.left() - 4), cap.height());
    // A caption wraps when the caption area is tall enough for two or more lines, otherwise it is
    // cut with dots. A height of 40 with a line spacing of 16 gives 2 lines, a height of 24 gives
    // 1.
    const int lines = qMax(1, tr.height() / cfm.lineSpacing());
    if (lines > 1)
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    else
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, cfm.elidedText(text, Qt::ElideRight, tr.width()));
    p->restore();
    if (filterRowHeight() > 0) {
        // QRect::bottom() is the last row inside the rectangle, so the filter cell starts one
        // pixel further down. Clicks in this area are told apart with inFilterRow.
        const QRect fr(rect.left(), cap.bottom() + 1, rect.width(), filterRowHeight());
        p->fillRect(fr, palette().color(QPalette::Base));
        p->setBrush(Qt::NoBrush);
        p->setPen(palette().color(QPalette::Mid));
        p->drawRect(fr.adjusted(0, 0, -1, -1));
        p->setPen(palette().color(QPalette::Text));
        const QString ft = m_grid->filterRowText(logical);
        p->drawText(fr.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(ft, Qt::ElideRight, fr.width() - 8));
    }
    p->restore();
}

// Sorts out what a press starts: the filter editor, the value list, or the base class's resizing
// and moving. The first two return early, so the base class does not begin a drag. Sorting waits
// for the release, because a press may still turn into a drag.
void GridHeader::mousePressEvent(QMouseEvent *e)
{
    m_pressPos = e->pos();
    m_pressSection = logicalIndexAt(e->pos());
    // The place on screen before a possible drag is kept, so that mouseReleaseEvent can move the
    // column back when the drag turns out to be a drop on the group box.
    m_pressVisual = m_pressSection >= 0 ? visualIndex(m_pressSection) : -1;
    if (e->button() == Qt::LeftButton && m_pressSection >= 0 && inFilterRow(e->pos())) {
        editFilter(m_pressSection);
        return;
    }
    if (e->button() == Qt::LeftButton && m_pressSection >= 0 && m_grid->isInMemory() &&
        valueListButtonRect(m_pressSection).contains(e->pos())) {
        m_grid->showValueList(m_pressSection, mapToGlobal(QPoint(valueListButtonRect(m_pressSection).left(), captionHeight())));
        // Forgets the pressed section, so that the release belonging to this press neither sorts
        // the column nor counts as a drag.
        m_pressSection = -1;
        return;
    }
    QHeaderView::mousePressEvent(e);
}

// Decides between click, column move and drop on the group box. A click is a left release on the
// pressed section, nearer than the platform's drag distance and outside the filter row. Whatever
// depends on the state before the release is read first, because the base class call ends a move
// or resize and can change section positions.
void GridHeader::mouseReleaseEvent(QMouseEvent *e)
{
    const int sec = logicalIndexAt(e->pos());
    const bool click = e->button() == Qt::LeftButton && sec >= 0 && sec == m_pressSection &&
                       (e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance() && !inFilterRow(e->pos());
    // The header shows the split cursor while the mouse is over a resize edge, and this shape is
    // how a resize is told from a sort click or a drag. It has to be read before the base class
    // handles the release.
    const bool onEdge = cursor().shape() == Qt::SplitHCursor;
    const int pressed = m_pressSection, pressedVisual = m_pressVisual;
    const bool dragged = e->button() == Qt::LeftButton && pressed >= 0 && !onEdge &&
                         (e->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    QHeaderView::mouseReleaseEvent(e);
    // By now the base class has finished its own column move, so a drop on the group box must also
    // undo that move. The check on pressedVisual skips the undo when the column did not change its
    // place.
    if (dragged && m_grid->dropOnGroupBox(pressed, e->globalPosition().toPoint())) {
        // The drag was a drop on the group-by box, not a column move.
        if (visualIndex(pressed) != pressedVisual && pressedVisual >= 0)
            moveSection(visualIndex(pressed), pressedVisual);
        m_pressSection = -1;
        return;
    }
    if (click && !onEdge) {
        const auto mods = e->modifiers();
        // The handler of sortRefused puts its hint at this point, so it has to be stored before
        // toggleSort runs.
        m_refusedAt = e->globalPosition().toPoint();
        try {
            // Shift and Ctrl are passed on as two flags. The call can throw, and an exception must
            // not leave a Qt event handler, so it is turned into the grid's errorOccurred signal.
            m_grid->model()->toggleSort(sec, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
        } catch (const std::exception &ex) {
            m_grid->reportError(QString::fromUtf8(ex.what()));
        }
    }
    m_pressSection = -1;
}

// Repaints when the mouse enters another section and not on every move, since the hover state
// matters solely for the value list button.
void GridHeader::mouseMoveEvent(QMouseEvent *e)
{
    const int sec = logicalIndexAt(e->pos());
    if (sec != m_hover) {
        m_hover = sec;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::leaveEvent(QEvent *e)
{
    m_hover = -1;
    viewport()->update();
    QHeaderView::leaveEvent(e);
}

// Opens the filter editor over a column's filter cell. One line edit serves the whole header: it
// is built on first use, and m_editCol says which column it stands for now. Does nothing while the
// filter row is hidden or the column number is out of range.
void GridHeader::editFilter(int logical)
{
    if (filterRowHeight() == 0 || logical < 0 || logical >= count())
        return;
    if (!m_editor) {
        m_editor = new QLineEdit(viewport());
        m_editor->setFrame(false);
        // textEdited reports typing but not setText, so loading another column's text into the
        // shared editor does not filter anything. Without the immediate option the text waits for
        // editingFinished.
        connect(m_editor, &QLineEdit::textEdited, this, [this] {
            if (m_grid->options().filterRowImmediate)
                commitFilter();
        });
        connect(m_editor, &QLineEdit::editingFinished, this, [this] { commitFilter(); });
        // The grid's eventFilter handles Escape, Down and Return in this editor, which closes it
        // and gives the focus back to the cells.
        m_editor->installEventFilter(m_grid);
        // The editor floats over the header as a plain child widget, so it has to be moved when
        // sections change under it. These connections sit in the creation block so that they are
        // made once, not at each opening.
        connect(this, &QHeaderView::sectionResized, this, [this] { placeEditor(); });
        connect(this, &QHeaderView::sectionMoved, this, [this] { placeEditor(); });
        connect(this, &QHeaderView::geometriesChanged, this, [this] { placeEditor(); });
        m_lookup = m_editor->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                       QLineEdit::TrailingPosition);
        m_lookup->setObjectName(QStringLiteral("actFilterLookup"));
        m_lookup->setToolTip(QStringLiteral("Lookup"));
        connect(m_lookup, &QAction::triggered, this, [this] {
            if (m_editCol < 0 || m_editCol >= m_grid->columnCount())
                return;
            // Works on a copy of the callback, which stays alive even if the columns are rebuilt
            // while the lookup is running. The callback gets the current text to change and
            // returns true when the result is to be used.
            const auto lookup = m_grid->column(m_editCol).filterLookup;
            QString text = m_editor->text();
            if (lookup && lookup(m_editCol, text)) {
                // setText does not emit textEdited, so the chosen text has to be committed
                // explicitly.
                m_editor->setText(text);
                commitFilter();
            }
        });
    }
    m_editCol = logical;
    m_lookup->setVisible(bool(m_grid->column(logical).filterLookup));
    m_editor->setText(m_grid->filterRowText(logical));
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
}

// Leaves 1 pixel free on each side so that the cell frame drawn by paintSection stays visible
// around the editor. Called when the editor opens and again whenever the header's geometry
// changes.
void GridHeader::placeEditor()
{
    if (!m_editor || m_editCol < 0)
        return;
    m_editor->setGeometry(sectionViewportPosition(m_editCol) + 1, captionHeight() + 1, sectionSize(m_editCol) - 2, filterRowHeight() - 2);
}

// Passes the editor's text to the column it was opened for. After onColumnsRebuilt m_editCol is -1
// until the next editFilter, so a late signal does not write the text to a field number that now
// means another column.
void GridHeader::commitFilter()
{
    if (!m_editor || m_editCol < 0)
        return;
    m_grid->setFilterRowText(m_editCol, m_editor->text());
}

// ---------------------------------------------------------------- view

GridView::GridView(DataGrid *grid) : QTableView(grid), m_grid(grid)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setTabKeyNavigation(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Looks for a row whose text in the current column, or the first visible one, begins with the
// given text, ignoring case. It starts at from and goes by step, without wrapping: from 5 with
// step -1 looks at rows 5 down to 0 and gives up. Group rows are skipped, and the full text is
// compared, not the shortened one on display.
bool GridView::incrementalSearch(const QString &text, int from, int step)
{
    const QModelIndex cur = currentIndex();
    const std::vector<int> vis = m_grid->visibleColumnsInOrder();
    const int col = cur.isValid() ? cur.column() : (vis.empty() ? -1 : vis.front());
    if (col < 0 || text.isEmpty())
        return false;
    auto *m = m_grid->model();
    const int n = m->rowCount();
    for (int i = 0, r = from; i < n && r >= 0 && r < n; ++i, r += step) {
        if (m->rowKind(r) != RowKind::Data)
            continue;
        const QString t = m->index(r, col).data(FullTextRole).toString();
        if (t.startsWith(text, Qt::CaseInsensitive)) {
            // currentChanged clears the typed search text on a normal move. The flag marks this
            // move as the search's own, so that the next letter extends the text and does not
            // start a new one.
            m_searching = true;
            setCurrentIndex(m->index(r, col));
            m_searching = false;
            return true;
        }
    }
    return false;
}

// The order of the cases matters. Group rows take their expand keys first, then incremental search
// takes printable keys, then the record commands run, and what is left goes to the table view.
// With an open editor the whole block is skipped, so that typing there does not search or delete.
void GridView::keyPressEvent(QKeyEvent *e)
{
    auto *m = m_grid->model();
    const QModelIndex cur = currentIndex();
    // Keys of the numeric pad carry an extra modifier. Removing it lets Del and Ins from there
    // match the comparisons with NoModifier below.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState) {
        if (cur.isValid() && m->rowKind(cur.row()) == RowKind::Group) {
            if (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Right || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                // Enter toggles the group, while Plus and Right open it and leave an open one as
                // it is.
                const bool open = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ? !cur.data(GroupExpandedRole).toBool() : true;
                m->setExpanded(cur.row(), open);
                return;
            }
            if (e->key() == Qt::Key_Minus || e->key() == Qt::Key_Left) {
                m->setExpanded(cur.row(), false);
                return;
            }
        }
        if (m_grid->options().incrementalSearch) {
            if (e->key() == Qt::Key_Escape && !m_search.isEmpty()) {
                m_search.clear();
                return;
            }
            if (e->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
                // A shorter text can match earlier rows, so the search starts again from the top.
                // Backspace is swallowed while there is search text, even when that text becomes
                // empty.
                m_search.chop(1);
                if (!m_search.isEmpty())
                    incrementalSearch(m_search, 0, 1);
                return;
            }
            if (!m_search.isEmpty() && (mods & Qt::ControlModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
                const bool down = e->key() == Qt::Key_Down;
                // Starts one row past the current one; starting on it would find the same row
                // again. At the first or last match the current cell stays where it is.
                incrementalSearch(m_search, cur.row() + (down ? 1 : -1), down ? 1 : -1);
                return;
            }
            const QString t = e->text();
            if (!t.isEmpty() && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                // The longer text is kept only when some row matches it, looking from the current
                // row down, so a row that still fits stays current. After "an" on "Anna", typing
                // "x" finds no "anx" and the text stays "an". The key is used up either way.
                const QString next = m_search + t;
                if (incrementalSearch(next, qMax(cur.row(), 0), 1))
                    m_search = next;
                return;
            }
        }
        // When clearFocusedCell returns false the cell is not one that Delete may clear, and the
        // key goes on to the table view.
        if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            if (m_grid->clearFocusedCell())
                return;
        }
        if (e->key() == Qt::Key_Delete && mods == Qt::ControlModifier && m_grid->options().allowDelete) {
            m_grid->deleteRecord();
            return;
        }
        if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier && m_grid->options().allowInsert) {
            m_grid->insertRecord();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            GridDataSource *src = m_grid->dataSource();
            // Escape cancels the record while the source is in a state other than Browse;
            // otherwise the key goes on to the table view.
            if (src && src->state() != EditState::Browse) {
                m_grid->cancelRecord();
                return;
            }
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cur.isValid() && (m->flags(cur) & Qt::ItemIsEditable)) {
            edit(cur, EditKeyPressed, e);
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

// Extends Tab and Shift+Tab across record borders, working in screen order and not in field order.
// With visible columns 2, 0, 1 the cell in column 1 is at position 2, the last one, so Tab goes to
// the next row in column 2. On the last row the base class decides.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    if (m_grid->options().tabMovesToNextCell && cur.isValid() && (action == MoveNext || action == MovePrevious)) {
        // Tab past the last cell goes on to the next record (and back before the first).
        const std::vector<int> cols = m_grid->visibleColumnsInOrder();
        if (!cols.empty()) {
            const int pos = int(std::find(cols.begin(), cols.end(), cur.column()) - cols.begin());
            if (action == MoveNext && pos >= int(cols.size()) - 1 && cur.row() + 1 < model()->rowCount())
                return model()->index(cur.row() + 1, cols.front());
            if (action == MovePrevious && pos <= 0 && cur.row() > 0)
                return model()->index(cur.row() - 1, cols.back());
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

void GridView::mousePressEvent(QMouseEvent *e)
{
    const QModelIndex idx = indexAt(e->pos());
    auto *m = m_grid->model();
    if (idx.isValid() && m->rowKind(idx.row()) == RowKind::Group && e->button() == Qt::LeftButton) {
        const int level = idx.data(GroupLevelRole).toInt();
        // The same position as the expand mark in paintGroupTexts: 4 pixels in, plus 12 per level.
        // For level 1 in a cell starting at 0 the mark covers 16 to 24, and presses from 14 to 27
        // count. Both places must change together.
        const int x = visualRect(idx).left() + 4 + level * 12;
        if (e->pos().x() >= x - 2 && e->pos().x() <= x + 11) {
            m->setExpanded(idx.row(), !idx.data(GroupExpandedRole).toBool());
            return;
        }
    }
    // The base class goes first because it moves the current cell, which may post the record being
    // left. The editor then opens only if the pressed cell did become current, and not with Shift
    // or Ctrl, which change the selection.
    QTableView::mousePressEvent(e);
    if (m_grid->options().immediateEditor && e->button() == Qt::LeftButton && idx.isValid() && idx == currentIndex() &&
        m->rowKind(idx.row()) == RowKind::Data && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        edit(idx, AllEditTriggers, e);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QModelIndex idx = indexAt(e->pos());
    if (idx.isValid() && m_grid->model()->rowKind(idx.row()) == RowKind::Group) {
        m_grid->model()->setExpanded(idx.row(), !idx.data(GroupExpandedRole).toBool());
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// Refuses group rows, and refuses ordinary editors while editing is switched off. Columns with a
// special editor kind may still open then, because button and popup editors also serve for looking
// at a value; the delegate's callback marks them read-only. AllEditTriggers passes this check and
// relies on that read-only mark.
bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && m_grid->model()->rowKind(index.row()) != RowKind::Data)
        return false;
    if (!m_grid->options().allowEdit && trigger != AllEditTriggers && index.isValid()) {
        const GridColumn &c = m_grid->model()->column(index.column());
        if (c.editor == EditorKind::Default)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

// Keeps the source's current record in step with the view. Rows are compared as source rows, so
// moving between cells of one record neither posts nor signals. The order is fixed: post the
// edited record, then move the source, then tell listeners.
void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_searching)
        m_search.clear();
    auto *m = m_grid->model();
    GridDataSource *src = m_grid->dataSource();
    const int srow = current.isValid() ? m->sourceRow(current.row()) : -1;
    const int prevRow = previous.isValid() ? m->sourceRow(previous.row()) : -1;
    // A row removed under the current index: the source says where it stands afterwards.
    if (src && srow != prevRow && !m->removingRows()) {
        // Leaving an edited row posts it; a refusal brings the user back to it.
        if (src->state() == EditState::Edit || src->state() == EditState::Insert) {
            if (src->editRow() != srow && !m_grid->postRecord()) {
                // The edited record is looked up again after the refused post and not taken from
                // previous, as its view row may differ by now.
                const int back = m->rowOfSource(src->editRow());
                if (back >= 0 && previous.isValid()) {
                    // The way back is queued because this code runs inside a change of the current
                    // index, and setting another one here would nest the two changes. The early
                    // return leaves the source on the edited record meanwhile.
                    QMetaObject::invokeMethod(this, [this, back, col = previous.column()] {
                        setCurrentIndex(model()->index(back, col));
                    }, Qt::QueuedConnection);
                }
                return;
            }
        }
        // A row without a source record leaves the source where it stands; listeners still get the
        // negative number and can react to it.
        if (srow >= 0)
            src->setCurrentRow(srow);
        emit m_grid->currentRecordChanged(srow);
    }
    if (verticalHeader())
        verticalHeader()->viewport()->update();
}

// Measures a row by counting line breaks in its visible cells. With a font height of 16 and a line
// spacing of 17 a single line needs 22 pixels, and three lines need 22 + 2 * 17 = 56. Group rows
// and grids without automatic height get the one-line value.
int GridView::rowHeightFor(int row) const
{
    const int oneLine = fontMetrics().height() + 6;
    const int maxLines = m_grid->options().cellTextMaxLineCount;
    if (!m_grid->options().autoCellHeight || maxLines <= 1)
        return oneLine;
    auto *m = m_grid->model();
    if (m->rowKind(row) != RowKind::Data)
        return oneLine;
    int lines = 1;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        // The model already cuts the text to the allowed lines.
        const QString t = m->index(row, c).data(Qt::DisplayRole).toString();
        lines = qMax(lines, int(t.count(QLatin1Char('\n'))) + 1);
    }
    lines = qMin(lines, maxLines);
    return oneLine + (lines - 1) * fontMetrics().lineSpacing();
}

// Sets the heights of the rows in sight just before they are painted, so the cost depends on the
// viewport and not on the number of records. Does nothing without a model or when no row is at the
// top.
void GridView::fitVisibleRowHeights()
{
    if (!model())
        return;
    QHeaderView *vh = verticalHeader();
    const int n = model()->rowCount();
    int row = rowAt(0);
    if (row < 0)
        return;
    QTableView *fixed = m_grid->fixedView();
    // Heights change the rows in sight, so walk down by position until the viewport is full.
    for (int y = rowViewportPosition(row); row < n && y < viewport()->height(); ++row) {
        const int h = rowHeightFor(row);
        // Resizing asks for another paint, which comes back here. The comparison ends that circle:
        // on the next pass the heights agree and nothing is changed. The fixed view gets the same
        // height, or its rows would drift away from the main ones.
        if (vh->sectionSize(row) != h) {
            vh->resizeSection(row, h);
            if (fixed)
                fixed->verticalHeader()->resizeSection(row, h);
        }
        y += h;
    }
}

void GridView::paintEvent(QPaintEvent *e)
{
    // Heights are settled before the base class paints, so that cells are drawn at their final
    // size. The extra vertical lines and group texts follow, as they go on top of the cells.
    if (m_grid->options().autoCellHeight && m_grid->options().cellTextMaxLineCount > 1)
        fitVisibleRowHeights();
    QTableView::paintEvent(e);
    if (!showGrid())
        paintVerticalLines();
    paintGroupTexts();
}

void GridView::paintGroupTexts()
{
    // A group row's text runs on over the cells after its own; painted last, so that no grid
    // line or neighbouring cell cuts through it.
    auto *m = m_grid->model();
    if (!m->isGrouped() || m->rowCount() == 0)
        return;
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        return;
    // No row at the bottom edge means that the rows end above it, so the walk goes to the last
    // one.
    if (last < 0)
        last = m->rowCount() - 1;
    const std::vector<int> cols = m_grid->visibleColumnsInOrder();
    if (cols.empty())
        return;
    QPainter p(viewport());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    p.setFont(bold);
    for (int r = first; r <= last; ++r) {
        if (m->rowKind(r) != RowKind::Group)
            continue;
        const QModelIndex idx = m->index(r, cols.front());
        const QString text = idx.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QRect cell = visualRect(idx);
        const int x = cell.left() + 4 + idx.data(GroupLevelRole).toInt() * 12;
        // The band is as wide as the cell, or as wide as indent, mark and text need. For level 1
        // in a cell at 0, 80 wide, x is 16, and a text of 120 pixels gives 16 + 14 + 120 + 6 =
        // 156. With grid lines shown, one pixel is left free at the right and bottom.
        QRect band(cell.left(), cell.top(), qMax(cell.width(), x + 14 + fm.horizontalAdvance(text) + 6 - cell.left()),
                   cell.height() - (showGrid() ? 1 : 0));
        if (showGrid())
            band.setWidth(band.width() - 1);
        const QColor bg = palette().color(QPalette::Button);
        p.fillRect(band, bg);
        if (selectionModel() && selectionModel()->isSelected(idx))
            p.fillRect(band, palette().highlight().color().lighter(160));
        p.setPen(palette().color(QPalette::ButtonText));
        p.setBrush(Qt::NoBrush);
        const QRect mark(x, cell.center().y() - 4, 9, 9);
        p.drawRect(mark);
        p.drawLine(mark.left() + 2, mark.center().y(), mark.right() - 2, mark.center().y());
        // The horizontal stroke alone reads as minus, an open group; this second stroke makes it a
        // plus for a collapsed one.
        if (!idx.data(GroupExpandedRole).toBool())
            p.drawLine(mark.center().x(), mark.top() + 2, mark.center().x(), mark.bottom() - 2);
        p.drawText(QRect(x + 14, cell.top(), band.right() - x - 14, cell.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

void GridView::paintVerticalLines()
{
    // Vertical lines only: the view draws both ways or none.
    QPainter p(viewport());
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    // The style returns the colour packed in an int, so it has to be read back as an RGBA value.
    const QColor c = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
    p.setPen(c);
    // The lines stop at the end of the last row, or at the viewport's edge if that comes first. A
    // grid without rows gets 0, and then no line is drawn.
    const int bottom = model() && model()->rowCount() > 0
        ? qMin(viewport()->height(), rowViewportPosition(model()->rowCount() - 1) + rowHeight(model()->rowCount() - 1))
        : 0;
    QHeaderView *hh = horizontalHeader();
    for (int v = 0; v < hh->count(); ++v) {
        const int l = hh->logicalIndex(v);
        if (hh->isSectionHidden(l))
            continue;
        const int x = hh->sectionViewportPosition(l) + hh->sectionSize(l) - 1;
        if (x >= 0 && x < viewport()->width() && bottom > 0)
            p.drawLine(x, 0, x, bottom - 1);
    }
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The footer and the band bar lie outside the scrolled area and compute their positions from
    // the header, so they are repainted here. Vertical scrolling does not affect them.
    if (dx) {
        m_grid->footerWidget()->update();
        m_grid->bandHeaderWidget()->update();
    }
}

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_view = new GridView(this);
    m_header = new GridHeader(this);
    m_view->setHorizontalHeader(m_header);
    // Setting the header makes the table view its parent, which is what
    // IndicatorHeader::paintSection counts on when it casts its parent widget. Both headers are
    // installed before setModel so that they get the model along with the view.
    m_view->setVerticalHeader(new IndicatorHeader(this));
    m_view->setModel(m_model);
    // The delegate asks this function what editor a cell needs, so changes to columns, options or
    // the source count from the next question on. Without a source, or for a column beyond its
    // fields, it returns the default description.
    m_delegate = new GridDelegate([this](const QModelIndex &idx) {
        EditorSpec s;
        GridDataSource *src = dataSource();
        if (!src || !idx.isValid() || idx.column() >= src->fieldCount())
            return s;
        const GridColumn &c = m_model->column(idx.column());
        s.kind = c.editor;
        // Points at the source's own field description and not at a copy, so the description must
        // not outlive the source's fields.
        s.field = &src->field(idx.column());
        // One reason is enough to make the editor read-only: the column's flag, a source that
        // cannot be modified, or the grid option. A read-only field is checked separately below,
        // where it prevents the start of an edit.
        s.readOnly = c.editorReadOnly || !src->canModify() || !m_opt.allowEdit;
        s.deleteClears = c.deleteClears;
        s.popupResizable = c.popupResizable;
        if (!s.readOnly && !s.field->readOnly) {
            QPointer<DataGrid> self(this);
            // The function made here puts the record into edit state when the editor needs it. It
            // reports failures through a guarded pointer, because it may be called after the grid
            // is gone.
            s.beginEdit = BeginEditOfRow(src, m_model->sourceRow(idx.row()), [self](const QString &m) {
                if (self)
                    self->reportError(m);
            });
        }
        if (c.buttonHandler || c.editor == EditorKind::Button || c.editor == EditorKind::BlobPopup) {
            const int srow = m_model->sourceRow(idx.row());
            const int field = idx.column();
            auto h = c.buttonHandler;
            QPointer<DataGrid> self(this);
            // Row, field and handler are captured by value, so the button keeps acting on the
            // record it was opened for. The handler may close the window with this grid in it,
            // hence the guarded pointer is tested again before the signal.
            s.button = [self, h, srow, field] {
                if (h)
                    h(srow, field);
                if (self)
                    emit self->cellButtonClicked(srow, field);
            };
        }
        return s;
    }, this);
    m_view->setItemDelegate(m_delegate);

    m_groupBox = new QWidget(this);
    m_groupLayout = new QHBoxLayout(m_groupBox);
    m_groupLayout->setContentsMargins(4, 2, 4, 2);
    m_groupHint = new QLabel(QStringLiteral("Drag a column header here to group by that column"), m_groupBox);
    m_groupHint->setEnabled(false);
    m_groupLayout->addWidget(m_groupHint);
    m_bandHeader = new BandBar(this);
    m_bandHeader->hide();
    m_footer = new FooterBar(this);

    m_filterBox = new QWidget(this);
    auto *fl = new QHBoxLayout(m_filterBox);
    fl->setContentsMargins(2, 1, 2, 1);
    auto *clear = new QToolButton(m_filterBox);
    clear->setText(QStringLiteral("x"));
    clear->setToolTip(QStringLiteral("Clear the filter"));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearFilter);
    m_filterCheck = new QToolButton(m_filterBox);
    m_filterCheck->setCheckable(true);
    m_filterCheck->setChecked(true);
    m_filterCheck->setAutoRaise(true);
    m_filterCheck->setText(QStringLiteral("Filter"));
    m_filterCheck->setToolTip(QStringLiteral("Switch the filter on or off"));
    connect(m_filterCheck, &QToolButton::toggled, this, &DataGrid::setFilterEnabled);
    m_filterLabel = new QLabel(m_filterBox);
    m_filterLabel->setTextFormat(Qt::PlainText);
    m_filterMru = new QToolButton(m_filterBox);
    m_filterMru->setText(QStringLiteral("v"));
    m_filterMru->setToolTip(QStringLiteral("Recent filters"));
    m_filterMru->setAutoRaise(true);
    // The menu is filled at the moment of the click, so it shows the current list, and its
    // positions match the indexes applyRecentFilter expects. It opens upwards by its own height,
    // as the button sits near the bottom of the grid.
    connect(m_filterMru, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        const QStringList r = recentFilters();
        for (int i = 0; i < r.size(); ++i)
            menu.addAction(r[i], this, [this, i] { applyRecentFilter(i); });
        if (!r.isEmpty())
            menu.exec(m_filterMru->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
    });
    fl->addWidget(clear);
    fl->addWidget(m_filterCheck);
    fl->addWidget(m_filterLabel, 1);
    fl->addWidget(m_filterMru);

    m_navigator = new QWidget(this);
    auto *nl = new QHBoxLayout(m_navigator);
    nl->setContentsMargins(2, 1, 2, 1);
    nl->setSpacing(1);
    auto nav = [this, nl](const QString &text, const QString &tip, std::function<void()> f) {
        auto *b = new QToolButton(m_navigator);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [f] { f(); });
        nl->addWidget(b);
    };
    nav(QStringLiteral("|<"), QStringLiteral("First"), [this] { gotoFirst(); });
    // Prior and Next ask the view's own moveCursor, so they follow the same rules as the arrow
    // keys. The move then runs through currentChanged and posts an edited record.
    nav(QStringLiteral("<"), QStringLiteral("Prior"), [this] { m_view->setCurrentIndex(m_view->moveCursor(GridView::MoveUp, {})); });
    nav(QStringLiteral(">"), QStringLiteral("Next"), [this] { m_view->setCurrentIndex(m_view->moveCursor(GridView::MoveDown, {})); });
    nav(QStringLiteral(">|"), QStringLiteral("Last"), [this] { gotoLast(); });
    nav(QStringLiteral("+"), QStringLiteral("Insert"), [this] { insertRecord(); });
    nav(QStringLiteral("-"), QStringLiteral("Delete"), [this] { deleteRecord(); });
    nav(QStringLiteral("ok"), QStringLiteral("Post"), [this] { postRecord(); });
    nav(QStringLiteral("x"), QStringLiteral("Cancel"), [this] { cancelRecord(); });
    nl->addStretch(1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_groupBox);
    lay->addWidget(m_bandHeader);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_footer);
    lay->addWidget(m_filterBox);
    lay->addWidget(m_navigator);

    // These two belong together: the first notes the record and column before the model drops its
    // rows, the second finds them again in the new rows.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::onAboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::onModelReset);
    connect(m_model, &GridModel::errorOccurred, this, &DataGrid::reportError);
    connect(m_model, &GridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &GridModel::groupingChanged, this, &DataGrid::updateGroupBox);
    connect(m_model, &GridModel::filterChanged, this, &DataGrid::updateFilterBox);
    connect(m_model, &GridModel::columnsRebuilt, this, &DataGrid::onColumnsRebuilt);
    connect(m_model, &GridModel::sortRefused, this, [this](int col, const QString &hint) {
        // Until a header click has stored a point, a refusal from a menu or from code shows its
        // hint at the mouse pointer.
        const QPoint at = m_header->m_refusedAt.isNull() ? QCursor::pos() : m_header->m_refusedAt;
        QToolTip::showText(at, hint, m_header);
        emit sortRefused(col, hint);
    });
    // With the option on, a new sort puts the current cell on the top row. A grid without a
    // current cell has focused field -1, which qMax turns into column 0.
    connect(m_model, &GridModel::sortChanged, this, [this] {
        if (m_opt.focusTopRowAfterSorting && m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(0, qMax(focusedField(), 0)));
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Writes the new width back to the model's column, from which syncColumns sets up the
        // header again. The test skips sections for which the model has no column.
        if (logical < m_model->columnCountRaw())
            m_model->column(logical).width = size;
        m_footer->update();
        m_bandHeader->update();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
        // A source that owns the field order takes the move; the header then follows it.
        if (!m_applyingOrder)
            if (GridDataSource *src = dataSource(); src && !src->fieldOrder().empty())
                src->moveField(logical, newVisual);
        // A move can change which column comes first on screen, and that column carries the text
        // of group rows.
        const auto cols = visibleColumnsInOrder();
        m_model->setGroupTextColumn(cols.empty() ? 0 : cols.front());
        m_footer->update();
        m_bandHeader->update();
    });
    // eventFilter watches these widgets for context menus, and the view's viewport for resizing as
    // well, since the fixed columns have to follow its size.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_header->viewport()->installEventFilter(this);
    m_view->verticalHeader()->viewport()->installEventFilter(this);
    // Comes last because it sets heights, colours and visibility on the widgets created above.
    applyOptions();
}

DataGrid::~DataGrid() = default;

void DataGrid::reportError(const QString &message)
{
    emit errorOccurred(message);
}

// Replaces the source, or detaches it when src is null. The old connections go first, then the
// model switches, and after that columns, order, filter box and group box are refreshed from the
// new source.
void DataGrid::setDataSource(GridDataSource *src)
{
    if (GridDataSource *old = m_model->source()) {
        // The connections have two receivers, the grid and the delegate, so both must be cut. A
        // connection left on the delegate would make the old source commit editors that belong to
        // the new one.
        disconnect(old, nullptr, this, nullptr);
        disconnect(old, &GridDataSource::aboutToPost, m_delegate, nullptr);
    }
    m_model->setSource(src);
    if (src) {
        // A post from any command (a toolbar, a menu) takes what the open editor holds.
        connect(src, &GridDataSource::aboutToPost, m_delegate, &GridDelegate::commitOpenEditors);
        // A source whose record moves by itself (a data set's Locate or Next) moves the grid.
        // So does a removed row, after which the view moves its current index without a selection.
        connect(src, &GridDataSource::fieldOrderChanged, this, &DataGrid::applySourceFieldOrder);
        // The view's own moves come back through this signal. A row that is already current and
        // selected is ignored, which stops the echo; a row that lost its highlight is shown again
        // even if the number is the same.
        connect(src, &GridDataSource::currentRowChanged, this, [this](int row) {
            if (row >= 0 && (row != currentSourceRow() || !m_view->selectionModel()->isSelected(m_view->currentIndex())))
                setCurrentSourceRow(row);
        });
    }
    m_recent.clear();
    syncColumns();
    applySourceFieldOrder();
    updateFilterBox();
    updateGroupBox();
}

// Brings the header into the order the source gives, where entry p is the field at screen position
// p. Going left to right leaves the places already set alone. From 0, 1, 2 to the order 2, 0, 1 a
// single move of section 2 to the front is enough. A list whose length differs from the number of
// sections is ignored.
void DataGrid::applySourceFieldOrder()
{
    GridDataSource *src = dataSource();
    const std::vector<int> order = src ? src->fieldOrder() : std::vector<int>{};
    if (order.empty() || int(order.size()) != m_header->count())
        return;
    // While this is set, the sectionMoved handler does not send the moves back to the source,
    // which would otherwise change the order being applied here.
    m_applyingOrder = true;
    for (int p = 0; p < int(order.size()); ++p) {
        const int v = m_header->visualIndex(order[size_t(p)]);
        if (v >= 0 && v != p)
            m_header->moveSection(v, p);
    }
    m_applyingOrder = false;
}

// Spreads the options to the model, the headers and the strips. Code that changes the options has
// to call this afterwards, except for single switches like those in the header menu, which update
// their widget themselves.
void DataGrid::applyOptions()
{
    GridModelOptions &mo = m_model->options();
    // Compared before the new value is written over the old one; the result is needed further
    // down, after the other options are in place. The group footer flag is handled the same way.
    const bool caseChanged = mo.filterCaseSensitive != m_opt.filterCaseSensitive;
    mo.filterCaseSensitive = m_opt.filterCaseSensitive;
    mo.cellTextMaxLineCount = m_opt.cellTextMaxLineCount;
    mo.gridModeBufferCount = m_opt.gridModeBufferCount;
    mo.evenColor = m_opt.evenColor;
    mo.oddColor = m_opt.oddColor;
    mo.builtInHints = m_opt.builtInHints;
    const bool footersChanged = mo.groupFooters != m_opt.groupFootersVisible;
    mo.groupFooters = m_opt.groupFootersVisible;
    auto *vh = m_view->verticalHeader();
    vh->setVisible(m_opt.showIndicator);
    vh->setFixedWidth(m_opt.indicatorWidth);
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_header->setSectionsMovable(m_opt.columnMoving);
    m_header->m_captionHeight = m_opt.headerHeight;
    m_header->m_filterRow = m_opt.filterRowVisible;
    m_header->setFixedHeight(m_header->captionHeight() + m_header->filterRowHeight());
    // The footer and the group box appear only with the rows in memory, whatever the options say.
    // setInMemory applies the same rule when the mode changes.
    m_footer->setVisible(m_opt.footerVisible && m_model->isInMemory());
    m_groupBox->setVisible(m_opt.groupByBoxVisible && m_model->isInMemory());
    m_navigator->setVisible(m_opt.navigatorVisible);
    m_view->setShowGrid(m_opt.horizontalGridLines);
    // Rows stretched by fitVisibleRowHeights are put back to one line when automatic height is
    // off. The limit of 100000 rows bounds the time this walk can take.
    if (!m_opt.autoCellHeight || m_opt.cellTextMaxLineCount <= 1)
        for (int r = 0; r < m_model->rowCount() && r < 100000; ++r)
            if (vh->sectionSize(r) != vh->defaultSectionSize())
                vh->resizeSection(r, vh->defaultSectionSize());
    if (footersChanged)
        m_model->relayout();
    m_view->setTabKeyNavigation(m_opt.tabMovesToNextCell);
    if (m_opt.inactiveSelectionColor.isValid()) {
        QPalette p = m_view->palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight, m_opt.inactiveSelectionColor);
        m_view->setPalette(p);
    }
    if (caseChanged) {
        // Re-evaluate the current filter with the new case rule.
        GridFilterState f = m_model->filter();
        m_model->setFilter({});
        m_model->setFilter(f);
    }
    updateFilterBox();
    m_header->viewport()->update();
    m_view->viewport()->update();
}

int DataGrid::columnByName(const QString &fieldName) const
{
    GridDataSource *src = dataSource();
    return src ? src->fieldIndex(fieldName) : -1;
}

int DataGrid::visualIndex(int field) const { return m_header->visualIndex(field); }

// The target counts screen positions, not fields. The move passes through the sectionMoved
// handler, so a source with its own field order hears of it. Numbers out of range are ignored.
void DataGrid::moveColumn(int field, int toVisual)
{
    const int from = m_header->visualIndex(field);
    if (from >= 0 && toVisual >= 0 && toVisual < m_header->count())
        m_header->moveSection(from, toVisual);
}

// Raises the width to the column's minimum before storing it, so the model and the header hold the
// same value.
void DataGrid::setColumnWidth(int field, int width)
{
    if (field < 0 || field >= columnCount())
        return;
    GridColumn &c = m_model->column(field);
    c.width = qMax(width, c.minWidth);
    m_header->resizeSection(field, c.width);
}

int DataGrid::columnWidth(int field) const { return m_header->sectionSize(field); }

// The flag in the model and the section's state are set together. onModelReset restores the
// sections from the flags, so hiding a section in the header alone would be undone by the next
// reset.
void DataGrid::setColumnVisible(int field, bool visible)
{
    if (field < 0 || field >= columnCount())
        return;
    m_model->column(field).visible = visible;
    m_header->setSectionHidden(field, !visible);
    updateGroupTextColumn();
    m_footer->update();
}

bool DataGrid::isColumnVisible(int field) const { return field >= 0 && field < columnCount() && !m_header->isSectionHidden(field); }

// Carries visibility and width from the model's columns to the header, the opposite direction of
// the sectionResized handler. Needed after the columns were replaced or changed in the model
// directly.
void DataGrid::syncColumns()
{
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn &c = m_model->column(i);
        m_header->setSectionHidden(i, !c.visible);
        m_header->resizeSection(i, qMax(c.width, c.minWidth));
    }
    updateGroupTextColumn();
    m_footer->update();
    m_view->viewport()->update();
}

// Returns field numbers in screen order. Tab movement, group texts and the choice of a starting
// cell use it, and callers must expect an empty list when the columns are hidden.
std::vector<int> DataGrid::visibleColumnsInOrder() const
{
    std::vector<int> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(l))
            out.push_back(l);
    }
    return out;
}

// A reset clears the view's current index. The record is remembered by its source row, because the
// same record may stand at another view row once sorting, grouping or filtering has changed.
void DataGrid::onAboutToReset()
{
    m_keepSourceRow = currentSourceRow();
    m_keepField = focusedField();
}

// Drops what refers to fields by their old numbers: recent filters, the switched-off filter, the
// filter editor's column, bands and fixed columns. After that the header is set up from the new
// columns.
void DataGrid::onColumnsRebuilt()
{
    // Filters of the old columns mean nothing to the new ones.
    m_recent.clear();
    m_disabledFilter = {};
    m_filterDisabled = false;
    if (m_header->filterEditor())
        m_header->filterEditor()->hide();
    m_header->m_editCol = -1;
    // Bands name the old fields too.
    if (!m_bands.empty() || !m_fixedFields.empty()) {
        m_bands.clear();
        m_fixedFields.clear();
        m_bandHeader->hide();
        // With the list of fixed fields now empty, this call hides the overlay that showed them.
        syncFixedView();
    }
    syncColumns();
    updateFilterBox();
    updateGroupBox();
    m_header->viewport()->update();
}

void DataGrid::updateGroupTextColumn()
{
    const auto cols = visibleColumnsInOrder();
    m_model->setGroupTextColumn(cols.empty() ? 0 : cols.front());
}

// Sets the flag and the hint without touching a sort that is already in place. sortBy shows the
// hint when the model reports the column as not sortable.
void DataGrid::setColumnServerSortable(int field, bool sortable, const QString &hint)
{
    if (field < 0 || field >= columnCount())
        return;
    m_model->column(field).serverSortable = sortable;
    m_model->column(field).notSortableHint = hint;
}

// Describes the filter in force. While the filter is switched off the model's filter is empty, so
// nothing is returned, unlike filterBoxText, which goes on showing the stored one.
std::vector<FilterCriterion> DataGrid::filterCriteria() const
{
    GridDataSource *src = dataSource();
    return src ? FilterCriteria(m_model->filter(), *src, m_opt.filterCaseSensitive) : std::vector<FilterCriterion>{};
}

// Writes "on:" or "off:" in front of the filter state. A switched-off filter has to be taken from
// m_disabledFilter, because the model's own filter is empty at that time. Without a source the
// result is empty, and restoreFilter refuses that.
QByteArray DataGrid::saveFilter() const
{
    GridDataSource *src = dataSource();
    if (!src)
        return {};
    const QByteArray state = SaveFilterState(m_filterDisabled ? m_disabledFilter : m_model->filter(), *src);
    return (m_filterDisabled ? QByteArrayLiteral("off:") : QByteArrayLiteral("on:")) + state;
}

// Reads back what saveFilter wrote, skipping 3 bytes for "on:" and 4 for "off:". Returns false
// without a source, with neither prefix, when the state cannot be read, or when the model refuses
// the filter; the last case is also reported.
bool DataGrid::restoreFilter(const QByteArray &saved)
{
    GridDataSource *src = dataSource();
    if (!src)
        return false;
    const bool off = saved.startsWith("off:");
    if (!off && !saved.startsWith("on:"))
        return false;
    const std::optional<GridFilterState> f = RestoreFilterState(saved.mid(off ? 4 : 3), *src);
    if (!f)
        return false;
    try {
        // The filter is first set as active and then switched off if the text says so, because
        // setFilterEnabled(false) is what moves it to m_disabledFilter. The flag must be false
        // before that, or the call would see no change and return.
        m_filterDisabled = false;
        m_disabledFilter = {};
        m_model->setFilter(*f);
        rememberFilter();
        if (off)
            setFilterEnabled(false);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return false;
    }
    m_header->viewport()->update();
    updateFilterBox();
    emit filterApplied();
    return true;
}

void DataGrid::onModelReset()
{
    // Visibility follows the columns (switching modes may show grouped columns again).
    for (int i = 0; i < columnCount(); ++i)
        m_header->setSectionHidden(i, !m_model->column(i).visible);
    // The overlay copies hidden flags and widths from the main header, so it follows once
    // visibility is settled. The current cell comes after that, since choosing its column depends
    // on which sections are hidden.
    if (m_fixed && !m_fixedFields.empty())
        syncFixedView();
    applySourceFieldOrder();
    followSourceRow(m_keepSourceRow, m_keepField);
    m_footer->update();
    updateFilterBox();
}

void DataGrid::followSourceRow(int AFallbackRow, int AField)
{
    // The source's current row is the one truth; the view's old row serves only a source that
    // has none (a closed data set being reopened).
    GridDataSource *src = dataSource();
    const int srow = src && src->currentRow() >= 0 ? src->currentRow() : AFallbackRow;
    if (srow < 0)
        return;
    int r = m_model->rowOfSource(srow);
    // Filtered out or collapsed: the first data row shown becomes current, and the source moves
    // there with it (through currentChanged).
    for (int i = 0; r < 0 && i < m_model->rowCount(); ++i)
        if (m_model->rowKind(i) == RowKind::Data)
            r = i;
    if (r < 0)
        return;
    const std::vector<int> vis = visibleColumnsInOrder();
    // The column is the requested one if it exists, then the focused one. A hidden or missing
    // column is replaced by the first one on screen, so that the current cell can be seen.
    int col = AField >= 0 && AField < m_model->columnCount() ? AField : focusedField();
    if (col < 0 || col >= m_model->columnCount() || m_header->isSectionHidden(col))
        col = vis.empty() ? 0 : vis.front();
    showCurrent(m_model->index(r, col));
}

void DataGrid::setInMemory(bool on)
{
    if (on == isInMemory())
        return;
    // Changing the mode renumbers the view's rows, so the place is kept as a source row and a
    // field and looked up again afterwards.
    const int keep = currentSourceRow();
    const int field = focusedField();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->setInMemory(on);
    QGuiApplication::restoreOverrideCursor();
    m_footer->setVisible(m_opt.footerVisible && on);
    m_groupBox->setVisible(m_opt.groupByBoxVisible && on);
    if (keep >= 0) {
        const int r = m_model->rowOfSource(keep);
        if (r >= 0) {
            m_view->setCurrentIndex(m_model->index(r, field >= 0 ? field : 0));
            m_view->scrollTo(m_view->currentIndex());
        }
    }
    updateGroupBox();
}

// Sets the sort, or clears it when the list is empty. Returns false when a column is refused or
// the model throws; in both cases the user is told, so callers need no message of their own.
bool DataGrid::sortBy(const std::vector<SortSpec> &specs)
{
    // A column the server cannot sort by gets the hint, as a header click does, not an error.
    if (QString hint; m_model->serverUnsortable(specs, &hint) >= 0) {
        // Sent as the model's own signal, so the refusal takes the same way as one from a header
        // click: a hint beside the header and the grid's sortRefused.
        emit m_model->sortRefused(m_model->serverUnsortable(specs), hint);
        return false;
    }
    try {
        m_model->setSort(specs);
        return true;
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Levels count from 0, and -1 takes the field out of the grouping, which is what a click on a
// group button passes.
void DataGrid::setGroupIndex(int field, int groupIndex)
{
    updateGroupTextColumn();
    m_model->setGroupIndex(field, groupIndex);
    updateGroupBox();
}

void DataGrid::updateGroupBox()
{
    const auto cols = m_model->groupedColumns();
    QStringList captions;
    for (int f : cols)
        captions << m_model->column(f).caption;
    // Nothing changed (a source detached while its window goes, say): no widget is made.
    if (m_groupBoxBuilt && cols == m_groupBoxFields && captions == m_groupBoxCaptions)
        return;
    m_groupBoxBuilt = true;
    m_groupBoxFields = cols;
    m_groupBoxCaptions = captions;
    // takeAt hands the layout item over to this code, which must delete it. The buttons are
    // deleted too, but the hint label is kept and put back, since it is created once in the
    // constructor.
    while (QLayoutItem *it = m_groupLayout->takeAt(0)) {
        if (it->widget() != m_groupHint)
            delete it->widget();
        delete it;
    }
    m_groupLayout->addWidget(m_groupHint);
    m_groupHint->setVisible(cols.empty());
    for (int f : cols) {
        auto *b = new QToolButton(m_groupBox);
        b->setText(m_model->column(f).caption);
        b->setToolTip(QStringLiteral("Click to ungroup"));
        // dropOnGroupBox reads this property to know which field a button stands for.
        b->setProperty("vgridField", f);
        connect(b, &QToolButton::clicked, this, [this, f] { setGroupIndex(f, -1); });
        m_groupLayout->addWidget(b);
    }
    m_groupLayout->addStretch(1);
    m_groupBox->setAcceptDrops(true);
}

// ---------------------------------------------------------------- filters

void DataGrid::setFilterRowText(int field, const QString &text)
{
    if (field < 0 || field >= columnCount())
        return;
    GridFilterState f = m_model->filter();
    // Starts from the column's present filter, so that values chosen in its list stay in force
    // while the typed text changes.
    ColumnFilter cf = f.columns.count(field) ? f.columns[field] : ColumnFilter{};
    cf.rowText = text;
    // The text goes straight into the model's filter, so the filter counts as switched on again.
    // If the flag stayed set, the filter row and the filter box would show the stored filter in
    // place of the active one.
    m_filterDisabled = false;
    m_model->setColumnFilter(field, cf);
    rememberFilter();
    m_header->viewport()->update();
    emit filterApplied();
}

// Reads the stored filter while filtering is off, so that the typed texts stay visible in the
// filter row.
QString DataGrid::filterRowText(int field) const
{
    const auto &cols = (m_filterDisabled ? m_disabledFilter : m_model->filter()).columns;
    auto it = cols.find(field);
    return it == cols.end() ? QString() : it->second.rowText;
}

// The counterpart of setFilterRowText: replaces the chosen values and keeps the typed text. An
// empty list removes the value filter altogether, whereas an empty set would be a filter that no
// row passes.
void DataGrid::setValueFilter(int field, const QStringList &values)
{
    GridFilterState f = m_model->filter();
    ColumnFilter cf = f.columns.count(field) ? f.columns[field] : ColumnFilter{};
    if (values.isEmpty())
        cf.values.reset();
    else
        cf.values = QSet<QString>(values.begin(), values.end());
    m_filterDisabled = false;
    m_model->setColumnFilter(field, cf);
    rememberFilter();
    emit filterApplied();
}

// Drops the active filter and the switched-off one, so that switching the filter on later does not
// bring the old one back. The list of recent filters stays.
void DataGrid::clearFilter()
{
    m_filterDisabled = false;
    m_disabledFilter = {};
    m_model->setFilter({});
    if (m_header->filterEditor())
        m_header->filterEditor()->hide();
    m_header->viewport()->update();
    updateFilterBox();
    emit filterApplied();
}

// Puts the active filter at the front of the recent list; an equal older entry is removed first,
// so a filter used again moves up and is not listed twice. An inactive filter is not recorded.
void DataGrid::rememberFilter()
{
    const GridFilterState &f = m_model->filter();
    if (!f.isActive())
        return;
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), f), m_recent.end());
    m_recent.insert(m_recent.begin(), f);
    // The filter typed so far replaces the one it grew from, so that typing leaves one entry.
    if (m_recent.size() > 1) {
        const GridFilterState &prev = m_recent[1];
        // Two neighbouring entries count as one piece of typing when they filter the same columns
        // with the same values, and one text begins with the other. Typing "a", "ab", "abc" leaves
        // "abc", and deleting letters works the same way. A filter on a further column is kept as
        // its own entry.
        if (prev.columns.size() == f.columns.size()) {
            bool grown = true;
            for (const auto &[k, v] : f.columns) {
                auto it = prev.columns.find(k);
                if (it == prev.columns.end() || it->second.values != v.values ||
                    !(v.rowText.startsWith(it->second.rowText) || it->second.rowText.startsWith(v.rowText)))
                    grown = false;
            }
            if (grown)
                m_recent.erase(m_recent.begin() + 1);
        }
    }
    if (int(m_recent.size()) > m_opt.recentFilterCount)
        m_recent.resize(size_t(qMax(0, m_opt.recentFilterCount)));
    updateFilterBox();
}

// Keeps the order of m_recent, so a position in this list can be passed to applyRecentFilter.
QStringList DataGrid::recentFilters() const
{
    QStringList out;
    if (GridDataSource *src = dataSource())
        for (const GridFilterState &f : m_recent)
            out << DescribeFilter(f, *src, m_opt.filterCaseSensitive);
    return out;
}

void DataGrid::applyRecentFilter(int index)
{
    if (index < 0 || index >= int(m_recent.size()))
        return;
    // A copy, because rememberFilter removes and reinserts entries of the same list while this
    // filter is in use.
    const GridFilterState f = m_recent[size_t(index)];
    m_filterDisabled = false;
    m_model->setFilter(f);
    rememberFilter();
    m_header->viewport()->update();
    emit filterApplied();
}

// Switching off moves the filter from the model to m_disabledFilter, switching on moves it back.
// Calls that ask for the present state return at once; otherwise a second switch-off would store
// the empty filter over the saved one.
void DataGrid::setFilterEnabled(bool on)
{
    if (on == !m_filterDisabled)
        return;
    if (!on) {
        m_disabledFilter = m_model->filter();
        m_filterDisabled = true;
        m_model->setFilter({});
    } else {
        m_filterDisabled = false;
        m_model->setFilter(m_disabledFilter);
        m_disabledFilter = {};
    }
    updateFilterBox();
    emit filterApplied();
}

// While the filter is off, the stored one is described. updateFilterBox hides the box when the
// text is empty, and with it the button that switches the filter on again would be gone.
QString DataGrid::filterBoxText() const
{
    GridDataSource *src = dataSource();
    if (!src)
        return {};
    return DescribeFilter(m_filterDisabled ? m_disabledFilter : m_model->filter(), *src, m_opt.filterCaseSensitive);
}

void DataGrid::updateFilterBox()
{
    const QString t = filterBoxText();
    m_filterLabel->setText(t);
    {
        // setChecked would emit toggled and run setFilterEnabled. This is a mere refresh of the
        // button, so its signals are held back.
        const QSignalBlocker b(m_filterCheck);
        m_filterCheck->setChecked(!m_filterDisabled);
    }
    m_filterMru->setEnabled(!m_recent.empty());
    m_filterBox->setVisible(m_opt.filterBoxVisible && !t.isEmpty());
}

void DataGrid::showValueList(int field, const QPoint &global)
{
    if (QWidget *w = openValueList(field))
        w->move(global);
}

// Builds the checkable list of a column's values and returns the popup, so that the caller can
// place it. The popup deletes itself when closed, so the pointer must not be kept. Returns null
// for a column out of range.
QWidget *DataGrid::openValueList(int field)
{
    if (field < 0 || field >= columnCount())
        return nullptr;
    if (auto *old = findChild<QWidget *>(QStringLiteral("vgridValueListPopup")))
        old->close();
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("vgridValueListPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("vgridValueList"));
    lay->addWidget(list);
    // The values of the other columns' filters only: a column's own list keeps every value.
    const auto &cols = m_model->filter().columns;
    auto it = cols.find(field);
    // No value means that the column has no value filter, which is shown as everything ticked. The
    // set is a copy, so the ticks do not change the filter before OK.
    const std::optional<QSet<QString>> current = it == cols.end() ? std::nullopt : it->second.values;
    auto *all = new QListWidgetItem(QStringLiteral("(All)"), list);
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // The option limits how many values are offered; qMax keeps the limit at 1 or more.
    const QStringList vals = m_model->distinctValues(field, qMax(1, m_opt.filterMaxValueListCount));
    QStringList known = vals;
    if (current)
        for (const QString &v : *current)
            if (!known.contains(v))
                known << v; // a chosen value filtered out elsewhere stays choosable
    for (const QString &v : known) {
        auto *item = new QListWidgetItem(v.isEmpty() ? QStringLiteral("(Blanks)") : v, list);
        item->setData(Qt::UserRole, v);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(!current || current->contains(v) ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(current ? Qt::Unchecked : Qt::Checked);
    connect(list, &QListWidget::itemChanged, popup, [list, all](QListWidgetItem *item) {
        // Setting ticks emits itemChanged again, which would run this code inside itself. Item 0
        // is "(All)", so the loops over values start at 1.
        const QSignalBlocker b(list);
        if (item == all) {
            for (int i = 1; i < list->count(); ++i)
                list->item(i)->setCheckState(all->checkState());
            return;
        }
        bool every = true;
        for (int i = 1; i < list->count(); ++i)
            every = every && list->item(i)->checkState() == Qt::Checked;
        all->setCheckState(every ? Qt::Checked : Qt::Unchecked);
    });
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), popup);
    ok->setObjectName(QStringLiteral("vgridValueListOk"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), popup);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, popup, &QWidget::close);
    // Each item keeps its real value in the user role, because a blank one is displayed as
    // "(Blanks)". With two of five values ticked the filter holds those two.
    connect(ok, &QPushButton::clicked, popup, [this, popup, list, all, field] {
        QStringList chosen;
        for (int i = 1; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                chosen << list->item(i)->data(Qt::UserRole).toString();
        // Every value (or none) means no value filter: an empty choice would hide every row.
        setValueFilter(field, all->checkState() == Qt::Checked ? QStringList() : chosen);
        popup->close();
    });
    popup->show();
    return popup;
}

// Returns true when the drag ended on the group box and has been used for grouping;
// mouseReleaseEvent then undoes the column move. Returns false in grid mode or when the box is not
// visible, and the drag stays a plain move.
bool DataGrid::dropOnGroupBox(int field, const QPoint &global)
{
    if (!isInMemory() || !m_groupBox->isVisible() || field < 0 || field >= columnCount())
        return false;
    const QPoint p = m_groupBox->mapFromGlobal(global);
    if (!m_groupBox->rect().contains(p))
        return false;
    // The drop position among the group buttons decides the grouping level.
    const auto cols = m_model->groupedColumns();
    // Counts the buttons whose centre is left of the drop point. With buttons centred at 40 and
    // 120, a drop at 80 gives level 1, between the two. The dragged field's own button is left
    // out, so dropping the first group behind the second of two gives level 1 and not 2.
    int level = 0;
    for (int i = 0; i < m_groupLayout->count(); ++i) {
        auto *b = qobject_cast<QToolButton *>(m_groupLayout->itemAt(i)->widget());
        if (b && b->geometry().center().x() < p.x() && b->property("vgridField").toInt() != field)
            ++level;
    }
    setGroupIndex(field, qMin(level, int(cols.size())));
    return true;
}

// ---------------------------------------------------------------- current row

int DataGrid::currentSourceRow() const
{
    const QModelIndex cur = m_view->currentIndex();
    return cur.isValid() ? m_model->sourceRow(cur.row()) : -1;
}

// Returns false when the record has no row in the view, for instance because it is filtered out;
// the current cell then stays and the caller decides what to do.
bool DataGrid::setCurrentSourceRow(int sourceRow)
{
    const int r = m_model->rowOfSource(sourceRow);
    if (r < 0)
        return false;
    int col = focusedField();
    if (col < 0) {
        const auto cols = visibleColumnsInOrder();
        col = cols.empty() ? 0 : cols.front();
    }
    showCurrent(m_model->index(r, col));
    return true;
}

void DataGrid::showCurrent(const QModelIndex &AIndex)
{
    // Also when the view moved its current index by itself (a removed row): the row the data set
    // stands on is the one highlighted, alone.
    m_view->selectionModel()->setCurrentIndex(AIndex, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(AIndex);
}

int DataGrid::focusedField() const
{
    const QModelIndex cur = m_view->currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

// Keeps the current row and changes the column. Without a current cell it starts on row 0.
void DataGrid::setFocusedField(int field)
{
    const QModelIndex cur = m_view->currentIndex();
    m_view->setCurrentIndex(m_model->index(cur.isValid() ? cur.row() : 0, field));
}

void DataGrid::gotoFirst()
{
    if (m_model->rowCount() > 0) {
        m_view->setCurrentIndex(m_model->index(0, focusedField() >= 0 ? focusedField() : 0));
        m_view->scrollToTop();
    }
}

void DataGrid::gotoLast()
{
    GridDataSource *src = dataSource();
    if (!src)
        return;
    // In grid mode the view holds just the rows fetched so far, so the last one is known only
    // after the rest has been loaded. An installed handler takes over the loading from the model.
    if (!isInMemory() && !src->atEnd()) {
        // Waits for a non-blocking run instead of asking for rows that are on their way.
        QPointer<DataGrid> self(this);
        if (m_fetchAllHandler)
            m_fetchAllHandler();
        else
            m_model->fetchAllRows();
        // Loading can let other events run, and one of them may close the window. After that no
        // member may be touched.
        if (!self)
            return;
    }
    // Read after the loading, as the number of rows may have grown.
    const int n = m_model->rowCount();
    if (n > 0) {
        m_view->setCurrentIndex(m_model->index(n - 1, focusedField() >= 0 ? focusedField() : 0));
        m_view->scrollToBottom();
    }
}

// ---------------------------------------------------------------- best fit

int DataGrid::bestFitWidth(int field) const
{
    if (field < 0 || field >= columnCount())
        return 0;
    const GridColumn &c = m_model->column(field);
    const QFontMetrics fm = m_view->fontMetrics();
    // The caption with the room of a sort mark, sorted or not, so that sorting never cuts it.
    QFont captionFont = m_header->font();
    captionFont.setBold(c.captionBold); // a key column's bold caption is wider
    // The width is the larger of caption and widest cell. A caption of 60 with room for one sort
    // mark gives 60 + 10 + 12 = 82, and a cell text of 140 gives 150. The caption counts even when
    // the grid has no rows.
    int w = QFontMetrics(captionFont).horizontalAdvance(c.caption) + 10 + m_header->sortMarkWidth(field, true);
    const int rows = m_model->rowCount();
    // Zero or a negative option measures the whole row set; a positive one keeps large grids quick
    // by looking at the first rows alone.
    const int limit = m_opt.bestFitMaxRows > 0 ? qMin(rows, m_opt.bestFitMaxRows) : rows;
    // An image takes the view's icon size and the gap the style leaves after it.
    const int imageWidth = m_view->iconSize().isValid() ? m_view->iconSize().width() + 6
                                                        : m_view->style()->pixelMetric(QStyle::PM_SmallIconSize) + 6;
    for (int r = 0; r < limit; ++r) {
        if (m_model->rowKind(r) != RowKind::Data)
            continue;
        const QModelIndex at = m_model->index(r, field);
        const QString t = at.data(Qt::DisplayRole).toString();
        const int image = c.images.empty() || at.data(Qt::DecorationRole).isNull() ? 0 : imageWidth;
        for (const QString &line : t.split(QLatin1Char('\n')))
            w = qMax(w, (line.isEmpty() ? 0 : fm.horizontalAdvance(line)) + image + 10);
    }
    // The minimum comes first and the maximum last, so here the maximum wins if the two disagree.
    // bestFit passes the result through setColumnWidth, which applies the minimum once more.
    w = qMax(w, c.minWidth);
    if (!m_opt.unlimitedBestFit && c.bestFitMaxWidth > 0)
        w = qMin(w, c.bestFitMaxWidth);
    return w;
}

void DataGrid::bestFit(int field)
{
    setColumnWidth(field, bestFitWidth(field));
}

void DataGrid::bestFitAll()
{
    for (int f : visibleColumnsInOrder())
        bestFit(f);
}

// ---------------------------------------------------------------- editing

void DataGrid::insertRecord()
{
    GridDataSource *src = dataSource();
    if (!src || !src->canModify())
        return;
    // The new record goes in at the current one, or behind the last when there is no current
    // record.
    int srow = currentSourceRow();
    if (srow < 0)
        srow = src->rowCount();
    try {
        src->insertRow(srow);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return;
    }
    // The source decides where the new record stands, so its row is asked for and not assumed to
    // be srow. A record that has no view row leaves the current cell unchanged.
    const int r = m_model->rowOfSource(src->editRow());
    if (r >= 0) {
        const auto cols = visibleColumnsInOrder();
        m_view->setCurrentIndex(m_model->index(r, cols.empty() ? 0 : cols.front()));
    }
}

void DataGrid::deleteRecord()
{
    GridDataSource *src = dataSource();
    const int srow = currentSourceRow();
    if (!src || !src->canModify() || srow < 0)
        return;
    // Without a confirmation callback the record is deleted without a question.
    if (m_confirmDelete && !m_confirmDelete())
        return;
    // Noted before the deletion, because the removal itself moves the view's current index.
    const int viewRow = m_view->currentIndex().row();
    const int col = focusedField();
    try {
        src->deleteRow(srow);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return;
    }
    // The data set stands on the record after the deleted one (or the one before the last).
    if (!setCurrentSourceRow(src->currentRow())) {
        // Reached when the source's record has no row in the view. The cell then stays at the same
        // height: after deleting row 9 of rows 0 to 9, nine remain and the smaller of 9 and 8
        // gives the last row.
        const int n = m_model->rowCount();
        if (n > 0)
            m_view->setCurrentIndex(m_model->index(qMin(viewRow, n - 1), col >= 0 ? col : 0));
    }
}

// True means that nothing stands in the way of going on: the record was posted, or there was
// nothing to post. False means that the source refused; the message has been reported, and
// GridView::currentChanged uses the result to go back to the record.
bool DataGrid::postRecord()
{
    GridDataSource *src = dataSource();
    if (!src || src->state() == EditState::Browse || src->state() == EditState::Inactive)
        return true;
    // The text in an open editor is not yet in the record. It has to be committed before post, or
    // the last thing typed would be missing.
    m_delegate->commitOpenEditors();
    try {
        src->post();
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
        return false;
    }
    m_view->verticalHeader()->viewport()->update();
    return true;
}

// A failure is reported but not returned. The indicator is repainted in either case, as its mark
// depends on the edit state.
void DataGrid::cancelRecord()
{
    GridDataSource *src = dataSource();
    if (!src)
        return;
    try {
        src->cancel();
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    }
    m_view->verticalHeader()->viewport()->update();
}

// The result tells keyPressEvent whether Delete has been dealt with. Clearing needs the column's
// consent, a source and a field that can be written, and the grid's edit option.
bool DataGrid::clearFocusedCell()
{
    const QModelIndex cur = m_view->currentIndex();
    GridDataSource *src = dataSource();
    if (!cur.isValid() || !src || m_model->rowKind(cur.row()) != RowKind::Data)
        return false;
    const GridColumn &c = m_model->column(cur.column());
    if (!c.deleteClears || c.editorReadOnly || !src->canModify() || src->field(cur.column()).readOnly || !m_opt.allowEdit)
        return false;
    // An empty cell counts as done without a write, so pressing Delete on it does not put the
    // record into edit state.
    if (cur.data(IsNullRole).toBool())
        return true;
    return m_model->setData(cur, QVariant(), Qt::EditRole);
}

// ---------------------------------------------------------------- hit tests and menus

GridHit DataGrid::hitTest(const QPoint &pos) const
{
    // Takes a point in grid coordinates and asks which child widget lies there, then maps the
    // point into that widget. Columns are field numbers; rows are given both as view row and as
    // source row. Widgets that match no branch leave the hit at its default.
    GridHit h;
    QWidget *w = childAt(pos);
    if (!w)
        return h;
    if (w == m_footer || m_footer->isAncestorOf(w)) {
        h.zone = HitZone::Footer;
        // The footer has no sections of its own. Its column is found by taking the x position to
        // the header, which lies directly above with the same sections.
        const QPoint hp = m_header->viewport()->mapFrom(this, pos);
        h.column = m_header->logicalIndexAt(hp.x());
        return h;
    }
    if (w == m_groupBox || m_groupBox->isAncestorOf(w)) {
        h.zone = HitZone::GroupByBox;
        return h;
    }
    if (w == m_header->viewport() || w == m_header || (m_header->filterEditor() && w == m_header->filterEditor())) {
        const QPoint hp = m_header->viewport()->mapFrom(this, pos);
        h.column = m_header->logicalIndexAt(hp.x());
        h.zone = h.column < 0 ? HitZone::EmptyArea : (m_header->inFilterRow(hp) ? HitZone::FilterRow : HitZone::Header);
        return h;
    }
    QHeaderView *vh = m_view->verticalHeader();
    if (w == vh->viewport() || w == vh) {
        const QPoint vp = vh->viewport()->mapFrom(this, pos);
        h.row = vh->logicalIndexAt(vp.y());
        h.zone = h.row < 0 ? HitZone::EmptyArea : HitZone::RowIndicator;
        h.sourceRow = m_model->sourceRow(h.row);
        return h;
    }
    if (m_fixed && m_fixed->isVisible() && (w == m_fixed->horizontalHeader()->viewport() || w == m_fixed->horizontalHeader())) {
        const QPoint hp = m_fixed->horizontalHeader()->viewport()->mapFrom(this, pos);
        h.column = m_fixed->horizontalHeader()->logicalIndexAt(hp.x());
        h.zone = h.column < 0 ? HitZone::EmptyArea : HitZone::Header;
        return h;
    }
    // The overlay of fixed columns covers part of the main view, so the cell must be looked up in
    // the table that was really hit; the main view would name the column scrolled beneath it.
    QTableView *cells = m_fixed && m_fixed->isVisible() && (w == m_fixed->viewport() || m_fixed->viewport()->isAncestorOf(w))
        ? m_fixed : static_cast<QTableView *>(m_view);
    if (w == cells->viewport() || cells->viewport()->isAncestorOf(w)) {
        const QPoint vp = cells->viewport()->mapFrom(this, pos);
        const QModelIndex idx = cells->indexAt(vp);
        if (!idx.isValid()) {
            h.zone = HitZone::EmptyArea;
            return h;
        }
        h.row = idx.row();
        h.column = idx.column();
        h.sourceRow = m_model->sourceRow(idx.row());
        h.zone = m_model->rowKind(idx.row()) == RowKind::Data ? HitZone::Cell : HitZone::GroupRow;
        return h;
    }
    // What is left inside the view, such as its scroll bars, counts as empty area.
    if (w == m_view || m_view->isAncestorOf(w))
        h.zone = HitZone::EmptyArea;
    return h;
}

// Registers the menu for a zone. A null menu counts as none, and for the header the built-in menu
// then appears.
void DataGrid::setZoneMenu(HitZone zone, QMenu *menu)
{
    m_menus[zone] = menu;
}

void DataGrid::onContextMenu(QWidget *w, const QPoint &pos)
{
    const QPoint gp = w->mapTo(this, pos);
    m_lastHit = hitTest(gp);
    if (m_lastHit.zone == HitZone::Cell) {
        const QModelIndex idx = m_model->index(m_lastHit.row, m_lastHit.column);
        // A click on an unselected cell makes it current, so the menu acts on what was clicked. A
        // cell inside the selection leaves it alone, so a command can work on the selected cells
        // together.
        if (!m_view->selectionModel()->isSelected(idx))
            m_view->setCurrentIndex(idx);
    }
    // Sent before the menu opens and after the current cell has moved, so a listener can prepare
    // the menu for the place that was hit.
    emit contextMenuRequested(m_lastHit, w->mapToGlobal(pos));
    // The filter row shares the menu registered for the header. The built-in menu further down is
    // limited to the caption itself.
    auto it = m_menus.find(m_lastHit.zone == HitZone::FilterRow ? HitZone::Header : m_lastHit.zone);
    if (it != m_menus.end() && it->second) {
        it->second->popup(w->mapToGlobal(pos));
        return;
    }
    if (m_lastHit.zone == HitZone::Header)
        showHeaderMenu(m_lastHit.column, w->mapToGlobal(pos));
}

void DataGrid::showHeaderMenu(int field, const QPoint &global)
{
    auto *menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu cannot be a local object; it
    // deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Sort Ascending"), this, [this, field] { sortBy({{field, SortOrder::Ascending}}); });
    menu->addAction(QStringLiteral("Sort Descending"), this, [this, field] { sortBy({{field, SortOrder::Descending}}); });
    menu->addAction(QStringLiteral("Clear Sorting"), this, [this] { sortBy({}); });
    menu->addSeparator();
    if (isInMemory()) {
        // Decides both the caption and the action. A new group becomes the innermost level: with
        // two grouped columns the index is 2. The number is taken when the action runs, not when
        // the menu is built.
        const bool grouped = m_model->column(field).groupIndex >= 0;
        menu->addAction(grouped ? QStringLiteral("Ungroup") : QStringLiteral("Group By This Field"), this,
                        [this, field, grouped] { setGroupIndex(field, grouped ? -1 : int(m_model->groupedColumns().size())); });
        QAction *gb = menu->addAction(QStringLiteral("Show Group By Box"), this, [this](bool on) {
            // The option is changed along with the widget, so that a later applyOptions does not
            // undo the user's choice. The footer entry does the same.
            m_opt.groupByBoxVisible = on;
            m_groupBox->setVisible(on);
        });
        gb->setCheckable(true);
        gb->setChecked(m_opt.groupByBoxVisible);
        QAction *ft = menu->addAction(QStringLiteral("Show Footer"), this, [this](bool on) {
            m_opt.footerVisible = on;
            m_footer->setVisible(on);
        });
        ft->setCheckable(true);
        ft->setChecked(m_opt.footerVisible);
        menu->addAction(QStringLiteral("Full Expand"), this, [this] { m_model->expandAll(true); });
        menu->addAction(QStringLiteral("Full Collapse"), this, [this] { m_model->expandAll(false); });
        menu->addSeparator();
    }
    if (m_opt.columnHiding) {
        menu->addAction(QStringLiteral("Remove This Column"), this, [this, field] { setColumnVisible(field, false); });
        QMenu *chooser = menu->addMenu(QStringLiteral("Show Field Chooser"));
        // Hidden columns are listed too, since this is where a column removed from the grid can be
        // brought back.
        for (int i = 0; i < columnCount(); ++i) {
            QAction *a = chooser->addAction(m_model->column(i).caption, this, [this, i](bool on) { setColumnVisible(i, on); });
            a->setCheckable(true);
            a->setChecked(isColumnVisible(i));
        }
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Best Fit"), this, [this, field] { bestFit(field); });
    menu->addAction(QStringLiteral("Best Fit (all columns)"), this, [this] { bestFitAll(); });
    menu->popup(global);
}

// Handles three things for the watched widgets: the size of the fixed columns, context menus, and
// the closing keys of the filter editor. Returning true stops the widget's own handling.
bool DataGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_view->viewport() && e->type() == QEvent::Resize && m_fixed)
        placeFixedView(); // after the viewport has its new size

    if (e->type() == QEvent::ContextMenu) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && (w == m_view->viewport() || w == m_header->viewport() || w == m_view->verticalHeader()->viewport()
                  || (m_fixed && w == m_fixed->viewport()))) {
            onContextMenu(w, static_cast<QContextMenuEvent *>(e)->pos());
            return true;
        }
    }
    if (m_header->filterEditor() && o == m_header->filterEditor() && e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Escape puts the filter's present text back into the editor, the other keys commit
            // what was typed. This has to happen before hide(), because losing the focus can fire
            // editingFinished, which commits whatever the editor holds. The column is found from
            // the editor's centre, as it lies in the header's viewport.
            if (ke->key() == Qt::Key_Escape)
                m_header->filterEditor()->setText(filterRowText(m_header->logicalIndexAt(m_header->filterEditor()->geometry().center())));
            else
                setFilterRowText(m_header->logicalIndexAt(m_header->filterEditor()->geometry().center()), m_header->filterEditor()->text());
            m_header->filterEditor()->hide();
            m_view->setFocus();
            const std::vector<int> vis = visibleColumnsInOrder();
            // Gives the view a current cell if it has none, so that the arrow keys have a place to
            // start from.
            if (!m_view->currentIndex().isValid() && m_model->rowCount() > 0 && !vis.empty())
                m_view->setCurrentIndex(m_model->index(0, vis.front()));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void DataGrid::setBands(const std::vector<GridBand> &bands)
{
    m_bands = bands;
    m_bandHeader->setVisible(!bands.empty());
    // Fixed bands first, then the others; a band's columns side by side in its order.
    std::vector<const GridBand *> order;
    for (const GridBand &b : m_bands)
        if (b.fixed)
            order.push_back(&b);
    for (const GridBand &b : m_bands)
        if (!b.fixed)
            order.push_back(&b);
    // Positions are handed out one after the other, and a field out of range takes none. With a
    // loose band of fields 3 and 4 and a fixed band of field 0, the screen order starts 0, 3, 4.
    // Columns without a band end up to the right.
    int v = 0;
    for (const GridBand *b : order)
        for (int f : b->fields)
            if (f >= 0 && f < columnCount())
                moveColumn(f, v++);
    m_fixedFields.clear();
    for (const GridBand *b : order)
        if (b->fixed)
            for (int f : b->fields)
                if (f >= 0 && f < columnCount())
                    m_fixedFields.push_back(f);
    syncFixedView();
    m_bandHeader->update();
}

// Shows, refreshes or hides the overlay for the fixed columns. The table is created on first need
// and kept, so the connections in the creation block are made once. Call it whenever the fixed
// fields, their order or their visibility change.
void DataGrid::syncFixedView()
{
    if (m_fixedFields.empty()) {
        if (m_fixed)
            m_fixed->hide();
        return;
    }
    if (!m_fixed) {
        // A second view over the same model and selection, laid over the left of the main one:
        // the fixed columns stay put while the main view scrolls beneath it.
        m_fixed = new QTableView(m_view);
        m_fixed->setObjectName(QStringLiteral("vgridFixedView"));
        m_fixed->setModel(m_model);
        // Sharing the selection model makes the two tables show one selection and one current
        // cell, and a click in either goes through the main view's currentChanged.
        m_fixed->setSelectionModel(m_view->selectionModel());
        m_fixed->setItemDelegate(m_delegate);
        // The overlay takes no focus and starts no editor of its own. Keys go to the main view,
        // and a double click is handed over to it, so that editing has one path.
        m_fixed->setFocusPolicy(Qt::NoFocus);
        m_fixed->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_fixed->setSelectionBehavior(m_view->selectionBehavior());
        m_fixed->setSelectionMode(m_view->selectionMode());
        m_fixed->verticalHeader()->hide();
        m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_fixed->horizontalHeader()->setSectionsClickable(false);
        m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fixed->setVerticalScrollMode(m_view->verticalScrollMode());
        m_fixed->setFrameShape(QFrame::NoFrame);
        m_fixed->setWordWrap(false);
        // The two scroll bars drive each other. setValue with an unchanged value emits nothing, so
        // the exchange stops after one round.
        connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_fixed && logical < m_fixed->horizontalHeader()->count()) {
                m_fixed->setColumnWidth(logical, size);
                placeFixedView();
            }
        });
        connect(m_fixed, &QTableView::doubleClicked, this, [this](const QModelIndex &idx) {
            m_view->setFocus();
            m_view->edit(idx);
        });
        // Lets eventFilter see context menus on the fixed columns as well.
        m_fixed->viewport()->installEventFilter(this);
    }
    QHeaderView *fh = m_fixed->horizontalHeader();
    for (int i = 0; i < columnCount(); ++i) {
        const bool fixed = std::find(m_fixedFields.begin(), m_fixedFields.end(), i) != m_fixedFields.end();
        // A column shows here when it is fixed and not hidden in the main header. Both tables use
        // the same model, so the others must be hidden explicitly.
        m_fixed->setColumnHidden(i, !fixed || m_header->isSectionHidden(i));
        m_fixed->setColumnWidth(i, m_header->sectionSize(i));
    }
    for (int v = 0; v < int(m_fixedFields.size()); ++v)
        if (m_fixedFields[size_t(v)] < columnCount())
            fh->moveSection(fh->visualIndex(m_fixedFields[size_t(v)]), v);
    // The same default height and scroll position keep the rows of both tables level. Heights set
    // for single rows are copied in fitVisibleRowHeights.
    m_fixed->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    m_fixed->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    m_fixed->show();
    placeFixedView();
}

// Lays the overlay over the left part of the main view, starting after the frame and the row
// indicator. With a frame of 1, an indicator of 12 and fixed columns of 100 and 60 it starts at x
// 13 and is 160 wide, or as wide as the viewport if that is narrower.
void DataGrid::placeFixedView()
{
    if (!m_fixed || m_fixedFields.empty())
        return;
    int w = 0;
    for (int f : m_fixedFields)
        if (!m_header->isSectionHidden(f))
            w += m_header->sectionSize(f);
    const int fw = m_view->frameWidth();
    const int x = fw + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    // The overlay has a header of its own, which must be as tall as the main one, filter row
    // included, for the rows below to line up. That is also why the header's height is added to
    // the viewport's in the geometry.
    m_fixed->horizontalHeader()->setFixedHeight(m_header->height());
    m_fixed->setGeometry(x, fw, qMin(w, m_view->viewport()->width()), m_view->viewport()->height() + m_header->height());
    m_fixed->raise();
}

} // namespace vgrid
