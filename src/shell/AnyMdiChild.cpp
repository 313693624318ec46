/*
 * Ties a child window to the main window: the constructor enters it in the window list, the tab
 * strip and the MDI area, and closing or destruction takes it out again. Activation posts a
 * navigation selection and, when a schema change has marked the content stale, a refresh; event()
 * hands such messages to handlers that descendants can override. Context toolbars are built once
 * per menu and kept until the destructor. FClosing, set as closing begins, drops the child from
 * the main window's MdiChildren and makes SelectNavItem deselect the tabs.
 */
#include "shell/AnyMdiChild.h"

#include <QCoreApplication>
#include "connect/UtilsOracle.h"

#include "platform/os/System.h"
#include "shell/Main.h"
#include "shell/base/FormStyles.h"
#include "shell/base/Utils.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

// Without a main window argument the global frmMain is used; that can be null too, so FMain is
// tested before use.
TfrmAnyMdiChild::TfrmAnyMdiChild(const QString &caption, TfrmMain *main) : QWidget(nullptr), FMain(main ? main : frmMain)
{
    setWindowTitle(caption);
    // The sub-window made by AddMdiChild deletes itself on close and takes this widget along, so
    // the widget must not do it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    FSqlQueryWindowVisible = false;
    FMainFormAction = nullptr;
    // FButtonTitle is still empty here, so list entry and tab start with the window caption;
    // ShowToAction later changes the tab's text only.
    const QString title = FButtonTitle.isEmpty() ? windowTitle() : FButtonTitle;
    if (FMain) {
        FMain->WindowListAdd(title, this);
        FMain->TabAdd(title, this);
        FMain->AddMdiChild(this);
    }
    FQueryIsInvalid = false;
    FNavBarGroup = -1;
    FNavBarItemIndex = -1;
    FImageIndex = -1;
    FButtonTitle.clear();
}

// FormClose has normally unregistered the child already, and the removals here then find nothing;
// they count for a child destroyed without being closed.
TfrmAnyMdiChild::~TfrmAnyMdiChild()
{
    // The child's context toolbars go with it, so no button outlives the window it serves.
    for (auto &bar : FMenuBars)
        delete bar.data();
    FormGridsDone();
    if (FMain) {
        FMain->WindowListRemove(this);
        FMain->TabRemove(this);
    }
}

// Takes up to 20 characters from the third on and adds no separator: "Tool" and "1.12.3" give
// "Tool12.3".
QString TfrmAnyMdiChild::ModuleText(const QString &description, const QString &version)
{
    return description + version.mid(2, 20);
}

void TfrmAnyMdiChild::FormActivate()
{
    // Posted, so the selection runs after the activation in progress has returned.
    PostWindowMessage(this, WM_SELECT_NAV_ITEM);
    if (!FMain)
        return;
    // When the child left last is this one again, the result panel stays as it is; coming from
    // another child, it follows this child's own wish.
    if (FMain->MdiChildDeactivated() != this)
        FMain->ShowSqlQueryWindow(FSqlQueryWindowVisible);
    FMain->SetMdiChildDeactivated(nullptr);
    RebuildContextBars();
    if (FQueryIsInvalid)
        PostWindowMessage(this, WM_REFRESH_CONTENT, 0, 0);
    auto &s = ShellServices();
    IMainSession *session = FMain->CurrentOraSession();
    if (session && session->Connected()) {
        const QString module = ModuleText(os::ProgramDescription(), os::ProgramVersion());
        s.SetModuleAndAction(module, windowTitle());
        // The client info is an extra: if it cannot be set, the activation still goes on.
        try {
            s.SetClientInfo(os::LoginUserName());
        } catch (...) {
        }
    }
    FMain->SetStatusEditorMdified(false);
    FMain->SetStatusEncodingInfo(QString());
    FMain->SetStatusRowInfo(QString());
}

void TfrmAnyMdiChild::FormDeactivate()
{
    if (FMain)
        FMain->SetMdiChildDeactivated(this);
}

void TfrmAnyMdiChild::showEvent(QShowEvent *e)
{
    // By the first show the descendant has made all its controls: they get the connection's look.
    if (!FStyled) {
        FStyled = true;
        Guarded([this] { StyleWindowControls(this); });
    }
    QWidget::showEvent(e);
    if (FMain)
        FMain->ForceAutoRefreshOff();
}

void TfrmAnyMdiChild::closeEvent(QCloseEvent *e)
{
    try {
        FormClose();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    // Accepted even after a failed FormClose, so an error in the clean-up does not keep the window
    // open.
    e->accept();
}

void TfrmAnyMdiChild::FormClose()
{
    // Set first because MdiChildren skips closing windows: with this as the only child, the list
    // tested below is empty and the navigation selection is cleared.
    FClosing = true;
    if (!FMain)
        return;
    if (FMain->MdiChildren().isEmpty()) {
        FNavBarItemIndex = -1;
        SelectNavItem();
    }
    FMain->WindowListRemove(this);
    // What the removal posted (the navigation selection) runs before the tab goes.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FMain->TabRemove(this);
    FMain->ForceAutoRefreshOff();
    HideContextBars();
    FMain->ForceAllPageButtonsUp();
}

// A close that throws counts as refused. FormClose may then not have run, so the entries are
// removed here, and deletion waits for the event loop because the window's own code may still be
// on the stack.
void TfrmAnyMdiChild::ForceClose()
{
    QWidget *sub = parentWidget();
    bool closed = false;
    try {
        closed = sub ? sub->close() : close();
    } catch (...) {
        closed = false;
    }
    if (!closed) {
        // The window did not go: it goes anyway, so that the reconnect is not blocked by it.
        FClosing = true;
        if (FMain) {
            FMain->WindowListRemove(this);
            FMain->TabRemove(this);
        }
        (sub ? sub : static_cast<QWidget *>(this))->deleteLater();
    }
}

void TfrmAnyMdiChild::HideContextBars()
{
    if (FMain)
        FMain->RemoveContextBars(true);
}

void TfrmAnyMdiChild::MakeButtons()
{
    // The bars are only hidden, so those in FMenuBars can be shown again by MakeButtons2Menu.
    HideContextBars();
}

void TfrmAnyMdiChild::MakeButtonsByPostMessage()
{
    PostWindowMessage(this, WM_REBUILD_CONTEXT_BARS);
}

void TfrmAnyMdiChild::RebuildContextBars()
{
    if (!FMain)
        return;
    // Updates must come back on both ways out, or the main window would stop painting.
    FMain->setUpdatesEnabled(false);
    try {
        MakeButtons();
        FMain->ArrangeContextBars();
    } catch (...) {
        FMain->setUpdatesEnabled(true);
        throw;
    }
    FMain->setUpdatesEnabled(true);
}

QToolBar *TfrmAnyMdiChild::ContextBarOf(QMenu *menu) const
{
    return FMenuBars.value(menu).data();
}

void TfrmAnyMdiChild::MakeButtons2Menu(const QString &caption, QMenu *menu, bool createButtons)
{
    if (!menu || !createButtons || !FMain)
        return;
    const bool visible = FMain->mnuViewSpeedbar->isChecked();
    QPointer<QToolBar> bar = FMenuBars.value(menu);
    // A known menu gets no second bar, only its visibility is set; items added to the menu since
    // then get no button.
    if (bar) {
        bar->setVisible(visible);
        return;
    }
    bar = FMain->AddContextBar(caption);
    // Entered before it is filled, so that the destructor also deletes a bar whose filling failed.
    FMenuBars.insert(menu, bar);
    bar->setUpdatesEnabled(false);
    try {
        MakeBarButtons2MenuItems(bar, menu->actions(), createButtons);
    } catch (...) {
        bar->setUpdatesEnabled(true);
        bar->setVisible(visible);
        throw;
    }
    bar->setUpdatesEnabled(true);
    bar->setVisible(visible);
}

// Submenus are flattened into the same bar. A menu with Copy (icon), Help (no icon) and a submenu
// holding Print (icon) gives two buttons.
void TfrmAnyMdiChild::MakeBarButtons2MenuItems(QToolBar *bar, const QList<QAction *> &items, bool createButtons)
{
    for (QAction *item : items) {
        if (item->isSeparator())
            continue;
        if (QMenu *sub = item->menu()) {
            MakeBarButtons2MenuItems(bar, sub->actions(), createButtons);
            continue;
        }
        if (item->icon().isNull() || !createButtons)
            continue;
        // The button is the menu item's own action, so enabled state, check state and the
        // handler are shared; the bar shows its icon only.
        const QString hint = item->statusTip().isEmpty() ? StripHotKeyMarks(item->text()) : item->statusTip();
        item->setToolTip(hint);
        bar->addAction(item);
    }
}

void TfrmAnyMdiChild::ShowToAction(QAction *action)
{
    FMainFormAction = action;
    FNavBarGroup = -1;
    FNavBarItemIndex = -1;
    FImageIndex = action ? action->property("ImageIndex").toInt() : -1;
    // A missing property reads as 0, which would pass for a real image index, so it is turned into
    // -1.
    if (action && !action->property("ImageIndex").isValid())
        FImageIndex = -1;
    FButtonTitle = action ? StripHotKeyMarks(action->text()) : QString();
    if (FMain) {
        FMain->TabSetTitle(this, FButtonTitle, FImageIndex);
        TNavBar *nav = FMain->dxNavBarMain;
        const int active = nav->ActiveGroup();
        // The active group is searched first, so a link found there does not switch the user to
        // another group.
        for (int i = 0; i < nav->LinkCount(active); ++i)
            if (nav->Link(active, i) == action) {
                FNavBarGroup = active;
                FNavBarItemIndex = i;
            }
        if (FNavBarGroup < 0) {
            for (int g = 0; g < nav->GroupCount() && FNavBarGroup < 0; ++g)
                for (int i = 0; i < nav->LinkCount(g); ++i)
                    if (nav->Link(g, i) == action) {
                        FNavBarGroup = g;
                        FNavBarItemIndex = i;
                        break;
                    }
        }
        FMain->ShowMdiChild(this);
    }
    // Activation posts this too, but a child that was active already gets no activation.
    PostWindowMessage(this, WM_SELECT_NAV_ITEM);
}

void TfrmAnyMdiChild::ShowToStoredMainFormAction()
{
    if (FMainFormAction) {
        ShowToAction(FMainFormAction);
        return;
    }
    if (FMain) {
        FNavBarGroup = FMain->dxNavBarMain->ActiveGroup();
        FNavBarItemIndex = -1;
        FMain->ShowMdiChild(this);
    }
    PostWindowMessage(this, WM_SELECT_NAV_ITEM);
}

void TfrmAnyMdiChild::SelectNavItem()
{
    if (!FMain)
        return;
    // With no group known, the active group stays and link -1 leaves nothing selected.
    if (FNavBarGroup >= 0 || FNavBarItemIndex < 0) {
        const int group = FNavBarGroup >= 0 ? FNavBarGroup : FMain->dxNavBarMain->ActiveGroup();
        FMain->dxNavBarMain->SetActiveGroup(group);
        FMain->dxNavBarMain->SelectLink(group, FNavBarItemIndex);
    }
    const int tab = FMain->TabIndexOf(this);
    if (tab >= 0 && !FClosing) {
        // The blocked signal would show the child again; its other task, moving the close button
        // to the current tab, is therefore done here.
        const QSignalBlocker b(FMain->cxTabControlWindows);
        FMain->cxTabControlWindows->setCurrentIndex(tab);
        for (int i = 0; i < FMain->cxTabControlWindows->count(); ++i)
            if (QWidget *btn = FMain->cxTabControlWindows->tabButton(i, QTabBar::RightSide))
                btn->setVisible(i == tab);
    } else if (FClosing) {
        FMain->cxTabControlWindows->setCurrentIndex(-1);
    }
}

void TfrmAnyMdiChild::RefreshRequest(qintptr)
{
    FQueryIsInvalid = false;
}

void TfrmAnyMdiChild::SchemaChanged()
{
    // An inactive child reloads only when FormActivate next finds this flag; RefreshRequest clears
    // it.
    FQueryIsInvalid = true;
}

void TfrmAnyMdiChild::CheckEditorFileChanged() {}

void TfrmAnyMdiChild::ShowSqlQueryWindow(bool show)
{
    FSqlQueryWindowVisible = show;
}

bool TfrmAnyMdiChild::event(QEvent *e)
{
    switch (TWindowMessage::MessageOf(e)) {
    case WM_REFRESH_CONTENT:
        Guarded([&] { RefreshRequest(static_cast<TWindowMessage *>(e)->WParam); });
        return true;
    case WM_SCHEMA_CHANGED:
        Guarded([&] { SchemaChanged(); });
        return true;
    case WM_SELECT_NAV_ITEM:
        Guarded([&] { SelectNavItem(); });
        return true;
    case WM_REBUILD_CONTEXT_BARS:
        Guarded([&] { RebuildContextBars(); });
        return true;
    default:
        return QWidget::event(e);
    }
}
