#include "querybuilder/QueryBldSql.h"

#include "shell/base/OracleNames.h"
#include "shell/base/UtilsBasics.h"

#include <algorithm>

namespace {

constexpr int kWidth = 80;

class TGenerator
{
public:
    explicit TGenerator(const TQBSqlInput &AInput) : In(AInput)
    {
        std::vector<TJoinEnds> ends;
        for (const TQBSqlJoin &j : In.Joins) {
            if (j.Master < 0 || j.Master >= int(In.Tables.size()) || j.Detail < 0 || j.Detail >= int(In.Tables.size()))
                throw EErrorMessage(QStringLiteral("A join names a table that is not in the diagram."));
            ends.push_back({j.Master, j.Detail});
        }
        for (int i : SortJoinOrder(ends))
            Joins.push_back(&In.Joins[size_t(i)]);
        // Two windows of one table, neither with an alias, make every column of it ambiguous.
        for (size_t i = 0; i < In.Tables.size(); ++i)
            for (size_t k = i + 1; k < In.Tables.size(); ++k) {
                const TQBSqlTable &a = In.Tables[i], &b = In.Tables[k];
                if (a.Alias.isEmpty() && b.Alias.isEmpty() && a.Owner == b.Owner && a.Name == b.Name)
                    throw EErrorMessage(QStringLiteral("%1 is placed more than once without an alias. "
                                                       "Give its windows aliases (Alias ...) or check "
                                                       "\"Automatic Table Aliasing\".")
                                            .arg(Prefix(a.Owner) + a.Name));
            }
    }

    QString Prefix(const QString &AOwner) const { return In.SchemaPrefix ? In.SchemaPrefix(AOwner) : QString(); }
    // The table as FROM names it, with its alias.
    QString TableText(int AIndex) const
    {
        const TQBSqlTable &t = In.Tables[size_t(AIndex)];
        QString s = Prefix(t.Owner) + QuoteIdentifier(t.Name);
        if (!t.Alias.isEmpty())
            s += QLatin1Char(' ') + QuoteIdentifier(t.Alias);
        return s;
    }
    // The alias or the owner-prefixed name, as column references use it.
    QString AliasOrName(int AIndex) const
    {
        const TQBSqlTable &t = In.Tables[size_t(AIndex)];
        if (!t.Alias.isEmpty())
            return QuoteIdentifier(t.Alias);
        return Prefix(t.Owner) + QuoteIdentifier(t.Name);
    }
    QString PairText(const TQBSqlJoin &AJoin, const TQBSqlPair &APair, bool AOracleMarks) const
    {
        const bool masterFlag = AJoin.Type == jtLeftOuterJoin || AJoin.Type == jtFullOuterJoin;
        const bool detailFlag = AJoin.Type == jtRightOuterJoin || AJoin.Type == jtFullOuterJoin;
        const bool self = AJoin.Master == AJoin.Detail;
        QString s = AliasOrName(AJoin.Master) + QLatin1Char('.') + QuoteIdentifier(APair.MasterColumn);
        if (AOracleMarks && !self && detailFlag)
            s += QStringLiteral(" (+)");
        s += QStringLiteral(" = ") + AliasOrName(AJoin.Detail) + QLatin1Char('.') + QuoteIdentifier(APair.DetailColumn);
        if (AOracleMarks && !self && masterFlag && !detailFlag)
            s += QStringLiteral(" (+)");
        return s;
    }

    void SelectList()
    {
        Lines << QStringLiteral("SELECT ");
        for (const TQBSqlRow &r : In.Rows)
            if (!r.Aggregation.isEmpty())
                HasAggregate = true;
        for (const TQBSqlRow &r : In.Rows) {
            if (r.Table < 0 || r.Table >= int(In.Tables.size()))
                throw EErrorMessage(QStringLiteral("A grid row names a table that is not in the diagram."));
            const TQBSqlTable &t = In.Tables[size_t(r.Table)];
            const bool star = r.Column == QLatin1String("*");
            QString p;
            if (!t.Alias.isEmpty())
                p = QuoteIdentifier(t.Alias) + QLatin1Char('.');
            else if (!t.Name.isEmpty())
                p = Prefix(t.Owner) + QuoteIdentifier(t.Name) + QLatin1Char('.');
            if (star) {
                if (!r.Aggregation.isEmpty() && r.Aggregation != QLatin1String("COUNT("))
                    throw EErrorMessage(QStringLiteral("Only Count can be applied to \"*\" of %1.").arg(t.Name));
                if (r.Selected && r.Aggregation.isEmpty() && HasAggregate)
                    throw EErrorMessage(QStringLiteral("\"*\" of %1 cannot be selected together with an aggregation.")
                                            .arg(t.Name));
                if (r.Selected && !r.Sort.isEmpty() && r.Aggregation.isEmpty())
                    throw EErrorMessage(QStringLiteral("\"*\" of %1 cannot be sorted.").arg(t.Name));
                if (!r.Where.trimmed().isEmpty())
                    throw EErrorMessage(QStringLiteral("\"*\" of %1 cannot take a WHERE condition.").arg(t.Name));
            }
            const QString plain = star ? (r.Aggregation.isEmpty() ? p + QStringLiteral("*") : QStringLiteral("*"))
                                       : p + QuoteIdentifier(r.Column);
            QString e = plain;
            if (!r.Aggregation.isEmpty())
                e = r.Aggregation + plain + QLatin1Char(')');
            else if (r.Selected)
                Group << e;
            // Each condition stays one expression, so an OR in one cell cannot reach another.
            if (!r.Where.trimmed().isEmpty())
                Where << QLatin1Char('(') + plain + QLatin1Char(' ') + r.Where.trimmed() + QLatin1Char(')');
            if (r.Selected && !r.Sort.isEmpty())
                Order << e + QLatin1Char(' ') + r.Sort;
            if (!r.Having.trimmed().isEmpty()) {
                if (r.Aggregation.isEmpty())
                    throw EErrorMessage(QStringLiteral("Having condition requires an aggregation"));
                Having << QLatin1Char('(') + e + QLatin1Char(' ') + r.Having.trimmed() + QLatin1Char(')');
            }
            if (r.ColumnAlias.contains(QLatin1Char('"')))
                throw EErrorMessage(QStringLiteral("The column alias %1 of %2 cannot hold a double quote.")
                                        .arg(r.ColumnAlias, r.Column));
            if (!r.ColumnAlias.isEmpty())
                e += QLatin1Char(' ') + QuoteIdentifier(r.ColumnAlias);
            if (r.Selected) {
                if (Lines.last() != QLatin1String("SELECT "))
                    Lines.last() += QStringLiteral(", ");
                AddWrappedText(Lines, e, In.ExpandSelectList ? 2 : kWidth);
            }
        }
    }

    void FromList()
    {
        Lines << QStringLiteral("FROM ");
        for (int i = 0; i < int(In.Tables.size()); ++i)
            AddWrappedText(Lines, TableText(i) + (i + 1 < int(In.Tables.size()) ? QStringLiteral(", ") : QString()), kWidth);
    }

    void Condition(const QString &AText, bool AWrap)
    {
        const QString head = FirstCondition ? QStringLiteral("WHERE ") : QStringLiteral("AND ");
        FirstCondition = false;
        if (AWrap) {
            Lines << head;
            AddWrappedText(Lines, AText, kWidth);
        } else {
            Lines << head + AText;
        }
    }

    void WhereList()
    {
        for (const QString &w : Where)
            Condition(w, false);
    }

    void List(const QString &AHead, const QStringList &AItems)
    {
        Lines << AHead;
        for (int i = 0; i < AItems.size(); ++i)
            AddWrappedText(Lines, AItems[i] + (i + 1 < AItems.size() ? QStringLiteral(", ") : QString()), kWidth);
    }

    void Closing()
    {
        if (HasAggregate && !Group.isEmpty())
            List(QStringLiteral("GROUP BY "), Group);
        for (int i = 0; i < Having.size(); ++i)
            Lines << (i == 0 ? QStringLiteral("HAVING ") : QStringLiteral("AND ")) + Having[i];
        if (!Order.isEmpty())
            List(QStringLiteral("ORDER BY "), Order);
    }

    QStringList Oracle()
    {
        for (const TQBSqlJoin *j : Joins)
            if (j->Type == jtFullOuterJoin && j->Master != j->Detail)
                throw EErrorMessage(QStringLiteral("A full outer join cannot be written with (+) marks. "
                                                   "Check \"ANSI Joins\" or change the kind of the join."));
        SelectList();
        FromList();
        // Joins in the order their tables are reached from the first join; joins of tables that
        // are not reached from it follow, so that no join condition is lost.
        std::vector<int> reached;
        auto isReached = [&](int w) { return std::find(reached.begin(), reached.end(), w) != reached.end(); };
        if (!Joins.empty()) {
            reached.push_back(Joins.front()->Master);
            if (!isReached(Joins.front()->Detail))
                reached.push_back(Joins.front()->Detail);
            for (size_t pass = 0; pass < Joins.size(); ++pass)
                for (const TQBSqlJoin *j : Joins)
                    if (isReached(j->Master) && !isReached(j->Detail))
                        reached.push_back(j->Detail);
        }
        std::vector<const TQBSqlJoin *> written;
        auto write = [&](const TQBSqlJoin *j) {
            written.push_back(j);
            for (const TQBSqlPair &p : j->Pairs)
                Condition(PairText(*j, p, true), true);
        };
        for (int w : reached)
            for (const TQBSqlJoin *j : Joins)
                if (j->Detail == w && std::find(written.begin(), written.end(), j) == written.end())
                    write(j);
        for (const TQBSqlJoin *j : Joins)
            if (std::find(written.begin(), written.end(), j) == written.end())
                write(j);
        WhereList();
        Closing();
        return Lines;
    }

    static QString KindWords(TJoinType AType, bool AJoinedIsMaster)
    {
        switch (AType) {
        case jtInnerJoin: return QStringLiteral("INNER JOIN ");
        case jtLeftOuterJoin: return AJoinedIsMaster ? QStringLiteral("RIGHT OUTER JOIN ") : QStringLiteral("LEFT OUTER JOIN ");
        case jtRightOuterJoin: return AJoinedIsMaster ? QStringLiteral("LEFT OUTER JOIN ") : QStringLiteral("RIGHT OUTER JOIN ");
        case jtFullOuterJoin: return QStringLiteral("FULL OUTER JOIN ");
        }
        return QString();
    }

    QStringList Ansi()
    {
        SelectList();
        if (Joins.empty()) {
            FromList();
            WhereList();
            Closing();
            return Lines;
        }
        const int tableCount = int(In.Tables.size());
        // The order of the windows: each after a window it is joined to; a window joined to
        // none of those before it starts a group of its own (a cross join).
        std::vector<int> order;
        std::vector<bool> groupStart;
        auto inOrder = [&](int w) { return std::find(order.begin(), order.end(), w) != order.end(); };
        int root = -1;
        for (const TQBSqlJoin *j : Joins)
            if (j->Master != j->Detail) {
                root = j->Master;
                break;
            }
        if (root < 0)
            root = 0;
        auto grow = [&] {
            for (int pass = 0; pass < tableCount; ++pass) {
                bool added = false;
                for (int w = 0; w < tableCount; ++w) {
                    if (!inOrder(w))
                        continue;
                    for (const TQBSqlJoin *j : Joins) {
                        if (j->Master == j->Detail)
                            continue;
                        if (j->Detail == w && !inOrder(j->Master)) {
                            order.push_back(j->Master);
                            groupStart.push_back(false);
                            added = true;
                            break;
                        }
                        if (j->Master == w && !inOrder(j->Detail)) {
                            order.push_back(j->Detail);
                            groupStart.push_back(false);
                            added = true;
                            break;
                        }
                    }
                }
                if (!added)
                    break;
            }
        };
        order.push_back(root);
        groupStart.push_back(true);
        grow();
        for (int w = 0; w < tableCount; ++w)
            if (!inOrder(w)) {
                order.push_back(w);
                groupStart.push_back(true);
                grow();
            }
        auto position = [&](int w) { return int(std::find(order.begin(), order.end(), w) - order.begin()); };
        for (int k = 0; k < int(order.size()); ++k) {
            const int w = order[size_t(k)];
            if (groupStart[size_t(k)]) {
                Lines << (k == 0 ? QStringLiteral("FROM ") : QStringLiteral("CROSS JOIN ")) + TableText(w);
                continue;
            }
            // The joins of this window to the windows before it, with the kind each gives it.
            struct TInto
            {
                const TQBSqlJoin *Join;
                QString Kind;
            };
            std::vector<TInto> into;
            for (const TQBSqlJoin *j : Joins) {
                if (j->Master == j->Detail)
                    continue;
                bool joinedIsMaster;
                if (j->Detail == w && position(j->Master) <= k)
                    joinedIsMaster = false;
                else if (j->Master == w && position(j->Detail) <= k)
                    joinedIsMaster = true;
                else
                    continue;
                into.push_back({j, KindWords(j->Type, joinedIsMaster)});
            }
            // One kind for all: one ON with a line for each further join. Kinds that differ: the
            // outer join gives the ON, and an inner join's condition is a plain condition, as its
            // unmarked condition is in the Oracle form; outer joins of two kinds cannot share one ON.
            if (into.empty())
                continue;
            const auto head = std::find_if(into.begin(), into.end(),
                                           [](const TInto &i) { return i.Kind != QLatin1String("INNER JOIN "); });
            const QString kind = head == into.end() ? into.front().Kind : head->Kind;
            bool first = true;
            for (const TInto &i : into) {
                const TQBSqlJoin *j = i.Join;
                if (i.Kind != kind) {
                    if (i.Kind != QLatin1String("INNER JOIN "))
                        throw EErrorMessage(QStringLiteral("%1 is joined to the tables before it by outer joins "
                                                           "of different kinds, which one ANSI join cannot "
                                                           "write. Change the kind of one of its joins.")
                                                .arg(TableText(w)));
                    for (const TQBSqlPair &p : j->Pairs)
                        JoinWhere << QLatin1Char('(') + PairText(*j, p, false) + QLatin1Char(')');
                    continue;
                }
                Lines << (first ? kind + TableText(w) + QStringLiteral(" ON (") : QStringLiteral("  AND ("));
                first = false;
                for (int n = 0; n < j->Pairs.size(); ++n)
                    AddWrappedText(Lines, (n == 0 ? QStringLiteral(" ") : QStringLiteral(" AND ")) + PairText(*j, j->Pairs[n], false),
                                   kWidth);
                AddWrappedText(Lines, QStringLiteral(")"), kWidth);
            }
        }
        // A join of a window with itself is a plain condition.
        QStringList self;
        for (const TQBSqlJoin *j : Joins)
            if (j->Master == j->Detail)
                for (const TQBSqlPair &p : j->Pairs)
                    self << QLatin1Char('(') + PairText(*j, p, false) + QLatin1Char(')');
        Where = self + JoinWhere + Where;
        WhereList();
        Closing();
        return Lines;
    }

private:
    const TQBSqlInput &In;
    std::vector<const TQBSqlJoin *> Joins;
    QStringList Lines, Group, Where, Having, Order;
    QStringList JoinWhere; // inner join conditions written as plain conditions
    bool HasAggregate = false;
    bool FirstCondition = true;
};

} // namespace

QStringList GenerateOracleSql(const TQBSqlInput &AInput)
{
    return TGenerator(AInput).Oracle();
}

QStringList GenerateAnsiSql(const TQBSqlInput &AInput)
{
    return TGenerator(AInput).Ansi();
}
