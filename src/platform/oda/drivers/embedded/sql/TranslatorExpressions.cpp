// Expressions: arithmetic with dates and intervals, literals, binds, CASE and DECODE, sequences,
// primaries, cursor expressions, calls of stored and package functions, type names.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// ---- binds
QString Translator::bindRef(const Token &t)
{
    // Both the key and the stored name come from this value. An unquoted name is keyed in upper
    // case and a quoted one behind a leading double quote, so :id and :ID share one slot while
    // :"ID" gets its own.
    const QString name = IdentifierValue(text(), t);
    const bool quoted = TokenText(text(), t).mid(1).startsWith(QLatin1Char('"'));
    const QString key = quoted ? QStringLiteral("\"") + name : name.toUpper();
    auto it = m_bindIndex.find(key);
    int idx;
    if (it == m_bindIndex.end()) {
        // The slot is the bind's position in T.binds, so the size has to be read before the name
        // is appended. T.binds and T.bindQuoted grow together and must stay parallel.
        idx = int(T.binds.size());
        m_bindIndex.insert(key, idx);
        T.binds << name;
        T.bindQuoted.push_back(quoted);
    } else {
        idx = *it;
    }
    // SQLite numbers its parameters from 1, hence the + 1. A repeated name yields the same number
    // again: :a, :b, :A become ?1, ?2, ?1.
    return QStringLiteral("?%1").arg(idx + 1);
}

// Parses the operators ||, + and -, which share one precedence level and group to the left. Each
// round folds the operand on the right into l, so a - b + c becomes ora_sub(a, b) first and then
// ora_add of that result and c.
Ex Translator::parseAdd(Scope *sc)
{
    Ex l = parseMul(sc);
    for (;;) {
        if (atS("||")) {
            // A DATE operand becomes text in the session's date format.
            const auto asText = [](const Ex &x) { return textOf(x); };
            refuseCondition(l);
            QStringList parts{asText(l)};
            bool plus = l.hasPlus;
            QString plusAlias = l.plusAlias;
            // A run of || is gathered into one call: a || b || c gives ora_concat(a, b, c) and not
            // a nest of calls. The run ends at the first other operator, and the outer loop then
            // goes on with the concatenation as its left operand.
            while (acceptS("||")) {
                Ex r = parseMul(sc);
                refuseCondition(r);
                parts << asText(r);
                if (r.hasPlus) {
                    plus = true;
                    plusAlias = r.plusAlias;
                }
            }
            // The result starts from a fresh Ex, so marks that described only an operand, such as
            // isColumn, narrow or isNullLit, don't leak into the sum or concatenation. Whatever
            // must survive, like hasPlus and its alias, is copied by hand.
            Ex e;
            e.sql = QStringLiteral("ora_concat(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
            e.type = OraType::Varchar2;
            e.hasPlus = plus;
            e.plusAlias = plusAlias;
            l = e;
            continue;
        }
        if (atS("+") || atS("-")) {
            // The operator has to be remembered before next() moves past it.
            const bool add = atS("+");
            next();
            Ex r = parseMul(sc);
            refuseCondition(l);
            refuseCondition(r);
            Ex e;
            e.hasPlus = l.hasPlus || r.hasPlus;
            e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
            const bool ln = l.type == OraType::Number, rn = r.type == OraType::Number;
            // Intervals are handled ahead of the date and number rules below, which know nothing
            // of them. intervalSum also sets e.type through its last argument, so the wideInterval
            // line has to come after the call.
            if (IsIntervalType(l.type) || IsIntervalType(r.type)) {
                e.sql = intervalSum(l, r, add, e.type);
                e.wideInterval = e.type == OraType::IntervalDS && (l.wideInterval || r.wideInterval);
                l = e;
                continue;
            }
            // Two DATEs differ by a NUMBER of days; where a TIMESTAMP takes part, by an
            // INTERVAL DAY(9) TO SECOND(9).
            if (!add && IsDateType(l.type) && IsDateType(r.type) && (l.type != OraType::Date || r.type != OraType::Date)) {
                // DATE minus DATE doesn't come this way: it falls through to ora_sub below and
                // gets type Number.
                e.sql = QStringLiteral("ora_ts_diff(") + l.sql + QStringLiteral(", ") + r.sql + QLatin1Char(')');
                e.type = OraType::IntervalDS;
                e.wideInterval = true;
                l = e;
                continue;
            }
            if (add && IsDateType(l.type) && IsDateType(r.type))
                fail(975, QStringLiteral("date + date not allowed"));
            // Whole-number literals add in SQLite; anything else adds as decimals.
            const auto wholeLiteral = [](const QString &x) {
                // At most 17 digits pass, so the sum of two such literals stays below 2 x 10^17
                // and fits SQLite's 64-bit integer. The test reads the SQL text, so a previous sum
                // no longer counts as a literal: 1 + 2 + 3 becomes ora_add((1 + 2), 3).
                return !x.isEmpty() && std::all_of(x.begin(), x.end(), [](QChar c) { return c.isDigit(); }) && x.size() < 18;
            };
            if (ln && rn && wholeLiteral(l.sql) && wholeLiteral(r.sql)) {
                e.sql = QStringLiteral("(%1 %2 %3)").arg(l.sql, add ? QStringLiteral("+") : QStringLiteral("-"), r.sql);
                e.type = OraType::Number;
            } else {
                // A date or timestamp combined with something that is not a date is typed DATE.
                // With no date involved, a NUMBER on one side makes the result a NUMBER only if
                // the other side's type is known; otherwise the type is left at its default.
                e.sql = QStringLiteral("%1(%2, %3)").arg(add ? QStringLiteral("ora_add") : QStringLiteral("ora_sub"), l.sql, r.sql);
                if (IsDateType(l.type) && IsDateType(r.type))
                    e.type = OraType::Number;
                else if (IsDateType(l.type) || IsDateType(r.type))
                    e.type = OraType::Date;
                else if ((ln || rn) && !(IsDateType(l.type) || IsDateType(r.type)) && (l.type != OraType::Unknown && r.type != OraType::Unknown))
                    e.type = OraType::Number;
            }
            l = e;
            continue;
        }
        return l;
    }
}

// INTERVAL 'text' leading [(precision)] [TO trailing [(precision)]]
Ex Translator::parseIntervalLiteral()
{
    // The caller has already consumed the word INTERVAL, so the token before the cursor is the one
    // that errors about the whole literal point at. The cursor must stand on the string.
    const int pos = tokens()[size_t(index() - 1)].pos;
    const QString lit = StringValue(text(), cur());
    next();
    // The unit lambda writes this variable through its reference capture each time a precision is
    // given, for the trailing field as well as the leading one.
    int precision = 2; // of the leading field
    const auto unit = [&] {
        const QString u = word();
        static const QStringList units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                          QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
        if (!units.contains(u))
            fail(905, QStringLiteral("missing keyword"));
        next();
        if (acceptS("(")) {
            // Only the first number in the parentheses is the field's precision. SECOND(2, 6) sets
            // 2, and the 6 is checked to be a number and then skipped.
            bool first = true;
            do {
                if (cur().kind != TokenKind::Number)
                    fail(1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
                if (first)
                    precision = TokenText(text(), cur()).toInt();
                first = false;
                next();
            } while (acceptS(","));
            expectS(")");
        }
        return u;
    };
    const QString leading = unit();
    // The copy must be taken before the trailing unit is parsed, since that may overwrite
    // precision. In DAY(3) TO SECOND(6) the leading precision is 3, although the variable ends up
    // as 6.
    const int leadingPrecision = precision;
    const QString trailing = acceptW("TO") ? unit() : QString();
    bool ym = false;
    qint64 value = 0;
    if (!ParseIntervalLiteral(lit, leading, trailing, ym, value))
        fail(1867, QStringLiteral("the interval is invalid"), pos);
    // The leading field has at most its precision's digits (2 unless given).
    {
        // Steps over blanks and the sign, because only digits count towards the precision.
        int k = 0;
        while (k < lit.size() && (lit[k].isSpace() || lit[k] == QLatin1Char('+') || lit[k] == QLatin1Char('-')))
            ++k;
        int digits = 0;
        // Leading zeros don't count, but the last digit is kept even when it is a zero: '007'
        // counts as one digit and '0' as one as well. '-100' DAY has three digits, more than the
        // default of 2, and fails with ORA-01873.
        while (k < lit.size() && lit[k] == QLatin1Char('0') && k + 1 < lit.size() && lit[k + 1].isDigit())
            ++k;
        while (k + digits < lit.size() && lit[k + digits].isDigit())
            ++digits;
        if (digits > leadingPrecision)
            fail(1873, QStringLiteral("the leading precision of the interval is too small"), pos);
    }
    Ex e;
    // An interval is carried in SQL as one whole number. The parentheses matter for negative
    // values: intervalSum may put a minus sign in front, and -(-5) is a number where --5 would
    // start an SQL comment.
    e.sql = QStringLiteral("(") + QString::number(value) + QLatin1Char(')');
    e.type = ym ? OraType::IntervalYM : OraType::IntervalDS;
    return e;
}

// A date or timestamp plus or minus an interval, or two intervals of one kind.
QString Translator::intervalSum(const Ex &l, const Ex &r, bool add, OraType &type)
{
    // The flag passed as the last argument tells the SQL function whether the operand is a
    // timestamp ("1") or a plain DATE ("0"). An operand of unknown type counts as a DATE here,
    // which agrees with the result type chosen below.
    const auto stamp = [](OraType t) { return IsDateType(t) && t != OraType::Date ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto fn = [](OraType t) { return t == OraType::IntervalYM ? QStringLiteral("ora_add_ym(") : QStringLiteral("ora_add_ds("); };
    const bool li = IsIntervalType(l.type), ri = IsIntervalType(r.type);
    // Two intervals of one kind are whole numbers in the same unit, so SQLite's own + and - do.
    // Year-month and day-second intervals have no common unit, hence ORA-00932 when they are
    // mixed.
    if (li && ri) {
        if (l.type != r.type)
            fail(932, QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH"));
        type = l.type;
        return QStringLiteral("(") + l.sql + (add ? QStringLiteral(" + ") : QStringLiteral(" - ")) + r.sql + QLatin1Char(')');
    }
    if (ri && (IsDateType(l.type) || l.type == OraType::Unknown)) {
        // An operand of unknown type, such as a bind, is taken to be a DATE so that :d + INTERVAL
        // '1' DAY translates.
        type = l.type == OraType::Unknown ? OraType::Date : l.type;
        return fn(r.type) + l.sql + QStringLiteral(", ") + (add ? r.sql : QStringLiteral("-") + r.sql) + QStringLiteral(", ")
            + stamp(l.type) + QLatin1Char(')');
    }
    // The interval may come first only in an addition. The operands are swapped so that the SQL
    // function gets the date first in either order; an interval minus a date reaches the error
    // below.
    if (li && add && (IsDateType(r.type) || r.type == OraType::Unknown)) {
        type = r.type == OraType::Unknown ? OraType::Date : r.type;
        return fn(l.type) + r.sql + QStringLiteral(", ") + l.sql + QStringLiteral(", ") + stamp(r.type) + QLatin1Char(')');
    }
    fail(932, QStringLiteral("inconsistent datatypes: expected DATE got INTERVAL"));
}

// Parses * and / to the left, one level tighter than parseAdd, and sends both through the ora_mul
// and ora_div functions. Types are checked after both operands are parsed, since the right one may
// be what makes the pair illegal.
Ex Translator::parseMul(Scope *sc)
{
    Ex l = parseUnary(sc);
    while (atS("*") || atS("/")) {
        const bool mul = atS("*");
        next();
        // Kept so that a type error about the right operand can point at its start; by then the
        // cursor is past it.
        const int rPos = curPos();
        Ex r = parseUnary(sc);
        refuseCondition(l);
        refuseCondition(r);
        // A datetime is never multiplied nor divided.
        if (!IsIntervalType(l.type) && !IsIntervalType(r.type) && (IsDateType(l.type) || IsDateType(r.type)))
            inconsistent(OraType::Number, IsDateType(l.type) ? l.type : r.type, IsDateType(r.type) ? rPos : curPos());
        Ex e;
        e.hasPlus = l.hasPlus || r.hasPlus;
        e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
        // Both texts go into a single arg() call. Chained calls would search the text already
        // inserted and could replace a %2 that belongs to a string literal in the left operand.
        e.sql = mul ? QStringLiteral("ora_mul(%1, %2)").arg(l.sql, r.sql) : QStringLiteral("ora_div(%1, %2)").arg(l.sql, r.sql);
        e.type = OraType::Number;
        // An interval times (or by) a number stays an interval of whole units.
        if (IsIntervalType(l.type) != IsIntervalType(r.type) && (mul || IsIntervalType(l.type))) {
            if (IsDateType(l.type) || IsDateType(r.type))
                fail(932, QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL"));
            // Reached with exactly one interval, either in a product or as the dividend: an
            // interval * 2 becomes ora_interval_whole(ora_mul(interval, 2)) and keeps the
            // interval's type.
            e.type = IsIntervalType(l.type) ? l.type : r.type;
            e.sql = QStringLiteral("ora_interval_whole(") + e.sql + QLatin1Char(')');
        } else if (IsIntervalType(l.type) || IsIntervalType(r.type)) {
            // What is left is two intervals, or a number divided by an interval; neither has a
            // meaning.
            fail(932, QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL"));
        }
        l = e;
    }
    return l;
}

// A literal beyond SQLite's INTEGER and 15-digit REAL becomes the stored form of its exact
// value (a blob literal), so that it compares equal to the stored column values.
void Translator::numberLiteral(Ex &e)
{
    // On entry e.sql holds the literal's digits with any type suffix removed. Text that doesn't
    // parse as a decimal is left as it is, with narrow unset.
    const QByteArray text = e.sql.toLatin1();
    dec::Decimal d;
    if (!dec::Parse(text.constData(), size_t(text.size()), d))
        return;
    dec::Normalize(d);
    // The value is coef x 10^exp, so lead is the number of digits before the decimal point. For 12
    // x 10^2, digits is 2 and lead is 4.
    const int digits = dec::Digits(d.coef), lead = digits + d.exp;
    // Whole numbers of up to 18 digits fit SQLite's 64-bit integer. narrow marks an expression
    // that SQLite can hold as a native number, which parseUnary relies on when it negates.
    if (d.coef == 0 || (d.exp >= 0 && lead <= 18)) {
        e.narrow = true;
        // A whole number written with a point or an exponent is spelled out in digits, because
        // SQLite would read the original as a REAL: 1e3 has coef 1 and exp 3 and becomes 1000.
        if (d.coef != 0 && !std::all_of(e.sql.begin(), e.sql.end(), [](QChar c) { return c.isDigit(); }))
            e.sql = QString::fromStdString(dec::ToText(dec::Decimal{d.coef * dec::Pow10(d.exp), 0}));
        else if (d.coef == 0)
            e.sql = QStringLiteral("0");
        return;
    }
    if (!dec::InRange(d))
        return; // a double for BINARY_DOUBLE; as a NUMBER it overflows where it is stored
    // Up to 15 significant digits survive in a double, so the text can stay: 1.5 has two digits
    // and remains 1.5. 1e20 ends up here too, too long for an integer but with only one
    // significant digit.
    if (digits <= 15) {
        e.narrow = true;
        return;
    }
    unsigned char buf[dec::kMaxEncoded];
    const int len = dec::Encode(d, buf);
    // narrow stays false for the blob form, so that a minus sign in front goes through ora_neg.
    e.sql = QStringLiteral("X'") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(buf), len).toHex()) + QLatin1Char('\'');
}

// Parses signs, PRIOR and CONNECT_BY_ROOT in front of an operand, and AT TIME ZONE or AT LOCAL
// behind it. The prefix operators call this method again, so they can be stacked; everything else
// goes down to parsePrimary.
Ex Translator::parseUnary(Scope *sc)
{
    if (atS("-")) {
        next();
        Nesting level(*this);
        Ex x = parseUnary(sc);
        // The operand's Ex is reused for the result, so its type and its hasPlus mark carry over;
        // only the text and isColumn change. The negation is wrapped in parentheses or a function
        // call so that - -5 never puts two minus signs side by side, which SQL reads as a comment.
        refuseCondition(x);
        // A long NUMBER's blob negates in our function; SQLite's own would read it as 0.
        if (!x.narrow && (x.type == OraType::Number || x.type == OraType::Unknown))
            x.sql = QStringLiteral("ora_neg(") + x.sql + QLatin1Char(')');
        else
            x.sql = QStringLiteral("(-") + x.sql + QLatin1Char(')');
        x.isColumn = false;
        return x;
    }
    if (atS("+")) {
        next();
        Nesting level(*this);
        return parseUnary(sc);
    }
    if (atW("PRIOR") || atW("CONNECT_BY_ROOT")) {
        const bool root = atW("CONNECT_BY_ROOT");
        const int pos = cur().pos;
        next();
        Hier *h = m_hier;
        // These operators need a hierarchical query around them. Neither may stand in START WITH,
        // where no parent row exists, nor inside the operand of a PRIOR; CONNECT_BY_ROOT is barred
        // from CONNECT BY as well.
        if (!h || h->inStart || (root && h->inConnect) || h->prior)
            fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), pos);
        Nesting level(*this);
        if (root) {
            Ex x = parseUnary(sc);
            // carry() takes the value for a starting row and the value for each row below it. The
            // starting row computes the expression and its descendants copy the parent's value, so
            // the second argument refers to the very column being defined. That is why the name
            // must be fetched with nextCarried() before carry() is called.
            const QString n = h->nextCarried();
            h->carry(x.sql, h->ref(n, true));
            x.sql = h->ref(n);
            x.isColumn = false;
            return x;
        }
        // The flag is up only while the operand is parsed. It is also what makes a nested PRIOR or
        // CONNECT_BY_ROOT fail in the check above.
        h->prior = true;
        const int from = index();
        Ex x = parseUnary(sc);
        const int to = index();
        h->prior = false;
        x.isColumn = false;
        if (h->inConnect) {
            h->hasPrior = true;
            // The operand is recorded as a half-open range of token indexes, from up to but not
            // including to, and only while connectTo is still negative.
            if (h->connectTo < 0)
                h->priorOperands.emplace_back(from, to);
            return x;
        }
        // Elsewhere PRIOR reads the parent row: its value travels down the walk.
        x.sql = h->ref(h->carry(QStringLiteral("NULL"), x.sql));
        return x;
    }
    Ex x = parsePrimary(sc);
    // datetime AT TIME ZONE zone | AT LOCAL: the same instant in another zone.
    while (atW("AT") && (atW("LOCAL", 1) || (atW("TIME", 1) && atW("ZONE", 2)))) {
        // The loop has looked ahead for LOCAL or TIME ZONE before getting here, so a lone word AT
        // is left for the caller. An operand of unknown type is let through, as a bind may hold a
        // timestamp.
        if (!IsDateType(x.type) && x.type != OraType::Unknown)
            fail(932, QStringLiteral("inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got ") + (x.type == OraType::Number ? QStringLiteral("NUMBER") : QStringLiteral("CHAR")),
                 cur().pos);
        next();
        if (acceptW("LOCAL")) {
            x.sql = QStringLiteral("ora_at_local(") + x.sql + QLatin1Char(')');
        } else {
            // Skips TIME and ZONE, which the loop's condition has already verified.
            next();
            next();
            const Ex z = parsePrimary(sc);
            x.sql = QStringLiteral("ora_at_zone(%1, %2)").arg(x.sql, z.sql);
        }
        // The result carries a zone whatever the operand was, and it is a computed value: the
        // marks of a plain column or a native number no longer apply.
        x.type = OraType::TimestampTZ;
        x.isColumn = false;
        x.narrow = false;
    }
    return x;
}

// Parses a CASE whose keyword the caller has consumed. The WHEN branches are collected first and
// written out afterwards, because the choice to compare with blanks trimmed depends on all of
// them.
Ex Translator::parseCase(Scope *sc)
{
    QString out = QStringLiteral("(CASE");
    Ex e;
    Ex selector;
    // If WHEN follows at once this is a searched CASE with conditions; otherwise an expression
    // comes first and each WHEN value is compared with it.
    const bool simple = !atW("WHEN");
    const int selectorPos = curPos();
    if (simple) {
        selector = parseExpr(sc);
        // A condition can't serve as a value here. The same check, with the same ORA-00905, is
        // applied to the WHEN values of a simple CASE and to each result.
        refuseCondition(selector, 905, QStringLiteral("missing keyword"));
    }
    // The results must be of one group (ORA-00932), and so must a simple CASE's selector and
    // the values it is compared with.
    std::vector<Ex> results;
    std::vector<int> resultPos;
    std::vector<std::pair<Ex, QString>> whens;
    while (acceptW("WHEN")) {
        const int whenPos = curPos();
        Ex w = simple ? parseExpr(sc) : parseCondition(sc);
        if (simple) {
            refuseCondition(w, 905, QStringLiteral("missing keyword"));
            // Each WHEN value is checked against the selector on its own, so the error can point
            // at the value that doesn't fit.
            sameGroup({&selector, &w}, {selectorPos, whenPos});
        }
        expectW("THEN");
        resultPos.push_back(curPos());
        results.push_back(parseExpr(sc));
        refuseCondition(results.back(), 905, QStringLiteral("missing keyword"));
        whens.emplace_back(std::move(w), results.back().sql);
    }
    // A CHAR selector matches CHAR values and literals blank-padded, as = does (DECODE
    // compares nonpadded).
    const bool pad = simple && padded(selector)
        && std::all_of(whens.begin(), whens.end(), [](const auto &w) { return padded(w.first) && !w.first.isNullLit; });
    // Trimming is applied to both sides or to neither: 'AB ' and 'AB' both become 'AB' and match.
    // One WHEN value that isn't padded, or is a NULL literal, turns it off for the whole CASE.
    if (simple)
        out += QLatin1Char(' ') + (pad ? QStringLiteral("rtrim(") + selector.sql + QStringLiteral(", ' ')") : selector.sql);
    for (const auto &[w, r] : whens)
        out += QStringLiteral(" WHEN ") + (pad ? QStringLiteral("rtrim(") + w.sql + QStringLiteral(", ' ')") : w.sql)
            + QStringLiteral(" THEN ") + r;
    if (acceptW("ELSE")) {
        resultPos.push_back(curPos());
        results.push_back(parseExpr(sc));
        refuseCondition(results.back(), 905, QStringLiteral("missing keyword"));
        out += QStringLiteral(" ELSE ") + results.back().sql;
    }
    expectW("END");
    // sameGroup wants pointers, and they may be taken only now that results is complete: a later
    // push_back could reallocate the vector and leave them dangling.
    std::vector<const Ex *> typed;
    for (const Ex &r : results)
        typed.push_back(&r);
    e.type = sameGroup(typed, resultPos);
    e.sql = out + QStringLiteral(" END)");
    return e;
}

// Turns DECODE(expr, search, result, ..., default) into a searched CASE. All arguments are parsed
// first, since the types of the first search value and the first result decide how the others are
// converted.
Ex Translator::parseDecode(Scope *sc)
{
    expectS("(");
    std::vector<Ex> a;
    std::vector<int> pos;
    do {
        pos.push_back(curPos());
        a.push_back(parseExpr(sc));
        refuseCondition(a.back());
    } while (acceptS(","));
    expectS(")");
    // The shortest legal form is an expression, one search value and one result.
    if (a.size() < 3)
        fail(938, QStringLiteral("not enough arguments for function"));
    // The expression and the search values compare as the first search value's type; the
    // results convert to the first result's type, VARCHAR2 where that is NULL.
    const OraType searchType = a[1].isNullLit ? OraType::Unknown : a[1].type;
    const OraType resultType = a[2].isNullLit ? OraType::Varchar2 : a[2].type;
    // The converted expression is written again in every WHEN, because a simple CASE compares with
    // = and would not match NULL with NULL.
    const QString subject = convertTo(searchType, a[0], pos[0]);
    // DECODE matches NULL with NULL, hence IS.
    QString out = QStringLiteral("(CASE");
    Ex e;
    size_t i = 1;
    // Walks the search and result pairs from index 1. With six arguments i takes 1 and 3 and stops
    // at 5, which is the default; with five it also stops at 5, nothing is left over, and the CASE
    // yields NULL when nothing matches.
    for (; i + 1 < a.size(); i += 2)
        out += QStringLiteral(" WHEN ") + subject + QStringLiteral(" IS ") + convertTo(searchType, a[i], pos[i])
            + QStringLiteral(" THEN ") + convertTo(resultType, a[i + 1], pos[i + 1]);
    if (i < a.size())
        out += QStringLiteral(" ELSE ") + convertTo(resultType, a[i], pos[i]);
    e.sql = out + QStringLiteral(" END)");
    e.type = resultType;
    for (const Ex &x : a)
        if (x.hasPlus) {
            e.hasPlus = true;
            e.plusAlias = x.plusAlias;
        }
    return e;
}

// Whether the statement reads NAME.NEXTVAL after the cursor.
bool Translator::nextvalAhead(const QString &name) const
{
    // sequenceRef calls this once its own dotted name has been consumed, so the scan covers only
    // what follows. It runs over raw tokens to the end of the statement, looking for the name, a
    // dot and NEXTVAL in a row; i + 2 < size keeps all three in range.
    const std::vector<Token> &tk = tokens();
    for (size_t i = size_t(index()); i + 2 < tk.size(); ++i)
        if (tk[i + 1].kind == TokenKind::Symbol && TokenText(text(), tk[i + 1]) == u"." && tk[i + 2].kind == TokenKind::Identifier
            && TokenText(text(), tk[i + 2]).compare(u"NEXTVAL", Qt::CaseInsensitive) == 0
            && (tk[i].kind == TokenKind::Identifier || tk[i].kind == TokenKind::QuotedIdentifier) && IdentifierValue(text(), tk[i]) == name)
            return true;
    return false;
}

// Translates NEXTVAL and CURRVAL. Which SQL function is emitted depends on what the statement has
// used already and on what follows, not just on the word written.
Ex Translator::sequenceRef(const QString &owner, const QString &name, bool nextval, int pos)
{
    ResolvedObject o;
    if (!S.resolve(owner, name, o) || o.type != QLatin1String("SEQUENCE"))
        fail(2289, QStringLiteral("sequence does not exist"), pos);
    if (!m_seqOk)
        fail(2287, QStringLiteral("sequence number not allowed here"), pos);
    // Remembers the position of the first sequence reference only; a negative value means there
    // has been none yet.
    if (m_seqAt < 0)
        m_seqAt = pos;
    Ex e;
    // NEXTVAL advances once per row: its later uses in the statement read the same value
    // (SQLite evaluates a row's expressions from left to right), and so does a CURRVAL
    // before a NEXTVAL of the sequence.
    const QString key = o.owner + QLatin1Char('.') + o.name;
    // In s.CURRVAL, s.NEXTVAL the CURRVAL comes first, sees a NEXTVAL ahead and is emitted as
    // ora_nextval; the NEXTVAL then finds the key in the set and becomes ora_currval. Both read
    // the new number and the sequence moves by one. The key uses the resolved owner and name, so
    // the same sequence reached by two spellings still advances once.
    const bool advance = (nextval || nextvalAhead(name)) && !m_nextvalSeen.contains(key);
    if (nextval || advance)
        m_nextvalSeen.insert(key);
    e.sql = QStringLiteral("%1(%2, %3)").arg(advance ? QStringLiteral("ora_nextval") : QStringLiteral("ora_currval"),
                                           QuoteLiteral(o.owner), QuoteLiteral(o.name));
    e.type = OraType::Number;
    e.isColumn = true;
    // The name follows the word in the statement, even where the emitted function is the other
    // one.
    e.colName = nextval ? QStringLiteral("NEXTVAL") : QStringLiteral("CURRVAL");
    return e;
}

// Parses one operand: a number, string, bind, parenthesised expression or subquery, or anything
// that starts with a name. Names are tried as keywords, then as calls, then as dotted names, and
// only at the end as a plain column, so the order of the tests decides what a word means.
Ex Translator::parsePrimary(Scope *sc)
{
    if (atEnd())
        fail(936, QStringLiteral("missing expression"), text().size());
    // A copy, since the cursor moves on while the token's kind and position are still needed.
    const Token t = cur();
    Ex e;
    switch (t.kind) {
    case TokenKind::Number: {
        next();
        QString n = TokenText(text(), t).toString();
        // The suffix must come off before the dots are tidied: 1.D loses its D and then the
        // trailing dot, leaving 1. Likewise .5 becomes 0.5.
        const bool binaryFloat = n.endsWith(QLatin1Char('f'), Qt::CaseInsensitive);
        const bool binaryDouble = n.endsWith(QLatin1Char('d'), Qt::CaseInsensitive);
        if (binaryFloat || binaryDouble)
            n.chop(1);
        if (n.startsWith(QLatin1Char('.')))
            n.prepend(QLatin1Char('0'));
        if (n.endsWith(QLatin1Char('.')))
            n.chop(1);
        if (binaryFloat || binaryDouble) {
            // 1.5D and 2F are BINARY_DOUBLE and BINARY_FLOAT literals, as TO_BINARY_DOUBLE makes them.
            e.sql = QStringLiteral("ora_cv(%1, 6, 0, 0, 0, '')").arg(n);
            e.type = binaryFloat ? OraType::BinaryFloat : OraType::BinaryDouble;
            return e;
        }
        e.sql = n;
        e.type = OraType::Number;
        numberLiteral(e);
        return e;
    }
    case TokenKind::String: {
        next();
        const QString v = StringValue(text(), t);
        if (v.isEmpty()) {
            e.sql = QStringLiteral("NULL"); // '' is NULL in Oracle
            e.isNullLit = true;
            e.decl = QStringLiteral("NULL");
        } else {
            e.sql = QuoteLiteral(v);
            e.isStringLit = true;
            // The length in the declared type counts characters for a national literal and UTF-8
            // bytes for the others, so 'é' is CHAR(2) but as a national literal NCHAR(1). A
            // literal over the limit gets no declared type.
            const qsizetype n = t.national ? v.toUcs4().size() : v.toUtf8().size();
            if (n <= (t.national ? 1000 : 2000))
                e.decl = (t.national ? QStringLiteral("NCHAR(%1)") : QStringLiteral("CHAR(%1)")).arg(n);
        }
        e.type = OraType::Varchar2;
        return e;
    }
    case TokenKind::Bind:
        next();
        // A bind's type isn't known while translating, so the default is kept; the date and
        // interval rules treat such an operand leniently.
        e.sql = bindRef(t);
        return e;
    case TokenKind::Symbol:
        if (atS("(")) {
            next();
            if (atW("SELECT") || atW("WITH")) {
                std::vector<OraType> ty;
                QStringList h;
                // The current scope is passed in, so that the subquery can refer to columns of the
                // queries around it.
                const QString q = parseQuery(sc, &h, &ty, false);
                expectS(")");
                // A scalar subquery yields one row at most (ORA-01427), read in one pass.
                e.sql = h.size() == 1 ? QStringLiteral("(SELECT ora_single_row(%1) FROM (%2))").arg(QuoteName(h[0]), q)
                                      : QLatin1Char('(') + q + QLatin1Char(')');
                e.type = ty.empty() ? OraType::Unknown : ty[0];
                return e;
            }
            Ex x = parseExpr(sc);
            // A comma makes this a list such as (a, b). Only its text is kept, as a list has no
            // single type.
            if (atS(",")) {
                QStringList parts{x.sql};
                while (acceptS(","))
                    parts << parseExpr(sc).sql;
                expectS(")");
                e.sql = QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
                return e;
            }
            expectS(")");
            // Parentheses turn a column into an expression. condParen notes that what they enclose
            // is a condition, which condAt shows by being zero or more.
            x.isColumn = false;
            x.sql = QLatin1Char('(') + x.sql + QLatin1Char(')');
            x.condParen = x.condAt >= 0;
            return x;
        }
        if (atS("*"))
            fail(936, QStringLiteral("missing expression"), t.pos);
        fail(936, QStringLiteral("missing expression"), t.pos);
    case TokenKind::QuotedIdentifier:
    case TokenKind::Identifier:
        break;
    default:
        fail(911, QStringLiteral("invalid character"), t.pos);
    }

    const bool quoted = t.kind == TokenKind::QuotedIdentifier;
    const QString w = IdentifierValue(text(), t);
    next();
    // A quoted name is never a keyword: "LEVEL" in quotes is an ordinary name. The word has been
    // consumed by now, so keywordPrimary looks at the token after it.
    if (!quoted)
        if (std::optional<Ex> k = keywordPrimary(sc, t, w))
            return std::move(*k);
    // Dotted names
    QStringList parts{w};
    std::vector<int> partPos{t.pos};
    // A dot is taken only when a name follows; in t.* the dot and the star stay for the caller.
    while (atS(".") && (cur(1).kind == TokenKind::Identifier || cur(1).kind == TokenKind::QuotedIdentifier)) {
        next();
        partPos.push_back(cur().pos);
        parts << ident();
    }
    if (atS("@"))
        fail(2019, QStringLiteral("connection description for remote database not found"), cur().pos);
    if (parts.size() == 1 && !quoted && atS("(") && w == QLatin1String("SYS_CONNECT_BY_PATH")) {
        Hier *h = m_hier;
        if (!h || h->inStart || h->inConnect)
            fail(30002, QStringLiteral("SYS_CONNECT_BY_PATH function is not allowed here"), t.pos);
        expectS("(");
        const Ex v = parseExpr(sc);
        expectS(",");
        const Ex sep = parseExpr(sc);
        expectS(")");
        // The name is fetched after both arguments are parsed, because they may carry columns of
        // their own. A starting row holds separator and value, and each row below appends the same
        // to its parent's path: with '/' and the rows A then B the paths are /A and /A/B.
        const QString n = h->nextCarried();
        h->carry(QStringLiteral("ora_concat(%1, %2)").arg(sep.sql, v.sql),
                 QStringLiteral("ora_concat(%1, %2, %3)").arg(h->ref(n, true), sep.sql, v.sql));
        e.sql = h->ref(n);
        e.type = OraType::Varchar2;
        return e;
    }
    if (parts.size() == 1 && !quoted && atS("(")) {
        Ex f = parseFunction(sc, w, t.pos);
        f.boolFn = w == QLatin1String("REGEXP_LIKE") || w == QLatin1String("LNNVL") || w == QLatin1String("JSON_EXISTS");
        return f;
    }
    if (parts.size() >= 2)
        return dottedPrimary(sc, t, parts, quoted);
    // A function of no arguments may be called by its name alone; a column of that name wins.
    if (!quoted && !atS("(")) {
        OraType ignored;
        // The catalog is asked last, after the columns in scope and the headings in
        // m_orderHeadings, so a stored function can't hide either of them.
        if (!findColumn(sc, w, ignored) && !m_orderHeadings.contains(w) && storedObject(S.schema(), w, "FUNCTION"))
            return storedFunctionCall(sc, {S.schema(), w}, true);
    }
    return columnRef(sc, {}, w, t.pos);
}

// A keyword that stands for a value: NULL, literals of dates, timestamps and intervals, CASE,
// CURSOR, the pseudo-columns (ROWNUM, ROWID, LEVEL, ...) and the functions called without
// parentheses (SYSDATE, USER, ...).
std::optional<Ex> Translator::keywordPrimary(Scope *sc, const Token &t, const QString &w)
{
    // On entry the word has been consumed and t is its token. Returning nullopt means that the
    // word is an ordinary name, and the cursor has then not moved, so parsePrimary can carry on
    // from the same place.
    Ex e;
    if (w == QLatin1String("NULL")) {
        e.sql = QStringLiteral("NULL");
        e.isNullLit = true;
        e.decl = QStringLiteral("NULL");
        return e;
    }
    if (w == QLatin1String("CASE"))
        return parseCase(sc);
    if (w == QLatin1String("CURSOR") && atS("("))
        return parseCursorExpression(sc, t.pos);
    // DATE, TIMESTAMP and INTERVAL start a literal only when a string follows. Otherwise the word
    // goes on to the tests below and may still be a name.
    if (w == QLatin1String("DATE") && cur().kind == TokenKind::String) {
        const QString lit = StringValue(text(), cur());
        next();
        e.sql = QStringLiteral("ora_date_literal(%1)").arg(QuoteLiteral(lit));
        e.type = OraType::Date;
        return e;
    }
    if (w == QLatin1String("TIMESTAMP") && cur().kind == TokenKind::String) {
        const QString lit = StringValue(text(), cur());
        next();
        e.sql = QStringLiteral("ora_ts_literal(%1)").arg(QuoteLiteral(lit));
        // A zone after the time makes it a TIMESTAMP WITH TIME ZONE literal.
        e.type = lit.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 3 ? OraType::TimestampTZ : OraType::Timestamp;
        return e;
    }
    if (w == QLatin1String("INTERVAL") && cur().kind == TokenKind::String)
        return parseIntervalLiteral();
    if (w == QLatin1String("ROWNUM")) {
        // SQLite allows no window function in WHERE, so a condition needs the counting function
        // ora_rownum() and can't use row_number().
        e.isRownumRef = true;
        T.usesRownum = true;
        // In a select list each block numbers its own rows in the order they come; a
        // window function is never evaluated twice nor flattened into an outer query.
        e.sql = m_inWhere ? QStringLiteral("ora_rownum()") : QStringLiteral("row_number() OVER ()");
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("ROWID"))
        return rowidRef(sc, {}, t.pos);
    if (w == QLatin1String("SYSDATE") || w == QLatin1String("CURRENT_DATE")) {
        e.sql = QStringLiteral("ora_sysdate()");
        e.type = OraType::Date;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("SYSTIMESTAMP") || w == QLatin1String("CURRENT_TIMESTAMP") || w == QLatin1String("LOCALTIMESTAMP")) {
        // A precision such as LOCALTIMESTAMP(6) is accepted and skipped; it has no effect on the
        // SQL.
        if (acceptS("(")) {
            next();
            expectS(")");
        }
        e.sql = QStringLiteral("ora_systimestamp()");
        e.type = w == QLatin1String("LOCALTIMESTAMP") ? OraType::Timestamp : OraType::TimestampTZ;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("SESSIONTIMEZONE") || w == QLatin1String("DBTIMEZONE")) {
        e.sql = w == QLatin1String("DBTIMEZONE") ? QStringLiteral("'+00:00'") : QStringLiteral("ora_sessiontimezone()");
        e.type = OraType::Varchar2;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("USER") && !atS("(")) {
        e.sql = QStringLiteral("ora_user()");
        e.type = OraType::Varchar2;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("UID") && !atS("(")) {
        e.sql = QStringLiteral("ora_uid()");
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if (w == QLatin1String("ORA_ROWSCN") && !atS("."))
        return rowscnRef(sc, {}, t.pos);
    if (w == QLatin1String("LEVEL") && !atS("(")) {
        if (!m_hier)
            fail(1788, QStringLiteral("CONNECT BY clause required in this query block"), t.pos);
        // In START WITH the row is a root, so the level is 1. In CONNECT BY the row being tested
        // would be a child, so it is the parent's level plus one: 2 below a root. Anywhere else
        // the walk's own column is read.
        e.sql = m_hier->inStart     ? QStringLiteral("1")
            : m_hier->inConnect ? QStringLiteral("(") + m_hier->ref(QStringLiteral("__lvl"), true) + QStringLiteral(" + 1)")
                                : m_hier->ref(QStringLiteral("__lvl"));
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    if ((w == QLatin1String("CONNECT_BY_ISLEAF") || w == QLatin1String("CONNECT_BY_ISCYCLE")) && !atS("(")) {
        // Whether a row is a leaf or closes a cycle is known only from the walk itself, so both
        // are refused in START WITH and CONNECT BY. The flag set below asks for the column that
        // the reference reads.
        if (!m_hier || m_hier->inStart || m_hier->inConnect)
            fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), t.pos);
        const bool leaf = w == QLatin1String("CONNECT_BY_ISLEAF");
        (leaf ? m_hier->needLeaf : m_hier->needCycle) = true;
        e.sql = m_hier->ref(leaf ? QStringLiteral("__leaf") : QStringLiteral("__iscyc"));
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = w;
        return e;
    }
    // A reserved word can't begin an expression as a name. The three exceptions are let through to
    // be treated as ordinary names.
    if (t.reserved && w != QLatin1String("DATE") && w != QLatin1String("PRIOR") && w != QLatin1String("COLUMN_VALUE"))
        fail(936, QStringLiteral("missing expression"), t.pos);
    return std::nullopt;
}

// A dotted name: a sequence's NEXTVAL or CURRVAL, a package function, a stored function, a
// column qualified by its table (and owner), a ROWID or ORA_ROWSCN of a table.
Ex Translator::dottedPrimary(Scope *sc, const Token &t, const QStringList &parts, bool quoted)
{
    // parts holds at least two names. The order of the tests settles ambiguous names: sequences
    // first, then calls with parentheses, then functions called without them, and columns last.
    Ex e;
    const QString last = parts.last();
    if (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) {
        if (parts.size() == 2)
            return sequenceRef({}, parts[0], last == QLatin1String("NEXTVAL"), t.pos);
        return sequenceRef(parts[0], parts[1], last == QLatin1String("NEXTVAL"), t.pos);
    }
    // The part before the last: in a.b.c this is b, which may be a package, an owner or a table,
    // depending on the tests below.
    const QString pkg = parts[parts.size() - 2];
    if (pkg == QLatin1String("DBMS_TRANSACTION") && last == QLatin1String("LOCAL_TRANSACTION_ID")) {
        if (acceptS("("))
            expectS(")");
        e.sql = QStringLiteral("ora_local_txid()");
        e.type = OraType::Varchar2;
        e.isColumn = true;
        e.colName = last;
        return e;
    }
    // t.col(+) is an outer join mark and not a call, so an opening parenthesis followed by + and )
    // is left alone.
    if (atS("(") && !(atS("+", 1) && atS(")", 2)))
        return parsePackageFunction(sc, pkg, last, t.pos);
    // pkg.fn, owner.fn and owner.pkg.fn without arguments, where no table of that name is in scope.
    if (!quoted && !findAlias(sc, pkg, true) && last != QLatin1String("ROWID") && last != QLatin1String("ORA_ROWSCN")) {
        if (pkg == QLatin1String("DBMS_RANDOM") && (last == QLatin1String("VALUE") || last == QLatin1String("RANDOM"))) {
            e.sql = last == QLatin1String("VALUE") ? QStringLiteral("ora_random_value()") : QStringLiteral("ora_random_int()");
            e.type = OraType::Number;
            return e;
        }
        // Two parts can mean package.function in the current schema or owner.function. The package
        // is tried first and wins if both exist.
        if (parts.size() == 2 && storedObject(S.schema(), pkg, "PACKAGE"))
            return storedFunctionCall(sc, {S.schema(), pkg, last}, true);
        if (parts.size() == 2 && storedObject(pkg, last, "FUNCTION"))
            return storedFunctionCall(sc, {pkg, last}, true);
        if (parts.size() == 3 && storedObject(parts[0], pkg, "PACKAGE"))
            return storedFunctionCall(sc, {parts[0], pkg, last}, true);
    }
    if (last == QLatin1String("ROWID"))
        return rowidRef(sc, parts[parts.size() - 2], t.pos);
    if (last == QLatin1String("ORA_ROWSCN"))
        return rowscnRef(sc, parts[parts.size() - 2], t.pos);
    if (parts.size() == 3) { // owner.table.column: the owner is that of the table named without an alias
        const ScopeTable *st = findAlias(sc, parts[1], true);
        // A source without an owner accepts any owner written in front. Otherwise the owner must
        // match, or a column of another schema's table would silently be read from this one.
        if (!st || (!st->obj.owner.isEmpty() && st->obj.owner != parts[0]))
            fail(904, QStringLiteral("\"") + parts.join(QStringLiteral("\".\"")) + QStringLiteral("\": invalid identifier"), t.pos);
        return columnRef(sc, parts[1], parts[2], t.pos);
    }
    if (parts.size() > 3)
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(parts.join(QStringLiteral("\".\""))), t.pos);
    return columnRef(sc, parts[0], parts[1], t.pos);
}

// Maps known package functions to SQL functions, and looks in the catalog for the others. A
// function that a known package branch doesn't list, such as another one of DBMS_LOB, isn't
// refused there: it falls through to the catalog lookups and fails with ORA-00904 only if those
// find nothing.
Ex Translator::parsePackageFunction(Scope *sc, const QString &pkg, const QString &fn, int pos)
{
    if (pkg == QLatin1String("DBMS_LOB")) {
        // The last two arguments of parseArgsCall are the least and the greatest number of
        // arguments; -1, as for UTL_RAW.CONCAT below, means no upper limit.
        if (fn == QLatin1String("GETLENGTH"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_length"), OraType::Number, 1, 1);
        if (fn == QLatin1String("SUBSTR"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_lob_substr"), OraType::Varchar2, 1, 3);
        if (fn == QLatin1String("INSTR"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_instr"), OraType::Number, 2, 4);
    }
    if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CAST_TO_RAW"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_cast_to_raw"), OraType::Raw, 1, 1);
    if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CAST_TO_VARCHAR2"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_cast_to_varchar2"), OraType::Varchar2, 1, 1);
    if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CONCAT"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_raw_concat"), OraType::Raw, 1, -1);
    if (pkg == QLatin1String("DBMS_TRANSACTION") && fn == QLatin1String("LOCAL_TRANSACTION_ID"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_local_txid"), OraType::Varchar2, 0, 1);
    if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("VALUE"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_random_value"), OraType::Number, 0, 2); // not 1: ORA-00909 when run
    if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("STRING"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_random_string"), OraType::Varchar2, 2, 2);
    if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("RANDOM"))
        return parseArgsCall(sc, fn, QStringLiteral("ora_random_int"), OraType::Number, 0, 0);
    // Built-in functions may be written with these prefixes; without the prefix they go through
    // the same parser as an unqualified call.
    if (pkg == QLatin1String("SYS") || pkg == QLatin1String("STANDARD"))
        return parseFunction(sc, fn, pos);
    if (storedObject(S.schema(), pkg, "PACKAGE"))
        return storedFunctionCall(sc, {S.schema(), pkg, fn});
    if (storedObject(pkg, fn, "FUNCTION"))
        return storedFunctionCall(sc, {pkg, fn});
    fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(pkg, fn), pos);
}

// CURSOR(subquery): each row gets the subquery opened for it, through ora_cursor_open.
Ex Translator::parseCursorExpression(Scope *sc, int pos)
{
    // m_cursorOuter is set exactly while a cursor's subquery is being parsed, so finding it set
    // here means one CURSOR inside another.
    if (m_cursorOuter)
        fail(22902, QStringLiteral("CURSOR expression not allowed"), pos);
    expectS("(");
    if (!atW("SELECT") && !atW("WITH"))
        fail(928, QStringLiteral("missing SELECT keyword"), atEnd() ? text().size() : cur().pos);
    m_cursorOuter = sc;
    // Parsing the subquery fills this list with the outer values it refers to, so it must start
    // out empty.
    m_cursorRefs.clear();
    std::vector<OraType> ty;
    QStringList h;
    QString q;
    try {
        q = parseQuery(sc, &h, &ty, false);
    } catch (...) {
        // The scope pointer has to be reset on failure too; left set, it would make the next
        // CURSOR expression look nested.
        m_cursorOuter = nullptr;
        throw;
    }
    m_cursorOuter = nullptr;
    expectS(")");
    QStringList types;
    for (OraType o : ty)
        types << QString::number(int(o));
    // The outer values follow the binds: @oK becomes ?(binds + K), outside quoted text.
    QString numbered;
    // Counted after the subquery is parsed, since that may have added binds. With two binds @o1
    // becomes ?3, the first place after them.
    const int binds = int(T.binds.size());
    for (qsizetype i = 0; i < q.size(); ++i) {
        const QChar c = q[i];
        // Quoted text is copied whole, so that an @o1 inside a string or a quoted name stays as it
        // is. A doubled quote needs no special care: 'it''s' is simply copied as two quoted runs.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = q.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? q.size() : end + 1;
            numbered += q.mid(i, stop - i);
            // One short of the next character to read, because the loop adds one.
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('@') && i + 2 < q.size() && q[i + 1] == QLatin1Char('o') && q[i + 2].isDigit()) {
            qsizetype j = i + 2;
            while (j < q.size() && q[j].isDigit())
                ++j;
            numbered += QLatin1Char('?') + QString::number(binds + q.mid(i + 2, j - i - 2).toInt());
            i = j - 1;
            continue;
        }
        numbered += c;
    }
    QStringList args{QuoteLiteral(numbered), QuoteLiteral(types.join(QLatin1Char(','))), QString::number(binds)};
    // All binds are passed on, including those that the subquery doesn't use, so the ?N numbers
    // inside its text keep their meaning. The outer values have to come right after them, in the
    // order of their K.
    for (int i = 0; i < T.binds.size(); ++i)
        args << QLatin1Char('?') + QString::number(i + 1);
    args << m_cursorRefs;
    m_cursorRefs.clear();
    Ex e;
    e.sql = QStringLiteral("ora_cursor_open(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    e.type = OraType::Cursor;
    return e;
}

// Stored functions run in the PL/SQL engine, called through ora_plsql_fn.
bool Translator::storedObject(const QString &owner, const QString &name, const char *type)
{
    // The names are compared exactly as given, so they must already be in the form the catalog
    // stores.
    SqlStmt q(S.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ?"));
    q.bind(1, owner).bind(2, name).bind(3, QString::fromLatin1(type));
    return q.step();
}

// withoutArguments: the call is the name alone, as SQL allows for a function of no arguments.
Ex Translator::storedFunctionCall(Scope *sc, const QStringList &name, bool withoutArguments)
{
    // The number of name parts leads the argument list, so that the receiver can tell where the
    // name ends and the arguments begin: 2 for owner and function, 3 with a package between them.
    QString head = QStringLiteral("ora_plsql_fn(") + QString::number(name.size());
    for (const QString &n : name)
        head += QStringLiteral(", ") + QuoteLiteral(n);
    Ex e;
    if (withoutArguments) {
        e.sql = head + QLatin1Char(')');
    } else {
        // Arguments by position, then by name ("b => 5"); names go along as one text after a
        // negative part count.
        expectS("(");
        QStringList args, names;
        // Once an argument has been named, all later ones must be named too; the flag is never
        // taken back.
        bool named = false;
        if (!atS(")")) {
            do {
                QString n;
                if ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) && atS("=>", 1)) {
                    n = ident();
                    next();
                    named = true;
                } else if (named) {
                    fail(6553, QStringLiteral("PLS-00312: a positional parameter association may not follow a named association"),
                         curPos());
                }
                const Ex a = parseExpr(sc);
                args << a.sql;
                // A positional argument adds an empty name, which keeps names and args in step.
                // f(1, b => 2) gives the name list ',B'.
                names << n;
                if (a.hasPlus) {
                    e.hasPlus = true;
                    e.plusAlias = a.plusAlias;
                }
            } while (acceptS(","));
        }
        expectS(")");
        if (named) {
            // 13 is the length of "ora_plsql_fn(", so mid(13) is everything from the part count
            // on, and the minus sign lands right before it. With owner OWN the example becomes
            // ora_plsql_fn(-2, 'OWN', 'F', ',B', 1, 2).
            head = QStringLiteral("ora_plsql_fn(-") + head.mid(13);
            args.prepend(QuoteLiteral(names.join(QLatin1Char(','))));
        }
        e.sql = head + (args.isEmpty() ? QString() : QStringLiteral(", ") + args.join(QStringLiteral(", "))) + QLatin1Char(')');
    }
    // A function that returns a REF CURSOR gives a cursor column.
    SqlStmt r(S.db(), name.size() == 3 ? QStringLiteral("SELECT data_type FROM ora_arguments WHERE owner = ? AND package_name = ?"
                                                         " AND object_name = ? AND position = 0")
                                       : QStringLiteral("SELECT data_type FROM ora_arguments WHERE owner = ? AND package_name IS NULL"
                                                         " AND object_name = ? AND position = 0"));
    // The name's parts fit the placeholders in order: three with a package, two without. Position
    // 0 is the function's return value.
    for (int i = 0; i < name.size(); ++i)
        r.bind(i + 1, name[i]);
    bool cursor = false, other = false;
    while (r.step())
        (r.text(0) == QLatin1String("SYS_REFCURSOR") || r.text(0) == QLatin1String("REF CURSOR") ? cursor : other) = true;
    // Overloads may give several rows. The call is typed as a cursor only if all of them return
    // one; with a mixture, or no row at all, the type is left open.
    if (cursor && !other)
        e.type = OraType::Cursor;
    return e;
}

// The type's name; its numbers in parentheses, if any, into *args.
// charUnits: the length was given in characters ("VARCHAR2(10 CHAR)").
QString Translator::parseTypeName(QList<int> *args, bool *charUnits)
{
    // Both pointers may be null, in which case the numbers or the CHAR unit are read over and
    // dropped. Numbers are appended to *args without clearing it first.
    QString name = ident();
    if (name == QLatin1String("DOUBLE") && acceptW("PRECISION"))
        name = QStringLiteral("FLOAT");
    if (name == QLatin1String("LONG") && acceptW("RAW"))
        name = QStringLiteral("LONG RAW");
    if (acceptS("(")) {
        // minus says whether the token just before was a minus sign, so it is updated after the
        // current token has been handled. NUMBER(10, -2) gives 10 and -2, and a * is stored as -1.
        bool minus = false;
        while (!atEnd() && !atS(")")) {
            if (args && cur().kind == TokenKind::Number)
                *args << (minus ? -1 : 1) * TokenText(text(), cur()).toInt();
            else if (args && atS("*"))
                *args << -1;
            else if (charUnits && atW("CHAR"))
                *charUnits = true;
            minus = atS("-");
            next();
        }
        expectS(")");
    }
    // The zone words come after the parentheses, as in TIMESTAMP(6) WITH LOCAL TIME ZONE, so they
    // can only be read once the numbers are done.
    if (atW("WITH")) {
        next();
        if (acceptW("LOCAL"))
            name += QStringLiteral(" WITH LOCAL");
        expectW("TIME");
        expectW("ZONE");
        name += QStringLiteral(" TIME ZONE");
    }
    return name;
}

} // namespace oda::embedded::translator
