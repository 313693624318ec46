// The program routine started as the executable starts it, offscreen.
#include "support/ProgramFixture.h"

#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/GlobalData.h"

#include <QAction>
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

    void stopsWithoutStart()
    {
        TProgram p(QStringList{QStringLiteral("demo/demo@DEMO")});
        QCOMPARE(p.MainWindow(), nullptr);
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
