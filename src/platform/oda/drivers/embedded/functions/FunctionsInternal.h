// The helpers the SQL function families share: reading arguments, setting results in Oracle's
// terms, numeric order across the stored forms, and each family's registration.
#pragma once
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace oda::embedded::sqlfn {

struct DateNames;
// The month and day names of a date language (AMERICAN for one it does not know).
const DateNames &DateNamesOf(const QString &language);

// Sets the error of a failed date conversion (a code of ParseDate) as the result.
void DateError(sqlite3_context *ctx, int code);

inline Session *S(sqlite3_context *ctx) { return static_cast<Session *>(sqlite3_user_data(ctx)); }

inline void ResultError(sqlite3_context *ctx, int code, const QString &text)
{
    const QByteArray m = EOraError::Format(code, text).toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

inline void ResultText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx); // Oracle has no empty string
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

inline bool IsNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

inline QString Text(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

inline bool ValueIsDate(sqlite3_value *v, QDateTime &dt)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return ParseWallText(p, sqlite3_value_bytes(v), dt);
}

inline bool YearInRange(sqlite3_context *ctx, const QDateTime &dt)
{
    // From Julian day 1, where TO_DATE(1, 'J') is, to the end of 9999.
    if (dt.date().toJulianDay() >= 1 && dt.date().year() <= 9999)
        return true;
    ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    return false;
}

inline void ResultDate(sqlite3_context *ctx, const QDateTime &dt, bool fraction = false)
{
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!YearInRange(ctx, dt))
        return;
    const QByteArray b = DateText(dt, fraction && dt.time().msec() != 0).toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

inline void ResultNumber(sqlite3_context *ctx, double d)
{
    if (std::isnan(d) || std::isinf(d)) {
        ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
        return;
    }
    if (std::floor(d) == d && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// A number from a value as Oracle's implicit conversion reads it; false: ORA-01722.
inline bool ToNumber(sqlite3_value *v, double &out, bool &isInt, qint64 &iv)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        iv = sqlite3_value_int64(v);
        out = double(iv);
        isInt = true;
        return true;
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        isInt = false;
        return true;
    case SQLITE_BLOB: {
        // A NUMBER of more digits than SQLite's types hold, for the functions that work on doubles.
        dec::Decimal d;
        if (!dec::IsEncoded(v) || !dec::FromValue(v, d))
            return false;
        out = dec::ToDouble(d);
        isInt = false;
        return true;
    }
    case SQLITE_TEXT: {
        const QString s = Text(v).trimmed();
        bool ok = false;
        iv = s.toLongLong(&ok);
        if (ok) {
            out = double(iv);
            isInt = true;
            return true;
        }
        out = s.toDouble(&ok);
        isInt = false;
        return ok && !s.isEmpty();
    }
    default:
        return false;
    }
}

// ToNumber for an argument; false after ORA-01722.
inline bool NumArg(sqlite3_context *ctx, sqlite3_value *v, double &out, bool &isInt, qint64 &iv)
{
    if (!ToNumber(v, out, isInt, iv)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return false;
    }
    return true;
}

inline bool NumArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    bool isInt;
    qint64 iv;
    return NumArg(ctx, v, out, isInt, iv);
}

// Stores an exact result; beyond Oracle's range it is ORA-01426.
inline void DecResult(sqlite3_context *ctx, const dec::Decimal &d)
{
    if (!dec::Result(ctx, d))
        ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
}

inline QString ValueAsText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return FormatOraNumber(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        dec::Decimal d;
        if (dec::IsEncoded(v) && dec::FromValue(v, d))
            return QString::fromStdString(dec::OraText(d));
        return QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper());
    }
    case SQLITE_NULL:
        return {};
    default:
        return Text(v);
    }
}

// Month and day names of the date languages (NLS_DATE_LANGUAGE), as UTF-8.
struct DateNames
{
    const char *language;
    const char *months[12];
    const char *monthAbbr[12];
    const char *days[7]; // Monday first
    const char *dayAbbr[7];
};

inline QString DateFormatOf(Session *s, bool ts) { return s->nls.value(ts ? QStringLiteral("NLS_TIMESTAMP_FORMAT") : QStringLiteral("NLS_DATE_FORMAT")); }

inline QString DateLanguageOf(Session *s) { return s->nls.value(QStringLiteral("NLS_DATE_LANGUAGE")); }

// The decimal and group characters of NLS_NUMERIC_CHARACTERS (or of an NLS parameter text
// "NLS_NUMERIC_CHARACTERS = ',.'" given to a function).
inline std::pair<QChar, QChar> NumericCharsOf(Session *s)
{
    const QString v = s->nls.value(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    if (v.size() == 2)
        return {v[0], v[1]};
    return {QLatin1Char('.'), QLatin1Char(',')};
}

inline bool ArgDate(sqlite3_context *ctx, sqlite3_value *v, QDateTime &dt)
{
    if (ValueIsDate(v, dt))
        return true;
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        int code = 0;
        if (ParseDate(Text(v), DateFormatOf(S(ctx), false), dt, code, DateLanguageOf(S(ctx))))
            return true;
        DateError(ctx, code);
        return false;
    }
    ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected DATE got NUMBER"));
    return false;
}

// Text read as a number by implicit conversion: the session's decimal character stands for the
// point, which is then no decimal character.
inline bool ImplicitDecimal(sqlite3_context *ctx, sqlite3_value *v, dec::Decimal &x)
{
    const QChar d = sqlite3_value_type(v) == SQLITE_TEXT && S(ctx) ? NumericCharsOf(S(ctx)).first : QLatin1Char('.');
    if (d == QLatin1Char('.'))
        return dec::FromValue(v, x);
    QString s = Text(v).trimmed();
    if (s.contains(QLatin1Char('.')))
        return false;
    s.replace(d, QLatin1Char('.'));
    const QByteArray u = s.toUtf8();
    return dec::Parse(u.constData(), size_t(u.size()), x);
}

inline bool IsNumberValue(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT || dec::IsEncoded(v);
}

// Numeric order of two NUMBER values in any stored form; false when one is no number.
inline bool CompareNumbers(sqlite3_value *a, sqlite3_value *b, int &cmp)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
        cmp = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT)) {
        // A long double holds every int64 and every double exactly.
        const long double x = ta == SQLITE_INTEGER ? (long double)sqlite3_value_int64(a) : sqlite3_value_double(a);
        const long double y = tb == SQLITE_INTEGER ? (long double)sqlite3_value_int64(b) : sqlite3_value_double(b);
        cmp = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    dec::Decimal x, y;
    if (!dec::FromValue(a, x) || !dec::FromValue(b, y))
        return false;
    cmp = dec::Compare(x, y);
    return true;
}

// SQLite's order for values that are no numbers: by storage class, then bytes.
inline int CompareStored(sqlite3_value *a, sqlite3_value *b)
{
    const auto rank = [](sqlite3_value *v) {
        const int t = sqlite3_value_type(v);
        return t == SQLITE_NULL ? 0 : t == SQLITE_INTEGER || t == SQLITE_FLOAT ? 1 : t == SQLITE_TEXT ? 2 : 3;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    const bool text = ra == 2;
    const auto *pa = static_cast<const unsigned char *>(text ? static_cast<const void *>(sqlite3_value_text(a)) : sqlite3_value_blob(a));
    const auto *pb = static_cast<const unsigned char *>(text ? static_cast<const void *>(sqlite3_value_text(b)) : sqlite3_value_blob(b));
    const int la = sqlite3_value_bytes(a), lb = sqlite3_value_bytes(b);
    const int c = (pa && pb) ? std::memcmp(pa, pb, size_t(std::min(la, lb))) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// Numbers in numeric order across their stored forms, anything else as SQLite stores it.
inline int CompareValues(sqlite3_value *a, sqlite3_value *b)
{
    int cmp = 0;
    if (!CompareNumbers(a, b, cmp))
        cmp = CompareStored(a, b);
    return cmp;
}

struct Fn
{
    const char *name;
    int args;
    void (*f)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// The final step of an aggregate whose state keeps one of its values in a member best (MIN and
// MAX): that value, or NULL when no row gave one.
template <class State> void fnKeptValueFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<State *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->best) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, st->best);
    sqlite3_value_free(st->best);
    st->best = nullptr;
}

// Registers a family's scalar functions, each with the session as its user data.
template <size_t N> void RegisterScalars(sqlite3 *db, Session *session, const Fn (&fns)[N])
{
    for (const Fn &f : fns) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, session, f.f, nullptr, nullptr, nullptr);
    }
}

void RegisterTextFunctions(sqlite3 *db, Session *session);
void RegisterNumberFunctions(sqlite3 *db, Session *session);
void RegisterDateFunctions(sqlite3 *db, Session *session);
void RegisterConversionFunctions(sqlite3 *db, Session *session);
void RegisterRegexpFunctions(sqlite3 *db, Session *session);
void RegisterLobRawFunctions(sqlite3 *db, Session *session);
void RegisterAggregateFunctions(sqlite3 *db, Session *session);
void RegisterSessionFunctions(sqlite3 *db, Session *session);

} // namespace oda::embedded::sqlfn
