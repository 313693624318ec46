// The editor frame: scroll-position file names, loading that fails, encodings and line ends
// through the frame, external changes and marks that an edit removes.
#include "editor/Editor.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>

// Drives real editor frames over files in a scratch folder and checks the bytes on disk, the text
// and the frame's state afterwards. Questions that would stop for a user are answered by
// callbacks: AskYesNo, InputQuery and TrayHint belong to one frame, while the dialog responder and
// the application's exception handler are global. A function ending in _data supplies rows to the
// test of the same name, which runs once per row. What outlives a frame, namely the global
// handlers and the stored "ask again" setting, has to be put back before the next test.
class TestEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollIniName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "PC1" << ".$PC1.ini";
        // The hyphen and the dot fall out, while the next row shows that $, @ and _ stay.
        QTest::newRow("dropped") << "my-pc.lan" << ".$mypclan.ini";
        QTest::newRow("kept specials") << "a$b@c_d" << ".$a$b@c_d.ini";
        // Dots and slashes are dropped as well, so a host name cannot lead the file into another
        // folder.
        QTest::newRow("path chars") << "../x/y" << ".$xy.ini";
        QTest::newRow("empty") << "" << ".$.ini";
    }
    void scrollIniName()
    {
        QFETCH(QString, host);
        QFETCH(QString, file);
        QCOMPARE(TfraEditor::ScrollPosIniName(host), file);
    }

    // The frame may take the name only once the load has succeeded. If it kept the name of the
    // failed load, the later save would create missing.sql with the typed text.
    void failedLoadTakesNoName()
    {
        vorntest::ScratchDir dir;
        TfraEditor e;
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, e.OpenFile(dir.file(QStringLiteral("missing.sql"))));
        QVERIFY(e.FileName().isEmpty());
        e.SyntaxMemo->setText(QStringLiteral("typed"));
        e.SaveFile(); // no name: nothing written
        QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("missing.sql"))));
    }

    // As the rows pair them, encoding 0 is ANSI, 1 UTF-16 little endian, 2 UTF-16 big endian and 3
    // UTF-8; line ends are 1 for CRLF, 2 for CR and 3 for LF.
    void openSaveKeepsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineEnds");
        // E9 followed by a carriage return is not valid UTF-8, so these bytes can only pass as
        // ANSI.
        QTest::newRow("ansi crlf") << QByteArray("a\xE9\r\nb") << 0 << 1;
        // The length 6 is given because the data holds zero bytes, at which a plain C string would
        // end. The literal is split because the "a" would otherwise be read as a further hex digit
        // of \xFE.
        QTest::newRow("utf16le lf") << QByteArray("\xFF\xFE" "a\0\n\0", 6) << 1 << 3;
        QTest::newRow("utf16be cr") << QByteArray("\xFE\xFF\0a\0\r", 6) << 2 << 2;
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9\n") << 3 << 3;
        // Same encoding number as the row above but without the mark. The save must not add one,
        // so the frame has to know more than Encoding() tells.
        QTest::newRow("utf8 no bom") << QByteArray("\xC3\xA9\r\n") << 3 << 1;
    }
    void openSaveKeepsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(int, lineEnds);
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("a.sql"), bytes);
        TfraEditor e;
        e.OpenFile(path);
        QCOMPARE(e.FileName(), path);
        QCOMPARE(e.Encoding(), encoding);
        QCOMPARE(e.LineEndFormat(), lineEnds);
        QVERIFY(e.LastModification().isValid());
        e.ChooseEncoding(encoding); // the ticked item: nothing changes
        QVERIFY(!e.Modified());
        // Marks the text as changed without touching it, so the save starts from exactly what was
        // loaded.
        e.SetModified(true);
        e.SaveFile();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing raw bytes covers the mark, the encoding and the line ends in one go.
        QCOMPARE(f.readAll(), bytes);
    }

    // An empty file opens without an exception and yet leaves the modification time invalid, so an
    // invalid time does not prove that a load failed.
    void emptyFileHasNoTime()
    {
        vorntest::ScratchDir dir;
        TfraEditor e;
        e.OpenFile(dir.write(QStringLiteral("e.sql"), QByteArray()));
        QVERIFY(!e.LastModification().isValid());
        QCOMPARE(e.Text(), QString());
    }

    void externalChange()
    {
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("x.sql"), "one\ntwo\n");
        TfraEditor e;
        int asked = 0;
        e.AskYesNo = [&](const QString &, bool) { ++asked; return int(mrNo); };
        e.OpenFile(path);
        e.SyntaxMemo->setCursorPosition(1, 2);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ONE\nTWO\n");
        f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
        f.close();
        e.EditorEnter(); // not modified: reloads silently
        QCOMPARE(asked, 0);
        QCOMPARE(e.Text(), QStringLiteral("ONE\nTWO\n"));
        // The silent reload replaces the text but puts the caret back where it stood, at line
        // index 1 and column 2.
        QCOMPARE(e.CaretYPos(), 1);
        QCOMPARE(e.CaretXPos(), 2);
        e.SyntaxMemo->insert(QStringLiteral("x"));
        QVERIFY(f.open(QIODevice::Append));
        // Nothing is appended, only the time moves on, to a point later than the first change. The
        // question therefore hangs on the file's time and not on its content.
        f.setFileTime(QDateTime::currentDateTime().addSecs(20), QFileDevice::FileModificationTime);
        f.close();
        e.EditorEnter(); // modified: asks; No keeps the edit and asks again next time
        e.EditorEnter();
        QCOMPARE(asked, 2);
        QVERIFY(e.Modified());
        QVERIFY(e.Text() != QStringLiteral("ONE\nTWO\n"));
    }


    // Saving ANSI text that ANSI cannot hold: the question, its answers, and its silencing.
    void unicodeQuestion_data()
    {
        QTest::addColumn<int>("answer");        // to the question
        QTest::addColumn<bool>("tick");         // "do not ask again"
        QTest::addColumn<int>("lossAnswer");    // to the warning of lost characters
        QTest::addColumn<QByteArray>("written"); // empty: nothing written
        QTest::addColumn<int>("encoding");
        // The mark FF FE, then "a" as 61 00 and U+03A9 as A9 03, low byte first. That makes six
        // bytes, again with an explicit length because of the zero.
        const QByteArray utf16("\xFF\xFE" "a\0\xA9\x03", 6);
        // A lossAnswer of -1 means that the warning must not appear at all: Unicode can hold the
        // text, so nothing is lost.
        QTest::newRow("yes switches to Unicode") << int(mrYes) << false << -1 << utf16 << 1;
        // ANSI has no place for U+03A9 here, so a question mark is written in its stead and the
        // encoding stays 0.
        QTest::newRow("no, then save anyway") << int(mrNo) << false << int(mrYes) << QByteArray("a?") << 0;
        QTest::newRow("no, then keep the file") << int(mrNo) << false << int(mrNo) << QByteArray() << 0;
        QTest::newRow("ticked yes") << int(mrYes) << true << -1 << utf16 << 1;
    }
    void unicodeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, tick);
        QFETCH(int, lossAnswer);
        QFETCH(QByteArray, written);
        QFETCH(int, encoding);
        const QString key = QStringLiteral("SwitchToUnicodeQuestion");
        // The setting is stored outside the frame, so it is switched on first; a leftover "do not
        // ask again" would suppress the question.
        WriteBoolParToReg(QStringLiteral("Shared"), key, QStringLiteral("ShowChoiceDialog"), true);
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("u.sql"), "a");
        TfraEditor e;
        e.OpenFile(path);
        QCOMPARE(e.Encoding(), 0);
        e.SyntaxMemo->setText(QStringLiteral("a\u03A9"));
        QStringList questions, warnings;
        // The responder stands in for the user and its return value is the dialog's answer. The
        // cast to a reference throws if some other kind of dialog turns up.
        SetDialogResponder([&](QDialog &d) {
            auto &box = dynamic_cast<QMessageBox &>(d);
            questions << box.text();
            box.checkBox()->setChecked(tick);
            return answer;
        });
        // The warning of lost characters comes through the frame's own callback, not through the
        // dialog responder, so the two lists show which path was taken.
        e.AskYesNo = [&](const QString &text, bool) {
            warnings << text;
            return lossAnswer;
        };
        // An empty expectation means that the user backed out, which SaveFile reports by EAbort.
        if (written.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EAbort, e.SaveFile());
        else
            e.SaveFile();
        // The responder refers to local variables, so it must be gone before this function
        // returns.
        SetDialogResponder({});
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions[0].startsWith(u"The editor text contains Unicode characters."));
        QCOMPARE(warnings.size(), lossAnswer < 0 ? 0 : 1);
        if (!warnings.isEmpty())
            QVERIFY(warnings[0].startsWith(u"1 character(s) cannot be stored in ANSI encoding"));
        QCOMPARE(e.Encoding(), encoding);
        // A save that was given up leaves the text marked as modified: in the third row the disk
        // still holds "a" while the edit waits in the frame.
        QCOMPARE(e.Modified(), written.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written.isEmpty() ? QByteArray("a") : written);
        // Ticking the box turns the stored setting off, so it is the reverse of tick.
        QCOMPARE(ReadBoolParFromReg(QStringLiteral("Shared"), key, QStringLiteral("ShowChoiceDialog"), true), !tick);
        WriteBoolParToReg(QStringLiteral("Shared"), key, QStringLiteral("ShowChoiceDialog"), true);
        e.SetModified(false); // the frame would save a modified file when it goes
    }

    // Once silenced, the question is not asked; the lost characters are still announced.
    void unicodeQuestionSilenced()
    {
        const QString key = QStringLiteral("SwitchToUnicodeQuestion");
        WriteBoolParToReg(QStringLiteral("Shared"), key, QStringLiteral("ShowChoiceDialog"), false);
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("s.sql"), "x");
        TfraEditor e;
        e.OpenFile(path);
        e.SyntaxMemo->setText(QStringLiteral("\u03A9\u03A9b"));
        int shown = 0;
        // The answer Yes would switch to Unicode, so a question slipping through would show in the
        // encoding as well as in the counter.
        SetDialogResponder([&](QDialog &) { ++shown; return int(mrYes); });
        QStringList warnings;
        e.AskYesNo = [&](const QString &text, bool) { warnings << text; return int(mrYes); };
        e.SaveFile();
        SetDialogResponder({});
        // Put back before the checks, because a failing QCOMPARE returns at once and would leave
        // the question silenced for later tests.
        WriteBoolParToReg(QStringLiteral("Shared"), key, QStringLiteral("ShowChoiceDialog"), true);
        QCOMPARE(shown, 0);
        QCOMPARE(warnings.size(), 1);
        // Characters are counted by occurrence: the same letter twice makes 2, and each becomes
        // its own question mark in the file.
        QVERIFY(warnings[0].startsWith(u"2 character(s)"));
        QCOMPARE(e.Encoding(), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("??b"));
    }

    // Save while the file changed outside: Cancel writes nothing, Yes reloads, No overwrites.
    void saveAfterOutsideChange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("modified");
        QTest::newRow("cancel") << int(mrCancel) << QByteArray("outside\n") << "mine\n" << true;
        QTest::newRow("yes reloads") << int(mrYes) << QByteArray("outside\n") << "outside\n" << false;
        QTest::newRow("no saves") << int(mrNo) << QByteArray("mine\n") << "mine\n" << false;
    }
    void saveAfterOutsideChange()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, text);
        QFETCH(bool, modified);
        vorntest::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("c.sql"), "first\n");
        TfraEditor e;
        e.OpenFile(path);
        // Now the frame and, after the next block, the disk both differ from "first", so the save
        // has to choose between them.
        e.SyntaxMemo->setText(QStringLiteral("mine\n"));
        {
            // The inner scope closes the file, and with that flushes it, before SaveFile looks at
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("outside\n");
            f.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
        }
        QStringList asked;
        bool withCancel = false;
        e.AskYesNo = [&](const QString &q, bool c) {
            asked << q;
            // The second argument tells whether Cancel is offered; here it must be, since Cancel
            // is the only answer that keeps both versions.
            withCancel = c;
            return answer;
        };
        // Cancel leaves by EAbort, so a caller cannot take it for a finished save.
        if (answer == mrCancel)
            QVERIFY_THROWS_EXCEPTION(EAbort, e.SaveFile());
        else
            e.SaveFile();
        QCOMPARE(asked, QStringList{QStringLiteral("File ") + path +
                                    QStringLiteral("'s time/date changed. Reload and discard changes?")});
        QVERIFY(withCancel);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), onDisk);
        QCOMPARE(e.Text(), text);
        QCOMPARE(e.Modified(), modified);
        QCOMPARE(e.FileName(), path);
        e.SetModified(false); // the frame would save a modified file when it goes
    }

    void gotoTopLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("top");
        QTest::newRow("3 lines: 2.5 rounds to 2") << 20 << 3 << 18;
        QTest::newRow("9 lines: 7.5 rounds to 8") << 20 << 9 << 12;
        QTest::newRow("15 lines: 12.5 rounds to 12") << 20 << 15 << 8;
        QTest::newRow("21 lines: 17.5 rounds to 18") << 20 << 21 << 2;
        QTest::newRow("6 lines: exactly 5") << 20 << 6 << 15;
        QTest::newRow("1 line: 0.83 rounds up") << 20 << 1 << 19;
        QTest::newRow("4 lines: 3.33 rounds down") << 20 << 4 << 17;
        QTest::newRow("no view") << 20 << 0 << 20;
        // 2 - 8 would be -6, which is raised to 0.
        QTest::newRow("never negative") << 2 << 9 << 0;
    }
    void gotoTopLine()
    {
        QFETCH(int, line);
        QFETCH(int, visible);
        QFETCH(int, top);
        QCOMPARE(TfraEditor::GotoTopLine(line, visible), top);
    }

    // The prompt offers the caret's line counted from 1; the caret lands in column index 1.
    void gotoLineDialog()
    {
        TfraEditor e;
        // A hundred lines do not fit into this height, so the jump has to scroll.
        e.resize(400, 300);
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        e.SetText(text, QString(), QStringLiteral("SQL"));
        e.SyntaxMemo->setCursorPosition(6, 0);
        QString offered, caption, prompt;
        e.InputQuery = [&](const QString &c, const QString &p, QString &value) {
            caption = c;
            prompt = p;
            offered = value;
            // Blanks around the number must be accepted; 60 counted from 1 is line index 59.
            value = QStringLiteral(" 60 ");
            return true;
        };
        e.GotoLineDialog();
        QCOMPARE(caption, QStringLiteral("Goto line number"));
        QCOMPARE(prompt, QStringLiteral("line"));
        QCOMPARE(offered, QStringLiteral("7"));
        QCOMPARE(e.CaretYPos(), 59);
        QCOMPARE(e.CaretXPos(), 1);
        // The number of visible lines depends on the font, so the expected top line is worked out
        // from the real view.
        QCOMPARE(e.SyntaxMemo->topLine(), TfraEditor::GotoTopLine(59, e.SyntaxMemo->visibleLineCount()));
        // Text that is no number raises an error before the caret moves; a prompt that returns
        // false, further down, ends in EAbort and also leaves the caret alone.
        e.InputQuery = [](const QString &, const QString &, QString &value) { value = QStringLiteral("x"); return true; };
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, e.GotoLineDialog());
        QCOMPARE(e.CaretYPos(), 59);
        e.InputQuery = [](const QString &, const QString &, QString &) { return false; };
        QVERIFY_THROWS_EXCEPTION(EAbort, e.GotoLineDialog());
        QCOMPARE(e.CaretYPos(), 59);
    }

    // A command's failure reaches the program's error dialog (the application handler), not an
    // information box of the frame: Ctrl+G with a line number that is none.
    void commandErrorsGoToTheErrorDialog()
    {
        QStringList errors, messages;
        // The handler receives the exception as a pointer, and rethrowing it is the way to get at
        // its text.
        SetApplicationExceptionHandler([&](std::exception_ptr p) {
            try {
                std::rethrow_exception(p);
            } catch (const std::exception &x) {
                errors << QString::fromUtf8(x.what());
            }
        });
        struct Reset
        {
            // A destructor does this because a failing check returns early. The handler refers to
            // the lists above, which are destroyed after this object.
            ~Reset() { SetApplicationExceptionHandler({}); }
        } reset;
        TfraEditor e;
        e.SetText(QStringLiteral("line 1\nline 2"), QString(), QStringLiteral("SQL"));
        e.ShowMessage = [&](const QString &text) { messages << text; };
        e.InputQuery = [](const QString &, const QString &, QString &value) {
            value = QStringLiteral("abc");
            return true;
        };
        // The key press has to go through the focused editor of an active window for the shortcut
        // to work, hence the wait.
        e.show();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.SyntaxMemo->setFocus();
        QTest::keyClick(e.SyntaxMemo, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(errors, QStringList{QStringLiteral("'abc' is not a valid integer value")});
        QCOMPARE(messages, QStringList());
    }

    void editRemovesMarkUnderCaret()
    {
        TfraEditor e;
        e.SetText(QStringLiteral("select 1;\nselect 2;"), QString(), QStringLiteral("SQL"));
        // Positions count through the whole text: "select 1;" covers 0 to 9, the line break sits
        // at 9, and the second statement runs from 10 to 19.
        const int a = e.SyntaxMemo->addUserRange(0, 9, QStringLiteral("ExecOK"));
        const int b = e.SyntaxMemo->addUserRange(10, 19, QStringLiteral("ExecErr"));
        e.SyntaxMemo->setCursorPosition(0, 3);
        // The caret is inside the first range, so typing there removes that mark alone;
        // ResetLineColors then clears the one that is left.
        e.SyntaxMemo->insert(QStringLiteral("x"));
        QCOMPARE(e.SyntaxMemo->userRanges(), QList<int>{b});
        Q_UNUSED(a)
        e.ResetLineColors();
        QVERIFY(e.SyntaxMemo->userRanges().isEmpty());
    }

    // Without a selection the hint carries the whole content and the text stays in the editor;
    // with one, only the selected part is reported and it is taken out.
    void cutHints()
    {
        TfraEditor e;
        QStringList hints, texts;
        e.TrayHint = [&](const QString &c, const QString &t) {
            hints << c;
            texts << t;
        };
        e.SetText(QStringLiteral("abc def"), QString(), QStringLiteral("TXT"));
        e.CutToClipboard();
        QCOMPARE(hints, QStringList{QStringLiteral("Content has been cut to clipboard")});
        QCOMPARE(texts, QStringList{QStringLiteral("abc def")});
        QCOMPARE(e.Text(), QStringLiteral("abc def"));
        hints.clear();
        texts.clear();
        e.SyntaxMemo->setSel(0, 3);
        e.CutToClipboard();
        QCOMPARE(hints, QStringList{QStringLiteral("Selection has been cut to clipboard")});
        QCOMPARE(texts, QStringList{QStringLiteral("abc")});
        QCOMPARE(e.Text(), QStringLiteral(" def"));
    }
};

// Supplies main() with the application object. The moc output is included after it because the
// class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
