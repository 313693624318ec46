// The child window base: context toolbars from menus, navigation links, messages, result panel.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"

#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QDockWidget>
#include <QMdiArea>
#include <QtTest/QtTest>

class Child : public TfrmAnyMdiChild
{
public:
    using TfrmAnyMdiChild::TfrmAnyMdiChild;
    QMenu *menu = nullptr;
    int refreshes = 0;
    void MakeButtons() override
    {
        TfrmAnyMdiChild::MakeButtons();
        if (menu)
            MakeButtons2Menu(QStringLiteral("Grid"), menu, true);
    }
    void RefreshRequest(qintptr p) override
    {
        TfrmAnyMdiChild::RefreshRequest(p);
        ++refreshes;
    }
};

class tst_MdiChild : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    std::unique_ptr<TfrmMain> w;

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        w = std::make_unique<TfrmMain>();
        w->show();
    }
    void cleanup() { w.reset(); }

    void contextToolbarFromMenu()
    {
        auto *c = new Child(QStringLiteral("Page"));
        QMenu menu(QStringLiteral("pm"));
        QIcon icon(QStringLiteral(":/icons/sql.png"));
        QAction *withIcon = menu.addAction(icon, QStringLiteral("Save && &Close"));
        menu.addAction(QStringLiteral("No icon"));
        QAction *hidden = menu.addAction(icon, QStringLiteral("Hidden"));
        hidden->setVisible(false);
        QMenu *sub = menu.addMenu(QStringLiteral("Sub"));
        QAction *nested = sub->addAction(icon, QStringLiteral("&Nested"));
        nested->setStatusTip(QStringLiteral("Nested hint"));
        c->menu = &menu;
        c->ShowToAction(w->actSql);
        QCoreApplication::sendPostedEvents();
        QToolBar *bar = c->ContextBarOf(&menu);
        QVERIFY(bar);
        QCOMPARE(bar->actions(), (QList<QAction *>{withIcon, hidden, nested}));
        QCOMPARE(withIcon->toolTip(), QStringLiteral("Save & Close"));
        QCOMPARE(nested->toolTip(), QStringLiteral("Nested hint"));
        QVERIFY(!bar->widgetForAction(hidden)->isVisible());
        QVERIFY(bar->isVisible());
        // In the first row, before "Open Windows".
        QTRY_VERIFY(bar->geometry().bottom() <= w->tbOpenWindows->geometry().top());
        // A second build only follows the toolbar toggle.
        w->mnuViewSpeedbar->setChecked(false);
        c->MakeButtons();
        QCOMPARE(c->ContextBarOf(&menu), bar);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->actions().size(), 3);
        // The child's bars go with it.
        QPointer<QToolBar> guard = bar;
        delete c->parentWidget();
        QVERIFY(!guard);
    }

    void navigationLinkChoice_data()
    {
        QTest::addColumn<int>("activeGroup");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("link");
        QTest::newRow("active group, later link wins") << 0 << 0 << 2;
        QTest::newRow("other group, first in group order") << 2 << 0 << 0;
    }
    void navigationLinkChoice()
    {
        QFETCH(int, activeGroup);
        QFETCH(int, group);
        QFETCH(int, link);
        TNavBar *nav = w->dxNavBarMain;
        nav->AddLink(0, w->actSql); // group 0: SQL, Data Browser, SQL
        const int g1 = nav->AddGroup(QStringLiteral("One"));
        nav->AddLink(g1, w->actSql);
        const int g2 = nav->AddGroup(QStringLiteral("Two"));
        nav->AddLink(g2, w->actRefresh);
        nav->SetActiveGroup(activeGroup);
        auto *c = new Child(QStringLiteral("Page"));
        c->ShowToAction(w->actSql);
        QCOMPARE(c->NavBarGroup(), group);
        QCOMPARE(c->NavBarItemIndex(), link);
        QCOMPARE(c->ButtonTitle(), QStringLiteral("SQL"));
        QCOMPARE(w->cxTabControlWindows->tabText(w->TabIndexOf(c)), QStringLiteral("SQL"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(nav->SelectedLinkIndex(group), link);
        auto *none = new Child(QStringLiteral("Other"));
        none->ShowToAction(w->actCommit);
        QCOMPARE(none->NavBarItemIndex(), -1);
    }

    void schemaChangeRefreshesOnActivation()
    {
        auto *a = new Child(QStringLiteral("A"));
        auto *b = new Child(QStringLiteral("B"));
        a->ShowToAction(w->actSql);
        b->ShowToAction(w->actDataContentsBrowser);
        QCoreApplication::sendPostedEvents();
        PostWindowMessage(a, WM_SCHEMA_CHANGED);
        QCoreApplication::sendPostedEvents();
        QVERIFY(a->QueryIsInvalid());
        QCOMPARE(a->refreshes, 0);
        a->ShowToStoredMainFormAction();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(a->refreshes, 1);
        QVERIFY(!a->QueryIsInvalid());
        QCOMPARE(b->refreshes, 0);
    }

    void resultPanelWish()
    {
        auto *a = new Child(QStringLiteral("A"));
        auto *b = new Child(QStringLiteral("B"));
        a->ShowSqlQueryWindow(true);
        a->ShowToAction(w->actSql);
        QCoreApplication::sendPostedEvents();
        QVERIFY(w->DockPanelSqlQuery()->isVisible());
        b->ShowToAction(w->actDataContentsBrowser);
        QVERIFY(!w->DockPanelSqlQuery()->isVisible());
        // The focus leaves the children; the user opens the panel; b comes back: the panel stays,
        // although b by itself wants it hidden.
        w->mdiArea->setActiveSubWindow(nullptr);
        QCOMPARE(w->MdiChildDeactivated(), b);
        w->ShowSqlQueryWindow(true);
        b->ShowToStoredMainFormAction();
        QVERIFY(w->DockPanelSqlQuery()->isVisible());
        QCOMPARE(w->MdiChildDeactivated(), nullptr);
        // Another child than the one deactivated last decides by its own wish.
        w->mdiArea->setActiveSubWindow(nullptr);
        w->ShowSqlQueryWindow(false);
        a->ShowToStoredMainFormAction();
        QVERIFY(w->DockPanelSqlQuery()->isVisible());
        w->mdiArea->setActiveSubWindow(nullptr);
        w->ShowSqlQueryWindow(true);
        b->ShowToStoredMainFormAction();
        QVERIFY(!w->DockPanelSqlQuery()->isVisible());
    }

    void closingLastChildClearsSelections()
    {
        auto *a = new Child(QStringLiteral("A"));
        a->ShowToAction(w->actSql);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->WindowListTitles(), QStringList{"A"});
        QCOMPARE(w->dxNavBarMain->SelectedLinkIndex(0), 0);
        a->parentWidget()->close();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w->cxTabControlWindows->count(), 0);
        QCOMPARE(w->cxTabControlWindows->currentIndex(), -1);
        QCOMPARE(w->dxNavBarMain->SelectedLinkIndex(0), -1);
        QVERIFY(w->WindowListTitles().isEmpty());
    }

    void moduleAndActionOnActivation()
    {
        auto s = std::make_unique<FakeSession>();
        s->connected = true;
        w->SetCurrentOraSession(std::move(s));
        QStringList sent;
        ShellServices().SetModuleAndAction = [&](const QString &m, const QString &a) { sent << m << a; };
        ShellServices().SetClientInfo = [&](const QString &i) { sent << QStringLiteral("client:") + i; };
        auto *a = new Child(QStringLiteral("My Page"));
        a->ShowToAction(w->actSql);
        QCOMPARE(sent.size(), 3);
        QVERIFY(sent[0].startsWith(QLatin1String("Vorn Free")));
        QCOMPARE(sent[1], QStringLiteral("My Page"));
        QVERIFY(sent[2].startsWith(QLatin1String("client:")));
    }
};

QTEST_MAIN(tst_MdiChild)
#include "tst_mdichild.moc"
