// Every command of the running program's menus, as a user meets them: each enabled one shows a
// window or dialog or changes what the user sees; none is enabled and does nothing.
#include "support/ProgramFixture.h"

#include "shell/Main.h"
#include "shell/base/ShellServices.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

namespace {

// Starts another program: not run here.
const QStringList kOutsidePrograms{QStringLiteral("mnuNewVornConnection"), QStringLiteral("btnNewConnection")};

QString describe(const QAction *a)
{
    return (a->objectName().isEmpty() ? QStringLiteral("<unnamed>") : a->objectName()) + QStringLiteral(" \"")
           + a->text() + QLatin1Char('"');
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<vorntest::ProgramFixture> f;
    TfrmMain *w = nullptr;
    QStringList dialogs; // every dialog the commands showed, closed at once
    QList<QUrl> opened;
    QTimer closer;

    // Closes whatever modal dialog a command opened, so that the command returns.
    void closeModal()
    {
        while (QWidget *m = QApplication::activeModalWidget()) {
            auto *d = qobject_cast<QDialog *>(m);
            if (!d)
                return;
            QString text = QString::fromLatin1(d->metaObject()->className()) + QStringLiteral(": ") + d->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(d))
                text += QStringLiteral(": ") + box->text();
            dialogs << text;
            d->reject();
            QCoreApplication::processEvents();
        }
    }

    // What a user can see or find again of the program's state.
    QStringList snapshot() const
    {
        QStringList s;
        s << QStringLiteral("title ") + w->windowTitle();
        s << QStringLiteral("dialogs %1").arg(dialogs.size());
        s << QStringLiteral("urls %1").arg(opened.size());
        const IMainSession *session = w->CurrentOraSession();
        s << QStringLiteral("connected %1").arg(session && session->Connected());
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && t != w && !qobject_cast<QMenu *>(t))
                s << QStringLiteral("window ") + QString::fromLatin1(t->metaObject()->className()) + QLatin1Char(' ')
                         + t->windowTitle();
        for (QMdiSubWindow *sub : w->mdiArea->subWindowList()) {
            const QRect g = sub->geometry();
            s << QStringLiteral("child %1 %2,%3 %4x%5 state %6")
                     .arg(sub->windowTitle())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(int(sub->windowState()));
        }
        if (QMdiSubWindow *active = w->mdiArea->activeSubWindow())
            s << QStringLiteral("active ") + active->windowTitle();
        for (QAction *a : w->findChildren<QAction *>())
            if (!a->objectName().isEmpty())
                s << QStringLiteral("action %1 enabled %2 checked %3 visible %4")
                         .arg(a->objectName())
                         .arg(a->isEnabled())
                         .arg(a->isChecked())
                         .arg(a->isVisible());
        for (QToolBar *t : w->findChildren<QToolBar *>())
            s << QStringLiteral("toolbar %1 %2").arg(t->windowTitle()).arg(t->isVisible());
        for (QDockWidget *d : w->findChildren<QDockWidget *>())
            s << QStringLiteral("dock %1 %2 %3").arg(d->windowTitle()).arg(d->isVisible()).arg(d->height());
        s << QStringLiteral("statusbar %1").arg(w->statusBar()->isVisible());
        s << QStringLiteral("navigation %1 %2").arg(w->plOutBar->isVisible()).arg(w->plOutBar->width());
        s << QStringLiteral("tabs %1 %2").arg(w->cxTabControlWindows->count()).arg(w->cxTabControlWindows->isVisible());
        s << QStringLiteral("schema %1 items %2").arg(w->cmbSchema->currentText()).arg(w->cmbSchema->count());
        for (int i = 0; i < 8; ++i)
            s << QStringLiteral("panel %1 %2").arg(i).arg(w->StatusPanelText(i));
        // What the program stores is state the user meets again.
        QSettings store;
        for (const QString &key : store.allKeys())
            s << QStringLiteral("setting %1=%2").arg(key, store.value(key).toString());
        return s;
    }

    static QString changes(const QStringList &before, const QStringList &after)
    {
        QStringList d;
        for (const QString &l : after)
            if (!before.contains(l))
                d << l;
        return d.mid(0, 4).join(QStringLiteral(" | "));
    }

    static void collect(QMenu *menu, QList<QPair<QMenu *, QAction *>> &out)
    {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (QMenu *sub = a->menu()) {
                collect(sub, out);
                continue;
            }
            out.append({menu, a});
        }
    }

    // Opens a menu as the user does, so that its show handler fills it, and closes it again.
    static void openMenu(QMenu *menu)
    {
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    static void openWithParents(QMenu *menu)
    {
        QList<QMenu *> chain;
        for (QObject *o = menu; o; o = o->parent())
            if (auto *m = qobject_cast<QMenu *>(o))
                chain.prepend(m);
        for (QMenu *m : chain)
            openMenu(m);
    }

    // Lets posted messages, deferred deletes and the idle handler (which runs when the loop waits) run.
    void processAll()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QEventLoop idle;
            QTimer::singleShot(20, &idle, &QEventLoop::quit);
            idle.exec();
        }
        closeModal();
    }

    int childCount() const { return w->mdiArea->subWindowList().size(); }

    void openChildren()
    {
        if (childCount() < 2) {
            w->actSql->trigger();
            w->actDataContentsBrowser->trigger();
            processAll();
        }
        for (QMdiSubWindow *sub : w->mdiArea->subWindowList())
            sub->showNormal();
        processAll();
    }

    // Sets up the state in which a command has something to do, as a user would meet it.
    void arrange(QAction *a)
    {
        const QString name = a->objectName();
        if (name == QLatin1String("mnuTileHorizontally") || name == QLatin1String("mnuTileVertically")
            || name == QLatin1String("mnuCascade")) {
            openChildren();
            // Two children on top of each other: every arrangement moves one of them.
            for (QMdiSubWindow *sub : w->mdiArea->subWindowList())
                sub->setGeometry(20, 20, 200, 150);
        } else if (name == QLatin1String("mnuCloseAll")) {
            openChildren();
        } else if (name == QLatin1String("mnuArrangeIcons")) {
            openChildren();
            if (childCount() == 0)
                return;
            QMdiSubWindow *first = w->mdiArea->subWindowList().first();
            first->showMinimized();
            first->move(60, 60);
        } else if ((name == QLatin1String("actCommit") || name == QLatin1String("actRollback"))
                   && w->CurrentOraSession()->Connected()) {
            w->CurrentOraSession()->ExecSql(QStringLiteral("UPDATE DEMO.DEPARTMENTS SET LOCATION = LOCATION"));
            w->EnableCommitRollback();
            processAll();
            QVERIFY2(a->isEnabled(), qPrintable(describe(a) + QStringLiteral(" stays disabled in a transaction")));
        } else if (name == QLatin1String("actRefresh")) {
            openChildren();
            // Another schema than the user's own: Refresh puts the user's back.
            w->cmbSchema->showPopup();
            w->cmbSchema->hidePopup();
            const int other = w->cmbSchema->findText(QStringLiteral("SHOP"));
            QVERIFY(other >= 0);
            w->cmbSchema->setCurrentIndex(other);
            processAll();
        }
    }

    // Runs every enabled command of the menus once; returns the ones that did nothing.
    QStringList sweep(const QStringList &skip)
    {
        QList<QPair<QMenu *, QAction *>> items;
        for (QAction *top : w->menuBar()->actions())
            if (top->menu())
                collect(top->menu(), items);
        // The toolbar's own commands (Refresh has no menu item).
        for (QAction *a : w->tbMain->actions()) {
            bool inMenu = false;
            for (const auto &item : items)
                inMenu = inMenu || item.second == a;
            if (!inMenu && !a->isSeparator() && !qobject_cast<QWidgetAction *>(a))
                items.append({nullptr, a});
        }
        QStringList idle;
        QList<QAction *> deferred;
        for (const auto &[menu, a] : items) {
            if (skip.contains(a->objectName()) || kOutsidePrograms.contains(a->objectName()))
                continue;
            // Entries of the window list and of the running instances are filled by their menus.
            if (a->objectName().isEmpty() && (menu == w->dxBarListWindows || menu == w->mnuVornConnections))
                continue;
            // The chosen item of a set of choices stays chosen; it is tried once another one is.
            if (a->actionGroup() && a->actionGroup()->isExclusive() && a->isChecked()) {
                deferred << a;
                continue;
            }
            runOne(menu, a, idle);
        }
        for (QAction *a : deferred)
            if (!a->isChecked())
                runOne(qobject_cast<QMenu *>(a->associatedObjects().value(0)), a, idle);
        return idle;
    }

    // A disabled menu keeps the user from its items.
    static bool reachable(QMenu *menu)
    {
        for (QObject *o = menu; o; o = o->parent())
            if (auto *m = qobject_cast<QMenu *>(o))
                if (!m->isEnabled() || !m->menuAction()->isEnabled())
                    return false;
        return true;
    }

    void runOne(QMenu *menu, QAction *a, QStringList &idle)
    {
        if (menu)
            openWithParents(menu);
        if (menu && !reachable(menu))
            return;
        const bool transaction = a == w->actCommit || a == w->actRollback;
        if (!a->isEnabled() && !(transaction && w->CurrentOraSession()->Connected()))
            return;
        arrange(a);
        if (QTest::currentTestFailed())
            return;
        if (menu)
            openWithParents(menu);
        if (!a->isEnabled())
            return;
        const QStringList before = snapshot();
        a->trigger();
        processAll();
        const QStringList after = snapshot();
        if (before == after)
            idle << describe(a);
        qInfo("%s: %s", qPrintable(describe(a)), before == after ? "nothing" : qPrintable(changes(before, after)));
        if (before.value(1) != after.value(1))
            qInfo("  dialog: %s", qPrintable(dialogs.last()));
        // A window a command opened is closed again, so that the next command starts alike.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && t != w && !qobject_cast<QMenu *>(t) && t->isWindow()
                && t->windowType() != Qt::ToolTip)
                t->close();
        processAll();
    }

private slots:
    void initTestCase()
    {
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [this] { closeModal(); });
    }

    void init()
    {
        f = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(f->Start());
        w = f->MainWindow();
        QVERIFY(w);
        dialogs.clear();
        opened.clear();
        // The web browser is an outside program: the address it would get is recorded instead.
        ShellServices().OpenUrl = [this](const QUrl &u) { opened << u; };
        closer.start();
    }

    void cleanup()
    {
        closer.stop();
        f.reset();
        w = nullptr;
    }

    void everyMenuOpens()
    {
        openChildren();
        for (QAction *top : w->menuBar()->actions()) {
            QVERIFY2(top->menu(), qPrintable(top->text()));
            openMenu(top->menu());
            QVERIFY2(!top->menu()->actions().isEmpty(), qPrintable(top->text()));
        }
        // The lists that their menus fill: one entry per child, and this instance among the running ones.
        openWithParents(w->dxBarListWindows);
        QCOMPARE(w->dxBarListWindows->actions().size(), childCount());
        openWithParents(w->mnuVornConnections);
        int own = 0;
        for (QAction *a : w->mnuVornConnections->actions())
            own += a->isChecked();
        QCOMPARE(own, 1);
    }

    void everyEnabledCommandDoesSomething()
    {
        // Logged on: everything but the commands that end the session, which come after.
        const QStringList later{QStringLiteral("mnuConnect"), QStringLiteral("mnuDisconnect"), QStringLiteral("actExit")};
        QStringList idle = sweep(later);
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("logged on: ") + idle.join(QStringLiteral(", "))));
        QVERIFY2(!dialogs.isEmpty(), "no command showed a dialog");

        // Disconnect, then the same round without a session.
        const QStringList before = snapshot();
        w->mnuDisconnect->trigger();
        processAll();
        QVERIFY(!w->CurrentOraSession()->Connected());
        QVERIFY(snapshot() != before);
        idle = sweep({QStringLiteral("mnuConnect"), QStringLiteral("actExit")});
        QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("not connected: ") + idle.join(QStringLiteral(", "))));

        // Connect shows the connect dialog (cancelled here).
        const qsizetype shown = dialogs.size();
        QVERIFY(w->mnuConnect->isEnabled());
        w->mnuConnect->trigger();
        QTRY_VERIFY(dialogs.size() > shown);
        QVERIFY2(dialogs.last().contains(QLatin1String("Vorn Free 12")), qPrintable(dialogs.last()));

        // Exit closes the main window.
        w->findChild<QAction *>(QStringLiteral("actExit"))->trigger();
        processAll();
        QTRY_VERIFY(!w->isVisible());
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
