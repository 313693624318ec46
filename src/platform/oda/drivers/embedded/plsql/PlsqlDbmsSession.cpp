// The packages about the session itself: DBMS_APPLICATION_INFO, DBMS_SESSION and DBMS_LOCK
// (SLEEP), DBMS_UTILITY (error stack and backtrace, GET_TIME).
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

namespace oda::embedded::plsql {

// DBMS_APPLICATION_INFO: the module, action and client info of the session (V$SESSION).
bool Interp::dbmsApplicationInfo(Scope &sc, const QString &fn, const Seg &a, Pos p)
{
    const size_t n = a.args.size();
    // The server cuts module to 48 bytes and action and client info to 32 and 64.
    auto cut = [](const QString &v, int bytes) {
        QString r = v;
        while (r.toUtf8().size() > bytes)
            r.chop(1);
        return r;
    };
    if (fn == QLatin1String("SET_MODULE") && n == 2) {
        C.s.module = cut(ToText(C, arg(sc, a, 0)), 48);
        C.s.action = cut(ToText(C, arg(sc, a, 1)), 32);
    } else if (fn == QLatin1String("SET_ACTION") && n == 1) {
        C.s.action = cut(ToText(C, arg(sc, a, 0)), 32);
    } else if (fn == QLatin1String("SET_CLIENT_INFO") && n == 1) {
        C.s.clientInfo = cut(ToText(C, arg(sc, a, 0)), 64);
    } else if (fn == QLatin1String("READ_MODULE") && n == 2) {
        outArg(sc, a, fn, p, 0, TextOrNull(C.s.module));
        outArg(sc, a, fn, p, 1, TextOrNull(C.s.action));
        return true;
    } else if (fn == QLatin1String("READ_CLIENT_INFO") && n == 1) {
        outArg(sc, a, fn, p, 0, TextOrNull(C.s.clientInfo));
        return true;
    } else {
        wrongArgs(fn, p);
    }
    C.s.refreshSessionRow();
    return true;
}

// DBMS_LOCK.SLEEP and DBMS_SESSION.SLEEP, breakable; DBMS_SESSION.SET_ROLE, which changes nothing here.
bool Interp::dbmsSession(Scope &sc, const QString &pkg, const QString &fn, const Seg &a, bool function, Pos p)
{
    const size_t n = a.args.size();
    if ((pkg == QLatin1String("DBMS_LOCK") || pkg == QLatin1String("DBMS_SESSION")) && fn == QLatin1String("SLEEP") && !function) {
        if (n != 1)
            wrongArgs(fn, p);
        const double secs = AsDouble(ToNum(C, arg(sc, a, 0)));
        // Breakable sleep. It holds the connection's mutex as a running statement does.
        sqlite3_mutex *mx = sqlite3_db_mutex(C.s.db());
        sqlite3_mutex_enter(mx);
        const auto leave = qScopeGuard([mx] { sqlite3_mutex_leave(mx); });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(secs * 1000)) {
            checkBreak();
            QThread::msleep(5);
        }
        return true;
    }
    if (pkg == QLatin1String("DBMS_SESSION") && fn == QLatin1String("SET_ROLE") && !function)
        return true;
    return false;
}

// DBMS_UTILITY: the error stack and backtrace of the error whose handler runs, GET_TIME.
bool Interp::dbmsUtility(const QString &fn, QVariant &result)
{
    const PErr *h = C.frame().handling;
    if (fn == QLatin1String("FORMAT_ERROR_STACK")) {
        result = h ? TextOrNull(h->msg + QLatin1Char('\n')) : QVariant();
        return true;
    }
    if (fn == QLatin1String("FORMAT_ERROR_BACKTRACE")) {
        result = h ? TextOrNull(h->trace.join(QLatin1Char('\n')) + QLatin1Char('\n')) : QVariant();
        return true;
    }
    if (fn == QLatin1String("GET_TIME")) {
        result = qlonglong(QDateTime::currentMSecsSinceEpoch() / 10 % 2147483647);
        return true;
    }
    return false;
}

} // namespace oda::embedded::plsql
