// Date format models: formatting and parsing dates and timestamps by a format model (TO_CHAR,
// TO_DATE), the month and day names of the date languages, spelled numbers, and the defaults of
// the NLS territories.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QDateTime>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// The first entry is the default and has to stay first. Days start with Monday to match
// QDate::dayOfWeek() minus one. Names are upper-case UTF-8, and "D\xc3\x89" "CEMBRE" is split
// because the C after the escape would otherwise be read as another hex digit.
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

// Returns null for an unknown language, which lets IsDateLanguage tell it from a known one. An
// empty name and ENGLISH both mean the first entry.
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

} // namespace

namespace sqlfn {

// Falls back to the first entry for an unknown language, so the result can be used without a test.
// A caller that must refuse such a language asks IsDateLanguage beforehand.
const DateNames &DateNamesOf(const QString &language)
{
    const DateNames *n = FindDateNames(language);
    return n ? *n : kDateNames[0];
}

} // namespace sqlfn

namespace {

// Month and Day are padded to the longest name of their language, counted in bytes of the
// database character set (AL32UTF8) as a server does: "März" gets one blank less than "Juni".
QString PaddedName(const QString &name, const char *const *names, int count)
{
    // The longest German month, SEPTEMBER, has 9 bytes. "MÄRZ" has 5 and gets 4 blanks, while
    // "JUNI" has 4 and gets 5.
    int w = 0;
    for (int k = 0; k < count; ++k)
        w = std::max(w, int(std::strlen(names[k])));
    return name + QString(std::max(0, w - int(name.toUtf8().size())), QLatin1Char(' '));
}

// The pattern is the start of the element as written in the model and must not be empty, because
// its first character is read without a test. The value must come in upper case, since the last
// branch returns it unchanged.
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

namespace {

// A number in English words, as the SP suffix spells it ("TWENTY-FOUR"); ordinal for SPTH.
QString SpelledNumber(qint64 v, bool ordinal)
{
    // Splits the number into billions, millions, thousands and a rest, and spells the groups with
    // below1000. The billions group must itself stay under 1000, or the word tables are read past
    // their end; the numbers that date elements pass are far smaller.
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
        // From 20 on, the tens and ones are joined by a hyphen, as in TWENTY-FOUR; below that a
        // single word does. ZERO appears only if nothing was written before it, so 200 is TWO
        // HUNDRED.
        if (n >= 20)
            w << QString::fromLatin1(tens[n / 10]) + (n % 10 ? QLatin1Char('-') + QString::fromLatin1(ones[n % 10]) : QString());
        else if (n > 0 || w.isEmpty())
            w << QString::fromLatin1(ones[n]);
        return w.join(QLatin1Char(' '));
    };
    QString out = v < 0 ? QStringLiteral("MINUS ") : QString();
    qint64 n = v < 0 ? -v : v;
    QStringList parts;
    // Runs from the largest scale down, with the remainder passed on: 2009 gives TWO THOUSAND and
    // leaves 9 for the last group.
    for (int k = 0; k < 3; ++k) {
        if (n >= scaleValues[k]) {
            parts << below1000(int(n / scaleValues[k])) + QLatin1Char(' ') + QString::fromLatin1(scales[k]);
            n %= scaleValues[k];
        }
    }
    // A remainder of zero is spelled only if no group came before it, so 0 gives ZERO and 2000
    // stays TWO THOUSAND.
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
    // Only the last word changes for an ordinal: TWENTY-ONE becomes TWENTY-FIRST. The character
    // before the match must not be a letter, so that a longer word with the same ending is left
    // alone.
    for (const auto &r : irregular)
        if (out.endsWith(QLatin1String(r.word)) && (out.size() == int(strlen(r.word)) || !out[out.size() - int(strlen(r.word)) - 1].isLetter()))
            return out.left(out.size() - int(strlen(r.word))) + QLatin1String(r.ordinal);
    // Tens change their ending, so TWENTY becomes TWENTIETH. The remaining words simply take TH,
    // as in FOURTH.
    if (out.endsWith(QLatin1Char('Y')))
        return out.left(out.size() - 1) + QStringLiteral("IETH");
    return out + QStringLiteral("TH");
}

QString OrdinalSuffix(qint64 v)
{
    const qint64 n = v < 0 ? -v : v;
    // 11, 12 and 13 take TH in spite of their last digit, and so do 111 to 113; 21 goes on to the
    // switch and takes ST.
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
        // A letter is made a capital when it is the first one or follows a character that is no
        // letter, which covers the word after a hyphen as well as after a blank.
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

// The month must be 1 to 12, because it indexes the table without a check.
QString RomanMonth(int m)
{
    static const char *const r[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    return QString::fromLatin1(r[m - 1]);
}

// The ISO 8601 year of a date: the year of the Thursday of its week.
int IsoYear(const QDate &d) { return d.addDays(4 - d.dayOfWeek()).year(); }

} // namespace

// Builds the NLS parameters that follow from a territory. An unknown territory gives an empty
// list, which FirstDayOf also uses as its test for a known one.
QList<QPair<QString, QString>> TerritoryDefaults(const QString &territory)
{
    struct T
    {
        // In numeric the decimal character comes first and the group separator second, so France
        // has a decimal comma and groups digits with a blank.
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
        // The timestamp formats are put together from the date and time parts: GERMANY gives
        // DD.MM.RR HH24:MI:SSXFF, and TZR is added at the end for the zoned one. The ISO currency
        // is stored as the territory's name, not as a currency code.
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

// The result uses Qt's weekday numbers, 1 for Monday and 7 for Sunday, as the D element of
// FormatDate expects. An unknown territory is treated like AMERICA.
int FirstDayOf(const QString &territory)
{
    // Of the territories above, America's week starts on Sunday.
    return territory.compare(QLatin1String("AMERICA"), Qt::CaseInsensitive) == 0 || TerritoryDefaults(territory).isEmpty() ? 7 : 1;
}

// Walks the model from left to right and tests the elements at the current position. Where one
// element is the beginning of another, the longer one must be tested first: DDD before DD before
// D, MONTH before MON, SSSSS before SS. A new element has to be placed by the same rule.
QString FormatDate(const QDateTime &dt, const QString &format, bool *ok, const QString &language, int nanos, int firstDay)
{
    // A negative nanos means that the caller has no finer fraction, so the milliseconds of dt are
    // used.
    if (nanos < 0)
        nanos = dt.time().msec() * 1000000;
    const DateNames &names = DateNamesOf(language);
    QString out;
    const QString f = format;
    // The upper-case copy serves to recognize elements; the original is kept because its letters
    // decide the case of names and suffixes.
    const QString u = f.toUpper();
    bool fm = false;
    int i = 0;
    if (ok)
        *ok = true;
    // Under FM a number is written without leading zeros: the month May is 5 instead of 05.
    auto pad = [&](qint64 v, int w) { return fm ? QString::number(v) : QString::number(v).rightJustified(w, QLatin1Char('0')); };
    // A number element, with the suffixes TH (ordinal), SP (spelled) and SPTH/THSP that may follow it.
    auto num = [&](qint64 v, int w, int elementAt, int length) {
        // The cursor moves past the element first, so that the suffix tests look at what follows
        // it.
        i = elementAt + length;
        const auto element = [&] { return f.mid(elementAt, 2); };
        auto next = [&](const char *k) { return QStringView(u).mid(i).startsWith(QLatin1String(k)); };
        // The four-letter forms must be tested first, because SP is the beginning of SPTH and TH
        // the beginning of THSP. With the order reversed, half of the suffix would remain in the
        // model.
        if (next("SPTH") || next("THSP")) {
            out += WordsLike(SpelledNumber(v, true), element());
            i += 4;
        } else if (next("SP")) {
            out += WordsLike(SpelledNumber(v, false), element());
            i += 2;
        } else if (next("TH")) {
            const QString sfx = OrdinalSuffix(v);
            // The case of the ordinal follows the T of the suffix, not the element: on the fifth,
            // DDth gives 05th and DDTH gives 05TH.
            out += pad(v, w) + (f[i].isLower() ? sfx.toLower() : sfx);
            i += 2;
        } else {
            out += pad(v, w);
        }
    };
    // Offset 0 is used for a value without an explicit offset, so the zone elements still have
    // something to write.
    const int zoneSecs = dt.timeSpec() == Qt::OffsetFromUTC ? dt.offsetFromUtc() : 0;
    const QDate date = dt.date();
    const QTime time = dt.time();
    while (i < f.size()) {
        auto at = [&](const char *k) { return QStringView(u).mid(i).startsWith(QLatin1String(k)); };
        if (f[i] == QLatin1Char('"')) {
            const int e = f.indexOf(QLatin1Char('"'), i + 1);
            // Quoted text is copied without its quotes and is not searched for elements. A quote
            // that is not closed runs to the end of the model.
            out += f.mid(i + 1, (e < 0 ? f.size() : e) - i - 1);
            i = e < 0 ? f.size() : e + 1;
            continue;
        }
        // FM is a switch: a second one turns the padding back on.
        if (at("FM")) { fm = !fm; i += 2; continue; }
        // The long and short date and the short time of the territory (AMERICA).
        if (at("DL")) {
            // The inner call has its own FM state, so it does not change the one of the outer
            // model. Its second fm turns padding on again before the day: 5 January 2024 gives
            // Friday, January 05, 2024.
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
            // Years such as 2000 to 2009 are spelled as a whole number. Others are split into two
            // halves: 1980 is NINETEEN EIGHTY and 1900 is NINETEEN HUNDRED.
            if (year % 100 < 10 && year / 100 % 10 == 0)
                w = SpelledNumber(year, false);
            else
                w = SpelledNumber(year / 100, false) + QLatin1Char(' ')
                    + (year % 100 == 0 ? QStringLiteral("HUNDRED") : SpelledNumber(year % 100, false));
            if (sign)
                out += date.year() < 0 ? QStringLiteral("-") : QStringLiteral(" ");
            // The case is taken from the letters of YEAR itself, so the S of SYEAR is stepped
            // over.
            out += WordsLike(w, f.mid(sign ? i + 1 : i, 2));
            i += sign ? 5 : 4;
            continue;
        }
        if (at("Y,YYY")) {
            const int y = year;
            // The part after the comma is filled up to three digits, so 2024 gives 2,024 and 2005
            // gives 2,005.
            out += QString::number(y / 1000) + QLatin1Char(',') + QString::number(std::abs(y) % 1000).rightJustified(3, QLatin1Char('0'));
            i += 5;
            continue;
        }
        if (at("SYYYY")) { out += (date.year() < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + pad(std::abs(date.year()), 4); i += 5; continue; }
        if (at("YYYY") || at("RRRR")) { num(year, 4, i, 4); continue; }
        if (at("YYY")) { num(year % 1000, 3, i, 3); continue; }
        // RR differs from YY only when text is read; on output both give the last two digits.
        if (at("YY") || at("RR")) { num(year % 100, 2, i, 2); continue; }
        if (at("Y")) { num(year % 10, 1, i, 1); continue; }
        // The ISO year can differ from the calendar year: 30 December 2024 is a Monday, the
        // Thursday of its week is 2 January 2025, and IYYY gives 2025.
        if (at("IYYY")) { num(IsoYear(date), 4, i, 4); continue; }
        if (at("IYY")) { num(IsoYear(date) % 1000, 3, i, 3); continue; }
        if (at("IY")) { num(IsoYear(date) % 100, 2, i, 2); continue; }
        if (at("IW")) { num(date.weekNumber(), 2, i, 2); continue; }
        if (at("I")) { num(IsoYear(date) % 10, 1, i, 1); continue; }
        if (at("SCC")) { const int y = date.year(); out += (y < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + pad((std::abs(y) + 99) / 100, 2); i += 3; continue; }
        // A century ends with its hundredth year, which the added 99 takes care of: 2000 gives 20
        // and 2001 gives 21.
        if (at("CC")) { num((std::abs(date.year()) + 99) / 100, 2, i, 2); continue; }
        // The pattern is made of the first and third characters, because the point between them
        // has no case to follow.
        if (at("B.C.") || at("A.D.")) { out += CaseLike(date.year() < 0 ? QStringLiteral("B.C.") : QStringLiteral("A.D."), f.mid(i, 1) + f.mid(i + 2, 1)); i += 4; continue; }
        if (at("BC") || at("AD")) { out += CaseLike(date.year() < 0 ? QStringLiteral("BC") : QStringLiteral("AD"), f.mid(i, 2)); i += 2; continue; }
        // The name is padded after its case is set and stays unpadded under FM. The lookup
        // subtracts one because the months of a QDate start at 1.
        if (at("MONTH")) { QString m = CaseLike(QString::fromUtf8(names.months[date.month() - 1]), f.mid(i, 2)); out += fm ? m : PaddedName(m, names.months, 12); i += 5; continue; }
        if (at("MON")) { out += CaseLike(QString::fromUtf8(names.monthAbbr[date.month() - 1]), f.mid(i, 2)); i += 3; continue; }
        if (at("MM")) { num(date.month(), 2, i, 2); continue; }
        if (at("RM")) {
            const QString r = RomanMonth(date.month());
            // The longest numeral, VIII, has four characters, so May gives V and three blanks
            // unless FM is on.
            out += (f[i].isLower() ? r.toLower() : r) + (fm ? QString() : QString(4 - r.size(), QLatin1Char(' ')));
            i += 2;
            continue;
        }
        if (at("MI")) { num(time.minute(), 2, i, 2); continue; }
        if (at("DDD")) { num(date.dayOfYear(), 3, i, 3); continue; }
        if (at("DAY")) { QString d = CaseLike(QString::fromUtf8(names.days[date.dayOfWeek() - 1]), f.mid(i, 2)); out += fm ? d : PaddedName(d, names.days, 7); i += 3; continue; }
        if (at("DY")) { out += CaseLike(QString::fromUtf8(names.dayAbbr[date.dayOfWeek() - 1]), f.mid(i, 2)); i += 2; continue; }
        if (at("DD")) { num(date.day(), 2, i, 2); continue; }
        // Counts from the first day of the territory's week. With firstDay 7 a Sunday gives (7 - 7
        // + 7) % 7 + 1 = 1 and a Monday gives 2; with firstDay 1 the Monday gives 1 and the Sunday
        // 7.
        if (at("D")) { num((date.dayOfWeek() - firstDay + 7) % 7 + 1, 1, i, 1); continue; }
        if (at("HH24")) { num(time.hour(), 2, i, 4); continue; }
        // On the 12-hour clock both midnight and noon have remainder 0 and are written as 12.
        if (at("HH12")) { int h = time.hour() % 12; num(h ? h : 12, 2, i, 4); continue; }
        if (at("HH")) { int h = time.hour() % 12; num(h ? h : 12, 2, i, 2); continue; }
        if (at("SSSSS")) { num(time.msecsSinceStartOfDay() / 1000, 5, i, 5); continue; }
        if (at("SS")) { num(time.second(), 2, i, 2); continue; }
        if (at("AM") || at("PM")) { const bool pm = time.hour() >= 12; out += CaseLike(pm ? QStringLiteral("PM") : QStringLiteral("AM"), f.mid(i, 2)); i += 2; continue; }
        if (at("A.M.") || at("P.M.")) { out += CaseLike(time.hour() >= 12 ? QStringLiteral("P.M.") : QStringLiteral("A.M."), f.mid(i, 1) + f.mid(i + 2, 1)); i += 4; continue; }
        if (at("FF")) {
            // Six digits are written when FF has no digit after it.
            int n = 6;
            i += 2;
            if (i < f.size() && f[i].isDigit()) { n = f[i].digitValue(); ++i; }
            // The fraction is filled to nine digits on the left and then cut, not rounded:
            // 123456789 with FF3 gives 123, and 5000000 gives 005.
            out += QString::number(nanos).rightJustified(9, QLatin1Char('0')).left(n);
            continue;
        }
        if (at("X")) { out += QLatin1Char('.'); i += 1; continue; }
        // The three zone elements cut their part out of the text of ZoneSuffix. They rely on one
        // leading character, then the sign and two hour digits, with the two minute digits at the
        // end; a change of that form must be followed here.
        if (at("TZR")) { out += ZoneSuffix(zoneSecs).mid(1); i += 3; continue; }
        if (at("TZH")) { out += ZoneSuffix(zoneSecs).mid(1, 3); i += 3; continue; }
        if (at("TZM")) { out += ZoneSuffix(zoneSecs).right(2); i += 3; continue; }
        // January to March give 1 and October to December give 4; for May it is (5 - 1) / 3 + 1 =
        // 2.
        if (at("Q")) { num((date.month() - 1) / 3 + 1, 1, i, 1); continue; }
        // These weeks start on 1 January whatever its weekday, so the eighth day of the year
        // begins week 2. W counts in the same way from the first of the month, unlike the ISO week
        // of IW.
        if (at("WW")) { num((date.dayOfYear() - 1) / 7 + 1, 2, i, 2); continue; }
        if (at("W")) { num((date.day() - 1) / 7 + 1, 1, i, 1); continue; }
        if (at("J")) { num(date.toJulianDay(), 7, i, 1); continue; }
        const QChar c = f[i];
        // A letter or digit that no element has claimed makes the whole model invalid: the text
        // built so far is dropped and ok reports the failure. Punctuation and blanks are copied as
        // they stand.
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

namespace {

// One ParseDate: the cursor in the text and the fields the model's elements have read so far.
struct DateReader
{
    // The reader keeps references, so the texts passed in must outlive it. errCode is the caller's
    // variable too, which is how a failure deep in an element reaches the caller.
    DateReader(const QString &t, const QString &f, const QString &upper, const DateNames &n, int &err)
        : text(t), format(f), u(upper), names(n), errCode(err)
    {
    }
    const QString &text;
    const QString &format;
    const QString &u; // the format in upper case
    const DateNames &names;
    int &errCode;
    int i = 0, p = 0; // the cursors in the format and in the text
    int ns = 0;
    // The sign is kept apart from the hours, because an offset such as -00:30 would lose it in a
    // zero hour.
    int zoneSign = 1, zoneHours = 0, zoneMinutes = 0;
    bool zoneRead = false;
    QString zoneName;
    // The values used for elements that the model does not contain: the first day and midnight.
    // ParseDate replaces year and month with the current ones before it starts.
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
    bool pm = false, hasAmPm = false;
    // Zero means that no J element was read; J itself accepts numbers from 1 on.
    qint64 julian = 0; // a J element gives the whole date
    bool beforeChrist = false;
    // FX: the text matches the format exactly, each number with all its digits (unless FM
    // follows) and each punctuation mark as written.
    bool exact = false, exactFm = false;

    // Returns false so that a reader method can store the code and leave in one statement.
    bool fail(int code)
    {
        errCode = code;
        return false;
    }
    bool at(const char *k) const { return QStringView(u).mid(i).startsWith(QLatin1String(k)); }
    void skipSep()
    {
        // Any run of blanks and punctuation before a field is passed over, which lets text and
        // model differ in their separators. Under FX nothing is skipped.
        while (!exact && p < text.size() && !text[p].isLetterOrNumber())
            ++p;
    }
    void skipSpace()
    {
        while (p < text.size() && text[p].isSpace())
            ++p;
    }
    bool readNum(int maxDigits, int &v)
    {
        skipSep();
        int start = p;
        bool neg = false;
        if (p < text.size() && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+'))) {
            neg = text[p] == QLatin1Char('-');
            ++p;
        }
        const int digitsFrom = p;
        // Stopping at maxDigits is what separates fields written without a gap: with YYYYMMDD the
        // text 20240131 is read as 2024, 01 and 31.
        while (p < text.size() && p - start < maxDigits && text[p].isDigit())
            ++p;
        if (p == start)
            return fail(1858);
        // Under FX a day written as 5 is too short for DD and must be 05, unless FM has relaxed
        // the rule.
        if (exact && !exactFm && p - digitsFrom != maxDigits)
            return fail(1862);
        v = text.mid(start, p - start).toInt();
        if (neg)
            v = -v;
        return true;
    }
    // A number of up to maxDigits within [lo, hi]; outside it the element's error.
    bool readField(int maxDigits, int &v, int lo, int hi, int code, int elementLength)
    {
        if (!readNum(maxDigits, v))
            return false;
        // The range is checked before the format cursor moves on, and the code passed in names the
        // element at fault: month 13 gives 1843 and minute 60 gives 1851.
        if (v < lo || v > hi)
            return fail(code);
        i += elementLength;
        return true;
    }
    bool readTwoDigitYear();
    bool readMonthName();
    bool readEra();
    void readAmPm();
    bool readFraction();
    bool readZoneHour();
    bool readZoneMinute();
    bool readElement();
    bool finish(QDateTime &out, int *nanos, int *zone);
};

// YY and RR: two digits take the century of this year (RR: the nearer one); more digits are the year.
bool DateReader::readTwoDigitYear()
{
    const bool rr = at("RR");
    int start = p;
    skipSep();
    // The start is taken after the separators, so that the difference below counts the digits of
    // the year and nothing else.
    start = p;
    // Up to four digits are read, so a full year such as 2024 is accepted for YY and RR and is
    // then left as it is. FX allows two.
    if (!readNum(exact ? 2 : 4, y))
        return false;
    if (p - start <= 2) {
        const int cur = QDate::currentDate().year();
        if (rr) {
            const int c = cur / 100 * 100;
            // In 2024, RR reads 30 as 2030 and 75 as 1975. In the second half of a century it
            // looks ahead instead: in 2060, 30 is 2130 and 75 is 2075. YY would make 75 in 2024
            // the year 2075.
            y += (cur % 100 < 50) ? (y < 50 ? c : c - 100) : (y < 50 ? c + 100 : c);
        } else {
            y += cur / 100 * 100;
        }
    }
    i += 2;
    return true;
}

bool DateReader::readMonthName()
{
    skipSep();
    bool found = false;
    for (int m = 0; m < 12 && !found; ++m) {
        const QString full = QString::fromUtf8(names.months[m]);
        const QString abbr = QString::fromUtf8(names.monthAbbr[m]);
        // The full name is tried before the abbreviation, since otherwise MARCH would match MAR
        // and leave CH unread. Both forms are accepted for MONTH as well as for MON, in any case.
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
    if (!found)
        return fail(1843);
    i += at("MONTH") ? 5 : 3;
    return true;
}

bool DateReader::readEra()
{
    skipSep();
    const QString era = text.mid(p, 4).toUpper();
    // The text may use the form with or without points whichever one the model has, so the text
    // cursor moves by what was found and the format cursor by what the model says.
    if (era.startsWith(QLatin1String("B.C.")) || era.startsWith(QLatin1String("A.D.")))
        p += 4;
    else if (era.startsWith(QLatin1String("BC")) || era.startsWith(QLatin1String("AD")))
        p += 2;
    else
        return fail(1856);
    beforeChrist = era.startsWith(QLatin1Char('B'));
    i += at("BC") || at("AD") ? 2 : 4;
    return true;
}

void DateReader::readAmPm()
{
    skipSep();
    const QString t2 = text.mid(p, 2).toUpper();
    pm = t2 == QLatin1String("PM") || text.mid(p, 4).toUpper() == QLatin1String("P.M.");
    // A point within the next four characters marks the form A.M. or P.M., which is four
    // characters long; otherwise two are taken.
    p += text.mid(p, 4).contains(QLatin1Char('.')) ? 4 : 2;
    i += at("AM") || at("PM") ? 2 : 4;
}

bool DateReader::readFraction()
{
    i += 2;
    // The digit after FF is stepped over and does not limit the reading: up to nine digits are
    // accepted with FF3 too. Rounding to a column's precision is left to the code that stores the
    // value.
    if (i < u.size() && u[i].isDigit())
        ++i;
    skipSep();
    int start = p;
    while (p < text.size() && text[p].isDigit())
        ++p;
    const QString frac = text.mid(start, p - start);
    if (frac.size() > 9)
        return fail(1880);
    // The digits stand right after the point, so zeros are added on the right: "5" gives 500000000
    // nanoseconds and 500 milliseconds. A missing fraction gives 0.
    ns = (frac + QStringLiteral("000000000")).left(9).toInt();
    ms = ns / 1000000;
    return true;
}

bool DateReader::readZoneHour()
{
    // Only blanks are skipped here, because skipSep would also pass over the sign of the offset.
    skipSpace();
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
        zoneSign = text[p] == QLatin1Char('-') ? -1 : 1;
        ++p;
    }
    const int start = p;
    while (p < text.size() && p - start < 2 && text[p].isDigit())
        ++p;
    if (p == start)
        return fail(1874);
    zoneHours = text.mid(start, p - start).toInt();
    // The limit depends on the sign: offsets run from -12 to +14 hours.
    if (zoneHours > (zoneSign < 0 ? 12 : 14))
        return fail(1874);
    zoneRead = true;
    i += 3;
    return true;
}

bool DateReader::readZoneMinute()
{
    // Passes over the colon between hours and minutes. The minutes have no sign of their own and
    // take that of the hours in finish.
    skipSep();
    const int start = p;
    while (p < text.size() && p - start < 2 && text[p].isDigit())
        ++p;
    if (p == start)
        return fail(1875);
    zoneMinutes = text.mid(start, p - start).toInt();
    if (zoneMinutes > 59)
        return fail(1875);
    zoneRead = true;
    i += 3;
    return true;
}

// Reads the text for the model's element at i and moves past both; false with errCode set.
bool DateReader::readElement()
{
    if (u[i] == QLatin1Char('"')) {
        const int e = u.indexOf(QLatin1Char('"'), i + 1);
        const int n = (e < 0 ? u.size() : e) - i - 1;
        // The text is moved on by the length of the quoted part without comparing the characters:
        // "T" between date and time steps over one character.
        p += n;
        i = e < 0 ? u.size() : e + 1;
        return true;
    }
    if (at("FX")) { exact = true; i += 2; return true; }
    // FM has an effect only after FX, where it switches the demand for full digits off and on
    // again.
    if (at("FM")) { exactFm = exact ? !exactFm : exactFm; i += 2; return true; }
    if (at("YYYY") || at("RRRR") || at("SYYYY")) { if (!readNum(4, y)) return false; i += at("SYYYY") ? 5 : 4; return true; }
    if (at("YY") || at("RR"))
        return readTwoDigitYear();
    if (at("MONTH") || at("MON"))
        return readMonthName();
    if (at("MM"))
        return readField(2, mo, 1, 12, 1843, 2);
    if (at("MI"))
        return readField(2, mi, INT_MIN, 59, 1851, 2);
    if (at("DDD")) { int dd; if (!readNum(3, dd)) return false; i += 3; mo = 1; d = dd; return true; }
    if (at("DAY") || at("DY")) { skipSep(); while (p < text.size() && text[p].isLetter()) ++p; i += at("DAY") ? 3 : 2; return true; }
    if (at("DD"))
        return readField(2, d, 1, 31, 1847, 2);
    if (at("HH24"))
        return readField(2, h, INT_MIN, 23, 1850, 4);
    if (at("HH12") || at("HH")) {
        const int length = at("HH12") ? 4 : 2;
        // Marks the hour as one of a 12-hour clock. It is converted in finish, because the AM or
        // PM may stand before or after the hour.
        hasAmPm = true;
        return readField(2, h, 1, 12, 1849, length);
    }
    // Splits the seconds since midnight: 36061 gives 10 hours, 1 minute and 1 second.
    if (at("SSSSS")) { int sec; if (!readNum(5, sec)) return false; h = sec / 3600; mi = sec / 60 % 60; s = sec % 60; i += 5; return true; }
    if (at("SS"))
        return readField(2, s, INT_MIN, 59, 1852, 2);
    if (at("BC") || at("AD") || at("B.C.") || at("A.D."))
        return readEra();
    if (at("AM") || at("PM") || at("A.M.") || at("P.M.")) {
        readAmPm();
        return true;
    }
    if (at("FF"))
        return readFraction();
    // The point is optional in the text, so that a value without a fraction can match a model with
    // XFF.
    if (at("X")) { if (p < text.size() && text[p] == QLatin1Char('.')) ++p; i += 1; return true; }
    if (at("TZH"))
        return readZoneHour();
    if (at("TZM"))
        return readZoneMinute();
    if (at("TZR") || at("TZD")) {
        skipSpace();
        const int start = p;
        // A zone name runs up to the next blank, since it can contain slashes, signs and digits.
        // It is looked up later, in finish, when the date is known.
        while (p < text.size() && !text[p].isSpace())
            ++p;
        if (at("TZR"))
            zoneName = text.mid(start, p - start);
        i += 3;
        return true;
    }
    if (at("TH")) { // an ordinal suffix after a number: "5th"
        if (p + 1 < text.size() && text[p].isLetter() && text[p + 1].isLetter())
            p += 2;
        i += 2;
        return true;
    }
    if (at("J")) {
        int j;
        if (!readNum(7, j))
            return false;
        if (j < 1 || j > 5373484)
            return fail(1854);
        julian = j;
        i += 1;
        return true;
    }
    // This test must stay behind all element tests: a letter or digit that gets this far belongs
    // to no known element.
    if (u[i].isLetterOrNumber())
        return fail(1821);
    // Punctuation in the model matches any punctuation (or none) in the text.
    if (exact && (p >= text.size() || text[p] != format[i]))
        return fail(1861);
    // One character is passed at most; further separators are skipped by the next field that calls
    // skipSep.
    if (p < text.size() && !text[p].isLetterOrNumber())
        ++p;
    ++i;
    return true;
}

// The date of the fields read, once the whole text is read.
bool DateReader::finish(QDateTime &out, int *nanos, int *zone)
{
    skipSpace();
    // Text left over after the last element means that the model was too short for it.
    if (p < text.size())
        return fail(1830);
    if (hasAmPm) {
        // 12 PM stays 12 and 1 PM becomes 13, while 12 AM becomes 0. An hour without AM or PM
        // counts as AM.
        if (pm && h < 12)
            h += 12;
        if (!pm && h == 12)
            h = 0;
    }
    QDate date;
    // A Julian day replaces year, month and day, while the time fields still apply.
    if (julian) {
        date = QDate::fromJulianDay(julian);
    } else {
        // The year is counted as written, so 44 BC becomes -44; QDate has no year 0 either, and
        // the check below refuses it.
        if (beforeChrist && y > 0)
            y = -y;
        // The first of the month is tried before the real day, so that a bad year is reported as
        // 1841 and a bad day as 1839.
        date = QDate(y, mo, 1);
        if (!date.isValid() || y < -4712 || y > 9999 || y == 0)
            return fail(1841);
        // DD accepts up to 31 for any month, so 30 February is caught here, once month and year
        // are both known.
        if (d > date.daysInMonth())
            return fail(1839);
        date = QDate(y, mo, d);
    }
    // The result is set before the zone, because the lookup of a zone name needs the finished
    // date.
    out = WallDateTime(date, QTime(h, mi, s, ms));
    if (nanos)
        *nanos = ns;
    // A caller without interest in the zone passes null, and a zone name is then not checked
    // either.
    if (zone) {
        *zone = kNoZone;
        // A zone name takes precedence over TZH and TZM. Without one the offset is in seconds,
        // with the sign applied to hours and minutes together: -05:30 gives -19800.
        if (!zoneName.isEmpty()) {
            if (!ZoneOffsetFromText(zoneName, out, *zone))
                return fail(1882);
        } else if (zoneRead) {
            *zone = zoneSign * (zoneHours * 3600 + zoneMinutes * 60);
        }
    }
    return true;
}

} // namespace

bool ParseDate(const QString &textIn, const QString &format, QDateTime &out, int &errCode, const QString &language, int *nanos,
               int *zone)
{
    // The trimmed text and the upper-case model are locals that live as long as the reader, which
    // holds references to them.
    const QString text = textIn.trimmed();
    const QString u = format.toUpper();
    DateReader r(text, format, u, DateNamesOf(language), errCode);
    {
        const QDate today = QDate::currentDate();
        // A model without year or month takes today's, while the day stays 1: the text 10 with the
        // model HH24 gives ten o'clock on the first of the current month.
        r.y = today.year();
        r.mo = today.month();
    }
    // The elements are read in the order of the model, and the first failure ends the parse with
    // its code in errCode. The fields are put together only after the last element, since their
    // order in the model is free.
    while (r.i < u.size())
        if (!r.readElement())
            return false;
    return r.finish(out, nanos, zone);
}

} // namespace oda::embedded
