// The data browser's table list on a schema of 20,000 tables: from the list being read (the
// owner chosen or the type tab changed) until its first screen is painted. The list's statement
// run alone on the same session is printed beside it as the baseline.
#include "connect/ConnectHooks.h"
#include "connect/UtilsOracle.h"
#include "editor/EditorHooks.h"
#include "grids/DataContents.h"
#include "grids/GridsHooks.h"
#include "platform/grid/DataGrid.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SettingsStore.h"
#include "querybuilder/QueryBuilderHooks.h"
#include "shell/ShellHooks.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kTables = 20000;
    constexpr int kViews = 50;
    QTemporaryDir dir;
    os::SettingsStore::SetUserPath(dir.path());
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    QString script;
    for (int i = 0; i < kTables; ++i)
        script += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER);\n").arg(i, 5, 10, QLatin1Char('0'));
    for (int i = 0; i < kViews; ++i)
        script += QStringLiteral("CREATE VIEW B.V%1 AS SELECT ID FROM B.T%2;\n").arg(i).arg(i, 5, 10, QLatin1Char('0'));
    for (int i = 0; i < kTables; i += 10)
        script += QStringLiteral("COMMENT ON TABLE B.T%1 IS 'table %1';\n").arg(i, 5, 10, QLatin1Char('0'));
    try {
        oda::embedded::CreateDatabase(QStringLiteral("BENCHBROWSER"),
                                      QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n"));
        oda::embedded::RunAdminScript(QStringLiteral("BENCHBROWSER"), script);
    } catch (const oda::EOraError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    InstallShellHooks();
    InstallConnectHooks();
    InstallEditorHooks();
    InstallGridsHooks();
    InstallQueryBuilderHooks();
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("BENCHBROWSER"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    int listed = 0;
    double secs = 0, baseline = 0;
    try {
        session.Connect();
        oda::TOraQuery temp;
        temp.SetSession(&session);
        UtilsOracleContext().OraSession = &session;
        UtilsOracleContext().qyTemp = &temp;
        ServerVersion = ParseServerVersion(session.ServerVersion());

        auto *browser = new TfrmDataContents(nullptr);
        browser->resize(1112, 681);
        browser->show();
        QCoreApplication::processEvents();
        browser->tcObjectType->setCurrentIndex(otAll);
        auto readList = [&] {
            browser->cmbOwnerChange();
            QCoreApplication::processEvents();
            browser->GridTables->view()->viewport()->repaint();
        };
        readList();
        secs = vornbench::bestSeconds(5, readList);
        listed = int(browser->qyTables->RecordCount());
        // The same statement without the window: what the engine alone takes for the first rows.
        oda::TOraQuery q;
        q.SetSession(&session);
        q.SetSQL(browser->qyTables->SQL());
        for (const auto &[name, value] : TableListMacros(otAll, IsOra8(), IsOra10(), QString()))
            if (oda::TMacro *m = q.MacroByName(name))
                m->SetValue(value);
        q.SetFetchRows(browser->qyTables->FetchRows());
        baseline = vornbench::bestSeconds(5, [&] {
            q.Close();
            q.ParamByName(QStringLiteral("OWNER"))->SetAsString(QStringLiteral("B"));
            q.Open();
        });
        q.Close();
        delete browser;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    UtilsOracleContext() = {};
    std::printf("data browser table list, %d tables and %d views: %.2f ms (%d rows in the first fetch); "
                "the list's statement alone: %.2f ms\n",
                kTables, kViews, secs * 1000.0, listed, baseline * 1000.0);
    if (listed <= 0) {
        std::fprintf(stderr, "bench: browser.table_list_ms: the list is empty\n");
        return 1;
    }
    vornbench::report(QStringLiteral("browser.table_list_ms"), secs * 1000.0, QStringLiteral("ms"), vornbench::Op::Less,
                      500.0);
    return vornbench::exitCode();
}
