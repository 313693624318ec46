// The cells of the data browser's table grid in the real program, offscreen and logged on to the
// demo database, driven with the mouse and the keyboard: the cell editors (typing, Tab, a post
// from the toolbar), a post that fails, LOB cells and their option, the editor buttons, the
// header styles, Data View > Print and the record view's hints.
#include "support/ProgramFixture.h"

#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/Lookup.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/RecordView.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// True when the widget's picture holds more than one colour: something is drawn on it.
bool DrawsSomething(QWidget *AWidget)
{
    const QImage image = AWidget->grab().toImage();
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// The visible button of an editor's action (a line edit draws its actions as tool buttons).
QToolButton *ButtonOf(QWidget *AEditor, const QString &AActionName)
{
    for (QToolButton *b : AEditor->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == AActionName && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

class TestGridCells : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList dialogs;
    QStringList errors;

    TfrmMain *main() const { return program->MainWindow(); }

    TfraDbSmartGrid *openTable(const QString &ATable)
    {
        main()->actDataContentsBrowser->trigger();
        TfrmDataContents *b = frmDataContents;
        if (!b)
            return nullptr;
        TfraDbSmartGrid *g = b->GotoTable(QStringLiteral("DEMO"), ATable);
        if (!g)
            return nullptr;
        if (!QTest::qWaitFor([g] { return g->Contents->Active() && !g->Contents->Executing(); }))
            return nullptr;
        return g;
    }
    static int rowOf(vgrid::DataGrid *AGrid, const QString &AKey, const QString &AValue)
    {
        QAbstractItemModel *m = AGrid->model();
        const int col = AGrid->columnByName(AKey);
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, col).data().toString() == AValue)
                return r;
        return -1;
    }
    // Clicks the cell; the grid opens its editor on the click, else Enter opens it.
    static QWidget *openEditor(vgrid::DataGrid *AGrid, int ARow, const QString &AColumn)
    {
        const QModelIndex idx = AGrid->model()->index(ARow, AGrid->columnByName(AColumn));
        AGrid->view()->scrollTo(idx);
        QTest::mouseClick(AGrid->view()->viewport(), Qt::LeftButton, {}, AGrid->view()->visualRect(idx).center());
        if (!AGrid->view()->indexWidget(idx))
            QTest::keyClick(AGrid->view(), Qt::Key_Return);
        return AGrid->view()->indexWidget(idx);
    }
    // The toolbar button the user clicks for an action of the frame.
    QToolButton *toolButtonFor(QAction *AAction) const
    {
        for (QToolButton *b : main()->findChildren<QToolButton *>())
            if (b->defaultAction() == AAction && b->isVisible())
                return b;
        return nullptr;
    }
    void clickToolbar(QAction *AAction)
    {
        if (QToolButton *b = toolButtonFor(AAction))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            AAction->trigger(); // the menu item, where no toolbar shows it
    }
    QString committedValue(const QString &ASql)
    {
        oda::TOraSession second;
        second.SetDriverKind(QStringLiteral("embedded"));
        second.SetServer(QStringLiteral("DEMO"));
        second.SetUsername(QStringLiteral("demo"));
        second.SetPassword(QStringLiteral("demo"));
        second.Connect();
        oda::TOraQuery q;
        q.SetSession(&second);
        q.SetSQLText(ASql);
        q.Open();
        const QString v = q.Eof() ? QStringLiteral("<none>") : q.Fields(0)->AsString();
        q.Close();
        second.Disconnect();
        return v;
    }
    // Ticks "Show CLOB and XML content in grid" in Extras > Settings and presses OK.
    void showClobContent(bool AOn)
    {
        bool done = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(dlgSettings && dlgSettings->isVisible());
            QCheckBox *box = dlgSettings->cbShowClobContent;
            QTabWidget *pages = dlgSettings->PageControl;
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(box))
                    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
            QTRY_VERIFY(box->isVisible());
            if (box->isChecked() != AOn)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QCOMPARE(box->isChecked(), AOn);
            QTest::mouseClick(dlgSettings->btnOk, Qt::LeftButton);
            done = true;
        });
        main()->mnuSettings->trigger();
        QVERIFY(done);
        QCOMPARE(ReadBoolParFromReg("Shared", "Data Contents", "ShowClobContent", !AOn), AOn);
    }
    QAction *dataViewItem(TfraDbSmartGrid *g, const QString &AText)
    {
        auto *dataView = g->pMenuContents->findChild<QMenu *>(QStringLiteral("mnuDataView"));
        if (!dataView)
            return nullptr;
        for (QAction *a : dataView->actions())
            if (a->text() == AText)
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        dialogs.clear();
        errors.clear();
        SetDialogResponder([this](QDialog &d) {
            QStringList texts{QString::fromLatin1(d.metaObject()->className())};
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            dialogs << texts.join(u' ');
            return int(mrCancel);
        });
        vorntest::CollectApplicationErrors(errors);
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void cleanup()
    {
        SetDialogResponder({});
        if (!program)
            return;
        if (main()) {
            // A row left in edit state by a failed case would hold the window open.
            if (frmDataContents)
                if (TfraDbSmartGrid *g = frmDataContents->ActiveGrid(); g && g->Contents->Active())
                    g->Contents->Cancel();
            try {
                main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            main()->close();
        }
        QTRY_VERIFY(!frmDataContents);
        program.reset();
    }

    // Typing into a cell editor puts the row into edit state at once, and Post from the
    // toolbar saves what was typed, whichever editor the column has.
    void typedTextIsPosted_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("keyValue");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("editorClass");
        QTest::addColumn<QString>("typed");
        QTest::newRow("memo editor (VARCHAR2(40))") << "DEPARTMENTS" << "DEPT_ID" << "40" << "LOCATION"
                                                    << "QPlainTextEdit" << "Lisbon";
        QTest::newRow("text editor (VARCHAR2(20))") << "EMPLOYEES" << "EMP_ID" << "101" << "FIRST_NAME"
                                                    << "QLineEdit" << "Bruna";
    }
    void typedTextIsPosted()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, keyValue);
        QFETCH(QString, column);
        QFETCH(QString, editorClass);
        QFETCH(QString, typed);
        TfraDbSmartGrid *g = openTable(table);
        QVERIFY(g);
        const int row = rowOf(g->GridContents, key, keyValue);
        QVERIFY(row >= 0);
        QWidget *editor = openEditor(g->GridContents, row, column);
        QVERIFY(editor);
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        QVERIFY(!g->actPost->isEnabled());
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            e->selectAll();
        else
            qobject_cast<QPlainTextEdit *>(editor)->selectAll();
        QTest::keyClicks(editor, typed.left(1));
        // The first key puts the row into edit state: Post is there while the editor is open.
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Edit);
        QVERIFY(g->actPost->isEnabled());
        QTest::keyClicks(editor, typed.mid(1));
        clickToolbar(g->actPost);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        const QString where = QStringLiteral(" FROM DEMO.") + table + QStringLiteral(" WHERE ") + key +
                              QStringLiteral(" = ") + keyValue;
        QCOMPARE(committedValue(QStringLiteral("SELECT ") + column + where), typed);
        // The editor holds nothing unsaved: leaving it puts the row into edit state no more.
        const int other = row == 0 ? 1 : 0;
        const QModelIndex elsewhere = g->GridContents->model()->index(other, g->GridContents->columnByName(key));
        QTest::mouseClick(g->GridContents->view()->viewport(), Qt::LeftButton, {},
                          g->GridContents->view()->visualRect(elsewhere).center());
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        QCOMPARE(committedValue(QStringLiteral("SELECT ") + column + where), typed);
    }

    // Tab in the memo editor of a new row moves to the next cell, the text keeps no tab, and
    // the whole row is posted from the toolbar.
    void tabMovesOnInTheMemoEditor()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        clickToolbar(g->actInsert);
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Insert);
        const int row = grid->model()->rowOfSource(grid->dataSource()->editRow());
        QVERIFY(row >= 0);
        QWidget *id = openEditor(grid, row, QStringLiteral("DEPT_ID"));
        QVERIFY(id);
        QTest::keyClicks(id, QStringLiteral("60"));
        QTest::keyClick(id, Qt::Key_Tab);
        // NAME, VARCHAR2(30 CHAR), has the memo editor.
        QTRY_COMPARE(grid->focusedField(), grid->columnByName(QStringLiteral("NAME")));
        auto *name = qobject_cast<QPlainTextEdit *>(
            grid->view()->indexWidget(grid->model()->index(row, grid->columnByName(QStringLiteral("NAME")))));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Legal"));
        QTest::keyClick(name, Qt::Key_Tab);
        QTRY_COMPARE(grid->focusedField(), grid->columnByName(QStringLiteral("LOCATION")));
        auto *location = qobject_cast<QPlainTextEdit *>(
            grid->view()->indexWidget(grid->model()->index(row, grid->columnByName(QStringLiteral("LOCATION")))));
        QVERIFY(location);
        QTest::keyClicks(location, QStringLiteral("Porto"));
        clickToolbar(g->actPost);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(committedValue(QStringLiteral("SELECT NAME || '|' || LOCATION FROM DEMO.DEPARTMENTS WHERE DEPT_ID = 60")),
                 QStringLiteral("Legal|Porto"));
    }

    // A post that fails (a NULL key) and is cancelled leaves the session as it was: no open
    // transaction, and the next post is committed as AutoCommit says.
    void failedPostLeavesTheSessionAsFound()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        QTRY_VERIFY(!main()->actCommit->isEnabled());
        clickToolbar(g->actInsert);
        const int row = grid->model()->rowOfSource(grid->dataSource()->editRow());
        QWidget *name = openEditor(grid, row, QStringLiteral("NAME"));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Nameless"));
        clickToolbar(g->actPost);
        QVERIFY2(errors.join(u'\n').contains(QStringLiteral("ORA-01400")), qPrintable(errors.join(u'\n')));
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Insert);
        QCOMPARE(g->Contents->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Nameless"));
        clickToolbar(g->actCancel);
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        QVERIFY(!IsInTransaction());
        QTRY_VERIFY(!main()->actCommit->isEnabled());
        errors.clear();
        // The next change is committed on its own.
        const int research = rowOf(grid, QStringLiteral("DEPT_ID"), QStringLiteral("40"));
        QWidget *location = openEditor(grid, research, QStringLiteral("LOCATION"));
        QVERIFY(location);
        QTest::keyClicks(location, QStringLiteral("Bergen"));
        clickToolbar(g->actPost);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY2(!main()->StatusMessageText().contains(QStringLiteral("not committed")), qPrintable(main()->StatusMessageText()));
        QCOMPARE(committedValue(QStringLiteral("SELECT LOCATION FROM DEMO.DEPARTMENTS WHERE DEPT_ID = 40")),
                 QStringLiteral("Bergen"));
        QTRY_VERIFY(!main()->actCommit->isEnabled());
    }

    // A CLOB or BLOB cell opens no text box holding "(CLOB)": its editor is the button, which
    // opens the LOB menu. The option shows the text in the grid and the record view, with a drop-down.
    void clobCells()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("EMPLOYEES"));
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        const int ada = rowOf(grid, QStringLiteral("EMP_ID"), QStringLiteral("100"));
        const int resume = grid->columnByName(QStringLiteral("RESUME"));
        QCOMPARE(grid->model()->index(ada, resume).data().toString(), QStringLiteral("(CLOB)"));
        QWidget *editor = openEditor(grid, ada, QStringLiteral("RESUME"));
        QVERIFY(editor);
        QVERIFY(!qobject_cast<QLineEdit *>(editor));
        QVERIFY(editor->findChildren<QLineEdit *>().isEmpty());
        QToolButton *button = ButtonOf(editor, QStringLiteral("vgridEllipsis"));
        QVERIFY(button);
        QVERIFY(DrawsSomething(button));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(g->pMenuBlob->isVisible());
        g->pMenuBlob->close();
        // A BLOB cell takes no typed text either: letters would replace its bytes.
        editor = openEditor(grid, ada, QStringLiteral("PHOTO"));
        QVERIFY(editor);
        QVERIFY(editor->findChildren<QLineEdit *>().isEmpty() && !qobject_cast<QLineEdit *>(editor));
        QVERIFY(ButtonOf(editor, QStringLiteral("vgridEllipsis")));
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);

        // With the option, the cells show the text.
        showClobContent(true);
        g = openTable(QStringLiteral("EMPLOYEES"));
        grid = g->GridContents;
        const int adaNow = rowOf(grid, QStringLiteral("EMP_ID"), QStringLiteral("100"));
        QCOMPARE(grid->model()->index(adaNow, resume).data().toString(), QStringLiteral("Founded the company."));
        editor = openEditor(grid, adaNow, QStringLiteral("RESUME"));
        QVERIFY(editor);
        QVERIFY(ButtonOf(editor, QStringLiteral("vgridDrop")));
        QVERIFY(DrawsSomething(ButtonOf(editor, QStringLiteral("vgridDrop"))));
        QTest::keyClick(editor, Qt::Key_Escape);
        // The record view shows it too.
        QTest::mouseClick(g->pcView->tabBar(), Qt::LeftButton, {},
                          g->pcView->tabBar()->tabRect(g->pcView->indexOf(g->tsRecordView)).center());
        QTRY_COMPARE(g->pcView->currentWidget(), g->tsRecordView);
        vgrid::RecordModel *rm = g->VerticalGrid->recordModel();
        int shown = -1;
        for (size_t i = 0; i < rm->rows().size(); ++i)
            if (rm->rows()[i].field == resume)
                shown = int(i);
        QVERIFY(shown >= 0);
        QCOMPARE(rm->valueIndex(shown).data().toString(), QStringLiteral("Founded the company."));
    }

    // A LONG column shows its text, here the column defaults of the dictionary.
    void longColumnShowsItsText()
    {
        main()->actSql->trigger();
        QVERIFY(frmSql);
        QTRY_VERIFY(frmSql->isVisible());
        TfraEditor *e = frmSql->fraEditor;
        e->SyntaxMemo->setFocus();
        QTest::keyClicks(e->SyntaxMemo, QStringLiteral("SELECT DATA_DEFAULT FROM ALL_TAB_COLUMNS WHERE OWNER = 'DEMO' "
                                                       "AND TABLE_NAME = 'EMPLOYEES' AND COLUMN_NAME = 'HIRE_DATE'"));
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(frmSqlQuery);
        QTRY_VERIFY(frmSqlQuery->SqlQuery->Active() && !frmSqlQuery->SqlQuery->Executing());
        QTRY_COMPARE(frmSqlQuery->GridSqlResult->model()->rowCount(), 1);
        QCOMPARE(frmSqlQuery->GridSqlResult->model()->index(0, 0).data().toString().trimmed().toUpper(),
                 QStringLiteral("SYSDATE"));
    }

    // The ellipsis of a foreign-key cell is drawn, and clicking it opens the lookup.
    void foreignKeyButtonIsDrawn()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("EMPLOYEES"));
        QVERIFY(g);
        const int row = rowOf(g->GridContents, QStringLiteral("EMP_ID"), QStringLiteral("101"));
        QWidget *editor = openEditor(g->GridContents, row, QStringLiteral("DEPT_ID"));
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        QToolButton *button = ButtonOf(editor, QStringLiteral("vgridEllipsis"));
        QVERIFY(button);
        QVERIFY(DrawsSomething(button));
        QString shown;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *d = QApplication::activeModalWidget();
            shown = QString::fromLatin1(d->metaObject()->className());
            static_cast<QDialog *>(d)->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("TdlgLookup"));
    }

    // Key columns have bold captions, required ones underlined ones, read-only columns grey cells.
    void headerStyles_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("marks"); // 1 bold, 2 underlined
        QTest::addColumn<bool>("grey");
        QTest::newRow("key, required") << "DEPARTMENTS" << "DEPT_ID" << 3 << false;
        QTest::newRow("unique, required") << "DEPARTMENTS" << "NAME" << 3 << false;
        QTest::newRow("plain") << "DEPARTMENTS" << "LOCATION" << 0 << false;
        QTest::newRow("required only") << "EMPLOYEES" << "LAST_NAME" << 2 << false;
        QTest::newRow("identity column") << "GRID_IDT" << "ID" << 3 << true;
        QTest::newRow("next to it") << "GRID_IDT" << "NAME" << 0 << false;
    }
    void headerStyles()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, marks);
        QFETCH(bool, grey);
        IMainSession *s = main()->CurrentOraSession();
        if (table == QLatin1String("GRID_IDT"))
            s->ExecSql(QStringLiteral("CREATE TABLE DEMO.GRID_IDT (ID NUMBER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                      "NAME VARCHAR2(10))"));
        TfraDbSmartGrid *g = openTable(table);
        QVERIFY(g);
        vgrid::DataGrid *grid = g->GridContents;
        const int field = grid->columnByName(column);
        QVERIFY(field >= 0);
        QCOMPARE(grid->model()->headerData(field, Qt::Horizontal, vgrid::CaptionMarksRole).toInt(), marks);
        if (grid->model()->rowCount() == 0) {
            clickToolbar(g->actInsert);
        }
        const QVariant fg = grid->model()->index(0, field).data(Qt::ForegroundRole);
        QCOMPARE(fg.isValid(), grey);
        if (grey)
            QVERIFY(fg.value<QBrush>().color() != grid->view()->palette().color(QPalette::Active, QPalette::Text));
        if (g->Contents->State() == oda::TDataSetState::Insert)
            clickToolbar(g->actCancel);
        if (table == QLatin1String("GRID_IDT")) {
            frmDataContents->CloseTab(frmDataContents->tcMain->currentIndex());
            s->ExecSql(QStringLiteral("DROP TABLE DEMO.GRID_IDT"));
        }
    }

    // Data View > Print prints the grid, or the record sheet on the record page.
    void dataViewPrint()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        QAction *print = dataViewItem(g, QStringLiteral("Print"));
        QVERIFY(print);
        for (QWidget *page : {g->tsGridView, g->tsRecordView}) {
            QTest::mouseClick(g->pcView->tabBar(), Qt::LeftButton, {},
                              g->pcView->tabBar()->tabRect(g->pcView->indexOf(page)).center());
            QTRY_COMPARE(g->pcView->currentWidget(), page);
            QVERIFY(print->isEnabled());
            QString title;
            int pages = 0;
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()));
                auto *d = static_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
                auto *preview = d->findChild<QPrintPreviewWidget *>();
                QVERIFY(preview);
                QTRY_VERIFY(preview->pageCount() > 0);
                pages = preview->pageCount();
                title = d->printer()->docName();
                d->reject();
            });
            print->trigger();
            QVERIFY(pages > 0);
            QCOMPARE(title, (page == g->tsGridView ? QStringLiteral("Contents of table ") : QStringLiteral("Record sheet of table ")) +
                                QStringLiteral("DEMO.DEPARTMENTS"));
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    // A record-view hint stays where the mouse rests: it does not come up under the pointer,
    // so the pointer does not leave the record view and the hint does not vanish.
    void recordViewHintStays()
    {
        TfraDbSmartGrid *g = openTable(QStringLiteral("EMPLOYEES"));
        QVERIFY(g);
        QTest::mouseClick(g->pcView->tabBar(), Qt::LeftButton, {},
                          g->pcView->tabBar()->tabRect(g->pcView->indexOf(g->tsRecordView)).center());
        QTRY_COMPARE(g->pcView->currentWidget(), g->tsRecordView);
        vgrid::RecordView *rv = g->VerticalGrid;
        vgrid::RecordModel *rm = rv->recordModel();
        const int dept = g->GridContents->columnByName(QStringLiteral("DEPT_ID"));
        int rr = -1;
        for (size_t i = 0; i < rm->rows().size(); ++i)
            if (rm->rows()[i].field == dept)
                rr = int(i);
        QVERIFY(rr >= 0);
        const QModelIndex value = rm->valueIndex(rr);
        rv->scrollTo(value);
        const QPoint at = rv->visualRect(value).center();
        QTest::mouseMove(rv->viewport(), at - QPoint(3, 0));
        QTest::mouseMove(rv->viewport(), at);
        vgrid::HintWindow *hint = g->cxHintStyleController;
        QTRY_VERIFY(hint->isVisible());
        QVERIFY2(hint->Caption().startsWith(QStringLiteral("DEPT_ID references")), qPrintable(hint->Caption()));
        const QPoint pointer = rv->viewport()->mapToGlobal(at);
        QVERIFY(!hint->frameGeometry().contains(pointer));
        // The window system's next move at the same place still reaches the record view.
        QTest::mouseMove(rv->viewport(), at);
        QTest::qWait(50);
        QVERIFY(hint->isVisible());
    }
};

QTEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
