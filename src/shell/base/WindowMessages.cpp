#include "shell/base/WindowMessages.h"

#include <QCoreApplication>

int TWindowMessage::MessageOf(const QEvent *e)
{
    const int t = int(e->type()) - int(QEvent::User);
    if (t < WM_USER || t > WM_USER + 0xFF)
        return 0;
    return dynamic_cast<const TWindowMessage *>(e) ? t : 0;
}

void PostWindowMessage(QObject *receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TWindowMessage(msg, wParam, lParam));
}

