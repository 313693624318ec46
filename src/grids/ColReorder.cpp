#include "grids/ColReorder.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/UtilsBasics.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TdlgColReorder *dlgColReorder = nullptr;

void EnsureDlgColReorder()
{
    if (!dlgColReorder)
        dlgColReorder = new TdlgColReorder();
}

void FreeDlgColReorder()
{
    delete std::exchange(dlgColReorder, nullptr);
}

TdlgColReorder::TdlgColReorder(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgColReorder"));
    setWindowTitle(QStringLiteral("Arrange Columns"));
    resize(342, 513 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    clbFields = new QListWidget(ClientArea());
    clbFields->setObjectName(QStringLiteral("clbFields"));
    clbFields->setDragDropMode(QAbstractItemView::InternalMove);
    clbFields->setDefaultDropAction(Qt::MoveAction);
    clbFields->viewport()->installEventFilter(this);
    lay->addWidget(clbFields, 1);
    auto *bottom = new QWidget(ClientArea());
    auto *grid = new QGridLayout(bottom);
    btnDefaultOrder = new QPushButton(QStringLiteral("Default order"), bottom);
    btnSortAlpha = new QPushButton(QStringLiteral("Sort alphabetically"), bottom);
    btnSelectAll = new QPushButton(QStringLiteral("Select all"), bottom);
    btnUnselectAll = new QPushButton(QStringLiteral("Unselect all"), bottom);
    btnDefaultOrder->setObjectName(QStringLiteral("btnDefaultOrder"));
    btnSortAlpha->setObjectName(QStringLiteral("btnSortAlpha"));
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnUnselectAll->setObjectName(QStringLiteral("btnUnselectAll"));
    for (QPushButton *b : {btnDefaultOrder, btnSortAlpha, btnSelectAll, btnUnselectAll})
        b->setAutoDefault(false);
    grid->addWidget(btnDefaultOrder, 0, 0);
    grid->addWidget(btnSortAlpha, 0, 1);
    grid->addWidget(btnSelectAll, 1, 0);
    grid->addWidget(btnUnselectAll, 1, 1);
    auto *hint = new QLabel(QStringLiteral("Uncheck columns to hide them from the grid. Arrange\n"
                                           "columns by drag-drop appropriate field names."),
                            bottom);
    grid->addWidget(hint, 2, 0, 1, 2);
    lay->addWidget(bottom);
    btnOk->setText(QStringLiteral("Close"));
    btnCancel->hide();

    connect(btnDefaultOrder, &QPushButton::clicked, this, [this] { Guarded([this] { btnDefaultOrderClick(); }); });
    connect(btnSortAlpha, &QPushButton::clicked, this, [this] { Guarded([this] { btnSortAlphaClick(); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { Guarded([this] { mnuSelectAllClick(); }); });
    connect(btnUnselectAll, &QPushButton::clicked, this, [this] { Guarded([this] { mnuUnselectAllClick(); }); });
    connect(clbFields, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        if (FFilling)
            return;
        Guarded([&] { ApplyEntry(clbFields->row(it), true); });
    });
}

bool TdlgColReorder::eventFilter(QObject *o, QEvent *e)
{
    if (o == clbFields->viewport()) {
        if (e->type() == QEvent::DragEnter) {
            QListWidgetItem *it = clbFields->currentItem();
            FDragedIndex = it ? clbFields->row(it) : -1;
            FDraggedName = it ? it->text() : QString();
            FDraggedChecked = it && it->checkState() == Qt::Checked;
        } else if (e->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(e);
            if (FDragedIndex >= 0) {
                int to = clbFields->indexAt(drop->position().toPoint()).row();
                if (to < 0)
                    to = drop->position().y() > 0 ? clbFields->count() - 1 : 0;
                const int from = FDragedIndex;
                FDragedIndex = -1;
                Guarded([&] { MoveEntry(from, to); });
            }
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
    }
    return TdlgAnyModal::eventFilter(o, e);
}

void TdlgColReorder::MoveEntry(int AFrom, int ATo)
{
    if (AFrom < 0 || AFrom >= clbFields->count())
        return;
    ATo = std::clamp(ATo, 0, clbFields->count() - 1);
    FFilling = true;
    QListWidgetItem *it = clbFields->takeItem(AFrom);
    clbFields->insertItem(ATo, it);
    clbFields->setCurrentItem(it);
    FFilling = false;
    ApplyEntry(ATo, true);
}

void TdlgColReorder::ApplyEntry(int ARow, bool AFocus)
{
    if (ARow < 0 || ARow >= clbFields->count() || !FGridView)
        return;
    const QListWidgetItem *it = clbFields->item(ARow);
    const bool visible = it->checkState() == Qt::Checked;
    if (FDataset) {
        if (oda::TOraField *f = FDataset->FindField(it->text())) {
            f->SetIndex(ARow);
            f->SetVisible(visible);
        }
    }
    const int field = FGridView->columnByName(it->text());
    if (field < 0)
        return;
    FGridView->moveColumn(field, ARow);
    FGridView->setColumnVisible(field, visible);
    if (AFocus && visible)
        FGridView->setFocusedField(field);
}

void TdlgColReorder::ApplyAll()
{
    for (int i = 0; i < clbFields->count(); ++i)
        ApplyEntry(i, false);
}

void TdlgColReorder::ShowToGridView(vgrid::DataGrid *AView)
{
    if (!AView)
        return;
    FGridView = AView;
    auto *ods = qobject_cast<vgrid::OdaGridSource *>(AView->dataSource());
    FDataset = ods ? ods->dataSet() : nullptr;
    {
        FFilling = true;
        clbFields->setUpdatesEnabled(false);
        if (FDataset)
            FDataset->DisableControls();
        struct TDone {
            TdlgColReorder *d;
            ~TDone()
            {
                if (d->FDataset)
                    d->FDataset->EnableControls();
                d->clbFields->setUpdatesEnabled(true);
                d->FFilling = false;
            }
        } done{this};
        clbFields->clear();
        std::vector<int> fields;
        for (int f = 0; f < AView->columnCount(); ++f)
            fields.push_back(f);
        std::stable_sort(fields.begin(), fields.end(),
                         [&](int a, int b) { return AView->visualIndex(a) < AView->visualIndex(b); });
        vgrid::GridDataSource *src = AView->dataSource();
        for (int f : fields) {
            auto *it = new QListWidgetItem(src && f < src->fieldCount() ? src->field(f).name : AView->column(f).caption);
            it->setFlags((it->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
            it->setCheckState(AView->isColumnVisible(f) ? Qt::Checked : Qt::Unchecked);
            clbFields->addItem(it);
        }
    }
    if (exec() != QDialog::Accepted)
        Abort();
}

int TdlgColReorder::TablePosition(const QString &AName) const
{
    vgrid::GridDataSource *src = FGridView ? FGridView->dataSource() : nullptr;
    if (!src)
        return -1;
    const int f = src->fieldIndex(AName);
    if (f < 0)
        return -1;
    bool tagged = false;
    for (int i = 0; i < src->fieldCount() && !tagged; ++i)
        tagged = src->field(i).tag >= 4096;
    // Grids whose fields carry no table position keep the order of the statement.
    return tagged ? src->field(f).tag / 4096 : f;
}

void TdlgColReorder::Reorder(const std::function<void()> &AReorder)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FFilling = true;
    clbFields->setUpdatesEnabled(false);
    if (FDataset)
        FDataset->DisableControls();
    struct TDone {
        TdlgColReorder *d;
        ~TDone()
        {
            if (d->FDataset)
                d->FDataset->EnableControls();
            d->clbFields->setUpdatesEnabled(true);
            d->FFilling = false;
            QGuiApplication::restoreOverrideCursor();
        }
    } done{this};
    FDraggedName = clbFields->currentItem() ? clbFields->currentItem()->text() : QString();
    AReorder();
    ApplyAll();
    clbFields->setFocus();
    const QList<QListWidgetItem *> found = clbFields->findItems(FDraggedName, Qt::MatchExactly);
    if (!found.isEmpty())
        clbFields->setCurrentItem(found.front());
}

void TdlgColReorder::btnSortAlphaClick()
{
    Reorder([this] {
        QList<QListWidgetItem *> items;
        while (clbFields->count() > 0)
            items << clbFields->takeItem(0);
        std::stable_sort(items.begin(), items.end(), [](const QListWidgetItem *a, const QListWidgetItem *b) {
            return QString::compare(a->text(), b->text(), Qt::CaseSensitive) < 0;
        });
        for (QListWidgetItem *it : items)
            clbFields->addItem(it);
    });
}

void TdlgColReorder::btnDefaultOrderClick()
{
    Reorder([this] {
        const int n = clbFields->count();
        auto swapRows = [&](int a, int b) {
            if (a == b)
                return;
            const int lo = std::min(a, b), hi = std::max(a, b);
            QListWidgetItem *h = clbFields->takeItem(hi);
            QListWidgetItem *l = clbFields->takeItem(lo);
            clbFields->insertItem(lo, h);
            clbFields->insertItem(hi, l);
        };
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                if (TablePosition(clbFields->item(j)->text()) == i)
                    swapRows(i, j);
    });
}

void TdlgColReorder::SetAllChecked(bool AOn)
{
    Reorder([this, AOn] {
        for (int i = 0; i < clbFields->count(); ++i)
            clbFields->item(i)->setCheckState(AOn ? Qt::Checked : Qt::Unchecked);
    });
}

void TdlgColReorder::mnuSelectAllClick()
{
    SetAllChecked(true);
}

void TdlgColReorder::mnuUnselectAllClick()
{
    SetAllChecked(false);
}

void TdlgColReorder::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    clbFields->setFocus();
}
