// The SQL page in the real program, offscreen and logged on to the demo database: opened from
// the navigation bar and the menu, a query run with Ctrl+E into the result frame's grid, a
// failing statement marked at its error, and a script with a failure in the middle.
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/EditorExec.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QToolBar>
#include <QToolButton>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// The menu action among the menu bar's menus that is the given action.
bool InMenus(QMenu *menu, QAction *wanted)
{
    for (QAction *a : menu->actions()) {
        if (a == wanted)
            return true;
        if (a->menu() && InMenus(a->menu(), wanted))
            return true;
    }
    return false;
}

} // namespace

class TestSqlPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList dialogs; // texts of the dialogs answered
    int answer = mrYes;

    TfrmMain *main() const { return program->MainWindow(); }

    TfrmSql *openPageFromNavigationBar()
    {
        for (QListWidget *list : main()->dxNavBarMain->findChildren<QListWidget *>()) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text() != QLatin1String("SQL"))
                    continue;
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                // Only what the statements bring is counted from here on.
                dialogs.clear();
                return frmSql;
            }
        }
        return nullptr;
    }

    // Types a text into the page's editor as the user does and runs it with a key.
    void typeAndRun(TfraEditor *e, const QString &text, Qt::KeyboardModifiers keys)
    {
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->selectAll();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(e->SyntaxMemo, Qt::Key_Return);
            QTest::keyClicks(e->SyntaxMemo, lines[i]);
        }
        if (keys != Qt::NoModifier)
            QTest::keyClick(e->SyntaxMemo, Qt::Key_E, keys);
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        dialogs.clear();
        answer = mrYes;
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            dialogs << texts.join(u' ');
            // The script's error question gets the answer under test; any other dialog OK or Yes.
            if (texts.join(u' ').contains(QLatin1String("Continue with execution?")))
                return answer;
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void cleanup()
    {
        SetDialogResponder({});
        // The program ends as the user ends it: the main window closes with its children.
        if (main()) {
            try {
                main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            main()->close();
        }
        QTRY_VERIFY(!frmSql);
        program.reset();
    }

    void opensFromTheNavigationBarAndTheMenu_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("navigation bar") << false;
        QTest::newRow("menu") << true;
    }
    void opensFromTheNavigationBarAndTheMenu()
    {
        QFETCH(bool, fromMenu);
        TfrmSql *page = nullptr;
        if (fromMenu) {
            bool found = false;
            for (QAction *m : main()->menuBar()->actions())
                found = found || (m->menu() && InMenus(m->menu(), main()->actSql));
            QVERIFY2(found, "SQL is in the menu");
            main()->actSql->trigger();
            page = frmSql;
        } else {
            page = openPageFromNavigationBar();
        }
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->windowTitle(), QStringLiteral("SQL"));
        QVERIFY(page->TreeRepository->isVisible());
        QVERIFY(page->fraEditor->isVisible());
        QVERIFY(page->FModel->rowCount() >= 2); // the default roots
        QVERIFY(!page->fraEditor->FileName().isEmpty());
        QVERIFY(main()->HasDockPanelSqlQuery());
    }

    void queryRowsInTheResultGrid()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        TfraEditor *e = page->fraEditor;
        typeAndRun(e, QStringLiteral("SELECT * FROM departments ORDER BY 1"), Qt::ControlModifier);
        QVERIFY(frmSqlQuery);
        QTRY_VERIFY(!frmSqlQuery->SqlQuery->Executing());
        QAbstractItemModel *m = frmSqlQuery->GridSqlResult->model();
        QTRY_COMPARE(m->rowCount(), 4);
        const int name = frmSqlQuery->GridSqlResult->columnByName(QStringLiteral("NAME"));
        QVERIFY(name >= 0);
        QStringList names;
        for (int r = 0; r < 4; ++r)
            names << m->index(r, name).data().toString();
        QCOMPARE(names, (QStringList{"Administration", "Marketing", "Sales", "Research"}));
        // The statement is marked as run, and the file was saved before it ran.
        const QList<TExecMark> marks = e->ExecMarks().List();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().Style, QStringLiteral("ExecOK"));
        QCOMPARE(e->Text().mid(marks.first().Start, marks.first().End - marks.first().Start),
                 QStringLiteral("SELECT * FROM departments ORDER BY 1"));
        // The marked text is drawn bold in its own colour, readable on the mark's background.
        TSyntaxMemo *memo = e->SyntaxMemo;
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        for (long pos : {0L, 9L, 14L}) { // SELECT, FROM, departments
            const long style = memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos);
            QVERIFY2(style >= syntax::kMarkedStyleOffset, qPrintable(QString::number(style)));
            const QColor want = memo->lexer()->color(int(style));
            const long fore = memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style);
            QCOMPARE(QColor(int(fore & 0xff), int((fore >> 8) & 0xff), int((fore >> 16) & 0xff)), want);
            QVERIFY2(want.lightness() < 160, qPrintable(want.name()));
            QVERIFY(qAbs(memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, style)) >= QFont::DemiBold);
        }
        QFile f(e->FileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("SELECT * FROM departments ORDER BY 1"));
        QVERIFY(!e->Modified());
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
        const QByteArray shot = qgetenv("VORN_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(main()->grab().save(QString::fromLocal8Bit(shot)));
    }

    void statementUnderTheCaretWithAnError()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        // The caret stands in the second statement, which names a table that does not exist.
        typeAndRun(e, QStringLiteral("SELECT 1 FROM DUAL;\n\nSELECT *\n  FROM nosuch;"), Qt::NoModifier);
        e->SyntaxMemo->setCursorPosition(2, 3);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(!dialogs.isEmpty()); // the Oracle error dialog
        QVERIFY2(dialogs.first().contains(QLatin1String("ORA-00942")), qPrintable(dialogs.first()));
        const QList<TExecMark> marks = e->ExecMarks().List();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().Style, QStringLiteral("ExecErr"));
        QCOMPARE(e->Text().mid(marks.first().Start, marks.first().End - marks.first().Start).replace(u'\r', QString()),
                 QStringLiteral("SELECT *\n  FROM nosuch;"));
        QCOMPARE(e->SelText(), QStringLiteral("nosuch"));
    }

    // A unit stored with compilation errors is no success: no failure dialog, but the "ExecErr"
    // mark, the status bar names the unit and its errors, and the caret stands at the first one.
    void compilationErrorsAreReported()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        typeAndRun(e, QStringLiteral("SELECT 1 FROM DUAL;\n\nCREATE OR REPLACE PROCEDURE broken_proc IS\nBEGIN\n  NULL\nEND;"),
                   Qt::NoModifier);
        e->SyntaxMemo->setCursorPosition(3, 2);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY2(main()->StatusMessageText().contains(QLatin1String("compilation errors")),
                     qPrintable(main()->StatusMessageText() + u'|' + dialogs.join(u'|')));
        IMainSession *s = main()->CurrentOraSession();
        const int count = s->SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM USER_ERRORS WHERE NAME = 'BROKEN_PROC'")).toInt();
        QVERIFY(count >= 1);
        QCOMPARE(main()->StatusMessageText(),
                 QStringLiteral("Procedure DEMO.BROKEN_PROC created with compilation errors (%1 %2).")
                     .arg(count)
                     .arg(count == 1 ? QStringLiteral("error") : QStringLiteral("errors")));
        const QList<TExecMark> marks = e->ExecMarks().List();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().Style, QStringLiteral("ExecErr"));
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
        // The first error's line of the stored unit counts from the line of PROCEDURE (line 2 here).
        const int line = s->SelectSingleValue(QStringLiteral("SELECT LINE FROM USER_ERRORS WHERE NAME = 'BROKEN_PROC'"
                                                             " ORDER BY SEQUENCE")).toInt();
        const int position = s->SelectSingleValue(QStringLiteral("SELECT POSITION FROM USER_ERRORS WHERE NAME = "
                                                                 "'BROKEN_PROC' ORDER BY SEQUENCE")).toInt();
        QCOMPARE(e->CaretYPos(), 2 + line - 1);
        QCOMPARE(e->CaretXPos(), position - 1 + (line == 1 ? int(QStringLiteral("CREATE OR REPLACE ").size()) : 0));
    }

    // "Show SQL Result" brings back the result after the user closed it.
    void showSqlResultBringsTheResultBack()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        typeAndRun(e, QStringLiteral("SELECT * FROM DUAL"), Qt::ControlModifier);
        QDockWidget *dock = main()->DockPanelSqlQuery();
        QTRY_VERIFY(dock->isVisible());
        auto *close = dock->findChild<QToolButton *>(QStringLiteral("btnClose"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!dock->isVisible());
        QVERIFY(e->actShowSqlResult);
        e->actShowSqlResult->trigger();
        QTRY_VERIFY(dock->isVisible());
        QVERIFY(!dock->isFloating()); // beside the SQL page it stays docked
    }

    // Every hook of the SQL page's editor is installed: none of its commands is a silent no-op.
    void everyEditorHookIsInstalled()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        const QList<QPair<const char *, const std::function<void()> *>> hooks = {
            {"OnExecuteQuery", &e->OnExecuteQuery},   {"OnExecuteScript", &e->OnExecuteScript},
            {"OnResetBackgroundColors", &e->OnResetBackgroundColors}, {"OnQueryBuilder", &e->OnQueryBuilder},
            {"OnShowSqlResult", &e->OnShowSqlResult}, {"OnDescribe", &e->OnDescribe},
            {"OnOracleHelp", &e->OnOracleHelp}};
        for (const auto &h : hooks)
            QVERIFY2(bool(*h.second), h.first);
    }

    // The page's context toolbar "Sql" carries the editor's commands; its Execute button runs.
    void contextToolbarRunsTheEditorsCommands()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        QTRY_VERIFY(page->isActiveWindow() || main()->ActiveMdiChild() == page);
        QToolBar *bar = main()->findChild<QToolBar *>(QStringLiteral("ContextBar:Sql"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        for (QAction *a : {e->actExecute, e->actExecuteScript, e->actFileOpen, e->actFileSave, e->actDescribe})
            QVERIFY2(bar->actions().contains(a), qPrintable(a->text()));
        typeAndRun(e, QStringLiteral("SELECT * FROM departments"), Qt::NoModifier);
        QWidget *button = bar->widgetForAction(e->actExecute);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(frmSqlQuery);
        QTRY_COMPARE(frmSqlQuery->GridSqlResult->model()->rowCount(), 4);
    }

    void scriptWithAFailureInTheMiddle_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("rows");
        QTest::newRow("Yes goes on") << int(mrYes) << 2;
        QTest::newRow("No stops") << int(mrNo) << 1;
    }
    void scriptWithAFailureInTheMiddle()
    {
        QFETCH(int, reply);
        QFETCH(int, rows);
        answer = reply;
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        TfraEditor *e = page->fraEditor;
        QSignalSpy finished(e, &TfraEditor::ScriptFinished);
        const QString script = QStringLiteral("INSERT INTO departments VALUES (50, 'Legal', 'Bern');\n"
                                              "INSERT INTO nosuch VALUES (1);\n"
                                              "INSERT INTO departments VALUES (60, 'Quality', 'Graz');");
        typeAndRun(e, script, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY2(dialogs.size() == 1, qPrintable(dialogs.join(u'\n')));
        QVERIFY(dialogs.first().contains(QLatin1String("Continue with execution?")));
        QCOMPARE(main()->StatusMessageText(), QStringLiteral("Execution completed."));
        QStringList styles;
        for (const TExecMark &m : e->ExecMarks().List())
            styles << m.Style;
        QCOMPARE(styles, reply == mrYes ? (QStringList{"ExecOK", "ExecErr", "ExecOK"}) : (QStringList{"ExecOK", "ExecErr"}));
        QCOMPARE(main()->CurrentOraSession()
                     ->SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM departments WHERE DEPT_ID >= 50"))
                     .toInt(),
                 rows);
        main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
    }
};

QTEST_MAIN(TestSqlPage)
#include "tst_sqlpage.moc"
