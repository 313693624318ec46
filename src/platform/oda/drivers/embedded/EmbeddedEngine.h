// Internals of the embedded database shared by its units: the SQLite helpers, the session (one
// SQLite connection per Oracle session) and the translated statement.
#pragma once
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraTokenizer.h"
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"

#include <QDateTime>
#include <optional>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <sqlite3.h>

// A NUMBER of the PL/SQL engine that is no 64-bit integer travels in a QVariant as exact decimal;
// BindValue stores it in the form SQL keeps for that value.
Q_DECLARE_METATYPE(oda::embedded::dec::Decimal)

namespace oda::embedded {

inline bool IsDecimal(const QVariant &v) { return v.metaType() == QMetaType::fromType<dec::Decimal>(); }

[[noreturn]] void Throw(int code, const QString &text, int offset = -1);
// The nesting a statement may have (parentheses, subqueries, NOT chains), and the error for a
// statement beyond it or beyond what SQLite's own parser takes.
constexpr int kMaxSqlNesting = 100;
[[noreturn]] void ThrowTooDeep(int offset = -1);

class Session;

// A prepared SQLite statement with small conveniences; throws EOraError on failure.
class SqlStmt
{
public:
    SqlStmt(sqlite3 *db, const QString &sql);
    // One of the statements a session keeps prepared, for those it runs often on the catalog
    // and its own rows: sql is a string literal, whose address is its key. Handed back reset
    // and unbound; a use while the kept one is open gets a statement of its own.
    template <size_t N> SqlStmt(Session &s, const char (&sql)[N]) : SqlStmt(s, sql, Kept{}) {}
    ~SqlStmt();
    SqlStmt(const SqlStmt &) = delete;
    SqlStmt &operator=(const SqlStmt &) = delete;
    SqlStmt &bind(int i, const QVariant &v);
    bool step();                 // true while a row is ready
    void reset();
    QVariant value(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    bool isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    struct Kept
    {
    };
    SqlStmt(Session &s, const char *sql, Kept);
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool *m_keptInUse = nullptr; // the mark of the session's kept statement this one is
};

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &v);
QVariant ColumnValue(sqlite3_stmt *stmt, int i);
[[noreturn]] void ThrowSqlite(sqlite3 *db, int rc, const QString &sql = {});
void Exec(sqlite3 *db, const QString &sql);

QString QuoteName(const QString &name);     // "name" for SQLite
QString QuoteLiteral(const QString &text);  // 'text' for SQLite
QString PhysicalName(const QString &owner, const QString &name); // the SQLite table of OWNER.NAME
QString NowText();                          // the current time as stored dates are
QString DateText(const QDateTime &dt, bool fraction = false);
// A DATE or TIMESTAMP has no zone. The engine (SQL functions, PL/SQL) holds one as a QDateTime
// in UTC whose fields are the wall time, so that arithmetic and comparisons never meet a local
// zone's skipped or repeated hour. Texts print the same from either spec.
inline QDateTime WallDateTime(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }
inline QDateTime WallOf(const QDateTime &dt) { return dt.timeSpec() == Qt::UTC ? dt : QDateTime(dt.date(), dt.time(), Qt::UTC); }
bool ParseWallText(const char *s, int len, QDateTime &out); // the engine's value of a stored text
// The value handed to the program: a local QDateTime, as the data-access API has it. A wall time
// the local zone skips (the spring hour) comes out as Qt makes it; SQL itself never reads this.
bool ParseDateText(const char *s, int len, QDateTime &out);
// Timestamps keep their fraction to the nanosecond in the stored text, beyond what QDateTime holds.
QString TimestampText(const QDateTime &dt, int nanos);
int FractionNanos(const char *s, int len); // the fraction of a stored date text, in nanoseconds
// A TIMESTAMP WITH TIME ZONE text ends in its zone's offset (" +02:00"); one without an offset
// is in the session's time zone, which is the machine's.
constexpr int kNoZone = -1000000;
int ZoneOffsetOf(const char *s, int len);  // seconds east of UTC; kNoZone without an offset
QString ZoneSuffix(int offsetSecs);        // " +HH:MM"
// The offset of "+02:00", "-5:30", "UTC", "Z" or a region ("Europe/Berlin") at a local wall time.
bool ZoneOffsetFromText(const QString &zone, const QDateTime &wall, int &offsetSecs);

// What a name in a FROM clause or a DML target resolved to.
struct ResolvedObject
{
    QString owner, name, type; // type: TABLE, VIEW, SEQUENCE, DICT (a dictionary view)
    qint64 objectId = 0;
    QString physical;          // the SQLite table or view
    bool readable = false;     // resolving it found the SELECT privilege on it
};

struct ColumnInfo
{
    QString name;
    QString dataType;  // VARCHAR2, NUMBER, DATE, ...
    int length = 0, precision = -1, scale = -1, charLength = 0;
    bool charUsed = false, nullable = true, virtualCol = false, identity = false;
    bool defaultOnNull = false; // DEFAULT ON NULL: an inserted NULL takes the default
    bool identityAlways = false; // GENERATED ALWAYS AS IDENTITY: no statement gives it a value
    QString defaultText;
};

struct PlsqlState;
class LockFile;

// A statement met a table another transaction holds locked (ORA-00054 unless the driver waits).
class ELockConflict : public EOraError
{
public:
    explicit ELockConflict(const QString &table);
    QString table;
};
// Whether an SQLite error message is the lock triggers' mark, and the table it names.
bool IsLockMarker(const QString &message, QString &table);

// The nodes of the walks one statement runs (CONNECT BY with PRIOR, recursive WITH): a row of
// such a walk carries the handle of its node (parent, depth, cycle key), so that the keys of its
// ancestors are looked up instead of carried in the row. A statement owns its store for as long
// as its rows can be read (a cursor fetched over several calls, a PL/SQL cursor) and makes it the
// session's current one for each call that steps it (Session::WalkScope). See EmbeddedRecursive.cpp.
class WalkStore
{
public:
    WalkStore();
    ~WalkStore();
    WalkStore(const WalkStore &) = delete;
    WalkStore &operator=(const WalkStore &) = delete;
    // Frees the nodes before a new run; the handles of the earlier ones name no node any more.
    void clear();
    struct Data;
    Data *data(); // made on first use

private:
    std::unique_ptr<Data> m_d;
};

// The result of translating one statement.
struct Translation
{
    StatementKind kind = StatementKind::Unknown;
    QString sql;                 // SQLite text (queries and DML)
    // A query that sorts NUMBER columns by ora_numkey may also have this text, which sorts them
    // as stored (so that SQLite can read an index in order). It is only right while none of
    // the orderProbes finds a row: each finds a value of a sorted column that is stored as a
    // long number or as text. The binds are those of sql.
    QString fastSql;
    QStringList orderProbes;
    QStringList binds;           // distinct bind names, index i is ?i+1
    std::vector<bool> bindQuoted;
    std::vector<OraType> columnTypes;     // per result column when known (Unknown otherwise)
    std::vector<int> wideIntervalColumns; // result columns that are INTERVAL DAY(9) TO SECOND(9)
    std::vector<int> unnamedColumns;      // result columns that are expressions without an alias
    // Per result column of a query that is no compound one: the type text of a CAST ("VARCHAR2(10)"),
    // CHAR(n) or NCHAR(n) of a text literal, NULL of a NULL; empty where the item is none of them.
    std::vector<QString> columnDecls;
    QStringList returningInto;   // out binds of RETURNING INTO, in order
    bool forUpdate = false, nowait = false;
    // SELECT ... FOR UPDATE of one table: a query of the ROWIDs of the rows it locks, with the
    // statement's binds. Empty where the statement's tables are locked whole.
    QString lockRowsSql;
    bool retryOnLock = false;    // an action that may run again after waiting for a lock (LOCK TABLE)
    bool usesRownum = false;
    bool isDml = false;
    std::function<void(Session &, std::vector<BindParam> &)> action; // DDL, blocks, session statements
    // Result columns that are LOB columns of a table: the query yields the row's rowid (NULL for
    // a NULL LOB) and the driver hands out a locator that reads the content when asked.
    struct LobColumn
    {
        int column = 0;
        QString owner, table, physical, name;
        OraType type = OraType::Clob;
    };
    std::vector<LobColumn> lobColumns;
};

// A query of the driver being fetched, which can read the rest of its rows into memory so that
// its session can give the write lock up (see the locking model).
class SpillableCursor
{
public:
    virtual ~SpillableCursor() = default;
    // False when rows are left in the statement (too many, or it belongs to PL/SQL).
    virtual bool spill() = 0;
};

// One Oracle session.
class Session
{
public:
    Session(const QString &dbName, const QString &file);
    // Opened for a logon of that user (logon() follows): the password check starts as soon as
    // the file's users can be read, and runs while the connection sets itself up.
    Session(const QString &dbName, const QString &file, const QString &user, const QString &password);
    ~Session();
    sqlite3 *db() const { return m_db; }

    // Logs on; EOraError 1017, 28000, 28001; returns the logon warning.
    LogonInfo logon(const QString &user, const QString &password, const QString *newPassword = nullptr);
    void logonAsAdmin();

    QString user() const { return m_user; }
    QString schema() const { return m_schema; }
    void setSchema(const QString &s);
    bool isAdmin() const { return m_admin; }
    int sessionId() const { return m_sessionId; }
    QString dbName() const { return m_dbName; }

    // Transactions in Oracle's way: the first DML opens one.
    void beginTransaction(bool nowait = false);
    bool inTransaction() const { return m_inTxn; }
    qint64 transactionSerial() const { return m_txSerial; } // counts the transactions begun
    void commit();
    void rollback();
    void savepoint(const QString &name);
    void rollbackTo(const QString &name);
    // Dictionary views are made in the connection's temporary schema on first use. One made
    // inside a transaction goes with a rollback of it; these put such views back.
    void ensureDictionaryView(const QString &canonical);
    void restoreDictionaryViews() noexcept;
    QString localTransactionId() const { return m_inTxn ? m_txId : QString(); }
    qint64 pendingScn();
    // ORA_ROWSCN of a row of the table "OWNER.NAME".
    qint64 rowScn(const QByteArray &table, qint64 rowid);
    // DDL commits before and after: runs f inside its own SQLite transaction.
    void runDdl(const std::function<void()> &f);
    qint64 ddlRuns = 0; // DDL statements this session ran (what caches of the catalog check first)
    void bumpDdl(const QString &owner, const QString &name, const QString &type = {});

    // Catalog look-ups.
    bool resolve(const QString &owner, const QString &name, ResolvedObject &out, bool followSynonyms = true);
    std::vector<ColumnInfo> columns(const QString &owner, const QString &table);
    bool userExists(const QString &user);
    bool hasSysPriv(const QString &priv);
    bool canAccess(const QString &owner, const QString &name, const QString &priv);
    // Whether the dictionary shows the object to this session (own, granted any privilege, or a
    // system privilege that covers it). Read per row of a dictionary view: the answer comes from
    // a snapshot of the session's privileges taken once per statement execution.
    bool visible(const QString &owner, const QString &name);
    qint64 executionSerial = 0; // counts the driver's executions; a new one renews the snapshot
    // The time of the statement the driver runs or fetches from, taken at its first SYSDATE or
    // SYSTIMESTAMP: they stand still in one statement, as on the server. Null elsewhere (PL/SQL
    // reads the clock).
    std::optional<QDateTime> *statementNow = nullptr;
    // Points statementNow at a statement's time for a scope and puts back what was there.
    struct StatementClock
    {
        Session &s;
        std::optional<QDateTime> *before;
        StatementClock(Session &ss, std::optional<QDateTime> *now) : s(ss), before(ss.statementNow) { s.statementNow = now; }
        ~StatementClock() { s.statementNow = before; }
        StatementClock(const StatementClock &) = delete;
        StatementClock &operator=(const StatementClock &) = delete;
    };
    // The store of the walks of the statement the driver runs or fetches from (or a PL/SQL
    // statement or cursor steps); null elsewhere.
    WalkStore *walks = nullptr;
    // Makes a statement's store the current one for a scope and puts back what was there.
    struct WalkScope
    {
        Session &s;
        WalkStore *before;
        WalkScope(Session &ss, WalkStore *w);
        ~WalkScope() { s.walks = before; }
        WalkScope(const WalkScope &) = delete;
        WalkScope &operator=(const WalkScope &) = delete;
    };
    // The current store; outside any statement's scope the session's own, which the next
    // outermost scope empties.
    WalkStore &currentWalks();
    QStringList dictColumns(const QString &view, std::vector<QString> *types = nullptr);
    qint64 newObjectId();

    // Global temporary tables: each session writes a copy of its own in SQLite's temp schema,
    // which shadows the (always empty) table of the database file for this connection. Made on
    // first use; emptied at COMMIT and ROLLBACK (ON COMMIT DELETE ROWS) or kept until the
    // connection closes (PRESERVE ROWS).
    // The session's copy of such a table ("temp.<physical>"); empty for any other table.
    QString temporaryCopy(const QString &owner, const QString &name);

    // Sequences.
    qint64 nextVal(const QString &owner, const QString &name);
    qint64 currVal(const QString &owner, const QString &name);

    // The session's settings.
    QMap<QString, QString> nls;          // NLS_DATE_FORMAT, ...
    // NLS_COMP LINGUISTIC with a case-insensitive NLS_SORT (BINARY_CI): text compares ignoring case.
    bool caseInsensitiveCompare() const;
    // ORDER BY follows NLS_SORT alone: a _CI sort orders text ignoring case.
    bool caseInsensitiveSort() const;
    QMap<QString, QString> parameters;   // optimizer_mode, cursor_sharing, plscope_settings ...
    QString module, action, clientInfo;
    void refreshSessionRow();
    QString serverVersion();
    void setServerVersion(const QString &v);

    // Translation cache keyed by text and schema; cleared by DDL.
    std::shared_ptr<Translation> translate(const QString &sql);

    // Interrupt support.
    void breakExecution();
    void clearBreak() { m_break = false; }
    bool breakRequested() const { return m_break; }
    // Marks a driver call (execute, fetch) as running, so that a break that comes at any moment
    // of it counts, while a break between calls is not remembered. A break left over when the
    // call ends is dropped, so that it cannot hit a later call.
    class CallScope
    {
    public:
        explicit CallScope(Session &s) : m_s(s), m_gate(s.m_gate) { m_s.m_calls.fetch_add(1); }
        ~CallScope()
        {
            if (m_s.m_calls.fetch_sub(1) == 1) {
                m_s.m_break = false;
                m_s.endCall();
            }
        }
        CallScope(const CallScope &) = delete;
        CallScope &operator=(const CallScope &) = delete;

    private:
        Session &m_s;
        std::lock_guard<std::recursive_mutex> m_gate;
    };
    // Serialises a driver call that needs no transaction (prepare, describe, close) with the
    // handing over of the write lock, which may come from another thread.
    std::recursive_mutex &gate() { return m_gate; }

    // Sharing the write lock (EmbeddedLocks.cpp). Before a statement: a transaction that gave the
    // write lock up takes it again, with its changes (reads too, so that they see them).
    void ensureInflated(bool forWrite);
    // LOCK TABLE and SELECT ... FOR UPDATE on these tables ("OWNER.NAME"): ELockConflict when
    // another transaction holds one of them (any lock for LOCK TABLE, a write lock otherwise).
    void lockTables(const QStringList &physical, bool anyLock);
    // After ELockConflict: gives the write lock up and waits until the holder's transaction ends
    // (ORA-00054 at once under NOWAIT or after the busy timeout, ORA-00060 on a deadlock, ORA-01013
    // on a break). The statement may then run again.
    void waitForLock(const QString &table, bool nowait);
    // Gives the write lock up if the session is idle in a transaction (from another thread).
    bool tryYield();
    // The driver's statements, under the gate.
    void addCursor(SpillableCursor *c) { m_cursors.push_back(c); }
    void removeCursor(SpillableCursor *c) { m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), c), m_cursors.end()); }
    bool writeHeld() const { return m_writeHeld.load(std::memory_order_relaxed); }
    // The sequence numbers written in the transaction, kept over a statement that may run again.
    QHash<std::pair<QString, QString>, qint64> sequenceState() const { return m_seqAdvanced; }
    void setSequenceState(const QHash<std::pair<QString, QString>, qint64> &s) { m_seqAdvanced = s; }
    bool lockReplaying() const { return m_replaying; }
    // The tables of the file a statement reads (cached until DDL), and SELECT ... FOR UPDATE's
    // transaction and locks on them.
    QStringList tablesRead(const QString &sql);
    // Its rows when the translation names them (bind gives the statement's values to the query
    // of their ROWIDs): ELockConflict when another transaction holds one of them or its table.
    void lockForUpdate(const Translation &t, const std::function<void(sqlite3_stmt *)> &bind);
    // Collects the tables that statements prepared meanwhile write, alter or drop (DDL) or read
    // (FOR UPDATE); null stops.
    void collectTables(QSet<QString> *into, bool reads);
    // DDL: ORA-00054 when another transaction holds one of these tables locked.
    void checkDdlLocks(const QSet<QString> &tables);
    // The table a lock trigger stopped the last failing statement at (also when the error came
    // through a PL/SQL trigger); the driver clears it before a statement.
    QString lockConflict;
    qint64 rownumCounter = 0;
    qint64 actionRows = 0; // rows processed by a statement that runs as an action (MERGE)
    int actionWarning = 0; // the warning an action ends with (24344: success with compilation error)

    QString prop(const QString &name);
    void setProp(const QString &name, const QString &value);
    // The kept statement of that text, marked in use; null when it is in use already.
    sqlite3_stmt *keptStatement(const char *sql, bool *&inUse);

    // The PL/SQL engine's state of this session (made on first use, freed before the connection).
    std::shared_ptr<PlsqlState> plsql;

private:
    bool followSynonym(const QString &owner, const QString &name, ResolvedObject &out);
    struct TemporaryCopy
    {
        QString definition; // the file's table, indexes and triggers when the copy was made
        bool deleteOnCommit = true;
        bool aside = false; // renamed "<physical>$kept" while a DDL statement runs
    };
    QHash<QString, TemporaryCopy> m_tempCopies; // by physical name
    QString temporaryDefinition(const QString &physical);
    void makeTemporaryCopy(const QString &physical, TemporaryCopy &copy);
    void restoreTemporaryCopies(bool emptyThem);
    void setTemporaryCopiesAside(bool aside);
    void retireTemporaryCopy(const QString &name);
    int m_retiredCopies = 0;
    void keepSequenceNumbers();
    QHash<std::pair<QString, QString>, qint64> m_seqAdvanced; // last_number written in this transaction
    void openFile(const QString &file, const QString *user = nullptr, const QString *password = nullptr);
    // A logon's account row and its password check, running on a thread of its own.
    struct PendingLogon
    {
        QString user, password;
        bool found = false; // a user that logs on with a password
        QByteArray salt, hash;
        QString status, expiry;
        std::future<bool> verified; // not valid when no thread was to be had
    };
    std::unique_ptr<PendingLogon> m_logon; // started while the file was opened
    std::unique_ptr<PendingLogon> startLogon(const QString &user, const QString &password);
    void makeLogonViewsWhile(const std::future<bool> &check);
    // Sharing the write lock (EmbeddedLocks.cpp).
    friend class LockFile;
    void openLocks(const QString &file);
    void closeLocks() noexcept;
    void beginWrite(bool nowait);            // BEGIN IMMEDIATE, with the locks of others in place
    void prepareLocks();                     // stale locks gone, lock triggers for the others' locks
    bool deflate(const QString &waitFor);    // gives the write lock up keeping the changes
    void inflate();
    void endLocks() noexcept;                // the transaction ended: its lock rows go
    void releaseLockRows();
    void endCall();
    bool idleStatements() const;
    static int busyHandler(void *self, int count);
    void clearSaved() noexcept;
    std::shared_ptr<LockFile> m_lockFile;
    std::recursive_mutex m_gate;
    std::atomic<bool> m_writeHeld{false};
    bool m_deflated = false;   // in a transaction whose changes wait in m_saved
    bool m_published = false;  // the transaction has lock rows in the file
    bool m_replaying = false;
    bool m_nowait = false;     // the busy handler gives up soon
    bool m_wanting = false;    // this session asked other processes for the write lock
    bool m_touchedOther = false; // the transaction wrote rows that cannot be kept aside (temp, catalog)
    bool m_sessionRows = false;  // it wrote the session's own dictionary rows (refreshSessionRow)
    bool m_lockTriggers = false; // lock triggers made; a rollback may bring back old ones, harmless without lock rows
    QString m_lockOwner;       // the owner of the transaction's lock rows
    QString m_lockHolder;      // the owner of the lock a statement last met
    QStringList m_leftOver;    // lock rows that could not be deleted when due (their owners)
    QSet<QString> m_lockedTables; // by LOCK TABLE and FOR UPDATE
    struct ForeignLock
    {
        QString table, owner, mode;
    };
    std::vector<ForeignLock> m_foreignLocks; // those of other transactions, while the write lock is held
    struct SavedRow
    {
        qint64 rowid = 0;
        std::vector<sqlite3_value *> values; // empty: no such row
    };
    struct SavedTable
    {
        QByteArray table;
        QStringList columns;
        std::vector<SavedRow> rows;
    };
    std::vector<std::vector<SavedTable>> m_saved; // one state per savepoint level, the last the newest
    void replay(const std::vector<std::vector<SavedTable>> &levels);
    std::vector<SpillableCursor *> m_cursors;
    QSet<QString> *m_collect = nullptr;
    QHash<QString, QStringList> m_tablesRead;
    qint64 m_tablesReadGen = -1;
    bool m_collectReads = false;
    static int authorizer(void *self, int action, const char *a, const char *b, const char *db, const char *trigger);
    static void updateHook(void *self, int op, const char *db, const char *table, sqlite3_int64 rowid);
    void stampPendingRows(qint64 scn);
    void stampRange(const QByteArray &table, qint64 lo, qint64 hi, qint64 scn);
    void createSessionObjects();
    void createSessionViews();   // temporary tables and dictionary views only
    void finishSessionObjects(); // the rest, once the logon is known to be good
    void finishLogon(const QString &user);
    void writeInstanceRows();    // the session's rows of the instance's settings
    // The tables of the session's and the instance's settings (V$NLS_PARAMETERS, V$PARAMETER,
    // V$VERSION and the like), made with their rows when a view of them is first made.
    void ensureSettingsTables();
    bool settingsTablesLost();
    void writeInstanceTables(const std::vector<std::pair<QString, QString>> &rows);
    bool m_settingsTables = false;
    QHash<QString, QString> m_lowerNames; // the settings' names as V$PARAMETER has them
    bool m_settingsInTxn = false; // made inside the open transaction
    std::vector<std::vector<std::pair<QString, QString>>> m_instanceRows; // of each logon, in order
    struct KeptStatement
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    std::unordered_map<const char *, KeptStatement> m_kept;
    // What refreshSessionRow last wrote to the session's dictionary rows. The session row holds
    // its mark: a rollback that took writes back leaves an older mark, and all is written again.
    struct SessionRows
    {
        qint64 mark = 0; // 0: nothing known, all is written
        QMap<QString, QString> nls, parameters;
        QString version;
        bool inTransaction = false; // written since the transaction began: a rollback may take them back
    } m_rows;
    void restoreSessionRows(); // after a rollback
    qint64 m_rowsMarks = 0;
    void writeSessionRows(const QString &version, const QMap<QString, QString> &all, qint64 mark);
    QVariant transactionAddress() const; // V$SESSION.TADDR while a transaction is open
    QString logonTime(); // V$SESSION.LOGON_TIME: the first time the row is written
    QString m_logonTime;

    QString m_dbName;
    sqlite3 *m_db = nullptr;
    QString m_user, m_schema;
    bool m_admin = false;
    int m_sessionId = 0;
    bool m_inTxn = false;
    qint64 m_txSerial = 0;
    QString m_txId;
    QStringList m_savepoints;
    QMap<QString, qint64> m_currval;
    std::atomic<bool> m_break{false};
    std::atomic<int> m_calls{0};
    std::map<QString, std::shared_ptr<Translation>> m_cache;
    QHash<QString, QStringList> m_dictCols;
    QSet<QString> m_dictViews;  // dictionary views this connection has made
    QStringList m_txnDictViews; // those of them made inside the open transaction
    QHash<QString, std::vector<QString>> m_dictTypes;
    qint64 m_cacheGen = -1;
    // Rows this transaction inserted or updated, per table, stamped with the SCN at commit.
    struct PendingRows
    {
        QByteArray table;
        std::vector<qint64> rowids;
        bool sorted = true;
        bool inserted = false; // some of them came in by INSERT
    };
    std::vector<PendingRows> m_pending;
    size_t m_lastPending = 0;
    std::vector<PendingRows> m_deleted; // rows this transaction deleted, per table
    std::vector<PendingRows> m_lockedRows; // rows it locked by SELECT ... FOR UPDATE, per table
    sqlite3_stmt *m_foreignLookup = nullptr;
    int m_synonymHops = 0;
    struct Visibility
    {
        qint64 serial = -1;
        bool all = false;       // every object, SYS's too
        bool allButSys = false; // every object of the other users
        QSet<QString> granted;  // "OWNER.NAME" with a grant to the user or one of its roles
    } m_visibility;
    sqlite3_stmt *m_rowScnLookup = nullptr;
    std::unique_ptr<WalkStore> m_ownWalks;
};

// The banner of V$VERSION and of the connection for a version text.
QString VersionBanner(const QString &version);

// Catalog (EmbeddedCatalog.cpp)
void CreateCatalog(sqlite3 *db);
// The catalog tables the dictionary views read that older files lack.
void CreateDictionaryTables(sqlite3 *db);
// Makes the dictionary view (and the one it is made from) unless it exists; the names it ensured.
QStringList CreateDictionaryView(sqlite3 *db, const QString &canonical);
// Whether a dictionary view's SELECT is of parts (UNION, INTERSECT, EXCEPT): SQLite's column list
// of such a view takes its declared types from the first part, a query of it from the last.
bool DictionaryViewIsCompound(const QString &canonical);
bool ReadsSessionSettings(const QString &canonical); // a view of the tables of ensureSettingsTables
QString QuoteAliases(const QString &sql); // " AS NAME" -> " AS \"NAME\"" in a view's text
bool IsDictionaryView(const QString &name, QString &canonical);
// Password hashes carry their PBKDF2 cost; a database's own cost (ora_props password_hash_cost)
// applies to hashes made from now on.
int DefaultPasswordHashCost();
int PasswordHashCost(sqlite3 *db);
QByteArray HashPassword(const QString &password, const QByteArray &salt, int cost);
bool VerifyPassword(const QString &password, const QByteArray &salt, const QByteArray &stored);
QByteArray NewSalt();

// Functions (EmbeddedFunctions.cpp)
void RegisterFunctions(sqlite3 *db, Session *session);
QString FormatOraNumber(double d);
// language: an NLS_DATE_LANGUAGE for month and day names (empty: AMERICAN).
// nanos: the fractional second to the nanosecond (-1: the milliseconds of dt).
// firstDay: the territory's first day of the week (1 Monday ... 7 Sunday), for D.
QString FormatDate(const QDateTime &dt, const QString &format, bool *ok = nullptr, const QString &language = QString(),
                   int nanos = -1, int firstDay = 7);
// The parameters an NLS_TERRITORY sets (format, separators, currencies), empty for a territory
// of unknown defaults; and its first day of the week (1 Monday ... 7 Sunday).
QList<QPair<QString, QString>> TerritoryDefaults(const QString &territory);
int FirstDayOf(const QString &territory);
// zone: the offset a TZH/TZM/TZR element read (kNoZone when none).
bool ParseDate(const QString &text, const QString &format, QDateTime &out, int &errCode, const QString &language = QString(),
               int *nanos = nullptr, int *zone = nullptr);
bool IsDateLanguage(const QString &language);
// UPPER and LOWER map each character to one ("ß" stays "ß"), as the server does.
QString OraCase(const QString &text, bool upper);
// Characters as Oracle counts them in AL32UTF8: one outside the BMP (an emoji) is one, not
// QString's two units. CharMid takes a 0-based character position and count.
qsizetype CharCount(const QString &text);
QString CharMid(const QString &text, qsizetype pos, qsizetype count = -1);
// DBMS_RANDOM.STRING: option U, L, A, X or P; at most 4000 characters.
QString RandomString(const QString &option, qint64 length);

// INTERVAL values (EmbeddedInterval.cpp): DAY TO SECOND as whole nanoseconds, YEAR TO MONTH as
// whole months. A literal's text for its leading and trailing fields ("DAY", "SECOND"; trailing
// empty for one field); false when Oracle rejects it.
bool ParseIntervalLiteral(const QString &text, const QString &leading, const QString &trailing, bool &yearToMonth, qint64 &value);
// Shown with the leading and fractional precision (DAY(2) TO SECOND(6) unless said otherwise).
QString IntervalDsText(qint64 nanos, int dayDigits = 2, int fractionDigits = 6);
QString IntervalYmText(qint64 months);
// Text as a JSON string, quoted and escaped.
QString JsonString(const QString &s);
// EXTRACT's fields of a datetime's wall time (nanos: its fraction) and of an interval; false for
// a field the value has not.
bool DatetimeField(const QString &field, const QDateTime &dt, int nanos, dec::Decimal &out);
bool IntervalField(const QString &field, qint64 value, bool yearToMonth, dec::Decimal &out);
void RegisterIntervalFunctions(sqlite3 *db);
// The hidden columns of hierarchical queries and recursive WITH elements (EmbeddedRecursive.cpp).
void RegisterRecursiveFunctions(sqlite3 *db, Session *session);

// Translation (EmbeddedTranslator.cpp)
std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql);
// With lobLocators, LOB columns of a query's table rows come as rowids for the driver's locators
// (only for statements the driver runs itself: views and CREATE TABLE AS keep whole values).
std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql, bool lobLocators);
OraType TypeFromName(const QString &typeName);

// DDL and other statements that run as actions (EmbeddedDdl.cpp)
bool TranslateDdl(Session &s, const QString &sql, const std::vector<Token> &toks, Translation &t);
// Regenerates the SQLite triggers and indexes that carry a table's constraints.
void RebuildConstraintObjects(Session &s, const QString &owner, const QString &table);
void DropConstraintObjects(sqlite3 *db, const QString &owner, const QString &table);

// Maps an SQLite error to EOraError in Oracle's terms.
[[noreturn]] void ThrowMapped(Session &s, int rc, const QString &sql, const QString &original);

} // namespace oda::embedded
