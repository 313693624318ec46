// Code insight of the editor frame: the word under the caret and the statement around it, the
// interpretation of a name as a database object, the completion lists and their per-connection
// object cache, the token hints, Describe and the documentation search.
#pragma once
#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "shell/base/UtilsBasics.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oda {
class TOraQuery;
}

// One cached object name of the completion list.
class TAutoCompletionObj
{
public:
    TAutoCompletionObj(const QString &AObjType, const QString &AObjName, const QString &AObjOwner)
        : FObjType(AObjType), FObjName(AObjName), FObjOwner(AObjOwner)
    {
    }
    const QString &ObjType() const { return FObjType; }
    const QString &ObjName() const { return FObjName; }
    const QString &ObjOwner() const { return FObjOwner; }
    // The display line: "\s1\" type "\t\" style mark and name, then "\t\\s0\" owner when set.
    QString AsFormatedString() const;

private:
    QString FObjType;
    QString FObjName;
    QString FObjOwner;
};

// The object names of one owner: unsorted while loading, then sorted without regard to case
// (duplicates kept); looked up by an exact, case-sensitive prefix.
class TAutoCompletionList
{
public:
    // Names starting with "_" are skipped; the name is trimmed.
    void Add(const QString &AObjType, const QString &AObjName, const QString &AObjOwner);
    void Sort();
    bool IsEmpty() const { return FItems.empty(); }
    int Count() const { return int(FItems.size()); }
    const TAutoCompletionObj &At(int i) const { return FItems[size_t(i)]; }
    // Every entry whose name begins with the prefix (all for an empty prefix), in list order.
    void Get(const QString &APrefix, QStringList &AList, QStringList &ADisplay) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<TAutoCompletionObj> FItems;
};

// The style mark of a name by its object type ("\s2\" for tables and views, ...).
QString StyleMarkOfType(const QString &AObjType);
// The display line of a dictionary row: type (lower case), name and an optional third value.
QString DictionaryDisplayLine(const QString &AType, const QString &AName, const QString &AThird, bool AHasThird);

// The word left of the caret column of a line: identifier characters, and "(" or "." unless the
// character right of it was one too.
QString WordBeforeCaret(const QString &ALine, int ACaretColumn);
// Up to three parts split at "." and "(".
std::array<QString, 3> SplitWordParts(const QString &AWordStr);
// The statement around the caret line: the lines up to the nearest statement border each way,
// each followed by a blank, without "--" lines.
QString StatementAroundLine(const QStringList &ALines, int ACaretLine);
// Replaces a table alias at the word's start by its table name (upper-cased).
QString ResolveAliasIn(const QString &AWord, const QList<TTableName> &ATables);
// What of the word before the caret is interpreted for a list: the dotted name after the last "("
// that is not the word's last character.
QString CompletionWordPart(const QString &AWord);
// The pop-up may open on this caret line (not on a "--" line).
bool CompletionAllowedOnLine(const QString &ALine);
// The item the pop-up writes: the typed text (upper-cased) when the item does not start with it.
QString BeforeCompleteItem(const QString &ATyped, const QString &AItem);
// A database link name as the dictionary views can be suffixed with: dotted identifiers.
bool IsDbLinkName(const QString &ALink);

// The search words of the documentation lookup ("" when nothing is taken).
QString OracleHelpWords(const QString &ASelText);
// The documentation search address for the words, by server version (IsOra10, IsOra92).
QUrl OracleHelpUrl(const QString &AWords, bool AOra10, bool AOra92);

// The 18 predefined exceptions and 19 type names the object cache always holds.
const QStringList &PredefinedExceptionNames();
const QStringList &PlSqlTypeNames();

// The union query that fills the object cache of an owner (bind :OWNER).
QString AutoCompletionCacheSql();

// True while the session runs a statement of its own (a non-blocking query, a script, the shared
// query): code insight then sends nothing. A lookup of code insight itself does not count.
bool InsightSessionBusy();
// How long a completion lookup runs before the status bar says its list is still coming: the
// option "Code Insight Patience" of the settings (milliseconds).
int InsightPatienceMs();

// Thrown by TInsightAnswers when the logic of a lookup needs an answer that has not come yet. It is
// no error and no std::exception: only TInsightLookup catches it.
struct TInsightPending
{
};

// The dictionary queries of one code-insight lookup, answered by statement text and binds.
// Blocking, each query runs at once on the session. Otherwise an answer not yet known notes the
// query and throws TInsightPending: TInsightLookup runs it in the background and then the
// logic again, which finds the answers it had and goes one step further.
class TInsightAnswers
{
public:
    explicit TInsightAnswers(bool ABlocking = true) : FBlocking(ABlocking) {}
    bool Blocking() const { return FBlocking; }
    // Every row as text (NULL as ""), text binds by position; throws the query's EOraError.
    void ForEachRow(const QString &ASql, const QStringList &AParams, const std::function<void(const QStringList &)> &ARow);
    // The first value of the first row, "" when there is none.
    QString Value(const QString &ASql, const QStringList &AParams);

    // For TInsightLookup: the query the logic waits for, and its answer.
    bool HasPending() const { return FPending.has_value(); }
    const QString &PendingSql() const { return FPending->first; }
    const QStringList &PendingParams() const { return FPending->second; }
    void Answer(QList<QStringList> ARows);
    void AnswerError(const oda::EOraError &AError);

private:
    struct TAnswer
    {
        QList<QStringList> Rows;
        std::optional<oda::EOraError> Error;
    };
    static QString Key(const QString &ASql, const QStringList &AParams);
    bool FBlocking = true;
    QHash<QString, TAnswer> FAnswers;
    std::optional<std::pair<QString, QStringList>> FPending;
};

// Runs the logic of one code-insight lookup without blocking: each query it needs runs as a
// background query of the session (non-blocking, giving way to any statement of the user), and
// the logic runs again when the answer is in. When the logic has all it needs, ADone is called.
// A lookup that is broken (the user's statement came first) or cancelled ends without ADone.
class TInsightLookup : public QObject
{
    Q_OBJECT
public:
    using TLogic = std::function<void(TInsightAnswers &)>;
    TInsightLookup(TLogic ALogic, std::function<void()> ADone, QObject *parent = nullptr);
    ~TInsightLookup() override;
    // Runs the logic; when it needs no query, ADone is called before Start returns. The lookup
    // deletes itself (later) once it has ended.
    void Start();
    // Ends the lookup without ADone; a query that runs is broken.
    void Cancel();
    bool Ended() const { return FEnded; }
    // The number of queries the lookup has sent so far.
    int QueriesSent() const { return FSent; }

Q_SIGNALS:
    // The lookup has ended: answered (true) or dropped (false).
    void Finished(bool answered);

private:
    void Step();
    void QueryEnded(bool ok);
    void End(bool answered);

    TLogic FLogic;
    std::function<void()> FDone;
    TInsightAnswers FAnswers{false};
    std::unique_ptr<oda::TOraQuery> FQuery;
    bool FEnded = false;
    int FSent = 0;
};
