// The FROM clause: table references, subqueries, joins (ANSI and (+)), TABLE() collections, and
// the resolution of a column, ROWID or ORA_ROWSCN reference to the table that holds it.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// Each comma-separated item, together with the ANSI joins chained to it, becomes one entry in
// groups and one in aliases, so the two lists stay parallel. FROM a JOIN b ON ..., c gives two
// groups with the aliases {A, B} and {C}. The tables themselves go into sc->tables as one flat
// list across all groups.
void Translator::parseFromList(Scope *sc, std::vector<QString> &groups, std::vector<QStringList> &aliases)
{
    do {
        QStringList a;
        // Merged columns are looked up from this index on, so a USING or NATURAL join never marks
        // a table of an earlier comma-separated group.
        const size_t groupStart = sc->tables.size();
        QString g = parseFromItem(sc, a);
        // The tables of this join group that have column c.
        const auto joined = [&](const QString &c, QSet<QPair<QString, QString>> &into) {
            for (size_t k = groupStart; k < sc->tables.size(); ++k)
                if (sc->tables[k].cols.contains(c))
                    into.insert({sc->tables[k].alias, c});
        };
        // ANSI joins
        for (;;) {
            QString kind;
            if (atW("JOIN") || (atW("INNER") && atW("JOIN", 1))) {
                // Does nothing for a bare JOIN. The JOIN word itself is left for the expectW
                // below, which serves every branch.
                acceptW("INNER");
                kind = QStringLiteral(" JOIN ");
            } else if ((atW("LEFT") || atW("RIGHT") || atW("FULL"))) {
                kind = QLatin1Char(' ') + word() + QStringLiteral(" JOIN ");
                next();
                acceptW("OUTER");
            } else if (atW("CROSS")) {
                next();
                kind = QStringLiteral(" CROSS JOIN ");
            } else if (atW("NATURAL")) {
                next();
                kind = QStringLiteral(" NATURAL ");
                if (atW("LEFT") || atW("RIGHT") || atW("FULL") || atW("INNER")) {
                    kind += word() + QLatin1Char(' ');
                    next();
                    acceptW("OUTER");
                }
                kind += QStringLiteral("JOIN ");
            } else {
                break;
            }
            expectW("JOIN");
            // Taken before the right side is parsed, so it is both the count of tables on the left
            // and the index the right table is about to get.
            const size_t leftTables = sc->tables.size();
            QString right = parseFromItem(sc, a);
            g += kind + right;
            Scope::JoinStep step;
            step.right = leftTables;
            // In a RIGHT or FULL join the left row may be null-filled, so a merged column may have
            // its value on the right side only.
            step.coalesce = kind.contains(QLatin1String("RIGHT")) || kind.contains(QLatin1String("FULL"));
            // A step refers to its right side by a single index. Once an item adds any other
            // number of tables the recorded steps no longer describe the joins, and the flag stays
            // off for the whole scope.
            if (sc->tables.size() != leftTables + 1)
                sc->joinStepsKnown = false;
            // Only these joins need ON or USING; CROSS and NATURAL take neither.
            const bool plain = !kind.contains(QLatin1String("CROSS")) && !kind.contains(QLatin1String("NATURAL"));
            if (kind.contains(QLatin1String("NATURAL")) && leftTables < sc->tables.size()) {
                // With A(ID, X) NATURAL JOIN B(ID, Y), the shared ID puts (A, ID) and (B, ID) into
                // naturalCols, since the right table is already in sc->tables when joined() scans
                // the group. step.cols then gets ID once, even if several left tables have it.
                for (const QString &c : sc->tables.back().cols)
                    for (size_t k = groupStart; k < leftTables; ++k)
                        if (sc->tables[k].cols.contains(c))
                            joined(c, sc->naturalCols);
                // the common columns in the order of the left side
                for (size_t k = groupStart; k < leftTables; ++k)
                    for (const QString &c : sc->tables[k].cols)
                        if (sc->tables.back().cols.contains(c) && !step.cols.contains(c))
                            step.cols << c;
            }
            if (plain && acceptW("ON")) {
                // The condition is parsed after the right table was registered, so it can name
                // columns of both sides.
                g += QStringLiteral(" ON ") + parseCondition(sc).sql;
            } else if (plain && acceptW("USING")) {
                expectS("(");
                QStringList cols;
                do {
                    const QString c = ident();
                    // Marks the column in every table of the group that has it, the new right one
                    // included; columnRef later refuses a qualifier on any of these pairs.
                    joined(c, sc->usingCols);
                    cols << QuoteName(c);
                    step.cols << c;
                } while (acceptS(","));
                expectS(")");
                g += QStringLiteral(" USING (") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
            } else if (plain) {
                // A plain join without ON or USING ends here; at the end of the text there is no
                // current token, so the error points just past the last character.
                fail(905, QStringLiteral("missing keyword"), atEnd() ? text().size() : cur().pos);
            }
            sc->joinSteps.push_back(step);
        }
        groups.push_back(g);
        aliases.push_back(a);
    } while (acceptS(","));
}

// [owner.]name of a table or view; a database link (@name) is refused.
void Translator::objectName(QString &owner, QString &name)
{
    // Whether the first identifier is the owner shows only when a dot follows. Without one, owner
    // keeps the value the caller passed in, so it must come in empty.
    name = ident();
    if (acceptS(".")) {
        owner = name;
        name = ident();
    }
    if (atS("@"))
        fail(2019, QStringLiteral("connection description for remote database not found"), cur().pos);
}

// Parses one table, subquery or TABLE() item, registers it in sc->tables and returns its SQL. An
// item followed by a pivot goes to pivotItem instead, with its ScopeTable not yet registered here.
QString Translator::parseFromItem(Scope *sc, QStringList &aliases)
{
    if (atS("(")) {
        next();
        // After the opening parenthesis only a query is accepted, possibly in further parentheses;
        // a parenthesised table name or join ends in ORA-00903.
        if (atW("SELECT") || atW("WITH") || atS("(")) {
            QStringList h;
            std::vector<OraType> ty;
            // The subquery gets the parent scope, not sc, so it can refer to enclosing queries but
            // not to its neighbours in this FROM list.
            const QString q = parseQuery(sc->parent, &h, &ty, false);
            expectS(")");
            if (atPivot())
                return pivotItem(sc, QLatin1Char('(') + q + QLatin1Char(')'), ScopeTable{QString(), {}, false, h, ty, {}, {}}, aliases);
            QString alias;
            // An alias is optional, so a word that may start the next clause must not be taken for
            // one. A quoted identifier cannot be a keyword and is always accepted.
            if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
                || cur().kind == TokenKind::QuotedIdentifier)
                alias = ident();
            ScopeTable st;
            st.alias = alias;
            st.cols = h;
            st.types = ty;
            // Headings A, B, A put A into dupCols, because at i = 2 indexOf gives 0. The duplicate
            // is no error by itself; columnRef raises ORA-00918 only when the column is
            // referenced.
            for (int i = 0; i < h.size(); ++i)
                if (h.indexOf(h[i]) != i)
                    st.dupCols.insert(h[i]);
            if (atPivot())
                return pivotItem(sc, QLatin1Char('(') + q + QLatin1Char(')') + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(alias)),
                                 st, aliases);
            // Registered even without an alias, so its columns can still be found unqualified;
            // only a real alias goes into aliases.
            sc->tables.push_back(st);
            if (!alias.isEmpty())
                aliases << alias;
            return QLatin1Char('(') + q + QLatin1Char(')') + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(alias));
        }
        fail(903, QStringLiteral("invalid table name"));
    }
    // Without the parenthesis, TABLE is left to the ordinary name checks below.
    if (atW("TABLE") && atS("(", 1))
        return tableCollection(sc, aliases);
    const Token &nameTok = cur();
    if (atEnd() || (nameTok.kind != TokenKind::Identifier && nameTok.kind != TokenKind::QuotedIdentifier)
        || (nameTok.kind == TokenKind::Identifier && nameTok.reserved))
        fail(903, QStringLiteral("invalid table name"), atEnd() ? text().size() : nameTok.pos);
    QString owner, name;
    objectName(owner, name);
    QString alias;
    // A pivot clause directly after the name must not be swallowed as the table's alias.
    if (((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
         || cur().kind == TokenKind::QuotedIdentifier)
        && !atPivot())
        alias = ident();
    ScopeTable st;
    // The owner is not part of the default alias: HR.EMP without an alias is known as EMP.
    st.alias = alias.isEmpty() ? name : alias;
    QString physical;
    // An unqualified name finds a WITH query before any table of that name; with an owner the
    // lookup goes straight to the catalog.
    if (owner.isEmpty() && m_ctes.contains(name)) {
        physical = m_ctePhysical.value(name, QuoteName(name));
        // Inside its own recursive definition only the column names are given, so findColumn
        // reports their types as Unknown. When neither this nor a stored shape applies, cols stays
        // empty, which columnRef reads as "columns not known" and does not reject names for.
        if (m_recActive && m_recActive->name == name) {
            st.cols = m_recActive->cols;
            m_recAlias = st.alias;
        } else if (const auto it = m_cteShapes.constFind(name); it != m_cteShapes.constEnd()) {
            st.cols = it->cols;
            st.types = it->types;
            st.dupCols = it->dupCols;
        }
    } else {
        if (!S.resolve(owner, name, st.obj))
            fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
        // A sequence resolves like other objects but has no rows to select from, hence its own
        // error.
        if (st.obj.type == QLatin1String("SEQUENCE"))
            fail(2201, QStringLiteral("sequence not allowed here"), nameTok.pos);
        // Another privilege on it makes it known, not readable (resolving it may have seen the grant).
        if ((st.obj.type == QLatin1String("TABLE") || st.obj.type == QLatin1String("VIEW"))
            && !st.obj.readable && !S.canAccess(st.obj.owner, st.obj.name, QStringLiteral("SELECT")))
            fail(1031, QStringLiteral("insufficient privileges"), nameTok.pos);
        physical = st.obj.physical;
        // Only a real table counts as having rows of its own; rowSource and the ROWID and
        // ORA_ROWSCN references depend on this flag, which views and dictionary objects leave off.
        st.base = st.obj.type == QLatin1String("TABLE");
        if (st.obj.type == QLatin1String("DICT")) {
            std::vector<QString> ty;
            st.cols = S.dictColumns(st.obj.name, &ty);
            for (const QString &t : ty) {
                st.types.push_back(TypeFromName(t));
                st.narrow.push_back(true); // the dictionary's numbers are counts and ids
            }
        } else {
            for (const ColumnInfo &c : S.columns(st.obj.owner, st.obj.name)) {
                // Oracle gives such names to hidden system-generated columns. The skip comes
                // before all three appends because cols, types and narrow are read by the same
                // index.
                if (c.name.startsWith(QLatin1String("SYS_NC")))
                    continue;
                st.cols << c.name;
                st.types.push_back(TypeFromName(c.dataType));
                st.narrow.push_back(NarrowNumber(c));
            }
        }
    }
    if (atPivot())
        return pivotItem(sc, physical + QStringLiteral(" AS ") + QuoteName(st.alias), st, aliases);
    sc->tables.push_back(st);
    aliases << st.alias;
    // The alias is written even when the user gave none, because the physical name may differ from
    // the one that qualified column references use.
    return physical + QStringLiteral(" AS ") + QuoteName(st.alias);
}

// TABLE(collection): its elements as rows of one column, COLUMN_VALUE. The collection is a
// constructor of the built-in lists (SYS.ODCINUMBERLIST(1, 2), SYS.ODCIVARCHAR2LIST,
// SYS.ODCIDATELIST) or a bind that PL/SQL fills with a collection's elements as a JSON array
// of texts, its element kind in the bind's name (PLSQL_K + N, T or D).
QString Translator::tableCollection(Scope *sc, QStringList &aliases)
{
    next();
    expectS("(");
    // Remembered so that an unsupported collection is reported at its start, not at the token
    // where parsing stopped.
    const int pos = curPos();
    QString rows;
    OraType type = OraType::Unknown;
    if (cur().kind == TokenKind::Bind) {
        const QString name = IdentifierValue(text(), cur()).toUpper();
        const QString bind = bindRef(cur());
        next();
        // The prefix is seven characters long, so index 7 is the kind letter: PLSQL_KN1 gives N, a
        // number list. Any other bind name is treated as T.
        const QChar kind = name.startsWith(QLatin1String("PLSQL_K")) && name.size() > 7 ? name[7] : QLatin1Char('T');
        QString value = QStringLiteral("\"__e\".value");
        if (kind == QLatin1Char('N')) {
            type = OraType::Number;
            // The array holds texts, so numbers need converting. Dates stay as the text they are
            // and only the column's type says Date.
            value = QStringLiteral("ora_to_number(") + value + QLatin1Char(')');
        } else if (kind == QLatin1Char('D')) {
            type = OraType::Date;
        } else {
            type = OraType::Varchar2;
        }
        // json_each yields one row per array element, so an empty array gives no rows.
        rows = QStringLiteral("SELECT %1 AS \"COLUMN_VALUE\" FROM json_each(%2) AS \"__e\"").arg(value, bind);
    } else {
        QString n = ident();
        // The SYS owner is optional; ODCINUMBERLIST(1, 2) is accepted as well.
        if (n == QLatin1String("SYS") && acceptS("."))
            n = ident();
        static const QHash<QString, OraType> lists = {{QStringLiteral("ODCINUMBERLIST"), OraType::Number},
                                                      {QStringLiteral("ODCIVARCHAR2LIST"), OraType::Varchar2},
                                                      {QStringLiteral("ODCIDATELIST"), OraType::Date}};
        if (!lists.contains(n) || !atS("("))
            fail(3001, QStringLiteral("unimplemented feature"), pos);
        type = lists.value(n);
        next();
        QStringList values;
        if (!atS(")")) {
            do {
                // Parsed in sc itself, so an element may refer to tables already listed earlier in
                // this FROM clause.
                Ex v = parseExpr(sc);
                // Elements are brought to the list's type one by one, and only where they differ.
                // In a text list just dates are converted; numbers pass unchanged.
                if (type == OraType::Number && v.type != OraType::Number)
                    v.sql = QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
                else if (type == OraType::Date && !IsDateType(v.type))
                    v.sql = QStringLiteral("ora_to_date(") + v.sql + QLatin1Char(')');
                else if (type == OraType::Varchar2 && IsDateType(v.type))
                    v.sql = QStringLiteral("ora_to_char(") + v.sql + QLatin1Char(')');
                // Each element becomes a SELECT of its own, so a list of 1 and 2 turns into two
                // one-row queries joined by UNION ALL, which keeps duplicates.
                values << QStringLiteral("SELECT ") + v.sql + QStringLiteral(" AS \"COLUMN_VALUE\"");
            } while (acceptS(","));
        }
        expectS(")");
        // In the order written; an empty list has no rows.
        rows = values.isEmpty() ? QStringLiteral("SELECT NULL AS \"COLUMN_VALUE\" WHERE 0") : values.join(QStringLiteral(" UNION ALL "));
    }
    expectS(")");
    ScopeTable st;
    if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved) || cur().kind == TokenKind::QuotedIdentifier)
        st.alias = ident();
    st.cols << QStringLiteral("COLUMN_VALUE");
    st.types.push_back(type);
    st.narrow.push_back(false);
    sc->tables.push_back(st);
    if (!st.alias.isEmpty())
        aliases << st.alias;
    return QLatin1Char('(') + rows + QLatin1Char(')') + (st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(st.alias));
}

// Searches from the inside out, so an inner alias hides the same alias further out; with outerToo
// false only sc itself is searched. The result points into the scope's own list, so use it before
// more tables are added there.
const ScopeTable *Translator::findAlias(Scope *sc, const QString &alias, bool outerToo)
{
    for (Scope *s = sc; s; s = outerToo ? s->parent : nullptr) {
        for (const ScopeTable &t : s->tables)
            if (t.alias.compare(alias, Qt::CaseInsensitive) == 0)
                return &t;
        if (!outerToo)
            break;
    }
    return nullptr;
}

// The first match wins, innermost scope first and then in FROM order. type is written only on a
// match, and is Unknown when the table has fewer types than columns, as with a recursive WITH
// query.
const ScopeTable *Translator::findColumn(Scope *sc, const QString &col, OraType &type)
{
    for (Scope *s = sc; s; s = s->parent) {
        for (const ScopeTable &t : s->tables) {
            const int i = t.cols.indexOf(col);
            if (i >= 0) {
                type = size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown;
                return &t;
            }
        }
    }
    return nullptr;
}

// Resolves the name to a table, then builds the SQL for it, which may be rewritten for a
// hierarchical query or for a cursor's outer reference. The order matters: the early returns for
// order headings and outer references skip the steps after them, including the (+) check.
Ex Translator::columnRef(Scope *sc, const QString &qualifier, const QString &col, int pos)
{
    Ex e;
    e.isColumn = true;
    e.colName = col;
    const ScopeTable *t = nullptr;
    if (!qualifier.isEmpty()) {
        // The scope is kept along with the table, because the sets of merged columns belong to the
        // scope that did the join.
        const Scope *in = nullptr;
        for (Scope *s = sc; s && !t; s = s->parent)
            for (const ScopeTable &x : s->tables)
                if (x.alias == qualifier) {
                    t = &x;
                    in = s;
                    break;
                }
        if (!t)
            fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(qualifier, col), pos);
        // A column a join made one belongs to no table of it.
        if (in->usingCols.contains({t->alias, col}))
            fail(25154, QStringLiteral("column part of USING clause cannot have qualifier"), pos);
        if (in->naturalCols.contains({t->alias, col}))
            fail(25155, QStringLiteral("column used in NATURAL join cannot have qualifier"), pos);
        const int i = t->cols.indexOf(col);
        // An empty column list means the shape is not known, so the name is passed through instead
        // of being refused.
        if (i < 0 && !t->cols.isEmpty())
            fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(qualifier, col), pos);
        if (t->dupCols.contains(col))
            fail(918, QStringLiteral("column ambiguously defined"), pos);
        if (i >= 0 && size_t(i) < t->types.size())
            e.type = t->types[size_t(i)];
        e.narrow = i >= 0 && size_t(i) < t->narrow.size() && t->narrow[size_t(i)];
        e.sql = m_bareColumns ? QuoteName(col) : QuoteName(qualifier) + QLatin1Char('.') + QuoteName(col);
        // For a table of a hierarchical query, Hier supplies the expression and replaces the plain
        // alias.column form.
        if (const Hier *h = hierOf(t))
            e.sql = h->ref(col, h->prior);
    } else {
        t = findColumn(sc, col, e.type);
        if (t && t->dupCols.contains(col))
            fail(918, QStringLiteral("column ambiguously defined"), pos);
        // A heading is tried only after every table in scope, so a real column of the same name
        // wins. The result has no table and no type.
        if (!t && m_orderHeadings.contains(col)) {
            e.sql = QuoteName(col);
            return e;
        }
        if (!t) {
            // One table of unknown shape in any enclosing scope is enough to let the name through,
            // since the column could be in it.
            bool opaque = false; // a scope whose columns we do not know
            for (Scope *s = sc; s; s = s->parent)
                for (const ScopeTable &x : s->tables)
                    if (x.cols.isEmpty())
                        opaque = true;
            if (!opaque)
                fail(904, QStringLiteral("\"%1\": invalid identifier").arg(col), pos);
        }
        e.sql = QuoteName(col);
        if (const Hier *h = hierOf(t))
            e.sql = h->ref(col, h->prior);
        const int i = t ? t->cols.indexOf(col) : -1;
        e.narrow = i >= 0 && size_t(i) < t->narrow.size() && t->narrow[size_t(i)];
    }
    e.table = t;
    // A column of a query outside the cursor is replaced by a numbered parameter, and its SQL is
    // kept in m_cursorRefs. The number is the list size after the append, so the first is @o1; the
    // same column used twice takes two numbers. Tables are compared by address, so an inner table
    // with the same alias is not mistaken for the outer one.
    if (m_cursorOuter && t)
        for (Scope *s = m_cursorOuter; s; s = s->parent)
            for (const ScopeTable &x : s->tables)
                if (&x == t) {
                    m_cursorRefs << e.sql;
                    e.sql = QStringLiteral("@o") + QString::number(m_cursorRefs.size());
                    return e;
                }
    // Notes columns used outside an aggregate, but only those of the block's own tables;
    // references to an enclosing query are not recorded.
    if (m_bareCols && m_aggDepth == 0 && t && m_blockScope) {
        for (const ScopeTable &x : m_blockScope->tables)
            if (&x == t) {
                m_bareCols->push_back(BareColumn{t->alias + QLatin1Char('.') + col, pos});
                break;
            }
    }
    // All three tokens are checked before any is consumed, so an ordinary plus after a column is
    // left to the expression parser. For d.id(+) the result has plusAlias D.
    if (atS("(") && atS("+", 1) && atS(")", 2)) {
        next();
        next();
        next();
        e.hasPlus = true;
        e.plusAlias = t ? t->alias : qualifier;
    }
    return e;
}

// The table of a ROWID or ORA_ROWSCN reference: the one its qualifier names, else the one table
// in scope with rows of its own (ORA-00918 for more than one).
const ScopeTable *Translator::rowSource(Scope *sc, const QString &qualifier, int pos)
{
    const ScopeTable *t = nullptr;
    if (!qualifier.isEmpty()) {
        // A qualifier may name a table of an enclosing query, while an unqualified reference
        // considers only the tables of sc. Null is returned when nothing fits, and each caller
        // raises its own error.
        t = findAlias(sc, qualifier, true);
    } else {
        for (const ScopeTable &x : sc->tables)
            if (x.base) {
                if (t)
                    fail(918, QStringLiteral("column ambiguously defined"), pos);
                t = &x;
            }
    }
    return t;
}

Ex Translator::rowidRef(Scope *sc, const QString &qualifier, int pos)
{
    const ScopeTable *t = rowSource(sc, qualifier, pos);
    // The base test is needed as well as the null test, because a qualifier can name a view or a
    // subquery.
    if (!t || !t->base)
        fail(1445, QStringLiteral("cannot select ROWID from, or sample, a join view without a key-preserved table"), pos);
    Ex e;
    e.isRowid = true;
    // The bare row number is kept beside the full ora_rowid() call in e.sql, so both forms are
    // available to the caller.
    e.rowidSql = QuoteName(t->alias) + QStringLiteral(".rowid");
    // A hierarchical query carries the row number in its __rid column, so it is read from there
    // and not from the table's alias.
    if (const Hier *h = hierOf(t))
        e.rowidSql = h->ref(QStringLiteral("__rid"), h->prior);
    e.rowidObject = t->obj.objectId;
    // Both values go in with one arg() call, so a percent sign inside the quoted alias is not
    // taken for a placeholder.
    e.sql = QStringLiteral("ora_rowid(%1, %2)").arg(QString::number(t->obj.objectId), e.rowidSql);
    e.type = OraType::RowId;
    e.isColumn = true;
    e.colName = QStringLiteral("ROWID");
    return e;
}

// ORA_ROWSCN: the SCN of the commit that last changed the row (the pending one for the
// session's own uncommitted changes).
Ex Translator::rowscnRef(Scope *sc, const QString &qualifier, int pos)
{
    const ScopeTable *t = rowSource(sc, qualifier, pos);
    if (!t || !t->base)
        fail(904, QStringLiteral("\"ORA_ROWSCN\": invalid identifier"), pos);
    Ex e;
    // The cast gives the value a numeric affinity, so that it compares with a bound text as a number.
    const Hier *h = hierOf(t);
    // The table is identified by its owner.name text here, not by the object id that rowidRef
    // uses; the row number comes from __rid or the alias in the same way.
    e.sql = QStringLiteral("CAST(ora_rowscn(%1, %2) AS INTEGER)")
                .arg(QuoteLiteral(t->obj.owner + QLatin1Char('.') + t->obj.name),
                     h ? h->ref(QStringLiteral("__rid"), h->prior) : QuoteName(t->alias) + QStringLiteral(".rowid"));
    e.type = OraType::Number;
    e.isColumn = true;
    e.colName = QStringLiteral("ORA_ROWSCN");
    return e;
}

} // namespace oda::embedded::translator
