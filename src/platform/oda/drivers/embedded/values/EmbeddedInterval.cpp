// INTERVAL values. In SQLite an INTERVAL DAY TO SECOND is a whole number of nanoseconds and an
// INTERVAL YEAR TO MONTH a whole number of months; the translator knows an expression's type, so
// that a number is never taken for an interval by its value, and the driver shows them as Oracle
// writes them ("+02 03:04:05.000000", "+01-06").
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace oda::embedded {

namespace {

constexpr qint64 kNanosPerSecond = 1000000000LL;
constexpr qint64 kNanosPerDay = 86400LL * kNanosPerSecond;

// The width is a minimum: a number with more digits is kept whole, so a large day or year count is
// never cut.
QString Padded(quint64 v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

} // namespace

// The unit names must match in upper case, and trailing is empty for a single-unit literal. value
// is written only on success, but yearToMonth may already be set when the result is false.
bool ParseIntervalLiteral(const QString &textIn, const QString &leading, const QString &trailing, bool &yearToMonth, qint64 &value)
{
    const QString text = textIn.trimmed();
    const QString last = trailing.isEmpty() ? leading : trailing;
    static const QStringList dsUnits = {QStringLiteral("DAY"), QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
    bool negative = false;
    QString body = text;
    // One sign covers the whole literal, so it comes off first and is applied to the finished
    // total. A second sign, or a space after the first, stays in body and fails the digit checks.
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        negative = body.startsWith(QLatin1Char('-'));
        body = body.mid(1);
    }
    if (leading == QLatin1String("YEAR") || leading == QLatin1String("MONTH")) {
        yearToMonth = true;
        // MONTH can only stand alone, since no smaller unit follows it in this family.
        if (leading == QLatin1String("MONTH") && !trailing.isEmpty())
            return false;
        static const QRegularExpression ym(QStringLiteral("^(\\d{1,9})-(\\d{1,2})$")), one(QStringLiteral("^\\d{1,9}$"));
        qint64 months;
        if (last == QLatin1String("MONTH") && leading == QLatin1String("YEAR")) {
            const QRegularExpressionMatch m = ym.match(body);
            if (!m.hasMatch() || m.captured(2).toInt() > 11)
                return false;
            // "1-6" as YEAR TO MONTH gives 1 * 12 + 6 = 18 months, and "-1-6" gives -18.
            months = m.captured(1).toLongLong() * 12 + m.captured(2).toLongLong();
        } else if (!trailing.isEmpty()) {
            return false;
        } else {
            if (!one.match(body).hasMatch())
                return false;
            months = body.toLongLong() * (leading == QLatin1String("YEAR") ? 12 : 1);
        }
        value = negative ? -months : months;
        return true;
    }
    yearToMonth = false;
    // The unit's index is also its slot in fields. An unknown name gives -1, which the next test
    // rejects along with a reversed range such as SECOND TO DAY and a repeated unit such as DAY TO
    // DAY.
    const int from = int(dsUnits.indexOf(leading)), to = int(dsUnits.indexOf(last));
    if (from < 0 || to < from || (from == to && !trailing.isEmpty()))
        return false;
    // The fields in order, with the separators Oracle writes: "D HH:MI:SS.FF".
    static const char seps[] = {' ', ':', ':'};
    // Units outside the range stay zero, so one formula at the end serves every combination.
    qint64 fields[4] = {0, 0, 0, 0};
    qint64 fraction = 0;
    qsizetype pos = 0;
    for (int f = from; f <= to; ++f) {
        if (f > from) {
            if (pos >= body.size() || body[pos] != QLatin1Char(seps[f - 1]))
                return false;
            ++pos;
        }
        const qsizetype start = pos;
        while (pos < body.size() && body[pos].isDigit())
            ++pos;
        // Nine digits at most. The leading field has no other limit here, so "100" HOUR is
        // accepted and comes to 4 days 4 hours.
        if (pos == start || pos - start > 9)
            return false;
        fields[f] = body.mid(start, pos - start).toLongLong();
        // A field after the leading one keeps to its range.
        if (f > from && ((f == 1 && fields[f] > 23) || (f >= 2 && fields[f] > 59)))
            return false;
    }
    // A fraction is read only when the range ends in SECOND; after any other unit the point is
    // left over and fails the length check below.
    if (to == 3 && pos < body.size() && body[pos] == QLatin1Char('.')) {
        ++pos;
        const qsizetype start = pos;
        while (pos < body.size() && body[pos].isDigit())
            ++pos;
        const QString digits = body.mid(start, pos - start);
        if (digits.isEmpty() || digits.size() > 9)
            return false;
        // Zeros go on the right because the digits are a fraction: ".5" becomes 500000000
        // nanoseconds.
        fraction = digits.leftJustified(9, QLatin1Char('0')).toLongLong();
    }
    if (pos != body.size())
        return false;
    // The size is tested in floating point before the integer product, which could overflow: nine
    // digits of days exceed 64 bits. The limit lies below the qint64 maximum of about 9.22e18,
    // leaving room for the fraction and for rounding in the double. 104166 days pass, 104167 do
    // not.
    const double approx = double(fields[0]) * 86400.0 + double(fields[1]) * 3600.0 + double(fields[2]) * 60.0 + double(fields[3]);
    if (approx * 1e9 >= 9.0e18)
        return false;
    // "2 03:04:05" gives ((2 * 24 + 3) * 60 + 4) * 60 + 5 = 183845 seconds, times 10^9.
    const qint64 ns = ((fields[0] * 24 + fields[1]) * 60 + fields[2]) * 60 * kNanosPerSecond + fields[3] * kNanosPerSecond + fraction;
    value = negative ? -ns : ns;
    return true;
}

QString IntervalDsText(qint64 nanos, int dayDigits, int fractionDigits)
{
    const bool negative = nanos < 0;
    // The second rounded to the fractional precision (Oracle's default SECOND(6)).
    fractionDigits = std::clamp(fractionDigits, 0, 9);
    // unit is the nanoseconds in one step of the last digit shown: 1000 for six digits, 1 for
    // nine.
    quint64 unit = 1;
    for (int k = fractionDigits; k < 9; ++k)
        unit *= 10;
    // Adding 1 before negating keeps the smallest qint64 from overflowing; the 1 is put back in
    // unsigned arithmetic.
    const quint64 a = negative ? quint64(-(nanos + 1)) + 1 : quint64(nanos);
    // Rounding comes before the split into fields so that a carry moves up: 59.9999996 seconds at
    // six digits becomes 60000000 units and prints as 00:01:00.000000, not as second 60. It works
    // on the magnitude, so halves go away from zero.
    const quint64 units = (a + unit / 2) / unit, perSecond = quint64(kNanosPerSecond) / unit;
    const quint64 secs = units / perSecond, frac = units % perSecond;
    const quint64 days = secs / 86400, rest = secs % 86400;
    QString out = QString(negative ? QLatin1Char('-') : QLatin1Char('+')) + Padded(days, dayDigits) + QLatin1Char(' ')
        + Padded(rest / 3600, 2) + QLatin1Char(':') + Padded(rest / 60 % 60, 2) + QLatin1Char(':') + Padded(rest % 60, 2);
    if (fractionDigits > 0)
        out += QLatin1Char('.') + Padded(frac, fractionDigits);
    return out;
}

QString IntervalYmText(qint64 months)
{
    const bool negative = months < 0;
    const quint64 a = negative ? quint64(-(months + 1)) + 1 : quint64(months);
    return QString(negative ? QLatin1Char('-') : QLatin1Char('+')) + Padded(a / 12, 2) + QLatin1Char('-') + Padded(a % 12, 2);
}

// The fraction of the second comes from nanos alone, because QDateTime stops at milliseconds:
// second 5 with nanos 250000000 gives 5.25. An unknown field returns false and leaves out
// untouched.
bool DatetimeField(const QString &field, const QDateTime &dt, int nanos, dec::Decimal &out)
{
    if (field == QLatin1String("YEAR"))
        out = dec::Decimal{dt.date().year(), 0};
    else if (field == QLatin1String("MONTH"))
        out = dec::Decimal{dt.date().month(), 0};
    else if (field == QLatin1String("DAY"))
        out = dec::Decimal{dt.date().day(), 0};
    else if (field == QLatin1String("HOUR"))
        out = dec::Decimal{dt.time().hour(), 0};
    else if (field == QLatin1String("MINUTE"))
        out = dec::Decimal{dt.time().minute(), 0};
    else if (field == QLatin1String("SECOND")) // every digit of the fraction
        out = dec::Decimal{dec::i128(dt.time().second()) * kNanosPerSecond + nanos, -9};
    else
        return false;
    dec::Normalize(out);
    return true;
}

// Division and remainder truncate toward zero, so each field carries the interval's sign: -18
// months give YEAR -1 and MONTH -6. A field of the other interval family returns false.
bool IntervalField(const QString &field, qint64 v, bool yearToMonth, dec::Decimal &out)
{
    if (yearToMonth) {
        if (field == QLatin1String("YEAR"))
            out = dec::Decimal{v / 12, 0};
        else if (field == QLatin1String("MONTH"))
            out = dec::Decimal{v % 12, 0};
        else
            return false;
        return true;
    }
    // DAY holds the whole count, while each smaller field is the total in its unit less what the
    // larger ones hold: 183845 seconds are 51 hours, and 51 % 24 gives HOUR 3.
    if (field == QLatin1String("DAY"))
        out = dec::Decimal{v / kNanosPerDay, 0};
    else if (field == QLatin1String("HOUR"))
        out = dec::Decimal{v / (3600 * kNanosPerSecond) % 24, 0};
    else if (field == QLatin1String("MINUTE"))
        out = dec::Decimal{v / (60 * kNanosPerSecond) % 60, 0};
    else if (field == QLatin1String("SECOND")) // with its fraction, exactly
        out = dec::Decimal{v % (60 * kNanosPerSecond), -9};
    else
        return false;
    dec::Normalize(out);
    return true;
}

} // namespace oda::embedded
