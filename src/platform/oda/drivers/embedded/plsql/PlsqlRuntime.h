// Internals of the PL/SQL runtime shared by its units: values, types, scopes, errors in flight and
// the per-session state.
#pragma once
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlTree.h"

#include <deque>
#include <map>
#include <unordered_map>

namespace oda::embedded::plsql {

struct RType;
using RTypeP = std::shared_ptr<const RType>;

// Composite values travel in QVariants as shared pointers; assignment copies them (value semantics).
struct Record
{
    RTypeP type;
    std::vector<QVariant> vals;
};

struct Collection
{
    RTypeP type;
    bool initialized = true;
    std::map<qint64, QVariant> items;
    std::map<QString, QVariant> sitems;
    bool stringKeys() const;
    qint64 count() const { return stringKeys() ? qint64(sitems.size()) : qint64(items.size()); }
};

using RecordP = std::shared_ptr<Record>;
using CollectionP = std::shared_ptr<Collection>;

// A LOB locator of a table row (from RETURNING ... INTO): reads and writes go to the row.
struct LobRef
{
    QString table;  // OWNER.NAME as SQL text
    QString column; // as SQL text
    QVariant rowid; // the row's ROWID
    bool blob = true;
    bool temporary = false;     // DBMS_LOB.CREATETEMPORARY: the content lives in the locator
    mutable QVariant content;   // of a temporary LOB
};
using LobP = std::shared_ptr<LobRef>;

} // namespace oda::embedded::plsql

Q_DECLARE_METATYPE(oda::embedded::plsql::RecordP)
Q_DECLARE_METATYPE(oda::embedded::plsql::CollectionP)
Q_DECLARE_METATYPE(oda::embedded::plsql::LobP)

namespace oda::embedded::plsql {

inline bool IsNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
inline bool IsRecord(const QVariant &v) { return v.metaType() == QMetaType::fromType<RecordP>(); }
inline bool IsCollection(const QVariant &v) { return v.metaType() == QMetaType::fromType<CollectionP>(); }
inline bool IsLob(const QVariant &v) { return v.metaType() == QMetaType::fromType<LobP>(); }
inline bool IsInterval(const QVariant &v) { return v.metaType() == QMetaType::fromType<Interval>(); }

// A resolved type.
struct RType
{
    enum Kind : unsigned char { Scalar, Record, Collection, RefCursor } kind = Scalar;
    QString name; // scalar: VARCHAR2, NUMBER, PLS_INTEGER, DATE, BOOLEAN, CLOB, ...
    int length = 0, precision = -1, scale = -1;
    bool notNull = false;
    bool charUnits = false; // a text's length counts characters, not bytes
    // records
    std::vector<int> fieldSyms;
    QStringList fieldNames;
    std::vector<RTypeP> fieldTypes;
    std::vector<const Expr *> fieldDefaults; // of a declared record type
    // collections
    RTypeP element;
    bool assoc = false, stringIndex = false;
    int limit = 0; // varray
    bool isInteger() const { return cls() & 1; }
    bool isNumber() const { return cls() & 2; }
    bool isText() const { return cls() & 4; }
    int cls() const
    {
        if (m_cls < 0)
            m_cls = classify();
        return m_cls;
    }
    int classify() const;
    mutable int m_cls = -1; // the class bits above, worked out once
    int field(int sym) const
    {
        for (size_t i = 0; i < fieldSyms.size(); ++i)
            if (fieldSyms[i] == sym)
                return int(i);
        return -1;
    }
};

// A PL/SQL exception in flight.
struct PErr
{
    int code = 0;                 // Oracle code (positive); 0 for a user exception without one
    QString msg;                  // "ORA-01403: no data found"
    const void *user = nullptr;   // the declaration of a user exception
    QStringList trace;            // "ORA-06512: at line 3", innermost first
    bool fatal = false;           // compile errors and breaks: no handler catches them
    int sqlcode() const { return user && code == 0 ? 1 : code == 1403 ? 100 : -code; }
    QString sqlerrm() const { return user && code == 0 ? QStringLiteral("User-Defined Exception") : msg; }
};

struct Scope;

struct CursorRt
{
    sqlite3_stmt *stmt = nullptr;
    bool open = false, done = false;
    int found = -1; // -1 before the first fetch
    qint64 rowcount = 0;
    QStringList names;
    std::vector<OraType> types;
    std::shared_ptr<Translation> t; // the query's translation (column types, LOB columns)
    // A declared cursor FOR UPDATE carries each row's ROWID in a first, hidden column, for
    // WHERE CURRENT OF.
    int hidden = 0;
    QVariant rowid;
    WalkStore walks; // the nodes of the query's walks, while the cursor is open
    ~CursorRt() { close(); }
    void close()
    {
        if (stmt)
            sqlite3_finalize(stmt);
        stmt = nullptr;
        open = false;
        walks.clear();
    }
};

// A cursor variable's value (SYS_REFCURSOR, REF CURSOR types): copies share the cursor.
using CursorP = std::shared_ptr<CursorRt>;

} // namespace oda::embedded::plsql

Q_DECLARE_METATYPE(oda::embedded::plsql::CursorP)

namespace oda::embedded::plsql {

inline bool IsCursor(const QVariant &v) { return v.metaType() == QMetaType::fromType<CursorP>(); }

// One name of a scope.
struct Slot
{
    enum Kind : unsigned char { Var, Exception, Type, Cursor, Sub } kind = Var;
    int sym = 0;
    QVariant value;
    RTypeP type;
    bool constant = false;
    const void *excId = nullptr;
    int excCode = 0;
    const Decl *decl = nullptr;            // cursors, types
    std::shared_ptr<CursorRt> cursor;
    std::vector<const Subprogram *> subs;  // overloads
    Scope *declScope = nullptr;
};

// A scope's names, kept where they are while more are added. Many scopes (a trigger's, a
// block's without declarations) hold none: the storage is made on first use.
class SlotList
{
public:
    void push_back(Slot &&s) { store().push_back(std::move(s)); }
    Slot &back() { return m_d->back(); }
    Slot &operator[](size_t i) { return (*m_d)[i]; }
    std::deque<Slot>::iterator begin() { return m_d ? m_d->begin() : std::deque<Slot>::iterator(); }
    std::deque<Slot>::iterator end() { return m_d ? m_d->end() : std::deque<Slot>::iterator(); }
    Slot *findLast(int sym)
    {
        if (m_d)
            for (auto it = m_d->rbegin(); it != m_d->rend(); ++it)
                if (it->sym == sym)
                    return &*it;
        return nullptr;
    }

private:
    std::deque<Slot> &store()
    {
        if (!m_d)
            m_d = std::make_unique<std::deque<Slot>>();
        return *m_d;
    }
    std::unique_ptr<std::deque<Slot>> m_d;
};

struct Scope
{
    Scope *parent = nullptr;
    SlotList names;
    int labelSym = 0;
    bool frameTop = false; // the scope of a subprogram's parameters
    Slot *find(int sym) { return names.findLast(sym); }
    Slot *lookup(int sym)
    {
        for (Scope *s = this; s; s = s->parent)
            if (Slot *i = s->find(sym))
                return i;
        return nullptr;
    }
};

// The row a row trigger sees as :NEW and :OLD (statement triggers have none).
struct TriggerRow
{
    const std::vector<ColumnInfo> *cols = nullptr;
    std::vector<QVariant> *newVals = nullptr; // null: every :NEW value is NULL (DELETE)
    std::vector<QVariant> *oldVals = nullptr; // null: every :OLD value is NULL (INSERT)
    bool newWritable = false;                 // BEFORE row triggers may assign :NEW
    int event = 0;                            // TrgInsert, TrgUpdate or TrgDelete
    const QStringList *updated = nullptr;     // UPDATING('COL')
    int column(const QString &name) const
    {
        if (cols)
            for (size_t i = 0; i < cols->size(); ++i)
                if ((*cols)[i].name == name)
                    return int(i);
        return -1;
    }
};

// A parsed trigger body (an anonymous block whose lines count from its DECLARE or BEGIN).
struct Unit;
// Runs a trigger's body; its errors come back as EOraError with the trigger's lines and ORA-04088.
// openSavepoint is called before the body's first write.
void FireTrigger(Session &s, const Unit &body, const QString &trigger, TriggerRow *row, const std::function<void()> &openSavepoint);
// A compound trigger: its state for one triggering statement, then a section (0 BEFORE
// STATEMENT, 1 BEFORE EACH ROW, 2 AFTER EACH ROW, 3 AFTER STATEMENT) run with that state.
std::shared_ptr<void> StartCompoundTrigger(Session &s, const Unit &body, const QString &trigger);
void FireCompoundSection(Session &s, const Unit &body, int section, const std::shared_ptr<void> &state, const QString &trigger,
                         TriggerRow *row, const std::function<void()> &openSavepoint);
// Calls a stored function (OWNER.NAME or OWNER.PACKAGE.NAME) for an SQL statement; DML inside
// it fails with ORA-14551. Errors come back as EOraError.
// argNames: per argument, the parameter it is given to by name (empty: by position).
QVariant CallFromSql(Session &s, const QStringList &name, const std::vector<QVariant> &args, const QStringList &argNames = {});
// A column of a row SQL hands to PL/SQL: a NUMBER stored as REAL or in its long form becomes
// exact decimal; binaryFloat keeps the double of a BINARY_DOUBLE or BINARY_FLOAT column.
QVariant SqlValue(sqlite3_stmt *st, int column, bool binaryFloat);
// Parses a WHEN condition; throws CompileError.
ExprP ParseTriggerCondition(const QString &text);
// Evaluates a trigger's WHEN condition for the row (NEW and OLD as in the trigger's header).
bool TriggerCondition(Session &s, const Expr &cond, TriggerRow &row);

} // namespace oda::embedded::plsql

namespace oda::embedded {

struct PlsqlState
{
    explicit PlsqlState(sqlite3 *d) : db(d) {}
    ~PlsqlState();
    PlsqlState(const PlsqlState &) = delete;
    PlsqlState &operator=(const PlsqlState &) = delete;
    sqlite3 *db;
    // DBMS_OUTPUT
    bool outputEnabled = false;
    qint64 outputLimit = 20000; // bytes, 0 for no limit
    qint64 outputBytes = 0;
    std::deque<QString> outputLines;
    QString outputPartial;
    // calls in progress (recursion limit)
    int depth = 0;
    // the last error stack and backtrace (DBMS_UTILITY)
    QString lastStack, lastBacktrace;
    // stored units and package instances of this session, by OWNER.NAME (their state lives here)
    std::map<QString, std::shared_ptr<void>> units;
    // translations of the blocks' SQL (LOB columns as whole values), cleared by DDL
    std::map<QString, std::shared_ptr<Translation>> translations;
    qint64 translationGen = -1;
    // statements prepared for blocks, by their SQLite text
    std::unordered_map<QString, sqlite3_stmt *> stmts;
    sqlite3_stmt *statement(const QString &sql);
    // Tables whose row triggers run: a trigger's SQL may not read them (ORA-04091).
    struct Mutating
    {
        QString physical, shown;
    };
    std::vector<Mutating> mutating;
    int triggerDepth = 0;
    // The catalog generation as last read, with what tells that it may have changed since.
    qint64 ddlGen = -1, ddlGenDataVersion = -1, ddlGenRuns = -1;
    qint64 ddlGenTxn = -1; // the transaction (Session::transactionSerial) in which it was last read
    sqlite3_stmt *dataVersion = nullptr;
    // The row query and the row write of each DML that fires triggers, by TriggeredDml::id.
    struct DmlStatements
    {
        sqlite3_stmt *rows = nullptr, *write = nullptr;
    };
    std::unordered_map<qint64, DmlStatements> dmlStatements;
    // Cursors that rows of queries carry, until the driver takes them (see KeepRowCursor).
    std::map<qint64, OpenCursor> rowCursors;
    qint64 lastRowCursor = 0;
};

PlsqlState &Plsql(Session &s);

// ---- shared by triggers and DML through views (PlsqlTriggers.cpp, PlsqlViewWrite.cpp)

qint64 DdlGeneration(Session &s);
// The bind of params that name stands for (written with or without its ':'); a quoted name
// matches exactly, any other in any case. Null when there is none.
BindParam *NamedBind(std::vector<BindParam> &params, const QString &name, bool quoted);
void WriteThroughView(Session &s, const TriggeredDml &d, const std::vector<QVariant> *newVals, const QVariant &rid);

} // namespace oda::embedded
