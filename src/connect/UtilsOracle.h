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
