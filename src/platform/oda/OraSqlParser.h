// Statement-level parsing on top of the tokenizer: statement kind, bind and macro scanning,
// macro expansion, the tables of a FROM clause, ORDER BY and WHERE editing, secret masking.
#pragma once
#include "platform/oda/OdaDriver.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace oda {

// The statement kind from its first words (comments and hints skipped).
StatementKind ParseStatementKind(QStringView sql);
bool IsQueryKind(StatementKind kind);
bool IsDmlKind(StatementKind kind);
// True for an anonymous block or a CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE/TRIGGER/TYPE.
bool IsPlSqlUnit(QStringView sql);

// A bind reference in a statement.
struct SqlBindRef
{
    QString name;   // as the server sees it: unquoted names upper-cased, quoted ones without quotes
    QString written; // as written after ':' (quotes kept)
    int pos = 0;    // offset of ':'
    int len = 0;
    bool quoted = false;
};
// Binds in order of appearance; literals and comments are skipped, and so are :NEW/:OLD (and
// :PARENT) inside a CREATE TRIGGER statement.
std::vector<SqlBindRef> ScanBinds(QStringView sql);

struct SqlMacroRef
{
    QString name; // as written after '&' / '&&', quotes kept
    int pos = 0;  // offset of '&'
    int len = 0;
};
std::vector<SqlMacroRef> ScanMacros(QStringView sql);

// Result of expanding macros: the text and a map to translate offsets back.
struct MacroExpansion
{
    QString text;
    struct Shift { int expandedPos; int originalPos; int expandedLen; int originalLen; };
    std::vector<Shift> shifts;
    // Offset in the original text for an offset in the expanded one.
    int toOriginal(int expandedOffset) const;
};
// Replaces each macro the lookup knows (returns a value) by that value; unknown ones stay.
MacroExpansion ExpandMacros(QStringView sql, const std::function<std::optional<QString>(const QString &name)> &lookup);

// A table named in a FROM clause.
struct SqlTableRef
{
    QString owner, name, dbLink, alias; // names as the server sees them
    int pos = 0;                         // offset of the table name (or owner)
    QString fullName() const;            // OWNER.NAME@LINK as far as given
};
// The tables of the first top-level FROM clause (also UPDATE/DELETE/INSERT targets), at most max;
// inline views are skipped, joins and comma lists both count.
std::vector<SqlTableRef> ParseFromClauseTables(QStringView sql, int max = 100);

// The text of the top-level ORDER BY list (without the words ORDER BY), empty when none.
QString GetOrderBy(QStringView sql);
// The statement with its top-level ORDER BY list replaced (empty removes it, a missing one is
// appended before FOR UPDATE or at the end).
QString SetOrderBy(QStringView sql, const QString &orderBy);
// Adds a condition to the top-level WHERE of a query (AND-ed, in parentheses), or a WHERE clause
// before GROUP BY/ORDER BY/...; returns the statement unchanged for an empty condition.
QString AddWhere(QStringView sql, const QString &condition);

// The result columns' origins as far as the select list names plain columns: one entry per
// select item ("" parts where unknown); "*" items yield nothing and stop the mapping.
struct SqlSelectItem { QString owner, table, column, alias; bool plainColumn = false; };
std::vector<SqlSelectItem> ParseSelectList(QStringView sql);

// True when the text holds IDENTIFIED BY (any case, any white space between).
bool ContainsIdentifiedBy(QStringView sql);
// The text with the word after each IDENTIFIED BY (and REPLACE in ALTER USER) replaced by ***.
QString MaskSecrets(const QString &text);

// Identifier in double quotes with inner quotes doubled.
QString QuoteName(const QString &name);
// Splits "OWNER"."TABLE"@LINK (any quoting) into its parts; false when it is not a name.
bool SplitObjectName(QStringView text, QString &owner, QString &name, QString &dbLink);

} // namespace oda
