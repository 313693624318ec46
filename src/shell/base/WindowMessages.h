// The program's private window messages: custom events posted between windows, numbered as the
// message table numbers them.
#pragma once
#include <QEvent>
#include <QObject>

// Posted as custom events; the numbers keep the old message values so that traces read alike.
constexpr int WM_USER = 0x400;
constexpr int WM_REFRESH_CONTENT = WM_USER + 2;
constexpr int WM_CONNECT_REQUEST = WM_USER + 3;
constexpr int WM_SCHEMA_CHANGED = WM_USER + 5;
constexpr int WM_NAVBAR_VISIBILITY = WM_USER + 6;
constexpr int WM_SELECT_NAV_ITEM = WM_USER + 12;
constexpr int WM_PROCESS_DEL_KEY = WM_USER + 17;
constexpr int WM_SPREAD_TABLE_ALIAS = WM_USER + 18;
constexpr int WM_SELECT_TABLE_COLUMN = WM_USER + 19;
constexpr int WM_DEFERRED_OK = WM_USER + 20;
constexpr int WM_LOAD_WORKSET = WM_USER + 23;
constexpr int WM_REBUILD_CONTEXT_BARS = WM_USER + 24;
constexpr int WM_MARK_WORD_OCCURRENCES = WM_USER + 26;

class TWindowMessage : public QEvent
{
public:
    TWindowMessage(int msg, qintptr wParam, qintptr lParam)
        : QEvent(EventType(msg)), Msg(msg), WParam(wParam), LParam(lParam) {}
    static QEvent::Type EventType(int msg) { return QEvent::Type(QEvent::User + msg); }
    // The message number of an event, 0 when it is no window message.
    static int MessageOf(const QEvent *e);

    const int Msg;
    const qintptr WParam;
    const qintptr LParam;
};

// Queues the message for the receiver; it runs after the current event has finished.
void PostWindowMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

