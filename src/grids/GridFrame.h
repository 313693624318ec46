// What the table grid frame and the result frame both do around their data grid: the wait
// cursor, the view pages, the navigator buttons, the grid's filter and sort carried to the data
// set, the switch to in-memory mode, the hint timers and the first error of a data-set handler.
#pragma once
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFilter.h"
#include "platform/oda/OraFields.h"

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStyle>
#include <array>
#include <exception>
#include <optional>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QMouseEvent;
class QObject;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace vgrid {
class HintWindow;
class RecordView;
}
namespace oda {
class TOraDataSet;
class TOraQuery;
}

// The wait cursor for the length of a scope, restored also when the scope is left by an exception.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool FSet = false;
};

// Runs AFn and keeps its exception, when none is kept yet: data-set handlers run inside a signal,
// which no exception may leave; the caller raises the kept one once the data set has returned.
template <class F>
void KeepFirstError(std::exception_ptr &AFirst, F &&AFn)
{
    try {
        AFn();
    } catch (...) {
        if (!AFirst)
            AFirst = std::current_exception();
    }
}

// The pages "Grid View", "Record View" and "Text View" at the bottom of a frame.
struct TGridFramePages
{
    QTabWidget *View = nullptr;
    QWidget *Grid = nullptr, *Record = nullptr, *Text = nullptr;
};
TGridFramePages MakeGridFramePages(QWidget *AParent);
// Puts AChild as the only widget of APage.
void FillPage(QWidget *APage, QWidget *AChild);

// Memo and LOB field types (the server cannot compare their values).
bool IsBlobClassType(oda::TFieldType AType);

// A navigator button of an action. The icon goes on the action, so that the button keeps it
// whenever the action changes (a button takes its default action's icon then).
QToolButton *AddNavigatorButton(QWidget *ABar, QHBoxLayout *ALayout, const QString &AName, QAction *AAction,
                                QStyle::StandardPixmap AIcon);

// The grid's filter criteria as the data set's client filter expression. ALikeText turns a LIKE
// operand typed in the grid into the data set's wildcards; AFieldName writes a field's name.
QString GridFilterExpression(const std::vector<vgrid::FilterCriterion> &ACriteria,
                             const std::function<QString(const QString &)> &ALikeText,
                             const std::function<QString(const QString &)> &AFieldName);
// Sets (or, for an empty expression, clears) the data set's client filter in one step, fetching
// at once whatever the filter needs.
void SetDataSetFilter(oda::TOraQuery &AQuery, const QString &AExpression);
// Runs the query again with another ORDER BY, under one DisableControls, keeping its client
// filter; AOpen opens it the frame's way. AChanging is true meanwhile.
void ReopenWithOrderBy(oda::TOraQuery &AQuery, const QString &AOrderBy, bool &AChanging,
                       const std::function<void()> &AOpen);
// The field's text width in characters for a grid column, by type and length (8 to 250).
int GridFieldDisplayWidth(oda::TFieldType AType, int ALength);

// The in-memory check box was clicked: asks for the switch on (the warning may be silenced);
// false, with the box unticked again, when the user cancels.
bool ConfirmInMemoryMode(QCheckBox *ABox, const QString &AWarning);

// The two single-shot hint timers of a frame, named as the frame's, calling AShow and AHide.
struct THintTimers
{
    QTimer *Show, *Hide;
};
THintTimers MakeHintTimers(QObject *AOwner, std::function<void()> AShow, std::function<void()> AHide);

// The navigator's actions, enabled by a frame's action state (any struct with the members
// First ... Cancel).
struct TNavigatorActions
{
    QAction *First, *Prior, *Next, *Last, *Insert, *Delete, *Edit, *Post, *Cancel;
};
template <class TState>
void EnableNavigator(const TNavigatorActions &AActions, const TState &AState)
{
    AActions.First->setEnabled(AState.First);
    AActions.Prior->setEnabled(AState.Prior);
    AActions.Next->setEnabled(AState.Next);
    AActions.Last->setEnabled(AState.Last);
    AActions.Insert->setEnabled(AState.Insert);
    AActions.Delete->setEnabled(AState.Delete);
    AActions.Edit->setEnabled(AState.Edit);
    AActions.Post->setEnabled(AState.Post);
    AActions.Cancel->setEnabled(AState.Cancel);
}
// The nine navigator actions (First ... Cancel, tags 1 to 9, put into AInto in that order) with
// their captions, hints and icons; AInsertName names the insert action. Each runs ARun with its
// tag, guarded.
void MakeNavigatorActions(QWidget *AOwner, const QString &AInsertName, std::function<void(int)> ARun,
                          const std::array<QAction **, 9> &AInto);
// "Excel Export" with Ctrl+Shift+E inside AOwner, running ARun guarded.
QAction *MakeExcelAction(QWidget *AOwner, std::function<void()> ARun);
// The navigator command of a tag (1 First, 2 Prior, 3 Next, 4 Last, 5 Insert, 6 Delete, 7 Edit,
// 8 Post, 9 Cancel) on the data set; Last (under the wait cursor) and Delete are the frame's.
void RunNavigatorCommand(oda::TOraDataSet &ADataSet, int ATag, const std::function<void()> &ALast,
                         const std::function<void()> &ADelete);

// Opens the data set and raises the first error its handlers kept (see KeepFirstError); AAfter
// runs once the open has returned or failed, before any error goes on.
void OpenRaisingKeptError(oda::TOraDataSet &ADataSet, std::exception_ptr &AKept,
                          const std::function<void()> &AAfter = {});

// A frame going away: its query's run is broken off, its event filters are taken back, and its
// grid source and query go, in that order, without calling back into the frame.
void StopRunningQuery(oda::TOraQuery *AQuery);
void RemoveEventFilters(std::vector<QPointer<QWidget>> &AWatched, QObject *AFilter);
template <class TSource, class TQuery>
void FreeSourceAndQuery(TSource *&ASource, TQuery *&AQuery, QObject *AOwner)
{
    std::unique_ptr<TSource>(std::exchange(ASource, nullptr)).reset();
    if (AQuery)
        AQuery->disconnect(AOwner);
    std::unique_ptr<TQuery>(std::exchange(AQuery, nullptr)).reset();
}

// A mouse move may arm a hover hint: no button is held (a header or a row being dragged) and no
// pop-up menu is open, over which a hint would stay.
bool HintArmingAllowed(const QMouseEvent &AMove);

// What a frame's hover hint is armed for.
struct THintTarget
{
    std::optional<vgrid::GridHit> GridHit; // a copy of the grid's hit test; none in the record view
    int RecordIndex = -1;                  // -1 when the target is no record
    int ItemIndex = -1;                    // column or row index, -1 for the record indicator
    bool Displayed = false;                // a hint is pending or shown for the target
    int Code = 0;                          // 107 a data cell, 202 a header, 209 the record indicator
};
// Stops both hint timers and hides the hint (emptying its window too when AClear).
void HideHintAndStopTimers(QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint, bool AClear);
// Remembers a new target and starts the show timer, after hiding the hint of the old one.
void ArmHintTarget(THintTarget &ATarget, int ACode, int ARecordIndex, int AItemIndex,
                   const std::optional<vgrid::GridHit> &AHit, QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint);

// The frame's own hints stand in for the grid's and the record view's tooltips.
void UseFrameHints(vgrid::DataGrid *AGrid, vgrid::RecordView *ARecord);
// The widgets whose mouse moves arm hints (the grid's parts, the record view, the frame itself):
// tracked and filtered by AFilter, and kept in AWatched to be released with RemoveEventFilters.
void WatchForHints(QObject *AFilter, vgrid::DataGrid *AGrid, vgrid::RecordView *ARecord, QWidget *AFrame,
                   std::vector<QPointer<QWidget>> &AWatched);
// Forgets the target: the hint hidden and emptied, both timers stopped.
void DropHintTarget(THintTarget &ATarget, QTimer *AShow, QTimer *AHide, vgrid::HintWindow *AHint);
// The field of the record-view row under a viewport position (its index in AIndex), -1 when none.
int RecordViewFieldAt(vgrid::RecordView *ARecord, const QPoint &AViewportPos, QModelIndex &AIndex);
