// Cursors and bulk operations: declared cursors and cursor variables (OPEN, OPEN FOR, FETCH,
// their rows and row types) and FORALL with SQL%BULK_ROWCOUNT and SAVE EXCEPTIONS.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>

namespace oda::embedded::plsql {

// FORALL i IN lo .. hi | INDICES OF c [BETWEEN lo AND hi] | VALUES OF c [BETWEEN lo AND hi]
void Interp::forall(Scope &sc, const Stmt &st)
{
    // (the loop variable's value, the subscript its row count goes under), in order
    std::vector<std::pair<qint64, qint64>> steps;
    // An empty bound means no limit on that side, as for INDICES OF and VALUES OF without BETWEEN.
    // A bound that is written but evaluates to NULL is an error.
    std::optional<qint64> lo, hi;
    const auto bound = [&](const ExprP &e, std::optional<qint64> &out) {
        if (!e)
            return;
        const QVariant b = ToNum(C, eval(sc, *e));
        if (IsNull(b))
            FailValue(C, QStringLiteral("NULL index table key value"));
        out = b.toLongLong();
    };
    bound(st.lo, lo);
    bound(st.hi, hi);
    if (st.value) {
        const QVariant cv = eval(sc, *st.value);
        // The subscripts become integer steps, so a collection keyed by strings cannot drive the
        // statement.
        if (!IsCollection(cv) || cv.value<CollectionP>()->stringKeys())
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        const CollectionP col = cv.value<CollectionP>();
        const bool values = st.label == QLatin1String("VALUES");
        if (col->initialized)
            for (const auto &[k, item] : col->items) {
                // BETWEEN limits the subscripts, for VALUES OF as well, and not the values stored
                // under them.
                if ((lo && k < *lo) || (hi && k > *hi))
                    continue;
                if (!values) {
                    steps.emplace_back(k, k);
                    continue;
                }
                const QVariant n = ToNum(C, item);
                if (IsNull(n))
                    Fail(C, 22160, QStringLiteral("element at index [%1] does not exist").arg(k));
                // The loop variable takes the element while the row count is filed under the
                // element's subscript: 7 stored at subscript 3 gives the step (7, 3).
                steps.emplace_back(n.toLongLong(), k);
            }
    } else {
        // A lower bound above the upper one gives no steps, and the statement then runs zero times
        // without an error.
        for (qint64 i = *lo; i <= *hi; ++i)
            steps.emplace_back(i, i);
    }
    // The steps are complete by now, so nothing the executions do to the collection changes which
    // ones run.
    Scope ls;
    ls.parent = &sc;
    Slot v;
    v.sym = st.varSym;
    v.type = Scalar(QStringLiteral("PLS_INTEGER"));
    v.constant = true;
    // This slot has to stay the last in ls, because each pass sets the loop variable through
    // names.back(). It is marked constant for the statement that runs in the scope.
    ls.names.push_back(std::move(v));
    // Cleared after the bounds were evaluated, so a bound can still read the counts of the FORALL
    // before this one.
    C.bulkRowcount.clear();
    C.bulkErrors.clear();
    qint64 total = 0, iteration = 0;
    for (const auto &[value, subscript] : steps) {
        // Counts executions from 1 and is what the error list records: with INDICES OF over
        // subscripts 2 and 5, a failure at 5 is recorded as 2.
        ++iteration;
        ls.names.back().value = qlonglong(value);
        int failed = 0;
        // RETURNING ... BULK COLLECT INTO gathers the rows of every execution.
        C.appendReturning = iteration > 1;
        // Runs at the end of every pass, also on continue or an exception, so that a later
        // statement's RETURNING does not append to old rows.
        const auto noAppend = qScopeGuard([this] { C.appendReturning = false; });
        try {
            if (st.inner->kind == SK::ExecImmediate)
                execImmediate(ls, *st.inner);
            else
                execSql(ls, *st.inner->sql, st.inner->pos);
        } catch (const EOraError &x) {
            // SAVE EXCEPTIONS does not hold back a lost connection or ORA-01013, the user's
            // cancel; going on with the other steps would defeat both.
            if (!st.saveExceptions || EOraError::IsConnectionLost(x.ErrorCode()) || x.ErrorCode() == 1013)
                throw;
            failed = x.ErrorCode();
        } catch (const PErr &x) {
            if (!st.saveExceptions || x.fatal)
                throw;
            // An exception without a number is recorded as 6510, Oracle's code for an unhandled
            // user-defined exception, because 0 here means the execution succeeded.
            failed = x.code ? x.code : 6510;
        }
        if (failed) {
            // The failed execution changed nothing; the others go on.
            C.bulkErrors.emplace_back(iteration, failed);
            C.bulkRowcount[subscript] = 0;
            continue;
        }
        C.bulkRowcount[subscript] = C.sqlRowcount;
        total += C.sqlRowcount;
    }
    // SQL%ROWCOUNT covers the whole FORALL: executions of 2 rows, a saved failure and 3 rows give
    // 5. Without any steps it is 0 and %FOUND is false.
    C.sqlRowcount = total;
    C.sqlFound = total > 0;
    // Raised only after counts and errors are stored, so that the handler can read them through
    // the SQL% attributes.
    if (!C.bulkErrors.empty())
        Fail(C, 24381, QStringLiteral("error(s) in array DML"));
}

// Finds a cursor by name, first in the scopes and then, for a dotted name, among stored packages.
// The result may be a cursor variable's slot only when variables is true; otherwise such a name
// fails with PLS-00324.
Slot *Interp::cursorSlot(Scope &sc, const QStringList &name, Pos p, bool variables)
{
    std::vector<Seg> segs = SegsOf(name);
    size_t i = 0;
    Slot *s = resolveHead(sc, segs, i);
    if (!s && segs.size() > 1) {
        // a package's cursor or cursor variable
        QString unit;
        s = storedMember(segs, i, unit, p);
    }
    // The lookup moves i past the segments it used, so a leftover segment means the name goes on
    // beyond the cursor and is refused.
    if (!s || i != segs.size())
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(QLatin1Char('.'))));
    if (variables && s->kind == Slot::Var && s->type && s->type->kind == RType::RefCursor)
        return s;
    if (s->kind != Slot::Cursor)
        FailCompile(p, QStringLiteral("PLS-00324: cursor attribute may not be applied to non-cursor '%1'").arg(name.join(QLatin1Char('.'))));
    return s;
}

// The cursor of OPEN, FETCH or CLOSE: a declared cursor's slot, or null with var set to the
// cursor variable (a variable or parameter of a REF CURSOR type, or a bind).
Slot *Interp::cursorTarget(Scope &sc, const Stmt &st, LRef &var)
{
    if (st.target) {
        var = lvalue(sc, *st.target);
        if (!var.isBind && !(var.type && var.type->kind == RType::RefCursor))
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        // A bind of unknown type is accepted, since opening it is what gives it a cursor.
        if (var.isBind && var.bind->type != ParamType::Cursor && var.bind->type != ParamType::Unknown)
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        return nullptr;
    }
    Slot *s = cursorSlot(sc, st.cursor, st.pos, true);
    if (s->kind == Slot::Cursor)
        return s;
    // Points into the slot itself, so an assignment through var changes the variable, not a copy.
    var.v = &s->value;
    var.type = s->type;
    return nullptr;
}

// The cursor a cursor variable holds; ORA-01001 when it holds none.
CursorP Interp::heldCursor(const LRef &var)
{
    const QVariant &v = var.isBind ? var.bind->value : *var.v;
    // Only tells whether a cursor is there at all. A closed one is still held, so callers test
    // open themselves.
    if (!IsCursor(v))
        Fail(C, 1001);
    return v.value<CursorP>();
}

// OPEN ... FOR a query text, with its placeholders taking the USING values by position.
CursorP Interp::openDynamic(Scope &sc, const Stmt &st)
{
    const QString text = ToText(C, eval(sc, *st.value)).trimmed();
    if (text.isEmpty())
        Fail(C, 900, QStringLiteral("invalid SQL statement"));
    // The text was trimmed first, so a semicolon followed by blanks is caught too. Dynamic SQL
    // takes a bare statement without its terminator.
    if (text.endsWith(QLatin1Char(';')))
        Fail(C, 911, QStringLiteral("invalid character"));
    std::vector<QVariant> vals;
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        if (st.usingModes[k] != 0)
            FailCompile(st.pos, QStringLiteral("PLS-00254: OUT and IN/OUT modes cannot be used in this context"));
        vals.push_back(eval(sc, *st.usingArgs[k]));
    }
    const std::shared_ptr<Translation> t = translate(text, st.pos);
    if (t->kind != StatementKind::Select || t->action)
        Fail(C, 6504, QStringLiteral("PL/SQL: Return types of Result Set variables or query do not match"));
    // Compared before anything is prepared: a query with three placeholders and two USING values
    // stops here.
    if (size_t(t->binds.size()) > vals.size())
        Fail(C, 1008, QStringLiteral("not all variables bound"));
    auto cur = std::make_shared<CursorRt>();
    C.s.ensureInflated(false);
    const QByteArray u = t->sql.toUtf8();
    const int rc = sqlite3_prepare_v2(C.s.db(), u.constData(), int(u.size()), &cur->stmt, nullptr);
    if (rc != SQLITE_OK) {
        cur->stmt = nullptr;
        ThrowMapped(C.s, rc, t->sql, text);
    }
    bindAll(sc, cur->stmt, *t, {}, &vals);
    for (int i = 0; i < sqlite3_column_count(cur->stmt); ++i)
        cur->names << QString::fromUtf8(sqlite3_column_name(cur->stmt, i)).toUpper();
    cur->types = t->columnTypes;
    cur->t = t;
    // Set last, after prepare and binding have succeeded, so a failure on the way never leaves a
    // cursor marked open.
    cur->open = true;
    return cur;
}

// Opens every query that is not dynamic text. A slot brings the declaration's parameters and
// scope; without one, the inline query of OPEN FOR or a FOR loop runs in the caller's scope.
std::shared_ptr<CursorRt> Interp::openCursor(Scope &sc, Slot *slot, const SqlText *inlineQuery,
                                             const std::vector<ExprP> &args, Pos p)
{
    Scope tmp;
    Scope *qs = &sc;
    const SqlText *q = inlineQuery;
    if (slot) {
        const Decl &d = *slot->decl;
        // A query given with the statement goes before the declared one; when there is neither,
        // PLS-00341 follows below.
        if (!q)
            q = d.query.get();
        // The query and the parameter defaults see the names around the declaration, not those
        // around the OPEN. Only the arguments are evaluated in the caller's scope.
        tmp.parent = slot->declScope;
        if (args.size() > d.params.size())
            FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(d.name));
        for (size_t k = 0; k < d.params.size(); ++k) {
            const Param &pr = d.params[k];
            Slot v;
            v.sym = pr.sym;
            v.type = resolveType(tmp, pr.type, p, true);
            v.constant = true;
            // An argument given by the caller goes before the default. Either is coerced to the
            // parameter's type before the query can read it.
            v.value = k < args.size() ? Coerce(C, eval(sc, *args[k]), v.type)
                                      : pr.deflt ? Coerce(C, eval(tmp, *pr.deflt), v.type) : QVariant();
            tmp.names.push_back(std::move(v));
        }
        qs = &tmp;
    }
    if (!q)
        FailCompile(p, QStringLiteral("PLS-00341: declaration of cursor is incomplete or malformed"));
    const Prepared &pr = prepare(*qs, *q);
    std::shared_ptr<Translation> t = translate(pr.text, p);
    if (t->kind != StatementKind::Select)
        FailCompile(q->pos, QStringLiteral("PLS-00103: a cursor needs a query"));
    auto cur = std::make_shared<CursorRt>();
    if (t->forUpdate && slot) {
        // The row's ROWID rides along in front, where its table is one to take it from.
        const std::vector<Token> toks = Tokenize(pr.text);
        if (!toks.empty() && TokenText(pr.text, toks[0]).compare(u"SELECT", Qt::CaseInsensitive) == 0) {
            // SELECT id FROM t FOR UPDATE becomes SELECT ROWID AS "__ROWID", id FROM t FOR UPDATE.
            const QString withRowid = pr.text.left(toks[0].end()) + QStringLiteral(" ROWID AS \"__ROWID\",") + pr.text.mid(toks[0].end());
            // Not every query can take the extra column. When the translation throws, t still
            // holds the plain query and hidden stays unset, so the cursor works but cannot serve
            // CURRENT OF.
            try {
                t = translate(withRowid, p);
                cur->hidden = 1;
            } catch (const EOraError &) {
            }
        }
    }
    // Comes before the query itself is prepared. The callback gives the locking statement the same
    // bind values as the query, from the same scope.
    lockForUpdate(*t, [&](sqlite3_stmt *lock) { bindAll(*qs, lock, *t, pr.binds, nullptr); });
    C.s.ensureInflated(false);
    const QByteArray u = t->sql.toUtf8();
    const int rc = sqlite3_prepare_v2(C.s.db(), u.constData(), int(u.size()), &cur->stmt, nullptr);
    if (rc != SQLITE_OK) {
        cur->stmt = nullptr;
        ThrowMapped(C.s, rc, t->sql, pr.text);
    }
    bindAll(*qs, cur->stmt, *t, pr.binds, nullptr);
    // Starts after the hidden ROWID, whose type is dropped below as well, so names and types line
    // up with the rows fetchRow delivers.
    for (int i = cur->hidden; i < sqlite3_column_count(cur->stmt); ++i)
        cur->names << QString::fromUtf8(sqlite3_column_name(cur->stmt, i)).toUpper();
    cur->types = t->columnTypes;
    if (cur->hidden && !cur->types.empty())
        cur->types.erase(cur->types.begin());
    cur->open = true;
    cur->t = t;
    return cur;
}

bool Interp::fetchRow(CursorRt &cur, const Translation &t, std::vector<QVariant> &row)
{
    if (!cur.open)
        Fail(C, 1001);
    // SQLite would start the query again if stepped after its end, so the end is remembered and
    // further fetches just report no row.
    if (cur.done) {
        cur.found = 0;
        return false;
    }
    C.s.rownumCounter = 0;
    const Session::WalkScope walks(C.s, &cur.walks);
    const int rc = sqlite3_step(cur.stmt);
    if (rc == SQLITE_DONE) {
        cur.done = true;
        cur.found = 0;
        return false;
    }
    if (rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t.sql, t.sql);
    // Cleared only once a row has arrived, so at the end of the data the caller's vector is left
    // alone.
    row.clear();
    // The ROWID is kept on the cursor for WHERE CURRENT OF and left out of the row, so INTO
    // targets match the columns the query was written with.
    if (cur.hidden)
        cur.rowid = columnValue(cur.stmt, 0, t);
    for (int i = cur.hidden; i < sqlite3_column_count(cur.stmt); ++i)
        row.push_back(columnValue(cur.stmt, i, t));
    ++cur.rowcount;
    cur.found = 1;
    return true;
}

// Builds the record type of a FOR loop's index from the column names. These were put in upper case
// when the cursor was opened and do not include the hidden ROWID.
RTypeP Interp::cursorRowType(CursorRt &cur)
{
    auto t = std::make_shared<RType>();
    t->kind = RType::Record;
    for (int i = 0; i < cur.names.size(); ++i) {
        t->fieldNames << cur.names[i];
        t->fieldSyms.push_back(Sym(cur.names[i]));
        const OraType ot = size_t(i) < cur.types.size() ? cur.types[size_t(i)] : OraType::Unknown;
        t->fieldTypes.push_back(RTypeP()); // values keep the column's own type
        Q_UNUSED(ot);
    }
    return t;
}

// CLOSE of a declared cursor or a cursor variable.
Flow Interp::closeStatement(Scope &sc, const Stmt &st)
{
    LRef var;
    Slot *slot = cursorTarget(sc, st, var);
    if (!slot) {
        const CursorP held = heldCursor(var);
        // Closing twice is an error, through a cursor variable as well as for a declared cursor
        // below.
        if (!held->open)
            Fail(C, 1001);
        held->close(); // every copy of the variable sees it closed
        return Flow::Normal;
    }
    if (!slot->cursor->open)
        Fail(C, 1001);
    // %ROWCOUNT and the rest are gone with the cursor.
    slot->cursor = std::make_shared<CursorRt>();
    return Flow::Normal;
}

// FETCH [BULK COLLECT] INTO [LIMIT]: the next row or rows of a declared cursor or a cursor variable.
Flow Interp::fetchStatement(Scope &sc, const Stmt &st)
{
    LRef var;
    Slot *slot = cursorTarget(sc, st, var);
    // Holding the pointer keeps this cursor alive for the whole fetch, even if evaluating a target
    // replaces the one in the slot.
    const CursorP held = slot ? slot->cursor : heldCursor(var);
    CursorRt &cur = *held;
    if (!cur.open)
        Fail(C, 1001);
    const std::shared_ptr<Translation> t = cur.t;
    std::vector<QVariant> row;
    if (st.bulk) {
        // -1 stands for no LIMIT and reads to the end.
        const qint64 limit = st.limit ? ToNum(C, eval(sc, *st.limit)).toLongLong() : -1;
        std::vector<std::vector<QVariant>> rows;
        // The limit is tested before fetching, so no row is read and then dropped. With LIMIT 2
        // five rows come as 2, 2 and 1, and the last batch leaves %NOTFOUND true although it
        // brought a row.
        while ((limit < 0 || qint64(rows.size()) < limit) && fetchRow(cur, *t, row))
            rows.push_back(row);
        // BULK COLLECT replaces the collections' contents.
        for (size_t k = 0; k < st.into.size(); ++k) {
            const LRef r = lvalue(sc, *st.into[k]);
            if (!r.v || !IsCollection(*r.v))
                FailCompile(st.pos, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
            // The collection is refilled in place. With no rows it ends up initialized and empty,
            // not NULL.
            auto col = r.v->value<CollectionP>();
            col->items.clear();
            col->initialized = true;
            const RTypeP et = col->type ? col->type->element : RTypeP();
            for (size_t n = 0; n < rows.size(); ++n) {
                // A single target whose elements are records takes whole rows; otherwise the k-th
                // target takes the k-th column, as for SELECT id, name fetched into ids, names.
                QVariant v = st.into.size() == 1 && et && et->kind == RType::Record ? rowRecord(et, rows[n]) : rows[n].at(k);
                col->items[qint64(n + 1)] = Coerce(C, v, et);
            }
        }
        // A bulk fetch that got fewer rows than it asked for reached the end: %NOTFOUND.
        cur.found = limit >= 0 && qint64(rows.size()) == limit && limit > 0 ? 1 : 0;
        return Flow::Normal;
    }
    // Past the end the INTO variables keep their old values and nothing is raised; the program
    // learns of it from %NOTFOUND.
    if (fetchRow(cur, *t, row))
        intoTargets(sc, st.into, row);
    return Flow::Normal;
}

// OPEN of a declared cursor, or OPEN FOR of a cursor variable (a query, or a text with USING).
Flow Interp::openStatement(Scope &sc, const Stmt &st)
{
    LRef var;
    Slot *slot = cursorTarget(sc, st, var);
    if (!slot) {
        // A cursor variable opened again closes its query first.
        const QVariant old = var.isBind ? var.bind->value : *var.v;
        if (IsCursor(old))
            old.value<CursorP>()->close();
        // The old cursor is closed by now, so it stays closed even if opening the new one fails.
        CursorP cur = st.sql ? openCursor(sc, nullptr, st.sql.get(), {}, st.pos) : openDynamic(sc, st);
        assign(var, QVariant::fromValue(cur));
        return Flow::Normal;
    }
    // A declared cursor, unlike a variable, must be closed before it is opened again.
    if (slot->cursor && slot->cursor->open)
        Fail(C, 6511);
    slot->cursor = openCursor(sc, slot, st.sql.get(), st.cursorArgs, st.pos);
    return Flow::Normal;
}

// FOR r IN cursor | (query) LOOP: the rows as records, the cursor closed however the loop ends.
Flow Interp::forCursorLoop(Scope &sc, const Stmt &st)
{
    Slot *slot = st.sql ? nullptr : cursorSlot(sc, st.cursor, st.pos);
    auto cur = openCursor(sc, slot, st.sql.get(), st.cursorArgs, st.pos);
    if (slot) // its attributes and CURRENT OF read it while the loop runs
        slot->cursor = cur;
    // Runs on normal end, EXIT, RETURN and exceptions alike. The slot gets a fresh cursor, so the
    // declared one reads as closed and can be opened again.
    const auto closer = qScopeGuard([&] {
        cur->close();
        if (slot)
            slot->cursor = std::make_shared<CursorRt>();
    });
    const std::shared_ptr<Translation> t = cur->t;
    const RTypeP rt = cursorRowType(*cur);
    Scope ls;
    ls.parent = &sc;
    ls.labelSym = st.label.isEmpty() ? 0 : Sym(st.label);
    Slot v;
    v.sym = st.varSym;
    v.type = rt;
    ls.names.push_back(std::move(v));
    std::vector<QVariant> row;
    while (fetchRow(*cur, *t, row)) {
        // Each pass gets a new record, so what the body wrote into the last one is gone.
        ls.names.back().value = rowRecord(rt, row);
        // A false result ends the loop, and f then carries the flow the enclosing statements have
        // to act on.
        if (Flow f = Flow::Normal; !nextPass(ls, st, f))
            return f;
    }
    return Flow::Normal;
}

// A cursor's or SQL's attribute: %FOUND, %NOTFOUND, %ROWCOUNT, %ISOPEN, SQL%BULK_ROWCOUNT(i),
// SQL%BULK_EXCEPTIONS, and the ROWID of WHERE CURRENT OF.
QVariant Interp::attribute(Scope &sc, const Expr &e)
{
    if (e.parts.isEmpty()) { // SQL%...
        // A negative sqlFound means no SQL statement has set the attributes yet, and they read as
        // NULL.
        if (e.attr == QLatin1String("ROWCOUNT"))
            return C.sqlFound < 0 ? QVariant() : QVariant(qlonglong(C.sqlRowcount));
        if (e.attr == QLatin1String("FOUND"))
            return C.sqlFound < 0 ? QVariant() : QVariant(C.sqlFound > 0);
        if (e.attr == QLatin1String("NOTFOUND"))
            return C.sqlFound < 0 ? QVariant() : QVariant(C.sqlFound == 0);
        if (e.attr == QLatin1String("ISOPEN"))
            return false;
        if (e.attr == QLatin1String("BULK_ROWCOUNT") && e.args.size() == 1) {
            const QVariant k = ToNum(C, eval(sc, *e.args[0]));
            // The key is the subscript forall filed the count under, so for VALUES OF it is the
            // collection's subscript and not the element. An unknown or NULL subscript gives NULL.
            const auto it = IsNull(k) ? C.bulkRowcount.end() : C.bulkRowcount.find(k.toLongLong());
            return it == C.bulkRowcount.end() ? QVariant() : QVariant(qlonglong(it->second));
        }
        if (e.attr == QLatin1String("BULK_EXCEPTIONS.COUNT"))
            return qlonglong(C.bulkErrors.size());
        if (e.attr.startsWith(QLatin1String("BULK_EXCEPTIONS.")) && e.args.size() == 1) {
            const QVariant j = ToNum(C, eval(sc, *e.args[0]));
            // NULL turns into 0, which the range test below refuses together with anything beyond
            // the number of saved errors.
            const qint64 n = IsNull(j) ? 0 : j.toLongLong();
            if (n < 1 || n > qint64(C.bulkErrors.size()))
                return {};
            const auto &[iteration, code] = C.bulkErrors[size_t(n - 1)];
            return e.attr.endsWith(QLatin1String("ERROR_INDEX")) ? qlonglong(iteration) : qlonglong(code);
        }
        FailCompile(e.pos, QStringLiteral("PLS-00103: attribute %1 not supported").arg(e.attr));
    }
    CursorP held;
    if (Slot *slot = cursorSlot(sc, e.parts, e.pos, true); slot->kind == Slot::Cursor) {
        held = slot->cursor;
    } else {
        if (!IsCursor(slot->value)) {
            // A variable that never held a cursor can still be asked whether it is open; every
            // other attribute raises ORA-01001.
            if (e.attr == QLatin1String("ISOPEN"))
                return false;
            Fail(C, 1001);
        }
        held = slot->value.value<CursorP>();
    }
    const CursorRt &cur = *held;
    // Answered before the test below, since asking a closed cursor for %ISOPEN must give false and
    // not an error.
    if (e.attr == QLatin1String("ISOPEN"))
        return cur.open;
    if (!cur.open)
        Fail(C, 1001);
    if (e.attr == QLatin1String("ROWID$")) { // WHERE CURRENT OF
        if (!cur.hidden)
            FailCompile(e.pos, QStringLiteral("PLS-00404: cursor '%1' must be declared with FOR UPDATE to use with CURRENT OF")
                                   .arg(e.parts.join(QLatin1Char('.'))));
        // There is no current row before the first fetch or after the last one, and so no ROWID to
        // hand out.
        if (cur.found <= 0)
            Fail(C, 1410, QStringLiteral("invalid ROWID"));
        return cur.rowid;
    }
    if (e.attr == QLatin1String("ROWCOUNT"))
        return qlonglong(cur.rowcount);
    // Before the first fetch both %FOUND and %NOTFOUND are NULL, so a loop that tests %NOTFOUND
    // ahead of any fetch does not end on it.
    if (cur.found < 0)
        return {};
    if (e.attr == QLatin1String("FOUND"))
        return cur.found > 0;
    if (e.attr == QLatin1String("NOTFOUND"))
        return cur.found == 0;
    FailCompile(e.pos, QStringLiteral("PLS-00103: attribute %1 not supported").arg(e.attr));
}

} // namespace oda::embedded::plsql
