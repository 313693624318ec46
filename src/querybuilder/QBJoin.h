// The joins of the query diagram: a line from a column of the master table window to a column of
// the detail table window, with one column pair per key column.
#pragma once
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class TQBTableForm;
class TQBJoin;

enum TJoinType { jtInnerJoin, jtLeftOuterJoin, jtRightOuterJoin, jtFullOuterJoin };

// One column pair of a join. The nullable flags mark the outer sides of the join.
class TQBJoinItem
{
public:
    TQBJoinItem(TQBJoin *AQbJoin, const QString &AMasterColumn, const QString &ADetailColumn);

    TQBJoin *QBJoin() const { return FQBJoin; }
    const QString &MasterColumnName() const { return FMasterColumnName; }
    int MasterColumnIndex() const { return FMasterColumnIndex; }
    bool MasterColumnNullable() const { return FMasterColumnNullable; }
    void SetMasterColumnNullable(bool on) { FMasterColumnNullable = on; }
    const QString &DetailColumnName() const { return FDetailColumnName; }
    int DetailColumnIndex() const { return FDetailColumnIndex; }
    bool DetailColumnNullable() const { return FDetailColumnNullable; }
    void SetDetailColumnNullable(bool on) { FDetailColumnNullable = on; }
    QPoint FromPoint() const { return FFromPoint; }
    QPoint ToPoint() const { return FToPoint; }
    // The two columns have different data types (the join is allowed, the line carries a mark).
    bool TypesDiffer() const { return FTypesDiffer; }

    // Draws the pair and updates its end points (container coordinates).
    void PaintIt(QPainter &ACanvas, bool ACurrent);

private:
    TQBJoin *FQBJoin;
    QString FMasterColumnName;
    int FMasterColumnIndex = -1;
    bool FMasterColumnNullable = false;
    QString FDetailColumnName;
    int FDetailColumnIndex = -1;
    bool FDetailColumnNullable = false;
    QPoint FFromPoint;
    QPoint FToPoint;
    bool FTypesDiffer = false;
};

class TQBJoin
{
public:
    TQBJoin(TQBTableForm *AMasterTable, TQBTableForm *ADetailTable, const QString &AJoinName);
    ~TQBJoin();
    TQBJoin(const TQBJoin &) = delete;
    TQBJoin &operator=(const TQBJoin &) = delete;

    TQBJoinItem *Items(int AIndex) const { return FJoinItems[size_t(AIndex)].get(); }
    int ItemCount() const { return int(FJoinItems.size()); }
    TQBTableForm *MasterTable() const { return FMasterTable; }
    TQBTableForm *DetailTable() const { return FDetailTable; }
    // The table the join brings into the statement.
    TQBTableForm *JoinTable() const { return FTableForm; }
    void SetJoinTable(TQBTableForm *ATable) { FTableForm = ATable; }
    const QString &JoinName() const { return FJoinName; }
    TJoinType JoinType() const { return FJoinType; }
    // Stores the kind and sets the nullable flags of every pair to match it.
    void SetJoinType(TJoinType AType);
    QPoint FromPoint() const;
    QPoint ToPoint() const;
    // Adds a pair; the join takes the kind that the pair's nullable columns give.
    TQBJoinItem *AddItem(const QString &AMasterColumn, const QString &ADetailColumn);
    bool IsSelfReference() const { return FMasterTable == FDetailTable; }
    bool TypesDiffer() const;
    // Draws the first pair.
    void PaintIt(QPainter &ACanvas, bool ACurrent);

private:
    QString FJoinName;
    TQBTableForm *FMasterTable;
    TQBTableForm *FDetailTable;
    std::vector<std::unique_ptr<TQBJoinItem>> FJoinItems;
    TJoinType FJoinType = jtInnerJoin;
    TQBTableForm *FTableForm;
};

// The kind that the nullable flags of a pair give.
TJoinType JoinTypeFromNullable(bool AMasterNullable, bool ADetailNullable);

// The ends of a join as window numbers, for ordering.
struct TJoinEnds
{
    int Master = -1;
    int Detail = -1;
};
// The order in which the generators write the joins: a root join whose master no other join
// brings in, then each join that links a window reached so far. AJoinTableIsMaster receives, per
// position of the result, whether the join brings in its master rather than its detail.
std::vector<int> SortJoinOrder(const std::vector<TJoinEnds> &AJoins, std::vector<bool> *AJoinTableIsMaster = nullptr);
