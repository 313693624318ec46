/*
 * Edits and paints grid cells: picks an editor for a cell, fills it, turns its contents back into
 * a typed value, and draws data, group and footer rows. createEditor asks m_spec for the cell's
 * EditorSpec and records its choices in dynamic properties of the widget, by which setEditorData,
 * setModelData and eventFilter steer. A user's change marks the editor dirty and starts the row's
 * edit; the mark keeps a repaint from overwriting typed text until setModelData has stored it.
 * eventFilter turns keys into commitData and then closeEditor, in that order.
 */
#include "platform/grid/GridDelegate.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vgrid {

namespace {
// Recursive-descent arithmetic: + - * / and parentheses.
struct Arith
{
    // A reference, so the text must outlive the parser, as it does in EvaluateArithmetic. Once ok
    // is false it stays false while parsing runs on, so the result is judged at the end.
    const QString &s;
    int i = 0;
    bool ok = true;
    void ws() { while (i < s.size() && s[i].isSpace()) ++i; }
    // Reads one operand: a bracketed expression, a signed operand or a number. The sign recurses,
    // so "2*-3" gives -6 and "--4" gives 4.
    double primary()
    {
        ws();
        if (i < s.size() && s[i] == QLatin1Char('(')) {
            ++i;
            const double v = expr();
            ws();
            if (i < s.size() && s[i] == QLatin1Char(')'))
                ++i;
            else
                ok = false;
            return v;
        }
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
            const bool neg = s[i] == QLatin1Char('-');
            ++i;
            const double v = primary();
            return neg ? -v : v;
        }
        const int start = i;
        const QChar dec = QLocale().decimalPoint().at(0);
        while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.') || s[i] == dec || s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E')))
            ++i;
        QString num = s.mid(start, i - start);
        num.replace(dec, QLatin1Char('.'));
        bool k = false;
        const double v = num.toDouble(&k);
        if (!k)
            ok = false;
        return v;
    }
    // Works from left to right, so "8/4/2" is 1. Precedence comes from expr() calling this for its
    // operands: "2+3*4" reaches it as 2 and 12, making 14.
    double term()
    {
        double v = primary();
        for (;;) {
            ws();
            if (i < s.size() && s[i] == QLatin1Char('*')) { ++i; v *= primary(); }
            else if (i < s.size() && s[i] == QLatin1Char('/')) {
                ++i;
                const double d = primary();
                // A zero divisor fails the whole text instead of yielding infinity.
                if (d == 0) ok = false; else v /= d;
            } else return v;
        }
    }
    double expr()
    {
        double v = term();
        for (;;) {
            ws();
            if (i < s.size() && s[i] == QLatin1Char('+')) { ++i; v += term(); }
            else if (i < s.size() && s[i] == QLatin1Char('-')) { ++i; v -= term(); }
            else return v;
        }
    }
};

// Set when Delete clears a cell: setModelData then writes NULL whatever the editor still holds. A
// refill by setEditorData resets it.
const char *kNullProp = "vgridNull";
// Set while setEditorData fills an editor, so that its change signals are not the user's.
const char *kLoadingProp = "vgridLoading";
// The user changed the editor since it was filled or last written to the model.
const char *kDirtyProp = "vgridDirty";

// The pictures of the editor buttons, drawn in the editor's text colour so that they show on
// any palette: three dots for the ellipsis, a small triangle for the drop-down.
QIcon buttonIcon(const QWidget *AEditor, bool ADrop)
{
    const qreal dpr = AEditor->devicePixelRatioF();
    // Sized in device pixels but drawn in logical units: at a ratio of 2 the pixmap holds 32 x 32
    // pixels, while the coordinates below stay within 16 x 16.
    QPixmap pm(QSize(16, 16) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AEditor->palette().color(QPalette::Active, QPalette::Text));
    if (ADrop) {
        const QPointF tri[3] = {QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)};
        p.drawPolygon(tri, 3);
    } else {
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(2.5 + i * 4.5, 9, 2.5, 2.5));
    }
    p.end();
    return QIcon(pm);
}

void markDirty(QWidget *AEditor, const std::function<void()> &ABeginEdit)
{
    if (AEditor->property(kLoadingProp).toBool())
        return;
    // Marked before the edit starts, because entering edit state can refill the editor at once and
    // setEditorData spares it only when this is set.
    AEditor->setProperty(kDirtyProp, true);
    if (ABeginEdit)
        ABeginEdit();
}
} // namespace

std::function<void()> BeginEditOfRow(GridDataSource *ASource, int ARow, std::function<void(const QString &)> AOnError)
{
    // The returned function can outlive the source; the guarded pointer then makes the call do
    // nothing.
    QPointer<GridDataSource> src(ASource);
    return [src, ARow, onError = std::move(AOnError)] {
        // Once the source has left Browse, further calls do nothing, so an editor may call this at
        // every keystroke.
        if (!src || ARow < 0 || src->state() != EditState::Browse || !src->canModify())
            return;
        // This runs inside Qt slots, and an exception must not travel through Qt's signal
        // delivery.
        try {
            src->edit(ARow);
        } catch (const std::exception &e) {
            if (onError)
                onError(QString::fromUtf8(e.what()));
        }
    };
}

std::optional<double> EvaluateArithmetic(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    Arith a{text};
    const double v = a.expr();
    a.ws();
    // The whole text must be used up: "2 3" stops before the 3 and is refused. The finite test
    // refuses an overflow such as "1e200*1e200".
    if (!a.ok || a.i != text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

GridDelegate::GridDelegate(std::function<EditorSpec(const QModelIndex &)> spec, QObject *parent)
    : QStyledItemDelegate(parent), m_spec(std::move(spec))
{
}

// Converts typed text by the field's kind. Empty text means NULL and leaves ok true, so a null
// result alone is no error: callers must look at ok.
QVariant GridDelegate::textToValue(const QString &text, const GridField &f, bool &ok)
{
    ok = true;
    if (text.isEmpty())
        return {};
    const QLocale loc;
    switch (f.kind) {
    case FieldKind::Integer: {
        qlonglong v = loc.toLongLong(text, &ok);
        if (!ok)
            v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case FieldKind::Float:
    case FieldKind::Number: {
        QString t = text;
        t.remove(loc.groupSeparator());
        double v = loc.toDouble(t, &ok);
        if (!ok)
            v = QLocale::c().toDouble(text, &ok);
        if (!ok) {
            // Text that is no plain number may still be a calculation: "2*3+1" is stored as 7.
            const auto e = EvaluateArithmetic(text);
            ok = e.has_value();
            v = e.value_or(0);
        }
        return ok ? QVariant(v) : QVariant();
    }
    case FieldKind::DateTime:
    case FieldKind::Timestamp: {
        if (f.kind == FieldKind::Timestamp)
            return text; // the server converts TIMESTAMP text itself
        QDateTime dt = loc.toDateTime(text, QLocale::ShortFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, Qt::ISODate);
        ok = dt.isValid();
        return ok ? QVariant(dt) : QVariant();
    }
    case FieldKind::VarBytes: {
        const QByteArray b = QByteArray::fromHex(text.toLatin1());
        // fromHex skips characters that are no hex digits and pads an odd count, so the bytes are
        // turned back into text and compared. "0AFF" passes; "0AF" comes back as "00AF" and is
        // refused, and so is "0A FF" for its space.
        ok = b.toHex().compare(text.toLatin1(), Qt::CaseInsensitive) == 0;
        return ok ? QVariant(b) : QVariant();
    }
    default:
        return text;
    }
}

static QLineEdit *buttonEdit(QWidget *parent, const EditorSpec &s)
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    if (s.button) {
        QAction *a = e->addAction(buttonIcon(e, false), QLineEdit::TrailingPosition);
        a->setObjectName(QStringLiteral("vgridEllipsis"));
        a->setText(QStringLiteral("..."));
        a->setToolTip(QStringLiteral("..."));
        // Copied, because the action fires after the caller's spec, a local of createEditor, is
        // gone.
        auto h = s.button;
        QObject::connect(a, &QAction::triggered, e, [h] { h(); });
        // Lets eventFilter find the action and trigger it from the keyboard.
        e->setProperty("vgridButton", QVariant::fromValue<QObject *>(a));
    }
    return e;
}

static QWidget *lobButtonEditor(QWidget *parent, const EditorSpec &s)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("vgridLobButton"));
    // With no background filled here, the cell painted beneath stays readable beside the button.
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setFocusPolicy(Qt::StrongFocus);
    auto *lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 1, 0);
    lay->addStretch(1);
    auto *a = new QAction(buttonIcon(w, false), QStringLiteral("..."), w);
    a->setObjectName(QStringLiteral("vgridEllipsis"));
    a->setToolTip(QStringLiteral("..."));
    auto h = s.button;
    QObject::connect(a, &QAction::triggered, w, [h] { h(); });
    auto *b = new QToolButton(w);
    b->setDefaultAction(a);
    b->setAutoRaise(true);
    // The button takes no focus, since keys must reach the outer widget, which carries the event
    // filter.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lay->addWidget(b);
    w->setProperty("vgridButton", QVariant::fromValue<QObject *>(a));
    return w;
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const EditorSpec s = m_spec(index);
    if (!s.field)
        return nullptr;
    const GridField &f = *s.field;
    const bool ro = s.readOnly || f.readOnly;
    EditorKind kind = s.kind;
    // Resolved before the switch, so vgridKind below records a concrete kind. Timestamps get a
    // text editor, which suits textToValue: it hands their text on unchanged.
    if (kind == EditorKind::Default) {
        if (f.isNumeric())
            kind = EditorKind::Masked;
        else if (f.kind == FieldKind::DateTime)
            kind = EditorKind::DateTime;
        else
            kind = EditorKind::Text;
    }
    QWidget *w = nullptr;
    switch (kind) {
    case EditorKind::DateTime: {
        auto *e = new QDateTimeEdit(parent);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
        e->setReadOnly(ro);
        e->setFrame(false);
        w = e;
        break;
    }
    case EditorKind::Memo: {
        auto *e = new QPlainTextEdit(parent);
        e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        e->setReadOnly(ro);
        e->setFrameShape(QFrame::NoFrame);
        w = e;
        break;
    }
    case EditorKind::BlobPopup: {
        auto *e = buttonEdit(parent, s);
        e->setReadOnly(true); // the cell shows the text; the pop-up edits it
        QAction *drop = e->addAction(buttonIcon(e, true), QLineEdit::TrailingPosition);
        drop->setObjectName(QStringLiteral("vgridDrop"));
        drop->setText(QStringLiteral("v"));
        drop->setToolTip(QStringLiteral("Show the whole text"));
        const bool resizable = s.popupResizable;
        auto beginEdit = s.beginEdit;
        connect(drop, &QAction::triggered, e, [e, ro, resizable, beginEdit] {
            QDialog dlg(e, Qt::Popup);
            auto *lay = new QVBoxLayout(&dlg);
            lay->setContentsMargins(1, 1, 1, 1);
            auto *memo = new QPlainTextEdit(&dlg);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            // The pop-up works on the full text kept in a property, while the line edit holds just
            // its first line.
            memo->setPlainText(e->property("vgridFullText").toString());
            memo->setReadOnly(ro);
            lay->addWidget(memo);
            if (resizable)
                lay->setSizeConstraint(QLayout::SetDefaultConstraint);
            dlg.resize(qMax(e->width(), 300), 200);
            dlg.move(e->mapToGlobal(QPoint(0, e->height())));
            dlg.exec();
            // Closing the pop-up without a change leaves the row out of edit state. After a
            // change, vgridChanged tells setModelData to write the full text.
            if (!ro && memo->toPlainText() != e->property("vgridFullText").toString()) {
                e->setProperty("vgridFullText", memo->toPlainText());
                e->setText(memo->toPlainText().section(QLatin1Char('\n'), 0, 0));
                e->setProperty("vgridChanged", true);
                markDirty(e, beginEdit);
            }
        });
        w = e;
        break;
    }
    case EditorKind::Button:
        if (f.isBlobClass() && s.button) {
            // A LOB: no text box holding "(CLOB)" (typed text would replace the value with
            // those letters), only the button over the cell's own text; its menu reaches the
            // LOB's editor. Delete still clears it where the column says so.
            w = lobButtonEditor(parent, s);
            break;
        }
        [[fallthrough]];
    case EditorKind::Text:
    case EditorKind::Masked:
    case EditorKind::Calc:
    case EditorKind::Default: {
        auto *e = buttonEdit(parent, s);
        e->setReadOnly(ro);
        // Stops typing at the column's length in characters; a size of 0 sets no limit here.
        if (f.isStringClass() && f.size > 0)
            e->setMaxLength(f.size);
        if (kind == EditorKind::Masked) {
            // Escaped, since a bare point would match any character in the pattern.
            const QString dp = QRegularExpression::escape(QLocale().decimalPoint());
            const QString rx = f.kind == FieldKind::Integer ? QStringLiteral("[-+]?\\d*")
                                                             : QStringLiteral("[-+]?\\d*(?:(?:\\.|%1)\\d*)?(?:[eE][-+]?\\d*)?").arg(dp);
            // The pattern lets half-typed numbers through, such as "-" or "1e"; setModelData
            // refuses them when textToValue cannot convert them.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(rx), e));
        } else if (kind == EditorKind::Calc) {
            // Restricts the characters, not their order: "2*(" can be typed, and
            // EvaluateArithmetic turns it down on writing.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+*/().,\\deE ]*")), e));
        }
        w = e;
        break;
    }
    }
    w->setProperty("vgridKind", int(kind));
    // A read-only cell is not cleared by Delete, whatever its spec says.
    w->setProperty("vgridDeleteClears", s.deleteClears && !ro);
    if (!ro) {
        // Typing puts the row into edit state at once, not only when the editor closes.
        auto beginEdit = s.beginEdit;
        // textEdited fires for typing but not for setText. The signals of the other two editors
        // also fire when setEditorData fills them, which markDirty tells apart by the loading
        // flag. The pop-up kind is left out because its drop action calls markDirty itself.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && kind != EditorKind::BlobPopup)
            connect(e, &QLineEdit::textEdited, e, [e, beginEdit] { markDirty(e, beginEdit); });
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            connect(m, &QPlainTextEdit::textChanged, m, [m, beginEdit] { markDirty(m, beginEdit); });
        else if (auto *d = qobject_cast<QDateTimeEdit *>(w))
            connect(d, &QDateTimeEdit::dateTimeChanged, d, [d, beginEdit] { markDirty(d, beginEdit); });
    }
    w->installEventFilter(const_cast<GridDelegate *>(this));
    // Deleted editors have become null pointers; dropping them here keeps the list from growing
    // with every cell edited.
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [](const QPointer<QWidget> &p) { return p.isNull(); }),
                 m_open.end());
    m_open.emplace_back(w);
    return w;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // What the user typed stays until it is written: the row entering edit state repaints it.
    if (editor->property(kDirtyProp).toBool())
        return;
    // Clears the loading flag on whichever return is taken below. Left set, it would make
    // markDirty ignore the user's typing.
    struct TLoading {
        QWidget *w;
        ~TLoading() { w->setProperty(kLoadingProp, false); }
    } loading{editor};
    editor->setProperty(kLoadingProp, true);
    const QVariant v = index.data(Qt::EditRole);
    editor->setProperty(kNullProp, false);
    if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        // The widget cannot show an empty date, so a NULL appears as today at 00:00 and
        // vgridWasNull remembers the difference.
        dt->setDateTime(v.isNull() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : v.toDateTime());
        editor->setProperty("vgridWasNull", v.isNull());
        // Read back from the widget, so that setModelData compares two values that went through
        // the same editor.
        editor->setProperty("vgridOrig", dt->dateTime());
        return;
    }
    const QString text = v.isNull() ? QString() : index.data(FullTextRole).toString();
    // The baseline by which setModelData recognises an unchanged cell.
    editor->setProperty("vgridOrigText", text);
    if (auto *m = qobject_cast<QPlainTextEdit *>(editor)) {
        m->setPlainText(text);
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (EditorKind(editor->property("vgridKind").toInt()) == EditorKind::BlobPopup) {
            e->setProperty("vgridFullText", text);
            e->setText(text.section(QLatin1Char('\n'), 0, 0));
        } else {
            e->setText(text);
        }
        // With everything selected, the first typed character replaces the value, and Delete
        // clears the cell where its column permits that.
        e->selectAll();
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const EditorSpec s = m_spec(index);
    if (!s.field || s.readOnly || s.field->readOnly)
        return;
    // Tested before the widget is read: after Delete it still holds the old text, which must not
    // be written. A cell that is already NULL is not written again.
    if (editor->property(kNullProp).toBool()) {
        if (!index.data(IsNullRole).toBool())
            model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        // Accepting the date shown for a NULL leaves it equal to vgridOrig, so it is written only
        // if a key press has reached the editor.
        if (dt->dateTime() != editor->property("vgridOrig").toDateTime() || (editor->property("vgridWasNull").toBool() && editor->property("vgridTouched").toBool())) {
            if (model->setData(index, dt->dateTime(), Qt::EditRole)) {
                // The stored value becomes the new baseline, and without the dirty mark later
                // repaints may refill the editor. A refused write changes neither, which keeps the
                // user's input.
                editor->setProperty("vgridOrig", dt->dateTime());
                editor->setProperty("vgridWasNull", false);
                editor->setProperty(kDirtyProp, false);
            }
        }
        return;
    }
    QString text;
    if (auto *m = qobject_cast<QPlainTextEdit *>(editor))
        text = m->toPlainText();
    else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (EditorKind(editor->property("vgridKind").toInt()) == EditorKind::BlobPopup) {
            if (!editor->property("vgridChanged").toBool())
                return;
            // The line edit holds just the first line here; reading that would cut the value
            // short.
            text = e->property("vgridFullText").toString();
        } else {
            text = e->text();
        }
    }
    // An unchanged cell does not put the row into edit state.
    if (text == editor->property("vgridOrigText").toString())
        return;
    bool ok = true;
    QVariant v;
    if (EditorKind(editor->property("vgridKind").toInt()) == EditorKind::Calc && s.field->isNumeric()) {
        const auto r = EvaluateArithmetic(text);
        // Blank text is NULL, not an error. For an Integer field the result is rounded: "7/2"
        // gives 3.5 and is stored as 4.
        ok = r.has_value() || text.trimmed().isEmpty();
        v = r ? QVariant(s.field->kind == FieldKind::Integer ? QVariant(qlonglong(std::llround(*r))) : QVariant(*r)) : QVariant();
    } else {
        v = textToValue(text, *s.field, ok);
    }
    if (!ok) {
        // Nothing is written, and the editor keeps its text and dirty mark. The message is left in
        // a property of the model, and a GridModel also emits it.
        model->setProperty("vgridLastError", QStringLiteral("'%1' is not a valid value").arg(text));
        if (auto *gm = qobject_cast<GridModel *>(model))
            emit gm->errorOccurred(QStringLiteral("'%1' is not a valid value").arg(text));
        return;
    }
    if (model->setData(index, v, Qt::EditRole)) {
        editor->setProperty("vgridOrigText", text);
        editor->setProperty("vgridChanged", false);
        editor->setProperty(kDirtyProp, false);
    }
}

void GridDelegate::commitOpenEditors()
{
    // A closed editor that waits for its deletion has no index any more; the view ignores it.
    const auto open = m_open;
    // Runs over a copy, since slots of commitData may open editors and so change m_open. An editor
    // deleted meanwhile is null by its turn.
    for (const QPointer<QWidget> &w : open)
        if (w)
            emit commitData(w);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QRect r = option.rect;
    // A memo reaches over the rows below, four row heights but at least 80 pixels: a row of 18
    // gives 72 and so 80, a row of 25 gives 100.
    if (qobject_cast<QPlainTextEdit *>(editor))
        r.setHeight(qMax(r.height() * 4, 80));
    editor->setGeometry(r);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (w && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Delete && w->property("vgridDeleteClears").toBool()) {
            // Delete clears to NULL when the whole value is selected, or always where there is no text to edit.
            bool clear = true;
            // A read-only line edit, as in the pop-up kind, offers no text to edit, so Delete
            // clears it at once. For a memo the lengths are compared, because selectedText()
            // returns paragraph separators in place of line breaks.
            if (auto *e = qobject_cast<QLineEdit *>(w))
                clear = e->isReadOnly() || e->text().isEmpty() || e->selectedText() == e->text();
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                clear = m->toPlainText().isEmpty() || m->textCursor().selectedText().size() == m->toPlainText().size();
            if (clear) {
                // Set before commitData, through which the view calls setModelData. Closing comes
                // last, as the view needs the editor's index for the commit.
                w->setProperty(kNullProp, true);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            // Tab moves on to the next cell, as in every other editor; the text takes no tabs.
            if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
                !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool back = ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
                emit commitData(w);
                emit closeEditor(w, back ? QAbstractItemDelegate::EditPreviousItem : QAbstractItemDelegate::EditNextItem);
                return true;
            }
            // Enter ends a memo edit; Ctrl+Enter breaks the line.
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
                if (ke->modifiers() & Qt::ControlModifier) {
                    m->insertPlainText(QStringLiteral("\n"));
                    return true;
                }
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::SubmitModelCache);
                return true;
            }
        }
        if (qobject_cast<QDateTimeEdit *>(w))
            w->setProperty("vgridTouched", true);
        if (w->objectName() == QLatin1String("vgridLobButton") &&
            (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Space)) {
            if (auto *a = qobject_cast<QAction *>(w->property("vgridButton").value<QObject *>())) {
                a->trigger();
                return true;
            }
        }
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (ke->key() == Qt::Key_Return && (ke->modifiers() & Qt::ControlModifier)) {
                // Without a button the property is empty and the cast gives null; the key then
                // goes on to the base class.
                if (auto *a = qobject_cast<QAction *>(e->property("vgridButton").value<QObject *>())) {
                    a->trigger(); // Ctrl+Enter runs the ellipsis button
                    return true;
                }
            }
        }
    }
    // The base filter deals with the remaining events, such as Escape and the loss of focus.
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowKind kind = RowKind(index.data(RowKindRole).toInt());
    if (kind == RowKind::Data) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        constexpr auto special = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                                 QStyleOptionViewItem::WrapText;
        // Icons, check boxes and wrapped or multi-line text need the style's full layout; the path
        // below can draw a single line only.
        if ((opt.features & special) || opt.text.contains(QLatin1Char('\n')) ||
            opt.text.contains(QChar::LineSeparator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style paints background, selection and focus; the single line of text is drawn
        // here, since the style's text layout (measured, laid out and elided apart) took most
        // of a screen's paint.
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const QString text = opt.text;
        // Left in the option, the text would be drawn twice, once by the style and once below.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (text.isEmpty())
            return;
        // The same text margin as in Qt's common style, so these cells line up with those left to
        // the base class.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                       : QPalette::Text));
        painter->setFont(opt.font);
        // Drawn at a point: the rectangle form lays the text out once more.
        const QFontMetrics fm(opt.font);
        QString shown = text;
        int width = fm.horizontalAdvance(shown);
        if (width > r.width()) {
            shown = fm.elidedText(text, opt.textElideMode, r.width());
            width = fm.horizontalAdvance(shown);
        }
        // Swaps left and right in a right-to-left layout, unless the alignment is absolute.
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        int x = r.left();
        // QRect::right() is left + width - 1, hence the + 1: in a rectangle 100 wide at 0, a text
        // of 40 starts at 60, or at 30 when centred.
        if (align & Qt::AlignRight)
            x = r.right() + 1 - width;
        else if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - width) / 2;
        int y = r.top() + (r.height() - fm.height()) / 2;
        if (align & Qt::AlignTop)
            y = r.top();
        else if (align & Qt::AlignBottom)
            y = r.bottom() + 1 - fm.height();
        // Drawing at a point takes the baseline, so the ascent is added to the top edge.
        painter->drawText(QPoint(x, y + fm.ascent()), shown);
        painter->restore();
        return;
    }
    painter->save();
    const QColor bg = option.palette.color(QPalette::Button);
    const QString text = index.data(Qt::DisplayRole).toString();
    // In a group row the cell that has text but no alignment of its own carries the caption; cells
    // with an alignment are treated as sums.
    const bool isGroupText = kind == RowKind::Group && !text.isEmpty() && index.data(Qt::TextAlignmentRole).isNull();
    if (isGroupText || kind == RowKind::GroupFooter) {
        // The group text cell paints the band for the rest of the row; the cells after it only add sums.
        QRect band = option.rect;
        if (isGroupText && option.widget)
            band.setRight(qMax(band.right(), option.widget->width()));
        painter->fillRect(band, kind == RowKind::Group ? bg : bg.lighter(104));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(band, option.palette.highlight().color().lighter(160));
    }
    if (!text.isEmpty()) {
        QFont f = option.font;
        f.setBold(kind == RowKind::Group);
        painter->setFont(f);
        painter->setPen(option.palette.color(QPalette::ButtonText));
        const int level = index.data(GroupLevelRole).toInt();
        if (isGroupText) {
            // Group rows: an expand mark, indented by level; the text may run into the next cells.
            const int x = option.rect.left() + 4 + level * 12;
            // At level 2 the mark starts 4 + 24 = 28 pixels from the cell's left edge, and the
            // text 14 further on, at 42.
            const QRect mark(x, option.rect.center().y() - 4, 9, 9);
            painter->drawRect(mark);
            // This stroke alone is a minus for an expanded group; a collapsed one gets the
            // vertical stroke too, making a plus.
            painter->drawLine(mark.left() + 2, mark.center().y(), mark.right() - 2, mark.center().y());
            if (!index.data(GroupExpandedRole).toBool())
                painter->drawLine(mark.center().x(), mark.top() + 2, mark.center().x(), mark.bottom() - 2);
            QRect tr = option.rect.adjusted(x + 14 - option.rect.left(), 0, 2000, 0);
            // A clip set to the cell would cut the caption at its edge; restore() below brings the
            // clip back.
            painter->setClipping(false);
            painter->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        } else {
            // A sum wider than its cell ends in an ellipsis, so that a cut figure never passes
            // for a smaller one.
            const QRect r = option.rect.adjusted(2, 0, -3, 0);
            // Measured with f, the font it is drawn in, since sums in group rows are bold and may
            // need more room than option.font suggests.
            painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                              QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width()));
        }
    }
    painter->restore();
}

} // namespace vgrid
