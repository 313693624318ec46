// DML through a view without INSTEAD OF triggers: whether the view's query allows it (one table,
// or a join whose written table is key-preserved), the queries of its rows by their tables' ROWIDs,
// each row written to its table with WITH CHECK OPTION checked, and ALL_UPDATABLE_COLUMNS' answer.
#include "platform/oda/drivers/embedded/plsql/PlsqlRuntime.h"

#include <QSet>

namespace oda::embedded {

namespace {

// Runs a translated statement with named binds; RETURNING INTO binds get their values.
void RunStatement(Session &s, const Translation &t, std::vector<BindParam> &params, const QString &original)
{
    // Some translations carry a function instead of SQL text. It gets the binds directly and the
    // statement handling below is skipped.
    if (t.action) {
        t.action(s, params);
        return;
    }
    sqlite3_stmt *st = Plsql(s).statement(t.sql);
    if (!st)
        ThrowMapped(s, sqlite3_errcode(s.db()), t.sql, original);
    // Clears what an earlier run may have left on the handle, so none of its values can stand in
    // for a bind of this run.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (int i = 0; i < t.binds.size(); ++i) {
        const BindParam *p = NamedBind(params, t.binds[i], t.bindQuoted[size_t(i)]);
        // A placeholder without a parameter stops the run before the first step, so nothing has
        // been written yet.
        if (!p)
            Throw(1008, QStringLiteral("not all variables bound"));
        BindValue(st, i + 1, p->value);
    }
    int rc = sqlite3_step(st);
    // The first returned row fills the RETURNING binds. The rest are stepped over so that rc ends
    // as SQLITE_DONE or as the error that stopped the run.
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < t.returningInto.size(); ++i)
            if (BindParam *p = NamedBind(params, t.returningInto[i], false))
                p->value = ColumnValue(st, i);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    }
    // Reset comes before the throw, so a failed statement does not stay active. rc was saved
    // earlier and still holds the step's result.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        ThrowMapped(s, rc, t.sql, original);
}

// Quotes a name so that its case and special characters survive translation. A quote inside is
// doubled: A"B becomes "A""B".
QString OracleQuote(QString n) { return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

QString OracleName(const QString &owner, const QString &name) { return OracleQuote(owner) + QLatin1Char('.') + OracleQuote(name); }

} // namespace

// Writes one row of a DML on a plain view to the view's table, through the table's own
// statement (its constraints and triggers apply), and checks the view's WITH CHECK OPTION.
void WriteThroughView(Session &s, const TriggeredDml &d, const std::vector<QVariant> *newVals, const QVariant &rid)
{
    // Needs a ViewWrite that names one base table. For a join view, that is the copy ForJoinTable
    // makes, since PlainViewWrite leaves the base of a join unset.
    const ViewWrite &vw = *d.viewWrite;
    std::vector<BindParam> ps;
    // Adds a value to the parameters and returns its placeholder, :V1 for the first and :V2 for
    // the next. The values travel as binds and do not appear in the statement's text.
    auto bind = [&](const QVariant &v) {
        BindParam b;
        b.name = QStringLiteral("V%1").arg(ps.size() + 1);
        b.value = v;
        ps.push_back(b);
        return QLatin1Char(':') + b.name;
    };
    // newVals runs parallel to d.cols, so a column's position there finds its value. Without new
    // values, or for an unknown column, it is NULL.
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
        // Sets just the columns the statement updates. For one column of table T in schema S the
        // text is UPDATE "S"."T" SET "A" = :V1 WHERE ROWID = :V2.
        for (const QString &c : d.updated)
            sets << baseCol(c) + QStringLiteral(" = ") + bind(valueOf(c));
        text = QStringLiteral("UPDATE %1 SET %2 WHERE ROWID = ").arg(table, sets.join(QStringLiteral(", ")));
        text += bind(rid);
    } else if (d.event == TrgDelete) {
        text = QStringLiteral("DELETE FROM %1 WHERE ROWID = ").arg(table) + bind(rid);
    } else {
        QStringList cols, vals;
        // Columns the INSERT did not list are left out, not set to NULL, so the table's own
        // defaults can apply.
        for (const QString &c : d.listed) {
            cols << baseCol(c);
            vals << bind(valueOf(c));
        }
        text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ROWID INTO :NEW_ROWID")
                   .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        // Must stay the last parameter: the check below takes the new row's ROWID from ps.back().
        BindParam b;
        b.name = QStringLiteral("NEW_ROWID");
        b.direction = ParamDirection::Out;
        ps.push_back(b);
    }
    const std::shared_ptr<Translation> t = s.translate(text);
    RunStatement(s, *t, ps, d.original);
    // A deleted row has nothing left to check.
    if (!vw.checkOption || d.event == TrgDelete)
        return;
    sqlite3_stmt *c = Plsql(s).statement(vw.checkSql);
    if (!c)
        ThrowMapped(s, sqlite3_errcode(s.db()), vw.checkSql, d.original);
    sqlite3_reset(c);
    // Looks the written row up in the view's own query by ROWID. If the view no longer returns it,
    // the WHERE clause excludes the new values. The write has been made by then and is not undone
    // here, so that is up to the caller.
    BindValue(c, 1, d.event == TrgInsert ? ps.back().value : rid);
    const int rc = sqlite3_step(c);
    sqlite3_reset(c);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowMapped(s, rc, vw.checkSql, d.original);
    if (rc != SQLITE_ROW)
        Throw(1402, QStringLiteral("view WITH CHECK OPTION where-clause violation"));
}

namespace {

// A table of a view's FROM clause.
struct FromTable
{
    QString owner, name, alias, key; // alias as written, key as a qualifier names it
    bool outer = false;              // the side an outer join fills with NULLs
    QStringList cols;
    std::vector<QStringList> keys;   // its primary and unique keys
};

// A column that a condition of the view names: its table (-1 for none) and its name.
struct Ref
{
    int t = -1;
    QString c;
};

const QStringList kAggregates{"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV", "VARIANCE", "LISTAGG", "MEDIAN", "XMLAGG"};
// Words that cannot be a table's alias in FROM and that, apart from ON and USING, end a join
// condition. Without them, FROM A LEFT JOIN B would read LEFT as the alias of A.
const QStringList kClauseWords{"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON",
                               "USING", "WHERE", "ORDER", "GROUP", "HAVING", "CONNECT", "START", "UNION",
                               "INTERSECT", "MINUS", "MODEL", "PIVOT", "UNPIVOT"};
const QStringList kJoinWords{"INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL"};

// A view's query as DML through the view reads it: its select list, its FROM tables and their
// joins, its conditions; then the queries of its rows with each table's ROWID and which of its
// tables are key-preserved. Each step is false where the view allows no DML (ORA-01732).
class ViewQuery
{
public:
    // The steps must run in the order PlainViewWrite calls them: each reads what the earlier ones
    // stored, such as from, tabs, items and itemBase. keyPreserved comes last, for joins, because
    // it uses the cte text that rowQueries builds.
    ViewQuery(Session &ss, const ResolvedObject &v, const QString &text, ViewWrite *w);
    bool selectList();
    bool fromClause();
    bool afterFrom();
    bool mapItems();
    void rowQueries();
    void keyPreserved();
    bool join() const { return tabs.size() > 1; }

private:
    QString word(size_t i) const;
    bool sym(size_t i, const char *c) const;
    bool isNameTok(size_t k) const;
    bool tableRef(bool outer);
    size_t conditionEnd(size_t k) const;
    int tableOf(const QString &qualifier, const QString &col) const;
    Ref readRef(size_t &k, size_t end);
    bool isConstant(size_t k, size_t end) const;
    void loadKeys();

    // The session, the view and the ViewWrite are borrowed and must outlive this object. The
    // source text is a copy of its own, since the tokens are positions in it.
    Session &s;
    const ResolvedObject &view;
    const QString src;
    ViewWrite *vw;
    std::vector<Token> toks;
    std::vector<std::pair<size_t, size_t>> items; // the select list's items, as token ranges
    size_t from = 0;                               // where FROM is
    size_t i = 0;                                  // the token after the FROM clause
    std::vector<FromTable> tabs;

    std::vector<std::pair<size_t, size_t>> conds;      // ON and WHERE conditions, as token ranges
    std::vector<std::pair<size_t, QString>> usingCols; // JOIN ... USING: the joined table and a column
    bool unknownJoin = false; // RIGHT, FULL, NATURAL: no table counts as key-preserved
    std::vector<std::pair<int, QString>> itemBase; // per item its table and column; -1 for an expression
    // The select list as text, each item led by a comma, so that it can follow the ROWID columns.
    QString itemsText;
    std::vector<ColumnInfo> viewCols;
    QStringList viewColNames;
    QString cte; // the view's rows with their tables' ROWIDs first, as a WITH clause
};

ViewQuery::ViewQuery(Session &ss, const ResolvedObject &v, const QString &text, ViewWrite *w)
    : s(ss), view(v), src(text), vw(w)
{
    // Without comments, neighbouring indexes are neighbouring tokens, which the lookahead relies
    // on. Their positions still refer to the full source, so pieces can be cut from it.
    for (const Token &t : Tokenize(src))
        if (!t.isComment())
            toks.push_back(t);
}

QString ViewQuery::word(size_t i) const
{
    // Gives an empty text past the end and for quoted identifiers, so a column named "FROM" is not
    // taken for the keyword and callers can look ahead without testing bounds.
    return i < toks.size() && toks[i].kind == TokenKind::Identifier ? TokenText(src, toks[i]).toString().toUpper() : QString();
}

bool ViewQuery::sym(size_t i, const char *c) const
{
    return i < toks.size() && toks[i].kind == TokenKind::Symbol && TokenText(src, toks[i]) == QLatin1String(c);
}

bool ViewQuery::isNameTok(size_t k) const
{
    return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
}

// Reads [owner.]table [alias] at i and moves i past it. A subquery starts with a parenthesis,
// which is no name, and so makes the view not updatable.
bool ViewQuery::tableRef(bool outer)
{
    if (!isNameTok(i))
        return false;
    FromTable ft;
    // An unqualified table belongs to the view owner's schema, whoever runs the DML.
    ft.owner = view.owner;
    ft.name = ft.key = IdentifierValue(src, toks[i]);
    ft.alias = TokenText(src, toks[i]).toString();
    ++i;
    if (sym(i, ".")) {
        if (!isNameTok(i + 1))
            return false;
        // The first name turns out to be the owner once a dot follows, so the names move one place
        // along.
        ft.owner = ft.name;
        ft.name = ft.key = IdentifierValue(src, toks[i + 1]);
        ft.alias = TokenText(src, toks[i + 1]).toString();
        i += 2;
    }
    // A quoted identifier can be an alias whatever it spells. A plain one must be neither reserved
    // nor a clause word.
    if (i < toks.size()
        && (toks[i].kind == TokenKind::QuotedIdentifier
            || (toks[i].kind == TokenKind::Identifier && !toks[i].reserved && !kClauseWords.contains(word(i))))) {
        ft.alias = TokenText(src, toks[i]).toString();
        ft.key = IdentifierValue(src, toks[i]);
        ++i;
    }
    ft.outer = outer;
    tabs.push_back(ft);
    return true;
}

// Where a join condition ends: at the next join, clause or comma of its level.
size_t ViewQuery::conditionEnd(size_t k) const
{
    int dp = 0;
    for (; k < toks.size(); ++k) {
        if (sym(k, "("))
            ++dp;
        else if (sym(k, ")") && dp-- == 0)
            break;
        else if (dp == 0 && (sym(k, ",") || word(k) == QLatin1String("JOIN") || (kClauseWords.contains(word(k)) && word(k) != QLatin1String("ON") && word(k) != QLatin1String("USING"))))
            break;
    }
    return k;
}

    // The table a qualifier names (its alias, or its name without one), or the one table that
    // has an unqualified column; -1 for none.
int ViewQuery::tableOf(const QString &qualifier, const QString &col) const
{
    int found = -1;
    for (size_t k = 0; k < tabs.size(); ++k) {
        const bool match = qualifier.isEmpty() ? tabs[k].cols.contains(col) : tabs[k].key == qualifier;
        if (match) {
            // A second match makes the name ambiguous. With an ID column in both tables, an
            // unqualified ID belongs to neither.
            if (found >= 0)
                return -1;
            found = int(k);
        }
    }
    return found;
}

// Reads a column reference at k and moves k past it, so the caller can test whether anything
// follows. When there is no name at k, k stays and the table is -1.
Ref ViewQuery::readRef(size_t &k, size_t end)
{
    Ref r;
    if (k >= end || !isNameTok(k))
        return r;
    QString qualifier, col = IdentifierValue(src, toks[k]);
    ++k;
    // Keeps the last qualifier: S.E.DEPT_ID passes through S and E and ends with qualifier E and
    // column DEPT_ID.
    while (k + 1 < end && sym(k, ".") && isNameTok(k + 1)) {
        qualifier = col;
        col = IdentifierValue(src, toks[k + 1]);
        k += 2;
    }
    r.t = tableOf(qualifier, col);
    r.c = col;
    // A qualifier alone does not prove the column, so names such as ROWID, which are not in the
    // column list, get no table.
    if (r.t >= 0 && !tabs[size_t(r.t)].cols.contains(col))
        r.t = -1;
    if (k + 2 < end && sym(k, "(") && sym(k + 1, "+") && sym(k + 2, ")")) { // the old outer join mark
        // Reading a condition thus changes the table list, so keyPreserved must read the
        // conditions before it looks at outer.
        if (r.t >= 0)
            tabs[size_t(r.t)].outer = true;
        k += 3;
    }
    return r;
}

bool ViewQuery::isConstant(size_t k, size_t end) const
{
    // A constant is exactly one token. A signed number or an expression does not count, which can
    // only make fewer columns fixed.
    return k + 1 == end && (toks[k].kind == TokenKind::Number || toks[k].kind == TokenKind::String || toks[k].kind == TokenKind::Bind);
}

// The select list's items at depth 0, and where FROM is.
bool ViewQuery::selectList()
{
    if (word(0) != QLatin1String("SELECT"))
        return false;
    size_t first = 1;
    // DISTINCT may fold several table rows into one view row, which leaves no single row to write.
    if (word(1) == QLatin1String("DISTINCT") || word(1) == QLatin1String("UNIQUE"))
        return false;
    if (word(1) == QLatin1String("ALL"))
        first = 2;
    size_t start = first;
    int depth = 0;
    // This i is local and hides the member of the same name. The value 0 in from can mean not
    // found, because token 0 is SELECT. Depth keeps the commas and FROM of a scalar subquery from
    // splitting the list.
    for (size_t i = first; i < toks.size() && !from; ++i) {
        if (word(i) == QLatin1String("ROWNUM"))
            return false;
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
        // The parenthesis must follow, so a column that is merely called COUNT is accepted.
        if (kAggregates.contains(word(i)) && sym(i + 1, "("))
            return false;
    }
    if (!from)
        return false;
    return true;
}

// FROM: tables, joined by commas or [INNER | LEFT [OUTER] | CROSS] JOIN.
bool ViewQuery::fromClause()
{
    i = from + 1;
    if (!tableRef(false))
        return false;
    for (;;) {
        if (sym(i, ",")) {
            ++i;
            if (!tableRef(false))
                return false;
            continue;
        }
        if (word(i) != QLatin1String("JOIN") && !kJoinWords.contains(word(i)))
            break;
        bool outer = false;
        // Reads the words up to JOIN. LEFT marks the table that follows as the NULL-filled side,
        // and INNER, CROSS and OUTER change nothing. RIGHT, FULL and NATURAL stop the whole join
        // from having key-preserved tables.
        for (; i < toks.size() && word(i) != QLatin1String("JOIN"); ++i) {
            if (!kJoinWords.contains(word(i)))
                return false;
            if (word(i) == QLatin1String("LEFT"))
                outer = true;
            else if (word(i) != QLatin1String("INNER") && word(i) != QLatin1String("CROSS") && word(i) != QLatin1String("OUTER"))
                unknownJoin = true;
        }
        ++i;
        if (!tableRef(outer))
            return false;
        if (word(i) == QLatin1String("ON")) {
            // Just the token range is kept. The condition cannot be read yet, as the tables'
            // columns are not known before afterFrom.
            const size_t e = conditionEnd(i + 1);
            conds.emplace_back(i + 1, e);
            i = e;
        } else if (word(i) == QLatin1String("USING") && sym(i + 1, "(")) {
            i += 2;
            while (isNameTok(i)) {
                // The table just joined is the last one in tabs. keyPreserved later finds the
                // earlier table that shares the column.
                usingCols.emplace_back(tabs.size() - 1, IdentifierValue(src, toks[i]));
                i += sym(i + 1, ",") ? 2 : 1;
            }
            if (!sym(i, ")"))
                return false;
            ++i;
        }
    }
    return true;
}

// After FROM nothing but WHERE and ORDER BY; the tables resolved, with their columns.
bool ViewQuery::afterFrom()
{
    int depth = 0;
    size_t whereAt = 0, whereEnd = toks.size();
    for (size_t k = i; k < toks.size(); ++k) {
        const QString w = word(k);
        if (sym(k, "("))
            ++depth;
        else if (sym(k, ")"))
            --depth;
        // Tested before the depth, so ROWNUM inside a subquery of the WHERE clause also refuses
        // the view. The clause words below count at the outer level alone.
        if (w == QLatin1String("ROWNUM"))
            return false;
        if (depth != 0)
            continue;
        if (w == QLatin1String("GROUP") || w == QLatin1String("HAVING")
            || w == QLatin1String("CONNECT") || w == QLatin1String("START") || w == QLatin1String("UNION")
            || w == QLatin1String("INTERSECT") || w == QLatin1String("MINUS") || w == QLatin1String("MODEL")
            || w == QLatin1String("PIVOT") || w == QLatin1String("UNPIVOT"))
            return false;
        // WHERE must come directly after the FROM clause, and its condition runs up to ORDER or
        // the end of the text. whereAt is 0 when there is none.
        if (w == QLatin1String("WHERE") && k == i)
            whereAt = k + 1;
        else if (w == QLatin1String("ORDER") && whereAt && whereEnd == toks.size())
            whereEnd = k;
    }
    if (i < toks.size() && word(i) != QLatin1String("WHERE") && word(i) != QLatin1String("ORDER"))
        return false;
    if (whereAt)
        conds.emplace_back(whereAt, whereEnd);
    for (FromTable &ft : tabs) {
        ResolvedObject base;
        // Each source must be a table, so a view over another view is refused here. The resolved
        // owner and name replace the written ones for the statements and key queries to come.
        if (!s.resolve(ft.owner, ft.name, base) || base.type != QLatin1String("TABLE"))
            return false;
        ft.owner = base.owner;
        ft.name = base.name;
        for (const ColumnInfo &c : s.columns(base.owner, base.name))
            if (!c.name.startsWith(QLatin1String("SYS_NC")))
                ft.cols << c.name;
    }
    // A join has no base yet: which table is written depends on the columns of each statement and
    // is settled in ForJoinTable.
    if (!join()) {
        vw->baseOwner = tabs[0].owner;
        vw->baseName = tabs[0].name;
    }
    return true;
}

// Each item: a column of a table (maybe qualified, maybe renamed), "*", or an expression.
bool ViewQuery::mapItems()
{
    for (const auto &[b, e] : items) {
        const size_t n = e - b;
        // The item's source text from its first token to the end of its last, kept verbatim for
        // the row query.
        const QString piece = src.mid(toks[b].pos, toks[e - 1].end() - toks[b].pos);
        if (n == 1 && sym(b, "*")) {
            for (size_t k = 0; k < tabs.size(); ++k) {
                for (const QString &c : tabs[k].cols)
                    itemBase.emplace_back(int(k), c);
                // The star becomes one alias.* for each table, because Oracle does not accept a
                // bare * next to the ROWID columns put before it.
                itemsText += QStringLiteral(", ") + tabs[k].alias + QStringLiteral(".*");
            }
            continue;
        }
        if (n == 3 && sym(b + 1, ".") && sym(b + 2, "*")) {
            const int k = isNameTok(b) ? tableOf(IdentifierValue(src, toks[b]), QString()) : -1;
            if (k < 0)
                return false;
            for (const QString &c : tabs[size_t(k)].cols)
                itemBase.emplace_back(k, c);
            itemsText += QStringLiteral(", ") + piece;
            continue;
        }
        itemsText += QStringLiteral(", ") + piece;
        const size_t end = e;
        auto isName = [&](size_t k) { return k < end && isNameTok(k); };
        // In E.NAME AS N the column is the third token, so rest is 5 - 2 - 1 = 2 and must be AS
        // and a name. In SAL * 2 rest is 2 as well, but the next word is not AS, which makes it an
        // expression.
        size_t colTok = b;
        if (n >= 3 && sym(b + 1, "."))
            colTok = b + 2;
        const size_t rest = e - colTok - 1; // tokens after the column: none, an alias, or AS alias
        const bool plain = isName(colTok) && (colTok == b || isName(b))
            && (rest == 0 || (rest == 1 && isName(colTok + 1)) || (rest == 2 && word(colTok + 1) == QLatin1String("AS") && isName(colTok + 2)));
        const QString col = plain ? IdentifierValue(src, toks[colTok]) : QString();
        const int k = plain ? tableOf(colTok == b ? QString() : IdentifierValue(src, toks[b]), col) : -1;
        // An expression does not refuse the view. It gets table -1, and just a write to that
        // column fails later.
        itemBase.emplace_back(k >= 0 && tabs[size_t(k)].cols.contains(col) ? k : -1, col);
    }
    viewCols = s.columns(view.owner, view.name);
    // Items and view columns are matched by position, so the counts must agree. They can differ
    // when a table behind a "*" has gained a column since the view got its columns.
    if (viewCols.size() != itemBase.size())
        return false;
    return true;
}

// The queries of the view's rows, each with the ROWID of its row of each table.
void ViewQuery::rowQueries()
{
    const bool join = this->join();
    QStringList cteCols;
    if (join) {
        for (size_t k = 0; k < tabs.size(); ++k)
            cteCols << QStringLiteral("\"ORA$RID%1\"").arg(k + 1);
    } else {
        cteCols << QStringLiteral("\"ORA$RID\"");
    }
    for (size_t k = 0; k < viewCols.size(); ++k) {
        const auto &[tab, col] = itemBase[k];
        // An expression is entered with an empty base name, which FnViewDml reads as not writable.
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
    // For SELECT ID, A+1 FROM T WHERE A > 0 this gives SELECT T.ROWID AS ORA$RID, ID, A+1 FROM T
    // WHERE A > 0. Everything from FROM on is the view's own text, so its joins and conditions
    // still apply.
    const QString rows = QStringLiteral("SELECT ") + rids + itemsText + QLatin1Char(' ') + src.mid(toks[from].pos);
    // The view's query resolves names in the view owner's schema.
    const QString saved = s.schema();
    std::shared_ptr<Translation> t;
    s.setSchema(view.owner);
    try {
        t = TranslateStatement(s, rows);
    } catch (...) {
        // The schema is put back on this path too, or the session would go on resolving names as
        // the view's owner after an error.
        s.setSchema(saved);
        throw;
    }
    s.setSchema(saved);
    // The column list names the columns by position, so an expression without an alias still
    // appears under its view column's name.
    cte = QStringLiteral("WITH \"ora$v\"(%1) AS (%2) ").arg(cteCols.join(QLatin1Char(',')), t->sql);
    vw->rowsFrom = QLatin1Char('(') + cte + QStringLiteral("SELECT * FROM \"ora$v\")");
    // Fits a single-table view, whose ROWID column is ORA$RID. A join has ORA$RID1, ORA$RID2 and
    // so on, and keyPreserved writes the query for each table instead.
    vw->checkSql = QStringLiteral("SELECT 1 FROM %1 WHERE \"ORA$RID\" = ?1").arg(vw->rowsFrom);
}

// The primary and unique keys of each table.
void ViewQuery::loadKeys()
{
    for (FromTable &ft : tabs) {
        // The first query reads the constraints, the second the unique indexes. A key found by
        // both is stored twice, which merely repeats a test.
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
                // The rows come sorted by key name and position, so a new name starts a new key:
                // (PK, A), (PK, B), (UQ, C) gives the keys {A, B} and {C}.
                if (ft.keys.empty() || q.text(0) != last)
                    ft.keys.emplace_back();
                last = q.text(0);
                ft.keys.back() << q.text(1);
            }
        }
    }
}

    // Which tables are key-preserved: from the table, every other table is reached through
    // equalities on all columns of one of its keys (to columns of tables reached, or constants).
void ViewQuery::keyPreserved()
{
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
        // With an OR at the top level, none of the condition's equalities has to hold for a given
        // row, so they prove nothing about keys.
        if (anyOr)
            continue;
        for (const auto &[a, e] : conjuncts) {
            size_t k = a;
            const Ref l = readRef(k, e);
            if (k < e && sym(k, "=")) {
                size_t m = k + 1;
                const Ref r = readRef(m, e);
                // m == e demands that the reference is the whole right side. A.X = B.Y + 1 is
                // therefore not taken as an equality of columns.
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
    // USING (C) equates the joined table's C with that of the first earlier table that has such a
    // column.
    for (const auto &[k, c] : usingCols)
        for (size_t j = 0; j < k; ++j)
            if (tabs[j].cols.contains(c)) {
                equal.push_back({Ref{int(j), c}, Ref{int(k), c}});
                break;
            }
    loadKeys();
    // With E.DEPT_ID = D.ID and ID the key of both: starting from E, the key of D is bound, so D
    // is reached and E is key-preserved. Starting from D, nothing binds E.ID, so E is not reached
    // and D is not key-preserved.
    for (size_t k = 0; k < tabs.size(); ++k) {
        std::vector<bool> reached(tabs.size(), false);
        reached[k] = true;
        // A column of table u is bound when it equals a constant or a column of another table
        // already reached. One row of the starting table then fixes its value.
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
        // A table reached late can bind the key of one tested before it, so the passes repeat
        // until one adds nothing. Each further pass has marked at least one table, which ends the
        // loop.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t u = 0; u < tabs.size(); ++u) {
                if (reached[u])
                    continue;
                // One fully bound key is enough. A table without keys cannot be reached, so no
                // other table of the join is key-preserved.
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
        // A table on the outer side is excluded even when all others are reached, since its
        // NULL-filled rows have no ROWID to write to.
        j.keyPreserved = !unknownJoin && !tabs[k].outer && std::all_of(reached.begin(), reached.end(), [](bool b) { return b; });
        for (size_t c = 0; c < viewCols.size(); ++c)
            if (itemBase[c].first == int(k))
                j.baseOf.insert(viewCols[c].name, itemBase[c].second);
        if (j.keyPreserved) {
            // Gives this table's ROWID the name ORA$RID, so the rows of a join can be read just
            // like those of a single-table view.
            j.rowsFrom = QLatin1Char('(') + cte + QStringLiteral("SELECT \"ORA$RID%1\" AS \"ORA$RID\", %2 FROM \"ora$v\")")
                                                      .arg(QString::number(k + 1), viewColNames.join(QLatin1Char(',')));
            j.checkSql = QStringLiteral("SELECT 1 FROM %1 WHERE \"ORA$RID\" = ?1").arg(j.rowsFrom);
        }
        // Tables that are not key-preserved are listed as well; ForJoinTable needs their columns
        // to tell ORA-01779 from ORA-01733.
        vw->joined.push_back(std::move(j));
    }
}

} // namespace

// Builds what DML through the view needs, or returns null with code and text set. rowQueries can
// also throw, when the view's query does not translate. A read-only view is not refused here;
// FnViewDml tests for that before it calls.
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
    ViewQuery vq(s, view, src, vw.get());
    // The short circuit matters: each step assumes that the one before it succeeded.
    if (!vq.selectList() || !vq.fromClause() || !vq.afterFrom() || !vq.mapItems())
        return notLegal();
    vq.rowQueries();
    if (vq.join())
        vq.keyPreserved();
    return vw;
}

// Reduces a join view to the one table that a statement writes, or returns null with the Oracle
// error set. A single-table view, or null, comes back as it is.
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
                // A second key-preserved table makes it unclear which row to delete, so exactly
                // one is required.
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
            // A column in no table's baseOf is an expression of the view, hence the virtual column
            // error.
            while (size_t(k) < vw->joined.size() && !vw->joined[size_t(k)].baseOf.contains(c))
                ++k;
            if (size_t(k) == vw->joined.size())
                return refuse(1733, "virtual column not allowed here");
            if (!vw->joined[size_t(k)].keyPreserved)
                return refuse(1779, "cannot modify a column which maps to a non key-preserved table");
            // The columns must agree on one table. With A from the first table and B from the
            // second, the second round finds pick 0 and k 1 and refuses.
            if (pick >= 0 && pick != k)
                return refuse(1776, "cannot modify more than one base table through a join view");
            pick = k;
        }
        // Reached with an empty column list, which picks no table.
        if (pick < 0)
            return refuse(1779, "cannot modify a column which maps to a non key-preserved table");
    }
    const ViewWrite::Joined &j = vw->joined[size_t(pick)];
    // The copy has an empty joined list, so from here on it counts as a single-table view, and
    // passing it in again returns it unchanged.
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
    // The DDL generation the bits were computed at. FnViewDml computes them anew when the
    // session's generation differs.
    qint64 gen = -1;
    QHash<QString, int> columns; // 1 insertable, 2 updatable, 4 deletable
};

// SQL function of owner, view and column that returns the column's bits, or 0 for an unknown one.
// The first call for a view works out all its columns, and later calls read them from the cache
// until DDL runs.
void FnViewDml(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    auto arg = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i]))); };
    const QString owner = arg(0), name = arg(1), column = arg(2);
    try {
        const qint64 gen = DdlGeneration(s);
        // The VDML: prefix separates these entries from others in the same map. The cast below is
        // unchecked, so nothing but a ViewDml may be stored under it.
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
                    // Deleting concerns whole rows, so it is decided once and shared by the
                    // columns.
                    const std::shared_ptr<const ViewWrite> del = ForJoinTable(vw, TrgDelete, {}, code, text);
                    for (const ColumnInfo &c : cols) {
                        int bits = del ? 4 : 0;
                        // Both tests are needed: for a join ForJoinTable refuses an expression,
                        // but a single-table view passes through it unchanged, and the empty base
                        // name is what shows the expression.
                        if (ForJoinTable(vw, TrgUpdate, {c.name}, code, text) && !vw->baseOf.value(c.name).isEmpty())
                            bits |= 2;
                        if (ForJoinTable(vw, TrgInsert, {c.name}, code, text) && !vw->baseOf.value(c.name).isEmpty())
                            bits |= 1;
                        vd->columns.insert(c.name, bits);
                    }
                }
            }
            // Stored after the work has succeeded, so a view that raised an error is tried again
            // on the next call.
            slot = vd;
        }
        sqlite3_result_int(ctx, vd->columns.value(column));
    } catch (const EOraError &) {
        // The error must not travel through SQLite's C code, so a view that cannot be examined
        // reports that it allows no DML.
        sqlite3_result_int(ctx, 0);
    }
}

} // namespace

void RegisterViewFunctions(sqlite3 *db, Session *s)
{
    // The session is passed as a bare pointer and must live as long as the function is registered.
    // The function must not be flagged deterministic, since DDL changes its answer for the same
    // arguments.
    sqlite3_create_function_v2(db, "ora_view_dml", 3, SQLITE_UTF8, s, FnViewDml, nullptr, nullptr, nullptr);
}

} // namespace oda::embedded
