// The main window: menus, toolbars and the schema box with their commands, the connect request
// and the sequence after every logon, the idle Commit/Rollback check, the administrator
// restriction, the running instances, the window list and tab strip, and the shut-down.
#pragma once
#include "shell/AnyEditMain.h"
#include "shell/NavBar.h"
#include "shell/SchemaComboBox.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTabBar;
class QToolBar;
class QToolBox;
class QToolButton;
class TfrmAnyMdiChild;
class TDictCache;

class TfrmMain : public TfrmAnyEditMain
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Called by other units.
    void EnableCommitRollback() { FDunnoInTransaction = true; }
    void ForceAutoRefreshOff();
    void ForceAllPageButtonsUp();
    QToolBar *AddContextBar(const QString &caption);
    void RemoveContextBars(bool hideOnly) override;
    void ArrangeContextBars();
    void actSqlExecute();
    void actDataContentsBrowserExecute();
    void UpdateCaption();
    bool CanSelectDbaViews() const { return FCanSelectDbaViews; }
    bool TransactionStateUnknown() const { return FDunnoInTransaction; }

    // The commands (public so that tests and the menus run the same code).
    void ConnectRequest();
    bool CheckDictionaryAccess();
    void EnableConnectionCommands(bool enabled);
    void FillSchemaBox();
    void cmbSchemaPropertiesInitPopup();
    void cmbSchemaPropertiesChange();
    void mnuConnectClick();
    void mnuDisconnectClick();
    void mnuVornConnectionsClick();
    void mnuNewVornConnectionClick();
    void actCommitExecute();
    void actRollbackExecute();
    void actRefreshExecute();
    void mnuHardcopyClick();
    void mnuPrinterSetupClick();
    void mnuViewSpeedbarClick();
    void mnuWindowListClick();
    void mnuViewNavigationBarClick();
    void SetSidebarWidth(int width);
    void mnuSettingsClick();
    void mnuHelpAboutClick();
    // Asks every child window to close, last to first; false when one refuses (the rest stay).
    bool CloseAllChildren();
    void ApplyRestrictions();
    void AppIdle() override;
    // Closing: the commit question; false keeps the program running.
    bool FormCloseQuery();
    // With a transaction open: asks whether to commit it (Yes commits, No rolls back); false
    // when the user cancels or the commit fails, and the session stays as it is.
    bool EndOpenTransaction();

    // Child windows.
    QMdiSubWindow *AddMdiChild(TfrmAnyMdiChild *child);
    void ShowMdiChild(TfrmAnyMdiChild *child);
    QList<TfrmAnyMdiChild *> MdiChildren() const override;
    TfrmAnyMdiChild *ActiveMdiChild() const override;
    void WindowListAdd(const QString &title, TfrmAnyMdiChild *child);
    void WindowListRemove(TfrmAnyMdiChild *child);
    QStringList WindowListTitles() const;
    int TabAdd(const QString &title, TfrmAnyMdiChild *child);
    void TabRemove(TfrmAnyMdiChild *child);
    // The Window menu's commands are enabled while they have a child window to work on.
    void UpdateWindowCommands();
    int TabIndexOf(const TfrmAnyMdiChild *child) const;
    void TabSetTitle(TfrmAnyMdiChild *child, const QString &title, int imageIndex);
    QIcon ImageListIcon(int index) const;

    // The data dictionary cache of the connected server, opened anew by every logon.
    const std::unique_ptr<TDictCache> DictCache;

    // Components other units reach.
    QMdiArea *mdiArea = nullptr;
    TSchemaComboBox *cmbSchema = nullptr;
    TNavBar *dxNavBarMain = nullptr;
    QWidget *plOutBar = nullptr;
    QTabBar *cxTabControlWindows = nullptr;
    QToolBar *tbMain = nullptr;
    QToolBar *tbOpenWindows = nullptr;
    QToolButton *btnConnect = nullptr;
    QToolButton *btnConnectSubmenu = nullptr;
    QMenu *mnuFile = nullptr, *mnuView = nullptr, *mnuSchema = nullptr, *mnuWindow = nullptr,
          *mnuExtras = nullptr, *mnuHelp = nullptr;
    QMenu *mnuVornConnections = nullptr;      // File > Active Connections
    QMenu *dxBarListActiveConnections2 = nullptr; // the toolbar's drop-down
    QMenu *mnuViewStandard = nullptr, *mnuSidebar = nullptr;
    QAction *actSql = nullptr, *actDataContentsBrowser = nullptr, *actCommit = nullptr, *actRollback = nullptr,
            *actRefresh = nullptr, *actFileNew = nullptr, *actFileOpen = nullptr;
    QAction *mnuConnect = nullptr, *mnuDisconnect = nullptr, *mnuNewVornConnection = nullptr,
            *btnNewConnection = nullptr, *mnuPrinterSetup = nullptr, *mnuHardcopy = nullptr;
    QAction *mnuViewSpeedbar = nullptr, *mnuWindowList = nullptr, *mnuViewNavigationBar = nullptr,
            *mnuSQLPreview = nullptr, *mnuSidebarNormal = nullptr, *mnuSidebarSmall = nullptr,
            *mnuSidebarHidden = nullptr;
    QAction *mnuChangePassword = nullptr, *mnuTileHorizontally = nullptr, *mnuTileVertically = nullptr,
            *mnuCascade = nullptr, *mnuCloseAll = nullptr, *mnuArrangeIcons = nullptr, *mnuSettings = nullptr;
    QMenu *dxBarListWindows = nullptr; // Window > "Windows list"
    QTimer TimerAutorefresh;

protected:
    QString GetCurrentSchema() const override;
    QString GetHelpTopic() const override;
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void FirstShow();
    void SaveWindowState();

private:
    bool FTearingDown = false; // the children go before the window: nothing is updated for them
    bool FWindowCommandsPosted = false;
    void postUpdateWindowCommands();
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void buildNavigation();
    void buildStatusBar();
    void fillActiveConnections(QMenu *menu);
    void fillWindowList();
    void subWindowActivated(QMdiSubWindow *w);
    void tileChildren(bool horizontally);
    void openStartWindow(int item);
    // Creates the child once (it lives until the user closes it) and shows it for the action.
    void showChildWindow(QPointer<TfrmAnyMdiChild> &child, const THook<TfrmAnyMdiChild *()> &create,
                         QAction *action);
    QString sessionUser() const;

    bool bFirstShow = true;
    bool FCanSelectDbaViews = false;
    bool FDunnoInTransaction = false;
    bool FInSchemaChange = false;
    bool FClosingAccepted = false;
    struct WindowEntry
    {
        QString title;
        QPointer<TfrmAnyMdiChild> child;
    };
    QList<WindowEntry> FWindowList;
    QPointer<TfrmAnyMdiChild> FActiveChild;
    QPointer<TfrmAnyMdiChild> FSqlPage, FDataBrowser;
    QSplitter *FSplitter = nullptr;
    QHash<int, QIcon> FImages;
};

// A caption without its hot-key markers ("&&" gives "&").

// The one main window of the process.
extern TfrmMain *frmMain;
