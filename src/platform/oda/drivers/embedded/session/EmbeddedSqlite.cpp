// The SQLite side of the engine: binding and reading values, statements, quoting of names and
// literals, and the texts in which dates, timestamps and zones are stored.
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"
#include "platform/oda/OraTimeStamp.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace oda::embedded {

// ---- SQLite helpers

// The stored form of dec::Result, as a bind.
static void BindDecimal(sqlite3_stmt *stmt, int index, dec::Decimal d)
{
    // The value ends up in one of three stored forms, tried in this order: a 64-bit integer, a
    // double, or an encoded blob. Fit and Normalize run first because the digit count and exponent
    // taken from d below decide the form.
    dec::Fit(d);
    dec::Normalize(d);
    // lead counts the digits before the decimal point: coefficient 12345 with exponent -2 (123.45)
    // gives n = 5 and lead = 3. A value whose lead is under kMinLead is stored as plain 0.
    const int n = dec::Digits(d.coef), lead = n + d.exp;
    if (d.coef == 0 || lead < dec::kMinLead) {
        sqlite3_bind_int64(stmt, index, 0);
        return;
    }
    // The bound of 19 keeps the product well inside i128, but 19 digits can still exceed int64, so
    // the range is tested as well. 9300000000000000000 has lead 19, fails that test and falls
    // through to the double below.
    if (d.exp >= 0 && lead <= 19) {
        const dec::i128 w = d.coef * dec::Pow10(d.exp);
        if (w >= INT64_MIN && w <= INT64_MAX) {
            sqlite3_bind_int64(stmt, index, sqlite3_int64(w));
            return;
        }
    }
    // A double gives back any decimal of up to 15 significant digits, so only longer coefficients
    // within range need the blob.
    if (n <= 15 || lead > dec::kMaxLead) {
        sqlite3_bind_double(stmt, index, dec::ToDouble(d)); // beyond the range: SQL reports the overflow
    } else {
        unsigned char buf[dec::kMaxEncoded];
        // SQLITE_TRANSIENT makes SQLite take its own copy; buf is gone before the statement runs.
        sqlite3_bind_blob(stmt, index, buf, dec::Encode(d, buf), SQLITE_TRANSIENT);
    }
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    // Tested before the type, so a null variant of whatever type binds as NULL.
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::ULongLong:
        // The upper half of the unsigned range does not fit sqlite3_bind_int64 and would turn
        // negative there. As a double the value is exact only up to 2^53.
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        // Milliseconds are written only when there are some, so a whole second has the same 19
        // characters here as in TimestampText and compares equal as text.
        const QByteArray b = DateText(v.toDateTime(), v.toDateTime().time().msec() != 0).toUtf8();
        sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray b = DateText(WallDateTime(v.toDate(), QTime(0, 0))).toUtf8();
        sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        // Timestamps and decimals are not among the type ids above, so they must be recognised
        // before the text fallback at the end.
        if (IsTimeStamp(v)) {
            // The stored form of a TIMESTAMP, every fractional digit and the zone kept.
            const TOraTimeStamp t = TimeStampOf(v);
            // UTC serves only as a carrier without clock changes: the date and time come out
            // exactly as held. The zone goes last because ZoneOffsetOf looks for it in the final
            // seven characters.
            QString text = TimestampText(QDateTime(t.Date(), t.Time(), Qt::UTC), t.Nanos());
            if (t.HasZone())
                text += ZoneSuffix(t.OffsetSecs());
            const QByteArray b = text.toUtf8();
            sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        if (IsDecimal(v)) {
            BindDecimal(stmt, index, *static_cast<const dec::Decimal *>(v.constData()));
            return;
        }
        const QString s = v.toString();
        if (s.isEmpty()) { // '' is NULL in Oracle, for binds too
            sqlite3_bind_null(stmt, index);
            return;
        }
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Dates and timestamps come back as their stored text; a caller that wants a QDateTime passes it
// to ParseDateText or ParseWallText.
QVariant ColumnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB: {
        // A NUMBER of more digits than SQLite's types hold: its exact text.
        const auto *b = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, i));
        // Blobs written by BindDecimal are told from plain bytes only by whether Decode accepts
        // them; what it refuses is returned as a byte array.
        dec::Decimal x;
        if (dec::Decode(b, sqlite3_column_bytes(stmt, i), x))
            return QVariant(QString::fromStdString(dec::PlainText(x)));
        return QVariant(QByteArray(reinterpret_cast<const char *>(b), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

// Each path has to end in a throw, since step() has no return after calling this. The tests run
// from special to general, and the message is copied first, before another call on the connection
// can replace it.
void ThrowSqlite(sqlite3 *db, int rc, const QString &sql)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (rc == SQLITE_INTERRUPT)
        Throw(1013, QStringLiteral("user requested cancel of current operation"));
    QString locked;
    if (IsLockMarker(msg, locked))
        throw ELockConflict(locked);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        Throw(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    // A message that already carries an Oracle code keeps it: "ORA-00942: ..." yields the five
    // characters 00942, thus code 942.
    if (msg.startsWith(QLatin1String("ORA-")))
        throw EOraError(msg.mid(4, 5).toInt(), msg);
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.startsWith(QLatin1String("Expression tree is too large")))
        ThrowTooDeep();
    // Both arguments go into one arg() call, so a percent sign followed by a digit inside the
    // message is not taken for a placeholder. At most 200 characters of the SQL are shown.
    Throw(600, QStringLiteral("internal error code, arguments: [embedded], [%1]%2")
                   .arg(msg, sql.isEmpty() ? QString() : QStringLiteral(", [") + sql.left(200) + QLatin1Char(']')));
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(db, u.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // Freed before the throw, which would skip it. The text is not needed, as ThrowSqlite
        // reads the message from the connection.
        sqlite3_free(err);
        ThrowSqlite(db, rc, sql);
    }
}

SqlStmt::SqlStmt(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray u = sql.toUtf8();
    // The tail pointer is null, so only the first statement of the text is compiled and the rest
    // is ignored. Exec, by contrast, runs them all.
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(db, rc, sql);
}

SqlStmt::SqlStmt(Session &s, const char *sql, Kept)
    : m_db(s.db())
{
    // The session lends a compiled statement and a pointer to its in-use flag. When it returns
    // none, the statement is prepared here instead.
    m_stmt = s.keptStatement(sql, m_keptInUse);
    if (m_stmt)
        return;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc, QString::fromUtf8(sql));
}

SqlStmt::~SqlStmt()
{
    // Without a flag the statement belongs to this object and is finalized. A lent one goes back
    // to the session reset and without bindings, and its flag is cleared last, once it is ready
    // for the next user.
    if (!m_keptInUse) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    *m_keptInUse = false;
}

// Parameters count from 1, while the columns of value() and text() count from 0. The reference
// returned allows chained binds.
SqlStmt &SqlStmt::bind(int i, const QVariant &v)
{
    BindValue(m_stmt, i, v);
    return *this;
}

// True means a row is ready to read, false that the statement has finished; anything else throws.
bool SqlStmt::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    ThrowSqlite(m_db, rc);
}

void SqlStmt::reset()
{
    // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a parameter left
    // unbound in the next run would keep its old value. The result of the reset is not needed: it
    // repeats an error that step() has already thrown.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QVariant SqlStmt::value(int i) const { return ColumnValue(m_stmt, i); }

QString SqlStmt::text(int i) const
{
    // The text is fetched before the byte count because fetching may convert the value and change
    // its length. NULL gives a null QString. Unlike value(), this does not decode a number stored
    // as a blob.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QString QuoteName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString QuoteLiteral(const QString &text)
{
    // Control characters 1 and 2 mark places the translator fills in later; a literal holding
    // them writes them as char() so that no literal can ever match a mark.
    QString t = text;
    // Quotes are doubled first, or those added by the char() pieces below would be doubled too. An
    // a and a b with character 1 between them become ('a'||char(1)||'b'); the parentheses keep
    // that a single operand.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (t.contains(QChar(1)) || t.contains(QChar(2))) {
        t.replace(QChar(1), QStringLiteral("'||char(1)||'"));
        t.replace(QChar(2), QStringLiteral("'||char(2)||'"));
        return QStringLiteral("('") + t + QStringLiteral("')");
    }
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The dot is inside the quotes: owner HR and name EMP give the single SQLite name "HR.EMP", not a
// table in a schema.
QString PhysicalName(const QString &owner, const QString &name) { return QuoteName(owner + QLatin1Char('.') + name); }

QString DateText(const QDateTime &dt, bool fraction)
{
    return dt.toString(fraction ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TimestampText(const QDateTime &dt, int nanos)
{
    // The fraction comes from nanos alone; milliseconds in dt are ignored. 120000000 gives .120,
    // 1500000 gives .001500 and 1500 gives .000001500.
    QString t = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (nanos <= 0)
        return t;
    // One text per value, so that equal timestamps compare equal as texts: milliseconds as
    // three digits (as before), finer fractions as six or nine.
    const int digits = nanos % 1000000 == 0 ? 3 : (nanos % 1000 == 0 ? 6 : 9);
    int v = nanos;
    for (int k = digits; k < 9; ++k)
        v /= 10;
    return t + QLatin1Char('.') + QString::number(v).rightJustified(digits, QLatin1Char('0'));
}

int FractionNanos(const char *s, int len)
{
    if (len <= 20 || s[19] != '.')
        return 0;
    // Reads up to nine digits and stops at anything else, such as the space before a zone. Missing
    // places are filled with zeros: .25 gives v = 25 after two digits, then 250000000. The largest
    // result, 999999999, fits an int.
    int v = 0, n = 0;
    for (int i = 20; i < len && n < 9 && s[i] >= '0' && s[i] <= '9'; ++i, ++n)
        v = v * 10 + (s[i] - '0');
    for (; n < 9; ++n)
        v *= 10;
    return v;
}

QString NowText() { return DateText(QDateTime::currentDateTime()); }

int ZoneOffsetOf(const char *s, int len)
{
    // 26 is the 19 characters of date and time plus the seven of " +HH:MM". kNoZone keeps a text
    // without a zone distinct from one at offset 0.
    if (len < 26)
        return kNoZone;
    const char *z = s + len - 7;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (z[0] != ' ' || (z[1] != '+' && z[1] != '-') || !digit(z[2]) || !digit(z[3]) || z[4] != ':' || !digit(z[5]) || !digit(z[6]))
        return kNoZone;
    // " +05:30" gives 5 * 3600 + 30 * 60 = 19800, and the same with a minus gives -19800.
    const int secs = ((z[2] - '0') * 10 + (z[3] - '0')) * 3600 + ((z[5] - '0') * 10 + (z[6] - '0')) * 60;
    return z[1] == '-' ? -secs : secs;
}

QString ZoneSuffix(int offsetSecs)
{
    // The sign is taken off first, or both hours and minutes would carry it. -12600 gives a =
    // 12600, hours 3, minutes 210 % 60 = 30, thus " -03:30". Seconds below a full minute are
    // dropped.
    const int a = offsetSecs < 0 ? -offsetSecs : offsetSecs;
    return QString(offsetSecs < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + QString::number(a / 3600).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char(':') + QString::number(a / 60 % 60).rightJustified(2, QLatin1Char('0'));
}

bool ZoneOffsetFromText(const QString &zoneIn, const QDateTime &wall, int &offsetSecs)
{
    // Three forms are tried in turn: a numeric offset, a name for UTC, and a region. offsetSecs is
    // left untouched when the result is false.
    const QString zone = zoneIn.trimmed();
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = offset.match(zone);
    if (m.hasMatch()) {
        // "+5:30" gives 19800. "-13:00" has the right shape but is out of range, and is refused
        // without being tried as a region.
        const int h = m.captured(2).toInt(), mi = m.captured(3).toInt();
        // Oracle's offsets run from -12:59 to +14:59.
        if (mi > 59 || (m.captured(1) == QLatin1String("-") ? h > 12 : h > 14))
            return false;
        offsetSecs = (h * 3600 + mi * 60) * (m.captured(1) == QLatin1String("-") ? -1 : 1);
        return true;
    }
    const QString u = zone.toUpper();
    if (u == QLatin1String("UTC") || u == QLatin1String("GMT") || u == QLatin1String("Z")) {
        offsetSecs = 0;
        return true;
    }
    const QTimeZone tz(zone.toUtf8());
    if (zone.isEmpty() || !tz.isValid())
        return false;
    // The offset in force at that wall time of the region (its standard or summer time).
    const QDateTime local(wall.date(), wall.time(), tz);
    // The same region can give different answers: Europe/Berlin yields 3600 for a wall time in
    // January and 7200 in July.
    offsetSecs = tz.offsetFromUtc(local);
    return true;
}

namespace {
// The fields of a stored date text (yyyy-MM-dd HH:mm:ss[.fff...][ +HH:MM]).
bool DateTextFields(const char *s, int len, int &y, int &mo, int &d, int &h, int &mi, int &se, int &ms)
{
    // yyyy-MM-dd HH:mm:ss[.fff...]; a year before Christ has a minus sign (-yyyy-MM-dd ...).
    const bool bc = len > 0 && s[0] == '-';
    // Stepping over the minus puts the remaining fields at the same fixed positions as in a year
    // after Christ.
    if (bc) {
        ++s;
        --len;
    }
    if (len < 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    // Returns -1 as soon as a character is not a digit. The test for negative fields must
    // therefore come before the year is negated.
    auto num = [&](int pos, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char c = s[pos + i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
        return false;
    if (bc)
        y = -y;
    ms = 0;
    // Only the first three fraction digits count, without rounding: .5 gives 500 and .123999 gives
    // 123. Whatever follows the third digit is not looked at.
    if (len > 20 && s[19] == '.') {
        int scale = 100;
        for (int i = 20; i < len && i < 23; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            ms += (s[i] - '0') * scale;
            scale /= 10;
        }
    } else if (len != 19 && !(len == 26 && ZoneOffsetOf(s, len) != kNoZone)) {
        // Without a fraction the text must be exactly 19 characters, or 26 ending in a valid zone.
        return false;
    }
    return true;
}
} // namespace

bool ParseWallText(const char *s, int len, QDateTime &out)
{
    int y, mo, d, h, mi, se, ms;
    if (!DateTextFields(s, len, y, mo, d, h, mi, se, ms))
        return false;
    // DateTextFields checks only for digits, so 2023-02-30 gets this far and is refused here. A
    // zone in the text has no effect on the result.
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (!date.isValid() || !time.isValid())
        return false;
    out = WallDateTime(date, time);
    return true;
}

bool ParseDateText(const char *s, int len, QDateTime &out)
{
    int y, mo, d, h, mi, se, ms;
    if (!DateTextFields(s, len, y, mo, d, h, mi, se, ms))
        return false;
    // A local date made from its wall time searches the zone (mktime); made from its UTC
    // milliseconds it only converts (localtime), which is cheaper. The day and its offset come
    // from a cache; a day whose offset changes, or an answer that is not the wall time asked
    // for, goes the searching way.
    struct DayOffset
    {
        int y = -1, mo = 0, d = 0;
        qint64 jd = 0;
        int offset = 0;
        bool uniform = false;
    };
    // One remembered day per thread needs no lock and pays off when neighbouring rows share a
    // date.
    thread_local DayOffset cache;
    if (cache.y != y || cache.mo != mo || cache.d != d) {
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        // Equal offsets at both ends of the day mark it as uniform. On a day of a clock change
        // they differ, and the shortcut below is not taken.
        const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int last = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
        cache = DayOffset{y, mo, d, date.toJulianDay(), first, first == last};
    }
    const QDate date = QDate::fromJulianDay(cache.jd);
    if (cache.uniform && h < 24 && mi < 60 && se < 60) {
        // The Julian day number of 1970-01-01.
        constexpr qint64 kUnixEpochDay = 2440588;
        const int msOfDay = ((h * 60 + mi) * 60 + se) * 1000 + ms;
        // Wall time minus offset is UTC: 1970-01-02 01:00 at offset 3600 gives 86400000 + 3600000
        // - 3600000 = 86400000. The 64-bit day number keeps the product from overflowing.
        const qint64 utc = (cache.jd - kUnixEpochDay) * 86400000 + msOfDay - qint64(cache.offset) * 1000;
        out = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        // Catches a day whose offset changed and changed back between the two samples: the wall
        // time then differs and the slower way decides.
        if (out.time().msecsSinceStartOfDay() == msOfDay && out.date() == date)
            return true;
    }
    out = QDateTime(date, QTime(h, mi, se, ms));
    // cache.offset belongs to this very day, as the cache was refilled above if needed. With 3600,
    // 02:20 becomes 01:20 UTC, which the summer offset of 7200 shows as 03:20.
    if (!out.isValid() && QTime::isValid(h, mi, se, ms)) {
        // A wall time the local zone skips has no local QDateTime: the program gets the instant
        // at the day's first offset (02:20 of the spring change shows as 03:20 summer time).
        out = QDateTime(date, QTime(h, mi, se, ms), Qt::UTC).addSecs(-cache.offset).toLocalTime();
    }
    return true;
}

} // namespace oda::embedded
