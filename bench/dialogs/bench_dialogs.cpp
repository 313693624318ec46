// The open-table dialog's table list on a schema of 20,000 tables: the time from the list being
// asked for (drop-down or first key typed) until it holds every name.
#include "connect/UtilsOracle.h"
#include "grids/SelectTable.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kTables = 20000;
    QTemporaryDir dir;
    oda::embedded::SetDatabaseFolder(dir.path());
    oda::embedded::RegisterEmbeddedDriver();
    const int tables = kTables;
    QString script;
    for (int i = 0; i < tables; ++i)
        script += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER);\n").arg(i, 5, 10, QLatin1Char('0'));
    for (int i = 0; i < 50; ++i)
        script += QStringLiteral("CREATE VIEW B.V%1 AS SELECT ID FROM B.T%2;\n").arg(i).arg(i, 5, 10, QLatin1Char('0'));
    oda::embedded::CreateDatabase(QStringLiteral("BENCHDLG"), QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n"));
    oda::embedded::RunAdminScript(QStringLiteral("BENCHDLG"), script);
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("BENCHDLG"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery temp;
    temp.SetSession(&session);
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &temp;
    ServerVersion = ParseServerVersion(session.ServerVersion());

    EnsureDlgSelectTable();
    TdlgSelectTable *d = dlgSelectTable;
    d->cmbOwner->setEditText(QStringLiteral("B"));
    d->cbIncludeViews->setChecked(true);
    int listed = 0;
    const double secs = vornbench::bestSeconds(5, [&] {
        d->cbIncludeViews->click();
        d->cbIncludeViews->click(); // both clicks empty the list; views stay included
        d->cmbTablePropertiesInitPopup();
        listed = int(d->TableList().size());
    });
    FreeDlgSelectTable();
    UtilsOracleContext() = {};
    if (listed != tables + 50) {
        std::fprintf(stderr, "bench: dialogs.open_table_list_ms: the list holds %d names, not %d\n", listed, tables + 50);
        return 1;
    }
    vornbench::report(QStringLiteral("dialogs.open_table_list_ms"), secs * 1000.0, QStringLiteral("ms"),
                      vornbench::Op::Less, 300.0);
    return vornbench::exitCode();
}
