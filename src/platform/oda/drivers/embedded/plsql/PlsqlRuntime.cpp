// The PL/SQL interpreter: walks the program tree of a block with its scopes, runs the embedded SQL
// through the SQL translator with the PL/SQL names turned into binds, and carries exceptions with
// their ORA-06512 lines. A top-level call is atomic: an unhandled error undoes its own changes.
#include "platform/oda/drivers/embedded/plsql/PlsqlRuntime.h"
#include "platform/oda/drivers/embedded/values/EmbeddedMath.h"

#include <QDateTime>
#include <optional>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <array>
#include <cmath>
#include <limits>

namespace oda::embedded {

// Releases the prepared statements the state owns. sqlite3_finalize takes a null pointer as a
// no-op, so a statement that was not prepared, such as dataVersion, needs no test. The connection
// must still be open when this runs, because SQLite statements belong to it.
PlsqlState::~PlsqlState()
{
    for (auto &kv : stmts)
        sqlite3_finalize(kv.second);
    // An entry owns two statements, rows and write, and both have to be finalized; one that is
    // null is skipped by SQLite itself.
    for (auto &kv : dmlStatements) {
        sqlite3_finalize(kv.second.rows);
        sqlite3_finalize(kv.second.write);
    }
    sqlite3_finalize(dataVersion);
}

// Hands out the cached statement for exactly this SQL text, ready to be bound: execution reset and
// old bindings cleared. The cache keeps ownership, so callers reset it and do not finalize it.
// Since the same text gives the same pointer, a caller must be done stepping it before the text is
// asked for again.
sqlite3_stmt *PlsqlState::statement(const QString &sql)
{
    auto it = stmts.find(sql);
    if (it != stmts.end()) {
        // The reset must come first, as SQLite refuses to bind a statement that is in the middle
        // of a run. Clearing the bindings makes a parameter the next caller leaves out NULL
        // instead of the last caller's value.
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused, so it does not
    // hold on to the connection's small fast memory for it.
    const int rc = sqlite3_prepare_v3(db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    // A failed preparation is not cached, so the next request tries again. The caller gets null
    // and reads the reason from the connection's last error, which is why it has to do so before
    // it runs other SQL.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    if (stmts.size() > 500) { // a generated stream of texts must not pile up statements
        for (auto &kv : stmts)
            sqlite3_finalize(kv.second);
        stmts.clear();
    }
    stmts.emplace(sql, st);
    return st;
}

// The PL/SQL state of a session, made at the first use and then kept in the session. What lives in
// it, such as package variables, DBMS_OUTPUT lines and the statement caches, therefore lasts from
// one call to the next.
PlsqlState &Plsql(Session &s)
{
    if (!s.plsql)
        s.plsql = std::make_shared<PlsqlState>(s.db());
    return *s.plsql;
}

// Describes an open cursor value for a reader outside the interpreter. It gives false, with out
// untouched, for a value that is no cursor, a closed cursor and one without a statement, so the
// caller must test the result before it reads out.
bool CursorOfValue(const QVariant &v, OpenCursor &out)
{
    if (!plsql::IsCursor(v))
        return false;
    const plsql::CursorP cur = v.value<plsql::CursorP>();
    if (!cur || !cur->open || !cur->stmt)
        return false;
    out.stmt = cur->stmt;
    out.t = cur->t;
    out.done = cur->done;
    // The reader steps a raw statement pointer. Holding the cursor object as owner keeps that
    // statement alive even when the PL/SQL variable it came from has gone out of scope.
    out.owner = cur;
    return true;
}

// Parks an open cursor in the session and returns a number for it. An SQL result column can carry
// an integer but no pointer, so a function that returns a cursor hands out this number and
// TakeRowCursor exchanges it for the cursor later.
qint64 KeepRowCursor(Session &s, const OpenCursor &c)
{
    PlsqlState &st = Plsql(s);
    constexpr size_t kOpenCursors = 300; // Oracle's default OPEN_CURSORS
    // Makes room before the new cursor goes in: with 300 parked, one entry is dropped, which
    // releases its hold on the owner, and the new one brings the count back to 300. A number that
    // was dropped is simply not found by TakeRowCursor.
    while (st.rowCursors.size() >= kOpenCursors)
        st.rowCursors.erase(st.rowCursors.begin());
    const qint64 id = ++st.lastRowCursor;
    st.rowCursors.emplace(id, c);
    return id;
}

// Hands a parked cursor to its reader and removes it from the session, so a number can be
// exchanged once. A second call with the same id, or an id that was dropped for room, gives false.
bool TakeRowCursor(Session &s, qint64 id, OpenCursor &out)
{
    PlsqlState &st = Plsql(s);
    const auto it = st.rowCursors.find(id);
    if (it == st.rowCursors.end())
        return false;
    out = it->second;
    st.rowCursors.erase(it);
    return true;
}

} // namespace oda::embedded

namespace oda::embedded::plsql {

// Tells which of the two maps of a collection holds its elements: sitems with text keys when this
// is true, items with whole-number keys otherwise. A collection without a type counts as one with
// number keys.
bool Collection::stringKeys() const { return type && type->stringIndex; }

// Sums up a scalar type as bits, so that Coerce need not compare names at each assignment: 1 whole
// number, 2 number, 4 text, 8 unconstrained number, 16 binary floating point, 32 precision to
// check, 64 range of 32 bits, 128 at least 1, 256 at least 0. PLS_INTEGER gives 1 + 2 + 64 = 67,
// plain NUMBER 2 + 8 = 10.
int RType::classify() const
{
    // Records, collections and cursor variables have no class bits. Code that tests a bit
    // therefore treats them as neither number nor text.
    if (kind != Scalar)
        return 0;
    static const QStringList ints{QStringLiteral("PLS_INTEGER"), QStringLiteral("BINARY_INTEGER"), QStringLiteral("INTEGER"),
                                  QStringLiteral("INT"), QStringLiteral("SMALLINT"), QStringLiteral("NATURAL"),
                                  QStringLiteral("NATURALN"), QStringLiteral("POSITIVE"), QStringLiteral("POSITIVEN"),
                                  QStringLiteral("SIMPLE_INTEGER"), QStringLiteral("SIGNTYPE")};
    static const QStringList text{QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"), QStringLiteral("NVARCHAR2"),
                                  QStringLiteral("CHAR"), QStringLiteral("NCHAR"), QStringLiteral("STRING"),
                                  QStringLiteral("LONG"), QStringLiteral("CLOB"), QStringLiteral("NCLOB"),
                                  QStringLiteral("ROWID"), QStringLiteral("UROWID")};
    static const QStringList nums{QStringLiteral("NUMBER"), QStringLiteral("DECIMAL"), QStringLiteral("DEC"), QStringLiteral("NUMERIC"),
                                  QStringLiteral("FLOAT"), QStringLiteral("REAL"), QStringLiteral("BINARY_FLOAT"),
                                  QStringLiteral("BINARY_DOUBLE"), QStringLiteral("DOUBLE PRECISION")};
    // NUMBER with a precision and no positive scale holds whole numbers: NUMBER(5) is an integer
    // type here, NUMBER(5,2) is not, and NUMBER without a precision is not either. NUMBER(5) so
    // ends at 1 + 2 + 32 = 35 and NUMBER(5,2) at 2 + 32 = 34.
    const bool integer = ints.contains(name) || (name == QLatin1String("NUMBER") && scale <= 0 && precision > 0);
    int c = integer ? 1 : 0;
    if (integer || nums.contains(name))
        c |= 2;
    if (text.contains(name))
        c |= 4;
    // The IEEE types are numbers too, but they leave the decimal path: bit 16 makes Coerce keep a
    // double, and the missing bit 8 keeps them out of the shortcut for plain NUMBER.
    const bool binary = name == QLatin1String("BINARY_FLOAT") || name == QLatin1String("BINARY_DOUBLE");
    // plain numbers take any number as it is
    if ((c & 2) && !integer && !binary && precision < 0 && scale < 0)
        c |= 8;
    if (binary)
        c |= 16;
    // NUMBER(p,s) and the ANSI names of NUMBER(38): a precision to check
    static const QStringList exact{QStringLiteral("NUMBER"), QStringLiteral("DECIMAL"), QStringLiteral("DEC"),
                                   QStringLiteral("NUMERIC"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                   QStringLiteral("SMALLINT")};
    if ((precision > 0 || (integer && precision < 0)) && exact.contains(name))
        c |= 32;
    // 32 bits, ORA-01426 beyond (SIMPLE_INTEGER wraps around instead)
    if (name == QLatin1String("PLS_INTEGER") || name == QLatin1String("BINARY_INTEGER") || name.startsWith(QLatin1String("NATURAL"))
        || name.startsWith(QLatin1String("POSITIVE")))
        c |= 64;
    // POSITIVE and POSITIVEN start at 1, while NATURAL and NATURALN start at 0. The test by prefix
    // covers both names of a pair; bit 64 was set for them above, so the upper limit of 32 bits
    // holds as well.
    if (name.startsWith(QLatin1String("POSITIVE")))
        c |= 128;
    if (name.startsWith(QLatin1String("NATURAL")))
        c |= 256;
    return c;
}

namespace {

constexpr int kMaxCallDepth = 100; // deeper recursion gives ORA-06500 instead of exhausting the stack
// The savepoint of a top-level call. ensureSavepoint sets it before the first change the call
// makes, and RunBlock rolls back to it when an error leaves the block unhandled.
const QString kCallSavepoint = QStringLiteral("PLSQL$CALL");

// The segments of a dotted name of plain parts.
std::vector<Seg> SegsOf(const QStringList &name)
{
    std::vector<Seg> segs;
    for (const QString &part : name) {
        Seg g;
        g.name = part;
        // Names are compared as interned numbers through Sym, so the scopes can search without
        // comparing text. The text is kept next to it for messages and for lookups in the catalog.
        g.sym = Sym(part);
        segs.push_back(std::move(g));
    }
    return segs;
}

// How a statement or a body ended. Anything but Normal is passed up through the nested bodies
// until a loop, a list with the wanted label or the subprogram call takes it; the label wanted
// travels in Ctx::flowLabel. Errors do not use this way, they are thrown as PErr.
enum class Flow : unsigned char { Normal, Exit, Continue, Return, Goto };

// The message text of the errors that the interpreter raises by number alone, without the ORA
// prefix, which EOraError::Format adds. A number that is not listed gives a null text, so a new
// call of Fail without a text needs its entry here.
QString OraText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("unique constraint (.) violated");
    case 51: return QStringLiteral("timeout occurred while waiting for a resource");
    case 1001: return QStringLiteral("invalid cursor");
    case 1012: return QStringLiteral("not logged on");
    case 1013: return QStringLiteral("user requested cancel of current operation");
    case 1017: return QStringLiteral("invalid username/password; logon denied");
    case 1403: return QStringLiteral("no data found");
    case 1410: return QStringLiteral("invalid ROWID");
    case 1422: return QStringLiteral("exact fetch returns more than requested number of rows");
    case 1476: return QStringLiteral("divisor is equal to zero");
    case 1722: return QStringLiteral("invalid number");
    // what a text to DATE conversion finds wrong
    case 1830: return QStringLiteral("date format picture ends before converting entire input string");
    case 1839: return QStringLiteral("date not valid for month specified");
    case 1840: return QStringLiteral("input value not long enough for date format");
    case 1841: return QStringLiteral("(full) year must be between -4713 and +9999, and not be 0");
    case 1843: return QStringLiteral("not a valid month");
    case 1847: return QStringLiteral("day of month must be between 1 and last day of month");
    case 1849: return QStringLiteral("hour must be between 1 and 12");
    case 1850: return QStringLiteral("hour must be between 0 and 23");
    case 1851: return QStringLiteral("minutes must be between 0 and 59");
    case 1852: return QStringLiteral("seconds must be between 0 and 59");
    case 1858: return QStringLiteral("a non-numeric character was found where a numeric was expected");
    case 1861: return QStringLiteral("literal does not match format string");
    case 1862: return QStringLiteral("the numeric value does not match the length of the format item");
    case 6500: return QStringLiteral("PL/SQL: storage error");
    case 6501: return QStringLiteral("PL/SQL: program error");
    case 6502: return QStringLiteral("PL/SQL: numeric or value error");
    case 6503: return QStringLiteral("PL/SQL: Function returned without value");
    case 6504: return QStringLiteral("PL/SQL: Return types of Result Set variables or query do not match");
    case 6511: return QStringLiteral("PL/SQL: cursor already open");
    case 6530: return QStringLiteral("Reference to uninitialized composite");
    case 6531: return QStringLiteral("Reference to uninitialized collection");
    case 6532: return QStringLiteral("Subscript outside of limit");
    case 6533: return QStringLiteral("Subscript beyond count");
    case 6592: return QStringLiteral("CASE not found while executing CASE statement");
    default: return QString();
    }
}

// A predefined exception and the error number behind it. The numbers are kept positive, as in
// PErr::code, although SQLCODE shows errors as negative numbers.
struct Predefined
{
    const char *name;
    int code;
};
const Predefined kPredefined[] = {
    {"NO_DATA_FOUND", 1403},     {"TOO_MANY_ROWS", 1422},         {"ZERO_DIVIDE", 1476},
    {"VALUE_ERROR", 6502},       {"INVALID_NUMBER", 1722},        {"DUP_VAL_ON_INDEX", 1},
    {"CURSOR_ALREADY_OPEN", 6511}, {"INVALID_CURSOR", 1001},      {"PROGRAM_ERROR", 6501},
    {"STORAGE_ERROR", 6500},     {"CASE_NOT_FOUND", 6592},        {"COLLECTION_IS_NULL", 6531},
    {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532}, {"LOGIN_DENIED", 1017},
    {"NOT_LOGGED_ON", 1012},     {"TIMEOUT_ON_RESOURCE", 51},     {"ROWTYPE_MISMATCH", 6504},
    {"ACCESS_INTO_NULL", 6530},  {"SYS_INVALID_ROWID", 1410},
};

// The error number of a predefined exception, 0 for a name that is not one; callers take 0 as an
// undeclared identifier. The comparison is exact, so the name must come in upper case, as the
// names of the program tree do.
int PredefinedCode(const QString &name)
{
    for (const Predefined &p : kPredefined)
        if (name == QLatin1String(p.name))
            return p.code;
    return 0;
}

// One activation of a unit or subprogram: where it is, for the ORA-06512 lines.
struct Frame
{
    QString unit; // "" for the anonymous block
    // The line of the statement or declaration that runs now. execStmt and declare set it before
    // they evaluate anything, so an error raised anywhere below is traced to the right line
    // without passing positions along.
    int line = 0;
    const PErr *handling = nullptr; // the exception whose handler runs (SQLCODE, SQLERRM, RAISE;)
};

// What a top-level call carries.
struct Ctx
{
    Session &s;
    PlsqlState &st;
    // The bind variables that :name refers to. An EXECUTE IMMEDIATE of a block puts its own list
    // here while the block runs and restores this one afterwards, also on an error.
    std::vector<BindParam> *binds = nullptr;
    // The active calls, the running one last. frame() needs at least one entry, so a context must
    // get its first frame before the interpreter evaluates anything in it.
    std::vector<Frame> frames;
    // True once the savepoint of this call exists. A transaction statement inside the block ends
    // it and sets this back to false, and the next change then sets a new savepoint, so that an
    // error undoes what came after the COMMIT.
    bool savepointSet = false;
    // The label that an EXIT, CONTINUE or GOTO in flight is looking for. Empty means the innermost
    // loop. Whoever takes the jump clears it, or the next EXIT without a label would look for the
    // old one.
    QString flowLabel;
    bool appendReturning = false; // a FORALL's later executions add to RETURNING BULK COLLECT
    Pos gotoPos; // of a GOTO, EXIT or CONTINUE in flight
    // The value of a RETURN on its way from the statement to callSub, which converts it to the
    // declared return type and clears it.
    QVariant retVal;
    // The state of the implicit cursor: -1 before any SQL ran in this call, then 0 for no row and
    // 1 for some. SQL%FOUND, SQL%NOTFOUND and SQL%ROWCOUNT are NULL while it is -1.
    int sqlFound = -1;
    qint64 sqlRowcount = 0;
    std::map<qint64, qint64> bulkRowcount;          // SQL%BULK_ROWCOUNT of the last FORALL
    std::vector<std::pair<qint64, int>> bulkErrors; // SQL%BULK_EXCEPTIONS: iteration, error code
    // Null outside triggers and while the declarations of a compound trigger are set up. The
    // references :NEW and :OLD and the predicates such as INSERTING read from it.
    TriggerRow *trig = nullptr; // the row of the trigger that runs
    bool inTrigger = false;
    const std::function<void()> *openStatementSavepoint = nullptr; // a trigger's writes go under its statement's savepoint
    bool inQuery = false; // a function that an SQL statement calls
    // PL/SQL reads the clock afresh, also when an SQL statement calls it: a loop that waits for
    // SYSDATE to move must see it move.
    Session::StatementClock clock{s, nullptr};
    Ctx(Session &ss, PlsqlState &p) : s(ss), st(p) {}
    Frame &frame() { return frames.back(); }
};

QString TraceLine(const Frame &f)
{
    if (f.unit.isEmpty())
        return QStringLiteral("ORA-06512: at line %1").arg(f.line);
    return QStringLiteral("ORA-06512: at \"%1\", line %2").arg(f.unit).arg(f.line);
}

// Raises an Oracle error at the current line as an exception that PL/SQL handlers can catch. The
// trace starts with the running frame; callSub adds the caller's line for each call the error
// leaves. Without a text the one of OraText is used.
[[noreturn]] void Fail(Ctx &c, int code, const QString &text = QString())
{
    PErr e;
    e.code = code;
    e.msg = EOraError::Format(code, text.isEmpty() ? OraText(code) : text);
    e.trace << TraceLine(c.frame());
    throw e;
}

[[noreturn]] void FailValue(Ctx &c, const QString &detail)
{
    // A range error (NATURAL, POSITIVE) has no detail and no colon after the text.
    Fail(c, 6502, detail.isEmpty() ? QStringLiteral("PL/SQL: numeric or value error") : QStringLiteral("PL/SQL: numeric or value error: ") + detail);
}

// An index of a nested table or varray that names no element: below 1 or past a varray's
// limit is outside the limit, past the last element beyond the count.
void SubscriptCheck(Ctx &c, const Collection &col, qint64 n)
{
    // With a varray limit of 5 and three elements, the indexes 0 and 6 give ORA-06532 here. A
    // nested table has a limit of 0, which means none, so for it just the lower end is checked.
    if (n < 1 || (col.type && col.type->limit > 0 && n > col.type->limit))
        Fail(c, 6532);
    // With three elements the index 4 gives ORA-06533. An index below the last one passes even if
    // its element was deleted; the caller decides on that: reading raises ORA-01403, assigning
    // fills the place again.
    if (col.items.empty() || n > col.items.rbegin()->first)
        Fail(c, 6533);
}

// An error the compiler would have found: no handler catches it.
[[noreturn]] void FailCompile(Pos p, const QString &text)
{
    PErr e;
    e.code = 6550;
    e.msg = EOraError::Format(6550, QStringLiteral("line %1, column %2:\n%3").arg(p.line).arg(p.col).arg(text));
    // Fatal keeps the error away from the handlers in execBlock, WHEN OTHERS included, and leaves
    // the trace lines out of the message.
    e.fatal = true;
    throw e;
}

// Turns an error of the SQL side into a PL/SQL exception, so that a handler can match it by its
// code and the trace names the PL/SQL line that ran the statement.
PErr FromOra(Ctx &c, const EOraError &x)
{
    PErr e;
    e.code = x.ErrorCode();
    e.msg = x.Message();
    // A cancelled call and a lost connection must end the block. Marked fatal, they pass a WHEN
    // OTHERS handler that would otherwise swallow them and go on.
    e.fatal = e.code == 1013 || EOraError::IsConnectionLost(e.code);
    e.trace << TraceLine(c.frame());
    return e;
}

// ---- values

// QVariant's own conversions of a decimal (toString, toDouble, toLongLong) give its text, its
// nearest double and its rounded whole value.
const bool kDecimalConversions = [] {
    QMetaType::registerConverter<dec::Decimal, QString>([](const dec::Decimal &d) { return QString::fromStdString(dec::OraText(d)); });
    QMetaType::registerConverter<dec::Decimal, double>([](const dec::Decimal &d) { return dec::ToDouble(d); });
    QMetaType::registerConverter<dec::Decimal, qlonglong>([](const dec::Decimal &d) {
        dec::Decimal r = d;
        dec::RoundAt(r, 0, true);
        dec::Normalize(r);
        // A positive exponent means trailing zeros that are not written out in the coefficient.
        // With 19 digits or fewer the product fits 128 bits and the clamp below does the rest: 95
        // with exponent 17 is 9.5e18, above 64 bits, and becomes INT64_MAX. Longer numbers go
        // straight to the limit of their sign, as the product itself could overflow.
        if (r.exp > 0)
            r.coef = dec::Digits(r.coef) + r.exp <= 19 ? r.coef * dec::Pow10(r.exp) : r.coef < 0 ? INT64_MIN : INT64_MAX;
        return qlonglong(std::clamp<dec::i128>(r.coef, INT64_MIN, INT64_MAX));
    });
    return true;
}();

} // namespace

// A NUMBER in range as the engine holds it: a qlonglong when it is one, decimal otherwise.
static QVariant NumberValue(dec::Decimal d)
{
    dec::Normalize(d);
    // Limiting the digits to 19 first makes sure that the multiplication fits 128 bits; the exact
    // test against 64 bits follows. 12 with exponent 3 becomes the integer 12000, while 1.5, which
    // is 15 with exponent -1, stays decimal.
    if (d.exp >= 0 && dec::Digits(d.coef) + d.exp <= 19) {
        const dec::i128 w = d.coef * dec::Pow10(d.exp);
        if (w >= INT64_MIN && w <= INT64_MAX)
            return qlonglong(w);
    }
    return QVariant::fromValue(d);
}

// Reads a result column in the engine's own number forms. SQLite has doubles where Oracle has
// decimals, so a floating value becomes a decimal unless the column is a BINARY_FLOAT or
// BINARY_DOUBLE; binaryFloat says that it is.
QVariant SqlValue(sqlite3_stmt *st, int i, bool binaryFloat)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_FLOAT: {
        const double x = sqlite3_column_double(st, i);
        dec::Decimal d;
        // FromDouble fails for a double without a decimal form, such as infinity. Such a value is
        // passed on as the double it is instead of raising an error in the middle of a fetch.
        if (binaryFloat || !dec::FromDouble(x, d))
            return x;
        return NumberValue(d);
    }
    // NUMBER values too long for SQLite's own types are stored as encoded bytes. Bytes that decode
    // are such a number; others are real binary data and go on to ColumnValue.
    case SQLITE_BLOB: {
        dec::Decimal d;
        if (dec::Decode(static_cast<const unsigned char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i), d))
            return QVariant::fromValue(d);
        break;
    }
    default: break;
    }
    return ColumnValue(st, i);
}

namespace {

// A NUMBER is a qlonglong while it is a whole number of 64 bits (the fast path of loops and
// counters) and exact decimal otherwise; a double is a BINARY_DOUBLE or BINARY_FLOAT.
bool IsNum(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong
        || t == QMetaType::Long || t == QMetaType::UInt || t == QMetaType::Float || IsDecimal(v);
}
// The types whose value toLongLong gives without loss. An unsigned 64-bit value is left out on
// purpose of range: it may lie above the signed maximum, so it is handled as a decimal.
bool IsInt(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Long || t == QMetaType::UInt;
}
// A value that computes and compares as IEEE floating point. Doubles that come from outside and
// mean a NUMBER must pass ToDecimalNum first, or they would drag a calculation into binary
// arithmetic.
bool IsBinary(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float;
}

[[noreturn]] void FailOverflow(Ctx &c) { Fail(c, 1426, QStringLiteral("numeric overflow")); }

// The form a NUMBER result takes; ORA-01426 beyond Oracle's range, 0 below it.
QVariant Num(Ctx &c, dec::Decimal d)
{
    dec::Fit(d);
    dec::Normalize(d);
    if (d.coef == 0)
        return qlonglong(0);
    // The place of the first digit before the decimal point: 123.45 is 12345 with exponent -2, so
    // 5 - 2 = 3. Comparing this with the limits tests the range without computing the number
    // itself.
    const int lead = dec::Digits(d.coef) + d.exp;
    if (lead > dec::kMaxLead)
        FailOverflow(c);
    if (lead < dec::kMinLead)
        return qlonglong(0);
    return NumberValue(d);
}

// The decimal of a number value that is not NULL; false for a double that is no finite number.
bool AsDecimal(const QVariant &v, dec::Decimal &d)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::UInt:
        d = dec::Decimal{v.toLongLong(), 0};
        return true;
    // The value may exceed the signed 64-bit range, so it is widened to 128 bits from the unsigned
    // form; going through toLongLong would turn it negative.
    case QMetaType::ULongLong:
        d = dec::Decimal{dec::i128(v.toULongLong()), 0};
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return dec::FromDouble(v.toDouble(), d);
    default:
        if (IsDecimal(v)) {
            d = *static_cast<const dec::Decimal *>(v.constData());
            return true;
        }
        return false;
    }
}

// A double as the NUMBER it stands for (its shortest text).
QVariant NumFromDouble(Ctx &c, double x)
{
    dec::Decimal d;
    // Infinity and NaN have no NUMBER form, so they are reported as ORA-01426.
    if (!dec::FromDouble(x, d))
        FailOverflow(c);
    return Num(c, d);
}

// An interval's text with every digit, as TO_DSINTERVAL and TO_YMINTERVAL read it back.
QString IntervalFullText(const Interval &iv) { return iv.ym ? IntervalYmText(iv.v) : IntervalDsText(iv.v, 9, 9); }

// A number as the data-access layer holds a NUMBER: a double while 15 digits hold it, its
// full text beyond.
QVariant ClientValue(const QVariant &v)
{
    // Inside the runtime a date is a QDateTime in UTC that stands for plain wall time. It goes
    // through its text here so that the same year, day and hour come out as a local QDateTime; a
    // time zone conversion would shift the hours.
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().timeSpec() == Qt::UTC) {
        // The program gets dates as local QDateTimes, as a fetch hands them out.
        const QByteArray b = DateText(v.toDateTime(), v.toDateTime().time().msec() != 0).toUtf8();
        QDateTime local;
        if (ParseDateText(b.constData(), int(b.size()), local))
            return local;
    }
    // An interval leaves as text with nine digits of days and of fractional seconds, so that
    // nothing is lost when the text is read back.
    if (IsInterval(v))
        return IntervalFullText(v.value<Interval>());
    if (!IsDecimal(v))
        return v;
    const auto &d = *static_cast<const dec::Decimal *>(v.constData());
    // A double keeps any decimal of up to 15 significant digits, so such a number arrives
    // unchanged. With 16 digits or more the client gets text, where a double could change the last
    // digits.
    if (dec::Digits(d.coef) <= 15)
        return dec::ToDouble(d);
    return QString::fromStdString(dec::PlainText(d));
}

double AsDouble(const QVariant &v)
{
    if (IsDecimal(v))
        return dec::ToDouble(*static_cast<const dec::Decimal *>(v.constData()));
    return v.toDouble();
}

// The session's decimal character (NLS_NUMERIC_CHARACTERS), which implicit conversions use.
QChar DecimalChar(Ctx &c)
{
    // The setting holds two characters, the decimal character and then the group separator.
    // Anything of another length is ignored and the point is used.
    const QString v = c.s.nls.value(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    return v.size() == 2 ? v[0] : QLatin1Char('.');
}

// Text as a NUMBER for an implicit conversion. A whole number of 64 bits is tried first as the
// cheap form, then an exact decimal; text that is neither raises ORA-06502, which a VALUE_ERROR
// handler catches.
QVariant ParseNumber(Ctx &c, const QString &text0)
{
    // Text with the session's decimal character; the SQL engine's own texts of numbers keep '.'.
    const QChar dc = DecimalChar(c);
    // With ',' as the decimal character "1,5" is read as 1.5. A text that has a point already,
    // such as "1.5", is left alone, so numbers written by the SQL engine still convert under such
    // a setting.
    const QString text = dc != QLatin1Char('.') && text0.contains(dc) && !text0.contains(QLatin1Char('.'))
        ? QString(text0).replace(dc, QLatin1Char('.'))
        : text0;
    const QByteArray b = text.toUtf8();
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i;
    dec::Decimal d;
    if (dec::Parse(b.constData(), size_t(b.size()), d))
        return Num(c, d);
    FailValue(c, QStringLiteral("character to number conversion error"));
}

// Brings an operand to a number. NULL passes through as NULL, so a caller has to test for it
// before it reads the number. A BOOLEAN is a type error, reported like one of the compiler; other
// kinds raise ORA-06502.
QVariant ToNum(Ctx &c, const QVariant &v)
{
    if (IsNull(v) || IsNum(v))
        return v;
    if (v.typeId() == QMetaType::QString)
        return ParseNumber(c, v.toString());
    if (v.typeId() == QMetaType::Bool)
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    FailValue(c, QStringLiteral("character to number conversion error"));
}

// A NUMBER operand: a double (from outside, not typed BINARY_DOUBLE) becomes its decimal.
QVariant ToDecimalNum(Ctx &c, const QVariant &v)
{
    const QVariant n = ToNum(c, v);
    // Numbers that came in as doubles are turned into the decimal they print as, so 0.1 from a
    // client adds up exactly in NUMBER arithmetic.
    return IsBinary(n) ? NumFromDouble(c, n.toDouble()) : n;
}

// A whole number of 64 bits (loop bounds, indexes, counts), rounded as Oracle rounds a
// PLS_INTEGER; ORA-01426 when it has no such form.
qint64 ToInt64(Ctx &c, const QVariant &v)
{
    if (IsInt(v))
        return v.toLongLong();
    dec::Decimal d;
    // NULL has no decimal form either and would end here as ORA-01426. Callers that want another
    // error for NULL test for it first, as the numeric FOR loop does.
    if (!AsDecimal(ToNum(c, v), d))
        FailOverflow(c);
    dec::RoundAt(d, 0, true);
    const QVariant n = Num(c, d);
    // Num gives an integer type when the rounded value fits 64 bits and a decimal when it does
    // not, so this one test catches the numbers that are too large.
    if (!IsInt(n))
        FailOverflow(c);
    return n.toLongLong();
}

// The session's format for dates in implicit conversions, both ways: ToText writes with it and
// ToDate reads with it.
QString DateFormat(Session &s) { return s.nls.value(QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("DD-MON-RR")); }

QVariant LobContent(Ctx &c, const LobRef &l);

// A number's text as SQL writes it (a '.' whatever the session's decimal character).
QString PlainNumberText(const QVariant &v)
{
    if (IsDecimal(v))
        return QString::fromStdString(dec::OraText(*static_cast<const dec::Decimal *>(v.constData())));
    if (IsInt(v))
        return QString::number(v.toLongLong());
    return FormatOraNumber(v.toDouble());
}

// The text of a value as an implicit conversion gives it: dates in the session's format, bytes as
// upper-case hex, numbers with the session's decimal character. NULL gives an empty text, so a
// caller that must tell them apart tests IsNull first. Booleans, records and collections have no
// text and raise PLS-00306.
QString ToText(Ctx &c, const QVariant &v)
{
    if (IsNull(v))
        return QString();
    if (v.typeId() == QMetaType::Double || IsDecimal(v)) {
        // with the session's decimal character, as an implicit conversion writes it
        const QChar dc = DecimalChar(c);
        QString t = PlainNumberText(v);
        return dc == QLatin1Char('.') ? t : t.replace(QLatin1Char('.'), dc);
    }
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long: return QString::number(v.toLongLong());
    case QMetaType::QDateTime: return FormatDate(v.toDateTime(), DateFormat(c.s));
    // Two hex digits stand for a byte: the bytes 10 and 255 become "0AFF", which ToRaw reads back.
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::Bool: FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    default: break;
    }
    if (IsRecord(v) || IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    if (IsLob(v)) // a locator used as text reads its content
        return ToText(c, LobContent(c, *v.value<LobP>()));
    if (IsInterval(v)) {
        const Interval iv = v.value<Interval>();
        return iv.ym ? IntervalYmText(iv.v) : IntervalDsText(iv.v);
    }
    return v.toString();
}

// Reads what a locator points at. A temporary LOB carries its content itself; any other is looked
// up in its row by ROWID, so a change made to the row since the locator was taken is seen.
QVariant LobContent(Ctx &c, const LobRef &l)
{
    if (l.temporary)
        return l.content;
    const auto t = TranslateStatement(c.s, QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :PLSQL_A1").arg(l.column, l.table), false);
    sqlite3_stmt *st = c.st.statement(t->sql);
    if (!st)
        ThrowMapped(c.s, sqlite3_errcode(c.s.db()), t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    // The statement has one bind name, the ROWID, so whatever places the translation made for it
    // get the same value.
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, l.rowid);
    // A row that is gone counts as NULL here. Interp::lobRead, which serves the DBMS_LOB calls,
    // raises ORA-22922 in the same case.
    if (sqlite3_step(st) != SQLITE_ROW)
        return QVariant();
    QVariant v = ColumnValue(st, 0);
    // A BLOB column may hold its value as text in SQLite, which does not fix the type of a column.
    // Callers expect bytes for a BLOB, so the text becomes its UTF-8 bytes.
    if (l.blob && v.typeId() == QMetaType::QString)
        v = v.toString().toUtf8();
    return v;
}

// In Oracle a text of length zero is NULL. Functions that may produce an empty text return it
// through here, or a later IS NULL test would give FALSE.
QVariant TextOrNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// A RAW value: bytes as they are, text as hex digits.
QByteArray ToRaw(Ctx &c, const QVariant &v);

// The bytes of a value for RAW parameters. Bytes pass unchanged, NULL gives an empty array, and
// anything else is read as hex digits, so the text 'FF' is one byte and not two characters.
QByteArray ToRaw(Ctx &c, const QVariant &v)
{
    if (IsNull(v))
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    const QString t = ToText(c, v);
    for (const QChar ch : t)
        if (!ch.isDigit() && !(ch.toUpper() >= QLatin1Char('A') && ch.toUpper() <= QLatin1Char('F')))
            FailValue(c, QStringLiteral("hex to raw conversion error"));
    // Two digits make a byte, so an odd count is an error rather than padded: "0ABC" gives two
    // bytes, "ABC" raises ORA-06502.
    if (t.size() % 2)
        FailValue(c, QStringLiteral("hex to raw conversion error"));
    return QByteArray::fromHex(t.toLatin1());
}

// Converts a value to a date of the runtime, which is wall time held as UTC. NULL stays NULL. Text
// is tried in the engine's own form first and then in the session's date format.
QVariant ToDate(Ctx &c, const QVariant &v)
{
    if (IsNull(v))
        return v;
    // A client's bind comes as a local QDateTime; the runtime computes on wall times.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().timeSpec() == Qt::LocalTime ? QVariant(WallOf(v.toDateTime())) : v;
    const QString t = ToText(c, v);
    QDateTime dt;
    const QByteArray b = t.toUtf8();
    // Dates that come from SQL as text are in the engine's fixed form, whatever NLS_DATE_FORMAT
    // says, so that form must be tried before the session's.
    if (ParseWallText(b.constData(), int(b.size()), dt))
        return dt;
    int err = 0;
    if (ParseDate(t, DateFormat(c.s), dt, err))
        return dt;
    // ParseDate reports which part of the text was wrong, for example 1843 for the month; the
    // message then comes from OraText. Without such a code the general ORA-01861 is raised.
    Fail(c, err ? err : 1861, err ? QString() : QStringLiteral("literal does not match format string"));
}

// Builds the descriptor of a scalar type. A precision or scale of -1 means that none was declared
// and a length of 0 that there is no limit to check; charUnits makes the length count characters
// instead of bytes.
RTypeP Scalar(const QString &name, int len = 0, int prec = -1, int scale = -1, bool charUnits = false)
{
    auto t = std::make_shared<RType>();
    t->name = name;
    t->length = len;
    t->charUnits = charUnits;
    t->precision = prec;
    t->scale = scale;
    return t;
}

// Copies a value for an assignment. Records and collections are held through shared pointers, so a
// plain copy of the QVariant would let a change of one variable show in the other; the copy goes
// down through nested fields and elements. Cursors and LOB locators stay shared.
QVariant Clone(const QVariant &v)
{
    if (IsRecord(v)) {
        // This copies the structure but still shares nested composites, since the copied fields
        // are pointers again. The loop after it replaces them with copies of their own.
        auto r = std::make_shared<Record>(*v.value<RecordP>());
        for (QVariant &f : r->vals)
            f = Clone(f);
        return QVariant::fromValue(r);
    }
    if (IsCollection(v)) {
        auto col = std::make_shared<Collection>(*v.value<CollectionP>());
        for (auto &kv : col->items)
            kv.second = Clone(kv.second);
        for (auto &kv : col->sitems)
            kv.second = Clone(kv.second);
        return QVariant::fromValue(col);
    }
    return v;
}

// The value of a variable declared without an initial one. Scalars are NULL, and a record gets its
// fields with their own defaults of this kind. Default expressions written in a record type are
// not applied here; declare evaluates them, as they need a scope.
QVariant DefaultValue(const RTypeP &t)
{
    if (!t)
        return {};
    if (t->kind == RType::Record) {
        auto r = std::make_shared<Record>();
        r->type = t;
        for (const RTypeP &ft : t->fieldTypes)
            r->vals.push_back(DefaultValue(ft));
        return QVariant::fromValue(r);
    }
    if (t->kind == RType::Collection) {
        auto col = std::make_shared<Collection>();
        col->type = t;
        // An associative array can be used at once, while a nested table or varray is atomically
        // null until a constructor or a BULK COLLECT fills it. Using it before that gives
        // ORA-06531.
        col->initialized = t->assoc;
        return QVariant::fromValue(col);
    }
    return {};
}

Interval ToInterval(Ctx &c, const QVariant &v, bool ym);
QVariant CollectionJson(Ctx &c, const QVariant &v, bool dates);

// The value as a variable of the type holds it; ORA-06502 when it does not fit.
QVariant Coerce(Ctx &c, const QVariant &v, const RTypeP &t)
{
    // No type means that the target takes the value as it comes, as the fields of a cursor's row
    // do. It is still copied, so that composites are not shared.
    if (!t)
        return Clone(v);
    // A cursor variable holds a cursor or NULL and nothing else. The cursor is not copied: two
    // variables then name the same open query, and closing one closes it for both.
    if (t->kind == RType::RefCursor) {
        if (IsNull(v) || IsCursor(v))
            return IsNull(v) ? QVariant() : v;
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    }
    if (IsCursor(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->kind != RType::Scalar) {
        // NULL assigned to a record sets its fields to NULL and leaves it a record. NULL assigned
        // to a collection makes it uninitialized, which is what IS NULL tests for collections.
        if (IsNull(v)) {
            if (t->kind == RType::Record)
                return DefaultValue(t);
            auto col = std::make_shared<Collection>();
            col->type = t;
            col->initialized = false;
            return QVariant::fromValue(col);
        }
        if (t->kind == RType::Record && IsRecord(v)) {
            const RecordP src = v.value<RecordP>();
            // Records are matched by position and not by field name, so the counts must agree;
            // each field is then converted to the type of the target field and can raise its own
            // error.
            if (src->vals.size() != t->fieldTypes.size())
                FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
            auto r = std::make_shared<Record>();
            r->type = t;
            for (size_t i = 0; i < src->vals.size(); ++i)
                r->vals.push_back(Coerce(c, src->vals[i], t->fieldTypes[i]));
            return QVariant::fromValue(r);
        }
        if (t->kind == RType::Collection && IsCollection(v)) {
            // The copy is made first, because the type is then written into the collection object;
            // on the source it would change the other variable. The elements keep the form they
            // have.
            QVariant out = Clone(v);
            out.value<CollectionP>()->type = t;
            return out;
        }
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    }
    if (t->cls() & 8) { // an unconstrained NUMBER takes any number as it is
        // This comes ahead of the tests for NULL and for other types, since plain NUMBER variables
        // are the most frequent case in loops. A NULL falls through to the test below.
        const int id = v.typeId();
        if (id == QMetaType::LongLong || IsDecimal(v))
            return v;
        if (IsNum(v))
            return ToDecimalNum(c, v);
    }
    if (IsNull(v)) {
        if (t->notNull)
            FailValue(c, QStringLiteral("NULL value assigned to NOT NULL variable"));
        return {};
    }
    if (IsRecord(v) || IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->name.startsWith(QLatin1String("INTERVAL"))) {
        // An INTERVAL target takes an interval of the same kind or its text. ToInterval then
        // checks the kind: a YEAR TO MONTH value does not fit a DAY TO SECOND variable.
        if (!IsInterval(v) && v.typeId() != QMetaType::QString)
            FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        return QVariant::fromValue(ToInterval(c, v, t->name.contains(QLatin1String("YEAR"))));
    }
    if (IsInterval(v) && !t->isText()) // text takes the interval's canonical form
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->name == QLatin1String("BOOLEAN")) {
        if (v.typeId() != QMetaType::Bool)
            FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        return v;
    }
    if (v.typeId() == QMetaType::Bool)
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    if (t->cls() & 16) { // BINARY_DOUBLE, BINARY_FLOAT: IEEE values
        const QVariant n = ToNum(c, v);
        const double d = AsDouble(n);
        // Passing through float drops the digits that 32 bits cannot hold, so that the variable
        // compares as a BINARY_FLOAT would.
        return t->name == QLatin1String("BINARY_FLOAT") ? double(float(d)) : d;
    }
    if (t->isNumber()) {
        QVariant n = ToDecimalNum(c, v);
        const int cls = t->cls();
        // Values with a fraction or beyond 64 bits take this branch and are rounded first. Whole
        // numbers need no rounding and have their own short check below.
        if (!IsInt(n)) {
            dec::Decimal d;
            AsDecimal(n, d);
            if (t->isInteger())
                dec::RoundAt(d, 0, true);
            else if (t->scale >= 0)
                dec::RoundAt(d, -t->scale, true);
            dec::Normalize(d);
            if (cls & 32) { // NUMBER(p,s) and its synonyms: at most p - s digits before the point
                // The check runs on the rounded value. 9.996 for a NUMBER(3,2) rounds to 10, which
                // has lead 2, more than the 3 - 2 = 1 digit allowed before the point, so it raises
                // ORA-06502 although 9.99 fits.
                const int lead = d.coef == 0 ? 0 : dec::Digits(d.coef) + d.exp;
                if (lead > (t->precision > 0 ? t->precision : 38) - std::max(0, t->scale))
                    FailValue(c, QStringLiteral("number precision too large"));
            }
            n = Num(c, d);
            // After rounding the value may have become a 64-bit integer, as 2.7 does for an
            // integer type; it then goes on to the range checks below. What is still decimal has a
            // fraction or is beyond 64 bits and is settled here.
            if (!IsInt(n)) {
                if (cls & 64) // PLS_INTEGER and its kind: 32 bits
                    FailOverflow(c);
                if ((cls & (128 | 256)) && static_cast<const dec::Decimal *>(n.constData())->coef < 0)
                    FailValue(c, QString());
                return n;
            }
        } else if (cls & 32) {
            // NUMBER(5,2) leaves 5 - 2 = 3 digits before the point, so 999 passes and 1000 raises
            // the error. From 19 digits on the limit exceeds what 64 bits can hold, so no
            // comparison is needed.
            const int digits = (t->precision > 0 ? t->precision : 38) - std::max(0, t->scale);
            const qlonglong x = n.toLongLong();
            if (digits < 19 && (x >= qlonglong(dec::Pow10(digits)) || x <= -qlonglong(dec::Pow10(digits))))
                FailValue(c, QStringLiteral("number precision too large"));
        }
        // PLS_INTEGER and its subtypes: beyond 32 bits the error is ORA-01426, below the lower end
        // of POSITIVE (1) or NATURAL (0) it is ORA-06502. The order matters, since the subtypes
        // carry both bits.
        if (cls & (64 | 128 | 256)) {
            const qlonglong x = n.toLongLong();
            if ((cls & 64) && (x > 2147483647LL || x < -2147483648LL))
                FailOverflow(c);
            if (((cls & 128) && x < 1) || ((cls & 256) && x < 0))
                FailValue(c, QString());
        }
        return n;
    }
    if (t->name == QLatin1String("DATE") || t->name == QLatin1String("TIMESTAMP"))
        return ToDate(c, v);
    if (t->isText()) {
        QString s = ToText(c, v);
        // A length in bytes counts the text's UTF-8 bytes, as the database character set's
        // (a UTF-16 unit is at most three of them, which spares counting short texts).
        const bool fixed = t->name == QLatin1String("CHAR") || t->name == QLatin1String("NCHAR");
        // For a VARCHAR2(10) counted in bytes, three characters take at most 9 bytes and skip the
        // count, while four could take 12 and are measured. CHAR is always measured, because it
        // may have to be padded.
        if (t->length > 0 && t->name != QLatin1String("CLOB")
            && (fixed || s.size() > t->length || (!t->charUnits && s.size() * 3 > t->length))) {
            const qsizetype have = t->charUnits ? CharCount(s) : s.toUtf8().size();
            if (have > t->length)
                FailValue(c, QStringLiteral("character string buffer too small"));
            // The padding fills up to the declared length in the same unit as the check: 'ab' in a
            // CHAR(5) becomes 'ab' and three blanks. A blank is one byte and one character, so the
            // same number serves both units.
            if (fixed && have < t->length)
                s += QString(int(t->length - have), QLatin1Char(' '));
        } else if (fixed && s.isEmpty()) {
            // Reached for a CHAR without a declared length, as a CHAR with one is padded above; an
            // empty text becomes a single blank.
            s = QStringLiteral(" ");
        }
        return TextOrNull(s);
    }
    return v;
}

// Three-valued comparison: nullopt when either side is NULL.
std::optional<int> Compare(Ctx &c, const QVariant &a, const QVariant &b)
{
    // NULL on either side makes the result unknown. Callers must not read that as unequal: IF
    // takes it as not true, and NOT leaves it unknown.
    if (IsNull(a) || IsNull(b))
        return std::nullopt;
    // The kinds are tried in a fixed order: interval, number, date, boolean, text. The first kind
    // that either side has decides, and the other side is converted to it, so '10' compared with 9
    // is a number comparison and gives greater.
    if (IsInterval(a) || IsInterval(b)) {
        const Interval p = ToInterval(c, a, IsInterval(a) ? a.value<Interval>().ym : b.value<Interval>().ym);
        const Interval q = ToInterval(c, b, p.ym);
        return p.v < q.v ? -1 : p.v > q.v ? 1 : 0;
    }
    if (IsNum(a) || IsNum(b)) {
        const QVariant x = ToNum(c, a), y = ToNum(c, b);
        if (IsInt(x) && IsInt(y)) {
            const qlonglong p = x.toLongLong(), q = y.toLongLong();
            return p < q ? -1 : p > q ? 1 : 0;
        }
        dec::Decimal p, q;
        // A double makes the comparison IEEE. A value without a decimal form, such as infinity,
        // takes this way too, as it could not be compared as a decimal.
        if (IsBinary(x) || IsBinary(y) || !AsDecimal(x, p) || !AsDecimal(y, q)) { // BINARY_DOUBLE compares as such
            const double f = AsDouble(x), g = AsDouble(y);
            return f < g ? -1 : f > g ? 1 : 0;
        }
        return dec::Compare(p, q);
    }
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        // Text against a date is read as a date, so it must be in the engine's form or the
        // session's date format; otherwise the comparison raises the conversion error.
        const QDateTime p = ToDate(c, a).toDateTime(), q = ToDate(c, b).toDateTime();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return int(a.toBool()) - int(b.toBool());
    // Text compares by its characters and with regard to case, independent of the locale. The CHAR
    // rule on trailing blanks is not applied here but by the caller, which knows the declared
    // types.
    const int r = ToText(c, a).compare(ToText(c, b));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}


// The order of the codes is part of their use: eval and valueFamily test ranges such as OpAdd to
// OpPow, OpEq to OpGe and from OpUnionAll on. A new operator must go into its group. 0 is kept for
// "not looked up yet" in the expression's cached code.
enum Op : int {
    OpNone = 0, OpAdd, OpSub, OpMul, OpDiv, OpMod, OpPow, OpCat, OpEq, OpNe, OpLt, OpLe, OpGt, OpGe, OpAnd, OpOr,
    // of nested tables
    OpUnionAll, OpUnionDistinct, OpIntersectAll, OpIntersectDistinct, OpExceptAll, OpExceptDistinct, OpMember, OpSubmultiset
};

// ---- INTERVAL values

[[noreturn]] void IntervalTypes(Ctx &c, bool ym)
{
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected INTERVAL YEAR TO MONTH got INTERVAL DAY TO SECOND")
                    : QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH"));
}

// A value as an interval of the kind: an interval of that kind, or text in the canonical form.
Interval ToInterval(Ctx &c, const QVariant &v, bool ym)
{
    // An interval of the other kind is an error and is not converted, as months have no fixed
    // length in days.
    if (IsInterval(v)) {
        const Interval iv = v.value<Interval>();
        if (iv.ym != ym)
            IntervalTypes(c, ym);
        return iv;
    }
    if (v.typeId() == QMetaType::QString) {
        Interval iv;
        // The text is read as a literal from YEAR to MONTH or from DAY to SECOND. The kind is
        // tested again afterwards, because the caller goes on to compute with months or with
        // nanoseconds depending on it.
        if (ParseIntervalLiteral(v.toString().trimmed(), ym ? QStringLiteral("YEAR") : QStringLiteral("DAY"),
                                 ym ? QStringLiteral("MONTH") : QStringLiteral("SECOND"), iv.ym, iv.v)
            && iv.ym == ym)
            return iv;
        Fail(c, 1867, QStringLiteral("the interval is invalid"));
    }
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected INTERVAL YEAR TO MONTH got NUMBER")
                    : QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got NUMBER"));
}

QVariant IntervalValue(bool ym, qint64 v) { return QVariant::fromValue(Interval{ym, v}); }

// A date plus months, as the server adds a YEAR TO MONTH interval: a day the month has not is
// ORA-01839 (ADD_MONTHS would move it to the month's end instead).
QDateTime AddIntervalMonths(Ctx &c, const QDateTime &d, qint64 months)
{
    // Counts in months since year 0, so that carries between month and year need no cases. 31
    // January 2024 plus one month: 24288 + 0 + 1 = 24289, which is year 2024 and month 2; February
    // has no day 31, so ORA-01839 is raised.
    const qint64 total = qint64(d.date().year()) * 12 + (d.date().month() - 1) + months;
    // Division in C++ cuts toward zero, but the year must round down for months before year 0. A
    // total of -1 gives -((1 + 11) / 12) = -1, and the month becomes -1 + 12 + 1 = 12, the
    // December of the year before.
    const int year = int(total >= 0 ? total / 12 : -((-total + 11) / 12));
    const int month = int(total - qint64(year) * 12) + 1;
    const QDate first(year, month, 1);
    if (!first.isValid() || d.date().day() > first.daysInMonth())
        Fail(c, 1839, QStringLiteral("date not valid for month specified"));
    return QDateTime(QDate(year, month, d.date().day()), d.time(), d.timeSpec());
}

// Arithmetic where at least one operand is an interval. The value of an interval is one whole
// number, months or nanoseconds, so sums are integer sums; what mixes the two kinds or has no
// meaning ends as ORA-00932.
QVariant IntervalArith(Ctx &c, int op, const QVariant &a, const QVariant &b)
{
    const bool ia = IsInterval(a), ib = IsInterval(b);
    const bool ym = ia ? a.value<Interval>().ym : b.value<Interval>().ym;
    // datetime + interval, interval + datetime, datetime - interval
    const bool da = !ia && a.typeId() == QMetaType::QDateTime;
    const bool db = !ib && b.typeId() == QMetaType::QDateTime;
    // A date can stand on either side of +, but it must be on the left of -, so interval minus
    // date falls through to the type error at the end.
    if ((da && ib && (op == OpAdd || op == OpSub)) || (db && ia && op == OpAdd)) {
        const QDateTime d = ToDate(c, da ? a : b).toDateTime();
        const Interval iv = (da ? b : a).value<Interval>();
        const qint64 n = op == OpSub ? -iv.v : iv.v;
        // Nanoseconds are cut to the milliseconds a QDateTime holds: 1500000000 become 1500.
        // Months take their own way, as their length depends on the date.
        return iv.ym ? AddIntervalMonths(c, d, n) : d.addMSecs(n / 1000000);
    }
    if (ia && ib && (op == OpAdd || op == OpSub)) {
        const Interval p = a.value<Interval>(), q = ToInterval(c, b, ym);
        qint64 r = 0;
        // The sum is checked because both values may be near the end of 64 bits; a wrapped result
        // would be a valid looking interval of the wrong sign.
        if (op == OpAdd ? __builtin_add_overflow(p.v, q.v, &r) : __builtin_sub_overflow(p.v, q.v, &r))
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return IntervalValue(ym, r);
    }
    // interval * number, number * interval, interval / number: the whole unit cut toward zero
    if ((op == OpMul && ia != ib) || (op == OpDiv && ia && !ib)) {
        const Interval iv = (ia ? a : b).value<Interval>();
        dec::Decimal x{iv.v, 0}, f, r;
        if (!AsDecimal(ToDecimalNum(c, ia ? b : a), f))
            Fail(c, 1722, QStringLiteral("invalid number"));
        if (op == OpDiv) {
            // The test comes before the division, so INTERVAL / 0 is the same ORA-01476 as for
            // numbers.
            if (f.coef == 0)
                Fail(c, 1476);
            dec::Div(x, f, r);
        } else if (!dec::Mul(x, f, r)) {
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        }
        dec::RoundAt(r, 0, false);
        // Cutting at exponent 0 leaves no fraction, so the exponent is not negative and the
        // product is the whole unit count. Five months divided by 2 are 2.5 and become 2 months.
        const dec::i128 whole = r.coef * dec::Pow10(r.exp);
        if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
            Fail(c, 1873, QStringLiteral("the leading precision of the interval is too small"));
        return IntervalValue(iv.ym, qint64(whole));
    }
    // With || both sides are joined as text, the interval in its short form.
    if (op == OpCat)
        return ToText(c, a) + ToText(c, b);
    Fail(c, 932, ym ? QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL YEAR TO MONTH")
                    : QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL DAY TO SECOND"));
}


// Translates an operator's text into its code, OpNone for one that is not listed. The text is
// looked up once for an expression, which then keeps the code in its tree node.
int OpCode(const QString &op)
{
    static const QHash<QString, int> codes{{QStringLiteral("+"), OpAdd},  {QStringLiteral("-"), OpSub},   {QStringLiteral("*"), OpMul},
                                           {QStringLiteral("/"), OpDiv},  {QStringLiteral("MOD"), OpMod}, {QStringLiteral("**"), OpPow},
                                           {QStringLiteral("||"), OpCat}, {QStringLiteral("="), OpEq},    {QStringLiteral("<>"), OpNe},
                                           {QStringLiteral("<"), OpLt},   {QStringLiteral("<="), OpLe},   {QStringLiteral(">"), OpGt},
                                           {QStringLiteral(">="), OpGe},  {QStringLiteral("AND"), OpAnd}, {QStringLiteral("OR"), OpOr},
                                           {QStringLiteral("MULTISET UNION ALL"), OpUnionAll},
                                           {QStringLiteral("MULTISET UNION DISTINCT"), OpUnionDistinct},
                                           {QStringLiteral("MULTISET INTERSECT ALL"), OpIntersectAll},
                                           {QStringLiteral("MULTISET INTERSECT DISTINCT"), OpIntersectDistinct},
                                           {QStringLiteral("MULTISET EXCEPT ALL"), OpExceptAll},
                                           {QStringLiteral("MULTISET EXCEPT DISTINCT"), OpExceptDistinct},
                                           {QStringLiteral("MEMBER"), OpMember}, {QStringLiteral("SUBMULTISET"), OpSubmultiset}};
    return codes.value(op, OpNone);
}

// a ** n for a whole n, each product rounded to 38 digits as Oracle's POWER does.
QVariant DecimalPower(Ctx &c, dec::Decimal a, qint64 n)
{
    const bool invert = n < 0;
    // The absolute value of the smallest 64-bit number does not fit a signed one. Adding 1 before
    // the sign change and 1 after it in unsigned arithmetic gives the right count for it too.
    quint64 k = invert ? quint64(-(n + 1)) + 1 : quint64(n);
    dec::Decimal r{1, 0};
    // Keeps an intermediate product within the digits and the range of a NUMBER. It returns false
    // just for a negative exponent whose power has become too large, as the reciprocal is then
    // below the smallest NUMBER and the result is 0.
    auto check = [&](dec::Decimal &d) {
        dec::Fit(d);
        dec::Normalize(d);
        const int lead = d.coef == 0 ? 0 : dec::Digits(d.coef) + d.exp;
        if (lead > dec::kMaxLead) {
            if (invert)
                return false; // 1 / (beyond the range): below it
            FailOverflow(c);
        }
        if (lead < dec::kMinLead - 1)
            d = dec::Decimal{};
        return true;
    };
    // Squares a and multiplies in the powers whose bit is set, so the exponent 13, binary 1101,
    // takes a, a to the 4th and a to the 8th: a handful of products instead of twelve.
    while (k) {
        if (k & 1) {
            dec::Mul(r, a, r);
            if (!check(r))
                return qlonglong(0);
        }
        k >>= 1;
        // The last squaring is skipped. Its result would not be used, but it could overflow and
        // raise an error for a power that is itself in range.
        if (k) {
            dec::Mul(a, a, a);
            if (!check(a))
                return qlonglong(0);
        }
    }
    if (invert) {
        // Zero to a negative power is a division by zero and is reported as one.
        if (r.coef == 0)
            Fail(c, 1476);
        dec::Div(dec::Decimal{1, 0}, r, r);
    }
    return Num(c, r);
}

// NUMBER arithmetic: exact to 38 significant digits.
QVariant DecimalArith(Ctx &c, int op, const QVariant &x, const QVariant &y)
{
    dec::Decimal p, q, r;
    // A double that is infinite or no number gets ORA-01426 here, as it has no decimal to compute
    // with.
    if (!AsDecimal(x, p) || !AsDecimal(y, q))
        FailOverflow(c);
    switch (op) {
    case OpAdd: dec::Add(p, q, r); break;
    case OpSub: dec::Add(p, q, r, true); break;
    case OpMul: dec::Mul(p, q, r); break;
    case OpDiv:
        if (q.coef == 0)
            Fail(c, 1476);
        dec::Div(p, q, r);
        break;
    case OpMod: {
        // MOD(m, n) = m - n * TRUNC(m / n), with the sign of m
        if (q.coef == 0)
            return x;
        dec::Decimal a = p, b = q;
        // Both numbers are brought to one exponent, after which the remainder of the coefficients
        // is exact: MOD(5.5, 2) is 55 % 20 = 15 with exponent -1, so 1.5. The C++ remainder has
        // the sign of the first operand, which is the sign Oracle gives too.
        if (dec::Align(a, b)) {
            r = dec::Decimal{a.coef % b.coef, a.exp};
            break;
        }
        // Taken when the exponents are too far apart to align within the coefficient. The
        // definition is then computed step by step, with the quotient cut toward zero.
        dec::Decimal t;
        dec::Div(p, q, t);
        dec::RoundAt(t, 0, false);
        dec::Mul(t, q, t);
        dec::Add(p, t, r, true);
        break;
    }
    case OpPow: {
        dec::Normalize(q);
        // A whole exponent of up to 18 digits is computed by multiplication, so 2 ** 10 is exactly
        // 1024. Others, such as 2 ** 0.5, go to the general function.
        if (q.exp >= 0 && dec::Digits(q.coef) + q.exp <= 18)
            return DecimalPower(c, p, qint64(q.coef * dec::Pow10(q.exp)));
        int bad = 0;
        // The error 1428 concerns one argument, and bad tells which: non-zero means the exponent,
        // otherwise the base. The message quotes that one.
        const int err = DecMath(DecFn::Power, p, q, r, &bad);
        if (err == 1428)
            Fail(c, 1428, QStringLiteral("argument '%1' is out of range").arg(QString::fromStdString(dec::OraText(bad ? q : p))));
        if (err)
            FailOverflow(c);
        break;
    }
    default: FailOverflow(c);
    }
    // All branches that computed r end here, where the result is checked against the range of a
    // NUMBER and takes its shortest form.
    return Num(c, r);
}

QVariant Arith(Ctx &c, int op, const QVariant &a, const QVariant &b);

QVariant Arith(Ctx &c, const QString &op, const QVariant &a, const QVariant &b) { return Arith(c, OpCode(op), a, b); }

QVariant Arith(Ctx &c, int op, const QVariant &a, const QVariant &b)
{
    // Integers take the short way: inside the engine a typed value is never a null one.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong && op != OpPow) {
        // Reads the integer from the variant's own storage, which is valid because the type was
        // tested just before. When a sum, difference or product overflows, control falls out of
        // the switch and the decimal path below computes it: 9223372036854775807 + 1 becomes a
        // decimal and no error.
        const qlonglong p = *static_cast<const qlonglong *>(a.constData()), q = *static_cast<const qlonglong *>(b.constData());
        long long r = 0;
        switch (op) {
        case OpAdd:
            if (!__builtin_add_overflow(p, q, &r))
                return qlonglong(r);
            break;
        case OpSub:
            if (!__builtin_sub_overflow(p, q, &r))
                return qlonglong(r);
            break;
        case OpMul:
            if (!__builtin_mul_overflow(p, q, &r))
                return qlonglong(r);
            break;
        case OpMod:
            if (q == 0)
                return p;
            // Dividing the smallest 64-bit number by -1 overflows in the processor, for the
            // remainder as well. The remainder by -1 is 0 anyway, so that divisor does not reach
            // the operation.
            if (q != -1)
                return qlonglong(p % q);
            return qlonglong(0);
        default: break;
        }
    }
    // NULL in, NULL out for arithmetic. This has to stand before the conversions below, which
    // would take NULL for a value.
    if (IsNull(a) || IsNull(b))
        return {};
    if (IsInterval(a) || IsInterval(b))
        return IntervalArith(c, op, a, b);
    // date arithmetic
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        if (op == OpAdd || op == OpSub) {
            // The difference of two dates is a number of days with a fraction: 12 hours are
            // 43200000 ms, and divided by 86400000 that gives 0.5.
            if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime && op == OpSub)
                return DecimalArith(c, OpDiv, qlonglong(ToDate(c, b).toDateTime().msecsTo(ToDate(c, a).toDateTime())), qlonglong(86400000));
            // Reached with one date at least; the other operand counts as days. For date - number
            // the days are negated.
            const bool dateLeft = a.typeId() == QMetaType::QDateTime;
            const QDateTime d = ToDate(c, dateLeft ? a : b).toDateTime();
            double days = AsDouble(ToNum(c, dateLeft ? b : a));
            if (op == OpSub)
                days = -days;
            // Days are turned into milliseconds and rounded, since a fraction such as 1/24 has no
            // exact double: the product for it comes out at 3600000, exactly one hour, instead of
            // a millisecond less.
            return d.addMSecs(qint64(std::llround(days * 86400000.0)));
        }
        Fail(c, 932, QStringLiteral("inconsistent datatypes: expected NUMBER got DATE"));
    }
    const QVariant x = ToNum(c, a), y = ToNum(c, b);
    // The integer path once more, for values that became integers just now, such as the text '5',
    // or that have another integer type. An overflow again falls through to decimals.
    if (IsInt(x) && IsInt(y)) {
        const qlonglong p = x.toLongLong(), q = y.toLongLong();
        long long r = 0;
        if (op == OpAdd && !__builtin_add_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpSub && !__builtin_sub_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpMul && !__builtin_mul_overflow(p, q, &r))
            return qlonglong(r);
        if (op == OpDiv) {
            if (q == 0)
                Fail(c, 1476);
            // A quotient that comes out even stays an integer: 6 / 2 is 3, while 7 / 2 goes on to
            // the decimals and gives 3.5. A divisor of -1 goes there too, as the smallest 64-bit
            // number has no positive counterpart.
            if (q != -1 && p % q == 0)
                return qlonglong(p / q);
        }
        if (op == OpMod) {
            if (q == 0)
                return p;
            if (q != -1)
                return qlonglong(p % q);
            return qlonglong(0);
        }
    }
    if (IsBinary(x) || IsBinary(y)) { // with a BINARY_DOUBLE the arithmetic is IEEE
        const double p = AsDouble(x), q = AsDouble(y);
        if (op == OpAdd)
            return p + q;
        if (op == OpSub)
            return p - q;
        if (op == OpMul)
            return p * q;
        // By IEEE rules a division by zero gives infinity or NaN here and no ORA-01476, which
        // belongs to NUMBER arithmetic.
        if (op == OpDiv)
            return p / q;
        if (op == OpMod)
            return q == 0 ? p : std::fmod(p, q);
        return std::pow(p, q);
    }
    return DecimalArith(c, op, x, y);
}

// A name as SQL text: plain names as they are, others quoted.
QString SqlName(const QString &n)
{
    // Names reach this point in the form the catalog holds. One with lower-case letters, blanks or
    // other characters has to be quoted, or the SQL parser would fold it to upper case: My Tab
    // becomes "My Tab", and a quote inside is doubled.
    for (const QChar ch : n)
        if (!(ch.isUpper() || ch.isDigit() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch == QLatin1Char('#')))
            return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return n;
}

// Turns the three-valued result of a condition into a value: unknown becomes NULL.
QVariant Truth(std::optional<bool> b) { return b ? QVariant(*b) : QVariant(); }

// Reads a condition's value. NULL gives no value, so callers write "b && *b" for "is true". A
// value that is not a BOOLEAN is a type error at the position p, as PL/SQL does not take numbers
// for conditions.
std::optional<bool> AsBool(Ctx &c, const QVariant &v, Pos p)
{
    if (IsNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        FailCompile(p, QStringLiteral("PLS-00382: expression is of wrong type"));
    Q_UNUSED(c);
    return v.toBool();
}

// ---- the interpreter

class Interp
{
public:
    // An interpreter works on one context and keeps no results of its own; values, frames and flow
    // all live in the context, which must outlive it.
    explicit Interp(Ctx &c) : C(c) {}

    Flow execBlock(Scope &parent, const Block &b, Scope *paramScope = nullptr);
    Flow execBody(Scope &sc, const Body &body);
    void declareAll(Scope &sc, const std::vector<DeclP> &decls) { declare(sc, decls); }
    QVariant eval(Scope &sc, const Expr &e);
    QVariant callStoredFunction(Scope &sc, const Expr &e);

private:
    Ctx &C;

    // A resolved assignment target. Either v points at the live value in a scope, record or
    // collection, with type saying how to convert to it, or isBind is set and bind names a host
    // variable. The pointer is meant for use at once: later changes of the container may
    // invalidate it.
    struct LRef
    {
        QVariant *v = nullptr;
        RTypeP type;
        bool isBind = false;
        BindParam *bind = nullptr;
    };

    void declare(Scope &sc, const std::vector<DeclP> &decls);
    RTypeP resolveType(Scope &sc, const TypeSpec &t, Pos p, bool unconstrained = false);
    RTypeP rowType(const QStringList &parts, Pos p);
    RTypeP columnType(const ColumnInfo &ci);
    Flow execStmt(Scope &sc, const Stmt &st);
    Flow loopBody(Scope &sc, const Stmt &st, bool &stop);
    void checkBreak();

    Slot *resolveHead(Scope &sc, const std::vector<Seg> &segs, size_t &i);
    QVariant evalName(Scope &sc, const Expr &e);
    bool plsIntegerExpr(Scope &sc, const Expr &e);
    bool charExpr(Scope &sc, const Expr &e);
    QString valueText(Scope &sc, const Expr &e, const QVariant &v);
    char valueFamily(Scope &sc, const Expr &e);
    int overloadScore(Scope &sc, Slot &slot, const Subprogram &cand, const Seg &seg, size_t positional);
    QVariant applySegs(Scope &sc, QVariant v, RTypeP t, const std::vector<Seg> &segs, size_t i, Pos p);
    LRef lvalue(Scope &sc, const Expr &e, size_t end = size_t(-1));
    void assign(const LRef &r, const QVariant &v);
    BindParam *findBind(const QString &name, Pos p);
    QVariant *triggerValue(const Expr &e, bool write, RTypeP *type);
    bool triggerPredicate(Scope &sc, const Expr &e, QVariant &r);

    QVariant callSub(Scope &sc, Slot &slot, const Seg &seg, bool function, Pos p, const QString &unit = QString());
    Slot *storedMember(const std::vector<Seg> &segs, size_t &used, QString &unit, Pos p);
    Slot *wholeStoredMember(const QStringList &name, Pos p);
    Slot *exceptionSlot(Scope &sc, const QStringList &name, Pos p);
    Slot *packageMember(const QString &owner, const QString &pkg, const Seg &member, QString &unit, Pos p);
    QString loadSource(const QString &owner, const QString &name, const QString &type);
    void Revalidate(const QString &owner, const QString &name, const QString &type, const QString &text);
    bool callBuiltin(Scope &sc, const QStringList &name, const Seg *seg, bool function, QVariant &result, Pos p);
    bool nativeFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &result, Pos p);
    QVariant sqlFunction(Scope &sc, const Expr &e);
    QVariant arg(Scope &sc, const Seg &seg, int i) { return i < int(seg.args.size()) ? eval(sc, *seg.args[size_t(i)]) : QVariant(); }

    // embedded SQL
    struct Prepared
    {
        QString text; // with the PL/SQL names as :PLSQL_Bn binds
        std::vector<ExprP> binds;
        // How many INTO targets the RETURNING clause has; 0 when the statement has none. The ROWID
        // that may be added to the clause is not counted.
        int returning = 0;
        QString target;            // the DML's table as SQL text
        QStringList returningCols; // the RETURNING items, for LOB locators
        // Set when the ROWID was added as the last RETURNING item. assignReturning then takes that
        // last column off the row before it fills the targets.
        bool rowidReturned = false;
    };
    QVariant lobRead(const LobRef &l);
    void lobWrite(const LobRef &l, const QVariant &v);
    const Prepared &prepare(Scope &sc, const SqlText &q);
    QString expandRecordDml(Scope &sc, const QString &text, const std::vector<Token> &toks);
    std::shared_ptr<Translation> translate(const QString &text, Pos p = {});
    void checkMutating(const Translation &t);
    bool preparedBind(Scope &sc, const QString &name, const std::vector<ExprP> &binds, QVariant &v);
    void bindAll(Scope &sc, sqlite3_stmt *st, const Translation &t, const std::vector<ExprP> &binds,
                 const std::vector<QVariant> *positional = nullptr);
    QVariant columnValue(sqlite3_stmt *st, int i, const Translation &t);
    void execSql(Scope &sc, const SqlText &q, Pos p);
    // The cached statement for the SQL; a failure to prepare raises its Oracle error on the text shown.
    sqlite3_stmt *prepared(const QString &sql, const QString &shown)
    {
        // A transaction that gave the write lock up while the block waited for a lock sees its
        // rows again (see the locking model).
        C.s.ensureInflated(false);
        sqlite3_stmt *st = C.st.statement(sql);
        if (!st)
            ThrowMapped(C.s, sqlite3_errcode(C.s.db()), sql, shown);
        return st;
    }
    // RETURNING INTO: the rows' values to their targets; a LOB target gets a locator of the row.
    void assignReturning(Scope &sc, const std::vector<ExprP> &returningInto, bool bulk, std::vector<std::vector<QVariant>> &rows);
    void runDml(Scope &sc, const Translation &t, const std::vector<ExprP> &binds, const std::vector<ExprP> &returningInto,
                bool bulk, const std::vector<QVariant> *positional);
    void selectInto(Scope &sc, const Translation &t, const std::vector<ExprP> &binds, const std::vector<ExprP> &into,
                    bool bulk, const std::vector<QVariant> *positional, Pos p);
    void intoTargets(Scope &sc, const std::vector<ExprP> &into, const std::vector<QVariant> &row);
    void ensureSavepoint();
    // SELECT ... FOR UPDATE: the transaction and its locks, waiting for another's as a
    // statement does.
    void lockForUpdate(const Translation &t, const std::function<void(sqlite3_stmt *)> &bind);
    void execImmediate(Scope &sc, const Stmt &st);

    // cursors
    std::shared_ptr<CursorRt> openCursor(Scope &sc, Slot *slot, const SqlText *inlineQuery,
                                         const std::vector<ExprP> &args, Pos p);
    bool fetchRow(CursorRt &cur, const Translation &t, std::vector<QVariant> &row);
    RTypeP cursorRowType(CursorRt &cur);
    QVariant rowRecord(const RTypeP &t, std::vector<QVariant> row);
    // Types and positions of a cursor's columns come from the translation the cursor itself keeps,
    // since the same query text can be open several times.
    std::shared_ptr<Translation> m_lastCursorT;
    const Prepared *m_dml = nullptr; // the embedded DML that runs
    Slot *cursorSlot(Scope &sc, const QStringList &name, Pos p, bool variables = false);
    Slot *cursorTarget(Scope &sc, const Stmt &st, LRef &var);
    CursorP heldCursor(const LRef &var);
    CursorP openDynamic(Scope &sc, const Stmt &st);

    void raise(Scope &sc, const Stmt &st);
    void forall(Scope &sc, const Stmt &st);
    bool timestampExpr(Scope &sc, const Expr &e);
    CollectionP nestedTable(const QVariant &v, Pos p);
    bool sameElement(const QVariant &a, const QVariant &b);
    std::vector<QVariant> distinctElements(const Collection &c);
    QVariant multisetOp(int op, const QVariant &a, const QVariant &b, Pos p);
    void collectionMethod(Scope &sc, Slot &var, const Seg &m, Pos p);
    bool matches(Scope &sc, const Handler &h, const PErr &e);
    void output(const QString &line);
};

// Ends the call when the user has cancelled it. It is called before each statement, after loop
// passes, on a GOTO and while sleeping, so that code without SQL can be stopped too. The request
// is cleared first, or the next call would be cancelled as well.
void Interp::checkBreak()
{
    if (C.s.breakRequested()) {
        C.s.clearBreak();
        PErr e;
        e.code = 1013;
        e.msg = EOraError::Format(1013, OraText(1013));
        e.fatal = true; // a runaway loop cannot catch its own cancel
        throw e;
    }
}

// ---- declarations and types

RTypeP Interp::columnType(const ColumnInfo &ci)
{
    // The catalog gives TIMESTAMP together with its precision. The type tests elsewhere compare
    // with the bare name, so the rest is cut off.
    QString n = ci.dataType.toUpper();
    if (n.startsWith(QLatin1String("TIMESTAMP")))
        n = QStringLiteral("TIMESTAMP");
    // A column declared in characters, and the national types, are limited by their character
    // length; others by their length in bytes. The flag goes along with the length, since Coerce
    // has to count in the same unit.
    const bool chars = ci.charUsed || n == QLatin1String("NVARCHAR2") || n == QLatin1String("NCHAR");
    const int len = chars && ci.charLength > 0 ? ci.charLength : ci.length;
    return Scalar(n, len, ci.precision, ci.scale, chars);
}

// The record type of a table or view for %ROWTYPE. parts is a name or an owner and a name; without
// an owner the current schema is taken. The fields come in the order of the catalog's columns, and
// rows are matched to them by position.
RTypeP Interp::rowType(const QStringList &parts, Pos p)
{
    const QString owner = parts.size() > 1 ? parts[0] : C.s.schema();
    const QString name = parts.last();
    ResolvedObject ro;
    if (parts.size() > 2 || !C.s.resolve(owner, name, ro) || (ro.type != QLatin1String("TABLE") && ro.type != QLatin1String("VIEW")))
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(parts.join(QLatin1Char('.'))));
    auto t = std::make_shared<RType>();
    t->kind = RType::Record;
    t->name = ro.owner + QLatin1Char('.') + ro.name;
    for (const ColumnInfo &ci : C.s.columns(ro.owner, ro.name)) {
        t->fieldNames << ci.name;
        t->fieldSyms.push_back(Sym(ci.name));
        t->fieldTypes.push_back(columnType(ci));
    }
    return t;
}

// Turns a declared type into the runtime's descriptor. unconstrained is set for parameters and
// return types, which are written without a length, so VARCHAR2 alone is accepted there and is
// PLS-00215 elsewhere.
RTypeP Interp::resolveType(Scope &sc, const TypeSpec &ts, Pos p, bool unconstrained)
{
    RTypeP out;
    switch (ts.kind) {
    case TypeSpec::Scalar: {
        QString n = ts.name;
        const bool national = n == QLatin1String("NVARCHAR2") || n == QLatin1String("NCHAR");
        // The variants of VARCHAR2 become one name here. That NVARCHAR2 counts in characters is
        // remembered in national, which was read before the name changed.
        if (n == QLatin1String("VARCHAR") || n == QLatin1String("STRING") || n == QLatin1String("NVARCHAR2"))
            n = QStringLiteral("VARCHAR2");
        if ((n == QLatin1String("VARCHAR2") || n == QLatin1String("RAW")) && ts.length <= 0 && !unconstrained)
            FailCompile(p, QStringLiteral("PLS-00215: String length constraints must be in range (1 .. 32767)"));
        // The unit of the length: units 1 stands for CHAR written in the declaration, 0 for no
        // unit written, in which case the session's NLS_LENGTH_SEMANTICS decides.
        out = Scalar(n, ts.length, ts.precision, ts.scale,
                     national || ts.units == 1
                         || (ts.units == 0 && C.s.nls.value(QStringLiteral("NLS_LENGTH_SEMANTICS")) == QLatin1String("CHAR")));
        if (n == QLatin1String("SYS_REFCURSOR")) {
            auto t = std::make_shared<RType>(*out);
            t->kind = RType::RefCursor;
            out = t;
        }
        break;
    }
    case TypeSpec::PctType: {
        // %TYPE looks for a PL/SQL variable first, including a record field behind it, then for a
        // variable of a package, and last for a table column, so a local variable hides a table of
        // the same name.
        size_t i = 0;
        std::vector<Seg> segs = SegsOf(ts.ref);
        Slot *head = resolveHead(sc, segs, i);
        if (!head && segs.size() > 1) {
            // a package's variable
            QString unit;
            head = storedMember(segs, i, unit, p);
            // A package member that is not a variable has no type to take, so it is dropped and
            // the name is tried as a table's column.
            if (head && head->kind != Slot::Var)
                head = nullptr;
        }
        if (Slot *sl = head; sl && sl->kind == Slot::Var) {
            RTypeP t = sl->type;
            // Walks from the variable to the field that is named, one record type at a time;
            // rec.addr.city%TYPE takes two steps. A part that is no field raises PLS-00302.
            for (; i < segs.size() && t; ++i) {
                const int f = t->kind == RType::Record ? t->field(segs[i].sym) : -1;
                if (f < 0)
                    FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(segs[i].name));
                t = t->fieldTypes[size_t(f)];
            }
            // A field of a cursor's row carries no declared type. A variable declared after it
            // gets the widest text type, so that any text fits.
            out = t ? t : Scalar(QStringLiteral("VARCHAR2"), 32767);
            break;
        }
        if (ts.ref.size() < 2)
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(ts.ref.join(QLatin1Char('.'))));
        // The last part is the column and what stands before it is the table, with or without an
        // owner.
        const RTypeP row = rowType(ts.ref.mid(0, ts.ref.size() - 1), p);
        const int f = row->field(Sym(ts.ref.last()));
        if (f < 0)
            FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(ts.ref.last()));
        out = row->fieldTypes[size_t(f)];
        break;
    }
    case TypeSpec::PctRowType: {
        // A single name, or a dotted one whose first part is no local name, may be a cursor. If it
        // is none, the name is taken as a table or view below.
        if (ts.ref.size() == 1 || (ts.ref.size() > 1 && !sc.lookup(Sym(ts.ref[0])))) {
            Slot *sl = ts.ref.size() == 1 ? sc.lookup(Sym(ts.ref[0])) : nullptr;
            if (ts.ref.size() > 1)
                sl = wholeStoredMember(ts.ref, p); // a package's cursor
            if (sl && sl->kind == Slot::Cursor) {
                // The row of a cursor: its query described without running it.
                auto cur = openCursor(sc, sl, nullptr, {}, p);
                // The names and number of the columns are known once the query is prepared, so no
                // row is fetched. The cursor is closed right after and does not touch the declared
                // cursor's own state.
                out = cursorRowType(*cur);
                cur->close();
                break;
            }
        }
        out = rowType(ts.ref, p);
        break;
    }
    case TypeSpec::Named: {
        // A type of the enclosing scopes hides a package's. A name that exists but is not a type
        // is reported like an undeclared one.
        Slot *sl = sc.lookup(Sym(ts.name));
        if (!sl && ts.name.contains(QLatin1Char('.')))
            sl = wholeStoredMember(ts.name.split(QLatin1Char('.')), p); // a package's type: PKG.T, OWNER.PKG.T
        if (!sl || sl->kind != Slot::Type)
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(ts.name));
        out = sl->type;
        break;
    }
    }
    // NOT NULL is a property of this declaration alone. The descriptor may be shared with the
    // named type and its other variables, so the flag goes on a copy.
    if (ts.notNull && out && !out->notNull) {
        auto t = std::make_shared<RType>(*out);
        t->notNull = true;
        out = t;
    }
    return out;
}

// Carries out the declarations in their order, each seeing the names declared before it. Initial
// values are evaluated here, so a declaration can run code and raise errors; the line is set first
// for their trace.
void Interp::declare(Scope &sc, const std::vector<DeclP> &decls)
{
    for (const DeclP &dp : decls) {
        const Decl &d = *dp;
        C.frame().line = d.pos.line;
        switch (d.kind) {
        case DK::Var: {
            Slot s;
            s.sym = d.sym;
            s.type = resolveType(sc, d.type, d.pos);
            s.constant = d.constant;
            // The value is computed before the slot joins the scope, so in "x NUMBER := x" the
            // right side means an x of an outer block.
            s.value = d.init ? Coerce(C, eval(sc, *d.init), s.type) : DefaultValue(s.type);
            if (!d.init && IsRecord(s.value)) {
                const RecordP r = s.value.value<RecordP>();
                // Default expressions of a record type are evaluated for each variable anew, as
                // they may call functions. A variable with an initial value of its own skips them.
                for (size_t k = 0; k < s.type->fieldDefaults.size(); ++k)
                    if (const Expr *def = s.type->fieldDefaults[k])
                        r->vals[k] = Coerce(C, eval(sc, *def), s.type->fieldTypes[k]);
            }
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Exception: {
            Slot s;
            s.kind = Slot::Exception;
            s.sym = d.sym;
            // The address of the declaration is the identity of a user exception. Two blocks that
            // declare the same name have different exceptions, and a handler for one does not
            // catch the other.
            s.excId = &d;
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::ExceptionInit: {
            Slot *s = sc.find(d.sym);
            if (!s || s->kind != Slot::Exception)
                FailCompile(d.pos, QStringLiteral("PLS-00109: unknown exception name '%1' in PRAGMA EXCEPTION_INIT").arg(d.exceptionName));
            if (d.code != 100 && (d.code >= 0 || d.code < -1000000))
                FailCompile(d.pos, QStringLiteral("PLS-00701: illegal ORACLE error number %1 for PRAGMA EXCEPTION_INIT").arg(d.code));
            // Codes are kept positive throughout the runtime, so -20001 is stored as 20001. The
            // ANSI code 100 means no data found, which is error 1403 here.
            s->excCode = d.code == 100 ? 1403 : -d.code;
            break;
        }
        case DK::Cursor: {
            Slot s;
            s.kind = Slot::Cursor;
            s.sym = d.sym;
            s.decl = &d;
            // A cursor's query is resolved where the cursor is declared and not where it is
            // opened, so the scope is kept as an address. It has to stay in place for as long as
            // the cursor can be used.
            s.declScope = &sc;
            s.cursor = std::make_shared<CursorRt>();
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Type: {
            auto t = std::make_shared<RType>();
            switch (d.typeKind) {
            case Decl::Record:
                t->kind = RType::Record;
                t->name = d.name;
                for (const Param &f : d.fields) {
                    t->fieldNames << f.name;
                    t->fieldSyms.push_back(f.sym);
                    t->fieldTypes.push_back(resolveType(sc, f.type, d.pos));
                    // A pointer into the program tree, or null for a field without a default. The
                    // tree owns the expression and outlives the type.
                    t->fieldDefaults.push_back(f.deflt.get());
                }
                break;
            case Decl::Table:
            case Decl::Varray:
                t->kind = RType::Collection;
                t->name = d.name;
                t->element = resolveType(sc, d.element, d.pos);
                t->assoc = !d.indexBy.name.isEmpty();
                // An INDEX BY type other than the three integer names listed means text keys. The
                // flag decides which map of the collection is used.
                t->stringIndex = t->assoc && d.indexBy.name != QLatin1String("PLS_INTEGER")
                    && d.indexBy.name != QLatin1String("BINARY_INTEGER") && d.indexBy.name != QLatin1String("SIMPLE_INTEGER");
                // For a varray the parser leaves the maximum count in code. 0 stands for no limit,
                // so nested tables and associative arrays are not checked.
                t->limit = d.typeKind == Decl::Varray ? d.code : 0;
                break;
            case Decl::RefCursor:
                // The row type a strong REF CURSOR names is not checked against its queries.
                t->kind = RType::RefCursor;
                t->name = d.name;
                break;
            case Decl::Alias: {
                // A subtype is a copy of its base type under a slot of its own. It keeps the base
                // type's name, so the checks by name and class work as for the base.
                RTypeP base = resolveType(sc, d.element, d.pos);
                *t = *base;
                break;
            }
            }
            Slot s;
            s.kind = Slot::Type;
            s.sym = d.sym;
            s.type = t;
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Subprogram: {
            // Overloads of one name share a slot, whose list holds the candidates; callSub chooses
            // among them for a call.
            Slot *s = sc.find(d.sym);
            if (!s || s->kind != Slot::Sub) {
                Slot n;
                n.kind = Slot::Sub;
                n.sym = d.sym;
                n.declScope = &sc;
                sc.names.push_back(std::move(n));
                s = &sc.names.back();
            }
            // A body replaces its forward declaration (same parameter count).
            bool replaced = false;
            for (const Subprogram *&o : s->subs)
                if (!o->block && o->params.size() == d.sub->params.size() && d.sub->block) {
                    o = d.sub.get();
                    replaced = true;
                }
            // A declaration that did not fill in an earlier one is a further overload, or a
            // forward declaration that waits for its body.
            if (!replaced)
                s->subs.push_back(d.sub.get());
            break;
        }
        }
    }
}

// ---- blocks and statements

Flow Interp::execBlock(Scope &parent, const Block &b, Scope *paramScope)
{
    // Each run of a block has its own scope, which is what makes recursion work: the variables of
    // an outer activation stay as they are. For a subprogram its parameters' scope takes the place
    // of the parent.
    Scope sc;
    sc.parent = paramScope ? paramScope : &parent;
    sc.labelSym = b.label.isEmpty() ? 0 : Sym(b.label);
    // This stands outside the try on purpose of the language rule: an error in a block's
    // declarations is not handled by the block's own handlers but goes to the enclosing block.
    declare(sc, b.decls);
    try {
        return execBody(sc, b.body);
    } catch (PErr &e) {
        // Compile errors, cancels and lost connections are fatal and pass all handlers. Without
        // handlers there is nothing to try either, so the exception goes on with its trace as it
        // is.
        if (e.fatal || b.handlers.empty())
            throw;
        // The handlers are tried in the order written and the first match runs. When it ends
        // normally the block ends normally and the exception is over.
        for (const Handler &h : b.handlers) {
            if (!matches(sc, h, e))
                continue;
            Frame &fr = C.frame();
            const PErr *saved = fr.handling;
            // The exception is copied, as the handler may run long and raise others. SQLCODE,
            // SQLERRM and a plain RAISE read this copy through the frame.
            const PErr caught = e;
            const size_t depth = C.frames.size();
            fr.handling = &caught;
            // Puts back what was handled before, so that after an inner block's handler the outer
            // handler sees its own error again. The frame is found by its index, because calls
            // inside the handler may have moved the vector and made the reference fr invalid.
            const auto restore = qScopeGuard([&] {
                if (C.frames.size() >= depth)
                    C.frames[depth - 1].handling = saved;
            });
            // An error raised here leaves the block; the sibling handlers are not tried for it,
            // since this code is already past the try.
            return execBody(sc, h.body);
        }
        throw;
    }
}

bool Interp::matches(Scope &sc, const Handler &h, const PErr &e)
{
    if (h.others)
        return true;
    for (const QStringList &n : h.names) {
        const QString name = n.last();
        if (Slot *s = exceptionSlot(sc, n, {C.frame().line, 1})) {
            // The number is compared just when the exception has one. Without that test two user
            // exceptions, both with code 0, would match each other.
            if (e.user == s->excId || (s->excCode && e.code == s->excCode))
                return true;
            // A declared name hides the predefined one: with an own NO_DATA_FOUND in scope, the
            // handler for it does not catch ORA-01403.
            continue;
        }
        if (n.size() == 1 || (n.size() == 2 && n[0] == QLatin1String("STANDARD"))) {
            const int code = PredefinedCode(name);
            if (!code)
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n.join(QLatin1Char('.'))));
            if (e.code == code)
                return true;
        }
    }
    return false;
}

// A declared exception: a name in scope, or a package's (PKG.E, OWNER.PKG.E).
Slot *Interp::exceptionSlot(Scope &sc, const QStringList &name, Pos p)
{
    if (name.size() == 1) {
        Slot *s = sc.lookup(Sym(name[0]));
        return s && s->kind == Slot::Exception ? s : nullptr;
    }
    // STANDARD.NAME names a predefined exception explicitly, so no declared one is looked for and
    // the caller goes on to the predefined list.
    if (name[0] == QLatin1String("STANDARD"))
        return nullptr;
    Slot *s = wholeStoredMember(name, p);
    return s && s->kind == Slot::Exception ? s : nullptr;
}

// Runs statements in order until one ends other than normally, and hands that result up. GOTO is
// settled here, since a label belongs to a sequence of statements.
Flow Interp::execBody(Scope &sc, const Body &body)
{
    for (size_t k = 0; k < body.size(); ++k) {
        const Flow f = execStmt(sc, *body[k]);
        if (f == Flow::Goto) {
            // a label of this sequence of statements, before or after the GOTO
            const auto it = std::find_if(body.begin(), body.end(), [&](const StmtP &s) { return s->at == C.flowLabel; });
            // The label is not in this sequence, so the jump goes up to the enclosing one. When
            // none has it, the subprogram or the block reports PLS-00375.
            if (it == body.end())
                return f;
            C.flowLabel.clear();
            // One less than the target, because the loop adds 1 before the next pass. For a label
            // on the first statement the unsigned value wraps around and the addition brings it
            // back to 0.
            k = size_t(it - body.begin()) - 1;
            // A loop built from GOTO passes no loop statement, so a cancel is looked for at the
            // jump.
            checkBreak();
            continue;
        }
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

// Runs one pass of a loop body; stop is set when the loop must end.
Flow Interp::loopBody(Scope &sc, const Stmt &st, bool &stop)
{
    stop = false;
    const Flow f = execBody(sc, st.body);
    if (f == Flow::Exit) {
        // An EXIT without a label or with this loop's label ends here. With another label the flow
        // and the label go up unchanged, ending the inner loops on the way until the loop of that
        // name takes it.
        if (C.flowLabel.isEmpty() || C.flowLabel == st.label) {
            C.flowLabel.clear();
            stop = true;
            return Flow::Normal;
        }
        return f;
    }
    if (f == Flow::Continue) {
        // CONTINUE ends just this pass: stop remains false and the caller goes on to the next one.
        // For an outer loop's label it goes up like EXIT.
        if (C.flowLabel.isEmpty() || C.flowLabel == st.label) {
            C.flowLabel.clear();
            return Flow::Normal;
        }
        return f;
    }
    if (f == Flow::Return || f == Flow::Goto)
        return f;
    return Flow::Normal;
}

// Runs one statement. It sets the line for error traces, checks for a cancel and translates errors
// of the SQL side into PL/SQL exceptions. A kind of statement that leaves the switch without
// returning is reported as PLS-00103.
Flow Interp::execStmt(Scope &sc, const Stmt &st)
{
    checkBreak();
    C.frame().line = st.pos.line;
    // The conversion happens at the innermost statement, while its line is still current. The
    // enclosing statements then see a PErr and pass it on unchanged.
    try {
        switch (st.kind) {
        case SK::Null: return Flow::Normal;
        case SK::Assign: {
            const Expr &tg = *st.target;
            if (tg.kind == EK::Name && tg.segs.size() == 1 && !tg.segs[0].call) {
                // the common "v := expr" without building a reference
                if (Slot *v = sc.lookup(tg.segs[0].sym); v && v->kind == Slot::Var && !v->constant) {
                    QVariant val = eval(sc, *st.value);
                    if (val.typeId() == QMetaType::QDateTime && v->type && (v->type->cls() & 4))
                        val = valueText(sc, *st.value, val); // a TIMESTAMP keeps its format as text
                    v->value = Coerce(C, val, v->type);
                    return Flow::Normal;
                }
            }
            // Fields, elements, binds and package variables take this way. The target is resolved
            // before the value is evaluated.
            const LRef r = lvalue(sc, *st.target);
            assign(r, eval(sc, *st.value));
            return Flow::Normal;
        }
        case SK::If: {
            for (size_t i = 0; i < st.conds.size(); ++i) {
                // NULL counts as not true, so a condition that is unknown goes on to the next
                // ELSIF or to ELSE.
                const auto b = AsBool(C, eval(sc, *st.conds[i]), st.conds[i]->pos);
                if (b && *b)
                    return execBody(sc, st.bodies[i]);
            }
            if (st.hasElse)
                return execBody(sc, st.bodies.back());
            return Flow::Normal;
        }
        case SK::Case: {
            // The selector is evaluated once, before the branches. If it is NULL it matches no
            // WHEN, not even WHEN NULL, because the comparison is unknown.
            const QVariant sel = st.value ? eval(sc, *st.value) : QVariant();
            for (size_t i = 0; i < st.conds.size(); ++i) {
                const QVariant w = eval(sc, *st.conds[i]);
                bool hit = false;
                if (st.value) {
                    const auto r = Compare(C, sel, w);
                    hit = r && *r == 0;
                } else {
                    const auto b = AsBool(C, w, st.conds[i]->pos);
                    hit = b && *b;
                }
                if (hit)
                    return execBody(sc, st.bodies[i]);
            }
            if (st.hasElse)
                return execBody(sc, st.bodies.back());
            // A CASE statement without a match and without ELSE is ORA-06592. The CASE expression
            // gives NULL in the same situation.
            Fail(C, 6592);
        }
        case SK::Loop: {
            for (;;) {
                bool stop = false;
                const Flow f = loopBody(sc, st, stop);
                if (f != Flow::Normal)
                    return f;
                if (stop)
                    return Flow::Normal;
                // A loop with an empty path through its body still has to be stoppable, so each
                // pass checks for a cancel.
                checkBreak();
            }
        }
        case SK::While: {
            for (;;) {
                // The body has moved the line on. An error in the condition belongs to the line of
                // the WHILE, on later passes as well as on the first.
                C.frame().line = st.pos.line;
                const auto b = AsBool(C, eval(sc, *st.value), st.value->pos);
                if (!b || !*b)
                    return Flow::Normal;
                bool stop = false;
                const Flow f = loopBody(sc, st, stop);
                if (f != Flow::Normal)
                    return f;
                if (stop)
                    return Flow::Normal;
                checkBreak();
            }
        }
        case SK::ForNum: {
            // The bounds are evaluated once before the loop; changing the variables in them
            // afterwards does not change the number of passes.
            const QVariant lo = ToNum(C, eval(sc, *st.lo)), hi = ToNum(C, eval(sc, *st.hi));
            if (IsNull(lo) || IsNull(hi))
                FailValue(C, QStringLiteral("invalid LOOP bounds"));
            const qint64 a = ToInt64(C, lo), b = ToInt64(C, hi);
            Scope ls;
            ls.parent = &sc;
            ls.labelSym = st.label.isEmpty() ? 0 : Sym(st.label);
            Slot v;
            v.sym = st.varSym;
            v.type = Scalar(QStringLiteral("PLS_INTEGER"));
            // Marked constant, the loop variable cannot be assigned to in the body. The loop
            // itself writes through the reference val, past that check.
            v.constant = true;
            ls.names.push_back(std::move(v));
            QVariant &val = ls.names.back().value;
            // FOR i IN REVERSE 1 .. 3 runs 3, 2, 1: the bounds are written low to high and just
            // the direction changes. With the low bound above the high one no pass is made in
            // either direction.
            for (qint64 i = st.reverse ? b : a; st.reverse ? i >= a : i <= b; st.reverse ? --i : ++i) {
                val = qlonglong(i);
                bool stop = false;
                const Flow f = loopBody(ls, st, stop);
                if (f != Flow::Normal)
                    return f;
                if (stop)
                    break;
                checkBreak();
            }
            return Flow::Normal;
        }
        case SK::ForCursor: {
            // A loop over a query written in place has no slot; a loop over a declared cursor uses
            // the slot for its parameters and attributes.
            Slot *slot = st.sql ? nullptr : cursorSlot(sc, st.cursor, st.pos);
            auto cur = openCursor(sc, slot, st.sql.get(), st.cursorArgs, st.pos);
            if (slot) // its attributes and CURRENT OF read it while the loop runs
                slot->cursor = cur;
            // Runs however the loop is left: at the end of the rows, by EXIT, RETURN or GOTO, or
            // by an exception. The declared cursor gets a new, closed state, so it can be opened
            // again afterwards.
            const auto closer = qScopeGuard([&] {
                cur->close();
                if (slot)
                    slot->cursor = std::make_shared<CursorRt>();
            });
            const std::shared_ptr<Translation> t = cur->t;
            const RTypeP rt = cursorRowType(*cur);
            Scope ls;
            ls.parent = &sc;
            ls.labelSym = st.label.isEmpty() ? 0 : Sym(st.label);
            Slot v;
            v.sym = st.varSym;
            v.type = rt;
            ls.names.push_back(std::move(v));
            std::vector<QVariant> row;
            while (fetchRow(*cur, *t, row)) {
                // Each row gets a record of its own, so a copy the body stored away is not changed
                // by the next fetch.
                ls.names.back().value = rowRecord(rt, row);
                bool stop = false;
                const Flow f = loopBody(ls, st, stop);
                if (f != Flow::Normal)
                    return f;
                if (stop)
                    break;
                checkBreak();
            }
            return Flow::Normal;
        }
        case SK::Exit:
        case SK::Continue: {
            if (st.value) {
                const auto b = AsBool(C, eval(sc, *st.value), st.value->pos);
                // Without a true condition EXIT WHEN and CONTINUE WHEN do nothing; NULL counts as
                // not true.
                if (!b || !*b)
                    return Flow::Normal;
            }
            C.flowLabel = st.label.isEmpty() ? QString() : st.label;
            // Kept for the message: when no loop takes the flow, the error is found at the end of
            // the subprogram, far from the statement.
            C.gotoPos = st.pos;
            return st.kind == SK::Exit ? Flow::Exit : Flow::Continue;
        }
        case SK::Return:
            // The value is evaluated here but converted to the function's return type in callSub,
            // which knows the type. A RETURN without a value leaves NULL.
            C.retVal = st.value ? eval(sc, *st.value) : QVariant();
            return Flow::Return;
        case SK::Goto:
            C.flowLabel = st.label;
            C.gotoPos = st.pos;
            return Flow::Goto;
        case SK::Raise: raise(sc, st); return Flow::Normal;
        case SK::Sql: execSql(sc, *st.sql, st.pos); return Flow::Normal;
        case SK::Call: {
            // The name of a call is tried as a subprogram in scope, then as a collection's method,
            // then as a built-in package, and last as a stored unit. An own procedure so hides a
            // stored one of the same name.
            const Expr &e = *st.value;
            size_t i = 0;
            // The name must be used up entirely by the subprogram: for p.q the part after a found
            // p would be left over, and the statement is then no call of p.
            if (Slot *s = resolveHead(sc, e.segs, i); s && s->kind == Slot::Sub && i == e.segs.size()) {
                callSub(sc, *s, e.segs[i - 1], false, e.pos);
                return Flow::Normal;
            } else if (s && s->kind == Slot::Var && i + 1 == e.segs.size() && !e.segs[i - 1].call && s->type
                       && s->type->kind == RType::Collection) {
                collectionMethod(sc, *s, e.segs[i], e.pos);
                return Flow::Normal;
            } else if (s && s->kind == Slot::Var && e.segs.size() >= 2 && !e.segs.back().name.isEmpty()
                       && (e.segs.back().name == QLatin1String("EXTEND") || e.segs.back().name == QLatin1String("TRIM")
                           || e.segs.back().name == QLatin1String("DELETE"))) {
                // a method of a collection that is an element or a field: o(2).EXTEND, r.list.DELETE
                const LRef r = lvalue(sc, e, e.segs.size() - 1);
                if (r.v && r.type && r.type->kind == RType::Collection) {
                    // collectionMethod works on a slot, so the element is put into a temporary
                    // one. Both share the collection object; the value is written back for the
                    // case that the method had to create the collection first.
                    Slot tmp;
                    tmp.value = *r.v;
                    tmp.type = r.type;
                    collectionMethod(sc, tmp, e.segs.back(), e.pos);
                    *r.v = tmp.value;
                    return Flow::Normal;
                }
                FailCompile(e.pos, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e.segs[0].name));
            } else if (s) {
                FailCompile(e.pos, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(e.segs[0].name));
            }
            // Nothing in scope has the name. The parts are joined for the built-in packages, whose
            // functions are selected by package and name.
            QStringList name;
            for (const Seg &sg : e.segs)
                name << sg.name;
            QVariant dummy;
            if (callBuiltin(sc, name, &e.segs.back(), false, dummy, e.pos))
                return Flow::Normal;
            QString unit;
            // A name that leads to a stored unit has to be a procedure of it and be used up
            // entirely; a package's variable, for example, is no statement.
            if (Slot *m = storedMember(e.segs, i, unit, e.pos); m && m->kind == Slot::Sub && i == e.segs.size()) {
                callSub(sc, *m, e.segs[i - 1], false, e.pos, unit);
                return Flow::Normal;
            }
            FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(QLatin1Char('.'))));
        }
        case SK::Block: {
            const Flow f = execBlock(sc, *st.block);
            return f;
        }
        case SK::Open: {
            LRef var;
            Slot *slot = cursorTarget(sc, st, var);
            if (!slot) {
                // A cursor variable opened again closes its query first.
                const QVariant old = var.isBind ? var.bind->value : *var.v;
                if (IsCursor(old))
                    old.value<CursorP>()->close();
                // OPEN v FOR has either a query written in the program, prepared with its PL/SQL
                // names as binds, or a text that is put together at run time.
                CursorP cur = st.sql ? openCursor(sc, nullptr, st.sql.get(), {}, st.pos) : openDynamic(sc, st);
                assign(var, QVariant::fromValue(cur));
                return Flow::Normal;
            }
            // Opening a declared cursor twice is ORA-06511. A cursor variable, handled above, may
            // be opened again and gives up its first query.
            if (slot->cursor && slot->cursor->open)
                Fail(C, 6511);
            slot->cursor = openCursor(sc, slot, st.sql.get(), st.cursorArgs, st.pos);
            return Flow::Normal;
        }
        case SK::Fetch: {
            LRef var;
            Slot *slot = cursorTarget(sc, st, var);
            // The shared pointer is held for the length of the fetch, so the cursor stays alive
            // even if an INTO target replaces the variable it came from.
            const CursorP held = slot ? slot->cursor : heldCursor(var);
            CursorRt &cur = *held;
            if (!cur.open)
                Fail(C, 1001);
            const std::shared_ptr<Translation> t = cur.t;
            std::vector<QVariant> row;
            if (st.bulk) {
                // -1 means no limit. The expression is evaluated for each FETCH, so a program can
                // vary it from one to the next.
                const qint64 limit = st.limit ? ToNum(C, eval(sc, *st.limit)).toLongLong() : -1;
                std::vector<std::vector<QVariant>> rows;
                while ((limit < 0 || qint64(rows.size()) < limit) && fetchRow(cur, *t, row))
                    rows.push_back(row);
                // BULK COLLECT replaces the collections' contents.
                for (size_t k = 0; k < st.into.size(); ++k) {
                    const LRef r = lvalue(sc, *st.into[k]);
                    if (!r.v || !IsCollection(*r.v))
                        FailCompile(st.pos, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
                    auto col = r.v->value<CollectionP>();
                    // The collection is filled in place, from index 1 on without gaps. It counts
                    // as initialized afterwards even when no row came, so COUNT gives 0 and no
                    // error.
                    col->items.clear();
                    col->initialized = true;
                    const RTypeP et = col->type ? col->type->element : RTypeP();
                    for (size_t n = 0; n < rows.size(); ++n) {
                        // One target whose elements are records takes the whole row as a record.
                        // Otherwise the k-th target takes the k-th column, so several scalar
                        // collections are filled side by side.
                        QVariant v = st.into.size() == 1 && et && et->kind == RType::Record ? rowRecord(et, rows[n]) : rows[n].at(k);
                        col->items[qint64(n + 1)] = Coerce(C, v, et);
                    }
                }
                // A bulk fetch that got fewer rows than it asked for reached the end: %NOTFOUND.
                cur.found = limit >= 0 && qint64(rows.size()) == limit && limit > 0 ? 1 : 0;
                return Flow::Normal;
            }
            // Without a further row the INTO targets keep their old values; the program learns of
            // the end through %NOTFOUND.
            if (fetchRow(cur, *t, row))
                intoTargets(sc, st.into, row);
            return Flow::Normal;
        }
        case SK::Close: {
            LRef var;
            Slot *slot = cursorTarget(sc, st, var);
            if (!slot) {
                const CursorP held = heldCursor(var);
                // Closing a cursor that is not open is ORA-01001, for cursor variables and
                // declared cursors alike.
                if (!held->open)
                    Fail(C, 1001);
                held->close(); // every copy of the variable sees it closed
                return Flow::Normal;
            }
            if (!slot->cursor->open)
                Fail(C, 1001);
            // %ROWCOUNT and the rest are gone with the cursor.
            slot->cursor = std::make_shared<CursorRt>();
            return Flow::Normal;
        }
        case SK::ExecImmediate: execImmediate(sc, st); return Flow::Normal;
        case SK::Forall: forall(sc, st); return Flow::Normal;
        case SK::Pipe: break;
        }
    } catch (const EOraError &x) {
        throw FromOra(C, x);
    }
    FailCompile(st.pos, QStringLiteral("PLS-00103: statement not supported here"));
}

// ---- nested tables as multisets

CollectionP Interp::nestedTable(const QVariant &v, Pos p)
{
    // Gives the collection behind a value for the multiset operators, which take nested tables and
    // varrays but no associative arrays. One that is atomically null passes, so callers must test
    // initialized.
    const CollectionP c = IsCollection(v) ? v.value<CollectionP>() : CollectionP();
    if (!c || c->stringKeys() || (c->type && c->type->assoc))
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
    return c;
}

// Elements compare by value; two NULLs are the same element here.
bool Interp::sameElement(const QVariant &a, const QVariant &b)
{
    // This differs from the = operator, where NULL makes the result unknown. For sets two NULLs
    // have to count as one, or SET would keep them both.
    if (IsNull(a) || IsNull(b))
        return IsNull(a) && IsNull(b);
    if (IsRecord(a) || IsCollection(a) || IsRecord(b) || IsCollection(b))
        Fail(C, 6502, QStringLiteral("PL/SQL: numeric or value error: elements that cannot be compared"));
    const auto r = Compare(C, a, b);
    return r && *r == 0;
}

std::vector<QVariant> Interp::distinctElements(const Collection &c)
{
    std::vector<QVariant> out;
    // Keeps the first of equal elements and the order of the rest. Elements are compared in pairs,
    // since they are variants without a common order or hash, so the time grows with the square of
    // the count.
    for (const auto &item : c.items) {
        const QVariant &v = item.second;
        if (std::none_of(out.begin(), out.end(), [&](const QVariant &o) { return sameElement(o, v); }))
            out.push_back(v);
    }
    return out;
}

QVariant Interp::multisetOp(int op, const QVariant &a, const QVariant &b, Pos p)
{
    // x MEMBER OF c is NULL when c is atomically null, and for a NULL x unless c is empty, where
    // it is FALSE.
    if (op == OpMember) {
        const CollectionP c = nestedTable(b, p);
        if (!c->initialized || IsNull(a))
            return c->initialized && c->items.empty() ? QVariant(false) : QVariant();
        // If no element is equal but one is NULL, that one might have been it, so the answer is
        // unknown and not FALSE.
        bool unknown = false;
        for (const auto &[k, v] : c->items) {
            if (IsNull(v)) {
                unknown = true;
                continue;
            }
            if (sameElement(a, v))
                return true;
        }
        return unknown ? QVariant() : QVariant(false);
    }
    const CollectionP x = nestedTable(a, p), y = nestedTable(b, p);
    // An atomically null operand makes SUBMULTISET unknown and the other operators give an
    // atomically null table of the left side's type.
    if (!x->initialized || !y->initialized) {
        if (op == OpSubmultiset)
            return {};
        auto r = std::make_shared<Collection>();
        r->type = x->type;
        r->initialized = false;
        return QVariant::fromValue(r);
    }
    std::vector<QVariant> left, right;
    for (const auto &[k, v] : x->items)
        left.push_back(v);
    for (const auto &[k, v] : y->items)
        right.push_back(v);
    // Takes one element equal to v out of pool; false when there is none.
    const auto take = [&](std::vector<QVariant> &pool, const QVariant &v) {
        // Taking an element out at the match is what makes the counts matter: an element on the
        // right answers for one on the left and not for several.
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (sameElement(*it, v)) {
                pool.erase(it);
                return true;
            }
        return false;
    };
    if (op == OpSubmultiset) {
        // {1, 1} is no submultiset of {1, 2}: the first 1 takes the only 1 out of the pool, and
        // the second finds none.
        for (const QVariant &v : left)
            if (!take(right, v))
                return false;
        return true;
    }
    std::vector<QVariant> out;
    switch (op) {
    case OpUnionAll:
    case OpUnionDistinct:
        // UNION ALL keeps duplicates, the left elements first. UNION DISTINCT starts from the same
        // list and is thinned out at the end.
        out = left;
        out.insert(out.end(), right.begin(), right.end());
        break;
    case OpIntersectAll:
    case OpIntersectDistinct:
        // {1, 1, 2} INTERSECT ALL {1, 3} gives {1}, as the right side has a single 1 to offer.
        for (const QVariant &v : left)
            if (take(right, v))
                out.push_back(v);
        break;
    case OpExceptAll:
        // {1, 1, 2} EXCEPT ALL {1} gives {1, 2}: one occurrence is cancelled. EXCEPT DISTINCT
        // below drops the value 1 altogether.
        for (const QVariant &v : left)
            if (!take(right, v))
                out.push_back(v);
        break;
    default: // EXCEPT DISTINCT: the elements of the first that the second lacks altogether
        for (const QVariant &v : left)
            if (std::none_of(right.begin(), right.end(), [&](const QVariant &w) { return sameElement(v, w); }))
                out.push_back(v);
        break;
    }
    // The result has the type of the left operand and is numbered from 1 without gaps, whatever
    // gaps the operands had.
    auto r = std::make_shared<Collection>();
    r->type = x->type;
    qint64 n = 0;
    for (const QVariant &v : out)
        r->items[++n] = v;
    if (op == OpUnionDistinct || op == OpIntersectDistinct || op == OpExceptDistinct) {
        const std::vector<QVariant> d = distinctElements(*r);
        r->items.clear();
        n = 0;
        for (const QVariant &v : d)
            r->items[++n] = v;
    }
    return QVariant::fromValue(r);
}

// FORALL i IN lo .. hi | INDICES OF c [BETWEEN lo AND hi] | VALUES OF c [BETWEEN lo AND hi]
void Interp::forall(Scope &sc, const Stmt &st)
{
    // (the loop variable's value, the subscript its row count goes under), in order
    std::vector<std::pair<qint64, qint64>> steps;
    // Left without a value where the statement gives no bound. INDICES OF and VALUES OF then take
    // in the whole collection on that side.
    std::optional<qint64> lo, hi;
    const auto bound = [&](const ExprP &e, std::optional<qint64> &out) {
        if (!e)
            return;
        const QVariant b = ToNum(C, eval(sc, *e));
        if (IsNull(b))
            FailValue(C, QStringLiteral("NULL index table key value"));
        out = b.toLongLong();
    };
    bound(st.lo, lo);
    bound(st.hi, hi);
    if (st.value) {
        const QVariant cv = eval(sc, *st.value);
        if (!IsCollection(cv) || cv.value<CollectionP>()->stringKeys())
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        const CollectionP col = cv.value<CollectionP>();
        const bool values = st.label == QLatin1String("VALUES");
        if (col->initialized)
            for (const auto &[k, item] : col->items) {
                // BETWEEN limits the subscripts of the collection, for VALUES OF too, where the
                // loop variable takes the element and not the subscript.
                if ((lo && k < *lo) || (hi && k > *hi))
                    continue;
                if (!values) {
                    // INDICES OF over a collection with the subscripts 2 and 5 gives the steps (2,
                    // 2) and (5, 5). VALUES OF over the elements 10 and 20 at 1 and 2 gives (10,
                    // 1) and (20, 2).
                    steps.emplace_back(k, k);
                    continue;
                }
                const QVariant n = ToNum(C, item);
                if (IsNull(n))
                    Fail(C, 22160, QStringLiteral("element at index [%1] does not exist").arg(k));
                steps.emplace_back(n.toLongLong(), k);
            }
    } else {
        // A low bound above the high one gives no steps. The statement then runs not at all and
        // SQL%ROWCOUNT is 0.
        for (qint64 i = *lo; i <= *hi; ++i)
            steps.emplace_back(i, i);
    }
    Scope ls;
    ls.parent = &sc;
    Slot v;
    v.sym = st.varSym;
    v.type = Scalar(QStringLiteral("PLS_INTEGER"));
    v.constant = true;
    ls.names.push_back(std::move(v));
    // The results of the FORALL before are gone from here on. They stay readable until then, also
    // after this one has raised its error.
    C.bulkRowcount.clear();
    C.bulkErrors.clear();
    qint64 total = 0, iteration = 0;
    for (const auto &[value, subscript] : steps) {
        // Counts the executions from 1. BULK_EXCEPTIONS reports this number as ERROR_INDEX, which
        // differs from the subscript when the steps have gaps or do not start at 1.
        ++iteration;
        ls.names.back().value = qlonglong(value);
        int failed = 0;
        // RETURNING ... BULK COLLECT INTO gathers the rows of every execution.
        C.appendReturning = iteration > 1;
        const auto noAppend = qScopeGuard([this] { C.appendReturning = false; });
        try {
            if (st.inner->kind == SK::ExecImmediate)
                execImmediate(ls, *st.inner);
            else
                execSql(ls, *st.inner->sql, st.inner->pos);
        } catch (const EOraError &x) {
            // Without SAVE EXCEPTIONS the first error ends the FORALL. A cancel or a lost
            // connection ends it in both cases, since the remaining executions could not go on.
            if (!st.saveExceptions || EOraError::IsConnectionLost(x.ErrorCode()) || x.ErrorCode() == 1013)
                throw;
            failed = x.ErrorCode();
        } catch (const PErr &x) {
            if (!st.saveExceptions || x.fatal)
                throw;
            // A user-defined exception has no number of its own and is recorded as 6510, the
            // number under which it leaves a block unhandled.
            failed = x.code ? x.code : 6510;
        }
        if (failed) {
            // The failed execution changed nothing; the others go on.
            C.bulkErrors.emplace_back(iteration, failed);
            C.bulkRowcount[subscript] = 0;
            continue;
        }
        // The count goes under the subscript that SQL%BULK_ROWCOUNT(i) is asked for, so for VALUES
        // OF it is found by the place in the index collection.
        C.bulkRowcount[subscript] = C.sqlRowcount;
        total += C.sqlRowcount;
    }
    // After a FORALL SQL%ROWCOUNT is the sum over the executions; execSql has left the count of
    // the last one here.
    C.sqlRowcount = total;
    C.sqlFound = total > 0;
    // Raised after the last execution, so the successful ones stand, and a handler can go through
    // BULK_EXCEPTIONS for the failed ones.
    if (!C.bulkErrors.empty())
        Fail(C, 24381, QStringLiteral("error(s) in array DML"));
}

void Interp::raise(Scope &sc, const Stmt &st)
{
    if (st.raiseName.isEmpty()) {
        // RAISE without a name passes on the exception whose handler runs. Outside a handler there
        // is none, which is an error of the program.
        const PErr *h = C.frame().handling;
        if (!h)
            FailCompile(st.pos, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"));
        // A copy is thrown, because the original belongs to the handler that is being left. Code
        // and message stay and the trace starts again at the line of the RAISE.
        PErr e = *h;
        e.trace = QStringList{TraceLine(C.frame())};
        throw e;
    }
    const QString name = st.raiseName.last();
    {
        if (Slot *s = exceptionSlot(sc, st.raiseName, st.pos)) {
            PErr e;
            e.user = s->excId;
            e.code = s->excCode;
            if (e.code)
                e.msg = EOraError::Format(e.code, OraText(e.code));
            else
                e.msg = QStringLiteral("ORA-06510: PL/SQL: unhandled user-defined exception");
            e.trace << TraceLine(C.frame());
            throw e;
        }
    }
    // Reached when no declared exception has the name, so own declarations hide the predefined
    // ones here as in handlers.
    const int code = PredefinedCode(name);
    if (!code)
        FailCompile(st.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(st.raiseName.join(QLatin1Char('.'))));
    Fail(C, code);
}

// DELETE, EXTEND and TRIM of a collection variable.
void Interp::collectionMethod(Scope &sc, Slot &var, const Seg &m, Pos p)
{
    // A variable that has not held a collection yet gets one of its type, so that DELETE on an
    // associative array that was not used does nothing instead of failing.
    if (!IsCollection(var.value))
        var.value = DefaultValue(var.type);
    const CollectionP col = var.value.value<CollectionP>();
    if (!col->initialized)
        Fail(C, 6531);
    const size_t n = m.args.size();
    // A varray's elements are deleted all at once or from the end (TRIM).
    if (var.type && var.type->limit > 0 && m.name == QLatin1String("DELETE") && n > 0)
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'DELETE'"));
    if (m.name == QLatin1String("DELETE")) {
        if (n == 0) {
            col->items.clear();
            col->sitems.clear();
            return;
        }
        // DELETE(n) is handled as the range from n to n. A NULL bound deletes nothing.
        const QVariant a = arg(sc, m, 0), b = n > 1 ? arg(sc, m, 1) : a;
        if (IsNull(a) || IsNull(b))
            return;
        if (col->stringKeys()) {
            const QString lo = ToText(C, a), hi = ToText(C, b);
            // Starts at the first key not below lo, which need not exist itself, and erases up to
            // hi. With lo above hi the loop does not start. erase returns the next position, as
            // the erased one is no longer valid.
            for (auto it = col->sitems.lower_bound(lo); it != col->sitems.end() && it->first <= hi;)
                it = col->sitems.erase(it);
            return;
        }
        const qint64 lo = ToNum(C, a).toLongLong(), hi = ToNum(C, b).toLongLong();
        for (auto it = col->items.lower_bound(lo); it != col->items.end() && it->first <= hi;)
            it = col->items.erase(it);
        return;
    }
    if (var.type->assoc && (m.name == QLatin1String("EXTEND") || m.name == QLatin1String("TRIM")))
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(m.name));
    if (m.name == QLatin1String("EXTEND")) {
        const qint64 count = n ? ToNum(C, arg(sc, m, 0)).toLongLong() : 1;
        // The new elements follow the highest subscript and not the count: with the elements 1 and
        // 3 left after a DELETE(2), EXTEND creates element 4.
        qint64 last = col->items.empty() ? 0 : col->items.rbegin()->first;
        const QVariant fill = n > 1 ? col->items[ToNum(C, arg(sc, m, 1)).toLongLong()] : DefaultValue(var.type->element);
        // The limit of a varray is tested before anything is added, so a failed EXTEND leaves the
        // collection as it was.
        if (var.type->limit > 0 && last + count > var.type->limit)
            Fail(C, 6532);
        // Each new element is a copy of its own. Without Clone, records added by EXTEND(3, 1)
        // would all be the same object.
        for (qint64 k = 0; k < count; ++k)
            col->items[++last] = Clone(fill);
        return;
    }
    if (m.name == QLatin1String("TRIM")) {
        qint64 count = n ? ToNum(C, arg(sc, m, 0)).toLongLong() : 1;
        // Asking for more than there are elements raises ORA-06533 and removes nothing.
        if (count > col->count())
            Fail(C, 6533);
        // Removes from the highest subscript down, so what is left keeps its numbering.
        while (count-- > 0)
            col->items.erase(std::prev(col->items.end()));
        return;
    }
    FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(m.name));
}

// ---- names

Slot *Interp::resolveHead(Scope &sc, const std::vector<Seg> &segs, size_t &i)
{
    // Finds the slot a dotted name starts with. i returns how many parts that took: 0 for none, 1
    // for a plain name, 2 for label.name. The caller goes on with the remaining parts as fields,
    // methods or indexes.
    i = 0;
    if (segs.empty())
        return nullptr;
    // A name in scope is tried ahead of a label, so a record variable that has the same name as a
    // block wins.
    if (Slot *s = sc.lookup(segs[0].sym)) {
        i = 1;
        return s;
    }
    // label.name: a name of an enclosing labelled block or subprogram
    if (segs.size() > 1 && !segs[0].call) {
        // Goes outward through the scopes, so the innermost block with the label and the name
        // counts. A block that has the label but not the name is passed over.
        for (Scope *s = &sc; s; s = s->parent) {
            if (s->labelSym == segs[0].sym) {
                if (Slot *sl = s->find(segs[1].sym)) {
                    i = 2;
                    return sl;
                }
            }
        }
    }
    return nullptr;
}

// :NEW.col and :OLD.col of the trigger's row; null when e is an ordinary bind.
// What a :NEW.col or :OLD.col reference resolved to for the trigger's row columns, kept in the
// expression: a trigger runs once per row.
struct TriggerRef
{
    // The column list the reference was resolved for. Its address serves as the key: while the
    // trigger runs for rows of the same list, the column need not be searched again.
    const std::vector<ColumnInfo> *cols = nullptr;
    // The position in the row's columns, -1 for a column that does not exist. The error for that
    // is raised at each use, not when it is cached.
    int index = -1;
    bool isNew = false, pseudo = false;
    RTypeP type;
};

QVariant *Interp::triggerValue(const Expr &e, bool write, RTypeP *type)
{
    // Gives the address of a :NEW or :OLD column's value, so that the same code serves reading and
    // assigning. write says that it will be assigned to, which needs a BEFORE kind of row that
    // accepts changes. type returns the column's type for the conversion.
    TriggerRow *row = C.trig;
    auto ref = std::static_pointer_cast<TriggerRef>(e.rdata);
    // The cached result is made anew when the reference is met with another column list, or with
    // none.
    if (!ref || ref->cols != (row ? row->cols : nullptr)) {
        auto r = std::make_shared<TriggerRef>();
        const QString which = e.parts.value(0).toUpper();
        r->isNew = which == QLatin1String("NEW");
        r->pseudo = e.parts.size() == 2 && (r->isNew || which == QLatin1String("OLD"));
        r->cols = row ? row->cols : nullptr;
        if (r->pseudo && r->cols) {
            r->index = row->column(e.parts[1]);
            if (r->index >= 0)
                r->type = columnType((*r->cols)[size_t(r->index)]);
        }
        e.rdata = r;
        ref = r;
    }
    if (!ref->pseudo)
        return nullptr;
    const bool isNew = ref->isNew;
    // The form is right but there is no row, as in a statement level trigger, so the answer is
    // ORA-04082 and not an unbound variable.
    if (!row || !row->cols)
        Fail(C, 4082, QStringLiteral("NEW or OLD references not allowed in table level triggers"));
    const int i = ref->index;
    if (i < 0)
        FailCompile(e.pos, QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(e.parts[0], e.parts[1]));
    // Just the new values can change, and just while the row has not been written; otherwise
    // ORA-04084.
    if (write && (!isNew || !row->newWritable))
        Fail(C, 4084, QStringLiteral("cannot change NEW values for this trigger type"));
    if (type)
        *type = ref->type;
    static QVariant null;
    std::vector<QVariant> *vals = isNew ? row->newVals : row->oldVals;
    // The row lacks this side. Reading it gives NULL, through a placeholder that is cleared each
    // time before it is handed out.
    if (!vals) {
        null = QVariant();
        return &null;
    }
    return &(*vals)[size_t(i)];
}

// INSERTING, UPDATING ['col'] and DELETING inside a trigger.
bool Interp::triggerPredicate(Scope &sc, const Expr &e, QVariant &r)
{
    // Sets r and gives true when the name is one of the trigger's predicates. False means that it
    // is another name, and evalName goes on with the functions.
    const Seg &sg = e.segs[0];
    const int event = C.trig ? C.trig->event : 0;
    if (sg.name == QLatin1String("INSERTING") && sg.args.empty())
        r = event == TrgInsert;
    else if (sg.name == QLatin1String("DELETING") && sg.args.empty())
        r = event == TrgDelete;
    else if (sg.name == QLatin1String("UPDATING") && sg.args.size() <= 1) {
        bool on = event == TrgUpdate;
        // UPDATING('SAL') is true for an UPDATE whose SET list names the column. The text is
        // folded to upper case, as the names in the list are.
        if (on && sg.args.size() == 1) {
            const QString col = ToText(C, eval(sc, *sg.args[0])).toUpper();
            on = C.trig->updated && C.trig->updated->contains(col);
        }
        r = on;
    } else {
        return false;
    }
    return true;
}

// A stored function (standalone or of a package) that an SQL statement names.
QVariant Interp::callStoredFunction(Scope &sc, const Expr &e)
{
    // An SQL statement sees stored functions and nothing of a block, so the search goes straight
    // to the stored units. The name must be used up entirely; otherwise it is an unknown
    // identifier to SQL, ORA-00904.
    size_t used = 0;
    QString unit;
    Slot *m = storedMember(e.segs, used, unit, e.pos);
    QStringList name;
    for (const Seg &sg : e.segs)
        name << sg.name;
    if (!m || m->kind != Slot::Sub || used != e.segs.size())
        Fail(C, 904, QStringLiteral("\"%1\": invalid identifier").arg(name.join(QStringLiteral("\".\""))));
    return callSub(sc, *m, e.segs[used - 1], true, e.pos, unit);
}

// Finds a host variable by name, without regard to case and with or without the colon the client
// may have put in front. It does not return null: a name that is not bound raises ORA-01008.
BindParam *Interp::findBind(const QString &name, Pos p)
{
    if (C.binds)
        for (BindParam &b : *C.binds)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0
                || (b.name.startsWith(QLatin1Char(':')) && b.name.mid(1).compare(name, Qt::CaseInsensitive) == 0))
                return &b;
    Q_UNUSED(p);
    Fail(C, 1008, QStringLiteral("not all variables bound"));
}

// Whether an expression is of PLS_INTEGER (or one of its 32-bit subtypes) as declared: a variable
// of that type, or arithmetic of two such.
// The type a dotted name's parts from..to reach in t, field by field; null where one is no field.
RTypeP FieldType(RTypeP t, const std::vector<Seg> &segs, size_t from, size_t to)
{
    for (size_t f = from; f < to && t; ++f) {
        // A part with parentheses is an index or a call, whose type is not followed here; the
        // result is then null, which callers take as unknown.
        const int fi = t->kind == RType::Record && !segs[f].call ? t->field(segs[f].sym) : -1;
        t = fi >= 0 ? t->fieldTypes[size_t(fi)] : RTypeP();
    }
    return t;
}

// True where an expression is a TIMESTAMP (of any kind) by its form: a variable or record field
// of such a type, a TIMESTAMP literal, or a standard function that gives one.
bool Interp::timestampExpr(Scope &sc, const Expr &e)
{
    if (e.kind != EK::Name || e.segs.empty())
        return false;
    // Works from the declarations and not from the value, since a DATE and a TIMESTAMP are both
    // held as a QDateTime and cannot be told apart at run time.
    size_t i = 0;
    const Slot *s = resolveHead(sc, e.segs, i);
    if (!s) {
        static const QSet<QString> functions = {
            QStringLiteral("SYSTIMESTAMP"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
            QStringLiteral("TO_TIMESTAMP"), QStringLiteral("TO_TIMESTAMP_TZ"), QStringLiteral("FROM_TZ"),
            QStringLiteral("SYS_EXTRACT_UTC")};
        // Reached when no variable has the name, so an own variable called LOCALTIMESTAMP is
        // judged by its declared type.
        return e.segs.size() == 1 && functions.contains(e.segs[0].name.toUpper());
    }
    if (s->kind != Slot::Var || e.segs[i - 1].call)
        return false;
    const RTypeP t = FieldType(s->type, e.segs, i, e.segs.size());
    return t && t->kind == RType::Scalar && t->name.startsWith(QLatin1String("TIMESTAMP"));
}

// The text of a value as an implicit conversion writes it: a TIMESTAMP variable (or
// LOCALTIMESTAMP, TO_TIMESTAMP) in NLS_TIMESTAMP_FORMAT, anything else as ToText does.
QString Interp::valueText(Scope &sc, const Expr &e, const QVariant &v)
{
    // A value that is no date, or that comes from something other than a name, has one form of
    // text, and ToText gives it.
    if (v.typeId() == QMetaType::QDateTime && e.kind == EK::Name && !e.segs.empty()) {
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        bool ts = false;
        if (!s) {
            const QString f = e.segs[0].name.toUpper();
            ts = e.segs.size() == 1 && (f == QLatin1String("LOCALTIMESTAMP") || f == QLatin1String("TO_TIMESTAMP"));
        } else if (s->kind == Slot::Var && !e.segs[i - 1].call) {
            const RTypeP t = FieldType(s->type, e.segs, i, e.segs.size());
            ts = t && t->kind == RType::Scalar && t->name == QLatin1String("TIMESTAMP");
        }
        // A TIMESTAMP is written in its own NLS format. Without this it would come out in the
        // format for dates, which as a rule has no fraction of a second.
        if (ts)
            return FormatDate(v.toDateTime(), C.s.nls.value(QStringLiteral("NLS_TIMESTAMP_FORMAT"), QStringLiteral("DD-MON-RR HH.MI.SSXFF AM")));
    }
    return ToText(C, v);
}

// The kind of value an expression gives, as far as it shows without running it: 'N' number,
// 'T' text, 'D' date, 'B' boolean, 0 unknown.
char Interp::valueFamily(Scope &sc, const Expr &e)
{
    // Maps a declared type to its family letter. Records, collections and cursors give 0, as do
    // the scalar types outside the four families.
    const auto ofType = [](const RTypeP &t) -> char {
        if (!t || t->kind != RType::Scalar)
            return 0;
        const int cls = t->cls();
        if (cls & 2)
            return 'N';
        if (cls & 4)
            return 'T';
        if (t->name == QLatin1String("DATE") || t->name.startsWith(QLatin1String("TIMESTAMP")))
            return 'D';
        return t->name == QLatin1String("BOOLEAN") ? 'B' : 0;
    };
    switch (e.kind) {
    case EK::Lit:
        if (IsNull(e.val))
            return 0;
        if (e.val.typeId() == QMetaType::QString)
            return 'T';
        if (e.val.typeId() == QMetaType::Bool)
            return 'B';
        if (e.val.typeId() == QMetaType::QDateTime)
            return 'D';
        return IsDecimal(e.val) || IsInt(e.val) || e.val.typeId() == QMetaType::Double ? 'N' : 0;
    case EK::Name: {
        // With parentheses the name is a call or an index and its type does not show from the
        // outside, so it counts as unknown rather than as a guess.
        for (const Seg &g : e.segs)
            if (g.call)
                return 0;
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        if (!s || s->kind != Slot::Var)
            return 0;
        RTypeP t = s->type;
        for (; t && i < e.segs.size(); ++i) {
            const int f = t->kind == RType::Record ? t->field(e.segs[i].sym) : -1;
            t = f < 0 ? RTypeP() : t->fieldTypes[size_t(f)];
        }
        return ofType(t);
    }
    case EK::Binary: {
        const int op = e.rk ? e.rk : OpCode(e.op);
        if (op == OpCat)
            return 'T';
        if (op >= OpEq && op <= OpOr)
            return 'B';
        if (op >= OpAdd && op <= OpPow) {
            // Arithmetic is a number when both sides are. A date plus a number is a date, so the
            // mixed cases stay unknown.
            const char a = valueFamily(sc, *e.args[0]), b = valueFamily(sc, *e.args[1]);
            return a == 'N' && b == 'N' ? 'N' : 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Rates how well the arguments of a call fit a candidate: plus 1 for a parameter of the same
// family, minus 1 for another, 0 where either is unknown. For f(5) a version with a NUMBER
// parameter scores 1 and one with VARCHAR2 scores -1.
int Interp::overloadScore(Scope &sc, Slot &slot, const Subprogram &cand, const Seg &seg, size_t positional)
{
    Scope ps;
    // The parameters' types are resolved where the subprogram is declared, as its type names may
    // mean something else at the call.
    ps.parent = slot.declScope;
    int score = 0;
    for (size_t k = 0; k < seg.args.size(); ++k) {
        const Param *pr = nullptr;
        if (k < positional) {
            pr = k < cand.params.size() ? &cand.params[k] : nullptr;
        } else {
            // Behind the positional arguments each has a name, and the parameter is found by it.
            const int want = Sym(seg.argNames.value(int(k)));
            for (const Param &q : cand.params)
                if (q.sym == want)
                    pr = &q;
        }
        const char have = pr ? valueFamily(sc, *seg.args[k]) : 0;
        if (!have)
            continue;
        char want = 0;
        // A type that cannot be resolved leaves its argument out of the score. If this candidate
        // is chosen, the error comes up when the call sets up its parameters.
        try {
            const RTypeP t = resolveType(ps, pr->type, {}, true);
            if (t && t->kind == RType::Scalar) {
                const int cls = t->cls();
                want = (cls & 2) ? 'N' : (cls & 4) ? 'T'
                     : (t->name == QLatin1String("DATE") || t->name.startsWith(QLatin1String("TIMESTAMP"))) ? 'D'
                     : t->name == QLatin1String("BOOLEAN") ? 'B' : 0;
            }
        } catch (const PErr &) {
        }
        if (want)
            score += want == have ? 1 : -1;
    }
    return score;
}

// A CHAR value: a text literal, or a variable or record field of type CHAR or NCHAR.
bool Interp::charExpr(Scope &sc, const Expr &e)
{
    // The rule on trailing blanks applies when both sides of a comparison are of this kind. A
    // VARCHAR2 variable on one side is enough to make blanks count.
    if (e.kind == EK::Lit)
        return e.val.typeId() == QMetaType::QString;
    if (e.kind != EK::Name)
        return false;
    for (const Seg &g : e.segs)
        if (g.call)
            return false;
    size_t i = 0;
    const Slot *s = resolveHead(sc, e.segs, i);
    if (!s || s->kind != Slot::Var)
        return false;
    // Follows record fields down to the type of the last part; a part that is no field leaves no
    // type, and the answer is false.
    RTypeP t = s->type;
    for (; t && i < e.segs.size(); ++i) {
        const int f = t->kind == RType::Record ? t->field(e.segs[i].sym) : -1;
        t = f < 0 ? RTypeP() : t->fieldTypes[size_t(f)];
    }
    return t && t->kind == RType::Scalar && (t->name == QLatin1String("CHAR") || t->name == QLatin1String("NCHAR"));
}

// A literal does not count as PLS_INTEGER, so i * 2 computes as a NUMBER and may exceed 32 bits,
// while i * j with two such variables raises ORA-01426.
bool Interp::plsIntegerExpr(Scope &sc, const Expr &e)
{
    switch (e.kind) {
    case EK::Name: {
        if (e.segs.size() != 1 || e.segs[0].call)
            return false;
        size_t i = 0;
        const Slot *s = resolveHead(sc, e.segs, i);
        return s && s->kind == Slot::Var && i == 1 && s->type && (s->type->cls() & 64);
    }
    case EK::Unary:
        return e.op == QLatin1String("-") && plsIntegerExpr(sc, *e.args[0]);
    case EK::Binary: {
        const int op = e.rk ? e.rk : OpCode(e.op);
        return (op == OpAdd || op == OpSub || op == OpMul) && plsIntegerExpr(sc, *e.args[0]) && plsIntegerExpr(sc, *e.args[1]);
    }
    default:
        return false;
    }
}

// Evaluates a name, which may be a variable, a call or a constructor. Names in scope come first,
// then the trigger predicates, the native functions, the built-in packages and the stored units,
// and last the SQL engine. The order decides what hides what.
QVariant Interp::evalName(Scope &sc, const Expr &e)
{
    QVariant r;
    // A name that once turned out to be a native function is one at every pass (scopes are static).
    if (e.rk == 2) // MOD, the loops' favourite
        return Arith(C, OpMod, arg(sc, e.segs[0], 0), arg(sc, e.segs[0], 1));
    // nativeFunction can still decline, for example TRUNC when the argument turns out to be a
    // date. The search then goes on as for a name seen for the first time.
    if (e.rk == 1 && nativeFunction(sc, e.segs[0].name, e.segs[0], r, e.pos))
        return r;
    size_t i = 0;
    Slot *s = resolveHead(sc, e.segs, i);
    if (s) {
        switch (s->kind) {
        case Slot::Var: {
            if (e.segs[i - 1].call) // v(i): the head itself carries the index
                return applySegs(sc, s->value, s->type, e.segs, i - 1, e.pos);
            return i == e.segs.size() ? s->value : applySegs(sc, s->value, s->type, e.segs, i, e.pos);
        }
        case Slot::Sub: {
            // A function's result can be read further, as in f(1).name; the parts behind the call
            // are applied to the value.
            QVariant v = callSub(sc, *s, e.segs[i - 1], true, e.pos);
            return i == e.segs.size() ? v : applySegs(sc, v, RTypeP(), e.segs, i, e.pos);
        }
        case Slot::Type: {
            // a collection constructor: t(1, 2, 3)
            const Seg &sg = e.segs[i - 1];
            if (s->type->kind == RType::Collection && !s->type->assoc && i == e.segs.size()) {
                auto col = std::make_shared<Collection>();
                col->type = s->type;
                // The elements are numbered from 1 and converted to the element type, so a
                // constructor can raise the same size errors as an assignment.
                for (size_t k = 0; k < sg.args.size(); ++k)
                    col->items[qint64(k + 1)] = Coerce(C, eval(sc, *sg.args[k]), s->type->element);
                // A varray constructor with more values than its limit is ORA-06532.
                if (s->type->limit > 0 && qint64(sg.args.size()) > s->type->limit)
                    Fail(C, 6532);
                return QVariant::fromValue(col);
            }
            break;
        }
        default: break;
        }
        FailCompile(e.pos, QStringLiteral("PLS-00320: the declaration of the type of this expression is incomplete or malformed"));
    }
    if (C.inTrigger && e.segs.size() == 1 && triggerPredicate(sc, e, r))
        return r;
    if (e.segs.size() == 1 && nativeFunction(sc, e.segs[0].name, e.segs[0], r, e.pos)) {
        // Remembers in the tree that the name is a native function, 2 for MOD with two arguments,
        // which is then computed without a search. This holds for later passes because nothing in
        // scope can take the name over.
        e.rk = e.segs[0].name == QLatin1String("MOD") && e.segs[0].args.size() == 2 ? 2 : 1;
        return r;
    }
    QStringList name;
    for (const Seg &sg : e.segs)
        name << sg.name;
    if (callBuiltin(sc, name, &e.segs.back(), true, r, e.pos))
        return r;
    QString unit;
    // A stored function is called and a package variable is read from the package's state in this
    // session; other members, such as a type, are no value.
    if (Slot *m = storedMember(e.segs, i, unit, e.pos)) {
        if (m->kind == Slot::Sub) {
            QVariant v = callSub(sc, *m, e.segs[i - 1], true, e.pos, unit);
            return i == e.segs.size() ? v : applySegs(sc, v, RTypeP(), e.segs, i, e.pos);
        }
        if (m->kind == Slot::Var)
            return i == e.segs.size() ? m->value : applySegs(sc, m->value, m->type, e.segs, i, e.pos);
        FailCompile(e.pos, QStringLiteral("PLS-00320: the declaration of the type of this expression is incomplete or malformed"));
    }
    // Nothing in PL/SQL has the name, so the SQL engine tries it. A name unknown there as well
    // ends as PLS-00201.
    return sqlFunction(sc, e);
}

QVariant Interp::applySegs(Scope &sc, QVariant v, RTypeP t, const std::vector<Seg> &segs, size_t i, Pos p)
{
    // Set when one part carries both a field name and an index, as in r.tab(i). The part is then
    // visited twice: the first time for the field, the second time for the index.
    bool indexNext = false;
    for (; i < segs.size(); ++i) {
        const Seg &sg = segs[i];
        if (IsCollection(v)) {
            const CollectionP col = v.value<CollectionP>();
            const QString m = sg.name;
            // A named part behind a collection is one of its methods. At the very start, or when
            // an index is due, the name belongs to the variable or field and is no method.
            if (!m.isEmpty() && i > 0 && !indexNext) {
                // methods
                auto key = [&](int k) { return arg(sc, sg, k); };
                if (m == QLatin1String("COUNT") || m == QLatin1String("FIRST") || m == QLatin1String("LAST")
                    || m == QLatin1String("NEXT") || m == QLatin1String("PRIOR") || m == QLatin1String("EXISTS")
                    || m == QLatin1String("LIMIT")) {
                    if (!col->initialized && m != QLatin1String("EXISTS"))
                        Fail(C, 6531);
                    if (m == QLatin1String("COUNT"))
                        return col->count();
                    if (m == QLatin1String("LIMIT"))
                        return col->type && col->type->limit ? QVariant(qlonglong(col->type->limit)) : QVariant();
                    // EXISTS raises no error for an uninitialized collection or a NULL key but
                    // gives FALSE, so programs can use it as a guard in front of an access.
                    if (m == QLatin1String("EXISTS")) {
                        if (!col->initialized)
                            return false;
                        const QVariant k = key(0);
                        if (IsNull(k))
                            return false;
                        return col->stringKeys() ? col->sitems.count(ToText(C, k)) > 0
                                                 : col->items.count(ToNum(C, k).toLongLong()) > 0;
                    }
                    if (col->stringKeys()) {
                        if (col->sitems.empty())
                            return {};
                        if (m == QLatin1String("FIRST"))
                            return col->sitems.begin()->first;
                        if (m == QLatin1String("LAST"))
                            return col->sitems.rbegin()->first;
                        const QString k = ToText(C, key(0));
                        if (m == QLatin1String("NEXT")) {
                            // The key asked about need not exist: with the keys 'B' and 'D',
                            // NEXT('C') is 'D'.
                            auto it = col->sitems.upper_bound(k);
                            return it == col->sitems.end() ? QVariant() : QVariant(it->first);
                        }
                        // The first key not below k is found and the one before it is the answer;
                        // at the first key there is none and the result is NULL. With 'B' and 'D',
                        // PRIOR('C') is 'B'.
                        auto it = col->sitems.lower_bound(k);
                        return it == col->sitems.begin() ? QVariant() : QVariant(std::prev(it)->first);
                    }
                    if (col->items.empty())
                        return {};
                    if (m == QLatin1String("FIRST"))
                        return qlonglong(col->items.begin()->first);
                    if (m == QLatin1String("LAST"))
                        return qlonglong(col->items.rbegin()->first);
                    const QVariant kv = key(0);
                    if (IsNull(kv))
                        return {};
                    const qint64 k = ToNum(C, kv).toLongLong();
                    if (m == QLatin1String("NEXT")) {
                        // The same for number keys: with elements 1 and 5 left, NEXT(3) gives 5
                        // and PRIOR(3) gives 1, so a loop over FIRST and NEXT passes over deleted
                        // elements.
                        auto it = col->items.upper_bound(k);
                        return it == col->items.end() ? QVariant() : QVariant(qlonglong(it->first));
                    }
                    auto it = col->items.lower_bound(k);
                    return it == col->items.begin() ? QVariant() : QVariant(qlonglong(std::prev(it)->first));
                }
            }
            if (sg.call && (sg.name.isEmpty() || i == 0 || indexNext)) {
                indexNext = false;
                if (!col->initialized)
                    Fail(C, 6531);
                if (sg.args.size() != 1)
                    FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
                const QVariant k = eval(sc, *sg.args[0]);
                // NULL is no subscript; reading with it is ORA-06502 and not a missing element.
                if (IsNull(k))
                    FailValue(C, QStringLiteral("NULL index table key value"));
                if (col->stringKeys()) {
                    auto it = col->sitems.find(ToText(C, k));
                    if (it == col->sitems.end())
                        Fail(C, 1403);
                    v = it->second;
                } else {
                    const qint64 n = ToNum(C, k).toLongLong();
                    auto it = col->items.find(n);
                    // A missing element is ORA-01403 for an associative array and for a deleted
                    // element of a nested table. An index outside a nested table's range is caught
                    // by SubscriptCheck with its own errors.
                    if (it == col->items.end()) {
                        if (col->type && !col->type->assoc)
                            SubscriptCheck(C, *col, n);
                        Fail(C, 1403);
                    }
                    v = it->second;
                }
                t = col->type ? col->type->element : RTypeP();
                continue;
            }
        }
        if (IsRecord(v) && !sg.name.isEmpty() && !indexNext) {
            const RecordP r = v.value<RecordP>();
            const int f = r->type ? r->type->field(sg.sym) : -1;
            if (f < 0)
                FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            v = r->vals[size_t(f)];
            t = r->type->fieldTypes[size_t(f)];
            // Stepping back cancels the loop's own step, so the same part comes up again with v
            // now being the field's collection.
            if (sg.call) { // r.tab(i): the same part indexes the field next
                indexNext = true;
                --i;
            }
            continue;
        }
        // A field of a record that holds nothing is NULL. The type is followed on, so that a wrong
        // field name is still reported.
        if (IsNull(v) && t && t->kind == RType::Record && !indexNext) {
            const int f = t->field(sg.sym);
            if (f < 0)
                FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            v = QVariant();
            t = t->fieldTypes[size_t(f)];
            continue;
        }
        FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name.isEmpty() ? QStringLiteral("()") : sg.name));
    }
    return v;
}

// end: the number of the name's parts to take (a prefix of it), all by default.
Interp::LRef Interp::lvalue(Scope &sc, const Expr &e, size_t end)
{
    // In a trigger :NEW.col is tried before the ordinary binds, since both are written with a
    // colon. Assigning to it changes the value that the row will be stored with.
    if (e.kind == EK::Bind && C.inTrigger) {
        LRef r;
        if (QVariant *v = triggerValue(e, true, &r.type)) {
            r.v = v;
            return r;
        }
    }
    // A host variable has no PL/SQL type here. assign turns the value into the form the client
    // expects instead of converting it to a declared type.
    if (e.kind == EK::Bind) {
        LRef r;
        r.isBind = true;
        r.bind = findBind(e.parts.value(0), e.pos);
        return r;
    }
    if (e.kind != EK::Name)
        FailCompile(e.pos, QStringLiteral("PLS-00363: expression cannot be used as an assignment target"));
    size_t i = 0;
    Slot *s = resolveHead(sc, e.segs, i);
    QString unit;
    // A name not found in scope may be a variable of a package, which lives on in the session.
    if (!s)
        s = storedMember(e.segs, i, unit, e.pos);
    if (!s)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    // Constants, loop variables and IN parameters are all marked constant and end here, as do
    // names that are no variables.
    if (s->kind != Slot::Var || s->constant)
        FailCompile(e.pos, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(e.segs[0].name));
    LRef r;
    r.v = &s->value;
    r.type = s->type;
    if (e.segs[i - 1].call)
        --i; // v(i) := ...
    // Moves r.v along the parts of the name, from the variable to a field or an element. end stops
    // it early, which the collection methods use to reach the collection in front of the method's
    // name.
    for (; i < e.segs.size() && i < end; ++i) {
        const Seg &sg = e.segs[i];
        if (r.type && r.type->kind == RType::Collection && sg.call && (sg.name.isEmpty() || &sg == &e.segs[0] || i + 1 <= e.segs.size())) {
            // The place has no collection yet, so one of its type is put there. For a nested table
            // it is an uninitialized one, and the next test raises ORA-06531.
            if (!IsCollection(*r.v))
                *r.v = DefaultValue(r.type);
            const CollectionP col = r.v->value<CollectionP>();
            if (!col->initialized)
                Fail(C, 6531);
            if (sg.args.size() != 1)
                FailCompile(e.pos, QStringLiteral("PLS-00306: wrong number or types of arguments in call"));
            const QVariant k = eval(sc, *sg.args[0]);
            if (IsNull(k))
                FailValue(C, QStringLiteral("NULL index table key value"));
            QVariant *slot = nullptr;
            if (col->stringKeys()) {
                // Looking a key up with [] creates the element, which is what an assignment to a
                // new key of an associative array needs.
                slot = &col->sitems[ToText(C, k)];
            } else {
                const qint64 n = ToNum(C, k).toLongLong();
                // A deleted element of a nested table takes a value again.
                if (!r.type->assoc && col->items.find(n) == col->items.end())
                    SubscriptCheck(C, *col, n);
                // In an associative array this creates the element. In a nested table the check
                // above has made sure that the index lies within the range in use, so at most a
                // deleted element comes back.
                slot = &col->items[n];
            }
            r.type = r.type->element;
            // A new element of a record type must be a record before a field of it can be
            // assigned, as in t(1).name := 'x'.
            if (IsNull(*slot) && r.type && r.type->kind == RType::Record)
                *slot = DefaultValue(r.type);
            r.v = slot;
            continue;
        }
        if (r.type && r.type->kind == RType::Record && !sg.name.isEmpty()) {
            const int f = r.type->field(sg.sym);
            if (f < 0)
                FailCompile(e.pos, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
            // The same for a nested record that is still NULL: it is created here so that the
            // field has a place.
            if (!IsRecord(*r.v))
                *r.v = DefaultValue(r.type);
            const RecordP rec = r.v->value<RecordP>();
            r.v = &rec->vals[size_t(f)];
            r.type = r.type->fieldTypes[size_t(f)];
            if (sg.call) {
                // r.tab(i): index the field's collection next
                Expr dummy;
                Q_UNUSED(dummy);
                if (!r.type || r.type->kind != RType::Collection)
                    FailCompile(e.pos, QStringLiteral("PLS-00308: this construct is not allowed as the origin of an assignment"));
                const CollectionP col = r.v->value<CollectionP>();
                const QVariant k = eval(sc, *sg.args[0]);
                QVariant *slot = col->stringKeys() ? &col->sitems[ToText(C, k)] : &col->items[ToNum(C, k).toLongLong()];
                r.type = r.type->element;
                r.v = slot;
            }
            continue;
        }
        FailCompile(e.pos, QStringLiteral("PLS-00302: component '%1' must be declared").arg(sg.name));
    }
    return r;
}

// Stores a value in a resolved target. A PL/SQL target converts it to its type and keeps a copy; a
// host variable gets the client's form, with numbers as doubles or text and dates as local times.
void Interp::assign(const LRef &r, const QVariant &v)
{
    if (r.isBind) {
        r.bind->value = IsRecord(v) || IsCollection(v) ? QVariant() : ClientValue(v);
        if (v.typeId() == QMetaType::Bool)
            FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        return;
    }
    *r.v = Coerce(C, v, r.type);
}

// ---- expressions

QVariant Interp::eval(Scope &sc, const Expr &e)
{
    switch (e.kind) {
    case EK::Lit: return e.val;
    case EK::Name: return evalName(sc, e);
    case EK::Bind: {
        if (C.inTrigger)
            if (const QVariant *v = triggerValue(e, false, nullptr))
                return *v;
        const BindParam *b = findBind(e.parts.value(0), e.pos);
        if (IsBinary(b->value)) // a client's number is a NUMBER
            return NumFromDouble(C, b->value.toDouble());
        return IsNull(b->value) ? QVariant() : b->value; // a typed null becomes the engine's NULL
    }
    case EK::Unary: {
        const QVariant a = eval(sc, *e.args[0]);
        if (e.op == QLatin1String("NOT")) {
            const auto b = AsBool(C, a, e.pos);
            // NOT of unknown stays unknown.
            return b ? QVariant(!*b) : QVariant();
        }
        if (e.op == QLatin1String("-") && IsInterval(a)) {
            const Interval iv = a.value<Interval>();
            // An interval is negated by its count of units, as subtracting it from the number 0
            // would be a type error.
            return IntervalValue(iv.ym, -iv.v);
        }
        if (e.op == QLatin1String("IS EMPTY") || e.op == QLatin1String("IS A SET")) {
            const CollectionP c = nestedTable(a, e.pos);
            // Whether an atomically null collection is empty or a set is unknown, so the result is
            // NULL.
            if (!c->initialized)
                return {};
            if (e.op == QLatin1String("IS EMPTY"))
                return c->items.empty();
            // A collection is a set when removing duplicates leaves its count unchanged.
            return qint64(distinctElements(*c).size()) == qint64(c->items.size());
        }
        // -x is computed as 0 - x, so text is converted, NULL stays NULL and an overflow turns to
        // decimals by the rules of Arith.
        if (e.op == QLatin1String("-"))
            return Arith(C, QStringLiteral("-"), qlonglong(0), a);
        return ToNum(C, a);
    }
    case EK::Binary: {
        // The code of the operator is kept in the tree node, so its text is looked up once and not
        // at each pass of a loop.
        if (!e.rk)
            e.rk = OpCode(e.op);
        const int op = e.rk;
        if (op == OpAnd || op == OpOr) {
            // AND and OR evaluate the right side just when the left does not settle the result, so
            // a test such as "d <> 0 AND x / d > 1" does not divide by zero.
            const auto a = AsBool(C, eval(sc, *e.args[0]), e.pos);
            const bool isAnd = op == OpAnd;
            if (a && *a != isAnd) // FALSE AND x, TRUE OR x
                return *a;
            const auto b = AsBool(C, eval(sc, *e.args[1]), e.pos);
            // The right side can settle it even where the left is unknown: NULL AND FALSE is FALSE
            // and NULL OR TRUE is TRUE. NULL AND TRUE finds no such side and ends as NULL.
            if (b && *b != isAnd)
                return *b;
            if (a && b)
                return *a;
            return {};
        }
        const QVariant a = eval(sc, *e.args[0]);
        const QVariant b = eval(sc, *e.args[1]);
        // The multiset operators have the highest codes and take NULL and uninitialized tables by
        // their own rules, so they branch off before the tests below.
        if (op >= OpUnionAll)
            return multisetOp(op, a, b, e.pos);
        // A TIMESTAMP less a TIMESTAMP or a DATE is an INTERVAL DAY TO SECOND (two DATEs give days).
        const auto datetimeLike = [](const QVariant &v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QString; };
        if (op == OpSub && !IsNull(a) && !IsNull(b) && (datetimeLike(a) || datetimeLike(b))) {
            // The values do not show whether they are timestamps, so the expressions are judged by
            // their form. Two DATE variables give false twice and go on to the difference in days.
            const bool ta = timestampExpr(sc, *e.args[0]), tb = timestampExpr(sc, *e.args[1]);
            if ((ta || tb) && (ta || a.typeId() == QMetaType::QDateTime) && (tb || b.typeId() == QMetaType::QDateTime)) {
                const QDateTime x = ToDate(C, a).toDateTime(), y = ToDate(C, b).toDateTime();
                // Milliseconds become nanoseconds, the unit of a DAY TO SECOND interval: 1.5
                // seconds are 1500 ms and 1500000000.
                return IntervalValue(false, y.msecsTo(x) * 1000000);
            }
        }
        if (op == OpCat) {
            // In || a NULL counts as empty text, so NULL || 'a' is 'a'. Just when both sides are
            // empty is the result NULL.
            const QString s = valueText(sc, *e.args[0], a) + valueText(sc, *e.args[1], b);
            return TextOrNull(s);
        }
        if ((op == OpEq || op == OpNe) && (IsCollection(a) || IsCollection(b))) {
            // Nested tables are equal when they hold the same elements, in any order.
            const CollectionP x = nestedTable(a, e.pos), y = nestedTable(b, e.pos);
            if (!x->initialized || !y->initialized)
                return {};
            // Tables of different size cannot be equal, so = is FALSE and <> is TRUE without
            // looking at the elements.
            if (x->items.size() != y->items.size())
                return op == OpNe;
            // With a NULL among the elements the answer would rest on an unknown comparison, so
            // the result is NULL for both operators.
            for (const auto *c : {x.get(), y.get()})
                for (const auto &item : c->items)
                    if (IsNull(item.second))
                        return {};
            // With equal counts, each element of the left finding its own partner on the right
            // means that none is left over there, so the one direction is enough.
            const bool same = multisetOp(OpSubmultiset, a, b, e.pos).toBool();
            return op == OpEq ? same : !same;
        }
        if (op >= OpEq && op <= OpGe) {
            // Whether both sides are CHAR or literals is known from the declarations and does not
            // change, so it is worked out once; -1 means not yet.
            if (e.padded < 0)
                e.padded = charExpr(sc, *e.args[0]) && charExpr(sc, *e.args[1]);
            std::optional<int> r;
            if (e.padded && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
                // Two CHAR values compare blank-padded: trailing blanks do not count.
                const auto unpadded = [](QString t) {
                    while (t.endsWith(QLatin1Char(' ')))
                        t.chop(1);
                    return t;
                };
                // 'ab ' and 'ab' are compared without their trailing blanks and so are equal. A
                // text of nothing but blanks becomes empty, which must not count as NULL here and
                // is ordered separately as the lowest.
                const QString x = unpadded(a.toString()), y = unpadded(b.toString());
                if (x.isEmpty() || y.isEmpty()) // all blanks: the least text, not NULL
                    r = x.isEmpty() && y.isEmpty() ? 0 : x.isEmpty() ? -1 : 1;
                else
                    r = Compare(C, x, y);
            } else {
                r = Compare(C, a, b);
            }
            if (!r)
                return {};
            switch (op) {
            case OpEq: return *r == 0;
            case OpNe: return *r != 0;
            case OpLt: return *r < 0;
            case OpLe: return *r <= 0;
            case OpGt: return *r > 0;
            default: return *r >= 0;
            }
        }
        // Found once for the expression: -1 means not yet known. It depends on the declared types
        // of the operands and not on their values.
        if (e.plsInt < 0)
            e.plsInt = (op == OpAdd || op == OpSub || op == OpMul) && plsIntegerExpr(sc, *e.args[0])
                    && plsIntegerExpr(sc, *e.args[1]);
        if (!e.plsInt)
            return Arith(C, op, a, b);
        // Two PLS_INTEGER operands add, subtract and multiply in 32 bits: ORA-01426 beyond, also
        // where the result goes to a NUMBER.
        QVariant r = Arith(C, op, a, b);
        if (!IsNull(r)) {
            // A product beyond 64 bits has come back as a decimal and not as an integer. It is
            // replaced by the largest 64-bit number, so that it fails the test against 32 bits as
            // well: 50000 * 50000 = 2500000000 already does by itself.
            const qlonglong x = IsInt(r) ? r.toLongLong() : std::numeric_limits<qlonglong>::max();
            if (x > 2147483647LL || x < -2147483648LL)
                FailOverflow(C);
        }
        return r;
    }
    case EK::IsNull: {
        const QVariant a = eval(sc, *e.args[0]);
        bool n = IsNull(a);
        // A collection variable holds an object even when it is atomically null, so IS NULL asks
        // for its state and not for the value.
        if (IsCollection(a))
            n = !a.value<CollectionP>()->initialized;
        return e.neg ? !n : n;
    }
    case EK::Like: {
        const QVariant a = eval(sc, *e.args[0]), pat = eval(sc, *e.args[1]);
        const QVariant esc = e.args.size() > 2 ? eval(sc, *e.args[2]) : QVariant();
        if (IsNull(a) || IsNull(pat))
            return {};
        const QString s = ToText(C, a), pt = ToText(C, pat);
        // The first character of the ESCAPE text is the escape character; without ESCAPE no
        // character has that role.
        const QChar ec = IsNull(esc) ? QChar() : ToText(C, esc).at(0);
        QString rx;
        // Translates the pattern into a regular expression: % becomes .* and _ becomes a dot,
        // while other characters are escaped to stand for themselves. 'A_C%' gives A.C.*, which
        // 'ABCD' matches.
        for (int k = 0; k < pt.size(); ++k) {
            const QChar ch = pt[k];
            // The character behind an escape is taken literally, so with ESCAPE '!' the pattern
            // '10!%' matches the text 10% and not 100. An escape at the very end stands for
            // itself.
            if (!ec.isNull() && ch == ec && k + 1 < pt.size()) {
                rx += QRegularExpression::escape(QString(pt[++k]));
                continue;
            }
            if (ch == QLatin1Char('%'))
                rx += QStringLiteral(".*");
            else if (ch == QLatin1Char('_'))
                rx += QLatin1Char('.');
            else
                rx += QRegularExpression::escape(QString(ch));
        }
        // The anchors make the pattern cover the whole text, and the option lets % and _ match
        // line breaks too.
        const bool m = QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(rx), QRegularExpression::DotMatchesEverythingOption)
                           .match(s).hasMatch();
        return e.neg ? !m : m;
    }
    case EK::Between: {
        const QVariant a = eval(sc, *e.args[0]), lo = eval(sc, *e.args[1]), hi = eval(sc, *e.args[2]);
        const auto x = Compare(C, a, lo), y = Compare(C, a, hi);
        std::optional<bool> r1 = x ? std::optional<bool>(*x >= 0) : std::nullopt;
        std::optional<bool> r2 = y ? std::optional<bool>(*y <= 0) : std::nullopt;
        std::optional<bool> r;
        // One bound can settle the result alone: 5 BETWEEN NULL AND 3 is FALSE, as 5 is above 3
        // whatever the lower bound is, and its NOT is TRUE. 2 BETWEEN NULL AND 3 stays NULL.
        if ((r1 && !*r1) || (r2 && !*r2))
            r = false;
        else if (r1 && r2)
            r = true;
        if (r && e.neg)
            r = !*r;
        return Truth(r);
    }
    case EK::In: {
        const QVariant a = eval(sc, *e.args[0]);
        bool sawNull = false;
        // The list is evaluated as far as the first match, so later items may not run at all.
        for (size_t k = 1; k < e.args.size(); ++k) {
            const auto r = Compare(C, a, eval(sc, *e.args[k]));
            if (!r)
                sawNull = true;
            else if (*r == 0)
                return !e.neg;
        }
        // Without a match a NULL in the list leaves the result open, for NOT IN as well: 5 NOT IN
        // (1, NULL) is NULL and not TRUE.
        if (sawNull)
            return {};
        return e.neg;
    }
    case EK::Case: {
        const QVariant sel = e.hasSelector ? eval(sc, *e.args[0]) : QVariant();
        // args[0] is the place of the selector, whether there is one or not. WHEN and THEN follow
        // in pairs, so k goes over the odd places.
        for (size_t k = 1; k + 1 < e.args.size(); k += 2) {
            const QVariant w = eval(sc, *e.args[k]);
            bool hit = false;
            if (e.hasSelector) {
                const auto r = Compare(C, sel, w);
                hit = r && *r == 0;
            } else {
                const auto b = AsBool(C, w, e.args[k]->pos);
                hit = b && *b;
            }
            if (hit)
                return eval(sc, *e.args[k + 1]);
        }
        // Unlike the CASE statement, the expression without a match and without ELSE gives NULL.
        return e.elseExpr ? eval(sc, *e.elseExpr) : QVariant();
    }
    case EK::Attr: {
        if (e.parts.isEmpty()) { // SQL%...
            // SQL%ROWCOUNT and its siblings are NULL until a statement has run in this call. They
            // are kept in the context, so a trigger or a function called from SQL has its own.
            if (e.attr == QLatin1String("ROWCOUNT"))
                return C.sqlFound < 0 ? QVariant() : QVariant(qlonglong(C.sqlRowcount));
            if (e.attr == QLatin1String("FOUND"))
                return C.sqlFound < 0 ? QVariant() : QVariant(C.sqlFound > 0);
            if (e.attr == QLatin1String("NOTFOUND"))
                return C.sqlFound < 0 ? QVariant() : QVariant(C.sqlFound == 0);
            // The implicit cursor is closed by the time the program can ask, so %ISOPEN is FALSE.
            if (e.attr == QLatin1String("ISOPEN"))
                return false;
            if (e.attr == QLatin1String("BULK_ROWCOUNT") && e.args.size() == 1) {
                const QVariant k = ToNum(C, eval(sc, *e.args[0]));
                // A subscript the last FORALL did not run with has no count and gives NULL.
                const auto it = IsNull(k) ? C.bulkRowcount.end() : C.bulkRowcount.find(k.toLongLong());
                return it == C.bulkRowcount.end() ? QVariant() : QVariant(qlonglong(it->second));
            }
            if (e.attr == QLatin1String("BULK_EXCEPTIONS.COUNT"))
                return qlonglong(C.bulkErrors.size());
            if (e.attr.startsWith(QLatin1String("BULK_EXCEPTIONS.")) && e.args.size() == 1) {
                const QVariant j = ToNum(C, eval(sc, *e.args[0]));
                // The entries are numbered from 1 in the order in which the failures came. A NULL
                // is turned into 0, so the range test below covers it too.
                const qint64 n = IsNull(j) ? 0 : j.toLongLong();
                if (n < 1 || n > qint64(C.bulkErrors.size()))
                    return {};
                const auto &[iteration, code] = C.bulkErrors[size_t(n - 1)];
                // ERROR_INDEX is the number of the execution. ERROR_CODE is the positive error
                // number, so a program negates it for SQLERRM.
                return e.attr.endsWith(QLatin1String("ERROR_INDEX")) ? qlonglong(iteration) : qlonglong(code);
            }
            FailCompile(e.pos, QStringLiteral("PLS-00103: attribute %1 not supported").arg(e.attr));
        }
        CursorP held;
        if (Slot *slot = cursorSlot(sc, e.parts, e.pos, true); slot->kind == Slot::Cursor) {
            held = slot->cursor;
        } else {
            // A cursor variable that was not opened can be asked for %ISOPEN, which is FALSE; the
            // other attributes raise ORA-01001 on it.
            if (!IsCursor(slot->value)) {
                if (e.attr == QLatin1String("ISOPEN"))
                    return false;
                Fail(C, 1001);
            }
            held = slot->value.value<CursorP>();
        }
        const CursorRt &cur = *held;
        if (e.attr == QLatin1String("ISOPEN"))
            return cur.open;
        if (!cur.open)
            Fail(C, 1001);
        if (e.attr == QLatin1String("ROWID$")) { // WHERE CURRENT OF
            // The ROWID is fetched along when the cursor's query has FOR UPDATE. Without it there
            // is no row for CURRENT OF to name.
            if (!cur.hidden)
                FailCompile(e.pos, QStringLiteral("PLS-00404: cursor '%1' must be declared with FOR UPDATE to use with CURRENT OF")
                                       .arg(e.parts.join(QLatin1Char('.'))));
            // Before the first fetch found is -1 and after the last row it is 0; in both cases the
            // cursor stands on no row.
            if (cur.found <= 0)
                Fail(C, 1410, QStringLiteral("invalid ROWID"));
            return cur.rowid;
        }
        if (e.attr == QLatin1String("ROWCOUNT"))
            return qlonglong(cur.rowcount);
        // After OPEN and before the first FETCH both %FOUND and %NOTFOUND are NULL, so a WHILE
        // c%FOUND loop needs a fetch ahead of it.
        if (cur.found < 0)
            return {};
        if (e.attr == QLatin1String("FOUND"))
            return cur.found > 0;
        if (e.attr == QLatin1String("NOTFOUND"))
            return cur.found == 0;
        FailCompile(e.pos, QStringLiteral("PLS-00103: attribute %1 not supported").arg(e.attr));
    }
    case EK::Sql: break;
    }
    FailCompile(e.pos, QStringLiteral("PLS-00103: expression not supported"));
}

// The functions that are computed here without the SQL engine, for speed and because some, such as
// SQLCODE, exist in PL/SQL only. False means that the name or this form of it is not handled, and
// the caller goes on. Arguments are evaluated where they are needed.
bool Interp::nativeFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r, Pos p)
{
    const size_t n = seg.args.size();
    if (name == QLatin1String("SQLCODE") && !seg.call) {
        const PErr *h = C.frame().handling;
        // 0 outside a handler. Inside one it is the code of the exception that the running frame
        // handles, so a procedure called from the handler sees 0 in its own frame.
        r = qlonglong(h ? h->sqlcode() : 0);
        return true;
    }
    if (name == QLatin1String("SQLERRM")) {
        if (n == 1) {
            // SQLERRM(n) looks a number up without an error having happened: 0, 1 and 100 have
            // their fixed meanings, and Oracle errors are given as negative numbers, so -1403
            // yields the text of ORA-01403. Other positive numbers are no Oracle errors.
            const qint64 code = ToNum(C, arg(sc, seg, 0)).toLongLong();
            if (code == 0)
                r = QStringLiteral("ORA-0000: normal, successful completion");
            else if (code == 1)
                r = QStringLiteral("User-Defined Exception");
            else if (code == 100)
                r = EOraError::Format(1403, OraText(1403));
            else if (code > 0)
                r = QStringLiteral("-%1: non-ORACLE exception ").arg(code);
            else
                r = EOraError::Format(int(-code), OraText(int(-code)));
            return true;
        }
        const PErr *h = C.frame().handling;
        QString m = h ? h->sqlerrm() : QStringLiteral("ORA-0000: normal, successful completion");
        // SQLERRM gives at most 512 bytes of the message (FORMAT_ERROR_STACK the whole of it).
        if (m.size() > 128 && m.toUtf8().size() > 512) {
            // Counts the UTF-8 bytes character by character, so that the cut does not fall inside
            // one. A surrogate pair is one character of 4 bytes and two places in the QString.
            qsizetype bytes = 0, k = 0;
            while (k < m.size()) {
                const bool pair = m.at(k).isHighSurrogate() && k + 1 < m.size();
                const qsizetype w = pair ? 4 : m.at(k).unicode() < 0x80 ? 1 : m.at(k).unicode() < 0x800 ? 2 : 3;
                if (bytes + w > 512)
                    break;
                bytes += w;
                k += pair ? 2 : 1;
            }
            m.truncate(k);
        }
        r = m;
        return true;
    }
    // From here on the functions need their parentheses. A bare name such as SYSDATE is left to
    // the SQL engine.
    if (!seg.call)
        return false;
    if (name == QLatin1String("MOD") && n == 2) {
        r = Arith(C, OpMod, arg(sc, seg, 0), arg(sc, seg, 1));
        return true;
    }
    if (name == QLatin1String("POWER") && n == 2) {
        r = Arith(C, OpPow, arg(sc, seg, 0), arg(sc, seg, 1));
        return true;
    }
    if ((name == QLatin1String("CARDINALITY") || name == QLatin1String("SET")) && n == 1) {
        const QVariant v = arg(sc, seg, 0);
        // SET and CARDINALITY are handled for collections alone; another argument falls through
        // and leaves the name to the rest of the search.
        if (IsCollection(v)) {
            const CollectionP c = nestedTable(v, p);
            if (name == QLatin1String("CARDINALITY")) {
                r = c->initialized ? QVariant(c->count()) : QVariant();
                return true;
            }
            auto d = std::make_shared<Collection>();
            d->type = c->type;
            // The set of an atomically null table is atomically null again, not empty.
            d->initialized = c->initialized;
            qint64 k = 0;
            if (c->initialized)
                for (const QVariant &x : distinctElements(*c))
                    d->items[++k] = x;
            r = QVariant::fromValue(d);
            return true;
        }
    }
    if ((name == QLatin1String("SIGN") || name == QLatin1String("FLOOR") || name == QLatin1String("CEIL")) && n == 1) {
        const QVariant a = ToNum(C, arg(sc, seg, 0));
        // A whole number is its own floor and ceiling, so just SIGN has something to compute.
        if (IsNull(a) || IsInt(a)) {
            r = IsNull(a) || name != QLatin1String("SIGN") ? a : QVariant(qlonglong(a.toLongLong() > 0 ? 1 : a.toLongLong() < 0 ? -1 : 0));
            return true;
        }
        if (IsBinary(a)) {
            const double x = a.toDouble();
            r = name == QLatin1String("SIGN") ? double(x > 0 ? 1 : x < 0 ? -1 : 0) : name == QLatin1String("FLOOR") ? std::floor(x) : std::ceil(x);
            return true;
        }
        dec::Decimal d;
        AsDecimal(a, d);
        if (name == QLatin1String("SIGN")) {
            r = qlonglong(d.coef > 0 ? 1 : d.coef < 0 ? -1 : 0);
            return true;
        }
        const dec::Decimal before = d;
        // Cuts toward zero and then steps by 1 where that went the wrong way. FLOOR(-2.5) is cut
        // to -2 and goes on to -3; CEIL(-2.5) stays at -2; CEIL(2.1) is cut to 2 and goes up to 3.
        dec::RoundAt(d, 0, false);
        if (dec::Compare(d, before) != 0 && (before.coef < 0) == (name == QLatin1String("FLOOR")))
            dec::Add(d, dec::Decimal{before.coef < 0 ? -1 : 1, 0}, d);
        r = Num(C, d);
        return true;
    }
    if ((name == QLatin1String("NVL") && n == 2)) {
        const QVariant a = arg(sc, seg, 0);
        // The second argument is evaluated just when the first is NULL, so a costly or failing
        // default does no harm otherwise.
        r = IsNull(a) ? arg(sc, seg, 1) : a;
        return true;
    }
    if (name == QLatin1String("COALESCE") && n >= 1) {
        // Stops at the first argument that is not NULL. If there is none, r holds the last one,
        // which is NULL.
        for (size_t k = 0; k < n; ++k) {
            r = arg(sc, seg, int(k));
            if (!IsNull(r))
                return true;
        }
        return true;
    }
    if (name == QLatin1String("NVL2") && n == 3) {
        r = IsNull(arg(sc, seg, 0)) ? arg(sc, seg, 2) : arg(sc, seg, 1);
        return true;
    }
    if (name == QLatin1String("ABS") && n == 1) {
        const QVariant a = ToNum(C, arg(sc, seg, 0));
        if (IsNull(a) || IsBinary(a)) {
            r = IsNull(a) ? a : QVariant(std::fabs(a.toDouble()));
        } else {
            dec::Decimal d;
            AsDecimal(a, d);
            // The decimal form is used for whole numbers too, because the smallest 64-bit integer
            // has no positive counterpart in 64 bits. Num turns the result back into an integer
            // where it fits.
            d.coef = dec::Abs(d.coef);
            r = Num(C, d);
        }
        return true;
    }
    if ((name == QLatin1String("LENGTH")) && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = IsNull(a) ? QVariant() : QVariant(qlonglong(CharCount(ToText(C, a))));
        return true;
    }
    if ((name == QLatin1String("UPPER") || name == QLatin1String("LOWER")) && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = IsNull(a) ? QVariant() : QVariant(OraCase(ToText(C, a), name == QLatin1String("UPPER")));
        return true;
    }
    if (name == QLatin1String("SUBSTR") && (n == 2 || n == 3)) {
        const QVariant a = arg(sc, seg, 0), pos = ToNum(C, arg(sc, seg, 1));
        const QVariant len = n == 3 ? ToNum(C, arg(sc, seg, 2)) : QVariant(qlonglong(-1));
        if (IsNull(a) || IsNull(pos) || IsNull(len)) {
            r = QVariant();
            return true;
        }
        const QString s = ToText(C, a);
        const qint64 size = CharCount(s);
        // The position is cut to a whole number, 0 counts as 1, and a negative one counts from the
        // end: SUBSTR('HELLO', -3, 2) starts at 5 - 3 + 1 = 3 and gives 'LL'.
        qint64 st = std::llround(std::trunc(AsDouble(pos)));
        if (st == 0)
            st = 1;
        if (st < 0)
            st = size + st + 1;
        // The cap keeps a huge length from overflowing the conversion to an integer; a text is
        // much shorter than that anyway. Without a length the rest of the text is taken.
        const qint64 l = n == 3 ? qint64(std::trunc(std::min(AsDouble(len), 4e9))) : size;
        // A start outside the text or a length below 1 gives NULL and no error.
        if (st < 1 || st > size || l < 1) {
            r = QVariant();
            return true;
        }
        r = TextOrNull(CharMid(s, st - 1, std::min<qint64>(l, size)));
        return true;
    }
    if (name == QLatin1String("EXTRACT") && n == 2) {
        // The field, such as YEAR, comes as the first argument in the form of a text.
        const QString field = arg(sc, seg, 0).toString();
        const QVariant v = arg(sc, seg, 1);
        if (IsNull(v)) {
            r = QVariant();
            return true;
        }
        dec::Decimal d;
        bool ok = false;
        if (IsInterval(v)) {
            const Interval iv = v.value<Interval>();
            ok = IntervalField(field, iv.v, iv.ym, d);
        } else {
            const QDateTime dt = ToDate(C, v).toDateTime();
            // The date holds milliseconds, while the field function takes the fraction in
            // nanoseconds, hence the factor.
            ok = DatetimeField(field, dt, dt.time().msec() * 1000000, d);
        }
        if (!ok)
            Fail(C, 30076, QStringLiteral("invalid extract field for extract source"));
        r = Num(C, d);
        return true;
    }
    // The form without a format. TO_CHAR with a format has two arguments, is not taken here and
    // goes to the SQL engine, as does TO_NUMBER with a format.
    if (name == QLatin1String("TO_CHAR") && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = TextOrNull(ToText(C, a));
        return true;
    }
    if (name == QLatin1String("TO_NUMBER") && n == 1) {
        r = ToNum(C, arg(sc, seg, 0));
        return true;
    }
    if ((name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) && (n == 1 || n == 2)) {
        const QVariant a = arg(sc, seg, 0);
        // A text may be a date as well, and which one is meant is decided by the SQL engine, so it
        // is passed on together with the dates.
        if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QString)
            return false; // date forms: the SQL engine's
        const QVariant x = ToNum(C, a);
        const QVariant d = n == 2 ? ToNum(C, arg(sc, seg, 1)) : QVariant(qlonglong(0));
        if (IsNull(x) || IsNull(d)) {
            r = QVariant();
            return true;
        }
        // the places count as a whole number, truncated
        dec::Decimal places;
        if (!AsDecimal(ToDecimalNum(C, d), places))
            FailOverflow(C);
        dec::RoundAt(places, 0, false);
        dec::Normalize(places);
        // The number of places is needed as a small integer. A large exponent is replaced by a
        // factor of 100000, which is enough to go past the limit of 1000 in the next line without
        // overflowing.
        const dec::i128 whole = places.exp > 4 ? places.coef * 100000 : places.coef * dec::Pow10(std::max(places.exp, 0));
        const int k = int(std::clamp<dec::i128>(whole, -1000, 1000));
        // A whole number has nothing to round at or behind the point. Negative places go on:
        // ROUND(1250, -2) has to change the number.
        if (IsInt(x) && k >= 0) {
            r = x;
            return true;
        }
        if (IsBinary(x)) { // a BINARY_DOUBLE stays one
            const double m = std::pow(10.0, double(k)), v = x.toDouble() * m;
            r = (name == QLatin1String("TRUNC") ? std::trunc(v) : std::round(v)) / m;
            return true;
        }
        dec::Decimal v;
        AsDecimal(x, v);
        // Places count behind the point and the exponent counts the other way, so the sign turns:
        // ROUND(1234.567, -2) rounds at exponent 2 and gives 1200.
        dec::RoundAt(v, -k, name == QLatin1String("ROUND"));
        r = Num(C, v);
        return true;
    }
    if ((name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")) && n >= 1) {
        r = arg(sc, seg, 0);
        for (size_t k = 1; k < n; ++k) {
            const QVariant b = arg(sc, seg, int(k));
            const auto c = Compare(C, r, b);
            // One NULL among the arguments makes the result NULL, also when it is found after
            // other values were compared.
            if (!c) {
                r = QVariant();
                return true;
            }
            if ((name == QLatin1String("GREATEST") && *c < 0) || (name == QLatin1String("LEAST") && *c > 0))
                r = b;
        }
        return true;
    }
    Q_UNUSED(p);
    return false;
}

// Anything else is evaluated by the SQL engine, as SELECT name(args) FROM DUAL.
QVariant Interp::sqlFunction(Scope &sc, const Expr &e)
{
    // Builds the text of the call with the arguments as numbered binds. The text depends on the
    // form of the call and not on its values, so the translation and the statement are found in
    // their caches at the next pass.
    QStringList parts;
    const Seg *callSeg = nullptr;
    for (const Seg &sg : e.segs) {
        // Nothing may follow the call's parentheses, since SQL has no fields or indexes of a
        // function's result here.
        if (callSeg)
            FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
        parts << SqlName(sg.name);
        if (sg.call)
            callSeg = &sg;
    }
    QString text = parts.join(QLatin1Char('.'));
    std::vector<QVariant> vals;
    if (callSeg) {
        QStringList a;
        for (size_t k = 0; k < callSeg->args.size(); ++k) {
            // The arguments are evaluated by PL/SQL, in the scope of the expression, before the
            // statement is fetched from the cache. An argument may run SQL of its own.
            vals.push_back(eval(sc, *callSeg->args[k]));
            if (vals.back().typeId() == QMetaType::Bool || IsRecord(vals.back()) || IsCollection(vals.back()))
                FailCompile(e.pos, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(e.segs.back().name));
            // An argument passed by name keeps its name in the SQL text, so a stored function with
            // named parameters gets them right.
            a << (callSeg->argNames.value(int(k)).isEmpty() ? QString() : callSeg->argNames.value(int(k)) + QStringLiteral(" => "))
                    + QStringLiteral(":PLSQL_A%1").arg(k + 1);
        }
        text += QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    std::shared_ptr<Translation> t;
    try {
        t = translate(QStringLiteral("SELECT ") + text + QStringLiteral(" FROM DUAL"));
    } catch (const EOraError &x) {
        // These codes mean that SQL does not know the name or cannot parse the text. To the PL/SQL
        // program that is an undeclared identifier; other errors stay as they are.
        if (x.ErrorCode() == 904 || x.ErrorCode() == 942 || x.ErrorCode() == 900 || x.ErrorCode() == 936)
            FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
        throw;
    }
    if (t->kind != StatementKind::Select || t->action)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    sqlite3_stmt *st = C.st.statement(t->sql);
    if (!st)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, *t, {}, &vals);
    const int rc = sqlite3_step(st);
    // SQLITE_DONE is accepted as well: a query without a row gives NULL.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowMapped(C.s, rc, t->sql, text);
    const QVariant v = rc == SQLITE_ROW ? columnValue(st, 0, *t) : QVariant();
    // REGEXP_LIKE is a condition: in PL/SQL a BOOLEAN (SQL gives it as 1 or 0).
    if (callSeg && e.segs.size() == 1 && SqlName(callSeg->name).compare(QLatin1String("REGEXP_LIKE"), Qt::CaseInsensitive) == 0)
        return IsNull(v) ? QVariant() : QVariant(v.toLongLong() != 0);
    return v;
}

// ---- subprograms

QVariant Interp::callSub(Scope &sc, Slot &slot, const Seg &seg, bool function, Pos p, const QString &unit)
{
    // Calls a subprogram: chooses the overload, sets up the parameters, runs the body in a new
    // frame and copies OUT values back. slot holds the candidates, seg the arguments, and unit
    // names the stored unit for the trace, empty for a subprogram of the running unit.
    const QString name = SymName(slot.sym);
    size_t positional = 0;
    // Arguments without a name come first and fill the parameters from the left. From the first
    // named one on, the rest are matched by name.
    while (positional < seg.args.size() && seg.argNames.value(int(positional)).isEmpty())
        ++positional;
    const Subprogram *sub = nullptr;
    int bestScore = std::numeric_limits<int>::min();
    for (const Subprogram *cand : slot.subs) {
        // A function is not considered where a procedure is called, and the other way round, so
        // the two can share a name.
        if (cand->function != function || positional > cand->params.size())
            continue;
        bool ok = true;
        // Each named argument must be a parameter of the candidate, or the candidate is out.
        for (size_t k = positional; k < seg.args.size() && ok; ++k) {
            const int want = Sym(seg.argNames.value(int(k)));
            ok = std::any_of(cand->params.begin(), cand->params.end(), [want](const Param &pr) { return pr.sym == want; });
        }
        // The parameters that the positional arguments did not reach need an argument by name or a
        // default.
        for (size_t k = positional; k < cand->params.size() && ok; ++k) {
            const Param &pr = cand->params[k];
            const bool named = std::any_of(seg.argNames.begin(), seg.argNames.end(),
                                           [&](const QString &n) { return !n.isEmpty() && Sym(n) == pr.sym; });
            ok = named || pr.deflt;
        }
        if (!ok)
            continue;
        // Overloads of the same arity: the one whose parameter types the arguments fit.
        const int score = slot.subs.size() > 1 ? overloadScore(sc, slot, *cand, seg, positional) : 0;
        // Just a higher score replaces the choice, so among equals the one declared first is
        // taken. A single candidate is not scored at all.
        if (!sub || score > bestScore) {
            sub = cand;
            bestScore = score;
        }
    }
    if (!sub) {
        // Tells two mistakes apart: the name exists in the other kind alone, or the kind is right
        // and the arguments fit none of the candidates.
        if (std::none_of(slot.subs.begin(), slot.subs.end(), [&](const Subprogram *c) { return c->function == function; }))
            FailCompile(p, function ? QStringLiteral("PLS-00222: no function with name '%1' exists in this scope").arg(name)
                                    : QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name));
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
    }
    if (!sub->block)
        FailCompile(p, QStringLiteral("PLS-00328: A subprogram body must be defined for the forward declaration of %1.").arg(name));
    // The depth is counted in the session and not in the context, so recursion that runs through
    // SQL statements or triggers and back into PL/SQL is caught as well.
    if (C.st.depth >= kMaxCallDepth)
        Fail(C, 6500);
    ++C.st.depth;
    const auto depthGuard = qScopeGuard([this] { --C.st.depth; });

    Scope ps;
    // The body sees the names of the place where it was declared and not those of its caller. The
    // parameters form a scope of their own between the two.
    ps.parent = slot.declScope;
    ps.labelSym = sub->sym;
    ps.frameTop = true;
    std::vector<std::pair<const Expr *, size_t>> outs;
    for (size_t k = 0; k < sub->params.size(); ++k) {
        const Param &pr = sub->params[k];
        const Expr *a = nullptr;
        if (k < positional)
            a = seg.args[k].get();
        else
            for (size_t j = positional; j < seg.args.size(); ++j)
                if (Sym(seg.argNames.value(int(j))) == pr.sym)
                    a = seg.args[j].get();
        Slot v;
        v.sym = pr.sym;
        v.type = resolveType(ps, pr.type, p, true);
        // Without OUT the parameter cannot be assigned to in the body; lvalue raises PLS-00363 for
        // it.
        v.constant = !pr.out;
        if (a) {
            if (pr.out) {
                // Resolving the argument now reports a constant or an expression passed for an OUT
                // parameter before the body has run.
                const LRef r = lvalue(sc, *a); // must be assignable
                outs.emplace_back(a, k);
                // IN OUT starts with a copy of the caller's value, a pure OUT parameter with the
                // empty value of its type. The body works on that copy, so the caller's variable
                // does not change while the body runs.
                v.value = pr.in ? Coerce(C, r.isBind ? r.bind->value : *r.v, v.type) : DefaultValue(v.type);
            } else {
                v.value = Coerce(C, eval(sc, *a), v.type);
            }
        } else {
            // The default is evaluated in the scope of the parameters and for each call anew.
            v.value = pr.deflt ? Coerce(C, eval(ps, *pr.deflt), v.type) : DefaultValue(v.type);
        }
        ps.names.push_back(std::move(v));
    }
    Frame fr;
    // A nested subprogram has no unit of its own and is traced under the unit that contains it.
    fr.unit = unit.isEmpty() ? C.frame().unit : unit;
    fr.line = sub->pos.line;
    // The frame is added after the arguments were evaluated, so that an error in an argument is
    // traced to the caller's line and not to the called unit.
    C.frames.push_back(fr);
    Flow f = Flow::Normal;
    try {
        f = execBlock(ps, *sub->block);
    } catch (PErr &e) {
        // Takes the frame off and adds the caller's line, by which the trace grows from the inside
        // out. The OUT values are not copied back, so after an error the caller's variables are as
        // they were before the call.
        C.frames.pop_back();
        if (!e.fatal)
            e.trace << TraceLine(C.frame());
        throw;
    }
    // An EXIT or CONTINUE cannot reach a loop of the caller. Passing it on would end a loop that
    // has nothing to do with the statement.
    if (f == Flow::Exit || f == Flow::Continue)
        FailCompile(C.gotoPos, QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"));
    if (f == Flow::Goto)
        FailCompile(C.gotoPos, QStringLiteral("PLS-00375: illegal GOTO statement; this GOTO cannot branch to label '%1'").arg(C.flowLabel));
    QVariant result;
    if (function) {
        // The body ended without a RETURN. The trace gets the function's line first and then, with
        // its frame taken off, the caller's.
        if (f != Flow::Return) {
            PErr e;
            e.code = 6503;
            e.msg = EOraError::Format(6503, OraText(6503));
            e.trace << TraceLine(C.frame());
            C.frames.pop_back();
            e.trace << TraceLine(C.frame());
            throw e;
        }
        try {
            // The value is converted to the declared type while the frame is still there, so that
            // a value that does not fit is traced to the function.
            result = Coerce(C, C.retVal, resolveType(ps, sub->returnType, p, true));
        } catch (PErr &e) {
            C.frames.pop_back();
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            throw;
        }
    }
    // Cleared so that a later function that returns nothing cannot pass this value on.
    C.retVal = QVariant();
    C.frames.pop_back();
    // The targets are resolved a second time, now in the caller's frame: the pointers found before
    // the call may no longer be valid if the body changed a collection they lead into.
    for (const auto &o : outs)
        assign(lvalue(sc, *o.first), ps.names[o.second].value);
    return result;
}

// ---- built-in packages

void Interp::output(const QString &line)
{
    // Adds a finished line to the DBMS_OUTPUT buffer. Lengths are counted in UTF-8 bytes. The
    // total is kept as the lines come and go, and GET_LINE takes its bytes off again.
    PlsqlState &st = C.st;
    if (line.toUtf8().size() > 32767)
        Fail(C, 20000, QStringLiteral("ORU-10028: line length overflow, limit of 32767 bytes per line"));
    const qint64 bytes = line.toUtf8().size();
    // A limit of 0 means unlimited, as ENABLE(NULL) sets it. The test includes the new line, so
    // the buffer does not go past the limit by it.
    if (st.outputLimit > 0 && st.outputBytes + bytes > st.outputLimit)
        Fail(C, 20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(st.outputLimit));
    st.outputBytes += bytes;
    st.outputLines.push_back(line);
}

// Runs the built-in packages and RAISE_APPLICATION_ERROR. False means that the name is none of
// them, and the caller looks further; function tells whether a value is wanted, which goes into
// result.
bool Interp::callBuiltin(Scope &sc, const QStringList &nameIn, const Seg *seg, bool function, QVariant &result, Pos p)
{
    QStringList name = nameIn;
    // SYS.DBMS_OUTPUT.PUT_LINE and the form without SYS mean the same, so the owner is dropped.
    if (name.size() == 3 && name[0] == QLatin1String("SYS"))
        name.removeFirst();
    static const Seg noArgs;
    // A name without parentheses has no arguments. The empty segment stands in for it, so that the
    // code below can count them without testing for null.
    const Seg &a = seg && seg->call ? *seg : noArgs;
    const size_t n = a.args.size();
    // Assigns to the caller's variable behind an OUT argument, with the conversion and the checks
    // of a normal assignment.
    auto outArg = [&](size_t k, const QVariant &v) {
        if (k >= n)
            FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name.last()));
        assign(lvalue(sc, *a.args[k]), v);
    };
    auto wrongArgs = [&]() {
        FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name.last()));
    };
    if (name.size() == 1) {
        if (name[0] == QLatin1String("RAISE_APPLICATION_ERROR") && !function) {
            if (n < 2 || n > 3)
                wrongArgs();
            const qint64 code = ToNum(C, arg(sc, a, 0)).toLongLong();
            const QString msg = ToText(C, arg(sc, a, 1));
            // User errors must lie between -20999 and -20000. Other numbers would be mistaken for
            // Oracle's own errors.
            if (code > -20000 || code < -20999)
                Fail(C, 21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
            // The code is stored positive and the message cut to 2048 characters. It is raised
            // like an Oracle error, so an exception bound to the number by EXCEPTION_INIT matches
            // it.
            Fail(C, int(-code), msg.left(2048));
        }
        return false;
    }
    if (name.size() != 2)
        return false;
    const QString &pkg = name[0], &fn = name[1];
    if (pkg == QLatin1String("DBMS_OUTPUT") && !function) {
        PlsqlState &st = C.st;
        if (fn == QLatin1String("ENABLE")) {
            // Without an argument the limit is 20000 bytes, with NULL there is none, and other
            // sizes are brought into the range from 2000 to 1000000: ENABLE(100) sets 2000.
            const QVariant size = n ? ToNum(C, arg(sc, a, 0)) : QVariant(qlonglong(20000));
            st.outputEnabled = true;
            st.outputLimit = IsNull(size) ? 0 : std::clamp<qint64>(size.toLongLong(), 2000, 1000000);
            return true;
        }
        if (fn == QLatin1String("DISABLE")) {
            st.outputEnabled = false;
            // DISABLE drops what was written and not yet read, the started line included.
            st.outputLines.clear();
            st.outputPartial.clear();
            st.outputBytes = 0;
            return true;
        }
        if (fn == QLatin1String("PUT_LINE") || fn == QLatin1String("PUT")) {
            if (n != 1)
                wrongArgs();
            // The argument is evaluated whether output is on or off, so a function called in it
            // has its effects and errors in both cases.
            const QString text = valueText(sc, *a.args[0], arg(sc, a, 0));
            if (!st.outputEnabled)
                return true;
            if (fn == QLatin1String("PUT")) {
                // PUT collects text without ending the line. PUT_LINE puts its own text behind it,
                // and NEW_LINE ends the line as it is.
                st.outputPartial += text;
                return true;
            }
            const QString line = st.outputPartial + text;
            // Cleared before output is called, as that may raise an overflow; the text would
            // otherwise appear again in front of the next line.
            st.outputPartial.clear();
            output(line);
            return true;
        }
        if (fn == QLatin1String("NEW_LINE")) {
            if (st.outputEnabled) {
                const QString line = st.outputPartial;
                st.outputPartial.clear();
                output(line);
            }
            return true;
        }
        if (fn == QLatin1String("GET_LINE")) {
            if (n != 2)
                wrongArgs();
            // A status of 1 says that there was no line, 0 that one was read. The program loops
            // until it sees 1.
            if (st.outputLines.empty()) {
                outArg(0, QVariant());
                outArg(1, qlonglong(1));
                return true;
            }
            const QString line = st.outputLines.front();
            st.outputLines.pop_front();
            st.outputBytes -= line.toUtf8().size();
            outArg(0, TextOrNull(line));
            outArg(1, qlonglong(0));
            return true;
        }
        if (fn == QLatin1String("GET_LINES")) {
            if (n != 2)
                wrongArgs();
            const LRef lines = lvalue(sc, *a.args[0]);
            const qint64 want = ToNum(C, eval(sc, *a.args[1])).toLongLong();
            if (lines.isBind || !IsCollection(*lines.v))
                wrongArgs();
            auto col = lines.v->value<CollectionP>();
            col->items.clear();
            col->initialized = true;
            qint64 got = 0;
            // Reads up to as many lines as asked for and returns the number read, which may be
            // less. The collection is filled from 1 on.
            while (got < want && !st.outputLines.empty()) {
                const QString line = st.outputLines.front();
                st.outputLines.pop_front();
                st.outputBytes -= line.toUtf8().size();
                col->items[++got] = TextOrNull(line);
            }
            outArg(1, qlonglong(got));
            return true;
        }
        return false;
    }
    // The server cuts module to 48 bytes and action and client info to 32 and 64.
    auto cut = [](const QString &v, int bytes) {
        QString r = v;
        // Takes characters off the end until the UTF-8 form fits the limit, so that the result is
        // counted in bytes but cut between QString places.
        while (r.toUtf8().size() > bytes)
            r.chop(1);
        return r;
    };
    if (pkg == QLatin1String("DBMS_APPLICATION_INFO") && !function) {
        if (fn == QLatin1String("SET_MODULE") && n == 2) {
            C.s.module = cut(ToText(C, arg(sc, a, 0)), 48);
            C.s.action = cut(ToText(C, arg(sc, a, 1)), 32);
        } else if (fn == QLatin1String("SET_ACTION") && n == 1) {
            C.s.action = cut(ToText(C, arg(sc, a, 0)), 32);
        } else if (fn == QLatin1String("SET_CLIENT_INFO") && n == 1) {
            C.s.clientInfo = cut(ToText(C, arg(sc, a, 0)), 64);
        } else if (fn == QLatin1String("READ_MODULE") && n == 2) {
            outArg(0, TextOrNull(C.s.module));
            outArg(1, TextOrNull(C.s.action));
            return true;
        } else if (fn == QLatin1String("READ_CLIENT_INFO") && n == 1) {
            outArg(0, TextOrNull(C.s.clientInfo));
            return true;
        } else {
            wrongArgs();
        }
        // The setters end up here after they changed a field. The two READ procedures return
        // before it, as they change nothing.
        C.s.refreshSessionRow();
        return true;
    }
    if ((pkg == QLatin1String("DBMS_LOCK") || pkg == QLatin1String("DBMS_SESSION")) && fn == QLatin1String("SLEEP") && !function) {
        if (n != 1)
            wrongArgs();
        const double secs = AsDouble(ToNum(C, arg(sc, a, 0)));
        // Breakable sleep. It holds the connection's mutex as a running statement does.
        sqlite3_mutex *mx = sqlite3_db_mutex(C.s.db());
        sqlite3_mutex_enter(mx);
        const auto leave = qScopeGuard([mx] { sqlite3_mutex_leave(mx); });
        QElapsedTimer t;
        t.start();
        // Sleeps in steps of 5 ms and looks for a cancel between them, so a long wait ends soon
        // after the user asks. The time is measured and not summed up from the steps.
        while (t.elapsed() < qint64(secs * 1000)) {
            checkBreak();
            QThread::msleep(5);
        }
        return true;
    }
    // Accepted without effect, so that programs that switch roles run on.
    if (pkg == QLatin1String("DBMS_SESSION") && fn == QLatin1String("SET_ROLE") && !function)
        return true;
    if (pkg == QLatin1String("DBMS_UTILITY") && function) {
        const PErr *h = C.frame().handling;
        if (fn == QLatin1String("FORMAT_ERROR_STACK")) {
            // NULL outside a handler. Inside one the whole message is returned, without the cut
            // that SQLERRM makes.
            result = h ? TextOrNull(h->msg + QLatin1Char('\n')) : QVariant();
            return true;
        }
        if (fn == QLatin1String("FORMAT_ERROR_BACKTRACE")) {
            // The lines collected while the exception went up through the calls, innermost first.
            result = h ? TextOrNull(h->trace.join(QLatin1Char('\n')) + QLatin1Char('\n')) : QVariant();
            return true;
        }
        if (fn == QLatin1String("GET_TIME")) {
            // Hundredths of a second for measuring differences. The start point has no meaning,
            // and the remainder keeps the value within a PLS_INTEGER.
            result = qlonglong(QDateTime::currentMSecsSinceEpoch() / 10 % 2147483647);
            return true;
        }
        return false;
    }
    if (pkg == QLatin1String("DBMS_LOB")) {
        if (fn == QLatin1String("LOB_READWRITE") && !seg->call) {
            result = qlonglong(1);
            return true;
        }
        if (fn == QLatin1String("LOB_READONLY") && !seg->call) {
            result = qlonglong(0);
            return true;
        }
        // Evaluates an argument that must be a locator. A LOB variable holding plain text or NULL
        // gives ORA-22275, since a procedure that changes it would have no place to write to.
        auto locator = [&](size_t k) -> LobP {
            const QVariant v = k < n ? eval(sc, *a.args[k]) : QVariant();
            if (!IsLob(v))
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            return v.value<LobP>();
        };
        if ((fn == QLatin1String("OPEN") || fn == QLatin1String("CLOSE")) && !function) {
            // OPEN and CLOSE have nothing to do here beyond checking that the argument is a
            // locator.
            locator(0);
            return true;
        }
        // Offsets and amounts count bytes of a BLOB and characters of a CLOB, from 1.
        auto bad = [&](int argNo) { Fail(C, 21560, QStringLiteral("argument %1 is null, invalid, or out of range").arg(argNo)); };
        if (fn == QLatin1String("CREATETEMPORARY") && !function) {
            if (n < 2)
                wrongArgs();
            const LRef r = lvalue(sc, *a.args[0]);
            auto l = std::make_shared<LobRef>();
            l->temporary = true;
            // The kind follows from the declared type of the variable. Everything that is not a
            // BLOB is a CLOB.
            l->blob = r.type && r.type->name == QLatin1String("BLOB");
            // The content is empty but not null, which keeps a new LOB apart from a NULL one: its
            // length is 0 and not NULL.
            l->content = l->blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""));
            // The locator is stored directly. A normal assignment would convert it to the
            // variable's type or to the client's form.
            if (r.isBind)
                r.bind->value = QVariant::fromValue(l);
            else
                *r.v = QVariant::fromValue(l);
            return true;
        }
        if (fn == QLatin1String("FREETEMPORARY") && !function) {
            if (n != 1)
                wrongArgs();
            const LRef r = lvalue(sc, *a.args[0]);
            const QVariant v = r.isBind ? r.bind->value : *r.v;
            if (!IsLob(v) || !v.value<LobP>()->temporary)
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            if (r.isBind)
                r.bind->value = QVariant();
            else
                *r.v = QVariant();
            return true;
        }
        if (fn == QLatin1String("ISTEMPORARY") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            // 1 for a temporary LOB and 0 for anything else, also for NULL; no error is raised for
            // a value that is no locator.
            result = IsLob(v) && v.value<LobP>()->temporary ? qlonglong(1) : qlonglong(0);
            return true;
        }
        if (fn == QLatin1String("WRITE") && !function) {
            if (n != 4)
                wrongArgs();
            const LobP l = locator(0);
            const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
            const qint64 offset = ToNum(C, arg(sc, a, 2)).toLongLong();
            const QVariant buf = arg(sc, a, 3);
            // The content is read as a whole, changed in memory and written back as a whole, so
            // the cost of a small change grows with the size of the LOB.
            const QVariant cur = lobRead(*l);
            if (offset < 1)
                bad(3);
            if (l->blob) {
                const QByteArray piece = ToRaw(C, buf);
                if (amount < 1 || amount > piece.size())
                    bad(2);
                QByteArray b = cur.toByteArray();
                // Writing at offset 6 of a LOB of 3 bytes first fills it up to 5, so that the new
                // piece starts at the right place.
                if (b.size() < offset - 1)
                    b.append(QByteArray(int(offset - 1 - b.size()), '\0')); // a gap fills with zero bytes
                // Overwrites what lies under the piece and lets it run over the end: in a LOB of 5
                // bytes a piece of 3 at offset 4 replaces min(3, 5 - 3) = 2 bytes and the LOB
                // grows to 6.
                b.replace(int(offset - 1), int(std::min<qint64>(amount, b.size() - (offset - 1))), piece.left(int(amount)));
                lobWrite(*l, b);
            } else {
                const QString piece = ToText(C, buf);
                if (amount < 1 || amount > piece.size())
                    bad(2);
                QString t = ToText(C, cur);
                if (t.size() < offset - 1)
                    t.append(QString(int(offset - 1 - t.size()), QLatin1Char(' '))); // and with spaces in a CLOB
                // The same for characters: 'ABCDE' with 'XYZ' written at offset 4 becomes
                // 'ABCXYZ'.
                t.replace(int(offset - 1), int(std::min<qint64>(amount, t.size() - (offset - 1))), piece.left(int(amount)));
                lobWrite(*l, t);
            }
            return true;
        }
        if (fn == QLatin1String("APPEND") && !function) {
            if (n != 2)
                wrongArgs();
            const LobP dest = locator(0);
            // A VARCHAR2 or RAW source converts to a LOB, as in a call on the server.
            const QVariant from = eval(sc, *a.args[1]);
            if (IsNull(from))
                Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
            const QVariant add = IsLob(from) ? lobRead(*from.value<LobP>()) : from;
            const QVariant cur = lobRead(*dest);
            // Both contents are joined in the kind of the destination: as bytes for a BLOB, where
            // text is read as hex, and as text for a CLOB.
            lobWrite(*dest, dest->blob ? QVariant(cur.toByteArray() + ToRaw(C, add)) : QVariant(ToText(C, cur) + ToText(C, add)));
            return true;
        }
        if (fn == QLatin1String("ERASE") && !function) {
            if (n < 2 || n > 3)
                wrongArgs();
            const LobP l = locator(0);
            const LRef amountRef = lvalue(sc, *a.args[1]);
            // The amount is passed IN OUT: it is read from the variable here and the number really
            // erased is written back at the end, so a literal cannot stand there.
            const qint64 amount = ToNum(C, amountRef.isBind ? amountRef.bind->value : *amountRef.v).toLongLong();
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            if (amount < 1)
                bad(2);
            if (offset < 1)
                bad(3);
            const QVariant cur = lobRead(*l);
            qint64 erased = 0;
            if (l->blob) {
                QByteArray b = cur.toByteArray();
                // Limited to what lies behind the offset: 5 from offset 8 of a LOB of 10 erases 3.
                // An offset past the end gives 0 and changes nothing.
                erased = std::max<qint64>(0, std::min<qint64>(amount, b.size() - (offset - 1)));
                // Erasing overwrites with zero bytes and leaves the length alone. To shorten a LOB
                // there is TRIM.
                if (erased > 0)
                    b.replace(int(offset - 1), int(erased), QByteArray(int(erased), '\0'));
                lobWrite(*l, b);
            } else {
                QString t = ToText(C, cur);
                erased = std::max<qint64>(0, std::min<qint64>(amount, t.size() - (offset - 1)));
                if (erased > 0)
                    t.replace(int(offset - 1), int(erased), QString(int(erased), QLatin1Char(' ')));
                lobWrite(*l, t);
            }
            assign(amountRef, qlonglong(erased)); // what was erased
            return true;
        }
        if (fn == QLatin1String("INSTR") && function) {
            if (n < 2 || n > 4)
                wrongArgs();
            const QVariant v = eval(sc, *a.args[0]);
            const QVariant pattern = arg(sc, a, 1);
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            const qint64 nth = n > 3 ? ToNum(C, arg(sc, a, 3)).toLongLong() : 1;
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            // NULL content or pattern and positions below 1 give NULL, not an error and not 0.
            if (IsNull(cur) || IsNull(pattern) || offset < 1 || nth < 1) {
                result = QVariant();
                return true;
            }
            qint64 at = offset - 1, found = -1;
            // Looks for the nth match, each time from one place behind the start of the last.
            // Matches may so overlap: the second 'AA' in 'AAA' is at position 2.
            for (qint64 k = 0; k < nth; ++k) {
                found = cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().indexOf(ToRaw(C, pattern), at)
                                                               : ToText(C, cur).indexOf(ToText(C, pattern), at);
                if (found < 0)
                    break;
                at = found + 1;
            }
            // Positions count from 1, and 0 says that there are fewer matches than asked for.
            result = qlonglong(found < 0 ? 0 : found + 1);
            return true;
        }
        if (fn == QLatin1String("WRITEAPPEND") && !function) {
            if (n != 3)
                wrongArgs();
            const LobP l = locator(0);
            const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
            const QVariant buf = arg(sc, a, 2);
            const QVariant cur = lobRead(*l);
            if (l->blob) {
                const QByteArray piece = ToRaw(C, buf);
                // An amount of 0 is allowed here and appends nothing. More than the buffer holds
                // is an error rather than a shorter write.
                if (amount < 0 || amount > piece.size())
                    Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
                lobWrite(*l, cur.toByteArray() + piece.left(int(amount)));
            } else {
                const QString piece = ToText(C, buf);
                if (amount < 0 || amount > piece.size())
                    Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
                lobWrite(*l, ToText(C, cur) + piece.left(int(amount)));
            }
            return true;
        }
        if (fn == QLatin1String("TRIM") && !function) {
            const LobP l = locator(0);
            const qint64 len = ToNum(C, arg(sc, a, 1)).toLongLong();
            const QVariant cur = lobRead(*l);
            // Keeps the first len bytes or characters. A length at or above the present one leaves
            // the content as it is, for TRIM does not make a LOB longer.
            lobWrite(*l, l->blob ? QVariant(cur.toByteArray().left(int(len))) : QVariant(ToText(C, cur).left(int(len))));
            return true;
        }
        if (fn == QLatin1String("GETLENGTH") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            if (IsNull(v)) {
                result = QVariant();
                return true;
            }
            // A text or RAW value is accepted in place of a locator, as the program may pass a
            // plain variable.
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            result = qlonglong(cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().size() : ToText(C, cur).size());
            return true;
        }
        if (fn == QLatin1String("SUBSTR") && function) {
            const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
            // The order is amount and then offset, the reverse of the SQL function SUBSTR. Left
            // out, they mean 32767 and 1.
            const qint64 amount = n > 1 ? ToNum(C, arg(sc, a, 1)).toLongLong() : 32767;
            const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
            const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
            if (IsNull(cur) || amount < 1 || offset < 1) {
                result = QVariant();
                return true;
            }
            if (cur.typeId() == QMetaType::QByteArray)
                result = cur.toByteArray().mid(int(offset - 1), int(amount));
            else
                result = TextOrNull(ToText(C, cur).mid(int(offset - 1), int(amount)));
            return true;
        }
        return false;
    }
    if (pkg == QLatin1String("UTL_RAW") && function) {
        if (fn == QLatin1String("CAST_TO_VARCHAR2") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            if (IsNull(v)) {
                result = QVariant();
                return true;
            }
            const QByteArray b = ToRaw(C, v);
            // UTF-8 when the bytes are UTF-8, else one character per byte
            QStringDecoder dec(QStringDecoder::Utf8);
            QString t = dec.decode(b);
            // A byte sequence that is no valid UTF-8 is read as Latin-1, which has a character for
            // each byte, so nothing is lost.
            if (dec.hasError())
                t = QString::fromLatin1(b);
            result = TextOrNull(t);
            return true;
        }
        if (fn == QLatin1String("CAST_TO_RAW") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            result = IsNull(v) ? QVariant() : QVariant(ToText(C, v).toUtf8());
            return true;
        }
        if (fn == QLatin1String("LENGTH") && n == 1) {
            const QVariant v = arg(sc, a, 0);
            result = IsNull(v) ? QVariant() : QVariant(qlonglong(ToRaw(C, v).size()));
            return true;
        }
        if (fn == QLatin1String("CONCAT")) {
            QByteArray out;
            // NULL arguments add no bytes. If nothing comes together the result is NULL, as for an
            // empty RAW.
            for (size_t k = 0; k < n; ++k)
                out += ToRaw(C, arg(sc, a, int(k)));
            result = out.isEmpty() ? QVariant() : QVariant(out);
            return true;
        }
        if (fn == QLatin1String("SUBSTR") && (n == 2 || n == 3)) {
            const QByteArray b = ToRaw(C, arg(sc, a, 0));
            qint64 pos = ToNum(C, arg(sc, a, 1)).toLongLong();
            // A negative position counts from the end: -2 in 5 bytes is 5 - 2 + 1 = 4, and without
            // a length the rest is 5 - 4 + 1 = 2 bytes.
            if (pos < 0)
                pos = b.size() + pos + 1;
            const qint64 len = n == 3 ? ToNum(C, arg(sc, a, 2)).toLongLong() : b.size() - pos + 1;
            // The piece must lie within the value. Asking for more than there is raises ORA-06502,
            // where the SQL function would return a shorter text.
            if (pos < 1 || pos > b.size() || len < 1 || pos - 1 + len > b.size())
                Fail(C, 6502, QStringLiteral("PL/SQL: numeric or value error"));
            result = b.mid(int(pos - 1), int(len));
            return true;
        }
        return false;
    }
    if (pkg == QLatin1String("DBMS_RANDOM")) {
        auto *rng = QRandomGenerator::global();
        if (fn == QLatin1String("VALUE") && function) {
            const double u = rng->generateDouble();
            if (n == 2) {
                const double lo = AsDouble(ToNum(C, arg(sc, a, 0))), hi = AsDouble(ToNum(C, arg(sc, a, 1)));
                // The generator gives a number from 0 up to but not including 1, which is
                // stretched to the range asked for. The result is a NUMBER, so it goes through the
                // decimal form.
                result = NumFromDouble(C, lo + u * (hi - lo));
            } else {
                result = NumFromDouble(C, u);
            }
            return true;
        }
        if (fn == QLatin1String("STRING") && function && n == 2) {
            result = TextOrNull(RandomString(ToText(C, arg(sc, a, 0)), ToNum(C, arg(sc, a, 1)).toLongLong()));
            return true;
        }
        if (fn == QLatin1String("SEED") && !function)
            return true; // the generator is not reproducible here
        return false;
    }
    return false;
}

// ---- LOB locators: the content is read from and written to the row, through the SQL engine

QVariant Interp::lobRead(const LobRef &l)
{
    // A temporary LOB without content counts as an empty one, so that appending to it works.
    if (l.temporary)
        return l.content.isNull() ? (l.blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""))) : l.content;
    const std::shared_ptr<Translation> t =
        translate(QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :PLSQL_A1").arg(l.column, l.table));
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, l.rowid);
    const int rc = sqlite3_step(st);
    // The row was deleted, or the locator's ROWID no longer names one: ORA-22922, where the
    // conversion to text in LobContent gives NULL.
    if (rc == SQLITE_DONE)
        Fail(C, 22922, QStringLiteral("nonexistent LOB value"));
    if (rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
    QVariant v = ColumnValue(st, 0);
    if (l.blob && v.typeId() == QMetaType::QString)
        v = v.toString().toUtf8();
    return v;
}

// Replaces the content behind a locator. A temporary LOB keeps it in the shared locator object, so
// other variables that hold the same locator see the change. Otherwise the column of the row is
// updated.
void Interp::lobWrite(const LobRef &l, const QVariant &v)
{
    if (l.temporary) {
        l.content = l.blob ? QVariant(v.toByteArray()) : QVariant(v.toString());
        return;
    }
    // The write changes a table, so it must fall under the savepoint of the call, and it is
    // refused in a function that a query runs.
    ensureSavepoint();
    std::shared_ptr<Translation> t =
        translate(QStringLiteral("UPDATE %1 SET %2 = :PLSQL_A1 WHERE ROWID = :PLSQL_A2").arg(l.table, l.column));
    // The translation came back as an action instead of one SQL statement, which is how tables
    // with triggers are handled.
    if (t->action) {
        // A write through a locator fires no triggers: it goes straight to the row.
        QStringList parts;
        // The locator holds the names as they were written in the program's SQL. They are split
        // into parts here, quoted or not, to find the table in the catalog.
        for (const Token &tok : Tokenize(l.table))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                parts << IdentifierValue(l.table, tok);
        QString column;
        for (const Token &tok : Tokenize(l.column))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                column = IdentifierValue(l.column, tok);
        ResolvedObject obj;
        // What is left has to be a real table and a column; for a view there is no row to write to
        // directly.
        if (parts.isEmpty() || parts.size() > 2 || column.isEmpty()
            || !C.s.resolve(parts.size() == 2 ? parts[0] : QString(), parts.last(), obj) || obj.type != QLatin1String("TABLE"))
            Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
        auto direct = std::make_shared<Translation>();
        // Updates the physical table by its row number, which ora_rowid_num works out from the
        // ROWID text and the table's object number.
        direct->sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ora_rowid_num(?2, %3)")
                          .arg(obj.physical, QuoteName(column), QString::number(obj.objectId));
        // The same names as in the normal translation, so the loop below can bind both kinds of
        // statement: PLSQL_A1 is the content and the other is the ROWID.
        direct->binds = QStringList{QStringLiteral("PLSQL_A1"), QStringLiteral("PLSQL_A2")};
        t = direct;
    }
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    // An empty LOB stays an empty LOB, not NULL.
    const QVariant content = l.blob ? QVariant(v.toByteArray().isNull() ? QByteArray("") : v.toByteArray())
                                    : QVariant(v.toString().isNull() ? QStringLiteral("") : v.toString());
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, t->binds[i] == QLatin1String("PLSQL_A1") ? content : l.rowid);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
}

// ---- embedded SQL

std::shared_ptr<Translation> Interp::translate(const QString &text, Pos p)
{
    // Translates embedded or dynamic SQL, keeping the results for the session, as the same
    // statement often runs many times. The cache is dropped as soon as a DDL statement has changed
    // the catalog.
    Q_UNUSED(p);
    PlsqlState &st = C.st;
    const qint64 gen = C.s.prop(QStringLiteral("ddl_gen")).toLongLong();
    // The counter of catalog changes moved, so table names may now mean other objects or columns.
    // The old translations are thrown away altogether instead of being checked one by one.
    if (gen != st.translationGen) {
        st.translations.clear();
        st.translationGen = gen;
    }
    // The same text can mean different tables for another user or schema, so both are part of the
    // key. The separator is a control character that does not occur in names.
    const QString key = C.s.user() + QLatin1Char('\x01') + C.s.schema() + QLatin1Char('\x01') + text;
    auto it = st.translations.find(key);
    if (it != st.translations.end()) {
        // Checked on a hit as well: the translation may have been made outside the trigger that
        // uses it now.
        checkMutating(*it->second);
        return it->second;
    }
    // PL/SQL reads LOB columns as their content, not as the driver's locators.
    auto t = TranslateStatement(C.s, text, false);
    // Actions that are no DML, such as DDL, are translated afresh each time, as what they do can
    // depend on more than the text.
    if (!t->action || t->isDml) { // DML actions (triggers, MERGE) depend on nothing but the text
        if (st.translations.size() > 500)
            st.translations.clear();
        st.translations.emplace(key, t);
    }
    // The result is already in the cache when this raises its error, which does no harm, since the
    // check is repeated at each use.
    checkMutating(*t);
    return t;
}

// A row trigger may not read or change the table whose rows it fires for.
void Interp::checkMutating(const Translation &t)
{
    // Outside a trigger nothing can be mutating for the code that runs, so the list is not
    // searched.
    if (C.st.mutating.empty() || !C.inTrigger)
        return;
    for (const PlsqlState::Mutating &m : C.st.mutating)
        if (t.sql.contains(m.physical))
            Fail(C, 4091, QStringLiteral("table %1 is mutating, trigger/function may not see it").arg(m.shown));
}

// The token that closes the parenthesis opened at token open; toks.size() when none does.
size_t ClosingParen(const QString &text, const std::vector<Token> &toks, size_t open)
{
    int depth = 0;
    for (size_t j = open; j < toks.size(); ++j) {
        if (toks[j].kind != TokenKind::Symbol)
            continue;
        // Just symbol tokens count, so a parenthesis inside a text literal or a comment does not
        // disturb the depth.
        const QStringView t = TokenText(text, toks[j]);
        if (t == QLatin1String("("))
            ++depth;
        else if (t == QLatin1String(")") && --depth == 0)
            return j;
    }
    return toks.size();
}

// The parts of the dotted name that starts at token k of an SQL text; last is its last token.
std::vector<Seg> DottedName(const QString &text, const std::vector<Token> &toks, size_t k, size_t &last)
{
    const auto isName = [&](size_t j) {
        return j < toks.size() && (toks[j].kind == TokenKind::Identifier || toks[j].kind == TokenKind::QuotedIdentifier);
    };
    std::vector<Seg> segs;
    // Steps over a name and a dot at a time. A dot must be followed by a name to go on, so the
    // last token is a name, and last points at it.
    for (size_t j = k;; j += 2) {
        Seg sg;
        sg.name = IdentifierValue(text, toks[j]);
        sg.sym = Sym(sg.name);
        segs.push_back(std::move(sg));
        last = j;
        if (!(j + 2 < toks.size() && toks[j + 1].kind == TokenKind::Symbol && TokenText(text, toks[j + 1]) == QLatin1String(".") && isName(j + 2)))
            break;
    }
    return segs;
}

// INSERT ... VALUES rec and UPDATE ... SET ROW = rec, written out: the record's fields in their
// order are the row's values (for SET ROW, of the table's columns in their order).
QString Interp::expandRecordDml(Scope &sc, const QString &text, const std::vector<Token> &toks)
{
    // Rewrites the two record forms of DML that SQL does not have into lists of single fields. Any
    // other statement, and any form that does not fit, comes back unchanged, so that SQL reports
    // on it in its own words.
    const auto word = [&](size_t k, QLatin1String w) {
        return k < toks.size() && toks[k].kind == TokenKind::Identifier && TokenText(text, toks[k]).compare(w, Qt::CaseInsensitive) == 0;
    };
    const auto isSym = [&](size_t k, const char *c) {
        return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(text, toks[k]) == QLatin1String(c);
    };
    const auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    const bool insert = word(0, QLatin1String("INSERT")) && word(1, QLatin1String("INTO"));
    const bool update = word(0, QLatin1String("UPDATE"));
    if (!insert && !update)
        return text;
    size_t at = 0;
    int depth = 0;
    // Looks at the top level alone: VALUES or SET inside parentheses belongs to a subquery or a
    // column list. VALUES followed by a name and not by a parenthesis is the record form.
    for (size_t k = 1; k < toks.size() && !at; ++k) {
        if (isSym(k, "("))
            ++depth;
        else if (isSym(k, ")"))
            --depth;
        else if (depth == 0 && insert && word(k, QLatin1String("VALUES")) && isName(k + 1))
            at = k;
        else if (depth == 0 && update && word(k, QLatin1String("SET")) && word(k + 1, QLatin1String("ROW")) && isSym(k + 2, "="))
            at = k;
    }
    if (!at)
        return text;
    // The record's name follows VALUES directly, while in SET ROW = rec it comes behind three
    // tokens.
    const size_t first = insert ? at + 1 : at + 3;
    if (!isName(first))
        return text;
    // The record: a dotted name, perhaps an element of a collection of records.
    size_t last = first;
    std::vector<Seg> segs = DottedName(text, toks, first, last);
    size_t used = 0;
    Slot *slot = resolveHead(sc, segs, used);
    if (!slot || slot->kind != Slot::Var)
        return text;
    // The record may be a field of another record, so the type is followed along the dotted name
    // before it is judged.
    RTypeP vt = FieldType(slot->type, segs, used, segs.size());
    // For t(i) the element's type is wanted. The index is skipped here up to its closing
    // parenthesis and stays in the text, where prepare evaluates it later.
    if (vt && vt->kind == RType::Collection && isSym(last + 1, "(")) {
        const size_t j = ClosingParen(text, toks, last + 1);
        if (j >= toks.size())
            return text;
        last = j;
        vt = vt->element;
        const size_t before = segs.size();
        while (isSym(last + 1, ".") && isName(last + 2)) {
            Seg sg;
            sg.name = IdentifierValue(text, toks[last + 2]);
            sg.sym = Sym(sg.name);
            segs.push_back(std::move(sg));
            last += 2;
        }
        vt = FieldType(vt, segs, before, segs.size());
    }
    if (!vt || vt->kind != RType::Record)
        return text;
    // The record is taken as written and the field names are put behind it, so VALUES r with the
    // fields A and B becomes VALUES (r."A", r."B"). prepare then turns each into a bind.
    const QString record = text.mid(toks[first].pos, toks[last].end() - toks[first].pos);
    QStringList values;
    for (const QString &f : vt->fieldNames)
        values << record + QStringLiteral(".\"") + f + QLatin1Char('"');
    QString replacement;
    if (insert) {
        replacement = QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
        QStringList parts;
        if (isName(1))
            parts << IdentifierValue(text, toks[1]);
        if (isSym(2, ".") && isName(3))
            parts << IdentifierValue(text, toks[3]);
        ResolvedObject ro;
        if (parts.isEmpty() || !(parts.size() == 2 ? C.s.resolve(parts[0], parts[1], ro) : C.s.resolve(C.s.schema(), parts[0], ro)))
            return text; // the statement gives its own error
        QStringList sets;
        int i = 0;
        // The fields are assigned to the table's columns in their order and not by name. Computed
        // columns are passed over, as they cannot be set.
        for (const ColumnInfo &ci : C.s.columns(ro.owner, ro.name)) {
            if (ci.virtualCol)
                continue;
            if (i >= values.size())
                Fail(C, 947, QStringLiteral("not enough values"));
            sets << QLatin1Char('"') + ci.name + QStringLiteral("\" = ") + values[i++];
        }
        // More fields than columns is ORA-00913, fewer is ORA-00947 above; the statement does not
        // run in part.
        if (i < values.size())
            Fail(C, 913, QStringLiteral("too many values"));
        replacement = QStringLiteral("SET ") + sets.join(QStringLiteral(", "));
    }
    // In an INSERT the word VALUES stays and the list follows it. In an UPDATE the piece from SET
    // on is replaced, and what comes after the record, such as WHERE, is kept.
    const int from = toks[at].pos + (insert ? int(toks[at].len) : 0), to = toks[last].end();
    return text.left(from) + (insert ? QStringLiteral(" ") : QString()) + replacement + text.mid(to);
}

// Turns a statement of the program into SQL with binds: each PL/SQL name becomes :PLSQL_Bn, and
// the expression behind it goes to place n - 1 of binds. The result is kept with the statement, so
// this happens once and not at each run.
const Interp::Prepared &Interp::prepare(Scope &sc, const SqlText &q)
{
    if (q.cache)
        return *std::static_pointer_cast<Prepared>(q.cache);
    auto pr = std::make_shared<Prepared>();
    std::vector<Token> toks = Tokenize(q.text);
    const QString text = expandRecordDml(sc, q.text, toks);
    if (text != q.text)
        toks = Tokenize(text);
    auto isSym = [&](size_t k, const char *s) {
        return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(text, toks[k]) == QLatin1String(s);
    };
    auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    // Column names of the tables the statement names win over PL/SQL names, as on the server.
    std::optional<QSet<int>> columns;
    // Collected when a name has turned out to be a PL/SQL variable for the first time. Statements
    // without such names do not touch the catalog here.
    auto columnSet = [&]() -> const QSet<int> & {
        if (!columns) {
            columns.emplace();
            for (size_t k = 0; k < toks.size(); ++k) {
                // A name behind a dot is a column or a table that was read together with its owner
                // already.
                if (!isName(k) || (k > 0 && isSym(k - 1, ".")))
                    continue;
                QStringList parts{IdentifierValue(text, toks[k])};
                if (isSym(k + 1, ".") && isName(k + 2))
                    parts << IdentifierValue(text, toks[k + 2]);
                ResolvedObject ro;
                const bool found = parts.size() == 2 ? C.s.resolve(parts[0], parts[1], ro) : C.s.resolve(C.s.schema(), parts[0], ro);
                // Two parts may be OWNER.TABLE or TABLE.COLUMN. If they name no object together,
                // the first part is tried as a table.
                if (!found && parts.size() == 2 && !C.s.resolve(C.s.schema(), parts[0], ro))
                    continue;
                if (ro.type != QLatin1String("TABLE") && ro.type != QLatin1String("VIEW"))
                    continue;
                for (const ColumnInfo &ci : C.s.columns(ro.owner, ro.name))
                    columns->insert(Sym(ci.name));
            }
        }
        return *columns;
    };
    // The VALUES list of a single-table INSERT sees no columns (outside its subqueries), so a
    // name there is the PL/SQL one even where the table has a column of that name.
    std::vector<bool> inValues(toks.size(), false);
    if (isName(0) && isName(1) && TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0
        && TokenText(text, toks[1]).compare(u"INTO", Qt::CaseInsensitive) == 0) {
        int depth = 0;
        for (size_t k = 2; k < toks.size(); ++k) {
            if (isSym(k, "("))
                ++depth;
            else if (isSym(k, ")"))
                --depth;
            else if (depth == 0 && toks[k].kind == TokenKind::Identifier
                     && TokenText(text, toks[k]).compare(u"VALUES", Qt::CaseInsensitive) == 0 && isSym(k + 1, "(")) {
                // d is the depth of parentheses in the VALUES list, and subqueryAt the depth at
                // which a subquery began, -1 outside of one.
                int d = 0, subqueryAt = -1;
                for (size_t j = k + 1; j < toks.size(); ++j) {
                    if (isSym(j, "(")) {
                        ++d;
                        // Within a subquery columns can be seen again, so its names are not marked
                        // and the rule that columns win applies to them.
                        if (subqueryAt < 0 && isName(j + 1)
                            && (TokenText(text, toks[j + 1]).compare(u"SELECT", Qt::CaseInsensitive) == 0
                                || TokenText(text, toks[j + 1]).compare(u"WITH", Qt::CaseInsensitive) == 0))
                            subqueryAt = d;
                    } else if (isSym(j, ")")) {
                        if (d == subqueryAt)
                            subqueryAt = -1;
                        if (--d == 0)
                            break;
                    } else if (subqueryAt < 0) {
                        // The token stands directly in the list of values. The PL/SQL variable
                        // wins for it, so INSERT INTO t(id) VALUES (id) stores the variable.
                        inValues[j] = true;
                    }
                }
                break;
            }
        }
    }
    QString out;
    // The position in the text up to which it was taken over. A replacement adds the text before
    // it, then the bind, and moves this behind the name it replaces.
    int copied = 0;
    int n = 0;
    for (size_t k = 0; k < toks.size(); ++k) {
        // A trigger's :NEW.col and :OLD.col are values of its row.
        if (C.inTrigger && toks[k].kind == TokenKind::Bind && isSym(k + 1, ".") && isName(k + 2)) {
            const QString which = IdentifierValue(text, toks[k]).toUpper();
            if (which == QLatin1String("NEW") || which == QLatin1String("OLD")) {
                auto e = std::make_unique<Expr>();
                // The reference becomes a bind expression with two parts, which eval and lvalue
                // look up in the trigger's row.
                e->kind = EK::Bind;
                e->pos = q.pos;
                e->parts = QStringList{which, IdentifierValue(text, toks[k + 2])};
                out += text.mid(copied, toks[k].pos - copied) + QStringLiteral(":PLSQL_B%1").arg(++n);
                copied = toks[k + 2].end();
                pr->binds.push_back(std::move(e));
                k += 2;
                continue;
            }
        }
        // WHERE CURRENT OF c: the row the cursor fetched last, by its ROWID.
        if (isName(k) && isName(k + 1) && isName(k + 2) && TokenText(text, toks[k]).compare(u"CURRENT", Qt::CaseInsensitive) == 0
            && TokenText(text, toks[k + 1]).compare(u"OF", Qt::CaseInsensitive) == 0) {
            if (Slot *cs = sc.lookup(Sym(IdentifierValue(text, toks[k + 2]))); cs && cs->kind == Slot::Cursor) {
                auto e = std::make_unique<Expr>();
                e->kind = EK::Attr;
                e->pos = q.pos;
                e->parts = QStringList{IdentifierValue(text, toks[k + 2])};
                // An attribute that no program can write, as the name shows. eval answers it with
                // the ROWID of the cursor's current row.
                e->attr = QStringLiteral("ROWID$");
                out += text.mid(copied, toks[k].pos - copied) + QStringLiteral("ROWID = :PLSQL_B%1").arg(++n);
                copied = toks[k + 2].end();
                pr->binds.push_back(std::move(e));
                k += 2;
                continue;
            }
        }
        // Names behind a dot were handled with the name they belong to, and a name behind a bind
        // is part of that bind, such as an indicator.
        if (!isName(k) || (k > 0 && (isSym(k - 1, ".") || toks[k - 1].kind == TokenKind::Bind)))
            continue;
        if (toks[k].kind == TokenKind::Identifier && toks[k].reserved)
            continue;
        size_t end = k;
        std::vector<Seg> segs = DottedName(text, toks, k, end);
        size_t used = 0;
        Slot *slot = resolveHead(sc, segs, used);
        // Unknown names, functions and types are left to SQL.
        if (!slot || slot->kind != Slot::Var)
            continue;
        // A variable with the name of a column is hidden by the column. Written with its block's
        // label, as in main.id, it took two parts to resolve and means the variable in any case.
        if (used == 1 && !inValues[k] && columnSet().contains(segs[0].sym))
            continue;
        // TABLE(collection): the elements go in as a JSON array, their kind in the bind's name.
        if (used == segs.size() && slot->type && slot->type->kind == RType::Collection && k >= 2 && isSym(k - 1, "(")
            && toks[k - 2].kind == TokenKind::Identifier && TokenText(text, toks[k - 2]).compare(u"TABLE", Qt::CaseInsensitive) == 0
            && isSym(end + 1, ")")) {
            const RTypeP el = slot->type->element;
            // The elements travel as single values, so a collection of records cannot go into a
            // statement.
            if (!el || el->kind != RType::Scalar)
                FailCompile(q.pos, QStringLiteral("PLS-00642: local collection types not allowed in SQL statements"));
            // The kind of the elements, number, date or text, is put into the bind's name, so that
            // SQL knows how to read the JSON array. preparedBind uses the same letter to write
            // dates in the right form.
            const QChar kind = el->isNumber() ? QLatin1Char('N') : el->name == QLatin1String("DATE") || el->name.startsWith(QLatin1String("TIMESTAMP"))
                                                                     ? QLatin1Char('D')
                                                                     : QLatin1Char('T');
            ExprP e;
            try {
                e = ParseExpression(text.mid(toks[k].pos, toks[end].end() - toks[k].pos));
            } catch (const CompileError &) {
                // A piece that does not parse as an expression is left as it stands, and SQL gives
                // the error if there is one.
                continue;
            }
            out += text.mid(copied, toks[k].pos - copied) + QStringLiteral(":PLSQL_K%1%2").arg(kind).arg(++n);
            copied = toks[end].end();
            pr->binds.push_back(std::move(e));
            k = end;
            continue;
        }
        // The PL/SQL expression runs to the end of the dotted name, with an index in parentheses.
        size_t last = end;
        if (isSym(last + 1, "(") && slot->type && slot->type->kind == RType::Collection) {
            // With an index the expression goes on to the closing parenthesis and takes in the
            // fields behind it, so t(i).name becomes a single bind.
            last = ClosingParen(text, toks, last + 1);
            while (isSym(last + 1, ".") && isName(last + 2))
                last += 2;
        }
        if (last >= toks.size())
            continue;
        const int from = toks[k].pos, to = toks[last].end();
        ExprP e;
        try {
            e = ParseExpression(text.mid(from, to - from));
        } catch (const CompileError &) {
            continue;
        }
        // An INTERVAL variable goes in as its text, read back by SQL as an interval of its kind.
        const RTypeP vt = last == end ? FieldType(slot->type, segs, used, segs.size()) : RTypeP();
        if (last == end && vt && vt->kind == RType::Scalar && vt->name.startsWith(QLatin1String("INTERVAL"))) {
            out += text.mid(copied, from - copied)
                + QStringLiteral("%1(:PLSQL_I%2)").arg(vt->name.contains(QLatin1String("YEAR")) ? QStringLiteral("TO_YMINTERVAL") : QStringLiteral("TO_DSINTERVAL")).arg(++n);
            copied = to;
            pr->binds.push_back(std::move(e));
            k = last;
            continue;
        }
        // The binds are numbered in the order of the text. n grows together with pr->binds, and
        // preparedBind relies on that when it reads the number back.
        out += text.mid(copied, from - copied) + QStringLiteral(":PLSQL_B%1").arg(++n);
        copied = to;
        pr->binds.push_back(std::move(e));
        k = last;
    }
    out += text.mid(copied);
    if (!q.returningInto.empty()) {
        QStringList r;
        for (size_t k = 0; k < q.returningInto.size(); ++k)
            r << QStringLiteral(":PLSQL_R%1").arg(k + 1);
        // The row's ROWID comes along, so that a LOB target gets a locator of the row.
        size_t k = 0;
        // INSERT and UPDATE leave a row behind that a locator can point to, so for them the
        // table's name is noted. After a DELETE there is none.
        if (isName(0) && isName(1) && (TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0
                                       || TokenText(text, toks[0]).compare(u"UPDATE", Qt::CaseInsensitive) == 0)) {
            k = TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0 ? 2 : 1;
            if (isName(k)) {
                pr->target = TokenText(text, toks[k]).toString();
                if (isSym(k + 1, ".") && isName(k + 2))
                    pr->target += QLatin1Char('.') + TokenText(text, toks[k + 2]).toString();
            }
            for (size_t j = 0; j < toks.size(); ++j) {
                if (toks[j].kind == TokenKind::Identifier && TokenText(text, toks[j]).compare(u"RETURNING", Qt::CaseInsensitive) == 0) {
                    for (size_t c = j + 1; c < toks.size(); c += 2) {
                        // A plain column gives its name, while an expression gives an empty entry.
                        // The list stops at the first item that is not followed by a comma.
                        pr->returningCols << (isName(c) ? TokenText(text, toks[c]).toString() : QString());
                        if (!isSym(c + 1, ","))
                            break;
                    }
                    break;
                }
            }
            // Added just when the items are simple enough to be counted one to one with the
            // targets; otherwise the ROWID would shift the columns.
            if (!pr->target.isEmpty() && pr->returningCols.size() == int(q.returningInto.size())) {
                out += QStringLiteral(", ROWID");
                r << QStringLiteral(":PLSQL_RID");
                pr->rowidReturned = true;
            }
        }
        out += QStringLiteral(" INTO ") + r.join(QStringLiteral(", "));
        pr->returning = int(q.returningInto.size());
    }
    pr->text = out;
    q.cache = pr;
    return *pr;
}

// A collection's elements, in their order, as a JSON array of texts (dates as SQL keeps them).
QVariant CollectionJson(Ctx &c, const QVariant &v, bool dates)
{
    if (!IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    const CollectionP col = v.value<CollectionP>();
    // An atomically null collection has no elements to query, and TABLE(c) on it is ORA-06531. An
    // empty one gives an empty array and so no rows.
    if (!col->initialized)
        Fail(c, 6531, QStringLiteral("Reference to uninitialized collection"));
    QStringList items;
    const auto add = [&](const QVariant &x) {
        if (IsNull(x)) {
            items << QStringLiteral("null");
            return;
        }
        // Numbers are written with a point whatever the session's decimal character is, because
        // SQL reads the array back.
        const QString t = dates ? DateText(ToDate(c, x).toDateTime()) : IsNum(x) ? PlainNumberText(x) : ToText(c, x);
        items << JsonString(t);
    };
    // A collection fills one of its two maps, so one of these loops has nothing to do. Both run in
    // key order.
    for (const auto &[key, x] : col->items)
        add(x);
    for (const auto &[key, x] : col->sitems)
        add(x);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The value of a bind prepare() put into the statement, as SQL reads it: PLSQL_Bn a PL/SQL
// expression, PLSQL_In an interval variable as its text, PLSQL_K<kind>n a collection as JSON.
// False for another name.
bool Interp::preparedBind(Scope &sc, const QString &name, const std::vector<ExprP> &binds, QVariant &v)
{
    const bool collection = name.startsWith(QLatin1String("PLSQL_K"));
    if (!collection && !name.startsWith(QLatin1String("PLSQL_B")) && !name.startsWith(QLatin1String("PLSQL_I")))
        return false;
    // The number follows the prefix and starts at 1: PLSQL_B12 is place 11. In PLSQL_KN3 the
    // letter of the kind comes in between, so one character more is skipped, and the place is 2.
    const int k = name.mid(collection ? 8 : 7).toInt() - 1;
    if (k < 0 || k >= int(binds.size()))
        Fail(C, 1008, QStringLiteral("not all variables bound"));
    v = eval(sc, *binds[size_t(k)]);
    if (collection)
        v = CollectionJson(C, v, name.at(7) == QLatin1Char('D'));
    else if (IsInterval(v) && name.startsWith(QLatin1String("PLSQL_I")))
        v = IntervalFullText(v.value<Interval>());
    return true;
}

void Interp::bindAll(Scope &sc, sqlite3_stmt *st, const Translation &t, const std::vector<ExprP> &binds,
                     const std::vector<QVariant> *positional)
{
    // The values are evaluated first, all of them, and bound afterwards. Evaluating one may call a
    // function that runs the same cached statement and would overwrite or clear what was bound
    // before.
    std::vector<QVariant> vals;
    vals.reserve(size_t(t.binds.size()));
    // Goes over the places of the translated statement. One name can have several places and is
    // then evaluated for each of them.
    for (int i = 0; i < t.binds.size(); ++i) {
        const QString &b = t.binds[i];
        QVariant v;
        if (preparedBind(sc, b, binds, v)) {
        } else if (positional && b.startsWith(QLatin1String("PLSQL_A"))) {
            // Arguments named PLSQL_An are found by their number, which is what sqlFunction
            // writes.
            v = positional->at(size_t(b.mid(7).toInt() - 1));
        } else if (positional) {
            // For dynamic SQL the placeholders take the USING values by position and not by name.
            if (i >= int(positional->size()))
                Fail(C, 1008, QStringLiteral("not all variables bound"));
            v = positional->at(size_t(i));
        } else {
            // A name that prepare did not make is a host variable of the block.
            v = findBind(b, {})->value;
        }
        if (v.typeId() == QMetaType::Bool || IsRecord(v) || IsCollection(v))
            FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        if (IsLob(v)) // a locator goes into SQL as its content
            v = lobRead(*v.value<LobP>());
        if (IsInterval(v)) // as SQL keeps it: months or nanoseconds
            v = qlonglong(v.value<Interval>().v);
        vals.push_back(std::move(v));
    }
    // SQLite counts the parameters from 1.
    for (size_t i = 0; i < vals.size(); ++i)
        BindValue(st, int(i + 1), vals[i]);
}

QVariant Interp::columnValue(sqlite3_stmt *st, int i, const Translation &t)
{
    // The types come from the translation, as SQLite itself knows just integer, floating point,
    // text and blob. Columns without a known type keep the form that SqlValue gives them.
    const OraType ty = size_t(i) < t.columnTypes.size() ? t.columnTypes[size_t(i)] : OraType::Unknown;
    QVariant v = SqlValue(st, i, ty == OraType::BinaryDouble || ty == OraType::BinaryFloat);
    // SQL keeps an interval as a whole number, so it looks like a NUMBER; the column's type says
    // which of the two it is.
    if ((ty == OraType::IntervalDS || ty == OraType::IntervalYM) && v.typeId() == QMetaType::LongLong)
        return IntervalValue(ty == OraType::IntervalYM, v.toLongLong());
    // Dates are text in SQL and become dates here, or a comparison in PL/SQL would be one of
    // texts. What does not parse stays text.
    if (v.typeId() == QMetaType::QString && size_t(i) < t.columnTypes.size()
        && (t.columnTypes[size_t(i)] == OraType::Date || t.columnTypes[size_t(i)] == OraType::Timestamp)) {
        QDateTime dt;
        const QByteArray b = v.toString().toUtf8();
        if (ParseWallText(b.constData(), int(b.size()), dt))
            v = dt;
    }
    return v;
}

void Interp::ensureSavepoint()
{
    // Called before anything that changes data. It refuses writes in a function that a query runs,
    // and otherwise makes sure that there is a savepoint to undo the changes by.
    if (C.inQuery)
        Fail(C, 14551, QStringLiteral("cannot perform a DML operation inside a query"));
    // A trigger belongs to the statement that fired it, so it uses that statement's savepoint,
    // which is opened at its first write, and none of its own.
    if (C.inTrigger) {
        if (C.openStatementSavepoint)
            (*C.openStatementSavepoint)();
        return;
    }
    // The savepoint is there and its transaction still open, so a second one is not needed. A new
    // one here would move the point of return and leave earlier changes standing after an error.
    if (C.savepointSet && C.s.inTransaction()) {
        C.s.ensureInflated(true);
        return;
    }
    // Set at the first change and not at the start of the block, so a block that just reads leaves
    // the transaction alone.
    C.s.savepoint(kCallSavepoint);
    C.savepointSet = true;
}

void Interp::execSql(Scope &sc, const SqlText &q, Pos p)
{
    // Runs an embedded statement. Queries go to selectInto, plain DML to runDml, and what is not a
    // single SQLite statement is run through the translation's action.
    const Prepared &pr = prepare(sc, q);
    const std::shared_ptr<Translation> t = translate(pr.text, p);
    if (t->kind == StatementKind::Select) {
        if (q.into.empty())
            FailCompile(q.pos, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        selectInto(sc, *t, pr.binds, q.into, q.bulk, nullptr, p);
        return;
    }
    // A function within a query must not end the transaction that the query runs in.
    if (C.inQuery && t->kind == StatementKind::Transaction)
        Fail(C, 14552, QStringLiteral("cannot perform a DDL, commit or rollback inside a query or DML"));
    if (C.inTrigger && t->kind == StatementKind::Transaction) {
        const QString verb = q.verb.toUpper();
        Fail(C, 4092, verb == QLatin1String("SAVEPOINT") ? QStringLiteral("cannot SET SAVEPOINT in a trigger")
                          : QStringLiteral("cannot %1 in a trigger").arg(verb == QLatin1String("ROLLBACK") ? verb : QStringLiteral("COMMIT")));
    }
    // The action gets its values as parameters, in the order of the translation's binds, followed
    // by the OUT places for RETURNING.
    if (t->action) {
        std::vector<BindParam> params;
        std::vector<QVariant> vals;
        for (const QString &b : t->binds) {
            BindParam bp;
            bp.name = b;
            if (!preparedBind(sc, b, pr.binds, bp.value))
                bp.value = findBind(b, p)->value;
            if (IsInterval(bp.value)) // as SQL keeps it: months or nanoseconds
                bp.value = qlonglong(bp.value.value<Interval>().v);
            params.push_back(bp);
        }
        // DML run row by row (triggers, views) hands its RETURNING values back as out binds.
        for (const QString &r : t->returningInto) {
            BindParam bp;
            bp.name = r;
            bp.direction = ParamDirection::Out;
            params.push_back(bp);
        }
        if (t->isDml)
            ensureSavepoint();
        // The action adds up the rows it changes in this counter, so it has to start from 0.
        C.s.actionRows = 0;
        t->action(C.s, params);
        C.sqlRowcount = C.s.actionRows;
        C.sqlFound = C.sqlRowcount > 0;
        // COMMIT and ROLLBACK have removed the savepoint, so the next change must set a new one.
        if (t->kind == StatementKind::Transaction)
            C.savepointSet = false;
        if (!q.returningInto.empty() && !t->returningInto.isEmpty()) {
            std::vector<std::vector<QVariant>> rows;
            if (C.sqlRowcount > 0) {
                rows.emplace_back();
                // The OUT places are the last ones in params, so the row is read from the end.
                // When nothing was changed there is no row, and the targets become NULL.
                for (size_t k = params.size() - size_t(t->returningInto.size()); k < params.size(); ++k)
                    rows.back().push_back(params[k].value);
            }
            // Lets assignReturning see the table and the columns of the statement. The guard takes
            // it away again, also on an error, as pr belongs to this statement alone.
            m_dml = &pr;
            const auto clear = qScopeGuard([this] { m_dml = nullptr; });
            assignReturning(sc, q.returningInto, q.returningBulk, rows);
        }
        return;
    }
    m_dml = &pr;
    const auto clear = qScopeGuard([this] { m_dml = nullptr; });
    runDml(sc, *t, pr.binds, q.returningInto, q.returningBulk, nullptr);
}

void Interp::runDml(Scope &sc, const Translation &t, const std::vector<ExprP> &binds,
                    const std::vector<ExprP> &returningInto, bool bulk, const std::vector<QVariant> *positional)
{
    // Runs an INSERT, UPDATE or DELETE, repeating it after a wait when another transaction holds a
    // lock, and collects its RETURNING rows. The savepoint must exist before the first step.
    ensureSavepoint();
    sqlite3_stmt *st = prepared(t.sql, t.sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, t, binds, positional);
    WalkStore walkStore;
    const Session::WalkScope walks(C.s, &walkStore);
    std::vector<std::vector<QVariant>> rows;
    // Goes round again just after a lock was waited for. The rows of the failed try are dropped at
    // the start of each pass.
    for (;;) {
        C.s.rownumCounter = 0;
        rows.clear();
        // The failed try may have drawn sequence numbers. Restoring the state lets the repeated
        // statement use the same ones instead of leaving a gap.
        const auto sequences = C.s.sequenceState();
        C.s.lockConflict.clear();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row.push_back(SqlValue(st, i, false));
            rows.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE)
            break;
        // The reset ends the failed run, so that the statement can be stepped again. It keeps the
        // bound values, which is why bindAll need not run a second time.
        sqlite3_reset(st);
        try {
            ThrowMapped(C.s, rc, t.sql, t.sql);
        } catch (const EOraError &e) {
            // A lock of another transaction: wait for it and run the statement again, with the
            // values bound (nothing of it stayed). Inside a trigger the outer statement does so.
            if (e.ErrorCode() != 54 || C.s.lockConflict.isEmpty() || C.inTrigger)
                throw;
            // Takes the table's name and clears the field in one step, so that a later error is
            // not mistaken for this conflict.
            const QString table = std::exchange(C.s.lockConflict, QString());
            C.s.setSequenceState(sequences);
            C.s.waitForLock(table, false);
            C.s.ensureInflated(true);
            // What was remembered while walking the rows may be out of date after the wait.
            walkStore.clear();
        }
    }
    // The count belongs to the last statement of the connection, so it is read before anything
    // else can run.
    C.sqlRowcount = sqlite3_changes64(C.s.db());
    C.sqlFound = C.sqlRowcount > 0;
    if (returningInto.empty())
        return;
    assignReturning(sc, returningInto, bulk, rows);
}

void Interp::assignReturning(Scope &sc, const std::vector<ExprP> &returningInto, bool bulk, std::vector<std::vector<QVariant>> &rows)
{
    // BULK COLLECT INTO fills one collection for each returned item. In a FORALL the later
    // executions go on behind the last element: with two rows from the first, the second starts at
    // 3.
    if (bulk) {
        for (size_t k = 0; k < returningInto.size(); ++k) {
            const LRef r = lvalue(sc, *returningInto[k]);
            if (r.isBind || !IsCollection(*r.v))
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
            auto col = r.v->value<CollectionP>();
            if (!C.appendReturning || !col->initialized)
                col->items.clear();
            col->initialized = true;
            const qint64 base = col->items.empty() ? 0 : col->items.rbegin()->first;
            for (size_t i = 0; i < rows.size(); ++i)
                col->items[base + qint64(i + 1)] = Coerce(C, rows[i].at(k), col->type ? col->type->element : RTypeP());
        }
        return;
    }
    // A single target cannot take several rows: ORA-01422. The change itself has happened by then
    // and is undone when the error goes unhandled.
    if (rows.size() > 1)
        Fail(C, 1422);
    // A statement that changed no row sets its targets to NULL, so no old values stay in them.
    if (rows.empty()) {
        for (const ExprP &e : returningInto)
            assign(lvalue(sc, *e), QVariant());
        return;
    }
    const Prepared *pr = m_dml;
    // The last column is the ROWID that prepare added. It is taken off before the columns are
    // matched to the targets.
    if (pr && pr->rowidReturned && !rows[0].empty()) {
        const QVariant rowid = rows[0].back();
        rows[0].pop_back();
        for (size_t k = 0; k < returningInto.size() && k < rows[0].size(); ++k) {
            const LRef r = lvalue(sc, *returningInto[k]);
            // A LOB variable gets a locator of the row just written, through which DBMS_LOB can
            // write the content; other targets take the value.
            if (!r.isBind && r.type && r.type->kind == RType::Scalar
                && (r.type->name == QLatin1String("BLOB") || r.type->name == QLatin1String("CLOB") || r.type->name == QLatin1String("NCLOB"))) {
                auto lob = std::make_shared<LobRef>();
                lob->table = pr->target;
                lob->column = pr->returningCols.value(int(k));
                lob->rowid = rowid;
                lob->blob = r.type->name == QLatin1String("BLOB");
                *r.v = QVariant::fromValue(lob);
            } else {
                assign(r, rows[0][k]);
            }
        }
        return;
    }
    intoTargets(sc, returningInto, rows[0]);
}

void Interp::lockForUpdate(const Translation &t, const std::function<void(sqlite3_stmt *)> &bind)
{
    // Takes the locks of a SELECT FOR UPDATE. In a function called from a query no locks are
    // taken.
    if (!t.forUpdate || C.inQuery)
        return;
    for (;;) {
        C.s.lockConflict.clear();
        try {
            C.s.lockForUpdate(t, bind);
            return;
        } catch (const EOraError &e) {
            // Just ORA-00054 with a known table is a lock to wait for. In a trigger the error goes
            // up, since the statement that fired it waits and runs again as a whole.
            if (e.ErrorCode() != 54 || C.s.lockConflict.isEmpty() || C.inTrigger)
                throw;
            C.s.waitForLock(std::exchange(C.s.lockConflict, QString()), t.nowait);
        }
    }
}

void Interp::selectInto(Scope &sc, const Translation &t, const std::vector<ExprP> &binds, const std::vector<ExprP> &into,
                        bool bulk, const std::vector<QVariant> *positional, Pos p)
{
    Q_UNUSED(p);
    // The locks come before the read, so that the rows read afterwards are the ones that were
    // locked and cannot be changed by others in between.
    lockForUpdate(t, [&](sqlite3_stmt *lock) { bindAll(sc, lock, t, binds, positional); });
    sqlite3_stmt *st = prepared(t.sql, t.sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, t, binds, positional);
    C.s.rownumCounter = 0;
    WalkStore walkStore;
    const Session::WalkScope walks(C.s, &walkStore);
    std::vector<std::vector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.push_back(columnValue(st, i, t));
        rows.push_back(std::move(row));
        // The second row is enough to know that there are too many, so the rest is not read.
        if (!bulk && rows.size() > 1)
            break;
        // A long BULK COLLECT runs no PL/SQL statement in between, so a cancel is looked for after
        // every 1024 rows.
        if (rows.size() % 1024 == 0)
            checkBreak();
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t.sql, t.sql);
    // The rows are all in memory. The statement is released before the targets are resolved, as an
    // index in a target may run SQL, this same statement included.
    sqlite3_reset(st);
    C.sqlRowcount = qint64(rows.size());
    C.sqlFound = rows.empty() ? 0 : 1;
    if (bulk) {
        // With BULK COLLECT no rows means empty collections and no ORA-01403. The old elements are
        // removed in either case.
        for (size_t k = 0; k < into.size(); ++k) {
            const LRef r = lvalue(sc, *into[k]);
            if (r.isBind || !IsCollection(*r.v))
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
            auto col = r.v->value<CollectionP>();
            col->items.clear();
            col->sitems.clear();
            col->initialized = true;
            const RTypeP et = col->type ? col->type->element : RTypeP();
            for (size_t i = 0; i < rows.size(); ++i) {
                // A collection of records as the single target takes whole rows; several
                // collections take a column each.
                const QVariant v = into.size() == 1 && et && et->kind == RType::Record ? rowRecord(et, rows[i]) : rows[i].at(k);
                col->items[qint64(i + 1)] = Coerce(C, v, et);
            }
        }
        return;
    }
    if (rows.empty())
        Fail(C, 1403);
    if (rows.size() > 1) {
        // Oracle reports a ROWCOUNT of 1 with TOO_MANY_ROWS, and not the 2 rows that were read to
        // find it out.
        C.sqlRowcount = 1;
        Fail(C, 1422);
    }
    intoTargets(sc, into, rows[0]);
}

void Interp::intoTargets(Scope &sc, const std::vector<ExprP> &into, const std::vector<QVariant> &row)
{
    // Puts one row into the INTO targets. A single record takes the whole row, field by field by
    // position; otherwise each target takes one column and the counts have to agree.
    if (into.size() == 1) {
        const LRef r = lvalue(sc, *into[0]);
        if (!r.isBind && r.type && r.type->kind == RType::Record) {
            if (r.type->fieldTypes.size() != row.size())
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00494: coercion into rowtype mismatch"));
            assign(r, rowRecord(r.type, row));
            return;
        }
    }
    if (into.size() != row.size())
        FailCompile({C.frame().line, 1}, into.size() < row.size() ? QStringLiteral("PLS-00497: too many values in the INTO list")
                                                                  : QStringLiteral("PLS-00497: not enough values in the INTO list"));
    for (size_t k = 0; k < into.size(); ++k)
        assign(lvalue(sc, *into[k]), row[k]);
}

QVariant Interp::rowRecord(const RTypeP &t, std::vector<QVariant> row)
{
    auto r = std::make_shared<Record>();
    r->type = t;
    // Each column is converted to the type of its field, so a value that does not fit raises its
    // error here. Fields without a column become NULL.
    for (size_t i = 0; i < t->fieldTypes.size(); ++i)
        r->vals.push_back(Coerce(C, i < row.size() ? row[i] : QVariant(), t->fieldTypes[i]));
    return QVariant::fromValue(r);
}

void Interp::execImmediate(Scope &sc, const Stmt &st)
{
    // Runs a text as a statement. Blocks are parsed and run by this interpreter, while anything
    // else is translated as SQL. The USING values are evaluated first, in the order written.
    QString text = ToText(C, eval(sc, *st.value)).trimmed();
    if (text.isEmpty())
        Fail(C, 900, QStringLiteral("invalid SQL statement"));
    std::vector<QVariant> vals;
    std::vector<size_t> outIdx;
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        const int mode = st.usingModes[k];
        // Mode 0 is IN, 1 is OUT and 2 is IN OUT. An OUT argument starts as NULL; the last two are
        // noted in outIdx, so that a block's results can be written back.
        vals.push_back(mode == 1 ? QVariant() : mode == 2 ? (lvalue(sc, *st.usingArgs[k]).isBind ? lvalue(sc, *st.usingArgs[k]).bind->value
                                                                                                  : *lvalue(sc, *st.usingArgs[k]).v)
                                                          : eval(sc, *st.usingArgs[k]));
        if (mode)
            outIdx.push_back(k);
    }
    const QString head = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    // The first word decides. Everything that is not BEGIN or DECLARE goes the way of SQL further
    // down.
    if (head == QLatin1String("BEGIN") || head == QLatin1String("DECLARE")) {
        const auto u = ParseUnit(text, QStringLiteral("BLOCK"));
        if (!u->errors.empty()) {
            const CompileError &ce = u->errors.front();
            Fail(C, 6550, QStringLiteral("line %1, column %2:\n%3").arg(ce.line).arg(ce.col).arg(ce.text));
        }
        // The placeholders take the USING values by position.
        std::vector<BindParam> params;
        QStringList seen;
        // In a dynamic block a name used twice is one placeholder and takes one USING value. For
        // "BEGIN p(:a, :b, :a); END;" two values are needed.
        for (const Token &tk : Tokenize(text)) {
            if (tk.kind != TokenKind::Bind)
                continue;
            const QString nm = IdentifierValue(text, tk);
            if (seen.contains(nm, Qt::CaseInsensitive))
                continue;
            seen << nm;
            BindParam b;
            b.name = nm;
            b.value = params.size() < vals.size() ? vals[params.size()] : QVariant();
            params.push_back(b);
        }
        if (params.size() > vals.size())
            Fail(C, 1008, QStringLiteral("not all variables bound"));
        // The block's placeholders replace the binds of the caller while it runs. Both the normal
        // way and the error way restore them.
        std::vector<BindParam> *saved = C.binds;
        C.binds = &params;
        Frame fr;
        fr.line = 1;
        C.frames.push_back(fr);
        // The block starts from an empty scope, so it does not see the variables of the code that
        // runs it; values come in through USING.
        Scope global;
        try {
            execBlock(global, *u->block);
        } catch (PErr &e) {
            C.frames.pop_back();
            C.binds = saved;
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            throw;
        }
        C.frames.pop_back();
        C.binds = saved;
        // OUT and IN OUT arguments get their values after the block has ended well, and with the
        // caller's frame back in place.
        for (size_t k : outIdx)
            if (k < params.size())
                assign(lvalue(sc, *st.usingArgs[k]), params[k].value);
        return;
    }
    // A stored unit's text ends with the semicolon of its END; any other statement has none.
    static const QRegularExpression unit(QStringLiteral("^CREATE\\s+(OR\\s+REPLACE\\s+)?((NON)?EDITIONABLE\\s+)?"
                                                        "(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (text.endsWith(QLatin1Char(';')) && !unit.match(text).hasMatch())
        Fail(C, 911, QStringLiteral("invalid character"));
    const std::shared_ptr<Translation> t = translate(text, st.pos);
    if (t->kind == StatementKind::Select) {
        // With nothing to put the rows in, the query has been translated, which finds its errors,
        // and that is all.
        if (st.into.empty()) {
            // A query without INTO is parsed and not run.
            C.sqlRowcount = 0;
            return;
        }
        selectInto(sc, *t, {}, st.into, st.bulk, &vals, st.pos);
        return;
    }
    if (t->action) {
        std::vector<BindParam> params;
        for (int i = 0; i < t->binds.size(); ++i) {
            BindParam b;
            b.name = t->binds[i];
            b.value = size_t(i) < vals.size() ? vals[size_t(i)] : QVariant();
            params.push_back(b);
        }
        if (t->isDml)
            ensureSavepoint();
        C.s.actionRows = 0;
        t->action(C.s, params);
        C.sqlRowcount = C.s.actionRows;
        C.sqlFound = C.sqlRowcount > 0;
        // DDL commits, and a transaction statement ends the transaction, so the savepoint counts
        // as set just when the transaction is still the same open one.
        if (t->kind != StatementKind::Select)
            C.savepointSet = C.savepointSet && C.s.inTransaction() && t->kind != StatementKind::Transaction;
        return;
    }
    // RETURNING INTO of dynamic DML: its out binds are the OUT arguments, in order.
    std::vector<QVariant> inVals;
    std::vector<const Expr *> retTargets;
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        // OUT arguments belong to the RETURNING INTO of the statement. They are taken out of the
        // list, so that the remaining values match the placeholders by position.
        if (st.usingModes[k] == 1)
            retTargets.push_back(st.usingArgs[k].get());
        else
            inVals.push_back(vals[k]);
    }
    ensureSavepoint();
    sqlite3_stmt *q = prepared(t->sql, text);
    const auto reset = qScopeGuard([q] { sqlite3_reset(q); });
    bindAll(sc, q, *t, {}, &inVals);
    int rc;
    std::vector<QVariant> first;
    // The statement is stepped to its end, since SQLite completes the change just then; of the
    // returned rows the first is kept.
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        if (first.empty())
            for (int i = 0; i < sqlite3_column_count(q); ++i)
                first.push_back(SqlValue(q, i, false));
    if (rc != SQLITE_DONE)
        ThrowMapped(C.s, rc, t->sql, text);
    C.sqlRowcount = sqlite3_changes64(C.s.db());
    C.sqlFound = C.sqlRowcount > 0;
    // Without a returned row the targets become NULL.
    for (size_t k = 0; k < retTargets.size(); ++k)
        assign(lvalue(sc, *retTargets[k]), k < first.size() ? first[k] : QVariant());
}

// ---- cursors

Slot *Interp::cursorSlot(Scope &sc, const QStringList &name, Pos p, bool variables)
{
    // Finds a cursor by name, in scope or in a package. With variables set a cursor variable is
    // accepted too; otherwise a name that is no declared cursor is PLS-00324.
    std::vector<Seg> segs = SegsOf(name);
    size_t i = 0;
    Slot *s = resolveHead(sc, segs, i);
    if (!s && segs.size() > 1) {
        // a package's cursor or cursor variable
        QString unit;
        s = storedMember(segs, i, unit, p);
    }
    if (!s || i != segs.size())
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(QLatin1Char('.'))));
    if (variables && s->kind == Slot::Var && s->type && s->type->kind == RType::RefCursor)
        return s;
    if (s->kind != Slot::Cursor)
        FailCompile(p, QStringLiteral("PLS-00324: cursor attribute may not be applied to non-cursor '%1'").arg(name.join(QLatin1Char('.'))));
    return s;
}

// The cursor of OPEN, FETCH or CLOSE: a declared cursor's slot, or null with var set to the
// cursor variable (a variable or parameter of a REF CURSOR type, or a bind).
Slot *Interp::cursorTarget(Scope &sc, const Stmt &st, LRef &var)
{
    // An expression as target, such as a bind or a field, has to be of a cursor type. For a bind
    // whose type is not known it is let through, as the client may not have said.
    if (st.target) {
        var = lvalue(sc, *st.target);
        if (!var.isBind && !(var.type && var.type->kind == RType::RefCursor))
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        if (var.isBind && var.bind->type != ParamType::Cursor && var.bind->type != ParamType::Unknown)
            FailCompile(st.pos, QStringLiteral("PLS-00382: expression is of wrong type"));
        return nullptr;
    }
    Slot *s = cursorSlot(sc, st.cursor, st.pos, true);
    if (s->kind == Slot::Cursor)
        return s;
    var.v = &s->value;
    var.type = s->type;
    return nullptr;
}

// The cursor a cursor variable holds; ORA-01001 when it holds none.
CursorP Interp::heldCursor(const LRef &var)
{
    // The cursor is returned as a shared pointer, so all variables that hold it stay in step: a
    // fetch through one moves the others too.
    const QVariant &v = var.isBind ? var.bind->value : *var.v;
    if (!IsCursor(v))
        Fail(C, 1001);
    return v.value<CursorP>();
}

// OPEN ... FOR a query text, with its placeholders taking the USING values by position.
CursorP Interp::openDynamic(Scope &sc, const Stmt &st)
{
    const QString text = ToText(C, eval(sc, *st.value)).trimmed();
    if (text.isEmpty())
        Fail(C, 900, QStringLiteral("invalid SQL statement"));
    if (text.endsWith(QLatin1Char(';')))
        Fail(C, 911, QStringLiteral("invalid character"));
    std::vector<QVariant> vals;
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        // A query has no results to hand back through its binds, so just IN values make sense.
        if (st.usingModes[k] != 0)
            FailCompile(st.pos, QStringLiteral("PLS-00254: OUT and IN/OUT modes cannot be used in this context"));
        vals.push_back(eval(sc, *st.usingArgs[k]));
    }
    const std::shared_ptr<Translation> t = translate(text, st.pos);
    // A text that is not a plain query cannot be opened as a cursor and raises ORA-06504.
    if (t->kind != StatementKind::Select || t->action)
        Fail(C, 6504, QStringLiteral("PL/SQL: Return types of Result Set variables or query do not match"));
    if (size_t(t->binds.size()) > vals.size())
        Fail(C, 1008, QStringLiteral("not all variables bound"));
    // The cursor gets a statement of its own and not the cached one, since several cursors can be
    // open on the same text, each at its own row.
    auto cur = std::make_shared<CursorRt>();
    C.s.ensureInflated(false);
    const QByteArray u = t->sql.toUtf8();
    const int rc = sqlite3_prepare_v2(C.s.db(), u.constData(), int(u.size()), &cur->stmt, nullptr);
    if (rc != SQLITE_OK) {
        cur->stmt = nullptr;
        ThrowMapped(C.s, rc, t->sql, text);
    }
    // The values are bound when the cursor is opened. Changing the variables afterwards does not
    // change the rows it returns.
    bindAll(sc, cur->stmt, *t, {}, &vals);
    for (int i = 0; i < sqlite3_column_count(cur->stmt); ++i)
        cur->names << QString::fromUtf8(sqlite3_column_name(cur->stmt, i)).toUpper();
    cur->types = t->columnTypes;
    cur->t = t;
    cur->open = true;
    return cur;
}

std::shared_ptr<CursorRt> Interp::openCursor(Scope &sc, Slot *slot, const SqlText *inlineQuery,
                                             const std::vector<ExprP> &args, Pos p)
{
    // Opens a cursor: sets up its parameters, prepares its query and binds the values, without
    // fetching a row. slot is the declared cursor, or null for a query written in place, which is
    // then resolved in the scope of the caller.
    Scope tmp;
    Scope *qs = &sc;
    const SqlText *q = inlineQuery;
    if (slot) {
        const Decl &d = *slot->decl;
        // OPEN with a query of its own takes that one; otherwise the query is the one from the
        // declaration.
        if (!q)
            q = d.query.get();
        // The parameters live in a temporary scope below the place of declaration, so the query
        // sees them and the names there, but not those of the code that opens it.
        tmp.parent = slot->declScope;
        if (args.size() > d.params.size())
            FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(d.name));
        for (size_t k = 0; k < d.params.size(); ++k) {
            const Param &pr = d.params[k];
            Slot v;
            v.sym = pr.sym;
            v.type = resolveType(tmp, pr.type, p, true);
            v.constant = true;
            // An argument is evaluated in the scope of the caller, a default in that of the
            // cursor. A parameter with neither is NULL.
            v.value = k < args.size() ? Coerce(C, eval(sc, *args[k]), v.type)
                                      : pr.deflt ? Coerce(C, eval(tmp, *pr.deflt), v.type) : QVariant();
            tmp.names.push_back(std::move(v));
        }
        qs = &tmp;
    }
    if (!q)
        FailCompile(p, QStringLiteral("PLS-00341: declaration of cursor is incomplete or malformed"));
    const Prepared &pr = prepare(*qs, *q);
    std::shared_ptr<Translation> t = translate(pr.text, p);
    if (t->kind != StatementKind::Select)
        FailCompile(q->pos, QStringLiteral("PLS-00103: a cursor needs a query"));
    auto cur = std::make_shared<CursorRt>();
    if (t->forUpdate && slot) {
        // The row's ROWID rides along in front, where its table is one to take it from.
        const std::vector<Token> toks = Tokenize(pr.text);
        // The words behind SELECT are kept and the ROWID is put before them, as the first column.
        // It serves WHERE CURRENT OF.
        if (!toks.empty() && TokenText(pr.text, toks[0]).compare(u"SELECT", Qt::CaseInsensitive) == 0) {
            const QString withRowid = pr.text.left(toks[0].end()) + QStringLiteral(" ROWID AS \"__ROWID\",") + pr.text.mid(toks[0].end());
            try {
                t = translate(withRowid, p);
                // Set after the translation has worked. A query that has no ROWID, such as a join
                // or a grouping, raises an error in it, and the cursor then stays on the plain
                // query without CURRENT OF.
                cur->hidden = 1;
            } catch (const EOraError &) {
            }
        }
    }
    // The rows are locked at OPEN and not at the fetch, so they stay as the query found them until
    // the program comes to them.
    lockForUpdate(*t, [&](sqlite3_stmt *lock) { bindAll(*qs, lock, *t, pr.binds, nullptr); });
    C.s.ensureInflated(false);
    const QByteArray u = t->sql.toUtf8();
    const int rc = sqlite3_prepare_v2(C.s.db(), u.constData(), int(u.size()), &cur->stmt, nullptr);
    if (rc != SQLITE_OK) {
        cur->stmt = nullptr;
        ThrowMapped(C.s, rc, t->sql, pr.text);
    }
    bindAll(*qs, cur->stmt, *t, pr.binds, nullptr);
    // The ROWID in front is left out of the names, as the program must not see it as a field of
    // the row.
    for (int i = cur->hidden; i < sqlite3_column_count(cur->stmt); ++i)
        cur->names << QString::fromUtf8(sqlite3_column_name(cur->stmt, i)).toUpper();
    cur->types = t->columnTypes;
    // The types lose their first entry as well, so that names and types have the same places
    // again.
    if (cur->hidden && !cur->types.empty())
        cur->types.erase(cur->types.begin());
    cur->open = true;
    cur->t = t;
    return cur;
}

bool Interp::fetchRow(CursorRt &cur, const Translation &t, std::vector<QVariant> &row)
{
    // Steps the cursor to its next row and converts the columns. False means that there are no
    // more rows; %FOUND and %ROWCOUNT are updated here, so every way of fetching keeps them right.
    if (!cur.open)
        Fail(C, 1001);
    // After the end a further fetch finds nothing. The flag is needed because SQLite would start
    // the query again from its first row when it is stepped once more.
    if (cur.done) {
        cur.found = 0;
        return false;
    }
    C.s.rownumCounter = 0;
    // Walks through hierarchies keep their state with the cursor, since other statements run
    // between two fetches.
    const Session::WalkScope walks(C.s, &cur.walks);
    const int rc = sqlite3_step(cur.stmt);
    if (rc == SQLITE_DONE) {
        cur.done = true;
        cur.found = 0;
        return false;
    }
    if (rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t.sql, t.sql);
    row.clear();
    // The place i counts in the statement's own columns here, with the ROWID as column 0, and the
    // translation's types count the same way.
    if (cur.hidden)
        cur.rowid = columnValue(cur.stmt, 0, t);
    for (int i = cur.hidden; i < sqlite3_column_count(cur.stmt); ++i)
        row.push_back(columnValue(cur.stmt, i, t));
    ++cur.rowcount;
    cur.found = 1;
    return true;
}

RTypeP Interp::cursorRowType(CursorRt &cur)
{
    // Builds the record type of a cursor's row from its column names. The fields carry no type, so
    // rowRecord copies the values as they come from SQL.
    auto t = std::make_shared<RType>();
    t->kind = RType::Record;
    for (int i = 0; i < cur.names.size(); ++i) {
        t->fieldNames << cur.names[i];
        t->fieldSyms.push_back(Sym(cur.names[i]));
        const OraType ot = size_t(i) < cur.types.size() ? cur.types[size_t(i)] : OraType::Unknown;
        t->fieldTypes.push_back(RTypeP()); // values keep the column's own type
        Q_UNUSED(ot);
    }
    return t;
}

// ---- stored units

namespace {

// A standalone procedure or function as it is kept in the session: the source it was parsed from,
// the tree and the slot through which callSub calls it. The slot points into the tree and at the
// scope, so the parts must live together.
struct StoredUnit
{
    QString text;
    std::shared_ptr<Unit> unit;
    Scope scope;
    Slot slot;
};

// A package in this session. The scopes hold its variables and live on between calls, which is
// what makes package state last. The texts are kept to notice a change of the source.
struct PackageInst
{
    QString specText, bodyText;
    std::shared_ptr<Unit> spec, body;
    // The body's scope lies below that of the specification, so the body sees the public names
    // while the outside does not see the private ones.
    std::unique_ptr<Scope> specScope, bodyScope;
};

} // namespace

QString Interp::loadSource(const QString &owner, const QString &name, const QString &type)
{
    // Puts the lines of a stored source together in their order. A null text means that there is
    // no such unit, which packageMember uses to tell a package without a body.
    SqlStmt q(C.s.db(), QStringLiteral("SELECT text FROM ora_source WHERE owner = ? AND name = ? AND type = ? ORDER BY line"));
    q.bind(1, owner).bind(2, name).bind(3, type);
    QString text;
    bool any = false;
    while (q.step()) {
        text += q.text(0);
        any = true;
    }
    return any ? text : QString();
}

// A unit made INVALID by a change of what it references compiles again when it is used.
void Interp::Revalidate(const QString &owner, const QString &name, const QString &type, const QString &text)
{
    // Just units that are marked INVALID are compiled, so the usual call costs one lookup in the
    // catalog.
    SqlStmt q(C.s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ? AND status = 'INVALID'"));
    q.bind(1, owner).bind(2, name).bind(3, type);
    if (!q.step())
        return;
    q.reset();
    CompileStoredUnit(C.s, owner, name, type, text);
}

// A procedure, a function or a package member that segs name; used: how many parts it took.
// A member of a stored unit that the dotted name names as a whole (PKG.X, OWNER.PKG.X).
Slot *Interp::wholeStoredMember(const QStringList &name, Pos p)
{
    const std::vector<Seg> segs = SegsOf(name);
    size_t used = 0;
    QString unit;
    Slot *s = storedMember(segs, used, unit, p);
    // A name that goes on behind the member, as PKG.REC.FIELD, does not name a member as a whole
    // and gives null.
    return used == segs.size() ? s : nullptr;
}

Slot *Interp::storedMember(const std::vector<Seg> &segs, size_t &used, QString &unit, Pos p)
{
    // Looks for the three kinds of unit that can be called or have members. An empty text means
    // that there is none of them under the name.
    auto typeOf = [&](const QString &owner, const QString &name) {
        SqlStmt q(C.s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ?"
                                           " AND object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')"));
        q.bind(1, owner).bind(2, name);
        return q.step() ? q.text(0) : QString();
    };
    auto standalone = [&](const QString &owner, const QString &name, const QString &type) -> Slot * {
        const QString key = owner + QLatin1Char('.') + name;
        // The owner may run its own units; others need the EXECUTE right. Without it the answer is
        // the same as for a unit that does not exist.
        if (owner != C.s.user() && !C.s.canAccess(owner, name, QStringLiteral("EXECUTE")))
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(key));
        const QString text = loadSource(owner, name, type);
        auto &slotRef = C.st.units[QStringLiteral("U:") + key];
        auto entry = std::static_pointer_cast<StoredUnit>(slotRef);
        // The source is read at each call and compared, so a unit that was replaced, in this
        // session or another, is parsed again before it runs.
        if (!entry || entry->text != text) {
            entry = std::make_shared<StoredUnit>();
            entry->text = text;
            entry->unit = ParseUnit(text, type);
            slotRef = entry;
        }
        if (!entry->unit->errors.empty() || !entry->unit->sub)
            FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        Revalidate(owner, name, type, text);
        // The slot is built anew for each use from the parsed tree. It has just one candidate, as
        // a standalone unit has no overloads.
        entry->slot = Slot();
        entry->slot.kind = Slot::Sub;
        entry->slot.sym = entry->unit->sub->sym;
        entry->slot.subs = {entry->unit->sub.get()};
        entry->slot.declScope = &entry->scope;
        unit = key;
        return &entry->slot;
    };
    if (segs.empty())
        return nullptr;
    const QString schema = C.s.schema();
    // The current schema is searched first, so a unit there wins over a schema of the same name.
    // used tells the caller how many parts of the name were taken.
    const QString t1 = typeOf(schema, segs[0].name);
    if (t1 == QLatin1String("PROCEDURE") || t1 == QLatin1String("FUNCTION")) {
        used = 1;
        return standalone(schema, segs[0].name, t1);
    }
    // A first part with arguments is a call of something that was not found, and cannot be a
    // package or an owner.
    if (segs[0].call)
        return nullptr;
    if (t1 == QLatin1String("PACKAGE") && segs.size() >= 2) {
        used = 2;
        return packageMember(schema, segs[0].name, segs[1], unit, p);
    }
    // The first part may be a user, with a unit or a package behind it: OWNER.PROC takes two parts
    // and OWNER.PKG.MEMBER three.
    if (segs.size() >= 2 && C.s.userExists(segs[0].name)) {
        const QString t2 = typeOf(segs[0].name, segs[1].name);
        if (t2 == QLatin1String("PROCEDURE") || t2 == QLatin1String("FUNCTION")) {
            used = 2;
            return standalone(segs[0].name, segs[1].name, t2);
        }
        if (t2 == QLatin1String("PACKAGE") && segs.size() >= 3 && !segs[1].call) {
            used = 3;
            return packageMember(segs[0].name, segs[1].name, segs[2], unit, p);
        }
    }
    return nullptr;
}

// The package's state in this session, set up (declarations, then its initialization) on first use.
Slot *Interp::packageMember(const QString &owner, const QString &pkg, const Seg &member, QString &unit, Pos p)
{
    // Returns a public member of a package. The first use in a session parses the source, sets up
    // the declarations and runs the initialization; later uses find the state and go straight to
    // the member.
    const QString key = owner + QLatin1Char('.') + pkg;
    if (owner != C.s.user() && !C.s.canAccess(owner, pkg, QStringLiteral("EXECUTE")))
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(key));
    const QString specText = loadSource(owner, pkg, QStringLiteral("PACKAGE"));
    const QString bodyText = loadSource(owner, pkg, QStringLiteral("PACKAGE BODY"));
    auto &slotRef = C.st.units[QStringLiteral("P:") + key];
    auto inst = std::static_pointer_cast<PackageInst>(slotRef);
    unit = key;
    if (!inst || inst->specText != specText || inst->bodyText != bodyText) {
        // A changed spec or body starts the package's state afresh.
        slotRef.reset();
        inst = std::make_shared<PackageInst>();
        inst->specText = specText;
        inst->bodyText = bodyText;
        inst->spec = ParseUnit(specText, QStringLiteral("PACKAGE"));
        if (inst->spec->errors.empty())
            Revalidate(owner, pkg, QStringLiteral("PACKAGE"), specText);
        if (!inst->spec->errors.empty())
            FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
        // A package that has just types, constants and variables needs no body. A call of a
        // subprogram in it is refused further down.
        if (!bodyText.isNull()) {
            inst->body = ParseUnit(bodyText, QStringLiteral("PACKAGE BODY"));
            if (!inst->body->errors.empty())
                FailCompile(p, QStringLiteral("PLS-00905: object %1 is invalid").arg(key));
            Revalidate(owner, pkg, QStringLiteral("PACKAGE BODY"), bodyText);
        }
        inst->specScope = std::make_unique<Scope>();
        inst->specScope->labelSym = Sym(pkg);
        inst->bodyScope = std::make_unique<Scope>();
        // The order matters: the body's scope needs the other one as its parent before anything is
        // declared in it.
        inst->bodyScope->parent = inst->specScope.get();
        inst->bodyScope->labelSym = Sym(pkg);
        Frame fr;
        fr.unit = key;
        // Declarations and the initialization can run code, so they get a frame under the
        // package's name for the error trace.
        C.frames.push_back(fr);
        const auto pop = qScopeGuard([this] { C.frames.pop_back(); });
        try {
            declare(*inst->specScope, inst->spec->decls);
            if (inst->body) {
                declare(*inst->bodyScope, inst->body->decls);
                // Subprograms declared in the package header run the body's implementations, which see the private items.
                for (Slot &sl : inst->specScope->names) {
                    if (sl.kind != Slot::Sub)
                        continue;
                    // The default values and types of the parameters are then resolved within the
                    // body as well.
                    sl.declScope = inst->bodyScope.get();
                    Slot *impl = inst->bodyScope->find(sl.sym);
                    if (!impl || impl->kind != Slot::Sub)
                        continue;
                    for (const Subprogram *&decl : sl.subs) {
                        for (const Subprogram *b : impl->subs) {
                            // A match needs a body, the same kind and the same number of
                            // parameters; the names and declared types are compared next, so that
                            // overloads find their own implementation.
                            if (!b->block || b->params.size() != decl->params.size() || b->function != decl->function)
                                continue;
                            bool same = true;
                            for (size_t k = 0; k < b->params.size() && same; ++k)
                                same = b->params[k].sym == decl->params[k].sym && b->params[k].type.kind == decl->params[k].type.kind
                                    && b->params[k].type.name == decl->params[k].type.name;
                            // From here on a call through the specification runs the
                            // implementation of the body. A heading that finds none stays without
                            // code and raises PLS-00328 when it is called.
                            if (same)
                                decl = b;
                        }
                    }
                }
                slotRef = inst; // visible to the initialization, as on the server
                if (inst->body->init)
                    execBlock(*inst->bodyScope, *inst->body->init);
            }
        } catch (PErr &e) {
            // A package whose setup failed is not kept, so the next use starts again from the
            // beginning instead of seeing half of its variables.
            slotRef.reset();
            // The package's frame is taken off for a moment, so that the caller's line can be
            // added to the trace. It is put back because the guard will take it off once more.
            C.frames.pop_back();
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            C.frames.push_back(fr);
            throw;
        }
        slotRef = inst;
    }
    // The search covers the specification alone. Names that exist just in the body are private and
    // are reported as undeclared.
    Slot *m = inst->specScope->find(member.sym);
    if (!m)
        FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(member.name));
    if (m->kind == Slot::Sub && !inst->body)
        Fail(C, 4067, QStringLiteral("not executed, package body \"%1\" does not exist").arg(key));
    return m;
}

// ---- the top level

void RunBlock(Session &s, const Unit &u, std::vector<BindParam> &params)
{
    // Runs an anonymous block for a client. Errors leave it as EOraError with their trace lines,
    // after the changes of the block were rolled back to its savepoint. The bind values in params
    // are updated in place.
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    c.binds = &params;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    const int depth = st.depth;
    // Undoes the changes of the block. The call depth is reset along with it, as the error may
    // have left several calls at once.
    auto undo = [&] {
        st.depth = depth;
        // Without a savepoint of this call nothing was changed since the last COMMIT, so there is
        // nothing to undo, and work done before the block stays.
        if (c.savepointSet && s.inTransaction()) {
            try {
                s.rollbackTo(kCallSavepoint);
            } catch (const EOraError &) {
                // the savepoint went with a COMMIT or ROLLBACK inside the block
            }
        }
    };
    try {
        const Flow f = in.execBlock(global, *u.block);
        if (f == Flow::Exit || f == Flow::Continue)
            FailCompile(c.gotoPos, QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"));
        if (f == Flow::Goto)
            FailCompile(c.gotoPos, QStringLiteral("PLS-00375: illegal GOTO statement; this GOTO cannot branch to label '%1'").arg(c.flowLabel));
    } catch (PErr &e) {
        undo();
        // A user-defined exception without a number leaves the block as ORA-06510.
        const int code = e.user && !e.code ? 6510 : e.code;
        QString msg = e.msg;
        // For a compile error the message names its position already, so the trace lines are left
        // out.
        if (!e.fatal)
            for (const QString &l : e.trace)
                msg += QLatin1Char('\n') + l;
        throw EOraError(code, msg);
    } catch (const EOraError &e) {
        // Errors of SQL raised outside a statement, for example while a declaration is evaluated,
        // come here without having been turned into a PL/SQL exception.
        undo();
        // A cancel stays as it is, and a message that has its trace lines already does not get
        // another.
        if (e.ErrorCode() == 1013 || e.Message().contains(QLatin1String("ORA-06512")))
            throw;
        throw EOraError(e.ErrorCode(), e.Message() + QLatin1Char('\n') + TraceLine(c.frame()));
    }
}

} // namespace

namespace {

// Turns NEW.x and OLD.x of a WHEN condition into the :NEW.x and :OLD.x the body would write.
void BindRowNames(Expr &e)
{
    // In a WHEN condition the row is written without colons. A name of exactly two parts that
    // starts with NEW or OLD is turned into the bind form that triggerValue knows.
    if (e.kind == EK::Name && e.segs.size() == 2 && !e.segs[0].call && !e.segs[1].call
        && (e.segs[0].name == QLatin1String("NEW") || e.segs[0].name == QLatin1String("OLD"))) {
        e.kind = EK::Bind;
        e.parts = QStringList{e.segs[0].name, e.segs[1].name};
        e.segs.clear();
        return;
    }
    // The condition can contain such names at any depth: in operands, in the arguments of calls
    // and in the ELSE of a CASE.
    for (ExprP &a : e.args)
        if (a)
            BindRowNames(*a);
    for (Seg &sg : e.segs)
        for (ExprP &a : sg.args)
            if (a)
                BindRowNames(*a);
    if (e.elseExpr)
        BindRowNames(*e.elseExpr);
}

} // namespace

ExprP ParseTriggerCondition(const QString &text)
{
    // The parsed condition can be evaluated for many rows. The references keep the columns they
    // resolved to, so the names are looked up once.
    ExprP e = ParseExpression(text);
    BindRowNames(*e);
    return e;
}

namespace {

// A compound trigger's declarations, alive for one triggering statement.
struct CompoundState
{
    // The variables of the declaration part. They belong to one run of the triggering statement,
    // so two statements do not see each other's values.
    Scope scope;
};

// The common part of running a trigger. outer is the scope of a compound trigger's variables or
// null; declareOnly sets that scope up from unit and runs no code.
void RunTriggerBlock(Session &s, const Block &block, Scope *outer, const QString &trigger, TriggerRow *row,
                     const std::function<void()> *openSavepoint, bool declareOnly = false, const Unit *unit = nullptr);

} // namespace

std::shared_ptr<void> StartCompoundTrigger(Session &s, const Unit &body, const QString &trigger)
{
    // The state is handed out as an untyped pointer, so the caller can keep it without knowing the
    // scope type. It passes it back to each section that fires.
    auto state = std::make_shared<CompoundState>();
    static const Block none;
    RunTriggerBlock(s, none, &state->scope, trigger, nullptr, nullptr, true, &body);
    return state;
}

void FireCompoundSection(Session &s, const Unit &body, int section, const std::shared_ptr<void> &state, const QString &trigger,
                         TriggerRow *row, const std::function<void()> &openSavepoint)
{
    // The section runs below the shared scope, so a value that one section stores can be read by
    // the next one of the same statement.
    RunTriggerBlock(s, *body.sections[section], &std::static_pointer_cast<CompoundState>(state)->scope, trigger, row, &openSavepoint);
}

void FireTrigger(Session &s, const Unit &body, const QString &trigger, TriggerRow *row, const std::function<void()> &openSavepoint)
{
    // A simple trigger has no scope above its block; its variables live for one firing.
    RunTriggerBlock(s, *body.block, nullptr, trigger, row, &openSavepoint);
}

namespace {

void RunTriggerBlock(Session &s, const Block &block, Scope *outer, const QString &trigger, TriggerRow *row,
                     const std::function<void()> *openSavepoint, bool declareOnly, const Unit *unit)
{
    PlsqlState &st = Plsql(s);
    // Triggers can set each other off through their own statements. The limit of 32 levels ends
    // that with ORA-00036 before the stack runs out.
    if (st.triggerDepth >= 32) // triggers that fire each other without end
        throw EOraError(36, EOraError::Format(36, QStringLiteral("maximum number of recursive SQL levels (32) exceeded")));
    Ctx c(s, st);
    // A trigger has no host variables. The empty list makes a reference to one fail as not bound.
    std::vector<BindParam> none;
    c.binds = &none;
    c.trig = row;
    c.inTrigger = true;
    c.openStatementSavepoint = openSavepoint; // the statement's own savepoint undoes what the trigger did
    Frame f;
    f.unit = trigger;
    c.frames.push_back(f);
    Interp in(c);
    Scope global;
    global.parent = outer;
    const int depth = st.depth;
    ++st.triggerDepth;
    // Both counters belong to the session and must be right again when an error leaves the
    // trigger, or later calls would hit their limits too early.
    const auto restore = qScopeGuard([&] {
        st.depth = depth;
        --st.triggerDepth;
    });
    // The last line of the message names the trigger, so that the user sees where an error came
    // from that the statement itself did not cause.
    auto fired = [&] { return QStringLiteral("ORA-04088: error during execution of trigger '%1'").arg(trigger); };
    try {
        // The declarations go into the shared scope instead of a scope of the block, as they have
        // to outlive this call.
        if (declareOnly)
            in.declareAll(*outer, unit->decls);
        else
            in.execBlock(global, block);
    } catch (PErr &e) {
        const int code = e.user && !e.code ? 6510 : e.code;
        QString msg = e.msg;
        if (!e.fatal) {
            for (const QString &l : e.trace)
                msg += QLatin1Char('\n') + l;
            msg += QLatin1Char('\n') + fired();
        }
        throw EOraError(code, msg);
    } catch (const EOraError &e) {
        // A cancel is passed on as it is, without lines about the trigger.
        if (e.ErrorCode() == 1013)
            throw;
        QString msg = e.Message();
        // The trace line is added if the message has none yet; a message from a nested call brings
        // its own.
        if (!msg.contains(QLatin1String("ORA-06512")))
            msg += QLatin1Char('\n') + TraceLine(c.frame());
        throw EOraError(e.ErrorCode(), msg + QLatin1Char('\n') + fired());
    }
}

} // namespace

bool TriggerCondition(Session &s, const Expr &cond, TriggerRow &row)
{
    // Evaluates the WHEN condition for a row. The trigger fires just when it is TRUE; NULL counts
    // as not true. The row is given to the context, so the converted names find their values.
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    std::vector<BindParam> none;
    c.binds = &none;
    c.trig = &row;
    c.inTrigger = true;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    try {
        const auto b = AsBool(c, in.eval(global, cond), cond.pos);
        return b && *b;
    } catch (PErr &e) {
        throw EOraError(e.user && !e.code ? 6510 : e.code, e.msg);
    }
}

QVariant CallFromSql(Session &s, const QStringList &name, const std::vector<QVariant> &args, const QStringList &argNames)
{
    // Calls a stored function for a running SQL statement. The context is marked as being within a
    // query, so that DML and COMMIT inside the function are refused.
    PlsqlState &st = Plsql(s);
    Ctx c(s, st);
    std::vector<BindParam> none;
    c.binds = &none;
    c.inQuery = true;
    c.frames.push_back(Frame{});
    Interp in(c);
    Scope global;
    Expr e;
    e.kind = EK::Name;
    e.segs = SegsOf(name);
    // The arguments belong to the last part of the name: in PKG.F(1) the part F is called.
    Seg &call = e.segs.back();
    call.call = true;
    for (size_t i = 0; i < args.size(); ++i) {
        // The values are wrapped as literals, so the call goes through the same choice of overload
        // and the same conversions as one written in PL/SQL.
        auto x = std::make_unique<Expr>();
        x->kind = EK::Lit;
        x->val = args[i];
        call.args.push_back(std::move(x));
        // An empty name marks a positional argument, and value() gives one when the list is
        // shorter than the arguments.
        call.argNames << argNames.value(qsizetype(i));
    }
    const int depth = st.depth;
    const auto restore = qScopeGuard([&] { st.depth = depth; });
    try {
        return in.callStoredFunction(global, e);
    } catch (PErr &x) {
        QString msg = x.msg;
        if (!x.fatal)
            for (const QString &l : x.trace)
                if (l != TraceLine(Frame{}))
                    msg += QLatin1Char('\n') + l;
        throw EOraError(x.user && !x.code ? 6510 : x.code, msg);
    }
}

} // namespace oda::embedded::plsql

namespace oda::embedded {

namespace {

// ora_plsql_fn(parts, name part..., argument...): a stored function called from SQL.
void FnPlsql(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The session was given when the function was registered, so the call finds the state of the
    // right connection.
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    try {
        // A negative count of name parts: the argument names follow the name, as one text.
        const int signedParts = argc > 0 ? sqlite3_value_int(argv[0]) : 0;
        const int parts = std::abs(signedParts);
        // With a first argument of -2 the name is in the places 1 and 2, the list of argument
        // names in 3, and the arguments start at 4. With 2 they start at 3.
        const int first = parts + 1 + (signedParts < 0 ? 1 : 0);
        if (parts < 1 || parts > 3 || argc < first)
            Throw(909, QStringLiteral("invalid number of arguments"));
        QStringList name;
        for (int i = 1; i <= parts; ++i)
            name << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])));
        // Stays empty for a call without named arguments, and each argument is then positional.
        QStringList argNames;
        if (signedParts < 0)
            argNames = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[parts + 1]))).split(QLatin1Char(','));
        std::vector<QVariant> args;
        for (int i = first; i < argc; ++i) {
            sqlite3_value *v = argv[i];
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: args.emplace_back(qlonglong(sqlite3_value_int64(v))); break;
            case SQLITE_FLOAT: args.emplace_back(sqlite3_value_double(v)); break;
            case SQLITE_TEXT:
                // The length is taken from SQLite and not from a closing zero, so text with a zero
                // character in it arrives whole.
                args.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
                break;
            case SQLITE_BLOB: {
                dec::Decimal d; // a long NUMBER keeps every digit
                if (dec::IsEncoded(v) && dec::FromValue(v, d))
                    args.emplace_back(QVariant::fromValue(d));
                else
                    args.emplace_back(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
                break;
            }
            default: args.emplace_back(); break;
            }
        }
        const QVariant r = plsql::CallFromSql(s, name, args, argNames);
        // The result is turned back into a form SQLite can hold, the reverse of what SqlValue and
        // columnValue read. An interval becomes its whole number, a date its text and a long
        // NUMBER its encoding.
        if (plsql::IsNull(r)) {
            sqlite3_result_null(ctx);
        } else if (r.typeId() == QMetaType::LongLong || r.typeId() == QMetaType::Int) {
            sqlite3_result_int64(ctx, r.toLongLong());
        } else if (plsql::IsInterval(r)) {
            sqlite3_result_int64(ctx, r.value<plsql::Interval>().v);
        } else if (r.typeId() == QMetaType::Double) {
            sqlite3_result_double(ctx, r.toDouble());
        } else if (IsDecimal(r)) {
            if (!dec::Result(ctx, *static_cast<const dec::Decimal *>(r.constData())))
                Throw(1426, QStringLiteral("numeric overflow"));
        } else if (r.typeId() == QMetaType::QDateTime) {
            // The fraction is written just when there is one, so that a plain date has the same
            // text as one stored in a table and compares equal to it.
            const QByteArray b = DateText(r.toDateTime(), r.toDateTime().time().msec() != 0).toUtf8();
            sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (r.typeId() == QMetaType::QByteArray) {
            const QByteArray b = r.toByteArray();
            sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (r.typeId() == QMetaType::QString) {
            const QByteArray b = r.toString().toUtf8();
            // An empty text goes to SQL as NULL, as Oracle has it.
            if (b.isEmpty())
                sqlite3_result_null(ctx);
            else
                sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (plsql::IsCursor(r)) {
            // A cursor is parked in the session and SQL gets its number; the reader of the row
            // takes it from there.
            OpenCursor oc;
            if (CursorOfValue(r, oc))
                sqlite3_result_int64(ctx, KeepRowCursor(s, oc));
            else
                sqlite3_result_null(ctx);
        } else {
            Throw(902, QStringLiteral("invalid datatype"));
        }
    } catch (const EOraError &e) {
        // SQLite is C code and an exception must not pass through it. The message is handed over
        // as the error of the SQL function instead.
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (...) {
        // Catches what is no Oracle error, such as a lack of memory, for the same reason.
        sqlite3_result_error(ctx, "ORA-06500: PL/SQL: storage error", -1);
    }
}

} // namespace

namespace {

// The query of a CURSOR expression, open on its own statement.
struct CursorExpression
{
    // The object owns the statement, and the cursor holds the object as its owner, so the
    // statement is finalized when the last holder lets go.
    sqlite3_stmt *stmt = nullptr;
    ~CursorExpression() { sqlite3_finalize(stmt); }
};

// ora_cursor_open(query, column types, number of binds, binds..., outer values...): opens the
// translated query of a CURSOR expression for the row; the outer row's values it uses are its
// parameters after the binds.
void FnCursorOpen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Session &s = *static_cast<Session *>(sqlite3_user_data(ctx));
    try {
        if (argc < 3)
            Throw(909, QStringLiteral("invalid number of arguments"));
        const int binds = sqlite3_value_int(argv[2]);
        // The count comes from the SQL text, so it is checked against the arguments that are
        // really there before any is read.
        if (binds < 0 || 3 + binds > argc)
            Throw(909, QStringLiteral("invalid number of arguments"));
        auto t = std::make_shared<Translation>();
        t->kind = StatementKind::Select;
        t->sql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
        // The column types come as a list of numbers and are kept with the translation, so the
        // reader converts the columns as it would for a query of its own.
        for (const QString &ty : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
            t->columnTypes.push_back(OraType(ty.toInt()));
        auto owner = std::make_shared<CursorExpression>();
        const QByteArray u = t->sql.toUtf8();
        const int rc = sqlite3_prepare_v2(s.db(), u.constData(), int(u.size()), &owner->stmt, nullptr);
        // On an error the owner object goes out of scope, and with it the statement.
        if (rc != SQLITE_OK)
            ThrowSqlite(s.db(), rc, t->sql);
        const int params = sqlite3_bind_parameter_count(owner->stmt);
        // The binds are at argv[3] and onward, so parameter 1 is argv[3]. Stopping at the number
        // of parameters skips values that the query does not use.
        for (int i = 1; i <= binds && i <= params; ++i)
            sqlite3_bind_value(owner->stmt, i, argv[2 + i]);
        // The outer row's values continue the numbering: with two binds the first of them is
        // argv[5] and becomes parameter 3.
        for (int k = 3 + binds; k < argc; ++k)
            if (k - 2 <= params)
                sqlite3_bind_value(owner->stmt, k - 2, argv[k]);
        OpenCursor oc;
        oc.stmt = owner->stmt;
        oc.t = t;
        // Keeps the statement alive after this function has returned; the raw pointer beside it
        // would otherwise be left without its object.
        oc.owner = owner;
        sqlite3_result_int64(ctx, KeepRowCursor(s, oc));
    } catch (const EOraError &e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
}

} // namespace

// Makes the two functions known to a connection, with any number of arguments. The session is
// passed as their data, so it must live as long as the connection can call them.
void RegisterPlsqlFunctions(sqlite3 *db, Session *s)
{
    sqlite3_create_function_v2(db, "ora_plsql_fn", -1, SQLITE_UTF8, s, FnPlsql, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ora_cursor_open", -1, SQLITE_UTF8, s, FnCursorOpen, nullptr, nullptr, nullptr);
}

// Checks a unit's source and records the outcome in the catalog: its errors, its status and the
// objects it uses. True means that it has no errors. The source is parsed and not run.
bool CompileStoredUnit(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source)
{
    QString text = source;
    if (kind == QLatin1String("TRIGGER")) {
        // A trigger's lines and columns count from its body's DECLARE or BEGIN, as the server
        // counts them in USER_ERRORS and in its error stacks.
        for (const Token &t : Tokenize(source)) {
            if (t.kind != TokenKind::Identifier)
                continue;
            const QStringView w = TokenText(source, t);
            // A compound trigger has no single body to count from, so its text is left whole.
            if (w.compare(QLatin1String("COMPOUND"), Qt::CaseInsensitive) == 0)
                break;
            if (w.compare(QLatin1String("DECLARE"), Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0) {
                text = source.mid(t.pos);
                break;
            }
        }
    }
    const std::shared_ptr<plsql::Unit> u = plsql::ParseUnit(text, kind);
    // The errors of the last compilation are removed first, so that a unit that compiles now has
    // none left.
    SqlStmt del(s.db(), QStringLiteral("DELETE FROM ora_errors WHERE owner = ? AND name = ? AND type = ?"));
    del.bind(1, owner).bind(2, name).bind(3, kind);
    del.step();
    int seq = 0;
    for (const plsql::CompileError &e : u->errors) {
        // The errors get numbers from 1 in the order in which the parser found them.
        SqlStmt ins(s.db(), QStringLiteral("INSERT INTO ora_errors VALUES (?, ?, ?, ?, ?, ?, ?, 'ERROR', ?)"));
        ins.bind(1, owner).bind(2, name).bind(3, kind).bind(4, ++seq).bind(5, e.line).bind(6, e.col).bind(7, e.text).bind(8, e.number);
        ins.step();
    }
    SqlStmt st(s.db(), QStringLiteral("UPDATE ora_objects SET status = ? WHERE owner = ? AND object_name = ? AND object_type = ?"));
    st.bind(1, u->errors.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID")).bind(2, owner).bind(3, name).bind(4, kind);
    st.step();
    // Done for a unit with errors as well, so that it is known what the unit refers to even while
    // it is INVALID.
    RecordDependencies(s, owner, name, kind, source);
    return u->errors.empty();
}

void RecordDependencies(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source)
{
    // The list is built anew each time, as names may have gone from the source since the last
    // compilation.
    SqlStmt del(s.db(), QStringLiteral("DELETE FROM ora_dependencies WHERE owner = ? AND name = ? AND type = ?"));
    del.bind(1, owner).bind(2, name).bind(3, kind);
    del.step();
    // The names the source uses that are objects of the catalog, with the schema of the unit's owner.
    const std::vector<Token> toks = Tokenize(source);
    auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    auto isDot = [&](size_t k) { return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(source, toks[k]) == QLatin1String("."); };
    // A name can occur many times in a source; each object is recorded once.
    QSet<QString> seen;
    // One statement is prepared and used for all the names. A real object is sorted before a
    // synonym of the same name and wins.
    SqlStmt unitType(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ?"
                                            " AND object_type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'SEQUENCE', 'TABLE', 'VIEW', 'SYNONYM')"
                                            " ORDER BY object_type = 'SYNONYM'"));
    auto add = [&](const QString &rOwner, const QString &rName, const QString &rType) {
        // A unit that mentions itself, as a recursive function does, does not depend on itself,
        // and an empty type means that nothing was found.
        if ((rOwner == owner && rName == name) || rType.isEmpty())
            return;
        const QString key = rOwner + QLatin1Char('.') + rName + QLatin1Char('.') + rType;
        if (seen.contains(key))
            return;
        seen.insert(key);
        SqlStmt ins(s.db(), QStringLiteral("INSERT INTO ora_dependencies(owner, name, type, referenced_owner, referenced_name, referenced_type)"
                                           " VALUES (?,?,?,?,?,?)"));
        ins.bind(1, owner).bind(2, name).bind(3, kind).bind(4, rOwner).bind(5, rName).bind(6, rType);
        ins.step();
    };
    auto typeOf = [&](const QString &o, const QString &n) {
        unitType.reset();
        unitType.bind(1, o).bind(2, n);
        return unitType.step() ? unitType.text(0) : QString();
    };
    // A body depends on its specification even when it does not mention it. The test against the
    // own name keeps this pair out of the table in add.
    if (kind == QLatin1String("PACKAGE BODY"))
        add(owner, name, QStringLiteral("PACKAGE"));
    for (size_t k = 0; k < toks.size(); ++k) {
        // A name behind a dot was read together with the one before it.
        if (!isName(k) || (k > 0 && isDot(k - 1)))
            continue;
        const QString a = IdentifierValue(source, toks[k]);
        const QString b = isDot(k + 1) && isName(k + 2) ? IdentifierValue(source, toks[k + 2]) : QString();
        // OWNER.NAME is tried first when the first part is a user. If there is no such object, the
        // first part alone is looked up below, since it may be a table or package with a column or
        // member behind it.
        if (!b.isEmpty() && s.userExists(a)) {
            const QString t = typeOf(a, b);
            if (!t.isEmpty()) {
                add(a, b, t);
                continue;
            }
        }
        QString t = typeOf(owner, a);
        if (!t.isEmpty()) {
            add(owner, a, t);
            continue;
        }
        // Public synonyms come last, after the objects of the unit's owner. Words that name
        // nothing at all are passed over, so keywords and local variables leave no entries.
        t = typeOf(QStringLiteral("PUBLIC"), a);
        if (t == QLatin1String("SYNONYM"))
            add(QStringLiteral("PUBLIC"), a, t);
    }
}

void InvalidateDependents(Session &s, const QString &owner, const QString &name)
{
    // Units that reference the object, and the units that reference those, become INVALID.
    QStringList todo{owner + QChar(1) + name};
    // Units can refer to each other in a circle. Each name is handled once, so the search ends.
    QSet<QString> done;
    while (!todo.isEmpty()) {
        const QString cur = todo.takeFirst();
        if (done.contains(cur))
            continue;
        done.insert(cur);
        SqlStmt q(s.db(), QStringLiteral("SELECT DISTINCT owner, name, type FROM ora_dependencies WHERE referenced_owner = ? AND referenced_name = ?"));
        q.bind(1, cur.section(QChar(1), 0, 0)).bind(2, cur.section(QChar(1), 1));
        // The rows are read to the end before the first update, so that the query is not open
        // while the catalog is changed.
        std::vector<std::array<QString, 3>> deps;
        while (q.step())
            deps.push_back({q.text(0), q.text(1), q.text(2)});
        for (const auto &d : deps) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'INVALID' WHERE owner = ? AND object_name = ? AND object_type = ?"));
            u.bind(1, d[0]).bind(2, d[1]).bind(3, d[2]);
            u.step();
            // The unit that became INVALID goes on the list itself, so that the units that use it
            // follow.
            todo << d[0] + QChar(1) + d[1];
        }
    }
}

std::function<void(Session &, std::vector<BindParam> &)> CompileAnonymousBlock(Session &s, const QString &text,
                                                                             QStringList &binds)
{
    Q_UNUSED(s);
    std::shared_ptr<plsql::Unit> u = plsql::ParseUnit(text, QStringLiteral("BLOCK"));
    // An error in the block is reported right away, the first one found; a client's block is not
    // stored, so there is no place to keep the others.
    if (!u->errors.empty()) {
        const plsql::CompileError &e = u->errors.front();
        // The parser gives a line and a column, while the client needs the place in the text. The
        // loop finds the start of the line by its line breaks, and the column, which counts from
        // 1, is added less 1.
        int offset = 0;
        for (int line = 1; line < e.line && offset < text.size(); ++offset)
            if (text[offset] == QLatin1Char('\n'))
                ++line;
        Throw(6550, QStringLiteral("line %1, column %2:\n%3").arg(e.line).arg(e.col).arg(e.text), offset + e.col - 1);
    }
    for (const Token &t : Tokenize(text)) {
        if (t.kind != TokenKind::Bind)
            continue;
        const QString n = IdentifierValue(text, t);
        // A variable used several times is listed once, in the order of its first use and without
        // regard to case, so the client binds it once.
        if (!binds.contains(n, Qt::CaseInsensitive))
            binds << n;
    }
    // The parsed block is kept by the returned function through a shared pointer, so it can be run
    // many times with new values without being parsed again.
    return [u](Session &ss, std::vector<BindParam> &params) { plsql::RunBlock(ss, *u, params); };
}

} // namespace oda::embedded
