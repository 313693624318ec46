// The syntax editor control: QScintilla with character positions, text codings and line-end
// formats, user ranges (execution marks) that move with edits, bookmarks 0-9, search marks,
// the gutter's line-number rule and auto-replace.
#pragma once
#include "platform/syntax/SyntaxText.h"

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QList>
#include <functional>
#include <QPointer>

class TSyntAutoReplace;
class TSyntaxManager;

// Search options of find, replace and mark-all.
struct TSearchOptions
{
    bool caseSensitive = false;
    bool wholeWord = false;
    bool regex = false;
    bool backward = false;
    bool selectionOnly = false; // else the entire text
    bool fromCaret = true;      // else from the start (or end, backward)
};

class TSyntaxMemo : public QsciScintilla
{
    Q_OBJECT
public:
    explicit TSyntaxMemo(QWidget *parent = nullptr);
    ~TSyntaxMemo() override;

    // Unbinds the keys the editor frame owns (Ctrl+D, Ctrl+Y, Ctrl+L) from the control's commands,
    // as every new editor control has them.
    static void ReleaseFrameKeys(QsciScintilla &editor);

    // Fonts sized in pixels are handed on in points (see ScintillaFont).
    void setFont(const QFont &f);
    void setMarginsFont(const QFont &f) override;

    // Positions in characters (UTF-16 code units, as QString counts), from 0.
    int charCount() const;
    int charFromPos(long bytePos) const;
    long posFromChar(int charPos) const;
    int selStart() const;
    int selLength() const;
    void setSel(int start, int length);
    QString textRange(int start, int length) const;
    int caretLine() const;
    int caretColumn() const;

    // Text coding and line-end format (SyntaxText.h numbers).
    int textCoding() const { return m_coding; }
    void setTextCoding(int coding);
    int textFormat() const { return m_format; }
    // Sets the format for new lines and converts the existing line ends (not for 0).
    void setTextFormat(int format);
    bool writeBom() const { return m_writeBom; }
    void setWriteBom(bool on) { m_writeBom = on; }

    // Loads a file, detecting coding and line ends. Throws std::runtime_error (and keeps the
    // text) when the file cannot be read.
    void loadFromFile(const QString &path);
    // Writes the text in the coding and format, atomically. Throws std::runtime_error.
    // lost (optional) gets the characters the coding could not hold.
    void saveToFile(const QString &path, int *lost = nullptr) const;
    // The bytes saveToFile would write.
    QByteArray encodedText(int *lost = nullptr) const;
    // Replaces the whole text without an undo step and marks it unmodified.
    void setTextFast(const QString &text);
    void setText(const QString &text) override;

    // Undo keeps the last undoLimit steps within reach (0: nothing can be undone). Undo by key,
    // menu or call stops there.
    int undoLimit() const { return m_undoLimit; }
    void setUndoLimit(int limit);
    int undoStepsAvailable() const;
    // Counts every change of the text; a lookup compares it to see whether the user typed on.
    quint64 textRevision() const { return m_textRevision; }
    void undo() override;

    // Foldable ranges at this nesting level and deeper (1: the outermost) start collapsed when a
    // text is loaded; 0 collapses nothing.
    int collapseLevel() const { return m_collapseLevel; }
    void setCollapseLevel(int level);
    // Collapses as collapseLevel says, over the whole text as it is highlighted now.
    void applyCollapseLevel();

    // Highlighter by index of the library (-1: plain text).
    void setHighlighter(const TSyntaxManager &library, int index);
    // The text background: the editor's own colour (the shared options' "Color"), and one that
    // overrides it while set (an invalid colour ends the override). Under a highlighter the
    // widget's paper is not drawn, so the highlighter's styles take the colour as well.
    void setBaseBackground(const QColor &color);
    void setBackgroundOverride(const QColor &color);
    QColor background() const;
    int highlighterIndex() const { return m_highlighterIndex; }
    QString lineCommentMarker() const;

    // Token at a character position: its type (PlSqlLexer.h TokenType), range and the name of the
    // highlighter rule that styled it ("Any name", "SQL Functions", "Default Oracle Packages",
    // "Public Package Procedure", ...; empty without the PL/SQL highlighter).
    struct Token
    {
        int type = 0;
        int start = 0;
        int length = 0;
        QString text;
        QString rule;
    };
    Token tokenAt(int charPos) const;

    // Named ranges of the text found by the highlighter's block rules; "function start" is the
    // start of a declared routine: firstToken "function" or "procedure", name the routine's name.
    struct SyntaxRange
    {
        QString rule;
        QString firstToken;
        QString name;
        int start = 0;
    };
    QList<SyntaxRange> syntaxRanges() const;

    // The hint for the token under the resting mouse (empty: none). Shown as plain text.
    std::function<QString(const Token &)> onTokenHint;
    // The hint for a character position as the resting mouse would ask for it.
    QString tokenHintAt(int charPos) const;
    // Used instead of onTokenHint by the resting mouse when set: starts a lookup that calls reply
    // with the hint later. A reply after the mouse moved on, the text changed or the patience ran
    // out is dropped (tokenHintDropped).
    std::function<void(const Token &, std::function<void(const QString &)> reply)> onTokenHintAsync;
    int tokenHintPatience = 1000;
    std::function<qint64()> tokenHintClock;
    // What the resting mouse does at a character position (local point of the viewport).
    void requestTokenHint(int charPos, const QPoint &at);
    // The word that contains or touches the position.
    void wordRangeAt(int charPos, int &start, int &length) const;

    // User ranges drawn with a named user style ("ExecOK", "ExecErr", ...).
    void defineUserStyle(const QString &name, const QColor &background, bool bold = false);
    // A valid line-break colour paints the line ends inside the range (the end-of-line cell).
    int addUserRange(int start, int end, const QString &style, const QColor &lineBreak = QColor());
    // An invalid line-break colour keeps the range's own.
    void setUserRangeStyle(int id, const QString &style, const QColor &lineBreak = QColor());
    QColor userRangeLineBreakColor(int id) const;
    void deleteUserRange(int id);
    void clearUserRanges();
    int userRangeAt(int charPos) const; // -1 when none covers it
    bool userRangeBounds(int id, int &start, int &end) const;
    QString userRangeStyle(int id) const;
    QList<int> userRanges() const;

    // Bookmarks 0-9.
    void toggleBookmark(int n);
    void gotoBookmark(int n);
    void clearBookmarks();
    int bookmarkLine(int n) const; // -1 when not set

    // Find, replace and mark-all. find selects the next match; replaceAll returns the count.
    bool find(const QString &text, const TSearchOptions &opts);
    int replaceAll(const QString &text, const QString &with, const TSearchOptions &opts);
    int markAll(const QString &text, const TSearchOptions &opts);
    void clearSearchMarks();
    int searchMarkCount() const;
    bool keepSearchMarks() const { return m_keepSearchMarks; }
    void setKeepSearchMarks(bool on);

    // Gutter: a line's label ("." unless a multiple of 5, the caret line or a collapsed start).
    static QString gutterLabel(int lineNumber1, bool caretLine, bool collapsedStart);
    QString gutterText(int line) const;
    void refreshGutter();

    void setAutoReplace(TSyntAutoReplace *list);
    // Line and selection commands by number: 337 delete line, 350 indent, 351 unindent,
    // 560 comment lines, 561 uncomment lines.
    void executeCommand(int command);

    // Scrolling: first visible line and the number of lines the view shows.
    int topLine() const;
    void setTopLine(int line);
    int visibleLineCount() const;

Q_SIGNALS:
    void bookmarkSet(int n, int line);
    void focusEntered();
    void mouseMoved();
    void doubleClickedAt(int charPos);
    // A character was typed (after auto-replace ran).
    void charAdded(int ch);
    // The resting mouse's hint was shown, or came too late and was dropped.
    void tokenHintShown(const QString &hint);
    void tokenHintDropped();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void onCharAdded(int ch);
    void commentLines(bool comment);
    int userStyleIndicator(const QString &name) const;
    // Draws a byte range again, so that bold marks appear or go.
    void restyle(long from, long to);
    void restyleUserRange(int id);
    void pushMarkStyles();
    bool findInRange(const QString &text, const TSearchOptions &opts, long from, long to,
                     long &foundStart, long &foundEnd) const;

    int m_coding = syntax::tcAnsi;
    int m_format = syntax::tfDefault;
    bool m_writeBom = true;
    int m_highlighterIndex = -1;
    bool m_keepSearchMarks = false;
    int m_nextRangeId = 1;
    QHash<QString, int> m_userStyles; // style name -> indicator
    QHash<int, QString> m_rangeStyles; // range id -> style
    QHash<int, QColor> m_rangeLineBreaks; // range id -> line-break colour
    QList<int> m_boldIndicators;       // the indicators of bold user styles
    QPointer<TSyntAutoReplace> m_autoReplace;
    QString m_lineComment;
    QColor m_baseBackground;
    QColor m_backgroundOverride;
    QColor m_appliedBackground; // what the highlighter's default-paper styles were given
    void applyBackground();
    void onModified(int type);
    void setUtf8Fast(const char *utf8);
    void textReplaced();
    int m_undoLimit = 1000;
    // Scintilla's per-line UTF-16 index, made at the first position conversion: keeping it up to
    // date while a large file is set doubles the time of opening it.
    void ensureCharIndex() const;
    mutable bool m_charIndex = false;
    int m_undoSteps = 0;    // steps undo may still take back
    quint64 m_textRevision = 0;
    quint64 m_dwell = 0; // counts the rests of the mouse and their ends
    int m_collapseLevel = 0;
    bool m_collapsePending = false; // a text came in and is not collapsed yet
};
