// A query block's SELECT list (stars, LOB items, NUMBER sort keys) and its GROUP BY with ROLLUP,
// CUBE and GROUPING SETS, and the select core that puts a block together: items, FROM, WHERE,
// grouping, HAVING, ROWNUM limits.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

namespace {

std::vector<bool> NarrowOf(const ScopeTable &t)
{
    std::vector<bool> n = t.narrow;
    n.resize(size_t(t.cols.size()), false);
    return n;
}

} // namespace

bool Translator::longNumberItem(const std::vector<OraType> &types, const std::vector<bool> &narrow, int item)
{
    return size_t(item) < types.size() && types[size_t(item)] == OraType::Number
        && !(size_t(item) < narrow.size() && narrow[size_t(item)]);
}

// The sort key of a NUMBER column of a table: a mark for fastSql where the column may sort
// as it is stored, else ora_numkey.
QString Translator::numberKey(const ScopeTable *t, const QString &col, const QString &colSql)
{
    const QString general = QStringLiteral("ora_numkey(") + colSql + QLatin1Char(')');
    if (!m_fastOrder || !m_keyPlain || m_cursorOuter || !t || !t->base || hierOf(t) || col.isEmpty()
        || t->obj.physical != PhysicalName(t->obj.owner, t->obj.name)) // not a session's temporary copy
        return general;
    const QString table = t->obj.owner + QLatin1Char('.') + t->obj.name;
    const QString probe = QStringLiteral("SELECT 1 FROM ") + t->obj.physical + QStringLiteral(" WHERE ") + QuoteName(col)
        + QStringLiteral(" >= '' LIMIT 1");
    const QString key = table + QLatin1Char('\n') + col;
    auto it = m_indexed.find(key);
    if (it == m_indexed.end()) {
        // Without an index the probe would read the table, and the sort is needed anyway.
        SqlStmt q(S.db(), QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i"
                                         " WHERE l.partial = 0 AND i.name = ?2 LIMIT 1"));
        q.bind(1, table).bind(2, col);
        it = m_indexed.insert(key, q.step());
    }
    if (!*it)
        return general;
    // Blobs (long numbers) and text sort after every number, and >= '' finds only them.
    if (!T.orderProbes.contains(probe))
        T.orderProbes << probe;
    FastKey k;
    for (const ColumnInfo &c : S.columns(t->obj.owner, t->obj.name))
        if (c.name == col && !c.nullable)
            k.nullProbe = QStringLiteral("SELECT 1 FROM ") + t->obj.physical + QStringLiteral(" WHERE ") + QuoteName(col)
                + QStringLiteral(" IS NULL LIMIT 1");
    k.mark = QStringLiteral("\x03key%1\x03").arg(m_fastKeys.size());
    k.general = general;
    k.fast = colSql;
    m_fastKeys.push_back(k);
    return k.mark;
}

// The column behind a select item or ORDER BY expression that reads one as it is.
bool Translator::plainColumn(const Ex &e)
{
    return e.isColumn && e.table && !e.hasPlus && !e.isRowid && !e.sql.startsWith(QLatin1Char('@'));
}

// A select item for a column of a table: a placeholder for a LOB column when locators may apply.
// SELECT * over a join with USING or NATURAL: each column it makes one comes once, first,
// as the join's value (an outer join's from either side); then the other columns of the
// left side and those of the right. False where the FROM clause has no such join.
bool Translator::joinedStar(const Scope &sc, bool lobTop, QStringList &items, QStringList &headings, std::vector<OraType> &types,
                std::vector<bool> &itemNarrow, std::vector<std::pair<QString, QString>> &itemPairs,
                std::vector<std::pair<const ScopeTable *, QString>> &itemSources)
{
    if (!sc.joinStepsKnown || m_hier)
        return false;
    bool merging = false;
    for (const Scope::JoinStep &j : sc.joinSteps)
        merging = merging || !j.cols.isEmpty();
    if (!merging)
        return false;
    for (const ScopeTable &t : sc.tables)
        if (t.alias.isEmpty() || t.cols.isEmpty())
            return false;
    struct Ref
    {
        const ScopeTable *t; // null for a value of both sides
        QString col, sql;
        OraType type;
        bool narrow;
    };
    std::vector<Ref> out, group;
    const auto refsOf = [](const ScopeTable &t) {
        std::vector<Ref> r;
        for (int i = 0; i < t.cols.size(); ++i)
            r.push_back(Ref{&t, t.cols[i], QuoteName(t.alias) + QLatin1Char('.') + QuoteName(t.cols[i]),
                            size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown,
                            size_t(i) < t.narrow.size() && t.narrow[size_t(i)]});
        return r;
    };
    for (size_t k = 0; k < sc.tables.size(); ++k) {
        const Scope::JoinStep *step = nullptr;
        for (const Scope::JoinStep &j : sc.joinSteps)
            if (j.right == k)
                step = &j;
        std::vector<Ref> right = refsOf(sc.tables[k]);
        if (!step) { // a new item of the FROM list
            out.insert(out.end(), group.begin(), group.end());
            group = right;
            continue;
        }
        if (step->cols.isEmpty()) {
            group.insert(group.end(), right.begin(), right.end());
            continue;
        }
        std::vector<Ref> merged;
        for (const QString &c : step->cols) {
            auto l = std::find_if(group.begin(), group.end(), [&](const Ref &r) { return r.col == c; });
            auto r = std::find_if(right.begin(), right.end(), [&](const Ref &x) { return x.col == c; });
            if (l == group.end() || r == right.end())
                return false;
            Ref m = *l;
            if (step->coalesce) {
                m.sql = QStringLiteral("coalesce(%1, %2)").arg(l->sql, r->sql);
                m.t = nullptr;
            }
            merged.push_back(m);
            group.erase(l);
            right.erase(r);
        }
        merged.insert(merged.end(), group.begin(), group.end());
        merged.insert(merged.end(), right.begin(), right.end());
        group = std::move(merged);
    }
    out.insert(out.end(), group.begin(), group.end());
    for (const Ref &r : out) {
        const QString v = r.t ? lobAware(lobTop, r.t, r.col, r.type, r.sql, int(headings.size())) : r.sql;
        items << v + QStringLiteral(" AS ") + QuoteName(r.col);
        headings << r.col;
        types.push_back(r.type);
        itemNarrow.resize(size_t(headings.size()) - 1, false);
        itemNarrow.push_back(r.narrow);
        itemPairs.emplace_back(v, r.col);
        itemSources.emplace_back(r.t, r.col);
    }
    return true;
}

QString Translator::lobAware(bool lobTop, const ScopeTable *t, const QString &col, OraType type, const QString &valueSql, int column)
{
    if (!lobTop || !t || !t->base || !isLobType(type) || hierOf(t))
        return valueSql;
    LobItem it;
    it.mark = QStringLiteral("\x02lob%1\x02").arg(m_lobItems.size());
    it.value = valueSql;
    // typeof() tells NULL from the record header without reading the content.
    it.locator = QStringLiteral("CASE WHEN typeof(%1) = 'null' THEN NULL ELSE %2.rowid END").arg(valueSql, QuoteName(t->alias));
    it.col.column = column;
    it.col.owner = t->obj.owner;
    it.col.table = t->obj.name;
    it.col.physical = t->obj.physical;
    it.col.name = col;
    it.col.type = type;
    m_lobItems.push_back(it);
    return it.mark;
}

// The columns of a star, one by one when some of them are LOBs.
QString Translator::starItems(bool lobTop, const ScopeTable &t, int firstColumn, bool &expanded)
{
    expanded = false;
    if (!lobTop || !t.base || hierOf(&t) || t.cols.isEmpty())
        return {};
    bool any = false;
    for (OraType ty : t.types)
        any = any || isLobType(ty);
    if (!any)
        return {};
    QStringList q;
    for (int i = 0; i < t.cols.size(); ++i) {
        const OraType ty = size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown;
        const QString v = QuoteName(t.alias) + QLatin1Char('.') + QuoteName(t.cols[i]);
        q << lobAware(lobTop, &t, t.cols[i], ty, v, firstColumn + i) + QStringLiteral(" AS ") + QuoteName(t.cols[i]);
    }
    expanded = true;
    return q.join(QStringLiteral(", "));
}

int Translator::groupKey(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols)
{
    m_bareCols = &groupCols;
    m_blockScope = sc;
    const Ex e = parseExpr(sc);
    refuseCondition(e, 933, QStringLiteral("SQL command not properly ended"));
    const QString &sql = e.sql;
    m_bareCols = nullptr;
    qsizetype k = gr.exprs.indexOf(sql);
    if (k < 0) {
        if (gr.exprs.size() >= 63)
            fail(3001, QStringLiteral("unimplemented feature"));
        gr.exprs << sql;
        k = gr.exprs.size() - 1;
        if (e.type == OraType::TimestampTZ)
            gr.zoned.insert(int(k));
    }
    return int(k);
}

// One element of ROLLUP or CUBE: a key, or keys in parentheses taken together.
quint64 Translator::groupComposite(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols)
{
    if (atS("(")) {
        const int save = index();
        next();
        quint64 m = quint64(1) << groupKey(sc, gr, groupCols);
        bool list = false;
        while (acceptS(",")) {
            list = true;
            m |= quint64(1) << groupKey(sc, gr, groupCols);
        }
        if (atS(")") && (list || atS(",", 1) || atS(")", 1))) {
            next();
            return m;
        }
        seek(save); // a parenthesised expression: (A + B) * 2
    }
    return quint64(1) << groupKey(sc, gr, groupCols);
}

// The grouping sets one element of a GROUP BY list stands for.
std::vector<quint64> Translator::groupElement(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols, bool inSets)
{
    const bool rollup = atW("ROLLUP") && atS("(", 1), cube = atW("CUBE") && atS("(", 1);
    if (rollup || cube) {
        next();
        expectS("(");
        std::vector<quint64> parts;
        do {
            parts.push_back(groupComposite(sc, gr, groupCols));
        } while (acceptS(","));
        expectS(")");
        std::vector<quint64> out;
        if (rollup) {
            for (size_t n = parts.size() + 1; n-- > 0;) {
                quint64 m = 0;
                for (size_t i = 0; i < n; ++i)
                    m |= parts[i];
                out.push_back(m);
            }
        } else {
            if (parts.size() > 12)
                fail(3001, QStringLiteral("unimplemented feature"));
            const size_t n = size_t(1) << parts.size();
            for (size_t bits = n; bits-- > 0;) {
                quint64 m = 0;
                for (size_t i = 0; i < parts.size(); ++i)
                    if (bits >> (parts.size() - 1 - i) & 1)
                        m |= parts[i];
                out.push_back(m);
            }
        }
        return out;
    }
    if (!inSets && atW("GROUPING") && atW("SETS", 1)) {
        next();
        next();
        expectS("(");
        std::vector<quint64> out;
        do {
            const std::vector<quint64> e = groupElement(sc, gr, groupCols, true);
            out.insert(out.end(), e.begin(), e.end());
        } while (acceptS(","));
        expectS(")");
        return out;
    }
    // The empty grouping set: one group of all rows, as without GROUP BY.
    if (atS("(") && atS(")", 1)) {
        next();
        next();
        return {0};
    }
    if (inSets)
        return {groupComposite(sc, gr, groupCols)};
    return {quint64(1) << groupKey(sc, gr, groupCols)};
}

Translator::Grouping Translator::parseGroupBy(Scope *sc, std::vector<BareColumn> &groupCols)
{
    Grouping gr;
    gr.grouped = true;
    std::vector<quint64> sets{0};
    do {
        const std::vector<quint64> e = groupElement(sc, gr, groupCols, false);
        std::vector<quint64> product;
        for (quint64 a : sets)
            for (quint64 b : e)
                product.push_back(a | b);
        if (product.size() > 4096)
            fail(3001, QStringLiteral("unimplemented feature"));
        sets = std::move(product);
    } while (acceptS(","));
    gr.sets = std::move(sets);
    return gr;
}

QString Translator::parseSelectCore(Scope *outer, QStringList &headings, std::vector<OraType> &types, bool &limited,
                        bool first)
{
    Q_UNUSED(first);
    const bool lobTop = m_lobTop;
    const bool topCore = m_topCore;
    m_topCore = false;
    RecCte *const rc = m_recCore;
    m_recCore = nullptr;
    if (rc)
        m_recAlias.clear();
    const bool compoundMember = m_compoundMember;
    m_compoundMember = false; // sub-queries of this block are blocks of their own
    const bool seqHere = m_seqBlock;
    m_seqBlock = false;
    const bool seqOkOuter = m_seqOk;
    const int seqAtOuter = m_seqAt;
    m_seqOk = false;
    m_seqAt = -1;
    const auto restoreSeq = qScopeGuard([&] {
        m_seqOk = seqOkOuter;
        if (m_seqAt >= 0)
            m_seqUsed = true;
        else
            m_seqAt = seqAtOuter;
    });
    m_lobTop = false; // subqueries hand out whole values
    struct RestoreWhere
    {
        bool &ref;
        bool saved;
        ~RestoreWhere() { ref = saved; }
    } restoreWhere{m_inWhere, m_inWhere};
    m_inWhere = false;
    // A subquery's aggregates are its own: the block around it does not become an aggregate
    // query by them.
    struct RestoreGrouping
    {
        Translator &t;
        std::vector<BareColumn> *cols;
        const Scope *scope;
        int depth;
        int aggCalls;
        QStringList *innerAggs;
        QStringList nestedAggs;
        ~RestoreGrouping()
        {
            t.m_bareCols = cols;
            t.m_blockScope = scope;
            t.m_aggDepth = depth;
            t.m_aggCalls = aggCalls;
            t.m_innerAggs = innerAggs;
            t.m_nestedAggs = nestedAggs;
        }
    } restoreGrouping{*this, m_bareCols, m_blockScope, m_aggDepth, m_aggCalls, m_innerAggs, m_nestedAggs};
    m_bareCols = nullptr;
    m_aggDepth = 0;
    m_innerAggs = nullptr;
    m_nestedAggs.clear();
    SelectBlock block{headings, types, limited};
    block.lobTop = lobTop;
    block.topCore = topCore;
    block.compoundMember = compoundMember;
    block.rc = rc;
    block.lobFirst = m_lobItems.size();
    blockFrom(block, outer);

    // A hierarchical block walks one source; its rows are read under the source's alias.
    std::unique_ptr<Hier> hier;
    Hier *const outerHier = m_hier;
    struct RestoreHier
    {
        Hier *&ref;
        Hier *saved;
        ~RestoreHier() { ref = saved; }
    } restoreHier{m_hier, outerHier};
    m_hier = nullptr;
    if (hierarchicalAhead()) {
        if (block.fromGroups.size() != 1 || block.groupAliases[0].size() > 1 || block.sc.tables.size() != 1)
            fail(3001, QStringLiteral("unimplemented feature"), curPos());
        hier = std::make_unique<Hier>();
        ScopeTable &src = block.sc.tables[0];
        if (src.alias.isEmpty()) {
            src.alias = QStringLiteral("__S");
            block.fromGroups[0] += QStringLiteral(" AS ") + QuoteName(src.alias);
        }
        hier->alias = src.alias;
        hier->childAlias = src.alias;
        m_hier = hier.get();
    }

    block.hier = hier.get();

    // Select list; each item also as (expression, heading), for a block that must number
    // its rows before sorting them.
    seek(block.listStart);
    m_seqOk = seqHere;
    blockItems(block);
    blockWhere(block);
    blockGroupBy(block);
    blockHaving(block);
    blockOrderBy(block);
    blockLimit(block);
    return block.sql;
}

// SELECT, DISTINCT and the FROM clause, which the select list refers to: read first.
void Translator::blockFrom(SelectBlock &block, Scope *outer)
{
    block.selTok = &cur();
    expectW("SELECT");
    if (acceptW("DISTINCT") || acceptW("UNIQUE"))
        block.distinct = QStringLiteral("DISTINCT ");
    else
        acceptW("ALL");

    // The select list refers to the FROM clause, which comes later: skip ahead to parse FROM
    // first, then come back.
    block.listStart = index();
    skipSelectList();
    block.sc.parent = outer;
    if (acceptW("FROM")) {
        parseFromList(&block.sc, block.fromGroups, block.groupAliases);
    } else {
        // Errors inside the select list come first, as the server reports them.
        const int failAt = curPos();
        seek(block.listStart);
        Scope opaque;
        opaque.tables.push_back(ScopeTable{});
        do {
            if (atS("*")) {
                next();
                continue;
            }
            refuseCondition(parseExpr(&opaque), 923, QStringLiteral("FROM keyword not found where expected"));
            if (acceptW("AS") || (cur().kind == TokenKind::Identifier && !cur().reserved && !IsClauseWord(word()))
                || cur().kind == TokenKind::QuotedIdentifier)
                if (!atEnd() && !atW("FROM"))
                    next();
        } while (acceptS(","));
        fail(923, QStringLiteral("FROM keyword not found where expected"), failAt);
    }
    block.afterFrom = index();
}

// A bare * in the select list: every column of every table of the FROM clause.
void Translator::blockStar(SelectBlock &block)
{
    // A bare * is the whole select list (PL/SQL's cursors put a ROWID before it).
    if (atS(",", 1))
        fail(923, QStringLiteral("FROM keyword not found where expected"), tokens()[size_t(index() + 1)].pos);
    for (const ScopeTable &t : block.sc.tables)
        if (!t.dupCols.isEmpty())
            fail(918, QStringLiteral("column ambiguously defined"), cur().pos);
    next();
    if (m_hier) {
        // The walk's own columns stay hidden.
        const ScopeTable &t = block.sc.tables[0];
        if (t.cols.isEmpty())
            fail(3001, QStringLiteral("unimplemented feature"), tokens()[size_t(index() - 1)].pos);
        QStringList q;
        for (const QString &c : t.cols)
            q << QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c);
        block.items << q.join(QStringLiteral(", "));
    } else if (joinedStar(block.sc, block.lobTop, block.items, block.headings, block.types, block.itemNarrow,
                          block.itemPairs, block.itemSources)) {
        if (!block.starItem)
            block.starPos = tokens()[size_t(std::max(0, index() - 1))].pos;
        block.starItem = true;
        return;
    } else {
        QStringList parts;
        bool anyExpanded = false;
        int col = int(block.headings.size());
        for (const ScopeTable &t : block.sc.tables) {
            bool expanded = false;
            const QString x = starItems(block.lobTop, t, col, expanded);
            anyExpanded = anyExpanded || expanded;
            if (expanded) {
                parts << x;
            } else {
                QStringList q;
                for (const QString &c : t.cols)
                    q << QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c) + QStringLiteral(" AS ") + QuoteName(c);
                parts << q.join(QStringLiteral(", "));
            }
            col += int(t.cols.size());
        }
        block.items << (anyExpanded ? parts.join(QStringLiteral(", ")) : QStringLiteral("*"));
    }
    for (const ScopeTable &t : block.sc.tables) {
        block.headings << t.cols;
        block.types.insert(block.types.end(), t.types.begin(), t.types.end());
        const std::vector<bool> n = NarrowOf(t);
        block.itemNarrow.insert(block.itemNarrow.end(), n.begin(), n.end());
        starPairs(block, t);
    }
}

// alias.* or owner.table.* in the select list.
void Translator::blockTableStar(SelectBlock &block, bool ownerStar)
{
    const int namePos = cur().pos;
    QString owner;
    if (ownerStar) {
        owner = IdentifierValue(text(), cur());
        next();
        next();
    }
    const QString alias = IdentifierValue(text(), cur());
    next();
    next();
    next();
    const ScopeTable *t = findAlias(&block.sc, alias, false);
    if (!t || (ownerStar && !t->obj.owner.isEmpty() && t->obj.owner != owner))
        fail(904, QStringLiteral("\"") + (ownerStar ? owner + QStringLiteral("\".\"") : QString()) + alias
                      + QStringLiteral("\": invalid identifier"), namePos);
    if (!t->dupCols.isEmpty())
        fail(918, QStringLiteral("column ambiguously defined"), namePos);
    if (hierOf(t)) {
        if (t->cols.isEmpty())
            fail(3001, QStringLiteral("unimplemented feature"), tokens()[size_t(index() - 1)].pos);
        QStringList q;
        for (const QString &c : t->cols)
            q << QuoteName(t->alias) + QLatin1Char('.') + QuoteName(c);
        block.items << q.join(QStringLiteral(", "));
    } else {
        bool expanded = false;
        const QString x = starItems(block.lobTop, *t, int(block.headings.size()), expanded);
        block.items << (expanded ? x : QuoteName(alias) + QStringLiteral(".*"));
    }
    block.headings << t->cols;
    block.types.insert(block.types.end(), t->types.begin(), t->types.end());
    const std::vector<bool> n = NarrowOf(*t);
    block.itemNarrow.insert(block.itemNarrow.end(), n.begin(), n.end());
    starPairs(block, *t);
}

// The items and sources of a star, for a block that must number its rows before sorting them.
void Translator::starPairs(SelectBlock &block, const ScopeTable &t)
{
    if (!block.starItem)
        block.starPos = tokens()[size_t(std::max(0, index() - 1))].pos;
    block.starItem = true;
    if (t.cols.isEmpty())
        block.itemsOpaque = true;
    for (const QString &c : t.cols) {
        block.itemPairs.emplace_back(
            t.alias.isEmpty() ? QuoteName(c) : QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c), c);
        block.itemSources.emplace_back(&t, c);
    }
}

// The select list, after the FROM clause.
void Translator::blockItems(SelectBlock &block)
{
    do {
        if (atS("*")) {
            blockStar(block);
            continue;
        }
        const auto isName = [&](int k) {
            const TokenKind kind = tokens()[size_t(index() + k)].kind;
            return kind == TokenKind::Identifier || kind == TokenKind::QuotedIdentifier;
        };
        // owner.table.* names the table without an alias.
        const bool ownerStar = index() + 4 < int(tokens().size()) && isName(0) && atS(".", 1) && isName(2) && atS(".", 3)
            && atS("*", 4);
        if (ownerStar || ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) && atS(".", 1)
                          && atS("*", 2))) {
            blockTableStar(block, ownerStar);
            continue;
        }
        const int startPos = cur().pos;
        const int startIndex = index();
        if (atW("NOT"))
            fail(936, QStringLiteral("missing expression"));
        std::vector<BareColumn> bare;
        m_bareCols = &bare;
        m_blockScope = &block.sc;
        const int aggBefore = m_aggCalls;
        Ex e = parseExpr(&block.sc);
        refuseCondition(e, 923, QStringLiteral("FROM keyword not found where expected"));
        m_bareCols = nullptr;
        block.itemChecks.push_back(ItemCheck{e.sql, std::move(bare), m_aggCalls != aggBefore, startPos});
        block.anyAggregate = block.anyAggregate || e.aggregate;
        const int endPos = prevEnd();
        const int endIndex = index();
        QString heading;
        if (acceptW("AS")) {
            if (cur().kind == TokenKind::Identifier && cur().reserved) // AS DATE
                fail(923, QStringLiteral("FROM keyword not found where expected"), cur().pos);
            heading = ident();
        } else if ((cur().kind == TokenKind::Identifier && !cur().reserved && !IsClauseWord(word()))
                   || cur().kind == TokenKind::QuotedIdentifier) {
            heading = ident();
        } else if (e.isColumn) {
            heading = e.colName;
        } else {
            heading = headingText(startPos, endPos);
            if (block.topCore)
                T.unnamedColumns.push_back(int(block.headings.size()));
        }
        const QString itemSql = e.isColumn && !e.hasPlus ? lobAware(block.lobTop, e.table, e.colName, e.type,
                                                                    e.sql, int(block.headings.size()))
                                                         : e.sql;
        // Only an item that is the literal or the CAST as a whole.
        if (block.topCore && !e.decl.isEmpty() &&
            (endIndex - startIndex == 1 ||
             (atW("CAST", startIndex - index()) && matchingParen(startIndex + 1) == endIndex - 1))) {
            T.columnDecls.resize(size_t(block.headings.size()) + 1);
            T.columnDecls.back() = e.decl;
        }
        block.headings << heading;
        block.types.push_back(e.type);
        block.itemNarrow.resize(size_t(block.headings.size()) - 1, false);
        block.itemNarrow.push_back(e.narrow);
        if (block.topCore && e.wideInterval)
            T.wideIntervalColumns.push_back(int(block.types.size()) - 1);
        block.items << itemSql + QStringLiteral(" AS ") + QuoteName(heading);
        block.itemPairs.emplace_back(itemSql, heading);
        block.itemSources.emplace_back(plainColumn(e) ? e.table : nullptr, e.colName);
    } while (acceptS(","));
    m_seqOk = false;
    if (index() != block.afterFrom - 0 && !atW("FROM"))
        fail(923, QStringLiteral("FROM keyword not found where expected"), atEnd() ? text().size() : cur().pos);
    seek(block.afterFrom);
}

// WHERE, CONNECT BY, the (+) joins and the ROWNUM conditions.
void Translator::blockWhere(SelectBlock &block)
{
    // WHERE
    std::vector<Ex> conjuncts;
    if (acceptW("WHERE")) {
        m_inWhere = true;
        Ex w = parseCondition(&block.sc);
        m_inWhere = false;
        if (!w.conj.empty())
            conjuncts = std::move(w.conj);
        else
            conjuncts.push_back(std::move(w));
    }
    if (block.hier) {
        parseHierarchy(block.hier, &block.sc);
    } else if ((atW("CONNECT") && atW("BY", 1)) || (atW("START") && atW("WITH", 1))) {
        fail(933, QStringLiteral("SQL command not properly ended"));
    }
    QMap<QString, QStringList> outerOn;
    // ROWNUM counts rows before grouping: a LIMIT would count groups.
    block.grouped = block.anyAggregate || !block.distinct.isEmpty() || atW("GROUP");
    QStringList rownumLimits, rownumFilters;
    for (Ex &c : conjuncts) {
        if (c.isRownum) {
            rownumLimits << c.rownumLimit;
            rownumFilters << c.rownumFilter;
            continue;
        }
        if (c.hasPlus && !c.plusAlias.isEmpty()) {
            outerOn[c.plusAlias] << c.sql;
            continue;
        }
        block.where << c.sql;
    }
    // (+) joins become LEFT JOINs after the inner tables.
    QStringList inner, outerJoins;
    for (size_t g = 0; g < block.fromGroups.size(); ++g) {
        bool isOuter = false;
        for (const QString &a : block.groupAliases[g]) {
            if (outerOn.contains(a)) {
                if (block.groupAliases[g].size() != 1)
                    fail(1417, QStringLiteral("a table may be outer joined to at most one other table"));
                outerJoins << QStringLiteral(" LEFT JOIN ") + block.fromGroups[g] + QStringLiteral(" ON ") +
                                  outerOn[a].join(QStringLiteral(" AND "));
                outerOn.remove(a);
                isOuter = true;
            }
        }
        if (!isOuter)
            inner << block.fromGroups[g];
    }
    if (inner.isEmpty())
        fail(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
    block.from = inner.join(QStringLiteral(", ")) + outerJoins.join(QString());

    // ROWNUM numbers the rows that pass WHERE before they are grouped or sorted. Without
    // grouping or sorting it is the block's LIMIT; on one source the source is cut down
    // first; a join that is sorted is numbered in a sub-select and sorted outside it. The
    // sub-selects carry OFFSET 0, which keeps SQLite from merging them into the outer query
    // (and so from sorting before the limit).
    const bool sortedAhead = !block.compoundMember && orderByAhead();
    if (!rownumLimits.isEmpty()) {
        const QString k = combineLimits(rownumLimits);
        const bool oneSource = block.sc.tables.size() == 1 && block.fromGroups.size() == 1 &&
                               block.groupAliases[0].size() <= 1 && outerJoins.isEmpty();
        if (block.hier) {
            block.rownumFilter = rownumFilters.join(QStringLiteral(" AND "));
        } else if (!block.grouped && !sortedAhead) {
            block.limit = k;
            block.limited = true;
        } else if (oneSource) {
            const ScopeTable &st = block.sc.tables[0];
            const QString rid = st.base ? QuoteName(st.alias) + QStringLiteral(".rowid AS rowid, ") : QString();
            block.from = QStringLiteral("(SELECT ") + rid + QStringLiteral("* FROM ") + block.from +
                         (block.where.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + block.where.join(QStringLiteral(" AND "))) +
                         QStringLiteral(" LIMIT ") + k + QStringLiteral(" OFFSET 0)") +
                         (st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(st.alias));
            block.where.clear();
            if (st.base && !st.cols.isEmpty()) {
                // The carried rowid is no column of the table's: a star names the columns.
                QStringList cols;
                for (const QString &c : st.cols)
                    cols << QuoteName(st.alias) + QLatin1Char('.') + QuoteName(c) + QStringLiteral(" AS ") + QuoteName(c);
                for (QString &it : block.items)
                    if (it == QLatin1String("*") || it == QuoteName(st.alias) + QStringLiteral(".*"))
                        it = cols.join(QStringLiteral(", "));
            }
        } else if (!block.grouped && !block.itemsOpaque) {
            block.wrapColumns = true;
            block.limit = k;
        } else {
            block.rownumFilter = rownumFilters.join(QStringLiteral(" AND "));
        }
    }
    if (block.rc)
        recursiveMemberColumns(*block.rc, block.itemPairs, block.items, block.where);
}

// The block's SQL up to its grouping: GROUP BY with the checks of Oracle's grouping rules.
void Translator::blockGroupBy(SelectBlock &block)
{
    block.hierMark = QStringLiteral("\x01walk\x01");
    if (block.hier) {
        block.hierSource = block.from;
        block.from = block.hierMark;
    }

    block.sql = QStringLiteral("SELECT ") + block.distinct + block.items.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + block.from;
    if (!block.rownumFilter.isEmpty())
        block.where << block.rownumFilter; // last, so that it counts only rows that pass the rest
    if (!block.where.isEmpty())
        block.sql += QStringLiteral(" WHERE ") + block.where.join(QStringLiteral(" AND "));
    // Oracle's grouping rules: without GROUP BY an aggregate query reads no column outside
    // its aggregates (ORA-00937); with it, what the select list reads outside aggregates is
    // grouped by (ORA-00979). The check is lenient for expressions over grouped columns.
    for (const ItemCheck &c : block.itemChecks)
        block.anyAggregateItem = block.anyAggregateItem || c.aggregate;
    if (atW("GROUP")) {
        next();
        if (!acceptW("BY"))
            fail(924, QStringLiteral("missing BY keyword"), atEnd() ? text().size() : cur().pos);
        std::vector<BareColumn> groupCols;
        block.grouping = parseGroupBy(&block.sc, groupCols);
        for (const ScopeTable &t : block.sc.tables)
            block.grouping.aliases.insert(QuoteName(t.alias));
        const QStringList &g = block.grouping.exprs;
        if (block.grouping.extended()) {
            if (block.hier)
                fail(3001, QStringLiteral("unimplemented feature"));
            // Each grouping set is one copy of the rows, told apart by "__gs"; a key outside
            // a copy's set is NULL there.
            QStringList ids, keys, cols;
            for (size_t i = 0; i < block.grouping.sets.size(); ++i)
                ids << QStringLiteral("(%1)").arg(i);
            keys << QStringLiteral("\"__gs\".column1");
            for (int k = 0; k < g.size(); ++k)
                if (block.grouping.inSome(k))
                    keys << block.grouping.keyExpr(k) +
                                (block.grouping.zoned.contains(k) ? kZonedCollation : QString());
            for (const auto &[itemSql, heading] : block.itemPairs)
                cols << block.grouping.substitute(itemSql, *this) + QStringLiteral(" AS ") +
                            QuoteName(heading);
            block.sql = QStringLiteral("SELECT ") + block.distinct + cols.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + block.from + QStringLiteral(", (VALUES ") +
                        ids.join(QLatin1Char(',')) + QStringLiteral(") AS \"__gs\"");
            if (!block.where.isEmpty())
                block.sql += QStringLiteral(" WHERE ") + block.where.join(QStringLiteral(" AND "));
            block.sql += QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
        } else {
            block.sql = block.grouping.substitute(block.sql, *this);
            QStringList keys;
            for (int k = 0; k < g.size(); ++k)
                keys << g[k] + (block.grouping.zoned.contains(k) ? kZonedCollation : QString());
            if (!g.isEmpty())
                block.sql += QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
        }
        if (!block.hier) {
            QSet<QString> keys;
            for (const BareColumn &b : groupCols)
                keys.insert(b.key);
            block.groupKeys = keys;
            if (block.starItem)
                fail(979, QStringLiteral("not a GROUP BY expression"), block.starPos);
            for (const ItemCheck &c : block.itemChecks) {
                if (g.contains(c.sql))
                    continue;
                for (const BareColumn &b : c.bare)
                    if (!keys.contains(b.key))
                        fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
            }
        }
    } else if (!block.distinct.isEmpty() && !block.anyAggregateItem && !block.hier && !block.itemsOpaque &&
               block.itemPairs.size() == block.types.size() &&
               std::find(block.types.begin(), block.types.end(), OraType::TimestampTZ) != block.types.end()) {
        // DISTINCT over zoned timestamps: grouped by every item, the zoned ones by their
        // instant (a collation on the items themselves would lose their column's type).
        QStringList keys;
        for (size_t i = 0; i < block.itemPairs.size(); ++i)
            keys << block.itemPairs[i].first +
                        (block.types[i] == OraType::TimestampTZ ? kZonedCollation : QString());
        block.sql = QStringLiteral("SELECT ") +
                    block.sql.mid(int(QStringLiteral("SELECT ").size() + block.distinct.size())) +
                    QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
    } else if (block.anyAggregateItem && !block.hier) {
        if (block.starItem)
            fail(937, QStringLiteral("not a single-group group function"), block.starPos);
        for (const ItemCheck &c : block.itemChecks)
            if (!c.bare.empty())
                fail(937, QStringLiteral("not a single-group group function"), c.bare.front().pos);
    }
}

// HAVING, and nested aggregates.
void Translator::blockHaving(SelectBlock &block)
{
    if (!block.grouping.grouped && block.sql.contains(QLatin1String(kGroupingMark)))
        fail(979, QStringLiteral("not a GROUP BY expression"));
    if (acceptW("HAVING")) {
        // HAVING reads, outside aggregates, only what is grouped by (ORA-00979).
        std::vector<BareColumn> bare;
        m_bareCols = &bare;
        m_blockScope = &block.sc;
        const Ex h = parseCondition(&block.sc);
        m_bareCols = nullptr;
        if (block.grouping.grouped && !block.hier && !block.groupKeys.empty() &&
            !block.grouping.exprs.contains(h.sql))
            for (const BareColumn &b : bare)
                if (!block.groupKeys.contains(b.key))
                    fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
        // Without GROUP BY the rows are one group: neither the select list nor HAVING may
        // read a column outside an aggregate.
        if (!block.grouping.grouped && !block.hier) {
            if (block.starItem)
                fail(979, QStringLiteral("not a GROUP BY expression"), block.starPos);
            for (const ItemCheck &c : block.itemChecks)
                if (!c.bare.empty())
                    fail(979, QStringLiteral("not a GROUP BY expression"), c.bare.front().pos);
            if (!bare.empty())
                fail(979, QStringLiteral("not a GROUP BY expression"), bare.front().pos);
            // SQLite takes HAVING only in an aggregate query: an item that reads the count
            // makes it one, with the same value, also over no rows.
            const QString head =
                QStringLiteral("SELECT ") + block.distinct + block.items.join(QStringLiteral(", "));
            if (!block.anyAggregateItem && !block.items.isEmpty() &&
                block.items.size() == qsizetype(block.itemPairs.size()) && block.sql.startsWith(head)) {
                QStringList wrapped = block.items;
                wrapped[0] = QStringLiteral("(CASE WHEN count(*) >= 0 THEN ") + block.itemPairs[0].first +
                             QStringLiteral(" END) AS ") + QuoteName(block.itemPairs[0].second);
                block.sql = QStringLiteral("SELECT ") + block.distinct + wrapped.join(QStringLiteral(", ")) +
                            block.sql.mid(head.size());
            }
        }
        block.sql += QStringLiteral(" HAVING ") + block.grouping.substitute(h.sql, *this);
    }
    if (!m_nestedAggs.isEmpty()) {
        // Nested aggregates: the inner ones per group in a sub-select, the outer ones over
        // its rows. The select list reads nothing else of the groups.
        if (!block.grouping.grouped)
            fail(978, QStringLiteral("nested group function without GROUP BY"), block.selTok->pos);
        for (const ItemCheck &c : block.itemChecks)
            if (!c.bare.empty())
                fail(937, QStringLiteral("not a single-group group function"), c.bare.front().pos);
        const QString head =
            QStringLiteral("SELECT ") + block.distinct + block.items.join(QStringLiteral(", "));
        if (block.starItem || block.grouping.extended() || block.hier || !block.sql.startsWith(head))
            fail(3001, QStringLiteral("unimplemented feature"), block.selTok->pos);
        block.sql = head + QStringLiteral(" FROM (SELECT ") +
                    block.grouping.substitute(m_nestedAggs.join(QStringLiteral(", ")), *this) +
                    block.sql.mid(head.size()) + QLatin1Char(')');
        m_nestedAggs.clear();
    }
}

// ORDER BY (SIBLINGS) of the block.
void Translator::blockOrderBy(SelectBlock &block)
{
    block.orderedBlock = atW("ORDER");
    if (m_seqAt >= 0 && (!block.distinct.isEmpty() || block.grouping.grouped || block.orderedBlock))
        fail(2287, QStringLiteral("sequence number not allowed here"), m_seqAt);
    if (block.hier && atW("ORDER") && atW("SIBLINGS", 1)) {
        // The walk ranks siblings by these keys; its rows come out in walk order.
        block.siblings = parseOrderBy(&block.sc, block.headings).mid(10); // without " ORDER BY "
    } else if (atW("ORDER") && block.wrapColumns) {
        // Numbered inside, sorted outside: the sort keys travel as extra columns.
        QStringList inner, outerCols, order;
        for (size_t i = 0; i < block.itemPairs.size(); ++i) {
            inner << block.itemPairs[i].first + QStringLiteral(" AS ") +
                         QuoteName(QStringLiteral("__c") + QString::number(i + 1));
            outerCols << QuoteName(QStringLiteral("__c") + QString::number(i + 1)) + QStringLiteral(" AS ") +
                             QuoteName(block.itemPairs[i].second);
        }
        m_numKeys = true;
        for (const OrderItem &o : parseOrderItems(&block.sc, block.headings)) {
            QString key;
            bool isInt = false;
            const int pos = o.e.sql.toInt(&isInt);
            int item = -1;
            if (isInt && pos >= 1 && size_t(pos) <= block.itemPairs.size())
                item = pos - 1;
            else if (o.e.isColumn && !o.e.table && block.headings.contains(o.e.colName))
                item = int(block.headings.indexOf(o.e.colName));
            if (item >= 0) {
                key = QuoteName(QStringLiteral("__c") + QString::number(item + 1));
                if (longNumberItem(block.types, block.itemNarrow, item))
                    key = QStringLiteral("ora_numkey(") + key + QLatin1Char(')');
                else if (size_t(item) < block.types.size() &&
                         block.types[size_t(item)] == OraType::TimestampTZ)
                    key = QStringLiteral("ora_tz_instant(") + key + QLatin1Char(')');
                else if (S.caseInsensitiveSort() && size_t(item) < block.types.size() &&
                         isText(block.types[size_t(item)]))
                    key += QStringLiteral(" COLLATE ora_ci");
            } else {
                key = QuoteName(QStringLiteral("__o") + QString::number(order.size() + 1));
                inner << o.e.sql + QStringLiteral(" AS ") + key;
                if (S.caseInsensitiveSort() && isText(o.e.type))
                    key += QStringLiteral(" COLLATE ora_ci");
            }
            order << key + o.suffix;
        }
        block.sql =
            QStringLiteral("SELECT ") + outerCols.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM (SELECT ") + inner.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            block.from +
            (block.where.isEmpty() ? QString()
                                   : QStringLiteral(" WHERE ") + block.where.join(QStringLiteral(" AND "))) +
            QStringLiteral(" LIMIT ") + block.limit + QStringLiteral(" OFFSET 0) ORDER BY ") +
            order.join(QStringLiteral(", "));
        block.limit.clear();
        for (size_t i = block.lobFirst; i < m_lobItems.size(); ++i)
            m_lobItems[i].usable = false;
    } else if (atW("ORDER") && !block.compoundMember) {
        m_numKeys = true; // taken by parseOrderItems at once, with the select list's kinds
        m_keyTypes = &block.types;
        m_keyNarrow = &block.itemNarrow;
        m_keyItems = &block.itemPairs;
        m_keySources = &block.itemSources;
        // Grouping may rewrite the keys' text; leave such blocks to the general key.
        m_keyPlain = !block.grouped && !block.grouping.grouped && !block.hier &&
                     !block.sql.contains(QLatin1String(" GROUP BY "));
        const std::vector<OrderItem> order = parseOrderItems(&block.sc, block.headings, true);
        // The sort keys follow the select list's rules: in a grouped block they read only
        // what is grouped by (ORA-00979), in an aggregate block without GROUP BY no column
        // outside aggregates (ORA-00937), and after DISTINCT only selected columns (ORA-01791).
        if (!block.hier) {
            const bool aggregateOnly = !block.grouping.grouped && block.anyAggregateItem;
            const bool isDistinct = !block.distinct.isEmpty() && !block.starItem;
            QSet<QString> selected;
            QSet<QString> selectedSql;
            for (const ItemCheck &c : block.itemChecks) {
                selectedSql.insert(c.sql);
                for (const BareColumn &b : c.bare)
                    selected.insert(b.key);
            }
            for (const OrderItem &o : order) {
                if (o.named || o.bare.empty())
                    continue;
                if (block.grouping.grouped && !block.groupKeys.empty()) {
                    if (block.grouping.exprs.contains(o.plainSql) || selectedSql.contains(o.plainSql))
                        continue;
                    for (const BareColumn &b : o.bare)
                        if (!block.groupKeys.contains(b.key))
                            fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
                } else if (aggregateOnly) {
                    fail(937, QStringLiteral("not a single-group group function"), o.bare.front().pos);
                } else if (isDistinct && !selectedSql.contains(o.plainSql)) {
                    for (const BareColumn &b : o.bare)
                        if (!selected.contains(b.key))
                            fail(1791, QStringLiteral("not a SELECTed expression"), b.pos);
                }
            }
        }
        block.sql += block.grouping.substitute(orderByText(order), *this);
        // The same keys for a window: a position or a heading stands for its item.
        QStringList keys;
        for (const OrderItem &o : order) {
            QString k = o.e.sql;
            if (o.item >= 0 && k == o.plainSql && size_t(o.item) < block.itemPairs.size())
                k = block.itemPairs[size_t(o.item)].first;
            keys << k + o.suffix;
        }
        block.rankKeys = block.grouping.substitute(keys.join(QStringLiteral(", ")), *this);
        if (!block.distinct.isEmpty()) {
            // After DISTINCT the keys are selected items (ORA-01791): ranked over the result.
            keys.clear();
            for (const OrderItem &o : order) {
                if (o.item < 0 || block.headings.count(block.headings[o.item]) != 1 ||
                    size_t(o.item) >= block.types.size()) {
                    keys.clear();
                    break;
                }
                if (o.suffix.isEmpty()) { // its direction went into an index-order key
                    keys.clear();
                    break;
                }
                keys << resultColumnKey(block.headings[o.item], block.types[size_t(o.item)]) + o.suffix;
            }
            block.rankKeys = keys.join(QStringLiteral(", "));
        }
    }
}

// The walk of a hierarchical block, and the row limit: ROWNUM or FETCH FIRST.
void Translator::blockLimit(SelectBlock &block)
{
    if (block.hier)
        block.sql.replace(block.hierMark,
                          walkSql(*block.hier, block.sc.tables[0], block.hierSource, block.siblings));
    if (block.grouped || block.sql.contains(QLatin1String(" GROUP BY ")))
        for (size_t i = block.lobFirst; i < m_lobItems.size(); ++i)
            m_lobItems[i].usable = false;
    const int fetchPos = cur().pos;
    // After the last member of a compound query the row limiting clause is the compound's.
    const FetchFirst fetch = block.compoundMember ? FetchFirst{} : parseFetchFirst();
    if (!block.limit.isEmpty())
        block.sql += QStringLiteral(" LIMIT ") + block.limit;
    else if (!fetch.empty()) {
        // The rank rides along as the first item of the same block; without DISTINCT it
        // ranks the rows the block returns.
        // After DISTINCT the rank is taken over the block's result.
        const QString head = QStringLiteral("SELECT ") + block.distinct;
        FetchFirst f = fetch;
        f.ties = f.ties && block.orderedBlock; // without ORDER BY no row ties with another
        if (f.ties && (block.rankKeys.isEmpty() || !block.sql.startsWith(head)))
            fail(3001, QStringLiteral("unimplemented feature"), fetchPos);
        QString rankQuery;
        if (f.ties)
            rankQuery = block.distinct.isEmpty()
                            ? QStringLiteral("SELECT rank() OVER (ORDER BY ") + block.rankKeys +
                                  QStringLiteral(") AS \"__rk\", ") + block.sql.mid(head.size())
                            : QStringLiteral("SELECT rank() OVER (ORDER BY ") + block.rankKeys +
                                  QStringLiteral(") AS \"__rk\" FROM (") + block.sql + QLatin1Char(')');
        block.sql += fetchClause(f, block.sql, rankQuery);
        block.limited = true;
    }
}

// Oracle's heading for an expression: its text upper-cased without blanks (quoted parts kept).
QString Translator::headingText(int start, int end)
{
    QString out;
    const QString s = text().mid(start, end - start);
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        if (c.isSpace())
            continue;
        out += c.toUpper();
    }
    return out;
}

void Translator::skipSelectList()
{
    int depth = 0;
    while (!atEnd()) {
        if (atS("("))
            ++depth;
        else if (atS(")")) {
            if (depth == 0)
                return;
            --depth;
        } else if (depth == 0 && atW("FROM") && !(atS(")", -1) && (atW("FIRST", 1) || atW("LAST", 1)))) // NTH_VALUE(x, n) FROM LAST
            return;
        else if (depth == 0 && (atW("UNION") || atW("MINUS") || atW("INTERSECT") || atS(";") || atW("WHERE")
                                || (atW("GROUP") && !atW("WITHIN", -1)) || atW("HAVING") || atW("INTO")))
            return;
        next();
    }
}

} // namespace oda::embedded::translator
