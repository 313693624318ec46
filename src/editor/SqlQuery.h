// The result frame: runs the statement the editor hands it and shows a query's rows in a grid,
// a record view and a text view, or reports the rows processed; describes tables, views,
// packages and routines; turns a query into a live (editable) result set on request.
#pragma once
#include "grids/GridFrame.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFilter.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraQuery.h"
#include "shell/base/DeferredWidget.h"
#include "shell/base/UtilsBasics.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QShowEvent;
class TdlgBreakExec;
class TfraEditor;
class TfrmSqlQuery;
class TSyntaxMemo;

namespace vgrid {
class HintWindow;
class OdaGridSource;
}

// ---- rules of the frame that need no widgets ------------------------------------------------

// "No Rows processed. ", "1 Row processed. ", "7 Rows processed. "; empty for a negative count.
QString RowsProcessedText(qint64 ARows);
// Display width in characters of a result field of this type and described length.
int ResultFieldDisplayWidth(oda::TFieldType AType, int ALength);
// The table a query's rows would be written to: the first FROM table upper-cased, empty for a
// database link, an inline view or no table.
QString GuessUpdatingTable(const QString &ASql);
// Splits a typed updating table "[owner.]name" into its parts (quoted names keep their case,
// others are upper-cased); raises EErrorMessage for anything else.
void ParseUpdatingTable(const QString &AText, QString &AOwner, QString &AName);
// The ORDER BY list for sorted result columns: positions (1-based), " DESC" when descending.
// Raises for BLOB-class and RAW fields, which only the in-memory mode can sort.
struct TResultSortKey
{
    int Position = 0; // 0-based field position in the result
    bool Descending = false;
    oda::TFieldType Type = oda::TFieldType::String;
};
QString ResultOrderBy(const std::vector<TResultSortKey> &AKeys);
// The grid's filter text as the data set's client filter: "'''" becomes "'", "%" becomes "*".
QString ResultFilterText(const QString &AText);
// The grid's filter as a client filter of the data set (conditions joined by AND).
QString ResultFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria);
// Whether a field's column can be sorted by the server (LOB, RAW, XML and object fields cannot).
bool ResultFieldServerSortable(oda::TFieldType AType);

// Enabled state of the navigation and edit actions for one state of the result.
struct TResultActionInput
{
    bool Open = false;
    bool Bof = true;
    bool Eof = true;
    bool Editing = false;
    bool RecordPage = true; // "Grid View" or "Record View" active
    bool GridPage = true;
    bool Modifiable = false;
};
struct TResultActionState
{
    bool First = false, Prior = false, Next = false, Last = false;
    bool Insert = false, Delete = false, Edit = false, Post = false, Cancel = false;
    bool FilterRow = false, Report = false, Excel = false;
};
TResultActionState ResultActionState(const TResultActionInput &AIn);

// ---- the frame -------------------------------------------------------------------------------

// One of the frame's widgets. They are made together when first needed (the frame waits hidden
// on the main window from the start).
template <class T>
using TFrameView = TDeferredWidget<T, TfrmSqlQuery>;

class TfrmSqlQuery : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSqlQuery(QWidget *AParent = nullptr);
    ~TfrmSqlQuery() override;

    // Runs one statement. On failure AErrorOffset is the server's parse position (0 when none,
    // at most the text's length) and the exception propagates; AErrorEolLength is always 0.
    // AUserRange is the id of the statement's execution mark in ASyntaxMemo (0: none).
    void ShowToSql(const QString &ASql, int &AErrorOffset, int &AErrorEolLength, int AUserRange,
                   TSyntaxMemo *ASyntaxMemo);
    // Shows the columns of a table or view, the members of a package, or a routine's arguments.
    void ShowToDescribe(const TOracleObjectDesc &AObjectDesc);

    void AskQueryParams();
    void AskQueryMacros();
    void FillUpdatingTables();
    void ApplyUpdatingTable();
    void ShowRowsProcessed();
    // "Apply && request live result set".
    void btnReQueryClick();
    void cmbUpdatingTableChange();
    void actNavigateExecute(int ATag);
    // The sorting of the grid view changed (grid mode): the server sorts in a re-query.
    void GridSortChanged(const std::vector<vgrid::SortSpec> &ASpecs);
    // The grid view's filter changed: it becomes the query's client filter.
    void GridFilterChanged(const QString &AFilterText, bool AActive);
    // The grid's filter (in grid mode) as the query's client filter; empty switches it off.
    void ApplyFilterExpression(const QString &AExpression);
    void ExcelExport();
    // "Report ...": the grid report dialog on the rows, titled by the query's tables.
    void actReportExecute();
    void pcViewChange(int AIndex);
    void cbInMemoryClick();
    // The LOB menu's commands on the focused field.
    void BlobTextEditor();
    void BlobShowWith();
    void BlobLoadFromFile(const QString &AFileName);
    void BlobSaveToFile(const QString &AFileName);
    void BlobSetNull();

    oda::TSmartQuery *SqlQuery = nullptr;
    vgrid::OdaGridSource *srcSqlQuery = nullptr;
    TFrameView<QWidget> plUpdating{this};
    TFrameView<QToolButton> btnFirst{this}, btnPrior{this}, btnNext{this}, btnLast{this}, btnIsnert{this},
        btnDelete{this}, btnEdit{this}, btnPost{this}, btnCancel{this}, btnReport{this}, btnExcel{this};
    TFrameView<QComboBox> cmbUpdatingTable{this};
    TFrameView<QComboBox> cmbKeyFields{this};
    TFrameView<QPushButton> btnReQuery{this};
    TFrameView<QTabWidget> pcView{this};
    TFrameView<QWidget> tsGridView{this}, tsRecordView{this}, tsTextView{this};
    TFrameView<vgrid::DataGrid> GridSqlResult{this};
    TFrameView<vgrid::RecordView> VerticalGrid{this};
    TfraEditor *fraEditorTextView = nullptr; // made when the text view is first shown
    TfraEditor *TextViewEditor();
    TFrameView<QCheckBox> cbInMemory{this};
    QAction *actFirst = nullptr, *actPrior = nullptr, *actNext = nullptr, *actLast = nullptr,
            *actInsertBlank = nullptr, *actDelete = nullptr, *actEdit = nullptr, *actPost = nullptr,
            *actCancel = nullptr, *actReport = nullptr, *actExcel = nullptr;
    TFrameView<QMenu> pMenuResultset{this};
    TFrameView<QMenu> pMenuBlob{this};

    // Makes the widgets above (the actions, the query and its source exist from the start).
    void EnsureViews()
    {
        if (!FViewsBuilt)
            BuildViews();
    }
    void EnsureWidgets() { EnsureViews(); }
    bool ViewsBuilt() const { return FViewsBuilt; }

    // Hover hints: the referenced row of a foreign-key cell, a column's origin, type and comment,
    // the instant view of a record. Shown after the mouse rests on a new target, hidden later.
    TFrameView<QTimer> TimerShowHint{this};
    TFrameView<QTimer> TimerHideHint{this};
    TFrameView<vgrid::HintWindow> cxHintStyleController{this};
    // Positions are in VerticalGrid's viewport coordinates.
    void GridSqlResultDBTableViewTopMouseMove(const vgrid::GridHit &AHit);
    void GridSqlResultDBTableViewTopMouseLeave();
    void VerticalGridMouseMove(const QPoint &AViewportPos);
    void VerticalGridMouseLeave();
    void FormMouseLeave();
    void pcViewMouseMove();
    void TimerShowHintTimer();
    void TimerHideHintTimer();

    bool ShowsDescription() const { return FShowToDescribe; }
    // The last open ran on the data-access worker (with the running-query dialog).
    bool LastRunNonBlocking() const { return FLastRunNonBlocking; }
    double Elapsed() const { return FElapsed; }
    // The file "Show with ..." wrote last (inside the private temporary folder).
    QString LastShowWithFile() const { return FLastShowWithFile; }
    // Asks for the file of "Load from file ..." and "Save to file ..."; false when cancelled.
    std::function<bool(bool ASave, QString &AFileName)> AskFileName;
    // Lets the desktop choose the program for a file "Show with ..." wrote.
    std::function<void(const QString &AFileName)> OpenWith;

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void BuildViews();
    void BuildControls();
    void BuildActions();
    void StyleFrame();
    void SqlQueryBeforeOpen();
    void SqlQueryAfterOpen();
    void SqlQueryAfterExecute(bool ASuccess);
    void srcSqlQueryDataChange();
    void RebuildColumns();
    // Opens the query and raises what its open handlers met.
    void OpenQuery();
    void WaitForNonBlocking();
    void SetNonBlockingFromSettings();
    void ShowLobMenu(const QPoint &AGlobalPos);
    oda::TOraField *FocusedField() const;
    bool RecordPageActive() const;
    bool GridPageActive() const;
    // The navigation and edit state that is not the actions' own: the report and export
    // buttons, the grid's filter row and editing.
    void ApplyViewState(const TResultActionState &AState);
    void ApplyLiveKey();
    void MarkExecError();
    QString RowsProcessedStatus() const;
    void CommitRollbackChanged();
    void ShowTransactionEnd(const QString &AText);
    void AddToHistory(const QStringList &ALines);
    void BuildHints();
    bool HintsWanted() const;
    void HintHideAndStop();
    void HintClear();
    // The table column behind a result field: its origin split, the owner defaulting to the
    // current schema; false for expressions.
    bool FieldTableColumn(int AField, QString &AOwner, QString &ATable, QString &AColumn) const;
    // Gives the field the foreign-key flag when its name is a foreign-key column of its table.
    void MarkForeignKey(int AField);
    bool FieldIsForeignKey(int AField) const;
    void ArmHint(int ACode, int ARecordIndex, int AItemIndex, const std::optional<vgrid::GridHit> &AHit);
    void ShowLookupHint(int AField, const QPoint &AGlobalPos, bool ARecordView);
    void ShowCommentHint(int AField, const QPoint &AGlobalPos);
    void ShowHintAt(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos);

    QDateTime FTimeStamp;
    double FElapsed = 0; // days
    bool FShowRowsProcessed = false;
    bool FOrderByChanging = false;
    bool FShowToDescribe = false;
    bool FOpening = false;
    qint64 FLastRowsAffected = -1;
    int FUserRange = 0;
    QPointer<TSyntaxMemo> FSyntaxMemo;
    QPointer<TdlgBreakExec> FdlgBreakExec;
    std::exception_ptr FPendingError;
    QString FSql;             // the statement as handed in
    QString FLiveSql;         // the statement as run for a live result set without a key
    bool FInMemory = false;
    bool FLastRunNonBlocking = false;
    QString FLastShowWithFile;
    std::unique_ptr<class QTemporaryDir> FShowWithDir;
    THintTarget FHint;
    QPoint FHintVGridPos; // the record view's position at the target
    std::vector<QPointer<QWidget>> FHintWatched;
    QSet<int> FFkChecked; // fields of the result already tested for a foreign key
    bool FViewsBuilt = false;
    bool FOwnGridHints = true; // the grids' own tooltips, as the settings were at start
    TResultActionState FActionState; // as last given to the actions
};


// The one result frame; created by CreateSqlQueryFrame, cleared when the program ends.
extern QPointer<TfrmSqlQuery> frmSqlQuery;
// Creates the frame on the main window's result panel when it does not exist yet.
void CreateSqlQueryFrame();
