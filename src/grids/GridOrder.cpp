#include "grids/GridOrder.h"

#include "platform/grid/DataGrid.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/UtilsBasics.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

TdlgGridOrder *dlgGridOrder = nullptr;

void EnsureDlgGridOrder()
{
    if (!dlgGridOrder)
        dlgGridOrder = new TdlgGridOrder();
}

void FreeDlgGridOrder()
{
    delete std::exchange(dlgGridOrder, nullptr);
}

namespace {
constexpr int FieldRole = Qt::UserRole + 1;
}

TdlgGridOrder::TdlgGridOrder(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgGridOrder"));
    setWindowTitle(QStringLiteral("Grid Column Ordering"));
    resize(667, 387 + 34);
    auto *grid = new QGridLayout(ClientArea());
    clbOrderBy = new QListWidget(ClientArea());
    clbOrderBy->setObjectName(QStringLiteral("clbOrderBy"));
    lbFields = new QListWidget(ClientArea());
    lbFields->setObjectName(QStringLiteral("lbFields"));
    lbFields->setSortingEnabled(true);
    auto *buttons = new QVBoxLayout;
    auto makeButton = [&](const QString &text, const char *name) {
        auto *b = new QToolButton(ClientArea());
        b->setText(text);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(40);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    SpeedButton2 = makeButton(QStringLiteral("<"), "SpeedButton2");
    SpeedButton1 = makeButton(QStringLiteral(">"), "SpeedButton1");
    SpeedButton3 = makeButton(QStringLiteral("up"), "SpeedButton3");
    SpeedButton4 = makeButton(QStringLiteral("down"), "SpeedButton4");
    buttons->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Order by (checked: descending)"), ClientArea()), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Available columns"), ClientArea()), 0, 2);
    grid->addWidget(clbOrderBy, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lbFields, 1, 2);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { MoveToOrder(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { MoveToAvailable(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { MoveUpDown(-1); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { MoveUpDown(1); });
    connect(lbFields, &QListWidget::itemDoubleClicked, this, [this] { MoveToOrder(); });
    connect(clbOrderBy, &QListWidget::itemDoubleClicked, this, [this] { MoveToAvailable(); });
}

void TdlgGridOrder::MoveToOrder()
{
    QListWidgetItem *it = lbFields->currentItem();
    if (!it)
        return;
    it = lbFields->takeItem(lbFields->row(it));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    clbOrderBy->addItem(it);
    clbOrderBy->setCurrentItem(it);
}

void TdlgGridOrder::MoveToAvailable()
{
    QListWidgetItem *it = clbOrderBy->currentItem();
    if (!it)
        return;
    it = clbOrderBy->takeItem(clbOrderBy->row(it));
    it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
    it->setData(Qt::CheckStateRole, QVariant());
    lbFields->addItem(it);
    lbFields->setCurrentItem(it);
}

void TdlgGridOrder::MoveUpDown(int ADelta)
{
    const int row = clbOrderBy->currentRow();
    const int to = row + ADelta;
    if (row < 0 || to < 0 || to >= clbOrderBy->count())
        return;
    QListWidgetItem *it = clbOrderBy->takeItem(row);
    clbOrderBy->insertItem(to, it);
    clbOrderBy->setCurrentItem(it);
}

void TdlgGridOrder::ShowToGrid(vgrid::DataGrid *AGridView)
{
    if (!AGridView || !AGridView->dataSource())
        return;
    vgrid::GridDataSource *src = AGridView->dataSource();
    clbOrderBy->clear();
    lbFields->clear();
    auto nameOf = [&](int f) { return f < src->fieldCount() ? src->field(f).name : AGridView->column(f).caption; };
    for (int f = 0; f < AGridView->columnCount(); ++f) {
        const vgrid::GridColumn &c = AGridView->column(f);
        // A column the server cannot order by would only end in an error.
        if (c.sortIndex >= 0 || !c.serverSortable || (f < src->fieldCount() && !src->field(f).isClientComparable()))
            continue;
        auto *it = new QListWidgetItem(nameOf(f));
        it->setData(FieldRole, f);
        lbFields->addItem(it);
    }
    for (const vgrid::SortSpec &s : AGridView->model()->sortSpecs()) {
        auto *it = new QListWidgetItem(nameOf(s.field));
        it->setData(FieldRole, s.field);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(s.order == vgrid::SortOrder::Descending ? Qt::Checked : Qt::Unchecked);
        clbOrderBy->addItem(it);
    }
    if (exec() != QDialog::Accepted)
        Abort();
    std::vector<vgrid::SortSpec> specs;
    for (int i = 0; i < clbOrderBy->count(); ++i) {
        const QListWidgetItem *it = clbOrderBy->item(i);
        specs.push_back({it->data(FieldRole).toInt(),
                         it->checkState() == Qt::Checked ? vgrid::SortOrder::Descending : vgrid::SortOrder::Ascending});
    }
    AGridView->sortBy(specs);
}
