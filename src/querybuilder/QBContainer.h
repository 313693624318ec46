// The query diagram: a scrolling surface holding the table windows and drawing the joins between
// them; it places tables with their automatic joins along foreign keys.
#pragma once
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TQBTableForm;
class TQBJoin;

// SchemaPrefix of the main window: empty for the session user, else the quoted owner and ".".
QString QBSchemaPrefix(const QString &AOwner);

// The wait cursor while dictionary reads run.
struct TQBWaitCursor
{
    TQBWaitCursor();
    ~TQBWaitCursor();
    TQBWaitCursor(const TQBWaitCursor &) = delete;
    TQBWaitCursor &operator=(const TQBWaitCursor &) = delete;
};

// The drag format of a table dragged from the dialog's table list.
const char *QBTableMimeType();

class TQBContainer : public QScrollArea
{
    Q_OBJECT
public:
    using TOnAddTableEvent = std::function<void(TQBContainer *Sender, TQBTableForm *ATable)>;
    using TOnAddJoinEvent = std::function<void(TQBContainer *Sender, TQBJoin *AJoin)>;
    using TOnSelectColumnEvent =
        std::function<void(TQBContainer *Sender, TQBTableForm *ATable, int AIndex, bool ASelected)>;
    using TOnAliasChangedEvent =
        std::function<void(TQBContainer *Sender, TQBTableForm *ATable, const QString &ANewAlias)>;
    using TOnActivateTableEvent = std::function<void(TQBContainer *Sender, TQBTableForm *ATable)>;

    explicit TQBContainer(QWidget *AOwner = nullptr);
    ~TQBContainer() override;

    // The surface the windows stand on; container coordinates are its coordinates.
    QWidget *Canvas() const { return FCanvas; }

    // Creates, places and shows a table window; X or Y below 0 selects the automatic place.
    TQBTableForm *AddTableShape(const QString &AOwner, const QString &ATableName, int X = -1, int Y = -1);
    void RegisterTable(TQBTableForm *ATableForm, int ATop, int ALeft);
    void RegisterJoin(TQBJoin *AJoin, const QString &AJoinName);
    // Draws a join by hand from the dragged row of ADetail onto the row of AMaster.
    TQBJoin *AddHandJoin(TQBTableForm *AMaster, int AMasterRow, TQBTableForm *ADetail, int ADetailRow);
    void ClearAll();
    void SortJoins();
    void MakeAlias(TQBTableForm *ATableForm);
    // Checks a typed alias: no double quote, not taken by another window.
    void CheckAlias(TQBTableForm *ATableForm, const QString &AAlias) const;
    void AliasChanged(TQBTableForm *ATableForm, const QString &ANewAlias);
    void ActivateTable(TQBTableForm *ATableForm);
    // Removes the window with its joins (the deferred part runs from the queue).
    void RemoveTable(TQBTableForm *ATableForm);
    void PostRemoveTable(TQBTableForm *ATableForm);
    // Removes the table window that holds the focus.
    void WMProcessDelKey();
    void DeleteJoin(TQBJoin *AJoin);
    // Selects the join under the point; true when one was hit.
    bool HitTest(const QPoint &APoint);
    void ShowJoinMenu(const QPoint &AGlobalPos);

    TQBTableForm *Tables(int AIndex) const { return FTableForms[size_t(AIndex)]; }
    int TablesCount() const { return int(FTableForms.size()); }
    TQBJoin *Joins(int AIndex) const { return FJoins[size_t(AIndex)].get(); }
    int JoinCount() const { return int(FJoins.size()); }
    bool AutoAlias() const { return FAutoAlias; }
    void SetAutoAlias(bool on) { FAutoAlias = on; }
    TQBJoin *CurrentJoin() const { return FCurrentJoin; }
    void SetCurrentJoin(TQBJoin *AJoin);
    TQBTableForm *CurrentTable() const { return FCurrentTable; }
    void SetCurrentTable(TQBTableForm *ATable) { FCurrentTable = ATable; }
    QMenu *PopupMenuJoins() const { return FPopupMenuJoins; }
    int IndexOfTable(const TQBTableForm *ATable) const;

    TOnAddTableEvent OnAddTable, OnDelTable;
    TOnAddJoinEvent OnAddJoin, OnDelJoin;
    TOnSelectColumnEvent OnSelectColumn;
    TOnAliasChangedEvent OnAliasChanged;
    TOnActivateTableEvent OnActivateTable;
    // Asked before a join is deleted from its menu; false keeps it.
    std::function<bool(const QString &AText)> ConfirmDelete;

    // A table dragged from the dialog's table list was dropped at the point of the canvas.
    std::function<void(const QPoint &APos)> OnDropTable;

    void PaintJoins(QPainter &APainter);
    void Invalidate();

protected:
    bool event(QEvent *e) override;

private:
    // The automatic joins of a new window to the placed ones, with their column pairs.
    std::vector<std::unique_ptr<TQBJoin>> CreateAutoJoins(TQBTableForm *ANew);
    void ReadColumnPairs(TQBJoin *AJoin, const QString &AOwner1, const QString &AConstraint1, const QString &AOwner2,
                         const QString &AConstraint2);
    void RemoveTableNow(TQBTableForm *ATableForm);

    QWidget *FCanvas;
    std::vector<TQBTableForm *> FTableForms; // children of the canvas
    std::vector<std::unique_ptr<TQBJoin>> FJoins;
    QMenu *FPopupMenuJoins;
    TQBJoin *FCurrentJoin = nullptr;
    TQBTableForm *FCurrentTable = nullptr;
    bool FAutoAlias = false;
};
