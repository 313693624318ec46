/*
 * Runs a browser window that lists a schema's tables and views on the left and opens each chosen
 * one as a tab with its own data grid on the right. The tab bar, the page stack and FTabs are
 * parallel lists that share one index, so tabs are added and removed in all three together.
 * Opening goes through ShowToTable, whether it starts from the list, the select dialog, a detail
 * key or a workset. Filters from the box, the selection or the condition dialog end in
 * btnApplyFilterClick, which reopens the active grid's query. Changing or closing a tab first
 * settles that grid's pending edit, and PageChanged then brings filter box, caption, row status
 * and buttons in line.
 */
#include "grids/DataContents.h"
#include "grids/GridFrame.h"

#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/InsertScript.h"
#include "grids/SelectTable.h"
#include "grids/WhereCond.h"
#include "grids/Workset.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraTimeStamp.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/OracleNames.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"
#include "shell/base/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

// A QPointer turns null by itself when the window is destroyed, so EnsureFrmDataContents can tell
// a closed window from a live one and build a new one.
QPointer<TfrmDataContents> frmDataContents;

namespace {

// The form and section names form the storage key of the filter history. Reading, deleting and
// writing share them; changing one orphans the histories users already have.
const QString kHistoryForm = QStringLiteral("fraDbSmartGrid");
const QString kHistorySection = QStringLiteral("SqlFilter");
const QString kNoTable = QStringLiteral("  Data Sheet");

// Returns the owner part that goes before an object name, point included. Without a main window it
// falls back to the quoted owner, so captions and menu items can still be built.
QString SchemaPrefixOf(const QString &AOwner)
{
    if (frmMain)
        return frmMain->SchemaPrefix(AOwner);
    return QuoteIdentifier(AOwner) + QLatin1Char('.');
}

// Upper case, to match the way the dictionary stores ordinary user names. Empty when there is no
// session, which leaves the owner box with a blank entry at start.
QString SessionUser()
{
    if (oda::TOraSession *s = CurrentOraSession())
        return s->Username().toUpper();
    return QString();
}

} // namespace

// ---- rules -----------------------------------------------------------------------------------

QStringList TableListSql()
{
    // The words with & are macros that TableListMacros fills, and :OWNER is bound by
    // cmbOwnerChange. Views have no statistics, so their half of the union supplies typed nulls to
    // keep the columns matching the table half. The outer join (+) on the comments keeps objects
    // for which no comment row is found. The select list must keep OWNER, TABLE_NAME, TABLE_TYPE
    // and COMMENTS, since other methods read these fields by name.
    return {QStringLiteral("select &hint o.OWNER, o.OBJECT_NAME TABLE_NAME, o.OBJECT_TYPE TABLE_TYPE, "),
            QStringLiteral("  o.num_rows, o.last_analyzed,"),
            QStringLiteral("  c.comments from"),
            QStringLiteral("("),
            QStringLiteral("  SELECT OWNER, TABLE_NAME OBJECT_NAME, 'TABLE' OBJECT_TYPE, num_rows, &Oracle8 "),
            QStringLiteral("  FROM all_tables"),
            QStringLiteral("  WHERE OWNER = :OWNER  "),
            QStringLiteral("  and (not table_name like 'MDXT_%$%')   "),
            QStringLiteral("  &exclude_nested"),
            QStringLiteral("  &exclude_dropped"),
            QStringLiteral("  &exclude_secondary"),
            QStringLiteral("  union"),
            QStringLiteral("  SELECT OWNER, OBJECT_NAME, 'VIEW' OBJECT_TYPE, to_number(null), to_date(null)"),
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

// Every macro of the query gets a value, if only an empty one, so that no & word is left in the
// text sent to the server. The version flags leave out dictionary columns that older servers lack:
// with both flags false, last_analyzed becomes a typed null and the three exclude lines vanish.
std::map<QString, QString> TableListMacros(TObjectTypeTab ATab, bool AOra8, bool AOra10, const QString &AHint)
{
    std::map<QString, QString> m;
    m[QStringLiteral("hint")] = AHint;
    m[QStringLiteral("Oracle8")] = AOra8 ? QStringLiteral("trunc(last_analyzed) last_analyzed")
                                         : QStringLiteral("to_date(null) last_analyzed");
    m[QStringLiteral("exclude_nested")] = AOra8 ? QStringLiteral("AND NESTED = 'NO'") : QString();
    m[QStringLiteral("exclude_dropped")] = AOra10 ? QStringLiteral("AND DROPPED = 'NO'") : QString();
    m[QStringLiteral("exclude_secondary")] = AOra10 ? QStringLiteral("AND SECONDARY = 'N'") : QString();
    // The type condition applies to the alias o outside the union, so one condition serves both
    // halves. It starts with AND because it follows the two join conditions.
    switch (ATab) {
    case otAll: m[QStringLiteral("where_type")] = QString(); break;
    case otTables: m[QStringLiteral("where_type")] = QStringLiteral("AND o.OBJECT_TYPE = 'TABLE'"); break;
    case otViews: m[QStringLiteral("where_type")] = QStringLiteral("AND o.OBJECT_TYPE = 'VIEW'"); break;
    }
    return m;
}

// Entry 0 is a blank that stands for "no filter", and the newest filter sits at 1. A new text is
// inserted there; a known one trades places with the entry at 1, while the rest stay put. From
// blank, A, B, C, applying C gives blank, C, B, A. Blank text adds nothing beyond the leading
// blank.
void AddToFilterHistory(QStringList &AHistory, const QString &AText)
{
    if (AHistory.isEmpty() || AHistory.first() != QStringLiteral(" "))
        AHistory.prepend(QStringLiteral(" "));
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return;
    // The search starts at 1 to pass over the blank entry. A result of exactly 1 means the filter
    // is already on top and nothing moves.
    const int at = AHistory.indexOf(text, 1);
    if (at < 0)
        AHistory.insert(1, text);
    else if (at > 1)
        AHistory.swapItemsAt(1, at);
}

// Rebuilds the list around its own blank first entry. The blank that WriteFilterHistory stored as
// number 0 trims to nothing and is skipped here, as are missing values and duplicates, so the
// result holds one blank followed by distinct filters.
QStringList ReadFilterHistory()
{
    QStringList list{QStringLiteral(" ")};
    const int count = ReadIntegerParFromReg(kHistoryForm, kHistorySection, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString v = ReadStringParFromReg(kHistoryForm, kHistorySection, QString::number(i), QString()).trimmed();
        if (!v.isEmpty() && !list.contains(v))
            list << v;
    }
    return list;
}

void WriteFilterHistory(const QStringList &AHistory)
{
    // The limit counts the leading blank as well, so at most MaxFilterHistory - 1 real filters are
    // kept. The list is cut at the end, where the older entries are.
    const QStringList list = AHistory.mid(0, MaxFilterHistory);
    // The old section goes first; otherwise a shorter history would leave higher numbered entries
    // of the longer one behind.
    DeleteSectionFromReg(kHistoryForm, kHistorySection);
    WriteIntegerParToReg(kHistoryForm, kHistorySection, QStringLiteral("Count"), int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        WriteStringParToReg(kHistoryForm, kHistorySection, QString::number(i), list[i]);
}

// Turns a field value into the right side of a comparison, plus the range of the bare value inside
// that text, so the dialog can be told which part is the value. A null gives IS NULL with no range
// worth setting. A type without a case gives an empty condition, which mnuFilterBySelectionClick
// takes as "cannot filter on this".
TSelectionCondition SelectionCondition(const oda::TOraField &AField, const QVariant &AValue)
{
    TSelectionCondition r;
    if (AValue.isNull() || !AValue.isValid()) {
        r.Condition = QStringLiteral("IS NULL");
        return r;
    }
    switch (AField.DataType()) {
    case oda::TFieldType::String:
    case oda::TFieldType::WideString:
    case oda::TFieldType::FixedChar:
    case oda::TFieldType::FixedWideChar: {
        QString v = AValue.toString();
        // A CHAR value is compared as stored; the server pads the literal the same way.
        const QString body = QString(v).replace(QLatin1Char('\''), QStringLiteral("''"));
        // The value begins after the four characters blank, equals sign, blank and quote, hence 4.
        // The length is that of the text with its quotes doubled: O'Neil becomes O''Neil, and 7
        // characters are marked rather than 6.
        r.Condition = QStringLiteral(" = '") + body + QLatin1Char('\'');
        r.SelStart = 4;
        r.SelLength = int(body.size());
        return r;
    }
    case oda::TFieldType::Integer:
    case oda::TFieldType::LargeInt:
    case oda::TFieldType::Float:
    case oda::TFieldType::Number: {
        // The shortest text that reads back as the value the server gave (3900.15, not the
        // double's 17 digits), never in a locale's form: the server reads a plain number.
        QString v = InsertScriptNumberLiteral(AValue);
        // Both steps leave a point as decimal sign, because a comma in the SQL text would be read
        // as a separator. The number starts at 3, right behind the blank, equals sign and blank.
        v = DecimalSeparatorToPoint(v);
        v.replace(QLatin1Char(','), QLatin1Char('.'));
        r.Condition = QStringLiteral(" = ") + v;
        r.SelStart = 3;
        r.SelLength = int(v.size());
        return r;
    }
    case oda::TFieldType::DateTime: {
        // The text before the date is 12 characters long, quote included, so the range starts at
        // 12. For 2024-01-31 08:05:00 it covers 19 characters. The pattern here and the format
        // mask in the SQL must describe the same layout.
        const QString v = AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        r.Condition = QStringLiteral(" = TO_DATE('") + v + QStringLiteral("', 'YYYY-MM-DD HH24:MI:SS')");
        r.SelStart = 12;
        r.SelLength = int(v.size());
        return r;
    }
    case oda::TFieldType::Timestamp: {
        // Every fractional digit, and the zone of a WITH TIME ZONE value.
        const QString literal = oda::TimeStampOf(AValue).OracleLiteral(AField.OracleType() == oda::OraType::TimestampTZ);
        r.Condition = QStringLiteral(" = ") + literal;
        // The literal's prefix is not fixed, so the range is found by its quotes: it starts behind
        // the first one and ends before the next.
        r.SelStart = int(r.Condition.indexOf(QLatin1Char('\''))) + 1;
        r.SelLength = int(r.Condition.indexOf(QLatin1Char('\''), r.SelStart)) - r.SelStart;
        return r;
    }
    default:
        return r;
    }
}

// Gives an empty icon for the "All" tab or when the global data module does not exist, so callers
// can use the result without a test.
QIcon ObjectTypeImage(TObjectTypeTab AType)
{
    if (AType == otAll || !dmGlobal())
        return {};
    return dmGlobal()->ilSpeedBar(AType == otTables ? 2 : 3);
}

// Both parts are put in brackets, since an OR in either would otherwise bind wrongly to the new
// AND. Filter A = 1 OR B = 2 with column C and condition = 3 gives (A = 1 OR B = 2) AND (C = 3),
// apart from the quoting of C. With a blank filter, or when replacing, the new condition stands
// alone and needs no brackets.
QString CombineFilter(const QString &AFilter, const QString &AColumn, const QString &ACondition, bool AAddToFilter)
{
    const QString cond = QuoteIdentifier(AColumn) + QLatin1Char(' ') + ACondition.trimmed();
    if (AAddToFilter && !AFilter.trimmed().isEmpty())
        return QLatin1Char('(') + AFilter + QStringLiteral(") AND (") + cond + QLatin1Char(')');
    return cond;
}

// Under an English locale, record 12 of 3400 reads "#12 / 3,400 rows". The number options are
// reset to their defaults so that the thousands separators appear even if the application's
// default locale leaves them out.
QString RowStatusText(int ARecNo, qint64 ARecordCount)
{
    const QLocale loc;
    auto fmt = [&loc](qint64 n) {
        QLocale l = loc;
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l.toString(n);
    };
    return QStringLiteral("#") + fmt(ARecNo) + QStringLiteral(" / ") + fmt(ARecordCount) + QStringLiteral(" rows");
}

// Keeps ASCII letters, digits and the underscore, so SCOTT.EMP$1 becomes SCOTTEMP1. Different
// captions can shrink to the same text; the time stamp and serial that ShowToTable appends keep
// the object names distinct.
QString CleanComponentName(const QString &ACaption)
{
    QString r;
    for (QChar c : ACaption)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
            r += c;
    return r;
}

// ---- the window ------------------------------------------------------------------------------

TfrmDataContents *EnsureFrmDataContents()
{
    if (!frmDataContents)
        frmDataContents = new TfrmDataContents(frmMain);
    return frmDataContents;
}

TfrmDataContents::TfrmDataContents(TfrmMain *AMain) : TfrmAnyMdiChild(QStringLiteral("Data Browser"), AMain)
{
    setObjectName(QStringLiteral("frmDataContents"));
    // The controls must exist before anything below, which fills and reads them.
    BuildControls();
    cmbFilter->addItems(ReadFilterHistory());
    cmbFilter->setCurrentIndex(-1);
    cmbFilter->setEditText(QString());

    // The list starts with the selected schema or, failing that, the session's user. Only this one
    // owner goes into the box; cmbOwnerDropDown loads the others when the box is first clicked.
    QString owner = GetSelectedSchema();
    if (owner.isEmpty())
        owner = SessionUser();
    {
        // Signals are blocked here and for the type tab, because either change would run
        // cmbOwnerChange. The list is thus queried once, by the explicit call at the end, with
        // both choices in place.
        const QSignalBlocker block(cmbOwner);
        cmbOwner->addItem(owner);
        cmbOwner->setCurrentIndex(0);
    }
    {
        const QSignalBlocker block(tcObjectType);
        tcObjectType->setCurrentIndex(otTables);
    }
    hdPageCaption->setText(kNoTable);
    Guarded([this] { cmbOwnerChange(); });
}

TfrmDataContents::~TfrmDataContents()
{
    // The history is read from the combo box, so it must be saved while the child widgets still
    // live. Guarded surrounds it because an exception that left a destructor would end the
    // program.
    Guarded([this] { WriteFilterHistory(FilterHistory()); });
    // The frames read their data sets until they go: pages first, then the list's source.
    while (pcMain && pcMain->count() > 0) {
        QWidget *page = pcMain->widget(0);
        pcMain->removeWidget(page);
        delete page;
    }
    // The grid lets go of its source before the source is deleted, so it never holds a dangling
    // pointer. The query itself is a child of the window and goes later, with the other children.
    if (GridTables)
        GridTables->setDataSource(nullptr);
    delete srcTables;
    srcTables = nullptr;
    // QPointer would clear itself only late in the destruction. Clearing it here keeps others from
    // reaching a half destroyed window; the test leaves the pointer alone if it already names
    // another one.
    if (frmDataContents == this)
        frmDataContents = nullptr;
}

void TfrmDataContents::BuildControls()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    // cmbOwnerChange finds the splitter by this object name to set the panel widths, so the two
    // texts must stay equal.
    split->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(split);

    auto *plLeft = new QWidget(split);
    plLeft->setObjectName(QStringLiteral("plLeft"));
    auto *left = new QVBoxLayout(plLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    hdReposCaption = new QLabel(plLeft);
    hdReposCaption->setObjectName(QStringLiteral("hdReposCaption"));
    hdReposCaption->setTextFormat(Qt::PlainText);
    hdReposCaption->setProperty("captionHeader", true);
    left->addWidget(hdReposCaption);
    auto *ownerRow = new QHBoxLayout;
    auto *ownerLabel = new QLabel(QStringLiteral("   Owner"), plLeft);
    ownerRow->addWidget(ownerLabel);
    cmbOwner = new QComboBox(plLeft);
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    cmbOwner->setMaxVisibleItems(16);
    ownerRow->addWidget(cmbOwner, 1);
    left->addLayout(ownerRow);

    auto *listSplit = new QSplitter(Qt::Vertical, plLeft);
    qyTables = new oda::TOraQuery(this);
    qyTables->setObjectName(QStringLiteral("qyTables"));
    qyTables->SetFetchRows(1000);
    qyTables->SetReadOnly(true);
    srcTables = new vgrid::OdaGridSource(qyTables, this);
    GridTables = new vgrid::DataGrid(listSplit);
    GridTables->setObjectName(QStringLiteral("GridTables"));
    GridTables->options().filterRowVisible = true;
    GridTables->options().allowEdit = false;
    GridTables->options().allowInsert = false;
    GridTables->options().allowDelete = false;
    GridTables->options().showIndicator = false;
    GridTables->options().incrementalSearch = true;
    GridTables->applyOptions();
    GridTables->setDataSource(srcTables);
    MemoComments = new QPlainTextEdit(listSplit);
    MemoComments->setObjectName(QStringLiteral("MemoComments"));
    MemoComments->setReadOnly(true);
    MemoComments->setToolTip(QStringLiteral("Comments"));
    MemoComments->setMaximumHeight(120);
    left->addWidget(listSplit, 1);
    tcObjectType = new QTabBar(plLeft);
    tcObjectType->setObjectName(QStringLiteral("tcObjectType"));
    tcObjectType->setShape(QTabBar::RoundedSouth);
    // The tab index is cast straight to TObjectTypeTab in cmbOwnerChange, so the tabs must be
    // added in the order of that enumeration: all, tables, views.
    tcObjectType->addTab(QStringLiteral("All"));
    tcObjectType->addTab(ObjectTypeImage(otTables), QStringLiteral("Tables"));
    tcObjectType->addTab(ObjectTypeImage(otViews), QStringLiteral("Views"));
    left->addWidget(tcObjectType);
    btnAddSelected = new QPushButton(QStringLiteral("Open Table/View"), plLeft);
    btnAddSelected->setObjectName(QStringLiteral("btnAddSelected"));
    left->addWidget(btnAddSelected);

    auto *plMain = new QWidget(split);
    plMain->setObjectName(QStringLiteral("plMain"));
    auto *right = new QVBoxLayout(plMain);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(1);
    tcMain = new QTabBar(plMain);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    tcMain->setTabsClosable(true);
    tcMain->setExpanding(false);
    tcMain->setDocumentMode(true);
    right->addWidget(tcMain);
    auto *filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("   SQL Filter:"), plMain));
    cmbFilter = new QComboBox(plMain);
    cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
    cmbFilter->setEditable(true);
    // Without this, Enter would make the combo box insert the typed text by itself. The history is
    // kept by btnApplyFilterClick and ShowToTable, which hold the blank entry at the top.
    cmbFilter->setInsertPolicy(QComboBox::NoInsert);
    cmbFilter->setToolTip(QStringLiteral("Simple comparision expression (only AND, OR)"));
    // The history's matching filters drop down while the user types, unless the setting says not.
    if (QCompleter *c = cmbFilter->completer())
        c->setCompletionMode(ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                                                QStringLiteral("FilterListImmediateDropdown"), true)
                                 ? QCompleter::PopupCompletion
                                 : QCompleter::InlineCompletion);
    filterBar->addWidget(cmbFilter, 1);
    btnWhereCond = new QPushButton(QStringLiteral("..."), plMain);
    btnWhereCond->setObjectName(QStringLiteral("btnWhereCond"));
    btnWhereCond->setToolTip(QStringLiteral("Add  WHERE Condition"));
    filterBar->addWidget(btnWhereCond);
    btnApplyFilter = new QPushButton(QStringLiteral("Apply\nFilter"), plMain);
    btnApplyFilter->setObjectName(QStringLiteral("btnApplyFilter"));
    filterBar->addWidget(btnApplyFilter);
    btnClearFilter = new QPushButton(QStringLiteral("Clear\nFilter"), plMain);
    btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
    filterBar->addWidget(btnClearFilter);
    right->addLayout(filterBar);
    hdPageCaption = new QLabel(plMain);
    hdPageCaption->setObjectName(QStringLiteral("hdPageCaption"));
    hdPageCaption->setTextFormat(Qt::PlainText);
    hdPageCaption->setProperty("captionHeader", true);
    right->addWidget(hdPageCaption);
    pcMain = new QStackedWidget(plMain);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    right->addWidget(pcMain, 1);
    split->setStretchFactor(1, 1);

    pMenuTabs = new QMenu(this);
    pMenuTabs->setObjectName(QStringLiteral("pMenuTabs"));
    QAction *closeTab = pMenuTabs->addAction(QStringLiteral("Close"));
    closeTab->setObjectName(QStringLiteral("mnuCloseTab"));
    connect(closeTab, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (FTabMenuIndex >= 0)
                CloseTab(FTabMenuIndex);
        });
    });
    tcMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tcMain, &QWidget::customContextMenuRequested, this, [this, closeTab](const QPoint &p) {
        // The tab under the mouse is remembered because popup returns at once and the Close action
        // fires later. The value is -1 beside the tabs; the item is then disabled, and its handler
        // tests the index again.
        FTabMenuIndex = tcMain->tabAt(p);
        closeTab->setEnabled(FTabMenuIndex >= 0);
        pMenuTabs->popup(tcMain->mapToGlobal(p));
    });
    tcMain->installEventFilter(this);
    // The close button passes true, which makes CloseTab choose the next tab by another rule than
    // the menu does.
    connect(tcMain, &QTabBar::tabCloseRequested, this, [this](int i) { Guarded([this, i] { CloseTab(i, true); }); });
    // Only the active tab carries its close button.
    connect(tcMain, &QTabBar::currentChanged, this, [this] { ShowActiveCloseButton(); });

    auto *listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("pMenuTables"));
    QAction *openItem = listMenu->addAction(QStringLiteral("Open Table/View"));
    openItem->setObjectName(QStringLiteral("mnuOpenTableView"));
    connect(openItem, &QAction::triggered, this, [this] { Guarded([this] { btnAddSelectedClick(); }); });
    listMenu->addSeparator();
    connect(listMenu->addAction(QStringLiteral("Refresh")), &QAction::triggered, this,
            [this] { Guarded([this] { cmbOwnerChange(); }); });
    GridTables->setZoneMenu(vgrid::HitZone::Cell, listMenu);
    GridTables->setZoneMenu(vgrid::HitZone::EmptyArea, listMenu);

    pMenuWorkset = new QMenu(QStringLiteral("Workset"), this);
    pMenuWorkset->setObjectName(QStringLiteral("pMenuWorkset"));
    QAction *load = pMenuWorkset->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                            QStringLiteral("Load Workset ..."));
    load->setObjectName(QStringLiteral("mnuLoadWorkset"));
    load->setToolTip(QStringLiteral("Load Workset"));
    connect(load, &QAction::triggered, this, [this] { Guarded([this] { mnuLoadWorksetClick(); }); });
    QAction *save = pMenuWorkset->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                            QStringLiteral("Save Workset ..."));
    save->setObjectName(QStringLiteral("mnuSaveWorkset"));
    save->setToolTip(QStringLiteral("Save Workset"));
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { mnuSaveWorksetClick(); }); });
    // Held in a replaceable function so the save and load steps do not depend on the dialog
    // itself. An empty result means that nothing was chosen, and both callers then abort.
    AskWorksetFileName = [this](bool ASave, const QString &AFolder, const QString &AFile) {
        QFileDialog dlg(this);
        dlg.setAcceptMode(ASave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(ASave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(QStringLiteral("XML"));
        dlg.setNameFilters({QStringLiteral("XML Files (*.XML *.xml)"), QStringLiteral("All Files (*)")});
        dlg.setDirectory(AFolder);
        dlg.selectFile(AFile);
        if (ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    };

    // The type tab is connected only now: adding its first tab made that tab current, which would
    // have started a list query in the middle of the construction.
    connect(cmbOwner, &QComboBox::currentTextChanged, this, [this] { Guarded([this] { cmbOwnerChange(); }); });
    cmbOwner->installEventFilter(this);
    connect(tcObjectType, &QTabBar::currentChanged, this, [this] { Guarded([this] { cmbOwnerChange(); }); });
    connect(btnAddSelected, &QPushButton::clicked, this, [this] { Guarded([this] { btnAddSelectedClick(); }); });
    connect(btnWhereCond, &QPushButton::clicked, this, [this] { Guarded([this] { btnWhereCondClick(); }); });
    // A double click opens the table or reloads it, while a single click merely brings forward a
    // tab that is already open. Moving to another record in any way updates the comment box.
    connect(GridTables->view(), &QAbstractItemView::doubleClicked, this,
            [this] { Guarded([this] { OpenSelectedTable(); }); });
    connect(GridTables->view(), &QAbstractItemView::clicked, this, [this] { Guarded([this] { ActivateListedTab(); }); });
    connect(GridTables, &vgrid::DataGrid::currentRecordChanged, this, [this] { Guarded([this] { ShowComments(); }); });
    connect(btnApplyFilter, &QPushButton::clicked, this, [this] { Guarded([this] { btnApplyFilterClick(); }); });
    connect(btnClearFilter, &QPushButton::clicked, this, [this] { Guarded([this] { btnClearFilterClick(); }); });
    connect(cmbFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([this] { btnApplyFilterClick(); }); });
}

bool TfrmDataContents::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // The filter sees the press before the combo box does, so the owner list is filled by the time
    // it drops down. The event is then passed on, as the box still has to open.
    if (AObject == cmbOwner && AEvent->type() == QEvent::MouseButtonPress)
        Guarded([this] { cmbOwnerDropDown(); });
    // Tab changes go through SelectTab rather than the tab bar's own handling, because SelectTab
    // can refuse. The release is consumed when it hits a tab with the plain left button. The close
    // buttons are child widgets with mouse events of their own, so they are not affected by this
    // filter.
    if (AObject == tcMain && AEvent->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(AEvent);
        const int i = tcMain->tabAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && me->modifiers() == Qt::NoModifier && i >= 0 &&
            !tcMain->tabRect(i).isNull()) {
            Guarded([this, i] { SelectTab(i); });
            return true;
        }
    }
    if (AObject == tcMain && AEvent->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(AEvent);
        // The tab changes on release, after the pending edit of the shown one was dealt with.
        if (me->button() == Qt::LeftButton)
            return true;
    }
    return TfrmAnyMdiChild::eventFilter(AObject, AEvent);
}

// Fills the owner box on demand, which spares the dictionary query until somebody wants another
// schema. More than one entry means it has been done already.
void TfrmDataContents::cmbOwnerDropDown()
{
    if (cmbOwner->count() > 1)
        return;
    const QString current = cmbOwner->currentText();
    QStringList owners;
    FillOwnerList(owners);
    const QString user = SessionUser();
    QStringList kept;
    for (const QString &o : owners)
        // The session user and the chosen schema stay, predefined or not.
        if (!IsPredefinedOracleUser(o) || o.compare(user, Qt::CaseInsensitive) == 0 || o == current)
            kept << o;
    // The shown owner is added if the query did not return it; otherwise the setCurrentText below
    // would find no match and the box would jump to another schema.
    if (!kept.contains(current))
        kept << current;
    // clear and addItems would each report a change of text and requery the table list, although
    // the chosen owner stays the same.
    const QSignalBlocker block(cmbOwner);
    cmbOwner->clear();
    cmbOwner->addItems(kept);
    cmbOwner->setCurrentText(current);
}

// Reloads the list for the chosen owner and type, then puts the cursor back near where it was. It
// serves the owner box, the type tab, the Refresh item and the constructor. The order matters: the
// current row is remembered before the query closes, the SQL text is set before its macros and
// parameter, and the position is sought after opening.
void TfrmDataContents::cmbOwnerChange()
{
    QString rememberedOwner, rememberedName;
    // The old owner is read from the row, because the combo box already shows the new one. The
    // last table and the last view are kept apart so that each type tab can return to its own row.
    // An open but empty list leaves both names as they are; a closed one clears them.
    if (qyTables->Active() && qyTables->RecNo() > 0) {
        rememberedOwner = qyTables->FieldByName(QStringLiteral("OWNER"))->AsString();
        rememberedName = qyTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
        const QString type = qyTables->FieldByName(QStringLiteral("TABLE_TYPE"))->AsString();
        if (type == QStringLiteral("TABLE"))
            FLastTableNameInOverview = rememberedName;
        else if (type == QStringLiteral("VIEW"))
            FLastViewNameInOverview = rememberedName;
    } else if (!qyTables->Active()) {
        FLastTableNameInOverview.clear();
        FLastViewNameInOverview.clear();
        rememberedName.clear();
    }
    qyTables->Close();
    // The session is taken when first needed. While none exists the method stops here, with the
    // list closed and the caption unchanged.
    if (!qyTables->Session())
        qyTables->SetSession(CurrentOraSession());
    if (!qyTables->Session())
        return;
    qyTables->SetSQL(TableListSql());
    // A tab bar without a current tab reports -1, which qMax turns into 0, the first tab.
    const auto tab = TObjectTypeTab(qMax(0, tcObjectType->currentIndex()));
    const bool rule = UtilsOracleContext().UseRuleHint && UtilsOracleContext().UseRuleHint();
    for (const auto &[name, value] : TableListMacros(tab, IsOra8(), IsOra10(), rule ? QStringLiteral("/*+RULE*/") : QString()))
        if (oda::TMacro *m = qyTables->MacroByName(name))
            m->SetValue(value);
    qyTables->ParamByName(QStringLiteral("OWNER"))->SetAsString(cmbOwner->currentText());
    qyTables->Open();
    // These columns are hidden, not dropped from the query: opening a table, showing comments and
    // restoring the position still read some of them by name.
    for (const char *hidden : {"OWNER", "COMMENTS", "NUM_ROWS", "LAST_ANALYZED"}) {
        const int c = GridTables->columnByName(QString::fromLatin1(hidden));
        if (c >= 0)
            GridTables->setColumnVisible(c, false);
    }
    if (int c = GridTables->columnByName(QStringLiteral("TABLE_NAME")); c >= 0)
        GridTables->column(c).caption = QStringLiteral("Table or View Name");
    if (int c = GridTables->columnByName(QStringLiteral("TABLE_TYPE")); c >= 0) {
        vgrid::GridColumn &type = GridTables->column(c);
        type.caption = QString();
        // The type as a picture, its name as the cell's hint.
        type.images.clear();
        // The picture list was emptied just above, so a repeated run on the same column does not
        // add the two entries again. The keys must equal the type texts that the query returns.
        type.images.push_back({QStringLiteral("TABLE"), ObjectTypeImage(otTables), QStringLiteral("Table")});
        type.images.push_back({QStringLiteral("VIEW"), ObjectTypeImage(otViews), QStringLiteral("View")});
    }
    GridTables->syncColumns();
    // The list fits its content: no name or type is cut short.
    // The left panel fits the list's columns.
    int listWidth = GridTables->options().indicatorWidth + 40;
    for (const char *shown : {"TABLE_TYPE", "TABLE_NAME"})
        if (int c = GridTables->columnByName(QString::fromLatin1(shown)); c >= 0) {
            GridTables->bestFit(c);
            listWidth += GridTables->columnWidth(c);
        }
    // The right side gets what the list and the handle leave over, but no less than the list's own
    // width. With a splitter 1000 wide, a handle of 5 and a list of 260, the right side gets 735.
    // Before the first layout, when the remainder may be negative, it gets 260.
    if (auto *split = findChild<QSplitter *>(QStringLiteral("Splitter1")); split && split->count() == 2)
        split->setSizes({listWidth, std::max(split->width() - listWidth - split->handleWidth(), listWidth)});

    // After a change of schema the name just shown is sought, so a table of the same name in the
    // other schema is found. Within the same schema the Tables and Views tabs prefer their own
    // last name: going from EMP to the views and back lands on EMP again, not on the name of a
    // view.
    QString target = rememberedName;
    if (!qyTables->IsEmpty() && qyTables->FieldByName(QStringLiteral("OWNER"))->AsString() == rememberedOwner) {
        if (tab == otTables && !FLastTableNameInOverview.isEmpty())
            target = FLastTableNameInOverview;
        else if (tab == otViews && !FLastViewNameInOverview.isEmpty())
            target = FLastViewNameInOverview;
    }
    if (!target.isEmpty() && !qyTables->IsEmpty()) {
        // A partial key also accepts names that begin with the target. If even that fails, the
        // list goes to its top and tries the first letter alone: a vanished EMP_OLD leads to a
        // name that starts with E.
        oda::TLocateOptions partial;
        partial.partialKey = true;
        if (!qyTables->Locate(QStringLiteral("TABLE_NAME"), target, partial)) {
            qyTables->First();
            qyTables->Locate(QStringLiteral("TABLE_NAME"), target.left(1), partial);
        }
    }
    const QString what = tab == otAll ? QStringLiteral("Tables and Views ")
                                      : (tab == otTables ? QStringLiteral("Tables ") : QStringLiteral("Views "));
    hdReposCaption->setText(what + (frmMain ? frmMain->ShortDescriptionForCaption() : QString()));
    ShowComments();
}

// Also called when the list is closed or has no current row; the box is then emptied, so it does
// not keep the comment of an earlier object.
void TfrmDataContents::ShowComments()
{
    QString text;
    if (qyTables->Active() && qyTables->RecNo() > 0)
        text = qyTables->FieldByName(QStringLiteral("COMMENTS"))->AsString();
    MemoComments->setPlainText(text);
}

void TfrmDataContents::OpenSelectedTable()
{
    if (!qyTables->Active() || qyTables->IsEmpty() || qyTables->RecNo() <= 0)
        return;
    TWaitCursor cursor;
    cmbFilter->setEditText(QString());
    const QString name = qyTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
    const QString comment = qyTables->FieldByName(QStringLiteral("COMMENTS"))->AsString();
    const bool isTable = qyTables->FieldByName(QStringLiteral("TABLE_TYPE"))->AsString() == QStringLiteral("TABLE");
    // Ordering by primary key is the default for as long as the settings dialog or its check box
    // does not exist.
    const bool byPk = dlgSettings && dlgSettings->cbOrderByPk ? dlgSettings->cbOrderByPk->isChecked() : true;
    ShowToTable(cmbOwner->currentText(), name, comment, isTable, false, byPk, QString(), QString());
}

// A single click never opens anything: a table without a tab is ignored here.
void TfrmDataContents::ActivateListedTab()
{
    if (!qyTables->Active() || qyTables->IsEmpty() || qyTables->RecNo() <= 0)
        return;
    const int index = PageIndexOf(cmbOwner->currentText(), qyTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString());
    if (index < 0)
        return;
    if (index != pcMain->currentIndex()) {
        // Leaving a table posts its pending edit, or asks, first.
        if (TfraDbSmartGrid *g = ActiveGrid(); g && !g->PostOrAskPending())
            return;
        const QSignalBlocker block(tcMain);
        tcMain->setCurrentIndex(index);
        pcMain->setCurrentIndex(index);
    }
    // Runs even when the page was already in front, which sets the filter box back to the filter
    // that is really applied and drops text typed but not used.
    PageChanged();
}

int TfrmDataContents::TabCount() const
{
    return int(FTabs.size());
}

// Owner and name are compared exactly, letter case included, since quoted Oracle names may differ
// in case alone. Returns -1 when no tab shows the table; otherwise the index is valid for the tab
// bar and the page stack too.
int TfrmDataContents::PageIndexOf(const QString &AOwner, const QString &ATable) const
{
    for (size_t i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Owner == AOwner && FTabs[i].Table == ATable)
            return int(i);
    return -1;
}

// Null for an index out of range, which includes the -1 that an empty page stack reports as
// current. The frame is sought among the page's direct children, so ShowToTable must keep creating
// it with the page as parent.
TfraDbSmartGrid *TfrmDataContents::GridOfPage(int AIndex) const
{
    if (AIndex < 0 || AIndex >= pcMain->count())
        return nullptr;
    const auto frames = pcMain->widget(AIndex)->findChildren<TfraDbSmartGrid *>(QString(), Qt::FindDirectChildrenOnly);
    return frames.isEmpty() ? nullptr : frames.last();
}

TfraDbSmartGrid *TfrmDataContents::ActiveGrid() const
{
    return GridOfPage(pcMain->currentIndex());
}

// Reads the filter the query holds, not the text in the box, which may be edited but not yet
// applied.
QString TfrmDataContents::CurrentFilterOf(TfraDbSmartGrid *AGrid) const
{
    return AGrid ? AGrid->Contents->FilterSQL().trimmed() : QString();
}

QStringList TfrmDataContents::FilterHistory() const
{
    QStringList list;
    for (int i = 0; i < cmbFilter->count(); ++i)
        list << cmbFilter->itemText(i);
    if (list.isEmpty() || list.first() != QStringLiteral(" "))
        list.prepend(QStringLiteral(" "));
    return list;
}

// Opens a table in its existing tab or in a new one and returns its grid, or null if opening
// failed. The tab is created and made current before the query opens, because BuildDetailTableTabs
// works on the active grid. A failure is reported here and its tab removed, so callers need only
// test for null. An EAbort is passed on instead.
TfraDbSmartGrid *TfrmDataContents::ShowToTable(const QString &ATableOwner, const QString &ATableName,
                                               const QString &ATableComment, bool AIsTable, bool AIsPartitioned,
                                               bool AOrderByPk, const QString &AFilterText,
                                               const QString &AStoredOrderBy)
{
    cmbFilter->setEditText(QString());
    HideContextBars();
    int index = PageIndexOf(ATableOwner, ATableName);
    TfraDbSmartGrid *grid = nullptr;
    if (index >= 0) {
        grid = GridOfPage(index);
        {
            // Blocking the tab bar also silences the handler that shows the active close button,
            // which is why ShowActiveCloseButton is called by hand further down.
            const QSignalBlocker block(tcMain);
            tcMain->setCurrentIndex(index);
        }
        pcMain->setCurrentIndex(index);
    } else {
        const QString caption = SchemaPrefixOf(ATableOwner) + ATableName;
        // A serial keeps names apart for tables opened within the same second.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                              QLatin1Char('_') + QString::number(++FSerial);
        auto *page = new QWidget(pcMain);
        page->setObjectName(QStringLiteral("ts") + CleanComponentName(caption) + QLatin1Char('_') + stamp);
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        grid = new TfraDbSmartGrid(page);
        grid->setObjectName(QStringLiteral("fra") + CleanComponentName(caption) + QLatin1Char('_') + stamp);
        lay->addWidget(grid);
        // The callbacks below hold this guarded pointer rather than the bare one. It turns null
        // when the tab is closed, so a late call finds nothing to do.
        QPointer<TfraDbSmartGrid> guard(grid);
        connect(grid->mnuFilterBySelection, &QAction::triggered, this,
                [this] { Guarded([this] { mnuFilterBySelectionClick(); }); });
        grid->OnDataChange = [this, guard] {
            if (guard)
                UpdateRowStatus(guard);
        };
        TGridStyles styles;
        if (dmGlobal())
            styles = dmGlobal()->GridStyles();
        StyleFormControls(grid, frmMain ? TColorSchema(frmMain->ColorSchema()) : csNone, true, true,
                          dmGlobal() ? &styles : nullptr);
        QAction *closeItem = new QAction(QStringLiteral("Close ") + ATableName, grid->pMenuContents);
        closeItem->setObjectName(QStringLiteral("mnuCloseTable"));
        // Null when the menu is empty, in which case the inserts append. Otherwise the Close item
        // and a separator end up above the existing entries.
        QAction *first = grid->pMenuContents->actions().value(0);
        grid->pMenuContents->insertAction(first, closeItem);
        grid->pMenuContents->insertSeparator(first);
        connect(closeItem, &QAction::triggered, this, [this, guard] {
            Guarded([this, guard] {
                // The index is looked up at the time of the click, since closing other tabs shifts
                // it. The loop must stop right after CloseTab, because the page count has changed
                // and the grid may be gone.
                for (int i = 0; guard && i < pcMain->count(); ++i)
                    if (GridOfPage(i) == guard) {
                        CloseTab(i);
                        break;
                    }
            });
        });
        connect(grid, &TfraDbSmartGrid::ContextBarsChanged, this, [this] { MakeButtonsByPostMessage(); });
        // The master or detail rows of the current row: their table here, filtered to them.
        grid->OnGotoTable = [this](const QString &AOwner, const QString &ATable, const QString &ACondition) {
            // The table is opened without a filter first, which makes its grid the active one. The
            // condition then takes the same way as a typed filter and so enters the history. If
            // the table could not be opened, the filter must not run, as it would hit whichever
            // grid is active.
            if (!GotoTable(AOwner, ATable))
                return;
            cmbFilter->setEditText(ACondition);
            btnApplyFilterClick();
        };
        pcMain->addWidget(page);
        // The entry is appended in step with the page above and the tab below; the last position
        // is therefore the index for all three.
        FTabs.push_back({ATableOwner, ATableName, caption});
        index = int(FTabs.size()) - 1;
        {
            const QSignalBlocker block(tcMain);
            tcMain->addTab(QStringLiteral("   ") + caption);
            tcMain->setCurrentIndex(index);
        }
        pcMain->setCurrentIndex(index);
    }
    ShowActiveCloseButton();
    MakeButtonsByPostMessage();
    show();
    try {
        // Applies to a tab that was already there: its pending edit is posted and the query closed
        // before the same grid is opened anew with other options.
        if (grid->Contents->Active()) {
            grid->PostPending();
            grid->Contents->Close();
        }
        grid->OpenTable(ATableOwner, ATableName, AIsTable, AIsPartitioned, AOrderByPk, {}, {}, AFilterText,
                        AStoredOrderBy);
        BuildDetailTableTabs(ATableOwner, ATableName);
        grid->GridContents->view()->setFocus();
        hdPageCaption->setText(QStringLiteral("  ") + FTabs[size_t(index)].Caption);
        hdPageCaption->setToolTip(ATableComment);
        cmbFilter->setEditText(AFilterText);
        // A filter that came from outside goes to position 1, below the blank entry, unless the
        // list has it already. FilterHistory reads these items back, so it is saved with the
        // others.
        if (!AFilterText.trimmed().isEmpty() && cmbFilter->findText(AFilterText) < 0)
            cmbFilter->insertItem(1, AFilterText);
        UpdateRowStatus(grid);
    } catch (const EAbort &) {
        // An abort is a deliberate stop, so it is neither reported nor treated as a failed open,
        // and the tab stays.
        throw;
    } catch (...) {
        HandleApplicationException(std::current_exception());
        // Closed as by "Close": the next tab is shown with its filter and the toolbars come back.
        const int at = PageIndexOf(ATableOwner, ATableName);
        // The tab is sought again rather than trusting the index from above. CloseTab refuses
        // while a pending edit cannot be settled; a table that failed to open must go all the
        // same, so it is then removed without asking and PageChanged does what CloseTab would have
        // done.
        if (at >= 0 && !CloseTab(at)) {
            RemoveTab(at);
            PageChanged();
        }
        return nullptr;
    }
    return grid;
}

// Opens by name alone, for callers without a list row. The comment is therefore fetched here, and
// the table is ordered by its key whatever the setting says.
TfraDbSmartGrid *TfrmDataContents::GotoTable(const QString &ATableOwner, const QString &ATableName)
{
    const QString comment = SelectSingleValueWithParams(
        QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND TABLE_NAME = :2"),
        {ATableOwner, ATableName});
    return ShowToTable(ATableOwner, ATableName, comment, true, false, true, QString(), QString());
}

// Fills the active grid's menu with the foreign keys that refer to this table. The constraints
// view is joined to itself: RC is a key of this table and C a type R constraint that points at it.
// A table with two foreign keys to this one gets two items, told apart by the constraint name in
// brackets.
void TfrmDataContents::BuildDetailTableTabs(const QString &ATableOwner, const QString &ATableName)
{
    TfraDbSmartGrid *g = ActiveGrid();
    if (!g)
        return;
    g->mnuGotoDetail->clear();
    oda::TOraQuery q;
    q.SetSession(CurrentOraSession());
    q.SetReadOnly(true);
    // Both variants yield a column called LAST_CHANGE, so the loop below can read it on any server
    // version.
    q.SetSQL({QStringLiteral("SELECT  C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME,"),
              IsOra8() ? QStringLiteral("C.LAST_CHANGE,") : QStringLiteral("SYSDATE LAST_CHANGE,"),
              QStringLiteral("C.R_CONSTRAINT_NAME, C.DELETE_RULE, C.STATUS"),
              QStringLiteral("FROM sys.ALL_CONSTRAINTS C, sys.ALL_CONSTRAINTS RC"),
              QStringLiteral("WHERE C.R_OWNER = :OWNER"), QStringLiteral("AND C.CONSTRAINT_TYPE = 'R'"),
              QStringLiteral("AND RC.OWNER = C.R_OWNER"), QStringLiteral("AND RC.OWNER = :OWNER"),
              QStringLiteral("AND RC.TABLE_NAME = :TABLE_NAME"),
              QStringLiteral("AND RC.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME"),
              QStringLiteral("ORDER BY C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME")});
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(ATableOwner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATableName);
    q.Open();
    const QPointer<TfraDbSmartGrid> guard(g);
    for (; !q.Eof(); q.Next()) {
        const QString owner = q.FieldByName(QStringLiteral("OWNER"))->AsString();
        const QString table = q.FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
        const QString constraint = q.FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString();
        // The item owns its key; it goes with the item when the menu is rebuilt.
        auto key = std::make_shared<TFKeyInfo>(owner, table, constraint, ATableOwner, ATableName,
                                               q.FieldByName(QStringLiteral("R_CONSTRAINT_NAME"))->AsString(), 0,
                                               q.FieldByName(QStringLiteral("LAST_CHANGE"))->AsDateTime(), drNone,
                                               true);
        QAction *a = g->mnuGotoDetail->addAction(SchemaPrefixOf(owner) + table + QStringLiteral("   [") +
                                                 SchemaPrefixOf(owner) + constraint + QLatin1Char(']'));
        // The grid is the context object, so the connection ends with it. The shared key is
        // captured by the handler and lives as long as the connection does.
        connect(a, &QAction::triggered, g, [guard, key] {
            Guarded([&] {
                if (guard)
                    guard->GotoDetailTableClick(key.get());
            });
        });
    }
    g->mnuGotoDetail->setEnabled(!g->mnuGotoDetail->actions().isEmpty());
}

// Answers a click on a tab. A click on the tab already in front refreshes its rows. For another
// tab the shown grid may refuse to be left; nothing has been switched by then, because the tab bar
// never saw the press.
void TfrmDataContents::SelectTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= TabCount())
        return;
    const int before = pcMain->currentIndex();
    if (before == AIndex) {
        if (TfraDbSmartGrid *g = GridOfPage(AIndex); g && g->Contents->Active())
            g->mnuRefreshClick();
        return;
    }
    // Leaving a table posts its pending edit, or asks, first.
    if (TfraDbSmartGrid *g = GridOfPage(before); g && !g->PostOrAskPending())
        return;
    {
        const QSignalBlocker block(tcMain);
        tcMain->setCurrentIndex(AIndex);
    }
    pcMain->setCurrentIndex(AIndex);
    PageChanged();
}

// Brings everything outside the page in line with the current page. It must follow each change
// made with the tab bar's signals blocked, since no handler runs then. It also copes with no page
// at all, showing an empty filter and the neutral caption.
void TfrmDataContents::PageChanged()
{
    TfraDbSmartGrid *g = ActiveGrid();
    const int i = pcMain->currentIndex();
    cmbFilter->setEditText(CurrentFilterOf(g));
    hdPageCaption->setText(i >= 0 && i < TabCount() ? QStringLiteral("  ") + FTabs[size_t(i)].Caption : kNoTable);
    if (g)
        UpdateRowStatus(g);
    ShowActiveCloseButton();
    MakeButtonsByPostMessage();
}

// Takes one index out of all three parallel lists without asking about pending edits and without
// choosing a successor; the caller sees to both. The index must be valid. Removing a widget from
// the stack does not delete it, so the page is deleted separately and takes its grid along.
void TfrmDataContents::RemoveTab(int AIndex)
{
    HideContextBars();
    QWidget *page = pcMain->widget(AIndex);
    {
        const QSignalBlocker block(tcMain);
        tcMain->removeTab(AIndex);
    }
    FTabs.erase(FTabs.begin() + AIndex);
    pcMain->removeWidget(page);
    delete page;
}

void TfrmDataContents::ShowActiveCloseButton()
{
    // The style decides on which side of a tab the close button sits, and tabButton has to be
    // asked for that same side or it finds nothing.
    const auto side = QTabBar::ButtonPosition(
        tcMain->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tcMain));
    for (int i = 0; i < tcMain->count(); ++i)
        if (QWidget *button = tcMain->tabButton(i, side))
            button->setVisible(i == tcMain->currentIndex());
}

// Returns false if the index is invalid or the pending edit was not settled; the tab then stays.
// Otherwise the query is closed before its grid is deleted, and a remaining tab is brought to the
// front.
bool TfrmDataContents::CloseTab(int AIndex, bool AByButton)
{
    if (AIndex < 0 || AIndex >= TabCount())
        return false;
    const int active = pcMain->currentIndex();
    if (TfraDbSmartGrid *g = GridOfPage(AIndex)) {
        if (!g->PostOrAskPending())
            return false;
        if (g->Contents->Active())
            g->Contents->Close();
    }
    // Taken before the removal, because the rule below asks whether the closed tab was the last
    // one.
    const int last = TabCount() - 1;
    RemoveTab(AIndex);
    if (TabCount() == 0) {
        pcMain->setCurrentIndex(-1);
        hdPageCaption->setText(kNoTable);
        cmbFilter->setEditText(QString());
        MakeButtonsByPostMessage();
        return true;
    }
    // The result counts positions after the removal. Closing 1 while 3 is active gives 2, the same
    // table as before. With tabs 0 to 3, closing the active 2 gives 1 either way. Closing the
    // active 3 gives 2 by its button but 0 by the menu, and closing 0 gives 0, the former right
    // neighbour.
    int next;
    if (AIndex != active)
        next = active > AIndex ? active - 1 : active;
    else if (AByButton)
        next = AIndex > 0 ? AIndex - 1 : 0; // the button's rule: the tab left of it
    else
        next = (AIndex > 0 && AIndex < last) ? AIndex - 1 : 0;
    {
        const QSignalBlocker block(tcMain);
        tcMain->setCurrentIndex(next);
    }
    pcMain->setCurrentIndex(next);
    PageChanged();
    return true;
}

// An empty text counts as "no filter" in btnApplyFilterClick, so clearing takes the same path and
// keeps the sort order.
void TfrmDataContents::btnClearFilterClick()
{
    cmbFilter->setEditText(QString());
    btnApplyFilterClick();
}

// Reopens the active query with the text of the box as its filter. The pending edit is posted
// before anything is closed, so a failed post leaves the rows open. Sort order and old filter are
// read beforehand: the order is set again after each change of filter, and the old filter serves
// to restore the rows if the new one fails.
void TfrmDataContents::btnApplyFilterClick()
{
    TfraDbSmartGrid *g = ActiveGrid();
    if (!g)
        return;
    g->setFocus();
    TWaitCursor cursor;
    oda::TSmartQuery *q = g->Contents;
    g->PostPending();
    const QString orderBy = q->GetOrderBy();
    const QString previous = q->FilterSQL();
    const QString text = cmbFilter->currentText();
    q->Close();
    try {
        if (text.trimmed().isEmpty()) {
            q->SetFilterSQL(QString());
            q->SetOrderBy(orderBy);
            q->Open();
        } else {
            // The filter enters the history before it is tried, so one that the server rejects can
            // still be picked and corrected.
            QStringList history = FilterHistory();
            AddToFilterHistory(history, text);
            {
                // Refilling the list would select an entry and overwrite the text. The selection
                // is therefore cleared and the text put back with the signals blocked.
                const QSignalBlocker block(cmbFilter);
                cmbFilter->clear();
                cmbFilter->addItems(history);
                cmbFilter->setCurrentIndex(-1);
                cmbFilter->setEditText(text);
            }
            q->SetFilterSQL(TableFilterCondition(text));
            q->SetOrderBy(orderBy);
            q->Open();
        }
    } catch (...) {
        // The rows come back as they were, and the box shows the filter they have again.
        const std::exception_ptr error = std::current_exception();
        // The first error was stored above and is the one reported. If the old filter cannot be
        // reopened either, that second error is dropped, and the query stays closed.
        try {
            if (q->Active())
                q->Close();
            q->SetFilterSQL(previous);
            q->SetOrderBy(orderBy);
            q->Open();
        } catch (...) {
        }
        cmbFilter->setEditText(previous.trimmed());
        HandleApplicationException(error);
    }
    UpdateRowStatus(g);
}

void TfrmDataContents::mnuFilterBySelectionClick()
{
    TfraDbSmartGrid *g = ActiveGrid();
    if (!g || !g->Contents->Active() || g->Contents->RecNo() <= 0)
        return;
    // The condition is built from the focused column and the value in the current row. Without a
    // row, without a field behind the column, or with a type that has no literal form, nothing
    // happens.
    const int field = g->GridContents->focusedField();
    oda::TOraField *f = g->srcContents->oraField(field);
    if (!f)
        return;
    const TSelectionCondition c = SelectionCondition(*f, f->Value());
    if (c.Condition.isEmpty())
        return;
    RunConditionDialog(QStringLiteral("Filter by selection"), c.SelStart, c.SelLength, f->FieldName(), c.Condition);
}

void TfrmDataContents::btnWhereCondClick()
{
    if (!ActiveGrid())
        return;
    RunConditionDialog(QStringLiteral("WHERE Condition"), 0, 0, GetFocusedFieldName(ActiveGrid()->GridContents),
                       QString());
}

// Asks for a condition on the active table and adds it to the filter. The dialog gets the column
// and condition as starting values and hands back the chosen ones in the same variables.
void TfrmDataContents::RunConditionDialog(const QString &ACaption, int ASelStart, int ASelLength,
                                          const QString &AColumn, const QString &ACondition)
{
    const int page = pcMain->currentIndex();
    if (page < 0 || page >= TabCount())
        return;
    QString column = AColumn, condition = ACondition;
    bool replace = false;
    EnsureDlgWhereCond();
    dlgWhereCond->FilterAnyColumn(ACaption, FTabs[size_t(page)].Owner, FTabs[size_t(page)].Table, ASelStart,
                                  ASelLength, column, condition, replace);
    // The condition joins the text now in the box, even if that has not been applied yet. It is
    // added with AND unless the dialog asked to replace the filter.
    cmbFilter->setEditText(CombineFilter(cmbFilter->currentText(), column, condition, !replace));
    btnApplyFilterClick();
}

void TfrmDataContents::btnAddSelectedClick()
{
    TWaitCursor cursor;
    QString owner = cmbOwner->currentText(), name, listComment;
    if (qyTables->Active() && !qyTables->IsEmpty() && qyTables->RecNo() > 0) {
        name = qyTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
        listComment = qyTables->FieldByName(QStringLiteral("COMMENTS"))->AsString();
    }
    // The dialog writes its choice into owner and name, so the row it started from is kept in
    // copies. They decide below whether the comment at hand still fits or has to be fetched.
    const QString listOwner = owner, listName = name;
    bool isTable = false;
    QString filter;
    EnsureDlgSelectTable();
    dlgSelectTable->ShowIt(QString(), QString(), owner, name, isTable, filter, false);
    // An empty name means that no table was chosen.
    if (name.isEmpty())
        return;
    // The list row's comment describes only the list row's table.
    const QString comment =
        owner == listOwner && name == listName
            ? listComment
            : SelectSingleValueWithParams(
                  QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND TABLE_NAME = :2"),
                  {owner, name});
    const bool byPk = dlgSettings && dlgSettings->cbOrderByPk ? dlgSettings->cbOrderByPk->isChecked() : true;
    ShowToTable(owner, name, comment, isTable, false, byPk, filter, QString());
}

void TfrmDataContents::UpdateRowStatus(TfraDbSmartGrid *AGrid)
{
    // Each grid reports its data changes here, also one in the background. Only the active grid
    // may write to the status bar, or the counter would show another table's rows.
    if (!AGrid || AGrid != ActiveGrid() || !frmMain)
        return;
    frmMain->SetStatusEditorMdified(false);
    frmMain->SetStatusEncodingInfo(QString());
    oda::TSmartQuery *q = AGrid->Contents;
    // A closed query counts as record 0 of 0, which gives "#0 / 0 rows".
    frmMain->SetStatusRowInfo(RowStatusText(q->Active() ? q->RecNo() : 0, q->Active() ? q->TotalRecordCount() : 0));
}

// The window's own buttons come first, then the Workset menu, then those of the active grid. They
// depend on the current tab, so each change of tab asks for a rebuild.
void TfrmDataContents::MakeButtons()
{
    TfrmAnyMdiChild::MakeButtons();
    MakeButtons2Menu(QStringLiteral("Workset"), pMenuWorkset, true);
    if (TfraDbSmartGrid *g = ActiveGrid())
        g->MakeButtons(this);
}

void TfrmDataContents::RefreshRequest(qintptr wParam)
{
    TfrmAnyMdiChild::RefreshRequest(wParam);
    if (TfraDbSmartGrid *g = ActiveGrid(); g && g->Contents->Active())
        g->mnuRefreshClick();
}

// Settles the pending edits of all tabs, not just the one in front, and stops at the first
// refusal. Tabs dealt with before that stay posted.
bool TfrmDataContents::CanClose()
{
    for (int i = 0; i < TabCount(); ++i)
        if (TfraDbSmartGrid *g = GridOfPage(i)) {
            // Starts as false, so an exception inside Guarded counts as a refusal and the window
            // stays open with the edit in it.
            bool ok = false;
            Guarded([&] { ok = g->PostOrAskPending(); });
            if (!ok)
                return false;
        }
    return true;
}

void TfrmDataContents::closeEvent(QCloseEvent *e)
{
    // The question is skipped when the window is already closing, so the user is not asked twice.
    if (!IsClosing() && !CanClose()) {
        e->ignore();
        return;
    }
    qyTables->Close();
    TfrmAnyMdiChild::closeEvent(e);
    // The row counter belongs to this window: it goes with it.
    if (e->isAccepted() && frmMain) {
        frmMain->SetStatusEditorMdified(false);
        frmMain->SetStatusEncodingInfo(QString());
        frmMain->SetStatusRowInfo(QString());
    }
}

// ---- worksets --------------------------------------------------------------------------------

namespace {
QString SessionServer()
{
    oda::TOraSession *s = CurrentOraSession();
    return s ? s->Server() : QString();
}
// Keeps the name as the session gives it, unlike SessionUser, which turns it into upper case.
QString SessionUserName()
{
    oda::TOraSession *s = CurrentOraSession();
    return s ? s->Username() : QString();
}
void ShowEntryError(const QString &AText)
{
    // Through the application's handler, which shows it in its message box.
    HandleApplicationException(std::make_exception_ptr(EErrorMessage(AText)));
}
} // namespace

// Receives the message that mnuLoadWorksetClick posts. Returning true marks it as handled, so it
// does not reach the base class.
bool TfrmDataContents::event(QEvent *AEvent)
{
    if (TWindowMessage::MessageOf(AEvent) == WM_LOAD_WORKSET) {
        Guarded([this] { LoadWorkset(); });
        return true;
    }
    return TfrmAnyMdiChild::event(AEvent);
}

void TfrmDataContents::mnuSaveWorksetClick()
{
    const QString server = SessionServer(), user = SessionUserName();
    // The file last used by this user on this server is proposed; the first time, a default name
    // is made from the two.
    QString file = WorksetFile(user, server);
    if (file.isEmpty())
        file = DefaultWorksetFileName(user, server);
    const QString chosen = AskWorksetFileName ? AskWorksetFileName(true, WorksetFolder(server), file) : QString();
    if (chosen.isEmpty())
        Abort();
    StoreWorksetFolder(server, QFileInfo(chosen).absolutePath());
    // Remembering the file name is a convenience only, so a failure here must not stop the workset
    // from being saved.
    try {
        StoreWorksetFile(user, server, chosen);
    } catch (const std::exception &) {
    }
    SaveWorksetTo(chosen);
}

// Loading is posted rather than called, so the menu's handler has returned before the file dialog
// and the opening of many tabs begin.
void TfrmDataContents::mnuLoadWorksetClick()
{
    PostWindowMessage(this, WM_LOAD_WORKSET);
}

void TfrmDataContents::LoadWorkset()
{
    const QString server = SessionServer(), user = SessionUserName();
    QString folder, file;
    // If the remembered places cannot be read, the error is shown and the dialog still opens, with
    // no folder or file proposed.
    try {
        folder = WorksetFolder(server);
        file = WorksetFile(user, server);
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    const QString chosen = AskWorksetFileName ? AskWorksetFileName(false, folder, file) : QString();
    if (chosen.isEmpty())
        Abort();
    StoreWorksetFolder(server, QFileInfo(chosen).absolutePath());
    LoadWorksetFrom(chosen);
}

// Writes the open tabs in tab order, each with its applied filter, its sort order and its column
// layout. Text typed into the filter box but not applied is not part of it.
void TfrmDataContents::SaveWorksetTo(const QString &AFileName)
{
    std::vector<TWorksetTable> tables;
    for (int i = 0; i < TabCount(); ++i) {
        TWorksetTable t;
        t.Owner = FTabs[size_t(i)].Owner;
        t.Name = FTabs[size_t(i)].Table;
        if (TfraDbSmartGrid *g = GridOfPage(i)) {
            t.Filter = g->Contents->FilterSQL().trimmed();
            t.IsTable = g->IsTable();
            t.OrderBy = g->Contents->GetOrderBy();
            t.HasFields = true;
            vgrid::DataGrid *grid = g->GridContents;
            std::vector<int> order(size_t(grid->columnCount()));
            for (int f = 0; f < grid->columnCount(); ++f)
                order[size_t(f)] = f;
            // The fields are written from left to right as shown, because LoadWorksetFrom uses a
            // field's place in the list as its target position. If A, B, C are shown as C, A, B,
            // their visual indexes are 1, 2, 0 and the sorted order is 2, 0, 1.
            std::sort(order.begin(), order.end(),
                      [grid](int a, int b) { return grid->visualIndex(a) < grid->visualIndex(b); });
            for (int f : order) {
                TWorksetField wf;
                wf.Name = g->srcContents->field(f).name;
                wf.Visible = grid->isColumnVisible(f) ? QStringLiteral("true") : QStringLiteral("false");
                wf.DisplayWidth = QString::number(grid->columnWidth(f));
                t.Fields.push_back(wf);
            }
        }
        tables.push_back(t);
    }
    SaveWorksetFile(AFileName, tables);
}

// Opens the tables of a workset one after the other and lays out their columns as saved. An entry
// that could not be read, or a table that raises an error, is reported and the next one follows.
// An EAbort ends the whole load, and the tabs opened so far remain.
void TfrmDataContents::LoadWorksetFrom(const QString &AFileName)
{
    // The whole file is read first: a malformed one opens nothing.
    const std::vector<TWorksetEntry> entries = LoadWorksetFile(AFileName);
    const bool byPk = dlgSettings && dlgSettings->cbOrderByPk ? dlgSettings->cbOrderByPk->isChecked() : true;
    for (const TWorksetEntry &e : entries) {
        if (!e.Table) {
            ShowEntryError(e.Error);
            continue;
        }
        const TWorksetTable &t = *e.Table;
        try {
            const QString comment = SelectSingleValueWithParams(
                QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = :1 AND TABLE_NAME = :2"),
                {t.Owner, t.Name});
            TfraDbSmartGrid *g = ShowToTable(t.Owner, t.Name, comment, t.IsTable, false, byPk, t.Filter, t.OrderBy);
            // Without an open query there are no columns to arrange, and an entry without fields
            // keeps the layout the grid already has.
            if (!g || !g->Contents->Active() || !t.HasFields)
                continue;
            vgrid::DataGrid *grid = g->GridContents;
            int position = 0;
            for (const TWorksetField &f : t.Fields) {
                // The place is counted before any test, so a field that is incomplete or no longer
                // exists still uses up its position and the later ones keep theirs.
                const int j = position++;
                if (!f.Name || !f.Visible || !f.DisplayWidth)
                    continue;
                const int field = grid->columnByName(*f.Name);
                if (field < 0)
                    continue;
                // The width is converted before the column is touched, so a text that raises an
                // error does not leave this column half arranged.
                const int width = WorksetFieldWidth(*f.DisplayWidth);
                // The table may have fewer columns now than when it was saved, so the target is
                // limited to the last one: position 7 in a grid of 5 columns becomes 4. Working
                // from left to right keeps the columns already placed where they are.
                grid->moveColumn(field, qMin(j, grid->columnCount() - 1));
                grid->setColumnVisible(field, *f.Visible == QStringLiteral("true"));
                grid->setColumnWidth(field, width);
            }
            // Stored once, after all the columns have been set, so the grid's own saved layout
            // agrees with the workset.
            g->SaveColumnLayout();
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &x) {
            ShowEntryError(QString::fromUtf8(x.what()));
        }
    }
}
