// DDL of indexes and views: CREATE INDEX, CREATE VIEW, the rename of an index, and the views
// that a change of their tables makes invalid or valid again.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"

#include <array>

namespace oda::embedded::ddl {

// A dropped table or view leaves the views that read it INVALID, and those that read them.
void InvalidateViewsOn(Session &s, const QString &owner, const QString &name)
{
    // Owner and name are joined by character 1, so one string serves both as queue entry and as
    // key of the done set, and a dot inside a quoted name can't be taken for the separator.
    QStringList todo{owner + QChar(1) + name};
    QSet<QString> done;
    std::vector<std::array<QString, 3>> views;
    {
        // The list is read to its end before the loop below starts, so no SELECT is still stepping
        // while the UPDATEs run.
        SqlStmt q(s.db(), QStringLiteral("SELECT owner, view_name, text FROM ora_views"));
        while (q.step())
            views.push_back({q.text(0), q.text(1), q.text(2)});
    }
    while (!todo.isEmpty()) {
        const QString cur = todo.takeFirst();
        if (done.contains(cur))
            continue;
        // This is what ends the loop when views form a cycle, and it saves work on shared paths:
        // if V2 reads both T and V1, and V1 reads T, V2 is queued twice and its second turn is
        // skipped.
        done.insert(cur);
        const QString o = cur.section(QChar(1), 0, 0), n = cur.section(QChar(1), 1);
        for (const auto &v : views) {
            // The view's text is compared token by token, not as a substring, so a dropped T
            // doesn't match a view that reads only T2.
            const std::vector<Token> toks = ConditionTokens(v[2]);
            bool reads = false;
            for (size_t i = 0; i < toks.size() && !reads; ++i) {
                if ((toks[i].kind != TokenKind::Identifier && toks[i].kind != TokenKind::QuotedIdentifier) || IdentifierValue(v[2], toks[i]) != n)
                    continue;
                // A name after a dot is judged by the word before the dot: S.T counts only if the
                // dropped object belongs to S. A bare T counts only in views of that same owner,
                // because createView resolves a view's query in its owner's schema. The test i >=
                // 2 keeps both look-backs inside the vector.
                const bool qualified = i >= 2 && TokenText(v[2], toks[i - 1]) == u".";
                reads = qualified ? IdentifierValue(v[2], toks[i - 2]) == o : v[0] == o;
            }
            if (!reads)
                continue;
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'INVALID' WHERE owner = ? AND object_name = ? AND object_type = 'VIEW'"));
            u.bind(1, v[0]).bind(2, v[1]);
            u.step();
            // Queuing the view itself carries the change upward: T makes V1 invalid, and V1's own
            // turn then finds the views that read V1.
            todo << v[0] + QChar(1) + v[1];
        }
    }
}

// An INVALID view whose query runs again (its tables are back) is VALID again.
void RevalidateViews(Session &s)
{
    // The names are collected first because the loop below updates the same table that this SELECT
    // reads.
    QList<QPair<QString, QString>> invalid;
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT owner, object_name FROM ora_objects WHERE object_type = 'VIEW' AND status = 'INVALID'"));
        while (q.step())
            invalid.append({q.text(0), q.text(1)});
    }
    for (const auto &v : invalid) {
        // Preparing is enough and no row is read. SQLite expands a view down to its base tables at
        // that point, so a view over other views passes only if the whole chain resolves. The
        // result doesn't depend on the status column, so one pass in any order will do.
        const QByteArray sql = (QStringLiteral("SELECT * FROM ") + PhysicalName(v.first, v.second) + QStringLiteral(" LIMIT 0")).toUtf8();
        sqlite3_stmt *st = nullptr;
        // A failure here is an ordinary answer: the view stays INVALID and the loop goes on to the
        // next one. On failure st stays null, which sqlite3_finalize accepts.
        const bool ok = sqlite3_prepare_v2(s.db(), sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        if (!ok)
            continue;
        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'VALID' WHERE owner = ? AND object_name = ? AND object_type = 'VIEW'"));
        u.bind(1, v.first).bind(2, v.second);
        u.step();
    }
}

// Tells createIndex which words inside an index expression are syntax and not column names. The
// match is exact and the list is in upper case, so w must be in upper case too.
bool Ddl::expressionWord(const QString &w)
{
    static const QSet<QString> words = {QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
                                        QStringLiteral("END"),  QStringLiteral("IS"),   QStringLiteral("NOT"),  QStringLiteral("NULL"),
                                        QStringLiteral("AND"),  QStringLiteral("OR"),   QStringLiteral("IN"),   QStringLiteral("LIKE"),
                                        QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"), QStringLiteral("DATE"), QStringLiteral("TIMESTAMP"),
                                        QStringLiteral("INTERVAL"), QStringLiteral("DAY"), QStringLiteral("SECOND"), QStringLiteral("YEAR"),
                                        QStringLiteral("MONTH"), QStringLiteral("TO"), QStringLiteral("AS"), QStringLiteral("FROM")};
    return words.contains(w);
}

// Parses the statement first, then hands ddl() a closure that holds copies of the parsed lists.
// Whatever needs the catalog, such as the table, its columns and the existing indexes, is checked
// in the closure and not during the parse.
bool Ddl::createIndex(bool unique)
{
    QString owner, name;
    qualifiedName(owner, name, 953, "missing or invalid index name");
    expectW("ON");
    QString towner, table;
    qualifiedName(towner, table);
    expectS("(");
    // The two lists run in parallel: desc[i] is the direction of cols[i], and each turn of the
    // loop must append to both.
    QStringList cols, desc;
    // A function-based index: its expressions are listed as its columns; it orders nothing
    // here (a query runs the same without it), so no SQLite index stands behind it.
    bool expressions = false;
    // A word directly before "(" or "." is not collected, as it is a function or a qualifier:
    // UPPER(NAME) yields only NAME.
    QStringList exprColumns; // the names the expressions read, checked as the table's columns
    do {
        const Token &ct = cur();
        // One token of look-ahead decides: NAME, NAME DESC and a last NAME before ")" are plain,
        // while UPPER(NAME) and A + B go to the expression branch.
        const bool plain = (ct.kind == TokenKind::Identifier || ct.kind == TokenKind::QuotedIdentifier) && !atS("(", 1) && !atS(".", 1)
            && (atS(",", 1) || atS(")", 1) || atW("ASC", 1) || atW("DESC", 1));
        if (!plain) {
            // No SQLite index would stand behind an expression, so nothing could enforce its
            // uniqueness.
            if (unique)
                fail(3001, QStringLiteral("unimplemented feature"), ct.pos);
            const int from = ct.pos;
            int depth = 0, end = from;
            // Separators end the expression only outside its own parentheses. In NVL(A, B) DESC
            // the "(" raises depth to 1, the comma is passed over, ")" brings depth back to 0 and
            // DESC stops the loop. The ")" that closes the column list is also met at depth 0 and
            // is left for expectS.
            while (!atEnd() && !(depth == 0 && (atS(",") || atS(")") || atW("ASC") || atW("DESC")))) {
                if (atS("("))
                    ++depth;
                else if (atS(")"))
                    --depth;
                else if ((cur().kind == TokenKind::QuotedIdentifier || (cur().kind == TokenKind::Identifier && !cur().reserved && !expressionWord(word())))
                         && !atS("(", 1) && !atS(".", 1))
                    exprColumns << IdentifierValue(text(), cur());
                // The end follows the last token taken, so blanks before the comma or DESC don't
                // get into the stored text.
                end = cur().pos + cur().len;
                next();
            }
            // Nothing was consumed, as in "(A, )" or "()".
            if (end == from)
                fail(936, QStringLiteral("missing expression"), from);
            cols << text().mid(from, end - from).toUpper();
            expressions = true;
        } else {
            cols << ident();
        }
        if (acceptW("DESC"))
            desc << QStringLiteral("DESC");
        else {
            // ASC is recorded whether written or not, so that A and A ASC compare as equal in the
            // check for duplicate column lists.
            acceptW("ASC");
            desc << QStringLiteral("ASC");
        }
    } while (acceptS(","));
    expectS(")");
    skipOptions();
    ddl([=](Session &s) {
        // An index in one's own schema needs no system privilege in Oracle.
        if (owner != s.user())
            requireCreate(s, owner, QStringLiteral("INDEX"));
        ResolvedObject t;
        // The code below uses the resolved t.owner and t.name, not the names as parsed.
        if (!s.resolve(towner, table, t) || t.type != QLatin1String("TABLE"))
            Throw(942, QStringLiteral("table or view does not exist"));
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_indexes WHERE owner = ? AND index_name = ?"));
        q.bind(1, owner).bind(2, name);
        if (q.step())
            Throw(955, QStringLiteral("name is already used by an existing object"));
        refuseCaseTwin(s, owner, name, QStringLiteral("I."));
        const std::vector<ColumnInfo> tc = s.columns(t.owner, t.name);
        for (const QString &c : cols) {
            bool found = false;
            for (const ColumnInfo &ci : tc)
                found = found || ci.name == c;
            if (!found && !expressions)
                Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
        }
        // An expression stands in cols as its whole text, which is no column name, so the names it
        // reads are checked on their own.
        for (const QString &c : exprColumns)
            if (std::none_of(tc.begin(), tc.end(), [&](const ColumnInfo &ci) { return ci.name == c; }))
                Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
        {
            // Two indexes of a table never have the same columns in the same order.
            QStringList mine;
            // Direction is part of the key: (A, B DESC) becomes "A ASC", a line feed and "B DESC",
            // so it differs from (A, B).
            for (int i = 0; i < cols.size(); ++i)
                mine << cols[i] + QLatin1Char(' ') + desc[i];
            // Gives one string for each index of the table, in the same form as mine: char(10)
            // here must match the line feed used in the join below.
            SqlStmt ex(s.db(), QStringLiteral("SELECT group_concat(column_name || ' ' || descend, char(10)) FROM"
                                              " (SELECT index_owner, index_name, column_name, descend FROM ora_ind_columns"
                                              " WHERE table_owner = ? AND table_name = ? ORDER BY index_owner, index_name, column_position)"
                                              " GROUP BY index_owner, index_name"));
            ex.bind(1, t.owner).bind(2, t.name);
            while (ex.step())
                if (ex.text(0) == mine.join(QLatin1Char('\n')))
                    Throw(1408, QStringLiteral("such column list already indexed"));
        }
        addObject(s, owner, name, QStringLiteral("INDEX"));
        SqlStmt iq(s.db(), QStringLiteral("INSERT INTO ora_indexes(owner, index_name, table_owner, table_name, uniqueness) VALUES (?,?,?,?,?)"));
        iq.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE"));
        iq.step();
        for (int i = 0; i < cols.size(); ++i) {
            SqlStmt ic(s.db(), QStringLiteral("INSERT INTO ora_ind_columns(index_owner, index_name, table_owner, table_name,"
                                              " column_name, column_position, descend) VALUES (?,?,?,?,?,?,?)"));
            ic.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, cols[i]).bind(6, i + 1).bind(7, desc[i]);
            ic.step();
        }
        QStringList qc;
        for (int i = 0; i < cols.size(); ++i)
            qc << QuoteName(cols[i]) + QLatin1Char(' ') + desc[i];
        // An expression index ends here, after its catalog rows are written, so it is listed
        // although SQLite gets no index.
        if (expressions) {
            s.bumpDdl(t.owner, t.name, QStringLiteral("TABLE"));
            return;
        }
        try {
            // SQLite keeps index names in one space for the whole database, so the owner is part
            // of the name: index IX of APP becomes I.APP.IX. renameIndex builds the same form to
            // find the index again.
            Exec(s.db(), QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                             .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteName(QStringLiteral("I.") + owner + QLatin1Char('.') + name),
                                  PhysicalName(t.owner, t.name), qc.join(QStringLiteral(", "))));
        } catch (const EOraError &) {
            Throw(1452, QStringLiteral("cannot CREATE UNIQUE INDEX; duplicate keys found"));
        }
        s.bumpDdl(t.owner, t.name, QStringLiteral("TABLE"));
    });
    return true;
}

// Cuts the query out of the statement as text, then translates it, creates the SQLite view from
// the translation and records the columns SQLite reports for it. The original text is what
// ora_views keeps, and InvalidateViewsOn later searches that text.
bool Ddl::createView(bool orReplace)
{
    QString owner, name;
    qualifiedName(owner, name);
    QStringList colNames;
    if (acceptS("(")) {
        do {
            colNames << ident();
        } while (acceptS(","));
        expectS(")");
    }
    expectW("AS");
    const int start = curPos();
    // WITH READ ONLY / WITH CHECK OPTION end the query.
    int end = int(text().size());
    bool readOnly = false, checkOption = false;
    while (!atEnd()) {
        // The second word matters, since WITH can also open a common table expression: WITH Q AS
        // (...) is passed over as part of the query.
        if (atW("WITH") && (atW("READ", 1) || atW("CHECK", 1))) {
            end = cur().pos;
            readOnly = atW("READ", 1);
            checkOption = !readOnly;
            // The rest of the clause is consumed so that the parser stands at the end of the
            // statement.
            while (!atEnd())
                next();
            break;
        }
        next();
    }
    const QString query = text().mid(start, end - start).trimmed();
    ddl([=](Session &s) {
        requireCreate(s, owner, QStringLiteral("VIEW"));
        ResolvedObject existing;
        refuseCaseTwin(s, owner, name);
        SqlStmt q(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type NOT IN ('INDEX','TRIGGER','PACKAGE BODY')"));
        q.bind(1, owner).bind(2, name);
        if (q.step()) {
            const bool isView = q.text(0) == QLatin1String("VIEW");
            q.reset();
            if (!orReplace || !isView)
                Throw(955, QStringLiteral("name is already used by an existing object"));
            // On replacement the ora_objects row stays and is only bumped; just the column and
            // view rows are removed, to be inserted anew below.
            Exec(s.db(), QStringLiteral("DROP VIEW IF EXISTS ") + PhysicalName(owner, name));
            ForgetInCatalog(s, {"DELETE FROM ora_columns WHERE owner = ? AND table_name = ?",
                                "DELETE FROM ora_views WHERE owner = ? AND view_name = ?"},
                            owner, name);
            s.bumpDdl(owner, name, QStringLiteral("VIEW"));
        } else {
            addObject(s, owner, name, QStringLiteral("VIEW"));
        }
        // The view's query resolves names in the owner's schema.
        const QString saved = s.schema();
        std::shared_ptr<Translation> t;
        s.setSchema(owner);
        try {
            t = TranslateStatement(s, query);
        } catch (...) {
            // The schema belongs to the session, so it must be put back on failure too, or later
            // statements would resolve names in the view owner's schema.
            s.setSchema(saved);
            throw;
        }
        s.setSchema(saved);
        if (t->kind != StatementKind::Select)
            Throw(928, QStringLiteral("missing SELECT keyword"));
        if (!t->binds.isEmpty())
            Throw(1027, QStringLiteral("bind variables not allowed for data definition operations"));
        // An unnamed expression is accepted when the view has its own column list, which then
        // supplies the name.
        if (colNames.isEmpty() && !t->unnamedColumns.empty())
            Throw(998, QStringLiteral("must name this expression with a column alias"));
        // The statement is only prepared, for its column names; it is never stepped.
        if (colNames.isEmpty()) { // SQLite would name a second X "X:1"
            SqlStmt names(s.db(), t->sql);
            QSet<QString> seen;
            for (int i = 0; i < sqlite3_column_count(names.handle()); ++i) {
                const QString n = QString::fromUtf8(sqlite3_column_name(names.handle(), i));
                if (seen.contains(n))
                    Throw(957, QStringLiteral("duplicate column name"));
                seen.insert(n);
            }
        }
        QString cols;
        if (!colNames.isEmpty()) {
            QStringList qn;
            for (const QString &c : colNames)
                qn << QuoteName(c);
            cols = QStringLiteral("(") + qn.join(QLatin1Char(',')) + QStringLiteral(") ");
        }
        // Views read the dictionary's temporary views: SQLite wants those views temporary too.
        const bool temp = t->sql.contains(QLatin1String("temp."));
        if (temp)
            Throw(1031, QStringLiteral("insufficient privileges"));
        Exec(s.db(), QStringLiteral("CREATE VIEW ") + PhysicalName(owner, name) + QLatin1Char(' ') + cols + QStringLiteral("AS ") + t->sql);
        // The columns are read from the finished view, so names given in the column list are
        // already applied. Positions in the catalog count from 1, hence i + 1.
        SqlStmt probe(s.db(), QStringLiteral("SELECT * FROM ") + PhysicalName(owner, name) + QStringLiteral(" LIMIT 0"));
        const int n = sqlite3_column_count(probe.handle());
        for (int i = 0; i < n; ++i)
            insertColumn(s, owner, name, resultColumn(s, probe.handle(), i, *t, true), i + 1);
        SqlStmt v(s.db(), QStringLiteral("INSERT INTO ora_views VALUES (?, ?, ?, ?)"));
        v.bind(1, owner).bind(2, name).bind(3, query).bind(4, readOnly ? QStringLiteral("Y") : checkOption ? QStringLiteral("C") : QStringLiteral("N"));
        v.step();
        v.reset();
        // Views that were waiting for this name may work again now. A replaced view that was
        // itself INVALID also becomes VALID here.
        RevalidateViews(s);
    });
    return true;
}

// Keeps two places in step: the SQLite index, if there is one, and the catalog rows that carry the
// index name.
void Ddl::renameIndex(Session &s, const QString &owner, const QString &from, const QString &to)
{
    SqlStmt q(s.db(), QStringLiteral("SELECT table_owner, table_name FROM ora_indexes WHERE owner = ? AND index_name = ?"));
    q.bind(1, owner).bind(2, from);
    if (!q.step())
        Throw(1418, QStringLiteral("specified index does not exist"));
    const QString tOwner = q.text(0), table = q.text(1);
    q.reset();
    if (owner != s.user() && !s.isAdmin() && !s.hasSysPriv(QStringLiteral("ALTER ANY INDEX")))
        Throw(1031, QStringLiteral("insufficient privileges"));
    SqlStmt used(s.db(), QStringLiteral("SELECT 1 FROM ora_indexes WHERE owner = ? AND index_name = ?"));
    used.bind(1, owner).bind(2, to);
    if (used.step())
        Throw(955, QStringLiteral("name is already used by an existing object"));
    used.reset();
    refuseCaseTwin(s, owner, to, QStringLiteral("I."));
    // SQLite renames no index: the one behind a plain index is made again under the new name.
    const QString oldPhys = QStringLiteral("I.") + owner + QLatin1Char('.') + from;
    const QString newPhys = QStringLiteral("I.") + owner + QLatin1Char('.') + to;
    // The stored CREATE INDEX text brings along uniqueness, table, columns and directions, so none
    // of them has to be rebuilt from the catalog.
    SqlStmt m(s.db(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"));
    m.bind(1, oldPhys);
    QString sql;
    if (m.step())
        sql = m.text(0);
    // The read has to end first, as SQLite refuses DROP INDEX while a statement on the connection
    // is still reading.
    m.reset();
    // Empty for an expression index, which has no SQLite index; then only the catalog changes.
    if (!sql.isEmpty()) {
        // In CREATE INDEX the index name comes before the table and the columns, so the first
        // match is the name itself. Only that one is replaced.
        const int at = sql.indexOf(QuoteName(oldPhys));
        if (at < 0)
            Throw(600, QStringLiteral("internal error code, arguments: [embedded], [index %1]").arg(from));
        sql.replace(at, QuoteName(oldPhys).size(), QuoteName(newPhys));
        // The new text must be complete before this line, because the drop also removes the row in
        // sqlite_master it came from.
        Exec(s.db(), QStringLiteral("DROP INDEX ") + QuoteName(oldPhys));
        Exec(s.db(), sql);
    }
    // The parameters ?1, ?2 and ?3 are owner, old name and new name. Constraints that refer to the
    // index by name are changed as well, so they keep pointing to it.
    RenameInCatalog(s, {"UPDATE ora_indexes SET index_name = ?3 WHERE owner = ?1 AND index_name = ?2",
                        "UPDATE ora_ind_columns SET index_name = ?3 WHERE index_owner = ?1 AND index_name = ?2",
                        "UPDATE ora_objects SET object_name = ?3 WHERE owner = ?1 AND object_name = ?2 AND object_type = 'INDEX'",
                        "UPDATE ora_constraints SET index_name = ?3 WHERE owner = ?1 AND index_name = ?2"},
                    owner, from, to);
    // The catalog row already carries the new name at this point, so the bump uses to and not
    // from.
    s.bumpDdl(owner, to, QStringLiteral("INDEX"));
    s.bumpDdl(tOwner, table, QStringLiteral("TABLE"));
}

} // namespace oda::embedded::ddl
