// Code insight of the editor frame: the word under the caret and the statement around it, the
// interpretation of a name as a database object, the completion lists and their per-connection
// object cache, the token hints, Describe and the documentation search.
#pragma once
#include "connect/UtilsOracle.h"
#include "shell/base/UtilsBasics.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <vector>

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
// query): code insight then sends nothing.
bool InsightSessionBusy();
