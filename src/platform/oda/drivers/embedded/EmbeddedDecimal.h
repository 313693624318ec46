// Exact decimal arithmetic for NUMBER: a 128-bit coefficient with a decimal exponent, 38
// significant digits as Oracle keeps them. Values are stored in SQLite's own types (INTEGER, or
// REAL for a decimal of at most 15 significant digits, which a double holds without loss);
// arithmetic, rounding and aggregates read them back as the decimal they stand for.
#pragma once
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace oda::embedded::dec {

using i128 = __int128;
constexpr int kMaxDigits = 38;

struct Decimal
{
    i128 coef = 0;
    int exp = 0; // the value is coef * 10^exp
};

inline i128 Pow10(int n)
{
    static const struct Table
    {
        i128 v[kMaxDigits + 1];
        Table()
        {
            v[0] = 1;
            for (int i = 1; i <= kMaxDigits; ++i)
                v[i] = v[i - 1] * 10;
        }
    } table;
    return table.v[n];
}

inline i128 Abs(i128 v) { return v < 0 ? -v : v; }

// Decimal digits of |v| (0 for 0).
inline int Digits(i128 v)
{
    v = Abs(v);
    int n = 0;
    while (n <= kMaxDigits && v >= Pow10(n))
        ++n;
    return n;
}

inline void Normalize(Decimal &d)
{
    if (d.coef == 0) {
        d.exp = 0;
        return;
    }
    while (d.coef % 10 == 0) {
        d.coef /= 10;
        ++d.exp;
    }
}

// Rounds (half away from zero) or truncates to a multiple of 10^e.
inline void RoundAt(Decimal &d, int e, bool round)
{
    if (d.exp >= e)
        return;
    const int drop = e - d.exp;
    if (drop > kMaxDigits) {
        d.coef = 0;
        d.exp = 0;
        return;
    }
    const i128 p = Pow10(drop);
    i128 q = d.coef / p;
    const i128 r = d.coef % p;
    if (round && Abs(r) * 2 >= p)
        q += d.coef < 0 ? -1 : 1;
    d.coef = q;
    d.exp = e;
}

// Keeps at most 38 significant digits.
inline void Fit(Decimal &d)
{
    const int n = Digits(d.coef);
    if (n > kMaxDigits)
        RoundAt(d, d.exp + n - kMaxDigits, true);
}

// "[+-]digits[.digits][e[+-]digits]", blanks around allowed; false when it is no number.
inline bool Parse(const char *s, size_t n, Decimal &out)
{
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r'))
        --n;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    i128 coef = 0;
    int exp = 0, digits = 0, sig = 0;
    bool dot = false, roundUp = false, dropped = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        ++digits;
        if (sig < kMaxDigits) {
            coef = coef * 10 + (c - '0');
            if (coef != 0)
                ++sig;
            if (dot)
                --exp;
        } else {
            // Digits past the 38th round the value; those of the integer part still count.
            if (!dropped)
                roundUp = c >= '5';
            dropped = true;
            if (!dot)
                ++exp;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            eneg = s[i++] == '-';
        int e = 0, ed = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++ed)
            if (e < 100000)
                e = e * 10 + (s[i] - '0');
        if (ed == 0)
            return false;
        exp += eneg ? -e : e;
    }
    if (i != n)
        return false;
    if (roundUp)
        ++coef;
    out.coef = neg ? -coef : coef;
    out.exp = exp;
    Fit(out);
    return true;
}

// The decimal a double stands for: the shortest text that reads back as the same double.
inline bool FromDouble(double d, Decimal &out)
{
    if (!std::isfinite(d))
        return false;
    // Most stored values have few decimals: d * 10^k is then a whole number of at most 15
    // digits whose quotient is d again, the one decimal of that length that reads as d.
    double scale = 1;
    for (int k = 0; k <= 8; ++k, scale *= 10) {
        const double t = d * scale;
        if (std::fabs(t) >= 1e15)
            break;
        const double r = std::nearbyint(t);
        if (r / scale == d) {
            out.coef = i128(int64_t(r));
            out.exp = -k;
            Normalize(out);
            return true;
        }
    }
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return res.ec == std::errc() && Parse(buf, size_t(res.ptr - buf), out);
}

// Oracle's implicit conversion of a value to NUMBER; false: not a number (ORA-01722).
inline bool FromValue(sqlite3_value *v, Decimal &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.coef = sqlite3_value_int64(v);
        out.exp = 0;
        return true;
    case SQLITE_FLOAT:
        return FromDouble(sqlite3_value_double(v), out);
    case SQLITE_TEXT:
        return Parse(reinterpret_cast<const char *>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)), out);
    default:
        return false;
    }
}

inline std::string ToText(const Decimal &d)
{
    i128 v = Abs(d.coef);
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(v % 10));
        v /= 10;
    } while (v != 0);
    std::string s;
    if (d.coef < 0)
        s += '-';
    while (n > 0)
        s += digits[--n];
    if (d.exp != 0)
        s += 'e' + std::to_string(d.exp);
    return s;
}

// The nearest double (correctly rounded by strtod).
inline double ToDouble(const Decimal &d)
{
    if (d.exp == 0 && Abs(d.coef) < (i128(1) << 53))
        return double(d.coef);
    return std::strtod(ToText(d).c_str(), nullptr);
}

// Aligns both to the smaller exponent; false when that needs more than 38 digits.
inline bool Align(Decimal &a, Decimal &b)
{
    if (a.coef == 0)
        a.exp = b.exp;
    if (b.coef == 0)
        b.exp = a.exp;
    Decimal &hi = a.exp > b.exp ? a : b;
    const int shift = std::abs(a.exp - b.exp);
    if (shift == 0)
        return true;
    if (shift > kMaxDigits || Digits(hi.coef) + shift > kMaxDigits)
        return false;
    hi.coef *= Pow10(shift);
    hi.exp -= shift;
    return true;
}

inline bool Add(Decimal a, Decimal b, Decimal &out, bool subtract = false)
{
    if (!Align(a, b)) {
        // Far apart in scale: the smaller one is below the 38th digit of the larger.
        Decimal &big = Digits(a.coef) + a.exp >= Digits(b.coef) + b.exp ? a : b;
        out = big;
        if (subtract && &big == &b)
            out.coef = -out.coef;
        return true;
    }
    out.coef = subtract ? a.coef - b.coef : a.coef + b.coef;
    out.exp = a.exp;
    Fit(out);
    return true;
}

inline bool Mul(Decimal a, Decimal b, Decimal &out)
{
    Normalize(a);
    Normalize(b);
    // The product is rounded to 38 digits anyway: the longer factor gives up its last digits.
    while (Digits(a.coef) + Digits(b.coef) > kMaxDigits) {
        Decimal &big = Digits(a.coef) >= Digits(b.coef) ? a : b;
        RoundAt(big, big.exp + 1, true);
    }
    out.coef = a.coef * b.coef;
    out.exp = a.exp + b.exp;
    Fit(out);
    return true;
}

// a / b to 38 significant digits; b must not be 0.
inline void Div(Decimal a, Decimal b, Decimal &out)
{
    Normalize(a);
    Normalize(b);
    const int k = kMaxDigits - Digits(a.coef);
    const i128 n = a.coef * Pow10(k);
    i128 q = n / b.coef;
    const i128 r = n % b.coef;
    if (Abs(r) * 2 >= Abs(b.coef))
        q += (n < 0) != (b.coef < 0) ? -1 : 1;
    out.coef = q;
    out.exp = a.exp - k - b.exp;
    Fit(out);
    Normalize(out);
}

// Stores a result: a whole number that fits as INTEGER, anything else as the nearest REAL.
inline void Result(sqlite3_context *ctx, Decimal d)
{
    Normalize(d);
    if (d.exp >= 0 && Digits(d.coef) + d.exp <= 18) {
        sqlite3_result_int64(ctx, sqlite3_int64(d.coef * Pow10(d.exp)));
        return;
    }
    sqlite3_result_double(ctx, ToDouble(d));
}

} // namespace oda::embedded::dec
