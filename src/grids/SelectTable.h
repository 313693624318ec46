// The "Open Table" dialog: an owner, a table or view of that owner and an optional SQL filter,
// with one filter template per column of the chosen table.
#pragma once
#include "shell/base/AnyModal.h"

#include <QComboBox>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QStringListModel;

namespace oda {
class TOraQuery;
}

// A combo box that asks its owner to fill the list just before the list opens.
class TInitPopupComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnInitPopup;
    void showPopup() override;
};

class TdlgSelectTable : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgSelectTable(QWidget *parent = nullptr);
    ~TdlgSelectTable() override;

    // Shows the dialog with owner and table preselected ("Include Views" checked when AIsTable is
    // false). On OK: owner, name, whether the object is a table, and the trimmed filter text;
    // Cancel raises the silent abort. AMasterKeyFields is a ";"-separated list of master key
    // fields (AFirstMasterField when it is empty) for the master-reference template.
    void ShowIt(const QString &AMasterKeyFields, const QString &AFirstMasterField, QString &ATableOwner,
                QString &ATableName, bool &AIsTable, QString &AFilterText, bool AHasMaster);

    // Fills the table list for the owner box's owner, when it is empty.
    void cmbTablePropertiesInitPopup();
    // Fills the owner list when empty and clears the table box.
    void cmbOwnerPropertiesInitPopup();
    // The statement the table list runs, its macros set for the server version and the views switch.
    QString TableListSql();
    QStringList TableList() const;

    TInitPopupComboBox *cmbOwner = nullptr;
    QCheckBox *cbIncludeViews = nullptr;
    TInitPopupComboBox *cmbTable = nullptr;
    QLabel *lblFilter = nullptr;
    QComboBox *cmbFilter = nullptr;
    std::unique_ptr<oda::TOraQuery> qyTable;
    std::unique_ptr<oda::TOraQuery> qyColumns;

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;

private:
    void SetTableListMacros();
    void cmbTablePropertiesChange();
    void SetTableText(const QString &AText);
    QStringList FMasterKeyFields;
    QStringListModel *FTables = nullptr;
    QStringListModel *FOwners = nullptr;
    QString FTemplatesTable;      // the table the filter list was built for
    bool FTemplatesBuilt = false;
    bool FClosing = false;        // OK was pressed; the dialog is closing
};

extern TdlgSelectTable *dlgSelectTable;
void EnsureDlgSelectTable();
void FreeDlgSelectTable();
