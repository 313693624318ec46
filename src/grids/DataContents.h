// The data browser: the tables and views of one owner in a list, each opened table in a tab of
// its own with a table grid frame, a SQL filter with a remembered history, and the row counter.
#pragma once
#include "shell/AnyMdiChild.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TfraDbSmartGrid;
namespace oda {
class TOraQuery;
class TOraField;
}
namespace vgrid {
class DataGrid;
class OdaGridSource;
}

// ---- rules of the window that need no widgets ------------------------------------------------

enum TObjectTypeTab { otAll = 0, otTables = 1, otViews = 2 };
// The table list's statement lines (macros and :OWNER unexpanded).
QStringList TableListSql();
// The macro values of the table list for a type tab and server version.
std::map<QString, QString> TableListMacros(TObjectTypeTab ATab, bool AOra8, bool AOra10, const QString &AHint);
// The filter history after a filter was applied: a new text goes to the top (after the blank
// first item), a known one changes places with the top item.
void AddToFilterHistory(QStringList &AHistory, const QString &AText);
// The history as read from the settings store: a blank first, then trimmed, non-empty, unique items.
QStringList ReadFilterHistory();
// Stores at most 250 items (the blank first one included).
void WriteFilterHistory(const QStringList &AHistory);
inline constexpr int MaxFilterHistory = 250;

// "Filter By Selection": the condition for a field's value and the part of it a dialog selects.
struct TSelectionCondition
{
    QString Condition;
    int SelStart = 0, SelLength = 0;
};
TSelectionCondition SelectionCondition(const oda::TOraField &AField, const QVariant &AValue);
// The picture of a type tab and of the table list's type cells (none for "All").
QIcon ObjectTypeImage(TObjectTypeTab AType);
// The filter after a condition was added: "(F) AND (C X)" when adding to a non-empty filter,
// else "C X".
QString CombineFilter(const QString &AFilter, const QString &AColumn, const QString &ACondition, bool AAddToFilter);
// The row panel text: "#3 / 1,234 rows".
QString RowStatusText(int ARecNo, qint64 ARecordCount);
// A component name made of a caption: ASCII letters, digits and "_" only.
QString CleanComponentName(const QString &ACaption);

// ---- the window ------------------------------------------------------------------------------

class TfrmDataContents : public TfrmAnyMdiChild
{
    Q_OBJECT
public:
    explicit TfrmDataContents(TfrmMain *AMain = nullptr);
    ~TfrmDataContents() override;

    // Opens the table in its tab (an open tab of the same table is reused); null when it failed
    // (the error was shown and the tab closed).
    TfraDbSmartGrid *ShowToTable(const QString &ATableOwner, const QString &ATableName, const QString &ATableComment,
                                 bool AIsTable, bool AIsPartitioned, bool AOrderByPk, const QString &AFilterText,
                                 const QString &AStoredOrderBy);
    TfraDbSmartGrid *GotoTable(const QString &ATableOwner, const QString &ATableName);
    // Fills the active grid's "Goto detail table" submenu with the foreign keys that reference
    // the table.
    void BuildDetailTableTabs(const QString &ATableOwner, const QString &ATableName);
    void btnApplyFilterClick();
    void btnClearFilterClick();
    // The condition dialog with the focused cell's value prepared, then the filter applied.
    void mnuFilterBySelectionClick();
    // The condition dialog on any column of the active tab's table, then the filter applied.
    void btnWhereCondClick();
    // "Open Table/View": the open-table dialog, then the chosen object in its tab.
    void btnAddSelectedClick();
    TfraDbSmartGrid *ActiveGrid() const;
    TfraDbSmartGrid *GridOfPage(int AIndex) const;
    int TabCount() const;
    // Closes a tab after posting (or asking about) its pending edit; false when the user kept it.
    // AByButton: the tab's close button, whose next tab is the one left of it.
    bool CloseTab(int AIndex, bool AByButton = false);
    void SelectTab(int AIndex);
    // Reads the table list of the owner box's owner for the type tab.
    void cmbOwnerChange();
    void cmbOwnerDropDown();
    // The list's current row in its tab (double click).
    void OpenSelectedTable();
    // A single click in the list: the open tab of that table, if any, becomes the active one.
    void ActivateListedTab();
    QStringList FilterHistory() const;
    bool CanClose() override;

    // Worksets: "Save Workset ..." asks for a file and writes the open tabs into it; "Load
    // Workset ..." posts WM_LOAD_WORKSET, whose handler asks for a file and opens its tabs.
    void mnuSaveWorksetClick();
    void mnuLoadWorksetClick();
    void LoadWorkset();
    void SaveWorksetTo(const QString &AFileName);
    // A file that cannot be read opens nothing; an entry's error is shown and the next is read.
    void LoadWorksetFrom(const QString &AFileName);
    // Asks for a workset file (save or open) in a folder with a proposed name; empty: Cancel.
    std::function<QString(bool ASave, const QString &AFolder, const QString &AFile)> AskWorksetFileName;

    QComboBox *cmbOwner = nullptr;
    vgrid::DataGrid *GridTables = nullptr;
    oda::TOraQuery *qyTables = nullptr;
    vgrid::OdaGridSource *srcTables = nullptr;
    QPlainTextEdit *MemoComments = nullptr;
    QTabBar *tcObjectType = nullptr;
    QPushButton *btnAddSelected = nullptr;
    QComboBox *cmbFilter = nullptr;
    QPushButton *btnWhereCond = nullptr, *btnApplyFilter = nullptr, *btnClearFilter = nullptr;
    QLabel *hdPageCaption = nullptr, *hdReposCaption = nullptr;
    QTabBar *tcMain = nullptr;
    QStackedWidget *pcMain = nullptr;
    QMenu *pMenuTabs = nullptr;
    QMenu *pMenuWorkset = nullptr;

protected:
    void MakeButtons() override;
    void RefreshRequest(qintptr wParam) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    struct TTabInfo
    {
        QString Owner, Table, Caption;
    };
    void BuildControls();
    void RunConditionDialog(const QString &ACaption, int ASelStart, int ASelLength, const QString &AColumn,
                            const QString &ACondition);
    int PageIndexOf(const QString &AOwner, const QString &ATable) const;
    void PageChanged();
    void UpdateRowStatus(TfraDbSmartGrid *AGrid);
    void ShowComments();
    void RemoveTab(int AIndex);
    void ShowActiveCloseButton();
    QString CurrentFilterOf(TfraDbSmartGrid *AGrid) const;

    std::vector<TTabInfo> FTabs; // in step with tcMain and pcMain
    QString FLastTableNameInOverview, FLastViewNameInOverview;
    int FTabMenuIndex = -1;
    int FSerial = 0;
};

extern QPointer<TfrmDataContents> frmDataContents;
// Creates the window when there is none.
TfrmDataContents *EnsureFrmDataContents();
