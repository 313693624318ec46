// Dates: the statement's SYSDATE and SYSTIMESTAMP, ROUND and TRUNC (of dates, and of numbers
// through the same call), ADD_MONTHS, MONTHS_BETWEEN, LAST_DAY, NEXT_DAY and EXTRACT.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// The time of the statement that runs, the same for all its rows and calls.
QDateTime StatementNow(sqlite3_context *ctx)
{
    const Session *s = S(ctx);
    if (!s || !s->statementNow)
        return QDateTime::currentDateTime();
    std::optional<QDateTime> &now = *s->statementNow;
    if (!now)
        now = QDateTime::currentDateTime();
    return *now;
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **) { ResultDate(ctx, StatementNow(ctx)); }

void fnSystimestamp(sqlite3_context *ctx, int, sqlite3_value **) { ResultDate(ctx, StatementNow(ctx), true); }

// The units of TRUNC and ROUND on dates; Other is one that rounds at its half.
enum class Unit { Month, Quarter, Year, Century, Other };

// The start of the unit of a TRUNC or ROUND date format that holds dt, and the start of the
// next one; false for a format that names no unit.
bool DateUnit(const QDateTime &dt, const QString &fmt, QDateTime &start, QDateTime &next, Unit &unit, int firstDay)
{
    unit = Unit::Other;
    const QString f = fmt.toUpper();
    const QDate d = dt.date();
    const QTime midnight(0, 0);
    auto in = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (f == QLatin1String(n))
                return true;
        return false;
    };
    auto days = [&](const QDate &from, int length) {
        start = WallDateTime(from, midnight);
        next = WallDateTime(from.addDays(length), midnight);
        return true;
    };
    // The ISO year begins on the Monday of the week that holds 4 January.
    auto isoStart = [](int year) {
        const QDate jan4(year, 1, 4);
        return jan4.addDays(1 - jan4.dayOfWeek());
    };
    if (f.isEmpty() || in({"DD", "DDD", "J"}))
        return days(d, 1);
    if (in({"MM", "MON", "MONTH", "RM"})) {
        unit = Unit::Month;
        const QDate first(d.year(), d.month(), 1);
        start = WallDateTime(first, midnight);
        next = WallDateTime(first.addMonths(1), midnight);
        return true;
    }
    if (in({"Q"})) {
        unit = Unit::Quarter;
        const QDate first(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
        start = WallDateTime(first, midnight);
        next = WallDateTime(first.addMonths(3), midnight);
        return true;
    }
    if (in({"SYYYY", "YYYY", "YEAR", "SYEAR", "YYY", "YY", "Y", "RR", "RRRR"})) {
        unit = Unit::Year;
        start = WallDateTime(QDate(d.year(), 1, 1), midnight);
        next = WallDateTime(QDate(d.year() + 1, 1, 1), midnight);
        return true;
    }
    if (in({"CC", "SCC"})) {
        unit = Unit::Century;
        const int first = d.year() > 0 ? (d.year() - 1) / 100 * 100 + 1 : d.year() / 100 * 100 - 99;
        start = WallDateTime(QDate(first, 1, 1), midnight);
        next = WallDateTime(QDate(first + 100, 1, 1), midnight);
        return true;
    }
    if (in({"IYYY", "IYY", "IY", "I"})) {
        int y = d.year();
        if (d < isoStart(y))
            --y;
        else if (d >= isoStart(y + 1))
            ++y;
        start = WallDateTime(isoStart(y), midnight);
        next = WallDateTime(isoStart(y + 1), midnight);
        return true;
    }
    if (in({"WW"}))
        return days(QDate(d.year(), 1, 1).addDays((d.dayOfYear() - 1) / 7 * 7), 7);
    if (in({"W"}))
        return days(QDate(d.year(), d.month(), 1).addDays((d.day() - 1) / 7 * 7), 7);
    if (in({"IW"}))
        return days(d.addDays(1 - d.dayOfWeek()), 7);
    if (in({"D", "DY", "DAY"})) // from the territory's first day
        return days(d.addDays(-((d.dayOfWeek() - firstDay + 7) % 7)), 7);
    if (in({"HH", "HH24", "HH12"})) {
        start = WallDateTime(d, QTime(dt.time().hour(), 0));
        next = start.addSecs(3600);
        return true;
    }
    if (in({"MI"})) {
        start = WallDateTime(d, QTime(dt.time().hour(), dt.time().minute()));
        next = start.addSecs(60);
        return true;
    }
    return false;
}

// ROUND goes up from the unit's rounding point: the sixteenth day for a month and a quarter's
// second month, July 1 for a year, the year 51 for a century; half the unit for the others.
bool RoundsUp(const QDateTime &dt, Unit unit, const QDateTime &start, const QDateTime &next)
{
    switch (unit) {
    case Unit::Month: return dt.date().day() >= 16;
    case Unit::Quarter: return dt.date() >= start.date().addMonths(1).addDays(15);
    case Unit::Year: return dt.date().month() >= 7;
    case Unit::Century: return dt.date().year() >= start.date().year() + 50;
    case Unit::Other: break;
    }
    return start.msecsTo(dt) * 2 >= start.msecsTo(next);
}

void RoundTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (ValueIsDate(argv[0], dt)) {
        const QString fmt = argc > 1 ? Text(argv[1]) : QString();
        QDateTime start, next;
        Unit unit;
        if (!DateUnit(dt, fmt, start, next, unit, FirstDayOf(S(ctx)->nls.value(QStringLiteral("NLS_TERRITORY"))))) {
            ResultError(ctx, 1898, QStringLiteral("too many precision specifiers"));
            return;
        }
        ResultDate(ctx, round && RoundsUp(dt, unit, start, next) ? next : start);
        return;
    }
    double places = 0;
    dec::Decimal v;
    if (!dec::FromValue(argv[0], v)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (argc > 1 && !IsNull(argv[1]) && !NumArg(ctx, argv[1], places))
        return;
    if (argc > 1 && IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    // On the decimal digits themselves: ROUND(1.005, 2) is 1.01.
    dec::RoundAt(v, -int(std::max(-1000.0, std::min(1000.0, std::trunc(places)))), round);
    DecResult(ctx, v);
}
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv) { RoundTrunc(ctx, argc, argv, true); }

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) { RoundTrunc(ctx, argc, argv, false); }

void fnTruncSec(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!ValueIsDate(argv[0], dt)) { sqlite3_result_value(ctx, argv[0]); return; }
    ResultDate(ctx, WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
}

void fnAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    double n;
    if (!ArgDate(ctx, argv[0], dt) || !NumArg(ctx, argv[1], n))
        return;
    const QDate d = dt.date();
    if (std::abs(n) > 12.0 * 15000) { // past any year a date can hold
        ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
        return;
    }
    QDate r = d.addMonths(int(n));
    if (d.day() == d.daysInMonth())
        r = QDate(r.year(), r.month(), r.daysInMonth());
    ResultDate(ctx, WallDateTime(r, dt.time()));
}

void fnMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QDateTime a, b;
    if (!ArgDate(ctx, argv[0], a) || !ArgDate(ctx, argv[1], b))
        return;
    const int months = (a.date().year() - b.date().year()) * 12 + a.date().month() - b.date().month();
    const bool bothLast = a.date().day() == a.date().daysInMonth() && b.date().day() == b.date().daysInMonth();
    if (a.date().day() == b.date().day() || bothLast) {
        sqlite3_result_int(ctx, months);
        return;
    }
    // The rest is a fraction of a 31-day month, in decimal: 14/31 has 38 digits, not a double's 17.
    const qint64 secsA = a.date().day() * 86400LL + a.time().msecsSinceStartOfDay() / 1000;
    const qint64 secsB = b.date().day() * 86400LL + b.time().msecsSinceStartOfDay() / 1000;
    dec::Decimal part, whole{months, 0}, sum;
    dec::Div(dec::Decimal{secsA - secsB, 0}, dec::Decimal{31 * 86400, 0}, part);
    dec::Add(whole, part, sum);
    DecResult(ctx, sum);
}

void fnLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (!ArgDate(ctx, argv[0], dt))
        return;
    ResultDate(ctx, WallDateTime(QDate(dt.date().year(), dt.date().month(), dt.date().daysInMonth()), dt.time()));
}

// The fields of a zoned value are those of its UTC time, as the server gives them.
void fnExtract(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (!ArgDate(ctx, argv[1], dt))
        return;
    int zone = kNoZone, nanos = 0;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        zone = ZoneOffsetOf(raw, sqlite3_value_bytes(argv[1]));
        nanos = FractionNanos(raw, sqlite3_value_bytes(argv[1]));
    }
    const QString f = Text(argv[0]);
    if (f.startsWith(QLatin1String("TIMEZONE_"))) {
        if (zone == kNoZone) { ResultError(ctx, 30076, QStringLiteral("invalid extract field for extract source")); return; }
        if (f == QLatin1String("TIMEZONE_HOUR")) sqlite3_result_int(ctx, zone / 3600);
        else if (f == QLatin1String("TIMEZONE_MINUTE")) sqlite3_result_int(ctx, zone / 60 % 60);
        else if (f == QLatin1String("TIMEZONE_REGION") || f == QLatin1String("TIMEZONE_ABBR")) ResultText(ctx, QStringLiteral("UNKNOWN"));
        else ResultError(ctx, 907, QStringLiteral("missing right parenthesis"));
        return;
    }
    if (zone != kNoZone)
        dt = dt.addSecs(-zone);
    dec::Decimal d;
    if (DatetimeField(f, dt, nanos, d))
        DecResult(ctx, d);
    else
        ResultError(ctx, 907, QStringLiteral("missing right parenthesis"));
}

// NEXT_DAY(date, day name): the first later date on that weekday, time kept; the name in the
// session's date language, whole or abbreviated.
void fnNextDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (!ArgDate(ctx, argv[0], dt))
        return;
    const DateNames &names = DateNamesOf(DateLanguageOf(S(ctx)));
    const QString want = Text(argv[1]).trimmed();
    int day = -1;
    for (int k = 0; k < 7 && day < 0; ++k)
        if (want.compare(QString::fromUtf8(names.days[k]), Qt::CaseInsensitive) == 0
            || want.compare(QString::fromUtf8(names.dayAbbr[k]), Qt::CaseInsensitive) == 0)
            day = k + 1;
    if (day < 0) { ResultError(ctx, 1846, QStringLiteral("not a valid day of the week")); return; }
    int ahead = (day - dt.date().dayOfWeek() + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    ResultDate(ctx, dt.addDays(ahead));
}

} // namespace

void sqlfn::RegisterDateFunctions(sqlite3 *db, Session *session)
{
    static const Fn fns[] = {
        {"ora_sysdate", 0, fnSysdate, false},
        {"ora_systimestamp", 0, fnSystimestamp, false},
        {"ora_round", -1, fnRound, true},
        {"ora_trunc", -1, fnTrunc, true},
        {"ora_trunc_sec", 1, fnTruncSec, true},
        {"ora_next_day", 2, fnNextDay, false},
        {"ora_add_months", 2, fnAddMonths, true},
        {"ora_months_between", 2, fnMonthsBetween, true},
        {"ora_last_day", 1, fnLastDay, true},
        {"ora_extract", 2, fnExtract, true},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
