#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

TDialogResponder &responder()
{
    static TDialogResponder r;
    return r;
}

const QString kDontShowAgain = QStringLiteral("Do not show this message again.");

QWidget *ownerWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

int resultOfBox(QMessageBox &box, int answer)
{
    if (answer != mrNone)
        return answer;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

// Runs a message box: the responder's answer, or the button the user pressed (Escape and the
// close box count as Cancel).
int runBox(QMessageBox &box)
{
    if (responder())
        return resultOfBox(box, responder()(box));
    box.exec();
    return resultOfBox(box, mrNone);
}

void prepareBox(QMessageBox &box, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    box.setIcon(icon);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
}

} // namespace

void SetDialogResponder(TDialogResponder AResponder)
{
    responder() = std::move(AResponder);
}

int ExecDialog(QDialog &ADialog)
{
    if (responder())
        return responder()(ADialog);
    return ADialog.exec();
}

namespace {

std::optional<TDialogForm> &formSet()
{
    static std::optional<TDialogForm> f;
    return f;
}

bool taskForm()
{
    return DialogForm() == TDialogForm::TaskDialog;
}

struct TaskButton
{
    TMsgDlgBtn flag;
    const char *name;
    const char *caption;
    int result;
};

// In the order the platform lays out common buttons.
const TaskButton kTaskButtons[] = {
    {mbOK, "btnOK", "OK", mrOk},
    {mbYes, "btnYes", "&Yes", mrYes},
    {mbNo, "btnNo", "&No", mrNo},
    {mbCancel, "btnCancel", "Cancel", mrCancel},
};

} // namespace

TDialogForm DialogForm()
{
    if (formSet())
        return *formSet();
    return IsVistaOrLater() && AreThemesActive() ? TDialogForm::TaskDialog : TDialogForm::MessageDialog;
}

void SetDialogForm(TDialogForm AForm)
{
    formSet() = AForm;
}

void ResetDialogForm()
{
    formSet().reset();
}

TTaskDialog::TTaskDialog(QWidget *AParent, const QString &ACaption, const QString &ATitle, const QString &AText,
                         TTaskDialogIcon AIcon, TMsgDlgButtons AButtons, const QString &AVerificationText)
    : QDialog(AParent), m_buttons(AButtons ? AButtons : TMsgDlgButtons(mbOK))
{
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(ACaption);

    auto *top = new QHBoxLayout;
    if (AIcon != TTaskDialogIcon::None) {
        imgIcon = new QLabel(this);
        imgIcon->setObjectName(QStringLiteral("imgIcon"));
        const auto pixmap =
            AIcon == TTaskDialogIcon::Warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        imgIcon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
        imgIcon->setAlignment(Qt::AlignTop);
        top->addWidget(imgIcon);
    }
    auto *texts = new QVBoxLayout;
    lblTitle = new QLabel(ATitle, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    QFont f = lblTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    lblTitle->setFont(f);
    lblText = new QLabel(AText, this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setTextFormat(Qt::PlainText);
    lblText->setWordWrap(true);
    lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(lblTitle);
    texts->addWidget(lblText);
    top->addLayout(texts, 1);

    auto *bottom = new QHBoxLayout;
    if (!AVerificationText.isEmpty()) {
        chkVerification = new QCheckBox(AVerificationText, this);
        chkVerification->setObjectName(QStringLiteral("chkVerification"));
        bottom->addWidget(chkVerification);
    }
    bottom->addStretch();
    bool first = true;
    for (const TaskButton &b : kTaskButtons) {
        if (!m_buttons.testFlag(b.flag))
            continue;
        auto *btn = new QPushButton(QString::fromLatin1(b.caption), this);
        btn->setObjectName(QString::fromLatin1(b.name));
        const int result = b.result;
        connect(btn, &QPushButton::clicked, this, [this, result] { done(result); });
        btn->setDefault(first);
        first = false;
        bottom->addWidget(btn);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(bottom);
}

QPushButton *TTaskDialog::Button(int AResult) const
{
    for (const TaskButton &b : kTaskButtons)
        if (b.result == AResult && m_buttons.testFlag(b.flag))
            return findChild<QPushButton *>(QString::fromLatin1(b.name), Qt::FindDirectChildrenOnly);
    return nullptr;
}

bool TTaskDialog::VerificationChecked() const
{
    return chkVerification && chkVerification->isChecked();
}

int TTaskDialog::escapeResult() const
{
    if (m_buttons.testFlag(mbCancel))
        return mrCancel;
    if (m_buttons.testFlag(mbNo))
        return mrNo;
    return mrOk;
}

int TTaskDialog::Normalise(int AResult) const
{
    if (AResult < 0)
        return AResult;
    if (AResult == QDialog::Rejected || !Button(AResult))
        return escapeResult();
    return AResult;
}

void TTaskDialog::reject()
{
    done(escapeResult());
}

namespace {

// The task-dialog form of the silenceable warning and question: the result (below 0 when the
// dialog could not be shown) and whether the box was ticked.
std::pair<int, bool> runTaskDialog(const QString &caption, const QString &title, const QString &text,
                                   TTaskDialogIcon icon, TMsgDlgButtons buttons, const QString &verification)
{
    TTaskDialog dlg(ownerWindow(), caption, title, text, icon, buttons, verification);
    const int result = dlg.Normalise(ExecDialog(dlg));
    return {result, dlg.VerificationChecked()};
}

} // namespace

int ShowWarningOnce(const QString &AMessage, bool AWithCancel, const QString &AKey)
{
    const QString form = QString::fromLatin1(MainFormName);
    if (ReadBoolParFromReg(form, QStringLiteral("MsgDialogs"), AKey, false))
        return mrNone;
    if (taskForm()) {
        const auto [result, ticked] =
            runTaskDialog(QStringLiteral("Warning"), QStringLiteral("Warning"), AMessage, TTaskDialogIcon::Warning,
                          AWithCancel ? mbOK | mbCancel : TMsgDlgButtons(mbOK), kDontShowAgain);
        if (result < 0)
            return mrCancel;
        WriteBoolParToReg(form, QStringLiteral("MsgDialogs"), AKey, ticked);
        return result;
    }
    QMessageBox box(ownerWindow());
    prepareBox(box, QMessageBox::Warning, QStringLiteral("Warning"), AMessage);
    box.setStandardButtons(AWithCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (!AWithCancel)
        box.setEscapeButton(QMessageBox::Ok);
    auto *check = new QCheckBox(kDontShowAgain);
    box.setCheckBox(check);
    int result = runBox(box);
    if (!AWithCancel && result == mrCancel)
        result = mrOk;
    WriteBoolParToReg(form, QStringLiteral("MsgDialogs"), AKey, check->isChecked());
    return result;
}

int ShowChoiceOnce(const QString &AQuestion, bool AWithCancel, const QString &AKey)
{
    const QString shared = QStringLiteral("Shared");
    const QString value = QStringLiteral("ShowChoiceDialog");
    if (!ReadBoolParFromReg(shared, AKey, value, true))
        return mrNone;
    if (taskForm()) {
        TMsgDlgButtons buttons = mbYes | mbNo;
        if (AWithCancel)
            buttons |= mbCancel;
        const auto [result, ticked] = runTaskDialog(QStringLiteral("Confirmation"), QStringLiteral("Confirmation"),
                                                    AQuestion, TTaskDialogIcon::Information, buttons, kDontShowAgain);
        if (result < 0)
            return mrCancel;
        if (result == mrCancel)
            Abort();
        WriteBoolParToReg(shared, AKey, value, !ticked);
        return result;
    }
    QMessageBox box(ownerWindow());
    prepareBox(box, QMessageBox::Question, QStringLiteral("Confirmation"), AQuestion);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (AWithCancel)
        buttons |= QMessageBox::Cancel;
    box.setStandardButtons(buttons);
    box.setDefaultButton(QMessageBox::Yes);
    if (!AWithCancel)
        box.setEscapeButton(QMessageBox::No);
    auto *check = new QCheckBox(kDontShowAgain);
    box.setCheckBox(check);
    int result = runBox(box);
    if (!AWithCancel && result == mrCancel)
        result = mrNo;
    WriteBoolParToReg(shared, AKey, value, !check->isChecked());
    return result;
}

void ConfirmOrAbort(const QString &AQuestion)
{
    if (taskForm()) {
        TTaskDialog dlg(ownerWindow(), QStringLiteral("Confirmation"), QStringLiteral("Please confirm"), AQuestion,
                        TTaskDialogIcon::None, mbOK | mbCancel);
        const int result = dlg.Normalise(ExecDialog(dlg));
        if (result >= 0 && result != mrOk)
            Abort();
        return;
    }
    QMessageBox box(ownerWindow());
    prepareBox(box, QMessageBox::Question, QStringLiteral("Confirmation"), AQuestion);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    if (runBox(box) != mrOk)
        Abort();
}

namespace {

struct ButtonDef
{
    TMsgDlgBtn flag;
    const char *caption;
    int result;
};

const ButtonDef kButtons[] = {
    {mbYes, "&Yes", mrYes},           {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},               {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},     {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},  {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll}, {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrHelp},        {mbClose, "&Close", mrClose},
};

QString captionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
    case TMsgDlgType::mtError: return QStringLiteral("Error");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirmation");
    default: return QStringLiteral("Message dialog");
    }
}

QStyle::StandardPixmap iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

int ShowOraErrorDialog(const QString &AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                       const QString &AErrorNumber, TOraDialogHandler ADocumentationHandler,
                       TOraDialogHandler ACopyHandler)
{
    // What is pending (a repaint, a closed window) is done before the dialog takes over; user
    // input waits for the dialog.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!AButtons)
        AButtons = mbOK;
    QDialog dlg(ownerWindow());
    dlg.setObjectName(QStringLiteral("OraErrorDialog"));
    dlg.setWindowTitle(captionOf(ADlgType));
    dlg.setMinimumWidth(400);

    auto *errNo = new QLabel(AErrorNumber, &dlg);
    errNo->setObjectName(QStringLiteral("LabelErrNo"));
    errNo->setTextFormat(Qt::PlainText);
    errNo->setVisible(false);
    errNo->move(5, 5);

    auto *top = new QHBoxLayout;
    if (ADlgType != TMsgDlgType::mtCustom) {
        auto *icon = new QLabel(&dlg);
        icon->setObjectName(QStringLiteral("Image"));
        const int size = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dlg);
        icon->setPixmap(dlg.style()->standardIcon(iconOf(ADlgType), nullptr, &dlg).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon);
    }
    auto *message = new QLabel(AMessage, &dlg);
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(message, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *first = nullptr;
    bool hasCancel = false;
    for (const ButtonDef &b : kButtons) {
        if (!AButtons.testFlag(b.flag))
            continue;
        auto *btn = new QPushButton(QString::fromLatin1(b.caption), &dlg);
        const int result = b.result;
        QObject::connect(btn, &QPushButton::clicked, &dlg, [&dlg, result] { dlg.done(result); });
        if (!first) {
            first = btn;
            btn->setDefault(true);
        }
        hasCancel = hasCancel || b.flag == mbCancel;
        buttons->addWidget(btn);
    }
    buttons->addStretch();

    auto *line = new QFrame(&dlg);
    line->setObjectName(QStringLiteral("Bevel"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *extra = new QHBoxLayout;
    extra->addStretch();
    auto *lookup = new QPushButton(QStringLiteral("Lookup Oracle Documentation ..."), &dlg);
    lookup->setObjectName(QStringLiteral("btnLookup"));
    lookup->setToolTip(QStringLiteral("Show Oracle Error Documentation from ")
                       + QString::fromLatin1(OracleDocumentationHost));
    lookup->setFixedSize(220, 22);
    lookup->setAutoDefault(false);
    QObject::connect(lookup, &QPushButton::clicked, &dlg, [&dlg, ADocumentationHandler] {
        if (ADocumentationHandler)
            ADocumentationHandler(dlg);
    });
    auto *copy = new QPushButton(QStringLiteral("Copy Message"), &dlg);
    copy->setObjectName(QStringLiteral("btnCopy"));
    copy->setToolTip(QStringLiteral("Copy Error Message to Clipboard"));
    copy->setFixedSize(110, 22);
    copy->setAutoDefault(false);
    copy->setEnabled(false);
    Q_UNUSED(ACopyHandler);
    extra->addWidget(lookup);
    extra->addWidget(copy);
    extra->setSpacing(0);
    extra->addStretch();

    auto *layout = new QVBoxLayout(&dlg);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addWidget(line);
    layout->addLayout(extra);

    const int result = ExecDialog(dlg);
    if (result != QDialog::Rejected)
        return result;
    // Escape and the close box press the dialog's cancel button: Cancel, else No, else OK.
    if (hasCancel)
        return mrCancel;
    if (AButtons.testFlag(mbNo))
        return mrNo;
    if (AButtons.testFlag(mbOK))
        return mrOk;
    return mrCancel;
}

namespace {

// The window or data module that owns a toolbar action.
QObject *ownerOf(QAction *action)
{
    QObject *p = action->parent();
    if (auto *w = qobject_cast<QWidget *>(p))
        return w->window();
    return p;
}

} // namespace

void SaveDownState(QAction *AButton)
{
    if (!AButton)
        return;
    QObject *owner = ownerOf(AButton);
    if (!owner || owner->objectName().isEmpty() || AButton->objectName().isEmpty())
        return;
    WriteBoolParToReg(owner->objectName(), QStringLiteral("Menus"), AButton->objectName(), AButton->isChecked());
}

void RestoreDownState(QAction *AButton, bool AFireClick)
{
    if (!AButton)
        return;
    QObject *owner = ownerOf(AButton);
    if (!owner || owner->objectName().isEmpty() || AButton->objectName().isEmpty())
        return;
    const bool down = ReadBoolParFromReg(owner->objectName(), QStringLiteral("Menus"), AButton->objectName(),
                                         AButton->isChecked());
    if (down != AButton->isChecked())
        AButton->setChecked(down);
    if (AFireClick)
        emit AButton->triggered(AButton->isChecked());
}

void SetMinimumPanelSizes(QWidget *AForm)
{
    if (!AForm)
        return;
    const auto containers = AForm->findChildren<QWidget *>();
    for (QWidget *c : containers) {
        // A tab widget keeps its pages in an inner stack.
        QWidget *stack = c->parentWidget();
        const bool tabPage = stack && qobject_cast<QTabWidget *>(stack->parentWidget());
        // Panels are plain containers; a view, label or editor is a frame too, but its children
        // are its own parts (viewport, scroll bars), which it sizes itself.
        const QMetaObject *kind = c->metaObject();
        const bool panel = kind == &QFrame::staticMetaObject || kind == &QWidget::staticMetaObject || tabPage;
        if (!panel || c->layout())
            continue;
        int w = c->minimumWidth(), h = c->minimumHeight();
        for (QObject *o : c->children()) {
            auto *child = qobject_cast<QWidget *>(o);
            if (!child || child->isWindow())
                continue;
            const QRect g = child->geometry();
            if (w < g.right() + 1)
                w = g.right() + 1 + 10;
            if (h < g.bottom() + 1)
                h = g.bottom() + 1 + 10;
        }
        c->setMinimumSize(w, h);
    }
}

// "&&" stays one "&"; every other "&" marks a hot key and goes.
QString StripHotKeyMarks(const QString &caption)
{
    QString r;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                r += caption[++i];
            continue;
        }
        r += caption[i];
    }
    return r;
}

namespace {
QPointer<QMessageBox> g_shownBox;
}

int ShowMessageBoxOfKind(TShellServices::MsgKind AKind, const QString &ACaption, const QString &AText, int AButtons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(ACaption);
    box.setText(AText);
    switch (AKind) {
    case TShellServices::MsgWarning: box.setIcon(QMessageBox::Warning); break;
    case TShellServices::MsgError: box.setIcon(QMessageBox::Critical); break;
    case TShellServices::MsgInformation: box.setIcon(QMessageBox::Information); break;
    case TShellServices::MsgConfirmation: box.setIcon(QMessageBox::Question); break;
    case TShellServices::MsgPlain: break;
    }
    box.setStandardButtons(QMessageBox::StandardButtons(AButtons ? AButtons : int(QMessageBox::Ok)));
    box.setMinimumWidth(250);
    g_shownBox = &box;
    const int r = box.exec();
    g_shownBox.clear();
    return r;
}

QMessageBox *ShownMessageBox()
{
    return g_shownBox.data();
}
