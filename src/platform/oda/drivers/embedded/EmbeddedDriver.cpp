// The embedded driver: IDriver/IConnection/IStatement over the engine's sessions, the database
// folder, database creation from scripts, and the test hooks.
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/OraTimeStamp.h"
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"
#include "platform/oda/FetchCells.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

static void InitEmbeddedResources() { Q_INIT_RESOURCE(embedded); }

namespace oda::embedded {

namespace {

QMutex g_folderMutex;
QString g_folder;
std::atomic<int> g_failNext{0};

QString LostText(int code)
{
    switch (code) {
    case 3113: return QStringLiteral("end-of-file on communication channel");
    case 3114: return QStringLiteral("not connected to ORACLE");
    case 3135: return QStringLiteral("connection lost contact");
    case 1012: return QStringLiteral("not logged on");
    case 28: return QStringLiteral("your session has been killed");
    case 12571: return QStringLiteral("TNS:packet writer failure");
    case 12560: return QStringLiteral("TNS:protocol adapter error");
    default: return QStringLiteral("connection lost");
    }
}

enum class Conv : unsigned char { Any, Number, Date, Timestamp, Text, Blob, Locator, IntervalDs, IntervalDsWide, IntervalYm, Cursor };

OraType TypeOfCatalogColumn(const ColumnInfo &c) { return TypeFromName(c.dataType); }

// "YYYY-MM-DD HH:MM:SS", the form a fetch may hand over raw for a DATE.
bool PlainDateText(const char *t, int len)
{
    if (len != 19)
        return false;
    for (int i = 0; i < len; ++i) {
        const char ch = t[i];
        const bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (sep ? ch != (i < 10 ? '-' : i == 10 ? ' ' : ':') : (ch < '0' || ch > '9'))
            return false;
    }
    return true;
}

// A local QDateTime costs a mktime() (and with it a look at the time zone file) each time it is
// made: far more than reading the row. Fetched dates repeat (days, a load's timestamp), so each
// date column keeps the values of the last distinct texts it met.
class DateMemo
{
public:
    // The value of a DATE or TIMESTAMP text: its QDateTime, or the text itself when it is no date.
    QVariant value(const char *text, int len)
    {
        const QDateTime *dt = find(text, len);
        return dt ? QVariant(*dt) : QVariant(QString::fromUtf8(text, len));
    }
    // The same, made at the end of out.
    void append(std::vector<QVariant> &out, const char *text, int len)
    {
        if (const QDateTime *dt = find(text, len))
            out.emplace_back(*dt);
        else
            out.emplace_back(QString::fromUtf8(text, len));
    }

private:
    const QDateTime *find(const char *text, int len)
    {
        if (len <= 0 || len > kMaxText)
            return parse(text, len, m_uncached) ? &m_uncached : nullptr;
        Entry &e = m_entries[slot(text, len)];
        if (e.len == len && std::memcmp(e.text, text, size_t(len)) == 0)
            return &e.value;
        e.len = -1;
        if (!parse(text, len, e.value))
            return nullptr;
        e.len = len;
        std::memcpy(e.text, text, size_t(len));
        return &e.value;
    }
    // A hash of the text in 8-byte words (a date's text is 19 bytes or more: three words, with
    // one multiply each); the entry's own text decides a hit.
    static size_t slot(const char *text, int len)
    {
        quint64 h = quint64(len);
        auto word = [text](int at) {
            quint64 w;
            std::memcpy(&w, text + at, sizeof w);
            return w;
        };
        if (len < 8) {
            quint64 w = 0;
            std::memcpy(&w, text, size_t(len));
            h ^= w;
        } else {
            for (int at = 0; at + 8 < len; at += 8)
                h = (h ^ word(at)) * 0x9E3779B97F4A7C15ull;
            h ^= word(len - 8);
        }
        h *= 0x9E3779B97F4A7C15ull;
        return size_t(h >> 58); // kEntries = 64
    }
    static bool parse(const char *text, int len, QDateTime &dt)
    {
        if (!ParseDateText(text, len, dt))
            return false;
        const int zone = ZoneOffsetOf(text, len);
        if (zone != kNoZone)
            dt.setOffsetFromUtc(zone);
        return true;
    }
    static constexpr int kMaxText = 32, kEntries = 64;
    struct Entry
    {
        int len = -1;
        char text[kMaxText];
        QDateTime value;
    };
    std::array<Entry, kEntries> m_entries;
    QDateTime m_uncached;
};

class EmbeddedStatement;

// Shared by a connection and its statements, so that a statement may outlive its connection.
struct ConnState
{
    std::unique_ptr<Session> session;
    std::atomic<bool> dead{false};

    void check()
    {
        const int code = g_failNext.exchange(0);
        if (code) {
            dead = true;
            Throw(code, LostText(code));
        }
        if (dead)
            Throw(3114, LostText(3114));
    }
};

std::atomic<qint64> g_lobReads{0};
std::atomic<qint64> g_sortingExecutions{0};

// A LOB of a table row, read by rowid on the session that fetched it, when asked.
class EmbeddedLob : public ILobLocator
{
public:
    EmbeddedLob(std::weak_ptr<ConnState> c, std::shared_ptr<const Translation> t, size_t lob, qint64 rowid)
        : m_conn(std::move(c)), m_t(std::move(t)), m_lob(lob), m_rowid(rowid)
    {
    }
    qint64 length() override
    {
        const Translation::LobColumn &l = col();
        const QString c = QuoteName(l.name);
        // Characters for a CLOB, bytes for a BLOB; the content is not handed out.
        const QString expr = l.type == OraType::Blob
            ? QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN length(%1) ELSE length(CAST(%1 AS BLOB)) END").arg(c)
            : QStringLiteral("length(CAST(%1 AS TEXT))").arg(c);
        const QVariant v = query(expr, false);
        return v.isNull() ? 0 : v.toLongLong();
    }
    QByteArray readBytes() override
    {
        const QVariant v = query(QuoteName(col().name), true);
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        return v.toString().toUtf8();
    }
    QString readText() override
    {
        const QVariant v = query(QuoteName(col().name), true);
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }

private:
    const Translation::LobColumn &col() const { return m_t->lobColumns[m_lob]; }

    QVariant query(const QString &expr, bool content)
    {
        const std::shared_ptr<ConnState> c = m_conn.lock();
        if (!c)
            Throw(3114, LostText(3114));
        c->check();
        Session::CallScope call(*c->session);
        c->session->ensureInflated(false); // its own uncommitted content too
        const Translation::LobColumn &l = col();
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(expr, l.physical);
        sqlite3_stmt *st = nullptr;
        const QByteArray u = sql.toUtf8();
        // A table dropped since the fetch leaves the locator with nothing to read.
        if (sqlite3_prepare_v2(c->session->db(), u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            Throw(22922, QStringLiteral("nonexistent LOB value"));
        }
        sqlite3_bind_int64(st, 1, m_rowid);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(st);
            if (rc == SQLITE_DONE)
                Throw(22922, QStringLiteral("nonexistent LOB value"));
            ThrowMapped(*c->session, rc, sql, sql);
        }
        const QVariant v = ColumnValue(st, 0);
        sqlite3_finalize(st);
        if (content)
            ++g_lobReads;
        return v;
    }

    std::weak_ptr<ConnState> m_conn;
    std::shared_ptr<const Translation> m_t;
    size_t m_lob;
    qint64 m_rowid;
};

BindParam *FindParam(std::vector<BindParam> &params, const QString &name, bool quoted)
{
    for (BindParam &p : params) {
        if (quoted ? p.name == name : p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    if (quoted) // the layer may hand quoted names upper-cased or as written
        for (BindParam &p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

class EmbeddedStatement : public IStatement, public SpillableCursor
{
public:
    explicit EmbeddedStatement(std::shared_ptr<ConnState> c)
        : m_conn(std::move(c))
    {
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        m_conn->session->addCursor(this);
    }
    ~EmbeddedStatement() override
    {
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        m_conn->session->removeCursor(this);
        finalize();
    }

    // Called under the gate, between driver calls.
    bool spill() override
    {
        if (!m_open || !m_hasRow)
            return true;
        if (m_adopted)
            return false;
        // A bounded number of rows: beyond it the holder keeps the lock, as with any cursor.
        constexpr size_t kMaxSpilled = 10000;
        const int n = int(m_conv.size());
        const Session::StatementClock clock(*m_conn->session, &m_now);
        const Session::WalkScope walks(*m_conn->session, &m_walks);
        try {
            // Counted over the buffer, so that asking again and again reads no further.
            while (m_hasRow && m_spilled.size() - m_spillAt < kMaxSpilled * size_t(n)) {
                for (int i = 0; i < n; ++i)
                    append(m_spilled, i);
                const int rc = sqlite3_step(m_stmt);
                if (rc == SQLITE_ROW)
                    continue;
                m_hasRow = false;
                sqlite3_reset(m_stmt);
                if (rc != SQLITE_DONE)
                    ThrowMapped(*m_conn->session, rc, m_t->sql, m_sql);
            }
        } catch (const EOraError &e) {
            m_spillError = std::make_unique<EOraError>(e); // raised by the fetch that gets there
            m_hasRow = false;
        }
        return !m_hasRow;
    }

    void prepare(const QString &sql) override
    {
        m_conn->check();
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        finalize();
        m_sql = sql;
        m_t = m_conn->session->translate(sql);
    }

    StatementKind kind() const override { return m_t ? m_t->kind : StatementKind::Unknown; }
    QStringList bindNames() const override
    {
        if (!m_t)
            return {};
        QStringList names = m_t->binds;
        for (const QString &r : m_t->returningInto)
            if (!names.contains(r, Qt::CaseInsensitive))
                names << r;
        return names;
    }

    void execute(std::vector<BindParam> &params) override
    {
        m_conn->check();
        if (!m_t)
            Throw(1003, QStringLiteral("no statement parsed"));
        Session &s = *m_conn->session;
        Session::CallScope call(s);
        closeCursor();
        const Session::WalkScope walks(s, &m_walks);
        // A statement that meets a lock of another transaction waits for it and runs again
        // (nothing of it stayed); inside an action only LOCK TABLE may.
        for (;;) {
            const auto sequences = s.sequenceState();
            s.lockConflict.clear();
            try {
                run(s, params);
                return;
            } catch (const EOraError &e) {
                if (e.ErrorCode() != 54 || s.lockConflict.isEmpty() || (m_t->action && !m_t->retryOnLock))
                    throw;
                const QString table = std::exchange(s.lockConflict, QString());
                s.setSequenceState(sequences);
                s.waitForLock(table, m_t->nowait);
                m_walks.clear();
            }
        }
    }

    void run(Session &s, std::vector<BindParam> &params)
    {
        m_rows = 0;
        m_warning = 0;
        if (m_t->action) {
            // Statements of the transaction itself (COMMIT, ROLLBACK, LOCK TABLE) need not see it.
            if (m_t->kind != StatementKind::Transaction)
                s.ensureInflated(false);
            s.actionRows = 0;
            s.actionWarning = 0;
            m_t->action(s, params);
            m_rows = s.actionRows;
            m_warning = s.actionWarning;
            // REF CURSORs come back as statements of their own, fetched where the block left them.
            for (BindParam &p : params) {
                OpenCursor oc;
                if (CursorOfValue(p.value, oc)) {
                    auto cur = std::make_shared<EmbeddedStatement>(m_conn);
                    cur->adopt(oc);
                    p.value = QVariant::fromValue(CursorPtr(cur));
                }
            }
            // DDL may have changed what later statements mean.
            return;
        }
        if (m_t->forUpdate) {
            s.lockForUpdate(*m_t, [&](sqlite3_stmt *lock) { bindParams(lock, params); });
        } else if (m_t->isDml) {
            s.beginTransaction(m_t->nowait);
        } else {
            s.ensureInflated(false);
        }
        m_now.reset();
        const Session::StatementClock clock(s, &m_now);
        // Sorting NUMBER columns as stored lets SQLite read their index in order; that is right
        // while none of them holds a long number, which only a look at this execution's data
        // can tell (another session may have stored one since the statement was prepared).
        const bool fast = !m_t->fastSql.isEmpty() && !longSortKeys(s);
        useStatement(s, fast ? m_t->fastSql : m_t->sql);
        bindParams(params);
        s.rownumCounter = 0;
        ++s.executionSerial;
        int rc = sqlite3_step(m_stmt);
        // Once the statement reads, the probes see its snapshot: look again, for a long number
        // committed between the first look and the read.
        if (fast && rc == SQLITE_ROW && longSortKeys(s)) {
            sqlite3_reset(m_stmt);
            useStatement(s, m_t->sql);
            bindParams(params);
            s.rownumCounter = 0;
            rc = sqlite3_step(m_stmt);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            ThrowMapped(s, rc, m_stmtSql, m_sql);
        }
        if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 1) > 0)
            ++g_sortingExecutions;
        if (m_t->kind == StatementKind::Select) {
            m_hasRow = rc == SQLITE_ROW;
            m_open = true;
            if (!m_described)
                describeColumns();
            return;
        }
        // DML
        if (!m_t->returningInto.isEmpty()) {
            if (rc == SQLITE_ROW) {
                const int n = sqlite3_column_count(m_stmt);
                for (int i = 0; i < n && i < m_t->returningInto.size(); ++i) {
                    BindParam *p = FindParam(params, m_t->returningInto[i], false);
                    if (!p)
                        Throw(1008, QStringLiteral("not all variables bound"));
                    p->value = convertReturning(i, p->type);
                }
            }
            int r = rc;
            while (r == SQLITE_ROW)
                r = sqlite3_step(m_stmt);
            if (r != SQLITE_DONE) {
                sqlite3_reset(m_stmt);
                ThrowMapped(s, r, m_t->sql, m_sql);
            }
        }
        m_rows = sqlite3_changes64(s.db());
        sqlite3_reset(m_stmt);
    }

    std::vector<ColumnDesc> describe() override
    {
        m_conn->check();
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        if (!m_t || m_t->kind != StatementKind::Select)
            return {};
        if (!m_stmt) {
            const QByteArray u = m_t->sql.toUtf8();
            const int rc = sqlite3_prepare_v2(m_conn->session->db(), u.constData(), int(u.size()), &m_stmt, nullptr);
            if (rc != SQLITE_OK) {
                m_stmt = nullptr;
                ThrowMapped(*m_conn->session, rc, m_t->sql, m_sql);
            }
            m_stmtSql = m_t->sql;
        }
        if (!m_described)
            describeColumns();
        return m_desc;
    }

    int fetch(RowBlock &out, int maxRows) override
    {
        m_conn->check();
        // Before the first look at the cursor: a hand-over may read its rows ahead meanwhile.
        const Session::CallScope call(*m_conn->session);
        if (!m_open || (!m_hasRow && !spilled()))
            return 0;
        const int n = int(m_conv.size());
        out.columnCount = n;
        std::vector<QVariant> &values = out.values;
        values.reserve(values.size() + size_t(maxRows) * size_t(n));
        int done = 0;
        if (spilled())
            done = takeSpilled(maxRows, [&](const QVariant *row, int) { values.insert(values.end(), row, row + n); });
        // Rows already converted stay in the block when an error follows.
        return done + stepRows(maxRows - done, [&](int) {
            for (int i = 0; i < n; ++i)
                append(values, i);
        });
    }

    int fetchRaw(IRawRowSink &sink, int maxRows) override
    {
        m_conn->check();
        // Before the first look at the cursor: a hand-over may read its rows ahead meanwhile.
        const Session::CallScope call(*m_conn->session);
        if (!m_open || (!m_hasRow && !spilled()))
            return 0;
        const int n = int(m_conv.size());
        int done = 0;
        if (spilled())
            done = takeSpilled(maxRows, [&](const QVariant *row, int r) {
                for (int i = 0; i < n; ++i) {
                    RawCell c;
                    if (!row[i].isNull()) {
                        c.kind = RawCell::Variant;
                        c.value = &row[i];
                    }
                    sink.cell(r, i, c);
                }
            });
        return done + stepRows(maxRows - done, [&](int row) {
            for (int i = 0; i < n; ++i)
                rawCell(sink, done + row, i);
        });
    }

    qint64 rowsAffected() const override { return m_rows; }
    void close() override
    {
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        closeCursor();
    }
    int warningCode() const override { return m_warning; }

    // Takes over an open query of a PL/SQL cursor; the cursor keeps the statement.
    void adopt(const OpenCursor &oc)
    {
        finalize();
        m_cursorOwner = oc.owner;
        m_adopted = true;
        m_stmt = oc.stmt;
        m_t = std::const_pointer_cast<Translation>(oc.t);
        m_sql = m_t->sql;
        m_stmtSql = m_t->sql;
        m_open = true;
        m_hasRow = false;
        if (!oc.done) {
            Session::CallScope call(*m_conn->session);
            const Session::WalkScope walks(*m_conn->session, &m_walks);
            const int rc = sqlite3_step(m_stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                ThrowMapped(*m_conn->session, rc, m_t->sql, m_sql);
            m_hasRow = rc == SQLITE_ROW;
        }
        describeColumns();
    }


private:
    bool spilled() const { return m_spillAt < m_spilled.size() || m_spillError; }

    // Hands rows read by spill() to take(row values, row index), up to maxRows; then the error
    // the spill met, if any.
    template <typename Take> int takeSpilled(int maxRows, Take &&take)
    {
        const Session::CallScope call(*m_conn->session);
        const size_t n = m_conv.size();
        int count = 0;
        for (; count < maxRows && m_spillAt + n <= m_spilled.size() && n > 0; ++count, m_spillAt += n, ++m_rows)
            take(m_spilled.data() + m_spillAt, count);
        if (m_spillAt >= m_spilled.size()) {
            m_spilled.clear();
            m_spillAt = 0;
            if (m_spillError && count == 0) {
                const EOraError e = *m_spillError;
                m_spillError.reset();
                m_open = false;
                throw e;
            }
        }
        return count;
    }

    // Makes m_stmt the prepared statement of sql, keeping the other text of the translation
    // prepared beside it.
    void useStatement(Session &s, const QString &sql)
    {
        if (m_stmt && m_stmtSql == sql) {
            sqlite3_reset(m_stmt);
            return;
        }
        if (m_spare && m_spareSql == sql && !m_adopted) {
            if (m_stmt)
                sqlite3_reset(m_stmt);
            std::swap(m_stmt, m_spare);
            std::swap(m_stmtSql, m_spareSql);
            return; // the same result columns: the description holds
        }
        sqlite3_stmt *keep = nullptr;
        QString keepSql;
        if (m_stmt && !m_adopted && (m_stmtSql == m_t->sql || m_stmtSql == m_t->fastSql)) {
            sqlite3_reset(m_stmt);
            keep = std::exchange(m_stmt, nullptr);
            keepSql = m_stmtSql;
        }
        finalize();
        m_spare = keep;
        m_spareSql = keepSql;
        const QByteArray u = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(s.db(), u.constData(), int(u.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            m_stmt = nullptr;
            ThrowMapped(s, rc, sql, m_sql);
        }
        m_stmtSql = sql;
        m_described = false;
    }

    void bindParams(std::vector<BindParam> &params) { bindParams(m_stmt, params); }

    // A statement with the binds of the translation (its own or the rows that FOR UPDATE locks).
    void bindParams(sqlite3_stmt *stmt, std::vector<BindParam> &params)
    {
        sqlite3_clear_bindings(stmt);
        for (int i = 0; i < m_t->binds.size(); ++i) {
            BindParam *p = FindParam(params, m_t->binds[i], m_t->bindQuoted[size_t(i)]);
            if (!p)
                Throw(1008, QStringLiteral("not all variables bound"));
            // An empty text bound as a CLOB is an empty LOB, as EMPTY_CLOB() gives; a VARCHAR2's '' is NULL.
            if (p->type == ParamType::Clob && p->value.isValid() && !p->value.isNull() && p->value.typeId() == QMetaType::QString
                && p->value.toString().isEmpty())
                sqlite3_bind_text(stmt, i + 1, "", 0, SQLITE_STATIC);
            else
                BindValue(stmt, i + 1, p->value);
        }
    }

    // Whether a column that fastSql sorts as stored holds a long number (or text) now; when
    // a probe cannot tell, the answer is yes.
    bool longSortKeys(Session &s)
    {
        m_probes.resize(size_t(m_t->orderProbes.size()), nullptr);
        for (size_t i = 0; i < m_probes.size(); ++i) {
            if (!m_probes[i]) {
                const QByteArray u = m_t->orderProbes[int(i)].toUtf8();
                if (sqlite3_prepare_v2(s.db(), u.constData(), int(u.size()), &m_probes[i], nullptr) != SQLITE_OK) {
                    sqlite3_finalize(m_probes[i]);
                    m_probes[i] = nullptr;
                    return true;
                }
            }
            const int rc = sqlite3_step(m_probes[i]);
            sqlite3_reset(m_probes[i]);
            if (rc != SQLITE_DONE)
                return true;
        }
        return false;
    }

    // Hands the current row to take(row index) and steps on, up to maxRows rows.
    template <typename Take> int stepRows(int maxRows, Take &&take)
    {
        Session::CallScope call(*m_conn->session);
        const Session::StatementClock clock(*m_conn->session, &m_now);
        const Session::WalkScope walks(*m_conn->session, &m_walks);
        // The connection's mutex is held for the whole block: each sqlite3_column_* call takes it
        // again as its owner, which costs no atomic operation, and the cells may be read with
        // sqlite3_value_* under it.
        sqlite3_mutex *const mx = sqlite3_db_mutex(m_conn->session->db());
        sqlite3_mutex_enter(mx);
        const auto leave = qScopeGuard([mx] { sqlite3_mutex_leave(mx); });
        int count = 0;
        while (m_hasRow && count < maxRows) {
            take(count);
            ++count;
            ++m_rows;
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW)
                continue;
            m_hasRow = false;
            if (rc != SQLITE_DONE) {
                const int r = rc;
                sqlite3_reset(m_stmt);
                m_open = false;
                ThrowMapped(*m_conn->session, r, m_t->sql, m_sql);
            }
            sqlite3_reset(m_stmt);
        }
        return count;
    }

    // The cell as SQLite holds it where that is already the value convert() gives.
    void rawCell(IRawRowSink &sink, int row, int i) const
    {
        RawCell c;
        const int st = sqlite3_column_type(m_stmt, i);
        const Conv conv = m_conv[size_t(i)];
        if (st == SQLITE_NULL) {
            sink.cell(row, i, c);
            return;
        }
        if (conv == Conv::Number && st == SQLITE_INTEGER) {
            c.kind = RawCell::Integer;
            c.integer = sqlite3_column_int64(m_stmt, i);
        } else if (conv == Conv::Number && st == SQLITE_FLOAT) {
            c.kind = RawCell::Double;
            c.real = sqlite3_column_double(m_stmt, i);
        } else if (conv == Conv::Text && st == SQLITE_TEXT) {
            c.kind = RawCell::Text;
            c.data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            c.size = sqlite3_column_bytes(m_stmt, i);
        } else if (conv == Conv::Date && st == SQLITE_TEXT
                   && PlainDateText(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i))) {
            c.kind = RawCell::Text;
            c.data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            c.size = sqlite3_column_bytes(m_stmt, i);
        } else if (conv == Conv::Blob && st == SQLITE_BLOB) {
            c.kind = RawCell::Bytes;
            c.data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            c.size = sqlite3_column_bytes(m_stmt, i);
        } else {
            const QVariant v = convert(i);
            c.kind = RawCell::Variant;
            c.value = &v;
            sink.cell(row, i, c);
            return;
        }
        sink.cell(row, i, c);
    }

    void closeCursor()
    {
        if (m_stmt && m_open)
            sqlite3_reset(m_stmt);
        m_open = false;
        m_hasRow = false;
        m_walks.clear();
        m_spilled.clear();
        m_spillAt = 0;
        m_spillError.reset();
    }

    void finalize()
    {
        if (m_stmt && !m_adopted)
            sqlite3_finalize(m_stmt);
        sqlite3_finalize(m_spare);
        m_spare = nullptr;
        m_spareSql.clear();
        for (sqlite3_stmt *p : m_probes)
            sqlite3_finalize(p);
        m_probes.clear();
        m_adopted = false;
        m_cursorOwner.reset();
        m_walks.clear();
        m_stmt = nullptr;
        m_open = m_hasRow = false;
        m_spilled.clear();
        m_spillAt = 0;
        m_spillError.reset();
        m_stmtSql.clear();
        m_described = false;
    }

    void describeColumns()
    {
        Session &s = *m_conn->session;
        const int n = sqlite3_column_count(m_stmt);
        m_desc.clear();
        m_conv.clear();
        m_memo.clear();
        for (int i = 0; i < n; ++i) {
            ColumnDesc d;
            d.name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            OraType t = size_t(i) < m_t->columnTypes.size() ? m_t->columnTypes[size_t(i)] : OraType::Unknown;
            const char *ot = sqlite3_column_table_name(m_stmt, i);
            const char *oc = sqlite3_column_origin_name(m_stmt, i);
            const Translation::LobColumn *lob = nullptr;
            for (const Translation::LobColumn &l : m_t->lobColumns)
                if (l.column == i)
                    lob = &l;
            bool fromCatalog = false;
            if ((ot && oc) || lob) {
                const QString phys = lob ? lob->owner + QLatin1Char('.') + lob->table : QString::fromUtf8(ot);
                const int dot = phys.indexOf(QLatin1Char('.'));
                if (dot > 0 && !phys.startsWith(QLatin1String("ora_"))) {
                    const QString owner = phys.left(dot), table = phys.mid(dot + 1);
                    const QString col = lob ? lob->name : QString::fromUtf8(oc);
                    for (const ColumnInfo &c : s.columns(owner, table)) {
                        if (c.name.compare(col, Qt::CaseInsensitive) != 0)
                            continue;
                        d.typeName = c.dataType;
                        d.dataSize = c.length;
                        d.charLength = c.charLength;
                        d.charSemantics = c.charUsed;
                        d.precision = c.precision < 0 ? 0 : c.precision;
                        d.scale = c.precision < 0 && c.scale < 0 ? -127 : (c.scale < 0 ? 0 : c.scale);
                        d.nullable = c.nullable;
                        d.originOwner = owner;
                        d.originTable = table;
                        d.originColumn = c.name;
                        if (t == OraType::Unknown || t == TypeOfCatalogColumn(c) || t == OraType::Varchar2 || t == OraType::Number)
                            t = TypeOfCatalogColumn(c);
                        fromCatalog = true;
                        break;
                    }
                }
            }
            if (t == OraType::Unknown) {
                const char *decl = sqlite3_column_decltype(m_stmt, i);
                if (decl)
                    t = TypeFromName(QString::fromUtf8(decl));
            }
            if (t == OraType::Unknown && m_hasRow) {
                switch (sqlite3_column_type(m_stmt, i)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    t = OraType::Number;
                    break;
                case SQLITE_BLOB: {
                    // A NUMBER of more digits than SQLite's types hold is stored as a tagged blob.
                    dec::Decimal x;
                    t = dec::Decode(static_cast<const unsigned char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i), x)
                        ? OraType::Number
                        : OraType::Raw;
                    break;
                }
                case SQLITE_TEXT: {
                    QDateTime dt;
                    t = ParseDateText(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i), dt)
                        ? OraType::Date
                        : OraType::Varchar2;
                    break;
                }
                default:
                    t = OraType::Varchar2;
                }
            }
            if (t == OraType::Unknown)
                t = OraType::Varchar2;
            d.type = t;
            if (!fromCatalog) {
                switch (t) {
                case OraType::Number: d.typeName = QStringLiteral("NUMBER"); d.dataSize = 22; d.scale = -127; break;
                case OraType::Date: d.typeName = QStringLiteral("DATE"); d.dataSize = 7; break;
                case OraType::Timestamp: d.typeName = QStringLiteral("TIMESTAMP"); d.dataSize = 11; d.scale = 6; break;
                case OraType::TimestampTZ: d.typeName = QStringLiteral("TIMESTAMP WITH TIME ZONE"); d.dataSize = 13; d.scale = 6; break;
                case OraType::Raw: d.typeName = QStringLiteral("RAW"); d.dataSize = 2000; break;
                case OraType::Blob: d.typeName = QStringLiteral("BLOB"); d.dataSize = 4000; break;
                case OraType::Clob: d.typeName = QStringLiteral("CLOB"); d.dataSize = 4000; break;
                case OraType::Long: d.typeName = QStringLiteral("LONG"); d.dataSize = 0; break;
                case OraType::RowId: d.typeName = QStringLiteral("ROWID"); d.dataSize = 18; break;
                case OraType::IntervalDS: d.typeName = QStringLiteral("INTERVAL DAY(2) TO SECOND(6)"); d.dataSize = 11; break;
                case OraType::IntervalYM: d.typeName = QStringLiteral("INTERVAL YEAR(2) TO MONTH"); d.dataSize = 5; break;
                case OraType::Cursor: d.typeName = QStringLiteral("REF CURSOR"); d.dataSize = 0; break;
                default: d.typeName = QStringLiteral("VARCHAR2"); d.dataSize = 4000; d.charLength = 4000; break;
                }
            }
            Conv cv = Conv::Any;
            switch (t) {
            case OraType::Number: case OraType::BinaryDouble: case OraType::BinaryFloat: cv = Conv::Number; break;
            case OraType::Date: cv = Conv::Date; break;
            case OraType::Timestamp: case OraType::TimestampTZ: case OraType::TimestampLTZ: cv = Conv::Timestamp; break;
            case OraType::Raw: case OraType::LongRaw: case OraType::Blob: cv = Conv::Blob; break;
            case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar: case OraType::Long:
            case OraType::Clob: case OraType::NClob: case OraType::RowId: cv = Conv::Text; break;
            case OraType::IntervalDS: cv = Conv::IntervalDs; break;
            case OraType::IntervalYM: cv = Conv::IntervalYm; break;
            case OraType::Cursor: cv = Conv::Cursor; break;
            default: break;
            }
            if (lob)
                cv = Conv::Locator;
            if (t == OraType::IntervalDS && !fromCatalog
                && std::find(m_t->wideIntervalColumns.begin(), m_t->wideIntervalColumns.end(), i) != m_t->wideIntervalColumns.end()) {
                d.typeName = QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
                cv = Conv::IntervalDsWide;
            }
            m_desc.push_back(d);
            m_conv.push_back(cv);
        }
        m_described = true;
    }

    QVariant convert(int i) const
    {
        // Each sqlite3_column_* call takes the connection's mutex; the row's value is read once
        // and its type, numbers and length from it. The text itself still comes through
        // sqlite3_column_text, which makes it UTF-8 under the mutex where it must convert.
        sqlite3_value *const cv = sqlite3_column_value(m_stmt, i);
        const int st = sqlite3_value_type(cv);
        if (st == SQLITE_NULL)
            return QVariant();
        switch (m_conv[size_t(i)]) {
        case Conv::Number:
            if (st == SQLITE_INTEGER)
                return QVariant(qlonglong(sqlite3_value_int64(cv)));
            if (st == SQLITE_FLOAT) {
                const double d = sqlite3_value_double(cv);
                if (std::floor(d) == d && std::fabs(d) < 9.0e15)
                    return QVariant(qlonglong(d));
                return QVariant(d);
            }
            if (st == SQLITE_BLOB) {
                // More digits than a double holds: the exact text, as NUMBER fields hold it.
                dec::Decimal x;
                if (dec::Decode(static_cast<const unsigned char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i), x))
                    return QVariant(QString::fromStdString(dec::PlainText(x)));
            }
            break;
        case Conv::Date:
            if (st == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                return memo(i).value(text, sqlite3_value_bytes(cv));
            }
            break;
        case Conv::Timestamp:
            if (st == SQLITE_TEXT) {
                // Every fractional digit and the zone as stored.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                TOraTimeStamp t;
                if (TOraTimeStamp::Parse(text, sqlite3_value_bytes(cv), t))
                    return QVariant::fromValue(t);
            }
            break;
        case Conv::Text:
            if (st == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(cv)));
            }
            if (st == SQLITE_INTEGER)
                return QVariant(QString::number(sqlite3_value_int64(cv)));
            if (st == SQLITE_FLOAT)
                return QVariant(FormatOraNumber(sqlite3_value_double(cv)));
            if (st == SQLITE_BLOB) {
                dec::Decimal x;
                if (dec::Decode(static_cast<const unsigned char *>(sqlite3_value_blob(cv)), sqlite3_value_bytes(cv), x))
                    return QVariant(QString::fromStdString(dec::OraText(x)));
            }
            break;
        case Conv::IntervalDs:
        case Conv::IntervalDsWide:
        case Conv::IntervalYm:
            // Shown as Oracle writes intervals.
            if (st == SQLITE_INTEGER) {
                const qint64 v = sqlite3_value_int64(cv);
                switch (m_conv[size_t(i)]) {
                case Conv::IntervalDs: return QVariant(IntervalDsText(v));
                case Conv::IntervalDsWide: return QVariant(IntervalDsText(v, 9, 9));
                default: return QVariant(IntervalYmText(v));
                }
            }
            break;
        case Conv::Blob:
            if (st == SQLITE_BLOB)
                return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
            break;
        case Conv::Cursor:
            // A CURSOR column: the row's cursor becomes a statement of its own, ready to fetch.
            if (st == SQLITE_INTEGER) {
                OpenCursor oc;
                if (!TakeRowCursor(*m_conn->session, sqlite3_column_int64(m_stmt, i), oc))
                    return QVariant();
                auto cur = std::make_shared<EmbeddedStatement>(m_conn);
                cur->adopt(oc);
                return QVariant::fromValue(CursorPtr(cur));
            }
            return QVariant();
        case Conv::Locator:
            for (size_t k = 0; k < m_t->lobColumns.size(); ++k)
                if (m_t->lobColumns[k].column == i)
                    return QVariant::fromValue(LobLocatorPtr(
                        std::make_shared<EmbeddedLob>(m_conn, m_t, k, sqlite3_column_int64(m_stmt, i))));
            break;
        default:
            break;
        }
        return ColumnValue(m_stmt, i);
    }

    // convert(i) made in its place at the end of out: the common cells build their value in the
    // vector, with no temporary QVariant to move and destroy.
    void append(std::vector<QVariant> &out, int i) const
    {
        sqlite3_value *const cv = sqlite3_column_value(m_stmt, i);
        const int st = sqlite3_value_type(cv);
        if (st == SQLITE_NULL) {
            out.emplace_back();
            return;
        }
        switch (m_conv[size_t(i)]) {
        case Conv::Number:
            if (st == SQLITE_INTEGER) {
                out.emplace_back(qlonglong(sqlite3_value_int64(cv)));
                return;
            }
            if (st == SQLITE_FLOAT) {
                const double d = sqlite3_value_double(cv);
                if (std::floor(d) == d && std::fabs(d) < 9.0e15)
                    out.emplace_back(qlonglong(d));
                else
                    out.emplace_back(d);
                return;
            }
            break;
        case Conv::Date:
            // Under the mutex that stepRows holds; a text that fails to convert goes convert()'s way.
            if (st == SQLITE_TEXT) {
                if (const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(cv))) {
                    memo(i).append(out, text, sqlite3_value_bytes(cv));
                    return;
                }
            }
            break;
        case Conv::Text:
            if (st == SQLITE_TEXT) {
                if (const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(cv))) {
                    const int len = sqlite3_value_bytes(cv);
                    if (len == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
                        out.emplace_back(AsciiChar(static_cast<unsigned char>(text[0])));
                        return;
                    }
                    AppendText(out, QString::fromUtf8(text, len));
                    return;
                }
            }
            break;
        default:
            break;
        }
        out.push_back(convert(i));
    }

    DateMemo &memo(int i) const
    {
        if (m_memo.size() != m_conv.size())
            m_memo.resize(m_conv.size());
        if (!m_memo[size_t(i)])
            m_memo[size_t(i)] = std::make_unique<DateMemo>();
        return *m_memo[size_t(i)];
    }

    QVariant convertReturning(int i, ParamType type) const
    {
        QVariant v = ColumnValue(m_stmt, i);
        if (v.typeId() == QMetaType::QString) {
            QDateTime dt;
            const QByteArray b = v.toString().toUtf8();
            TOraTimeStamp t;
            if (type == ParamType::Timestamp && TOraTimeStamp::Parse(b.constData(), int(b.size()), t))
                return QVariant::fromValue(t);
            if ((type == ParamType::Date || type == ParamType::DateTime || type == ParamType::Timestamp || type == ParamType::Unknown)
                && ParseDateText(b.constData(), int(b.size()), dt))
                return QVariant(dt);
        }
        return v;
    }

    std::shared_ptr<ConnState> m_conn;
    QString m_sql;
    std::shared_ptr<Translation> m_t;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_stmtSql;
    std::optional<QDateTime> m_now; // the time of this execution, once asked
    WalkStore m_walks;              // the nodes of this execution's walks
    sqlite3_stmt *m_spare = nullptr; // the translation's other text, prepared before
    QString m_spareSql;
    std::vector<sqlite3_stmt *> m_probes; // per Translation::orderProbes, prepared on first use
    bool m_open = false, m_hasRow = false, m_described = false;
    qint64 m_rows = 0;
    int m_warning = 0;
    std::vector<ColumnDesc> m_desc;
    std::vector<Conv> m_conv;
    mutable std::vector<std::unique_ptr<DateMemo>> m_memo; // per result column, made on first use
    bool m_adopted = false;              // m_stmt belongs to a PL/SQL cursor
    std::vector<QVariant> m_spilled;     // rows read ahead by spill(), from m_spillAt on
    size_t m_spillAt = 0;
    std::unique_ptr<EOraError> m_spillError;
    std::shared_ptr<void> m_cursorOwner; // that cursor
};

class EmbeddedConnection : public IConnection
{
public:
    EmbeddedConnection(std::shared_ptr<ConnState> c, LogonInfo info)
        : m_conn(std::move(c)), m_info(std::move(info))
    {
    }

    std::unique_ptr<IStatement> createStatement() override
    {
        m_conn->check();
        return std::make_unique<EmbeddedStatement>(m_conn);
    }
    void commit() override
    {
        m_conn->check();
        Session::CallScope call(*m_conn->session);
        m_conn->session->commit();
    }
    void rollback() override
    {
        m_conn->check();
        Session::CallScope call(*m_conn->session);
        m_conn->session->rollback();
    }
    void breakExecution() override { m_conn->session->breakExecution(); }
    QString serverVersion() const override
    {
        const std::lock_guard<std::recursive_mutex> gate(m_conn->session->gate());
        return m_conn->session->serverVersion();
    }
    QString serverVersionBanner() const override { return VersionBanner(serverVersion()); }
    LogonInfo logonInfo() const override { return m_info; }
    void changePassword(const QString &oldPassword, const QString &newPassword) override
    {
        m_conn->check();
        Session &s = *m_conn->session;
        Session::CallScope call(s);
        SqlStmt q(s.db(), QStringLiteral("SELECT salt, hash FROM ora_users WHERE username = ?"));
        q.bind(1, s.user());
        if (!q.step() || !VerifyPassword(oldPassword, q.value(0).toByteArray(), q.value(1).toByteArray()))
            Throw(28008, QStringLiteral("invalid old password"));
        if (newPassword.isEmpty())
            Throw(988, QStringLiteral("missing or invalid password(s)"));
        s.runDdl([&] {
            const QByteArray salt = NewSalt();
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_users SET salt = ?, hash = ?, account_status = 'OPEN', expiry_date = NULL WHERE username = ?"));
            u.bind(1, salt).bind(2, HashPassword(newPassword, salt, PasswordHashCost(s.db()))).bind(3, s.user());
            u.step();
        });
    }
    bool isAlive() const override { return !m_conn->dead; }

private:
    std::shared_ptr<ConnState> m_conn;
    LogonInfo m_info;
};

bool ValidName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,63}$"));
    return re.match(name).hasMatch();
}

QString ServerName(const QString &server)
{
    QString s = server.trimmed();
    if (s.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive))
        s = s.mid(9);
    return s;
}

class EmbeddedDriver : public IDriver
{
public:
    QString name() const override { return QStringLiteral("embedded"); }

    std::unique_ptr<IConnection> connect(const ConnectParams &params) override { return open(params, nullptr); }

    std::unique_ptr<IConnection> changePasswordAndConnect(const ConnectParams &params, const QString &newPassword) override
    {
        if (newPassword.isEmpty())
            Throw(988, QStringLiteral("missing or invalid password(s)"));
        return open(params, &newPassword);
    }

    QStringList knownServers() const override { return DatabaseNames(); }

private:
    std::unique_ptr<IConnection> open(const ConnectParams &params, const QString *newPassword)
    {
        const int code = g_failNext.exchange(0);
        if (code)
            Throw(code, LostText(code));
        const QString dbName = ServerName(params.server).toUpper();
        if (dbName.isEmpty() || !ValidName(dbName))
            Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
        if (!DatabaseExists(dbName)) {
            if (dbName == QLatin1String("DEMO"))
                EnsureDemoDatabase();
            else
                Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
        }
        if (params.mode != ConnectMode::Normal)
            Throw(1031, QStringLiteral("insufficient privileges"));
        auto state = std::make_shared<ConnState>();
        state->session = std::make_unique<Session>(dbName, DatabaseFile(dbName), params.userName, params.password);
        const LogonInfo info = state->session->logon(params.userName, params.password, newPassword);
        return std::make_unique<EmbeddedConnection>(state, info);
    }
};

// Splits a script into statements: ";" ends SQL, a line with "/" alone ends a PL/SQL unit.
QStringList SplitScript(const QString &script)
{
    QStringList out;
    const std::vector<Token> toks = Tokenize(script);
    size_t i = 0;
    auto lineAlone = [&](const Token &t) {
        int a = t.pos - 1;
        while (a >= 0 && script[a] != QLatin1Char('\n')) {
            if (!script[a].isSpace())
                return false;
            --a;
        }
        int b = t.end();
        while (b < script.size() && script[b] != QLatin1Char('\n')) {
            if (!script[b].isSpace())
                return false;
            ++b;
        }
        return true;
    };
    while (i < toks.size()) {
        while (i < toks.size() && toks[i].isComment())
            ++i;
        if (i >= toks.size())
            break;
        const size_t start = i;
        // Is it a PL/SQL unit?
        QStringList words;
        for (size_t k = i; k < toks.size() && words.size() < 5; ++k)
            if (!toks[k].isComment() && toks[k].kind == TokenKind::Identifier)
                words << TokenText(script, toks[k]).toString().toUpper();
            else if (!toks[k].isComment())
                break;
        bool plsql = !words.isEmpty() && (words[0] == QLatin1String("BEGIN") || words[0] == QLatin1String("DECLARE"));
        if (!words.isEmpty() && words[0] == QLatin1String("CREATE")) {
            int w = 1;
            if (words.value(w) == QLatin1String("OR"))
                w += 2;
            const QString k = words.value(w);
            plsql = k == QLatin1String("PROCEDURE") || k == QLatin1String("FUNCTION") || k == QLatin1String("PACKAGE")
                || k == QLatin1String("TRIGGER") || k == QLatin1String("TYPE");
        }
        size_t end = i;
        bool found = false;
        for (; end < toks.size(); ++end) {
            const Token &t = toks[end];
            if (t.kind == TokenKind::Symbol && TokenText(script, t) == u"/" && lineAlone(t)) {
                found = true;
                break;
            }
            if (!plsql && t.kind == TokenKind::Symbol && TokenText(script, t) == u";") {
                found = true;
                break;
            }
        }
        const int from = toks[start].pos;
        const int to = end < toks.size() ? toks[end].pos : int(script.size());
        const QString stmt = script.mid(from, to - from).trimmed();
        if (!stmt.isEmpty())
            out << stmt;
        i = found ? end + 1 : end;
    }
    return out;
}

void RunScript(Session &s, const QString &script)
{
    // One call for the whole script: its transaction is not handed over between statements.
    const Session::CallScope call(s);
    std::vector<BindParam> none;
    int line = 1;
    for (const QString &stmt : SplitScript(script)) {
        Q_UNUSED(line);
        try {
            auto t = TranslateStatement(s, stmt);
            if (t->action) {
                t->action(s, none);
                continue;
            }
            if (t->isDml)
                s.beginTransaction();
            SqlStmt q(s.db(), t->sql);
            while (q.step()) {
            }
        } catch (EOraError &e) {
            e.SetMessage(e.Message() + QStringLiteral("\nin: ") + stmt.left(200));
            throw;
        }
    }
    s.commit();
}

} // namespace

void RegisterEmbeddedDriver()
{
    // Nothing reads SQLite's memory statistics; keeping them takes a global lock at every
    // allocation, which sessions on other threads then wait for. Set before SQLite starts up;
    // later calls are refused and change nothing.
    static const int memstatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(memstatus);
    RegisterDriver(QStringLiteral("embedded"), [] { return std::make_unique<EmbeddedDriver>(); });
}

void SetDatabaseFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_folder = folder;
}

QString DatabaseFolder()
{
    QMutexLocker lock(&g_folderMutex);
    if (!g_folder.isEmpty())
        return g_folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brinvale12/Databases");
}

QString DatabaseFile(const QString &name)
{
    // Only plain names: the name picks a file and must not reach outside the folder.
    if (!ValidName(name))
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    return DatabaseFolder() + QLatin1Char('/') + name.toUpper() + QStringLiteral(".vdb");
}

bool DatabaseExists(const QString &name) { return ValidName(name) && QFileInfo::exists(DatabaseFile(name)); }

QStringList DatabaseNames()
{
    QStringList out;
    const QDir dir(DatabaseFolder());
    for (const QString &f : dir.entryList({QStringLiteral("*.vdb")}, QDir::Files, QDir::Name)) {
        const QString n = f.left(f.size() - 4);
        if (ValidName(n))
            out << n.toUpper();
    }
    if (!out.contains(QStringLiteral("DEMO")))
        out.prepend(QStringLiteral("DEMO"));
    return out;
}

void CreateDatabase(const QString &name, const QString &script) { CreateDatabase(name, script, DatabaseOptions{}); }

void CreateDatabase(const QString &name, const QString &script, const DatabaseOptions &options)
{
    if (options.passwordHashCost < 0 || options.scnHistory < 0)
        Throw(2097, QStringLiteral("parameter cannot be modified because specified value is invalid"));
    const QString file = DatabaseFile(name);
    const QString folder = DatabaseFolder();
    if (!QDir().mkpath(folder))
        Throw(1119, QStringLiteral("error in creating database file '%1'").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo::exists(file))
        Throw(1501, QStringLiteral("CREATE DATABASE failed: database %1 already exists").arg(name.toUpper()));
    // Built under a temporary name so that a failed script leaves no half database behind.
    const QString tmp = file + QStringLiteral(".new");
    for (const QString &f : {tmp, tmp + QStringLiteral("-wal"), tmp + QStringLiteral("-shm")})
        QFile::remove(f);
    {
        QFile touch(tmp);
        if (!touch.open(QIODevice::WriteOnly))
            Throw(1119, QStringLiteral("error in creating database file '%1'").arg(tmp));
        touch.close();
        QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    try {
        sqlite3 *db = nullptr;
        const QByteArray path = tmp.toUtf8();
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            Throw(1119, QStringLiteral("error in creating database file '%1'").arg(tmp));
        }
        try {
            Exec(db, QStringLiteral("PRAGMA journal_mode=WAL; BEGIN"));
            CreateCatalog(db);
            if (options.passwordHashCost > 0) {
                // Before the script, so that its users get hashes of this cost.
                SqlStmt q(db, QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('password_hash_cost', ?)"));
                q.bind(1, QString::number(options.passwordHashCost));
                q.step();
            }
            if (options.scnHistory > 0) {
                SqlStmt q(db, QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('scn_history', ?)"));
                q.bind(1, QString::number(options.scnHistory));
                q.step();
            }
            Exec(db, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
        sqlite3_close_v2(db);
        {
            Session s(name.toUpper(), tmp);
            s.logonAsAdmin();
            RunScript(s, script);
            Exec(s.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
    } catch (...) {
        for (const QString &f : {tmp, tmp + QStringLiteral("-wal"), tmp + QStringLiteral("-shm"), tmp + QStringLiteral("-locks")})
            QFile::remove(f);
        throw;
    }
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    QFile::remove(tmp + QStringLiteral("-locks"));
    if (!QFile::rename(tmp, file)) {
        QFile::remove(tmp);
        Throw(1501, QStringLiteral("CREATE DATABASE failed: database %1 already exists").arg(name.toUpper()));
    }
}

void RunAdminScript(const QString &name, const QString &script)
{
    if (!DatabaseExists(name))
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    Session s(name.toUpper(), DatabaseFile(name));
    s.logonAsAdmin();
    RunScript(s, script);
}

void EnsureDemoDatabase()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (DatabaseExists(QStringLiteral("DEMO")))
        return;
    InitEmbeddedResources();
    QFile f(QStringLiteral(":/vorn/embedded/demo.sql"));
    if (!f.open(QIODevice::ReadOnly))
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified (demo script missing)"));
    const QString script = QString::fromUtf8(f.readAll());
    try {
        CreateDatabase(QStringLiteral("DEMO"), script);
    } catch (const EOraError &e) {
        if (e.ErrorCode() != 1501) // another process made it meanwhile
            throw;
    }
    // The demo has a user in the grace period of an expired password.
    try {
        SetAccountStatus(QStringLiteral("DEMO"), QStringLiteral("GRACE"), QStringLiteral("EXPIRED(GRACE)"), 5);
    } catch (const EOraError &) {
    }
}

void SetServerVersion(const QString &name, const QString &version)
{
    Session s(name.toUpper(), DatabaseFile(name));
    s.setServerVersion(version);
}

QString ServerVersion(const QString &name)
{
    Session s(name.toUpper(), DatabaseFile(name));
    return s.serverVersion();
}

void SetAccountStatus(const QString &name, const QString &user, const QString &status, int graceDays)
{
    static const QStringList allowed = {QStringLiteral("OPEN"), QStringLiteral("EXPIRED"), QStringLiteral("EXPIRED(GRACE)"),
                                        QStringLiteral("LOCKED"), QStringLiteral("EXPIRED & LOCKED")};
    if (!allowed.contains(status))
        Throw(922, QStringLiteral("missing or invalid option"));
    Session s(name.toUpper(), DatabaseFile(name));
    SqlStmt q(s.db(), QStringLiteral("UPDATE ora_users SET account_status = ?, expiry_date = ? WHERE username = ?"));
    q.bind(1, status);
    q.bind(2, status == QLatin1String("EXPIRED(GRACE)") ? QVariant(DateText(QDateTime::currentDateTime().addDays(graceDays).addSecs(60))) : QVariant());
    q.bind(3, user.toUpper());
    q.step();
    if (sqlite3_changes(s.db()) == 0)
        Throw(1918, QStringLiteral("user '%1' does not exist").arg(user.toUpper()));
}

void SetPasswordHashCost(const QString &name, int cost)
{
    if (cost < 1)
        Throw(2097, QStringLiteral("parameter cannot be modified because specified value is invalid"));
    if (!DatabaseExists(name))
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    Session s(name.toUpper(), DatabaseFile(name));
    s.setProp(QStringLiteral("password_hash_cost"), QString::number(cost));
}

int PasswordHashCost(const QString &name)
{
    if (!DatabaseExists(name))
        Throw(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    Session s(name.toUpper(), DatabaseFile(name));
    return PasswordHashCost(s.db());
}

qint64 LobContentReads()
{
    return g_lobReads.load();
}

qint64 SortingExecutions()
{
    return g_sortingExecutions.load();
}

void FailNextCall(int oraCode) { g_failNext = oraCode; }

} // namespace oda::embedded
