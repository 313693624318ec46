// The data dictionary cache of the connected server: tables and views with their columns, keys,
// foreign keys and indexes, read on first use on the shared query and kept until the definition
// changes or the program connects anew.
#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// How OpenTable treats a table that is already cached.
enum TCacheReadMode { crmForceClear, crmCheckDDLTime, crmReadAsIs };

enum TDeleteRule { drNone, drCascading, drSetNull };
// "CASCADE" and "SET NULL"; anything else (NO ACTION) is drNone.
TDeleteRule DeleteRuleFromText(const QString &AText);

// The date-time zero, for an object the server does not know.
QDateTime DictDateTimeZero();
// The time used when the definition time could not be read.
QDateTime DictDateTime1970();

// Names, each with an object the list owns. A sorted list keeps case-insensitive order, ignores
// duplicates and finds by binary search; an unsorted one keeps the order of adding and duplicates.
template <class T>
class TObjectStringList
{
public:
    struct Item
    {
        QString Name;
        std::unique_ptr<T> Object;
    };

    explicit TObjectStringList(bool ASorted = false) : FSorted(ASorted) {}

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    const QString &Strings(int AIndex) const { return FItems[size_t(AIndex)].Name; }
    T *Objects(int AIndex) const { return FItems[size_t(AIndex)].Object.get(); }
    bool Sorted() const { return FSorted; }
    // -1 when missing; letter case is ignored.
    int IndexOf(const QString &AName) const
    {
        if (FSorted) {
            auto it = std::lower_bound(FItems.begin(), FItems.end(), AName, [](const Item &a, const QString &b) {
                return QString::compare(a.Name, b, Qt::CaseInsensitive) < 0;
            });
            if (it != FItems.end() && QString::compare(it->Name, AName, Qt::CaseInsensitive) == 0)
                return int(it - FItems.begin());
            return -1;
        }
        for (size_t i = 0; i < FItems.size(); ++i)
            if (QString::compare(FItems[i].Name, AName, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    bool Contains(const QString &AName) const { return IndexOf(AName) >= 0; }
    T *Find(const QString &AName) const
    {
        const int i = IndexOf(AName);
        return i < 0 ? nullptr : Objects(i);
    }
    // False when a sorted list already holds the name; the object is freed then.
    bool Add(const QString &AName, std::unique_ptr<T> AObject = nullptr)
    {
        if (!FSorted) {
            FItems.push_back({AName, std::move(AObject)});
            return true;
        }
        auto it = std::lower_bound(FItems.begin(), FItems.end(), AName, [](const Item &a, const QString &b) {
            return QString::compare(a.Name, b, Qt::CaseInsensitive) < 0;
        });
        if (it != FItems.end() && QString::compare(it->Name, AName, Qt::CaseInsensitive) == 0)
            return false;
        FItems.insert(it, Item{AName, std::move(AObject)});
        return true;
    }
    void Clear() { FItems.clear(); }
    QStringList Names() const
    {
        QStringList r;
        r.reserve(Count());
        for (const Item &i : FItems)
            r << i.Name;
        return r;
    }
    typename std::vector<Item>::const_iterator begin() const { return FItems.begin(); }
    typename std::vector<Item>::const_iterator end() const { return FItems.end(); }

private:
    bool FSorted;
    std::vector<Item> FItems;
};

// Names without objects, sorted case-insensitively, duplicates ignored.
class TSortedNameList
{
public:
    int Count() const { return FList.Count(); }
    bool IsEmpty() const { return FList.IsEmpty(); }
    const QString &Strings(int AIndex) const { return FList.Strings(AIndex); }
    int IndexOf(const QString &AName) const { return FList.IndexOf(AName); }
    bool Contains(const QString &AName) const { return FList.Contains(AName); }
    bool Add(const QString &AName) { return FList.Add(AName); }
    void Clear() { FList.Clear(); }
    QStringList Names() const { return FList.Names(); }

private:
    struct TNone {};
    TObjectStringList<TNone> FList{true};
};

// One foreign key.
class TFKeyInfo
{
public:
    TFKeyInfo(const QString &ADetailOwner, const QString &ADetailTableName, const QString &ADetailConstraintName,
              const QString &AMasterOwner, const QString &AMasterTableName, const QString &AMasterConstraintName,
              qint32 AColumnPosition, const QDateTime &ALastChange, TDeleteRule ADeleteRule, bool AEnabled);

    const QString &DetailOwner() const { return FDetailOwner; }
    const QString &DetailTableName() const { return FDetailTableName; }
    const QString &DetailConstraintName() const { return FDetailConstraintName; }
    const QString &MasterOwner() const { return FMasterOwner; }
    const QString &MasterTableName() const { return FMasterTableName; }
    void SetMasterTableName(const QString &AName) { FMasterTableName = AName; }
    const QString &MasterConstraintName() const { return FMasterConstraintName; }
    // Column pairs: empty until a user of the key fills them.
    QStringList &MasterColumns() { return FMasterColumns; }
    const QStringList &MasterColumns() const { return FMasterColumns; }
    QStringList &DetailColumns() { return FDetailColumns; }
    const QStringList &DetailColumns() const { return FDetailColumns; }
    // Position of the column within the key; 0 where the entry stands for the whole key.
    qint32 ColumnPosition() const { return FColumnPosition; }
    TDeleteRule DeleteRule() const { return FDeleteRule; }
    bool Enabled() const { return FEnabled; }
    const QDateTime &LastChange() const { return FLastChange; }

private:
    QString FDetailOwner;
    QString FDetailTableName;
    QString FDetailConstraintName;
    QString FMasterOwner;
    QString FMasterTableName;
    QString FMasterConstraintName;
    QStringList FMasterColumns;
    QStringList FDetailColumns;
    qint32 FColumnPosition = 0;
    TDeleteRule FDeleteRule = drNone;
    bool FEnabled = false;
    QDateTime FLastChange;
};

// One column of a table or view.
class TFieldCache
{
public:
    explicit TFieldCache(const QString &AFieldName) : FFieldName(AFieldName) {}

    const QString &FieldName() const { return FFieldName; }
    bool IsMdSys() const { return FIsMdSys; }
    bool IsInsteadOfTriggered() const { return FIsInsteadOfTriggered; }

    // Display and edit masks from DataPrecision and DataScale (both empty unless both are > 0).
    void SetNumericFormatFromDataPrecisionDataScale();

    qint32 ColumnId = 0;
    bool IsIdentity = false;
    bool IsTriggered = false;
    bool IsRequired = false;
    bool IsVirtual = false;
    bool IsHidden = false;
    bool IsXmlType = false;
    QString DisplayFormat;
    QString EditFormat;
    QString DataType;
    QString DataTypeOwner;
    QString DataDefault;
    qint32 DataPrecision = 0;
    qint32 DataScale = 0;
    qint32 DataLength = 0;
    qint32 CharLength = 0;
    // The length as a column definition shows it, with " BYTE" or " CHAR" when that differs from the
    // instance's length semantics.
    QString LengthDef;

private:
    friend class TTableCache;
    QString FFieldName;
    bool FIsMdSys = false;
    bool FIsInsteadOfTriggered = false;
};

// One table or view, identified by owner and name as the caller gave them.
class TTableCache
{
public:
    // Reads the object's type, definition time, read-only flag and INSTEAD OF triggers at once.
    TTableCache(const QString &ATableOwner, const QString &ATableName);
    ~TTableCache();
    TTableCache(const TTableCache &) = delete;
    TTableCache &operator=(const TTableCache &) = delete;

    // Empties every list; unless destroying, reads the read-only flag again (version 11 on).
    void ClearCache(bool AOnDestroy);
    // Clears what the server's definition time or foreign-key change time shows to be stale.
    void CheckLastDdlTime();

    const QString &TableOwner() const { return FTableOwner; }
    const QString &TableName() const { return FTableName; }
    const QDateTime &LastDdlTime() const { return FLastDdlTime; }
    bool IsReadOnly() const { return FIsReadOnly; }
    // Valid once FieldNames was read.
    bool HasXmlFields() const { return FHasXmlFields; }
    bool IsView() const { return FIsView; }
    bool HasInsteadOfTriggers() const { return FHasInsteadOfTriggers; }
    const QString &InsteadOfTriggerNames() const { return FInsteadOfTriggerNames; }
    // True when the server did not know the object when the entry was (re)read.
    bool ObjectMissing() const { return FObjectMissing; }

    // The lists, each read from the server on first use.
    const QStringList &KeyFields();
    bool HasKey();
    const TObjectStringList<TFieldCache> &FieldNames();
    const TObjectStringList<TFKeyInfo> &FKeyCols();
    const TSortedNameList &IndexedCols();
    const TSortedNameList &PrimaryKeyCols();
    const TSortedNameList &UniqueKeyCols();
    const TObjectStringList<TFKeyInfo> &MasterTables();
    const TObjectStringList<TFKeyInfo> &DetailTables();

    bool FKeyColsValid() const { return FFKeyColsValid; }
    bool MasterTablesValid() const { return FMasterTablesValid; }
    bool DetailTablesValid() const { return FDetailTablesValid; }
    bool IndexedColsValid() const { return FIndexedColsValid; }
    bool PrimaryAndUniqueKeyColsValid() const { return FPrimaryAndUniqueKeyColsValid; }
    // The server's newest foreign-key change of the owner when each list was filled.
    const QDateTime &LastMasterFKChange() const { return FLastMasterFKChange; }
    const QDateTime &LastDetailFKChange() const { return FLastDetailFKChange; }

    // Null when the table has no such column (letter case ignored).
    TFieldCache *GetFieldCache(const QString &AFieldName);
    // The select list of all columns; AOciConnection is false in Direct mode.
    QString GetFieldNamesAsString(bool AOciConnection);

    // Reads the entry anew from the server when the object was missing at the last read.
    void RecheckMissingObject();

private:
    void ReadObjectInfo();
    void ReadReadOnly();
    void ReadFieldNames();
    void ReadFKeyCols();
    void ReadIndexedCols();
    void ReadKeyCols();
    void ReadMasterTables();
    void ReadDetailTables();
    QDateTime GetLastFKChange();
    QDateTime ReadLastDdlTime();

    QString FTableOwner;
    QString FTableName;
    QDateTime FLastDdlTime;
    QStringList FKeyFields;
    TObjectStringList<TFieldCache> FFields{false};
    TObjectStringList<TFKeyInfo> FFKeyCols{true};
    bool FFKeyColsValid = false;
    TObjectStringList<TFKeyInfo> FMasterTables{false};
    bool FMasterTablesValid = false;
    TObjectStringList<TFKeyInfo> FDetailTables{false};
    bool FDetailTablesValid = false;
    TSortedNameList FIndexedCols;
    bool FIndexedColsValid = false;
    TSortedNameList FPrimaryKeyCols;
    TSortedNameList FUniqueKeyCols;
    bool FPrimaryAndUniqueKeyColsValid = false;
    bool FHasKey = false;
    QDateTime FLastMasterFKChange;
    QDateTime FLastDetailFKChange;
    bool FIsReadOnly = false;
    bool FHasXmlFields = false;
    bool FIsView = false;
    bool FHasInsteadOfTriggers = false;
    QString FInsteadOfTriggerNames;
    QStringList FInsteadOfTriggerList;
    bool FObjectMissing = false;
};

// The cache of the one connected server.
class TDictCache
{
public:
    TDictCache() = default;
    ~TDictCache();
    TDictCache(const TDictCache &) = delete;
    TDictCache &operator=(const TDictCache &) = delete;

    // A new server: every cached table is freed.
    void OpenSchema(const QString &AServerName);
    // The entry of the table, created (and read) when not cached yet; never null.
    TTableCache *OpenTable(const QString &ATableOwner, const QString &ATableName, TCacheReadMode ACacheReadMode);
    void ClearTables();

    const QString &ServerName() const { return FServerName; }
    int TableCount() const { return int(FTables.size()); }
    // Keys in the order the tables were first opened.
    QStringList TableKeys() const;

private:
    struct TEntry
    {
        QString Key;
        std::unique_ptr<TTableCache> Table;
    };
    QString FServerName;
    std::vector<TEntry> FTables;
    QHash<QString, TTableCache *> FIndex; // upper-cased key
};

// The schema prefix of an owner as master and detail keys carry it: the quoted owner and "."
// unless it is the session user. The main window sets it; by default the session of the
// Oracle utility routines decides.
std::function<QString(const QString &AOwner)> &DictCacheSchemaPrefix();
