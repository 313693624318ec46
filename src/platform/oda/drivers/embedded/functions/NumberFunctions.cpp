// Numbers and math: exact decimal arithmetic, ROUND of binary numbers, MOD, REMAINDER, FLOOR,
// CEIL, sign and absolute value, numeric order across the stored forms (GREATEST, LEAST, the
// sort key), the transcendental functions, POWER, WIDTH_BUCKET, NANVL, BIN_TO_NUM, BITAND.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// Shared by ora_add, ora_sub and ora_mul, with op one of '+', '-' and '*'. It tries three ways in
// order: dates, then 64-bit integers, then decimals for everything else, including integers whose
// result overflows.
void Arith(sqlite3_context *ctx, sqlite3_value **argv, char op)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime d0, d1;
    const bool isD0 = ValueIsDate(argv[0], d0), isD1 = ValueIsDate(argv[1], d1);
    if (isD0 || isD1) {
        if (op == '-' && isD0 && isD1) {
            // Days as a NUMBER: the exact quotient, as Oracle gives it (1/3 of a day is not a double).
            dec::Decimal days;
            // msecsTo runs from the second date to the first, so a later first date gives a
            // positive count. Eight hours are 28800000 / 86400000.
            dec::Div(dec::Decimal{d1.msecsTo(d0), 0}, dec::Decimal{86400000, 0}, days);
            DecResult(ctx, days);
            return;
        }
        // Both being dates was handled above, so here a date is being taken away from a number,
        // which has no meaning.
        if (isD1 && op == '-') {
            ResultError(ctx, 932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
            return;
        }
        double n;
        if (!NumArg(ctx, isD0 ? argv[1] : argv[0], n))
            return;
        const QDateTime base = isD0 ? d0 : d1;
        // A fraction of a day is seldom exact in binary, so the product is rounded to the nearest
        // millisecond instead of cut off. 1/24 gives 3600000, a full hour, and cannot end up a
        // millisecond short.
        const qint64 ms = qint64(std::llround(n * 86400000.0));
        ResultDate(ctx, base.addMSecs(op == '-' ? -ms : ms));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a0 = sqlite3_value_int64(argv[0]), a1 = sqlite3_value_int64(argv[1]);
        qint64 r;
        // The builtins report overflow instead of running into undefined behaviour.
        // 9223372036854775807 + 1 therefore leaves this block without a result and is added as
        // decimals below.
        const bool overflow = op == '+' ? __builtin_add_overflow(a0, a1, &r)
            : op == '-'                 ? __builtin_sub_overflow(a0, a1, &r)
                                        : __builtin_mul_overflow(a0, a1, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    // NUMBER arithmetic is decimal: 0.1 + 0.2 is 0.3, not the sum of two binary fractions.
    dec::Decimal x, y, r;
    if (!ImplicitDecimal(ctx, argv[0], x) || !ImplicitDecimal(ctx, argv[1], y)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (op == '*')
        dec::Mul(x, y, r);
    else
        dec::Add(x, y, r, op == '-');
    DecResult(ctx, r);
}

void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '+'); }
void fnSub(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '-'); }
void fnMul(sqlite3_context *ctx, int, sqlite3_value **argv) { Arith(ctx, argv, '*'); }

// There is no shortcut for integers as in Arith, because a quotient of whole numbers need not be
// whole: 7 / 2 is 3.5.
void fnDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    dec::Decimal a, b, q;
    if (!ImplicitDecimal(ctx, argv[0], a) || !ImplicitDecimal(ctx, argv[1], b)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // Zero is recognised by its coefficient, whatever its exponent, and has to be refused before
    // Div is called.
    if (b.coef == 0) {
        ResultError(ctx, 1476, QStringLiteral("divisor is equal to zero"));
        return;
    }
    dec::Div(a, b, q);
    DecResult(ctx, q);
}

// Serves both GREATEST and LEAST. It keeps the index of the best argument so far and moves it only
// on a strict difference, so among equal values the first one wins.
void fnGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    int best = 0;
    // One NULL anywhere makes the result NULL, so all arguments are looked at before any
    // comparison.
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    for (int i = 1; i < argc; ++i) {
        double a, b;
        bool ia, ib;
        qint64 x, y;
        int cmp;
        // Two numbers are compared by CompareNumbers. Failing that, the first argument's type sets
        // the rule: if it is not text, both sides are converted to doubles where possible;
        // otherwise they are compared as text, where '9' is above '10'.
        if (IsNumberValue(argv[best]) && IsNumberValue(argv[i]) && CompareNumbers(argv[best], argv[i], cmp))
            ;
        else if (sqlite3_value_type(argv[0]) != SQLITE_TEXT && ToNumber(argv[best], a, ia, x) && ToNumber(argv[i], b, ib, y))
            cmp = a < b ? -1 : a > b ? 1 : 0;
        else
            cmp = ValueAsText(argv[best]).compare(ValueAsText(argv[i]));
        if ((greatest && cmp < 0) || (!greatest && cmp > 0))
            best = i;
    }
    // Returns the argument itself, not the converted form used to compare, so it keeps its stored
    // type.
    sqlite3_result_value(ctx, argv[best]);
}
void fnGreatestF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnGreatest(ctx, argc, argv, true); }
void fnLeastF(sqlite3_context *ctx, int argc, sqlite3_value **argv) { fnGreatest(ctx, argc, argv, false); }

// ROUND of a BINARY_DOUBLE or BINARY_FLOAT: to the nearest, a half to the even neighbour.
void fnRoundEven(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    double v = 0, places = 0;
    if (!NumArg(ctx, argv[0], v) || (argc > 1 && !NumArg(ctx, argv[1], places)))
        return;
    // NaN and the infinities have no digits to round and are handed back as they are.
    if (!std::isfinite(v)) {
        sqlite3_result_double(ctx, v);
        return;
    }
    // The limits come before the cast, because converting a double outside int's range is
    // undefined. 400 places is already beyond a double's decimal exponents in either direction.
    const int d = int(std::max(-400.0, std::min(400.0, std::trunc(places))));
    if (d == 0) {
        // nearbyint follows the current rounding mode, which by default takes a half to the even
        // side: 2.5 gives 2 and 3.5 gives 4.
        sqlite3_result_double(ctx, std::nearbyint(v));
        return;
    }
    const double scale = std::pow(10.0, std::abs(d));
    // Negative places round left of the point: 1250 with -2 is 12.5 after the division, rounds to
    // 12 and gives 1200.
    const double r = d > 0 ? std::nearbyint(v * scale) / scale : std::nearbyint(v / scale) * scale;
    // With many places the scaling overflows and r is no longer finite: 1.5 to 400 places meets an
    // infinite scale. The value has no digits that far out, so it is returned unchanged.
    sqlite3_result_double(ctx, std::isfinite(r) ? r : v);
}

// MOD(m, n) = m - n * TRUNC(m / n), on the decimal digits; m itself for n = 0.
void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // Division by -1 is answered directly, since the smallest 64-bit integer % -1 overflows.
        // Otherwise % takes the sign of the first operand, as TRUNC in the formula requires:
        // MOD(-11, 4) is -3.
        sqlite3_result_int64(ctx, b == 0 ? a : b == -1 ? 0 : a % b);
        return;
    }
    dec::Decimal x, y, r;
    if (!dec::FromValue(argv[0], x) || !dec::FromValue(argv[1], y)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (y.coef == 0) {
        DecResult(ctx, x);
        return;
    }
    // Align works on copies, so that x and y are still intact for the fallback. Once the exponents
    // agree, the remainder of the coefficients is exact: 5.5 and 2 become 55 and 20, leaving 15,
    // that is 1.5.
    dec::Decimal ax = x, ay = y;
    if (dec::Align(ax, ay)) {
        r.coef = ax.coef % ay.coef;
        r.exp = ax.exp;
    } else {
        // Without a common exponent the formula is worked out step by step: quotient, cut to a
        // whole number, product, difference.
        dec::Decimal q, p;
        dec::Div(x, y, q);
        dec::RoundAt(q, 0, false);
        dec::Mul(q, y, p);
        dec::Add(x, p, r, true);
    }
    DecResult(ctx, r);
}

// FLOOR and CEIL on the decimal digits.
void FloorCeil(sqlite3_context *ctx, sqlite3_value *v, bool floor)
{
    if (IsNull(v)) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, v);
        return;
    }
    dec::Decimal x;
    if (!dec::FromValue(v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // The fraction is cut off towards zero first, which already is the answer for FLOOR of a
    // positive and CEIL of a negative number. In the other two cases one is added or taken away:
    // FLOOR(-2.5) goes from -2 to -3, CEIL(2.1) from 2 to 3. Changing the coefficient by 1 is a
    // step of 1 only while t's exponent is 0.
    dec::Decimal t = x;
    dec::RoundAt(t, 0, false);
    if (dec::Compare(t, x) != 0) {
        if (floor && x.coef < 0)
            t.coef -= 1;
        else if (!floor && x.coef > 0)
            t.coef += 1;
    }
    DecResult(ctx, t);
}
void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { FloorCeil(ctx, argv[0], true); }
void fnCeil(sqlite3_context *ctx, int, sqlite3_value **argv) { FloorCeil(ctx, argv[0], false); }

// Unary minus, ABS and SIGN: SQLite's own would read a long NUMBER's blob as 0.
void SignOp(sqlite3_context *ctx, sqlite3_value *v, char op)
{
    if (IsNull(v)) { sqlite3_result_null(ctx); return; }
    // The smallest 64-bit integer has no positive counterpart in 64 bits, so it is left to the
    // decimal path below.
    if (sqlite3_value_type(v) == SQLITE_INTEGER && sqlite3_value_int64(v) != INT64_MIN) {
        const qint64 i = sqlite3_value_int64(v);
        sqlite3_result_int64(ctx, op == '-' ? -i : op == 'a' ? (i < 0 ? -i : i) : (i > 0) - (i < 0));
        return;
    }
    // A binary number stays binary, so infinities are not forced into a decimal. The SIGN of a NaN
    // comes out as 0, because both comparisons are false.
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (op == 's')
            sqlite3_result_int64(ctx, (d > 0) - (d < 0));
        else
            sqlite3_result_double(ctx, op == '-' ? -d : std::fabs(d));
        return;
    }
    dec::Decimal x;
    if (!dec::FromValue(v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (op == 's') {
        sqlite3_result_int64(ctx, (x.coef > 0) - (x.coef < 0));
        return;
    }
    // Unary minus flips any sign, while ABS, the only other op that gets here, flips only a
    // negative one.
    if (op == '-' || x.coef < 0)
        x.coef = -x.coef;
    DecResult(ctx, x);
}
void fnNeg(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], '-'); }
void fnAbs(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], 'a'); }
void fnSign(sqlite3_context *ctx, int, sqlite3_value **argv) { SignOp(ctx, argv[0], 's'); }

// ora_numcmp(a, b): -1, 0 or 1 in numeric order across the stored forms; NULL for a NULL.
void fnNumCmp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    int cmp;
    // When the two cannot be compared as numbers, CompareStored decides, so a result is still
    // given.
    if (!CompareNumbers(argv[0], argv[1], cmp))
        cmp = CompareStored(argv[0], argv[1]);
    sqlite3_result_int(ctx, cmp);
}

// ora_numkey(n): a blob whose byte order is the numeric order, to sort NUMBER values of every
// stored form together.
void fnNumKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    dec::Decimal x;
    // Anything that is not a number, or cannot be encoded within range, is its own key. This
    // includes NULL, for which no separate test is needed.
    if (!IsNumberValue(argv[0]) || !dec::FromValue(argv[0], x) || !dec::InRange(x)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    unsigned char buf[dec::kMaxEncoded];
    sqlite3_result_blob(ctx, buf, dec::Encode(x, buf), SQLITE_TRANSIENT);
}

void fnRemainder(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    if (b == 0) { ResultError(ctx, 1476, QStringLiteral("divisor is equal to zero")); return; }
    // Unlike MOD, the quotient is rounded to the nearest whole number, not cut off: 11 / 4 is
    // 2.75, taken as 3, so REMAINDER(11, 4) is -1 where MOD gives 3.
    ResultNumber(ctx, std::remainder(a, b));
}

// The one argument of a math function; false when that gives the result (NULL, ORA-01722).
bool MathArg(sqlite3_context *ctx, sqlite3_value **argv, double &a)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return false;
    }
    return NumArg(ctx, argv[0], a);
}

// The math function is a template argument, so each instance is an ordinary function whose address
// fits the registration table. MathArg has already set the result when it returns false.
template <double (*F)(double)>
void fnMath1(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double a;
    if (MathArg(ctx, argv, a))
        ResultNumber(ctx, F(a));
}
// These wrappers give each math function a single plain signature to use as a template argument.
// fnMathDomain also relies on Ln being a function of its own, to tell it from the others.
double Sqrt(double d) { return std::sqrt(d); }
double Exp(double d) { return std::exp(d); }
double Ln(double d) { return std::log(d); }
double Sin(double d) { return std::sin(d); }
double Cos(double d) { return std::cos(d); }
double Tan(double d) { return std::tan(d); }
double Asin(double d) { return std::asin(d); }
double Acos(double d) { return std::acos(d); }
double Atan(double d) { return std::atan(d); }
double Sinh(double d) { return std::sinh(d); }
double Cosh(double d) { return std::cosh(d); }
double Tanh(double d) { return std::tanh(d); }

// Functions defined on part of the line: an argument outside it is Oracle's ORA-01428.
template <double (*F)(double)>
void fnMathDomain(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double a;
    if (!MathArg(ctx, argv, a))
        return;
    const double r = F(a);
    // The library reports a bad argument through its result: the square root of -1 is NaN. LN(0)
    // is minus infinity, so for Ln an infinite result counts as out of range too.
    if (std::isnan(r) || (std::isinf(r) && F == Ln)) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(a)));
        return;
    }
    ResultNumber(ctx, r);
}

// x^n for a whole n of up to four digits, by decimal products (2^100 keeps its 31 digits).
bool DecWholePower(const dec::Decimal &x, dec::Decimal n, dec::Decimal &out)
{
    // After normalising, a negative exponent means that n has a fraction. Fractions, exponents
    // beyond 9999 and zero to a negative power return false, and out is left untouched for the
    // caller's other method.
    dec::Normalize(n);
    if (n.exp < 0 || dec::Digits(n.coef) + n.exp > 4 || (x.coef == 0 && n.coef < 0))
        return false;
    int k = int(dec::Abs(n.coef) * dec::Pow10(n.exp));
    dec::Decimal r{1, 0}, base = x;
    // Squares the base once per binary digit of k and multiplies in the digits that are set: for
    // 13, binary 1101, r collects x, x^4 and x^8. Mul gets the same object as input and output
    // here, so it has to go on allowing that.
    for (; k > 0; k >>= 1) {
        if (k & 1)
            dec::Mul(r, base, r);
        // The square after the last digit would not be used, so it is not computed.
        if (k > 1)
            dec::Mul(base, base, base);
    }
    // A negative power is the reciprocal of the positive one: 2^-2 is 1 / 4. Zero as the base was
    // refused above, so r is not a division by an exact zero.
    if (n.coef < 0)
        dec::Div(dec::Decimal{1, 0}, r, r);
    out = r;
    return true;
}

void fnPower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, n, r;
    // Whole exponents are worked out in decimals first; the rest, such as 2^0.5, falls back to
    // pow() on doubles.
    if (dec::FromValue(argv[0], x) && dec::FromValue(argv[1], n) && DecWholePower(x, n, r)) {
        DecResult(ctx, r);
        return;
    }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    ResultNumber(ctx, std::pow(a, b));
}

// The NUMBER forms of EXP, LN, LOG, POWER and the trigonometric functions, to 38 digits.
template <DecFn F>
void fnDecMath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL in either argument gives NULL before any conversion can raise an error.
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) { sqlite3_result_null(ctx); return; }
    dec::Decimal a, b, r;
    // The second argument exists only for the two-argument functions, such as Log, Power and
    // Atan2; for the others b is passed on unread.
    if (!ImplicitDecimal(ctx, argv[0], a) || (argc > 1 && !ImplicitDecimal(ctx, argv[1], b))) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // Whole powers take the same route as in fnPower, so both functions agree on them; DecMath
    // sees only what DecWholePower turns down.
    if (F == DecFn::Power && DecWholePower(a, b, r)) {
        DecResult(ctx, r);
        return;
    }
    // DecMath returns 0 or an error number. For 1428 a nonzero bad means that the second argument
    // is at fault, and the message then shows b instead of a. Other errors are reported as
    // overflow.
    int bad = 0;
    const int err = DecMath(F, a, b, r, &bad);
    if (err == 1428) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(bad ? b : a))));
        return;
    }
    if (err) {
        ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
        return;
    }
    DecResult(ctx, r);
}

// The bucket of a NUMBER or a date between two bounds, in exact arithmetic so that a value on a
// bucket's edge falls into the bucket it opens.
void fnWidthBucket(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Arguments are numbered from 1 in the message, so argv[1] is reported as 2.
    const auto invalid = [&](int arg) {
        ResultError(ctx, 30494, QStringLiteral("The argument [%1] of WIDTH_BUCKET function is NULL or invalid.").arg(arg));
    };
    // The bounds and the bucket count are checked before the value, so a NULL bound is an error
    // even when the value is NULL too.
    if (IsNull(argv[1]))
        return invalid(2);
    if (IsNull(argv[2]))
        return invalid(3);
    if (IsNull(argv[3]))
        return invalid(4);
    dec::Decimal n;
    if (!ImplicitDecimal(ctx, argv[3], n)) { ResultError(ctx, 1722, QStringLiteral("invalid number")); return; }
    // The count has to be whole and from 1 to 2147483647. Cutting off the fraction and comparing
    // with the original finds a count such as 2.5.
    dec::Decimal whole = n;
    dec::RoundAt(whole, 0, false);
    if (dec::Compare(whole, n) != 0 || n.coef <= 0 || dec::Compare(n, dec::Decimal{2147483647, 0}) > 0)
        return invalid(4);
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, lo, hi;
    QDateTime dx, dlo, dhi;
    // One date among the value and the lower bound makes all three dates. The || may stop before
    // dx is filled, so ArgDate reads all of them afresh.
    if (ValueIsDate(argv[1], dlo) || ValueIsDate(argv[0], dx)) {
        if (!ArgDate(ctx, argv[0], dx) || !ArgDate(ctx, argv[1], dlo) || !ArgDate(ctx, argv[2], dhi))
            return;
        // Milliseconds from the lower bound: exact, and all the arithmetic needs.
        x = dec::Decimal{dlo.msecsTo(dx), 0};
        // With the lower bound as origin it is 0 itself, and the numeric code below works for
        // dates unchanged.
        hi = dec::Decimal{dlo.msecsTo(dhi), 0};
        lo = dec::Decimal{0, 0};
    } else if (!ImplicitDecimal(ctx, argv[0], x) || !ImplicitDecimal(ctx, argv[1], lo) || !ImplicitDecimal(ctx, argv[2], hi)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // Equal bounds leave no width to divide by, so they are refused before the division.
    const int order = dec::Compare(lo, hi);
    if (order == 0)
        return invalid(3);
    const bool up = order < 0;
    const auto integral = [](dec::Decimal d) {
        dec::RoundAt(d, 0, false);
        return qint64(d.coef * dec::Pow10(d.exp));
    };
    const qint64 buckets = integral(n);
    // Below the range is bucket 0, from its upper end on bucket n + 1 (mirrored when the
    // bounds run downwards).
    if (up ? dec::Compare(x, lo) < 0 : dec::Compare(x, lo) > 0) { sqlite3_result_int64(ctx, 0); return; }
    if (up ? dec::Compare(x, hi) >= 0 : dec::Compare(x, hi) <= 0) { sqlite3_result_int64(ctx, buckets + 1); return; }
    // The product is formed before the quotient to keep edges exact. For 1 between 0 and 3 with 3
    // buckets, 1 * 3 / 3 is 1, hence bucket 2; dividing first would give 0.333..., then 0.999...,
    // and bucket 1. With downward bounds both differences are negative and cancel: 7 between 10
    // and 0 with 5 buckets is -15 / -10 = 1.5, bucket 2.
    dec::Decimal num, den, prod, q;
    dec::Add(x, lo, num, true);
    dec::Add(hi, lo, den, true);
    if (!dec::Mul(num, n, prod)) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    dec::Div(prod, den, q);
    const qint64 b = integral(q) + 1;
    // The value lies inside the range here, so a quotient rounded up near the upper end must not
    // reach the overflow bucket.
    sqlite3_result_int64(ctx, std::clamp<qint64>(b, 1, buckets));
}

// NANVL(n2, n1): n1 where n2 is NaN; a NUMBER is never NaN.
void fnNanvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    // Only a value stored as a float can be NaN. Whichever argument is chosen is returned in its
    // stored form.
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && std::isnan(sqlite3_value_double(argv[0])))
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// BIN_TO_NUM(bit, ...): the bits as a binary number, most significant first.
void fnBinToNum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Each step doubles the sum so far and adds the next bit: 1, 0, 1 runs through 1, 2 and 5.
    // Decimals let it go beyond 64 bits.
    dec::Decimal r{0, 0};
    for (int i = 0; i < argc; ++i) {
        dec::Decimal b;
        // Only 0 and 1 are accepted, and a NULL bit is an error here instead of giving NULL.
        if (IsNull(argv[i]) || !ImplicitDecimal(ctx, argv[i], b) || (b.coef != 0 && dec::Compare(b, dec::Decimal{1, 0}) != 0)) {
            ResultError(ctx, 1760, QStringLiteral("illegal argument for function"));
            return;
        }
        dec::Decimal twice;
        if (!dec::Mul(r, dec::Decimal{2, 0}, twice) || !dec::Add(twice, b, r)) {
            ResultError(ctx, 1426, QStringLiteral("numeric overflow"));
            return;
        }
    }
    DecResult(ctx, r);
}

// BITAND on whole numbers (fractions are cut off).
void fnBitand(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a, b;
    if (!NumArg(ctx, argv[0], a) || !NumArg(ctx, argv[1], b))
        return;
    // The limit lies just under 2^63, about 9.223e18, because converting a larger double to qint64
    // is undefined. The conversion cuts fractions towards zero, so BITAND(6.9, 3) is 6 & 3 = 2.
    if (std::fabs(a) >= 9.2e18 || std::fabs(b) >= 9.2e18) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    sqlite3_result_int64(ctx, qint64(a) & qint64(b));
}

// LOG(base, x); results are rounded to the digits a double holds, so that LOG(2, 8) is 3.
void fnLog(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double b, x;
    if (!NumArg(ctx, argv[0], b) || !NumArg(ctx, argv[1], x))
        return;
    // Base 1 is refused with the negative ones and zero, since its logarithm is 0 and would be the
    // divisor below.
    if (b <= 0 || b == 1) { ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(b))); return; }
    if (x <= 0) { ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(x))); return; }
    // The quotient of two rounded logarithms can miss a whole number in its last digit: for 1000
    // to base 10 it is 2.9999999999999996, and 15 digits bring it back to 3.
    ResultNumber(ctx, QString::number(std::log(x) / std::log(b), 'g', 15).toDouble());
}

void fnAtan2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double y, x;
    if (!NumArg(ctx, argv[0], y) || !NumArg(ctx, argv[1], x))
        return;
    // The library's atan2 returns a value for 0, 0 instead of failing, so this case has to be
    // caught beforehand.
    if (y == 0 && x == 0) { ResultError(ctx, 1426, QStringLiteral("numeric overflow")); return; }
    ResultNumber(ctx, std::atan2(y, x));
}

void fnDecSqrt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal x, r;
    if (!ImplicitDecimal(ctx, argv[0], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    // A false from DecSqrt is reported as an argument out of range, shown in its decimal text.
    if (!DecSqrt(x, r)) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(x))));
        return;
    }
    DecResult(ctx, r);
}

} // namespace

// Math functions come in pairs: ora_ln works on doubles, ora_dln on decimals through fnDecMath. A
// new entry needs the argument count its function reads, because those with a fixed count index
// argv unchecked; fnDecMath tells its one- and two-argument forms apart by argc.
void sqlfn::RegisterNumberFunctions(sqlite3 *db, Session *session)
{
    static const Fn fns[] = {
        {"ora_add", 2, fnAdd, true},
        {"ora_sub", 2, fnSub, true},
        {"ora_mul", 2, fnMul, true},
        {"ora_div", 2, fnDiv, true},
        {"ora_greatest", -1, fnGreatestF, true},
        {"ora_least", -1, fnLeastF, true},
        {"ora_round_even", -1, fnRoundEven, true},
        {"ora_mod", 2, fnMod, true},
        {"ora_remainder", 2, fnRemainder, true},
        {"ora_num_floor", 1, fnFloor, true},
        {"ora_num_ceil", 1, fnCeil, true},
        {"ora_neg", 1, fnNeg, true},
        {"ora_abs", 1, fnAbs, true},
        {"ora_sign", 1, fnSign, true},
        {"ora_numcmp", 2, fnNumCmp, true},
        {"ora_numkey", 1, fnNumKey, true},
        {"ora_sqrt", 1, fnMathDomain<Sqrt>, true},
        {"ora_dsqrt", 1, fnDecSqrt, true},
        {"ora_exp", 1, fnMath1<Exp>, true},
        {"ora_ln", 1, fnMathDomain<Ln>, true},
        {"ora_sin", 1, fnMath1<Sin>, true},
        {"ora_cos", 1, fnMath1<Cos>, true},
        {"ora_tan", 1, fnMath1<Tan>, true},
        {"ora_asin", 1, fnMathDomain<Asin>, true},
        {"ora_acos", 1, fnMathDomain<Acos>, true},
        {"ora_atan", 1, fnMath1<Atan>, true},
        {"ora_sinh", 1, fnMath1<Sinh>, true},
        {"ora_cosh", 1, fnMath1<Cosh>, true},
        {"ora_tanh", 1, fnMath1<Tanh>, true},
        {"ora_atan2", 2, fnAtan2, true},
        {"ora_log", 2, fnLog, true},
        {"ora_dexp", 1, fnDecMath<DecFn::Exp>, true},
        {"ora_dln", 1, fnDecMath<DecFn::Ln>, true},
        {"ora_dlog", 2, fnDecMath<DecFn::Log>, true},
        {"ora_dpower", 2, fnDecMath<DecFn::Power>, true},
        {"ora_dsin", 1, fnDecMath<DecFn::Sin>, true},
        {"ora_dcos", 1, fnDecMath<DecFn::Cos>, true},
        {"ora_dtan", 1, fnDecMath<DecFn::Tan>, true},
        {"ora_dasin", 1, fnDecMath<DecFn::Asin>, true},
        {"ora_dacos", 1, fnDecMath<DecFn::Acos>, true},
        {"ora_datan", 1, fnDecMath<DecFn::Atan>, true},
        {"ora_datan2", 2, fnDecMath<DecFn::Atan2>, true},
        {"ora_dsinh", 1, fnDecMath<DecFn::Sinh>, true},
        {"ora_dcosh", 1, fnDecMath<DecFn::Cosh>, true},
        {"ora_dtanh", 1, fnDecMath<DecFn::Tanh>, true},
        {"ora_bitand", 2, fnBitand, true},
        {"ora_power", 2, fnPower, true},
        {"ora_nanvl", 2, fnNanvl, true},
        {"ora_bin_to_num", -1, fnBinToNum, true},
        {"ora_width_bucket", 4, fnWidthBucket, true},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
