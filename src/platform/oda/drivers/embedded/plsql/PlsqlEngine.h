// The embedded database's PL/SQL engine as the rest of the driver sees it: compiling and running
// anonymous blocks, with the per-session state (DBMS_OUTPUT buffer, prepared statements).
#pragma once
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

namespace oda::embedded {

// Per-session state of the engine; the session owns it (Session::plsql).
struct PlsqlState;

// The action of an anonymous block ("DECLARE ... END;" / "BEGIN ... END;"). A syntax error is
// thrown at once as ORA-06550 with its line and column. binds receives the client binds the block
// names, in order of first use.
std::function<void(Session &, std::vector<BindParam> &)> CompileAnonymousBlock(Session &s, const QString &text,
                                                                             QStringList &binds);

// Parses a stored unit whose source was just stored (the text from its kind word on): its errors
// go to the catalog (USER_ERRORS) and its status to VALID or INVALID. False when it has errors.
bool CompileStoredUnit(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source);

// Writes what a stored unit's source references (ALL_DEPENDENCIES).
void RecordDependencies(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source);
// A changed object makes the units that reference it, directly or not, INVALID; they compile
// again on their next use.
void InvalidateDependents(Session &s, const QString &owner, const QString &name);

// The SQL function through which SQL statements call stored functions:
// ora_plsql_fn(number of name parts, name parts..., arguments...).
void RegisterPlsqlFunctions(sqlite3 *db, Session *s);

// Writes the arguments of package STANDARD's functions into the catalog when they are missing.
void EnsureStandardArguments(sqlite3 *db);

// A REF CURSOR that a block hands back through an out bind: an open query for the driver to
// fetch from where the block left it. owner keeps the statement alive.
struct OpenCursor
{
    sqlite3_stmt *stmt = nullptr;
    std::shared_ptr<const Translation> t;
    bool done = false;
    std::shared_ptr<void> owner;
};
// The open cursor a bind value holds; false for any other value and for a closed cursor.
bool CursorOfValue(const QVariant &v, OpenCursor &out);

// A cursor as a value of a query's column (a CURSOR expression, a function that returns a REF
// CURSOR): the row holds a number, and the driver takes the cursor by that number when it
// converts the row. Cursors no row handed on are closed once more than the session's limit of
// open cursors wait.
qint64 KeepRowCursor(Session &s, const OpenCursor &c);
bool TakeRowCursor(Session &s, qint64 id, OpenCursor &out);

// Triggers. Event bits: 1 INSERT, 2 UPDATE, 4 DELETE.
enum TriggerEvent : int { TrgInsert = 1, TrgUpdate = 2, TrgDelete = 4 };

// The events for which OWNER.NAME (a table, or a view with INSTEAD OF triggers) has enabled
// triggers; DML of those events runs row by row through RunTriggeredDml.
int TriggeredEvents(Session &s, const QString &owner, const QString &name);

qint64 NextTriggeredDmlId();

// How DML on a view without INSTEAD OF triggers reaches the base table it writes.
struct ViewWrite
{
    QString baseOwner, baseName;
    QMap<QString, QString> baseOf; // view column -> base column; an empty one for an expression
    QString rowsFrom;              // SQLite: the view's rows, the base row's ROWID first as ORA$RID
    bool checkOption = false;
    QString checkSql;              // SQLite: a row while the row with ROWID ?1 is one of the view's
    // A join view: every table of its FROM clause. The fields above then tell only which view
    // columns are columns of some table; ForJoinTable() picks the table a statement writes.
    struct Joined
    {
        QString owner, name;
        bool keyPreserved = false;     // each of its rows is at most one row of the view
        QMap<QString, QString> baseOf; // its view columns -> its columns
        QString rowsFrom, checkSql;    // as above, with this table's ROWID (key-preserved ones)
    };
    std::vector<Joined> joined;
};
// What DML may do through the view, or null with the Oracle error (code and text) that refuses
// it: ORA-01732 for views that are no simple query of one or more tables.
std::shared_ptr<const ViewWrite> PlainViewWrite(Session &s, const ResolvedObject &view, int &code, QString &text);
// For a join view: the write to the one key-preserved table that the columns (INSERT, UPDATE)
// map to, or that DELETE removes from; null with ORA-01779, 01776, 01752 or 01733 otherwise.
// Any other view comes back as it is.
std::shared_ptr<const ViewWrite> ForJoinTable(const std::shared_ptr<const ViewWrite> &vw, int event, const QStringList &columns,
                                              int &code, QString &text);
// ora_view_dml(owner, view, column): 1 insertable, 2 updatable, 4 deletable (ALL_UPDATABLE_COLUMNS).
void RegisterViewFunctions(sqlite3 *db, Session *s);

// A DML statement on a table or view with triggers, as the translator prepared it.
struct TriggeredDml
{
    int event = TrgInsert;
    QString owner, name, physical;
    bool view = false;        // INSTEAD OF triggers do the work; nothing is written
    std::shared_ptr<const ViewWrite> viewWrite; // a plain view: each row is written to its table
    QStringList listed;       // INSERT into a plain view: the view columns the statement names
    bool singleRow = false;   // INSERT ... VALUES: the table does not count as mutating
    std::vector<ColumnInfo> cols; // every column the row carries (no virtual columns)
    // The rows: INSERT: the new value of every column; UPDATE: rowid, the old values, then the new
    // values; DELETE: rowid, then the old values.
    QString rowSql;
    QStringList binds;
    std::vector<bool> bindQuoted;
    QStringList updated;      // UPDATE: the columns SET names
    // Writes one row: INSERT binds ?1..?n; UPDATE ?1..?n and the rowid as ?n+1; DELETE the rowid.
    QString writeSql;
    QStringList returningInto; // out binds the write statement's RETURNING fills
    QString original;
    mutable std::shared_ptr<void> triggers; // the table's triggers as last loaded
    qint64 id = NextTriggeredDmlId();       // keys the session's prepared statements of it
};
void RunTriggeredDml(Session &s, const TriggeredDml &d, std::vector<BindParam> &params);

} // namespace oda::embedded
