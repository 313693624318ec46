// Base of every child window of the main window: its entry in the window list, tab strip and
// navigation bar, context toolbars built from pop-up menus, the refresh and schema messages,
// the result-panel wish and the session's module and action.
#pragma once
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QToolBar;
class TfrmMain;

class TfrmAnyMdiChild : public QWidget
{
    Q_OBJECT
public:
    // Registers the child with the main window; caption is the window caption.
    explicit TfrmAnyMdiChild(const QString &caption, TfrmMain *main = nullptr);
    ~TfrmAnyMdiChild() override;

    void ShowToAction(QAction *action);
    void ShowToStoredMainFormAction();
    // Builds (once per menu) a context toolbar from the menu's items with images.
    void MakeButtons2Menu(const QString &caption, QMenu *menu, bool createButtons);
    void MakeBarButtons2MenuItems(QToolBar *bar, const QList<QAction *> &items, bool createButtons);
    void MakeButtonsByPostMessage();
    virtual void CheckEditorFileChanged();
    // Records whether the result panel belongs to this child.
    void ShowSqlQueryWindow(bool show);
    bool SqlQueryWindowVisible() const { return FSqlQueryWindowVisible; }
    // Closes the window; when it refuses or fails, it goes anyway (connection-loss recovery).
    void ForceClose();
    bool IsClosing() const { return FClosing; }
    // Asked before the window or the program closes; false keeps it open.
    virtual bool CanClose() { return true; }

    QAction *MainFormAction() const { return FMainFormAction; }
    bool QueryIsInvalid() const { return FQueryIsInvalid; }
    int ImageIndex() const { return FImageIndex; }
    QString ButtonTitle() const { return FButtonTitle; }
    int NavBarGroup() const { return FNavBarGroup; }
    int NavBarItemIndex() const { return FNavBarItemIndex; }
    QToolBar *ContextBarOf(QMenu *menu) const;

    // Called by the main window when its MDI area (de)activates the child.
    void FormActivate();
    void FormDeactivate();
    // Module text of the session: description and version from its third character on.
    static QString ModuleText(const QString &description, const QString &version);

protected:
    virtual void HideContextBars();
    virtual void MakeButtons();
    virtual void RefreshRequest(qintptr wParam);
    virtual void SchemaChanged();
    void SelectNavItem();
    void RebuildContextBars();

    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // The close steps the base runs; descendants add theirs in closeEvent before calling it.
    void FormClose();

    TfrmMain *FMain;

private:
    QPointer<QAction> FMainFormAction;
    bool FQueryIsInvalid = false;
    int FNavBarGroup = -1;
    int FNavBarItemIndex = -1;
    int FImageIndex = -1;
    QString FButtonTitle;
    // Context toolbars by the menu they were built from; the child owns them.
    QHash<QMenu *, QPointer<QToolBar>> FMenuBars;
    bool FSqlQueryWindowVisible = false;
    bool FClosing = false;
    bool FClosed = false;
    bool FStyled = false;

    friend class TfrmMain;
};
