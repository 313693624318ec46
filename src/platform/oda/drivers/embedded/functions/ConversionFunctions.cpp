// Conversions: TO_CHAR, TO_DATE, TO_TIMESTAMP, TO_NUMBER, DATE and TIMESTAMP literals, the
// NLS parameters a conversion takes, and the value a column stores (its type, length, precision
// and NOT NULL checked).
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"
#include "platform/oda/drivers/embedded/values/EmbeddedNumberFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cctype>
#include <cmath>
#include <tuple>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// Writes the value as text because the fraction travels in nanos, finer than the milliseconds a
// QDateTime holds. An invalid dt gives SQL NULL, and a year that YearInRange rejects ends the call
// without a text result.
void ResultTimestamp(sqlite3_context *ctx, const QDateTime &dt, int nanos)
{
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!YearInRange(ctx, dt))
        return;
    const QByteArray b = TimestampText(dt, nanos).toUtf8();
    // The bytes belong to a local array, so SQLITE_TRANSIENT is needed: it makes SQLite copy them
    // before this function returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// A timestamp's fraction rounded to the given digits; a carry moves the second.
void RoundFraction(QDateTime &dt, int &nanos, int digits)
{
    // Nine digits are the full nanosecond precision, and a negative count means there is nothing
    // to round to, so both leave the value alone.
    if (digits >= 9 || digits < 0)
        return;
    // The unit is ten to the power of (9 - digits). For digits 3 it is 1000000, so 123500000
    // becomes 124000000 and 123456789 becomes 123000000. With digits 0 the sum stays below
    // 1500000000, which still fits an int.
    int unit = 1;
    for (int k = digits; k < 9; ++k)
        unit *= 10;
    nanos = (nanos + unit / 2) / unit * unit;
    // Rounding up can reach a full second: 999999999 at 6 digits becomes 1000000000, which turns
    // into 0 nanoseconds and one second more. The second may in turn move the minute, the day or
    // the year.
    if (nanos >= 1000000000) {
        nanos -= 1000000000;
        dt = dt.addSecs(1);
    }
}

} // namespace

// Tries the exact forms first and the rounded one last: small whole numbers through qint64, larger
// whole numbers through Decimal, and the rest at 15 significant digits.
QString FormatOraNumber(double d)
{
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Whole numbers up to 40 digits are written out, as Oracle writes them.
    dec::Decimal x;
    // The 15-digit limit keeps out a large double whose decimal digits go beyond what a double
    // holds reliably; such a value falls through to the rounded text below.
    if (std::floor(d) == d && std::fabs(d) < 1e40 && dec::FromDouble(d, x) && dec::Digits(x.coef) <= 15)
        return QString::fromStdString(dec::OraText(x));
    // Fifteen significant digits hide the binary error of a double: the sum of 0.1 and 0.2 comes
    // out as 0.3 and not as 0.30000000000000004.
    QString s = QString::number(d, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Written out as a NUMBER is (.00001, not 1E-05), in scientific notation only beyond that.
        const QByteArray u = s.toLatin1();
        dec::Decimal x;
        if (dec::Parse(u.constData(), size_t(u.size()), x))
            return QString::fromStdString(dec::OraText(x));
        return s.toUpper();
    }
    // The zero before the point is dropped, so 0.5 is written .5 and -0.5 is written -.5. The
    // minus sign is why the second case removes the character at index 1.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

namespace {

// The value of one parameter in a function's NLS parameter text ("NLS_DATE_LANGUAGE = GERMAN").
QString NlsParam(const QString &params, const QString &name)
{
    // Group 1 is the value with its quotes, group 2 the text in single quotes, group 3 the text in
    // double quotes and group 4 a bare word. The name goes into the pattern unescaped, so it must
    // hold no regular expression characters. The word boundary stops a match inside a longer name.
    const QRegularExpression re(QStringLiteral("\\b") + name + QStringLiteral("\\s*=\\s*('([^']*)'|\"([^\"]*)\"|([A-Za-z0-9_]+))"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(params);
    if (!m.hasMatch())
        return {};
    // At most one of the three groups holds text. A quoted but empty value therefore ends in the
    // same empty string as a missing parameter, and the callers then keep the session's setting.
    for (int g = 2; g <= 4; ++g)
        if (m.capturedLength(g) > 0)
            return m.captured(g);
    return {};
}

// The characters of a number format model: the session's, or those of the NLS parameter text.
numfmt::Nls NumberNlsOf(Session *s, int argc, sqlite3_value **argv)
{
    // Starts from the session's settings and then replaces those that the third argument names.
    // The dual currency is taken from the session even when that argument is present.
    numfmt::Nls nls;
    std::tie(nls.decimal, nls.group) = NumericCharsOf(s);
    nls.currency = s->nls.value(QStringLiteral("NLS_CURRENCY"), nls.currency);
    nls.isoCurrency = numfmt::IsoCurrencyOf(s->nls.value(QStringLiteral("NLS_ISO_CURRENCY")));
    nls.dualCurrency = s->nls.value(QStringLiteral("NLS_DUAL_CURRENCY"), nls.dualCurrency);
    // The count is tested first because argv[2] does not exist in a call with fewer arguments.
    if (argc > 2 && !IsNull(argv[2])) {
        const QString p = Text(argv[2]);
        const QString n = NlsParam(p, QStringLiteral("NLS_NUMERIC_CHARACTERS"));
        // The value must be exactly two characters, the decimal character and then the group
        // separator: ',.' gives a decimal comma and a grouping point. With another length the
        // session's pair stays in force.
        if (n.size() == 2) {
            nls.decimal = n[0];
            nls.group = n[1];
        }
        const QString c = NlsParam(p, QStringLiteral("NLS_CURRENCY"));
        if (!c.isEmpty())
            nls.currency = c;
        const QString iso = NlsParam(p, QStringLiteral("NLS_ISO_CURRENCY"));
        if (!iso.isEmpty())
            nls.isoCurrency = numfmt::IsoCurrencyOf(iso);
    }
    return nls;
}

} // namespace

namespace sqlfn {

// Turns the error codes of ParseDate into Oracle messages. A new code raised in the date reader
// needs a case here, because a code without one is reported as ORA-01858.
void DateError(sqlite3_context *ctx, int code)
{
    switch (code) {
    case 1830: ResultError(ctx, 1830, QStringLiteral("date format picture ends before converting entire input string")); break;
    case 1840: ResultError(ctx, 1840, QStringLiteral("input value not long enough for date format")); break;
    case 1841: ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0")); break;
    case 1843: ResultError(ctx, 1843, QStringLiteral("not a valid month")); break;
    case 1847: ResultError(ctx, 1847, QStringLiteral("day of month must be between 1 and last day of month")); break;
    case 1839: ResultError(ctx, 1839, QStringLiteral("date not valid for month specified")); break;
    case 1849: ResultError(ctx, 1849, QStringLiteral("hour must be between 1 and 12")); break;
    case 1850: ResultError(ctx, 1850, QStringLiteral("hour must be between 0 and 23")); break;
    case 1851: ResultError(ctx, 1851, QStringLiteral("minutes must be between 0 and 59")); break;
    case 1852: ResultError(ctx, 1852, QStringLiteral("seconds must be between 0 and 59")); break;
    case 1880: ResultError(ctx, 1880, QStringLiteral("the fractional seconds must be between 0 and 999999999")); break;
    case 1821: ResultError(ctx, 1821, QStringLiteral("date format not recognized")); break;
    case 1856: ResultError(ctx, 1856, QStringLiteral("BC/B.C. or AD/A.D. required")); break;
    case 1861: ResultError(ctx, 1861, QStringLiteral("literal does not match format string")); break;
    case 1862: ResultError(ctx, 1862, QStringLiteral("the numeric value does not match the length of the format item")); break;
    case 1854: ResultError(ctx, 1854, QStringLiteral("julian date must be between 1 and 5373484")); break;
    case 1874: ResultError(ctx, 1874, QStringLiteral("time zone hour must be between -12 and 14")); break;
    case 1875: ResultError(ctx, 1875, QStringLiteral("time zone minute must be between -59 and 59")); break;
    case 1882: ResultError(ctx, 1882, QStringLiteral("timezone region not found")); break;
    default: ResultError(ctx, 1858, QStringLiteral("a non-numeric character was found where a numeric was expected")); break;
    }
}

} // namespace sqlfn

namespace {

// The date language of a conversion: its NLS parameter text (argv[2]) or the session's; false
// after ORA-12702 for a language the engine does not know.
bool ConversionLanguage(sqlite3_context *ctx, int argc, sqlite3_value **argv, QString &language)
{
    // The session's language is set first and stays when the parameter text is null or does not
    // name a language. On false the SQL error is already set, so a caller has only to return.
    language = DateLanguageOf(S(ctx));
    if (argc > 2 && !IsNull(argv[2])) {
        const QString l = NlsParam(Text(argv[2]), QStringLiteral("NLS_DATE_LANGUAGE"));
        if (!l.isEmpty() && !IsDateLanguage(l)) {
            ResultError(ctx, 12702, QStringLiteral("invalid NLS parameter string used in SQL function"));
            return false;
        }
        if (!l.isEmpty())
            language = l;
    }
    return true;
}

// Picks the conversion from the value: a date or timestamp goes through FormatDate, a number or
// text with a format model through numfmt, and the rest becomes plain text. The date test comes
// first because dates are stored as text and would otherwise be taken for text to read as a
// number.
void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (ValueIsDate(argv[0], dt)) {
        // The stored form YYYY-MM-DD HH:MM:SS is 19 bytes long, so anything longer carries a
        // fraction or a zone and takes the timestamp format by default.
        const bool ts = sqlite3_value_bytes(argv[0]) > 19;
        bool ok = true;
        QString language;
        if (!ConversionLanguage(ctx, argc, argv, language))
            return;
        const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        // The fraction and the zone are read from the stored text itself, since dt has no room for
        // nanoseconds.
        const int nanos = FractionNanos(raw, sqlite3_value_bytes(argv[0]));
        const int zone = ZoneOffsetOf(raw, sqlite3_value_bytes(argv[0]));
        // Attaches the offset without moving the clock time; FormatDate takes the offset from dt
        // for the TZR, TZH and TZM elements.
        if (zone != kNoZone)
            dt.setOffsetFromUtc(zone);
        // An explicit model wins. Without one, a value with a zone uses the session's zoned
        // format, and other values use the date or timestamp format according to ts.
        const QString fmt = argc > 1 ? Text(argv[1])
            : zone != kNoZone        ? S(ctx)->nls.value(QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"))
                                     : DateFormatOf(S(ctx), ts);
        const QString r = FormatDate(dt, fmt, &ok, language, nanos, FirstDayOf(S(ctx)->nls.value(QStringLiteral("NLS_TERRITORY"))));
        if (!ok) { ResultError(ctx, 1821, QStringLiteral("date format not recognized")); return; }
        ResultText(ctx, r);
        return;
    }
    const int t = sqlite3_value_type(argv[0]);
    // Text is accepted here as well, so TO_CHAR('123', '999') reads the text as a number first and
    // fails with ORA-01722 if it is none.
    if (argc > 1 && (t == SQLITE_INTEGER || t == SQLITE_FLOAT || t == SQLITE_TEXT || dec::IsEncoded(argv[0]))) {
        // The exact decimal of the value, so that long and non-binary values keep every digit.
        dec::Decimal v;
        if (!dec::FromValue(argv[0], v)) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
        QString r;
        if (!numfmt::Format(v, Text(argv[1]), NumberNlsOf(S(ctx), argc, argv), r)) {
            ResultError(ctx, 1481, QStringLiteral("invalid number format model"));
            return;
        }
        ResultText(ctx, r);
        return;
    }
    QString text = ValueAsText(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || dec::IsEncoded(argv[0])) {
        // A number's text has the session's decimal character.
        const QChar d = NumericCharsOf(S(ctx)).first;
        // Text values do not come here, so a point inside an ordinary string is kept. With a
        // decimal comma, 1.5 becomes 1,5.
        if (d != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), d);
    }
    ResultText(ctx, text);
}

// Shared body of TO_DATE, TO_TIMESTAMP and TO_TIMESTAMP_TZ. With ts the fraction is kept, and with
// tz the zone as well; tz is used together with ts, because a text without a zone then falls back
// to the plain timestamp result.
void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool ts, bool tz = false)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    // A value that already is a date needs no parsing when no model is given. For tz it is passed
    // on unchanged, which keeps a zone it may carry.
    if (ValueIsDate(argv[0], dt) && argc == 1) {
        if (tz) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        ResultDate(ctx, dt, ts);
        return;
    }
    int code = 0;
    const QString fmt = argc > 1 ? Text(argv[1]) : DateFormatOf(S(ctx), ts);
    QString language;
    if (!ConversionLanguage(ctx, argc, argv, language))
        return;
    // A DATE has no fraction of a second and no zone to read (quoted text aside).
    if (!ts && argc > 1) {
        // ParseDate itself accepts FF and TZ elements, so they have to be refused here, before the
        // parse. The search uses the upper-case copy because models are not case-sensitive.
        const QString u = fmt.toUpper();
        for (int i = 0; i < u.size(); ++i) {
            if (u[i] == QLatin1Char('"')) {
                const int e = u.indexOf(QLatin1Char('"'), i + 1);
                if (e < 0)
                    break;
                // Jumps to the closing quote, so that a model such as YYYY"FF" is not refused for
                // its literal text. A quote that is not closed ends the search.
                i = e;
                continue;
            }
            if (QStringView(u).mid(i).startsWith(QLatin1String("FF")) || QStringView(u).mid(i).startsWith(QLatin1String("TZ"))) {
                ResultError(ctx, 1821, QStringLiteral("date format not recognized"));
                return;
            }
        }
    }
    int nanos = 0, zone = kNoZone;
    // Without tz the zone pointer is null, and the reader then does not resolve a zone name or
    // hand back an offset.
    if (!ParseDate(ValueAsText(argv[0]), fmt, dt, code, language, &nanos, tz ? &zone : nullptr)) {
        if (argc == 1 && ValueIsDate(argv[0], dt)) { ResultDate(ctx, dt, ts); return; }
        DateError(ctx, code);
        return;
    }
    // The zone is appended only if the text really had one; otherwise zone still holds kNoZone and
    // the result is a timestamp without a zone.
    if (tz && zone != kNoZone)
        ResultText(ctx, TimestampText(dt, nanos) + ZoneSuffix(zone));
    else if (ts)
        ResultTimestamp(ctx, dt, nanos);
    else
        ResultDate(ctx, dt, ts);
}
// These three adapters fix the flags, because SQLite calls a function with a set signature that
// has no room for them.
void fnToDateF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, false); }
void fnToTimestampF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, true); }
void fnToTimestampTzF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, true, true); }

// A datetime literal out of its field's range says which field; any other fault is ORA-01861.
void LiteralError(sqlite3_context *ctx, int code)
{
    switch (code) {
    // DATE '2024-13-01' keeps its own message, ORA-01843 for the month, while DATE 'abc' stops the
    // reader with 1858 and is reported as ORA-01861.
    case 1841: case 1843: case 1847: case 1839: case 1850: case 1851: case 1852:
        DateError(ctx, code);
        break;
    default:
        ResultError(ctx, 1861, QStringLiteral("literal does not match format string"));
    }
}

void fnDateLiteral(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    int code = 0;
    const QString t = Text(argv[0]);
    // A colon is the sign that the literal has a time part and selects the longer model. Without
    // it the time of day stays at midnight, the reader's default.
    if (!ParseDate(t, t.contains(QLatin1Char(':')) ? QStringLiteral("YYYY-MM-DD HH24:MI:SS") : QStringLiteral("YYYY-MM-DD"), dt, code)) {
        LiteralError(ctx, code);
        return;
    }
    ResultDate(ctx, dt);
}

void fnTsLiteral(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    int code = 0;
    int nanos = 0;
    // TIMESTAMP 'date time [zone]': with a zone (an offset or a region) a TIMESTAMP WITH TIME ZONE.
    QString t = Text(argv[0]).trimmed();
    QString zone;
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The first two words are the date and the time, and what follows is the zone. In '2024-01-31
    // 10:20:30 Europe/Paris' the third word is split off before the parse, which would otherwise
    // stop at it as unread text.
    if (parts.size() >= 3) {
        zone = parts.mid(2).join(QLatin1Char(' '));
        t = parts[0] + QLatin1Char(' ') + parts[1];
    }
    if (!ParseDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF"), dt, code, QString(), &nanos)
        && !ParseDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), dt, code, QString(), &nanos)) {
        // The code is that of the second try. A fraction of ten digits fails the first model with
        // 1880 and the second with 1830, and so ends as ORA-01861.
        LiteralError(ctx, code);
        return;
    }
    if (!zone.isEmpty()) {
        int offset = 0;
        // The zone is resolved after the date is parsed because the lookup takes the date: the
        // offset of a region can change with summer time.
        if (!ZoneOffsetFromText(zone, dt, offset)) {
            ResultError(ctx, 1882, QStringLiteral("timezone region not found"));
            return;
        }
        ResultText(ctx, TimestampText(dt, nanos) + ZoneSuffix(offset));
        return;
    }
    ResultTimestamp(ctx, dt, nanos);
}

// Returns values that are already exact as they are, turns doubles into decimals, and reads text
// either by the format model or by the session's decimal character.
void fnToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // A number is returned before the other arguments are looked at, so a format model has no
    // effect on it.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || dec::IsEncoded(argv[0])) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        // A double of more than 15 digits (a bind, say) becomes the decimal stored for it.
        dec::Decimal x;
        if (dec::FromValue(argv[0], x))
            DecResult(ctx, x);
        else
            sqlite3_result_value(ctx, argv[0]);
        return;
    }
    QString s = ValueAsText(argv[0]).trimmed();
    if (argc > 1 && !IsNull(argv[1])) {
        dec::Decimal x;
        // Code 1481 means that the model itself is bad; any other code but 0 means that the text
        // does not fit the model.
        const int code = numfmt::Parse(s, Text(argv[1]), NumberNlsOf(S(ctx), argc, argv), x);
        if (code == 1481) { ResultError(ctx, 1481, QStringLiteral("invalid number format model")); return; }
        if (code != 0) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
        DecResult(ctx, x);
        return;
    }
    // The session's decimal character stands for the point, which is then no decimal character.
    const QChar d = NumericCharsOf(S(ctx)).first;
    if (d != QLatin1Char('.')) {
        // With a decimal comma, '1,5' is read as 1.5 and '1.5' is an error. The test must come
        // before the replacement, which puts points into the text itself.
        if (s.contains(QLatin1Char('.'))) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
        s.replace(d, QLatin1Char('.'));
    }
    bool ok = false;
    // Whole numbers within 64 bits become SQLite integers. A fraction, an exponent or a larger
    // number leaves ok false and goes on to the decimal parser.
    const qint64 iv = s.toLongLong(&ok);
    if (ok) { sqlite3_result_int64(ctx, iv); return; }
    // Every digit of the text counts, up to Oracle's 38.
    const QByteArray u = s.toUtf8();
    dec::Decimal x;
    if (!dec::Parse(u.constData(), size_t(u.size()), x)) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
    DecResult(ctx, x);
}

// ORA-12899 for a value longer than its column (label: the column as the message names it).
void ValueTooLarge(sqlite3_context *ctx, sqlite3_value *label, qint64 actual, int maximum)
{
    // The three texts are filled in by one call, so a percent sign and digit inside the column
    // label are not taken for a placeholder.
    ResultError(ctx, 12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)")
                                .arg(Text(label), QString::number(actual), QString::number(maximum)));
}

// The value for a text column: p its length (0: none), s&1 char semantics, s&2 CHAR padding.
void CvText(sqlite3_context *ctx, sqlite3_value **argv, int p, int s)
{
    sqlite3_value *v = argv[0];
    const int vt = sqlite3_value_type(v);
    if (p > 0) {
        QString t;
        qint64 len;
        // The stored bytes are counted without building a QString. In this branch t stays empty,
        // and the padding below has to fetch the text if it needs it.
        if (vt == SQLITE_TEXT && !(s & 1)) {
            len = sqlite3_value_bytes(v);
        } else {
            QDateTime dt;
            t = ValueAsText(v); // a DATE comes converted by the translator
            len = (s & 1) ? CharCount(t) : t.toUtf8().size();
            // Converted or character-counted values that fit and need no blanks are finished here.
            // The others go on to the length error or the padding.
            if (len <= p && !(s & 2)) {
                ResultText(ctx, t);
                return;
            }
        }
        // The length is in the column's own unit. "März" is 4 characters but 5 bytes in UTF-8, so
        // it fits a length of 4 in character semantics and fails in byte semantics with actual 5,
        // maximum 4.
        if (len > p) {
            ValueTooLarge(ctx, argv[5], len, p);
            return;
        }
        if (s & 2) {
            if (t.isEmpty())
                t = ValueAsText(v);
            // The blanks are counted in the same unit as the limit. "März" in CHAR(6) gets one
            // blank in byte semantics and two in character semantics. The check above guarantees
            // that the count is not negative.
            const qint64 have = (s & 1) ? CharCount(t) : t.toUtf8().size();
            ResultText(ctx, t + QString(int(p - have), QLatin1Char(' ')));
            return;
        }
    }
    // Reached by columns without a length and by text that fits without padding; such text goes
    // into the column unchanged.
    if (vt == SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    ResultText(ctx, ValueAsText(v));
}

// The value for a NUMBER(p, s) column (s -127: no scale).
void CvNumber(sqlite3_context *ctx, sqlite3_value *v, int p, int s)
{
    double d;
    bool isInt;
    qint64 iv;
    if (!NumArg(ctx, v, d, isInt, iv))
        return;
    if (isInt) {
        // Whole numbers keep every digit: only a negative scale rounds them.
        dec::Decimal x{iv, 0};
        // A negative scale rounds to the left of the point: with scale -2 the position is 2, and
        // 12345 becomes 12300.
        if (s != -127 && s < 0)
            dec::RoundAt(x, -s, true);
        // Digits plus exponent is the number of digits before the point, and precision minus scale
        // is the room for them. NUMBER(5,2) takes 999 but not 1000. Zero is exempt, because
        // NUMBER(2,2) has no room before the point and must still accept it.
        if (p > 0 && dec::Digits(x.coef) + x.exp > p - (s == -127 ? 0 : s) && x.coef != 0) {
            ResultError(ctx, 1438, QStringLiteral("value larger than specified precision allowed for this column"));
            return;
        }
        DecResult(ctx, x);
        return;
    }
    dec::Decimal x;
    if (!dec::FromValue(v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // The scale rounds the decimal digits (1.005 into NUMBER(6,2) is 1.01).
    if (s != -127)
        dec::RoundAt(x, -s, true);
    dec::Normalize(x);
    // The check sees the rounded value: 999.996 in NUMBER(5,2) becomes 1000, which has four whole
    // digits where three are allowed. For a scale above the precision the limit is negative:
    // NUMBER(2,3) accepts .005 (-2 against -1) and refuses .5 (0).
    if (p > 0 && x.coef != 0 && dec::Digits(x.coef) + x.exp > p - (s == -127 ? 0 : s)) {
        ResultError(ctx, 1438, QStringLiteral("value larger than specified precision allowed for this column"));
        return;
    }
    DecResult(ctx, x);
}

// The value for a DATE (kind 2) or TIMESTAMP (kind 3, p its fractional digits, s&1 WITH TIME
// ZONE) column.
void CvDatetime(sqlite3_context *ctx, sqlite3_value *v, int kind, int p, int s)
{
    const int vt = sqlite3_value_type(v);
    QDateTime dt;
    if (ValueIsDate(v, dt)) {
        // A DATE column holds whole seconds, so a longer value loses its fraction and zone by
        // truncation, not by rounding: 10:20:30.9 is stored as 10:20:30.
        if (kind == 2 && sqlite3_value_bytes(v) != 19) {
            ResultDate(ctx, WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
        } else if (kind == 3) {
            // Kept to the column's fractional precision.
            int nanos = FractionNanos(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            const int before = nanos;
            // A WITH TIME ZONE column keeps the value's zone; a plain TIMESTAMP its wall time.
            const int zone = (s & 1) ? ZoneOffsetOf(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)) : kNoZone;
            const QString suffix = zone != kNoZone ? ZoneSuffix(zone) : QString();
            // Milliseconds are taken out of dt because the fraction is now held in nanos;
            // RoundFraction then has to add no more than a whole second to it.
            dt = WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
            RoundFraction(dt, nanos, p);
            const QString stored = TimestampText(dt, nanos) + suffix;
            // When the fraction is unchanged and the length agrees, the value already has its
            // stored form and is returned as it is. A dropped zone or a fraction written with
            // another number of digits shows up as a different length.
            if (nanos == before && sqlite3_value_bytes(v) == stored.toUtf8().size())
                sqlite3_result_value(ctx, v);
            else
                ResultText(ctx, stored);
        } else {
            sqlite3_result_value(ctx, v);
        }
        return;
    }
    // Text that is not in the stored date form goes on to be read by the session's format; a value
    // of another type cannot be a date.
    if (vt != SQLITE_TEXT) {
        ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
        return;
    }
    int code = 0, nanos = 0, zone = kNoZone;
    const QString fmt = kind == 3 && (s & 1) ? S(ctx)->nls.value(QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT")) : DateFormatOf(S(ctx), kind == 3);
    if (!ParseDate(Text(v), fmt, dt, code, DateLanguageOf(S(ctx)), &nanos, &zone)) {
        DateError(ctx, code);
        return;
    }
    if (kind == 3) {
        // ParseDate also put the milliseconds of the fraction into dt, so they are removed before
        // nanos is rounded and written out.
        dt = WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
        RoundFraction(dt, nanos, p);
        // The zone is read for a plain TIMESTAMP column too, but it is written only for a WITH
        // TIME ZONE column.
        ResultText(ctx, TimestampText(dt, nanos) + ((s & 1) && zone != kNoZone ? ZoneSuffix(zone) : QString()));
    } else {
        ResultDate(ctx, dt, false);
    }
}

// The value for a RAW or BLOB column of length p (0: none); text is read as hex digits.
void CvRaw(sqlite3_context *ctx, sqlite3_value **argv, int p)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QByteArray hex = ValueAsText(v).toLatin1();
        // The characters are checked beforehand because QByteArray::fromHex skips invalid ones
        // silently. The cast is needed because isxdigit is undefined for a negative char.
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                ResultError(ctx, 1465, QStringLiteral("invalid hex number"));
                return;
            }
        const QByteArray b = QByteArray::fromHex(hex);
        // The limit counts bytes, not hex digits: '0A1B2C' is three bytes and fits a length of 3.
        if (p > 0 && b.size() > p) {
            ValueTooLarge(ctx, argv[5], b.size(), p);
            return;
        }
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    if (p > 0 && sqlite3_value_bytes(v) > p) {
        ValueTooLarge(ctx, argv[5], sqlite3_value_bytes(v), p);
        return;
    }
    sqlite3_result_value(ctx, v);
}

// The value for a BINARY_DOUBLE or BINARY_FLOAT column.
void CvBinaryNumber(sqlite3_context *ctx, sqlite3_value *v)
{
    // SQLite integers and doubles are stored as they are, with no precision or scale to apply.
    // Other values are converted by NumArg, and a whole result stays an integer.
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    double d;
    bool isInt;
    qint64 iv;
    if (!NumArg(ctx, v, d, isInt, iv))
        return;
    if (isInt)
        sqlite3_result_int64(ctx, iv);
    else
        sqlite3_result_double(ctx, d);
}

// ora_cv(value, kind, p, s, notNullMode, label): the value written into a column.
// kind 0 text (p length, s&1 char semantics, s&2 CHAR padding), 1 number(p,s), 2 date,
// 3 timestamp, 4 raw/blob (p length), 5 other.
void fnCv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int kind = sqlite3_value_int(argv[1]);
    const int p = sqlite3_value_int(argv[2]), s = sqlite3_value_int(argv[3]);
    const int nullMode = sqlite3_value_int(argv[4]);
    const int vt = sqlite3_value_type(v);
    // Empty text counts as NULL, as it does in Oracle, except for kind 5, where it is kept as
    // empty text.
    const bool empty = vt == SQLITE_NULL || (vt == SQLITE_TEXT && sqlite3_value_bytes(v) == 0 && kind != 5);
    if (empty) {
        // Mode 1 refuses NULL with the message for an insert and mode 2 with the one for an
        // update. With another mode the column accepts NULL.
        if (nullMode == 1) {
            ResultError(ctx, 1400, QStringLiteral("cannot insert NULL into (%1)").arg(Text(argv[5])));
            return;
        }
        if (nullMode == 2) {
            ResultError(ctx, 1407, QStringLiteral("cannot update (%1) to NULL").arg(Text(argv[5])));
            return;
        }
        sqlite3_result_null(ctx);
        return;
    }
    switch (kind) {
    case 0: CvText(ctx, argv, p, s); return;
    case 1: CvNumber(ctx, v, p, s); return;
    case 2:
    case 3: CvDatetime(ctx, v, kind, p, s); return;
    case 4: CvRaw(ctx, argv, p); return;
    // Kind 6 is a BINARY_DOUBLE or BINARY_FLOAT column. Kind 5 and unlisted kinds take the default
    // and pass through unchanged.
    case 6: CvBinaryNumber(ctx, v); return;
    default: sqlite3_result_value(ctx, v);
    }
}

} // namespace

// A count of -1 lets SQLite accept any number of arguments, and the functions then look at argc
// for the optional ones. They read argv[0] without a test, so the SQL must pass at least one.
// ora_cv reads six fixed positions, hence its count of 6.
void sqlfn::RegisterConversionFunctions(sqlite3 *db, Session *session)
{
    static const Fn fns[] = {
        {"ora_to_char", -1, fnToChar, false},
        {"ora_to_date", -1, fnToDateF, false},
        {"ora_to_timestamp", -1, fnToTimestampF, false},
        {"ora_to_timestamp_tz", -1, fnToTimestampTzF, false},
        {"ora_date_literal", 1, fnDateLiteral, true},
        {"ora_ts_literal", 1, fnTsLiteral, true},
        {"ora_to_number", -1, fnToNumber, true},
        {"ora_cv", 6, fnCv, false},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
