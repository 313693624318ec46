// The data dictionary cache: every list is read lazily on the shared query and kept until the
// server shows the definition changed.
#include "connect/DictCache.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

namespace {

// One use of the shared query; closes it in all cases. A nested use would close the query under
// its first user, so it fails instead.
class TSharedQueryUse
{
public:
    explicit TSharedQueryUse(const QStringList &ALines)
    {
        FQuery = UtilsOracleContext().qyTemp;
        if (!FQuery)
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is not set."));
        if (FQuery->Active())
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is already in use."));
        FQuery->SetSession(CurrentOraSession());
        FQuery->SetSQL(ALines);
    }
    ~TSharedQueryUse()
    {
        try {
            FQuery->Close();
            if (FQuery->Prepared())
                FQuery->Unprepare();
        } catch (...) {
        }
    }
    TSharedQueryUse(const TSharedQueryUse &) = delete;
    TSharedQueryUse &operator=(const TSharedQueryUse &) = delete;

    void Bind(const QString &AName, const QString &AValue) { FQuery->ParamByName(AName)->SetAsString(AValue); }
    void BindOwnerAndTable(const QString &AOwner, const QString &ATable)
    {
        Bind(QStringLiteral("OWNER"), AOwner);
        Bind(QStringLiteral("TABLE_NAME"), ATable);
    }
    oda::TOraQuery &Open()
    {
        FQuery->Open();
        return *FQuery;
    }
    oda::TOraField *Field(const QString &AName) const { return FQuery->FieldByName(AName); }

private:
    oda::TOraQuery *FQuery = nullptr;
};

// A DATE value of the server as it came; null stays null.
QDateTime serverDate(const oda::TOraField *AField)
{
    if (AField->IsNull())
        return {};
    return AField->AsDateTime();
}

QString trimRight(const QString &AText)
{
    qsizetype n = AText.size();
    while (n > 0 && AText.at(n - 1).unicode() <= ' ')
        --n;
    return AText.left(n);
}

QString defaultSchemaPrefix(const QString &AOwner)
{
    if (AOwner.isEmpty())
        return {};
    const oda::TOraSession *s = UtilsOracleContext().OraSession;
    const QString user = s ? s->Username().toUpper() : QString();
    const QString upper = AOwner.toUpper();
    if (upper == user || upper == QLatin1Char('"') + user + QLatin1Char('"'))
        return {};
    return QuoteIdentifier(AOwner) + QLatin1Char('.');
}

QString schemaPrefix(const QString &AOwner)
{
    const auto &f = DictCacheSchemaPrefix();
    return f ? f(AOwner) : defaultSchemaPrefix(AOwner);
}

QString cacheKey(const QString &AOwner, const QString &ATable)
{
    return (AOwner + QLatin1Char('.') + ATable).toUpper();
}

} // namespace

std::function<QString(const QString &)> &DictCacheSchemaPrefix()
{
    static std::function<QString(const QString &)> f;
    return f;
}

TDeleteRule DeleteRuleFromText(const QString &AText)
{
    if (AText == QLatin1String("CASCADE"))
        return drCascading;
    if (AText == QLatin1String("SET NULL"))
        return drSetNull;
    return drNone;
}

QDateTime DictDateTimeZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime DictDateTime1970()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

// ---- TFKeyInfo -----------------------------------------------------------------------------------

TFKeyInfo::TFKeyInfo(const QString &ADetailOwner, const QString &ADetailTableName,
                     const QString &ADetailConstraintName, const QString &AMasterOwner,
                     const QString &AMasterTableName, const QString &AMasterConstraintName, qint32 AColumnPosition,
                     const QDateTime &ALastChange, TDeleteRule ADeleteRule, bool AEnabled)
    : FDetailOwner(ADetailOwner), FDetailTableName(ADetailTableName), FDetailConstraintName(ADetailConstraintName),
      FMasterOwner(AMasterOwner), FMasterTableName(AMasterTableName), FMasterConstraintName(AMasterConstraintName),
      FColumnPosition(AColumnPosition), FDeleteRule(ADeleteRule), FEnabled(AEnabled), FLastChange(ALastChange)
{
}

// ---- TFieldCache ---------------------------------------------------------------------------------

void TFieldCache::SetNumericFormatFromDataPrecisionDataScale()
{
    DisplayFormat.clear();
    EditFormat.clear();
    if (DataPrecision <= 0 || DataScale <= 0)
        return;
    NumericFormatsFromPrecisionScale(DataPrecision, DataScale, DisplayFormat, EditFormat);
}

// ---- TTableCache ---------------------------------------------------------------------------------

TTableCache::TTableCache(const QString &ATableOwner, const QString &ATableName)
    : FTableOwner(ATableOwner), FTableName(ATableName)
{
    ReadObjectInfo();
}

TTableCache::~TTableCache()
{
    ClearCache(true);
}

void TTableCache::ReadObjectInfo()
{
    QDateTime lastDdl = DictDateTimeZero();
    bool isView = false;
    bool missing = true;
    try {
        TSharedQueryUse use({QStringLiteral("SELECT OBJECT_TYPE, LAST_DDL_TIME FROM ALL_OBJECTS"),
                             QStringLiteral("WHERE OWNER = :OWNER"), QStringLiteral("AND OBJECT_NAME = :OBJECT_NAME")});
        use.Bind(QStringLiteral("OWNER"), FTableOwner);
        use.Bind(QStringLiteral("OBJECT_NAME"), FTableName);
        oda::TOraQuery &q = use.Open();
        if (!q.Eof()) {
            missing = false;
            isView = q.Fields(0)->AsString() == QLatin1String("VIEW");
            lastDdl = serverDate(q.Fields(1));
            if (!lastDdl.isValid())
                lastDdl = DictDateTimeZero();
        }
    } catch (const oda::EOraError &) {
        lastDdl = DictDateTime1970();
        missing = false;
    }
    FLastDdlTime = lastDdl;
    FIsView = isView;

    FIsReadOnly = false;
    if (IsOra11() && !FIsView)
        ReadReadOnly();

    QStringList triggers;
    if (IsOra10() && FIsView) {
        TSharedQueryUse use({QStringLiteral("select trigger_name"), QStringLiteral("from all_triggers t"),
                             QStringLiteral("where t.owner = :owner"), QStringLiteral("and t.table_name = :table_name"),
                             QStringLiteral("and t.TRIGGER_TYPE = 'INSTEAD OF'"), QStringLiteral("and t.STATUS = 'ENABLED'")});
        use.BindOwnerAndTable(FTableOwner, FTableName);
        oda::TOraQuery &q = use.Open();
        while (!q.Eof()) {
            triggers << q.Fields(0)->AsString();
            q.Next();
        }
    }
    FInsteadOfTriggerList = triggers;
    FInsteadOfTriggerNames = triggers.join(QStringLiteral(", "));
    FHasInsteadOfTriggers = !triggers.isEmpty();
    // Set last: an entry whose re-read failed half-way is read again on its next open.
    FObjectMissing = missing;
}

void TTableCache::ReadReadOnly()
{
    TSharedQueryUse use({QStringLiteral("SELECT READ_ONLY FROM ALL_TABLES"), QStringLiteral("WHERE OWNER = :OWNER"),
                         QStringLiteral("AND TABLE_NAME = :TABLE_NAME")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    FIsReadOnly = !q.Eof() && q.Fields(0)->AsString() == QLatin1String("YES");
}

void TTableCache::RecheckMissingObject()
{
    if (!FObjectMissing)
        return;
    ClearCache(true);
    ReadObjectInfo();
}

void TTableCache::ClearCache(bool AOnDestroy)
{
    FFields.Clear();
    FIndexedCols.Clear();
    FMasterTables.Clear();
    FDetailTables.Clear();
    FFKeyCols.Clear();
    FKeyFields.clear();
    FPrimaryKeyCols.Clear();
    FUniqueKeyCols.Clear();
    FFKeyColsValid = false;
    FMasterTablesValid = false;
    FDetailTablesValid = false;
    FIndexedColsValid = false;
    FPrimaryAndUniqueKeyColsValid = false;
    FHasKey = false;
    FHasXmlFields = false;
    if (!AOnDestroy && IsOra11() && !FIsView)
        ReadReadOnly();
}

QDateTime TTableCache::ReadLastDdlTime()
{
    // The server's DATE value itself: text would depend on the session's date format.
    try {
        TSharedQueryUse use({QStringLiteral("SELECT LAST_DDL_TIME FROM ALL_OBJECTS"), QStringLiteral("WHERE OWNER = :OWNER"),
                             QStringLiteral("AND OBJECT_NAME = :OBJECT_NAME")});
        use.Bind(QStringLiteral("OWNER"), FTableOwner);
        use.Bind(QStringLiteral("OBJECT_NAME"), FTableName);
        oda::TOraQuery &q = use.Open();
        if (!q.Eof()) {
            const QDateTime t = serverDate(q.Fields(0));
            if (t.isValid())
                return t;
        }
    } catch (const oda::EOraError &) {
    }
    return DictDateTime1970();
}

QDateTime TTableCache::GetLastFKChange()
{
    TSharedQueryUse use({IsOra8() ? QStringLiteral("SELECT MAX(LAST_CHANGE) LAST_CHANGE")
                                  : QStringLiteral("SELECT  SYSDATE LAST_CHANGE"),
                         QStringLiteral("FROM ALL_CONSTRAINTS"), QStringLiteral("WHERE OWNER = :OWNER"),
                         QStringLiteral("AND CONSTRAINT_TYPE = 'R'")});
    use.Bind(QStringLiteral("OWNER"), FTableOwner);
    oda::TOraQuery &q = use.Open();
    if (q.Eof())
        return DictDateTimeZero();
    const QDateTime t = serverDate(q.Fields(0));
    return t.isValid() ? t : DictDateTimeZero();
}

void TTableCache::CheckLastDdlTime()
{
    const QDateTime ddl = ReadLastDdlTime();
    if (ddl > FLastDdlTime) {
        FLastDdlTime = ddl;
        ClearCache(false);
        // Foreign-key lookups of this or any other table may name the changed one.
        ClearLookupInfoCache();
        return;
    }
    if (!FMasterTablesValid && !FDetailTablesValid)
        return;
    // Compared with the server's own value from when the list was filled; any difference (a key
    // added, or the newest one dropped) makes the list stale.
    const QDateTime fk = GetLastFKChange();
    if ((FMasterTablesValid && fk != FLastMasterFKChange) || (FDetailTablesValid && fk != FLastDetailFKChange))
        ClearLookupInfoCache();
    if (FMasterTablesValid && fk != FLastMasterFKChange)
        FMasterTablesValid = false;
    if (FDetailTablesValid && fk != FLastDetailFKChange)
        FDetailTablesValid = false;
}

const QStringList &TTableCache::KeyFields()
{
    if (FKeyFields.isEmpty())
        GetKeyColumns(FTableOwner, FTableName, FKeyFields, FHasKey);
    return FKeyFields;
}

bool TTableCache::HasKey()
{
    KeyFields();
    return FHasKey;
}

const TObjectStringList<TFieldCache> &TTableCache::FieldNames()
{
    if (FFields.IsEmpty())
        ReadFieldNames();
    return FFields;
}

void TTableCache::ReadFieldNames()
{
    FHasXmlFields = false;
    QString semantics;
    if (IsOra9()) {
        try {
            semantics = GetNlsLengthSemantics(true).left(1).toUpper();
        } catch (const oda::EOraError &) {
            semantics.clear();
        }
    }

    QStringList sql{QStringLiteral("SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE"), QStringLiteral(", DATA_DEFAULT"),
                    QStringLiteral(", DATA_TYPE, DATA_PRECISION, DATA_SCALE, DATA_LENGTH")};
    sql << (IsOra8() ? QStringLiteral(", DATA_TYPE_OWNER") : QStringLiteral(", null DATA_TYPE_OWNER"));
    if (!semantics.isEmpty()) {
        sql << QStringLiteral(", CHAR_LENGTH")
            << QStringLiteral(", DECODE( CHAR_USED, 'B', DATA_LENGTH, CHAR_LENGTH) || DECODE( CHAR_USED, "
                              ":LENGTH_SEMANTICS, '', decode(CHAR_USED,'B', ' BYTE', ' CHAR')) LENGTH_DEF");
    } else {
        sql << QStringLiteral(", DATA_LENGTH CHAR_LENGTH") << QStringLiteral(", DATA_LENGTH LENGTH_DEF");
    }
    sql << (IsOra11() ? QStringLiteral(", VIRTUAL_COLUMN, HIDDEN_COLUMN")
                      : QStringLiteral(", 'NO' VIRTUAL_COLUMN, 'NO' HIDDEN_COLUMN"));
    sql << (IsOra12() ? QStringLiteral(", IDENTITY_COLUMN") : QStringLiteral(", 'NO' IDENTITY_COLUMN"));
    sql << (IsOra11() ? QStringLiteral("FROM ALL_TAB_COLS C") : QStringLiteral("FROM ALL_TAB_COLUMNS C"));
    sql << QStringLiteral("WHERE C.OWNER = :OWNER") << QStringLiteral("AND C.TABLE_NAME = :TABLE_NAME");
    if (IsOra12())
        sql << QStringLiteral("and user_generated = 'YES'");
    else if (IsOra11())
        sql << QStringLiteral("AND C.HIDDEN_COLUMN = 'NO'");
    sql << QStringLiteral("ORDER BY COLUMN_ID");

    TObjectStringList<TFieldCache> fields(false);
    bool hasXml = false;
    {
        TSharedQueryUse use(sql);
        use.BindOwnerAndTable(FTableOwner, FTableName);
        if (!semantics.isEmpty())
            use.Bind(QStringLiteral("LENGTH_SEMANTICS"), semantics);
        oda::TOraQuery &q = use.Open();
        const oda::TOraField *fId = use.Field(QStringLiteral("COLUMN_ID"));
        const oda::TOraField *fName = use.Field(QStringLiteral("COLUMN_NAME"));
        const oda::TOraField *fNullable = use.Field(QStringLiteral("NULLABLE"));
        const oda::TOraField *fDefault = use.Field(QStringLiteral("DATA_DEFAULT"));
        const oda::TOraField *fType = use.Field(QStringLiteral("DATA_TYPE"));
        const oda::TOraField *fPrecision = use.Field(QStringLiteral("DATA_PRECISION"));
        const oda::TOraField *fScale = use.Field(QStringLiteral("DATA_SCALE"));
        const oda::TOraField *fLength = use.Field(QStringLiteral("DATA_LENGTH"));
        const oda::TOraField *fTypeOwner = use.Field(QStringLiteral("DATA_TYPE_OWNER"));
        const oda::TOraField *fCharLength = use.Field(QStringLiteral("CHAR_LENGTH"));
        const oda::TOraField *fLengthDef = use.Field(QStringLiteral("LENGTH_DEF"));
        const oda::TOraField *fVirtual = use.Field(QStringLiteral("VIRTUAL_COLUMN"));
        const oda::TOraField *fHidden = use.Field(QStringLiteral("HIDDEN_COLUMN"));
        const oda::TOraField *fIdentity = use.Field(QStringLiteral("IDENTITY_COLUMN"));
        while (!q.Eof()) {
            auto f = std::make_unique<TFieldCache>(fName->AsString());
            f->ColumnId = qint32(fId->AsInteger());
            f->IsIdentity = fIdentity->AsString() == QLatin1String("YES");
            f->IsRequired = fNullable->AsString() != QLatin1String("Y");
            f->IsVirtual = fVirtual->AsString() == QLatin1String("YES") && !fDefault->IsNull();
            f->IsHidden = fHidden->AsString() == QLatin1String("YES");
            f->DataType = fType->AsString();
            f->IsXmlType = f->DataType == QLatin1String("XMLTYPE");
            f->DataTypeOwner = fTypeOwner->AsString();
            f->FIsMdSys = f->DataTypeOwner == QLatin1String("MDSYS");
            f->DataDefault = trimRight(fDefault->AsString());
            if (f->DataDefault.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                f->DataDefault.clear();
            f->DataPrecision = fPrecision->IsNull() ? 0 : qint32(fPrecision->AsInteger());
            f->DataScale = fScale->IsNull() ? 0 : qint32(fScale->AsInteger());
            f->DataLength = qint32(fLength->AsInteger());
            f->CharLength = qint32(fCharLength->AsInteger());
            f->LengthDef = fLengthDef->AsString();
            if (f->DataType == QLatin1String("NUMBER"))
                f->SetNumericFormatFromDataPrecisionDataScale();
            else
                f->DisplayFormat.clear();
            if (f->IsXmlType)
                hasXml = true;
            const QString name = f->FieldName();
            fields.Add(name, std::move(f));
            q.Next();
        }
    }

    if (FHasInsteadOfTriggers && !fields.IsEmpty()) {
        QStringList in;
        for (int i = 0; i < FInsteadOfTriggerList.size(); ++i)
            in << QStringLiteral(":TRIGGER_NAME%1").arg(i + 1);
        TSharedQueryUse use({QStringLiteral("select distinct column_name"), QStringLiteral("from all_trigger_cols"),
                             QStringLiteral("where table_owner = :OWNER"), QStringLiteral("and table_name = :TABLE_NAME"),
                             QStringLiteral("and trigger_name in (%1)").arg(in.join(QStringLiteral(", "))),
                             QStringLiteral("and column_usage like '%NEW IN%'")});
        use.BindOwnerAndTable(FTableOwner, FTableName);
        for (int i = 0; i < FInsteadOfTriggerList.size(); ++i)
            use.Bind(QStringLiteral("TRIGGER_NAME%1").arg(i + 1), FInsteadOfTriggerList[i]);
        oda::TOraQuery &q = use.Open();
        while (!q.Eof()) {
            if (TFieldCache *f = fields.Find(q.Fields(0)->AsString()))
                f->FIsInsteadOfTriggered = true;
            q.Next();
        }
    }
    // Only a complete read replaces the list: a failure leaves it not valid.
    FFields = std::move(fields);
    FHasXmlFields = hasXml;
}

const TObjectStringList<TFKeyInfo> &TTableCache::FKeyCols()
{
    if (!FFKeyColsValid)
        ReadFKeyCols();
    return FFKeyCols;
}

void TTableCache::ReadFKeyCols()
{
    FFKeyCols.Clear();
    TSharedQueryUse use({QStringLiteral("SELECT SUBSTR(CC.COLUMN_NAME,1,30) COLUMN_NAME,"),
                         IsOra8() ? QStringLiteral("C.LAST_CHANGE,") : QStringLiteral("SYSDATE LAST_CHANGE,"),
                         QStringLiteral("C.R_OWNER, C.R_CONSTRAINT_NAME,"), QStringLiteral(" C.DELETE_RULE, C.STATUS,"),
                         QStringLiteral("C.OWNER, C.CONSTRAINT_NAME, CC.POSITION"),
                         QStringLiteral("FROM SYS.ALL_CONSTRAINTS C, SYS.ALL_CONS_COLUMNS CC"),
                         QStringLiteral("WHERE C.OWNER = :OWNER"), QStringLiteral("AND CC.OWNER = :OWNER"),
                         QStringLiteral("AND C.TABLE_NAME = :TABLE_NAME"), QStringLiteral("AND CC.TABLE_NAME = :TABLE_NAME"),
                         QStringLiteral("AND C.CONSTRAINT_TYPE = 'R'"), QStringLiteral("AND CC.OWNER = C.OWNER"),
                         QStringLiteral("AND CC.TABLE_NAME = C.TABLE_NAME"),
                         QStringLiteral("AND CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME"), QStringLiteral("ORDER BY CC.POSITION")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    const oda::TOraField *fCol = use.Field(QStringLiteral("COLUMN_NAME"));
    const oda::TOraField *fChange = use.Field(QStringLiteral("LAST_CHANGE"));
    const oda::TOraField *fROwner = use.Field(QStringLiteral("R_OWNER"));
    const oda::TOraField *fRCons = use.Field(QStringLiteral("R_CONSTRAINT_NAME"));
    const oda::TOraField *fRule = use.Field(QStringLiteral("DELETE_RULE"));
    const oda::TOraField *fStatus = use.Field(QStringLiteral("STATUS"));
    const oda::TOraField *fOwner = use.Field(QStringLiteral("OWNER"));
    const oda::TOraField *fCons = use.Field(QStringLiteral("CONSTRAINT_NAME"));
    const oda::TOraField *fPos = use.Field(QStringLiteral("POSITION"));
    while (!q.Eof()) {
        // Rows come by position, so a column in two keys keeps the key where it stands first.
        FFKeyCols.Add(fCol->AsString(),
                      std::make_unique<TFKeyInfo>(fOwner->AsString(), FTableName, fCons->AsString(), fROwner->AsString(),
                                                  QString(), fRCons->AsString(), qint32(fPos->AsInteger()),
                                                  serverDate(fChange), DeleteRuleFromText(fRule->AsString()),
                                                  fStatus->AsString() == QLatin1String("ENABLED")));
        q.Next();
    }
    FFKeyColsValid = true;
}

const TSortedNameList &TTableCache::IndexedCols()
{
    if (!FIndexedColsValid)
        ReadIndexedCols();
    return FIndexedCols;
}

void TTableCache::ReadIndexedCols()
{
    FIndexedCols.Clear();
    TSharedQueryUse use({QStringLiteral("SELECT DISTINCT COLUMN_NAME"), QStringLiteral("FROM ALL_IND_COLUMNS"),
                         QStringLiteral("WHERE INDEX_OWNER = :OWNER"), QStringLiteral("AND TABLE_NAME = :TABLE_NAME")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    while (!q.Eof()) {
        FIndexedCols.Add(q.Fields(0)->AsString().left(30));
        q.Next();
    }
    FIndexedColsValid = true;
}

const TSortedNameList &TTableCache::PrimaryKeyCols()
{
    if (!FPrimaryAndUniqueKeyColsValid)
        ReadKeyCols();
    return FPrimaryKeyCols;
}

const TSortedNameList &TTableCache::UniqueKeyCols()
{
    if (!FPrimaryAndUniqueKeyColsValid)
        ReadKeyCols();
    return FUniqueKeyCols;
}

void TTableCache::ReadKeyCols()
{
    FPrimaryKeyCols.Clear();
    FUniqueKeyCols.Clear();
    TSharedQueryUse use({QStringLiteral("select /*+PUSH_SUBQ*/  cc.column_name, c.constraint_type"), QStringLiteral("from"),
                         QStringLiteral("( select owner, constraint_name, constraint_type"),
                         QStringLiteral("  from all_constraints"), QStringLiteral("    where owner = :OWNER"),
                         QStringLiteral("    and table_name = :TABLE_NAME"),
                         QStringLiteral("    and constraint_type in ('P', 'U')"), QStringLiteral(") c , all_cons_columns cc"),
                         QStringLiteral("where cc.owner = c.owner"),
                         QStringLiteral("and cc.constraint_name = c.constraint_name")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    while (!q.Eof()) {
        if (q.Fields(1)->AsString() == QLatin1String("P"))
            FPrimaryKeyCols.Add(q.Fields(0)->AsString());
        else
            FUniqueKeyCols.Add(q.Fields(0)->AsString());
        q.Next();
    }
    FPrimaryAndUniqueKeyColsValid = true;
}

const TObjectStringList<TFKeyInfo> &TTableCache::MasterTables()
{
    if (!FMasterTablesValid)
        ReadMasterTables();
    return FMasterTables;
}

void TTableCache::ReadMasterTables()
{
    // Taken before the list, so that a key added meanwhile shows as a later change.
    const QDateTime fkChange = GetLastFKChange();
    FMasterTables.Clear();
    TSharedQueryUse use({QStringLiteral("SELECT fk.OWNER, fk.TABLE_NAME, fk.CONSTRAINT_NAME,"),
                         IsOra8() ? QStringLiteral("fk.LAST_CHANGE,") : QStringLiteral("SYSDATE LAST_CHANGE,"),
                         QStringLiteral("pk.OWNER R_OWNER, pk.CONSTRAINT_NAME R_CONSTRAINT_NAME, pk.TABLE_NAME "
                                        "R_TABLE_NAME, fk.DELETE_RULE, fk.STATUS"),
                         QStringLiteral("FROM ALL_CONSTRAINTS fk, ALL_CONSTRAINTS pk"), QStringLiteral("WHERE fk.OWNER = :OWNER"),
                         QStringLiteral("AND fk.TABLE_NAME = :TABLE_NAME"), QStringLiteral("AND fk.CONSTRAINT_TYPE = 'R'"),
                         QStringLiteral("and pk.OWNER = fk.R_OWNER"), QStringLiteral("and pk.CONSTRAINT_NAME = fk.R_CONSTRAINT_NAME"),
                         QStringLiteral("AND pk.CONSTRAINT_TYPE IN ('P', 'U')"),
                         QStringLiteral("ORDER BY pk.OWNER, pk.TABLE_NAME, fk.CONSTRAINT_NAME")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    const oda::TOraField *fOwner = use.Field(QStringLiteral("OWNER"));
    const oda::TOraField *fTable = use.Field(QStringLiteral("TABLE_NAME"));
    const oda::TOraField *fCons = use.Field(QStringLiteral("CONSTRAINT_NAME"));
    const oda::TOraField *fChange = use.Field(QStringLiteral("LAST_CHANGE"));
    const oda::TOraField *fROwner = use.Field(QStringLiteral("R_OWNER"));
    const oda::TOraField *fRCons = use.Field(QStringLiteral("R_CONSTRAINT_NAME"));
    const oda::TOraField *fRTable = use.Field(QStringLiteral("R_TABLE_NAME"));
    const oda::TOraField *fRule = use.Field(QStringLiteral("DELETE_RULE"));
    const oda::TOraField *fStatus = use.Field(QStringLiteral("STATUS"));
    while (!q.Eof()) {
        const QString rOwner = fROwner->AsString();
        const QString rTable = fRTable->AsString();
        FMasterTables.Add(schemaPrefix(rOwner) + rTable,
                          std::make_unique<TFKeyInfo>(fOwner->AsString(), fTable->AsString(), fCons->AsString(), rOwner,
                                                      rTable, fRCons->AsString(), 0, serverDate(fChange),
                                                      DeleteRuleFromText(fRule->AsString()),
                                                      fStatus->AsString() == QLatin1String("ENABLED")));
        q.Next();
    }
    FMasterTablesValid = true;
    FLastMasterFKChange = fkChange;
}

const TObjectStringList<TFKeyInfo> &TTableCache::DetailTables()
{
    if (!FDetailTablesValid)
        ReadDetailTables();
    return FDetailTables;
}

void TTableCache::ReadDetailTables()
{
    const QDateTime fkChange = GetLastFKChange();
    FDetailTables.Clear();
    TSharedQueryUse use({QStringLiteral("SELECT C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME,"),
                         IsOra8() ? QStringLiteral("C.LAST_CHANGE,") : QStringLiteral("SYSDATE LAST_CHANGE,"),
                         QStringLiteral("C.R_CONSTRAINT_NAME, C.DELETE_RULE, C.STATUS"),
                         QStringLiteral("FROM ALL_CONSTRAINTS C, ALL_CONSTRAINTS RC"), QStringLiteral("WHERE C.R_OWNER = :OWNER"),
                         QStringLiteral("AND C.CONSTRAINT_TYPE = 'R'"), QStringLiteral("AND RC.OWNER = C.R_OWNER"),
                         QStringLiteral("AND RC.OWNER = :OWNER"), QStringLiteral("AND RC.TABLE_NAME = :TABLE_NAME"),
                         QStringLiteral("AND RC.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME"),
                         QStringLiteral("AND RC.CONSTRAINT_TYPE IN ('P', 'U')"),
                         QStringLiteral("ORDER BY C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME")});
    use.BindOwnerAndTable(FTableOwner, FTableName);
    oda::TOraQuery &q = use.Open();
    const oda::TOraField *fOwner = use.Field(QStringLiteral("OWNER"));
    const oda::TOraField *fTable = use.Field(QStringLiteral("TABLE_NAME"));
    const oda::TOraField *fCons = use.Field(QStringLiteral("CONSTRAINT_NAME"));
    const oda::TOraField *fChange = use.Field(QStringLiteral("LAST_CHANGE"));
    const oda::TOraField *fRCons = use.Field(QStringLiteral("R_CONSTRAINT_NAME"));
    const oda::TOraField *fRule = use.Field(QStringLiteral("DELETE_RULE"));
    const oda::TOraField *fStatus = use.Field(QStringLiteral("STATUS"));
    while (!q.Eof()) {
        const QString owner = fOwner->AsString();
        const QString table = fTable->AsString();
        FDetailTables.Add(schemaPrefix(owner) + table,
                          std::make_unique<TFKeyInfo>(owner, table, fCons->AsString(), FTableOwner, FTableName,
                                                      fRCons->AsString(), 0, serverDate(fChange),
                                                      DeleteRuleFromText(fRule->AsString()),
                                                      fStatus->AsString() == QLatin1String("ENABLED")));
        q.Next();
    }
    FDetailTablesValid = true;
    FLastDetailFKChange = fkChange;
}

TFieldCache *TTableCache::GetFieldCache(const QString &AFieldName)
{
    return FieldNames().Find(AFieldName);
}

QString TTableCache::GetFieldNamesAsString(bool AOciConnection)
{
    QStringList items;
    for (const auto &item : FieldNames()) {
        const TFieldCache &f = *item.Object;
        const QString quoted = QuoteIdentifier(f.FieldName(), true);
        if (f.IsMdSys() && !ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                                               QStringLiteral("Expand MDSYS columns"), true)) {
            // The type name goes into a literal: its quotes are doubled.
            QString type = f.DataType;
            type.replace(QLatin1Char('\''), QStringLiteral("''"));
            items << QStringLiteral("'(") + type + QStringLiteral(")' ") + quoted;
        } else if (f.IsXmlType && !AOciConnection) {
            items << QStringLiteral("xmlserialize( content") + quoted + QStringLiteral(") ") + quoted;
        } else {
            items << quoted;
        }
    }
    return items.join(QStringLiteral(", "));
}

// ---- TDictCache ----------------------------------------------------------------------------------

TDictCache::~TDictCache()
{
    ClearTables();
}

void TDictCache::ClearTables()
{
    FIndex.clear();
    FTables.clear();
}

void TDictCache::OpenSchema(const QString &AServerName)
{
    FServerName = AServerName.toUpper();
    ClearTables();
    ClearLookupInfoCache();
}

TTableCache *TDictCache::OpenTable(const QString &ATableOwner, const QString &ATableName, TCacheReadMode ACacheReadMode)
{
    const QString key = cacheKey(ATableOwner, ATableName);
    if (TTableCache *t = FIndex.value(key)) {
        // An object the server did not know may exist by now; "no columns" is not cached.
        if (t->ObjectMissing()) {
            t->RecheckMissingObject();
            return t;
        }
        switch (ACacheReadMode) {
        case crmForceClear:
            t->ClearCache(false);
            ClearLookupInfoCache();
            break;
        case crmCheckDDLTime:
            t->CheckLastDdlTime();
            break;
        case crmReadAsIs:
            break;
        }
        return t;
    }
    auto table = std::make_unique<TTableCache>(ATableOwner, ATableName);
    TTableCache *t = table.get();
    FTables.push_back({ATableOwner + QLatin1Char('.') + ATableName, std::move(table)});
    FIndex.insert(key, t);
    return t;
}

QStringList TDictCache::TableKeys() const
{
    QStringList r;
    r.reserve(int(FTables.size()));
    for (const TEntry &e : FTables)
        r << e.Key;
    return r;
}
