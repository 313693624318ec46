#include "grids/GridFrame.h"

#include "grids/GridHints.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraQuery.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/StyleIcons.h"
#include "shell/base/Utils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TWaitCursor::TWaitCursor()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FSet = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (FSet)
        QApplication::restoreOverrideCursor();
}

TGridFramePages MakeGridFramePages(QWidget *AParent)
{
    TGridFramePages p;
    p.View = new QTabWidget(AParent);
    p.View->setObjectName(QStringLiteral("pcView"));
    p.View->setTabPosition(QTabWidget::South);
    p.Grid = new QWidget(p.View);
    p.Grid->setObjectName(QStringLiteral("tsGridView"));
    p.Record = new QWidget(p.View);
    p.Record->setObjectName(QStringLiteral("tsRecordView"));
    p.Text = new QWidget(p.View);
    p.Text->setObjectName(QStringLiteral("tsTextView"));
    p.View->addTab(p.Grid, QStringLiteral("Grid View"));
    p.View->addTab(p.Record, QStringLiteral("Record View"));
    p.View->addTab(p.Text, QStringLiteral("Text View"));
    return p;
}

void FillPage(QWidget *APage, QWidget *AChild)
{
    auto *l = new QVBoxLayout(APage);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(AChild);
}

QToolButton *AddNavigatorButton(QWidget *ABar, QHBoxLayout *ALayout, const QString &AName, QAction *AAction,
                                QStyle::StandardPixmap AIcon)
{
    auto *b = new QToolButton(ABar);
    b->setObjectName(AName);
    b->setAutoRaise(true);
    const QIcon icon = DeferredStandardIcon(ABar->style(), AIcon);
    if (AAction) {
        AAction->setIcon(icon);
        b->setDefaultAction(AAction);
    } else {
        b->setIcon(icon);
    }
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ALayout->addWidget(b);
    return b;
}

namespace {
QString FilterLiteral(const QString &AText)
{
    return QLatin1Char('\'') + QString(AText).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

QString GridFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria,
                             const std::function<QString(const QString &)> &ALikeText,
                             const std::function<QString(const QString &)> &AFieldName)
{
    QStringList parts;
    for (const vgrid::FilterCriterion &c : ACriteria) {
        const QString name = AFieldName(c.fieldName);
        const vgrid::FilterCondition &k = c.condition;
        const QString value = k.number ? k.operand.trimmed() : FilterLiteral(k.operand);
        switch (k.op) {
        case vgrid::FilterOp::None: break;
        case vgrid::FilterOp::Equal: parts << name + QStringLiteral(" = ") + value; break;
        case vgrid::FilterOp::NotEqual: parts << name + QStringLiteral(" <> ") + value; break;
        case vgrid::FilterOp::Less: parts << name + QStringLiteral(" < ") + value; break;
        case vgrid::FilterOp::LessEqual: parts << name + QStringLiteral(" <= ") + value; break;
        case vgrid::FilterOp::Greater: parts << name + QStringLiteral(" > ") + value; break;
        case vgrid::FilterOp::GreaterEqual: parts << name + QStringLiteral(" >= ") + value; break;
        case vgrid::FilterOp::Like:
            parts << name + QStringLiteral(" LIKE ") + FilterLiteral(ALikeText(k.operand));
            break;
        case vgrid::FilterOp::NotLike:
            parts << QStringLiteral("NOT (") + name + QStringLiteral(" LIKE ") + FilterLiteral(ALikeText(k.operand)) +
                         QLatin1Char(')');
            break;
        case vgrid::FilterOp::Contains:
            parts << name + QStringLiteral(" LIKE ") +
                         FilterLiteral(QLatin1Char('*') + ALikeText(k.operand) + QLatin1Char('*'));
            break;
        case vgrid::FilterOp::IsNull: parts << name + QStringLiteral(" IS NULL"); break;
        case vgrid::FilterOp::IsNotNull: parts << name + QStringLiteral(" IS NOT NULL"); break;
        }
        if (c.values) {
            QStringList alternatives, list;
            QStringList sorted(c.values->begin(), c.values->end());
            sorted.sort();
            for (const QString &v : sorted) {
                if (v.isEmpty())
                    alternatives << name + QStringLiteral(" IS NULL");
                else
                    list << FilterLiteral(v);
            }
            if (!list.isEmpty())
                alternatives.prepend(name + QStringLiteral(" IN (") + list.join(QStringLiteral(", ")) + QLatin1Char(')'));
            if (alternatives.isEmpty())
                parts << name + QStringLiteral(" IS NULL AND ") + name + QStringLiteral(" IS NOT NULL");
            else
                parts << (alternatives.size() == 1 ? alternatives.first()
                                                   : QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) +
                                                         QLatin1Char(')'));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

void SetDataSetFilter(oda::TOraQuery &AQuery, const QString &AExpression)
{
    const bool nonBlocking = AQuery.NonBlocking();
    AQuery.DisableControls();
    AQuery.SetNonBlocking(false);
    struct Restore
    {
        oda::TOraQuery &q;
        bool nb;
        ~Restore()
        {
            q.EnableControls();
            q.SetNonBlocking(nb);
        }
    } restore{AQuery, nonBlocking};
    if (!AExpression.isEmpty()) {
        AQuery.SetFilter(AExpression);
        AQuery.SetFiltered(true);
    } else {
        AQuery.SetFiltered(false);
        AQuery.SetFilter(QString());
    }
}

void ReopenWithOrderBy(oda::TOraQuery &AQuery, const QString &AOrderBy, bool &AChanging,
                       const std::function<void()> &AOpen)
{
    AChanging = true;
    AQuery.DisableControls();
    struct Restore
    {
        oda::TOraQuery &q;
        bool &changing;
        ~Restore()
        {
            changing = false;
            q.EnableControls();
        }
    } restore{AQuery, AChanging};
    // The rows the user filtered stay filtered in the new order.
    const QString rowFilter = AQuery.Filter();
    const bool filtered = AQuery.Filtered();
    AQuery.Close();
    AQuery.SetOrderBy(AOrderBy);
    AQuery.SetNonBlocking(false);
    AOpen();
    if (filtered && !AQuery.Filtered() && AQuery.Active()) {
        AQuery.SetFilter(rowFilter);
        AQuery.SetFiltered(true);
    }
}

int GridFieldDisplayWidth(oda::TFieldType AType, int ALength)
{
    int w = 0;
    switch (AType) {
    case oda::TFieldType::String:
    case oda::TFieldType::WideString:
    case oda::TFieldType::FixedChar:
    case oda::TFieldType::FixedWideChar:
        w = ALength > 50 ? ALength * 2 / 3 : ALength;
        break;
    case oda::TFieldType::Memo:
    case oda::TFieldType::WideMemo:
        w = 250;
        break;
    case oda::TFieldType::Timestamp:
    case oda::TFieldType::Integer:
    case oda::TFieldType::LargeInt:
    case oda::TFieldType::Float:
    case oda::TFieldType::Number:
        w = 180;
        break;
    default:
        w = ALength;
        break;
    }
    return std::clamp(w, 8, 250);
}

bool ConfirmInMemoryMode(QCheckBox *ABox, const QString &AWarning)
{
    if (!ABox->isChecked())
        return true;
    if (ShowWarningOnce(AWarning, true, QStringLiteral("HideInMemoryWarning")) != mrCancel)
        return true;
    ABox->setChecked(false);
    return false;
}

THintTimers MakeHintTimers(QObject *AOwner, std::function<void()> AShow, std::function<void()> AHide)
{
    QTimer *show = new QTimer(AOwner);
    show->setObjectName(QStringLiteral("TimerShowHint"));
    show->setInterval(HintShowDelayMs);
    show->setSingleShot(true);
    QTimer *hide = new QTimer(AOwner);
    hide->setObjectName(QStringLiteral("TimerHideHint"));
    hide->setInterval(HintHideDelayMs);
    hide->setSingleShot(true);
    QObject::connect(show, &QTimer::timeout, AOwner, [AShow] { Guarded(AShow); });
    QObject::connect(hide, &QTimer::timeout, AOwner, [AHide] { Guarded(AHide); });
    return {show, hide};
}

void RunNavigatorCommand(oda::TOraDataSet &ADataSet, int ATag, const std::function<void()> &ALast,
                         const std::function<void()> &ADelete)
{
    switch (ATag) {
    case 1: ADataSet.First(); break;
    case 2: ADataSet.Prior(); break;
    case 3: ADataSet.Next(); break;
    case 4: {
        TWaitCursor cursor;
        ALast();
        break;
    }
    case 5: ADataSet.Insert(); break;
    case 6: ADelete(); break;
    case 7: ADataSet.Edit(); break;
    case 8: ADataSet.Post(); break;
    case 9: ADataSet.Cancel(); break;
    default: break;
    }
}

void OpenRaisingKeptError(oda::TOraDataSet &ADataSet, std::exception_ptr &AKept, const std::function<void()> &AAfter)
{
    AKept = nullptr;
    try {
        ADataSet.Open();
    } catch (...) {
        AKept = nullptr;
        if (AAfter)
            AAfter();
        throw;
    }
    if (AAfter)
        AAfter();
    if (std::exception_ptr e = std::exchange(AKept, nullptr))
        std::rethrow_exception(e);
}

void StopRunningQuery(oda::TOraQuery *AQuery)
{
    if (AQuery && AQuery->Executing()) {
        AQuery->BreakExec();
        AQuery->WaitForWorker();
    }
}

void RemoveEventFilters(std::vector<QPointer<QWidget>> &AWatched, QObject *AFilter)
{
    for (const QPointer<QWidget> &w : AWatched)
        if (w)
            w->removeEventFilter(AFilter);
    AWatched.clear();
}

bool HintArmingAllowed(const QMouseEvent &AMove)
{
    return AMove.buttons() == Qt::NoButton && !QApplication::activePopupWidget();
}

bool IsBlobClassType(oda::TFieldType AType)
{
    switch (AType) {
    case oda::TFieldType::Memo:
    case oda::TFieldType::WideMemo:
    case oda::TFieldType::OraBlob:
    case oda::TFieldType::OraClob:
    case oda::TFieldType::Blob:
        return true;
    default:
        return false;
    }
}

void MakeNavigatorActions(QWidget *AOwner, const QString &AInsertName, std::function<void(int)> ARun,
                          const std::array<QAction **, 9> &AInto)
{
    struct Def
    {
        const char *name, *text, *hint;
        QStyle::StandardPixmap icon;
    };
    static const Def defs[] = {{"actFirst", "&First", "First record", QStyle::SP_MediaSkipBackward},
                               {"actPrior", "&Prior", "Prior record", QStyle::SP_MediaSeekBackward},
                               {"actNext", "&Next", "Next record", QStyle::SP_MediaSeekForward},
                               {"actLast", "&Last", "Last record", QStyle::SP_MediaSkipForward},
                               {nullptr, "&Insert", "Insert record", QStyle::SP_FileDialogNewFolder},
                               {"actDelete", "&Delete", "Delete record", QStyle::SP_TrashIcon},
                               {"actEdit", "&Edit", "Edit", QStyle::SP_FileDialogDetailedView},
                               {"actPost", "&Post", "Post changes", QStyle::SP_DialogApplyButton},
                               {"actCancel", "&Cancel", "Cancel", QStyle::SP_DialogCancelButton}};
    for (int i = 0; i < 9; ++i) {
        const Def &d = defs[i];
        auto *a = new QAction(QString::fromLatin1(d.text), AOwner);
        a->setObjectName(d.name ? QString::fromLatin1(d.name) : AInsertName);
        a->setToolTip(QString::fromLatin1(d.hint));
        a->setData(i + 1);
        a->setIcon(DeferredStandardIcon(AOwner->style(), d.icon));
        QObject::connect(a, &QAction::triggered, AOwner, [ARun, tag = i + 1] { Guarded([&] { ARun(tag); }); });
        *AInto[size_t(i)] = a;
    }
}

QAction *MakeExcelAction(QWidget *AOwner, std::function<void()> ARun)
{
    auto *a = new QAction(QStringLiteral("Excel Export"), AOwner);
    a->setObjectName(QStringLiteral("actExcel"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    AOwner->addAction(a);
    QObject::connect(a, &QAction::triggered, AOwner, [ARun] { Guarded(ARun); });
    return a;
}

void HideHintAndStopTimers(QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint, bool AClear)
{
    if (!AShow)
        return;
    AShow->stop();
    AHide->stop();
    AHint->HideHint();
    if (AClear)
        AHint->Clear();
}

void ArmHintTarget(THintTarget &ATarget, int ACode, int ARecordIndex, int AItemIndex,
                   const std::optional<vgrid::GridHit> &AHit, QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint)
{
    ATarget.Code = ACode;
    HideHintAndStopTimers(AShow, AHide, AHint, true);
    ATarget.GridHit = AHit;
    ATarget.RecordIndex = ARecordIndex;
    ATarget.ItemIndex = AItemIndex;
    ATarget.Displayed = true;
    AShow->start();
}

void UseFrameHints(vgrid::DataGrid *AGrid, vgrid::RecordView *ARecord)
{
    AGrid->options().builtInHints = false;
    AGrid->applyOptions();
    ARecord->recordModel()->setBuiltInHints(false);
}

void WatchForHints(QObject *AFilter, vgrid::DataGrid *AGrid, vgrid::RecordView *ARecord, QWidget *AFrame,
                   std::vector<QPointer<QWidget>> &AWatched)
{
    const std::vector<QWidget *> watched = {AGrid->view()->viewport(),
                                            AGrid->header()->viewport(),
                                            AGrid->view()->verticalHeader()->viewport(),
                                            AGrid,
                                            ARecord->viewport(),
                                            ARecord,
                                            AFrame};
    for (QWidget *w : watched) {
        w->setMouseTracking(true);
        w->installEventFilter(AFilter);
        AWatched.emplace_back(w);
    }
}

void DropHintTarget(THintTarget &ATarget, QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint)
{
    HideHintAndStopTimers(AShow, AHide, AHint, true);
    ATarget.Displayed = false;
    ATarget.Code = 0;
}

int RecordViewFieldAt(vgrid::RecordView *ARecord, const QPoint &AViewportPos, QModelIndex &AIndex)
{
    AIndex = ARecord->indexAt(AViewportPos);
    const int recordRow = AIndex.isValid() ? ARecord->recordModel()->rowAt(AIndex) : -1;
    const auto &rows = ARecord->recordModel()->rows();
    if (recordRow < 0 || recordRow >= int(rows.size()))
        return -1;
    const int field = rows[size_t(recordRow)].field;
    const vgrid::GridDataSource *src = ARecord->dataSource();
    return src && field >= 0 && field < src->fieldCount() ? field : -1;
}
