// The editor frame: scroll-position file names, loading that fails, encodings and line ends
// through the frame, external changes and marks that an edit removes.
#include "editor/Editor.h"
#include "shell/Utils.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scrollIniName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "PC1" << "$PC1.ini";
        QTest::newRow("dropped") << "my-pc.lan" << "$mypclan.ini";
        QTest::newRow("kept specials") << "a$b@c_d" << "$a$b@c_d.ini";
        QTest::newRow("path chars") << "../x/y" << "$xy.ini";
        QTest::newRow("empty") << "" << "$.ini";
    }
    void scrollIniName()
    {
        QFETCH(QString, host);
        QFETCH(QString, file);
        QCOMPARE(TfraEditor::ScrollPosIniName(host), file);
    }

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

    void openSaveKeepsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineEnds");
        QTest::newRow("ansi crlf") << QByteArray("a\xE9\r\nb") << 0 << 1;
        QTest::newRow("utf16le lf") << QByteArray("\xFF\xFE" "a\0\n\0", 6) << 1 << 3;
        QTest::newRow("utf16be cr") << QByteArray("\xFE\xFF\0a\0\r", 6) << 2 << 2;
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA9\n") << 3 << 3;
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
        e.SetModified(true);
        e.SaveFile();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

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
        QCOMPARE(e.CaretYPos(), 1);
        QCOMPARE(e.CaretXPos(), 2);
        e.SyntaxMemo->insert(QStringLiteral("x"));
        QVERIFY(f.open(QIODevice::Append));
        f.setFileTime(QDateTime::currentDateTime().addSecs(20), QFileDevice::FileModificationTime);
        f.close();
        e.EditorEnter(); // modified: asks; No keeps the edit and asks again next time
        e.EditorEnter();
        QCOMPARE(asked, 2);
        QVERIFY(e.Modified());
        QVERIFY(e.Text() != QStringLiteral("ONE\nTWO\n"));
    }

    void editRemovesMarkUnderCaret()
    {
        TfraEditor e;
        e.SetText(QStringLiteral("select 1;\nselect 2;"), QString(), QStringLiteral("SQL"));
        const int a = e.SyntaxMemo->addUserRange(0, 9, QStringLiteral("ExecOK"));
        const int b = e.SyntaxMemo->addUserRange(10, 19, QStringLiteral("ExecErr"));
        e.SyntaxMemo->setCursorPosition(0, 3);
        e.SyntaxMemo->insert(QStringLiteral("x"));
        QCOMPARE(e.SyntaxMemo->userRanges(), QList<int>{b});
        Q_UNUSED(a)
        e.ResetLineColors();
        QVERIFY(e.SyntaxMemo->userRanges().isEmpty());
    }

    void cutWithoutSelectionSaysNothing()
    {
        TfraEditor e;
        QStringList hints;
        e.TrayHint = [&](const QString &c, const QString &) { hints << c; };
        e.SetText(QStringLiteral("abc def"), QString(), QStringLiteral("TXT"));
        e.CutToClipboard();
        QVERIFY(hints.isEmpty());
        QCOMPARE(e.Text(), QStringLiteral("abc def"));
        e.SyntaxMemo->setSel(0, 3);
        e.CutToClipboard();
        QCOMPARE(hints, QStringList{QStringLiteral("Selection has been cut to clipboard")});
        QCOMPARE(e.Text(), QStringLiteral(" def"));
    }
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
