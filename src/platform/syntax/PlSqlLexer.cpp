#include "platform/syntax/PlSqlLexer.h"

#include "platform/syntax/PlSqlWords.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <cstring>

namespace syntax {
namespace {

enum : unsigned char { cOther = 0, cWordStart = 1, cDigit = 2, cSymbol = 4 };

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
        for (int c = '0'; c <= '9'; ++c)
            cls[c] = cDigit;
        for (const char *p = "/,.;:()=<>+-"; *p; ++p)
            cls[static_cast<unsigned char>(*p)] = cSymbol;
    }
};
const CharTable kChars;

inline bool isWordChar(unsigned char c) { return kChars.cls[c] & (cWordStart | cDigit); }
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

class Run
{
public:
    Run(const char *s, std::size_t len, unsigned char *styles, std::vector<int> *lines,
        std::vector<PlSqlToken> *tokens)
        : s(s), len(len), styles(styles), lines(lines), tokens(tokens) {}

    // Styles [from, to) and records the state `inside` for every line end in it.
    void fill(std::size_t from, std::size_t to, PlSqlStyle style, TokenType type, int inside)
    {
        std::memset(styles + from, style, to - from);
        if (lines && inside != lsNormal) {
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
    if (len == 0 || len >= sizeof(Slot::text))
        return psIdentifier;
    char buf[sizeof(Slot::text)];
    unsigned h = kHashSeed;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = kChars.lower[static_cast<unsigned char>(word[i])];
        buf[i] = char(c);
        h = hashStep(h, c);
    }
    const Slot *slot = find(buf, len, h);
    return slot ? slot->style : psIdentifier;
}

int PlSqlScanner::scan(const char *s, std::size_t len, int state, unsigned char *styles,
                       std::vector<int> *lineStates, std::vector<PlSqlToken> *tokens) const
{
    Run run(s, len, styles, lineStates, tokens);
    std::size_t i = 0;
    bool open = false;

    // Finish a token that was left open by the line before.
    if (state == lsBlockComment) {
        const std::size_t e = run.commentEnd(0, open);
        run.fill(0, e, psComment, ttComment, lsBlockComment);
        if (open)
            return lsBlockComment;
        i = e;
    } else if (state == lsString) {
        const std::size_t e = run.stringEnd(0, open);
        run.fill(0, e, psString, ttString, lsString);
        if (open)
            return lsString;
        i = e;
    } else if (state >= lsQuoteBase) {
        const std::size_t e = run.quoteEnd(0, static_cast<unsigned char>(state - lsQuoteBase), open);
        run.fill(0, e, psString, ttString, state);
        if (open)
            return state;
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
            if (q != std::size_t(-1) && validQuoteDelimiter(static_cast<unsigned char>(s[q]))) {
                const unsigned char close = closingDelimiter(static_cast<unsigned char>(s[q]));
                const std::size_t e = run.quoteEnd(q + 1, close, open);
                const int inside = lsQuoteBase + close;
                run.fill(i, e, psString, ttString, inside);
                if (open)
                    return inside;
                i = e;
                continue;
            }
            if (lc == 'n' && i + 1 < len && s[i + 1] == '\'') {
                const std::size_t e = run.stringEnd(i + 2, open);
                run.fill(i, e, psString, ttString, lsString);
                if (open)
                    return lsString;
                i = e;
                continue;
            }

            std::size_t j = i + 1;
            while (j < len && isWordChar(static_cast<unsigned char>(s[j])))
                ++j;
            PlSqlStyle style = classify(s + i, j - i);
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
            run.fill(i, end, style, ttName, lsNormal);
            i = end;
            continue;
        }

        if (c == '\'') {
            const std::size_t e = run.stringEnd(i + 1, open);
            run.fill(i, e, psString, ttString, lsString);
            if (open)
                return lsString;
            i = e;
            continue;
        }
        if (c == '/' && i + 1 < len && s[i + 1] == '*') {
            const std::size_t e = run.commentEnd(i + 2, open);
            run.fill(i, e, psComment, ttComment, lsBlockComment);
            if (open)
                return lsBlockComment;
            i = e;
            continue;
        }
        if (c == '-' && i + 1 < len && s[i + 1] == '-') {
            std::size_t e = i + 2;
            while (e < len && s[e] != '\n' && s[e] != '\r')
                ++e;
            run.fill(i, e, psComment, ttComment, lsNormal);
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
            run.fill(i, e, psNumber, isFloat ? ttFloat : ttInteger, lsNormal);
            i = e;
            continue;
        }
        if (cls == cSymbol) {
            run.fill(i, i + 1, psSymbol, ttSymbol, lsNormal);
            ++i;
            continue;
        }
        styles[i] = psDefault;
        if (lineStates && (c == '\n' || (c == '\r' && (i + 1 >= len || s[i + 1] != '\n'))))
            lineStates->push_back(lsNormal);
        ++i;
    }
    return lsNormal;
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
    if (style < 0 || style >= psStyleCount)
        return QString();
    return QString::fromLatin1(names[style]);
}

QColor TPlSqlLexer::defaultColor(int style) const
{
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
    setDefaultFont(font);
    for (int s = 0; s < psStyleCount; ++s)
        setFont(defaultFont(s), s);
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
    PlSqlScanner::instance().scan(text, len, state, m_styles.data(), &m_lineStates);
    m_bytesLexed += qint64(len);

    startStyling(start);
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(len),
                      reinterpret_cast<const char *>(m_styles.data()));
    long line = firstLine;
    for (int st : m_lineStates)
        ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line++, long(st));
}
