// UTL_RAW: RAW values as bytes.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QStringDecoder>

namespace oda::embedded::plsql {

// UTL_RAW: RAW values as bytes, and text as their bytes.
bool Interp::utlRaw(Scope &sc, const QString &fn, const Seg &a, QVariant &result)
{
    // The argument count picks the branch together with the name. A count that no branch takes
    // runs through to the final false, with result untouched.
    const size_t n = a.args.size();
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
        // Takes the text's own bytes, not hex: 'AB' gives the two bytes 41 42, where ToRaw would
        // read it as the one byte AB.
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
        // ToRaw gives no bytes for NULL, so a NULL argument adds nothing, and NULL is the result
        // when no argument has bytes.
        for (size_t k = 0; k < n; ++k)
            out += ToRaw(C, arg(sc, a, int(k)));
        result = out.isEmpty() ? QVariant() : QVariant(out);
        return true;
    }
    if (fn == QLatin1String("SUBSTR") && (n == 2 || n == 3)) {
        const QByteArray b = ToRaw(C, arg(sc, a, 0));
        qint64 pos = ToNum(C, arg(sc, a, 1)).toLongLong();
        // Counts from the end: for 5 bytes, -2 becomes 5 - 2 + 1 = 4, and the default length is
        // then 5 - 4 + 1 = 2.
        if (pos < 0)
            pos = b.size() + pos + 1;
        const qint64 len = n == 3 ? ToNum(C, arg(sc, a, 2)).toLongLong() : b.size() - pos + 1;
        // A range that runs past the end is an error, not a shorter result.
        if (pos < 1 || pos > b.size() || len < 1 || pos - 1 + len > b.size())
            Fail(C, 6502, QStringLiteral("PL/SQL: numeric or value error"));
        result = b.mid(int(pos - 1), int(len));
        return true;
    }
    return false;
}

} // namespace oda::embedded::plsql
