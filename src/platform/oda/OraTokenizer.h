// The Oracle SQL tokenizer: splits SQL and PL/SQL text into tokens with their positions. Used by
// the data-access layer (binds, macros, statement kind, FROM and ORDER BY parsing, scripts), by
// the embedded database's parser and by the editor's code insight. It never fails: text it cannot
// make sense of becomes Unknown tokens, and unterminated strings, quoted names and comments run
// to the end of the text with `unterminated` set.
#pragma once
#include <QString>
#include <QStringView>
#include <vector>

namespace oda {

enum class TokenKind : unsigned char {
    Identifier,       // unquoted name (letters, digits, _ $ #); may be a reserved word: see `reserved`
    QuotedIdentifier, // "Name" ("" inside stands for one ")
    String,           // 'text', N'text', q'[text]', Nq'{text}' (see `national`, `qQuote`)
    Number,           // 12, 1.5, .5, 1e-3, 2f, 2d
    Bind,             // :name, :"Name", :1
    Macro,            // &name, &&name, &"Name"
    LineComment,      // -- to the end of the line (the line end is not part of it)
    BlockComment,     // /* ... */
    Symbol,           // ( ) , ; . + - * / = < > <= >= <> != ^= ~= || := => .. ** @ % ! ? [ ] { } |
    Whitespace,       // blanks and line ends (only with TokenizerOptions::keepWhitespace)
    Unknown,          // any other character
};

struct Token
{
    int pos = 0; // offset in UTF-16 code units into the text
    int len = 0;
    TokenKind kind = TokenKind::Unknown;
    bool reserved = false;     // Identifier that is an Oracle SQL reserved word
    bool national = false;     // N'..' or Nq'..'
    bool qQuote = false;       // q'..' form
    bool hint = false;         // /*+ ... */ or --+ comment
    bool unterminated = false; // string, quoted name or block comment that runs to the end
    int end() const { return pos + len; }
    bool isComment() const { return kind == TokenKind::LineComment || kind == TokenKind::BlockComment; }
};

struct TokenizerOptions
{
    bool keepWhitespace = false;
    bool keepComments = true;
};

// A streaming lexer over a text that must outlive it.
class OraLexer
{
public:
    explicit OraLexer(QStringView text, int start = 0, TokenizerOptions options = {});
    // The next token; false at the end of the text.
    bool next(Token &token);
    int position() const { return m_pos; }

private:
    QStringView m_text;
    int m_pos;
    TokenizerOptions m_options;
};

std::vector<Token> Tokenize(QStringView text, TokenizerOptions options = {});

// The token's text as written.
inline QStringView TokenText(QStringView text, const Token &t) { return text.mid(t.pos, t.len); }

// A name as the server sees it: unquoted upper-cased, quoted without quotes ("" collapsed).
// For a Bind or Macro token, the name after ':' / '&' / '&&' in the same way.
QString IdentifierValue(QStringView text, const Token &t);

// The value of a String token: without its quotes, '' collapsed, q-quote delimiters removed.
QString StringValue(QStringView text, const Token &t);

// True when the word (any letter case) is one of Oracle's SQL reserved words.
bool IsReservedWord(QStringView word);

// True when the name must be written in double quotes to be read back as the same name:
// not all upper case letters/digits/_$#, not starting with a letter, or a reserved word.
bool NeedsQuoting(QStringView name);

} // namespace oda
