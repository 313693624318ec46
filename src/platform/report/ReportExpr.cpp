/*
 * Splits report text into literal pieces and bracketed expressions, and turns values into display
 * text through number and date masks. The two halves don't call each other: ParseText yields parts
 * that only name a field, aggregate, band or system value, evaluating nothing, while FormatValue
 * picks the rule for a value by its type and hands on to FormatNumber or QtDateFormat. Malformed
 * expressions throw ReportError, whereas a value that doesn't fit its mask falls back to a plain
 * form. No state is kept between calls, but grouping, decimal signs and short dates follow the
 * default QLocale.
 */
#include "platform/report/ReportExpr.h"

#include "platform/oda/OraTimeStamp.h"

#include <QLocale>
#include <cmath>

namespace vreport {

namespace {

// The index of the bracket closing the one at `open`, skipping nested brackets and quoted names.
int matchingBracket(const QString &s, int open)
{
    // Brackets inside double quotes don't count, so a field named "A]B" can't end the expression
    // early. Returns -1 if the bracket is never closed.
    int depth = 0;
    bool quoted = false;
    for (int i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('[')) {
            ++depth;
        } else if (!quoted && c == QLatin1Char(']')) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// Peels matching outer pairs of either kind until none is left, trimming after each, so [
// <Orders."ID"> ] comes out as Orders."ID". Quotes are left on, because the callers still need
// them to tell a quoted name from a bare one.
QString stripDecoration(QString s)
{
    s = s.trimmed();
    for (;;) {
        if (s.size() >= 2 && ((s.startsWith(QLatin1Char('<')) && s.endsWith(QLatin1Char('>'))) ||
                              (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))))
            s = s.mid(1, s.size() - 2).trimmed();
        else
            return s;
    }
}

// Removes a single pair of quotes and keeps blanks inside them; text without the pair is only
// trimmed.
QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        return s.mid(1, s.size() - 2);
    return s;
}

bool isName(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
              c == QLatin1Char('#')))
            return false;
    return true;
}

// DataSet."FIELD", DataSet.FIELD, "FIELD" or FIELD.
void parseFieldRef(const QString &text, ExprPart &part)
{
    const QString s = stripDecoration(text);
    if (s.isEmpty())
        throw ReportError(QStringLiteral("A field name is missing in the expression \"%1\"").arg(text));
    // Text that starts with a quote is a field name as a whole, so the dot in "A.B" belongs to the
    // name and doesn't separate a data set.
    int dot = -1;
    if (!s.startsWith(QLatin1Char('"'))) {
        dot = s.indexOf(QLatin1Char('.'));
    }
    if (dot > 0) {
        part.dataSet = s.left(dot).trimmed();
        part.field = unquote(s.mid(dot + 1));
    } else {
        part.field = unquote(s);
    }
    // Quotes are what permit blanks and other signs in a field name: Orders."Order Total" passes,
    // a bare Order Total throws. The data set name must be a plain name either way.
    if (part.field.isEmpty() || (!s.contains(QLatin1Char('"')) && !isName(part.field)) ||
        (dot > 0 && !isName(part.dataSet)))
        throw ReportError(QStringLiteral("Unknown expression \"%1\"").arg(text));
}

// Splits at commas outside quotes, brackets and parentheses.
QStringList splitArgs(const QString &s)
{
    // The result has at least one item: empty input gives one empty string, which the caller has
    // to check for. In <Orders."A,B">, MasterData1 the quoted comma is skipped and two arguments
    // come out.
    QStringList out;
    int depth = 0;
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('>'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            out << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    out << s.mid(start).trimmed();
    return out;
}

// System names are tried first, then functions, then fields, so a bare DATE is the system value. A
// field of that name stays reachable as "DATE" or Orders.DATE, since the comparison sees the
// quotes or the prefix. Matching ignores case.
ExprPart parseExpression(const QString &inner)
{
    ExprPart p;
    const QString s = stripDecoration(inner);
    const QString u = s.toUpper();
    if (u == QLatin1String("PAGE#") || u == QLatin1String("PAGE")) {
        p.kind = ExprPart::Page;
        return p;
    }
    if (u == QLatin1String("TOTALPAGES") || u == QLatin1String("TOTALPAGES#")) {
        p.kind = ExprPart::TotalPages;
        return p;
    }
    if (u == QLatin1String("DATE")) {
        p.kind = ExprPart::Date;
        return p;
    }
    if (u == QLatin1String("TIME")) {
        p.kind = ExprPart::Time;
        return p;
    }
    if (u == QLatin1String("LINE#") || u == QLatin1String("LINE")) {
        p.kind = ExprPart::Line;
        return p;
    }
    // Requiring the closing parenthesis at the very end keeps Orders."A(B)", which ends in a
    // quote, on the field path below.
    const int paren = s.indexOf(QLatin1Char('('));
    if (paren > 0 && s.endsWith(QLatin1Char(')'))) {
        const QString fn = s.left(paren).trimmed().toUpper();
        static const std::pair<const char *, Aggregate> fns[] = {{"SUM", Aggregate::Sum},
                                                                 {"COUNT", Aggregate::Count},
                                                                 {"MIN", Aggregate::Min},
                                                                 {"MAX", Aggregate::Max},
                                                                 {"AVG", Aggregate::Avg}};
        for (const auto &[name, agg] : fns) {
            if (fn != QLatin1String(name))
                continue;
            p.kind = ExprPart::Aggregate;
            p.agg = agg;
            const QStringList args = splitArgs(s.mid(paren + 1, s.size() - paren - 2));
            if (args.size() > 2 || args.value(0).isEmpty())
                throw ReportError(QStringLiteral("Wrong arguments in \"%1\"").arg(inner));
            // With a lone argument, a bare name counts a band's rows and anything decorated,
            // quoted or dotted counts a field: COUNT(<ID>) and COUNT("ID") therefore go on to
            // parseFieldRef.
            if (agg == Aggregate::Count && args.size() == 1 && isName(args[0]) &&
                !args[0].contains(QLatin1Char('.'))) {
                p.band = args[0]; // COUNT(MasterData1)
                return p;
            }
            parseFieldRef(args[0], p);
            if (args.size() == 2)
                p.band = stripDecoration(args[1]);
            return p;
        }
        // Only reached when no name in the table matched, so a misspelt function is reported here
        // and not as a bad field name.
        throw ReportError(QStringLiteral("Unknown function in \"%1\"").arg(inner));
    }
    p.kind = ExprPart::Field;
    parseFieldRef(s, p);
    return p;
}

// Empty text adds no part, and text after a literal extends it. The kind isn't set on a new part,
// so this relies on ExprPart starting out as a literal.
void appendLiteral(std::vector<ExprPart> &parts, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!parts.empty() && parts.back().kind == ExprPart::Literal) {
        parts.back().literal += text;
        return;
    }
    ExprPart p;
    p.literal = text;
    parts.push_back(std::move(p));
}

// Formats one mask section. The span from the first to the last placeholder (0 # . ,) is the
// number's pattern; what lies before and after is copied as it stands. The digits are made from
// the absolute value and the sign is put back at the end, ahead of the prefix: -5 under "$0.00"
// gives -$5.00 where the locale uses a decimal point.
QString formatNumberSection(double value, const QString &mask)
{
    int first = -1, last = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') ||
            c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section without placeholders is fixed text, so "0;-0;none" prints none for zero.
    if (first < 0)
        return mask;
    QString prefix = mask.left(first), suffix = mask.mid(last + 1);
    const QString body = mask.mid(first, last - first + 1);
    // A percent sign outside the pattern scales the value: 0.25 under "0%" prints 25%.
    if (suffix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('%')))
        value *= 100;
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot >= 0 ? body.left(dot) : body;
    const QString decPart = dot >= 0 ? body.mid(dot + 1) : QString();
    // One comma anywhere before the decimal point turns grouping on; the locale decides where the
    // separators go.
    const bool group = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int maxDec = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    QLocale loc;
    loc.setNumberOptions(group ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    QString s = loc.toString(std::fabs(value), 'f', maxDec);
    const QString decSep = loc.decimalPoint();
    int dp = s.indexOf(decSep);
    // Rounding to maxDec leaves zeros that # places shouldn't show. Under "0.0#", 3 becomes 3.00
    // and loses one zero, giving 3.0; under "0.##" both go and then the bare decimal separator
    // too.
    if (dp >= 0 && maxDec > minDec) {
        int trim = 0;
        while (trim < maxDec - minDec && s.endsWith(QLatin1Char('0'))) {
            s.chop(1);
            ++trim;
        }
        if (s.endsWith(decSep))
            s.chop(decSep.size());
    }
    // Looked up again because the trimming may have removed the separator. Digits are counted, not
    // characters, so that group separators don't count towards the minimum width.
    dp = s.indexOf(decSep);
    int intDigits = 0;
    for (int i = 0; i < (dp >= 0 ? dp : s.size()); ++i)
        if (s[i].isDigit())
            ++intDigits;
    if (intDigits == 1 && s.startsWith(QLatin1Char('0')) && minInt == 0)
        s.remove(0, 1); // "#.00" prints 0.5 as ".50"
    else
        while (intDigits < minInt) {
            s.prepend(QLatin1Char('0'));
            ++intDigits;
        }
    // The sign is kept only if a nonzero digit survives rounding, so -0.001 under "0.00" prints as
    // zero without a minus.
    const bool negative = value < 0 && std::any_of(s.begin(), s.end(), [](QChar c) {
                              return c.isDigit() && c != QLatin1Char('0');
                          });
    return (negative ? QStringLiteral("-") : QString()) + prefix + s + suffix;
}

} // namespace

// Cuts the text at each top-level bracket pair. "Page [Page#] of [TotalPages#]" gives four parts:
// literal, page, literal, total pages. Empty text gives no parts, and an error from
// parseExpression passes through to the caller.
std::vector<ExprPart> ParseText(const QString &text)
{
    std::vector<ExprPart> parts;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        const int close = matchingBracket(text, open);
        // An unclosed bracket isn't an error: it and everything after it are added as literal text
        // below the loop.
        if (close < 0)
            break;
        appendLiteral(parts, text.mid(pos, open - pos));
        parts.push_back(parseExpression(text.mid(open + 1, close - open - 1)));
        pos = close + 1;
    }
    appendLiteral(parts, text.mid(pos));
    return parts;
}

QString FormatNumber(double value, const QString &mask)
{
    // NaN and infinity have no digits for a mask to arrange.
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    if (mask.isEmpty())
        return QString::number(value, 'g', 15);
    // Sections are positive;negative;zero. A missing or empty one falls back to the first.
    const QStringList sections = mask.split(QLatin1Char(';'));
    if (sections.size() >= 3 && value == 0 && !sections[2].isEmpty())
        return formatNumberSection(0, sections[2]);
    // The value is passed without its sign because the section supplies its own: -5 under "0;(0)"
    // prints (5).
    if (sections.size() >= 2 && value < 0 && !sections[1].isEmpty())
        return formatNumberSection(-value, sections[1]);
    return formatNumberSection(value, sections[0]);
}

QString QtDateFormat(const QString &format)
{
    // An upper-case M marks a format already written for Qt, which is returned unchanged.
    if (format.contains(QLatin1Char('M')))
        return format;
    // The classic form: m is the month unless it follows an hour, n is the minute.
    QString out;
    // Tells the two meanings of m apart: "dd.mm.yyyy hh:mm" becomes "dd.MM.yyyy HH:mm". An hour
    // sets the flag; a day, a year or an m clears it, while seconds and separators leave it alone.
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        // Must be tested before the single letters, or the m in am/pm would be taken for a month.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        if (l == QLatin1Char('m')) {
            // Three or more m are a month name even right after an hour.
            out += QString(run, afterHour && run <= 2 ? QLatin1Char('m') : QLatin1Char('M'));
            afterHour = false;
        } else if (l == QLatin1Char('n')) {
            out += QString(run, QLatin1Char('m'));
        } else if (l == QLatin1Char('h')) {
            out += QString(run, QLatin1Char('H'));
            afterHour = true;
        } else if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('s') ||
                   l == QLatin1Char('z')) {
            out += QString(run, l);
            if (l == QLatin1Char('d') || l == QLatin1Char('y'))
                afterHour = false;
        } else if (c.isLetter()) {
            // Other letters are quoted so that Qt prints them literally: "yyyy-mm-ddThh:nn"
            // becomes "yyyy-MM-dd'T'HH:mm".
            out += QLatin1Char('\'') + format.mid(i, run) + QLatin1Char('\'');
        } else {
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

// Null gives an empty string. A mask applies only if its kind suits the value, so a date mask on a
// number is ignored and the number prints in its default form.
QString FormatValue(const QVariant &v, const DisplayFormat &f)
{
    if (v.isNull() || !v.isValid())
        return {};
    const int t = v.typeId();
    const bool number = t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int ||
                        t == QMetaType::UInt || t == QMetaType::LongLong || t == QMetaType::ULongLong ||
                        t == QMetaType::Short || t == QMetaType::UShort;
    if (number) {
        if (f.kind == FormatKind::Numeric && !f.format.isEmpty())
            return FormatNumber(v.toDouble(), f.format);
        if (t == QMetaType::Double || t == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 15);
        // Integers without a mask don't pass through double, so 9007199254740993 keeps all its
        // digits.
        return v.toString();
    }
    if (oda::IsTimeStamp(v)) {
        // A TIMESTAMP keeps its fraction and zone beyond what the date format shows.
        const oda::TOraTimeStamp ts = oda::TimeStampOf(v);
        if (f.kind == FormatKind::DateTime && !f.format.isEmpty())
            return ts.Format(QtDateFormat(f.format), ts.FractionDigits());
        return QLocale().toString(ts.Date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + ts.Format(QStringLiteral("HH:mm:ss"), ts.FractionDigits());
    }
    if (t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime) {
        if (f.kind == FormatKind::DateTime && !f.format.isEmpty()) {
            const QString qf = QtDateFormat(f.format);
            if (t == QMetaType::QDate)
                return v.toDate().toString(qf);
            if (t == QMetaType::QTime)
                return v.toTime().toString(qf);
            return v.toDateTime().toString(qf);
        }
        // Without a mask the date takes the locale's short form, but the time is fixed at
        // HH:mm:ss, so seconds show in every locale.
        const QLocale loc;
        if (t == QMetaType::QDate)
            return loc.toString(v.toDate(), QLocale::ShortFormat);
        if (t == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        const QDateTime dt = v.toDateTime();
        return loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (t == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    if (t == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Text is parsed only when a numeric mask is set. Parsing follows the C locale, so "1.5" is
    // formatted while "1,5" or "n/a" fails and is returned as it is.
    if (f.kind == FormatKind::Numeric && !f.format.isEmpty() && t == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok); // exact decimals travel as text
        if (ok)
            return FormatNumber(d, f.format);
    }
    return v.toString();
}

} // namespace vreport
