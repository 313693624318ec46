#include "platform/syntax/PlSqlLexer.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/syntax/PlSqlWords.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <cstring>

namespace syntax {
namespace {

enum : unsigned char { cOther = 0, cWordStart = 1, cDigit = 2, cSymbol = 4, cWordPart = 8 };

struct CharTable
{
    unsigned char cls[256] = {};
    unsigned char lower[256] = {};
    CharTable()
    {
        for (int c = 0; c < 256; ++c)
            lower[c] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
        for (int c = 'a'; c <= 'z'; ++c)
            cls[c] = cls[c - 32] = cWordStart;
        cls[static_cast<unsigned char>('_')] = cWordStart;
        // Inside a name, as in V$SESSION and ORDERS#2; never its first character.
        cls[static_cast<unsigned char>('$')] = cWordPart;
        cls[static_cast<unsigned char>('#')] = cWordPart;
        for (int c = '0'; c <= '9'; ++c)
            cls[c] = cDigit;
        for (const char *p = "/,.;:()=<>+-"; *p; ++p)
            cls[static_cast<unsigned char>(*p)] = cSymbol;
    }
};
const CharTable kChars;

inline bool isWordChar(unsigned char c) { return kChars.cls[c] & (cWordStart | cDigit | cWordPart); }
inline bool isDigit(unsigned char c) { return kChars.cls[c] == cDigit; }

inline unsigned hashStep(unsigned h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr unsigned kHashSeed = 2166136261u;

// The closing delimiter of q'<open>...<close>'.
inline unsigned char closingDelimiter(unsigned char open)
{
    switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
    }
}

inline bool validQuoteDelimiter(unsigned char c)
{
    return c > ' ' && c != '\'';
}

// Bytes of the UTF-8 character that starts with lead (1 for ASCII and stray bytes).
inline std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Parts that words play in folding.
enum : unsigned char {
    kwNone = 0,
    kwNests,          // if, loop, case: open a range, or close one right after "end"
    kwEnd,
    kwBegin,
    kwDeclare,
    kwIsAs,
    kwRoutine,        // procedure, function, package, trigger, body: "is"/"as" opens
    kwException,
    kwDml,
    kwStatementStart, // then, else
};

// What an open range is, kept for the innermost six ranges.
enum : unsigned { tagPlain = 0, tagDeclarations = 1, tagException = 2, tagStatement = 3 };

// The folding state: open ranges and where in a statement the scanner stands.
struct Fold
{
    unsigned depth = 0;
    unsigned tags = 0;   // 2 bits per range, innermost lowest
    bool mid = false;    // inside a statement (else at its start)
    bool afterEnd = false;
    bool pending = false; // a routine head waits for "is" or "as"

    static Fold unpack(int state)
    {
        Fold f;
        f.depth = unsigned(state >> 10) & 0x3F;
        f.tags = unsigned(state >> 16) & 0xFFF;
        f.mid = state & (1 << 28);
        f.afterEnd = state & (1 << 29);
        f.pending = state & (1 << 30);
        return f;
    }
    int pack(int scan) const
    {
        return scan | int(depth << 10) | int(tags << 16) | (mid ? 1 << 28 : 0) | (afterEnd ? 1 << 29 : 0) |
               (pending ? 1 << 30 : 0);
    }
    unsigned top() const { return depth ? tags & 3 : tagPlain; }
    void push(unsigned tag)
    {
        if (depth < 63) {
            ++depth;
            tags = ((tags << 2) | tag) & 0xFFF;
        }
    }
    void pop()
    {
        if (depth) {
            --depth;
            tags >>= 2;
        }
    }

    void word(unsigned char kw)
    {
        const bool closing = afterEnd;
        afterEnd = false;
        switch (kw) {
        case kwNests:
            if (!closing)
                push(tagPlain);
            mid = true;
            break;
        case kwEnd:
            if (top() == tagException)
                pop(); // an exception section ends with its block
            pop();
            afterEnd = true;
            pending = false;
            mid = true;
            break;
        case kwBegin:
            if (top() == tagDeclarations)
                tags &= ~3u; // the declarations' range goes on as the block
            else
                push(tagPlain);
            pending = false;
            mid = false;
            break;
        case kwDeclare:
            if (!mid)
                push(tagDeclarations);
            mid = false;
            break;
        case kwIsAs:
            if (pending)
                push(tagDeclarations);
            pending = false;
            mid = false;
            break;
        case kwRoutine:
            pending = true;
            mid = true;
            break;
        case kwException:
            if (!mid)
                push(tagException);
            mid = false;
            break;
        case kwDml:
            if (!mid && top() != tagStatement)
                push(tagStatement);
            mid = true;
            break;
        case kwStatementStart: mid = false; break;
        default: mid = true; break;
        }
    }
    void other()
    {
        afterEnd = false;
        mid = true;
    }
    void endStatement()
    {
        if (top() == tagStatement)
            pop();
        afterEnd = false;
        pending = false;
        mid = false;
    }
    void open()
    {
        afterEnd = false;
        push(tagPlain);
        mid = true;
    }
    void close()
    {
        afterEnd = false;
        if (top() == tagStatement)
            pop();
        pop();
        mid = true;
    }
};

inline bool hasLineBreak(const char *s, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (s[i] == '\n' || s[i] == '\r')
            return true;
    return false;
}

class Run
{
public:
    Run(const char *s, std::size_t len, unsigned char *styles, std::vector<int> *lines,
        std::vector<PlSqlToken> *tokens)
        : s(s), len(len), styles(styles), lines(lines), tokens(tokens) {}

    // Styles [from, to) and records the state `inside` for every line end in it (none when < 0).
    void fill(std::size_t from, std::size_t to, PlSqlStyle style, TokenType type, int inside)
    {
        std::memset(styles + from, style, to - from);
        if (lines && inside >= 0) {
            for (std::size_t i = from; i < to; ++i) {
                const char c = s[i];
                if (c == '\n' || (c == '\r' && (i + 1 >= len || s[i + 1] != '\n')))
                    lines->push_back(inside);
            }
        }
        if (tokens)
            tokens->push_back({int(from), int(to - from), type, style});
    }

    // Finds the end of a q-literal from `from`; returns its end and sets `open` when unclosed.
    std::size_t quoteEnd(std::size_t from, unsigned char close, bool &open) const
    {
        for (std::size_t i = from; i + 1 < len; ++i) {
            if (static_cast<unsigned char>(s[i]) == close && s[i + 1] == '\'') {
                open = false;
                return i + 2;
            }
        }
        open = true;
        return len;
    }
    // The same for a delimiter of several bytes, matched whole.
    std::size_t quoteEnd(std::size_t from, const char *delim, std::size_t n, bool &open) const
    {
        for (std::size_t i = from; i + n < len; ++i) {
            if (s[i + n] == '\'' && std::memcmp(s + i, delim, n) == 0) {
                open = false;
                return i + n + 1;
            }
        }
        open = true;
        return len;
    }
    // Resuming such a literal on a later line: a character of n bytes whose last byte ends in
    // these six bits, followed by a quote.
    std::size_t wideQuoteEnd(std::size_t from, std::size_t n, unsigned low6, bool &open) const
    {
        for (std::size_t i = from + n - 1; i + 1 < len; ++i) {
            const auto last = static_cast<unsigned char>(s[i]);
            if (s[i + 1] == '\'' && (last & 0xC0) == 0x80 && (last & 0x3F) == low6 &&
                utf8Length(static_cast<unsigned char>(s[i - (n - 1)])) == n) {
                open = false;
                return i + 2;
            }
        }
        open = true;
        return len;
    }
    std::size_t stringEnd(std::size_t from, bool &open) const
    {
        const void *q = std::memchr(s + from, '\'', len - from);
        open = q == nullptr;
        return q ? std::size_t(static_cast<const char *>(q) - s) + 1 : len;
    }
    std::size_t commentEnd(std::size_t from, bool &open) const
    {
        for (std::size_t i = from; i + 1 < len; ++i) {
            if (s[i] == '*' && s[i + 1] == '/') {
                open = false;
                return i + 2;
            }
        }
        open = true;
        return len;
    }

    const char *s;
    std::size_t len;
    unsigned char *styles;
    std::vector<int> *lines;
    std::vector<PlSqlToken> *tokens;
};

} // namespace

const PlSqlScanner &PlSqlScanner::instance()
{
    static const PlSqlScanner scanner;
    return scanner;
}

PlSqlScanner::PlSqlScanner()
{
    m_slots.resize(8192);
    m_mask = unsigned(m_slots.size() - 1);
    const PlSqlWordLists &w = plSqlWordLists();
    // The first list that holds a word decides its style: the narrower classes go first.
    add(w.datatypes, psDatatype);
    add(w.exceptions, psException);
    add(w.packages, psPackage);
    add(w.sqlplus, psSqlPlus);
    add(w.functions, psFunction);
    add(w.reserved, psReserved);
    add(w.plsql, psPlSqlWord);
    for (const char *k : {"if", "loop", "case"})
        setKeyword(k, kwNests);
    setKeyword("end", kwEnd);
    setKeyword("begin", kwBegin);
    setKeyword("declare", kwDeclare);
    setKeyword("is", kwIsAs);
    setKeyword("as", kwIsAs);
    for (const char *k : {"procedure", "function", "package", "trigger", "body"})
        setKeyword(k, kwRoutine);
    setKeyword("exception", kwException);
    for (const char *k : {"select", "insert", "update", "delete", "merge", "with"})
        setKeyword(k, kwDml);
    for (const char *k : {"then", "else"})
        setKeyword(k, kwStatementStart);
}

void PlSqlScanner::setKeyword(const char *word, unsigned char keyword)
{
    if (const Slot *slot = lookup(word, std::strlen(word)))
        const_cast<Slot *>(slot)->keyword = keyword;
}

void PlSqlScanner::add(const char *list, PlSqlStyle style)
{
    const char *p = list;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char *b = p;
        while (*p && *p != ' ')
            ++p;
        const std::size_t n = std::size_t(p - b);
        if (n == 0 || n >= sizeof(Slot::text))
            continue;
        unsigned h = kHashSeed;
        for (std::size_t i = 0; i < n; ++i)
            h = hashStep(h, static_cast<unsigned char>(b[i]));
        if (find(b, n, h))
            continue;
        unsigned idx = h & m_mask;
        while (m_slots[idx].len)
            idx = (idx + 1) & m_mask;
        Slot &slot = m_slots[idx];
        slot.hash = h;
        slot.len = static_cast<unsigned char>(n);
        slot.style = style;
        std::memcpy(slot.text, b, n);
    }
}

const PlSqlScanner::Slot *PlSqlScanner::find(const char *lowered, std::size_t len, unsigned hash) const
{
    unsigned idx = hash & m_mask;
    while (m_slots[idx].len) {
        const Slot &slot = m_slots[idx];
        if (slot.hash == hash && slot.len == len && std::memcmp(slot.text, lowered, len) == 0)
            return &slot;
        idx = (idx + 1) & m_mask;
    }
    return nullptr;
}

PlSqlStyle PlSqlScanner::classify(const char *word, std::size_t len) const
{
    const Slot *slot = lookup(word, len);
    return slot ? slot->style : psIdentifier;
}

const PlSqlScanner::Slot *PlSqlScanner::lookup(const char *word, std::size_t len) const
{
    if (len == 0 || len >= sizeof(Slot::text))
        return nullptr;
    char buf[sizeof(Slot::text)];
    unsigned h = kHashSeed;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = kChars.lower[static_cast<unsigned char>(word[i])];
        buf[i] = char(c);
        h = hashStep(h, c);
    }
    return find(buf, len, h);
}

int PlSqlScanner::scan(const char *s, std::size_t len, int state, unsigned char *styles,
                       std::vector<int> *lineStates, std::vector<PlSqlToken> *tokens) const
{
    Run run(s, len, styles, lineStates, tokens);
    Fold fold = Fold::unpack(state);
    const int scanState = state & lsScanMask;
    std::size_t i = 0;
    bool open = false;

    // Finish a token that was left open by the line before.
    if (scanState == lsBlockComment) {
        const std::size_t e = run.commentEnd(0, open);
        run.fill(0, e, psComment, ttComment, fold.pack(lsBlockComment));
        if (open)
            return fold.pack(lsBlockComment);
        fold.pop(); // the comment's range
        i = e;
    } else if (scanState == lsString) {
        const std::size_t e = run.stringEnd(0, open);
        run.fill(0, e, psString, ttString, fold.pack(lsString));
        if (open)
            return fold.pack(lsString);
        fold.other();
        i = e;
    } else if (scanState >= lsQuoteWide) {
        const std::size_t n = std::size_t((scanState - lsQuoteWide) >> 6) + 2;
        const std::size_t e = run.wideQuoteEnd(0, n, unsigned(scanState & 0x3F), open);
        run.fill(0, e, psString, ttString, fold.pack(scanState));
        if (open)
            return fold.pack(scanState);
        fold.other();
        i = e;
    } else if (scanState >= lsQuoteBase) {
        const std::size_t e = run.quoteEnd(0, static_cast<unsigned char>(scanState - lsQuoteBase), open);
        run.fill(0, e, psString, ttString, fold.pack(scanState));
        if (open)
            return fold.pack(scanState);
        fold.other();
        i = e;
    }

    while (i < len) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const unsigned char cls = kChars.cls[c];

        if (cls == cWordStart) {
            // q'...', nq'...' and n'...' literals come before names.
            const unsigned char lc = kChars.lower[c];
            std::size_t q = std::size_t(-1);
            if (lc == 'q' && i + 2 < len && s[i + 1] == '\'')
                q = i + 2;
            else if (lc == 'n' && i + 3 < len && (s[i + 1] | 0x20) == 'q' && s[i + 2] == '\'')
                q = i + 3;
            const std::size_t wide = q != std::size_t(-1) ? utf8Length(static_cast<unsigned char>(s[q])) : 1;
            if (wide > 1 && q + wide <= len) {
                // A delimiter beyond ASCII closes with the same whole character.
                const std::size_t e = run.quoteEnd(q + wide, s + q, wide, open);
                fold.other();
                const int inside = lsQuoteWide + int((wide - 2) << 6) + (static_cast<unsigned char>(s[q + wide - 1]) & 0x3F);
                run.fill(i, e, psString, ttString, fold.pack(inside));
                if (open)
                    return fold.pack(inside);
                i = e;
                continue;
            }
            if (q != std::size_t(-1) && validQuoteDelimiter(static_cast<unsigned char>(s[q]))) {
                const unsigned char close = closingDelimiter(static_cast<unsigned char>(s[q]));
                const std::size_t e = run.quoteEnd(q + 1, close, open);
                fold.other();
                const int inside = lsQuoteBase + close;
                run.fill(i, e, psString, ttString, fold.pack(inside));
                if (open)
                    return fold.pack(inside);
                i = e;
                continue;
            }
            if (lc == 'n' && i + 1 < len && s[i + 1] == '\'') {
                const std::size_t e = run.stringEnd(i + 2, open);
                fold.other();
                run.fill(i, e, psString, ttString, fold.pack(lsString));
                if (open)
                    return fold.pack(lsString);
                i = e;
                continue;
            }

            std::size_t j = i + 1;
            while (j < len && isWordChar(static_cast<unsigned char>(s[j])))
                ++j;
            const Slot *slot = lookup(s + i, j - i);
            PlSqlStyle style = slot ? slot->style : psIdentifier;
            std::size_t end = j;
            const bool dotWord = j + 1 < len && s[j] == '.' &&
                                 kChars.cls[static_cast<unsigned char>(s[j + 1])] == cWordStart;
            if (dotWord) {
                std::size_t k = j + 2;
                while (k < len && isWordChar(static_cast<unsigned char>(s[k])))
                    ++k;
                const bool dbms = j - i > 5 && kChars.lower[static_cast<unsigned char>(s[i])] == 'd' &&
                                  kChars.lower[static_cast<unsigned char>(s[i + 1])] == 'b' &&
                                  kChars.lower[static_cast<unsigned char>(s[i + 2])] == 'm' &&
                                  kChars.lower[static_cast<unsigned char>(s[i + 3])] == 's' &&
                                  s[i + 4] == '_';
                if (dbms) {
                    style = psPackage;
                    end = k;
                } else if (style == psPackage && classify(s + i, k - i) == psException) {
                    style = psException;
                    end = k;
                }
            }
            // A word after a dot is a member name (x.delete, r.end), never a key word of folding.
            const bool member = i > 0 && s[i - 1] == '.';
            fold.word(slot && end == j && !member ? slot->keyword : kwNone);
            run.fill(i, end, style, ttName, -1);
            i = end;
            continue;
        }

        if (c == '"') {
            // A quoted identifier is one name; it ends at its closing quote or, unclosed, at the line end.
            std::size_t e = i + 1;
            while (e < len && s[e] != '"' && s[e] != '\n' && s[e] != '\r')
                ++e;
            if (e < len && s[e] == '"')
                ++e;
            fold.other();
            run.fill(i, e, psIdentifier, ttName, -1);
            i = e;
            continue;
        }
        if (c == '\'') {
            const std::size_t e = run.stringEnd(i + 1, open);
            fold.other();
            run.fill(i, e, psString, ttString, fold.pack(lsString));
            if (open)
                return fold.pack(lsString);
            i = e;
            continue;
        }
        if (c == '/' && i + 1 < len && s[i + 1] == '*') {
            const std::size_t e = run.commentEnd(i + 2, open);
            // A comment over several lines is a range of its own.
            const bool ranged = open || hasLineBreak(s, i + 2, e);
            if (ranged)
                fold.push(tagPlain);
            run.fill(i, e, psComment, ttComment, fold.pack(lsBlockComment));
            if (open)
                return fold.pack(lsBlockComment);
            if (ranged)
                fold.pop();
            i = e;
            continue;
        }
        if (c == '-' && i + 1 < len && s[i + 1] == '-') {
            std::size_t e = i + 2;
            while (e < len && s[e] != '\n' && s[e] != '\r')
                ++e;
            run.fill(i, e, psComment, ttComment, -1);
            i = e;
            continue;
        }
        if (cls == cDigit || (c == '.' && i + 1 < len && isDigit(static_cast<unsigned char>(s[i + 1])) &&
                               (i == 0 || s[i - 1] != '.'))) {
            std::size_t e = i;
            while (e < len && isDigit(static_cast<unsigned char>(s[e])))
                ++e;
            bool isFloat = false;
            // "1..10" is a range: its dots are not a decimal point.
            if (e < len && s[e] == '.' && !(e + 1 < len && s[e + 1] == '.')) {
                isFloat = true;
                ++e;
                while (e < len && isDigit(static_cast<unsigned char>(s[e])))
                    ++e;
            }
            if (e < len && (s[e] | 0x20) == 'e') {
                std::size_t x = e + 1;
                if (x < len && (s[x] == '+' || s[x] == '-'))
                    ++x;
                if (x < len && isDigit(static_cast<unsigned char>(s[x]))) {
                    while (x < len && isDigit(static_cast<unsigned char>(s[x])))
                        ++x;
                    e = x;
                    isFloat = true;
                }
            }
            fold.other();
            run.fill(i, e, psNumber, isFloat ? ttFloat : ttInteger, -1);
            i = e;
            continue;
        }
        if (cls == cSymbol) {
            if (c == ';') {
                fold.endStatement();
            } else if (c == '(') {
                fold.open();
            } else if (c == ')') {
                fold.close();
            } else if (c == '/') {
                // "/" alone on its line ends a statement; elsewhere it divides.
                std::size_t b = i, a = i + 1;
                while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == '\t'))
                    --b;
                while (a < len && (s[a] == ' ' || s[a] == '\t'))
                    ++a;
                if ((b == 0 || s[b - 1] == '\n' || s[b - 1] == '\r') && (a == len || s[a] == '\n' || s[a] == '\r'))
                    fold.endStatement();
                else
                    fold.other();
            } else {
                fold.other();
            }
            run.fill(i, i + 1, psSymbol, ttSymbol, -1);
            ++i;
            continue;
        }
        styles[i] = psDefault;
        if (lineStates && (c == '\n' || (c == '\r' && (i + 1 >= len || s[i + 1] != '\n'))))
            lineStates->push_back(fold.pack(lsNormal));
        else if (c > ' ')
            fold.other(); // an unknown character (@, &, ...) is part of a statement
        ++i;
    }
    return fold.pack(lsNormal);
}

std::vector<PlSqlToken> tokenizePlSql(const QByteArray &utf8)
{
    std::vector<unsigned char> styles(std::size_t(utf8.size()) + 1);
    std::vector<PlSqlToken> tokens;
    PlSqlScanner::instance().scan(utf8.constData(), std::size_t(utf8.size()), lsNormal,
                                  styles.data(), nullptr, &tokens);
    return tokens;
}

} // namespace syntax

using namespace syntax;

QFont ScintillaFont(QFont font)
{
    if (font.pixelSize() > 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(font.pixelSize() * 72.0 / (dpi > 0 ? dpi : 96.0));
    }
    return font;
}

TPlSqlLexer::TPlSqlLexer(QObject *parent) : QsciLexerCustom(parent)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    setBaseFont(f);
}

QString TPlSqlLexer::description(int style) const
{
    static const char *const names[psStyleCount] = {
        "Default", "Identifier", "Reserved word", "String", "Comment", "Symbol", "Number",
        "Reserved PL/SQL word", "SQL Functions", "SQL*Plus Meta Commands", "Datatypes",
        "Predefined Exceptions", "Public Package Procedure"};
    if (style >= kMarkedStyleOffset && style < kMarkedStyleOffset + psStyleCount)
        return QString::fromLatin1(names[style - kMarkedStyleOffset]) + QStringLiteral(" (marked)");
    if (style < 0 || style >= psStyleCount)
        return QString();
    return QString::fromLatin1(names[style]);
}

QColor TPlSqlLexer::defaultColor(int style) const
{
    if (style >= kMarkedStyleOffset)
        style -= kMarkedStyleOffset;
    switch (style) {
    case psString: return QColor(0xFF, 0, 0);
    case psComment: return QColor(0, 0x80, 0);
    case psSymbol:
    case psException: return QColor(0x80, 0, 0);
    case psNumber:
    case psPlSqlWord:
    case psSqlPlus:
    case psDatatype: return QColor(0, 0, 0x80);
    case psFunction: return QColor(0, 0, 0xFF);
    default: return QColor(0, 0, 0);
    }
}

QFont TPlSqlLexer::defaultFont(int style) const
{
    if (style >= kMarkedStyleOffset) {
        QFont f = defaultFont(style - kMarkedStyleOffset);
        f.setBold(true);
        return f;
    }
    QFont f = m_baseFont;
    switch (style) {
    case psReserved:
    case psSymbol:
    case psNumber:
    case psPlSqlWord:
    case psSqlPlus: f.setBold(true); break;
    case psComment:
    case psFunction:
    case psException: f.setItalic(true); break;
    case psDatatype:
    case psPackage: f.setBold(true); f.setItalic(true); break;
    default: break;
    }
    return f;
}

void TPlSqlLexer::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    setDefaultFont(ScintillaFont(font));
    for (int s = 0; s < psStyleCount; ++s)
        setFont(defaultFont(s), s);
}

void TPlSqlLexer::setColor(const QColor &c, int style)
{
    QsciLexerCustom::setColor(c, style);
    if (style >= 0 && style < psStyleCount)
        QsciLexerCustom::setColor(c, style + kMarkedStyleOffset);
}

void TPlSqlLexer::setPaper(const QColor &c, int style)
{
    QsciLexerCustom::setPaper(c, style);
    if (style >= 0 && style < psStyleCount)
        QsciLexerCustom::setPaper(c, style + kMarkedStyleOffset);
}

void TPlSqlLexer::setFont(const QFont &font, int style)
{
    const QFont f = ScintillaFont(font);
    QsciLexerCustom::setFont(f, style);
    if (style >= 0 && style < psStyleCount) {
        QFont bold = f;
        bold.setBold(true);
        QsciLexerCustom::setFont(bold, style + kMarkedStyleOffset);
    }
}

const char *TPlSqlLexer::wordCharacters() const
{
    return "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$#";
}

void TPlSqlLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    // Always lex whole lines, starting in the state the line before left.
    const long docLen = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long firstLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start));
    start = int(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
    const long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(end));
    if (end > ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine)) {
        const long next = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1);
        end = int(next < 0 ? docLen : next);
    }
    if (end > docLen)
        end = int(docLen);
    const std::size_t len = std::size_t(end - start);
    if (len == 0)
        return;
    const int state = firstLine > 0
                          ? int(ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1))
                          : lsNormal;
    const char *text = reinterpret_cast<const char *>(
        ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, long(start), long(len)));
    if (!text)
        return;
    m_styles.resize(len);
    m_lineStates.clear();
    const int endState = PlSqlScanner::instance().scan(text, len, state, m_styles.data(), &m_lineStates);
    m_bytesLexed += qint64(len);
    // Marked text (the bold execution mark) takes the bold copy of its style.
    for (int ind : std::as_const(m_boldIndicators)) {
        long pos = start;
        while (pos < end) {
            const long runEnd = ed->SendScintilla(QsciScintillaBase::SCI_INDICATOREND, ind, pos);
            const long stop = runEnd > pos && runEnd < end ? runEnd : end;
            if (ed->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, ind, pos) != 0)
                for (long k = pos; k < stop; ++k)
                    if (m_styles[std::size_t(k - start)] < kMarkedStyleOffset)
                        m_styles[std::size_t(k - start)] += kMarkedStyleOffset;
            if (runEnd <= pos)
                break;
            pos = stop;
        }
    }

    startStyling(start);
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(len),
                      reinterpret_cast<const char *>(m_styles.data()));
    long line = firstLine;
    int before = state;
    for (int st : m_lineStates) {
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, long(st));
        setFoldLevel(ed, line++, before, st);
        before = st;
    }
    // The last line of the text has no line end of its own.
    if (end == docLen && line == ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, docLen))
        setFoldLevel(ed, line, before, endState);
}

void TPlSqlLexer::setFoldLevel(QsciScintilla *ed, long line, int before, int after)
{
    int level = QsciScintillaBase::SC_FOLDLEVELBASE + foldDepth(before);
    if (foldDepth(after) > foldDepth(before))
        level |= QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
    ed->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, line, long(level));
}
