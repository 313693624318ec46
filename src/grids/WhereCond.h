// The "Column Condition" dialog: one predicate on one column of one table, written with operator
// buttons and values looked up from the column's foreign key or its existing values.
#pragma once
#include "shell/base/AnyModal.h"

#include <QVariant>

class QComboBox;
class QLineEdit;
class QToolButton;

class TdlgWhereCond : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgWhereCond(QWidget *parent = nullptr);

    // The query builder's WHERE and HAVING cells. On OK ACondition receives the condition as
    // typed (not trimmed); Cancel raises the silent abort and leaves ACondition alone.
    void ShowToQueryBuilder(const QString &ACaption, const QString &ATableOwner, const QString &ATableName,
                            const QString &AColumnName, const QString &ADataType, const QString &AAggregation,
                            QString &ACondition);
    // A condition on any column of a table, for the data browser. On OK AColumnName is the chosen
    // column, ACondition the condition and AReplaceCurrentCondition true for "Replace Filter";
    // Cancel raises the silent abort.
    void FilterAnyColumn(const QString &ACaption, const QString &ATableOwner, const QString &ATableName,
                         int ANewSelStart, int ANewSelLength, QString &AColumnName, QString &ACondition,
                         bool &AReplaceCurrentCondition);

    // The text a looked-up value adds to a condition: an operator when the condition is empty,
    // then the value as a literal of the column's type, and a trailing blank.
    static QString LookupValueText(const QVariant &AValue, const QString &ADataType, bool AConditionEmpty);
    // A value written as a SQL literal of an Oracle data type, independent of the session's NLS
    // settings and the locale.
    static QString SqlLiteral(const QVariant &AValue, const QString &ADataType);

    QLineEdit *edOwner = nullptr;
    QLineEdit *edTableName = nullptr;
    QLineEdit *edAggregation = nullptr;
    QComboBox *cmbColumn = nullptr;
    QLineEdit *edDataType = nullptr;
    QLineEdit *edCondition = nullptr;
    QToolButton *btnClearCondition = nullptr;
    QPushButton *btnLookupValue = nullptr;
    QPushButton *btnAdd = nullptr;
    QList<QPushButton *> OperatorButtons;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void cmbColumnChange();
    void ButtonOperatorClick(QPushButton *AButton);
    void btnLookupValueClick();
    void OkClicked(QPushButton *AButton);
    void InsertAtCaret(const QString &AText);
    void RunModal();

    bool FReplaceCurrentCondition = false;
    int FNewSelStart = 0;
    int FNewSelLength = 0;
};

extern TdlgWhereCond *dlgWhereCond;
void EnsureDlgWhereCond();
void FreeDlgWhereCond();
