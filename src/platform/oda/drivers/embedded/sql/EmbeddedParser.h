// A cursor over the tokens of one statement (comments dropped) with the small helpers that the
// translator and the DDL parser share; errors carry Oracle codes and the offset of the token.
#pragma once
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

namespace oda::embedded {

class Parser
{
public:
    explicit Parser(const QString &sql)
        : m_text(sql)
    {
        TokenizerOptions o;
        o.keepComments = false;
        m_toks = Tokenize(m_text, o);
        // A trailing ";" ends the statement; SQL*Plus's "/" too.
        while (!m_toks.empty()) {
            const QStringView last = TokenText(m_text, m_toks.back());
            if (m_toks.back().kind == TokenKind::Symbol && (last == u";" || last == u"/") && !isPlSql())
                m_toks.pop_back();
            else
                break;
        }
        // A quote that never closes would reach SQLite as a broken token.
        for (const Token &t : m_toks) {
            if (!t.unterminated)
                continue;
            if (t.kind == TokenKind::String)
                Throw(1756, QStringLiteral("quoted string not properly terminated"), t.pos);
            if (t.kind == TokenKind::QuotedIdentifier)
                Throw(1740, QStringLiteral("missing double quote in identifier"), t.pos);
        }
    }

    const QString &text() const { return m_text; }
    const std::vector<Token> &tokens() const { return m_toks; }
    int index() const { return m_i; }
    void seek(int i) { m_i = i; }
    bool atEnd() const { return m_i >= int(m_toks.size()); }
    const Token &cur(int o = 0) const
    {
        static const Token end{};
        const int i = m_i + o;
        return i < int(m_toks.size()) ? m_toks[size_t(i)] : end;
    }
    void next() { ++m_i; }
    int prevEnd() const { return m_i > 0 ? m_toks[size_t(m_i - 1)].end() : 0; }
    int curPos() const { return atEnd() ? int(m_text.size()) : cur().pos; }

    // The upper-cased word at the cursor, empty for anything but an unquoted name.
    QString word(int o = 0) const
    {
        const Token &t = cur(o);
        if (m_i + o >= int(m_toks.size()) || t.kind != TokenKind::Identifier)
            return {};
        return TokenText(m_text, t).toString().toUpper();
    }
    bool atW(const char *w, int o = 0) const
    {
        const Token &t = cur(o);
        if (m_i + o >= int(m_toks.size()) || t.kind != TokenKind::Identifier)
            return false;
        return TokenText(m_text, t).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptW(const char *w)
    {
        if (!atW(w))
            return false;
        next();
        return true;
    }
    void expectW(const char *w)
    {
        if (!acceptW(w)) {
            const QString kw = QString::fromLatin1(w);
            if (kw == QLatin1String("FROM"))
                fail(923, QStringLiteral("FROM keyword not found where expected"), curPos());
            if (kw == QLatin1String("INTO"))
                fail(925, QStringLiteral("missing INTO keyword"), curPos());
            if (kw == QLatin1String("SET"))
                fail(971, QStringLiteral("missing SET keyword"), curPos());
            if (kw == QLatin1String("BY") || kw == QLatin1String("AS") || kw == QLatin1String("ON"))
                fail(905, QStringLiteral("missing keyword"), curPos());
            if (atEnd())
                fail(921, QStringLiteral("unexpected end of SQL command"), curPos());
            fail(905, QStringLiteral("missing keyword"), curPos());
        }
    }
    bool atS(const char *s, int o = 0) const
    {
        const Token &t = cur(o);
        if (m_i + o >= int(m_toks.size()) || t.kind != TokenKind::Symbol)
            return false;
        return TokenText(m_text, t) == QLatin1String(s);
    }
    bool acceptS(const char *s)
    {
        if (!atS(s))
            return false;
        next();
        return true;
    }
    void expectS(const char *s)
    {
        if (acceptS(s))
            return;
        const QString sym = QString::fromLatin1(s);
        if (sym == QLatin1String(")"))
            fail(907, QStringLiteral("missing right parenthesis"), curPos());
        if (sym == QLatin1String("("))
            fail(906, QStringLiteral("missing left parenthesis"), curPos());
        if (sym == QLatin1String(","))
            fail(917, QStringLiteral("missing comma"), curPos());
        if (sym == QLatin1String("="))
            fail(927, QStringLiteral("missing equal sign"), curPos());
        if (atEnd())
            fail(921, QStringLiteral("unexpected end of SQL command"), curPos());
        fail(933, QStringLiteral("SQL command not properly ended"), curPos());
    }
    // A name: unquoted upper-cased, quoted as written.
    QString ident()
    {
        const Token &t = cur();
        if (atEnd())
            fail(936, QStringLiteral("missing expression"), curPos());
        if (t.kind == TokenKind::QuotedIdentifier) {
            if (t.unterminated)
                fail(1740, QStringLiteral("missing double quote in identifier"), t.pos);
            const QString v = IdentifierValue(m_text, t);
            if (v.isEmpty())
                fail(1741, QStringLiteral("illegal zero-length identifier"), t.pos);
            if (v.size() > 32 && v.toUtf8().size() > 128) // 12.2 takes 128 bytes
                fail(972, QStringLiteral("identifier is too long"), t.pos);
            next();
            return v;
        }
        if (t.kind != TokenKind::Identifier)
            fail(904, QStringLiteral("\"%1\": invalid identifier").arg(TokenText(m_text, t).toString()), t.pos);
        if (t.len > 32 && TokenText(m_text, t).toUtf8().size() > 128)
            fail(972, QStringLiteral("identifier is too long"), t.pos);
        next();
        return IdentifierValue(m_text, t);
    }
    // At "(": moves past its matching ")" (or to the end); false when it never closes.
    bool skipParenthesized()
    {
        int depth = 0;
        do {
            if (atS("("))
                ++depth;
            else if (atS(")"))
                --depth;
            next();
        } while (!atEnd() && depth > 0);
        return depth == 0;
    }

    [[noreturn]] void fail(int code, const QString &msg, int offset = -1) const
    {
        Throw(code, msg, offset < 0 ? curPos() : offset);
    }

    // How deep the recursive descent may go: parentheses, subqueries, NOT and sign chains each
    // take a level. A count, not a measure of the stack, so that every build type draws the
    // line at the same statement; low enough for a worker thread's stack in a sanitizer build.
    static constexpr int kMaxNesting = kMaxSqlNesting;
    // Holds one level while a recursive rule runs; past the limit the statement is refused.
    class Nesting
    {
    public:
        explicit Nesting(Parser &p)
            : m_p(p)
        {
            if (m_p.m_depth >= kMaxNesting)
                ThrowTooDeep(m_p.curPos());
            ++m_p.m_depth;
        }
        ~Nesting() { --m_p.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_p;
    };

private:
    bool isPlSql() const
    {
        // Blocks and stored units keep their own final ";".
        size_t i = 0;
        auto w = [&](size_t k) {
            return k < m_toks.size() && m_toks[k].kind == TokenKind::Identifier
                ? TokenText(m_text, m_toks[k]).toString().toUpper()
                : QString();
        };
        const QString a = w(i);
        if (a == QLatin1String("BEGIN") || a == QLatin1String("DECLARE"))
            return true;
        if (a != QLatin1String("CREATE"))
            return false;
        i = 1;
        if (w(i) == QLatin1String("OR")) {
            i += 2;
        }
        if (w(i) == QLatin1String("EDITIONABLE") || w(i) == QLatin1String("NONEDITIONABLE"))
            ++i;
        const QString b = w(i);
        return b == QLatin1String("PROCEDURE") || b == QLatin1String("FUNCTION") || b == QLatin1String("PACKAGE")
            || b == QLatin1String("TRIGGER") || b == QLatin1String("TYPE");
    }

    QString m_text;
    std::vector<Token> m_toks;
    int m_i = 0;
    int m_depth = 0;
};

QString TranslateExpression(Session &s, const QString &expr, OraType *type = nullptr);
QString TranslateCondition(Session &s, const QString &expr, const QString &owner, const QString &table);
std::shared_ptr<Translation> TranslateExpressionWithBinds(Session &s, const QString &expr);

} // namespace oda::embedded
