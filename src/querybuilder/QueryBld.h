// The query builder dialog: the tables and views of an owner, the query diagram and the column
// grid from which one SELECT statement is generated for the editor.
#pragma once
#include "querybuilder/QueryBldSql.h"
#include "shell/base/AnyModal.h"

#include <QComboBox>
#include <QStringList>

#include <memory>

namespace oda {
class TOraQuery;
}

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QStandardItem;
class QStandardItemModel;
class QTabBar;
class QTableView;
class TQBContainer;
class TQBTableForm;
namespace oda {
class TOraQuery;
}

// The owner box: filled with the owners on its first drop-down.
class TQBOwnerComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TdlgQueryBld : public TdlgAnyModal
{
    Q_OBJECT
public:
    // The columns of the column grid, in the order shown.
    enum TGridColumn { gcTableName, gcTableAlias, gcColumnName, gcColumnAlias, gcSelect, gcAggregation, gcWhere,
                       gcSort, gcHaving, gcCount };

    explicit TdlgQueryBld(QWidget *parent = nullptr);
    ~TdlgQueryBld() override;

    // Shows the dialog; on OK the statement's lines are appended to ASql, else the silent abort.
    void ShowIt(QStringList &ASql);
    void btnClearAllClick();
    // The statement of the current diagram and grid.
    QStringList GenerateSql();
    TQBSqlInput SqlInput();

    // Places the table list's current table as "Include Table/View" does.
    void btnAddSelectedClick();
    // Opens (or reopens) the table list for the owner box and tab.
    void OpenTables();
    // Reads the list again on a worker, so that the dialog is usable meanwhile; the rows shown
    // are replaced when the new ones have come.
    void RefreshTablesInBackground();
    bool TablesLoading() const { return FTablesQuery != nullptr; }
    // The statement text of the table list as it is opened now (macros expanded).
    QString TablesSql() const;
    void FillOwnerBox();

    TQBContainer *QBContainer() const { return FQBContainer; }
    // The table window of a grid row; null when it is gone.
    TQBTableForm *RowTable(int ARow) const;
    int RowCount() const;
    QString RowText(int ARow, TGridColumn AColumn) const;
    // Sets a cell as the user's editing does (alias spread, HAVING check).
    void SetRowText(int ARow, TGridColumn AColumn, const QString &AText);
    // The WHERE or HAVING condition of a row through the column condition dialog; ACondition
    // holds the text to start from and receives the result.
    void EditCondition(int ARow, bool AHaving, QString &ACondition);

    TQBOwnerComboBox *cmbOwner = nullptr;
    QTableView *GridTables = nullptr;
    QStandardItemModel *qyTables = nullptr; // the rows of the table list
    QTabBar *tcObjectType = nullptr;
    QPlainTextEdit *MemoComments = nullptr;
    QPushButton *btnAddSelected = nullptr;
    QWidget *plContainer = nullptr;
    QTableView *cxGrid1 = nullptr;
    QStandardItemModel *vtColumns = nullptr;
    QCheckBox *cbAutoAlias = nullptr;
    QCheckBox *cbAnsiSQL = nullptr;
    QCheckBox *cbExpandSelectList = nullptr;
    QPushButton *btnClearAll = nullptr;

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void SelectColumn(TQBTableForm *ATable, int AIndex, bool ASelected);
    void DelTable(TQBTableForm *ATable);
    void SpreadAlias(TQBTableForm *ATable, const QString &AAlias);
    void ActivateTable(TQBTableForm *ATable);
    void GridChanged(QStandardItem *AItem);
    void SelectTableColumn();
    void UpdateSpans();
    int FormKey(TQBTableForm *ATable);
    void ShowComment();
    void StyleTableList();

    TQBContainer *FQBContainer = nullptr;
    bool FGridFollowsTableClick = false;
    QStringList *FSql = nullptr;
    bool FUpdating = false;
    bool FTablesOpen = false;
    // The background read of the table list; a newer read makes an older one's answer stale.
    std::unique_ptr<oda::TOraQuery> FTablesQuery;
    int FTablesRead = 0;
    void TablesRead(int ARead, bool AOk);
    void DropTablesQuery();
    void FillTables(oda::TOraQuery &AQuery);
    int FNextKey = 1;
};

// The one dialog, created on first use.
TdlgQueryBld *EnsureDlgQueryBld();
extern TdlgQueryBld *dlgQueryBld;
