/*
 * Runs the query builder dialog: tables picked from an owner's list become windows in a diagram,
 * and checking a column there adds a row to the column grid. The container reports its changes
 * through hooks that keep the grid in step, and a number stored on both the window and its rows
 * ties the two together. On OK the tables, joins and rows, in the order shown, are gathered into
 * one input for the ANSI or Oracle generator. The table list is read in the background when the
 * dialog is shown and directly when owner or type changes; a counter discards outdated answers.
 * FUpdating marks changes the dialog makes itself.
 */
#include "querybuilder/QueryBld.h"

#include "connect/UtilsOracle.h"
#include "grids/WhereCond.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "querybuilder/QBContainer.h"
#include "querybuilder/QBTableForm.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/GlobalData.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Made on first use by EnsureDlgQueryBld and set back to null by the destructor, so a call after
// the dialog was destroyed builds a new one instead of using a dead pointer.
TdlgQueryBld *dlgQueryBld = nullptr;

namespace {

// The check box settings are read and written under this form and section, so a change of either
// name loses what was saved before.
const QString kForm = QStringLiteral("Shared");
const QString kSection = QStringLiteral("Query Builder");
constexpr int RoleKey = Qt::UserRole + 1;   // the table window's key, on the TABLE_NAME cell
constexpr int RoleOwner = Qt::UserRole + 2; // on the TABLE_NAME cell
constexpr int RoleType = Qt::UserRole + 3;  // the column's data type, on the COLUMN_NAME cell
constexpr int RoleCode = Qt::UserRole + 4;  // "SUM(" or "ASC" behind the shown word

// The second text of a pair goes into the SQL input as it stands, open parenthesis included; the
// first is just shown. The list is static, so the pointer that listOf hands out stays valid.
const QList<QPair<QString, QString>> &aggregations()
{
    static const QList<QPair<QString, QString>> l{{QStringLiteral("Average"), QStringLiteral("AVG(")},
                                                  {QStringLiteral("Maximum"), QStringLiteral("MAX(")},
                                                  {QStringLiteral("Minimum"), QStringLiteral("MIN(")},
                                                  {QStringLiteral("Sum"), QStringLiteral("SUM(")},
                                                  {QStringLiteral("Count"), QStringLiteral("COUNT(")}};
    return l;
}

const QList<QPair<QString, QString>> &sorts()
{
    static const QList<QPair<QString, QString>> l{{QStringLiteral("Ascending"), QStringLiteral("ASC")},
                                                  {QStringLiteral("Descending"), QStringLiteral("DESC")}};
    return l;
}

// Turns a code back into its shown word: "DESC" gives "Descending". An empty or unknown code gives
// an empty text, which is how clearing a code also clears the visible cell.
QString wordOf(const QList<QPair<QString, QString>> &AList, const QString &ACode)
{
    for (const auto &p : AList)
        if (p.second == ACode)
            return p.first;
    return QString();
}

// Drop-downs of the aggregation and sort cells: the word shown, the code kept.
class TCodeDelegate : public QStyledItemDelegate
{
public:
    TCodeDelegate(TdlgQueryBld *ADialog, QObject *parent) : QStyledItemDelegate(parent), FDialog(ADialog) {}
    // The editor depends on the column: a line edit with a button for the two conditions, a combo
    // box where listOf finds a list, and the standard editor elsewhere. setEditorData and
    // setModelData tell them apart by the child named "edit" and then by the cast to QComboBox.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == TdlgQueryBld::gcWhere || index.column() == TdlgQueryBld::gcHaving) {
            // A text with an ellipsis button that opens the column condition dialog.
            auto *w = new QWidget(parent);
            auto *l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            auto *edit = new QLineEdit(w);
            // The name is the mark by which the two data methods recognise this composite editor,
            // so it must be the same in all three places.
            edit->setObjectName(QStringLiteral("edit"));
            auto *b = new QToolButton(w);
            b->setText(QStringLiteral("..."));
            l->addWidget(edit, 1);
            l->addWidget(b);
            // The view gives the focus to the outer widget; the proxy passes it on, so typing
            // lands in the text field.
            w->setFocusProxy(edit);
            // The click comes long after this call, when the index may no longer hold, so the
            // lambda keeps the plain row number and flag.
            const int row = index.row();
            const bool having = index.column() == TdlgQueryBld::gcHaving;
            TdlgQueryBld *dlg = FDialog;
            // The editor is the context object, so the connection ends with it and the captured
            // line edit cannot be used after its deletion.
            QObject::connect(b, &QToolButton::clicked, w, [dlg, row, having, edit] {
                // EditCondition throws when a HAVING has no aggregation, and an exception must not
                // run through Qt's signal code. In that case setText below is skipped and the
                // typed text stays in the editor.
                Guarded([&] {
                    // The pending text first, so the dialog starts from what was typed.
                    QString text = edit->text();
                    dlg->EditCondition(row, having, text);
                    // EditCondition has written the cell already, but the editor is still open:
                    // without the same text here, its later commit would put the old condition
                    // back.
                    edit->setText(text);
                });
            });
            return w;
        }
        const auto *list = listOf(index);
        if (!list)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *c = new QComboBox(parent);
        // The blank entry at index 0 lets the user remove the setting. The data methods rely on
        // its place: an unknown code selects it, and an index of 0 is stored as an empty word.
        c->addItem(QString());
        for (const auto &p : *list)
            c->addItem(p.first, p.second);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = editor->findChild<QLineEdit *>(QStringLiteral("edit"))) {
            e->setText(index.data().toString());
            return;
        }
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            // Looks the code up, not the word. A cell with "SUM(" selects index 4, after the blank
            // entry, Average, Maximum and Minimum; -1 for a code not in the list becomes the blank
            // entry.
            const int i = c->findData(index.data(RoleCode).toString());
            c->setCurrentIndex(i < 0 ? 0 : i);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *e = editor->findChild<QLineEdit *>(QStringLiteral("edit"))) {
            model->setData(index, e->text(), Qt::EditRole);
            return;
        }
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            // Code and word are stored separately because RowText reads the code while the view
            // shows the word: choosing "Descending" keeps "DESC" in RoleCode. The blank entry
            // empties both.
            model->setData(index, c->currentData().toString(), RoleCode);
            model->setData(index, c->currentIndex() > 0 ? c->currentText() : QString(), Qt::DisplayRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // The editors' buttons are drawn in every cell, as if the editor were always shown.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int c = index.column();
        const bool drop = listOf(index) != nullptr;
        const bool ellipsis = c == TdlgQueryBld::gcWhere || c == TdlgQueryBld::gcHaving;
        if (!drop && !ellipsis) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The button is as wide as the cell is high, but at most 18 pixels. helpEvent subtracts
        // the same width, so the two formulas must change together.
        const int w = std::min(option.rect.height(), 18);
        QStyleOptionViewItem text = option;
        // Text and button share the cell without overlap: with a right edge of 99 and a button of
        // 18, the text ends at 81 and the button covers 82 to 99.
        text.rect.setRight(option.rect.right() - w);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton b;
        b.rect = QRect(option.rect.right() - w + 1, option.rect.top(), w, option.rect.height());
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.text = ellipsis ? QStringLiteral("...") : QString();
        const QWidget *view = option.widget;
        // The view's own style is used so the button matches its surroundings; when the option
        // names no widget, the application's style stands in.
        QStyle *st = view ? view->style() : QApplication::style();
        st->drawControl(QStyle::CE_PushButton, &b, painter, view);
        if (drop) {
            QStyleOption arrow;
            arrow.rect = b.rect.adjusted(4, 4, -4, -4);
            arrow.state = QStyle::State_Enabled;
            arrow.palette = option.palette;
            st->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view);
        }
    }
    // A cell whose text is cut shows it whole in a hint.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The room for text is the cell width less 6 pixels and less the painted button, if there
        // is one. A sort cell 65 wide and 20 high leaves 65 - 6 - 18 = 41 pixels; a longer text
        // gets the hint.
        const int room = option.rect.width() - 6 - (listOf(index) || index.column() == TdlgQueryBld::gcWhere
                                                             || index.column() == TdlgQueryBld::gcHaving
                                                         ? std::min(option.rect.height(), 18)
                                                         : 0);
        if (!text.isEmpty() && option.fontMetrics.horizontalAdvance(text) > room) {
            QToolTip::showText(event->globalPos(), text, view, option.rect);
            return true;
        }
        // A text that fits removes the hint of a cell visited before. Returning true ends the
        // event, so the base class shows no tip of its own.
        QToolTip::hideText();
        return true;
    }

private:
    // Null means the column has no drop-down. Editor, painting and hint all ask here, so a further
    // drop-down column starts here, but it also needs its case in RowText and SetRowText to keep
    // code and word apart.
    static const QList<QPair<QString, QString>> *listOf(const QModelIndex &index)
    {
        if (index.column() == TdlgQueryBld::gcAggregation)
            return &aggregations();
        if (index.column() == TdlgQueryBld::gcSort)
            return &sorts();
        return nullptr;
    }
    // Not owned; it is there for the ellipsis button, which calls EditCondition on it.
    TdlgQueryBld *FDialog;
};

// The column grid's header: a band row ("Table", "Column", "Settings") over the column captions.
class TBandHeader : public QHeaderView
{
public:
    explicit TBandHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(false); }
    // The band of each column and the first column of each band.
    static int BandOf(int ALogical)
    {
        // Relies on the order of TGridColumn: what stands before gcColumnName belongs to the
        // table, from there up to gcAggregation to the column, and the rest to the settings. A new
        // column must be placed in the enumeration accordingly.
        return ALogical < TdlgQueryBld::gcColumnName ? 0 : ALogical < TdlgQueryBld::gcAggregation ? 1 : 2;
    }
    static QString BandCaption(int ABand)
    {
        static const char *const captions[] = {"Table", "Column", "Settings"};
        return QString::fromLatin1(captions[ABand]);
    }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // Twice the normal height makes room for the band row above the captions; paintSection
        // splits the section in the middle again.
        s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // An odd height gives the spare pixel to the caption row: with 41 pixels the band takes
        // the upper 20 and the caption the lower 21.
        const int half = rect.height() / 2;
        QHeaderView::paintSection(painter, rect.adjusted(0, half, 0, 0), logicalIndex);
        // The band's whole width, clipped to this section: the caption stands once, centred.
        const int band = BandOf(logicalIndex);
        // Starts from this section and widens to every visible section of the same band. With
        // unscrolled columns of 168 and 49 pixels, both sections arrive at 0 to 216, so the
        // caption is centred at the same point whichever is painted.
        int left = rect.left(), right = rect.right();
        for (int c = 0; c < count(); ++c) {
            if (BandOf(c) != band || isSectionHidden(c))
                continue;
            // The position is negative for a section scrolled out on the left, so the caption
            // moves along with its band instead of being centred anew in the visible part.
            const int x = sectionViewportPosition(c);
            left = std::min(left, x);
            right = std::max(right, x + sectionSize(c) - 1);
        }
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(QPoint(left, rect.top()), QPoint(right, rect.top() + half - 1));
        opt.section = band;
        opt.text = BandCaption(band);
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        // The painter is shared with the sections painted next; without save and restore they
        // would inherit this clip and lose their drawing.
        painter->save();
        painter->setClipRect(QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), rect.top() + half - 1)));
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
    }
};

// The table list: a drag of a row places its table in the diagram.
class TTablesView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        FPress = e->position().toPoint();
        // A drag is armed just for the left button on an existing row. The base call that follows
        // makes the pressed row current, and that row is the one placed when the drop arrives.
        FDragging = e->button() == Qt::LeftButton && indexAt(FPress).isValid();
        QTableView::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // The distance is the sum of both directions, so 3 pixels across and 2 down already start
        // the drag; smaller movements remain a click.
        if (FDragging && (e->position().toPoint() - FPress).manhattanLength() >= 5) {
            // Disarmed before exec, which runs until the drop is over: otherwise the next move
            // event would start a second drag from the same press.
            FDragging = false;
            auto *drag = new QDrag(this);
            auto *m = new QMimeData;
            // The data just mark the drag as coming from the table list. Which table is meant is
            // not in them; OnDropTable takes it from the current row.
            m->setData(QString::fromLatin1(QBTableMimeType()), QByteArray("1"));
            drag->setMimeData(m);
            drag->exec(Qt::CopyAction);
            return;
        }
        QTableView::mouseMoveEvent(e);
    }

private:
    QPoint FPress;
    bool FDragging = false;
};

} // namespace

void TQBOwnerComboBox::showPopup()
{
    // Runs before the list opens, so entries the hook adds are seen in this same opening, and the
    // owners are not read until somebody asks for them.
    if (OnDropDown)
        Guarded([this] { OnDropDown(); });
    QComboBox::showPopup();
}

TdlgQueryBld *EnsureDlgQueryBld()
{
    // The window active at the first call becomes the parent; later calls return the same dialog
    // whatever window is active then.
    if (!dlgQueryBld)
        dlgQueryBld = new TdlgQueryBld(QApplication::activeWindow());
    return dlgQueryBld;
}

// Builds the widgets first, then sets the saved choices, and connects the signals last, so that
// none of the initial values starts a table read or writes a setting.
TdlgQueryBld::TdlgQueryBld(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgQueryBld"));
    setWindowTitle(QStringLiteral("SQL Query Builder"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setSizeGripEnabled(true);
    resize(958, 622 + 34);

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *vsplit = new QSplitter(Qt::Vertical, ClientArea());
    outer->addWidget(vsplit);
    auto *hsplit = new QSplitter(Qt::Horizontal, vsplit);

    auto *left = new QWidget(hsplit);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->addWidget(new QLabel(QStringLiteral("Owner"), left));
    cmbOwner = new TQBOwnerComboBox(left);
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    cmbOwner->setMaxVisibleItems(15);
    ll->addWidget(cmbOwner);
    auto *lsplit = new QSplitter(Qt::Vertical, left);
    auto *listPanel = new QWidget(lsplit);
    auto *lp = new QVBoxLayout(listPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    GridTables = new TTablesView(listPanel);
    GridTables->setObjectName(QStringLiteral("GridTables"));
    // The columns are type icon, owner, name and comment, and the code below addresses them by the
    // numbers 0 to 3.
    qyTables = new QStandardItemModel(0, 4, this);
    qyTables->setHorizontalHeaderLabels({QString(), QStringLiteral("OWNER"), QStringLiteral("Name"), QStringLiteral("COMMENTS")});
    GridTables->setModel(qyTables);
    GridTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTables->setSelectionMode(QAbstractItemView::SingleSelection);
    GridTables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridTables->verticalHeader()->hide();
    // Owner and comment stay in the model although hidden: a row with an empty owner cannot be
    // placed in the diagram, and ShowComment copies the comment to the box below the list.
    GridTables->setColumnHidden(1, true);
    GridTables->setColumnHidden(3, true);
    GridTables->setColumnWidth(0, 27);
    GridTables->setColumnWidth(2, 200);
    GridTables->verticalHeader()->setDefaultSectionSize(20);
    lp->addWidget(GridTables, 1);
    tcObjectType = new QTabBar(listPanel);
    tcObjectType->setObjectName(QStringLiteral("tcObjectType"));
    tcObjectType->setShape(QTabBar::RoundedSouth);
    // The tab positions are the numbers prepareTablesQuery switches on: 0 for all, 1 for tables, 2
    // for views. A reordered or inserted tab needs the same change there.
    tcObjectType->addTab(QStringLiteral("All"));
    tcObjectType->addTab(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Tables"));
    tcObjectType->addTab(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Views"));
    tcObjectType->setCurrentIndex(1);
    lp->addWidget(tcObjectType);
    MemoComments = new QPlainTextEdit(lsplit);
    MemoComments->setObjectName(QStringLiteral("MemoComments"));
    MemoComments->setReadOnly(true);
    MemoComments->setFixedHeight(73);
    QPalette mp = MemoComments->palette();
    mp.setColor(QPalette::Base, mp.color(QPalette::ToolTipBase));
    mp.setColor(QPalette::Text, mp.color(QPalette::ToolTipText));
    MemoComments->setPalette(mp);
    ll->addWidget(lsplit, 1);
    btnAddSelected = new QPushButton(QStringLiteral("Include Table/View"), left);
    btnAddSelected->setObjectName(QStringLiteral("btnAddSelected"));
    ll->addWidget(btnAddSelected);

    plContainer = new QFrame(hsplit);
    plContainer->setObjectName(QStringLiteral("plContainer"));
    static_cast<QFrame *>(plContainer)->setFrameShape(QFrame::Box);
    auto *cl = new QVBoxLayout(plContainer);
    cl->setContentsMargins(1, 1, 1, 1);
    FQBContainer = new TQBContainer(plContainer);
    FQBContainer->setObjectName(QStringLiteral("QBContainer"));
    cl->addWidget(FQBContainer);
    hsplit->setSizes({260, 698});

    cxGrid1 = new QTableView(vsplit);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    vtColumns = new QStandardItemModel(0, gcCount, this);
    vtColumns->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Alias"), QStringLiteral("Name"),
                                          QStringLiteral("Alias (Header)"), QStringLiteral("Select"),
                                          QStringLiteral("Aggregation"), QStringLiteral("Where condition"),
                                          QStringLiteral("Sort"), QStringLiteral("Having")});
    cxGrid1->setHorizontalHeader(new TBandHeader(cxGrid1));
    for (int c = 0; c < gcCount; ++c)
        vtColumns->horizontalHeaderItem(c)->setToolTip(TBandHeader::BandCaption(TBandHeader::BandOf(c)));
    cxGrid1->setModel(vtColumns);
    cxGrid1->setItemDelegate(new TCodeDelegate(this, cxGrid1));
    // One width per column in the order of TGridColumn. The loop reads gcCount entries, so a new
    // column needs a width here as well as a header label above.
    const int widths[] = {168, 49, 155, 130, 44, 101, 165, 65, 150};
    for (int c = 0; c < gcCount; ++c)
        cxGrid1->setColumnWidth(c, widths[c]);
    // Wide enough for the longest word of its drop-down, with the arrow beside it.
    const int sortWidth = cxGrid1->fontMetrics().horizontalAdvance(QStringLiteral("Descending"))
                          + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    cxGrid1->setColumnWidth(gcSort, std::max(widths[gcSort], sortWidth));
    cxGrid1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1->verticalHeader()->setFixedWidth(15);
    // Rows are reordered by dragging their indicator; the statement follows the shown order.
    cxGrid1->verticalHeader()->setSectionsMovable(true);
    // The grid's key presses pass through eventFilter, where Delete empties a setting.
    cxGrid1->installEventFilter(this);
    vsplit->addWidget(cxGrid1);
    vsplit->setSizes({622 - 217, 217});

    // The cast is unchecked, so the base dialog's bar must keep a horizontal box layout. Positions
    // 0 to 3 place the new widgets ahead of those already in the bar.
    auto *bar = static_cast<QHBoxLayout *>(plOkCancelBar->layout());
    cbAutoAlias = new QCheckBox(QStringLiteral("Automatic Table Aliasing"), plOkCancelBar);
    cbAnsiSQL = new QCheckBox(QStringLiteral("ANSI Joins"), plOkCancelBar);
    cbExpandSelectList = new QCheckBox(QStringLiteral("Expanded select list"), plOkCancelBar);
    btnClearAll = new QPushButton(QStringLiteral("Clear All"), plOkCancelBar);
    cbAutoAlias->setObjectName(QStringLiteral("cbAutoAlias"));
    cbAnsiSQL->setObjectName(QStringLiteral("cbAnsiSQL"));
    cbExpandSelectList->setObjectName(QStringLiteral("cbExpandSelectList"));
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    bar->insertWidget(0, cbAutoAlias);
    bar->insertWidget(1, cbAnsiSQL);
    bar->insertWidget(2, cbExpandSelectList);
    bar->insertWidget(3, btnClearAll);

    cbAutoAlias->setChecked(ReadBoolParFromReg(kForm, kSection, QStringLiteral("Table Aliasing"), true));
    cbAnsiSQL->setChecked(ReadBoolParFromReg(kForm, kSection, QStringLiteral("ANSI SQL"), true));
    cbExpandSelectList->setChecked(ReadBoolParFromReg(kForm, kSection, QStringLiteral("Expand Select List"), false));
    // setChecked does not emit clicked, so the container has to be told the saved value once by
    // hand. For the same reason, loading the settings does not write them back.
    FQBContainer->SetAutoAlias(cbAutoAlias->isChecked());
    connect(cbAutoAlias, &QCheckBox::clicked, this, [this](bool on) {
        FQBContainer->SetAutoAlias(on);
        WriteBoolParToReg(kForm, kSection, QStringLiteral("Table Aliasing"), on);
    });
    // Nothing else to do here: this box and the next are looked at when the statement is
    // generated.
    connect(cbAnsiSQL, &QCheckBox::clicked, this,
            [](bool on) { WriteBoolParToReg(kForm, kSection, QStringLiteral("ANSI SQL"), on); });
    connect(cbExpandSelectList, &QCheckBox::clicked, this,
            [](bool on) { WriteBoolParToReg(kForm, kSection, QStringLiteral("Expand Select List"), on); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { Guarded([this] { btnClearAllClick(); }); });
    connect(btnAddSelected, &QPushButton::clicked, this, [this] { Guarded([this] { btnAddSelectedClick(); }); });
    connect(GridTables, &QAbstractItemView::doubleClicked, this, [this] { Guarded([this] { btnAddSelectedClick(); }); });
    connect(GridTables->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowComment(); });
    cmbOwner->OnDropDown = [this] { FillOwnerBox(); };
    connect(cmbOwner, &QComboBox::currentTextChanged, this, [this] {
        // Until the first read has begun, a change of owner starts nothing; showEvent sets the
        // owner first and then begins that read itself. After that, each new text reads the list
        // again.
        if (FTablesOpen)
            Guarded([this] { OpenTables(); });
    });
    connect(tcObjectType, &QTabBar::currentChanged, this, [this] {
        if (FTablesOpen)
            Guarded([this] { OpenTables(); });
    });

    FQBContainer->OnSelectColumn = [this](TQBContainer *, TQBTableForm *t, int i, bool s) { SelectColumn(t, i, s); };
    FQBContainer->OnDelTable = [this](TQBContainer *, TQBTableForm *t) { DelTable(t); };
    FQBContainer->OnAliasChanged = [this](TQBContainer *, TQBTableForm *t, const QString &a) { SpreadAlias(t, a); };
    FQBContainer->OnActivateTable = [this](TQBContainer *, TQBTableForm *t) { ActivateTable(t); };
    FQBContainer->OnDropTable = [this](const QPoint &p) {
        // The drop brings nothing but its point, so the table is the list's current row, which the
        // press at the start of the drag has set.
        const QModelIndex cur = GridTables->currentIndex();
        if (!cur.isValid() || qyTables->item(cur.row(), 1)->text().isEmpty())
            return;
        TQBWaitCursor wait;
        FQBContainer->AddTableShape(cmbOwner->currentText(), qyTables->item(cur.row(), 2)->text(), p.x(), p.y());
    };
    // Equal neighbouring table names and aliases are shown as one cell.
    auto spans = [this] { QMetaObject::invokeMethod(this, [this] { UpdateSpans(); }, Qt::QueuedConnection); };
    // The update is queued, so it sees the model after the change is complete. Several signals may
    // queue several updates; each begins with clearSpans, so a repeat ends in the same result.
    connect(vtColumns, &QAbstractItemModel::rowsInserted, this, spans);
    connect(vtColumns, &QAbstractItemModel::rowsRemoved, this, spans);
    connect(vtColumns, &QAbstractItemModel::dataChanged, this, spans);
    connect(cxGrid1->verticalHeader(), &QHeaderView::sectionMoved, this, spans);
    connect(vtColumns, &QStandardItemModel::itemChanged, this, [this](QStandardItem *it) {
        Guarded([this, it] { GridChanged(it); });
    });
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // When ActivateTable moves the current cell, or the dialog changes rows itself, the
        // selection must not be sent back to the diagram. The queued call reads the current cell
        // when it runs, not the one this signal was about.
        if (!FGridFollowsTableClick && !FUpdating)
            QMetaObject::invokeMethod(this, [this] { Guarded([this] { SelectTableColumn(); }); }, Qt::QueuedConnection);
    });
}

TdlgQueryBld::~TdlgQueryBld()
{
    // The test leaves the global pointer alone when it names another instance.
    if (dlgQueryBld == this)
        dlgQueryBld = nullptr;
}

void TdlgQueryBld::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] {
        TQBWaitCursor wait;
        // While this flag is set, the grid's selection is not passed to the diagram, so each show
        // begins with it lowered.
        FGridFollowsTableClick = false;
        const QString schema = GetSelectedSchema();
        // The owner box may not hold the schema yet, as its full list is read on opening it.
        // setCurrentText on a box without free text just picks existing entries, so the schema is
        // added first.
        if (cmbOwner->findText(schema) < 0)
            cmbOwner->addItem(schema);
        cmbOwner->setCurrentText(schema);
        StyleTableList();
        // A table created or dropped since the last show is in the list or out of it.
        RefreshTablesInBackground();
        GridTables->setFocus();
    });
}

void TdlgQueryBld::StyleTableList()
{
    // The look every grid of the program has: rows in the even and odd colours, the selection
    // of an inactive list in its own colour.
    if (TdmGlobal *g = dmGlobal()) {
        const TGridStyles styles = g->GridStyles();
        QPalette p = GridTables->palette();
        if (styles.cxStyleEven.isValid())
            p.setColor(QPalette::Base, styles.cxStyleEven);
        if (styles.cxStyleOdd.isValid())
            p.setColor(QPalette::AlternateBase, styles.cxStyleOdd);
        if (styles.cxStyleInactive.isValid())
            p.setColor(QPalette::Inactive, QPalette::Highlight, styles.cxStyleInactive);
        GridTables->setPalette(p);
        // Without a colour for odd rows the alternation is switched off, so all rows use the base
        // colour rather than the palette's default alternate.
        GridTables->setAlternatingRowColors(styles.cxStyleOdd.isValid());
    }
}

// Keeps the address of the caller's list while the dialog runs, for btnOkClick to append to. Any
// result but Accepted goes to Abort, after the pointer has been cleared, so it does not outlast
// the call.
void TdlgQueryBld::ShowIt(QStringList &ASql)
{
    FSql = &ASql;
    const int r = ExecDialog(*this);
    FSql = nullptr;
    if (r != QDialog::Accepted)
        Abort();
}

void TdlgQueryBld::btnOkClick()
{
    // The statement first: a failure keeps the dialog open and hands nothing to the editor.
    if (FQBContainer->TablesCount() == 0)
        throw EErrorMessage(QStringLiteral("There is nothing to insert: the diagram holds no table."));
    const QStringList lines = GenerateSql();
    // Appended to what the caller's list already holds. The pointer is null when the dialog was
    // not opened through ShowIt, and the statement is then not handed on.
    if (FSql)
        *FSql << lines;
    TdlgAnyModal::btnOkClick();
}

void TdlgQueryBld::btnClearAllClick()
{
    FQBContainer->ClearAll();
    // The grid is emptied here as a whole, without relying on the container to report every table
    // it removes.
    vtColumns->removeRows(0, vtColumns->rowCount());
}

void TdlgQueryBld::FillOwnerBox()
{
    // More than one entry is taken as a list already read, so opening a filled box does not query
    // the owners again.
    if (cmbOwner->count() > 1)
        return;
    QStringList owners;
    FillOwnerList(owners);
    const QStringList predefined = ShellServices().PredefinedOracleUsers();
    // Goes from the end, because removing an entry moves the later ones down and a forward loop
    // would skip the one that follows.
    for (qsizetype i = owners.size() - 1; i >= 0; --i)
        if (predefined.contains(owners[i], Qt::CaseInsensitive))
            owners.removeAt(i);
    const QString current = cmbOwner->currentText();
    // Clearing and refilling the box changes its text several times, and each change would read
    // the tables again although the owner is the same at the end.
    const QSignalBlocker block(cmbOwner);
    cmbOwner->clear();
    cmbOwner->addItems(owners);
    // The chosen owner may be one of the predefined users just filtered out; it is put back so
    // that the box still names the schema whose tables are listed.
    if (cmbOwner->findText(current) < 0 && !current.isEmpty())
        cmbOwner->addItem(current);
    cmbOwner->setCurrentText(current);
}

namespace {

// Tables and views of one owner are united and outer-joined to their comments, so an object
// without a comment row stays in the list. Names after & are macros and :OWNER is a parameter used
// in three places; prepareTablesQuery fills them, and an empty macro just leaves a blank line.
QStringList tablesLines()
{
    return {QStringLiteral("select &hint o.OWNER, o.OBJECT_NAME TABLE_NAME, o.OBJECT_TYPE TABLE_TYPE, c.comments from"),
            QStringLiteral("("),
            QStringLiteral("  SELECT OWNER, TABLE_NAME OBJECT_NAME, 'TABLE' OBJECT_TYPE"),
            QStringLiteral("  FROM all_tables"),
            QStringLiteral("  WHERE OWNER = :OWNER "),
            QStringLiteral("  and (not table_name like 'MDXT_%$%')   "),
            QStringLiteral("  &exclude_nested"),
            QStringLiteral("  &exclude_dropped"),
            QStringLiteral("  &exclude_secondary"),
            QStringLiteral("  union"),
            QStringLiteral("  SELECT OWNER, OBJECT_NAME, 'VIEW' OBJECT_TYPE"),
            QStringLiteral("  FROM all_objects"),
            QStringLiteral("  WHERE OWNER = :OWNER"),
            QStringLiteral("  AND OBJECT_TYPE = 'VIEW'"),
            QStringLiteral(") o,"),
            QStringLiteral("("),
            QStringLiteral("  SELECT OWNER, TABLE_NAME, COMMENTS"),
            QStringLiteral("  FROM ALL_TAB_COMMENTS"),
            QStringLiteral("  WHERE OWNER = :OWNER"),
            QStringLiteral(") c"),
            QStringLiteral("WHERE c.OWNER (+) = o.OWNER"),
            QStringLiteral("AND c.TABLE_NAME (+) = o.object_name"),
            QStringLiteral("&where_type"),
            QStringLiteral("order by o.object_name")};
}

void prepareTablesQuery(oda::TOraQuery &q, int ATab, const QString &AOwner)
{
    // The text comes first, because the macros and the parameter addressed below are those of this
    // statement.
    q.SetSQL(tablesLines());
    // These filters name columns that older servers do not have, and such a server would reject
    // the statement; the version tests leave the macro empty there.
    q.MacroByName(QStringLiteral("exclude_nested"))->SetValue(IsOra8() ? QStringLiteral("AND NESTED = 'NO'") : QString());
    q.MacroByName(QStringLiteral("exclude_dropped"))->SetValue(IsOra10() ? QStringLiteral("AND DROPPED = 'NO'") : QString());
    q.MacroByName(QStringLiteral("exclude_secondary"))
        ->SetValue(IsOra81() ? QStringLiteral("AND SECONDARY = 'N'") : QString());
    QString whereType;
    switch (ATab) {
    case 0: break;
    case 1: whereType = QStringLiteral("AND o.OBJECT_TYPE = 'TABLE'"); break;
    case 2: whereType = QStringLiteral("AND o.OBJECT_TYPE = 'VIEW'"); break;
    // A tab number outside the known ones, such as -1 for no tab, gives a condition no row meets,
    // since both halves of the union supply a type. The statement stays valid and the list is
    // empty.
    default: whereType = QStringLiteral("AND o.OBJECT_TYPE is null"); break;
    }
    q.MacroByName(QStringLiteral("where_type"))->SetValue(whereType);
    SetRuleHintMacro(q);
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
}

} // namespace

QString TdlgQueryBld::TablesSql() const
{
    // The query serves to put the text together; it gets no session and is not opened.
    oda::TOraQuery q;
    prepareTablesQuery(q, tcObjectType->currentIndex(), cmbOwner->currentText());
    return q.FinalSQL();
}

void TdlgQueryBld::OpenTables()
{
    TQBWaitCursor wait;
    // A background read still running gives way to this one; its answer is stale.
    ++FTablesRead;
    // The raised counter also stops a repeat read that TablesRead may have queued, since that
    // compares its number before it starts.
    DropTablesQuery();
    // Emptied before the query opens, so a failed read does not leave the previous owner's tables
    // under the new owner. It also means FillTables finds no current table and selects the first
    // row.
    qyTables->removeRows(0, qyTables->rowCount());
    MemoComments->clear();
    // Set before the query is opened, so that a later change of owner or tab reads again even if
    // this attempt fails.
    FTablesOpen = true;
    oda::TOraQuery q;
    q.SetSession(CurrentOraSession());
    prepareTablesQuery(q, tcObjectType->currentIndex(), cmbOwner->currentText());
    q.SetFetchRows(1000);
    q.Open();
    FillTables(q);
    q.Close();
}

void TdlgQueryBld::RefreshTablesInBackground()
{
    oda::TOraSession *session = CurrentOraSession();
    // Without a connected session nothing is touched, and the list keeps the rows it had.
    if (!session || !session->Connected())
        return;
    // The handler below carries this number; by the time the answer arrives, a difference from
    // FTablesRead shows that another read has been started since.
    const int read = ++FTablesRead;
    DropTablesQuery();
    auto q = std::make_unique<oda::TOraQuery>();
    q->SetSession(session);
    prepareTablesQuery(*q, tcObjectType->currentIndex(), cmbOwner->currentText());
    q->SetFetchRows(1000);
    q->SetNonBlocking(true);
    q->SetBackground(true);
    q->SetFetchAll(true);
    q->SetReadOnly(true);
    // Connected before Open, so the end of even a very quick read is heard. With the dialog as
    // context, the handler is dropped if the dialog is destroyed first.
    connect(q.get(), &oda::TOraQuery::AfterExecute, this, [this, read](bool ok) { TablesRead(read, ok); });
    // The member must hold the query before Open: TablesRead ignores a signal when the member is
    // null, so an answer arriving during Open would be lost.
    FTablesQuery = std::move(q);
    FTablesOpen = true;
    try {
        FTablesQuery->Open();
    } catch (...) {
        // A query that could not be started will give no answer, so it must not remain as the
        // running one.
        FTablesQuery.reset();
        throw;
    }
}

void TdlgQueryBld::DropTablesQuery()
{
    if (!FTablesQuery)
        return;
    // The old read ends in its own time; it no longer fills anything.
    FTablesQuery->BreakExec();
    // Ownership goes to the event loop, since the query may still be at work and cannot be deleted
    // on the spot. The member is null from here on, so TablesRead ignores a late signal.
    FTablesQuery.release()->deleteLater();
}

void TdlgQueryBld::TablesRead(int ARead, bool AOk)
{
    // Both tests are needed: the member is null after a query was dropped, and the number tells a
    // dropped query from its successor. If read 4 is replaced by read 5, the late signal of 4
    // finds 5 in FTablesRead and returns.
    if (!FTablesQuery || ARead != FTablesRead)
        return;
    // The query is inside its own signal: it goes when the event loop comes back.
    std::unique_ptr<oda::TOraQuery> q = std::move(FTablesQuery);
    Guarded([&] {
        // The old rows are cleared in FillTables and not before, so a background read that fails
        // leaves the previous list standing.
        if (AOk) {
            FillTables(*q);
        } else if (q->LastError() && q->LastError()->ErrorCode() == 1013) {
            // A statement of the user came first: read again once it is done.
            QMetaObject::invokeMethod(
                this, [this, ARead] {
                    // Checked again when the queued call runs: in between, another read may have
                    // begun or the dialog may have been closed, and then this repeat is not
                    // wanted.
                    if (ARead == FTablesRead && isVisible())
                        Guarded([this] { RefreshTablesInBackground(); });
                },
                Qt::QueuedConnection);
        } else if (q->LastError()) {
            throw *q->LastError();
        }
    });
    // The rows are already copied into the model, so an Oracle error while closing has no bearing
    // on the list and is passed over.
    try {
        q->Close();
    } catch (const oda::EOraError &) {
    }
    q.release()->deleteLater();
}

void TdlgQueryBld::FillTables(oda::TOraQuery &q)
{
    // The current table stays current when it is still in the list.
    const QModelIndex was = GridTables->currentIndex();
    // Taken before the rows are removed, because afterwards neither the index nor its item exists.
    const QString current = was.isValid() ? qyTables->item(was.row(), 2)->text() : QString();
    qyTables->removeRows(0, qyTables->rowCount());
    MemoComments->clear();
    q.First();
    const oda::TOraField *fOwner = q.FieldByName(QStringLiteral("OWNER"));
    const oda::TOraField *fName = q.FieldByName(QStringLiteral("TABLE_NAME"));
    const oda::TOraField *fType = q.FieldByName(QStringLiteral("TABLE_TYPE"));
    const oda::TOraField *fComments = q.FieldByName(QStringLiteral("COMMENTS"));
    const QIcon tableIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon viewIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    QList<QList<QStandardItem *>> rows;
    // Row 0 is selected when the former table is no longer in the list or there was none.
    int currentRow = 0;
    while (!q.Eof()) {
        const QString type = fType->AsString();
        auto *icon = new QStandardItem(type == QLatin1String("VIEW") ? viewIcon : tableIcon, QString());
        icon->setData(type, Qt::UserRole);
        icon->setToolTip(type);
        const QString name = fName->AsString();
        if (name == current)
            currentRow = int(rows.size());
        rows.append({icon, new QStandardItem(fOwner->AsString()), new QStandardItem(name),
                     new QStandardItem(fComments->AsString())});
        q.Next();
    }
    // One insertion and one change for the whole list keep a large owner quick: the view hears
    // of the cells once, not once per cell.
    qyTables->setRowCount(int(rows.size()));
    {
        // The row count is set before the signals are blocked, so the view already knows the new
        // size; just the cell changes go unheard and are reported below.
        const QSignalBlocker block(qyTables);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 4; ++c)
                qyTables->setItem(r, c, rows[r][c]);
    }
    // Makes up for the blocked signals: for 3000 tables, one notice over rows 0 to 2999 replaces
    // 12000 single ones. An empty list has no last row to name, hence the test.
    if (!rows.isEmpty())
        emit qyTables->dataChanged(qyTables->index(0, 0), qyTables->index(int(rows.size()) - 1, 3));
    // Selecting a row also fills the comment box through ShowComment. In an empty list the box
    // stays cleared.
    if (qyTables->rowCount() > 0)
        GridTables->setCurrentIndex(qyTables->index(currentRow, 2));
}

void TdlgQueryBld::ShowComment()
{
    const QModelIndex cur = GridTables->currentIndex();
    MemoComments->setPlainText(cur.isValid() ? qyTables->item(cur.row(), 3)->text() : QString());
}

void TdlgQueryBld::btnAddSelectedClick()
{
    const QModelIndex cur = GridTables->currentIndex();
    // Shared by the button and the double click; without a current row, or with one that has no
    // owner, there is nothing to place.
    if (!cur.isValid() || qyTables->item(cur.row(), 1)->text().isEmpty())
        return;
    TQBWaitCursor wait;
    int x, y;
    // The first table gets a fixed place, a third of the way across: 698 pixels of width give x =
    // 232. Later ones are scattered so that they do not land exactly on top of each other.
    if (FQBContainer->TablesCount() == 0) {
        x = plContainer->width() / 3;
        y = 10;
    } else {
        auto *rnd = QRandomGenerator::global();
        // A width of 698 gives positions from 10 to 458. The lower bound of 300 keeps the range at
        // 50 pixels or more in a narrow pane, where the subtraction could otherwise turn negative.
        x = int(std::lround(rnd->generateDouble() * (std::max(300, plContainer->width()) - 250))) + 10;
        y = int(std::lround(rnd->generateDouble() * (std::max(300, plContainer->height()) - 250))) + 10;
    }
    FQBContainer->AddTableShape(cmbOwner->currentText(), qyTables->item(cur.row(), 2)->text(), x, y);
}

// Gives a window its number on first request and keeps it as a dynamic property. Grid rows store
// this number instead of a pointer, so a row cannot point to a deleted window, and two windows of
// the same table stay distinct.
int TdlgQueryBld::FormKey(TQBTableForm *ATable)
{
    QVariant k = ATable->property("qbKey");
    if (!k.isValid()) {
        k = FNextKey++;
        ATable->setProperty("qbKey", k);
    }
    return k.toInt();
}

// Searches the diagram for the window with the row's number. The result is null when that window
// is gone, and the callers test for it.
TQBTableForm *TdlgQueryBld::RowTable(int ARow) const
{
    const int key = vtColumns->item(ARow, gcTableName)->data(RoleKey).toInt();
    for (int i = 0; i < FQBContainer->TablesCount(); ++i)
        if (FQBContainer->Tables(i)->property("qbKey").toInt() == key)
            return FQBContainer->Tables(i);
    return nullptr;
}

int TdlgQueryBld::RowCount() const
{
    return vtColumns->rowCount();
}

// Returns what the generators need, which is not always what is shown: "Y" or "N" for the check
// mark, and the code for aggregation and sort, so a cell showing "Sum" gives "SUM(". A missing
// item reads as empty.
QString TdlgQueryBld::RowText(int ARow, TGridColumn AColumn) const
{
    const QStandardItem *it = vtColumns->item(ARow, AColumn);
    if (!it)
        return QString();
    switch (AColumn) {
    case gcSelect: return it->checkState() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N");
    case gcAggregation:
    case gcSort: return it->data(RoleCode).toString();
    default: return it->text();
    }
}

// The reverse of RowText, taking codes and "Y" as input. Unlike RowText it needs an existing item.
// Setting the code and the word together keeps the two from drifting apart.
void TdlgQueryBld::SetRowText(int ARow, TGridColumn AColumn, const QString &AText)
{
    QStandardItem *it = vtColumns->item(ARow, AColumn);
    switch (AColumn) {
    case gcSelect: it->setCheckState(AText == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked); break;
    case gcAggregation:
        it->setData(AText, RoleCode);
        it->setText(wordOf(aggregations(), AText));
        break;
    case gcSort:
        it->setData(AText, RoleCode);
        it->setText(wordOf(sorts(), AText));
        break;
    default: it->setText(AText); break;
    }
}

void TdlgQueryBld::SelectColumn(TQBTableForm *ATable, int AIndex, bool ASelected)
{
    const int key = FormKey(ATable);
    const TColumnInfo *info = ATable->Column(AIndex);
    // An index with no column behind it leaves the grid as it is.
    if (!info)
        return;
    // Every cell filled below would otherwise reach GridChanged as if the user had typed it.
    FUpdating = true;
    if (ASelected) {
        QList<QStandardItem *> row;
        for (int c = 0; c < gcCount; ++c)
            row << new QStandardItem;
        row[gcTableName]->setText(ATable->TableName());
        row[gcTableName]->setData(key, RoleKey);
        row[gcTableName]->setData(ATable->TableOwner(), RoleOwner);
        row[gcTableName]->setEditable(false);
        row[gcTableAlias]->setText(ATable->TableAlias());
        row[gcColumnName]->setText(info->ColumnName());
        row[gcColumnName]->setData(info->DataType(), RoleType);
        row[gcColumnName]->setEditable(false);
        row[gcSelect]->setCheckable(true);
        row[gcSelect]->setEditable(false);
        // A column enters the grid as selected; clearing this mark later keeps the row, so the
        // column can still carry a condition or a sort.
        row[gcSelect]->setCheckState(Qt::Checked);
        vtColumns->appendRow(row);
    } else {
        // Matched by window number and column name, so with the same table twice in the diagram,
        // unchecking a column in one window leaves the other window's row. Settings made in the
        // removed row are lost.
        for (int r = 0; r < vtColumns->rowCount(); ++r)
            if (vtColumns->item(r, gcTableName)->data(RoleKey).toInt() == key
                && vtColumns->item(r, gcColumnName)->text() == info->ColumnName()) {
                vtColumns->removeRow(r);
                break;
            }
    }
    FUpdating = false;
}

void TdlgQueryBld::DelTable(TQBTableForm *ATable)
{
    const int key = FormKey(ATable);
    // Runs from the last row up, since each removal renumbers the rows after it.
    for (int r = vtColumns->rowCount() - 1; r >= 0; --r)
        if (vtColumns->item(r, gcTableName)->data(RoleKey).toInt() == key)
            vtColumns->removeRow(r);
}

void TdlgQueryBld::SpreadAlias(TQBTableForm *ATable, const QString &AAlias)
{
    const int key = FormKey(ATable);
    // Without the flag, each cell set here would be checked as a new alias and would queue another
    // round of this method.
    FUpdating = true;
    for (int r = 0; r < vtColumns->rowCount(); ++r)
        if (vtColumns->item(r, gcTableName)->data(RoleKey).toInt() == key && vtColumns->item(r, gcTableAlias)->text() != AAlias)
            vtColumns->item(r, gcTableAlias)->setText(AAlias);
    FUpdating = false;
    ATable->SetTableAlias(AAlias);
}

// Checks what the user enters in the grid. A refused value is first taken out of the cell and then
// reported by an exception, which the Guarded call around this handler receives.
void TdlgQueryBld::GridChanged(QStandardItem *AItem)
{
    if (FUpdating)
        return;
    const int r = AItem->row();
    TQBTableForm *t = RowTable(r);
    if (AItem->column() == gcTableAlias && t) {
        const QString alias = AItem->text().trimmed();
        try {
            FQBContainer->CheckAlias(t, alias);
        } catch (...) {
            // Putting the old alias back changes the item again; the flag keeps that change from
            // entering this method a second time.
            FUpdating = true;
            AItem->setText(t->TableAlias());
            FUpdating = false;
            throw;
        }
        // The window takes the alias first, because the queued call below reads it from there. If
        // the alias is edited again before that call runs, the newest one is spread.
        t->SetTableAlias(alias);
        // The window can be deleted before the queued call runs; the pointer is then null and the
        // call does nothing.
        QPointer<TQBTableForm> form(t);
        QMetaObject::invokeMethod(
            this,
            [this, form] {
                Guarded([&] {
                    if (form)
                        SpreadAlias(form, form->TableAlias());
                });
            },
            Qt::QueuedConnection);
    }
    // Column aliases follow the table aliases' rule: no double quote (it would end the quoted alias).
    if (AItem->column() == gcColumnAlias && AItem->text().contains(QLatin1Char('"'))) {
        // The previous alias is not kept anywhere once the item has changed, so a refused one is
        // cleared rather than restored.
        FUpdating = true;
        AItem->setText(QString());
        FUpdating = false;
        throw EErrorMessage(QStringLiteral("An alias cannot hold a double quote."));
    }
    // Blank text counts as no condition and passes without an aggregation.
    if (AItem->column() == gcHaving && !AItem->text().trimmed().isEmpty() && RowText(r, gcAggregation).isEmpty()) {
        FUpdating = true;
        AItem->setText(QString());
        FUpdating = false;
        throw EErrorMessage(QStringLiteral("Having condition requires an aggregation"));
    }
}

// ACondition goes in as the starting text and comes back as the edited one, which the caller shows
// in its open editor.
void TdlgQueryBld::EditCondition(int ARow, bool AHaving, QString &ACondition)
{
    // The same rule as in GridChanged, applied before the condition dialog opens, so that nobody
    // composes a condition that is then refused.
    if (AHaving && RowText(ARow, gcAggregation).isEmpty())
        throw EErrorMessage(QStringLiteral("Having condition requires an aggregation"));
    EnsureDlgWhereCond();
    const QStandardItem *name = vtColumns->item(ARow, gcTableName);
    // Cancel there ends in the silent abort and leaves the cell as it was.
    dlgWhereCond->ShowToQueryBuilder(AHaving ? QStringLiteral("HAVING Condition") : QStringLiteral("WHERE Condition"),
                                     name->data(RoleOwner).toString(), name->text(), RowText(ARow, gcColumnName),
                                     vtColumns->item(ARow, gcColumnName)->data(RoleType).toString(),
                                     RowText(ARow, gcAggregation), ACondition);
    // FUpdating is not set here, so GridChanged checks the result like typed text.
    SetRowText(ARow, AHaving ? gcHaving : gcWhere, ACondition);
}

void TdlgQueryBld::UpdateSpans()
{
    cxGrid1->clearSpans();
    QHeaderView *vh = cxGrid1->verticalHeader();
    // Rows can stand moved, so spans only join rows whose shown and model order agree.
    for (int c : {int(gcTableName), int(gcTableAlias)}) {
        // The first shown row of the current run of equal cells; when a run ends it is joined, and
        // the next begins where it stopped.
        int start = 0;
        // Goes one step past the last row so that the final run is closed too. With three rows of
        // one table and one of another, v = 3 joins rows 0 to 2, and v = 4 closes a run of one,
        // which needs no span.
        for (int v = 1; v <= vtColumns->rowCount(); ++v) {
            const int first = vh->logicalIndex(start);
            // The range test must come first, as the step past the end has no row to read. Shown
            // order 0, 2, 1 breaks the run at v = 1, where row 1 was expected and 2 stands.
            // Comparing the window number keeps two windows of the same table apart.
            const bool same = v < vtColumns->rowCount() && vh->logicalIndex(v) == first + (v - start)
                              && vtColumns->item(vh->logicalIndex(v), gcTableName)->data(RoleKey)
                                     == vtColumns->item(first, gcTableName)->data(RoleKey)
                              && vtColumns->item(vh->logicalIndex(v), c)->text() == vtColumns->item(first, c)->text();
            if (same)
                continue;
            if (v - start > 1)
                cxGrid1->setSpan(first, c, v - start, 1);
            start = v;
        }
    }
}

void TdlgQueryBld::SelectTableColumn()
{
    // The marks in all windows are removed first, so at most the one row belonging to the current
    // cell is marked afterwards.
    for (int i = 0; i < FQBContainer->TablesCount(); ++i)
        FQBContainer->Tables(i)->SetSelectedColumn(QString());
    const QModelIndex cur = cxGrid1->currentIndex();
    if (!cur.isValid())
        return;
    if (TQBTableForm *t = RowTable(cur.row()))
        t->SetSelectedColumn(vtColumns->item(cur.row(), gcColumnName)->text());
}

void TdlgQueryBld::ActivateTable(TQBTableForm *ATable)
{
    // Moving the current cell below would otherwise send the selection straight back to the window
    // that was just clicked.
    FGridFollowsTableClick = true;
    const int key = FormKey(ATable);
    const QString col = ATable->SelectedColumn();
    // Two candidates are noted in one pass: the row of the window's selected column, and the first
    // row of the window in case that column is not in the grid.
    int found = -1, first = -1;
    for (int r = 0; r < vtColumns->rowCount(); ++r) {
        if (vtColumns->item(r, gcTableName)->data(RoleKey).toInt() != key)
            continue;
        if (first < 0)
            first = r;
        if (found < 0 && vtColumns->item(r, gcColumnName)->text() == col)
            found = r;
    }
    // With neither candidate, when no column of the window is in the grid, the current cell stays
    // where it is.
    if (found >= 0)
        cxGrid1->setCurrentIndex(vtColumns->index(found, gcColumnName));
    else if (first >= 0)
        cxGrid1->setCurrentIndex(
            vtColumns->index(first, ATable->TableAlias().isEmpty() ? gcTableName : gcTableAlias));
    // The grid's handler tests the flag while setCurrentIndex is still running, so it can be
    // lowered right away.
    FGridFollowsTableClick = false;
}

bool TdlgQueryBld::eventFilter(QObject *o, QEvent *e)
{
    if (o == cxGrid1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete) {
        const QModelIndex cur = cxGrid1->currentIndex();
        if (cur.isValid() && (cur.column() == gcAggregation || cur.column() == gcWhere || cur.column() == gcSort
                              || cur.column() == gcHaving)) {
            // Empties the code along with the shown word, which clearing the text alone would not
            // do. Delete in the other columns goes on to the base class.
            SetRowText(cur.row(), TGridColumn(cur.column()), QString());
            return true;
        }
    }
    return TdlgAnyModal::eventFilter(o, e);
}

TQBSqlInput TdlgQueryBld::SqlInput()
{
    TQBSqlInput in;
    // Comes before the joins are read, since the loop below takes them by position.
    FQBContainer->SortJoins();
    // Tables are added in the diagram's own order, so a position in in.Tables equals what
    // IndexOfTable returns. Joins and rows name their tables by that number, and skipping a table
    // here would shift them all.
    for (int i = 0; i < FQBContainer->TablesCount(); ++i) {
        TQBTableForm *t = FQBContainer->Tables(i);
        in.Tables.push_back({t->TableOwner(), t->TableName(), t->TableAlias()});
    }
    for (int i = 0; i < FQBContainer->JoinCount(); ++i) {
        TQBJoin *j = FQBContainer->Joins(i);
        TQBSqlJoin sj;
        sj.Master = FQBContainer->IndexOfTable(j->MasterTable());
        sj.Detail = FQBContainer->IndexOfTable(j->DetailTable());
        sj.Type = j->JoinType();
        // A join can link several column pairs; each keeps the master's column first and the
        // detail's second.
        for (int k = 0; k < j->ItemCount(); ++k)
            sj.Pairs.append({j->Items(k)->MasterColumnName(), j->Items(k)->DetailColumnName()});
        in.Joins.push_back(sj);
    }
    // The rows in the order shown (their indicator may have been dragged).
    QHeaderView *vh = cxGrid1->verticalHeader();
    // v counts the rows as shown and r is the row in the model: if model row 2 was dragged to the
    // top, v = 0 gives r = 2. This decides the order in which the generators receive the columns.
    for (int v = 0; v < vtColumns->rowCount(); ++v) {
        const int r = vh->logicalIndex(v);
        // A row without its window cannot be given a table number, so the generation stops with a
        // message instead of leaving the column out unnoticed.
        TQBTableForm *t = RowTable(r);
        if (!t)
            throw EErrorMessage(QStringLiteral("A row of the column grid belongs to no table of the diagram."));
        TQBSqlRow row;
        row.Table = FQBContainer->IndexOfTable(t);
        row.Column = RowText(r, gcColumnName);
        row.Selected = RowText(r, gcSelect) == QLatin1String("Y");
        row.Aggregation = RowText(r, gcAggregation);
        // The alias loses its outer blanks, while the conditions are passed on exactly as entered.
        row.ColumnAlias = RowText(r, gcColumnAlias).trimmed();
        row.Where = RowText(r, gcWhere);
        row.Sort = RowText(r, gcSort);
        row.Having = RowText(r, gcHaving);
        in.Rows.push_back(row);
    }
    in.ExpandSelectList = cbExpandSelectList->isChecked();
    in.SchemaPrefix = [](const QString &owner) { return QBSchemaPrefix(owner); };
    return in;
}

QStringList TdlgQueryBld::GenerateSql()
{
    // Either generator gets the same input, so the check box affects just the form of the
    // statement, and its state at this moment counts.
    const TQBSqlInput in = SqlInput();
    return cbAnsiSQL->isChecked() ? GenerateAnsiSql(in) : GenerateOracleSql(in);
}
