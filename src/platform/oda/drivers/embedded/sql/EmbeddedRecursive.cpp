// The cycle checks of hierarchical queries and recursive WITH elements. Each row of a walk that
// needs one carries the handle of its node in the statement's WalkStore: its parent, its depth
// and its cycle key (the values of the PRIOR operands of a CONNECT BY walk, the cycle columns of
// a recursive element). A row is a cycle when an ancestor has its key. Keys are interned with
// their bytes, so that equal keys are one key and a hash collision never makes one; along the
// path of a row that is no cycle the keys differ, so a key can be on a path at most once per
// depth, and the ancestor at a depth is found in O(log n) steps over jump pointers. A walk of n
// rows costs O(n log n), however deep it goes.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace oda::embedded {

namespace {

// Memory for the arrays of a store. A walk of a million rows fills tens of megabytes; fresh
// pages cost a fault each, so large blocks ask for huge pages where the system gives them.
void *BigAlloc(size_t bytes, bool zero)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHuge = size_t(2) << 20;
    if (bytes >= kHuge) {
        const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        void *p = std::aligned_alloc(kHuge, rounded);
        if (!p)
            throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);
        if (zero)
            std::memset(p, 0, bytes);
        return p;
    }
#endif
    void *p = zero ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

struct FreeMemory
{
    void operator()(void *p) const { std::free(p); }
};

// A growing array of plain records in chunks that never move, each twice the one before: a walk
// of a million rows copies nothing as it grows, and a small one asks for little.
template <typename T> class Chunked
{
public:
    static constexpr size_t kFirst = 256;
    size_t size() const { return m_size; }
    T &operator[](size_t i) { return at(i); }
    const T &operator[](size_t i) const { return const_cast<Chunked *>(this)->at(i); }
    void push_back(const T &v)
    {
        const size_t q = m_size / kFirst + 1;
        if ((q & (q - 1)) == 0 && m_size % kFirst == 0) // the first element of a chunk
            m_chunks.emplace_back(static_cast<T *>(BigAlloc(sizeof(T) * (kFirst << m_chunks.size()), false)));
        at(m_size) = v;
        ++m_size;
    }

private:
    T &at(size_t i)
    {
        // Chunk c holds kFirst << c records from kFirst * (2^c - 1) on.
        const size_t q = i / kFirst + 1;
        const int c = 63 - __builtin_clzll(q);
        return m_chunks[size_t(c)].get()[i - kFirst * ((size_t(1) << c) - 1)];
    }
    std::vector<std::unique_ptr<T, FreeMemory>> m_chunks;
    size_t m_size = 0;
};

} // namespace

struct WalkStore::Data
{
    quint32 serial = 0; // what the handles of this run carry; 0 before the first node
    const Session *owner = nullptr;
    struct Node
    {
        qint32 parent, jump, depth, key;
    };
    Chunked<Node> nodes;
    // Interned keys, found by an open-addressing table of (32 bits of the hash, a flag for an
    // integer key, key index + 1). An integer key is its value; any other is a pointer to its
    // length and bytes in chunks that never move.
    std::vector<std::unique_ptr<char[]>> chunks;
    size_t chunkUsed = 0, chunkSize = 0;
    struct Key
    {
        quint64 word;
        qint32 depth; // the first depth at which a node has this key (-1: none yet)
        qint32 more;  // further depths, a list in `depths` (-1: none)
    };
    Chunked<Key> keys;
    // Zero is an empty bucket.
    std::unique_ptr<quint64, FreeMemory> buckets;
    size_t bucketCount = 0;
    bool mixIntegers = false; // integer keys hash by their bits mixed, not by their value
    struct Depth
    {
        qint32 depth, next;
    };
    std::vector<Depth> depths;
    // A walk whose CONNECT BY limits ROWNUM: ids for its rows, and how many it has put out. A
    // walk runs whole before anything else reads its rows, so the roots of the next one start
    // the count again.
    qint64 lastId = 0, countedId = 0, outCount = 0;
    bool inRoots = false;
};

namespace {

// The stores that hold nodes, by serial: a handle read under another statement's scope (a
// cursor handed from PL/SQL to the client) still finds its own store while that lives.
std::mutex g_storesMutex;
std::unordered_map<quint32, WalkStore::Data *> g_stores;
quint32 g_lastSerial = 0;

void Register(WalkStore::Data &d, const Session &owner)
{
    d.owner = &owner;
    const std::lock_guard<std::mutex> lock(g_storesMutex);
    do
        g_lastSerial = g_lastSerial >= 0x7fffffffu ? 1 : g_lastSerial + 1;
    while (g_stores.count(g_lastSerial));
    d.serial = g_lastSerial;
    g_stores.emplace(d.serial, &d);
}

void Unregister(WalkStore::Data &d)
{
    if (d.serial == 0)
        return;
    const std::lock_guard<std::mutex> lock(g_storesMutex);
    g_stores.erase(d.serial);
    d.serial = 0;
}

} // namespace

WalkStore::WalkStore() = default;

WalkStore::~WalkStore()
{
    if (m_d)
        Unregister(*m_d);
}

void WalkStore::clear()
{
    if (!m_d)
        return;
    Unregister(*m_d);
    m_d.reset();
}

WalkStore::Data *WalkStore::data()
{
    if (!m_d)
        m_d = std::make_unique<Data>();
    return m_d.get();
}

Session::WalkScope::WalkScope(Session &ss, WalkStore *w) : s(ss), before(ss.walks)
{
    // Walks outside every statement ran to their end before this call.
    if (!before && s.m_ownWalks)
        s.m_ownWalks->clear();
    s.walks = w;
}

WalkStore &Session::currentWalks()
{
    if (walks)
        return *walks;
    if (!m_ownWalks)
        m_ownWalks = std::make_unique<WalkStore>();
    return *m_ownWalks;
}

namespace {

void ResultError(sqlite3_context *ctx, int code, const QString &text)
{
    const QByteArray m = EOraError::Format(code, text).toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// ---- the walk functions

using Data = WalkStore::Data;

void PutInt(std::string &out, quint64 v, int bytes)
{
    for (int s = (bytes - 1) * 8; s >= 0; s -= 8)
        out += char((v >> s) & 0xff);
}

// A cycle key: each value as a type tag and its exact bytes. Numbers have one stored form (see
// EmbeddedDecimal.h); a REAL that holds an integer is that integer, so 1 and 1.0 are one key.
// NULLs are equal to each other, as Oracle's cycle check takes them.
bool IntegralReal(double d, qint64 &x)
{
    if (d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d))) {
        x = qint64(d);
        return true;
    }
    return false;
}

void KeyBytes(std::string &out, int argc, sqlite3_value **argv)
{
    out.clear();
    for (int i = 0; i < argc; ++i) {
        sqlite3_value *v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            out += char(0);
            break;
        case SQLITE_INTEGER:
            out += char(1);
            PutInt(out, quint64(sqlite3_value_int64(v)), 8);
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            qint64 x;
            if (IntegralReal(d, x)) {
                out += char(1);
                PutInt(out, quint64(x), 8);
                break;
            }
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            out += char(2);
            PutInt(out, bits, 8);
            break;
        }
        default: {
            const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
            const void *p = blob ? sqlite3_value_blob(v) : static_cast<const void *>(sqlite3_value_text(v));
            const int n = sqlite3_value_bytes(v);
            out += char(blob ? 4 : 3);
            PutInt(out, quint64(quint32(n)), 4);
            if (n > 0)
                out.append(static_cast<const char *>(p), size_t(n));
            break;
        }
        }
    }
}

// A key as Intern takes it: one integer by value (the commonest key, read without building its
// bytes), any other as its bytes.
struct KeyIn
{
    bool integer = false;
    quint64 x = 0;
    const std::string *bytes = nullptr;
};

KeyIn ReadKey(std::string &buf, int argc, sqlite3_value **argv)
{
    KeyIn k;
    if (argc == 1) {
        const int type = sqlite3_value_type(argv[0]);
        qint64 x;
        if (type == SQLITE_INTEGER || (type == SQLITE_FLOAT && IntegralReal(sqlite3_value_double(argv[0]), x))) {
            k.integer = true;
            k.x = type == SQLITE_INTEGER ? quint64(sqlite3_value_int64(argv[0])) : quint64(x);
            return k;
        }
    }
    KeyBytes(buf, argc, argv);
    k.bytes = &buf;
    return k;
}

quint64 Mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// The hash of a key. An integer is first its own value: the integers a walk counts through fill
// the table in order, each next to the one before. Values that crowd a few buckets (multiples of
// a power of two) make a long probe; then the store mixes the bits of integers too, from then on.
quint32 Hash(const Data &d, const KeyIn &k)
{
    if (k.integer)
        return d.mixIntegers ? quint32(Mix(k.x)) : quint32(k.x);
    quint64 h = 1469598103934665603ull ^ k.bytes->size(); // FNV-1a
    for (unsigned char c : *k.bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return quint32(Mix(h));
}

constexpr quint32 kIntKey = 0x80000000u;
constexpr size_t kLongProbe = 64;

// A table of count buckets for the keys; with `rehashIntegers`, integer keys hash anew.
void Rebuild(Data &d, size_t count, bool rehashIntegers)
{
    std::unique_ptr<quint64, FreeMemory> table(static_cast<quint64 *>(BigAlloc(count * sizeof(quint64), true)));
    quint64 *const buckets = table.get();
    const size_t mask = count - 1;
    for (size_t i = 0; i < d.bucketCount; ++i) {
        quint64 b = d.buckets.get()[i];
        if (!b)
            continue;
        if (rehashIntegers && (quint32(b) & kIntKey)) {
            KeyIn k;
            k.integer = true;
            k.x = d.keys[size_t((quint32(b) & ~kIntKey) - 1)].word;
            b = (quint64(Hash(d, k)) << 32) | quint32(b);
        }
        // When the table doubles, each old bucket moves to its own index or that plus the old
        // count, so the old table is read and the new one written in order.
        size_t at = size_t(b >> 32) & mask;
        while (buckets[at])
            at = (at + 1) & mask;
        buckets[at] = b;
    }
    d.buckets = std::move(table);
    d.bucketCount = count;
}

// The index of the key, interned when new.
qint32 Intern(Data &d, const KeyIn &in)
{
    if (d.keys.size() >= size_t(0x7ffffffe))
        throw std::bad_alloc();
    if ((d.keys.size() + 1) * 8 > d.bucketCount * 5)
        Rebuild(d, d.bucketCount ? d.bucketCount * 2 : 1024, false);
    const bool integer = in.integer;
    const quint64 x = in.x;
    size_t at;
    for (;;) {
        const quint32 h = Hash(d, in);
        const size_t mask = d.bucketCount - 1;
        quint64 *const buckets = d.buckets.get();
        at = size_t(h) & mask;
        size_t probes = 0;
        for (; buckets[at]; at = (at + 1) & mask, ++probes) {
            const quint64 b = buckets[at];
            if (quint32(b >> 32) != h || ((quint32(b) & kIntKey) != 0) != integer)
                continue;
            const qint32 index = qint32((quint32(b) & ~kIntKey) - 1);
            const quint64 w = d.keys[size_t(index)].word;
            if (integer ? w == x : [&] {
                    const char *p = reinterpret_cast<const char *>(w);
                    quint32 n;
                    std::memcpy(&n, p, sizeof n);
                    return n == in.bytes->size() && std::memcmp(p + sizeof n, in.bytes->data(), n) == 0;
                }())
                return index;
        }
        if (probes < kLongProbe || !integer || d.mixIntegers)
            break;
        d.mixIntegers = true;
        Rebuild(d, d.bucketCount, true);
    }
    const quint32 h = Hash(d, in);
    quint64 word = x;
    if (!integer) {
        const std::string &k = *in.bytes;
        const size_t need = sizeof(quint32) + k.size();
        if (d.chunkUsed + need > d.chunkSize) {
            d.chunkSize = std::max<size_t>(size_t(1) << 20, need);
            d.chunks.emplace_back(new char[d.chunkSize]);
            d.chunkUsed = 0;
        }
        char *p = d.chunks.back().get() + d.chunkUsed;
        const quint32 n = quint32(k.size());
        std::memcpy(p, &n, sizeof n);
        if (n)
            std::memcpy(p + sizeof n, k.data(), n);
        d.chunkUsed += need;
        word = quint64(reinterpret_cast<quintptr>(p));
    }
    d.keys.push_back({word, -1, -1});
    d.buckets.get()[at] = (quint64(h) << 32) | quint64(quint32(d.keys.size()) | (integer ? kIntKey : 0));
    return qint32(d.keys.size() - 1);
}

// The ancestor of node v at depth (at most v's own).
qint32 AncestorAt(const Data &d, qint32 v, qint32 depth)
{
    while (d.nodes[size_t(v)].depth > depth) {
        const Data::Node &n = d.nodes[size_t(v)];
        v = d.nodes[size_t(n.jump)].depth >= depth ? n.jump : n.parent;
    }
    return v;
}

// Whether the key is node v's or an ancestor's; with `record`, also notes that a new child of v
// at the next depth has this key.
bool OnPath(Data &d, qint32 v, qint32 key, bool record)
{
    Data::Key &k = d.keys[size_t(key)];
    const qint32 depth = v < 0 ? -1 : d.nodes[size_t(v)].depth;
    const auto at = [&](qint32 kd) { return kd <= depth && d.nodes[size_t(AncestorAt(d, v, kd))].key == key; };
    bool known = false;
    if (k.depth >= 0) {
        if (at(k.depth))
            return true;
        known = k.depth == depth + 1;
        for (qint32 l = k.more; l >= 0; l = d.depths[size_t(l)].next) {
            if (at(d.depths[size_t(l)].depth))
                return true;
            known = known || d.depths[size_t(l)].depth == depth + 1;
        }
    }
    if (record && !known) {
        if (k.depth < 0) {
            k.depth = depth + 1;
        } else {
            d.depths.push_back({depth + 1, k.more});
            k.more = qint32(d.depths.size() - 1);
        }
    }
    return false;
}

Session &SessionOf(sqlite3_context *ctx) { return *static_cast<Session *>(sqlite3_user_data(ctx)); }

// A new node under parent (-1 for a root) with the key; its handle.
bool AddNode(sqlite3_context *ctx, Data &d, qint32 parent, qint32 key, qint64 &handle)
{
    if (d.nodes.size() >= size_t(0x7fffffff)) {
        ResultError(ctx, 4030, QStringLiteral("out of process memory when trying to allocate 16 bytes (walk,node)"));
        return false;
    }
    if (d.serial == 0)
        Register(d, SessionOf(ctx));
    const qint32 self = qint32(d.nodes.size());
    Data::Node n{parent, self, 0, key};
    if (parent >= 0) {
        // Jump pointers: each node skips to an ancestor so that any depth is O(log n) jumps away.
        const Data::Node &p = d.nodes[size_t(parent)];
        const Data::Node &j = d.nodes[size_t(p.jump)];
        n.depth = p.depth + 1;
        n.jump = p.depth - j.depth == j.depth - d.nodes[size_t(j.jump)].depth ? j.jump : parent;
    }
    d.nodes.push_back(n);
    handle = (qint64(d.serial) << 32) | qint64(self);
    return true;
}

// The store and node of a handle; an error result when the handle names no live node.
Data *Find(sqlite3_context *ctx, sqlite3_value *v, qint32 &node)
{
    Data *d = nullptr;
    const qint64 h = sqlite3_value_type(v) == SQLITE_INTEGER ? sqlite3_value_int64(v) : -1;
    if (h >= 0) {
        const quint32 serial = quint32(h >> 32);
        node = qint32(h & 0xffffffff);
        Session &s = SessionOf(ctx);
        Data *cur = s.currentWalks().data();
        if (cur->serial == serial && serial != 0) {
            d = cur;
        } else {
            // Only this session's stores: no other thread uses them meanwhile.
            const std::lock_guard<std::mutex> lock(g_storesMutex);
            const auto it = g_stores.find(serial);
            if (it != g_stores.end() && it->second->owner == &s)
                d = it->second;
        }
        if (d && (node < 0 || size_t(node) >= d->nodes.size()))
            d = nullptr;
    }
    if (!d)
        ResultError(ctx, 600, QStringLiteral("internal error code, arguments: [walk], [%1]").arg(h));
    return d;
}

thread_local std::string t_key;

// ora_walk_root(v...): the handle of a new root with the key of the values.
void fnWalkRootBody(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Data &d = *SessionOf(ctx).currentWalks().data();
    const qint32 key = Intern(d, ReadKey(t_key, argc, argv));
    OnPath(d, -1, key, true);
    qint64 h;
    if (AddNode(ctx, d, -1, key, h))
        sqlite3_result_int64(ctx, h);
}

void fnWalkRoot(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        fnWalkRootBody(ctx, argc, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

// ora_walk_child(parent, error, v...): the handle of a new child of parent with the key of the
// values, or -1 when an ancestor has that key (the row closes a cycle and gets no node). With an
// error code, a cycle is that error instead: without a CYCLE clause the walk would not end.
void fnWalkChildBody(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2) {
        sqlite3_result_null(ctx);
        return;
    }
    qint32 parent;
    Data *d = Find(ctx, argv[0], parent);
    if (!d)
        return;
    const qint32 key = Intern(*d, ReadKey(t_key, argc - 2, argv + 2));
    if (OnPath(*d, parent, key, true)) {
        const int code = sqlite3_value_int(argv[1]);
        if (code == 32044)
            ResultError(ctx, code, QStringLiteral("cycle detected while executing recursive WITH query"));
        else
            sqlite3_result_int64(ctx, -1);
        return;
    }
    qint64 h;
    if (AddNode(ctx, *d, parent, key, h))
        sqlite3_result_int64(ctx, h);
}

void fnWalkChild(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        fnWalkChildBody(ctx, argc, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

// ora_walk_onpath(node, v...): 1 when the key of the values is the node's or an ancestor's.
void fnWalkOnPathBody(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    qint32 node;
    Data *d = Find(ctx, argv[0], node);
    if (!d)
        return;
    const qint32 key = Intern(*d, ReadKey(t_key, argc - 1, argv + 1));
    sqlite3_result_int(ctx, OnPath(*d, node, key, false) ? 1 : 0);
}

void fnWalkOnPath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        fnWalkOnPathBody(ctx, argc, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

// ora_walk_id(root): a new id for a row of a walk whose CONNECT BY limits ROWNUM. The first
// root after any other row begins a walk.
void fnWalkId(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    WalkStore::Data &d = *SessionOf(ctx).currentWalks().data();
    const bool root = sqlite3_value_int(argv[0]) != 0;
    if (root && !d.inRoots) {
        d.outCount = 0;
        d.countedId = 0;
    }
    d.inRoots = root;
    sqlite3_result_int64(ctx, ++d.lastId);
}

// ora_walk_out(id[, handle]): the position of the row in the walk's output, counted as the walk
// takes its rows in order and asks for their children. A row that closes a loop (a negative
// handle) is not put out. A row whose children nothing asks for is not counted, which can only
// make the count lower: it then lets more rows be made, never fewer, and the rows are cut to
// their positions after the walk.
void fnWalkOut(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    WalkStore::Data &d = *SessionOf(ctx).currentWalks().data();
    d.inRoots = false;
    const qint64 id = sqlite3_value_int64(argv[0]);
    const bool closes = argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) < 0;
    if (id != d.countedId && !closes) {
        d.countedId = id;
        ++d.outCount;
    }
    sqlite3_result_int64(ctx, d.outCount);
}

// ---- what views saved by earlier versions call: each row carried its path of cycle keys and
// its depth-first sort key.

// One value: a type tag, then bytes that compare as the values do. Numbers as the bits of
// their double made to sort as unsigned bytes; text and blobs with 0x00 escaped and a 0x00 0x00
// end. Descending inverts the bytes after the tag; NULLs sort first or last by flag.
void Encode(QByteArray &out, sqlite3_value *v, int flags = 0)
{
    const bool desc = flags & 1, nullsFirst = flags & 2;
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        out += char(nullsFirst ? 0x01 : 0x7f);
        return;
    }
    const qsizetype start = out.size() + 1;
    switch (type) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        out += char(0x20);
        double d = sqlite3_value_double(v);
        if (d == 0)
            d = 0; // -0 and 0 are one key
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
        for (int i = 7; i >= 0; --i)
            out += char((bits >> (i * 8)) & 0xff);
        break;
    }
    default: {
        out += char(type == SQLITE_BLOB ? 0x40 : 0x30);
        const auto *p = static_cast<const unsigned char *>(type == SQLITE_BLOB ? sqlite3_value_blob(v)
                                                                                : static_cast<const void *>(sqlite3_value_text(v)));
        const int n = sqlite3_value_bytes(v);
        for (int i = 0; i < n; ++i) {
            out += char(p[i]);
            if (p[i] == 0)
                out += char(0xff);
        }
        out += char(0);
        out += char(0);
        break;
    }
    }
    if (desc)
        for (qsizetype i = start; i < out.size(); ++i)
            out[i] = char(~static_cast<unsigned char>(out[i]));
}

QByteArray Blob(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        return {};
    return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
}

// A cycle key: the encoded values with their length in front, so that a path is a list of keys.
QByteArray Key(int argc, sqlite3_value **argv)
{
    QByteArray k;
    for (int i = 0; i < argc; ++i)
        Encode(k, argv[i]);
    const quint32 n = quint32(k.size());
    QByteArray out;
    out.reserve(k.size() + 4);
    for (int s = 24; s >= 0; s -= 8)
        out += char((n >> s) & 0xff);
    return out + k;
}

bool InPath(const QByteArray &path, const QByteArray &key)
{
    qsizetype at = 0;
    while (at + 4 <= path.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(path.constData() + at);
        const qsizetype n = qsizetype((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3])) + 4;
        if (n == key.size() && std::memcmp(path.constData() + at, key.constData(), size_t(n)) == 0)
            return true;
        at += n;
    }
    return false;
}

// ora_rpath(path, v...): the path with this row's key added.
void fnPath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = Blob(argv[0]) + Key(argc - 1, argv + 1);
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// ora_rcycle(path, raise, v...): 1 when the row's key is an ancestor's.
void fnCycle(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool cycle = InPath(Blob(argv[0]), Key(argc - 2, argv + 2));
    if (cycle && sqlite3_value_int(argv[1]) != 0) {
        ResultError(ctx, 32044, QStringLiteral("cycle detected while executing recursive WITH query"));
        return;
    }
    sqlite3_result_int(ctx, cycle ? 1 : 0);
}

// ora_rsort(parent_key, v1, flags1, ...): the parent's key, this row's SEARCH values and a serial
// that keeps rows of equal values (and their subtrees) apart.
void fnSort(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    static std::atomic<quint64> serial{0};
    if (argc < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray out = Blob(argv[0]);
    for (int i = 1; i + 1 < argc; i += 2)
        Encode(out, argv[i], sqlite3_value_int(argv[i + 1]));
    const quint64 n = serial.fetch_add(1);
    for (int s = 56; s >= 0; s -= 8)
        out += char((n >> s) & 0xff);
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void RegisterRecursiveFunctions(sqlite3 *db, Session *session)
{
    // The walk functions change the store: never deterministic.
    sqlite3_create_function_v2(db, "ora_walk_root", -1, SQLITE_UTF8, session, fnWalkRoot, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_walk_child", -1, SQLITE_UTF8, session, fnWalkChild, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_walk_onpath", -1, SQLITE_UTF8, session, fnWalkOnPath, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_walk_id", 1, SQLITE_UTF8, session, fnWalkId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_walk_out", -1, SQLITE_UTF8, session, fnWalkOut, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_rpath", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnPath, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_rcycle", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnCycle, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_rsort", -1, SQLITE_UTF8, nullptr, fnSort, nullptr, nullptr, nullptr);
}

} // namespace oda::embedded
