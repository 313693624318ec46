// The editors that dialogs embed, in the running program: the SQL preview and the Text Editor of
// a result's LOB field run nothing, whatever keys the user presses in them, and the Text Editor
// writes its text into the field on OK.
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/MemoEdit.h"
#include "editor/PageSql.h"
#include "editor/SqlPreview.h"
#include "editor/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/oda/OraQuery.h"
#include "shell/History.h"
#include "shell/Main.h"
#include "shell/Password.h"
#include "shell/base/Utils.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

namespace {

// The keys that run or describe a statement in an editor of the SQL page.
const QList<QKeySequence> kRunKeys = {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                                      QKeySequence(Qt::CTRL | Qt::Key_D)};

// Replaces the editor's text as a user does and presses every key that runs a statement.
void typeAndPressRunKeys(TfraEditor *e, const QString &text)
{
    // The keys go where a user's would: to the editor of the active window. (This platform leaves
    // a dialog inactive, and a shortcut would then be looked up from the focus of the window behind.)
    QApplication::setActiveWindow(e->window());
    e->SyntaxMemo->setFocus();
    e->SyntaxMemo->selectAll();
    QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
    QTest::keyClicks(e->SyntaxMemo, text);
    for (const QKeySequence &k : kRunKeys)
        QTest::keyClick(e->SyntaxMemo, Qt::Key(k[0].key()), k[0].keyboardModifiers());
    // A key that no action takes types its letter here (the platform gives it the letter's text):
    // the text is typed once more, so that it is what the dialog hands back.
    e->SyntaxMemo->selectAll();
    QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
    QTest::keyClicks(e->SyntaxMemo, text);
}

// The actions of a frame that run or describe a statement (by key or by text).
QStringList runActions(TfraEditor *e)
{
    QStringList out;
    for (QAction *a : e->findChildren<QAction *>())
        if (kRunKeys.contains(a->shortcut()) || a->text().startsWith(QLatin1String("Execute")) ||
            a->text().startsWith(QLatin1String("Describe")))
            out << a->text();
    return out;
}

} // namespace

class TestDialogEditors : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList others; // texts of the dialogs that the test did not expect

    TfrmMain *main() const { return program->MainWindow(); }
    int tableCount(const QString &name)
    {
        return main()
            ->CurrentOraSession()
            ->SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = '%1'").arg(name))
            .toInt();
    }
    void recordOther(QDialog &d)
    {
        QStringList texts;
        for (QLabel *l : d.findChildren<QLabel *>())
            if (!l->text().isEmpty())
                texts << l->text();
        others << d.windowTitle() + QStringLiteral(": ") + texts.join(u' ');
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        others.clear();
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QTRY_COMPARE_WITH_TIMEOUT(main()->CurrentSchema(), QStringLiteral("DEMO"), 20000);
    }
    void cleanup()
    {
        SetDialogResponder({});
        // The program ends as the user ends it, with nothing left to commit.
        if (main()) {
            try {
                main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            main()->close();
        }
        program.reset();
    }

    // Change Password > "identified externally" shows the statement in the preview; the user
    // edits it there and presses Ctrl+E, Ctrl+Shift+E and Ctrl+D before answering No: nothing ran.
    void previewRunsNothingBeforeItsAnswer()
    {
        bool previewed = false;
        QStringList actions;
        SetDialogResponder([&](QDialog &d) {
            if (&d == dlgPassword) {
                dlgPassword->cbIdentifiedExternally->setChecked(true);
                return int(mrOk);
            }
            if (&d == dlgSqlPreview) {
                previewed = true;
                actions = runActions(dlgSqlPreview->fraEditor);
                typeAndPressRunKeys(dlgSqlPreview->fraEditor, QStringLiteral("CREATE TABLE PREVIEW_RAN (X NUMBER)"));
                return int(mrCancel);
            }
            recordOther(d);
            return int(mrOk);
        });
        main()->mnuChangePassword->trigger();
        QCoreApplication::processEvents();
        SetDialogResponder({});
        QVERIFY(previewed);
        QCOMPARE(actions, QStringList());
        QCOMPARE(tableCount(QStringLiteral("PREVIEW_RAN")), 0);
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u'\n')));
    }

    // A live result set on a table with a CLOB, "Text Editor ..." of its LOB menu: keys that run
    // a statement do nothing there (the result and its field stay), and OK writes the text.
    void textEditorRunsNothingAndWritesItsField()
    {
        IMainSession *s = main()->CurrentOraSession();
        s->ExecSql(QStringLiteral("CREATE TABLE MEMO_FIELD (ID NUMBER PRIMARY KEY, BODY CLOB)"));
        s->ExecSql(QStringLiteral("INSERT INTO MEMO_FIELD VALUES (1, 'before')"));
        s->ExecSql(QStringLiteral("COMMIT"));
        main()->actSql->trigger();
        QVERIFY(frmSql);
        TfraEditor *page = frmSql->fraEditor;
        QTRY_VERIFY(page->isVisible());
        page->SyntaxMemo->setFocus();
        page->SyntaxMemo->selectAll();
        QTest::keyClick(page->SyntaxMemo, Qt::Key_Delete);
        QTest::keyClicks(page->SyntaxMemo, QStringLiteral("SELECT ID, BODY FROM MEMO_FIELD"));
        QTest::keyClick(page->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(frmSqlQuery);
        QTRY_COMPARE(frmSqlQuery->GridSqlResult->model()->rowCount(), 1);
        QTest::mouseClick(frmSqlQuery->btnReQuery, Qt::LeftButton);
        QTRY_VERIFY(frmSqlQuery->SqlQuery->CanModify());
        frmSqlQuery->GridSqlResult->setFocusedField(frmSqlQuery->GridSqlResult->columnByName(QStringLiteral("BODY")));

        QStringList actions;
        bool shown = false;
        SetDialogResponder([&](QDialog &d) {
            if (&d == dlgMemoEdit) {
                shown = true;
                actions = runActions(dlgMemoEdit->fraEditor);
                typeAndPressRunKeys(dlgMemoEdit->fraEditor, QStringLiteral("SELECT 1 FROM DUAL"));
                return int(mrOk);
            }
            recordOther(d);
            return int(mrOk);
        });
        QAction *item = nullptr;
        for (QAction *a : frmSqlQuery->pMenuBlob->actions())
            if (a->text() == QLatin1String("Text Editor ..."))
                item = a;
        QVERIFY(item);
        item->trigger();
        SetDialogResponder({});
        QVERIFY(shown);
        QCOMPARE(actions, QStringList());
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u'\n')));
        QVERIFY(frmSqlQuery->SqlQuery->Modified());
        frmSqlQuery->SqlQuery->Post();
        QCOMPARE(s->SelectSingleValue(QStringLiteral("SELECT BODY FROM MEMO_FIELD WHERE ID = 1")).toString(),
                 QStringLiteral("SELECT 1 FROM DUAL"));
    }

    // The history's detail editor is text only too.
    void historyEditorRunsNothing()
    {
        main()->actSql->trigger();
        QVERIFY(frmSql);
        QVERIFY(dlgHistory);
        TfraEditor *page = frmSql->fraEditor;
        QTRY_VERIFY(page->isVisible());
        page->SyntaxMemo->setFocus();
        page->SyntaxMemo->selectAll();
        QTest::keyClick(page->SyntaxMemo, Qt::Key_Delete); // no "Clear SQL Window?" question
        QStringList actions;
        SetDialogResponder([&](QDialog &d) {
            if (&d == dlgHistory) {
                auto *e = dynamic_cast<TfraEditor *>(dlgHistory->fraEditor);
                actions = e ? runActions(e) : QStringList{QStringLiteral("no editor frame")};
                return int(mrCancel);
            }
            return int(mrOk);
        });
        frmSql->fraEditor->actSqlHistory->trigger();
        SetDialogResponder({});
        QCOMPARE(actions, QStringList());
    }
};

QTEST_MAIN(TestDialogEditors)
#include "tst_dialogeditors.moc"
