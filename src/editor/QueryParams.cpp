#include "editor/QueryParams.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/AnyMain.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

TdlgQueryParams *dlgQueryParams = nullptr;

void CreateQueryParamsDialog()
{
    if (!dlgQueryParams)
        dlgQueryParams = new TdlgQueryParams();
}

void FreeQueryParamsDialog()
{
    delete std::exchange(dlgQueryParams, nullptr);
}

// The in-place editors: a closed list for the data type, plain text for the value. It keeps the
// open editor so that OK can take a value still being typed.
class TParamsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QPointer<QWidget> FEditor;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *w = nullptr;
        if (index.column() == TdlgQueryParams::colType) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(false);
            combo->addItems(TdlgQueryParams::DataTypes());
            w = combo;
        } else {
            w = QStyledItemDelegate::createEditor(parent, option, index);
        }
        const_cast<TParamsDelegate *>(this)->FEditor = w;
        return w;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const int i = combo->findText(index.data(Qt::EditRole).toString());
            combo->setCurrentIndex(i < 0 ? combo->findText(QStringLiteral("String")) : i);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void Commit()
    {
        if (FEditor)
            Q_EMIT commitData(FEditor);
    }
};

TdlgQueryParams::TdlgQueryParams(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgQueryParams"));
    setWindowTitle(QStringLiteral("Please complete query parameters"));
    resize(652, 336 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(4, 4, 4, 4);

    vtParams = new QStandardItemModel(0, 4, this);
    vtParams->setObjectName(QStringLiteral("vtParams"));
    vtParams->setHorizontalHeaderLabels({QStringLiteral("Parameter name"), QStringLiteral("Value"),
                                         QStringLiteral("Data type"), QStringLiteral("National CS")});
    vtParams->horizontalHeaderItem(colNational)->setToolTip(QStringLiteral("Use National Characterset"));

    cxGrid = new QTableView(ClientArea());
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setModel(vtParams);
    FDelegate = new TParamsDelegate(cxGrid);
    cxGrid->setItemDelegate(FDelegate);
    cxGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid->setSortingEnabled(false);
    cxGrid->setTextElideMode(Qt::ElideRight);
    cxGrid->setTabKeyNavigation(true);
    cxGrid->setAlternatingRowColors(true);
    cxGrid->verticalHeader()->hide();
    cxGrid->horizontalHeader()->setSectionsMovable(false);
    cxGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    cxGrid->horizontalHeader()->setSectionResizeMode(colValue, QHeaderView::Stretch);
    cxGrid->setColumnWidth(colCaption, 130);
    cxGrid->setColumnWidth(colValue, 286);
    cxGrid->setColumnWidth(colType, 97);
    cxGrid->setColumnWidth(colNational, 90);
    lay->addWidget(cxGrid);
    // The name cell takes no focus: focus moves from row to row on the value.
    connect(cxGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) {
                if (cur.isValid() && cur.column() == colCaption)
                    cxGrid->setCurrentIndex(vtParams->index(cur.row(), colValue));
            });
}

TdlgQueryParams::~TdlgQueryParams()
{
    qApp->removeEventFilter(this);
}

QStringList TdlgQueryParams::DataTypes()
{
    return {QStringLiteral("Date"), QStringLiteral("DateTime"), QStringLiteral("Float"),
            QStringLiteral("Integer"), QStringLiteral("String")};
}

namespace {

QStringList dateFormats(const QLocale &l)
{
    QStringList out;
    for (const QString &f : {l.dateFormat(QLocale::ShortFormat), l.dateFormat(QLocale::LongFormat)}) {
        out << f;
        // Short formats often carry a two-digit year; a four-digit one is read as well.
        if (f.contains(QLatin1String("yy")) && !f.contains(QLatin1String("yyyy")))
            out << QString(f).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    out.removeDuplicates();
    return out;
}

QStringList timeFormats(const QLocale &l)
{
    QStringList out{l.timeFormat(QLocale::LongFormat), l.timeFormat(QLocale::ShortFormat)};
    // Without the time zone some locales' long formats carry.
    for (QString f : QStringList(out)) {
        f.remove(QLatin1Char('t')).remove(QLatin1String("ttt"));
        out << f.trimmed();
    }
    out << QStringLiteral("HH:mm:ss") << QStringLiteral("HH:mm");
    out.removeDuplicates();
    return out;
}

[[noreturn]] void invalid(const QString &AText, const char *AWhat)
{
    throw EErrorMessage(QStringLiteral("'%1' is not a valid %2").arg(AText, QLatin1String(AWhat)));
}

} // namespace

QVariant TdlgQueryParams::ConvertValue(const QString &AType, const QString &AText, const QLocale &ALocale)
{
    if (AText.isEmpty())
        return QVariant();
    const QString t = AText.trimmed();
    if (AType == QLatin1String("Date")) {
        for (const QString &f : dateFormats(ALocale)) {
            const QDate d = ALocale.toDate(t, f);
            if (d.isValid())
                return d;
        }
        invalid(AText, "date");
    }
    if (AType == QLatin1String("DateTime")) {
        for (const QString &df : dateFormats(ALocale)) {
            for (const QString &tf : timeFormats(ALocale)) {
                const QDateTime v = ALocale.toDateTime(t, df + QLatin1Char(' ') + tf);
                if (v.isValid())
                    return v;
            }
            const QDate d = ALocale.toDate(t, df);
            if (d.isValid())
                return QDateTime(d, QTime(0, 0));
        }
        invalid(AText, "date and time");
    }
    if (AType == QLatin1String("Integer")) {
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            invalid(AText, "integer value");
        return v;
    }
    if (AType == QLatin1String("Float")) {
        QLocale l = ALocale;
        // "1,5" in a locale with a decimal point is no number, not fifteen.
        l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = l.toDouble(t, &ok);
        if (!ok)
            invalid(AText, "floating point value");
        return v;
    }
    return AText;
}

void TdlgQueryParams::AppendRow(const QString &AName, const QString &AType, const QString &AValue,
                                bool ANational)
{
    auto *name = new QStandardItem(AName);
    name->setFlags(Qt::ItemIsEnabled);
    auto *value = new QStandardItem(AValue);
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    auto *type = new QStandardItem(AType);
    type->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    auto *national = new QStandardItem();
    national->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    national->setCheckState(ANational ? Qt::Checked : Qt::Unchecked);
    vtParams->appendRow({name, value, type, national});
}

bool TdlgQueryParams::Execute()
{
    if (vtParams->rowCount() > 0)
        cxGrid->setCurrentIndex(vtParams->index(0, colValue));
    return ExecDialog(*this) == mrOk;
}

void TdlgQueryParams::QueryParams(oda::TOraQuery &ADataset)
{
    QueryParams(ADataset.Params(), ADataset.Session());
}

void TdlgQueryParams::QueryParams(oda::TOraSQL &ADataset)
{
    QueryParams(ADataset.Params(), ADataset.Session());
}

void TdlgQueryParams::QueryMacros(oda::TOraQuery &ADataset)
{
    QueryMacros(ADataset.Macros());
}

void TdlgQueryParams::QueryMacros(oda::TOraSQL &ADataset)
{
    QueryMacros(ADataset.Macros());
}

void TdlgQueryParams::QueryParams(oda::TOraParams &AParams, const oda::TOraSession *ASession)
{
    cxGrid->setColumnHidden(colType, false);
    const bool direct = ASession && ASession->Options().Direct;
    cxGrid->setColumnHidden(colNational, !(IsOra81() && !direct));
    setWindowTitle(QStringLiteral("Please complete query parameters"));
    if (AParams.Count() == 0)
        return;

    cxGrid->setEnabled(false);
    vtParams->removeRows(0, vtParams->rowCount());
    try {
        for (int i = 0; i < AParams.Count(); ++i) {
            const QString name = AParams[i]->Name().toUpper();
            if (name.size() > 30)
                throw EErrorMessage(QStringLiteral("Length of parameter name  ") + name +
                                    QStringLiteral(" exceeds 30 characters"));
            AppendRow(name, FParamTypeList.value(name, QStringLiteral("String")), FParamValueList.value(name),
                      false);
        }
    } catch (...) {
        cxGrid->setEnabled(true);
        throw;
    }
    cxGrid->setEnabled(true);

    if (!Execute())
        Abort();

    cxGrid->setEnabled(false);
    const bool nationalShown = !cxGrid->isColumnHidden(colNational);
    const QLocale locale;
    try {
        for (int i = 0; i < AParams.Count() && i < vtParams->rowCount(); ++i) {
            const QString name = vtParams->item(i, colCaption)->text();
            const QString type = vtParams->item(i, colType)->text();
            const QString value = vtParams->item(i, colValue)->text();
            const bool national =
                nationalShown && vtParams->item(i, colNational)->checkState() == Qt::Checked;
            FParamValueList.insert(name, value);
            FParamTypeList.insert(name, type);
            oda::TOraParam *p = AParams[i];
            p->SetNational(national);
            const QVariant v = ConvertValue(type, value, locale);
            if (v.isNull()) {
                if (p->DataType() == oda::ParamType::Unknown)
                    p->SetDataType(oda::ParamType::String);
                p->Clear();
            } else if (type == QLatin1String("Date")) {
                p->SetAsDate(v.toDate());
            } else if (type == QLatin1String("DateTime")) {
                p->SetAsDateTime(v.toDateTime());
            } else if (type == QLatin1String("Integer")) {
                p->SetAsInteger(v.toInt());
            } else if (type == QLatin1String("Float")) {
                p->SetAsFloat(v.toDouble());
            } else {
                p->SetDataType(national ? oda::ParamType::WideString : oda::ParamType::String);
                p->SetAsString(value);
            }
        }
    } catch (...) {
        cxGrid->setEnabled(true);
        throw;
    }
    cxGrid->setEnabled(true);
}

void TdlgQueryParams::QueryMacros(oda::TMacros &AMacros)
{
    cxGrid->setColumnHidden(colType, true);
    cxGrid->setColumnHidden(colNational, true);
    setWindowTitle(QStringLiteral("Please complete lexical parameters"));
    if (AMacros.Count() == 0)
        return;

    cxGrid->setEnabled(false);
    vtParams->removeRows(0, vtParams->rowCount());
    for (int i = 0; i < AMacros.Count(); ++i) {
        const QString name = AMacros[i]->Name().toUpper();
        AppendRow(name, QString(), FMacroList.value(name), false);
    }
    cxGrid->setEnabled(true);

    if (!Execute())
        Abort();

    for (int i = 0; i < AMacros.Count() && i < vtParams->rowCount(); ++i) {
        const QString name = vtParams->item(i, colCaption)->text();
        const QString value = vtParams->item(i, colValue)->text();
        FMacroList.insert(name, value);
        AMacros[i]->SetValue(value);
    }
}

void TdlgQueryParams::CommitPendingEdit()
{
    FDelegate->Commit();
}

void TdlgQueryParams::btnOkClick()
{
    // Enter means OK for the whole form: the value still in the editor counts.
    CommitPendingEdit();
    TdlgAnyModal::btnOkClick();
}

void TdlgQueryParams::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    qApp->installEventFilter(this);
    Guarded([this] {
        if (cxGrid->isEnabled()) {
            cxGrid->setFocus();
            if (vtParams->rowCount() > 0)
                cxGrid->setCurrentIndex(vtParams->index(0, colValue));
        }
    });
}

void TdlgQueryParams::hideEvent(QHideEvent *e)
{
    qApp->removeEventFilter(this);
    TdlgAnyModal::hideEvent(e);
}

bool TdlgQueryParams::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees keys before its controls: Enter is OK and Esc is Cancel anywhere in it.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !(w == this || isAncestorOf(w)))
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        btnOk->click();
        return true;
    }
    if (key == Qt::Key_Escape) {
        btnCancel->click();
        return true;
    }
    // The value's editor is always at hand: Backspace and Delete on a value clear it at once, as
    // they would in its open editor (a key for an open editor goes to the editor, not the grid).
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && w == cxGrid) {
        const QModelIndex cur = cxGrid->currentIndex();
        if (cur.isValid() && cur.column() == colValue && (cur.flags() & Qt::ItemIsEditable)) {
            vtParams->setData(cur, QString(), Qt::EditRole);
            cxGrid->edit(cur);
            return true;
        }
    }
    return false;
}
