// The shared editor configuration: which files are read, the fall-back to the program folder,
// and that a damaged file neither stops the others nor gets overwritten.
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/base/SaveStreams.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

// Runs TfrmEditorTemplate on scratch settings and program folders and checks what it loads, what
// it saves and what it reports as failed. Loading happens in the constructor and saving is done
// once the destructor has run, so many tests keep the object in an inner block and then look at
// the folder or build a second object on it. The colour test drives a whole editor with its
// options dialog, and the search tests bind memos to the dialogs the template owns. The last test
// checks the ini parser by itself.
class TestEditorTemplate : public QObject
{
    Q_OBJECT
    static QByteArray read(const QString &path)
    {
        // A file that cannot be opened gives the same empty array as an empty file, so a
        // comparison with non-empty bytes also proves that the file exists.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
private Q_SLOTS:
    // Qt Test calls this before every test and every data row. The handler is static and must be
    // in place before a template is constructed, because the damaged files are met during
    // construction.
    void init() { TfrmEditorTemplate::LoadErrorHandler() = [](const QString &) {}; }

    // The shared "Color" chosen in Editor Options is what the editor draws, under its highlighter too.
    void sharedColorIsDrawn()
    {
        vorntest::ScratchDir settings, exe;
        TfrmEditorTemplate t(nullptr, settings.file(QStringLiteral("cfg")), exe.path());
        TfraEditor e;
        e.OnCreate();
        e.SetText(QStringLiteral("SELECT 1 FROM DUAL"), QString(), QStringLiteral("SQL"));
        // Without a lexer the test would cover plain text only and not the colour under the
        // highlighter.
        QVERIFY(e.SyntaxMemo->lexer());
        e.resize(400, 300);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QColor chosen(255, 255, 200);
        // Takes the place of the modal run: the lambda works the dialog itself and reports whether
        // it was accepted. Any other dialog type counts as cancelled.
        e.ExecDialog = [&](QDialog &d) {
            auto *o = qobject_cast<TEditorOptionsDialog *>(&d);
            if (!o)
                return false;
            o->PickColor = [&](const QColor &) { return chosen; };
            QTest::mouseClick(o->btnColor, Qt::LeftButton);
            o->accept();
            return d.result() == QDialog::Accepted;
        };
        e.actEditorOptions->trigger();
        QCOMPARE(t.PropsManager1.Options.Color, chosen);
        const QImage shot = e.SyntaxMemo->viewport()->grab().toImage();
        // The point 5 pixels in from the lower right corner lies far from the single short line of
        // text, so it shows bare background.
        QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), chosen);
    }

    void firstStartWritesAllButLibrary()
    {
        vorntest::ScratchDir settings, exe;
        exe.write(QStringLiteral("SyntAutoReplace.ari"), "abc=alphabet\r\n");
        {
            // The cfg folder does not exist yet and must be created by the constructor. Only the
            // auto-replace file lies in the program folder, so its one line proves the fall-back.
            TfrmEditorTemplate t(nullptr, settings.file(QStringLiteral("cfg")), exe.path());
            QVERIFY(QFileInfo(settings.file(QStringLiteral("cfg"))).isDir());
            QCOMPARE(t.SyntAutoReplace1->lines(), QStringList{QStringLiteral("abc=alphabet")});
            QCOMPARE(frmEditorTemplate, &t);
        }
        QCOMPARE(frmEditorTemplate, nullptr);
        const QDir dir(settings.file(QStringLiteral("cfg")));
        QStringList files = dir.entryList(QDir::Files);
        files.sort();
        // The sort is case-sensitive, which puts ecDictionary.ini behind the names with a capital
        // S. LexLib.LXL must not be in the list.
        QCOMPARE(files, (QStringList{"SharedStyles.ess", "SyntAutoReplace.ari", "SyntKeyMapping.eck",
                                     "SyntProps.ini", "SyntStyles.ecs", "ecDictionary.ini"}));
        TSaveStream s(read(dir.filePath(QStringLiteral("SyntKeyMapping.eck"))));
        QVERIFY(!s.ReadString().isEmpty());
    }

    void defaultsAndRoundTrip()
    {
        vorntest::ScratchDir settings;
        {
            TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
            QCOMPARE(t.SyntAutoReplace1->lines(),
                     (QStringList{"ad=add", "thsi=this", "gte=get"}));
            QVERIFY(t.SharedStyles.contains(QStringLiteral("ExecOK")));
            QCOMPARE(t.SharedStyles.value(QStringLiteral("ExecErr")).Background, QColor(255, 235, 235));
            // Nothing is saved explicitly here; leaving the block writes both changes, and the
            // second object has to read them back.
            t.PropsManager1.Options.RightMargin = 99;
            t.SyntAutoReplace1->setLines({QStringLiteral("x=y")});
        }
        TfrmEditorTemplate again(nullptr, settings.path(), settings.path());
        QCOMPARE(again.PropsManager1.Options.RightMargin, 99);
        QCOMPARE(again.SyntAutoReplace1->lines(), QStringList{QStringLiteral("x=y")});
        QVERIFY(again.FailedFiles().isEmpty());
    }

    // The find and replace dialogs are made when first asked for, once, bound to the editor the
    // frames bound before; binding again reaches a dialog already made.
    void searchDialogsMadeWhenAsked_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("find") << false;
        QTest::newRow("replace") << true;
    }
    void searchDialogsMadeWhenAsked()
    {
        QFETCH(bool, replace);
        vorntest::ScratchDir settings;
        TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
        QVERIFY(t.findChildren<TSyntFindDialog *>().isEmpty());
        TSyntaxMemo first, second;
        first.setText(QStringLiteral("select dummy from dual"));
        t.SetSearchEditor(&first);
        // Returns the find dialog type for both rows, since the replace dialog derives from it.
        // That is also why findChildren counts either kind.
        auto ask = [&]() -> TSyntFindDialog * {
            if (replace)
                return t.SyntReplaceDialog();
            return t.SyntFindDialog();
        };
        TSyntFindDialog *d = ask();
        QVERIFY(d);
        QCOMPARE(ask(), d);
        QCOMPARE(t.findChildren<TSyntFindDialog *>().size(), 1);
        QCOMPARE(d->editor(), &first);
        QCOMPARE(d->notFoundMessage, QStringLiteral("Search string '%s' not found."));
        d->inform = [](const QString &) {};
        d->setSearchText(QStringLiteral("dual"));
        QVERIFY(d->findNext());
        t.SetSearchEditor(&second);
        QCOMPARE(d->editor(), &second);
        if (replace) {
            auto *r = t.SyntReplaceDialog();
            QCOMPARE(r->promptMessage, QStringLiteral("Replace this occurence of '%s'?"));
            t.SetSearchEditor(&first);
            first.setCursorPosition(0, 0); // the find above left the caret past its match
            r->setSearchText(QStringLiteral("dual"));
            r->setReplaceText(QStringLiteral("twin"));
            r->setPrompt(false);
            // The count is set to zero first, so the 1 checked below can only come from this
            // replace call.
            t.SetReplacedCount(0);
            QCOMPARE(r->replace(true), 1);
            QCOMPARE(t.ReplacedCount(), 1);
            QCOMPARE(first.text(), QStringLiteral("select dummy from twin"));
        }
    }

    void damagedFileIsKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("props") << "SyntProps.ini" << QByteArray("[PropsManager1]\nno pair here\n");
        QTest::newRow("styles") << "SharedStyles.ess" << QByteArray("garbage\n");
        QTest::newRow("library") << "LexLib.LXL" << QByteArray("not a library");
        QTest::newRow("key map") << "SyntKeyMapping.eck" << QByteArray("\x01\x02");
        QTest::newRow("dictionary") << "ecDictionary.ini" << QByteArray("x\n");
    }
    void damagedFileIsKept()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        vorntest::ScratchDir settings;
        settings.write(file, bytes);
        // A healthy neighbour of the damaged file, to show that loading goes on after the failure.
        settings.write(QStringLiteral("SyntAutoReplace.ari"), "keep=me\r\n");
        {
            TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
            QVERIFY(t.FailedFiles().contains(file));
            // The other files still load.
            QCOMPARE(t.SyntAutoReplace1->lines(), QStringList{QStringLiteral("keep=me")});
        }
        QCOMPARE(read(settings.file(file)), bytes);
        // This file was not there at the start, so its presence proves that saving did run and
        // passed over the damaged file alone.
        QVERIFY(QFileInfo::exists(settings.file(QStringLiteral("SyntStyles.ecs"))));
    }

    void keyMapFile()
    {
        vorntest::ScratchDir settings;
        QString changed;
        {
            TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
            const int cmd = t.SyntKeyMapping1->bindings().first().command;
            // toCombined packs the modifiers and the key into the single int that setBinding
            // takes.
            t.SyntKeyMapping1->setBinding(cmd, (Qt::CTRL | Qt::SHIFT | Qt::Key_K).toCombined(), 0);
            changed = t.SyntKeyMapping1->text();
        }
        TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
        QCOMPARE(t.SyntKeyMapping1->text(), changed);
    }

    void emptyKeyMapStringKeepsShipped()
    {
        vorntest::ScratchDir settings;
        TSaveStream s;
        // A well-formed file holding an empty string is not a failure: the built-in key map stays,
        // and FailedFiles remains empty.
        s.WriteString(QString());
        s.SaveToFile(settings.file(QStringLiteral("SyntKeyMapping.eck")));
        TfrmEditorTemplate t(nullptr, settings.path(), settings.path());
        QCOMPARE(t.SyntKeyMapping1->text(), TSyntKeyMapping().text());
        QVERIFY(t.FailedFiles().isEmpty());
    }

    void iniText()
    {
        // Covers mixed line ends, a comment and a blank line. Only the first equals sign splits,
        // so k=v=w gives v=w, and the blank after x= is kept. Section and key names are found in
        // any case.
        const TIniText ini = TIniText::parse("; c\r\n[A b]\r\nk=v=w\r\n\r\n[B]\nx= 1\n");
        QCOMPARE(ini.value(QStringLiteral("a B"), QStringLiteral("K")), QStringLiteral("v=w"));
        QCOMPARE(ini.value(QStringLiteral("B"), QStringLiteral("x")), QStringLiteral(" 1"));
        // Compares one written form with the next, not with the input, whose line ends are mixed.
        QCOMPARE(TIniText::parse(ini.toBytes()).toBytes(), ini.toBytes());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TIniText::parse("[A]\n=v\n"));
    }
};

QTEST_MAIN(TestEditorTemplate)
#include "tst_editortemplate.moc"
