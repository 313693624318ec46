// The SQL history: the order of its rows, its limit, the statements it never keeps, and the
// recall of a statement into an editor frame.
#include "editor/Editor.h"
#include "editor/EditorHooks.h"
#include "shell/History.h"
#include "shell/base/Utils.h"

#include <QListWidget>
#include <QtTest>

// Drives the SQL history dialog without a user: statements go in through AddSql, and the tests
// compare Entries(), the list widget's rows and the text that ShowIt or an editor's recall hands
// back. A dialog responder plays the user, so it must be set before a call that opens the dialog.
// The tests share one global dlgHistory, and each starts by rebuilding it through fresh(), which
// keeps rows from leaking between data sets.
class TestHistory : public QObject
{
    Q_OBJECT
    int FShown = 0;
    QString FCaption;

    // Sets a responder that counts the dialog, notes its title and lets fill act as the user;
    // fill's return value becomes the dialog's answer. fill is copied into the responder, since it
    // is called after respond() has returned.
    void respond(std::function<int(QDialog &)> fill)
    {
        SetDialogResponder([this, fill](QDialog &d) {
            ++FShown;
            FCaption = d.windowTitle();
            return fill(d);
        });
    }
    // The history's editor frame is the program's one editor.
    static TfraEditor *historyEditor() { return dynamic_cast<TfraEditor *>(dlgHistory->fraEditor); }
    // Frees the dialog before asking for it again, so the next statements meet an empty history
    // and a list widget that has not been made yet.
    static void fresh()
    {
        FreeHistoryDialog();
        EnsureHistoryDialog();
    }

private Q_SLOTS:
    void initTestCase() { InstallEditorHooks(); }
    // Qt Test runs this before every data row, so FShown counts the dialogs of a single row.
    void init() { FShown = 0; }
    // The responders capture locals of the test function by reference, so none may stay installed
    // once that function has ended.
    void cleanup() { SetDialogResponder({}); }
    void cleanupTestCase() { FreeHistoryDialog(); }

    // "added" is in call order and "rows" in display order, newest first.
    void sequence_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("rows");
        // An empty history is one empty row, not zero rows; the first statement then replaces that
        // row instead of pushing it down.
        QTest::newRow("nothing yet") << QStringList{} << QStringList{""};
        QTest::newRow("first fills the empty row") << QStringList{"A"} << QStringList{"A"};
        QTest::newRow("newest first") << QStringList{"A", "B"} << QStringList{"B", "A"};
        QTest::newRow("repetition of the newest") << QStringList{"A", "A"} << QStringList{"A"};
        // A new statement is compared with the newest row only: when the second A arrives the
        // newest is B, so A is added again and the old A stays.
        QTest::newRow("older duplicate added again")
            << QStringList{"A", "B", "A"} << QStringList{"A", "B", "A"};
        QTest::newRow("trailing blank differs") << QStringList{"A", "A "} << QStringList{"A ", "A"};
        QTest::newRow("letter case differs")
            << QStringList{"select 1", "SELECT 1"} << QStringList{"SELECT 1", "select 1"};
        QTest::newRow("several lines kept whole")
            << QStringList{"SELECT *\nFROM T"} << QStringList{"SELECT *\nFROM T"};
        // The whole statement is dropped, not masked. The samples vary the letter case and the
        // white space between IDENTIFIED and BY, including a line break, so a plain search for one
        // spelling would not pass.
        QTest::newRow("passwords never kept")
            << QStringList{"A", "CREATE USER X IDENTIFIED BY secret", "alter user x identified\n  by \"s\"",
                           "create database link l connect to u Identified  By p using 'x'"}
            << QStringList{"A"};
        QTest::newRow("externally identified kept") << QStringList{"ALTER USER X IDENTIFIED EXTERNALLY"}
                                                    << QStringList{"ALTER USER X IDENTIFIED EXTERNALLY"};
    }

    void sequence()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, rows);
        // The list is made when first shown or used; statements added before land the same.
        for (const bool builtFirst : {false, true}) {
            fresh();
            // Searches the object tree because touching grdSql would itself create the list.
            QVERIFY(!dlgHistory->findChild<QListWidget *>());
            if (builtFirst)
                QCOMPARE(dlgHistory->grdSql->count(), 1);
            for (const QString &s : added)
                dlgHistory->AddSql(s);
            // Entries() is read before grdSql, so in the first pass it is answered while no list
            // widget exists yet.
            QCOMPARE(dlgHistory->Entries(), rows);
            QCOMPARE(dlgHistory->grdSql->count(), rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                const QListWidgetItem *item = dlgHistory->grdSql->item(i);
                QCOMPARE(item->data(Qt::UserRole).toString(), rows[i]);
                // The visible text puts a blank for each line break to fit one line, while the
                // user role keeps the exact statement. The copy is needed because replace()
                // changes the string in place.
                QCOMPARE(item->text(), QString(rows[i]).replace(u'\n', u' '));
                QCOMPARE(item->sizeHint(), QSize(0, 15));
            }
        }
    }

    // Fills the history exactly to its limit with S1 to S1001, then adds one more: S1002 enters at
    // the top and S1 falls off the end.
    void limitOf1001()
    {
        fresh();
        for (int i = 1; i <= 1001; ++i)
            dlgHistory->AddSql(QStringLiteral("S%1").arg(i));
        QStringList rows = dlgHistory->Entries();
        QCOMPARE(rows.size(), 1001);
        QCOMPARE(rows.first(), QStringLiteral("S1001"));
        QCOMPARE(rows.last(), QStringLiteral("S1"));
        dlgHistory->AddSql(QStringLiteral("S1002"));
        rows = dlgHistory->Entries();
        QCOMPARE(rows.size(), 1001);
        QCOMPARE(rows.first(), QStringLiteral("S1002"));
        QCOMPARE(rows.last(), QStringLiteral("S2"));
        // Made after the statements: the list holds the same rows.
        QCOMPARE(dlgHistory->grdSql->count(), 1001);
        QCOMPARE(dlgHistory->grdSql->item(1000)->data(Qt::UserRole).toString(), QStringLiteral("S2"));
        // Repeats the overflow now that the list widget exists, so the widget's rows and Entries()
        // must both lose S2 and end with S3.
        dlgHistory->AddSql(QStringLiteral("S1003"));
        QCOMPARE(dlgHistory->grdSql->count(), 1001);
        QCOMPARE(dlgHistory->Entries().last(), QStringLiteral("S3"));
        QCOMPARE(dlgHistory->grdSql->item(1000)->data(Qt::UserRole).toString(), QStringLiteral("S3"));
    }

    // The actions apply in column order: click, Down keys, typing. Row 0 is the newest statement,
    // so clicking row 1 of A, B picks A.
    void showItReturnsTheEditedText_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("clickRow");  // -1: none
        QTest::addColumn<int>("downKeys");  // Down arrow presses in the list after that
        QTest::addColumn<QString>("typed"); // empty: as shown
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("empty list") << QStringList{} << -1 << 0 << ""
                                    << "" << QStringList{""};
        QTest::newRow("empty list, typed") << QStringList{} << -1 << 0 << "SELECT 2 FROM DUAL"
                                           << "" << QStringList{"SELECT 2 FROM DUAL"};
        // The statement comes back split at its line breaks, so "B\nC" yields two strings.
        QTest::newRow("newest selected") << QStringList{"A", "B\nC"} << -1 << 0 << ""
                                         << "B\nC" << QStringList{"B", "C"};
        QTest::newRow("clicked row") << QStringList{"A", "B"} << 1 << 0 << ""
                                     << "A" << QStringList{"A"};
        // The list reads C, B, A with C selected at first, so two Down presses end on A.
        QTest::newRow("arrow keys") << QStringList{"A", "B", "C"} << -1 << 2 << ""
                                    << "A" << QStringList{"A"};
        QTest::newRow("click, then a key") << QStringList{"A", "B", "C"} << 0 << 1 << ""
                                           << "B" << QStringList{"B"};
        QTest::newRow("edited") << QStringList{"A"} << -1 << 0 << "A2"
                                << "A" << QStringList{"A2"};
    }

    void showItReturnsTheEditedText()
    {
        QFETCH(QStringList, added);
        QFETCH(int, clickRow);
        QFETCH(int, downKeys);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, result);
        fresh();
        for (const QString &s : added)
            dlgHistory->AddSql(s);
        QString seen;
        respond([&](QDialog &d) {
            // Mouse and key events need a window that is really shown and laid out, so only the
            // rows that pick something pay for showing it.
            if (clickRow >= 0 || downKeys > 0) {
                // The user picks the row in the shown dialog, with the mouse or the keyboard.
                d.show();
                (void)QTest::qWaitForWindowExposed(&d);
                QListWidget *list = dlgHistory->grdSql;
                if (clickRow >= 0)
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(clickRow)).center());
                list->setFocus();
                for (int i = 0; i < downKeys; ++i)
                    QTest::keyClick(list, Qt::Key_Down);
                d.hide();
            }
            // Read before typing, so it records what the selection alone put into the editor.
            seen = dlgHistory->fraEditor->Text();
            if (!typed.isEmpty())
                historyEditor()->SyntaxMemo->setText(typed);
            return int(mrOk);
        });
        // Filled beforehand to show that ShowIt replaces the caller's lines rather than appending
        // to them.
        QStringList sql{"kept"};
        dlgHistory->ShowIt(sql);
        QCOMPARE(FCaption, QStringLiteral("recall sql statement from command history"));
        QCOMPARE(seen, shown);
        QCOMPARE(sql, result);
        // The list itself is not changed by editing.
        const QStringList expectedRows = added.isEmpty() ? QStringList{""} : [&] {
            QStringList r = added;
            std::reverse(r.begin(), r.end());
            return r;
        }();
        QCOMPARE(dlgHistory->Entries(), expectedRows);
    }

    void cancelLeavesTheCallerUntouched()
    {
        fresh();
        dlgHistory->AddSql(QStringLiteral("A"));
        // Edits the text before cancelling, so the test also shows that an edit does not reach the
        // caller. Cancelling is reported by the EAbort exception, not by a return value.
        respond([](QDialog &) {
            historyEditor()->SyntaxMemo->setText(QStringLiteral("changed"));
            return int(mrCancel);
        });
        QStringList sql{"kept"};
        QVERIFY_THROWS_EXCEPTION(EAbort, dlgHistory->ShowIt(sql));
        QCOMPARE(sql, QStringList{"kept"});
    }

    // The editor's recall command: the question, the history, and where the lines go.
    void recallIntoEditor_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<int>("answer");  // to "Clear SQL Window?"; 0: not asked
        QTest::addColumn<int>("history"); // mrOk or mrCancel
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("empty editor") << "" << 0 << 0 << int(mrOk) << "SELECT 1\nFROM DUAL\n" << false;
        QTest::newRow("clear: yes") << "OLD" << 0 << int(mrYes) << int(mrOk) << "SELECT 1\nFROM DUAL\n"
                                    << false;
        QTest::newRow("clear: no, at caret line")
            << "L1\nL2" << 1 << int(mrNo) << int(mrOk) << "L1\nSELECT 1\nFROM DUAL\nL2" << false;
        // Cancelling the question ends the recall before the history opens, so the mrOk in this
        // row is never used.
        QTest::newRow("clear: cancel") << "OLD" << 0 << int(mrCancel) << int(mrOk) << "OLD" << true;
        // OLD survives although clearing was agreed to, so the editor may be emptied only after
        // the history has been confirmed.
        QTest::newRow("history cancelled after yes")
            << "OLD" << 0 << int(mrYes) << int(mrCancel) << "OLD" << true;
        QTest::newRow("history cancelled, empty") << "" << 0 << 0 << int(mrCancel) << "" << true;
    }

    void recallIntoEditor()
    {
        QFETCH(QString, before);
        QFETCH(int, caretLine);
        QFETCH(int, answer);
        QFETCH(int, history);
        QFETCH(QString, after);
        QFETCH(bool, aborted);
        fresh();
        dlgHistory->AddSql(QStringLiteral("SELECT 1\nFROM DUAL"));
        TfraEditor editor;
        // Fixes the line ends to a bare newline, so the expected texts match on every platform.
        editor.SyntaxMemo->setEolMode(QsciScintilla::EolUnix);
        editor.SyntaxMemo->setText(before);
        editor.SyntaxMemo->setCursorPosition(caretLine, 0);
        QStringList asked;
        // Records every question, so an unexpected one fails the comparison below. The row's
        // answer is given only when the question offers Cancel.
        editor.AskYesNo = [&](const QString &text, bool withCancel) {
            asked << text;
            return withCancel ? answer : int(mrNo);
        };
        respond([&](QDialog &) { return history; });
        if (aborted)
            QVERIFY_THROWS_EXCEPTION(EAbort, editor.actSqlHistoryExecute());
        else
            editor.actSqlHistoryExecute();
        QCOMPARE(asked, answer ? QStringList{"Clear SQL Window?"} : QStringList{});
        QCOMPARE(editor.Text(), after);
        // Must come before the trigger() below, which runs the recall again and would raise the
        // count.
        QCOMPARE(FShown, answer == int(mrCancel) ? 0 : 1);
        // The pop-up menu's command runs the same recall (its silent abort ends there).
        QCOMPARE(editor.actSqlHistory->text(), QStringLiteral("Recall Command from SQL History ..."));
        // The first run may have changed the text and the caret; both are put back so the second
        // run meets the same start and must give the same result.
        editor.SyntaxMemo->setText(before);
        editor.SyntaxMemo->setCursorPosition(caretLine, 0);
        editor.actSqlHistory->trigger();
        QCOMPARE(editor.Text(), after);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
