#include "platform/syntax/CompletionPopup.h"

#include "platform/syntax/SyntaxMemo.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

using SB = QsciScintillaBase;

TAutoCompletePopup::TAutoCompletePopup(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list);
    resize(355, 155);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        choose(m_list->row(item));
    });
}

void TAutoCompletePopup::setItems(const QStringList &display, const QStringList &insert)
{
    m_display = display;
    m_insert = insert;
    refilter();
}

QString TAutoCompletePopup::prefix() const
{
    if (!m_editor)
        return QString();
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

void TAutoCompletePopup::refilter()
{
    const QString p = prefix();
    m_rows.clear();
    m_list->clear();
    for (int i = 0; i < m_display.size(); ++i) {
        const QString &ins = i < m_insert.size() && !m_insert[i].isEmpty() ? m_insert[i] : m_display[i];
        if (p.isEmpty() || ins.startsWith(p, Qt::CaseInsensitive)) {
            m_rows << i;
            m_list->addItem(m_display[i]);
        }
    }
    if (!m_rows.isEmpty())
        m_list->setCurrentRow(0);
}

bool TAutoCompletePopup::execute()
{
    if (!m_editor)
        return false;
    if (onFill && !onFill(*this))
        return false;
    refilter();
    if (m_rows.isEmpty())
        return false;
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    const int x = int(m_editor->SendScintilla(SB::SCI_POINTXFROMPOSITION, 0L, caret));
    const int y = int(m_editor->SendScintilla(SB::SCI_POINTYFROMPOSITION, 0L, caret));
    const int h = int(m_editor->SendScintilla(SB::SCI_TEXTHEIGHT, 0L));
    move(m_editor->viewport()->mapToGlobal(QPoint(x, y + h)));
    resize(qMax(200, width()), height());
    show();
    m_list->setFocus();
    return true;
}

void TAutoCompletePopup::choose(int visibleRow)
{
    if (!m_editor || visibleRow < 0 || visibleRow >= m_rows.size())
        return;
    const int i = m_rows[visibleRow];
    const QString text = i < m_insert.size() && !m_insert[i].isEmpty() ? m_insert[i] : m_display[i];
    const long caret = m_editor->SendScintilla(SB::SCI_GETCURRENTPOS);
    const long start = m_editor->SendScintilla(SB::SCI_WORDSTARTPOSITION, caret, long(true));
    const QByteArray bytes = text.toUtf8();
    m_editor->SendScintilla(SB::SCI_SETTARGETRANGE, start, caret);
    m_editor->SendScintilla(SB::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    m_editor->SendScintilla(SB::SCI_GOTOPOS, start + long(bytes.size()));
    hide();
    m_editor->setFocus();
    Q_EMIT chosen(text);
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
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return false;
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
    const QString tip = onFill(*this);
    if (tip.isEmpty())
        return false;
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
