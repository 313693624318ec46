// Triggers of the embedded database: which triggers a table or view has, and the row-by-row run
// of a DML statement that fires them in Oracle's order (BEFORE statement, then per row BEFORE row,
// the write, AFTER row, then AFTER statement), inside one statement-level savepoint.
#include "platform/oda/drivers/embedded/plsql/PlsqlRuntime.h"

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

BindParam *Param(std::vector<BindParam> &params, const QString &name, bool quoted)
{
    for (BindParam &p : params) {
        const QString n = p.name.startsWith(QLatin1Char(':')) ? p.name.mid(1) : p.name;
        if (quoted ? n == name : n.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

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

// Runs a translated statement with named binds; RETURNING INTO binds get their values.
void RunStatement(Session &s, const Translation &t, std::vector<BindParam> &params, const QString &original)
{
    if (t.action) {
        t.action(s, params);
        return;
    }
    sqlite3_stmt *st = Plsql(s).statement(t.sql);
    if (!st)
        ThrowMapped(s, sqlite3_errcode(s.db()), t.sql, original);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (int i = 0; i < t.binds.size(); ++i) {
        const BindParam *p = Param(params, t.binds[i], t.bindQuoted[size_t(i)]);
        if (!p)
            Throw(1008, QStringLiteral("not all variables bound"));
        BindValue(st, i + 1, p->value);
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < t.returningInto.size(); ++i)
            if (BindParam *p = Param(params, t.returningInto[i], false))
                p->value = ColumnValue(st, i);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        ThrowMapped(s, rc, t.sql, original);
}

QString OracleQuote(QString n) { return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

QString OracleName(const QString &owner, const QString &name) { return OracleQuote(owner) + QLatin1Char('.') + OracleQuote(name); }

// Writes one row of a DML on a plain view to the view's table, through the table's own
// statement (its constraints and triggers apply), and checks the view's WITH CHECK OPTION.
void WriteThroughView(Session &s, const TriggeredDml &d, const std::vector<QVariant> *newVals, const QVariant &rid)
{
    const ViewWrite &vw = *d.viewWrite;
    std::vector<BindParam> ps;
    auto bind = [&](const QVariant &v) {
        BindParam b;
        b.name = QStringLiteral("V%1").arg(ps.size() + 1);
        b.value = v;
        ps.push_back(b);
        return QLatin1Char(':') + b.name;
    };
    auto valueOf = [&](const QString &col) {
        for (size_t i = 0; i < d.cols.size(); ++i)
            if (d.cols[i].name == col)
                return newVals ? newVals->at(i) : QVariant();
        return QVariant();
    };
    auto baseCol = [&](const QString &col) { return OracleQuote(vw.baseOf.value(col)); };
    const QString table = OracleName(vw.baseOwner, vw.baseName);
    QString text;
    if (d.event == TrgUpdate) {
        QStringList sets;
        for (const QString &c : d.updated)
            sets << baseCol(c) + QStringLiteral(" = ") + bind(valueOf(c));
        text = QStringLiteral("UPDATE %1 SET %2 WHERE ROWID = ").arg(table, sets.join(QStringLiteral(", ")));
        text += bind(rid);
    } else if (d.event == TrgDelete) {
        text = QStringLiteral("DELETE FROM %1 WHERE ROWID = ").arg(table) + bind(rid);
    } else {
        QStringList cols, vals;
        for (const QString &c : d.listed) {
            cols << baseCol(c);
            vals << bind(valueOf(c));
        }
        text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ROWID INTO :NEW_ROWID")
                   .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        BindParam b;
        b.name = QStringLiteral("NEW_ROWID");
        b.direction = ParamDirection::Out;
        ps.push_back(b);
    }
    const std::shared_ptr<Translation> t = s.translate(text);
    RunStatement(s, *t, ps, d.original);
    if (!vw.checkOption || d.event == TrgDelete)
        return;
    sqlite3_stmt *c = Plsql(s).statement(vw.checkSql);
    if (!c)
        ThrowMapped(s, sqlite3_errcode(s.db()), vw.checkSql, d.original);
    sqlite3_reset(c);
    BindValue(c, 1, d.event == TrgInsert ? ps.back().value : rid);
    const int rc = sqlite3_step(c);
    sqlite3_reset(c);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowMapped(s, rc, vw.checkSql, d.original);
    if (rc != SQLITE_ROW)
        Throw(1402, QStringLiteral("view WITH CHECK OPTION where-clause violation"));
}

} // namespace

std::shared_ptr<const ViewWrite> PlainViewWrite(Session &s, const ResolvedObject &view, int &code, QString &text)
{
    auto refuse = [&](int c, const char *t) {
        code = c;
        text = QString::fromLatin1(t);
        return std::shared_ptr<const ViewWrite>();
    };
    auto notLegal = [&] { return refuse(1732, "data manipulation operation not legal on this view"); };
    SqlStmt q(s.db(), QStringLiteral("SELECT text, read_only FROM ora_views WHERE owner = ? AND view_name = ?"));
    q.bind(1, view.owner).bind(2, view.name);
    if (!q.step())
        return notLegal();
    const QString src = q.text(0);
    auto vw = std::make_shared<ViewWrite>();
    vw->checkOption = q.text(1) == QLatin1String("C");
    std::vector<Token> toks;
    for (const Token &t : Tokenize(src))
        if (!t.isComment())
            toks.push_back(t);
    auto word = [&](size_t i) {
        return i < toks.size() && toks[i].kind == TokenKind::Identifier ? TokenText(src, toks[i]).toString().toUpper() : QString();
    };
    auto sym = [&](size_t i, const char *c) {
        return i < toks.size() && toks[i].kind == TokenKind::Symbol && TokenText(src, toks[i]) == QLatin1String(c);
    };
    if (word(0) != QLatin1String("SELECT"))
        return notLegal();
    size_t first = 1;
    if (word(1) == QLatin1String("DISTINCT") || word(1) == QLatin1String("UNIQUE"))
        return notLegal();
    if (word(1) == QLatin1String("ALL"))
        first = 2;
    // The select list's items at depth 0, and where FROM is.
    static const QStringList aggregates{"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE", "LISTAGG", "MEDIAN", "XMLAGG"};
    std::vector<std::pair<size_t, size_t>> items;
    size_t from = 0, start = first;
    int depth = 0;
    for (size_t i = first; i < toks.size() && !from; ++i) {
        if (word(i) == QLatin1String("ROWNUM"))
            return notLegal();
        if (sym(i, "("))
            ++depth;
        else if (sym(i, ")"))
            --depth;
        else if (depth == 0 && sym(i, ",")) {
            items.emplace_back(start, i);
            start = i + 1;
        } else if (depth == 0 && word(i) == QLatin1String("FROM")) {
            items.emplace_back(start, i);
            from = i;
        }
        if (aggregates.contains(word(i)) && sym(i + 1, "("))
            return notLegal();
    }
    if (!from)
        return notLegal();
    // FROM: tables, joined by commas or [INNER | LEFT [OUTER] | CROSS] JOIN, then nothing but
    // WHERE and ORDER BY.
    struct FromTable
    {
        QString owner, name, alias, key; // alias as written, key as a qualifier names it
        bool outer = false;              // the side an outer join fills with NULLs
        QStringList cols;
        std::vector<QStringList> keys;   // its primary and unique keys
    };
    std::vector<FromTable> tabs;
    std::vector<std::pair<size_t, size_t>> conds;      // ON and WHERE conditions, as token ranges
    std::vector<std::pair<size_t, QString>> usingCols; // JOIN ... USING: the joined table and a column
    static const QStringList clauseWords{"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON",
                                         "USING", "WHERE", "ORDER", "GROUP", "HAVING", "CONNECT", "START", "UNION",
                                         "INTERSECT", "MINUS", "MODEL", "PIVOT", "UNPIVOT"};
    static const QStringList joinWords{"INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL"};
    auto isNameTok = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    size_t i = from + 1;
    auto tableRef = [&](bool outer) {
        if (!isNameTok(i))
            return false;
        FromTable ft;
        ft.owner = view.owner;
        ft.name = ft.key = IdentifierValue(src, toks[i]);
        ft.alias = TokenText(src, toks[i]).toString();
        ++i;
        if (sym(i, ".")) {
            if (!isNameTok(i + 1))
                return false;
            ft.owner = ft.name;
            ft.name = ft.key = IdentifierValue(src, toks[i + 1]);
            ft.alias = TokenText(src, toks[i + 1]).toString();
            i += 2;
        }
        if (i < toks.size()
            && (toks[i].kind == TokenKind::QuotedIdentifier
                || (toks[i].kind == TokenKind::Identifier && !toks[i].reserved && !clauseWords.contains(word(i))))) {
            ft.alias = TokenText(src, toks[i]).toString();
            ft.key = IdentifierValue(src, toks[i]);
            ++i;
        }
        ft.outer = outer;
        tabs.push_back(ft);
        return true;
    };
    // Where a join condition ends: at the next join, clause or comma of its level.
    auto conditionEnd = [&](size_t k) {
        int dp = 0;
        for (; k < toks.size(); ++k) {
            if (sym(k, "("))
                ++dp;
            else if (sym(k, ")") && dp-- == 0)
                break;
            else if (dp == 0 && (sym(k, ",") || word(k) == QLatin1String("JOIN") || (clauseWords.contains(word(k)) && word(k) != QLatin1String("ON") && word(k) != QLatin1String("USING"))))
                break;
        }
        return k;
    };
    if (!tableRef(false))
        return notLegal();
    bool unknownJoin = false; // RIGHT, FULL, NATURAL: no table counts as key-preserved
    for (;;) {
        if (sym(i, ",")) {
            ++i;
            if (!tableRef(false))
                return notLegal();
            continue;
        }
        if (word(i) != QLatin1String("JOIN") && !joinWords.contains(word(i)))
            break;
        bool outer = false;
        for (; i < toks.size() && word(i) != QLatin1String("JOIN"); ++i) {
            if (!joinWords.contains(word(i)))
                return notLegal();
            if (word(i) == QLatin1String("LEFT"))
                outer = true;
            else if (word(i) != QLatin1String("INNER") && word(i) != QLatin1String("CROSS") && word(i) != QLatin1String("OUTER"))
                unknownJoin = true;
        }
        ++i;
        if (!tableRef(outer))
            return notLegal();
        if (word(i) == QLatin1String("ON")) {
            const size_t e = conditionEnd(i + 1);
            conds.emplace_back(i + 1, e);
            i = e;
        } else if (word(i) == QLatin1String("USING") && sym(i + 1, "(")) {
            i += 2;
            while (isNameTok(i)) {
                usingCols.emplace_back(tabs.size() - 1, IdentifierValue(src, toks[i]));
                i += sym(i + 1, ",") ? 2 : 1;
            }
            if (!sym(i, ")"))
                return notLegal();
            ++i;
        }
    }
    depth = 0;
    size_t whereAt = 0, whereEnd = toks.size();
    for (size_t k = i; k < toks.size(); ++k) {
        const QString w = word(k);
        if (sym(k, "("))
            ++depth;
        else if (sym(k, ")"))
            --depth;
        if (w == QLatin1String("ROWNUM"))
            return notLegal();
        if (depth != 0)
            continue;
        if (w == QLatin1String("GROUP") || w == QLatin1String("HAVING")
            || w == QLatin1String("CONNECT") || w == QLatin1String("START") || w == QLatin1String("UNION")
            || w == QLatin1String("INTERSECT") || w == QLatin1String("MINUS") || w == QLatin1String("MODEL")
            || w == QLatin1String("PIVOT") || w == QLatin1String("UNPIVOT"))
            return notLegal();
        if (w == QLatin1String("WHERE") && k == i)
            whereAt = k + 1;
        else if (w == QLatin1String("ORDER") && whereAt && whereEnd == toks.size())
            whereEnd = k;
    }
    if (i < toks.size() && word(i) != QLatin1String("WHERE") && word(i) != QLatin1String("ORDER"))
        return notLegal();
    if (whereAt)
        conds.emplace_back(whereAt, whereEnd);
    for (FromTable &ft : tabs) {
        ResolvedObject base;
        if (!s.resolve(ft.owner, ft.name, base) || base.type != QLatin1String("TABLE"))
            return notLegal();
        ft.owner = base.owner;
        ft.name = base.name;
        for (const ColumnInfo &c : s.columns(base.owner, base.name))
            if (!c.name.startsWith(QLatin1String("SYS_NC")))
                ft.cols << c.name;
    }
    const bool join = tabs.size() > 1;
    if (!join) {
        vw->baseOwner = tabs[0].owner;
        vw->baseName = tabs[0].name;
    }
    // The table a qualifier names (its alias, or its name without one), or the one table that
    // has an unqualified column; -1 for none.
    auto tableOf = [&](const QString &qualifier, const QString &col) {
        int found = -1;
        for (size_t k = 0; k < tabs.size(); ++k) {
            const bool match = qualifier.isEmpty() ? tabs[k].cols.contains(col) : tabs[k].key == qualifier;
            if (match) {
                if (found >= 0)
                    return -1;
                found = int(k);
            }
        }
        return found;
    };
    // Each item: a column of a table (maybe qualified, maybe renamed), "*", or an expression.
    std::vector<std::pair<int, QString>> itemBase; // table and column; -1 for an expression
    QString itemsText;
    for (const auto &[b, e] : items) {
        const size_t n = e - b;
        const QString piece = src.mid(toks[b].pos, toks[e - 1].end() - toks[b].pos);
        if (n == 1 && sym(b, "*")) {
            for (size_t k = 0; k < tabs.size(); ++k) {
                for (const QString &c : tabs[k].cols)
                    itemBase.emplace_back(int(k), c);
                itemsText += QStringLiteral(", ") + tabs[k].alias + QStringLiteral(".*");
            }
            continue;
        }
        if (n == 3 && sym(b + 1, ".") && sym(b + 2, "*")) {
            const int k = isNameTok(b) ? tableOf(IdentifierValue(src, toks[b]), QString()) : -1;
            if (k < 0)
                return notLegal();
            for (const QString &c : tabs[size_t(k)].cols)
                itemBase.emplace_back(k, c);
            itemsText += QStringLiteral(", ") + piece;
            continue;
        }
        itemsText += QStringLiteral(", ") + piece;
        const size_t end = e;
        auto isName = [&](size_t k) { return k < end && isNameTok(k); };
        size_t colTok = b;
        if (n >= 3 && sym(b + 1, "."))
            colTok = b + 2;
        const size_t rest = e - colTok - 1; // tokens after the column: none, an alias, or AS alias
        const bool plain = isName(colTok) && (colTok == b || isName(b))
            && (rest == 0 || (rest == 1 && isName(colTok + 1)) || (rest == 2 && word(colTok + 1) == QLatin1String("AS") && isName(colTok + 2)));
        const QString col = plain ? IdentifierValue(src, toks[colTok]) : QString();
        const int k = plain ? tableOf(colTok == b ? QString() : IdentifierValue(src, toks[b]), col) : -1;
        itemBase.emplace_back(k >= 0 && tabs[size_t(k)].cols.contains(col) ? k : -1, col);
    }
    const std::vector<ColumnInfo> viewCols = s.columns(view.owner, view.name);
    if (viewCols.size() != itemBase.size())
        return notLegal();
    QStringList cteCols, viewColNames;
    if (join) {
        for (size_t k = 0; k < tabs.size(); ++k)
            cteCols << QStringLiteral("\"ORA$RID%1\"").arg(k + 1);
    } else {
        cteCols << QStringLiteral("\"ORA$RID\"");
    }
    for (size_t k = 0; k < viewCols.size(); ++k) {
        const auto &[tab, col] = itemBase[k];
        vw->baseOf.insert(viewCols[k].name, tab >= 0 ? col : QString());
        cteCols << QuoteName(viewCols[k].name);
        viewColNames << QuoteName(viewCols[k].name);
    }
    QString rids;
    if (join) {
        for (size_t k = 0; k < tabs.size(); ++k)
            rids += (k ? QStringLiteral(", ") : QString()) + tabs[k].alias + QStringLiteral(".ROWID AS \"ORA$RID%1\"").arg(k + 1);
    } else {
        rids = tabs[0].alias + QStringLiteral(".ROWID AS ORA$RID");
    }
    const QString rows = QStringLiteral("SELECT ") + rids + itemsText + QLatin1Char(' ') + src.mid(toks[from].pos);
    // The view's query resolves names in the view owner's schema.
    const QString saved = s.schema();
    std::shared_ptr<Translation> t;
    s.setSchema(view.owner);
    try {
        t = TranslateStatement(s, rows);
    } catch (...) {
        s.setSchema(saved);
        throw;
    }
    s.setSchema(saved);
    const QString cte = QStringLiteral("WITH \"ora$v\"(%1) AS (%2) ").arg(cteCols.join(QLatin1Char(',')), t->sql);
    vw->rowsFrom = QLatin1Char('(') + cte + QStringLiteral("SELECT * FROM \"ora$v\")");
    vw->checkSql = QStringLiteral("SELECT 1 FROM %1 WHERE \"ORA$RID\" = ?1").arg(vw->rowsFrom);
    if (!join)
        return vw;

    // Which tables are key-preserved: from the table, every other table is reached through
    // equalities on all columns of one of its keys (to columns of tables reached, or constants).
    struct Ref
    {
        int t = -1;
        QString c;
    };
    auto readRef = [&](size_t &k, size_t end) {
        Ref r;
        if (k >= end || !isNameTok(k))
            return r;
        QString qualifier, col = IdentifierValue(src, toks[k]);
        ++k;
        while (k + 1 < end && sym(k, ".") && isNameTok(k + 1)) {
            qualifier = col;
            col = IdentifierValue(src, toks[k + 1]);
            k += 2;
        }
        r.t = tableOf(qualifier, col);
        r.c = col;
        if (r.t >= 0 && !tabs[size_t(r.t)].cols.contains(col))
            r.t = -1;
        if (k + 2 < end && sym(k, "(") && sym(k + 1, "+") && sym(k + 2, ")")) { // the old outer join mark
            if (r.t >= 0)
                tabs[size_t(r.t)].outer = true;
            k += 3;
        }
        return r;
    };
    auto isConstant = [&](size_t k, size_t end) {
        return k + 1 == end && (toks[k].kind == TokenKind::Number || toks[k].kind == TokenKind::String || toks[k].kind == TokenKind::Bind);
    };
    std::vector<std::pair<Ref, Ref>> equal;
    QSet<QString> fixed; // "table:column" equal to a constant
    for (const auto &[cb, ce] : conds) {
        std::vector<std::pair<size_t, size_t>> conjuncts;
        int dp = 0;
        bool anyOr = false;
        size_t start = cb;
        for (size_t k = cb; k < ce; ++k) {
            if (sym(k, "("))
                ++dp;
            else if (sym(k, ")"))
                --dp;
            else if (dp == 0 && word(k) == QLatin1String("OR"))
                anyOr = true;
            else if (dp == 0 && word(k) == QLatin1String("AND")) {
                conjuncts.emplace_back(start, k);
                start = k + 1;
            }
        }
        conjuncts.emplace_back(start, ce);
        if (anyOr)
            continue;
        for (const auto &[a, e] : conjuncts) {
            size_t k = a;
            const Ref l = readRef(k, e);
            if (k < e && sym(k, "=")) {
                size_t m = k + 1;
                const Ref r = readRef(m, e);
                if (l.t >= 0 && r.t >= 0 && m == e)
                    equal.emplace_back(l, r);
                else if (l.t >= 0 && isConstant(k + 1, e))
                    fixed.insert(QString::number(l.t) + QLatin1Char(':') + l.c);
            } else if (isConstant(a, a + 1) && sym(a + 1, "=")) {
                size_t m = a + 2;
                const Ref r = readRef(m, e);
                if (r.t >= 0 && m == e)
                    fixed.insert(QString::number(r.t) + QLatin1Char(':') + r.c);
            }
        }
    }
    for (const auto &[k, c] : usingCols)
        for (size_t j = 0; j < k; ++j)
            if (tabs[j].cols.contains(c)) {
                equal.push_back({Ref{int(j), c}, Ref{int(k), c}});
                break;
            }
    for (FromTable &ft : tabs) {
        for (const char *sql : {"SELECT c.constraint_name, cc.column_name FROM ora_constraints c JOIN ora_cons_columns cc"
                                " ON cc.owner = c.owner AND cc.constraint_name = c.constraint_name"
                                " WHERE c.owner = ? AND c.table_name = ? AND c.constraint_type IN ('P', 'U')"
                                " ORDER BY c.constraint_name, cc.position",
                                "SELECT i.index_name, ic.column_name FROM ora_indexes i JOIN ora_ind_columns ic"
                                " ON ic.index_owner = i.owner AND ic.index_name = i.index_name"
                                " WHERE i.table_owner = ? AND i.table_name = ? AND i.uniqueness = 'UNIQUE'"
                                " ORDER BY i.index_name, ic.column_position"}) {
            SqlStmt q(s.db(), QString::fromLatin1(sql));
            q.bind(1, ft.owner).bind(2, ft.name);
            QString last;
            while (q.step()) {
                if (ft.keys.empty() || q.text(0) != last)
                    ft.keys.emplace_back();
                last = q.text(0);
                ft.keys.back() << q.text(1);
            }
        }
    }
    for (size_t k = 0; k < tabs.size(); ++k) {
        std::vector<bool> reached(tabs.size(), false);
        reached[k] = true;
        auto bound = [&](size_t u, const QString &c) {
            if (fixed.contains(QString::number(u) + QLatin1Char(':') + c))
                return true;
            for (const auto &[l, r] : equal) {
                if (l.t == int(u) && l.c == c && r.t != int(u) && reached[size_t(r.t)])
                    return true;
                if (r.t == int(u) && r.c == c && l.t != int(u) && reached[size_t(l.t)])
                    return true;
            }
            return false;
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t u = 0; u < tabs.size(); ++u) {
                if (reached[u])
                    continue;
                for (const QStringList &key : tabs[u].keys)
                    if (std::all_of(key.begin(), key.end(), [&](const QString &c) { return bound(u, c); })) {
                        reached[u] = grew = true;
                        break;
                    }
            }
        }
        ViewWrite::Joined j;
        j.owner = tabs[k].owner;
        j.name = tabs[k].name;
        j.keyPreserved = !unknownJoin && !tabs[k].outer && std::all_of(reached.begin(), reached.end(), [](bool b) { return b; });
        for (size_t c = 0; c < viewCols.size(); ++c)
            if (itemBase[c].first == int(k))
                j.baseOf.insert(viewCols[c].name, itemBase[c].second);
        if (j.keyPreserved) {
            j.rowsFrom = QLatin1Char('(') + cte + QStringLiteral("SELECT \"ORA$RID%1\" AS \"ORA$RID\", %2 FROM \"ora$v\")")
                                                      .arg(QString::number(k + 1), viewColNames.join(QLatin1Char(',')));
            j.checkSql = QStringLiteral("SELECT 1 FROM %1 WHERE \"ORA$RID\" = ?1").arg(j.rowsFrom);
        }
        vw->joined.push_back(std::move(j));
    }
    return vw;
}

std::shared_ptr<const ViewWrite> ForJoinTable(const std::shared_ptr<const ViewWrite> &vw, int event, const QStringList &columns,
                                              int &code, QString &text)
{
    if (!vw || vw->joined.empty())
        return vw;
    auto refuse = [&](int c, const char *t) {
        code = c;
        text = QString::fromLatin1(t);
        return std::shared_ptr<const ViewWrite>();
    };
    int pick = -1;
    if (event == TrgDelete) {
        for (size_t k = 0; k < vw->joined.size(); ++k)
            if (vw->joined[k].keyPreserved) {
                if (pick >= 0)
                    return refuse(1752, "cannot delete from view without exactly one key-preserved table");
                pick = int(k);
            }
        if (pick < 0)
            return refuse(1752, "cannot delete from view without exactly one key-preserved table");
    } else {
        if (event == TrgInsert && vw->checkOption)
            return refuse(1733, "virtual column not allowed here");
        for (const QString &c : columns) {
            int k = 0;
            while (size_t(k) < vw->joined.size() && !vw->joined[size_t(k)].baseOf.contains(c))
                ++k;
            if (size_t(k) == vw->joined.size())
                return refuse(1733, "virtual column not allowed here");
            if (!vw->joined[size_t(k)].keyPreserved)
                return refuse(1779, "cannot modify a column which maps to a non key-preserved table");
            if (pick >= 0 && pick != k)
                return refuse(1776, "cannot modify more than one base table through a join view");
            pick = k;
        }
        if (pick < 0)
            return refuse(1779, "cannot modify a column which maps to a non key-preserved table");
    }
    const ViewWrite::Joined &j = vw->joined[size_t(pick)];
    auto out = std::make_shared<ViewWrite>();
    out->baseOwner = j.owner;
    out->baseName = j.name;
    out->baseOf = j.baseOf;
    out->rowsFrom = j.rowsFrom;
    out->checkSql = j.checkSql;
    out->checkOption = vw->checkOption;
    return out;
}

namespace {

// What DML each column of a view allows, as ALL_UPDATABLE_COLUMNS shows it.
struct ViewDml
{
    qint64 gen = -1;
    QHash<QString, int> columns; // 1 insertable, 2 updatable, 4 deletable
};

void FnViewDml(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    auto arg = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i]))); };
    const QString owner = arg(0), name = arg(1), column = arg(2);
    try {
        const qint64 gen = DdlGeneration(s);
        std::shared_ptr<void> &slot = Plsql(s).units[QStringLiteral("VDML:") + owner + QLatin1Char('.') + name];
        auto vd = std::static_pointer_cast<ViewDml>(slot);
        if (!vd || vd->gen != gen) {
            vd = std::make_shared<ViewDml>();
            vd->gen = gen;
            ResolvedObject view;
            view.owner = owner;
            view.name = name;
            view.type = QStringLiteral("VIEW");
            const std::vector<ColumnInfo> cols = s.columns(owner, name);
            SqlStmt ro(s.db(), QStringLiteral("SELECT 1 FROM ora_views WHERE owner = ? AND view_name = ? AND read_only = 'Y'"));
            ro.bind(1, owner).bind(2, name);
            if (const int events = TriggeredEvents(s, owner, name)) {
                // INSTEAD OF triggers take the events they are for.
                const int bits = (events & TrgInsert ? 1 : 0) | (events & TrgUpdate ? 2 : 0) | (events & TrgDelete ? 4 : 0);
                for (const ColumnInfo &c : cols)
                    vd->columns.insert(c.name, bits);
            } else if (!ro.step()) {
                int code = 0;
                QString text;
                const std::shared_ptr<const ViewWrite> vw = PlainViewWrite(s, view, code, text);
                if (vw) {
                    const std::shared_ptr<const ViewWrite> del = ForJoinTable(vw, TrgDelete, {}, code, text);
                    for (const ColumnInfo &c : cols) {
                        int bits = del ? 4 : 0;
                        if (ForJoinTable(vw, TrgUpdate, {c.name}, code, text) && !vw->baseOf.value(c.name).isEmpty())
                            bits |= 2;
                        if (ForJoinTable(vw, TrgInsert, {c.name}, code, text) && !vw->baseOf.value(c.name).isEmpty())
                            bits |= 1;
                        vd->columns.insert(c.name, bits);
                    }
                }
            }
            slot = vd;
        }
        sqlite3_result_int(ctx, vd->columns.value(column));
    } catch (const EOraError &) {
        sqlite3_result_int(ctx, 0);
    }
}

} // namespace

void RegisterViewFunctions(sqlite3 *db, Session *s)
{
    sqlite3_create_function_v2(db, "ora_view_dml", 3, SQLITE_UTF8, s, FnViewDml, nullptr, nullptr, nullptr);
}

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
        std::vector<std::vector<QVariant>> rows;
        {
            sqlite3_stmt *q = Prepared(s, d, false);
            for (int i = 0; i < d.binds.size(); ++i) {
                const BindParam *p = Param(params, d.binds[i], d.bindQuoted[size_t(i)]);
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
        }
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
            for (const TriggerDef &t : *defs)
                if (fires(t, TriggerDef::After, true))
                    fire(t, &row, TriggerDef::After, true);
        }
        st.mutating.resize(mutatingBefore);
        statementTriggers(TriggerDef::After);
        if (savepointOpen)
            Run(s, "RELEASE \"trg$\"");
        for (int i = 0; i < d.returningInto.size(); ++i)
            if (BindParam *p = Param(params, d.returningInto[i], false))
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
