// Exact decimal arithmetic for NUMBER: a 128-bit coefficient with a decimal exponent, 38
// significant digits as Oracle keeps them. Values are stored in SQLite's own types where those
// hold them exactly (INTEGER, or REAL when the double's shortest text is the decimal itself);
// any other value is a short BLOB that keeps every digit (see Encode). Arithmetic, rounding and
// aggregates read them back as the decimal they stand for.
#pragma once
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    if (round && Abs(r) >= p / 2) // p is even; twice r would overflow at 38 digits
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

// ---- Wide intermediate results: products and quotients of two 38-digit coefficients need up
// to 77 digits before they are rounded back to 38.
using u128 = unsigned __int128;

struct U256
{
    uint64_t w[4] = {0, 0, 0, 0}; // least significant first
};

inline U256 MulWide(u128 a, u128 b)
{
    const uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64), b0 = uint64_t(b), b1 = uint64_t(b >> 64);
    const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
    U256 r;
    r.w[0] = uint64_t(p00);
    const u128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    r.w[1] = uint64_t(mid);
    const u128 hi = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + uint64_t(p11);
    r.w[2] = uint64_t(hi);
    r.w[3] = uint64_t((hi >> 64) + (p11 >> 64));
    return r;
}

inline void MulSmall(U256 &x, uint64_t m)
{
    u128 carry = 0;
    for (uint64_t &w : x.w) {
        const u128 t = u128(w) * m + carry;
        w = uint64_t(t);
        carry = t >> 64;
    }
}

inline bool IsZero(const U256 &x) { return (x.w[0] | x.w[1] | x.w[2] | x.w[3]) == 0; }

// x / d with d < 2^127 (any coefficient fits); the remainder is dropped.
inline U256 DivWide(const U256 &n, u128 d)
{
    U256 q;
    u128 r = 0;
    for (int bit = 255; bit >= 0; --bit) {
        r = (r << 1) | ((n.w[bit / 64] >> (bit % 64)) & 1);
        if (r >= d) {
            r -= d;
            q.w[bit / 64] |= uint64_t(1) << (bit % 64);
        }
    }
    return q;
}

inline std::string WideDigits(U256 x)
{
    constexpr uint64_t kChunk = 10000000000000000000ull; // 10^19
    std::string rev;
    while (!IsZero(x)) {
        u128 r = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 cur = (r << 64) | x.w[i];
            x.w[i] = uint64_t(cur / kChunk);
            r = cur % kChunk;
        }
        uint64_t chunk = uint64_t(r);
        for (int k = 0; k < 19; ++k, chunk /= 10)
            rev += char('0' + int(chunk % 10));
    }
    while (rev.size() > 1 && rev.back() == '0')
        rev.pop_back();
    if (rev.empty())
        rev = "0";
    return std::string(rev.rbegin(), rev.rend());
}

// |x| * 10^exp rounded to 38 digits, with the given sign.
inline void FromWide(const U256 &x, int exp, bool negative, Decimal &out)
{
    const std::string digits = WideDigits(x);
    Parse(digits.data(), digits.size(), out);
    out.exp += exp;
    if (negative)
        out.coef = -out.coef;
    Normalize(out);
}

inline bool Add(Decimal a, Decimal b, Decimal &out, bool subtract = false)
{
    if (subtract)
        b.coef = -b.coef;
    if (!Align(a, b)) {
        Normalize(a);
        Normalize(b);
        Decimal &big = Digits(a.coef) + a.exp >= Digits(b.coef) + b.exp ? a : b;
        Decimal &small = &big == &a ? b : a;
        const int shift = big.exp - small.exp;
        if (shift <= 0 || Digits(small.coef) + small.exp <= Digits(big.coef) + big.exp - 40) {
            // The smaller one lies wholly below the rounding digit of the larger.
            out = big;
            return true;
        }
        // Both magnitudes on the smaller exponent, in 256 bits; then rounded back to 38 digits.
        U256 hi = MulWide(u128(Abs(big.coef)), u128(Pow10(std::min(shift, kMaxDigits))));
        for (int k = kMaxDigits; k < shift; ++k)
            MulSmall(hi, 10);
        const u128 lo = u128(Abs(small.coef));
        const bool same = (big.coef < 0) == (small.coef < 0);
        // hi exceeds lo: the larger value has the higher leading digit position.
        U256 r = hi;
        u128 carry = lo;
        for (uint64_t &w : r.w) {
            if (same) {
                const u128 t = u128(w) + uint64_t(carry);
                w = uint64_t(t);
                carry = (carry >> 64) + (t >> 64);
            } else {
                const uint64_t sub = uint64_t(carry);
                const bool borrow = w < sub;
                w -= sub;
                carry = (carry >> 64) + (borrow ? 1 : 0);
            }
        }
        FromWide(r, small.exp, big.coef < 0, out);
        return true;
    }
    if (__builtin_add_overflow(a.coef, b.coef, &out.coef)) {
        // Two 38-digit values of one sign: their sum has 39 digits, rounded to 38 (half away
        // from zero) on the way, as Fit would round it.
        const i128 r = a.coef % 10 + b.coef % 10;
        i128 q = a.coef / 10 + b.coef / 10 + r / 10;
        const i128 rem = r % 10;
        if (Abs(rem) >= 5)
            q += q < 0 ? -1 : 1;
        out.coef = q;
        out.exp = a.exp + 1;
        Fit(out);
        return true;
    }
    out.exp = a.exp;
    Fit(out);
    return true;
}

inline bool Mul(Decimal a, Decimal b, Decimal &out)
{
    Normalize(a);
    Normalize(b);
    if (Digits(a.coef) + Digits(b.coef) <= kMaxDigits) {
        out.coef = a.coef * b.coef;
        out.exp = a.exp + b.exp;
        return true;
    }
    // Exact product of up to 76 digits, rounded once to 38.
    FromWide(MulWide(u128(Abs(a.coef)), u128(Abs(b.coef))), a.exp + b.exp, (a.coef < 0) != (b.coef < 0), out);
    return true;
}

// a / b to 38 significant digits, rounded half away from zero; b must not be 0.
inline void Div(Decimal a, Decimal b, Decimal &out)
{
    Normalize(a);
    Normalize(b);
    if (a.coef == 0) {
        out = Decimal{};
        return;
    }
    // a * 10^k has 39 digits more than b: the quotient has at least 39, one to round on.
    const int k = kMaxDigits + 1 + Digits(b.coef) - Digits(a.coef);
    U256 n = MulWide(u128(Abs(a.coef)), u128(Pow10(std::min(k, kMaxDigits))));
    for (int i = kMaxDigits; i < k; ++i)
        MulSmall(n, 10);
    FromWide(DivWide(n, u128(Abs(b.coef))), a.exp - k - b.exp, (a.coef < 0) != (b.coef < 0), out);
}

// -1, 0 or 1 as a is below, equal to or above b.
inline int Compare(Decimal a, Decimal b)
{
    const int sa = a.coef < 0 ? -1 : a.coef > 0 ? 1 : 0, sb = b.coef < 0 ? -1 : b.coef > 0 ? 1 : 0;
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    const int na = Digits(a.coef), nb = Digits(b.coef);
    const int ea = na + a.exp, eb = nb + b.exp; // the leading digit's position
    int mag;
    if (ea != eb) {
        mag = ea < eb ? -1 : 1;
    } else {
        const i128 ca = Abs(a.coef) * Pow10(kMaxDigits - na), cb = Abs(b.coef) * Pow10(kMaxDigits - nb);
        mag = ca < cb ? -1 : ca > cb ? 1 : 0;
    }
    return sa > 0 ? mag : -mag;
}

// ---- Oracle's range: 1e-130 up to below 1e126. Smaller magnitudes are 0; larger ones overflow.
constexpr int kMaxLead = 126;  // leading digit position (value < 10^kMaxLead)
constexpr int kMinLead = -129; // value >= 10^(kMinLead - 1)

// The stored form of a value no SQLite type holds exactly: a tag, then Oracle's own layout: one
// byte of sign and base-100 exponent, the base-100 digits (complemented for negative values,
// which end in 102). Bytes compare in the order of the values (memcmp), so that equal values
// are equal blobs and an index on them keeps the numeric order among such values.
constexpr unsigned char kTag[2] = {0x4E, 0x23};
constexpr int kMaxEncoded = 2 + 1 + 21 + 1;

inline bool InRange(const Decimal &d) { return d.coef == 0 || (Digits(d.coef) + d.exp <= kMaxLead && Digits(d.coef) + d.exp >= kMinLead); }

// Writes the key of d (a value InRange, 0 too) to buf; returns its length.
inline int Encode(Decimal d, unsigned char *buf)
{
    Normalize(d);
    buf[0] = kTag[0];
    buf[1] = kTag[1];
    if (d.coef == 0) {
        buf[2] = 0x80; // between the negative (< 0x80) and the positive (> 0x80, then digits)
        return 3;
    }
    char digits[44];
    int n = 0;
    {
        char rev[40];
        int m = 0;
        const i128 a = Abs(d.coef);
        if (a <= i128(UINT64_MAX)) { // the common case, without 128-bit division
            for (uint64_t v = uint64_t(a); v != 0; v /= 10)
                rev[m++] = char(v % 10);
        } else {
            for (i128 v = a; v != 0; v /= 10)
                rev[m++] = char(v % 10);
        }
        int lead = m + d.exp;
        if (((lead % 2) + 2) % 2 != 0) { // pairs start at an even digit position
            digits[n++] = 0;
            ++lead;
        }
        while (m > 0)
            digits[n++] = rev[--m];
        if (n % 2 != 0)
            digits[n++] = 0;
        const int e100 = lead / 2;
        const bool neg = d.coef < 0;
        buf[2] = neg ? (unsigned char)(0x3F - e100) : (unsigned char)(0xC0 + e100);
        int len = 3;
        for (int i = 0; i < n; i += 2) {
            const int pair = digits[i] * 10 + digits[i + 1];
            buf[len++] = neg ? (unsigned char)(101 - pair) : (unsigned char)(pair + 1);
        }
        if (neg)
            buf[len++] = 102;
        return len;
    }
}

// True when b..n is the key of a number (as Encode writes it).
inline bool Decode(const unsigned char *b, int n, Decimal &out)
{
    if (n < 3 || n > kMaxEncoded || b[0] != kTag[0] || b[1] != kTag[1])
        return false;
    if (n == 3) {
        if (b[2] != 0x80)
            return false;
        out = Decimal{};
        return true;
    }
    const bool neg = b[2] < 0x80;
    const int e100 = neg ? 0x3F - int(b[2]) : int(b[2]) - 0xC0;
    int end = n;
    if (neg && b[--end] != 102)
        return false;
    if (end <= 3)
        return false;
    char digits[44];
    int m = 0;
    for (int i = 3; i < end; ++i) {
        const int byte = b[i];
        if (byte < 1 || byte > 100 || m > 40)
            return false;
        const int pair = neg ? 101 - byte : byte - 1;
        digits[m++] = char(pair / 10);
        digits[m++] = char(pair % 10);
    }
    // value = 0.d1d2...dm * 100^e100
    int exp = 2 * e100 - m, first = 0;
    while (m > 0 && digits[m - 1] == 0) {
        --m;
        ++exp;
    }
    while (first < m && digits[first] == 0)
        ++first;
    if (first == m || m - first > kMaxDigits)
        return false;
    i128 coef = 0;
    for (int i = first; i < m; ++i)
        coef = coef * 10 + digits[i];
    out.coef = neg ? -coef : coef;
    out.exp = exp;
    return true;
}

inline bool IsEncoded(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB || sqlite3_value_bytes(v) < 4)
        return false;
    const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(v));
    return p[0] == kTag[0] && p[1] == kTag[1];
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
    case SQLITE_BLOB:
        return Decode(static_cast<const unsigned char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v), out);
    default:
        return false;
    }
}

// Oracle's text of a number (TO_CHAR without a model): plain digits, no leading zero before the
// point, scientific notation once the plain text would pass 40 characters.
inline std::string OraText(Decimal d)
{
    Normalize(d);
    if (d.coef == 0)
        return "0";
    std::string digits;
    for (i128 v = Abs(d.coef); v != 0; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    const int n = int(digits.size()), lead = n + d.exp;
    std::string s;
    if (d.exp >= 0) {
        if (lead <= 40)
            s = digits + std::string(size_t(d.exp), '0');
    } else if (lead > 0) {
        s = digits.substr(0, size_t(lead)) + '.' + digits.substr(size_t(lead));
    } else if (n - lead + 1 <= 40) {
        s = '.' + std::string(size_t(-lead), '0') + digits;
    }
    if (s.empty()) {
        const int e = lead - 1;
        s = digits.substr(0, 1);
        if (n > 1)
            s += '.' + digits.substr(1);
        s += e < 0 ? "E-" : "E+";
        const int ae = e < 0 ? -e : e;
        if (ae < 10)
            s += '0';
        s += std::to_string(ae);
    }
    return d.coef < 0 ? '-' + s : s;
}

// The plain decimal text with every digit and a zero before the point: what the data-access
// layer holds for a NUMBER kept as text.
inline std::string PlainText(Decimal d)
{
    Normalize(d);
    std::string digits;
    for (i128 v = Abs(d.coef); v != 0; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    if (digits.empty())
        return "0";
    const int n = int(digits.size()), lead = n + d.exp;
    std::string s;
    if (d.exp >= 0)
        s = digits + std::string(size_t(d.exp), '0');
    else if (lead > 0)
        s = digits.substr(0, size_t(lead)) + '.' + digits.substr(size_t(lead));
    else
        s = "0." + std::string(size_t(-lead), '0') + digits;
    return d.coef < 0 ? '-' + s : s;
}

// Stores a result in the first form that holds it exactly: INTEGER, REAL (15 digits at most), or
// the key blob. A value has one stored form, so equality, GROUP BY, DISTINCT and unique keys
// compare stored values as they are.
// False when the value is beyond Oracle's range (ORA-01426).
inline bool Result(sqlite3_context *ctx, Decimal d)
{
    Fit(d);
    Normalize(d);
    if (d.coef == 0) {
        sqlite3_result_int64(ctx, 0);
        return true;
    }
    const int n = Digits(d.coef), lead = n + d.exp;
    if (lead > kMaxLead)
        return false;
    if (lead < kMinLead) {
        sqlite3_result_int64(ctx, 0);
        return true;
    }
    if (d.exp >= 0 && lead <= 19) {
        const i128 v = d.coef * Pow10(d.exp);
        if (v >= INT64_MIN && v <= INT64_MAX) {
            sqlite3_result_int64(ctx, sqlite3_int64(v));
            return true;
        }
    }
    if (n <= 15) { // a double keeps 15 significant digits, and reads back as this decimal
        sqlite3_result_double(ctx, ToDouble(d));
        return true;
    }
    unsigned char buf[kMaxEncoded];
    sqlite3_result_blob(ctx, buf, Encode(d, buf), SQLITE_TRANSIENT);
    return true;
}

} // namespace oda::embedded::dec
