// Name checks at compile time: assignment targets and procedure calls must name something the
// unit, an enclosing unit, the catalog or a built-in package declares (PLS-00201), an assignment
// may not write an IN parameter, a constant or a loop index (PLS-00363), and a call statement must
// call a procedure (PLS-00221). Each error comes with the server's "PL/SQL: Statement ignored".
#include "platform/oda/drivers/embedded/plsql/PlsqlCheck.h"
#include <unordered_map>

namespace oda::embedded::plsql {

namespace {

// Walks a parsed unit's tree and adds an error for each assignment target or call statement whose
// first name cannot be placed or is used as the wrong thing. CheckUnit builds a Checker, whose run
// opens the outermost scope and declares names before it goes into subprograms, blocks and
// statements. Scopes stack up on the way down, so target and call search from the innermost
// outwards and ask the catalog only when no scope has the name. The kinds are separate bits
// because overloads can make one name both procedure and function, and zero is left to mean
// undeclared.
enum NameKind : unsigned char { NVar = 1, NConst = 2, NInParam = 4, NProc = 8, NFunc = 16, NOther = 32 };

class Checker
{
public:
    Checker(Session &s, const QString &owner, Unit &u)
        : m_s(s), m_owner(owner), m_u(u)
    {
    }

    void run()
    {
        // The outermost scope stays for the whole walk; add writes into the last scope, so one has
        // to exist before the first name is declared.
        push();
        if (m_u.kind == QLatin1String("PROCEDURE") || m_u.kind == QLatin1String("FUNCTION")) {
            if (!m_u.sub)
                return;
            // The unit's own name is declared first so that a procedure can call itself. A
            // function gets NFunc, so calling itself as a statement ends in PLS-00221.
            add(m_u.sub->sym, m_u.sub->function ? NFunc : NProc);
            sub(*m_u.sub);
        } else if (m_u.kind == QLatin1String("PACKAGE BODY")) {
            // What the package declares is visible in its body too; when the package itself does
            // not parse, nothing is known for sure, so nothing is checked.
            std::shared_ptr<Unit> spec = packageSpec();
            if (!spec)
                return;
            // The package's own name is a known head, so a reference qualified with it is let
            // through without a look at what follows it.
            add(Sym(m_u.name), NOther);
            // Both declaration lists go into one scope, so overloads from the specification and
            // the body add up. The subprogram bodies are walked only after that, when every
            // package-level name is in place.
            declare(spec->decls);
            declare(m_u.decls);
            subprograms(m_u.decls);
            if (m_u.init)
                block(*m_u.init);
        } else if (m_u.kind == QLatin1String("TRIGGER")) {
            if (m_u.compound) {
                declare(m_u.decls);
                subprograms(m_u.decls);
                // The sections of a compound trigger share its declarations, so these are added
                // before any section is walked.
                for (const auto &sec : m_u.sections)
                    if (sec)
                        block(*sec);
            } else if (m_u.block) {
                block(*m_u.block);
            }
        } else if (m_u.kind == QLatin1String("BLOCK") && m_u.block) {
            block(*m_u.block);
        }
    }

private:
    void push() { m_scopes.emplace_back(); }
    void pop() { m_scopes.pop_back(); }
    void add(int sym, unsigned kind)
    {
        // Symbol 0 stands for no name and is never entered, so unnamed declarations cannot collide
        // with each other.
        if (!sym)
            return;
        // A new entry starts at 0. PROCEDURE p followed by FUNCTION p gives 8, then 8 | 16 = 24,
        // and a call statement still finds the NProc bit.
        unsigned &k = m_scopes.back()[sym];
        // Overloads add up; anything else declared again in the same scope takes its last kind.
        k = (kind & (NProc | NFunc)) && (k & (NProc | NFunc)) ? k | kind : kind;
    }
    unsigned lookup(int sym) const
    {
        // The first hit from the inside wins, so a local variable hides a procedure of the same
        // name further out, and calling that name is then an error.
        for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
            const auto f = it->find(sym);
            if (f != it->end())
                return f->second;
        }
        return 0;
    }

    void declare(const std::vector<DeclP> &decls)
    {
        for (const DeclP &d : decls) {
            switch (d->kind) {
            case DK::Var: add(d->sym, d->constant ? NConst : NVar); break;
            case DK::Subprogram:
                if (d->sub)
                    add(d->sub->sym, d->sub->function ? NFunc : NProc);
                break;
            // Other declarations count as known but not as callable: a bare call of one gives
            // PLS-00221, while an assignment to it is let through. The symbol is derived from the
            // name when the declaration carries none.
            default: add(d->sym ? d->sym : (d->name.isEmpty() ? 0 : Sym(d->name)), NOther); break;
            }
        }
    }
    void subprograms(const std::vector<DeclP> &decls)
    {
        for (const DeclP &d : decls)
            if (d->kind == DK::Subprogram && d->sub && d->sub->block)
                sub(*d->sub);
    }

    void sub(const Subprogram &sp)
    {
        if (!sp.block)
            return;
        // Parameters get a scope of their own around the block's, so a local declaration with a
        // parameter's name hides it. Only a pure IN parameter is protected; OUT and IN OUT ones
        // are marked as variables.
        push();
        for (const Param &p : sp.params)
            add(p.sym, p.in && !p.out ? NInParam : NVar);
        block(*sp.block);
        pop();
    }

    void block(const Block &b)
    {
        push();
        if (!b.label.isEmpty())
            add(Sym(b.label), NOther);
        declare(b.decls);
        subprograms(b.decls);
        body(b.body);
        // Handlers are walked before the scope is popped, because they see the block's
        // declarations too.
        for (const Handler &h : b.handlers)
            body(h.body);
        pop();
    }

    void body(const Body &stmts)
    {
        for (const StmtP &st : stmts)
            if (st)
                statement(*st);
    }

    void statement(const Stmt &st)
    {
        // Only assignments and call statements are checked. Compound statements are followed down
        // to their inner statements, and kinds not listed here are passed over.
        switch (st.kind) {
        case SK::Assign:
            if (st.target)
                target(*st.target, st);
            break;
        case SK::Call:
            if (st.value)
                call(*st.value, st);
            break;
        case SK::If:
        case SK::Case:
            for (const Body &b : st.bodies)
                body(b);
            break;
        case SK::Loop:
        case SK::While:
            labelled(st, 0, st.body);
            break;
        case SK::ForNum: labelled(st, NConst, st.body); break;
        // The index of a cursor loop is a record the body may change, so it is entered as a
        // variable, unlike a numeric loop's index.
        case SK::ForCursor: labelled(st, NVar, st.body); break;
        case SK::Block:
            if (st.block) {
                push();
                if (!st.label.isEmpty())
                    add(Sym(st.label), NOther);
                block(*st.block);
                pop();
            }
            break;
        default: break;
        }
    }

    // A loop's body, with its label and its index (a loop index reads as a constant).
    void labelled(const Stmt &st, unsigned indexKind, const Body &b)
    {
        push();
        if (!st.label.isEmpty())
            add(Sym(st.label), NOther);
        if (indexKind)
            add(st.varSym ? st.varSym : (st.var.isEmpty() ? 0 : Sym(st.var)), indexKind);
        body(b);
        pop();
    }

    // The name as error messages show it, cut after the first segment with an argument list:
    // A.B(1).C reads as A.B.
    static QString dotted(const Expr &e)
    {
        QStringList n;
        for (const Seg &sg : e.segs) {
            if (sg.name.isEmpty())
                break;
            n << sg.name;
            if (sg.call)
                break;
        }
        return n.join(QLatin1Char('.'));
    }

    void target(const Expr &e, const Stmt &st)
    {
        if (e.kind != EK::Name || e.segs.empty())
            return;
        const Seg &head = e.segs[0];
        const unsigned k = lookup(head.sym);
        // Only the bare name is reported here; a qualified or indexed target is not judged.
        if (k & (NConst | NInParam)) {
            if (e.segs.size() == 1 && !head.call)
                fail(e.pos, 363, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(head.name), st);
            return;
        }
        if (k || knownOutside(head.name, e.segs.size() > 1))
            return;
        fail(e.pos, 201, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(dotted(e)), st);
    }

    void call(const Expr &e, const Stmt &st)
    {
        if (e.kind != EK::Name || e.segs.empty())
            return;
        const Seg &head = e.segs[0];
        const bool single = e.segs.size() == 1;
        // A head found in a scope is never looked up in the catalog. For a qualified call that is
        // enough, since what follows the head is not resolved here.
        if (const unsigned k = lookup(head.sym)) {
            if (single && !(k & NProc))
                fail(e.pos, 221, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(head.name), st);
            return;
        }
        if (single) {
            // This name belongs to the language and has no catalog entry to be found by, so it is
            // accepted before the lookup.
            if (head.name == QLatin1String("RAISE_APPLICATION_ERROR"))
                return;
            // Only FUNCTION and an empty type are errors. Any other type, such as SYNONYM, says
            // too little about what would be called, so the call passes.
            const QString type = catalogType(head.name);
            if (type == QLatin1String("FUNCTION"))
                fail(e.pos, 221, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(head.name), st);
            else if (type.isEmpty())
                fail(e.pos, 201, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(head.name), st);
            return;
        }
        if (!knownOutside(head.name, true))
            fail(e.pos, 201, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(dotted(e)), st);
    }

    // A name no scope of the unit declares, as the catalog or the built-in packages know it.
    bool knownOutside(const QString &name, bool qualified)
    {
        // A qualifier may be a built-in package or a schema, neither of which needs an object row
        // under that name. An unqualified name skips these tests and must be in the catalog.
        if (qualified) {
            static const QStringList packagePrefixes = {QStringLiteral("DBMS_"), QStringLiteral("UTL_"), QStringLiteral("OWA"),
                                                        QStringLiteral("HTP"), QStringLiteral("HTF")};
            for (const QString &p : packagePrefixes)
                if (name.startsWith(p))
                    return true;
            if (name == QLatin1String("SYS") || name == QLatin1String("STANDARD") || name == QLatin1String("PUBLIC")
                || m_s.userExists(name))
                return true;
        }
        return !catalogType(name).isEmpty();
    }

    // The type of what the name is in the unit's schema, a public synonym or SYS's objects; empty
    // when none is.
    QString catalogType(const QString &name)
    {
        // Empty answers are cached as well, so an unknown name used in many statements costs the
        // queries once.
        const auto it = m_types.find(name);
        if (it != m_types.end())
            return it->second;
        QString type;
        {
            // Only the first row is read, so the order decides: the comparisons sort as 0 before
            // 1, which puts the unit owner's objects first and, within each group, functions last.
            SqlStmt q(m_s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE object_name = ? AND owner IN (?, ?, 'SYS', 'PUBLIC')"
                                               " ORDER BY owner <> ?, object_type = 'FUNCTION'"));
            q.bind(1, name).bind(2, m_owner).bind(3, m_s.schema()).bind(4, m_owner);
            if (q.step())
                type = q.text(0);
        }
        if (type.isEmpty()) {
            SqlStmt q(m_s.db(), QStringLiteral("SELECT 1 FROM ora_synonyms WHERE synonym_name = ? AND owner IN (?, ?, 'PUBLIC')"));
            q.bind(1, name).bind(2, m_owner).bind(3, m_s.schema());
            if (q.step())
                type = QStringLiteral("SYNONYM");
        }
        m_types[name] = type;
        return type;
    }

    std::shared_ptr<Unit> packageSpec()
    {
        // The text is joined in the order it is read, so the sort by line is what makes it parse.
        SqlStmt q(m_s.db(), QStringLiteral("SELECT text FROM ora_source WHERE owner = ? AND name = ? AND type = 'PACKAGE' ORDER BY line"));
        q.bind(1, m_owner).bind(2, m_u.name);
        QString text;
        while (q.step())
            text += q.text(0);
        if (text.isEmpty())
            return nullptr;
        std::shared_ptr<Unit> spec = ParseUnit(text, QStringLiteral("PACKAGE"));
        return spec->errors.empty() ? spec : nullptr;
    }

    void fail(Pos p, int number, const QString &text, const Stmt &st)
    {
        // Each finding adds two entries: the numbered one at the name's position, then one with
        // number 0 at the start of the statement around it.
        m_u.errors.push_back({p.line, p.col, text, number});
        m_u.errors.push_back({st.pos.line, st.pos.col, QStringLiteral("PL/SQL: Statement ignored"), 0});
    }

    Session &m_s;
    const QString m_owner;
    Unit &m_u;
    // Symbol to kind bits for each open scope, the innermost last.
    std::vector<std::unordered_map<int, unsigned>> m_scopes;
    std::unordered_map<QString, QString> m_types;
};

} // namespace

void CheckUnit(Session &s, const QString &owner, Unit &unit)
{
    // After a parse error the tree may be incomplete, and checking it would pile up follow-on
    // errors.
    if (!unit.errors.empty())
        return;
    Checker(s, owner, unit).run();
}

} // namespace oda::embedded::plsql
