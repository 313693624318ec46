// The Oracle SQL tokenizer: kinds, positions and values on a table of tricky inputs.
#include "platform/oda/OraTokenizer.h"

#include <QtTest/QtTest>

using namespace oda;

Q_DECLARE_METATYPE(TokenKind)

namespace {

// "kind:text" for every token, joined by " | ", so that a table row shows the whole split.
QString describe(const QString &sql, TokenizerOptions opts = {})
{
    // Builds the whole split of a statement as one string, so a row in split_data() compares
    // kinds, flags and texts at once. The options pass straight through to Tokenize().
    QStringList parts;
    for (const Token &t : Tokenize(sql, opts)) {
        QString k;
        switch (t.kind) {
        case TokenKind::Identifier: k = t.reserved ? "kw" : "id"; break;
        case TokenKind::QuotedIdentifier: k = "qid"; break;
        // National and q-quoting are independent flags on one kind, hence four labels: 'a' is str,
        // N'a' is nstr, q'[a]' is q and Nq'[a]' is nq.
        case TokenKind::String: k = t.national ? (t.qQuote ? "nq" : "nstr") : (t.qQuote ? "q" : "str"); break;
        case TokenKind::Number: k = "num"; break;
        case TokenKind::Bind: k = "bind"; break;
        case TokenKind::Macro: k = "macro"; break;
        case TokenKind::LineComment: k = t.hint ? "hint--" : "--"; break;
        case TokenKind::BlockComment: k = t.hint ? "hint" : "/**/"; break;
        case TokenKind::Symbol: k = "sym"; break;
        case TokenKind::Whitespace: k = "ws"; break;
        case TokenKind::Unknown: k = "?"; break;
        }
        if (t.unterminated)
            k += "!";
        // The text is the raw slice of the source, with quotes and prefixes kept. A bind therefore
        // shows two colons: :a becomes bind::a.
        parts << k + ":" + TokenText(sql, t).toString();
    }
    return parts.join(" | ");
}

} // namespace

// Runs table-driven checks on the free functions of the tokenizer. Qt Test calls a slot ending in
// _data first and then runs the slot of the same name once for each row, which reads its columns
// with QFETCH. The split and position tests look at raw tokens, the value tests at what a single
// token means, and the last ones at the rules for quoting and reserved words.
class TestOraTokenizer : public QObject
{
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("select") << "select a, b from t"
                                << "kw:select | id:a | sym:, | id:b | kw:from | id:t";
        QTest::newRow("quoted and owner") << "SELECT * FROM \"Scott\".\"EMP\"\"X\""
                                          << "kw:SELECT | sym:* | kw:FROM | qid:\"Scott\" | sym:. | qid:\"EMP\"\"X\"";
        QTest::newRow("string with quote") << "'it''s'" << "str:'it''s'";
        QTest::newRow("national") << "N'abc' n'x'" << "nstr:N'abc' | nstr:n'x'";
        // The opening bracket is closed by ]' alone, so the lone quote, the semicolon and the
        // dashes are all content.
        QTest::newRow("q-quote brackets") << "q'[it's ; -- ]'" << "q:q'[it's ; -- ]'";
        // A delimiter that is no bracket closes itself: the string ends at #', and the quote
        // between a and b does not end it.
        QTest::newRow("q-quote same char") << "Q'#a'b#'" << "q:Q'#a'b#'";
        QTest::newRow("nq-quote") << "Nq'{x}'" << "nq:Nq'{x}'";
        // The range 1..10 is the trap: the first dot must not be taken as a decimal point, or the
        // split would be 1. and .10.
        QTest::newRow("numbers") << "1 1.5 .5 1e10 1.5E-3 2f 3D 1..10"
                                 << "num:1 | num:1.5 | num:.5 | num:1e10 | num:1.5E-3 | num:2f | num:3D | "
                                    "num:1 | sym:.. | num:10";
        // An e with no digits after it is no exponent, so the number stops before it and the
        // letter starts a name.
        QTest::newRow("number then name") << "1e" << "num:1 | id:e";
        // A colon followed by = is the assignment symbol, not the start of a bind, even with no
        // space before it.
        QTest::newRow("binds") << ":a :\"Old_x\" :1 x:=1"
                               << "bind::a | bind::\"Old_x\" | bind::1 | id:x | sym::= | num:1";
        // An ampersand with a space after it names no macro and stays a symbol.
        QTest::newRow("macros") << "&m &&n &\"Q m\" a & b"
                                << "macro:&m | macro:&&n | macro:&\"Q m\" | id:a | sym:& | id:b";
        // The quote inside the line comment must not open a string, and the comment stops before
        // the line break, so b is a token again.
        QTest::newRow("comments") << "a -- c ; 'x\nb /* ; */ c"
                                  << "id:a | --:-- c ; 'x | id:b | /**/:/* ; */ | id:c";
        // The plus directly after the comment opener makes a hint, in both comment styles.
        QTest::newRow("hints") << "select /*+ ALL_ROWS */ 1 --+ x"
                               << "kw:select | hint:/*+ ALL_ROWS */ | num:1 | hint--:--+ x";
        // Two-character operators are taken whole, while the outer join mark (+) stays three
        // symbols.
        QTest::newRow("symbols") << "a<=b<>c!=d^=e~=f||g=>h**2 (+)"
                                 << "id:a | sym:<= | id:b | sym:<> | id:c | sym:!= | id:d | sym:^= | id:e | "
                                    "sym:~= | id:f | sym:|| | id:g | sym:=> | id:h | sym:** | num:2 | sym:( | "
                                    "sym:+ | sym:)";
        QTest::newRow("db link and dollar") << "v$session@db.link"
                                            << "id:v$session | sym:@ | id:db | sym:. | id:link";
        QTest::newRow("unicode letters") << "SELECT grüße FROM täbel" << "kw:SELECT | id:grüße | kw:FROM | id:täbel";
        QTest::newRow("unterminated string") << "x 'abc" << "id:x | str!:'abc";
        QTest::newRow("unterminated comment") << "/* abc" << "/**/!:/* abc";
        QTest::newRow("unterminated quoted") << "\"abc" << "qid!:\"abc";
        QTest::newRow("unterminated q-quote") << "q'[abc" << "q!:q'[abc";
        // Here even the delimiter character is missing; the token still ends at the end of the
        // text and carries the flag.
        QTest::newRow("lone q quote at end") << "q'" << "q!:q'";
        QTest::newRow("unknown char") << "a ` b" << "id:a | ?:` | id:b";
        // CRLF and a lone CR both separate tokens, and neither leaves one under the default
        // options.
        QTest::newRow("crlf and cr") << "a\r\nb\rc" << "id:a | id:b | id:c";
    }

    // Uses the default options, which drop white space and keep comments; the expected strings
    // depend on both.
    void split()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(describe(sql), expected);
    }

    void positionsCoverText()
    {
        // With white space kept, the tokens tile the text exactly.
        const QString sql = "begin :x := q'<a>'; -- done\r\n/* c */ end;\n/";
        TokenizerOptions o;
        o.keepWhitespace = true;
        int expectPos = 0;
        for (const Token &t : Tokenize(sql, o)) {
            // A token must start where the one before it ended, which rules out gaps and overlaps.
            QCOMPARE(t.pos, expectPos);
            // An empty token would pass the position check unnoticed, and a tokenizer that stopped
            // advancing would show up here.
            QVERIFY(t.len > 0);
            expectPos = t.end();
        }
        // Catches a tail that was dropped, which the loop alone cannot see.
        QCOMPARE(expectPos, int(sql.size()));
    }

    void withoutComments()
    {
        TokenizerOptions o;
        o.keepComments = false;
        QCOMPARE(describe("a /* x */ b -- y", o), QString("id:a | id:b"));
    }

    // Names lose their prefix and are upper-cased unless quoted; strings lose their quotes and
    // prefix.
    void values_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value");
        QTest::newRow("unquoted upper") << "scott" << "SCOTT";
        QTest::newRow("quoted keeps case") << "\"Scott\"" << "Scott";
        QTest::newRow("quoted doubled quote") << "\"a\"\"b\"" << "a\"b";
        QTest::newRow("bind") << ":Deptno" << "DEPTNO";
        QTest::newRow("quoted bind") << ":\"OLD_deptno\"" << "OLD_deptno";
        QTest::newRow("macro") << "&&Where" << "WHERE";
        QTest::newRow("quoted macro") << "&\"my Macro\"" << "my Macro";
        QTest::newRow("string") << "'it''s'" << "it's";
        QTest::newRow("national string") << "N'x''y'" << "x'y";
        // Inside a q-quoted string a doubled quote is two characters, unlike in the plain string
        // row above, where it collapses to one.
        QTest::newRow("q string keeps quotes") << "q'[it''s]'" << "it''s";
        QTest::newRow("nq string") << "nq'!a!'" << "a";
    }

    void values()
    {
        QFETCH(QString, sql);
        QFETCH(QString, value);
        const auto toks = Tokenize(sql);
        // Each row must be exactly one token. QCOMPARE leaves the function on failure, so front()
        // is not reached with an empty list.
        QCOMPARE(int(toks.size()), 1);
        const Token &t = toks.front();
        QCOMPARE(t.kind == TokenKind::String ? StringValue(sql, t) : IdentifierValue(sql, t), value);
    }

    // Names are given as the dictionary holds them. Unquoted text is folded to upper case, so emp
    // written bare would come back as EMP and has to be quoted.
    void quoting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("needs");
        QTest::newRow("plain") << "EMP" << false;
        QTest::newRow("digits and signs") << "A1_$#" << false;
        QTest::newRow("lower") << "emp" << true;
        QTest::newRow("mixed") << "Emp" << true;
        // Digits, underscore, $ and # may follow a letter but not start a bare name, as A1_$#
        // above and this row show together.
        QTest::newRow("starts with digit") << "1A" << true;
        QTest::newRow("starts with underscore") << "_A" << true;
        QTest::newRow("space") << "A B" << true;
        QTest::newRow("reserved") << "ORDER" << true;
        QTest::newRow("reserved with digit") << "VARCHAR2" << true;
        QTest::newRow("not reserved") << "NAME" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("quote inside") << "A\"B" << true;
    }

    void quoting()
    {
        QFETCH(QString, name);
        QFETCH(bool, needs);
        QCOMPARE(NeedsQuoting(name), needs);
    }

    // The lookup ignores case and matches whole words: SELECTS merely begins with a reserved word
    // and is free to use.
    void reservedWords()
    {
        QVERIFY(IsReservedWord(u"select"));
        QVERIFY(IsReservedWord(u"NESTED_TABLE_ID"));
        QVERIFY(!IsReservedWord(u"SELECTS"));
        QVERIFY(!IsReservedWord(u"DUAL"));
        QVERIFY(!IsReservedWord(u""));
    }
};

// Runs without a GUI application object. The moc file is included below because the Q_OBJECT class
// lives in this source file.
QTEST_GUILESS_MAIN(TestOraTokenizer)
#include "tst_oratokenizer.moc"
