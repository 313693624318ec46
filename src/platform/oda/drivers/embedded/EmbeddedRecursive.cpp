// The hidden columns of a recursive WITH element: each row's path of cycle keys (its ancestors'
// and its own) and its depth-first sort key. Both are blobs of an order-keeping, prefix-free
// encoding of values, so that equal keys are equal bytes and a parent's sort key is a prefix of
// its children's.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include <atomic>
#include <cstring>

namespace oda::embedded {

namespace {

void ResultError(sqlite3_context *ctx, int code, const QString &text)
{
    const QByteArray m = EOraError::Format(code, text).toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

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

bool OnPath(const QByteArray &path, const QByteArray &key)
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

// ora_rcycle(path, raise, v...): 1 when the row's key is an ancestor's. Without a CYCLE clause
// the walk would not end: Oracle stops it with an error.
void fnCycle(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool cycle = OnPath(Blob(argv[0]), Key(argc - 2, argv + 2));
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

void RegisterRecursiveFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "ora_rpath", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnPath, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_rcycle", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnCycle, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_rsort", -1, SQLITE_UTF8, nullptr, fnSort, nullptr, nullptr, nullptr);
}

} // namespace oda::embedded
