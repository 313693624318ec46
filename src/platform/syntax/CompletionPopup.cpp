/*
 * Shows a filtered completion list under the caret of an editor and writes the chosen item over
 * the word being typed. Items arrive through setItems, either from a fill that runs inside execute
 * or from a lookup that calls answer later; refilter then picks the rows and measures the columns
 * that painting and sizing rely on. A TInsightRequest taken before the lookup tells whether the
 * user has moved on by the time it answers. While the list has the focus, its event filter sends
 * typing back to the editor and filters again. The parameter hint follows the synchronous path,
 * but shows a call tip.
 */
#include "platform/syntax/CompletionPopup.h"

#include "platform/syntax/SyntaxMemo.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using SB = QsciScintillaBase;

namespace {

constexpr int kColumnGap = 8;
constexpr int kTextMargin = 3;

// The text of an item without the double quotes a quoted name starts with, for matching.
QString matchText(const QString &item)
{
    return item.startsWith(u'"') ? item.mid(1) : item;
}

} // namespace

// A segment ends at each mark, while column and style carry on until changed. For example
// "\s1\abc\t\def" gives "abc" in column 0 and "def" in column 1, both in style 1.
QList<TDisplaySegment> ParseDisplayLine(const QString &ALine)
{
    QList<TDisplaySegment> out;
    TDisplaySegment cur;
    auto flush = [&] {
        if (!cur.text.isEmpty())
            out << cur;
        cur.text.clear();
    };
    for (qsizetype i = 0; i < ALine.size(); ++i) {
        const QChar c = ALine[i];
        // The shortest mark has three characters, so a backslash with fewer than two characters
        // behind it is plain text.
        if (c == u'\\' && i + 2 < ALine.size()) {
            if (ALine[i + 1] == u't' && ALine[i + 2] == u'\\') {
                flush();
                ++cur.column;
                i += 2;
                continue;
            }
            if (ALine[i + 1] == u's') {
                qsizetype j = i + 2;
                while (j < ALine.size() && ALine[j].isDigit())
                    ++j;
                // At least one digit and the closing backslash are required; otherwise the
                // backslash falls through and is kept as text.
                if (j > i + 2 && j < ALine.size() && ALine[j] == u'\\') {
                    flush();
                    cur.style = ALine.mid(i + 2, j - i - 2).toInt();
                    i = j;
                    continue;
                }
            }
        }
        cur.text += c;
    }
    flush();
    return out;
}

QString DisplayLineText(const QString &ALine)
{
    QString out;
    int column = 0;
    for (const TDisplaySegment &s : ParseDisplayLine(ALine)) {
        // One tab is written for each column passed, so an empty column in between still gets its
        // tab.
        for (; column < s.column; ++column)
            out += u'\t';
        out += s.text;
    }
    return out;
}

// Draws the display lines in their styles and columns.
class TCompletionDelegate : public QStyledItemDelegate
{
public:
    explicit TCompletionDelegate(TAutoCompletePopup *popup) : QStyledItemDelegate(popup), m_popup(popup) {}

    // The row height has to be m_itemHeight, because contentSize multiplies the same value by the
    // number of rows.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        Q_UNUSED(index);
        return QSize(option.rect.width(), m_popup->m_itemHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        // The marked line is kept in the user role; the item's own text has the marks already
        // removed.
        const QString line = index.data(Qt::UserRole).toString();
        int x = option.rect.left() + kTextMargin;
        int column = 0;
        for (const TDisplaySegment &s : ParseDisplayLine(line)) {
            // A new column starts at an offset shared by all rows, which lines the columns up.
            // Segments within one column follow each other by their text width instead.
            while (column < s.column) {
                x = option.rect.left() + kTextMargin + m_popup->columnStart(++column);
            }
            const TCompletionStyle *st = m_popup->styleOf(s.style);
            const QFont f = st ? st->font : m_popup->list()->font();
            painter->setFont(f);
            QColor color = st && st->color.isValid() ? st->color : option.palette.text().color();
            if (selected)
                color = option.palette.highlightedText().color();
            painter->setPen(color);
            const QFontMetrics fm(f);
            const QRect r(x, option.rect.top(), option.rect.right() - x, option.rect.height());
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.text);
            x += fm.horizontalAdvance(s.text);
        }
        painter->restore();
    }

private:
    TAutoCompletePopup *m_popup;
};

TAutoCompletePopup::TAutoCompletePopup(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(355, 155);
    m_autoTimer.setSingleShot(true);
    connect(&m_autoTimer, &QTimer::timeout, this, &TAutoCompletePopup::onAutoTimer);
    m_lateTimer.setSingleShot(true);
    connect(&m_lateTimer, &QTimer::timeout, this, [this] {
        // The notice is pointless once the lookup has ended or its answer would be dropped because
        // the user moved on.
        if (!m_waiting || m_request.Moved())
            return;
        m_saidLate = true;
        Q_EMIT answerLate();
    });
}

// The list is made with the first items: the program makes its pop-ups at start, and most
// sessions never open one.
QListWidget *TAutoCompletePopup::list() const
{
    if (m_list)
        return m_list;
    // Const methods such as contentSize may be the first to need the list, so it is made behind a
    // const interface; the pop-up owns it as its parent.
    auto *self = const_cast<TAutoCompletePopup *>(this);
    m_list = new QListWidget(self);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new TCompletionDelegate(self));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is sized to its rows, below the scroll area's usual minimum too.
    m_list->setMinimumSize(1, 1);
    // A font set before the list existed was only remembered, and is applied here.
    if (m_listFont)
        m_list->setFont(*m_listFont);
    self->layout()->addWidget(m_list);
    m_list->installEventFilter(self);
    connect(m_list, &QListWidget::itemActivated, self, [self](QListWidgetItem *item) {
        self->choose(self->m_list->row(item));
    });
    return m_list;
}

void TAutoCompletePopup::setEditor(TSyntaxMemo *editor)
{
    if (m_editor == editor)
        return;
    // The old editor's typing must no longer open the list, and a pending delay must not fire with
    // a position that belongs to the old text.
    disconnect(m_charConnection);
    m_autoTimer.stop();
    m_editor = editor;
    if (editor)
        m_charConnection = connect(editor, &TSyntaxMemo::charAdded, this, &TAutoCompletePopup::onEditorChar);
}

void TAutoCompletePopup::setStyles(const QList<TCompletionStyle> &styles)
{
    m_styles = styles;
    refilter();
}

void TAutoCompletePopup::setItemHeight(int pixels)
{
    m_itemHeight = qMax(1, pixels);
}

void TAutoCompletePopup::setListFont(const QFont &f)
{
    m_listFont = f;
    if (m_list)
        m_list->setFont(f);
}

void TAutoCompletePopup::setStartExpression(const QString &pattern, int delayMs)
{
    // The group keeps the end anchor valid for the whole pattern: with "a|b" both alternatives
    // must end at the caret. An empty pattern turns automatic opening off, as onEditorChar checks
    // for it.
    m_startExpression = pattern.isEmpty() ? QRegularExpression()
                                          : QRegularExpression(QStringLiteral("(?:%1)$").arg(pattern));
    m_autoTimer.setInterval(delayMs);
}

void TAutoCompletePopup::setItems(const QStringList &display, const QStringList &insert)
{
    m_display = display;
    m_insert = insert;
    refilter();
}

QString TAutoCompletePopup::insertText(int i) const
{
    // The insert list may be shorter than the display list or hold empty entries; both cases fall
    // back to the display text without marks.
    return i < m_insert.size() && !m_insert[i].isEmpty() ? m_insert[i] : DisplayLineText(m_display[i]);
}

QString TAutoCompletePopup::prefix() const
{
    if (!m_editor)
        return QString();
    // Scintilla counts positions in bytes, while textRange takes characters, so both ends are
    // converted before the length is taken.
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    const long start = m_editor->SendScintilla(SB::SCI_WORDSTARTPOSITION, caret, long(true));
    return m_editor->textRange(m_editor->charFromPos(start),
                               m_editor->charFromPos(caret) - m_editor->charFromPos(start));
}

QStringList TAutoCompletePopup::visibleItems() const
{
    QStringList out;
    for (int i : m_rows)
        out << m_display[i];
    return out;
}

int TAutoCompletePopup::currentRow() const
{
    return m_list ? m_list->currentRow() : -1;
}

const TCompletionStyle *TAutoCompletePopup::styleOf(int n) const
{
    return n >= 0 && n < m_styles.size() ? &m_styles[n] : nullptr;
}

int TAutoCompletePopup::columnStart(int column) const
{
    // With column widths 50 and 30 and the gap of 8, column 1 starts at 58 and column 2 at 96.
    int x = 0;
    for (int c = 0; c < column && c < m_columnWidths.size(); ++c)
        x += m_columnWidths[c] + kColumnGap;
    return x;
}

void TAutoCompletePopup::refilter()
{
    m_rows.clear();
    m_columnWidths.clear();
    // Setting styles or empty items before the first use must not create the list widget.
    if (!m_list && m_display.isEmpty())
        return;
    const QString p = matchText(prefix());
    QListWidget *const lw = list();
    lw->clear();
    for (int i = 0; i < m_display.size(); ++i) {
        // The leading quote is ignored on both sides, so typing my finds "MyTable" with its
        // quotes. An empty prefix lets all items through.
        if (!p.isEmpty() && !matchText(insertText(i)).startsWith(p, Qt::CaseInsensitive))
            continue;
        m_rows << i;
        auto *item = new QListWidgetItem(DisplayLineText(m_display[i]));
        item->setData(Qt::UserRole, m_display[i]);
        lw->addItem(item);
        // Column widths follow the widest text of each column.
        QList<int> widths;
        for (const TDisplaySegment &s : ParseDisplayLine(m_display[i])) {
            while (widths.size() <= s.column)
                widths << 0;
            const TCompletionStyle *st = styleOf(s.style);
            // Segments sharing a column add up: pieces of 30 and 20 make 50, and another line with
            // 40 there leaves the column at 50. Each piece is measured in the font it is painted
            // with.
            widths[s.column] += QFontMetrics(st ? st->font : lw->font()).horizontalAdvance(s.text);
        }
        for (int c = 0; c < widths.size(); ++c) {
            if (c >= m_columnWidths.size())
                m_columnWidths << 0;
            m_columnWidths[c] = qMax(m_columnWidths[c], widths[c]);
        }
    }
    if (!m_rows.isEmpty())
        lw->setCurrentRow(0);
}

QSize TAutoCompletePopup::contentSize() const
{
    const QListWidget *const lw = list();
    // Room for the vertical scroll bar is reserved even when the rows fit without it.
    int w = 2 * kTextMargin + 2 * lw->frameWidth() + lw->verticalScrollBar()->sizeHint().width();
    if (!m_columnWidths.isEmpty())
        w += columnStart(int(m_columnWidths.size()) - 1) + m_columnWidths.last();
    const int h = int(m_rows.size()) * m_itemHeight + 2 * lw->frameWidth();
    // The height never falls below one row, even if the maximum is smaller. With rows of 16, a
    // frame of 1 and a maximum of 155, 5 rows take 82 pixels and 20 rows are cut from 322 to 155.
    return QSize(qMax(m_minWidth, w), qMax(m_itemHeight + 2 * lw->frameWidth(), qMin(m_maxHeight, h)));
}

qint64 InsightClockMs()
{
    // The timer starts at the first call, so a single value means little; callers use differences
    // between two calls.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TInsightRequest::TInsightRequest(TSyntaxMemo *editor, int patienceMs, const std::function<qint64()> &clock)
    : m_editor(editor), m_patience(patienceMs), m_clock(clock ? clock : std::function<qint64()>(InsightClockMs))
{
    // Without an editor nothing is recorded, and Moved is true from the start.
    if (editor) {
        m_revision = editor->textRevision();
        m_caret = editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    }
    m_started = m_clock();
}

bool TInsightRequest::Moved() const
{
    // A destroyed editor clears the guarded pointer and counts as moved; testing it first also
    // keeps the later calls off a null pointer.
    return !m_editor || m_editor->textRevision() != m_revision || m_editor->SendScintilla(SB::SCI_GETCURRENTPOS) != m_caret;
}

bool TInsightRequest::Late() const
{
    // Moved comes first, so a default request, which has no clock, never gets as far as calling
    // it. With a patience of 1000, an answer after exactly 1000 ms is still in time.
    return Moved() || m_clock() - m_started > m_patience;
}

bool TAutoCompletePopup::execute()
{
    // An explicit call makes a pending automatic opening needless; it would otherwise open the
    // list a second time.
    m_autoTimer.stop();
    if (!m_editor)
        return false;
    const TInsightRequest request(m_editor, m_patience, clock);
    m_request = request;
    if (onFillAsync) {
        m_lateTimer.stop();
        m_saidLate = false;
        // Set before the call, because the lookup may answer before it returns and answer clears
        // the flag. Setting it afterwards would leave the pop-up waiting for a list it already
        // has.
        m_waiting = true;
        if (!onFillAsync(*this, request)) {
            m_waiting = false;
            return false;
        }
        // Still waiting means that no answer came during the call, and only then is there a delay
        // to watch.
        if (m_waiting)
            m_lateTimer.start(m_patience);
        return true;
    }
    if (onFill && !onFill(*this))
        return false;
    // A synchronous fill blocks typing handled here until it returns, so its lateness can only be
    // judged afterwards. Without onFill the present items are shown with no such test.
    if (onFill && request.Late()) {
        Q_EMIT answerDropped();
        return false;
    }
    return showAtCaret();
}

void TAutoCompletePopup::abandon()
{
    m_waiting = false;
    m_lateTimer.stop();
    // lateAnswered is sent only if answerLate went out before, so a listener can take its notice
    // back.
    if (std::exchange(m_saidLate, false))
        Q_EMIT lateAnswered();
}

bool TAutoCompletePopup::answer(const TInsightRequest &request, const QStringList &display, const QStringList &insert)
{
    m_waiting = false;
    m_lateTimer.stop();
    const bool wasLate = std::exchange(m_saidLate, false);
    if (!m_editor)
        return false;
    bool shown = false;
    // Only Moved is tested, not Late: a slow list is still welcome as long as text and caret are
    // unchanged.
    if (request.Moved())
        Q_EMIT answerDropped();
    else {
        setItems(display, insert);
        shown = showAtCaret();
    }
    if (wasLate)
        Q_EMIT lateAnswered();
    return shown;
}

// Callers must have checked m_editor. Filtering comes first because contentSize needs the rows and
// column widths for the present prefix, and an empty result must not open a window.
bool TAutoCompletePopup::showAtCaret()
{
    refilter();
    if (m_rows.isEmpty())
        return false;
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    const int x = int(m_editor->SendScintilla(SB::SCI_POINTXFROMPOSITION, 0L, caret));
    const int y = int(m_editor->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0L, caret));
    const int h = int(m_editor->SendScintilla(SB::SCI_TEXTHEIGHT, 0L));
    move(m_editor->viewport()->mapToGlobal(QPoint(x, y + h)));
    resize(contentSize());
    show();
    // With the focus on the list, keys reach eventFilter, which moves the selection or passes
    // typing on.
    list()->setFocus();
    return true;
}

void TAutoCompletePopup::choose(int visibleRow)
{
    if (!m_editor || visibleRow < 0 || visibleRow >= m_rows.size())
        return;
    QString text = insertText(m_rows[visibleRow]);
    // The hook runs before the quote test and the byte count, so both see the text it may have
    // changed.
    if (onBeforeComplete)
        onBeforeComplete(text);
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    // The quote is no part of the word, so the start is moved back over it. With "My typed at
    // position 0 and "MyTable" chosen, the start goes from 1 to 0 and the caret ends at 9.
    long start = m_editor->SendScintilla(SB::SCI_WORDSTARTPOSITION, caret, long(true));
    // A quoted name replaces the opening quote the user typed as well.
    if (text.startsWith(u'"') && start > 0 && m_editor->SendScintilla(SB::SCI_GETCHARAT, start - 1) == '"')
        --start;
    // Target and caret positions are in bytes, so the length of the UTF-8 form is used, not the
    // number of characters.
    const QByteArray bytes = text.toUtf8();
    m_editor->SendScintilla(SB::SCI_SETTARGETRANGE, start, caret);
    m_editor->SendScintilla(SB::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    m_editor->SendScintilla(SB::SCI_GOTOPOS, start + long(bytes.size()));
    hide();
    m_editor->setFocus();
    Q_EMIT chosen(text);
}

void TAutoCompletePopup::onEditorChar(int ch)
{
    Q_UNUSED(ch);
    // While the list is open, forwarded keys also arrive here as typed characters; they must not
    // schedule another opening.
    if (!m_editor || !m_startExpression.isValid() || m_startExpression.pattern().isEmpty() || isVisible())
        return;
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    const long line = m_editor->SendScintilla(SB::SCI_LINEFROMPOSITION, caret);
    const long lineStart = m_editor->SendScintilla(SB::SCI_POSITIONFROMLINE, line);
    const int from = m_editor->charFromPos(lineStart);
    const QString before = m_editor->textRange(from, m_editor->charFromPos(caret) - from);
    if (m_startExpression.match(before).hasMatch()) {
        // The position is remembered so that onAutoTimer can check what was typed during the
        // delay; a further match restarts the delay.
        m_autoPos = caret;
        m_autoTimer.start();
    }
}

void TAutoCompletePopup::onAutoTimer()
{
    if (!m_editor || !m_editor->isVisible() || isVisible())
        return;
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    // The caret went back before the start character's end, so the request no longer applies.
    if (caret < m_autoPos)
        return;
    // Only word characters typed after the start character keep the request.
    const int from = m_editor->charFromPos(m_autoPos);
    const QString typed = m_editor->textRange(from, m_editor->charFromPos(caret) - from);
    // If the start character ended at 11, "ab" typed behind it keeps the request, while "a b"
    // drops it because of the blank. Nothing typed also keeps it.
    for (QChar c : typed)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'))
            return;
    execute();
}

bool TAutoCompletePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && m_editor) {
        auto *ke = static_cast<QKeyEvent *>(event);
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab: choose(m_list->currentRow()); return true;
        case Qt::Key_Escape: hide(); m_editor->setFocus(); return true;
        // Returning false leaves these keys to the list, which moves its own selection.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return false;
        // The editor must handle the key before filtering, since refilter reads the prefix from
        // its text. The event is then consumed, so the list does not act on it too.
        default:
            // Typing goes on in the editor; the list follows the prefix.
            QCoreApplication::sendEvent(m_editor->viewport(), event);
            refilter();
            if (m_rows.isEmpty())
                hide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TParamCompletion::TParamCompletion(QObject *parent) : QObject(parent) {}

bool TParamCompletion::execute()
{
    if (!m_editor || !onFill)
        return false;
    // The request is taken before onFill runs, so that changes and time spent during the call
    // count against the hint.
    const TInsightRequest request(m_editor, m_patience, clock);
    const QString tip = onFill(*this);
    if (tip.isEmpty())
        return false;
    if (request.Late()) {
        Q_EMIT answerDropped();
        return false;
    }
    const QByteArray bytes = tip.toUtf8();
    m_editor->SendScintilla(SB::SCI_CALLTIPSHOW, m_editor->SendScintilla(SB::SCI_GETCURRENTPOS),
                            bytes.constData());
    return true;
}

void TParamCompletion::close()
{
    if (m_editor)
        m_editor->SendScintilla(SB::SCI_CALLTIPCANCEL);
}

bool TParamCompletion::isShown() const
{
    return m_editor && m_editor->SendScintilla(SB::SCI_CALLTIPACTIVE);
}
