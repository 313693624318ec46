// Damaged files the program reads at start or at logon: for each, a file that does not parse
// and a file with one value of the wrong type or out of range. The program starts and logs on,
// says which file and what is wrong, and loses nothing else of the file. Also a settings folder
// that cannot be written.
#include "support/ProgramFixture.h"

#include "platform/os/SettingsStore.h"
#include "shell/Main.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

// The %1 slot is filled with the timestamp of the KEPT entry, so one value can be made bad while
// server THIRD keeps a well-formed date. The description is escaped twice: &amp;#32; parses to the
// literal text &#32;, so a rewrite that unescapes it once too often changes the file.
const QByteArray kProjects = R"(<?xml version="1.0" encoding="UTF-8"?>
<Projects>
  <Servers>
    <Server ConnectString="OTHER">
      <Users>
        <User UserName="KEPT">
          <Timestamp>%1</Timestamp>
          <ShortDescription>other&amp;#32;entry</ShortDescription>
        </User>
      </Users>
    </Server>
    <Server ConnectString="THIRD">
      <Users>
        <User UserName="ALSO">
          <Timestamp>16.03.2017 10:20:30</Timestamp>
          <ShortDescription>third</ShortDescription>
        </User>
      </Users>
    </Server>
  </Servers>
</Projects>
)";

// A file that cannot be opened gives an empty array, the same as an empty file, so comparing it
// with written content fails in both cases.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each row writes its damaged file first and then starts the program, which may stop in modal
// dialogs. The closer timer plays the user meanwhile: closeModal() stores the text of a dialog in
// shown and rejects it, so the start can go on, and told() searches those texts afterwards. The
// last checks read the files again once the main window has closed.
class TestDamagedFiles : public QObject
{
    Q_OBJECT
    QTimer closer;
    QStringList shown; // texts of the dialogs the program showed

    // Runs on every timer tick and loops, because rejecting one dialog may uncover or bring up
    // another.
    void closeModal()
    {
        while (QWidget *m = QApplication::activeModalWidget()) {
            auto *d = qobject_cast<QDialog *>(m);
            // A modal widget that is no dialog, or is not visible yet, is left to the next tick.
            // Looping on would find the same widget again without end.
            if (!d || !d->isVisible())
                return;
            // Title, message text and labels go into one string per dialog, so told() can ask for
            // parts that stand in different places of the same dialog.
            QStringList t{d->windowTitle()};
            if (auto *box = qobject_cast<QMessageBox *>(d))
                t << box->text();
            for (QLabel *l : d->findChildren<QLabel *>())
                t << l->text();
            shown << t.join(u' ');
            d->reject();
            // Lets the rejected dialog finish closing before the loop asks for the next modal
            // widget.
            QCoreApplication::processEvents();
        }
    }

    // The parts must all occur in one dialog, in any order and with matching case. Parts spread
    // over two dialogs do not count.
    bool told(const QStringList &parts) const
    {
        for (const QString &s : shown) {
            bool all = true;
            for (const QString &p : parts)
                all = all && s.contains(p);
            if (all)
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        shown.clear();
        closer.setInterval(20);
        // The timer and this object outlive a single row, and init() runs before each one. Without
        // the unique connection, every further row would add one more closeModal() call per tick.
        connect(&closer, &QTimer::timeout, this, &TestDamagedFiles::closeModal, Qt::UniqueConnection);
        closer.start();
    }
    void cleanup() { closer.stop(); }

    void startsAndKeepsTheRest_data()
    {
        QTest::addColumn<QString>("file");   // which file
        QTest::addColumn<QString>("damage"); // "malformed" or "value"
        for (const char *file : {"settings", "connections", "tns"}) {
            QTest::addRow("%s, malformed", file) << file << "malformed";
            QTest::addRow("%s, one bad value", file) << file << "value";
        }
    }

    // The fixture comes first because the paths are taken from its home. The file has to be
    // complete before Start(), since the program reads it at start or at logon.
    void startsAndKeepsTheRest()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        vorntest::ProgramFixture program;
        const QString home = program.Home();
        const QString projects = home + QStringLiteral("/.local/share/Brinvale12/Projects/BVProjects.XML");
        const QString tns = home + QStringLiteral("/.tnsnames.ora");
        QString path;
        QByteArray before;
        if (file == QLatin1String("settings")) {
            path = os::SettingsStore().FileName();
            if (damage == QLatin1String("malformed")) {
                QDir().mkpath(QFileInfo(path).path());
                // JSON that breaks off after the colon, so the key has no value and the object no
                // end.
                before = "{ \"Forms/frmMain/Maximized\": ";
                // The file object lives in this branch only. Its destructor flushes and closes the
                // file before the program starts; the other branches rely on the same.
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(before);
            } else {
                // Two values are stored as strings and are expected in the report. AutoCommit is
                // written as a real Boolean next to them and has to survive.
                WriteStringParToReg(QStringLiteral("frmMain"), QString(), QStringLiteral("Maximized"), QStringLiteral("yes"));
                WriteStringParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"),
                                    QStringLiteral("1"));
                WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("AutoCommit"), false);
            }
        } else if (file == QLatin1String("connections")) {
            path = projects;
            before = damage == QLatin1String("malformed") ? QByteArray("<Projects><Servers><Server ConnectString=")
                                                          : QString::fromUtf8(kProjects).arg(QStringLiteral("yesterday")).toUtf8();
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        } else {
            path = tns;
            // GOOD is complete in both variants. BAD opens three parentheses and closes one, while
            // NOVALUE has nothing after its equals sign.
            before = damage == QLatin1String("malformed")
                         ? QByteArray("GOOD = (DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1)))\nBAD = (DESCRIPTION=(ADDRESS=(HOST=h)\n")
                         : QByteArray("GOOD = (DESCRIPTION=(ADDRESS=(HOST=h)(PORT=1)))\nNOVALUE =\n");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }

        QVERIFY(program.Start());
        QVERIFY(program.LoggedOn());
        const QString shownPath = QDir::toNativeSeparators(path);
        if (file == QLatin1String("settings") && damage == QLatin1String("malformed")) {
            // The wait keeps the event loop running, so closeModal() can still collect a report
            // that comes after the logon. On failure the collected texts are printed.
            QTRY_VERIFY2_WITH_TIMEOUT(told({QStringLiteral("settings file was damaged")}), qPrintable(shown.join(u'\n')), 20000);
        } else if (file == QLatin1String("settings")) {
            // The path and both value names have to be in the same dialog, so one report must
            // cover both bad values.
            QTRY_VERIFY2_WITH_TIMEOUT(told({shownPath, QStringLiteral("\"Maximized\""), QStringLiteral("\"Breakable\"")}),
                         qPrintable(shown.join(u'\n')), 20000);
        } else if (file == QLatin1String("connections") && damage == QLatin1String("malformed")) {
            QTRY_VERIFY2_WITH_TIMEOUT(told({QStringLiteral("saved-connections file is damaged")}), qPrintable(shown.join(u'\n')), 20000);
        } else if (file == QLatin1String("connections")) {
            QTRY_VERIFY2_WITH_TIMEOUT(told({path, QStringLiteral("\"OTHER\""), QStringLiteral("\"KEPT\""), QStringLiteral("Timestamp")}),
                         qPrintable(shown.join(u'\n')), 20000);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(told({damage == QLatin1String("malformed") ? QStringLiteral("BAD") : QStringLiteral("NOVALUE"),
                               QStringLiteral("could not be read")}),
                         qPrintable(shown.join(u'\n')), 20000);
        }
        // Only one report of each.
        program.MainWindow()->close();
        // The files are read after the window has closed, so whatever the program wrote back until
        // then is part of the check.
        QTRY_VERIFY(!program.MainWindow()->isVisible());

        // Nothing else of the file is lost.
        if (damage == QLatin1String("malformed") && file != QLatin1String("tns")) {
            // The damaged file is kept aside as it was.
            QDir folder(QFileInfo(path).path());
            // Exactly one copy may match, for example BVProjects.XML.damaged- with any ending. A
            // second copy fails as well as none.
            const QStringList kept = folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")});
            QCOMPARE(kept.size(), 1);
            QCOMPARE(readAll(folder.filePath(kept.first())), before);
        } else if (file == QLatin1String("settings")) {
            os::SettingsStore store;
            QCOMPARE(store.ReadValue({"Forms", "frmMain"}, QStringLiteral("Maximized")), QVariant(QStringLiteral("yes")));
            QCOMPARE(store.ReadValue({"Forms", "Shared", "Data Contents"}, QStringLiteral("Breakable")),
                     QVariant(QStringLiteral("1")));
            // The default passed here is true and the stored value false, so a lost setting would
            // come back as true and fail.
            QCOMPARE(ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("AutoCommit"), true),
                     false);
        } else if (file == QLatin1String("connections")) {
            // The logon has rewritten this file, so the raw text is searched: the bad timestamp
            // and the double escape must both have passed through unchanged.
            const QString after = QString::fromUtf8(readAll(path));
            QVERIFY2(after.contains(QStringLiteral("<Timestamp>yesterday</Timestamp>")), qPrintable(after));
            QVERIFY(after.contains(QStringLiteral("other&amp;#32;entry")));
            QVERIFY(after.contains(QStringLiteral("UserName=\"ALSO\"")));
            QVERIFY(after.contains(QStringLiteral("ConnectString=\"DEMO\""))); // the logon was saved too
        } else {
            QCOMPARE(readAll(path), before);
        }
    }

    // A settings folder that cannot be written: the failed write is shown, and the logon of the
    // command line still happens, with nothing left half set up.
    void unwritableSettingsFolder()
    {
        // A plain file takes the place of the settings folder, so nothing can be created below
        // that path, whatever rights the user running the test has.
        vorntest::ProgramFixture program;
        const QString folder = QFileInfo(os::SettingsStore().FileName()).path();
        QDir(folder).removeRecursively();
        // The parent folder must exist, or the plain file itself could not be created.
        QDir().mkpath(QFileInfo(folder).path());
        QFile plain(folder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
        plain.close();

        QVERIFY2(program.Start(20000), qPrintable((program.ClosedDialogs() + shown).join(u'\n')));
        QVERIFY(program.LoggedOn());
        QTRY_VERIFY2_WITH_TIMEOUT(told({QStringLiteral("Could not open registry path")}), qPrintable(shown.join(u'\n')), 20000);
        QCOMPARE(program.MainWindow()->windowTitle(), QStringLiteral("DEMO@DEMO - Vorn Free 12"));
        // Emptied so that the last check sees only dialogs shown while the window closes.
        shown.clear();
        program.MainWindow()->close();
        QTRY_VERIFY(!program.MainWindow()->isVisible());
        QVERIFY2(!told({QStringLiteral("commit the active transaction")}), qPrintable(shown.join(u'\n')));
    }
};

QTEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
