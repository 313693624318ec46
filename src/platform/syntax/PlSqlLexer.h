// The PL/SQL highlighter: a byte scanner that follows the PL/SQL token rules and word classes,
// and the QScintilla lexer on it, which re-lexes only from the first changed line on.
#pragma once
#include <Qsci/qscilexercustom.h>

class QsciScintilla;

#include <QByteArray>
#include <QFont>
#include <QList>
#include <cstddef>
#include <vector>

namespace syntax {

// Style numbers of the PL/SQL highlighter, in the order of its style list.
enum PlSqlStyle : unsigned char {
    psDefault = 0,
    psIdentifier,
    psReserved,
    psString,
    psComment,
    psSymbol,
    psNumber,
    psPlSqlWord,
    psFunction,
    psSqlPlus,
    psDatatype,
    psException,
    psPackage,
    psStyleCount
};

// Token types as the editor frame asks for them: 0 unrecognised, 1 comment, 3 symbol.
enum TokenType : unsigned char {
    ttUnknown = 0,
    ttComment = 1,
    ttName = 2,
    ttSymbol = 3,
    ttString = 4,
    ttInteger = 5,
    ttFloat = 6,
};

struct PlSqlToken
{
    int start = 0;  // byte offset
    int length = 0; // bytes
    TokenType type = ttUnknown;
    PlSqlStyle style = psDefault;
};

// Scanner state carried from one line to the next: the token state in the low bits, and the
// folding state (depth, what the innermost open ranges are, statement position) above it.
enum : int {
    lsNormal = 0,
    lsBlockComment = 1,
    lsString = 2,
    lsQuoteBase = 0x100, // + the closing delimiter of a q'...' literal
    // A q'...' literal whose delimiter is a character of 2 to 4 UTF-8 bytes: + (bytes - 2) << 6
    // + the low 6 bits of its last byte, all a line can carry of it.
    lsQuoteWide = 0x200,
    lsScanMask = 0x3FF,
};

// The fold depth a line state carries (the number of ranges open after the line).
inline int foldDepth(int state) { return (state >> 10) & 0x3F; }

// Style numbers from here on are the same styles drawn bold, for text under a bold mark.
constexpr int kMarkedStyleOffset = 64;

class PlSqlScanner
{
public:
    static const PlSqlScanner &instance();

    // Styles text[0, len) starting in `state`; returns the state at the end. lineStates gets
    // the state after each line end; tokens (optional) gets every token but blanks.
    int scan(const char *text, std::size_t len, int state, unsigned char *styles,
             std::vector<int> *lineStates, std::vector<PlSqlToken> *tokens = nullptr) const;

    // The word class style of a name (psIdentifier when it is in no list).
    PlSqlStyle classify(const char *word, std::size_t len) const;

    struct Slot
    {
        unsigned hash = 0;
        unsigned char len = 0;
        PlSqlStyle style = psIdentifier;
        unsigned char keyword = 0; // the word's part in folding, 0 for none
        char text[46] = {};
    };
    const Slot *lookup(const char *word, std::size_t len) const;

private:
    PlSqlScanner();
    void setKeyword(const char *word, unsigned char keyword);
    void add(const char *list, PlSqlStyle style);
    const Slot *find(const char *lowered, std::size_t len, unsigned hash) const;
    std::vector<Slot> m_slots;
    unsigned m_mask = 0;
};

// Every token of a UTF-8 text, from the normal state.
std::vector<PlSqlToken> tokenizePlSql(const QByteArray &utf8);

} // namespace syntax

// The editor control sizes its styles in points only: a font sized in pixels (as the editor
// options keep it) would come out a few pixels high. Returns the font in points for the screen.
QFont ScintillaFont(QFont font);

class TPlSqlLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    explicit TPlSqlLexer(QObject *parent = nullptr);

    const char *language() const override { return "PL/SQL"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    const char *wordCharacters() const override;
    bool caseSensitive() const override { return false; }
    // The view configures only the styles below 1 << bits; the bold copies of the mark start at 64.
    int styleBitsNeeded() const override { return 8; }

    // The font every style derives from (bold and italic added per style).
    void setBaseFont(const QFont &font);
    QFont baseFont() const { return m_baseFont; }

    // Text under these indicators is drawn with the bold copy of its style.
    void setBoldIndicators(const QList<int> &indicators) { m_boldIndicators = indicators; }

    // Style changes reach the bold copies as well.
    void setColor(const QColor &c, int style = -1) override;
    void setPaper(const QColor &c, int style = -1) override;
    void setFont(const QFont &f, int style = -1) override;

    // Bytes lexed since the last reset, so tests can see how much a keystroke re-lexed.
    qint64 bytesLexed() const { return m_bytesLexed; }
    void resetBytesLexed() { m_bytesLexed = 0; }

private:
    static void setFoldLevel(QsciScintilla *ed, long line, int before, int after);
    QFont m_baseFont;
    qint64 m_bytesLexed = 0;
    std::vector<unsigned char> m_styles;
    std::vector<int> m_lineStates;
    QList<int> m_boldIndicators;
};
