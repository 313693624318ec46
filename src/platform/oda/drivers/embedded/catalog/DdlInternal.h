// The DDL statement parser shared by the catalog's DDL files: one class, its members defined by
// the kind of object in DdlTables.cpp, DdlConstraints.cpp, DdlIndexesViews.cpp and the others.
#pragma once
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/sql/EmbeddedParser.h"

#include <functional>

namespace oda::embedded::ddl {

using Action = std::function<void(Session &, std::vector<BindParam> &)>;

struct ColumnDef
{
    ColumnInfo info;
    QString virtualExpr;
    int pos = 0;
    bool notNull = false; // CREATE TABLE AS: the column that it copies has a NOT NULL constraint
    bool explicitNull = false; // written NULL: MODIFY drops the NOT NULL
};

// What a change of ALTER TABLE does to the table, once it is resolved.
using TableOp = std::function<void(Session &, const ResolvedObject &)>;

// When a trigger fires, from its CREATE TRIGGER, for ALL_TRIGGERS and ALL_TRIGGER_COLS.
struct TriggerSpec
{
    QString type, event, owner, table, when, baseType = QStringLiteral("TABLE");
    QStringList updateCols;
};

struct ConstraintDef
{
    QString name;
    QString type; // P U R C
    QStringList columns;
    QString rOwner, rTable;
    QStringList rColumns;
    QString deleteRule = QStringLiteral("NO ACTION");
    QString condition;
    bool enabled = true;
    bool validate = true; // NOVALIDATE: the rows already there are not checked
    bool generated = false;
};

// Runs catalog deletes of one thing: ?1 its owner, ?2 its name.
void ForgetInCatalog(Session &s, std::initializer_list<const char *> deletes, const QString &owner, const QString &name);

// Runs catalog updates that rename one thing: ?1 its owner, ?2 its old name, ?3 its new one.
void RenameInCatalog(Session &s, std::initializer_list<const char *> updates, const QString &owner,
                     const QString &from, const QString &to);

// A name in a check condition that stands for a column: not a function's name, not a qualifier.
bool ColumnMention(const QString &cond, const std::vector<Token> &toks, size_t i);

std::vector<Token> ConditionTokens(const QString &cond);

// The table's columns that a check condition names, in the order it first names them.
QStringList ConditionColumns(const QString &cond, const std::vector<ColumnInfo> &cols);

// The condition with each mention of a renamed column written as its new name, quoted as the
// server writes it.
QString RenameInCondition(const QString &cond, const QString &from, const QString &to);

// A dropped table or view leaves the views that read it INVALID, and those that read them.
void InvalidateViewsOn(Session &s, const QString &owner, const QString &name);

// An INVALID view whose query runs again (its tables are back) is VALID again.
void RevalidateViews(Session &s);

class Ddl : public Parser
{
public:
    Ddl(Session &s, const QString &sql, Translation &t)
        : Parser(sql), S(s), T(t)
    {
    }

    bool run();

private:
    Session &S;
    Translation &T;

    // LOCK TABLE t [, ...] IN mode MODE [NOWAIT | WAIT n]. Any mode locks the tables against the
    // writes and locks of other transactions (see the locking model); their reads go on.
    bool lockTable();

    void endOrFail()
    {
        if (!atEnd())
            fail(933, QStringLiteral("SQL command not properly ended"));
    }

    void ddl(std::function<void(Session &)> f)
    {
        endOrFail();
        T.kind = StatementKind::Ddl;
        T.action = [f = std::move(f)](Session &s, std::vector<BindParam> &) { s.runDdl([&] { f(s); }); };
    }

    // code and message: the error for a name that is none (a reserved word unless quoted).
    void qualifiedName(QString &owner, QString &name, int code = 903, const char *message = "invalid table name");

    static void requireCreate(Session &s, const QString &owner, const QString &what);

    // SQLite's names ignore the case of ASCII letters: a quoted "t" cannot sit beside T in one
    // schema, and gets Oracle's error for a name in use instead of SQLite's.
    static void refuseCaseTwin(Session &s, const QString &owner, const QString &name, const QString &kind = QString())
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?1) AND name <> ?1"));
        q.bind(1, kind + owner + QLatin1Char('.') + name);
        if (q.step())
            Throw(955, QStringLiteral("name is already used by an existing object"));
    }

    static bool nameUsed(Session &s, const QString &owner, const QString &name)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ?"
                                         " AND object_type NOT IN ('INDEX','TRIGGER','PACKAGE BODY','TYPE BODY')"));
        q.bind(1, owner).bind(2, name);
        return q.step();
    }

    static qint64 addObject(Session &s, const QString &owner, const QString &name, const QString &type);

    // ---- ALTER SYSTEM SET name = value [COMMENT = '...'] [SCOPE = ...] [SID = '...']
    // Only the instance parameters the engine keeps in the database file.
    bool alterSystem();

    // ---- ALTER SESSION
    bool alterSession();

    // ---- CALL name(args) [INTO :x] runs as the block that calls it
    bool call();

    // ---- anonymous blocks run in the PL/SQL engine
    bool block();

    // ---- CREATE
    bool create();

    // The Oracle type of a column and its SQLite affinity.
    void parseType(ColumnInfo &c);
    int typeNumber();
    void parseCharType(ColumnInfo &c, QString t, const Token &tt);
    void parseNumberType(ColumnInfo &c, const QString &t);
    void parseTimestampType(ColumnInfo &c);
    void parseIntervalType(ColumnInfo &c);

    static QString Affinity(const QString &dataType);

    // Text of the tokens from index a to the cursor.
    QString sourceFrom(int startPos) const { return text().mid(startPos, prevEnd() - startPos).trimmed(); }

    QString parseDefaultText();

    void parseReferences(ConstraintDef &c);

    void parseConstraintState(ConstraintDef &c);

    // Storage clauses and other physical options that change nothing here.
    void skipOptions();

    void parseOutOfLine(std::vector<ConstraintDef> &cons);
    QString parenthesizedText();

    void parseColumn(std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons, bool typeOptional = false);

    bool createTable(bool temporary);

    // The column a query's result column makes in a view or a CREATE TABLE AS: a table column's
    // type, length, precision and scale, or a type from the expression.
    // keepNullable: the column's NOT NULL comes along (a view's); a new table takes every row.
    static ColumnDef resultColumn(Session &s, sqlite3_stmt *stmt, int i, const Translation &t, bool keepNullable);

    static void setDefaultOnNull(Session &s, const QString &owner, const QString &table, const QString &column, bool on)
    {
        SqlStmt q(s.db(), on ? QStringLiteral("INSERT OR REPLACE INTO ora_default_on_null VALUES (?, ?, ?)")
                             : QStringLiteral("DELETE FROM ora_default_on_null WHERE owner = ? AND table_name = ? AND column_name = ?"));
        q.bind(1, owner).bind(2, table).bind(3, column);
        q.step();
    }

    static void insertColumn(Session &s, const QString &owner, const QString &table, const ColumnDef &d, int pos);

    static QString generatedName(Session &s) { return QStringLiteral("SYS_C%1").arg(s.newObjectId(), 7, 10, QLatin1Char('0')); }

    // MODIFY of a column's type keeps the rows valid: another type, a smaller precision or scale,
    // and a length some value exceeds need the column empty, as on the server.
    static void checkTypeChange(Session &s, const ResolvedObject &o, const ColumnInfo &old, const ColumnInfo &now);

    // ENABLE NOVALIDATE: kept beside the constraint, which the dictionary reports NOT VALIDATED.
    static void setNoValidate(Session &s, const QString &owner, const QString &cn, bool on)
    {
        SqlStmt q(s.db(), on ? QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('novalidate:' || ? || '.' || ?, 'Y')")
                             : QStringLiteral("DELETE FROM ora_props WHERE name = 'novalidate:' || ? || '.' || ?"));
        q.bind(1, owner).bind(2, cn);
        q.step();
    }

    static void addConstraint(Session &s, const QString &owner, const QString &table, ConstraintDef &c);

    static bool expressionWord(const QString &w);

    bool createIndex(bool unique);

    bool createView(bool orReplace);

    static void createSequenceRow(Session &s, const QString &owner, const QString &name, double start, double inc, double minv,
                                  double maxv, bool cycle, int cache);

    bool createSequence();

    bool createSynonym(bool pub, bool orReplace);

    bool createUser();

    QString passwordToken();

    bool alterUser();

    bool comment();

    bool grant(bool revoke);

    // ---- DROP
    bool drop();

public:
    static void dropObject(Session &s, const QString &owner, const QString &name, const QString &kind, bool cascade);

private:
    bool truncate();

    bool rename();

    static void renameTable(Session &s, const QString &owner, const QString &from, const QString &to);

    // ---- ALTER TABLE
    bool alterTable();
    // Each clause of ALTER TABLE adds what it does to the table to ops.
    void alterAdd(std::vector<TableOp> &ops);
    void alterModify(std::vector<TableOp> &ops);
    void alterModifyColumns(std::vector<TableOp> &ops);
    void alterDrop(std::vector<TableOp> &ops);
    void alterRename(std::vector<TableOp> &ops);
    static void addColumns(Session &s, const ResolvedObject &o, std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons);
    static void modifyColumns(Session &s, const ResolvedObject &o, std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons);
    static void dropNotNull(Session &s, const ResolvedObject &o, const QString &cname);
    static void dropColumns(Session &s, const ResolvedObject &o, const QStringList &cols, bool cascade);
    static void renameColumn(Session &s, const ResolvedObject &o, const QString &from, const QString &to);

    // cascade: the foreign keys that reference the key go first.
    static void dropConstraint(Session &s, const ResolvedObject &o, const QString &cn, bool cascade = false);

    static void validateConstraint(Session &s, const ResolvedObject &o, const QString &cn);

    static void setConstraintState(Session &s, const ResolvedObject &o, const QString &cn, bool enable, bool validate = true);

    // ALTER SEQUENCE: every option but START WITH; the next number follows the last one given
    // out by the new increment.
    bool alterSequence(const QString &owner, const QString &name);

    static void renameIndex(Session &s, const QString &owner, const QString &from, const QString &to);

    bool alterOther();

    // ---- stored units: kept as source and metadata; the PL/SQL engine compiles them.
    bool createStored(bool orReplace);
    TriggerSpec parseTriggerSpec();
    static qint64 storedObjectId(Session &s, const QString &owner, const QString &name, const QString &kind, bool orReplace);
    static void storeTriggerRows(Session &s, const QString &owner, const QString &name, const TriggerSpec &trig, const QString &src);

    template <typename ArgVec>
    void parseSignature(const QString &object, bool function, int subprogram, ArgVec &args);
};

} // namespace oda::embedded::ddl
