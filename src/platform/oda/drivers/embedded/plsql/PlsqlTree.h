// The PL/SQL engine's program tree: what the parser makes of a block or a stored unit and what
// the runtime walks. Names are upper-cased (quoted names as written) and interned as symbols.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace oda::embedded::plsql {

// An INTERVAL value as SQL keeps it: whole months (YEAR TO MONTH) or nanoseconds (DAY TO SECOND).
struct Interval
{
    bool ym = false;
    qint64 v = 0;
};

// A name interned once, so that the runtime compares integers.
int Sym(const QString &upperName);
const QString &SymName(int sym);

struct Pos
{
    int line = 1, col = 1;
};

struct TypeSpec
{
    enum Kind : unsigned char { Scalar, PctType, PctRowType, Named };
    Kind kind = Scalar;
    QString name;        // VARCHAR2, NUMBER, ... or a user type, or the table of %ROWTYPE
    QStringList ref;     // the parts before %TYPE / %ROWTYPE
    int length = 0, precision = -1, scale = -1;
    bool notNull = false;
    unsigned char units = 0; // of a length: 1 CHAR, 2 BYTE, 0 as NLS_LENGTH_SEMANTICS says
};

struct Expr;
using ExprP = std::unique_ptr<Expr>;

// One part of a dotted name, with its argument list when it has one: a.b(1, x => 2).c
struct Seg
{
    QString name;
    int sym = 0;
    bool call = false;
    std::vector<ExprP> args;
    QStringList argNames; // empty entries for positional arguments
};

enum class EK : unsigned char {
    Lit,      // val
    Name,     // segs: a.b(args).c
    Bind,     // :name (parts[0]), optionally .field (parts[1])
    Unary,    // op (-, +, NOT), args[0]
    Binary,   // op, args[0..1]: + - * / ** || = <> < <= > >= AND OR
    IsNull,   // args[0], neg
    Like,     // args[0] LIKE args[1] [ESCAPE args[2]], neg
    Between,  // args[0..2], neg
    In,       // args[0] IN (args[1..]), neg
    Case,     // selector (args[0] when hasSelector), whens/thens in pairs, elseExpr
    Attr,     // cursor / SQL attribute: parts (cursor name, empty for SQL), attr
    Sql,      // a scalar subquery or other SQL piece evaluated through the SQL engine: text
};

struct Expr
{
    EK kind = EK::Lit;
    Pos pos;
    QVariant val;
    QStringList parts;
    std::vector<Seg> segs;
    std::vector<ExprP> args;
    QString op, attr;
    bool neg = false, hasSelector = false, called = false;
    ExprP elseExpr;
    // What the runtime resolved the name to, kept for the next evaluation.
    mutable int rk = 0;
    mutable signed char plsInt = -1; // arithmetic of two PLS_INTEGER operands (-1: not worked out yet)
    mutable signed char padded = -1; // a comparison of two CHAR operands, blank-padded (-1: not worked out yet)
    mutable int rgen = -1;
    mutable std::shared_ptr<void> rdata;
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt>;
using Body = std::vector<StmtP>;

struct Decl;
using DeclP = std::unique_ptr<Decl>;

struct Param
{
    QString name;
    int sym = 0;
    bool in = true, out = false;
    TypeSpec type;
    ExprP deflt;
};

struct Handler
{
    std::vector<QStringList> names; // empty for OTHERS
    bool others = false;
    Body body;
};

struct Block
{
    QString label;
    std::vector<DeclP> decls;
    Body body;
    std::vector<Handler> handlers;
    Pos pos;
};

// Embedded SQL as written, with the INTO targets taken out.
struct SqlText
{
    QString text;           // the statement without INTO / BULK COLLECT INTO targets
    int offset = 0;         // where it starts in the unit's text
    Pos pos;
    std::vector<ExprP> into;
    bool bulk = false;
    QString verb;           // SELECT, INSERT, UPDATE, DELETE, MERGE, COMMIT, ROLLBACK, SAVEPOINT, ...
    std::vector<ExprP> returningInto;
    bool returningBulk = false;
    mutable std::shared_ptr<void> cache;
    mutable int cacheGen = -1;
};

struct Subprogram
{
    QString name;
    int sym = 0;
    bool function = false;
    std::vector<Param> params;
    TypeSpec returnType;
    std::unique_ptr<Block> block; // null for a forward or spec declaration
    Pos pos;
    int overload = 0;
};

enum class SK : unsigned char {
    Null, Assign, If, Case, Loop, While, ForNum, ForCursor, Exit, Continue, Return, Raise, Sql, Call,
    Block, Open, Fetch, Close, ExecImmediate, Forall, Pipe, Goto
};

struct Stmt
{
    SK kind = SK::Null;
    Pos pos;
    QString label;            // loop label, EXIT/CONTINUE/GOTO target
    QString at;               // the label in front of the statement (where a GOTO goes)
    ExprP target, value;      // Assign; Return value; Exit/Continue cond; Call expr; EXECUTE IMMEDIATE text
    std::vector<ExprP> conds; // If conditions / Case whens
    std::vector<Body> bodies; // If/Case bodies (one more for ELSE when hasElse)
    bool hasElse = false;
    Body body;                // loops
    QString var;              // loop variable
    int varSym = 0;
    ExprP lo, hi;             // ForNum / Forall bounds
    bool reverse = false;
    QStringList cursor;       // ForCursor / Open / Fetch / Close: the cursor name
    std::vector<ExprP> cursorArgs;
    std::unique_ptr<SqlText> sql; // Sql, ForCursor inline query, OPEN FOR query
    std::vector<ExprP> into;  // Fetch / EXECUTE IMMEDIATE INTO
    bool bulk = false;
    ExprP limit;
    std::vector<ExprP> usingArgs;
    std::vector<int> usingModes; // 0 IN, 1 OUT, 2 IN OUT
    std::unique_ptr<Block> block;
    StmtP inner;              // Forall's DML
    bool saveExceptions = false; // Forall ... SAVE EXCEPTIONS
    QStringList raiseName;    // Raise: empty to re-raise
};

enum class DK : unsigned char { Var, Exception, ExceptionInit, Cursor, Type, Subprogram };

struct Decl
{
    DK kind = DK::Var;
    Pos pos;
    QString name;
    int sym = 0;
    TypeSpec type;
    bool constant = false;
    ExprP init;
    // ExceptionInit
    QString exceptionName;
    int code = 0;
    // Cursor
    std::vector<Param> params;
    std::unique_ptr<SqlText> query;
    // Type: RECORD fields, TABLE OF / VARRAY element, REF CURSOR
    enum TypeKind : unsigned char { Record, Table, Varray, RefCursor, Alias } typeKind = Record;
    std::vector<Param> fields;
    TypeSpec element;
    TypeSpec indexBy; // empty name: a nested table
    // Subprogram
    std::shared_ptr<Subprogram> sub;
};

// A compile error as USER_ERRORS lists it.
struct CompileError
{
    int line = 1, col = 1;
    QString text; // "PLS-00103: Encountered the symbol ..."
    int number = 0;
};

// A parsed unit: an anonymous block, a procedure, a function, a package spec or body, a trigger.
struct Unit
{
    QString kind;  // BLOCK, PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER
    QString owner, name;
    QString text;  // the source the positions count in
    int lineBase = 0; // lines before the text starts (trigger bodies)
    std::unique_ptr<Block> block;          // BLOCK, TRIGGER
    std::shared_ptr<Subprogram> sub;       // PROCEDURE, FUNCTION
    std::vector<DeclP> decls;              // PACKAGE / PACKAGE BODY declarations
    std::unique_ptr<Block> init;           // PACKAGE BODY initialisation section
    // A compound trigger: decls are its state for one triggering statement; the sections are
    // BEFORE STATEMENT, BEFORE EACH ROW, AFTER EACH ROW and AFTER STATEMENT (null when absent).
    bool compound = false;
    std::unique_ptr<Block> sections[4];
    std::vector<CompileError> errors;
};

// Parses an expression alone (a trigger's WHEN condition); throws CompileError.
ExprP ParseExpression(const QString &text);

// Parses a unit; syntax errors end up in unit.errors (the tree is then not usable).
// kind: BLOCK for "DECLARE/BEGIN ...", or the stored unit's kind for "PROCEDURE p ..." text
// (the text after CREATE [OR REPLACE]).
std::shared_ptr<Unit> ParseUnit(const QString &text, const QString &kind);

} // namespace oda::embedded::plsql

Q_DECLARE_METATYPE(oda::embedded::plsql::Interval)
