// The PL/SQL engine's entry points: the session's PL/SQL state, anonymous blocks as statements,
// trigger bodies and WHEN conditions, stored functions called from SQL (ora_plsql_fn) and the
// cursors that queries hand back (ora_cursor_open, REF CURSOR binds).
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlCheck.h"

#include <QScopeGuard>

namespace oda::embedded {

// SQLite will not fully close a connection that still has statements, so these must go while it is
// open. Finalizing a null pointer does nothing, so an entry that was not prepared needs no test.
PlsqlState::~PlsqlState()
{
    for (auto &kv : stmts)
        sqlite3_finalize(kv.second);
    for (auto &kv : dmlStatements) {
        sqlite3_finalize(kv.second.rows);
        sqlite3_finalize(kv.second.write);
    }
    sqlite3_finalize(dataVersion);
}

// Returns the session's cached statement for a text, reset and without bindings, or null if it
// does not compile. The cache owns it, so callers must not finalize it. Asking for the same text
// again resets the same statement, so one text cannot serve two runs at once, and a later new text
// may empty the cache.
sqlite3_stmt *PlsqlState::statement(const QString &sql)
{
    auto it = stmts.find(sql);
    if (it != stmts.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept for long and reused.
    const int rc = sqlite3_prepare_v3(db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    // Done after the prepare and before the insert, so the new statement is not among those
    // finalized. The test lets the cache reach 501 entries; the next new text empties it and
    // becomes the only one.
    if (stmts.size() > 500) { // a generated stream of texts must not pile up statements
        for (auto &kv : stmts)
            sqlite3_finalize(kv.second);
        stmts.clear();
    }
    stmts.emplace(sql, st);
    return st;
}

// The state is made on first use and then kept with the session, so cached statements, row cursors
// and depth counts carry over from one call to the next.
PlsqlState &Plsql(Session &s)
{
    if (!s.plsql)
        s.plsql = std::make_shared<PlsqlState>(s.db());
    return *s.plsql;
}

bool CursorOfValue(const QVariant &v, OpenCursor &out)
{
    if (!plsql::IsCursor(v))
        return false;
    const plsql::CursorP cur = v.value<plsql::CursorP>();
    // A cursor variable may be null, closed or without a statement; none of these can be fetched
    // from.
    if (!cur || !cur->open || !cur->stmt)
        return false;
    out.stmt = cur->stmt;
    out.t = cur->t;
    out.done = cur->done;
    // Holding the cursor keeps its statement alive while the copy is in use, even if the PL/SQL
    // variable goes out of scope.
    out.owner = cur;
    return true;
}

// Parks an open cursor under a number, because an SQL function can return a number to SQLite but
// not a cursor. TakeRowCursor turns the number back into the cursor.
qint64 KeepRowCursor(Session &s, const OpenCursor &c)
{
    PlsqlState &st = Plsql(s);
    constexpr size_t kOpenCursors = 300; // Oracle's default OPEN_CURSORS
    // Room is made before the insert, so no more than 300 are held: with 300 parked, one is
    // dropped for the next.
    while (st.rowCursors.size() >= kOpenCursors)
        st.rowCursors.erase(st.rowCursors.begin());
    // Numbers only count up, so one that was taken or dropped finds nothing instead of another
    // query's cursor.
    const qint64 id = ++st.lastRowCursor;
    st.rowCursors.emplace(id, c);
    return id;
}

// Hands the cursor over and forgets it, so each number works once and a second call returns false.
bool TakeRowCursor(Session &s, qint64 id, OpenCursor &out)
{
    PlsqlState &st = Plsql(s);
    const auto it = st.rowCursors.find(id);
    if (it == st.rowCursors.end())
        return false;
    out = it->second;
    st.rowCursors.erase(it);
    return true;
}

} // namespace oda::embedded

namespace oda::embedded::plsql {

const QString kCallSavepoint = QStringLiteral("PLSQL$CALL");

namespace {

// ---- the top level

void RunBlock(Session &s, const Unit &u, std::vector<BindParam> &params)
{
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    c.binds = &params;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    // An error can leave the interpreter in the middle of nested calls, so the depth at entry is
    // kept and put back by undo().
    const int depth = st.depth;
    auto undo = [&] {
        st.depth = depth;
        // A failed block must leave none of its own changes behind. There is something to go back
        // to only if the run set the savepoint and a transaction is still open.
        if (c.savepointSet && s.inTransaction()) {
            try {
                s.rollbackTo(kCallSavepoint);
            } catch (const EOraError &) {
                // the savepoint went with a COMMIT or ROLLBACK inside the block
            }
        }
    };
    try {
        const Flow f = in.execBlock(global, *u.block);
        // A loop would have used up an EXIT or CONTINUE, so one that arrives here had none around
        // it. In the same way a GOTO that arrives here found no label in the blocks it left.
        if (f == Flow::Exit || f == Flow::Continue)
            FailCompile(c.gotoPos, QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"));
        if (f == Flow::Goto)
            FailCompile(c.gotoPos, QStringLiteral("PLS-00375: illegal GOTO statement; this GOTO cannot branch to label '%1'").arg(c.flowLabel));
    } catch (PErr &e) {
        undo();
        // A user-defined exception without a number reports ORA-06510, unhandled user-defined
        // exception; one given a number keeps it.
        const int code = e.user && !e.code ? 6510 : e.code;
        QString msg = e.msg;
        if (!e.fatal)
            for (const QString &l : e.trace)
                msg += QLatin1Char('\n') + l;
        throw EOraError(code, msg);
    } catch (const EOraError &e) {
        undo();
        // ORA-01013 is the user's cancel and goes on unchanged. A message that already has an
        // ORA-06512 line was traced further in, and a second trace would repeat it.
        if (e.ErrorCode() == 1013 || e.Message().contains(QLatin1String("ORA-06512")))
            throw;
        throw EOraError(e.ErrorCode(), e.Message() + QLatin1Char('\n') + TraceLine(c.frame()));
    }
}

} // namespace

namespace {

// Turns NEW.x and OLD.x of a WHEN condition into the :NEW.x and :OLD.x the body would write.
void BindRowNames(Expr &e)
{
    // Only the plain two-part form is turned: NEW.SAL becomes the bind with parts NEW and SAL. A
    // longer name or one with a call stays a name, though its arguments are still searched below.
    if (e.kind == EK::Name && e.segs.size() == 2 && !e.segs[0].call && !e.segs[1].call
        && (e.segs[0].name == QLatin1String("NEW") || e.segs[0].name == QLatin1String("OLD"))) {
        e.kind = EK::Bind;
        // The parts are copied out before the segments that hold them are cleared.
        e.parts = QStringList{e.segs[0].name, e.segs[1].name};
        e.segs.clear();
        return;
    }
    for (ExprP &a : e.args)
        if (a)
            BindRowNames(*a);
    for (Seg &sg : e.segs)
        for (ExprP &a : sg.args)
            if (a)
                BindRowNames(*a);
    if (e.elseExpr)
        BindRowNames(*e.elseExpr);
}

} // namespace

// Does not catch the CompileError that ParseExpression throws for bad text, so the caller has to.
ExprP ParseTriggerCondition(const QString &text)
{
    ExprP e = ParseExpression(text);
    BindRowNames(*e);
    return e;
}

namespace {

// A compound trigger's declarations, alive for one triggering statement.
struct CompoundState
{
    // Each section's own scope points to this one as its parent, so it has to stay at one address
    // while the statement runs.
    Scope scope;
};

// Declared ahead because the entry points below come before its definition. A null outer means a
// simple trigger, and a null row means there is no current row.
void RunTriggerBlock(Session &s, const Block &block, Scope *outer, const QString &trigger, TriggerRow *row,
                     const std::function<void()> *openSavepoint, bool declareOnly = false, const Unit *unit = nullptr);

} // namespace

// Runs the shared declarations once and returns them as an opaque handle. The caller keeps it for
// the whole triggering statement and passes it to each FireCompoundSection, so that a counter
// raised in a row section can be read in AFTER STATEMENT. Releasing the handle ends the variables.
std::shared_ptr<void> StartCompoundTrigger(Session &s, const Unit &body, const QString &trigger)
{
    auto state = std::make_shared<CompoundState>();
    // Only fills the block parameter; with declareOnly set no block is executed.
    static const Block none;
    RunTriggerBlock(s, none, &state->scope, trigger, nullptr, nullptr, true, &body);
    return state;
}

// The state must come from StartCompoundTrigger, as the cast is not checked. The section is 0 to 3
// as compoundTrigger numbers them, and the trigger must have it, since the pointer is used without
// a test.
void FireCompoundSection(Session &s, const Unit &body, int section, const std::shared_ptr<void> &state, const QString &trigger,
                         TriggerRow *row, const std::function<void()> &openSavepoint)
{
    RunTriggerBlock(s, *body.sections[section], &std::static_pointer_cast<CompoundState>(state)->scope, trigger, row, &openSavepoint);
}

void FireTrigger(Session &s, const Unit &body, const QString &trigger, TriggerRow *row, const std::function<void()> &openSavepoint)
{
    RunTriggerBlock(s, *body.block, nullptr, trigger, row, &openSavepoint);
}

namespace {

void RunTriggerBlock(Session &s, const Block &block, Scope *outer, const QString &trigger, TriggerRow *row,
                     const std::function<void()> *openSavepoint, bool declareOnly, const Unit *unit)
{
    PlsqlState &st = Plsql(s);
    // Tested before the count is raised: 32 triggers may be active and the 33rd is refused. The
    // guard below does not exist yet, so this throw leaves the count as it was.
    if (st.triggerDepth >= 32) // triggers that fire each other without end
        throw EOraError(36, EOraError::Format(36, QStringLiteral("maximum number of recursive SQL levels (32) exceeded")));
    Ctx c(s, st);
    std::vector<BindParam> none;
    c.binds = &none;
    c.trig = row;
    c.inTrigger = true;
    c.openStatementSavepoint = openSavepoint; // the statement's own savepoint undoes what the trigger did
    Frame f;
    f.unit = trigger;
    c.frames.push_back(f);
    Interp in(c);
    Scope global;
    // Names not found in the block are looked up in the compound trigger's shared declarations; a
    // simple trigger has no parent here.
    global.parent = outer;
    const int depth = st.depth;
    ++st.triggerDepth;
    // Puts both counts back on return and on error alike, so that a failed trigger does not use up
    // levels for the rest of the session.
    const auto restore = qScopeGuard([&] {
        st.depth = depth;
        --st.triggerDepth;
    });
    auto fired = [&] { return QStringLiteral("ORA-04088: error during execution of trigger '%1'").arg(trigger); };
    try {
        // The declarations go straight into the outer scope and not into the local one, which ends
        // with this call.
        if (declareOnly)
            in.declareAll(*outer, unit->decls);
        else
            in.execBlock(global, block);
    } catch (PErr &e) {
        const int code = e.user && !e.code ? 6510 : e.code;
        QString msg = e.msg;
        // A normal error reads message, trace lines, then the ORA-04088 line with the trigger's
        // name. A fatal one keeps its bare message.
        if (!e.fatal) {
            for (const QString &l : e.trace)
                msg += QLatin1Char('\n') + l;
            msg += QLatin1Char('\n') + fired();
        }
        throw EOraError(code, msg);
    } catch (const EOraError &e) {
        if (e.ErrorCode() == 1013)
            throw;
        QString msg = e.Message();
        // Errors from nested SQL may carry a trace already. Unlike in RunBlock such a message is
        // still extended, because the line naming this trigger has to follow in either case.
        if (!msg.contains(QLatin1String("ORA-06512")))
            msg += QLatin1Char('\n') + TraceLine(c.frame());
        throw EOraError(e.ErrorCode(), msg + QLatin1Char('\n') + fired());
    }
}

} // namespace

// Evaluates a WHEN condition with the row at hand; cond must come from ParseTriggerCondition, so
// that NEW and OLD are binds.
bool TriggerCondition(Session &s, const Expr &cond, TriggerRow &row)
{
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    std::vector<BindParam> none;
    c.binds = &none;
    c.trig = &row;
    c.inTrigger = true;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    try {
        const auto b = AsBool(c, in.eval(global, cond), cond.pos);
        // A condition that is neither true nor false counts as not met: with a null COMM, NEW.COMM
        // > 100 does not fire the trigger.
        return b && *b;
    } catch (PErr &e) {
        throw EOraError(e.user && !e.code ? 6510 : e.code, e.msg);
    }
}

// Builds the expression tree that a parsed call would have given, with the values as literals, and
// lets the interpreter run it. The name must have at least one part, because the call is attached
// to the last: in PKG.F(1) the arguments belong to F.
QVariant CallFromSql(Session &s, const QStringList &name, const std::vector<QVariant> &args, const QStringList &argNames)
{
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    std::vector<BindParam> none;
    c.binds = &none;
    c.inQuery = true;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    Expr e;
    e.kind = EK::Name;
    e.segs = SegsOf(name);
    Seg &call = e.segs.back();
    call.call = true;
    for (size_t i = 0; i < args.size(); ++i) {
        auto x = std::make_unique<Expr>();
        x->kind = EK::Lit;
        x->val = args[i];
        call.args.push_back(std::move(x));
        // Past the end of the list value() gives an empty string, so the names stay as many as the
        // arguments and an empty one marks a positional argument.
        call.argNames << argNames.value(qsizetype(i));
    }
    const int depth = st.depth;
    // Restored on every way out, since an error may skip the interpreter's own counting down.
    const auto restore = qScopeGuard([&] { st.depth = depth; });
    try {
        return in.callStoredFunction(global, e);
    } catch (PErr &x) {
        QString msg = x.msg;
        // The line of the empty frame pushed above is left out; it stands for the calling SQL and
        // not for a PL/SQL unit.
        if (!x.fatal)
            for (const QString &l : x.trace)
                if (l != TraceLine(Frame{}))
                    msg += QLatin1Char('\n') + l;
        throw EOraError(x.user && !x.code ? 6510 : x.code, msg);
    }
}

} // namespace oda::embedded::plsql

namespace oda::embedded {

namespace {

// ora_plsql_fn(parts, name part..., argument...): a stored function called from SQL.
void FnPlsql(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    try {
        // A negative count of name parts: the argument names follow the name, as one text.
        const int signedParts = argc > 0 ? sqlite3_value_int(argv[0]) : 0;
        const int parts = std::abs(signedParts);
        // With 2 the name is argv[1] and argv[2] and the arguments start at 3. With -2 the text of
        // argument names sits at 3 and the arguments start at 4.
        const int first = parts + 1 + (signedParts < 0 ? 1 : 0);
        // Also catches a call without arguments, as the count is then 0. A call that has just the
        // name is valid and passes no arguments.
        if (parts < 1 || parts > 3 || argc < first)
            Throw(909, QStringLiteral("invalid number of arguments"));
        QStringList name;
        for (int i = 1; i <= parts; ++i)
            name << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])));
        QStringList argNames;
        // Empty pieces are kept, so ",X" leaves the first argument positional and names the second
        // X.
        if (signedParts < 0)
            argNames = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[parts + 1]))).split(QLatin1Char(','));
        std::vector<QVariant> args;
        for (int i = first; i < argc; ++i) {
            sqlite3_value *v = argv[i];
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: args.emplace_back(qlonglong(sqlite3_value_int64(v))); break;
            case SQLITE_FLOAT: args.emplace_back(sqlite3_value_double(v)); break;
            case SQLITE_TEXT:
                args.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
                break;
            case SQLITE_BLOB: {
                dec::Decimal d; // a long NUMBER keeps every digit
                if (dec::IsEncoded(v) && dec::FromValue(v, d))
                    args.emplace_back(QVariant::fromValue(d));
                else
                    args.emplace_back(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
                break;
            }
            // An SQL NULL becomes an empty QVariant.
            default: args.emplace_back(); break;
            }
        }
        const QVariant r = plsql::CallFromSql(s, name, args, argNames);
        // Null is settled first, so the type tests below deal only with real values.
        if (plsql::IsNull(r)) {
            sqlite3_result_null(ctx);
        } else if (r.typeId() == QMetaType::LongLong || r.typeId() == QMetaType::Int) {
            sqlite3_result_int64(ctx, r.toLongLong());
        } else if (plsql::IsInterval(r)) {
            sqlite3_result_int64(ctx, r.value<plsql::Interval>().v);
        } else if (r.typeId() == QMetaType::Double) {
            sqlite3_result_double(ctx, r.toDouble());
        } else if (IsDecimal(r)) {
            if (!dec::Result(ctx, *static_cast<const dec::Decimal *>(r.constData())))
                Throw(1426, QStringLiteral("numeric overflow"));
        } else if (r.typeId() == QMetaType::QDateTime) {
            // Fractional seconds are written only if there are any.
            const QByteArray b = DateText(r.toDateTime(), r.toDateTime().time().msec() != 0).toUtf8();
            // The buffer dies with this branch, so SQLite is told to make its own copy.
            sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (r.typeId() == QMetaType::QByteArray) {
            const QByteArray b = r.toByteArray();
            sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (r.typeId() == QMetaType::QString) {
            const QByteArray b = r.toString().toUtf8();
            // In Oracle an empty string is NULL, and SQL has to see it that way.
            if (b.isEmpty())
                sqlite3_result_null(ctx);
            else
                sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (plsql::IsCursor(r)) {
            OpenCursor oc;
            // The result is the number under which the cursor is parked, to be redeemed with
            // TakeRowCursor. A cursor that is closed gives NULL.
            if (CursorOfValue(r, oc))
                sqlite3_result_int64(ctx, KeepRowCursor(s, oc));
            else
                sqlite3_result_null(ctx);
        } else {
            Throw(902, QStringLiteral("invalid datatype"));
        }
    } catch (const EOraError &e) {
        // SQLite calls this from C code, which an exception must not cross, so every error becomes
        // the function's error result.
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (...) {
        sqlite3_result_error(ctx, "ORA-06500: PL/SQL: storage error", -1);
    }
}

} // namespace

namespace {

// The query of a CURSOR expression, open on its own statement.
struct CursorExpression
{
    sqlite3_stmt *stmt = nullptr;
    // Also covers a failed prepare, which leaves the pointer null.
    ~CursorExpression() { sqlite3_finalize(stmt); }
};

// ora_cursor_open(query, column types, number of binds, binds..., outer values...): opens the
// translated query of a CURSOR expression for the row; the outer row's values it uses are its
// parameters after the binds.
void FnCursorOpen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    try {
        if (argc < 3)
            Throw(909, QStringLiteral("invalid number of arguments"));
        const int binds = sqlite3_value_int(argv[2]);
        // The count comes in as data, so it is checked against the real number of arguments before
        // it is used as an index.
        if (binds < 0 || 3 + binds > argc)
            Throw(909, QStringLiteral("invalid number of arguments"));
        auto t = std::make_shared<Translation>();
        t->kind = StatementKind::Select;
        t->sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
        for (const QString &ty : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
            t->columnTypes.push_back(OraType(ty.toInt()));
        // Made before the prepare, so that an exception from here on still releases the statement.
        auto owner = std::make_shared<CursorExpression>();
        const QByteArray u = t->sql.toUtf8();
        const int rc = sqlite3_prepare_v2(s.db(), u.constData(), int(u.size()), &owner->stmt, nullptr);
        if (rc != SQLITE_OK)
            ThrowSqlite(s.db(), rc, t->sql);
        // The query may use fewer parameters than values were passed; binding beyond its last one
        // would only fail, so both loops stop there.
        const int params = sqlite3_bind_parameter_count(owner->stmt);
        for (int i = 1; i <= binds && i <= params; ++i)
            sqlite3_bind_value(owner->stmt, i, argv[2 + i]);
        // The outer values continue the numbering after the binds. With 2 binds, argv[3] and
        // argv[4] go to parameters 1 and 2, and argv[5], the first outer value, goes to 3.
        for (int k = 3 + binds; k < argc; ++k)
            if (k - 2 <= params)
                sqlite3_bind_value(owner->stmt, k - 2, argv[k]);
        OpenCursor oc;
        oc.stmt = owner->stmt;
        oc.t = t;
        // The parked cursor owns the statement from here on; dropping its last copy finalizes it.
        oc.owner = owner;
        sqlite3_result_int64(ctx, KeepRowCursor(s, oc));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

} // namespace

// Both take any number of arguments and check the count themselves. They are not marked
// deterministic, so SQLite may not treat a call as a constant. The session is passed as a bare
// pointer and must outlive their use on this connection.
void RegisterPlsqlFunctions(sqlite3 *db, Session *s)
{
    sqlite3_create_function_v2(db, "ora_plsql_fn", -1, SQLITE_UTF8, s, FnPlsql, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_cursor_open", -1, SQLITE_UTF8, s, FnCursorOpen, nullptr, nullptr, nullptr);
}

// Parses and checks the block once and returns a function that runs it, so it can be executed
// again with other values. Errors of either step are thrown together as ORA-06550. The names of
// its bind variables are added to binds.
std::function<void(Session &, std::vector<BindParam> &)> CompileAnonymousBlock(Session &s, const QString &text,
                                                                             QStringList &binds)
{
    std::shared_ptr<plsql::Unit> u = plsql::ParseUnit(text, QStringLiteral("BLOCK"));
    plsql::CheckUnit(s, s.schema(), *u);
    if (!u->errors.empty()) {
        const plsql::CompileError &e = u->errors.front();
        int offset = 0;
        for (int line = 1; line < e.line && offset < text.size(); ++offset)
            if (text[offset] == QLatin1Char('\n'))
                ++line;
        // The server's stack: each error after the first as another ORA-06550 line.
        QString msg;
        for (const plsql::CompileError &x : u->errors)
            msg += (msg.isEmpty() ? QString() : QStringLiteral("\nORA-06550: "))
                + QStringLiteral("line %1, column %2:\n%3").arg(x.line).arg(x.col).arg(x.text);
        Throw(6550, msg, offset + e.col - 1);
    }
    for (const Token &t : Tokenize(text)) {
        if (t.kind != TokenKind::Bind)
            continue;
        const QString n = IdentifierValue(text, t);
        // A bind used several times is listed once, at its first place, whatever the case of its
        // letters.
        if (!binds.contains(n, Qt::CaseInsensitive))
            binds << n;
    }
    // The closure shares ownership of the tree, which therefore lives as long as the compiled
    // statement. The session is passed on each run and not captured.
    return [u](Session &ss, std::vector<BindParam> &params) { plsql::RunBlock(ss, *u, params); };
}

} // namespace oda::embedded
