// The program routine started as the executable starts it, offscreen.
#include "support/ProgramFixture.h"

#include "shell/Main.h"
#include "shell/Settings.h"
#include "editor/EditorTemplate.h"
#include "platform/os/SettingsStore.h"
#include "shell/base/GlobalData.h"
#include "shell/base/UtilsRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QApplication>
#include <QtTest>

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void logsOnFromTheCommandLine()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        TfrmMain *w = f.MainWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(frmMain, w);
        QVERIFY(dmGlobal());
        QVERIFY(dlgSettings);
        QCOMPARE(w->CurrentOraSession()->Username().toUpper(), QStringLiteral("DEMO"));
        QCOMPARE(w->CurrentOraSession()->Server().toUpper(), QStringLiteral("DEMO"));
        QCOMPARE(w->CurrentOraSession()->SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL")).toString(),
                 QStringLiteral("DEMO"));
        QVERIFY2(f.ClosedDialogs().isEmpty(), qPrintable(f.ClosedDialogs().join(QLatin1Char('\n'))));
    }

    // Everything the first program set up is gone with it, so a second one starts the same way.
    void secondProgramAfterTheFirst()
    {
        {
            vorntest::ProgramFixture f;
            QVERIFY(f.Start());
        }
        QCOMPARE(frmMain, nullptr);
        QCOMPARE(dmGlobal(), nullptr);
        QCOMPARE(dlgSettings, nullptr);
        vorntest::ProgramFixture g;
        QVERIFY(g.Start());
        QVERIFY(g.MainWindow()->CurrentOraSession()->Connected());
    }

    void startRunsOnce()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, f.Program().Start());
        QVERIFY(f.LoggedOn());
    }

    // Every hook is installed by its owner at start-up, except the ones whose owner is not built
    // yet; the commands that need one of those are disabled.
    void hooksInstalledByTheirOwners()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        const QHash<QString, QString> commandOf{{QStringLiteral("CreateSqlPage"), QStringLiteral("actSql")},
                                                {QStringLiteral("CreateDataBrowser"),
                                                 QStringLiteral("actDataContentsBrowser")},
                                                {QStringLiteral("ChangePassword"), QStringLiteral("mnuChangePassword")}};
        for (const THookBase *h : ShellServices().Hooks()) {
            const QString name = QString::fromLatin1(h->Name());
            if (h->IsSet())
                continue;
            QVERIFY2(HooksNotYetProvided().contains(name), qPrintable(name + QStringLiteral(" is not installed")));
            if (commandOf.contains(name)) {
                auto *action = f.MainWindow()->findChild<QAction *>(commandOf.value(name));
                QVERIFY2(action, qPrintable(commandOf.value(name)));
                QVERIFY2(!action->isEnabled(), qPrintable(commandOf.value(name) + QStringLiteral(" is enabled")));
            }
        }
        // The connection's own hooks are live: they answer from the demo session.
        QVERIFY(ShellServices().IsInTransaction() == false);
        QVERIFY(ShellServices().FillOwnerList().contains(QStringLiteral("DEMO")));
    }

    // A damaged file of the program's own never stops the start: it is kept, the user is told,
    // and the program logs on as usual.
    void damagedFilesAtStart_data()
    {
        QTest::addColumn<QString>("file"); // settings, connections, editor
        QTest::addColumn<QString>("told"); // what the user is told, in a dialog or the window's hint
        QTest::newRow("settings file") << "settings" << "The settings file was damaged";
        QTest::newRow("saved-connections file") << "connections" << "is damaged";
        QTest::newRow("editor configuration") << "editor" << "not a highlighter library";
    }

    void damagedFilesAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, told);
        vorntest::ProgramFixture f;
        InitSpecialFolders();
        QString path;
        if (file == QLatin1String("settings")) {
            path = os::SettingsStore().FileName();
        } else if (file == QLatin1String("connections")) {
            TdmGlobal probe;
            path = probe.ProjectsFileName();
        } else {
            path = EditorSettingsFolder() + QStringLiteral("/LexLib.LXL");
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QByteArray garbage("{ this is not what the program wrote <");
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(garbage);
        }
        QVERIFY(f.Start());
        // What was queued after the logon has run; a hint stays on the window.
        QTest::qWait(50);
        QStringList seen = f.ClosedDialogs();
        if (auto *hint = f.MainWindow()->findChild<QLabel *>(QStringLiteral("TrayHint")))
            if (hint->isVisible())
                seen << hint->text();
        QVERIFY2(seen.join(QLatin1Char('\n')).contains(told), qPrintable(seen.join(QLatin1Char('\n'))));
        if (file == QLatin1String("editor")) {
            // The damaged file stays as it was: it is not written back with defaults.
            QFile in(path);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), garbage);
            return;
        }
        // The damaged file is kept beside the new one; the program works with a sound store.
        const QFileInfo info(path);
        const QStringList backups =
            info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QFile kept(info.dir().filePath(backups.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), garbage);
        if (file == QLatin1String("settings")) {
            WriteBoolParToReg(QStringLiteral("frmMain"), QStringLiteral("Menus"), QStringLiteral("mnuSQLPreview"), false);
            QCOMPARE(ReadBoolParFromReg(QStringLiteral("frmMain"), QStringLiteral("Menus"),
                                        QStringLiteral("mnuSQLPreview"), true),
                     false);
        }
    }

    // The schema switch remembers the schema with the saved connection of the logon.
    void schemaSwitchSavedWithTheConnection()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        TfrmMain *w = f.MainWindow();
        w->cmbSchema->showPopup();
        w->cmbSchema->hidePopup();
        const int shop = w->cmbSchema->findText(QStringLiteral("SHOP"));
        QVERIFY(shop >= 0);
        w->cmbSchema->setCurrentIndex(shop);
        QCoreApplication::processEvents();
        const TProjSession session = ProjSessionOf(*w->CurrentOraSession()->DataAccessSession());
        QCOMPARE(dmGlobal()->ProjGetStringProperty(session, QStringLiteral("current_schema"), false, false),
                 QStringLiteral("SHOP"));
    }

    void stopsWithoutStart()
    {
        TProgram p(QStringList{QStringLiteral("demo/demo@DEMO")});
        QCOMPARE(p.MainWindow(), nullptr);
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
