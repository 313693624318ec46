/*
 * Shows and edits the rows of one table or view on a grid page, a record page and a text page that
 * share one query, Contents, and one row source, srcContents. OpenTable builds the statement and
 * its update settings, OpenContents runs it, and the query's signals then set up fields, columns,
 * layout, filter and row position. Exceptions from the open and close handlers are parked in
 * FPendingError and thrown again by the code that started the step. Column layouts live in
 * FGridInfos, one per table. Hover hints run on two timers, with the current target in FHint.
 */
#include "grids/FrameDbSmartGrid.h"
#include "grids/ColReorder.h"
#include "grids/GridEditing.h"
#include "grids/GridOrder.h"
#include "grids/WhereCond.h"
#include "grids/Lookup.h"
#include "grids/InsertScript.h"
#include "grids/GridReport.h"

#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "grids/GridFrame.h"
#include "grids/GridHints.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraTokenizer.h"
#include "shell/AnyMain.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/GlobalData.h"
#include "shell/base/OracleNames.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QCursor>
#include <QFileDialog>
#include <QVBoxLayout>
#include <limits>

namespace {

// HintsWanted and TimerShowHintTimer spell these two texts out instead of using the constants, so
// a change here has to be made there too.
const QString kShared = QStringLiteral("Shared");
const QString kDataContents = QStringLiteral("Data Contents");

// Drops the text when there is no main window, so callers need no check of their own.
void StatusMessage(const QString &AText)
{
    if (frmMain)
        frmMain->StatusMessage(AText);
}

// The main window's dictionary cache; a frame without one (benchmarks) keeps a cache of its own.
TDictCache &FrameDictCache()
{
    if (frmMain && frmMain->DictCache)
        return *frmMain->DictCache;
    // Built on first use and then shared by all frames of the process that find no main window
    // cache; it is not one cache per frame.
    static TDictCache own;
    return own;
}


// These are the two pseudocolumns that BuildTableSelect adds behind the select list.
// ContentsBeforeOpen hides them and makes them read-only, and RestoreColumnLayout keeps them
// hidden.
bool IsRowIdName(const QString &AName)
{
    return AName.compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0 ||
           AName.compare(QStringLiteral("ORA_ROWSCN"), Qt::CaseInsensitive) == 0;
}

// The dictionary type of a column that the server cannot order by.
bool DictTypeServerSortable(const TFieldCache &AField)
{
    // A type with an owner is a user-defined or object type, which has no plain order on the
    // server, so it is refused before its name is looked at.
    const QString t = AField.DataType.toUpper();
    if (!AField.DataTypeOwner.isEmpty() || AField.IsXmlType)
        return false;
    // Whole names are compared, in upper case: "long raw" is found in the list, while TIMESTAMP(6)
    // is not and counts as sortable.
    static const QStringList unsortable{QStringLiteral("BLOB"),     QStringLiteral("CLOB"),
                                        QStringLiteral("NCLOB"),    QStringLiteral("BFILE"),
                                        QStringLiteral("LONG"),     QStringLiteral("LONG RAW"),
                                        QStringLiteral("RAW"),      QStringLiteral("XMLTYPE")};
    return !unsortable.contains(t);
}

// Given to GridFilterExpression by TableGridFilterExpression as the function that writes a column
// name into the filter expression.
QString FilterFieldName(const QString &AName)
{
    const QString q = QuoteIdentifier(AName);
    return q;
}

// The filter expression uses * where SQL uses %, so AB% becomes AB*. An underscore passes
// unchanged.
QString LikeOperand(const QString &AText)
{
    QString s = AText;
    s.replace(QLatin1Char('%'), QLatin1Char('*'));
    return s;
}

} // namespace

// ---- rules -----------------------------------------------------------------------------------

QStringList BuildTableSelect(const TTableSelectInput &AIn)
{
    // Returns the statement line by line with the macro &AsOfTimeStamp still in it; OpenTable
    // gives the macro its value after SetSQL. For a plain table on version 10 with the select list
    // A,B the lines are the SELECT with A,B, then ", ROWID", ", ORA_ROWSCN", " FROM ", the table
    // with macro and alias, and the order.
    QStringList lines;
    lines << QStringLiteral("SELECT /*+FIRST_ROWS*/ ") + AIn.SelectList;
    // A view need not have one stored row behind each of its rows, and an external table has no
    // row ids, so asking for ROWID there could make the whole statement fail. ORA_ROWSCN exists
    // from version 10 on.
    if (AIn.IsTable && !AIn.IsExternal) {
        lines << QStringLiteral(", ROWID");
        if (AIn.Ora10)
            lines << QStringLiteral(", ORA_ROWSCN");
    }
    lines << QStringLiteral(" FROM ");
    // The macro stands between the table name and the alias T, because Oracle expects a flashback
    // clause (AS OF ...) in that place.
    lines << QuoteIdentifier(AIn.Owner) + QLatin1Char('.') + QuoteIdentifier(AIn.Table) + QStringLiteral(" ") +
                 QStringLiteral("&AsOfTimeStamp") + QStringLiteral(" T");
    // The first order found wins: the one given by the caller or a kept layout, then the one the
    // query had before the same table was opened again, then the key. With a blank StoredOrderBy
    // and "NAME DESC" in OldOrderBy the result is ORDER BY NAME DESC, even if OrderByPk is set.
    if (!AIn.StoredOrderBy.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + AIn.StoredOrderBy.trimmed();
    else if (!AIn.OldOrderBy.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + AIn.OldOrderBy.trimmed();
    else if (AIn.HasKey && AIn.OrderByPk && !AIn.IsPartitioned && !AIn.KeyFields.isEmpty()) {
        // Reached only for an unpartitioned table with known key columns whose caller asked for
        // key order. The keys ID and LINE_NO give ID and LINE_NO in key order, joined by a comma.
        QStringList keys;
        for (const QString &k : AIn.KeyFields)
            keys << QuoteIdentifier(k);
        lines << QStringLiteral("ORDER BY ") + keys.join(QLatin1Char(','));
    } else
        lines << QString();
    // Without any order an empty line was added in its place, so the last line is the order's line
    // in either case.
    return lines;
}

// Names the columns by which a changed row is found again: the key columns joined by semicolons,
// such as ID;LINE_NO, or ROWID for a table without a key. ROWID works there because
// BuildTableSelect selects it for the same tables. An external table without a key has neither and
// gets an empty text.
QString TableKeyFieldsText(bool AHasKey, bool AIsExternal, const QStringList &AKeyFields)
{
    if (AHasKey && !AKeyFields.isEmpty())
        return AKeyFields.join(QLatin1Char(';'));
    if (AIsExternal)
        return QString();
    return QStringLiteral("ROWID");
}

// The width counts characters, which PrepareColumns turns into pixels at 8 each: the 12 of
// ORA_ROWSCN make 96 pixels. A CLOB is measured as a memo, so both get the same column width.
int TableFieldDisplayWidth(oda::TFieldType AType, int ALength, const QString &AFieldName)
{
    if (AFieldName.compare(QStringLiteral("ORA_ROWSCN"), Qt::CaseInsensitive) == 0)
        return 12;
    return GridFieldDisplayWidth(AType == oda::TFieldType::OraClob ? oda::TFieldType::Memo : AType, ALength);
}

int TableFieldDisplayWidth(const oda::TOraField &AField)
{
    // The length in characters wins where the server gave one: charLength 20 with size 80 counts
    // as 20, while charLength 0 with size 22 counts as 22.
    const int length = AField.Desc().charLength > 0 ? AField.Desc().charLength : AField.Size();
    return TableFieldDisplayWidth(AField.DataType(), length, AField.FieldName());
}

QString TableColumnCaption(const QString &ALabel, int AHeaderHeight)
{
    // A header of two or more lines can wrap at blanks, so underscores are turned into blanks: at
    // height 3 ORDER_LINE_NO reads "ORDER LINE NO", at height 1 it stays as it is.
    if (AHeaderHeight < 2)
        return ALabel;
    return QString(ALabel).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Answers the question of DictTypeServerSortable from the type of an opened field instead of the
// dictionary's type name. A type added to one of the two lists belongs in the other as well.
bool TableFieldServerSortable(oda::TFieldType AType)
{
    return !IsBlobClassType(AType) && AType != oda::TFieldType::VarBytes && AType != oda::TFieldType::Xml &&
           AType != oda::TFieldType::Object && AType != oda::TFieldType::Cursor;
}

// Rebuilds the order from the table's own column names instead of passing the given text on,
// because the result becomes part of the statement. With the columns ID and NAME, "name desc, ID"
// yields NAME descending, then ID, both written by QuoteIdentifier. Text that is not a list of
// columns with optional directions throws.
QString SafeOrderByFromText(const QString &AText, const QStringList &AColumns)
{
    // A blank text means that no order was stored. Without this exit the last flush would find an
    // item with no tokens and throw.
    if (AText.trimmed().isEmpty())
        return QString();
    QStringList items;
    // Every item must be a bare (or quoted) column name with an optional direction.
    const std::vector<oda::Token> tokens = oda::Tokenize(AText);
    // Holds the tokens since the last comma, the name first and the direction second. The pointers
    // lead into tokens, so that vector must not change while they are in use.
    std::vector<const oda::Token *> item;
    auto bad = [&AText] {
        return EErrorMessage(QStringLiteral("The sort order \"%1\" names no columns of the table.").arg(AText));
    };
    // Checks one finished item, writes it to items and empties it for the next. An item of no
    // tokens or more than two is refused, so "ID,,NAME" and a comma at the end both throw.
    auto flush = [&] {
        if (item.empty() || item.size() > 2)
            throw bad();
        QString name = AText.mid(item[0]->pos, item[0]->len);
        bool quoted = name.startsWith(QLatin1Char('"'));
        // Takes off the outer quotes and halves the doubled ones inside: "A""B" stands for the
        // column A"B.
        if (quoted) {
            if (name.size() < 2 || !name.endsWith(QLatin1Char('"')))
                throw bad();
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        QString found;
        // A quoted name must match in exact case, an unquoted one in any case, and the column's
        // own spelling is taken. If Id and ID both exist, an unquoted id takes whichever comes
        // first in AColumns.
        for (const QString &c : AColumns)
            if (quoted ? c == name : c.compare(name, Qt::CaseInsensitive) == 0) {
                found = c;
                break;
            }
        if (found.isEmpty())
            throw bad();
        bool desc = false;
        if (item.size() == 2) {
            const QString dir = AText.mid(item[1]->pos, item[1]->len).toUpper();
            if (dir == QStringLiteral("DESC"))
                desc = true;
            else if (dir != QStringLiteral("ASC"))
                throw bad();
        }
        items << QuoteIdentifier(found, true) + (desc ? QStringLiteral(" DESC") : QString());
        item.clear();
    };
    for (const oda::Token &t : tokens) {
        // A comment is refused, not skipped: the text may hold nothing but names, directions,
        // commas and blanks.
        if (t.isComment())
            throw bad();
        if (t.kind == oda::TokenKind::Whitespace)
            continue;
        // What is neither a comma nor a name ends in the error below, such as the parenthesis in
        // UPPER(NAME) or a column position given as a number.
        const QString text = AText.mid(t.pos, t.len);
        if (text == QStringLiteral(","))
            flush();
        else if (t.kind == oda::TokenKind::Identifier || t.kind == oda::TokenKind::QuotedIdentifier)
            item.push_back(&t);
        else
            throw bad();
    }
    // The last item has no comma behind it and is still waiting.
    flush();
    return items.join(QLatin1Char(','));
}

// Accepts the text only as one closed condition, so that it cannot end the parentheses put around
// it. Only Symbol and Unknown tokens are counted, so a parenthesis inside a string literal does
// not matter. A blank text means no filter.
QString TableFilterCondition(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return QString();
    int depth = 0;
    for (const oda::Token &t : oda::Tokenize(text)) {
        if (t.isComment())
            continue;
        const QString s = text.mid(t.pos, t.len);
        if (t.kind == oda::TokenKind::Symbol || t.kind == oda::TokenKind::Unknown) {
            if (s == QStringLiteral("("))
                ++depth;
            else if (s == QStringLiteral(")"))
                --depth;
            else if (s == QStringLiteral(";"))
                depth = -1;
        }
        // Stopping at the first negative depth is necessary, because a later opening parenthesis
        // would bring the count back: "A = 1) OR (B = 2" goes 0, -1, 0 and would pass the test
        // below. A semicolon sets -1 to end here in the same way.
        if (depth < 0)
            break;
    }
    if (depth != 0)
        throw EErrorMessage(QStringLiteral("The filter \"%1\" is no single condition.").arg(text));
    // Lines of its own: a line comment at its end cannot swallow the closing parenthesis.
    return QStringLiteral("\n") + text + QStringLiteral("\n");
}

QString TableGridFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria)
{
    // This expression goes to the data set's own filter through FilterChanged. The condition from
    // the filter box takes another way, through TableFilterCondition and SetFilterSQL in
    // OpenTable.
    return GridFilterExpression(ACriteria, LikeOperand, FilterFieldName);
}

TSmartGridActionState SmartGridActionState(const TSmartGridActionInput &AIn)
{
    TSmartGridActionState s;
    const bool page = AIn.GridPage || AIn.RecordPage;
    // Bof and Eof together mean that there are no rows. srcContentsDataChange shows the filter row
    // even then if a filter is active, as otherwise a filter that matches no row could not be
    // taken back.
    s.FilterRow = AIn.GridPage && AIn.Open && !(AIn.Bof && AIn.Eof);
    s.First = s.Prior = AIn.Open && !AIn.Bof && page;
    s.Next = s.Last = AIn.Open && !AIn.Eof && page;
    // Delete, Insert and Edit are offered while no row is being edited, Post and Cancel only while
    // one is. In an open, empty, modifiable table Insert is on and Delete is off.
    s.Delete = AIn.Open && !AIn.Editing && AIn.Modifiable && page && !AIn.Empty;
    s.Insert = s.Edit = AIn.Open && AIn.Modifiable && !AIn.Editing && page;
    s.Post = s.Cancel = AIn.Open && AIn.Modifiable && AIn.Editing && page;
    // These follow the page alone, whether the query is open or not; srcContentsDataChange adds
    // the test for an open query to the report.
    s.Excel = s.Report = s.ColOrder = AIn.GridPage;
    s.Print = page;
    return s;
}

// Read in the constructor and again at the start of OpenTable, so a changed setting takes effect
// with the next table opened and not in the rows already shown.
TfraDbSmartGrid::TOptions TfraDbSmartGrid::TOptions::Read()
{
    TOptions o;
    auto b = [](const char *name, bool def) {
        return ReadBoolParFromReg(kShared, kDataContents, QString::fromLatin1(name), def);
    };
    o.AutoCommit = b("AutoCommit", true);
    o.QueryRecordCount = b("QueryRecordCount", true);
    o.TrailingBlanks = b("Trailing Blanks", false);
    // The checkbox of the settings dialog only supplies the default for the stored value below;
    // without the dialog the default is on.
    const bool dmlDefault = dlgSettings && dlgSettings->cbUseDmlRefresh ? dlgSettings->cbUseDmlRefresh->isChecked() : true;
    o.UseDmlRefresh = b("Use DmlRefresh", dmlDefault);
    o.Breakable = b("Breakable", true);
    o.LongNumbersAsString = b("LongNumbersAsString", false);
    o.MultiColumnRecordView = b("Multi column record view", false);
    o.ArrayFetchSize = ReadIntegerParFromReg(kShared, kDataContents, QStringLiteral("ArrayFetchSize"), 250);
    o.HeaderHeight = ReadIntegerParFromReg(kShared, kDataContents, QStringLiteral("Header Height"), 3);
    // Comes from the settings dialog alone and is off as long as that dialog does not exist.
    o.CheckMode = dlgSettings && dlgSettings->cbCheckMode && dlgSettings->cbCheckMode->isChecked();
    return o;
}

// ---- the frame -------------------------------------------------------------------------------

TfraDbSmartGrid::TfraDbSmartGrid(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("fraDbSmartGrid"));
    FOptions = TOptions::Read();
    auto *contents = new TGridContentsQuery(this);
    contents->OnNotCommitted = [](const QString &AMessage) { StatusMessage(AMessage); };
    Contents = contents;
    Contents->OnBeforeUpdateExecute = [](oda::StatementKind AKind, std::vector<oda::BindParam> &AParams) {
        MakeLobParamsInOut(AKind, AParams);
    };
    Contents->setObjectName(QStringLiteral("Contents"));
    Contents->SetAutoCommit(FOptions.AutoCommit);
    Contents->SetTrimFixedChar(!FOptions.TrailingBlanks);
    Contents->SetFetchRows(FOptions.ArrayFetchSize);
    srcContents = new vgrid::OdaGridSource(Contents, this);
    srcContents->setObjectName(QStringLiteral("srcContents"));
    // The actions have to exist before the controls, because BuildControls puts them into the
    // context menu. The row source has to exist as well, since the grid is bound to it there.
    BuildActions();
    BuildControls();

    // Exceptions must not leave a Qt slot, so the first one is parked in FPendingError.
    // OpenContents, OpenTable and mnuRefreshClick throw it again, which lets an error in a handler
    // stop the open as if it had been raised there.
    auto keep = [this](auto &&fn) { KeepFirstError(FPendingError, fn); };
    connect(Contents, &oda::TOraDataSet::BeforeOpen, this, [this, keep] { keep([this] { ContentsBeforeOpen(); }); });
    connect(Contents, &oda::TOraDataSet::AfterOpen, this, [this, keep] { keep([this] { ContentsAfterOpen(); }); });
    connect(Contents, &oda::TOraDataSet::BeforeClose, this, [this, keep] { keep([this] { ContentsBeforeClose(); }); });
    connect(Contents, &oda::TOraQuery::AfterExecute, this,
            [this, keep](bool ok) { keep([this, ok] { ContentsAfterExecute(ok); }); });
    connect(Contents, &oda::TOraQuery::AfterFetch, this, [this](bool ok) {
        // 1013 is Oracle's code for an operation cancelled by the user, so breaking off a fetch is
        // not reported as an error.
        if (!ok && Contents->LastError() && Contents->LastError()->ErrorCode() != 1013)
            HandleApplicationException(std::make_exception_ptr(*Contents->LastError()));
    });
    connect(Contents, &oda::TOraDataSet::NewRecord, this, [this] { ContentsNewRecord(); });
    for (auto sig : {&oda::TOraDataSet::AfterPost, &oda::TOraDataSet::AfterCancel, &oda::TOraDataSet::AfterDelete})
        connect(Contents, sig, this, [] {
            if (frmMain)
                frmMain->EnableCommitRollback();
        });
    // Changed data, a changed edit state and a move to another row can each change which actions
    // are possible, so all three lead to the same update. OnDataChange then lets the host refresh
    // its own display.
    for (auto sig : {&oda::TOraDataSet::DataChanged, &oda::TOraDataSet::StateChanged, &oda::TOraDataSet::AfterScroll})
        connect(Contents, sig, this, [this] {
            Guarded([this] {
                srcContentsDataChange();
                if (OnDataChange)
                    OnDataChange();
            });
        });
    pcView->setCurrentWidget(tsGridView);
    // Called directly as well, because setCurrentWidget sends no signal when the grid page is
    // current already, and the actions would then keep their initial state.
    srcContentsDataChange();
}

TfraDbSmartGrid::~TfraDbSmartGrid()
{
    // The order matters here: first the running query stops, then the event filters go, then the
    // pages with their grids, and last the source and the query from which those grids read.
    StopRunningQuery(Contents);
    if (pcView)
        pcView->tabBar()->removeEventFilter(this);
    RemoveEventFilters(FHintWatched, this);
    // The member is null before the widget is deleted, so code that runs during the deletion and
    // tests pcView finds nothing to work on.
    std::unique_ptr<QTabWidget>(std::exchange(pcView, nullptr)).reset();
    // The grids were deleted together with pcView; eventFilter and PlaceInMemoryBox test these
    // pointers before they use them.
    GridContents = nullptr;
    VerticalGrid = nullptr;
    fraEditorTextView = nullptr;
    FreeSourceAndQuery(srcContents, Contents, this);
}

void TfraDbSmartGrid::BuildActions()
{
    // The nine navigator actions share one handler, and the tag tells actFirstExecute which of
    // them was chosen.
    MakeNavigatorActions(this, QStringLiteral("actInsert"), [this](int ATag) { actFirstExecute(ATag); },
                         {&actFirst, &actPrior, &actNext, &actLast, &actInsert, &actDelete, &actEdit, &actPost, &actCancel});
    actExcel = MakeExcelAction(this, [this] {
        // The export takes what the grid view holds, so the rest of the rows is fetched first. The
        // other pages export nothing.
        if (pcView->currentWidget() == tsGridView && dmGlobal()) {
            FetchAllRecords();
            dmGlobal()->ExcelExport(GridContents->view(), FTableName);
        }
    });
    actRefresh = new QAction(QStringLiteral("Refresh"), this);
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    // The handlers run inside Guarded, which takes the exceptions that must not pass through Qt's
    // signal call.
    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { mnuRefreshClick(); }); });
    actBestFit = new QAction(QStringLiteral("Best fit columns"), this);
    actBestFit->setObjectName(QStringLiteral("actBestFit"));
    connect(actBestFit, &QAction::triggered, this, [this] { Guarded([this] { GridContents->bestFitAll(); }); });
    actColOrder = new QAction(QStringLiteral("Arrange columns ..."), this);
    actColOrder->setObjectName(QStringLiteral("actColOrder"));
    connect(actColOrder, &QAction::triggered, this, [this] { Guarded([this] { actColOrderExecute(); }); });
    actSortColumns = new QAction(QStringLiteral("Sort columns ..."), this);
    actSortColumns->setObjectName(QStringLiteral("actSortColumns"));
    connect(actSortColumns, &QAction::triggered, this, [this] { Guarded([this] { actSortColumnsExecute(); }); });
    actPrint = new QAction(QStringLiteral("Print"), this);
    actPrint->setObjectName(QStringLiteral("actPrint"));
    connect(actPrint, &QAction::triggered, this, [this] { Guarded([this] { actPrintExecute(); }); });
}

// The grid page prints the whole table, the record page the sheet it shows. Nothing is printed
// from the text page, where srcContentsDataChange has the action disabled.
void TfraDbSmartGrid::actPrintExecute()
{
    const QString table = FTableOwner + QLatin1Char('.') + FTableName;
    if (pcView->currentWidget() == tsGridView) {
        FetchAllRecords(); // the print shows every row, not only those fetched so far
        if (frmMain)
            frmMain->PrintGrid(GridContents, QStringLiteral("Contents of table ") + table);
    } else if (RecordPageActive() && frmMain) {
        frmMain->PrintVerticalGrid(VerticalGrid, QStringLiteral("Record sheet of table ") + table);
    }
}

void TfraDbSmartGrid::BuildControls()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const TGridFramePages pages = MakeGridFramePages(this);
    pcView = pages.View;
    lay->addWidget(pcView, 1);
    tsTextView = pages.Text;
    tsRecordView = pages.Record;
    tsGridView = pages.Grid;
    auto fill = FillPage;

    GridContents = new vgrid::DataGrid(tsGridView);
    GridContents->setObjectName(QStringLiteral("GridContents"));
    GridContents->options().gridModeBufferCount = 50;
    GridContents->options().bestFitMaxRows = 250;
    GridContents->options().filterRowVisible = true;
    GridContents->options().navigatorVisible = true;
    GridContents->options().allowInsert = true;
    GridContents->options().allowDelete = true;
    GridContents->applyOptions();
    GridContents->setFetchAllHandler([this] { Guarded([this] { FetchAllRecords(); }); });
    GridContents->setDataSource(srcContents);
    GridContents->setSortHandler([this](const std::vector<vgrid::SortSpec> &specs) { SortingChanged(specs); });
    GridContents->setFilterHandler([this](const vgrid::GridFilterState &) { FilterChanged(); });
    // ConfirmOrAbort reports a No by throwing EAbort, while the grid expects a bool, so the
    // exception is turned into false here.
    GridContents->setDeleteConfirm([] {
        try {
            ConfirmOrAbort(QStringLiteral("Delete row?"));
            return true;
        } catch (const EAbort &) {
            return false;
        }
    });
    fill(tsGridView, GridContents);
    // The grid and its source report errors as plain text. Wrapped in an exception they take the
    // same way to the user as all other errors.
    connect(GridContents, &vgrid::DataGrid::errorOccurred, this, [](const QString &message) {
        HandleApplicationException(std::make_exception_ptr(os::Exception(message)));
    });
    connect(srcContents, &vgrid::OdaGridSource::errorOccurred, this, [](const QString &message) {
        HandleApplicationException(std::make_exception_ptr(os::Exception(message)));
    });

    // A child of the grid itself and in no layout, so PlaceInMemoryBox has to put it into the
    // upper right corner after each resize.
    cbInMemory = new QCheckBox(QStringLiteral("in-memory grid mode"), GridContents);
    cbInMemory->setObjectName(QStringLiteral("cbInMemory"));
    cbInMemory->adjustSize();
    // The signal is clicked and not toggled, because OpenTable resets the box with setChecked, and
    // that must neither ask the user nor switch the mode.
    connect(cbInMemory, &QCheckBox::clicked, this, [this] { Guarded([this] { cbInMemoryClick(); }); });

    VerticalGrid = new vgrid::RecordView(tsRecordView);
    VerticalGrid->setObjectName(QStringLiteral("VerticalGrid"));
    VerticalGrid->setCaptionWidth(180);
    VerticalGrid->setValueWidth(120);
    fill(tsRecordView, VerticalGrid);

    // Without a registered editor service the text page stays empty; pcViewChange tests the
    // pointer before it fills the page.
    if (ShellServices().CreateEditorFrame.IsSet()) {
        fraEditorTextView = ShellServices().CreateEditorFrame(tsTextView);
        fraEditorTextView->FrameWidget()->setObjectName(QStringLiteral("fraEditorTextView"));
        fill(tsTextView, fraEditorTextView->FrameWidget());
    }

    // Connected only after the widgets of the pages exist, because pcViewChange uses the record
    // view and the in-memory box.
    connect(pcView, &QTabWidget::currentChanged, this, [this](int i) { Guarded([&] { pcViewChange(i); }); });
    // The filter sees the mouse press before the page changes, so an unfinished edit can still
    // prevent the change. The currentChanged signal would come too late for that.
    pcView->tabBar()->installEventFilter(this);
    BuildHints();

    pMenuContents = new QMenu(this);
    pMenuContents->setObjectName(QStringLiteral("pMenuContents"));
    pMenuContents->addActions({actFirst, actPrior, actNext, actLast, actInsert, actDelete, actEdit, actPost, actCancel});
    pMenuContents->addSeparator();
    mnuFilterBySelection = pMenuContents->addAction(QStringLiteral("Filter By Selection"));
    mnuFilterBySelection->setObjectName(QStringLiteral("mnuFilterBySelection"));
    mnuGotoMaster = pMenuContents->addMenu(QStringLiteral("Goto master table"));
    mnuGotoMaster->setObjectName(QStringLiteral("mnuGotoMaster"));
    // The host window fills this submenu, while the master submenu is built by BuildGotoMasterMenu
    // in this class.
    mnuGotoDetail = pMenuContents->addMenu(QStringLiteral("Goto detail table"));
    mnuGotoDetail->setObjectName(QStringLiteral("mnuGotoDetail"));
    // BuildGotoMasterMenu enables it once the opened table turns out to have foreign keys.
    mnuGotoMaster->setEnabled(false);

    pMenuBlob = new QMenu(this);
    pMenuBlob->setObjectName(QStringLiteral("pMenuBlob"));
    mnuLoadBlob = pMenuBlob->addAction(QStringLiteral("Load from file ..."));
    mnuSaveBlob = pMenuBlob->addAction(QStringLiteral("Save to file ..."));
    pMenuBlob->addSeparator();
    mnuSetNull = pMenuBlob->addAction(QStringLiteral("Set Null"));
    connect(mnuLoadBlob, &QAction::triggered, this, [this] { Guarded([this] { mnuLoadBlobClick(); }); });
    connect(mnuSaveBlob, &QAction::triggered, this, [this] { Guarded([this] { mnuSaveBlobClick(); }); });
    connect(mnuSetNull, &QAction::triggered, this, [this] { Guarded([this] { mnuSetNullClick(); }); });
    // The items follow the focused field: nothing to save from NULL, nothing to write into a
    // read-only field or data set.
    connect(pMenuBlob, &QMenu::aboutToShow, this, [this] {
        Guarded([this] {
            oda::TOraField *f = BlobFocusedField();
            const bool lob = f && f->IsBlobClass();
            const bool writable = lob && !f->ReadOnly() && Contents->CanModify();
            mnuLoadBlob->setEnabled(writable);
            mnuSaveBlob->setEnabled(lob && !f->IsNull());
            mnuSetNull->setEnabled(writable && !f->IsNull());
        });
    });
    // Kept as a replaceable function. A false answer means that the user cancelled, and the LOB
    // commands treat an empty function in the same way.
    AskFileName = [this](bool ASave, QString &AFileName) {
        // The save dialog asks before it replaces a file.
        AFileName = ASave ? QFileDialog::getSaveFileName(this) : QFileDialog::getOpenFileName(this);
        return !AFileName.isEmpty();
    };
    connect(mnuGotoMaster, &QMenu::aboutToShow, this, [this] { Guarded([this] { mnuGotoMasterClick(); }); });
    pMenuContents->addSeparator();
    actReport = new QAction(QStringLiteral("Report ..."), this);
    actReport->setObjectName(QStringLiteral("actReport"));
    connect(actReport, &QAction::triggered, this, [this] {
        Guarded([this] { EnsureDlgGridReport()->ShowToDataset(srcContents, 1, FTableOwner + QLatin1Char('.') + FTableName); });
    });
    pMenuContents->addAction(actReport);
    pMenuContents->addAction(actExcel);
    pMenuContents->addSeparator();
    mnuCreateINSERTScript = pMenuContents->addMenu(QStringLiteral("Create INSERT Script"));
    mnuCreateINSERTScript->setObjectName(QStringLiteral("mnuCreateINSERTScript"));
    for (const auto &[caption, tag] : {std::pair{"Save to File ...", 0}, std::pair{"Copy to Clipboard", 1}}) {
        QAction *a = mnuCreateINSERTScript->addAction(QString::fromLatin1(caption));
        a->setData(tag);
        // A plain copy for the lambda, since C++17 does not allow it to capture a structured
        // binding.
        const int t = tag;
        connect(a, &QAction::triggered, this, [this, t] { Guarded([this, t] { mnuCreateINSERTScriptClick(t); }); });
    }
    pMenuContents->addSeparator();
    QMenu *dataView = pMenuContents->addMenu(QStringLiteral("Data View"));
    dataView->setObjectName(QStringLiteral("mnuDataView"));
    dataView->addAction(actPrint);
    dataView->addSeparator();
    connect(dataView->addAction(QStringLiteral("Expand Groups")), &QAction::triggered, this,
            [this] { Guarded([this] { GridContents->model()->expandAll(true); }); });
    connect(dataView->addAction(QStringLiteral("Collapse Groups")), &QAction::triggered, this,
            [this] { Guarded([this] { GridContents->model()->expandAll(false); }); });
    dataView->addSeparator();
    dataView->addAction(actRefresh);
    dataView->addAction(actColOrder);
    dataView->addAction(actBestFit);
    dataView->addAction(actSortColumns);
    // A waiting hint must not cover the menu. The item states are worked out again because "Filter
    // By Selection" depends on the focused column, which can change without a signal from the data
    // set.
    connect(pMenuContents, &QMenu::aboutToShow, this, [this] {
        HideHintAndStop();
        FHint.Displayed = false;
        Guarded([this] { srcContentsDataChange(); });
    });
    GridContents->setZoneMenu(vgrid::HitZone::Cell, pMenuContents);
    GridContents->setZoneMenu(vgrid::HitZone::EmptyArea, pMenuContents);
    VerticalGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in viewport coordinates, so the viewport has to do
    // the mapping, not the view.
    connect(VerticalGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pMenuContents->popup(VerticalGrid->viewport()->mapToGlobal(p)); });
}

QMenu *TfraDbSmartGrid::GetContextMenu() const
{
    // The text page gets no menu, because the row commands have no target there; MakeButtons then
    // adds no buttons either.
    return pcView->currentWidget() == tsTextView ? nullptr : pMenuContents;
}

void TfraDbSmartGrid::MakeButtons(TfrmAnyMdiChild *AOwner)
{
    if (QMenu *m = GetContextMenu(); m && AOwner)
        AOwner->MakeButtons2Menu(QStringLiteral("Data Content"), m, true);
}

bool TfraDbSmartGrid::RecordPageActive() const
{
    return pcView->currentWidget() == tsRecordView;
}

void TfraDbSmartGrid::PlaceInMemoryBox()
{
    if (!cbInMemory || !GridContents)
        return;
    cbInMemory->adjustSize();
    // A box 150 wide in a grid 600 wide goes to x = 450. In a grid narrower than the box it stays
    // at 0 instead of losing its left part.
    cbInMemory->move(qMax(0, GridContents->width() - cbInMemory->width()), 2);
    // Lifts the box above the grid's other child widgets, which could otherwise cover it.
    cbInMemory->raise();
}

void TfraDbSmartGrid::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    PlaceInMemoryBox();
}

// Does two jobs. Mouse moves and leaves over the watched widgets are only observed, to arm or drop
// a hover hint. A press on another page's tab is swallowed by returning true when the row being
// edited must stay where it is.
bool TfraDbSmartGrid::eventFilter(QObject *AObject, QEvent *AEvent)
{
    const QEvent::Type type = AEvent->type();
    if ((type == QEvent::MouseMove || type == QEvent::Leave) && GridContents && VerticalGrid) {
        auto *w = qobject_cast<QWidget *>(AObject);
        // A move that may not arm a hint also takes down the hint that is shown or waiting.
        if (type == QEvent::MouseMove && !HintArmingAllowed(*static_cast<QMouseEvent *>(AEvent))) {
            HideHintAndStop();
            FHint.Displayed = false;
        } else if (type == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(AEvent)->position().toPoint();
            if (IsGridHintPart(*GridContents, w))
                Guarded([&] { GridContentsDBTableViewTopMouseMove(GridHintHitAt(*GridContents, w, pos)); });
            else if (w == VerticalGrid->viewport())
                VerticalGridMouseMove(pos);
        } else if (w == GridContents) {
            Guarded([&] { GridContentsDBTableViewTopMouseLeave(); });
        } else if (w == VerticalGrid) {
            VerticalGridMouseLeave();
        } else if (w == this) {
            Guarded([&] { FrameMouseLeave(); });
        }
    }
    if (pcView && AObject == pcView->tabBar() && AEvent->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(AEvent);
        // A press on the tab that is already current changes no page, so there is no reason to ask
        // about the edit.
        if (pcView->tabBar()->tabAt(me->position().toPoint()) == pcView->currentIndex())
            return false;
        // Declared outside the guarded part: Guarded takes the exception of a refused post, and
        // the value set before it still decides whether the press goes on.
        bool keep = false;
        Guarded([&] {
            // Has to happen while the grid page is still current, because SaveColumnLayout does
            // nothing on the other pages.
            SaveColumnLayout();
            try {
                keep = !PostOrAskPending();
            } catch (...) {
                keep = true; // a refused post keeps the page and the typed values
                throw;
            }
        });
        return keep;
    }
    return QWidget::eventFilter(AObject, AEvent);
}

// True means that nothing is left unfinished, because no row was being edited or its changes were
// posted. After a No it returns false and the row stays in its edit state. A post that the server
// refuses throws.
bool TfraDbSmartGrid::PostOrAskPending()
{
    const auto st = Contents->State();
    if (st != oda::TDataSetState::Edit && st != oda::TDataSetState::Insert)
        return true;
    try {
        ConfirmOrAbort(QStringLiteral("Post changes?"));
    } catch (const EAbort &) {
        return false;
    }
    Contents->Post();
    return true;
}

// Posts without asking, for steps that replace the rows: opening, closing, sorting and refreshing.
// If the post fails, the exception keeps the caller from going on and the typed values are not
// lost.
void TfraDbSmartGrid::PostPending()
{
    const auto st = Contents->State();
    if (st == oda::TDataSetState::Edit || st == oda::TDataSetState::Insert)
        Contents->Post();
}

QString TfraDbSmartGrid::LayoutKey(const QString &AOwner, const QString &ATable) const
{
    return AOwner + QLatin1Char('.') + ATable;
}

const TfraDbSmartGrid::TColumnLayout *TfraDbSmartGrid::ColumnLayout(const QString &AOwner, const QString &ATable) const
{
    // The pointer leads into FGridInfos itself, so a later save for the same table changes what it
    // points to.
    auto it = FGridInfos.find(LayoutKey(AOwner, ATable));
    return it == FGridInfos.end() ? nullptr : &it->second;
}

void TfraDbSmartGrid::SetColumnLayout(const QString &AOwner, const QString &ATable, const TColumnLayout &ALayout)
{
    FGridInfos[LayoutKey(AOwner, ATable)] = ALayout;
}

QString TfraDbSmartGrid::LayoutOrderBy(const TColumnLayout &ALayout)
{
    // Writes the sorted columns by rising SortIndex: NAME with index 1 and descending, ID with
    // index 0 and ascending give ID, then NAME DESC. Columns without a sort order are left out,
    // and with none left the text is empty.
    std::vector<const TLayoutEntry *> sorted;
    for (const TLayoutEntry &e : ALayout)
        if (e.SortIndex >= 0 && e.SortOrder != vgrid::SortOrder::None)
            sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TLayoutEntry *a, const TLayoutEntry *b) { return a->SortIndex < b->SortIndex; });
    QStringList items;
    for (const TLayoutEntry *e : sorted)
        items << QuoteIdentifier(e->FieldName) +
                     (e->SortOrder == vgrid::SortOrder::Descending ? QStringLiteral(" DESC") : QString());
    return items.join(QLatin1Char(','));
}

void TfraDbSmartGrid::SaveColumnLayout()
{
    // Without these tests a hidden page or a grid that has no columns yet would replace a useful
    // layout with a wrong or empty one.
    if (pcView->currentWidget() != tsGridView || FTableName.isEmpty() || GridContents->columnCount() == 0)
        return;
    TColumnLayout layout;
    for (int i = 0; i < GridContents->columnCount(); ++i) {
        const vgrid::GridColumn &c = GridContents->column(i);
        // Column i of the grid and field i of the source belong together however the user has
        // moved the columns; visualIndex gives the place on the screen.
        const vgrid::GridField &f = srcContents->field(i);
        TLayoutEntry e;
        e.FieldName = f.name;
        e.Index = GridContents->visualIndex(i);
        e.Width = GridContents->columnWidth(i);
        e.SortIndex = c.sortIndex;
        e.SortOrder = c.sortOrder;
        e.GroupIndex = c.groupIndex;
        e.Visible = GridContents->isColumnVisible(i);
        layout.push_back(e);
    }
    // Entries are stored in screen order, because RestoreColumnLayout places the columns in the
    // order of the entries.
    std::sort(layout.begin(), layout.end(), [](const TLayoutEntry &a, const TLayoutEntry &b) { return a.Index < b.Index; });
    FGridInfos[LayoutKey(FTableOwner, FTableName)] = layout;
}

bool TfraDbSmartGrid::RestoreColumnLayout()
{
    // The result says whether a layout is stored, not whether it was applied: on another page than
    // the grid it is true with nothing changed. ContentsAfterOpen leaves the best fit out when it
    // is true.
    const TColumnLayout *layout = ColumnLayout(FTableOwner, FTableName);
    if (!layout || layout->empty())
        return false;
    if (pcView->currentWidget() != tsGridView)
        return true;
    // Pairs each column that still exists with its entry; columns dropped from the table fall out
    // here. The pointers lead into the stored layout, so SaveColumnLayout must not replace it
    // before this method has finished.
    std::vector<std::pair<int, const TLayoutEntry *>> present;
    for (const TLayoutEntry &e : *layout) {
        const int field = GridContents->columnByName(e.FieldName);
        if (field >= 0)
            present.push_back({field, &e});
    }
    for (const auto &[field, e] : present) {
        // ROWID and ORA_ROWSCN stay hidden whatever a layout says.
        GridContents->setColumnVisible(field, e->Visible && !IsRowIdName(e->FieldName));
        if (e->Width > 0)
            GridContents->setColumnWidth(field, e->Width);
    }
    // Counts only the columns found, so a dropped one leaves no gap: from A, B, C without B, A
    // goes to 0 and C to 1. Filling the places from the left leaves the columns already placed
    // alone, and columns new to the table end up behind them.
    int visual = 0;
    for (const auto &[field, e] : present)
        GridContents->moveColumn(field, visual++);
    std::vector<vgrid::SortSpec> specs;
    std::vector<std::pair<int, vgrid::SortSpec>> order;
    for (const auto &[field, e] : present)
        if (e->SortIndex >= 0 && e->SortOrder != vgrid::SortOrder::None)
            order.push_back({e->SortIndex, vgrid::SortSpec{field, e->SortOrder}});
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &o : order)
        specs.push_back(o.second);
    // In memory the grid has to sort the rows itself. Otherwise the rows arrive in order, because
    // OpenTable took the same layout's order into the statement, and just the marks in the header
    // are missing.
    if (GridContents->isInMemory())
        GridContents->sortBy(specs);
    else
        GridContents->model()->setSortMarks(specs);
    for (const auto &[field, e] : present)
        if (e->GroupIndex >= 0)
            GridContents->setGroupIndex(field, e->GroupIndex);
    return true;
}

bool TfraDbSmartGrid::CountTableRows(const QString &ASql, const QString &AOwner, const QString &AName)
{
    // ASql has to be a counting statement with the owner as :1 and the name as :2. An empty answer
    // converts to 0 and therefore means no.
    const QString n = SelectSingleValueWithParams(ASql, {AOwner, AName});
    return n.toLongLong() > 0;
}

void TfraDbSmartGrid::SetNonBlockingFromSettings()
{
    const bool direct = Contents->Session() && Contents->Session()->Options().Direct;
    const bool xml = FTableCache && FTableCache->HasXmlFields();
    // The query runs on a worker, where it can be broken off, only if none of these speaks against
    // it: a master source, the option switched off, a direct connection or XML columns.
    // ContentsAfterOpen and FetchAllRecords switch the mode off again, so it has to be set anew
    // before the next long run.
    Contents->SetNonBlocking(!Contents->MasterSource() && FOptions.Breakable && !direct && !xml);
}

// Posts and closes the old rows, reads the dictionary, sets all properties of the closed query and
// opens it last. The stored order and the filter are checked before the new statement is set.
// Errors are thrown to the caller, including those raised in the handlers of the close and the
// open.
void TfraDbSmartGrid::OpenTable(const QString &ATableOwner, const QString &ATableName, bool AIsTable,
                                bool AIsPartitioned, bool AOrderByPk, const QStringList &AMasterColumns,
                                const QStringList &ADetailColumns, const QString &AFilterText,
                                const QString &AStoredOrderBy)
{
    Q_UNUSED(AMasterColumns);
    Q_UNUSED(ADetailColumns);
    FOptions = TOptions::Read();
    // A changed row is written before the rows go away (or the open stops here).
    PostPending();
    // Compared before the names are overwritten below; it decides whether order, filter, row
    // position and in-memory mode carry over.
    const bool sameTable = ATableOwner == FTableOwner && ATableName == FTableName;
    if (Contents->Active()) {
        // ContentsBeforeClose saves the column layout, which works on the grid page only, so the
        // page changes before the close.
        if (pcView->currentWidget() != tsGridView)
            pcView->setCurrentWidget(tsGridView);
        Contents->Close();
        // ContentsBeforeClose has run inside Close and its exception was parked. Thrown here, it
        // stops the open before anything of the new table is set.
        if (std::exception_ptr e = std::exchange(FPendingError, nullptr))
            std::rethrow_exception(e);
    }
    pcView->setCurrentWidget(tsGridView);
    FReadOnlyFieldNames.clear();
    // The record view stays without a source until pcViewChange shows its page and builds its rows
    // for the new fields.
    VerticalGrid->setDataSource(nullptr);
    if (VerticalGrid->recordModel())
        VerticalGrid->recordModel()->setBands(FOptions.MultiColumnRecordView ? 3 : 1);

    // A set flag makes the open handlers skip the setup of fields and columns, which a table
    // opened here needs in full.
    FOrderByChanging = false;
    FRefreshing = false;

    TTableCache *cache = FrameDictCache().OpenTable(ATableOwner, ATableName, crmCheckDDLTime);
    const QString selectList = cache->GetFieldNamesAsString(!(CurrentOraSession() && CurrentOraSession()->Options().Direct));
    // No column names means that the dictionary offers no such object to this user. FTableCache
    // and the table names still describe the previous table at this point.
    if (selectList.isEmpty())
        throw EErrorMessage(QuoteIdentifier(ATableOwner) + QLatin1Char('.') + QuoteIdentifier(ATableName) +
                            QStringLiteral(" does not exist."));
    FTableCache = cache;
    GridContents->options().groupByBoxVisible = true;

    // The session is taken at the first open and kept for later ones.
    if (!Contents->Session())
        Contents->SetSession(CurrentOraSession());
    Contents->SetAutoCommit(FOptions.AutoCommit);
    Contents->SetQueryRecCount(FOptions.QueryRecordCount);
    Contents->SetTrimFixedChar(!FOptions.TrailingBlanks);
    Contents->SetFetchRows(FOptions.ArrayFetchSize);
    Contents->SetMasterSource(nullptr);

    // DML refresh, switched off where the returned values cannot be trusted.
    bool dmlRefresh = FOptions.UseDmlRefresh && IsOra8();
    FHasInsteadOfTriggers = false;
    if (!AIsTable) {
        // With an INSTEAD OF trigger the trigger's own code does the writing, so the values that
        // the statement returns need not be the ones stored.
        FHasInsteadOfTriggers = CountTableRows(
            QStringLiteral("SELECT COUNT(*) FROM ALL_TRIGGERS WHERE TABLE_OWNER = :1 AND TABLE_NAME = :2 "
                           "AND TRIGGER_TYPE = 'INSTEAD OF' AND STATUS = 'ENABLED'"),
            ATableOwner, ATableName);
        if (FHasInsteadOfTriggers)
            dmlRefresh = false;
    }
    // The tests run from cheap to costly: the dictionary is asked for triggers only if the refresh
    // is still on and the server is one of the versions concerned.
    if (dmlRefresh && AIsTable && IsKnownBugVersion() &&
        CountTableRows(QStringLiteral("SELECT COUNT(*) FROM ALL_TRIGGERS WHERE TABLE_OWNER = :1 AND TABLE_NAME = :2 "
                                      "AND STATUS = 'ENABLED'"),
                       ATableOwner, ATableName))
        dmlRefresh = false;
    const bool hasKey = cache->HasKey();
    if (AIsTable && !hasKey)
        dmlRefresh = false;
    if (IsOra9() && cache->HasXmlFields())
        dmlRefresh = false;
    Contents->SetDMLRefresh(dmlRefresh);

    // The close above has just saved the row and the filter for a later open. They belong to the
    // old table, so for another one they are dropped here and the in-memory mode ends with them.
    if (!sameTable) {
        FOldOrderBy.clear();
        FOldRowId.clear();
        FSavedFilterStream.clear();
        cbInMemory->setChecked(false);
        FInMemory = false;
        GridContents->clearFilter();
    } else {
        // Read before SetSQL replaces the statement; this is how an order chosen in the grid
        // survives opening the same table again.
        FOldOrderBy = Contents->GetOrderBy();
    }
    FTableOwner = ATableOwner;
    FTableName = ATableName;
    FIsTable = AIsTable;
    FKeyFieldNames = cache->KeyFields();
    FHasKey = hasKey;

    bool external = false;
    // The answer decides whether ROWID is selected and whether it may serve as the key.
    if (AIsTable && IsOra10())
        external = CountTableRows(
            QStringLiteral("SELECT COUNT(*) FROM ALL_EXTERNAL_TABLES WHERE OWNER = :1 AND TABLE_NAME = :2"),
            ATableOwner, ATableName);

    QStringList columns;
    for (const auto &item : cache->FieldNames())
        columns << item.Name;
    TTableSelectInput in;
    in.Owner = ATableOwner;
    in.Table = ATableName;
    in.SelectList = selectList;
    in.IsTable = AIsTable;
    in.IsExternal = external;
    in.Ora10 = IsOra10();
    in.StoredOrderBy = SafeOrderByFromText(AStoredOrderBy, columns);
    in.OldOrderBy = FOldOrderBy;
    in.HasKey = hasKey;
    in.OrderByPk = AOrderByPk;
    in.IsPartitioned = AIsPartitioned;
    in.KeyFields = FKeyFieldNames;
    // A layout kept from an earlier open brings its sort order along, server-sortable columns
    // only; an order the caller gives wins.
    if (const TColumnLayout *layout = ColumnLayout(ATableOwner, ATableName); layout && in.StoredOrderBy.isEmpty()) {
        // Columns that have disappeared from the dictionary drop out together with the unsortable
        // ones, since one such name would make the server refuse the whole statement.
        TColumnLayout sortable;
        for (const TLayoutEntry &e : *layout)
            if (const TFieldCache *fc = cache->FieldNames().Find(e.FieldName); fc && DictTypeServerSortable(*fc))
                sortable.push_back(e);
        const QString layoutOrder = LayoutOrderBy(sortable);
        if (!layoutOrder.isEmpty()) {
            in.StoredOrderBy = layoutOrder;
        }
    }
    // Throws while the old statement is still in place, so a bad filter text never reaches the
    // query.
    const QString filter = TableFilterCondition(AFilterText);

    // Clears what the previous table left behind. A view's statements would otherwise still be
    // there when a table follows, and a table's key fields when a view follows.
    Contents->SetLockMode(oda::TLockMode::None);
    Contents->SQLInsert.clear();
    Contents->SQLUpdate.clear();
    Contents->SQLDelete.clear();
    Contents->SQLRefresh.clear();
    Contents->SQLLock.clear();
    Contents->SetUpdatingTable(QString());
    Contents->SetKeyFields(QString());
    Contents->SetSQL(BuildTableSelect(in));
    // The macro is known to the query only after SetSQL has read the statement, hence the order.
    // An empty value leaves no flashback clause, so the current data is read.
    if (oda::TMacro *m = Contents->MacroByName(QStringLiteral("AsOfTimeStamp")))
        m->SetValue(QString());

    // A view is selected without ROWID, so BuildUpdateSql works out how to write to it and which
    // fields stay read-only; ContentsBeforeOpen reads that list. A table needs no more than its
    // name and the columns that identify a row.
    if (!AIsTable) {
        BuildUpdateSql(ATableOwner, ATableName, *Contents, *cache, FReadOnlyFieldNames);
    } else {
        Contents->SetUpdatingTable(QuoteIdentifier(ATableOwner) + QLatin1Char('.') + QuoteIdentifier(ATableName));
        Contents->SetKeyFields(TableKeyFieldsText(hasKey, external, FKeyFieldNames));
    }
    Contents->SetFilterSQL(filter);
    SetNonBlockingFromSettings();
    Contents->SetReadOnly(cache->IsReadOnly());
    OpenContents();
}

void TfraDbSmartGrid::OpenContents()
{
    // The function passed in takes back the number setting made by ContentsBeforeOpen. The session
    // is shared with other queries, which must not receive their numbers as text.
    OpenRaisingKeptError(*Contents, FPendingError, [this] {
        if (Contents->Session())
            Contents->Session()->SetNumberAsString(false);
    });
}

void TfraDbSmartGrid::ContentsBeforeOpen()
{
    ++FOpenCount;
    if (Contents->Session())
        Contents->Session()->SetNumberAsString(FOptions.LongNumbersAsString);
    // A new order or a refresh brings the same columns, so tags, formats and the master menu stay
    // as they are.
    if (FOrderByChanging || FRefreshing)
        return;
    // Sends the status text when the handler ends, on every way out from here on, an exception
    // included.
    struct End
    {
        ~End() { StatusMessage(QStringLiteral("Opening Query")); }
    } end;
    Contents->SetCheckMode(FOptions.CheckMode);
    Contents->SetLockMode(FOptions.CheckMode ? oda::TLockMode::Delayed : oda::TLockMode::None);
    ClearVerticalGridRows(VerticalGrid);
    // The fields have to be known before the rows arrive: the loop sets their tags and widths,
    // from which PrepareColumns builds the grid columns later.
    if (!Contents->Prepared())
        Contents->Prepare();
    Contents->RefreshFieldDefs();
    const bool direct = Contents->Session() && Contents->Session()->Options().Direct;
    for (int i = 0; i < Contents->FieldCount(); ++i) {
        oda::TOraField *f = Contents->Fields(i);
        const oda::TFieldType t = f->DataType();
        // Collects the flags by which the grid treats the column. Read-only is recorded twice, as
        // a flag for the grid and on the field for the data set.
        int tag = 0;
        bool readOnly = FReadOnlyFieldNames.contains(f->FieldName(), Qt::CaseInsensitive) || Contents->ReadOnly();
        if (t == oda::TFieldType::Xml) {
            if (direct) {
                tag |= vgrid::flXmlDirect | vgrid::flReadOnly;
                readOnly = true;
            } else
                tag |= vgrid::flXmlType;
        }
        if (t == oda::TFieldType::VarBytes) {
            readOnly = true;
            // NULL is shown as an empty text and does not reach VarBytesDisplayText.
            f->SetOnGetText([](const oda::TOraField &, const QVariant &v) {
                return v.isNull() ? QString() : VarBytesDisplayText(v.toByteArray());
            });
        }
        // These two fields serve the code and not the user: ROWID is what finds the current row
        // again after a reopen or a refresh.
        if (IsRowIdName(f->FieldName())) {
            readOnly = true;
            f->SetVisible(false);
        }
        if (readOnly)
            tag |= vgrid::flReadOnly;
        f->SetReadOnly(readOnly);
        // The tag holds the field's position next to the flags, so later code has to add its flags
        // to the existing tag and must not assign a new one.
        f->SetTag(FieldTagWithPosition(tag, i));
        f->SetDisplayWidth(TableFieldDisplayWidth(*f));
        if (t == oda::TFieldType::DateTime)
            f->SetDisplayFormat(GetDateTimeFormatText());
    }
    // SetFieldFlags and SetFieldFormats add to the tags written in the loop above and therefore
    // have to come after it.
    SetFieldFlags();
    BuildGotoMasterMenu();
    SetFieldFormats();
}

void TfraDbSmartGrid::SetFieldFlags()
{
    if (!FTableCache)
        return;
    const QStringList &keys = FTableCache->KeyFields();
    const TSortedNameList &indexed = FTableCache->IndexedCols();
    const TSortedNameList &unique = FTableCache->UniqueKeyCols();
    const auto &fkeys = FTableCache->FKeyCols();
    const bool direct = Contents->Session() && Contents->Session()->Options().Direct;
    for (int i = 0; i < Contents->FieldCount(); ++i) {
        oda::TOraField *f = Contents->Fields(i);
        if (!f->Visible())
            continue;
        const QString &name = f->FieldName();
        int tag = f->Tag();
        if (keys.contains(name, Qt::CaseInsensitive))
            tag |= vgrid::flKeyField;
        if (indexed.Contains(name))
            tag |= vgrid::flIndexed;
        if (unique.Contains(name))
            tag |= vgrid::flUniqueKey;
        // A foreign key wins over the memo flag: a column gets flMemo only if it is no foreign
        // key.
        if (fkeys.Contains(name))
            tag |= vgrid::flForeignKey;
        else if (f->IsMemo())
            tag |= vgrid::flMemo;
        if (f->IsBlobClass())
            tag |= vgrid::flBlob;
        if (f->DataType() == oda::TFieldType::Xml)
            tag |= vgrid::flXmlType;
        if (TFieldCache *fc = FTableCache->GetFieldCache(name)) {
            // The user cannot enter values for these columns; those of a virtual column, for
            // example, are computed by the server. The field is locked together with its flag so
            // that grid and data set agree.
            if (fc->IsMdSys() || fc->IsVirtual || fc->IsIdentity) {
                tag |= vgrid::flReadOnly;
                f->SetReadOnly(true);
            }
            if (fc->IsXmlType && direct) {
                tag |= vgrid::flXmlDirect | vgrid::flReadOnly;
                f->SetReadOnly(true);
            }
        }
        f->SetTag(tag);
    }
}

void TfraDbSmartGrid::SetFieldFormats()
{
    if (!FTableCache)
        return;
    // Goes through the dictionary's columns and not the fields, because required, triggered and
    // number formats are known there. A column that was not selected has no field and is skipped.
    for (const auto &item : FTableCache->FieldNames()) {
        oda::TOraField *f = Contents->FindField(item.Name);
        if (!f)
            continue;
        const TFieldCache &fc = *item.Object;
        int tag = f->Tag();
        if (fc.IsTriggered)
            tag |= vgrid::flTriggered;
        if (fc.IsRequired)
            tag |= vgrid::flRequired;
        // The server alone enforces NOT NULL.
        f->SetRequired(false);
        if (f->IsNumericField()) {
            if (fc.DataScale > 0)
                tag |= vgrid::flNumericScale;
            f->SetDisplayFormat(fc.DisplayFormat);
            f->SetEditFormat(fc.EditFormat);
        }
        f->SetTag(tag);
    }
}

void TfraDbSmartGrid::PrepareColumns()
{
    TGridStyles styles;
    if (dmGlobal())
        styles = dmGlobal()->GridStyles();
    for (int i = 0; i < GridContents->columnCount(); ++i) {
        vgrid::GridColumn &c = GridContents->column(i);
        oda::TOraField *f = srcContents->oraField(i);
        if (!f)
            continue;
        // The loop sets defaults; a stored layout may overrule the widths further down.
        c.caption = TableColumnCaption(f->DisplayLabel(), FOptions.HeaderHeight);
        // Eight pixels per character with a limit of 200 characters: a display width of 30 gives
        // 240 pixels, one of 4000 gives 1600 and not 32000.
        c.width = qMin(f->DisplayWidth(), 200) * 8;
        c.minWidth = 10;
        c.bestFitMaxWidth = 0;
    }
    MarkServerSortableColumns(GridContents);
    ApplyOrderByToTableView(GridContents);
    SetupColumnEditors(
        GridContents, [this](int ARow, int AField) { Guarded([&] { cmbLookupCustomDlg(ARow, AField); }); },
        [this](int ARow, int AField) { Guarded([&] { cmbBlobCustomDlg(ARow, AField, false); }); }, {},
        FSettingsRestored);
    ApplyFieldStyles(GridContents, dmGlobal() ? &styles : nullptr);
    // The filter row looks foreign-key values up in the master table.
    for (int i = 0; i < GridContents->columnCount(); ++i)
        GridContents->column(i).filterLookup = nullptr;
    // Needs the flags set by SetFieldFlags. The lambda takes the field name from the source when
    // it is called, not when it is created.
    for (int i = 0; i < GridContents->columnCount(); ++i)
        if (const oda::TOraField *f = srcContents->oraField(i); f && (f->Tag() & vgrid::flForeignKey))
            GridContents->column(i).filterLookup = [this](int AField, QString &AText) {
                // Stays false when the dialog ends in an exception, which Guarded takes; the
                // caller then learns that nothing was chosen. A chosen NULL gives an empty text.
                bool chosen = false;
                Guarded([&] {
                    QVariant value;
                    EnsureDlgLookup();
                    dlgLookup->Show2Field2(Contents, FTableOwner, FTableName, srcContents->field(AField).name, value);
                    AText = value.isNull() ? QString() : value.toString();
                    chosen = true;
                });
                return chosen;
            };
    StyleTableView(GridContents, true, dmGlobal() ? &styles : nullptr);
    SetVerticalGridDataMode(VerticalGrid, FInMemory);
    SetTableViewDataMode(GridContents, FInMemory, true);
    // Comes after the default widths and the data mode: the layout has to overrule the first and
    // asks the grid for the second to decide how to sort.
    FSettingsRestored = RestoreColumnLayout();
    GridContents->syncColumns();
}

void TfraDbSmartGrid::WaitForNonBlocking()
{
    oda::TSmartQuery *q = Contents;
    // The dialog stays until the query has ended or the user breaks it off. Waiting afterwards is
    // needed in both cases, because a break is a request and the worker may still be busy when
    // BreakExec returns.
    if (ShellServices().ShowBreakExec(this, [q] { return q->Executing(); }))
        Contents->BreakExec();
    Contents->WaitForExecution();
}

// Returns false only when the user broke the fetch off; the rows read until then remain. With no
// open query or nothing left to fetch it returns true at once.
bool TfraDbSmartGrid::FetchAllRecords()
{
    if (!Contents->Active() || Contents->FetchedAll())
        return true;
    if (Contents->Executing())
        WaitForNonBlocking();
    // ContentsAfterOpen has switched to blocking fetches, so whether this long one may run on the
    // worker is decided again here.
    SetNonBlockingFromSettings();
    if (!Contents->NonBlocking()) {
        Contents->FetchAllRows();
        return true;
    }
    if (!Contents->Session() || !Contents->Session()->Connection()) {
        Contents->SetNonBlocking(false);
        return true;
    }
    // The rest of the rows on the worker in one run, with the running-query dialog to break it
    // off; the rows that came before the break stay.
    const int rows = Contents->FetchRows();
    // The largest possible fetch size lets one call bring all remaining rows; with the usual size
    // each call would end after one block.
    Contents->SetFetchRows(std::numeric_limits<int>::max());
    // Puts the fetch size back on every way out. Left at the maximum, it would make the next open
    // read the whole table at once.
    struct Restore
    {
        oda::TSmartQuery *q;
        int rows;
        ~Restore()
        {
            q->SetFetchRows(rows);
            q->SetNonBlocking(false);
        }
    } restore{Contents, rows};
    Contents->FetchMoreRows();
    // The fetch is under way already; later calls are blocking again, as they are after an open.
    Contents->SetNonBlocking(false);
    // A fetch that is already done needs no dialog.
    if (!Contents->Executing())
        return true;
    oda::TSmartQuery *q = Contents;
    const bool broken = ShellServices().ShowBreakExec(this, [q] { return q->Executing(); });
    if (broken)
        Contents->BreakExec();
    Contents->WaitForExecution();
    if (ShellServices().CloseBreakExec.IsSet())
        ShellServices().CloseBreakExec(this);
    return !broken;
}

void TfraDbSmartGrid::ContentsAfterOpen()
{
    // Remembered before the mode is switched off, because ContentsAfterExecute needs it to know
    // whether a break dialog may be open.
    FLastOpenNonBlocking = Contents->NonBlocking();
    // Only the run itself goes to the worker; later fetches come at once, so that edits never
    // find the session busy.
    Contents->SetNonBlocking(false);
    if (FLastOpenNonBlocking && Contents->Executing())
        WaitForNonBlocking();
    // After a new order or a refresh the columns are still the same; only the sort marks have to
    // follow the statement.
    if (FOrderByChanging || FRefreshing) {
        ApplyOrderByToTableView(GridContents);
        return;
    }
    PrepareColumns();
    // Restored only after PrepareColumns, because the filter refers to columns that have to exist
    // first. FilterChanged then hands it on to the data set.
    if (!FSavedFilterStream.isEmpty()) {
        GridContents->restoreFilter(FSavedFilterStream);
        FilterChanged();
    }
    if (!FSettingsRestored)
        GridContents->bestFitAll();
    // Goes back to the row that was current before the same table was closed. The member is
    // emptied before the search starts, and the clear below drops an id that could not be used
    // because the new rows have no ROWID.
    if (!FOldRowId.isEmpty() && Contents->FindField(QStringLiteral("ROWID")))
        LocateRowId(std::exchange(FOldRowId, QString()));
    FOldRowId.clear();
    // Also records the widths found by the best fit, so the next open of this table finds a layout
    // and keeps them.
    SaveColumnLayout();
    StatusMessage(QString());
    PlaceInMemoryBox();
}

void TfraDbSmartGrid::ContentsAfterExecute(bool ASuccess)
{
    Q_UNUSED(ASuccess);
    // Either flag can tell that the run was on the worker: NonBlocking until ContentsAfterOpen
    // switches it off, FLastOpenNonBlocking after that. The dialog is closed after a failed run
    // too.
    if (FLastOpenNonBlocking || Contents->NonBlocking())
        if (ShellServices().CloseBreakExec.IsSet())
            ShellServices().CloseBreakExec(this);
    if (Contents->Active() && !Contents->Bof() && Contents->RecordCount() > 0)
        Contents->First();
}

void TfraDbSmartGrid::ContentsBeforeClose()
{
    // Saves what the next open of the same table restores: the layout, the current row's ROWID and
    // the filter. Posting comes first, as a refused post must be reported while the row still
    // exists.
    PostPending();
    SaveColumnLayout();
    FOldRowId.clear();
    if (oda::TOraField *f = Contents->FindField(QStringLiteral("ROWID")); f && Contents->RecNo() > 0)
        FOldRowId = f->AsString();
    // An empty array stands for no filter, and ContentsAfterOpen tests for just that.
    FSavedFilterStream = GridContents->model()->filter().isActive() ? GridContents->saveFilter() : QByteArray();
}

void TfraDbSmartGrid::LocateRowId(const QString &ARowId)
{
    // Keeps the attached grids from following each step of the search. The guard switches them on
    // again even if the search throws.
    Contents->DisableControls();
    struct Enable
    {
        oda::TOraDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{Contents};
    // Gives the search a defined start in case the row has been deleted in the meantime.
    Contents->First();
    Contents->Locate(QStringLiteral("ROWID"), ARowId);
}

void TfraDbSmartGrid::srcContentsDataChange()
{
    // Gathers the state, lets SmartGridActionState decide and copies the result to the actions and
    // the grid options. It runs at each change of row, data or edit state, so slow work does not
    // belong here.
    TSmartGridActionInput in;
    in.Open = Contents->Active();
    in.Bof = Contents->Bof();
    in.Eof = Contents->Eof();
    in.Editing = Contents->State() == oda::TDataSetState::Edit || Contents->State() == oda::TDataSetState::Insert;
    in.Empty = !in.Open || Contents->IsEmpty();
    in.GridPage = pcView->currentWidget() == tsGridView;
    in.RecordPage = RecordPageActive();
    in.Modifiable = Contents->CanModify();
    const TSmartGridActionState s = SmartGridActionState(in);
    EnableNavigator({actFirst, actPrior, actNext, actLast, actInsert, actDelete, actEdit, actPost, actCancel}, s);
    actExcel->setEnabled(s.Excel);
    actReport->setEnabled(s.Report && in.Open);
    actColOrder->setEnabled(s.ColOrder);
    actPrint->setEnabled(s.Print);
    if (mnuCreateINSERTScript)
        mnuCreateINSERTScript->setEnabled(in.Open);
    if (mnuFilterBySelection) {
        // A condition can be made from text, numbers and dates; on other columns, or with no
        // column focused, the item is off.
        const vgrid::GridField *f = in.Open ? GetFocusedField(GridContents) : nullptr;
        mnuFilterBySelection->setEnabled(f && (f->isStringClass() || f->isNumeric() || f->isDateTime()));
    }
    vgrid::GridOptions &o = GridContents->options();
    // Edit is on while no row is being edited and Post while one is, so one of the two holds
    // throughout and the grid stays editable when an edit begins.
    const bool editable = s.Edit || s.Post;
    // The options are applied only when one of them has really changed, since this code runs at
    // each move to another row.
    if (o.filterRowVisible != (s.FilterRow || GridContents->model()->filter().isActive()) || o.allowEdit != editable) {
        o.filterRowVisible = s.FilterRow || GridContents->model()->filter().isActive();
        o.allowEdit = editable;
        GridContents->applyOptions();
    }
    if (frmMain)
        frmMain->EnableCommitRollback();
}

void TfraDbSmartGrid::actFirstExecute(int ATag)
{
    // Two commands are passed in as functions: going to the last row is timed, because it may
    // fetch many rows, and deleting has to ask first.
    RunNavigatorCommand(
        *Contents, ATag,
        [this] {
            StatusMessage(QStringLiteral("Fetching records"));
            QElapsedTimer t;
            t.start();
            GridContents->gotoLast();
            // FormatElapsedTime takes a fraction of a day, and a day has 86,400,000 milliseconds:
            // 1500 ms are passed as about 0.0000174.
            StatusMessage(FormatElapsedTime(double(t.elapsed()) / 86400000.0) + QStringLiteral(" elapsed."));
        },
        [this] {
            // A No throws EAbort, so the deletion below is not reached.
            ConfirmOrAbort(QStringLiteral("Delete row?"));
            Contents->Delete();
        });
}

void TfraDbSmartGrid::SortingChanged(const std::vector<vgrid::SortSpec> &ASpecs)
{
    Q_UNUSED(ASpecs); // the grid holds them as its sort marks already
    QString orderBy;
    // A false answer means that this sort needs no new statement, and the query stays as it is.
    if (!GetTableViewOrderBy(GridContents, orderBy))
        return;
    if (!Contents->Active())
        return;
    // Reopening replaces the rows, so a pending edit is written first; if the server refuses it,
    // the new order is not applied.
    PostPending();
    // FOrderByChanging goes along so that the open handlers can tell this reopen from a new table
    // and leave fields and columns alone.
    ReopenWithOrderBy(*Contents, orderBy, FOrderByChanging, [this] { OpenContents(); });
    SetNonBlockingFromSettings();
}

void TfraDbSmartGrid::FilterChanged()
{
    // With no active filter an empty expression is sent, so that an earlier one does not stay in
    // force.
    SetDataSetFilter(*Contents, GridContents->model()->filter().isActive()
                                    ? TableGridFilterExpression(GridContents->filterCriteria())
                                    : QString());
}

void TfraDbSmartGrid::cbInMemoryClick()
{
    if (!ConfirmInMemoryMode(
            cbInMemory,
            QStringLiteral("This will switch the data grid into in-memory mode. That enables enhanced grid features such "
                           "as data grouping and fast client-side filtering. It also needs the entire result set to be "
                           "fetched from the server which may take an extra amount of time and memory.")))
        return;
    TWaitCursor cursor;
    FInMemory = cbInMemory->isChecked();
    // Grouping and filtering in memory work on the rows at hand, so all of them are fetched before
    // the mode changes.
    if (FInMemory)
        FetchAllRecords();
    // Groups need the in-memory mode. When it ends they are dissolved, and their columns are shown
    // again as ordinary ones.
    if (!FInMemory)
        for (int i = 0; i < GridContents->columnCount(); ++i)
            if (GridContents->column(i).groupIndex >= 0) {
                GridContents->setGroupIndex(i, -1);
                GridContents->setColumnVisible(i, true);
            }
    SetVerticalGridDataMode(VerticalGrid, FInMemory);
    SetTableViewDataMode(GridContents, FInMemory, true);
}

void TfraDbSmartGrid::pcViewChange(int AIndex)
{
    Q_UNUSED(AIndex);
    HideHintAndStop();
    TWaitCursor cursor;
    // The record view is bound to the source only while its page is shown; on the other pages it
    // need not follow the rows.
    VerticalGrid->setDataSource(nullptr);
    if (pcView->currentWidget() == tsRecordView) {
        ClearVerticalGridRows(VerticalGrid);
        VerticalGrid->setDataSource(srcContents);
        BuildVerticalGridRows(
            VerticalGrid, [this](int ARow, int AField) { Guarded([&] { cmbLookupCustomDlg(ARow, AField); }); },
            [this](int ARow, int AField) { Guarded([&] { cmbBlobCustomDlg(ARow, AField, true); }); }, {});
    } else if (pcView->currentWidget() == tsTextView && fraEditorTextView) {
        QStringList lines;
        if (Contents->Active()) {
            // Writing the text walks through all rows, so the record number is kept and set again
            // afterwards. With no current row there is nothing to go back to.
            const int rec = Contents->RecNo();
            FetchAllRecords();
            DataSetToTabbedText(*Contents, lines);
            if (rec > 0)
                Contents->SetRecNo(rec);
        }
        fraEditorTextView->SetText(lines.join(QLatin1Char('\n')), QString(), QStringLiteral("TXT"));
    }
    cbInMemory->setVisible(pcView->currentWidget() == tsGridView);
    srcContentsDataChange();
    // The host's status (the text page's encoding and caret) follows the page shown.
    if (OnDataChange)
        OnDataChange();
    // Has an effect only on the grid page; on the others it returns before it touches a column.
    RestoreColumnLayout();
    emit ContextBarsChanged();
}

void TfraDbSmartGrid::mnuRefreshClick()
{
    if (!Contents->Active())
        return;
    PostPending();
    // Makes the open handlers take the short way for the same columns. The guard below clears the
    // flag even if the refresh throws, so that it cannot affect a later open.
    FRefreshing = true;
    struct Clear
    {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FRefreshing};
    // A copy of its own is needed, because ContentsAfterOpen returns early during a refresh and
    // does not go back to the old row.
    QString rowId;
    if (oda::TOraField *f = Contents->FindField(QStringLiteral("ROWID")); f && Contents->RecNo() > 0)
        rowId = f->AsString();
    // An error left over from an earlier step must not be taken for one of this refresh.
    FPendingError = nullptr;
    Contents->Refresh();
    if (std::exception_ptr e = std::exchange(FPendingError, nullptr))
        std::rethrow_exception(e);
    if (!rowId.isEmpty())
        LocateRowId(rowId);
}

// ---- grid dialogs ------------------------------------------------------------------------------

void TfraDbSmartGrid::actColOrderExecute()
{
    EnsureDlgColReorder();
    // A guard and not a call at the end, so the record page is rebuilt even if the dialog is left
    // by an exception.
    struct TRebuild {
        TfraDbSmartGrid *f;
        ~TRebuild()
        {
            // The record page shows the fields in the new order and visibility.
            if (f->RecordPageActive())
                f->pcViewChange(f->pcView->currentIndex());
        }
    } rebuild{this};
    dlgColReorder->ShowToGridView(GridContents);
}

void TfraDbSmartGrid::actSortColumnsExecute()
{
    EnsureDlgGridOrder();
    dlgGridOrder->ShowToGrid(GridContents);
}

void TfraDbSmartGrid::cmbLookupCustomDlg(int ARow, int AField)
{
    if (!Contents->Active() || AField < 0 || AField >= srcContents->fieldCount())
        return;
    // The button may belong to a row other than the current one, and the dialog works on the
    // current record of Contents.
    if (ARow >= 0 && ARow != srcContents->currentRow())
        srcContents->setCurrentRow(ARow);
    EnsureDlgLookup();
    dlgLookup->Show2Field(Contents, FTableOwner, FTableName, srcContents->field(AField).name);
}

// ---- editing -----------------------------------------------------------------------------------

void TfraDbSmartGrid::ContentsNewRecord()
{
    try {
        ApplyColumnDefaults(*Contents, FTableOwner, FTableName, [](const QString &AColumn, const QString &AReason) {
            StatusMessage(QStringLiteral("The default of ") + AColumn + QStringLiteral(" was not set: ") + AReason);
        });
    } catch (...) {
        // Without the dictionary's defaults the insert does not go on.
        HandleApplicationException(std::current_exception());
        // The data set is still in the middle of its insert while this signal runs, so the cancel
        // waits until control is back in the event loop. By then the query may be gone or the
        // insert finished, hence the QPointer and the test of the state.
        QTimer::singleShot(0, Contents, [q = QPointer<oda::TSmartQuery>(Contents)] {
            if (q && q->State() == oda::TDataSetState::Insert)
                Guarded([&] { q->Cancel(); });
        });
    }
}

// ---- master and detail navigation ----------------------------------------------------------------

void TfraDbSmartGrid::BuildGotoMasterMenu()
{
    // The actions go before the keys, because their handlers hold pointers to them.
    mnuGotoMaster->clear();
    FGotoMasterKeys.clear();
    if (!FTableCache)
        return;
    const auto &fkeys = FTableCache->FKeyCols();
    for (int i = 0; i < fkeys.Count(); ++i) {
        const TFKeyInfo *k = fkeys.Objects(i);
        // A key over several columns has one entry for each column. Taking the first position
        // alone gives one menu item per constraint, so a key over A and B appears once.
        if (!k || k->ColumnPosition() != 1)
            continue;
        // The frame owns copies, because mnuGotoMasterClick writes the master table's name into
        // them and the cached entries should stay untouched.
        FGotoMasterKeys.push_back(std::make_unique<TFKeyInfo>(
            k->DetailOwner(), k->DetailTableName(), k->DetailConstraintName(), k->MasterOwner(), k->MasterTableName(),
            k->MasterConstraintName(), k->ColumnPosition(), k->LastChange(), drNone, true));
        TFKeyInfo *key = FGotoMasterKeys.back().get();
        QAction *a = mnuGotoMaster->addAction(QString());
        // The item has no text yet; it becomes visible when mnuGotoMasterClick has looked up the
        // name.
        a->setVisible(false);
        // Another owner's table cannot be opened in this browser.
        a->setEnabled(k->MasterOwner() == FTableOwner);
        connect(a, &QAction::triggered, this, [this, key] { Guarded([&] { GotoMasterTableClick(key); }); });
    }
    mnuGotoMaster->setEnabled(!FGotoMasterKeys.empty());
}

void TfraDbSmartGrid::mnuGotoMasterClick()
{
    TWaitCursor cursor;
    // Runs when the submenu opens, so a table's foreign keys cost no extra dictionary queries
    // while the table is opened. An item that is already visible has its name and is not looked up
    // again.
    const QList<QAction *> actions = mnuGotoMaster->actions();
    // Actions and keys were added in pairs, so the same index fits both lists.
    for (int i = 0; i < actions.size() && i < int(FGotoMasterKeys.size()); ++i) {
        if (actions[i]->isVisible())
            continue;
        TFKeyInfo *k = FGotoMasterKeys[size_t(i)].get();
        k->SetMasterTableName(SelectSingleValueWithParams(
            QStringLiteral("SELECT TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = :1 AND CONSTRAINT_NAME = :2"),
            {k->MasterOwner(), k->MasterConstraintName()}));
        actions[i]->setText(SchemaPrefixOf(k->MasterOwner()) + k->MasterTableName() + QStringLiteral("   [") +
                            SchemaPrefixOf(FTableOwner) + k->DetailConstraintName() + QLatin1Char(']'));
        actions[i]->setVisible(true);
    }
}

QString TfraDbSmartGrid::RelatedTableCondition(const TFKeyInfo &AKey, bool AMaster)
{
    // Writes a condition for the related table from the values of the current row. If DEPT_NO with
    // the value 10 refers to the master's column ID, the condition for the master is ID = 10.
    auto keyColumns = [](const QString &AOwner, const QString &AConstraint) {
        oda::TOraQuery q;
        q.SetSession(CurrentOraSession());
        q.SetReadOnly(true);
        // The order by position is what pairs the columns: both lists are read separately and
        // matched by index. Without it a key over two columns could compare the first with the
        // second.
        q.SetSQL({QStringLiteral("SELECT COLUMN_NAME"), QStringLiteral("FROM ALL_CONS_COLUMNS"),
                  QStringLiteral("WHERE OWNER = :OWNER"), QStringLiteral("AND CONSTRAINT_NAME = :CONSTRAINT_NAME"),
                  QStringLiteral("ORDER BY POSITION")});
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(AOwner);
        q.ParamByName(QStringLiteral("CONSTRAINT_NAME"))->SetAsString(AConstraint);
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.Fields(0)->AsString();
        return names;
    };
    // These are the column names in the table to be opened; the list below names the matching
    // columns here, from which the values come.
    const QStringList other = AMaster ? keyColumns(AKey.MasterOwner(), AKey.MasterConstraintName())
                                      : keyColumns(AKey.DetailOwner(), AKey.DetailConstraintName());
    const QStringList mine = AMaster ? keyColumns(AKey.DetailOwner(), AKey.DetailConstraintName())
                                     : keyColumns(AKey.MasterOwner(), AKey.MasterConstraintName());
    // Missing or unequal lists mean that the dictionary did not give both constraints in full. A
    // condition with a column left out would select too many rows, so none is made.
    if (mine.isEmpty() || mine.size() != other.size())
        throw EErrorMessage(QStringLiteral("The columns of constraint ") +
                            (AMaster ? AKey.DetailConstraintName() : AKey.MasterConstraintName()) +
                            QStringLiteral(" cannot be read"));
    QStringList parts;
    for (int i = 0; i < mine.size(); ++i) {
        const oda::TOraField *f = Contents->FieldByName(mine[i]);
        const QString column = QuoteIdentifier(other[i]);
        // In SQL a comparison with = NULL is not true for any row, so NULL needs its own form.
        if (f->IsNull()) {
            parts << column + QStringLiteral(" IS NULL");
            continue;
        }
        // Names the kind of literal that SqlLiteral has to write; types not listed are written as
        // text.
        QString type;
        switch (f->DataType()) {
        case oda::TFieldType::Integer: case oda::TFieldType::LargeInt: case oda::TFieldType::Float:
        case oda::TFieldType::Number: type = QStringLiteral("NUMBER"); break;
        case oda::TFieldType::DateTime: type = QStringLiteral("DATE"); break;
        case oda::TFieldType::Timestamp: type = QStringLiteral("TIMESTAMP"); break;
        case oda::TFieldType::VarBytes: type = QStringLiteral("RAW"); break;
        default: type = QStringLiteral("VARCHAR2"); break;
        }
        // A literal of the value's own type with an explicit mask, whatever the session's NLS.
        parts << column + QStringLiteral(" = ") + TdlgWhereCond::SqlLiteral(f->Value(), type);
    }
    return parts.join(QStringLiteral(" AND "));
}

void TfraDbSmartGrid::GotoRelatedTable(const TFKeyInfo *AKey, bool AMaster)
{
    // Without a current row there are no key values to build a condition from.
    if (!AKey || !Contents->Active() || Contents->IsEmpty())
        return;
    const QString condition = RelatedTableCondition(*AKey, AMaster);
    // The frame opens no other table itself; the host gets owner, table and condition and decides
    // where to show them.
    if (OnGotoTable)
        OnGotoTable(AMaster ? AKey->MasterOwner() : AKey->DetailOwner(),
                    AMaster ? AKey->MasterTableName() : AKey->DetailTableName(), condition);
}

void TfraDbSmartGrid::GotoMasterTableClick(const TFKeyInfo *AKey)
{
    GotoRelatedTable(AKey, true);
}

void TfraDbSmartGrid::GotoDetailTableClick(const TFKeyInfo *AKey)
{
    GotoRelatedTable(AKey, false);
}

// ---- hover hints -------------------------------------------------------------------------------

namespace {

// Values of FHint.Code by which TimerShowHintTimer picks the hint for a cell, a column header or a
// row indicator; 0 stands for no target.
constexpr int kHintCell = 107;
constexpr int kHintHeader = 202;
constexpr int kHintIndicator = 209;
const QString kRowScn = QStringLiteral("ORA_ROWSCN");

bool isRowScn(const QString &AName) { return AName.compare(kRowScn, Qt::CaseInsensitive) == 0; }

QString exceptionText(const std::exception &AError)
{
    if (const auto *o = dynamic_cast<const oda::EOraError *>(&AError))
        return o->Message();
    return QString::fromUtf8(AError.what());
}

} // namespace

void TfraDbSmartGrid::BuildHints()
{
    // One timer waits before a hint appears, the other takes it down again after a while. Both
    // grids have to exist before this method runs.
    const THintTimers timers = MakeHintTimers(this, [this] { TimerShowHintTimer(); }, [this] { TimerHideHintTimer(); });
    TimerShowHint = timers.Show;
    TimerHideHint = timers.Hide;
    cxHintStyleController = new vgrid::HintWindow(this, 13, 12);
    cxHintStyleController->setObjectName(QStringLiteral("cxHintStyleController"));
    // The frame's hints stand in for the grids' own tooltips.
    if (ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("ShowLookupTooltips"), true))
        UseFrameHints(GridContents, VerticalGrid);
    // The watched widgets are recorded in FHintWatched, from which the destructor removes the
    // event filters.
    WatchForHints(this, GridContents, VerticalGrid, this, FHintWatched);
    connect(GridContents->view()->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { Guarded([this] { GridContentsDBTableViewTopLeftPosChanged(); }); });
}

bool TfraDbSmartGrid::HintsWanted() const
{
    // Read at each mouse event, so switching hints off takes effect at once. BuildHints reads the
    // same setting only once, to decide about the grids' own tooltips.
    return ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                              QStringLiteral("ShowLookupTooltips"), true)
           && !ShellServices().IsRemoteSession();
}

void TfraDbSmartGrid::HideHintAndStop()
{
    HideHintAndStopTimers(TimerShowHint, TimerHideHint, cxHintStyleController, true);
}

void TfraDbSmartGrid::ArmHint(int ACode, int ARecordIndex, int AItemIndex, const std::optional<vgrid::GridHit> &AHit)
{
    // Marks the target as not being a value in the record view. VerticalGridMouseMove sets the
    // flag to true after calling this method; set before, it would be lost.
    FHintVGridHitTest = false;
    ArmHintTarget(FHint, ACode, ARecordIndex, AItemIndex, AHit, TimerShowHint, TimerHideHint, cxHintStyleController);
}

void TfraDbSmartGrid::GridContentsDBTableViewTopMouseMove(const vgrid::GridHit &AHit)
{
    if (!HintsWanted() || !Contents->Active())
        return;
    // Each branch first checks whether the hint for the same target is already on screen and then
    // returns, so that small mouse moves do not make it flicker. Otherwise the target is armed and
    // the timer shows it later.
    const bool hasField = AHit.column >= 0 && AHit.column < srcContents->fieldCount();
    if (AHit.zone == vgrid::HitZone::Cell && AHit.sourceRow >= 0 && hasField) {
        const vgrid::GridField &f = srcContents->field(AHit.column);
        const oda::TOraField *of = srcContents->oraField(AHit.column);
        // Only ORA_ROWSCN and foreign-key cells have something to look up, and a NULL in them has
        // not.
        const bool wanted = isRowScn(f.name) || (of && (of->Tag() & vgrid::flForeignKey));
        if (wanted && !srcContents->isNull(AHit.sourceRow, AHit.column)) {
            if (FHint.Displayed && FHint.Code == kHintCell && FHint.ItemIndex == AHit.column
                && FHint.RecordIndex == AHit.sourceRow && FHint.GridHit)
                return;
            ArmHint(kHintCell, AHit.sourceRow, AHit.column, AHit);
            return;
        }
    } else if (AHit.zone == vgrid::HitZone::Header && hasField) {
        if (FHint.Displayed && FHint.Code == kHintHeader && FHint.ItemIndex == AHit.column && FHint.GridHit)
            return;
        ArmHint(kHintHeader, -1, AHit.column, AHit);
        return;
    } else if (AHit.zone == vgrid::HitZone::RowIndicator && AHit.sourceRow >= 0) {
        if (FHint.Displayed && FHint.Code == kHintIndicator && FHint.ItemIndex < 0
            && FHint.RecordIndex == AHit.sourceRow)
            return;
        ArmHint(kHintIndicator, AHit.sourceRow, -1, AHit);
        return;
    }
    // Reached over places without a hint, which includes ordinary cells and NULL values.
    DropHintTarget(FHint, TimerShowHint, TimerHideHint, cxHintStyleController);
}

void TfraDbSmartGrid::GridContentsDBTableViewTopMouseLeave()
{
    if (!HintsWanted())
        return;
    HideHintAndStop();
    FHint.Displayed = false;
}

void TfraDbSmartGrid::GridContentsDBTableViewTopLeftPosChanged()
{
    // Scrolls while the frame is built or hidden are nobody's to read.
    if (!GridContents->isVisible())
        return;
    vgrid::GridHeader *h = GridContents->header();
    const std::vector<int> shown = GridContents->visibleColumnsInOrder();
    const int width = h->viewport()->width();
    // Places are counted from 1 among the visible columns, and 0 means that none fits. Only
    // columns wholly in view count: at a width of 300 with columns of 100 scrolled by 50, the left
    // edges are -50, 50, 150 and 250, so first is 2 and last is 3.
    int first = 0, last = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int left = h->sectionViewportPosition(shown[i]);
        const int right = left + h->sectionSize(shown[i]);
        if (left >= 0 && right <= width) {
            if (first == 0)
                first = int(i) + 1;
            last = int(i) + 1;
        }
    }
    // Appears at the lower edge of the grid. It has no hover target, so FHint is left alone and
    // the hide timer is started to take it down.
    cxHintStyleController->ShowHint(QString(), ColumnsInViewText(first, last, int(shown.size())),
                                    GridContents->mapToGlobal(QPoint(0, GridContents->height())),
                                    GridContents->width() - 10);
    TimerHideHint->start();
}

void TfraDbSmartGrid::VerticalGridMouseMove(const QPoint &AViewportPos)
{
    try {
        if (!HintsWanted() || !Contents->Active())
            return;
        const QModelIndex idx = VerticalGrid->indexAt(AViewportPos);
        const int recordRow = idx.isValid() ? VerticalGrid->recordModel()->rowAt(idx) : -1;
        const auto &rows = VerticalGrid->recordModel()->rows();
        // A row index of the record view has to be translated into a field index. In this view
        // FHint.ItemIndex holds the record row, whereas in the grid it holds the column.
        const int field = recordRow >= 0 && recordRow < int(rows.size()) ? rows[size_t(recordRow)].field : -1;
        if (field >= 0 && field < srcContents->fieldCount()) {
            // Captions and values alternate, so even columns are captions; with three bands these
            // are the columns 0, 2 and 4.
            if (idx.column() % 2 == 0) {
                if (FHint.Displayed && FHint.Code == kHintHeader && FHint.ItemIndex == recordRow && !FHint.GridHit)
                    return;
                ArmHint(kHintHeader, -1, recordRow, std::nullopt);
                // The position is kept because TimerShowHintTimer uses it to find the field again.
                FHintVGridPos = AViewportPos;
                return;
            }
            const oda::TOraField *of = srcContents->oraField(field);
            if (of && (of->Tag() & vgrid::flForeignKey)) {
                if (FHint.Displayed && FHint.Code == kHintCell && FHint.ItemIndex == recordRow && FHintVGridHitTest)
                    return;
                ArmHint(kHintCell, -1, recordRow, std::nullopt);
                FHintVGridHitTest = true;
                FHintVGridPos = AViewportPos;
                return;
            }
        }
        HideHintAndStop();
        FHint.Displayed = false;
        FHint.Code = 0;
        FHintVGridHitTest = false;
    } catch (const std::exception &e) {
        ShowMessageBoxOfKind(TShellServices::MsgError, QStringLiteral("Error"),
                             QStringLiteral("VerticalGridMouseMove: ") + exceptionText(e), 0);
    }
}

void TfraDbSmartGrid::VerticalGridMouseLeave()
{
    try {
        if (!HintsWanted())
            return;
        HideHintAndStop();
        FHint.Displayed = false;
    } catch (const std::exception &e) {
        ShowMessageBoxOfKind(TShellServices::MsgError, QStringLiteral("Error"),
                             QStringLiteral("VerticalGridMouseLeave: ") + exceptionText(e), 0);
    }
}

// Calls the timer's handler directly, so the hint goes at once when the mouse leaves the frame.
void TfraDbSmartGrid::FrameMouseLeave() { TimerHideHintTimer(); }

void TfraDbSmartGrid::ShowHintAt(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos)
{
    cxHintStyleController->ShowHint(ACaption, AText, AGlobalPos, GridContents->width() - 10);
    // The mouse handlers test this flag to leave a hint that is already shown in peace.
    FHint.Displayed = true;
    TimerHideHint->start();
}

void TfraDbSmartGrid::ShowLookupHint(int AField, const QPoint &AGlobalPos, bool ARecordView)
{
    // On the record page FHint.RecordIndex is -1, so the vertical grid is passed along for the
    // values. Without a main window the owner gets no prefix.
    const TLookupHint h = LookupHint(FTableOwner, FTableName, srcContents->field(AField).name, *srcContents,
                                     FHint.RecordIndex, ARecordView ? VerticalGrid : nullptr, [](const QString &AOwner) {
                                         return frmMain ? frmMain->SchemaPrefix(AOwner) : QString();
                                     });
    ShowHintAt(h.Caption, h.Text, AGlobalPos);
}

void TfraDbSmartGrid::ShowCommentHint(int AField, const QPoint &AGlobalPos, bool ARowScnText)
{
    const QString name = srcContents->field(AField).name;
    QString comment, dataType;
    // A pseudocolumn has no comment in the dictionary, so the text is fixed here.
    if (ARowScnText && isRowScn(name)) {
        comment = QStringLiteral("Conservative upper bound system change number (SCN) of the most recent change to "
                                 "the row.");
    } else {
        // While no query may run, the comment stays empty and the hint shows the name and the
        // cached data type.
        if (LookupCanRunNow())
            GetColumnComment(FTableOwner, FTableName, name, comment);
        if (FTableCache)
            if (TFieldCache *fc = FTableCache->GetFieldCache(name))
                dataType = fc->DataType.toLower();
    }
    ShowHintAt(name + QStringLiteral("  ") + dataType, comment, AGlobalPos);
}

void TfraDbSmartGrid::TimerShowHintTimer()
{
    TimerShowHint->stop();
    // Time has passed since the target was armed, so the open state and the row and column numbers
    // are tested again before they are used.
    if (!Contents->Active() || !srcContents->isOpen())
        return;
    const bool withNames = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                                              QStringLiteral("ShowColumnNamesInToolTips"), true);
    vgrid::GridView *view = GridContents->view();
    if (FHint.GridHit) {
        const vgrid::GridHit &hit = *FHint.GridHit;
        if (hit.column >= srcContents->fieldCount())
            return;
        if (FHint.Code == kHintCell) {
            if (FHint.RecordIndex < 0 || FHint.RecordIndex >= srcContents->rowCount())
                return;
            // hit.row is the row in the view and gives the position, while FHint.RecordIndex is
            // the row in the source and gives the value. The two can differ, for instance when
            // rows are grouped.
            const QRect r = view->visualRect(GridContents->model()->index(hit.row, hit.column));
            const QPoint at = view->viewport()->mapToGlobal(r.bottomLeft());
            if (!isRowScn(srcContents->field(hit.column).name)) {
                ShowLookupHint(hit.column, at, false);
                return;
            }
            const QVariant scn = srcContents->value(FHint.RecordIndex, hit.column);
            QString text;
            if (LookupCanRunNow()) {
                try {
                    text = QStringLiteral("SCN timestamp: ")
                           + SelectSingleValue(QStringLiteral("SELECT SCN_TO_TIMESTAMP(:1) FROM DUAL"), scn);
                } catch (const oda::EOraError &) {
                    // The server no longer maps so old a change number to a time.
                    text = QStringLiteral("SCN is outdated.");
                }
            }
            ShowHintAt(srcContents->displayText(FHint.RecordIndex, hit.column), text, at);
        } else if (FHint.Code == kHintHeader) {
            vgrid::GridHeader *h = GridContents->header();
            ShowCommentHint(hit.column,
                            h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(hit.column), h->height())),
                            true);
        } else if (FHint.Code == kHintIndicator) {
            if (FHint.RecordIndex < 0 || FHint.RecordIndex >= srcContents->rowCount())
                return;
            const int y = view->rowViewportPosition(hit.row) + view->rowHeight(hit.row);
            ShowHintAt(QStringLiteral("Instant record view of ") + FTableName,
                       InstantRecordViewText(*srcContents, FHint.RecordIndex, withNames),
                       view->viewport()->mapToGlobal(QPoint(0, y)));
        }
        return;
    }
    // With no grid hit the target lies in the record view, and its field is found from the
    // position saved when the hint was armed.
    QModelIndex idx;
    const int field = RecordViewFieldAt(VerticalGrid, FHintVGridPos, idx);
    if (field < 0)
        return;
    const QPoint at = VerticalGrid->viewport()->mapToGlobal(FHintVGridPos);
    if (!FHintVGridHitTest && idx.column() % 2 == 0)
        ShowCommentHint(field, at, false);
    else if (FHintVGridHitTest)
        ShowLookupHint(field, at, true);
}

void TfraDbSmartGrid::TimerHideHintTimer()
{
    TimerHideHint->stop();
    cxHintStyleController->HideHint();
    cxHintStyleController->Clear();
    FHint.Displayed = false;
    // With the code back at 0 the same place counts as a new target and can show its hint again.
    FHint.Code = 0;
}

// ---- LOB cells ---------------------------------------------------------------------------------

oda::TOraField *TfraDbSmartGrid::BlobFocusedField() const
{
    // Works by field name, because the two pages have different focus. The result is null on the
    // text page, with nothing focused or with a closed query, and callers have to test for that.
    const vgrid::GridField *g = nullptr;
    if (RecordPageActive())
        g = GetVerticalGridFocusedField(VerticalGrid);
    else if (pcView->currentWidget() == tsGridView)
        g = GetFocusedField(GridContents);
    return g && Contents->Active() ? Contents->FindField(g->name) : nullptr;
}

void TfraDbSmartGrid::cmbBlobCustomDlg(int ARow, int AField, bool ARecordPage)
{
    // The menu commands do not receive ARow and AField but ask BlobFocusedField, so the clicked
    // cell is made the current one before the menu opens.
    if (ARow >= 0 && ARow != srcContents->currentRow())
        srcContents->setCurrentRow(ARow);
    if (!ARecordPage && AField >= 0)
        GridContents->setFocusedField(AField);
    pMenuBlob->popup(QCursor::pos());
}

void TfraDbSmartGrid::mnuLoadBlobClick()
{
    oda::TOraField *f = BlobFocusedField();
    if (!f || !f->IsBlobClass())
        return;
    QString name;
    // Cancelling the dialog leaves the field as it was.
    if (!AskFileName || !AskFileName(false, name))
        return;
    LoadLobFromFile(*f, name, MaxLobFileBytes());
}

void TfraDbSmartGrid::mnuSaveBlobClick()
{
    oda::TOraField *f = BlobFocusedField();
    if (!f || !f->IsBlobClass())
        return;
    QString name;
    if (!AskFileName || !AskFileName(true, name))
        return;
    SaveLobToFile(*f, name);
}

void TfraDbSmartGrid::mnuSetNullClick()
{
    if (oda::TOraField *f = BlobFocusedField())
        SetFieldNull(*f);
}

void TfraDbSmartGrid::mnuCreateINSERTScriptClick(int ATag)
{
    // The tag comes from the menu built in BuildControls: 0 saves the script to a file, 1 copies
    // it to the clipboard.
    CreateInsertScript(*this, ATag);
}
