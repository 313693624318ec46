// Aggregate and analytic functions over exact decimals: MIN and MAX in numeric order, SUM, AVG,
// the variances and deviations, the pair statistics (CORR, COVAR, REGR), MEDIAN and the
// percentiles, DISTINCT aggregates, NTH_VALUE, KEEP (DENSE_RANK FIRST/LAST), LISTAGG and the
// single-row check of scalar subqueries.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <QDateTime>
#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// MIN and MAX over NUMBER in numeric order across the stored forms.
struct NumExtreme
{
    // Owned copy of the best value so far, null until a value that is not NULL arrives. A later,
    // better value frees it before taking its place.
    sqlite3_value *best;
};

// Shared step of both directions. NULLs are skipped, so a group of NULLs leaves best unset. For
// MAX over 3, 10, 7 the 10 replaces the 3, and the 7 compares below it and returns early. A tie
// also returns early, so the earlier value stays and no copy is made.
void NumExtremeStep(sqlite3_context *ctx, sqlite3_value *v, bool max)
{
    if (IsNull(v))
        return;
    auto *st = static_cast<NumExtreme *>(sqlite3_aggregate_context(ctx, sizeof(NumExtreme)));
    if (!st)
        return;
    if (st->best) {
        const int cmp = CompareValues(v, st->best);
        if (max ? cmp <= 0 : cmp >= 0)
            return;
        sqlite3_value_free(st->best);
    }
    // SQLite lends the argument for the length of this call, so a value that has to outlive the
    // step is duplicated.
    st->best = sqlite3_value_dup(v);
}
void fnNumMinStep(sqlite3_context *ctx, int, sqlite3_value **argv) { NumExtremeStep(ctx, argv[0], false); }
void fnNumMaxStep(sqlite3_context *ctx, int, sqlite3_value **argv) { NumExtremeStep(ctx, argv[0], true); }

// SUM and AVG over NUMBER add decimals exactly (SQLite's own sum adds binary doubles). Whole
// numbers add as they are; a decimal is brought to the accumulator's exponent.
struct DecSum
{
    // These initial values are not what starts a group: the state is laid over zeroed SQLite
    // memory and no constructor runs. All-zero bytes must therefore stay a valid empty state, and
    // a member that needs a constructor or destructor cannot be held here directly.
    dec::Decimal sum;
    qint64 count = 0;
    bool invalid = false;
};

// SQLite's aggregate memory is 8-aligned and zeroed; 128-bit decimals want 16.
template <class T> T *AlignedState(sqlite3_context *ctx, bool create)
{
    // The request is larger by one alignment, so that rounding the address up still leaves room
    // for T. With 16-byte alignment an address ending in 8 moves up by 8, and one ending in 0
    // stays. SQLite returns the same block for a group on later calls, so the rounded address is
    // the same too. A size of 0 allocates nothing and gives null when no step has created the
    // state.
    auto p = reinterpret_cast<std::uintptr_t>(sqlite3_aggregate_context(ctx, create ? int(sizeof(T) + alignof(T)) : 0));
    if (!p)
        return nullptr;
    p = (p + alignof(T) - 1) & ~std::uintptr_t(alignof(T) - 1);
    return reinterpret_cast<T *>(p);
}

DecSum *SumState(sqlite3_context *ctx, bool create) { return AlignedState<DecSum>(ctx, create); }

// Adds a value for sign 1 and takes it out for sign -1, so that a sliding window does not have to
// be summed again. The count moves with the sign, which is how a frame that loses its last value
// gets back to count 0 and a NULL result.
void DecSumStep(sqlite3_context *ctx, sqlite3_value *v, int sign)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = SumState(ctx, true);
    if (!st)
        return;
    // Fast path: while the sum has exponent 0, an integer can be added straight to the
    // coefficient. The 128-bit x also lets the smallest 64-bit integer be negated without
    // overflow. Once the coefficient reaches 10^kMaxDigits it goes through Fit, and a sum left
    // with another exponent takes the general path from then on.
    if (sqlite3_value_type(v) == SQLITE_INTEGER && st->sum.exp == 0) {
        const dec::i128 x = sqlite3_value_int64(v);
        st->sum.coef += sign > 0 ? x : -x;
        if (dec::Abs(st->sum.coef) >= dec::Pow10(dec::kMaxDigits))
            dec::Fit(st->sum);
    } else {
        dec::Decimal x;
        // The value is converted before the sum or the count changes, so a value that is not a
        // number leaves both as they were.
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Add(st->sum, x, st->sum, sign < 0);
    }
    st->count += sign;
}

void fnSumStep(sqlite3_context *ctx, int, sqlite3_value **argv) { DecSumStep(ctx, argv[0], 1); }
void fnSumInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { DecSumStep(ctx, argv[0], -1); }

void SumResult(sqlite3_context *ctx, bool average)
{
    auto *st = SumState(ctx, false);
    // Covers a group without rows, one with nothing but NULLs, and a window frame whose values
    // have all left. It also keeps the division for the average away from a zero count.
    if (!st || st->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!average) {
        DecResult(ctx, st->sum);
        return;
    }
    dec::Decimal q;
    dec::Div(st->sum, dec::Decimal{st->count, 0}, q);
    DecResult(ctx, q);
}

// VARIANCE, VAR_SAMP, VAR_POP and the STDDEVs over decimals: the sums of the values and of their
// squares, with a count; a window takes values out again.
struct DecSpread
{
    // Two running sums are enough for all six functions, and both can be undone by subtraction. As
    // in DecSum, zeroed memory is the empty state.
    dec::Decimal sum, squares;
    qint64 count = 0;
};

DecSpread *SpreadState(sqlite3_context *ctx, bool create) { return AlignedState<DecSpread>(ctx, create); }

// Adds or removes x and its square together with the count. The three must move as one, since
// SpreadResult combines them; that is why the conversion, which can fail, comes first.
void SpreadStep(sqlite3_context *ctx, sqlite3_value *v, bool remove)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = SpreadState(ctx, true);
    if (!st)
        return;
    dec::Decimal x, sq;
    if (!ImplicitDecimal(ctx, v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    dec::Mul(x, x, sq);
    dec::Fit(sq);
    dec::Add(st->sum, x, st->sum, remove);
    dec::Add(st->squares, sq, st->squares, remove);
    st->count += remove ? -1 : 1;
}
void fnSpreadStep(sqlite3_context *ctx, int, sqlite3_value **argv) { SpreadStep(ctx, argv[0], false); }
void fnSpreadInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { SpreadStep(ctx, argv[0], true); }

enum class Spread { Variance, VarSamp, VarPop, Stddev, StddevSamp, StddevPop };

// Turns the sums into one of six results. For 1, 2, 3 the count is 3, the sum 6 and the sum of
// squares 14, so the numerator is 3 * 14 - 6 * 6 = 6. The sample variance is 6 / (3 * 2) = 1, the
// population variance 6 / (3 * 3), about 0.667.
void SpreadResult(sqlite3_context *ctx, Spread kind)
{
    auto *st = SpreadState(ctx, false);
    const qint64 n = st ? st->count : 0;
    const bool sample = kind != Spread::VarPop && kind != Spread::StddevPop;
    // A single row has no sample variance: the SAMP forms give NULL for it, while plain VARIANCE
    // and STDDEV go on and give 0.
    if (n == 0 || (n == 1 && (kind == Spread::VarSamp || kind == Spread::StddevSamp))) {
        sqlite3_result_null(ctx);
        return;
    }
    // (n * sum of squares - sum * sum) / (n * (n - 1)), or / (n * n) for the population: one
    // rounding at the end; 0 for one row.
    dec::Decimal v;
    // Skipped for one row of plain VARIANCE or STDDEV, where n * (n - 1) would be a zero divisor;
    // v then keeps its initial 0.
    if (n > 1 || !sample) {
        dec::Decimal nsq, sq, dev;
        dec::Mul(dec::Decimal{n, 0}, st->squares, nsq);
        dec::Fit(nsq);
        dec::Mul(st->sum, st->sum, sq);
        dec::Fit(sq);
        dec::Add(nsq, sq, dev, true);
        // Both products are rounded separately, so equal or nearly equal values can leave a tiny
        // negative difference. It is set to 0 before the division and the square root.
        if (dev.coef < 0)
            dev = dec::Decimal{}; // rounding below zero
        // The product of the counts is formed in 128 bits, because n * n may not fit in 64.
        dec::Div(dev, dec::Decimal{dec::i128(n) * (sample ? n - 1 : n), 0}, v);
    }
    if (kind == Spread::Stddev || kind == Spread::StddevSamp || kind == Spread::StddevPop) {
        dec::Decimal r;
        DecSqrt(v, r);
        v = r;
    }
    DecResult(ctx, v);
}
void fnVarianceValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::Variance); }
void fnVarSampValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::VarSamp); }
void fnVarPopValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::VarPop); }
void fnStddevValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::Stddev); }
void fnStddevSampValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::StddevSamp); }
void fnStddevPopValue(sqlite3_context *ctx) { SpreadResult(ctx, Spread::StddevPop); }

// CORR, COVAR_POP, COVAR_SAMP and the REGR_ functions of pairs (y, x) over decimals: the sums of
// the pairs where neither is NULL, their squares and products, with a count; a window takes
// pairs out again.
struct DecPairs
{
    // The first argument of the SQL functions is y and the second is x. Five sums and the count
    // serve all the pair functions, so they share one step and one inverse and differ in the final
    // formula alone.
    dec::Decimal sx, sy, sxx, syy, sxy;
    qint64 count = 0;
};

// A pair counts only when both sides are present; the inverse applies the same test, so a pair
// that was skipped on entry is skipped on leaving.
void PairsStep(sqlite3_context *ctx, sqlite3_value **argv, bool remove)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    auto *st = AlignedState<DecPairs>(ctx, true);
    if (!st)
        return;
    dec::Decimal y, x;
    // Both sides are converted before the first sum changes. A failure on x after y was added
    // would leave the sums out of step with one another.
    if (!ImplicitDecimal(ctx, argv[0], y) || !ImplicitDecimal(ctx, argv[1], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    const auto addProduct = [&](const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &sum) {
        dec::Decimal p;
        dec::Mul(a, b, p);
        dec::Fit(p);
        dec::Add(sum, p, sum, remove);
    };
    dec::Add(st->sx, x, st->sx, remove);
    dec::Add(st->sy, y, st->sy, remove);
    addProduct(x, x, st->sxx);
    addProduct(y, y, st->syy);
    addProduct(x, y, st->sxy);
    st->count += remove ? -1 : 1;
}
void fnPairsStep(sqlite3_context *ctx, int, sqlite3_value **argv) { PairsStep(ctx, argv, false); }
void fnPairsInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { PairsStep(ctx, argv, true); }

// The position in this list is the template argument of fnPairsValue, and the lower-case name
// after "ora_" is the SQL name. PairsValue picks its formula by comparing this text, and a name
// without a branch of its own would end in the last one, REGR_SXY.
const char *const kPairFunctions[] = {"CORR",    "COVAR_POP", "COVAR_SAMP", "REGR_SLOPE", "REGR_INTERCEPT", "REGR_COUNT",
                                      "REGR_R2", "REGR_AVGX", "REGR_AVGY",  "REGR_SXX",   "REGR_SYY",       "REGR_SXY"};

// Works from cxy, cxx and cyy, which are n times the sums of the products of deviations. For the
// pairs (y, x) = (2, 1), (4, 2), (6, 3) they are 3 * 28 - 6 * 12 = 12, 3 * 14 - 36 = 6 and 3 * 56
// - 144 = 24. That gives a slope of 12 / 6 = 2, a correlation of 12 / sqrt(6 * 24) = 1 and a
// COVAR_SAMP of 12 / (3 * 2) = 2.
void PairsValue(sqlite3_context *ctx, const QByteArray &k)
{
    auto *st = AlignedState<DecPairs>(ctx, false);
    const qint64 n = st ? st->count : 0;
    // The count is answered before the check for no rows, since it is 0 there and not NULL.
    if (k == "REGR_COUNT") {
        sqlite3_result_int64(ctx, n);
        return;
    }
    if (n == 0 || (n == 1 && k == "COVAR_SAMP")) {
        sqlite3_result_null(ctx);
        return;
    }
    const dec::Decimal dn{n, 0};
    // n * sum(ab) - sum(a) * sum(b): n times the sum of the products of the deviations, exact
    // up to one rounding of each product.
    const auto spread = [&](const dec::Decimal &sab, const dec::Decimal &sa, const dec::Decimal &sb) {
        dec::Decimal l, r, out;
        dec::Mul(dn, sab, l);
        dec::Fit(l);
        dec::Mul(sa, sb, r);
        dec::Fit(r);
        dec::Add(l, r, out, true);
        return out;
    };
    const dec::Decimal cxy = spread(st->sxy, st->sx, st->sy);
    dec::Decimal cxx = spread(st->sxx, st->sx, st->sx), cyy = spread(st->syy, st->sy, st->sy);
    // As for the variances, a sum of squared deviations cannot be negative except by rounding. cxy
    // is left as it is, because a covariance may be below zero.
    if (cxx.coef < 0)
        cxx = dec::Decimal{};
    if (cyy.coef < 0)
        cyy = dec::Decimal{};
    dec::Decimal v;
    // Returns false for a zero divisor instead of dividing; ok carries that to the end, where it
    // becomes NULL. This is how the slope of a constant x comes out as NULL.
    const auto div = [](const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &out) {
        if (b.coef == 0)
            return false;
        dec::Div(a, b, out);
        return true;
    };
    // If either side is constant, its spread is 0 and so is the product under the root, which
    // leaves no correlation to give: the result is NULL.
    const auto corr = [&](dec::Decimal &out) {
        dec::Decimal prod, root;
        dec::Mul(cxx, cyy, prod);
        dec::Fit(prod);
        return DecSqrt(prod, root) && div(cxy, root, out);
    };
    bool ok = true;
    if (k == "COVAR_POP") {
        dec::Decimal nn;
        dec::Mul(dn, dn, nn);
        ok = div(cxy, nn, v);
    } else if (k == "COVAR_SAMP") {
        ok = div(cxy, dec::Decimal{dec::i128(n) * (n - 1), 0}, v);
    } else if (k == "CORR") {
        ok = corr(v);
    } else if (k == "REGR_SLOPE") {
        ok = div(cxy, cxx, v);
    } else if (k == "REGR_INTERCEPT") {
        // (sum(y) - slope * sum(x)) / n
        dec::Decimal slope, t, d;
        ok = div(cxy, cxx, slope);
        if (ok) {
            dec::Mul(slope, st->sx, t);
            dec::Fit(t);
            dec::Add(st->sy, t, d, true);
            dec::Div(d, dn, v);
        }
    } else if (k == "REGR_R2") {
        // The order of the two tests matters: a constant x gives NULL even when y is constant too,
        // while a constant y over a varying x gives 1.
        if (cxx.coef == 0) {
            ok = false;
        } else if (cyy.coef == 0) {
            v = dec::Decimal{1, 0};
        } else {
            // cxy^2 / (cxx * cyy)
            dec::Decimal num, den;
            dec::Mul(cxy, cxy, num);
            dec::Fit(num);
            dec::Mul(cxx, cyy, den);
            dec::Fit(den);
            ok = div(num, den, v);
        }
    } else if (k == "REGR_AVGX") {
        dec::Div(st->sx, dn, v);
    } else if (k == "REGR_AVGY") {
        dec::Div(st->sy, dn, v);
    } else if (k == "REGR_SXX") {
        // cxx holds n times the sum of squared deviations, so one division by n gives the sum
        // itself: 6 / 3 = 2 in the example above. REGR_SYY and REGR_SXY do the same with cyy and
        // cxy.
        dec::Div(cxx, dn, v);
    } else if (k == "REGR_SYY") {
        dec::Div(cyy, dn, v);
    } else { // REGR_SXY
        dec::Div(cxy, dn, v);
    }
    if (!ok) {
        sqlite3_result_null(ctx);
        return;
    }
    DecResult(ctx, v);
}
// Serves as both the value and the final callback. That works because DecPairs owns no heap
// memory, so there is nothing to release at the end and the state can be read repeatedly.
template <int K> void fnPairsValue(sqlite3_context *ctx) { PairsValue(ctx, QByteArray(kPairFunctions[K])); }
template <int... K> void RegisterPairs(sqlite3 *db, void *session, std::integer_sequence<int, K...>)
{
    (sqlite3_create_window_function(db, (QByteArray("ora_") + QByteArray(kPairFunctions[K]).toLower()).constData(), 2,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnPairsStep, fnPairsValue<K>, fnPairsValue<K>,
                                    fnPairsInverse, nullptr),
     ...);
}

// MEDIAN: the values kept in order; the middle one, or the mean of the middle two.
struct DecLess
{
    bool operator()(const dec::Decimal &a, const dec::Decimal &b) const { return dec::Compare(a, b) < 0; }
};
struct MedianState
{
    // A pointer, because the set needs a constructor and SQLite's zeroed memory runs none. The
    // first value that is not NULL creates it, and MedianResult deletes it on the final call.
    std::multiset<dec::Decimal, DecLess> *values;
};

void MedianStep(sqlite3_context *ctx, sqlite3_value *v, bool remove)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto *st = static_cast<MedianState *>(sqlite3_aggregate_context(ctx, sizeof(MedianState)));
    if (!st)
        return;
    dec::Decimal x;
    if (!ImplicitDecimal(ctx, v, x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    if (!st->values)
        st->values = new std::multiset<dec::Decimal, DecLess>();
    if (remove) {
        // Erasing through the iterator removes one entry. Erasing by value would drop all equal
        // ones: when one 2 leaves a frame of 2, 2, 5, the other must stay.
        const auto it = st->values->find(x);
        if (it != st->values->end())
            st->values->erase(it);
    } else {
        st->values->insert(x);
    }
}
void fnMedianStep(sqlite3_context *ctx, int, sqlite3_value **argv) { MedianStep(ctx, argv[0], false); }
void fnMedianInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { MedianStep(ctx, argv[0], true); }
// The value at fraction p of the ordered values: interpolated between the rows around row
// 1 + p (n - 1) (continuous, PERCENTILE_CONT and MEDIAN), or the first row whose cumulative share
// reaches p (PERCENTILE_DISC). values is not empty.
dec::Decimal PercentileOf(const std::multiset<dec::Decimal, DecLess> &values, const dec::Decimal &p, bool continuous,
                          bool descending)
{
    // The set has no access by index, so the values are copied out for every result; over a window
    // this costs time in proportion to the frame for each row.
    std::vector<dec::Decimal> v(values.begin(), values.end());
    if (descending)
        std::reverse(v.begin(), v.end());
    const qint64 n = qint64(v.size());
    const auto whole = [](dec::Decimal x) { // floor, as x is not negative
        dec::RoundAt(x, 0, false);
        dec::Normalize(x);
        return x;
    };
    // Applies a positive exponent that a whole number may carry: coefficient 2 with exponent 1
    // becomes 20. It is meant for results of whole(), which have no fraction to lose.
    const auto asInt = [](const dec::Decimal &x) { return qint64(x.coef * dec::Pow10(std::max(0, x.exp))); };
    // Example for 10, 20, 30, 40 at 0.25: rn = 0.25 * 3 = 0.75, so f is 0 and part is 0.75, and
    // the result is 10 + 0.75 * (20 - 10) = 17.5.
    if (continuous) {
        dec::Decimal rn;
        dec::Mul(p, dec::Decimal{n - 1, 0}, rn);
        dec::Normalize(rn);
        const dec::Decimal lower = whole(rn);
        const qint64 f = asInt(lower);
        dec::Decimal part;
        dec::Add(rn, lower, part, true);
        // An exact hit needs no interpolation. The second test guards v[f + 1]: at fraction 1 the
        // row is n - 1, the last one.
        if (part.coef == 0 || f + 1 >= n)
            return v[size_t(f)];
        // v[f] + part * (v[f + 1] - v[f])
        dec::Decimal diff, step, r;
        dec::Add(v[size_t(f + 1)], v[size_t(f)], diff, true);
        dec::Mul(part, diff, step);
        dec::Add(v[size_t(f)], step, r);
        return r;
    }
    // ceil(p n), at least the first row.
    dec::Decimal pos;
    dec::Mul(p, dec::Decimal{n, 0}, pos);
    dec::Normalize(pos);
    const dec::Decimal lower = whole(pos);
    // Rounds up by adding 1 when the floor differs from the position. With four values, 0.3 gives
    // 1.2 and so row 2, while 0.5 gives exactly 2 and stays there. Fraction 0 gives 0, which the
    // clamp below lifts to row 1.
    const qint64 k = asInt(lower) + (dec::Compare(lower, pos) != 0 ? 1 : 0);
    return v[size_t(std::clamp<qint64>(k, 1, n) - 1)];
}

// COUNT, SUM and AVG (DISTINCT x) OVER (...): SQLite has no DISTINCT in window functions. The
// frame's values with their number of rows; a value counts while one row of the frame has it.
struct DistinctState
{
    // Maps a value's key to its number of rows in the frame and its decimal. The sum takes in a
    // value once, however many rows hold it, and is kept for SUM and AVG only; distinct equals the
    // number of entries in the map.
    std::map<QByteArray, std::pair<qint64, dec::Decimal>> *values;
    dec::Decimal sum;
    qint64 distinct;
};

enum DistinctKind { DistinctCount, DistinctSum, DistinctAvg };

void DistinctStep(sqlite3_context *ctx, sqlite3_value *v, bool numeric, bool remove)
{
    if (IsNull(v))
        return;
    auto *st = AlignedState<DistinctState>(ctx, true);
    if (!st)
        return;
    if (!st->values)
        st->values = new std::map<QByteArray, std::pair<qint64, dec::Decimal>>();
    dec::Decimal x;
    QByteArray key;
    // COUNT takes any type, so numbers are recognised by how they are stored; SUM and AVG convert
    // everything, including text. The leading N, B or T keeps the kinds apart, so for COUNT the
    // number 1 and the text '1' are two values.
    if (numeric || dec::IsEncoded(v) || sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Normalize(x);
        key = QByteArray("N") + QByteArray::fromStdString(dec::ToText(x)); // 1 and 1.0 are one value
    } else {
        key = QByteArray(sqlite3_value_type(v) == SQLITE_BLOB ? "B" : "T")
            + QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    }
    auto it = st->values->find(key);
    if (!remove) {
        if (it == st->values->end()) {
            st->values->emplace(key, std::make_pair(qint64(1), x));
            ++st->distinct;
            if (numeric)
                dec::Add(st->sum, x, st->sum);
        } else {
            ++it->second.first;
        }
    } else if (it != st->values->end() && --it->second.first == 0) {
        // Reached when the last row with this value leaves. For 5, 5, 7 the sum is 12; it is still
        // 12 after one 5 has left and becomes 7 after the second.
        --st->distinct;
        if (numeric)
            dec::Add(st->sum, it->second.second, st->sum, true);
        // Must come after the subtraction, which still reads the decimal through the iterator.
        st->values->erase(it);
    }
}

template <DistinctKind K> void fnDistinctStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DistinctStep(ctx, argv[0], K != DistinctCount, false);
}
template <DistinctKind K> void fnDistinctInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DistinctStep(ctx, argv[0], K != DistinctCount, true);
}

// For a window the value is asked for many times and the map has to survive; last is set by the
// final callback alone, which releases it. An empty frame gives 0 for COUNT and NULL for SUM and
// AVG.
template <DistinctKind K> void DistinctResult(sqlite3_context *ctx, bool last)
{
    auto *st = AlignedState<DistinctState>(ctx, false);
    if (K == DistinctCount)
        sqlite3_result_int64(ctx, st ? st->distinct : 0);
    else if (!st || st->distinct == 0)
        sqlite3_result_null(ctx);
    else if (K == DistinctSum)
        DecResult(ctx, st->sum);
    else {
        dec::Decimal q;
        dec::Div(st->sum, dec::Decimal{st->distinct, 0}, q);
        DecResult(ctx, q);
    }
    if (last && st) {
        delete st->values;
        st->values = nullptr;
    }
}
template <DistinctKind K> void fnDistinctValue(sqlite3_context *ctx) { DistinctResult<K>(ctx, false); }
template <DistinctKind K> void fnDistinctFinal(sqlite3_context *ctx) { DistinctResult<K>(ctx, true); }

template <DistinctKind K> void RegisterDistinct(sqlite3 *db, Session *session, const char *name)
{
    sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnDistinctStep<K>, fnDistinctFinal<K>,
                                   fnDistinctValue<K>, fnDistinctInverse<K>, nullptr);
}

void MedianResult(sqlite3_context *ctx, bool last)
{
    auto *st = static_cast<MedianState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->values || st->values->empty()) {
        sqlite3_result_null(ctx);
    } else {
        // The decimal {5, -1} is 0.5. With an even count the fraction falls halfway between two
        // rows, so 1, 2, 3, 10 gives 2 + 0.5 * (3 - 2) = 2.5.
        DecResult(ctx, PercentileOf(*st->values, dec::Decimal{5, -1}, true, false));
    }
    if (last && st) {
        delete st->values;
        st->values = nullptr;
    }
}
// PERCENTILE_CONT and PERCENTILE_DISC: ora_percentile(value, fraction, continuous, descending).
struct PercentileState
{
    std::multiset<dec::Decimal, DecLess> *values;
    dec::Decimal fraction;
    bool continuous, descending, set;
};
void fnPercentileStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = AlignedState<PercentileState>(ctx, true);
    if (!st)
        return;
    // The fraction and the direction are read from the first row and kept for the group, even if
    // that row's value is NULL. set is raised last, so a rejected fraction leaves no set of values
    // behind, which the final callback allows for.
    if (!st->set) {
        if (IsNull(argv[1]) || !dec::FromValue(argv[1], st->fraction) || st->fraction.coef < 0
            || dec::Compare(st->fraction, dec::Decimal{1, 0}) > 0) {
            ResultError(ctx, 30493, QStringLiteral("The percentile value should be a number between 0 and 1."));
            return;
        }
        st->continuous = sqlite3_value_int64(argv[2]) != 0;
        st->descending = sqlite3_value_int64(argv[3]) != 0;
        st->values = new std::multiset<dec::Decimal, DecLess>();
        st->set = true;
    }
    if (IsNull(argv[0]))
        return;
    dec::Decimal x;
    if (!ImplicitDecimal(ctx, argv[0], x)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    st->values->insert(x);
}
void fnPercentileFinal(sqlite3_context *ctx)
{
    auto *st = AlignedState<PercentileState>(ctx, false);
    if (!st || !st->values || st->values->empty()) {
        sqlite3_result_null(ctx);
        if (st) {
            delete st->values;
            st->values = nullptr;
        }
        return;
    }
    DecResult(ctx, PercentileOf(*st->values, st->fraction, st->continuous, st->descending));
    delete st->values;
    st->values = nullptr;
}

void fnMedianValue(sqlite3_context *ctx) { MedianResult(ctx, false); }
void fnMedianFinal(sqlite3_context *ctx) { MedianResult(ctx, true); }

// ora_nth_nn(value, n, flags): the n-th value that is not NULL, from the frame's start, or with
// flag 1 from its end (FIRST_VALUE, LAST_VALUE, LAG and LEAD with IGNORE NULLS, NTH_VALUE);
// flag 2 counts NULLs too (NTH_VALUE ... FROM LAST).
struct NthFrame
{
    // The frame's rows in order, as owned copies. NULLs are stored even when they are not to be
    // counted, because NthInverse drops one entry for each row that leaves and would otherwise
    // drop the wrong one.
    std::deque<sqlite3_value *> *values;
    qint64 n;
    bool fromEnd, withNulls;
};
void NthStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, sizeof(NthFrame)));
    if (!st)
        return;
    if (!st->values) {
        st->values = new std::deque<sqlite3_value *>();
        // The position and the flags are taken from the first row and hold for the whole
        // partition; differing values on later rows have no effect.
        st->n = sqlite3_value_int64(argv[1]);
        st->fromEnd = (sqlite3_value_int64(argv[2]) & 1) != 0;
        st->withNulls = (sqlite3_value_int64(argv[2]) & 2) != 0;
        if (st->n < 0)
            ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(st->n));
        else if (st->n == 0) // the row itself, which the frame of the other rows does not hold
            ResultError(ctx, 3001, QStringLiteral("unimplemented feature"));
    }
    st->values->push_back(sqlite3_value_dup(argv[0]));
}
void NthInverse(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, 0));
    if (st && st->values && !st->values->empty()) {
        // SQLite takes rows out of a frame in the order they came in, so the oldest is at the
        // front.
        sqlite3_value_free(st->values->front());
        st->values->pop_front();
    }
}
void NthResult(sqlite3_context *ctx, bool final)
{
    auto *st = static_cast<NthFrame *>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_value *found = nullptr;
    if (st && st->values && st->n > 0) {
        qint64 left = st->n;
        // Walks from either end until the n-th row that counts. For NULL, 7, NULL, 9, n = 2 with
        // flags 0 finds 9; n = 2 with flags 3 counts NULLs from the end and finds the second NULL.
        // A frame with too few rows leaves found null, which also gives NULL.
        const auto scan = [&](auto begin, auto end) {
            for (auto it = begin; it != end && !found; ++it)
                if ((st->withNulls || !IsNull(*it)) && --left == 0)
                    found = *it;
        };
        if (st->fromEnd)
            scan(st->values->rbegin(), st->values->rend());
        else
            scan(st->values->begin(), st->values->end());
    }
    found ? sqlite3_result_value(ctx, found) : sqlite3_result_null(ctx);
    if (final && st && st->values) {
        for (sqlite3_value *v : *st->values)
            sqlite3_value_free(v);
        delete st->values;
        st->values = nullptr;
    }
}
void fnNthValue(sqlite3_context *ctx) { NthResult(ctx, false); }
void fnNthFinal(sqlite3_context *ctx) { NthResult(ctx, true); }

// agg(value) KEEP (DENSE_RANK FIRST|LAST ORDER BY keys): ora_keep(kind, flags, value, keys...).
// The rows that sort best so far are aggregated; a row that sorts better starts again.
struct Keep
{
    // Copies of the sort keys of the best row so far; rows that tie with it on all keys are
    // aggregated together. SQLite's memory holds just a pointer to this object, since its vector
    // and string need real construction and destruction.
    std::vector<sqlite3_value *> best;
    bool any = false;
    sqlite3_value *extreme = nullptr; // MIN, MAX
    dec::Decimal sum;                 // SUM, AVG
    qint64 count = 0;
    QString kind;
    ~Keep()
    {
        for (sqlite3_value *v : best)
            sqlite3_value_free(v);
        sqlite3_value_free(extreme);
    }
};

// For keys 3, 5, 5 with values 10, 20, 30 and LAST, the first 5 beats the 3 and starts again, the
// second ties and is added, so SUM is 50. FIRST keeps the row with 3 and gives 10.
void fnKeepStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto **p = static_cast<Keep **>(sqlite3_aggregate_context(ctx, int(sizeof(Keep *))));
    if (!p)
        return;
    if (!*p)
        *p = new Keep;
    Keep &k = **p;
    if (k.kind.isEmpty())
        k.kind = Text(argv[0]);
    const QString &kind = k.kind;
    const QString flags = Text(argv[1]);
    const bool last = flags.startsWith(QLatin1Char('L'));
    // Where this row sorts against the best so far, by the keys in their order.
    int order = 0;
    if (k.any) {
        for (int i = 3; i < argc && order == 0; ++i) {
            // The flags hold L for LAST at position 0, then two letters per key: D for descending
            // and F for NULLs first. "LDF" is LAST with one descending key and NULLs first.
            // Missing letters mean ascending with NULLs last.
            const int f = 1 + 2 * (i - 3);
            const bool desc = flags.size() > f && flags[f] == QLatin1Char('D');
            const bool nullsFirst = flags.size() > f + 1 && flags[f + 1] == QLatin1Char('F');
            sqlite3_value *a = argv[i], *b = k.best[size_t(i - 3)];
            const bool an = IsNull(a), bn = IsNull(b);
            // NULL placement is settled apart from the direction, so DESC does not turn it round.
            // Two NULLs tie and the next key decides.
            if (an || bn)
                order = an == bn ? 0 : (an == nullsFirst ? -1 : 1);
            else
                order = desc ? -CompareValues(a, b) : CompareValues(a, b);
        }
    }
    if (!k.any || (last ? order > 0 : order < 0)) {
        for (sqlite3_value *v : k.best)
            sqlite3_value_free(v);
        k.best.clear();
        for (int i = 3; i < argc; ++i)
            k.best.push_back(sqlite3_value_dup(argv[i]));
        k.any = true;
        // Everything gathered from the former best rows is dropped before this row's value is
        // looked at. A new best row therefore discards the old total even if its own value is
        // NULL.
        sqlite3_value_free(k.extreme);
        k.extreme = nullptr;
        k.sum = dec::Decimal{};
        k.count = 0;
    } else if (order != 0) {
        return;
    }
    sqlite3_value *v = argv[2];
    // COUNT* counts rows, so it is handled before the NULL test that the other kinds share.
    if (kind == QLatin1String("COUNT*")) {
        ++k.count;
        return;
    }
    if (IsNull(v))
        return;
    if (kind == QLatin1String("MIN") || kind == QLatin1String("MAX")) {
        if (!k.extreme || (kind == QLatin1String("MAX") ? CompareValues(v, k.extreme) > 0 : CompareValues(v, k.extreme) < 0)) {
            sqlite3_value_free(k.extreme);
            k.extreme = sqlite3_value_dup(v);
        }
    } else if (kind == QLatin1String("SUM") || kind == QLatin1String("AVG")) {
        dec::Decimal x;
        if (!ImplicitDecimal(ctx, v, x)) {
            ResultError(ctx, 1722, QStringLiteral("invalid number"));
            return;
        }
        dec::Add(k.sum, x, k.sum);
    }
    ++k.count;
}

void fnKeepFinal(sqlite3_context *ctx)
{
    auto **p = static_cast<Keep **>(sqlite3_aggregate_context(ctx, 0));
    Keep *k = p ? *p : nullptr;
    // Without a row the kind is not known: NULL.
    if (!k) {
        sqlite3_result_null(ctx);
        return;
    }
    // Matches both COUNT and COUNT*. If the best rows hold nothing but NULLs, COUNT gives 0 here
    // while the other kinds give NULL.
    if (k->kind.startsWith(QLatin1String("COUNT")))
        sqlite3_result_int64(ctx, k->count);
    else if (k->kind == QLatin1String("MIN") || k->kind == QLatin1String("MAX"))
        k->extreme ? sqlite3_result_value(ctx, k->extreme) : sqlite3_result_null(ctx);
    else if (k->count == 0)
        sqlite3_result_null(ctx);
    else if (k->kind == QLatin1String("SUM"))
        DecResult(ctx, k->sum);
    else {
        dec::Decimal q;
        dec::Div(k->sum, dec::Decimal{k->count, 0}, q);
        DecResult(ctx, q);
    }
    delete k;
    *p = nullptr;
}

// The value of a scalar subquery: its one row, NULL for none, ORA-01427 for a second.
struct SingleRow
{
    sqlite3_value *value = nullptr;
    qint64 rows = 0;
};

void fnSingleStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
    if (!st)
        return;
    // The error is raised at the second row, and the first row's copy is left in place, so there
    // is one copy to free at the end.
    if (++st->rows > 1) {
        ResultError(ctx, 1427, QStringLiteral("single-row subquery returns more than one row"));
        return;
    }
    st->value = sqlite3_value_dup(argv[0]);
}

void fnSingleFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<SingleRow *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value) {
        sqlite3_result_null(ctx);
        return;
    }
    // With more rows no result is set, so the error reported by the step is not replaced by a
    // value. The copy is freed either way.
    if (st->rows == 1)
        sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

// LISTAGG: the values with their sort keys, sorted and joined when the result is asked for.
struct ListAgg
{
    struct Item
    {
        QString value;
        std::vector<QVariant> keys;
    };
    std::vector<Item> items;
    // Rows that leave are skipped by raising this index; their items stay in memory until the list
    // is deleted. It relies on items staying in order of arrival, which is why ListAggResult sorts
    // pointers and not the items.
    size_t first = 0; // rows before it left the window frame
    QString sep, flags, indicator;
};

ListAgg **ListAggState(sqlite3_context *ctx, bool create)
{
    return static_cast<ListAgg **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(ListAgg *)) : 0));
}

// Arguments are value, separator, flags, overflow indicator, then the sort keys; the middle three
// are read from the group's first row. The flags are D for DISTINCT, T for truncation and C for
// the count at positions 0 to 2, then two letters per key. "DTCDF" sets all three, with one
// descending key and NULLs first.
void fnListAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ListAgg **p = ListAggState(ctx, true);
    if (!p)
        return;
    if (!*p) {
        *p = new ListAgg;
        (*p)->sep = Text(argv[1]);
        (*p)->flags = Text(argv[2]);
        (*p)->indicator = Text(argv[3]);
    }
    if (IsNull(argv[0]))
        return;
    ListAgg::Item it;
    QDateTime dt;
    it.value = ValueAsText(argv[0]);
    for (int i = 4; i < argc; ++i) {
        sqlite3_value *k = argv[i];
        // Keys are copied with their type, so numbers later sort as numbers and not as text. An
        // empty QVariant stands for NULL.
        switch (sqlite3_value_type(k)) {
        case SQLITE_INTEGER: it.keys.emplace_back(qlonglong(sqlite3_value_int64(k))); break;
        case SQLITE_FLOAT: it.keys.emplace_back(sqlite3_value_double(k)); break;
        case SQLITE_NULL: it.keys.emplace_back(); break;
        default: it.keys.emplace_back(Text(k)); break;
        }
    }
    (*p)->items.push_back(std::move(it));
}

void fnListAggInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL was not stored by the step, so its leaving must not move the index. For a, NULL, b
    // the items are a and b: the first row leaving sets first to 1, and the NULL leaving changes
    // nothing.
    ListAgg **p = ListAggState(ctx, false);
    if (p && *p && !IsNull(argv[0]) && (*p)->first < (*p)->items.size())
        ++(*p)->first;
}

// Compares two keys as SQLite orders them: NULL, numbers, text.
int CompareKey(const QVariant &a, const QVariant &b)
{
    const int ra = a.isNull() ? 0 : a.typeId() == QMetaType::QString ? 2 : 1;
    const int rb = b.isNull() ? 0 : b.typeId() == QMetaType::QString ? 2 : 1;
    // Keys of different kinds are settled by rank alone, so the number 9 sorts before the text
    // '1'.
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.toString().compare(b.toString());
}

void ListAggResult(sqlite3_context *ctx, bool final)
{
    ListAgg **p = ListAggState(ctx, false);
    if (!p || !*p) {
        sqlite3_result_null(ctx);
        return;
    }
    ListAgg &a = **p;
    std::vector<const ListAgg::Item *> v;
    for (size_t i = a.first; i < a.items.size(); ++i)
        v.push_back(&a.items[i]);
    const QString &f = a.flags;
    // Sorting is stable, so rows with equal keys stay in order of arrival. As in KEEP, where NULLs
    // go depends on their own flag and not on DESC.
    std::stable_sort(v.begin(), v.end(), [&](const ListAgg::Item *x, const ListAgg::Item *y) {
        for (size_t k = 0; k < x->keys.size() && k < y->keys.size(); ++k) {
            const bool desc = f.size() > int(3 + 2 * k) && f[int(3 + 2 * k)] == QLatin1Char('D');
            const bool nullsFirst = f.size() > int(4 + 2 * k) && f[int(4 + 2 * k)] == QLatin1Char('F');
            const bool xn = x->keys[k].isNull(), yn = y->keys[k].isNull();
            if (xn != yn)
                return nullsFirst ? xn : yn;
            const int c = CompareKey(x->keys[k], y->keys[k]);
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
    QStringList parts;
    QSet<QString> seen;
    for (const ListAgg::Item *it : v) {
        // Duplicates are removed after sorting, so a value stays where it first appears in sort
        // order, even if its copies are not next to each other.
        if (f.startsWith(QLatin1Char('D'))) {
            if (seen.contains(it->value))
                continue;
            seen.insert(it->value);
        }
        parts << it->value;
    }
    if (parts.isEmpty()) {
        sqlite3_result_null(ctx);
    } else {
        constexpr int kMax = 4000; // VARCHAR2's limit in SQL
        QString out = parts.join(a.sep);
        // The limit counts UTF-8 bytes, not characters: 2001 letters of two bytes each take 4002
        // and are over it.
        if (out.toUtf8().size() > kMax) {
            if (f.size() < 2 || f[1] != QLatin1Char('T')) {
                ResultError(ctx, 1489, QStringLiteral("result of string concatenation is too long"));
            } else {
                // As many whole values as fit with the indicator and the count of the rest.
                const bool count = f.size() > 2 && f[2] == QLatin1Char('C');
                QString kept;
                int used = 0;
                for (int i = 0; i < parts.size(); ++i) {
                    const QString next = (i ? kept + a.sep : kept) + parts[i];
                    // The tail is measured as it would read if part i were the last one kept. With
                    // 10 parts and i = 6 it ends in "(3)", so room for the indicator and count is
                    // reserved before a value is accepted.
                    const QString tail = a.sep + a.indicator + (count ? QStringLiteral("(%1)").arg(parts.size() - i - 1) : QString());
                    if ((next + tail).toUtf8().size() > kMax)
                        break;
                    kept = next;
                    used = i + 1;
                }
                kept += a.sep + a.indicator + (count ? QStringLiteral("(%1)").arg(parts.size() - used) : QString());
                ResultText(ctx, kept);
            }
        } else {
            ResultText(ctx, out);
        }
    }
    // A window asks for the value repeatedly, so the list is deleted on the final call only.
    if (final) {
        delete *p;
        *p = nullptr;
    }
}

void fnListAggValue(sqlite3_context *ctx) { ListAggResult(ctx, false); }
void fnListAggFinal(sqlite3_context *ctx) { ListAggResult(ctx, true); }

void fnSumValue(sqlite3_context *ctx) { SumResult(ctx, false); }
void fnAvgValue(sqlite3_context *ctx) { SumResult(ctx, true); }

} // namespace

// Functions registered with a value and an inverse callback can slide over a window frame; those
// made with sqlite3_create_function_v2 have no way to take a row out. ora_nummin, for one, keeps a
// single best value and could not find the next best if that one left.
void sqlfn::RegisterAggregateFunctions(sqlite3 *db, Session *session)
{
    sqlite3_create_window_function(db, "ora_listagg", -1, SQLITE_UTF8, session, fnListAggStep, fnListAggFinal, fnListAggValue,
                                   fnListAggInverse, nullptr);
    sqlite3_create_function_v2(db, "ora_nummin", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnNumMinStep,
                               fnKeptValueFinal<NumExtreme>, nullptr);
    sqlite3_create_function_v2(db, "ora_nummax", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnNumMaxStep,
                               fnKeptValueFinal<NumExtreme>, nullptr);
    sqlite3_create_function_v2(db, "ora_single_row", 1, SQLITE_UTF8, session, nullptr, fnSingleStep, fnSingleFinal, nullptr);
    // The callbacks go in the order step, final, value, inverse. Final and value are the same
    // function here because DecSum owns nothing; states that hold heap memory, such as those of
    // LISTAGG and MEDIAN, need a separate final that frees it.
    sqlite3_create_window_function(db, "ora_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSumStep, fnSumValue,
                                   fnSumValue, fnSumInverse, nullptr);
    sqlite3_create_window_function(db, "ora_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSumStep, fnAvgValue,
                                   fnAvgValue, fnSumInverse, nullptr);
    const struct
    {
        const char *name;
        void (*value)(sqlite3_context *);
    } spreads[] = {{"ora_variance", fnVarianceValue}, {"ora_var_samp", fnVarSampValue}, {"ora_var_pop", fnVarPopValue},
                   {"ora_stddev", fnStddevValue},     {"ora_stddev_samp", fnStddevSampValue},
                   {"ora_stddev_pop", fnStddevPopValue}};
    // All six share one step and one inverse, so their states are alike and the value callback
    // alone decides which statistic comes out.
    for (const auto &f : spreads)
        sqlite3_create_window_function(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnSpreadStep, f.value, f.value,
                                       fnSpreadInverse, nullptr);
    RegisterPairs(db, session, std::make_integer_sequence<int, int(std::size(kPairFunctions))>{});
    sqlite3_create_window_function(db, "ora_nth_nn", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, NthStep, fnNthFinal,
                                   fnNthValue, NthInverse, nullptr);
    sqlite3_create_function_v2(db, "ora_percentile", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnPercentileStep,
                               fnPercentileFinal, nullptr);
    sqlite3_create_function_v2(db, "ora_keep", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, nullptr, fnKeepStep, fnKeepFinal,
                               nullptr);
    RegisterDistinct<DistinctCount>(db, session, "ora_distinct_count");
    RegisterDistinct<DistinctSum>(db, session, "ora_distinct_sum");
    RegisterDistinct<DistinctAvg>(db, session, "ora_distinct_avg");
    sqlite3_create_window_function(db, "ora_median", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, session, fnMedianStep, fnMedianFinal,
                                   fnMedianValue, fnMedianInverse, nullptr);
}

} // namespace oda::embedded
