// Hierarchical queries (START WITH, CONNECT BY, PRIOR, LEVEL, SYS_CONNECT_BY_PATH) and recursive
// WITH elements with their SEARCH and CYCLE clauses, walked by the engine's own walk functions.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

const Translator::Hier *Translator::hierOf(const ScopeTable *t) const
{
    return m_hier && t && !m_hier->alias.isEmpty() && t->alias == m_hier->alias ? m_hier : nullptr;
}

// True when the query block from the cursor on has START WITH or CONNECT BY.
bool Translator::hierarchicalAhead()
{
    return clauseAhead("CONNECT", "BY", "START", "WITH");
}

// The token index of the ")" that closes the "(" at open.
int Translator::matchingParen(int open)
{
    int depth = 0;
    for (int i = open; i < int(tokens().size()); ++i) {
        const Token &t = tokens()[size_t(i)];
        if (t.kind != TokenKind::Symbol)
            continue;
        const QStringView v = QStringView(text()).mid(t.pos, t.len);
        if (v == QLatin1String("("))
            ++depth;
        else if (v == QLatin1String(")") && --depth == 0)
            return i;
    }
    fail(907, QStringLiteral("missing right parenthesis"), text().size());
}

// Whether the tokens between open and close read the query name as a table.
bool Translator::namesItself(int open, int close, const QString &name)
{
    for (int i = open + 1; i < close; ++i) {
        const Token &t = tokens()[size_t(i)];
        if ((t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier) && IdentifierValue(text(), t) == name) {
            const Token &prev = tokens()[size_t(i - 1)];
            if (!(prev.kind == TokenKind::Symbol && QStringView(text()).mid(prev.pos, prev.len) == QLatin1String(".")))
                return true;
        }
    }
    return false;
}

// [SEARCH {DEPTH | BREADTH} FIRST BY c [ASC | DESC] [NULLS {FIRST | LAST}], ... SET col]
// [CYCLE c, ... SET col TO 'v' DEFAULT 'w']
void Translator::parseSearchCycle(RecCte &rc)
{
    const auto column = [&](const QString &c, int pos) {
        const int i = int(rc.cols.indexOf(c));
        if (i < 0)
            fail(32485, QStringLiteral("element in cycle column list of CYCLE clause must appear in the column alias list of the WITH "
                                       "clause element"),
                 pos);
        return i;
    };
    if (acceptW("SEARCH")) {
        rc.search = true;
        if (acceptW("BREADTH"))
            rc.depthFirst = false;
        else
            expectW("DEPTH");
        expectW("FIRST");
        expectW("BY");
        do {
            const int pos = cur().pos;
            const QString c = ident();
            const int i = int(rc.cols.indexOf(c));
            if (i < 0)
                fail(32489, QStringLiteral("element in sort specification list of SEARCH clause did not appear in the column alias "
                                           "list of the WITH clause element"),
                     pos);
            if (std::any_of(rc.by.begin(), rc.by.end(), [&](const RecCte::By &b) { return b.col == i; }))
                fail(32483, QStringLiteral("duplicate name found in sort specification list for SEARCH clause of WITH clause"), pos);
            int flags = 0;
            if (acceptW("DESC"))
                flags = 1 | 2; // descending sorts NULLs first unless told
            else
                acceptW("ASC");
            if (acceptW("NULLS")) {
                if (acceptW("FIRST"))
                    flags |= 2;
                else {
                    expectW("LAST");
                    flags &= ~2;
                }
            }
            rc.by.push_back({i, flags});
        } while (acceptS(","));
        expectW("SET");
        rc.orderCol = ident();
        if (rc.cols.contains(rc.orderCol))
            fail(32046, QStringLiteral("sequence column name for SEARCH clause must not be part of the column alias list"));
    }
    if (acceptW("CYCLE")) {
        rc.cycleClause = true;
        QSet<int> seen;
        do {
            const int pos = cur().pos;
            const int i = column(ident(), pos);
            if (seen.contains(i))
                fail(32484, QStringLiteral("duplicate name found in cycle column list for CYCLE clause of WITH clause"), pos);
            seen.insert(i);
            rc.cycleCols.push_back(i);
        } while (acceptS(","));
        expectW("SET");
        rc.markCol = ident();
        if (rc.cols.contains(rc.markCol))
            fail(32048, QStringLiteral("cycle mark column name for CYCLE clause must not be part of the column alias list"));
        if (rc.search && rc.markCol == rc.orderCol)
            fail(32482, QStringLiteral("sequence column for SEARCH clause must be different from the cycle mark column for CYCLE clause"));
        expectW("TO");
        const auto mark = [&] {
            if (cur().kind != TokenKind::String)
                fail(32047, QStringLiteral("cycle mark value and non-cycle mark value must be one byte character string values"));
            const QString v = StringValue(text(), cur());
            if (v.toUtf8().size() != 1)
                fail(32047, QStringLiteral("cycle mark value and non-cycle mark value must be one byte character string values"));
            next();
            return v;
        };
        rc.markValue = mark();
        expectW("DEFAULT");
        rc.defaultValue = mark();
        if (rc.markValue == rc.defaultValue)
            fail(32481, QStringLiteral("cycle value for CYCLE clause must be different from the non-cycle value"));
    } else {
        for (int i = 0; i < int(rc.cols.size()); ++i)
            rc.cycleCols.push_back(i);
    }
}

// The hidden columns of a member of a recursive element: the handle of the row's node in the
// statement's WalkStore (-1 for a row that closes a cycle) and, with a SEARCH clause, its
// level and, depth first, its sort keys. An anchor starts a walk; a recursive member adds the row under its
// parent and expands only parents that closed no cycle.
void Translator::recursiveMemberColumns(const RecCte &rc, const std::vector<std::pair<QString, QString>> &itemPairs, QStringList &items,
                            QStringList &where)
{
    if (itemPairs.size() != size_t(rc.cols.size()))
        fail(32038, QStringLiteral("number of WITH clause column names does not match number of elements in select list"));
    QStringList key;
    for (int i : rc.cycleCols)
        key << itemPairs[size_t(i)].first;
    const QString keyArgs = key.join(QStringLiteral(", "));
    QStringList sortKeys;
    if (rc.search && rc.depthFirst)
        for (size_t i = 0; i < rc.by.size(); ++i)
            sortKeys << QStringLiteral("ora_numkey(") + itemPairs[size_t(rc.by[i].col)].first + QStringLiteral(") AS ")
                    + QuoteName(QStringLiteral("__o%1").arg(i + 1));
    if (m_recAlias.isEmpty()) {
        items << QStringLiteral("ora_walk_root(") + keyArgs + QStringLiteral(") AS \"__hd\"");
        if (rc.search)
            items << QStringLiteral("1 AS \"__lvl\"") << sortKeys;
        return;
    }
    const QString p = QuoteName(m_recAlias) + QLatin1Char('.');
    // Without a CYCLE clause a cycle would not end: Oracle stops the walk with an error.
    items << QStringLiteral("ora_walk_child(") + p + QStringLiteral("\"__hd\", ") + (rc.cycleClause ? QStringLiteral("0, ") : QStringLiteral("32044, "))
            + keyArgs + QLatin1Char(')');
    if (rc.search)
        items << p + QStringLiteral("\"__lvl\" + 1") << sortKeys;
    where << p + QStringLiteral("\"__hd\" >= 0");
}

// The element as two query names: the walk with its hidden columns, and the element's own.
// Depth first, the walk takes the deepest row first and siblings in SEARCH order (see
// walkSql), so the sequence is the order of the walk's rows.
QString Translator::recursiveElement(const RecCte &rc, const QString &body)
{
    const QString work = QuoteName(rc.name + QStringLiteral("$rec"));
    QStringList workCols, cols, sel;
    for (const QString &c : rc.cols) {
        workCols << QuoteName(c);
        cols << QuoteName(c);
        sel << QuoteName(c);
    }
    workCols << QStringLiteral("\"__hd\"");
    if (rc.search)
        workCols << QStringLiteral("\"__lvl\""); // only a SEARCH clause orders by level
    const auto direction = [](int flags) {
        return QString((flags & 1) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))
            + ((flags & 2) ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    };
    QString walk = body;
    if (rc.search) {
        QString seq;
        if (rc.depthFirst) {
            QStringList queue{QString::number(rc.cols.size() + 2) + QStringLiteral(" DESC")};
            for (size_t i = 0; i < rc.by.size(); ++i) {
                workCols << QuoteName(QStringLiteral("__o%1").arg(i + 1));
                queue << QString::number(rc.cols.size() + 3 + qsizetype(i)) + direction(rc.by[i].flags);
            }
            walk += QStringLiteral(" ORDER BY ") + queue.join(QStringLiteral(", "));
            seq = QStringLiteral("row_number() OVER ()");
        } else {
            QStringList order{QStringLiteral("\"__lvl\"")};
            for (const RecCte::By &b : rc.by)
                order << QStringLiteral("ora_numkey(") + QuoteName(rc.cols[b.col]) + QLatin1Char(')') + direction(b.flags);
            seq = QStringLiteral("row_number() OVER (ORDER BY ") + order.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        cols << QuoteName(rc.orderCol);
        sel << seq;
    }
    if (rc.cycleClause) {
        cols << QuoteName(rc.markCol);
        sel << QStringLiteral("CASE WHEN \"__hd\" < 0 THEN ") + QuoteLiteral(rc.markValue) + QStringLiteral(" ELSE ")
                + QuoteLiteral(rc.defaultValue) + QStringLiteral(" END");
    }
    return work + QLatin1Char('(') + workCols.join(QLatin1Char(',')) + QStringLiteral(") AS (") + walk + QStringLiteral("), ")
        + QuoteName(rc.name) + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QStringLiteral(") AS (SELECT ")
        + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + work + QLatin1Char(')');
}

// START WITH and CONNECT BY, in either order.
void Translator::parseHierarchy(Hier *h, Scope *sc)
{
    bool haveStart = false;
    for (int k = 0; k < 2; ++k) {
        if (!haveStart && atW("START") && atW("WITH", 1)) {
            next();
            next();
            h->inStart = true;
            h->start = parseExpr(sc).sql;
            h->inStart = false;
            haveStart = true;
        } else if (h->connectFrom < 0 && atW("CONNECT") && atW("BY", 1)) {
            next();
            next();
            h->nocycle = acceptW("NOCYCLE");
            h->connectFrom = index();
            h->inConnect = true;
            Ex c = parseExpr(sc);
            h->inConnect = false;
            h->connectTo = index();
            h->connect = withoutRownumLimit(c, &h->rownumLimit);
        }
    }
    if (h->connectFrom < 0)
        fail(1788, QStringLiteral("CONNECT BY clause required in this query block"));
}

// A CONNECT BY condition without its ROWNUM < n and ROWNUM <= n parts, whose limit goes to
// `limit`. ROWNUM there is the number of rows the walk has put out, plus one: the walk puts
// out its first n rows, then only the roots still to come.
QString Translator::withoutRownumLimit(const Ex &c, QString *limit)
{
    QStringList limits, rest;
    if (c.isRownum && c.rownumBelow)
        limits << c.rownumLimit;
    else if (c.conj.empty())
        return c.sql;
    for (const Ex &p : c.conj)
        (p.isRownum && p.rownumBelow ? limits : rest) << (p.isRownum && p.rownumBelow ? p.rownumLimit : p.sql);
    if (limits.isEmpty())
        return c.sql;
    if (limit)
        *limit = combineLimits(limits);
    return rest.isEmpty() ? QStringLiteral("1") : QLatin1Char('(') + rest.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// The walk as a sub-select under the source's alias: the source ranked in sibling order and a
// recursive CTE over it, then the loop check and the pseudo-columns read after the walk.
// SQLite takes the rows of a recursive CTE from its queue in the order of the recursive
// select's ORDER BY, and "deepest first, then lowest rank" is a depth-first walk in sibling
// order: the rows queued at the deepest level are the children of the row taken last, and
// at each shallower level the siblings still to come of one of its ancestors, so the next row
// taken is the first child, else the next sibling, else the next sibling of the nearest
// ancestor that has one. The CTE keeps its rows in that order and the block reads them with a
// plain scan of its only source, so no sort key travels down the walk. A loop check needs a
// row's ancestors: each row carries a handle to its node in the statement's WalkStore.
QString Translator::walkSql(Hier &h, const ScopeTable &st, const QString &source, const QString &siblings)
{
    if (h.needCycle && !h.nocycle)
        fail(30930, QStringLiteral("NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo column"), 0);
    const QString A = QuoteName(h.alias);
    QString body = source;
    const QString as = QStringLiteral(" AS ") + A;
    if (body.endsWith(as))
        body.chop(as.size());
    const QString rid = st.base ? A + QStringLiteral(".rowid") : QStringLiteral("NULL");
    QStringList order;
    if (!siblings.isEmpty())
        order << siblings;
    if (st.base)
        order << A + QStringLiteral(".rowid");
    const QString ranked = QStringLiteral("SELECT ") + A + QStringLiteral(".*, ") + rid + QStringLiteral(" AS \"__rid\", row_number() OVER (")
        + (order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "))) + QStringLiteral(") AS \"__rk\" FROM ")
        + body + QStringLiteral(" AS ") + A;
    const QString P = QStringLiteral("\"__P\"");
    // Without PRIOR the condition does not relate a row to its parent: no loop to see. A
    // loop is a row whose values of the PRIOR operands are an ancestor's, so the operands
    // are read again on the row itself: PRIOR SYS_GUID() makes every row new.
    const bool loops = h.hasPrior;
    const auto keysOf = [&](const QString &row) {
        QStringList keys;
        const int save = index();
        const QString parent = h.parentAlias;
        h.parentAlias = row;
        h.inConnect = true;
        for (const auto &[from, to] : h.priorOperands) {
            seek(from);
            Scope sc;
            sc.tables.push_back(st);
            h.prior = true;
            keys << parseUnary(&sc).sql;
            h.prior = false;
            if (index() != to)
                fail(600, QStringLiteral("internal error code, arguments: [prior]"), 0);
        }
        h.inConnect = false;
        h.parentAlias = parent;
        seek(save);
        return keys.isEmpty() ? QuoteName(row) + QStringLiteral(".\"__rk\"") : keys.join(QStringLiteral(", "));
    };
    QString anchorCols, stepCols;
    if (loops) {
        const QString keys = keysOf(h.alias);
        anchorCols = QStringLiteral(", ora_walk_root(") + keys + QStringLiteral(") AS \"__hd\"");
        stepCols = QStringLiteral(", ora_walk_child(") + P + QStringLiteral(".\"__hd\", 0, ") + keys + QStringLiteral(")");
    }
    for (size_t i = 0; i < h.carried.size(); ++i) {
        const QString n = QuoteName(QStringLiteral("__h%1").arg(i + 1));
        anchorCols += QStringLiteral(", ") + h.carried[i].first + QStringLiteral(" AS ") + n;
        stepCols += QStringLiteral(", ") + h.carried[i].second;
    }
    // With a ROWNUM limit a row has children only while the walk has put out fewer rows than
    // the limit: its position is counted as the walk takes it. P is the outer loop, so the
    // count is read once for each row taken.
    const bool limited = !h.rownumLimit.isEmpty();
    const QString limit = QLatin1Char('(') + h.rownumLimit + QLatin1Char(')');
    QStringList stepWhere;
    if (loops)
        stepWhere << P + QStringLiteral(".\"__hd\" >= 0");
    if (limited) {
        anchorCols += QStringLiteral(", ora_walk_id(1) AS \"__g\"");
        stepCols += QStringLiteral(", ora_walk_id(0)");
        stepWhere << QStringLiteral("ora_walk_out(") + P + QStringLiteral(".\"__g\"") + (loops ? QStringLiteral(", ") + P + QStringLiteral(".\"__hd\"") : QString())
                + QStringLiteral(") < ") + limit;
    }
    const QString anchor = QStringLiteral("SELECT ") + A + QStringLiteral(".*, 1 AS \"__lvl\"") + anchorCols + QStringLiteral(" FROM \"__s\" AS ")
        + A + (h.start.isEmpty() ? QString() : QStringLiteral(" WHERE ") + h.start);
    // A row that closes a loop stays a leaf.
    const QString step = QStringLiteral("SELECT ") + A + QStringLiteral(".*, ") + P + QStringLiteral(".\"__lvl\" + 1") + stepCols
        + QStringLiteral(" FROM \"__h\" AS ") + P + (limited ? QStringLiteral(" CROSS JOIN \"__s\" AS ") : QStringLiteral(" JOIN \"__s\" AS ")) + A
        + QStringLiteral(" ON (") + h.connect + QLatin1Char(')')
        + (stepWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + stepWhere.join(QStringLiteral(" AND ")))
        + QStringLiteral(" ORDER BY \"__lvl\" DESC, \"__rk\"");
    QString extra;
    const QString childKeys = h.needCycle && loops ? keysOf(QStringLiteral("__C")) : QString();
    if (h.needLeaf || (h.needCycle && loops)) {
        // The CONNECT BY condition again, with this row as the parent of a candidate child.
        const int save = index();
        seek(h.connectFrom);
        h.parentAlias = h.alias;
        h.childAlias = QStringLiteral("__C");
        h.inConnect = true;
        Scope sc;
        sc.tables.push_back(st);
        QString cond = withoutRownumLimit(parseExpr(&sc), nullptr);
        // The first child a row's children are looked for with is at the next position.
        if (limited)
            cond = QLatin1Char('(') + cond + QStringLiteral(") AND ") + A + QStringLiteral(".\"__n\" < ") + limit;
        h.inConnect = false;
        seek(save);
        if (h.needLeaf)
            extra += QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM \"__s\" AS \"__C\" WHERE ") + cond
                + QStringLiteral(") THEN 0 ELSE 1 END AS \"__leaf\"");
        // A row is a cycle when a child of it is also its ancestor.
        if (h.needCycle)
            extra += QStringLiteral(", EXISTS (SELECT 1 FROM \"__s\" AS \"__C\" WHERE (") + cond + QStringLiteral(") AND ora_walk_onpath(") + A
                + QStringLiteral(".\"__hd\", ") + childKeys + QStringLiteral(")) AS \"__iscyc\"");
    }
    if (h.needCycle && !loops)
        extra += QStringLiteral(", 0 AS \"__iscyc\"");
    const QString head = QStringLiteral("(WITH RECURSIVE \"__s\" AS (") + ranked + QStringLiteral("), \"__h\" AS (") + anchor + QStringLiteral(" UNION ALL ")
        + step + QStringLiteral(") SELECT ") + A + QStringLiteral(".*") + extra + QStringLiteral(" FROM ");
    const QString loopError = QStringLiteral("ora_raise(1436, 'CONNECT BY loop in user data')");
    if (limited) {
        // The walk made more rows than it puts out: a row of it is put out when it is a root
        // or its position is within the limit. "__n" counts the rows put out up to this one,
        // and a row that closes a loop would have been looked at in the next position.
        const QString n = A + QStringLiteral(".\"__n\"");
        const QString lvl = A + QStringLiteral(".\"__lvl\"");
        const QString kept = QLatin1Char('(') + lvl + QStringLiteral(" = 1 OR ") + n + QStringLiteral(" <= ") + limit + QLatin1Char(')');
        QString count = QStringLiteral("row_number() OVER ()"), check = kept;
        if (loops) {
            const QString hd = A + QStringLiteral(".\"__hd\"");
            count = QStringLiteral("sum(") + hd + QStringLiteral(" >= 0) OVER (ROWS UNBOUNDED PRECEDING)");
            check = h.nocycle ? hd + QStringLiteral(" >= 0 AND ") + kept
                              : QStringLiteral("CASE WHEN ") + hd + QStringLiteral(" >= 0 THEN ") + kept + QStringLiteral(" WHEN ") + n + QStringLiteral(" < ")
                    + limit + QStringLiteral(" THEN ") + loopError + QStringLiteral(" ELSE 0 END");
        }
        return head + QStringLiteral("(SELECT ") + A + QStringLiteral(".*, ") + count + QStringLiteral(" AS \"__n\" FROM \"__h\" AS ") + A
            + QStringLiteral(") AS ") + A + QStringLiteral(" WHERE ") + check + QStringLiteral(") AS ") + A;
    }
    QString check;
    if (loops)
        check = QStringLiteral(" WHERE ")
            + (h.nocycle ? A + QStringLiteral(".\"__hd\" >= 0")
                         : QStringLiteral("CASE WHEN ") + A + QStringLiteral(".\"__hd\" < 0 THEN ") + loopError + QStringLiteral(" ELSE 1 END"));
    return head + QStringLiteral("\"__h\" AS ") + A + check + QStringLiteral(") AS ") + A;
}

} // namespace oda::embedded::translator
