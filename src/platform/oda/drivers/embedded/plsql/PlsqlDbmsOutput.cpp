// DBMS_OUTPUT: the lines a unit writes, kept in the session's buffer until the client or
// GET_LINE reads them.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

namespace oda::embedded::plsql {

// Adds one finished line to the buffer. Both limits are checked before anything changes, so a
// refused line leaves the buffer and its byte count as they were.
void Interp::output(const QString &line)
{
    PlsqlState &st = C.st;
    // Counts UTF-8 bytes, not characters, so a line of accented letters reaches the limit sooner.
    if (line.toUtf8().size() > 32767)
        Fail(C, 20000, QStringLiteral("ORU-10028: line length overflow, limit of 32767 bytes per line"));
    const qint64 bytes = line.toUtf8().size();
    // A limit of 0 means no limit. With limit 2000 and 1990 bytes held, a 20-byte line is refused.
    if (st.outputLimit > 0 && st.outputBytes + bytes > st.outputLimit)
        Fail(C, 20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(st.outputLimit));
    // outputBytes is the total size of the lines held, so code that removes lines must subtract
    // the same UTF-8 size.
    st.outputBytes += bytes;
    st.outputLines.push_back(line);
}

// DBMS_OUTPUT: the session's buffer of lines, as ENABLE, PUT, PUT_LINE, NEW_LINE, GET_LINE and
// GET_LINES use it.
bool Interp::dbmsOutput(Scope &sc, const QString &fn, const Seg &a, Pos p)
{
    const size_t n = a.args.size();
    PlsqlState &st = C.st;
    if (fn == QLatin1String("ENABLE")) {
        const QVariant size = n ? ToNum(C, arg(sc, a, 0)) : QVariant(qlonglong(20000));
        st.outputEnabled = true;
        // A null size lifts the limit; others are forced into range, so 500 becomes 2000. Lines
        // already buffered stay.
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
            wrongArgs(fn, p);
        const QString text = valueText(sc, *a.args[0], arg(sc, a, 0));
        // Checked after the argument is evaluated, so its side effects and errors occur even when
        // output is disabled.
        if (!st.outputEnabled)
            return true;
        // Partial text isn't counted against the limits until a line is completed.
        if (fn == QLatin1String("PUT")) {
            st.outputPartial += text;
            return true;
        }
        const QString line = st.outputPartial + text;
        // Cleared before output, which can fail; otherwise the refused text would start the next
        // line too.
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
            wrongArgs(fn, p);
        // Status 1 with a null line tells the caller that the buffer is empty; 0 below means a
        // line was read.
        if (st.outputLines.empty()) {
            outArg(sc, a, fn, p, 0, QVariant());
            outArg(sc, a, fn, p, 1, qlonglong(1));
            return true;
        }
        const QString line = st.outputLines.front();
        st.outputLines.pop_front();
        st.outputBytes -= line.toUtf8().size();
        outArg(sc, a, fn, p, 0, TextOrNull(line));
        outArg(sc, a, fn, p, 1, qlonglong(0));
        return true;
    }
    if (fn == QLatin1String("GET_LINES")) {
        if (n != 2)
            wrongArgs(fn, p);
        const LRef lines = lvalue(sc, *a.args[0]);
        const qint64 want = ToNum(C, eval(sc, *a.args[1])).toLongLong();
        if (lines.isBind || !IsCollection(*lines.v))
            wrongArgs(fn, p);
        auto col = lines.v->value<CollectionP>();
        // Earlier elements are dropped even if no line is available.
        col->items.clear();
        col->initialized = true;
        qint64 got = 0;
        // Elements are numbered from 1. Asking for 10 with 3 lines buffered fills 1 to 3, empties
        // the buffer and returns 3 in the second argument.
        while (got < want && !st.outputLines.empty()) {
            const QString line = st.outputLines.front();
            st.outputLines.pop_front();
            st.outputBytes -= line.toUtf8().size();
            col->items[++got] = TextOrNull(line);
        }
        outArg(sc, a, fn, p, 1, qlonglong(got));
        return true;
    }
    return false;
}

} // namespace oda::embedded::plsql
