/*
 * A code editor widget on QScintilla that adds files with remembered coding and line ends,
 * highlighting with token hints, marked ranges, bookmarks, search and a custom gutter. Scintilla
 * counts in UTF-8 bytes while callers count in UTF-16 units, so offsets cross over in charFromPos
 * and posFromChar. Marked ranges live in the document as indicators whose value is the range id;
 * the maps here hold just their style and line-break colour. Scintilla's notifications drive the
 * undo count, the gutter and automatic replacement. Loading text resets the undo count and may
 * leave a collapse pending until a highlighter is set or the event loop runs.
 */
#include "platform/syntax/SyntaxMemo.h"

#include "platform/syntax/AutoReplace.h"
#include "platform/syntax/CompletionPopup.h"
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxManager.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QSaveFile>
#include <QToolTip>
#include <stdexcept>

using SB = QsciScintillaBase;
using namespace syntax;

namespace {

// Indicator 8 belongs to the search marks and 9 to 31 are handed out to user styles one by one, so
// the two groups must not overlap: clearing one clears its whole indicator over the document.
constexpr int kSearchIndicator = 8;
constexpr int kFirstUserIndicator = 9;
constexpr int kLastUserIndicator = 31;
constexpr int kFirstBookmarkMarker = 0; // bookmark n is marker n
constexpr int kNumberMargin = 0;
constexpr int kStateMargin = 1;
constexpr int kFoldMargin = 2;

QFont editorFont(int pixels)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(pixels);
    return f;
}

// Takes red from the lowest byte, the reverse of the usual RGB order. 13408665 is 0xCC9999, which
// gives red 0x99, green 0x99 and blue 0xCC.
QColor fromBgr(unsigned v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Bytes from 0x80 up are parts of multi-byte UTF-8 characters and count as word bytes, so a
// non-ASCII letter does not split a word.
bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

void TSyntaxMemo::setFont(const QFont &f) { QsciScintilla::setFont(ScintillaFont(f)); }

void TSyntaxMemo::setMarginsFont(const QFont &f) { QsciScintilla::setMarginsFont(ScintillaFont(f)); }

TSyntaxMemo::TSyntaxMemo(QWidget *parent) : QsciScintilla(parent)
{
    // UTF-8 storage makes every Scintilla position below a byte offset; the position conversions
    // and the toUtf8 calls in this class depend on it.
    setUtf8(true);
    setFont(editorFont(13));
    setTabWidth(4);
    setAutoIndent(true);
    setBackspaceUnindents(true);
    setEdgeColor(QColor(0xC0, 0xC0, 0xC0));
    setCaretLineVisible(false);
    SendScintilla(SCI_SETENDATLASTLINE, long(false));
    // The scroll width starts at one pixel and tracking lets it grow with the widest line shown,
    // so the horizontal scroll bar does not offer empty space for short text.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, long(true));
    setEolMode(EolWindows);

    // Gutter: numbers (text margin), line state with bookmarks, fold buttons.
    setMarginType(kNumberMargin, TextMarginRightJustified);
    setMarginWidth(kNumberMargin, 26);
    setMarginsFont(editorFont(9));
    setMarginsForegroundColor(fromBgr(13408665));
    setMarginType(kStateMargin, SymbolMargin);
    setMarginWidth(kStateMargin, 14);
    // 0x3FF has bits 0 to 9 set, one for each bookmark marker, so this margin shows the ten
    // bookmarks and no fold symbols.
    setMarginMarkerMask(kStateMargin, 0x3FF);
    setMarginSensitivity(kStateMargin, true);
    setFolding(BoxedTreeFoldStyle, kFoldMargin);
    setMarginWidth(kFoldMargin, 16);
    setFoldMarginColors(fromBgr(16119285), fromBgr(16119285));
    for (int n = 0; n < 10; ++n)
        markerDefine(char('0' + n), kFirstBookmarkMarker + n);

    SendScintilla(SCI_INDICSETSTYLE, kSearchIndicator, long(INDIC_FULLBOX));
    SendScintilla(SCI_INDICSETFORE, kSearchIndicator, fromBgr(11075041));
    SendScintilla(SCI_INDICSETALPHA, kSearchIndicator, 255L);
    SendScintilla(SCI_INDICSETUNDER, kSearchIndicator, long(true));
    // The marks' boxes lie under the text, over the selection's background: a selection drawn
    // only as a background (with white text) vanished on a mark. It is drawn see-through over
    // the text instead, and the text keeps its own colour.
    resetSelectionForegroundColor();
    QColor selection = palette().color(QPalette::Highlight);
    selection.setAlpha(90);
    setSelectionBackgroundColor(selection);
    // These two definitions come first and so take indicators 9 and 10. Later names continue from
    // 11.
    defineUserStyle(QStringLiteral("ExecOK"), fromBgr(15466475), true);
    defineUserStyle(QStringLiteral("ExecErr"), fromBgr(15461375), false);

    ReleaseFrameKeys(*this);

    // Scintilla reports text changes and undo state through the flags in type; onModified needs
    // nothing else from the notification.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *, int, int, int, int, int, int, int) { onModified(type); });
    // This notification also comes when the caret moves or the view scrolls, and both change which
    // lines need a number in the gutter.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { refreshGutter(); });
    // Connected before the charAdded signal on purpose of order: slots run in the order of
    // connection, so listeners of charAdded see the text after an automatic replacement.
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TSyntaxMemo::onCharAdded);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TSyntaxMemo::charAdded);
    SendScintilla(SCI_SETMOUSEDWELLTIME, 500L);
    // A negative position means the pointer rests away from any text, and no hint is asked for.
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int pos, int x, int y) {
        if (pos >= 0)
            requestTokenHint(charFromPos(pos), QPoint(x, y));
    });
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [this](int, int, int) {
        // Moving on makes the counter differ from the one a pending asynchronous hint has kept, so
        // a late answer is dropped instead of popping up elsewhere.
        ++m_dwell;
        QToolTip::hideText();
    });
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this, [this](int pos, int, int margin) {
        if (margin == kStateMargin)
            setCursorPosition(int(SendScintilla(SCI_LINEFROMPOSITION, long(pos))), 0);
    });
}

TSyntaxMemo::~TSyntaxMemo() = default;

void TSyntaxMemo::ReleaseFrameKeys(QsciScintilla &editor)
{
    // Keys the editor frame owns: no duplicate line, no redo or cut line on them.
    for (const int key : {(Qt::CTRL | Qt::Key_D).toCombined(), (Qt::CTRL | Qt::Key_Y).toCombined(), (Qt::CTRL | Qt::Key_L).toCombined()}) {
        // A command can carry a main and an alternate key. Just the one that matches is cleared,
        // so the command stays reachable through its other key.
        if (QsciCommand *cmd = editor.standardCommands()->boundTo(key)) {
            if (cmd->key() == key)
                cmd->setKey(0);
            if (cmd->alternateKey() == key)
                cmd->setAlternateKey(0);
        }
    }
}

// ---- positions ---------------------------------------------------------------------------------

int TSyntaxMemo::charCount() const
{
    // The length in UTF-16 units, the same unit as QString::size(): a character outside the basic
    // plane counts as two.
    return charFromPos(SendScintilla(SCI_GETLENGTH));
}

// Builds Scintilla's per-line table of UTF-16 offsets on first need. m_charIndex keeps the
// allocation to one, matching the single release in setUtf8Fast.
void TSyntaxMemo::ensureCharIndex() const
{
    if (m_charIndex)
        return;
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    m_charIndex = true;
}

namespace {
// Before the index exists, a position this near the start is counted from the start: opening a
// file and putting the caret at its top need no index.
constexpr long kCountedWithoutIndex = 65536;
}

// Adds the UTF-16 offset of the line's start to the units counted from there, so the cost depends
// on one line and not on the whole text. In "é\nab" byte 4 is the "b": its line starts at byte 3
// and unit 2, one unit lies between, and the result is 3.
int TSyntaxMemo::charFromPos(long bytePos) const
{
    if (!m_charIndex && bytePos <= kCountedWithoutIndex)
        return int(SendScintilla(SCI_COUNTCODEUNITS, 0L, bytePos));
    ensureCharIndex();
    const long line = SendScintilla(SCI_LINEFROMPOSITION, bytePos);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long lineChars = SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    return int(lineChars + SendScintilla(SCI_COUNTCODEUNITS, lineStart, bytePos));
}

// The reverse of charFromPos, clamped at both ends: zero or less gives 0, and an offset past the
// end gives the document length. In "é\nab" unit 3 falls on the line that starts at unit 2 and
// byte 3, so one more unit leads to byte 4.
long TSyntaxMemo::posFromChar(int charPos) const
{
    if (charPos <= 0)
        return 0;
    if (!m_charIndex && charPos <= kCountedWithoutIndex) {
        const long pos = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, 0L, long(charPos));
        return pos > 0 ? pos : SendScintilla(SCI_GETLENGTH); // past the end Scintilla answers 0
    }
    ensureCharIndex();
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, long(charPos), long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long lineChars = SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    const long pos = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineStart, long(charPos) - lineChars);
    // Past the end Scintilla answers 0.
    return (pos <= 0 && charPos > lineChars) ? SendScintilla(SCI_GETLENGTH) : pos;
}

int TSyntaxMemo::selStart() const
{
    return charFromPos(SendScintilla(SCI_GETSELECTIONSTART));
}

int TSyntaxMemo::selLength() const
{
    return charFromPos(SendScintilla(SCI_GETSELECTIONEND)) - selStart();
}

// Puts the anchor at start and the caret at the end. A negative length selects nothing, and an end
// beyond the text stops at the document's end because posFromChar clamps it.
void TSyntaxMemo::setSel(int start, int length)
{
    const long s = posFromChar(start);
    const long e = posFromChar(start + qMax(0, length));
    SendScintilla(SCI_SETSEL, s, e);
}

QString TSyntaxMemo::textRange(int start, int length) const
{
    const long s = posFromChar(start);
    const long e = posFromChar(start + length);
    if (e <= s)
        return QString();
    // The pointer leads into Scintilla's own buffer and holds good until the document next
    // changes, so the text is copied into a QString at once.
    const char *p = reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, s, e - s));
    return p ? QString::fromUtf8(p, e - s) : QString();
}

int TSyntaxMemo::caretLine() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

// Counts UTF-16 units from the start of the line, so a tab is one column here whatever its width
// on screen.
int TSyntaxMemo::caretColumn() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, long(caretLine()));
    return int(SendScintilla(SCI_COUNTCODEUNITS, start, pos));
}

// Scintilla scrolls by display lines, which fall behind document lines as soon as something is
// folded above. This method and setTopLine translate, so callers deal in document lines alone.
int TSyntaxMemo::topLine() const
{
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
}

void TSyntaxMemo::setTopLine(int line)
{
    SendScintilla(SCI_SETFIRSTVISIBLELINE, SendScintilla(SCI_VISIBLEFROMDOCLINE, long(qMax(0, line))));
}

int TSyntaxMemo::visibleLineCount() const
{
    return int(SendScintilla(SCI_LINESONSCREEN));
}

// ---- text, files ------------------------------------------------------------------------------

void TSyntaxMemo::setTextCoding(int coding)
{
    // Choosing the coding already in force must not touch m_writeBom: it still holds what
    // loadFromFile found out about the file.
    if (coding == m_coding)
        return;
    m_coding = coding;
    m_writeBom = true; // an explicit choice writes the coding's usual preamble
}

void TSyntaxMemo::setTextFormat(int format)
{
    m_format = format;
    // tfDefault is just remembered and leaves the line ends as they are. Any other format changes
    // both the lines already there and those typed later; without convertEols the two would be
    // mixed.
    if (format == tfDefault)
        return;
    const EolMode mode = format == tfWindows ? EolWindows : format == tfMac ? EolMac : EolUnix;
    setEolMode(mode);
    convertEols(mode);
}

void TSyntaxMemo::setTextFast(const QString &text)
{
    // The temporary byte array lives until the call returns, which is long enough because
    // SCI_SETTEXT copies the text.
    setUtf8Fast(text.toUtf8().constData());
}

// Replaces the whole document from a zero-terminated UTF-8 string, with no detour through QString,
// and starts it as unmodified text without history.
void TSyntaxMemo::setUtf8Fast(const char *utf8)
{
    // Dropping the index first spares Scintilla from keeping it up to date during the load. The
    // flag goes back to false, so positions near the start are counted directly again and the
    // index is rebuilt when a later one is asked for.
    if (m_charIndex) {
        SendScintilla(SCI_RELEASELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
        m_charIndex = false;
    }
    SendScintilla(SCI_SETTEXT, utf8);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    // Has to come after SCI_SETTEXT: the replacement is itself a modification that onModified may
    // count as an undo step, and textReplaced sets the count back to 0.
    textReplaced();
}

void TSyntaxMemo::setText(const QString &text)
{
    QsciScintilla::setText(text); // empties the undo history
    textReplaced();
}

void TSyntaxMemo::textReplaced()
{
    // Scintilla's history is empty by now, so the own count has to start again with it.
    m_undoSteps = 0;
    if (m_collapseLevel <= 0)
        return;
    // The highlighter is often chosen right after the text; the collapse waits for it.
    m_collapsePending = true;
    // A zero timer fires once control is back in the event loop. If setHighlighter has done the
    // collapse by then, the pending flag is off and the timer does nothing; with this as context
    // it is also cancelled when the editor is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (m_collapsePending)
            applyCollapseLevel();
    });
}

// ---- undo limit and collapse level ------------------------------------------------------------

void TSyntaxMemo::onModified(int type)
{
    // Styling, indicators, markers and margin texts report through the same notification. They
    // must not count as edits, or a mere repaint of marks would make pending hints stale.
    if (!(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    // requestTokenHint compares this number to see whether the text changed while a hint was on
    // its way.
    ++m_textRevision;
    if (type & SC_PERFORMED_USER) {
        // The count stops at the limit although Scintilla keeps older steps. With a limit of 3,
        // five edits leave the count at 3; three undos bring it to 0, and undo() then refuses the
        // two steps that Scintilla still holds.
        if (type & SC_STARTACTION) // a new undo step; the redo steps are gone
            m_undoSteps = qMin(m_undoSteps + 1, m_undoLimit);
    } else if (type & SC_LASTSTEPINUNDOREDO) {
        // One undo step may consist of many modifications, such as a block indent. Just the last
        // of them carries this flag, so the step is counted once.
        if (type & SC_PERFORMED_UNDO)
            m_undoSteps = qMax(0, m_undoSteps - 1);
        else if (type & SC_PERFORMED_REDO)
            ++m_undoSteps;
    }
}

// The limit is kept by counting in onModified, not by trimming Scintilla's history. A lower limit
// takes effect at once, because the count is cut down to it.
void TSyntaxMemo::setUndoLimit(int limit)
{
    limit = qMax(0, limit);
    if (limit == m_undoLimit)
        return;
    m_undoLimit = limit;
    m_undoSteps = qMin(m_undoSteps, limit);
    // With no undo at all nothing is collected, so no memory is held for it.
    SendScintilla(SCI_SETUNDOCOLLECTION, long(limit > 0));
    // Steps recorded before collection stopped would no longer fit the text after further edits,
    // so they are thrown away as well.
    if (limit == 0)
        SendScintilla(SCI_EMPTYUNDOBUFFER);
}

int TSyntaxMemo::undoStepsAvailable() const
{
    // Both conditions matter: the count can stand at 0 while Scintilla could still undo, and
    // without any history in Scintilla the count means nothing.
    return isUndoAvailable() ? m_undoSteps : 0;
}

void TSyntaxMemo::undo()
{
    if (undoStepsAvailable() > 0)
        QsciScintilla::undo();
}

void TSyntaxMemo::keyPressEvent(QKeyEvent *e)
{
    // The key map may put undo on any key; it goes through undo() so that the limit holds.
    const int key = e->keyCombination().toCombined() & ~int(Qt::KeypadModifier);
    // The keypad bit has been masked out of key, so a keypad key finds the same binding as its
    // counterpart on the main block.
    if (QsciCommand *cmd = standardCommands()->boundTo(key); cmd && cmd->command() == QsciCommand::Undo) {
        undo();
        e->accept();
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

void TSyntaxMemo::paintEvent(QPaintEvent *e)
{
    // The base class draws first. The line-break cells are filled afterwards, on top of the
    // finished text.
    QsciScintilla::paintEvent(e);
    if (m_rangeLineBreaks.isEmpty())
        return;
    // A range's line-break colour fills the end-of-line cell of each line whose line end lies
    // inside the range.
    QPainter p(viewport());
    const long firstVisible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long firstLine = SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisible);
    // One line more than fits on the screen, so that a line cut off at the bottom edge is covered
    // too.
    const long lastLine = SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisible + SendScintilla(SCI_LINESONSCREEN) + 1);
    const int cell = qMax(2, int(SendScintilla(SCI_TEXTWIDTH, long(STYLE_DEFAULT), " ")));
    for (auto it = m_rangeLineBreaks.cbegin(); it != m_rangeLineBreaks.cend(); ++it) {
        int start = 0, end = 0;
        // A range whose text has been deleted has no bounds any more, though its colour is still
        // in the map.
        if (!userRangeBounds(it.key(), start, end))
            continue;
        const long s = posFromChar(start), en = posFromChar(end);
        // The loop runs over the part of the range that is in view, so a range across a huge file
        // costs no more than a screenful of lines.
        const long from = qMax(firstLine, long(SendScintilla(SCI_LINEFROMPOSITION, s)));
        const long to = qMin(lastLine, long(SendScintilla(SCI_LINEFROMPOSITION, en)));
        for (long line = from; line <= to; ++line) {
            // The range is half open, so the line break must lie before its end. In "ab\ncd" the
            // first line ends at 2: a range from 0 to 3 includes the break and is filled, one from
            // 0 to 2 is not. Lines hidden in a fold are passed over.
            const long eol = SendScintilla(SCI_GETLINEENDPOSITION, line);
            if (eol < s || eol >= en || !SendScintilla(SCI_GETLINEVISIBLE, line))
                continue;
            const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0L, eol));
            const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0L, eol));
            p.fillRect(QRect(x, y, cell, int(SendScintilla(SCI_TEXTHEIGHT, line))), it.value());
        }
    }
}

// Stores the level and folds nothing yet. It takes effect with the next text replacement, through
// textReplaced; 0 or less means no collapsing.
void TSyntaxMemo::setCollapseLevel(int level)
{
    m_collapseLevel = qMax(0, level);
}

void TSyntaxMemo::applyCollapseLevel()
{
    // Cleared even if there is no lexer to fold with. A highlighter chosen after the zero timer
    // has run therefore no longer triggers the collapse for that text.
    m_collapsePending = false;
    if (m_collapseLevel <= 0 || !lexer())
        return;
    SendScintilla(SCI_COLOURISE, 0L, -1L); // fold levels come with the highlighting
    const int count = lines();
    for (int line = 0; line < count; ++line) {
        const long level = SendScintilla(SCI_GETFOLDLEVEL, line);
        if (!(level & SC_FOLDLEVELHEADERFLAG))
            continue;
        const long depth = (level & SC_FOLDLEVELNUMBERMASK) - SC_FOLDLEVELBASE; // 0: outermost
        // Depth counts from 0 and the collapse level from 1. Level 1 contracts each fold header;
        // level 2 leaves the outermost ones open and contracts those from depth 1 down.
        if (depth + 1 >= m_collapseLevel)
            SendScintilla(SCI_FOLDLINE, line, long(SC_FOLDACTION_CONTRACT));
    }
}

// Throws std::runtime_error if the file cannot be opened or read. Both checks come before the
// editor is touched, so the previous text survives a failure.
void TSyntaxMemo::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(path, f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    // readAll returns what it got so far when reading fails midway, so the error state has to be
    // asked for separately, or a truncated file would be taken for the whole.
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2")
                                     .arg(path, f.errorString()).toStdString());
    DecodedText d = decodeText(bytes, false);
    if (d.sameAsUtf8)
        setUtf8Fast(bytes.constData()); // no second conversion of a large file
    else
        setTextFast(d.text);
    // Set directly and not through setTextCoding and setTextFormat: those would switch m_writeBom
    // on and rewrite the line ends, while a load has to remember the file as it was found.
    m_coding = d.coding;
    m_writeBom = d.bom || d.coding == tcAnsi;
    m_format = d.format;
    // Lines typed from now on get the file's own line ends. With tfDefault the editor keeps the
    // mode it had.
    if (d.format != tfDefault)
        setEolMode(d.format == tfWindows ? EolWindows : d.format == tfMac ? EolMac : EolUnix);
}

QByteArray TSyntaxMemo::encodedText(int *lost) const
{
    return encodeText(text(), m_coding, m_format, m_writeBom, lost);
}

// Writes the encoded text and throws std::runtime_error on failure. It is const and sets no save
// point, so marking the document as unmodified is left to the caller.
void TSyntaxMemo::saveToFile(const QString &path, int *lost) const
{
    const QByteArray bytes = encodedText(lost);
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening, writing or
    // committing fails, or fewer bytes are written than asked for, the file at path keeps its old
    // content.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2")
                                     .arg(path, f.errorString()).toStdString());
}

// ---- highlighter, tokens ----------------------------------------------------------------------

void TSyntaxMemo::setHighlighter(const TSyntaxManager &library, int index)
{
    // The old lexer stays alive until setLexer has detached the editor from it, and is deleted
    // further down. Deleting it here would leave the editor with a dangling lexer.
    QsciLexer *old = lexer();
    QsciLexer *lex = library.createLexer(index, this);
    if (auto *pl = qobject_cast<TPlSqlLexer *>(lex))
        pl->setBaseFont(font());
    else if (lex)
        lex->setDefaultFont(font());
    // The overrides follow the base font, so setting that font cannot undo them.
    library.applyOverrides(index, lex);
    // Forgets the colour spread over the previous lexer. applyBackground then compares against the
    // new lexer's default paper; with the old colour it would not recognise which styles follow
    // the background.
    m_appliedBackground = QColor();
    setLexer(lex);
    applyBackground();
    // Word moves, double-click marking and the word under the caret follow the language's word
    // characters (V$SESSION is one word in PL/SQL).
    if (lex && lex->wordCharacters())
        SendScintilla(SCI_SETWORDCHARS, 0UL, lex->wordCharacters());
    else
        SendScintilla(SCI_SETCHARSDEFAULT);
    if (!lex)
        setFont(font()); // plain text keeps the editor font on every style
    delete old;
    // -1 stands for plain text, also when an index was asked for and createLexer gave no lexer for
    // it.
    m_highlighterIndex = lex ? index : -1;
    m_lineComment = qobject_cast<TPlSqlLexer *>(lex) ? QStringLiteral("--") : QString();
    // A new lexer knows nothing of the bold marks yet. This works on the current lexer, so it has
    // to come after setLexer.
    pushMarkStyles();
    if (lex && !m_lineComment.size()) {
        // Outside PL/SQL these four languages get a line comment marker. For the rest it stays
        // empty, and commentLines then does nothing.
        const QString lang = QString::fromLatin1(lex->language());
        if (lang == u"Java" || lang == u"C++" || lang == u"C#" || lang == u"JavaScript")
            m_lineComment = QStringLiteral("//");
    }
    refreshGutter();
    if (m_collapsePending)
        applyCollapseLevel();
}

void TSyntaxMemo::setBaseBackground(const QColor &color)
{
    m_baseBackground = color;
    applyBackground();
}

void TSyntaxMemo::setBackgroundOverride(const QColor &color)
{
    m_backgroundOverride = color;
    applyBackground();
}

// The override wins over the base background, and the palette's base colour is the last resort.
// Setting either one to an invalid QColor removes it, and the next in line shows through.
QColor TSyntaxMemo::background() const
{
    if (m_backgroundOverride.isValid())
        return m_backgroundOverride;
    return m_baseBackground.isValid() ? m_baseBackground : palette().color(QPalette::Base);
}

void TSyntaxMemo::applyBackground()
{
    const QColor c = background();
    setPaper(c);
    QsciLexer *lex = lexer();
    if (!lex)
        return;
    // Styles with a paper of their own (a highlighter's marked token) keep it; the others follow.
    const QColor was = m_appliedBackground.isValid() ? m_appliedBackground : lex->defaultPaper();
    // The previous background tells which styles follow. When white gives way to yellow, styles on
    // white turn yellow and a style on red stays red; next time yellow is the colour compared
    // against. Styles without a description are not in use by the lexer.
    for (int style = 0; style < 256; ++style)
        if (!lex->description(style).isEmpty() && lex->paper(style) == was)
            lex->setPaper(c, style);
    lex->setDefaultPaper(c);
    m_appliedBackground = c;
    recolor();
}

QString TSyntaxMemo::lineCommentMarker() const
{
    return m_lineComment;
}

// Finds the token under a character offset: in PL/SQL by the styles the lexer has given the text,
// elsewhere by word boundaries. At or beyond the end of the text it returns a default Token.
TSyntaxMemo::Token TSyntaxMemo::tokenAt(int charPos) const
{
    Token t;
    const long len = SendScintilla(SCI_GETLENGTH);
    const long pos = posFromChar(charPos);
    if (pos < 0 || pos >= len)
        return t;
    if (qobject_cast<TPlSqlLexer *>(lexer())) {
        const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
        const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line);
        // Scintilla styles text lazily, so this line may have no styles yet. The search below
        // reads them, so styling is first brought up to the end of the line.
        const long styled = SendScintilla(SCI_GETENDSTYLED);
        if (styled <= lineEnd)
            const_cast<TSyntaxMemo *>(this)->SendScintilla(SCI_COLOURISE, styled, lineEnd + 1);
        // A bold mark draws a token with the bold copy of its style: the same token.
        auto styleAt = [this](long p) { return int(SendScintilla(SCI_GETSTYLEAT, p)) % kMarkedStyleOffset; };
        const int style = styleAt(pos);
        long s = pos, e = pos + 1;
        // The token is the run of equal style around pos. Neighbours with the same style therefore
        // come back together, for example two adjacent characters that both carry psSymbol.
        while (s > 0 && styleAt(s - 1) == style)
            --s;
        while (e < len && styleAt(e) == style)
            ++e;
        const PlSqlStyle ps = PlSqlStyle(style);
        if (ps == psIdentifier)
            t.rule = QStringLiteral("Any name");
        else if (ps == psFunction)
            t.rule = QStringLiteral("SQL Functions");
        else if (ps == psPackage)
            t.rule = QStringLiteral("Default Oracle Packages");
        switch (style) {
        case psDefault: t.type = ttUnknown; break;
        case psComment: t.type = ttComment; break;
        case psSymbol: t.type = ttSymbol; break;
        case psString: t.type = ttString; break;
        case psNumber: t.type = ttInteger; break;
        default: t.type = ttName; break;
        }
        t.start = charFromPos(s);
        t.length = charFromPos(e) - t.start;
    } else {
        // Without PL/SQL styles there is no rule and no finer type: a word is a ttName, and
        // anything else has length 0 and is ttUnknown.
        wordRangeAt(charPos, t.start, t.length);
        t.type = t.length > 0 ? ttName : ttUnknown;
    }
    t.text = textRange(t.start, t.length);
    // A package name with its member ("DBMS_OUTPUT.PUT_LINE") is one token of its own rule.
    if (t.rule == QLatin1String("Default Oracle Packages") && t.text.contains(u'.'))
        t.rule = QStringLiteral("Public Package Procedure");
    return t;
}

namespace {
void showHintText(QWidget *viewport, const QPoint &at, const QString &hint)
{
    // Outside text: shown literally, never read as rich text.
    QString html = hint.toHtmlEscaped();
    // The paragraph's white-space:pre keeps the hint's own breaks and indents, so each CR LF is
    // first reduced to a single line feed.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QToolTip::showText(viewport->mapToGlobal(at), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(html), viewport);
}
} // namespace

// Asks for the hint of the token at charPos, either directly through tokenHintAt or, if
// onTokenHintAsync is set, with a callback that may answer much later.
void TSyntaxMemo::requestTokenHint(int charPos, const QPoint &at)
{
    // Counting up here makes this the current request and any earlier one still on its way stale.
    // SCN_DWELLEND counts up as well.
    const quint64 dwell = ++m_dwell;
    if (!onTokenHintAsync) {
        const QString hint = tokenHintAt(charPos);
        if (hint.isEmpty())
            return;
        showHintText(viewport(), at, hint);
        Q_EMIT tokenHintShown(hint);
        return;
    }
    const Token t = tokenAt(charPos);
    if (t.length <= 0)
        return;
    // The clock can be replaced through tokenHintClock. Start and end are read from the same one,
    // and tokenHintPatience has to be in its unit.
    const std::function<qint64()> clock = tokenHintClock ? tokenHintClock : std::function<qint64()>(InsightClockMs);
    const qint64 started = clock();
    const quint64 revision = m_textRevision;
    const int patience = tokenHintPatience;
    // The answer may come after the editor is gone; the QPointer is null then and the callback
    // returns at once.
    QPointer<TSyntaxMemo> self(this);
    onTokenHintAsync(t, [self, dwell, revision, started, patience, clock, at](const QString &hint) {
        if (!self || hint.isEmpty())
            return;
        // The answer is shown if the pointer still rests, the text is unchanged and the wait was
        // within patience. With a patience of 300 and a start at 1000, an answer at 1300 still
        // appears and one at 1301 is dropped. An empty hint has left above without either signal.
        if (self->m_dwell != dwell || self->m_textRevision != revision || clock() - started > patience) {
            Q_EMIT self->tokenHintDropped();
            return;
        }
        showHintText(self->viewport(), at, hint);
        Q_EMIT self->tokenHintShown(hint);
    });
}

QString TSyntaxMemo::tokenHintAt(int charPos) const
{
    if (!onTokenHint)
        return QString();
    const Token t = tokenAt(charPos);
    if (t.length <= 0)
        return QString();
    return onTokenHint(t);
}

// Lists the places where PL/SQL routines start, found by looking at neighbouring tokens. It
// tokenizes the whole text anew on each call, independent of the styles on screen, and returns an
// empty list for other highlighters.
QList<TSyntaxMemo::SyntaxRange> TSyntaxMemo::syntaxRanges() const
{
    QList<SyntaxRange> out;
    if (!qobject_cast<TPlSqlLexer *>(lexer()))
        return out;
    const QByteArray utf8 = text().toUtf8();
    // The tokens hold byte offsets into utf8, so that array has to stay unchanged as long as
    // word() is used.
    const std::vector<syntax::PlSqlToken> tokens = syntax::tokenizePlSql(utf8);
    auto word = [&](size_t i) {
        return QString::fromUtf8(utf8.constData() + tokens[i].start, tokens[i].length);
    };
    // The last token cannot introduce a routine because no name follows it. Writing i + 1 on the
    // left also keeps an empty token list from wrapping around below zero.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].type != syntax::ttName)
            continue;
        const QString first = word(i).toLower();
        if (first != QLatin1String("function") && first != QLatin1String("procedure"))
            continue;
        // "DROP FUNCTION x" names a routine but declares none.
        if (i > 0 && tokens[i - 1].type == syntax::ttName && word(i - 1).compare(QLatin1String("drop"), Qt::CaseInsensitive) == 0)
            continue;
        // The name, possibly owner-qualified: the last part is the routine's name.
        size_t j = i + 1;
        QString name;
        // Each pass overwrites name, so for scott.pkg.calc it becomes scott, then pkg, then calc.
        // The j + 2 check makes sure that something follows the dot before stepping over it.
        while (j < tokens.size() && tokens[j].type == syntax::ttName) {
            name = word(j);
            if (j + 2 < tokens.size() && tokens[j + 1].type == syntax::ttSymbol && word(j + 1) == QLatin1String("."))
                j += 2;
            else
                break;
        }
        if (name.isEmpty())
            continue;
        // Decoding the text before the keyword turns the byte offset into a UTF-16 offset, as the
        // other methods use: an "é" ahead of it counts as 1 and not 2. The position is that of the
        // keyword, not of the routine's name.
        const int pos = QString::fromUtf8(utf8.constData(), tokens[i].start).size();
        out << SyntaxRange{QStringLiteral("function start"), first, name, pos};
    }
    return out;
}

// Gives length 0 where charPos touches no word. What counts as a word character is what
// setHighlighter passed to Scintilla for the language.
void TSyntaxMemo::wordRangeAt(int charPos, int &start, int &length) const
{
    const long pos = posFromChar(charPos);
    const long s = SendScintilla(SCI_WORDSTARTPOSITION, pos, long(true));
    const long e = SendScintilla(SCI_WORDENDPOSITION, pos, long(true));
    start = charFromPos(s);
    length = charFromPos(e) - start;
}

// ---- user ranges ------------------------------------------------------------------------------

void TSyntaxMemo::defineUserStyle(const QString &name, const QColor &background, bool bold)
{
    // A name that is known already keeps its indicator, so ranges drawn in that style take on the
    // new colour without being added again.
    int ind = userStyleIndicator(name);
    if (ind < 0) {
        ind = kFirstUserIndicator + int(m_userStyles.size());
        // Indicators 9 to 31 leave room for 23 names. A further one is ignored, and addUserRange
        // then answers -1 for it. Numbering by map size works because names are not removed from
        // m_userStyles.
        if (ind > kLastUserIndicator)
            return;
        m_userStyles.insert(name, ind);
    }
    // The indicator paints the background; the highlighter draws the text under it bold.
    const bool wasBold = m_boldIndicators.contains(ind);
    if (bold && !wasBold)
        m_boldIndicators << ind;
    else if (!bold && wasBold)
        m_boldIndicators.removeAll(ind);
    if (bold != wasBold) {
        // The lexer must have the new list before the ranges are styled again, or they would be
        // drawn with the old weight.
        pushMarkStyles();
        QList<int> ids;
        for (auto it = m_rangeStyles.begin(); it != m_rangeStyles.end(); ++it)
            if (it.value() == name)
                ids << it.key();
        for (int id : ids)
            restyleUserRange(id);
    }
    SendScintilla(SCI_INDICSETSTYLE, ind, long(INDIC_FULLBOX));
    SendScintilla(SCI_INDICSETFORE, ind, background);
    SendScintilla(SCI_INDICSETALPHA, ind, 255L);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, ind, 255L);
    SendScintilla(SCI_INDICSETUNDER, ind, long(true));
}

int TSyntaxMemo::userStyleIndicator(const QString &name) const
{
    return m_userStyles.value(name, -1);
}

// Marks start to end, in UTF-16 units, and returns the range's id, or -1 for an unknown style or
// an empty range. The offsets are not stored: Scintilla shifts the indicator as the text is
// edited, and userRangeBounds reads the place back.
int TSyntaxMemo::addUserRange(int start, int end, const QString &style, const QColor &lineBreak)
{
    const int ind = userStyleIndicator(style);
    if (ind < 0 || end <= start)
        return -1;
    const int id = m_nextRangeId++;
    const long s = posFromChar(start);
    const long e = posFromChar(end);
    SendScintilla(SCI_SETINDICATORCURRENT, ind);
    // The id becomes the indicator's value, by which the range is found again. It must not be 0,
    // which Scintilla uses for unmarked text. Indicator and value both have to be set before the
    // fill uses them.
    SendScintilla(SCI_SETINDICATORVALUE, id);
    SendScintilla(SCI_INDICATORFILLRANGE, s, e - s);
    m_rangeStyles.insert(id, style);
    if (lineBreak.isValid())
        m_rangeLineBreaks.insert(id, lineBreak);
    // The indicator paints just the background. Bold is a matter of text style, so the lexer has
    // to go over this stretch again.
    if (m_boldIndicators.contains(ind))
        restyle(s, e);
    return id;
}

QColor TSyntaxMemo::userRangeLineBreakColor(int id) const
{
    return m_rangeLineBreaks.value(id);
}

// Walks the runs of the style's indicator until one carries the id, and returns false for an
// unknown id or a range whose text is gone. If range 2 of the same style lies at 5 to 8 inside
// range 1 at 0 to 10, range 1 is reported as its first run, 0 to 5.
bool TSyntaxMemo::userRangeBounds(int id, int &start, int &end) const
{
    const int ind = userStyleIndicator(m_rangeStyles.value(id));
    if (ind < 0)
        return false;
    const long len = SendScintilla(SCI_GETLENGTH);
    long pos = 0;
    while (pos < len) {
        const long runEnd = SendScintilla(SCI_INDICATOREND, ind, pos);
        if (SendScintilla(SCI_INDICATORVALUEAT, ind, pos) == id) {
            start = charFromPos(pos);
            end = charFromPos(runEnd > pos ? runEnd : len);
            return true;
        }
        // A run end that does not advance would keep the loop on the same spot for ever.
        if (runEnd <= pos)
            break;
        pos = runEnd;
    }
    return false;
}

void TSyntaxMemo::setUserRangeStyle(int id, const QString &style, const QColor &lineBreak)
{
    int s = 0, e = 0;
    // The bounds have to be read before the style map changes, because userRangeBounds finds the
    // range through its old style's indicator.
    if (userStyleIndicator(style) < 0 || !userRangeBounds(id, s, e))
        return;
    // An invalid colour leaves the present one in place. paintEvent draws it outside Scintilla's
    // knowledge, so the repaint has to be asked for here.
    if (lineBreak.isValid() && m_rangeLineBreaks.value(id) != lineBreak) {
        m_rangeLineBreaks.insert(id, lineBreak);
        viewport()->update();
    }
    const QString old = m_rangeStyles.value(id);
    if (old == style)
        return;
    // The range moves from one indicator to another: it is cleared on the old one first, or both
    // backgrounds would remain. The id goes along as the value, so the caller's id stays valid.
    SendScintilla(SCI_SETINDICATORCURRENT, userStyleIndicator(old));
    SendScintilla(SCI_INDICATORCLEARRANGE, posFromChar(s), posFromChar(e) - posFromChar(s));
    m_rangeStyles.insert(id, style);
    SendScintilla(SCI_SETINDICATORCURRENT, userStyleIndicator(style));
    SendScintilla(SCI_SETINDICATORVALUE, id);
    SendScintilla(SCI_INDICATORFILLRANGE, posFromChar(s), posFromChar(e) - posFromChar(s));
    if (m_boldIndicators.contains(userStyleIndicator(old)) != m_boldIndicators.contains(userStyleIndicator(style)))
        restyle(posFromChar(s), posFromChar(e));
}

void TSyntaxMemo::restyleUserRange(int id)
{
    int s = 0, e = 0;
    if (userRangeBounds(id, s, e))
        restyle(posFromChar(s), posFromChar(e));
}

// Takes byte positions, unlike the range methods, which take UTF-16 offsets. It has the PL/SQL
// lexer style the stretch again so that bold follows the marks.
void TSyntaxMemo::restyle(long from, long to)
{
    auto *pl = qobject_cast<TPlSqlLexer *>(lexer());
    if (!pl)
        return; // other highlighters cannot draw a bold mark
    // Only text already styled: the rest takes the marks when it is first lexed.
    to = qMin(to, long(SendScintilla(SCI_GETENDSTYLED)));
    if (to > from)
        pl->styleText(int(from), int(to));
}

void TSyntaxMemo::pushMarkStyles()
{
    if (auto *pl = qobject_cast<TPlSqlLexer *>(lexer()))
        pl->setBoldIndicators(m_boldIndicators);
}

void TSyntaxMemo::deleteUserRange(int id)
{
    int s = 0, e = 0;
    // The mark is removed while m_rangeStyles still has the id, since that entry leads to the
    // indicator. The entries go afterwards even if the marked text no longer exists.
    if (userRangeBounds(id, s, e)) {
        const int ind = userStyleIndicator(m_rangeStyles.value(id));
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, posFromChar(s), posFromChar(e) - posFromChar(s));
        if (m_boldIndicators.contains(ind))
            restyle(posFromChar(s), posFromChar(e));
    }
    m_rangeStyles.remove(id);
    if (m_rangeLineBreaks.remove(id))
        viewport()->update();
}

// Removes all ranges but keeps the defined styles, so new ranges can be added straight away.
void TSyntaxMemo::clearUserRanges()
{
    const long len = SendScintilla(SCI_GETLENGTH);
    // The span of the bold marks, to draw it regular again once they are gone.
    long boldFrom = len, boldTo = 0;
    // The span has to be measured before the marks are cleared. It starts inverted, from len to 0,
    // so without bold marks nothing is restyled. Marks at 10 to 20 and 50 to 60 give one stretch
    // from 10 to 60.
    for (int ind : std::as_const(m_boldIndicators)) {
        for (long pos = 0; pos < len;) {
            const long runEnd = SendScintilla(SCI_INDICATOREND, ind, pos);
            if (SendScintilla(SCI_INDICATORVALUEAT, ind, pos) != 0) {
                boldFrom = qMin(boldFrom, pos);
                boldTo = qMax(boldTo, runEnd > pos ? runEnd : len);
            }
            if (runEnd <= pos)
                break;
            pos = runEnd;
        }
    }
    for (int ind : std::as_const(m_userStyles)) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0L, len);
    }
    m_rangeStyles.clear();
    m_rangeLineBreaks.clear();
    if (boldTo > boldFrom)
        restyle(boldFrom, boldTo);
}

// Returns -1 at the end of the text and where no range lies. Ranges of different styles may
// overlap; the first hit in the order of m_userStyles is returned.
int TSyntaxMemo::userRangeAt(int charPos) const
{
    const long pos = posFromChar(charPos);
    if (pos >= SendScintilla(SCI_GETLENGTH))
        return -1;
    for (int ind : std::as_const(m_userStyles)) {
        const long v = SendScintilla(SCI_INDICATORVALUEAT, ind, pos);
        if (v != 0 && m_rangeStyles.contains(int(v)))
            return int(v);
    }
    return -1;
}

QString TSyntaxMemo::userRangeStyle(int id) const
{
    return m_rangeStyles.value(id);
}

// Leaves out ranges whose text has been deleted. Ids are given out in rising order, so the sorted
// list is also the order in which the ranges were added.
QList<int> TSyntaxMemo::userRanges() const
{
    QList<int> ids;
    for (auto it = m_rangeStyles.begin(); it != m_rangeStyles.end(); ++it) {
        int s = 0, e = 0;
        if (userRangeBounds(it.key(), s, e))
            ids << it.key();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- bookmarks --------------------------------------------------------------------------------

int TSyntaxMemo::bookmarkLine(int n) const
{
    if (n < 0 || n > 9)
        return -1;
    // SCI_MARKERNEXT takes a bit mask, hence the shift, and answers -1 if no line has the marker.
    // Scintilla moves markers along with their lines, so the line is looked up each time and not
    // stored.
    return int(SendScintilla(SCI_MARKERNEXT, 0L, long(1u << (kFirstBookmarkMarker + n))));
}

void TSyntaxMemo::toggleBookmark(int n)
{
    if (n < 0 || n > 9)
        return;
    const int line = caretLine();
    const int old = bookmarkLine(n);
    if (old >= 0)
        markerDelete(old, kFirstBookmarkMarker + n);
    if (old != line) {
        markerAdd(line, kFirstBookmarkMarker + n);
        Q_EMIT bookmarkSet(n, line);
    }
    viewport()->update();
}

void TSyntaxMemo::gotoBookmark(int n)
{
    const int line = bookmarkLine(n);
    if (line < 0)
        return;
    setCursorPosition(line, 0);
    ensureLineVisible(line);
}

void TSyntaxMemo::clearBookmarks()
{
    for (int n = 0; n < 10; ++n)
        markerDeleteAll(kFirstBookmarkMarker + n);
    viewport()->update();
}

// ---- search -----------------------------------------------------------------------------------

bool TSyntaxMemo::findInRange(const QString &text, const TSearchOptions &opts, long from, long to,
                              long &foundStart, long &foundEnd) const
{
    if (text.isEmpty())
        return false;
    long flags = 0;
    if (opts.caseSensitive)
        flags |= SCFIND_MATCHCASE;
    if (opts.wholeWord)
        flags |= SCFIND_WHOLEWORD;
    if (opts.regex)
        flags |= SCFIND_REGEXP | SCFIND_CXX11REGEX;
    auto *self = const_cast<TSyntaxMemo *>(this);
    // The search sets Scintilla's flags and target, hence the cast in a const method. The target
    // stays on the match afterwards, and replaceAll relies on that for its replacement.
    self->SendScintilla(SCI_SETSEARCHFLAGS, flags);
    // A from greater than to makes Scintilla search backward; find() uses this for its backward
    // option.
    self->SendScintilla(SCI_SETTARGETRANGE, from, to);
    const QByteArray needle = text.toUtf8();
    const long at = self->SendScintilla(SCI_SEARCHINTARGET, long(needle.size()), needle.constData());
    if (at < 0)
        return false;
    // The end is read back from the target because a regular expression can match more or fewer
    // bytes than the pattern has.
    foundStart = SendScintilla(SCI_GETTARGETSTART);
    foundEnd = SendScintilla(SCI_GETTARGETEND);
    return true;
}

bool TSyntaxMemo::find(const QString &text, const TSearchOptions &opts)
{
    const long len = SendScintilla(SCI_GETLENGTH);
    long lo = 0, hi = len;
    if (opts.selectionOnly) {
        lo = SendScintilla(SCI_GETSELECTIONSTART);
        hi = SendScintilla(SCI_GETSELECTIONEND);
    }
    long s = 0, e = 0;
    bool ok;
    if (!opts.backward) {
        // Starting behind the current selection lets a repeated call go on to the next match. With
        // a match selected at 4 to 6, a forward search starts at 6 and a backward one runs from 4
        // down to 0. Nothing wraps around, and selectionOnly searches the whole selection
        // regardless of the caret.
        const long from = (opts.fromCaret && !opts.selectionOnly) ? SendScintilla(SCI_GETSELECTIONEND) : lo;
        ok = findInRange(text, opts, from, hi, s, e);
    } else {
        const long from = (opts.fromCaret && !opts.selectionOnly) ? SendScintilla(SCI_GETSELECTIONSTART) : hi;
        ok = findInRange(text, opts, from, lo, s, e);
    }
    if (!ok)
        return false;
    SendScintilla(SCI_SETSEL, s, e);
    SendScintilla(SCI_SCROLLCARET);
    return true;
}

// Replaces all matches as one undo step and returns their number. The search goes on behind each
// replacement, so a replacement that contains the search text is not matched again.
int TSyntaxMemo::replaceAll(const QString &text, const QString &with, const TSearchOptions &opts)
{
    long lo = 0, hi = SendScintilla(SCI_GETLENGTH);
    if (opts.selectionOnly) {
        lo = SendScintilla(SCI_GETSELECTIONSTART);
        hi = SendScintilla(SCI_GETSELECTIONEND);
    }
    const QByteArray rep = with.toUtf8();
    int count = 0;
    long s = 0, e = 0;
    beginUndoAction();
    while (lo <= hi && findInRange(text, opts, lo, hi, s, e)) {
        const long replaced = SendScintilla(opts.regex ? SCI_REPLACETARGETRE : SCI_REPLACETARGET,
                                            long(rep.size()), rep.constData());
        // Keeps the end of the range in step with the changed length. Replacing "a" by "bbb" in "a
        // a" moves hi from 3 to 5 and lo to 3; the second match at 4 to 5 brings both to 7, the
        // new length. With a regular expression, replaced is the length after group references are
        // filled in.
        hi += replaced - (e - s);
        lo = s + replaced;
        if (e == s) // an empty match: step over one character
            lo = SendScintilla(SCI_POSITIONAFTER, lo);
        ++count;
        // SCI_POSITIONAFTER does not move beyond the document's end, so an empty match there would
        // otherwise be found again without end.
        if (e == s && lo >= hi)
            break;
    }
    endUndoAction();
    return count;
}

int TSyntaxMemo::markAll(const QString &text, const TSearchOptions &opts)
{
    clearSearchMarks();
    long lo = 0;
    const long hi = SendScintilla(SCI_GETLENGTH);
    long s = 0, e = 0;
    int count = 0;
    SendScintilla(SCI_SETINDICATORCURRENT, kSearchIndicator);
    while (lo < hi && findInRange(text, opts, lo, hi, s, e)) {
        SendScintilla(SCI_SETINDICATORCURRENT, kSearchIndicator);
        // An empty match still gets one byte of mark, and the search moves on by one byte, so the
        // loop always advances.
        SendScintilla(SCI_INDICATORFILLRANGE, s, qMax(1L, e - s));
        ++count;
        lo = e > s ? e : s + 1;
    }
    return count;
}

void TSyntaxMemo::clearSearchMarks()
{
    SendScintilla(SCI_SETINDICATORCURRENT, kSearchIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
}

// Counts runs of the mark, not matches. Searching "a" in "aa" makes markAll return 2, but the two
// marks touch and form one run, so this returns 1.
int TSyntaxMemo::searchMarkCount() const
{
    const long len = SendScintilla(SCI_GETLENGTH);
    int n = 0;
    long pos = 0;
    while (pos < len) {
        const long end = SendScintilla(SCI_INDICATOREND, kSearchIndicator, pos);
        if (SendScintilla(SCI_INDICATORVALUEAT, kSearchIndicator, pos))
            ++n;
        if (end <= pos)
            break;
        pos = end;
    }
    return n;
}

void TSyntaxMemo::setKeepSearchMarks(bool on)
{
    m_keepSearchMarks = on;
    if (!on)
        clearSearchMarks();
}

// ---- gutter -----------------------------------------------------------------------------------

QString TSyntaxMemo::gutterLabel(int lineNumber1, bool caretLine, bool collapsedStart)
{
    if (lineNumber1 % 5 == 0 || caretLine || collapsedStart)
        return QString::number(lineNumber1);
    return QStringLiteral(".");
}

QString TSyntaxMemo::gutterText(int line) const
{
    const long level = SendScintilla(SCI_GETFOLDLEVEL, long(line));
    const bool collapsed = (level & SC_FOLDLEVELHEADERFLAG) && !SendScintilla(SCI_GETFOLDEXPANDED, long(line));
    return gutterLabel(line + 1, line == caretLine(), collapsed);
}

// Writes the labels of the lines in view. It runs again on each SCN_UPDATEUI, so lines scrolled
// into view get theirs then.
void TSyntaxMemo::refreshGutter()
{
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long first = topLine();
    const long count = qMax(1L, SendScintilla(SCI_LINESONSCREEN)) + 1;
    for (long l = first, shown = 0; l < lines && shown < count; ++shown) {
        const QByteArray label = gutterText(int(l)).toLatin1();
        SendScintilla(SCI_MARGINSETTEXT, l, label.constData());
        l = SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_VISIBLEFROMDOCLINE, l) + 1);
        if (l <= first)
            break;
    }
}

// ---- commands ---------------------------------------------------------------------------------

void TSyntaxMemo::executeCommand(int command)
{
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0)
        lineFrom = lineTo = caretLine();
    else if (lineTo > lineFrom && indexTo == 0)
        --lineTo; // a selection that ends at a line start leaves that line alone
    switch (command) {
    case 337: SendScintilla(SCI_LINEDELETE); break;
    case 350:
    case 351:
        // Grouped so that a single undo takes back the whole block; it then also counts as one
        // step in onModified.
        beginUndoAction();
        for (int l = lineFrom; l <= lineTo; ++l)
            command == 350 ? indent(l) : unindent(l);
        endUndoAction();
        break;
    case 560: commentLines(true); break;
    case 561: commentLines(false); break;
    default: break;
    }
}

// Adds or removes the language's line comment marker on the selected lines, or on the caret's
// line, as one undo step.
void TSyntaxMemo::commentLines(bool comment)
{
    if (m_lineComment.isEmpty())
        return;
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0)
        lineFrom = lineTo = caretLine();
    else if (lineTo > lineFrom && indexTo == 0)
        --lineTo;
    const QByteArray marker = m_lineComment.toUtf8();
    beginUndoAction();
    for (int l = lineFrom; l <= lineTo; ++l) {
        // Asked anew for each line, because changes to the lines above have already shifted the
        // positions.
        const long start = SendScintilla(SCI_POSITIONFROMLINE, long(l));
        if (comment) {
            // The marker goes in front of the indentation, while removal looks for it behind
            // leading blanks. So both "--  x" and "  --x" can be uncommented, and "  x" survives a
            // round trip.
            SendScintilla(SCI_INSERTTEXT, start, marker.constData());
            continue;
        }
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, long(l));
        long p = start;
        while (p < end && (SendScintilla(SCI_GETCHARAT, p) == ' ' || SendScintilla(SCI_GETCHARAT, p) == '\t'))
            ++p;
        // A line with fewer bytes left than the marker has cannot contain it, and reading on would
        // run into the next line.
        if (end - p < marker.size())
            continue;
        const char *at = reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, p, long(marker.size())));
        // Takes away one marker per call: "----x" becomes "--x".
        if (at && QByteArray(at, marker.size()) == marker)
            SendScintilla(SCI_DELETERANGE, p, long(marker.size()));
    }
    endUndoAction();
}

void TSyntaxMemo::setAutoReplace(TSyntAutoReplace *list)
{
    m_autoReplace = list;
}

void TSyntaxMemo::onCharAdded(int ch)
{
    // A replacement is triggered by an ASCII character that ends a word, such as a blank or a
    // bracket. Letters, digits, "_" and anything from 0x80 up may still belong to the word. A null
    // list switches the feature off.
    if (!m_autoReplace || ch < 0 || (ch < 0x80 && isWordByte(char(ch))) || ch >= 0x80)
        return;
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The character just typed stands between the word and the caret, so the word ends one
    // character before it. After two blanks in a row the word is empty and nothing happens.
    const long wordEnd = SendScintilla(SCI_POSITIONBEFORE, caret);
    const long wordStart = SendScintilla(SCI_WORDSTARTPOSITION, wordEnd, long(true));
    if (wordStart >= wordEnd)
        return;
    const char *p = reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, wordStart, wordEnd - wordStart));
    if (!p)
        return;
    const QString word = QString::fromUtf8(p, wordEnd - wordStart);
    const std::optional<QString> rep = m_autoReplace->replacementFor(word);
    if (!rep)
        return;
    const QByteArray bytes = rep->toUtf8();
    SendScintilla(SCI_SETTARGETRANGE, wordStart, wordEnd);
    SendScintilla(SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    // Puts the caret back behind the typed character. With "teh " turned into "the " the sum is 0
    // + 3 + 1 = 4; a replacement of 7 bytes would give 8.
    SendScintilla(SCI_GOTOPOS, wordStart + long(bytes.size()) + (caret - wordEnd));
}

// ---- events -----------------------------------------------------------------------------------

void TSyntaxMemo::focusInEvent(QFocusEvent *e)
{
    SendScintilla(SCI_HIDESELECTION, long(false));
    QsciScintilla::focusInEvent(e);
    Q_EMIT focusEntered();
}

void TSyntaxMemo::mouseMoveEvent(QMouseEvent *e)
{
    QsciScintilla::mouseMoveEvent(e);
    Q_EMIT mouseMoved();
}

void TSyntaxMemo::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base class handles the double click first, so listeners of doubleClickedAt find its
    // selection in place. A click away from any text gives a negative position and no signal.
    QsciScintilla::mouseDoubleClickEvent(e);
    const QPoint p = e->position().toPoint();
    const long pos = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, long(p.x()), long(p.y()));
    if (pos >= 0)
        Q_EMIT doubleClickedAt(charFromPos(pos));
}
