#include "platform/oda/drivers/oci/OciValues.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace oda::oci {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The base-100 digits and the exponent of the first one; empty digits for zero.
struct Digits100
{
    bool negative = false;
    int exponent = 0;
    int count = 0;
    int d[21]; // only the first count are set: zeroing them all costs more than a short encoding
    int infinity = 0; // +1 / -1
};

Digits100 Split(const ub1 *n)
{
    Digits100 r;
    const int len = n[0];
    if (len < 1)
        return r;
    const ub1 e = n[1];
    if (len == 1 && e == 0x80)
        return r;
    if (len == 1 && e == 0x00) {
        r.infinity = -1;
        return r;
    }
    if (len == 2 && e == 0xFF && n[2] == 101) {
        r.infinity = 1;
        return r;
    }
    r.negative = !(e & 0x80);
    r.exponent = r.negative ? 62 - int(e) : int(e) - 193;
    for (int i = 2; i <= len && r.count < 20; ++i) {
        if (r.negative && n[i] == 102)
            break;
        r.d[r.count++] = r.negative ? 101 - int(n[i]) : int(n[i]) - 1;
    }
    return r;
}

void Store(const Digits100 &r, ub1 *n)
{
    std::memset(n, 0, kNumberSize);
    if (r.count == 0) {
        n[0] = 1;
        n[1] = 0x80;
        return;
    }
    int len = 1;
    n[1] = ub1(r.negative ? 62 - r.exponent : 193 + r.exponent);
    for (int i = 0; i < r.count; ++i, ++len)
        n[1 + len] = ub1(r.negative ? 101 - r.d[i] : r.d[i] + 1);
    // A negative number shorter than 20 digits ends with 102.
    if (r.negative && r.count < 20)
        n[1 + len++] = 102;
    n[0] = ub1(len);
}

// value = 0.digs * 10^point, digs without leading or trailing zeros.
bool EncodeDigits(Digits100 r, const char *src, int nd, int point, ub1 *number)
{
    char digs[514];
    int n = 0;
    // Align to base 100.
    if (point % 2 != 0) {
        digs[n++] = '0';
        ++point;
    }
    for (int i = 0; i < nd; ++i)
        digs[n++] = src[i];
    if (n % 2)
        digs[n++] = '0';
    r.exponent = point / 2 - 1;
    const int pairs = n / 2;
    for (int k = 0; k < pairs && k < 20; ++k)
        r.d[r.count++] = (digs[2 * k] - '0') * 10 + (digs[2 * k + 1] - '0');
    if (pairs > 20 && (digs[40] - '0') >= 5) {
        int k = 19;
        while (k >= 0 && ++r.d[k] == 100)
            r.d[k--] = 0;
        if (k < 0) {
            for (int j = 19; j > 0; --j)
                r.d[j] = r.d[j - 1];
            r.d[0] = 1;
            ++r.exponent;
        }
    }
    while (r.count > 0 && r.d[r.count - 1] == 0)
        --r.count;
    if (r.exponent > 62)
        return false;
    if (r.exponent < -65) {
        Store(Digits100{}, number);
        return true;
    }
    Store(r, number);
    return true;
}

} // namespace

QString DecodeNumber(const ub1 *number)
{
    const Digits100 r = Split(number);
    if (r.infinity)
        return r.infinity > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    if (r.count == 0)
        return QStringLiteral("0");
    QByteArray s;
    s.reserve(r.count * 2);
    for (int i = 0; i < r.count; ++i) {
        s.append(char('0' + r.d[i] / 10));
        s.append(char('0' + r.d[i] % 10));
    }
    const int point = 2 * (r.exponent + 1);
    QByteArray ip, fp;
    if (point <= 0) {
        ip = "0";
        fp = QByteArray(-point, '0') + s;
    } else if (point >= s.size()) {
        ip = s + QByteArray(point - s.size(), '0');
    } else {
        ip = s.left(point);
        fp = s.mid(point);
    }
    int lead = 0;
    while (lead < ip.size() - 1 && ip[lead] == '0')
        ++lead;
    ip = ip.mid(lead);
    while (!fp.isEmpty() && fp.endsWith('0'))
        fp.chop(1);
    QByteArray out;
    if (r.negative)
        out.append('-');
    out.append(ip);
    if (!fp.isEmpty())
        out.append('.').append(fp);
    return QString::fromLatin1(out);
}

NumberKind NumberScalar(const ub1 *n, qlonglong &integer, double &real)
{
    const int len = n[0];
    const ub1 e = n[1];
    if (len == 1 && e == 0x80) {
        integer = 0;
        return NumberKind::Integer;
    }
    if (len < 2 || len > 21 || (len == 2 && e == 0xFF && n[2] == 101))
        return NumberKind::Other;
    // The digits as Split reads them; a digit out of range goes the long way.
    const bool negative = !(e & 0x80);
    const int exponent = negative ? 62 - int(e) : int(e) - 193;
    int count = 0;
    qint64 m = 0;
    for (int i = 2; i <= len && count < 20; ++i) {
        if (negative && n[i] == 102)
            break;
        const int d = negative ? 101 - int(n[i]) : int(n[i]) - 1;
        if (d < 0 || d > 99 || count >= 9)
            return NumberKind::Other;
        m = m * 100 + d;
        ++count;
    }
    if (count == 0)
        return NumberKind::Other;
    // Integers of up to 18 digits fit without a wider type.
    if (exponent >= count - 1 && exponent <= 8) {
        for (int i = count; i <= exponent; ++i)
            m *= 100;
        integer = negative ? -m : m;
        return NumberKind::Integer;
    }
    if (count <= 7) {
        const int k = 2 * (exponent + 1 - count);
        if (k >= -22 && k <= 22) {
            const double d = k >= 0 ? double(m) * kPow10[k] : double(m) / kPow10[-k];
            real = negative ? -d : d;
            return NumberKind::Double;
        }
    }
    return NumberKind::Other;
}

QVariant NumberVariant(const ub1 *number)
{
    qlonglong integer = 0;
    double real = 0;
    switch (NumberScalar(number, integer, real)) {
    case NumberKind::Integer: return QVariant(integer);
    case NumberKind::Double: return QVariant(real);
    case NumberKind::Other: break;
    }
    const Digits100 r = Split(number);
    if (r.infinity)
        return QVariant(r.infinity > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
    if (r.count == 0)
        return QVariant(qlonglong(0));
    // Integers that fit 64 bits, without text.
    if (r.exponent >= r.count - 1 && r.exponent <= 9) {
        unsigned __int128 v = 0;
        for (int i = 0; i <= r.exponent; ++i)
            v = v * 100 + unsigned(i < r.count ? r.d[i] : 0);
        const unsigned __int128 limit = r.negative ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
        if (v <= limit)
            return QVariant(r.negative ? qlonglong(-(__int128)v) : qlonglong(v));
    }
    // Up to 14 significant digits and a small power of ten: one correctly rounded multiplication or
    // division gives the double nearest the value, which is the one its text would give and which
    // encodes back to the same NUMBER; no text on the common path.
    if (r.count <= 7) {
        qint64 m = 0;
        for (int i = 0; i < r.count; ++i)
            m = m * 100 + r.d[i];
        const int k = 2 * (r.exponent + 1 - r.count);
        if (k >= -22 && k <= 22) {
            const double d = k >= 0 ? double(m) * kPow10[k] : double(m) / kPow10[-k];
            return QVariant(r.negative ? -d : d);
        }
    }
    // A double while it holds the value exactly: its shortest text encodes to the same NUMBER.
    char buf[128];
    int n = 0;
    if (r.negative)
        buf[n++] = '-';
    for (int i = 0; i < r.count; ++i) {
        buf[n++] = char('0' + r.d[i] / 10);
        buf[n++] = char('0' + r.d[i] % 10);
    }
    buf[n++] = 'e';
    n = int(std::to_chars(buf + n, buf + sizeof buf, 2 * (r.exponent + 1) - 2 * r.count).ptr - buf);
    double d = 0;
    const auto parsed = std::from_chars(buf, buf + n, d);
    ub1 back[kNumberSize];
    if (parsed.ec == std::errc() && EncodeNumber(d, back) && std::memcmp(back, number, size_t(number[0]) + 1) == 0)
        return QVariant(d);
    return QVariant(DecodeNumber(number));
}

void EncodeNumber(qlonglong value, ub1 *number)
{
    Digits100 r;
    r.negative = value < 0;
    // Work on the magnitude without overflowing at the smallest value.
    quint64 m = r.negative ? quint64(0) - quint64(value) : quint64(value);
    int tmp[12];
    int n = 0;
    while (m) {
        tmp[n++] = int(m % 100);
        m /= 100;
    }
    r.exponent = n - 1;
    for (int i = n - 1; i >= 0; --i)
        r.d[r.count++] = tmp[i];
    while (r.count > 0 && r.d[r.count - 1] == 0)
        --r.count;
    Store(r, number);
}

bool EncodeNumber(const QString &text, ub1 *number)
{
    const QByteArray t = text.trimmed().toLatin1();
    // Characters beyond Latin-1 are never part of a number.
    for (QChar c : text)
        if (c.unicode() > 255)
            return false;
    return EncodeNumber(t.constData(), t.size(), number);
}

bool EncodeNumber(double value, ub1 *number)
{
    if (!std::isfinite(value))
        return false;
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
        EncodeNumber(qlonglong(value), number);
        return true;
    }
    // m / 10^k == value with m below 10^15: two decimals of at most 15 digits never give the same
    // double, so m * 10^-k is the value of the shortest text as well, with no text made.
    const double a = std::fabs(value);
    for (int k = 1; k <= 15; ++k) {
        const double t = a * kPow10[k];
        if (t >= 1e15)
            break;
        if (t != std::floor(t))
            continue;
        const qint64 m = qint64(t);
        if (double(m) / kPow10[k] != a)
            continue;
        char digs[16];
        int nd = int(std::to_chars(digs, digs + sizeof digs, m).ptr - digs);
        const int point = nd - k;
        while (nd > 1 && digs[nd - 1] == '0')
            --nd;
        Digits100 r;
        r.negative = value < 0;
        return EncodeDigits(r, digs, nd, point, number);
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return r.ec == std::errc() && EncodeNumber(buf, r.ptr - buf, number);
}

bool EncodeNumber(const char *t, qsizetype size, ub1 *number)
{
    while (size > 0 && (*t == ' ' || *t == '\t')) {
        ++t;
        --size;
    }
    while (size > 0 && (t[size - 1] == ' ' || t[size - 1] == '\t'))
        --size;
    qsizetype i = 0;
    Digits100 r;
    if (i < size && (t[i] == '-' || t[i] == '+'))
        r.negative = t[i++] == '-';
    char digs[512];
    int nd = 0;
    int point = 0;
    bool seenPoint = false, any = false;
    for (; i < size; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (nd == 0 && c == '0') {
                // Leading zeros only move the point when they follow it.
                any = true;
                if (seenPoint)
                    --point;
                continue;
            }
            if (nd >= int(sizeof digs))
                return false;
            digs[nd++] = c;
            any = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            point = nd + point;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    if (!seenPoint)
        point = nd;
    if (i < size && (t[i] == 'e' || t[i] == 'E')) {
        int e = 0, sign = 1;
        qsizetype j = i + 1;
        if (j < size && (t[j] == '-' || t[j] == '+'))
            sign = t[j++] == '-' ? -1 : 1;
        if (j >= size)
            return false;
        for (; j < size; ++j) {
            if (t[j] < '0' || t[j] > '9' || e > 10000)
                return false;
            e = e * 10 + (t[j] - '0');
        }
        if (e > 1000)
            return false;
        point += sign * e;
        i = size;
    }
    if (i != size)
        return false;
    while (nd > 0 && digs[nd - 1] == '0')
        --nd;
    if (nd == 0) {
        Store(Digits100{}, number);
        return true;
    }
    return EncodeDigits(r, digs, nd, point, number);
}

QDateTime DecodeDate(const ub1 *d)
{
    const int year = (int(d[0]) - 100) * 100 + (int(d[1]) - 100);
    const int h = d[4] - 1, mi = d[5] - 1, se = d[6] - 1;
    // A local date made from its wall time searches the zone (mktime); made from its UTC
    // milliseconds it only converts (localtime), which is cheaper. The day and its offset come
    // from a cache; a day whose offset changes, or an answer that is not the wall time asked
    // for, goes Qt's own way.
    struct DayOffset
    {
        quint32 key = 0; // never that of a real day: the century byte is at least 1
        qint64 jd = 0;
        int offset = 0;
        bool valid = false, uniform = false;
    };
    thread_local DayOffset cache;
    const quint32 key = quint32(d[0]) << 24 | quint32(d[1]) << 16 | quint32(d[2]) << 8 | d[3];
    if (cache.key != key) {
        const QDate date(year, d[2], d[3]);
        cache = DayOffset{key, date.toJulianDay(), 0, date.isValid(), false};
        if (cache.valid) {
            const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int last = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
            cache.offset = first;
            cache.uniform = first == last;
        }
    }
    if (cache.valid && cache.uniform && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 && se < 60) {
        constexpr qint64 kUnixEpochDay = 2440588;
        const int msOfDay = ((h * 60 + mi) * 60 + se) * 1000;
        const qint64 utc = (cache.jd - kUnixEpochDay) * 86400000 + msOfDay - qint64(cache.offset) * 1000;
        QDateTime out = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        if (out.time().msecsSinceStartOfDay() == msOfDay && out.date().toJulianDay() == cache.jd)
            return out;
    }
    return QDateTime(QDate(year, d[2], d[3]), QTime(h, mi, se));
}

void EncodeDate(const QDateTime &value, ub1 *d)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const int y = date.year();
    d[0] = ub1(y / 100 + 100);
    d[1] = ub1(y % 100 + 100);
    d[2] = ub1(date.month());
    d[3] = ub1(date.day());
    d[4] = ub1(time.hour() + 1);
    d[5] = ub1(time.minute() + 1);
    d[6] = ub1(time.second() + 1);
}

} // namespace oda::oci
