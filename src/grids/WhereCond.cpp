#include "grids/WhereCond.h"

#include "connect/UtilsOracle.h"
#include "grids/Lookup.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraTimeStamp.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/UtilsBasics.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

TdlgWhereCond *dlgWhereCond = nullptr;

void EnsureDlgWhereCond()
{
    if (!dlgWhereCond)
        dlgWhereCond = new TdlgWhereCond();
}

void FreeDlgWhereCond()
{
    delete std::exchange(dlgWhereCond, nullptr);
}

namespace {

QLineEdit *greyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
    return e;
}

QString quoted(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool connected()
{
    oda::TOraSession *s = CurrentOraSession();
    return s && s->Connected();
}

} // namespace

TdlgWhereCond::TdlgWhereCond(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgWhereCond"));
    setWindowTitle(QStringLiteral("Column Condition"));
    resize(557, 286 + 34);
    auto *grid = new QGridLayout(ClientArea());
    edOwner = greyEdit(ClientArea(), "edOwner");
    edTableName = greyEdit(ClientArea(), "edTableName");
    edAggregation = greyEdit(ClientArea(), "edAggregation");
    edDataType = greyEdit(ClientArea(), "edDataType");
    cmbColumn = new QComboBox(ClientArea());
    cmbColumn->setObjectName(QStringLiteral("cmbColumn"));
    cmbColumn->setEditable(false);
    edCondition = new QLineEdit(ClientArea());
    edCondition->setObjectName(QStringLiteral("edCondition"));
    btnClearCondition = new QToolButton(ClientArea());
    btnClearCondition->setObjectName(QStringLiteral("btnClearCondition"));
    btnClearCondition->setAutoRaise(true);
    btnClearCondition->setText(QStringLiteral("X"));
    btnClearCondition->setToolTip(QStringLiteral("Clear condition"));
    btnClearCondition->setFocusPolicy(Qt::NoFocus);

    int r = 0;
    auto addRow = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, ClientArea());
        l->setBuddy(w);
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1, 1, 2);
        ++r;
    };
    addRow(QStringLiteral("Owner"), edOwner);
    addRow(QStringLiteral("Table name"), edTableName);
    addRow(QStringLiteral("Aggregation"), edAggregation);
    addRow(QStringLiteral("Column"), cmbColumn);
    addRow(QStringLiteral("Data Type"), edDataType);
    auto *condLabel = new QLabel(QStringLiteral("Condition"), ClientArea());
    grid->addWidget(condLabel, r, 0);
    grid->addWidget(edCondition, r, 1);
    grid->addWidget(btnClearCondition, r, 2);
    ++r;

    auto *box = new QGroupBox(QStringLiteral("Operators"), ClientArea());
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto *ops = new QGridLayout(box);
    const char *row1[] = {"=", "!=", "<", ">", "BETWEEN", "IN", "IS NULL"};
    const char *row2[] = {"LIKE", nullptr, "<=", ">=", "AND", "NOT IN", "IS NOT NULL"};
    int n = 0;
    auto addOp = [&](const char *caption, int row, int col) {
        if (!caption)
            return;
        auto *b = new QPushButton(QString::fromLatin1(caption), box);
        b->setObjectName(QStringLiteral("Button%1").arg(++n));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        ops->addWidget(b, row, col);
        OperatorButtons << b;
        connect(b, &QPushButton::clicked, this, [this, b] { Guarded([&] { ButtonOperatorClick(b); }); });
    };
    for (int c = 0; c < 7; ++c)
        addOp(row1[c], 0, c);
    for (int c = 0; c < 7; ++c)
        addOp(row2[c], 1, c);
    grid->addWidget(box, r, 0, 1, 3);
    ++r;
    btnLookupValue = new QPushButton(QStringLiteral("Lookup Values ..."), ClientArea());
    btnLookupValue->setObjectName(QStringLiteral("btnLookupValue"));
    btnLookupValue->setFocusPolicy(Qt::NoFocus);
    btnLookupValue->setAutoDefault(false);
    grid->addWidget(btnLookupValue, r, 0, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(r + 1, 1);

    btnAdd = new QPushButton(QStringLiteral("Add to Filter"), plOkCancelBar);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setProperty("Tag", 1);
    btnOk->setProperty("Tag", 0);
    btnOk->setDefault(false);
    btnOk->setAutoDefault(false);
    btnAdd->setDefault(true);
    btnOk->setMinimumWidth(95);
    btnOk->setMaximumWidth(QWIDGETSIZE_MAX);
    btnOk->setFixedHeight(25);
    if (auto *bar = qobject_cast<QHBoxLayout *>(plOkCancelBar->layout()))
        bar->insertWidget(bar->indexOf(btnOk), btnAdd);
    // The base's OK handler stays; the replace-or-add flag is taken from the pressed button first.
    disconnect(btnOk, &QPushButton::clicked, this, nullptr);
    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([&] { OkClicked(btnOk); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { Guarded([&] { OkClicked(btnAdd); }); });
    connect(btnClearCondition, &QToolButton::clicked, edCondition, &QLineEdit::clear);
    connect(btnLookupValue, &QPushButton::clicked, this, [this] { Guarded([&] { btnLookupValueClick(); }); });
    connect(cmbColumn, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { cmbColumnChange(); }); });
}

void TdlgWhereCond::OkClicked(QPushButton *AButton)
{
    FReplaceCurrentCondition = AButton->property("Tag").toInt() == 0;
    btnOkClick();
}

void TdlgWhereCond::cmbColumnChange()
{
    if (!connected()) {
        edDataType->clear();
        return;
    }
    edDataType->setText(SelectSingleValueWithParams(
        QStringLiteral("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS\n"
                       "WHERE OWNER = :1 AND TABLE_NAME = :2 AND COLUMN_NAME = :3"),
        {edOwner->text(), edTableName->text(), cmbColumn->currentText()}));
}

void TdlgWhereCond::InsertAtCaret(const QString &AText)
{
    // insert() replaces the selection and leaves the caret behind the new text.
    edCondition->insert(AText);
    edCondition->setFocus();
    edCondition->deselect();
}

void TdlgWhereCond::ButtonOperatorClick(QPushButton *AButton)
{
    InsertAtCaret(AButton->text() + QLatin1Char(' '));
}

void TdlgWhereCond::btnLookupValueClick()
{
    if (cmbColumn->currentText().isEmpty())
        return;
    EnsureDlgLookup();
    QString value;
    dlgLookup->Show2Value(value, edOwner->text(), edTableName->text(), cmbColumn->currentText());
    if (edCondition->hasSelectedText())
        edCondition->del();
    const bool empty = edCondition->text().isEmpty();
    InsertAtCaret(LookupValueText(dlgLookup->ChosenValue(), edDataType->text(), empty));
}

QString TdlgWhereCond::SqlLiteral(const QVariant &AValue, const QString &ADataType)
{
    const QString type = ADataType.toUpper();
    const QVariant v = oda::TOraField::ReadLob(AValue, true);
    const int id = v.typeId();
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")))
        return quoted(v.toString());
    if (type.startsWith(QLatin1String("TIMESTAMP"))) {
        if (oda::IsTimeStamp(v)) // every fractional digit, and the zone when the value has one
            return oda::TimeStampOf(v).OracleLiteral(true);
        const QDateTime t = v.toDateTime();
        if ((id == QMetaType::QDateTime || id == QMetaType::QDate) && t.isValid())
            return QStringLiteral("TO_TIMESTAMP('%1', 'YYYY-MM-DD HH24:MI:SS.FF3')")
                .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return quoted(v.toString());
    }
    if (type == QLatin1String("DATE")) {
        const QDateTime t = v.toDateTime();
        if ((id == QMetaType::QDateTime || id == QMetaType::QDate) && t.isValid())
            return QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')")
                .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return quoted(v.toString());
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const bool numericType = type == QLatin1String("NUMBER") || type == QLatin1String("FLOAT") ||
                             type == QLatin1String("INTEGER") || type.startsWith(QLatin1String("BINARY_"));
    if (numericType) {
        switch (id) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            return QString::number(v.toLongLong());
        case QMetaType::Double: case QMetaType::Float:
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        default: {
            const QString text = v.toString().trimmed();
            if (number.match(text).hasMatch())
                return text;
            return quoted(v.toString());
        }
        }
    }
    if (type == QLatin1String("RAW") && id == QMetaType::QByteArray)
        return QStringLiteral("HEXTORAW('%1')").arg(QString::fromLatin1(v.toByteArray().toHex().toUpper()));
    // Anything else goes in as text, which the server converts to the column's type.
    return quoted(v.toString());
}

QString TdlgWhereCond::LookupValueText(const QVariant &AValue, const QString &ADataType, bool AConditionEmpty)
{
    const bool isNull = AValue.isNull() || !AValue.isValid() ||
                        (AValue.typeId() == QMetaType::QString && AValue.toString().isEmpty());
    if (isNull)
        return AConditionEmpty ? QStringLiteral(" IS NULL ") : QStringLiteral(" NULL ");
    return (AConditionEmpty ? QStringLiteral("=") : QString()) + QLatin1Char(' ') + SqlLiteral(AValue, ADataType) +
           QLatin1Char(' ');
}

void TdlgWhereCond::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    edCondition->setFocus();
    edCondition->setSelection(FNewSelStart, FNewSelLength);
}

void TdlgWhereCond::RunModal()
{
    if (exec() != QDialog::Accepted)
        Abort();
}

void TdlgWhereCond::ShowToQueryBuilder(const QString &ACaption, const QString &ATableOwner,
                                       const QString &ATableName, const QString &AColumnName,
                                       const QString &ADataType, const QString &AAggregation, QString &ACondition)
{
    if (!ACaption.isEmpty())
        setWindowTitle(ACaption);
    edOwner->setText(ATableOwner);
    edTableName->setText(ATableName);
    edDataType->setText(ADataType);
    btnAdd->hide();
    btnOk->setText(QStringLiteral("OK"));
    btnOk->setDefault(true);
    {
        // The handler would ask the server; the given type is shown in every case.
        QSignalBlocker block(cmbColumn);
        cmbColumn->clear();
        cmbColumn->addItem(AColumnName);
        cmbColumn->setCurrentIndex(0);
    }
    edDataType->setText(ADataType);
    edAggregation->setText(AAggregation.endsWith(QLatin1Char('(')) ? AAggregation.left(AAggregation.size() - 1)
                                                                  : AAggregation);
    edCondition->setText(ACondition.trimmed());
    FNewSelStart = 0;
    FNewSelLength = edCondition->text().size();
    RunModal();
    ACondition = edCondition->text();
}

void TdlgWhereCond::FilterAnyColumn(const QString &ACaption, const QString &ATableOwner, const QString &ATableName,
                                    int ANewSelStart, int ANewSelLength, QString &AColumnName,
                                    QString &ACondition, bool &AReplaceCurrentCondition)
{
    if (!ACaption.isEmpty())
        setWindowTitle(ACaption);
    FNewSelStart = ANewSelStart;
    FNewSelLength = ANewSelLength;
    edOwner->setText(ATableOwner);
    edTableName->setText(ATableName);
    edAggregation->clear();
    btnAdd->show();
    btnAdd->setDefault(true);
    btnOk->setDefault(false);
    btnOk->setText(QStringLiteral("Replace Filter"));
    QStringList columns;
    if (connected()) {
        oda::TOraQuery q;
        q.SetSession(CurrentOraSession());
        q.SetSQLText(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS\n"
                                    "WHERE OWNER = :OWNER AND TABLE_NAME = :TABLE_NAME\nORDER BY 1"));
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(ATableOwner);
        q.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(ATableName);
        q.Open();
        for (; !q.Eof(); q.Next())
            columns << q.Fields(0)->AsString();
    }
    {
        QSignalBlocker block(cmbColumn);
        cmbColumn->clear();
        cmbColumn->addItems(columns);
        const int at = AColumnName.isEmpty() ? 0 : cmbColumn->findText(AColumnName);
        cmbColumn->setCurrentIndex(at >= 0 ? at : 0);
    }
    cmbColumnChange();
    edCondition->setText(ACondition);
    RunModal();
    AColumnName = cmbColumn->currentText();
    ACondition = edCondition->text();
    AReplaceCurrentCondition = FReplaceCurrentCondition;
}
