// Sharing the one SQLite write lock of a database file between sessions of this process and of
// other processes: a transaction gives the lock up when another writer waits and takes it again
// with its changes before its next statement; the locks it holds meanwhile are rows of ora_locks
// that the other sessions respect. The model is described at Session::beginTransaction.
#include "platform/oda/drivers/embedded/session/EmbeddedLocks.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace oda::embedded {

namespace {

// The side file "<database>-locks": byte 0 is locked shared by processes that wait for the write
// lock; byte kSlotBase + n is held by the process that owns slot n for as long as it lives.
constexpr off_t kWantByte = 0;
constexpr off_t kSlotBase = 16;
constexpr int kSlots = 4096;
constexpr int kBusyTimeoutMs = 10000;
// NOWAIT gives up at once on another transaction's lock, but waits this long for SQLite's
// write lock, which a writer holds only for a statement or until it notices the request.
constexpr int kNowaitWriteLockMs = 2000;
const char kMarker[] = "vorn$lock$";

std::mutex g_filesMx;
QHash<QString, std::weak_ptr<LockFile>> g_files;
std::atomic<qint64> g_ownerSerial{0};
thread_local bool t_yielding = false; // this thread gives another session's write lock up

bool RangeLock(int fd, short type, off_t start, bool wait = false)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0;
}

// Who else (another process) holds a lock on the byte that conflicts with a write lock.
bool RangeHolder(int fd, off_t start, pid_t &pid)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    if (fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return false;
    pid = fl.l_pid;
    return true;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A unique index's key columns.
struct UniqueKey
{
    QString index;
    QStringList columns;
};

// The table's unique indexes; false when one of them is not of plain columns compared as stored
// (an expression, a collation), whose values ora_lock_key cannot stand for.
bool UniqueKeys(sqlite3 *db, const QString &table, std::vector<UniqueKey> &out)
{
    QStringList names;
    {
        SqlStmt ix(db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\""));
        ix.bind(1, table);
        while (ix.step())
            names << ix.text(0);
    }
    bool plain = true;
    for (const QString &n : names) {
        UniqueKey k;
        k.index = n;
        SqlStmt cols(db, QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno"));
        cols.bind(1, n);
        while (cols.step()) {
            if (cols.integer(0) < 0 || cols.text(2).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                plain = false;
            k.columns << cols.text(1);
        }
        out.push_back(k);
    }
    return plain;
}

// ora_lock_key(index, v1, ...): a number for a unique key value, equal for values the index
// takes as equal (50 and 50.0 alike); NULL when a part is NULL, which no unique index compares.
void LockKey(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    quint64 h = 1469598103934665603ULL;
    const auto mix = [&h](const void *p, size_t n, unsigned char tag) {
        h = (h ^ tag) * 1099511628211ULL;
        const auto *b = static_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ULL;
    };
    for (int i = 0; i < argc; ++i) {
        sqlite3_value *v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            if (i > 0) {
                sqlite3_result_null(ctx);
                return;
            }
            mix("", 0, 0);
            break;
        case SQLITE_INTEGER: {
            const sqlite3_int64 x = sqlite3_value_int64(v);
            mix(&x, sizeof x, 1);
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            if (d >= -9.2e18 && d <= 9.2e18 && double(sqlite3_int64(d)) == d) {
                const sqlite3_int64 x = sqlite3_int64(d);
                mix(&x, sizeof x, 1);
            } else {
                mix(&d, sizeof d, 2);
            }
            break;
        }
        case SQLITE_TEXT:
            mix(sqlite3_value_text(v), size_t(sqlite3_value_bytes(v)), 3);
            break;
        default:
            mix(sqlite3_value_blob(v), size_t(sqlite3_value_bytes(v)), 4);
            break;
        }
    }
    sqlite3_result_int64(ctx, sqlite3_int64(h >> 1));
}

} // namespace

// ---- LockFile

std::shared_ptr<LockFile> LockFile::Open(const QString &databaseFile)
{
    const QFileInfo fi(databaseFile);
    const QString key = fi.canonicalFilePath().isEmpty() ? fi.absoluteFilePath() : fi.canonicalFilePath();
    std::lock_guard<std::mutex> g(g_filesMx);
    if (auto f = g_files.value(key).lock())
        return f;
    std::shared_ptr<LockFile> f(new LockFile);
    f->m_path = key + QStringLiteral("-locks");
    f->m_pid = qint64(getpid());
    f->m_fd = ::open(f->m_path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (f->m_fd >= 0) {
        for (int i = 0; i < kSlots; ++i) {
            if (RangeLock(f->m_fd, F_WRLCK, kSlotBase + i)) {
                f->m_slot = i;
                break;
            }
        }
    }
    g_files.insert(key, f);
    return f;
}

LockFile::~LockFile()
{
    {
        std::lock_guard<std::mutex> g(m_mx);
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_fd >= 0)
        ::close(m_fd); // lets the slot go
}

void LockFile::add(Session *s)
{
    std::lock_guard<std::mutex> g(m_mx);
    m_sessions.push_back(s);
}

void LockFile::remove(Session *s)
{
    std::lock_guard<std::mutex> g(m_mx);
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), s), m_sessions.end());
}

void LockFile::transactionStarted(const QString &owner)
{
    std::lock_guard<std::mutex> g(m_mx);
    m_owners.insert(owner);
}

void LockFile::transactionEnded(const QString &owner)
{
    std::lock_guard<std::mutex> g(m_mx);
    m_owners.remove(owner);
}

bool LockFile::alive(qint64 pid, int slot, const QString &owner)
{
    if (pid == m_pid && slot == m_slot) {
        std::lock_guard<std::mutex> g(m_mx);
        return m_owners.contains(owner);
    }
    if (m_fd < 0 || slot < 0 || slot >= kSlots)
        return true; // cannot tell: the lock stands
    pid_t holder = 0;
    return RangeHolder(m_fd, kSlotBase + slot, holder) && qint64(holder) == pid;
}

void LockFile::wantWrite(bool want)
{
    std::lock_guard<std::mutex> g(m_wantMx);
    if (m_fd < 0)
        return;
    if (want && m_wanting++ == 0)
        RangeLock(m_fd, F_RDLCK, kWantByte);
    else if (!want && m_wanting > 0 && --m_wanting == 0)
        RangeLock(m_fd, F_UNLCK, kWantByte);
}

bool LockFile::othersWant() const
{
    pid_t pid = 0;
    return m_fd >= 0 && RangeHolder(m_fd, kWantByte, pid);
}

void LockFile::yieldOthers(Session *asker)
{
    // From a busy handler, which runs inside SQLite: never waits for the watcher.
    std::unique_lock<std::mutex> g(m_mx, std::try_to_lock);
    if (!g.owns_lock())
        return;
    for (Session *s : m_sessions)
        if (s != asker && s->writeHeld())
            s->tryYield();
}

void LockFile::writerStarted()
{
    std::lock_guard<std::mutex> g(m_mx);
    if (!m_watcher.joinable() && m_fd >= 0) {
        try {
            m_watcher = std::thread([this] { watch(); });
        } catch (const std::system_error &) {
            return; // no thread: writers of other processes wait for the busy timeout
        }
    }
    m_cv.notify_one();
}

// While a session of this process holds a write transaction, looks every few milliseconds
// whether a writer of another process waits, and if so has the idle holders give the lock up.
void LockFile::watch()
{
    std::unique_lock<std::mutex> lk(m_mx);
    while (!m_stop) {
        const bool held = std::any_of(m_sessions.begin(), m_sessions.end(), [](Session *s) { return s->writeHeld(); });
        if (!held) {
            m_cv.wait(lk);
            continue;
        }
        m_cv.wait_for(lk, std::chrono::milliseconds(4));
        if (m_stop || !othersWant())
            continue;
        for (Session *s : m_sessions)
            if (s->writeHeld())
                s->tryYield();
    }
}

// ---- Session

ELockConflict::ELockConflict(const QString &t)
    : EOraError(54, EOraError::Format(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"))),
      table(t)
{
}

bool IsLockMarker(const QString &message, QString &table)
{
    if (!message.startsWith(QLatin1String(kMarker)))
        return false;
    table = message.mid(int(sizeof(kMarker)) - 1);
    return true;
}

void Session::openLocks(const QString &file)
{
    {
        SqlStmt has(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'ora_locks'"));
        if (!has.step())
            Exec(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS ora_locks(owner TEXT, tab TEXT, mode TEXT, rid INTEGER,"
                                      " pid INTEGER, slot INTEGER, sid INTEGER, PRIMARY KEY(owner, tab, mode, rid)) WITHOUT ROWID;"
                                      " CREATE INDEX IF NOT EXISTS ora_locks_tab ON ora_locks(tab, mode, rid)"));
    }
    sqlite3_create_function_v2(
        m_db, "ora_lock_replay", 0, SQLITE_UTF8, this,
        [](sqlite3_context *ctx, int, sqlite3_value **) {
            sqlite3_result_int(ctx, static_cast<Session *>(sqlite3_user_data(ctx))->m_replaying ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
    // The session's own transaction, as the lock triggers see it: a trigger that a rollback of
    // the temp schema brought back from an earlier transaction still knows its own locks.
    sqlite3_create_function_v2(
        m_db, "ora_lock_me", 0, SQLITE_UTF8, this,
        [](sqlite3_context *ctx, int, sqlite3_value **) {
            const QByteArray me = static_cast<Session *>(sqlite3_user_data(ctx))->m_lockOwner.toUtf8();
            sqlite3_result_text(ctx, me.constData(), int(me.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        m_db, "ora_lock_holder", 1, SQLITE_UTF8, this,
        [](sqlite3_context *ctx, int, sqlite3_value **argv) {
            if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
                sqlite3_result_int(ctx, 0);
                return;
            }
            static_cast<Session *>(sqlite3_user_data(ctx))->m_lockHolder =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
            sqlite3_result_int(ctx, 1);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "ora_lock_key", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &LockKey, nullptr, nullptr,
                               nullptr);
    sqlite3_busy_handler(m_db, &Session::busyHandler, this);
    m_lockFile = LockFile::Open(file);
    m_lockFile->add(this);
}

void Session::closeLocks() noexcept
{
    if (!m_lockFile)
        return;
    {
        // The watcher may be giving this session's lock up right now.
        std::lock_guard<std::recursive_mutex> g(m_gate);
        m_writeHeld = false;
    }
    m_lockFile->remove(this);
    if (m_wanting)
        m_lockFile->wantWrite(false);
    if (!m_lockOwner.isEmpty())
        m_lockFile->transactionEnded(m_lockOwner);
    clearSaved();
    sqlite3_finalize(m_foreignLookup);
    m_foreignLookup = nullptr;
    m_lockFile.reset();
}

int Session::busyHandler(void *self, int count)
{
    auto *s = static_cast<Session *>(self);
    thread_local QElapsedTimer timer;
    if (count == 0)
        timer.start();
    if (s->m_break.load())
        return 0;
    if (s->m_lockFile && !t_yielding) { // not while this thread gives another session's lock up
        s->m_lockFile->yieldOthers(s);
        if (!s->m_wanting) {
            s->m_wanting = true;
            s->m_lockFile->wantWrite(true);
        }
    }
    if (timer.elapsed() >= (s->m_nowait ? kNowaitWriteLockMs : kBusyTimeoutMs))
        return 0;
    Sleep(count < 20 ? 1 : 3);
    return 1;
}

void Session::endCall()
{
    if (m_wanting) {
        m_wanting = false;
        m_lockFile->wantWrite(false);
    }
}

bool Session::idleStatements() const
{
    // Under the connection's mutex: no statement goes away meanwhile.
    sqlite3_mutex *mx = sqlite3_db_mutex(m_db);
    sqlite3_mutex_enter(mx);
    bool idle = true;
    for (sqlite3_stmt *st = sqlite3_next_stmt(m_db, nullptr); st && idle; st = sqlite3_next_stmt(m_db, st))
        idle = !sqlite3_stmt_busy(st);
    sqlite3_mutex_leave(mx);
    return idle;
}

void Session::clearSaved() noexcept
{
    for (auto &level : m_saved)
        for (SavedTable &t : level)
            for (SavedRow &r : t.rows)
                for (sqlite3_value *v : r.values)
                    sqlite3_value_free(v);
    m_saved.clear();
}

void Session::beginWrite(bool nowait)
{
    if (m_lockOwner.isEmpty())
        m_lockOwner = QStringLiteral("%1.%2.%3").arg(QString::number(m_lockFile ? m_lockFile->pid() : 0),
                                                      QString::number(m_lockFile ? m_lockFile->slot() : 0),
                                                      QString::number(++g_ownerSerial));
    if (!m_leftOver.isEmpty()) {
        // In a commit of their own: a rollback of the transaction must not bring them back.
        try {
            SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_locks WHERE owner = ? AND (owner <> ? OR mode = 'W')"));
            for (const QString &o : std::as_const(m_leftOver)) {
                del.bind(1, o).bind(2, m_lockOwner);
                del.step();
                del.reset();
            }
            m_leftOver.clear();
        } catch (const EOraError &) {
            // tried again at the next write
        }
    }
    m_nowait = nowait;
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    m_nowait = false;
    endCall();
    if (rc != SQLITE_OK && m_break.load())
        Throw(1013, QStringLiteral("user requested cancel of current operation"));
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc);
    try {
        prepareLocks();
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Runs at the start of every write transaction, before its first savepoint: with the write lock
// held, the lock rows of others stay as they are until this session gives the lock up.
void Session::prepareLocks()
{
    m_foreignLocks.clear();
    if (!m_foreignLookup) {
        const int rc = sqlite3_prepare_v3(m_db, "SELECT owner, tab, mode, pid, slot FROM ora_locks WHERE owner <> ?", -1,
                                          SQLITE_PREPARE_PERSISTENT, &m_foreignLookup, nullptr);
        if (rc != SQLITE_OK) {
            m_foreignLookup = nullptr;
            ThrowSqlite(m_db, rc);
        }
    }
    const QByteArray me = m_lockOwner.toUtf8();
    sqlite3_bind_text(m_foreignLookup, 1, me.constData(), int(me.size()), SQLITE_TRANSIENT);
    struct Row
    {
        QString owner, table, mode;
        qint64 pid;
        int slot;
    };
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(m_foreignLookup)) == SQLITE_ROW) {
        const auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_foreignLookup, i)),
                                     sqlite3_column_bytes(m_foreignLookup, i));
        };
        rows.push_back({text(0), text(1), text(2), sqlite3_column_int64(m_foreignLookup, 3), sqlite3_column_int(m_foreignLookup, 4)});
    }
    sqlite3_reset(m_foreignLookup);
    if (rc != SQLITE_DONE)
        ThrowSqlite(m_db, rc);
    if (rows.empty() && !m_lockTriggers)
        return; // the usual case: no one else holds a lock
    // Owners that are gone (their process died) lose their locks.
    QHash<QString, bool> alive;
    for (const Row &r : rows)
        if (!alive.contains(r.owner))
            alive.insert(r.owner, !m_lockFile || m_lockFile->alive(r.pid, r.slot, r.owner));
    for (auto it = alive.cbegin(); it != alive.cend(); ++it) {
        if (it.value())
            continue;
        SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_locks WHERE owner = ?"));
        del.bind(1, it.key());
        del.step();
    }
    // The triggers that stop this session's writes on what others hold: X a table, R rows of it
    // (their update or delete) and K the unique key values of those (an insert or a key update to
    // one; any, where the keys are not plain columns), P a parent table of theirs (no update or
    // delete), C a child table of theirs (no insert or update).
    // A trigger's condition: a lock row of another transaction is there, whose owner the
    // statement then waits for. The session's own transaction is asked for, not written in: the
    // temp schema is part of the transaction, and a rollback brings back triggers that an earlier
    // transaction of the session made.
    const auto holderOf = [](const QString &table, const QString &which) {
        return QStringLiteral(" WHEN NOT ora_lock_replay() AND ora_lock_holder((SELECT owner FROM main.ora_locks WHERE tab = ")
            + QuoteLiteral(table) + QStringLiteral(" AND ") + which + QStringLiteral(" AND owner <> ora_lock_me() LIMIT 1))");
    };
    QMap<QString, QString> wanted; // trigger name -> its text
    QSet<QString> rowTables;
    for (const Row &r : rows) {
        if (!alive.value(r.owner) || r.mode == QLatin1String("W"))
            continue;
        m_foreignLocks.push_back({r.table, r.owner, r.mode});
        QString ops;
        if (r.mode == QLatin1String("X"))
            ops = QStringLiteral("IUD");
        else if (r.mode == QLatin1String("P"))
            ops = QStringLiteral("UD");
        else if (r.mode == QLatin1String("C"))
            ops = QStringLiteral("IU");
        else if (r.mode == QLatin1String("I"))
            ops = QStringLiteral("I");
        if (r.mode == QLatin1String("R") || r.mode == QLatin1String("I"))
            rowTables.insert(r.table); // an I table's new rows have key values too
        const QString target = QStringLiteral("main.") + QuoteName(r.table);
        const QString raise = QStringLiteral(" BEGIN SELECT RAISE(ABORT, ") + QuoteLiteral(QString::fromLatin1(kMarker) + r.table)
            + QStringLiteral("); END");
        for (const QChar op : ops) {
            const QString name = QStringLiteral("lock$") + op + QLatin1Char('$') + r.table;
            const QString verb = op == QLatin1Char('I') ? QStringLiteral("INSERT") : op == QLatin1Char('U') ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
            const QString modes = op == QLatin1Char('I') ? QStringLiteral("mode IN ('X', 'C', 'I')")
                : op == QLatin1Char('U')                 ? QStringLiteral("mode IN ('X', 'P', 'C')")
                                                         : QStringLiteral("mode IN ('X', 'P')");
            wanted.insert(name, QStringLiteral("CREATE TEMP TRIGGER ") + QuoteName(name) + QStringLiteral(" BEFORE ") + verb
                                    + QStringLiteral(" ON ") + target + holderOf(r.table, modes) + raise);
        }
    }
    for (const QString &t : rowTables) {
        const QString target = QStringLiteral("main.") + QuoteName(t);
        const QString raise = QStringLiteral(" BEGIN SELECT RAISE(ABORT, ") + QuoteLiteral(QString::fromLatin1(kMarker) + t) + QStringLiteral("); END");
        const QString locked = holderOf(t, QStringLiteral("mode = 'R' AND rid = OLD.rowid"));
        for (const char *op : {"U", "D"}) {
            const QString name = QStringLiteral("lock$r") + QLatin1String(op) + QLatin1Char('$') + t;
            wanted.insert(name, QStringLiteral("CREATE TEMP TRIGGER ") + QuoteName(name) + QStringLiteral(" BEFORE ")
                                    + (op[0] == 'U' ? QStringLiteral("UPDATE") : QStringLiteral("DELETE")) + QStringLiteral(" ON ") + target
                                    + locked + raise);
        }
        // New rows and changed keys must not take a unique key value that a locked row has, had
        // or gets back (rowids cannot collide: the locked rows are all in the file).
        std::vector<UniqueKey> keys;
        const bool keyable = UniqueKeys(m_db, t, keys);
        QStringList keyCols, newKeys;
        for (const UniqueKey &k : keys) {
            QStringList args{QuoteLiteral(k.index)};
            for (const QString &c : k.columns) {
                args << QStringLiteral("NEW.") + QuoteName(c);
                if (!keyCols.contains(QuoteName(c)))
                    keyCols << QuoteName(c);
            }
            newKeys << QStringLiteral("ora_lock_key(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (keyable && keys.empty())
            continue;
        const QString when = keyable ? holderOf(t, QStringLiteral("mode = 'K' AND rid IN (") + newKeys.join(QStringLiteral(", ")) + QLatin1Char(')'))
                                     : holderOf(t, QStringLiteral("mode IN ('R', 'I')"));
        const QString ins = QStringLiteral("lock$rI$") + t;
        if (!wanted.contains(QStringLiteral("lock$I$") + t))
            wanted.insert(ins, QStringLiteral("CREATE TEMP TRIGGER ") + QuoteName(ins) + QStringLiteral(" BEFORE INSERT ON ") + target
                                   + when + raise);
        if (!keyCols.isEmpty() && !wanted.contains(QStringLiteral("lock$U$") + t)) {
            const QString name = QStringLiteral("lock$rK$") + t;
            wanted.insert(name, QStringLiteral("CREATE TEMP TRIGGER ") + QuoteName(name) + QStringLiteral(" BEFORE UPDATE OF ")
                                    + keyCols.join(QStringLiteral(", ")) + QStringLiteral(" ON ") + target + when + raise);
        }
    }
    QMap<QString, QString> installed;
    {
        SqlStmt q(m_db, QStringLiteral("SELECT name, sql FROM temp.sqlite_master WHERE type = 'trigger' AND name GLOB 'lock$*'"));
        while (q.step())
            installed.insert(q.text(0), q.text(1));
    }
    for (auto it = installed.cbegin(); it != installed.cend(); ++it)
        if (wanted.value(it.key()) != it.value())
            Exec(m_db, QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QuoteName(it.key()));
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (installed.value(it.key()) == it.value())
            continue;
        try {
            Exec(m_db, it.value());
        } catch (const EOraError &) {
            // a table that is gone has nothing to guard
        }
    }
    m_lockTriggers = !wanted.isEmpty();
}

namespace {
struct Touched
{
    QByteArray table;
    std::vector<qint64> rowids;
    bool inserted = false; // rows came into it (so its rows cannot be locked one by one)
    bool written = false;  // not only rows selected FOR UPDATE: its foreign keys need guarding
};

// The unique key values of a row, per unique index, at every level and as committed.
struct RowKeys
{
    std::vector<QSet<qint64>> values; // per unique index
    bool gone = false;                // no such row at some level
};

// Adds rows of the transaction's to the tables it touched (inserted: rows came in by INSERT;
// written: not only locked FOR UPDATE).
template <class Pending>
void AddTouched(std::vector<Touched> &touched, const std::vector<Pending> &from, bool inserts, bool written)
{
    for (const Pending &p : from) {
        auto it = std::find_if(touched.begin(), touched.end(), [&](const Touched &t) { return t.table == p.table; });
        if (it == touched.end()) {
            touched.push_back({p.table, {}, false, false});
            it = touched.end() - 1;
        }
        it->rowids.insert(it->rowids.end(), p.rowids.begin(), p.rowids.end());
        it->inserted = it->inserted || (inserts && p.inserted);
        it->written = it->written || written;
    }
}

// Per table locked row by row: the SELECT of its unique keys by rowid (none: not needed).
// A row that keeps its key throughout needs none: the key is in the file, and a duplicate is
// ORA-00001 at once, as on the server.
QHash<QByteArray, QString> KeyQueries(sqlite3 *db, const std::vector<Touched> &touched, const QSet<QString> &lockedTables)
{
    QHash<QByteArray, QString> keyQuery;
    for (const Touched &t : touched) {
        const QString table = QString::fromUtf8(t.table);
        std::vector<UniqueKey> keys;
        if (lockedTables.contains(table) || !UniqueKeys(db, table, keys) || keys.empty())
            continue;
        QStringList exprs;
        for (const UniqueKey &k : keys) {
            QStringList args{QuoteLiteral(k.index)};
            for (const QString &c : k.columns)
                args << QuoteName(c);
            exprs << QStringLiteral("ora_lock_key(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        keyQuery.insert(t.table, QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM main.")
                                     + QuoteName(table) + QStringLiteral(" WHERE rowid = ?"));
    }
    return keyQuery;
}

// The key values of the touched rows in the state the transaction is in now.
void CaptureKeys(sqlite3 *db, const std::vector<Touched> &touched, const QHash<QByteArray, QString> &keyQuery,
                 QHash<QByteArray, QHash<qint64, RowKeys>> &keyValues)
{
    for (const Touched &t : touched) {
        const auto it = keyQuery.constFind(t.table);
        if (it == keyQuery.constEnd())
            continue;
        SqlStmt q(db, *it);
        QHash<qint64, RowKeys> &rows = keyValues[t.table];
        for (qint64 rowid : t.rowids) {
            RowKeys &k = rows[rowid];
            sqlite3_bind_int64(q.handle(), 1, rowid);
            if (q.step()) {
                const int n = sqlite3_column_count(q.handle());
                k.values.resize(size_t(n));
                for (int i = 0; i < n; ++i)
                    k.values[size_t(i)].insert(sqlite3_column_type(q.handle(), i) == SQLITE_NULL ? -1 : sqlite3_column_int64(q.handle(), i));
            } else {
                k.gone = true;
            }
            q.reset();
        }
    }
}

// The lock rows of the touched tables: X on a locked table; I, R and K on one locked row by row;
// P and C on the parent and child tables of a written one.
template <class Lock>
void LockTouched(sqlite3 *db, const std::vector<Touched> &touched, const QSet<QString> &lockedTables,
                 const QHash<QByteArray, QHash<qint64, RowKeys>> &keyValues, const Lock &lock)
{
    SqlStmt parents(db, QStringLiteral("SELECT DISTINCT p.owner || '.' || p.table_name FROM ora_constraints c JOIN ora_constraints p"
                                         " ON p.owner = c.r_owner AND p.constraint_name = c.r_constraint_name"
                                         " WHERE c.constraint_type = 'R' AND c.owner || '.' || c.table_name = ?"));
    SqlStmt children(db, QStringLiteral("SELECT DISTINCT c.owner || '.' || c.table_name FROM ora_constraints c JOIN ora_constraints p"
                                          " ON p.owner = c.r_owner AND p.constraint_name = c.r_constraint_name"
                                          " WHERE c.constraint_type = 'R' AND p.owner || '.' || p.table_name = ?"));
    for (const Touched &t : touched) {
        const QString table = QString::fromUtf8(t.table);
        if (lockedTables.contains(table)) {
            lock(table, "X", 0);
        } else {
            // Rows put aside that came in by INSERT: no one else may insert meanwhile, as
            // a new row could take one of their rowids. The rows of the table that were
            // there before are locked one by one.
            if (t.inserted)
                lock(table, "I", 0);
            for (qint64 r : t.rowids)
                lock(table, "R", r);
            const QHash<qint64, RowKeys> rows = keyValues.value(t.table);
            for (const RowKeys &k : rows)
                for (const QSet<qint64> &values : k.values)
                    if (k.gone || values.size() > 1)
                        for (qint64 v : values)
                            if (v >= 0)
                                lock(table, "K", v);
        }
        if (!t.written)
            continue;
        parents.bind(1, table);
        while (parents.step())
            lock(parents.text(0), "P", 0);
        parents.reset();
        children.bind(1, table);
        while (children.step())
            lock(children.text(0), "C", 0);
        children.reset();
    }
}
} // namespace

bool Session::deflate(const QString &waitFor)
{
    // Without a slot of the side file, others could never tell that its locks outlived it.
    if (!m_inTxn || m_deflated || m_touchedOther || !m_lockFile || m_lockFile->slot() < 0 || sqlite3_get_autocommit(m_db))
        return false;
    // Queries being fetched read the rest of their rows now, as they would have read them.
    for (SpillableCursor *c : m_cursors)
        if (!c->spill())
            return false;
    if (!idleStatements())
        return false;
    // The rows the transaction touched, per table.
    std::vector<Touched> touched;
    const auto add = [&](const auto &from, bool inserts, bool written) { AddTouched(touched, from, inserts, written); };
    add(m_pending, true, true);
    add(m_deleted, false, true);
    add(m_lockedRows, false, false); // rows that keep their values: put back as they are
    for (Touched &t : touched) {
        std::sort(t.rowids.begin(), t.rowids.end());
        t.rowids.erase(std::unique(t.rowids.begin(), t.rowids.end()), t.rowids.end());
    }
    // The unique key values of the rows of tables locked row by row, at every level and as
    // committed: no one else may take one of them meanwhile. A row that keeps its key throughout
    // needs none: the key is in the file, and a duplicate is ORA-00001 at once, as on the server.
    const QHash<QByteArray, QString> keyQuery = KeyQueries(m_db, touched, m_lockedTables);
    QHash<QByteArray, QHash<qint64, RowKeys>> keyValues;
    const auto captureKeys = [&] { CaptureKeys(m_db, touched, keyQuery, keyValues); };
    std::vector<std::vector<SavedTable>> levels;
    const auto freeLevels = [&levels] {
        for (auto &level : levels)
            for (SavedTable &t : level)
                for (SavedRow &r : t.rows)
                    for (sqlite3_value *v : r.values)
                        sqlite3_value_free(v);
        levels.clear();
    };
    const auto capture = [&] {
        std::vector<SavedTable> level;
        for (const Touched &t : touched) {
            SavedTable st;
            st.table = t.table;
            const QString name = QString::fromUtf8(t.table);
            SqlStmt cols(m_db, QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE hidden = 0 ORDER BY cid"));
            cols.bind(1, name);
            while (cols.step())
                st.columns << cols.text(0);
            QStringList quoted;
            for (const QString &c : st.columns)
                quoted << QuoteName(c);
            SqlStmt q(m_db, QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM main.")
                                + QuoteName(name) + QStringLiteral(" WHERE rowid = ?"));
            for (qint64 rowid : t.rowids) {
                SavedRow r;
                r.rowid = rowid;
                sqlite3_bind_int64(q.handle(), 1, rowid);
                if (q.step())
                    for (int i = 0; i < st.columns.size(); ++i)
                        r.values.push_back(sqlite3_value_dup(sqlite3_column_value(q.handle(), i)));
                q.reset();
                st.rows.push_back(std::move(r));
            }
            level.push_back(std::move(st));
        }
        levels.push_back(std::move(level));
        captureKeys();
    };
    bool rolledBack = false;
    try {
        capture();
        for (int k = int(m_savepoints.size()) - 1; k >= 0; --k) {
            rolledBack = true;
            Exec(m_db, QStringLiteral("ROLLBACK TO ") + QuoteName(m_savepoints[k]));
            capture();
        }
        std::reverse(levels.begin(), levels.end());
        rolledBack = true;
        Exec(m_db, QStringLiteral("ROLLBACK TO \"txn$\""));
        captureKeys();
        // The locks: what the transaction wrote, and the tables whose constraints read it.
        SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_locks WHERE owner = ?"));
        del.bind(1, m_lockOwner);
        del.step();
        SqlStmt ins(m_db, QStringLiteral("INSERT OR IGNORE INTO ora_locks VALUES (?, ?, ?, ?, ?, ?, ?)"));
        const auto lock = [&](const QString &table, const char *mode, qint64 rid) {
            ins.bind(1, m_lockOwner).bind(2, table).bind(3, QString::fromLatin1(mode)).bind(4, rid);
            ins.bind(5, m_lockFile ? m_lockFile->pid() : 0).bind(6, m_lockFile ? m_lockFile->slot() : 0).bind(7, m_sessionId);
            ins.step();
            ins.reset();
        };
        LockTouched(m_db, touched, m_lockedTables, keyValues, lock);
        for (const QString &t : m_lockedTables)
            lock(t, "X", 0);
        if (!waitFor.isEmpty())
            lock(waitFor, "W", 0);
        // Sequence numbers handed out stay used; the file has them now.
        keepSequenceNumbers();
        Exec(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Back to where it was: the transaction's state is all in what was captured.
        if (rolledBack && !sqlite3_get_autocommit(m_db) && !levels.empty()) {
            if (levels.size() != size_t(m_savepoints.size()) + 1) {
                // The newest state alone (captured first) is left: its savepoints are lost.
                std::vector<std::vector<SavedTable>> top;
                top.push_back(std::move(levels.front()));
                levels.front().clear();
                freeLevels();
                levels.swap(top);
                m_savepoints.clear();
            }
            if (sqlite3_exec(m_db, "ROLLBACK TO \"txn$\"", nullptr, nullptr, nullptr) == SQLITE_OK) {
                try {
                    replay(levels);
                } catch (...) {
                }
            }
        }
        freeLevels();
        return false;
    }
    m_seqAdvanced.clear();
    m_saved.swap(levels);
    freeLevels();
    m_deflated = true;
    m_published = true;
    m_writeHeld = false;
    // Views, temporary copies and the session's rows made in the transaction went with it.
    restoreDictionaryViews();
    if (m_sessionRows) {
        try {
            refreshSessionRow();
        } catch (...) {
        }
        m_sessionRows = false;
    }
    if (!m_tempCopies.isEmpty()) {
        try {
            restoreTemporaryCopies(false);
        } catch (...) {
        }
    }
    return true;
}

// Puts the saved states back into the open write transaction, savepoint by savepoint, with
// the triggers off: they ran when the rows were first written.
void Session::replay(const std::vector<std::vector<SavedTable>> &levels)
{
    m_replaying = true;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const auto on = qScopeGuard([this] {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
        m_replaying = false;
    });
    for (size_t k = 0; k < levels.size(); ++k) {
        for (const SavedTable &t : levels[k]) {
            const QString name = QStringLiteral("main.") + QuoteName(QString::fromUtf8(t.table));
            QStringList cols, marks;
            for (int i = 0; i < t.columns.size(); ++i) {
                cols << QuoteName(t.columns[i]);
                marks << QLatin1Char('?') + QString::number(i + 2);
            }
            SqlStmt ins(m_db, QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (rowid, ") + cols.join(QStringLiteral(", "))
                                  + QStringLiteral(") VALUES (?1, ") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
            SqlStmt del(m_db, QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE rowid = ?1"));
            // All out first, then the saved ones in: rows that traded unique key values never
            // meet on the way.
            for (const SavedRow &r : t.rows) {
                sqlite3_bind_int64(del.handle(), 1, r.rowid);
                del.step();
                del.reset();
            }
            for (const SavedRow &r : t.rows) {
                if (r.values.empty())
                    continue;
                sqlite3_bind_int64(ins.handle(), 1, r.rowid);
                for (size_t i = 0; i < r.values.size(); ++i)
                    sqlite3_bind_value(ins.handle(), int(i) + 2, r.values[i]);
                ins.step();
                ins.reset();
            }
        }
        if (k < size_t(m_savepoints.size()))
            Exec(m_db, QStringLiteral("SAVEPOINT ") + QuoteName(m_savepoints[int(k)]));
    }
}

void Session::inflate()
{
    beginWrite(false);
    try {
        Exec(m_db, QStringLiteral("SAVEPOINT \"txn$\""));
        replay(m_saved);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    clearSaved();
    m_deflated = false;
    m_writeHeld = true;
    if (m_lockFile)
        m_lockFile->writerStarted();
}

void Session::ensureInflated(bool forWrite)
{
    if (m_deflated && (forWrite || !m_saved.empty()))
        inflate();
}

bool Session::tryYield()
{
    if (!m_writeHeld)
        return false;
    std::unique_lock<std::recursive_mutex> g(m_gate, std::try_to_lock);
    if (!g.owns_lock() || m_calls.load() > 0 || !m_writeHeld || !m_inTxn || m_deflated)
        return false;
    const bool before = t_yielding;
    t_yielding = true; // its busy handler, if it runs, asks no one
    bool ok = false;
    try {
        ok = deflate({});
    } catch (...) {
        ok = false;
    }
    t_yielding = before;
    return ok;
}

void Session::releaseLockRows()
{
    SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_locks WHERE owner = ?"));
    del.bind(1, m_lockOwner);
    try {
        del.step();
    } catch (const EOraError &) {
        // Its process lives on, so no one else drops them: the session's next write does.
        m_leftOver << m_lockOwner;
        throw;
    }
}

void Session::endLocks() noexcept
{
    m_writeHeld = false;
    m_deflated = false;
    m_published = false;
    m_touchedOther = false;
    m_sessionRows = false;
    m_lockedTables.clear();
    m_foreignLocks.clear();
    m_deleted.clear();
    m_lockedRows.clear();
    clearSaved();
    if (m_lockFile && !m_lockOwner.isEmpty())
        m_lockFile->transactionEnded(m_lockOwner);
    m_lockOwner.clear();
}

void Session::lockTables(const QStringList &physical, bool anyLock)
{
    for (const QString &t : physical) {
        for (const ForeignLock &f : m_foreignLocks)
            if (f.table == t && (anyLock || f.mode == QLatin1String("X") || f.mode == QLatin1String("R") || f.mode == QLatin1String("I"))) {
                lockConflict = t;
                m_lockHolder = f.owner;
                throw ELockConflict(t);
            }
        m_lockedTables.insert(t);
    }
}

void Session::waitForLock(const QString &table, bool nowait)
{
    // The statement met the lock inside this session's write transaction: the lock rows are as
    // prepareLocks read them.
    QString holder;
    const QString noted = std::exchange(m_lockHolder, QString());
    for (const ForeignLock &f : m_foreignLocks)
        if (f.table == table && (f.owner == noted || holder.isEmpty()))
            holder = f.owner;
    if (holder.isEmpty())
        throw ELockConflict(table); // no such lock row: nothing to wait for
    if (nowait)
        throw ELockConflict(table);
    {
        // A holder that waits, through others, for this transaction: a deadlock, and this
        // statement is the one that fails.
        SqlStmt waits(m_db, QStringLiteral("SELECT tab FROM ora_locks WHERE owner = ? AND mode = 'W'"));
        QSet<QString> seen;
        {
            QString w = holder;
            while (!w.isEmpty() && !seen.contains(w)) {
                seen.insert(w);
                waits.bind(1, w);
                w = waits.step() ? waits.text(0) : QString();
                waits.reset();
                if (w == m_lockOwner)
                    Throw(60, QStringLiteral("deadlock detected while waiting for resource"));
            }
        }
    }
    if (!deflate(holder))
        throw ELockConflict(table); // an open cursor or temporary rows: this session cannot let go
    const auto unwait = qScopeGuard([this] {
        try {
            SqlStmt del(m_db, QStringLiteral("DELETE FROM ora_locks WHERE owner = ? AND mode = 'W'"));
            del.bind(1, m_lockOwner);
            del.step();
        } catch (...) {
            m_leftOver << m_lockOwner; // goes with the next write (a stale wait would fake a deadlock)
        }
    });
    QElapsedTimer timer;
    timer.start();
    SqlStmt q(m_db, QStringLiteral("SELECT pid, slot FROM ora_locks WHERE owner = ? AND mode <> 'W' LIMIT 1"));
    for (int n = 0;; ++n) {
        if (m_break.exchange(false)) // taken here, so that the wait row can still go
            Throw(1013, QStringLiteral("user requested cancel of current operation"));
        q.bind(1, holder);
        const bool held = q.step();
        const qint64 pid = held ? q.integer(0) : 0;
        const int slot = held ? int(q.integer(1)) : 0;
        q.reset();
        if (!held || (m_lockFile && !m_lockFile->alive(pid, slot, holder)))
            return;
        if (timer.elapsed() >= kBusyTimeoutMs)
            throw ELockConflict(table);
        Sleep(n < 20 ? 1 : 4);
    }
}

QStringList Session::tablesRead(const QString &sql)
{
    if (m_tablesReadGen != m_cacheGen) {
        m_tablesRead.clear();
        m_tablesReadGen = m_cacheGen;
    }
    auto it = m_tablesRead.constFind(sql);
    if (it != m_tablesRead.constEnd())
        return *it;
    QSet<QString> tables;
    collectTables(&tables, true);
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr);
    sqlite3_finalize(st);
    collectTables(nullptr, true);
    if (rc != SQLITE_OK)
        ThrowSqlite(m_db, rc, sql);
    const QStringList out(tables.cbegin(), tables.cend());
    if (m_tablesRead.size() > 200)
        m_tablesRead.clear();
    m_tablesRead.insert(sql, out);
    return out;
}

void Session::lockForUpdate(const Translation &t, const std::function<void(sqlite3_stmt *)> &bind)
{
    beginTransaction(t.nowait);
    if (t.lockRowsSql.isEmpty() || !bind) {
        lockTables(tablesRead(t.sql), false);
        return;
    }
    // The rows, by the object id and row number their ROWID text carries.
    QHash<qint64, std::vector<qint64>> byObject;
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray u = t.lockRowsSql.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr);
        const auto done = qScopeGuard([st] { sqlite3_finalize(st); });
        if (rc != SQLITE_OK)
            ThrowMapped(*this, rc, t.lockRowsSql, t.lockRowsSql);
        bind(st);
        rownumCounter = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            bool okObject = false, okRow = false;
            const qint64 object = r.size() == 18 ? r.mid(2, 6).toLongLong(&okObject, 36) : 0;
            const qint64 row = r.size() == 18 ? r.mid(8).toLongLong(&okRow, 36) : 0;
            if (okObject && okRow)
                byObject[object].push_back(row);
        }
        if (rc != SQLITE_DONE)
            ThrowMapped(*this, rc, t.lockRowsSql, t.lockRowsSql);
    }
    SqlStmt object(m_db, QStringLiteral("SELECT owner, object_name, temporary FROM ora_objects WHERE object_id = ?"));
    SqlStmt held(m_db, QStringLiteral("SELECT owner FROM ora_locks WHERE tab = ? AND mode = 'R' AND rid = ? AND owner <> ? LIMIT 1"));
    std::vector<std::pair<QString, const std::vector<qint64> *>> rows;
    for (auto it = byObject.cbegin(); it != byObject.cend(); ++it) {
        object.bind(1, it.key());
        if (!object.step()) {
            object.reset();
            continue;
        }
        const QString table = object.text(0) + QLatin1Char('.') + object.text(1); // as the lock rows name it
        const bool temporary = object.text(2) == QLatin1String("Y");
        object.reset();
        if (temporary)
            continue; // the session's own rows: no one else sees them
        bool rowLocks = false;
        for (const ForeignLock &f : m_foreignLocks) {
            if (f.table != table)
                continue;
            if (f.mode == QLatin1String("X")) {
                lockConflict = table;
                m_lockHolder = f.owner;
                throw ELockConflict(table);
            }
            rowLocks = rowLocks || f.mode == QLatin1String("R");
        }
        if (rowLocks) {
            for (qint64 rid : it.value()) {
                held.bind(1, table).bind(2, rid).bind(3, m_lockOwner);
                const bool taken = held.step();
                const QString owner = taken ? held.text(0) : QString();
                held.reset();
                if (taken) {
                    lockConflict = table;
                    m_lockHolder = owner;
                    throw ELockConflict(table);
                }
            }
        }
        rows.emplace_back(table, &it.value());
    }
    // Only once every row is free: a statement that waits locks nothing meanwhile.
    for (const auto &[table, rowids] : rows) {
        const QByteArray name = table.toUtf8();
        auto it = std::find_if(m_lockedRows.begin(), m_lockedRows.end(), [&](const PendingRows &p) { return p.table == name; });
        if (it == m_lockedRows.end()) {
            m_lockedRows.push_back(PendingRows{name, {}, false});
            it = m_lockedRows.end() - 1;
        }
        it->rowids.insert(it->rowids.end(), rowids->begin(), rowids->end());
    }
}

void Session::collectTables(QSet<QString> *into, bool reads)
{
    m_collect = into;
    m_collectReads = reads;
    if (into)
        sqlite3_set_authorizer(m_db, &Session::authorizer, this);
    else
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int Session::authorizer(void *self, int action, const char *a, const char *b, const char *db, const char *)
{
    auto *s = static_cast<Session *>(self);
    if (!s->m_collect || (db && std::strcmp(db, "main") != 0))
        return SQLITE_OK;
    const char *table = nullptr;
    switch (action) {
    case SQLITE_READ:
        table = s->m_collectReads ? a : nullptr;
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        table = s->m_collectReads ? nullptr : a;
        break;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        table = s->m_collectReads ? nullptr : b;
        break;
    default:
        break;
    }
    if (table && std::strncmp(table, "ora_", 4) != 0 && std::strncmp(table, "sqlite_", 7) != 0)
        s->m_collect->insert(QString::fromUtf8(table));
    return SQLITE_OK;
}

void Session::checkDdlLocks(const QSet<QString> &tables)
{
    for (const ForeignLock &f : m_foreignLocks)
        if (tables.contains(f.table))
            Throw(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
}

} // namespace oda::embedded
