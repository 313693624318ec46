// The main window logging on through an Oracle home whose client library is the stand-in: the
// home is the one ORACLE_HOME names, the session goes through the OCI driver, and the window
// shows the server's version in its version record, its caption and the session id.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/base/Utils.h"
#include "support/OciStandIn.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QtTest/QtTest>

namespace {
const QString kDb = QStringLiteral("OCILOGON");
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
)";
} // namespace

class tst_OciLogon : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> settings;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        dbDir = std::make_unique<vorntest::ScratchDir>();
        const QString folder = dbDir->path() + QStringLiteral("/dbs");
        oda::embedded::SetDatabaseFolder(folder);
        oda::embedded::RegisterEmbeddedDriver();
        oda::oci::RegisterOciDriver();
        oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        vorntest::OciStandIn::SetDatabaseFolder(folder);
        // The stand-in's home is the default one, as ORACLE_HOME makes it.
        qputenv("ORACLE_HOME", vorntest::OciStandIn::HomePath().toUtf8());
        oda::TOraHomeSources src = oda::TOraHomeSources::FromEnvironment();
        src.oratabPath.clear();
        src.instantClientRoots.clear();
        oda::TOraHomes::Refresh(src);
    }

    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        SetDialogResponder([](QDialog &d) {
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
    }

    void cleanup()
    {
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        SetDialogResponder({});
    }

    void logsOnThroughTheStandIn_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("versionInt");
        QTest::newRow("12.2") << "12.2.0.1.0" << 1220;
        QTest::newRow("11.2") << "11.2.0.4.0" << 1120;
    }

    void logsOnThroughTheStandIn()
    {
        QFETCH(QString, version);
        QFETCH(int, versionInt);
        oda::embedded::SetServerVersion(kDb, version);
        QCOMPARE(oda::TOraHomes::DefaultHomeName(), vorntest::OciStandIn::HomeName());
        // The connect dialog's part: the logon values, with the default home.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            if (!session)
                return false;
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = settings.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        auto *main = dynamic_cast<TMainSession *>(w->CurrentOraSession());
        QVERIFY(main);
        QCOMPARE(main->OraSession().DriverKind(), QStringLiteral("oci"));
        QVERIFY(main->OraSession().Connected());
        QCOMPARE(main->ServerVersionText(), version);
        QCOMPARE(w->ServerVersionInt(), versionInt);
        QCOMPARE(w->windowTitle(), QStringLiteral("SCOTT@") + kDb + QStringLiteral(" - Vorn Free 12"));
        QTRY_VERIFY(QRegularExpression(QStringLiteral("^SID: \\d+:\\d+; \\d+$")).match(w->StatusPanelText(1)).hasMatch());
    }
};

QTEST_MAIN(tst_OciLogon)
#include "tst_ocilogon.moc"
