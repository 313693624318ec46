/*
 * Runs a modal picker that offers the values a column may take from the table its foreign key
 * references. Each of the three entry points calls Prepare, which reads the dictionary and
 * composes the lookup SQL, then RunModal, which shows the dialog and takes the chosen key before
 * the query is closed. The query is opened only when the dialog is shown, so SQL, parameters, band
 * captions and the value to start on must all be set by then. QueryLookup feeds the grid through
 * FSource, and a sort in the grid rewrites its ORDER BY and runs it again.
 */
#include "grids/Lookup.h"
#include "grids/GridFrame.h"

#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSqlParser.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/GlobalData.h"
#include "shell/base/OracleNames.h"
#include "platform/oda/OraSession.h"
#include "shell/base/UtilsBasics.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

TdlgLookup *dlgLookup = nullptr;

// One dialog is shared by the callers, so repeated calls keep the existing instance and Prepare
// resets what the previous lookup left.
void EnsureDlgLookup()
{
    if (!dlgLookup)
        dlgLookup = new TdlgLookup();
}

void FreeDlgLookup()
{
    // The global is already null while the destructor runs. Deleting null does nothing, so a
    // second call is harmless, and a later EnsureDlgLookup builds a new dialog.
    delete std::exchange(dlgLookup, nullptr);
}

namespace {

// The query gets no session here. Prepare assigns the current one before each lookup.
std::unique_ptr<oda::TOraQuery> makeQuery(const QStringList &lines)
{
    auto q = std::make_unique<oda::TOraQuery>();
    q->SetSQL(lines);
    q->SetReadOnly(true);
    return q;
}

// A name the statement does not contain is skipped silently, so a misspelt name shows up only as
// an unbound parameter.
void setParam(oda::TOraQuery &q, const char *name, const QString &value)
{
    if (oda::TOraParam *p = q.ParamByName(QString::fromLatin1(name))) {
        p->SetDataType(oda::ParamType::String);
        p->SetAsString(value);
    }
}

QString fieldText(oda::TOraQuery &q, const char *name)
{
    return q.FieldByName(QString::fromLatin1(name))->AsString();
}

} // namespace

// An installed prefix function decides alone. Without one, an empty owner or the session's own
// user, compared without regard to case, gives no prefix. With no session, each non-empty owner is
// prefixed.
QString SchemaPrefixOf(const QString &AOwner)
{
    if (const auto &f = DictCacheSchemaPrefix())
        return f(AOwner);
    const oda::TOraSession *s = CurrentOraSession();
    if (AOwner.isEmpty() || (s && AOwner.compare(s->Username(), Qt::CaseInsensitive) == 0))
        return {};
    return QuoteIdentifier(AOwner) + QLatin1Char('.');
}

// Quotes unconditionally, so names in mixed case or with special characters reach Oracle exactly
// as the dictionary spells them. An embedded quote is doubled: A"B becomes "A""B".
QString DoubleQuotedName(const QString &AName)
{
    QString s = AName;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Gives the parameter the type that matches the field, so that a date or number key is compared as
// such and not as text. Field types not listed in the switch are bound as strings.
void BindTypedValue(oda::TOraParam &AParam, const oda::TOraField &AField)
{
    using oda::ParamType;
    using oda::TFieldType;
    ParamType t = ParamType::String;
    switch (AField.DataType()) {
    case TFieldType::Integer: case TFieldType::LargeInt: t = ParamType::Integer; break;
    case TFieldType::Float: case TFieldType::Number: t = ParamType::Float; break;
    case TFieldType::DateTime: t = ParamType::DateTime; break;
    case TFieldType::Timestamp: t = ParamType::Timestamp; break;
    case TFieldType::WideString: case TFieldType::FixedWideChar: t = ParamType::WideString; break;
    case TFieldType::VarBytes: t = ParamType::Raw; break;
    default: break;
    }
    AParam.SetDataType(t);
    AParam.SetValue(AField.Value());
}

TdlgLookup::TdlgLookup(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgLookup"));
    setWindowTitle(QStringLiteral("Foreign key lookup"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(624, 416 + 34);
    setMinimumSize(200, 300);
    setMaximumSize(1024, 768);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    GridLookup = new vgrid::DataGrid(ClientArea());
    GridLookup->setObjectName(QStringLiteral("GridLookup"));
    vgrid::GridOptions &o = GridLookup->options();
    o.filterRowVisible = true;
    o.incrementalSearch = true;
    o.navigatorVisible = true;
    o.allowEdit = false;
    o.allowInsert = false;
    o.allowDelete = false;
    GridLookup->applyOptions();
    lay->addWidget(GridLookup);

    // Position 1 in the button bar's layout puts the box right after its first item. If the layout
    // is not horizontal, the box stays a child of the bar without being laid out.
    cbInMemory = new QCheckBox(QStringLiteral("in-memory grid mode"), plOkCancelBar);
    cbInMemory->setObjectName(QStringLiteral("cbInMemory"));
    if (auto *bar = qobject_cast<QHBoxLayout *>(plOkCancelBar->layout()))
        bar->insertWidget(1, cbInMemory);
    connect(cbInMemory, &QCheckBox::toggled, this, [this](bool on) {
        Guarded([&] { SetBandedTableViewDataMode(GridLookup, on, false); });
    });
    connect(GridLookup->view(), &QAbstractItemView::doubleClicked, this, [this] { btnOkClick(); });
    // Sorting is done by the server: the grid's sort order becomes an ORDER BY list such as "NAME"
    // DESC, "ID". Entries with no direction or a field index outside the source are dropped, so
    // clearing the sort passes an empty list.
    GridLookup->setSortHandler([this](const std::vector<vgrid::SortSpec> &specs) {
        QStringList items;
        for (const vgrid::SortSpec &s : specs) {
            if (!FSource || s.field < 0 || s.field >= FSource->fieldCount() || s.order == vgrid::SortOrder::None)
                continue;
            items << DoubleQuotedName(FSource->field(s.field).name) +
                         (s.order == vgrid::SortOrder::Descending ? QStringLiteral(" DESC") : QString());
        }
        SortingChanged(items.join(QStringLiteral(", ")));
    });

    // Finds the foreign keys that contain the column, one row per constraint. CC selects the
    // constraints by column, while CC1 counts all columns of each. Ordering by that count puts the
    // shortest key first, and Prepare uses only the first row, so a single-column key wins over a
    // composite one.
    ForeignKey = makeQuery({
        QStringLiteral("SELECT  C.OWNER, C.TABLE_NAME, CC.CONSTRAINT_NAME,"),
        QStringLiteral("  NVL(COUNT(CC1.COLUMN_NAME), 0) COL_COUNT,"),
        QStringLiteral("  NVL(COUNT(CC1.COLUMN_NAME), 999) CONS_ORDER"),
        QStringLiteral("FROM SYS.ALL_CONSTRAINTS C, SYS.ALL_CONS_COLUMNS CC, SYS.ALL_CONS_COLUMNS CC1"),
        QStringLiteral("WHERE C.OWNER = :OWNER"),
        QStringLiteral("AND C.TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("AND C.CONSTRAINT_TYPE  = 'R'"),
        QStringLiteral("AND CC.OWNER = :OWNER"),
        QStringLiteral("AND CC.COLUMN_NAME = :COLUMN_NAME"),
        QStringLiteral("AND CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME"),
        QStringLiteral("AND CC.OWNER = C.OWNER"),
        QStringLiteral("AND CC1.OWNER = :OWNER"),
        QStringLiteral("AND CC1.CONSTRAINT_NAME = C.CONSTRAINT_NAME"),
        QStringLiteral("GROUP BY C.OWNER, C.TABLE_NAME, CC.CONSTRAINT_NAME"),
        QStringLiteral("ORDER BY CONS_ORDER"),
    });
    // Pairs each column of the foreign key with the referenced column at the same POSITION. The
    // position order matters, because Prepare counts down through these rows.
    ColumnRefs = makeQuery({
        QStringLiteral("SELECT C1.OWNER, C1.TABLE_NAME, CC1.COLUMN_NAME,"),
        QStringLiteral("       C2.OWNER R_OWNER, C2.TABLE_NAME R_TABLE_NAME, CC2.COLUMN_NAME R_COLUMN_NAME,"),
        QStringLiteral("       C1.R_CONSTRAINT_NAME"),
        QStringLiteral("FROM SYS.ALL_CONSTRAINTS C1, SYS.ALL_CONSTRAINTS C2, SYS.ALL_CONS_COLUMNS CC1, "
                       "SYS.ALL_CONS_COLUMNS CC2"),
        QStringLiteral("WHERE C1.OWNER = :OWNER"),
        QStringLiteral("AND C1.TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("AND C1.CONSTRAINT_NAME = :CONSTRAINT_NAME"),
        QStringLiteral("AND C1.CONSTRAINT_TYPE  = 'R'"),
        QStringLiteral("AND CC1.OWNER = :OWNER"),
        QStringLiteral("AND CC1.CONSTRAINT_NAME = C1.CONSTRAINT_NAME"),
        QStringLiteral("AND C2.OWNER = C1.R_OWNER"),
        QStringLiteral("AND C2.CONSTRAINT_NAME = C1.R_CONSTRAINT_NAME"),
        QStringLiteral("AND CC2.OWNER = C1.R_OWNER"),
        QStringLiteral("AND CC2.CONSTRAINT_NAME = C1.R_CONSTRAINT_NAME"),
        QStringLiteral("AND CC1.POSITION = CC2.POSITION"),
        QStringLiteral("ORDER BY CC1.POSITION"),
    });
    // Lists descriptive columns to show beside the key: those of simple types among the first 12
    // of the table, minus the columns of the given constraint. Prepare passes the referenced
    // constraint, so the key columns are not listed here.
    ColumnList = makeQuery({
        QStringLiteral("SELECT C.COLUMN_NAME, C.COLUMN_ID"),
        QStringLiteral("FROM SYS.ALL_TAB_COLUMNS C,"),
        QStringLiteral("( SELECT OWNER, COLUMN_NAME FROM SYS.ALL_TAB_COLUMNS"),
        QStringLiteral("  WHERE OWNER = :OWNER"),
        QStringLiteral("  AND TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("  AND DATA_TYPE IN ('NUMBER', 'DATE', 'VARCHAR2', 'CHAR', 'VARCHAR')"),
        QStringLiteral("  MINUS"),
        QStringLiteral("  SELECT OWNER, COLUMN_NAME FROM SYS.ALL_CONS_COLUMNS"),
        QStringLiteral("  WHERE OWNER = :OWNER"),
        QStringLiteral("  AND TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("  AND CONSTRAINT_NAME = :CONSTRAINT_NAME"),
        QStringLiteral(") SEL"),
        QStringLiteral("WHERE C.OWNER = :OWNER"),
        QStringLiteral("AND C.TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("AND C.OWNER = SEL.OWNER"),
        QStringLiteral("AND C.COLUMN_NAME = SEL.COLUMN_NAME"),
        QStringLiteral("AND C.COLUMN_ID <=12 "),
        QStringLiteral("ORDER BY 2"),
    });
    qySynRef = makeQuery({
        QStringLiteral("select table_owner, table_name"),
        QStringLiteral("from all_synonyms"),
        QStringLiteral("where owner = :owner"),
        QStringLiteral("and synonym_name = :synonym_name"),
        QStringLiteral("and db_link is null"),
    });
    QueryLookup = makeQuery({});
    FSource = std::make_unique<vgrid::OdaGridSource>(QueryLookup.get());
    GridLookup->setDataSource(FSource.get());
    StyleFormControls(this, csNone, false, true);
}

// The grid is a child widget and is destroyed by the QWidget base, after the members FSource and
// QueryLookup are gone. Detaching it first keeps it from holding a dangling source.
TdlgLookup::~TdlgLookup()
{
    GridLookup->setDataSource(nullptr);
}

QStringList TdlgLookup::LookupSql() const
{
    return QueryLookup->SQL();
}

// Edits the current row of the data set. Cancelling returns quietly and leaves the row as it was.
void TdlgLookup::Show2Field(oda::TOraDataSet *ADataset, const QString &ATableOwner, const QString &ATableName,
                            const QString &AColumnName)
{
    if (!Prepare(TMode::Field, ADataset, ATableOwner, ATableName, AColumnName))
        return;
    if (!RunModal())
        return;
    // The row goes into edit state only now, so a cancelled lookup leaves nothing to undo.
    if (ADataset->State() != oda::TDataSetState::Edit && ADataset->State() != oda::TDataSetState::Insert)
        ADataset->Edit();
    ADataset->FieldByName(AColumnName)->SetValue(FChosenValue);
}

// Hands the value back through ALookupValue and does not touch the data set. Cancelling aborts, so
// the caller's code after this call does not run.
void TdlgLookup::Show2Field2(oda::TOraDataSet *ADataset, const QString &ATableOwner, const QString &ATableName,
                             const QString &AColumnName, QVariant &ALookupValue)
{
    if (!Prepare(TMode::FilterRow, ADataset, ATableOwner, ATableName, AColumnName))
        return;
    if (!RunModal())
        Abort();
    ALookupValue = FChosenValue;
}

// Works without a data set: AValue supplies the starting position and receives the choice as text,
// empty for null. Cancelling clears AValue and aborts.
void TdlgLookup::Show2Value(QString &AValue, const QString &ATableOwner, const QString &ATableName,
                            const QString &AColumnName)
{
    if (!Prepare(TMode::Value, nullptr, ATableOwner, ATableName, AColumnName))
        return;
    // Must follow Prepare, which resets FColumnValue.
    FColumnValue = AValue;
    if (!RunModal()) {
        AValue.clear();
        Abort();
    }
    AValue = FChosenValue.isNull() ? QString() : oda::TOraField::ReadLob(FChosenValue, true).toString();
}

// Builds the SQL, bindings and captions for one lookup without opening QueryLookup. Returns false
// only for an empty column name. A column without a foreign key raises an error, except in Value
// mode, which falls back to the column's own distinct values.
bool TdlgLookup::Prepare(TMode AMode, oda::TOraDataSet *ADataset, const QString &ATableOwner,
                         const QString &ATableName, const QString &AColumnName)
{
    if (AColumnName.isEmpty())
        return false;
    oda::TOraSession *session = CurrentOraSession();
    // The dialog outlives single lookups, so each query is closed and moved to the session that is
    // current now.
    for (oda::TOraQuery *q : {ForeignKey.get(), ColumnRefs.get(), ColumnList.get(), qySynRef.get(), QueryLookup.get()}) {
        q->Close();
        q->SetSession(session);
    }
    FChosenValue = QVariant();
    FColumnValue = QVariant();
    TWaitCursor cursor;
    if (AMode != TMode::Value) {
        // The mode is set directly because an already unchecked box emits no signal. The blocker
        // keeps the toggled handler from setting it a second time when the box was checked.
        QSignalBlocker block(cbInMemory);
        cbInMemory->setChecked(false);
        SetBandedTableViewDataMode(GridLookup, false, false);
        if (ADataset)
            FColumnValue = ADataset->FieldByName(AColumnName)->Value();
    }
    setWindowTitle(QStringLiteral("Foreign key Lookup"));
    auto openForeignKey = [&](const QString &owner, const QString &table) {
        ForeignKey->Close();
        setParam(*ForeignKey, "OWNER", owner);
        setParam(*ForeignKey, "TABLE_NAME", table);
        setParam(*ForeignKey, "COLUMN_NAME", AColumnName);
        ForeignKey->Open();
    };
    openForeignKey(ATableOwner, ATableName);
    if (AMode != TMode::Value && ForeignKey->Eof()) {
        // A synonym: the foreign key belongs to the table behind it.
        setParam(*qySynRef, "owner", ATableOwner);
        setParam(*qySynRef, "synonym_name", ATableName);
        qySynRef->Open();
        if (!qySynRef->Eof())
            openForeignKey(fieldText(*qySynRef, "TABLE_OWNER"), fieldText(*qySynRef, "TABLE_NAME"));
        qySynRef->Close();
    }
    int n = ForeignKey->Eof() ? 0 : int(ForeignKey->FieldByName(QStringLiteral("COL_COUNT"))->AsInteger());
    QStringList sql;
    if (n <= 0) {
        ForeignKey->Close();
        if (AMode != TMode::Value)
            throw EErrorMessage(QStringLiteral("No foreign key found for column ") + AColumnName);
        // Value mode without a foreign key: the column serves as its own lookup, with a single
        // band.
        FRColumnName = AColumnName;
        setWindowTitle(QStringLiteral("List of existing values"));
        FBand0Caption = QStringLiteral("Lookup Column");
        FBand1Caption.clear();
        FBand1Visible = false;
        sql << QStringLiteral("SELECT DISTINCT ") + DoubleQuotedName(AColumnName)
            << QStringLiteral("FROM ") + DoubleQuotedName(ATableOwner) + QLatin1Char('.') + DoubleQuotedName(ATableName)
            << QStringLiteral("ORDER BY 1");
        QueryLookup->SetSQL(sql);
        return true;
    }
    const QString fkOwner = fieldText(*ForeignKey, "OWNER");
    const QString fkTable = fieldText(*ForeignKey, "TABLE_NAME");
    const QString fkName = fieldText(*ForeignKey, "CONSTRAINT_NAME");
    ForeignKey->Close();
    setParam(*ColumnRefs, "OWNER", fkOwner);
    setParam(*ColumnRefs, "TABLE_NAME", fkTable);
    setParam(*ColumnRefs, "CONSTRAINT_NAME", fkName);
    ColumnRefs->Open();
    if (ColumnRefs->Eof()) {
        ColumnRefs->Close();
        throw EErrorMessage(QStringLiteral("No foreign key found for column ") + AColumnName);
    }
    const QString rOwner = fieldText(*ColumnRefs, "R_OWNER");
    const QString rTable = fieldText(*ColumnRefs, "R_TABLE_NAME");
    const QString rConstraint = fieldText(*ColumnRefs, "R_CONSTRAINT_NAME");
    sql << QStringLiteral("SELECT")
        << QStringLiteral("FROM ") + DoubleQuotedName(rOwner) + QLatin1Char('.') + DoubleQuotedName(rTable);
    // Holds pointers to the data set's fields. Their values are read further down, once the SQL
    // has been set.
    struct TBind { QString name; const oda::TOraField *field; };
    std::vector<TBind> binds;
    bool found = false;
    // Walks the key columns up to the requested one, turning the row's values in the earlier
    // columns into conditions. For a key (A, B) referencing (X, Y), a lookup on B first adds WHERE
    // "X" = :K1 bound to A, then selects "Y". FRColumnName is left at the referenced column of the
    // match.
    for (; !ColumnRefs->Eof(); ColumnRefs->Next()) {
        --n;
        const QString column = fieldText(*ColumnRefs, "COLUMN_NAME");
        FRColumnName = fieldText(*ColumnRefs, "R_COLUMN_NAME");
        if (column != AColumnName) {
            if (AMode == TMode::Value || !ADataset)
                continue;
            const oda::TOraField *f = ADataset->FindField(column);
            // A null value gets no condition, since "= NULL" matches no row in Oracle and would
            // empty the list.
            if (!f || f->IsNull())
                continue;
            const QString bind = QStringLiteral("K%1").arg(binds.size() + 1);
            sql << (sql.size() == 2 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) +
                       DoubleQuotedName(FRColumnName) + QStringLiteral(" = :") + bind;
            binds.push_back({bind, f});
            continue;
        }
        found = true;
        if (AMode == TMode::Value) {
            sql[0] = QStringLiteral("SELECT DISTINCT ") + DoubleQuotedName(FRColumnName);
        } else {
            sql[0] = QStringLiteral("SELECT  DISTINCT ") + DoubleQuotedName(FRColumnName);
            FBand0Caption = fkName;
            FBand1Caption = SchemaPrefixOf(rOwner) + rTable;
        }
        break;
    }
    ColumnRefs->Close();
    if (!found)
        throw EErrorMessage(QStringLiteral("No foreign key found for column ") + AColumnName);
    // n started as the number of key columns and fell by one per column visited, so it is 0 only
    // when the requested column is the last of the key. With (A, B), B ends at 0 and gets the
    // descriptive columns. A ends at 1 and lists only its distinct values, as a partial lookup.
    if (n == 0) {
        setParam(*ColumnList, "OWNER", rOwner);
        setParam(*ColumnList, "TABLE_NAME", rTable);
        setParam(*ColumnList, "CONSTRAINT_NAME", rConstraint);
        ColumnList->Open();
        for (; !ColumnList->Eof(); ColumnList->Next())
            sql[0] += QStringLiteral(", ") + DoubleQuotedName(fieldText(*ColumnList, "COLUMN_NAME"));
        ColumnList->Close();
    }
    if (AMode == TMode::Value) {
        setWindowTitle(n == 0 ? QStringLiteral("Foreign key lookup") : QStringLiteral("Partial composite foreign key lookup"));
        FBand0Caption = QStringLiteral("Lookup Columns");
        FBand1Caption.clear();
        FBand1Visible = n == 0;
    } else {
        setWindowTitle(n == 0 ? QStringLiteral("Foreign key Lookup") : QStringLiteral("Composite foreign key Partial Lookup"));
        FBand1Visible = n == 0;
    }
    // The K parameters belong to this text, so it must be set before the values are bound.
    QueryLookup->SetSQL(sql);
    for (const TBind &b : binds)
        if (oda::TOraParam *p = QueryLookup->ParamByName(b.name))
            BindTypedValue(*p, *b.field);
    return true;
}

// The cleanup object closes the query on every way out, exceptions included. The chosen value is
// read before that, while the rows are still available.
bool TdlgLookup::RunModal()
{
    struct TCleanup {
        TdlgLookup *d;
        ~TCleanup() { d->Finish(); }
    } cleanup{this};
    const bool ok = exec() == QDialog::Accepted;
    if (ok)
        FChosenValue = CurrentKeyValue();
    return ok;
}

void TdlgLookup::Finish()
{
    QueryLookup->Close();
    GridLookup->rebuildColumns();
}

// The key is the first column of each SELECT that Prepare builds, hence column 0. The grid's row
// is preferred, and the data set's current record serves when the grid has none. An empty result
// gives an invalid QVariant.
QVariant TdlgLookup::CurrentKeyValue() const
{
    if (!QueryLookup->Active() || QueryLookup->IsEmpty() || QueryLookup->FieldCount() == 0)
        return {};
    const int row = GridLookup->currentSourceRow();
    if (row >= 0)
        return QueryLookup->CellValue(row, 0);
    return QueryLookup->Fields(0)->Value();
}

void TdlgLookup::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] { BuildGrid(); });
}

// Opens the query and splits its columns into a fixed band with the key and a scrolling band with
// the rest.
void TdlgLookup::BuildGrid()
{
    TWaitCursor cursor;
    QueryLookup->Close();
    QueryLookup->Open();
    GridLookup->rebuildColumns();
    std::vector<vgrid::GridBand> bands(2);
    bands[0].caption = FBand0Caption;
    bands[0].fixed = true;
    bands[1].caption = FBand1Caption;
    for (int i = 0; i < FSource->fieldCount(); ++i) {
        const bool key = FSource->field(i).name == FRColumnName;
        (key ? bands[0] : bands[1]).fields.push_back(i);
    }
    // Without a second band, the first is emptied and refilled with all fields in query order, so
    // that the key is not added twice. It is also not fixed, since there is nothing to scroll
    // beside it.
    if (bands[1].fields.empty() || !FBand1Visible)
        bands.resize(1), bands[0].fields.clear();
    if (bands.size() == 1) {
        for (int i = 0; i < FSource->fieldCount(); ++i)
            bands[0].fields.push_back(i);
        bands[0].fixed = false;
    }
    GridLookup->setBands(bands);
    GridLookup->bestFitAll();
    // Best fit can make long texts very wide or short ones tiny, so widths are held between 20 and
    // 300: 500 becomes 300.
    for (int i = 0; i < GridLookup->columnCount(); ++i)
        GridLookup->setColumnWidth(i, std::clamp(GridLookup->columnWidth(i), 20, 300));
    GridLookup->view()->setFocus();
    Position(FColumnValue);
}

// Goes to the row whose key equals the value, or to the first row when the value is null or not
// found.
void TdlgLookup::Position(const QVariant &AValue)
{
    if (!QueryLookup->Active())
        return;
    bool located = false;
    if (!AValue.isNull() && AValue.isValid() && !FRColumnName.isEmpty() && QueryLookup->FindField(FRColumnName))
        located = QueryLookup->Locate(FRColumnName, AValue);
    if (!located)
        QueryLookup->First();
    // RecNo counts from 1 and source rows from 0, so record 1 is row 0. A RecNo below 1 leaves the
    // grid's row alone.
    const int rec = QueryLookup->RecNo() - 1;
    if (rec >= 0)
        GridLookup->setCurrentSourceRow(rec);
}

// Runs the lookup again in the new order and returns to the same key. The key and the parameters
// must be read before the query is closed and its text replaced.
void TdlgLookup::SortingChanged(const QString &AOrderBy)
{
    QVariant key;
    const int row = GridLookup->currentSourceRow();
    if (const oda::TOraField *f = QueryLookup->FindField(FRColumnName); f && row >= 0 && QueryLookup->Active())
        key = QueryLookup->CellValue(row, f->Index());
    // Parameter types are kept with the values, so the key conditions are bound after the rewrite
    // just as BindTypedValue bound them.
    struct TSaved { QString name; oda::ParamType type; QVariant value; };
    std::vector<TSaved> saved;
    for (int i = 0; i < QueryLookup->Params().Count(); ++i) {
        const oda::TOraParam *p = QueryLookup->Params().Items(i);
        saved.push_back({p->Name(), p->DataType(), p->Value()});
    }
    QueryLookup->DisableControls();
    // Re-enables the controls even if opening the re-sorted query throws.
    struct TEnable {
        oda::TOraDataSet *ds;
        ~TEnable() { ds->EnableControls(); }
    } enable{QueryLookup.get()};
    QueryLookup->Close();
    QueryLookup->SetSQLText(oda::SetOrderBy(QueryLookup->SQLText(), AOrderBy));
    for (const TSaved &s : saved)
        if (oda::TOraParam *p = QueryLookup->ParamByName(s.name)) {
            p->SetDataType(s.type);
            p->SetValue(s.value);
        }
    QueryLookup->Open();
    Position(key);
}
