// The built-in packages a PL/SQL unit calls: RAISE_APPLICATION_ERROR and the DBMS_ and UTL_
// packages the engine provides.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>

namespace oda::embedded::plsql {

// ---- built-in packages

void Interp::output(const QString &line)
{
    PlsqlState &st = C.st;
    if (line.toUtf8().size() > 32767)
        Fail(C, 20000, QStringLiteral("ORU-10028: line length overflow, limit of 32767 bytes per line"));
    const qint64 bytes = line.toUtf8().size();
    if (st.outputLimit > 0 && st.outputBytes + bytes > st.outputLimit)
        Fail(C, 20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(st.outputLimit));
    st.outputBytes += bytes;
    st.outputLines.push_back(line);
}

bool Interp::callBuiltin(Scope &sc, const QStringList &nameIn, const Seg *seg, bool function, QVariant &result, Pos p)
{
    QStringList name = nameIn;
    if (name.size() == 3 && name[0] == QLatin1String("SYS"))
        name.removeFirst();
    static const Seg noArgs;
    const Seg &a = seg && seg->call ? *seg : noArgs;
    const size_t n = a.args.size();
    auto outArg = [&](size_t k, const QVariant &v) {
        if (k >= n)
            FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name.last()));
        assign(lvalue(sc, *a.args[k]), v);
    };
    auto wrongArgs = [&]() {
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name.last()));
    };
    if (name.size() == 1) {
        if (name[0] == QLatin1String("RAISE_APPLICATION_ERROR") && !function) {
            if (n < 2 || n > 3)
                wrongArgs();
            const qint64 code = ToNum(C, arg(sc, a, 0)).toLongLong();
            const QString msg = ToText(C, arg(sc, a, 1));
            if (code > -20000 || code < -20999)
                Fail(C, 21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
            Fail(C, int(-code), msg.left(2048));
        }
        return false;
    }
    if (name.size() != 2)
        return false;
    const QString &pkg = name[0], &fn = name[1];
    if (pkg == QLatin1String("DBMS_OUTPUT") && !function) {
        PlsqlState &st = C.st;
        if (fn == QLatin1String("ENABLE")) {
            const QVariant size = n ? ToNum(C, arg(sc, a, 0)) : QVariant(qlonglong(20000));
            st.outputEnabled = true;
            st.outputLimit = IsNull(size) ? 0 : std::clamp<qint64>(size.toLongLong(), 2000, 1000000);
            return true;
        }
        if (fn == QLatin1String("DISABLE")) {
            st.outputEnabled = false;
            st.outputLines.clear();
            st.outputPartial.clear();
            st.outputBytes = 0;
            return true;
        }
        if (fn == QLatin1String("PUT_LINE") || fn == QLatin1String("PUT")) {
            if (n != 1)
                wrongArgs();
            const QString text = valueText(sc, *a.args[0], arg(sc, a, 0));
            if (!st.outputEnabled)
                return true;
            if (fn == QLatin1String("PUT")) {
                st.outputPartial += text;
                return true;
            }
            const QString line = st.outputPartial + text;
            st.outputPartial.clear();
            output(line);
            return true;
        }
        if (fn == QLatin1String("NEW_LINE")) {
            if (st.outputEnabled) {
                const QString line = st.outputPartial;
                st.outputPartial.clear();
                output(line);
            }
            return true;
        }
        if (fn == QLatin1String("GET_LINE")) {
            if (n != 2)
                wrongArgs();
            if (st.outputLines.empty()) {
                outArg(0, QVariant());
                outArg(1, qlonglong(1));
                return true;
            }
            const QString line = st.outputLines.front();
            st.outputLines.pop_front();
            st.outputBytes -= line.toUtf8().size();
            outArg(0, TextOrNull(line));
            outArg(1, qlonglong(0));
            return true;
        }
        if (fn == QLatin1String("GET_LINES")) {
            if (n != 2)
                wrongArgs();
            const LRef lines = lvalue(sc, *a.args[0]);
            const qint64 want = ToNum(C, eval(sc, *a.args[1])).toLongLong();
            if (lines.isBind || !IsCollection(*lines.v))
                wrongArgs();
            auto col = lines.v->value<CollectionP>();
            col->items.clear();
            col->initialized = true;
            qint64 got = 0;
            while (got < want && !st.outputLines.empty()) {
                const QString line = st.outputLines.front();
                st.outputLines.pop_front();
                st.outputBytes -= line.toUtf8().size();
                col->items[++got] = TextOrNull(line);
            }
            outArg(1, qlonglong(got));
            return true;
        }
        return false;
    }
    // The server cuts module to 48 bytes and action and client info to 32 and 64.
    auto cut = [](const QString &v, int bytes) {
        QString r = v;
        while (r.toUtf8().size() > bytes)
            r.chop(1);
        return r;
    };
    if (pkg == QLatin1String("DBMS_APPLICATION_INFO") && !function) {
        if (fn == QLatin1String("SET_MODULE") && n == 2) {
            C.s.module = cut(ToText(C, arg(sc, a, 0)), 48);
            C.s.action = cut(ToText(C, arg(sc, a, 1)), 32);
        } else if (fn == QLatin1String("SET_ACTION") && n == 1) {
            C.s.action = cut(ToText(C, arg(sc, a, 0)), 32);
        } else if (fn == QLatin1String("SET_CLIENT_INFO") && n == 1) {
            C.s.clientInfo = cut(ToText(C, arg(sc, a, 0)), 64);
        } else if (fn == QLatin1String("READ_MODULE") && n == 2) {
            outArg(0, TextOrNull(C.s.module));
            outArg(1, TextOrNull(C.s.action));
            return true;
        } else if (fn == QLatin1String("READ_CLIENT_INFO") && n == 1) {
            outArg(0, TextOrNull(C.s.clientInfo));
            return true;
        } else {
            wrongArgs();
        }
        C.s.refreshSessionRow();
        return true;
    }
    if ((pkg == QLatin1String("DBMS_LOCK") || pkg == QLatin1String("DBMS_SESSION")) && fn == QLatin1String("SLEEP") && !function) {
        if (n != 1)
            wrongArgs();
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
    if (pkg == QLatin1String("DBMS_UTILITY") && function) {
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
    if (pkg == QLatin1String("DBMS_LOB")) {
        if (fn == QLatin1String("LOB_READWRITE") && !seg->call) {
            result = qlonglong(1);
            return true;
        }
        if (fn == QLatin1String("LOB_READONLY") && !seg->call) {
            result = qlonglong(0);
            return true;
        }
        auto locator = [&](size_t k) -> LobP {
            const QVariant v = k < n ? eval(sc, *a.args[k]) : QVariant();
            if (!IsLob(v))
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            return v.value<LobP>();
        };
        if ((fn == QLatin1String("OPEN") || fn == QLatin1String("CLOSE")) && !function) {
            locator(0);
            return true;
        }
        // Offsets and amounts count bytes of a BLOB and characters of a CLOB, from 1.
        auto bad = [&](int argNo) { Fail(C, 21560, QStringLiteral("argument %1 is null, invalid, or out of range").arg(argNo)); };
        if (fn == QLatin1String("CREATETEMPORARY") && !function) {
            if (n < 2)
                wrongArgs();
            const LRef r = lvalue(sc, *a.args[0]);
            auto l = std::make_shared<LobRef>();
            l->temporary = true;
            l->blob = r.type && r.type->name == QLatin1String("BLOB");
            l->content = l->blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""));
            if (r.isBind)
                r.bind->value = QVariant::fromValue(l);
            else
                *r.v = QVariant::fromValue(l);
            return true;
        }
        if (fn == QLatin1String("FREETEMPORARY") && !function) {
            if (n != 1)
                wrongArgs();
            const LRef r = lvalue(sc, *a.args[0]);
            const QVariant v = r.isBind ? r.bind->value : *r.v;
            if (!IsLob(v) || !v.value<LobP>()->temporary)
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            if (r.isBind)
                r.bind->value = QVariant();
            else
                *r.v = QVariant();
            return true;
        }
        if (fn == QLatin1String("ISTEMPORARY") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            result = IsLob(v) && v.value<LobP>()->temporary ? qlonglong(1) : qlonglong(0);
            return true;
        }
        if (fn == QLatin1String("WRITE") && !function) {
            if (n != 4)
                wrongArgs();
            const LobP l = locator(0);
            const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
            const qint64 offset = ToNum(C, arg(sc, a, 2)).toLongLong();
            const QVariant buf = arg(sc, a, 3);
            const QVariant cur = lobRead(*l);
            if (offset < 1)
                bad(3);
            if (l->blob) {
                const QByteArray piece = ToRaw(C, buf);
                if (amount < 1 || amount > piece.size())
                    bad(2);
                QByteArray b = cur.toByteArray();
                if (b.size() < offset - 1)
                    b.append(QByteArray(int(offset - 1 - b.size()), '\0')); // a gap fills with zero bytes
                b.replace(int(offset - 1), int(std::min<qint64>(amount, b.size() - (offset - 1))), piece.left(int(amount)));
                lobWrite(*l, b);
            } else {
                const QString piece = ToText(C, buf);
                if (amount < 1 || amount > piece.size())
                    bad(2);
                QString t = ToText(C, cur);
                if (t.size() < offset - 1)
                    t.append(QString(int(offset - 1 - t.size()), QLatin1Char(' '))); // and with spaces in a CLOB
                t.replace(int(offset - 1), int(std::min<qint64>(amount, t.size() - (offset - 1))), piece.left(int(amount)));
                lobWrite(*l, t);
            }
            return true;
        }
        if (fn == QLatin1String("APPEND") && !function) {
            if (n != 2)
                wrongArgs();
            const LobP dest = locator(0);
            // A VARCHAR2 or RAW source converts to a LOB, as in a call on the server.
            const QVariant from = eval(sc, *a.args[1]);
            if (IsNull(from))
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            const QVariant add = IsLob(from) ? lobRead(*from.value<LobP>()) : from;
            const QVariant cur = lobRead(*dest);
            lobWrite(*dest, dest->blob ? QVariant(cur.toByteArray() + ToRaw(C, add)) : QVariant(ToText(C, cur) + ToText(C, add)));
            return true;
        }
        if (fn == QLatin1String("ERASE") && !function) {
            if (n < 2 || n > 3)
                wrongArgs();
            const LobP l = locator(0);
            const LRef amountRef = lvalue(sc, *a.args[1]);
            const qint64 amount = ToNum(C, amountRef.isBind ? amountRef.bind->value : *amountRef.v).toLongLong();
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            if (amount < 1)
                bad(2);
            if (offset < 1)
                bad(3);
            const QVariant cur = lobRead(*l);
            qint64 erased = 0;
            if (l->blob) {
                QByteArray b = cur.toByteArray();
                erased = std::max<qint64>(0, std::min<qint64>(amount, b.size() - (offset - 1)));
                if (erased > 0)
                    b.replace(int(offset - 1), int(erased), QByteArray(int(erased), '\0'));
                lobWrite(*l, b);
            } else {
                QString t = ToText(C, cur);
                erased = std::max<qint64>(0, std::min<qint64>(amount, t.size() - (offset - 1)));
                if (erased > 0)
                    t.replace(int(offset - 1), int(erased), QString(int(erased), QLatin1Char(' ')));
                lobWrite(*l, t);
            }
            assign(amountRef, qlonglong(erased)); // what was erased
            return true;
        }
        if (fn == QLatin1String("INSTR") && function) {
            if (n < 2 || n > 4)
                wrongArgs();
            const QVariant v = eval(sc, *a.args[0]);
            const QVariant pattern = arg(sc, a, 1);
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            const qint64 nth = n > 3 ? ToNum(C, arg(sc, a, 3)).toLongLong() : 1;
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            if (IsNull(cur) || IsNull(pattern) || offset < 1 || nth < 1) {
                result = QVariant();
                return true;
            }
            qint64 at = offset - 1, found = -1;
            for (qint64 k = 0; k < nth; ++k) {
                found = cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().indexOf(ToRaw(C, pattern), at)
                                                               : ToText(C, cur).indexOf(ToText(C, pattern), at);
                if (found < 0)
                    break;
                at = found + 1;
            }
            result = qlonglong(found < 0 ? 0 : found + 1);
            return true;
        }
        if (fn == QLatin1String("WRITEAPPEND") && !function) {
            if (n != 3)
                wrongArgs();
            const LobP l = locator(0);
            const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
            const QVariant buf = arg(sc, a, 2);
            const QVariant cur = lobRead(*l);
            if (l->blob) {
                const QByteArray piece = ToRaw(C, buf);
                if (amount < 0 || amount > piece.size())
                    Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
                lobWrite(*l, cur.toByteArray() + piece.left(int(amount)));
            } else {
                const QString piece = ToText(C, buf);
                if (amount < 0 || amount > piece.size())
                    Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
                lobWrite(*l, ToText(C, cur) + piece.left(int(amount)));
            }
            return true;
        }
        if (fn == QLatin1String("TRIM") && !function) {
            const LobP l = locator(0);
            const qint64 len = ToNum(C, arg(sc, a, 1)).toLongLong();
            const QVariant cur = lobRead(*l);
            lobWrite(*l, l->blob ? QVariant(cur.toByteArray().left(int(len))) : QVariant(ToText(C, cur).left(int(len))));
            return true;
        }
        if (fn == QLatin1String("GETLENGTH") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            if (IsNull(v)) {
                result = QVariant();
                return true;
            }
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            result = qlonglong(cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().size() : ToText(C, cur).size());
            return true;
        }
        if (fn == QLatin1String("SUBSTR") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            const qint64 amount = n > 1 ? ToNum(C, arg(sc, a, 1)).toLongLong() : 32767;
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            if (IsNull(cur) || amount < 1 || offset < 1) {
                result = QVariant();
                return true;
            }
            if (cur.typeId() == QMetaType::QByteArray)
                result = cur.toByteArray().mid(int(offset - 1), int(amount));
            else
                result = TextOrNull(ToText(C, cur).mid(int(offset - 1), int(amount)));
            return true;
        }
        return false;
    }
    if (pkg == QLatin1String("UTL_RAW") && function) {
        if (fn == QLatin1String("CAST_TO_VARCHAR2") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            if (IsNull(v)) {
                result = QVariant();
                return true;
            }
            const QByteArray b = ToRaw(C, v);
            // UTF-8 when the bytes are UTF-8, else one character per byte
            QStringDecoder dec(QStringDecoder::Utf8);
            QString t = dec.decode(b);
            if (dec.hasError())
                t = QString::fromLatin1(b);
            result = TextOrNull(t);
            return true;
        }
        if (fn == QLatin1String("CAST_TO_RAW") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            result = IsNull(v) ? QVariant() : QVariant(ToText(C, v).toUtf8());
            return true;
        }
        if (fn == QLatin1String("LENGTH") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            result = IsNull(v) ? QVariant() : QVariant(qlonglong(ToRaw(C, v).size()));
            return true;
        }
        if (fn == QLatin1String("CONCAT")) {
            QByteArray out;
            for (size_t k = 0; k < n; ++k)
                out += ToRaw(C, arg(sc, a, int(k)));
            result = out.isEmpty() ? QVariant() : QVariant(out);
            return true;
        }
        if (fn == QLatin1String("SUBSTR") && (n == 2 || n == 3)) {
            const QByteArray b = ToRaw(C, arg(sc, a, 0));
            qint64 pos = ToNum(C, arg(sc, a, 1)).toLongLong();
            if (pos < 0)
                pos = b.size() + pos + 1;
            const qint64 len = n == 3 ? ToNum(C, arg(sc, a, 2)).toLongLong() : b.size() - pos + 1;
            if (pos < 1 || pos > b.size() || len < 1 || pos - 1 + len > b.size())
                Fail(C, 6502, QStringLiteral("PL/SQL: numeric or value error"));
            result = b.mid(int(pos - 1), int(len));
            return true;
        }
        return false;
    }
    if (pkg == QLatin1String("DBMS_RANDOM")) {
        auto *rng = QRandomGenerator::global();
        if (fn == QLatin1String("VALUE") && function) {
            const double u = rng->generateDouble();
            if (n == 2) {
                const double lo = AsDouble(ToNum(C, arg(sc, a, 0))), hi = AsDouble(ToNum(C, arg(sc, a, 1)));
                result = NumFromDouble(C, lo + u * (hi - lo));
            } else {
                result = NumFromDouble(C, u);
            }
            return true;
        }
        if (fn == QLatin1String("STRING") && function && n == 2) {
            result = TextOrNull(RandomString(ToText(C, arg(sc, a, 0)), ToNum(C, arg(sc, a, 1)).toLongLong()));
            return true;
        }
        if (fn == QLatin1String("SEED") && !function)
            return true; // the generator is not reproducible here
        return false;
    }
    return false;
}

} // namespace oda::embedded::plsql
