// Conditions: AND, OR, NOT, comparisons with Oracle's type rules (CHAR padding, dates, numbers),
// ANY, ALL, IN, BETWEEN, LIKE, IS NULL, EXISTS, and ROWNUM conditions as row limits.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// The number of rows "ROWNUM op n" lets through, -1 for all of them; none for NULL.
QString Translator::rownumLimit(const QString &op, const QString &value)
{
    const QString n = QStringLiteral("ora_to_number(") + value + QLatin1Char(')');
    QString k;
    if (op == QLatin1String("<="))
        k = QStringLiteral("max(0, CAST(ora_num_floor(%1) AS INTEGER))").arg(n);
    else if (op == QLatin1String("<"))
        k = QStringLiteral("max(0, CAST(ora_num_ceil(%1) AS INTEGER) - 1)").arg(n);
    else if (op == QLatin1String("="))
        k = QStringLiteral("(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(n);
    else if (op == QLatin1String(">"))
        k = QStringLiteral("(CASE WHEN %1 < 1 THEN -1 ELSE 0 END)").arg(n);
    else if (op == QLatin1String(">="))
        k = QStringLiteral("(CASE WHEN %1 <= 1 THEN -1 ELSE 0 END)").arg(n);
    else // <>: stops at the first counter value equal to n
        k = QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 WHEN %1 >= 1 AND %1 = ora_num_floor(%1) THEN CAST(%1 AS INTEGER) - 1 ELSE -1 END)").arg(n);
    return QStringLiteral("coalesce(") + k + QStringLiteral(", 0)");
}

// ---- expressions
Ex Translator::parseExpr(Scope *sc)
{
    Nesting level(*this);
    return parseOr(sc);
}

Ex Translator::parseCondition(Scope *sc)
{
    Ex c = parseExpr(sc);
    requireCondition(c);
    return c;
}

Translator::Group Translator::groupOf(OraType t)
{
    switch (t) {
    case OraType::Number: case OraType::BinaryFloat: case OraType::BinaryDouble: return Group::Numeric;
    case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar: return Group::Character;
    case OraType::Date: case OraType::Timestamp: case OraType::TimestampTZ: case OraType::TimestampLTZ: return Group::Datetime;
    case OraType::IntervalYM: return Group::IntervalYM;
    case OraType::IntervalDS: return Group::IntervalDS;
    default: return Group::None;
    }
}

// A type as ORA-00932 names it.
QString Translator::typeLabel(OraType t)
{
    switch (t) {
    case OraType::BinaryFloat: return QStringLiteral("BINARY_FLOAT");
    case OraType::BinaryDouble: return QStringLiteral("BINARY_DOUBLE");
    case OraType::NVarchar2: case OraType::NChar: return QStringLiteral("NCHAR");
    case OraType::Varchar2: case OraType::Char: return QStringLiteral("CHAR");
    case OraType::Date: return QStringLiteral("DATE");
    case OraType::Timestamp: return QStringLiteral("TIMESTAMP");
    case OraType::TimestampTZ: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case OraType::TimestampLTZ: return QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE");
    case OraType::IntervalYM: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case OraType::IntervalDS: return QStringLiteral("INTERVAL DAY TO SECOND");
    default: return QStringLiteral("NUMBER");
    }
}

void Translator::inconsistent(OraType expected, OraType got, int pos) const
{
    Throw(932, QStringLiteral("inconsistent datatypes: expected ") + typeLabel(expected) + QStringLiteral(" got ") + typeLabel(got), pos);
}

// Values that must be of one group: ORA-00932 at the first that is not of the first's.
// The type they give: the highest numeric precedence for numbers, else the first's.
OraType Translator::sameGroup(const std::vector<const Ex *> &vals, const std::vector<int> &pos) const
{
    const Ex *first = nullptr, *firstValue = nullptr;
    OraType numeric = OraType::Number;
    for (size_t i = 0; i < vals.size(); ++i) {
        const Ex &v = *vals[i];
        if (!firstValue && !v.isNullLit && v.type != OraType::Unknown)
            firstValue = &v;
        const Group g = groupOf(v);
        if (g == Group::None)
            continue;
        if (!first)
            first = &v;
        else if (g != groupOf(*first))
            inconsistent(first->type, v.type, pos[i]);
        if (g == Group::Numeric && v.type == OraType::BinaryDouble)
            numeric = OraType::BinaryDouble;
        else if (g == Group::Numeric && v.type == OraType::BinaryFloat && numeric == OraType::Number)
            numeric = OraType::BinaryFloat;
    }
    if (firstValue && groupOf(*firstValue) == Group::None)
        return firstValue->type; // a LOB, RAW ...
    if (!first)
        return OraType::Unknown;
    return groupOf(*first) == Group::Numeric ? numeric : first->type;
}

// A value converted implicitly to a type of another group, as NVL, NVL2 and DECODE convert
// their results and DECODE its search values: text to a number (ORA-01722 when it is none)
// or to a datetime in the session's format, a number or a datetime to its text. A datetime
// and a number never convert into each other (ORA-00932).
QString Translator::convertTo(OraType to, const Ex &v, int pos) const
{
    const Group want = groupOf(to), have = groupOf(v);
    if (want == Group::None || have == Group::None || want == have)
        return v.sql;
    if (want == Group::Character) {
        if (have == Group::Numeric)
            return QStringLiteral("ora_to_char(") + v.sql + QLatin1Char(')');
        return textOf(v);
    }
    if (have == Group::Character) {
        if (want == Group::Numeric)
            return QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
        if (to == OraType::Date)
            return QStringLiteral("ora_to_date(") + v.sql + QLatin1Char(')');
        if (to == OraType::Timestamp)
            return QStringLiteral("ora_to_timestamp(") + v.sql + QLatin1Char(')');
        if (to == OraType::TimestampTZ)
            return QStringLiteral("ora_to_timestamp_tz(") + v.sql + QLatin1Char(')');
        return v.sql;
    }
    inconsistent(to, v.type, pos);
}

Ex Translator::parseOr(Scope *sc)
{
    Ex l = parseAnd(sc);
    if (!atW("OR"))
        return l;
    const int orAt = curPos();
    requireCondition(l);
    QStringList parts{l.sql};
    bool plus = l.hasPlus;
    while (acceptW("OR")) {
        Ex r = parseAnd(sc);
        requireCondition(r);
        plus = plus || r.hasPlus;
        parts << r.sql;
    }
    if (plus)
        fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
    Ex e;
    e.sql = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    e.type = OraType::Number;
    markCondition(e, l, orAt);
    return e;
}

Ex Translator::parseAnd(Scope *sc)
{
    Ex l = parseNot(sc);
    if (!atW("AND"))
        return l;
    const int andAt = curPos();
    requireCondition(l);
    Ex e;
    e.conj.push_back(l);
    while (acceptW("AND")) {
        e.conj.push_back(parseNot(sc));
        requireCondition(e.conj.back());
    }
    markCondition(e, l, andAt);
    QStringList parts;
    for (Ex &c : e.conj) {
        parts << c.sql; // a ROWNUM test here is read as a limit at the top of a WHERE clause
    }
    e.sql = QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    return e;
}

Ex Translator::parseNot(Scope *sc)
{
    if (atW("NOT")) {
        const int notAt = curPos();
        next();
        Nesting level(*this);
        Ex x = parseNot(sc);
        requireCondition(x);
        Ex e;
        e.sql = QStringLiteral("(NOT ") + x.sql + QLatin1Char(')');
        e.condAt = notAt;
        e.condLead = true;
        return e;
    }
    return parsePredicate(sc);
}

// A condition made of parts: it stops a value where its first part does.
void Translator::markCondition(Ex &e, const Ex &first, int at)
{
    e.condAt = first.condAt >= 0 ? first.condAt : at;
    e.condLead = first.condAt >= 0 && first.condLead;
}

// A value where Oracle wants a condition (WHERE 1, x AND y = 2): ORA-00920 where the
// relational operator should have come.
void Translator::requireCondition(const Ex &e)
{
    if (e.condAt < 0 && !e.boolFn)
        fail(920, QStringLiteral("invalid relational operator"));
}

// A condition where a value belongs (SELECT 1 = 1 FROM DUAL): Oracle's parser stops at the
// condition's operator with the error of the place it is in, ORA-00907 inside parentheses;
// NOT and EXISTS begin no value at all (ORA-00936).
void Translator::refuseCondition(const Ex &e, int code, const QString &message) const
{
    if (e.condAt < 0)
        return;
    if (e.condLead)
        Throw(936, QStringLiteral("missing expression"), e.condAt);
    if (e.condParen)
        Throw(907, QStringLiteral("missing right parenthesis"), e.condAt);
    Throw(code, message, e.condAt);
}

bool Translator::isCompare(const QString &s)
{
    return s == QLatin1String("=") || s == QLatin1String("<>") || s == QLatin1String("!=") || s == QLatin1String("^=")
        || s == QLatin1String("~=") || s == QLatin1String("<") || s == QLatin1String(">") || s == QLatin1String("<=")
        || s == QLatin1String(">=");
}

// A value where text is wanted: a date in the session's format, an interval in its canonical
// form, anything else as it is.
QString Translator::textOf(const Ex &x)
{
    if (IsDateType(x.type))
        return QStringLiteral("ora_to_char(") + x.sql + QLatin1Char(')');
    if (IsIntervalType(x.type))
        return QStringLiteral("ora_interval_text(%1, %2, %3)")
            .arg(x.sql, x.type == OraType::IntervalYM ? QStringLiteral("1") : QStringLiteral("0"), x.wideInterval ? QStringLiteral("1") : QStringLiteral("0"));
    return x.sql;
}

// NLS_COMP LINGUISTIC with NLS_SORT BINARY_CI: text compares ignoring case.
bool Translator::comparesIgnoringCase(const Ex &l, const Ex &r) const
{
    return S.caseInsensitiveCompare() && (isText(l.type) || isText(r.type)) && !IsDateType(l.type) && !IsDateType(r.type)
        && l.type != OraType::Number && r.type != OraType::Number;
}

// l = r as a condition reads it.
QString Translator::equality(Ex l, Ex r)
{
    alignDates(l, r);
    alignChars(l, r);
    alignNumbers(l, r);
    if (comparesIgnoringCase(l, r))
        return QStringLiteral("(%1 = (%2) COLLATE ora_ci)").arg(l.sql, r.sql);
    return QStringLiteral("(%1 = %2)").arg(l.sql, r.sql);
}

void Translator::alignChars(Ex &l, Ex &r)
{
    if (padded(l) && padded(r) && !(l.isStringLit && r.isStringLit && !l.sql.endsWith(QLatin1String(" '")) && !r.sql.endsWith(QLatin1String(" '")))) {
        l.sql = QStringLiteral("rtrim(") + l.sql + QStringLiteral(", ' ')");
        r.sql = QStringLiteral("rtrim(") + r.sql + QStringLiteral(", ' ')");
    }
}

// A text literal compared with a date is read with the session's date format.
void Translator::alignDates(Ex &l, Ex &r)
{
    if (IsDateType(l.type) && r.isStringLit)
        r.sql = QStringLiteral("ora_to_date(") + r.sql + QLatin1Char(')');
    else if (IsDateType(r.type) && l.isStringLit)
        l.sql = QStringLiteral("ora_to_date(") + l.sql + QLatin1Char(')');
    // So is a bind: a text bind is read like a literal, a date bind stays the date it is.
    const auto fromBind = [](OraType t) {
        return t == OraType::Date ? QStringLiteral("ora_to_date(")
            : t == OraType::TimestampTZ ? QStringLiteral("ora_to_timestamp_tz(") : QStringLiteral("ora_to_timestamp(");
    };
    if (IsDateType(l.type) && r.type == OraType::Unknown && isBind(r.sql))
        r.sql = fromBind(l.type) + r.sql + QLatin1Char(')');
    else if (IsDateType(r.type) && l.type == OraType::Unknown && isBind(l.sql))
        l.sql = fromBind(r.type) + l.sql + QLatin1Char(')');
    // With a time zone on a side, the instants compare.
    if ((l.type == OraType::TimestampTZ || r.type == OraType::TimestampTZ) && IsDateType(l.type) && IsDateType(r.type)) {
        // BETWEEN aligns its left side twice.
        static const QString fn = QStringLiteral("ora_tz_instant(");
        if (!l.sql.startsWith(fn))
            l.sql = fn + l.sql + QLatin1Char(')');
        if (!r.sql.startsWith(fn))
            r.sql = fn + r.sql + QLatin1Char(')');
    }
}

// Text compared with a number is read as a number (ORA-01722 when it is none), as Oracle
// converts implicitly; SQLite would compare the number as text instead.
bool Translator::isText(OraType t)
{
    return t == OraType::Varchar2 || t == OraType::NVarchar2 || t == OraType::Char || t == OraType::NChar;
}

bool Translator::isBind(const QString &sql)
{
    return sql.size() > 1 && sql[0] == QLatin1Char('?') && std::all_of(sql.begin() + 1, sql.end(), [](QChar c) { return c.isDigit(); });
}

// A literal a NUMBER column's affinity turns into its number by itself; any other text is
// converted as Oracle converts it (ORA-01722 for 'x', where SQLite would only not match).
bool Translator::plainNumberLiteral(const Ex &e)
{
    if (!e.isStringLit || e.sql.size() < 2)
        return false;
    const QByteArray v = e.sql.mid(1, e.sql.size() - 2).replace(QLatin1String("''"), QLatin1String("'")).toUtf8();
    dec::Decimal d;
    return dec::Parse(v.constData(), size_t(v.size()), d);
}

void Translator::alignNumbers(Ex &l, Ex &r)
{
    if (l.isNullLit || r.isNullLit)
        return;
    if (l.type == OraType::Number && isText(r.type) && !(plainNumberLiteral(r) && stored(l)))
        r.sql = QStringLiteral("ora_to_number(") + r.sql + QLatin1Char(')');
    else if (r.type == OraType::Number && isText(l.type) && !(plainNumberLiteral(l) && stored(r)))
        l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
    // A bind compared with a number is read as one, every digit of a text bind included.
    else if (l.type == OraType::Number && r.type == OraType::Unknown && isBind(r.sql))
        r.sql = QStringLiteral("ora_to_number(") + r.sql + QLatin1Char(')');
    else if (r.type == OraType::Number && l.type == OraType::Unknown && isBind(l.sql))
        l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
}

// An order comparison of numbers that may be long NUMBER blobs, which SQLite would put above
// every INTEGER and REAL.
bool Translator::numericPair(const Ex &l, const Ex &r)
{
    const auto numeric = [](const Ex &x) { return x.type == OraType::Number || x.type == OraType::Unknown || isText(x.type); };
    return (l.type == OraType::Number || r.type == OraType::Number) && numeric(l) && numeric(r) && !l.isNullLit && !r.isNullLit;
}

QString Translator::numCompare(const Ex &l, QString op, const Ex &r)
{
    if (l.narrow && r.narrow)
        return QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql);
    const Ex *col = &l, *val = &r;
    if (!(l.isColumn && r.narrow) && r.isColumn && l.narrow) {
        std::swap(col, val);
        op = op == QLatin1String("<") ? QStringLiteral(">") : op == QLatin1String(">") ? QStringLiteral("<")
            : op == QLatin1String("<=") ? QStringLiteral(">=") : QStringLiteral("<=");
    }
    // A column against a plain number keeps its index: SQLite's own comparison is exact for
    // INTEGER and REAL values, and only the column's blobs (all above) need our function.
    if (col->isColumn && !col->isRowid && val->narrow) {
        if (op.startsWith(QLatin1Char('>')))
            return QStringLiteral("(%1 %2 %3 AND (%1 < X'' OR ora_numcmp(%1, %3) %2 0))").arg(col->sql, op, val->sql);
        return QStringLiteral("(%1 %2 %3 OR (%1 >= X'' AND ora_numcmp(%1, %3) %2 0))").arg(col->sql, op, val->sql);
    }
    return QStringLiteral("(ora_numcmp(%1, %2) %3 0)").arg(l.sql, r.sql, op);
}

// x op ANY|SOME|ALL (list or subquery), with Oracle's three-valued result: ANY is true when
// some comparison is, ALL when none is false; otherwise NULL where a comparison was.
Ex Translator::quantified(Scope *sc, Ex l, const QString &op)
{
    const bool all = atW("ALL");
    next();
    const Token &open = cur();
    expectS("(");
    Ex e;
    e.type = OraType::Number;
    if (atW("SELECT") || atW("WITH")) {
        QStringList h;
        const QString q = parseQuery(sc, &h, nullptr, false);
        expectS(")");
        if (h.size() > 1)
            fail(913, QStringLiteral("too many values"), open.pos);
        if (!all && op == QLatin1String("=")) {
            e.sql = QStringLiteral("(%1 IN (%2))").arg(l.sql, q);
            return e;
        }
        if (all && op == QLatin1String("<>")) {
            e.sql = QStringLiteral("(%1 NOT IN (%2))").arg(l.sql, q);
            return e;
        }
        // The sub-select's only column gets a name of its own, so that the left side's bare
        // column names still find the tables they came from.
        const QString cmp = QStringLiteral("(%1 %2 \"q$\".\"q$v\")").arg(l.sql, op);
        const QString from = QStringLiteral("SELECT 1 FROM (SELECT %1 AS \"q$v\" FROM (%2)) AS \"q$\" WHERE ")
                                 .arg(QuoteName(h.value(0)), q);
        if (all)
            e.sql = QStringLiteral("(CASE WHEN EXISTS (%1NOT %2) THEN 0 WHEN EXISTS (%1%2 IS NULL) THEN NULL ELSE 1 END)")
                        .arg(from, cmp);
        else
            e.sql = QStringLiteral("(CASE WHEN EXISTS (%1%2) THEN 1 WHEN EXISTS (%1%2 IS NULL) THEN NULL ELSE 0 END)")
                        .arg(from, cmp);
        return e;
    }
    QStringList parts;
    do {
        Ex v = parseAdd(sc);
        Ex left = l;
        alignDates(left, v);
        alignNumbers(left, v);
        parts << QStringLiteral("(%1 %2 %3)").arg(left.sql, op, v.sql);
    } while (acceptS(","));
    expectS(")");
    // AND and OR over the single comparisons are exactly ALL and ANY, NULLs included.
    e.sql = QLatin1Char('(') + parts.join(all ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
    return e;
}

// Text converts to the other side's type; other values compare within their group only.
void Translator::comparable(const Ex &l, const Ex &r, int rPos) const
{
    const Group a = groupOf(l), b = groupOf(r);
    if (a != Group::None && b != Group::None && a != b && a != Group::Character && b != Group::Character)
        inconsistent(l.type, r.type, rPos);
}

Ex Translator::parsePredicate(Scope *sc)
{
    if (atW("EXISTS")) {
        const int existsAt = curPos();
        next();
        expectS("(");
        const QString q = parseQuery(sc, nullptr, nullptr, false);
        expectS(")");
        Ex e;
        e.sql = QStringLiteral("EXISTS (") + q + QLatin1Char(')');
        e.condAt = existsAt;
        e.condLead = true;
        return e;
    }
    Ex l = parseAdd(sc);
    Ex e;
    e.hasPlus = l.hasPlus;
    e.plusAlias = l.plusAlias;
    e.condAt = curPos();
    const QString sym = cur().kind == TokenKind::Symbol ? TokenText(text(), cur()).toString() : QString();
    if (isCompare(sym) || atW("IS") || atW("NOT") || atW("LIKE") || atW("LIKEC") || atW("LIKE2") || atW("LIKE4") || atW("IN")
        || atW("BETWEEN"))
        refuseCondition(l);
    if (isCompare(sym))
        return comparisonPredicate(sc, l, e, sym);
    if (atW("IS")) {
        next();
        const bool neg = acceptW("NOT");
        if (acceptW("JSON")) {
            // Well-formed, with an object or an array at the top.
            if (!acceptW("STRICT"))
                acceptW("LAX");
            if (acceptW("WITH") || acceptW("WITHOUT")) {
                expectW("UNIQUE");
                expectW("KEYS");
            }
            e.sql = QStringLiteral("(%1(CASE WHEN %2 IS NULL THEN NULL WHEN json_valid(%2) THEN json_type(%2) IN ('object', 'array') ELSE 0 END))")
                        .arg(neg ? QStringLiteral("NOT ") : QString(), l.sql);
            return e;
        }
        expectW("NULL");
        e.sql = QStringLiteral("(%1 IS %2NULL)").arg(l.sql, neg ? QStringLiteral("NOT ") : QString());
        return e;
    }
    bool neg = false;
    if (atW("NOT") && (atW("LIKE", 1) || atW("IN", 1) || atW("BETWEEN", 1))) {
        next();
        neg = true;
    }
    if (atW("LIKE") || atW("LIKEC") || atW("LIKE2") || atW("LIKE4")) {
        next();
        Ex pat = parseAdd(sc);
        QString esc = QStringLiteral("NULL");
        if (acceptW("ESCAPE"))
            esc = parseAdd(sc).sql;
        // LIKE matches text: a date is its text in NLS_DATE_FORMAT, as in ||.
        e.sql = QStringLiteral("(%1ora_like(%2, %3, %4))").arg(neg ? QStringLiteral("NOT ") : QString(), textOf(l), textOf(pat), esc);
        return e;
    }
    if (atW("IN"))
        return inPredicate(sc, l, e, neg);
    if (atW("BETWEEN")) {
        next();
        const int loPos = curPos();
        Ex lo = parseAdd(sc);
        expectW("AND");
        const int hiPos = curPos();
        Ex hi = parseAdd(sc);
        comparable(l, lo, loPos);
        comparable(l, hi, hiPos);
        alignDates(l, lo);
        alignDates(l, hi);
        // Text between numbers is read as a number.
        if (isText(l.type) && !l.isNullLit && !l.isRownumRef && (lo.type == OraType::Number || hi.type == OraType::Number)) {
            l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
            l.type = OraType::Number;
            l.isColumn = false;
            l.narrow = false;
            alignNumbers(l, lo);
            alignNumbers(l, hi);
        }
        e.sql = QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(l.sql, neg ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql);
        if (!l.isRownumRef && numericPair(l, lo) && numericPair(l, hi) && !(l.narrow && lo.narrow && hi.narrow))
            e.sql = QStringLiteral("(%1(%2 AND %3))")
                        .arg(neg ? QStringLiteral("NOT ") : QString(), numCompare(l, QStringLiteral(">="), lo), numCompare(l, QStringLiteral("<="), hi));
        if (l.isRownumRef && !neg) {
            e.isRownum = true;
            const QString lv = QStringLiteral("ora_to_number(") + lo.sql + QLatin1Char(')');
            e.rownumLimit = QStringLiteral("(CASE WHEN %1 <= 1 THEN %2 ELSE 0 END)").arg(lv, rownumLimit(QStringLiteral("<="), hi.sql));
            e.rownumFilter = e.sql;
        }
        return e;
    }
    return l;
}

// A comparison (=, <>, <, ...), also with ANY, SOME or ALL, with Oracle's type rules.
Ex Translator::comparisonPredicate(Scope *sc, Ex l, Ex e, const QString &sym)
{
    const Token &opTok = cur();
    next();
    QString op = sym;
    if (op == QLatin1String("!=") || op == QLatin1String("^=") || op == QLatin1String("~="))
        op = QStringLiteral("<>");
    if (atW("ANY") || atW("SOME") || atW("ALL")) {
        Ex q = quantified(sc, l, op);
        q.condAt = opTok.pos;
        return q;
    }
    const int rPos = curPos();
    Ex r = parseAdd(sc);
    refuseCondition(r);
    comparable(l, r, rPos);
    alignDates(l, r);
    if (!l.isRownumRef && !r.isRownumRef) {
        alignChars(l, r);
        alignNumbers(l, r);
    }
    e.hasPlus = l.hasPlus || r.hasPlus;
    e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
    if (l.hasPlus && r.hasPlus && l.plusAlias != r.plusAlias)
        fail(1468, QStringLiteral("a predicate may reference only one outer-joined table"), opTok.pos);
    if (l.isRownumRef != r.isRownumRef) {
        // ROWNUM is given to a row only when it passes, so a comparison lets through the
        // first k rows, k being how many counter values 1, 2, ... pass in a row: a LIMIT.
        const Ex &n = l.isRownumRef ? r : l;
        QString o = op;
        if (r.isRownumRef) {
            if (o == QLatin1String("<")) o = QStringLiteral(">");
            else if (o == QLatin1String(">")) o = QStringLiteral("<");
            else if (o == QLatin1String("<=")) o = QStringLiteral(">=");
            else if (o == QLatin1String(">=")) o = QStringLiteral("<=");
        }
        e.rownumFilter = QStringLiteral("(ora_rownum() %1 %2)").arg(o, n.sql);
        e.sql = e.rownumFilter;
        e.isRownum = true;
        e.rownumBelow = o == QLatin1String("<") || o == QLatin1String("<=");
        e.rownumLimit = rownumLimit(o, n.sql);
        return e;
    }
    if (op == QLatin1String("=") && (l.isRowid || r.isRowid) && !(l.isRowid && r.isRowid)) {
        const Ex &rid = l.isRowid ? l : r;
        const Ex &val = l.isRowid ? r : l;
        e.sql = QStringLiteral("(%1 = ora_rowid_num(%2, %3))").arg(rid.rowidSql, val.sql, QString::number(rid.rowidObject));
        return e;
    }
    if (comparesIgnoringCase(l, r)) {
        e.sql = QStringLiteral("(%1 %2 (%3) COLLATE ora_ci)").arg(l.sql, op, r.sql);
        return e;
    }
    if (op != QLatin1String("=") && op != QLatin1String("<>") && numericPair(l, r) && !(l.narrow && r.narrow)) {
        e.sql = numCompare(l, op, r);
        return e;
    }
    e.sql = QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql);
    return e;
}

// [NOT] IN with a subquery or a list of values.
Ex Translator::inPredicate(Scope *sc, Ex l, Ex e, bool neg)
{
    next();
    expectS("(");
    QString inner;
    if (atW("SELECT") || atW("WITH")) {
        inner = parseQuery(sc, nullptr, nullptr, false);
    } else {
        QStringList vals;
        std::vector<bool> numeric; // text on the left, a number here: compared as numbers
        Ex left = l;
        do {
            const int vPos = curPos();
            Ex v = parseExpr(sc);
            comparable(l, v, vPos);
            alignDates(l, v);
            if (l.type == OraType::Number && v.isStringLit && !(plainNumberLiteral(v) && stored(l)))
                v.sql = QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
            numeric.push_back(isText(l.type) && v.type == OraType::Number && !v.isNullLit);
            Ex lc = l;
            if (!numeric.back())
                alignChars(lc, v);
            if (lc.sql != l.sql)
                left = lc;
            vals << v.sql;
        } while (acceptS(","));
        const bool allNumeric = std::all_of(numeric.begin(), numeric.end(), [](bool b) { return b; });
        const bool anyNumeric = std::any_of(numeric.begin(), numeric.end(), [](bool b) { return b; });
        if (anyNumeric && !allNumeric) {
            // Each value compared on its own terms: x IN (a, b) is x = a OR x = b.
            expectS(")");
            if (l.hasPlus)
                fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
            QStringList ors;
            for (int k = 0; k < vals.size(); ++k)
                ors << (numeric[size_t(k)] ? QStringLiteral("ora_to_number(%1) = %2").arg(l.sql, vals[k])
                                           : QStringLiteral("%1 = %2").arg(left.sql, vals[k]));
            e.sql = QStringLiteral("(%1(%2))").arg(neg ? QStringLiteral("NOT ") : QString(), ors.join(QStringLiteral(" OR ")));
            return e;
        }
        l = allNumeric ? l : left;
        if (allNumeric)
            l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
        inner = vals.join(QStringLiteral(", "));
    }
    expectS(")");
    if (l.hasPlus)
        fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
    e.sql = QStringLiteral("(%1 %2IN (%3))").arg(l.sql, neg ? QStringLiteral("NOT ") : QString(), inner);
    return e;
}

} // namespace oda::embedded::translator
