// The row a grid highlights is the row its data set stands on, and the columns it shows are the
// data set's fields in its order: checked in the running program after what the user does in the
// table grid of the data browser and in the result frame (open, refresh, reopen, sort, filter,
// view switches, export, insert, post, cancel, delete), with the next Delete hitting that row.
#include "support/GridRowCheck.h"
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "grids/ColReorder.h"
#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestCurrentRow : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList errors;

    TfrmMain *main() const { return program->MainWindow(); }
    IMainSession *session() const { return main()->CurrentOraSession(); }
    void exec(const QString &ASql) { session()->ExecSql(ASql); }
    QStringList column(const QString &ASql) { return session()->SelectColumn(ASql); }

    TfrmDataContents *browser()
    {
        main()->actDataContentsBrowser->trigger();
        return frmDataContents;
    }
    TfraDbSmartGrid *openTable(const QString &AName)
    {
        TfrmDataContents *b = browser();
        TfraDbSmartGrid *g = b ? b->GotoTable(QStringLiteral("DEMO"), AName) : nullptr;
        if (g && !QTest::qWaitFor([g] { return g->Contents->Active() && !g->Contents->Executing(); }, 10000))
            return nullptr;
        return g;
    }
    // A click on the cell of a row, as the user picks it.
    static void clickRow(vgrid::DataGrid *AGrid, int ARow)
    {
        const auto cols = AGrid->visibleColumnsInOrder();
        const QModelIndex at = AGrid->model()->index(ARow, cols.front());
        AGrid->view()->scrollTo(at);
        QTest::mouseClick(AGrid->view()->viewport(), Qt::LeftButton, {}, AGrid->view()->visualRect(at).center());
    }
    static void clickHeader(vgrid::DataGrid *AGrid, const QString &AField)
    {
        const int f = AGrid->columnByName(AField);
        QHeaderView *h = AGrid->header();
        const QPoint at(h->sectionViewportPosition(f) + h->sectionSize(f) / 2, AGrid->header()->captionHeight() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    static QString shownValue(vgrid::DataGrid *AGrid, const QString &AField)
    {
        const QModelIndex cur = AGrid->view()->currentIndex();
        return AGrid->model()->index(cur.row(), AGrid->columnByName(AField)).data().toString();
    }
    // Types a statement into the SQL page's editor and runs it with Ctrl+E.
    void run(const QString &ASql)
    {
        main()->actSql->trigger();
        // Ctrl+E is a shortcut of the main window, which a closed dialog may have left inactive.
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QVERIFY(frmSql);
        TfraEditor *e = frmSql->fraEditor;
        QTRY_VERIFY(e->isVisible());
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->selectAll();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
        QTest::keyClicks(e->SyntaxMemo, ASql);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(frmSqlQuery && frmSqlQuery->SqlQuery->Active() && !frmSqlQuery->SqlQuery->Executing());
    }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        SetDialogResponder([](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        vorntest::CollectApplicationErrors(errors);
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void init() { errors.clear(); }
    void cleanupTestCase()
    {
        SetDialogResponder({});
        if (main())
            main()->close();
        program.reset();
    }

    // A refresh or a reopen keeps the row the user picked, and Delete removes that row.
    void refreshKeepsThePickedRow_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Data View > Refresh") << 0;
        QTest::newRow("click on the active tab") << 1;
        QTest::newRow("opened again from the list") << 2;
    }
    void refreshKeepsThePickedRow()
    {
        QFETCH(int, how);
        const QString table = QStringLiteral("CR_REFRESH%1").arg(how);
        exec(QStringLiteral("CREATE TABLE %1 (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))").arg(table));
        exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'x')").arg(table));
        exec(QStringLiteral("INSERT INTO %1 VALUES (2, 'O''Brien')").arg(table));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(table);
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        VERIFY_GRID_ROW(grid, g->Contents);
        clickRow(grid, 1);
        VERIFY_GRID_ROW(grid, g->Contents);
        QCOMPARE(shownValue(grid, QStringLiteral("NAME")), QStringLiteral("O'Brien"));

        TfrmDataContents *b = frmDataContents;
        if (how == 0) {
            g->actRefresh->trigger();
        } else if (how == 1) {
            const int tab = b->tcMain->currentIndex();
            QTest::mouseClick(b->tcMain, Qt::LeftButton, {}, b->tcMain->tabRect(tab).center());
        } else {
            QCOMPARE(b->GotoTable(QStringLiteral("DEMO"), table), g);
        }
        QTRY_VERIFY(g->Contents->Active() && !g->Contents->Executing());
        VERIFY_GRID_ROW(grid, g->Contents);
        QCOMPARE(shownValue(grid, QStringLiteral("NAME")), QStringLiteral("O'Brien"));

        g->actDelete->trigger();
        QCOMPARE(column(QStringLiteral("SELECT NAME FROM %1 ORDER BY ID").arg(table)), QStringList{QStringLiteral("x")});
        VERIFY_GRID_ROW(grid, g->Contents);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(b->CloseTab(b->tcMain->currentIndex()));
    }

    // After an INSERT script the grid shows the row the export left the data set on (the last),
    // so the next Delete removes the row the user sees.
    void exportLeavesTheGridOnTheDataSetRow()
    {
        exec(QStringLiteral("CREATE TABLE CR_EXPORT (ID VARCHAR2(5) PRIMARY KEY)"));
        for (const char *v : {"a1", "a2", "a3"})
            exec(QStringLiteral("INSERT INTO CR_EXPORT VALUES ('%1')").arg(QLatin1String(v)));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(QStringLiteral("CR_EXPORT"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        clickRow(grid, 0);
        VERIFY_GRID_ROW(grid, g->Contents);
        QAction *toClipboard = nullptr;
        for (QAction *a : g->mnuCreateINSERTScript->actions())
            if (a->text().contains(QLatin1String("Clipboard")))
                toClipboard = a;
        QVERIFY(toClipboard);
        toClipboard->trigger();
        VERIFY_GRID_ROW(grid, g->Contents);
        const QString shown = shownValue(grid, QStringLiteral("ID"));
        g->actDelete->trigger();
        QVERIFY2(!column(QStringLiteral("SELECT ID FROM CR_EXPORT")).contains(shown), qPrintable(shown));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM CR_EXPORT")), QStringList{QStringLiteral("2")});
        VERIFY_GRID_ROW(grid, g->Contents);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // With "QueryRecordCount" on (its default) the row counter shows the rows of the whole table,
    // not the ones fetched so far, and follows deletes; once every row is in, it counts them.
    void rowCounterShowsTheTableTotal()
    {
        exec(QStringLiteral("CREATE TABLE CR_COUNT (ID NUMBER PRIMARY KEY)"));
        exec(QStringLiteral("INSERT INTO CR_COUNT SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 600"));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(QStringLiteral("CR_COUNT"));
        QVERIFY(g);
        QVERIFY(!g->Contents->FetchedAll());
        QVERIFY(g->Contents->RecordCount() < 600);
        QTRY_COMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 600 rows"));
        clickRow(g->GridContents, 1);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#2 / 600 rows"));
        g->actDelete->trigger();
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM CR_COUNT")), QStringList{QStringLiteral("599")});
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#2 / 599 rows"));
        VERIFY_GRID_ROW(g->GridContents, g->Contents);
        g->actLast->trigger();
        QTRY_VERIFY(g->Contents->FetchedAll() && !g->Contents->Executing());
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#599 / 599 rows"));
        VERIFY_GRID_ROW(g->GridContents, g->Contents);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // The filter box's "x" takes the filter away: every row is back, the counter says so.
    void filterBoxClearShowsEveryRow()
    {
        exec(QStringLiteral("CREATE TABLE CR_CLEAR (ID NUMBER PRIMARY KEY, M NUMBER)"));
        exec(QStringLiteral("INSERT INTO CR_CLEAR SELECT LEVEL, MOD(LEVEL, 2) FROM DUAL CONNECT BY LEVEL <= 6"));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(QStringLiteral("CR_CLEAR"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        grid->header()->editFilter(grid->columnByName(QStringLiteral("M")));
        QLineEdit *ed = grid->header()->filterEditor();
        QVERIFY(ed && ed->isVisible());
        QTest::keyClicks(ed, QStringLiteral("1"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(g->Contents->Active() && !g->Contents->Executing());
        QTRY_COMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 3 rows"));
        QToolButton *clear = nullptr;
        for (QToolButton *b : grid->filterBoxWidget()->findChildren<QToolButton *>())
            if (b->text() == QLatin1String("x"))
                clear = b;
        QVERIFY(clear && clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QTRY_VERIFY(g->Contents->Active() && !g->Contents->Executing());
        QTRY_COMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(g->Contents->RecordCount(), 6);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 6 rows"));
        VERIFY_GRID_ROW(grid, g->Contents);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // Arrange Columns on a real table: the grid, the list and the data set keep one order, captions
    // and widths stay, "Default order" brings back the table's order, and an INSERT script reads
    // the order the grid shows.
    void arrangeColumnsKeepsOneOrder()
    {
        exec(QStringLiteral("CREATE TABLE CR_ARRANGE (EMP_ID NUMBER PRIMARY KEY, LAST_NAME VARCHAR2(20), "
                            "DEPT_ID NUMBER, AGE NUMBER)"));
        exec(QStringLiteral("INSERT INTO CR_ARRANGE VALUES (1, 'Ames', 10, 30)"));
        exec(QStringLiteral("INSERT INTO CR_ARRANGE VALUES (2, 'Bond', 20, 40)"));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(QStringLiteral("CR_ARRANGE"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        const QStringList tableOrder{QStringLiteral("EMP_ID"), QStringLiteral("LAST_NAME"), QStringLiteral("DEPT_ID"),
                                     QStringLiteral("AGE")};
        QCOMPARE(vorntest::ShownColumnNames(grid), tableOrder);
        grid->setColumnWidth(grid->columnByName(QStringLiteral("LAST_NAME")), 155);
        QMap<QString, QString> captions;
        QMap<QString, int> widths;
        for (const QString &n : tableOrder) {
            captions[n] = grid->column(grid->columnByName(n)).caption;
            widths[n] = grid->columnWidth(grid->columnByName(n));
        }
        QCOMPARE(captions[QStringLiteral("EMP_ID")], QStringLiteral("EMP ID"));
        clickRow(grid, 1);

        // Presses a button of the dialog once it shows, then closes it; what the user saw is kept.
        QStringList listed;
        auto inDialog = [&](QPushButton *TdlgColReorder::*AButton) {
            QTimer::singleShot(0, this, [&, AButton] {
                QTRY_VERIFY(dlgColReorder && dlgColReorder->isVisible());
                QTest::mouseClick(dlgColReorder->*AButton, Qt::LeftButton);
                listed.clear();
                for (int i = 0; i < dlgColReorder->clbFields->count(); ++i)
                    if (dlgColReorder->clbFields->item(i)->checkState() == Qt::Checked)
                        listed << dlgColReorder->clbFields->item(i)->text();
                QTest::mouseClick(dlgColReorder->btnOk, Qt::LeftButton);
            });
            g->actColOrder->trigger();
        };
        inDialog(&TdlgColReorder::btnSortAlpha);
        const QStringList alpha{QStringLiteral("AGE"), QStringLiteral("DEPT_ID"), QStringLiteral("EMP_ID"),
                                QStringLiteral("LAST_NAME")};
        QCOMPARE(listed, alpha);
        QCOMPARE(vorntest::ShownColumnNames(grid), alpha);
        VERIFY_GRID_ROW(grid, g->Contents);
        for (const QString &n : tableOrder) {
            QCOMPARE(grid->column(grid->columnByName(n)).caption, captions[n]);
            QCOMPARE(grid->columnWidth(grid->columnByName(n)), widths[n]);
        }
        // The record view and the INSERT script read the same order.
        QAction *toClipboard = nullptr;
        for (QAction *a : g->mnuCreateINSERTScript->actions())
            if (a->text().contains(QLatin1String("Clipboard")))
                toClipboard = a;
        QVERIFY(toClipboard);
        toClipboard->trigger();
        const QString script = QGuiApplication::clipboard()->text();
        QVERIFY2(script.contains(QStringLiteral("INSERT INTO CR_ARRANGE( AGE, DEPT_ID, EMP_ID, LAST_NAME) VALUES( 30, 10, 1,")), qPrintable(script.section(u'\n', 0, 12)));
        VERIFY_GRID_ROW(grid, g->Contents);

        // A refresh keeps the order the user gave.
        g->actRefresh->trigger();
        QTRY_VERIFY(g->Contents->Active() && !g->Contents->Executing());
        QCOMPARE(vorntest::ShownColumnNames(grid), alpha);
        VERIFY_GRID_ROW(grid, g->Contents);

        inDialog(&TdlgColReorder::btnDefaultOrder);
        QCOMPARE(listed, tableOrder);
        QCOMPARE(vorntest::ShownColumnNames(grid), tableOrder);
        VERIFY_GRID_ROW(grid, g->Contents);
        for (const QString &n : tableOrder) {
            QCOMPARE(grid->column(grid->columnByName(n)).caption, captions[n]);
            QCOMPARE(grid->columnWidth(grid->columnByName(n)), widths[n]);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // Insert, post, cancel and delete through the toolbar: the new row is the highlighted one, and
    // the first row posted into an empty table shows at once.
    void insertPostCancelDelete_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty table") << 0;
        QTest::newRow("table with rows") << 3;
    }
    void insertPostCancelDelete()
    {
        QFETCH(int, rows);
        const QString table = QStringLiteral("CR_INSERT%1").arg(rows);
        exec(QStringLiteral("CREATE TABLE %1 (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))").arg(table));
        for (int i = 1; i <= rows; ++i)
            exec(QStringLiteral("INSERT INTO %1 VALUES (%2, 'r%2')").arg(table).arg(i * 10));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(table);
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        VERIFY_GRID_ROW(grid, g->Contents);
        if (rows > 0)
            clickRow(grid, 1);
        g->actInsert->trigger();
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Insert);
        VERIFY_GRID_ROW(grid, g->Contents);
        // The user types the values into the cells of the new row.
        const QModelIndex id = grid->model()->index(grid->view()->currentIndex().row(), grid->columnByName(QStringLiteral("ID")));
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        auto typingAt = [grid] { return QApplication::focusWidget() ? QApplication::focusWidget() : grid->view(); };
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(id).center());
        QTest::keyClicks(typingAt(), QStringLiteral("5"));
        QTest::keyClick(typingAt(), Qt::Key_Tab);
        QTest::keyClicks(typingAt(), QStringLiteral("new"));
        QTest::keyClick(typingAt(), Qt::Key_Tab);
        g->actPost->trigger();
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        QCOMPARE(column(QStringLiteral("SELECT NAME FROM %1 WHERE ID = 5").arg(table)), QStringList{QStringLiteral("new")});
        QCOMPARE(grid->model()->rowCount(), rows + 1);
        VERIFY_GRID_ROW(grid, g->Contents);
        QStringList names;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            names << grid->model()->index(r, grid->columnByName(QStringLiteral("NAME"))).data().toString();
        QVERIFY2(names.contains(QStringLiteral("new")), qPrintable(names.join(u',')));

        // Insert and Cancel leave the row the user came from.
        const QString before = shownValue(grid, QStringLiteral("NAME"));
        g->actInsert->trigger();
        VERIFY_GRID_ROW(grid, g->Contents);
        g->actCancel->trigger();
        QCOMPARE(grid->model()->rowCount(), rows + 1);
        VERIFY_GRID_ROW(grid, g->Contents);
        QCOMPARE(shownValue(grid, QStringLiteral("NAME")), before);

        g->actDelete->trigger();
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = '%2'").arg(table, before)),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(grid->model()->rowCount(), rows);
        VERIFY_GRID_ROW(grid, g->Contents);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // A header dragged with the button held arms no hint, and a hint shown gives way to the grid's
    // context menu instead of standing over its first items.
    void hintsGiveWayToDragsAndMenus()
    {
        exec(QStringLiteral("CREATE TABLE CR_HINTS (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))"));
        exec(QStringLiteral("INSERT INTO CR_HINTS VALUES (1, 'x')"));
        exec(QStringLiteral("COMMIT"));
        TfraDbSmartGrid *g = openTable(QStringLiteral("CR_HINTS"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        QHeaderView *h = grid->header();
        const int name = grid->columnByName(QStringLiteral("NAME"));
        const QPoint onName(h->sectionViewportPosition(name) + h->sectionSize(name) / 2, grid->header()->captionHeight() / 2);
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, onName);
        QTest::mouseMove(h->viewport(), onName + QPoint(-12, 0));
        QTest::mouseMove(h->viewport(), onName + QPoint(-24, 0));
        QVERIFY(!g->TimerShowHint->isActive());
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, onName + QPoint(-24, 0));

        // Resting on the caption shows the column's hint; a right click on a cell opens the menu.
        QTest::mouseMove(h->viewport(), onName);
        QTest::mouseMove(h->viewport(), onName + QPoint(2, 0));
        QTRY_VERIFY(g->cxHintStyleController->isVisible());
        const QRect cell = grid->view()->visualRect(grid->model()->index(0, name));
        // What the window system sends for a right click on the cell.
        QTest::mousePress(grid->view()->viewport(), Qt::RightButton, {}, cell.center());
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell.center(), grid->view()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->view()->viewport(), &menuEvent);
        QTest::mouseRelease(grid->view()->viewport(), Qt::RightButton, {}, cell.center());
        QTRY_VERIFY(g->pMenuContents->isVisible());
        QVERIFY(!g->cxHintStyleController->isVisible());
        QVERIFY(!g->TimerShowHint->isActive());
        g->pMenuContents->close();
        QVERIFY(frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex()));
    }

    // Result frame: a header click, a cleared filter value and a return from the record view
    // leave the first row in sight and highlighted.
    void resultFrameKeepsTheFirstRowInSight()
    {
        run(QStringLiteral("SELECT LEVEL N, 'row ' || LEVEL NAME FROM DUAL CONNECT BY LEVEL <= 40"));
        vgrid::DataGrid *grid = frmSqlQuery->GridSqlResult;
        oda::TSmartQuery *ds = frmSqlQuery->SqlQuery;
        VERIFY_GRID_ROW(grid, ds);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 40 rows"));

        clickHeader(grid, QStringLiteral("NAME"));
        QTRY_VERIFY(ds->Active() && !ds->Executing());
        VERIFY_GRID_ROW(grid, ds);
        QCOMPARE(grid->view()->rowAt(0), 0);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 40 rows"));

        // A value typed into the filter cell, then taken away again.
        const int n = grid->columnByName(QStringLiteral("N"));
        grid->header()->editFilter(n);
        QLineEdit *ed = grid->header()->filterEditor();
        QVERIFY(ed && ed->isVisible());
        QTest::keyClicks(ed, QStringLiteral("3"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(ds->Active() && !ds->Executing());
        VERIFY_GRID_ROW(grid, ds);
        grid->header()->editFilter(n);
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(ds->Active() && !ds->Executing());
        QTRY_COMPARE(grid->model()->rowCount(), 40);
        VERIFY_GRID_ROW(grid, ds);
        QCOMPARE(grid->view()->rowAt(0), 0);

        clickRow(grid, 2);
        VERIFY_GRID_ROW(grid, ds);
        frmSqlQuery->pcView->setCurrentWidget(frmSqlQuery->tsRecordView);
        QCOMPARE(ds->RecNo(), 3);
        frmSqlQuery->pcView->setCurrentWidget(frmSqlQuery->tsGridView);
        VERIFY_GRID_ROW(grid, ds);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    // In-memory mode switched on under a filter keeps the filtered rows and their counter.
    void inMemoryKeepsTheFilter()
    {
        run(QStringLiteral("SELECT LEVEL N, MOD(LEVEL, 2) M FROM DUAL CONNECT BY LEVEL <= 6"));
        vgrid::DataGrid *grid = frmSqlQuery->GridSqlResult;
        oda::TSmartQuery *ds = frmSqlQuery->SqlQuery;
        if (frmSqlQuery->cbInMemory->isChecked())
            QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        grid->header()->editFilter(grid->columnByName(QStringLiteral("M")));
        QLineEdit *ed = grid->header()->filterEditor();
        QVERIFY(ed && ed->isVisible());
        QTest::keyClicks(ed, QStringLiteral("1"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(ds->Active() && !ds->Executing());
        QTRY_COMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 3 rows"));
        QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QVERIFY(grid->isInMemory());
        QTRY_VERIFY(!ds->Executing());
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 3 rows"));
        VERIFY_GRID_ROW(grid, ds);
        // And back: still the same rows.
        QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QVERIFY(!grid->isInMemory());
        QTRY_VERIFY(!ds->Executing());
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#1 / 3 rows"));
        VERIFY_GRID_ROW(grid, ds);
        grid->clearFilter();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    // A sort mark belongs to the statement it sorted: the next statement starts unsorted.
    void sortMarkEndsWithItsStatement_data()
    {
        QTest::addColumn<bool>("inMemory");
        QTest::newRow("grid mode") << false;
        QTest::newRow("in-memory mode") << true;
    }
    void sortMarkEndsWithItsStatement()
    {
        QFETCH(bool, inMemory);
        run(QStringLiteral("SELECT LEVEL N FROM DUAL CONNECT BY LEVEL <= 3"));
        vgrid::DataGrid *grid = frmSqlQuery->GridSqlResult;
        if (frmSqlQuery->cbInMemory->isChecked() != inMemory)
            QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QCOMPARE(grid->isInMemory(), inMemory);
        clickHeader(grid, QStringLiteral("N"));
        QTRY_VERIFY(!frmSqlQuery->SqlQuery->Executing());
        QCOMPARE(grid->model()->sortSpecs().size(), size_t(1));
        run(QStringLiteral("SELECT 4 - LEVEL N FROM DUAL CONNECT BY LEVEL <= 3"));
        QVERIFY(grid->model()->sortSpecs().empty());
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("3"));
        VERIFY_GRID_ROW(grid, frmSqlQuery->SqlQuery);
        if (inMemory)
            QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    // In-memory mode: a statement with fewer columns than the last one shows just its own.
    void inMemoryFewerColumns()
    {
        run(QStringLiteral("SELECT LEVEL A, LEVEL B, LEVEL C FROM DUAL CONNECT BY LEVEL <= 3"));
        vgrid::DataGrid *grid = frmSqlQuery->GridSqlResult;
        if (!frmSqlQuery->cbInMemory->isChecked())
            QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QVERIFY(grid->isInMemory());
        clickHeader(grid, QStringLiteral("C"));
        run(QStringLiteral("SELECT LEVEL X FROM DUAL CONNECT BY LEVEL <= 2"));
        QCOMPARE(vorntest::ShownColumnNames(grid), QStringList{QStringLiteral("X")});
        QCOMPARE(grid->model()->columnCount(), 1);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("X"));
        VERIFY_GRID_ROW(grid, frmSqlQuery->SqlQuery);
        QTest::mouseClick(frmSqlQuery->cbInMemory, Qt::LeftButton);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }
};

QTEST_MAIN(TestCurrentRow)
#include "tst_currentrow.moc"
