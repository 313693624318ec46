// The PL/SQL scanner: token rules, word classes and the states carried across lines.
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/PlSqlWords.h"

#include <QSet>

#include <QtTest>

using namespace syntax;

Q_DECLARE_METATYPE(std::vector<int>)

class TestPlSqlLexer : public QObject
{
    Q_OBJECT

    // "text:type:style" of every token, e.g. "select:2:2".
    static QStringList describe(const QByteArray &src)
    {
        QStringList out;
        for (const PlSqlToken &t : tokenizePlSql(src))
            out << QStringLiteral("%1:%2:%3")
                       .arg(QString::fromUtf8(src.mid(t.start, t.length)))
                       .arg(int(t.type))
                       .arg(int(t.style));
        return out;
    }

    static QStringList listWords(int list)
    {
        const PlSqlWordLists &w = plSqlWordLists();
        const char *const lists[] = {w.reserved, w.plsql, w.sqlplus, w.functions, w.packages, w.exceptions, w.datatypes};
        return QString::fromLatin1(lists[list]).split(u' ', Qt::SkipEmptyParts);
    }
    static constexpr PlSqlStyle kListStyle[] = {psReserved, psPlSqlWord, psSqlPlus, psFunction,
                                                 psPackage, psException, psDatatype};
    // The order in which the lists claim a word (narrowest first).
    static int rank(PlSqlStyle s)
    {
        switch (s) {
        case psDatatype: return 0;
        case psException: return 1;
        case psPackage: return 2;
        case psSqlPlus: return 3;
        case psFunction: return 4;
        case psReserved: return 5;
        case psPlSqlWord: return 6;
        default: return 7;
        }
    }

private Q_SLOTS:

    // The seven word lists have the sizes of the highlighter's lists, with no word twice.
    void wordListSizes_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("size");
        QTest::newRow("key words") << 0 << 1107;
        QTest::newRow("PL/SQL key words") << 1 << 1264;
        QTest::newRow("SQL*Plus meta commands") << 2 << 39;
        QTest::newRow("SQL functions") << 3 << 177;
        QTest::newRow("standard packages") << 4 << 99;
        QTest::newRow("predefined exceptions") << 5 << 33;
        QTest::newRow("data types") << 6 << 18;
    }
    void wordListSizes()
    {
        QFETCH(int, list);
        QFETCH(int, size);
        const QStringList words = listWords(list);
        QCOMPARE(words.size(), size);
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), size);
        for (const QString &w : words) {
            QVERIFY2(w == w.toLower(), qPrintable(w));
            QVERIFY2(w.size() < 46, qPrintable(w)); // the scanner's slot holds 45 bytes
        }
    }

    // Every word of a list is coloured by that list or by a narrower one that also holds it.
    void everyListedWordIsColoured()
    {
        for (int list = 0; list < 7; ++list) {
            for (const QString &w : listWords(list)) {
                const QByteArray b = w.toUtf8();
                if (b.contains('.') || b.startsWith('@'))
                    continue; // package exceptions and "@" are matched as token sequences
                const PlSqlStyle got = PlSqlScanner::instance().classify(b.constData(), std::size_t(b.size()));
                QVERIFY2(got != psIdentifier, qPrintable(w));
                QVERIFY2(got == kListStyle[list] || rank(got) < rank(kListStyle[list]),
                         qPrintable(QStringLiteral("%1 -> %2").arg(w).arg(int(got))));
            }
        }
    }

    void wordSamples_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("style");
        auto row = [](const char *w, PlSqlStyle s) { QTest::newRow(w) << QByteArray(w) << int(s); };
        for (const char *w : {"SELECT", "Materialized", "tablespace", "nologging", "unpivot", "purge",
                              "flashback", "pctfree", "subpartition", "supplemental"})
            row(w, psReserved);
        for (const char *w : {"elsif", "pragma", "autonomous_transaction", "bulk_rowcount", "nocopy",
                              "pipelined", "ora_sysevent", "plsql_ccflags", "forall", "index_desc"})
            row(w, psPlSqlWord);
        for (const char *w : {"nvl", "decode", "to_char", "regexp_substr", "listagg", "sys_context",
                              "xmlagg", "months_between", "width_bucket", "row_number"})
            row(w, psFunction);
        for (const char *w : {"spool", "prompt", "accept", "ttitle", "undefine", "repfooter", "timing"})
            row(w, psSqlPlus);
        for (const char *w : {"varchar2", "pls_integer", "simple_integer", "clob", "smallint"})
            row(w, psDatatype);
        for (const char *w : {"no_data_found", "too_many_rows", "zero_divide", "dup_val_on_index",
                              "access_into_null"})
            row(w, psException);
        for (const char *w : {"dbms_alert", "dbms_output", "dbms_scheduler", "utl_file", "utl_url", "htp"})
            row(w, psPackage);
        for (const char *w : {"emp", "ename", "deptno", "v_total", "dbms_"})
            row(w, psIdentifier);
    }
    void wordSamples()
    {
        QFETCH(QByteArray, word);
        QFETCH(int, style);
        QCOMPARE(int(PlSqlScanner::instance().classify(word.constData(), std::size_t(word.size()))), style);
    }
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, const char *src, QStringList exp) {
            QTest::newRow(name) << QByteArray(src) << exp;
        };
        row("reserved word any case", "SeLeCt", {"SeLeCt:2:2"});
        row("identifier", "emp_x1", {"emp_x1:2:1"});
        row("plsql word", "ELSIF", {"ELSIF:2:7"});
        row("function", "nvl", {"nvl:2:8"});
        row("sqlplus command", "prompt", {"prompt:2:9"});
        row("datatype over reserved", "varchar2 date", {"varchar2:2:10", "date:2:10"});
        row("exception", "NO_DATA_FOUND", {"NO_DATA_FOUND:2:11"});
        row("package exception", "utl_file.read_error", {"utl_file.read_error:2:11"});
        row("package alone", "dbms_lob", {"dbms_lob:2:12"});
        row("dbms package procedure", "DBMS_OUTPUT.PUT_LINE('x');",
            {"DBMS_OUTPUT.PUT_LINE:2:12", "(:3:5", "'x':4:3", "):3:5", ";:3:5"});
        row("unknown dbms package", "dbms_foo.bar", {"dbms_foo.bar:2:12"});
        row("dbms_ without word is a name", "dbms_.x", {"dbms_:2:1", ".:3:5", "x:2:1"});
        row("other dotted names", "scott.emp", {"scott:2:1", ".:3:5", "emp:2:1"});
        row("string with doubled quote", "'it''s'", {"'it':4:3", "'s':4:3"});
        row("unterminated string", "x := 'abc", {"x:2:1", "::3:5", "=:3:5", "'abc:4:3"});
        row("national string", "N'abc'", {"N'abc':4:3"});
        row("q quote brackets", "q'[it's]' x", {"q'[it's]':4:3", "x:2:1"});
        row("q quote each delimiter", "q'!a'!' q'{b}' q'(c)' q'<d>'",
            {"q'!a'!':4:3", "q'{b}':4:3", "q'(c)':4:3", "q'<d>':4:3"});
        row("nq quote", "NQ'#x#'", {"NQ'#x#':4:3"});
        row("q as a name", "q + 1", {"q:2:1", "+:3:5", "1:5:6"});
        row("line comment", "a -- c'x\nb", {"a:2:1", "-- c'x:1:4", "b:2:1"});
        row("block comment", "/* a\n b */e", {"/* a\n b */:1:4", "e:2:1"});
        row("unterminated block comment", "x /* y", {"x:2:1", "/* y:1:4"});
        row("integer", "42", {"42:5:6"});
        row("floats", "1.5 .5 1e10 2.5E-3", {"1.5:6:6", ".5:6:6", "1e10:6:6", "2.5E-3:6:6"});
        row("range dots", "1..10", {"1:5:6", ".:3:5", ".:3:5", "10:5:6"});
        row("symbols", "/,.;:()=<>+-", {"/:3:5", ",:3:5", ".:3:5", ";:3:5", "::3:5", "(:3:5", "):3:5",
                                      "=:3:5", "<:3:5", ">:3:5", "+:3:5", "-:3:5"});
        row("unknown chars are skipped", "a @ b", {"a:2:1", "b:2:1"});
        row("dollar and hash inside names", "V$SESSION ORDERS#2 x$y#", {"V$SESSION:2:1", "ORDERS#2:2:1", "x$y#:2:1"});
        row("dollar starts no name", "$x #y", {"x:2:1", "y:2:1"});
        row("dotted name with dollar", "sys.v$session", {"sys:2:1", ".:3:5", "v$session:2:1"});
        row("q quote, two-byte delimiter", "q'\xC2\xA7it's\xC2\xA7' x", {"q'\xC2\xA7it's\xC2\xA7':4:3", "x:2:1"});
        row("q quote, three-byte delimiter", "nq'\xE2\x82\xAC" "a'b\xE2\x82\xAC' y",
            {"nq'\xE2\x82\xAC" "a'b\xE2\x82\xAC':4:3", "y:2:1"});
        row("q quote, same last byte is no close", "q'\xC2\xA7" "a\xC3\xA7'b\xC2\xA7' z",
            {"q'\xC2\xA7" "a\xC3\xA7'b\xC2\xA7':4:3", "z:2:1"});
        row("quoted identifiers", "\"My Col\".\"x$\" \"select\"", {"\"My Col\":2:1", ".:3:5", "\"x$\":2:1", "\"select\":2:1"});
        row("unclosed quoted identifier ends with its line", "\"ab\ncd", {"\"ab:2:1", "cd:2:1"});
    }
    void tokens()
    {
        QFETCH(QByteArray, src);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(src), expected);
    }

    void lineStates_data()
    {
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<std::vector<int>>("states");
        QTest::addColumn<int>("endState");
        QTest::newRow("plain") << QByteArray("a\nb\r\nc\rd") << std::vector<int>{0, 0, 0} << 0;
        QTest::newRow("comment over lines") << QByteArray("/* a\r\nb\nc */\n")
                                            << std::vector<int>{1, 1, 0} << 0;
        QTest::newRow("q quote over lines") << QByteArray("x := q'[a\nb]'\n")
                                            << std::vector<int>{lsQuoteBase + ']', 0} << 0;
        QTest::newRow("open string") << QByteArray("'a\nb") << std::vector<int>{lsString} << int(lsString);
        QTest::newRow("open q quote") << QByteArray("q'<a\n") << std::vector<int>{lsQuoteBase + '>'}
                                      << lsQuoteBase + '>';
        QTest::newRow("q quote, two-byte delimiter over lines")
            << QByteArray("x := q'\xC2\xA7" "a\nb\xC2\xA7'\n") << std::vector<int>{lsQuoteWide + 0x27, 0} << 0;
        QTest::newRow("open q quote, three-byte delimiter")
            << QByteArray("q'\xE2\x82\xAC" "a\n") << std::vector<int>{lsQuoteWide + (1 << 6) + 0x2C} << lsQuoteWide + (1 << 6) + 0x2C;
    }
    void lineStates()
    {
        QFETCH(QByteArray, src);
        QFETCH(std::vector<int>, states);
        QFETCH(int, endState);
        std::vector<unsigned char> styles(std::size_t(src.size()));
        std::vector<int> got;
        const int end = PlSqlScanner::instance().scan(src.constData(), std::size_t(src.size()), 0,
                                                      styles.data(), &got);
        for (int &st : got)
            st &= lsScanMask; // the token state, without the folding state above it
        QCOMPARE(got, states);
        QCOMPARE(end & lsScanMask, endState);
    }

    // The fold depth after each line (the last entry: at the end of the text).
    void foldDepths_data()
    {
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<std::vector<int>>("depths");
        auto row = [](const char *name, const char *src, std::vector<int> d) {
            QTest::newRow(name) << QByteArray(src) << d;
        };
        row("block", "begin\n  null;\nend;\n", {1, 1, 0, 0});
        row("routine with exception section",
            "create or replace procedure p is\n  x number;\nbegin\n  null;\nexception\n  when others then\n"
            "    null;\nend;\n",
            {1, 1, 1, 1, 2, 2, 2, 0, 0});
        row("package spec: declarations only", "package p is\n  procedure a;\n  function f return number;\nend;\n",
            {1, 1, 1, 0, 0});
        row("package body with routines",
            "package body p as\n  procedure a is\n  begin\n    null;\n  end;\nend p;\n", {1, 2, 2, 2, 1, 0, 0});
        row("nested declarations", "procedure p is\n procedure q is\n begin null; end;\nbegin\n null;\nend;\n",
            {1, 2, 1, 1, 1, 0, 0});
        row("if and loop, member delete",
            "begin\n if a then\n  for i in 1..2 loop\n   x.delete;\n  end loop;\n end if;\nend;", {1, 2, 3, 3, 2, 1, 0});
        row("exception variable is no section", "declare\n e exception;\nbegin\n raise e;\nend;\n", {1, 1, 1, 1, 0, 0});
        row("dml up to semicolon", "select a,\n  b\nfrom t\n;\n", {1, 1, 1, 0, 0});
        row("dml up to slash line", "insert into t\nvalues (1)\n/\n", {1, 1, 0, 0});
        row("division is no end", "select a\n / 2 from t;\n", {1, 0, 0});
        row("for update is no dml", "begin\n select a into b from t for update;\nend;\n", {1, 1, 0, 0});
        row("case in a query", "select case when a then 1\n else 2 end\nfrom dual;\n", {2, 1, 0, 0});
        row("subquery in parentheses", "x := f(a,\n (select 1\n from dual));\n", {1, 2, 0, 0});
        row("block comment over lines", "/* a\n b */\nx;\n", {1, 0, 0, 0});
        row("one-line comment", "/* a */ x\n", {0, 0});
        row("open comment", "/* a\n", {1, 1});
        row("stray end stays at 0", "end;\nend;\n", {0, 0, 0});
    }
    void foldDepths()
    {
        QFETCH(QByteArray, src);
        QFETCH(std::vector<int>, depths);
        std::vector<unsigned char> styles(std::size_t(src.size()));
        std::vector<int> states;
        const int end = PlSqlScanner::instance().scan(src.constData(), std::size_t(src.size()), 0, styles.data(), &states);
        std::vector<int> got;
        for (int st : states)
            got.push_back(foldDepth(st));
        got.push_back(foldDepth(end));
        QCOMPARE(got, depths);
    }

    // Lexing a line from the state the line before left gives the styles of a whole-text run.
    void resumeFromState_data()
    {
        QTest::addColumn<QByteArray>("src");
        QTest::newRow("q quote, comment, string") << QByteArray("begin\n  x := q'{a\nb}' || /* c\n d */ 'e\nf';\nend;\n");
        QTest::newRow("wide q quotes and quoted names")
            << QByteArray("begin\n  x := q'\xC2\xA7" "a\nb\xC2\xA7' || \"Q id\";\n  y := q'\xF0\x9F\x98\x80\nc\xF0\x9F\x98\x80' || v$x;\nend;\n");
    }
    void resumeFromState()
    {
        QFETCH(QByteArray, src);
        std::vector<unsigned char> whole(std::size_t(src.size()));
        std::vector<int> states;
        PlSqlScanner::instance().scan(src.constData(), std::size_t(src.size()), 0, whole.data(), &states);
        int state = 0;
        qsizetype from = 0;
        std::size_t line = 0;
        while (from < src.size()) {
            const qsizetype nl = src.indexOf('\n', from);
            const qsizetype to = nl < 0 ? src.size() : nl + 1;
            std::vector<unsigned char> part(std::size_t(to - from));
            std::vector<int> st;
            PlSqlScanner::instance().scan(src.constData() + from, std::size_t(to - from), state, part.data(), &st);
            for (std::size_t i = 0; i < part.size(); ++i)
                QCOMPARE(int(part[i]), int(whole[std::size_t(from) + i]));
            if (!st.empty()) {
                QCOMPARE(st.back(), states[line]);
                state = st.back();
            }
            ++line;
            from = to;
        }
    }
};

QTEST_APPLESS_MAIN(TestPlSqlLexer)
#include "tst_plsqllexer.moc"
