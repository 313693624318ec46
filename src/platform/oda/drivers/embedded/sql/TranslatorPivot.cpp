// PIVOT and UNPIVOT in the FROM clause, rewritten as grouped and unioned subqueries.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

bool Translator::atPivot()
{
    return (atW("PIVOT") && (atS("(", 1) || atW("XML", 1)))
        || (atW("UNPIVOT") && (atS("(", 1) || atW("INCLUDE", 1) || atW("EXCLUDE", 1)));
}

// source PIVOT (...) or UNPIVOT (...) [alias]: a sub-select over the source, which is the
// only table its expressions read.
QString Translator::pivotItem(Scope *sc, const QString &sourceSql, const ScopeTable &source, QStringList &aliases)
{
    Scope ps;
    ps.parent = sc->parent;
    ps.tables.push_back(source);
    // The clause's expressions belong to no block: they neither make the block around an
    // aggregate query nor count as its columns.
    const int aggCalls = m_aggCalls, aggDepth = m_aggDepth;
    std::vector<BareColumn> *const bareCols = m_bareCols;
    m_bareCols = nullptr;
    m_aggDepth = 0;
    ScopeTable out;
    const QString sql = atW("PIVOT") ? pivot(ps, sourceSql, out) : unpivot(ps, sourceSql, out);
    m_aggCalls = aggCalls;
    m_aggDepth = aggDepth;
    m_bareCols = bareCols;
    if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
        || cur().kind == TokenKind::QuotedIdentifier)
        out.alias = ident();
    sc->tables.push_back(out);
    if (!out.alias.isEmpty())
        aliases << out.alias;
    return QLatin1Char('(') + sql + QLatin1Char(')') + (out.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(out.alias));
}

// The source's columns other than the used ones, into out as they are; their names as SQL.
QStringList Translator::passColumns(const ScopeTable &src, const QSet<QString> &used, ScopeTable &out)
{
    QStringList names;
    for (size_t i = 0; i < size_t(src.cols.size()); ++i) {
        if (used.contains(src.cols[qsizetype(i)]))
            continue;
        names << QuoteName(src.cols[qsizetype(i)]);
        out.cols << src.cols[qsizetype(i)];
        out.types.push_back(i < src.types.size() ? src.types[i] : OraType::Unknown);
        out.narrow.push_back(i < src.narrow.size() && src.narrow[i]);
    }
    return names;
}

// ORA-00947 for fewer values than names, ORA-00913 for more.
void Translator::checkValueCount(size_t got, size_t wanted, int pos)
{
    if (got < wanted)
        fail(947, QStringLiteral("not enough values"), pos);
    if (got > wanted)
        fail(913, QStringLiteral("too many values"), pos);
}

// The column name of a value of an IN list without an alias: its text as written, a
// number's or a literal's with its quotes.
QString Translator::valueName(int from, int to) const
{
    const Token &a = tokens()[size_t(from)];
    const Token &b = tokens()[size_t(to - 1)];
    QString n = text().mid(a.pos, b.pos + b.len - a.pos);
    if (a.kind == TokenKind::String && from + 1 == to)
        return n;
    return n.toUpper();
}

// Whether a token between from and to names one of the source's columns.
QSet<QString> Translator::namedColumns(const ScopeTable &t, int from, int to) const
{
    QSet<QString> out;
    for (int i = from; i < to; ++i) {
        const Token &tk = tokens()[size_t(i)];
        if (tk.kind != TokenKind::Identifier && tk.kind != TokenKind::QuotedIdentifier)
            continue;
        const QString v = IdentifierValue(text(), tk);
        if (t.cols.contains(v))
            out.insert(v);
    }
    return out;
}

// PIVOT (agg(x) [AS a], ... FOR c | (c, ...) IN (v [AS n], ...)): grouped by the source's
// other columns, one aggregate per value and aggregate, each over the rows with the value.
QString Translator::pivot(Scope &ps, const QString &sourceSql, ScopeTable &out)
{
    const ScopeTable &src = ps.tables[0];
    next();
    if (atW("XML"))
        fail(3001, QStringLiteral("unimplemented feature"), curPos());
    expectS("(");
    struct Agg
    {
        int from, to;
        QString alias;
    };
    std::vector<Agg> aggs;
    const int clauseFrom = index();
    do {
        Agg a;
        a.from = index();
        const int pos = curPos();
        const Ex e = parseExpr(&ps);
        if (!e.aggregate)
            fail(56902, QStringLiteral("expect aggregate function inside pivot operation"), pos);
        a.to = index();
        if (acceptW("AS") || (cur().kind == TokenKind::Identifier && !atW("FOR")) || cur().kind == TokenKind::QuotedIdentifier)
            a.alias = ident();
        aggs.push_back(a);
    } while (acceptS(","));
    expectW("FOR");
    std::vector<Ex> fors;
    const bool list = acceptS("(");
    do {
        fors.push_back(parseAdd(&ps));
    } while (list && acceptS(","));
    if (list)
        expectS(")");
    const QSet<QString> used = namedColumns(src, clauseFrom, index());
    expectW("IN");
    expectS("(");
    if (atW("ANY") || atW("SELECT"))
        fail(3001, QStringLiteral("unimplemented feature"), curPos());
    struct Value
    {
        QString cond, name;
    };
    std::vector<Value> values;
    do {
        const int from = index();
        std::vector<Ex> vs;
        if (fors.size() > 1) {
            expectS("(");
            do {
                vs.push_back(parseAdd(&ps));
            } while (acceptS(","));
            expectS(")");
        } else {
            vs.push_back(parseAdd(&ps));
        }
        checkValueCount(vs.size(), fors.size(), tokens()[size_t(from)].pos);
        Value v;
        QStringList conds;
        for (size_t k = 0; k < vs.size(); ++k)
            conds << equality(fors[k], vs[k]);
        v.cond = conds.join(QStringLiteral(" AND "));
        if (fors.size() > 1) {
            QStringList names;
            for (int i = from + 1, start = from + 1; i < index(); ++i) {
                const Token &tk = tokens()[size_t(i)];
                if (tk.kind == TokenKind::Symbol && (TokenText(text(), tk) == QLatin1String(",") || i == index() - 1)) {
                    names << valueName(start, i);
                    start = i + 1;
                }
            }
            v.name = names.join(QLatin1Char('_'));
        } else {
            v.name = valueName(from, index());
        }
        if (acceptW("AS") || cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier)
            v.name = ident();
        values.push_back(v);
    } while (acceptS(","));
    expectS(")");
    expectS(")");
    const int end = index();
    const QStringList groups = passColumns(src, used, out);
    QStringList items = groups;
    for (const Value &v : values) {
        for (const Agg &a : aggs) {
            seek(a.from);
            const QString cond = v.cond;
            m_aggArgWrap = [cond](const QString &arg) { return QStringLiteral("CASE WHEN ") + cond + QStringLiteral(" THEN ") + arg + QStringLiteral(" END"); };
            const Ex e = parseExpr(&ps);
            m_aggArgWrap = nullptr;
            const QString name = a.alias.isEmpty() ? v.name : v.name + QLatin1Char('_') + a.alias;
            items << e.sql + QStringLiteral(" AS ") + QuoteName(name);
            out.cols << name;
            out.types.push_back(e.type);
            out.narrow.push_back(false);
        }
    }
    seek(end);
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sourceSql
        + (groups.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", ")));
}

// UNPIVOT [INCLUDE | EXCLUDE NULLS] (v | (v, ...) FOR n IN (c | (c, ...) [AS 'label'], ...)):
// each source row once per entry of the list, in the list's order, the entry's columns as v
// and its label as n; rows whose v are all NULL are left out unless INCLUDE NULLS.
QString Translator::unpivot(Scope &ps, const QString &sourceSql, ScopeTable &out)
{
    const ScopeTable &src = ps.tables[0];
    next();
    bool includeNulls = false;
    if (acceptW("INCLUDE")) {
        expectW("NULLS");
        includeNulls = true;
    } else if (acceptW("EXCLUDE")) {
        expectW("NULLS");
    }
    expectS("(");
    const auto names = [&] {
        QStringList n;
        const bool list = acceptS("(");
        do {
            n << ident();
        } while (list && acceptS(","));
        if (list)
            expectS(")");
        return n;
    };
    const QStringList measures = names();
    expectW("FOR");
    const QStringList labels = names();
    expectW("IN");
    expectS("(");
    struct Entry
    {
        std::vector<Ex> cols;
        QStringList labels;
    };
    std::vector<Entry> entries;
    QSet<QString> used;
    do {
        Entry en;
        const int from = index();
        const bool list = acceptS("(");
        QStringList written;
        do {
            const int at = index();
            Ex c = parsePrimary(&ps);
            if (!c.isColumn)
                fail(904, QStringLiteral("invalid identifier"), tokens()[size_t(at)].pos);
            used.insert(c.colName);
            written << c.colName;
            en.cols.push_back(c);
        } while (list && acceptS(","));
        if (list)
            expectS(")");
        checkValueCount(en.cols.size(), size_t(measures.size()), tokens()[size_t(from)].pos);
        if (acceptW("AS")) {
            const bool llist = acceptS("(");
            do {
                en.labels << parseAdd(&ps).sql;
            } while (llist && acceptS(","));
            if (llist)
                expectS(")");
        } else {
            // Without a label each name column gets the names of the entry's columns.
            const QString joined = written.join(QLatin1Char('_'));
            for (int k = 0; k < labels.size(); ++k)
                en.labels << QuoteLiteral(labels.size() == written.size() ? written[k] : joined);
        }
        checkValueCount(size_t(en.labels.size()), size_t(labels.size()), tokens()[size_t(from)].pos);
        entries.push_back(en);
    } while (acceptS(","));
    expectS(")");
    expectS(")");
    QStringList items = passColumns(src, used, out), rows, kept;
    for (int k = 0; k < labels.size(); ++k) {
        items << QStringLiteral("\"__u\".\"l%1\" AS ").arg(k) + QuoteName(labels[k]);
        out.cols << labels[k];
        out.types.push_back(OraType::Varchar2);
        out.narrow.push_back(false);
    }
    for (int m = 0; m < measures.size(); ++m) {
        QStringList whens;
        for (size_t e = 0; e < entries.size(); ++e)
            whens << QStringLiteral("WHEN %1 THEN %2").arg(e).arg(entries[e].cols[size_t(m)].sql);
        items << QStringLiteral("CASE \"__u\".\"n\" ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" END AS ") + QuoteName(measures[m]);
        kept << QuoteName(measures[m]) + QStringLiteral(" IS NOT NULL");
        out.cols << measures[m];
        out.types.push_back(entries[0].cols[size_t(m)].type);
        out.narrow.push_back(false);
    }
    QStringList labelCols{QStringLiteral("\"n\"")};
    for (int k = 0; k < labels.size(); ++k)
        labelCols << QStringLiteral("\"l%1\"").arg(k);
    for (size_t e = 0; e < entries.size(); ++e)
        rows << QStringLiteral("SELECT %1 AS \"n\"").arg(e) + [&] {
            QString r;
            for (int k = 0; k < labels.size(); ++k)
                r += QStringLiteral(", %1 AS \"l%2\"").arg(entries[e].labels[k]).arg(k);
            return r;
        }();
    // CROSS JOIN keeps the source as the outer loop: each row's entries come together.
    QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sourceSql
        + QStringLiteral(" CROSS JOIN (") + rows.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") AS \"__u\"");
    if (!includeNulls)
        sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE ") + kept.join(QStringLiteral(" OR "));
    return sql;
}

} // namespace oda::embedded::translator
