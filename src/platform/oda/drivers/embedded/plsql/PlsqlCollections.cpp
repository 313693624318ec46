// Collections of the PL/SQL runtime: nested tables as multisets (MULTISET UNION, INTERSECT,
// EXCEPT, MEMBER OF, SUBMULTISET) and the methods that change a collection (DELETE, EXTEND, TRIM).
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

namespace oda::embedded::plsql {

// ---- nested tables as multisets

CollectionP Interp::nestedTable(const QVariant &v, Pos p)
{
    // The pointer returned shares the caller's collection rather than copying it, so the operators
    // here build new collections for their results. A plain NULL is refused like any other value
    // that is no collection.
    const CollectionP c = IsCollection(v) ? v.value<CollectionP>() : CollectionP();
    if (!c || c->stringKeys() || (c->type && c->type->assoc))
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    return c;
}

// Elements compare by value; two NULLs are the same element here.
bool Interp::sameElement(const QVariant &a, const QVariant &b)
{
    if (IsNull(a) || IsNull(b))
        return IsNull(a) && IsNull(b);
    // Reached only when both values are non-null, so comparing a record with NULL gives false
    // above rather than this error.
    if (IsRecord(a) || IsCollection(a) || IsRecord(b) || IsCollection(b))
        Fail(C, 6502, QStringLiteral("PL/SQL: numeric or value error: elements that cannot be compared"));
    // A comparison without a result counts as different.
    const auto r = Compare(C, a, b);
    return r && *r == 0;
}

// Keeps the first of equal elements in subscript order: (3, 1, 3, NULL, NULL) becomes (3, 1,
// NULL).
std::vector<QVariant> Interp::distinctElements(const Collection &c)
{
    std::vector<QVariant> out;
    for (const auto &item : c.items) {
        const QVariant &v = item.second;
        if (std::none_of(out.begin(), out.end(), [&](const QVariant &o) { return sameElement(o, v); }))
            out.push_back(v);
    }
    return out;
}

QVariant Interp::multisetOp(int op, const QVariant &a, const QVariant &b, Pos p)
{
    if (op == OpMember) {
        const CollectionP c = nestedTable(b, p);
        // An empty collection has no members, not even NULL, so the answer is false; otherwise a
        // NULL element or an uninitialized collection makes it NULL.
        if (!c->initialized || IsNull(a))
            return c->initialized && c->items.empty() ? QVariant(false) : QVariant();
        // A NULL element leaves the answer open but does not end the search: 5 MEMBER OF (NULL, 5)
        // is true, 5 MEMBER OF (NULL, 1) is NULL.
        bool unknown = false;
        for (const auto &[k, v] : c->items) {
            if (IsNull(v)) {
                unknown = true;
                continue;
            }
            if (sameElement(a, v))
                return true;
        }
        return unknown ? QVariant() : QVariant(false);
    }
    const CollectionP x = nestedTable(a, p), y = nestedTable(b, p);
    if (!x->initialized || !y->initialized) {
        // SUBMULTISET gives a truth value, so its unknown is NULL. The other operators give an
        // uninitialized collection of the first operand's type.
        if (op == OpSubmultiset)
            return {};
        auto r = std::make_shared<Collection>();
        r->type = x->type;
        r->initialized = false;
        return QVariant::fromValue(r);
    }
    // Working copies, because take removes elements and the operands must stay as they are.
    std::vector<QVariant> left, right;
    for (const auto &[k, v] : x->items)
        left.push_back(v);
    for (const auto &[k, v] : y->items)
        right.push_back(v);
    // Takes one element equal to v out of pool; false when there is none.
    const auto take = [&](std::vector<QVariant> &pool, const QVariant &v) {
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (sameElement(*it, v)) {
                // Erasing makes the iterator invalid, hence the return straight after it. Removal
                // lets each element be matched only once.
                pool.erase(it);
                return true;
            }
        return false;
    };
    if (op == OpSubmultiset) {
        // Duplicates count: (1, 1) is no submultiset of (1, 2), since the second 1 finds nothing
        // left to take. An empty left side is always one.
        for (const QVariant &v : left)
            if (!take(right, v))
                return false;
        return true;
    }
    std::vector<QVariant> out;
    switch (op) {
    case OpUnionAll:
    case OpUnionDistinct:
        out = left;
        out.insert(out.end(), right.begin(), right.end());
        break;
    case OpIntersectAll:
    case OpIntersectDistinct:
        // Each value stays as often as both sides have it: (1, 1, 2) with (1, 1, 1, 3) gives (1,
        // 1).
        for (const QVariant &v : left)
            if (take(right, v))
                out.push_back(v);
        break;
    case OpExceptAll:
        // Each element on the right cancels one on the left: (1, 1, 2) except (1) gives (1, 2).
        for (const QVariant &v : left)
            if (!take(right, v))
                out.push_back(v);
        break;
    default: // EXCEPT DISTINCT: the elements of the first that the second lacks altogether
        // The right side is searched without taking from it, so every equal element on the left
        // drops out: (1, 1, 2) except (1) gives (2).
        for (const QVariant &v : left)
            if (std::none_of(right.begin(), right.end(), [&](const QVariant &w) { return sameElement(v, w); }))
                out.push_back(v);
        break;
    }
    auto r = std::make_shared<Collection>();
    r->type = x->type;
    qint64 n = 0;
    for (const QVariant &v : out)
        r->items[++n] = v;
    // The DISTINCT forms drop duplicates only here, and the survivors are numbered again from 1
    // without gaps.
    if (op == OpUnionDistinct || op == OpIntersectDistinct || op == OpExceptDistinct) {
        const std::vector<QVariant> d = distinctElements(*r);
        r->items.clear();
        n = 0;
        for (const QVariant &v : d)
            r->items[++n] = v;
    }
    return QVariant::fromValue(r);
}

// DELETE, EXTEND and TRIM of a collection variable.
void Interp::collectionMethod(Scope &sc, Slot &var, const Seg &m, Pos p)
{
    if (!IsCollection(var.value))
        var.value = DefaultValue(var.type);
    // This shares the variable's own collection, so the changes below need no writing back.
    const CollectionP col = var.value.value<CollectionP>();
    if (!col->initialized)
        Fail(C, 6531);
    const size_t n = m.args.size();
    // A varray's elements are deleted all at once or from the end (TRIM).
    if (var.type && var.type->limit > 0 && m.name == QLatin1String("DELETE") && n > 0)
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'DELETE'"));
    if (m.name == QLatin1String("DELETE")) {
        if (n == 0) {
            col->items.clear();
            col->sitems.clear();
            return;
        }
        // With one argument the range is a single subscript: DELETE(3) runs from 3 to 3.
        const QVariant a = arg(sc, m, 0), b = n > 1 ? arg(sc, m, 1) : a;
        if (IsNull(a) || IsNull(b))
            return;
        if (col->stringKeys()) {
            const QString lo = ToText(C, a), hi = ToText(C, b);
            for (auto it = col->sitems.lower_bound(lo); it != col->sitems.end() && it->first <= hi;)
                it = col->sitems.erase(it);
            return;
        }
        const qint64 lo = ToNum(C, a).toLongLong(), hi = ToNum(C, b).toLongLong();
        // The bounds need not exist: DELETE(2, 4) on subscripts 1, 3, 5 removes only 3. A lower
        // bound above the upper one removes nothing. erase hands back the next position, which
        // keeps the loop valid.
        for (auto it = col->items.lower_bound(lo); it != col->items.end() && it->first <= hi;)
            it = col->items.erase(it);
        return;
    }
    // Tested after DELETE has returned, because associative arrays do have that method.
    if (var.type->assoc && (m.name == QLatin1String("EXTEND") || m.name == QLatin1String("TRIM")))
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(m.name));
    if (m.name == QLatin1String("EXTEND")) {
        const qint64 count = n ? ToNum(C, arg(sc, m, 0)).toLongLong() : 1;
        qint64 last = col->items.empty() ? 0 : col->items.rbegin()->first;
        const QVariant fill = n > 1 ? col->items[ToNum(C, arg(sc, m, 1)).toLongLong()] : DefaultValue(var.type->element);
        // With a limit of 5 and a last subscript of 3, EXTEND(2) ends at 5 and passes, while
        // EXTEND(3) would end at 6 and fails. A limit of 0 means there is none.
        if (var.type->limit > 0 && last + count > var.type->limit)
            Fail(C, 6532);
        // Each new element gets its own clone, since a nested collection held by shared pointer
        // would otherwise be one object under several subscripts.
        for (qint64 k = 0; k < count; ++k)
            col->items[++last] = Clone(fill);
        return;
    }
    if (m.name == QLatin1String("TRIM")) {
        qint64 count = n ? ToNum(C, arg(sc, m, 0)).toLongLong() : 1;
        // Also keeps the loop below from stepping back from the end of an empty map.
        if (count > col->count())
            Fail(C, 6533);
        while (count-- > 0)
            col->items.erase(std::prev(col->items.end()));
        return;
    }
    FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(m.name));
}

// = and <> of nested tables: equal when they hold the same elements, in any order.
QVariant Interp::collectionsEqual(int op, const QVariant &a, const QVariant &b, Pos p)
{
    const CollectionP x = nestedTable(a, p), y = nestedTable(b, p);
    if (!x->initialized || !y->initialized)
        return {};
    // Different sizes settle the matter before NULLs are looked at: (1, NULL) = (1) is false, not
    // NULL.
    if (x->items.size() != y->items.size())
        return op == OpNe;
    for (const auto *c : {x.get(), y.get()})
        for (const auto &item : c->items)
            if (IsNull(item.second))
                return {};
    // One direction is enough because the sizes are equal: when each left element has taken a
    // right one, none is left over.
    const bool same = multisetOp(OpSubmultiset, a, b, p).toBool();
    return op == OpEq ? same : !same;
}

// CARDINALITY and SET of a nested table.
bool Interp::collectionFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r, Pos p)
{
    const size_t n = seg.args.size();
    if ((name == QLatin1String("CARDINALITY") || name == QLatin1String("SET")) && n == 1) {
        const QVariant v = arg(sc, seg, 0);
        if (IsCollection(v)) {
            const CollectionP c = nestedTable(v, p);
            if (name == QLatin1String("CARDINALITY")) {
                r = c->initialized ? QVariant(c->count()) : QVariant();
                return true;
            }
            // SET builds a new collection numbered from 1, so (4, 4, 2) becomes (4, 2) and the
            // argument keeps its duplicates. An uninitialized argument gives an uninitialized
            // result.
            auto d = std::make_shared<Collection>();
            d->type = c->type;
            d->initialized = c->initialized;
            qint64 k = 0;
            if (c->initialized)
                for (const QVariant &x : distinctElements(*c))
                    d->items[++k] = x;
            r = QVariant::fromValue(d);
            return true;
        }
    }
    return false;
}

} // namespace oda::embedded::plsql
