// Script execution figures: a script of 10,000 INSERTs run by the editor frame of a logged-on
// main window on the embedded database, as statements per second and against a raw loop that
// prepares and runs the same statements (as the runner sends them) directly on the driver.
#include "connect/ConnectHooks.h"
#include "editor/Editor.h"
#include "editor/EditorHooks.h"
#include "grids/GridsHooks.h"
#include "platform/oda/OdaDriver.h"
#include "querybuilder/QueryBuilderHooks.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SettingsStore.h"
#include "shell/AnyMain.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/ShellHooks.h"
#include "shell/base/Utils.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace embedded = oda::embedded;

namespace {

constexpr int kStatements = 10000;

QString statement(int i)
{
    return QStringLiteral("INSERT INTO ORDERS_LOG (ID, CUSTOMER, AMOUNT, STATUS, CREATED) VALUES "
                          "(%1, 'Customer %2', %3.25, 'OPEN', DATE '2024-01-15')")
        .arg(i)
        .arg(i % 500)
        .arg(i % 1000);
}

void spin(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    os::SettingsStore::SetUserPath(dir.path() + QStringLiteral("/settings"));
    embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    embedded::RegisterEmbeddedDriver();
    embedded::CreateDatabase(QStringLiteral("BENCH"),
                             QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n"
                                            "CREATE TABLE B.ORDERS_LOG (ID NUMBER(10) PRIMARY KEY, CUSTOMER "
                                            "VARCHAR2(40), AMOUNT NUMBER(12,2), STATUS VARCHAR2(10), CREATED DATE);\n"));
    InstallShellHooks();
    InstallConnectHooks();
    InstallEditorHooks();
    // Every owner installs its hooks as the program does: the logon notifies the query builder.
    InstallGridsHooks();
    InstallQueryBuilderHooks();
    ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
        oda::TOraSession *session = s.DataAccessSession();
        session->SetDriverKind(QStringLiteral("embedded"));
        session->SetServer(QStringLiteral("BENCH"));
        session->SetUsername(QStringLiteral("B"));
        session->SetPassword(QStringLiteral("b"));
        session->Connect();
        return true;
    };
    ShellServices().MessageBox = [](TShellServices::MsgKind, const QString &, const QString &text, int) {
        std::printf("message: %s\n", qPrintable(text));
        return 0;
    };
    // Dialogs (the logon's warnings) are answered OK: nothing may wait for a user here.
    SetDialogResponder([](QDialog &) { return int(mrOk); });
    auto main = std::make_unique<TfrmMain>();
    auto settings = std::make_unique<TdlgSettings>(main.get());
    dlgSettings = settings.get();
    main->show();
    spin([&] { return main->CurrentOraSession() && main->CurrentOraSession()->Connected() && main->StatusMessageText().isEmpty(); });
    oda::TOraSession &session = dynamic_cast<TMainSession *>(main->CurrentOraSession())->OraSession();
    if (!session.Connected()) {
        std::printf("the main window did not log on: %s\n", qPrintable(main->StatusMessageText()));
        return 1;
    }

    QString script;
    QStringList sent;
    for (int i = 0; i < kStatements; ++i) {
        sent << statement(i);
        script += sent.back() + QStringLiteral(";\n");
    }

    TfraEditor editor;
    editor.resize(800, 600);
    editor.show();
    editor.SetText(script, QString(), QStringLiteral("SQL"));
    const double runner = vornbench::bestSeconds(3, [&] {
        editor.SyntaxMemo->setSel(0, 0);
        editor.actExecuteScriptExecute();
        spin([&] { return !editor.ScriptRunning(); });
        session.Rollback();
    });
    if (!main->StatusMessageText().startsWith(QLatin1String("Execution completed.")))
        std::printf("script run ended with \"%s\"\n", qPrintable(main->StatusMessageText()));

    const double raw = vornbench::bestSeconds(3, [&] {
        for (const QString &sql : std::as_const(sent)) {
            auto st = session.Connection()->createStatement();
            st->prepare(sql);
            std::vector<oda::BindParam> none;
            st->execute(none);
        }
        session.Rollback();
    });
    std::printf("script runner %.3f s, raw driver loop %.3f s for %d statements\n", runner, raw, kStatements);
    vornbench::report(QStringLiteral("script.statements_per_s"), kStatements / runner, QStringLiteral("1/s"),
                      vornbench::Op::GreaterEqual, 2000);
    vornbench::report(QStringLiteral("script.vs_raw"), runner / raw, QStringLiteral("x"), vornbench::Op::LessEqual, 2.0);
    dlgSettings = nullptr;
    settings.reset();
    main.reset();
    return vornbench::exitCode();
}
