// Stored units: a procedure, function or package member that a name reaches, the state of a
// package in the session, and compiling a stored unit with its dependencies (USER_ERRORS,
// ALL_DEPENDENCIES, INVALID dependents).
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlCheck.h"

#include <QScopeGuard>
#include <array>

namespace oda::embedded::plsql {

// ---- stored units

namespace {

// A standalone procedure or function as the session caches it. The slot points into the unit's
// parse tree and at the scope beside it, so the three have to live together; a changed source gets
// a new entry, not an edited one.
struct StoredUnit
{
    // The source the unit was parsed from. storedMember compares it with the stored text at each
    // use, and that comparison alone decides whether the parse is reused.
    QString text;
    std::shared_ptr<Unit> unit;
    Scope scope;
    Slot slot;
};

// A package as the session holds it. Its two scopes carry the values of its variables, so dropping
// an instance also loses the package's state.
struct PackageInst
{
    QString specText, bodyText;
    // The slots of specScope keep raw pointers to subprograms that these units own, so the units
    // must live as long as the scopes.
    std::shared_ptr<Unit> spec, body;
    std::unique_ptr<Scope> specScope, bodyScope;
};

} // namespace

// Joins the stored lines in order and puts nothing between them, so line breaks have to come from
// the rows themselves. Without a row the result is a null string, which packageMember takes to
// mean that the package has no body.
QString Interp::loadSource(const QString &owner, const QString &name, const QString &type)
{
    SqlStmt q(C.s.db(), QStringLiteral("SELECT text FROM ora_source WHERE owner = ? AND name = ? AND type = ? ORDER BY line"));
    q.bind(1, owner).bind(2, name).bind(3, type);
    QString text;
    bool any = false;
    while (q.step()) {
        text += q.text(0);
        any = true;
    }
    return any ? text : QString();
}

// A unit made INVALID by a change of what it references compiles again when it is used.
// False when it still has errors.
bool Interp::Revalidate(const QString &owner, const QString &name, const QString &type, const QString &text)
{
    // Looks for the unit only under the status INVALID. No row means there is nothing to compile,
    // so the usual case costs a single query.
    SqlStmt q(C.s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ? AND status = 'INVALID'"));
    q.bind(1, owner).bind(2, name).bind(3, type);
    if (!q.step())
        return true;
    // Ends the read of ora_objects before CompileStoredUnit updates the same table.
    q.reset();
    return CompileStoredUnit(C.s, owner, name, type, text);
}

// A procedure, a function or a package member that segs name; used: how many parts it took.
// A member of a stored unit that the dotted name names as a whole (PKG.X, OWNER.PKG.X).
Slot *Interp::wholeStoredMember(const QStringList &name, Pos p)
{
    const std::vector<Seg> segs = SegsOf(name);
    size_t used = 0;
    QString unit;
    Slot *s = storedMember(segs, used, unit, p);
    // A name that reaches further than the member gives null: PKG.REC.FIELD has three parts, of
    // which storedMember takes two.
    return used == segs.size() ? s : nullptr;
}

// Tries the first part as a unit of the current schema, and only then as a schema name. For
// HR.PKG.RUN, with no unit HR in the current schema, HR is found as a user, PKG as its package,
// and used becomes 3. When nothing matches, the result is null and used stays as the caller set
// it; a unit that is found but cannot be used raises an error instead.
Slot *Interp::storedMember(const std::vector<Seg> &segs, size_t &used, QString &unit, Pos p)
{
    auto typeOf = [&](const QString &owner, const QString &name) {
        SqlStmt q(C.s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ?"
                                           " AND object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')"));
        q.bind(1, owner).bind(2, name);
        return q.step() ? q.text(0) : QString();
    };
    auto standalone = [&](const QString &owner, const QString &name, const QString &type) -> Slot * {
        const QString key = owner + QLatin1Char('.') + name;
        // Comes before the source is read. Without the EXECUTE privilege the unit is reported as
        // undeclared, not as forbidden.
        if (owner != C.s.user() && !C.s.canAccess(owner, name, QStringLiteral("EXECUTE")))
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(key));
        const QString text = loadSource(owner, name, type);
        auto &slotRef = C.st.units[QStringLiteral("U:") + key];
        // The cast checks nothing at run time. It relies on the key's prefix: "U:" entries are
        // StoredUnit and "P:" entries are PackageInst, both in the one map.
        auto entry = std::static_pointer_cast<StoredUnit>(slotRef);
        if (!entry || entry->text != text) {
            entry = std::make_shared<StoredUnit>();
            entry->text = text;
            entry->unit = ParseUnit(text, type);
            // Stored before the error check below, so a unit that does not parse fails again at
            // its next use without another parse, until its text changes.
            slotRef = entry;
        }
        if (!entry->unit->errors.empty() || !entry->unit->sub)
            FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        // Asked at each use, also for a cached parse, because a change to a referenced object
        // makes the unit INVALID while its own text stays the same.
        if (!Revalidate(owner, name, type, text))
            FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        // The slot is filled anew for each lookup, but it belongs to the cache entry; the caller
        // gets a pointer into that entry and does not own it.
        entry->slot = Slot();
        entry->slot.kind = Slot::Sub;
        entry->slot.sym = entry->unit->sub->sym;
        entry->slot.subs = {entry->unit->sub.get()};
        entry->slot.declScope = &entry->scope;
        unit = key;
        return &entry->slot;
    };
    if (segs.empty())
        return nullptr;
    const QString schema = C.s.schema();
    const QString t1 = typeOf(schema, segs[0].name);
    if (t1 == QLatin1String("PROCEDURE") || t1 == QLatin1String("FUNCTION")) {
        used = 1;
        return standalone(schema, segs[0].name, t1);
    }
    // A first part with arguments, as in F(1).X, can only be a function, and that was ruled out
    // above. It names neither a package nor a schema.
    if (segs[0].call)
        return nullptr;
    if (t1 == QLatin1String("PACKAGE") && segs.size() >= 2) {
        used = 2;
        return packageMember(schema, segs[0].name, segs[1], unit, p);
    }
    // Reached only when the current schema has no matching unit, so a local package HR hides a
    // schema HR for dotted names.
    if (segs.size() >= 2 && C.s.userExists(segs[0].name)) {
        const QString t2 = typeOf(segs[0].name, segs[1].name);
        if (t2 == QLatin1String("PROCEDURE") || t2 == QLatin1String("FUNCTION")) {
            used = 2;
            return standalone(segs[0].name, segs[1].name, t2);
        }
        if (t2 == QLatin1String("PACKAGE") && segs.size() >= 3 && !segs[1].call) {
            used = 3;
            return packageMember(segs[0].name, segs[1].name, segs[2], unit, p);
        }
    }
    return nullptr;
}

// The package's state in this session, set up (declarations, then its initialization) on first use.
Slot *Interp::packageMember(const QString &owner, const QString &pkg, const Seg &member, QString &unit, Pos p)
{
    const QString key = owner + QLatin1Char('.') + pkg;
    if (owner != C.s.user() && !C.s.canAccess(owner, pkg, QStringLiteral("EXECUTE")))
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(key));
    const QString specText = loadSource(owner, pkg, QStringLiteral("PACKAGE"));
    const QString bodyText = loadSource(owner, pkg, QStringLiteral("PACKAGE BODY"));
    auto &slotRef = C.st.units[QStringLiteral("P:") + key];
    auto inst = std::static_pointer_cast<PackageInst>(slotRef);
    unit = key;
    // The INVALID status is looked at only inside this branch. An instance whose two texts are
    // unchanged keeps its variables and is used as it is.
    if (!inst || inst->specText != specText || inst->bodyText != bodyText) {
        // A changed spec or body starts the package's state afresh.
        slotRef.reset();
        inst = std::make_shared<PackageInst>();
        inst->specText = specText;
        inst->bodyText = bodyText;
        inst->spec = ParseUnit(specText, QStringLiteral("PACKAGE"));
        if (!inst->spec->errors.empty() || !Revalidate(owner, pkg, QStringLiteral("PACKAGE"), specText))
            FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        if (!bodyText.isNull()) {
            inst->body = ParseUnit(bodyText, QStringLiteral("PACKAGE BODY"));
            if (!inst->body->errors.empty())
                FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
            if (!Revalidate(owner, pkg, QStringLiteral("PACKAGE BODY"), bodyText))
                FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        }
        inst->specScope = std::make_unique<Scope>();
        inst->specScope->labelSym = Sym(pkg);
        inst->bodyScope = std::make_unique<Scope>();
        // Lookups go from the body outwards to the spec and not back, so the body sees the
        // header's names while its private items stay out of the spec scope.
        inst->bodyScope->parent = inst->specScope.get();
        inst->bodyScope->labelSym = Sym(pkg);
        Frame fr;
        fr.unit = key;
        C.frames.push_back(fr);
        // Set up outside the try, so it still runs after the catch block; that block must
        // therefore leave as many frames as it found.
        const auto pop = qScopeGuard([this] { C.frames.pop_back(); });
        try {
            declare(*inst->specScope, inst->spec->decls);
            if (inst->body) {
                declare(*inst->bodyScope, inst->body->decls);
                // Subprograms declared in the package header run the body's implementations, which see the private items.
                for (Slot &sl : inst->specScope->names) {
                    if (sl.kind != Slot::Sub)
                        continue;
                    // The body's scope becomes the one the subprogram is declared in; with the
                    // spec scope, its code could not reach the private items.
                    sl.declScope = inst->bodyScope.get();
                    Slot *impl = inst->bodyScope->find(sl.sym);
                    if (!impl || impl->kind != Slot::Sub)
                        continue;
                    // The loop variable is a reference to the stored pointer, so assigning it
                    // swaps the header's declaration for the implementation in place. Overloads
                    // pair by parameter count, names and types: P(A NUMBER) takes the body's P(A
                    // NUMBER) and passes over P(A VARCHAR2). A declaration without a match stays
                    // as it was.
                    for (const Subprogram *&decl : sl.subs) {
                        for (const Subprogram *b : impl->subs) {
                            if (!b->block || b->params.size() != decl->params.size() || b->function != decl->function)
                                continue;
                            bool same = true;
                            for (size_t k = 0; k < b->params.size() && same; ++k)
                                same = b->params[k].sym == decl->params[k].sym && b->params[k].type.kind == decl->params[k].type.kind
                                    && b->params[k].type.name == decl->params[k].type.name;
                            if (same)
                                decl = b;
                        }
                    }
                }
                // If the instance were not stored yet, initialization code that names its own
                // package through this lookup would find no entry and begin the setup again.
                slotRef = inst; // visible to the initialization, as on the server
                if (inst->body->init)
                    execBlock(*inst->bodyScope, *inst->body->init);
            }
        } catch (PErr &e) {
            // Drops the half-built state, so the next reference sets the package up from the
            // beginning.
            slotRef.reset();
            // Takes the package's frame off for a moment, so that the trace line added is that of
            // the code that referred to the package. The frame goes back on afterwards because the
            // scope guard removes one.
            C.frames.pop_back();
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            C.frames.push_back(fr);
            throw;
        }
        slotRef = inst;
    }
    // Searches the spec scope only, so an item declared just in the body is reported as
    // undeclared.
    Slot *m = inst->specScope->find(member.sym);
    if (!m)
        FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(member.name));
    // Variables, constants and types of a package without a body remain usable; only its
    // subprograms need one.
    if (m->kind == Slot::Sub && !inst->body)
        Fail(C, 4067, QStringLiteral("not executed, package body \"%1\" does not exist").arg(key));
    return m;
}

} // namespace oda::embedded::plsql

namespace oda::embedded {

// Parses and checks the source, then replaces the unit's rows in ora_errors, sets its status and
// records its dependencies. Errors found by the parse or the check are stored and give false.
// Units that depend on this one are left alone here.
bool CompileStoredUnit(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source)
{
    QString text = source;
    if (kind == QLatin1String("TRIGGER")) {
        // A trigger's lines and columns count from its body's DECLARE or BEGIN, as the server
        // counts them in USER_ERRORS and in its error stacks.
        for (const Token &t : Tokenize(source)) {
            // Quoted identifiers are a token kind of their own, so a table called "BEGIN" in the
            // trigger's header is not taken for the start of the body.
            if (t.kind != TokenKind::Identifier)
                continue;
            const QStringView w = TokenText(source, t);
            // COMPOUND before any DECLARE or BEGIN keeps the whole source, so positions in a
            // compound trigger count from its first line.
            if (w.compare(QLatin1String("COMPOUND"), Qt::CaseInsensitive) == 0)
                break;
            if (w.compare(QLatin1String("DECLARE"), Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0) {
                text = source.mid(t.pos);
                break;
            }
        }
    }
    const std::shared_ptr<plsql::Unit> u = plsql::ParseUnit(text, kind);
    u->owner = owner;
    u->name = name;
    plsql::CheckUnit(s, owner, *u);
    // Old errors go first, so a unit that now compiles ends with no rows.
    SqlStmt del(s.db(), QStringLiteral("DELETE FROM ora_errors WHERE owner = ? AND name = ? AND type = ?"));
    del.bind(1, owner).bind(2, name).bind(3, kind);
    del.step();
    int seq = 0;
    for (const plsql::CompileError &e : u->errors) {
        SqlStmt ins(s.db(), QStringLiteral("INSERT INTO ora_errors VALUES (?, ?, ?, ?, ?, ?, ?, 'ERROR', ?)"));
        ins.bind(1, owner).bind(2, name).bind(3, kind).bind(4, ++seq).bind(5, e.line).bind(6, e.col).bind(7, e.text).bind(8, e.number);
        ins.step();
    }
    // Only updates: the unit's row in ora_objects has to exist already, or the status is stored
    // nowhere.
    SqlStmt st(s.db(), QStringLiteral("UPDATE ora_objects SET status = ? WHERE owner = ? AND object_name = ? AND object_type = ?"));
    st.bind(1, u->errors.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID")).bind(2, owner).bind(3, name).bind(4, kind);
    st.step();
    // Takes the full source, not the shortened text, since a trigger names its table ahead of the
    // body. It also runs for a unit with errors, so that a later change to what it references
    // still reaches it.
    RecordDependencies(s, owner, name, kind, source);
    return u->errors.empty();
}

// Works on tokens, not on the parsed unit, so it also serves a source that does not parse. The old
// rows are deleted first, and names the source no longer uses disappear.
void RecordDependencies(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source)
{
    SqlStmt del(s.db(), QStringLiteral("DELETE FROM ora_dependencies WHERE owner = ? AND name = ? AND type = ?"));
    del.bind(1, owner).bind(2, name).bind(3, kind);
    del.step();
    // The names the source uses that are objects of the catalog, with the schema of the unit's owner.
    const std::vector<Token> toks = Tokenize(source);
    // The bounds test lets the loop below look one and two tokens ahead at the end of the source.
    auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    auto isDot = [&](size_t k) { return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(source, toks[k]) == QLatin1String("."); };
    QSet<QString> seen;
    // The ordering expression is 0 for a real object and 1 for a synonym, so when a name has both,
    // the single row that typeOf reads is the real object.
    SqlStmt unitType(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ?"
                                            " AND object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'SEQUENCE', 'TABLE', 'VIEW', 'SYNONYM')"
                                            " ORDER BY object_type = 'SYNONYM'"));
    auto add = [&](const QString &rOwner, const QString &rName, const QString &rType) {
        if ((rOwner == owner && rName == name) || rType.isEmpty())
            return;
        const QString key = rOwner + QLatin1Char('.') + rName + QLatin1Char('.') + rType;
        if (seen.contains(key))
            return;
        seen.insert(key);
        SqlStmt ins(s.db(), QStringLiteral("INSERT INTO ora_dependencies(owner, name, type, referenced_owner, referenced_name, referenced_type)"
                                           " VALUES (?,?,?,?,?,?)"));
        ins.bind(1, owner).bind(2, name).bind(3, kind).bind(4, rOwner).bind(5, rName).bind(6, rType);
        ins.step();
    };
    auto typeOf = [&](const QString &o, const QString &n) {
        // The statement is shared by all lookups, and SQLite accepts new binds only after a reset.
        unitType.reset();
        unitType.bind(1, o).bind(2, n);
        return unitType.step() ? unitType.text(0) : QString();
    };
    if (kind == QLatin1String("PACKAGE BODY"))
        add(owner, name, QStringLiteral("PACKAGE"));
    for (size_t k = 0; k < toks.size(); ++k) {
        // A name after a dot belongs to the name before it: in HR.EMP.ID only HR starts a lookup,
        // with EMP as its second part.
        if (!isName(k) || (k > 0 && isDot(k - 1)))
            continue;
        const QString a = IdentifierValue(source, toks[k]);
        const QString b = isDot(k + 1) && isName(k + 2) ? IdentifierValue(source, toks[k + 2]) : QString();
        // Without a user of that name, or without such an object in its schema, the first part is
        // tried alone below; PKG.RUN thus records PKG.
        if (!b.isEmpty() && s.userExists(a)) {
            const QString t = typeOf(a, b);
            if (!t.isEmpty()) {
                add(a, b, t);
                continue;
            }
        }
        QString t = typeOf(owner, a);
        if (!t.isEmpty()) {
            add(owner, a, t);
            continue;
        }
        // In PUBLIC only a synonym counts, and the row names the synonym itself, not the object
        // behind it.
        t = typeOf(QStringLiteral("PUBLIC"), a);
        if (t == QLatin1String("SYNONYM"))
            add(QStringLiteral("PUBLIC"), a, t);
    }
}

// Walks the dependencies breadth first and changes only the status; the units compile again when
// Revalidate meets them at their next use.
void InvalidateDependents(Session &s, const QString &owner, const QString &name)
{
    // Units that reference the object, and the units that reference those, become INVALID.
    QStringList todo{owner + QChar(1) + name};
    QSet<QString> done;
    while (!todo.isEmpty()) {
        const QString cur = todo.takeFirst();
        // Stops the walk where units reference each other: A is queued again through B, but is not
        // expanded twice.
        if (done.contains(cur))
            continue;
        done.insert(cur);
        SqlStmt q(s.db(), QStringLiteral("SELECT DISTINCT owner, name, type FROM ora_dependencies WHERE referenced_owner = ? AND referenced_name = ?"));
        // Splits the entry at the control character that joined it. A dot would not do as
        // separator, since a quoted Oracle name may contain one.
        q.bind(1, cur.section(QChar(1), 0, 0)).bind(2, cur.section(QChar(1), 1));
        // The rows are collected first, so the query has been read to its end before the updates
        // start.
        std::vector<std::array<QString, 3>> deps;
        while (q.step())
            deps.push_back({q.text(0), q.text(1), q.text(2)});
        for (const auto &d : deps) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'INVALID' WHERE owner = ? AND object_name = ? AND object_type = ?"));
            u.bind(1, d[0]).bind(2, d[1]).bind(3, d[2]);
            u.step();
            todo << d[0] + QChar(1) + d[1];
        }
    }
}

} // namespace oda::embedded
