// A whole query: WITH, the set operators, ORDER BY, FETCH FIRST and OFFSET, FOR UPDATE.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// ---- queries
QString Translator::parseQuery(Scope *outer, QStringList *headings, std::vector<OraType> *types, bool top)
{
    // A query block costs more stack than an expression: it takes three levels.
    Nesting level1(*this), level2(*this), level3(*this);
    RecCte *const rec = m_recBody;
    m_recBody = nullptr;
    const bool seqOwn = m_seqQuery;
    m_seqQuery = false;
    const bool seqUsedOuter = m_seqUsed;
    m_seqUsed = false;
    const auto restoreSeq = qScopeGuard([&] { m_seqUsed = seqUsedOuter; });
    // Query names are known to this query only.
    const QHash<QString, ScopeTable> cteShapesOuter = m_cteShapes;
    const auto restoreShapes = qScopeGuard([&] { m_cteShapes = cteShapesOuter; });
    const QString with = parseWith(outer);
    QStringList members;
    QStringList ops;
    QStringList firstHeadings;
    std::vector<OraType> firstTypes;
    bool anyLimit = false;
    std::vector<bool> limited;
    for (;;) {
        QStringList h;
        std::vector<OraType> ty;
        bool lim = false;
        QString m;
        const int memberPos = curPos();
        if (atS("(")) {
            next();
            m_seqQuery = seqOwn;
            m = QStringLiteral("SELECT * FROM (") + parseQuery(outer, &h, &ty, false) + QLatin1Char(')');
            expectS(")");
        } else {
            m_seqBlock = seqOwn;
            m_lobTop = m_lobLocators && top && members.isEmpty();
            m_topCore = top && members.isEmpty();
            m_recCore = rec;
            const bool wasMember = m_compoundMember;
            m_compoundMember = !members.isEmpty();
            const auto restore = qScopeGuard([&] { m_compoundMember = wasMember; });
            m = parseSelectCore(outer, h, ty, lim, members.isEmpty());
            m_lobTop = false;
        }
        if (members.isEmpty()) {
            firstHeadings = h;
            firstTypes = ty;
        } else {
            // The members' columns agree in type group (ORA-01790); a column that is NULL in
            // the members before takes the type of the first member that gives one.
            for (size_t k = 0; k < std::min(ty.size(), firstTypes.size()); ++k) {
                const Group a = groupOf(firstTypes[k]), b = groupOf(ty[k]);
                if (a != Group::None && b != Group::None && a != b)
                    fail(1790, QStringLiteral("expression must have same datatype as corresponding expression"), memberPos);
                if (firstTypes[k] == OraType::Unknown)
                    firstTypes[k] = ty[k];
            }
        }
        anyLimit = anyLimit || lim;
        limited.push_back(lim);
        members << m;
        if (acceptW("UNION")) {
            ops << (acceptW("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
        } else if (acceptW("INTERSECT")) {
            ops << QStringLiteral(" INTERSECT ");
        } else if (acceptW("MINUS") || acceptW("EXCEPT")) {
            ops << QStringLiteral(" EXCEPT ");
        } else {
            break;
        }
    }
    if (top && !ops.isEmpty())
        T.columnDecls.clear(); // a compound query's columns take the members' types together
    if (rec && (ops.isEmpty() || std::any_of(ops.begin(), ops.end(), [](const QString &o) { return o != QLatin1String(" UNION ALL "); })))
        fail(32040, QStringLiteral("recursive WITH clause must use a UNION ALL operation"));
    if (m_seqUsed && members.size() > 1)
        fail(2287, QStringLiteral("sequence number not allowed here"), m_seqAt >= 0 ? m_seqAt : curPos());
    QString sql;
    if (members.size() == 1) {
        sql = members.first();
    } else {
        for (int i = 0; i < members.size(); ++i) {
            if (i)
                sql += ops[i - 1];
            // A member with its own ORDER BY or LIMIT must stand as a sub-select in SQLite.
            if (limited[size_t(i)] || members[i].contains(QLatin1String(" ORDER BY ")))
                sql += QStringLiteral("SELECT * FROM (") + members[i] + QLatin1Char(')');
            else
                sql += members[i];
        }
        compoundOrderBy(sql, firstHeadings, firstTypes);
    }
    if (top && !m_lobItems.empty()) {
        // A compound query's rows have no single table row behind them.
        for (LobItem &it : m_lobItems) {
            const bool loc = it.usable && members.size() == 1;
            sql.replace(it.mark, loc ? it.locator : it.value);
            if (loc)
                T.lobColumns.push_back(it.col);
        }
        m_lobItems.clear();
    }
    if (headings)
        *headings = firstHeadings;
    if (types)
        *types = firstTypes;
    if (top)
        parseForUpdate();
    return with + sql;
}

// WITH and its query names, recursive ones with their SEARCH and CYCLE clauses: the SQLite WITH
// text, and the names' shapes for the rest of the query.
QString Translator::parseWith(Scope *outer)
{
    QString with;
    if (acceptW("WITH")) {
        QStringList parts;
        bool recursive = false;
        do {
            const Token &nt = cur();
            if (nt.kind != TokenKind::Identifier && nt.kind != TokenKind::QuotedIdentifier)
                fail(903, QStringLiteral("invalid table name"));
            const QString name = IdentifierValue(text(), nt);
            next();
            QString colList;
            QStringList colNames;
            if (atS("(") && !atW("SELECT", 1)) {
                next();
                QStringList cols;
                do {
                    colNames << ident();
                    cols << QuoteName(colNames.last());
                } while (acceptS(","));
                expectS(")");
                colList = QStringLiteral("(") + cols.join(QLatin1Char(',')) + QStringLiteral(")");
            }
            expectW("AS");
            const int open = index();
            expectS("(");
            // With a column list the query may name itself (recursive subquery factoring).
            if (!colList.isEmpty()) {
                m_ctes.insert(name);
                recursive = true;
            }
            const int close = matchingParen(open);
            std::unique_ptr<RecCte> rc;
            if (!colList.isEmpty() && namesItself(open, close, name)) {
                // SEARCH and CYCLE follow the body but decide what its members carry.
                rc = std::make_unique<RecCte>();
                rc->name = name;
                rc->cols = colNames;
                const int body = index();
                seek(close + 1);
                parseSearchCycle(*rc);
                const int after = index();
                seek(body);
                m_ctePhysical.insert(name, QuoteName(name + QStringLiteral("$rec")));
                m_recBody = rc.get();
                RecCte *const outerActive = m_recActive;
                m_recActive = rc.get();
                std::vector<OraType> ty;
                const QString q = parseQuery(outer, nullptr, &ty, false);
                m_recActive = outerActive;
                m_recBody = nullptr;
                m_ctePhysical.remove(name);
                expectS(")");
                seek(after);
                m_ctes.insert(name);
                // Read by the rest of the query, the element has the types of its first member.
                ScopeTable shape;
                shape.cols = rc->cols;
                shape.types = ty;
                shape.types.resize(size_t(shape.cols.size()), OraType::Unknown);
                if (rc->search) {
                    shape.cols << rc->orderCol;
                    shape.types.push_back(OraType::Number);
                }
                if (rc->cycleClause) {
                    shape.cols << rc->markCol;
                    shape.types.push_back(OraType::Varchar2);
                }
                for (int i = 0; i < shape.cols.size(); ++i)
                    if (shape.cols.indexOf(shape.cols[i]) != i)
                        shape.dupCols.insert(shape.cols[i]);
                m_cteShapes.insert(name, shape);
                parts << recursiveElement(*rc, q);
                continue;
            }
            QStringList h;
            std::vector<OraType> ty;
            const QString q = parseQuery(outer, &h, &ty, false);
            if (!colNames.isEmpty() && !h.isEmpty() && h.size() != colNames.size())
                fail(32039, QStringLiteral("number of WITH clause column names does not match number of elements in select list"),
                     nt.pos);
            expectS(")");
            if (atW("SEARCH") || atW("CYCLE"))
                fail(32480, QStringLiteral("SEARCH and CYCLE clauses can only be specified for recursive WITH clause elements"));
            m_ctes.insert(name);
            // The query name reads like a subquery in FROM: its columns and their types.
            if (!h.isEmpty()) {
                ScopeTable shape;
                shape.cols = colNames.isEmpty() ? h : colNames;
                shape.types = ty;
                for (int i = 0; i < shape.cols.size(); ++i)
                    if (shape.cols.indexOf(shape.cols[i]) != i)
                        shape.dupCols.insert(shape.cols[i]);
                m_cteShapes.insert(name, shape);
            } else {
                m_cteShapes.remove(name);
            }
            parts << QuoteName(name) + colList + QStringLiteral(" AS (") + q + QLatin1Char(')');
        } while (acceptS(","));
        with = (recursive ? QStringLiteral("WITH RECURSIVE ") : QStringLiteral("WITH ")) + parts.join(QStringLiteral(", "))
            + QLatin1Char(' ');
    }
    return with;
}

// A compound query's ORDER BY, FETCH FIRST and OFFSET, on its result columns.
void Translator::compoundOrderBy(QString &sql, const QStringList &firstHeadings, const std::vector<OraType> &firstTypes)
{
    QStringList rankKeys; // a compound's sort keys over its result columns, for WITH TIES
    const bool ordered = atW("ORDER");
    if (ordered) {
        // SQLite sorts a compound by its result columns only: a NUMBER or zoned key
        // sorts the compound as a sub-select, by the key of the column.
        QStringList plain, keyed;
        bool wrap = false;
        bool rankable = true; // every key is a result column of its own heading
        for (const OrderItem &o : parseOrderItems(nullptr, firstHeadings)) {
            bool isPos = false;
            const int pos = o.e.sql.toInt(&isPos);
            int item = -1;
            if (isPos && pos >= 1 && pos <= int(firstHeadings.size()))
                item = pos - 1;
            else if (o.e.isColumn && !o.e.table && firstHeadings.contains(o.e.colName))
                item = int(firstHeadings.indexOf(o.e.colName));
            // NLS_SORT BINARY_CI: a text column of the result sorts ignoring case.
            const QString ci = S.caseInsensitiveSort() && item >= 0 && size_t(item) < firstTypes.size()
                                   && isText(firstTypes[size_t(item)])
                               ? QStringLiteral(" COLLATE ora_ci")
                               : QString();
            plain << o.e.sql + ci + o.suffix;
            QString key = o.e.sql + ci;
            if (item >= 0 && firstHeadings.count(firstHeadings[item]) == 1) {
                const OraType ty = size_t(item) < firstTypes.size() ? firstTypes[size_t(item)] : OraType::Unknown;
                if (ty == OraType::Number || ty == OraType::TimestampTZ) {
                    key = resultColumnKey(firstHeadings[item], ty);
                    wrap = true;
                }
                rankKeys << resultColumnKey(firstHeadings[item], ty) + o.suffix;
            } else {
                rankable = false;
            }
            keyed << key + o.suffix;
        }
        if (wrap)
            sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") ORDER BY ") + keyed.join(QStringLiteral(", "));
        else
            sql += QStringLiteral(" ORDER BY ") + plain.join(QStringLiteral(", "));
        if (!rankable)
            rankKeys.clear();
    }
    const int fetchPos = cur().pos;
    FetchFirst fetch = parseFetchFirst();
    fetch.ties = fetch.ties && ordered; // without ORDER BY no row ties with another
    QString rankQuery;
    if (fetch.ties) {
        if (rankKeys.isEmpty())
            fail(3001, QStringLiteral("unimplemented feature"), fetchPos);
        rankQuery = QStringLiteral("SELECT rank() OVER (ORDER BY ") + rankKeys.join(QStringLiteral(", "))
            + QStringLiteral(") AS \"__rk\" FROM (") + sql + QLatin1Char(')');
    }
    sql += fetchClause(fetch, sql, rankQuery);
}

// The sort key of a result column read by its heading: a NUMBER by its key, a zoned
// timestamp by its instant, text under NLS_SORT BINARY_CI ignoring case.
QString Translator::resultColumnKey(const QString &heading, OraType ty) const
{
    const QString c = QuoteName(heading);
    if (ty == OraType::Number)
        return QStringLiteral("ora_numkey(") + c + QLatin1Char(')');
    if (ty == OraType::TimestampTZ)
        return QStringLiteral("ora_tz_instant(") + c + QLatin1Char(')');
    if (S.caseInsensitiveSort() && isText(ty))
        return c + QStringLiteral(" COLLATE ora_ci");
    return c;
}

// A fraction in the counts is cut off and a negative count is 0; a NULL row count gives no
// row, and so does a NULL offset.
Translator::FetchFirst Translator::parseFetchFirst()
{
    FetchFirst f;
    auto count = [](const QString &e, const char *ifNull) {
        return QStringLiteral("coalesce(max(0, CAST(ora_num_floor(") + e + QStringLiteral(") AS INTEGER)), ") + QLatin1String(ifNull)
            + QLatin1Char(')');
    };
    if (atW("OFFSET")) {
        next();
        Scope sc;
        f.offset = count(parseAdd(&sc).sql, "9223372036854775807");
        if (!acceptW("ROWS"))
            acceptW("ROW");
    }
    if (atW("FETCH")) {
        next();
        if (!acceptW("FIRST"))
            expectW("NEXT");
        Scope sc;
        QString n;
        if (atW("ROWS") || atW("ROW"))
            n = QStringLiteral("1"); // FETCH FIRST ROW ONLY
        else
            n = parseAdd(&sc).sql;
        f.percent = acceptW("PERCENT");
        f.rows = f.percent || n == QLatin1String("1") ? n : count(n, "0");
        if (!acceptW("ROWS"))
            acceptW("ROW");
        if (acceptW("WITH")) {
            expectW("TIES");
            f.ties = true;
        } else {
            expectW("ONLY");
        }
    }
    return f;
}

// The LIMIT clause of the query q for its row limiting clause. A percent counts the rows of
// q; WITH TIES counts the rows up to the last one ranked as the last row taken, from
// rankQuery, which gives each row of q its rank in q's order as "__rk".
QString Translator::fetchClause(const FetchFirst &f, const QString &q, const QString &rankQuery)
{
    if (f.empty())
        return {};
    QString rows = f.rows;
    if (f.percent)
        rows = QStringLiteral("(SELECT coalesce(max(0, CAST(ora_num_ceil(ora_div(ora_mul(") + f.rows
            + QStringLiteral(", count(*)), 100)) AS INTEGER)), 0) FROM (") + q + QStringLiteral("))");
    if (!f.ties)
        return QStringLiteral(" LIMIT ") + (rows.isEmpty() ? QStringLiteral("-1") : rows)
            + (f.offset.isEmpty() ? QString() : QStringLiteral(" OFFSET ") + f.offset);
    // Both counts stay far from the end of SQLite's integers when added.
    const QString o = f.offset.isEmpty() ? QStringLiteral("0") : QStringLiteral("min(") + f.offset + QStringLiteral(", 1000000000000000000)");
    // SQLite's LIMIT reads no column of an enclosing query: the count stands where it is used.
    const QString n = QStringLiteral("min(") + rows + QStringLiteral(", 1000000000000000000)");
    const QString limit = QStringLiteral("(WITH \"__w\" AS (") + rankQuery + QStringLiteral(") SELECT CASE WHEN ") + n
        + QStringLiteral(" <= 0 THEN 0 ELSE max(0, (SELECT count(*) FROM \"__w\" WHERE \"__rk\" <= coalesce((SELECT \"__rk\" FROM "
                         "\"__w\" ORDER BY \"__rk\" LIMIT 1 OFFSET ")
        + o + QStringLiteral(" + ") + n + QStringLiteral(" - 1), 9223372036854775807)) - ") + o + QStringLiteral(") END)");
    return QStringLiteral(" LIMIT ") + limit + (f.offset.isEmpty() ? QString() : QStringLiteral(" OFFSET ") + f.offset);
}

void Translator::parseForUpdate()
{
    if (!atW("FOR"))
        return;
    next();
    expectW("UPDATE");
    T.forUpdate = true;
    if (acceptW("OF")) {
        do {
            ident();
            while (acceptS("."))
                ident();
        } while (acceptS(","));
    }
    if (acceptW("NOWAIT")) {
        T.nowait = true;
    } else if (acceptW("WAIT")) {
        next();
    } else if (acceptW("SKIP")) {
        expectW("LOCKED");
    }
}

QString Translator::orderByText(const std::vector<OrderItem> &items)
{
    QStringList out;
    for (const OrderItem &o : items)
        out << o.e.sql + o.suffix;
    return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
}

QString Translator::parseOrderBy(Scope *sc, const QStringList &headings)
{
    if (!atW("ORDER"))
        return {};
    return orderByText(parseOrderItems(sc, headings));
}

// True when the block from the cursor on has its own ORDER BY.
bool Translator::orderByAhead()
{
    return clauseAhead("ORDER", "BY");
}

// Whether the rest of the query block (up to a closing parenthesis of its own or a set operator)
// has, outside parentheses, the clause that starts with the words w1 w2 (or alt1 alt2).
bool Translator::clauseAhead(const char *w1, const char *w2, const char *alt1, const char *alt2)
{
    const int save = index();
    int depth = 0;
    bool found = false;
    while (!atEnd()) {
        if (atS("("))
            ++depth;
        else if (atS(")")) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && (atW("UNION") || atW("MINUS") || atW("INTERSECT") || atW("EXCEPT")))
            break;
        else if (depth == 0 && ((atW(w1) && atW(w2, 1)) || (alt1 && atW(alt1) && atW(alt2, 1)))) {
            found = true;
            break;
        }
        next();
    }
    seek(save);
    return found;
}

std::vector<Translator::OrderItem> Translator::parseOrderItems(Scope *sc, const QStringList &headings, bool collectBare)
{
    const QStringList savedHeadings = m_orderHeadings;
    m_orderHeadings = headings;
    struct Restore
    {
        QStringList &ref;
        QStringList saved;
        ~Restore() { ref = saved; }
    } restore{m_orderHeadings, savedHeadings};
    const bool numKeys = m_numKeys; // for this list only, not for sub-queries or windows in it
    const std::vector<OraType> *keyTypes = m_keyTypes;
    const std::vector<bool> *keyNarrow = m_keyNarrow;
    const std::vector<std::pair<QString, QString>> *keyItems = m_keyItems;
    const std::vector<std::pair<const ScopeTable *, QString>> *keySources = m_keySources;
    const bool keyPlain = m_keyPlain;
    m_numKeys = false;
    m_keyTypes = nullptr;
    m_keyNarrow = nullptr;
    m_keyItems = nullptr;
    m_keySources = nullptr;
    m_keyPlain = false;
    next();
    acceptW("SIBLINGS");
    if (!acceptW("BY"))
        fail(924, QStringLiteral("missing BY keyword"), atEnd() ? text().size() : cur().pos);
    std::vector<OrderItem> items;
    do {
        Scope dummy;
        // A key that is a name alone, naming one select item, is that item, even where a
        // column of a table has the same name.
        int aliasItem = -1;
        if ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier)
            && (index() + 1 >= int(tokens().size()) || atS(",", 1) || atS(")", 1) || atW("ASC", 1) || atW("DESC", 1)
                || atW("NULLS", 1) || atW("FETCH", 1) || atW("OFFSET", 1) || atW("FOR", 1))) {
            const QString name = IdentifierValue(text(), cur());
            if (headings.count(name) == 1)
                aliasItem = int(headings.indexOf(name));
            // Items of one name but not one value (SELECT SAL X, COMM X ... ORDER BY X).
            if (headings.count(name) > 1 && keyItems && keyItems->size() == size_t(headings.size())) {
                QSet<QString> values;
                for (qsizetype k = 0; k < headings.size(); ++k)
                    if (headings[k] == name)
                        values.insert((*keyItems)[size_t(k)].first);
                if (values.size() > 1)
                    fail(960, QStringLiteral("ambiguous column naming in select list"), cur().pos);
            }
        }
        std::vector<BareColumn> bare;
        std::vector<BareColumn> *const savedBare = m_bareCols;
        const Scope *const savedScope = m_blockScope;
        if (collectBare && sc) {
            m_bareCols = &bare;
            m_blockScope = sc;
        }
        Ex e = parseExpr(sc ? sc : &dummy);
        refuseCondition(e, 933, QStringLiteral("SQL command not properly ended"));
        m_bareCols = savedBare;
        m_blockScope = savedScope;
        if (aliasItem >= 0 && e.table) {
            // Read as a table's column: the item stands for it instead (its own expression
            // here, or its position where the caller maps headings itself).
            if (keyItems && size_t(aliasItem) < keyItems->size()) {
                e.sql = (*keyItems)[size_t(aliasItem)].first;
                if (keyTypes && size_t(aliasItem) < keyTypes->size())
                    e.type = (*keyTypes)[size_t(aliasItem)];
                e.narrow = keyNarrow && size_t(aliasItem) < keyNarrow->size() && (*keyNarrow)[size_t(aliasItem)];
            }
            e.colName = headings[aliasItem];
            e.table = nullptr;
            bare.clear();
        }
        int namedItem = -1;
        {
            bool isNum = false;
            const int n = e.sql.toInt(&isNum);
            if (isNum && n >= 1 && n <= int(headings.size()))
                namedItem = n - 1;
            else if (e.isColumn && !e.table && headings.contains(e.colName))
                namedItem = int(headings.indexOf(e.colName));
        }
        const bool named = namedItem >= 0;
        const QString plainSql = e.sql;
        // Numbers sort by a key that orders every stored form of NUMBER together.
        if (numKeys) {
            // A position or a heading names a select item: the item's kind decides.
            const int item = namedItem;
            m_keyPlain = keyPlain; // for numberKey only, not for the expression parsed above
            if (item >= 0 && keyTypes && keyNarrow && keyItems) {
                // The item's own expression: a heading inside an expression could name a
                // table's column instead.
                if (longNumberItem(*keyTypes, *keyNarrow, item) && size_t(item) < keyItems->size()) {
                    const QString &itemSql = (*keyItems)[size_t(item)].first;
                    const bool source = keySources && size_t(item) < keySources->size() && (*keySources)[size_t(item)].first;
                    e.sql = source ? numberKey((*keySources)[size_t(item)].first, (*keySources)[size_t(item)].second, itemSql)
                                   : QStringLiteral("ora_numkey(") + itemSql + QLatin1Char(')');
                } else if (size_t(item) < keyTypes->size() && (*keyTypes)[size_t(item)] == OraType::TimestampTZ
                           && size_t(item) < keyItems->size()) {
                    e.sql = QStringLiteral("ora_tz_instant(") + (*keyItems)[size_t(item)].first + QLatin1Char(')');
                }
            } else if (e.type == OraType::Number && !e.narrow) {
                e.sql = plainColumn(e) ? numberKey(e.table, e.colName, e.sql) : QStringLiteral("ora_numkey(") + e.sql + QLatin1Char(')');
            } else if (e.type == OraType::TimestampTZ) {
                e.sql = QStringLiteral("ora_tz_instant(") + e.sql + QLatin1Char(')');
            }
            m_keyPlain = false;
        } else if (e.type == OraType::TimestampTZ) {
            // Zoned values sort by their instant, as they compare.
            e.sql = QStringLiteral("ora_tz_instant(") + e.sql + QLatin1Char(')');
        }
        if (S.caseInsensitiveSort()) {
            // NLS_SORT BINARY_CI orders text ignoring case; a named item sorts by its own
            // expression (a position with a collation would be a constant).
            if (!named && isText(e.type))
                e.sql = QLatin1Char('(') + e.sql + QStringLiteral(") COLLATE ora_ci");
            else if (named && keyTypes && keyItems && size_t(namedItem) < keyTypes->size()
                     && size_t(namedItem) < keyItems->size() && isText((*keyTypes)[size_t(namedItem)]))
                e.sql = QLatin1Char('(') + (*keyItems)[size_t(namedItem)].first + QStringLiteral(") COLLATE ora_ci");
        }
        QString dir, nulls;
        parseSortOrder(dir, nulls);
        if (!m_fastKeys.empty() && e.sql == m_fastKeys.back().mark && !m_fastKeys.back().nullProbe.isEmpty()) {
            // SQLite reads an index in order for a NULLS clause on the first key only; a
            // NOT NULL column sorts without one while a probe finds no NULL in it.
            FastKey &k = m_fastKeys.back();
            k.general += dir + nulls;
            k.fast += dir;
            if (!T.orderProbes.contains(k.nullProbe))
                T.orderProbes << k.nullProbe;
            items.push_back(OrderItem{e, QString(), named, plainSql, std::move(bare), namedItem});
            continue;
        }
        items.push_back(OrderItem{e, dir + nulls, named, plainSql, std::move(bare), namedItem});
    } while (acceptS(","));
    Q_UNUSED(headings);
    return items;
}

// ASC or DESC, and NULLS FIRST or LAST (by default where Oracle sorts NULL: as the largest value).
void Translator::parseSortOrder(QString &dir, QString &nulls)
{
    bool desc = false;
    if (acceptW("DESC")) {
        desc = true;
        dir = QStringLiteral(" DESC");
    } else if (acceptW("ASC")) {
        dir = QStringLiteral(" ASC");
    }
    if (acceptW("NULLS")) {
        if (acceptW("FIRST"))
            nulls = QStringLiteral(" NULLS FIRST");
        else {
            expectW("LAST");
            nulls = QStringLiteral(" NULLS LAST");
        }
    } else {
        // Oracle sorts NULL as the largest value.
        nulls = desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
    }
}

// The tightest of several limits, -1 standing for none.
QString Translator::combineLimits(const QStringList &limits)
{
    QString out;
    for (const QString &k : limits) {
        if (out.isEmpty()) {
            out = k;
            continue;
        }
        out = QStringLiteral("(CASE WHEN %1 < 0 THEN %2 WHEN %2 < 0 THEN %1 WHEN %1 < %2 THEN %1 ELSE %2 END)").arg(out, k);
    }
    return out;
}

} // namespace oda::embedded::translator
