// Oracle's SQL functions and operators as SQLite functions: NULL semantics ('' is NULL, || skips
// NULL), DATE arithmetic on the stored "yyyy-MM-dd HH:mm:ss" texts, format models, and the
// session's own values (USER, sequences, transaction id, ROWNUM, ROWID).
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/values/EmbeddedNumberFormat.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <cstring>
#include <tuple>

namespace oda::embedded {

namespace {

Session *S(sqlite3_context *ctx) { return static_cast<Session *>(sqlite3_user_data(ctx)); }

void ResultError(sqlite3_context *ctx, int code, const QString &text)
{
    const QByteArray m = EOraError::Format(code, text).toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

void ResultText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx); // Oracle has no empty string
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

bool IsNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString Text(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool ValueIsDate(sqlite3_value *v, QDateTime &dt)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return ParseWallText(p, sqlite3_value_bytes(v), dt);
}

bool YearInRange(sqlite3_context *ctx, const QDateTime &dt)
{
    // From Julian day 1, where TO_DATE(1, 'J') is, to the end of 9999.
    if (dt.date().toJulianDay() >= 1 && dt.date().year() <= 9999)
        return true;
    ResultError(ctx, 1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    return false;
}

void ResultDate(sqlite3_context *ctx, const QDateTime &dt, bool fraction = false)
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

void ResultTimestamp(sqlite3_context *ctx, const QDateTime &dt, int nanos)
{
    if (!dt.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!YearInRange(ctx, dt))
        return;
    const QByteArray b = TimestampText(dt, nanos).toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// A timestamp's fraction rounded to the given digits; a carry moves the second.
void RoundFraction(QDateTime &dt, int &nanos, int digits)
{
    if (digits >= 9 || digits < 0)
        return;
    int unit = 1;
    for (int k = digits; k < 9; ++k)
        unit *= 10;
    nanos = (nanos + unit / 2) / unit * unit;
    if (nanos >= 1000000000) {
        nanos -= 1000000000;
        dt = dt.addSecs(1);
    }
}

void ResultNumber(sqlite3_context *ctx, double d)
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
bool ToNumber(sqlite3_value *v, double &out, bool &isInt, qint64 &iv)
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

bool NumArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    bool isInt;
    qint64 iv;
    if (!ToNumber(v, out, isInt, iv)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return false;
    }
    return true;
}

// Stores an exact result; beyond Oracle's range it is ORA-01426.
void DecResult(sqlite3_context *ctx, const dec::Decimal &d)
{
    if (!dec::Result(ctx, d))
        ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
}

} // namespace

QString FormatOraNumber(double d)
{
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Whole numbers up to 40 digits are written out, as Oracle writes them.
    dec::Decimal x;
    if (std::floor(d) == d && std::fabs(d) < 1e40 && dec::FromDouble(d, x) && dec::Digits(x.coef) <= 15)
        return QString::fromStdString(dec::OraText(x));
    QString s = QString::number(d, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Written out as a NUMBER is (.00001, not 1E-05), in scientific notation only beyond that.
        const QByteArray u = s.toLatin1();
        dec::Decimal x;
        if (dec::Parse(u.constData(), size_t(u.size()), x))
            return QString::fromStdString(dec::OraText(x));
        return s.toUpper();
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

namespace {

QString ValueAsText(sqlite3_value *v)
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
const DateNames kDateNames[] = {
    {"AMERICAN",
     {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"},
     {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"},
     {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"},
     {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}},
    {"GERMAN",
     {"JANUAR", "FEBRUAR", "M\xc3\x84RZ", "APRIL", "MAI", "JUNI", "JULI", "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER"},
     {"JAN", "FEB", "MRZ", "APR", "MAI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEZ"},
     {"MONTAG", "DIENSTAG", "MITTWOCH", "DONNERSTAG", "FREITAG", "SAMSTAG", "SONNTAG"},
     {"MO", "DI", "MI", "DO", "FR", "SA", "SO"}},
    {"FRENCH",
     {"JANVIER", "F\xc3\x89VRIER", "MARS", "AVRIL", "MAI", "JUIN", "JUILLET", "AO\xc3\x9bT", "SEPTEMBRE", "OCTOBRE", "NOVEMBRE",
      "D\xc3\x89" "CEMBRE"},
     {"JANV.", "F\xc3\x89VR.", "MARS", "AVR.", "MAI", "JUIN", "JUIL.", "AO\xc3\x9bT", "SEPT.", "OCT.", "NOV.", "D\xc3\x89" "C."},
     {"LUNDI", "MARDI", "MERCREDI", "JEUDI", "VENDREDI", "SAMEDI", "DIMANCHE"},
     {"LUN.", "MAR.", "MER.", "JEU.", "VEN.", "SAM.", "DIM."}},
};

const DateNames *FindDateNames(const QString &language)
{
    const QString l = language.trimmed().toUpper();
    if (l.isEmpty() || l == QLatin1String("ENGLISH"))
        return &kDateNames[0];
    for (const DateNames &n : kDateNames)
        if (l == QLatin1String(n.language))
            return &n;
    return nullptr;
}

const DateNames &DateNamesOf(const QString &language)
{
    const DateNames *n = FindDateNames(language);
    return n ? *n : kDateNames[0];
}

// Month and Day are padded to the longest name of their language, counted in bytes of the
// database character set (AL32UTF8) as a server does: "März" gets one blank less than "Juni".
QString PaddedName(const QString &name, const char *const *names, int count)
{
    int w = 0;
    for (int k = 0; k < count; ++k)
        w = std::max(w, int(std::strlen(names[k])));
    return name + QString(std::max(0, w - int(name.toUtf8().size())), QLatin1Char(' '));
}

QString CaseLike(const QString &value, const QString &pattern)
{
    // "Mon" gives "Jan", "MON" gives "JAN", "mon" gives "jan".
    if (pattern.size() >= 2 && pattern[0].isUpper() && pattern[1].isLower())
        return value.left(1).toUpper() + value.mid(1).toLower();
    if (pattern[0].isLower())
        return value.toLower();
    return value;
}

} // namespace

bool IsDateLanguage(const QString &language) { return FindDateNames(language) != nullptr; }

QString RandomString(const QString &option, qint64 length)
{
    const QString opt = option.toUpper();
    const QString upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), lower = upper.toLower(), digits = QStringLiteral("0123456789");
    QString chars = upper;
    if (opt == QLatin1String("L"))
        chars = lower;
    else if (opt == QLatin1String("A"))
        chars = upper + lower;
    else if (opt == QLatin1String("X"))
        chars = upper + digits;
    else if (opt == QLatin1String("P")) {
        chars.clear();
        for (char ch = ' '; ch <= '~'; ++ch)
            chars += QLatin1Char(ch);
    }
    QString out;
    for (qint64 k = 0, n = std::clamp<qint64>(length, 0, 4000); k < n; ++k)
        out += chars[int(QRandomGenerator::global()->bounded(int(chars.size())))];
    return out;
}

namespace {
bool HasPairs(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isHighSurrogate(); });
}
} // namespace

qsizetype CharCount(const QString &text)
{
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

QString CharMid(const QString &text, qsizetype pos, qsizetype count)
{
    if (!HasPairs(text))
        return text.mid(pos, count);
    const std::u32string u = text.toStdU32String();
    if (pos >= qsizetype(u.size()))
        return {};
    return QString::fromStdU32String(u.substr(size_t(pos), count < 0 ? std::u32string::npos : size_t(count)));
}

QString OraCase(const QString &text, bool upper)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const QChar *c = text.constData(), *end = c + text.size();
    while (c < end) {
        if (c->isHighSurrogate() && c + 1 < end && c[1].isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c[0], c[1]);
            const char32_t m = upper ? QChar::toUpper(u) : QChar::toLower(u);
            *o++ = QChar(QChar::highSurrogate(m));
            *o++ = QChar(QChar::lowSurrogate(m));
            c += 2;
            continue;
        }
        *o++ = upper ? c->toUpper() : c->toLower();
        ++c;
    }
    return out;
}

namespace {

// A number in English words, as the SP suffix spells it ("TWENTY-FOUR"); ordinal for SPTH.
QString SpelledNumber(qint64 v, bool ordinal)
{
    static const char *const ones[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN",
                                       "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN",
                                       "EIGHTEEN", "NINETEEN"};
    static const char *const tens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    static const char *const scales[] = {"BILLION", "MILLION", "THOUSAND"};
    static const qint64 scaleValues[] = {1000000000LL, 1000000LL, 1000LL};
    auto below1000 = [&](int n) {
        QStringList w;
        if (n >= 100) {
            w << QString::fromLatin1(ones[n / 100]) + QStringLiteral(" HUNDRED");
            n %= 100;
        }
        if (n >= 20)
            w << QString::fromLatin1(tens[n / 10]) + (n % 10 ? QLatin1Char('-') + QString::fromLatin1(ones[n % 10]) : QString());
        else if (n > 0 || w.isEmpty())
            w << QString::fromLatin1(ones[n]);
        return w.join(QLatin1Char(' '));
    };
    QString out = v < 0 ? QStringLiteral("MINUS ") : QString();
    qint64 n = v < 0 ? -v : v;
    QStringList parts;
    for (int k = 0; k < 3; ++k) {
        if (n >= scaleValues[k]) {
            parts << below1000(int(n / scaleValues[k])) + QLatin1Char(' ') + QString::fromLatin1(scales[k]);
            n %= scaleValues[k];
        }
    }
    if (n > 0 || parts.isEmpty())
        parts << below1000(int(n));
    out += parts.join(QLatin1Char(' '));
    if (!ordinal)
        return out;
    static const struct
    {
        const char *word, *ordinal;
    } irregular[] = {{"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"}, {"FIVE", "FIFTH"}, {"EIGHT", "EIGHTH"},
                     {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
    for (const auto &r : irregular)
        if (out.endsWith(QLatin1String(r.word)) && (out.size() == int(strlen(r.word)) || !out[out.size() - int(strlen(r.word)) - 1].isLetter()))
            return out.left(out.size() - int(strlen(r.word))) + QLatin1String(r.ordinal);
    if (out.endsWith(QLatin1Char('Y')))
        return out.left(out.size() - 1) + QStringLiteral("IETH");
    return out + QStringLiteral("TH");
}

QString OrdinalSuffix(qint64 v)
{
    const qint64 n = v < 0 ? -v : v;
    if (n % 100 >= 11 && n % 100 <= 13)
        return QStringLiteral("TH");
    switch (n % 10) {
    case 1: return QStringLiteral("ST");
    case 2: return QStringLiteral("ND");
    case 3: return QStringLiteral("RD");
    default: return QStringLiteral("TH");
    }
}

// Words in the case of the element that asked for them: "Ddsp" gives "Twenty-Four".
QString WordsLike(const QString &words, const QString &pattern)
{
    if (pattern.size() >= 2 && pattern[0].isUpper() && pattern[1].isLower()) {
        QString out = words.toLower();
        bool start = true;
        for (QChar &c : out) {
            if (c.isLetter() && start)
                c = c.toUpper();
            start = !c.isLetter();
        }
        return out;
    }
    return pattern.size() && pattern[0].isLower() ? words.toLower() : words;
}

QString RomanMonth(int m)
{
    static const char *const r[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    return QString::fromLatin1(r[m - 1]);
}

// The ISO 8601 year of a date: the year of the Thursday of its week.
int IsoYear(const QDate &d) { return d.addDays(4 - d.dayOfWeek()).year(); }

} // namespace

QList<QPair<QString, QString>> TerritoryDefaults(const QString &territory)
{
    struct T
    {
        const char *name, *date, *time, *numeric, *currency, *dual;
    };
    // Timestamp formats are the date's with the time's; the zoned ones add TZR.
    static const T kTerritories[] = {
        {"AMERICA", "DD-MON-RR", "HH.MI.SSXFF AM", ".,", "$", "$"},
        {"UNITED KINGDOM", "DD-MON-RR", "HH24.MI.SSXFF", ".,", "\u00a3", "\u20ac"},
        {"GERMANY", "DD.MM.RR", "HH24:MI:SSXFF", ",.", "\u20ac", "\u20ac"},
        {"FRANCE", "DD/MM/RR", "HH24:MI:SSXFF", ", ", "\u20ac", "\u20ac"},
    };
    for (const T &t : kTerritories) {
        if (territory.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0)
            continue;
        const QString date = QString::fromUtf8(t.date), time = QString::fromUtf8(t.time);
        return {{QStringLiteral("NLS_DATE_FORMAT"), date},
                {QStringLiteral("NLS_TIME_FORMAT"), time},
                {QStringLiteral("NLS_TIME_TZ_FORMAT"), time + QStringLiteral(" TZR")},
                {QStringLiteral("NLS_TIMESTAMP_FORMAT"), date + QLatin1Char(' ') + time},
                {QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"), date + QLatin1Char(' ') + time + QStringLiteral(" TZR")},
                {QStringLiteral("NLS_NUMERIC_CHARACTERS"), QString::fromUtf8(t.numeric)},
                {QStringLiteral("NLS_CURRENCY"), QString::fromUtf8(t.currency)},
                {QStringLiteral("NLS_DUAL_CURRENCY"), QString::fromUtf8(t.dual)},
                {QStringLiteral("NLS_ISO_CURRENCY"), QString::fromUtf8(t.name)}};
    }
    return {};
}

int FirstDayOf(const QString &territory)
{
    // Of the territories above, America's week starts on Sunday.
    return territory.compare(QLatin1String("AMERICA"), Qt::CaseInsensitive) == 0 || TerritoryDefaults(territory).isEmpty() ? 7 : 1;
}

QString FormatDate(const QDateTime &dt, const QString &format, bool *ok, const QString &language, int nanos, int firstDay)
{
    if (nanos < 0)
        nanos = dt.time().msec() * 1000000;
    const DateNames &names = DateNamesOf(language);
    QString out;
    const QString f = format;
    const QString u = f.toUpper();
    bool fm = false;
    int i = 0;
    if (ok)
        *ok = true;
    auto pad = [&](qint64 v, int w) { return fm ? QString::number(v) : QString::number(v).rightJustified(w, QLatin1Char('0')); };
    // A number element, with the suffixes TH (ordinal), SP (spelled) and SPTH/THSP that may follow it.
    auto num = [&](qint64 v, int w, int elementAt, int length) {
        i = elementAt + length;
        const auto element = [&] { return f.mid(elementAt, 2); };
        auto next = [&](const char *k) { return QStringView(u).mid(i).startsWith(QLatin1String(k)); };
        if (next("SPTH") || next("THSP")) {
            out += WordsLike(SpelledNumber(v, true), element());
            i += 4;
        } else if (next("SP")) {
            out += WordsLike(SpelledNumber(v, false), element());
            i += 2;
        } else if (next("TH")) {
            const QString sfx = OrdinalSuffix(v);
            out += pad(v, w) + (f[i].isLower() ? sfx.toLower() : sfx);
            i += 2;
        } else {
            out += pad(v, w);
        }
    };
    const int zoneSecs = dt.timeSpec() == Qt::OffsetFromUTC ? dt.offsetFromUtc() : 0;
    const QDate date = dt.date();
    const QTime time = dt.time();
    while (i < f.size()) {
        auto at = [&](const char *k) { return QStringView(u).mid(i).startsWith(QLatin1String(k)); };
        if (f[i] == QLatin1Char('"')) {
            const int e = f.indexOf(QLatin1Char('"'), i + 1);
            out += f.mid(i + 1, (e < 0 ? f.size() : e) - i - 1);
            i = e < 0 ? f.size() : e + 1;
            continue;
        }
        if (at("FM")) { fm = !fm; i += 2; continue; }
        // The long and short date and the short time of the territory (AMERICA).
        if (at("DL")) {
            out += FormatDate(dt, QStringLiteral("fmDay, Month fmDD, YYYY"), nullptr, language, nanos, firstDay);
            i += 2;
            continue;
        }
        if (at("DS")) { out += FormatDate(dt, QStringLiteral("MM/DD/YYYY"), nullptr, language, nanos); i += 2; continue; }
        if (at("TS")) { out += FormatDate(dt, QStringLiteral("HH:MI:SS AM"), nullptr, language, nanos); i += 2; continue; }
        // Only SYYYY and SCC sign a year before Christ.
        const int year = std::abs(date.year());
        // The year spelled as it is said: NINETEEN EIGHTY, TWO THOUSAND NINE, TWENTY TWENTY-FOUR.
        if (at("YEAR") || at("SYEAR")) {
            const bool sign = at("SYEAR");
            QString w;
            if (year % 100 < 10 && year / 100 % 10 == 0)
                w = SpelledNumber(year, false);
            else
                w = SpelledNumber(year / 100, false) + QLatin1Char(' ')
                    + (year % 100 == 0 ? QStringLiteral("HUNDRED") : SpelledNumber(year % 100, false));
            if (sign)
                out += date.year() < 0 ? QStringLiteral("-") : QStringLiteral(" ");
            out += WordsLike(w, f.mid(sign ? i + 1 : i, 2));
            i += sign ? 5 : 4;
            continue;
        }
        if (at("Y,YYY")) {
            const int y = year;
            out += QString::number(y / 1000) + QLatin1Char(',') + QString::number(std::abs(y) % 1000).rightJustified(3, QLatin1Char('0'));
            i += 5;
            continue;
        }
        if (at("SYYYY")) { out += (date.year() < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + pad(std::abs(date.year()), 4); i += 5; continue; }
        if (at("YYYY") || at("RRRR")) { num(year, 4, i, 4); continue; }
        if (at("YYY")) { num(year % 1000, 3, i, 3); continue; }
        if (at("YY") || at("RR")) { num(year % 100, 2, i, 2); continue; }
        if (at("Y")) { num(year % 10, 1, i, 1); continue; }
        if (at("IYYY")) { num(IsoYear(date), 4, i, 4); continue; }
        if (at("IYY")) { num(IsoYear(date) % 1000, 3, i, 3); continue; }
        if (at("IY")) { num(IsoYear(date) % 100, 2, i, 2); continue; }
        if (at("IW")) { num(date.weekNumber(), 2, i, 2); continue; }
        if (at("I")) { num(IsoYear(date) % 10, 1, i, 1); continue; }
        if (at("SCC")) { const int y = date.year(); out += (y < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + pad((std::abs(y) + 99) / 100, 2); i += 3; continue; }
        if (at("CC")) { num((std::abs(date.year()) + 99) / 100, 2, i, 2); continue; }
        if (at("B.C.") || at("A.D.")) { out += CaseLike(date.year() < 0 ? QStringLiteral("B.C.") : QStringLiteral("A.D."), f.mid(i, 1) + f.mid(i + 2, 1)); i += 4; continue; }
        if (at("BC") || at("AD")) { out += CaseLike(date.year() < 0 ? QStringLiteral("BC") : QStringLiteral("AD"), f.mid(i, 2)); i += 2; continue; }
        if (at("MONTH")) { QString m = CaseLike(QString::fromUtf8(names.months[date.month() - 1]), f.mid(i, 2)); out += fm ? m : PaddedName(m, names.months, 12); i += 5; continue; }
        if (at("MON")) { out += CaseLike(QString::fromUtf8(names.monthAbbr[date.month() - 1]), f.mid(i, 2)); i += 3; continue; }
        if (at("MM")) { num(date.month(), 2, i, 2); continue; }
        if (at("RM")) {
            const QString r = RomanMonth(date.month());
            out += (f[i].isLower() ? r.toLower() : r) + (fm ? QString() : QString(4 - r.size(), QLatin1Char(' ')));
            i += 2;
            continue;
        }
        if (at("MI")) { num(time.minute(), 2, i, 2); continue; }
        if (at("DDD")) { num(date.dayOfYear(), 3, i, 3); continue; }
        if (at("DAY")) { QString d = CaseLike(QString::fromUtf8(names.days[date.dayOfWeek() - 1]), f.mid(i, 2)); out += fm ? d : PaddedName(d, names.days, 7); i += 3; continue; }
        if (at("DY")) { out += CaseLike(QString::fromUtf8(names.dayAbbr[date.dayOfWeek() - 1]), f.mid(i, 2)); i += 2; continue; }
        if (at("DD")) { num(date.day(), 2, i, 2); continue; }
        if (at("D")) { num((date.dayOfWeek() - firstDay + 7) % 7 + 1, 1, i, 1); continue; }
        if (at("HH24")) { num(time.hour(), 2, i, 4); continue; }
        if (at("HH12")) { int h = time.hour() % 12; num(h ? h : 12, 2, i, 4); continue; }
        if (at("HH")) { int h = time.hour() % 12; num(h ? h : 12, 2, i, 2); continue; }
        if (at("SSSSS")) { num(time.msecsSinceStartOfDay() / 1000, 5, i, 5); continue; }
        if (at("SS")) { num(time.second(), 2, i, 2); continue; }
        if (at("AM") || at("PM")) { const bool pm = time.hour() >= 12; out += CaseLike(pm ? QStringLiteral("PM") : QStringLiteral("AM"), f.mid(i, 2)); i += 2; continue; }
        if (at("A.M.") || at("P.M.")) { out += CaseLike(time.hour() >= 12 ? QStringLiteral("P.M.") : QStringLiteral("A.M."), f.mid(i, 1) + f.mid(i + 2, 1)); i += 4; continue; }
        if (at("FF")) {
            int n = 6;
            i += 2;
            if (i < f.size() && f[i].isDigit()) { n = f[i].digitValue(); ++i; }
            out += QString::number(nanos).rightJustified(9, QLatin1Char('0')).left(n);
            continue;
        }
        if (at("X")) { out += QLatin1Char('.'); i += 1; continue; }
        if (at("TZR")) { out += ZoneSuffix(zoneSecs).mid(1); i += 3; continue; }
        if (at("TZH")) { out += ZoneSuffix(zoneSecs).mid(1, 3); i += 3; continue; }
        if (at("TZM")) { out += ZoneSuffix(zoneSecs).right(2); i += 3; continue; }
        if (at("Q")) { num((date.month() - 1) / 3 + 1, 1, i, 1); continue; }
        if (at("WW")) { num((date.dayOfYear() - 1) / 7 + 1, 2, i, 2); continue; }
        if (at("W")) { num((date.day() - 1) / 7 + 1, 1, i, 1); continue; }
        if (at("J")) { num(date.toJulianDay(), 7, i, 1); continue; }
        const QChar c = f[i];
        if (c.isLetterOrNumber()) {
            if (ok)
                *ok = false;
            return {};
        }
        out += c;
        ++i;
    }
    return out;
}

bool ParseDate(const QString &textIn, const QString &format, QDateTime &out, int &errCode, const QString &language, int *nanos,
               int *zone)
{
    int ns = 0;
    int zoneSign = 1, zoneHours = 0, zoneMinutes = 0;
    bool zoneRead = false;
    QString zoneName;
    const DateNames &names = DateNamesOf(language);
    const QString text = textIn.trimmed();
    const QString u = format.toUpper();
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
    bool pm = false, hasAmPm = false;
    qint64 julian = 0; // a J element gives the whole date
    bool beforeChrist = false;
    {
        const QDate today = QDate::currentDate();
        y = today.year();
        mo = today.month();
    }
    int i = 0, p = 0;
    // FX: the text matches the format exactly, each number with all its digits (unless FM
    // follows) and each punctuation mark as written.
    bool exact = false, exactFm = false;
    auto skipSep = [&]() {
        while (!exact && p < text.size() && !text[p].isLetterOrNumber())
            ++p;
    };
    auto readNum = [&](int maxDigits, int &v) {
        skipSep();
        int start = p;
        bool neg = false;
        if (p < text.size() && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+'))) {
            neg = text[p] == QLatin1Char('-');
            ++p;
        }
        const int digitsFrom = p;
        while (p < text.size() && p - start < maxDigits && text[p].isDigit())
            ++p;
        if (p == start) {
            errCode = 1858;
            return false;
        }
        if (exact && !exactFm && p - digitsFrom != maxDigits) {
            errCode = 1862;
            return false;
        }
        v = text.mid(start, p - start).toInt();
        if (neg)
            v = -v;
        return true;
    };
    while (i < u.size()) {
        auto at = [&](const char *k) { return QStringView(u).mid(i).startsWith(QLatin1String(k)); };
        if (u[i] == QLatin1Char('"')) {
            const int e = u.indexOf(QLatin1Char('"'), i + 1);
            const int n = (e < 0 ? u.size() : e) - i - 1;
            p += n;
            i = e < 0 ? u.size() : e + 1;
            continue;
        }
        if (at("FX")) { exact = true; i += 2; continue; }
        if (at("FM")) { exactFm = exact ? !exactFm : exactFm; i += 2; continue; }
        if (at("YYYY") || at("RRRR") || at("SYYYY")) { if (!readNum(4, y)) return false; i += at("SYYYY") ? 5 : 4; continue; }
        if (at("YY") || at("RR")) {
            const bool rr = at("RR");
            int start = p;
            skipSep();
            start = p;
            if (!readNum(exact ? 2 : 4, y)) return false;
            if (p - start <= 2) {
                const int cur = QDate::currentDate().year();
                if (rr) {
                    const int c = cur / 100 * 100;
                    y += (cur % 100 < 50) ? (y < 50 ? c : c - 100) : (y < 50 ? c + 100 : c);
                } else {
                    y += cur / 100 * 100;
                }
            }
            i += 2;
            continue;
        }
        if (at("MONTH") || at("MON")) {
            skipSep();
            bool found = false;
            for (int m = 0; m < 12 && !found; ++m) {
                const QString full = QString::fromUtf8(names.months[m]);
                const QString abbr = QString::fromUtf8(names.monthAbbr[m]);
                if (text.mid(p, full.size()).compare(full, Qt::CaseInsensitive) == 0) {
                    mo = m + 1;
                    p += full.size();
                    found = true;
                } else if (text.mid(p, abbr.size()).compare(abbr, Qt::CaseInsensitive) == 0) {
                    mo = m + 1;
                    p += abbr.size();
                    found = true;
                }
            }
            if (!found) {
                errCode = 1843;
                return false;
            }
            i += at("MONTH") ? 5 : 3;
            continue;
        }
        if (at("MM")) { if (!readNum(2, mo)) return false; if (mo < 1 || mo > 12) { errCode = 1843; return false; } i += 2; continue; }
        if (at("MI")) { if (!readNum(2, mi)) return false; if (mi > 59) { errCode = 1851; return false; } i += 2; continue; }
        if (at("DDD")) { int dd; if (!readNum(3, dd)) return false; i += 3; mo = 1; d = dd; continue; }
        if (at("DAY") || at("DY")) { skipSep(); while (p < text.size() && text[p].isLetter()) ++p; i += at("DAY") ? 3 : 2; continue; }
        if (at("DD")) { if (!readNum(2, d)) return false; if (d < 1 || d > 31) { errCode = 1847; return false; } i += 2; continue; }
        if (at("HH24")) { if (!readNum(2, h)) return false; if (h > 23) { errCode = 1850; return false; } i += 4; continue; }
        if (at("HH12") || at("HH")) { if (!readNum(2, h)) return false; if (h < 1 || h > 12) { errCode = 1849; return false; } hasAmPm = true; i += at("HH12") ? 4 : 2; continue; }
        if (at("SSSSS")) { int sec; if (!readNum(5, sec)) return false; h = sec / 3600; mi = sec / 60 % 60; s = sec % 60; i += 5; continue; }
        if (at("SS")) { if (!readNum(2, s)) return false; if (s > 59) { errCode = 1852; return false; } i += 2; continue; }
        if (at("BC") || at("AD") || at("B.C.") || at("A.D.")) {
            skipSep();
            const QString era = text.mid(p, 4).toUpper();
            if (era.startsWith(QLatin1String("B.C.")) || era.startsWith(QLatin1String("A.D.")))
                p += 4;
            else if (era.startsWith(QLatin1String("BC")) || era.startsWith(QLatin1String("AD")))
                p += 2;
            else {
                errCode = 1856;
                return false;
            }
            beforeChrist = era.startsWith(QLatin1Char('B'));
            i += at("BC") || at("AD") ? 2 : 4;
            continue;
        }
        if (at("AM") || at("PM") || at("A.M.") || at("P.M.")) {
            skipSep();
            const QString t2 = text.mid(p, 2).toUpper();
            pm = t2 == QLatin1String("PM") || text.mid(p, 4).toUpper() == QLatin1String("P.M.");
            p += text.mid(p, 4).contains(QLatin1Char('.')) ? 4 : 2;
            i += at("AM") || at("PM") ? 2 : 4;
            continue;
        }
        if (at("FF")) {
            i += 2;
            if (i < u.size() && u[i].isDigit())
                ++i;
            skipSep();
            int start = p;
            while (p < text.size() && text[p].isDigit())
                ++p;
            const QString frac = text.mid(start, p - start);
            if (frac.size() > 9) {
                errCode = 1880;
                return false;
            }
            ns = (frac + QStringLiteral("000000000")).left(9).toInt();
            ms = ns / 1000000;
            continue;
        }
        if (at("X")) { if (p < text.size() && text[p] == QLatin1Char('.')) ++p; i += 1; continue; }
        if (at("TZH")) {
            while (p < text.size() && text[p].isSpace())
                ++p;
            if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
                zoneSign = text[p] == QLatin1Char('-') ? -1 : 1;
                ++p;
            }
            const int start = p;
            while (p < text.size() && p - start < 2 && text[p].isDigit())
                ++p;
            if (p == start) { errCode = 1874; return false; }
            zoneHours = text.mid(start, p - start).toInt();
            if (zoneHours > (zoneSign < 0 ? 12 : 14)) { errCode = 1874; return false; }
            zoneRead = true;
            i += 3;
            continue;
        }
        if (at("TZM")) {
            skipSep();
            const int start = p;
            while (p < text.size() && p - start < 2 && text[p].isDigit())
                ++p;
            if (p == start) { errCode = 1875; return false; }
            zoneMinutes = text.mid(start, p - start).toInt();
            if (zoneMinutes > 59) { errCode = 1875; return false; }
            zoneRead = true;
            i += 3;
            continue;
        }
        if (at("TZR") || at("TZD")) {
            while (p < text.size() && text[p].isSpace())
                ++p;
            const int start = p;
            while (p < text.size() && !text[p].isSpace())
                ++p;
            if (at("TZR"))
                zoneName = text.mid(start, p - start);
            i += 3;
            continue;
        }
        if (at("TH")) { // an ordinal suffix after a number: "5th"
            if (p + 1 < text.size() && text[p].isLetter() && text[p + 1].isLetter())
                p += 2;
            i += 2;
            continue;
        }
        if (at("J")) {
            int j;
            if (!readNum(7, j))
                return false;
            if (j < 1 || j > 5373484) {
                errCode = 1854;
                return false;
            }
            julian = j;
            i += 1;
            continue;
        }
        if (u[i].isLetterOrNumber()) {
            errCode = 1821;
            return false;
        }
        // Punctuation in the model matches any punctuation (or none) in the text.
        if (exact && (p >= text.size() || text[p] != format[i])) {
            errCode = 1861;
            return false;
        }
        if (p < text.size() && !text[p].isLetterOrNumber())
            ++p;
        ++i;
    }
    while (p < text.size() && text[p].isSpace())
        ++p;
    if (p < text.size()) {
        errCode = 1830;
        return false;
    }
    if (hasAmPm) {
        if (pm && h < 12)
            h += 12;
        if (!pm && h == 12)
            h = 0;
    }
    QDate date;
    if (julian) {
        date = QDate::fromJulianDay(julian);
    } else {
        if (beforeChrist && y > 0)
            y = -y;
        date = QDate(y, mo, 1);
        if (!date.isValid() || y < -4712 || y > 9999 || y == 0) {
            errCode = 1841;
            return false;
        }
        if (d > date.daysInMonth()) {
            errCode = 1839;
            return false;
        }
        date = QDate(y, mo, d);
    }
    out = WallDateTime(date, QTime(h, mi, s, ms));
    if (nanos)
        *nanos = ns;
    if (zone) {
        *zone = kNoZone;
        if (!zoneName.isEmpty()) {
            if (!ZoneOffsetFromText(zoneName, out, *zone)) {
                errCode = 1882;
                return false;
            }
        } else if (zoneRead) {
            *zone = zoneSign * (zoneHours * 3600 + zoneMinutes * 60);
        }
    }
    return true;
}

QString JsonString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

QString DateFormatOf(Session *s, bool ts) { return s->nls.value(ts ? QStringLiteral("NLS_TIMESTAMP_FORMAT") : QStringLiteral("NLS_DATE_FORMAT")); }
QString DateLanguageOf(Session *s) { return s->nls.value(QStringLiteral("NLS_DATE_LANGUAGE")); }

// The decimal and group characters of NLS_NUMERIC_CHARACTERS (or of an NLS parameter text
// "NLS_NUMERIC_CHARACTERS = ',.'" given to a function).
std::pair<QChar, QChar> NumericCharsOf(Session *s)
{
    const QString v = s->nls.value(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    if (v.size() == 2)
        return {v[0], v[1]};
    return {QLatin1Char('.'), QLatin1Char(',')};
}

// The value of one parameter in a function's NLS parameter text ("NLS_DATE_LANGUAGE = GERMAN").
QString NlsParam(const QString &params, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\b") + name + QStringLiteral("\\s*=\\s*('([^']*)'|\"([^\"]*)\"|([A-Za-z0-9_]+))"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(params);
    if (!m.hasMatch())
        return {};
    for (int g = 2; g <= 4; ++g)
        if (m.capturedLength(g) > 0)
            return m.captured(g);
    return {};
}

// The characters of a number format model: the session's, or those of the NLS parameter text.
numfmt::Nls NumberNlsOf(Session *s, int argc, sqlite3_value **argv)
{
    numfmt::Nls nls;
    std::tie(nls.decimal, nls.group) = NumericCharsOf(s);
    nls.currency = s->nls.value(QStringLiteral("NLS_CURRENCY"), nls.currency);
    nls.isoCurrency = numfmt::IsoCurrencyOf(s->nls.value(QStringLiteral("NLS_ISO_CURRENCY")));
    nls.dualCurrency = s->nls.value(QStringLiteral("NLS_DUAL_CURRENCY"), nls.dualCurrency);
    if (argc > 2 && !IsNull(argv[2])) {
        const QString p = Text(argv[2]);
        const QString n = NlsParam(p, QStringLiteral("NLS_NUMERIC_CHARACTERS"));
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

bool ArgDate(sqlite3_context *ctx, sqlite3_value *v, QDateTime &dt)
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

// ---- the functions

void fnUser(sqlite3_context *ctx, int, sqlite3_value **) { ResultText(ctx, S(ctx)->user()); }

void fnUid(sqlite3_context *ctx, int, sqlite3_value **)
{
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT user_id FROM ora_users WHERE username = ?"));
    q.bind(1, S(ctx)->user());
    sqlite3_result_int64(ctx, q.step() ? q.integer(0) : 0);
}

void fnVisible(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, S(ctx)->visible(Text(argv[0]), Text(argv[1])));
}

void fnHasPriv(sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_int(ctx, S(ctx)->hasSysPriv(Text(argv[0]))); }

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString out;
    QChar d;
    // Text is never taken for a date by its shape: DATE operands come converted by the translator.
    for (int i = 0; i < argc; ++i) {
        const int t = sqlite3_value_type(argv[i]);
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || (t == SQLITE_BLOB && dec::IsEncoded(argv[i]))) {
            // A number's text has the session's decimal character.
            if (d.isNull())
                d = NumericCharsOf(S(ctx)).first;
            QString n = ValueAsText(argv[i]);
            if (d != QLatin1Char('.'))
                n.replace(QLatin1Char('.'), d);
            out += n;
        } else {
            out += ValueAsText(argv[i]);
        }
    }
    ResultText(ctx, out);
}

// Text read as a number by implicit conversion: the session's decimal character stands for the
// point, which is then no decimal character.
bool ImplicitDecimal(sqlite3_context *ctx, sqlite3_value *v, dec::Decimal &x)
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

void Arith(sqlite3_context *ctx, sqlite3_value **argv, char op)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime d0, d1;
    const bool isD0 = ValueIsDate(argv[0], d0), isD1 = ValueIsDate(argv[1], d1);
    if (isD0 || isD1) {
        if (op == '-' && isD0 && isD1) {
            // Days as a NUMBER: the exact quotient, as Oracle gives it (1/3 of a day is not a double).
            dec::Decimal days;
            dec::Div(dec::Decimal{d1.msecsTo(d0), 0}, dec::Decimal{86400000, 0}, days);
            DecResult(ctx, days);
            return;
        }
        if (isD1 && op == '-') {
            ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
            return;
        }
        double n;
        if (!NumArg(ctx, isD0 ? argv[1] : argv[0], n))
            return;
        const QDateTime base = isD0 ? d0 : d1;
        const qint64 ms = qint64(std::llround(n * 86400000.0));
        ResultDate(ctx, base.addMSecs(op == '-' ? -ms : ms));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a0 = sqlite3_value_int64(argv[0]), a1 = sqlite3_value_int64(argv[1]);
        qint64 r;
        const bool overflow = op == '+' ? __builtin_add_overflow(a0, a1, &r)
            : op == '-'                 ? __builtin_sub_overflow(a0, a1, &r)
                                        : __builtin_mul_overflow(a0, a1, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    // NUMBER arithmetic is decimal: 0.1 + 0.2 is 0.3, not the sum of two binary fractions.
    dec::Decimal x, y, r;
    if (!ImplicitDecimal(ctx, argv[0], x) || !ImplicitDecimal(ctx, argv[1], y)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (op == '*')
        dec::Mul(x, y, r);
    else
        dec::Add(x, y, r, op == '-');
    DecResult(ctx, r);
}

void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '+'); }
void fnSub(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '-'); }
void fnMul(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '*'); }

void fnDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    dec::Decimal a, b, q;
    if (!ImplicitDecimal(ctx, argv[0], a) || !ImplicitDecimal(ctx, argv[1], b)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (b.coef == 0) {
        ResultError(ctx, 1476, QStringLiteral("divisor is equal to zero"));
        return;
    }
    dec::Div(a, b, q);
    DecResult(ctx, q);
}

void fnLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = ValueAsText(argv[0]), p = ValueAsText(argv[1]);
    QChar esc;
    if (!IsNull(argv[2])) {
        const QString e = Text(argv[2]);
        if (e.size() != 1) {
            ResultError(ctx, 1425, QStringLiteral("escape character must be character string of length 1"));
            return;
        }
        esc = e[0];
    }
    // Under NLS_COMP LINGUISTIC with a _CI sort, LIKE ignores case as = does.
    if (S(ctx)->caseInsensitiveCompare()) {
        s = s.toCaseFolded();
        p = p.toCaseFolded();
        esc = esc.toCaseFolded();
    }
    // Case-sensitive LIKE with % and _ (SQLite's own LIKE ignores case).
    std::function<bool(int, int)> match = [&](int si, int pi) -> bool {
        while (pi < p.size()) {
            QChar c = p[pi];
            if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
                if (si >= s.size() || s[si] != p[pi + 1])
                    return false;
                ++si;
                pi += 2;
                continue;
            }
            if (c == QLatin1Char('%')) {
                while (pi < p.size() && p[pi] == QLatin1Char('%'))
                    ++pi;
                if (pi == p.size())
                    return true;
                for (int k = si; k <= s.size(); ++k)
                    if (match(k, pi))
                        return true;
                return false;
            }
            if (si >= s.size())
                return false;
            if (c != QLatin1Char('_') && c != s[si])
                return false;
            ++si;
            ++pi;
        }
        return si == s.size();
    };
    sqlite3_result_int(ctx, match(0, 0));
}

void fnRowid(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A stable text: object id and row number, 18 characters like Oracle's.
    const QString r = QStringLiteral("AA") + QStringLiteral("%1").arg(sqlite3_value_int64(argv[0]), 6, 36, QLatin1Char('0')).toUpper()
        + QStringLiteral("%1").arg(sqlite3_value_int64(argv[1]), 10, 36, QLatin1Char('0')).toUpper();
    ResultText(ctx, r);
}

void fnRowidNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString r = Text(argv[0]);
    bool ok = false;
    if (r.size() == 18 && r.startsWith(QLatin1String("AA"))) {
        const qint64 obj = r.mid(2, 6).toLongLong(&ok, 36);
        if (ok && obj == sqlite3_value_int64(argv[1])) {
            const qint64 row = r.mid(8).toLongLong(&ok, 36);
            if (ok) {
                sqlite3_result_int64(ctx, row);
                return;
            }
        }
    }
    if (!IsNull(argv[0]) && r.size() != 18) {
        ResultError(ctx, 1410, QStringLiteral("invalid ROWID"));
        return;
    }
    sqlite3_result_null(ctx);
}

void fnRownum(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int64(ctx, ++S(ctx)->rownumCounter); }

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        sqlite3_result_int64(ctx, S(ctx)->nextVal(Text(argv[0]), Text(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnCurrval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        sqlite3_result_int64(ctx, S(ctx)->currVal(Text(argv[0]), Text(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnLocalTxid(sqlite3_context *ctx, int, sqlite3_value **) { ResultText(ctx, S(ctx)->localTransactionId()); }

void fnScn(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, S(ctx)->prop(QStringLiteral("scn")).toLongLong());
}

void fnRowScn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[1])) { // the NULL row of an outer join
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const auto *table = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        sqlite3_result_int64(ctx, S(ctx)->rowScn(QByteArray(table ? table : ""), sqlite3_value_int64(argv[1])));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

void fnScnToTimestamp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT time FROM ora_scn_log WHERE scn <= ? ORDER BY scn DESC LIMIT 1"));
    q.bind(1, qlonglong(sqlite3_value_int64(argv[0])));
    SqlStmt mx(S(ctx)->db(), QStringLiteral("SELECT max(scn), min(scn) FROM ora_scn_log"));
    mx.step();
    const qint64 v = sqlite3_value_int64(argv[0]);
    if (v > mx.integer(0) || v < mx.integer(1) || !q.step()) {
        ResultError(ctx, 8181, QStringLiteral("specified number is not a valid system change number"));
        return;
    }
    ResultText(ctx, q.text(0));
}

void fnTimestampToScn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    SqlStmt q(S(ctx)->db(), QStringLiteral("SELECT max(scn) FROM ora_scn_log WHERE time <= ?"));
    q.bind(1, Text(argv[0]));
    if (!q.step() || q.isNull(0)) {
        ResultError(ctx, 8180, QStringLiteral("no snapshot found based on specified time"));
        return;
    }
    sqlite3_result_int64(ctx, q.integer(0));
}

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

bool IsNumberValue(sqlite3_value *v);
bool CompareNumbers(sqlite3_value *a, sqlite3_value *b, int &cmp);

void fnGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    int best = 0;
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    for (int i = 1; i < argc; ++i) {
        double a, b;
        bool ia, ib;
        qint64 x, y;
        int cmp;
        if (IsNumberValue(argv[best]) && IsNumberValue(argv[i]) && CompareNumbers(argv[best], argv[i], cmp))
            ;
        else if (sqlite3_value_type(argv[0]) != SQLITE_TEXT && ToNumber(argv[best], a, ia, x) && ToNumber(argv[i], b, ib, y))
            cmp = a < b ? -1 : a > b ? 1 : 0;
        else
            cmp = ValueAsText(argv[best]).compare(ValueAsText(argv[i]));
        if ((greatest && cmp < 0) || (!greatest && cmp > 0))
            best = i;
    }
    sqlite3_result_value(ctx, argv[best]);
}
void fnGreatestF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnGreatest(ctx, argc, argv, true); }
void fnLeastF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnGreatest(ctx, argc, argv, false); }

void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = ValueAsText(argv[0]);
    double fp, fl = 0;
    if (!NumArg(ctx, argv[1], fp) || (argc > 2 && !NumArg(ctx, argv[2], fl)))
        return;
    const qint64 size = CharCount(s);
    qint64 pos = qint64(fp);
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = size + pos + 1;
    if (pos < 1 || pos > size) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc > 2 && fl < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultText(ctx, argc > 2 ? CharMid(s, pos - 1, qint64(std::min<double>(fl, 1e9))) : CharMid(s, pos - 1));
}

// SUBSTRB counts bytes of the database character set (UTF-8). The bytes of a character that
// the cut splits are given as blanks, one per byte, so the result has the bytes asked for.
void fnSubstrb(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray s = ValueAsText(argv[0]).toUtf8();
    double fp, fl = 0;
    if (!NumArg(ctx, argv[1], fp) || (argc > 2 && !NumArg(ctx, argv[2], fl)))
        return;
    qint64 pos = qint64(fp);
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size() || (argc > 2 && fl < 1)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 from = pos - 1;
    const qint64 to = argc > 2 ? std::min<qint64>(s.size(), from + qint64(std::min<double>(fl, 1e12))) : s.size();
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    QByteArray out;
    out.reserve(int(to - from));
    qint64 i = from;
    // A start inside a character: its remaining bytes.
    while (i < to && continuation(s[int(i)])) {
        out += ' ';
        ++i;
    }
    while (i < to) {
        qint64 end = i + 1;
        while (end < s.size() && continuation(s[int(end)]))
            ++end;
        if (end <= to)
            out += s.mid(int(i), int(end - i));
        else
            out += QByteArray(int(to - i), ' ');
        i = end;
    }
    sqlite3_result_text(ctx, out.constData(), out.size(), SQLITE_TRANSIENT);
}

// NVL evaluates both its values, so that a second one that cannot be converted fails always.
void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_value(ctx, IsNull(argv[0]) ? argv[1] : argv[0]); }

void fnLobSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // DBMS_LOB.SUBSTR(lob, amount, offset)
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = ValueAsText(argv[0]);
    const int amount = argc > 1 ? int(sqlite3_value_int64(argv[1])) : 32767;
    const int offset = argc > 2 ? int(sqlite3_value_int64(argv[2])) : 1;
    ResultText(ctx, s.mid(offset - 1, amount));
}

template <typename Text> void Instr(sqlite3_context *ctx, int argc, sqlite3_value **argv, const Text &s, const Text &sub);

// Text by characters, for INSTR over characters outside the BMP.
struct U32Text
{
    std::u32string s;
    qsizetype size() const { return qsizetype(s.size()); }
    qsizetype indexOf(const U32Text &o, qsizetype from) const
    {
        const size_t r = s.find(o.s, size_t(from));
        return r == std::u32string::npos ? -1 : qsizetype(r);
    }
    qsizetype lastIndexOf(const U32Text &o, qsizetype from) const
    {
        const size_t r = s.rfind(o.s, size_t(from));
        return r == std::u32string::npos ? -1 : qsizetype(r);
    }
};

// INSTR counts characters, INSTRB bytes of the database character set (UTF-8).
template <bool Bytes> void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    if constexpr (Bytes) {
        Instr(ctx, argc, argv, ValueAsText(argv[0]).toUtf8(), ValueAsText(argv[1]).toUtf8());
    } else {
        const QString s = ValueAsText(argv[0]), sub = ValueAsText(argv[1]);
        if (HasPairs(s) || HasPairs(sub))
            Instr(ctx, argc, argv, U32Text{s.toStdU32String()}, U32Text{sub.toStdU32String()});
        else
            Instr(ctx, argc, argv, s, sub);
    }
}

template <typename Text> void Instr(sqlite3_context *ctx, int argc, sqlite3_value **argv, const Text &s, const Text &sub)
{
    qint64 pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    qint64 nth = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (pos == 0 || nth <= 0) {
        if (nth <= 0)
            ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(nth));
        else
            sqlite3_result_int(ctx, 0);
        return;
    }
    int found = 0;
    if (pos > 0) {
        int i = int(pos - 1);
        while ((i = int(s.indexOf(sub, i))) >= 0) {
            if (++found == nth) {
                sqlite3_result_int(ctx, i + 1);
                return;
            }
            ++i;
        }
    } else {
        int i = int(s.size() + pos);
        while (i >= 0 && (i = int(s.lastIndexOf(sub, i))) >= 0) {
            if (++found == nth) {
                sqlite3_result_int(ctx, i + 1);
                return;
            }
            --i;
        }
    }
    sqlite3_result_int(ctx, 0);
}

void fnLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB && !dec::IsEncoded(argv[0])) {
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
        return;
    }
    sqlite3_result_int64(ctx, CharCount(ValueAsText(argv[0])));
}

void fnLengthb(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, ValueAsText(argv[0]).toUtf8().size());
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv) { IsNull(argv[0]) ? sqlite3_result_null(ctx) : ResultText(ctx, OraCase(ValueAsText(argv[0]), true)); }
void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv) { IsNull(argv[0]) ? sqlite3_result_null(ctx) : ResultText(ctx, OraCase(ValueAsText(argv[0]), false)); }

void fnInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = OraCase(ValueAsText(argv[0]), false);
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    ResultText(ctx, s);
}

QString TrimSide(const QString &s, const QString &set, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    return s.mid(b, e - b);
}

void fnLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), argc > 1 ? ValueAsText(argv[1]) : QStringLiteral(" "), true, false));
}
void fnRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), argc > 1 ? ValueAsText(argv[1]) : QStringLiteral(" "), false, true));
}
void fnTrim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    const QString set = ValueAsText(argv[1]);
    if (set.size() != 1) {
        ResultError(ctx, 30001, QStringLiteral("trim set should have only one character"));
        return;
    }
    const QString mode = Text(argv[2]);
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), set, mode != QLatin1String("TRAILING"), mode != QLatin1String("LEADING")));
}

void Pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    double n;
    if (!NumArg(ctx, argv[1], n))
        return;
    const int len = int(std::min(n, 32767.0));
    if (len <= 0) { sqlite3_result_null(ctx); return; }
    const QString fill = argc > 2 ? ValueAsText(argv[2]) : QStringLiteral(" ");
    if (HasPairs(s) || HasPairs(fill)) {
        const std::u32string u = s.toStdU32String(), f = fill.toStdU32String();
        if (qsizetype(u.size()) >= len) { ResultText(ctx, QString::fromStdU32String(u.substr(0, size_t(len)))); return; }
        std::u32string pad;
        while (pad.size() < size_t(len) - u.size())
            pad += f;
        pad.resize(size_t(len) - u.size());
        ResultText(ctx, QString::fromStdU32String(left ? pad + u : u + pad));
        return;
    }
    if (s.size() >= len) { ResultText(ctx, s.left(len)); return; }
    QString padding;
    while (padding.size() < len - s.size())
        padding += fill;
    padding.truncate(len - int(s.size()));
    ResultText(ctx, left ? padding + s : s + padding);
}
void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { Pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { Pad(ctx, argc, argv, false); }

void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QString s = ValueAsText(argv[0]);
    if (IsNull(argv[1])) { ResultText(ctx, s); return; }
    s.replace(ValueAsText(argv[1]), argc > 2 ? ValueAsText(argv[2]) : QString());
    ResultText(ctx, s);
}

void fnTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]), from = ValueAsText(argv[1]), to = ValueAsText(argv[2]);
    if (HasPairs(s) || HasPairs(from) || HasPairs(to)) {
        const std::u32string u = s.toStdU32String(), f = from.toStdU32String(), t = to.toStdU32String();
        std::u32string out;
        for (char32_t c : u) {
            const size_t i = f.find(c);
            if (i == std::u32string::npos)
                out += c;
            else if (i < t.size())
                out += t[i];
        }
        ResultText(ctx, QString::fromStdU32String(out));
        return;
    }
    QString out;
    for (QChar c : s) {
        const int i = int(from.indexOf(c));
        if (i < 0)
            out += c;
        else if (i < to.size())
            out += to[i];
    }
    ResultText(ctx, out);
}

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
// ROUND of a BINARY_DOUBLE or BINARY_FLOAT: to the nearest, a half to the even neighbour.
void fnRoundEven(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    double v = 0, places = 0;
    if (!NumArg(ctx, argv[0], v) || (argc > 1 && !NumArg(ctx, argv[1], places)))
        return;
    if (!std::isfinite(v)) {
        sqlite3_result_double(ctx, v);
        return;
    }
    const int d = int(std::max(-400.0, std::min(400.0, std::trunc(places))));
    if (d == 0) {
        sqlite3_result_double(ctx, std::nearbyint(v));
        return;
    }
    const double scale = std::pow(10.0, std::abs(d));
    const double r = d > 0 ? std::nearbyint(v * scale) / scale : std::nearbyint(v / scale) * scale;
    sqlite3_result_double(ctx, std::isfinite(r) ? r : v);
}
void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) { RoundTrunc(ctx, argc, argv, false); }

void fnTruncSec(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!ValueIsDate(argv[0], dt)) { sqlite3_result_value(ctx, argv[0]); return; }
    ResultDate(ctx, WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
}

// MOD(m, n) = m - n * TRUNC(m / n), on the decimal digits; m itself for n = 0.
void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_result_int64(ctx, b == 0 ? a : b == -1 ? 0 : a % b);
        return;
    }
    dec::Decimal x, y, r;
    if (!dec::FromValue(argv[0], x) || !dec::FromValue(argv[1], y)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (y.coef == 0) {
        DecResult(ctx, x);
        return;
    }
    dec::Decimal ax = x, ay = y;
    if (dec::Align(ax, ay)) {
        r.coef = ax.coef % ay.coef;
        r.exp = ax.exp;
    } else {
        dec::Decimal q, p;
        dec::Div(x, y, q);
        dec::RoundAt(q, 0, false);
        dec::Mul(q, y, p);
        dec::Add(x, p, r, true);
    }
    DecResult(ctx, r);
}

// FLOOR and CEIL on the decimal digits.
void FloorCeil(sqlite3_context *ctx, sqlite3_value *v, bool floor)
{
    if (IsNull(v)) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, v);
        return;
    }
    dec::Decimal x;
    if (!dec::FromValue(v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    dec::Decimal t = x;
    dec::RoundAt(t, 0, false);
    if (dec::Compare(t, x) != 0) {
        if (floor && x.coef < 0)
            t.coef -= 1;
        else if (!floor && x.coef > 0)
            t.coef += 1;
    }
    DecResult(ctx, t);
}
void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { FloorCeil(ctx, argv[0], true); }
void fnCeil(sqlite3_context *ctx, int, sqlite3_value **argv) { FloorCeil(ctx, argv[0], false); }

// Unary minus, ABS and SIGN: SQLite's own would read a long NUMBER's blob as 0.
void SignOp(sqlite3_context *ctx, sqlite3_value *v, char op)
{
    if (IsNull(v)) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(v) == SQLITE_INTEGER && sqlite3_value_int64(v) != INT64_MIN) {
        const qint64 i = sqlite3_value_int64(v);
        sqlite3_result_int64(ctx, op == '-' ? -i : op == 'a' ? (i < 0 ? -i : i) : (i > 0) - (i < 0));
        return;
    }
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (op == 's')
            sqlite3_result_int64(ctx, (d > 0) - (d < 0));
        else
            sqlite3_result_double(ctx, op == '-' ? -d : std::fabs(d));
        return;
    }
    dec::Decimal x;
    if (!dec::FromValue(v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (op == 's') {
        sqlite3_result_int64(ctx, (x.coef > 0) - (x.coef < 0));
        return;
    }
    if (op == '-' || x.coef < 0)
        x.coef = -x.coef;
    DecResult(ctx, x);
}
void fnNeg(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], '-'); }
void fnAbs(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], 'a'); }
void fnSign(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], 's'); }

bool IsNumberValue(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT || dec::IsEncoded(v);
}

// Numeric order of two NUMBER values in any stored form; false when one is no number.
bool CompareNumbers(sqlite3_value *a, sqlite3_value *b, int &cmp)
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
int CompareStored(sqlite3_value *a, sqlite3_value *b)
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

// ora_numcmp(a, b): -1, 0 or 1 in numeric order across the stored forms; NULL for a NULL.
void fnNumCmp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    int cmp;
    if (!CompareNumbers(argv[0], argv[1], cmp))
        cmp = CompareStored(argv[0], argv[1]);
    sqlite3_result_int(ctx, cmp);
}

// ora_numkey(n): a blob whose byte order is the numeric order, to sort NUMBER values of every
// stored form together.
void fnNumKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    dec::Decimal x;
    if (!IsNumberValue(argv[0]) || !dec::FromValue(argv[0], x) || !dec::InRange(x)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    unsigned char buf[dec::kMaxEncoded];
    sqlite3_result_blob(ctx, buf, dec::Encode(x, buf), SQLITE_TRANSIENT);
}

// Numbers in numeric order across their stored forms, anything else as SQLite stores it.
int CompareValues(sqlite3_value *a, sqlite3_value *b)
{
    int cmp = 0;
    if (!CompareNumbers(a, b, cmp))
        cmp = CompareStored(a, b);
    return cmp;
}

// MIN and MAX over NUMBER in numeric order across the stored forms.
struct NumExtreme
{
    sqlite3_value *best;
};

void NumExtremeStep(sqlite3_context *ctx, sqlite3_value *v, bool max)
{
    if (IsNull(v))
        return;
    auto *st = static_cast<NumExtreme *>(sqlite3_aggregate_context(ctx, sizeof(NumExtreme)));
    if (!st)
        return;
    if (st->best) {
        const int cmp = CompareValues(v, st->best);
        if (max ? cmp <= 0 : cmp >= 0)
            return;
        sqlite3_value_free(st->best);
    }
    st->best = sqlite3_value_dup(v);
}
void fnNumMinStep(sqlite3_context *ctx, int, sqlite3_value **argv) { NumExtremeStep(ctx, argv[0], false); }
void fnNumMaxStep(sqlite3_context *ctx, int, sqlite3_value **argv) { NumExtremeStep(ctx, argv[0], true); }
void fnNumExtremeFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<NumExtreme *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->best) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, st->best);
    sqlite3_value_free(st->best);
    st->best = nullptr;
}
void fnRemainder(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    if (b == 0) { ResultError(ctx, 1476, QStringLiteral("divisor is equal to zero")); return; }
    ResultNumber(ctx, std::remainder(a, b));
}

template <double (*F)(double)>
void fnMath1(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    double a;
    if (!NumArg(ctx, argv[0], a))
        return;
    ResultNumber(ctx, F(a));
}
double Sqrt(double d) { return std::sqrt(d); }
double Exp(double d) { return std::exp(d); }
double Ln(double d) { return std::log(d); }
double Sin(double d) { return std::sin(d); }
double Cos(double d) { return std::cos(d); }
double Tan(double d) { return std::tan(d); }
double Asin(double d) { return std::asin(d); }
double Acos(double d) { return std::acos(d); }
double Atan(double d) { return std::atan(d); }
double Sinh(double d) { return std::sinh(d); }
double Cosh(double d) { return std::cosh(d); }
double Tanh(double d) { return std::tanh(d); }

// Functions defined on part of the line: an argument outside it is Oracle's ORA-01428.
template <double (*F)(double)>
void fnMathDomain(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    double a;
    if (!NumArg(ctx, argv[0], a))
        return;
    const double r = F(a);
    if (std::isnan(r) || (std::isinf(r) && F == Ln)) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(a)));
        return;
    }
    ResultNumber(ctx, r);
}

// x^n for a whole n of up to four digits, by decimal products (2^100 keeps its 31 digits).
bool DecWholePower(const dec::Decimal &x, dec::Decimal n, dec::Decimal &out)
{
    dec::Normalize(n);
    if (n.exp < 0 || dec::Digits(n.coef) + n.exp > 4 || (x.coef == 0 && n.coef < 0))
        return false;
    int k = int(dec::Abs(n.coef) * dec::Pow10(n.exp));
    dec::Decimal r{1, 0}, base = x;
    for (; k > 0; k >>= 1) {
        if (k & 1)
            dec::Mul(r, base, r);
        if (k > 1)
            dec::Mul(base, base, base);
    }
    if (n.coef < 0)
        dec::Div(dec::Decimal{1, 0}, r, r);
    out = r;
    return true;
}

void fnPower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, n, r;
    if (dec::FromValue(argv[0], x) && dec::FromValue(argv[1], n) && DecWholePower(x, n, r)) {
        DecResult(ctx, r);
        return;
    }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    ResultNumber(ctx, std::pow(a, b));
}

// The NUMBER forms of EXP, LN, LOG, POWER and the trigonometric functions, to 38 digits.
template <DecFn F>
void fnDecMath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) { sqlite3_result_null(ctx); return; }
    dec::Decimal a, b, r;
    if (!ImplicitDecimal(ctx, argv[0], a) || (argc > 1 && !ImplicitDecimal(ctx, argv[1], b))) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (F == DecFn::Power && DecWholePower(a, b, r)) {
        DecResult(ctx, r);
        return;
    }
    int bad = 0;
    const int err = DecMath(F, a, b, r, &bad);
    if (err == 1428) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(bad ? b : a))));
        return;
    }
    if (err) {
        ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
        return;
    }
    DecResult(ctx, r);
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
    if (ValueIsDate(argv[0], dt)) {
        const bool ts = sqlite3_value_bytes(argv[0]) > 19;
        bool ok = true;
        QString language = DateLanguageOf(S(ctx));
        if (argc > 2 && !IsNull(argv[2])) {
            const QString l = NlsParam(Text(argv[2]), QStringLiteral("NLS_DATE_LANGUAGE"));
            if (!l.isEmpty() && !IsDateLanguage(l)) { ResultError(ctx, 12702, QStringLiteral("invalid NLS parameter string used in SQL function")); return; }
            if (!l.isEmpty())
                language = l;
        }
        const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const int nanos = FractionNanos(raw, sqlite3_value_bytes(argv[0]));
        const int zone = ZoneOffsetOf(raw, sqlite3_value_bytes(argv[0]));
        if (zone != kNoZone)
            dt.setOffsetFromUtc(zone);
        const QString fmt = argc > 1 ? Text(argv[1])
            : zone != kNoZone        ? S(ctx)->nls.value(QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"))
                                     : DateFormatOf(S(ctx), ts);
        const QString r = FormatDate(dt, fmt, &ok, language, nanos, FirstDayOf(S(ctx)->nls.value(QStringLiteral("NLS_TERRITORY"))));
        if (!ok) { ResultError(ctx, 1821, QStringLiteral("date format not recognized")); return; }
        ResultText(ctx, r);
        return;
    }
    const int t = sqlite3_value_type(argv[0]);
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
        if (d != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), d);
    }
    ResultText(ctx, text);
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool ts, bool tz = false)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    QDateTime dt;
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
    QString language = DateLanguageOf(S(ctx));
    if (argc > 2 && !IsNull(argv[2])) {
        const QString l = NlsParam(Text(argv[2]), QStringLiteral("NLS_DATE_LANGUAGE"));
        if (!l.isEmpty() && !IsDateLanguage(l)) { ResultError(ctx, 12702, QStringLiteral("invalid NLS parameter string used in SQL function")); return; }
        if (!l.isEmpty())
            language = l;
    }
    // A DATE has no fraction of a second and no zone to read (quoted text aside).
    if (!ts && argc > 1) {
        const QString u = fmt.toUpper();
        for (int i = 0; i < u.size(); ++i) {
            if (u[i] == QLatin1Char('"')) {
                const int e = u.indexOf(QLatin1Char('"'), i + 1);
                if (e < 0)
                    break;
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
    if (!ParseDate(ValueAsText(argv[0]), fmt, dt, code, language, &nanos, tz ? &zone : nullptr)) {
        if (argc == 1 && ValueIsDate(argv[0], dt)) { ResultDate(ctx, dt, ts); return; }
        DateError(ctx, code);
        return;
    }
    if (tz && zone != kNoZone)
        ResultText(ctx, TimestampText(dt, nanos) + ZoneSuffix(zone));
    else if (ts)
        ResultTimestamp(ctx, dt, nanos);
    else
        ResultDate(ctx, dt, ts);
}
void fnToDateF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, false); }
void fnToTimestampF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, true); }
void fnToTimestampTzF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnToDate(ctx, argc, argv, true, true); }

// A datetime literal out of its field's range says which field; any other fault is ORA-01861.
void LiteralError(sqlite3_context *ctx, int code)
{
    switch (code) {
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
    if (parts.size() >= 3) {
        zone = parts.mid(2).join(QLatin1Char(' '));
        t = parts[0] + QLatin1Char(' ') + parts[1];
    }
    if (!ParseDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF"), dt, code, QString(), &nanos)
        && !ParseDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), dt, code, QString(), &nanos)) {
        LiteralError(ctx, code);
        return;
    }
    if (!zone.isEmpty()) {
        int offset = 0;
        if (!ZoneOffsetFromText(zone, dt, offset)) {
            ResultError(ctx, 1882, QStringLiteral("timezone region not found"));
            return;
        }
        ResultText(ctx, TimestampText(dt, nanos) + ZoneSuffix(offset));
        return;
    }
    ResultTimestamp(ctx, dt, nanos);
}

void fnToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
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
        const int code = numfmt::Parse(s, Text(argv[1]), NumberNlsOf(S(ctx), argc, argv), x);
        if (code == 1481) { ResultError(ctx, 1481, QStringLiteral("invalid number format model")); return; }
        if (code != 0) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
        DecResult(ctx, x);
        return;
    }
    // The session's decimal character stands for the point, which is then no decimal character.
    const QChar d = NumericCharsOf(S(ctx)).first;
    if (d != QLatin1Char('.')) {
        if (s.contains(QLatin1Char('.'))) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
        s.replace(d, QLatin1Char('.'));
    }
    bool ok = false;
    const qint64 iv = s.toLongLong(&ok);
    if (ok) { sqlite3_result_int64(ctx, iv); return; }
    // Every digit of the text counts, up to Oracle's 38.
    const QByteArray u = s.toUtf8();
    dec::Decimal x;
    if (!dec::Parse(u.constData(), size_t(u.size()), x)) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
    DecResult(ctx, x);
}

// CHR and ASCII work on the character's bytes in the database character set (AL32UTF8), as
// the server does: CHR(50089) is "é" and ASCII('é') is 50089. A number whose bytes are no UTF-8
// character is taken as a code point, so that CHR(233) still gives "é".
void fnChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const qint64 c = sqlite3_value_int64(argv[0]);
    if (c < 0 || c > 0xFFFFFFFFLL) { sqlite3_result_null(ctx); return; }
    QByteArray bytes;
    for (qint64 v = c; v > 0; v >>= 8)
        bytes.prepend(char(v & 0xFF));
    if (bytes.isEmpty())
        bytes.append('\0');
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict.decode(bytes);
    if (!strict.hasError() && decoded.size() && decoded.toUcs4().size() == 1) {
        sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    if (c > 0x10FFFF) { sqlite3_result_null(ctx); return; }
    const char32_t cp = char32_t(c);
    ResultText(ctx, QString::fromUcs4(&cp, 1));
}

void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QByteArray b = ValueAsText(argv[0]).toUtf8();
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const int n = int(b.size());
    if (n == 0) { sqlite3_result_null(ctx); return; }
    // The first character's UTF-8 bytes, read as one number.
    int len = p[0] < 0x80 ? 1 : p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 1;
    len = std::min(len, n);
    qint64 v = 0;
    for (int k = 0; k < len; ++k)
        v = (v << 8) | p[k];
    sqlite3_result_int64(ctx, v);
}

// American Soundex on the ASCII letters: the first letter, then the codes of the consonants
// that follow, a run of one code counted once even across H and W; vowels end a run.
void fnSoundex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    //                         ABCDEFGHIJKLMNOPQRSTUVWXYZ
    static const char codes[] = "01230120022455012623010202";
    const QString s = ValueAsText(argv[0]);
    QString out;
    char prev = 0;
    for (QChar qc : s) {
        const char16_t u = qc.unicode();
        if (u >= 128 || !std::isalpha(int(u)))
            continue;
        const char c = char(std::toupper(int(u)));
        const char code = codes[c - 'A'];
        if (out.isEmpty()) {
            out += QLatin1Char(c);
            prev = code;
            continue;
        }
        if (c == 'H' || c == 'W')
            continue;
        if (code == '0') {
            prev = 0;
            continue;
        }
        if (code != prev)
            out += QLatin1Char(code);
        prev = code;
        if (out.size() == 4)
            break;
    }
    if (out.isEmpty()) { sqlite3_result_null(ctx); return; }
    while (out.size() < 4)
        out += QLatin1Char('0');
    ResultText(ctx, out);
}

// The bucket of a NUMBER or a date between two bounds, in exact arithmetic so that a value on a
// bucket's edge falls into the bucket it opens.
void fnWidthBucket(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto invalid = [&](int arg) {
        ResultError(ctx, 30494, QStringLiteral("The argument [%1] of WIDTH_BUCKET function is NULL or invalid.").arg(arg));
    };
    if (IsNull(argv[1]))
        return invalid(2);
    if (IsNull(argv[2]))
        return invalid(3);
    if (IsNull(argv[3]))
        return invalid(4);
    dec::Decimal n;
    if (!ImplicitDecimal(ctx, argv[3], n)) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
    dec::Decimal whole = n;
    dec::RoundAt(whole, 0, false);
    if (dec::Compare(whole, n) != 0 || n.coef <= 0 || dec::Compare(n, dec::Decimal{2147483647, 0}) > 0)
        return invalid(4);
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, lo, hi;
    QDateTime dx, dlo, dhi;
    if (ValueIsDate(argv[1], dlo) || ValueIsDate(argv[0], dx)) {
        if (!ArgDate(ctx, argv[0], dx) || !ArgDate(ctx, argv[1], dlo) || !ArgDate(ctx, argv[2], dhi))
            return;
        // Milliseconds from the lower bound: exact, and all the arithmetic needs.
        x = dec::Decimal{dlo.msecsTo(dx), 0};
        hi = dec::Decimal{dlo.msecsTo(dhi), 0};
        lo = dec::Decimal{0, 0};
    } else if (!ImplicitDecimal(ctx, argv[0], x) || !ImplicitDecimal(ctx, argv[1], lo) || !ImplicitDecimal(ctx, argv[2], hi)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    const int order = dec::Compare(lo, hi);
    if (order == 0)
        return invalid(3);
    const bool up = order < 0;
    const auto integral = [](dec::Decimal d) {
        dec::RoundAt(d, 0, false);
        return qint64(d.coef * dec::Pow10(d.exp));
    };
    const qint64 buckets = integral(n);
    // Below the range is bucket 0, from its upper end on bucket n + 1 (mirrored when the
    // bounds run downwards).
    if (up ? dec::Compare(x, lo) < 0 : dec::Compare(x, lo) > 0) { sqlite3_result_int64(ctx, 0); return; }
    if (up ? dec::Compare(x, hi) >= 0 : dec::Compare(x, hi) <= 0) { sqlite3_result_int64(ctx, buckets + 1); return; }
    dec::Decimal num, den, prod, q;
    dec::Add(x, lo, num, true);
    dec::Add(hi, lo, den, true);
    if (!dec::Mul(num, n, prod)) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    dec::Div(prod, den, q);
    const qint64 b = integral(q) + 1;
    sqlite3_result_int64(ctx, std::clamp<qint64>(b, 1, buckets));
}

// Characters outside ASCII, and the backslash, as \XXXX of their UTF-16 code units.
void fnAsciistr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() < 128 && c != QLatin1Char('\\'))
            out += c;
        else
            out += QStringLiteral("\\%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    }
    ResultText(ctx, out);
}

// The reverse of ASCIISTR: \XXXX is a UTF-16 code unit, \\ a backslash.
void fnUnistr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\')) {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
            continue;
        }
        bool ok = i + 4 < s.size();
        uint unit = 0;
        for (int k = 1; ok && k <= 4; ++k) {
            const int d = QChar(s[i + k]).isDigit() || (s[i + k].toLower() >= QLatin1Char('a') && s[i + k].toLower() <= QLatin1Char('f'))
                              ? QString(s[i + k]).toInt(nullptr, 16)
                              : -1;
            ok = d >= 0 && s[i + k].unicode() < 128;
            unit = unit * 16 + uint(d);
        }
        if (!ok) {
            ResultError(ctx, 30186, QStringLiteral("'\\' must be followed by four hexdecimal characters or another '\\'"));
            return;
        }
        out += QChar(char16_t(unit));
        i += 4;
    }
    ResultText(ctx, out);
}

// ---- JSON text for JSON_OBJECT and JSON_ARRAY. A value that is JSON already (from json(), a
// nested JSON_OBJECT, ora_json_number) carries SQLite's JSON subtype and goes in as it is.
constexpr unsigned kJsonSubtype = 74; // 'J', as SQLite's JSON functions mark their results

void ResultJson(sqlite3_context *ctx, const QString &json)
{
    ResultText(ctx, json);
    sqlite3_result_subtype(ctx, kJsonSubtype);
}


// A NUMBER as a JSON number with every digit.
bool JsonNumberText(sqlite3_value *v, QString &out)
{
    dec::Decimal d;
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        if (!dec::FromDouble(sqlite3_value_double(v), d))
            return false;
    } else if (!dec::FromValue(v, d)) {
        return false;
    }
    out = QString::fromStdString(dec::PlainText(d));
    return true;
}

QString JsonValue(sqlite3_value *v)
{
    if (sqlite3_value_subtype(v) == kJsonSubtype)
        return Text(v);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
    case SQLITE_BLOB: {
        QString n;
        if (JsonNumberText(v, n))
            return n;
        return JsonString(QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper()));
    }
    default:
        return JsonString(Text(v));
    }
}

void fnJsonNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal d;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT ? !dec::FromDouble(sqlite3_value_double(argv[0]), d) : !ImplicitDecimal(ctx, argv[0], d)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    ResultJson(ctx, QString::fromStdString(dec::PlainText(d)));
}

// ora_json_text(value, keepNull): the value's JSON text; NULL stays NULL unless keepNull.
void fnJsonText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) && sqlite3_value_int(argv[1]) == 0) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, JsonValue(argv[0]));
}

// ora_json_object(absent, key, value, ...): absent 1 leaves out the members whose value is NULL.
void fnJsonObject(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList members;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (absent && IsNull(argv[i + 1]))
            continue;
        members << JsonString(IsNull(argv[i]) ? QString() : ValueAsText(argv[i])) + QLatin1Char(':') + JsonValue(argv[i + 1]);
    }
    ResultJson(ctx, QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
}

// ora_json_array(absent, value, ...)
void fnJsonArray(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList items;
    for (int i = 1; i < argc; ++i)
        if (!(absent && IsNull(argv[i])))
            items << JsonValue(argv[i]);
    ResultJson(ctx, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
}

QByteArray InternalBytes(sqlite3_value *v, int code);

// STANDARD_HASH(value, code, method): the digest of the value's stored bytes, as RAW.
void fnStandardHash(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    static const QHash<QString, QCryptographicHash::Algorithm> methods = {
        {QStringLiteral("SHA1"), QCryptographicHash::Sha1},     {QStringLiteral("SHA256"), QCryptographicHash::Sha256},
        {QStringLiteral("SHA384"), QCryptographicHash::Sha384}, {QStringLiteral("SHA512"), QCryptographicHash::Sha512},
        {QStringLiteral("MD5"), QCryptographicHash::Md5}};
    const auto m = methods.constFind(Text(argv[2]));
    if (m == methods.constEnd()) { ResultError(ctx, 45763, QStringLiteral("HASH algorithm is unsupported")); return; }
    const QByteArray digest = QCryptographicHash::hash(InternalBytes(argv[0], int(sqlite3_value_int64(argv[1]))), *m);
    sqlite3_result_blob(ctx, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
}

// NANVL(n2, n1): n1 where n2 is NaN; a NUMBER is never NaN.
void fnNanvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && std::isnan(sqlite3_value_double(argv[0])))
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// BIN_TO_NUM(bit, ...): the bits as a binary number, most significant first.
void fnBinToNum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    dec::Decimal r{0, 0};
    for (int i = 0; i < argc; ++i) {
        dec::Decimal b;
        if (IsNull(argv[i]) || !ImplicitDecimal(ctx, argv[i], b) || (b.coef != 0 && dec::Compare(b, dec::Decimal{1, 0}) != 0)) {
            ResultError(ctx, 1760, QStringLiteral("illegal argument for function"));
            return;
        }
        dec::Decimal twice;
        if (!dec::Mul(r, dec::Decimal{2, 0}, twice) || !dec::Add(twice, b, r)) {
            ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
            return;
        }
    }
    DecResult(ctx, r);
}

void fnHextoraw(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QByteArray hex = ValueAsText(argv[0]).toLatin1();
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) { ResultError(ctx, 1465, QStringLiteral("invalid hex number")); return; }
    const QByteArray b = QByteArray::fromHex(hex);
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fnRawtohex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        ResultText(ctx, QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])).toHex().toUpper()));
        return;
    }
    ResultText(ctx, QString::fromLatin1(ValueAsText(argv[0]).toUtf8().toHex().toUpper()));
}

void fnCastToRaw(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QByteArray b = ValueAsText(argv[0]).toUtf8();
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fnCastToVarchar2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])));
}

void fnRawConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QByteArray out;
    for (int i = 0; i < argc; ++i)
        if (!IsNull(argv[i]))
            out += QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[i])), sqlite3_value_bytes(argv[i]));
    if (out.isEmpty()) { sqlite3_result_null(ctx); return; }
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Empty LOBs are stored as empty values (not NULL), as Oracle keeps them apart from NULL.
void fnEmptyBlob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_zeroblob(ctx, 0); }
void fnEmptyClob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); }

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

QString SessionContext(Session *s, const QString &key)
{
    const QString k = key.toUpper();
    if (k == QLatin1String("SESSIONID") || k == QLatin1String("SID")) return QString::number(s->sessionId());
    if (k == QLatin1String("SESSION_USER") || k == QLatin1String("CURRENT_USER")) return s->user();
    if (k == QLatin1String("CURRENT_SCHEMA")) return s->schema();
    if (k == QLatin1String("DB_NAME") || k == QLatin1String("INSTANCE_NAME") || k == QLatin1String("SERVICE_NAME")) return s->dbName();
    if (k == QLatin1String("MODULE")) return s->module;
    if (k == QLatin1String("ACTION")) return s->action;
    if (k == QLatin1String("CLIENT_INFO")) return s->clientInfo;
    if (k == QLatin1String("LANGUAGE")) return s->nls.value(QStringLiteral("NLS_LANGUAGE")) + QLatin1Char('_') + s->nls.value(QStringLiteral("NLS_TERRITORY")) + QStringLiteral(".AL32UTF8");
    if (k == QLatin1String("LANG")) return QStringLiteral("US");
    if (k == QLatin1String("TERMINAL") || k == QLatin1String("HOST")) return QStringLiteral("localhost");
    if (k == QLatin1String("OS_USER")) return qEnvironmentVariable("USER");
    if (k == QLatin1String("ISDBA")) return s->isAdmin() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (k == QLatin1String("INSTANCE")) return QStringLiteral("1");
    return QString();
}

void fnUserenv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString k = Text(argv[0]).toUpper();
    if (k == QLatin1String("SESSIONID")) { sqlite3_result_int(ctx, S(ctx)->sessionId()); return; }
    ResultText(ctx, SessionContext(S(ctx), k));
}

void fnSysContext(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (Text(argv[0]).toUpper() != QLatin1String("USERENV")) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, SessionContext(S(ctx), Text(argv[1])));
}

void fnSysGuid(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray b = QUuid::createUuid().toRfc4122();
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}


// The pattern with Oracle's match parameters: i, c (last wins), n (. matches a newline), m
// (multi-line), x (blanks ignored). False: the error is set.
bool OraRegex(sqlite3_context *ctx, const QString &pattern, const QString &params, QRegularExpression &re)
{
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    for (QChar c : params) {
        switch (c.unicode()) {
        case 'i': o |= QRegularExpression::CaseInsensitiveOption; break;
        case 'c': o &= ~QRegularExpression::PatternOptions(QRegularExpression::CaseInsensitiveOption); break;
        case 'n': o |= QRegularExpression::DotMatchesEverythingOption; break;
        case 'm': o |= QRegularExpression::MultilineOption; break;
        case 'x': o |= QRegularExpression::ExtendedPatternSyntaxOption; break;
        default:
            ResultError(ctx, 1760, QStringLiteral("illegal argument for function"));
            return false;
        }
    }
    re = QRegularExpression(pattern, o);
    if (!re.isValid()) {
        // PCRE's complaint as Oracle words it
        const QString why = re.errorString();
        if (why.contains(QLatin1String("terminating ]")))
            ResultError(ctx, 12726, QStringLiteral("unmatched bracket in regular expression"));
        else if (why.contains(QLatin1String("non-existent subpattern")))
            ResultError(ctx, 12727, QStringLiteral("invalid back reference in regular expression"));
        else if (why.contains(QLatin1String("range out of order")))
            ResultError(ctx, 12728, QStringLiteral("invalid range in regular expression"));
        else if (why.contains(QLatin1String("POSIX class")))
            ResultError(ctx, 12729, QStringLiteral("invalid character class in regular expression"));
        else if (why.contains(QLatin1String("out of order in {}")))
            ResultError(ctx, 12732, QStringLiteral("invalid interval value in regular expression"));
        else
            ResultError(ctx, 12725, QStringLiteral("unmatched parentheses in regular expression"));
        return false;
    }
    return true;
}

// An optional whole-number argument (position, occurrence, ...); false: the error is set.
bool IntArg(sqlite3_context *ctx, int argc, sqlite3_value **argv, int i, qint64 def, qint64 min, qint64 &out)
{
    out = def;
    if (i >= argc)
        return true;
    double d;
    if (!NumArg(ctx, argv[i], d))
        return false;
    out = qint64(d);
    if (out < min) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(d)));
        return false;
    }
    return true;
}

// Positions count characters, a pair of surrogates as one: the unit offset of the 0-based
// character position (-1 past the end), and the characters before a unit offset.
qsizetype UnitOfChar(const QString &s, qint64 pos)
{
    qsizetype u = 0;
    for (; pos > 0 && u < s.size(); --pos)
        u += s[u].isHighSurrogate() && u + 1 < s.size() && s[u + 1].isLowSurrogate() ? 2 : 1;
    return pos > 0 ? -1 : u;
}

qint64 CharOfUnit(const QString &s, qsizetype unit)
{
    return CharCount(s.left(unit));
}

// The occurrence-th match at or after the 1-based position; an invalid match when there is none.
QRegularExpressionMatch NthMatch(const QRegularExpression &re, const QString &s, qint64 position, qint64 occurrence)
{
    const qsizetype from = UnitOfChar(s, position - 1);
    if (from < 0)
        return {};
    QRegularExpressionMatchIterator it = re.globalMatch(s, from);
    QRegularExpressionMatch m;
    for (qint64 k = 0; k < occurrence; ++k) {
        if (!it.hasNext())
            return {};
        m = it.next();
    }
    return m;
}

// Whether an argument other than the match parameter (at matchParam) is NULL: a NULL match
// parameter reads as none given.
bool AnyNull(int argc, sqlite3_value **argv, int matchParam = -1)
{
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i]) && i != matchParam)
            return true;
    return false;
}

void fnRegexpLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 2 ? Text(argv[2]) : QString(), re))
        return;
    sqlite3_result_int(ctx, re.match(ValueAsText(argv[0])).hasMatch());
}

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match_param]]]]):
// occurrence 0 replaces every match; \1 to \9 in the replacement are the groups.
void fnRegexpReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    if (IsNull(argv[1])) { ResultText(ctx, s); return; }
    qint64 position, occurrence;
    if (!IntArg(ctx, argc, argv, 3, 1, 1, position) || !IntArg(ctx, argc, argv, 4, 0, 0, occurrence))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 5 ? Text(argv[5]) : QString(), re))
        return;
    const QString with = argc > 2 ? ValueAsText(argv[2]) : QString();
    const auto expand = [&](const QRegularExpressionMatch &m) {
        QString r;
        for (int i = 0; i < with.size(); ++i) {
            if (with[i] == QLatin1Char('\\') && i + 1 < with.size() && with[i + 1].isDigit()) {
                r += m.captured(with[i + 1].digitValue());
                ++i;
            } else if (with[i] == QLatin1Char('\\') && i + 1 < with.size() && with[i + 1] == QLatin1Char('\\')) {
                r += with[++i]; // \\ is one backslash
            } else {
                r += with[i];
            }
        }
        return r;
    };
    const qsizetype from = UnitOfChar(s, position - 1);
    QString out = from < 0 ? s : s.left(from);
    qsizetype at = out.size();
    qint64 n = 0;
    QRegularExpressionMatchIterator it = from < 0 ? QRegularExpressionMatchIterator() : re.globalMatch(s, at);
    while (it.isValid() && it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++n;
        if (occurrence != 0 && n != occurrence)
            continue;
        out += s.mid(at, m.capturedStart() - at) + expand(m);
        at = m.capturedEnd();
        if (occurrence != 0)
            break;
    }
    out += s.mid(at);
    ResultText(ctx, out);
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match_param [, subexpr]]]])
void fnRegexpSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 4)) { sqlite3_result_null(ctx); return; }
    qint64 position, occurrence, group;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position) || !IntArg(ctx, argc, argv, 3, 1, 1, occurrence)
        || !IntArg(ctx, argc, argv, 5, 0, 0, group))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 4 ? Text(argv[4]) : QString(), re))
        return;
    if (group > 9 || group > re.captureCount()) { sqlite3_result_null(ctx); return; }
    const QRegularExpressionMatch m = NthMatch(re, ValueAsText(argv[0]), position, occurrence);
    if (!m.hasMatch()) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, m.captured(int(group)));
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match_param [, subexpr]]]]])
void fnRegexpInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 5)) { sqlite3_result_null(ctx); return; }
    qint64 position, occurrence, after, group;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position) || !IntArg(ctx, argc, argv, 3, 1, 1, occurrence)
        || !IntArg(ctx, argc, argv, 4, 0, 0, after) || !IntArg(ctx, argc, argv, 6, 0, 0, group))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 5 ? Text(argv[5]) : QString(), re))
        return;
    if (group > 9 || group > re.captureCount()) { sqlite3_result_int(ctx, 0); return; }
    const QString s = ValueAsText(argv[0]);
    const QRegularExpressionMatch m = NthMatch(re, s, position, occurrence);
    if (!m.hasMatch() || m.capturedStart(int(group)) < 0) { sqlite3_result_int(ctx, 0); return; }
    sqlite3_result_int64(ctx, CharOfUnit(s, after ? m.capturedEnd(int(group)) : m.capturedStart(int(group))) + 1);
}

// REGEXP_COUNT(source, pattern [, position [, match_param]])
void fnRegexpCount(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 3)) { sqlite3_result_null(ctx); return; }
    qint64 position;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 3 ? Text(argv[3]) : QString(), re))
        return;
    const QString s = ValueAsText(argv[0]);
    qint64 n = 0;
    if (const qsizetype from = UnitOfChar(s, position - 1); from >= 0)
        for (QRegularExpressionMatchIterator it = re.globalMatch(s, from); it.hasNext(); it.next())
            ++n;
    sqlite3_result_int64(ctx, n);
}

// BITAND on whole numbers (fractions are cut off).
void fnBitand(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    if (std::fabs(a) >= 9.2e18 || std::fabs(b) >= 9.2e18) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    sqlite3_result_int64(ctx, qint64(a) & qint64(b));
}

// LOG(base, x); results are rounded to the digits a double holds, so that LOG(2, 8) is 3.
void fnLog(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double b, x;
    if (!NumArg(ctx, argv[0], b) || !NumArg(ctx, argv[1], x))
        return;
    if (b <= 0 || b == 1) { ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(b))); return; }
    if (x <= 0) { ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(x))); return; }
    ResultNumber(ctx, QString::number(std::log(x) / std::log(b), 'g', 15).toDouble());
}

void fnAtan2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double y, x;
    if (!NumArg(ctx, argv[0], y) || !NumArg(ctx, argv[1], x))
        return;
    if (y == 0 && x == 0) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    ResultNumber(ctx, std::atan2(y, x));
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

// DBMS_RANDOM called from SQL: VALUE [low, high), STRING(option, length) and RANDOM.
void fnRandomValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc == 1) {
        ResultError(ctx, 909, QStringLiteral("invalid number of arguments"));
        return;
    }
    const double u = QRandomGenerator::global()->generateDouble();
    if (argc == 2) {
        if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
        double lo, hi;
        if (!NumArg(ctx, argv[0], lo) || !NumArg(ctx, argv[1], hi))
            return;
        ResultNumber(ctx, lo + u * (hi - lo));
        return;
    }
    ResultNumber(ctx, u);
}

void fnRandomString(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double n;
    if (!NumArg(ctx, argv[1], n))
        return;
    ResultText(ctx, RandomString(IsNull(argv[0]) ? QString() : Text(argv[0]), qint64(n)));
}

void fnRandomInt(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, qint64(QRandomGenerator::global()->generate()) - 2147483648LL);
}

// ora_cast_char(text, length, flags): CAST to a character type of that length; flags 1 counts
// characters (else bytes), 2 pads with blanks as CHAR does.
void fnCastChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const qint64 length = sqlite3_value_int64(argv[1]);
    const int flags = sqlite3_value_int(argv[2]);
    const QString t = ValueAsText(argv[0]);
    const qint64 have = (flags & 1) ? CharCount(t) : t.toUtf8().size();
    if (have > length) {
        ResultError(ctx, 25137, QStringLiteral("Data value out of range"));
        return;
    }
    if ((flags & 2) && have < length) {
        ResultText(ctx, t + QString(int(length - have), QLatin1Char(' ')));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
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
    const bool empty = vt == SQLITE_NULL || (vt == SQLITE_TEXT && sqlite3_value_bytes(v) == 0 && kind != 5);
    if (empty) {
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
    case 0: {
        if (p > 0) {
            QString t;
            qint64 len;
            if (vt == SQLITE_TEXT && !(s & 1)) {
                len = sqlite3_value_bytes(v);
            } else {
                QDateTime dt;
                t = ValueAsText(v); // a DATE comes converted by the translator
                len = (s & 1) ? CharCount(t) : t.toUtf8().size();
                if (len <= p && !(s & 2)) {
                    ResultText(ctx, t);
                    return;
                }
            }
            if (len > p) {
                ResultError(ctx, 12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(Text(argv[5]), QString::number(len), QString::number(p)));
                return;
            }
            if (s & 2) {
                if (t.isEmpty())
                    t = ValueAsText(v);
                const qint64 have = (s & 1) ? CharCount(t) : t.toUtf8().size();
                ResultText(ctx, t + QString(int(p - have), QLatin1Char(' ')));
                return;
            }
        }
        if (vt == SQLITE_TEXT) {
            sqlite3_result_value(ctx, v);
            return;
        }
        ResultText(ctx, ValueAsText(v));
        return;
    }
    case 1: {
        double d;
        bool isInt;
        qint64 iv;
        if (!ToNumber(v, d, isInt, iv)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        if (isInt) {
            // Whole numbers keep every digit: only a negative scale rounds them.
            dec::Decimal x{iv, 0};
            if (s != -127 && s < 0)
                dec::RoundAt(x, -s, true);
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
        if (p > 0 && x.coef != 0 && dec::Digits(x.coef) + x.exp > p - (s == -127 ? 0 : s)) {
            ResultError(ctx, 1438, QStringLiteral("value larger than specified precision allowed for this column"));
            return;
        }
        DecResult(ctx, x);
        return;
    }
    case 2:
    case 3: {
        QDateTime dt;
        if (ValueIsDate(v, dt)) {
            if (kind == 2 && sqlite3_value_bytes(v) != 19) {
                ResultDate(ctx, WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
            } else if (kind == 3) {
                // Kept to the column's fractional precision.
                int nanos = FractionNanos(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
                const int before = nanos;
                // A WITH TIME ZONE column keeps the value's zone; a plain TIMESTAMP its wall time.
                const int zone = (s & 1) ? ZoneOffsetOf(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)) : kNoZone;
                const QString suffix = zone != kNoZone ? ZoneSuffix(zone) : QString();
                dt = WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
                RoundFraction(dt, nanos, p);
                const QString stored = TimestampText(dt, nanos) + suffix;
                if (nanos == before && sqlite3_value_bytes(v) == stored.toUtf8().size())
                    sqlite3_result_value(ctx, v);
                else
                    ResultText(ctx, stored);
            } else {
                sqlite3_result_value(ctx, v);
            }
            return;
        }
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
            dt = WallDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
            RoundFraction(dt, nanos, p);
            ResultText(ctx, TimestampText(dt, nanos) + ((s & 1) && zone != kNoZone ? ZoneSuffix(zone) : QString()));
        } else {
            ResultDate(ctx, dt, false);
        }
        return;
    }
    case 4: {
        if (vt == SQLITE_TEXT) {
            const QByteArray hex = ValueAsText(v).toLatin1();
            for (char c : hex)
                if (!std::isxdigit(static_cast<unsigned char>(c))) {
                    ResultError(ctx, 1465, QStringLiteral("invalid hex number"));
                    return;
                }
            const QByteArray b = QByteArray::fromHex(hex);
            if (p > 0 && b.size() > p) {
                ResultError(ctx, 12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(Text(argv[5]), QString::number(b.size()), QString::number(p)));
                return;
            }
            sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        if (p > 0 && sqlite3_value_bytes(v) > p) {
            ResultError(ctx, 12899, QStringLiteral("value too large for column %1 (actual: %2, maximum: %3)").arg(Text(argv[5]), QString::number(sqlite3_value_bytes(v)), QString::number(p)));
            return;
        }
        sqlite3_result_value(ctx, v);
        return;
    }
    case 6: {
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
            sqlite3_result_value(ctx, v);
            return;
        }
        double d;
        bool isInt;
        qint64 iv;
        if (!ToNumber(v, d, isInt, iv)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        if (isInt)
            sqlite3_result_int64(ctx, iv);
        else
            sqlite3_result_double(ctx, d);
        return;
    }
    default:
        sqlite3_result_value(ctx, v);
    }
}

struct Fn
{
    const char *name;
    int args;
    void (*f)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// Raises an Oracle error from inside a statement (a loop found while walking a hierarchy).
void fnRaise(sqlite3_context *ctx, int, sqlite3_value **v)
{
    ResultError(ctx, sqlite3_value_int(v[0]), Text(v[1]));
}

// SUM and AVG over NUMBER add decimals exactly (SQLite's own sum adds binary doubles). Whole
// numbers add as they are; a decimal is brought to the accumulator's exponent.
struct DecSum
{
    dec::Decimal sum;
    qint64 count = 0;
    bool invalid = false;
};

// SQLite's aggregate memory is 8-aligned and zeroed; 128-bit decimals want 16.
template <class T> T *AlignedState(sqlite3_context *ctx, bool create)
{
    auto p = reinterpret_cast<std::uintptr_t>(sqlite3_aggregate_context(ctx, create ? int(sizeof(T) + alignof(T)) : 0));
    if (!p)
        return nullptr;
    p = (p + alignof(T) - 1) & ~std::uintptr_t(alignof(T) - 1);
    return reinterpret_cast<T *>(p);
}

DecSum *SumState(sqlite3_context *ctx, bool create) { return AlignedState<DecSum>(ctx, create); }

void DecSumStep(sqlite3_context *ctx, sqlite3_value *v, int sign)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = SumState(ctx, true);
    if (!st)
        return;
    if (sqlite3_value_type(v) == SQLITE_INTEGER && st->sum.exp == 0) {
        const dec::i128 x = sqlite3_value_int64(v);
        st->sum.coef += sign > 0 ? x : -x;
        if (dec::Abs(st->sum.coef) >= dec::Pow10(dec::kMaxDigits))
            dec::Fit(st->sum);
    } else {
        dec::Decimal x;
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Add(st->sum, x, st->sum, sign < 0);
    }
    st->count += sign;
}

void fnSumStep(sqlite3_context *ctx, int, sqlite3_value **argv) { DecSumStep(ctx, argv[0], 1); }
void fnSumInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { DecSumStep(ctx, argv[0], -1); }

void SumResult(sqlite3_context *ctx, bool average)
{
    auto *st = SumState(ctx, false);
    if (!st || st->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!average) {
        DecResult(ctx, st->sum);
        return;
    }
    dec::Decimal q;
    dec::Div(st->sum, dec::Decimal{st->count, 0}, q);
    DecResult(ctx, q);
}

// The square root of a decimal, correctly rounded to 38 digits: the whole root of the
// coefficient scaled to 75 or 76 digits (Newton's steps on 256-bit integers), rounded half up.
namespace {
int CompareWide(const dec::U256 &a, const dec::U256 &b)
{
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}
dec::U256 SubWide(const dec::U256 &a, const dec::U256 &b) // a >= b
{
    dec::U256 r;
    unsigned borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t x = a.w[i], y = b.w[i];
        const uint64_t d = x - y - borrow;
        borrow = (x < y || (x == y && borrow)) ? 1 : 0;
        r.w[i] = d;
    }
    return r;
}
dec::U256 Wide(dec::u128 v)
{
    dec::U256 r;
    r.w[0] = uint64_t(v);
    r.w[1] = uint64_t(v >> 64);
    return r;
}
} // namespace

bool DecSqrt(dec::Decimal a, dec::Decimal &out)
{
    dec::Normalize(a);
    if (a.coef < 0)
        return false;
    if (a.coef == 0) {
        out = dec::Decimal{};
        return true;
    }
    int s = 76 - dec::Digits(a.coef);
    if ((a.exp - s) % 2 != 0)
        --s;
    dec::U256 n = dec::MulWide(dec::u128(a.coef), dec::u128(dec::Pow10(std::min(s, dec::kMaxDigits))));
    for (int i = dec::kMaxDigits; i < s; ++i)
        dec::MulSmall(n, 10);
    const double approx = std::sqrt(std::ldexp(double(n.w[3]), 192) + std::ldexp(double(n.w[2]), 128)
                                    + std::ldexp(double(n.w[1]), 64) + double(n.w[0]));
    // From above: Newton's integer steps then fall to the whole root.
    dec::u128 r = dec::u128(approx * (1 + 1e-12)) + 2;
    for (;;) {
        const dec::U256 q = dec::DivWide(n, r);
        const dec::u128 next = (r + (dec::u128(q.w[0]) | (dec::u128(q.w[1]) << 64))) / 2;
        if (next >= r)
            break;
        r = next;
    }
    while (CompareWide(dec::MulWide(r, r), n) > 0)
        --r;
    while (CompareWide(dec::MulWide(r + 1, r + 1), n) <= 0)
        ++r;
    // Half up: the true root is at least r + 1/2 when n - r^2 > r.
    if (CompareWide(SubWide(n, dec::MulWide(r, r)), Wide(r)) > 0)
        ++r;
    out = dec::Decimal{dec::i128(r), (a.exp - s) / 2};
    dec::Fit(out);
    dec::Normalize(out);
    return true;
}

void fnDecSqrt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, r;
    if (!ImplicitDecimal(ctx, argv[0], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (!DecSqrt(x, r)) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(x))));
        return;
    }
    DecResult(ctx, r);
}

// VARIANCE, VAR_SAMP, VAR_POP and the STDDEVs over decimals: the sums of the values and of their
// squares, with a count; a window takes values out again.
struct DecSpread
{
    dec::Decimal sum, squares;
    qint64 count = 0;
};

DecSpread *SpreadState(sqlite3_context *ctx, bool create) { return AlignedState<DecSpread>(ctx, create); }

void SpreadStep(sqlite3_context *ctx, sqlite3_value *v, bool remove)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = SpreadState(ctx, true);
    if (!st)
        return;
    dec::Decimal x, sq;
    if (!ImplicitDecimal(ctx, v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    dec::Mul(x, x, sq);
    dec::Fit(sq);
    dec::Add(st->sum, x, st->sum, remove);
    dec::Add(st->squares, sq, st->squares, remove);
    st->count += remove ? -1 : 1;
}
void fnSpreadStep(sqlite3_context *ctx, int, sqlite3_value **argv) { SpreadStep(ctx, argv[0], false); }
void fnSpreadInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { SpreadStep(ctx, argv[0], true); }

enum class Spread { Variance, VarSamp, VarPop, Stddev, StddevSamp, StddevPop };

void SpreadResult(sqlite3_context *ctx, Spread kind)
{
    auto *st = SpreadState(ctx, false);
    const qint64 n = st ? st->count : 0;
    const bool sample = kind != Spread::VarPop && kind != Spread::StddevPop;
    if (n == 0 || (n == 1 && (kind == Spread::VarSamp || kind == Spread::StddevSamp))) {
        sqlite3_result_null(ctx);
        return;
    }
    // (n * sum of squares - sum * sum) / (n * (n - 1)), or / (n * n) for the population: one
    // rounding at the end; 0 for one row.
    dec::Decimal v;
    if (n > 1 || !sample) {
        dec::Decimal nsq, sq, dev;
        dec::Mul(dec::Decimal{n, 0}, st->squares, nsq);
        dec::Fit(nsq);
        dec::Mul(st->sum, st->sum, sq);
        dec::Fit(sq);
        dec::Add(nsq, sq, dev, true);
        if (dev.coef < 0)
            dev = dec::Decimal{}; // rounding below zero
        dec::Div(dev, dec::Decimal{dec::i128(n) * (sample ? n - 1 : n), 0}, v);
    }
    if (kind == Spread::Stddev || kind == Spread::StddevSamp || kind == Spread::StddevPop) {
        dec::Decimal r;
        DecSqrt(v, r);
        v = r;
    }
    DecResult(ctx, v);
}
void fnVarianceValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::Variance); }
void fnVarSampValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::VarSamp); }
void fnVarPopValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::VarPop); }
void fnStddevValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::Stddev); }
void fnStddevSampValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::StddevSamp); }
void fnStddevPopValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::StddevPop); }

// CORR, COVAR_POP, COVAR_SAMP and the REGR_ functions of pairs (y, x) over decimals: the sums of
// the pairs where neither is NULL, their squares and products, with a count; a window takes
// pairs out again.
struct DecPairs
{
    dec::Decimal sx, sy, sxx, syy, sxy;
    qint64 count = 0;
};

void PairsStep(sqlite3_context *ctx, sqlite3_value **argv, bool remove)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    auto *st = AlignedState<DecPairs>(ctx, true);
    if (!st)
        return;
    dec::Decimal y, x;
    if (!ImplicitDecimal(ctx, argv[0], y) || !ImplicitDecimal(ctx, argv[1], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    const auto addProduct = [&](const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &sum) {
        dec::Decimal p;
        dec::Mul(a, b, p);
        dec::Fit(p);
        dec::Add(sum, p, sum, remove);
    };
    dec::Add(st->sx, x, st->sx, remove);
    dec::Add(st->sy, y, st->sy, remove);
    addProduct(x, x, st->sxx);
    addProduct(y, y, st->syy);
    addProduct(x, y, st->sxy);
    st->count += remove ? -1 : 1;
}
void fnPairsStep(sqlite3_context *ctx, int, sqlite3_value **argv) { PairsStep(ctx, argv, false); }
void fnPairsInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { PairsStep(ctx, argv, true); }

const char *const kPairFunctions[] = {"CORR",    "COVAR_POP", "COVAR_SAMP", "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT",
                                      "REGR_R2", "REGR_AVGX", "REGR_AVGY",  "REGR_SXX",   "REGR_SYY",       "REGR_SXY"};

void PairsValue(sqlite3_context *ctx, const QByteArray &k)
{
    auto *st = AlignedState<DecPairs>(ctx, false);
    const qint64 n = st ? st->count : 0;
    if (k == "REGR_COUNT") {
        sqlite3_result_int64(ctx, n);
        return;
    }
    if (n == 0 || (n == 1 && k == "COVAR_SAMP")) {
        sqlite3_result_null(ctx);
        return;
    }
    const dec::Decimal dn{n, 0};
    // n * sum(ab) - sum(a) * sum(b): n times the sum of the products of the deviations, exact
    // up to one rounding of each product.
    const auto spread = [&](const dec::Decimal &sab, const dec::Decimal &sa, const dec::Decimal &sb) {
        dec::Decimal l, r, out;
        dec::Mul(dn, sab, l);
        dec::Fit(l);
        dec::Mul(sa, sb, r);
        dec::Fit(r);
        dec::Add(l, r, out, true);
        return out;
    };
    const dec::Decimal cxy = spread(st->sxy, st->sx, st->sy);
    dec::Decimal cxx = spread(st->sxx, st->sx, st->sx), cyy = spread(st->syy, st->sy, st->sy);
    if (cxx.coef < 0)
        cxx = dec::Decimal{};
    if (cyy.coef < 0)
        cyy = dec::Decimal{};
    dec::Decimal v;
    const auto div = [](const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &out) {
        if (b.coef == 0)
            return false;
        dec::Div(a, b, out);
        return true;
    };
    const auto corr = [&](dec::Decimal &out) {
        dec::Decimal prod, root;
        dec::Mul(cxx, cyy, prod);
        dec::Fit(prod);
        return DecSqrt(prod, root) && div(cxy, root, out);
    };
    bool ok = true;
    if (k == "COVAR_POP") {
        dec::Decimal nn;
        dec::Mul(dn, dn, nn);
        ok = div(cxy, nn, v);
    } else if (k == "COVAR_SAMP") {
        ok = div(cxy, dec::Decimal{dec::i128(n) * (n - 1), 0}, v);
    } else if (k == "CORR") {
        ok = corr(v);
    } else if (k == "REGR_SLOPE") {
        ok = div(cxy, cxx, v);
    } else if (k == "REGR_INTERCEPT") {
        // (sum(y) - slope * sum(x)) / n
        dec::Decimal slope, t, d;
        ok = div(cxy, cxx, slope);
        if (ok) {
            dec::Mul(slope, st->sx, t);
            dec::Fit(t);
            dec::Add(st->sy, t, d, true);
            dec::Div(d, dn, v);
        }
    } else if (k == "REGR_R2") {
        if (cxx.coef == 0) {
            ok = false;
        } else if (cyy.coef == 0) {
            v = dec::Decimal{1, 0};
        } else {
            // cxy^2 / (cxx * cyy)
            dec::Decimal num, den;
            dec::Mul(cxy, cxy, num);
            dec::Fit(num);
            dec::Mul(cxx, cyy, den);
            dec::Fit(den);
            ok = div(num, den, v);
        }
    } else if (k == "REGR_AVGX") {
        dec::Div(st->sx, dn, v);
    } else if (k == "REGR_AVGY") {
        dec::Div(st->sy, dn, v);
    } else if (k == "REGR_SXX") {
        dec::Div(cxx, dn, v);
    } else if (k == "REGR_SYY") {
        dec::Div(cyy, dn, v);
    } else { // REGR_SXY
        dec::Div(cxy, dn, v);
    }
    if (!ok) {
        sqlite3_result_null(ctx);
        return;
    }
    DecResult(ctx, v);
}
template <int K> void fnPairsValue(sqlite3_context *ctx) { PairsValue(ctx, QByteArray(kPairFunctions[K])); }
template <int... K> void RegisterPairs(sqlite3 *db, void *session, std::integer_sequence<int, K...>)
{
    (sqlite3_create_window_function(db, (QByteArray("ora_") + QByteArray(kPairFunctions[K]).toLower()).constData(), 2,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnPairsStep, fnPairsValue<K>, fnPairsValue<K>,
                                    fnPairsInverse, nullptr),
     ...);
}

// MEDIAN: the values kept in order; the middle one, or the mean of the middle two.
struct DecLess
{
    bool operator()(const dec::Decimal &a, const dec::Decimal &b) const { return dec::Compare(a, b) < 0; }
};
struct MedianState
{
    std::multiset<dec::Decimal, DecLess> *values;
};

void MedianStep(sqlite3_context *ctx, sqlite3_value *v, bool remove)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = static_cast<MedianState *>(sqlite3_aggregate_context(ctx, sizeof(MedianState)));
    if (!st)
        return;
    dec::Decimal x;
    if (!ImplicitDecimal(ctx, v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (!st->values)
        st->values = new std::multiset<dec::Decimal, DecLess>();
    if (remove) {
        const auto it = st->values->find(x);
        if (it != st->values->end())
            st->values->erase(it);
    } else {
        st->values->insert(x);
    }
}
void fnMedianStep(sqlite3_context *ctx, int, sqlite3_value **argv) { MedianStep(ctx, argv[0], false); }
void fnMedianInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { MedianStep(ctx, argv[0], true); }
// The value at fraction p of the ordered values: interpolated between the rows around row
// 1 + p (n - 1) (continuous, PERCENTILE_CONT and MEDIAN), or the first row whose cumulative share
// reaches p (PERCENTILE_DISC). values is not empty.
dec::Decimal PercentileOf(const std::multiset<dec::Decimal, DecLess> &values, const dec::Decimal &p, bool continuous,
                          bool descending)
{
    std::vector<dec::Decimal> v(values.begin(), values.end());
    if (descending)
        std::reverse(v.begin(), v.end());
    const qint64 n = qint64(v.size());
    const auto whole = [](dec::Decimal x) { // floor, as x is not negative
        dec::RoundAt(x, 0, false);
        dec::Normalize(x);
        return x;
    };
    const auto asInt = [](const dec::Decimal &x) { return qint64(x.coef * dec::Pow10(std::max(0, x.exp))); };
    if (continuous) {
        dec::Decimal rn;
        dec::Mul(p, dec::Decimal{n - 1, 0}, rn);
        dec::Normalize(rn);
        const dec::Decimal lower = whole(rn);
        const qint64 f = asInt(lower);
        dec::Decimal part;
        dec::Add(rn, lower, part, true);
        if (part.coef == 0 || f + 1 >= n)
            return v[size_t(f)];
        // v[f] + part * (v[f + 1] - v[f])
        dec::Decimal diff, step, r;
        dec::Add(v[size_t(f + 1)], v[size_t(f)], diff, true);
        dec::Mul(part, diff, step);
        dec::Add(v[size_t(f)], step, r);
        return r;
    }
    // ceil(p n), at least the first row.
    dec::Decimal pos;
    dec::Mul(p, dec::Decimal{n, 0}, pos);
    dec::Normalize(pos);
    const dec::Decimal lower = whole(pos);
    const qint64 k = asInt(lower) + (dec::Compare(lower, pos) != 0 ? 1 : 0);
    return v[size_t(std::clamp<qint64>(k, 1, n) - 1)];
}

// COUNT, SUM and AVG (DISTINCT x) OVER (...): SQLite has no DISTINCT in window functions. The
// frame's values with their number of rows; a value counts while one row of the frame has it.
struct DistinctState
{
    std::map<QByteArray, std::pair<qint64, dec::Decimal>> *values;
    dec::Decimal sum;
    qint64 distinct;
};

enum DistinctKind { DistinctCount, DistinctSum, DistinctAvg };

void DistinctStep(sqlite3_context *ctx, sqlite3_value *v, bool numeric, bool remove)
{
    if (IsNull(v))
        return;
    auto *st = AlignedState<DistinctState>(ctx, true);
    if (!st)
        return;
    if (!st->values)
        st->values = new std::map<QByteArray, std::pair<qint64, dec::Decimal>>();
    dec::Decimal x;
    QByteArray key;
    if (numeric || dec::IsEncoded(v) || sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Normalize(x);
        key = QByteArray("N") + QByteArray::fromStdString(dec::ToText(x)); // 1 and 1.0 are one value
    } else {
        key = QByteArray(sqlite3_value_type(v) == SQLITE_BLOB ? "B" : "T")
            + QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    }
    auto it = st->values->find(key);
    if (!remove) {
        if (it == st->values->end()) {
            st->values->emplace(key, std::make_pair(qint64(1), x));
            ++st->distinct;
            if (numeric)
                dec::Add(st->sum, x, st->sum);
        } else {
            ++it->second.first;
        }
    } else if (it != st->values->end() && --it->second.first == 0) {
        --st->distinct;
        if (numeric)
            dec::Add(st->sum, it->second.second, st->sum, true);
        st->values->erase(it);
    }
}

template <DistinctKind K> void fnDistinctStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DistinctStep(ctx, argv[0], K != DistinctCount, false);
}
template <DistinctKind K> void fnDistinctInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DistinctStep(ctx, argv[0], K != DistinctCount, true);
}

template <DistinctKind K> void DistinctResult(sqlite3_context *ctx, bool last)
{
    auto *st = AlignedState<DistinctState>(ctx, false);
    if (K == DistinctCount)
        sqlite3_result_int64(ctx, st ? st->distinct : 0);
    else if (!st || st->distinct == 0)
        sqlite3_result_null(ctx);
    else if (K == DistinctSum)
        DecResult(ctx, st->sum);
    else {
        dec::Decimal q;
        dec::Div(st->sum, dec::Decimal{st->distinct, 0}, q);
        DecResult(ctx, q);
    }
    if (last && st) {
        delete st->values;
        st->values = nullptr;
    }
}
template <DistinctKind K> void fnDistinctValue(sqlite3_context *ctx) { DistinctResult<K>(ctx, false); }
template <DistinctKind K> void fnDistinctFinal(sqlite3_context *ctx) { DistinctResult<K>(ctx, true); }

template <DistinctKind K> void RegisterDistinct(sqlite3 *db, Session *session, const char *name)
{
    sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnDistinctStep<K>, fnDistinctFinal<K>,
                                   fnDistinctValue<K>, fnDistinctInverse<K>, nullptr);
}

void MedianResult(sqlite3_context *ctx, bool last)
{
    auto *st = static_cast<MedianState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->values || st->values->empty()) {
        sqlite3_result_null(ctx);
    } else {
        DecResult(ctx, PercentileOf(*st->values, dec::Decimal{5, -1}, true, false));
    }
    if (last && st) {
        delete st->values;
        st->values = nullptr;
    }
}
// PERCENTILE_CONT and PERCENTILE_DISC: ora_percentile(value, fraction, continuous, descending).
struct PercentileState
{
    std::multiset<dec::Decimal, DecLess> *values;
    dec::Decimal fraction;
    bool continuous, descending, set;
};
void fnPercentileStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = AlignedState<PercentileState>(ctx, true);
    if (!st)
        return;
    if (!st->set) {
        if (IsNull(argv[1]) || !dec::FromValue(argv[1], st->fraction) || st->fraction.coef < 0
            || dec::Compare(st->fraction, dec::Decimal{1, 0}) > 0) {
            ResultError(ctx, 30493, QStringLiteral("The percentile value should be a number between 0 and 1."));
            return;
        }
        st->continuous = sqlite3_value_int64(argv[2]) != 0;
        st->descending = sqlite3_value_int64(argv[3]) != 0;
        st->values = new std::multiset<dec::Decimal, DecLess>();
        st->set = true;
    }
    if (IsNull(argv[0]))
        return;
    dec::Decimal x;
    if (!ImplicitDecimal(ctx, argv[0], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    st->values->insert(x);
}
void fnPercentileFinal(sqlite3_context *ctx)
{
    auto *st = AlignedState<PercentileState>(ctx, false);
    if (!st || !st->values || st->values->empty()) {
        sqlite3_result_null(ctx);
        if (st) {
            delete st->values;
            st->values = nullptr;
        }
        return;
    }
    DecResult(ctx, PercentileOf(*st->values, st->fraction, st->continuous, st->descending));
    delete st->values;
    st->values = nullptr;
}

void fnMedianValue(sqlite3_context *ctx) { MedianResult(ctx, false); }
void fnMedianFinal(sqlite3_context *ctx) { MedianResult(ctx, true); }

// ora_nth_nn(value, n, flags): the n-th value that is not NULL, from the frame's start, or with
// flag 1 from its end (FIRST_VALUE, LAST_VALUE, LAG and LEAD with IGNORE NULLS, NTH_VALUE);
// flag 2 counts NULLs too (NTH_VALUE ... FROM LAST).
struct NthFrame
{
    std::deque<sqlite3_value *> *values;
    qint64 n;
    bool fromEnd, withNulls;
};
void NthStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, sizeof(NthFrame)));
    if (!st)
        return;
    if (!st->values) {
        st->values = new std::deque<sqlite3_value *>();
        st->n = sqlite3_value_int64(argv[1]);
        st->fromEnd = (sqlite3_value_int64(argv[2]) & 1) != 0;
        st->withNulls = (sqlite3_value_int64(argv[2]) & 2) != 0;
        if (st->n < 0)
            ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(st->n));
        else if (st->n == 0) // the row itself, which the frame of the other rows does not hold
            ResultError(ctx, 3001, QStringLiteral("unimplemented feature"));
    }
    st->values->push_back(sqlite3_value_dup(argv[0]));
}
void NthInverse(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, 0));
    if (st && st->values && !st->values->empty()) {
        sqlite3_value_free(st->values->front());
        st->values->pop_front();
    }
}
void NthResult(sqlite3_context *ctx, bool final)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_value *found = nullptr;
    if (st && st->values && st->n > 0) {
        qint64 left = st->n;
        const auto scan = [&](auto begin, auto end) {
            for (auto it = begin; it != end && !found; ++it)
                if ((st->withNulls || !IsNull(*it)) && --left == 0)
                    found = *it;
        };
        if (st->fromEnd)
            scan(st->values->rbegin(), st->values->rend());
        else
            scan(st->values->begin(), st->values->end());
    }
    found ? sqlite3_result_value(ctx, found) : sqlite3_result_null(ctx);
    if (final && st && st->values) {
        for (sqlite3_value *v : *st->values)
            sqlite3_value_free(v);
        delete st->values;
        st->values = nullptr;
    }
}
void fnNthValue(sqlite3_context *ctx) { NthResult(ctx, false); }
void fnNthFinal(sqlite3_context *ctx) { NthResult(ctx, true); }


// agg(value) KEEP (DENSE_RANK FIRST|LAST ORDER BY keys): ora_keep(kind, flags, value, keys...).
// The rows that sort best so far are aggregated; a row that sorts better starts again.
struct Keep
{
    std::vector<sqlite3_value *> best;
    bool any = false;
    sqlite3_value *extreme = nullptr; // MIN, MAX
    dec::Decimal sum;                 // SUM, AVG
    qint64 count = 0;
    QString kind;
    ~Keep()
    {
        for (sqlite3_value *v : best)
            sqlite3_value_free(v);
        sqlite3_value_free(extreme);
    }
};


void fnKeepStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto **p = static_cast<Keep **>(sqlite3_aggregate_context(ctx, int(sizeof(Keep *))));
    if (!p)
        return;
    if (!*p)
        *p = new Keep;
    Keep &k = **p;
    if (k.kind.isEmpty())
        k.kind = Text(argv[0]);
    const QString &kind = k.kind;
    const QString flags = Text(argv[1]);
    const bool last = flags.startsWith(QLatin1Char('L'));
    // Where this row sorts against the best so far, by the keys in their order.
    int order = 0;
    if (k.any) {
        for (int i = 3; i < argc && order == 0; ++i) {
            const int f = 1 + 2 * (i - 3);
            const bool desc = flags.size() > f && flags[f] == QLatin1Char('D');
            const bool nullsFirst = flags.size() > f + 1 && flags[f + 1] == QLatin1Char('F');
            sqlite3_value *a = argv[i], *b = k.best[size_t(i - 3)];
            const bool an = IsNull(a), bn = IsNull(b);
            if (an || bn)
                order = an == bn ? 0 : (an == nullsFirst ? -1 : 1);
            else
                order = desc ? -CompareValues(a, b) : CompareValues(a, b);
        }
    }
    if (!k.any || (last ? order > 0 : order < 0)) {
        for (sqlite3_value *v : k.best)
            sqlite3_value_free(v);
        k.best.clear();
        for (int i = 3; i < argc; ++i)
            k.best.push_back(sqlite3_value_dup(argv[i]));
        k.any = true;
        sqlite3_value_free(k.extreme);
        k.extreme = nullptr;
        k.sum = dec::Decimal{};
        k.count = 0;
    } else if (order != 0) {
        return;
    }
    sqlite3_value *v = argv[2];
    if (kind == QLatin1String("COUNT*")) {
        ++k.count;
        return;
    }
    if (IsNull(v))
        return;
    if (kind == QLatin1String("MIN") || kind == QLatin1String("MAX")) {
        if (!k.extreme || (kind == QLatin1String("MAX") ? CompareValues(v, k.extreme) > 0 : CompareValues(v, k.extreme) < 0)) {
            sqlite3_value_free(k.extreme);
            k.extreme = sqlite3_value_dup(v);
        }
    } else if (kind == QLatin1String("SUM") || kind == QLatin1String("AVG")) {
        dec::Decimal x;
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Add(k.sum, x, k.sum);
    }
    ++k.count;
}

void fnKeepFinal(sqlite3_context *ctx)
{
    auto **p = static_cast<Keep **>(sqlite3_aggregate_context(ctx, 0));
    Keep *k = p ? *p : nullptr;
    // Without a row the kind is not known: NULL.
    if (!k) {
        sqlite3_result_null(ctx);
        return;
    }
    if (k->kind.startsWith(QLatin1String("COUNT")))
        sqlite3_result_int64(ctx, k->count);
    else if (k->kind == QLatin1String("MIN") || k->kind == QLatin1String("MAX"))
        k->extreme ? sqlite3_result_value(ctx, k->extreme) : sqlite3_result_null(ctx);
    else if (k->count == 0)
        sqlite3_result_null(ctx);
    else if (k->kind == QLatin1String("SUM"))
        DecResult(ctx, k->sum);
    else {
        dec::Decimal q;
        dec::Div(k->sum, dec::Decimal{k->count, 0}, q);
        DecResult(ctx, q);
    }
    delete k;
    *p = nullptr;
}

// ORA_HASH(expr [, max_bucket [, seed]]): a bucket in 0..max_bucket, the same for equal values
// (a number hashes by its value, whatever form it is stored in). The hash is FNV-1a of the value;
// the server's own function is not published, so buckets differ from a server's.
void fnOraHash(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    qint64 maxBucket = 4294967295LL, seed = 0;
    if (argc > 1) {
        if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
        maxBucket = sqlite3_value_int64(argv[1]);
    }
    if (argc > 2) {
        if (IsNull(argv[2])) { sqlite3_result_null(ctx); return; }
        seed = sqlite3_value_int64(argv[2]);
    }
    if (maxBucket < 0 || maxBucket > 4294967295LL || seed < 0 || seed > 4294967295LL) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(maxBucket < 0 || maxBucket > 4294967295LL ? maxBucket : seed));
        return;
    }
    QByteArray bytes;
    dec::Decimal d;
    const int t = sqlite3_value_type(argv[0]);
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT || (t == SQLITE_BLOB && dec::IsEncoded(argv[0]))) && dec::FromValue(argv[0], d))
        bytes = QByteArray::fromStdString(dec::OraText(d));
    else if (t == SQLITE_BLOB)
        bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    else
        bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    quint32 h = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        h ^= quint8(seed >> (8 * i));
        h *= 16777619u;
    }
    for (const char c : std::as_const(bytes)) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    sqlite3_result_int64(ctx, qint64(quint64(h) % quint64(maxBucket + 1)));
}

// The bytes of Oracle's NUMBER format: an exponent byte and base-100 digits (complemented, with
// a 102 at the end, for a negative number).
QByteArray OracleNumberBytes(dec::Decimal d)
{
    dec::Normalize(d);
    if (d.coef == 0)
        return QByteArray(1, char(0x80));
    const bool negative = d.coef < 0;
    std::string digits = dec::ToText(dec::Decimal{dec::Abs(d.coef), 0});
    int point = int(digits.size()) + d.exp; // digits before the decimal point
    if (point % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    if (digits.size() % 2)
        digits.push_back('0');
    std::vector<int> pairs;
    for (size_t i = 0; i < digits.size(); i += 2)
        pairs.push_back((digits[i] - '0') * 10 + (digits[i + 1] - '0'));
    while (!pairs.empty() && pairs.back() == 0)
        pairs.pop_back();
    const int exponent = point / 2 - 1;
    QByteArray out;
    out.append(char(negative ? 62 - exponent : 193 + exponent));
    for (const int p : pairs)
        out.append(char(negative ? 101 - p : p + 1));
    if (negative && out.size() < 21)
        out.append(char(102));
    return out;
}

// DUMP(expr, type code [, format [, start [, length]]]): "Typ=1 Len=2: 97,98".
// A value's bytes as the server stores a value of the type code (DUMP, STANDARD_HASH).
QByteArray InternalBytes(sqlite3_value *v, int code)
{
    QByteArray bytes;
    dec::Decimal d;
    QDateTime dt;
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    if (code == 2 && dec::FromValue(v, d)) {
        bytes = OracleNumberBytes(d);
    } else if (code == 100 || code == 101) {
        // IEEE bits, big-endian, in the server's byte order that sorts: a positive number gets its
        // sign bit set, a negative one all bits turned over.
        double x = 0;
        bool isInt;
        qint64 iv;
        ToNumber(v, x, isInt, iv);
        if (isInt)
            x = double(iv);
        if (code == 100) {
            const float f = float(x);
            quint32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
            for (int i = 3; i >= 0; --i)
                bytes.append(char(bits >> (8 * i)));
        } else {
            quint64 bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
            for (int i = 7; i >= 0; --i)
                bytes.append(char(bits >> (8 * i)));
        }
    } else if ((code == 12 || code == 180) && ParseDateText(text.constData(), int(text.size()), dt)) {
        const QDate day = dt.date();
        const QTime time = dt.time();
        bytes.append(char(day.year() / 100 + 100)).append(char(day.year() % 100 + 100)).append(char(day.month()))
            .append(char(day.day())).append(char(time.hour() + 1)).append(char(time.minute() + 1)).append(char(time.second() + 1));
        if (code == 180 && time.msec() != 0) {
            const quint32 nanos = quint32(time.msec()) * 1000000u;
            for (int i = 3; i >= 0; --i)
                bytes.append(char(nanos >> (8 * i)));
        }
    } else if (sqlite3_value_type(v) == SQLITE_BLOB && !dec::IsEncoded(v)) {
        bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    } else {
        bytes = text;
    }
    return bytes;
}

void fnDump(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { ResultText(ctx, QStringLiteral("NULL")); return; }
    const int code = int(sqlite3_value_int64(argv[1]));
    const int format = IsNull(argv[2]) ? 10 : int(sqlite3_value_int64(argv[2]));
    const QByteArray bytes = InternalBytes(argv[0], code);
    qsizetype start = IsNull(argv[3]) ? 1 : qsizetype(sqlite3_value_int64(argv[3]));
    if (start < 0)
        start = bytes.size() + start + 1;
    const qsizetype length = IsNull(argv[4]) ? bytes.size() : qsizetype(sqlite3_value_int64(argv[4]));
    const QByteArray part = bytes.mid(std::max<qsizetype>(0, start - 1), std::max<qsizetype>(0, length));
    const int base = format % 1000;
    QStringList cells;
    for (const char c : part) {
        const auto b = quint8(c);
        if (base == 8)
            cells << QString::number(b, 8);
        else if (base == 16)
            cells << QString::number(b, 16);
        else if (base == 17)
            cells << (b >= 0x20 && b < 0x7F ? QString(QLatin1Char(char(b))) : QString::number(b, 16));
        else
            cells << QString::number(b);
    }
    QString out = QStringLiteral("Typ=%1 Len=%2").arg(code).arg(bytes.size());
    if (format >= 1000 && (code == 1 || code == 96))
        out += QStringLiteral(" CharacterSet=AL32UTF8");
    ResultText(ctx, out + QStringLiteral(": ") + cells.join(QLatin1Char(',')));
}

// The value of a scalar subquery: its one row, NULL for none, ORA-01427 for a second.
struct SingleRow
{
    sqlite3_value *value = nullptr;
    qint64 rows = 0;
};

void fnSingleStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
    if (!st)
        return;
    if (++st->rows > 1) {
        ResultError(ctx, 1427, QStringLiteral("single-row subquery returns more than one row"));
        return;
    }
    st->value = sqlite3_value_dup(argv[0]);
}

void fnSingleFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value) {
        sqlite3_result_null(ctx);
        return;
    }
    if (st->rows == 1)
        sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

// LISTAGG: the values with their sort keys, sorted and joined when the result is asked for.
struct ListAgg
{
    struct Item
    {
        QString value;
        std::vector<QVariant> keys;
    };
    std::vector<Item> items;
    size_t first = 0; // rows before it left the window frame
    QString sep, flags, indicator;
};

ListAgg **ListAggState(sqlite3_context *ctx, bool create)
{
    return static_cast<ListAgg **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(ListAgg *)) : 0));
}

void fnListAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ListAgg **p = ListAggState(ctx, true);
    if (!p)
        return;
    if (!*p) {
        *p = new ListAgg;
        (*p)->sep = Text(argv[1]);
        (*p)->flags = Text(argv[2]);
        (*p)->indicator = Text(argv[3]);
    }
    if (IsNull(argv[0]))
        return;
    ListAgg::Item it;
    QDateTime dt;
    it.value = ValueAsText(argv[0]);
    for (int i = 4; i < argc; ++i) {
        sqlite3_value *k = argv[i];
        switch (sqlite3_value_type(k)) {
        case SQLITE_INTEGER: it.keys.emplace_back(qlonglong(sqlite3_value_int64(k))); break;
        case SQLITE_FLOAT: it.keys.emplace_back(sqlite3_value_double(k)); break;
        case SQLITE_NULL: it.keys.emplace_back(); break;
        default: it.keys.emplace_back(Text(k)); break;
        }
    }
    (*p)->items.push_back(std::move(it));
}

void fnListAggInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ListAgg **p = ListAggState(ctx, false);
    if (p && *p && !IsNull(argv[0]) && (*p)->first < (*p)->items.size())
        ++(*p)->first;
}

// Compares two keys as SQLite orders them: NULL, numbers, text.
int CompareKey(const QVariant &a, const QVariant &b)
{
    const int ra = a.isNull() ? 0 : a.typeId() == QMetaType::QString ? 2 : 1;
    const int rb = b.isNull() ? 0 : b.typeId() == QMetaType::QString ? 2 : 1;
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.toString().compare(b.toString());
}

void ListAggResult(sqlite3_context *ctx, bool final)
{
    ListAgg **p = ListAggState(ctx, false);
    if (!p || !*p) {
        sqlite3_result_null(ctx);
        return;
    }
    ListAgg &a = **p;
    std::vector<const ListAgg::Item *> v;
    for (size_t i = a.first; i < a.items.size(); ++i)
        v.push_back(&a.items[i]);
    const QString &f = a.flags;
    std::stable_sort(v.begin(), v.end(), [&](const ListAgg::Item *x, const ListAgg::Item *y) {
        for (size_t k = 0; k < x->keys.size() && k < y->keys.size(); ++k) {
            const bool desc = f.size() > int(3 + 2 * k) && f[int(3 + 2 * k)] == QLatin1Char('D');
            const bool nullsFirst = f.size() > int(4 + 2 * k) && f[int(4 + 2 * k)] == QLatin1Char('F');
            const bool xn = x->keys[k].isNull(), yn = y->keys[k].isNull();
            if (xn != yn)
                return nullsFirst ? xn : yn;
            const int c = CompareKey(x->keys[k], y->keys[k]);
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
    QStringList parts;
    QSet<QString> seen;
    for (const ListAgg::Item *it : v) {
        if (f.startsWith(QLatin1Char('D'))) {
            if (seen.contains(it->value))
                continue;
            seen.insert(it->value);
        }
        parts << it->value;
    }
    if (parts.isEmpty()) {
        sqlite3_result_null(ctx);
    } else {
        constexpr int kMax = 4000; // VARCHAR2's limit in SQL
        QString out = parts.join(a.sep);
        if (out.toUtf8().size() > kMax) {
            if (f.size() < 2 || f[1] != QLatin1Char('T')) {
                ResultError(ctx, 1489, QStringLiteral("result of string concatenation is too long"));
            } else {
                // As many whole values as fit with the indicator and the count of the rest.
                const bool count = f.size() > 2 && f[2] == QLatin1Char('C');
                QString kept;
                int used = 0;
                for (int i = 0; i < parts.size(); ++i) {
                    const QString next = (i ? kept + a.sep : kept) + parts[i];
                    const QString tail = a.sep + a.indicator + (count ? QStringLiteral("(%1)").arg(parts.size() - i - 1) : QString());
                    if ((next + tail).toUtf8().size() > kMax)
                        break;
                    kept = next;
                    used = i + 1;
                }
                kept += a.sep + a.indicator + (count ? QStringLiteral("(%1)").arg(parts.size() - used) : QString());
                ResultText(ctx, kept);
            }
        } else {
            ResultText(ctx, out);
        }
    }
    if (final) {
        delete *p;
        *p = nullptr;
    }
}

void fnListAggValue(sqlite3_context *ctx) { ListAggResult(ctx, false); }
void fnListAggFinal(sqlite3_context *ctx) { ListAggResult(ctx, true); }

void fnSumValue(sqlite3_context *ctx) { SumResult(ctx, false); }
void fnAvgValue(sqlite3_context *ctx) { SumResult(ctx, true); }

} // namespace

// Text compared ignoring case (NLS_SORT BINARY_CI), Unicode case folding beyond ASCII.
int CompareIgnoringCase(void *, int la, const void *a, int lb, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    const int n = std::min(la, lb);
    int i = 0;
    for (; i < n && pa[i] < 0x80 && pb[i] < 0x80; ++i) {
        const int ca = std::tolower(pa[i]), cb = std::tolower(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n)
        return la == lb ? 0 : (la < lb ? -1 : 1);
    const QString sa = QString::fromUtf8(reinterpret_cast<const char *>(pa) + i, la - i);
    const QString sb = QString::fromUtf8(reinterpret_cast<const char *>(pb) + i, lb - i);
    const int c = QString::compare(sa, sb, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void RegisterFunctions(sqlite3 *db, Session *session)
{
    sqlite3_create_collation_v2(db, "ora_ci", SQLITE_UTF8, nullptr, CompareIgnoringCase, nullptr);
    sqlite3_create_window_function(db, "ora_listagg", -1, SQLITE_UTF8, session, fnListAggStep, fnListAggFinal, fnListAggValue,
                                   fnListAggInverse, nullptr);
    sqlite3_create_function_v2(db, "ora_nummin", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnNumMinStep,
                               fnNumExtremeFinal, nullptr);
    sqlite3_create_function_v2(db, "ora_nummax", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnNumMaxStep,
                               fnNumExtremeFinal, nullptr);
    sqlite3_create_function_v2(db, "ora_single_row", 1, SQLITE_UTF8, session, nullptr, fnSingleStep, fnSingleFinal, nullptr);
    sqlite3_create_window_function(db, "ora_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSumStep, fnSumValue,
                                   fnSumValue, fnSumInverse, nullptr);
    sqlite3_create_window_function(db, "ora_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSumStep, fnAvgValue,
                                   fnAvgValue, fnSumInverse, nullptr);
    const struct
    {
        const char *name;
        void (*value)(sqlite3_context *);
    } spreads[] = {{"ora_variance", fnVarianceValue}, {"ora_var_samp", fnVarSampValue}, {"ora_var_pop", fnVarPopValue},
                   {"ora_stddev", fnStddevValue},     {"ora_stddev_samp", fnStddevSampValue},
                   {"ora_stddev_pop", fnStddevPopValue}};
    for (const auto &f : spreads)
        sqlite3_create_window_function(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSpreadStep, f.value, f.value,
                                       fnSpreadInverse, nullptr);
    RegisterPairs(db, session, std::make_integer_sequence<int, int(std::size(kPairFunctions))>{});
    sqlite3_create_window_function(db, "ora_nth_nn", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, NthStep, fnNthFinal,
                                   fnNthValue, NthInverse, nullptr);
    sqlite3_create_function_v2(db, "ora_percentile", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnPercentileStep,
                               fnPercentileFinal, nullptr);
    sqlite3_create_function_v2(db, "ora_keep", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnKeepStep, fnKeepFinal,
                               nullptr);
    RegisterDistinct<DistinctCount>(db, session, "ora_distinct_count");
    RegisterDistinct<DistinctSum>(db, session, "ora_distinct_sum");
    RegisterDistinct<DistinctAvg>(db, session, "ora_distinct_avg");
    sqlite3_create_window_function(db, "ora_median", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnMedianStep, fnMedianFinal,
                                   fnMedianValue, fnMedianInverse, nullptr);
    static const Fn fns[] = {
        {"ora_user", 0, fnUser, false},
        {"ora_uid", 0, fnUid, false},
        {"ora_visible", 2, fnVisible, false},
        {"ora_has_priv", 1, fnHasPriv, false},
        {"ora_concat", -1, fnConcat, true},
        {"ora_hash", -1, fnOraHash, true},
        {"ora_dump", 5, fnDump, true},
        {"ora_add", 2, fnAdd, true},
        {"ora_sub", 2, fnSub, true},
        {"ora_mul", 2, fnMul, true},
        {"ora_div", 2, fnDiv, true},
        {"ora_like", 3, fnLike, true},
        {"ora_rowid", 2, fnRowid, true},
        {"ora_rowid_num", 2, fnRowidNum, true},
        {"ora_rownum", 0, fnRownum, false},
        {"ora_nextval", 2, fnNextval, false},
        {"ora_currval", 2, fnCurrval, false},
        {"ora_local_txid", -1, fnLocalTxid, false},
        {"ora_scn", 0, fnScn, false},
        {"ora_rowscn", 2, fnRowScn, false},
        {"ora_scn_to_timestamp", 1, fnScnToTimestamp, false},
        {"ora_timestamp_to_scn", 1, fnTimestampToScn, false},
        {"ora_sysdate", 0, fnSysdate, false},
        {"ora_systimestamp", 0, fnSystimestamp, false},
        {"ora_greatest", -1, fnGreatestF, true},
        {"ora_least", -1, fnLeastF, true},
        {"ora_substr", -1, fnSubstr, true},
        {"ora_substrb", -1, fnSubstrb, true},
        {"ora_nvl", 2, fnNvl, true},
        {"ora_lob_substr", -1, fnLobSubstr, true},
        {"ora_instr", -1, fnInstr<false>, true},
        {"ora_instrb", -1, fnInstr<true>, true},
        {"ora_length", 1, fnLength, true},
        {"ora_lengthb", 1, fnLengthb, true},
        {"ora_upper", 1, fnUpper, true},
        {"ora_lower", 1, fnLower, true},
        {"ora_initcap", 1, fnInitcap, true},
        {"ora_ltrim", -1, fnLtrim, true},
        {"ora_rtrim", -1, fnRtrim, true},
        {"ora_trim", 3, fnTrim, true},
        {"ora_lpad", -1, fnLpad, true},
        {"ora_rpad", -1, fnRpad, true},
        {"ora_replace", -1, fnReplace, true},
        {"ora_translate", 3, fnTranslate, true},
        {"ora_round", -1, fnRound, true},
        {"ora_round_even", -1, fnRoundEven, true},
        {"ora_trunc", -1, fnTrunc, true},
        {"ora_trunc_sec", 1, fnTruncSec, true},
        {"ora_mod", 2, fnMod, true},
        {"ora_remainder", 2, fnRemainder, true},
        {"ora_num_floor", 1, fnFloor, true},
        {"ora_num_ceil", 1, fnCeil, true},
        {"ora_neg", 1, fnNeg, true},
        {"ora_abs", 1, fnAbs, true},
        {"ora_sign", 1, fnSign, true},
        {"ora_numcmp", 2, fnNumCmp, true},
        {"ora_numkey", 1, fnNumKey, true},
        {"ora_sqrt", 1, fnMathDomain<Sqrt>, true},
        {"ora_dsqrt", 1, fnDecSqrt, true},
        {"ora_exp", 1, fnMath1<Exp>, true},
        {"ora_ln", 1, fnMathDomain<Ln>, true},
        {"ora_sin", 1, fnMath1<Sin>, true},
        {"ora_cos", 1, fnMath1<Cos>, true},
        {"ora_tan", 1, fnMath1<Tan>, true},
        {"ora_asin", 1, fnMathDomain<Asin>, true},
        {"ora_acos", 1, fnMathDomain<Acos>, true},
        {"ora_atan", 1, fnMath1<Atan>, true},
        {"ora_sinh", 1, fnMath1<Sinh>, true},
        {"ora_cosh", 1, fnMath1<Cosh>, true},
        {"ora_tanh", 1, fnMath1<Tanh>, true},
        {"ora_atan2", 2, fnAtan2, true},
        {"ora_log", 2, fnLog, true},
        {"ora_dexp", 1, fnDecMath<DecFn::Exp>, true},
        {"ora_dln", 1, fnDecMath<DecFn::Ln>, true},
        {"ora_dlog", 2, fnDecMath<DecFn::Log>, true},
        {"ora_dpower", 2, fnDecMath<DecFn::Power>, true},
        {"ora_dsin", 1, fnDecMath<DecFn::Sin>, true},
        {"ora_dcos", 1, fnDecMath<DecFn::Cos>, true},
        {"ora_dtan", 1, fnDecMath<DecFn::Tan>, true},
        {"ora_dasin", 1, fnDecMath<DecFn::Asin>, true},
        {"ora_dacos", 1, fnDecMath<DecFn::Acos>, true},
        {"ora_datan", 1, fnDecMath<DecFn::Atan>, true},
        {"ora_datan2", 2, fnDecMath<DecFn::Atan2>, true},
        {"ora_dsinh", 1, fnDecMath<DecFn::Sinh>, true},
        {"ora_dcosh", 1, fnDecMath<DecFn::Cosh>, true},
        {"ora_dtanh", 1, fnDecMath<DecFn::Tanh>, true},
        {"ora_bitand", 2, fnBitand, true},
        {"ora_next_day", 2, fnNextDay, false},
        {"ora_regexp_instr", -1, fnRegexpInstr, true},
        {"ora_regexp_count", -1, fnRegexpCount, true},
        {"ora_power", 2, fnPower, true},
        {"ora_to_char", -1, fnToChar, false},
        {"ora_to_date", -1, fnToDateF, false},
        {"ora_to_timestamp", -1, fnToTimestampF, false},
        {"ora_to_timestamp_tz", -1, fnToTimestampTzF, false},
        {"ora_date_literal", 1, fnDateLiteral, true},
        {"ora_ts_literal", 1, fnTsLiteral, true},
        {"ora_to_number", -1, fnToNumber, true},
        {"ora_chr", 1, fnChr, true},
        {"ora_ascii", 1, fnAscii, true},
        {"ora_soundex", 1, fnSoundex, true},
        {"ora_standard_hash", 3, fnStandardHash, true},
        {"ora_nanvl", 2, fnNanvl, true},
        {"ora_bin_to_num", -1, fnBinToNum, true},
        {"ora_json_number", 1, fnJsonNumber, true},
        {"ora_json_object", -1, fnJsonObject, true},
        {"ora_json_array", -1, fnJsonArray, true},
        {"ora_json_text", 2, fnJsonText, true},
        {"ora_width_bucket", 4, fnWidthBucket, true},
        {"ora_asciistr", 1, fnAsciistr, true},
        {"ora_unistr", 1, fnUnistr, true},
        {"ora_hextoraw", 1, fnHextoraw, true},
        {"ora_rawtohex", 1, fnRawtohex, true},
        {"ora_cast_to_raw", 1, fnCastToRaw, true},
        {"ora_cast_to_varchar2", 1, fnCastToVarchar2, true},
        {"ora_raw_concat", -1, fnRawConcat, true},
        {"ora_empty_blob", 0, fnEmptyBlob, true},
        {"ora_empty_clob", 0, fnEmptyClob, true},
        {"ora_add_months", 2, fnAddMonths, true},
        {"ora_months_between", 2, fnMonthsBetween, true},
        {"ora_last_day", 1, fnLastDay, true},
        {"ora_extract", 2, fnExtract, true},
        {"ora_userenv", 1, fnUserenv, false},
        {"ora_sys_context", -1, fnSysContext, false},
        {"ora_sys_guid", 0, fnSysGuid, false},
        {"ora_regexp_like", -1, fnRegexpLike, true},
        {"ora_regexp_replace", -1, fnRegexpReplace, true},
        {"ora_regexp_substr", -1, fnRegexpSubstr, true},
        {"ora_cv", 6, fnCv, false},
        {"ora_cast_char", 3, fnCastChar, true},
        {"ora_random_value", -1, fnRandomValue, false},
        {"ora_random_string", 2, fnRandomString, false},
        {"ora_random_int", 0, fnRandomInt, false},
        {"ora_raise", 2, fnRaise, false},
    };
    for (const Fn &f : fns) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, session, f.f, nullptr, nullptr, nullptr);
    }
    RegisterIntervalFunctions(db);
    RegisterRecursiveFunctions(db, session);
}

} // namespace oda::embedded
