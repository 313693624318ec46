#include "querybuilder/QBTableForm.h"

#include "connect/DictCache.h"
#include "querybuilder/QBContainer.h"
#include "querybuilder/QBJoin.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/OracleNames.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/WindowMessages.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

const char *const kColumnMime = "application/x-vorn-qb-column";

} // namespace

// ---- TQBCheckListBox

TQBCheckListBox::TQBCheckListBox(TQBTableForm *AForm) : QListWidget(AForm), FForm(AForm)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
}

int TQBCheckListBox::RowAt(const QPoint &APoint) const
{
    QListWidgetItem *it = itemAt(APoint);
    return it ? row(it) : -1;
}

QMimeData *TQBCheckListBox::MimeFor(int ARow) const
{
    auto *m = new QMimeData;
    m->setData(QString::fromLatin1(kColumnMime),
               QByteArray::number(quintptr(this)) + ':' + QByteArray::number(ARow));
    return m;
}

void TQBCheckListBox::mousePressEvent(QMouseEvent *e)
{
    FForm->raise();
    FForm->FDraggedItemIndex = RowAt(e->position().toPoint());
    FPressPos = e->position().toPoint();
    FPressed = e->button() == Qt::LeftButton;
    if (e->button() == Qt::RightButton) {
        setFocus();
        if (FForm->FDraggedItemIndex >= 0)
            setCurrentRow(FForm->FDraggedItemIndex);
    }
    QListWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        Guarded([this] { FForm->Container()->ActivateTable(FForm); });
}

void TQBCheckListBox::mouseMoveEvent(QMouseEvent *e)
{
    // No drag without a column row under the press.
    if (FPressed && FForm->FDraggedItemIndex >= 0
        && (e->position().toPoint() - FPressPos).manhattanLength() >= 5) {
        FPressed = false;
        auto *drag = new QDrag(this);
        drag->setMimeData(MimeFor(FForm->FDraggedItemIndex));
        drag->exec(Qt::LinkAction | Qt::CopyAction);
        return;
    }
    QListWidget::mouseMoveEvent(e);
}

void TQBCheckListBox::mouseReleaseEvent(QMouseEvent *e)
{
    FPressed = false;
    QListWidget::mouseReleaseEvent(e);
}

TQBCheckListBox *TQBCheckListBox::SourceOf(const QMimeData *AData, int &ARow) const
{
    if (!AData || !AData->hasFormat(QString::fromLatin1(kColumnMime)))
        return nullptr;
    const QList<QByteArray> parts = AData->data(QString::fromLatin1(kColumnMime)).split(':');
    if (parts.size() != 2)
        return nullptr;
    const quintptr id = parts[0].toULongLong();
    ARow = parts[1].toInt();
    // Only a list of this diagram is taken; the number is compared, never followed.
    TQBContainer *c = FForm->Container();
    for (int i = 0; i < c->TablesCount(); ++i)
        if (quintptr(c->Tables(i)->CheckListBox()) == id)
            return c->Tables(i)->CheckListBox();
    return nullptr;
}

void TQBCheckListBox::dragEnterEvent(QDragEnterEvent *e)
{
    int r = -1;
    if (SourceOf(e->mimeData(), r))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TQBCheckListBox::dragMoveEvent(QDragMoveEvent *e)
{
    int r = -1;
    if (SourceOf(e->mimeData(), r))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TQBCheckListBox::dropEvent(QDropEvent *e)
{
    int r = -1;
    TQBCheckListBox *source = SourceOf(e->mimeData(), r);
    if (!source || source == this)
        return;
    e->acceptProposedAction();
    const QPoint pos = e->position().toPoint();
    Guarded([&] { FForm->DropColumn(source, r, pos); });
}

void TQBCheckListBox::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    FForm->Container()->Invalidate();
}

void TQBCheckListBox::resizeEvent(QResizeEvent *e)
{
    QListWidget::resizeEvent(e);
    FForm->Container()->Invalidate();
}

void TQBCheckListBox::focusInEvent(QFocusEvent *e)
{
    QListWidget::focusInEvent(e);
    FForm->SetFocused(true);
}

void TQBCheckListBox::focusOutEvent(QFocusEvent *e)
{
    QListWidget::focusOutEvent(e);
    FForm->SetFocused(false);
}

void TQBCheckListBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        // The container removes the window that holds the focus when the message comes.
        PostWindowMessage(FForm->Container(), WM_PROCESS_DEL_KEY);
        return;
    }
    QListWidget::keyPressEvent(e);
}

// ---- TQBTableForm

namespace {
constexpr int kBorder = 4;
constexpr int kMinWidth = 80, kMinHeight = 50;
} // namespace

TQBTableForm::TQBTableForm(TQBContainer *AContainer) : QFrame(AContainer->Canvas()), FContainer(AContainer)
{
    // A sub-window, so that the size grip resizes this window and not the dialog.
    setWindowFlags(Qt::SubWindow);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    // A border wide enough to take hold of: the window is resized at its edges.
    lay->setContentsMargins(kBorder - 1, kBorder - 1, kBorder - 1, kBorder - 1);
    lay->setSpacing(0);
    setMouseTracking(true);
    FTitle = new QWidget(this);
    FTitle->setAutoFillBackground(true);
    auto *tl = new QVBoxLayout(FTitle);
    tl->setContentsMargins(3, 2, 3, 2);
    FTitleLabel = new QLabel(FTitle);
    FTitleLabel->setTextFormat(Qt::PlainText);
    tl->addWidget(FTitleLabel);
    FTitle->installEventFilter(this);
    FTitleLabel->installEventFilter(this);
    lay->addWidget(FTitle);
    FCheckListBox = new TQBCheckListBox(this);
    lay->addWidget(FCheckListBox, 1);
    auto *grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("grip"));
    grip->resize(10, 10);
    SetFocused(false);

    FPopupMenu = new QMenu(this);
    FMenuAddMasterDetail = FPopupMenu->addAction(QStringLiteral("Add related table ..."));
    FRelatedMenu = new QMenu(FPopupMenu);
    FMenuAddMasterDetail->setMenu(FRelatedMenu);
    FPopupMenu->addSeparator();
    FPopupMenu->addAction(QStringLiteral("Alias ..."), this, [this] { Guarded([this] { ShowAliasInput(); }); });
    FPopupMenu->addSeparator();
    FPopupMenu->addAction(QStringLiteral("Select All"), this, [this] { Guarded([this] { SelectAll(); }); });
    FPopupMenu->addAction(QStringLiteral("Unselect All"), this, [this] { Guarded([this] { UnselectAll(); }); });
    FPopupMenu->addSeparator();
    FPopupMenu->addAction(QStringLiteral("Sort Alphabetically"), this, [this] { Guarded([this] { SortAlphabetically(); }); });
    FPopupMenu->addAction(QStringLiteral("Default Order"), this, [this] { Guarded([this] { DefaultOrder(); }); });
    FPopupMenu->addSeparator();
    // The window of the menu goes, whichever window holds the focus.
    FPopupMenu->addAction(QStringLiteral("Remove Table"), this, [this] { FContainer->PostRemoveTable(this); });
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { FillRelatedMenu(); }); });
    connect(FCheckListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { FPopupMenu->popup(FCheckListBox->viewport()->mapToGlobal(p)); });
    connect(FCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        Guarded([this, it] { ItemChanged(it); });
    });
    resize(200, 250);
}

TQBTableForm::~TQBTableForm() = default;

void TQBTableForm::DoOnCreate(const QString &ATableOwner, const QString &ATableName)
{
    FTableOwner = ATableOwner;
    FTableName = ATableName;
    FTableAlias.clear();
    FTitleLabel->setText(Caption());
    FUpdating = true;
    FCheckListBox->clear();
    FColumns.clear();
    auto addRow = [this](std::unique_ptr<TColumnInfo> info) {
        auto *it = new QListWidgetItem(info->ColumnName());
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        if (!info->Nullable())
            it->setForeground(QColor(0, 0, 128));
        it->setData(Qt::UserRole, QVariant::fromValue<quintptr>(quintptr(info.get())));
        FColumns.push_back(std::move(info));
        FCheckListBox->addItem(it);
    };
    addRow(std::make_unique<TColumnInfo>(QStringLiteral("*"), QString(), true, -1));
    if (!frmMain || !frmMain->DictCache)
        throw EErrorMessage(QStringLiteral("The query builder needs a connection."));
    FTableCache = frmMain->DictCache->OpenTable(ATableOwner, ATableName, crmCheckDDLTime);
    const TObjectStringList<TFieldCache> &fields = FTableCache->FieldNames();
    // Every table and view has a column: none means it was dropped since the list was read.
    if (fields.Count() == 0)
        throw EErrorMessage(QStringLiteral("The table or view %1 does not exist (any more).")
                                .arg(QBSchemaPrefix(ATableOwner) + ATableName));
    for (int i = 0; i < fields.Count(); ++i) {
        const TFieldCache *f = fields.Objects(i);
        addRow(std::make_unique<TColumnInfo>(fields.Strings(i), f ? f->DataType : QString(), !(f && f->IsRequired), i));
    }
    FUpdating = false;
    const int rowHeight = FCheckListBox->sizeHintForRow(0) > 0 ? FCheckListBox->sizeHintForRow(0) : 16;
    const int top = FTitle->sizeHint().height() + 2;
    resize(200, std::min(250, rowHeight * FCheckListBox->count() + top + 7 + 2 * FCheckListBox->frameWidth()));
}

QString TQBTableForm::Caption() const
{
    return QBSchemaPrefix(FTableOwner) + FTableName + QStringLiteral("  ") + FTableAlias;
}

void TQBTableForm::SetTableAlias(const QString &AAlias)
{
    FTableAlias = AAlias;
    FTitleLabel->setText(Caption());
}

QString TQBTableForm::QuotedTableAliasOrName() const
{
    if (!FTableAlias.isEmpty())
        return QuoteIdentifier(FTableAlias);
    return QBSchemaPrefix(FTableOwner) + QuoteIdentifier(FTableName);
}

QString TQBTableForm::SelectedColumn() const
{
    const QList<QListWidgetItem *> sel = FCheckListBox->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

void TQBTableForm::SetSelectedColumn(const QString &AColumn)
{
    const int r = AColumn.isEmpty() ? -1 : RowOf(AColumn);
    if (r < 0) {
        FCheckListBox->clearSelection();
        FCheckListBox->setCurrentRow(-1);
        return;
    }
    FCheckListBox->setCurrentRow(r);
}

int TQBTableForm::ColumnCount() const
{
    return FCheckListBox->count();
}

TColumnInfo *TQBTableForm::Column(int AIndex) const
{
    QListWidgetItem *it = FCheckListBox->item(AIndex);
    return it ? reinterpret_cast<TColumnInfo *>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

int TQBTableForm::RowOf(const QString &AColumnName) const
{
    for (int i = 0; i < FCheckListBox->count(); ++i)
        if (QString::compare(FCheckListBox->item(i)->text(), AColumnName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TQBTableForm::IsChecked(int ARow) const
{
    QListWidgetItem *it = FCheckListBox->item(ARow);
    return it && it->checkState() == Qt::Checked;
}

QPoint TQBTableForm::GetItemPos(int AIndex, bool ALeft) const
{
    QListWidgetItem *it = FCheckListBox->item(AIndex);
    if (!it)
        return {};
    const QRect r = FCheckListBox->visualItemRect(it);
    QWidget *vp = FCheckListBox->viewport();
    const int x = ALeft ? 0 : vp->width();
    const int y = std::clamp(r.center().y(), 0, vp->height());
    return vp->mapTo(FContainer->Canvas(), QPoint(x, y));
}

void TQBTableForm::SetRowChecked(int ARow, bool AChecked)
{
    QListWidgetItem *it = FCheckListBox->item(ARow);
    if (it && (it->checkState() == Qt::Checked) != AChecked)
        it->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

void TQBTableForm::ItemChanged(QListWidgetItem *AItem)
{
    if (FUpdating)
        return;
    const int r = FCheckListBox->row(AItem);
    const bool checked = AItem->checkState() == Qt::Checked;
    // Every change is reported, with or without a selected row, so the grid never misses one.
    if (FContainer->OnSelectColumn)
        FContainer->OnSelectColumn(FContainer, this, r, checked);
    if (!checked)
        return;
    // "*" and the single columns exclude each other.
    if (AItem->text() == QLatin1String("*")) {
        for (int i = 0; i < FCheckListBox->count(); ++i)
            if (i != r && IsChecked(i))
                SetRowChecked(i, false);
    } else {
        for (int i = 0; i < FCheckListBox->count(); ++i)
            if (FCheckListBox->item(i)->text() == QLatin1String("*") && IsChecked(i))
                SetRowChecked(i, false);
    }
}

void TQBTableForm::SelectAll()
{
    for (int i = 0; i < FCheckListBox->count(); ++i)
        if (FCheckListBox->item(i)->text() == QLatin1String("*"))
            SetRowChecked(i, false);
    for (int i = 0; i < FCheckListBox->count(); ++i)
        if (FCheckListBox->item(i)->text() != QLatin1String("*"))
            SetRowChecked(i, true);
}

void TQBTableForm::UnselectAll()
{
    for (int i = 0; i < FCheckListBox->count(); ++i)
        SetRowChecked(i, false);
}

void TQBTableForm::SortAlphabetically()
{
    FCheckListBox->sortItems(Qt::AscendingOrder);
    FContainer->Invalidate();
}

void TQBTableForm::DefaultOrder()
{
    FUpdating = true;
    std::vector<QListWidgetItem *> items;
    while (FCheckListBox->count() > 0)
        items.push_back(FCheckListBox->takeItem(0));
    std::stable_sort(items.begin(), items.end(), [](QListWidgetItem *a, QListWidgetItem *b) {
        return reinterpret_cast<TColumnInfo *>(a->data(Qt::UserRole).value<quintptr>())->ColumnId()
               < reinterpret_cast<TColumnInfo *>(b->data(Qt::UserRole).value<quintptr>())->ColumnId();
    });
    for (QListWidgetItem *it : items)
        FCheckListBox->addItem(it);
    FUpdating = false;
    FContainer->Invalidate();
}

void TQBTableForm::FillRelatedMenu()
{
    if (FRelatedFilled || !FTableCache)
        return;
    FRelatedFilled = true;
    TQBWaitCursor wait;
    const auto &masters = FTableCache->MasterTables();
    const auto &details = FTableCache->DetailTables();
    for (const auto &m : masters) {
        const TFKeyInfo *k = m.Object.get();
        const QString owner = k->MasterOwner(), table = k->MasterTableName();
        FRelatedMenu->addAction(QBSchemaPrefix(owner) + table, this,
                                [this, owner, table] { Guarded([&] { AddRelated(owner, table, true); }); });
    }
    if (masters.Count() > 0)
        FRelatedMenu->addSeparator();
    for (const auto &d : details) {
        const TFKeyInfo *k = d.Object.get();
        const QString owner = k->DetailOwner(), table = k->DetailTableName();
        FRelatedMenu->addAction(QBSchemaPrefix(owner) + table, this,
                                [this, owner, table] { Guarded([&] { AddRelated(owner, table, false); }); });
    }
    if (masters.Count() == 0 && details.Count() == 0) {
        FMenuAddMasterDetail->setMenu(nullptr);
        connect(FMenuAddMasterDetail, &QAction::triggered, this, [] {
            Guarded([] {
                ShellServices().MessageBox(TShellServices::MsgInformation, QStringLiteral("Information"),
                                           QStringLiteral("There are no foreign keys related to this table."), 0);
            });
        });
    }
}

void TQBTableForm::AddRelated(const QString &AOwner, const QString &ATable, bool AMaster)
{
    TQBWaitCursor wait;
    int left = AMaster ? x() - (width() + 50) : x() + (width() + 50);
    int top = y();
    if (left < 0 || top < 0)
        left = top = -1;
    FContainer->AddTableShape(AOwner, ATable, left, top);
}

void TQBTableForm::ShowAliasInput()
{
    QInputDialog d(this);
    d.setWindowTitle(QStringLiteral("Alias for Table"));
    d.setLabelText(FTableName);
    d.setTextValue(FTableAlias);
    if (ExecDialog(d) != QDialog::Accepted)
        return;
    const QString alias = d.textValue().trimmed();
    FContainer->CheckAlias(this, alias);
    SetTableAlias(alias);
    FContainer->AliasChanged(this, alias);
}

void TQBTableForm::DropColumn(TQBCheckListBox *ASource, int ASourceRow, const QPoint &APos)
{
    if (ASource == FCheckListBox)
        return;
    const int r = FCheckListBox->RowAt(APos);
    if (r < 0 || ASourceRow < 0 || ASourceRow >= ASource->count())
        throw EErrorMessage(QStringLiteral("Please drop to a column"));
    FContainer->AddHandJoin(this, r, ASource->Form(), ASourceRow);
}

void TQBTableForm::SetFocused(bool AFocused)
{
    QPalette p = FTitle->palette();
    p.setColor(QPalette::Window, palette().color(AFocused ? QPalette::Highlight : QPalette::Button));
    p.setColor(QPalette::WindowText, palette().color(AFocused ? QPalette::HighlightedText : QPalette::WindowText));
    FTitle->setPalette(p);
    FTitleLabel->setPalette(p);
    if (AFocused) {
        FContainer->SetCurrentJoin(nullptr);
        FContainer->SetCurrentTable(this);
    } else {
        FCheckListBox->clearSelection();
        if (FContainer->CurrentTable() == this)
            FContainer->SetCurrentTable(nullptr);
    }
    FContainer->Invalidate();
}

void TQBTableForm::moveEvent(QMoveEvent *e)
{
    QFrame::moveEvent(e);
    FContainer->Invalidate();
}

void TQBTableForm::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    if (auto *grip = findChild<QSizeGrip *>(QStringLiteral("grip")))
        grip->move(width() - grip->width() - 1, height() - grip->height() - 1);
    FContainer->Invalidate();
}

Qt::Edges TQBTableForm::EdgesAt(const QPoint &APos) const
{
    Qt::Edges edges;
    if (APos.x() < kBorder)
        edges |= Qt::LeftEdge;
    if (APos.x() >= width() - kBorder)
        edges |= Qt::RightEdge;
    if (APos.y() < kBorder)
        edges |= Qt::TopEdge;
    if (APos.y() >= height() - kBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void TQBTableForm::mousePressEvent(QMouseEvent *e)
{
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || !edges) {
        QFrame::mousePressEvent(e);
        return;
    }
    FResizeEdges = edges;
    FResizeStart = e->globalPosition().toPoint();
    FResizeFrom = geometry();
    e->accept();
}

void TQBTableForm::mouseMoveEvent(QMouseEvent *e)
{
    if (!FResizeEdges) {
        // The cursor tells where a border can be taken hold of.
        const Qt::Edges edges = EdgesAt(e->position().toPoint());
        const bool h = edges & (Qt::LeftEdge | Qt::RightEdge), v = edges & (Qt::TopEdge | Qt::BottomEdge);
        const bool fall = (edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge);
        if (h && v)
            setCursor(fall ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (h || v)
            setCursor(h ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            unsetCursor();
        QFrame::mouseMoveEvent(e);
        return;
    }
    const QPoint d = e->globalPosition().toPoint() - FResizeStart;
    QRect r = FResizeFrom;
    if (FResizeEdges & Qt::LeftEdge)
        r.setLeft(std::min(r.left() + d.x(), r.right() - kMinWidth));
    if (FResizeEdges & Qt::RightEdge)
        r.setRight(std::max(r.right() + d.x(), r.left() + kMinWidth));
    if (FResizeEdges & Qt::TopEdge)
        r.setTop(std::min(r.top() + d.y(), r.bottom() - kMinHeight));
    if (FResizeEdges & Qt::BottomEdge)
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinHeight));
    // Never beyond the diagram's top left corner.
    if (r.left() < 0)
        r.setLeft(0);
    if (r.top() < 0)
        r.setTop(0);
    setGeometry(r);
    e->accept();
}

void TQBTableForm::mouseReleaseEvent(QMouseEvent *e)
{
    if (FResizeEdges && e->button() == Qt::LeftButton) {
        FResizeEdges = {};
        e->accept();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}

bool TQBTableForm::eventFilter(QObject *o, QEvent *e)
{
    if (o != FTitle && o != FTitleLabel)
        return QFrame::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        raise();
        FCheckListBox->setFocus();
        Guarded([this] { FContainer->ActivateTable(this); });
        if (me->button() == Qt::LeftButton) {
            FTitleDrag = true;
            FDragOffset = me->globalPosition().toPoint() - pos();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (FTitleDrag) {
            const QPoint p = static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - FDragOffset;
            move(std::max(0, p.x()), std::max(0, p.y()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        FTitleDrag = false;
        break;
    case QEvent::MouseButtonDblClick:
        FTitleDrag = false;
        Guarded([this] { ShowAliasInput(); });
        return true;
    default:
        break;
    }
    return QFrame::eventFilter(o, e);
}
