// A table window of the query diagram: a title bar that moves the window, edges that resize it, and
// a check list of "*" and the table's columns in column order.
#pragma once
#include <QFrame>
#include <QListWidget>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QAction;
class QMimeData;
class TQBContainer;
class TQBTableForm;
class TTableCache;

// The object behind each row of a table window's list.
class TColumnInfo
{
public:
    TColumnInfo(const QString &AColumnName, const QString &ADataType, bool ANullable, int AColumnId)
        : FColumnName(AColumnName), FNullable(ANullable), FDataType(ADataType), FColumnId(AColumnId)
    {
    }
    const QString &ColumnName() const { return FColumnName; }
    bool Nullable() const { return FNullable; }
    const QString &DataType() const { return FDataType; }
    int ColumnId() const { return FColumnId; }

private:
    QString FColumnName;
    bool FNullable;
    QString FDataType;
    int FColumnId;
};

// The list of a table window: rows can be dragged onto another window's list to draw a join.
class TQBCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TQBCheckListBox(TQBTableForm *AForm);
    TQBTableForm *Form() const { return FForm; }
    // The row of the point, -1 below the last row.
    int RowAt(const QPoint &APoint) const;
    // The drag data of a row of this list.
    QMimeData *MimeFor(int ARow) const;
    // The list of this diagram that the drag data names, with its row; null for other data.
    TQBCheckListBox *SourceOf(const QMimeData *AData, int &ARow) const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TQBTableForm *FForm;
    QPoint FPressPos;
    bool FPressed = false;
};

class TQBTableForm : public QFrame
{
    Q_OBJECT
public:
    explicit TQBTableForm(TQBContainer *AContainer);
    ~TQBTableForm() override;

    // Reads the table's columns from the dictionary cache and builds the list.
    void DoOnCreate(const QString &ATableOwner, const QString &ATableName);

    const QString &TableOwner() const { return FTableOwner; }
    const QString &TableName() const { return FTableName; }
    const QString &TableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString &AAlias);
    QString QuotedTableAliasOrName() const;
    QString Caption() const;
    TQBCheckListBox *CheckListBox() const { return FCheckListBox; }
    QString SelectedColumn() const;
    void SetSelectedColumn(const QString &AColumn);
    int DraggedItemIndex() const { return FDraggedItemIndex; }
    int ColumnCount() const;
    TColumnInfo *Column(int AIndex) const;
    // The current row of a column name (letter case ignored), -1 when none.
    int RowOf(const QString &AColumnName) const;
    TTableCache *TableCache() const { return FTableCache; }
    TQBContainer *Container() const { return FContainer; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    QAction *MenuAddMasterDetail() const { return FMenuAddMasterDetail; }

    // The point of a row's left (ALeft) or right edge at its vertical middle, in container
    // coordinates; rows out of sight pin to the list's top or bottom.
    QPoint GetItemPos(int AIndex, bool ALeft) const;
    // Checks or unchecks a row as a click does, reporting each change.
    void SetRowChecked(int ARow, bool AChecked);
    void SelectAll();
    void UnselectAll();
    void SortAlphabetically();
    void DefaultOrder();
    // Fills the related-table submenu on first use.
    void FillRelatedMenu();
    void ShowAliasInput();
    void SetFocused(bool AFocused);
    bool IsChecked(int ARow) const;
    // A row of another window's list dropped on APos of this list: a join with this window as master.
    void DropColumn(TQBCheckListBox *ASource, int ASourceRow, const QPoint &APos);

    // The edges of the window's border under a point of the window.
    Qt::Edges EdgesAt(const QPoint &APos) const;

protected:
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    friend class TQBCheckListBox;
    void ItemChanged(QListWidgetItem *AItem);
    void ListClicked(QListWidgetItem *AItem);
    void AddRelated(const QString &AOwner, const QString &ATable, bool AMaster);

    QString FTableOwner;
    QString FTableName;
    QString FTableAlias;
    TQBContainer *FContainer;
    QWidget *FTitle = nullptr;
    QLabel *FTitleLabel = nullptr;
    TQBCheckListBox *FCheckListBox = nullptr;
    QMenu *FPopupMenu = nullptr;
    QAction *FMenuAddMasterDetail = nullptr;
    QMenu *FRelatedMenu = nullptr;
    bool FRelatedFilled = false;
    int FDraggedItemIndex = -1;
    TTableCache *FTableCache = nullptr;
    std::vector<std::unique_ptr<TColumnInfo>> FColumns;
    bool FUpdating = false; // check marks changed by the window itself
    QPoint FDragOffset;
    bool FTitleDrag = false;
    // A resize by a border: the edges held, where the press was and the window then.
    Qt::Edges FResizeEdges;
    QPoint FResizeStart;
    QRect FResizeFrom;
};
