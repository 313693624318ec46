// PBKDF2 with HMAC-SHA-256 for the password hashes of the user catalog: SHA-256 in portable C++,
// and with the SHA extensions of the CPU where it has them.
#include "Pbkdf2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Set on x86 only. Everything that uses the intrinsics or cpuid sits behind this macro, so other
// CPUs build with the portable code alone.
#define VORN_SHA_EXTENSIONS 1
#endif

namespace oda::embedded {

namespace {

// Both compressions read this table: the portable one a word at a time, ShaRounds four consecutive
// words at a time from offset 4 * g, so order and contiguity matter to both.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value. The callers here use 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into the eight state words in place. Padding and length are the caller's
// business.
void CompressPortable(std::uint32_t *state, const unsigned char *block)
{
    std::uint32_t w[64];
    // Message words are big-endian whatever the host: the bytes 00 00 03 00 at offset 60 make
    // w[15] = 768. The casts come before the shifts so that a byte of 0x80 or more isn't shifted
    // into the sign of an int.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // Each further word depends on four earlier ones, w[16] on w[0], w[1], w[9] and w[14], so the
    // schedule has to be filled in ascending order.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move down one place from the end, so each is read before it is
        // overwritten; e takes the old d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the state the block started from, which is why the rounds work on
    // copies.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef VORN_SHA_EXTENSIONS
// The same compression on the CPU's SHA extensions. The instructions keep the state in ABEF/CDGH
// order; the rounds below work on that form, and the message in 32-bit words, four per register.
#define VORN_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The 64 rounds and the feed-forward on a state in ABEF/CDGH form; m is used up.
VORN_SHA_TARGET inline void ShaRounds(__m128i &state0, __m128i &state1, __m128i *m)
{
    // Kept for the addition after the last round, as the rounds overwrite both halves.
    const __m128i abefSave = state0, cdghSave = state1;
    // Sixteen groups of four rounds; the schedule for group g + 1 is finished in group g, and
    // started for group g + 3.
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
        // m is a ring of the latest 16 schedule words. Group 5, for example, takes m[1], which by
        // then holds words 20 to 23, with constants 20 to 23.
        __m128i msg = _mm_add_epi32(
            m[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i *>(kRound.data() + 4 * g)));
        // One instruction does two rounds with the low two lanes of msg and returns the new ABEF;
        // the old ABEF then serves as CDGH. So the halves swap roles here, and the second call
        // below swaps them back.
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
        if (g >= 3 && g < 15) {
            // Picks the words seven places back. At g = 3 the registers hold words 8 to 11 and 12
            // to 15, and t becomes words 9 to 12, as needed for words 16 to 19. This must come
            // before the msg1 step below, which overwrites the older of the two registers.
            const __m128i t = _mm_alignr_epi8(m[g & 3], m[(g - 1) & 3], 4);
            m[(g + 1) & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(m[(g + 1) & 3], t), m[g & 3]);
        }
        // Brings the upper two words down for the group's other two rounds.
        msg = _mm_shuffle_epi32(msg, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        if (g >= 1 && g < 13)
            m[(g - 1) & 3] = _mm_sha256msg1_epu32(m[(g - 1) & 3], m[g & 3]);
    }
    state0 = _mm_add_epi32(state0, abefSave);
    state1 = _mm_add_epi32(state1, cdghSave);
}

// Words A..D and E..H (lane 0 first) to the ABEF/CDGH form, and back.
VORN_SHA_TARGET inline void ToAbef(__m128i abcd, __m128i efgh, __m128i &abef, __m128i &cdgh)
{
    // The letters at the line ends run from the highest lane to the lowest. With A in lane 0 the
    // input reads DCBA, and swapping neighbours gives CDAB.
    const __m128i tmp = _mm_shuffle_epi32(abcd, 0xB1); // CDAB
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B); // EFGH
    abef = _mm_alignr_epi8(tmp, hgfe, 8);               // ABEF
    cdgh = _mm_blend_epi16(hgfe, tmp, 0xF0);            // CDGH
}
VORN_SHA_TARGET inline void FromAbef(__m128i abef, __m128i cdgh, __m128i &abcd, __m128i &efgh)
{
    // Undoes ToAbef, with the letters again from the highest lane down: DCBA means that A is back
    // in lane 0, ready to be stored as state[0].
    const __m128i tmp = _mm_shuffle_epi32(abef, 0x1B); // FEBA
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1); // DCHG
    abcd = _mm_blend_epi16(tmp, dchg, 0xF0);            // DCBA
    efgh = _mm_alignr_epi8(dchg, tmp, 8);               // HGFE
}

VORN_SHA_TARGET void CompressSha(std::uint32_t *state, const unsigned char *block)
{
    // Reverses the bytes within each 32-bit lane, since x86 loads little-endian and the message
    // words are big-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i state0, state1;
    // The state array has the same layout as for CompressPortable, so either function can carry on
    // a hash. Unaligned loads are used because neither pointer is promised to be on a 16-byte
    // boundary.
    ToAbef(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)),
           _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), state0, state1);
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i)), byteSwap);
    ShaRounds(state0, state1, m);
    __m128i abcd, efgh;
    FromAbef(state0, state1, abcd, efgh);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), abcd);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), efgh);
}

// PBKDF2's rounds after the first on the SHA extensions: u = HMAC(u) and t ^= u, cost - 1
// times. Each side of the HMAC is one block of the 32-byte message and fixed padding, and the
// inner digest's words are the outer block's message words: the states stay in registers, with
// no bytes in between.
VORN_SHA_TARGET void RoundsSha(const std::uint32_t *inner, const std::uint32_t *outer, unsigned char *u,
                               unsigned char *t, int rounds)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i innerAbef, innerCdgh, outerAbef, outerCdgh;
    ToAbef(_mm_loadu_si128(reinterpret_cast<const __m128i *>(inner)),
           _mm_loadu_si128(reinterpret_cast<const __m128i *>(inner + 4)), innerAbef, innerCdgh);
    ToAbef(_mm_loadu_si128(reinterpret_cast<const __m128i *>(outer)),
           _mm_loadu_si128(reinterpret_cast<const __m128i *>(outer + 4)), outerAbef, outerCdgh);
    // 64 bytes of padded key and 32 of message: 768 bits in all.
    const __m128i pad0 = _mm_set_epi32(0, 0, 0, int(0x80000000u)), pad1 = _mm_set_epi32(768, 0, 0, 0);
    // u and t are held as words during the loop and turned back into bytes once at the end. Both
    // need the same order, as they are XORed lane by lane.
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u)), byteSwap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + 16)), byteSwap);
    __m128i t0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)), byteSwap);
    __m128i t1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 16)), byteSwap);
    for (int round = 0; round < rounds; ++round) {
        // Built anew each round because ShaRounds uses the registers up. Lane 0 of pad0 is word 8,
        // the 0x80 byte right after the message, and lane 3 of pad1 is word 15, the low half of
        // the bit length.
        __m128i m[4] = {w0, w1, pad0, pad1};
        __m128i s0 = innerAbef, s1 = innerCdgh;
        ShaRounds(s0, s1, m);
        // The inner digest lands directly in the first eight message words of the outer block;
        // only the padding has to be set again.
        FromAbef(s0, s1, m[0], m[1]);
        m[2] = pad0;
        m[3] = pad1;
        s0 = outerAbef;
        s1 = outerCdgh;
        ShaRounds(s0, s1, m);
        // The outer digest is both this round's contribution to t and the message of the next
        // round.
        FromAbef(s0, s1, w0, w1);
        t0 = _mm_xor_si128(t0, w0);
        t1 = _mm_xor_si128(t1, w1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(u), _mm_shuffle_epi8(w0, byteSwap));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(u + 16), _mm_shuffle_epi8(w1, byteSwap));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t), _mm_shuffle_epi8(t0, byteSwap));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t + 16), _mm_shuffle_epi8(t1, byteSwap));
}

// Asks for all three features named in VORN_SHA_TARGET, as the compiler may use any of them in
// those functions. A CPU that lacks one of the cpuid leaves counts as having no support.
bool HasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & (1u << 29));
}
#endif

using CompressFn = void (*)(std::uint32_t *, const unsigned char *);

// Doesn't check the CPU: Pbkdf2Sha256 has to replace an engine the CPU can't run before calling
// this.
CompressFn CompressOf(Sha256Engine engine)
{
#ifdef VORN_SHA_EXTENSIONS
    if (engine == Sha256Engine::ShaExtensions)
        return CompressSha;
#endif
    (void)engine;
    return CompressPortable;
}

// An incremental hash whose whole state is held by value, so a copy continues independently of its
// source. Hmac relies on this to reuse the hashed key.
class Sha256
{
public:
    explicit Sha256(CompressFn compress) : m_compress(compress) {}

    void update(const unsigned char *data, std::size_t size)
    {
        m_length += size;
        while (size > 0) {
            // Fills the block buffer and compresses whenever it is full: 100 bytes into an empty
            // buffer are taken as 64, then 36.
            const std::size_t take = std::min(size, sizeof m_block - m_used);
            std::memcpy(m_block + m_used, data, take);
            m_used += take;
            data += take;
            size -= take;
            if (m_used == sizeof m_block) {
                compress(m_block);
                m_used = 0;
            }
        }
    }

    // Pads and writes the digest big-endian. The padding goes through update and changes the
    // state, so an object can be finished only once.
    void finish(unsigned char out[32])
    {
        // Taken before the padding, because update counts those bytes too.
        const std::uint64_t bits = m_length * 8;
        const unsigned char one = 0x80;
        update(&one, 1);
        const unsigned char zero = 0;
        // Stops 8 bytes before the end of a block. With 32 bytes buffered, the 0x80 makes 33 and
        // 23 zeros follow; with 60 buffered, the zeros fill that block and run on to byte 56 of
        // the next.
        while (m_used != 56)
            update(&zero, 1);
        unsigned char len[8];
        for (int i = 0; i < 8; ++i)
            len[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        update(len, 8);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (24 - 8 * j));
    }

    // One block straight into the state, for callers that pad their own blocks.
    void compress(const unsigned char *block) { m_compress(m_state, block); }

    // Covers whole blocks only; bytes still waiting in m_block are not in it.
    const std::uint32_t *state() const { return m_state; }

private:
    CompressFn m_compress;
    std::uint32_t m_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Bytes passed to update. Blocks given straight to compress are not counted, so such callers
    // must put the length in themselves.
    std::uint64_t m_length = 0;
    unsigned char m_block[64] = {};
    // Between calls this is 0 to 63, as a full block is compressed at once.
    std::size_t m_used = 0;
};

// HMAC-SHA-256 with the padded key hashed once: every round starts from copies of both states.
class Hmac
{
public:
    Hmac(const QByteArray &key, CompressFn compress) : m_inner(compress), m_outer(compress)
    {
        unsigned char k[64] = {};
        // A key longer than a block is replaced by its 32-byte digest; one of exactly 64 bytes is
        // used as it is. The rest of k stays zero.
        if (key.size() > 64) {
            Sha256 h(compress);
            h.update(reinterpret_cast<const unsigned char *>(key.constData()), std::size_t(key.size()));
            h.finish(k);
        } else {
            std::memcpy(k, key.constData(), std::size_t(key.size()));
        }
        unsigned char pad[64];
        for (int i = 0; i < 64; ++i)
            pad[i] = k[i] ^ 0x36;
        // Exactly one block, so it is compressed at once and leaves nothing buffered. mac32 and
        // innerState depend on that.
        m_inner.update(pad, 64);
        for (int i = 0; i < 64; ++i)
            pad[i] = k[i] ^ 0x5c;
        m_outer.update(pad, 64);
        std::memset(k, 0, sizeof k);
        std::memset(pad, 0, sizeof pad);
    }

    void mac(const unsigned char *a, std::size_t aSize, const unsigned char *b, std::size_t bSize,
             unsigned char out[32]) const
    {
        // Works on copies, so the keyed states stay as they were for the next call. a and b are
        // hashed as one continuous message.
        Sha256 inner = m_inner;
        inner.update(a, aSize);
        if (bSize)
            inner.update(b, bSize);
        unsigned char digest[32];
        inner.finish(digest);
        Sha256 outer = m_outer;
        outer.update(digest, 32);
        outer.finish(out);
    }

    // The mac of a 32-byte message (the rounds after the first): each side is one padded block.
    void mac32(const unsigned char in[32], unsigned char out[32]) const
    {
        unsigned char block[64] = {};
        // 64 bytes of padded key and 32 of message: 768 bits in all.
        block[32] = 0x80;
        // Bytes 62 and 63 read 0x0300, which is 768.
        block[62] = 0x03;
        // The input is copied before out is written, so both may be the same buffer, as in the
        // round loop below.
        std::memcpy(block, in, 32);
        Sha256 inner = m_inner;
        inner.compress(block);
        // Overwrites only the first 32 bytes: the padding behind them is the same for the outer
        // block and stays in place.
        store(inner.state(), block);
        Sha256 outer = m_outer;
        outer.compress(block);
        store(outer.state(), out);
    }

    // The states after the padded key, for rounds computed elsewhere.
    const std::uint32_t *innerState() const { return m_inner.state(); }
    const std::uint32_t *outerState() const { return m_outer.state(); }

private:
    static void store(const std::uint32_t *state, unsigned char *out)
    {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<unsigned char>(state[i] >> (24 - 8 * j));
    }

    Sha256 m_inner;
    Sha256 m_outer;
};

} // namespace

Sha256Engine BestSha256Engine()
{
#ifdef VORN_SHA_EXTENSIONS
    // The CPU is asked once, on the first call, and the answer is kept for the life of the
    // process.
    static const bool sha = HasShaExtensions();
    if (sha)
        return Sha256Engine::ShaExtensions;
#endif
    return Sha256Engine::Portable;
}

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int cost, int keyLength)
{
    return Pbkdf2Sha256(password, salt, cost, keyLength, BestSha256Engine());
}

// Derives the key in blocks of 32 bytes, each the XOR of cost chained HMACs. The engine affects
// only the speed, not the result.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int cost, int keyLength,
                        Sha256Engine engine)
{
    // Callers have to expect an empty result for a cost or length below 1.
    if (cost < 1 || keyLength < 1)
        return {};
    // A caller may name an engine this CPU lacks; its instructions would then fault, so the
    // portable code takes over.
    if (engine == Sha256Engine::ShaExtensions && BestSha256Engine() != Sha256Engine::ShaExtensions)
        engine = Sha256Engine::Portable;
    const Hmac hmac(password, CompressOf(engine));
    QByteArray key;
    key.reserve(keyLength);
    // Block numbers start at 1 and go big-endian after the salt, which makes the blocks differ
    // from each other.
    for (std::uint32_t block = 1; key.size() < keyLength; ++block) {
        const unsigned char index[4] = {
            static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
            static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        unsigned char u[32], t[32];
        hmac.mac(reinterpret_cast<const unsigned char *>(salt.constData()), std::size_t(salt.size()), index,
                 4, u);
        // The first HMAC is already in t, so cost - 1 rounds remain, and none at a cost of 1.
        std::memcpy(t, u, 32);
#ifdef VORN_SHA_EXTENSIONS
        // The else below takes the portable loop as its body; without the macro that loop stands
        // alone and runs for every block.
        if (engine == Sha256Engine::ShaExtensions) {
            if (cost > 1)
                RoundsSha(hmac.innerState(), hmac.outerState(), u, t, cost - 1);
        } else
#endif
            for (int round = 1; round < cost; ++round) {
                hmac.mac32(u, u);
                for (int i = 0; i < 32; ++i)
                    t[i] ^= u[i];
            }
        // The last block is cut to fit: a keyLength of 48 takes 32 bytes, then 16.
        key.append(reinterpret_cast<const char *>(t), std::min<qsizetype>(32, keyLength - key.size()));
    }
    return key;
}

} // namespace oda::embedded
