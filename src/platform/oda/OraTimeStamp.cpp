#include "platform/oda/OraTimeStamp.h"

#include <QRegularExpression>
#include <QVariant>
#include <iterator>

namespace oda {

namespace {

// Callers that only know QDateTime and QString (parameters, reports, foreign code) still read a
// TIMESTAMP through QVariant::toDateTime() and toString().
const bool g_converters = [] {
    QMetaType::registerConverter<TOraTimeStamp, QDateTime>(&TOraTimeStamp::ToDateTime);
    QMetaType::registerConverter<TOraTimeStamp, QString>([](const TOraTimeStamp &t) { return t.IsoText(); });
    return true;
}();

void appendNumber(QString &out, int v, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + v % 10);
        v /= 10;
    }
    out.append(QLatin1String(buf, width));
}

// A small reader over the text: digits, single characters and blanks.
struct Reader
{
    QStringView s;
    qsizetype at = 0;
    bool atEnd() const { return at >= s.size(); }
    bool accept(char c)
    {
        if (!atEnd() && s[at] == QLatin1Char(c)) {
            ++at;
            return true;
        }
        return false;
    }
    void skipBlanks()
    {
        while (!atEnd() && s[at].isSpace())
            ++at;
    }
    // Reads min..max digits; -1 when fewer than min.
    int digits(int min, int max, int *count = nullptr)
    {
        int v = 0, n = 0;
        while (n < max && !atEnd() && s[at] >= QLatin1Char('0') && s[at] <= QLatin1Char('9')) {
            v = v * 10 + (s[at].unicode() - '0');
            ++at;
            ++n;
        }
        if (count)
            *count = n;
        return n < min ? -1 : v;
    }
};

bool readZone(Reader &r, bool &hasZone, int &offset)
{
    r.skipBlanks();
    hasZone = false;
    offset = 0;
    if (r.atEnd())
        return true;
    const QStringView rest = r.s.mid(r.at).trimmed();
    if (rest.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0 || rest.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0
        || rest.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        hasZone = true;
        r.at = r.s.size();
        return true;
    }
    const bool minus = r.accept('-');
    if (!minus && !r.accept('+'))
        return false;
    const int h = r.digits(1, 2);
    if (h < 0 || !r.accept(':'))
        return false;
    const int m = r.digits(2, 2);
    r.skipBlanks();
    // The server's offsets run from -12:59 to +14:59.
    if (m < 0 || m > 59 || h > (minus ? 12 : 14) || !r.atEnd())
        return false;
    hasZone = true;
    offset = (h * 3600 + m * 60) * (minus ? -1 : 1);
    return true;
}

// HH:mm[:ss[.f...]]
bool readTime(Reader &r, int &secs, int &nanos)
{
    const int h = r.digits(1, 2);
    if (h < 0 || !r.accept(':'))
        return false;
    const int mi = r.digits(2, 2);
    int se = 0;
    nanos = 0;
    if (mi < 0)
        return false;
    if (r.accept(':')) {
        se = r.digits(2, 2);
        if (se < 0)
            return false;
        if (r.accept('.') || r.accept(',')) {
            int n = 0;
            const int f = r.digits(1, 9, &n);
            if (f < 0)
                return false;
            nanos = f;
            for (int k = n; k < 9; ++k)
                nanos *= 10;
        }
    }
    if (h > 23 || mi > 59 || se > 59)
        return false;
    secs = (h * 60 + mi) * 60 + se;
    return true;
}

} // namespace

TOraTimeStamp::TOraTimeStamp(QDate date, int secsOfDay, int nanos, bool hasZone, int offsetSecs)
    : m_date(date), m_secs(secsOfDay), m_nanos(nanos), m_offset(hasZone ? offsetSecs : 0), m_hasZone(hasZone)
{
}

TOraTimeStamp TOraTimeStamp::FromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    const QTime t = dt.time();
    const bool zone = dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::UTC;
    return TOraTimeStamp(dt.date(), t.msecsSinceStartOfDay() / 1000, t.msec() * 1000000, zone, zone ? dt.offsetFromUtc() : 0);
}

QDateTime TOraTimeStamp::ToDateTime() const
{
    if (!IsValid())
        return {};
    const QTime t = QTime::fromMSecsSinceStartOfDay(m_secs * 1000 + m_nanos / 1000000);
    if (m_hasZone)
        return QDateTime(m_date, t, Qt::OffsetFromUTC, m_offset);
    return QDateTime(m_date, t);
}

QString TOraTimeStamp::FractionText(int digits) const
{
    digits = qBound(0, digits, 9);
    int v = m_nanos;
    for (int k = digits; k < 9; ++k)
        v /= 10;
    QString s;
    appendNumber(s, v, digits);
    return s;
}

QString TOraTimeStamp::ZoneText() const
{
    if (!m_hasZone)
        return {};
    const int a = m_offset < 0 ? -m_offset : m_offset;
    QString s = QLatin1String(m_offset < 0 ? " -" : " +");
    appendNumber(s, a / 3600, 2);
    s += QLatin1Char(':');
    appendNumber(s, a / 60 % 60, 2);
    return s;
}

int TOraTimeStamp::FractionDigits() const
{
    if (m_nanos == 0)
        return 0;
    int digits = 9, v = m_nanos;
    while (v % 10 == 0) {
        v /= 10;
        --digits;
    }
    return digits;
}

QString TOraTimeStamp::IsoText(int digits) const
{
    if (!IsValid())
        return {};
    QString s;
    s.reserve(36);
    int y = m_date.year();
    if (y < 0) {
        s += QLatin1Char('-');
        y = -y;
    }
    appendNumber(s, y, 4);
    s += QLatin1Char('-');
    appendNumber(s, m_date.month(), 2);
    s += QLatin1Char('-');
    appendNumber(s, m_date.day(), 2);
    s += QLatin1Char(' ');
    appendNumber(s, m_secs / 3600, 2);
    s += QLatin1Char(':');
    appendNumber(s, m_secs / 60 % 60, 2);
    s += QLatin1Char(':');
    appendNumber(s, m_secs % 60, 2);
    const int n = digits < 0 ? FractionDigits() : digits;
    if (n > 0)
        s += QLatin1Char('.') + FractionText(n);
    return s + ZoneText();
}

QString TOraTimeStamp::OracleLiteral(bool withZone) const
{
    const bool zone = withZone && m_hasZone;
    QString s = zone ? QStringLiteral("TO_TIMESTAMP_TZ('") : QStringLiteral("TO_TIMESTAMP('");
    s += (zone ? *this : WithoutZone()).IsoText(9);
    s += m_date.year() < 0 ? QLatin1String("', 'SYYYY") : QLatin1String("', 'YYYY");
    s += zone ? QLatin1String("-MM-DD HH24:MI:SS.FF9 TZH:TZM')") : QLatin1String("-MM-DD HH24:MI:SS.FF9')");
    return s;
}

QString TOraTimeStamp::Format(const QString &dateTimeFormat, int digits) const
{
    if (!IsValid())
        return {};
    // The fraction is ours to write: a format's own milliseconds ("ss.zzz") would cut it short.
    QString format = dateTimeFormat;
    static const QRegularExpression millis(QStringLiteral("[.,]?z+"));
    format.remove(millis);
    // As a UTC value: a wall time that the local zone skips still formats.
    QString s = QDateTime(m_date, Time(), Qt::UTC).toString(format);
    if (digits > 0)
        s += QLatin1Char('.') + FractionText(digits);
    return s + ZoneText();
}

bool TOraTimeStamp::Parse(QStringView text, TOraTimeStamp &out)
{
    Reader r{text.trimmed()};
    int y = 0, mo = 0, d = 0;
    const bool minus = r.accept('-');
    int n = 0;
    const int first = r.digits(1, 4, &n);
    if (first < 0)
        return false;
    if (n == 4 && r.accept('-')) { // yyyy-MM-dd
        y = minus ? -first : first;
        mo = r.digits(1, 2);
        if (mo < 0 || !r.accept('-'))
            return false;
        d = r.digits(1, 2);
    } else if (!minus && n <= 2 && r.accept('.')) { // dd.MM.yyyy
        d = first;
        mo = r.digits(1, 2);
        if (mo < 0 || !r.accept('.'))
            return false;
        y = r.digits(4, 4);
    } else {
        return false;
    }
    if (d < 0 || (y < 0 && !minus))
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    int secs = 0, nanos = 0;
    if (!r.accept('T'))
        r.skipBlanks();
    if (!r.atEnd() && r.s[r.at].isDigit() && !readTime(r, secs, nanos))
        return false;
    bool hasZone = false;
    int offset = 0;
    if (!readZone(r, hasZone, offset))
        return false;
    out = TOraTimeStamp(date, secs, nanos, hasZone, offset);
    return true;
}

bool TOraTimeStamp::Parse(const char *text, int len, TOraTimeStamp &out)
{
    char16_t buf[64];
    if (len < 0 || len > int(std::size(buf)))
        return Parse(QString::fromUtf8(text, len), out);
    for (int i = 0; i < len; ++i)
        buf[i] = char16_t(static_cast<unsigned char>(text[i]));
    return Parse(QStringView(buf, len), out);
}

int TOraTimeStamp::Compare(const TOraTimeStamp &o) const
{
    const qint64 a = m_date.toJulianDay() * 86400 + m_secs - m_offset;
    const qint64 b = o.m_date.toJulianDay() * 86400 + o.m_secs - o.m_offset;
    if (a != b)
        return a < b ? -1 : 1;
    return m_nanos < o.m_nanos ? -1 : (m_nanos > o.m_nanos ? 1 : 0);
}

bool IsTimeStamp(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<TOraTimeStamp>();
}

TOraTimeStamp TimeStampOf(const QVariant &v)
{
    if (IsTimeStamp(v))
        return *static_cast<const TOraTimeStamp *>(v.constData());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return TOraTimeStamp::FromDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TOraTimeStamp(v.toDate(), 0, 0);
    case QMetaType::QString: {
        TOraTimeStamp t;
        return TOraTimeStamp::Parse(v.toString(), t) ? t : TOraTimeStamp();
    }
    default:
        return {};
    }
}

} // namespace oda
