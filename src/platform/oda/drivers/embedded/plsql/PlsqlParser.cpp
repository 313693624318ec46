// The PL/SQL parser: tokens of the layer's tokenizer into the program tree. A syntax error stops
// the parse with one compile error (line, column, PLS text) as the server reports it.
// This file holds blocks, declarations, subprograms and units (anonymous block, procedure,
// function, package spec and body, trigger), the interned names, and the entry points.
#include "platform/oda/drivers/embedded/plsql/PlsqlParser.h"

#include <QHash>
#include <QMutex>

namespace oda::embedded::plsql {

namespace {

// One lock covers both tables, because Sym looks up in one and appends to the other as a single
// step. The tables belong to the process and not to a parser, and nothing here removes an entry,
// so an id stands for the same name in every unit parsed later.
QMutex g_symMutex;
QHash<QString, int> g_syms;
// Index 0 is filled from the start, so the first interned name gets id 1 and 0 can mean "no name".
std::vector<QString> g_names{QString()};

} // namespace

std::vector<Param> PParser::params()
{
    std::vector<Param> ps;
    // A missing parenthesis means no parameters. Once it is open at least one is required, since
    // "()" fails in ident().
    if (!acceptS("("))
        return ps;
    do {
        Param pr;
        pr.name = ident();
        pr.sym = Sym(pr.name);
        // IN alone leaves the flags at their defaults, IN OUT only adds out, and a bare OUT also
        // clears in.
        if (acceptW("IN")) {
            if (acceptW("OUT"))
                pr.out = true;
        } else if (acceptW("OUT")) {
            pr.in = false;
            pr.out = true;
        }
        acceptW("NOCOPY");
        pr.type = typeSpec();
        notNull(pr.type);
        pr.deflt = defaultValue();
        ps.push_back(std::move(pr));
    } while (acceptS(","));
    expectS(")");
    return ps;
}

// Expects to stand on PROCEDURE or FUNCTION. Without IS or AS the block stays null, which is how a
// forward declaration or a package spec's heading differs from a subprogram with a body. The
// closing ";" is taken here in both cases.
std::shared_ptr<Subprogram> PParser::subprogram(bool allowBody)
{
    auto sp = std::make_shared<Subprogram>();
    sp->pos = pos();
    // The keyword has to be read before the next line steps over it.
    sp->function = upperWord() == QLatin1String("FUNCTION");
    ++m_i;
    subprogramHeading(*sp);
    if (allowBody && (atW("IS") || atW("AS"))) {
        ++m_i;
        // Call specifications have no PL/SQL body to parse, so they are refused here before
        // subprogramBody would read the word as a declaration.
        if (atW("LANGUAGE") || atW("EXTERNAL"))
            failAt(pos(), 103, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(upperWord()));
        subprogramBody(*sp);
    }
    endStmt();
    return sp;
}

// A subprogram's heading from its name on: the parameters, a function's RETURN type, and the
// attributes that change nothing here (DETERMINISTIC, PIPELINED, PARALLEL_ENABLE, RESULT_CACHE,
// AUTHID ...).
void PParser::subprogramHeading(Subprogram &sp)
{
    sp.name = ident();
    sp.sym = Sym(sp.name);
    sp.params = params();
    if (sp.function) {
        expectW("RETURN");
        sp.returnType = typeSpec();
    }
    while (atW("DETERMINISTIC") || atW("PIPELINED") || atW("PARALLEL_ENABLE") || atW("RESULT_CACHE") || atW("AUTHID")) {
        // AUTHID carries a word of its own, such as DEFINER, so two tokens go for it and one for
        // the others.
        if (acceptW("AUTHID")) {
            ++m_i;
            continue;
        }
        ++m_i;
    }
}

// After IS or AS: the subprogram's declarations and body, END [name].
void PParser::subprogramBody(Subprogram &sp)
{
    sp.block = std::make_unique<Block>();
    sp.block->pos = pos();
    sp.block->decls = declarations();
    blockBody(*sp.block);
    // The name after END is optional and is not compared with the subprogram's own name.
    if (atName())
        ident();
}

// Reads declarations until a word that ends the section and leaves that word for the caller, which
// decides whether BEGIN or END is allowed there. The keyword forms are tried first; whatever is
// left must start with the name of an exception, constant or variable.
std::vector<DeclP> PParser::declarations()
{
    std::vector<DeclP> ds;
    while (!atEnd() && !atW("BEGIN") && !atW("END") && !(m_compound && (atW("BEFORE") || atW("AFTER")))) {
        // The guard lives for one declaration, so a long list of siblings does not add up. Only
        // nesting does: a local subprogram comes back here through subprogramBody while the outer
        // guard is still held.
        Depth d(*this);
        const Pos p = pos();
        auto dc = std::make_unique<Decl>();
        dc->pos = p;
        if (atW("PROCEDURE") || atW("FUNCTION")) {
            dc->kind = DK::Subprogram;
            dc->sub = subprogram(true);
            dc->name = dc->sub->name;
            dc->sym = dc->sub->sym;
            ds.push_back(std::move(dc));
            continue;
        }
        if (acceptW("PRAGMA")) {
            if (acceptW("EXCEPTION_INIT")) {
                expectS("(");
                dc->kind = DK::ExceptionInit;
                dc->exceptionName = ident();
                dc->sym = Sym(dc->exceptionName);
                expectS(",");
                dc->code = signedIntLit();
                expectS(")");
                endStmt();
                ds.push_back(std::move(dc));
                continue;
            }
            // AUTONOMOUS_TRANSACTION, SERIALLY_REUSABLE, RESTRICT_REFERENCES, INLINE: no effect here
            ident();
            if (acceptS("(")) {
                int depth = 1;
                while (!atEnd() && depth > 0) {
                    if (atS("("))
                        ++depth;
                    if (atS(")"))
                        --depth;
                    ++m_i;
                }
            }
            endStmt();
            continue;
        }
        if (acceptW("CURSOR")) {
            dc->kind = DK::Cursor;
            dc->name = ident();
            dc->sym = Sym(dc->name);
            dc->params = params();
            if (acceptW("RETURN"))
                dc->type = typeSpec();
            // A cursor without IS keeps a null query; only its heading is declared.
            if (acceptW("IS")) {
                dc->query = sqlStatement();
            }
            endStmt();
            ds.push_back(std::move(dc));
            continue;
        }
        if (atW("TYPE") || atW("SUBTYPE")) {
            typeDeclaration(*dc);
            ds.push_back(std::move(dc));
            continue;
        }
        dc->name = ident();
        dc->sym = Sym(dc->name);
        // This can only be told after the name, since "e EXCEPTION;" starts just like a variable.
        if (acceptW("EXCEPTION")) {
            dc->kind = DK::Exception;
            endStmt();
            ds.push_back(std::move(dc));
            continue;
        }
        dc->kind = DK::Var;
        dc->constant = acceptW("CONSTANT");
        dc->type = typeSpec();
        notNull(dc->type);
        dc->init = defaultValue();
        // Both checks report the start of the declaration, not the token where the default is
        // missing. A constant that is also NOT NULL gets the constant's error, as it is tested
        // first.
        if (dc->constant && !dc->init)
            failAt(p, 322, QStringLiteral("PLS-00322: declaration of a constant '%1' must contain an initialization assignment").arg(dc->name));
        if (dc->type.notNull && !dc->init)
            failAt(p, 218, QStringLiteral("PLS-00218: a variable declared NOT NULL must have an initialization assignment"));
        endStmt();
        ds.push_back(std::move(dc));
    }
    return ds;
}

// TYPE t IS RECORD | TABLE OF | VARRAY | REF CURSOR ..., SUBTYPE t IS base [RANGE lo .. hi] [NOT NULL].
void PParser::typeDeclaration(Decl &dc)
{
    // Remembered because the next line steps over the word, and both forms share the code up to
    // IS.
    const bool sub = atW("SUBTYPE");
    ++m_i;
    dc.kind = DK::Type;
    dc.name = ident();
    dc.sym = Sym(dc.name);
    expectW("IS");
    if (sub) {
        dc.typeKind = Decl::Alias;
        dc.element = typeSpec();
        if (acceptW("RANGE")) {
            // The bounds are parsed for their syntax and not stored; the alias keeps only its base
            // type. They are read as sums, below the level of comparisons, so each ends at ".." or
            // at the next word.
            addExpr();
            expectS("..");
            addExpr();
        }
        notNull(dc.element);
    } else if (acceptW("RECORD")) {
        dc.typeKind = Decl::Record;
        expectS("(");
        do {
            Param f;
            f.name = ident();
            f.sym = Sym(f.name);
            f.type = typeSpec();
            notNull(f.type);
            f.deflt = defaultValue();
            dc.fields.push_back(std::move(f));
        } while (acceptS(","));
        expectS(")");
    } else if (acceptW("TABLE")) {
        dc.typeKind = Decl::Table;
        expectW("OF");
        dc.element = typeSpec();
        notNull(dc.element);
        // Without INDEX BY the key type stays at its default, which separates a nested table from
        // an associative array.
        if (acceptW("INDEX")) {
            expectW("BY");
            dc.indexBy = typeSpec();
        }
    } else if (acceptW("VARRAY") || (acceptW("VARYING") && (expectW("ARRAY"), true))) {
        // VARYING ARRAY is taken as another spelling of VARRAY. The comma expression above makes
        // the condition true once ARRAY has been read.
        dc.typeKind = Decl::Varray;
        expectS("(");
        // The field that holds an error number for EXCEPTION_INIT holds the size limit here.
        dc.code = intLit();
        expectS(")");
        expectW("OF");
        dc.element = typeSpec();
        notNull(dc.element);
    } else if (acceptW("REF")) {
        expectW("CURSOR");
        dc.typeKind = Decl::RefCursor;
        if (acceptW("RETURN"))
            dc.element = typeSpec();
    } else {
        failExpect(QStringLiteral("record table varray ref"));
    }
    endStmt();
}

// Reads from BEGIN to END inclusive. What follows END differs by caller (a name, a ";", or a
// timing point in a compound trigger), so it is left unread.
void PParser::blockBody(Block &b)
{
    expectW("BEGIN");
    // statements() stops in front of the ending word without taking it, which is why EXCEPTION or
    // END is still there to be accepted below.
    b.body = statements({"EXCEPTION", "END"});
    if (acceptW("EXCEPTION")) {
        while (acceptW("WHEN")) {
            Handler h;
            do {
                if (acceptW("OTHERS")) {
                    h.others = true;
                } else {
                    // A qualified exception keeps its parts: "WHEN pkg.err OR other_err" gives one
                    // handler with two names, the first of two parts and the second of one.
                    QStringList n;
                    n << ident();
                    while (acceptS("."))
                        n << ident();
                    h.names.push_back(n);
                }
            } while (acceptW("OR"));
            expectW("THEN");
            h.body = statements({"WHEN", "END"});
            b.handlers.push_back(std::move(h));
        }
        // EXCEPTION must be followed by at least one handler.
        if (b.handlers.empty())
            failExpect(QStringLiteral("when"));
    }
    expectW("END");
}

std::unique_ptr<Block> PParser::block(const QString &label)
{
    auto b = std::make_unique<Block>();
    b->label = label;
    // The position is that of DECLARE or BEGIN; the label in front was already read by the caller.
    b->pos = pos();
    if (acceptW("DECLARE"))
        b->decls = declarations();
    blockBody(*b);
    if (atName() && !atS(";"))
        ident();
    return b;
}

// Parses the whole text as the kind the caller put in the unit. Each kind ends in unitEnd(), so
// text left behind the unit is an error. Errors leave as ParseError, with the unit partly filled.
void PParser::unit(Unit &u)
{
    if (u.kind == QLatin1String("BLOCK")) {
        QString label;
        labels(label);
        u.block = block(label);
        acceptS(";");
        unitEnd();
        return;
    }
    if (u.kind == QLatin1String("PROCEDURE") || u.kind == QLatin1String("FUNCTION")) {
        // "PROCEDURE [schema.]name ..."
        const bool fn = atW("FUNCTION");
        ++m_i;
        // With "hr.raise_pay" the parser stands on hr and sees the dot one token on; skipping two
        // lands on raise_pay.
        if (atS(".", 1))
            m_i += 2;
        u.sub = subprogramAt(fn);
        if (!u.sub->block)
            failExpect(QStringLiteral("is as"));
        unitEnd();
        return;
    }
    if (u.kind == QLatin1String("PACKAGE") || u.kind == QLatin1String("PACKAGE BODY")) {
        ++m_i; // PACKAGE
        if (u.kind == QLatin1String("PACKAGE BODY"))
            expectW("BODY");
        // The package name is checked for syntax but not stored in the unit.
        ident();
        if (acceptS("."))
            ident();
        if (acceptW("AUTHID"))
            ++m_i;
        if (!acceptW("IS"))
            expectW("AS");
        u.decls = declarations();
        // Only a body may have an initialization part. blockBody takes the END itself, so END is
        // expected here only on the other path, where a BEGIN in a spec fails.
        if (u.kind == QLatin1String("PACKAGE BODY") && atW("BEGIN")) {
            u.init = std::make_unique<Block>();
            u.init->pos = pos();
            blockBody(*u.init);
        } else {
            expectW("END");
        }
        if (atName())
            ident();
        endStmt();
        unitEnd();
        return;
    }
    if (u.kind == QLatin1String("TRIGGER")) {
        // The header was read by the DDL; the body starts at DECLARE or BEGIN.
        while (!atEnd() && !atW("DECLARE") && !atW("BEGIN")) {
            // Has to be tested while skipping the header, because a compound trigger's
            // declarations follow directly without DECLARE. If no body is found the loop runs to
            // the end, and block() then reports end-of-file.
            if (atW("COMPOUND") && atW("TRIGGER", 1)) {
                m_i += 2;
                compoundTrigger(u);
                return;
            }
            ++m_i;
        }
        u.block = block(QString());
        acceptS(";");
        unitEnd();
        return;
    }
    failExpect(QStringLiteral("procedure function package trigger"));
}

// COMPOUND TRIGGER [declarations] { BEFORE|AFTER STATEMENT|EACH ROW IS ... END BEFORE|AFTER ...; } END [name];
void PParser::compoundTrigger(Unit &u)
{
    u.compound = true;
    // Makes BEFORE and AFTER end the shared declarations. It is cleared before the sections are
    // read, so that inside a section's own declarations the two words are ordinary names again.
    m_compound = true;
    u.decls = declarations();
    m_compound = false;
    bool any = false;
    while (atW("BEFORE") || atW("AFTER")) {
        const Pos p = pos();
        const bool after = atW("AFTER");
        ++m_i;
        bool row = false;
        if (acceptW("EACH")) {
            expectW("ROW");
            row = true;
        } else {
            expectW("STATEMENT");
        }
        expectW("IS");
        auto b = std::make_unique<Block>();
        b->pos = pos();
        b->decls = declarations();
        blockBody(*b);
        // The section must close with the timing it opened with: BEFORE EACH ROW needs END BEFORE
        // EACH ROW.
        expectW(after ? "AFTER" : "BEFORE");
        if (row) {
            expectW("EACH");
            expectW("ROW");
        } else {
            expectW("STATEMENT");
        }
        endStmt();
        // The slots are BEFORE STATEMENT 0, BEFORE EACH ROW 1, AFTER EACH ROW 2 and AFTER
        // STATEMENT 3. FireCompoundSection picks a section by the same index, so the numbers must
        // stay in step with its callers.
        const int k = after ? (row ? 2 : 3) : (row ? 1 : 0);
        if (u.sections[k])
            failAt(p, 676, QStringLiteral("PLS-00676: duplicate Compound Triggers section"));
        u.sections[k] = std::move(b);
        any = true;
    }
    if (!any)
        failExpect(QStringLiteral("before after"));
    expectW("END");
    if (atName())
        ident();
    endStmt();
    unitEnd();
}

// Differs from subprogram() in two ways: the keyword is already behind, so the caller passes what
// it was, and a body is required.
std::shared_ptr<Subprogram> PParser::subprogramAt(bool fn)
{
    // At the name (the schema was skipped); parse like a declared subprogram.
    auto sp = std::make_shared<Subprogram>();
    sp->pos = pos();
    sp->function = fn;
    subprogramHeading(*sp);
    if (!acceptW("IS"))
        expectW("AS");
    subprogramBody(*sp);
    endStmt();
    return sp;
}

// Gives equal names equal numbers. The comparison is exact, so the caller must pass the name in
// its final case; another spelling would get an id of its own.
int Sym(const QString &upperName)
{
    QMutexLocker l(&g_symMutex);
    auto it = g_syms.constFind(upperName);
    if (it != g_syms.constEnd())
        return *it;
    // The id is the index the name is about to take, so it is read before the append.
    const int id = int(g_names.size());
    g_names.push_back(upperName);
    g_syms.insert(upperName, id);
    return id;
}

const QString &SymName(int sym)
{
    QMutexLocker l(&g_symMutex);
    static const QString none;
    return sym > 0 && size_t(sym) < g_names.size() ? g_names[size_t(sym)] : none;
}

std::shared_ptr<Unit> ParseUnit(const QString &text, const QString &kind)
{
    auto u = std::make_shared<Unit>();
    u->kind = kind;
    u->text = text;
    PParser p(text);
    try {
        p.unit(*u);
    } catch (const ParseError &e) {
        // The error is recorded and not thrown, so a caller must look at errors before it uses the
        // tree. The list holds one error at this point, since the parse ended at the first.
        u->errors.push_back(e.e);
        u->block.reset();
        u->sub.reset();
        u->decls.clear();
        u->init.reset();
    }
    return u;
}

// The text must be one expression and nothing more: "a = 1 b" fails at b. Unlike ParseUnit this
// throws, and it throws the plain CompileError because ParseError is private to the parser.
ExprP ParseExpression(const QString &text)
{
    PParser p(text);
    try {
        ExprP e = p.expr();
        if (!p.atEnd())
            p.failExpect(QStringLiteral("end-of-file"));
        return e;
    } catch (const ParseError &e) {
        throw e.e;
    }
}

} // namespace oda::embedded::plsql
