// The PL/SQL parser's private header: the recursive-descent parser over the layer's tokens, with
// the small token tests inline. Its members are defined by what they read: expressions and types
// (PlsqlParseExpressions.cpp), statements and embedded SQL (PlsqlParseStatements.cpp), blocks,
// declarations and units (PlsqlParser.cpp). Only the parser's own units include it.
#pragma once
#include "platform/oda/drivers/embedded/plsql/PlsqlTree.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/OraTokenizer.h"

namespace oda::embedded::plsql {

// Thrown by failExpect and failAt to leave the recursive descent from any depth. ParseUnit and
// ParseExpression catch it, so it does not get past the entry points.
struct ParseError
{
    CompileError e;
};

// Nesting beyond this is refused, so that hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 120;

// A single forward cursor over the token list. The at... tests leave it in place, the accept...
// calls move it only on a match, and the expect... calls throw when there is none. A failed accept
// therefore costs nothing, and alternatives can be tried one after the other.
class PParser
{
public:
    explicit PParser(const QString &text)
        : m_text(text)
    {
        TokenizerOptions o;
        o.keepComments = false;
        m_toks = Tokenize(m_text, o);
        m_lineStarts.push_back(0);
        for (int i = 0; i < m_text.size(); ++i)
            if (m_text[i] == QLatin1Char('\n'))
                m_lineStarts.push_back(i + 1);
    }

    Pos posOf(int offset) const
    {
        auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        const int line = int(it - m_lineStarts.begin());
        return {line, offset - m_lineStarts[size_t(line - 1)] + 1};
    }
    Pos pos() const { return posOf(curPos()); }
    // At the end this is the length of the text, so an end-of-file error points just behind the
    // last character.
    int curPos() const { return atEnd() ? int(m_text.size()) : m_toks[size_t(m_i)].pos; }
    bool atEnd() const { return m_i >= int(m_toks.size()); }
    // Looking beyond either end yields an empty token, so callers may peek without a check of
    // their own.
    const Token &tok(int o = 0) const
    {
        static const Token none{};
        const int i = m_i + o;
        return i >= 0 && i < int(m_toks.size()) ? m_toks[size_t(i)] : none;
    }
    bool has(int o) const { return m_i + o < int(m_toks.size()); }
    QString textOf(const Token &t) const { return TokenText(m_text, t).toString(); }
    // Only unquoted words match, in any case. A quoted "BEGIN" is a name and does not end a block.
    bool atW(const char *w, int o = 0) const
    {
        return has(o) && tok(o).kind == TokenKind::Identifier
            && TokenText(m_text, tok(o)).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool atS(const char *s, int o = 0) const
    {
        return has(o) && tok(o).kind == TokenKind::Symbol && TokenText(m_text, tok(o)) == QLatin1String(s);
    }
    bool acceptW(const char *w)
    {
        if (!atW(w))
            return false;
        ++m_i;
        return true;
    }
    bool acceptS(const char *s)
    {
        if (!atS(s))
            return false;
        ++m_i;
        return true;
    }
    [[noreturn]] void failExpect(const QString &expected) const
    {
        // The found symbol is shown in upper case, but end-of-file keeps its lower case, hence the
        // second test of atEnd() below.
        const QString found = atEnd() ? QStringLiteral("end-of-file") : textOf(tok());
        ParseError pe;
        const Pos p = pos();
        pe.e.line = p.line;
        pe.e.col = p.col;
        pe.e.number = 103;
        pe.e.text = QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following:\n\n   %2")
                        .arg(atEnd() ? found : found.toUpper(), expected);
        throw pe;
    }
    [[noreturn]] void failAt(Pos p, int number, const QString &text) const
    {
        ParseError pe;
        pe.e.line = p.line;
        pe.e.col = p.col;
        pe.e.number = number;
        pe.e.text = text;
        throw pe;
    }
    void expectW(const char *w)
    {
        if (!acceptW(w))
            failExpect(QString::fromLatin1(w).toLower());
    }
    void expectS(const char *s)
    {
        if (!acceptS(s))
            failExpect(QString::fromLatin1(s));
    }
    // True for keywords as well, since they are identifier tokens too; ident() is stricter and
    // refuses reserved words.
    bool atName() const
    {
        return has(0) && (tok().kind == TokenKind::Identifier || tok().kind == TokenKind::QuotedIdentifier);
    }
    QString ident()
    {
        // A quoted name passes even if it spells a reserved word. For an unquoted one
        // allowedReserved() decides on the exceptions.
        if (!atName() || (tok().kind == TokenKind::Identifier && tok().reserved && !allowedReserved()))
            failExpect(QStringLiteral("an identifier"));
        const QString v = IdentifierValue(m_text, tok());
        ++m_i;
        return v;
    }
    bool allowedReserved() const;
    // Empty for symbols, quoted names and the end, so it can be compared with a keyword without
    // another test.
    QString upperWord(int o = 0) const
    {
        return has(o) && tok(o).kind == TokenKind::Identifier ? textOf(tok(o)).toUpper() : QString();
    }

    // ---- depth guard
    struct Depth
    {
        PParser &p;
        explicit Depth(PParser &pp) : p(pp)
        {
            // Raised before the test: 120 levels pass and the 121st is refused.
            if (++p.m_depth > kMaxDepth)
                p.failAt(p.pos(), 123, QStringLiteral("PLS-00123: program too large (Diana nodes)"));
        }
        // Runs on every way out of the guarded scope, including a ParseError passing through.
        ~Depth() { --p.m_depth; }
    };

    // ---- types
    TypeSpec typeSpec();
    int intLit();
    int signedIntLit();

    // ---- expressions
    ExprP mk(EK k, Pos p)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = p;
        return e;
    }
    // The left operand is args[0] and the right one args[1]; operators such as minus depend on
    // that order.
    ExprP bin(const QString &op, ExprP a, ExprP b, Pos p)
    {
        ExprP e = mk(EK::Binary, p);
        e->op = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }
    ExprP expr();
    ExprP andExpr();
    ExprP notExpr();
    ExprP negated(ExprP e, Pos p);
    ExprP cmpExpr();
    ExprP addExpr();
    ExprP mulExpr();
    ExprP unaryExpr();
    void argList(Seg &s);
    ExprP nameChain();
    ExprP primary();
    ExprP intervalLiteral();
    ExprP extractCall();
    ExprP caseExpr();

    // ---- embedded SQL: up to the ";" at depth 0, INTO targets taken out
    std::unique_ptr<SqlText> sqlStatement(bool stopAtLoop = false);
    ExprP target();
    bool intoList(std::vector<ExprP> &targets);

    // ---- statements
    Body statements(std::initializer_list<const char *> enders);
    void endStmt() { expectS(";"); }
    // the end of a unit's text: a "/" at the most
    void unitEnd()
    {
        acceptS("/");
        if (!atEnd())
            failExpect(QStringLiteral("end-of-file"));
    }
    // [NOT NULL] after a type
    void notNull(TypeSpec &t)
    {
        // Once NOT is taken there is no way back, so anything but NULL behind it is an error.
        if (acceptW("NOT")) {
            expectW("NULL");
            t.notNull = true;
        }
    }
    // [:= | DEFAULT expr]; null without one
    ExprP defaultValue() { return acceptS(":=") || acceptW("DEFAULT") ? expr() : ExprP(); }

    void cursorName(Stmt &s);
    void cursorArgs(Stmt &s);

    StmtP mkS(SK k, Pos p)
    {
        auto s = std::make_unique<Stmt>();
        s->kind = k;
        s->pos = p;
        return s;
    }

    StmtP statement();
    StmtP labelledStatement(QString &label);
    StmtP ifStatement(Pos p);
    StmtP caseStatement(Pos p);
    StmtP forStatement(const QString &label, Pos p);
    StmtP openStatement(Pos p);
    StmtP fetchStatement(Pos p);
    StmtP executeImmediate(Pos p);
    StmtP forallStatement(Pos p);
    void labels(QString &label);
    void usingClause(Stmt &s);
    void loopBody(Stmt &s);

    // ---- declarations
    std::vector<Param> params();
    std::shared_ptr<Subprogram> subprogram(bool allowBody);
    void subprogramHeading(Subprogram &sp);
    void subprogramBody(Subprogram &sp);
    std::vector<DeclP> declarations();
    void typeDeclaration(Decl &dc);
    void blockBody(Block &b);
    std::unique_ptr<Block> block(const QString &label);
    void unit(Unit &u);
    void compoundTrigger(Unit &u);
    std::shared_ptr<Subprogram> subprogramAt(bool fn);

    // The tokens are read back by position from this text, so it has to stay unchanged as long as
    // they are used.
    QString m_text;
    std::vector<Token> m_toks;
    std::vector<int> m_lineStarts;
    // The next unread token. Plain steps may carry it past the last one, which is why atEnd()
    // compares with >= and not with ==.
    int m_i = 0;
    // Nesting levels held by live Depth guards.
    int m_depth = 0;
    bool m_compound = false; // in a compound trigger's declarations: its sections end them
};
} // namespace oda::embedded::plsql
