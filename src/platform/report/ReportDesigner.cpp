/*
 * Lets the user edit the pages of a report on a drawn canvas, with a property panel beside it. The
 * canvas turns mouse and key input into changes of the selected object or band and reports them
 * through objectEdited, which refreshes the panel; input in the panel goes the other way through
 * applyProperties. The selection is kept as indices in the dialog, either an object or a band, and
 * is looked up again for each use. m_loading keeps the two directions apart while the panel is
 * being filled. Whatever changes band heights or the shown page has to call layoutBands, since
 * drawing and hit tests use the positions it stores.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/report/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vreport {

namespace {

constexpr int kPad = 16;     // around the page
constexpr int kCaption = 16; // the strip above each band with its name
constexpr int kHandle = 7;   // the sizing handle at an object's bottom right

// Rank of a band type from the top of the design page to its bottom, the first sort key of
// layoutBands. The page footer ranks below the report summary, and a type without a case gets 8
// and goes last.
int bandOrder(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::ColumnHeader: return 2;
    case BandType::MasterData: return 3;
    case BandType::Child: return 4;
    case BandType::Footer: return 5;
    case BandType::ReportSummary: return 6;
    case BandType::PageFooter: return 7;
    }
    return 8;
}

QString bandTypeName(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return QStringLiteral("Report Title");
    case BandType::PageHeader: return QStringLiteral("Page Header");
    case BandType::ColumnHeader: return QStringLiteral("Column Header");
    case BandType::MasterData: return QStringLiteral("Master Data");
    case BandType::Child: return QStringLiteral("Child");
    case BandType::Footer: return QStringLiteral("Footer");
    case BandType::ReportSummary: return QStringLiteral("Report Summary");
    case BandType::PageFooter: return QStringLiteral("Page Footer");
    }
    return {};
}

// Runs the action of a toolbar button or panel field and shows a std::exception as a message box.
// Qt does not support exceptions that leave a slot and pass through its event loop, so slots that
// may throw are wrapped in this.
template <typename F> void guarded(QWidget *parent, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Report Designer"),
                        QString::fromStdString(e.what()), QMessageBox::Ok, parent);
        // The message may quote names or texts with "<" in them; as plain text they are shown as
        // they are and not read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace

// The page being designed: bands stacked in print order, each under a caption strip, with their
// objects drawn at their design geometry (one canvas pixel per screen unit).
class DesignCanvas : public QWidget
{
public:
    explicit DesignCanvas(ReportDesigner *d) : QWidget(nullptr), m_d(d)
    {
        // Arrow keys and Delete reach the canvas only while it has the focus. Mouse tracking
        // delivers moves without a pressed button, which the cursor changes in mouseMoveEvent
        // depend on.
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    // The page of the current tab, or null when there is none. The pointer leads into the report's
    // page list, so it is fetched anew in each method and not kept.
    ReportPage *page() const
    {
        const int p = m_d->currentPage();
        return p >= 0 && p < int(m_d->report().pages.size()) ? &m_d->report().pages[size_t(p)] : nullptr;
    }

    // Band indices in the order drawn, and where each band's area starts.
    void layoutBands()
    {
        m_order.clear();
        m_bandTop.clear();
        ReportPage *p = page();
        if (!p)
            return;
        for (int i = 0; i < int(p->bands.size()); ++i)
            m_order.push_back(i);
        // Bands of the same type are ordered by their stored top, and those with equal tops keep
        // their order in the report.
        std::stable_sort(m_order.begin(), m_order.end(), [p](int a, int b) {
            const Band &x = p->bands[size_t(a)], &y = p->bands[size_t(b)];
            if (bandOrder(x.type) != bandOrder(y.type))
                return bandOrder(x.type) < bandOrder(y.type);
            return x.top < y.top;
        });
        m_bandTop.assign(p->bands.size(), 0);
        // Each band takes its caption, its height rounded up and 4 pixels of space. From y = 100,
        // a band 20.5 high starts at 116, and the next caption begins at 116 + 21 + 4 = 141, which
        // puts the next band at 157.
        int y = pageOrigin().y() + int(MmToPx(p->margins.top()));
        for (int i : m_order) {
            y += kCaption;
            m_bandTop[size_t(i)] = y;
            y += int(std::ceil(p->bands[size_t(i)].height)) + 4;
        }
        const QSizeF size = p->pageSizePx();
        // Captions and gaps need room that the printed page does not have, so the canvas grows
        // past the paper height when the stack is taller. paintEvent gets the drawn page height
        // back from the widget's height.
        const int h = std::max(int(size.height()), y - pageOrigin().y() + int(MmToPx(p->margins.bottom())));
        setFixedSize(int(size.width()) + 2 * kPad, h + 2 * kPad);
        update();
    }

    QPoint pageOrigin() const { return {kPad, kPad}; }
    QPointF printableOrigin() const
    {
        ReportPage *p = page();
        return QPointF(pageOrigin()) +
               (p ? QPointF(MmToPx(p->margins.left()), MmToPx(p->margins.top())) : QPointF());
    }

    QRect bandRect(int band) const
    {
        ReportPage *p = page();
        if (!p || band < 0 || band >= int(m_bandTop.size()))
            return {};
        // Rounded up like the heights in layoutBands, so the area ends where the space below the
        // band begins.
        return QRect(int(printableOrigin().x()), m_bandTop[size_t(band)], int(p->printableWidthPx()),
                     int(std::ceil(p->bands[size_t(band)].height)));
    }

    // The object's place in canvas pixels, or an empty rectangle when the reference is not on the
    // shown page or its index is past the end of the list.
    QRectF objectRect(const ObjectRef &r) const
    {
        ReportPage *p = page();
        if (!p || r.page != m_d->currentPage())
            return {};
        if (r.band < 0) {
            if (r.object >= int(p->objects.size()))
                return {};
            // Objects of the page itself are measured from the corner of the printable area, those
            // of a band from the band's own top.
            return p->objects[size_t(r.object)].geometry.translated(printableOrigin());
        }
        if (r.band >= int(p->bands.size()) || r.object >= int(p->bands[size_t(r.band)].objects.size()))
            return {};
        const QRectF g = p->bands[size_t(r.band)].objects[size_t(r.object)].geometry;
        return g.translated(printableOrigin().x(), m_bandTop[size_t(r.band)]);
    }

    // The topmost object under pos. The search runs against the drawing order: page objects are
    // painted last and so are tested first, then the bands from the last drawn to the first, and
    // in each list from the end.
    ObjectRef hit(const QPoint &pos) const
    {
        ReportPage *p = page();
        if (!p)
            return {};
        const int pg = m_d->currentPage();
        for (int i = int(p->objects.size()) - 1; i >= 0; --i) {
            const ObjectRef r{pg, -1, i};
            if (grow(objectRect(r)).contains(pos))
                return r;
        }
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
            const Band &b = p->bands[size_t(*it)];
            for (int i = int(b.objects.size()) - 1; i >= 0; --i) {
                const ObjectRef r{pg, *it, i};
                if (grow(objectRect(r)).contains(pos))
                    return r;
            }
        }
        return {};
    }

    // The band whose caption strip holds pos, or whose lower edge is within 3 pixels; -1 if none.
    int bandCaptionAt(const QPoint &pos) const
    {
        // The strip lies directly above the band's area, in the kCaption pixels that layoutBands
        // reserved for it.
        for (int i : m_order) {
            const QRect br = bandRect(i);
            if (QRect(br.left(), br.top() - kCaption, br.width(), kCaption).contains(pos))
                return i;
        }
        return -1;
    }
    // The reach of 3 pixels stays within the 4 pixels of space below a band: with a top of 116 and
    // a height of 20 the edge is at 136 and answers from 133 to 139, and the next caption begins
    // at 140.
    int bandEdgeAt(const QPoint &pos) const
    {
        for (int i : m_order) {
            const QRect br = bandRect(i);
            if (pos.x() >= br.left() && pos.x() <= br.right() &&
                std::abs(pos.y() - (br.top() + br.height())) <= 3)
                return i;
        }
        return -1;
    }

    static QRectF grow(const QRectF &r) { return r.adjusted(-2, -2, 2, 2); } // lines are 0 high

    QRectF handleRect(const QRectF &r) const
    {
        // Centred on the bottom right corner, so half of the handle lies outside the object and
        // can still be grasped when the object has no width or height.
        return QRectF(r.right() - kHandle / 2.0, r.bottom() - kHandle / 2.0, kHandle, kHandle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x9A, 0x9A, 0x9A));
        ReportPage *pg = page();
        if (!pg)
            return;
        // The height comes from the widget and not from the paper, so that the white page reaches
        // below the last band even when the bands need more room than the sheet.
        const QSizeF size(pg->pageSizePx().width(), height() - 2 * kPad);
        p.fillRect(QRectF(pageOrigin(), size), Qt::white);
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xFF), 1, Qt::DashLine));
        p.drawRect(QRectF(printableOrigin(),
                          QSizeF(pg->printableWidthPx(),
                                 size.height() - MmToPx(pg->margins.top() + pg->margins.bottom()))));
        QFont captionFont = font();
        captionFont.setPointSizeF(7.5);
        const QPointF po = printableOrigin();
        for (int i : m_order) {
            const Band &b = pg->bands[size_t(i)];
            const QRect br = bandRect(i);
            // One pixel less than kCaption leaves a thin line of the page between the strip and
            // the band's area.
            const QRect cap(br.left(), br.top() - kCaption, br.width(), kCaption - 1);
            p.fillRect(cap, i == m_d->selectedBand() ? QColor(0xB8, 0xC8, 0xF0) : QColor(0xE4, 0xE8, 0xF0));
            p.setFont(captionFont);
            p.setPen(QColor(0x30, 0x40, 0x60));
            p.drawText(cap.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("%1: %2%3")
                           .arg(bandTypeName(b.type), b.name,
                                b.dataSet.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b.dataSet)));
            p.fillRect(br, QColor(0xFA, 0xFA, 0xFA));
            p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DotLine));
            p.drawLine(br.bottomLeft(), br.bottomRight());
            for (int o = 0; o < int(b.objects.size()); ++o)
                drawObject(p, b.objects[size_t(o)], objectRect({m_d->currentPage(), i, o}));
        }
        // Page objects are painted after the bands and so lie over them; hit relies on this order.
        for (int o = 0; o < int(pg->objects.size()); ++o)
            drawObject(p, pg->objects[size_t(o)], objectRect({m_d->currentPage(), -1, o}));
        Q_UNUSED(po);
        const ObjectRef sel = m_d->selection();
        if (sel.isValid() && sel.page == m_d->currentPage()) {
            const QRectF r = objectRect(sel);
            p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            // Drawn last, so objects lying over the selected one do not cover its outline and
            // handle. The outline is grown by 2 pixels, which keeps it visible around a line of
            // zero height.
            p.drawRect(grow(r));
            p.fillRect(handleRect(r), QColor(0, 90, 220));
        }
    }

    void drawObject(QPainter &p, const ReportObject &o, const QRectF &r)
    {
        switch (o.kind) {
        case ObjectKind::Text: {
            if (o.fill.alpha() > 0)
                p.fillRect(r, o.fill);
            QFont f = o.font;
            // A point size is turned into pixels with the widget's own DPI, while the canvas
            // counts kScreenDpi. On a widget with twice that DPI a 10 point font is set to 5
            // points and covers the same pixels, so the text keeps its proportion to the geometry.
            f.setPointSizeF(o.font.pointSizeF() * kScreenDpi / logicalDpiY());
            p.setFont(f);
            p.setPen(o.fontColor);
            int flags = o.wordWrap ? Qt::TextWordWrap : 0;
            // Values other than Right and Center, justified text included, are drawn from the
            // left.
            flags |= o.hAlign == HAlign::Right    ? Qt::AlignRight
                     : o.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
            flags |= o.vAlign == VAlign::Bottom   ? Qt::AlignBottom
                     : o.vAlign == VAlign::Center ? Qt::AlignVCenter
                                                  : Qt::AlignTop;
            p.save();
            // Text too long for its object is cut at the object's edge. The save and restore
            // around it keep the clip from staying on for the objects drawn next.
            p.setClipRect(r);
            // An object without a text of its own shows the name of its data field, so that it can
            // be told apart on the canvas.
            p.drawText(r.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY), flags,
                       o.text.isEmpty() ? o.dataField : o.text);
            p.restore();
            if (o.frame.sides) {
                p.setPen(QPen(o.frame.color, o.frame.width));
                if (o.frame.sides & FrameLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (o.frame.sides & FrameTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (o.frame.sides & FrameRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (o.frame.sides & FrameBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            } else {
                p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1, Qt::DotLine));
                // A text without a frame gets a faint dotted outline, or an empty one could not be
                // found on the canvas.
                p.drawRect(r);
            }
            break;
        }
        case ObjectKind::Line:
            p.setPen(
                QPen(o.lineColor, o.lineWidth, o.lineStyle == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine));
            // From the top left corner to the bottom right: a height of 0 gives a horizontal line
            // and a width of 0 a vertical one.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            p.setPen(QPen(o.frame.color, o.frame.width));
            p.setBrush(o.fill.alpha() > 0 ? QBrush(o.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            // The painter is shared by the whole paint run. A brush left set would fill the next
            // object drawn with drawRect, such as the outline of a text.
            p.setBrush(Qt::NoBrush);
            break;
        case ObjectKind::Picture:
            if (!o.picture.isNull())
                p.drawImage(r, o.picture);
            // The outline also marks the place of a picture that has no image yet.
            p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
            p.drawRect(r);
            break;
        case ObjectKind::CrossTab:
            p.fillRect(r, QColor(0xEE, 0xF4, 0xFF));
            p.setPen(QPen(QColor(0x60, 0x80, 0xC0), 1));
            p.drawRect(r);
            p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QStringLiteral("Cross table\nColumns: %1\nRows: %2\nCells: %3")
                           .arg(o.cross.columnFields.join(QStringLiteral(", ")),
                                o.cross.rowFields.join(QStringLiteral(", ")), o.cross.cellField));
            break;
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        if (e->button() != Qt::LeftButton)
            return;
        const ObjectRef cur = m_d->selection();
        const QPoint pos = e->position().toPoint();
        // The handle of the current selection is tested first, since it reaches outside the object
        // and may lie over a neighbour. Grown by 2 pixels on each side it answers on a square of
        // 11 pixels.
        if (cur.isValid() && grow(handleRect(objectRect(cur))).contains(pos)) {
            // An object under the pointer wins over a band edge, so one that ends at the edge can
            // still be picked. The edge wins over the caption: in a band of height 0 both meet,
            // and the band can be pulled open again.
            m_mode = Size;
        } else if (const int edge = hit(pos).isValid() ? -1 : bandEdgeAt(pos); edge >= 0) {
            m_d->selectBand(edge);
            m_mode = BandSize;
        } else if (const int band = bandCaptionAt(pos); band >= 0) {
            m_d->selectBand(band);
            m_mode = None;
        } else {
            const ObjectRef r = hit(pos);
            // A press on an empty place passes an invalid reference on, which clears the
            // selection.
            m_d->select(r);
            m_mode = r.isValid() ? Move : None;
        }
        // The starting point of the first step of a drag; mouseMoveEvent works with the distance
        // from here.
        m_last = pos;
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        if (m_mode == BandSize && (e->buttons() & Qt::LeftButton)) {
            ReportPage *pg = page();
            const int b = m_d->selectedBand();
            if (pg && b >= 0 && b < int(pg->bands.size())) {
                Band &band = pg->bands[size_t(b)];
                // The height stops at 0. m_last moves on only when the height changed, so after
                // the pointer went far above a closed band it has to come back to the point where
                // the band closed before the height grows again.
                const double h = std::max(0.0, band.height + (pos.y() - m_last.y()));
                if (h != band.height) {
                    band.height = h;
                    m_last = pos;
                    m_d->objectEdited();
                    // The bands below move with the new height, so their stored positions have to
                    // be worked out again.
                    layoutBands();
                }
            }
            return;
        }
        const ObjectRef sel = m_d->selection();
        if (m_mode == None || !(e->buttons() & Qt::LeftButton) || !sel.isValid()) {
            // Without a drag the move just sets the cursor, by the same order as mousePressEvent:
            // the handle, then objects, then a band edge. The cursor thus tells what a press would
            // do.
            setCursor(sel.isValid() && grow(handleRect(objectRect(sel))).contains(pos) ? Qt::SizeFDiagCursor
                      : !hit(pos).isValid() && bandEdgeAt(pos) >= 0                    ? Qt::SizeVerCursor
                                                                                       : Qt::ArrowCursor);
            return;
        }
        ReportObject *o = m_d->selectedObject();
        if (!o)
            return;
        const QPoint d = pos - m_last;
        // Each move event adds its own small step to the geometry, so m_last has to follow the
        // pointer; otherwise the whole distance would be added again with each event.
        m_last = pos;
        if (m_mode == Move)
            o->geometry.translate(d.x(), d.y());
        else
            o->geometry.setSize(QSizeF(std::max(0.0, o->geometry.width() + d.x()),
                                       std::max(0.0, o->geometry.height() + d.y())));
        m_d->objectEdited();
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_mode = None; }

    // An arrow key moves the selected object by one unit, and with Shift changes its width or
    // height by one, not below 0. Keys without a use here, and all keys while no object is
    // selected, go on to QWidget.
    void keyPressEvent(QKeyEvent *e) override
    {
        ReportObject *o = m_d->selectedObject();
        if (!o) {
            QWidget::keyPressEvent(e);
            return;
        }
        const bool size = e->modifiers() & Qt::ShiftModifier;
        QPointF d;
        switch (e->key()) {
        case Qt::Key_Left: d = {-1, 0}; break;
        case Qt::Key_Right: d = {1, 0}; break;
        case Qt::Key_Up: d = {0, -1}; break;
        case Qt::Key_Down: d = {0, 1}; break;
        // Returns at once, because o points into the list from which the object has just been
        // removed.
        case Qt::Key_Delete: m_d->deleteSelected(); return;
        default: QWidget::keyPressEvent(e); return;
        }
        if (size)
            o->geometry.setSize(QSizeF(std::max(0.0, o->geometry.width() + d.x()),
                                       std::max(0.0, o->geometry.height() + d.y())));
        else
            o->geometry.translate(d);
        m_d->objectEdited();
    }

private:
    // What the current drag changes. Set on a press of the left button and back to None on
    // release; Size belongs to the selected object, BandSize to the selected band.
    enum Mode { None, Move, Size, BandSize };
    ReportDesigner *m_d;
    // Band indices from top to bottom as drawn, made by layoutBands.
    std::vector<int> m_order;
    // The canvas y of each band's area, by the band's index in the page and not by its place in
    // m_order. It has to be made anew when bands are added, removed or resized or the page
    // changes.
    std::vector<int> m_bandTop;
    Mode m_mode = None;
    QPoint m_last;
};

// The canvas is laid out after buildUi, when the tabs that decide the current page exist.
// loadProperties then disables the panel's fields, as nothing is selected yet.
ReportDesigner::ReportDesigner(Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("Report Designer"));
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
    resize(1100, 760);
    m_canvas->layoutBands();
    loadProperties();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::DesignReport(Report &report, QWidget *parent)
{
    ReportDesigner d(report, parent);
    // Edits are written to m_report as they are made, so the result of exec has no meaning here
    // and is not looked at.
    d.exec();
}

void ReportDesigner::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lay->addWidget(bar);
    QAction *prev = bar->addAction(QStringLiteral("Preview"));
    prev->setObjectName(QStringLiteral("actPreview"));
    connect(prev, &QAction::triggered, this, [this] { guarded(this, [&] { preview(); }); });
    QAction *addT = bar->addAction(QStringLiteral("Add Text"));
    addT->setObjectName(QStringLiteral("actAddText"));
    connect(addT, &QAction::triggered, this, [this] { guarded(this, [&] { addText(); }); });
    QAction *del = bar->addAction(QStringLiteral("Delete"));
    del->setObjectName(QStringLiteral("actDelete"));
    connect(del, &QAction::triggered, this, [this] { guarded(this, [&] { deleteSelected(); }); });
    bar->addSeparator();
    QAction *close = bar->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    // The tabs are added before currentChanged is connected: the first tab becomes current and
    // sends the signal while the canvas and the panel that the slot uses do not exist yet.
    for (const auto &p : m_report.pages)
        m_tabs->addTab(p.name);
    lay->addWidget(m_tabs);
    // A selection belongs to one page, so a change of tab drops it before the new page's bands are
    // laid out. This also runs when select switches the page.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int) {
        m_band = -1;
        select({});
        m_canvas->layoutBands();
    });

    auto *split = new QSplitter(this);
    auto *area = new QScrollArea(split);
    area->setObjectName(QStringLiteral("scrCanvas"));
    // The canvas is made without a parent; the scroll area takes ownership of it in setWidget.
    m_canvas = new DesignCanvas(this);
    m_canvas->setObjectName(QStringLiteral("cnvDesign"));
    area->setWidget(m_canvas);

    auto *panel = new QWidget(split);
    panel->setObjectName(QStringLiteral("pnlProperties"));
    auto *form = new QFormLayout(panel);
    m_text = new QPlainTextEdit(panel);
    m_text->setObjectName(QStringLiteral("edText"));
    m_text->setMaximumHeight(90);
    form->addRow(QStringLiteral("Text"), m_text);
    m_fontFamily = new QFontComboBox(panel);
    m_fontFamily->setObjectName(QStringLiteral("cmbFont"));
    form->addRow(QStringLiteral("Font"), m_fontFamily);
    m_fontSize = new QDoubleSpinBox(panel);
    m_fontSize->setObjectName(QStringLiteral("edFontSize"));
    m_fontSize->setRange(1, 200);
    m_fontSize->setDecimals(1);
    form->addRow(QStringLiteral("Size"), m_fontSize);
    auto *styles = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("Bold"), panel);
    m_bold->setObjectName(QStringLiteral("cbBold"));
    m_italic = new QCheckBox(QStringLiteral("Italic"), panel);
    m_italic->setObjectName(QStringLiteral("cbItalic"));
    m_underline = new QCheckBox(QStringLiteral("Underline"), panel);
    m_underline->setObjectName(QStringLiteral("cbUnderline"));
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    form->addRow(QString(), styles);
    auto *frame = new QHBoxLayout;
    m_frameLeft = new QCheckBox(QStringLiteral("Left"), panel);
    m_frameLeft->setObjectName(QStringLiteral("cbFrameLeft"));
    m_frameTop = new QCheckBox(QStringLiteral("Top"), panel);
    m_frameTop->setObjectName(QStringLiteral("cbFrameTop"));
    m_frameRight = new QCheckBox(QStringLiteral("Right"), panel);
    m_frameRight->setObjectName(QStringLiteral("cbFrameRight"));
    m_frameBottom = new QCheckBox(QStringLiteral("Bottom"), panel);
    m_frameBottom->setObjectName(QStringLiteral("cbFrameBottom"));
    for (auto *c : {m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        frame->addWidget(c);
    form->addRow(QStringLiteral("Frame"), frame);
    m_hAlign = new QComboBox(panel);
    m_hAlign->setObjectName(QStringLiteral("cmbHAlign"));
    // The position of an entry is cast to and from HAlign in applyProperties and loadProperties,
    // so the order here has to stay that of the enum. The same holds for the vertical alignment
    // and the format kind below.
    m_hAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                        QStringLiteral("Justify")});
    form->addRow(QStringLiteral("Alignment"), m_hAlign);
    m_vAlign = new QComboBox(panel);
    m_vAlign->setObjectName(QStringLiteral("cmbVAlign"));
    m_vAlign->addItems({QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
    form->addRow(QStringLiteral("Vertical"), m_vAlign);
    m_wordWrap = new QCheckBox(QStringLiteral("Word wrap"), panel);
    m_wordWrap->setObjectName(QStringLiteral("cbWordWrap"));
    form->addRow(QString(), m_wordWrap);
    m_formatKind = new QComboBox(panel);
    m_formatKind->setObjectName(QStringLiteral("cmbFormatKind"));
    m_formatKind->addItems({QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Date/Time")});
    form->addRow(QStringLiteral("Format"), m_formatKind);
    m_format = new QLineEdit(panel);
    m_format->setObjectName(QStringLiteral("edFormat"));
    form->addRow(QStringLiteral("Format string"), m_format);
    auto spin = [panel](const QString &name) {
        auto *s = new QDoubleSpinBox(panel);
        s->setObjectName(name);
        // One range serves all four fields; Left and Top may be negative, while applyProperties
        // raises a negative width or height to 0.
        s->setRange(-10000, 10000);
        s->setDecimals(1);
        return s;
    };
    m_left = spin(QStringLiteral("edLeft"));
    m_top = spin(QStringLiteral("edTop"));
    m_width = spin(QStringLiteral("edWidth"));
    m_height = spin(QStringLiteral("edHeight"));
    form->addRow(QStringLiteral("Left"), m_left);
    form->addRow(QStringLiteral("Top"), m_top);
    form->addRow(QStringLiteral("Width"), m_width);
    form->addRow(QStringLiteral("Height"), m_height);
    split->setStretchFactor(0, 1);
    split->setSizes({780, 320});
    lay->addWidget(split, 1);

    // Each field reports to the same slot, which reads the whole panel. Most of these signals are
    // also sent when code sets a value, so loadProperties and objectEdited have to raise m_loading
    // first.
    auto apply = [this] { guarded(this, [&] { applyProperties(); }); };
    connect(m_text, &QPlainTextEdit::textChanged, this, apply);
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, apply);
    for (auto *s : {m_fontSize, m_left, m_top, m_width, m_height})
        connect(s, &QDoubleSpinBox::valueChanged, this, apply);
    for (auto *c :
         {m_bold, m_italic, m_underline, m_frameLeft, m_frameTop, m_frameRight, m_frameBottom, m_wordWrap})
        connect(c, &QCheckBox::toggled, this, apply);
    for (auto *c : {m_hAlign, m_vAlign, m_formatKind})
        connect(c, &QComboBox::currentIndexChanged, this, apply);
    connect(m_format, &QLineEdit::textEdited, this, apply);
}

// The index of the tab is the index of the page in the report, as buildUi adds one tab for each
// page in order. It is -1 when the report has no pages.
int ReportDesigner::currentPage() const
{
    return m_tabs ? m_tabs->currentIndex() : -1;
}

void ReportDesigner::setCurrentPage(int page)
{
    m_tabs->setCurrentIndex(page);
}

// Looks the selection up in the report and returns null when an index is past the end. The pointer
// is good until the object lists change; code that adds or removes objects has to ask again.
ReportObject *ReportDesigner::selectedObject()
{
    if (!m_sel.isValid() || m_sel.page >= int(m_report.pages.size()))
        return nullptr;
    ReportPage &p = m_report.pages[size_t(m_sel.page)];
    if (m_sel.band < 0)
        return m_sel.object < int(p.objects.size()) ? &p.objects[size_t(m_sel.object)] : nullptr;
    if (m_sel.band >= int(p.bands.size()))
        return nullptr;
    Band &b = p.bands[size_t(m_sel.band)];
    return m_sel.object < int(b.objects.size()) ? &b.objects[size_t(m_sel.object)] : nullptr;
}

void ReportDesigner::select(const ObjectRef &ref)
{
    // A copy, because the page switch below runs select({}) through the tab signal and would clear
    // the reference if it were bound to m_sel itself.
    ObjectRef r = ref;
    if (r.isValid() && r.page != currentPage())
        setCurrentPage(r.page);
    // Set after the page switch, whose slot empties the selection; set earlier, it would be lost.
    m_sel = r;
    // A reference that leads to no object is stored as no selection, so later code can trust
    // m_sel.isValid().
    if (!selectedObject())
        m_sel = {};
    // An object and a band are not selected together: this clears the band, and selectBand clears
    // the object.
    m_band = -1;
    loadProperties();
    m_canvas->update();
    emit selectionChanged();
}

void ReportDesigner::selectBand(int band)
{
    const int pg = currentPage();
    m_sel = {};
    // An index outside the current page becomes -1, no band. loadProperties, applyProperties and
    // objectEdited index the band list with m_band without a further check and rely on this.
    m_band = pg >= 0 && band >= 0 && band < int(m_report.pages[size_t(pg)].bands.size()) ? band : -1;
    loadProperties();
    m_canvas->update();
    emit selectionChanged();
}

QRect ReportDesigner::objectRectOnCanvas(const ObjectRef &ref) const
{
    // Rounded outwards to whole pixels, so the result covers the whole object.
    return m_canvas->objectRect(ref).toAlignedRect();
}

QRect ReportDesigner::bandRectOnCanvas(int band) const
{
    return m_canvas->bandRect(band);
}

void ReportDesigner::loadProperties()
{
    // The setters below send the change signals that lead to applyProperties. Without the flag the
    // first of them would write a panel that still holds the old object's other values into the
    // new one.
    m_loading = true;
    const ReportObject *o = selectedObject();
    const bool text = o && o->kind == ObjectKind::Text;
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_text, m_fontFamily, m_fontSize, m_bold, m_italic, m_underline,
                                          m_hAlign, m_vAlign, m_wordWrap, m_formatKind, m_format})
        w->setEnabled(text);
    for (QWidget *w : std::initializer_list<QWidget *>{m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        w->setEnabled(o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::Rect));
    // Switched off for a band as well; the band case below turns the height back on, the one
    // property of a band that the panel edits.
    for (QWidget *w : std::initializer_list<QWidget *>{m_left, m_top, m_width, m_height})
        w->setEnabled(o != nullptr);
    if (const Band *b =
            !o && m_band >= 0 ? &m_report.pages[size_t(currentPage())].bands[size_t(m_band)] : nullptr) {
        m_height->setEnabled(true);
        m_height->setValue(b->height);
        m_text->clear();
        m_format->clear();
    } else if (o) {
        m_text->setPlainText(o->text);
        m_fontFamily->setCurrentFont(o->font);
        // A font set in pixels has a point size of -1, which the field cannot show; it is given as
        // 10.
        m_fontSize->setValue(o->font.pointSizeF() > 0 ? o->font.pointSizeF() : 10);
        m_bold->setChecked(o->font.bold());
        m_italic->setChecked(o->font.italic());
        m_underline->setChecked(o->font.underline());
        m_frameLeft->setChecked(o->frame.sides & FrameLeft);
        m_frameTop->setChecked(o->frame.sides & FrameTop);
        m_frameRight->setChecked(o->frame.sides & FrameRight);
        m_frameBottom->setChecked(o->frame.sides & FrameBottom);
        m_hAlign->setCurrentIndex(int(o->hAlign));
        m_vAlign->setCurrentIndex(int(o->vAlign));
        m_wordWrap->setChecked(o->wordWrap);
        m_formatKind->setCurrentIndex(int(o->format.kind));
        m_format->setText(o->format.format);
        m_left->setValue(o->geometry.left());
        m_top->setValue(o->geometry.top());
        m_width->setValue(o->geometry.width());
        m_height->setValue(o->geometry.height());
    } else {
        m_text->clear();
        m_format->clear();
    }
    m_loading = false;
}

void ReportDesigner::applyProperties()
{
    // The values come from loadProperties or objectEdited and are in the report already.
    if (m_loading)
        return;
    ReportObject *o = selectedObject();
    if (!o && m_band >= 0) {
        m_report.pages[size_t(currentPage())].bands[size_t(m_band)].height = std::max(0.0, m_height->value());
        // A new height moves the bands below it, so a repaint alone would not do.
        m_canvas->layoutBands();
        emit changed();
        return;
    }
    if (!o)
        return;
    if (o->kind == ObjectKind::Text) {
        o->text = m_text->toPlainText();
        // Starts from the object's own font, so that attributes without a field in the panel, such
        // as strikeout, are kept.
        QFont f = o->font;
        f.setFamily(m_fontFamily->currentFont().family());
        f.setPointSizeF(m_fontSize->value());
        f.setBold(m_bold->isChecked());
        f.setItalic(m_italic->isChecked());
        f.setUnderline(m_underline->isChecked());
        o->font = f;
        o->hAlign = HAlign(m_hAlign->currentIndex());
        o->vAlign = VAlign(m_vAlign->currentIndex());
        o->wordWrap = m_wordWrap->isChecked();
        o->format = {FormatKind(m_formatKind->currentIndex()), m_format->text()};
    }
    // Written for each kind of object. Where the boxes are disabled they still hold what
    // loadProperties read from the object, so its sides stay as they were.
    o->frame.sides = (m_frameLeft->isChecked() ? FrameLeft : 0) | (m_frameTop->isChecked() ? FrameTop : 0) |
                     (m_frameRight->isChecked() ? FrameRight : 0) |
                     (m_frameBottom->isChecked() ? FrameBottom : 0);
    // A width of -5 typed into the panel is stored as 0, the same limit that dragging and the keys
    // keep.
    o->geometry = QRectF(m_left->value(), m_top->value(), std::max(0.0, m_width->value()),
                         std::max(0.0, m_height->value()));
    m_canvas->update();
    emit changed();
}

// After the canvas moved or sized the selection: the panel follows.
void ReportDesigner::objectEdited()
{
    const ReportObject *o = selectedObject();
    if (!o && m_band >= 0) {
        // Guards against half an update. After a move from (10, 10) to (15, 12), setting Left to
        // 15 would call applyProperties while Top still shows 10, and the vertical part of the
        // move would be undone.
        m_loading = true;
        m_height->setValue(m_report.pages[size_t(currentPage())].bands[size_t(m_band)].height);
        m_loading = false;
    }
    if (o) {
        m_loading = true;
        m_left->setValue(o->geometry.left());
        m_top->setValue(o->geometry.top());
        m_width->setValue(o->geometry.width());
        m_height->setValue(o->geometry.height());
        m_loading = false;
    }
    m_canvas->update();
    emit changed();
}

void ReportDesigner::addText()
{
    const int pg = currentPage();
    if (pg < 0 || pg >= int(m_report.pages.size()))
        return;
    ReportPage &p = m_report.pages[size_t(pg)];
    // The new text goes to the band of the selected object. Without one, or when the object lies
    // on the page itself, it goes to band 0, the first in the report's list and not always the
    // first drawn.
    int band = m_sel.isValid() && m_sel.page == pg ? m_sel.band : -1;
    if (band < 0) {
        if (p.bands.empty())
            throw ReportError(QStringLiteral("The page has no band to put a text in"));
        band = 0;
    }
    Band &b = p.bands[size_t(band)];
    int n = 1;
    // Takes the lowest free number among the objects of the page's bands: with Memo1 and Memo3
    // present the new one is Memo2.
    while (std::any_of(p.bands.begin(), p.bands.end(), [&](const Band &x) {
        return std::any_of(x.objects.begin(), x.objects.end(),
                           [&](const ReportObject &o) { return o.name == QStringLiteral("Memo%1").arg(n); });
    }))
        ++n;
    // The height follows the band between 1 and 20: a band of 12 gives 12, one of 50 gives 20 and
    // one of 0 gives 1, so that the text does not start without any height.
    b.addText(QStringLiteral("Memo%1").arg(n), QRectF(0, 0, 100, std::min(20.0, std::max(1.0, b.height))),
              QStringLiteral("Text"));
    m_canvas->layoutBands();
    // The new object is the last in its band's list, so its index is the size less one. Selecting
    // it also fills the panel for it.
    select({pg, band, int(b.objects.size()) - 1});
    emit changed();
}

void ReportDesigner::deleteSelected()
{
    if (!selectedObject())
        return;
    ReportPage &p = m_report.pages[size_t(m_sel.page)];
    auto &list = m_sel.band < 0 ? p.objects : p.bands[size_t(m_sel.band)].objects;
    // selectedObject has just checked these indices, so the list and the position exist.
    list.erase(list.begin() + m_sel.object);
    // Needed after the removal, as the old index now means the next object or lies past the end of
    // the list.
    select({});
    emit changed();
}

void ReportDesigner::preview()
{
    // Shows the report with the edits made so far; editing is switched off in the preview, and the
    // designer goes on when exec returns.
    ReportPreview w(m_report, this);
    w.setEditable(false);
    w.exec();
}

} // namespace vreport
