#include "grids/SelectTable.h"
#include "grids/GridFrame.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/OracleNames.h"
#include "shell/base/UtilsBasics.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

TdlgSelectTable *dlgSelectTable = nullptr;

void EnsureDlgSelectTable()
{
    if (!dlgSelectTable)
        dlgSelectTable = new TdlgSelectTable();
}

void FreeDlgSelectTable()
{
    delete std::exchange(dlgSelectTable, nullptr);
}

void TInitPopupComboBox::showPopup()
{
    if (OnInitPopup)
        Guarded(OnInitPopup);
    QComboBox::showPopup();
}

namespace {

void setupFilteringCombo(QComboBox *combo, QStringListModel *model)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setModel(model);
    auto *completer = new QCompleter(model, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
    combo->setCompleter(completer);
}

} // namespace

TdlgSelectTable::TdlgSelectTable(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgSelectTable"));
    setWindowTitle(QStringLiteral("Open Table"));
    resize(364, 147 + 34);
    auto *grid = new QGridLayout(ClientArea());
    FOwners = new QStringListModel(this);
    FTables = new QStringListModel(this);
    cmbOwner = new TInitPopupComboBox(ClientArea());
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    setupFilteringCombo(cmbOwner, FOwners);
    cbIncludeViews = new QCheckBox(QStringLiteral("Include Views"), ClientArea());
    cbIncludeViews->setObjectName(QStringLiteral("cbIncludeViews"));
    cmbTable = new TInitPopupComboBox(ClientArea());
    cmbTable->setObjectName(QStringLiteral("cmbTable"));
    setupFilteringCombo(cmbTable, FTables);
    lblFilter = new QLabel(QStringLiteral("Filter or Join condition"), ClientArea());
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    cmbFilter = new QComboBox(ClientArea());
    cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
    cmbFilter->setEditable(true);
    cmbFilter->setInsertPolicy(QComboBox::NoInsert);
    auto *lblOwner = new QLabel(QStringLiteral("Owner"), ClientArea());
    lblOwner->setBuddy(cmbOwner);
    auto *lblTable = new QLabel(QStringLiteral("Table Name"), ClientArea());
    lblTable->setBuddy(cmbTable);
    lblFilter->setBuddy(cmbFilter);
    grid->addWidget(lblOwner, 0, 0);
    grid->addWidget(cmbOwner, 0, 1);
    grid->addWidget(cbIncludeViews, 0, 2);
    grid->addWidget(lblTable, 1, 0);
    grid->addWidget(cmbTable, 1, 1, 1, 2);
    grid->addWidget(lblFilter, 2, 0, 1, 3);
    grid->addWidget(cmbFilter, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    qyTable = std::make_unique<oda::TOraQuery>();
    qyTable->SetReadOnly(true);
    qyTable->SetSQL({
        QStringLiteral("SELECT TABLE_NAME OBJECT_NAME, 'TABLE' OBJECT_TYPE, 0 IMAGE_INDEX"),
        QStringLiteral("  FROM all_tables"),
        QStringLiteral("  WHERE OWNER = :OWNER     "),
        QStringLiteral("  &exclude_nested"),
        QStringLiteral("  &exclude_dropped"),
        QStringLiteral("  union"),
        QStringLiteral("  SELECT OBJECT_NAME, 'VIEW' OBJECT_TYPE, 1 IMAGE_INDEX"),
        QStringLiteral("  FROM all_objects"),
        QStringLiteral("  WHERE OWNER = :OWNER"),
        QStringLiteral("  AND OBJECT_TYPE = 'VIEW'"),
        QStringLiteral("  &include_views"),
        QStringLiteral("order by 1"),
    });
    qyColumns = std::make_unique<oda::TOraQuery>();
    qyColumns->SetReadOnly(true);
    qyColumns->SetSQL({
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, nvl(DATA_PRECISION,0) DATA_PRECISION"),
        QStringLiteral("FROM ALL_TAB_COLUMNS"),
        QStringLiteral("WHERE OWNER = :OWNER"),
        QStringLiteral("AND TABLE_NAME = :TABLE_NAME"),
        QStringLiteral("AND DATA_TYPE IN ('NUMBER', 'VARCHAR2', 'CHAR', 'DATE', 'NCHAR', 'NVARCHAR2')"),
        QStringLiteral("ORDER BY COLUMN_ID"),
    });

    cmbOwner->OnInitPopup = [this] { cmbOwnerPropertiesInitPopup(); };
    cmbTable->OnInitPopup = [this] { cmbTablePropertiesInitPopup(); };
    connect(cbIncludeViews, &QCheckBox::clicked, this, [this] { FTables->setStringList({}); });
    // The list fills as soon as the user starts typing, so the completer has names to offer.
    connect(cmbTable->lineEdit(), &QLineEdit::textEdited, this, [this] {
        Guarded([this] { cmbTablePropertiesInitPopup(); });
    });
    connect(cmbTable, &QComboBox::textActivated, this, [this] { Guarded([this] { cmbTablePropertiesChange(); }); });
    connect(cmbTable->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Leaving the box as the dialog closes must not throw away the filter just typed.
        if (!FClosing)
            Guarded([this] { cmbTablePropertiesChange(); });
    });
}

TdlgSelectTable::~TdlgSelectTable() = default;

QStringList TdlgSelectTable::TableList() const
{
    return FTables->stringList();
}

void TdlgSelectTable::SetTableListMacros()
{
    qyTable->MacroByName(QStringLiteral("exclude_nested"))
        ->SetValue(IsOra8() ? QStringLiteral("AND NESTED = 'NO'") : QString());
    qyTable->MacroByName(QStringLiteral("exclude_dropped"))
        ->SetValue(IsOra10() ? QStringLiteral("AND DROPPED = 'NO'") : QString());
    qyTable->MacroByName(QStringLiteral("include_views"))
        ->SetValue(cbIncludeViews->isChecked() ? QStringLiteral("AND 1=1") : QStringLiteral("AND 1=0"));
}

QString TdlgSelectTable::TableListSql()
{
    SetTableListMacros();
    return qyTable->FinalSQL();
}

void TdlgSelectTable::cmbOwnerPropertiesInitPopup()
{
    if (FOwners->rowCount() == 0) {
        QStringList owners;
        FillOwnerList(owners);
        FOwners->setStringList(owners);
    }
    FTables->setStringList({});
    SetTableText(QString());
}

void TdlgSelectTable::cmbTablePropertiesInitPopup()
{
    if (FTables->rowCount() > 0)
        return;
    TWaitCursor cursor;
    const QString typed = cmbTable->currentText();
    qyTable->Close();
    qyTable->SetSession(CurrentOraSession());
    SetTableListMacros();
    qyTable->ParamByName(QStringLiteral("OWNER"))->SetAsString(cmbOwner->currentText());
    qyTable->Open();
    struct TClose {
        oda::TOraQuery *q;
        ~TClose() { q->Close(); }
    } close{qyTable.get()};
    qyTable->FetchAllRows();
    QStringList names;
    names.reserve(qyTable->RecordCount());
    for (int i = 0; i < qyTable->RecordCount(); ++i)
        names << qyTable->CellText(i, 0);
    {
        // Filling the list must not take the text the user has typed.
        QSignalBlocker block(cmbTable);
        FTables->setStringList(names);
        cmbTable->setEditText(typed);
    }
}

void TdlgSelectTable::SetTableText(const QString &AText)
{
    {
        QSignalBlocker block(cmbTable);
        cmbTable->setCurrentIndex(-1);
        cmbTable->setEditText(AText);
    }
    cmbTablePropertiesChange();
}

void TdlgSelectTable::cmbTablePropertiesChange()
{
    const QString table = cmbTable->currentText();
    if (FTemplatesBuilt && table == FTemplatesTable)
        return;
    FTemplatesBuilt = true;
    FTemplatesTable = table;
    cmbFilter->clear();
    cmbFilter->setEditText(QString());
    if (table.isEmpty())
        return;
    TWaitCursor cursor;
    qyColumns->Close();
    qyColumns->SetSession(CurrentOraSession());
    qyColumns->ParamByName(QStringLiteral("OWNER"))->SetAsString(cmbOwner->currentText());
    qyColumns->ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(table);
    cmbFilter->setUpdatesEnabled(false);
    struct TDone {
        TdlgSelectTable *d;
        ~TDone() { d->qyColumns->Close(); d->cmbFilter->setUpdatesEnabled(true); }
    } done{this};
    qyColumns->Open();
    QStringList templates;
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (; !qyColumns->Eof(); qyColumns->Next()) {
        const QString c = QuoteIdentifier(qyColumns->Fields(0)->AsString());
        const QString type = qyColumns->Fields(1)->AsString();
        const qint64 precision = qyColumns->Fields(2)->AsInteger();
        if (!FMasterKeyFields.isEmpty() && type == QLatin1String("NUMBER") && precision == 0)
            templates << c + QStringLiteral(" = :") + FMasterKeyFields.front();
        else if (type == QLatin1String("CHAR") || type == QLatin1String("NCHAR") || type == QLatin1String("VARCHAR2") ||
                 type == QLatin1String("NVARCHAR2"))
            templates << c + QStringLiteral(" = '?'");
        else if (type == QLatin1String("DATE"))
            templates << c + QStringLiteral(" = TO_DATE('") + today + QStringLiteral("', 'DD.MM.YYYY') ");
        else if (type == QLatin1String("NUMBER"))
            templates << c + QStringLiteral(" = 0");
    }
    cmbFilter->addItems(templates);
    cmbFilter->setCurrentIndex(-1);
    cmbFilter->setEditText(QString());
}

void TdlgSelectTable::ShowIt(const QString &AMasterKeyFields, const QString &AFirstMasterField,
                             QString &ATableOwner, QString &ATableName, bool &AIsTable, QString &AFilterText,
                             bool AHasMaster)
{
    {
        TWaitCursor cursor;
        SplitToList(AMasterKeyFields, QLatin1Char(';'), FMasterKeyFields);
        FMasterKeyFields.removeAll(QString());
        if (FMasterKeyFields.isEmpty() && !AFirstMasterField.isEmpty())
            FMasterKeyFields = QStringList{AFirstMasterField};
        FOwners->setStringList({});
        {
            QSignalBlocker block(cmbOwner);
            cmbOwner->setEditText(ATableOwner);
        }
        if (!AIsTable)
            cbIncludeViews->setChecked(true);
        FTables->setStringList({});
        SetTableText(ATableName);
    }
    if (AHasMaster) {
        lblFilter->setText(QStringLiteral("SQL filter condition or master table reference"));
        cmbFilter->setToolTip(QStringLiteral("Column predicates put together with AND or OR\r\n"
                                             "or master_column reference like FOREIGN_ID = :ID\r\n"
                                             "The dropdown list shows some templates."));
    } else {
        lblFilter->setText(QStringLiteral("SQL filter condition"));
        cmbFilter->setToolTip(QStringLiteral("Column predicates put together with AND or OR\r\n"
                                             "The dropdown list shows some templates."));
    }
    FClosing = false;
    const int result = exec();
    FClosing = false;
    if (result != QDialog::Accepted)
        Abort();
    const QString owner = cmbOwner->currentText();
    const QString name = cmbTable->currentText();
    // A partitioned table or a materialized view also has rows of other kinds; TABLE decides.
    const QString type = SelectSingleValueWithParams(
        QStringLiteral("SELECT OBJECT_TYPE FROM ALL_OBJECTS\n"
                       "WHERE OWNER = :1 AND OBJECT_NAME = :2 AND OBJECT_TYPE IN ('TABLE', 'VIEW')\n"
                       "ORDER BY OBJECT_TYPE"),
        {owner, name});
    AIsTable = type == QLatin1String("TABLE");
    ATableOwner = owner;
    ATableName = name;
    AFilterText = cmbFilter->currentText().trimmed();
    const QString text = cmbFilter->currentText();
    if (cmbFilter->findText(text, Qt::MatchExactly) < 0) {
        cmbFilter->insertItem(0, text);
        cmbFilter->setCurrentIndex(0);
    }
}

void TdlgSelectTable::btnOkClick()
{
    FClosing = false;
    if (cmbTable->currentText().isEmpty()) {
        cmbTable->setFocus();
        throw EErrorMessage(QStringLiteral("Please select table"));
    }
    FClosing = true;
    TdlgAnyModal::btnOkClick();
}

void TdlgSelectTable::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    cmbTable->setFocus();
    cmbTable->lineEdit()->selectAll();
}
