// The SQL page's repository tree on a temporary documents folder: default roots, listing rules,
// add, rename, remove (symbolic links included), cut, copy and paste, missing roots and the
// stored root names.
#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/ShellFakes.h"
#include "shell/AnyMain.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "shell/base/ExceptionFunnel.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QtTest>

namespace {

// Stored roots live under this form name and section, with the root's caption as the value name
// and its folder, ending in a slash, as the value. Tests write entries here before they build a
// page and read them back to see what the page stored.
const QString kForm = QStringLiteral("frmSql");
const QString kRoots = QStringLiteral("SQL_Root");

// Replaces the content of a file that already exists. The QVERIFY inside returns from this helper
// only, so after a failure here the calling test is marked failed but runs on.
void touch(const QString &path, const QByteArray &bytes = {})
{
    // QFile::open does not create folders, so the parents are made first. That lets a test write
    // "/gone/deep/file.sql" in a single call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives "<missing>" rather than an empty array, so comparing with
// QByteArray() proves that the file exists and is empty.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Direct children only, in model order. Rows flagged as placeholders are skipped because they
// stand for no file or folder and would spoil the comparison with the expected names.
QStringList captions(QStandardItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->rowCount(); ++i)
        if (!parent->child(i)->data(TfrmSql::PlaceholderRole).toBool())
            out << parent->child(i)->text();
    return out;
}

} // namespace

// Each test runs on its own scratch home and clean store, built in init() and dropped in
// cleanup(). Page methods called directly throw into the test, which checks the exception itself.
// Actions sent as key presses pass through the event system instead, so their failures arrive at
// the application handler and are read from errors.
class TestPageSql : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    // HOME points here while a test runs, so the documents folder and the repositories lie below
    // it.
    std::unique_ptr<vorntest::ScratchDir> home;
    QStringList asked;  // texts of the questions and confirmations
    int answer = mrYes; // the answer to questions; confirmations are answered OK

    QStringList errors; // messages of the failures that reached the application handler

    // The page shown and active with the input focus in the tree, as the user works in it.
    void focusTree(TfrmSql &page)
    {
        // Key presses reach the tree only when its window is active and it has the focus. Both can
        // arrive late from the window system, so they are waited for rather than checked once.
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.TreeRepository->setFocus();
        QTRY_VERIFY(page.TreeRepository->hasFocus());
    }
    // Clicks the node's row in the tree.
    void clickNode(TfrmSql &page, QStandardItem *node)
    {
        // A row below a collapsed parent has no visual rectangle, so the ancestors are opened
        // first. The loop ends at a top-level node, whose parent() is null.
        for (QStandardItem *p = node->parent(); p; p = p->parent())
            page.TreeRepository->expand(p->index());
        // The row must lie inside the viewport, or the click computed from its rectangle would
        // miss it.
        page.TreeRepository->scrollTo(node->index());
        QTest::mouseClick(page.TreeRepository->viewport(), Qt::LeftButton, {},
                          page.TreeRepository->visualRect(node->index()).center());
        QCOMPARE(page.SelectedNode(), node);
    }
    // Every file and folder below a folder, relative to it.
    static QStringList entriesBelow(const QString &folder)
    {
        // Two results are compared as snapshots before and after an action. They are sorted
        // because the iterator promises no order, and hidden entries are included so that a stray
        // period file would show up. Links are listed but not followed, and contents are not
        // looked at.
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    // Worked out at each call, so it follows the HOME that init() has set for the running test.
    QString docs() const { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    // A page with one root "R" on a fresh folder below the home.
    std::unique_ptr<TfrmSql> pageWithRoot(QString &folder)
    {
        // The folder and its store entry must exist before the page is constructed, because the
        // constructor reads the stored roots and asks about those whose folder is missing. Callers
        // add their files after this returns and before they work with the tree. The chosen path
        // is handed back through the parameter, without a trailing slash.
        folder = home->path() + QStringLiteral("/repo");
        QDir().mkpath(folder);
        WriteStringParToReg(kForm, kRoots, QStringLiteral("R"), folder + u'/');
        auto page = std::make_unique<TfrmSql>();
        return page;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so rows share no
    // files, stored values or recorded messages.
    void init()
    {
        home = std::make_unique<vorntest::ScratchDir>();
        qputenv("HOME", home->path().toUtf8());
        // On Linux, Qt looks up the documents folder in user-dirs.dirs below this path. Without
        // the redirection, a setting of the user running the tests could lead docs() out of the
        // scratch home.
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/.config")).toUtf8());
        store = std::make_unique<CleanStore>();
        asked.clear();
        errors.clear();
        answer = mrYes;
        // Records what a user would have been shown. EAbort stands for a cancelled action and is
        // dropped, so a size of 1 in errors means exactly one reported failure. Its clause comes
        // first because handlers are tried in order.
        SetApplicationExceptionHandler([this](std::exception_ptr p) {
            try {
                std::rethrow_exception(p);
            } catch (const EAbort &) {
            } catch (const std::exception &x) {
                errors << QString::fromUtf8(x.what());
            }
        });
        // Answers dialogs in place of a user, since a modal dialog would otherwise block the test.
        // Tests that need another reply install their own responder over this one.
        SetDialogResponder([this](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                asked << box->text();
                // A box offering Yes gets the test's answer, mrYes unless changed; a box without a
                // Yes button gets mrOk.
                return box->standardButtons().testFlag(QMessageBox::Yes) ? answer : int(mrOk);
            }
            QStringList texts;
            // Other dialogs have no single text property, so the texts of their labels are joined
            // to give one entry per dialog.
            for (QLabel *l : d.findChildren<QLabel *>())
                texts << l->text();
            asked << texts.join(u' ');
            return int(mrOk);
        });
    }
    void cleanup()
    {
        // Runs after a failed test as well. The handlers go first because they capture this
        // object, and some tests install responders that hold references to locals which no longer
        // exist by now.
        SetDialogResponder({});
        SetApplicationExceptionHandler({});
        store.reset();
        home.reset();
    }

    void defaultRootsOnFirstStart()
    {
        // The store holds no roots at this point, so the constructor has to supply the default
        // ones, make their folders and store them.
        TfrmSql page;
        QCOMPARE(page.FModel->rowCount(), 2);
        QCOMPARE(page.FModel->item(0)->text(), QStringLiteral("Personal SQL"));
        QCOMPARE(page.FModel->item(1)->text(), QStringLiteral("Team SQL"));
        // The key is not always "$" plus the caption: this root shows "Personal SQL" but has the
        // key "$My SQL", while the second one's key matches its caption.
        QCOMPARE(page.FModel->item(0)->data(TfrmSql::KeyRole).toString(), QStringLiteral("$My SQL"));
        QCOMPARE(page.FModel->item(1)->data(TfrmSql::KeyRole).toString(), QStringLiteral("$Team SQL"));
        QVERIFY(QFileInfo(docs() + QStringLiteral("/Personal Sql")).isDir());
        QVERIFY(QFileInfo(docs() + QStringLiteral("/Team Sql")).isDir());
        // The entry is stored under the caption, not the key, and its path ends in a slash.
        QCOMPARE(ReadStringParFromReg(kForm, kRoots, QStringLiteral("Personal SQL"), QString()),
                 docs() + QStringLiteral("/Personal Sql/"));
        QVERIFY(page.SelectedNode());
    }

    void listing_data()
    {
        QTest::addColumn<bool>("hidePeriod");
        QTest::addColumn<QStringList>("expected");
        // Six things are made on disk: Reports.sql, the folder Reports, notes.txt, Other.SQL,
        // .dotfile.sql and .dotdir. Reports.sql and Reports share one node and notes.txt is not
        // listed, which leaves four captions without extension, or two once the period names are
        // hidden.
        QTest::newRow("period names hidden") << true << QStringList{"Other", "Reports"};
        QTest::newRow("period names shown") << false << QStringList{".dotdir", ".dotfile", "Other", "Reports"};
    }
    void listing()
    {
        QFETCH(bool, hidePeriod);
        QFETCH(QStringList, expected);
        // Written before the page is built, so that the setting is in place whenever the page
        // reads it.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("SQL"), QStringLiteral("Hide Period Prefixed Files"),
                          hidePeriod);
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/Reports.sql"), "select 1");
        QDir().mkpath(folder + QStringLiteral("/Reports/sub"));
        touch(folder + QStringLiteral("/notes.txt"));
        touch(folder + QStringLiteral("/Other.SQL"), "other");
        touch(folder + QStringLiteral("/.dotfile.sql"));
        QDir().mkpath(folder + QStringLiteral("/.dotdir"));
        page->show();
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        page->ExpandNode(root);
        QCOMPARE(captions(root), expected);
        // A file and a folder of one name: one node that opens the file and expands into the folder.
        QStandardItem *reports = page->ChildNamed(root, QStringLiteral("Reports"));
        QVERIFY(reports);
        page->SelectNode(reports);
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral("/Reports.sql"));
        QCOMPARE(page->fraEditor->Text(), QStringLiteral("select 1"));
        page->ExpandNode(reports);
        QCOMPARE(captions(reports), QStringList{"sub"});
        // The extension is matched in any case and no second file is made.
        page->SelectNode(page->ChildNamed(root, QStringLiteral("Other")));
        // Where file names are case-sensitive, opening "Other.sql" would miss this file and make a
        // second one beside it.
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral("/Other.SQL"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Other.sql")));
        // The header is two spaces, the caption, "in" between triple spaces, then the parent's key
        // and a backslash. A selected root shows just its own key, as in "  $R".
        QCOMPARE(page->hdRepositoryPath->text(), QStringLiteral("  Other   in   $R\\"));
    }

    void selectingANewRootCreatesItsFile()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        page->show();
        page->SelectNode(page->RootNamed(QStringLiteral("R")));
        // A root follows the same rule as other nodes: its file stands beside its folder under the
        // same name. For the folder "repo" that is "repo.sql", one level above the files the root
        // lists. Selecting the root creates it when it is absent.
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral(".sql"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral(".sql")));
        QCOMPARE(page->hdRepositoryPath->text(), QStringLiteral("  $R"));
    }

    void addItemTakesFirstUnusedName()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/Item1.sql"), "one");
        touch(folder + QStringLiteral("/Item3.sql"), "three");
        page->show();
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        page->SelectNode(root);
        page->AddItem();
        // With Item1 and Item3 present the new node becomes Item4; the gap at Item2 is not filled.
        QCOMPARE(page->SelectedNode()->text(), QStringLiteral("Item4"));
        QCOMPARE(read(folder + QStringLiteral("/Item3.sql")), QByteArray("three"));
        // An empty array here means the file was created empty, since a missing one would read as
        // "<missing>".
        QCOMPARE(read(folder + QStringLiteral("/Item4.sql")), QByteArray());
        QVERIFY(QFileInfo(folder + QStringLiteral("/Item4")).isDir());
        QCOMPARE(captions(root), (QStringList{"Item1", "Item3", "Item4"}));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing"); // further entries ("x/" a folder)
        QTest::addColumn<QString>("error");        // the start of the refusal, "" when it goes
        QTest::addColumn<QString>("newName");
        // Each forbidden character becomes one space, so "b:c|d" turns into "b c d".
        QTest::newRow("forbidden characters") << "b:c|d" << QStringList{} << "" << "b c d";
        // The quotes are replaced too and the result is not trimmed, so the new name keeps a space
        // at both ends.
        QTest::newRow("quotes and slashes") << "\"x/y\"" << QStringList{} << "" << " x y ";
        QTest::newRow("case only") << "NODE" << QStringList{} << "" << "NODE";
        QTest::newRow("existing file") << "other" << QStringList{"other.sql"} << "The file " << "";
        // Names of another case are other files here: the rename goes and replaces nothing.
        QTest::newRow("other file in another case") << "Other" << QStringList{"other.sql"} << "" << "Other";
        QTest::newRow("existing folder") << "other" << QStringList{"other/"} << "The directory " << "";
        // The name ".." exists as a directory inside the repository folder, so it is refused with
        // the same message as an existing folder.
        QTest::newRow("dot dot") << ".." << QStringList{} << "The directory " << "";
    }
    // Calls the edit handler directly instead of typing into the tree, so a refusal is thrown into
    // the test. The node has both a file and a folder, and both have to follow the new name.
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QString, error);
        QFETCH(QString, newName);
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/node.sql"), "mine");
        touch(folder + QStringLiteral("/node/inner.sql"), "inner");
        for (const QString &e : existing) {
            // A trailing slash in the row marks a folder; other entries become files with the
            // content "theirs", which shows later whether they were overwritten.
            if (e.endsWith(u'/'))
                QDir().mkpath(folder + u'/' + e);
            else
                touch(folder + u'/' + e, "theirs");
        }
        page->show();
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        QStandardItem *node = page->ChildNamed(root, QStringLiteral("node"));
        page->SelectNode(node);
        if (!error.isEmpty()) {
            try {
                page->TreeRepositoryEdited(node, typed);
                QFAIL("the rename went through");
            } catch (const EErrorMessage &e) {
                QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
            }
            // After a refusal the caption, the node's own file and the file in the way must all be
            // as before.
            QCOMPARE(node->text(), QStringLiteral("node"));
            QCOMPARE(read(folder + QStringLiteral("/node.sql")), QByteArray("mine"));
            for (const QString &e : existing)
                if (!e.endsWith(u'/'))
                    QCOMPARE(read(folder + u'/' + e), QByteArray("theirs"));
            return;
        }
        page->TreeRepositoryEdited(node, typed);
        QCOMPARE(node->text(), newName);
        QCOMPARE(read(folder + u'/' + newName + QStringLiteral(".sql")), QByteArray("mine"));
        QCOMPARE(read(folder + u'/' + newName + QStringLiteral("/inner.sql")), QByteArray("inner"));
        // The editor has the node's file open, so it must follow the rename. Otherwise a later
        // save would write to the old name.
        QCOMPARE(page->fraEditor->FileName(), folder + u'/' + newName + QStringLiteral(".sql"));
        // The key is built from the parent's key and the new caption, for example "$R/b c d".
        QCOMPARE(node->data(TfrmSql::KeyRole).toString(), QStringLiteral("$R/") + newName);
        // Left out for the change of case, because a file system that ignores case would still
        // find NODE.sql under the name node.sql.
        if (newName != QLatin1String("NODE"))
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/node.sql")));
        // Only rows with files in existing get this far; the row with a folder is refused and has
        // returned above.
        for (const QString &e : existing)
            QCOMPARE(read(folder + u'/' + e), QByteArray("theirs"));
    }

    void removeNodeFileAndFolder_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void removeNodeFileAndFolder()
    {
        QFETCH(bool, confirm);
        QString folder;
        auto page = pageWithRoot(folder);
        const QString outside = home->path() + QStringLiteral("/outside");
        touch(outside + QStringLiteral("/keep.sql"), "keep");
        touch(folder + QStringLiteral("/gone.sql"), "x");
        touch(folder + QStringLiteral("/gone/deep/file.sql"), "y");
        // A link inside the folder to be removed. Deleting recursively must drop the link and not
        // descend through it into the folder outside.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/gone/link")));
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/linked")));
        page->show();
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        page->SelectNode(page->ChildNamed(root, QStringLiteral("gone")));
        // Installed after the page is built and the node selected, so this reply applies to the
        // removal. It holds for the second removal further down as well.
        SetDialogResponder([&](QDialog &) { return confirm ? int(mrOk) : int(mrCancel); });
        if (!confirm) {
            // Declining raises EAbort, which ends the action silently. The direct call lets the
            // test catch it here, before it could reach the application handler.
            QVERIFY_THROWS_EXCEPTION(EAbort, page->RemoveItem());
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/gone.sql")));
            QVERIFY(page->ChildNamed(root, QStringLiteral("gone")));
            return;
        }
        page->RemoveItem();
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/gone.sql")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/gone")));
        QVERIFY(!page->ChildNamed(root, QStringLiteral("gone")));
        QCOMPARE(read(outside + QStringLiteral("/keep.sql")), QByteArray("keep"));
        // A node that is a link to a folder outside: the link goes, the folder stays.
        page->SelectNode(page->ChildNamed(root, QStringLiteral("linked")));
        page->RemoveItem();
        // Asks about the link itself. exists() would follow it and report on the folder outside,
        // which is meant to stay.
        QVERIFY(!QFileInfo(folder + QStringLiteral("/linked")).isSymLink());
        QCOMPARE(read(outside + QStringLiteral("/keep.sql")), QByteArray("keep"));
    }

    void removeRootKeepsFiles()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/a.sql"), "a");
        page->show();
        page->SelectNode(page->RootNamed(QStringLiteral("R")));
        // For a root, removing means forgetting: the node and its store entry go, while the folder
        // and its files stay on disk. For a node below a root the same call deletes the file and
        // the folder.
        page->RemoveItem();
        QVERIFY(!page->RootNamed(QStringLiteral("R")));
        QCOMPARE(read(folder + QStringLiteral("/a.sql")), QByteArray("a"));
        QStringList names;
        GetParNamesFromReg(kForm, kRoots, names);
        QVERIFY(!names.contains(QStringLiteral("R")));
        QVERIFY(page->fraEditor->ReadOnly()); // nothing is edited after a remove
    }

    void cutCopyPaste_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("copy") << false;
        QTest::newRow("cut") << true;
    }
    void cutCopyPaste()
    {
        QFETCH(bool, cut);
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/src.sql"), "source");
        touch(folder + QStringLiteral("/src/child.sql"), "child");
        QDir().mkpath(folder + QStringLiteral("/dest"));
        page->show();
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        page->SelectNode(page->ChildNamed(root, QStringLiteral("src")));
        cut ? page->CutItem() : page->CopyItem();
        // A cut node leaves the tree at once, before any paste, while a copied one stays.
        QCOMPARE(page->ChildNamed(root, QStringLiteral("src")) == nullptr, cut);
        // The popup handler sets which menu entries are enabled, so it has to run before they are
        // checked, and again after the selection changes.
        page->pMenuRepositoryPopup();
        QVERIFY(page->mnuPaste->isEnabled());
        QStandardItem *dest = page->ChildNamed(root, QStringLiteral("dest"));
        page->SelectNode(dest);
        page->PasteItems();
        // The node's file and its folder travel together, so src.sql and src/child.sql must both
        // turn up below dest.
        QCOMPARE(read(folder + QStringLiteral("/dest/src.sql")), QByteArray("source"));
        QCOMPARE(read(folder + QStringLiteral("/dest/src/child.sql")), QByteArray("child"));
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/src.sql")), !cut);
        // The selection moves to the pasted node and the editor opens the new file, not the
        // source.
        QCOMPARE(page->SelectedNode()->text(), QStringLiteral("src"));
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral("/dest/src.sql"));
        // Pasting again never replaces what is there.
        if (!cut) {
            // The first paste left dest/src.sql in place, so the same name is now taken and the
            // second paste must throw.
            page->SelectNode(dest);
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, page->PasteItems());
            QCOMPARE(read(folder + QStringLiteral("/dest/src.sql")), QByteArray("source"));
        }
        // Roots are neither cut nor copied.
        page->SelectNode(root);
        page->pMenuRepositoryPopup();
        QVERIFY(!page->mnuCut->isEnabled());
        QVERIFY(!page->mnuCopy->isEnabled());
    }

    // Ctrl+C and Ctrl+V in the tree: a folder pasted into itself or below itself is refused and
    // nothing is written; a file the tree does not list is refused too.
    void pasteRefusals_data()
    {
        QTest::addColumn<QString>("copied");  // the node copied (a path below the root)
        QTest::addColumn<QString>("target");  // the node pasted on
        QTest::addColumn<QString>("outside"); // a file outside the repository copied instead, or ""
        QTest::addColumn<QString>("error");
        // The target is the copied node. Going ahead would put the folder ExtDir inside itself, so
        // the copy would contain its own destination.
        QTest::newRow("onto itself") << "ExtDir" << "ExtDir" << "" << "into itself";
        QTest::newRow("below itself") << "ExtDir" << "ExtDir/sub" << "" << "into itself";
        // Here copied is empty and the clipboard is filled by the test, as if the file had been
        // copied in a file manager.
        QTest::newRow("not a SQL file") << "" << "dest" << "notes2.txt" << "SQL files (.sql) and folders only";
    }
    void pasteRefusals()
    {
        QFETCH(QString, copied);
        QFETCH(QString, target);
        QFETCH(QString, outside);
        QFETCH(QString, error);
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/ExtDir.sql"), "ext");
        touch(folder + QStringLiteral("/ExtDir/a.sql"), "a");
        touch(folder + QStringLiteral("/ExtDir/sub.sql"), "sub");
        touch(folder + QStringLiteral("/ExtDir/sub/b.sql"), "b");
        QDir().mkpath(folder + QStringLiteral("/dest"));
        const QString elsewhere = home->path() + QStringLiteral("/outside");
        touch(elsewhere + QStringLiteral("/notes2.txt"), "my notes");
        focusTree(*page);
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        // Walks down from the root one caption at a time: "ExtDir/sub" goes to ExtDir and then to
        // its child sub. Each part must name an existing node, because the result is the parent
        // for the next step.
        auto nodeAt = [&](const QString &path) {
            QStandardItem *n = root;
            for (const QString &part : path.split(u'/'))
                n = page->ChildNamed(n, part);
            return n;
        };
        if (outside.isEmpty()) {
            clickNode(*page, nodeAt(copied));
            QTest::keyClick(page->TreeRepository, Qt::Key_C, Qt::ControlModifier);
        } else {
            auto *mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(elsewhere + u'/' + outside)});
            // The clipboard takes ownership of the mime data, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        QStandardItem *dest = nodeAt(target);
        clickNode(*page, dest); // selecting it makes its file
        // Taken after the click, which creates dest.sql when dest is just a folder. An earlier
        // snapshot would differ from the later one even though the paste wrote nothing.
        const QStringList before = entriesBelow(folder);
        const QStringList childrenBefore = captions(dest);
        QTest::keyClick(page->TreeRepository, Qt::Key_V, Qt::ControlModifier);
        // The paste runs from a key press, so its exception arrives through the application
        // handler instead of being thrown at this line.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
        QCOMPARE(entriesBelow(folder), before);
        QCOMPARE(captions(dest), childrenBefore);
        QCOMPARE(page->SelectedNode(), dest);
    }

    // A rename moves the file and the folder together: when the folder cannot move, the file
    // keeps its name and the node its caption.
    void renameIsAllOrNothing()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/node.sql"), "mine");
        touch(folder + QStringLiteral("/node/inner.sql"), "inner");
        // A plain file where the folder would go: the file could move, the folder cannot.
        touch(folder + QStringLiteral("/renamed"), "in the way");
        focusTree(*page);
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        QStandardItem *node = page->ChildNamed(root, QStringLiteral("node"));
        clickNode(*page, node);
        // F2 opens the tree's inline editor, a line edit that is a child of the view and is looked
        // up there.
        QTest::keyClick(page->TreeRepository, Qt::Key_F2);
        auto *edit = page->TreeRepository->findChild<QLineEdit *>();
        QVERIFY(edit);
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("renamed"));
        QTest::keyClick(edit, Qt::Key_Return);
        // The view may commit the edit only after the key event has returned, so the error is
        // waited for.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Cannot rename")), qPrintable(errors.first()));
        QCOMPARE(read(folder + QStringLiteral("/node.sql")), QByteArray("mine"));
        // Guards against a half-done rename, with the file moved to renamed.sql while its folder
        // stays behind as node.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/renamed.sql")));
        QCOMPARE(read(folder + QStringLiteral("/node/inner.sql")), QByteArray("inner"));
        QCOMPARE(read(folder + QStringLiteral("/renamed")), QByteArray("in the way"));
        QCOMPARE(node->text(), QStringLiteral("node"));
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral("/node.sql"));
    }

    // The header names the file the editor writes: a file opened from the editor's File menu
    // replaces the node's place, and a save writes that file only.
    void headerNamesTheEditorsFile()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/scripttest.sql"), "scratch");
        const QString other = home->path() + QStringLiteral("/elsewhere/inserts.sql");
        touch(other, "INSERT INTO t VALUES (1);");
        focusTree(*page);
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        clickNode(*page, page->ChildNamed(root, QStringLiteral("scripttest")));
        QCOMPARE(page->hdRepositoryPath->text(), QStringLiteral("  scripttest   in   $R\\"));
        TfraEditor *e = page->fraEditor;
        // Stands in for the file dialog: it fills in the chosen name and returns true, as if the
        // user had accepted.
        e->OpenDialog = [&](QString &name) {
            name = other;
            return true;
        };
        // File > Open of the editor's context menu.
        QMenu *file = nullptr;
        for (QAction *a : e->pmEditor->actions())
            if (a->menu() && a->text() == QLatin1String("&File"))
                file = a->menu();
        QVERIFY(file);
        QVERIFY(e->actFileOpen->isVisible());
        e->actFileOpen->trigger();
        QCOMPARE(e->FileName(), other);
        // A file opened this way belongs to no node, so the header shows its full path in native
        // form instead of a caption and a key.
        QCOMPARE(page->hdRepositoryPath->text(), QStringLiteral("  ") + QDir::toNativeSeparators(other));
        // Without this the keys would go on to the tree, which has had the focus since the click.
        e->SyntaxMemo->setFocus();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Return);
        QTest::keyClicks(e->SyntaxMemo, QStringLiteral("COMMIT;"));
        QTest::keyClick(e->SyntaxMemo, Qt::Key_S, Qt::ControlModifier);
        // Carriage returns are removed first, so the check holds whether the save writes CRLF or
        // LF line ends.
        QCOMPARE(read(other).replace('\r', QByteArray()), QByteArray("INSERT INTO t VALUES (1);\nCOMMIT;"));
        QCOMPARE(read(folder + QStringLiteral("/scripttest.sql")), QByteArray("scratch"));
        // Back on the node, the header names the node's file again.
        QStandardItem *node = page->ChildNamed(root, QStringLiteral("scripttest"));
        // The node may still be the selected row, and clicking a row that is already selected
        // changes nothing. Going by way of the root forces a new selection, which reloads the
        // node's file.
        clickNode(*page, root);
        clickNode(*page, node);
        QCOMPARE(e->FileName(), folder + QStringLiteral("/scripttest.sql"));
        QCOMPARE(page->hdRepositoryPath->text(), QStringLiteral("  scripttest   in   $R\\"));
    }

    // "Remove item" closes the editor's file before it asks; declined, the node stays selected
    // with its editor read-only, and that shows: the text area is grey, not white. Selecting a
    // node makes it white and writable again.
    void closedFileShowsGrey()
    {
        QString folder;
        auto page = pageWithRoot(folder);
        touch(folder + QStringLiteral("/a.sql"), "SELECT 1 FROM DUAL");
        touch(folder + QStringLiteral("/b.sql"), "SELECT 2 FROM DUAL");
        // Leaves room below and beside the one short line of text, so that the pixel sampled near
        // the lower right corner shows background and not a character.
        page->resize(800, 500);
        focusTree(*page);
        QStandardItem *root = page->RootNamed(QStringLiteral("R"));
        clickNode(*page, page->ChildNamed(root, QStringLiteral("a")));
        TSyntaxMemo *m = page->fraEditor->SyntaxMemo;
        QVERIFY(m->lexer()); // the SQL highlighter draws the background
        const auto drawn = [m] {
            const QImage shot = m->viewport()->grab().toImage();
            return shot.pixelColor(shot.width() - 5, shot.height() - 5);
        };
        // Taken while the file is open, so the grey found later is known to be a change.
        QCOMPARE(drawn(), m->palette().color(QPalette::Base));
        SetDialogResponder([this](QDialog &d) {
            asked << d.windowTitle();
            return int(mrCancel); // the removal is declined
        });
        // The declined removal ends in EAbort, which the handler from init() drops, so nothing
        // needs catching here.
        QTest::keyClick(page->TreeRepository, Qt::Key_Delete);
        QCOMPARE(asked.size(), 1);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/a.sql")));
        QVERIFY(page->fraEditor->ReadOnly());
        QCOMPARE(drawn(), QColor(0xE0, 0xE0, 0xE0));
        clickNode(*page, page->ChildNamed(root, QStringLiteral("b")));
        QVERIFY(!page->fraEditor->ReadOnly());
        QCOMPARE(drawn(), m->palette().color(QPalette::Base));
    }

    void missingRootFolder_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Yes removes the entry") << int(mrYes) << false;
        QTest::newRow("No keeps it") << int(mrNo) << true;
    }
    void missingRootFolder()
    {
        QFETCH(int, reply);
        QFETCH(bool, kept);
        // Must be set before the page is built, because the question is asked from the
        // constructor.
        answer = reply;
        QString folder;
        WriteStringParToReg(kForm, kRoots, QStringLiteral("Gone"), home->path() + QStringLiteral("/nothing/"));
        auto page = pageWithRoot(folder);
        // One question in all: the folder of "R" exists, so only "Gone" is asked about.
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(QLatin1String("\"Gone\"")));
        // The root is missing from the tree after either reply; the reply decides only whether its
        // store entry survives.
        QVERIFY(!page->RootNamed(QStringLiteral("Gone")));
        QVERIFY(page->RootNamed(QStringLiteral("R")));
        QStringList names;
        GetParNamesFromReg(kForm, kRoots, names);
        QCOMPARE(names.contains(QStringLiteral("Gone")), kept);
    }

    void rootNamesSurviveTheStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "c\\d";
        QTest::newRow("percent") << "50%";
        QTest::newRow("plain") << "Plain";
    }
    void rootNamesSurviveTheStore()
    {
        QFETCH(QString, name);
        const QString folder = home->path() + QStringLiteral("/named");
        QDir().mkpath(folder);
        {
            // This scope ends the first page before the next one is built, so the second can know
            // the name only from the store.
            QString unused;
            auto page = pageWithRoot(unused);
            QVERIFY(page->AddRepositoryRoot(name, folder));
            // A second root of the same name is refused.
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, page->AddRepositoryRoot(name, folder));
        }
        TfrmSql again;
        QStandardItem *root = again.RootNamed(name);
        QVERIFY(root);
        // The folder was passed without a trailing slash; the page adds it, as the other stored
        // roots have it.
        QCOMPARE(root->data(TfrmSql::PathRole).toString(), folder + u'/');
        QCOMPARE(TfrmSql::DecodeRootName(TfrmSql::EncodeRootName(name)), name);
    }

    void rootDialog_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no folder") << "\\" << false;
        QTest::newRow("new folder") << "made/here" << true;
    }
    void rootDialog()
    {
        // Clears the handler on every way out, including the early returns of failed checks. The
        // handler refers to the local error string, so it must not outlive it; error is declared
        // first and therefore destroyed last.
        struct Handler
        {
            Handler(QString &e)
            {
                SetApplicationExceptionHandler([&e](std::exception_ptr p) {
                    try {
                        std::rethrow_exception(p);
                    } catch (const std::exception &x) {
                        e = QString::fromUtf8(x.what());
                    }
                });
            }
            ~Handler() { SetApplicationExceptionHandler({}); }
        };
        QFETCH(QString, dir);
        QFETCH(bool, accepted);
        // "\" is used as it stands, while "made/here" is placed below the scratch home, where it
        // does not exist yet.
        const QString full = dir.startsWith(u'\\') ? dir : home->path() + u'/' + dir;
        QString error;
        Handler handler(error);
        SetDialogResponder([&](QDialog &d) {
            auto *dlg = qobject_cast<TdlgSqlTreeRoot *>(&d);
            if (!dlg)
                return int(mrOk);
            dlg->edItemName->setText(QStringLiteral("Mine"));
            dlg->edRootDir->setText(full);
            // Starting from Rejected means the value returned below is accepted only if OK really
            // went through.
            dlg->setResult(QDialog::Rejected);
            dlg->btnOk->click();
            // The OK button defers its work to a posted event. It is delivered here, while the
            // dialog still exists and before its result is read.
            QCoreApplication::sendPostedEvents(dlg); // the deferred OK
            return dlg->result();
        });
        QString unused;
        auto page = pageWithRoot(unused);
        if (!accepted) {
            // Two effects of one refusal: the reason goes to the application handler, and the
            // dialog stays rejected, which AddNewRoot turns into EAbort.
            QVERIFY_THROWS_EXCEPTION(EAbort, page->AddNewRoot());
            QCOMPARE(error, QStringLiteral("Directory \\ does not exist"));
            QVERIFY(!page->RootNamed(QStringLiteral("Mine")));
            return;
        }
        page->AddNewRoot();
        QVERIFY(page->RootNamed(QStringLiteral("Mine")));
        // The dialog creates a folder that does not exist, including the missing parent "made".
        QVERIFY(QFileInfo(full).isDir());
        QCOMPARE(ReadStringParFromReg(kForm, kRoots, QStringLiteral("Mine"), QString()), full + u'/');
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPageSql)
#include "tst_pagesql.moc"
