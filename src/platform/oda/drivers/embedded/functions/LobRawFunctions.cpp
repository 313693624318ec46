// LOB and RAW values: DBMS_LOB.SUBSTR, HEXTORAW, RAWTOHEX, the UTL_RAW casts, empty LOBs, and
// what reads a value's internal bytes (ORA_HASH, STANDARD_HASH, DUMP).
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// The value is taken as text, so amount and offset count QString's UTF-16 units, not bytes.
// Offsets start at 1 while mid() starts at 0: SUBSTR('abcdef', 3, 2) becomes mid(1, 3) and gives
// 'bcd'.
void fnLobSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // DBMS_LOB.SUBSTR(lob, amount, offset)
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = ValueAsText(argv[0]);
    // Arguments left out mean 32767 units from the first one on. The function is registered for
    // any number of arguments, so argc has to be checked before argv[1] and argv[2] are read.
    const int amount = argc > 1 ? int(sqlite3_value_int64(argv[1])) : 32767;
    const int offset = argc > 2 ? int(sqlite3_value_int64(argv[2])) : 1;
    ResultText(ctx, s.mid(offset - 1, amount));
}

// Declared ahead because fnStandardHash needs it, while its definition has to follow
// OracleNumberBytes, which it calls.
QByteArray InternalBytes(sqlite3_value *v, int code);

// STANDARD_HASH(value, code, method): the digest of the value's stored bytes, as RAW.
void fnStandardHash(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    static const QHash<QString, QCryptographicHash::Algorithm> methods = {
        {QStringLiteral("SHA1"), QCryptographicHash::Sha1},     {QStringLiteral("SHA256"), QCryptographicHash::Sha256},
        {QStringLiteral("SHA384"), QCryptographicHash::Sha384}, {QStringLiteral("SHA512"), QCryptographicHash::Sha512},
        {QStringLiteral("MD5"), QCryptographicHash::Md5}};
    const auto m = methods.constFind(Text(argv[2]));
    if (m == methods.constEnd()) { ResultError(ctx, 45763, QStringLiteral("HASH algorithm is unsupported")); return; }
    // The type code decides which bytes are hashed, so equal-looking values can differ: the number
    // 1 under code 2 hashes the bytes 193 and 2, the text '1' under code 1 the single byte 49.
    const QByteArray digest = QCryptographicHash::hash(InternalBytes(argv[0], int(sqlite3_value_int64(argv[1]))), *m);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local array is gone when the
    // function returns. The other blob results here need it for the same reason.
    sqlite3_result_blob(ctx, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
}

void fnHextoraw(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QByteArray hex = ValueAsText(argv[0]).toLatin1();
    // fromHex skips characters that are not hex digits, so without this check 'A-B' would be
    // accepted as AB.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) { ResultError(ctx, 1465, QStringLiteral("invalid hex number")); return; }
    // fromHex pairs the digits from the right, so an odd count gets a zero in front: 'ABC' becomes
    // the bytes 0A BC.
    const QByteArray b = QByteArray::fromHex(hex);
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fnRawtohex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // A blob is written out byte by byte. Other values go through their text form below, and its
    // UTF-8 bytes are shown: 'ab' gives 6162.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        ResultText(ctx, QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])).toHex().toUpper()));
        return;
    }
    ResultText(ctx, QString::fromLatin1(ValueAsText(argv[0]).toUtf8().toHex().toUpper()));
}

void fnCastToRaw(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QByteArray b = ValueAsText(argv[0]).toUtf8();
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fnCastToVarchar2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // Reads the bytes as UTF-8, the encoding fnCastToRaw writes, so text cast to RAW and back is
    // unchanged. Bytes that are not valid UTF-8 come out as replacement characters.
    ResultText(ctx, QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])));
}

void fnRawConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QByteArray out;
    // A NULL part adds nothing and does not make the whole result NULL; only when no bytes at all
    // were collected does the function return NULL.
    for (int i = 0; i < argc; ++i)
        if (!IsNull(argv[i]))
            out += QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[i])), sqlite3_value_bytes(argv[i]));
    if (out.isEmpty()) { sqlite3_result_null(ctx); return; }
    sqlite3_result_blob(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Empty LOBs are stored as empty values (not NULL), as Oracle keeps them apart from NULL.
void fnEmptyBlob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_zeroblob(ctx, 0); }
// SQLITE_STATIC is enough here, since a string literal outlives the call and need not be copied.
void fnEmptyClob(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_text(ctx, "", 0, SQLITE_STATIC); }

// ORA_HASH(expr [, max_bucket [, seed]]): a bucket in 0..max_bucket, the same for equal values
// (a number hashes by its value, whatever form it is stored in). The hash is FNV-1a of the value;
// the server's own function is not published, so buckets differ from a server's.
void fnOraHash(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    // The defaults are the widest range, 0..2^32-1, and seed 0. An argument that is given but NULL
    // does not fall back to its default; it makes the result NULL.
    qint64 maxBucket = 4294967295LL, seed = 0;
    if (argc > 1) {
        if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
        maxBucket = sqlite3_value_int64(argv[1]);
    }
    if (argc > 2) {
        if (IsNull(argv[2])) { sqlite3_result_null(ctx); return; }
        seed = sqlite3_value_int64(argv[2]);
    }
    // Both must fit 32 unsigned bits. The check also keeps maxBucket + 1 at 1 or more, so the
    // modulo at the end cannot divide by zero. If both are out of range, the message names
    // maxBucket.
    if (maxBucket < 0 || maxBucket > 4294967295LL || seed < 0 || seed > 4294967295LL) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(maxBucket < 0 || maxBucket > 4294967295LL ? maxBucket : seed));
        return;
    }
    QByteArray bytes;
    dec::Decimal d;
    // Encoded numbers are blobs too, so they have to be recognised before the plain blob branch.
    // Integers, floats and encoded numbers are all hashed as the text OraText gives for them,
    // which is what makes equal numbers agree.
    const int t = sqlite3_value_type(argv[0]);
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT || (t == SQLITE_BLOB && dec::IsEncoded(argv[0]))) && dec::FromValue(argv[0], d))
        bytes = QByteArray::fromStdString(dec::OraText(d));
    else if (t == SQLITE_BLOB)
        bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    else
        bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    quint32 h = 2166136261u;
    // The seed's four bytes go in first, lowest byte first, through the same step as the data.
    // Seed 0 therefore also runs four rounds and changes the start value.
    for (int i = 0; i < 4; ++i) {
        h ^= quint8(seed >> (8 * i));
        h *= 16777619u;
    }
    for (const char c : std::as_const(bytes)) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // The sum is done in 64 bits because the default maxBucket + 1 is 2^32, which 32 bits cannot
    // hold; with it the hash passes through unchanged.
    sqlite3_result_int64(ctx, qint64(quint64(h) % quint64(maxBucket + 1)));
}

// The bytes of Oracle's NUMBER format: an exponent byte and base-100 digits (complemented, with
// a 102 at the end, for a negative number).
QByteArray OracleNumberBytes(dec::Decimal d)
{
    // Example for what follows: 123.45 has the digits 12345 and exponent -2, so point is 3. It is
    // padded to 012345 with point 4, giving the pairs 1, 23, 45 and exponent 1, and the bytes 194,
    // 2, 24, 46. For -123.45 they are 61, 100, 78, 56, 102.
    dec::Normalize(d);
    // Zero has no digits to pair up and is the single byte 128.
    if (d.coef == 0)
        return QByteArray(1, char(0x80));
    const bool negative = d.coef < 0;
    std::string digits = dec::ToText(dec::Decimal{dec::Abs(d.coef), 0});
    int point = int(digits.size()) + d.exp; // digits before the decimal point
    // Pairs must line up with the decimal point, so an odd point gets a leading zero. The test is
    // != 0 because the remainder of a negative odd number is -1: 0.05 has point -1 and becomes 05
    // with point 0.
    if (point % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    if (digits.size() % 2)
        digits.push_back('0');
    std::vector<int> pairs;
    for (size_t i = 0; i < digits.size(); i += 2)
        pairs.push_back((digits[i] - '0') * 10 + (digits[i + 1] - '0'));
    // Trailing zero pairs are dropped, since the exponent already carries the magnitude; equal
    // numbers then have equal bytes.
    while (!pairs.empty() && pairs.back() == 0)
        pairs.pop_back();
    const int exponent = point / 2 - 1;
    QByteArray out;
    out.append(char(negative ? 62 - exponent : 193 + exponent));
    for (const int p : pairs)
        out.append(char(negative ? 101 - p : p + 1));
    // The closing 102 is added only while the value is below 21 bytes, so a negative number with
    // 20 pairs goes without it.
    if (negative && out.size() < 21)
        out.append(char(102));
    return out;
}

// DUMP(expr, type code [, format [, start [, length]]]): "Typ=1 Len=2: 97,98".
// A value's bytes as the server stores a value of the type code (DUMP, STANDARD_HASH).
QByteArray InternalBytes(sqlite3_value *v, int code)
{
    QByteArray bytes;
    dec::Decimal d;
    QDateTime dt;
    // Read up front because two branches use it: the date branch parses it, and the last branch
    // returns it as it is.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    // A branch is taken only if the value can be read as its code asks; otherwise it falls through
    // to the plain blob or text bytes at the end.
    if (code == 2 && dec::FromValue(v, d)) {
        bytes = OracleNumberBytes(d);
    } else if (code == 100 || code == 101) {
        // IEEE bits, big-endian, in the server's byte order that sorts: a positive number gets its
        // sign bit set, a negative one all bits turned over.
        double x = 0;
        bool isInt;
        qint64 iv;
        ToNumber(v, x, isInt, iv);
        if (isInt)
            x = double(iv);
        if (code == 100) {
            const float f = float(x);
            quint32 bits;
            // Copying the bytes is the defined way to see a float's bits. 1.0 is 3F800000 and
            // becomes 191,128,0,0; -1.0 is BF800000 and becomes 64,127,255,255.
            std::memcpy(&bits, &f, sizeof bits);
            bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
            for (int i = 3; i >= 0; --i)
                bytes.append(char(bits >> (8 * i)));
        } else {
            quint64 bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
            for (int i = 7; i >= 0; --i)
                bytes.append(char(bits >> (8 * i)));
        }
    } else if ((code == 12 || code == 180) && ParseDateText(text.constData(), int(text.size()), dt)) {
        // Century and year of century are stored plus 100, and the time parts plus 1: 2024-03-05
        // 14:30:00 gives 120,124,3,5,15,31,1.
        const QDate day = dt.date();
        const QTime time = dt.time();
        bytes.append(char(day.year() / 100 + 100)).append(char(day.year() % 100 + 100)).append(char(day.month()))
            .append(char(day.day())).append(char(time.hour() + 1)).append(char(time.minute() + 1)).append(char(time.second() + 1));
        // The four fraction bytes hold nanoseconds, highest byte first, and are left out for a
        // whole second. 500 ms is 500000000 and gives 29,205,101,0.
        if (code == 180 && time.msec() != 0) {
            const quint32 nanos = quint32(time.msec()) * 1000000u;
            for (int i = 3; i >= 0; --i)
                bytes.append(char(nanos >> (8 * i)));
        }
    } else if (sqlite3_value_type(v) == SQLITE_BLOB && !dec::IsEncoded(v)) {
        bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    } else {
        bytes = text;
    }
    return bytes;
}

void fnDump(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // DUMP of NULL is the word NULL as text, not an SQL NULL.
    if (IsNull(argv[0])) { ResultText(ctx, QStringLiteral("NULL")); return; }
    const int code = int(sqlite3_value_int64(argv[1]));
    const int format = IsNull(argv[2]) ? 10 : int(sqlite3_value_int64(argv[2]));
    const QByteArray bytes = InternalBytes(argv[0], code);
    qsizetype start = IsNull(argv[3]) ? 1 : qsizetype(sqlite3_value_int64(argv[3]));
    // A negative start counts from the end: with 5 bytes, -2 becomes 4, the last but one.
    if (start < 0)
        start = bytes.size() + start + 1;
    const qsizetype length = IsNull(argv[4]) ? bytes.size() : qsizetype(sqlite3_value_int64(argv[4]));
    // Start 0 is treated like 1. The length is held at 0 or more because mid() reads a negative
    // length as everything up to the end.
    const QByteArray part = bytes.mid(std::max<qsizetype>(0, start - 1), std::max<qsizetype>(0, length));
    // The thousands only ask for the character set: 1016 lists the bytes in hex like 16 and adds
    // the set's name for codes 1 and 96.
    const int base = format % 1000;
    QStringList cells;
    for (const char c : part) {
        const auto b = quint8(c);
        if (base == 8)
            cells << QString::number(b, 8);
        else if (base == 16)
            cells << QString::number(b, 16);
        else if (base == 17)
            cells << (b >= 0x20 && b < 0x7F ? QString(QLatin1Char(char(b))) : QString::number(b, 16));
        else
            cells << QString::number(b);
    }
    // Len is the size of the whole value, even when start and length cut the listing short.
    QString out = QStringLiteral("Typ=%1 Len=%2").arg(code).arg(bytes.size());
    if (format >= 1000 && (code == 1 || code == 96))
        out += QStringLiteral(" CharacterSet=AL32UTF8");
    ResultText(ctx, out + QStringLiteral(": ") + cells.join(QLatin1Char(',')));
}

} // namespace

// Functions with -1 take a varying number of arguments and look at argc. The others index argv
// without a check, so the count in the table has to match what the function reads.
void sqlfn::RegisterLobRawFunctions(sqlite3 *db, Session *session)
{
    static const Fn fns[] = {
        {"ora_hash", -1, fnOraHash, true},
        {"ora_dump", 5, fnDump, true},
        {"ora_lob_substr", -1, fnLobSubstr, true},
        {"ora_standard_hash", 3, fnStandardHash, true},
        {"ora_hextoraw", 1, fnHextoraw, true},
        {"ora_rawtohex", 1, fnRawtohex, true},
        {"ora_cast_to_raw", 1, fnCastToRaw, true},
        {"ora_cast_to_varchar2", 1, fnCastToVarchar2, true},
        {"ora_raw_concat", -1, fnRawConcat, true},
        {"ora_empty_blob", 0, fnEmptyBlob, true},
        {"ora_empty_clob", 0, fnEmptyClob, true},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
