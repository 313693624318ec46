// The table grid frame: the rows of one table or view in a grid, a record view and a text view,
// with the exact SELECT for the table, the write-back decision, field flags and widths, column
// layouts kept per table, the server sort, the client filter and the context menu.
#pragma once
#include "grids/GridFrame.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFilter.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraQuery.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QTabWidget;
class QTimer;
class IEditorFrame;
class TTableCache;
class TFKeyInfo;
class TfrmAnyMdiChild;

namespace vgrid {
class HintWindow;
class OdaGridSource;
}

// The flag word of every field of a table grid is vgrid::FieldFlag; tag / 4096 is the field's
// position in the SELECT list at the open.
inline int FieldTagPosition(int ATag) { return ATag / 4096; }
inline int FieldTagWithPosition(int ATag, int APosition) { return ATag % 4096 + APosition * 4096; }

// ---- rules of the frame that need no widgets ------------------------------------------------

// What the SELECT of a table is built from.
struct TTableSelectInput
{
    QString Owner, Table;
    QString SelectList;      // the dictionary's quoted column list
    bool IsTable = true;
    bool IsExternal = false; // an external table: no ROWID
    bool Ora10 = true;       // ORA_ROWSCN exists
    QString StoredOrderBy;   // given by the caller (a workset); wins over everything
    QString OldOrderBy;      // the order kept from the last open of the same table
    bool HasKey = false;
    bool OrderByPk = false;
    bool IsPartitioned = false;
    QStringList KeyFields;
};
// The statement lines; the last line is "ORDER BY ..." or empty.
QStringList BuildTableSelect(const TTableSelectInput &AIn);
// The data set's key fields: the key columns joined by ";", nothing for an external table
// without key, else "ROWID".
QString TableKeyFieldsText(bool AHasKey, bool AIsExternal, const QStringList &AKeyFields);
// Display width in characters of a field of a table grid.
int TableFieldDisplayWidth(const oda::TOraField &AField);
int TableFieldDisplayWidth(oda::TFieldType AType, int ALength, const QString &AFieldName);
// The column caption for the setting "Header Height": from 2 on, "_" becomes a blank.
QString TableColumnCaption(const QString &ALabel, int AHeaderHeight);
// Whether the server may order by a field of this type (LOB, RAW, XML and objects cannot).
bool TableFieldServerSortable(oda::TFieldType AType);
// An ORDER BY that came from outside (a workset): rebuilt from the known column names, each
// quoted, with DESC where asked. Anything else raises EErrorMessage.
QString SafeOrderByFromText(const QString &AText, const QStringList &AColumns);
// A server-side filter as one parenthesised expression on lines of its own; empty stays empty.
// Raises EErrorMessage for text that would end the expression early (unbalanced parentheses,
// a statement end).
QString TableFilterCondition(const QString &AText);
// The grid's structured filter as the data set's client filter; wildcards are translated
// only inside LIKE conditions ("%" to "*").
QString TableGridFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria);

// Enabled state of the navigation and edit actions.
struct TSmartGridActionInput
{
    bool Open = false, Bof = true, Eof = true, Editing = false, Empty = true;
    bool GridPage = true, RecordPage = false, Modifiable = false;
};
struct TSmartGridActionState
{
    bool First = false, Prior = false, Next = false, Last = false;
    bool Insert = false, Delete = false, Edit = false, Post = false, Cancel = false;
    bool FilterRow = false, Excel = false, Report = false, ColOrder = false, Print = false;
};
TSmartGridActionState SmartGridActionState(const TSmartGridActionInput &AIn);

// ---- the frame -------------------------------------------------------------------------------

class TfraDbSmartGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TfraDbSmartGrid(QWidget *AParent = nullptr);
    ~TfraDbSmartGrid() override;

    // Opens the table; raises "<owner>.<table> does not exist." when the dictionary knows no
    // column of it. A non-empty AStoredOrderBy must name known columns only.
    void OpenTable(const QString &ATableOwner, const QString &ATableName, bool AIsTable, bool AIsPartitioned,
                   bool AOrderByPk, const QStringList &AMasterColumns, const QStringList &ADetailColumns,
                   const QString &AFilterText, const QString &AStoredOrderBy);

    const QString &TableOwner() const { return FTableOwner; }
    const QString &TableName() const { return FTableName; }
    bool IsTable() const { return FIsTable; }
    TTableCache *TableCache() const { return FTableCache; }
    bool HasInsteadOfTriggers() const { return FHasInsteadOfTriggers; }
    bool Refreshing() const { return FRefreshing; }
    void SetRefreshing(bool AOn) { FRefreshing = AOn; }
    // The grid filter kept while the data set is closed.
    const QByteArray &SavedFilterStream() const { return FSavedFilterStream; }
    bool SettingsRestored() const { return FSettingsRestored; }
    // Columns of a view that cannot be updated.
    const QStringList &ReadOnlyFieldNames() const { return FReadOnlyFieldNames; }
    const QStringList &KeyFieldNames() const { return FKeyFieldNames; }

    QMenu *GetContextMenu() const;
    // Asks the owning child window for the "Data Content" toolbar of the context menu.
    void MakeButtons(TfrmAnyMdiChild *AOwner);
    // Action states; hosts that replace the data-change notification call it first.
    void srcContentsDataChange();
    // Posts a row being edited or inserted after asking "Post changes?"; false for Cancel.
    // A refused post raises and keeps the typed values.
    bool PostOrAskPending();
    // Posts a row being edited or inserted without asking (closing, leaving the table).
    void PostPending();
    // Re-reads the rows, keeping the current row.
    void mnuRefreshClick();
    // The server sorts (grid mode) or the view sorts its rows (in-memory mode).
    void SortingChanged(const std::vector<vgrid::SortSpec> &ASpecs);
    // The grid's filter became the data set's record filter.
    void FilterChanged();
    void cbInMemoryClick();
    void actFirstExecute(int ATag);
    void pcViewChange(int AIndex);
    // "Arrange columns ..." and "Sort columns ..." of the grid page.
    void actColOrderExecute();
    void actSortColumnsExecute();
    void actPrintExecute();
    // The lookup button of a foreign-key cell: the referenced table's value for the row.
    void cmbLookupCustomDlg(int ARow, int AField);
    // A new row: the column defaults from the dictionary, evaluated by the server.
    void ContentsNewRecord();
    // "Goto master table": one item per foreign key of the table, rebuilt at every open; the
    // captions are read when the submenu first opens.
    void BuildGotoMasterMenu();
    void mnuGotoMasterClick();
    // The condition on the other table's key columns that finds the rows related to the current
    // row: the referenced row (AMaster) or the referencing rows.
    QString RelatedTableCondition(const TFKeyInfo &AKey, bool AMaster);
    void GotoMasterTableClick(const TFKeyInfo *AKey);
    void GotoDetailTableClick(const TFKeyInfo *AKey);
    // The menu of LOB cells and its commands on the focused field (the grid's focused column on
    // the grid page, the focused row on the record page).
    void cmbBlobCustomDlg(int ARow, int AField, bool ARecordPage);
    oda::TOraField *BlobFocusedField() const;
    void mnuLoadBlobClick();
    void mnuSaveBlobClick();
    void mnuSetNullClick();
    QMenu *pMenuBlob = nullptr;
    QAction *mnuLoadBlob = nullptr, *mnuSaveBlob = nullptr, *mnuSetNull = nullptr;
    // Asks for the file to load (false) or save (true); false for Cancel.
    std::function<bool(bool ASave, QString &AFileName)> AskFileName;
    // The host opens a related table filtered by the condition (the data browser).
    std::function<void(const QString &AOwner, const QString &ATable, const QString &ACondition)> OnGotoTable;

    // Column layouts, by "OWNER.TABLE".
    void SaveColumnLayout();
    bool RestoreColumnLayout();
    struct TLayoutEntry
    {
        QString FieldName;
        int Index = 0, Width = 0, SortIndex = -1, GroupIndex = -1;
        vgrid::SortOrder SortOrder = vgrid::SortOrder::None;
        bool Visible = true;
    };
    using TColumnLayout = std::vector<TLayoutEntry>;
    const TColumnLayout *ColumnLayout(const QString &AOwner, const QString &ATable) const;
    void SetColumnLayout(const QString &AOwner, const QString &ATable, const TColumnLayout &ALayout);
    // The ORDER BY a layout's sorted columns give ("A,B DESC"), empty when none is sorted.
    static QString LayoutOrderBy(const TColumnLayout &ALayout);

    // The settings read at each open (form "Shared", section "Data Contents").
    struct TOptions
    {
        bool AutoCommit = true, QueryRecordCount = true, TrailingBlanks = false, UseDmlRefresh = true;
        bool Breakable = true, LongNumbersAsString = false, MultiColumnRecordView = false, CheckMode = false;
        int ArrayFetchSize = 250, HeaderHeight = 3;
        static TOptions Read();
    };

    // Number of opens of Contents so far (each one statement).
    int OpenCount() const { return FOpenCount; }
    // The last open ran on the data-access worker.
    bool LastOpenNonBlocking() const { return FLastOpenNonBlocking; }

    oda::TSmartQuery *Contents = nullptr;
    vgrid::OdaGridSource *srcContents = nullptr;
    QTabWidget *pcView = nullptr;
    QWidget *tsGridView = nullptr, *tsRecordView = nullptr, *tsTextView = nullptr;
    vgrid::DataGrid *GridContents = nullptr;
    vgrid::RecordView *VerticalGrid = nullptr;
    IEditorFrame *fraEditorTextView = nullptr;
    QCheckBox *cbInMemory = nullptr;
    QAction *actFirst = nullptr, *actPrior = nullptr, *actNext = nullptr, *actLast = nullptr,
            *actInsert = nullptr, *actDelete = nullptr, *actEdit = nullptr, *actPost = nullptr,
            *actCancel = nullptr, *actExcel = nullptr, *actRefresh = nullptr, *actBestFit = nullptr,
            *actColOrder = nullptr, *actSortColumns = nullptr, *actReport = nullptr;
    QAction *actPrint = nullptr; // Data View > Print: the grid, or the record sheet on the record page
    QMenu *pMenuContents = nullptr;
    QMenu *mnuGotoMaster = nullptr;
    QMenu *mnuGotoDetail = nullptr;
    QAction *mnuFilterBySelection = nullptr;
    // "Create INSERT Script" with "Save to File ..." (tag 0) and "Copy to Clipboard" (tag 1).
    QMenu *mnuCreateINSERTScript = nullptr;
    void mnuCreateINSERTScriptClick(int ATag);
    // The host's data-change notification; runs after srcContentsDataChange.
    std::function<void()> OnDataChange;

    // Hover hints: the referenced row of a foreign-key cell, the time of a row's last change, a
    // column's name, type and comment, the instant view of a record, the columns in view.
    QTimer *TimerShowHint = nullptr;
    QTimer *TimerHideHint = nullptr;
    vgrid::HintWindow *cxHintStyleController = nullptr;
    void GridContentsDBTableViewTopMouseMove(const vgrid::GridHit &AHit);
    void GridContentsDBTableViewTopMouseLeave();
    void GridContentsDBTableViewTopLeftPosChanged();
    // The position is in VerticalGrid's viewport coordinates.
    void VerticalGridMouseMove(const QPoint &AViewportPos);
    void VerticalGridMouseLeave();
    void FrameMouseLeave();
    void TimerShowHintTimer();
    void TimerHideHintTimer();
    // Both timers stop, the hint is hidden and emptied.
    void HideHintAndStop();

signals:
    void ContextBarsChanged();

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void BuildActions();
    void BuildControls();
    void ContentsBeforeOpen();
    void ContentsAfterOpen();
    void ContentsAfterExecute(bool ASuccess);
    void ContentsBeforeClose();
    void SetFieldFlags();
    void SetFieldFormats();
    void PrepareColumns();
    void OpenContents();
    void WaitForNonBlocking();
    // Fetches every remaining row; with breakable execution on, on the worker behind the
    // running-query dialog. False when the user broke it off (the rows so far stay).
    bool FetchAllRecords();
    void SetNonBlockingFromSettings();
    bool CountTableRows(const QString &ASql, const QString &AOwner, const QString &AName);
    void LocateRowId(const QString &ARowId);
    void PlaceInMemoryBox();
    bool RecordPageActive() const;
    QString LayoutKey(const QString &AOwner, const QString &ATable) const;
    void BuildHints();
    bool HintsWanted() const;
    void ArmHint(int ACode, int ARecordIndex, int AItemIndex, const std::optional<vgrid::GridHit> &AHit);
    void ShowHintAt(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos);
    void ShowLookupHint(int AField, const QPoint &AGlobalPos, bool ARecordView);
    void ShowCommentHint(int AField, const QPoint &AGlobalPos, bool ARowScnText);

    QString FTableOwner, FTableName;
    bool FIsTable = true;
    TTableCache *FTableCache = nullptr;
    QStringList FKeyFieldNames;
    QStringList FReadOnlyFieldNames;
    QString FOldOrderBy;
    QString FOldRowId;
    QByteArray FSavedFilterStream;
    bool FSettingsRestored = false;
    bool FOrderByChanging = false;
    bool FRefreshing = false;
    bool FHasInsteadOfTriggers = false;
    bool FHasKey = false;
    bool FInMemory = false;
    bool FLastOpenNonBlocking = false;
    int FOpenCount = 0;
    TOptions FOptions;
    std::map<QString, TColumnLayout> FGridInfos;
    std::exception_ptr FPendingError;
    QPointer<QWidget> FBreakExecOwner;
    std::vector<std::unique_ptr<TFKeyInfo>> FGotoMasterKeys;
    void GotoRelatedTable(const TFKeyInfo *AKey, bool AMaster);

    THintTarget FHint;
    bool FHintVGridHitTest = false; // a foreign-key value of the record view is the target
    QPoint FHintVGridPos;
    std::vector<QPointer<QWidget>> FHintWatched;
};
