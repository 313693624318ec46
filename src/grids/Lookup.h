// The foreign-key lookup dialog: picks a value for a column from the table its foreign key
// references (for a grid cell or the grid's filter row), or for a column condition from the
// referenced table or the column's own distinct values.
#pragma once
#include "shell/base/AnyModal.h"

#include <QVariant>
#include <memory>

class QCheckBox;

namespace oda {
class TOraDataSet;
class TOraQuery;
class TOraParam;
class TOraField;
}
namespace vgrid {
class DataGrid;
class OdaGridSource;
}

class TdlgLookup : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgLookup(QWidget *parent = nullptr);
    ~TdlgLookup() override;

    // Lookup for the current row of a grid's data set. On OK the data set is put into edit state
    // (when it is not editing or inserting) and the chosen key value is assigned to the column's
    // field; Cancel returns and leaves the data set as it was.
    void Show2Field(oda::TOraDataSet *ADataset, const QString &ATableOwner, const QString &ATableName,
                    const QString &AColumnName);
    // The same for the grid's filter row: on OK ALookupValue is the chosen key value; Cancel raises
    // the silent abort.
    void Show2Field2(oda::TOraDataSet *ADataset, const QString &ATableOwner, const QString &ATableName,
                     const QString &AColumnName, QVariant &ALookupValue);
    // A value for a condition: on OK AValue is the first column of the chosen row as text;
    // Cancel empties AValue and raises the silent abort. ChosenValue() holds the typed value.
    void Show2Value(QString &AValue, const QString &ATableOwner, const QString &ATableName,
                    const QString &AColumnName);

    // The typed value of the first column of the row chosen by the last OK.
    QVariant ChosenValue() const { return FChosenValue; }
    // The lookup statement as prepared for the running lookup.
    QStringList LookupSql() const;
    QString KeyColumnName() const { return FRColumnName; }
    QString KeyBandCaption() const { return FBand0Caption; }
    QString OtherBandCaption() const { return FBand1Caption; }
    bool OtherBandVisible() const { return FBand1Visible; }

    vgrid::DataGrid *GridLookup = nullptr;
    QCheckBox *cbInMemory = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    enum class TMode { Field, FilterRow, Value };
    // False when there is nothing to look up (no column).
    bool Prepare(TMode AMode, oda::TOraDataSet *ADataset, const QString &ATableOwner, const QString &ATableName,
                 const QString &AColumnName);
    bool RunModal();
    void BuildGrid();
    void SortingChanged(const QString &AOrderBy);
    void Position(const QVariant &AValue);
    void Finish();
    QVariant CurrentKeyValue() const;

    std::unique_ptr<oda::TOraQuery> ForeignKey, ColumnRefs, ColumnList, qySynRef, QueryLookup;
    std::unique_ptr<vgrid::OdaGridSource> FSource;
    QString FRColumnName;
    QVariant FColumnValue;
    QVariant FChosenValue;
    QString FBand0Caption, FBand1Caption;
    bool FBand1Visible = false;
};

// Binds a field's value to a parameter with the field's own type.
void BindTypedValue(oda::TOraParam &AParam, const oda::TOraField &AField);
// The owner as the main window prefixes names with it: nothing for the session user.
QString SchemaPrefixOf(const QString &AOwner);
// A name written as a double-quoted identifier, inner double quotes doubled.
QString DoubleQuotedName(const QString &AName);

extern TdlgLookup *dlgLookup;
void EnsureDlgLookup();
void FreeDlgLookup();
