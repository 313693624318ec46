// Arithmetic of the PL/SQL runtime: NUMBER exact to 38 digits with PLS_INTEGER's fast path,
// BINARY_DOUBLE as IEEE, dates plus days, and INTERVAL values with dates and numbers.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <cmath>
#include <limits>

namespace oda::embedded::plsql {

// ---- INTERVAL values

namespace {

// Raises ORA-00932 for the wrong kind of interval. ym is the kind that was expected, and the
// message names the other one as what arrived.
[[noreturn]] void IntervalTypes(Ctx &c, bool ym)
{
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected INTERVAL YEAR TO MONTH got INTERVAL DAY TO SECOND")
                    : QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH"));
}

} // namespace

// A value as an interval of the kind: an interval of that kind, or text in the canonical form.
Interval ToInterval(Ctx &c, const QVariant &v, bool ym)
{
    if (IsInterval(v)) {
        const Interval iv = v.value<Interval>();
        // The two kinds are never converted into each other, since a month has no fixed number of
        // days.
        if (iv.ym != ym)
            IntervalTypes(c, ym);
        return iv;
    }
    // Text is read with the widest fields of the kind, YEAR TO MONTH or DAY TO SECOND, after outer
    // blanks are removed.
    if (v.typeId() == QMetaType::QString) {
        Interval iv;
        if (ParseIntervalLiteral(v.toString().trimmed(), ym ? QStringLiteral("YEAR") : QStringLiteral("DAY"),
                                 ym ? QStringLiteral("MONTH") : QStringLiteral("SECOND"), iv.ym, iv.v)
            && iv.ym == ym)
            return iv;
        Fail(c, 1867, QStringLiteral("the interval is invalid"));
    }
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected INTERVAL YEAR TO MONTH got NUMBER")
                    : QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got NUMBER"));
}

namespace {

// A date plus months, as the server adds a YEAR TO MONTH interval: a day the month has not is
// ORA-01839 (ADD_MONTHS would move it to the month's end instead).
QDateTime AddIntervalMonths(Ctx &c, const QDateTime &d, qint64 months)
{
    // Counts months from year 0, with January as 0. March 2024 minus 5 months is 24290 - 5 =
    // 24285, which splits into year 2023 and month index 9, October.
    const qint64 total = qint64(d.date().year()) * 12 + (d.date().month() - 1) + months;
    // Integer division cuts toward zero, so a negative total needs this form to round down: -1
    // gives year -1 and, below, month 12.
    const int year = int(total >= 0 ? total / 12 : -((-total + 11) / 12));
    const int month = int(total - qint64(year) * 12) + 1;
    // The first of the target month serves to learn its length. QDate has no year 0, so a sum
    // landing there is invalid and also ends in ORA-01839.
    const QDate first(year, month, 1);
    if (!first.isValid() || d.date().day() > first.daysInMonth())
        Fail(c, 1839, QStringLiteral("date not valid for month specified"));
    return QDateTime(QDate(year, month, d.date().day()), d.time(), d.timeSpec());
}

// At least one operand must be an interval and neither may be NULL; Arith ensures both before
// calling. The accepted combinations are tried in turn, and whatever matches none ends in
// ORA-00932.
QVariant IntervalArith(Ctx &c, int op, const QVariant &a, const QVariant &b)
{
    const bool ia = IsInterval(a), ib = IsInterval(b);
    const bool ym = ia ? a.value<Interval>().ym : b.value<Interval>().ym;
    // datetime + interval, interval + datetime, datetime - interval
    const bool da = !ia && a.typeId() == QMetaType::QDateTime;
    const bool db = !ib && b.typeId() == QMetaType::QDateTime;
    if ((da && ib && (op == OpAdd || op == OpSub)) || (db && ia && op == OpAdd)) {
        const QDateTime d = ToDate(c, da ? a : b).toDateTime();
        const Interval iv = (da ? b : a).value<Interval>();
        // Subtraction is done as addition of the negated interval. An interval minus a date is not
        // let into this branch.
        const qint64 n = op == OpSub ? -iv.v : iv.v;
        // A YEAR TO MONTH value is a number of months. The other kind is in nanoseconds, divided
        // by a million to get the milliseconds QDateTime works with: 1500000000 adds 1500 ms.
        return iv.ym ? AddIntervalMonths(c, d, n) : d.addMSecs(n / 1000000);
    }
    if (ia && ib && (op == OpAdd || op == OpSub)) {
        // The left operand sets the kind, so ToInterval raises an error if the right one is of the
        // other kind.
        const Interval p = a.value<Interval>(), q = ToInterval(c, b, ym);
        qint64 r = 0;
        // Overflow of the 64-bit value is reported, where plain addition would be undefined
        // behaviour.
        if (op == OpAdd ? __builtin_add_overflow(p.v, q.v, &r) : __builtin_sub_overflow(p.v, q.v, &r))
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return IntervalValue(ym, r);
    }
    // interval * number, number * interval, interval / number: the whole unit cut toward zero
    if ((op == OpMul && ia != ib) || (op == OpDiv && ia && !ib)) {
        const Interval iv = (ia ? a : b).value<Interval>();
        // The calculation is done in decimal, as a double could not hold every 64-bit count
        // exactly.
        dec::Decimal x{iv.v, 0}, f, r;
        if (!AsDecimal(ToDecimalNum(c, ia ? b : a), f))
            Fail(c, 1722, QStringLiteral("invalid number"));
        if (op == OpDiv) {
            if (f.coef == 0)
                Fail(c, 1476);
            dec::Div(x, f, r);
        } else if (!dec::Mul(x, f, r)) {
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        }
        // Cuts the fraction without rounding up: 7 months divided by 2 is 3.5 and becomes 3
        // months.
        dec::RoundAt(r, 0, false);
        const dec::i128 whole = r.coef * dec::Pow10(r.exp);
        // Compared while still 128 bits wide, because narrowing first would hide a value that does
        // not fit.
        if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return IntervalValue(iv.ym, qint64(whole));
    }
    if (op == OpCat)
        return ToText(c, a) + ToText(c, b);
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL YEAR TO MONTH")
                    : QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL DAY TO SECOND"));
}

} // namespace


// Turns an operator's spelling into the code that Arith switches on. The match is exact, case and
// inner spaces included, and an unknown spelling gives OpNone.
int OpCode(const QString &op)
{
    static const QHash<QString, int> codes{{QStringLiteral("+"), OpAdd},  {QStringLiteral("-"), OpSub},   {QStringLiteral("*"), OpMul},
                                           {QStringLiteral("/"), OpDiv},  {QStringLiteral("MOD"), OpMod}, {QStringLiteral("**"), OpPow},
                                           {QStringLiteral("||"), OpCat}, {QStringLiteral("="), OpEq},    {QStringLiteral("<>"), OpNe},
                                           {QStringLiteral("<"), OpLt},   {QStringLiteral("<="), OpLe},   {QStringLiteral(">"), OpGt},
                                           {QStringLiteral(">="), OpGe},  {QStringLiteral("AND"), OpAnd}, {QStringLiteral("OR"), OpOr},
                                           {QStringLiteral("MULTISET UNION ALL"), OpUnionAll},
                                           {QStringLiteral("MULTISET UNION DISTINCT"), OpUnionDistinct},
                                           {QStringLiteral("MULTISET INTERSECT ALL"), OpIntersectAll},
                                           {QStringLiteral("MULTISET INTERSECT DISTINCT"), OpIntersectDistinct},
                                           {QStringLiteral("MULTISET EXCEPT ALL"), OpExceptAll},
                                           {QStringLiteral("MULTISET EXCEPT DISTINCT"), OpExceptDistinct},
                                           {QStringLiteral("MEMBER"), OpMember}, {QStringLiteral("SUBMULTISET"), OpSubmultiset}};
    return codes.value(op, OpNone);
}

namespace {

// a ** n for a whole n, each product rounded to 38 digits as Oracle's POWER does.
QVariant DecimalPower(Ctx &c, dec::Decimal a, qint64 n)
{
    // A negative power is computed as the positive one and inverted at the end.
    const bool invert = n < 0;
    // Adding 1 before negating avoids overflow for the smallest qint64, which has no positive
    // counterpart. For -8 it is 7 + 1 = 8.
    quint64 k = invert ? quint64(-(n + 1)) + 1 : quint64(n);
    dec::Decimal r{1, 0};
    // Brings an intermediate value back to 38 digits and tests its size. False tells the caller to
    // return 0, because the inverse of a number that large is too small to represent; without
    // inversion the same size is an overflow error.
    auto check = [&](dec::Decimal &d) {
        dec::Fit(d);
        dec::Normalize(d);
        // The place of the leading digit relative to the decimal point: 1234 gives 4, and 0.05,
        // held as 5 with exponent -2, gives -1.
        const int lead = d.coef == 0 ? 0 : dec::Digits(d.coef) + d.exp;
        if (lead > dec::kMaxLead) {
            if (invert)
                return false; // 1 / (beyond the range): below it
            FailOverflow(c);
        }
        // Too small for the range, so it becomes zero.
        if (lead < dec::kMinLead - 1)
            d = dec::Decimal{};
        return true;
    };
    // Squares a for each bit of k and multiplies r where the bit is set, so the work grows with
    // the number of bits. For 2 ** 10, bits 1 and 3 are set and r is 4 * 256 = 1024. With k = 0
    // the result stays 1.
    while (k) {
        if (k & 1) {
            dec::Mul(r, a, r);
            if (!check(r))
                return qlonglong(0);
        }
        k >>= 1;
        // No square is taken after the last bit; it would not be used, yet could raise an
        // overflow.
        if (k) {
            dec::Mul(a, a, a);
            if (!check(a))
                return qlonglong(0);
        }
    }
    if (invert) {
        // Reached for 0 to a negative power, and also when r was reduced to zero for being too
        // small.
        if (r.coef == 0)
            Fail(c, 1476);
        dec::Div(dec::Decimal{1, 0}, r, r);
    }
    return Num(c, r);
}

// NUMBER arithmetic: exact to 38 significant digits.
QVariant DecimalArith(Ctx &c, int op, const QVariant &x, const QVariant &y)
{
    dec::Decimal p, q, r;
    if (!AsDecimal(x, p) || !AsDecimal(y, q))
        FailOverflow(c);
    switch (op) {
    case OpAdd: dec::Add(p, q, r); break;
    // The final true makes Add subtract q.
    case OpSub: dec::Add(p, q, r, true); break;
    case OpMul: dec::Mul(p, q, r); break;
    case OpDiv:
        if (q.coef == 0)
            Fail(c, 1476);
        dec::Div(p, q, r);
        break;
    case OpMod: {
        // MOD(m, n) = m - n * TRUNC(m / n), with the sign of m
        if (q.coef == 0)
            return x;
        dec::Decimal a = p, b = q;
        // Once both have the same exponent, the remainder of the coefficients is exact and takes
        // the sign of p: MOD(-7.5, 2) is -75 % 20 = -15, that is -1.5. If they cannot be aligned,
        // the formula is worked out step by step below.
        if (dec::Align(a, b)) {
            r = dec::Decimal{a.coef % b.coef, a.exp};
            break;
        }
        dec::Decimal t;
        dec::Div(p, q, t);
        dec::RoundAt(t, 0, false);
        dec::Mul(t, q, t);
        dec::Add(p, t, r, true);
        break;
    }
    case OpPow: {
        // Removes trailing zeros first, so that an exponent written as 2.0 is recognised as whole.
        dec::Normalize(q);
        // At most 18 digits before the point surely fit in a qint64, so repeated multiplication
        // can be used; fractional or larger exponents go to DecMath.
        if (q.exp >= 0 && dec::Digits(q.coef) + q.exp <= 18)
            return DecimalPower(c, p, qint64(q.coef * dec::Pow10(q.exp)));
        int bad = 0;
        const int err = DecMath(DecFn::Power, p, q, r, &bad);
        // bad says which operand was out of range, so that the message quotes that one.
        if (err == 1428)
            Fail(c, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(bad ? q : p))));
        if (err)
            FailOverflow(c);
        break;
    }
    default: FailOverflow(c);
    }
    return Num(c, r);
}

} // namespace

QVariant Arith(Ctx &c, const QString &op, const QVariant &a, const QVariant &b) { return Arith(c, OpCode(op), a, b); }

QVariant Arith(Ctx &c, int op, const QVariant &a, const QVariant &b)
{
    // Integers take the short way: inside the engine a typed value is never a null one.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong && op != OpPow) {
        // Reads the stored integers directly, without a conversion; this is valid only because
        // both type ids were checked just above.
        const qlonglong p = *static_cast<const qlonglong *>(a.constData()), q = *static_cast<const qlonglong *>(b.constData());
        long long r = 0;
        switch (op) {
        case OpAdd:
            if (!__builtin_add_overflow(p, q, &r))
                return qlonglong(r);
            // On overflow control leaves the switch and goes on down to DecimalArith, so the
            // largest 64-bit integer plus 1 still gives an exact NUMBER.
            break;
        case OpSub:
            if (!__builtin_sub_overflow(p, q, &r))
                return qlonglong(r);
            break;
        case OpMul:
            if (!__builtin_mul_overflow(p, q, &r))
                return qlonglong(r);
            break;
        case OpMod:
            if (q == 0)
                return p;
            // -1 is kept apart because the smallest integer % -1 overflows in C++; the remainder
            // is 0 in any case.
            if (q != -1)
                return qlonglong(p % q);
            return qlonglong(0);
        default: break;
        }
    }
    // Comes before the checks for a zero divisor, so NULL / 0 is NULL and not ORA-01476.
    if (IsNull(a) || IsNull(b))
        return {};
    if (IsInterval(a) || IsInterval(b))
        return IntervalArith(c, op, a, b);
    // date arithmetic
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        if (op == OpAdd || op == OpSub) {
            // The difference of two dates is a NUMBER of days, divided exactly in decimal: 36
            // hours are 129600000 ms, which gives 1.5.
            if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime && op == OpSub)
                return DecimalArith(c, OpDiv, qlonglong(ToDate(c, b).toDateTime().msecsTo(ToDate(c, a).toDateTime())), qlonglong(86400000));
            const bool dateLeft = a.typeId() == QMetaType::QDateTime;
            const QDateTime d = ToDate(c, dateLeft ? a : b).toDateTime();
            double days = AsDouble(ToNum(c, dateLeft ? b : a));
            if (op == OpSub)
                days = -days;
            // Days become whole milliseconds, rounded to the nearest: 0.5 adds 43200000 ms, or 12
            // hours.
            return d.addMSecs(qint64(std::llround(days * 86400000.0)));
        }
        Fail(c, 932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
    }
    const QVariant x = ToNum(c, a), y = ToNum(c, b);
    // Catches integers that ToNum produced from other types, and division, which the first switch
    // leaves out.
    if (IsInt(x) && IsInt(y)) {
        const qlonglong p = x.toLongLong(), q = y.toLongLong();
        long long r = 0;
        if (op == OpAdd && !__builtin_add_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpSub && !__builtin_sub_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpMul && !__builtin_mul_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpDiv) {
            if (q == 0)
                Fail(c, 1476);
            // Only a quotient without remainder stays an integer: 6 / 3 is 2, while 7 / 2 goes on
            // to decimal and gives 3.5. A divisor of -1 goes there too, since the smallest integer
            // has no 64-bit negation.
            if (q != -1 && p % q == 0)
                return qlonglong(p / q);
        }
        if (op == OpMod) {
            if (q == 0)
                return p;
            if (q != -1)
                return qlonglong(p % q);
            return qlonglong(0);
        }
    }
    if (IsBinary(x) || IsBinary(y)) { // with a BINARY_DOUBLE the arithmetic is IEEE
        const double p = AsDouble(x), q = AsDouble(y);
        if (op == OpAdd)
            return p + q;
        if (op == OpSub)
            return p - q;
        if (op == OpMul)
            return p * q;
        // Division by zero raises no error here: IEEE rules give an infinity, or NaN for 0 / 0.
        if (op == OpDiv)
            return p / q;
        if (op == OpMod)
            return q == 0 ? p : std::fmod(p, q);
        return std::pow(p, q);
    }
    return DecimalArith(c, op, x, y);
}

} // namespace oda::embedded::plsql
