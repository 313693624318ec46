// The data browser in the real program, offscreen and logged on to the demo database: opened
// from the menu command and the navigation bar, the table list per type tab, tables opened,
// reused and closed in tabs, SQL filters with their errors and history, Filter By Selection,
// the row panel, and an edited row that a second session reads back.
#include "support/ProgramFixture.h"

#include "connect/UtilsOracle.h"
#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/SelectTable.h"
#include "grids/WhereCond.h"
#include "grids/Workset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QStyle>
#include <QToolBar>
#include <QSplitter>
#include <QCompleter>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

// For tests with windows, init() starts a new program and installs two collectors: dialogs takes
// the texts of dialogs answered by the responder, errors takes the application's error messages.
// The tests then open the browser through openBrowser() and tables through openFromList(),
// GotoTable() or ShowToTable(), and compare widgets, data sets and direct SQL counts. Dialogs that
// a test wants to operate itself go through answerDialog(), set up before the command that shows
// them. cleanup() undoes open changes and closes the program, also after a failed check.
class TestDataBrowser : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    // One entry per dialog the responder answered, with its non-empty label texts joined by
    // spaces.
    QStringList dialogs;
    // Filled by the collector that init() hands it to. Tests clear it before a step whose messages
    // they want to judge alone.
    QStringList errors;

    TfrmMain *main() const { return program->MainWindow(); }

    // The window is taken from the global frmDataContents after the command has run. While a
    // browser is open, a second call gives the same window.
    TfrmDataContents *openBrowser()
    {
        main()->actDataContentsBrowser->trigger();
        return frmDataContents;
    }
    // Gives the names in list order, so a comparison with a fixed list checks the sorting too.
    QStringList listedNames(TfrmDataContents *b) const
    {
        QStringList names;
        vgrid::OdaGridSource *src = b->srcTables;
        const int col = b->GridTables->columnByName(QStringLiteral("TABLE_NAME"));
        // The source loads rows in blocks and rowCount() covers the loaded ones, so everything is
        // fetched before the names are read.
        while (!src->atEnd())
            src->fetchMore(1000);
        for (int r = 0; r < src->rowCount(); ++r)
            names << src->value(r, col).toString();
        return names;
    }
    // The user closes the window the browser sits in.
    void closeBrowser(TfrmDataContents *b)
    {
        (b->parentWidget() ? b->parentWidget() : static_cast<QWidget *>(b))->close();
        // Waits until the global pointer is cleared. Without this a following openBrowser() could
        // still get the window that is going away.
        QTRY_VERIFY(!frmDataContents);
    }
    // Locate() moves the current record of the list query, and OpenSelectedTable() opens the table
    // of that record. A name missing from the current type tab gives a null pointer.
    TfraDbSmartGrid *openFromList(TfrmDataContents *b, const QString &name)
    {
        oda::TLocateOptions o;
        if (!b->qyTables->Locate(QStringLiteral("TABLE_NAME"), name, o))
            return nullptr;
        b->OpenSelectedTable();
        return b->ActiveGrid();
    }

    // The timer deletes itself once it has answered. The guarded pointer turns null then, so the
    // later delete in answerDialog() or cleanup() does not free it twice.
    QPointer<QTimer> answering;
    // Runs AAnswer on the modal dialog of class T once the command under test shows it.
    template <class T>
    void answerDialog(std::function<void(T *)> AAnswer)
    {
        // One answer can wait at a time; an earlier one that found no dialog is dropped.
        delete answering;
        answering = new QTimer(this);
        answering->setInterval(5);
        QTimer *timer = answering;
        // The callback itself is copied, but the tests' callbacks capture their local variables by
        // reference. They must therefore run before the test function returns, which holds while
        // the command blocks in the modal dialog.
        connect(timer, &QTimer::timeout, this, [timer, AAnswer] {
            auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            // No modal dialog, one of another class or one not yet visible: the timer tries again
            // 5 ms later.
            if (!d || !d->isVisible())
                return;
            // Stopped before the answer runs, because a click in AAnswer can process events and
            // would let the timer answer a second time. The timer is inside its own signal here,
            // hence deleteLater() and no direct delete.
            timer->stop();
            timer->deleteLater();
            AAnswer(d);
        });
        timer->start();
    }
    // AWhere is the text after FROM, condition included, such as "DEMO.DEPARTMENTS WHERE DEPT_ID >
    // 10". Tests compare the browser's row count with this direct count.
    int countOf(const QString &AWhere)
    {
        return SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM ") + AWhere).toInt();
    }
    // Menu texts carry a table name and a constraint name, so a part is enough to find an item.
    // The first match wins, and no match gives a null pointer.
    QAction *itemNamed(QMenu *AMenu, const QString &APart)
    {
        for (QAction *a : AMenu->actions())
            if (a->text().contains(APart))
                return a;
        return nullptr;
    }

private Q_SLOTS:
    // QtTest calls this before each data row, so every row of a test with windows has its own
    // program.
    void init()
    {
        // The rules without windows need no running program.
        static const QSet<QString> pure{QStringLiteral("tableListMacros"), QStringLiteral("combineFilter"),
                                        QStringLiteral("worksetIsTableVariants")};
        // These tests leave program null, so they must not call main() or openBrowser(). cleanup()
        // checks for this case.
        if (pure.contains(QString::fromLatin1(QTest::currentTestFunction())))
            return;
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        // Cleared after the start, so that messages from starting the program are not counted as
        // results of the test.
        dialogs.clear();
        errors.clear();
        // Stands in for the user on dialogs that ask the responder: the texts are recorded and a
        // result is returned. A message box that offers Yes is answered with Yes, everything else
        // with OK.
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            dialogs << texts.join(u' ');
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        vorntest::CollectApplicationErrors(errors);
    }
    void cleanup()
    {
        // A waiting answer may refer to local variables of the finished test, so it goes before
        // closing the program can bring up a dialog.
        delete answering;
        SetDialogResponder({});
        if (!program)
            return;
        if (main()) {
            // Changes that are still open are rolled back before the window closes. An error is
            // swallowed, since a test may have failed in a state where the statement cannot run,
            // and the window still has to close.
            try {
                main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            main()->close();
        }
        // The browser must be gone before the fixture that carries the program is destroyed.
        QTRY_VERIFY(!frmDataContents);
        program.reset();
    }

    void opensFromMenuAndNavigationBar_data()
    {
        QTest::addColumn<bool>("fromNavBar");
        QTest::newRow("menu command") << false;
        QTest::newRow("navigation bar") << true;
    }
    void opensFromMenuAndNavigationBar()
    {
        QFETCH(bool, fromNavBar);
        QVERIFY(main()->actDataContentsBrowser->isEnabled());
        TfrmDataContents *b = nullptr;
        if (fromNavBar) {
            // The navigation bar consists of several list widgets, so all of them are searched for
            // the entry.
            for (QListWidget *list : main()->dxNavBarMain->findChildren<QListWidget *>())
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == QLatin1String("Data Browser")) {
                        // The click goes to viewport coordinates, so the item has to be scrolled
                        // into view before its rectangle is taken.
                        list->scrollToItem(list->item(i));
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                          list->visualItemRect(list->item(i)).center());
                    }
            // Without a matching entry no click happens, the global stays null and the next check
            // fails.
            b = frmDataContents;
        } else {
            b = openBrowser();
        }
        QVERIFY(b);
        QTRY_VERIFY(b->isVisible());
        QCOMPARE(b->windowTitle(), QStringLiteral("Data Browser"));
        QCOMPARE(b->cmbOwner->currentText(), QStringLiteral("DEMO"));
        // This is the caption shown while no table is open, with two leading spaces.
        // tabsOpenReuseAndClose() expects it again after the last tab is closed.
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  Data Sheet"));
        QVERIFY(listedNames(b).contains(QStringLiteral("DEPARTMENTS")));
        // A second command shows the same window.
        QCOMPARE(openBrowser(), b);
    }

    // The expected order is part of the check: EMPLOYEES comes before EMP_DETAILS because the
    // underscore sorts after capital letters. EMP_DETAILS is the one view, so it appears under All
    // and Views.
    void tableListPerTypeTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("All") << int(otAll) << QStringList{"DEPARTMENTS", "EMPLOYEES", "EMP_DETAILS", "ORDERS"};
        QTest::newRow("Tables") << int(otTables) << QStringList{"DEPARTMENTS", "EMPLOYEES", "ORDERS"};
        QTest::newRow("Views") << int(otViews) << QStringList{"EMP_DETAILS"};
    }
    void tableListPerTypeTab()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, names);
        // A table the list leaves out by its name.
        main()->CurrentOraSession()->ExecSql(QStringLiteral("CREATE TABLE DEMO.MDXT_X$Y (A NUMBER)"));
        // Opened after the extra table has been created, so that the list query could find it.
        // None of the expected lists contains that table.
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(tab);
        QCOMPARE(listedNames(b), names);
        // No name or type is cut short in the list.
        for (const char *shown : {"TABLE_TYPE", "TABLE_NAME"}) {
            const int c = b->GridTables->columnByName(QString::fromLatin1(shown));
            QVERIFY(c >= 0);
            // A column may be wider than its longest text needs, but not narrower.
            QVERIFY2(b->GridTables->columnWidth(c) >= b->GridTables->bestFitWidth(c), shown);
        }
        // Comments come through the outer join; a table without one still is listed.
        oda::TLocateOptions o;
        QVERIFY(b->qyTables->Locate(QStringLiteral("TABLE_NAME"), names.first(), o));
        // RecNo() counts from 1 and grid rows from 0. Moving the grid's row makes it the selected
        // object, whose comment the memo has to show.
        b->GridTables->setCurrentSourceRow(b->qyTables->RecNo() - 1);
        const QString comment = b->qyTables->FieldByName(QStringLiteral("COMMENTS"))->AsString();
        QVERIFY2(!comment.isEmpty(), qPrintable(names.first()));
        QCOMPARE(b->MemoComments->toPlainText(), comment);
        // Only the start of the caption is compared, including the space after the type.
        const QString caption = tab == otAll ? QStringLiteral("Tables and Views ")
                                             : tab == otTables ? QStringLiteral("Tables ") : QStringLiteral("Views ");
        QVERIFY2(b->hdReposCaption->text().startsWith(caption), qPrintable(b->hdReposCaption->text()));
    }

    // The two flags stand for the server's abilities: the row for 12 has both, the one for 9 only
    // the first, the one for 7 neither. An empty macro removes its condition from the list query.
    void tableListMacros_data()
    {
        QTest::addColumn<bool>("ora8");
        QTest::addColumn<bool>("ora10");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("oracle8");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("whereType");
        QTest::newRow("12, tables") << true << true << int(otTables) << "trunc(last_analyzed) last_analyzed"
                                    << "AND DROPPED = 'NO'" << "AND o.OBJECT_TYPE = 'TABLE'";
        QTest::newRow("9, views") << true << false << int(otViews) << "trunc(last_analyzed) last_analyzed" << ""
                                  << "AND o.OBJECT_TYPE = 'VIEW'";
        // Without the first flag the date column is replaced by a null date under the same name,
        // so the query keeps its columns.
        QTest::newRow("7, all") << false << false << int(otAll) << "to_date(null) last_analyzed" << "" << "";
    }
    void tableListMacros()
    {
        QFETCH(bool, ora8);
        QFETCH(bool, ora10);
        QFETCH(int, tab);
        QFETCH(QString, oracle8);
        QFETCH(QString, dropped);
        QFETCH(QString, whereType);
        auto m = TableListMacros(TObjectTypeTab(tab), ora8, ora10, QString());
        QCOMPARE(m[QStringLiteral("Oracle8")], oracle8);
        QCOMPARE(m[QStringLiteral("exclude_dropped")], dropped);
        // This macro depends on ora10 alone and the next on ora8 alone. With true and false, as in
        // the row for 9, the first is empty and the second is "AND NESTED = 'NO'".
        QCOMPARE(m[QStringLiteral("exclude_secondary")], ora10 ? QStringLiteral("AND SECONDARY = 'N'") : QString());
        QCOMPARE(m[QStringLiteral("exclude_nested")], ora8 ? QStringLiteral("AND NESTED = 'NO'") : QString());
        QCOMPARE(m[QStringLiteral("where_type")], whereType);
    }

    void tabsOpenReuseAndClose()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *a = openFromList(b, QStringLiteral("DEPARTMENTS"));
        QVERIFY(a);
        QVERIFY(openFromList(b, QStringLiteral("EMPLOYEES")));
        TfraDbSmartGrid *c = openFromList(b, QStringLiteral("ORDERS"));
        QVERIFY(c);
        QCOMPARE(b->TabCount(), 3);
        // Tab texts carry three leading spaces, so every comparison with a tab text includes them.
        QCOMPARE(b->tcMain->tabText(0), QStringLiteral("   DEPARTMENTS"));
        // The same table again: its tab, opened anew with the new filter.
        TfraDbSmartGrid *again = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                                false, true, QStringLiteral("DEPT_ID > 15"), QString());
        // The same grid object has to come back, which shows that the tab was reused and not
        // replaced by a new one in its place.
        QCOMPARE(again, a);
        QCOMPARE(b->TabCount(), 3);
        // One of the four departments has an id of 15 or less.
        QCOMPARE(a->Contents->RecordCount(), 3);
        QCOMPARE(b->cmbFilter->currentText(), QStringLiteral("DEPT_ID > 15"));
        // C active, closed from its own menu item: A becomes active.
        b->SelectTab(2);
        // The item is looked up in the grid's own menu by object name, as its text changes with
        // the table.
        QAction *closeItem = c->pMenuContents->findChild<QAction *>(QStringLiteral("mnuCloseTable"));
        QVERIFY(closeItem);
        QCOMPARE(closeItem->text(), QStringLiteral("Close ORDERS"));
        // This closes the tab that c belongs to, so c is not touched afterwards. The tab expected
        // next is the first one and not the left neighbour EMPLOYEES, unlike with the close button
        // in closeButtonOnTheActiveTabOnly().
        closeItem->trigger();
        QCOMPARE(b->TabCount(), 2);
        QCOMPARE(b->ActiveGrid(), a);
        // B closed while A is active: A stays active.
        QVERIFY(openFromList(b, QStringLiteral("ORDERS")));
        b->SelectTab(0);
        // Index 1 is EMPLOYEES here, because the reopened ORDERS went to the end. DEPARTMENTS and
        // ORDERS remain.
        QVERIFY(b->CloseTab(1));
        QCOMPARE(b->ActiveGrid(), a);
        QCOMPARE(b->TabCount(), 2);
        QVERIFY(b->CloseTab(0));
        // The tabs move up after each close, so index 0 twice closes both.
        QVERIFY(b->CloseTab(0));
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  Data Sheet"));
        QCOMPARE(b->ActiveGrid(), nullptr);
    }

    // Hidden toolbars do not count, so waiting for a result other than null means waiting for the
    // bar to be shown.
    QToolBar *contextBar(const QString &ACaption) const
    {
        for (QToolBar *bar : main()->findChildren<QToolBar *>())
            if (bar->windowTitle() == ACaption && bar->isVisible())
                return bar;
        return nullptr;
    }
    // The style decides on which side of a tab the close button sits, so the side is asked for. A
    // tab without a button gives a null pointer.
    QWidget *closeButtonOf(QTabBar *ABar, int AIndex) const
    {
        const auto side = QTabBar::ButtonPosition(ABar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, ABar));
        return ABar->tabButton(AIndex, side);
    }

    // Both entries have to fail: the first names a table that does not exist, the second an
    // existing table with a stored order that is refused.
    void failedOpenKeepsTabsToolbarsAndFilter_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("unknown table") << "<table owner=\"DEMO\" name=\"NOPE\"/>";
        QTest::newRow("refused stored order")
            << "<table owner=\"DEMO\" name=\"ORDERS\"><order_by>NAME NULLS LAST</order_by></table>";
    }
    void failedOpenKeepsTabsToolbarsAndFilter()
    {
        QFETCH(QString, entry);
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        QVERIFY(openFromList(b, QStringLiteral("DEPARTMENTS")));
        // The user filters the tab through the filter box.
        b->cmbFilter->lineEdit()->clear();
        // Typed and clicked as a user would do it, so the filter goes through the box and its
        // button and is not set on the data set directly.
        QTest::keyClicks(b->cmbFilter->lineEdit(), QStringLiteral("DEPT_ID > 15"));
        QTest::mouseClick(b->btnApplyFilter, Qt::LeftButton);
        QCOMPARE(b->ActiveGrid()->Contents->RecordCount(), 3);
        // Both toolbars are seen before the failing load, so finding them afterwards proves that
        // they came through it.
        QTRY_VERIFY(contextBar(QStringLiteral("Workset")));
        QTRY_VERIFY(contextBar(QStringLiteral("Data Content")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("w.xml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<workset>%1</workset>").arg(entry).toUtf8());
        f.close();
        // Emptied here so that the check after the load cannot be satisfied by a message from the
        // steps before.
        dialogs.clear();
        errors.clear();
        b->LoadWorksetFrom(file);
        // The message may arrive as a dialog or as an application error; either is accepted.
        QVERIFY(!(dialogs + errors).isEmpty());
        // No empty tab is left; the tab shown is the filtered one, with its filter and toolbars.
        QCOMPARE(b->TabCount(), 1);
        // The browser's own count and that of the tab bar are compared separately, so a page left
        // behind in just one of them is noticed.
        QCOMPARE(b->tcMain->count(), 1);
        QCOMPARE(b->ActiveGrid()->TableName(), QStringLiteral("DEPARTMENTS"));
        QCOMPARE(b->cmbFilter->currentText(), QStringLiteral("DEPT_ID > 15"));
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  DEPARTMENTS"));
        QTRY_VERIFY(contextBar(QStringLiteral("Workset")));
        QTRY_VERIFY(contextBar(QStringLiteral("Data Content")));
    }

    void closeButtonOnTheActiveTabOnly()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *a = openFromList(b, QStringLiteral("DEPARTMENTS"));
        TfraDbSmartGrid *bb = openFromList(b, QStringLiteral("EMPLOYEES"));
        QVERIFY(a && bb && openFromList(b, QStringLiteral("ORDERS")));
        QTabBar *tabs = b->tcMain;
        // The buttons are shown and hidden after the tab change, so visibility is waited for
        // first. The inactive tabs are checked once the active one has its button.
        QTRY_VERIFY(closeButtonOf(tabs, 2) && closeButtonOf(tabs, 2)->isVisible());
        QVERIFY(!closeButtonOf(tabs, 0)->isVisible());
        QVERIFY(!closeButtonOf(tabs, 1)->isVisible());
        // The last tab's button: the tab left of it comes next.
        QTest::mouseClick(closeButtonOf(tabs, 2), Qt::LeftButton);
        QCOMPARE(b->TabCount(), 2);
        // EMPLOYEES was at index 1, directly left of the closed ORDERS at index 2.
        QCOMPARE(b->ActiveGrid(), bb);
        QCOMPARE(tabs->currentIndex(), 1);
        QTRY_VERIFY(closeButtonOf(tabs, 1)->isVisible());
        QVERIFY(!closeButtonOf(tabs, 0)->isVisible());
        // The first tab's button: the first of the others.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(b->ActiveGrid(), a);
        QTRY_VERIFY(closeButtonOf(tabs, 0)->isVisible());
        QTest::mouseClick(closeButtonOf(tabs, 0), Qt::LeftButton);
        // With DEPARTMENTS closed at index 0, EMPLOYEES moves there and becomes active.
        QCOMPARE(b->TabCount(), 1);
        QCOMPARE(b->ActiveGrid(), bb);
    }

    void singleClickInTheListActivatesTheTab()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *a = openFromList(b, QStringLiteral("DEPARTMENTS"));
        QVERIFY(a);
        // This tab gets a filter so that the box has text. The box must be empty after the switch
        // to DEPARTMENTS, which shows that it follows the active tab.
        TfraDbSmartGrid *e = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), QString(), true, false,
                                            true, QStringLiteral("EMP_ID > 101"), QString());
        QVERIFY(e);
        QCOMPARE(b->ActiveGrid(), e);
        QAbstractItemView *view = b->GridTables->view();
        const int col = b->GridTables->columnByName(QStringLiteral("TABLE_NAME"));
        QModelIndex at;
        // Stops at the first match; if the name is not listed, the index stays invalid and the
        // check below fails.
        for (int r = 0; r < view->model()->rowCount() && !at.isValid(); ++r)
            if (view->model()->index(r, col).data(Qt::EditRole).toString() == QLatin1String("DEPARTMENTS"))
                at = view->model()->index(r, col);
        QVERIFY(at.isValid());
        // A row outside the visible area has no rectangle that could be clicked, so it is scrolled
        // in first.
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        QCOMPARE(b->ActiveGrid(), a);
        QCOMPARE(b->tcMain->currentIndex(), 0);
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  DEPARTMENTS"));
        QCOMPARE(b->cmbFilter->currentText(), QString());
        // A table with no tab: nothing happens on a single click.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, col).data(Qt::EditRole).toString() == QLatin1String("ORDERS"))
                at = view->model()->index(r, col);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        // ORDERS has no tab, so the count stays at the two opened before and DEPARTMENTS stays
        // active.
        QCOMPARE(b->TabCount(), 2);
        QCOMPARE(b->ActiveGrid(), a);
    }

    void leftPanelFitsTheList()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        // The column widths are read below and belong to the filled list, so its rows are waited
        // for.
        QTRY_VERIFY(b->GridTables->view()->model()->rowCount() > 0);
        auto *split = b->findChild<QSplitter *>(QStringLiteral("Splitter1"));
        QVERIFY(split);
        vgrid::DataGrid *g = b->GridTables;
        // Both columns, the row indicator and a fixed 40 pixels: widths of 30 and 120 with an
        // indicator of 12 would give 202.
        const int expected = g->columnWidth(g->columnByName(QStringLiteral("TABLE_TYPE")))
            + g->columnWidth(g->columnByName(QStringLiteral("TABLE_NAME"))) + g->options().indicatorWidth + 40;
        // The splitter may be adjusted after the list is filled, hence the wait. value(0) gives 0
        // and no error if there are no sizes yet.
        QTRY_COMPARE(split->sizes().value(0), expected);
    }

    void filterListDropsDownWhileTyping_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::newRow("default") << true;
        QTest::newRow("turned off") << false;
    }
    void filterListDropsDownWhileTyping()
    {
        QFETCH(bool, setting);
        // Written before the browser opens, so the window is built with this setting.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                          QStringLiteral("FilterListImmediateDropdown"), setting);
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        QVERIFY(openFromList(b, QStringLiteral("DEPARTMENTS")));
        QLineEdit *box = b->cmbFilter->lineEdit();
        box->clear();
        // Applying this filter puts it into the history. The list then has an entry that the later
        // input "DEPT" can match.
        QTest::keyClicks(box, QStringLiteral("DEPT_ID > 15"));
        QTest::keyClick(box, Qt::Key_Return);
        box->clear();
        // The completer reacts to typing in a focused box, so the focus is set before the second
        // input.
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("DEPT"));
        QWidget *popup = b->cmbFilter->completer()->popup(); // none at all for inline completion
        if (setting) {
            QVERIFY(popup);
            QTRY_VERIFY(popup->isVisible());
            // Closes the open list, so that it does not take the input of later steps.
            QTest::keyClick(popup, Qt::Key_Escape);
        } else {
            QVERIFY(!popup || !popup->isVisible());
        }
        // Puts the default back for whatever reads this setting next.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"),
                          QStringLiteral("FilterListImmediateDropdown"), true);
    }

    // Both calls follow each other directly, with no events processed by the test in between.
    void tabsOpenedInOneSecondBothOpen()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *x = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QString(), QString());
        TfraDbSmartGrid *y = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("ORDERS"), QString(), true, false,
                                            true, QString(), QString());
        QVERIFY(x && y && x != y);
        // The names have to differ although the grids are created at almost the same moment, so a
        // name built from the time in seconds alone would not do.
        QVERIFY(x->objectName() != y->objectName());
        QCOMPARE(b->TabCount(), 2);
    }

    void filterErrorsRestoreThePreviousFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("database error") << "NO_SUCH_COLUMN = 1";
        // Inside parentheses this becomes (1=1) OR (1=1), which is valid SQL. The database would
        // accept it and return every row, so the program itself has to refuse it.
        QTest::newRow("not one condition") << "1=1) OR (1=1";
    }
    // A filter that works is applied first, then the bad one. The grid must end up open with the
    // rows, the filter and the box text it had before.
    void filterErrorsRestoreThePreviousFilter()
    {
        QFETCH(QString, filter);
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QStringLiteral("DEPT_ID < 25"), QString());
        QVERIFY(g);
        QCOMPARE(g->Contents->RecordCount(), 2);
        b->cmbFilter->setEditText(filter);
        b->btnApplyFilterClick();
        // Exactly one message: reopening with the previous filter must not report anything of its
        // own.
        QCOMPARE(errors.size(), 1);
        QVERIFY(g->Contents->Active());
        QCOMPARE(g->Contents->RecordCount(), 2);
        QCOMPARE(g->Contents->FilterSQL().trimmed(), QStringLiteral("DEPT_ID < 25"));
        QCOMPARE(b->cmbFilter->currentText(), QStringLiteral("DEPT_ID < 25"));
        // The failed text is still in the history to be corrected.
        QVERIFY(b->FilterHistory().contains(filter));
        // A good filter afterwards applies, and the clear button removes it.
        b->cmbFilter->setEditText(QStringLiteral("LOCATION IS NULL"));
        b->btnApplyFilterClick();
        // One department has no location, so this good filter leaves one row; clearing it brings
        // back all four.
        QCOMPARE(g->Contents->RecordCount(), 1);
        b->btnClearFilterClick();
        QCOMPARE(g->Contents->RecordCount(), 4);
    }

    void filterHistoryAcrossRestart()
    {
        // The history is kept in the settings, so old entries are removed before the browser reads
        // them.
        DeleteSectionFromReg(QStringLiteral("fraDbSmartGrid"), QStringLiteral("SqlFilter"));
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QString(), QString());
        QVERIFY(g);
        // The second text has spaces around it and the third repeats the first, which covers
        // trimming and duplicates.
        for (const QString &f : {QStringLiteral("DEPT_ID > 1"), QStringLiteral("  DEPT_ID > 2  "),
                                 QStringLiteral("DEPT_ID > 1")}) {
            b->cmbFilter->setEditText(f);
            b->btnApplyFilterClick();
        }
        // The newest entry comes right after the blank one. The steps give "> 1", then "> 2, > 1",
        // then "> 1, > 2": the repeated filter moves up and is not listed twice, and the spaces
        // are gone.
        QCOMPARE(b->FilterHistory(), (QStringList{" ", "DEPT_ID > 1", "DEPT_ID > 2"}));
        closeBrowser(b);
        b = openBrowser();
        // A new window has to read the same list back in the same order.
        QCOMPARE(b->FilterHistory(), (QStringList{" ", "DEPT_ID > 1", "DEPT_ID > 2"}));
    }

    // Works on the history functions directly, without typing 300 filters into the box.
    void historyKeeps250Items()
    {
        QStringList h{QStringLiteral(" ")};
        for (int i = 0; i < 300; ++i)
            AddToFilterHistory(h, QStringLiteral("A = %1").arg(i));
        AddToFilterHistory(h, QStringLiteral("   "));
        // The blank first entry and 300 filters make 301, and the text of three spaces adds
        // nothing. The list in memory is not shortened when entries are added.
        QCOMPARE(h.size(), 301);
        WriteFilterHistory(h);
        const QStringList read = ReadFilterHistory();
        // Writing and reading back cuts the list to the limit, with the blank entry counted in.
        // The newest filter, A = 299, stays at position 1 and the oldest ones are lost.
        QCOMPARE(read.size(), MaxFilterHistory);
        QCOMPARE(read.at(1), QStringLiteral("A = 299"));
        QCOMPARE(read.first(), QStringLiteral(" "));
    }

    void filterBySelection_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("keyValue");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("commaLocale");
        // The whole filter expected in the box, in the form the database has to accept.
        QTest::addColumn<QString>("condition");
        QTest::newRow("NULL") << "DEPARTMENTS" << "DEPT_ID" << QVariant(40) << "LOCATION" << "" << false
                              << "LOCATION IS NULL";
        // The quote inside the value must be doubled again in the condition, or the string would
        // end after the O.
        QTest::newRow("quote in a string")
            << "DEPARTMENTS" << "DEPT_ID" << QVariant(20) << "LOCATION"
            << "UPDATE DEMO.DEPARTMENTS SET LOCATION = 'O''Hare' WHERE DEPT_ID = 20" << false << "LOCATION = 'O''Hare'";
        // A German locale writes this number as 6500,25. In SQL the comma would be a separator, so
        // the condition needs the point.
        QTest::newRow("number under a comma locale")
            << "EMPLOYEES" << "EMP_ID" << QVariant(101) << "SALARY"
            << "UPDATE DEMO.EMPLOYEES SET SALARY = 6500.25 WHERE EMP_ID = 101" << true << "SALARY = 6500.25";
        // Decimals that binary floating point cannot hold: the condition carries the value as the
        // database gave it, not the double's seventeen digits.
        QTest::newRow("decimal no double holds")
            << "EMPLOYEES" << "EMP_ID" << QVariant(101) << "SALARY"
            << "UPDATE DEMO.EMPLOYEES SET SALARY = 3900.15 WHERE EMP_ID = 101" << false << "SALARY = 3900.15";
        QTest::newRow("decimal no double holds, comma locale")
            << "EMPLOYEES" << "EMP_ID" << QVariant(101) << "SALARY"
            << "UPDATE DEMO.EMPLOYEES SET SALARY = 24.9 WHERE EMP_ID = 101" << true << "SALARY = 24.9";
        // The date is written with its time and an explicit format, so the condition does not
        // depend on the session's date format. Without the time it would not match the row.
        QTest::newRow("date with a time")
            << "EMPLOYEES" << "EMP_ID" << QVariant(102) << "HIRE_DATE"
            << "UPDATE DEMO.EMPLOYEES SET HIRE_DATE = TO_DATE('2017-01-13 14:15:16', 'YYYY-MM-DD HH24:MI:SS') "
               "WHERE EMP_ID = 102"
            << false << "HIRE_DATE = TO_DATE('2017-01-13 14:15:16', 'YYYY-MM-DD HH24:MI:SS')";
    }
    void filterBySelection()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QVariant, keyValue);
        QFETCH(QString, field);
        QFETCH(QString, setup);
        QFETCH(bool, commaLocale);
        QFETCH(QString, condition);
        // Runs before the table is opened, so that the grid reads the changed value.
        if (!setup.isEmpty())
            main()->CurrentOraSession()->ExecSql(setup);
        // A default-constructed QLocale is a copy of the current default, kept to be restored
        // after the command.
        const QLocale before;
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), table, QString(), true, false, true, QString(),
                                            QString());
        QVERIFY(g);
        // The located record and the focused field together form the selected cell from which the
        // condition is built.
        QVERIFY(g->Contents->Locate(key, keyValue));
        g->GridContents->setFocusedField(g->GridContents->columnByName(field));
        QString caption, column, prepared, selected;
        // Has to be set up before the menu item is triggered, because the trigger does not return
        // until the dialog is closed. The values are copied out here, as the dialog is not
        // available afterwards.
        answerDialog<TdlgWhereCond>([&](TdlgWhereCond *d) {
            caption = d->windowTitle();
            column = d->cmbColumn->currentText();
            prepared = d->edCondition->text();
            selected = d->edCondition->selectedText();
            d->btnOk->click();
        });
        QVERIFY(g->mnuFilterBySelection->isEnabled());
        g->mnuFilterBySelection->trigger();
        QCOMPARE(caption, QStringLiteral("Filter by selection"));
        QCOMPARE(column, field);
        // The dialog shows the column separately, so its text is just the end of the full
        // condition: "= 6500.25" for "SALARY = 6500.25".
        QVERIFY(condition.endsWith(prepared.trimmed()));
        // The value is selected, so that typing replaces it.
        if (!prepared.contains(QStringLiteral("NULL")))
            QVERIFY2(!selected.isEmpty() && prepared.contains(selected), qPrintable(prepared + " / " + selected));
        // Restored before the remaining checks, so a failure in one of them does not leave the
        // German locale to the next tests.
        QLocale::setDefault(before);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(b->cmbFilter->currentText(), condition);
        // The condition must find the very row it was taken from. A number with rounding digits or
        // a date without its time would find none.
        QCOMPARE(g->Contents->RecordCount(), 1);
        QCOMPARE(g->Contents->FieldByName(key)->AsInteger(), keyValue.toLongLong());
    }

    void whereConditionButton_data()
    {
        QTest::addColumn<QString>("filter");    // applied before the button
        QTest::addColumn<QString>("column");    // the grid's focused column
        QTest::addColumn<QString>("condition"); // typed into the dialog
        QTest::addColumn<QString>("button");    // add, replace or cancel
        QTest::addColumn<QString>("result");
        QTest::newRow("add to an empty filter") << "" << "LOCATION" << "= 'Oxford'" << "add" << "LOCATION = 'Oxford'";
        // Both parts get parentheses when they are joined. Without them an OR inside the old
        // filter would bind differently: A OR B AND C means A OR (B AND C).
        QTest::newRow("add to a filter") << "DEPT_ID > 10" << "NAME" << "LIKE 'R%'" << "add"
                                         << "(DEPT_ID > 10) AND (NAME LIKE 'R%')";
        QTest::newRow("replace the filter") << "DEPT_ID > 10" << "LOCATION" << "IS NULL" << "replace"
                                            << "LOCATION IS NULL";
        QTest::newRow("cancel keeps the filter") << "DEPT_ID > 10" << "NAME" << "= 'Sales'" << "cancel"
                                                 << "DEPT_ID > 10";
    }
    void whereConditionButton()
    {
        QFETCH(QString, filter);
        QFETCH(QString, column);
        QFETCH(QString, condition);
        QFETCH(QString, button);
        QFETCH(QString, result);
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->GotoTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        b->cmbFilter->setEditText(filter);
        b->btnApplyFilter->click();
        // The dialog has to propose the focused column, which the check of shownColumn confirms.
        g->GridContents->setFocusedField(g->GridContents->columnByName(column));
        QString caption, owner, table, shownColumn;
        answerDialog<TdlgWhereCond>([&](TdlgWhereCond *d) {
            caption = d->windowTitle();
            owner = d->edOwner->text();
            table = d->edTableName->text();
            shownColumn = d->cmbColumn->currentText();
            d->edCondition->setText(condition);
            // Three ways out of the dialog: reject() leaves the filter as it is, btnAdd joins the
            // condition to it with AND, and btnOk replaces it.
            if (button == QLatin1String("cancel"))
                d->reject();
            else
                (button == QLatin1String("add") ? d->btnAdd : d->btnOk)->click();
        });
        QVERIFY(b->btnWhereCond->isVisible());
        b->btnWhereCond->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(caption, QStringLiteral("WHERE Condition"));
        QCOMPARE(owner, QStringLiteral("DEMO"));
        QCOMPARE(table, QStringLiteral("DEPARTMENTS"));
        QCOMPARE(shownColumn, column);
        QCOMPARE(b->cmbFilter->currentText(), result);
        QCOMPARE(g->Contents->FilterSQL().trimmed().isEmpty(), result.isEmpty());
        // The row count is compared with a direct query using the expected text, so the text in
        // the box and the filter in force must agree.
        QCOMPARE(g->Contents->RecordCount(), countOf(QStringLiteral("DEMO.DEPARTMENTS WHERE ") + result));
    }

    void openTableViewCommand_data()
    {
        QTest::addColumn<bool>("fromListMenu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("isTable");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("button, a view with a filter") << false << "EMP_DETAILS" << "SALARY > 5000" << false << false;
        QTest::newRow("list menu, a table") << true << "ORDERS" << "" << true << false;
        QTest::newRow("cancel opens nothing") << false << "ORDERS" << "" << true << true;
    }
    void openTableViewCommand()
    {
        QFETCH(bool, fromListMenu);
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, isTable);
        QFETCH(bool, cancel);
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otAll);
        oda::TLocateOptions o;
        // Makes DEPARTMENTS the current list row. The dialog must offer it, while the test types
        // another name.
        QVERIFY(b->qyTables->Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("DEPARTMENTS"), o));
        QString offeredOwner, offeredTable;
        bool viewsIncluded = false;
        answerDialog<TdlgSelectTable>([&](TdlgSelectTable *d) {
            offeredOwner = d->cmbOwner->currentText();
            offeredTable = d->cmbTable->currentText();
            viewsIncluded = d->cbIncludeViews->isChecked();
            // Returns at once after the click, since the fields below belong to the OK case.
            if (cancel) {
                d->btnCancel->click();
                return;
            }
            // The typed name replaces the offered one, so what opens has to follow the dialog and
            // not the list.
            d->cmbTable->setEditText(name);
            d->cmbFilter->setEditText(filter);
            d->btnOk->click();
        });
        // The list menu and the button have to lead to the same dialog and the same result.
        if (fromListMenu) {
            auto *menu = b->findChild<QMenu *>(QStringLiteral("pMenuTables"));
            QVERIFY(menu);
            QAction *item = menu->findChild<QAction *>(QStringLiteral("mnuOpenTableView"));
            QVERIFY(item);
            item->trigger();
        } else {
            b->btnAddSelected->click();
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(offeredOwner, QStringLiteral("DEMO"));
        QCOMPARE(offeredTable, QStringLiteral("DEPARTMENTS"));
        QVERIFY(viewsIncluded);
        if (cancel) {
            // The offered values were checked above in this case too; after that no tab may have
            // been opened.
            QCOMPARE(b->TabCount(), 0);
            return;
        }
        QCOMPARE(b->TabCount(), 1);
        TfraDbSmartGrid *g = b->ActiveGrid();
        QVERIFY(g);
        QCOMPARE(b->tcMain->tabText(0), QStringLiteral("   ") + name);
        // The user gives just a name, so the program has to find out by itself that EMP_DETAILS is
        // a view.
        QCOMPARE(g->IsTable(), isTable);
        QCOMPARE(b->cmbFilter->currentText(), filter);
        QCOMPARE(g->Contents->RecordCount(),
                 countOf(QStringLiteral("DEMO.") + name + (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter)));
        // The comment belongs to the opened object, not to the list row it was started from.
        QCOMPARE(b->hdPageCaption->toolTip(),
                 SelectSingleValue(QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = 'DEMO' "
                                                  "AND TABLE_NAME = '") + name + QLatin1Char('\'')));
    }

    // From an employee to the department's row, and from there to the department's employees.
    void gotoMasterAndDetailTable()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *emp = b->GotoTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"));
        QVERIFY(emp);
        QVERIFY(emp->Contents->Locate(QStringLiteral("EMP_ID"), 105));
        // Taken from the data and not fixed, so the filter and the counts below are built from
        // whatever department this employee has.
        const int dept = emp->Contents->FieldByName(QStringLiteral("DEPT_ID"))->AsInteger();
        // Going to the master starts from the focused column, so the foreign-key column must have
        // the focus before the submenu is checked.
        emp->GridContents->setFocusedField(emp->GridContents->columnByName(QStringLiteral("DEPT_ID")));
        QVERIFY(emp->mnuGotoMaster->isEnabled());
        // Stands for the user opening the submenu, so its items are looked up after this signal.
        emit emp->mnuGotoMaster->aboutToShow();
        QAction *toMaster = itemNamed(emp->mnuGotoMaster, QStringLiteral("FK_EMPLOYEES_DEPT"));
        QVERIFY(toMaster);
        // The item text is the table to go to, three spaces and the constraint name in brackets.
        QCOMPARE(toMaster->text(), QStringLiteral("DEPARTMENTS   [FK_EMPLOYEES_DEPT]"));
        toMaster->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        TfraDbSmartGrid *deps = b->ActiveGrid();
        QVERIFY(deps && deps != emp);
        QCOMPARE(b->tcMain->tabText(b->tcMain->currentIndex()), QStringLiteral("   DEPARTMENTS"));
        // The foreign key points to a unique key, so the filter on the master leaves one row.
        QCOMPARE(deps->Contents->RecordCount(), 1);
        QCOMPARE(deps->Contents->FieldByName(QStringLiteral("DEPT_ID"))->AsInteger(), dept);
        QCOMPARE(b->cmbFilter->currentText(), QStringLiteral("DEPT_ID = %1").arg(dept));

        // The detail submenu lists every foreign key that references DEPARTMENTS.
        QVERIFY(deps->mnuGotoDetail->isEnabled());
        // The join pairs each foreign key C with the key RC it refers to and keeps those where RC
        // belongs to DEPARTMENTS. The submenu needs one item for each.
        QCOMPARE(deps->mnuGotoDetail->actions().size(),
                 countOf(QStringLiteral("ALL_CONSTRAINTS C, ALL_CONSTRAINTS RC WHERE C.CONSTRAINT_TYPE = 'R' "
                                        "AND RC.OWNER = C.R_OWNER AND RC.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME "
                                        "AND RC.OWNER = 'DEMO' AND RC.TABLE_NAME = 'DEPARTMENTS'")));
        QAction *toDetail = itemNamed(deps->mnuGotoDetail, QStringLiteral("FK_EMPLOYEES_DEPT"));
        QVERIFY(toDetail);
        QCOMPARE(toDetail->text(), QStringLiteral("EMPLOYEES   [FK_EMPLOYEES_DEPT]"));
        toDetail->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        // EMPLOYEES is already open, so its tab is used again with the new filter and the count
        // stays at two.
        QCOMPARE(b->ActiveGrid(), emp);
        QCOMPARE(b->TabCount(), 2);
        QCOMPARE(emp->Contents->RecordCount(), countOf(QStringLiteral("DEMO.EMPLOYEES WHERE DEPT_ID = %1").arg(dept)));
        // Walks through all rows, since a correct count alone could also come from the wrong rows.
        for (emp->Contents->First(); !emp->Contents->Eof(); emp->Contents->Next())
            QCOMPARE(emp->Contents->FieldByName(QStringLiteral("DEPT_ID"))->AsInteger(), dept);
        // A table nothing references offers no detail table.
        TfraDbSmartGrid *orders = b->GotoTable(QStringLiteral("DEMO"), QStringLiteral("ORDERS"));
        QVERIFY(orders);
        QVERIFY(!orders->mnuGotoDetail->isEnabled());
    }

    // The mouse resting on a foreign-key cell of a table opened in the browser shows the master row.
    void foreignKeyHintInTheBrowser_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("keyValue");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption"); // empty: no hint
        QTest::addColumn<QString>("textStart");
        // The caption names the column and what it references. The text lists the values of the
        // master row, separated by a semicolon and two spaces.
        QTest::newRow("department of an employee") << "EMPLOYEES" << "EMP_ID" << 101 << "DEPT_ID"
                                                   << "DEPT_ID references DEPARTMENTS.DEPT_ID" << "20;  Marketing;  ";
        QTest::newRow("manager of an employee") << "EMPLOYEES" << "EMP_ID" << 103 << "MANAGER_ID"
                                                << "MANAGER_ID references EMPLOYEES.EMP_ID" << "102;  Chiara;  Novak;  ";
        // The master belongs to another owner, so the caption puts the schema SHOP in front of the
        // table. Masters in the same schema are named without it.
        QTest::newRow("master in another schema") << "ORDERS" << "ORDER_ID" << 5002 << "PRODUCT_ID"
                                                  << "PRODUCT_ID references SHOP.PRODUCTS.PRODUCT_ID"
                                                  << "3;  Office chair;  ";
        // This employee has no manager, so there is no master row to show.
        QTest::newRow("NULL key") << "EMPLOYEES" << "EMP_ID" << 100 << "MANAGER_ID" << "" << "";
    }
    void foreignKeyHintInTheBrowser()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(int, keyValue);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, textStart);
        main()->activateWindow();
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->GotoTable(QStringLiteral("DEMO"), table);
        QVERIFY(g);
        // The cell can be found once the query is open and no longer running.
        QTRY_VERIFY(g->Contents->Active() && !g->Contents->Executing());
        vgrid::DataGrid *grid = g->GridContents;
        QAbstractItemModel *m = grid->model();
        const int keyCol = grid->columnByName(key), field = grid->columnByName(column);
        QVERIFY(keyCol >= 0 && field >= 0);
        int row = -1;
        // Searches by the key as displayed and ends at the first match, so the check does not
        // depend on the order of the rows.
        for (int r = 0; r < m->rowCount() && row < 0; ++r)
            if (m->index(r, keyCol).data().toString() == QString::number(keyValue))
                row = r;
        QVERIFY(row >= 0);
        grid->view()->scrollTo(m->index(row, field));
        // Lets the scrolling take effect before the hint timer is stopped and the cell's rectangle
        // is taken.
        QCoreApplication::processEvents();
        g->TimerHideHint->stop(); // a scroll hint may have come up
        const QPoint at = grid->view()->visualRect(m->index(row, field)).center();
        // Built by hand and sent directly to the viewport, with local and global positions that
        // match. No real pointer has to be moved, and the event has been handled when sendEvent()
        // returns.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(grid->view()->viewport()->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->view()->viewport(), &move);
        if (caption.isEmpty()) {
            // For a NULL key the timer that shows the hint must not even be started, so there is
            // nothing to wait for.
            QVERIFY(!g->TimerShowHint->isActive());
            return;
        }
        QVERIFY(g->TimerShowHint->isActive());
        // The hint comes with a delay and its text is read from the database, so both the window
        // and the text are waited for.
        QTRY_VERIFY(g->cxHintStyleController->isVisible() && !g->cxHintStyleController->Text().isEmpty());
        QCOMPARE(g->cxHintStyleController->Caption(), caption);
        // Only the first values are compared; the master row may have more columns.
        QVERIFY2(g->cxHintStyleController->Text().startsWith(textStart), qPrintable(g->cxHintStyleController->Text()));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        // Closing the tab takes the hint with it.
        QVERIFY(b->CloseTab(b->tcMain->currentIndex()));
        QCOMPARE(b->TabCount(), 0);
    }

    // The table list shows each object's type as its picture, with the type's name as the hint.
    void tableListTypeImages()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otAll);
        // The tabs for one type carry that type's picture. All stands for both types and has none.
        QVERIFY(!b->tcObjectType->tabIcon(otTables).isNull());
        QVERIFY(!b->tcObjectType->tabIcon(otViews).isNull());
        QVERIFY(b->tcObjectType->tabIcon(otAll).isNull());
        vgrid::DataGrid *list = b->GridTables;
        const int type = list->columnByName(QStringLiteral("TABLE_TYPE"));
        const int name = list->columnByName(QStringLiteral("TABLE_NAME"));
        QVERIFY(type >= 0 && name >= 0);
        // Collects the types met, since the checks in the loop would also pass on an empty list.
        // At the end both types must have occurred.
        QSet<QString> seen;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex cell = list->model()->index(r, type);
            // This role gives the stored type. The visible text must be empty because the picture
            // replaces it, and the tool tip carries the readable name.
            const QString value = cell.data(vgrid::FullTextRole).toString();
            seen << value;
            QVERIFY(!cell.data(Qt::DecorationRole).value<QIcon>().isNull());
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString());
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
                     value == QLatin1String("TABLE") ? QStringLiteral("Table") : QStringLiteral("View"));
        }
        QCOMPARE(seen, (QSet<QString>{QStringLiteral("TABLE"), QStringLiteral("VIEW")}));
        // The picture fits its column, and no name is cut.
        QVERIFY(list->columnWidth(type) >= 16);
    }

    void combineFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("result");
        // A filter made only of spaces counts as empty, so no parentheses and no AND are added.
        QTest::newRow("add to empty") << "  " << true << "NAME = 'x'";
        // The old filter is taken over as it stands; the space after the 1 is still there inside
        // the parentheses.
        QTest::newRow("add to a filter") << "A = 1 " << true << "(A = 1 ) AND (NAME = 'x')";
        QTest::newRow("replace") << "A = 1" << false << "NAME = 'x'";
    }
    void combineFilter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, add);
        QFETCH(QString, result);
        QCOMPARE(CombineFilter(filter, QStringLiteral("NAME"), QStringLiteral("= 'x'"), add), result);
    }

    void rowPanelText()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), QString(), true,
                                            false, true, QString(), QString());
        QVERIFY(g);
        // From the first to the second of six rows, which the status panel must follow.
        g->Contents->Next();
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#2 / 6 rows"));
        // The expected text is built with the same locale, so the test holds for any group
        // separator. With an English locale it is "#3 / 1,234 rows".
        QCOMPARE(RowStatusText(3, 1234), QLocale().toString(3).prepend(u'#') + QStringLiteral(" / ") +
                                             QLocale().toString(1234) + QStringLiteral(" rows"));
    }

    void statusBarFollowsPageAndWindow()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), QString(), true,
                                            false, true, QString(), QString());
        QVERIFY(g);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 6 rows"));
        // To the text page and back through the page tabs: the text page's status does not stay.
        QTabBar *pages = g->pcView->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(2).center());
        QCOMPARE(g->pcView->currentIndex(), 2);
        // Other texts are put into the panels by hand, so the checks below show that going back to
        // the grid page replaces them and that they were not merely empty.
        main()->SetStatusEncodingInfo(QStringLiteral("ANSI")); // as the text page's editor reports itself
        main()->SetStatusRowInfo(QStringLiteral("1:1"));
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
        QCOMPARE(g->pcView->currentIndex(), 0);
        // The grid has no encoding to report, so this panel must be empty again, while the next
        // one shows the row counter.
        QCOMPARE(main()->StatusPanelText(4), QString());
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 6 rows"));
        // The counter goes with the window.
        closeBrowser(b);
        QCOMPARE(main()->StatusPanelText(5), QString());
    }

    // ---- worksets -----------------------------------------------------------------------------

    void worksetRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Three Tabs.xml"));
        TfrmDataContents *b = openBrowser();
        // The three tabs differ in what has to be stored: a filter, an order with a changed
        // layout, and a view with a filter.
        TfraDbSmartGrid *d = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QStringLiteral("DEPT_ID > 15"), QString());
        TfraDbSmartGrid *e = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), QString(), true,
                                            false, true, QString(), QStringLiteral("LAST_NAME DESC"));
        TfraDbSmartGrid *v = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMP_DETAILS"), QString(), false,
                                            false, true, QStringLiteral("SALARY > 5000"), QString());
        QVERIFY(d && e && v);
        vgrid::DataGrid *eg = e->GridContents;
        // One column moved to the front, one hidden and one with a width of 222, so each kind of
        // layout change is checked after loading.
        eg->moveColumn(eg->columnByName(QStringLiteral("EMAIL")), 0);
        eg->setColumnVisible(eg->columnByName(QStringLiteral("FIRST_NAME")), false);
        eg->setColumnWidth(eg->columnByName(QStringLiteral("LAST_NAME")), 222);
        QString offered;
        // Replaces the file dialog. The proposed name is kept for the check and the temporary file
        // is returned as the user's choice.
        b->AskWorksetFileName = [&file, &offered](bool, const QString &, const QString &proposed) {
            offered = proposed;
            return file;
        };
        b->mnuSaveWorksetClick();
        // Nothing saved yet for this user and server: the cleaned default name is offered.
        QCOMPARE(offered, QStringLiteral("DEMO@DEMO.xml"));
        QVERIFY(QFile::exists(file));
        // Saving has to remember the file for this user and server, and its folder for the server.
        // The folder comes back with a slash at the end.
        QCOMPARE(WorksetFile(QStringLiteral("DEMO"), QStringLiteral("DEMO")), file);
        QCOMPARE(WorksetFolder(QStringLiteral("DEMO")), dir.path() + QLatin1Char('/'));
        closeBrowser(b);

        b = openBrowser();
        // The new window needs its own callback. It returns the file only if the program proposes
        // exactly the one saved before; otherwise the empty name acts as a cancel and the wait for
        // three tabs fails.
        b->AskWorksetFileName = [&file](bool save, const QString &folder, const QString &proposed) {
            Q_UNUSED(save);
            Q_UNUSED(folder);
            return proposed == file ? file : QString();
        };
        b->mnuLoadWorksetClick();
        QTRY_COMPARE(b->TabCount(), 3);
        QCOMPARE(b->tcMain->tabText(0), QStringLiteral("   DEPARTMENTS"));
        QCOMPARE(b->tcMain->tabText(1), QStringLiteral("   EMPLOYEES"));
        QCOMPARE(b->tcMain->tabText(2), QStringLiteral("   EMP_DETAILS"));
        QCOMPARE(b->GridOfPage(0)->Contents->FilterSQL().trimmed(), QStringLiteral("DEPT_ID > 15"));
        QCOMPARE(b->GridOfPage(0)->Contents->RecordCount(), 3);
        QVERIFY(!b->GridOfPage(2)->IsTable());
        QCOMPARE(b->GridOfPage(2)->Contents->FilterSQL().trimmed(), QStringLiteral("SALARY > 5000"));
        // Fetched anew from the page, as the grids opened before went away with the closed window.
        TfraDbSmartGrid *e2 = b->GridOfPage(1);
        // The order was given as LAST_NAME DESC and comes back with the column name quoted.
        QCOMPARE(e2->Contents->GetOrderBy(), QStringLiteral("\"LAST_NAME\" DESC"));
        QCOMPARE(e2->Contents->FieldByName(QStringLiteral("LAST_NAME"))->AsString(), QStringLiteral("Sato"));
        vgrid::DataGrid *g2 = e2->GridContents;
        QCOMPARE(g2->visualIndex(g2->columnByName(QStringLiteral("EMAIL"))), 0);
        QVERIFY(!g2->isColumnVisible(g2->columnByName(QStringLiteral("FIRST_NAME"))));
        QCOMPARE(g2->columnWidth(g2->columnByName(QStringLiteral("LAST_NAME"))), 222);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void worksetEntries_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("message");
        // A good entry placed after the faulty one in most rows. Its tab shows that one bad entry
        // does not keep the following ones from opening.
        const QString ok = QStringLiteral("<table owner=\"DEMO\" name=\"ORDERS\"/>");
        QTest::newRow("missing owner") << "<table name=\"DEPARTMENTS\"/>" + ok << QStringList{"ORDERS"}
                                       << "attribute 'owner' missing";
        QTest::newRow("missing name") << "<table owner=\"DEMO\"/>" + ok << QStringList{"ORDERS"}
                                      << "attribute 'name' missing";
        // Elements other than table are passed over without a message, hence the empty text.
        QTest::newRow("only table elements") << "<view owner=\"DEMO\" name=\"DEPARTMENTS\"/>" + ok
                                             << QStringList{"ORDERS"} << "";
        QTest::newRow("unknown table") << "<table owner=\"DEMO\" name=\"NOPE\"/>" + ok << QStringList{"ORDERS"}
                                       << "does not exist.";
        // The order text holds a second statement. The entry is refused as a whole, so DEPARTMENTS
        // gets no tab at all.
        QTest::newRow("order from outside") << "<table owner=\"DEMO\" name=\"DEPARTMENTS\"><order_by>1; DROP TABLE X"
                                               "</order_by></table>" + ok
                                            << QStringList{"ORDERS"} << "names no columns";
        // The table itself opens and keeps its tab. Of its fields, GONE does not exist, LOCATION
        // is good and NAME has the width 1,5, which is no integer.
        QTest::newRow("dropped column and a malformed width")
            << "<table owner=\"DEMO\" name=\"DEPARTMENTS\"><fields><field name=\"GONE\" visible=\"true\" "
               "displaywidth=\"10\"/><field name=\"LOCATION\" visible=\"true\" displaywidth=\"77\"/>"
               "<field name=\"NAME\" visible=\"true\" displaywidth=\"1,5\"/></fields></table>" + ok
            << QStringList{"DEPARTMENTS", "ORDERS"} << "not a valid integer";
        QTest::newRow("empty workset") << "" << QStringList{} << "";
    }
    void worksetEntries()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, tabs);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("w.xml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<workset>%1</workset>").arg(xml).toUtf8());
        f.close();
        TfrmDataContents *b = openBrowser();
        dialogs.clear();
        b->LoadWorksetFrom(file);
        QStringList opened;
        for (int i = 0; i < b->TabCount(); ++i)
            opened << b->GridOfPage(i)->TableName();
        QCOMPARE(opened, tabs);
        // A message may come as a dialog or as an error, so both lists are searched together.
        const QString shown = (dialogs + errors).join(u'\n');
        if (message.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
        else
            QVERIFY2(shown.contains(message), qPrintable(shown));
        // This is the one row with a stored layout to look at.
        if (QTest::currentDataTag() == QLatin1String("dropped column and a malformed width")) {
            vgrid::DataGrid *g = b->GridOfPage(0)->GridContents;
            // The missing column was skipped, LOCATION still arranged before the bad width ended the entry.
            QCOMPARE(g->visualIndex(g->columnByName(QStringLiteral("LOCATION"))), 1);
            // The good width was applied although the field after it is faulty.
            QCOMPARE(g->columnWidth(g->columnByName(QStringLiteral("LOCATION"))), 77);
        }
    }

    void worksetIsTableVariants_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("isTable");
        // An entry without the element counts as a table.
        QTest::newRow("missing") << "" << true;
        QTest::newRow("true") << "<is_table>true</is_table>" << true;
        // The comparison is exact: any text other than lower-case "true", such as TRUE, means no
        // table.
        QTest::newRow("TRUE is not true") << "<is_table>TRUE</is_table>" << false;
        QTest::newRow("false") << "<is_table>false</is_table>" << false;
    }
    void worksetIsTableVariants()
    {
        QFETCH(QString, element);
        QFETCH(bool, isTable);
        const auto entries = ReadWorksetXml(
            QStringLiteral("<workset><table owner=\"A\" name=\"B\">%1</table></workset>").arg(element).toUtf8(),
            QStringLiteral("w.xml"));
        QCOMPARE(int(entries.size()), 1);
        // Checked before it is dereferenced, as an entry may come without a table.
        QVERIFY(entries[0].Table);
        QCOMPARE(entries[0].Table->IsTable, isTable);
    }

    void malformedWorksetOpensNothing_data()
    {
        QTest::addColumn<QString>("text");
        // The closing workset tag is missing. The table element before the break is complete, yet
        // it must not be opened.
        QTest::newRow("not XML") << "<workset><table owner=\"DEMO\" name=\"ORDERS\"/>";
        // Well-formed XML, refused because its root is not workset.
        QTest::newRow("another root") << "<tables><table owner=\"DEMO\" name=\"ORDERS\"/></tables>";
    }
    void malformedWorksetOpensNothing()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.xml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        TfrmDataContents *b = openBrowser();
        // The error leaves LoadWorksetFrom() as an exception, and the next check makes sure that
        // no tab was opened before it was thrown.
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, b->LoadWorksetFrom(file));
        QCOMPARE(b->TabCount(), 0);
        // Saving over it later replaces it whole.
        b->SaveWorksetTo(file);
        // The lambda is called on the spot and gives the bytes of the file. With no tab open the
        // saved workset has no entries, so parsing it without an error to size 0 shows that the
        // bad text is gone.
        QCOMPARE(ReadWorksetXml([&] {
                     QFile r(file);
                     r.open(QIODevice::ReadOnly);
                     return r.readAll();
                 }(), file).size(),
                 size_t(0));
    }

    void worksetPlacesPerServerAndUser()
    {
        // Contains a colon, a slash and mixed case, the three things that could disturb a settings
        // key or a file name.
        const QString server = QStringLiteral("db.example.com:1521/Orcl");
        StoreWorksetFolder(server, QStringLiteral("/Home/Mixed Case/ws"));
        StoreWorksetFile(QStringLiteral("scott"), server, QStringLiteral("/Home/Mixed Case/ws/Scott.xml"));
        StoreWorksetFolder(QStringLiteral("OTHER"), QStringLiteral("/tmp/other"));
        // The folder keeps its case and space and gets a slash at the end, which was not there
        // when it was stored.
        QCOMPARE(WorksetFolder(server), QStringLiteral("/Home/Mixed Case/ws/"));
        // The server is found whatever the case of its name, here orcl instead of Orcl.
        QCOMPARE(WorksetFolder(QStringLiteral("db.example.com:1521/orcl")), QStringLiteral("/Home/Mixed Case/ws/"));
        // A server without an entry of its own gets the folder that was stored last, here the one
        // of OTHER.
        QCOMPARE(WorksetFolder(QStringLiteral("NEVER_USED")), QStringLiteral("/tmp/other/"));
        // The user name is matched without regard to case as well, while another user of the same
        // server has no file yet.
        QCOMPARE(WorksetFile(QStringLiteral("SCOTT"), server), QStringLiteral("/Home/Mixed Case/ws/Scott.xml"));
        QCOMPARE(WorksetFile(QStringLiteral("other"), server), QString());
        // Servers apart only by "/" keep their own entries.
        StoreWorksetFolder(QStringLiteral("a/b"), QStringLiteral("/x"));
        StoreWorksetFolder(QStringLiteral("ab"), QStringLiteral("/y"));
        // The entry stored last was the one for "ab", so a key that simply dropped the slash would
        // give /y/ here.
        QCOMPARE(WorksetFolder(QStringLiteral("a/b")), QStringLiteral("/x/"));
        // Characters that do not belong in a file name are left out, so ":1521/Orcl" becomes
        // "1521Orcl".
        QCOMPARE(DefaultWorksetFileName(QStringLiteral("scott"), server), QStringLiteral("scott@db.example.com1521Orcl.xml"));
    }

    // The whole road: open DEPARTMENTS, filter it, edit a row and post; another session reads it.
    void editedRowReadByASecondSession()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *g = openFromList(b, QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        QTRY_COMPARE(g->GridContents->model()->rowCount(), 4);
        // One location starts with T, that of department 20, so the row to edit is the only one
        // left and already current.
        b->cmbFilter->setEditText(QStringLiteral("LOCATION LIKE 'T%'"));
        QTest::keyClick(b->cmbFilter->lineEdit(), Qt::Key_Return);
        QCOMPARE(g->Contents->RecordCount(), 1);
        // The data set must be in edit mode before a field is set. The change is posted through
        // the action, as the user would do it.
        g->Contents->Edit();
        g->Contents->FieldByName(QStringLiteral("LOCATION"))->SetAsString(QStringLiteral("Montreal"));
        g->actPost->trigger();
        // Back in browse mode means the post went through. The new value no longer matches the
        // filter, which is why the row is looked up without one further down.
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        // AutoCommit is on by default: a second session sees the change at once.
        oda::TOraSession second;
        second.SetDriverKind(QStringLiteral("embedded"));
        second.SetServer(QStringLiteral("DEMO"));
        second.SetUsername(QStringLiteral("demo"));
        second.SetPassword(QStringLiteral("demo"));
        second.Connect();
        // Declared after the session, so it is destroyed first. It is also closed before the
        // session it uses is disconnected.
        oda::TOraQuery q;
        q.SetSession(&second);
        q.SetSQLText(QStringLiteral("SELECT LOCATION FROM DEMO.DEPARTMENTS WHERE DEPT_ID = 20"));
        q.Open();
        // A separate session sees committed data only, so reading the new value proves that the
        // post was committed.
        QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("Montreal"));
        q.Close();
        second.Disconnect();
        // Reopened, the browser shows the stored value.
        closeBrowser(b);
        b = openBrowser();
        // A new window starts without the old filter, so department 20 can be found although its
        // location changed.
        g = b->GotoTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        QVERIFY(g->Contents->Locate(QStringLiteral("DEPT_ID"), 20));
        QCOMPARE(g->Contents->FieldByName(QStringLiteral("LOCATION"))->AsString(), QStringLiteral("Montreal"));
    }
};

// Creates the application object and runs the private slots of the class. The class is declared in
// this source file, so its moc output has to be included here, after the class.
QTEST_MAIN(TestDataBrowser)
#include "tst_databrowser.moc"
