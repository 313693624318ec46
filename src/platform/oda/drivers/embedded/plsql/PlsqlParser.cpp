// The PL/SQL parser: tokens of the layer's tokenizer into the program tree. A syntax error stops
// the parse with one compile error (line, column, PLS text) as the server reports it.
#include "platform/oda/drivers/embedded/plsql/PlsqlTree.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/OraTokenizer.h"

#include <QHash>
#include <QMutex>

namespace oda::embedded::plsql {

namespace {

QMutex g_symMutex;
QHash<QString, int> g_syms;
std::vector<QString> g_names{QString()};

struct ParseError
{
    CompileError e;
};

// Nesting beyond this is refused, so that hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 120;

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
    int curPos() const { return atEnd() ? int(m_text.size()) : m_toks[size_t(m_i)].pos; }
    bool atEnd() const { return m_i >= int(m_toks.size()); }
    const Token &tok(int o = 0) const
    {
        static const Token none{};
        const int i = m_i + o;
        return i >= 0 && i < int(m_toks.size()) ? m_toks[size_t(i)] : none;
    }
    bool has(int o) const { return m_i + o < int(m_toks.size()); }
    QString textOf(const Token &t) const { return TokenText(m_text, t).toString(); }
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
    bool atName() const
    {
        return has(0) && (tok().kind == TokenKind::Identifier || tok().kind == TokenKind::QuotedIdentifier);
    }
    QString ident()
    {
        if (!atName() || (tok().kind == TokenKind::Identifier && tok().reserved && !allowedReserved()))
            failExpect(QStringLiteral("an identifier"));
        const QString v = IdentifierValue(m_text, tok());
        ++m_i;
        return v;
    }
    bool allowedReserved() const
    {
        // Reserved SQL words that PL/SQL still takes as names in some places.
        static const char *const ok[] = {"DELETE", "EXISTS", "PRIOR", "ROWID", "ROWNUM", "LEVEL", "USER", "UID",
                                          "SYSDATE", "TABLE", "DATE", "NUMBER", "CHAR", "VARCHAR2", "RAW",
                                          "LONG", "SET", "MODE", "FILE", "COMMENT", "SIZE", "START", "LOCK",
                                          "INTEGER", "FLOAT", "DECIMAL", "SMALLINT", "VARCHAR", "ROW", "ROWS",
                                          "SESSION", "TRIGGER", "SHARE", "ACCESS", "SUCCESSFUL", "VALIDATE",
                                          "OPTION", "ONLINE", "OFFLINE", "NOWAIT", "RESOURCE", "PUBLIC",
                                          "SYNONYM", "COLUMN", "INDEX", "VIEW", "AUDIT", "INITIAL", "MAXEXTENTS",
                                          "INCREMENT", "IMMEDIATE", "PCTFREE", "PRIVILEGES", "RENAME", "UID"};
        for (const char *w : ok)
            if (atW(w))
                return true;
        return false;
    }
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
            if (++p.m_depth > kMaxDepth)
                p.failAt(p.pos(), 123, QStringLiteral("PLS-00123: program too large (Diana nodes)"));
        }
        ~Depth() { --p.m_depth; }
    };

    // ---- types
    TypeSpec typeSpec()
    {
        TypeSpec t;
        const Pos p = pos();
        if (!atName())
            failExpect(QStringLiteral("a type name"));
        QStringList parts;
        parts << ident();
        while (atS(".") && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
            ++m_i;
            parts << ident();
        }
        if (atS("%") && has(1)) {
            const QString a = upperWord(1);
            if (a == QLatin1String("TYPE") || a == QLatin1String("ROWTYPE")) {
                m_i += 2;
                t.kind = a == QLatin1String("TYPE") ? TypeSpec::PctType : TypeSpec::PctRowType;
                t.ref = parts;
                t.name = parts.join(QLatin1Char('.'));
                return t;
            }
        }
        QString n = parts.join(QLatin1Char('.'));
        if (n == QLatin1String("DOUBLE") && acceptW("PRECISION"))
            n = QStringLiteral("FLOAT"); // FLOAT(126): a NUMBER
        else if (n == QLatin1String("LONG") && acceptW("RAW"))
            n = QStringLiteral("LONG RAW");
        else if (n == QLatin1String("CHARACTER") && acceptW("VARYING"))
            n = QStringLiteral("VARCHAR2");
        t.name = n;
        if (acceptS("(")) {
            if (atS("*"))
                ++m_i;
            else
                t.length = t.precision = intLit();
            if (acceptW("CHAR"))
                t.units = 1;
            else if (acceptW("BYTE"))
                t.units = 2;
            if (acceptS(","))
                t.scale = signedIntLit();
            expectS(")");
        }
        bool yearToMonth = false;
        if (n == QLatin1String("TIMESTAMP") || n == QLatin1String("INTERVAL")) {
            while (atW("WITH") || atW("LOCAL") || atW("TIME") || atW("ZONE") || atW("DAY") || atW("TO")
                   || atW("SECOND") || atW("YEAR") || atW("MONTH")) {
                yearToMonth = yearToMonth || atW("YEAR");
                ++m_i;
                if (acceptS("(")) {
                    intLit();
                    expectS(")");
                }
            }
        }
        if (n == QLatin1String("INTERVAL"))
            t.name = yearToMonth ? QStringLiteral("INTERVAL YEAR TO MONTH") : QStringLiteral("INTERVAL DAY TO SECOND");
        static const char *const scalars[] = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR", "STRING", "NUMBER",
                                              "INTEGER", "INT", "SMALLINT", "DECIMAL", "DEC", "NUMERIC", "FLOAT", "REAL",
                                              "PLS_INTEGER", "BINARY_INTEGER", "NATURAL", "NATURALN", "POSITIVE",
                                              "POSITIVEN", "SIMPLE_INTEGER", "SIGNTYPE", "BINARY_FLOAT", "BINARY_DOUBLE",
                                              "BOOLEAN", "DATE", "TIMESTAMP", "INTERVAL YEAR TO MONTH", "INTERVAL DAY TO SECOND",
                                              "RAW", "LONG", "LONG RAW",
                                              "CLOB", "NCLOB", "BLOB", "BFILE", "ROWID", "UROWID", "SYS_REFCURSOR",
                                              "XMLTYPE", "SYS.XMLTYPE"};
        t.kind = TypeSpec::Named;
        for (const char *s : scalars)
            if (t.name == QLatin1String(s))
                t.kind = TypeSpec::Scalar;
        Q_UNUSED(p);
        return t;
    }
    int intLit()
    {
        if (!has(0) || tok().kind != TokenKind::Number)
            failExpect(QStringLiteral("an integer"));
        bool ok = false;
        const int v = textOf(tok()).toInt(&ok);
        if (!ok)
            failExpect(QStringLiteral("an integer"));
        ++m_i;
        return v;
    }
    int signedIntLit()
    {
        const bool neg = acceptS("-");
        const int v = intLit();
        return neg ? -v : v;
    }

    // ---- expressions
    ExprP mk(EK k, Pos p)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = p;
        return e;
    }
    ExprP bin(const QString &op, ExprP a, ExprP b, Pos p)
    {
        ExprP e = mk(EK::Binary, p);
        e->op = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }
    ExprP expr()
    {
        Depth d(*this);
        ExprP l = andExpr();
        while (atW("OR")) {
            const Pos p = pos();
            ++m_i;
            l = bin(QStringLiteral("OR"), std::move(l), andExpr(), p);
        }
        return l;
    }
    ExprP andExpr()
    {
        ExprP l = notExpr();
        while (atW("AND")) {
            const Pos p = pos();
            ++m_i;
            l = bin(QStringLiteral("AND"), std::move(l), notExpr(), p);
        }
        return l;
    }
    ExprP notExpr()
    {
        if (atW("NOT")) {
            Depth d(*this);
            const Pos p = pos();
            ++m_i;
            ExprP e = mk(EK::Unary, p);
            e->op = QStringLiteral("NOT");
            e->args.push_back(notExpr());
            return e;
        }
        return cmpExpr();
    }
    ExprP negated(ExprP e, Pos p)
    {
        ExprP n = mk(EK::Unary, p);
        n->op = QStringLiteral("NOT");
        n->args.push_back(std::move(e));
        return n;
    }
    ExprP cmpExpr()
    {
        ExprP l = addExpr();
        for (;;) {
            const Pos p = pos();
            static const char *const ops[] = {"=", "<>", "!=", "~=", "^=", "<", ">", "<=", ">="};
            bool matched = false;
            for (const char *op : ops) {
                if (atS(op)) {
                    ++m_i;
                    QString o = QString::fromLatin1(op);
                    if (o == QLatin1String("!=") || o == QLatin1String("~=") || o == QLatin1String("^="))
                        o = QStringLiteral("<>");
                    l = bin(o, std::move(l), addExpr(), p);
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            if (atW("IS")) {
                ++m_i;
                const bool isNot = acceptW("NOT");
                // IS [NOT] A SET and IS [NOT] EMPTY of a nested table
                if (atW("EMPTY") || (atW("A") && atW("SET", 1))) {
                    ExprP e = mk(EK::Unary, p);
                    e->op = atW("EMPTY") ? QStringLiteral("IS EMPTY") : QStringLiteral("IS A SET");
                    m_i += atW("EMPTY") ? 1 : 2;
                    e->args.push_back(std::move(l));
                    l = isNot ? negated(std::move(e), p) : std::move(e);
                    continue;
                }
                ExprP e = mk(EK::IsNull, p);
                e->neg = isNot;
                expectW("NULL");
                e->args.push_back(std::move(l));
                l = std::move(e);
                continue;
            }
            // x [NOT] MEMBER [OF] c, c [NOT] SUBMULTISET [OF] d
            if (atW("MEMBER") || atW("SUBMULTISET") || (atW("NOT") && (atW("MEMBER", 1) || atW("SUBMULTISET", 1)))) {
                const bool isNot = acceptW("NOT");
                const QString op = upperWord();
                ++m_i;
                acceptW("OF");
                l = bin(op, std::move(l), addExpr(), p);
                if (isNot)
                    l = negated(std::move(l), p);
                continue;
            }
            const bool neg = atW("NOT") && (atW("LIKE", 1) || atW("BETWEEN", 1) || atW("IN", 1));
            if (neg)
                ++m_i;
            if (acceptW("LIKE")) {
                ExprP e = mk(EK::Like, p);
                e->neg = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(addExpr());
                if (acceptW("ESCAPE"))
                    e->args.push_back(addExpr());
                l = std::move(e);
                continue;
            }
            if (acceptW("BETWEEN")) {
                ExprP e = mk(EK::Between, p);
                e->neg = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(addExpr());
                expectW("AND");
                e->args.push_back(addExpr());
                l = std::move(e);
                continue;
            }
            if (acceptW("IN")) {
                ExprP e = mk(EK::In, p);
                e->neg = neg;
                e->args.push_back(std::move(l));
                expectS("(");
                do {
                    e->args.push_back(expr());
                } while (acceptS(","));
                expectS(")");
                l = std::move(e);
                continue;
            }
            if (neg)
                --m_i;
            return l;
        }
    }
    ExprP addExpr()
    {
        ExprP l = mulExpr();
        for (;;) {
            const Pos p = pos();
            if (atS("+") || atS("-") || atS("||")) {
                const QString op = textOf(tok());
                ++m_i;
                l = bin(op, std::move(l), mulExpr(), p);
                continue;
            }
            // a MULTISET UNION | INTERSECT | EXCEPT [ALL | DISTINCT] b
            if (atW("MULTISET") && (atW("UNION", 1) || atW("INTERSECT", 1) || atW("EXCEPT", 1))) {
                QString op = QStringLiteral("MULTISET ") + upperWord(1);
                m_i += 2;
                op += acceptW("DISTINCT") ? QStringLiteral(" DISTINCT") : (acceptW("ALL"), QStringLiteral(" ALL"));
                l = bin(op, std::move(l), mulExpr(), p);
                continue;
            }
            return l;
        }
    }
    ExprP mulExpr()
    {
        ExprP l = unaryExpr();
        for (;;) {
            const Pos p = pos();
            if (atS("*") || atS("/")) {
                const QString op = textOf(tok());
                ++m_i;
                l = bin(op, std::move(l), unaryExpr(), p);
                continue;
            }
            if (atW("MOD") && !atS("(", 1)) {
                ++m_i;
                l = bin(QStringLiteral("MOD"), std::move(l), unaryExpr(), p);
                continue;
            }
            return l;
        }
    }
    ExprP unaryExpr()
    {
        if (atS("-") || atS("+")) {
            Depth d(*this);
            const Pos p = pos();
            const QString op = textOf(tok());
            ++m_i;
            ExprP e = mk(EK::Unary, p);
            e->op = op;
            e->args.push_back(unaryExpr());
            return e;
        }
        ExprP b = primary();
        if (atS("**")) {
            const Pos p = pos();
            ++m_i;
            return bin(QStringLiteral("**"), std::move(b), unaryExpr(), p);
        }
        return b;
    }
    void argList(Seg &s)
    {
        s.call = true;
        if (acceptS(")"))
            return;
        do {
            QString name;
            if (atName() && atS("=>", 1)) {
                name = IdentifierValue(m_text, tok());
                m_i += 2;
            }
            s.argNames << name;
            s.args.push_back(expr());
        } while (acceptS(","));
        expectS(")");
    }
    ExprP nameChain()
    {
        const Pos p = pos();
        ExprP e = mk(EK::Name, p);
        for (;;) {
            Seg s;
            s.name = ident();
            s.sym = Sym(s.name);
            if (acceptS("("))
                argList(s);
            e->segs.push_back(std::move(s));
            if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
                ++m_i;
                continue;
            }
            // v(i)(j) indexing of nested collections
            while (atS("(")) {
                ++m_i;
                Seg s2;
                s2.name = QString();
                argList(s2);
                e->segs.push_back(std::move(s2));
            }
            if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
                ++m_i;
                continue;
            }
            break;
        }
        if (atS("%") && has(1) && tok(1).kind == TokenKind::Identifier) {
            const QString a = upperWord(1);
            if (a == QLatin1String("FOUND") || a == QLatin1String("NOTFOUND") || a == QLatin1String("ROWCOUNT")
                || a == QLatin1String("ISOPEN") || a == QLatin1String("BULK_ROWCOUNT") || a == QLatin1String("BULK_EXCEPTIONS")) {
                m_i += 2;
                ExprP at = mk(EK::Attr, p);
                for (const Seg &s : e->segs)
                    at->parts << s.name;
                if (at->parts == QStringList{QStringLiteral("SQL")})
                    at->parts.clear();
                at->attr = a;
                if (a == QLatin1String("BULK_ROWCOUNT") && acceptS("(")) {
                    at->args.push_back(expr());
                    expectS(")");
                }
                // SQL%BULK_EXCEPTIONS.COUNT, SQL%BULK_EXCEPTIONS(j).ERROR_INDEX and .ERROR_CODE
                if (a == QLatin1String("BULK_EXCEPTIONS")) {
                    if (acceptS("(")) {
                        at->args.push_back(expr());
                        expectS(")");
                    }
                    expectS(".");
                    const QString field = upperWord();
                    if (at->args.empty() ? field != QLatin1String("COUNT")
                                         : field != QLatin1String("ERROR_INDEX") && field != QLatin1String("ERROR_CODE"))
                        failExpect(at->args.empty() ? QStringLiteral("COUNT") : QStringLiteral("ERROR_INDEX or ERROR_CODE"));
                    ++m_i;
                    at->attr += QLatin1Char('.') + field;
                }
                return at;
            }
            failExpect(QStringLiteral("an attribute"));
        }
        return e;
    }
    ExprP primary()
    {
        Depth d(*this);
        const Pos p = pos();
        if (atEnd())
            failExpect(QStringLiteral("an expression"));
        const Token &t = tok();
        if (t.kind == TokenKind::Number) {
            const QString s = textOf(t);
            ++m_i;
            ExprP e = mk(EK::Lit, p);
            bool ok = false;
            const qlonglong v = s.toLongLong(&ok);
            if (ok) {
                e->val = v;
            } else {
                QString n = s;
                const bool binary = n.endsWith(QLatin1Char('f'), Qt::CaseInsensitive) || n.endsWith(QLatin1Char('d'), Qt::CaseInsensitive);
                if (binary)
                    n.chop(1);
                // A NUMBER literal is its exact decimal; 1.5d and 1.5f, and one beyond NUMBER's range, are doubles.
                const QByteArray b = n.toLatin1();
                dec::Decimal d;
                if (!binary && dec::Parse(b.constData(), size_t(b.size()), d) && dec::InRange(d)) {
                    dec::Normalize(d);
                    if (d.exp >= 0 && dec::Digits(d.coef) + d.exp <= 18)
                        e->val = qlonglong(d.coef * dec::Pow10(d.exp));
                    else if (d.coef == 0)
                        e->val = qlonglong(0);
                    else
                        e->val = QVariant::fromValue(d);
                } else {
                    e->val = n.toDouble();
                }
            }
            return e;
        }
        if (t.kind == TokenKind::String) {
            ExprP e = mk(EK::Lit, p);
            const QString v = StringValue(m_text, t);
            if (t.unterminated)
                failAt(p, 103, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
            if (!v.isEmpty())
                e->val = v;
            ++m_i;
            return e;
        }
        if (t.kind == TokenKind::Bind) {
            ExprP e = mk(EK::Bind, p);
            e->parts << IdentifierValue(m_text, t);
            ++m_i;
            if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
                ++m_i;
                e->parts << ident();
            }
            return e;
        }
        if (acceptS("(")) {
            if (atW("SELECT") || atW("WITH"))
                failAt(p, 405, QStringLiteral("PLS-00405: subquery not allowed in this context"));
            ExprP e = expr();
            expectS(")");
            return e;
        }
        if (t.kind == TokenKind::Identifier) {
            const QString w = upperWord();
            if (w == QLatin1String("NULL")) {
                ++m_i;
                return mk(EK::Lit, p);
            }
            if (w == QLatin1String("TRUE") || w == QLatin1String("FALSE")) {
                ++m_i;
                ExprP e = mk(EK::Lit, p);
                e->val = w == QLatin1String("TRUE");
                return e;
            }
            if ((w == QLatin1String("DATE") || w == QLatin1String("TIMESTAMP")) && has(1) && tok(1).kind == TokenKind::String) {
                // Evaluated through the SQL engine, which knows the literal forms.
                ExprP e = mk(EK::Name, p);
                Seg s;
                s.name = QStringLiteral("TO_%1").arg(w == QLatin1String("DATE") ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP"));
                s.sym = Sym(s.name);
                s.call = true;
                ++m_i;
                ExprP lit = mk(EK::Lit, p);
                lit->val = StringValue(m_text, tok());
                ++m_i;
                s.args.push_back(std::move(lit));
                s.argNames << QString();
                ExprP fmt = mk(EK::Lit, p);
                fmt->val = w == QLatin1String("DATE") ? QStringLiteral("YYYY-MM-DD") : QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF");
                s.args.push_back(std::move(fmt));
                s.argNames << QString();
                e->segs.push_back(std::move(s));
                return e;
            }
            if (w == QLatin1String("INTERVAL") && has(1) && tok(1).kind == TokenKind::String)
                return intervalLiteral();
            if (w == QLatin1String("EXTRACT") && has(1) && tok(1).kind == TokenKind::Symbol && textOf(tok(1)) == QLatin1String("("))
                return extractCall();
            if (w == QLatin1String("CASE"))
                return caseExpr();
            if (t.reserved && !allowedReserved() && w != QLatin1String("SQL") && w != QLatin1String("PRIOR"))
                failExpect(QStringLiteral("an expression"));
            return nameChain();
        }
        if (t.kind == TokenKind::QuotedIdentifier)
            return nameChain();
        failExpect(QStringLiteral("an expression"));
    }
    // INTERVAL 'text' unit [(p)] [TO unit [(p)]]
    ExprP intervalLiteral()
    {
        const Pos p = pos();
        ++m_i;
        const QString lit = StringValue(m_text, tok());
        ++m_i;
        const auto unit = [&] {
            const QString u = upperWord();
            static const QStringList units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                              QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
            if (!units.contains(u))
                failExpect(QStringLiteral("YEAR MONTH DAY HOUR MINUTE SECOND"));
            ++m_i;
            if (acceptS("(")) {
                intLit();
                if (acceptS(","))
                    intLit();
                expectS(")");
            }
            return u;
        };
        const QString leading = unit();
        const QString trailing = acceptW("TO") ? unit() : QString();
        Interval iv;
        if (!ParseIntervalLiteral(lit, leading, trailing, iv.ym, iv.v))
            failAt(p, 1867, QStringLiteral("ORA-01867: the interval is invalid"));
        ExprP e = mk(EK::Lit, p);
        e->val = QVariant::fromValue(iv);
        return e;
    }

    // EXTRACT(field FROM value): a call of EXTRACT with the field's name as its first argument.
    ExprP extractCall()
    {
        const Pos p = pos();
        ++m_i;
        expectS("(");
        ExprP field = mk(EK::Lit, p);
        field->val = upperWord();
        ++m_i;
        expectW("FROM");
        ExprP e = mk(EK::Name, p);
        Seg s;
        s.name = QStringLiteral("EXTRACT");
        s.sym = Sym(s.name);
        s.call = true;
        s.args.push_back(std::move(field));
        s.argNames << QString();
        s.args.push_back(expr());
        s.argNames << QString();
        expectS(")");
        e->segs.push_back(std::move(s));
        return e;
    }

    ExprP caseExpr()
    {
        const Pos p = pos();
        expectW("CASE");
        ExprP e = mk(EK::Case, p);
        if (!atW("WHEN")) {
            e->hasSelector = true;
            e->args.push_back(expr());
        } else {
            e->args.push_back(nullptr);
        }
        while (acceptW("WHEN")) {
            e->args.push_back(expr());
            expectW("THEN");
            e->args.push_back(expr());
        }
        if (e->args.size() < 3)
            failExpect(QStringLiteral("when"));
        if (acceptW("ELSE"))
            e->elseExpr = expr();
        expectW("END");
        return e;
    }

    // ---- embedded SQL: up to the ";" at depth 0, INTO targets taken out
    std::unique_ptr<SqlText> sqlStatement(bool stopAtLoop = false)
    {
        auto q = std::make_unique<SqlText>();
        const int start = curPos();
        q->offset = start;
        q->pos = pos();
        q->verb = upperWord();
        int depth = 0;
        bool seenFrom = false, selectLike = q->verb == QLatin1String("SELECT") || q->verb == QLatin1String("WITH");
        QString out;
        int chunk = start;
        int lastEnd = start;
        while (!atEnd()) {
            if (depth == 0 && atS(";"))
                break;
            if (stopAtLoop && depth == 0 && atS(")"))
                break;
            if (atS("("))
                ++depth;
            else if (atS(")"))
                --depth;
            if (depth == 0 && selectLike && !seenFrom && (atW("INTO") || (atW("BULK") && atW("COLLECT", 1)))) {
                out += m_text.mid(chunk, curPos() - chunk);
                if (acceptW("BULK")) {
                    expectW("COLLECT");
                    q->bulk = true;
                }
                expectW("INTO");
                do {
                    q->into.push_back(target());
                } while (acceptS(","));
                out += QLatin1Char(' ');
                chunk = curPos();
                continue;
            }
            if (depth == 0 && atW("FROM"))
                seenFrom = true;
            if (depth == 0 && !selectLike && (atW("RETURNING") || atW("RETURN"))) {
                // RETURNING exprs [BULK COLLECT] INTO targets
                out += m_text.mid(chunk, curPos() - chunk) + QStringLiteral("RETURNING ");
                ++m_i;
                chunk = curPos();
                int d2 = 0;
                while (!atEnd() && !(d2 == 0 && (atW("INTO") || atW("BULK") || atS(";")))) {
                    if (atS("("))
                        ++d2;
                    if (atS(")"))
                        --d2;
                    ++m_i;
                }
                out += m_text.mid(chunk, curPos() - chunk);
                if (acceptW("BULK")) {
                    expectW("COLLECT");
                    q->returningBulk = true;
                }
                expectW("INTO");
                do {
                    q->returningInto.push_back(target());
                } while (acceptS(","));
                chunk = curPos();
                continue;
            }
            lastEnd = tok().end();
            ++m_i;
        }
        out += m_text.mid(chunk, std::max(lastEnd, chunk) - chunk);
        q->text = out.trimmed();
        if (depth != 0 && !stopAtLoop)
            failExpect(QStringLiteral(")"));
        return q;
    }
    ExprP target()
    {
        if (has(0) && tok().kind == TokenKind::Bind)
            return primary();
        return nameChain();
    }

    // ---- statements
    Body statements(std::initializer_list<const char *> enders)
    {
        Body b;
        for (;;) {
            if (atEnd())
                failExpect(QStringLiteral("end"));
            for (const char *e : enders)
                if (atW(e))
                    return b;
            b.push_back(statement());
        }
    }
    void endStmt() { expectS(";"); }

    // The cursor of OPEN, FETCH and CLOSE: a (dotted) name, or a bind that holds a REF CURSOR.
    void cursorName(Stmt &s)
    {
        if (has(0) && tok().kind == TokenKind::Bind) {
            s.target = primary();
            return;
        }
        s.cursor << ident();
        while (acceptS("."))
            s.cursor << ident();
    }

    StmtP mkS(SK k, Pos p)
    {
        auto s = std::make_unique<Stmt>();
        s->kind = k;
        s->pos = p;
        return s;
    }

    StmtP statement()
    {
        Depth d(*this);
        QString label;
        labels(label);
        const QString at = label;
        StmtP s = labelledStatement(label);
        s->at = at;
        return s;
    }
    StmtP labelledStatement(QString &label)
    {
        const Pos p = pos();
        const QString w = upperWord();
        if (w == QLatin1String("GOTO")) {
            ++m_i;
            StmtP s = mkS(SK::Goto, p);
            s->label = ident();
            endStmt();
            return s;
        }
        if (w == QLatin1String("NULL")) {
            ++m_i;
            endStmt();
            return mkS(SK::Null, p);
        }
        if (w == QLatin1String("BEGIN") || w == QLatin1String("DECLARE")) {
            StmtP s = mkS(SK::Block, p);
            s->block = block(label);
            endStmt();
            return s;
        }
        if (w == QLatin1String("IF")) {
            ++m_i;
            StmtP s = mkS(SK::If, p);
            s->conds.push_back(expr());
            expectW("THEN");
            s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
            while (acceptW("ELSIF")) {
                s->conds.push_back(expr());
                expectW("THEN");
                s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
            }
            if (acceptW("ELSE")) {
                s->hasElse = true;
                s->bodies.push_back(statements({"END"}));
            }
            expectW("END");
            expectW("IF");
            endStmt();
            return s;
        }
        if (w == QLatin1String("CASE")) {
            ++m_i;
            StmtP s = mkS(SK::Case, p);
            if (!atW("WHEN"))
                s->value = expr();
            while (acceptW("WHEN")) {
                s->conds.push_back(expr());
                expectW("THEN");
                s->bodies.push_back(statements({"WHEN", "ELSE", "END"}));
            }
            if (s->conds.empty())
                failExpect(QStringLiteral("when"));
            if (acceptW("ELSE")) {
                s->hasElse = true;
                s->bodies.push_back(statements({"END"}));
            }
            expectW("END");
            expectW("CASE");
            if (atName() && !atS(";"))
                ident();
            endStmt();
            return s;
        }
        if (w == QLatin1String("LOOP")) {
            StmtP s = mkS(SK::Loop, p);
            s->label = label;
            loopBody(*s);
            return s;
        }
        if (w == QLatin1String("WHILE")) {
            ++m_i;
            StmtP s = mkS(SK::While, p);
            s->label = label;
            s->value = expr();
            loopBody(*s);
            return s;
        }
        if (w == QLatin1String("FOR")) {
            ++m_i;
            StmtP s = mkS(SK::ForNum, p);
            s->label = label;
            s->var = ident();
            s->varSym = Sym(s->var);
            expectW("IN");
            s->reverse = acceptW("REVERSE");
            if (atS("(") && (atW("SELECT", 1) || atW("WITH", 1))) {
                s->kind = SK::ForCursor;
                ++m_i;
                s->sql = sqlStatement(true);
                expectS(")");
            } else {
                // cursor name [(args)] or lo .. hi
                const int save = m_i;
                bool isCursor = false;
                if (atName() && !s->reverse) {
                    int k = m_i;
                    while (k < int(m_toks.size()) && !(m_toks[size_t(k)].kind == TokenKind::Symbol && TokenText(m_text, m_toks[size_t(k)]) == u".."))
                    {
                        if (m_toks[size_t(k)].kind == TokenKind::Identifier && TokenText(m_text, m_toks[size_t(k)]).compare(u"LOOP", Qt::CaseInsensitive) == 0) {
                            isCursor = true;
                            break;
                        }
                        ++k;
                    }
                }
                m_i = save;
                if (isCursor) {
                    s->kind = SK::ForCursor;
                    s->cursor << ident();
                    while (acceptS("."))
                        s->cursor << ident();
                    if (acceptS("(")) {
                        if (!acceptS(")")) {
                            do {
                                s->cursorArgs.push_back(expr());
                            } while (acceptS(","));
                            expectS(")");
                        }
                    }
                } else {
                    s->lo = expr();
                    expectS("..");
                    s->hi = expr();
                }
            }
            loopBody(*s);
            return s;
        }
        if (w == QLatin1String("EXIT") || w == QLatin1String("CONTINUE")) {
            ++m_i;
            StmtP s = mkS(w == QLatin1String("EXIT") ? SK::Exit : SK::Continue, p);
            if (atName() && !atW("WHEN"))
                s->label = ident();
            if (acceptW("WHEN"))
                s->value = expr();
            endStmt();
            return s;
        }
        if (w == QLatin1String("RETURN")) {
            ++m_i;
            StmtP s = mkS(SK::Return, p);
            if (!atS(";"))
                s->value = expr();
            endStmt();
            return s;
        }
        if (w == QLatin1String("RAISE")) {
            ++m_i;
            StmtP s = mkS(SK::Raise, p);
            if (!atS(";")) {
                s->raiseName << ident();
                while (acceptS("."))
                    s->raiseName << ident();
            }
            endStmt();
            return s;
        }
        if (w == QLatin1String("GOTO"))
            failAt(p, 103, QStringLiteral("PLS-00103: Encountered the symbol \"GOTO\""));
        if (w == QLatin1String("OPEN")) {
            ++m_i;
            StmtP s = mkS(SK::Open, p);
            cursorName(*s);
            if (acceptS("(")) {
                if (!acceptS(")")) {
                    do {
                        s->cursorArgs.push_back(expr());
                    } while (acceptS(","));
                    expectS(")");
                }
            }
            if (acceptW("FOR")) {
                if (atW("SELECT") || atW("WITH")) {
                    s->sql = sqlStatement();
                } else {
                    s->value = expr();
                    usingClause(*s);
                }
            }
            endStmt();
            return s;
        }
        if (w == QLatin1String("FETCH")) {
            ++m_i;
            StmtP s = mkS(SK::Fetch, p);
            cursorName(*s);
            if (acceptW("BULK")) {
                expectW("COLLECT");
                s->bulk = true;
            }
            expectW("INTO");
            do {
                s->into.push_back(target());
            } while (acceptS(","));
            if (acceptW("LIMIT"))
                s->limit = expr();
            endStmt();
            return s;
        }
        if (w == QLatin1String("CLOSE")) {
            ++m_i;
            StmtP s = mkS(SK::Close, p);
            cursorName(*s);
            endStmt();
            return s;
        }
        if (w == QLatin1String("EXECUTE") && atW("IMMEDIATE", 1)) {
            m_i += 2;
            StmtP s = mkS(SK::ExecImmediate, p);
            s->value = expr();
            for (;;) {
                if (atW("BULK") && atW("COLLECT", 1)) {
                    m_i += 2;
                    s->bulk = true;
                    continue;
                }
                if (acceptW("INTO")) {
                    do {
                        s->into.push_back(target());
                    } while (acceptS(","));
                    continue;
                }
                if (atW("USING")) {
                    usingClause(*s);
                    continue;
                }
                if (acceptW("RETURNING") || acceptW("RETURN")) {
                    if (acceptW("BULK"))
                        expectW("COLLECT");
                    expectW("INTO");
                    do {
                        s->usingArgs.push_back(target());
                        s->usingModes.push_back(1);
                    } while (acceptS(","));
                    continue;
                }
                break;
            }
            endStmt();
            return s;
        }
        if (w == QLatin1String("FORALL")) {
            ++m_i;
            StmtP s = mkS(SK::Forall, p);
            s->var = ident();
            s->varSym = Sym(s->var);
            expectW("IN");
            if (atW("INDICES") || atW("VALUES")) {
                s->label = upperWord(); // INDICES or VALUES
                m_i += 1;
                expectW("OF");
                s->value = nameChain();
                if (acceptW("BETWEEN")) {
                    s->lo = addExpr();
                    expectW("AND");
                    s->hi = addExpr();
                }
            } else {
                s->lo = expr();
                expectS("..");
                s->hi = expr();
            }
            if (acceptW("SAVE")) {
                expectW("EXCEPTIONS");
                s->saveExceptions = true;
            }
            // The body is one DML statement, written out or run by EXECUTE IMMEDIATE.
            if (atW("EXECUTE") && atW("IMMEDIATE", 1)) {
                s->inner = statement();
                return s;
            }
            const Pos ip = pos();
            StmtP inner = mkS(SK::Sql, ip);
            inner->sql = sqlStatement();
            endStmt();
            s->inner = std::move(inner);
            return s;
        }
        if (w == QLatin1String("PIPE"))
            failAt(p, 629, QStringLiteral("PLS-00629: PIPE statement cannot be used in non-pipelined functions"));
        static const char *const sqlVerbs[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "COMMIT", "ROLLBACK",
                                               "SAVEPOINT", "LOCK", "WITH"};
        for (const char *v : sqlVerbs) {
            if (w == QLatin1String(v) && !atS(".", 1) && !atS(":=", 1) && !atS("(", 1)) {
                StmtP s = mkS(SK::Sql, p);
                s->sql = sqlStatement();
                endStmt();
                return s;
            }
        }
        if (w == QLatin1String("SET") && atW("TRANSACTION", 1)) {
            StmtP s = mkS(SK::Sql, p);
            s->sql = sqlStatement();
            endStmt();
            return s;
        }
        // assignment or procedure call
        if (has(0) && tok().kind == TokenKind::Bind) {
            ExprP t = primary();
            StmtP s = mkS(SK::Assign, p);
            s->target = std::move(t);
            expectS(":=");
            s->value = expr();
            endStmt();
            return s;
        }
        if (!atName() || (tok().reserved && !allowedReserved()))
            failExpect(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with <an identifier>"));
        ExprP t = nameChain();
        if (acceptS(":=")) {
            StmtP s = mkS(SK::Assign, p);
            s->target = std::move(t);
            s->value = expr();
            endStmt();
            return s;
        }
        if (t->kind != EK::Name)
            failExpect(QStringLiteral(":="));
        StmtP s = mkS(SK::Call, p);
        s->value = std::move(t);
        endStmt();
        return s;
    }
    void labels(QString &label)
    {
        // "<<" is one symbol; ">>" may be one or two
        while (atS("<<") || (atS("<") && atS("<", 1))) {
            m_i += atS("<<") ? 1 : 2;
            label = ident();
            if (!acceptS(">>")) {
                expectS(">");
                expectS(">");
            }
        }
    }
    void usingClause(Stmt &s)
    {
        if (!acceptW("USING"))
            return;
        do {
            int mode = 0;
            if (acceptW("IN")) {
                if (acceptW("OUT"))
                    mode = 2;
            } else if (acceptW("OUT")) {
                mode = 1;
            }
            s.usingArgs.push_back(mode ? target() : expr());
            s.usingModes.push_back(mode);
        } while (acceptS(","));
    }
    void loopBody(Stmt &s)
    {
        expectW("LOOP");
        s.body = statements({"END"});
        expectW("END");
        expectW("LOOP");
        if (atName())
            ident();
        endStmt();
    }

    // ---- declarations
    std::vector<Param> params()
    {
        std::vector<Param> ps;
        if (!acceptS("("))
            return ps;
        do {
            Param pr;
            pr.name = ident();
            pr.sym = Sym(pr.name);
            if (acceptW("IN")) {
                if (acceptW("OUT"))
                    pr.out = true;
            } else if (acceptW("OUT")) {
                pr.in = false;
                pr.out = true;
            }
            acceptW("NOCOPY");
            pr.type = typeSpec();
            if (acceptW("NOT")) {
                expectW("NULL");
                pr.type.notNull = true;
            }
            if (acceptS(":=") || acceptW("DEFAULT"))
                pr.deflt = expr();
            ps.push_back(std::move(pr));
        } while (acceptS(","));
        expectS(")");
        return ps;
    }

    std::shared_ptr<Subprogram> subprogram(bool allowBody)
    {
        auto sp = std::make_shared<Subprogram>();
        sp->pos = pos();
        sp->function = upperWord() == QLatin1String("FUNCTION");
        ++m_i;
        sp->name = ident();
        sp->sym = Sym(sp->name);
        sp->params = params();
        if (sp->function) {
            expectW("RETURN");
            sp->returnType = typeSpec();
        }
        while (atW("DETERMINISTIC") || atW("PIPELINED") || atW("PARALLEL_ENABLE") || atW("RESULT_CACHE")
               || atW("AUTHID")) {
            if (acceptW("AUTHID")) {
                ++m_i;
                continue;
            }
            ++m_i;
        }
        if (allowBody && (atW("IS") || atW("AS"))) {
            ++m_i;
            if (atW("LANGUAGE") || atW("EXTERNAL"))
                failAt(pos(), 103, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(upperWord()));
            sp->block = std::make_unique<Block>();
            sp->block->pos = pos();
            sp->block->decls = declarations();
            blockBody(*sp->block);
            if (atName())
                ident();
        }
        endStmt();
        return sp;
    }

    std::vector<DeclP> declarations()
    {
        std::vector<DeclP> ds;
        while (!atEnd() && !atW("BEGIN") && !atW("END") && !(m_compound && (atW("BEFORE") || atW("AFTER")))) {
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
                if (acceptW("IS")) {
                    dc->query = sqlStatement();
                }
                endStmt();
                ds.push_back(std::move(dc));
                continue;
            }
            if (atW("TYPE") || atW("SUBTYPE")) {
                const bool sub = atW("SUBTYPE");
                ++m_i;
                dc->kind = DK::Type;
                dc->name = ident();
                dc->sym = Sym(dc->name);
                expectW("IS");
                if (sub) {
                    dc->typeKind = Decl::Alias;
                    dc->element = typeSpec();
                    if (acceptW("RANGE")) {
                        addExpr();
                        expectS("..");
                        addExpr();
                    }
                    if (acceptW("NOT")) {
                        expectW("NULL");
                        dc->element.notNull = true;
                    }
                } else if (acceptW("RECORD")) {
                    dc->typeKind = Decl::Record;
                    expectS("(");
                    do {
                        Param f;
                        f.name = ident();
                        f.sym = Sym(f.name);
                        f.type = typeSpec();
                        if (acceptW("NOT")) {
                            expectW("NULL");
                            f.type.notNull = true;
                        }
                        if (acceptS(":=") || acceptW("DEFAULT"))
                            f.deflt = expr();
                        dc->fields.push_back(std::move(f));
                    } while (acceptS(","));
                    expectS(")");
                } else if (acceptW("TABLE")) {
                    dc->typeKind = Decl::Table;
                    expectW("OF");
                    dc->element = typeSpec();
                    if (acceptW("NOT")) {
                        expectW("NULL");
                        dc->element.notNull = true;
                    }
                    if (acceptW("INDEX")) {
                        expectW("BY");
                        dc->indexBy = typeSpec();
                    }
                } else if (acceptW("VARRAY") || (acceptW("VARYING") && (expectW("ARRAY"), true))) {
                    dc->typeKind = Decl::Varray;
                    expectS("(");
                    dc->code = intLit();
                    expectS(")");
                    expectW("OF");
                    dc->element = typeSpec();
                    if (acceptW("NOT")) {
                        expectW("NULL");
                        dc->element.notNull = true;
                    }
                } else if (acceptW("REF")) {
                    expectW("CURSOR");
                    dc->typeKind = Decl::RefCursor;
                    if (acceptW("RETURN"))
                        dc->element = typeSpec();
                } else {
                    failExpect(QStringLiteral("record table varray ref"));
                }
                endStmt();
                ds.push_back(std::move(dc));
                continue;
            }
            dc->name = ident();
            dc->sym = Sym(dc->name);
            if (acceptW("EXCEPTION")) {
                dc->kind = DK::Exception;
                endStmt();
                ds.push_back(std::move(dc));
                continue;
            }
            dc->kind = DK::Var;
            dc->constant = acceptW("CONSTANT");
            dc->type = typeSpec();
            if (acceptW("NOT")) {
                expectW("NULL");
                dc->type.notNull = true;
            }
            if (acceptS(":=") || acceptW("DEFAULT"))
                dc->init = expr();
            if (dc->constant && !dc->init)
                failAt(p, 322, QStringLiteral("PLS-00322: declaration of a constant '%1' must contain an initialization assignment").arg(dc->name));
            if (dc->type.notNull && !dc->init)
                failAt(p, 218, QStringLiteral("PLS-00218: a variable declared NOT NULL must have an initialization assignment"));
            endStmt();
            ds.push_back(std::move(dc));
        }
        return ds;
    }

    void blockBody(Block &b)
    {
        expectW("BEGIN");
        b.body = statements({"EXCEPTION", "END"});
        if (acceptW("EXCEPTION")) {
            while (acceptW("WHEN")) {
                Handler h;
                do {
                    if (acceptW("OTHERS")) {
                        h.others = true;
                    } else {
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
            if (b.handlers.empty())
                failExpect(QStringLiteral("when"));
        }
        expectW("END");
    }

    std::unique_ptr<Block> block(const QString &label)
    {
        auto b = std::make_unique<Block>();
        b->label = label;
        b->pos = pos();
        if (acceptW("DECLARE"))
            b->decls = declarations();
        blockBody(*b);
        if (atName() && !atS(";"))
            ident();
        return b;
    }

    void unit(Unit &u)
    {
        if (u.kind == QLatin1String("BLOCK")) {
            QString label;
            labels(label);
            u.block = block(label);
            acceptS(";");
            acceptS("/");
            if (!atEnd())
                failExpect(QStringLiteral("end-of-file"));
            return;
        }
        if (u.kind == QLatin1String("PROCEDURE") || u.kind == QLatin1String("FUNCTION")) {
            // "PROCEDURE [schema.]name ..."
            const bool fn = atW("FUNCTION");
            ++m_i;
            if (atS(".", 1))
                m_i += 2;
            u.sub = subprogramAt(fn);
            if (!u.sub->block)
                failExpect(QStringLiteral("is as"));
            acceptS("/");
            if (!atEnd())
                failExpect(QStringLiteral("end-of-file"));
            return;
        }
        if (u.kind == QLatin1String("PACKAGE") || u.kind == QLatin1String("PACKAGE BODY")) {
            ++m_i; // PACKAGE
            if (u.kind == QLatin1String("PACKAGE BODY"))
                expectW("BODY");
            ident();
            if (acceptS("."))
                ident();
            if (acceptW("AUTHID"))
                ++m_i;
            if (!acceptW("IS"))
                expectW("AS");
            u.decls = declarations();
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
            acceptS("/");
            if (!atEnd())
                failExpect(QStringLiteral("end-of-file"));
            return;
        }
        if (u.kind == QLatin1String("TRIGGER")) {
            // The header was read by the DDL; the body starts at DECLARE or BEGIN.
            while (!atEnd() && !atW("DECLARE") && !atW("BEGIN")) {
                if (atW("COMPOUND") && atW("TRIGGER", 1)) {
                    m_i += 2;
                    compoundTrigger(u);
                    return;
                }
                ++m_i;
            }
            u.block = block(QString());
            acceptS(";");
            acceptS("/");
            if (!atEnd())
                failExpect(QStringLiteral("end-of-file"));
            return;
        }
        failExpect(QStringLiteral("procedure function package trigger"));
    }

    // COMPOUND TRIGGER [declarations] { BEFORE|AFTER STATEMENT|EACH ROW IS ... END BEFORE|AFTER ...; } END [name];
    void compoundTrigger(Unit &u)
    {
        u.compound = true;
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
            expectW(after ? "AFTER" : "BEFORE");
            if (row) {
                expectW("EACH");
                expectW("ROW");
            } else {
                expectW("STATEMENT");
            }
            endStmt();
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
        acceptS("/");
        if (!atEnd())
            failExpect(QStringLiteral("end-of-file"));
    }

    std::shared_ptr<Subprogram> subprogramAt(bool fn)
    {
        // At the name (the schema was skipped); parse like a declared subprogram.
        auto sp = std::make_shared<Subprogram>();
        sp->pos = pos();
        sp->function = fn;
        sp->name = ident();
        sp->sym = Sym(sp->name);
        sp->params = params();
        if (fn) {
            expectW("RETURN");
            sp->returnType = typeSpec();
        }
        while (atW("DETERMINISTIC") || atW("PIPELINED") || atW("PARALLEL_ENABLE") || atW("RESULT_CACHE") || atW("AUTHID")) {
            if (acceptW("AUTHID")) {
                ++m_i;
                continue;
            }
            ++m_i;
        }
        if (!acceptW("IS"))
            expectW("AS");
        sp->block = std::make_unique<Block>();
        sp->block->pos = pos();
        sp->block->decls = declarations();
        blockBody(*sp->block);
        if (atName())
            ident();
        endStmt();
        return sp;
    }

    QString m_text;
    std::vector<Token> m_toks;
    std::vector<int> m_lineStarts;
    int m_i = 0;
    int m_depth = 0;
    bool m_compound = false; // in a compound trigger's declarations: its sections end them
};

} // namespace

int Sym(const QString &upperName)
{
    QMutexLocker l(&g_symMutex);
    auto it = g_syms.constFind(upperName);
    if (it != g_syms.constEnd())
        return *it;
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
        u->errors.push_back(e.e);
        u->block.reset();
        u->sub.reset();
        u->decls.clear();
        u->init.reset();
    }
    return u;
}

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
