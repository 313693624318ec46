/*
 * Shows a prepared report page by page in a dialog, with zoom, text search, printing, export, page
 * setup and a way into the designer. Prepare turns the report definition into m_prepared, and
 * painting, searching, printing and exporting all read that result, so a change to the definition
 * shows after refresh(). Page and zoom changes go through setCurrentPage and setZoom, which store
 * the value and call updateNavigator to bring the toolbar, outline and view into line. The widgets
 * must exist before updateNavigator runs, and actions are found again by the object names given in
 * buildUi.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportDesigner.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vreport {

// Paints the current page at the preview's zoom, with the hits of the last search marked.
class PreviewPagesView : public QWidget
{
public:
    explicit PreviewPagesView(ReportPreview *owner) : QWidget(nullptr), m_owner(owner)
    {
        // paintEvent fills the whole widget itself, so no background needs to be painted before
        // it.
        setAutoFillBackground(false);
    }
    QString highlight;

    // Page sizes are in units of 96 per inch; a screen of 144 logical dpi at zoom 1.0 gives a
    // scale of 1.5.
    double scale() const { return m_owner->zoom() * logicalDpiX() / kScreenDpi; }
    void updateSize()
    {
        const PreparedReport &r = m_owner->prepared();
        if (r.pageCount() == 0)
            return;
        // Indexes with the current page unchecked, so the page must be clamped first, as
        // updateNavigator does before it calls this.
        const QSizeF s = r.pages[size_t(m_owner->currentPage())].sizePx * scale();
        // The fixed size is the scaled sheet plus the grey border on both sides: a sheet 800 wide
        // at scale 1 gives 824. The scroll area takes its scroll range from this size.
        setFixedSize(int(s.width()) + 2 * kPad, int(s.height()) + 2 * kPad);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const PreparedReport &r = m_owner->prepared();
        if (r.pageCount() == 0)
            return;
        const int page = m_owner->currentPage();
        const double s = scale();
        const QSizeF size = r.pages[size_t(page)].sizePx * s;
        // The shadow goes first, 3 pixels down and right, so the white sheet covers all but its
        // edge.
        p.fillRect(QRectF(kPad + 3, kPad + 3, size.width(), size.height()), QColor(0x40, 0x40, 0x40));
        p.fillRect(QRectF(kPad, kPad, size.width(), size.height()), Qt::white);
        // From here on the origin is the sheet's top left corner, which the page drawing and the
        // search marks both count from.
        p.translate(kPad, kPad);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        DrawPage(p, r, page, s);
        if (!highlight.isEmpty()) {
            // The same test as in find(), so the page it stops at has at least one mark. The whole
            // text item is marked, not just the matching words.
            for (const auto &it : r.pages[size_t(page)].items)
                if (it.kind == ObjectKind::Text && it.text.contains(highlight, Qt::CaseInsensitive)) {
                    // DrawPage gets the scale as an argument and the painter itself is not scaled,
                    // so item rectangles are multiplied here.
                    const QRectF hr(it.rect.left() * s, it.rect.top() * s, it.rect.width() * s,
                                    it.rect.height() * s);
                    // Painted after the page, hence the low alpha that lets the text show through.
                    p.fillRect(hr, QColor(255, 255, 0, 90));
                    p.setPen(QPen(QColor(200, 120, 0), 1));
                    p.drawRect(hr);
                }
        }
    }

private:
    static constexpr int kPad = 12;
    ReportPreview *m_owner;
};

namespace {

// Slots run here: a failure becomes a message, never an exception through the event loop.
template <typename F> void guarded(QWidget *parent, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        // The message may contain field names or file names; plain text keeps Qt from reading them
        // as markup.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Report"), QString::fromStdString(e.what()),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

// Ascending order matters: Zoom In takes the first larger step from the front, Zoom Out the first
// smaller one from the back. The zoom box lists the steps in the same order.
const double kZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

} // namespace

ReportPreview::ReportPreview(Report &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("Preview"));
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // A failure here leaves the constructor as an exception and no dialog appears, so the caller
    // must handle it. The report is held by reference and has to outlive the dialog.
    m_prepared = Prepare(m_report);
    buildUi();
    resize(900, 700);
    // Runs last because it needs both the prepared pages and the widgets made by buildUi.
    updateNavigator();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::ShowReport(Report &report, QWidget *parent)
{
    // Modal: returns when the dialog is closed. Page setup or editing inside it changes the
    // caller's report.
    ReportPreview w(report, parent);
    w.exec();
}

QAction *ReportPreview::action(const QString &name) const
{
    // Null for an unknown name. updateNavigator uses the result without a check, so renaming an
    // action in buildUi means renaming it there too.
    return findChild<QAction *>(name);
}

void ReportPreview::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lay->addWidget(m_bar);
    // Makes a toolbar action whose slot runs inside guarded(), so a failing print, search or setup
    // ends in a message box.
    auto add = [this](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = m_bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { guarded(this, [&] { (this->*slot)(); }); });
        return a;
    };
    add(QStringLiteral("actPrint"), QStringLiteral("Print"), QKeySequence::Print, &ReportPreview::doPrint);

    QAction *exp = m_bar->addAction(QStringLiteral("Export"));
    exp->setObjectName(QStringLiteral("actExport"));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuExport"));
    for (ExportFormat f : ExportFormats()) {
        // The menu text is the part of the file filter before " (": a filter "X files (*.x)" gives
        // "X files ...".
        QAction *a =
            menu->addAction(ExportFilter(f).section(QLatin1String(" ("), 0, 0) + QStringLiteral(" ..."));
        a->setObjectName(QStringLiteral("actExport") + ExportSuffix(f).toUpper());
        connect(a, &QAction::triggered, this, [this, f] { guarded(this, [&] { doExport(f); }); });
    }
    // Named but disabled, so that the user sees the format is known and why it is missing.
    for (const QString &name : UnavailableExportFormats()) {
        QAction *a = menu->addAction(name + QStringLiteral(" (not available here)"));
        a->setObjectName(QStringLiteral("actExport") + name);
        a->setEnabled(false);
    }
    exp->setMenu(menu);
    // Without this the button would act as a plain click target; now a click anywhere on it opens
    // the format menu.
    if (auto *b = qobject_cast<QToolButton *>(m_bar->widgetForAction(exp)))
        b->setPopupMode(QToolButton::InstantPopup);
    m_bar->addSeparator();

    QAction *zin = m_bar->addAction(QStringLiteral("Zoom In"));
    zin->setObjectName(QStringLiteral("actZoomIn"));
    zin->setShortcut(QKeySequence::ZoomIn);
    connect(zin, &QAction::triggered, this, [this] {
        // Goes to the next listed step even from a zoom between steps: 1.1 goes to 1.25. The small
        // tolerance keeps a rounding difference from counting as a step, and at 4.0 or above
        // nothing happens.
        for (double z : kZooms)
            if (z > m_zoom + 1e-6) {
                setZoom(z);
                return;
            }
    });
    QAction *zout = m_bar->addAction(QStringLiteral("Zoom Out"));
    zout->setObjectName(QStringLiteral("actZoomOut"));
    zout->setShortcut(QKeySequence::ZoomOut);
    connect(zout, &QAction::triggered, this, [this] {
        // The mirror of Zoom In: 1.1 goes to 1.0, and a zoom of 6.0 drops to 4.0. At 0.25 or below
        // nothing happens.
        for (int i = int(std::size(kZooms)) - 1; i >= 0; --i)
            if (kZooms[i] < m_zoom - 1e-6) {
                setZoom(kZooms[i]);
                return;
            }
    });
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    // Negative data marks the two fitting modes. setZoom never stores a negative zoom, so the
    // lookup in updateNavigator cannot hit these entries.
    m_zoomBox->addItem(QStringLiteral("Page Width"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Whole Page"), -2.0);
    // Index 3 is the 100% step of kZooms; it has to follow if steps are inserted before it.
    m_zoomBox->setCurrentIndex(3);
    // activated is sent for a choice by the user and not for setCurrentIndex, so updateNavigator
    // can set the box without starting another zoom change.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        if (z > 0) {
            setZoom(z);
            return;
        }
        const QSizeF page =
            m_prepared.pages.empty() ? QSizeF(800, 1100) : m_prepared.pages[size_t(m_page)].sizePx;
        auto *area = findChild<QScrollArea *>();
        const QSize vp = area ? area->viewport()->size() : size();
        const double dpi = logicalDpiX() / kScreenDpi;
        // The 30 pixels cover the view's 12 pixel border on both sides plus 6 spare. At 96 dpi, a
        // viewport 830 wide and a page 800 wide give zoom 1.0.
        const double w = (vp.width() - 30) / (page.width() * dpi),
                     h = (vp.height() - 30) / (page.height() * dpi);
        // Whole Page takes the smaller of the two ratios so that both directions fit. The lower
        // bound also catches a viewport smaller than the 30 pixels, where the ratio would be
        // negative.
        setZoom(std::max(0.1, z == -1.0 ? w : std::min(w, h)));
    });
    m_bar->addWidget(m_zoomBox);
    m_bar->addSeparator();

    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("edFind"));
    m_findEdit->setPlaceholderText(QStringLiteral("Find text"));
    m_findEdit->setMaximumWidth(160);
    m_bar->addWidget(m_findEdit);
    add(QStringLiteral("actFind"), QStringLiteral("Find"), QKeySequence::Find, &ReportPreview::doFind);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { guarded(this, [&] { doFind(); }); });

    QAction *outline = m_bar->addAction(QStringLiteral("Outline"));
    outline->setObjectName(QStringLiteral("actOutline"));
    outline->setCheckable(true);
    add(QStringLiteral("actPageSetup"), QStringLiteral("Page Setup"), {}, &ReportPreview::doPageSetup);
    add(QStringLiteral("actEdit"), QStringLiteral("Edit"), {}, &ReportPreview::doEdit);
    m_bar->addSeparator();

    QAction *first = m_bar->addAction(QStringLiteral("First Page"));
    first->setObjectName(QStringLiteral("actFirstPage"));
    // The navigation actions need no range checks of their own, since setCurrentPage clamps: with
    // no pages, Last Page asks for -1 and gets 0.
    connect(first, &QAction::triggered, this, [this] { setCurrentPage(0); });
    QAction *prior = m_bar->addAction(QStringLiteral("Previous Page"));
    prior->setObjectName(QStringLiteral("actPriorPage"));
    prior->setShortcut(QKeySequence::MoveToPreviousPage);
    connect(prior, &QAction::triggered, this, [this] { setCurrentPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("edPage"));
    m_pageBox->setMinimum(1);
    // Typing 12 jumps once, when the entry is finished, instead of going to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    // The box counts from 1, m_page from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    m_bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    m_pageCount->setTextFormat(Qt::PlainText);
    m_bar->addWidget(m_pageCount);
    QAction *next = m_bar->addAction(QStringLiteral("Next Page"));
    next->setObjectName(QStringLiteral("actNextPage"));
    next->setShortcut(QKeySequence::MoveToNextPage);
    connect(next, &QAction::triggered, this, [this] { setCurrentPage(m_page + 1); });
    QAction *last = m_bar->addAction(QStringLiteral("Last Page"));
    last->setObjectName(QStringLiteral("actLastPage"));
    connect(last, &QAction::triggered, this, [this] { setCurrentPage(m_prepared.pageCount() - 1); });
    m_bar->addSeparator();
    QAction *close = m_bar->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto *split = new QSplitter(this);
    m_outline = new QListWidget(split);
    m_outline->setObjectName(QStringLiteral("lstOutline"));
    m_outline->setVisible(false);
    // Row and page index are the same number, because updateNavigator adds one row per page. A row
    // of -1 means no selection and is ignored.
    connect(m_outline, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0)
            setCurrentPage(r);
    });
    connect(outline, &QAction::toggled, m_outline, &QWidget::setVisible);
    auto *area = new QScrollArea(split);
    area->setObjectName(QStringLiteral("scrPages"));
    area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPagesView(this);
    m_view->setObjectName(QStringLiteral("pvwPages"));
    // The view was made without a parent; the scroll area takes ownership here.
    area->setWidget(m_view);
    split->setStretchFactor(1, 1);
    // Adds up to the 900 pixel starting width of the dialog; the stretch factor gives later growth
    // to the pages rather than the outline.
    split->setSizes({140, 760});
    lay->addWidget(split, 1);
}

void ReportPreview::updateNavigator()
{
    const int n = m_prepared.pageCount();
    // Keeps the page valid after a refresh that gave fewer pages: on index 7 with 5 pages left, it
    // becomes 4. With none it is 0, so code that indexes pages must still check for an empty
    // report.
    m_page = std::clamp(m_page, 0, std::max(0, n - 1));
    {
        // Without the blocker, a new maximum or value would send valueChanged and lead back into
        // setCurrentPage while the widgets are half updated.
        const QSignalBlocker b(m_pageBox);
        // An empty report leaves the box at 1 while the label says 0 pages; all four navigation
        // actions are then disabled.
        m_pageBox->setMaximum(std::max(1, n));
        m_pageBox->setValue(m_page + 1);
    }
    m_pageCount->setText(QStringLiteral(" of %1 ").arg(n));
    {
        const QSignalBlocker b(m_outline);
        // Rows are rebuilt when the page count changes, not on each page turn. The blocker also
        // holds back the row changes that clearing and refilling would report.
        if (m_outline->count() != n) {
            m_outline->clear();
            for (int i = 0; i < n; ++i)
                m_outline->addItem(QStringLiteral("Page %1").arg(i + 1));
        }
        m_outline->setCurrentRow(m_page);
    }
    action(QStringLiteral("actFirstPage"))->setEnabled(m_page > 0);
    action(QStringLiteral("actPriorPage"))->setEnabled(m_page > 0);
    action(QStringLiteral("actNextPage"))->setEnabled(m_page < n - 1);
    action(QStringLiteral("actLastPage"))->setEnabled(m_page < n - 1);
    action(QStringLiteral("actEdit"))->setVisible(m_editable);
    const int zi = m_zoomBox->findData(m_zoom);
    if (zi >= 0)
        m_zoomBox->setCurrentIndex(zi);
    else
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    // Comes last, as the view reads the page and zoom settled above.
    m_view->updateSize();
}

void ReportPreview::setEditable(bool on)
{
    m_editable = on;
    updateNavigator();
}

void ReportPreview::setCurrentPage(int page)
{
    const int n = m_prepared.pageCount();
    // Any number is accepted: below the first page gives 0, past the end gives the last page.
    page = std::clamp(page, 0, std::max(0, n - 1));
    // The box is compared as well, so a number in it that differs from the current page is put
    // right. A return here repaints nothing, which find() has to allow for.
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    updateNavigator();
}

void ReportPreview::setZoom(double zoom)
{
    // The range is wider than the listed steps because fitting a page can need a zoom between or
    // below them.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    updateNavigator();
}

void ReportPreview::refresh()
{
    // If Prepare throws, the assignment does not happen and the preview keeps the earlier pages.
    m_prepared = Prepare(m_report);
    updateNavigator();
}

void ReportPreview::printTo(QPrinter *printer)
{
    // The starting values stand for the whole report and stay when the user picked neither a range
    // nor the current page.
    int first = 0, last = -1;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        // The printer counts from 1: pages 2 to 4 become first 1, last 3. Without an end page,
        // last stays -1.
        first = printer->fromPage() - 1;
        last = printer->toPage() > 0 ? printer->toPage() - 1 : -1;
    } else if (printer->printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    PrintPages(printer, m_prepared, first, last);
}

void ReportPreview::doPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog starts with the paper and orientation of the first prepared page.
    if (!m_prepared.pages.empty())
        printer.setPageLayout(m_prepared.pages.front().layout);
    QPrintDialog dlg(&printer, this);
    // printTo handles these two choices, and the dialog offers them because they are set here.
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dlg.setMinMax(1, std::max(1, m_prepared.pageCount()));
    if (dlg.exec() != QDialog::Accepted)
        return;
    printTo(&printer);
}

bool ReportPreview::exportTo(ExportFormat format, const QString &fileName)
{
    // One export can write several files, so the page count is passed in and every target is
    // checked, not just the chosen name.
    const QStringList targets = ExportTargets(format, fileName, m_prepared.pageCount());
    QStringList existing;
    for (const auto &t : targets)
        if (QFileInfo::exists(t))
            existing << t;
    ExportOptions o;
    if (!existing.isEmpty()) {
        bool yes = false;
        // A confirm function, when set, replaces the message box and gets the full list of files
        // that exist.
        if (m_confirm) {
            yes = m_confirm(existing);
        } else {
            QString text = existing.size() == 1
                               ? QStringLiteral("The file \"%1\" already exists.")
                                     .arg(QDir::toNativeSeparators(existing[0]))
                               : QStringLiteral("%1 of the files to write already exist, the first \"%2\".")
                                     .arg(existing.size())
                                     .arg(QDir::toNativeSeparators(existing[0]));
            QMessageBox box(QMessageBox::Question, QStringLiteral("Export"),
                            text + QStringLiteral("\nDo you want to replace it?"),
                            QMessageBox::Yes | QMessageBox::No, this);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::No);
            yes = box.exec() == QMessageBox::Yes;
        }
        // False means the user declined and nothing was written; a failed export leaves as an
        // exception instead.
        if (!yes)
            return false;
        // Set after consent alone; otherwise the options keep their default.
        o.overwrite = true;
    }
    o.title = m_report.name;
    Export(m_prepared, format, fileName, o);
    return true;
}

void ReportPreview::doExport(ExportFormat format)
{
    QString name = m_report.name.isEmpty() ? QStringLiteral("report") : m_report.name;
    // Characters that file names cannot hold on Windows, and control characters, become
    // underscores: "Q1/Q2: Sales" turns into "Q1_Q2_ Sales".
    for (QChar &c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // The dialog's own overwrite question is turned off because exportTo asks, once the suffix is
    // added and all target files are known.
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export"), name + QLatin1Char('.') + ExportSuffix(format), ExportFilter(format),
        nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    QString target = file;
    // "sales" gets the suffix of the format; a name that already has one stays as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + ExportSuffix(format);
    exportTo(format, target);
}

void ReportPreview::doPageSetup()
{
    if (m_report.pages.empty())
        return;
    ReportPage &first = m_report.pages.front();
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = first.pageLayout();
    // pageLayout() gives a full page layout with zero margins; the dialog needs standard mode with
    // the real margins to show and edit them.
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(first.margins);
    printer.setPageLayout(layout);
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QPageLayout chosen = printer.pageLayout();
    const QMarginsF before = first.margins;
    const QMarginsF after = chosen.margins(QPageLayout::Millimeter);
    // Margins can come back from the dialog slightly rounded, so up to 0.05 mm counts as
    // unchanged: 10 against 9.98 is no change, 10 against 10.2 is.
    const bool marginsChanged =
        std::abs(before.left() - after.left()) > 0.05 || std::abs(before.top() - after.top()) > 0.05 ||
        std::abs(before.right() - after.right()) > 0.05 || std::abs(before.bottom() - after.bottom()) > 0.05;
    // Paper and orientation go to every page; margins only when they were changed, so that
    // pages with margins of their own keep them otherwise.
    for (auto &p : m_report.pages) {
        // setPageLayout overwrites the margins, so they are saved before the call and put back
        // after it.
        const QMarginsF keep = p.margins;
        p.setPageLayout(chosen);
        p.margins = marginsChanged ? after : keep;
    }
    // New paper or margins move the page breaks, so the pages must be prepared again.
    refresh();
}

void ReportPreview::doEdit()
{
    if (!m_editable)
        return;
    // The designer works on the same report object, so refresh() has to follow to show the edits.
    ReportDesigner::DesignReport(m_report, this);
    refresh();
}

// Returns the 0-based page of the next hit, or -1. The search goes by page and within single text
// items, so words split over two items are not found.
int ReportPreview::find(const QString &text)
{
    if (text.isEmpty() || m_prepared.pageCount() == 0)
        return -1;
    const int n = m_prepared.pageCount();
    // Repeating a search, in any case, moves on to the next page, while a new text starts on the
    // current one. With 5 pages and index 3 current, a repeat visits 4, 0, 1, 2, 3, so a text on
    // one page alone is found there again.
    const int start = text.compare(m_lastFind, Qt::CaseInsensitive) == 0 ? m_page + 1 : m_page;
    m_lastFind = text;
    for (int k = 0; k < n; ++k) {
        const int p = (start + k) % n;
        for (const auto &it : m_prepared.pages[size_t(p)].items)
            if (it.kind == ObjectKind::Text && it.text.contains(text, Qt::CaseInsensitive)) {
                m_view->highlight = text;
                setCurrentPage(p);
                // setCurrentPage returns early when the hit is on the page already shown; the new
                // highlight then needs this repaint.
                m_view->update();
                return p;
            }
    }
    // A failed search removes the marks of the one before but stays on the current page.
    m_view->highlight.clear();
    m_view->update();
    return -1;
}

void ReportPreview::doFind()
{
    const QString t = m_findEdit->text();
    // With nothing to search for, the Find shortcut serves to put the cursor in the search field.
    if (t.isEmpty()) {
        m_findEdit->setFocus();
        return;
    }
    if (find(t) < 0) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Find"),
                        QStringLiteral("Text \"%1\" not found.").arg(t), QMessageBox::Ok, this);
        // The text was typed by the user and is shown literally, even if it looks like markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace vreport
