// The query builder's table list on an owner of 20,000 tables (and some views with comments):
// the time from opening the list to the filled list, as the dialog does it on show.
#include "connect/UtilsOracle.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "querybuilder/QueryBld.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The owner's tables; a smaller count can be given as the first argument for a quick look.
int kTables = 20000;
constexpr int kViews = 50;

QString schemaScript()
{
    QString s = QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    for (int i = 0; i < kTables; ++i) {
        s += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30));\n").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            s += QStringLiteral("COMMENT ON TABLE B.T%1 IS 'Table number %1';\n").arg(i, 5, 10, QLatin1Char('0'));
    }
    for (int i = 0; i < kViews; ++i)
        s += QStringLiteral("CREATE VIEW B.V%1 AS SELECT ID, NAME FROM B.T%2;\n").arg(i).arg(i, 5, 10, QLatin1Char('0'));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).toInt() > kViews)
        kTables = QByteArray(argv[1]).toInt();
    QElapsedTimer made;
    made.start();
    QTemporaryDir dir;
    oda::embedded::SetDatabaseFolder(dir.path());
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("QBBENCH"), schemaScript());

    std::printf("querybuilder: the owner of %d tables made in %.1f s\n", kTables, made.elapsed() / 1000.0);
    std::fflush(stdout);
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("QBBENCH"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery qyTemp;
    qyTemp.SetSession(&session);
    ServerVersion = ParseServerVersion(session.ServerVersion());
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &qyTemp;

    TdlgQueryBld dlg;
    dlg.cmbOwner->addItem(QStringLiteral("B"));
    dlg.cmbOwner->setCurrentText(QStringLiteral("B"));
    // Baseline: the list's statement alone through the layer, every row fetched.
    {
        oda::TOraQuery q;
        q.SetSession(&session);
        q.SetSQLText(dlg.TablesSql());
        q.ParamByName(QStringLiteral("OWNER"))->SetAsString(QStringLiteral("B"));
        const double base = vornbench::bestSeconds(3, [&] {
            q.Open();
            q.FetchAllRows();
            q.Close();
        });
        std::printf("querybuilder: baseline, the list's statement alone = %.1f ms\n", base * 1000.0);
    }
    const struct
    {
        int tab;
        int rows;
        const char *name;
    } lists[] = {{1, kTables, "qb.table_list_ms"}, {0, kTables + kViews, nullptr}};
    for (const auto &l : lists) {
        {
            const QSignalBlocker block(dlg.tcObjectType);
            dlg.tcObjectType->setCurrentIndex(l.tab);
        }
        const double best = vornbench::bestSeconds(3, [&] {
            dlg.OpenTables();
            QCoreApplication::processEvents();
        });
        if (dlg.qyTables->rowCount() != l.rows) {
            std::fprintf(stderr, "bench: querybuilder: the list holds %d rows, not %d\n", dlg.qyTables->rowCount(), l.rows);
            return 1;
        }
        if (l.name && kTables == 20000)
            vornbench::report(QString::fromLatin1(l.name), best * 1000.0, QStringLiteral("ms"), vornbench::Op::Less, 500.0);
        else
            std::printf("querybuilder: the list of %d rows = %.1f ms\n", l.rows, best * 1000.0);
    }
    return vornbench::exitCode();
}
