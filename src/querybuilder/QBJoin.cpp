#include "querybuilder/QBJoin.h"

#include "querybuilder/QBTableForm.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

TJoinType JoinTypeFromNullable(bool AMasterNullable, bool ADetailNullable)
{
    if (AMasterNullable && ADetailNullable)
        return jtFullOuterJoin;
    if (AMasterNullable)
        return jtLeftOuterJoin;
    if (ADetailNullable)
        return jtRightOuterJoin;
    return jtInnerJoin;
}

TQBJoinItem::TQBJoinItem(TQBJoin *AQbJoin, const QString &AMasterColumn, const QString &ADetailColumn)
    : FQBJoin(AQbJoin), FMasterColumnName(AMasterColumn), FDetailColumnName(ADetailColumn)
{
    TQBTableForm *master = AQbJoin->MasterTable();
    TQBTableForm *detail = AQbJoin->DetailTable();
    FMasterColumnIndex = master->RowOf(AMasterColumn);
    FDetailColumnIndex = detail->RowOf(ADetailColumn);
    const TColumnInfo *m = FMasterColumnIndex >= 0 ? master->Column(FMasterColumnIndex) : nullptr;
    const TColumnInfo *d = FDetailColumnIndex >= 0 ? detail->Column(FDetailColumnIndex) : nullptr;
    FMasterColumnNullable = m ? m->Nullable() : false;
    FDetailColumnNullable = d ? d->Nullable() : false;
    // The data type without its size: NUMBER(4) and NUMBER(6) join without a mark.
    auto baseType = [](const TColumnInfo *c) {
        QString t = c->DataType();
        const qsizetype p = t.indexOf(QLatin1Char('('));
        return (p >= 0 ? t.left(p) : t).trimmed().toUpper();
    };
    FTypesDiffer = m && d && m->ColumnName() != QLatin1String("*") && d->ColumnName() != QLatin1String("*")
                   && baseType(m) != baseType(d);
}

void TQBJoinItem::PaintIt(QPainter &ACanvas, bool ACurrent)
{
    TQBTableForm *master = FQBJoin->MasterTable();
    TQBTableForm *detail = FQBJoin->DetailTable();
    // The current row of each name, so the line follows its column after a re-sort.
    const int mRow = master->RowOf(FMasterColumnName);
    const int dRow = detail->RowOf(FDetailColumnName);
    if (mRow < 0 || dRow < 0)
        return;
    const QPoint m = master->GetItemPos(mRow, false);
    const QPoint d = detail->GetItemPos(dRow, true);
    const QColor colour = ACurrent ? master->palette().color(QPalette::Highlight) : QColor(Qt::black);
    QPen pen(colour, ACurrent ? 3 : 2);
    ACanvas.setPen(pen);
    FFromPoint = m + QPoint(25, 0);
    FToPoint = d - QPoint(25, 0);
    ACanvas.drawLine(m, FFromPoint);
    ACanvas.drawLine(d, FToPoint);
    ACanvas.drawLine(FFromPoint, FToPoint);
    const QBrush saved = ACanvas.brush();
    ACanvas.setBrush(FMasterColumnNullable ? QBrush(Qt::white) : QBrush(colour));
    ACanvas.drawEllipse(FFromPoint, 5, 5);
    ACanvas.setBrush(FDetailColumnNullable ? QBrush(Qt::white) : QBrush(colour));
    ACanvas.drawEllipse(FToPoint, 5, 5);
    ACanvas.setBrush(saved);
    if (FQBJoin->TypesDiffer()) {
        // The columns differ in type: a warning mark in the middle of the line.
        const QPoint mid = (FFromPoint + FToPoint) / 2;
        ACanvas.setPen(QPen(Qt::red, 2));
        ACanvas.setBrush(QBrush(Qt::yellow));
        ACanvas.drawEllipse(mid, 8, 8);
        ACanvas.drawText(QRect(mid - QPoint(8, 8), QSize(16, 16)), Qt::AlignCenter, QStringLiteral("!"));
        ACanvas.setBrush(saved);
    }
}

TQBJoin::TQBJoin(TQBTableForm *AMasterTable, TQBTableForm *ADetailTable, const QString &AJoinName)
    : FJoinName(AJoinName), FMasterTable(AMasterTable), FDetailTable(ADetailTable), FTableForm(ADetailTable)
{
}

TQBJoin::~TQBJoin() = default;

void TQBJoin::SetJoinType(TJoinType AType)
{
    FJoinType = AType;
    for (auto &item : FJoinItems) {
        item->SetMasterColumnNullable(AType == jtLeftOuterJoin || AType == jtFullOuterJoin);
        item->SetDetailColumnNullable(AType == jtRightOuterJoin || AType == jtFullOuterJoin);
    }
}

QPoint TQBJoin::FromPoint() const
{
    return FJoinItems.empty() ? QPoint() : FJoinItems.front()->FromPoint();
}

QPoint TQBJoin::ToPoint() const
{
    return FJoinItems.empty() ? QPoint() : FJoinItems.front()->ToPoint();
}

TQBJoinItem *TQBJoin::AddItem(const QString &AMasterColumn, const QString &ADetailColumn)
{
    auto item = std::make_unique<TQBJoinItem>(this, AMasterColumn, ADetailColumn);
    // The kind is set before the pair joins the list: the last pair decides for all.
    SetJoinType(JoinTypeFromNullable(item->MasterColumnNullable(), item->DetailColumnNullable()));
    FJoinItems.push_back(std::move(item));
    return FJoinItems.back().get();
}

bool TQBJoin::TypesDiffer() const
{
    for (const auto &item : FJoinItems)
        if (item->TypesDiffer())
            return true;
    return false;
}

void TQBJoin::PaintIt(QPainter &ACanvas, bool ACurrent)
{
    if (!FJoinItems.empty())
        FJoinItems.front()->PaintIt(ACanvas, ACurrent);
}

std::vector<int> SortJoinOrder(const std::vector<TJoinEnds> &AJoins, std::vector<bool> *AJoinTableIsMaster)
{
    const int n = int(AJoins.size());
    std::vector<int> order;
    std::vector<bool> bringsMaster;
    std::vector<bool> used(size_t(n), false);
    std::vector<int> reached;
    auto isReached = [&](int w) { return std::find(reached.begin(), reached.end(), w) != reached.end(); };
    auto take = [&](int j, bool master) {
        used[size_t(j)] = true;
        order.push_back(j);
        bringsMaster.push_back(master);
        if (!isReached(AJoins[size_t(j)].Master))
            reached.push_back(AJoins[size_t(j)].Master);
        if (!isReached(AJoins[size_t(j)].Detail))
            reached.push_back(AJoins[size_t(j)].Detail);
    };
    // The root: a join whose master no other join brings in as its detail.
    int root = -1;
    for (int j = 0; j < n && root < 0; ++j) {
        const TJoinEnds &e = AJoins[size_t(j)];
        if (e.Master == e.Detail)
            continue;
        bool isDetail = false;
        for (int k = 0; k < n; ++k)
            if (k != j && AJoins[size_t(k)].Master != AJoins[size_t(k)].Detail && AJoins[size_t(k)].Detail == e.Master)
                isDetail = true;
        if (!isDetail)
            root = j;
    }
    for (int j = 0; j < n && root < 0; ++j)
        if (AJoins[size_t(j)].Master != AJoins[size_t(j)].Detail)
            root = j;
    if (root < 0) {
        for (int j = 0; j < n; ++j)
            take(j, false);
    } else {
        take(root, false);
        while (int(order.size()) < n) {
            int next = -1;
            bool master = false;
            // First a join that leaves a reached master, then one that reaches back to a master.
            for (int j = 0; j < n && next < 0; ++j)
                if (!used[size_t(j)] && isReached(AJoins[size_t(j)].Master))
                    next = j;
            for (int j = 0; j < n && next < 0; ++j)
                if (!used[size_t(j)] && isReached(AJoins[size_t(j)].Detail)) {
                    next = j;
                    master = true;
                }
            for (int j = 0; j < n && next < 0; ++j)
                if (!used[size_t(j)])
                    next = j;
            take(next, master);
        }
    }
    if (AJoinTableIsMaster)
        *AJoinTableIsMaster = bringsMaster;
    return order;
}
