// Statements of the PL/SQL interpreter: a block with its exception handlers, a sequence of
// statements with GOTO, and each statement of the language (assignment, IF, CASE, the loops,
// EXIT and CONTINUE, calls, cursor statements).
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>

namespace oda::embedded::plsql {

// Runs before each statement and after each GOTO resolved in execBody, so a loop with an
// empty-looking body can still be cancelled. The request is cleared before the throw, otherwise
// the next statement run would be cancelled too.
void Interp::checkBreak()
{
    if (C.s.breakRequested()) {
        C.s.clearBreak();
        PErr e;
        e.code = 1013;
        e.msg = EOraError::Format(1013, OraText(1013));
        e.fatal = true; // a runaway loop cannot catch its own cancel
        throw e;
    }
}

// ---- blocks and statements

Flow Interp::execBlock(Scope &parent, const Block &b, Scope *paramScope)
{
    Scope sc;
    // With paramScope given, names are looked up through it and parent is not used at all.
    sc.parent = paramScope ? paramScope : &parent;
    sc.labelSym = b.label.isEmpty() ? 0 : Sym(b.label);
    // Declarations run outside the try, so an error in an initial value goes to the enclosing
    // block and not to this block's own handlers, as PL/SQL requires.
    declare(sc, b.decls);
    try {
        return execBody(sc, b.body);
    } catch (PErr &e) {
        if (e.fatal || b.handlers.empty())
            throw;
        // Handlers are tried in source order and the first match wins; with no match the error
        // goes on to the enclosing block.
        for (const Handler &h : b.handlers) {
            if (!matches(sc, h, e))
                continue;
            Frame &fr = C.frame();
            const PErr *saved = fr.handling;
            // Declared before the guard below, so on the way out the guard first puts the old
            // pointer back and then the copy dies. fr.handling thus never outlives what it points
            // to.
            const PErr caught = e;
            const size_t depth = C.frames.size();
            fr.handling = &caught;
            const auto restore = qScopeGuard([&] {
                // The frame is found again by its index instead of through fr, because calls made
                // by the handler may push and pop frames. The size check covers a frame that is
                // already gone.
                if (C.frames.size() >= depth)
                    C.frames[depth - 1].handling = saved;
            });
            // The handler sees the block's own declarations through sc. An error raised inside it
            // leaves the block, since the sibling handlers are not tried again.
            return execBody(sc, h.body);
        }
        throw;
    }
}

// Runs the statements in order and returns the first flow that is not Normal, except a GOTO whose
// label is in this very sequence. Other GOTOs are handed outward, so each enclosing sequence gets
// its turn to find the label, and a jump into a nested body is not possible.
Flow Interp::execBody(Scope &sc, const Body &body)
{
    for (size_t k = 0; k < body.size(); ++k) {
        const Flow f = execStmt(sc, *body[k]);
        if (f == Flow::Goto) {
            // a label of this sequence of statements, before or after the GOTO
            const auto it = std::find_if(body.begin(), body.end(), [&](const StmtP &s) { return s->at == C.flowLabel; });
            if (it == body.end())
                return f;
            C.flowLabel.clear();
            // The loop's ++k follows, so k is set one below the target: for index 3 it becomes 2.
            // For index 0 the unsigned value wraps and the increment brings it back to 0.
            k = size_t(it - body.begin()) - 1;
            checkBreak();
            continue;
        }
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

// Runs one pass of a loop body; stop is set when the loop must end.
Flow Interp::loopBody(Scope &sc, const Stmt &st, bool &stop)
{
    stop = false;
    const Flow f = execBody(sc, st.body);
    if (f == Flow::Exit) {
        // An empty label means the nearest loop. For EXIT outer inside an inner loop, the inner
        // one hands the flow on with the label still set, and the loop labelled outer consumes it
        // here.
        if (C.flowLabel.isEmpty() || C.flowLabel == st.label) {
            C.flowLabel.clear();
            stop = true;
            return Flow::Normal;
        }
        return f;
    }
    if (f == Flow::Continue) {
        // A CONTINUE meant for this loop becomes Normal with stop still false, so the loop goes on
        // with its next pass; one naming an outer loop ends this loop.
        if (C.flowLabel.isEmpty() || C.flowLabel == st.label) {
            C.flowLabel.clear();
            return Flow::Normal;
        }
        return f;
    }
    if (f == Flow::Return || f == Flow::Goto)
        return f;
    return Flow::Normal;
}

Flow Interp::execStmt(Scope &sc, const Stmt &st)
{
    checkBreak();
    C.frame().line = st.pos.line;
    try {
        switch (st.kind) {
        case SK::Null: return Flow::Normal;
        case SK::Assign: {
            const Expr &tg = *st.target;
            // Constants and anything that is not a plain variable fall through to the general path
            // below.
            if (tg.kind == EK::Name && tg.segs.size() == 1 && !tg.segs[0].call) {
                // the common "v := expr" without building a reference
                if (Slot *v = sc.lookup(tg.segs[0].sym); v && v->kind == Slot::Var && !v->constant) {
                    QVariant val = eval(sc, *st.value);
                    if (val.typeId() == QMetaType::QDateTime && v->type && (v->type->cls() & 4))
                        val = valueText(sc, *st.value, val); // a TIMESTAMP keeps its format as text
                    v->value = Coerce(C, val, v->type);
                    return Flow::Normal;
                }
            }
            const LRef r = lvalue(sc, *st.target);
            assign(r, eval(sc, *st.value));
            return Flow::Normal;
        }
        case SK::If: {
            for (size_t i = 0; i < st.conds.size(); ++i) {
                // A NULL condition yields no value and counts as false, so the next branch is
                // tried.
                const auto b = AsBool(C, eval(sc, *st.conds[i]), st.conds[i]->pos);
                if (b && *b)
                    return execBody(sc, st.bodies[i]);
            }
            // bodies holds one more entry than conds when there is an ELSE: with two conditions,
            // bodies[2] is the ELSE part.
            if (st.hasElse)
                return execBody(sc, st.bodies.back());
            return Flow::Normal;
        }
        case SK::Case: {
            // The selector is evaluated once, before the WHEN parts. A searched CASE has none,
            // which WhenMatches learns from its flag and not from the null value.
            const QVariant sel = st.value ? eval(sc, *st.value) : QVariant();
            for (size_t i = 0; i < st.conds.size(); ++i)
                if (WhenMatches(C, st.value != nullptr, sel, eval(sc, *st.conds[i]), st.conds[i]->pos))
                    return execBody(sc, st.bodies[i]);
            if (st.hasElse)
                return execBody(sc, st.bodies.back());
            // Unlike IF, a CASE with no match and no ELSE is an error, ORA-06592.
            Fail(C, 6592);
        }
        case SK::Loop: {
            for (Flow f = Flow::Normal;;)
                if (!nextPass(sc, st, f))
                    return f;
        }
        case SK::While: {
            for (;;) {
                // The body has moved the frame's line, so it is set back for an error in the
                // condition to be reported at the WHILE.
                C.frame().line = st.pos.line;
                const auto b = AsBool(C, eval(sc, *st.value), st.value->pos);
                if (!b || !*b)
                    return Flow::Normal;
                if (Flow f = Flow::Normal; !nextPass(sc, st, f))
                    return f;
            }
        }
        case SK::ForNum: {
            // Both bounds are evaluated once, so changing their variables inside the body does not
            // alter the number of passes.
            const QVariant lo = ToNum(C, eval(sc, *st.lo)), hi = ToNum(C, eval(sc, *st.hi));
            if (IsNull(lo) || IsNull(hi))
                FailValue(C, QStringLiteral("invalid LOOP bounds"));
            const qint64 a = ToInt64(C, lo), b = ToInt64(C, hi);
            Scope ls;
            ls.parent = &sc;
            ls.labelSym = st.label.isEmpty() ? 0 : Sym(st.label);
            Slot v;
            v.sym = st.varSym;
            v.type = Scalar(QStringLiteral("PLS_INTEGER"));
            // Keeps the body from assigning to the index through the short path of Assign; the
            // loop itself writes through val.
            v.constant = true;
            ls.names.push_back(std::move(v));
            QVariant &val = ls.names.back().value;
            // For 1..3 the index runs 1, 2, 3, or 3, 2, 1 with REVERSE. Bounds such as 5..1 give
            // no pass in either direction.
            for (qint64 i = st.reverse ? b : a; st.reverse ? i >= a : i <= b; st.reverse ? --i : ++i) {
                val = qlonglong(i);
                if (Flow f = Flow::Normal; !nextPass(ls, st, f))
                    return f;
            }
            return Flow::Normal;
        }
        case SK::ForCursor: return forCursorLoop(sc, st);
        case SK::Exit:
        case SK::Continue: {
            // A WHEN condition that is false or NULL leaves the loop running undisturbed.
            if (st.value) {
                const auto b = AsBool(C, eval(sc, *st.value), st.value->pos);
                if (!b || !*b)
                    return Flow::Normal;
            }
            // Set even when there is no label, so that loopBody does not compare against one left
            // from before.
            C.flowLabel = st.label.isEmpty() ? QString() : st.label;
            C.gotoPos = st.pos;
            return st.kind == SK::Exit ? Flow::Exit : Flow::Continue;
        }
        case SK::Return:
            // The value waits in C.retVal while the Return flow passes up through the enclosing
            // bodies and loops.
            C.retVal = st.value ? eval(sc, *st.value) : QVariant();
            return Flow::Return;
        case SK::Goto:
            C.flowLabel = st.label;
            C.gotoPos = st.pos;
            return Flow::Goto;
        case SK::Raise: raise(sc, st); return Flow::Normal;
        case SK::Sql: execSql(sc, *st.sql, st.pos); return Flow::Normal;
        case SK::Call: return callStatement(sc, st);
        case SK::Block: {
            const Flow f = execBlock(sc, *st.block);
            return f;
        }
        case SK::Open: return openStatement(sc, st);
        case SK::Fetch: return fetchStatement(sc, st);
        case SK::Close: return closeStatement(sc, st);
        case SK::ExecImmediate: execImmediate(sc, st); return Flow::Normal;
        case SK::Forall: forall(sc, st); return Flow::Normal;
        case SK::Pipe: break;
        }
    } catch (const EOraError &x) {
        // execBlock catches PErr, so errors of the EOraError kind are converted here before they
        // reach a block's handlers.
        throw FromOra(C, x);
    }
    // PIPE leaves the switch by break and ends here.
    FailCompile(st.pos, QStringLiteral("PLS-00103: statement not supported here"));
}

// A procedure call: a subprogram in scope, a collection method, a built-in package, a stored unit.
Flow Interp::callStatement(Scope &sc, const Stmt &st)
{
    const Expr &e = *st.value;
    // After resolveHead, i is the number of name segments it has used; the tests below compare it
    // with the full count to see what is left.
    size_t i = 0;
    if (Slot *s = resolveHead(sc, e.segs, i); s && s->kind == Slot::Sub && i == e.segs.size()) {
        callSub(sc, *s, e.segs[i - 1], false, e.pos);
        return Flow::Normal;
    } else if (s && s->kind == Slot::Var && i + 1 == e.segs.size() && !e.segs[i - 1].call && s->type
               && s->type->kind == RType::Collection) {
        collectionMethod(sc, *s, e.segs[i], e.pos);
        return Flow::Normal;
    } else if (s && s->kind == Slot::Var && e.segs.size() >= 2 && !e.segs.back().name.isEmpty()
               && (e.segs.back().name == QLatin1String("EXTEND") || e.segs.back().name == QLatin1String("TRIM")
                   || e.segs.back().name == QLatin1String("DELETE"))) {
        // a method of a collection that is an element or a field: o(2).EXTEND, r.list.DELETE
        const LRef r = lvalue(sc, e, e.segs.size() - 1);
        if (r.v && r.type && r.type->kind == RType::Collection) {
            // collectionMethod works on a slot, but an element or field has none. Its value is
            // copied into a temporary one and written back afterwards, so nothing is written back
            // if the method throws.
            Slot tmp;
            tmp.value = *r.v;
            tmp.type = r.type;
            collectionMethod(sc, tmp, e.segs.back(), e.pos);
            *r.v = tmp.value;
            return Flow::Normal;
        }
        FailCompile(e.pos, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e.segs[0].name));
    } else if (s) {
        // A name found in scope that cannot be called fails here, so a local declaration hides a
        // built-in or stored unit of the same name.
        FailCompile(e.pos, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e.segs[0].name));
    }
    QStringList name;
    for (const Seg &sg : e.segs)
        name << sg.name;
    QVariant dummy;
    // Built-ins are tried before stored units and so win over them when callBuiltin accepts the
    // name.
    if (callBuiltin(sc, name, &e.segs.back(), false, dummy, e.pos))
        return Flow::Normal;
    QString unit;
    if (Slot *m = storedMember(e.segs, i, unit, e.pos); m && m->kind == Slot::Sub && i == e.segs.size()) {
        callSub(sc, *m, e.segs[i - 1], false, e.pos, unit);
        return Flow::Normal;
    }
    FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(QLatin1Char('.'))));
}

} // namespace oda::embedded::plsql
