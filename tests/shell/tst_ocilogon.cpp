// The program logging on through an Oracle home whose client library is the stand-in: the real
// program routine, started with ORACLE_HOME naming the stand-in's home and a logon on the command
// line, reaches the demo database through the OCI driver; the main window shows the version the
// server reported.
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "support/OciStandIn.h"
#include "support/ProgramFixture.h"

#include <QRegularExpression>
#include <QtTest/QtTest>

class tst_OciLogon : public QObject
{
    Q_OBJECT
private slots:
    void programLogsOnThroughTheStandIn_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("versionInt");
        QTest::newRow("11.2") << "11.2.0.4.0" << 1120;
        QTest::newRow("12.2") << "12.2.0.1.0" << 1220;
    }

    void programLogsOnThroughTheStandIn()
    {
        QFETCH(QString, version);
        QFETCH(int, versionInt);
        const QByteArray savedHome = qgetenv("ORACLE_HOME");
        qputenv("ORACLE_HOME", vorntest::OciStandIn::HomePath().toUtf8());
        oda::TOraHomes::Refresh();
        {
            vorntest::ProgramFixture program({QStringLiteral("demo/demo@DEMO")});
            // The stand-in answers from the same databases folder as the program's own.
            oda::embedded::EnsureDemoDatabase();
            oda::embedded::SetServerVersion(QStringLiteral("DEMO"), version);
            vorntest::OciStandIn::SetDatabaseFolder(oda::embedded::DatabaseFolder());
            QVERIFY2(program.Start(), qPrintable(program.ClosedDialogs().join(QLatin1Char('\n'))));
            TfrmMain *w = program.MainWindow();
            auto *main = dynamic_cast<TMainSession *>(w->CurrentOraSession());
            QVERIFY(main);
            QCOMPARE(oda::TOraHomes::DefaultHomeName(), vorntest::OciStandIn::HomeName());
            QCOMPARE(main->OraSession().DriverKind(), QStringLiteral("oci"));
            QCOMPARE(main->ServerVersionText(), version);
            QCOMPARE(w->ServerVersionInt(), versionInt);
            QCOMPARE(w->windowTitle(), QStringLiteral("DEMO@DEMO - Vorn Free 12"));
            QTRY_VERIFY(QRegularExpression(QStringLiteral("^SID: \\d+:\\d+; \\d+$")).match(w->StatusPanelText(1)).hasMatch());
        }
        qputenv("ORACLE_HOME", savedHome);
        oda::TOraHomes::Refresh();
    }
};

QTEST_MAIN(tst_OciLogon)
#include "tst_ocilogon.moc"
