#include "editor/BreakExec.h"

#include "shell/AnyMain.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

TdlgBreakExec::TdlgBreakExec(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgBreakExec"));
    setWindowTitle(QStringLiteral("Running Query ..."));
    // A dialog frame without close box: the run ends by itself or by the button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(242, 110);
    auto *grid = new QGridLayout(this);
    auto *caption = new QLabel(QStringLiteral("Elapsed Time:"), this);
    lblElapsedTime = new QLabel(QStringLiteral("00:00:00"), this);
    lblElapsedTime->setObjectName(QStringLiteral("lblElapsedTime"));
    btnCancel = new QPushButton(QStringLiteral("Break Execution"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    btnCancel->setAutoDefault(true);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(lblElapsedTime, 0, 1);
    grid->addWidget(btnCancel, 1, 0, 1, 2, Qt::AlignHCenter);
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTimer(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });
}

TdlgBreakExec::~TdlgBreakExec()
{
    if (FLoop)
        FLoop->exit(mrCancel);
    qApp->removeEventFilter(this);
}

QString TdlgBreakExec::ElapsedTimeText(qint64 AMilliseconds)
{
    const qint64 seconds = std::max<qint64>(0, AMilliseconds) / 1000;
    const qint64 h = (seconds / 3600) % 24; // the hours of the time of day: they wrap after a day
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

int TdlgBreakExec::ShowDialog(std::function<bool()> AIsRunning)
{
    if (FLoop)
        throw EErrorMessage(QStringLiteral("A query is already running."));
    FIsRunning = std::move(AIsRunning);
    // An end that came before this call: nothing to wait for.
    const bool endedEarly = FIsRunning ? !FIsRunning() : FEndedEarly;
    FEndedEarly = false;
    if (endedEarly) {
        FIsRunning = nullptr;
        return mrOk;
    }
    FStartTime = QDateTime::currentDateTimeUtc();
    FRevealed = false;
    FResult = mrCancel;
    lblElapsedTime->setText(ElapsedTimeText(0));
    lblElapsedTime->repaint();
    // Until the window shows, user input to the other windows is swallowed as a modal window would.
    qApp->installEventFilter(this);
    Timer.start();
    QEventLoop loop;
    FLoop = &loop;
    // The host may go while the loop runs (a lost connection closes its window).
    const QPointer<TdlgBreakExec> self(this);
    const int result = loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    FLoop = nullptr;
    Timer.stop();
    qApp->removeEventFilter(this);
    FIsRunning = nullptr;
    hide();
    return result;
}

void TdlgBreakExec::CloseDialog()
{
    if (FLoop)
        Finish(mrOk);
    else
        FEndedEarly = true;
}

void TdlgBreakExec::Finish(int AResult)
{
    if (FLoop)
        FLoop->exit(AResult);
}

void TdlgBreakExec::Reveal()
{
    if (FRevealed)
        return;
    FRevealed = true;
    qApp->removeEventFilter(this);
    if (QWidget *host = parentWidget() ? parentWidget()->window() : QApplication::activeWindow()) {
        const QRect r = host->frameGeometry();
        move(r.center() - rect().center());
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    btnCancel->setFocus();
}

void TdlgBreakExec::TimerTimer()
{
    if (!FLoop)
        return;
    const qint64 ms = FStartTime.msecsTo(QDateTime::currentDateTimeUtc());
    lblElapsedTime->setText(ElapsedTimeText(ms));
    lblElapsedTime->repaint();
    if (FIsRunning && !FIsRunning()) {
        Finish(mrOk);
        return;
    }
    if (!FRevealed && ms >= 2000)
        Reveal();
}

void TdlgBreakExec::btnCancelClick()
{
    Finish(mrCancel);
}

void TdlgBreakExec::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TdlgBreakExec::closeEvent(QCloseEvent *e)
{
    // No close box: a close request from the window manager does not end the run.
    e->ignore();
}

bool TdlgBreakExec::eventFilter(QObject *watched, QEvent *event)
{
    if (!FLoop || FRevealed)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride: {
        auto *w = qobject_cast<QWidget *>(watched);
        // Only the widgets are kept from the input. The windows hand it on to their widgets
        // (where it stops here) and keep their own book of the mouse: a release they never
        // saw leaves the pressed widget holding the mouse after the run, so that every later
        // move goes to it instead of the widget under the pointer.
        if (!w || w == this || isAncestorOf(w))
            return false;
        // Esc still breaks the run while the window is unseen.
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Escape)
                btnCancelClick();
        }
        return true;
    }
    case QEvent::Close:
        // The user closing another window; the program's own closes go on.
        if (auto *w = qobject_cast<QWidget *>(watched);
            event->spontaneous() && w && w->isWindow() && w != this) {
            event->ignore();
            return true;
        }
        return false;
    default: return false;
    }
}
