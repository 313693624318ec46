// The PL/SQL interpreter's private header: what a top-level call carries (Ctx, its frames), the
// value helpers its units share, and the Interp class whose members are defined by concern in
// PlsqlStatements, PlsqlExpressions, PlsqlDeclarations, PlsqlSql, PlsqlCursors and the rest.
// Only the interpreter's own units include it.
#pragma once
#include "platform/oda/drivers/embedded/plsql/PlsqlRuntime.h"

#include <optional>

namespace oda::embedded::plsql {

constexpr int kMaxCallDepth = 100; // deeper recursion gives ORA-06500 instead of exhausting the stack
extern const QString kCallSavepoint;  // the savepoint a top-level call undoes its changes to

enum class Flow : unsigned char { Normal, Exit, Continue, Return, Goto };

// One activation of a unit or subprogram: where it is, for the ORA-06512 lines.
struct Frame
{
    QString unit; // "" for the anonymous block
    int line = 0;
    const PErr *handling = nullptr; // the exception whose handler runs (SQLCODE, SQLERRM, RAISE;)
};

// What a top-level call carries.
struct Ctx
{
    Session &s;
    PlsqlState &st;
    std::vector<BindParam> *binds = nullptr;
    std::vector<Frame> frames;
    bool savepointSet = false;
    QString flowLabel;
    bool appendReturning = false; // a FORALL's later executions add to RETURNING BULK COLLECT
    Pos gotoPos; // of a GOTO, EXIT or CONTINUE in flight
    QVariant retVal;
    int sqlFound = -1;
    qint64 sqlRowcount = 0;
    std::map<qint64, qint64> bulkRowcount;          // SQL%BULK_ROWCOUNT of the last FORALL
    std::vector<std::pair<qint64, int>> bulkErrors; // SQL%BULK_EXCEPTIONS: iteration, error code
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

// ---- errors (PlsqlExceptions.cpp)

// The text of an Oracle error the runtime raises ("no data found" for 1403); empty for others.
QString OraText(int code);
QString TraceLine(const Frame &f);
[[noreturn]] void Fail(Ctx &c, int code, const QString &text = QString());
[[noreturn]] void FailValue(Ctx &c, const QString &detail);
// An index of a nested table or varray that names no element: below 1 or past a varray's
// limit is outside the limit, past the last element beyond the count.
void SubscriptCheck(Ctx &c, const Collection &col, qint64 n);
// An error the compiler would have found: no handler catches it.
[[noreturn]] void FailCompile(Pos p, const QString &text);
PErr FromOra(Ctx &c, const EOraError &x);

// ---- values (PlsqlValues.cpp)

// A NUMBER is a qlonglong while it is a whole number of 64 bits (the fast path of loops and
// counters) and exact decimal otherwise; a double is a BINARY_DOUBLE or BINARY_FLOAT.
inline bool IsNum(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong
        || t == QMetaType::Long || t == QMetaType::UInt || t == QMetaType::Float || IsDecimal(v);
}
inline bool IsInt(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Long || t == QMetaType::UInt;
}
inline bool IsBinary(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float;
}

[[noreturn]] inline void FailOverflow(Ctx &c) { Fail(c, 1426, QStringLiteral("numeric overflow")); }

// The form a NUMBER result takes; ORA-01426 beyond Oracle's range, 0 below it.
QVariant Num(Ctx &c, dec::Decimal d);
// The decimal of a number value that is not NULL; false for a double that is no finite number.
bool AsDecimal(const QVariant &v, dec::Decimal &d);
// A double as the NUMBER it stands for (its shortest text).
QVariant NumFromDouble(Ctx &c, double x);
// An interval's text with every digit, as TO_DSINTERVAL and TO_YMINTERVAL read it back.
QString IntervalFullText(const Interval &iv);
// A number as the data-access layer holds a NUMBER: a double while 15 digits hold it, its
// full text beyond.
QVariant ClientValue(const QVariant &v);
double AsDouble(const QVariant &v);
QVariant ToNum(Ctx &c, const QVariant &v);
// A NUMBER operand: a double (from outside, not typed BINARY_DOUBLE) becomes its decimal.
QVariant ToDecimalNum(Ctx &c, const QVariant &v);
// A whole number of 64 bits (loop bounds, indexes, counts), rounded as Oracle rounds a
// PLS_INTEGER; ORA-01426 when it has no such form.
qint64 ToInt64(Ctx &c, const QVariant &v);
// A number's text as SQL writes it (a '.' whatever the session's decimal character).
QString PlainNumberText(const QVariant &v);
QString ToText(Ctx &c, const QVariant &v);
inline QVariant TextOrNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// A RAW value: bytes as they are, text as hex digits.
QByteArray ToRaw(Ctx &c, const QVariant &v);
QVariant ToDate(Ctx &c, const QVariant &v);
RTypeP Scalar(const QString &name, int len = 0, int prec = -1, int scale = -1, bool charUnits = false);
QVariant Clone(const QVariant &v);
QVariant DefaultValue(const RTypeP &t);
// The value as a variable of the type holds it; ORA-06502 when it does not fit.
QVariant Coerce(Ctx &c, const QVariant &v, const RTypeP &t);
// Three-valued comparison: nullopt when either side is NULL.
std::optional<int> Compare(Ctx &c, const QVariant &a, const QVariant &b);
inline QVariant Truth(std::optional<bool> b) { return b ? QVariant(*b) : QVariant(); }

inline std::optional<bool> AsBool(Ctx &c, const QVariant &v, Pos p)
{
    if (IsNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        FailCompile(p, QStringLiteral("PLS-00382: expression is of wrong type"));
    Q_UNUSED(c);
    return v.toBool();
}

// A WHEN of a CASE: equal to the selector (a simple CASE), or a condition that is TRUE.
inline bool WhenMatches(Ctx &c, bool hasSelector, const QVariant &selector, const QVariant &when, Pos p)
{
    if (hasSelector) {
        const auto r = Compare(c, selector, when);
        return r && *r == 0;
    }
    const auto b = AsBool(c, when, p);
    return b && *b;
}

// ---- arithmetic (PlsqlArith.cpp)

enum Op : int {
    OpNone = 0, OpAdd, OpSub, OpMul, OpDiv, OpMod, OpPow, OpCat, OpEq, OpNe, OpLt, OpLe, OpGt, OpGe, OpAnd, OpOr,
    // of nested tables
    OpUnionAll, OpUnionDistinct, OpIntersectAll, OpIntersectDistinct, OpExceptAll, OpExceptDistinct, OpMember, OpSubmultiset
};
int OpCode(const QString &op);
// A value as an interval of the kind: an interval of that kind, or text in the canonical form.
Interval ToInterval(Ctx &c, const QVariant &v, bool ym);
inline QVariant IntervalValue(bool ym, qint64 v) { return QVariant::fromValue(Interval{ym, v}); }
QVariant Arith(Ctx &c, int op, const QVariant &a, const QVariant &b);
QVariant Arith(Ctx &c, const QString &op, const QVariant &a, const QVariant &b);

// ---- names (PlsqlExpressions.cpp)

// The segments of a dotted name of plain parts.
std::vector<Seg> SegsOf(const QStringList &name);
// The type a dotted name's parts from..to reach in t, field by field; null where one is no field.
RTypeP FieldType(RTypeP t, const std::vector<Seg> &segs, size_t from, size_t to);

// ---- the interpreter

class Interp
{
public:
    explicit Interp(Ctx &c) : C(c) {}

    Flow execBlock(Scope &parent, const Block &b, Scope *paramScope = nullptr);
    Flow execBody(Scope &sc, const Body &body);
    void declareAll(Scope &sc, const std::vector<DeclP> &decls) { declare(sc, decls); }
    QVariant eval(Scope &sc, const Expr &e);
    QVariant callStoredFunction(Scope &sc, const Expr &e);

private:
    Ctx &C;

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
    Flow callStatement(Scope &sc, const Stmt &st);
    Flow loopBody(Scope &sc, const Stmt &st, bool &stop);
    // One pass of a loop's body; false when the loop ends, f then what the loop statement gives.
    bool nextPass(Scope &sc, const Stmt &st, Flow &f)
    {
        bool stop = false;
        f = loopBody(sc, st, stop);
        if (f != Flow::Normal || stop)
            return false;
        checkBreak();
        return true;
    }
    void checkBreak();

    Slot *resolveHead(Scope &sc, const std::vector<Seg> &segs, size_t &i);
    QVariant evalName(Scope &sc, const Expr &e);
    QVariant likeExpr(Scope &sc, const Expr &e);
    QVariant betweenExpr(Scope &sc, const Expr &e);
    QVariant attribute(Scope &sc, const Expr &e);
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
    bool Revalidate(const QString &owner, const QString &name, const QString &type, const QString &text);
    bool callBuiltin(Scope &sc, const QStringList &name, const Seg *seg, bool function, QVariant &result, Pos p);
    // the built-in packages, each its own handler: false for a name it does not know
    void outArg(Scope &sc, const Seg &a, const QString &fn, Pos p, size_t k, const QVariant &v);
    [[noreturn]] void wrongArgs(const QString &fn, Pos p);
    [[noreturn]] void raiseApplicationError(Scope &sc, const Seg &a, Pos p);
    bool dbmsOutput(Scope &sc, const QString &fn, const Seg &a, Pos p);
    bool dbmsApplicationInfo(Scope &sc, const QString &fn, const Seg &a, Pos p);
    bool dbmsSession(Scope &sc, const QString &pkg, const QString &fn, const Seg &a, bool function, Pos p);
    bool dbmsUtility(const QString &fn, QVariant &result);
    bool dbmsLob(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result, Pos p);
    bool lobChange(Scope &sc, const QString &fn, const Seg &a, bool function, Pos p);
    bool lobInspect(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result, Pos p);
    LobP lobArg(Scope &sc, const Seg &a, size_t k);
    bool utlRaw(Scope &sc, const QString &fn, const Seg &a, QVariant &result);
    bool dbmsRandom(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result);
    bool nativeFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &result, Pos p);
    bool errorFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r);
    bool numberFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r);
    bool collectionFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r, Pos p);
    bool textFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r);
    bool choiceFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r);
    QVariant sqlFunction(Scope &sc, const Expr &e);
    QVariant arg(Scope &sc, const Seg &seg, int i) { return i < int(seg.args.size()) ? eval(sc, *seg.args[size_t(i)]) : QVariant(); }

    // embedded SQL
    struct Prepared
    {
        QString text; // with the PL/SQL names as :PLSQL_Bn binds
        std::vector<ExprP> binds;
        int returning = 0;
        QString target;            // the DML's table as SQL text
        QStringList returningCols; // the RETURNING items, for LOB locators
        bool rowidReturned = false;
    };
    QVariant lobRead(const LobRef &l);
    void lobWrite(const LobRef &l, const QVariant &v);
    const Prepared &prepare(Scope &sc, const SqlText &q);
    void returningClause(const SqlText &q, const QString &text, const std::vector<Token> &toks, Prepared &pr, QString &out);
    QString expandRecordDml(Scope &sc, const QString &text, const std::vector<Token> &toks);
    std::shared_ptr<Translation> translate(const QString &text, Pos p = {});
    void checkMutating(const Translation &t);
    bool preparedBind(Scope &sc, const QString &name, const std::vector<ExprP> &binds, QVariant &v);
    void bindAll(Scope &sc, sqlite3_stmt *st, const Translation &t, const std::vector<ExprP> &binds,
                 const std::vector<QVariant> *positional = nullptr);
    QVariant columnValue(sqlite3_stmt *st, int i, const Translation &t);
    void execSql(Scope &sc, const SqlText &q, Pos p);
    void runAction(const Translation &t, std::vector<BindParam> &params);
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
    std::shared_ptr<Translation> m_lastCursorT;
    const Prepared *m_dml = nullptr; // the embedded DML that runs
    Slot *cursorSlot(Scope &sc, const QStringList &name, Pos p, bool variables = false);
    Slot *cursorTarget(Scope &sc, const Stmt &st, LRef &var);
    CursorP heldCursor(const LRef &var);
    CursorP openDynamic(Scope &sc, const Stmt &st);
    Flow forCursorLoop(Scope &sc, const Stmt &st);
    Flow openStatement(Scope &sc, const Stmt &st);
    Flow fetchStatement(Scope &sc, const Stmt &st);
    Flow closeStatement(Scope &sc, const Stmt &st);

    void raise(Scope &sc, const Stmt &st);
    void forall(Scope &sc, const Stmt &st);
    bool timestampExpr(Scope &sc, const Expr &e);
    CollectionP nestedTable(const QVariant &v, Pos p);
    bool sameElement(const QVariant &a, const QVariant &b);
    std::vector<QVariant> distinctElements(const Collection &c);
    QVariant multisetOp(int op, const QVariant &a, const QVariant &b, Pos p);
    QVariant collectionsEqual(int op, const QVariant &a, const QVariant &b, Pos p);
    void collectionMethod(Scope &sc, Slot &var, const Seg &m, Pos p);
    bool matches(Scope &sc, const Handler &h, const PErr &e);
    void output(const QString &line);
};

} // namespace oda::embedded::plsql
