// UPDATE, DELETE and MERGE, and the row-by-row form that DML takes when triggers fire on it.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

#include <QRegularExpression>

namespace oda::embedded::translator {

// ---- DML that fires triggers: the rows are read first, then written one by one.
std::vector<const ColumnInfo *> Translator::rowColumns(const Target &t)
{
    // The order of this list is a contract: the row queries, the copied columns in the plan and
    // the numbered parameters of the single-row write all count positions in it.
    return writableColumns(t);
}

// Gives the columns of the row in rowColumns order, each qualified with the alias. The alias is
// inserted as it stands, so callers pass it already quoted.
QString Translator::rowColumnList(const Target &t, const QString &alias)
{
    QStringList out;
    for (const ColumnInfo *c : rowColumns(t))
        out << alias + QLatin1Char('.') + QuoteName(c->name);
    return out.join(QStringLiteral(", "));
}

// The row's rowid as the row-by-row run reads it (a view's own rows have none), and the rows.
QString Translator::rowidOf(const Target &t, const QString &alias)
{
    // This test has to come before the one on the object type, which would give NULL for an
    // updatable view too and leave its rows without an identity to write by.
    if (t.viewWrite)
        return alias + QStringLiteral(".\"ORA$RID\"");
    return t.obj.type == QLatin1String("VIEW") ? QStringLiteral("NULL") : alias + QStringLiteral(".rowid");
}

// Turns a row query into a plan and leaves the run to T.action. Callers must have parsed
// everything up to the RETURNING clause, because that clause is read here and the binds are copied
// from T right after it.
QString Translator::triggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated, bool singleRow,
                     const QStringList &listed)
{
    const std::shared_ptr<TriggeredDml> d = makeTriggeredDml(t, event, rowSql, updated, singleRow, listed);
    // RETURNING is attached to the statement that writes one row, not to the row query. A target
    // whose type is VIEW refuses the clause.
    if (!d->view)
        d->writeSql += parseReturning(t);
    else if (atW("RETURNING") || atW("RETURN"))
        fail(22816, QStringLiteral("unsupported feature with RETURNING clause"), cur().pos);
    // These copies are taken after parseReturning, so whatever the clause registers in T is part
    // of the plan.
    d->returningInto = T.returningInto;
    d->binds = T.binds;
    d->bindQuoted = T.bindQuoted;
    // The action owns the plan through the shared pointer, since it runs when the translator's own
    // state may be gone.
    T.action = [d](Session &s, std::vector<BindParam> &params) { RunTriggeredDml(s, *d, params); };
    T.retryOnLock = true; // a failure takes back all it did (its savepoint)
    // The plain statement, for what reads the translation's text (mutating-table checks).
    return rowSql;
}

// The row-by-row run of one DML event on the target (its binds are set by the caller).
std::shared_ptr<TriggeredDml> Translator::makeTriggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated,
                                               bool singleRow, const QStringList &listed)
{
    auto d = std::make_shared<TriggeredDml>();
    d->event = event;
    d->owner = t.obj.owner;
    d->name = t.obj.name;
    d->physical = t.obj.physical;
    d->view = t.obj.type == QLatin1String("VIEW");
    d->viewWrite = t.viewWrite;
    d->singleRow = singleRow;
    // The columns are copied by value into the plan, because the pointers belong to the
    // translation and the plan outlives it.
    const std::vector<const ColumnInfo *> cols = rowColumns(t);
    for (const ColumnInfo *c : cols)
        d->cols.push_back(*c);
    d->rowSql = rowSql;
    d->updated = updated;
    d->listed = listed;
    d->original = text();
    QStringList names, values, sets;
    for (size_t i = 0; i < cols.size(); ++i) {
        // SQLite numbers parameters from 1, so the column at index 0 is ?1. The value at position
        // i of the new row has to be bound to ?(i + 1).
        const QString arg = QLatin1Char('?') + QString::number(i + 1);
        names << QuoteName(cols[i]->name);
        values << coerce(t, *cols[i], arg, 1);
        sets << QuoteName(cols[i]->name) + QStringLiteral(" = ") + coerce(t, *cols[i], arg, 2);
    }
    // The rowid follows the new values: with three columns these are ?1 to ?3 and the rowid is ?4.
    // A DELETE binds no new values, so its rowid is ?1. The INSERT form does not use it.
    const QString rowidArg = QLatin1Char('?') + QString::number(event == TrgDelete ? 1 : cols.size() + 1);
    if (event == TrgInsert)
        d->writeSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.obj.physical, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    else if (event == TrgUpdate)
        d->writeSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3").arg(t.obj.physical, sets.join(QStringLiteral(", ")), rowidArg);
    else
        d->writeSql = QStringLiteral("DELETE FROM %1 WHERE rowid = %2").arg(t.obj.physical, rowidArg);
    return d;
}

// A join view: the statement writes the one key-preserved table its columns belong to.
void Translator::joinTable(Target &t, int event, const QStringList &columns)
{
    // ForJoinTable narrows the view's write plan to one table; a null result means refusal, with
    // the error left in code and msg. Call this once the written columns are known and before
    // makeTriggeredDml, which copies t.viewWrite into the plan.
    int code = 0;
    QString msg;
    if (t.viewWrite && !(t.viewWrite = ForJoinTable(t.viewWrite, event, columns, code, msg)))
        fail(code, msg);
}

// Reduces both forms of INSERT, VALUES and query, to a SELECT that yields complete new rows in
// rowColumns order. Nothing is written here; triggeredDml wraps the SELECT in a plan.
QString Translator::triggeredInsert(Target &t)
{
    std::vector<const ColumnInfo *> listed;
    // A bracket followed by SELECT opens a source query, not a column list. In that case, as with
    // no bracket, the listed columns come from insertAllColumns.
    if (atS("(") && !atW("SELECT", 1)) {
        next();
        listed = insertColumnList(t);
    } else {
        listed = insertAllColumns(t);
    }
    const std::vector<const ColumnInfo *> all = rowColumns(t);
    QStringList row, listedNames;
    for (const ColumnInfo *c : listed) {
        // An empty base name marks a view column that stands for no table column, such as an
        // expression, so there is nowhere to store a value.
        if (t.viewWrite && t.viewWrite->baseOf.value(c->name).isEmpty())
            fail(1733, QStringLiteral("virtual column not allowed here"));
        listedNames << c->name;
    }
    joinTable(t, TrgInsert, listedNames);
    bool singleRow = false;
    if (acceptW("VALUES")) {
        // This scope has no tables, so the VALUES expressions have no row whose columns they could
        // name.
        Scope sc;
        QStringList cols, vals;
        insertValues(t, listed, &sc, cols, vals, 0);
        for (const ColumnInfo *c : all) {
            // cols and vals run in parallel, in the order of the statement; the lookup by quoted
            // name puts the values in table order. A column that insertValues did not supply
            // becomes NULL.
            const int k = int(cols.indexOf(QuoteName(c->name)));
            row << (k >= 0 ? vals[k] : QStringLiteral("NULL"));
        }
        singleRow = true;
    } else if (atW("SELECT") || atW("WITH") || atS("(")) {
        QStringList h;
        std::vector<OraType> ty;
        const QString q = parseQuery(nullptr, &h, &ty, false);
        if (size_t(h.size()) < listed.size())
            fail(947, QStringLiteral("not enough values"));
        if (size_t(h.size()) > listed.size())
            fail(913, QStringLiteral("too many values"));
        // The source columns are renamed by position, so repeated or unnamed headings in the query
        // do no harm. For INSERT INTO t (b, a) SELECT x, y, column b reads c1 and column a reads
        // c2.
        QStringList srcCols;
        for (size_t i = 0; i < listed.size(); ++i)
            srcCols << QStringLiteral("c%1").arg(i + 1);
        for (const ColumnInfo *c : all) {
            // The search compares pointers, so both lists must point to the same ColumnInfo
            // objects. A column the statement did not list takes its default, or NULL when it has
            // none.
            const auto it = std::find(listed.begin(), listed.end(), c);
            if (it != listed.end()) {
                const size_t i = size_t(it - listed.begin());
                row << coerce(t, *c, onNullDefault(t, *c, QStringLiteral("\"src$\".c%1").arg(i + 1)), 0, i < ty.size() ? ty[i] : OraType::Unknown);
            } else {
                row << (c->defaultText.isEmpty() ? QStringLiteral("NULL") : coerce(t, *c, translateDefault(t, *c), 0));
            }
        }
        const QString rowSql = QStringLiteral("WITH \"src$\"(%1) AS (%2) SELECT %3 FROM \"src$\"")
                                   .arg(srcCols.join(QLatin1Char(',')), q, row.join(QStringLiteral(", ")));
        return triggeredDml(t, TrgInsert, rowSql, {}, false, listedNames);
    } else {
        fail(926, QStringLiteral("missing VALUES keyword"), atEnd() ? text().size() : cur().pos);
    }
    // A SELECT without FROM yields exactly one row, which is what singleRow tells the plan.
    return triggeredDml(t, TrgInsert, QStringLiteral("SELECT ") + row.join(QStringLiteral(", ")), {}, singleRow, listedNames);
}

// Builds a row query whose result is the rowid, then all old values, then all new values: 2n + 1
// columns for n row columns. With columns A and B, SET B = A + 1 selects rowid, A, B, A, A + 1.
// The new values are computed from the old row, so SET A = B, B = A swaps them.
QString Translator::triggeredUpdate(Target &t)
{
    expectW("SET");
    const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
    // Holds an expression for the columns that SET names; the others are filled in further down
    // with their old value.
    std::map<const ColumnInfo *, QString> newValue;
    QStringList updated;
    // Not parseUpdate's check: the row-by-row form also refuses a view's virtual columns, and hands
    // the columns SET names on to the triggers.
    auto column = [&](const Token &ct, const QString &c) {
        const ColumnInfo *ci = writtenColumn(t, ct, c, false);
        if (t.viewWrite && t.viewWrite->baseOf.value(ci->name).isEmpty())
            fail(1733, QStringLiteral("virtual column not allowed here"), ct.pos);
        if (updated.contains(ci->name))
            fail(957, QStringLiteral("duplicate column name"), ct.pos);
        updated << ci->name;
        return ci;
    };
    do {
        if (atS("(")) {
            next();
            std::vector<const ColumnInfo *> cols;
            do {
                // The token is taken before ident() moves on, so that an error points at the
                // column name.
                const Token &ct = cur();
                cols.push_back(column(ct, ident()));
            } while (acceptS(","));
            expectS(")");
            expectS("=");
            expectS("(");
            QStringList h;
            const QString q = parseQuery(&t.scope, &h, nullptr, false);
            expectS(")");
            if (h.size() < int(cols.size()))
                fail(947, QStringLiteral("not enough values"));
            if (h.size() > int(cols.size()))
                fail(913, QStringLiteral("too many values"));
            // An item of the row query is a single value, so the whole subquery is repeated for
            // each column, picking that column's heading. For (a, b) = (SELECT x, y ...) column a
            // gets x and column b gets y, each from its own copy.
            for (size_t i = 0; i < cols.size(); ++i)
                newValue[cols[i]] = coerce(t, *cols[i], QStringLiteral("(SELECT ora_single_row(\"src$\".%1) FROM (%2) AS \"src$\")").arg(QuoteName(h[int(i)]), q), 0);
            // In a do-while loop, continue goes to the condition, so the comma before the next
            // assignment is still consumed.
            continue;
        }
        const Token &ct = cur();
        QString c = ident();
        // With a qualified name, the part after the dot is the column.
        if (acceptS("."))
            c = ident();
        const ColumnInfo *ci = column(ct, c);
        expectS("=");
        if (acceptW("DEFAULT")) {
            newValue[ci] = coerce(t, *ci, translateDefault(t, *ci), 0);
        } else {
            const Ex x = parseExpr(&t.scope);
            refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
            newValue[ci] = coerce(t, *ci, x.sql, 0, x.type);
        }
    } while (acceptS(","));
    // This has to wait for the end of the SET list, since the table is chosen from all the updated
    // columns.
    joinTable(t, TrgUpdate, updated);
    // Every row column gets a new value: the SET expression, or the old value read through the
    // alias. The plan's UPDATE assigns all of them, so a gap here would shift the values that
    // follow.
    QStringList news;
    for (const ColumnInfo *c : rowColumns(t)) {
        const auto it = newValue.find(c);
        news << (it != newValue.end() ? it->second : a + QLatin1Char('.') + QuoteName(c->name));
    }
    // The parts go in through one arg() call, which replaces the markers in a single pass. Chained
    // calls would also replace a %1 that happens to stand in the user's own SQL.
    QString rowSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 AS %5")
                         .arg(rowidOf(t, a), rowColumnList(t, a), news.join(QStringLiteral(", ")), rowsOf(t), a);
    if (acceptW("WHERE"))
        rowSql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
    return triggeredDml(t, TrgUpdate, rowSql, updated, false);
}

// A delete has no new values, so its row query yields the rowid and the old values. The WHERE is
// parsed after the select list is built, which works because the list does not depend on it.
QString Translator::triggeredDelete(Target &t)
{
    const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
    QString rowSql = QStringLiteral("SELECT %1, %2 FROM %3 AS %4").arg(rowidOf(t, a), rowColumnList(t, a), rowsOf(t), a);
    if (acceptW("WHERE"))
        rowSql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
    return triggeredDml(t, TrgDelete, rowSql, {}, false);
}

// Without triggers the UPDATE stays one SQLite statement, and the returned text is what runs. A
// target marked as triggered goes to triggeredUpdate, which reads on from SET.
QString Translator::parseUpdate()
{
    expectW("UPDATE");
    Target t;
    parseTarget(t, "UPDATE", true);
    if (t.triggered)
        return triggeredUpdate(t);
    expectW("SET");
    QStringList sets;
    QSet<const ColumnInfo *> seen;
    const auto column = [&](const Token &ct, const QString &c) {
        const ColumnInfo *ci = writtenColumn(t, ct, c, false);
        if (seen.contains(ci))
            fail(957, QStringLiteral("duplicate column name"), ct.pos);
        seen.insert(ci);
        return ci;
    };
    do {
        if (atS("(")) {
            // (a, b) = (subquery): one row at most (ORA-01427), none sets NULLs; each value
            // is checked for its column as a single one is.
            next();
            std::vector<const ColumnInfo *> cols;
            QStringList names;
            do {
                const Token &ct = cur();
                cols.push_back(column(ct, ident()));
                names << QuoteName(cols.back()->name);
            } while (acceptS(","));
            expectS(")");
            expectS("=");
            expectS("(");
            QStringList h;
            std::vector<OraType> ty;
            const QString q = parseQuery(&t.scope, &h, &ty, false);
            expectS(")");
            if (h.size() < int(cols.size()))
                fail(947, QStringLiteral("not enough values"));
            if (h.size() > int(cols.size()))
                fail(913, QStringLiteral("too many values"));
            QStringList vals;
            for (size_t i = 0; i < cols.size(); ++i)
                vals << coerce(t, *cols[i], QStringLiteral("ora_single_row(\"src$\".") + QuoteName(h[int(i)]) + QLatin1Char(')'), 2,
                               i < ty.size() ? ty[i] : OraType::Unknown);
            // The values name the subquery's columns by heading, which needs distinct headings.
            // SELECT x, x has two headings but a set of one, so the sizes differ and the row is
            // assigned straight from the subquery.
            if (QSet<QString>(h.begin(), h.end()).size() == h.size())
                sets << QLatin1Char('(') + names.join(QLatin1Char(',')) + QStringLiteral(") = (SELECT ") + vals.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM (") + q + QStringLiteral(") AS \"src$\")");
            else // headings that repeat name no single column of the subquery
                sets << QLatin1Char('(') + names.join(QLatin1Char(',')) + QStringLiteral(") = (") + q + QLatin1Char(')');
            continue;
        }
        const Token &ct = cur();
        QString c = ident();
        if (acceptS("."))
            c = ident();
        const ColumnInfo *ci = column(ct, c);
        expectS("=");
        QString v;
        OraType vt = OraType::Unknown;
        if (acceptW("DEFAULT")) {
            v = translateDefault(t, *ci);
        } else {
            const Ex x = parseExpr(&t.scope);
            // A comparison or other condition is not a value that can be assigned, so it ends in
            // the error for stray text.
            refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
            v = x.sql;
            vt = x.type;
        }
        sets << QuoteName(ci->name) + QStringLiteral(" = ") + coerce(t, *ci, v, 2, vt);
    } while (acceptS(","));
    // The alias is written even when the user gave none: expressions refer to the target by its
    // alias or name, which need not match the physical table.
    QString sql = QStringLiteral("UPDATE ") + t.obj.physical
        + QStringLiteral(" AS ") + QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias) + QStringLiteral(" SET ")
        + sets.join(QStringLiteral(", "));
    if (acceptW("WHERE"))
        sql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
    sql += parseReturning(t);
    return sql;
}

// MERGE runs as up to four SQLite statements in one statement-level savepoint: a check that
// no target row matches twice, the UPDATE, the INSERT of unmatched source rows, and the
// DELETE of updated rows. Columns of the ON clause may not be updated, so the INSERT sees
// the same matches as the UPDATE did.
void Translator::parseMerge()
{
    expectW("MERGE");
    expectW("INTO");
    Target t;
    parseTarget(t, "UPDATE");
    const QString tPhys = t.obj.physical;
    // The target's scope entry is copied and put first in the combined scope, ahead of the source
    // tables. ON, SET and the conditions of the matched branch see both sides; the insert branch
    // gets the source scope alone.
    const ScopeTable targetTable = t.scope.tables.front();
    const QString tA = QuoteName(targetTable.alias);
    expectW("USING");
    Scope src;
    QStringList srcAliases;
    const QString source = parseFromItem(&src, srcAliases);
    Scope both;
    both.tables.push_back(targetTable);
    both.tables.insert(both.tables.end(), src.tables.begin(), src.tables.end());
    expectW("ON");
    expectS("(");
    const QString on = parseCondition(&both).sql;
    expectS(")");

    MergeClauses m;
    QString &updateSql = m.updateSql, &deleteSql = m.deleteSql, &insertSql = m.insertSql, &checkSql = m.checkSql;
    // For a target with triggers: the rows of the UPDATE and of the INSERT, run row by row.
    const int events = t.obj.type == QLatin1String("TABLE") ? TriggeredEvents(S, t.obj.owner, t.obj.name) : 0;
    QString &updateRows = m.updateRows, &insertRows = m.insertRows, &deleteWhere = m.deleteWhere;
    QStringList &updatedCols = m.updatedCols;
    bool &sawMatched = m.sawMatched, &sawNotMatched = m.sawNotMatched;
    // The two branches may come in either order; each fills its own fields of m and refuses to be
    // given twice. Nothing runs until the whole statement is parsed.
    while (acceptW("WHEN")) {
        const bool notMatched = acceptW("NOT");
        expectW("MATCHED");
        expectW("THEN");
        if (!notMatched)
            mergeMatched(t, m, tA, tPhys, source, on, both);
        else
            mergeNotMatched(t, m, tA, tPhys, source, on, src);
    }
    if (!sawMatched && !sawNotMatched)
        fail(905, QStringLiteral("missing keyword"), atEnd() ? text().size() : cur().pos);

    // The action runs after translation and captures by value, so it works on these copies and not
    // on the translator's members.
    const QStringList binds = T.binds;
    const std::vector<bool> quoted = T.bindQuoted;
    const QString original = text();
    // coalesce makes the limit 0 for an empty table, where max() gives NULL.
    const QString maxRowidSql = QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(tPhys);
    // The table's triggers fire for the rows the UPDATE and the INSERT write.
    std::shared_ptr<TriggeredDml> updateDml, insertDml;
    // Returns null when the branch is absent or the table has no trigger for the event. The action
    // reads that null as the sign to run the plain statement instead.
    auto rowByRow = [&](int event, const QString &rows, const QStringList &updated) {
        if (!(events & event) || rows.isEmpty())
            return std::shared_ptr<TriggeredDml>();
        auto d = makeTriggeredDml(t, event, rows, updated, false);
        d->binds = binds;
        d->bindQuoted = quoted;
        d->original = original;
        return d;
    };
    updateDml = rowByRow(TrgUpdate, updateRows, updatedCols);
    insertDml = rowByRow(TrgInsert, insertRows, {});
    // The DELETE clause's rows fire the DELETE triggers; the last row before the INSERT is
    // one more bind of its row query.
    static const QString kMaxRowid = QStringLiteral("ORA$MAXROWID");
    std::shared_ptr<TriggeredDml> deleteDml;
    if (!deleteWhere.isEmpty()) {
        // The limit takes the number after the statement's own binds: with two binds it is ?3. The
        // name appended to the plan's binds below must stay last to match that number.
        const QString deleteRows = QStringLiteral("SELECT %1.rowid, %2 FROM %3 AS %1 WHERE %1.rowid <= ?%4 AND %5")
                                       .arg(tA, rowColumnList(t, tA), tPhys, QString::number(binds.size() + 1), deleteWhere);
        if ((deleteDml = rowByRow(TrgDelete, deleteRows, {}))) {
            deleteDml->binds << kMaxRowid;
            deleteDml->bindQuoted.push_back(true);
        }
    }
    T.retryOnLock = true; // a failure takes back all it did (its savepoint)
    // The order is fixed: check, UPDATE, highest rowid, INSERT, DELETE. The check must see the
    // target before it changes, and the rowid must be read before new rows arrive.
    T.action = [=](Session &s, std::vector<BindParam> &params) {
        s.beginTransaction();
        qint64 maxRowid = 0;
        // Runs one statement to its first row or its end and returns the first column, or 0
        // without a row. It reads maxRowid by reference, so the DELETE sees the value set in
        // between.
        auto run = [&](const QString &sql, qint64 *changes, bool *gotRow) {
            BoundStatement st(s, sql, binds, quoted, original);
            st.bind(params);
            // The index is 0 when the statement has no such parameter, so the other statements
            // skip the bind.
            if (const int m = sqlite3_bind_parameter_index(st.get(), "@maxrowid"))
                sqlite3_bind_int64(st.get(), m, maxRowid);
            // One step is enough: SQLite carries out a whole UPDATE, INSERT or DELETE without
            // RETURNING in it, and the queries used here matter for their first row alone.
            const int rc = st.step();
            if (gotRow)
                *gotRow = rc == SQLITE_ROW;
            qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
            // SQLite reports the changes of the latest write on the connection, so the count is
            // read before another statement runs.
            if (changes)
                *changes = sqlite3_changes64(s.db());
            return v;
        };
        Exec(s.db(), QStringLiteral("SAVEPOINT \"merge$\""));
        try {
            qint64 updated = 0, inserted = 0;
            // checkSql is filled by the matched branch, so an empty text means there is neither a
            // check nor an UPDATE to run.
            if (!checkSql.isEmpty()) {
                bool twice = false;
                run(checkSql, nullptr, &twice);
                if (twice)
                    Throw(30926, QStringLiteral("unable to get a stable set of rows in the source tables"));
                if (updateDml) {
                    // The row count must be picked up at once, as the next row-by-row run reports
                    // through the same field.
                    RunTriggeredDml(s, *updateDml, params);
                    updated = s.actionRows;
                } else {
                    run(updateSql, &updated, nullptr);
                }
            }
            // If the highest rowid is 10 and the INSERT adds 11 and 12, the limit of 10 keeps the
            // DELETE clause off the new rows. Without that clause the query is skipped.
            maxRowid = deleteSql.isEmpty() ? 0 : run(maxRowidSql, nullptr, nullptr);
            if (insertDml) {
                RunTriggeredDml(s, *insertDml, params);
                inserted = s.actionRows;
            } else if (!insertSql.isEmpty()) {
                run(insertSql, &inserted, nullptr);
            }
            if (deleteDml) {
                // The limit is added to a copy, so the caller's parameters stay as they were. It
                // carries the name that the delete plan lists as its last bind.
                std::vector<BindParam> withMax = params;
                BindParam b;
                b.name = kMaxRowid;
                b.value = maxRowid;
                withMax.push_back(b);
                RunTriggeredDml(s, *deleteDml, withMax);
            } else if (!deleteSql.isEmpty()) {
                run(deleteSql, nullptr, nullptr);
            }
            Exec(s.db(), QStringLiteral("RELEASE \"merge$\""));
            // Rows removed by the DELETE clause are not added, since they were counted as updated.
            // Three updated rows, one of them then deleted, and two inserted rows give 5.
            s.actionRows = updated + inserted;
        } catch (...) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow.
            // The result of the call is ignored, so that the first error is the one rethrown.
            sqlite3_exec(s.db(), "ROLLBACK TO \"merge$\"; RELEASE \"merge$\"", nullptr, nullptr, nullptr);
            s.restoreDictionaryViews();
            throw;
        }
    };
}

// WHEN MATCHED THEN UPDATE SET ... [WHERE ...] [DELETE WHERE ...].
void Translator::mergeMatched(Target &t, MergeClauses &m, const QString &tA, const QString &tPhys, const QString &source,
                              const QString &on, Scope &both)
{
    // Prepares both forms of the branch, the plain UPDATE and the row query for triggers, from the
    // same parsed assignments. parseMerge decides later which one runs.
    QString &updateSql = m.updateSql, &deleteSql = m.deleteSql, &checkSql = m.checkSql;
    QString &updateRows = m.updateRows, &deleteWhere = m.deleteWhere;
    QStringList &updatedCols = m.updatedCols;
    bool &sawMatched = m.sawMatched;
    if (sawMatched)
        fail(933, QStringLiteral("SQL command not properly ended"), prevEnd());
    sawMatched = true;
    expectW("UPDATE");
    expectW("SET");
    QStringList sets;
    std::map<const ColumnInfo *, QString> newValue;
    do {
        const Token &ct = cur();
        QString c = ident();
        if (acceptS("."))
            c = ident();
        const ColumnInfo *ci = writtenColumn(t, ct, c, false);
        // The list serves both to find duplicates and to tell the triggers which columns were
        // updated.
        if (updatedCols.contains(ci->name))
            fail(957, QStringLiteral("duplicate column name"), ct.pos);
        const QString qc = QuoteName(ci->name);
        // This works on the translated text of the ON condition. With target T and column ID it
        // finds "T"."ID" through the first test and a bare "ID" through the second; "S"."ID" of
        // the source passes, because a dot stands before the name.
        if (on.contains(tA + QLatin1Char('.') + qc) || QRegularExpression(QStringLiteral("(^|[^.])") + QRegularExpression::escape(qc)).match(on).hasMatch())
            fail(38104, QStringLiteral("Columns referenced in the ON Clause cannot be updated: %1").arg(tA + QLatin1Char('.') + qc), ct.pos);
        expectS("=");
        QString v;
        OraType vt = OraType::Unknown;
        if (acceptW("DEFAULT")) {
            v = translateDefault(t, *ci);
        } else {
            const Ex x = parseExpr(&both);
            refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
            v = x.sql;
            vt = x.type;
        }
        // The same value is coerced in two ways: for direct assignment in the UPDATE, and for the
        // row query, whose values are coerced again when the plan writes the row.
        sets << qc + QStringLiteral(" = ") + coerce(t, *ci, v, 2, vt);
        newValue[ci] = coerce(t, *ci, v, 0, vt);
        updatedCols << ci->name;
    } while (acceptS(","));
    // The brackets keep an OR in either part from binding wrongly to the AND. The check, the
    // UPDATE and the row query share this condition, so a target row that matches two source rows
    // is accepted if the WHERE leaves one of them.
    QString cond = on;
    if (acceptW("WHERE"))
        cond = QStringLiteral("(%1) AND (%2)").arg(on, parseCondition(&both).sql);
    QStringList news;
    for (const ColumnInfo *c : rowColumns(t)) {
        const auto it = newValue.find(c);
        news << (it != newValue.end() ? it->second : tA + QLatin1Char('.') + QuoteName(c->name));
    }
    // The columns follow the layout of triggeredUpdate's row query: rowid, old values, new values.
    updateRows = QStringLiteral("SELECT %1.rowid, %2, %3 FROM %4 AS %1, %5 WHERE %6")
                     .arg(tA, rowColumnList(t, tA), news.join(QStringLiteral(", ")), tPhys, source, cond);
    updateSql = QStringLiteral("UPDATE %1 AS %2 SET %3 FROM %4 WHERE %5").arg(tPhys, tA, sets.join(QStringLiteral(", ")), source, cond);
    // Grouping by the target's rowid counts the source rows for each target row. One group above 1
    // settles it, hence the LIMIT.
    checkSql = QStringLiteral("SELECT 1 FROM %1 AS %2, %3 WHERE %4 GROUP BY %2.rowid HAVING count(*) > 1 LIMIT 1")
                   .arg(tPhys, tA, source, cond);
    if (acceptW("DELETE")) {
        expectW("WHERE");
        // The DELETE runs after the UPDATE, so this condition tests the target's new values.
        // EXISTS ties it to a source row that matches the target row being looked at.
        const QString dw = parseCondition(&both).sql;
        // @maxrowid is the target's last row before the INSERT: inserted rows stay.
        deleteWhere = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE (%2) AND (%3))").arg(source, cond, dw);
        deleteSql = QStringLiteral("DELETE FROM %1 AS %2 WHERE %2.rowid <= @maxrowid AND %3").arg(tPhys, tA, deleteWhere);
        // The DELETE right is asked for here, so a MERGE without this clause does not need it.
        if (!S.canAccess(t.obj.owner, t.obj.name, QStringLiteral("DELETE")))
            fail(1031, QStringLiteral("insufficient privileges"));
    }
}

// WHEN NOT MATCHED THEN INSERT ... VALUES ... [WHERE ...].
void Translator::mergeNotMatched(Target &t, MergeClauses &m, const QString &tA, const QString &tPhys,
                                 const QString &source, const QString &on, Scope &src)
{
    // Prepares the plain INSERT and the row query for triggers. Both select from the source under
    // the same condition and differ in the columns they yield.
    QString &insertSql = m.insertSql, &insertRows = m.insertRows;
    bool &sawNotMatched = m.sawNotMatched;
    if (sawNotMatched)
        fail(933, QStringLiteral("SQL command not properly ended"), prevEnd());
    sawNotMatched = true;
    if (!S.canAccess(t.obj.owner, t.obj.name, QStringLiteral("INSERT")))
        fail(1031, QStringLiteral("insufficient privileges"));
    expectW("INSERT");
    // acceptS consumes the opening bracket, and insertColumnList reads on from behind it.
    const std::vector<const ColumnInfo *> listed = acceptS("(") ? insertColumnList(t) : insertAllColumns(t);
    expectW("VALUES");
    QStringList cols, vals;
    // An unmatched source row has no target row beside it, so the values may refer to the source
    // alone.
    insertValues(t, listed, &src, cols, vals);
    // NOT EXISTS keeps the source rows without a partner in the target. The optional WHERE then
    // narrows them further.
    QString cond = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS %2 WHERE %3)").arg(tPhys, tA, on);
    if (acceptW("WHERE"))
        cond += QStringLiteral(" AND (%1)").arg(parseCondition(&src).sql);
    insertSql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5")
                    .arg(tPhys, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), source, cond);
    QStringList row;
    // The plan binds by position, so the row query must yield every row column in table order,
    // unlike the plain INSERT, which names its columns.
    for (const ColumnInfo *c : rowColumns(t)) {
        const int k = int(cols.indexOf(QuoteName(c->name)));
        row << (k >= 0 ? vals[k] : QStringLiteral("NULL"));
    }
    insertRows = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(row.join(QStringLiteral(", ")), source, cond);
}

// Parses a condition with m_inWhere set and m_seqOk off. The former m_seqOk is put back
// afterwards, so that a caller that allowed it can go on, while m_inWhere simply ends as false.
Ex Translator::parseWhereOf(Scope *sc)
{
    m_inWhere = true;
    const bool seqOk = m_seqOk;
    m_seqOk = false;
    Ex w = parseCondition(sc);
    m_seqOk = seqOk;
    m_inWhere = false;
    return w;
}

// The WHERE of an UPDATE or DELETE: ROWNUM conditions keep the first rows that pass the rest.
QString Translator::dmlWhere(const Target &t, const Ex &w)
{
    // conj holds the terms joined by AND; when it is empty, the condition counts as a single term.
    // Terms on ROWNUM give limits, and the others stay as filters.
    std::vector<const Ex *> parts;
    if (!w.conj.empty())
        for (const Ex &c : w.conj)
            parts.push_back(&c);
    else
        parts.push_back(&w);
    QStringList rest, limits;
    for (const Ex *c : parts) {
        if (c->isRownum)
            limits << c->rownumLimit;
        else
            rest << c->sql;
    }
    if (limits.isEmpty())
        return w.sql;
    // WHERE a > 1 AND ROWNUM <= 5 becomes a rowid list taken from the rows with a > 1, cut off by
    // LIMIT. The inner query reuses the target's alias, so the qualified columns in the filters
    // refer to its own rows and not to the outer statement's.
    const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
    return QStringLiteral("rowid IN (SELECT %1.rowid FROM %2 AS %1%3 LIMIT %4)")
        .arg(a, t.obj.physical, rest.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rest.join(QStringLiteral(" AND ")),
             combineLimits(limits));
}

// FROM is optional, so the result of accepting it is not looked at. As with UPDATE, a triggered
// target takes the row-by-row path, and any other becomes one SQLite statement.
QString Translator::parseDelete()
{
    expectW("DELETE");
    acceptW("FROM");
    Target t;
    parseTarget(t, "DELETE", true);
    if (t.triggered)
        return triggeredDelete(t);
    QString sql = QStringLiteral("DELETE FROM ") + t.obj.physical
        + QStringLiteral(" AS ") + QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
    if (acceptW("WHERE"))
        sql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
    sql += parseReturning(t);
    return sql;
}

} // namespace oda::embedded::translator
