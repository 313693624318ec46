// The editor control: marks that follow edits, bookmarks, search, gutter, incremental lexing,
// auto-replace, the key map text and the highlighter library.
#include "platform/syntax/AutoReplace.h"
#include "platform/syntax/KeyMapping.h"
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxManager.h"
#include "platform/syntax/SyntaxMemo.h"
#include "support/TestSupport.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QtTest>

using SB = QsciScintillaBase;

// Exercises a `TSyntaxMemo` from outside, through its own calls and through raw Scintilla
// messages, and compares text, positions, styles and drawn pixels with expected values. QtTest
// runs the private slots as tests; a slot ending in `_data` fills a table, and the slot of the
// same name runs once per row and fetches its columns. The class has no fields, so a test builds
// the objects it needs as locals. The control's own calls count UTF-16 units while Scintilla
// messages count UTF-8 bytes, so `posFromChar` stands between them where they could differ. Tests
// that read styles from a hidden editor first ask Scintilla to colourise the text, since nothing
// is painted to trigger it.
class TestSyntaxMemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The editor options size fonts in pixels; the control must show them at that height, with
    // and without the PL/SQL highlighter (a pixel font used to come out a few pixels high).
    void pixelFontsKeepTheirHeight_data()
    {
        QTest::addColumn<bool>("highlighter");
        QTest::newRow("plain") << false;
        QTest::newRow("PL/SQL") << true;
    }
    void pixelFontsKeepTheirHeight()
    {
        QFETCH(bool, highlighter);
        TSyntaxMemo m;
        if (highlighter)
            m.setLexer(new TPlSqlLexer(&m));
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(20);
        m.setFont(f);
        // In QScintilla an installed lexer supplies the fonts of its styles, so the same font has
        // to go to the lexer as well. In the plain row there is no lexer, the cast gives null and
        // this step is skipped.
        if (auto *lex = qobject_cast<TPlSqlLexer *>(m.lexer()))
            lex->setBaseFont(f);
        m.setMarginsFont(f);
        m.setText(QStringLiteral("select 1 from dual"));
        // The size comes back in hundredths of a point. How many points 20 pixels make depends on
        // the screen's resolution, so this value is only required to be positive; the pixel checks
        // follow below.
        const long points100 = m.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, 0UL);
        QVERIFY2(points100 > 0, qPrintable(QString::number(points100)));
        const long lineHeight = m.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
        QVERIFY2(lineHeight >= 20, qPrintable(QString::number(lineHeight)));
        const long width = m.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, 0UL, "MMMMMMMMMM");
        QVERIFY2(width >= 80, qPrintable(QString::number(width))); // ten wide glyphs of a 20 px font
    }

    void charPositions()
    {
        TSyntaxMemo m;
        m.setText(QStringLiteral("\u00e9a\n\U0001F600b"));
        // Counted in UTF-16 units: é, a, the line break, two for the emoji and b make 6. The same
        // text is 9 bytes in UTF-8 (2+1+1+4+1), so a byte count passed off as characters fails
        // here.
        QCOMPARE(m.charCount(), 6);
        m.setSel(3, 2); // the emoji is two UTF-16 units
        QCOMPARE(m.selectedText(), QStringLiteral("\U0001F600"));
        QCOMPARE(m.selStart(), 3);
        QCOMPARE(m.selLength(), 2);
        QCOMPARE(m.textRange(0, 2), QStringLiteral("\u00e9a"));
    }

    void marksFollowEdits_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("insert");
        // A non-zero length makes the row a deletion at `at`; zero makes it an insertion of the
        // `insert` text.
        QTest::addColumn<int>("removeLen");
        // The bounds expected after the edit, in characters with the end exclusive; -1 says that
        // the mark must be gone.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // The mark covers "select" in "xx select yy" (2..8).
        QTest::newRow("insert before") << 0 << "ab" << 0 << 4 << 10;
        // Text put inside the mark becomes part of it: two characters at 4 leave the start at 2
        // and push the end from 8 to 10.
        QTest::newRow("insert inside") << 4 << "ZZ" << 0 << 2 << 10;
        QTest::newRow("insert after") << 10 << "q" << 0 << 2 << 8;
        // Removing two of the marked characters shrinks the mark from 2..8 to 2..6.
        QTest::newRow("delete inside") << 3 << "" << 2 << 2 << 6;
        QTest::newRow("delete all of it") << 2 << "" << 6 << -1 << -1;
    }
    void marksFollowEdits()
    {
        QFETCH(int, at);
        QFETCH(QString, insert);
        QFETCH(int, removeLen);
        QFETCH(int, start);
        QFETCH(int, end);
        TSyntaxMemo m;
        m.setText(QStringLiteral("xx select yy"));
        const int id = m.addUserRange(2, 8, QStringLiteral("ExecOK"));
        QVERIFY(id > 0);
        // `SCI_DELETERANGE` takes a start and a length in bytes. The start is converted, while
        // `removeLen` is passed as it is, which holds because the text is plain ASCII with one
        // byte per character.
        if (removeLen)
            m.SendScintilla(SB::SCI_DELETERANGE, m.posFromChar(at), long(removeLen));
        else
            m.SendScintilla(SB::SCI_INSERTTEXT, static_cast<unsigned long>(m.posFromChar(at)), insert.toUtf8().constData());
        int s = -1, e = -1;
        // The return value tells whether the mark still exists; `s` and `e` receive its bounds
        // when it does.
        QCOMPARE(m.userRangeBounds(id, s, e), start >= 0);
        if (start >= 0) {
            QCOMPARE(s, start);
            QCOMPARE(e, end);
            // The first character of a mark belongs to it, so a lookup at the start finds the id.
            QCOMPARE(m.userRangeAt(s), id);
        } else {
            // A mark that lost all its text leaves the list; it does not stay behind as an empty
            // range.
            QVERIFY(m.userRanges().isEmpty());
        }
    }

    void restyleAndDeleteMarks()
    {
        TSyntaxMemo m;
        m.setText(QStringLiteral("a;\nb;\nc;"));
        // The end is exclusive: 0..2 covers "a;" and the second mark's 3..5 covers "b;", which
        // leaves the line break at 2 outside both.
        const int a = m.addUserRange(0, 2, QStringLiteral("ExecOK"));
        const int b = m.addUserRange(3, 5, QStringLiteral("ExecOK"));
        // An unknown style name is refused with -1 and adds nothing, which the list holding just
        // `b` confirms further down.
        QCOMPARE(m.addUserRange(0, 1, QStringLiteral("NoSuchStyle")), -1);
        m.setUserRangeStyle(b, QStringLiteral("ExecErr"));
        QCOMPARE(m.userRangeStyle(b), QStringLiteral("ExecErr"));
        QCOMPARE(m.userRangeAt(4), b);
        QCOMPARE(m.userRangeAt(2), -1); // the line break between them
        m.deleteUserRange(a);
        QCOMPARE(m.userRanges(), QList<int>{b});
        m.clearUserRanges();
        QVERIFY(m.userRanges().isEmpty());
        QCOMPARE(m.userRangeAt(4), -1);
    }

    void bookmarks()
    {
        TSyntaxMemo m;
        m.setText(QStringLiteral("0\n1\n2\n3\n4"));
        // Counts the signals: setting a bookmark and moving it emit one each, while removing,
        // clearing and an out-of-range number emit none. The sequence below has two settings and
        // one move, hence the 3 at the end.
        QSignalSpy spy(&m, &TSyntaxMemo::bookmarkSet);
        m.setCursorPosition(2, 0);
        m.toggleBookmark(3);
        QCOMPARE(m.bookmarkLine(3), 2);
        QCOMPARE(spy.count(), 1);
        m.setCursorPosition(4, 0);
        m.toggleBookmark(3); // moves it
        QCOMPARE(m.bookmarkLine(3), 4);
        m.toggleBookmark(0);
        m.setCursorPosition(0, 0);
        m.gotoBookmark(3);
        QCOMPARE(m.caretLine(), 4);
        m.toggleBookmark(3); // on its own line: removes it
        QCOMPARE(m.bookmarkLine(3), -1);
        QCOMPARE(m.bookmarkLine(0), 4);
        m.clearBookmarks();
        QCOMPARE(m.bookmarkLine(0), -1);
        m.toggleBookmark(10); // out of range: nothing
        QCOMPARE(spy.count(), 3);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWord");
        // One number serves three checks: the marks set, whether `find` succeeds, and how many
        // replacements are made.
        QTest::addColumn<int>("marks");
        QTest::addColumn<QString>("afterReplace");
        QTest::newRow("any case") << "Emp emp EMP" << "emp" << false << false << 3 << "X X X";
        QTest::newRow("case") << "Emp emp EMP" << "emp" << true << false << 1 << "Emp X EMP";
        // The underscore counts as a word character, so "emp_id" is one word and its first three
        // letters are no hit.
        QTest::newRow("whole word") << "emp emp_id emp" << "emp" << false << true << 2 << "X emp_id X";
        QTest::newRow("none") << "abc" << "x" << false << false << 0 << "abc";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWord);
        QFETCH(int, marks);
        QFETCH(QString, afterReplace);
        TSyntaxMemo m;
        m.setText(text);
        TSearchOptions o;
        o.caseSensitive = caseSensitive;
        o.wholeWord = wholeWord;
        // With `fromCaret` off the whole text is searched wherever the caret stands. The
        // `replaceAll` below relies on this: `find` has already selected the first hit by then,
        // and that hit must still be counted and replaced.
        o.fromCaret = false;
        QCOMPARE(m.markAll(what, o), marks);
        QCOMPARE(m.searchMarkCount(), marks);
        // Turning the option off drops the marks already shown, so their count has to be taken
        // before this call.
        m.setKeepSearchMarks(false);
        QCOMPARE(m.searchMarkCount(), 0);
        m.setCursorPosition(0, 0);
        QCOMPARE(m.find(what, o), marks > 0);
        // The comparison ignores case because in the "any case" row a search for "emp" selects
        // "Emp".
        if (marks > 0)
            QCOMPARE(m.selectedText().compare(what, Qt::CaseInsensitive), 0);
        QCOMPARE(m.replaceAll(what, QStringLiteral("X"), o), marks);
        QCOMPARE(m.text(), afterReplace);
    }

    void findForwardAndBackward()
    {
        TSyntaxMemo m;
        m.setText(QStringLiteral("a1 a2 a3"));
        TSearchOptions o;
        m.setCursorPosition(0, 0);
        QVERIFY(m.find(QStringLiteral("a"), o));
        QCOMPARE(m.selStart(), 0);
        // The caret has not been touched since the first hit, so the search must go on past the
        // selected match at 0; a search that started at the selection's beginning would find the
        // same "a" again.
        QVERIFY(m.find(QStringLiteral("a"), o));
        QCOMPARE(m.selStart(), 3);
        o.backward = true;
        QVERIFY(m.find(QStringLiteral("a"), o));
        QCOMPARE(m.selStart(), 0);
        // The match at 0 is selected and nothing lies before it, so the backward search fails
        // rather than going round to the hits at 3 and 6.
        QVERIFY(!m.find(QStringLiteral("a"), o)); // no wrap
    }

    void replaceInSelectionOnly()
    {
        TSyntaxMemo m;
        m.setText(QStringLiteral("aa|aa|aa"));
        m.setSel(3, 2);
        TSearchOptions o;
        o.selectionOnly = true;
        // The replacement is longer than what it replaces, so the selection's end has to move
        // along. It starts as 3..5; after the first replacement the second "a" sits at 5, and a
        // search still stopping at 5 would miss it and return 1.
        QCOMPARE(m.replaceAll(QStringLiteral("a"), QStringLiteral("bb"), o), 2);
        QCOMPARE(m.text(), QStringLiteral("aa|bbbb|aa"));
    }

    void gutter_data()
    {
        // `caret` is a line index counted from 0, while the labels show line numbers counted from
        // 1, so caret 6 yields the label 7.
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("labels");
        // Multiples of five and the caret's line show their number, the others a dot. In the next
        // row the caret's line is itself a multiple of five, so no extra number appears.
        QTest::newRow("caret on 7") << 6 << ". . . . 5 . 7 . . 10 . .";
        QTest::newRow("caret on 5") << 4 << ". . . . 5 . . . . 10 . .";
        QTest::newRow("caret on 1") << 0 << "1 . . . 5 . . . . 10 . .";
    }
    void gutter()
    {
        QFETCH(int, caret);
        QFETCH(QString, labels);
        TSyntaxMemo m;
        QStringList lines;
        for (int i = 0; i < 12; ++i)
            lines << QString::number(i);
        m.setText(lines.join(u'\n'));
        m.setCursorPosition(caret, 0);
        QStringList got;
        for (int i = 0; i < 12; ++i)
            got << m.gutterText(i);
        QCOMPARE(got.join(u' '), labels);
        // The label can be had without an editor. 3 is no multiple of five, yet with these
        // arguments it comes out as a number and not as a dot.
        QCOMPARE(TSyntaxMemo::gutterLabel(3, false, true), QStringLiteral("3"));
    }


    // The "ExecOK" mark draws its text bold (the bold copy of each style); "ExecErr" does not.
    void execOkMarkIsBold()
    {
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        m.setText(QStringLiteral("select 1 from dual;\nselect 2 from dual;\n"));
        // Styles the whole text at once; an end of -1 stands for the end of the document.
        m.SendScintilla(SB::SCI_COLOURISE, 0L, -1L);
        // Styles count up to the end of the styled text; the view lexes the rest when it shows it.
        auto style = [&](long pos) {
            // Adding or changing a mark can set the styled end back, so the text from there up to
            // and including `pos` is styled before the style is read. Without this the value could
            // date from before the last change.
            m.SendScintilla(SB::SCI_COLOURISE, m.SendScintilla(SB::SCI_GETENDSTYLED), pos + 1);
            return int(m.SendScintilla(SB::SCI_GETSTYLEAT, pos));
        };
        QCOMPARE(style(0), int(syntax::psReserved));
        // "select 1 from dual;" is 19 characters long, so 0..19 covers the first statement without
        // its line break at 19. The second statement fills 20..39.
        const int id = m.addUserRange(0, 19, QStringLiteral("ExecOK"));
        // A marked character's style number is its plain style plus a fixed offset, so the token
        // kind can still be told from it. Position 7, checked next, is the digit 1.
        QCOMPARE(style(0), syntax::kMarkedStyleOffset + syntax::psReserved);
        QCOMPARE(style(7), syntax::kMarkedStyleOffset + syntax::psNumber);
        QCOMPARE(style(20), int(syntax::psReserved)); // the next statement is not marked
        QVERIFY(m.lexer()->font(style(0)).bold());
        // The bold copy keeps the other font traits of its plain style, here the italics of
        // comments.
        QVERIFY(m.lexer()->font(syntax::kMarkedStyleOffset + syntax::psComment).italic());
        QCOMPARE(m.lexer()->color(style(0)), m.lexer()->color(syntax::psReserved));
        // What the view draws: the bold copies are styles of the view too, not only of the lexer,
        // in the colour of the plain style (a copy the view never got draws in its default colour).
        for (int plain : {int(syntax::psReserved), int(syntax::psString), int(syntax::psComment), int(syntax::psNumber)}) {
            const int marked = syntax::kMarkedStyleOffset + plain;
            QCOMPARE(m.SendScintilla(SB::SCI_STYLEGETFORE, marked), m.SendScintilla(SB::SCI_STYLEGETFORE, plain));
            // Scintilla packs a colour with red in the lowest byte, then green, then blue, which
            // is the reverse of `QRgb`. The expected value is therefore put together by hand.
            QCOMPARE(m.SendScintilla(SB::SCI_STYLEGETFORE, marked), long(m.lexer()->color(plain).red() | (m.lexer()->color(plain).green() << 8) | (m.lexer()->color(plain).blue() << 16)));
            // QScintilla hands the view Qt's weight, negated.
            QVERIFY2(qAbs(m.SendScintilla(SB::SCI_STYLEGETWEIGHT, marked)) >= QFont::DemiBold, qPrintable(QString::number(marked)));
        }
        // The letters of this word carry shifted style numbers now. Token lookup has to map them
        // back to the plain kind, or a marked name would no longer be recognised.
        const TSyntaxMemo::Token t = m.tokenAt(2); // a marked word is still one name
        QCOMPARE(t.type, int(syntax::ttName));
        QCOMPARE(t.text, QStringLiteral("select"));
        // "ExecErr" has no bold text, so changing the style must also restyle what lies under the
        // mark, and changing it back must bring the shifted numbers again. Deleting one mark and
        // clearing them all are checked for the same effect below.
        m.setUserRangeStyle(id, QStringLiteral("ExecErr"));
        QCOMPARE(style(0), int(syntax::psReserved));
        m.setUserRangeStyle(id, QStringLiteral("ExecOK"));
        QCOMPARE(style(0), syntax::kMarkedStyleOffset + syntax::psReserved);
        m.deleteUserRange(id);
        QCOMPARE(style(0), int(syntax::psReserved));
        m.addUserRange(20, 39, QStringLiteral("ExecOK"));
        QCOMPARE(style(20), syntax::kMarkedStyleOffset + syntax::psReserved);
        m.clearUserRanges();
        QCOMPARE(style(20), int(syntax::psReserved));
        // A style changed by the user reaches its bold copy.
        m.lexer()->setColor(Qt::darkCyan, syntax::psReserved);
        QCOMPARE(m.lexer()->color(syntax::kMarkedStyleOffset + syntax::psReserved), QColor(Qt::darkCyan));
    }

    // A statement that was just run is both marked and selected: its text must stay readable.
    // The mark's box lies under the text and over the selection's own background, so selected
    // text drawn in the selection's text colour (white) vanished on the light mark.
    void selectedTextOverAMarkIsReadable_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::newRow("ExecOK") << QStringLiteral("ExecOK");
        QTest::newRow("ExecErr") << QStringLiteral("ExecErr");
        // A selection without a mark is the reference: it must pass the same contrast check.
        QTest::newRow("no mark") << QString();
    }
    void selectedTextOverAMarkIsReadable()
    {
        QFETCH(QString, mark);
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        m.setText(QStringLiteral("SELECT * FROM departments ORDER BY 1"));
        m.resize(600, 120);
        m.show();
        // The pixels are read from a real window, so it has to be on the screen before it is
        // grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        if (!mark.isEmpty())
            QVERIFY(m.addUserRange(0, 36, mark) >= 0);
        // The statement is 36 characters long, so selection and mark cover the same text.
        m.setSelection(0, 0, 0, 36);
        // A zero width hides the caret, whose pixels would otherwise be counted with the text.
        m.setCaretWidth(0);
        const QImage img = m.viewport()->grab().toImage();
        const int lineHeight = int(m.SendScintilla(SB::SCI_TEXTHEIGHT, 0L));
        // The text's pixels against the line's background (its most frequent colour): dozens of
        // glyphs give hundreds of pixels of clear contrast; white text on the pale mark gives none.
        const int textWidth = int(m.SendScintilla(SB::SCI_POINTXFROMPOSITION, 0L, 36L));
        // Counts how often each colour occurs in the first line, from the left edge of the view to
        // the end of the text and no further than the image reaches.
        QHash<QRgb, int> counts;
        for (int y = 0; y < lineHeight && y < img.height(); ++y)
            for (int x = 0; x < textWidth && x < img.width(); ++x)
                ++counts[img.pixel(x, y)];
        // `value` gives 0 for a colour that is not in the table, so the first colour looked at
        // replaces this starting value and the most frequent one wins in the end.
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        const int backLightness = QColor(background).lightness();
        int contrasting = 0;
        // Lightness runs from 0 to 255, and the gap of 90 leaves out colours close to the
        // background. On a pale green such as (170, 255, 170), with lightness 212, white is just
        // 43 away and is not counted, while black is.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (qAbs(QColor(it.key()).lightness() - backLightness) > 90)
                contrasting += it.value();
        QVERIFY2(contrasting > 200, qPrintable(QStringLiteral("%1 pixels against %2").arg(contrasting).arg(QColor(background).name())));
    }

    // A mark's line-break colour fills the end of each line inside it, as drawn on the screen;
    // a mark that ends where its line ends leaves that line end alone.
    void markLineBreakColour_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("lineBreak");
        QTest::addColumn<QString>("turnedTo");    // a later style change, empty: none
        QTest::addColumn<QColor>("turnedColour");
        // The first line, "SELECT *", ends at 8 and the second starts at 9. An end of 22 therefore
        // takes in the line break and part of the second line, while 8 stops just before the
        // break.
        QTest::addColumn<int>("end");             // the mark's end (characters)
        QTest::addColumn<QColor>("atLineEnd");    // the colour in the first line's end cell; invalid: the paper
        const QColor ok(170, 255, 170), err(255, 0, 0);
        QTest::newRow("ExecOK over two lines") << "ExecOK" << ok << "" << QColor() << 22 << ok;
        QTest::newRow("ExecErr over two lines") << "ExecErr" << err << "" << QColor() << 22 << err;
        QTest::newRow("turned to ExecErr later") << "ExecOK" << ok << "ExecErr" << err << 22 << err;
        // The mark has a line-break colour but does not contain the break itself, so the cell
        // after the line must show the paper.
        QTest::newRow("ends at the line end") << "ExecOK" << ok << "" << QColor() << 8 << QColor();
        // An invalid colour means that the mark has no line-break colour: it spans the break, and
        // the line end still stays as the paper.
        QTest::newRow("no line-break colour") << "ExecOK" << QColor() << "" << QColor() << 22 << QColor();
    }
    void markLineBreakColour()
    {
        QFETCH(QString, style);
        QFETCH(QColor, lineBreak);
        QFETCH(QString, turnedTo);
        QFETCH(QColor, turnedColour);
        QFETCH(int, end);
        QFETCH(QColor, atLineEnd);
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        m.setEolMode(QsciScintilla::EolUnix);
        m.setText(QStringLiteral("SELECT *\nFROM departments"));
        m.setCaretWidth(0);
        m.resize(600, 120);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        const int id = m.addUserRange(0, end, style, lineBreak);
        QVERIFY(id >= 0);
        // The new style brings its own line-break colour, which must replace the one given when
        // the mark was added.
        if (!turnedTo.isEmpty())
            m.setUserRangeStyle(id, turnedTo, turnedColour);
        const QImage img = m.viewport()->grab().toImage();
        // The position after the last character and before the line break, here 8. Its x
        // coordinate is where the coloured cell begins.
        const long eol = m.SendScintilla(SB::SCI_GETLINEENDPOSITION, 0L);
        const int x = int(m.SendScintilla(SB::SCI_POINTXFROMPOSITION, 0L, eol));
        const int y = int(m.SendScintilla(SB::SCI_POINTYFROMPOSITION, 0L, eol));
        const int h = int(m.SendScintilla(SB::SCI_TEXTHEIGHT, 0L));
        // Two pixels to the right and half a line down lies inside the cell, clear of its edges
        // and of the last glyph.
        const QColor seen(img.pixel(x + 2, y + h / 2));
        QCOMPARE(seen, atLineEnd.isValid() ? atLineEnd : m.paper());
        // Past the cell the line's background is the paper again.
        QCOMPARE(QColor(img.pixel(x + 60, y + h / 2)), m.paper());
    }

    // Fold levels follow the text's ranges and move when an edit opens a new one.
    void foldLevels()
    {
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        m.setText(QStringLiteral("procedure p is\nbegin\n  if a then\n    null;\n  end if;\nend;"));
        m.SendScintilla(SB::SCI_COLOURISE, 0L, -1L);
        auto levels = [&] {
            QStringList out;
            for (int l = 0; l < m.lines(); ++l) {
                // Scintilla packs a line's fold level into one number: the depth, offset by a base
                // value, plus flag bits. Masking and subtracting give a depth from 0, and an "h"
                // is added for a line that opens a range.
                const long v = m.SendScintilla(SB::SCI_GETFOLDLEVEL, long(l));
                out << QString::number((v & SB::SC_FOLDLEVELNUMBERMASK) - SB::SC_FOLDLEVELBASE) +
                           ((v & SB::SC_FOLDLEVELHEADERFLAG) ? QStringLiteral("h") : QString());
            }
            return out.join(u' ');
        };
        // The routine opens at 0 and its body is at 1. The IF line is at 1 and opens a range of
        // its own, whose lines, "end if;" included, are at 2; the closing "end;" is back at 1.
        QCOMPARE(levels(), QStringLiteral("0h 1 1h 2 2 1"));
        // A comment over two lines is a range too, so "0h 1" goes in front. The lines of the
        // routine move down by two and keep their levels.
        m.SendScintilla(SB::SCI_INSERTTEXT, 0UL, "/* a\nb */\n");
        m.SendScintilla(SB::SCI_COLOURISE, 0L, -1L);
        QCOMPARE(levels(), QStringLiteral("0h 1 0h 1 1h 2 2 1"));
        m.foldLine(2); // the routine collapses up to its end
        QVERIFY(!m.SendScintilla(SB::SCI_GETLINEVISIBLE, 3L));
        QVERIFY(!m.SendScintilla(SB::SCI_GETLINEVISIBLE, 7L));
    }

    // Undo reaches back at most the limit's number of steps, by key and by call; redo gives the
    // undone steps back.
    void undoLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("undoable");
        QTest::newRow("limit below the steps, Ctrl+Z") << 3 << 5 << true << 3;
        QTest::newRow("limit below the steps, call") << 3 << 5 << false << 3;
        QTest::newRow("limit above the steps") << 10 << 4 << true << 4;
        QTest::newRow("limit 1") << 1 << 3 << false << 1;
        QTest::newRow("no undo") << 0 << 3 << true << 0;
    }
    void undoLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, steps);
        QFETCH(bool, byKey);
        QFETCH(int, undoable);
        TSyntaxMemo m;
        m.setText(QStringLiteral("start"));
        // Set before the insertions, so the limit is in force while the steps are recorded.
        m.setUndoLimit(limit);
        // `states[n]` is the text after n insertions, with the starting text at 0. After k undone
        // steps the text must equal `states[steps - k]`; with 5 steps and a limit of 3 the last
        // one reached is `states[2]`.
        QStringList states{m.text()};
        for (int i = 0; i < steps; ++i) {
            // The explicit action makes each insertion one step. Scintilla may join insertions
            // that follow one another, and the number of steps would then no longer be known.
            m.beginUndoAction();
            m.insertAt(QStringLiteral(" w%1").arg(i), 0, m.text().size());
            m.endUndoAction();
            states << m.text();
        }
        auto undoOnce = [&] {
            if (byKey)
                QTest::keyClick(&m, Qt::Key_Z, Qt::ControlModifier);
            else
                m.undo();
        };
        int undone = 0;
        // Tries up to two undos more than there are steps, so going back too far would show. The
        // loop ends at the first undo that changes nothing, which is how reaching the limit is
        // seen.
        for (int i = 0; i < steps + 2; ++i) {
            const QString before = m.text();
            undoOnce();
            if (m.text() == before)
                break;
            ++undone;
            QCOMPARE(m.text(), states[steps - undone]);
        }
        QCOMPARE(undone, undoable);
        QCOMPARE(m.undoStepsAvailable(), 0);
        for (int i = 0; i < undone; ++i)
            m.redo();
        QCOMPARE(m.text(), states.last());
        // Redone steps can be undone again, and their number is back at what the limit allowed.
        QCOMPARE(m.undoStepsAvailable(), undoable);
        // A new text starts a new history.
        m.setText(QStringLiteral("other"));
        // If the old history had survived `setText`, this undo would bring back text from before
        // it.
        m.undo();
        QCOMPARE(m.text(), QStringLiteral("other"));
    }

    // Ranges at the collapse level and deeper start collapsed when a text comes in, whether the
    // highlighter is chosen before the text or right after it (as the editor frame does).
    void collapseLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("highlighterFirst");
        QTest::addColumn<QString>("visible"); // visible lines
        // Level 0 turns collapsing off, so all six lines stay visible.
        QTest::newRow("0: nothing") << 0 << true << "0 1 2 3 4 5";
        QTest::newRow("1: the routine") << 1 << true << "0";
        QTest::newRow("1, highlighter after the text") << 1 << false << "0";
        QTest::newRow("2: the IF inside") << 2 << false << "0 1 2 5";
        QTest::newRow("3: deeper than any range") << 3 << true << "0 1 2 3 4 5";
    }
    void collapseLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, highlighterFirst);
        QFETCH(QString, visible);
        TSyntaxMemo m;
        TSyntaxManager lib;
        // The level is set before there is any text, because it applies when a text comes in.
        m.setCollapseLevel(level);
        const QString text = QStringLiteral("procedure p is\nbegin\n  if a then\n    null;\n  end if;\nend;");
        if (highlighterFirst) {
            m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
            m.setText(text);
        } else {
            m.setText(text);
            m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        }
        // Gives work posted to the event loop its turn before the visible lines are read.
        QCoreApplication::processEvents();
        QStringList shown;
        for (int l = 0; l < m.lines(); ++l)
            if (m.SendScintilla(SB::SCI_GETLINEVISIBLE, long(l)))
                shown << QString::number(l);
        QCOMPARE(shown.join(u' '), visible);
    }

    // Typing at the end of a big file re-lexes the last line only.
    void typingAtEndDoesNotRelexAll()
    {
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, lib.indexOf(QStringLiteral("PL/SQL")));
        auto *lexer = qobject_cast<TPlSqlLexer *>(m.lexer());
        QVERIFY(lexer);
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("select col_%1, 'x' from t where a = %1; -- c\n").arg(i);
        m.setText(text);
        const long len = m.SendScintilla(SB::SCI_GETLENGTH);
        // The whole text is styled first and the counter reset afterwards, so the count below
        // covers the edit alone.
        m.SendScintilla(SB::SCI_COLOURISE, 0L, -1L);
        QCOMPARE(m.SendScintilla(SB::SCI_GETENDSTYLED), len);
        lexer->resetBytesLexed();
        m.SendScintilla(SB::SCI_GOTOPOS, len);
        // The text ends in a line break, so these six bytes make up the whole last line.
        m.SendScintilla(SB::SCI_ADDTEXT, 6L, "begin ");
        m.SendScintilla(SB::SCI_COLOURISE, m.SendScintilla(SB::SCI_GETENDSTYLED), -1L);
        // Lexing the last line takes a handful of bytes, while a full pass would be more than
        // 800,000, so 200 tells the two apart and leaves some room.
        QVERIFY2(lexer->bytesLexed() < 200, qPrintable(QString::number(lexer->bytesLexed())));
        QCOMPARE(int(m.SendScintilla(SB::SCI_GETSTYLEAT, len)), int(syntax::psReserved));
    }

    // An edit that opens a comment restyles the lines after it.
    void editChangesLaterLines()
    {
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, 0);
        m.setText(QStringLiteral("x\nselect 1\n"));
        // Position 3 is the first "e" of "select". After two characters go in at the start, the
        // same letter is at 5, which is where the next lookup asks.
        QCOMPARE(m.tokenAt(3).type, int(syntax::ttName));
        m.SendScintilla(SB::SCI_INSERTTEXT, 0UL, "/*");
        QCOMPARE(m.tokenAt(5).type, int(syntax::ttComment));
        const TSyntaxMemo::Token t = m.tokenAt(0);
        QCOMPARE(t.start, 0);
        // The comment is not closed, so it runs to the end of the text and the token found at its
        // start is the entire text.
        QCOMPARE(t.text, m.text());
    }

    // The name under the caret, as hints and double-click marking take it.
    void nameTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("type");
        QTest::newRow("dollar name") << QStringLiteral("select * from V$SESSION s") << 16 << QStringLiteral("V$SESSION") << int(syntax::ttName);
        QTest::newRow("hash name") << QStringLiteral("x := ORDERS#2 + 1;") << 8 << QStringLiteral("ORDERS#2") << int(syntax::ttName);
        // Position 10 is the space between the two words. The whole identifier must come back with
        // its quotes, not one of the words.
        QTest::newRow("quoted identifier") << QStringLiteral("select \"My Col\" from t") << 10 << QStringLiteral("\"My Col\"") << int(syntax::ttName);
        // The apostrophe in "it's" does not end a q-quoted literal; the delimiter followed by a
        // quote does. The delimiter takes two bytes in UTF-8, so comparing single bytes would not
        // recognise it properly.
        QTest::newRow("q quote, non-ASCII delimiter") << QStringLiteral("x := q'\u00A7it's\u00A7' || y") << 9
                                                      << QStringLiteral("q'\u00A7it's\u00A7'") << int(syntax::ttString);
        // The two delimiters put the byte position of "yy" at 17 while its character position is
        // 15, so a mix-up of the two shows here.
        QTest::newRow("name after that literal") << QStringLiteral("x := q'\u00A7a\u00A7' || yy") << 15 << QStringLiteral("yy") << int(syntax::ttName);
    }
    void nameTokens()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, 0);
        m.setText(text);
        const TSyntaxMemo::Token t = m.tokenAt(at);
        QTEST(t.text, "token");
        QTEST(t.type, "type");
        // Double-click marking takes the same name (quoted ones excepted: the quotes are no word characters).
        if (t.type == syntax::ttName && !t.text.startsWith(QLatin1Char('"'))) {
            int s = 0, len = 0;
            // This call returns a start and a length rather than the text, so the piece is cut out
            // of the source for the comparison.
            m.wordRangeAt(at, s, len);
            QCOMPARE(text.mid(s, len), t.text);
        }
    }

    void autoReplace()
    {
        TSyntaxMemo m;
        TSyntAutoReplace list;
        // An entry needs an equals sign with something on its left. "=bad" and "noequals" are
        // dropped without an error, which leaves two.
        list.setLines({QStringLiteral("thsi=this"), QStringLiteral("ad=add"), QStringLiteral("=bad"),
                       QStringLiteral("noequals")});
        QCOMPARE(list.entries().size(), std::size_t(2));
        m.setAutoReplace(&list);
        m.show();
        // Typed key by key, since the replacement is part of typing. The space after "thsi" and
        // "ad" completes the word; "adx" merely begins like an entry and must stay as it is.
        QTest::keyClicks(&m, QStringLiteral("thsi ad adx "));
        QCOMPARE(m.text(), QStringLiteral("this add adx "));
    }

    void commentLines()
    {
        TSyntaxMemo m;
        TSyntaxManager lib;
        m.setHighlighter(lib, 0);
        m.setText(QStringLiteral("a\n  b\nc"));
        m.setSelection(0, 0, 2, 0);
        m.executeCommand(560);
        // The comment sign goes in front of the indentation, at column 0, which lets the next
        // command restore the line exactly.
        QCOMPARE(m.text(), QStringLiteral("--a\n--  b\nc"));
        m.setSelection(0, 0, 1, 3);
        m.executeCommand(561);
        QCOMPARE(m.text(), QStringLiteral("a\n  b\nc"));
        m.setCursorPosition(1, 0);
        // Removes the caret's line together with its line break, so no empty line remains between
        // "a" and "c".
        m.executeCommand(337);
        QCOMPARE(m.text(), QStringLiteral("a\nc"));
    }

    void keyMapText()
    {
        TSyntKeyMapping map;
        const QString shipped = map.text();
        QVERIFY(shipped.contains(u'='));
        // The shipped map is what a new editor control carries, with the frame's keys free.
        TSyntaxMemo fresh;
        QCOMPARE(shipped, TSyntKeyMapping(fresh).text());
        // A line of the map text reads command, equals sign, key, bar, second key. The two checks
        // look for Ctrl+D in the first and in the second place.
        QVERIFY(!shipped.contains(QStringLiteral("=Ctrl+D|")));
        QVERIFY(!shipped.contains(QStringLiteral("|Ctrl+D\n")));
        // A text that cannot be read is refused with false, and the map stays as it was.
        QVERIFY(!map.setText(QStringLiteral("garbage line")));
        QCOMPARE(map.text(), shipped);
        const int cmd = map.bindings().first().command;
        QVERIFY(map.setText(QString::number(cmd) + QStringLiteral("=Ctrl+Shift+K|")));
        TSyntaxMemo m;
        map.applyTo(&m);
        // `boundTo` looks a command up by its key as one number, so the modifiers and the key are
        // combined first. Finding it shows that the binding reached the control and not just the
        // map's text.
        const QsciCommand *c = m.standardCommands()->boundTo((Qt::CTRL | Qt::SHIFT | Qt::Key_K).toCombined());
        QVERIFY(c);
        QCOMPARE(int(c->command()), cmd);
        // The map's own output must be accepted as input and give the same text again.
        TSyntKeyMapping other;
        QVERIFY(other.setText(map.text()));
        QCOMPARE(other.text(), map.text());
    }

    // Texts given before the shipped map is first read land as if given after it, in order;
    // a malformed one is refused either way and changes nothing.
    void keyMapTextBeforeFirstUse_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("accepted");
        // The command numbers come from the shipped map itself, so the rows name commands that
        // exist in it.
        const QString cmd = QString::number(TSyntKeyMapping().bindings().first().command);
        const QString second = QString::number(TSyntKeyMapping().bindings().at(1).command);
        QTest::newRow("one key") << QStringList{cmd + "=Ctrl+Shift+K|"} << QList<bool>{true};
        QTest::newRow("later text wins") << QStringList{cmd + "=Ctrl+Shift+K|", cmd + "=Ctrl+Shift+J|Alt+J"}
                                         << QList<bool>{true, true};
        // The second line leaves both places empty, which is a valid entry for a command without
        // keys.
        QTest::newRow("two commands") << QStringList{cmd + "=Ctrl+Shift+K|\n" + second + "=|"} << QList<bool>{true};
        // The first line is good, but the bad second one makes the whole text fail, so the good
        // key must not be taken over either.
        QTest::newRow("malformed refused whole")
            << QStringList{cmd + "=Ctrl+Shift+K|\ngarbage"} << QList<bool>{false};
        QTest::newRow("malformed after good") << QStringList{cmd + "=Ctrl+Shift+K|", "x=Nope|"}
                                              << QList<bool>{true, false};
    }
    void keyMapTextBeforeFirstUse()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, accepted);
        TSyntKeyMapping early, late;
        // The two maps get the same texts and differ in just this call: `late` has been read
        // before they arrive, `early` has not.
        const QString shipped = late.text(); // read now: the texts below apply to a read map
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(early.setText(texts[i]), accepted[i]);
            QCOMPARE(late.setText(texts[i]), accepted[i]);
        }
        QCOMPARE(early.text(), late.text());
        // Each accepted text in the rows changes a binding, so the map equals the shipped one
        // exactly when none was accepted.
        QCOMPARE(early.text() == shipped, !accepted.contains(true));
        TSyntaxMemo a, b;
        // Comparing the texts is not enough, so both maps are also applied to a control and read
        // back from there.
        early.applyTo(&a);
        late.applyTo(&b);
        QCOMPARE(TSyntKeyMapping(a).text(), TSyntKeyMapping(b).text());
    }

    void extensionMap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("highlighter");
        // "SQL" checks that the case of the extension does not matter, and "x.sql.lnk" gives a
        // name with several dots.
        for (const char *e : {"sql", "pkb", "trg", "css", "rpg", "SQL", "x.sql.lnk"})
            QTest::newRow(e) << QStringLiteral("dummy.") + QLatin1String(e) << "PL/SQL";
        QTest::newRow("txt") << "dummy.txt" << "Def text";
        QTest::newRow("log") << "a/b/c.log" << "Def text";
        QTest::newRow("xml") << "dummy.xml" << "XML documents";
        QTest::newRow("xsd") << "dummy.xsd" << "XML documents";
        QTest::newRow("java") << "dummy.java" << "Java Builder";
        QTest::newRow("unknown") << "dummy.zzz" << "";
        QTest::newRow("no extension") << "dummy." << "";
    }
    void extensionMap()
    {
        QFETCH(QString, file);
        QFETCH(QString, highlighter);
        TSyntaxManager lib;
        const int i = lib.indexForFileName(file);
        // A negative index says that no highlighter claims the file. It is turned into an empty
        // name before the list is accessed, which the last two rows expect.
        QCOMPARE(i < 0 ? QString() : lib.highlighters()[std::size_t(i)].name, highlighter);
    }

    void libraryRoundTrip()
    {
        TSyntaxManager lib;
        QMap<int, TStyleOverride> styles;
        // Just the colour and the bold flag are set here; they are the two values followed through
        // saving, loading and the lexer.
        TStyleOverride o;
        o.color = QColor(1, 2, 3);
        o.bold = 1;
        styles[syntax::psComment] = o;
        lib.setOverrides(0, styles);
        TSyntaxManager other;
        other.load(lib.save());
        QCOMPARE(other.overrides(0).value(syntax::psComment).color, QColor(1, 2, 3));
        QCOMPARE(other.overrides(0).value(syntax::psComment).bold, 1);
        TSyntaxMemo m;
        // The loaded overrides must also reach the lexer that the control gets from the library,
        // not just come back from `overrides`.
        m.setHighlighter(other, 0);
        QCOMPARE(m.lexer()->color(syntax::psComment), QColor(1, 2, 3));
        QVERIFY(m.lexer()->font(syntax::psComment).bold());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, other.load("not a library"));
        // The header and the section are well formed and one style line is not. Loading must
        // throw, and the check after it shows that the overrides loaded earlier are still in
        // place.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 other.load("# Vorn highlighter library 1\n[PL/SQL]\nStyle4=bad\n"));
        QCOMPARE(other.overrides(0).value(syntax::psComment).color, QColor(1, 2, 3));
    }

    void loadKeepsCharPositions_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("coding");
        // Pure ASCII reads the same in both codings and is reported as ANSI; it takes characters
        // beyond ASCII or a byte order mark for the rows below to be reported as UTF-8.
        QTest::newRow("ascii") << QByteArray("select 1\nfrom dual;\n") << QStringLiteral("select 1\nfrom dual;\n")
                               << int(syntax::tcAnsi);
        QTest::newRow("ascii crlf") << QByteArray("select 1\r\nfrom dual;") << QStringLiteral("select 1\r\nfrom dual;")
                                    << int(syntax::tcAnsi);
        QTest::newRow("ascii cr") << QByteArray("x\ry") << QStringLiteral("x\ry") << int(syntax::tcAnsi);
        QTest::newRow("ascii one line") << QByteArray("x") << QStringLiteral("x") << int(syntax::tcAnsi);
        QTest::newRow("utf8") << QByteArray("-- \xC3\xA9t\xC3\xA9\nselect '\xF0\x9F\x98\x80' x\nfrom dual;")
                              << QString::fromUtf8("-- \xC3\xA9t\xC3\xA9\nselect '\xF0\x9F\x98\x80' x\nfrom dual;")
                              << int(syntax::tcUtf8);
        // The byte order mark belongs to the file and not to the text, so the first character is é
        // at position 0.
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\nx") << QString::fromUtf8("\xC3\xA9\r\nx")
                                  << int(syntax::tcUtf8);
        // Far past the start, positions go through Scintilla's line index.
        const QByteArray many = QByteArray("-- \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\r\n").repeated(8000);
        QTest::newRow("utf8 large") << many << QString::fromUtf8(many) << int(syntax::tcUtf8);
        // 0xE9 followed by a line break is not valid UTF-8, so the bytes are read as ANSI. The
        // expected text has the euro sign for 0x80, as in Windows-1252.
        QTest::newRow("ansi") << QByteArray("caf\xE9\n\x80 x") << QString::fromUtf8("caf\xC3\xA9\n\xE2\x82\xAC x")
                              << int(syntax::tcAnsi);
    }

    void loadKeepsCharPositions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, coding);
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("a.sql"), bytes);
        TSyntaxMemo m;
        // The old text differs in length and is not ASCII, so an index left over from it would
        // give wrong counts during the load.
        m.setText(QStringLiteral("old\ntext \xE9"));
        // Positions asked while the text goes in count the characters there are at that moment.
        QList<int> counts, expected;
        connect(&m, &QsciScintilla::textChanged, &m, [&] {
            counts << m.charCount();
            expected << m.text().size();
        });
        m.loadFromFile(path);
        // Two empty lists would compare equal, so it is first made certain that the signal came at
        // all.
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts, expected);
        QCOMPARE(m.text(), text);
        QCOMPARE(m.textCoding(), coding);
        QCOMPARE(m.textFormat(), syntax::decodeText(bytes).format);
        QCOMPARE(m.charCount(), int(text.size()));
        long bytePos = 0;
        for (int i = 0; i <= text.size(); ++i) {
            if (i > 0) {
                const char16_t c = text[i - 1].unicode();
                if (QChar::isHighSurrogate(c))
                    continue; // inside a pair
                // A low surrogate completes a pair, which takes 4 bytes in UTF-8; the step for the
                // high one was skipped above. Other characters take 1, 2 or 3 bytes depending on
                // their value.
                bytePos += QChar::isLowSurrogate(c) ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            }
            QCOMPARE(m.posFromChar(i), bytePos);
            QCOMPARE(m.charFromPos(bytePos), i);
        }
        // The character index follows an edit, and a second load of the file starts it afresh.
        m.SendScintilla(SB::SCI_INSERTTEXT, 0UL, "\xC3\xA9\xF0\x9F\x98\x80");
        QCOMPARE(m.charCount(), int(text.size()) + 3);
        QCOMPARE(m.posFromChar(3), 6L);
        m.loadFromFile(path);
        QCOMPARE(m.charCount(), int(text.size()));
        QCOMPARE(m.posFromChar(int(text.size())), long(text.toUtf8().size()));
    }

    void fileRoundTrip()
    {
        vorntest::ScratchDir dir;
        // UTF-16 in little-endian order with its byte order mark. The length is given because the
        // text contains zero bytes, at the first of which a plain C string would end.
        const QByteArray bytes("\xFF\xFEx\0\r\0\n\0y\0", 10);
        const QString path = dir.write(QStringLiteral("a.sql"), bytes);
        TSyntaxMemo m;
        m.loadFromFile(path);
        QCOMPARE(m.textCoding(), int(syntax::tcUnicode));
        QCOMPARE(m.textFormat(), int(syntax::tfWindows));
        QCOMPARE(m.text(), QStringLiteral("x\r\ny"));
        QVERIFY(!m.isModified());
        m.saveToFile(dir.file(QStringLiteral("b.sql")));
        QFile f(dir.file(QStringLiteral("b.sql")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Saving must write the same coding, byte order mark and line ends the file was loaded
        // with, so the bytes match exactly.
        QCOMPARE(f.readAll(), bytes);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m.loadFromFile(dir.file(QStringLiteral("missing.sql"))));
        QCOMPARE(m.text(), QStringLiteral("x\r\ny")); // a failed load keeps the text
    }
};

// Supplies a `main` that creates the application object the widgets need and runs the slots. The
// include after it brings in the generated meta-object code, which a `Q_OBJECT` class defined in a
// source file needs.
QTEST_MAIN(TestSyntaxMemo)
#include "tst_syntaxmemo.moc"
