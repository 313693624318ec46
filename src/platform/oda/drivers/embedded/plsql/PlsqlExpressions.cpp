// Expressions of the PL/SQL interpreter: names and what they resolve to (variables, record fields,
// collection elements and methods, :NEW and :OLD, binds), assignment targets, and the evaluation
// of every kind of expression.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QRegularExpression>
#include <limits>

namespace oda::embedded::plsql {

// The segments of a dotted name of plain parts.
std::vector<Seg> SegsOf(const QStringList &name)
{
    // Lets names that come as plain strings, such as the reference of a %TYPE, go through
    // resolveHead() and storedMember(), which work on segments.
    std::vector<Seg> segs;
    for (const QString &part : name) {
        Seg g;
        g.name = part;
        g.sym = Sym(part);
        segs.push_back(std::move(g));
    }
    return segs;
}

// ---- names

Slot *Interp::resolveHead(Scope &sc, const std::vector<Seg> &segs, size_t &i)
{
    // Finds the slot that a dotted name begins with. i returns how many parts it took, so segs[i -
    // 1] is the part that names the slot and holds its arguments, and the rest are fields or
    // indexes still to apply. It stays 0 when nothing is found.
    i = 0;
    if (segs.empty())
        return nullptr;
    if (Slot *s = sc.lookup(segs[0].sym)) {
        i = 1;
        return s;
    }
    // label.name: a name of an enclosing labelled block or subprogram
    if (segs.size() > 1 && !segs[0].call) {
        // The search goes from the innermost scope outward and passes over a scope of that label
        // which lacks the name. OUTER.X takes two parts, so i becomes 2.
        for (Scope *s = &sc; s; s = s->parent) {
            if (s->labelSym == segs[0].sym) {
                if (Slot *sl = s->find(segs[1].sym)) {
                    i = 2;
                    return sl;
                }
            }
        }
    }
    return nullptr;
}

// :NEW.col and :OLD.col of the trigger's row; null when e is an ordinary bind.
// What a :NEW.col or :OLD.col reference resolved to for the trigger's row columns, kept in the
// expression: a trigger runs once per row.
struct TriggerRef
{
    // Which column list the index belongs to. A different list makes the cached answer stale, and
    // triggerValue() resolves the reference again.
    const std::vector<ColumnInfo> *cols = nullptr;
    int index = -1;
    bool isNew = false, pseudo = false;
    RTypeP type;
};

// Returns a pointer into the trigger's row, so that lvalue() can assign through it. write asks for
// a target and brings the checks on changing :NEW; type, when given, receives the column's type
// for the coercion.
QVariant *Interp::triggerValue(const Expr &e, bool write, RTypeP *type)
{
    TriggerRow *row = C.trig;
    auto ref = std::static_pointer_cast<TriggerRef>(e.rdata);
    if (!ref || ref->cols != (row ? row->cols : nullptr)) {
        auto r = std::make_shared<TriggerRef>();
        const QString which = e.parts.value(0).toUpper();
        r->isNew = which == QLatin1String("NEW");
        // Just NEW.col and OLD.col with two parts count. Anything else is remembered as an
        // ordinary bind, and null is returned for it at later passes without parsing the name
        // again.
        r->pseudo = e.parts.size() == 2 && (r->isNew || which == QLatin1String("OLD"));
        r->cols = row ? row->cols : nullptr;
        if (r->pseudo && r->cols) {
            r->index = row->column(e.parts[1]);
            if (r->index >= 0)
                r->type = columnType((*r->cols)[size_t(r->index)]);
        }
        e.rdata = r;
        ref = r;
    }
    if (!ref->pseudo)
        return nullptr;
    const bool isNew = ref->isNew;
    // A statement-level trigger has no row, so the reference fails as ORA-04082 at run time.
    if (!row || !row->cols)
        Fail(C, 4082, QStringLiteral("NEW or OLD references not allowed in table level triggers"));
    const int i = ref->index;
    if (i < 0)
        FailCompile(e.pos, QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(e.parts[0], e.parts[1]));
    // :OLD can never be assigned, and :NEW only where the trigger's row allows it.
    if (write && (!isNew || !row->newWritable))
        Fail(C, 4084, QStringLiteral("cannot change NEW values for this trigger type"));
    if (type)
        *type = ref->type;
    static QVariant null;
    std::vector<QVariant> *vals = isNew ? row->newVals : row->oldVals;
    // A side that the row does not carry reads as NULL instead of failing.
    if (!vals) {
        null = QVariant();
        return &null;
    }
    return &(*vals)[size_t(i)];
}

// INSERTING, UPDATING ['col'] and DELETING inside a trigger.
bool Interp::triggerPredicate(Scope &sc, const Expr &e, QVariant &r)
{
    // Looks at the first segment only, so the caller must have made sure that there is just one.
    // False means the name is no predicate and other meanings are still open.
    const Seg &sg = e.segs[0];
    const int event = C.trig ? C.trig->event : 0;
    if (sg.name == QLatin1String("INSERTING") && sg.args.empty())
        r = event == TrgInsert;
    else if (sg.name == QLatin1String("DELETING") && sg.args.empty())
        r = event == TrgDelete;
    else if (sg.name == QLatin1String("UPDATING") && sg.args.size() <= 1) {
        bool on = event == TrgUpdate;
        if (on && sg.args.size() == 1) {
            // UPDATING('sal') holds only when the statement is an UPDATE whose list of changed
            // columns has SAL. The argument is raised to upper case before the search, and without
            // a list the answer is false.
            const QString col = ToText(C, eval(sc, *sg.args[0])).toUpper();
            on = C.trig->updated && C.trig->updated->contains(col);
        }
        r = on;
    } else {
        return false;
    }
    return true;
}

// A stored function (standalone or of a package) that an SQL statement names.
QVariant Interp::callStoredFunction(Scope &sc, const Expr &e)
{
    // used returns how many parts storedMember() took. All of them must go into naming the
    // function, since nothing can follow its call here; otherwise the error is the ORA-00904 that
    // SQL gives for an unknown name.
    size_t used = 0;
    QString unit;
    Slot *m = storedMember(e.segs, used, unit, e.pos);
    QStringList name;
    for (const Seg &sg : e.segs)
        name << sg.name;
    if (!m || m->kind != Slot::Sub || used != e.segs.size())
        Fail(C, 904, QStringLiteral("\"%1\": invalid identifier").arg(name.join(QStringLiteral("\".\""))));
    return callSub(sc, *m, e.segs[used - 1], true, e.pos, unit);
}

BindParam *Interp::findBind(const QString &name, Pos p)
{
    // A bind matches in any letter case, with or without a leading colon in its stored name. A
    // missing one raises ORA-01008, so callers can use the result without a null test. It points
    // into C.binds and holds while that vector is not resized.
    if (C.binds)
        for (BindParam &b : *C.binds)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0
                || (b.name.startsWith(QLatin1Char(':')) && b.name.mid(1).compare(name, Qt::CaseInsensitive) == 0))
                return &b;
    Q_UNUSED(p);
    Fail(C, 1008, QStringLiteral("not all variables bound"));
}

// Whether an expression is of PLS_INTEGER (or one of its 32-bit subtypes) as declared: a variable
// of that type, or arithmetic of two such.
// The type a dotted name's parts from..to reach in t, field by field; null where one is no field.
RTypeP FieldType(RTypeP t, const std::vector<Seg> &segs, size_t from, size_t to)
{
    // to is exclusive, and from equal to to gives t back unchanged. A part with arguments ends the
    // walk with null, because an indexed element is not a plain field.
    for (size_t f = from; f < to && t; ++f) {
        const int fi = t->kind == RType::Record && !segs[f].call ? t->field(segs[f].sym) : -1;
        t = fi >= 0 ? t->fieldTypes[size_t(fi)] : RTypeP();
    }
    return t;
}

// True where an expression is a TIMESTAMP (of any kind) by its form: a variable or record field
// of such a type, a TIMESTAMP literal, or a standard function that gives one.
bool Interp::timestampExpr(Scope &sc, const Expr &e)
{
    // The form of the expression is examined because a DATE and a TIMESTAMP can both be held as a
    // QDateTime, which does not tell them apart.
    if (e.kind != EK::Name || e.segs.empty())
        return false;
    size_t i = 0;
    const Slot *s = resolveHead(sc, e.segs, i);
    if (!s) {
        static const QSet<QString> functions = {
            QStringLiteral("SYSTIMESTAMP"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
            QStringLiteral("TO_TIMESTAMP"), QStringLiteral("TO_TIMESTAMP_TZ"), QStringLiteral("FROM_TZ"),
            QStringLiteral("SYS_EXTRACT_UTC")};
        // Reached only when no name in scope hides the function, so a variable called
        // LOCALTIMESTAMP is judged by its own type.
        return e.segs.size() == 1 && functions.contains(e.segs[0].name.toUpper());
    }
    if (s->kind != Slot::Var || e.segs[i - 1].call)
        return false;
    const RTypeP t = FieldType(s->type, e.segs, i, e.segs.size());
    return t && t->kind == RType::Scalar && t->name.startsWith(QLatin1String("TIMESTAMP"));
}

// The text of a value as an implicit conversion writes it: a TIMESTAMP variable (or
// LOCALTIMESTAMP, TO_TIMESTAMP) in NLS_TIMESTAMP_FORMAT, anything else as ToText does.
QString Interp::valueText(Scope &sc, const Expr &e, const QVariant &v)
{
    // Only a date value written as a name can need the timestamp format; everything else goes
    // straight to ToText().
    if (v.typeId() == QMetaType::QDateTime && e.kind == EK::Name && !e.segs.empty()) {
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        bool ts = false;
        if (!s) {
            const QString f = e.segs[0].name.toUpper();
            ts = e.segs.size() == 1 && (f == QLatin1String("LOCALTIMESTAMP") || f == QLatin1String("TO_TIMESTAMP"));
        } else if (s->kind == Slot::Var && !e.segs[i - 1].call) {
            const RTypeP t = FieldType(s->type, e.segs, i, e.segs.size());
            // The name must be exactly TIMESTAMP here, while timestampExpr() takes every name that
            // begins so. Types with a zone in their name are therefore left to ToText().
            ts = t && t->kind == RType::Scalar && t->name == QLatin1String("TIMESTAMP");
        }
        if (ts)
            return FormatDate(v.toDateTime(), C.s.nls.value(QStringLiteral("NLS_TIMESTAMP_FORMAT"), QStringLiteral("DD-MON-RR HH.MI.SSXFF AM")));
    }
    return ToText(C, v);
}

// A CHAR value: a text literal, or a variable or record field of type CHAR or NCHAR.
bool Interp::charExpr(Scope &sc, const Expr &e)
{
    // Text literals count as CHAR, which is why comparing a CHAR variable with 'ab' ignores its
    // trailing blanks.
    if (e.kind == EK::Lit)
        return e.val.typeId() == QMetaType::QString;
    if (e.kind != EK::Name)
        return false;
    // An index or a call anywhere in the name makes the answer false, so such operands compare
    // without padding.
    for (const Seg &g : e.segs)
        if (g.call)
            return false;
    size_t i = 0;
    const Slot *s = resolveHead(sc, e.segs, i);
    if (!s || s->kind != Slot::Var)
        return false;
    RTypeP t = s->type;
    // Follows the parts after the variable through nested records; a part that is no field leaves
    // t null and the answer false.
    for (; t && i < e.segs.size(); ++i) {
        const int f = t->kind == RType::Record ? t->field(e.segs[i].sym) : -1;
        t = f < 0 ? RTypeP() : t->fieldTypes[size_t(f)];
    }
    return t && t->kind == RType::Scalar && (t->name == QLatin1String("CHAR") || t->name == QLatin1String("NCHAR"));
}

bool Interp::plsIntegerExpr(Scope &sc, const Expr &e)
{
    switch (e.kind) {
    case EK::Name: {
        // Only a bare variable name qualifies; record fields, indexed elements and function calls
        // do not.
        if (e.segs.size() != 1 || e.segs[0].call)
            return false;
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        return s && s->kind == Slot::Var && i == 1 && s->type && (s->type->cls() & 64);
    }
    case EK::Unary:
        return e.op == QLatin1String("-") && plsIntegerExpr(sc, *e.args[0]);
    case EK::Binary: {
        // The operator's code may not be cached yet, as this can look at an operand before it is
        // first evaluated. I * J qualifies when both variables do, but I / J does not, since a
        // quotient need not be whole.
        const int op = e.rk ? e.rk : OpCode(e.op);
        return (op == OpAdd || op == OpSub || op == OpMul) && plsIntegerExpr(sc, *e.args[0]) && plsIntegerExpr(sc, *e.args[1]);
    }
    default:
        return false;
    }
}

// The order of the attempts decides what hides what: names in scope, then trigger predicates,
// native functions, built-in packages, stored units and at last SQL functions. The outcome for a
// native function is cached in e.rk so that later passes skip the search.
QVariant Interp::evalName(Scope &sc, const Expr &e)
{
    QVariant r;
    // A name that once turned out to be a native function is one at every pass (scopes are static).
    if (e.rk == 2) // MOD, the loops' favourite
        return Arith(C, OpMod, arg(sc, e.segs[0], 0), arg(sc, e.segs[0], 1));
    if (e.rk == 1 && nativeFunction(sc, e.segs[0].name, e.segs[0], r, e.pos))
        return r;
    size_t i = 0;
    Slot *s = resolveHead(sc, e.segs, i);
    if (s) {
        switch (s->kind) {
        case Slot::Var: {
            // Passing i - 1 makes applySegs() begin with the head itself, whose arguments are the
            // index.
            if (e.segs[i - 1].call) // v(i): the head itself carries the index
                return applySegs(sc, s->value, s->type, e.segs, i - 1, e.pos);
            return i == e.segs.size() ? s->value : applySegs(sc, s->value, s->type, e.segs, i, e.pos);
        }
        case Slot::Sub: {
            // The result of a call has no declared type at hand, so the parts after it are
            // resolved from the value alone.
            QVariant v = callSub(sc, *s, e.segs[i - 1], true, e.pos);
            return i == e.segs.size() ? v : applySegs(sc, v, RTypeP(), e.segs, i, e.pos);
        }
        case Slot::Type: {
            // a collection constructor: t(1, 2, 3)
            const Seg &sg = e.segs[i - 1];
            // Associative tables have no constructor here, and nothing may follow the closing
            // parenthesis. Other uses of a type's name fall through to the PLS-00320 error below.
            if (s->type->kind == RType::Collection && !s->type->assoc && i == e.segs.size()) {
                auto col = std::make_shared<Collection>();
                col->type = s->type;
                // Elements are numbered from 1: T(7, 8) stores 7 under key 1 and 8 under key 2,
                // each coerced to the element type.
                for (size_t k = 0; k < sg.args.size(); ++k)
                    col->items[qint64(k + 1)] = Coerce(C, eval(sc, *sg.args[k]), s->type->element);
                // Checked after the arguments have been evaluated, so their side effects happen
                // even when the constructor fails. Four values for a varray of limit 3 give
                // ORA-06532.
                if (s->type->limit > 0 && qint64(sg.args.size()) > s->type->limit)
                    Fail(C, 6532);
                return QVariant::fromValue(col);
            }
            break;
        }
        default: break;
        }
        FailCompile(e.pos, QStringLiteral("PLS-00320: the declaration of the type of this expression is incomplete or malformed"));
    }
    if (C.inTrigger && e.segs.size() == 1 && triggerPredicate(sc, e, r))
        return r;
    if (e.segs.size() == 1 && nativeFunction(sc, e.segs[0].name, e.segs[0], r, e.pos)) {
        // 2 marks MOD with exactly two arguments, which the shortcut at the top reads without
        // checking their number; 1 marks the other native functions.
        e.rk = e.segs[0].name == QLatin1String("MOD") && e.segs[0].args.size() == 2 ? 2 : 1;
        return r;
    }
    QStringList name;
    for (const Seg &sg : e.segs)
        name << sg.name;
    if (callBuiltin(sc, name, &e.segs.back(), true, r, e.pos))
        return r;
    QString unit;
    // Sets i to the number of parts used and unit to the stored unit found, which callSub() is
    // given for the call.
    if (Slot *m = storedMember(e.segs, i, unit, e.pos)) {
        if (m->kind == Slot::Sub) {
            QVariant v = callSub(sc, *m, e.segs[i - 1], true, e.pos, unit);
            return i == e.segs.size() ? v : applySegs(sc, v, RTypeP(), e.segs, i, e.pos);
        }
        if (m->kind == Slot::Var)
            return i == e.segs.size() ? m->value : applySegs(sc, m->value, m->type, e.segs, i, e.pos);
        FailCompile(e.pos, QStringLiteral("PLS-00320: the declaration of the type of this expression is incomplete or malformed"));
    }
    return sqlFunction(sc, e);
}

// Reads what the parts from i on select in v: fields, indexes and collection methods. t follows
// along as the declared type, which is needed where the value is NULL and cannot tell its own
// fields.
QVariant Interp::applySegs(Scope &sc, QVariant v, RTypeP t, const std::vector<Seg> &segs, size_t i, Pos p)
{
    // Set when one segment has to be used twice. In R.TAB(3) the segment TAB first selects the
    // field; then i steps back, and the same segment is seen again with this flag on and supplies
    // the index 3.
    bool indexNext = false;
    for (; i < segs.size(); ++i) {
        const Seg &sg = segs[i];
        if (IsCollection(v)) {
            const CollectionP col = v.value<CollectionP>();
            const QString m = sg.name;
            // A name after a collection is a method, except on the head segment, where it is the
            // variable's own name, and on the second pass over a field, where it is the field's.
            if (!m.isEmpty() && i > 0 && !indexNext) {
                // methods
                auto key = [&](int k) { return arg(sc, sg, k); };
                if (m == QLatin1String("COUNT") || m == QLatin1String("FIRST") || m == QLatin1String("LAST")
                    || m == QLatin1String("NEXT") || m == QLatin1String("PRIOR") || m == QLatin1String("EXISTS")
                    || m == QLatin1String("LIMIT")) {
                    // EXISTS is the one method that may be asked of an uninitialized collection;
                    // it answers FALSE where the others raise ORA-06531.
                    if (!col->initialized && m != QLatin1String("EXISTS"))
                        Fail(C, 6531);
                    if (m == QLatin1String("COUNT"))
                        return col->count();
                    if (m == QLatin1String("LIMIT"))
                        return col->type && col->type->limit ? QVariant(qlonglong(col->type->limit)) : QVariant();
                    if (m == QLatin1String("EXISTS")) {
                        if (!col->initialized)
                            return false;
                        const QVariant k = key(0);
                        if (IsNull(k))
                            return false;
                        return col->stringKeys() ? col->sitems.count(ToText(C, k)) > 0
                                                 : col->items.count(ToNum(C, k).toLongLong()) > 0;
                    }
                    if (col->stringKeys()) {
                        if (col->sitems.empty())
                            return {};
                        if (m == QLatin1String("FIRST"))
                            return col->sitems.begin()->first;
                        if (m == QLatin1String("LAST"))
                            return col->sitems.rbegin()->first;
                        const QString k = ToText(C, key(0));
                        if (m == QLatin1String("NEXT")) {
                            // Works for a key that is not in the table as well: it finds the first
                            // one strictly after k in the map's order.
                            auto it = col->sitems.upper_bound(k);
                            return it == col->sitems.end() ? QVariant() : QVariant(it->first);
                        }
                        auto it = col->sitems.lower_bound(k);
                        return it == col->sitems.begin() ? QVariant() : QVariant(std::prev(it)->first);
                    }
                    // An empty collection has no FIRST, LAST, NEXT or PRIOR, so all four are NULL.
                    // COUNT, LIMIT and EXISTS have been answered above.
                    if (col->items.empty())
                        return {};
                    if (m == QLatin1String("FIRST"))
                        return qlonglong(col->items.begin()->first);
                    if (m == QLatin1String("LAST"))
                        return qlonglong(col->items.rbegin()->first);
                    const QVariant kv = key(0);
                    if (IsNull(kv))
                        return {};
                    const qint64 k = ToNum(C, kv).toLongLong();
                    if (m == QLatin1String("NEXT")) {
                        // With keys 1, 5 and 9, NEXT(5) and NEXT(6) both give 9, and NEXT(9) is
                        // NULL.
                        auto it = col->items.upper_bound(k);
                        return it == col->items.end() ? QVariant() : QVariant(qlonglong(it->first));
                    }
                    // lower_bound finds the first key not below k, so the one before it is the
                    // prior key. With keys 1, 5 and 9, PRIOR(6) gives 5, PRIOR(5) gives 1, and
                    // PRIOR(1) is NULL.
                    auto it = col->items.lower_bound(k);
                    return it == col->items.begin() ? QVariant() : QVariant(qlonglong(std::prev(it)->first));
                }
            }
            // An index comes as a part without a name, as the head itself, or as the second pass
            // over a record field.
            if (sg.call && (sg.name.isEmpty() || i == 0 || indexNext)) {
                indexNext = false;
                if (!col->initialized)
                    Fail(C, 6531);
                if (sg.args.size() != 1)
                    FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
                const QVariant k = eval(sc, *sg.args[0]);
                if (IsNull(k))
                    FailValue(C, QStringLiteral("NULL index table key value"));
                if (col->stringKeys()) {
                    auto it = col->sitems.find(ToText(C, k));
                    if (it == col->sitems.end())
                        Fail(C, 1403);
                    v = it->second;
                } else {
                    const qint64 n = ToNum(C, k).toLongLong();
                    auto it = col->items.find(n);
                    if (it == col->items.end()) {
                        // Nested tables and varrays tell a subscript out of range from a deleted
                        // element; the first raises inside SubscriptCheck(). A missing key of an
                        // associative table is NO_DATA_FOUND at once.
                        if (col->type && !col->type->assoc)
                            SubscriptCheck(C, *col, n);
                        Fail(C, 1403);
                    }
                    v = it->second;
                }
                // The next part applies to an element, so the declared type moves to the element
                // type along with the value.
                t = col->type ? col->type->element : RTypeP();
                continue;
            }
        }
        if (IsRecord(v) && !sg.name.isEmpty() && !indexNext) {
            const RecordP r = v.value<RecordP>();
            const int f = r->type ? r->type->field(sg.sym) : -1;
            if (f < 0)
                FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            v = r->vals[size_t(f)];
            t = r->type->fieldTypes[size_t(f)];
            if (sg.call) { // r.tab(i): the same part indexes the field next
                indexNext = true;
                --i;
            }
            continue;
        }
        // A record that is NULL still has its fields checked by the declared type. A known field
        // reads as NULL, and a misspelled one fails just as it does for a filled record.
        if (IsNull(v) && t && t->kind == RType::Record && !indexNext) {
            const int f = t->field(sg.sym);
            if (f < 0)
                FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            v = QVariant();
            t = t->fieldTypes[size_t(f)];
            continue;
        }
        FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name.isEmpty() ? QStringLiteral("()") : sg.name));
    }
    return v;
}

// end: the number of the name's parts to take (a prefix of it), all by default.
Interp::LRef Interp::lvalue(Scope &sc, const Expr &e, size_t end)
{
    // Gives a reference to the storage that the expression names, and creates missing records and
    // elements on the way. Inside a trigger :NEW is tried first; a null from triggerValue() means
    // an ordinary bind, handled next.
    if (e.kind == EK::Bind && C.inTrigger) {
        LRef r;
        if (QVariant *v = triggerValue(e, true, &r.type)) {
            r.v = v;
            return r;
        }
    }
    if (e.kind == EK::Bind) {
        LRef r;
        r.isBind = true;
        r.bind = findBind(e.parts.value(0), e.pos);
        return r;
    }
    if (e.kind != EK::Name)
        FailCompile(e.pos, QStringLiteral("PLS-00363: expression cannot be used as an assignment target"));
    size_t i = 0;
    Slot *s = resolveHead(sc, e.segs, i);
    QString unit;
    if (!s)
        s = storedMember(e.segs, i, unit, e.pos);
    if (!s)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    // Constants, cursors, types, exceptions and subprograms all resolve as names but cannot be
    // written.
    if (s->kind != Slot::Var || s->constant)
        FailCompile(e.pos, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(e.segs[0].name));
    LRef r;
    r.v = &s->value;
    r.type = s->type;
    // The head's own arguments are the first index, so the loop has to start with that segment
    // again.
    if (e.segs[i - 1].call)
        --i; // v(i) := ...
    // A caller that passes end gets the reference to a prefix of the name, such as the collection
    // T for T.EXTEND when end is 1.
    for (; i < e.segs.size() && i < end; ++i) {
        const Seg &sg = e.segs[i];
        if (r.type && r.type->kind == RType::Collection && sg.call && (sg.name.isEmpty() || &sg == &e.segs[0] || i + 1 <= e.segs.size())) {
            // A variable that does not hold a collection yet gets its type's default value.
            // Whether it can be indexed is then decided by the initialized flag below.
            if (!IsCollection(*r.v))
                *r.v = DefaultValue(r.type);
            const CollectionP col = r.v->value<CollectionP>();
            if (!col->initialized)
                Fail(C, 6531);
            if (sg.args.size() != 1)
                FailCompile(e.pos, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
            const QVariant k = eval(sc, *sg.args[0]);
            if (IsNull(k))
                FailValue(C, QStringLiteral("NULL index table key value"));
            QVariant *slot = nullptr;
            if (col->stringKeys()) {
                // The map adds the element if the key is new, which is how an associative table
                // grows on assignment.
                slot = &col->sitems[ToText(C, k)];
            } else {
                // Only associative tables may gain arbitrary keys. In a nested table with keys 1,
                // 2 and 4, assigning to 3 is allowed because it lies below the last key, while 5
                // raises ORA-06533.
                const qint64 n = ToNum(C, k).toLongLong();
                // A deleted element of a nested table takes a value again.
                if (!r.type->assoc && col->items.find(n) == col->items.end())
                    SubscriptCheck(C, *col, n);
                slot = &col->items[n];
            }
            r.type = r.type->element;
            // A new element of a record type must become a record first, so that T(1).NAME := 'x'
            // finds a field to write to.
            if (IsNull(*slot) && r.type && r.type->kind == RType::Record)
                *slot = DefaultValue(r.type);
            r.v = slot;
            continue;
        }
        if (r.type && r.type->kind == RType::Record && !sg.name.isEmpty()) {
            const int f = r.type->field(sg.sym);
            if (f < 0)
                FailCompile(e.pos, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            if (!IsRecord(*r.v))
                *r.v = DefaultValue(r.type);
            // RecordP is a shared pointer, so the address taken next lies inside the record that
            // the variable holds and not in a copy of it.
            const RecordP rec = r.v->value<RecordP>();
            r.v = &rec->vals[size_t(f)];
            r.type = r.type->fieldTypes[size_t(f)];
            if (sg.call) {
                // r.tab(i): index the field's collection next
                Expr dummy;
                Q_UNUSED(dummy);
                if (!r.type || r.type->kind != RType::Collection)
                    FailCompile(e.pos, QStringLiteral("PLS-00308: this construct is not allowed as the origin of an assignment"));
                const CollectionP col = r.v->value<CollectionP>();
                const QVariant k = eval(sc, *sg.args[0]);
                QVariant *slot = col->stringKeys() ? &col->sitems[ToText(C, k)] : &col->items[ToNum(C, k).toLongLong()];
                r.type = r.type->element;
                r.v = slot;
            }
            continue;
        }
        FailCompile(e.pos, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
    }
    return r;
}

void Interp::assign(const LRef &r, const QVariant &v)
{
    // A client bind has no PL/SQL type to coerce to, so the value is turned into its client form.
    // Records and collections have none and leave the bind NULL.
    if (r.isBind) {
        r.bind->value = IsRecord(v) || IsCollection(v) ? QVariant() : ClientValue(v);
        if (v.typeId() == QMetaType::Bool)
            FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        return;
    }
    *r.v = Coerce(C, v, r.type);
}

// ---- expressions

namespace {

// Two CHAR values compare blank-padded: trailing blanks do not count.
std::optional<int> PaddedCompare(Ctx &c, QString x, QString y)
{
    // x and y are the function's own copies, so the trimming does not touch the operands.
    const auto unpad = [](QString &t) {
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
    };
    unpad(x);
    unpad(y);
    // Settled before Compare() is called, because Oracle treats an empty text as NULL and the
    // result would be unknown. Two blanks against 'a' give -1, and against one blank 0.
    if (x.isEmpty() || y.isEmpty()) // all blanks: the least text, not NULL
        return x.isEmpty() && y.isEmpty() ? 0 : x.isEmpty() ? -1 : 1;
    return Compare(c, x, y);
}

} // namespace

// An invalid QVariant stands for NULL throughout. Some answers about an expression's form are
// stored in its node at the first pass (rk, padded, plsInt), which holds as long as the names in
// it keep their declarations.
QVariant Interp::eval(Scope &sc, const Expr &e)
{
    switch (e.kind) {
    case EK::Lit: return e.val;
    case EK::Name: return evalName(sc, e);
    case EK::Bind: {
        if (C.inTrigger)
            if (const QVariant *v = triggerValue(e, false, nullptr))
                return *v;
        const BindParam *b = findBind(e.parts.value(0), e.pos);
        if (IsBinary(b->value)) // a client's number is a NUMBER
            return NumFromDouble(C, b->value.toDouble());
        return IsNull(b->value) ? QVariant() : b->value; // a typed null becomes the engine's NULL
    }
    case EK::Unary: {
        const QVariant a = eval(sc, *e.args[0]);
        if (e.op == QLatin1String("NOT")) {
            // NOT of an unknown value stays unknown, so NULL goes in and NULL comes out.
            const auto b = AsBool(C, a, e.pos);
            return b ? QVariant(!*b) : QVariant();
        }
        if (e.op == QLatin1String("-") && IsInterval(a)) {
            const Interval iv = a.value<Interval>();
            return IntervalValue(iv.ym, -iv.v);
        }
        if (e.op == QLatin1String("IS EMPTY") || e.op == QLatin1String("IS A SET")) {
            const CollectionP c = nestedTable(a, e.pos);
            if (!c->initialized)
                return {};
            if (e.op == QLatin1String("IS EMPTY"))
                return c->items.empty();
            // The collection is a set when dropping duplicates leaves as many elements as before:
            // 1, 2, 2 has two distinct ones out of three and gives FALSE.
            return qint64(distinctElements(*c).size()) == qint64(c->items.size());
        }
        // Negation is 0 - a, so the operand's conversion to a number follows the rules of
        // subtraction.
        if (e.op == QLatin1String("-"))
            return Arith(C, QStringLiteral("-"), qlonglong(0), a);
        return ToNum(C, a);
    }
    case EK::Binary: {
        // 0 means not looked up yet. For a binary expression rk holds the operator's code, whereas
        // evalName() uses the same field to mark native functions.
        if (!e.rk)
            e.rk = OpCode(e.op);
        const int op = e.rk;
        if (op == OpAnd || op == OpOr) {
            const auto a = AsBool(C, eval(sc, *e.args[0]), e.pos);
            const bool isAnd = op == OpAnd;
            // The right side is not evaluated when the left decides, so its errors and side
            // effects do not occur, as in X <> 0 AND Y / X > 1 when X is 0.
            if (a && *a != isAnd) // FALSE AND x, TRUE OR x
                return *a;
            const auto b = AsBool(C, eval(sc, *e.args[1]), e.pos);
            // The right side can still decide when the left is NULL: NULL AND FALSE is FALSE, but
            // NULL AND TRUE goes on to the unknown result below.
            if (b && *b != isAnd)
                return *b;
            if (a && b)
                return *a;
            return {};
        }
        const QVariant a = eval(sc, *e.args[0]);
        const QVariant b = eval(sc, *e.args[1]);
        // Relies on the numbering of the operator codes: the multiset operators must come last,
        // from OpUnionAll on.
        if (op >= OpUnionAll)
            return multisetOp(op, a, b, e.pos);
        // A TIMESTAMP less a TIMESTAMP or a DATE is an INTERVAL DAY TO SECOND (two DATEs give days).
        const auto datetimeLike = [](const QVariant &v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QString; };
        // A cheap look at the values keeps plain number subtraction from paying for the
        // examination of both operands' forms. Text is let through because an operand that is a
        // TIMESTAMP by its form may hold text.
        if (op == OpSub && !IsNull(a) && !IsNull(b) && (datetimeLike(a) || datetimeLike(b))) {
            const bool ta = timestampExpr(sc, *e.args[0]), tb = timestampExpr(sc, *e.args[1]);
            // One side must be a TIMESTAMP by its form, and the other either that too or a real
            // date value. Two DATEs fail the first test and go on to ordinary arithmetic.
            if ((ta || tb) && (ta || a.typeId() == QMetaType::QDateTime) && (tb || b.typeId() == QMetaType::QDateTime)) {
                const QDateTime x = ToDate(C, a).toDateTime(), y = ToDate(C, b).toDateTime();
                // y.msecsTo(x) is x - y, positive when the left side is later. The factor turns
                // milliseconds into nanoseconds: 1.5 seconds apart gives 1500 and then 1500000000.
                return IntervalValue(false, y.msecsTo(x) * 1000000);
            }
        }
        if (op == OpCat) {
            const QString s = valueText(sc, *e.args[0], a) + valueText(sc, *e.args[1], b);
            // An empty text is NULL in Oracle, so a concatenation that yields nothing is returned
            // as NULL.
            return TextOrNull(s);
        }
        if ((op == OpEq || op == OpNe) && (IsCollection(a) || IsCollection(b)))
            return collectionsEqual(op, a, b, e.pos);
        // The six comparison codes must stay contiguous from OpEq to OpGe for this range test.
        if (op >= OpEq && op <= OpGe) {
            // -1 means not decided yet. Blank-padded comparison needs CHAR on both sides; one
            // VARCHAR2 operand makes trailing blanks count.
            if (e.padded < 0)
                e.padded = charExpr(sc, *e.args[0]) && charExpr(sc, *e.args[1]);
            std::optional<int> r;
            if (e.padded && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
                r = PaddedCompare(C, a.toString(), b.toString());
            else
                r = Compare(C, a, b);
            // A comparison with NULL is unknown, which is returned as NULL and not as FALSE; NOT,
            // AND and OR above depend on the difference.
            if (!r)
                return {};
            switch (op) {
            case OpEq: return *r == 0;
            case OpNe: return *r != 0;
            case OpLt: return *r < 0;
            case OpLe: return *r <= 0;
            case OpGt: return *r > 0;
            default: return *r >= 0;
            }
        }
        // Decided once for each expression from the declared types of its operands, not from the
        // size of their values.
        if (e.plsInt < 0)
            e.plsInt = (op == OpAdd || op == OpSub || op == OpMul) && plsIntegerExpr(sc, *e.args[0])
                    && plsIntegerExpr(sc, *e.args[1]);
        if (!e.plsInt)
            return Arith(C, op, a, b);
        // Two PLS_INTEGER operands add, subtract and multiply in 32 bits: ORA-01426 beyond, also
        // where the result goes to a NUMBER.
        QVariant r = Arith(C, op, a, b);
        if (!IsNull(r)) {
            // A result that is no integer is replaced by the largest 64-bit value so that the
            // range test rejects it too. 2147483647 + 1 gives 2147483648 and raises the overflow.
            const qlonglong x = IsInt(r) ? r.toLongLong() : std::numeric_limits<qlonglong>::max();
            if (x > 2147483647LL || x < -2147483648LL)
                FailOverflow(C);
        }
        return r;
    }
    case EK::IsNull: {
        const QVariant a = eval(sc, *e.args[0]);
        bool n = IsNull(a);
        // A collection is NULL only while uninitialized; one that was constructed without elements
        // is empty but not NULL.
        if (IsCollection(a))
            n = !a.value<CollectionP>()->initialized;
        return e.neg ? !n : n;
    }
    case EK::Like: return likeExpr(sc, e);
    case EK::Between: return betweenExpr(sc, e);
    case EK::In: {
        const QVariant a = eval(sc, *e.args[0]);
        // A NULL in the list matters only when nothing matches: 3 IN (1, NULL) is NULL, but 3 IN
        // (1, NULL, 3) is TRUE. NOT IN with a NULL in its list can thus be FALSE or NULL, never
        // TRUE.
        bool sawNull = false;
        for (size_t k = 1; k < e.args.size(); ++k) {
            const auto r = Compare(C, a, eval(sc, *e.args[k]));
            if (!r)
                sawNull = true;
            else if (*r == 0)
                return !e.neg;
        }
        if (sawNull)
            return {};
        return e.neg;
    }
    case EK::Case: {
        // The selector is evaluated once, before any WHEN. Slot 0 of args is reserved for it even
        // in a searched CASE, so the pairs of WHEN and THEN begin at 1.
        const QVariant sel = e.hasSelector ? eval(sc, *e.args[0]) : QVariant();
        // The first match ends the search, and the values and results of later branches are not
        // evaluated. Without an ELSE an unmatched CASE expression is NULL; it does not raise
        // CASE_NOT_FOUND.
        for (size_t k = 1; k + 1 < e.args.size(); k += 2)
            if (WhenMatches(C, e.hasSelector, sel, eval(sc, *e.args[k]), e.args[k]->pos))
                return eval(sc, *e.args[k + 1]);
        return e.elseExpr ? eval(sc, *e.elseExpr) : QVariant();
    }
    case EK::Attr: return attribute(sc, e);
    case EK::Sql: break;
    }
    FailCompile(e.pos, QStringLiteral("PLS-00103: expression not supported"));
}

// x [NOT] LIKE pattern [ESCAPE c], as a regular expression over the whole text.
QVariant Interp::likeExpr(Scope &sc, const Expr &e)
{
    const QVariant a = eval(sc, *e.args[0]), pat = eval(sc, *e.args[1]);
    const QVariant esc = e.args.size() > 2 ? eval(sc, *e.args[2]) : QVariant();
    if (IsNull(a) || IsNull(pat))
        return {};
    const QString s = ToText(C, a), pt = ToText(C, pat);
    // A null QChar means that there is no escape character; of a longer text only the first
    // character counts.
    const QChar ec = IsNull(esc) ? QChar() : ToText(C, esc).at(0);
    QString rx;
    for (int k = 0; k < pt.size(); ++k) {
        const QChar ch = pt[k];
        // The character after the escape is taken literally, so with ! as the escape the pattern
        // 10!% matches only the text 10%. An escape at the very end of the pattern has nothing to
        // act on and stands for itself.
        if (!ec.isNull() && ch == ec && k + 1 < pt.size()) {
            rx += QRegularExpression::escape(QString(pt[++k]));
            continue;
        }
        if (ch == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    // The pattern A_% becomes A..* and has to cover the whole text, so AB matches and A does not.
    // The option lets % and _ match line breaks as well, and \z does not forgive a trailing one as
    // $ would.
    const bool m = QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(rx), QRegularExpression::DotMatchesEverythingOption)
                       .match(s).hasMatch();
    return e.neg ? !m : m;
}

// x [NOT] BETWEEN lo AND hi, three-valued.
QVariant Interp::betweenExpr(Scope &sc, const Expr &e)
{
    // All three operands are evaluated before anything is compared, so an error in the upper bound
    // is raised even if the lower one already fails.
    const QVariant a = eval(sc, *e.args[0]), lo = eval(sc, *e.args[1]), hi = eval(sc, *e.args[2]);
    const auto x = Compare(C, a, lo), y = Compare(C, a, hi);
    std::optional<bool> r1 = x ? std::optional<bool>(*x >= 0) : std::nullopt;
    std::optional<bool> r2 = y ? std::optional<bool>(*y <= 0) : std::nullopt;
    std::optional<bool> r;
    // One bound that fails settles the answer even if the other is NULL: 5 BETWEEN 10 AND NULL is
    // FALSE, while 5 BETWEEN 1 AND NULL stays unknown.
    if ((r1 && !*r1) || (r2 && !*r2))
        r = false;
    else if (r1 && r2)
        r = true;
    // Only a known result is inverted, so NOT BETWEEN keeps NULL as NULL.
    if (r && e.neg)
        r = !*r;
    return Truth(r);
}

} // namespace oda::embedded::plsql
