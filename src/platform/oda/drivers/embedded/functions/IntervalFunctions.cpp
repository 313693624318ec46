// The SQL functions of intervals and time zones: datetime differences and sums with intervals,
// the instants of TIMESTAMP WITH TIME ZONE values (their order, MIN and MAX), NUMTODSINTERVAL,
// NUMTOYMINTERVAL, TO_DSINTERVAL, TO_YMINTERVAL, FROM_TZ, AT TIME ZONE, SYS_EXTRACT_UTC,
// SESSIONTIMEZONE, TZ_OFFSET, NEW_TIME and EXTRACT of an interval. The values themselves are
// in values/EmbeddedInterval.cpp.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace oda::embedded {

using namespace sqlfn;

namespace {

constexpr qint64 kNanosPerSecond = 1000000000LL;
constexpr qint64 kNanosPerDay = 86400LL * kNanosPerSecond;

QString UnitArgText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v))).trimmed().toUpper();
}

// Floor division, so that negative intervals carry the right way.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool TimestampArg(sqlite3_value *v, QDateTime &dt, int &nanos)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int len = sqlite3_value_bytes(v);
    if (!ParseWallText(p, len, dt))
        return false;
    nanos = FractionNanos(p, len);
    dt = dt.addMSecs(-dt.time().msec());
    return true;
}

void ResultStamp(sqlite3_context *ctx, const QDateTime &dt, int nanos, bool timestamp, int zone = kNoZone)
{
    if (dt.date().year() < -4712 || dt.date().year() > 9999) {
        ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
        return;
    }
    QString text = timestamp ? TimestampText(dt, nanos) : DateText(dt);
    if (timestamp && zone != kNoZone)
        text += ZoneSuffix(zone); // a TIMESTAMP WITH TIME ZONE stays in its zone
    const QByteArray b = text.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

int ZoneArg(sqlite3_value *v)
{
    return ZoneOffsetOf(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A datetime as seconds of its wall time on a day count that has no summer time.
qint64 WallSeconds(const QDateTime &dt) { return dt.date().toJulianDay() * 86400 + dt.time().msecsSinceStartOfDay() / 1000; }

// The session zone's offset at a wall time; one the zone skips takes the offset of the instant
// that reads as that wall time in UTC, which is next to the change.
int SessionOffset(const QDateTime &wall)
{
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return local.isValid() ? local.offsetFromUtc() : WallDateTime(wall.date(), wall.time()).toLocalTime().offsetFromUtc();
}

// ora_ts_diff(a, b): a - b as an INTERVAL DAY TO SECOND when either is a TIMESTAMP. Without a
// time zone on either side the wall times subtract; with one, both sides count as instants, a
// value without a zone being in the session's (the machine's) time zone.
void fnTsDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime a, b;
    int na = 0, nb = 0;
    if (!TimestampArg(argv[0], a, na) || !TimestampArg(argv[1], b, nb)) {
        ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected TIMESTAMP got NUMBER"));
        return;
    }
    qint64 sa = WallSeconds(a), sb = WallSeconds(b);
    int za = ZoneArg(argv[0]), zb = ZoneArg(argv[1]);
    if (za != kNoZone || zb != kNoZone) {
        if (za == kNoZone)
            za = SessionOffset(a);
        if (zb == kNoZone)
            zb = SessionOffset(b);
        sa -= za;
        sb -= zb;
    }
    // Nanoseconds in 64 bits reach some 292 years either way.
    const qint64 secs = sa - sb;
    qint64 ns;
    if (secs > 9200000000LL || secs < -9200000000LL || __builtin_mul_overflow(secs, kNanosPerSecond, &ns)
        || __builtin_add_overflow(ns, qint64(na) - qint64(nb), &ns)) {
        ResultError(ctx, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return;
    }
    sqlite3_result_int64(ctx, ns);
}

// ora_tz_instant(datetime): the UTC instant as a text that sorts as the instants do, for
// comparing TIMESTAMP WITH TIME ZONE values of different zones.
// The UTC instant of a datetime value, in seconds of a day count and nanoseconds; false for
// a value that is no datetime.
bool TzInstant(const char *p, int len, qint64 &secs, int &nanos)
{
    QDateTime dt;
    if (!p || !ParseWallText(p, len, dt))
        return false;
    nanos = FractionNanos(p, len);
    dt = dt.addMSecs(-dt.time().msec());
    int zone = ZoneOffsetOf(p, len);
    if (zone == kNoZone)
        zone = SessionOffset(dt);
    secs = WallSeconds(dt) - zone;
    return true;
}

bool TzInstant(sqlite3_value *v, qint64 &secs, int &nanos)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    return TzInstant(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v), secs, nanos);
}

// The collation ora_tz: datetime texts by their instant (equal instants in other zones are
// equal), for GROUP BY and DISTINCT over zoned timestamps. Other texts come after them, bytewise.
int CompareInstants(void *, int la, const void *a, int lb, const void *b)
{
    qint64 sa = 0, sb = 0;
    int na = 0, nb = 0;
    const bool okA = TzInstant(static_cast<const char *>(a), la, sa, na);
    const bool okB = TzInstant(static_cast<const char *>(b), lb, sb, nb);
    if (okA && okB)
        return sa != sb ? (sa < sb ? -1 : 1) : (na != nb ? (na < nb ? -1 : 1) : 0);
    if (okA != okB)
        return okA ? -1 : 1;
    const int c = std::memcmp(a, b, size_t(std::min(la, lb)));
    return c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
}

void fnTzInstant(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 secs = 0;
    int nanos = 0;
    if (!TzInstant(argv[0], secs, nanos)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QDate day = QDate::fromJulianDay(FloorDiv(secs, 86400));
    const qint64 rest = secs - FloorDiv(secs, 86400) * 86400;
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + QTime(0, 0).addSecs(int(rest)).toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.')
        + QString::number(nanos).rightJustified(9, QLatin1Char('0'));
    const QByteArray b = text.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// ora_range_key(x): a datetime as whole microseconds (a zoned one at its instant), the numeric
// key a RANGE window with an offset needs; its offsets are microseconds too.
void fnRangeKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    qint64 secs = 0;
    int nanos = 0;
    if (ZoneOffsetOf(p, len) != kNoZone) {
        if (!TzInstant(p, len, secs, nanos)) {
            sqlite3_result_null(ctx);
            return;
        }
    } else {
        QDateTime dt;
        if (!TimestampArg(argv[0], dt, nanos)) {
            sqlite3_result_null(ctx);
            return;
        }
        secs = WallSeconds(dt);
    }
    sqlite3_result_int64(ctx, secs * 1000000 + nanos / 1000);
}

// ora_tzmin(x), ora_tzmax(x): MIN and MAX of zoned timestamps by their instant; the value
// keeps its own zone (of equal instants, the first one read).
struct TzExtreme
{
    sqlite3_value *best;
    qint64 secs;
    int nanos;
};

void TzExtremeStep(sqlite3_context *ctx, sqlite3_value *v, bool max)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = static_cast<TzExtreme *>(sqlite3_aggregate_context(ctx, sizeof(TzExtreme)));
    if (!st)
        return;
    qint64 secs = 0;
    int nanos = 0;
    if (!TzInstant(v, secs, nanos)) {
        ResultError(ctx, 1861, QStringLiteral("literal does not match format string"));
        return;
    }
    if (st->best) {
        const bool better = max ? (secs > st->secs || (secs == st->secs && nanos > st->nanos))
                                : (secs < st->secs || (secs == st->secs && nanos < st->nanos));
        if (!better)
            return;
        sqlite3_value_free(st->best);
    }
    st->best = sqlite3_value_dup(v);
    st->secs = secs;
    st->nanos = nanos;
}
void fnTzMinStep(sqlite3_context *ctx, int, sqlite3_value **argv) { TzExtremeStep(ctx, argv[0], false); }
void fnTzMaxStep(sqlite3_context *ctx, int, sqlite3_value **argv) { TzExtremeStep(ctx, argv[0], true); }

// ora_extract_interval(field, value, year_to_month): EXTRACT from an interval keeps its sign.
void fnExtractInterval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    dec::Decimal d;
    if (!IntervalField(UnitArgText(argv[0]), sqlite3_value_int64(argv[1]), sqlite3_value_int(argv[2]) != 0, d))
        ResultError(ctx, 30076, QStringLiteral("invalid extract field for extract source"));
    else
        dec::Result(ctx, d);
}

// The datetime of argv[0], the first of n arguments none of which may be NULL; false when the
// result is already given (NULL for a NULL argument, ORA-00932 for a value of another type).
bool StampArgs(sqlite3_context *ctx, sqlite3_value **argv, int n, QDateTime &dt, int &nanos, const char *expected = "DATE")
{
    for (int i = 0; i < n; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return false;
        }
    if (!TimestampArg(argv[0], dt, nanos)) {
        ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected %1 got NUMBER").arg(QLatin1String(expected)));
        return false;
    }
    return true;
}

// ora_add_ds(date, nanoseconds, is_timestamp)
void fnAddDs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    int nanos = 0;
    if (!StampArgs(ctx, argv, 2, dt, nanos))
        return;
    const qint64 delta = sqlite3_value_int64(argv[1]);
    const qint64 total = qint64(nanos) + delta % kNanosPerSecond;
    const qint64 secs = delta / kNanosPerSecond + FloorDiv(total, kNanosPerSecond);
    dt = dt.addSecs(secs);
    ResultStamp(ctx, dt, int(total - FloorDiv(total, kNanosPerSecond) * kNanosPerSecond), sqlite3_value_int(argv[2]) != 0,
                ZoneArg(argv[0]));
}

// ora_add_ym(date, months, is_timestamp): a day the month does not have is an error, as in Oracle.
void fnAddYm(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    int nanos = 0;
    if (!StampArgs(ctx, argv, 2, dt, nanos))
        return;
    const qint64 months = sqlite3_value_int64(argv[1]);
    const QDate d = dt.date();
    const qint64 index = qint64(d.year()) * 12 + (d.month() - 1) + months;
    const int year = int(FloorDiv(index, 12)), month = int(index - FloorDiv(index, 12) * 12) + 1;
    if (year < -4712 || year > 9999) {
        ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
        return;
    }
    const QDate first(year, month, 1);
    if (d.day() > first.daysInMonth()) {
        ResultError(ctx, 1839, QStringLiteral("date not valid for month specified"));
        return;
    }
    ResultStamp(ctx, WallDateTime(QDate(year, month, d.day()), dt.time()), nanos, sqlite3_value_int(argv[2]) != 0, ZoneArg(argv[0]));
}

bool NumberArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        bool ok = false;
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v))).trimmed().toDouble(&ok);
        if (ok)
            return true;
        break;
    }
    default:
        break;
    }
    ResultError(ctx, 1722, QStringLiteral("invalid number"));
    return false;
}

// The units NUMTODSINTERVAL and NUMTOYMINTERVAL take, in the interval's own unit.
struct IntervalUnit
{
    const char *name;
    double factor;
};
const IntervalUnit kDayToSecondUnits[] = {{"DAY", double(kNanosPerDay)},
                                          {"HOUR", 3600.0 * double(kNanosPerSecond)},
                                          {"MINUTE", 60.0 * double(kNanosPerSecond)},
                                          {"SECOND", double(kNanosPerSecond)}};
const IntervalUnit kYearToMonthUnits[] = {{"YEAR", 12}, {"MONTH", 1}};

// NUMTODSINTERVAL(n, unit) rounds to whole nanoseconds, NUMTOYMINTERVAL(n, unit) truncates to
// whole months; limit: the most the interval's leading precision holds.
template <size_t N>
void NumToInterval(sqlite3_context *ctx, sqlite3_value **argv, const IntervalUnit (&units)[N], bool months, double limit)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double n;
    if (!NumberArg(ctx, argv[0], n))
        return;
    const QString unit = UnitArgText(argv[1]);
    double factor = 0;
    for (const IntervalUnit &u : units)
        if (unit == QLatin1String(u.name))
            factor = u.factor;
    if (factor == 0) {
        ResultError(ctx, 1760, QStringLiteral("illegal argument for function"));
        return;
    }
    const double v = months ? std::trunc(n * factor) : std::round(n * factor);
    if (!(std::fabs(v) < limit)) {
        ResultError(ctx, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_int64(v));
}

void fnNumToDs(sqlite3_context *ctx, int, sqlite3_value **argv) { NumToInterval(ctx, argv, kDayToSecondUnits, false, 9.0e18); }
void fnNumToYm(sqlite3_context *ctx, int, sqlite3_value **argv) { NumToInterval(ctx, argv, kYearToMonthUnits, true, 1.2e10); }

// Whole nanoseconds or months of an interval value (a product may have a fraction).
void fnWhole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0])); return;
    default: {
        double d;
        if (!NumberArg(ctx, argv[0], d))
            return;
        sqlite3_result_int64(ctx, sqlite3_int64(std::llround(d)));
    }
    }
}
} // namespace

// TO_DSINTERVAL('D HH:MI:SS[.FF]') and TO_YMINTERVAL('Y-M'): the text of an interval literal.
void ToInterval(sqlite3_context *ctx, sqlite3_value *v, bool yearToMonth)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
    bool ym = false;
    qint64 value = 0;
    if (text.isEmpty()
        || !ParseIntervalLiteral(text, yearToMonth ? QStringLiteral("YEAR") : QStringLiteral("DAY"),
                                 yearToMonth ? QStringLiteral("MONTH") : QStringLiteral("SECOND"), ym, value)
        || ym != yearToMonth) {
        ResultError(ctx, 1867, QStringLiteral("the interval is invalid"));
        return;
    }
    sqlite3_result_int64(ctx, value);
}
void fnToDsInterval(sqlite3_context *ctx, int, sqlite3_value **argv) { ToInterval(ctx, argv[0], false); }
void fnToYmInterval(sqlite3_context *ctx, int, sqlite3_value **argv) { ToInterval(ctx, argv[0], true); }

namespace {

// ---- time zones

// A UTC instant (seconds on the wall-second day count) as a date-time in UTC.
QDateTime UtcWall(qint64 secs)
{
    const qint64 day = FloorDiv(secs, 86400);
    return WallDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(secs - day * 86400) * 1000));
}

// The offset of a zone ('+02:00', 'UTC', a region) at a UTC instant; false for an unknown zone.
bool ZoneOffsetAt(const QString &zoneIn, qint64 utcSecs, int &offset)
{
    const QString zone = zoneIn.trimmed();
    if (zone.startsWith(QLatin1Char('+')) || zone.startsWith(QLatin1Char('-')) || zone.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0
        || zone.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0 || zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return ZoneOffsetFromText(zone, QDateTime(), offset);
    const QTimeZone tz(zone.toUtf8());
    if (zone.isEmpty() || !tz.isValid())
        return false;
    offset = tz.offsetFromUtc(UtcWall(utcSecs));
    return true;
}

// The session's time zone is the machine's: its offset at a UTC instant.
int LocalOffsetAt(qint64 utcSecs) { return UtcWall(utcSecs).toLocalTime().offsetFromUtc(); }

void ZoneNotFound(sqlite3_context *ctx) { ResultError(ctx, 1882, QStringLiteral("timezone region not found")); }

// FROM_TZ(timestamp, zone): the wall time read in the zone.
void fnFromTz(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    int nanos = 0;
    if (!StampArgs(ctx, argv, 2, dt, nanos, "TIMESTAMP"))
        return;
    int offset = 0;
    if (!ZoneOffsetFromText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))), dt, offset))
        return ZoneNotFound(ctx);
    ResultStamp(ctx, dt, nanos, true, offset);
}

// The UTC instant of a datetime (one without a zone is in the session's), shown in a zone: the
// given one, or the session's when zone is NULL (AT LOCAL); as a TIMESTAMP without zone in UTC
// for SYS_EXTRACT_UTC.
void AtZone(sqlite3_context *ctx, sqlite3_value *v, sqlite3_value *zone, bool utcWall)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 secs = 0;
    int nanos = 0;
    if (!TzInstant(v, secs, nanos)) {
        ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got NUMBER"));
        return;
    }
    if (utcWall)
        return ResultStamp(ctx, UtcWall(secs), nanos, true);
    int offset = 0;
    if (!zone)
        offset = LocalOffsetAt(secs);
    else if (sqlite3_value_type(zone) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    else if (!ZoneOffsetAt(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(zone))), secs, offset))
        return ZoneNotFound(ctx);
    ResultStamp(ctx, UtcWall(secs + offset), nanos, true, offset);
}
void fnAtZone(sqlite3_context *ctx, int, sqlite3_value **argv) { AtZone(ctx, argv[0], argv[1], false); }
void fnAtLocal(sqlite3_context *ctx, int, sqlite3_value **argv) { AtZone(ctx, argv[0], nullptr, false); }
void fnSysExtractUtc(sqlite3_context *ctx, int, sqlite3_value **argv) { AtZone(ctx, argv[0], nullptr, true); }

// SESSIONTIMEZONE: the machine's offset now, as the server shows an offset zone.
void fnSessionTimeZone(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray b = ZoneSuffix(QDateTime::currentDateTime().offsetFromUtc()).mid(1).toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// TZ_OFFSET(zone): the zone's offset now.
void fnTzOffset(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int offset = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch() + 2440588LL * 86400;
    if (!ZoneOffsetAt(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))), now, offset))
        return ZoneNotFound(ctx);
    const QByteArray b = ZoneSuffix(offset).mid(1).toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// NEW_TIME(date, from, to): the North American zone names of the function, fixed offsets.
void fnNewTime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    static const QHash<QString, int> zones = {
        {QStringLiteral("AST"), -4 * 60}, {QStringLiteral("ADT"), -3 * 60}, {QStringLiteral("BST"), -11 * 60},
        {QStringLiteral("BDT"), -10 * 60}, {QStringLiteral("CST"), -6 * 60}, {QStringLiteral("CDT"), -5 * 60},
        {QStringLiteral("EST"), -5 * 60}, {QStringLiteral("EDT"), -4 * 60}, {QStringLiteral("GMT"), 0},
        {QStringLiteral("HST"), -10 * 60}, {QStringLiteral("HDT"), -9 * 60}, {QStringLiteral("MST"), -7 * 60},
        {QStringLiteral("MDT"), -6 * 60}, {QStringLiteral("NST"), -3 * 60 - 30}, {QStringLiteral("PST"), -8 * 60},
        {QStringLiteral("PDT"), -7 * 60}, {QStringLiteral("YST"), -9 * 60}, {QStringLiteral("YDT"), -8 * 60},
    };
    QDateTime dt;
    int nanos = 0;
    if (!StampArgs(ctx, argv, 3, dt, nanos))
        return;
    const auto from = zones.constFind(UnitArgText(argv[1])), to = zones.constFind(UnitArgText(argv[2]));
    if (from == zones.constEnd() || to == zones.constEnd()) {
        ResultError(ctx, 1857, QStringLiteral("not a valid time zone"));
        return;
    }
    ResultStamp(ctx, dt.addSecs(qint64(*to - *from) * 60), 0, false);
}

// ora_interval_text(value, ym, wide): an interval as text in its canonical form, as TO_CHAR and
// || give it (DAY(2) TO SECOND(6), or DAY(9) TO SECOND(9) for a difference of datetimes).
void fnIntervalText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 v = sqlite3_value_int64(argv[0]);
    const bool wide = sqlite3_value_int(argv[2]) != 0;
    const QByteArray b = (sqlite3_value_int(argv[1]) ? IntervalYmText(v) : IntervalDsText(v, wide ? 9 : 2, wide ? 9 : 6)).toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

} // namespace

void RegisterIntervalFunctions(sqlite3 *db)
{
    // A region's offset and the machine's zone can change between runs: those are not deterministic.
    static const Fn fns[] = {
        {"ora_add_ds", 3, fnAddDs, true},
        {"ora_add_ym", 3, fnAddYm, true},
        {"ora_numtods", 2, fnNumToDs, true},
        {"ora_numtoym", 2, fnNumToYm, true},
        {"ora_to_dsinterval", 1, fnToDsInterval, true},
        {"ora_to_yminterval", 1, fnToYmInterval, true},
        {"ora_interval_whole", 1, fnWhole, true},
        {"ora_ts_diff", 2, fnTsDiff, true},
        {"ora_tz_instant", 1, fnTzInstant, true},
        {"ora_range_key", 1, fnRangeKey, true},
        {"ora_extract_interval", 3, fnExtractInterval, true},
        {"ora_from_tz", 2, fnFromTz, false},
        {"ora_at_zone", 2, fnAtZone, false},
        {"ora_at_local", 1, fnAtLocal, false},
        {"ora_sys_extract_utc", 1, fnSysExtractUtc, true},
        {"ora_sessiontimezone", 0, fnSessionTimeZone, false},
        {"ora_tz_offset", 1, fnTzOffset, false},
        {"ora_new_time", 3, fnNewTime, true},
        {"ora_interval_text", 3, fnIntervalText, true},
    };
    RegisterScalars(db, nullptr, fns);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation_v2(db, "ora_tz", SQLITE_UTF8, nullptr, CompareInstants, nullptr);
    sqlite3_create_function_v2(db, "ora_tzmin", 1, flags, nullptr, nullptr, fnTzMinStep, fnKeptValueFinal<TzExtreme>, nullptr);
    sqlite3_create_function_v2(db, "ora_tzmax", 1, flags, nullptr, nullptr, fnTzMaxStep, fnKeptValueFinal<TzExtreme>, nullptr);
}

} // namespace oda::embedded