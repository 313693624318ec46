// The translator's entry points: a statement, an expression or a condition in, SQLite SQL and
// its binds out. DDL and other statements are handed to TranslateDdl.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded {

// Maps a declared type name to its OraType by testing prefixes in order. Prefix tests let a length
// or precision follow, so VARCHAR2(30) gives Varchar2 and NUMBER(10,2) gives Number. Names
// compared with == must match whole, and a name that passes no test gives Unknown.
OraType TypeFromName(const QString &typeName)
{
    const QString t = typeName.toUpper();
    // Both INTERVAL tests have to come before the number test: INTERVAL DAY(2) TO SECOND(6) also
    // starts with INT and would otherwise be taken for a Number.
    if (t.startsWith(QLatin1String("INTERVAL DAY")))
        return OraType::IntervalDS;
    if (t.startsWith(QLatin1String("INTERVAL YEAR")))
        return OraType::IntervalYM;
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("TEXT")))
        return OraType::Varchar2;
    if (t.startsWith(QLatin1String("NVARCHAR")))
        return OraType::NVarchar2;
    if (t.startsWith(QLatin1String("NCHAR")))
        return OraType::NChar;
    if (t.startsWith(QLatin1String("CHAR")))
        return OraType::Char;
    if (t.startsWith(QLatin1String("NUMBER")) || t.startsWith(QLatin1String("INT")) || t.startsWith(QLatin1String("FLOAT")) || t == QLatin1String("SMALLINT")
        || t.startsWith(QLatin1String("DEC")) || t.startsWith(QLatin1String("NUMERIC")) || t == QLatin1String("REAL"))
        return OraType::Number;
    if (t.startsWith(QLatin1String("BINARY_FLOAT")))
        return OraType::BinaryFloat;
    if (t.startsWith(QLatin1String("BINARY_DOUBLE")))
        return OraType::BinaryDouble;
    if (t == QLatin1String("DATE"))
        return OraType::Date;
    if (t.startsWith(QLatin1String("TIMESTAMP"))) {
        // TIMESTAMP(6) WITH LOCAL TIME ZONE holds both LOCAL and ZONE, so LOCAL is looked for
        // first; the other way round it would become TimestampTZ.
        if (t.contains(QLatin1String("LOCAL")))
            return OraType::TimestampLTZ;
        if (t.contains(QLatin1String("ZONE")))
            return OraType::TimestampTZ;
        return OraType::Timestamp;
    }
    if (t == QLatin1String("LONG RAW"))
        return OraType::LongRaw;
    if (t == QLatin1String("LONG"))
        return OraType::Long;
    if (t.startsWith(QLatin1String("RAW")))
        return OraType::Raw;
    if (t == QLatin1String("CLOB"))
        return OraType::Clob;
    if (t == QLatin1String("NCLOB"))
        return OraType::NClob;
    if (t == QLatin1String("BLOB"))
        return OraType::Blob;
    if (t == QLatin1String("ROWID"))
        return OraType::RowId;
    // Looks anywhere in the name, so an owner in front, as in SYS.XMLTYPE, still matches.
    if (t.contains(QLatin1String("XMLTYPE")))
        return OraType::XmlType;
    return OraType::Unknown;
}

} // namespace oda::embedded

namespace oda::embedded::translator {

void Translator::run()
{
    // word() only looks at the current token, so the parse method chosen below still starts at its
    // own keyword.
    const QString w = word();
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH") || atS("(")) {
        T.kind = StatementKind::Select;
        QStringList headings;
        m_fastOrder = true;
        m_seqQuery = true;
        T.sql = parseQuery(nullptr, &headings, &T.columnTypes, true);
        if (!atEnd() && atS(";"))
            next();
        if (!m_fastKeys.empty()) {
            // The parsed text holds a mark for each fast key. The copy is taken while the marks
            // are still there, then the loop fills them in twice: the general form into T.sql, the
            // fast form into the copy. The two statements differ only at those keys.
            QString fast = T.sql;
            for (const FastKey &k : m_fastKeys) {
                T.sql.replace(k.mark, k.general);
                fast.replace(k.mark, k.fast);
            }
            // A second run of the first row would advance a sequence again.
            if (m_nextvalSeen.isEmpty())
                T.fastSql = fast;
            else
                T.orderProbes.clear();
        }
    } else if (w == QLatin1String("INSERT") && (atW("ALL", 1) || atW("FIRST", 1))) {
        // Tested ahead of the plain INSERT branch, which would match the same first word.
        T.kind = StatementKind::Insert;
        parseMultitableInsert();
    } else if (w == QLatin1String("INSERT")) {
        T.kind = StatementKind::Insert;
        T.sql = parseInsert();
    } else if (w == QLatin1String("UPDATE")) {
        T.kind = StatementKind::Update;
        T.sql = parseUpdate();
    } else if (w == QLatin1String("DELETE")) {
        T.kind = StatementKind::Delete;
        T.sql = parseDelete();
    } else if (w == QLatin1String("MERGE")) {
        T.kind = StatementKind::Merge;
        parseMerge();
    } else {
        fail(900, QStringLiteral("invalid SQL statement"));
    }
    if (T.kind != StatementKind::Select)
        T.isDml = true;
    // One semicolon after a query was consumed above; a second one, or any other leftover token,
    // ends here with ORA-00933.
    if (!atEnd())
        fail(933, QStringLiteral("SQL command not properly ended"));
}

// Expressions for CHECK constraints, DEFAULT values and virtual columns.
QString Translator::expressionOnly(OraType *type)
{
    Scope sc;
    Ex e = parseExpr(&sc);
    // The whole text must be one expression: in "1 + 2 x" the x is left over and raises the error.
    if (!atEnd())
        fail(933, QStringLiteral("SQL command not properly ended"));
    if (type)
        *type = e.type;
    return e.sql;
}

QString Translator::conditionForColumns(const QString &owner, const QString &table)
{
    Scope sc;
    ScopeTable st;
    st.alias = table;
    st.obj.owner = owner;
    st.obj.name = table;
    // cols, types and narrow are parallel: each column adds one entry to each, so an index means
    // the same column in all three.
    for (const ColumnInfo &c : S.columns(owner, table)) {
        st.cols << c.name;
        st.types.push_back(TypeFromName(c.dataType));
        st.narrow.push_back(NarrowNumber(c));
    }
    sc.tables.push_back(st);
    Ex e = parseExpr(&sc);
    if (!atEnd())
        fail(933, QStringLiteral("SQL command not properly ended"));
    return e.sql;
}

} // namespace oda::embedded::translator

namespace oda::embedded {

using translator::Translator;

namespace {

// The rows SELECT ... FOR UPDATE locks: its query with only the ROWID in the select list. A
// join (whose ROWID is ambiguous), a view or a select list with binds of its own leaves it
// without, and its tables are locked whole.
void AddLockRows(Session &s, const QString &sql, Translation &t)
{
    Parser p(sql);
    // A query that opens with WITH or a parenthesis stops here and gets no lockRowsSql.
    if (!p.acceptW("SELECT"))
        return;
    // Finds the FROM of the outer query by counting parentheses. In SELECT (SELECT MAX(x) FROM b)
    // FROM a the first FROM is at depth 1 and is passed over; the second, at depth 0, ends the
    // scan.
    int depth = 0;
    for (; !p.atEnd(); p.next()) {
        if (p.atS("("))
            ++depth;
        else if (p.atS(")"))
            --depth;
        else if (depth == 0 && p.atW("FROM"))
            break;
    }
    if (p.atEnd())
        return;
    // A failure in the ROWID form must not fail the statement itself, which is already translated,
    // so the error is dropped and lockRowsSql is left unset.
    try {
        Translation rows;
        // Everything from FROM onward is kept as written, including the FOR UPDATE clause. Calling
        // run() directly, not TranslateStatement, keeps this from asking for lock rows again.
        Translator tr(s, QStringLiteral("SELECT ROWID ") + sql.mid(p.curPos()), rows, false);
        tr.run();
        // The binds must be equal so that the values given for the main query also fit this one,
        // in the same order.
        if (rows.binds == t.binds && rows.bindQuoted == t.bindQuoted && rows.kind == StatementKind::Select)
            t.lockRowsSql = rows.sql;
    } catch (const EOraError &) {
    }
}

} // namespace

std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql)
{
    return TranslateStatement(s, sql, false);
}

std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql, bool lobLocators)
{
    auto t = std::make_shared<Translation>();
    Parser probe(sql);
    const QString first = probe.word();
    // Text without a single token is refused here, before the first word decides the route.
    if (probe.atEnd())
        Throw(900, QStringLiteral("invalid SQL statement"), 0);
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") || first == QLatin1String("INSERT")
        || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE") || first == QLatin1String("MERGE")
        || probe.atS("(")) {
        Translator tr(s, sql, *t, lobLocators);
        tr.run();
        // forUpdate is known only once run() has parsed the statement, so the check has to follow
        // it.
        if (t->forUpdate && t->kind == StatementKind::Select)
            AddLockRows(s, sql, *t);
        return t;
    }
    if (!TranslateDdl(s, sql, probe.tokens(), *t))
        Throw(900, QStringLiteral("invalid SQL statement"), probe.atEnd() ? 0 : probe.cur().pos);
    return t;
}

QString TranslateExpression(Session &s, const QString &expr, OraType *type)
{
    // This Translation is local and ends with the call: only the SQL text and the type reach the
    // caller, not any binds collected. TranslateExpressionWithBinds keeps them.
    Translation t;
    Translator tr(s, expr, t);
    return tr.expressionOnly(type);
}

QString TranslateCondition(Session &s, const QString &expr, const QString &owner, const QString &table)
{
    Translation t;
    Translator tr(s, expr, t);
    return tr.conditionForColumns(owner, table);
}

std::shared_ptr<Translation> TranslateExpressionWithBinds(Session &s, const QString &expr)
{
    auto t = std::make_shared<Translation>();
    Translator tr(s, expr, *t);
    OraType ty = OraType::Unknown;
    // Wraps the expression as a query of one column, so it can be run like any SELECT.
    // expressionOnly also sets ty, which is why the column type is added after this line.
    t->sql = QStringLiteral("SELECT ") + tr.expressionOnly(&ty);
    t->columnTypes.push_back(ty);
    t->kind = StatementKind::Select;
    return t;
}

} // namespace oda::embedded
