// Triggers of the embedded database: which triggers a table or view has, and the row-by-row run
// of a DML statement that fires them in Oracle's order (BEFORE statement, then per row BEFORE row,
// the write, AFTER row, then AFTER statement), inside one statement-level savepoint.
#include "platform/oda/drivers/embedded/plsql/PlsqlRuntime.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlCheck.h"

#include <QDateTime>
#include <QScopeGuard>

namespace oda::embedded {

namespace {

using plsql::TriggerRow;

struct TriggerDef
{
    QString name;            // OWNER.NAME as the error stack shows it
    enum Timing : unsigned char { Before, After, InsteadOf } timing = Before;
    bool row = false;
    bool compound = false;   // timing and row tell which sections it has: see section()
    int events = 0;
    QStringList updateCols;  // UPDATE OF
    std::shared_ptr<plsql::Unit> body;
    std::shared_ptr<plsql::Expr> when;
    QString error;           // why the trigger cannot run
    // The compound trigger's section for a timing point, -1 when it has none.
    int section(Timing t, bool rowLevel) const
    {
        const int k = t == Before ? (rowLevel ? 1 : 0) : t == After ? (rowLevel ? 2 : 3) : -1;
        return k >= 0 && body && body->sections[k] ? k : -1;
    }
};

struct TableTriggers
{
    qint64 gen = -1;
    std::vector<TriggerDef> defs;
    int events = 0;
};

// The text of a trigger's body: from the first DECLARE or BEGIN after its header.
QString TriggerBody(const QString &source)
{
    for (const Token &t : Tokenize(source)) {
        if (t.kind != TokenKind::Identifier)
            continue;
        const QStringView w = TokenText(source, t);
        if (w.compare(QLatin1String("DECLARE"), Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0
            || w.compare(QLatin1String("COMPOUND"), Qt::CaseInsensitive) == 0)
            return source.mid(t.pos);
    }
    return QString();
}

// Runs a statement without result through the session's cache of prepared statements.
void Run(Session &s, const char *sql)
{
    sqlite3_stmt *st = Plsql(s).statement(QString::fromLatin1(sql));
    if (!st)
        ThrowSqlite(s.db(), sqlite3_errcode(s.db()), QString::fromLatin1(sql));
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowSqlite(s.db(), rc, QString::fromLatin1(sql));
}

} // namespace

// The catalog's DDL generation; read again only after a DDL of this session or a commit of
// another connection.
qint64 DdlGeneration(Session &s)
{
    PlsqlState &p = Plsql(s);
    // Inside a transaction the session holds the write lock: no other session commits DDL
    // meanwhile, so one look per transaction serves.
    if (p.ddlGen >= 0 && s.inTransaction() && p.ddlGenTxn == s.transactionSerial() && s.ddlRuns == p.ddlGenRuns)
        return p.ddlGen;
    qint64 dataVersion = -1;
    if (!p.dataVersion)
        sqlite3_prepare_v3(s.db(), "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &p.dataVersion, nullptr);
    if (sqlite3_stmt *dv = p.dataVersion) {
        if (sqlite3_step(dv) == SQLITE_ROW)
            dataVersion = sqlite3_column_int64(dv, 0);
        sqlite3_reset(dv);
    }
    if (p.ddlGen >= 0 && dataVersion >= 0 && dataVersion == p.ddlGenDataVersion && s.ddlRuns == p.ddlGenRuns) {
        p.ddlGenTxn = s.inTransaction() ? s.transactionSerial() : -1;
        return p.ddlGen;
    }
    p.ddlGen = s.prop(QStringLiteral("ddl_gen")).toLongLong();
    p.ddlGenDataVersion = dataVersion;
    p.ddlGenRuns = s.ddlRuns;
    p.ddlGenTxn = s.inTransaction() ? s.transactionSerial() : -1;
    return p.ddlGen;
}

namespace {

std::shared_ptr<TableTriggers> LoadTriggers(Session &s, const QString &owner, const QString &name, qint64 gen)
{
    PlsqlState &st = Plsql(s);
    std::shared_ptr<void> &slot = st.units[QStringLiteral("TRG:") + owner + QLatin1Char('.') + name];
    auto tt = std::static_pointer_cast<TableTriggers>(slot);
    if (tt && tt->gen == gen)
        return tt;
    tt = std::make_shared<TableTriggers>();
    tt->gen = gen;
    SqlStmt q(s.db(), QStringLiteral("SELECT owner, trigger_name, trigger_type, triggering_event, when_clause, trigger_body"
                                     " FROM ora_triggers WHERE table_owner = ? AND table_name = ? AND status = 'ENABLED'"
                                     " ORDER BY rowid"));
    q.bind(1, owner).bind(2, name);
    while (q.step()) {
        TriggerDef d;
        d.name = q.text(0) + QLatin1Char('.') + q.text(1);
        const QString type = q.text(2);
        if (type.startsWith(QLatin1String("INSTEAD")))
            d.timing = TriggerDef::InsteadOf;
        else if (type.startsWith(QLatin1String("AFTER")))
            d.timing = TriggerDef::After;
        d.compound = type == QLatin1String("COMPOUND");
        d.row = type.contains(QLatin1String("EACH ROW")) || d.timing == TriggerDef::InsteadOf;
        const QString ev = q.text(3);
        d.events = (ev.contains(QLatin1String("INSERT")) ? TrgInsert : 0) | (ev.contains(QLatin1String("UPDATE")) ? TrgUpdate : 0)
            | (ev.contains(QLatin1String("DELETE")) ? TrgDelete : 0);
        const QString body = TriggerBody(q.text(5));
        d.body = plsql::ParseUnit(body, d.compound ? QStringLiteral("TRIGGER") : QStringLiteral("BLOCK"));
        plsql::CheckUnit(s, q.text(0), *d.body);
        if (!d.body->errors.empty() || (d.compound ? !d.body->compound : !d.body->block))
            d.error = QStringLiteral("invalid");
        if (d.compound && d.error.isEmpty()) {
            // What the rest of the run asks of a trigger: any row section, any section after a write.
            d.row = d.body->sections[1] || d.body->sections[2];
            d.timing = d.body->sections[2] || d.body->sections[3] ? TriggerDef::After : TriggerDef::Before;
        }
        if (!q.isNull(4)) {
            try {
                d.when = plsql::ParseTriggerCondition(q.text(4));
            } catch (const plsql::CompileError &) {
                d.error = QStringLiteral("invalid");
            }
        }
        SqlStmt c(s.db(), QStringLiteral("SELECT column_name FROM ora_trigger_cols WHERE trigger_owner = ? AND trigger_name = ?"
                                         " AND column_list = 'YES'"));
        c.bind(1, q.text(0)).bind(2, q.text(1));
        while (c.step())
            d.updateCols << c.text(0);
        tt->events |= d.events;
        tt->defs.push_back(std::move(d));
    }
    slot = tt;
    return tt;
}

} // namespace

BindParam *NamedBind(std::vector<BindParam> &params, const QString &name, bool quoted)
{
    for (BindParam &p : params) {
        const QString n = p.name.startsWith(QLatin1Char(':')) ? p.name.mid(1) : p.name;
        if (quoted ? n == name : n.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

namespace {

// The DML's own prepared statement (its row query or its write), made once per session.
sqlite3_stmt *Prepared(Session &s, const TriggeredDml &d, bool write)
{
    PlsqlState &p = Plsql(s);
    if (p.dmlStatements.size() > 200 && p.dmlStatements.find(d.id) == p.dmlStatements.end()) {
        // Texts of DML translated again after DDL must not pile up; none is in use between rows.
        for (auto &kv : p.dmlStatements) {
            sqlite3_finalize(kv.second.rows);
            sqlite3_finalize(kv.second.write);
        }
        p.dmlStatements.clear();
    }
    PlsqlState::DmlStatements &ds = p.dmlStatements[d.id];
    sqlite3_stmt *&st = write ? ds.write : ds.rows;
    if (st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
    }
    const QString &sql = write ? d.writeSql : d.rowSql;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(s.db(), u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        st = nullptr;
        ThrowMapped(s, rc, sql, d.original);
    }
    return st;
}

QVariant RowValue(sqlite3_stmt *st, int i, const ColumnInfo &c)
{
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_FLOAT || type == SQLITE_BLOB)
        return plsql::SqlValue(st, i, c.dataType.startsWith(QLatin1String("BINARY_")));
    QVariant v = ColumnValue(st, i);
    if (v.typeId() == QMetaType::QString) {
        const OraType t = TypeFromName(c.dataType);
        if (t == OraType::Date || t == OraType::Timestamp) {
            QDateTime dt;
            const QByteArray b = v.toString().toUtf8();
            if (ParseWallText(b.constData(), int(b.size()), dt))
                v = dt;
        }
    }
    return v;
}

// The rows a triggered DML works on, all read before the first is written (the statement sees
// one snapshot).
std::vector<std::vector<QVariant>> TriggeredRows(Session &s, const TriggeredDml &d, std::vector<BindParam> &params)
{
    std::vector<std::vector<QVariant>> rows;
    sqlite3_stmt *q = Prepared(s, d, false);
    for (int i = 0; i < d.binds.size(); ++i) {
        const BindParam *p = NamedBind(params, d.binds[i], d.bindQuoted[size_t(i)]);
        if (!p)
            Throw(1008, QStringLiteral("not all variables bound"));
        BindValue(q, i + 1, p->value);
    }
    const int n = sqlite3_column_count(q);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        std::vector<QVariant> r;
        r.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            r.push_back(RowValue(q, i, d.cols[size_t(d.event == TrgInsert ? i : i == 0 ? 0 : (i - 1) % int(d.cols.size()))]));
        rows.push_back(std::move(r));
    }
    const int err = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(q);
    if (err != SQLITE_OK)
        ThrowMapped(s, err, d.rowSql, d.original);
    return rows;
}

// Writes one row of a triggered DML to its table; returned gets what its RETURNING gives.
void WriteRow(Session &s, const TriggeredDml &d, const std::vector<QVariant> &newVals, const QVariant &rowid,
              std::vector<QVariant> &returned)
{
    sqlite3_stmt *w = Prepared(s, d, true);
    int k = 1;
    if (d.event != TrgDelete)
        for (const QVariant &v : newVals)
            BindValue(w, k++, v);
    if (d.event != TrgInsert)
        BindValue(w, k, rowid);
    int rc = sqlite3_step(w);
    if (rc == SQLITE_ROW) {
        returned.clear();
        for (int i = 0; i < sqlite3_column_count(w); ++i)
            returned.push_back(ColumnValue(w, i));
        while ((rc = sqlite3_step(w)) == SQLITE_ROW) {
        }
    }
    sqlite3_reset(w);
    if (rc != SQLITE_DONE)
        ThrowMapped(s, rc, d.writeSql, d.original);
}

} // namespace

qint64 NextTriggeredDmlId()
{
    static std::atomic<qint64> next{0};
    return ++next;
}

int TriggeredEvents(Session &s, const QString &owner, const QString &name)
{
    return LoadTriggers(s, owner, name, DdlGeneration(s))->events;
}

void RunTriggeredDml(Session &s, const TriggeredDml &d, std::vector<BindParam> &params)
{
    // Held while the statement runs: a nested statement may renew the cache entry.
    const qint64 gen = DdlGeneration(s);
    auto keep = std::static_pointer_cast<TableTriggers>(d.triggers);
    if (!keep || keep->gen != gen) {
        keep = LoadTriggers(s, d.owner, d.name, gen);
        d.triggers = keep;
    }
    const std::vector<TriggerDef> *defs = &keep->defs;
    auto fires = [&](const TriggerDef &t, TriggerDef::Timing timing, bool row) {
        if (!(t.events & d.event))
            return false;
        if (t.compound ? t.error.isEmpty() && t.section(timing, row) < 0 : (t.timing != timing || t.row != row))
            return false;
        if (d.event == TrgUpdate && !t.updateCols.isEmpty()
            && std::none_of(d.updated.begin(), d.updated.end(), [&](const QString &c) { return t.updateCols.contains(c); }))
            return false;
        return true;
    };
    // The statement's savepoint is set before its first write, so that a statement that fails
    // before it wrote anything costs none.
    bool savepointOpen = false;
    const std::function<void()> openSavepoint = [&] {
        if (!savepointOpen) {
            Run(s, "SAVEPOINT \"trg$\"");
            savepointOpen = true;
        }
    };
    // Each compound trigger's state lives as long as the statement.
    std::vector<std::shared_ptr<void>> compoundStates(defs->size());
    auto fire = [&](const TriggerDef &t, TriggerRow *row, TriggerDef::Timing timing, bool rowLevel) {
        if (!t.error.isEmpty())
            throw EOraError(4098, EOraError::Format(4098, QStringLiteral("trigger '%1' is invalid and failed re-validation").arg(t.name)));
        if (t.when && row && row->cols && !plsql::TriggerCondition(s, *t.when, *row))
            return;
        if (t.compound) {
            std::shared_ptr<void> &state = compoundStates[size_t(&t - defs->data())];
            if (!state)
                state = plsql::StartCompoundTrigger(s, *t.body, t.name);
            plsql::FireCompoundSection(s, *t.body, t.section(timing, rowLevel), state, t.name, row, openSavepoint);
            return;
        }
        plsql::FireTrigger(s, *t.body, t.name, row, openSavepoint);
    };
    auto statementTriggers = [&](TriggerDef::Timing timing) {
        TriggerRow none;
        none.event = d.event;
        none.updated = &d.updated;
        for (const TriggerDef &t : *defs)
            if (fires(t, timing, false))
                fire(t, &none, timing, false);
    };

    s.beginTransaction();
    PlsqlState &st = Plsql(s);
    const size_t mutatingBefore = st.mutating.size();
    try {
        statementTriggers(TriggerDef::Before);
        // The rows, all read before the first is written (the statement sees one snapshot).
        std::vector<std::vector<QVariant>> rows = TriggeredRows(s, d, params);
        const size_t n = d.cols.size();
        const bool anyRowTrigger = std::any_of(defs->begin(), defs->end(), [&](const TriggerDef &t) { return t.row && (t.events & d.event); });
        // Triggers that run after a write: a failure there undoes the write.
        const bool laterTriggers = std::any_of(defs->begin(), defs->end(), [&](const TriggerDef &t) {
            return t.timing == TriggerDef::After && (t.events & d.event);
        });
        if (anyRowTrigger && !d.singleRow)
            st.mutating.push_back({d.physical, d.owner + QLatin1Char('.') + d.name});
        std::vector<QVariant> returned;
        qint64 count = 0;
        for (std::vector<QVariant> &r : rows) {
            if (s.breakRequested()) {
                s.clearBreak();
                throw EOraError(1013, EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
            }
            std::vector<QVariant> oldVals, newVals;
            QVariant rowid;
            if (d.event == TrgInsert) {
                newVals.assign(r.begin(), r.begin() + qsizetype(std::min(n, r.size())));
            } else {
                rowid = r[0];
                oldVals.assign(r.begin() + 1, r.begin() + 1 + qsizetype(n));
                if (d.event == TrgUpdate)
                    newVals.assign(r.begin() + 1 + qsizetype(n), r.begin() + 1 + qsizetype(2 * n));
            }
            TriggerRow row;
            row.cols = &d.cols;
            row.event = d.event;
            row.updated = &d.updated;
            row.oldVals = d.event == TrgInsert ? nullptr : &oldVals;
            row.newVals = d.event == TrgDelete ? nullptr : &newVals;
            ++count;
            if (d.viewWrite) {
                openSavepoint();
                WriteThroughView(s, d, d.event == TrgDelete ? nullptr : &newVals, rowid);
                continue;
            }
            if (d.view) {
                for (const TriggerDef &t : *defs)
                    if (fires(t, TriggerDef::InsteadOf, true))
                        fire(t, &row, TriggerDef::InsteadOf, true);
                continue;
            }
            row.newWritable = d.event != TrgDelete;
            for (const TriggerDef &t : *defs)
                if (fires(t, TriggerDef::Before, true))
                    fire(t, &row, TriggerDef::Before, true);
            row.newWritable = false;
            if (laterTriggers || &r != &rows.back())
                openSavepoint();
            WriteRow(s, d, newVals, rowid, returned);
            for (const TriggerDef &t : *defs)
                if (fires(t, TriggerDef::After, true))
                    fire(t, &row, TriggerDef::After, true);
        }
        st.mutating.resize(mutatingBefore);
        statementTriggers(TriggerDef::After);
        if (savepointOpen)
            Run(s, "RELEASE \"trg$\"");
        for (int i = 0; i < d.returningInto.size(); ++i)
            if (BindParam *p = NamedBind(params, d.returningInto[i], false))
                p->value = size_t(i) < returned.size() ? returned[size_t(i)] : QVariant();
        s.actionRows = count;
    } catch (...) {
        st.mutating.resize(mutatingBefore);
        if (savepointOpen) {
            sqlite3_exec(s.db(), "ROLLBACK TO \"trg$\"; RELEASE \"trg$\"", nullptr, nullptr, nullptr);
            s.restoreDictionaryViews();
        }
        throw;
    }
}

} // namespace oda::embedded