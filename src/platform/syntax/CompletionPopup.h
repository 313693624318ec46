// The completion pop-ups that code insight fills: a list of items under the caret whose
// chosen item replaces the word being typed, and a parameter hint.
#pragma once
#include <optional>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QListWidget;
class TSyntaxMemo;

// One style of the display lines: "\sN\" in a line switches to style N of the pop-up's list.
struct TCompletionStyle
{
    QString name;
    QFont font;
    QColor color;
};

// A piece of a display line drawn in one style and column. Style -1 is the list's own font.
struct TDisplaySegment
{
    int column = 0;
    int style = -1;
    QString text;
    friend bool operator==(const TDisplaySegment &, const TDisplaySegment &) = default;
};

// Splits a display line at its marks: "\sN\" switches to style N, "\t\" moves to the next column.
// A backslash that starts no mark is text.
QList<TDisplaySegment> ParseDisplayLine(const QString &ALine);
// The line's text without marks, its columns separated by a tab.
QString DisplayLineText(const QString &ALine);

// What a lookup for the editor found out before it started: an answer that comes after the text
// changed, after the caret moved, or later than the patience allows is too late and is dropped
// (the user has typed on).
class TInsightRequest
{
public:
    TInsightRequest() = default;
    TInsightRequest(TSyntaxMemo *editor, int patienceMs, const std::function<qint64()> &clock);
    // The user typed on or moved the caret since the request, or the patience ran out.
    bool Late() const;
    // The user typed on or moved the caret since the request.
    bool Moved() const;

private:
    QPointer<TSyntaxMemo> m_editor;
    quint64 m_revision = 0;
    long m_caret = -1;
    qint64 m_started = 0;
    int m_patience = 0;
    std::function<qint64()> m_clock;
};

// Milliseconds of a steady clock: the default clock of the lookups' patience.
qint64 InsightClockMs();

class TAutoCompletePopup : public QWidget
{
    Q_OBJECT
public:
    explicit TAutoCompletePopup(QWidget *parent = nullptr);

    // Binds the pop-up to an editor: the start expression is watched on its typed characters.
    void setEditor(TSyntaxMemo *editor);
    TSyntaxMemo *editor() const { return m_editor; }

    // Called before the list is shown; fills it through setItems and returns false to cancel.
    std::function<bool(TAutoCompletePopup &)> onFill;
    // Used instead of onFill when set: starts a lookup that hands its list to answer() with the
    // request, maybe before it returns; false when no list will come.
    std::function<bool(TAutoCompletePopup &, const TInsightRequest &)> onFillAsync;
    // Called with the item about to be written; may change it.
    std::function<void(QString &item)> onBeforeComplete;

    // display: what the list shows (with style marks); insert: what a choice writes (the
    // display's text when empty).
    void setItems(const QStringList &display, const QStringList &insert = QStringList());
    QStringList displayItems() const { return m_display; }
    QStringList insertItems() const { return m_insert; }
    // The typed prefix the list filters by (the word before the caret).
    QString prefix() const;
    // The display lines the list shows now, in order.
    QStringList visibleItems() const;
    int currentRow() const;

    // The styles of the display lines, by number.
    void setStyles(const QList<TCompletionStyle> &styles);
    const QList<TCompletionStyle> &styles() const { return m_styles; }
    void setItemHeight(int pixels);
    int itemHeight() const { return m_itemHeight; }
    void setMinimumListWidth(int pixels) { m_minWidth = pixels; }
    // The list font (style -1).
    void setListFont(const QFont &f);

    // Typing a character that completes a match of the expression at the caret's end of the text
    // opens the list after the delay, unless the user moved on to other text meanwhile.
    void setStartExpression(const QString &pattern, int delayMs);
    bool autoPending() const { return m_autoTimer.isActive(); }

    // Fills (onFill) and shows the list at the caret; false when there is nothing to show or
    // the list came too late (answerDropped). With onFillAsync: true when a list is on its way.
    bool execute();
    // The list a lookup of onFillAsync brought: shown unless the user typed on or moved the caret
    // since its request (answerDropped) or it is empty. A list slower than the patience is still
    // shown; answerLate says meanwhile that it is on its way.
    bool answer(const TInsightRequest &request, const QStringList &display, const QStringList &insert);
    // The lookup of the last execute ended without a list.
    void abandon();
    // The request of the last execute.
    TInsightRequest request() const { return m_request; }
    // How long a fill may take before answerLate says that the list is still coming (a
    // synchronous fill's answer is dropped after it), in milliseconds.
    int patience() const { return m_patience; }
    void setPatience(int ms) { m_patience = ms; }
    std::function<qint64()> clock = InsightClockMs;
    // Writes the item in place of the typed prefix and closes.
    void choose(int visibleRow);
    void setMaximumListHeight(int pixels) { m_maxHeight = pixels; }
    // The size the list takes for its present items: the widest columns (at least the minimum
    // width) and the rows' height (at most the maximum height).
    QSize contentSize() const;

Q_SIGNALS:
    void chosen(const QString &text);
    // A fill answered after the user typed on, moved the caret or the patience ran out.
    void answerDropped();
    // A lookup of onFillAsync has taken longer than the patience; its list comes when it is done.
    void answerLate();
    // The list of a lookup that was late came (shown or dropped).
    void lateAnswered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter();
    bool showAtCaret();
    void onEditorChar(int ch);
    void onAutoTimer();
    QString insertText(int i) const;
    const TCompletionStyle *styleOf(int n) const;
    int columnStart(int column) const; // x of a column from the text's left edge
    QPointer<TSyntaxMemo> m_editor;
    QMetaObject::Connection m_charConnection;
    QListWidget *list() const;
    mutable QListWidget *m_list = nullptr;
    std::optional<QFont> m_listFont;
    QStringList m_display;
    QStringList m_insert;
    QList<int> m_rows; // visible row -> item index
    QList<TCompletionStyle> m_styles;
    QList<int> m_columnWidths;
    int m_itemHeight = 16;
    int m_minWidth = 200;
    int m_maxHeight = 155;
    int m_patience = 1000;
    TInsightRequest m_request;
    QTimer m_lateTimer;
    bool m_waiting = false; // an onFillAsync lookup has not answered yet
    bool m_saidLate = false;
    QRegularExpression m_startExpression;
    QTimer m_autoTimer;
    long m_autoPos = -1; // byte position behind the typed start character
    friend class TCompletionDelegate;
};

class TParamCompletion : public QObject
{
    Q_OBJECT
public:
    explicit TParamCompletion(QObject *parent = nullptr);
    void setEditor(TSyntaxMemo *editor) { m_editor = editor; }
    TSyntaxMemo *editor() const { return m_editor; }

    // Called before the hint is shown; returns the hint text (empty: nothing shown).
    std::function<QString(TParamCompletion &)> onFill;

    // Shows the hint; false when there is none or it came too late (answerDropped).
    bool execute();
    void close();
    bool isShown() const;
    int patience() const { return m_patience; }
    void setPatience(int ms) { m_patience = ms; }
    std::function<qint64()> clock = InsightClockMs;

Q_SIGNALS:
    void answerDropped();

private:
    QPointer<TSyntaxMemo> m_editor;
    int m_patience = 1000;
};
