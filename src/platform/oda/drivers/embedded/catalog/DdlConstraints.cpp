// DDL of constraints: their clauses, adding, dropping, enabling and validating them, the names a
// check condition mentions, and the SQLite triggers and indexes that carry them.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"

namespace oda::embedded::ddl {

// A name in a check condition that stands for a column: not a function's name, not a qualifier.
bool ColumnMention(const QString &cond, const std::vector<Token> &toks, size_t i)
{
    const Token &t = toks[i];
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier)
        return false;
    if (i + 1 < toks.size() && toks[i + 1].kind == TokenKind::Symbol) {
        const QStringView nx = TokenText(cond, toks[i + 1]);
        if (nx == u"(" || nx == u".")
            return false;
    }
    return true;
}

std::vector<Token> ConditionTokens(const QString &cond)
{
    TokenizerOptions o;
    o.keepComments = false;
    return Tokenize(cond, o);
}

// The table's columns that a check condition names, in the order it first names them.
QStringList ConditionColumns(const QString &cond, const std::vector<ColumnInfo> &cols)
{
    QStringList out;
    const std::vector<Token> toks = ConditionTokens(cond);
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!ColumnMention(cond, toks, i))
            continue;
        const QString v = IdentifierValue(cond, toks[i]);
        for (const ColumnInfo &c : cols)
            if (c.name == v && !out.contains(v))
                out << v;
    }
    return out;
}

// The condition with each mention of a renamed column written as its new name, quoted as the
// server writes it.
QString RenameInCondition(const QString &cond, const QString &from, const QString &to)
{
    const std::vector<Token> toks = ConditionTokens(cond);
    QString out = cond;
    for (size_t i = toks.size(); i-- > 0;)
        if (ColumnMention(cond, toks, i) && IdentifierValue(cond, toks[i]) == from)
            out.replace(toks[i].pos, toks[i].len, QuoteName(to));
    return out;
}

void Ddl::parseReferences(ConstraintDef &c)
{
    expectW("REFERENCES");
    QString o, n;
    qualifiedName(o, n);
    c.rOwner = o;
    c.rTable = n;
    if (acceptS("(")) {
        do {
            c.rColumns << ident();
        } while (acceptS(","));
        expectS(")");
    }
    if (acceptW("ON")) {
        expectW("DELETE");
        if (acceptW("CASCADE"))
            c.deleteRule = QStringLiteral("CASCADE");
        else {
            expectW("SET");
            expectW("NULL");
            c.deleteRule = QStringLiteral("SET NULL");
        }
    }
}

void Ddl::parseConstraintState(ConstraintDef &c)
{
    for (;;) {
        if (acceptW("ENABLE"))
            c.enabled = true;
        else if (acceptW("DISABLE"))
            c.enabled = false;
        else if (acceptW("VALIDATE"))
            c.validate = true;
        else if (acceptW("NOVALIDATE"))
            c.validate = false;
        else if (acceptW("RELY") || acceptW("NORELY")
                 || acceptW("DEFERRABLE") || acceptW("IMMEDIATE") || acceptW("DEFERRED")) {
        } else if (atW("NOT") && atW("DEFERRABLE", 1)) {
            next();
            next();
        } else if (atW("INITIALLY")) {
            next();
            next();
        } else if (atW("USING") && atW("INDEX", 1)) {
            next();
            next();
            skipOptions();
        } else
            break;
    }
}

// The text between the parentheses at the cursor (a check condition, a virtual column's
// expression), past the closing one.
QString Ddl::parenthesizedText()
{
    expectS("(");
    const int start = curPos();
    int depth = 0;
    while (!atEnd() && !(atS(")") && depth == 0)) {
        if (atS("("))
            ++depth;
        if (atS(")"))
            --depth;
        next();
    }
    const QString inside = text().mid(start, curPos() - start).trimmed();
    expectS(")");
    return inside;
}

void Ddl::parseOutOfLine(std::vector<ConstraintDef> &cons)
{
    ConstraintDef c;
    if (acceptW("CONSTRAINT"))
        c.name = ident();
    if (acceptW("PRIMARY")) {
        expectW("KEY");
        c.type = QStringLiteral("P");
    } else if (acceptW("UNIQUE")) {
        c.type = QStringLiteral("U");
    } else if (acceptW("FOREIGN")) {
        expectW("KEY");
        c.type = QStringLiteral("R");
    } else if (acceptW("CHECK")) {
        c.type = QStringLiteral("C");
        c.condition = parenthesizedText();
        parseConstraintState(c);
        cons.push_back(c);
        return;
    } else {
        fail(902, QStringLiteral("invalid datatype"));
    }
    expectS("(");
    do {
        c.columns << ident();
    } while (acceptS(","));
    expectS(")");
    if (c.type == QLatin1String("R"))
        parseReferences(c);
    parseConstraintState(c);
    cons.push_back(c);
}

void Ddl::addConstraint(Session &s, const QString &owner, const QString &table, ConstraintDef &c)
{
    if (c.name.isEmpty()) {
        c.name = generatedName(s);
        c.generated = true;
    }
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
        q.bind(1, owner).bind(2, c.name);
        if (q.step())
            Throw(2264, QStringLiteral("name already used by an existing constraint"));
    }
    const std::vector<ColumnInfo> cols = s.columns(owner, table);
    auto hasCol = [&](const QString &n) {
        for (const ColumnInfo &ci : cols)
            if (ci.name == n)
                return true;
        return false;
    };
    for (const QString &col : c.columns)
        if (!hasCol(col))
            Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(col));
    if (c.type == QLatin1String("P") || c.type == QLatin1String("U")) {
        // One key per column list.
        SqlStmt q(s.db(), QStringLiteral("SELECT (SELECT group_concat(column_name, char(1)) FROM (SELECT column_name FROM ora_cons_columns cc"
                                         " WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name ORDER BY position))"
                                         " FROM ora_constraints k WHERE owner = ? AND table_name = ? AND constraint_type IN ('P','U')"));
        q.bind(1, owner).bind(2, table);
        while (q.step())
            if (q.text(0) == c.columns.join(QChar(1)))
                Throw(2261, QStringLiteral("such unique or primary key already exists in the table"));
    }
    // A check lists the columns it reads, as the server's ALL_CONS_COLUMNS does.
    if (c.type == QLatin1String("C") && c.columns.isEmpty())
        c.columns = ConditionColumns(c.condition, cols);
    if (c.type == QLatin1String("P")) {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'P'"));
        q.bind(1, owner).bind(2, table);
        if (q.step())
            Throw(2260, QStringLiteral("table can have only one primary key"));
        for (const QString &col : c.columns) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
            u.bind(1, owner).bind(2, table).bind(3, col);
            u.step();
        }
    }
    QString rCons;
    if (c.type == QLatin1String("R")) {
        ResolvedObject target;
        if (!s.resolve(c.rOwner == s.schema() ? QString() : c.rOwner, c.rTable, target) && !s.resolve(c.rOwner, c.rTable, target))
            Throw(942, QStringLiteral("table or view does not exist"));
        if (target.type != QLatin1String("TABLE"))
            Throw(942, QStringLiteral("table or view does not exist"));
        c.rOwner = target.owner;
        c.rTable = target.name;
        SqlStmt q(s.db(), QStringLiteral("SELECT k.constraint_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                         " FROM ora_cons_columns cc WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name"
                                         " ORDER BY position)) FROM ora_constraints k WHERE owner = ? AND table_name = ?"
                                         " AND constraint_type IN ('P','U') ORDER BY constraint_type"));
        q.bind(1, c.rOwner).bind(2, c.rTable);
        while (q.step()) {
            const QStringList kc = q.text(1).split(QLatin1Char(','));
            if (c.rColumns.isEmpty() || kc == c.rColumns) {
                rCons = q.text(0);
                if (c.rColumns.isEmpty())
                    c.rColumns = kc;
                break;
            }
        }
        if (rCons.isEmpty())
            Throw(2270, QStringLiteral("no matching unique or primary key for this column-list"));
        if (c.rColumns.size() != c.columns.size())
            Throw(2256, QStringLiteral("number of referencing columns must match referenced columns"));
        if (c.rOwner != owner && !s.isAdmin() && !s.canAccess(c.rOwner, c.rTable, QStringLiteral("REFERENCES")))
            Throw(1031, QStringLiteral("insufficient privileges"));
    }
    SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_constraints(owner, constraint_name, constraint_type, table_name, search_condition,"
                                     " r_owner, r_constraint_name, delete_rule, status, generated, last_change, index_name)"
                                     " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    q.bind(1, owner).bind(2, c.name).bind(3, c.type).bind(4, table);
    q.bind(5, c.type == QLatin1String("C") ? QVariant(c.condition) : QVariant());
    q.bind(6, c.type == QLatin1String("R") ? QVariant(c.rOwner) : QVariant());
    q.bind(7, c.type == QLatin1String("R") ? QVariant(rCons) : QVariant());
    q.bind(8, c.type == QLatin1String("R") ? QVariant(c.deleteRule) : QVariant());
    q.bind(9, c.enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    q.bind(10, c.generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME"));
    q.bind(11, NowText());
    q.bind(12, (c.type == QLatin1String("P") || c.type == QLatin1String("U")) ? QVariant(c.name) : QVariant());
    q.step();
    setNoValidate(s, owner, c.name, c.enabled && !c.validate);
    int pos = 1;
    for (const QString &col : c.columns) {
        SqlStmt cc(s.db(), QStringLiteral("INSERT INTO ora_cons_columns VALUES (?,?,?,?,?)"));
        cc.bind(1, owner).bind(2, c.name).bind(3, table).bind(4, col).bind(5, pos++);
        cc.step();
    }
    if (c.type == QLatin1String("P") || c.type == QLatin1String("U")) {
        SqlStmt iq(s.db(), QStringLiteral("INSERT OR IGNORE INTO ora_indexes(owner, index_name, table_owner, table_name, uniqueness)"
                                          " VALUES (?,?,?,?,'UNIQUE')"));
        iq.bind(1, owner).bind(2, c.name).bind(3, owner).bind(4, table);
        iq.step();
        int p2 = 1;
        for (const QString &col : c.columns) {
            SqlStmt ic(s.db(), QStringLiteral("INSERT OR IGNORE INTO ora_ind_columns(index_owner, index_name, table_owner, table_name,"
                                              " column_name, column_position) VALUES (?,?,?,?,?,?)"));
            ic.bind(1, owner).bind(2, c.name).bind(3, owner).bind(4, table).bind(5, col).bind(6, p2++);
            ic.step();
        }
    }
    if (c.type == QLatin1String("R"))
        RebuildConstraintObjects(s, c.rOwner, c.rTable);
}

void Ddl::dropConstraint(Session &s, const ResolvedObject &o, const QString &cn, bool cascade)
{
    {
        SqlStmt ref(s.db(), QStringLiteral("SELECT owner, table_name, constraint_name FROM ora_constraints"
                                           " WHERE r_owner = ? AND r_constraint_name = ? AND constraint_type = 'R'"));
        ref.bind(1, o.owner).bind(2, cn);
        std::vector<std::pair<ResolvedObject, QString>> refs;
        while (ref.step()) {
            if (!cascade)
                Throw(2273, QStringLiteral("this unique/primary key is referenced by some foreign keys"));
            ResolvedObject child = o;
            child.owner = ref.text(0);
            child.name = ref.text(1);
            child.physical = PhysicalName(child.owner, child.name);
            refs.push_back({child, ref.text(2)});
        }
        ref.reset();
        for (const auto &r : refs)
            dropConstraint(s, r.first, r.second);
    }
    QString parentOwner, parentTable;
    // The look-ups end before the rebuild: SQLite refuses to drop an index or trigger
    // (SQLITE_LOCKED) while a statement of the connection still stands on a row.
    {
    SqlStmt ty(s.db(), QStringLiteral("SELECT constraint_type, search_condition, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
    ty.bind(1, o.owner).bind(2, cn);
    if (ty.step()) {
        if (ty.text(0) == QLatin1String("C") && ty.text(1).endsWith(QLatin1String(" IS NOT NULL"))) {
            SqlStmt cc(s.db(), QStringLiteral("SELECT column_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?"));
            cc.bind(1, o.owner).bind(2, cn);
            // Only a column's NOT NULL makes it mandatory; a check of its own does not.
            if (cc.step() && ty.text(1) == QuoteName(cc.text(0)) + QStringLiteral(" IS NOT NULL")) {
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'Y' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                u.bind(1, o.owner).bind(2, o.name).bind(3, cc.text(0));
                u.step();
            }
        }
        if (ty.text(0) == QLatin1String("R")) {
            SqlStmt p(s.db(), QStringLiteral("SELECT owner, table_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
            p.bind(1, ty.text(2)).bind(2, ty.text(3));
            if (p.step()) {
                parentOwner = p.text(0);
                parentTable = p.text(1);
            }
        }
    }
    }
    // The key's index goes by its own name: a renamed constraint or index keeps the other's.
    QString indexName = cn;
    {
        SqlStmt ix(s.db(), QStringLiteral("SELECT index_name FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND index_name IS NOT NULL"));
        ix.bind(1, o.owner).bind(2, cn);
        if (ix.step())
            indexName = ix.text(0);
    }
    for (const char *t : {"DELETE FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?",
                          "DELETE FROM ora_constraints WHERE owner = ? AND constraint_name = ?"}) {
        SqlStmt d(s.db(), QString::fromLatin1(t));
        d.bind(1, o.owner).bind(2, cn);
        d.step();
    }
    setNoValidate(s, o.owner, cn, false);
    for (const char *t : {"DELETE FROM ora_ind_columns WHERE index_owner = ? AND index_name = ?",
                          "DELETE FROM ora_indexes WHERE owner = ? AND index_name = ?"}) {
        SqlStmt d(s.db(), QString::fromLatin1(t));
        d.bind(1, o.owner).bind(2, indexName);
        d.step();
    }
    RebuildConstraintObjects(s, o.owner, o.name);
    if (!parentTable.isEmpty())
        RebuildConstraintObjects(s, parentOwner, parentTable);
}

void Ddl::validateConstraint(Session &s, const ResolvedObject &o, const QString &cn)
{
    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type, search_condition, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
    q.bind(1, o.owner).bind(2, cn);
    if (!q.step())
        return;
    const QString type = q.text(0);
    if (type == QLatin1String("C")) {
        const QString cond = TranslateCondition(s, q.text(1), o.owner, o.name);
        SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE NOT ifnull((%2), 1) LIMIT 1").arg(o.physical, cond));
        if (c.step())
            Throw(2293, QStringLiteral("cannot validate (%1.%2) - check constraint violated").arg(o.owner, cn));
    } else if (type == QLatin1String("R")) {
        SqlStmt cols(s.db(), QStringLiteral("SELECT a.column_name, b.column_name, pk.table_name FROM ora_cons_columns a"
                                            " JOIN ora_constraints pk ON pk.owner = ? AND pk.constraint_name = ?"
                                            " JOIN ora_cons_columns b ON b.owner = pk.owner AND b.constraint_name = pk.constraint_name AND b.position = a.position"
                                            " WHERE a.owner = ? AND a.constraint_name = ? ORDER BY a.position"));
        cols.bind(1, q.text(2)).bind(2, q.text(3)).bind(3, o.owner).bind(4, cn);
        QStringList notNull, match;
        QString parent;
        while (cols.step()) {
            notNull << QStringLiteral("c.%1 IS NOT NULL").arg(QuoteName(cols.text(0)));
            match << QStringLiteral("p.%1 = c.%2").arg(QuoteName(cols.text(1)), QuoteName(cols.text(0)));
            parent = PhysicalName(q.text(2), cols.text(2));
        }
        if (parent.isEmpty())
            return;
        SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 c WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 p WHERE %4) LIMIT 1")
                              .arg(o.physical, notNull.join(QStringLiteral(" AND ")), parent, match.join(QStringLiteral(" AND "))));
        if (c.step())
            Throw(2298, QStringLiteral("cannot validate (%1.%2) - parent keys not found").arg(o.owner, cn));
    } else {
        SqlStmt cols(s.db(), QStringLiteral("SELECT column_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ? ORDER BY position"));
        cols.bind(1, o.owner).bind(2, cn);
        QStringList names, notNull;
        while (cols.step()) {
            names << QuoteName(cols.text(0));
            notNull << QuoteName(cols.text(0)) + QStringLiteral(" IS NOT NULL");
        }
        SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 GROUP BY %3 HAVING count(*) > 1 LIMIT 1")
                              .arg(o.physical, notNull.join(QStringLiteral(" AND ")), names.join(QLatin1Char(','))));
        if (c.step())
            Throw(type == QLatin1String("P") ? 2437 : 2299,
                  type == QLatin1String("P") ? QStringLiteral("cannot validate (%1.%2) - primary key violated").arg(o.owner, cn)
                                             : QStringLiteral("cannot validate (%1.%2) - duplicate keys found").arg(o.owner, cn));
    }
}

void Ddl::setConstraintState(Session &s, const ResolvedObject &o, const QString &cn, bool enable, bool validate)
{
    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
    q.bind(1, o.owner).bind(2, cn).bind(3, o.name);
    if (!q.step())
        Throw(2430, QStringLiteral("cannot enable constraint (%1) - no such constraint").arg(cn));
    const QString type = q.text(0), rOwner = q.text(1), rName = q.text(2);
    q.reset(); // a statement left reading the catalog would make SQLite refuse the DDL below
    // A column's NOT NULL is its NULLABLE flag: a disabled one lets NULLs in.
    QString notNullCol;
    {
        SqlStmt nn(s.db(), QStringLiteral("SELECT cc.column_name FROM ora_constraints k JOIN ora_cons_columns cc ON cc.owner = k.owner"
                                          " AND cc.constraint_name = k.constraint_name WHERE k.owner = ? AND k.constraint_name = ?"
                                          " AND k.constraint_type = 'C' AND k.search_condition = '\"' || replace(cc.column_name, '\"', '\"\"') || '\" IS NOT NULL'"
                                          " AND NOT EXISTS (SELECT 1 FROM ora_constraints p JOIN ora_cons_columns pc ON pc.owner = p.owner"
                                          " AND pc.constraint_name = p.constraint_name WHERE p.owner = k.owner AND p.table_name = k.table_name"
                                          " AND p.constraint_type = 'P' AND pc.column_name = cc.column_name)"));
        nn.bind(1, o.owner).bind(2, cn);
        if (nn.step())
            notNullCol = nn.text(0);
    }
    if (!notNullCol.isEmpty()) {
        if (enable && validate) {
            SqlStmt n(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1").arg(o.physical, QuoteName(notNullCol)));
            if (n.step())
                Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, cn));
        }
        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
        u.bind(1, enable ? QStringLiteral("N") : QStringLiteral("Y")).bind(2, o.owner).bind(3, o.name).bind(4, notNullCol);
        u.step();
    } else if (enable && validate)
        validateConstraint(s, o, cn);
    SqlStmt u(s.db(), QStringLiteral("UPDATE ora_constraints SET status = ?, last_change = ? WHERE owner = ? AND constraint_name = ?"));
    u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, NowText()).bind(3, o.owner).bind(4, cn);
    u.step();
    setNoValidate(s, o.owner, cn, enable && !validate);
    if (type == QLatin1String("R")) {
        SqlStmt p(s.db(), QStringLiteral("SELECT owner, table_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
        p.bind(1, rOwner).bind(2, rName);
        QString pOwner, pTable;
        if (p.step()) {
            pOwner = p.text(0);
            pTable = p.text(1);
        }
        p.reset();
        if (!pTable.isEmpty())
            RebuildConstraintObjects(s, pOwner, pTable);
    }
}

} // namespace oda::embedded::ddl

namespace oda::embedded {

using namespace ddl;

// The triggers and indexes that check a table's constraints.
void DropConstraintObjects(sqlite3 *db, const QString &owner, const QString &table)
{
    // By the exact prefix: LIKE would take _ as any character and ignore case, and so drop the
    // objects of KAXB with those of KA_B.
    SqlStmt old(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE (type = 'trigger' OR type = 'index')"
                                   " AND substr(name, 1, length(?1)) = ?1"));
    old.bind(1, QStringLiteral("C.%1.%2.").arg(owner, table));
    QStringList drops;
    while (old.step())
        drops << QStringLiteral("DROP %1 IF EXISTS %2").arg(old.text(0).toUpper(), QuoteName(old.text(1)));
    old.reset();
    for (const QString &d : drops)
        Exec(db, d);
}

void RebuildConstraintObjects(Session &s, const QString &owner, const QString &table)
{
    sqlite3 *db = s.db();
    DropConstraintObjects(db, owner, table);
    SqlStmt exists(db, QStringLiteral("SELECT 1 FROM ora_tables WHERE owner = ? AND table_name = ?"));
    exists.bind(1, owner).bind(2, table);
    const bool tableThere = exists.step();
    exists.reset(); // an active read would block the DROPs below
    if (!tableThere)
        return;
    const QString phys = PhysicalName(owner, table);
    const QString prefix = QStringLiteral("C.%1.%2.").arg(owner, table);
    struct Cons
    {
        QString name, type, cond, rOwner, rName, rule;
        QStringList cols;
    };
    auto load = [&](const QString &where, const QVariantList &binds) {
        std::vector<Cons> out;
        SqlStmt q(db, QStringLiteral("SELECT owner, constraint_name, constraint_type, search_condition, r_owner, r_constraint_name, delete_rule,"
                                     " (SELECT group_concat(column_name, char(1)) FROM (SELECT column_name FROM ora_cons_columns cc"
                                     " WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name ORDER BY position)), table_name"
                                     " FROM ora_constraints c WHERE status = 'ENABLED' AND ") + where);
        for (int i = 0; i < binds.size(); ++i)
            q.bind(i + 1, binds[i]);
        while (q.step()) {
            Cons c;
            c.name = q.text(0) + QLatin1Char('.') + q.text(1);
            c.type = q.text(2);
            c.cond = q.text(3);
            c.rOwner = q.text(4);
            c.rName = q.text(5);
            c.rule = q.text(6);
            c.cols = q.text(7).split(QChar(1));
            c.rOwner += QChar(2) + q.text(8); // child table for parent-side rules
            out.push_back(c);
        }
        return out;
    };
    int n = 0;
    auto trigName = [&]() { return QuoteName(prefix + QString::number(++n)); };
    const std::vector<ColumnInfo> cols = s.columns(owner, table);
    QStringList newRow, oldRow;
    for (const ColumnInfo &c : cols) {
        newRow << QStringLiteral("NEW.%1 AS %1").arg(QuoteName(c.name));
        oldRow << QStringLiteral("OLD.%1 AS %1").arg(QuoteName(c.name));
    }
    // Unique and primary keys: unique indexes.
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type IN ('P','U')"), {owner, table})) {
        QStringList qc, anyNotNull;
        // Oracle compares the NULL parts of a composite unique key as equal unless all of them
        // are NULL; SQLite takes NULLs as distinct. Those keys index their parts with NULL as a
        // value of its own, and leave out the rows without any part.
        const bool composite = c.type == QLatin1String("U") && c.cols.size() > 1;
        for (const QString &col : c.cols) {
            qc << (composite ? QStringLiteral("ifnull(%1, x'ff00ff00')").arg(QuoteName(col)) : QuoteName(col));
            anyNotNull << QuoteName(col) + QStringLiteral(" IS NOT NULL");
        }
        try {
            Exec(db, QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)%4")
                         .arg(QuoteName(prefix + QStringLiteral("K.") + c.name), phys, qc.join(QLatin1Char(',')),
                              composite ? QStringLiteral(" WHERE ") + anyNotNull.join(QStringLiteral(" OR ")) : QString()));
        } catch (const EOraError &) {
            Throw(c.type == QLatin1String("P") ? 2437 : 2299,
                  QStringLiteral("cannot validate (%1) - %2").arg(c.name, c.type == QLatin1String("P") ? QStringLiteral("primary key violated") : QStringLiteral("duplicate keys found")));
        }
    }
    // Check constraints (NOT NULL is checked where the values are written).
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type = 'C'"), {owner, table})) {
        // A column's NOT NULL is checked where the values are written; a check that only reads
        // like one still gets its trigger when the column itself is nullable.
        if (c.cols.size() == 1 && c.cond == QuoteName(c.cols[0]) + QStringLiteral(" IS NOT NULL")) {
            bool mandatory = false;
            for (const ColumnInfo &ci : cols)
                mandatory = mandatory || (ci.name == c.cols[0] && !ci.nullable);
            if (mandatory)
                continue;
        }
        const QString cond = TranslateCondition(s, c.cond, owner, table);
        for (const char *ev : {"INSERT", "UPDATE"}) {
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, %4) FROM (SELECT %5) WHERE NOT ifnull((%6), 1); END")
                         .arg(trigName(), QLatin1String(ev), phys, QuoteLiteral(QStringLiteral("ORA-02290:") + c.name), newRow.join(QStringLiteral(", ")), cond));
        }
    }
    // Foreign keys of this table: the parent row must exist.
    auto keyCols = [&](const QString &o, const QString &name) {
        SqlStmt q(db, QStringLiteral("SELECT column_name, table_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ? ORDER BY position"));
        q.bind(1, o).bind(2, name);
        QStringList out;
        QString t;
        while (q.step()) {
            out << q.text(0);
            t = q.text(1);
        }
        out.prepend(t);
        return out;
    };
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type = 'R'"), {owner, table})) {
        const QString rOwner = c.rOwner.section(QChar(2), 0, 0);
        QStringList pk = keyCols(rOwner, c.rName);
        if (pk.size() < 2)
            continue;
        const QString parent = PhysicalName(rOwner, pk.takeFirst());
        QStringList notNull, match, changed;
        for (int i = 0; i < c.cols.size() && i < pk.size(); ++i) {
            notNull << QStringLiteral("NEW.%1 IS NOT NULL").arg(QuoteName(c.cols[i]));
            match << QStringLiteral("p.%1 = NEW.%2").arg(QuoteName(pk[i]), QuoteName(c.cols[i]));
            changed << QuoteName(c.cols[i]);
        }
        const QString body = QStringLiteral("BEGIN SELECT RAISE(ABORT, %1) WHERE NOT EXISTS (SELECT 1 FROM %2 p WHERE %3); END")
                                 .arg(QuoteLiteral(QStringLiteral("ORA-02291:") + c.name), parent, match.join(QStringLiteral(" AND ")));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 %4").arg(trigName(), phys, notNull.join(QStringLiteral(" AND ")), body));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 %5")
                     .arg(trigName(), changed.join(QLatin1Char(',')), phys, notNull.join(QStringLiteral(" AND ")), body));
    }
    // Foreign keys pointing at this table: children block deletes, or go with them.
    for (const Cons &c : load(QStringLiteral("constraint_type = 'R' AND r_owner = ? AND r_constraint_name IN (SELECT constraint_name FROM ora_constraints"
                                             " WHERE owner = ? AND table_name = ? AND constraint_type IN ('P','U'))"),
                              {owner, owner, table})) {
        QStringList pk = keyCols(owner, c.rName);
        if (pk.size() < 2)
            continue;
        pk.removeFirst();
        const QString childOwner = c.name.section(QLatin1Char('.'), 0, 0);
        const QString child = PhysicalName(childOwner, c.rOwner.section(QChar(2), 1));
        QStringList match, plain, keyChanged, setNull;
        for (int i = 0; i < c.cols.size() && i < pk.size(); ++i) {
            match << QStringLiteral("ch.%1 = OLD.%2").arg(QuoteName(c.cols[i]), QuoteName(pk[i]));
            plain << QStringLiteral("%1 = OLD.%2").arg(QuoteName(c.cols[i]), QuoteName(pk[i]));
            keyChanged << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(QuoteName(pk[i]));
            setNull << QStringLiteral("%1 = NULL").arg(QuoteName(c.cols[i]));
        }
        const QString m = match.join(QStringLiteral(" AND "));
        const QString raise = QStringLiteral("SELECT RAISE(ABORT, %1) WHERE EXISTS (SELECT 1 FROM %2 ch WHERE %3);")
                                  .arg(QuoteLiteral(QStringLiteral("ORA-02292:") + c.name), child, m);
        if (c.rule == QLatin1String("CASCADE"))
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4; END").arg(trigName(), phys, child, plain.join(QStringLiteral(" AND "))));
        else if (c.rule == QLatin1String("SET NULL"))
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN UPDATE %3 SET %4 WHERE %5; END")
                         .arg(trigName(), phys, child, setNull.join(QStringLiteral(", ")), plain.join(QStringLiteral(" AND "))));
        else
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN %3 END").arg(trigName(), phys, raise));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 BEGIN %4 END")
                     .arg(trigName(), phys, keyChanged.join(QStringLiteral(" OR ")), raise));
    }
}

} // namespace oda::embedded
