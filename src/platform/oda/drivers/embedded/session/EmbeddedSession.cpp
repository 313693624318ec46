// The session: SQLite connection, logon, Oracle's implicit transactions, catalog look-ups,
// sequences, the per-session dictionary rows, and the mapping of SQLite errors.
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"
#include "platform/oda/OraTimeStamp.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/session/EmbeddedLocks.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <system_error>

namespace oda::embedded {

void Throw(int code, const QString &text, int offset)
{
    throw EOraError(code, EOraError::Format(code, text), offset);
}

// ---- SQLite helpers

// The stored form of dec::Result, as a bind.
static void BindDecimal(sqlite3_stmt *stmt, int index, dec::Decimal d)
{
    dec::Fit(d);
    dec::Normalize(d);
    const int n = dec::Digits(d.coef), lead = n + d.exp;
    if (d.coef == 0 || lead < dec::kMinLead) {
        sqlite3_bind_int64(stmt, index, 0);
        return;
    }
    if (d.exp >= 0 && lead <= 19) {
        const dec::i128 w = d.coef * dec::Pow10(d.exp);
        if (w >= INT64_MIN && w <= INT64_MAX) {
            sqlite3_bind_int64(stmt, index, sqlite3_int64(w));
            return;
        }
    }
    if (n <= 15 || lead > dec::kMaxLead) {
        sqlite3_bind_double(stmt, index, dec::ToDouble(d)); // beyond the range: SQL reports the overflow
    } else {
        unsigned char buf[dec::kMaxEncoded];
        sqlite3_bind_blob(stmt, index, buf, dec::Encode(d, buf), SQLITE_TRANSIENT);
    }
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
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
        if (IsTimeStamp(v)) {
            // The stored form of a TIMESTAMP, every fractional digit and the zone kept.
            const TOraTimeStamp t = TimeStampOf(v);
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
        dec::Decimal x;
        if (dec::Decode(b, sqlite3_column_bytes(stmt, i), x))
            return QVariant(QString::fromStdString(dec::PlainText(x)));
        return QVariant(QByteArray(reinterpret_cast<const char *>(b), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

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
    if (msg.startsWith(QLatin1String("ORA-")))
        throw EOraError(msg.mid(4, 5).toInt(), msg);
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.startsWith(QLatin1String("Expression tree is too large")))
        ThrowTooDeep();
    Throw(600, QStringLiteral("internal error code, arguments: [embedded], [%1]%2")
                   .arg(msg, sql.isEmpty() ? QString() : QStringLiteral(", [") + sql.left(200) + QLatin1Char(']')));
}

void Exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(db, u.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        ThrowSqlite(db, rc, sql);
    }
}

SqlStmt::SqlStmt(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(db, rc, sql);
}

SqlStmt::SqlStmt(Session &s, const char *sql, Kept)
    : m_db(s.db())
{
    m_stmt = s.keptStatement(sql, m_keptInUse);
    if (m_stmt)
        return;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc, QString::fromUtf8(sql));
}

SqlStmt::~SqlStmt()
{
    if (!m_keptInUse) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    *m_keptInUse = false;
}

SqlStmt &SqlStmt::bind(int i, const QVariant &v)
{
    BindValue(m_stmt, i, v);
    return *this;
}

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
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QVariant SqlStmt::value(int i) const { return ColumnValue(m_stmt, i); }

QString SqlStmt::text(int i) const
{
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
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (t.contains(QChar(1)) || t.contains(QChar(2))) {
        t.replace(QChar(1), QStringLiteral("'||char(1)||'"));
        t.replace(QChar(2), QStringLiteral("'||char(2)||'"));
        return QStringLiteral("('") + t + QStringLiteral("')");
    }
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString PhysicalName(const QString &owner, const QString &name) { return QuoteName(owner + QLatin1Char('.') + name); }

QString DateText(const QDateTime &dt, bool fraction)
{
    return dt.toString(fraction ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TimestampText(const QDateTime &dt, int nanos)
{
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
    if (len < 26)
        return kNoZone;
    const char *z = s + len - 7;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (z[0] != ' ' || (z[1] != '+' && z[1] != '-') || !digit(z[2]) || !digit(z[3]) || z[4] != ':' || !digit(z[5]) || !digit(z[6]))
        return kNoZone;
    const int secs = ((z[2] - '0') * 10 + (z[3] - '0')) * 3600 + ((z[5] - '0') * 10 + (z[6] - '0')) * 60;
    return z[1] == '-' ? -secs : secs;
}

QString ZoneSuffix(int offsetSecs)
{
    const int a = offsetSecs < 0 ? -offsetSecs : offsetSecs;
    return QString(offsetSecs < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + QString::number(a / 3600).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char(':') + QString::number(a / 60 % 60).rightJustified(2, QLatin1Char('0'));
}

bool ZoneOffsetFromText(const QString &zoneIn, const QDateTime &wall, int &offsetSecs)
{
    const QString zone = zoneIn.trimmed();
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = offset.match(zone);
    if (m.hasMatch()) {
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
    offsetSecs = tz.offsetFromUtc(local);
    return true;
}

namespace {
// The fields of a stored date text (yyyy-MM-dd HH:mm:ss[.fff...][ +HH:MM]).
bool DateTextFields(const char *s, int len, int &y, int &mo, int &d, int &h, int &mi, int &se, int &ms)
{
    // yyyy-MM-dd HH:mm:ss[.fff...]; a year before Christ has a minus sign (-yyyy-MM-dd ...).
    const bool bc = len > 0 && s[0] == '-';
    if (bc) {
        ++s;
        --len;
    }
    if (len < 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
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
    if (len > 20 && s[19] == '.') {
        int scale = 100;
        for (int i = 20; i < len && i < 23; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            ms += (s[i] - '0') * scale;
            scale /= 10;
        }
    } else if (len != 19 && !(len == 26 && ZoneOffsetOf(s, len) != kNoZone)) {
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
    thread_local DayOffset cache;
    if (cache.y != y || cache.mo != mo || cache.d != d) {
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int last = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
        cache = DayOffset{y, mo, d, date.toJulianDay(), first, first == last};
    }
    const QDate date = QDate::fromJulianDay(cache.jd);
    if (cache.uniform && h < 24 && mi < 60 && se < 60) {
        constexpr qint64 kUnixEpochDay = 2440588;
        const int msOfDay = ((h * 60 + mi) * 60 + se) * 1000 + ms;
        const qint64 utc = (cache.jd - kUnixEpochDay) * 86400000 + msOfDay - qint64(cache.offset) * 1000;
        out = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        if (out.time().msecsSinceStartOfDay() == msOfDay && out.date() == date)
            return true;
    }
    out = QDateTime(date, QTime(h, mi, se, ms));
    if (!out.isValid() && QTime::isValid(h, mi, se, ms)) {
        // A wall time the local zone skips has no local QDateTime: the program gets the instant
        // at the day's first offset (02:20 of the spring change shows as 03:20 summer time).
        out = QDateTime(date, QTime(h, mi, se, ms), Qt::UTC).addSecs(-cache.offset).toLocalTime();
    }
    return true;
}

// ---- Session

namespace {
std::atomic<int> g_nextSessionId{1000};
}

Session::Session(const QString &dbName, const QString &file)
    : m_dbName(dbName)
{
    openFile(file);
}

Session::Session(const QString &dbName, const QString &file, const QString &user, const QString &password)
    : m_dbName(dbName)
{
    openFile(file, &user, &password);
}

Session::~Session()
{
    const std::lock_guard<std::recursive_mutex> gate(m_gate); // no other thread hands its lock over now
    m_writeHeld = false;
    plsql.reset(); // its prepared statements go before the connection
    for (auto &kv : m_kept)
        sqlite3_finalize(kv.second.stmt);
    m_kept.clear();
    if (m_db) {
        sqlite3_finalize(m_rowScnLookup);
        if (m_inTxn && !m_deflated)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_inTxn && m_published) {
            try {
                releaseLockRows();
            } catch (...) {
                // left to the others: the owner is gone
            }
        }
        closeLocks();
        sqlite3_close_v2(m_db);
    }
}

void Session::openFile(const QString &file, const QString *user, const QString *password)
{
    const QByteArray path = QFileInfo(file).absoluteFilePath().toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified (%1)").arg(msg));
    }
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 0);
    // Asking for WAL again while another session writes would fail with SQLITE_BUSY.
    {
        SqlStmt mode(m_db, QStringLiteral("PRAGMA journal_mode"));
        if (!mode.step() || mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            mode.reset();
            Exec(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
        }
    }
    if (user && password)
        m_logon = startLogon(*user, *password);
    Exec(m_db, QStringLiteral("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
                              " PRAGMA recursive_triggers=ON; PRAGMA temp_store=MEMORY"));
    RegisterFunctions(m_db, this);
    RegisterPlsqlFunctions(m_db, this);
    RegisterViewFunctions(m_db, this);
    // Consumes the break, so that it stops only the statement that runs now.
    sqlite3_progress_handler(m_db, 200, [](void *self) { return static_cast<Session *>(self)->m_break.exchange(false) ? 1 : 0; }, this);
    // Databases made before the column-order index, before global temporary tables kept their
    // duration or before rows carried their SCN get them on first use (one look at the schema).
    bool needColumnsId, needTempTables, needRowScn;
    {
        SqlStmt has(m_db, QStringLiteral("SELECT (SELECT 1 FROM sqlite_master WHERE name = 'ora_columns'),"
                                         " (SELECT 1 FROM sqlite_master WHERE name = 'ora_columns_id'),"
                                         " (SELECT 1 FROM sqlite_master WHERE name = 'ora_tables'),"
                                         " (SELECT 1 FROM sqlite_master WHERE name = 'ora_temp_tables'),"
                                         " (SELECT 1 FROM sqlite_master WHERE name = 'ora_rowscn')"));
        has.step();
        needColumnsId = !has.isNull(0) && has.isNull(1);
        needTempTables = !has.isNull(2) && has.isNull(3);
        needRowScn = has.isNull(4);
    }
    if (needColumnsId)
        Exec(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS ora_columns_id ON ora_columns(owner, table_name, column_id)"));
    if (needTempTables)
        Exec(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_temp_tables(owner VARCHAR2(128), table_name VARCHAR2(128),"
                                  " duration VARCHAR2(15), PRIMARY KEY(owner, table_name))"));
    if (needRowScn)
        Exec(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_rowscn(tab TEXT, lo INTEGER, hi INTEGER, scn INTEGER,"
                                  " PRIMARY KEY(tab, lo)) WITHOUT ROWID"));
    sqlite3_update_hook(m_db, &Session::updateHook, this);
    m_sessionId = g_nextSessionId++;
    openLocks(QString::fromUtf8(path));
    nls = {
        {QStringLiteral("NLS_LANGUAGE"), QStringLiteral("AMERICAN")},
        {QStringLiteral("NLS_TERRITORY"), QStringLiteral("AMERICA")},
        {QStringLiteral("NLS_CURRENCY"), QStringLiteral("$")},
        {QStringLiteral("NLS_ISO_CURRENCY"), QStringLiteral("AMERICA")},
        {QStringLiteral("NLS_NUMERIC_CHARACTERS"), QStringLiteral(".,")},
        {QStringLiteral("NLS_CALENDAR"), QStringLiteral("GREGORIAN")},
        {QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD-MON-RR")},
        {QStringLiteral("NLS_DATE_LANGUAGE"), QStringLiteral("AMERICAN")},
        {QStringLiteral("NLS_SORT"), QStringLiteral("BINARY")},
        {QStringLiteral("NLS_TIME_FORMAT"), QStringLiteral("HH.MI.SSXFF AM")},
        {QStringLiteral("NLS_TIMESTAMP_FORMAT"), QStringLiteral("DD-MON-RR HH.MI.SSXFF AM")},
        {QStringLiteral("NLS_TIME_TZ_FORMAT"), QStringLiteral("HH.MI.SSXFF AM TZR")},
        {QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"), QStringLiteral("DD-MON-RR HH.MI.SSXFF AM TZR")},
        {QStringLiteral("NLS_DUAL_CURRENCY"), QStringLiteral("$")},
        {QStringLiteral("NLS_COMP"), QStringLiteral("BINARY")},
        {QStringLiteral("NLS_LENGTH_SEMANTICS"), QStringLiteral("BYTE")},
        {QStringLiteral("NLS_NCHAR_CONV_EXCP"), QStringLiteral("FALSE")},
    };
    parameters = {
        {QStringLiteral("optimizer_mode"), QStringLiteral("ALL_ROWS")},
        {QStringLiteral("cursor_sharing"), QStringLiteral("EXACT")},
        {QStringLiteral("plscope_settings"), QStringLiteral("IDENTIFIERS:NONE")},
        {QStringLiteral("nls_length_semantics"), QStringLiteral("BYTE")},
        {QStringLiteral("compatible"), QStringLiteral("12.2.0")},
        {QStringLiteral("db_name"), m_dbName},
        {QStringLiteral("o7_dictionary_accessibility"), QStringLiteral("FALSE")},
    };
}

namespace {
// No transaction open and no statement running (one that calls back into the session).
bool ConnectionIdle(sqlite3 *db)
{
    if (!sqlite3_get_autocommit(db))
        return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            return false;
    return true;
}

// The session's own rows are many small writes of the temporary schema; outside a transaction
// each would be a transaction of its own. One around them all costs less, and an error takes
// back what they wrote (the rows are then written whole next time, as after a partial write).
// Inside a transaction, or under a running statement, they are written as before.
class RowBatch
{
public:
    explicit RowBatch(sqlite3 *db)
        : m_db(ConnectionIdle(db) ? db : nullptr)
    {
        if (m_db)
            Exec(m_db, QStringLiteral("BEGIN"));
    }
    ~RowBatch()
    {
        if (m_db)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        sqlite3 *db = std::exchange(m_db, nullptr);
        if (!db)
            return;
        try {
            Exec(db, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); // no transaction stays open
            throw;
        }
    }
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;

private:
    sqlite3 *m_db;
};
} // namespace

void Session::createSessionObjects()
{
    createSessionViews();
    finishSessionObjects();
}

void Session::createSessionViews()
{
    Exec(m_db, QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS ora_session(sid NUMBER, serial NUMBER, audsid NUMBER, taddr RAW(8),"
        " username VARCHAR2(128), schemaname VARCHAR2(128), status VARCHAR2(8), osuser VARCHAR2(128),"
        " machine VARCHAR2(64), program VARCHAR2(48), module VARCHAR2(64), action VARCHAR2(64),"
        " client_info VARCHAR2(64), logon_time DATE, refreshed INTEGER);"));
    // The dictionary views themselves are made when a statement first reads them, and so are
    // the tables of the session's settings (ensureSettingsTables).
    CreateDictionaryTables(m_db);
}

void Session::ensureSettingsTables()
{
    if (m_settingsTables)
        return;
    // Each table is one more schema change for SQLite; most sessions never read them.
    Exec(m_db, QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS ora_nls(parameter VARCHAR2(30), value VARCHAR2(64));"
        "CREATE TEMP TABLE IF NOT EXISTS ora_nls_instance(parameter VARCHAR2(30), value VARCHAR2(64));"
        "CREATE TEMP TABLE IF NOT EXISTS ora_parameter(num NUMBER, name VARCHAR2(80), type NUMBER, value VARCHAR2(4000),"
        " isdefault VARCHAR2(9), description VARCHAR2(255));"
        "CREATE TEMP TABLE IF NOT EXISTS ora_parameter_valid(num NUMBER, name VARCHAR2(64), ordinal NUMBER,"
        " value VARCHAR2(255), isdefault VARCHAR2(64));"
        "CREATE TEMP TABLE IF NOT EXISTS ora_version(banner VARCHAR2(80), version VARCHAR2(17));"));
    m_settingsTables = true;
    m_settingsInTxn = !sqlite3_get_autocommit(m_db);
    try {
        RowBatch batch(m_db);
        for (const auto &rows : m_instanceRows)
            writeInstanceTables(rows);
        m_rows.mark = 0; // the settings' rows are written whole
        refreshSessionRow();
        batch.commit();
    } catch (...) {
        // Made again, whole, at the next use.
        m_settingsTables = false;
        sqlite3_exec(m_db, "DROP TABLE IF EXISTS temp.ora_nls; DROP TABLE IF EXISTS temp.ora_nls_instance;"
                           " DROP TABLE IF EXISTS temp.ora_parameter; DROP TABLE IF EXISTS temp.ora_parameter_valid;"
                           " DROP TABLE IF EXISTS temp.ora_version",
                     nullptr, nullptr, nullptr);
        throw;
    }
}

bool Session::settingsTablesLost()
{
    SqlStmt q(*this, "SELECT 1 FROM temp.sqlite_master WHERE name = 'ora_nls'");
    return !q.step();
}

void Session::ensureDictionaryView(const QString &canonical)
{
    // A transaction that ended without us (SQLite rolls back on some errors) took its views along.
    if ((!m_txnDictViews.isEmpty() || m_settingsInTxn) && sqlite3_get_autocommit(m_db))
        restoreDictionaryViews();
    if (m_dictViews.contains(canonical))
        return;
    if (ReadsSessionSettings(canonical))
        ensureSettingsTables();
    const bool inTxn = !sqlite3_get_autocommit(m_db);
    for (const QString &v : CreateDictionaryView(m_db, canonical)) {
        m_dictViews.insert(v);
        if (inTxn && !m_txnDictViews.contains(v))
            m_txnDictViews << v;
    }
}

void Session::makeLogonViewsWhile(const std::future<bool> &check)
{
    // What a client asks right after its logon: its user, its session, its privileges and roles.
    // Their views are made here only while the password check still runs, so that the logon
    // never waits longer for them; one not made here is made at its first use, as any other.
    static const char *const views[] = {"USER_USERS", "V_$SESSION", "SESSION_PRIVS", "SESSION_ROLES"};
    for (const char *view : views) {
        if (!check.valid() || check.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return;
        try {
            ensureDictionaryView(QString::fromLatin1(view));
        } catch (...) {
            return;
        }
    }
}

void Session::restoreDictionaryViews() noexcept
{
    if (m_settingsInTxn) {
        // Tables of the settings made inside the transaction went with it: they are made again,
        // or else their views are, with them, at their next use.
        try {
            if (settingsTablesLost()) {
                m_settingsTables = false;
                ensureSettingsTables();
            }
        } catch (...) {
            m_settingsTables = false;
            for (auto it = m_dictViews.begin(); it != m_dictViews.end();) {
                if (ReadsSessionSettings(*it)) {
                    m_txnDictViews.removeAll(*it);
                    it = m_dictViews.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (sqlite3_get_autocommit(m_db))
            m_settingsInTxn = false;
    }
    if (m_txnDictViews.isEmpty())
        return;
    // Never throws: it runs while an error unwinds. A view that cannot be made again now is made
    // at its next use.
    const QStringList views = m_txnDictViews;
    for (const QString &v : views) {
        try {
            CreateDictionaryView(m_db, v);
        } catch (...) {
            m_dictViews.remove(v);
            m_txnDictViews.removeAll(v);
        }
    }
    // Out of the transaction now, they stay.
    if (sqlite3_get_autocommit(m_db))
        m_txnDictViews.clear();
}

void Session::finishSessionObjects()
{
    try {
        EnsureStandardArguments(m_db);
    } catch (const EOraError &) {
        // a database another program holds locked gets them at a later logon
    }
    writeInstanceRows();
}

void Session::writeInstanceRows()
{
    // A session starts with the instance's length semantics (ALTER SYSTEM keeps it in the database).
    const QString sem = prop(QStringLiteral("nls_length_semantics"));
    if (!sem.isEmpty()) {
        nls[QStringLiteral("NLS_LENGTH_SEMANTICS")] = sem;
        parameters[QStringLiteral("nls_length_semantics")] = sem;
    }
    // The instance's rows show the settings of the logon; the tables are made when first read.
    const QStringList inst = {QStringLiteral("NLS_LANGUAGE"), QStringLiteral("NLS_TERRITORY"),
                              QStringLiteral("NLS_LENGTH_SEMANTICS"), QStringLiteral("NLS_NCHAR_CONV_EXCP"),
                              QStringLiteral("NLS_COMP"), QStringLiteral("NLS_SORT")};
    std::vector<std::pair<QString, QString>> rows;
    for (const QString &p : inst)
        rows.emplace_back(p, nls.value(p));
    m_instanceRows.push_back(rows);
    if (m_settingsTables)
        writeInstanceTables(rows);
    refreshSessionRow();
}

void Session::writeInstanceTables(const std::vector<std::pair<QString, QString>> &rows)
{
    SqlStmt ins(m_db, QStringLiteral("INSERT INTO temp.ora_nls_instance VALUES (?, ?)"));
    for (const auto &[p, value] : rows) {
        ins.bind(1, p).bind(2, value);
        ins.step();
        ins.reset();
    }
    SqlStmt v(m_db, QStringLiteral("INSERT INTO temp.ora_parameter_valid VALUES (?, 'optimizer_mode', ?, ?, ?)"));
    const QStringList modes = {QStringLiteral("FIRST_ROWS_1"), QStringLiteral("FIRST_ROWS_10"),
                               QStringLiteral("FIRST_ROWS_100"), QStringLiteral("FIRST_ROWS_1000"),
                               QStringLiteral("FIRST_ROWS"), QStringLiteral("ALL_ROWS")};
    for (int i = 0; i < modes.size(); ++i) {
        v.bind(1, 1).bind(2, i + 1).bind(3, modes[i]).bind(4, modes[i] == QLatin1String("ALL_ROWS") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        v.step();
        v.reset();
    }
}

void Session::refreshSessionRow()
{
    const QString ver = serverVersion();
    parameters.insert(QStringLiteral("compatible"), ver.section(QLatin1Char('.'), 0, 2));
    QMap<QString, QString> all = parameters;
    for (auto it = nls.cbegin(); it != nls.cend(); ++it) {
        // The same few names at every refresh.
        auto lower = m_lowerNames.constFind(it.key());
        if (lower == m_lowerNames.constEnd())
            lower = m_lowerNames.insert(it.key(), it.key().toLower());
        all.insert(*lower, it.value());
    }
    // Whatever fails on the way leaves the rows unknown, to be written whole next time.
    const qint64 known = std::exchange(m_rows.mark, 0);
    const qint64 mark = ++m_rowsMarks;
    // The session row changes at every refresh (its time); it carries the new mark where the
    // rows hold what was last written.
    bool same = false;
    if (known) {
        SqlStmt s(*this, "UPDATE temp.ora_session SET taddr = ?, username = ?, schemaname = ?, module = ?, action = ?,"
                         " client_info = ?, logon_time = ?, refreshed = ? WHERE refreshed = ?");
        s.bind(1, transactionAddress()).bind(2, m_user).bind(3, m_schema).bind(4, module).bind(5, action).bind(6, clientInfo);
        s.bind(7, logonTime()).bind(8, mark).bind(9, known);
        s.step();
        same = sqlite3_changes(m_db) == 1;
    }
    if (!same || !std::equal(m_rows.nls.keyBegin(), m_rows.nls.keyEnd(), nls.keyBegin(), nls.keyEnd())
        || !std::equal(m_rows.parameters.keyBegin(), m_rows.parameters.keyEnd(), all.keyBegin(), all.keyEnd())) {
        RowBatch batch(m_db);
        writeSessionRows(ver, all, mark);
        batch.commit();
    } else if (m_settingsTables) {
        // Only the values that changed (the names are the same); the parameters keep their
        // numbers and their order.
        const auto changed = [](SqlStmt &update, const QMap<QString, QString> &now, const QMap<QString, QString> &was) {
            for (auto it = now.cbegin(), old = was.cbegin(); it != now.cend(); ++it, ++old) {
                if (it.value() == old.value())
                    continue;
                update.bind(1, it.value()).bind(2, it.key());
                update.step();
                update.reset();
            }
        };
        SqlStmt n(*this, "UPDATE temp.ora_nls SET value = ? WHERE parameter = ?");
        changed(n, nls, m_rows.nls);
        SqlStmt p(*this, "UPDATE temp.ora_parameter SET value = ? WHERE name = ?");
        changed(p, all, m_rows.parameters);
        if (ver != m_rows.version) {
            SqlStmt v(*this, "UPDATE temp.ora_version SET banner = ?, version = ?");
            v.bind(1, VersionBanner(ver)).bind(2, ver);
            v.step();
        }
    }
    m_rows.nls = nls;
    m_rows.parameters = all;
    m_rows.version = ver;
    m_rows.mark = mark;
    m_rows.inTransaction = m_rows.inTransaction || m_inTxn;
}

void Session::restoreSessionRows()
{
    // Settings are no part of the transaction; the rows it took back show them again.
    if (!std::exchange(m_rows.inTransaction, m_inTxn))
        return;
    try {
        refreshSessionRow();
    } catch (const EOraError &) {
        m_rows.mark = 0; // written whole at the next refresh
    }
}

QString Session::logonTime()
{
    if (m_logonTime.isEmpty())
        m_logonTime = NowText();
    return m_logonTime;
}

QVariant Session::transactionAddress() const
{
    return QVariant(QByteArray::fromHex(QByteArray::number(m_sessionId, 16).rightJustified(16, '0')));
}

void Session::writeSessionRows(const QString &ver, const QMap<QString, QString> &all, qint64 mark)
{
    if (m_settingsTables) {
        Exec(m_db, QStringLiteral("DELETE FROM temp.ora_nls; DELETE FROM temp.ora_parameter; DELETE FROM temp.ora_session;"
                                  " DELETE FROM temp.ora_version"));
        SqlStmt n(*this, "INSERT INTO temp.ora_nls VALUES (?, ?)");
        for (auto it = nls.cbegin(); it != nls.cend(); ++it) {
            n.bind(1, it.key()).bind(2, it.value());
            n.step();
            n.reset();
        }
        SqlStmt p(*this, "INSERT INTO temp.ora_parameter VALUES (?, ?, 2, ?, ?, NULL)");
        int num = 1;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            p.bind(1, num++).bind(2, it.key()).bind(3, it.value()).bind(4, QStringLiteral("FALSE"));
            p.step();
            p.reset();
        }
    } else {
        Exec(m_db, QStringLiteral("DELETE FROM temp.ora_session"));
    }
    SqlStmt s(*this, "INSERT INTO temp.ora_session VALUES (?, ?, ?, ?, ?, ?, 'ACTIVE', ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, m_sessionId).bind(2, 1).bind(3, m_sessionId);
    s.bind(4, transactionAddress()).bind(5, m_user).bind(6, m_schema).bind(7, qEnvironmentVariable("USER")).bind(8, QSysInfo::machineHostName());
    s.bind(9, QStringLiteral("vornfree")).bind(10, module).bind(11, action).bind(12, clientInfo).bind(13, logonTime());
    s.bind(14, mark);
    s.step();
    if (!m_settingsTables)
        return;
    SqlStmt v(*this, "INSERT INTO temp.ora_version VALUES (?, ?)");
    v.bind(1, VersionBanner(ver)).bind(2, ver);
    v.step();
}

sqlite3_stmt *Session::keptStatement(const char *sql, bool *&inUse)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            ThrowSqlite(m_db, rc, QString::fromUtf8(sql));
        }
        it = m_kept.emplace(sql, KeptStatement{st, false}).first;
    }
    if (it->second.inUse)
        return nullptr;
    it->second.inUse = true;
    inUse = &it->second.inUse;
    return it->second.stmt;
}

QString Session::prop(const QString &name)
{
    SqlStmt q(*this, "SELECT value FROM ora_props WHERE name = ?");
    q.bind(1, name);
    return q.step() ? q.text(0) : QString();
}

void Session::setProp(const QString &name, const QString &value)
{
    SqlStmt q(m_db, QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES (?, ?)"));
    q.bind(1, name).bind(2, value);
    q.step();
}

QString Session::serverVersion() { return prop(QStringLiteral("version")); }

QString VersionBanner(const QString &version)
{
    // Each release names itself in its own way; programs read the release number at the end.
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt();
    const int minor = version.section(QLatin1Char('.'), 1, 1).toInt();
    if (major < 8)
        return QStringLiteral("Oracle%1 Server Release %2 - Production").arg(QString::number(major), version);
    if (major < 10)
        return QStringLiteral("Oracle%1 Embedded Edition Release %2 - Production")
            .arg(major == 8 && minor == 0 ? QStringLiteral("8") : QString::number(major) + QLatin1Char('i'), version);
    const QString letter = major < 12 ? QStringLiteral("g") : QStringLiteral("c");
    return QStringLiteral("Oracle Database %1%2 Embedded Edition Release %3 - Production").arg(QString::number(major), letter, version);
}

void Session::setServerVersion(const QString &v)
{
    static const QRegularExpression re(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    if (!re.match(v).hasMatch())
        Throw(2248, QStringLiteral("invalid option for ALTER SESSION"));
    setProp(QStringLiteral("version"), v);
}

void Session::logonAsAdmin()
{
    m_admin = true;
    m_user = m_schema = QStringLiteral("SYS");
    createSessionObjects();
}

namespace {
QString LogonName(const QString &userIn)
{
    const QString user = userIn.trimmed();
    if (user.size() >= 2 && user.startsWith(QLatin1Char('"')) && user.endsWith(QLatin1Char('"')))
        return user.mid(1, user.size() - 2);
    return user.toUpper();
}
} // namespace

std::unique_ptr<Session::PendingLogon> Session::startLogon(const QString &userIn, const QString &password)
{
    auto p = std::make_unique<PendingLogon>();
    p->user = LogonName(userIn);
    p->password = password;
    SqlStmt q(m_db, QStringLiteral("SELECT salt, hash, account_status, expiry_date, external FROM ora_users WHERE username = ?"));
    q.bind(1, p->user);
    if (!q.step() || q.isNull(1) || q.integer(4) != 0)
        return p;
    p->found = true;
    p->salt = q.value(0).toByteArray();
    p->hash = q.value(1).toByteArray();
    p->status = q.text(2);
    p->expiry = q.text(3);
    // The hash check keeps its full cost, on a thread of its own.
    try {
        p->verified = std::async(std::launch::async, [password, salt = p->salt, hash = p->hash] { return VerifyPassword(password, salt, hash); });
    } catch (const std::system_error &) {
        // No thread to be had: logon() checks it.
    }
    return p;
}

LogonInfo Session::logon(const QString &userIn, const QString &password, const QString *newPassword)
{
    const QString user = LogonName(userIn);
    std::unique_ptr<PendingLogon> p = std::move(m_logon);
    if (!p || p->user != user || p->password != password) {
        if (p && p->verified.valid())
            p->verified.wait();
        p = startLogon(userIn, password);
    }
    if (!p->found)
        Throw(1017, QStringLiteral("invalid username/password; logon denied"));
    bool maySession = false;
    {
        // While the hash is checked, the connection makes its temporary tables and dictionary
        // views (a file of an older release gets two catalog tables there, as opening it gets
        // others), writes its own rows there and reads whether the user may log on; all else
        // waits for a correct password. The connection of a wrong one goes with what it made.
        try {
            createSessionViews();
            m_user = m_schema = user;
            m_admin = false;
            writeInstanceRows();
            maySession = hasSysPriv(QStringLiteral("CREATE SESSION"));
        } catch (...) {
            if (p->verified.valid())
                p->verified.wait();
            throw;
        }
        makeLogonViewsWhile(p->verified);
        if (!(p->verified.valid() ? p->verified.get() : VerifyPassword(password, p->salt, p->hash)))
            Throw(1017, QStringLiteral("invalid username/password; logon denied"));
    }
    QString status = p->status;
    const QString expiry = p->expiry;
    if (status.contains(QLatin1String("LOCKED")))
        Throw(28000, QStringLiteral("the account is locked"));
    LogonInfo info;
    if (status == QLatin1String("EXPIRED(GRACE)") && !expiry.isEmpty() && expiry < NowText()) {
        // The grace time is over.
        status = QStringLiteral("EXPIRED");
        SqlStmt u(m_db, QStringLiteral("UPDATE ora_users SET account_status = 'EXPIRED' WHERE username = ?"));
        u.bind(1, user);
        u.step();
    }
    if (status == QLatin1String("EXPIRED")) {
        if (!newPassword)
            Throw(28001, QStringLiteral("the password has expired"));
        const QByteArray s2 = NewSalt();
        SqlStmt u(m_db, QStringLiteral("UPDATE ora_users SET salt = ?, hash = ?, account_status = 'OPEN', expiry_date = NULL WHERE username = ?"));
        u.bind(1, s2).bind(2, HashPassword(*newPassword, s2, PasswordHashCost(m_db))).bind(3, user);
        u.step();
    } else if (newPassword) {
        const QByteArray s2 = NewSalt();
        SqlStmt u(m_db, QStringLiteral("UPDATE ora_users SET salt = ?, hash = ?, account_status = 'OPEN', expiry_date = NULL WHERE username = ?"));
        u.bind(1, s2).bind(2, HashPassword(*newPassword, s2, PasswordHashCost(m_db))).bind(3, user);
        u.step();
    } else if (status == QLatin1String("EXPIRED(GRACE)")) {
        QDateTime exp;
        const QByteArray e = expiry.toUtf8();
        int days = 0;
        if (ParseDateText(e.constData(), int(e.size()), exp))
            days = int(std::max<qint64>(0, QDateTime::currentDateTime().daysTo(exp)));
        info.warningCode = 28002;
        info.warningMessage = EOraError::Format(28002, QStringLiteral("the password will expire within %1 days").arg(days));
    }
    try {
        EnsureStandardArguments(m_db);
    } catch (const EOraError &) {
        // a database another program holds locked gets them at a later logon
    }
    if (!maySession)
        Throw(1045, QStringLiteral("user %1 lacks CREATE SESSION privilege; logon denied").arg(user));
    return info;
}

void Session::setSchema(const QString &s)
{
    if (!userExists(s))
        Throw(1435, QStringLiteral("user does not exist"));
    m_schema = s;
    refreshSessionRow();
}

bool Session::userExists(const QString &user)
{
    SqlStmt q(*this, "SELECT 1 FROM ora_users WHERE username = ?");
    q.bind(1, user);
    return q.step();
}

bool Session::hasSysPriv(const QString &priv)
{
    if (m_admin)
        return true;
    SqlStmt q(*this, "WITH RECURSIVE r(role) AS (SELECT ? UNION SELECT 'PUBLIC' UNION SELECT p.granted_role"
                                   " FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                                   " SELECT 1 FROM ora_sys_privs s JOIN r ON s.grantee = r.role WHERE s.privilege = ?");
    q.bind(1, m_user).bind(2, priv);
    return q.step();
}

bool Session::canAccess(const QString &owner, const QString &name, const QString &priv)
{
    if (m_admin || owner == m_user)
        return true;
    {
        // A grant to the user or to PUBLIC needs no walk through the roles (both head it).
        SqlStmt direct(*this, "SELECT 1 FROM ora_tab_privs t WHERE t.grantee IN (?, 'PUBLIC')"
                                    " AND t.owner = ? AND t.table_name = ? AND (t.privilege = ? OR t.privilege = 'ALL')");
        direct.bind(1, m_user).bind(2, owner).bind(3, name).bind(4, priv);
        if (direct.step())
            return true;
    }
    SqlStmt q(*this, "WITH RECURSIVE r(role) AS (SELECT ? UNION SELECT 'PUBLIC' UNION SELECT p.granted_role"
                                   " FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                                   " SELECT 1 FROM ora_tab_privs t JOIN r ON t.grantee = r.role"
                                   " WHERE t.owner = ? AND t.table_name = ? AND (t.privilege = ? OR t.privilege = 'ALL')");
    q.bind(1, m_user).bind(2, owner).bind(3, name).bind(4, priv);
    if (q.step())
        return true;
    if (owner == QLatin1String("SYS"))
        return false;
    return hasSysPriv(priv + QStringLiteral(" ANY TABLE"));
}

bool Session::visible(const QString &owner, const QString &name)
{
    if (m_admin || owner == m_user)
        return true;
    Visibility &v = m_visibility;
    if (v.serial != executionSerial) {
        v = Visibility{};
        v.serial = executionSerial;
        v.all = hasSysPriv(QStringLiteral("SELECT ANY DICTIONARY")) || hasSysPriv(QStringLiteral("SELECT ANY TABLE"));
        v.allButSys = hasSysPriv(QStringLiteral("INSERT ANY TABLE")) || hasSysPriv(QStringLiteral("UPDATE ANY TABLE"))
            || hasSysPriv(QStringLiteral("DELETE ANY TABLE")) || hasSysPriv(QStringLiteral("EXECUTE ANY TABLE"));
        SqlStmt q(*this, "WITH RECURSIVE r(role) AS (SELECT ? UNION SELECT 'PUBLIC' UNION SELECT p.granted_role"
                                       " FROM ora_role_privs p JOIN r ON p.grantee = r.role)"
                                       " SELECT DISTINCT t.owner, t.table_name FROM ora_tab_privs t JOIN r ON t.grantee = r.role"
                                       " WHERE t.privilege IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'EXECUTE', 'ALL')");
        q.bind(1, m_user);
        while (q.step())
            v.granted.insert(q.text(0) + QLatin1Char('.') + q.text(1));
    }
    if (v.all || (v.allButSys && owner != QLatin1String("SYS")))
        return true;
    return v.granted.contains(owner + QLatin1Char('.') + name);
}

bool Session::resolve(const QString &ownerIn, const QString &name, ResolvedObject &out, bool followSynonyms)
{
    out.readable = false;
    const QString owner = ownerIn.isEmpty() ? m_schema : ownerIn;
    QString to, tn; // the synonym's object, looked up once the statements here are free for it
    {
        // The owner's objects of that name, of any type: one statement for both lookups below.
        SqlStmt q(*this, "SELECT object_id, object_type FROM ora_objects WHERE owner = ? AND object_name = ?");
        bool onRow = false; // q is on the first of them
        QString canonical;
        if ((ownerIn.isEmpty() || ownerIn == QLatin1String("SYS") || ownerIn == QLatin1String("PUBLIC"))
            && IsDictionaryView(name, canonical)) {
            // The owner's own object of that name comes first.
            if (ownerIn.isEmpty()) {
                q.bind(1, m_schema).bind(2, name);
                onRow = q.step();
            }
            if (!onRow) {
                q.reset(); // none pending while the view is made
                ensureDictionaryView(canonical);
                out.owner = QStringLiteral("SYS");
                out.name = canonical;
                out.type = QStringLiteral("DICT");
                out.objectId = 0;
                out.physical = QStringLiteral("temp.") + PhysicalName(QStringLiteral("SYS"), canonical);
                return true;
            }
        }
        if (!onRow) {
            q.bind(1, owner).bind(2, name);
            onRow = q.step();
        }
        // The first of the types a statement reads, in the unique index's order (by type).
        QString type;
        for (; onRow; onRow = q.step()) {
            type = q.text(1);
            if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW")
                || type == QLatin1String("SEQUENCE") || type == QLatin1String("SYNONYM"))
                break;
        }
        if (onRow && type != QLatin1String("SYNONYM")) {
            out.owner = owner;
            out.name = name;
            out.type = type;
            out.objectId = q.integer(0);
            out.physical = PhysicalName(owner, name);
            if (type == QLatin1String("TABLE")) {
                const QString copy = temporaryCopy(owner, name);
                if (!copy.isEmpty())
                    out.physical = copy;
            }
            const bool sequence = type == QLatin1String("SEQUENCE");
            out.readable = !sequence && canAccess(owner, name, QStringLiteral("SELECT"));
            if (!sequence && !out.readable && !canAccess(owner, name, QStringLiteral("INSERT"))
                && !canAccess(owner, name, QStringLiteral("UPDATE"))
                && !canAccess(owner, name, QStringLiteral("DELETE")))
                return false;
            return true;
        }
        // The synonym's object into to and tn; false when there is no such synonym.
        const auto readSynonym = [&](SqlStmt &s) {
            if (!s.step())
                return false;
            if (!s.isNull(2))
                Throw(2019, QStringLiteral("connection description for remote database not found"));
            to = s.text(0);
            tn = s.text(1);
            return true;
        };
        if (onRow) {
            if (!followSynonyms)
                return false;
            SqlStmt s(*this, "SELECT table_owner, table_name, db_link FROM ora_synonyms WHERE owner = ? AND synonym_name = ?");
            s.bind(1, owner).bind(2, name);
            if (!readSynonym(s) || (to == owner && tn == name))
                return false;
        } else {
            if (!ownerIn.isEmpty() || !followSynonyms)
                return false;
            // Public synonyms come last.
            SqlStmt s(*this, "SELECT table_owner, table_name, db_link FROM ora_synonyms WHERE owner = 'PUBLIC' AND synonym_name = ?");
            s.bind(1, name);
            if (!readSynonym(s) || to == QLatin1String("PUBLIC"))
                return false;
        }
    }
    // The statements above are free again: the next object's lookup takes the kept ones.
    return followSynonym(to, tn, out);
}

bool Session::followSynonym(const QString &owner, const QString &name, ResolvedObject &out)
{
    // Synonyms may name each other in a ring; Oracle refuses the chain when it is used.
    constexpr int kMaxHops = 32;
    if (m_synonymHops >= kMaxHops)
        Throw(1775, QStringLiteral("looping chain of synonyms"));
    ++m_synonymHops;
    struct Hop
    {
        int &n;
        ~Hop() { --n; }
    } hop{m_synonymHops};
    return resolve(owner, name, out, true);
}

std::vector<ColumnInfo> Session::columns(const QString &owner, const QString &table)
{
    std::vector<ColumnInfo> out;
    SqlStmt q(*this, "SELECT column_name, data_type, data_length, data_precision, data_scale, char_length,"
                                   " char_used, nullable, data_default, virtual_column, identity_column,"
                                   " EXISTS(SELECT 1 FROM ora_default_on_null d WHERE d.owner = ora_columns.owner"
                                   " AND d.table_name = ora_columns.table_name AND d.column_name = ora_columns.column_name)"
                                   " FROM ora_columns WHERE owner = ? AND table_name = ? ORDER BY column_id");
    q.bind(1, owner).bind(2, table);
    while (q.step()) {
        ColumnInfo c;
        c.name = q.text(0);
        c.dataType = q.text(1);
        c.length = int(q.integer(2));
        c.precision = q.isNull(3) ? -1 : int(q.integer(3));
        c.scale = q.isNull(4) ? -1 : int(q.integer(4));
        c.charLength = int(q.integer(5));
        c.charUsed = q.text(6) == QLatin1String("C");
        c.nullable = q.text(7) != QLatin1String("N");
        c.defaultText = q.text(8);
        c.virtualCol = q.text(9) == QLatin1String("YES");
        c.identity = q.text(10) == QLatin1String("YES") || q.text(10) == QLatin1String("ALWAYS");
        c.identityAlways = q.text(10) == QLatin1String("ALWAYS");
        c.defaultOnNull = q.integer(11) != 0;
        out.push_back(c);
    }
    return out;
}

QStringList Session::dictColumns(const QString &view, std::vector<QString> *types)
{
    auto it = m_dictCols.constFind(view);
    if (it == m_dictCols.constEnd()) {
        ensureDictionaryView(view);
        QStringList cols;
        std::vector<QString> ty;
        // The view's own column list: SQLite works it out without compiling a query of it. Its
        // types are a query's but for views of several parts.
        if (!DictionaryViewIsCompound(view)) {
            const QByteArray info = QStringLiteral("PRAGMA temp.table_info(%1)").arg(PhysicalName(QStringLiteral("SYS"), view)).toUtf8();
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, info.constData(), int(info.size()), &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
                    const char *d = reinterpret_cast<const char *>(sqlite3_column_text(st, 2));
                    ty.push_back(d && *d ? QString::fromUtf8(d) : QString());
                }
            }
            sqlite3_finalize(st);
        }
        if (cols.isEmpty()) {
            // A view SQLite cannot work out: the query of it gives the error.
            SqlStmt q(m_db, QStringLiteral("SELECT * FROM temp.") + PhysicalName(QStringLiteral("SYS"), view) + QStringLiteral(" LIMIT 0"));
            ty.clear();
            const int n = sqlite3_column_count(q.handle());
            for (int i = 0; i < n; ++i) {
                cols << QString::fromUtf8(sqlite3_column_name(q.handle(), i));
                const char *d = sqlite3_column_decltype(q.handle(), i);
                ty.push_back(d ? QString::fromUtf8(d) : QString());
            }
        }
        m_dictCols.insert(view, cols);
        m_dictTypes.insert(view, ty);
        it = m_dictCols.constFind(view);
    }
    if (types)
        *types = m_dictTypes.value(view);
    return *it;
}

qint64 Session::newObjectId()
{
    SqlStmt q(m_db, QStringLiteral("UPDATE ora_props SET value = value + 1 WHERE name = 'next_object_id' RETURNING value"));
    q.step();
    return q.integer(0);
}

// ---- transactions

// Locking model. Each session is one SQLite connection on the database file in WAL mode; SQLite
// has one write lock per file, which a session takes for its transaction and hands over when
// another writer needs it (the code is in EmbeddedLocks.cpp).
// - Reads never wait: a query reads the last committed state (WAL snapshot), also while another
//   session or process holds an open transaction. Uncommitted rows of others are never in the
//   file, so no one reads them.
// - A transaction's first DML takes the write lock (BEGIN IMMEDIATE) and, as long as no one else
//   wants to write, keeps it until COMMIT or ROLLBACK: a session alone works as with a plain
//   SQLite transaction.
// - A writer that finds the lock taken asks its holder to give it up (a session of this process
//   directly, one of another process through a lock byte of the side file "<db>-locks", which a
//   watcher thread of the holder's process looks at while it holds a write transaction). The
//   holder does so once idle (between driver calls; a query of the driver being fetched first
//   reads up to 10,000 remaining rows ahead, and no other cursor may be open): it saves
//   the present values of every row it touched (per savepoint level, rolling back to each in
//   turn), rolls its SQLite transaction back and, in the same commit, writes its locks as rows of
//   ora_locks: X on a table it locked (LOCK TABLE, SELECT ... FOR UPDATE of a join or a
//   view); I on a table it inserted into, where no one else may insert meanwhile (a new row
//   gets the rowid after the largest in the file, which could be one of the rows put aside);
//   R on each row it updated, deleted or selected FOR UPDATE in other tables (a FOR UPDATE row
//   meets the R and X rows of others before it is locked); K on each unique key value those
//   rows and the inserted ones have, had or may get back; P on the parent tables and C on the
//   child tables of the tables it wrote (so that the foreign keys between them hold). Its next
//   statement (a query too, so that it sees its own changes) takes the write lock again and
//   writes the saved rows back with the triggers off; COMMIT does that, then commits with its
//   lock rows deleted; ROLLBACK of such a transaction only deletes its lock rows.
// - A session that writes while others hold lock rows has TEMP triggers on those tables that
//   stop the statement (an X table: any write; I: an insert; R rows: their update or delete; K:
//   an insert or key update to one of the values; P: update and delete; C: insert and update).
//   The driver
//   then gives the write lock up itself and waits until the holder's transaction ends, and runs
//   the statement again (so that it sees the committed rows); NOWAIT gives ORA-00054 at once, the
//   busy timeout (10 s) ORA-00054 later, a break ORA-01013. A waiter notes whom it waits for (a W
//   row), so that a writer that would wait for it in a ring gets ORA-00060 instead; the
//   transaction of that statement stays. A statement of a PL/SQL block waits and runs again the
//   same way (its binds as they were); one inside a trigger makes the outer statement do so. A
//   session with a cursor open (a PL/SQL cursor loop, a query being fetched) cannot give the lock
//   up, so a lock it meets is ORA-00054 at once.
// - DDL on a table that another transaction holds locked gives ORA-00054; DDL commits the open
//   transaction before and after it, as Oracle does.
// - A holder that cannot give the write lock up (a query with more rows left, a PL/SQL cursor
//   open, rows of global temporary tables or catalog rows written in the transaction, an
//   administrative script being run, which is one call) keeps it:
//   other writers wait for the busy timeout and get ORA-00054, as when one writer held the file.
// - Lock rows name their owner's process, a slot of the side file that the process holds locked
//   while it lives, and its transaction; rows of a process that died are dropped by the next
//   writer, so a crash loses only its own uncommitted work.
void Session::beginTransaction(bool nowait)
{
    if (m_inTxn) {
        if (m_deflated)
            inflate();
        return;
    }
    beginWrite(nowait);
    // The transaction's own start, so that a rollback can keep the write lock while it puts
    // back the sequence numbers handed out meanwhile.
    try {
        Exec(m_db, QStringLiteral("SAVEPOINT \"txn$\""));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_lockOwner.clear();
        throw;
    }
    m_inTxn = true;
    if (m_lockFile) {
        m_lockFile->transactionStarted(m_lockOwner);
        m_writeHeld = true;
        m_lockFile->writerStarted();
    }
    ++m_txSerial;
    const qint64 scn = prop(QStringLiteral("scn")).toLongLong();
    m_txId = QStringLiteral("%1.%2.%3").arg(QString::number(m_sessionId % 100), QString::number(scn % 100000),
                                            QString::number(QRandomGenerator::global()->bounded(1, 100000)));
}

qint64 Session::pendingScn() { return prop(QStringLiteral("scn")).toLongLong() + (m_inTxn ? 1 : 0); }

namespace {
constexpr qint64 kFirstScn = 1000; // the SCN of a new database; rows never stamped report it
}

void Session::updateHook(void *self, int op, const char *db, const char *table, sqlite3_int64 rowid)
{
    // Deleted rows need no stamp; the catalog and the session's temporary tables have no ORA_ROWSCN.
    // All are noted for handing the write lock over (see the locking model).
    auto *s = static_cast<Session *>(self);
    if (std::strcmp(db, "main") != 0 || std::strncmp(table, "ora_", 4) == 0) {
        if (!s->m_inTxn || s->m_replaying || std::strcmp(table, "ora_sequences") == 0)
            return;
        // The session's own rows of V$SESSION and the like are made again from its settings;
        // rows of global temporary tables and of the catalog cannot be put aside.
        if (std::strcmp(db, "main") != 0 && std::strncmp(table, "ora_", 4) == 0)
            s->m_sessionRows = true;
        else
            s->m_touchedOther = true;
        return;
    }
    if (op == SQLITE_DELETE) {
        if (s->m_replaying)
            return;
        if (s->m_deleted.empty() || s->m_deleted.back().table != table) {
            auto it = std::find_if(s->m_deleted.begin(), s->m_deleted.end(), [&](const PendingRows &p) { return p.table == table; });
            if (it == s->m_deleted.end()) {
                s->m_deleted.push_back(PendingRows{QByteArray(table), {}, true});
            } else {
                std::rotate(it, it + 1, s->m_deleted.end()); // the last one is the one in use
            }
        }
        s->m_deleted.back().rowids.push_back(rowid);
        return;
    }
    if (s->m_replaying)
        return;
    if (s->m_lastPending >= s->m_pending.size() || s->m_pending[s->m_lastPending].table != table) {
        size_t i = 0;
        while (i < s->m_pending.size() && s->m_pending[i].table != table)
            ++i;
        if (i == s->m_pending.size())
            s->m_pending.push_back(PendingRows{QByteArray(table), {}, true});
        s->m_lastPending = i;
    }
    PendingRows &p = s->m_pending[s->m_lastPending];
    if (!p.rowids.empty() && rowid <= p.rowids.back())
        p.sorted = false;
    p.rowids.push_back(rowid);
    if (op == SQLITE_INSERT)
        p.inserted = true;
}

qint64 Session::rowScn(const QByteArray &table, qint64 rowid)
{
    for (PendingRows &p : m_pending) {
        if (p.table != table)
            continue;
        if (!p.sorted) {
            std::sort(p.rowids.begin(), p.rowids.end());
            p.rowids.erase(std::unique(p.rowids.begin(), p.rowids.end()), p.rowids.end());
            p.sorted = true;
        }
        if (std::binary_search(p.rowids.begin(), p.rowids.end(), rowid))
            return pendingScn();
        break;
    }
    if (!m_rowScnLookup) {
        const int rc = sqlite3_prepare_v3(m_db, "SELECT hi, scn FROM ora_rowscn WHERE tab = ? AND lo <= ? ORDER BY lo DESC LIMIT 1",
                                          -1, SQLITE_PREPARE_PERSISTENT, &m_rowScnLookup, nullptr);
        if (rc != SQLITE_OK) {
            m_rowScnLookup = nullptr;
            ThrowSqlite(m_db, rc);
        }
    }
    sqlite3_stmt *q = m_rowScnLookup;
    sqlite3_bind_text(q, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(q, 2, rowid);
    qint64 scn = kFirstScn;
    const int rc = sqlite3_step(q);
    if (rc == SQLITE_ROW && sqlite3_column_int64(q, 0) >= rowid)
        scn = sqlite3_column_int64(q, 1);
    sqlite3_reset(q);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowSqlite(m_db, rc);
    return scn;
}

void Session::stampRange(const QByteArray &table, qint64 lo, qint64 hi, qint64 scn)
{
    // The ranges of a table never overlap: cut what the new range covers out of the old ones.
    const QString tab = QString::fromUtf8(table);
    SqlStmt before(m_db, QStringLiteral("SELECT lo, hi, scn FROM ora_rowscn WHERE tab = ? AND lo < ? ORDER BY lo DESC LIMIT 1"));
    before.bind(1, tab).bind(2, lo);
    std::vector<std::array<qint64, 3>> keep;
    std::vector<qint64> drop;
    if (before.step() && before.integer(1) >= lo) {
        drop.push_back(before.integer(0));
        keep.push_back({before.integer(0), lo - 1, before.integer(2)});
        if (before.integer(1) > hi)
            keep.push_back({hi + 1, before.integer(1), before.integer(2)});
    }
    SqlStmt inside(m_db, QStringLiteral("SELECT lo, hi, scn FROM ora_rowscn WHERE tab = ? AND lo >= ? AND lo <= ?"));
    inside.bind(1, tab).bind(2, lo).bind(3, hi);
    while (inside.step()) {
        drop.push_back(inside.integer(0));
        if (inside.integer(1) > hi)
            keep.push_back({hi + 1, inside.integer(1), inside.integer(2)});
    }
    SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_rowscn WHERE tab = ? AND lo = ?"));
    for (qint64 d : drop) {
        del.bind(1, tab).bind(2, d);
        del.step();
        del.reset();
    }
    SqlStmt ins(m_db, QStringLiteral("INSERT INTO ora_rowscn VALUES (?, ?, ?, ?)"));
    keep.push_back({lo, hi, scn});
    for (const auto &k : keep) {
        ins.bind(1, tab).bind(2, k[0]).bind(3, k[1]).bind(4, k[2]);
        ins.step();
        ins.reset();
    }
}

void Session::stampPendingRows(qint64 scn)
{
    for (PendingRows &p : m_pending) {
        if (!p.sorted) {
            std::sort(p.rowids.begin(), p.rowids.end());
            p.rowids.erase(std::unique(p.rowids.begin(), p.rowids.end()), p.rowids.end());
        }
        size_t i = 0;
        while (i < p.rowids.size()) {
            size_t j = i;
            while (j + 1 < p.rowids.size() && p.rowids[j + 1] == p.rowids[j] + 1)
                ++j;
            stampRange(p.table, p.rowids[i], p.rowids[j], scn);
            i = j + 1;
        }
    }
    m_pending.clear();
    m_lastPending = 0;
}

void Session::commit()
{
    if (!m_inTxn)
        return;
    if (m_deflated)
        inflate();
    // This session is the only writer now, so the commit's SCN is the current one + 1.
    stampPendingRows(prop(QStringLiteral("scn")).toLongLong() + 1);
    for (auto it = m_tempCopies.cbegin(); it != m_tempCopies.cend(); ++it)
        if (it->deleteOnCommit)
            Exec(m_db, QStringLiteral("DELETE FROM temp.") + QuoteName(it.key() + (it->aside ? QStringLiteral("$kept") : QString())));
    // The commit gets the next SCN; the log maps SCNs to times for SCN_TO_TIMESTAMP.
    Exec(m_db, QStringLiteral("UPDATE ora_props SET value = value + 1 WHERE name = 'scn';"
                              " INSERT INTO ora_scn_log SELECT value, strftime('%Y-%m-%d %H:%M:%f','now','localtime') FROM ora_props WHERE name = 'scn';"
                              " DELETE FROM ora_scn_log WHERE scn < (SELECT value FROM ora_props WHERE name = 'scn')"
                              " - coalesce((SELECT value FROM ora_props WHERE name = 'scn_history'), 10000)"));
    if (m_published)
        releaseLockRows();
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc);
    m_txnDictViews.clear();
    m_settingsInTxn = false;
    m_inTxn = false;
    m_rows.inTransaction = false;
    m_savepoints.clear();
    m_seqAdvanced.clear();
    endLocks();
}

// Sequences are not transactional: the numbers handed out stay used whatever happens to the
// transaction. A transaction that gives the write lock up writes them to the file then and
// forgets them, so that what it writes later never moves a sequence back.
QString Session::temporaryDefinition(const QString &physical)
{
    SqlStmt q(m_db, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL ORDER BY type DESC, name"));
    q.bind(1, physical);
    QString def;
    while (q.step())
        def += q.text(0) + QLatin1Char('\n');
    return def;
}

// SQLite drops no table while a statement of the connection is open (a cursor being fetched): an
// old copy is emptied and renamed out of the way instead, and goes with the connection.
void Session::retireTemporaryCopy(const QString &name)
{
    SqlStmt has(m_db, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?"));
    has.bind(1, name);
    const bool present = has.step();
    has.reset();
    if (!present)
        return;
    Exec(m_db, QStringLiteral("DELETE FROM temp.") + QuoteName(name));
    Exec(m_db, QStringLiteral("ALTER TABLE temp.") + QuoteName(name) + QStringLiteral(" RENAME TO ")
                   + QuoteName(name + QStringLiteral("$old") + QString::number(++m_retiredCopies)));
}

void Session::makeTemporaryCopy(const QString &physical, TemporaryCopy &copy)
{
    retireTemporaryCopy(physical);
    // The table first, then its indexes and triggers, each moved to the temp schema.
    SqlStmt q(m_db, QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL"
                                   " ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"));
    q.bind(1, physical);
    // Index and trigger names get the copy's own suffix: a retired copy keeps its old ones.
    static const QRegularExpression table(QStringLiteral("^CREATE\\s+TABLE\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\"(?:[^\"]|\"\")*\"|\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trigger(QStringLiteral("^CREATE\\s+TRIGGER\\s+(\"(?:[^\"]|\"\")*\"|\\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString suffix = QStringLiteral("$c") + QString::number(++m_retiredCopies);
    const auto renamed = [&](const QString &name) {
        const QString bare = name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""))
                                                              : name;
        return QuoteName(bare + suffix);
    };
    QStringList statements;
    while (q.step()) {
        QString sql = q.text(1);
        const QString type = q.text(0);
        if (type == QLatin1String("table"))
            sql.replace(table, QStringLiteral("CREATE TEMP TABLE "));
        else if (type == QLatin1String("index")) {
            const QRegularExpressionMatch m = index.match(sql);
            if (!m.hasMatch())
                continue;
            sql = QStringLiteral("CREATE ") + m.captured(1) + QStringLiteral("INDEX temp.") + renamed(m.captured(2)) + sql.mid(m.capturedEnd());
        } else if (type == QLatin1String("trigger")) {
            const QRegularExpressionMatch m = trigger.match(sql);
            if (!m.hasMatch())
                continue;
            sql = QStringLiteral("CREATE TEMP TRIGGER ") + renamed(m.captured(1)) + sql.mid(m.capturedEnd());
        }
        else
            continue;
        statements << sql;
    }
    q.reset();
    for (const QString &sql : statements)
        Exec(m_db, sql);
    copy.definition = temporaryDefinition(physical);
}

QString Session::temporaryCopy(const QString &owner, const QString &name)
{
    const QString physical = owner + QLatin1Char('.') + name;
    auto it = m_tempCopies.find(physical);
    SqlStmt t(*this, "SELECT t.temporary, d.duration FROM ora_tables t LEFT JOIN ora_temp_tables d"
                                   " ON d.owner = t.owner AND d.table_name = t.table_name WHERE t.owner = ? AND t.table_name = ?");
    t.bind(1, owner).bind(2, name);
    const bool temporary = t.step() && t.text(0) == QLatin1String("Y");
    const bool deleteOnCommit = temporary && t.text(1) != QLatin1String("SYS$SESSION");
    t.reset(); // no statement may be pending while the temp schema changes
    if (!temporary) {
        // A table of that name that is no longer temporary is never shadowed by an old copy.
        if (it != m_tempCopies.end()) {
            retireTemporaryCopy(physical);
            m_tempCopies.erase(it);
        }
        return {};
    }
    if (it != m_tempCopies.end()) {
        if (it->aside)
            return QStringLiteral("temp.") + QuoteName(physical + QStringLiteral("$kept"));
        if (it->definition == temporaryDefinition(physical))
            return QStringLiteral("temp.") + QuoteName(physical);
        // The table was altered since the copy was made: a copy holding rows stays in use.
        SqlStmt rows(m_db, QStringLiteral("SELECT 1 FROM temp.") + QuoteName(physical) + QStringLiteral(" LIMIT 1"));
        if (rows.step())
            Throw(14450, QStringLiteral("attempt to access a transactional temp table already in use"));
    }
    TemporaryCopy copy;
    copy.deleteOnCommit = deleteOnCommit;
    makeTemporaryCopy(physical, copy);
    m_tempCopies.insert(physical, copy);
    return QStringLiteral("temp.") + QuoteName(physical);
}

// DDL names the file's tables without a schema, which a temp-schema copy of the same name would
// shadow: the copies step aside while it runs. An empty copy is simply made again on next use.
void Session::setTemporaryCopiesAside(bool aside)
{
    for (auto it = m_tempCopies.begin(); it != m_tempCopies.end();) {
        const QString q = QuoteName(it.key()), kept = QuoteName(it.key() + QStringLiteral("$kept"));
        if (aside) {
            SqlStmt rows(m_db, QStringLiteral("SELECT 1 FROM temp.") + q + QStringLiteral(" LIMIT 1"));
            const bool hasRows = rows.step();
            rows.reset();
            if (hasRows) {
                Exec(m_db, QStringLiteral("ALTER TABLE temp.") + q + QStringLiteral(" RENAME TO ") + kept);
                it->aside = true;
                ++it;
            } else {
                retireTemporaryCopy(it.key());
                it = m_tempCopies.erase(it);
            }
            continue;
        }
        SqlStmt has(m_db, QStringLiteral("SELECT (SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1),"
                                         " (SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1 || '$kept'),"
                                         " (SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1)"));
        has.bind(1, it.key());
        has.step();
        const bool present = !has.isNull(0), keptAside = !has.isNull(1), inFile = !has.isNull(2);
        has.reset();
        it->aside = false;
        if (keptAside && (present || !inFile)) {
            // Made again by the DDL itself, or the table is gone.
            retireTemporaryCopy(it.key() + QStringLiteral("$kept"));
            if (!inFile) {
                it = m_tempCopies.erase(it);
                continue;
            }
        } else if (keptAside) {
            Exec(m_db, QStringLiteral("ALTER TABLE temp.") + kept + QStringLiteral(" RENAME TO ") + q);
        }
        ++it;
    }
}

// A rollback also takes back temp-schema DDL made in the transaction: copies it took are made
// again, so that cached statements never reach the shared table of the file.
void Session::restoreTemporaryCopies(bool emptyThem)
{
    for (auto it = m_tempCopies.begin(); it != m_tempCopies.end();) {
        SqlStmt has(m_db, QStringLiteral("SELECT (SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1),"
                                         " (SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1)"));
        has.bind(1, it.key());
        has.step();
        const bool present = !has.isNull(0), inFile = !has.isNull(1);
        has.reset();
        if (!inFile) {
            if (present)
                retireTemporaryCopy(it.key());
            it = m_tempCopies.erase(it);
            continue;
        }
        if (!present)
            makeTemporaryCopy(it.key(), it.value());
        else if (emptyThem && it->deleteOnCommit)
            Exec(m_db, QStringLiteral("DELETE FROM temp.") + QuoteName(it.key()));
        ++it;
    }
}

void Session::keepSequenceNumbers()
{
    for (auto it = m_seqAdvanced.cbegin(); it != m_seqAdvanced.cend(); ++it) {
        SqlStmt u(m_db, QStringLiteral("UPDATE ora_sequences SET last_number = ? WHERE owner = ? AND sequence_name = ?"));
        u.bind(1, it.value()).bind(2, it.key().first).bind(3, it.key().second);
        u.step();
    }
}

void Session::rollback()
{
    if (!m_inTxn)
        return;
    if (m_deflated) {
        // Nothing of it is in the file but its lock rows (its sequence numbers are kept there).
        try {
            releaseLockRows();
        } catch (const EOraError &) {
            // an owner whose transaction ended holds nothing: others drop its rows as stale
        }
    } else if ((!m_seqAdvanced.isEmpty() || m_published)
               && sqlite3_exec(m_db, "ROLLBACK TO \"txn$\"", nullptr, nullptr, nullptr) == SQLITE_OK) {
        try {
            keepSequenceNumbers();
            if (m_published)
                releaseLockRows();
        } catch (const EOraError &) {
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    endLocks();
    m_seqAdvanced.clear();
    m_inTxn = false;
    m_savepoints.clear();
    m_pending.clear();
    m_lastPending = 0;
    if (!m_tempCopies.isEmpty())
        restoreTemporaryCopies(true);
    restoreDictionaryViews();
    restoreSessionRows();
}

void Session::savepoint(const QString &name)
{
    beginTransaction();
    Exec(m_db, QStringLiteral("SAVEPOINT ") + QuoteName(name));
    m_savepoints.removeAll(name);
    m_savepoints << name;
}

void Session::rollbackTo(const QString &name)
{
    if (!m_inTxn || !m_savepoints.contains(name))
        Throw(1086, QStringLiteral("savepoint '%1' never established in this session or is invalid").arg(name));
    if (m_deflated)
        inflate();
    Exec(m_db, QStringLiteral("ROLLBACK TO ") + QuoteName(name));
    restoreDictionaryViews();
    restoreSessionRows();
    keepSequenceNumbers();
    if (!m_tempCopies.isEmpty())
        restoreTemporaryCopies(false);
    while (!m_savepoints.isEmpty() && m_savepoints.last() != name)
        m_savepoints.removeLast();
}

void Session::runDdl(const std::function<void()> &f)
{
    ++ddlRuns;
    commit();
    beginTransaction();
    const bool copies = !m_tempCopies.isEmpty();
    // The tables the statement changes: none may be locked by another transaction.
    QSet<QString> changed;
    const bool others = !m_foreignLocks.empty();
    try {
        if (copies)
            setTemporaryCopiesAside(true);
        if (others)
            collectTables(&changed, false);
        f();
        if (others) {
            collectTables(nullptr, false);
            checkDdlLocks(changed);
        }
        Exec(m_db, QStringLiteral("UPDATE ora_props SET value = value + 1 WHERE name = 'ddl_gen'"));
    } catch (...) {
        if (others)
            collectTables(nullptr, false);
        rollback();
        if (copies)
            setTemporaryCopiesAside(false);
        m_cache.clear();
        throw;
    }
    if (copies)
        setTemporaryCopiesAside(false);
    commit();
    m_cache.clear();
    m_dictCols.clear();
    m_visibility.serial = -1; // a GRANT or REVOKE changes what the dictionary shows
}

void Session::bumpDdl(const QString &owner, const QString &name, const QString &type)
{
    // LAST_DDL_TIME strictly advances, also for two DDLs within one second.
    SqlStmt q(m_db, QStringLiteral("SELECT last_ddl_time FROM ora_objects WHERE owner = ? AND object_name = ?")
                        + (type.isEmpty() ? QString() : QStringLiteral(" AND object_type = ?")));
    q.bind(1, owner).bind(2, name);
    if (!type.isEmpty())
        q.bind(3, type);
    QString now = NowText();
    if (q.step()) {
        const QString last = q.text(0);
        if (!last.isEmpty() && last >= now) {
            QDateTime dt;
            const QByteArray b = last.toUtf8();
            if (ParseWallText(b.constData(), int(b.size()), dt))
                now = DateText(dt.addSecs(1));
        }
    }
    SqlStmt u(m_db, QStringLiteral("UPDATE ora_objects SET last_ddl_time = ? WHERE owner = ? AND object_name = ?")
                        + (type.isEmpty() ? QString() : QStringLiteral(" AND object_type = ?")));
    u.bind(1, now).bind(2, owner).bind(3, name);
    if (!type.isEmpty())
        u.bind(4, type);
    u.step();
    InvalidateDependents(*this, owner, name);
}

// ---- sequences

qint64 Session::nextVal(const QString &owner, const QString &name)
{
    if (!m_inTxn && !m_admin) {
        // A sequence moves on outside transactions too; keep it out of the user's transaction state.
    }
    SqlStmt q(m_db, QStringLiteral("SELECT last_number, increment_by, min_value, max_value, cycle_flag FROM ora_sequences"
                                   " WHERE owner = ? AND sequence_name = ?"));
    q.bind(1, owner).bind(2, name);
    if (!q.step())
        Throw(2289, QStringLiteral("sequence does not exist"));
    qint64 value = q.integer(0);
    const qint64 inc = q.integer(1);
    const double minv = q.value(2).toDouble(), maxv = q.value(3).toDouble();
    const bool cycle = q.text(4) == QLatin1String("Y");
    if ((inc > 0 && double(value) > maxv) || (inc < 0 && double(value) < minv)) {
        if (!cycle)
            Throw(8004, QStringLiteral("sequence %1.NEXTVAL exceeds MAXVALUE and cannot be instantiated").arg(name));
        value = qint64(inc > 0 ? minv : maxv);
    }
    SqlStmt u(m_db, QStringLiteral("UPDATE ora_sequences SET last_number = ? WHERE owner = ? AND sequence_name = ?"));
    u.bind(1, value + inc).bind(2, owner).bind(3, name);
    u.step();
    if (m_inTxn)
        m_seqAdvanced.insert({owner, name}, value + inc);
    m_currval.insert(owner + QLatin1Char('.') + name, value);
    return value;
}

qint64 Session::currVal(const QString &owner, const QString &name)
{
    auto it = m_currval.constFind(owner + QLatin1Char('.') + name);
    if (it == m_currval.constEnd())
        Throw(8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(name));
    return *it;
}

// ---- translation cache

bool Session::caseInsensitiveCompare() const
{
    return nls.value(QStringLiteral("NLS_COMP")).compare(QLatin1String("LINGUISTIC"), Qt::CaseInsensitive) == 0
        && nls.value(QStringLiteral("NLS_SORT")).endsWith(QLatin1String("_CI"), Qt::CaseInsensitive);
}

bool Session::caseInsensitiveSort() const
{
    return nls.value(QStringLiteral("NLS_SORT")).endsWith(QLatin1String("_CI"), Qt::CaseInsensitive);
}

std::shared_ptr<Translation> Session::translate(const QString &sql)
{
    const qint64 gen = prop(QStringLiteral("ddl_gen")).toLongLong();
    if (gen != m_cacheGen) {
        m_cache.clear();
        m_dictCols.clear();
        m_cacheGen = gen;
    }
    // The comparison and sort rules are part of the translation.
    const char rules = char(0x01 | (caseInsensitiveCompare() ? 0x02 : 0) | (caseInsensitiveSort() ? 0x04 : 0));
    const QString key = m_user + QLatin1Char('\x01') + m_schema + QLatin1Char(rules) + sql;
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    auto t = TranslateStatement(*this, sql, true);
    if (!t->action) {
        if (m_cache.size() > 500)
            m_cache.clear();
        m_cache.emplace(key, t);
    }
    return t;
}

void Session::breakExecution()
{
    // Only a running driver call can be broken; it consumes the break (progress handler, sleep).
    if (m_calls.load() > 0)
        m_break = true;
}

// ---- error mapping

namespace {
QString ConstraintByColumns(Session &s, const QString &phys, const QString &cols)
{
    // phys is OWNER.TABLE; cols "OWNER.TABLE.C1, OWNER.TABLE.C2"
    const int dot = phys.indexOf(QLatin1Char('.'));
    const QString owner = phys.left(dot), table = phys.mid(dot + 1);
    QStringList names;
    for (const QString &c : cols.split(QStringLiteral(", ")))
        names << c.section(QLatin1Char('.'), -1);
    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                     " FROM ora_cons_columns cc WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name"
                                     " ORDER BY position)) FROM ora_constraints c WHERE owner = ? AND table_name = ?"
                                     " AND constraint_type IN ('P','U')"
                                     " UNION ALL SELECT index_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                     " FROM ora_ind_columns ic WHERE ic.index_owner = i.owner AND ic.index_name = i.index_name"
                                     " ORDER BY column_position)) FROM ora_indexes i WHERE table_owner = ? AND table_name = ?"
                                     " AND uniqueness = 'UNIQUE'"));
    q.bind(1, owner).bind(2, table).bind(3, owner).bind(4, table);
    const QString want = names.join(QLatin1Char(','));
    while (q.step())
        if (q.text(1) == want)
            return owner + QLatin1Char('.') + q.text(0);
    return owner + QStringLiteral(".SYS_C00") + table;
}
} // namespace

void ThrowTooDeep(int offset)
{
    Throw(36, QStringLiteral("maximum number of recursive SQL levels (%1) exceeded").arg(kMaxSqlNesting), offset);
}

void ThrowMapped(Session &s, int rc, const QString &sql, const QString &original)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(s.db()));
    if (rc == SQLITE_INTERRUPT || s.breakRequested())
        Throw(1013, QStringLiteral("user requested cancel of current operation"));
    {
        QString locked;
        if (IsLockMarker(msg, locked)) {
            s.lockConflict = locked;
            throw ELockConflict(locked);
        }
    }
    // SQLite's parser has a fixed stack; its translation nests deeper than the statement did.
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.startsWith(QLatin1String("Expression tree is too large")))
        ThrowTooDeep();
    if (msg.startsWith(QLatin1String("ORA-"))) {
        const int code = msg.mid(4, 5).toInt();
        const QString arg = msg.mid(10);
        switch (code) {
        case 2290:
            Throw(code, QStringLiteral("check constraint (%1) violated").arg(arg));
        case 2291:
            Throw(code, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(arg));
        case 2292:
            Throw(code, QStringLiteral("integrity constraint (%1) violated - child record found").arg(arg));
        default:
            throw EOraError(code, msg);
        }
    }
    if (msg.startsWith(QLatin1String("misuse of window function")))
        Throw(30483, QStringLiteral("window  functions are not allowed here"));
    if (msg.contains(QLatin1String("ORDER BY term out of range")))
        Throw(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: index '"))) {
        // A composite unique key's own index names its constraint.
        SqlStmt q(s.db(), QStringLiteral("SELECT owner || '.' || constraint_name FROM ora_constraints"
                                         " WHERE 'C.' || owner || '.' || table_name || '.K.' || owner || '.' || constraint_name = ?"));
        q.bind(1, msg.mid(33).chopped(1));
        Throw(1, QStringLiteral("unique constraint (%1) violated").arg(q.step() ? q.text(0) : msg.mid(33).chopped(1)));
    }
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: "))) {
        const QString cols = msg.mid(26);
        const QString phys = cols.section(QLatin1Char(','), 0, 0).trimmed();
        const int last = phys.lastIndexOf(QLatin1Char('.'));
        Throw(1, QStringLiteral("unique constraint (%1) violated").arg(ConstraintByColumns(s, phys.left(last), cols)));
    }
    auto offsetOf = [&](const QString &name) {
        const QString n = name.section(QLatin1Char('.'), -1);
        const int i = original.indexOf(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(n) + QStringLiteral("\\b"),
                                                          QRegularExpression::CaseInsensitiveOption));
        return i;
    };
    if (msg.startsWith(QLatin1String("no such column: "))) {
        QString c = msg.mid(16);
        QStringList parts = c.split(QLatin1Char('.'));
        for (QString &p : parts)
            p = QLatin1Char('"') + p + QLatin1Char('"');
        Throw(904, QStringLiteral("%1: invalid identifier").arg(parts.join(QLatin1Char('.'))), offsetOf(c));
    }
    if (msg.startsWith(QLatin1String("no such table: "))) {
        // A view whose table was dropped: the server reports the view, not its table.
        SqlStmt v(s.db(), QStringLiteral("SELECT owner, object_name FROM ora_objects WHERE object_type = 'VIEW' AND status = 'INVALID'"));
        while (v.step()) {
            const int at = offsetOf(v.text(1));
            if (at >= 0)
                Throw(4063, QStringLiteral("view \"%1.%2\" has errors").arg(v.text(0), v.text(1)), at);
        }
        Throw(942, QStringLiteral("table or view does not exist"));
    }
    if (msg.startsWith(QLatin1String("ambiguous column name: "))) {
        Throw(918, QStringLiteral("column ambiguously defined"), offsetOf(msg.mid(23)));
    }
    if (msg.contains(QLatin1String("misuse of aggregate")) || msg.contains(QLatin1String("aggregate functions are not allowed")))
        Throw(934, QStringLiteral("group function is not allowed here"));
    if (msg.contains(QLatin1String("ORDER BY term does not match")))
        Throw(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    if (msg.contains(QLatin1String("SELECTs to the left and right of")))
        Throw(1789, QStringLiteral("query block has incorrect number of result columns"));
    if (msg.contains(QLatin1String("row value misused")) || msg.contains(QLatin1String("sub-select returns")))
        Throw(913, QStringLiteral("too many values"));
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        Throw(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
        Throw(1578, QStringLiteral("ORACLE data block corrupted (%1)").arg(msg));
    if (rc == SQLITE_FULL)
        Throw(1653, QStringLiteral("unable to extend table (%1)").arg(msg));
    if (rc == SQLITE_READONLY)
        Throw(16000, QStringLiteral("database open for read-only access"));
    if (rc == SQLITE_ABORT)
        Throw(1002, QStringLiteral("fetch out of sequence"));
    Throw(600, QStringLiteral("internal error code, arguments: [embedded], [%1]").arg(msg));
    Q_UNUSED(sql);
}

} // namespace oda::embedded
