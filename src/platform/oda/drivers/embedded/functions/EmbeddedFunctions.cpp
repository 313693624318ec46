// Oracle's SQL functions and operators as SQLite functions, one file per family beside this one
// (text, numbers, dates, format models, conversions, regular expressions, LOB and RAW,
// aggregates, the session's values); here the rest (NVL, JSON, DBMS_RANDOM), the case-blind
// collation, and the registration of them all.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cctype>

namespace oda::embedded {

using namespace sqlfn;

QString JsonString(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

// NVL evaluates both its values, so that a second one that cannot be converted fails always.
void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_value(ctx, IsNull(argv[0]) ? argv[1] : argv[0]); }

// ---- JSON text for JSON_OBJECT and JSON_ARRAY. A value that is JSON already (from json(), a
// nested JSON_OBJECT, ora_json_number) carries SQLite's JSON subtype and goes in as it is.
constexpr unsigned kJsonSubtype = 74; // 'J', as SQLite's JSON functions mark their results

void ResultJson(sqlite3_context *ctx, const QString &json)
{
    ResultText(ctx, json);
    sqlite3_result_subtype(ctx, kJsonSubtype);
}

// A NUMBER as a JSON number with every digit.
bool JsonNumberText(sqlite3_value *v, QString &out)
{
    dec::Decimal d;
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        if (!dec::FromDouble(sqlite3_value_double(v), d))
            return false;
    } else if (!dec::FromValue(v, d)) {
        return false;
    }
    out = QString::fromStdString(dec::PlainText(d));
    return true;
}

QString JsonValue(sqlite3_value *v)
{
    if (sqlite3_value_subtype(v) == kJsonSubtype)
        return Text(v);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
    case SQLITE_BLOB: {
        QString n;
        if (JsonNumberText(v, n))
            return n;
        return JsonString(QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper()));
    }
    default:
        return JsonString(Text(v));
    }
}

void fnJsonNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    dec::Decimal d;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT ? !dec::FromDouble(sqlite3_value_double(argv[0]), d) : !ImplicitDecimal(ctx, argv[0], d)) {
        ResultError(ctx, 1722, QStringLiteral("invalid number"));
        return;
    }
    ResultJson(ctx, QString::fromStdString(dec::PlainText(d)));
}

// ora_json_text(value, keepNull): the value's JSON text; NULL stays NULL unless keepNull.
void fnJsonText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) && sqlite3_value_int(argv[1]) == 0) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, JsonValue(argv[0]));
}

// ora_json_object(absent, key, value, ...): absent 1 leaves out the members whose value is NULL.
void fnJsonObject(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList members;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (absent && IsNull(argv[i + 1]))
            continue;
        members << JsonString(IsNull(argv[i]) ? QString() : ValueAsText(argv[i])) + QLatin1Char(':') + JsonValue(argv[i + 1]);
    }
    ResultJson(ctx, QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
}

// ora_json_array(absent, value, ...)
void fnJsonArray(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList items;
    for (int i = 1; i < argc; ++i)
        if (!(absent && IsNull(argv[i])))
            items << JsonValue(argv[i]);
    ResultJson(ctx, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
}

// DBMS_RANDOM called from SQL: VALUE [low, high), STRING(option, length) and RANDOM.
void fnRandomValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc == 1) {
        ResultError(ctx, 909, QStringLiteral("invalid number of arguments"));
        return;
    }
    const double u = QRandomGenerator::global()->generateDouble();
    if (argc == 2) {
        if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
        double lo, hi;
        if (!NumArg(ctx, argv[0], lo) || !NumArg(ctx, argv[1], hi))
            return;
        ResultNumber(ctx, lo + u * (hi - lo));
        return;
    }
    ResultNumber(ctx, u);
}

void fnRandomString(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double n;
    if (!NumArg(ctx, argv[1], n))
        return;
    ResultText(ctx, RandomString(IsNull(argv[0]) ? QString() : Text(argv[0]), qint64(n)));
}

void fnRandomInt(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, qint64(QRandomGenerator::global()->generate()) - 2147483648LL);
}

} // namespace

// Text compared ignoring case (NLS_SORT BINARY_CI), Unicode case folding beyond ASCII.
int CompareIgnoringCase(void *, int la, const void *a, int lb, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    const int n = std::min(la, lb);
    int i = 0;
    for (; i < n && pa[i] < 0x80 && pb[i] < 0x80; ++i) {
        const int ca = std::tolower(pa[i]), cb = std::tolower(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == n)
        return la == lb ? 0 : (la < lb ? -1 : 1);
    const QString sa = QString::fromUtf8(reinterpret_cast<const char *>(pa) + i, la - i);
    const QString sb = QString::fromUtf8(reinterpret_cast<const char *>(pb) + i, lb - i);
    const int c = QString::compare(sa, sb, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void RegisterFunctions(sqlite3 *db, Session *session)
{
    sqlite3_create_collation_v2(db, "ora_ci", SQLITE_UTF8, nullptr, CompareIgnoringCase, nullptr);
    RegisterTextFunctions(db, session);
    RegisterNumberFunctions(db, session);
    RegisterDateFunctions(db, session);
    RegisterConversionFunctions(db, session);
    RegisterRegexpFunctions(db, session);
    RegisterLobRawFunctions(db, session);
    RegisterAggregateFunctions(db, session);
    RegisterSessionFunctions(db, session);
    static const Fn fns[] = {
        {"ora_nvl", 2, fnNvl, true},
        {"ora_json_number", 1, fnJsonNumber, true},
        {"ora_json_object", -1, fnJsonObject, true},
        {"ora_json_array", -1, fnJsonArray, true},
        {"ora_json_text", 2, fnJsonText, true},
        {"ora_random_value", -1, fnRandomValue, false},
        {"ora_random_string", 2, fnRandomString, false},
        {"ora_random_int", 0, fnRandomInt, false},
    };
    RegisterScalars(db, session, fns);
    RegisterIntervalFunctions(db);
    RegisterRecursiveFunctions(db, session);
}

} // namespace oda::embedded
