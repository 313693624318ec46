// The Oracle toolbox every subsystem uses on the one session: single-value queries and statements,
// session state, identifier quoting, DML text for updatable queries, key columns, constraint-error
// explanations, FROM-clause parsing, and the server version record with its predicates.
#pragma once
#include "shell/base/OracleNames.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QPlainTextEdit;
class TTableCache;

namespace oda {
struct BindParam;
class TOraSession;
class TOraQuery;
class TOraDataSet;
class EOraError;
} // namespace oda

// ---- server version ------------------------------------------------------------------------------

struct TServerVersion
{
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Release = 0;
    qint32 Patch = 0;
    qint32 PortPatch = 0;
    friend bool operator==(const TServerVersion &, const TServerVersion &) = default;
};

// The server of the latest logon; all zeros before the first one.
extern TServerVersion ServerVersion;
inline constexpr TServerVersion MinServerVersion{7, 3, 4, 0, 0};
inline constexpr TServerVersion MaxServerVersion{12, 2, 0, 0, 0};

// The five dotted numbers of a version text; a missing or non-numeric part counts as 0, and a
// text beginning with "0." is read with a "1" in front (0.2.0.1.0 is 10.2.0.1.0).
TServerVersion ParseServerVersion(const QString &AText);
// The warning text for a version outside the range of the first three parts; empty inside it.
QString ServerVersionWarning(const TServerVersion &AVersion, const TServerVersion &AMin,
                             const TServerVersion &AMax);
// The session's version; warns (through the context's ShowWarning) when outside the range.
TServerVersion CheckServerVersion(oda::TOraSession &ASession, const TServerVersion &AMin,
                                  const TServerVersion &AMax);
QString VersionToString(const TServerVersion &AVersion, int AParts);

bool IsOra73();
bool IsOra8();
bool IsOra81();
bool IsOra816();
bool IsOra817();
bool IsOra9();
bool IsOra92();
bool IsOra10();
bool IsOra11();
bool IsOra12();
bool IsKnownBugVersion();

// ---- names and texts -----------------------------------------------------------------------------

// Oracle's predefined and sample accounts, hidden from the owner drop-downs.
const QStringList &PredefinedOracleUsers();
bool IsPredefinedOracleUser(const QString &AName);


struct TTableName
{
    QString Name;  // as written: owner., table, @link
    QString Alias; // empty when none
};
inline constexpr int MaxFromClauseTables = 100;
// The tables of the first FROM clause (0 to 100); ATables is replaced. More than 100 raise.
int ParseFromClauseTables(const QString &AText, QList<TTableName> &ATables);

bool IsKeywordAbbreviation(const QString &AText, const QString &AKeyword, int AMinLength, int &AWordLength);
void NumericFormatsFromPrecisionScale(int APrecision, int AScale, QString &ADisplayFormat, QString &AEditFormat);
QString DecimalSeparatorToPoint(const QString &AText);
QString GetTnsAdminDir();


// True when the statement carries a password (an IDENTIFIED BY clause in any case and spacing);
// such text is never previewed, logged or kept in the history.
bool StatementHoldsPassword(const QString &ASql);

// ---- the objects the routines work on ------------------------------------------------------------

// Set by the main window; tests hand in their own session and query.
struct TUtilsOracleContext
{
    oda::TOraSession *OraSession = nullptr;
    oda::TOraSession *CurrentOraSession = nullptr; // null: OraSession
    oda::TOraQuery *qyTemp = nullptr;
    std::function<QString()> SelectedSchemaText;  // the schema box's text
    std::function<QString()> CurrentSchema;
    std::function<bool()> UseRuleHint;
    std::function<bool()> CanSelectDbaViews;
    std::function<bool()> SqlPreview;               // the "SQL Preview" switch
    // Shows the statement for review; false for No. The text may be edited.
    std::function<bool(QString &ASql)> ShowSqlPreview;
    std::function<void()> EnableCommitRollback;
    std::function<void(const QString &)> ShowWarning;
    std::function<void(const std::exception &)> ShowException;
    // Stores a value for the connection in the saved-connections file.
    std::function<void(const QString &ATag, const QString &AValue)> SaveConnectionProperty;
};
TUtilsOracleContext &UtilsOracleContext();
oda::TOraSession *CurrentOraSession();

// ---- queries and statements ----------------------------------------------------------------------

QString SelectSingleValue(const QString &ASql, const QVariant &AParam = QString(),
                          const QString &ADisplayFormat = QString());
QVariant SelectSingleValueAsVariant(const QString &ASql, const QVariant &AParam = QString());
QString SelectSingleValueWithParams(const QString &ASql, const QVariantList &AParams);
void FillStringsFromQuery(QStringList &AList, bool ANoEmptyItem, const QString &ASql);
void FillOwnerList(QStringList &AList);
QString GetSelectedSchema();
void GetKeyColumns(const QString &AOwner, const QString &ATable, QStringList &AList, bool &AIsKey);
QVariant GetInitParameter(const QString &AName);
QString GetNlsLengthSemantics(bool AInstance);
bool DictionaryStatisticsAreFresh();

void ExecSql(const QString &ASql);
bool ExecuteDdl(const QString &ASql);
bool IsInTransaction();
void SetCurrentSchema(bool AUseSelectedSchema);
void SetModuleAndAction(const QString &AModule, const QString &AAction);
void SetClientInfo(const QString &AText);
void SetRuleHintMacro(oda::TOraQuery &AQuery);

// Writes the query's INSERT, UPDATE and DELETE texts. The UPDATE text holds no SET line for LOB and
// LONG columns: each write of a record adds the ones that record changed, and leaves out columns
// the query does not hold. Every UPDATE and DELETE is first checked to reach exactly the one row.
void BuildUpdateSql(const QString &AOwner, const QString &ATable, oda::TOraQuery &AQuery,
                    const TTableCache &ATableCache, QStringList &AReadOnlyColumns);
// The same for callers without a cache entry: the flag stands for HasInsteadOfTriggers.
void BuildUpdateSql(const QString &AOwner, const QString &ATable, oda::TOraQuery &AQuery,
                    bool AHasInsteadOfTriggers, QStringList &AReadOnlyColumns);
// Sets a savepoint and counts the rows the conditions match (locking them when ALockRow); other
// than one row rolls back to the savepoint and raises EErrorMessage. Returns the row's ROWID
// when locked. BuildUpdateSql runs it before every UPDATE and DELETE it generated.
QString CheckSingleRowChange(oda::TOraSession &ASession, const QString &ATarget, const QStringList &AWhere,
                             const std::vector<oda::BindParam> &ABinds, bool AUpdate, bool ALockRow);
void AddNlsSettingsForDataSet(oda::TOraDataSet &ADataSet, QStringList &ALines);
void DataSetToTabbedText(oda::TOraDataSet &ADataSet, QStringList &ALines, QPlainTextEdit *ATextView = nullptr);
bool RefreshFieldDefs(oda::TOraDataSet &ADataSet);
void ExplainConstraintError(oda::EOraError &AError);

// ---- foreign-key lookup --------------------------------------------------------------------------

namespace vgrid {
class GridDataSource;
class RecordView;
} // namespace vgrid

// The foreign-key lookup of one column: the key chosen for it, the referenced table and the
// query that reads the referenced row (empty when the column has no usable key).
class TLookupInfo
{
public:
    TLookupInfo(const QString &AFkName, const QString &ARefOwner, const QString &ARefTableName,
                const QStringList &AFkCols, const QStringList &ARefCols, const QString &ASqlLookup);

    const QString &FkName() const { return FFkName; }
    const QString &RefOwner() const { return FRefOwner; }
    const QString &RefTableName() const { return FRefTableName; }
    const QStringList &FkCols() const { return FFkCols; }
    const QStringList &RefCols() const { return FRefCols; }
    const QString &SqlLookup() const { return FSqlLookup; }
    // The referenced column paired with the key column (letter case ignored); empty when none.
    QString GetRefColumnName(const QString &AColumnName) const;

private:
    QString FFkName;
    QString FRefOwner;
    QString FRefTableName;
    QStringList FFkCols;
    QStringList FRefCols;
    QString FSqlLookup;
};

// Finds (once per owner.table.column, then from the cache) the narrowest foreign key of the
// column and its referenced table; ASqlLookup's lines become the lookup query, whose "&column"
// macros stand for the key columns' conditions. An empty table empties the list only.
void GetLookupInfo(const QString &AOwner, const QString &ATable, const QString &AColumn, QString &AFkName,
                   QString &ARefOwner, QString &ARefTable, QString &ARefColumn, QStringList &ASqlLookup);
// Forgets every cached lookup: after a connect and whenever a table's definition or the
// owner's foreign keys changed.
void ClearLookupInfoCache();
int LookupInfoCacheCount();
// Whether a lookup can run at once: the session is connected, runs no statement and the
// shared query is free. Hints never wait for the server.
bool LookupCanRunNow();

// The referenced row for a row of a grid's source as one line ("value;  value"), with the
// key values bound with their own types. A key column the source lacks gives the "Cannot lookup
// composite foreign key ..." text; a NULL key part gives the empty text without a query.
// Errors of the lookup query propagate.
void LookupTextForGridRecord(const QStringList &ASqlLookup, const vgrid::GridDataSource &ASource, int ARow,
                             QString &AText);
// The same for the current record of a record view, values joined by ", ".
void LookupTextForVerticalGrid(const QStringList &ASqlLookup, const vgrid::RecordView &AView, QString &AText);

// Whether ALL_COL_COMMENTS has a row for the column; the comment, empty when NULL or none.
bool GetColumnComment(const QString &AOwner, const QString &ATable, const QString &AColumn, QString &AComment);
// Replaces owner and name by a synonym's target (the owner's private synonym before a public
// one, one level only); false when there is no such synonym.
bool ResolveSynonym(QString &AOwner, QString &AName);
// "owner.table.column" or "table.column" (no "@"), each part without its double quotes; false
// (and the whole text as column) for anything else.
bool SplitQualifiedName(const QString &AText, QString &AOwner, QString &ATable, QString &AColumn);
// The trimmed text without enclosing double quotes.
QString StripQuotes(const QString &AText);
