/*
 * Runs the main window, from building its commands and toolbars through logon and schema changes
 * to shutdown. The first show restores the stored toggles and posts a connect request, which
 * starts the logon sequence. Child windows enter themselves in the window list and tab strip, and
 * activation in the MDI area drives their FormActivate and FormDeactivate. A new schema reaches
 * them through posted messages. Disconnecting and closing first settle an open transaction and
 * then close the children, and the user can refuse either step.
 */
#include "shell/Main.h"
#include "platform/os/SettingsStore.h"
#include "shell/base/StyleIcons.h"
#include "shell/base/ToolBarStyle.h"
#include "platform/oda/OraSession.h"

#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraHomes.h"
#include "platform/os/MachineSettings.h"
#include "platform/os/OsError.h"
#include "platform/oda/OraError.h"
#include "shell/AboutBox.h"
#include "shell/AnyMdiChild.h"
#include "shell/ProcessManager.h"
#include "shell/Settings.h"
#include "shell/base/Printing.h"
#include "platform/os/System.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

// Set at the start of the constructor and cleared by the destructor; child windows created without
// a main window argument fall back to it.
TfrmMain *frmMain = nullptr;

static const QString kForm = QStringLiteral("frmMain");
static const QString kMenus = QStringLiteral("Menus");

// Strips the quotes of a quoted name and keeps its case, which counts in Oracle: "Scott" in quotes
// has 7 characters, of which mid(1, 5) keeps the 5 inside. A name without a leading quote is only
// trimmed.
static QString unquoteName(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    return t;
}

// A warning the user can silence; the choice is kept under "frmMain", "MsgDialogs", key.
static void warningOnce(const QString &text, const QString &key)
{
    ShellServices().ShowWarningOnce(text, key);
}

// ---- creation --------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget *parent) : TfrmAnyEditMain(parent), DictCache(std::make_unique<TDictCache>())
{
    // Set before anything else, so that code running during construction already finds the window.
    frmMain = this;
    // Master and detail keys of the cache carry the owner as the window writes it.
    DictCacheSchemaPrefix() = [this](const QString &owner) { return SchemaPrefix(owner); };
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Vorn Free 12"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/vorn.png")));
    // The two arrays belong together by position: index 79 is the connect icon, 192 the refresh
    // icon. An index that is not listed has no icon, and ImageListIcon then returns an empty one.
    const int indexes[] = {79, 94, 154, 155, 171, 192};
    const char *files[] = {"connect", "sql", "commit", "rollback", "browser", "refresh"};
    for (int i = 0; i < 6; ++i)
        FImages.insert(indexes[i], QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(files[i]))));

    if (ReadBoolParFromReg(kForm, QString(), QStringLiteral("Maximized"), false))
        setWindowState(Qt::WindowMaximized);
    else if (QScreen *sc = screen()) {
        // The first size fits the screen, so that no edge of a new user's window is out of reach.
        const QRect avail = sc->availableGeometry();
        // On a screen with 1024 by 768 available the window opens at just that size; on 1920 by
        // 1040 it opens at 1200 by 800.
        resize(std::min(1200, avail.width()), std::min(800, avail.height()));
    } else {
        resize(1200, 800);
    }

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    connect(mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow *w) { Guarded([&] { subWindowActivated(w); }); });

    // The actions come first because navigation, menus and toolbars all hold the same QAction
    // objects; enabling or disabling one shows everywhere at once.
    buildActions();
    buildNavigation();
    FSplitter = new QSplitter(Qt::Horizontal, this);
    // plOutBar was made by buildNavigation, so that call has to stay above this line.
    FSplitter->addWidget(plOutBar);
    FSplitter->addWidget(mdiArea);
    // Only the MDI area has a stretch factor, so it takes the extra width when the window grows.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);
    setCentralWidget(FSplitter);
    buildMenus();
    buildToolbars();
    buildStatusBar();

    // Needs the finished toolbar and menu actions, since it hides some of them.
    ApplyRestrictions();
    UpdateWindowCommands();
    bFirstShow = true;
    SetSidebarWidth(ReadIntegerParFromReg(kForm, QStringLiteral("NavBar"), QStringLiteral("Width"), 150));
    TimerAutorefresh.setInterval(10000);
    // Nothing starts the auto-refresh timer; it is only ever stopped.
    TimerAutorefresh.stop();
}

TfrmMain::~TfrmMain()
{
    // Children unregister from the window list and tab strip: let them go while those exist.
    FTearingDown = true;
    delete mdiArea;
    // With the area gone, MdiChildren and ActiveMdiChild give an empty list and null instead of
    // reaching into it.
    mdiArea = nullptr;
    if (frmMain == this) {
        frmMain = nullptr;
        // The stored function captured this window and must not be called once it is destroyed.
        DictCacheSchemaPrefix() = nullptr;
    }
}

static QAction *makeAction(QObject *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    // The object name is more than a label: the view toggles are stored in the settings under it,
    // so renaming an action loses the user's choice.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void TfrmMain::buildActions()
{
    // Wraps a member function as a slot under Guarded, because a command can throw, for instance
    // EAbort, and an exception must not travel through Qt's signal dispatch.
    auto bind = [this](QAction *a, void (TfrmMain::*fn)()) {
        connect(a, &QAction::triggered, this, [this, fn] { Guarded([&] { (this->*fn)(); }); });
    };
    actSql = makeAction(this, "actSql", QStringLiteral("SQL"));
    actSql->setIcon(ImageListIcon(94));
    // ShowToAction reads this property to give the child's tab the same picture as its command.
    // Commands that open no child do without it.
    actSql->setProperty("ImageIndex", 94);
    bind(actSql, &TfrmMain::actSqlExecute);
    actDataContentsBrowser = makeAction(this, "actDataContentsBrowser", QStringLiteral("Data Browser"));
    actDataContentsBrowser->setToolTip(QStringLiteral("Data Contents Browser"));
    actDataContentsBrowser->setStatusTip(QStringLiteral("Data Contents Browser"));
    actDataContentsBrowser->setIcon(ImageListIcon(171));
    actDataContentsBrowser->setProperty("ImageIndex", 171);
    bind(actDataContentsBrowser, &TfrmMain::actDataContentsBrowserExecute);
    actCommit = makeAction(this, "actCommit", QStringLiteral("Commit"));
    actCommit->setIcon(ImageListIcon(154));
    bind(actCommit, &TfrmMain::actCommitExecute);
    actRollback = makeAction(this, "actRollback", QStringLiteral("Rollback"));
    actRollback->setIcon(ImageListIcon(155));
    bind(actRollback, &TfrmMain::actRollbackExecute);
    actRefresh = makeAction(this, "actRefresh", QStringLiteral("Refresh"));
    actRefresh->setToolTip(QStringLiteral("Refresh current data view"));
    actRefresh->setIcon(ImageListIcon(192));
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    bind(actRefresh, &TfrmMain::actRefreshExecute);
    // The editor frame has its own New and Open commands; these two stay disabled.
    actFileNew = makeAction(this, "actFileNew", QStringLiteral("&New File"));
    actFileNew->setIcon(DeferredStandardIcon(style(), QStyle::SP_FileIcon));
    actFileNew->setEnabled(false);
    actFileOpen = makeAction(this, "actFileOpen", QStringLiteral("&Open File ..."));
    actFileOpen->setIcon(DeferredStandardIcon(style(), QStyle::SP_DirOpenIcon));
    actFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actFileOpen->setEnabled(false);

    mnuConnect = makeAction(this, "mnuConnect", QStringLiteral("&Connect ..."));
    mnuConnect->setIcon(ImageListIcon(79));
    bind(mnuConnect, &TfrmMain::mnuConnectClick);
    mnuDisconnect = makeAction(this, "mnuDisconnect", QStringLiteral("&Disconnect"));
    bind(mnuDisconnect, &TfrmMain::mnuDisconnectClick);
    mnuNewVornConnection = makeAction(this, "mnuNewVornConnection", QStringLiteral("&New Connection ..."));
    bind(mnuNewVornConnection, &TfrmMain::mnuNewVornConnectionClick);
    // A second action with the same handler: each of the two connection menus has its own fixed
    // entry, which fillActiveConnections keeps when it refills them.
    btnNewConnection = makeAction(this, "btnNewConnection", QStringLiteral("New Connection ..."));
    bind(btnNewConnection, &TfrmMain::mnuNewVornConnectionClick);
    mnuPrinterSetup = makeAction(this, "mnuPrinterSetup", QStringLiteral("&Printer Setup ..."));
    bind(mnuPrinterSetup, &TfrmMain::mnuPrinterSetupClick);
    mnuHardcopy = makeAction(this, "mnuHardcopy", QStringLiteral("&Hardcopy"));
    bind(mnuHardcopy, &TfrmMain::mnuHardcopyClick);

    auto toggle = [this](const char *name, const QString &text) {
        QAction *a = makeAction(this, name, text);
        a->setCheckable(true);
        // Checked from the start: FirstShow passes the present state as the default for a missing
        // setting, so a new user sees these parts switched on.
        a->setChecked(true);
        return a;
    };
    mnuViewSpeedbar = toggle("mnuViewSpeedbar", QStringLiteral("&Toolbar"));
    bind(mnuViewSpeedbar, &TfrmMain::mnuViewSpeedbarClick);
    mnuWindowList = toggle("mnuWindowList", QStringLiteral("Window list"));
    bind(mnuWindowList, &TfrmMain::mnuWindowListClick);
    mnuViewNavigationBar = toggle("mnuViewNavigationBar", QStringLiteral("Navigation Bar"));
    bind(mnuViewNavigationBar, &TfrmMain::mnuViewNavigationBarClick);
    mnuSQLPreview = toggle("mnuSQLPreview", QStringLiteral("SQL &Preview"));
    // Listens to toggled, which also fires when code changes the state; FirstShow therefore blocks
    // the signals while it restores the stored value.
    connect(mnuSQLPreview, &QAction::toggled, this, [](bool on) {
        Guarded([&] { WriteBoolParToReg(kForm, kMenus, QStringLiteral("mnuSQLPreview"), on); });
    });
    auto *sidebar = new QActionGroup(this);
    mnuSidebarNormal = makeAction(this, "mnuSidebarNormal", QStringLiteral("&Normal"));
    mnuSidebarSmall = makeAction(this, "mnuSidebarSmall", QStringLiteral("&Small"));
    mnuSidebarHidden = makeAction(this, "mnuSidebarHidden", QStringLiteral("&Hidden"));
    // These widths match the limits in SetSidebarWidth: 150 counts as normal, 35 as small and 3 as
    // hidden. The two arrays run in the same order.
    const int widths[] = {150, 35, 3};
    QAction *sizes[] = {mnuSidebarNormal, mnuSidebarSmall, mnuSidebarHidden};
    for (int i = 0; i < 3; ++i) {
        sizes[i]->setCheckable(true);
        sidebar->addAction(sizes[i]);
        const int w = widths[i];
        connect(sizes[i], &QAction::triggered, this, [this, w] { Guarded([&] { SetSidebarWidth(w); }); });
    }

    mnuChangePassword = makeAction(this, "mnuChangePassword", QStringLiteral("Change &Password ..."));
    connect(mnuChangePassword, &QAction::triggered, this, [this] {
        Guarded([this] {
            ShellServices().ChangePassword(CurrentSchema());
        });
    });
    mnuTileHorizontally = makeAction(this, "mnuTileHorizontally", QStringLiteral("Tile &Horizontally"));
    connect(mnuTileHorizontally, &QAction::triggered, this, [this] { Guarded([this] { tileChildren(true); }); });
    mnuTileVertically = makeAction(this, "mnuTileVertically", QStringLiteral("Tile &Vertically"));
    connect(mnuTileVertically, &QAction::triggered, this, [this] { Guarded([this] { tileChildren(false); }); });
    mnuCascade = makeAction(this, "mnuCascade", QStringLiteral("Ca&scade Windows"));
    connect(mnuCascade, &QAction::triggered, this, [this] { Guarded([this] { mdiArea->cascadeSubWindows(); }); });
    mnuCloseAll = makeAction(this, "mnuCloseAll", QStringLiteral("&Close All"));
    connect(mnuCloseAll, &QAction::triggered, this, [this] { Guarded([this] { CloseAllChildren(); }); });
    mnuArrangeIcons = makeAction(this, "mnuArrangeIcons", QStringLiteral("&Arrange Icons"));
    connect(mnuArrangeIcons, &QAction::triggered, this, [this] {
        Guarded([this] {
            // Lines the minimized windows up along the bottom edge.
            int x = 0;
            for (QMdiSubWindow *w : mdiArea->subWindowList()) {
                if (!w->isMinimized())
                    continue;
                // In a viewport 600 high, an icon window 30 high is placed at y = 570; x grows by
                // the width of each one placed, so they stand side by side.
                w->move(x, mdiArea->viewport()->height() - w->height());
                x += w->width();
            }
        });
    });
    mnuSettings = makeAction(this, "mnuSettings", QStringLiteral("&Settings ..."));
    bind(mnuSettings, &TfrmMain::mnuSettingsClick);
    // The action comes from the base class; its connections to this window are cut first, so that
    // one click does not open two dialogs.
    disconnect(mnuHelpAbout, nullptr, this, nullptr);
    bind(mnuHelpAbout, &TfrmMain::mnuHelpAboutClick);
    // Added to the window itself because a shortcut works only through a visible widget holding
    // the action: F5 is in no menu and would otherwise depend on the toolbar.
    addActions({actRefresh, mnuHelpContents});
}

void TfrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("Main Menu"));
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(mnuConnect);
    mnuFile->addAction(mnuDisconnect);
    mnuVornConnections = mnuFile->addMenu(QStringLiteral("&Active Connections"));
    mnuVornConnections->setObjectName(QStringLiteral("mnuVornConnections"));
    // The running instances are looked up each time the menu opens, since programs may have
    // started or ended in between.
    connect(mnuVornConnections, &QMenu::aboutToShow, this, [this] { Guarded([this] { mnuVornConnectionsClick(); }); });
    mnuFile->addSeparator();
    mnuFile->addAction(actCommit);
    mnuFile->addAction(actRollback);
    mnuFile->addSeparator();
    mnuFile->addAction(actFileNew);
    mnuFile->addAction(actFileOpen);
    mnuFile->addSeparator();
    mnuFile->addAction(mnuPrinterSetup);
    mnuFile->addAction(mnuHardcopy);
    mnuFile->addSeparator();
    mnuFile->addAction(actExit);

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuViewStandard = mnuView->addMenu(QStringLiteral("&Standard"));
    mnuViewStandard->addAction(actSql);
    mnuViewStandard->addAction(actDataContentsBrowser);
    mnuView->addSeparator();
    mnuView->addAction(mnuViewSpeedbar);
    mnuView->addAction(mnuWindowList);
    mnuSidebar = mnuView->addMenu(QStringLiteral("S&idebar"));
    mnuSidebar->addActions({mnuSidebarNormal, mnuSidebarSmall, mnuSidebarHidden});
    mnuView->addAction(mnuViewNavigationBar);
    mnuView->addAction(mnuViewStatusBar);
    mnuView->addAction(mnuSQLPreview);

    mnuSchema = bar->addMenu(QStringLiteral("&Schema"));
    mnuSchema->setObjectName(QStringLiteral("mnuSchema"));
    mnuSchema->addAction(mnuChangePassword);

    mnuWindow = bar->addMenu(QStringLiteral("&Window"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    mnuWindow->addActions({mnuTileHorizontally, mnuTileVertically, mnuCascade, mnuCloseAll, mnuArrangeIcons});
    mnuWindow->addSeparator();
    dxBarListWindows = mnuWindow->addMenu(QStringLiteral("Windows list"));
    dxBarListWindows->setObjectName(QStringLiteral("dxBarListWindows"));
    // Filled when the Window menu opens rather than the submenu, so that the submenu's entry can
    // already be shown as disabled when there is no window.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] { Guarded([this] { fillWindowList(); }); });

    mnuExtras = bar->addMenu(QStringLiteral("E&xtras"));
    mnuExtras->setObjectName(QStringLiteral("mnuExtras"));
    mnuExtras->addAction(mnuSettings);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addAction(mnuHelpContents);
    mnuHelp->addAction(mnuHelpAbout);
}

void TfrmMain::buildToolbars()
{
    tbMain = new QToolBar(QStringLiteral("Toolbar"), this);
    tbMain->setObjectName(QStringLiteral("Toolbar"));
    tbMain->setMovable(false);
    tbMain->setStyle(ToolBarStyle());
    addToolBar(Qt::TopToolBarArea, tbMain);
    btnConnect = new QToolButton(tbMain);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setText(QStringLiteral("Connect"));
    btnConnect->setToolTip(QStringLiteral("Connect"));
    btnConnect->setIcon(ImageListIcon(79));
    // The click checks the button, so it is released again before the connect command runs; that
    // command may leave by an exception, and the button would stay pressed.
    btnConnect->setCheckable(true);
    connect(btnConnect, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            btnConnect->setChecked(false);
            mnuConnectClick();
        });
    });
    // addWidget returns the action that stands for the button in the toolbar; ApplyRestrictions
    // has to hide that action to hide the button.
    tbMain->addWidget(btnConnect)->setObjectName(QStringLiteral("btnConnectAction"));
    btnConnectSubmenu = new QToolButton(tbMain);
    btnConnectSubmenu->setObjectName(QStringLiteral("btnConnectSubmenu"));
    btnConnectSubmenu->setPopupMode(QToolButton::InstantPopup);
    btnConnectSubmenu->setArrowType(Qt::DownArrow);
    btnConnectSubmenu->setToolTip(QStringLiteral("Active Connections"));
    dxBarListActiveConnections2 = new QMenu(btnConnectSubmenu);
    dxBarListActiveConnections2->setObjectName(QStringLiteral("dxBarListActiveConnections2"));
    connect(dxBarListActiveConnections2, &QMenu::aboutToShow, this,
            [this] { Guarded([this] { mnuVornConnectionsClick(); }); });
    btnConnectSubmenu->setMenu(dxBarListActiveConnections2);
    tbMain->addWidget(btnConnectSubmenu);
    tbMain->addAction(actCommit);
    tbMain->addAction(actRollback);
    tbMain->addAction(actRefresh);
    tbMain->addSeparator();
    tbMain->addAction(actFileNew);
    tbMain->addAction(actFileOpen);

    // The break puts the tab strip on a row of its own; AddContextBar and ArrangeContextBars lift
    // it and set it again.
    addToolBarBreak(Qt::TopToolBarArea);
    tbOpenWindows = new QToolBar(QStringLiteral("Open Windows"), this);
    tbOpenWindows->setObjectName(QStringLiteral("Open Windows"));
    tbOpenWindows->setMovable(false);
    tbOpenWindows->setStyle(ToolBarStyle());
    cxTabControlWindows = new QTabBar(tbOpenWindows);
    cxTabControlWindows->setObjectName(QStringLiteral("cxTabControlWindows"));
    cxTabControlWindows->setTabsClosable(true);
    cxTabControlWindows->setDocumentMode(true);
    cxTabControlWindows->setExpanding(false);
    cxTabControlWindows->setDrawBase(false);
    tbOpenWindows->addWidget(cxTabControlWindows);
    addToolBar(Qt::TopToolBarArea, tbOpenWindows);
    // Runs when the user picks a tab. Code that moves the tabs on behalf of a child blocks the
    // signals, so that this handler does not activate a window in return.
    connect(cxTabControlWindows, &QTabBar::currentChanged, this, [this](int index) {
        Guarded([&] {
            // The close button sits on the active tab only.
            for (int i = 0; i < cxTabControlWindows->count(); ++i)
                if (QWidget *b = cxTabControlWindows->tabButton(i, QTabBar::RightSide))
                    b->setVisible(i == index);
            if (index < 0)
                return;
            auto *child = cxTabControlWindows->tabData(index).value<TfrmAnyMdiChild *>();
            // A tab whose window is already active needs nothing; showing it again would only
            // repeat the activation work.
            if (child && child != ActiveMdiChild())
                child->ShowToStoredMainFormAction();
        });
    });
    // The index passed in is ignored: only the current tab shows a close button, so the current
    // tab is the one meant.
    connect(cxTabControlWindows, &QTabBar::tabCloseRequested, this, [this](int) {
        Guarded([this] {
            // The button closes the window of the current tab; its closing removes the tab.
            const int cur = cxTabControlWindows->currentIndex();
            if (cur < 0)
                return;
            if (auto *child = cxTabControlWindows->tabData(cur).value<TfrmAnyMdiChild *>())
                if (QWidget *sub = child->parentWidget())
                    sub->close();
        });
    });
}

void TfrmMain::buildNavigation()
{
    plOutBar = new QWidget(this);
    plOutBar->setObjectName(QStringLiteral("plOutBar"));
    auto *lay = new QVBoxLayout(plOutBar);
    lay->setContentsMargins(0, 0, 0, 0);
    dxNavBarMain = new TNavBar(plOutBar);
    dxNavBarMain->setObjectName(QStringLiteral("dxNavBarMain"));
    lay->addWidget(dxNavBarMain);
    const int g = dxNavBarMain->AddGroup(QStringLiteral("Standard"));
    // The link holds the action itself; ShowToAction compares against it to find the group and
    // position to select.
    dxNavBarMain->AddLink(g, actSql);
    dxNavBarMain->AddLink(g, actDataContentsBrowser);
    // Equals the width of the hidden sidebar, so a strip of 3 pixels stays on the screen.
    plOutBar->setMinimumWidth(3);
}

void TfrmMain::buildStatusBar()
{
    cmbSchema = new TSchemaComboBox(FStatusBar);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    cmbSchema->setEditable(false);
    cmbSchema->setMaxVisibleItems(12);
    cmbSchema->setMinimumWidth(180);
    cmbSchema->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The list of owners is read when the user opens the box, so that a logon needs only the
    // user's own name.
    cmbSchema->OnInitPopup = [this] { cmbSchemaPropertiesInitPopup(); };
    // Fires for changes made by code as well, so places that refill the box without meaning a new
    // schema block its signals.
    connect(cmbSchema, &QComboBox::currentTextChanged, this,
            [this](const QString &) { Guarded([this] { cmbSchemaPropertiesChange(); }); });
    FStatusBar->insertWidget(0, cmbSchema);
    UpdateKeyboardState();
}

QIcon TfrmMain::ImageListIcon(int index) const
{
    // Returns an empty icon for an unknown index, including the -1 of a child without a picture.
    return FImages.value(index);
}

// ---- context toolbars ------------------------------------------------------------------------

QToolBar *TfrmMain::AddContextBar(const QString &caption)
{
    auto *bar = new QToolBar(caption, this);
    // The name is built from the caption, so two bars with the same caption also share their
    // object name.
    bar->setObjectName(QStringLiteral("ContextBar:") + caption);
    bar->setMovable(false);
    bar->setStyle(ToolBarStyle());
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Into the first row, after the other bars, before the "Open Windows" row.
    removeToolBarBreak(tbOpenWindows);
    // The bar goes in front of the tab strip while the break is lifted; the next line restores the
    // break, so the strip begins a new row again.
    insertToolBar(tbOpenWindows, bar);
    insertToolBarBreak(tbOpenWindows);
    return bar;
}

// Every other toolbar directly on the window counts as a context bar. A new fixed toolbar has to
// be excluded here, or it would vanish with the children's bars.
static bool isContextBar(const TfrmMain *w, QToolBar *bar)
{
    return bar != w->tbMain && bar != w->tbOpenWindows;
}

// With hideOnly the bars stay in their owners' FMenuBars for later use. Deleting them sets the
// QPointers there to null, and MakeButtons2Menu then builds new ones.
void TfrmMain::RemoveContextBars(bool hideOnly)
{
    const auto bars = findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (!isContextBar(this, *it))
            continue;
        if (hideOnly) {
            (*it)->hide();
        } else {
            removeToolBar(*it);
            delete *it;
        }
    }
}

void TfrmMain::ArrangeContextBars()
{
    setUpdatesEnabled(false);
    // Lifting and setting the break makes the window lay out its rows anew, with the tab strip
    // below the bars now shown.
    removeToolBarBreak(tbOpenWindows);
    insertToolBarBreak(tbOpenWindows);
    setUpdatesEnabled(true);
}

void TfrmMain::ForceAutoRefreshOff()
{
    TimerAutorefresh.stop();
}

void TfrmMain::ForceAllPageButtonsUp()
{
    // A std::function, because the lambda calls itself for submenus. Only checkable entries with
    // an icon are released; the toggles made in this window have none, so the user's view settings
    // stay.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (a->isCheckable() && !a->icon().isNull())
                a->setChecked(false);
        }
    };
    walk(mnuView);
}

// ---- child windows ---------------------------------------------------------------------------

QMdiSubWindow *TfrmMain::AddMdiChild(TfrmAnyMdiChild *child)
{
    // addSubWindow wraps the child in a QMdiSubWindow, which becomes its parent; the rest of the
    // code reaches the frame through parentWidget().
    QMdiSubWindow *sub = mdiArea->addSubWindow(child);
    // Closing the frame deletes it together with the child, whose destructor then unregisters it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon());
    return sub;
}

void TfrmMain::ShowMdiChild(TfrmAnyMdiChild *child)
{
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    if (!sub)
        return;
    // Size and state are chosen only for a window that is not on the screen yet; after that they
    // are the user's.
    if (!sub->isVisible()) {
        // The window state of the only child comes from the settings.
        bool maximized = true;
        try {
            // The first child follows the settings, where index 0 means maximized. A later one
            // copies the state of the child active before it. If reading either fails, maximized
            // stays.
            if (MdiChildren().size() == 1 && dlgSettings)
                maximized = dlgSettings->rgWindowStateIndex() == 0;
            else if (FActiveChild && FActiveChild != child && FActiveChild->parentWidget())
                maximized = FActiveChild->parentWidget()->isMaximized();
        } catch (...) {
        }
        if (maximized) {
            sub->showMaximized();
        } else {
            // A sub-window never given a size would open as a bare title bar: it gets the
            // area's size, moved down and right by a title bar for each window already open.
            const QSize area = mdiArea->viewport()->size();
            const int step = qMax(20, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
            // The child is already in the list at this point, so one is taken off to count the
            // others.
            const int others = int(MdiChildren().size()) - 1;
            // With a step of 30 and an area 600 high, the third window (two others) is offset by
            // 60. The eleventh gives 300 % 300 = 0 and starts at the corner again, so the windows
            // do not wander off the area.
            const int offset = qMax(0, others) * step % qMax(step, area.height() / 2);
            // The offset is taken off the size: in an area of 800 by 600 an offset of 60 gives 740
            // by 540. The minimum of 200 by 150 applies in a very small area.
            sub->setGeometry(QRect(QPoint(offset, offset),
                                   QSize(qMax(200, area.width() - offset), qMax(150, area.height() - offset))));
            sub->showNormal();
        }
    }
    // For a window that was not active this leads through subWindowActivated to the child's
    // FormActivate, so what the child needs there must be set before this call.
    mdiArea->setActiveSubWindow(sub);
}

QList<TfrmAnyMdiChild *> TfrmMain::MdiChildren() const
{
    QList<TfrmAnyMdiChild *> list;
    if (!mdiArea)
        return list;
    // Creation order is part of the result: callers that walk the list backwards begin with the
    // newest window. Closing children are left out, so an empty list means that nothing is open
    // that stays.
    for (QMdiSubWindow *w : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto *c = qobject_cast<TfrmAnyMdiChild *>(w->widget()))
            if (!c->IsClosing())
                list << c;
    return list;
}

TfrmAnyMdiChild *TfrmMain::ActiveMdiChild() const
{
    // A closing child counts as no active child, so commands do not send messages to a window on
    // its way out.
    if (QMdiSubWindow *w = mdiArea ? mdiArea->activeSubWindow() : nullptr)
        if (auto *c = qobject_cast<TfrmAnyMdiChild *>(w->widget()))
            return c->IsClosing() ? nullptr : c;
    return nullptr;
}

void TfrmMain::subWindowActivated(QMdiSubWindow *w)
{
    postUpdateWindowCommands();
    auto *child = w ? qobject_cast<TfrmAnyMdiChild *>(w->widget()) : nullptr;
    // Coming back to the same child without a change in between needs no second activation.
    if (child == FActiveChild)
        return;
    // The old child is told first, as FormActivate compares itself with the one left last. Going
    // from A to B, B sees A there and sets the result panel; going from A to no window and back to
    // A, A finds itself and leaves the panel alone.
    if (FActiveChild)
        FActiveChild->FormDeactivate();
    FActiveChild = child;
    if (child)
        child->FormActivate();
}

void TfrmMain::WindowListAdd(const QString &title, TfrmAnyMdiChild *child)
{
    FWindowList.append({title, child});
}

void TfrmMain::WindowListRemove(TfrmAnyMdiChild *child)
{
    // Also sweeps out entries whose child pointer is null. A child that is no longer listed is no
    // error, which matters because closing and destruction both call this.
    FWindowList.removeIf([child](const WindowEntry &e) { return e.child == child || !e.child; });
}

QStringList TfrmMain::WindowListTitles() const
{
    QStringList l;
    for (const auto &e : FWindowList)
        if (e.child)
            l << e.title;
    return l;
}

void TfrmMain::fillWindowList()
{
    dxBarListWindows->clear();
    TfrmAnyMdiChild *active = ActiveMdiChild();
    // The menu lists the windows in the order they registered, with the active one ticked.
    for (const auto &e : std::as_const(FWindowList)) {
        if (!e.child)
            continue;
        QAction *a = dxBarListWindows->addAction(e.title);
        a->setCheckable(true);
        a->setChecked(e.child == active);
        // The click may come after the child has gone, so the handler holds a QPointer and then
        // does nothing.
        QPointer<TfrmAnyMdiChild> c = e.child;
        connect(a, &QAction::triggered, this, [c] {
            Guarded([&] {
                if (c)
                    c->ShowToStoredMainFormAction();
            });
        });
    }
    dxBarListWindows->setEnabled(!dxBarListWindows->isEmpty());
    // Brings the commands beside the list up to date as the menu opens, including whether a window
    // is minimized right now.
    UpdateWindowCommands();
}

void TfrmMain::postUpdateWindowCommands()
{
    // A child that goes away is still in the area's list while it is destroyed: look afterwards.
    if (FWindowCommandsPosted || FTearingDown)
        return;
    // Joins several requests into one queued call. The flag falls before the update runs, so a
    // request made during the update is queued again and not lost.
    FWindowCommandsPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guarded([this] {
                FWindowCommandsPosted = false;
                UpdateWindowCommands();
            });
        },
        Qt::QueuedConnection);
}

void TfrmMain::UpdateWindowCommands()
{
    // Arranging or closing windows that are not there would do nothing: the commands wait for a child.
    if (FTearingDown)
        return;
    const QList<TfrmAnyMdiChild *> children = MdiChildren();
    bool minimized = false;
    // One minimized child is enough to enable Arrange Icons, while the other commands need just an
    // open child.
    for (TfrmAnyMdiChild *c : children)
        if (c->parentWidget() && c->parentWidget()->isMinimized())
            minimized = true;
    const bool any = !children.isEmpty();
    mnuTileHorizontally->setEnabled(any);
    mnuTileVertically->setEnabled(any);
    mnuCascade->setEnabled(any);
    mnuCloseAll->setEnabled(any);
    mnuArrangeIcons->setEnabled(minimized);
}

int TfrmMain::TabAdd(const QString &title, TfrmAnyMdiChild *child)
{
    // Adding the first tab to an empty strip makes it current, and the signal would go out before
    // the tab has its child attached.
    const QSignalBlocker block(cxTabControlWindows);
    const int i = cxTabControlWindows->addTab(title);
    // The child pointer is what identifies a tab, since titles can repeat. It is a plain pointer,
    // so the child's destructor has to call TabRemove.
    cxTabControlWindows->setTabData(i, QVariant::fromValue(child));
    if (QWidget *b = cxTabControlWindows->tabButton(i, QTabBar::RightSide))
        b->setVisible(i == cxTabControlWindows->currentIndex());
    return i;
}

int TfrmMain::TabIndexOf(const TfrmAnyMdiChild *child) const
{
    for (int i = 0; i < cxTabControlWindows->count(); ++i)
        if (cxTabControlWindows->tabData(i).value<TfrmAnyMdiChild *>() == child)
            return i;
    return -1;
}

// Signals are blocked because removing a tab makes a neighbour current, which would activate that
// neighbour's window. No tab is current afterwards, until the child activated next selects its own
// in SelectNavItem.
void TfrmMain::TabRemove(TfrmAnyMdiChild *child)
{
    const QSignalBlocker block(cxTabControlWindows);
    const int i = TabIndexOf(child);
    if (i >= 0)
        cxTabControlWindows->removeTab(i);
    cxTabControlWindows->setCurrentIndex(-1);
    cxTabControlWindows->repaint();
    postUpdateWindowCommands();
}

void TfrmMain::TabSetTitle(TfrmAnyMdiChild *child, const QString &title, int imageIndex)
{
    const int i = TabIndexOf(child);
    if (i < 0)
        return;
    cxTabControlWindows->setTabText(i, title);
    // An index without a picture gives an empty icon, which also removes one set earlier.
    cxTabControlWindows->setTabIcon(i, ImageListIcon(imageIndex));
    cxTabControlWindows->repaint();
}

bool TfrmMain::CloseAllChildren()
{
    // Last to first; a window that refuses (unsaved text the user keeps) stops the others.
    const auto children = MdiChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QPointer<TfrmAnyMdiChild> child = *it;
        if (!child)
            continue;
        const bool closed = child->parentWidget() ? child->parentWidget()->close() : child->close();
        // A false result means a refusal only while the child still exists. With A, B and C open,
        // C closes first; if B refuses, A is not asked and the caller gets false.
        if (!closed && child)
            return false;
    }
    return true;
}

void TfrmMain::tileChildren(bool horizontally)
{
    const auto subs = mdiArea->subWindowList();
    QList<QMdiSubWindow *> visible;
    // Minimized and hidden windows keep their place and take no share of the area.
    for (QMdiSubWindow *w : subs)
        if (!w->isMinimized() && w->isVisible())
            visible << w;
    if (visible.isEmpty())
        return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(visible.size());
    for (int i = 0; i < n; ++i) {
        // A maximized window has to leave that state before the geometry set below can show.
        visible[i]->showNormal();
        if (horizontally) {
            // Three windows in an area 600 high get 200 each, at y = 0, 200 and 400. The division
            // drops the remainder, so up to n - 1 pixels stay free at the bottom.
            const int h = area.height() / n;
            visible[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            visible[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

void TfrmMain::showChildWindow(QPointer<TfrmAnyMdiChild> &child,
                               const THook<TfrmAnyMdiChild *()> &create, QAction *action)
{
    DisableRedraw();
    try {
        // The pointer is null before the first use and again after the window has been destroyed,
        // and only then is a window created. Otherwise the command brings the existing one to the
        // front.
        if (!child)
            child = create();
        if (child)
            child->ShowToAction(action);
    } catch (...) {
        // Redrawing is switched on again before the error goes on, to match the call at the top.
        EnableRedraw();
        throw;
    }
    EnableRedraw();
}

void TfrmMain::actSqlExecute()
{
    showChildWindow(FSqlPage, ShellServices().CreateSqlPage, actSql);
}

void TfrmMain::actDataContentsBrowserExecute()
{
    showChildWindow(FDataBrowser, ShellServices().CreateDataBrowser, actDataContentsBrowser);
}

// ---- first show, connect request, logon sequence ---------------------------------------------

void TfrmMain::showEvent(QShowEvent *e)
{
    TfrmAnyEditMain::showEvent(e);
    if (bFirstShow) {
        // Cleared before the work, so that a show event arriving during FirstShow does not start
        // it again.
        bFirstShow = false;
        Guarded([this] { FirstShow(); });
    }
}

void TfrmMain::FirstShow()
{
    // The first start stores every toggle and option: one rewrite of the settings file for all.
    os::SettingsStore::WriteBatch batch;
    // A settings file that cannot be written is reported once; every step still runs and the
    // program goes on to the logon, which is what the user started it for.
    bool reported = false;
    auto step = [&](const std::function<void()> &fn) {
        try {
            fn();
        } catch (...) {
            // Only the first failure is shown; later steps that fail for the same reason stay
            // silent.
            if (!std::exchange(reported, true))
                HandleApplicationException(std::current_exception());
        }
    };
    // Sets the action from the setting stored under its name, then runs its command to apply it.
    // The command writes the setting back, which is why so many writes meet here.
    auto restore = [this, &step](QAction *a, void (TfrmMain::*fn)()) {
        step([&] {
            a->setChecked(ReadBoolParFromReg(kForm, kMenus, a->objectName(), a->isChecked()));
            if (fn)
                (this->*fn)();
        });
    };
    restore(mnuViewSpeedbar, &TfrmMain::mnuViewSpeedbarClick);
    step([this] {
        mnuViewStatusBar->setChecked(ReadBoolParFromReg(kForm, kMenus, mnuViewStatusBar->objectName(), true));
        mnuViewStatusBarClick();
    });
    step([this] {
        // Keeps the toggled handler from writing back the value that has just been read.
        const QSignalBlocker b(mnuSQLPreview);
        mnuSQLPreview->setChecked(ReadBoolParFromReg(kForm, kMenus, mnuSQLPreview->objectName(), true));
    });
    restore(mnuViewNavigationBar, &TfrmMain::mnuViewNavigationBarClick);
    restore(mnuWindowList, &TfrmMain::mnuWindowListClick);
    if (dlgSettings)
        step([] { dlgSettings->ApplyAll(false); });
    // The commit is a step of its own, so that a failure to write the file is reported like any
    // other.
    step([&batch] { batch.Commit(); });
    ArrangeContextBars();
    // Posted, so that the show event ends before the logon begins.
    PostWindowMessage(this, WM_CONNECT_REQUEST);
}

bool TfrmMain::event(QEvent *e)
{
    if (TWindowMessage::MessageOf(e) == WM_CONNECT_REQUEST) {
        Guarded([this] { ConnectRequest(); });
        return true;
    }
    return TfrmAnyEditMain::event(e);
}

namespace {
// Wait cursor for the whole sequence; the status panel is emptied at the end, also on failure.
struct ConnectGuard
{
    TfrmMain *w;
    explicit ConnectGuard(TfrmMain *m) : w(m) { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ConnectGuard()
    {
        // Override cursors are stacked. The loop removes all of them, including any that a failed
        // step left behind, and not just the one set in the constructor.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        w->ClearStatusBar();
    }
};
} // namespace

void TfrmMain::ConnectRequest()
{
    // A logon starts only with no child open, as an open one would still show the data of the
    // session before. EAbort ends the request without a result.
    if (!MdiChildren().isEmpty())
        throw os::EAbort();
    IMainSession *session = CurrentOraSession();
    auto &s = ShellServices();
    // Created before the first step that can fail, so that every way out from here restores the
    // cursor and empties the status panel.
    ConnectGuard guard(this);
    dxNavBarMain->SetActiveGroup(0);
    ForceAllPageButtonsUp();
    // The commands stay off until the connection stands; a logon that is given up leaves them off,
    // while the settings command remains usable.
    EnableConnectionCommands(false);
    s.ClearQueryBuilder.IfProvided();
    UpdateCaption();
    if (session) {
        const TOracleHomeDesc home{oda::TOraHomes::PathOf(session->HomeName()), QString()};
        AddHomeBinToPath(&home);
    }
    StatusMessage(QStringLiteral("Connecting"));

    TConnectResult result;
    // A missing session and a logon that did not succeed end the same way. Nothing below runs, so
    // result is used only after a successful connection.
    if (!session || !s.DoConnect(*session, result))
        throw os::EAbort();
    SetColorSchema(result.colorSchema);
    FBackgroundPicture = result.backgroundPicture;
    SetBackgroundBitmap(result.logo);
    SetShortDescription(result.shortDescription);
    OraSessionAfterConnect();

    SelectGridStyleSheets(QStringLiteral("Default"));
    StatusMessage(QStringLiteral("Connected"));
    UpdateCaption();
    // Puts the logon name into the schema box; if that changes the text, the session's schema is
    // set and the caption renewed.
    FillSchemaBox();
    if (dlgSettings)
        dlgSettings->SetOptimizerMode(true);

    QString sid;
    try {
        // The panel shows, for example, "SID: 132:4711; 90210": session id, serial number and
        // audit id. The view belongs to sys and may be closed to an ordinary user, so an error
        // gives the substitute text and the logon goes on.
        sid = session->SelectSingleValue(QStringLiteral(
            "select 'SID: ' || to_char(sid) || ':' || to_char(serial#) ||  '; ' || to_char(audsid) "
            "from sys.v_$session where audsid = userenv('SESSIONID')")).toString();
    } catch (...) {
        sid = QStringLiteral("SID: (undecipherable)");
    }
    // A query that returns no value is treated like one that failed.
    if (sid.isEmpty())
        sid = QStringLiteral("SID: (undecipherable)");
    FPanels[1]->setText(sid);
    FPanels[1]->setMinimumWidth(20);

    StatusMessage(QStringLiteral("Checking Oracle version"));
    s.CheckServerVersion(QStringLiteral("7.3.4.0.0"), QStringLiteral("12.2.0.0.0"));

    StatusMessage(QStringLiteral("Checking Server requirements"));
    // A new session has no open work, so AppIdle need not ask about a transaction yet.
    FDunnoInTransaction = false;
    EnableConnectionCommands(true);
    StatusMessage(QStringLiteral("Checking Server requirements ."));

    // A failed check counts as no access, so that the rest of the logon still runs.
    try {
        FCanSelectDbaViews = CheckDictionaryAccess();
    } catch (...) {
        FCanSelectDbaViews = false;
    }
    if (!FCanSelectDbaViews) {
        // The hook is asked when it is set, otherwise the function. The answer picks the privilege
        // named in the text, since SELECT ANY DICTIONARY exists only from Oracle 9 on.
        const bool ora9 = s.IsOra9 ? s.IsOra9() : IsOra9();
        const QString text = QStringLiteral("Neither VORN_USER role nor ") +
                             (ora9 ? QStringLiteral("SELECT ANY DICTIONARY") : QStringLiteral("SELECT ANY TABLE")) +
                             QStringLiteral(" privilege is granted to you. ") +
                             QStringLiteral("Some functions will be disabled. The Commit/Rollback buttons are always active. ") +
                             QStringLiteral("See the Brinvale documentation for further information.");
        warningOnce(text, QStringLiteral("HideVornUserWarning"));
    }
    StatusMessage(QStringLiteral("Checking Server requirements .."));
    // EnableConnectionCommands(true) switched these two on with the rest, so they must be disabled
    // after it. AppIdle enables them once a transaction is open.
    actCommit->setEnabled(false);
    actRollback->setEnabled(false);

    DictCache->OpenSchema(session->Server());

    StatusMessage(QStringLiteral("Initializing startup window"));
    if (dlgSettings) {
        // The additional window is opened first, so that the main start window comes last and ends
        // up in front.
        openStartWindow(dlgSettings->AdditionalStartupWindowIndex());
        openStartWindow(dlgSettings->StartupWindowIndex());
    }
}

// Entry 1 opens the SQL page and entry 2 the data browser; any other value opens nothing.
void TfrmMain::openStartWindow(int item)
{
    if (item == 1)
        actSqlExecute();
    else if (item == 2)
        actDataContentsBrowserExecute();
}

bool TfrmMain::CheckDictionaryAccess()
{
    IMainSession *session = CurrentOraSession();
    if (!session)
        return false;
    // Either a privilege or a role is enough: a user who has just the DBA role gets one row, and
    // the result is true. An error is left to the caller, which counts it as no access.
    const QStringList rows = session->SelectColumn(QStringLiteral(
        "SELECT * FROM SESSION_PRIVS\n"
        "WHERE PRIVILEGE IN ('SELECT ANY DICTIONARY', 'SELECT ANY TABLE')\n"
        "UNION\n"
        "SELECT * FROM SESSION_ROLES\n"
        "WHERE ROLE IN ('VORN_USER', 'DBA', 'SELECT_CATALOG_ROLE')"));
    return !rows.isEmpty();
}

void TfrmMain::EnableConnectionCommands(bool enabled)
{
    cmbSchema->setEnabled(enabled);
    mnuDisconnect->setEnabled(enabled);
    actCommit->setEnabled(enabled);
    actRollback->setEnabled(enabled);
    mnuView->setEnabled(enabled);
    mnuSchema->setEnabled(enabled);
    // Disabling the menu does not stop the shortcuts and toolbar buttons of its actions, so the
    // actions are switched one by one as well.
    for (QAction *a : mnuView->actions())
        a->setEnabled(enabled);
    for (QAction *a : mnuSchema->actions())
        a->setEnabled(enabled);
    // A window whose unit is not built yet cannot be opened: its command stays disabled.
    const auto &s = ShellServices();
    // Must follow the loops above, which have just switched on every entry of the two menus, also
    // those whose hook is not set.
    actSql->setEnabled(enabled && s.CreateSqlPage.IsSet());
    actDataContentsBrowser->setEnabled(enabled && s.CreateDataBrowser.IsSet());
    mnuChangePassword->setEnabled(enabled && s.ChangePassword.IsSet());
    actRefresh->setEnabled(enabled);
    mnuExtras->setEnabled(true);
    // The settings can be changed without a connection, so their menu and this one entry are
    // exempt.
    for (QAction *a : mnuExtras->actions())
        a->setEnabled(enabled || a == mnuSettings);
    FStatusBar->setEnabled(enabled);
    plOutBar->setEnabled(enabled);
}

void TfrmMain::UpdateCaption()
{
    // While the display name is empty Qt uses the application name in its place, so the text set
    // below counts for both.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Vorn Free 12"));
    IMainSession *session = CurrentOraSession();
    QString text;
    if (!session || !session->Connected()) {
        text = QStringLiteral("Not Connected - Vorn Free 12");
    } else {
        const QString user = session->Username();
        // User APP on server DB1 gives "APP@DB1" before the program name; with schema HR chosen
        // the text becomes "HR:APP@DB1", so working in another schema can be seen in the title.
        if (cmbSchema->currentText() != user)
            text = CurrentSchema() + QLatin1Char(':');
        text += user + QLatin1Char('@') + session->Server() + QStringLiteral(" - Vorn Free 12");
    }
    QApplication::setApplicationName(text);
    setWindowTitle(text);
}

QString TfrmMain::sessionUser() const
{
    IMainSession *session = CurrentOraSession();
    if (!session)
        return QString();
    QString user = session->Username();
    // Returns the name as Oracle stores it: app becomes APP, while a quoted name keeps its case.
    // The user name can be empty, for instance with an external logon, and then the server is
    // asked.
    if (user.startsWith(QLatin1Char('"')))
        return unquoteName(user);
    if (!user.isEmpty())
        return user.toUpper();
    return session->SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL")).toString();
}

void TfrmMain::FillSchemaBox()
{
    const QString user = sessionUser();
    const QString before = cmbSchema->currentText();
    {
        // Clearing and adding would each run the change handler, once even with an empty text; it
        // is called below at most once instead.
        const QSignalBlocker b(cmbSchema);
        cmbSchema->clear();
        cmbSchema->addItem(user);
        cmbSchema->setCurrentIndex(0);
    }
    // The text the box already held is no change: the session is in that schema already.
    if (before != user || user.isEmpty())
        cmbSchemaPropertiesChange();
}

QString TfrmMain::GetCurrentSchema() const
{
    // Gives an empty text as long as the box does not exist.
    return cmbSchema ? cmbSchema->currentText() : QString();
}

void TfrmMain::cmbSchemaPropertiesInitPopup()
{
    // More than one entry means the owners have been read already. FillSchemaBox cuts the box back
    // to one, after which the next opening reads them again.
    if (cmbSchema->count() > 1)
        return;
    const QString current = cmbSchema->currentText();
    const QString user = sessionUser();
    QStringList owners;
    owners = ShellServices().FillOwnerList();
    const QStringList predefined = ShellServices().PredefinedOracleUsers();
    // Runs from the end, so that removing an entry does not move those still to be looked at.
    for (int i = int(owners.size()) - 1; i >= 0; --i) {
        // The user's own schema and the one in the box stay choosable even when predefined.
        if (owners[i] == user || owners[i] == current)
            continue;
        if (predefined.contains(owners[i], Qt::CaseInsensitive))
            owners.removeAt(i);
    }
    // The schema in the box has to be in the new list, or indexOf would give -1 and the selection
    // would be lost.
    if (!current.isEmpty() && !owners.contains(current))
        owners.prepend(current);
    // Refilling the list is not a choice of schema, so the change handler must not run.
    const QSignalBlocker b(cmbSchema);
    cmbSchema->setUpdatesEnabled(false);
    cmbSchema->clear();
    cmbSchema->addItems(owners);
    cmbSchema->setCurrentIndex(int(owners.indexOf(current)));
    cmbSchema->setUpdatesEnabled(true);
}

void TfrmMain::cmbSchemaPropertiesChange()
{
    IMainSession *session = CurrentOraSession();
    // An empty box stands for no choice. With a connection the user's own schema is put back;
    // without one there is nothing to set.
    if (cmbSchema->currentText().isEmpty()) {
        if (!session || !session->Connected())
            return;
        QString user = session->Username();
        if (user.isEmpty())
            user = session->SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL")).toString();
        if (user.isEmpty())
            return;
        // Runs the handler once more through the box's change signal.
        if (cmbSchema->findText(user) < 0)
            cmbSchema->addItem(user);
        cmbSchema->setCurrentIndex(cmbSchema->findText(user));
        return;
    }
    // The session changes first. If that fails, no child is told, and their data still fits the
    // schema in use.
    ShellServices().SetCurrentSchema(cmbSchema->currentText());
    // Each child only marks its content as stale. The refresh posted to the active one below
    // arrives after its schema message and reloads it at once; the others wait until they are
    // activated.
    const auto children = MdiChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        PostWindowMessage(*it, WM_SCHEMA_CHANGED);
    if (TfrmAnyMdiChild *active = ActiveMdiChild(); active && cmbSchema->count() > 0)
        PostWindowMessage(active, WM_REFRESH_CONTENT, 0);
    UpdateCaption();
}

// ---- commands --------------------------------------------------------------------------------

void TfrmMain::mnuConnectClick()
{
    // The disconnect may be refused (an open transaction kept, a window that keeps its work):
    // the schema list and the completion cache belong to the session until it has gone.
    mnuDisconnectClick();
    ShellServices().ClearCompletionCache.IfProvided();
    // Posted, so that the logon starts from the event loop after this command has returned.
    PostWindowMessage(this, WM_CONNECT_REQUEST);
}

void TfrmMain::mnuDisconnectClick()
{
    // An open transaction is ended as the user says, never dropped with the session.
    if (!EndOpenTransaction())
        throw os::EAbort();
    // A window that keeps itself open keeps the session too.
    if (!CloseAllChildren())
        throw os::EAbort();
    ForceAllPageButtonsUp();
    EnableConnectionCommands(false);
    UpdateCaption();
    cmbSchema->clear();
    if (IMainSession *session = CurrentOraSession(); session && session->Connected())
        session->Disconnect();
    // The session id belongs to the session that is gone.
    FPanels[1]->clear();
    FPanels[1]->setToolTip(QString());
    {
        const QSignalBlocker b(cmbSchema);
        // The first clear ran with signals on while the session was still connected, so the change
        // handler could put the user's name back. Now the session is gone and the box stays empty.
        cmbSchema->clear();
    }
    // Once more after the disconnect, as the call above still saw a connected session.
    UpdateCaption();
}

void TfrmMain::fillActiveConnections(QMenu *menu)
{
    const QList<QAction *> old = menu->actions();
    // The entries of the last filling are deleted, but the two fixed actions belong to the window
    // and are needed again; clear() only takes them out of the menu.
    for (QAction *a : old)
        if (a != mnuNewVornConnection && a != btnNewConnection && !a->isSeparator())
            delete a;
    menu->clear();
    menu->addAction(menu == mnuVornConnections ? mnuNewVornConnection : btnNewConnection);
    menu->addSeparator();
    if (!ProcessManager)
        return;
    ProcessManager->QueryVornProcesses();
    // Instances are recognised by the file name of the program, compared without regard to case;
    // other programs in the process list are passed over.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
    for (int i = 0; i < ProcessManager->Count(); ++i) {
        TProcessInfo *info = ProcessManager->GetProcessInfo(i);
        if (!info->IsMainForm() || info->FileName.toUpper() != own)
            continue;
        QAction *a = menu->addAction(info->Caption);
        a->setCheckable(true);
        // The tick marks the entry of this very process.
        a->setChecked(info->PID == quint32(QCoreApplication::applicationPid()));
        // The id is kept and not the pointer, because the process list is queried again at each
        // opening and its entries may have been replaced by the time of the click.
        const QString id = info->InstanceId;
        connect(a, &QAction::triggered, this, [id] {
            Guarded([&] {
                if (!ProcessManager)
                    return;
                for (int j = 0; j < ProcessManager->Count(); ++j)
                    if (ProcessManager->GetProcessInfo(j)->InstanceId == id)
                        ProcessManager->GetProcessInfo(j)->ActivateProcess();
            });
        });
    }
}

void TfrmMain::mnuVornConnectionsClick()
{
    fillActiveConnections(mnuVornConnections);
    fillActiveConnections(dxBarListActiveConnections2);
}

void TfrmMain::mnuNewVornConnectionClick()
{
    // Stored before the start because the new instance reads this setting in its constructor and
    // so opens in the same state.
    WriteBoolParToReg(kForm, QString(), QStringLiteral("Maximized"), isMaximized());
    // The program itself, by its absolute path, with an argument list and no shell.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void TfrmMain::actCommitExecute()
{
    IMainSession *session = CurrentOraSession();
    if (!session)
        return;
    // Edits still open in the grids are posted first, as the commit would otherwise leave them
    // out. If posting or committing fails, both commands stay enabled and the user can try again.
    session->PostEditingDataSets();
    session->ExecSql(QStringLiteral("COMMIT"));
    actCommit->setEnabled(false);
    actRollback->setEnabled(false);
}

void TfrmMain::actRollbackExecute()
{
    IMainSession *session = CurrentOraSession();
    // Shared by both ways out: unlike after a failed commit, the two commands are disabled even
    // when the rollback throws.
    auto disable = [this] {
        actCommit->setEnabled(false);
        actRollback->setEnabled(false);
    };
    try {
        if (session) {
            // Open edits are dropped before the rollback, so that they are not sent to the server
            // afterwards.
            session->CancelEditingDataSets();
            session->ExecSql(QStringLiteral("ROLLBACK"));
        }
        // Reads the table grids again, which would otherwise go on showing the changes just taken
        // back.
        ShellServices().ReopenTableGrids.IfProvided();
    } catch (...) {
        disable();
        throw;
    }
    disable();
}

void TfrmMain::actRefreshExecute()
{
    FillSchemaBox();
    // The 1 marks a refresh the user asked for, while a schema change sends 0; the child receives
    // the value in RefreshRequest.
    if (TfrmAnyMdiChild *active = ActiveMdiChild())
        PostWindowMessage(active, WM_REFRESH_CONTENT, 1);
}

void TfrmMain::mnuPrinterSetupClick()
{
    TPrintSetup::Instance().ShowSetupDialog(this);
}

void TfrmMain::mnuHardcopyClick()
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // A local object puts the cursor back on every way out, also when the print dialog is
    // cancelled.
    struct Restore
    {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    QWidget *what = ActiveMdiChild() ? static_cast<QWidget *>(ActiveMdiChild()) : static_cast<QWidget *>(this);
    // Taken before the dialog opens, so the picture shows the window as it was when the command
    // was given.
    const QPixmap image = what->grab();
    // The print dialog starts from the printer set-up, and what the user picks there stays.
    QPrinter &printer = TPrintSetup::Instance().Printer();
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QPainter p(&printer);
    const QRect page = p.viewport();
    QSize size = image.size();
    // Scales to the largest size that fits: a picture of 1200 by 800 on a page of 2400 by 3200
    // becomes 2400 by 1600, placed at the top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRect(page.topLeft(), size), image);
}

void TfrmMain::mnuViewSpeedbarClick()
{
    // MakeButtons2Menu reads the same check mark, so bars built later follow the choice as well.
    const bool on = mnuViewSpeedbar->isChecked();
    for (QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (isContextBar(this, bar))
            bar->setVisible(on);
    WriteBoolParToReg(kForm, kMenus, mnuViewSpeedbar->objectName(), on);
}

void TfrmMain::mnuWindowListClick()
{
    const bool on = mnuWindowList->isChecked();
    tbOpenWindows->setVisible(on);
    cxTabControlWindows->setVisible(on);
    WriteBoolParToReg(kForm, kMenus, mnuWindowList->objectName(), on);
}

void TfrmMain::mnuViewNavigationBarClick()
{
    const bool on = mnuViewNavigationBar->isChecked();
    WriteBoolParToReg(kForm, kMenus, mnuViewNavigationBar->objectName(), on);
    // The children are told by message. TfrmAnyMdiChild has no case for this one and passes it on
    // to QWidget, so a child that wants to react must handle it in its own event().
    for (TfrmAnyMdiChild *c : MdiChildren())
        PostWindowMessage(c, WM_NAVBAR_VISIBILITY, on ? 1 : 0);
}

void TfrmMain::SetSidebarWidth(int width)
{
    // Widths below 3, as an old setting could hold, are raised to the width of the hidden sidebar.
    width = std::max(3, width);
    if (FSplitter) {
        QList<int> sizes = FSplitter->sizes();
        // Leaves at least 100 pixels to the MDI area: a window 1200 wide with a sidebar of 150 is
        // split into 150 and 1050.
        const int total = std::max(this->width(), width + 100);
        FSplitter->setSizes({width, total - width});
    }
    plOutBar->resize(width, plOutBar->height());
    plOutBar->setProperty("NavBarWidth", width);
    dxNavBarMain->SetSmall(width < 100);
    // The three ranges do not overlap: from 100 up is normal, 4 to 99 small, 3 hidden. A width of
    // 80 reached by dragging the splitter is therefore shown as small after the next start.
    mnuSidebarNormal->setChecked(width >= 100);
    mnuSidebarSmall->setChecked(width > 3 && width < 100);
    mnuSidebarHidden->setChecked(width <= 3);
}

void TfrmMain::mnuSettingsClick()
{
    if (!dlgSettings)
        return;
    dlgSettings->ShowIt();
    if (TfrmAnyMdiChild *c = ActiveMdiChild())
        c->update();
    // Read after the dialog has closed, so that grids already open take over a changed setting; it
    // counts as on when nothing is stored.
    ShellServices().SetGridsAutoCommit.IfProvided(
            ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("AutoCommit"), true));
    UpdateCaption();
}

void TfrmMain::mnuHelpAboutClick()
{
    EnsureAboutBox();
    dlgAboutBox->ShowAboutBox(QStringLiteral("64 bit ") + QStringLiteral(" edition"),
                              QStringLiteral("Version ") + os::ProgramVersion());
}

QString TfrmMain::GetHelpTopic() const
{
    if (TfrmAnyMdiChild *c = ActiveMdiChild())
        return c->objectName() + QStringLiteral("_Introduction.htm");
    return QStringLiteral("About_Vorn.htm");
}

void TfrmMain::ApplyRestrictions()
{
    const auto &read = ShellServices().ReadCannotReconnect;
    std::optional<bool> restricted;
    try {
        restricted = read();
    } catch (...) {
        // A setting that cannot be read counts as no restriction, as does one that is not set.
        restricted.reset();
    }
    // Only hides the commands: an administrator's convenience, not a security boundary.
    if (restricted.value_or(false)) {
        btnConnect->setVisible(false);
        btnConnect->setEnabled(false);
        // A toolbar governs its widgets through their actions, so hiding the button alone would
        // not last.
        for (QAction *a : tbMain->actions())
            if (tbMain->widgetForAction(a) == btnConnect)
                a->setVisible(false);
        mnuConnect->setVisible(false);
        mnuConnect->setEnabled(false);
        btnConnectSubmenu->setEnabled(false);
        // The two entries are put back into their menus at each filling, but they keep this hidden
        // and disabled state.
        mnuNewVornConnection->setVisible(false);
        mnuNewVornConnection->setEnabled(false);
        btnNewConnection->setVisible(false);
        btnNewConnection->setEnabled(false);
    }
}

// ---- idle check and shut-down ----------------------------------------------------------------

void TfrmMain::AppIdle()
{
    UpdateKeyboardState();
    // The server is asked only while this flag is raised, so an ordinary idle pass costs no query.
    if (!FDunnoInTransaction)
        return;
    // A query that runs on its worker owns the session until it ends; ask afterwards.
    if (IMainSession *s = CurrentOraSession(); s && s->DataAccessSession() && s->DataAccessSession()->Executing())
        return;
    // Lowered before the question, so that one that fails is reported once and not repeated at
    // every idle pass.
    FDunnoInTransaction = false;
    try {
        const bool open = ShellServices().IsInTransaction();
        actCommit->setEnabled(open);
        actRollback->setEnabled(open);
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

bool TfrmMain::FormCloseQuery()
{
    return EndOpenTransaction();
}

// True means that the caller may go on to disconnect or close, false that the user or a failed
// commit keeps the session.
bool TfrmMain::EndOpenTransaction()
{
    IMainSession *session = CurrentOraSession();
    bool open = false;
    try {
        open = session && session->Connected() &&
               ShellServices().IsInTransaction();
    } catch (...) {
        // If the state cannot be found out, the way is left free, so that a broken connection does
        // not keep the program open.
        return true;
    }
    if (!open)
        return true;
    auto &s = ShellServices();
    const QString q = QStringLiteral("Do you want to commit the active transaction before closing?");
    const int answer = s.MessageBox(TShellServices::MsgConfirmation, QStringLiteral("Confirmation"), q,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        try {
            session->ExecSql(QStringLiteral("COMMIT"));
        } catch (const oda::EOraError &e) {
            // A failed commit would lose the changes silently: show it and stay, unless the
            // connection itself is gone and nothing can be saved any more.
            if (!session->Connected() || oda::EOraError::IsConnectionLost(e.ErrorCode()))
                return true;
            ShowExceptionDialog(e.Message(), TShellServices::MsgError);
            return false;
        } catch (const std::exception &e) {
            if (!session->Connected())
                return true;
            ShowExceptionDialog(QString::fromUtf8(e.what()), TShellServices::MsgError);
            return false;
        }
        return true;
    }
    if (answer == QMessageBox::No) {
        try {
            // The user has given the changes up, so a rollback that fails does not hold up the
            // closing.
            session->ExecSql(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        return true;
    }
    // Cancel, or any answer other than Yes and No, leaves the transaction open and stops the
    // caller.
    return false;
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    bool ok = true;
    try {
        ok = FormCloseQuery();
    } catch (...) {
        // An error while asking must not make the program impossible to close.
        ok = true;
    }
    // Each child is asked (a child with unsaved work asks the user); nothing is forced closed.
    if (!ok || !CloseAllChildren()) {
        e->ignore();
        return;
    }
    try {
        // Reached only when the closing goes ahead; a failure to save is shown but does not stop
        // it.
        SaveWindowState();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    e->accept();
}

void TfrmMain::SaveWindowState()
{
    // The SQL preview toggle is not in this list because it stores itself whenever it changes.
    for (QAction *a : {mnuViewSpeedbar, mnuViewStatusBar, mnuViewNavigationBar, mnuWindowList})
        WriteBoolParToReg(kForm, kMenus, a->objectName(), a->isChecked());
    WriteBoolParToReg(kForm, QString(), QStringLiteral("Maximized"), isMaximized());
    // The splitter knows the width the user dragged to. The constructor reads the value back
    // through SetSidebarWidth, so a hidden sidebar, stored as 3, is hidden again at the next
    // start.
    const int width = FSplitter && !FSplitter->sizes().isEmpty() ? FSplitter->sizes().first() : plOutBar->width();
    WriteIntegerParToReg(kForm, QStringLiteral("NavBar"), QStringLiteral("Width"), width);
}
