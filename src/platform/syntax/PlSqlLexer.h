// The PL/SQL highlighter: a byte scanner that follows the PL/SQL token rules and word classes,
// and the QScintilla lexer on it, which re-lexes only from the first changed line on.
#pragma once
#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QFont>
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

// Scanner state carried from one line to the next.
enum : int {
    lsNormal = 0,
    lsBlockComment = 1,
    lsString = 2,
    lsQuoteBase = 0x100, // + the closing delimiter of a q'...' literal
};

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

private:
    PlSqlScanner();
    struct Slot
    {
        unsigned hash = 0;
        unsigned char len = 0;
        PlSqlStyle style = psIdentifier;
        char text[47] = {};
    };
    void add(const char *list, PlSqlStyle style);
    const Slot *find(const char *lowered, std::size_t len, unsigned hash) const;
    std::vector<Slot> m_slots;
    unsigned m_mask = 0;
};

// Every token of a UTF-8 text, from the normal state.
std::vector<PlSqlToken> tokenizePlSql(const QByteArray &utf8);

} // namespace syntax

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

    // The font every style derives from (bold and italic added per style).
    void setBaseFont(const QFont &font);
    QFont baseFont() const { return m_baseFont; }

    // Bytes lexed since the last reset, so tests can see how much a keystroke re-lexed.
    qint64 bytesLexed() const { return m_bytesLexed; }
    void resetBytesLexed() { m_bytesLexed = 0; }

private:
    QFont m_baseFont;
    qint64 m_bytesLexed = 0;
    std::vector<unsigned char> m_styles;
    std::vector<int> m_lineStates;
};
