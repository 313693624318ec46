#include "editor/SqlQuery.h"
#include "shell/base/StyleIcons.h"
#include "editor/MemoEdit.h"

#include "shell/History.h"

#include "connect/UtilsOracle.h"
#include "editor/BreakExec.h"
#include "editor/Editor.h"
#include "editor/QueryParams.h"
#include "editor/TransEnde.h"
#include "connect/DictCache.h"
#include "grids/GridFrame.h"
#include "grids/GridHints.h"
#include "grids/GridReport.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraTokenizer.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/base/GlobalData.h"
#include "shell/base/ShellServices.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmSqlQuery> frmSqlQuery;

namespace {

const QString kShared = QStringLiteral("Shared");
const QString kDataContents = QStringLiteral("Data Contents");
const QString kEditSavepoint = QStringLiteral("VORN_RESULT_EDIT");

double DaysSince(const QDateTime &AStart)
{
    return double(AStart.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
}

bool IsIdentifierText(const QString &AText)
{
    if (AText.isEmpty() || AText.size() > 128)
        return false;
    if (!AText.at(0).isLetter())
        return false;
    for (QChar c : AText)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$') && c != QLatin1Char('#'))
            return false;
    return true;
}

TfrmMain *MainWindow()
{
    return frmMain;
}

void StatusMessage(const QString &AText)
{
    if (TfrmMain *m = MainWindow())
        m->StatusMessage(AText);
}

bool IsRawType(oda::TFieldType t)
{
    return t == oda::TFieldType::VarBytes;
}


} // namespace

// ---- rules ------------------------------------------------------------------------------------

QString RowsProcessedText(qint64 ARows)
{
    if (ARows < 0)
        return QString();
    if (ARows == 0)
        return QStringLiteral("No Rows processed. ");
    if (ARows == 1)
        return QStringLiteral("1 Row processed. ");
    return QString::number(ARows) + QStringLiteral(" Rows processed. ");
}

int ResultFieldDisplayWidth(oda::TFieldType AType, int ALength)
{
    return GridFieldDisplayWidth(AType, ALength);
}

QString GuessUpdatingTable(const QString &ASql)
{
    QList<TTableName> tables;
    try {
        ParseFromClauseTables(ASql, tables);
    } catch (const std::exception &) {
        return QString();
    }
    if (tables.isEmpty())
        return QString();
    const QString name = tables.first().Name.trimmed();
    // An inline view or anything that is no plain (owner.)name gives no table to update.
    if (name.isEmpty() || name.contains(QLatin1Char('@')) || name.contains(QLatin1Char('(')))
        return QString();
    return name.toUpper();
}

void ParseUpdatingTable(const QString &AText, QString &AOwner, QString &AName)
{
    AOwner.clear();
    AName.clear();
    const QString text = AText.trimmed();
    QStringList parts;
    QString cur;
    bool quoted = false, wasQuoted = false;
    QList<bool> partQuoted;
    auto bad = [&]() {
        return EErrorMessage(QStringLiteral("The table to update must be given as [owner.]name: ") + AText);
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            if (!cur.isEmpty() || wasQuoted)
                throw bad();
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            parts << cur;
            partQuoted << wasQuoted;
            cur.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted)
                throw bad();
            cur += c;
        }
    }
    if (quoted)
        throw bad();
    parts << cur;
    partQuoted << wasQuoted;
    if (parts.size() > 2)
        throw bad();
    for (int i = 0; i < parts.size(); ++i) {
        if (partQuoted[i]) {
            if (parts[i].isEmpty())
                throw bad();
        } else {
            if (!IsIdentifierText(parts[i]))
                throw bad();
            parts[i] = parts[i].toUpper();
        }
    }
    if (parts.size() == 2) {
        AOwner = parts[0];
        AName = parts[1];
    } else {
        AName = parts[0];
    }
}

bool ResultFieldServerSortable(oda::TFieldType AType)
{
    return !IsBlobClassType(AType) && !IsRawType(AType) && AType != oda::TFieldType::Xml &&
           AType != oda::TFieldType::Object && AType != oda::TFieldType::Cursor;
}

QString ResultOrderBy(const std::vector<TResultSortKey> &AKeys)
{
    QString list;
    for (const TResultSortKey &k : AKeys) {
        if (IsBlobClassType(k.Type))
            throw os::Exception(QStringLiteral("Cannot order by blob field except in memory mode"));
        if (IsRawType(k.Type))
            throw os::Exception(QStringLiteral("Cannot order by varbytes field except in memory mode"));
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += QString::number(k.Position + 1);
        if (k.Descending)
            list += QStringLiteral(" DESC");
    }
    return list;
}

QString ResultFilterText(const QString &AText)
{
    QString s = AText;
    s.replace(QStringLiteral("'''"), QStringLiteral("'"));
    s.replace(QLatin1Char('%'), QLatin1Char('*'));
    return s;
}

namespace {
QString FilterFieldName(const QString &AName)
{
    return IsIdentifierText(AName) ? AName : QLatin1Char('"') + QString(AName).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString ResultFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria)
{
    return GridFilterExpression(ACriteria, ResultFilterText, FilterFieldName);
}

TResultActionState ResultActionState(const TResultActionInput &AIn)
{
    TResultActionState s;
    const bool hasPrevious = AIn.Open && !AIn.Bof;
    const bool hasNext = AIn.Open && !AIn.Eof;
    const bool modifiable = AIn.Open && AIn.Modifiable;
    s.FilterRow = AIn.GridPage && (hasPrevious || hasNext);
    s.First = s.Prior = hasPrevious && AIn.RecordPage;
    s.Next = s.Last = hasNext && AIn.RecordPage;
    s.Delete = AIn.Open && !AIn.Editing && modifiable && !(AIn.Bof && AIn.Eof) && AIn.RecordPage;
    s.Insert = s.Edit = modifiable && !AIn.Editing && AIn.RecordPage;
    s.Post = s.Cancel = modifiable && AIn.Editing && AIn.RecordPage;
    s.Report = s.Excel = AIn.GridPage;
    return s;
}

// ---- the frame --------------------------------------------------------------------------------

TfrmSqlQuery::TfrmSqlQuery(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmSqlQuery"));
    SqlQuery = new oda::TSmartQuery(this);
    SqlQuery->setObjectName(QStringLiteral("SqlQuery"));
    SqlQuery->SetAutoCommit(false);
    SqlQuery->SetLockMode(oda::TLockMode::None);
    SqlQuery->SetReadOnly(true);
    // The grid's source listens first, so that its fields are rebuilt before the frame's
    // handlers lay out the columns.
    srcSqlQuery = new vgrid::OdaGridSource(SqlQuery, this);
    srcSqlQuery->setObjectName(QStringLiteral("srcSqlQuery"));
    BuildActions();
    // The grids, pages and bars wait for the first statement or the first show (BuildViews).
    connect(srcSqlQuery, &vgrid::OdaGridSource::errorOccurred, this, [this](const QString &message) {
        HandleApplicationException(std::make_exception_ptr(os::Exception(message)));
    });
    // Read now, as when the grids came with the frame: a later change waits for the next start.
    FOwnGridHints = !ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("ShowLookupTooltips"), true);
    OpenWith = [](const QString &AFileName) { ShowOpenWithDialog(AFileName); };
    AskFileName = [this](bool ASave, QString &AFileName) {
        AFileName = ASave ? QFileDialog::getSaveFileName(this) : QFileDialog::getOpenFileName(this);
        return !AFileName.isEmpty();
    };

    // Exceptions never leave a signal: the handlers keep the first one, and OpenQuery raises it
    // once the data set has returned.
    auto keep = [this](auto &&fn) { KeepFirstError(FPendingError, fn); };
    connect(SqlQuery, &oda::TOraDataSet::BeforeOpen, this, [this, keep] { keep([this] { SqlQueryBeforeOpen(); }); });
    connect(SqlQuery, &oda::TOraDataSet::AfterOpen, this, [this, keep] { keep([this] { SqlQueryAfterOpen(); }); });
    connect(SqlQuery, &oda::TOraQuery::AfterExecute, this,
            [this, keep](bool ok) { keep([this, ok] { SqlQueryAfterExecute(ok); }); });
    connect(SqlQuery, &oda::TOraQuery::AfterFetch, this, [this](bool ok) {
        // A fetch that failed after the statement ran (scrolling on): reported like any error.
        if (!ok && SqlQuery->LastError()) {
            MarkExecError();
            HandleApplicationException(std::make_exception_ptr(*SqlQuery->LastError()));
        }
    });
    for (auto sig : {&oda::TOraDataSet::AfterPost, &oda::TOraDataSet::AfterCancel, &oda::TOraDataSet::AfterDelete})
        connect(SqlQuery, sig, this, [this] { CommitRollbackChanged(); });
    connect(SqlQuery, &oda::TOraDataSet::DataChanged, this, [this] { Guarded([this] { srcSqlQueryDataChange(); }); });
    connect(SqlQuery, &oda::TOraDataSet::StateChanged, this, [this] { Guarded([this] { srcSqlQueryDataChange(); }); });
    connect(SqlQuery, &oda::TOraDataSet::AfterScroll, this, [this] { Guarded([this] { srcSqlQueryDataChange(); }); });

    // Every write of a live result set changes exactly the one row it was made for.
    SqlQuery->OnBeforeUpdateExecute = [this](oda::StatementKind kind, std::vector<oda::BindParam> &) {
        if ((kind == oda::StatementKind::Update || kind == oda::StatementKind::Delete) && SqlQuery->Session())
            SqlQuery->Session()->ExecSQL(QStringLiteral("SAVEPOINT ") + kEditSavepoint);
    };
    SqlQuery->OnAfterUpdateExecute = [this](oda::StatementKind kind, qint64 rows) {
        if ((kind != oda::StatementKind::Update && kind != oda::StatementKind::Delete) || rows <= 1)
            return;
        SqlQuery->Session()->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kEditSavepoint);
        throw EErrorMessage(QStringLiteral("The %1 would have changed %2 rows instead of the one edited; nothing was "
                                           "changed.")
                                .arg(kind == oda::StatementKind::Update ? QStringLiteral("update")
                                                                        : QStringLiteral("delete"))
                                .arg(rows));
    };
    srcSqlQueryDataChange();
}

void TfrmSqlQuery::BuildActions()
{
    MakeNavigatorActions(this, QStringLiteral("actInsertBlank"), [this](int ATag) { actNavigateExecute(ATag); },
                         {&actFirst, &actPrior, &actNext, &actLast, &actInsertBlank, &actDelete, &actEdit, &actPost,
                          &actCancel});
    actReport = new QAction(QStringLiteral("Report ..."), this);
    actReport->setObjectName(QStringLiteral("actReport"));
    connect(actReport, &QAction::triggered, this, [this] { Guarded([this] { actReportExecute(); }); });
    actExcel = MakeExcelAction(this, [this] { ExcelExport(); });
}

TfrmSqlQuery::~TfrmSqlQuery()
{
    // The views read the source, and the source the query: they go in that order, before Qt
    // deletes the children in creation order. Nothing is re-laid out while the window goes.
    StopRunningQuery(SqlQuery);
    fraEditorTextView = nullptr;
    if (FViewsBuilt) {
        pcView->tabBar()->removeEventFilter(this);
        RemoveEventFilters(FHintWatched, this);
        delete pcView.FWidget;
        pcView = nullptr;
        GridSqlResult = nullptr;
        VerticalGrid = nullptr;
    }
    // Closing the query on its way out must not call back into this half-gone frame.
    FreeSourceAndQuery(srcSqlQuery, SqlQuery, this);
}

TfraEditor *TfrmSqlQuery::TextViewEditor()
{
    if (!fraEditorTextView) {
        fraEditorTextView = new TfraEditor(tsTextView);
        fraEditorTextView->setObjectName(QStringLiteral("fraEditorTextView"));
        // Running the shown rows as SQL would replace the very result they show.
        fraEditorTextView->OnExecuteQuery = {};
        fraEditorTextView->OnExecuteScript = {};
        fraEditorTextView->actExecute->setVisible(false);
        fraEditorTextView->actExecuteScript->setVisible(false);
        tsTextView->layout()->addWidget(fraEditorTextView);
    }
    return fraEditorTextView;
}

void TfrmSqlQuery::BuildViews()
{
    // Set first: the widgets are read while they are made.
    FViewsBuilt = true;
    BuildControls();
    ApplyViewState(FActionState);
    // Made as the frame shows: its panels show with it, laid out first as on any show.
    if (isVisible()) {
        layout()->activate();
        plUpdating->show();
        pcView->show();
    }
}

void TfrmSqlQuery::showEvent(QShowEvent *AEvent)
{
    EnsureViews();
    QWidget::showEvent(AEvent);
}

void TfrmSqlQuery::BuildControls()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    plUpdating = new QWidget(this);
    plUpdating->setObjectName(QStringLiteral("plUpdating"));
    plUpdating->setFixedHeight(26);
    auto *bar = new QHBoxLayout(plUpdating);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    auto button = [&](TFrameView<QToolButton> &b, const char *name, QAction *action, QStyle::StandardPixmap icon) {
        b = AddNavigatorButton(plUpdating, bar, QString::fromLatin1(name), action, icon);
    };
    button(btnFirst, "btnFirst", actFirst, QStyle::SP_MediaSkipBackward);
    button(btnPrior, "btnPrior", actPrior, QStyle::SP_MediaSeekBackward);
    button(btnNext, "btnNext", actNext, QStyle::SP_MediaSeekForward);
    button(btnLast, "btnLast", actLast, QStyle::SP_MediaSkipForward);
    button(btnIsnert, "btnIsnert", actInsertBlank, QStyle::SP_FileDialogNewFolder);
    button(btnDelete, "btnDelete", actDelete, QStyle::SP_TrashIcon);
    button(btnEdit, "btnEdit", actEdit, QStyle::SP_FileDialogDetailedView);
    button(btnPost, "btnPost", actPost, QStyle::SP_DialogApplyButton);
    button(btnCancel, "btnCancel", actCancel, QStyle::SP_DialogCancelButton);
    bar->addSpacing(6);
    button(btnReport, "btnReport", actReport, QStyle::SP_FileDialogContentsView);
    btnReport->setToolTip(QStringLiteral("Report"));
    button(btnExcel, "btnExcel", actExcel, QStyle::SP_DialogSaveButton);
    btnExcel->setToolTip(QStringLiteral("Export to MS Excel"));
    bar->addSpacing(6);
    cmbUpdatingTable = new QComboBox(plUpdating);
    cmbUpdatingTable->setObjectName(QStringLiteral("cmbUpdatingTable"));
    cmbUpdatingTable->setEditable(true);
    cmbUpdatingTable->setInsertPolicy(QComboBox::NoInsert);
    cmbUpdatingTable->setToolTip(QStringLiteral("Name of table to update"));
    cmbUpdatingTable->setMinimumWidth(160);
    bar->addWidget(cmbUpdatingTable);
    cmbKeyFields = new QComboBox(plUpdating);
    cmbKeyFields->setObjectName(QStringLiteral("cmbKeyFields"));
    cmbKeyFields->setEditable(true);
    cmbKeyFields->setInsertPolicy(QComboBox::NoInsert);
    cmbKeyFields->setToolTip(QStringLiteral("key columns to build update where condition"));
    cmbKeyFields->setMinimumWidth(140);
    bar->addWidget(cmbKeyFields);
    btnReQuery = new QPushButton(QStringLiteral("Apply && request live result set"), plUpdating);
    btnReQuery->setObjectName(QStringLiteral("btnReQuery"));
    btnReQuery->setToolTip(QStringLiteral("Requery and request updateble result set"));
    bar->addWidget(btnReQuery);
    bar->addStretch(1);
    cbInMemory = new QCheckBox(QStringLiteral("in-memory grid mode"), plUpdating);
    cbInMemory->setObjectName(QStringLiteral("cbInMemory"));
    bar->addWidget(cbInMemory);
    lay->addWidget(plUpdating);

    connect(cmbUpdatingTable, &QComboBox::currentTextChanged, this,
            [this] { Guarded([this] { cmbUpdatingTableChange(); }); });
    connect(btnReQuery, &QPushButton::clicked, this, [this] { Guarded([this] { btnReQueryClick(); }); });
    connect(cbInMemory, &QCheckBox::clicked, this, [this] { Guarded([this] { cbInMemoryClick(); }); });

    const TGridFramePages pages = MakeGridFramePages(this);
    pcView = pages.View;
    tsGridView = pages.Grid;
    tsRecordView = pages.Record;
    tsTextView = pages.Text;
    lay->addWidget(pcView, 1);

    auto fill = FillPage;
    GridSqlResult = new vgrid::DataGrid(tsGridView);
    GridSqlResult->setObjectName(QStringLiteral("GridSqlResult"));
    GridSqlResult->options().gridModeBufferCount = 50;
    GridSqlResult->options().filterRowVisible = true;
    GridSqlResult->options().allowInsert = true;
    GridSqlResult->options().allowDelete = true;
    GridSqlResult->applyOptions();
    GridSqlResult->setDataSource(srcSqlQuery);
    GridSqlResult->setSortHandler([this](const std::vector<vgrid::SortSpec> &specs) { GridSortChanged(specs); });
    GridSqlResult->setFilterHandler([this](const vgrid::GridFilterState &) {
        ApplyFilterExpression(ResultFilterExpression(GridSqlResult->filterCriteria()));
    });
    fill(tsGridView, GridSqlResult);
    connect(GridSqlResult, &vgrid::DataGrid::errorOccurred, this, [this](const QString &message) {
        HandleApplicationException(std::make_exception_ptr(os::Exception(message)));
    });

    VerticalGrid = new vgrid::RecordView(tsRecordView);
    VerticalGrid->setObjectName(QStringLiteral("VerticalGrid"));
    VerticalGrid->setCaptionWidth(210);
    VerticalGrid->setValueWidth(120);
    fill(tsRecordView, VerticalGrid);

    // The text view's editor is made when the page is first shown.
    new QVBoxLayout(tsTextView);
    tsTextView->layout()->setContentsMargins(0, 0, 0, 0);

    connect(pcView, &QTabWidget::currentChanged, this, [this](int i) { Guarded([&] { pcViewChange(i); }); });
    // Leaving a page while a record is edited asks first.
    pcView->tabBar()->installEventFilter(this);

    pMenuResultset = new QMenu(this);
    pMenuResultset->setObjectName(QStringLiteral("pMenuResultset"));
    // A hint shown or pending would stand over the menu's first items.
    connect(pMenuResultset, &QMenu::aboutToShow, this, [this] {
        if (TimerShowHint)
            HintHideAndStop();
        FHint.Displayed = false;
    });
    pMenuResultset->addActions({actFirst, actPrior, actNext, actLast, actInsertBlank, actDelete, actEdit, actPost,
                                actCancel});
    pMenuResultset->addSeparator();
    pMenuResultset->addAction(actReport);
    pMenuResultset->addAction(actExcel);
    pMenuResultset->addSeparator();
    QMenu *gridMenu = pMenuResultset->addMenu(QStringLiteral("Grid View"));
    connect(gridMenu->addAction(QStringLiteral("Best fit columns")), &QAction::triggered, this,
            [this] { Guarded([this] { GridSqlResult->bestFitAll(); }); });
    connect(gridMenu->addAction(QStringLiteral("Expand Groups")), &QAction::triggered, this,
            [this] { Guarded([this] { GridSqlResult->model()->expandAll(true); }); });
    connect(gridMenu->addAction(QStringLiteral("Collapse Groups")), &QAction::triggered, this,
            [this] { Guarded([this] { GridSqlResult->model()->expandAll(false); }); });
    GridSqlResult->setZoneMenu(vgrid::HitZone::Cell, pMenuResultset);
    GridSqlResult->setZoneMenu(vgrid::HitZone::EmptyArea, pMenuResultset);

    pMenuBlob = new QMenu(this);
    pMenuBlob->setObjectName(QStringLiteral("pMenuBlob"));
    QAction *textEditor = pMenuBlob->addAction(QStringLiteral("Text Editor ..."));
    connect(textEditor, &QAction::triggered, this, [this] { Guarded([this] { BlobTextEditor(); }); });
    connect(pMenuBlob->addAction(QStringLiteral("Show with ...")), &QAction::triggered, this,
            [this] { Guarded([this] { BlobShowWith(); }); });
    pMenuBlob->addSeparator();
    connect(pMenuBlob->addAction(QStringLiteral("Load from file ...")), &QAction::triggered, this, [this] {
        Guarded([this] {
            QString name;
            if (AskFileName && AskFileName(false, name))
                BlobLoadFromFile(name);
        });
    });
    connect(pMenuBlob->addAction(QStringLiteral("Save to file ...")), &QAction::triggered, this, [this] {
        Guarded([this] {
            QString name;
            if (AskFileName && AskFileName(true, name))
                BlobSaveToFile(name);
        });
    });
    pMenuBlob->addSeparator();
    connect(pMenuBlob->addAction(QStringLiteral("Set Null")), &QAction::triggered, this,
            [this] { Guarded([this] { BlobSetNull(); }); });

    BuildHints();
}

bool TfrmSqlQuery::eventFilter(QObject *AObject, QEvent *AEvent)
{
    const QEvent::Type type = AEvent->type();
    if ((type == QEvent::MouseMove || type == QEvent::Leave) && GridSqlResult && VerticalGrid && pcView) {
        auto *w = qobject_cast<QWidget *>(AObject);
        const bool grid = IsGridHintPart(*GridSqlResult, w);
        if (type == QEvent::MouseMove && !HintArmingAllowed(*static_cast<QMouseEvent *>(AEvent))) {
            HintHideAndStop();
            FHint.Displayed = false;
        } else if (type == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(AEvent)->position().toPoint();
            if (grid)
                Guarded([&] { GridSqlResultDBTableViewTopMouseMove(GridHintHitAt(*GridSqlResult, w, pos)); });
            else if (w == VerticalGrid->viewport())
                Guarded([&] { VerticalGridMouseMove(pos); });
            else if (w == pcView->tabBar())
                Guarded([&] { pcViewMouseMove(); });
        } else if (w == GridSqlResult) {
            Guarded([&] { GridSqlResultDBTableViewTopMouseLeave(); });
        } else if (w == VerticalGrid) {
            Guarded([&] { VerticalGridMouseLeave(); });
        } else if (w == this) {
            Guarded([&] { FormMouseLeave(); });
        }
    }
    if (pcView && AObject == pcView->tabBar() && AEvent->type() == QEvent::MouseButtonPress) {
        const auto st = SqlQuery->State();
        if (st == oda::TDataSetState::Edit || st == oda::TDataSetState::Insert) {
            bool keep = false;
            Guarded([&] {
                try {
                    ConfirmOrAbort(QStringLiteral("Post changes?"));
                    SqlQuery->Post();
                } catch (const EAbort &) {
                    keep = true;
                }
            });
            return keep;
        }
    }
    return QWidget::eventFilter(AObject, AEvent);
}

void TfrmSqlQuery::StyleFrame()
{
    TGridStyles styles;
    if (dmGlobal())
        styles = dmGlobal()->GridStyles();
    const TColorSchema schema = MainWindow() ? TColorSchema(MainWindow()->ColorSchema()) : csNone;
    StyleFormControls(this, schema, false, true, dmGlobal() ? &styles : nullptr);
}

void TfrmSqlQuery::SetNonBlockingFromSettings()
{
    const bool breakable = ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("Breakable"), true);
    const bool direct = SqlQuery->Session() && SqlQuery->Session()->Options().Direct;
    SqlQuery->SetNonBlocking(breakable && !direct);
}

void TfrmSqlQuery::ShowToSql(const QString &ASql, int &AErrorOffset, int &AErrorEolLength, int AUserRange,
                             TSyntaxMemo *ASyntaxMemo)
{
    EnsureViews();
    FShowToDescribe = false;
    FUserRange = AUserRange;
    FSyntaxMemo = ASyntaxMemo;
    VerticalGrid->setDataSource(nullptr);
    FOrderByChanging = false;
    StyleFrame();
    SqlQuery->SetTrimFixedChar(!ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("Trailing Blanks"), false));
    plUpdating->show();
    FillUpdatingTables();
    AErrorOffset = 0;
    AErrorEolLength = 0;
    TWaitCursor cursor;
    FSql = ASql;
    FLiveSql.clear();
    try {
        if (SqlQuery->Active())
            SqlQuery->Close();
        SqlQuery->SetSession(CurrentOraSession());
        SqlQuery->SetFetchRows(ReadIntegerParFromReg(kShared, kDataContents, QStringLiteral("ArrayFetchSize"), 250));
        SqlQuery->SetOrderBy(QString());
        SqlQuery->SetFiltered(false);
        SqlQuery->SetFilter(QString());
        SqlQuery->SetSQLText(ASql);
        SqlQuery->SetUpdatingTable(QString());
        SqlQuery->SetKeyFields(QString());
        SqlQuery->SetReadOnly(true);
        AskQueryMacros();
        if (SqlQuery->Prepared())
            SqlQuery->Unprepare();
        AskQueryParams();
        SqlQuery->Prepare();
        const oda::StatementKind kind = SqlQuery->SQLType();
        const bool plsql = SqlQuery->IsPLSQL();
        FShowRowsProcessed = !plsql && (kind == oda::StatementKind::Insert || kind == oda::StatementKind::Update ||
                                        kind == oda::StatementKind::Delete);
        const bool isSelect = kind == oda::StatementKind::Select;
        btnReQuery->setEnabled(isSelect);
        if (isSelect) {
            if (MainWindow())
                MainWindow()->ShowSqlQueryWindow(true);
            if (cmbUpdatingTable->currentText().trimmed().isEmpty()) {
                const QString guess = GuessUpdatingTable(ASql);
                if (!guess.isEmpty())
                    cmbUpdatingTable->setCurrentText(guess);
            }
        } else {
            CommitRollbackChanged();
        }
        FTimeStamp = QDateTime::currentDateTime();
        FElapsed = 0;
        if (!isSelect || plsql) {
            SqlQuery->SetReadOnly(true);
            SqlQuery->SetNonBlocking(false);
            FLastRunNonBlocking = false;
            FPendingError = nullptr;
            try {
                SqlQuery->Execute();
                FPendingError = nullptr;
            } catch (...) {
                FPendingError = nullptr;
                FElapsed = DaysSince(FTimeStamp);
                throw;
            }
            FElapsed = DaysSince(FTimeStamp);
            FLastRowsAffected = SqlQuery->RowsAffected();
            const QString text = RowsProcessedStatus();
            StatusMessage(text);
            if (!FShowRowsProcessed)
                FLastRowsAffected = -1;
            CommitRollbackChanged();
            if (dlgSettings && dlgSettings->cbShowDlgTransende && dlgSettings->cbShowDlgTransende->isChecked())
                ShowTransactionEnd(text);
        } else {
            SqlQuery->SetReadOnly(false);
            if (SqlQuery->Prepared())
                SqlQuery->Unprepare();
            SetNonBlockingFromSettings();
            OpenQuery();
            // A run that failed on the worker has ended by now; it is this statement's failure.
            if (SqlQuery->LastError())
                throw *SqlQuery->LastError();
            if (oda::TOraField *rowId = SqlQuery->FindField(QStringLiteral("ROWID")))
                rowId->SetVisible(true);
        }
        AddToHistory(SqlQuery->SQL());
    } catch (const oda::EOraError &e) {
        AErrorOffset = std::clamp(e.ErrorOffset(), 0, int(ASql.size()));
        throw;
    }
    if (SqlQuery->Session())
        SqlQuery->Session()->SetNumberAsString(
            ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("LongNumbersAsString"), false));
    if (SqlQuery->Active())
        show();
    srcSqlQueryDataChange();
}

QString TfrmSqlQuery::RowsProcessedStatus() const
{
    return (FShowRowsProcessed ? RowsProcessedText(SqlQuery->RowsAffected()) : QString()) +
           FormatElapsedTime(FElapsed) + QStringLiteral(" elapsed.");
}

void TfrmSqlQuery::OpenQuery()
{
    OpenRaisingKeptError(*SqlQuery, FPendingError);
}

void TfrmSqlQuery::ShowRowsProcessed()
{
    FElapsed = DaysSince(FTimeStamp);
    StatusMessage(RowsProcessedStatus());
}

void TfrmSqlQuery::CommitRollbackChanged()
{
    if (TfrmMain *m = MainWindow())
        m->EnableCommitRollback();
}

void TfrmSqlQuery::AskQueryMacros()
{
    CreateQueryParamsDialog();
    dlgQueryParams->QueryMacros(*SqlQuery);
}

void TfrmSqlQuery::AskQueryParams()
{
    CreateQueryParamsDialog();
    dlgQueryParams->QueryParams(*SqlQuery);
}

void TfrmSqlQuery::ShowTransactionEnd(const QString &AText)
{
    CreateTransEndDialog();
    dlgTransEnde->ShowToSession(AText, SqlQuery->Session());
}

void TfrmSqlQuery::AddToHistory(const QStringList &ALines)
{
    // The program creates the history at start; a frame made on its own (tests) keeps none.
    if (dlgHistory)
        dlgHistory->AddSql(ALines.join(QLatin1Char('\n')));
}

void TfrmSqlQuery::WaitForNonBlocking()
{
    if (!FdlgBreakExec)
        FdlgBreakExec = new TdlgBreakExec(this);
    oda::TSmartQuery *q = SqlQuery;
    if (FdlgBreakExec->ShowDialog([q] { return q->Executing(); }) == mrCancel)
        SqlQuery->BreakExec();
    // A broken run ends with its error; it is taken in before the frame goes on.
    SqlQuery->WaitForExecution();
}

void TfrmSqlQuery::FillUpdatingTables()
{
    QStringList tables;
    tables << QString();
    if (SqlQuery->Session() || CurrentOraSession()) {
        try {
            FillStringsFromQuery(tables, true,
                                 QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_TYPE = 'TABLE' "
                                                "ORDER BY 1"));
            tables.prepend(QString());
        } catch (const oda::EOraError &) {
            tables = QStringList{QString()};
        }
    }
    const QSignalBlocker block(cmbUpdatingTable);
    cmbUpdatingTable->clear();
    cmbUpdatingTable->addItems(tables);
    cmbUpdatingTable->setCurrentText(QString());
    const QSignalBlocker block2(cmbKeyFields);
    cmbKeyFields->clear();
    cmbKeyFields->setCurrentText(QString());
}

void TfrmSqlQuery::SqlQueryBeforeOpen()
{
    // The grid is on the source before the rows come, however the query was opened.
    EnsureViews();
    FFkChecked.clear();
    StatusMessage(QStringLiteral("Preparing"));
    pcView->setCurrentWidget(tsGridView);
    if (SqlQuery->Session())
        SqlQuery->Session()->SetNumberAsString(
            ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("LongNumbersAsString"), false));
    if (FOrderByChanging)
        return;
    ClearVerticalGridRows(VerticalGrid);
    if (!SqlQuery->Prepared())
        SqlQuery->Prepare();
    SqlQuery->RefreshFieldDefs();
    for (int i = 0; i < SqlQuery->FieldCount(); ++i) {
        oda::TOraField *f = SqlQuery->Fields(i);
        const oda::TFieldType t = f->DataType();
        if (t == oda::TFieldType::VarBytes) {
            f->SetOnGetText([](const oda::TOraField &, const QVariant &v) {
                return v.isNull() ? QString() : VarBytesDisplayText(v.toByteArray());
            });
            f->SetReadOnly(true);
        } else if (t == oda::TFieldType::Xml || t == oda::TFieldType::Object) {
            f->SetReadOnly(true);
        }
        f->SetTag(f->Tag() % 4096 + f->Column() * 4096);
        int length = f->Desc().charLength > 0 ? f->Desc().charLength : f->Size();
        f->SetDisplayWidth(ResultFieldDisplayWidth(t, length));
        if (t == oda::TFieldType::DateTime)
            f->SetDisplayFormat(GetDateTimeFormatText());
    }
    StatusMessage(QStringLiteral("Opening Query"));
}

void TfrmSqlQuery::RebuildColumns()
{
    GridSqlResult->options().bestFitMaxRows = FShowToDescribe ? 0 : 50;
    SetTableViewDataMode(GridSqlResult, FInMemory, true);
    SetVerticalGridDataMode(VerticalGrid, FInMemory);
    for (int i = 0; i < GridSqlResult->columnCount(); ++i) {
        vgrid::GridColumn &c = GridSqlResult->column(i);
        oda::TOraField *f = srcSqlQuery->oraField(i);
        if (!f)
            continue;
        c.caption = f->DisplayLabel().replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    MarkServerSortableColumns(GridSqlResult);
    SetupColumnEditors(
        GridSqlResult, {}, [this](int, int) { ShowLobMenu(QCursor::pos()); }, {}, false);
}

void TfrmSqlQuery::SqlQueryAfterOpen()
{
    FLastRunNonBlocking = SqlQuery->NonBlocking();
    // Only the run itself goes to the worker: rows fetched later while the user scrolls come
    // at once (also those the grid asks for when the first rows arrive), so that edits and LOB
    // reads never find the session busy.
    SqlQuery->SetNonBlocking(false);
    if (FLastRunNonBlocking && SqlQuery->Executing())
        WaitForNonBlocking();
    ShowRowsProcessed();
    if (!FOrderByChanging) {
        RebuildColumns();
        if (FShowToDescribe && GridSqlResult->width() > 600) {
            const int comments = GridSqlResult->columnByName(QStringLiteral("Comments"));
            if (comments >= 0) {
                vgrid::GridColumn &c = GridSqlResult->column(comments);
                if (c.bestFitMaxWidth < GridSqlResult->width() - 450)
                    c.bestFitMaxWidth = GridSqlResult->width() - 450;
            }
        }
        GridSqlResult->syncColumns();
        GridSqlResult->bestFitAll();
    }
    if (SqlQuery->Session())
        SqlQuery->Session()->SetNumberAsString(false);
}

void TfrmSqlQuery::MarkExecError()
{
    // The mark and its editor may have gone since the statement started: both are looked up.
    if (FUserRange <= 0 || !FSyntaxMemo)
        return;
    int start = 0, end = 0;
    if (!FSyntaxMemo->userRangeBounds(FUserRange, start, end))
        return;
    FSyntaxMemo->setUserRangeStyle(FUserRange, QStringLiteral("ExecErr"), QColor(Qt::red));
    FSyntaxMemo->repaint();
    FSyntaxMemo->setSel(FSyntaxMemo->selStart(), 0);
}

void TfrmSqlQuery::SqlQueryAfterExecute(bool ASuccess)
{
    // A definition changed here may be one a cached foreign-key lookup relies on.
    if (ASuccess && SqlQuery->SQLType() == oda::StatementKind::Ddl)
        ClearLookupInfoCache();
    ShowRowsProcessed();
    if (FdlgBreakExec && FLastRunNonBlocking)
        FdlgBreakExec->CloseDialog();
    if (SqlQuery->Active() && !SqlQuery->Bof() && SqlQuery->RecordCount() > 0)
        SqlQuery->First();
    if (!ASuccess)
        MarkExecError();
}

// Until the pages exist, the grid's is the one that will show first.
bool TfrmSqlQuery::RecordPageActive() const
{
    return !FViewsBuilt || pcView->currentWidget() == tsGridView || pcView->currentWidget() == tsRecordView;
}

bool TfrmSqlQuery::GridPageActive() const
{
    return !FViewsBuilt || pcView->currentWidget() == tsGridView;
}

void TfrmSqlQuery::ApplyViewState(const TResultActionState &AState)
{
    btnReport->setEnabled(AState.Report);
    btnExcel->setEnabled(AState.Excel);
    vgrid::GridOptions &o = GridSqlResult->options();
    const bool editable = AState.Edit || AState.Post;
    if (o.filterRowVisible != AState.FilterRow || o.allowEdit != editable) {
        o.filterRowVisible = AState.FilterRow;
        o.allowEdit = editable;
        GridSqlResult->applyOptions();
    }
}

void TfrmSqlQuery::srcSqlQueryDataChange()
{
    SqlQuery->SetReadOnly(SqlQuery->KeyFields().isEmpty());
    TResultActionInput in;
    in.Open = SqlQuery->Active();
    in.Bof = SqlQuery->Bof();
    in.Eof = SqlQuery->Eof();
    in.Editing = SqlQuery->State() == oda::TDataSetState::Edit || SqlQuery->State() == oda::TDataSetState::Insert;
    in.RecordPage = RecordPageActive();
    in.GridPage = GridPageActive();
    in.Modifiable = SqlQuery->CanModify();
    const TResultActionState s = ResultActionState(in);
    EnableNavigator({actFirst, actPrior, actNext, actLast, actInsertBlank, actDelete, actEdit, actPost, actCancel}, s);
    actReport->setEnabled(s.Report);
    actExcel->setEnabled(s.Excel);
    FActionState = s;
    // The views get the state when they are made.
    if (FViewsBuilt)
        ApplyViewState(s);
    if (TfrmMain *m = MainWindow()) {
        m->SetStatusEditorMdified(false);
        m->SetStatusEncodingInfo(QString());
        const QLocale loc;
        m->SetStatusRowInfo(QStringLiteral("#") + loc.toString(SqlQuery->RecNo()) + QStringLiteral(" / ") +
                            loc.toString(SqlQuery->RecordCount()) + QStringLiteral(" rows"));
    }
}

void TfrmSqlQuery::actNavigateExecute(int ATag)
{
    RunNavigatorCommand(
        *SqlQuery, ATag,
        [this] {
            StatusMessage(QStringLiteral("Fetching records"));
            FTimeStamp = QDateTime::currentDateTime();
            FElapsed = 0;
            SqlQuery->Last();
            FElapsed = DaysSince(FTimeStamp);
            StatusMessage(FormatElapsedTime(FElapsed) + QStringLiteral(" elapsed."));
        },
        [this] { SqlQuery->Delete(); });
}

// ---- live result set ------------------------------------------------------------------------

namespace {

QString CurrentSchemaName(oda::TOraSession *ASession)
{
    QString schema = frmMain ? frmMain->CurrentSchema() : QString();
    if (schema.isEmpty() && UtilsOracleContext().CurrentSchema)
        schema = UtilsOracleContext().CurrentSchema();
    if (schema.isEmpty() && ASession)
        schema = ASession->Username().toUpper();
    return schema;
}

// The statement with the ROWID of its one table in front of its columns; empty when the
// statement is no plain query on one table.
QString AddRowIdToQuery(const QString &ASql)
{
    QList<TTableName> tables;
    try {
        if (ParseFromClauseTables(ASql, tables) != 1)
            return QString();
    } catch (const std::exception &) {
        return QString();
    }
    const QString table = tables.first().Name.trimmed();
    if (table.contains(QLatin1Char('@')) || table.contains(QLatin1Char('(')))
        return QString();
    // Without an alias the table's own name qualifies its columns, whatever owner it names.
    QString qualifier = tables.first().Alias;
    if (qualifier.isEmpty()) {
        QString owner;
        try {
            ParseUpdatingTable(table, owner, qualifier);
        } catch (const EErrorMessage &) {
            return QString();
        }
        qualifier = QuoteIdentifier(qualifier);
    }
    oda::TokenizerOptions opt;
    opt.keepComments = false;
    const std::vector<oda::Token> tokens = oda::Tokenize(ASql, opt);
    if (tokens.size() < 2 || ASql.mid(tokens[0].pos, tokens[0].len).compare(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return QString();
    static const QStringList refused = {QStringLiteral("DISTINCT"), QStringLiteral("UNIQUE"),
                                        QStringLiteral("UNION"),    QStringLiteral("INTERSECT"),
                                        QStringLiteral("MINUS"),    QStringLiteral("GROUP"),
                                        QStringLiteral("CONNECT"),  QStringLiteral("JOIN")};
    for (const oda::Token &t : tokens)
        if (t.kind == oda::TokenKind::Identifier && refused.contains(ASql.mid(t.pos, t.len).toUpper()))
            return QString();
    const oda::Token &first = tokens[1];
    QString rest = ASql.mid(first.pos);
    if (ASql.mid(first.pos, first.len) == QLatin1String("*"))
        rest = qualifier + QStringLiteral(".*") + ASql.mid(first.end());
    return ASql.left(tokens[0].end()) + QLatin1Char(' ') + qualifier + QStringLiteral(".ROWID, ") + rest;
}

} // namespace

void TfrmSqlQuery::cmbUpdatingTableChange()
{
    const QString text = cmbUpdatingTable->currentText().trimmed();
    const QSignalBlocker block(cmbKeyFields);
    cmbKeyFields->clear();
    cmbKeyFields->setCurrentText(QString());
    if (text.isEmpty())
        return;
    QString owner, name;
    try {
        ParseUpdatingTable(text, owner, name);
    } catch (const EErrorMessage &) {
        return; // reported when applied
    }
    oda::TOraSession *session = SqlQuery->Session() ? SqlQuery->Session() : CurrentOraSession();
    if (!session)
        return;
    if (owner.isEmpty())
        owner = CurrentSchemaName(session);
    QStringList columns{QString()};
    oda::TOraQuery q;
    q.SetSession(session);
    q.SetSQLText(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = :OWNER AND TABLE_NAME = "
                                ":TABLE_NAME ORDER BY COLUMN_ID"));
    q.ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
    q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(name);
    q.Open();
    for (; !q.Eof(); q.Next())
        columns << q.Fields(0)->AsString();
    q.Close();
    cmbKeyFields->addItems(columns);
    if (columns.size() > 1) {
        QStringList keys;
        bool isKey = false;
        GetKeyColumns(owner, name, keys, isKey);
        // Without a primary or unique key the rows are told apart by their ROWID: all columns
        // would match duplicate rows.
        cmbKeyFields->setCurrentText(isKey ? CommasToSemicolons(keys.join(QLatin1Char(','))) : QStringLiteral("ROWID"));
    } else {
        cmbKeyFields->setCurrentText(QString());
    }
}

void TfrmSqlQuery::ApplyUpdatingTable()
{
    const QString table = cmbUpdatingTable->currentText().trimmed();
    const QString keys = cmbKeyFields->currentText().trimmed();
    if (table.isEmpty() || keys.isEmpty()) {
        SqlQuery->SetUpdatingTable(QString());
        SqlQuery->SetKeyFields(QString());
        return;
    }
    QString owner, name;
    ParseUpdatingTable(table, owner, name);
    SqlQuery->SetUpdatingTable(owner.isEmpty() ? QuoteIdentifier(name)
                                               : QuoteIdentifier(owner) + QLatin1Char('.') + QuoteIdentifier(name));
    QStringList list;
    for (const QString &k : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << k.trimmed();
    SqlQuery->SetKeyFields(list.join(QLatin1Char(';')));
}

void TfrmSqlQuery::ApplyLiveKey()
{
    const QStringList keys = SqlQuery->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return;
    SqlQuery->RefreshFieldDefs();
    if (keys.size() == 1 && keys.first().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
        if (SqlQuery->FindField(QStringLiteral("ROWID")))
            return;
        const QString withRowId = AddRowIdToQuery(FSql);
        if (withRowId.isEmpty())
            throw EErrorMessage(QStringLiteral("The rows of this query cannot be told apart for updating: name the "
                                               "key columns of ") +
                                SqlQuery->UpdatingTable() + QLatin1Char('.'));
        FLiveSql = withRowId;
        SqlQuery->SetSQLText(FLiveSql);
        SqlQuery->Prepare();
        SqlQuery->RefreshFieldDefs();
        return;
    }
    for (const QString &k : keys)
        if (!SqlQuery->FindField(k))
            throw EErrorMessage(QStringLiteral("The key column ") + k + QStringLiteral(" is not a column of the result."));
}

void TfrmSqlQuery::btnReQueryClick()
{
    SqlQuery->Close();
    SqlQuery->Unprepare();
    SqlQuery->SetSQLText(FSql);
    FLiveSql.clear();
    FTimeStamp = QDateTime::currentDateTime();
    FElapsed = 0;
    try {
        ApplyUpdatingTable();
        SqlQuery->Prepare();
        ApplyLiveKey();
    } catch (...) {
        SqlQuery->SetUpdatingTable(QString());
        SqlQuery->SetKeyFields(QString());
        const QSignalBlocker block(cmbKeyFields);
        cmbKeyFields->setCurrentText(QString());
        throw;
    }
    AskQueryParams();
    SqlQuery->SetReadOnly(SqlQuery->KeyFields().isEmpty());
    OpenQuery();
    if (oda::TOraField *rowId = SqlQuery->FindField(QStringLiteral("ROWID")))
        rowId->SetVisible(true);
    srcSqlQueryDataChange();
}

// ---- sorting and filtering ------------------------------------------------------------------

void TfrmSqlQuery::GridSortChanged(const std::vector<vgrid::SortSpec> &ASpecs)
{
    std::vector<TResultSortKey> keys;
    for (const vgrid::SortSpec &s : ASpecs) {
        if (s.order == vgrid::SortOrder::None)
            continue;
        oda::TOraField *f = srcSqlQuery->oraField(s.field);
        if (!f)
            continue;
        keys.push_back({int(SqlQuery->FieldNames().indexOf(f->FieldName())), s.order == vgrid::SortOrder::Descending,
                        f->DataType()});
    }
    ReopenWithOrderBy(*SqlQuery, ResultOrderBy(keys), FOrderByChanging, [this] {
        FTimeStamp = QDateTime::currentDateTime();
        FElapsed = 0;
        OpenQuery();
    });
}

void TfrmSqlQuery::GridFilterChanged(const QString &AFilterText, bool AActive)
{
    ApplyFilterExpression(AActive ? ResultFilterText(AFilterText) : QString());
}

void TfrmSqlQuery::ApplyFilterExpression(const QString &AExpression)
{
    SetDataSetFilter(*SqlQuery, AExpression);
}

// ---- views ------------------------------------------------------------------------------------

void TfrmSqlQuery::pcViewChange(int AIndex)
{
    Q_UNUSED(AIndex);
    TWaitCursor cursor;
    VerticalGrid->setDataSource(nullptr);
    if (pcView->currentWidget() == tsRecordView) {
        ClearVerticalGridRows(VerticalGrid);
        VerticalGrid->setDataSource(srcSqlQuery);
        BuildVerticalGridRows(VerticalGrid, {}, [this](int, int) { ShowLobMenu(QCursor::pos()); }, {});
    } else if (pcView->currentWidget() == tsTextView) {
        QStringList lines;
        if (SqlQuery->Active()) {
            const int rec = SqlQuery->RecNo();
            DataSetToTabbedText(*SqlQuery, lines);
            if (rec > 0)
                SqlQuery->SetRecNo(rec);
        }
        TfraEditor *text = TextViewEditor();
        text->SetText(lines.join(QLatin1Char('\n')), QString(), QStringLiteral("txt"));
        text->SetModified(false);
    }
    cbInMemory->setVisible(pcView->currentWidget() == tsGridView);
    srcSqlQueryDataChange();
}

void TfrmSqlQuery::cbInMemoryClick()
{
    if (!ConfirmInMemoryMode(
            cbInMemory,
            QStringLiteral("This will enable the data grid for in-memory mode and provide enhanced grid features such "
                           "as data grouping and fast client-side filtering. It also needs the entire result set to "
                           "be fetched from the server which may take an extra amount of time and memory.")))
        return;
    TWaitCursor cursor;
    FInMemory = cbInMemory->isChecked();
    SetVerticalGridDataMode(VerticalGrid, FInMemory);
    SetTableViewDataMode(GridSqlResult, FInMemory, true);
}

void TfrmSqlQuery::ExcelExport()
{
    if (pcView->currentWidget() != tsGridView)
        throw os::Exception(QStringLiteral("Please export data from grid view"));
    if (dmGlobal())
        dmGlobal()->ExcelExport(GridSqlResult->view(), QStringLiteral("SqlQueryResult"));
}

// ---- LOB menu ---------------------------------------------------------------------------------

void TfrmSqlQuery::ShowLobMenu(const QPoint &AGlobalPos)
{
    pMenuBlob->popup(AGlobalPos);
}

oda::TOraField *TfrmSqlQuery::FocusedField() const
{
    int field = -1;
    if (pcView->currentWidget() == tsGridView)
        field = GridSqlResult->focusedField();
    else if (pcView->currentWidget() == tsRecordView)
        field = VerticalGrid->focusedField();
    return field >= 0 ? srcSqlQuery->oraField(field) : nullptr;
}

namespace {
bool IsTextLob(const oda::TOraField &f)
{
    return f.DataType() == oda::TFieldType::WideMemo || f.DataType() == oda::TFieldType::Xml;
}

void EnsureEditing(oda::TOraDataSet &ds)
{
    if (ds.State() != oda::TDataSetState::Edit && ds.State() != oda::TDataSetState::Insert)
        ds.Edit();
}
} // namespace

void TfrmSqlQuery::BlobTextEditor()
{
    oda::TOraField *f = FocusedField();
    if (!f)
        return;
    const bool xml = f->DataType() == oda::TFieldType::Xml;
    if (!f->IsBlobClass() && !xml)
        return;
    if (!dlgMemoEdit)
        CreateMemoEditDialog();
    if (xml)
        dlgMemoEdit->ShowToXMLField(f);
    else
        dlgMemoEdit->ShowToBlobField(f, false);
}

void TfrmSqlQuery::BlobShowWith()
{
    oda::TOraField *f = FocusedField();
    if (!f || (!f->IsBlobClass() && f->DataType() != oda::TFieldType::Xml))
        return;
    // A private folder of our own, removed with the frame: nobody else can read the value or
    // plant a file under the name.
    if (!FShowWithDir || !FShowWithDir->isValid())
        FShowWithDir = std::make_unique<QTemporaryDir>(GetTempPathWithDelimiter() + QStringLiteral("show-XXXXXX"));
    if (!FShowWithDir->isValid())
        throw EErrorMessage(QStringLiteral("The temporary folder cannot be created."));
    QFile::setPermissions(FShowWithDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString name = FShowWithDir->filePath(QStringLiteral("tmp_") +
                                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    if (f->DataType() == oda::TFieldType::Xml)
        name += QStringLiteral(".xml");
    for (int n = 1; QFile::exists(name); ++n)
        name = FShowWithDir->filePath(QStringLiteral("tmp_%1_%2%3")
                                          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
                                          .arg(n)
                                          .arg(f->DataType() == oda::TFieldType::Xml ? QStringLiteral(".xml") : QString()));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EErrorMessage(QStringLiteral("Cannot create the file ") + name);
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = f->IsBlobClass() && !f->IsMemo() && f->DataType() != oda::TFieldType::Xml
                                 ? f->AsBytes()
                                 : f->AsString().toUtf8();
    if (file.write(bytes) != bytes.size())
        throw EErrorMessage(QStringLiteral("Cannot write the file ") + name);
    file.close();
    FLastShowWithFile = name;
    OpenWith(name);
}

void TfrmSqlQuery::BlobLoadFromFile(const QString &AFileName)
{
    oda::TOraField *f = FocusedField();
    if (!f)
        return;
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EErrorMessage(QStringLiteral("Cannot open the file ") + AFileName);
    const QByteArray bytes = file.readAll();
    EnsureEditing(*SqlQuery);
    if (IsTextLob(*f) || f->IsMemo())
        f->SetAsString(QString::fromUtf8(bytes));
    else
        f->SetAsBytes(bytes);
}

void TfrmSqlQuery::BlobSaveToFile(const QString &AFileName)
{
    oda::TOraField *f = FocusedField();
    if (!f)
        return;
    const QByteArray bytes = (IsTextLob(*f) || f->IsMemo()) ? f->AsString().toUtf8() : f->AsBytes();
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EErrorMessage(QStringLiteral("Cannot write the file ") + AFileName);
}

void TfrmSqlQuery::BlobSetNull()
{
    oda::TOraField *f = FocusedField();
    if (!f)
        return;
    EnsureEditing(*SqlQuery);
    f->Clear();
}

// ---- describe ---------------------------------------------------------------------------------

namespace {
const char *kSqlTypeExpr =
    "DATA_TYPE || DECODE( DATA_TYPE, 'NUMBER', DECODE( DATA_PRECISION, NULL, NULL, ' (' || DATA_PRECISION || "
    "DECODE( DATA_SCALE, NULL, NULL, ',' || DATA_SCALE) || ')'), 'VARCHAR2',  ' (' || DATA_LENGTH || ')', 'CHAR',  "
    "' (' || DATA_LENGTH || ')', NULL) SQL_TYPE";
}

void TfrmSqlQuery::ShowToDescribe(const TOracleObjectDesc &AObjectDesc)
{
    EnsureViews();
    if (MainWindow())
        MainWindow()->ShowSqlQueryWindow(true);
    QString link;
    if (!AObjectDesc.DbLink.isEmpty()) {
        for (const QString &part : AObjectDesc.DbLink.split(QLatin1Char('.')))
            if (!IsIdentifierText(part))
                throw EErrorMessage(QStringLiteral("Invalid database link name: ") + AObjectDesc.DbLink);
        link = QLatin1Char('@') + AObjectDesc.DbLink;
    }
    FShowToDescribe = true;
    FUserRange = 0;
    FSyntaxMemo = nullptr;
    VerticalGrid->setDataSource(nullptr);
    FOrderByChanging = false;
    StyleFrame();
    plUpdating->hide();
    FillUpdatingTables();
    TWaitCursor cursor;
    if (SqlQuery->Active())
        SqlQuery->Close();
    SqlQuery->SetSession(CurrentOraSession());
    SqlQuery->SetFetchRows(ReadIntegerParFromReg(kShared, kDataContents, QStringLiteral("ArrayFetchSize"), 70));
    SqlQuery->SetOrderBy(QString());
    SqlQuery->SetFiltered(false);
    SqlQuery->SetFilter(QString());
    // Described rows are never written anywhere.
    SqlQuery->SetUpdatingTable(QString());
    SqlQuery->SetKeyFields(QString());
    SqlQuery->SetReadOnly(true);
    SqlQuery->SetSQLText(QString());
    const QString type = AObjectDesc.ObjectType.toUpper();
    QString sql;
    bool sub = false;
    if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW")) {
        QString dataLength = QStringLiteral("DATA_LENGTH"), nDataLength = QStringLiteral("DATA_LENGTH");
        if (IsOra9() && link.isEmpty()) {
            try {
                const QString semantics = GetNlsLengthSemantics(true).left(1).toUpper();
                dataLength = QStringLiteral("DECODE( CHAR_USED, 'B', DATA_LENGTH, CHAR_LENGTH) || DECODE( CHAR_USED, '") +
                             semantics + QStringLiteral("', '', decode(CHAR_USED,'B', ' BYTE', ' CHAR'))");
                nDataLength = QStringLiteral("CHAR_LENGTH");
            } catch (const std::exception &) {
                dataLength = nDataLength = QStringLiteral("CHAR_LENGTH");
            }
        }
        sql = QStringLiteral("SELECT * FROM (\n"
                             "SELECT c.COLUMN_ID \"#\", c.COLUMN_NAME \"Column Name\",\n"
                             "DECODE( NULLABLE, 'N', 'NOT NULL', NULL) \"Nullable\",\n"
                             "SUBSTR(c.DATA_TYPE || DECODE( c.DATA_TYPE,\n"
                             "  'NUMBER', DECODE( c.DATA_PRECISION, NULL, NULL, ' (' || c.DATA_PRECISION || "
                             "DECODE( c.DATA_SCALE, NULL, NULL, ',' || c.DATA_SCALE) || ')'),\n"
                             "  'VARCHAR2', ' (' || %1 || ')', 'CHAR', ' (' || %1 || ')',\n"
                             "  'NVARCHAR2', ' (' || %2 || ')', 'NCHAR', ' (' || %2 || ')',\n"
                             "  'RAW', ' (' || c.DATA_LENGTH || ')', NULL), 1, 30) \"SQL Type\",\n"
                             "c.DATA_DEFAULT \"Default\", cc.COMMENTS \"Comments\"\n"
                             "FROM SYS.ALL_TAB_COLUMNS%3 c, SYS.ALL_COL_COMMENTS%3 cc\n"
                             "WHERE c.OWNER = :OWNER AND c.TABLE_NAME = :NAME\n"
                             "AND cc.OWNER = c.OWNER AND cc.TABLE_NAME = c.TABLE_NAME\n"
                             "AND c.COLUMN_NAME = cc.COLUMN_NAME\n"
                             ")\nORDER BY 1")
                  .arg(QString(dataLength).replace(QStringLiteral("DATA_LENGTH"), QStringLiteral("c.DATA_LENGTH"))
                           .replace(QStringLiteral("CHAR_LENGTH"), QStringLiteral("c.CHAR_LENGTH"))
                           .replace(QStringLiteral("CHAR_USED"), QStringLiteral("c.CHAR_USED")),
                       QStringLiteral("c.") + nDataLength, link);
    } else if (type == QLatin1String("PACKAGE") && !AObjectDesc.SubObjectName.isEmpty()) {
        sql = QStringLiteral("SELECT DISTINCT SEQUENCE, OVERLOAD, POSITION, ARGUMENT_NAME, IN_OUT, ") +
              QString::fromLatin1(kSqlTypeExpr) + QStringLiteral("\nFROM SYS.ALL_ARGUMENTS") + link +
              QStringLiteral("\nWHERE OWNER = :OWNER AND PACKAGE_NAME = :NAME AND OBJECT_NAME = :SUB\nORDER BY 1, 2, 3");
        sub = true;
    } else if (type == QLatin1String("PACKAGE")) {
        sql = QStringLiteral("SELECT DISTINCT OBJECT_NAME FROM SYS.ALL_ARGUMENTS") + link +
              QStringLiteral("\nWHERE OWNER = :OWNER AND PACKAGE_NAME = :NAME\nORDER BY 1");
    } else if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION")) {
        sql = QStringLiteral("SELECT DISTINCT POSITION, ARGUMENT_NAME, IN_OUT, ") + QString::fromLatin1(kSqlTypeExpr) +
              QStringLiteral("\nFROM SYS.ALL_ARGUMENTS") + link +
              QStringLiteral("\nWHERE OWNER = :OWNER AND PACKAGE_NAME IS NULL AND OBJECT_NAME = :NAME\nORDER BY 1");
    } else {
        throw EErrorMessage(QStringLiteral("No description available for ") + AObjectDesc.FullObjectName);
    }
    SqlQuery->SetSQLText(sql);
    SqlQuery->ParamByName(QStringLiteral("OWNER"))->SetAsString(AObjectDesc.ObjectOwner);
    SqlQuery->ParamByName(QStringLiteral("NAME"))->SetAsString(AObjectDesc.ObjectName);
    if (sub)
        SqlQuery->ParamByName(QStringLiteral("SUB"))->SetAsString(AObjectDesc.SubObjectName);
    FTimeStamp = QDateTime::currentDateTime();
    FElapsed = 0;
    SqlQuery->Prepare();
    FShowRowsProcessed = false;
    if (SqlQuery->Session())
        SqlQuery->Session()->SetNumberAsString(
            ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("LongNumbersAsString"), false));
    OpenQuery();
    if (SqlQuery->LastError())
        throw *SqlQuery->LastError();
    if (SqlQuery->IsEmpty()) {
        SqlQuery->Close();
        throw EErrorMessage(AObjectDesc.ObjectName + QStringLiteral(" not found in Schema ") + AObjectDesc.ObjectOwner);
    }
    show();
    srcSqlQueryDataChange();
}

// ---- creation ---------------------------------------------------------------------------------

void CreateSqlQueryFrame()
{
    if (frmSqlQuery || !frmMain)
        return;
    QDockWidget *dock = frmMain->DockPanelSqlQuery();
    frmSqlQuery = new TfrmSqlQuery(dock);
    dock->setWidget(frmSqlQuery);
}

// ---- hover hints -------------------------------------------------------------------------------

namespace {

constexpr int kHitCell = 107;
constexpr int kHitHeader = 202;
constexpr int kHitIndicator = 209;

} // namespace

void TfrmSqlQuery::BuildHints()
{
    const THintTimers timers = MakeHintTimers(this, [this] { TimerShowHintTimer(); }, [this] { TimerHideHintTimer(); });
    TimerShowHint = timers.Show;
    TimerHideHint = timers.Hide;
    cxHintStyleController = new vgrid::HintWindow(this, 13, 11);
    cxHintStyleController->setObjectName(QStringLiteral("cxHintStyleController"));

    // The frame's hints stand in for the grids' own tooltips.
    if (!FOwnGridHints)
        UseFrameHints(GridSqlResult, VerticalGrid);
    WatchForHints(this, GridSqlResult, VerticalGrid, this, FHintWatched);
    pcView->tabBar()->setMouseTracking(true);
}

bool TfrmSqlQuery::HintsWanted() const
{
    return ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("ShowLookupTooltips"), true)
           && !ShellServices().IsRemoteSession();
}

void TfrmSqlQuery::HintHideAndStop()
{
    HideHintAndStopTimers(TimerShowHint, TimerHideHint, cxHintStyleController, false);
}

void TfrmSqlQuery::HintClear() { cxHintStyleController->Clear(); }

bool TfrmSqlQuery::FieldTableColumn(int AField, QString &AOwner, QString &ATable, QString &AColumn) const
{
    const oda::TOraField *f = srcSqlQuery ? srcSqlQuery->oraField(AField) : nullptr;
    if (!f)
        return false;
    const QString origin = f->Origin();
    if (origin.isEmpty() || origin == f->FieldName() || !SplitQualifiedName(origin, AOwner, ATable, AColumn))
        return false;
    if (AOwner.isEmpty())
        AOwner = MainWindow() ? MainWindow()->CurrentSchema() : QString();
    return !ATable.isEmpty();
}

bool TfrmSqlQuery::FieldIsForeignKey(int AField) const
{
    const oda::TOraField *f = srcSqlQuery ? srcSqlQuery->oraField(AField) : nullptr;
    return f && (f->Tag() & vgrid::flForeignKey);
}

void TfrmSqlQuery::MarkForeignKey(int AField)
{
    oda::TOraField *f = srcSqlQuery ? srcSqlQuery->oraField(AField) : nullptr;
    QString owner, table, column;
    if (!f || (f->Tag() & vgrid::flForeignKey) || FFkChecked.contains(AField)
        || !FieldTableColumn(AField, owner, table, column))
        return;
    TfrmMain *m = MainWindow();
    // The first read of a table's keys is the one statement arming may run; never while the
    // session is busy.
    if (!m || !m->DictCache || !LookupCanRunNow())
        return;
    // Each field is tested once per result, so that a table the dictionary cannot describe is
    // not asked again on every mouse move.
    FFkChecked.insert(AField);
    try {
        TTableCache *t = m->DictCache->OpenTable(owner, table, crmReadAsIs);
        if (t->FKeyCols().Contains(f->FieldName()))
            f->SetTag(f->Tag() | vgrid::flForeignKey);
    } catch (const oda::EOraError &) {
        // A table the dictionary cannot describe has no lookups; the mouse must not raise errors.
    }
}

void TfrmSqlQuery::ArmHint(int ACode, int ARecordIndex, int AItemIndex, const std::optional<vgrid::GridHit> &AHit)
{
    ArmHintTarget(FHint, ACode, ARecordIndex, AItemIndex, AHit, TimerShowHint, TimerHideHint, cxHintStyleController);
}

void TfrmSqlQuery::GridSqlResultDBTableViewTopMouseMove(const vgrid::GridHit &AHit)
{
    if (!HintsWanted() || !SqlQuery->Active())
        return;
    const vgrid::GridHit &hit = AHit;
    const bool hasField = hit.column >= 0 && hit.column < srcSqlQuery->fieldCount();
    if (hit.zone == vgrid::HitZone::Cell && hit.sourceRow >= 0) {
        if (hasField)
            MarkForeignKey(hit.column);
        if (hasField && FieldIsForeignKey(hit.column) && !srcSqlQuery->isNull(hit.sourceRow, hit.column)) {
            if (FHint.Displayed && FHint.Code == kHitCell && FHint.ItemIndex == hit.column
                && FHint.RecordIndex == hit.sourceRow)
                return;
            ArmHint(kHitCell, hit.sourceRow, hit.column, hit);
            return;
        }
    } else if (hit.zone == vgrid::HitZone::Header && hasField) {
        if (FHint.Displayed && FHint.Code == kHitHeader && FHint.ItemIndex == hit.column)
            return;
        ArmHint(kHitHeader, -1, hit.column, hit);
        return;
    } else if (hit.zone == vgrid::HitZone::RowIndicator && hit.sourceRow >= 0) {
        if (FHint.Displayed && FHint.Code == kHitIndicator && FHint.ItemIndex < 0 && FHint.RecordIndex == hit.sourceRow)
            return;
        ArmHint(kHitIndicator, hit.sourceRow, -1, hit);
        return;
    }
    DropHintTarget(FHint, TimerShowHint, TimerHideHint, cxHintStyleController);
}

void TfrmSqlQuery::GridSqlResultDBTableViewTopMouseLeave()
{
    if (!HintsWanted())
        return;
    // A hint that shows stays for its time; one that is pending never comes.
    TimerShowHint->stop();
    if (cxHintStyleController->isVisible())
        TimerHideHint->start();
    FHint.Displayed = false;
}

void TfrmSqlQuery::VerticalGridMouseMove(const QPoint &AViewportPos)
{
    if (!HintsWanted() || !SqlQuery->Active())
        return;
    const QModelIndex idx = VerticalGrid->indexAt(AViewportPos);
    const int recordRow = idx.isValid() ? VerticalGrid->recordModel()->rowAt(idx) : -1;
    const auto &rows = VerticalGrid->recordModel()->rows();
    const int field = recordRow >= 0 && recordRow < int(rows.size()) ? rows[size_t(recordRow)].field : -1;
    if (field >= 0 && field < srcSqlQuery->fieldCount()) {
        const bool caption = idx.column() % 2 == 0;
        if (caption) {
            if (!(FHint.Displayed && FHint.Code == kHitHeader && FHint.ItemIndex == recordRow && !FHint.GridHit)) {
                ArmHint(kHitHeader, -1, recordRow, std::nullopt);
                FHintVGridPos = AViewportPos;
            }
            return;
        }
        if (FHint.Displayed && FHint.Code == kHitCell && FHint.ItemIndex == recordRow && !FHint.GridHit)
            return;
        MarkForeignKey(field);
        if (FieldIsForeignKey(field)) {
            ArmHint(kHitCell, -1, recordRow, std::nullopt);
            FHintVGridPos = AViewportPos;
            return;
        }
    }
    DropHintTarget(FHint, TimerShowHint, TimerHideHint, cxHintStyleController);
}

void TfrmSqlQuery::VerticalGridMouseLeave()
{
    if (!HintsWanted())
        return;
    HintHideAndStop();
    HintClear();
    FHint.Displayed = false;
}

void TfrmSqlQuery::FormMouseLeave() { TimerHideHintTimer(); }

void TfrmSqlQuery::pcViewMouseMove() { TimerHideHintTimer(); }

void TfrmSqlQuery::ShowHintAt(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos)
{
    cxHintStyleController->ShowHint(ACaption, AText, AGlobalPos, GridSqlResult->width() - 10);
}

void TfrmSqlQuery::ShowLookupHint(int AField, const QPoint &AGlobalPos, bool ARecordView)
{
    QString owner, table, column;
    if (!FieldTableColumn(AField, owner, table, column))
        return;
    const TLookupHint h = LookupHint(owner, table, srcSqlQuery->field(AField).name, *srcSqlQuery, FHint.RecordIndex,
                                     ARecordView ? VerticalGrid.get() : nullptr, [this](const QString &AOwner) {
                                         return MainWindow() ? MainWindow()->SchemaPrefix(AOwner) : QString();
                                     });
    ShowHintAt(h.Caption, h.Text, AGlobalPos);
}

void TfrmSqlQuery::ShowCommentHint(int AField, const QPoint &AGlobalPos)
{
    QString owner, table, column;
    if (!FieldTableColumn(AField, owner, table, column) || !LookupCanRunNow())
        return;
    QString comment;
    if (!GetColumnComment(owner, table, column, comment) && ResolveSynonym(owner, table))
        GetColumnComment(owner, table, column, comment);
    QString dataType;
    if (TfrmMain *m = MainWindow(); m && m->DictCache)
        if (TFieldCache *fc = m->DictCache->OpenTable(owner, table, crmReadAsIs)->GetFieldCache(column))
            dataType = fc->DataType.toLower();
    ShowHintAt(srcSqlQuery->oraField(AField)->Origin() + QStringLiteral("  ") + dataType, comment, AGlobalPos);
}

void TfrmSqlQuery::TimerShowHintTimer()
{
    TimerShowHint->stop();
    if (!SqlQuery->Active() || !srcSqlQuery->isOpen())
        return;
    const bool withNames = ReadBoolParFromReg(kShared, kDataContents, QStringLiteral("ShowColumnNamesInToolTips"), true);
    auto done = [this] {
        FHint.Displayed = true;
        TimerHideHint->start();
    };
    if (FHint.GridHit) {
        const vgrid::GridHit &hit = *FHint.GridHit;
        if (hit.column >= srcSqlQuery->fieldCount())
            return;
        if (FHint.Code == kHitCell) {
            const QModelIndex idx = GridSqlResult->model()->index(hit.row, hit.column);
            const QRect r = GridSqlResult->view()->visualRect(idx);
            ShowLookupHint(hit.column, GridSqlResult->view()->viewport()->mapToGlobal(r.bottomLeft()), false);
            done();
        } else if (FHint.Code == kHitHeader) {
            const int x = GridSqlResult->header()->sectionViewportPosition(hit.column);
            ShowCommentHint(hit.column, GridSqlResult->header()->viewport()->mapToGlobal(
                                            QPoint(x, GridSqlResult->header()->height())));
            done();
        } else if (FHint.Code == kHitIndicator) {
            if (FHint.RecordIndex < 0 || FHint.RecordIndex >= srcSqlQuery->rowCount())
                return;
            const int y = GridSqlResult->view()->rowViewportPosition(hit.row);
            ShowHintAt(QStringLiteral("Instant record view"),
                       InstantRecordViewText(*srcSqlQuery, FHint.RecordIndex, withNames),
                       GridSqlResult->view()->viewport()->mapToGlobal(QPoint(0, y + GridSqlResult->view()->rowHeight(hit.row))));
            done();
        }
        return;
    }
    // The record view: what lies under the position the mouse rested on.
    QModelIndex idx;
    const int field = RecordViewFieldAt(VerticalGrid, FHintVGridPos, idx);
    if (field < 0)
        return;
    const QPoint global = VerticalGrid->viewport()->mapToGlobal(FHintVGridPos);
    if (idx.column() % 2 == 0)
        ShowCommentHint(field, global);
    else
        ShowLookupHint(field, global, true);
    done();
}

void TfrmSqlQuery::TimerHideHintTimer()
{
    cxHintStyleController->HideHint();
    TimerHideHint->stop();
    HintClear();
    FHint.Displayed = false;
    FHint.Code = 0;
}

void TfrmSqlQuery::actReportExecute()
{
    QString title = QStringLiteral("SQL Query Result");
    QList<TTableName> tables;
    try {
        if (ParseFromClauseTables(FSql, tables) > 0) {
            QStringList names;
            for (const TTableName &t : tables)
                names << t.Name;
            title = names.join(QStringLiteral(", "));
        }
    } catch (const std::exception &) {
        // More tables than a title holds: the plain title.
    }
    EnsureDlgGridReport()->ShowToDataset(srcSqlQuery, 1, title);
}
