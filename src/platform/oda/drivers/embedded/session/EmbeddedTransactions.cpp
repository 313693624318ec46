// The session's transactions: Oracle's implicit transactions and the locking model, row SCNs,
// global temporary tables, savepoints, DDL runs, sequences and the translation cache.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"
#include "platform/oda/drivers/embedded/session/EmbeddedLocks.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>

namespace oda::embedded {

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

} // namespace oda::embedded
