#include "platform/oda/OraTokenizer.h"

#include <array>
#include <cstring>

namespace oda {

namespace {

// Oracle's SQL reserved words (the ones that cannot name an object unquoted), sorted.
constexpr std::array<const char *, 110> kReserved = {
    "ACCESS",    "ADD",        "ALL",         "ALTER",      "AND",       "ANY",       "AS",
    "ASC",       "AUDIT",      "BETWEEN",     "BY",         "CHAR",      "CHECK",     "CLUSTER",
    "COLUMN",    "COLUMN_VALUE", "COMMENT",   "COMPRESS",   "CONNECT",   "CREATE",    "CURRENT",
    "DATE",      "DECIMAL",    "DEFAULT",     "DELETE",     "DESC",      "DISTINCT",  "DROP",
    "ELSE",      "EXCLUSIVE",  "EXISTS",      "FILE",       "FLOAT",     "FOR",       "FROM",
    "GRANT",     "GROUP",      "HAVING",      "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT",
    "INDEX",     "INITIAL",    "INSERT",      "INTEGER",    "INTERSECT", "INTO",      "IS",
    "LEVEL",     "LIKE",       "LOCK",        "LONG",       "MAXEXTENTS", "MINUS",    "MLSLABEL",
    "MODE",      "MODIFY",     "NESTED_TABLE_ID", "NOAUDIT", "NOCOMPRESS", "NOT",     "NOWAIT",
    "NULL",      "NUMBER",     "OF",          "OFFLINE",    "ON",        "ONLINE",    "OPTION",
    "OR",        "ORDER",      "PCTFREE",     "PRIOR",      "PUBLIC",    "RAW",       "RENAME",
    "RESOURCE",  "REVOKE",     "ROW",         "ROWID",      "ROWNUM",    "ROWS",      "SELECT",
    "SESSION",   "SET",        "SHARE",       "SIZE",       "SMALLINT",  "START",     "SUCCESSFUL",
    "SYNONYM",   "SYSDATE",    "TABLE",       "THEN",       "TO",        "TRIGGER",   "UID",
    "UNION",     "UNIQUE",     "UPDATE",      "USER",       "VALIDATE",  "VALUES",    "VARCHAR",
    "VARCHAR2",  "VIEW",       "WHENEVER",    "WHERE",      "WITH",
};

constexpr bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
constexpr bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline bool isIdentStart(char16_t c)
{
    if (c < 0x80)
        return isAsciiLetter(c);
    return QChar(c).isLetter();
}

inline bool isIdentPart(char16_t c)
{
    if (c < 0x80)
        return isAsciiLetter(c) || isDigit(c) || c == u'_' || c == u'$' || c == u'#';
    return QChar(c).isLetterOrNumber();
}

inline bool isSpace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
    return QChar(c).isSpace();
}

inline char16_t closingDelimiter(char16_t open)
{
    switch (open) {
    case u'[': return u']';
    case u'(': return u')';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
    }
}

// Reserved-word lookup without allocating: upper-case ASCII into a small buffer, binary search.
bool reservedAscii(const char16_t *s, int len)
{
    if (len < 2 || len > 15)
        return false;
    char buf[16];
    for (int i = 0; i < len; ++i) {
        char16_t c = s[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c >= 0x80)
            return false;
        buf[i] = char(c);
    }
    buf[len] = 0;
    int lo = 0, hi = int(kReserved.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int cmp = std::strcmp(buf, kReserved[size_t(mid)]);
        if (cmp == 0)
            return true;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return false;
}

} // namespace

OraLexer::OraLexer(QStringView text, int start, TokenizerOptions options)
    : m_text(text), m_pos(start), m_options(options)
{
}

bool OraLexer::next(Token &t)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(m_text.data());
    const int n = int(m_text.size());

    for (;;) {
        int p = m_pos;
        if (p >= n)
            return false;
        t = Token();
        t.pos = p;
        const char16_t c = s[p];

        // White space
        if (isSpace(c)) {
            while (p < n && isSpace(s[p]))
                ++p;
            m_pos = p;
            if (!m_options.keepWhitespace)
                continue;
            t.kind = TokenKind::Whitespace;
            t.len = p - t.pos;
            return true;
        }

        // Comments
        if (c == u'-' && p + 1 < n && s[p + 1] == u'-') {
            t.kind = TokenKind::LineComment;
            t.hint = p + 2 < n && s[p + 2] == u'+';
            p += 2;
            while (p < n && s[p] != u'\n' && s[p] != u'\r')
                ++p;
            t.len = p - t.pos;
            m_pos = p;
            if (!m_options.keepComments)
                continue;
            return true;
        }
        if (c == u'/' && p + 1 < n && s[p + 1] == u'*') {
            t.kind = TokenKind::BlockComment;
            t.hint = p + 2 < n && s[p + 2] == u'+';
            p += 2;
            while (p + 1 < n && !(s[p] == u'*' && s[p + 1] == u'/'))
                ++p;
            if (p + 1 < n) {
                p += 2;
            } else {
                p = n;
                t.unterminated = true;
            }
            t.len = p - t.pos;
            m_pos = p;
            if (!m_options.keepComments)
                continue;
            return true;
        }

        // String literals: '..', N'..', q'[..]', Nq'[..]'
        {
            int q = p;
            bool national = false;
            if ((c == u'n' || c == u'N') && q + 1 < n && (s[q + 1] == u'\'' ||
                ((s[q + 1] == u'q' || s[q + 1] == u'Q') && q + 2 < n && s[q + 2] == u'\''))) {
                national = true;
                ++q;
            }
            const bool qq = (s[q] == u'q' || s[q] == u'Q') && q + 1 < n && s[q + 1] == u'\'';
            if (s[q] == u'\'' || qq) {
                t.kind = TokenKind::String;
                t.national = national;
                t.qQuote = qq;
                if (qq) {
                    q += 2; // past q'
                    if (q >= n) {
                        t.unterminated = true;
                        p = n;
                    } else {
                        const char16_t close = closingDelimiter(s[q]);
                        ++q;
                        while (q + 1 < n && !(s[q] == close && s[q + 1] == u'\''))
                            ++q;
                        if (q + 1 < n) {
                            p = q + 2;
                        } else {
                            p = n;
                            t.unterminated = true;
                        }
                    }
                } else {
                    ++q;
                    for (;;) {
                        if (q >= n) {
                            t.unterminated = true;
                            break;
                        }
                        if (s[q] == u'\'') {
                            if (q + 1 < n && s[q + 1] == u'\'') {
                                q += 2;
                                continue;
                            }
                            ++q;
                            break;
                        }
                        ++q;
                    }
                    p = q;
                }
                t.len = p - t.pos;
                m_pos = p;
                return true;
            }
        }

        // Identifiers
        if (isIdentStart(c)) {
            ++p;
            while (p < n && isIdentPart(s[p]))
                ++p;
            t.kind = TokenKind::Identifier;
            t.len = p - t.pos;
            t.reserved = reservedAscii(s + t.pos, t.len);
            m_pos = p;
            return true;
        }

        // Quoted identifiers
        if (c == u'"') {
            ++p;
            for (;;) {
                if (p >= n) {
                    t.unterminated = true;
                    break;
                }
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                ++p;
            }
            t.kind = TokenKind::QuotedIdentifier;
            t.len = p - t.pos;
            m_pos = p;
            return true;
        }

        // Numbers: 12 1.5 .5 1e-3 2f 2d; "1..10" is 1, .., 10
        if (isDigit(c) || (c == u'.' && p + 1 < n && isDigit(s[p + 1]))) {
            while (p < n && isDigit(s[p]))
                ++p;
            if (p < n && s[p] == u'.' && !(p + 1 < n && s[p + 1] == u'.')) {
                ++p;
                while (p < n && isDigit(s[p]))
                    ++p;
            }
            if (p < n && (s[p] == u'e' || s[p] == u'E')) {
                int e = p + 1;
                if (e < n && (s[e] == u'+' || s[e] == u'-'))
                    ++e;
                if (e < n && isDigit(s[e])) {
                    p = e;
                    while (p < n && isDigit(s[p]))
                        ++p;
                }
            }
            if (p < n && (s[p] == u'f' || s[p] == u'F' || s[p] == u'd' || s[p] == u'D') &&
                !(p + 1 < n && isIdentPart(s[p + 1])))
                ++p;
            t.kind = TokenKind::Number;
            t.len = p - t.pos;
            m_pos = p;
            return true;
        }

        // Binds :name :"Name" :1 (but := is assignment)
        if (c == u':' && p + 1 < n) {
            const char16_t d = s[p + 1];
            if (d == u'"') {
                p += 2;
                while (p < n && s[p] != u'"')
                    ++p;
                if (p < n)
                    ++p;
                else
                    t.unterminated = true;
                t.kind = TokenKind::Bind;
                t.len = p - t.pos;
                m_pos = p;
                return true;
            }
            if (isIdentPart(d) && d != u'$' && d != u'#') {
                p += 2;
                while (p < n && isIdentPart(s[p]))
                    ++p;
                t.kind = TokenKind::Bind;
                t.len = p - t.pos;
                m_pos = p;
                return true;
            }
        }

        // Macros &name &&name &"Name"
        if (c == u'&') {
            int q = p + 1;
            if (q < n && s[q] == u'&')
                ++q;
            if (q < n && s[q] == u'"') {
                ++q;
                while (q < n && s[q] != u'"')
                    ++q;
                if (q < n)
                    ++q;
                else
                    t.unterminated = true;
                t.kind = TokenKind::Macro;
                t.len = q - t.pos;
                m_pos = q;
                return true;
            }
            if (q < n && isIdentPart(s[q])) {
                while (q < n && isIdentPart(s[q]))
                    ++q;
                t.kind = TokenKind::Macro;
                t.len = q - t.pos;
                m_pos = q;
                return true;
            }
        }

        // Symbols
        t.kind = TokenKind::Symbol;
        t.len = 1;
        if (p + 1 < n) {
            const char16_t d = s[p + 1];
            switch (c) {
            case u':': if (d == u'=') t.len = 2; break;
            case u'=': if (d == u'>') t.len = 2; break;
            case u'|': if (d == u'|') t.len = 2; break;
            case u'<': if (d == u'=' || d == u'>' || d == u'<') t.len = 2; break;
            case u'>': if (d == u'=' || d == u'>') t.len = 2; break;
            case u'!': case u'^': case u'~': if (d == u'=') t.len = 2; break;
            case u'.': if (d == u'.') t.len = 2; break;
            case u'*': if (d == u'*') t.len = 2; break;
            default: break;
            }
        }
        switch (c) {
        case u'(': case u')': case u',': case u';': case u'.': case u'+': case u'-': case u'*':
        case u'/': case u'=': case u'<': case u'>': case u'|': case u':': case u'@': case u'%':
        case u'!': case u'?': case u'[': case u']': case u'{': case u'}': case u'^': case u'~':
        case u'&':
            break;
        default:
            if (t.len == 1)
                t.kind = TokenKind::Unknown;
            break;
        }
        m_pos = p + t.len;
        return true;
    }
}

std::vector<Token> Tokenize(QStringView text, TokenizerOptions options)
{
    std::vector<Token> out;
    out.reserve(size_t(text.size() / 5) + 4);
    OraLexer lex(text, 0, options);
    Token t;
    while (lex.next(t))
        out.push_back(t);
    return out;
}

QString IdentifierValue(QStringView text, const Token &t)
{
    QStringView v = TokenText(text, t);
    if (t.kind == TokenKind::Bind) {
        v = v.mid(1);
    } else if (t.kind == TokenKind::Macro) {
        v = v.mid(v.startsWith(u"&&") ? 2 : 1);
    }
    if (v.startsWith(u'"')) {
        v = v.mid(1);
        if (!t.unterminated && v.endsWith(u'"'))
            v.chop(1);
        QString r = v.toString();
        if (t.kind == TokenKind::QuotedIdentifier)
            r.replace(QLatin1String("\"\""), QLatin1String("\""));
        return r;
    }
    return v.toString().toUpper();
}

QString StringValue(QStringView text, const Token &t)
{
    QStringView v = TokenText(text, t);
    if (t.national)
        v = v.mid(1);
    if (t.qQuote) {
        v = v.mid(3); // q'X
        if (!t.unterminated)
            v.chop(2); // X'
        return v.toString();
    }
    v = v.mid(1);
    if (!t.unterminated)
        v.chop(1);
    QString r = v.toString();
    r.replace(QLatin1String("''"), QLatin1String("'"));
    return r;
}

bool IsReservedWord(QStringView word)
{
    return reservedAscii(reinterpret_cast<const char16_t *>(word.data()), int(word.size()));
}

bool NeedsQuoting(QStringView name)
{
    if (name.isEmpty())
        return true;
    const char16_t first = name.at(0).unicode();
    if (!(first >= u'A' && first <= u'Z') && !(first >= 0x80 && QChar(first).isUpper()))
        return true;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            if (!((c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_' || c == u'$' || c == u'#'))
                return true;
        } else if (!(ch.isLetterOrNumber() && !ch.isLower())) {
            return true;
        }
    }
    return IsReservedWord(name);
}

} // namespace oda
