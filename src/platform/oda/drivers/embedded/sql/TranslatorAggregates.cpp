// Aggregate calls (DISTINCT, KEEP, WITHIN GROUP, LISTAGG) and analytic windows (OVER with
// PARTITION BY, ORDER BY and frames).
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

Ex Translator::parseAggregate(Scope *sc, const QString &called)
{
    // APPROX_COUNT_DISTINCT(x) counts exactly, as COUNT(DISTINCT x).
    const bool approx = called == QLatin1String("APPROX_COUNT_DISTINCT");
    const QString fn = approx ? QStringLiteral("COUNT") : called;
    const auto wrapArg = std::exchange(m_aggArgWrap, nullptr);
    expectS("(");
    Ex e;
    e.aggregate = true;
    QString distinct;
    if (approx || acceptW("DISTINCT") || acceptW("UNIQUE"))
        distinct = QStringLiteral("DISTINCT ");
    else
        acceptW("ALL");
    QString arg;
    OraType argType = OraType::Unknown;
    bool argNarrow = false;
    QStringList inner; // aggregates in the argument
    aggregateArgument(sc, fn, approx, distinct, arg, argType, argNarrow, inner);
    if (wrapArg)
        arg = wrapArg(arg == QLatin1String("*") ? QStringLiteral("1") : arg);
    QString sep = QStringLiteral("NULL");
    bool truncate = false, withCount = true;
    QString indicator = QStringLiteral("'...'");
    // The separator and the sort keys are read per row too: inside the aggregate.
    ++m_aggDepth;
    struct AggDepth
    {
        int &d;
        ~AggDepth() { --d; }
    } aggDepth{m_aggDepth};
    if (fn == QLatin1String("LISTAGG")) {
        if (acceptS(","))
            sep = parseExpr(sc).sql;
        if (acceptW("ON")) {
            expectW("OVERFLOW");
            if (acceptW("TRUNCATE")) {
                truncate = true;
                if (cur().kind == TokenKind::String) {
                    indicator = QuoteLiteral(StringValue(text(), cur()));
                    next();
                }
                if (acceptW("WITHOUT")) {
                    expectW("COUNT");
                    withCount = false;
                } else if (acceptW("WITH")) {
                    expectW("COUNT");
                }
            } else {
                expectW("ERROR");
            }
        }
    }
    expectS(")");
    if (std::optional<Ex> l = listaggCall(sc, fn, distinct, arg, sep, indicator, truncate, withCount, e))
        return std::move(*l);
    if (std::optional<Ex> k = keepAggregate(sc, fn, distinct, arg, argType, e))
        return std::move(*k);
    QString name = fn;
    // The spread of the values, in decimals; MEDIAN the middle value.
    static const QSet<QString> spread = {QStringLiteral("STDDEV"), QStringLiteral("STDDEV_SAMP"), QStringLiteral("STDDEV_POP"),
                                         QStringLiteral("VARIANCE"), QStringLiteral("VAR_SAMP"), QStringLiteral("VAR_POP"),
                                         QStringLiteral("MEDIAN")};
    if (spread.contains(fn) || IsPairAggregate(fn))
        name = QStringLiteral("ORA_") + fn;
    // SUM and AVG add decimals exactly.
    if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG"))
        name = QStringLiteral("ORA_") + fn;
    // MIN and MAX in numeric order across the stored forms of NUMBER.
    if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && argType == OraType::Number && !argNarrow && !atW("OVER"))
        name = QStringLiteral("ORA_NUM") + fn;
    // and of zoned timestamps by their instant
    if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && argType == OraType::TimestampTZ && !atW("OVER"))
        name = QStringLiteral("ORA_TZ") + fn;
    if (!distinct.isEmpty() && atW("OVER")) {
        // SQLite has no DISTINCT in a window: COUNT, SUM and AVG count each value once
        // themselves; for MIN and MAX it changes nothing.
        if (fn == QLatin1String("COUNT") || fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
            --m_aggDepth;
            struct Back
            {
                int &d;
                ~Back() { ++d; }
            } back{m_aggDepth};
            const int overAt = index();
            e.sql = QStringLiteral("ora_distinct_") + fn.toLower() + QLatin1Char('(') + arg + QLatin1Char(')') + parseOver(sc);
            refuseOrderInWindow(overAt);
            e.type = OraType::Number;
            return e;
        }
        if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX"))
            distinct.clear();
        else
            fail(3001, QStringLiteral("unimplemented feature"), curPos());
    }
    QString argSql = arg;
    if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && atW("OVER")) {
        // SQLite's own window MIN and MAX compare stored forms: a NUMBER compares by its sort
        // key (the decimal it encodes), a zoned timestamp by its instant.
        if (argType == OraType::Number && !argNarrow)
            argSql = QStringLiteral("ora_numkey(") + arg + QLatin1Char(')');
        else if (argType == OraType::TimestampTZ && distinct.isEmpty())
            argSql = arg + kZonedCollation;
    }
    e.sql = name.toLower() + QLatin1Char('(') + distinct + argSql
        + (!distinct.isEmpty() && argType == OraType::TimestampTZ ? kZonedCollation : QString()) + QLatin1Char(')');
    e.type = (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) ? argType : OraType::Number;
    if (atW("OVER")) {
        const int overAt = index();
        e.sql += parseOver(sc);
        if (fn == QLatin1String("MEDIAN"))
            refuseOrderInWindow(overAt);
    } else {
        ++m_aggCalls;
        // MAX(COUNT(*)): the outer aggregate reads the inner ones' values per group.
        if (!inner.isEmpty() && m_innerAggs)
            fail(935, QStringLiteral("group function is nested too deeply"), curPos());
        for (const QString &in : std::as_const(inner)) {
            const QString alias = QStringLiteral("__n") + QString::number(m_nestedAggs.size() + 1);
            m_nestedAggs << in + QStringLiteral(" AS ") + QuoteName(alias);
            e.sql.replace(in, QuoteName(alias));
        }
        if (m_innerAggs)
            m_innerAggs->push_back(e.sql);
    }
    return e;
}

// The argument of an aggregate call (a pair for CORR, COVAR_ and REGR_), with its checks.
void Translator::aggregateArgument(Scope *sc, const QString &fn, bool approx, const QString &distinct, QString &arg,
                                   OraType &argType, bool &argNarrow, QStringList &inner)
{
    if (fn == QLatin1String("COUNT") && !approx && atS("*")) {
        next();
        arg = QStringLiteral("*");
    } else {
        // A window function may not stand inside an aggregate: ROWNUM there is the counter.
        const bool savedWhere = m_inWhere;
        m_inWhere = true;
        ++m_aggDepth;
        QStringList *const outerInner = m_innerAggs;
        m_innerAggs = &inner;
        const int argPos = curPos();
        Ex a = parseExpr(sc);
        refuseCondition(a);
        // CORR, COVAR_ and REGR_ take a pair (y, x).
        const bool pair = IsPairAggregate(fn);
        Ex b;
        int bPos = 0;
        if (pair) {
            if (!atS(","))
                fail(909, QStringLiteral("invalid number of arguments"));
            next();
            bPos = curPos();
            b = parseExpr(sc);
            refuseCondition(b);
        }
        m_innerAggs = outerInner;
        --m_aggDepth;
        m_inWhere = savedWhere;
        arg = a.sql;
        argType = a.type;
        argNarrow = a.narrow;
        if (pair) {
            if (!distinct.isEmpty())
                fail(30482, QStringLiteral("DISTINCT option not allowed for this function"), argPos);
            if (IsDateType(a.type) || IsIntervalType(a.type))
                inconsistent(OraType::Number, a.type, argPos);
            if (IsDateType(b.type) || IsIntervalType(b.type))
                inconsistent(OraType::Number, b.type, bPos);
            arg += QStringLiteral(", ") + b.sql;
        }
        static const QSet<QString> oneArg = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                             QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("STDDEV"),
                                             QStringLiteral("VARIANCE"), QStringLiteral("MEDIAN")};
        if (atS(",") && oneArg.contains(fn))
            fail(909, QStringLiteral("invalid number of arguments"));
        // Sums and spreads are of numbers (and intervals), not of dates.
        if (IsDateType(a.type)
            && (fn == QLatin1String("SUM") || fn == QLatin1String("AVG") || fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE")))
            inconsistent(OraType::Number, a.type, argPos);
    }
}

// LISTAGG after its arguments: WITHIN GROUP and OVER.
std::optional<Ex> Translator::listaggCall(Scope *sc, const QString &fn, const QString &distinct, const QString &arg,
                                           const QString &sep, const QString &indicator, bool truncate, bool withCount,
                                           Ex e)
{
    if (fn == QLatin1String("LISTAGG")) {
        // Our own aggregate (SQLite 3.40 has no ORDER BY inside an aggregate call): the
        // flags say DISTINCT, the overflow mode, WITH COUNT, then per sort key its direction
        // and where NULLs go.
        QString flags = QString(distinct.isEmpty() ? QLatin1Char('-') : QLatin1Char('D')) + (truncate ? QLatin1Char('T') : QLatin1Char('E'))
            + (withCount ? QLatin1Char('C') : QLatin1Char('N'));
        QStringList keys;
        if (acceptW("WITHIN")) {
            expectW("GROUP");
            expectS("(");
            if (!atW("ORDER"))
                expectW("ORDER");
            for (const OrderItem &o : parseOrderItems(sc, {})) {
                keys << o.e.sql;
                flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
                flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
            }
            expectS(")");
        }
        --m_aggDepth; // OVER's expressions are not inside the aggregate
        struct Back
        {
            int &d;
            ~Back() { ++d; }
        } back{m_aggDepth};
        e.sql = QStringLiteral("ora_listagg(%1, %2, %3, %4%5)")
                    .arg(arg, sep, QuoteLiteral(flags), indicator, keys.isEmpty() ? QString() : QStringLiteral(", ") + keys.join(QStringLiteral(", ")));
        e.type = OraType::Varchar2;
        if (atW("OVER"))
            e.sql += parseOver(sc);
        else
            ++m_aggCalls;
        return e;
    }
    return std::nullopt;
}

// An aggregate's KEEP (DENSE_RANK FIRST|LAST ORDER BY ...) clause.
std::optional<Ex> Translator::keepAggregate(Scope *sc, const QString &fn, const QString &distinct, const QString &arg,
                                             OraType argType, Ex e)
{
    if (atW("KEEP")) {
        // agg(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY keys): the aggregate over the rows
        // that sort first (or last) by the keys. Flags: F or L, then per key its direction
        // and where NULLs go, as LISTAGG's.
        static const QSet<QString> keepable = {QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("SUM"),
                                               QStringLiteral("AVG"), QStringLiteral("COUNT")};
        if (!keepable.contains(fn) || !distinct.isEmpty())
            fail(3001, QStringLiteral("unimplemented feature"));
        next();
        expectS("(");
        expectW("DENSE_RANK");
        const bool last = acceptW("LAST");
        if (!last)
            expectW("FIRST");
        if (!atW("ORDER"))
            expectW("ORDER");
        QString flags = last ? QStringLiteral("L") : QStringLiteral("F");
        QStringList keys;
        for (const OrderItem &o : parseOrderItems(sc, {})) {
            keys << o.e.sql;
            flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
            flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
        }
        expectS(")");
        if (atW("OVER"))
            fail(3001, QStringLiteral("unimplemented feature"));
        const bool star = fn == QLatin1String("COUNT") && arg == QLatin1String("*");
        e.sql = QStringLiteral("ora_keep(%1, %2, %3, %4)")
                    .arg(QuoteLiteral(star ? QStringLiteral("COUNT*") : fn), QuoteLiteral(flags), star ? QStringLiteral("1") : arg,
                         keys.join(QStringLiteral(", ")));
        e.type = (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) ? argType : OraType::Number;
        ++m_aggCalls;
        return e;
    }
    return std::nullopt;
}

// MEDIAN and RATIO_TO_REPORT take a partition only (ORA-30487 for ORDER BY in their window).
void Translator::refuseOrderInWindow(int overAt)
{
    for (int i = overAt; i < index(); ++i) {
        const Token &t = tokens()[size_t(i)];
        if (t.kind == TokenKind::Identifier && IdentifierValue(text(), t) == QLatin1String("ORDER"))
            fail(30487, QStringLiteral("ORDER BY not allowed here"), t.pos);
    }
}

// A RANGE or ROWS offset. SQLite takes no function call there: one without columns or
// binds is worked out here, to a number; from a datetime key it is in microseconds.
QString Translator::frameOffset(const Ex &n, bool dated)
{
    const bool ds = n.type == OraType::IntervalDS;
    if (!dated && !n.sql.contains(QLatin1Char('(')))
        return n.sql;
    sqlite3_stmt *st = nullptr;
    const QByteArray u = (QStringLiteral("SELECT ora_to_char(") + n.sql + QStringLiteral(")")).toUtf8();
    std::optional<double> v;
    if (!IsIntervalType(n.type) && sqlite3_prepare_v2(S.db(), u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st
        && sqlite3_bind_parameter_count(st) == 0 && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
        bool ok = false;
        const double d = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toDouble(&ok);
        if (ok)
            v = d;
    }
    sqlite3_finalize(st);
    if (!dated)
        return v ? QString::number(*v, 'g', 17) : n.sql;
    if (ds) // nanoseconds
        return QStringLiteral("((") + n.sql + QStringLiteral(") / 1000)");
    return v ? QString::number(std::llround(*v * 86400e6)) : QStringLiteral("((") + n.sql + QStringLiteral(") * 86400000000)");
}

// ordered: a ranking or offset function, whose window must sort (ORA-30485).
QString Translator::parseOver(Scope *sc, bool ordered)
{
    expectW("OVER");
    expectS("(");
    QString out = QStringLiteral(" OVER (");
    if (acceptW("PARTITION")) {
        expectW("BY");
        QStringList p;
        do {
            p << parseExpr(sc).sql;
        } while (acceptS(","));
        out += QStringLiteral("PARTITION BY ") + p.join(QStringLiteral(", "));
    }
    std::vector<OrderItem> order;
    if (atW("ORDER"))
        order = parseOrderItems(sc, {});
    if (ordered && order.empty())
        fail(30485, QStringLiteral("missing ORDER BY expression in the window specification"), curPos());
    QString frame;
    if (atW("ROWS") || atW("RANGE")) {
        // The window frame: SQLite writes it as Oracle does, but for a RANGE offset from a
        // datetime, which SQLite measures on a number.
        const bool range = atW("RANGE");
        const int framePos = curPos();
        frame += QLatin1Char(' ') + word();
        next();
        std::vector<std::pair<Ex, int>> offsets;
        const auto bound = [&] {
            if (acceptW("UNBOUNDED")) {
                const QString side = word();
                if (!acceptW("PRECEDING"))
                    expectW("FOLLOWING");
                return QStringLiteral(" UNBOUNDED ") + side;
            }
            if (acceptW("CURRENT")) {
                expectW("ROW");
                return QStringLiteral(" CURRENT ROW");
            }
            const int at = curPos();
            offsets.emplace_back(parseAdd(sc), at);
            const QString side = word();
            if (!acceptW("PRECEDING"))
                expectW("FOLLOWING");
            return QStringLiteral(" \x01") + QString::number(offsets.size() - 1) + QLatin1Char(' ') + side;
        };
        if (acceptW("BETWEEN")) {
            frame += QStringLiteral(" BETWEEN") + bound();
            expectW("AND");
            frame += QStringLiteral(" AND") + bound();
        } else {
            frame += bound();
        }
        const bool dated = range && !offsets.empty() && order.size() == 1 && IsDateType(order[0].e.type);
        if (range && !offsets.empty() && order.empty())
            fail(30485, QStringLiteral("missing ORDER BY expression in the window specification"), framePos);
        if (range && !offsets.empty() && order.size() > 1)
            fail(30486, QStringLiteral("invalid window aggregation group in the window specification"), framePos);
        if (dated)
            order[0].e.sql = QStringLiteral("ora_range_key(") + order[0].plainSql + QLatin1Char(')');
        for (size_t k = 0; k < offsets.size(); ++k) {
            const Ex &n = offsets[k].first;
            if (dated && n.type == OraType::IntervalYM) // months have no one length
                fail(3001, QStringLiteral("unimplemented feature"), offsets[k].second);
            frame.replace(QStringLiteral("\x01") + QString::number(k) + QLatin1Char(' '), frameOffset(n, dated) + QLatin1Char(' '));
        }
    }
    if (!order.empty())
        out += orderByText(order);
    expectS(")");
    return out + frame + QLatin1Char(')');
}

} // namespace oda::embedded::translator
