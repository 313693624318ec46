#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace oda::embedded {

namespace {

// About 96 decimal digits below the argument's units. A decimal fraction goes into binary with a
// loss, and a result near zero (TAN next to pi/2, LN next to 1, SIN next to pi) magnifies it: a
// 38-digit argument can stand 10^-39 from such a point, so 38 good digits of the result need the
// argument to about 10^-77 and more. One rounding to 38 digits at the end leaves exact answers
// exact. A large argument gets more, so that SIN(1E30 + 0.5) still knows its half.
constexpr mpfr_prec_t kFractionBits = 320;

mpfr_prec_t PrecisionFor(const dec::Decimal &a, const dec::Decimal &b)
{
    const int lead = std::max(a.coef ? dec::Digits(a.coef) + a.exp : 0, b.coef ? dec::Digits(b.coef) + b.exp : 0);
    return kFractionBits + 4 * std::max(0, lead); // 4 bits hold a decimal digit
}

// MPFR keeps constants (pi, log 2) per thread; they go when the thread ends.
struct CacheOfThread
{
    ~CacheOfThread() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

struct Mp
{
    mpfr_t v;
    explicit Mp(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp &) = delete;
    Mp &operator=(const Mp &) = delete;
};

void Set(Mp &m, const dec::Decimal &d)
{
    std::string s;
    for (dec::i128 v = dec::Abs(d.coef); v != 0; v /= 10)
        s.insert(s.begin(), char('0' + int(v % 10)));
    if (s.empty())
        s = "0";
    if (d.coef < 0)
        s.insert(s.begin(), '-');
    s += 'e' + std::to_string(d.exp);
    mpfr_set_str(m.v, s.c_str(), 10, MPFR_RNDN);
}

// 0, or 1426 when the value is beyond NUMBER's range.
int Get(const Mp &m, dec::Decimal &out)
{
    out = dec::Decimal{};
    if (mpfr_zero_p(m.v))
        return 0;
    if (!mpfr_number_p(m.v))
        return 1426;
    mpfr_exp_t e = 0;
    char *text = mpfr_get_str(nullptr, &e, 10, dec::kMaxDigits, m.v, MPFR_RNDN);
    if (!text)
        return 1426;
    // text holds the sign and 38 digits d1...d38; the value is 0.d1...d38 * 10^e.
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; *p; ++p)
        out.coef = out.coef * 10 + (*p - '0');
    mpfr_free_str(text);
    if (negative)
        out.coef = -out.coef;
    // The value's leading digit stands at 10^(e - 1).
    if (e > dec::kMaxLead)
        return 1426;
    if (e < dec::kMinLead) {
        out = dec::Decimal{};
        return 0;
    }
    out.exp = int(e) - dec::kMaxDigits;
    dec::Normalize(out);
    return 0;
}

int OutOfRange(int which, int *badArg)
{
    if (badArg)
        *badArg = which;
    return 1428;
}

bool IsWhole(const dec::Decimal &d)
{
    dec::Decimal n = d;
    dec::Normalize(n);
    return n.exp >= 0;
}

} // namespace

int DecMath(DecFn f, const dec::Decimal &a, const dec::Decimal &b, dec::Decimal &out, int *badArg)
{
    static thread_local CacheOfThread cache;
    (void)cache;
    const mpfr_prec_t bits = PrecisionFor(a, b);
    Mp x(bits), y(bits), r(bits);
    Set(x, a);
    const bool twoArgs = f == DecFn::Log || f == DecFn::Power || f == DecFn::Atan2;
    if (twoArgs)
        Set(y, b);
    switch (f) {
    case DecFn::Exp:
        mpfr_exp(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Ln:
        if (a.coef <= 0)
            return OutOfRange(0, badArg);
        mpfr_log(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Log: {
        // LOG(base, x)
        if (a.coef <= 0 || mpfr_cmp_ui(x.v, 1) == 0)
            return OutOfRange(0, badArg);
        if (b.coef <= 0)
            return OutOfRange(1, badArg);
        Mp lb(bits);
        mpfr_log(lb.v, x.v, MPFR_RNDN);
        mpfr_log(r.v, y.v, MPFR_RNDN);
        mpfr_div(r.v, r.v, lb.v, MPFR_RNDN);
        break;
    }
    case DecFn::Power:
        // A negative base needs a whole exponent; zero to a negative power has no value.
        if (a.coef < 0 && !IsWhole(b))
            return OutOfRange(0, badArg);
        if (a.coef == 0 && b.coef < 0)
            return 1426;
        mpfr_pow(r.v, x.v, y.v, MPFR_RNDN);
        break;
    case DecFn::Sin:
        mpfr_sin(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Cos:
        mpfr_cos(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Tan:
        mpfr_tan(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Asin:
    case DecFn::Acos:
        if (mpfr_cmpabs_ui(x.v, 1) > 0)
            return OutOfRange(0, badArg);
        (f == DecFn::Asin ? mpfr_asin : mpfr_acos)(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Atan:
        mpfr_atan(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Atan2:
        // ATAN2(y, x)
        if (a.coef == 0 && b.coef == 0)
            return 1426;
        mpfr_atan2(r.v, x.v, y.v, MPFR_RNDN);
        break;
    case DecFn::Sinh:
        mpfr_sinh(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Cosh:
        mpfr_cosh(r.v, x.v, MPFR_RNDN);
        break;
    case DecFn::Tanh:
        mpfr_tanh(r.v, x.v, MPFR_RNDN);
        break;
    }
    return Get(r, out);
}

namespace {

int CompareWide(const dec::U256 &a, const dec::U256 &b)
{
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

dec::U256 SubWide(const dec::U256 &a, const dec::U256 &b) // a >= b
{
    dec::U256 r;
    unsigned borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t x = a.w[i], y = b.w[i];
        const uint64_t d = x - y - borrow;
        borrow = (x < y || (x == y && borrow)) ? 1 : 0;
        r.w[i] = d;
    }
    return r;
}

dec::U256 Wide(dec::u128 v)
{
    dec::U256 r;
    r.w[0] = uint64_t(v);
    r.w[1] = uint64_t(v >> 64);
    return r;
}

} // namespace

// The square root of a decimal, correctly rounded to 38 digits: the whole root of the
// coefficient scaled to 75 or 76 digits (Newton's steps on 256-bit integers), rounded half up.
bool DecSqrt(dec::Decimal a, dec::Decimal &out)
{
    dec::Normalize(a);
    if (a.coef < 0)
        return false;
    if (a.coef == 0) {
        out = dec::Decimal{};
        return true;
    }
    int s = 76 - dec::Digits(a.coef);
    if ((a.exp - s) % 2 != 0)
        --s;
    dec::U256 n = dec::MulWide(dec::u128(a.coef), dec::u128(dec::Pow10(std::min(s, dec::kMaxDigits))));
    for (int i = dec::kMaxDigits; i < s; ++i)
        dec::MulSmall(n, 10);
    const double approx = std::sqrt(std::ldexp(double(n.w[3]), 192) + std::ldexp(double(n.w[2]), 128)
                                    + std::ldexp(double(n.w[1]), 64) + double(n.w[0]));
    // From above: Newton's integer steps then fall to the whole root.
    dec::u128 r = dec::u128(approx * (1 + 1e-12)) + 2;
    for (;;) {
        const dec::U256 q = dec::DivWide(n, r);
        const dec::u128 next = (r + (dec::u128(q.w[0]) | (dec::u128(q.w[1]) << 64))) / 2;
        if (next >= r)
            break;
        r = next;
    }
    while (CompareWide(dec::MulWide(r, r), n) > 0)
        --r;
    while (CompareWide(dec::MulWide(r + 1, r + 1), n) <= 0)
        ++r;
    // Half up: the true root is at least r + 1/2 when n - r^2 > r.
    if (CompareWide(SubWide(n, dec::MulWide(r, r)), Wide(r)) > 0)
        ++r;
    out = dec::Decimal{dec::i128(r), (a.exp - s) / 2};
    dec::Fit(out);
    dec::Normalize(out);
    return true;
}

} // namespace oda::embedded
