// The editor frame's option dialogs: what each stores into the shared configuration, which
// files it writes, and that input it cannot use is refused with nothing changed.
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxDialogs.h"
#include "support/TestSupport.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

// Runs the option commands of the editor frame with a callback in place of the user, then checks
// the shared configuration, the editors bound to it and the files in a scratch folder. The fixture
// creates the template, which holds the configuration, and then a frame; a test plants its dialog
// callback before it calls the command. The callback fills the dialog and tries to accept it, and
// messages about refused input gather in a list. Some tests bind a second frame to show that a
// change made from one reaches the other.
class TestEditorDialogs : public QObject
{
    Q_OBJECT

    static QByteArray read(const QString &path)
    {
        // A file that cannot be opened reads as empty, so tests that expect no file ask
        // QFileInfo::exists instead.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A template on a scratch folder and one frame bound to it.
    struct Fixture
    {
        // Declared first and so destroyed last: the template still finds the folder when it writes
        // at its end.
        vorntest::ScratchDir dir;
        std::unique_ptr<TfrmEditorTemplate> t;
        std::unique_ptr<TfraEditor> e;
        QStringList errors;
        Fixture()
        {
            // The frame is handed no template, so the template must exist before OnCreate runs.
            // Both paths lead to the scratch folder, which keeps the tests off real settings.
            t = std::make_unique<TfrmEditorTemplate>(nullptr, dir.path(), dir.path());
            e = std::make_unique<TfraEditor>();
            e->OnCreate();
        }
        ~Fixture()
        {
            e.reset();
            t.reset();
        }
        QString file(const char *name) const { return dir.file(QString::fromLatin1(name)); }
        // Runs the dialogs through fill, then presses OK; returns whether they closed with OK.
        template <class D>
        void onDialog(std::function<void(D &)> fill)
        {
            // The lambda runs only when the command opens its dialog, after onDialog has returned,
            // so it holds its own copy of fill.
            e->ExecDialog = [this, fill](QDialog &d) {
                // A dialog of another type counts as cancelled, and the test then fails on the
                // results it expects.
                auto *dd = dynamic_cast<D *>(&d);
                if (!dd)
                    return false;
                // The two families of dialogs spell this member differently. The branch not chosen
                // is not compiled for D, so each type needs only its own spelling.
                if constexpr (std::is_base_of_v<TSyntOptionDialog, D>)
                    dd->showError = [this](const QString &m) { errors << m; };
                else
                    dd->ShowError = [this](const QString &m) { errors << m; };
                fill(*dd);
                // accept() may refuse the input and leave the dialog open, so the answer is taken
                // from result() and not assumed.
                d.accept();
                return d.result() == QDialog::Accepted;
            };
        }
    };

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row; load errors are swallowed so
    // that they do not disturb the run.
    void init() { TfrmEditorTemplate::LoadErrorHandler() = [](const QString &) {}; }

    void editorOptionsStoreApplyAndWrite()
    {
        Fixture f;
        TfraEditor other;
        other.OnCreate();
        f.onDialog<TEditorOptionsDialog>([](TEditorOptionsDialog &d) {
            // The surplus blanks must vanish, giving "3 6", and the first stop becomes the tab
            // width of 3 checked below.
            d.edTabList->setText(QStringLiteral(" 3  6 "));
            d.edRightMargin->setValue(100);
            d.cbWordWrap->setChecked(true);
            d.edFontSize->setValue(15);
            d.cbTabMode->setCurrentIndex(1);
            d.edUndoLimit->setValue(2);
            d.edCollapseLevel->setValue(1);
            // Set before the click, because the click asks for the colour at once.
            d.PickColor = [](const QColor &) { return QColor(10, 20, 30); };
            d.btnColor->click();
        });
        f.e->EditorOptions();
        QVERIFY(f.errors.isEmpty());
        const TEditorOptions &o = f.t->PropsManager1.Options;
        QCOMPARE(o.TabList, QStringLiteral("3 6"));
        QCOMPARE(o.RightMargin, 100);
        QCOMPARE(o.Color, QColor(10, 20, 30));
        QCOMPARE(o.Font.pixelSize(), 15);
        // Every registered editor carries the new options.
        for (TSyntaxMemo *m : {f.e->SyntaxMemo, other.SyntaxMemo}) {
            QCOMPARE(m->edgeColumn(), 100);
            QCOMPARE(m->tabWidth(), 3);
            QVERIFY(!m->indentationsUseTabs());
            QCOMPARE(m->wrapMode(), QsciScintilla::WrapWord);
            QCOMPARE(m->paper(), QColor(10, 20, 30));
            QCOMPARE(m->undoLimit(), 2);
            QCOMPARE(m->collapseLevel(), 1);
        }
        // The collapse level acts on the next text: a routine opens collapsed.
        other.SetText(QStringLiteral("procedure p is\nbegin\n  null;\nend;"), QString(), QStringLiteral("SQL"));
        // Lets pending events run before the line visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(other.SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 0L));
        QVERIFY(!other.SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 2L));
        const TIniText ini = TIniText::parse(read(f.file("SyntProps.ini")));
        QCOMPARE(ini.value(QStringLiteral("PropsManager1"), QStringLiteral("UndoLimit")), QStringLiteral("2"));
        QCOMPARE(ini.value(QStringLiteral("PropsManager1"), QStringLiteral("CollapseLevel")), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("PropsManager1"), QStringLiteral("RightMargin")), QStringLiteral("100"));
        QCOMPARE(ini.value(QStringLiteral("PropsManager1"), QStringLiteral("TabList.AsString")), QStringLiteral("3 6"));
        // The options have a file of their own; changing them must not write the style library.
        QVERIFY(!QFileInfo::exists(f.file("LexLib.LXL")));
    }

    // The list needs at least one stop, and the stops must be whole numbers above zero, each
    // larger than the one before; 5000 is beyond the upper limit.
    void editorOptionsRefuseBadTabStops_data()
    {
        QTest::addColumn<QString>("tabs");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("falling") << "8 4";
        QTest::newRow("repeated") << "4 4";
        QTest::newRow("text") << "four";
        QTest::newRow("too wide") << "4 5000";
    }
    void editorOptionsRefuseBadTabStops()
    {
        QFETCH(QString, tabs);
        Fixture f;
        bool accepted = true;
        // Written out instead of using onDialog because the test also needs to see whether the
        // dialog was accepted.
        f.e->ExecDialog = [&](QDialog &d) {
            auto &o = dynamic_cast<TEditorOptionsDialog &>(d);
            o.ShowError = [&](const QString &m) { f.errors << m; };
            o.edTabList->setText(tabs);
            // A valid value next to the bad list. It must be dropped too, so the margin is still
            // 80 afterwards: either all fields are stored or none.
            o.edRightMargin->setValue(120);
            o.accept();
            accepted = o.result() == QDialog::Accepted;
            return accepted;
        };
        f.e->EditorOptions();
        QVERIFY(!accepted);
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.t->PropsManager1.Options.RightMargin, 80);
        QCOMPARE(f.t->PropsManager1.Options.TabList, QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(f.file("SyntProps.ini")));
    }

    void syntaxHighlightingRestylesAndWritesLibrary()
    {
        Fixture f;
        TfraEditor other;
        other.OnCreate();
        f.e->SetSyntax(QStringLiteral("sql"));
        // Both extensions lead to the same kind of highlighter, so a style changed from the first
        // frame must show in the second.
        other.SetSyntax(QStringLiteral("pkb"));
        int rows = 0;
        f.onDialog<TSyntStylesDialog>([&](TSyntStylesDialog &d) {
            rows = d.styleCount();
            for (int r = 0; r < d.styleCount(); ++r) {
                if (d.styleName(r) == u"Comment") {
                    // Only the colour and bold are set; parts left alone keep the highlighter's
                    // own look, which is why italic is still on below.
                    TStyleOverride o;
                    o.color = QColor(0, 0, 255);
                    o.bold = 1;
                    d.setEdited(r, o);
                }
            }
        });
        f.e->SyntaxHighlighting();
        QCOMPARE(rows, int(syntax::psStyleCount)); // the highlighter's own styles only
        for (TSyntaxMemo *m : {f.e->SyntaxMemo, other.SyntaxMemo}) {
            QVERIFY(m->lexer());
            QCOMPARE(m->lexer()->color(syntax::psComment), QColor(0, 0, 255));
            QVERIFY(m->lexer()->font(syntax::psComment).bold());
            QVERIFY(m->lexer()->font(syntax::psComment).italic()); // unchanged part kept
        }
        const QByteArray lib = read(f.file("LexLib.LXL"));
        // The parts that were not edited are written as an empty field or -1, so that a later load
        // does not take them for a choice.
        QVERIFY(lib.contains("Style4=#0000ff,,1,-1"));
        // A fresh manager reads the bytes back, which proves that the style can be found again
        // under the same index.
        TSyntaxManager again;
        again.load(lib);
        QCOMPARE(again.overrides(0).value(syntax::psComment).color, QColor(0, 0, 255));
    }

    void stylesDialogCancelChangesNothing()
    {
        Fixture f;
        f.e->SetSyntax(QStringLiteral("sql"));
        f.e->ExecDialog = [](QDialog &d) {
            auto &s = dynamic_cast<TSyntStylesDialog &>(d);
            TStyleOverride o;
            o.color = Qt::green;
            s.setEdited(0, o);
            // Returning false stands for Cancel. The edit made in the dialog must not have reached
            // the manager yet.
            return false;
        };
        f.e->SyntaxHighlighting();
        QVERIFY(f.t->SyntaxManager1.overrides(0).isEmpty());
        QVERIFY(!QFileInfo::exists(f.file("LexLib.LXL")));
    }

    void lexerPropertiesEditTheCurrentHighlighter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "sql pkb" << QStringList{"sql", "pkb"} << false;
        // Blanks, commas and semicolons all separate; a leading "*." or "." goes, letters become
        // lower case, and the second sql is dropped as a repeat.
        QTest::newRow("dots stars case commas") << "*.SQL, .Pks;trg sql" << QStringList{"sql", "pks", "trg"} << false;
        // One bad entry refuses the whole list, so the valid sql beside it is not stored either.
        QTest::newRow("slash") << "sql a/b" << QStringList() << true;
        QTest::newRow("wildcard inside") << "s*l" << QStringList() << true;
        QTest::newRow("trailing dot") << "sql." << QStringList() << true;
    }
    void lexerPropertiesEditTheCurrentHighlighter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);
        QFETCH(bool, refused);
        Fixture f;
        f.e->SetSyntax(QStringLiteral("sql"));
        // A copy taken before the command, to compare with after a refusal.
        const QStringList before = f.t->SyntaxManager1.highlighters()[0].extensions;
        int rows = 0;
        f.onDialog<TSyntLibraryDialog>([&](TSyntLibraryDialog &d) {
            rows = d.table()->rowCount();
            d.table()->item(0, 1)->setText(typed);
        });
        f.e->LexerProperties();
        // This command offers just the current highlighter, whereas LexerLibrary shows all of them
        // in the same type of dialog.
        QCOMPARE(rows, 1);
        QCOMPARE(f.errors.size(), refused ? 1 : 0);
        QCOMPARE(f.t->SyntaxManager1.highlighters()[0].extensions, refused ? before : stored);
        QCOMPARE(QFileInfo::exists(f.file("LexLib.LXL")), !refused);
    }

    void lexerLibraryChangesTheMapButWritesNothing()
    {
        Fixture f;
        const int text = f.t->SyntaxManager1.indexOf(QStringLiteral("Def text"));
        // No highlighter claims lst at first, so the index found later can only come from the
        // edit.
        QCOMPARE(f.t->SyntaxManager1.indexForFileName(QStringLiteral("x.lst")), -1);
        int rows = 0;
        f.onDialog<TSyntLibraryDialog>([&](TSyntLibraryDialog &d) {
            rows = d.table()->rowCount();
            // The row is looked up by name, so the test does not depend on the order of the
            // highlighters.
            for (int r = 0; r < rows; ++r)
                if (d.table()->item(r, 0)->text() == u"Def text")
                    d.table()->item(r, 1)->setText(QStringLiteral("txt log lst"));
        });
        f.e->LexerLibrary();
        QCOMPARE(rows, int(f.t->SyntaxManager1.highlighters().size()));
        QCOMPARE(f.t->SyntaxManager1.indexForFileName(QStringLiteral("x.lst")), text);
        QVERIFY(!QFileInfo::exists(f.file("LexLib.LXL")));
    }

    void keyMappingAppliesToEditors()
    {
        Fixture f;
        const int cmd = int(QsciCommand::LineDelete);
        // Packs the modifiers and the key into one integer, the form that QsciCommand::key()
        // returns.
        const int key = (Qt::CTRL | Qt::SHIFT | Qt::Key_K).toCombined();
        f.onDialog<TSyntKeyMappingDialog>([&](TSyntKeyMappingDialog &d) {
            const int r = d.rowOfCommand(cmd);
            QVERIFY(r >= 0);
            d.setKey(r, 1, key);
            // A key of 0 clears the second column, so nothing follows the bar in the stored line
            // checked below.
            d.setKey(r, 2, 0);
        });
        f.e->KeyMapping();
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.e->SyntaxMemo->standardCommands()->find(QsciCommand::LineDelete)->key(), key);
        QVERIFY(f.t->SyntKeyMapping1->text().contains(QStringLiteral("%1=Ctrl+Shift+K|\n").arg(cmd)));
    }

    void keyMappingRefusesAKeyTwice()
    {
        Fixture f;
        const QString before = f.t->SyntKeyMapping1->text();
        f.onDialog<TSyntKeyMappingDialog>([&](TSyntKeyMappingDialog &d) {
            const int a = d.rowOfCommand(int(QsciCommand::LineDelete));
            const int b = d.rowOfCommand(int(QsciCommand::SelectAll));
            // Gives LineDelete, as its second key, the main key of SelectAll; a key that belongs
            // to two commands could not be resolved.
            d.setKey(a, 2, d.key(b, 1));
        });
        f.e->KeyMapping();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors[0].contains(u"both"));
        // The whole mapping is compared as text, so a change half carried out would show.
        QCOMPARE(f.t->SyntKeyMapping1->text(), before);
    }

    void autoReplaceStores()
    {
        Fixture f;
        f.onDialog<TSyntAutoReplaceDialog>([](TSyntAutoReplaceDialog &d) {
            d.table()->removeRow(0); // ad=add
            d.addRow(QStringLiteral("teh"), QStringLiteral("the"));
            d.addRow(QString(), QString()); // an empty row is dropped
            d.caseConsistency()->setChecked(true);
        });
        f.e->AutoReplace();
        QVERIFY(f.errors.isEmpty());
        // The list starts as ad, thsi and gte; the first is gone, the new entry comes last and the
        // empty row has left no trace.
        QCOMPARE(f.t->SyntAutoReplace1->lines(), (QStringList{"thsi=this", "gte=get", "teh=the"}));
        QVERIFY(f.t->SyntAutoReplace1->caseConsistency());
        // The command changes only the list in memory; destroying the template writes the file, so
        // it has to go before the read.
        f.t.reset(); // written at the end
        f.e.reset();
        QCOMPARE(read(f.file("SyntAutoReplace.ari")), QByteArray("thsi=this\r\ngte=get\r\nteh=the\r\n"));
    }

    void autoReplaceRefuses_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("replacement");
        // An entry is kept as one line, abbreviation=replacement, so an equals sign in the
        // abbreviation or a line break in the replacement would spoil it.
        QTest::newRow("blank inside") << "a b" << "x";
        QTest::newRow("equals sign") << "x=y" << "z";
        // Clashes with the existing ad, because abbreviations are compared without regard to case.
        QTest::newRow("twice in other case") << "AD" << "ADD";
        // A replacement alone is an error, unlike a wholly empty row, which is dropped without a
        // message.
        QTest::newRow("no abbreviation") << "" << "text";
        QTest::newRow("two lines") << "nl" << "a\nb";
    }
    void autoReplaceRefuses()
    {
        QFETCH(QString, abbreviation);
        QFETCH(QString, replacement);
        Fixture f;
        f.onDialog<TSyntAutoReplaceDialog>([&](TSyntAutoReplaceDialog &d) { d.addRow(abbreviation, replacement); });
        f.e->AutoReplace();
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.t->SyntAutoReplace1->lines(), (QStringList{"ad=add", "thsi=this", "gte=get"}));
    }

    void optionsMenuOrder()
    {
        TfraEditor e;
        // The submenu is found by its text, in which the ampersand marking the shortcut letter
        // counts.
        QMenu *opts = nullptr;
        for (QAction *a : e.pmEditor->actions())
            if (a->menu() && a->text() == u"&Options")
                opts = a->menu();
        QVERIFY(opts);
        QStringList texts;
        for (QAction *a : opts->actions())
            texts << a->text();
        // Comparing the complete list makes an added, missing or moved entry fail.
        QCOMPARE(texts, (QStringList{"&Editor Options ...", "&Syntax Highlighting ...", "&Lexer Properties ...",
                                     "Lexer Library ...", "&Key Mapping ...", "Auto Replace ..."}));
    }
};

// The frames are widgets, so the main() made here has to create a QApplication before the tests
// run.
QTEST_MAIN(TestEditorDialogs)
#include "tst_editordialogs.moc"
