// The session: SQLite connection, logon, the per-session dictionary rows and settings, and
// catalog look-ups (name resolution, synonyms, privileges, columns).
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/session/EmbeddedLocks.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>

namespace oda::embedded {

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

} // namespace oda::embedded
