// Calls of procedures and functions: the overload the arguments fit, parameters by position and
// by name with their defaults and modes, the call's frame and its OUT values.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>
#include <limits>

namespace oda::embedded::plsql {

// The kind of value an expression gives, as far as it shows without running it: 'N' number,
// 'T' text, 'D' date, 'B' boolean, 0 unknown.
char Interp::valueFamily(Scope &sc, const Expr &e)
{
    // Works from a declared type: class bit 2 (number) is tested before bit 4 (text), and a
    // missing or non-scalar type has no family.
    const auto ofType = [](const RTypeP &t) -> char {
        if (!t || t->kind != RType::Scalar)
            return 0;
        const int cls = t->cls();
        if (cls & 2)
            return 'N';
        if (cls & 4)
            return 'T';
        if (t->name == QLatin1String("DATE") || t->name.startsWith(QLatin1String("TIMESTAMP")))
            return 'D';
        return t->name == QLatin1String("BOOLEAN") ? 'B' : 0;
    };
    switch (e.kind) {
    case EK::Lit:
        // NULL fits a parameter of whatever type, so it must not count for or against an overload.
        if (IsNull(e.val))
            return 0;
        if (e.val.typeId() == QMetaType::QString)
            return 'T';
        if (e.val.typeId() == QMetaType::Bool)
            return 'B';
        if (e.val.typeId() == QMetaType::QDateTime)
            return 'D';
        return IsDecimal(e.val) || IsInt(e.val) || e.val.typeId() == QMetaType::Double ? 'N' : 0;
    case EK::Name: {
        // A part with an argument list would have to be run or indexed to know its type, so the
        // name stays unknown.
        for (const Seg &g : e.segs)
            if (g.call)
                return 0;
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        if (!s || s->kind != Slot::Var)
            return 0;
        RTypeP t = s->type;
        // Goes on from the part where resolveHead left i, one record field per part. A part that
        // is no field clears t, which ofType turns into 0.
        for (; t && i < e.segs.size(); ++i) {
            const int f = t->kind == RType::Record ? t->field(e.segs[i].sym) : -1;
            t = f < 0 ? RTypeP() : t->fieldTypes[size_t(f)];
        }
        return ofType(t);
    }
    case EK::Binary: {
        const int op = e.rk ? e.rk : OpCode(e.op);
        if (op == OpCat)
            return 'T';
        // The range tests rely on the order of the operator codes: comparisons and logic between
        // OpEq and OpOr, arithmetic between OpAdd and OpPow.
        if (op >= OpEq && op <= OpOr)
            return 'B';
        if (op >= OpAdd && op <= OpPow) {
            const char a = valueFamily(sc, *e.args[0]), b = valueFamily(sc, *e.args[1]);
            // Only number with number is certain; for a date plus 1 the families are 'D' and 'N',
            // so the result stays unknown.
            return a == 'N' && b == 'N' ? 'N' : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Adds 1 for an argument whose family matches its parameter's and takes 1 off for a mismatch;
// unknowns on either side count nothing. For f(1, 'a'), parameters (NUMBER, VARCHAR2) score 2 and
// (VARCHAR2, VARCHAR2) score 1 - 1 = 0.
int Interp::overloadScore(Scope &sc, Slot &slot, const Subprogram &cand, const Seg &seg, size_t positional)
{
    // Parameter types are resolved where the subprogram was declared, not where it is called.
    Scope ps;
    ps.parent = slot.declScope;
    int score = 0;
    for (size_t k = 0; k < seg.args.size(); ++k) {
        const Param *pr = nullptr;
        if (k < positional) {
            pr = k < cand.params.size() ? &cand.params[k] : nullptr;
        } else {
            const int want = Sym(seg.argNames.value(int(k)));
            for (const Param &q : cand.params)
                if (q.sym == want)
                    pr = &q;
        }
        const char have = pr ? valueFamily(sc, *seg.args[k]) : 0;
        if (!have)
            continue;
        char want = 0;
        // A type that fails to resolve only leaves want at 0 here; callSub resolves the types of
        // the chosen overload again, outside this catch.
        try {
            const RTypeP t = resolveType(ps, pr->type, {}, true);
            if (t && t->kind == RType::Scalar) {
                const int cls = t->cls();
                want = (cls & 2) ? 'N' : (cls & 4) ? 'T'
                     : (t->name == QLatin1String("DATE") || t->name.startsWith(QLatin1String("TIMESTAMP"))) ? 'D'
                     : t->name == QLatin1String("BOOLEAN") ? 'B' : 0;
            }
        } catch (const PErr &) {
        }
        if (want)
            score += want == have ? 1 : -1;
    }
    return score;
}

// ---- subprograms

QVariant Interp::callSub(Scope &sc, Slot &slot, const Seg &seg, bool function, Pos p, const QString &unit)
{
    const QString name = SymName(slot.sym);
    // Counts the leading arguments without a name; from this index on, arguments are matched by
    // name only.
    size_t positional = 0;
    while (positional < seg.args.size() && seg.argNames.value(int(positional)).isEmpty())
        ++positional;
    const Subprogram *sub = nullptr;
    int bestScore = std::numeric_limits<int>::min();
    for (const Subprogram *cand : slot.subs) {
        if (cand->function != function || positional > cand->params.size())
            continue;
        bool ok = true;
        // Each named argument must name a parameter of the candidate.
        for (size_t k = positional; k < seg.args.size() && ok; ++k) {
            const int want = Sym(seg.argNames.value(int(k)));
            ok = std::any_of(cand->params.begin(), cand->params.end(), [want](const Param &pr) { return pr.sym == want; });
        }
        // Each parameter not filled by position needs a named argument or a default: p(a, b
        // DEFAULT 1, c) accepts p(1, c => 3), but not p(1).
        for (size_t k = positional; k < cand->params.size() && ok; ++k) {
            const Param &pr = cand->params[k];
            const bool named = std::any_of(seg.argNames.begin(), seg.argNames.end(),
                                           [&](const QString &n) { return !n.isEmpty() && Sym(n) == pr.sym; });
            ok = named || pr.deflt;
        }
        if (!ok)
            continue;
        // Overloads of the same arity: the one whose parameter types the arguments fit.
        const int score = slot.subs.size() > 1 ? overloadScore(sc, slot, *cand, seg, positional) : 0;
        // Strictly greater, so on equal scores the candidate that comes first in slot.subs is
        // kept.
        if (!sub || score > bestScore) {
            sub = cand;
            bestScore = score;
        }
    }
    if (!sub) {
        if (std::none_of(slot.subs.begin(), slot.subs.end(), [&](const Subprogram *c) { return c->function == function; }))
            FailCompile(p, function ? QStringLiteral("PLS-00222: no function with name '%1' exists in this scope").arg(name)
                                    : QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name));
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
    }
    if (!sub->block)
        FailCompile(p, QStringLiteral("PLS-00328: A subprogram body must be defined for the forward declaration of %1.").arg(name));
    if (C.st.depth >= kMaxCallDepth)
        Fail(C, 6500);
    ++C.st.depth;
    // Set only after the depth check, so a refused call leaves the count alone; from here it drops
    // on return and on exception alike.
    const auto depthGuard = qScopeGuard([this] { --C.st.depth; });

    Scope ps;
    ps.parent = slot.declScope;
    ps.labelSym = sub->sym;
    ps.frameTop = true;
    // Argument expression and parameter index. The index also finds the value in ps.names, because
    // the loop adds exactly one slot per parameter, in order.
    std::vector<std::pair<const Expr *, size_t>> outs;
    for (size_t k = 0; k < sub->params.size(); ++k) {
        const Param &pr = sub->params[k];
        const Expr *a = nullptr;
        if (k < positional)
            a = seg.args[k].get();
        else
            for (size_t j = positional; j < seg.args.size(); ++j)
                if (Sym(seg.argNames.value(int(j))) == pr.sym)
                    a = seg.args[j].get();
        Slot v;
        v.sym = pr.sym;
        v.type = resolveType(ps, pr.type, p, true);
        // A parameter without OUT is read-only in the body.
        v.constant = !pr.out;
        if (a) {
            if (pr.out) {
                // Resolved before the body runs, so a bad target fails early. IN OUT starts from
                // the caller's current value, plain OUT from the type's default value.
                const LRef r = lvalue(sc, *a); // must be assignable
                outs.emplace_back(a, k);
                v.value = pr.in ? Coerce(C, r.isBind ? r.bind->value : *r.v, v.type) : DefaultValue(v.type);
            } else {
                v.value = Coerce(C, eval(sc, *a), v.type);
            }
        } else {
            // Defaults are evaluated in ps, not in the caller's scope, so they see the declaring
            // scope and the parameters already added.
            v.value = pr.deflt ? Coerce(C, eval(ps, *pr.deflt), v.type) : DefaultValue(v.type);
        }
        ps.names.push_back(std::move(v));
    }
    // Pushed after the arguments are evaluated, so an error in one of them is still traced to the
    // caller. An empty unit means the subprogram belongs to the caller's unit.
    Frame fr;
    fr.unit = unit.isEmpty() ? C.frame().unit : unit;
    fr.line = sub->pos.line;
    C.frames.push_back(fr);
    Flow f = Flow::Normal;
    try {
        f = execBlock(ps, *sub->block);
    } catch (PErr &e) {
        // Popped first, so that the line added is the caller's; nested calls thus build the trace
        // from the innermost outwards.
        C.frames.pop_back();
        if (!e.fatal)
            e.trace << TraceLine(C.frame());
        throw;
    }
    // A jump still pending here found no loop or label in the body, and must not carry on into the
    // caller's statements.
    if (f == Flow::Exit || f == Flow::Continue)
        FailCompile(C.gotoPos, QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"));
    if (f == Flow::Goto)
        FailCompile(C.gotoPos, QStringLiteral("PLS-00375: illegal GOTO statement; this GOTO cannot branch to label '%1'").arg(C.flowLabel));
    QVariant result;
    if (function) {
        // The body ended without RETURN. No inner call has traced this error, so the function's
        // own line is added before the pop and the caller's after it.
        if (f != Flow::Return) {
            PErr e;
            e.code = 6503;
            e.msg = EOraError::Format(6503, OraText(6503));
            e.trace << TraceLine(C.frame());
            C.frames.pop_back();
            e.trace << TraceLine(C.frame());
            throw e;
        }
        try {
            result = Coerce(C, C.retVal, resolveType(ps, sub->returnType, p, true));
        } catch (PErr &e) {
            C.frames.pop_back();
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            throw;
        }
    }
    // Cleared so that a later call cannot pick up this result.
    C.retVal = QVariant();
    C.frames.pop_back();
    // Reached only on normal completion, so an exception in the body leaves the caller's OUT
    // variables unassigned. Targets are resolved afresh, since the body may have changed what the
    // earlier reference pointed to; this evaluates their subscripts again.
    for (const auto &o : outs)
        assign(lvalue(sc, *o.first), ps.names[o.second].value);
    return result;
}

} // namespace oda::embedded::plsql
