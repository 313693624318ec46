// The target of a DML statement (table, view or synonym, its columns, the coercion of written
// values, defaults, RETURNING) and INSERT, single-table and multitable.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// rowByRow: an INSERT, UPDATE or DELETE that can run through the target's triggers.
void Translator::parseTarget(Target &t, const char *privilege, bool rowByRow)
{
    const Token &nameTok = cur();
    if (atEnd() || (nameTok.kind != TokenKind::Identifier && nameTok.kind != TokenKind::QuotedIdentifier))
        fail(903, QStringLiteral("invalid table name"), atEnd() ? text().size() : nameTok.pos);
    QString owner, name;
    objectName(owner, name);
    if (!S.resolve(owner, name, t.obj))
        fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
    if (rowByRow && (t.obj.type == QLatin1String("TABLE") || t.obj.type == QLatin1String("VIEW"))) {
        const QLatin1String p(privilege);
        const int event = p == QLatin1String("INSERT") ? TrgInsert : p == QLatin1String("UPDATE") ? TrgUpdate : TrgDelete;
        t.triggered = (TriggeredEvents(S, t.obj.owner, t.obj.name) & event) != 0;
    }
    if (t.obj.type == QLatin1String("VIEW") && !t.triggered) {
        SqlStmt ro(S.db(), QStringLiteral("SELECT 1 FROM ora_views WHERE owner = ? AND view_name = ? AND read_only = 'Y'"));
        ro.bind(1, t.obj.owner).bind(2, t.obj.name);
        if (ro.step())
            fail(42399, QStringLiteral("cannot perform a DML operation on a read-only view"), nameTok.pos);
        if (rowByRow) {
            // A simple view of one table: each row goes to the table.
            int code = 0;
            QString msg;
            t.viewWrite = PlainViewWrite(S, t.obj, code, msg);
            if (t.viewWrite && QLatin1String(privilege) == QLatin1String("DELETE"))
                t.viewWrite = ForJoinTable(t.viewWrite, TrgDelete, {}, code, msg);
            if (!t.viewWrite)
                fail(code, msg, nameTok.pos);
            t.triggered = true;
        }
    }
    if ((t.obj.type == QLatin1String("VIEW") && !t.triggered) || t.obj.type == QLatin1String("DICT"))
        fail(1732, QStringLiteral("data manipulation operation not legal on this view"), nameTok.pos);
    if (t.obj.type != QLatin1String("TABLE") && !t.triggered)
        fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
    if (!S.canAccess(t.obj.owner, t.obj.name, QString::fromLatin1(privilege)))
        fail(1031, QStringLiteral("insufficient privileges"), nameTok.pos);
    SqlStmt readOnly(S.db(), QStringLiteral("SELECT 1 FROM ora_tables WHERE owner = ? AND table_name = ? AND read_only = 'YES'"));
    readOnly.bind(1, t.obj.owner).bind(2, t.obj.name);
    // The table's own catalog row, which a rename carries and a drop removes.
    if (t.obj.type == QLatin1String("TABLE") && readOnly.step())
        fail(12081, QStringLiteral("update operation not allowed on table \"%1\".\"%2\"").arg(t.obj.owner, t.obj.name),
             nameTok.pos);
    if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
        || cur().kind == TokenKind::QuotedIdentifier)
        t.alias = ident();
    t.cols = S.columns(t.obj.owner, t.obj.name);
    ScopeTable st;
    st.alias = t.alias.isEmpty() ? t.obj.name : t.alias;
    st.obj = t.obj;
    st.base = true;
    for (const ColumnInfo &c : t.cols) {
        st.cols << c.name;
        st.types.push_back(TypeFromName(c.dataType));
        st.narrow.push_back(NarrowNumber(c));
    }
    t.scope.tables.push_back(st);
}

// The value written into a column, checked and converted as Oracle would.
// An inserted value of a DEFAULT ON NULL column: the default where it is NULL.
QString Translator::onNullDefault(const Target &t, const ColumnInfo &c, const QString &value)
{
    return c.defaultOnNull && !c.defaultText.isEmpty() ? QStringLiteral("coalesce(%1, %2)").arg(value, translateDefault(t, c)) : value;
}

// nullMode: 1 for an inserted value (ORA-01400), 2 for an updated one (ORA-01407), 0 unchecked.
QString Translator::coerce(const Target &t, const ColumnInfo &c, const QString &valueIn0, int nullMode, OraType valueType)
{
    const QString valueIn = nullMode == 1 ? onNullDefault(t, c, valueIn0) : valueIn0;
    const OraType ty = TypeFromName(c.dataType);
    // A DATE written into a character column is converted with the session's date format.
    const bool toText = ty == OraType::Varchar2 || ty == OraType::NVarchar2 || ty == OraType::Char || ty == OraType::NChar
        || ty == OraType::Clob || ty == OraType::Long;
    const QString value = toText && IsDateType(valueType) ? QStringLiteral("ora_to_char(") + valueIn + QLatin1Char(')') : valueIn;
    // An interval column takes intervals of its kind only (a number would be read as nanoseconds or months).
    if (IsIntervalType(ty) && valueType != OraType::Unknown && valueType != ty && valueIn.trimmed() != QLatin1String("NULL")) {
        const auto name = [](OraType x) {
            return x == OraType::IntervalDS ? QStringLiteral("INTERVAL DAY TO SECOND")
                : x == OraType::IntervalYM  ? QStringLiteral("INTERVAL YEAR TO MONTH")
                : IsDateType(x)             ? QStringLiteral("DATE")
                : x == OraType::Number      ? QStringLiteral("NUMBER")
                                            : QStringLiteral("CHAR");
        };
        fail(932, QStringLiteral("inconsistent datatypes: expected ") + name(ty) + QStringLiteral(" got ") + name(valueType));
    }
    int kind = 5;
    int p = 0, s = 0;
    if (ty == OraType::Varchar2 || ty == OraType::NVarchar2 || ty == OraType::Char || ty == OraType::NChar) {
        kind = 0;
        p = c.charUsed ? c.charLength : c.length;
        s = c.charUsed ? 1 : 0;
        if (ty == OraType::Char || ty == OraType::NChar)
            s |= 2;
    } else if (ty == OraType::BinaryDouble || ty == OraType::BinaryFloat) {
        kind = 6; // IEEE doubles, not decimals
    } else if (ty == OraType::Number) {
        kind = 1;
        p = c.precision < 0 ? 0 : c.precision;
        s = c.precision < 0 && c.scale < 0 ? -127 : c.scale; // NUMBER(p, -n) rounds to tens, hundreds ...
    } else if (ty == OraType::Date) {
        kind = 2;
    } else if (IsDateType(ty)) {
        kind = 3;
        p = c.scale < 0 ? 6 : c.scale; // fractional digits
        s = ty == OraType::TimestampTZ ? 1 : 0;
    } else if (ty == OraType::Raw || ty == OraType::Blob || ty == OraType::LongRaw) {
        kind = 4;
        p = ty == OraType::Raw ? c.length : 0;
    }
    if (c.nullable && kind == 5)
        return value;
    const QString label = QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(t.obj.owner, t.obj.name, c.name);
    // One pass: the value's own text (literals included) is never read as a placeholder.
    return QStringLiteral("ora_cv(%1,%2,%3,%4,%5,%6)")
        .arg(value, QString::number(kind), QString::number(p), QString::number(s),
             QString::number(c.nullable ? 0 : nullMode), QuoteLiteral(label));
}

// The columns of an INSERT's list, after its "(", up to and with the ")".
// A column that an INSERT or UPDATE writes: it is there, and it takes a value.
const ColumnInfo *Translator::writtenColumn(const Target &t, const Token &ct, const QString &c, bool insert)
{
    const ColumnInfo *ci = nullptr;
    for (const ColumnInfo &x : t.cols)
        if (x.name == c)
            ci = &x;
    if (!ci)
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(c), ct.pos);
    if (ci->virtualCol)
        fail(insert ? 54013 : 54017, insert ? QStringLiteral("INSERT operation disallowed on virtual columns")
                                            : QStringLiteral("UPDATE operation disallowed on virtual columns"), ct.pos);
    if (ci->identityAlways)
        fail(insert ? 32795 : 32796, insert ? QStringLiteral("cannot insert into a generated always identity column")
                                            : QStringLiteral("cannot update a generated always identity column"), ct.pos);
    return ci;
}

std::vector<const ColumnInfo *> Translator::insertColumnList(const Target &t)
{
    std::vector<const ColumnInfo *> listed;
    do {
        const Token &ct = cur();
        QString c = ident();
        if (acceptS(".")) // alias.column
            c = ident();
        const ColumnInfo *ci = writtenColumn(t, ct, c, true);
        if (std::find(listed.begin(), listed.end(), ci) != listed.end())
            fail(957, QStringLiteral("duplicate column name"), ct.pos);
        listed.push_back(ci);
    } while (acceptS(","));
    expectS(")");
    return listed;
}

// Every column an INSERT without a column list writes.
std::vector<const ColumnInfo *> Translator::writableColumns(const Target &t)
{
    std::vector<const ColumnInfo *> listed;
    for (const ColumnInfo &x : t.cols)
        if (!x.virtualCol)
            listed.push_back(&x);
    return listed;
}

// The same for an INSERT, which cannot give a GENERATED ALWAYS identity its value.
std::vector<const ColumnInfo *> Translator::insertAllColumns(const Target &t)
{
    for (const ColumnInfo &x : t.cols)
        if (x.identityAlways)
            fail(32795, QStringLiteral("cannot insert into a generated always identity column"));
    return writableColumns(t);
}

// "(expr, ...)" of VALUES for the listed columns; the columns left out get their default,
// and NOT NULL still holds for them.
void Translator::insertValues(const Target &t, const std::vector<const ColumnInfo *> &listed, Scope *scope,
                  QStringList &cols, QStringList &vals, int nullMode)
{
    expectS("(");
    std::vector<QString> values;
    std::vector<OraType> valueTypes;
    do {
        // DEFAULT for a column is its default, as though it were left out.
        if (atW("DEFAULT") && (atS(",", 1) || atS(")", 1))) {
            next();
            values.push_back(values.size() < listed.size() ? translateDefault(t, *listed[values.size()]) : QStringLiteral("NULL"));
            valueTypes.push_back(OraType::Unknown);
            continue;
        }
        const Ex v = parseExpr(scope);
        refuseCondition(v, 917, QStringLiteral("missing comma"));
        values.push_back(v.sql);
        valueTypes.push_back(v.type);
    } while (acceptS(","));
    expectS(")");
    if (values.size() < listed.size())
        fail(947, QStringLiteral("not enough values"));
    if (values.size() > listed.size())
        fail(913, QStringLiteral("too many values"));
    for (size_t i = 0; i < listed.size(); ++i) {
        cols << QuoteName(listed[i]->name);
        vals << coerce(t, *listed[i], values[i], nullMode, valueTypes[i]);
    }
    for (const ColumnInfo &c : t.cols) {
        if (c.virtualCol || std::find(listed.begin(), listed.end(), &c) != listed.end())
            continue;
        if (c.defaultText.isEmpty() && c.nullable)
            continue;
        cols << QuoteName(c.name);
        vals << coerce(t, c, translateDefault(t, c), nullMode);
    }
}

QString Translator::translateDefault(const Target &t, const ColumnInfo &c)
{
    if (c.defaultText.trimmed().isEmpty())
        return QStringLiteral("NULL");
    Translation sub;
    Translator tr(S, c.defaultText, sub);
    QString sql = tr.expressionOnly();
    Q_UNUSED(t);
    return sql;
}

QString Translator::parseReturning(Target &t)
{
    if (!acceptW("RETURNING") && !acceptW("RETURN"))
        return {};
    QStringList items;
    // SQLite's RETURNING may not name the table: its columns are written bare.
    m_bareColumns = true;
    struct Restore
    {
        bool &ref;
        ~Restore() { ref = false; }
    } restoreBare{m_bareColumns};
    do {
        Ex e = parseExpr(&t.scope);
        if (e.isRowid)
            items << QStringLiteral("ora_rowid(%1, rowid)").arg(t.obj.objectId);
        else
            items << e.sql;
    } while (acceptS(","));
    expectW("INTO");
    do {
        if (cur().kind != TokenKind::Bind)
            fail(1008, QStringLiteral("not all variables bound"), atEnd() ? text().size() : cur().pos);
        T.returningInto << IdentifierValue(text(), cur());
        next();
    } while (acceptS(","));
    return QStringLiteral(" RETURNING ") + items.join(QStringLiteral(", "));
}

namespace {

// One WHEN (or ELSE, or the unconditional) branch of a multitable INSERT, as written.
struct InsertBranch
{
    QString condition; // empty: unconditional or ELSE
    bool isElse = false;
    QStringList intos; // "INTO t (cols) VALUES (...)" as written
};

// A multitable INSERT's run: the subquery's rows first, then per row the branches that it meets.
void RunMultitableInsert(Session &s, std::vector<BindParam> &params, const std::vector<InsertBranch> &branches,
                         const QString &query, const QString &original, bool firstOnly)
{
    s.beginTransaction();
    Exec(s.db(), QStringLiteral("SAVEPOINT \"multi$\""));
    try {
        // The subquery's rows first, before any INTO writes a table it reads.
        QStringList names;
        std::vector<std::vector<QVariant>> rows;
        {
            BoundStatement q(s, *TranslateStatement(s, query), original);
            q.bind(params);
            const int n = sqlite3_column_count(q.get());
            for (int i = 0; i < n; ++i)
                names << QString::fromUtf8(sqlite3_column_name(q.get(), i));
            while (q.step() == SQLITE_ROW) {
                std::vector<QVariant> r;
                for (int i = 0; i < n; ++i)
                    r.push_back(ColumnValue(q.get(), i));
                rows.push_back(std::move(r));
            }
        }
        const int n = int(names.size());
        // One row of the subquery as a table of its columns, read through binds.
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << QStringLiteral(":ORA$MTI%1 AS ").arg(i + 1) + QuoteName(names[i]);
        const QString row = QStringLiteral("(SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL)");
        struct Step
        {
            std::unique_ptr<BoundStatement> check;
            // In order: each runs by its action (triggers, views) or by its statement.
            std::vector<std::pair<std::shared_ptr<Translation>, std::unique_ptr<BoundStatement>>> inserts;
            bool isElse = false;
        };
        std::vector<Step> steps;
        for (const InsertBranch &b : branches) {
            Step step;
            step.isElse = b.isElse;
            if (!b.condition.isEmpty())
                step.check = std::make_unique<BoundStatement>(
                    s, *TranslateStatement(s, QStringLiteral("SELECT 1 FROM ") + row + QStringLiteral(" WHERE ") + b.condition), original);
            for (const QString &into : b.intos) {
                // "INTO t (cols) VALUES (v)" becomes "INSERT INTO t (cols) SELECT v FROM <row>".
                Parser ip(into);
                int valuesAt = -1;
                for (int k = 0; k < int(ip.tokens().size()); ++k) {
                    ip.seek(k);
                    if (ip.atW("VALUES"))
                        valuesAt = ip.cur().pos;
                }
                QString sql;
                if (valuesAt < 0) { // by position: the subquery may give a name twice
                    QStringList all;
                    for (int i = 0; i < n; ++i)
                        all << QStringLiteral(":ORA$MTI%1").arg(i + 1);
                    sql = QStringLiteral("INSERT ") + into + QStringLiteral(" SELECT ") + all.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL");
                } else {
                    const QString values = into.mid(valuesAt + 6).trimmed();
                    sql = QStringLiteral("INSERT ") + into.left(valuesAt) + QStringLiteral(" SELECT ") + values.mid(1, values.size() - 2)
                        + QStringLiteral(" FROM ") + row;
                }
                const auto t = TranslateStatement(s, sql);
                step.inserts.emplace_back(t, t->action ? nullptr : std::make_unique<BoundStatement>(s, *t, original));
            }
            steps.push_back(std::move(step));
        }
        std::vector<BindParam> ps = params;
        const size_t base = ps.size();
        for (int i = 0; i < n; ++i) {
            BindParam b;
            b.name = QStringLiteral("ORA$MTI%1").arg(i + 1);
            ps.push_back(b);
        }
        qint64 inserted = 0;
        for (const std::vector<QVariant> &r : rows) {
            for (int i = 0; i < n; ++i)
                ps[base + size_t(i)].value = r[size_t(i)];
            bool matched = false;
            for (const Step &step : steps) {
                if (step.isElse && matched)
                    break;
                if (step.check) {
                    step.check->bind(ps);
                    if (step.check->step() != SQLITE_ROW)
                        continue;
                    matched = true;
                }
                for (const auto &[t, st] : step.inserts) {
                    if (st) {
                        st->bind(ps);
                        st->step();
                        inserted += sqlite3_changes64(s.db());
                    } else {
                        s.actionRows = 0;
                        t->action(s, ps);
                        inserted += s.actionRows;
                    }
                }
                if (firstOnly && matched)
                    break;
            }
        }
        Exec(s.db(), QStringLiteral("RELEASE \"multi$\""));
        s.actionRows = inserted;
    } catch (...) {
        sqlite3_exec(s.db(), "ROLLBACK TO \"multi$\"; RELEASE \"multi$\"", nullptr, nullptr, nullptr);
        s.restoreDictionaryViews();
        throw;
    }
}

} // namespace

// INSERT ALL | FIRST [WHEN cond THEN] INTO ... [ELSE INTO ...] subquery. The subquery runs
// once; each of its rows goes through the INTO clauses as a one-row table of its columns,
// by the ordinary INSERT (so that constraints, defaults and triggers apply).
void Translator::parseMultitableInsert()
{
    expectW("INSERT");
    const bool firstOnly = atW("FIRST");
    next();
    using Branch = InsertBranch;
    std::vector<Branch> branches;
    const bool conditional = atW("WHEN");
    if (!conditional)
        branches.emplace_back();
    auto skipGroup = [&] {
        if (!skipParenthesized())
            fail(907, QStringLiteral("missing right parenthesis"), curPos());
    };
    auto parseInto = [&](Branch &b) {
        const int from = curPos();
        expectW("INTO");
        if (atEnd() || (cur().kind != TokenKind::Identifier && cur().kind != TokenKind::QuotedIdentifier))
            fail(903, QStringLiteral("invalid table name"), curPos());
        next();
        if (acceptS(".")) {
            if (atEnd())
                fail(903, QStringLiteral("invalid table name"), curPos());
            next();
        }
        if (!atEnd() && cur().kind == TokenKind::Identifier && !atW("VALUES") && !atW("INTO") && !atW("WHEN")
            && !atW("ELSE") && !atW("SELECT") && !atW("WITH"))
            next(); // an alias
        if (atS("(") && !atW("SELECT", 1) && !atW("WITH", 1))
            skipGroup();
        if (acceptW("VALUES")) {
            if (!atS("("))
                fail(906, QStringLiteral("missing left parenthesis"), curPos());
            skipGroup();
        }
        b.intos << text().mid(from, prevEnd() - from);
    };
    while (atW("INTO") || atW("WHEN") || atW("ELSE")) {
        if (acceptW("WHEN")) {
            if (!conditional)
                fail(928, QStringLiteral("missing SELECT keyword"), cur(-1).pos);
            const int from = curPos();
            int depth = 0;
            while (!atEnd() && !(depth == 0 && atW("THEN"))) {
                if (atS("("))
                    ++depth;
                else if (atS(")"))
                    --depth;
                next();
            }
            Branch b;
            b.condition = text().mid(from, prevEnd() - from).trimmed();
            expectW("THEN");
            if (b.condition.isEmpty())
                fail(936, QStringLiteral("missing expression"), curPos());
            branches.push_back(b);
            if (!atW("INTO"))
                fail(925, QStringLiteral("missing INTO keyword"), curPos());
        } else if (acceptW("ELSE")) {
            if (!conditional)
                fail(928, QStringLiteral("missing SELECT keyword"), cur(-1).pos);
            Branch b;
            b.isElse = true;
            branches.push_back(b);
            if (!atW("INTO"))
                fail(925, QStringLiteral("missing INTO keyword"), curPos());
        }
        while (atW("INTO"))
            parseInto(branches.back());
        if (branches.back().isElse)
            break;
    }
    if (branches.empty() || branches.front().intos.isEmpty())
        fail(925, QStringLiteral("missing INTO keyword"), curPos());
    if (!(atW("SELECT") || atW("WITH") || atS("(")))
        fail(928, QStringLiteral("missing SELECT keyword"), curPos());
    const QString query = text().mid(curPos()).trimmed();
    // The query must be one the engine can run; its own errors come now, not at execution.
    TranslateStatement(S, query);
    seek(int(tokens().size()));
    const QString original = text();
    T.retryOnLock = true; // a failure takes back all it did (its savepoint)
    T.action = [=](Session &s, std::vector<BindParam> &params) {
        RunMultitableInsert(s, params, branches, query, original, firstOnly);
    };
}

QString Translator::parseInsert()
{
    expectW("INSERT");
    expectW("INTO");
    Target t;
    parseTarget(t, "INSERT", true);
    if (t.triggered)
        return triggeredInsert(t);
    std::vector<const ColumnInfo *> listed;
    if (atS("(") && !atW("SELECT", 1)) {
        next();
        listed = insertColumnList(t);
    } else {
        listed = insertAllColumns(t);
    }
    QString sql;
    if (acceptW("VALUES")) {
        Scope sc;
        QStringList cols, vals;
        insertValues(t, listed, &sc, cols, vals);
        sql = QStringLiteral("INSERT INTO ") + t.obj.physical + QStringLiteral(" (") + cols.join(QLatin1Char(','))
            + QStringLiteral(") VALUES (") + vals.join(QLatin1Char(',')) + QLatin1Char(')');
    } else if (atW("SELECT") || atW("WITH") || atS("(")) {
        QStringList h;
        std::vector<OraType> ty;
        m_seqQuery = true;
        const QString q = parseQuery(nullptr, &h, &ty, false);
        if (size_t(h.size()) < listed.size())
            fail(947, QStringLiteral("not enough values"));
        if (size_t(h.size()) > listed.size())
            fail(913, QStringLiteral("too many values"));
        // The query's columns by position (its headings may repeat), each checked and
        // converted for its column.
        QStringList cols, vals, srcCols;
        for (size_t i = 0; i < listed.size(); ++i) {
            cols << QuoteName(listed[i]->name);
            srcCols << QStringLiteral("c%1").arg(i + 1);
            vals << coerce(t, *listed[i], QStringLiteral("\"src$\".c%1").arg(i + 1), 1, i < ty.size() ? ty[i] : OraType::Unknown);
        }
        sql = QStringLiteral("WITH \"src$\"(%1) AS (%2) INSERT INTO ").arg(srcCols.join(QLatin1Char(',')), q) + t.obj.physical
            + QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") + vals.join(QLatin1Char(','))
            + QStringLiteral(" FROM \"src$\" WHERE 1");
    } else {
        fail(926, QStringLiteral("missing VALUES keyword"), atEnd() ? text().size() : cur().pos);
    }
    sql += parseReturning(t);
    return sql;
}

} // namespace oda::embedded::translator
