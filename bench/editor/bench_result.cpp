// The result frame's first screen: a 1,000,000-row query from the call that runs it until the
// grid has painted its first rows (the running-query dialog included, as the user sees it).
#include "connect/UtilsOracle.h"
#include "editor/SqlQuery.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SettingsStore.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QDate>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A settings store of its own: the defaults (non-blocking runs) apply.
    os::SettingsStore::SetUserPath(dir.path());
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(QStringLiteral("BENCHDB"),
                                      QStringLiteral("CREATE USER B IDENTIFIED BY b;\n"
                                                     "GRANT CONNECT, RESOURCE TO B;\n"
                                                     "CREATE TABLE B.BIG (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30),\n"
                                                     "  AMOUNT NUMBER(12,2), CREATED DATE, NOTE VARCHAR2(60));\n"));
    } catch (const oda::EOraError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    // Filled through SQLite directly: a million INSERTs through the engine would only measure it.
    {
        sqlite3 *db = nullptr;
        sqlite3_open(oda::embedded::DatabaseFile(QStringLiteral("BENCHDB")).toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"B.BIG\" VALUES (?,?,?,?,?)", -1, &ins, nullptr);
        for (int i = 1; i <= 1000000; ++i) {
            sqlite3_bind_int64(ins, 1, i);
            const QByteArray name = "name " + QByteArray::number(i);
            sqlite3_bind_text(ins, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 3, i / 100.0);
            const QByteArray day = QDate(2020, 1, 1).addDays(i % 1000).toString(Qt::ISODate).toLatin1() + " 00:00:00";
            sqlite3_bind_text(ins, 4, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 5, "note for the row", -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("BENCHDB"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery temp;
    temp.SetSession(&session);
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &temp;

    TfrmSqlQuery frame;
    frame.resize(1200, 700);
    frame.show();
    QCoreApplication::processEvents();
    int rowsShown = 0;
    const double first = vornbench::bestSeconds(5, [&] {
        int offset = 0, eol = 0;
        frame.ShowToSql(QStringLiteral("SELECT * FROM BIG"), offset, eol, 0, nullptr);
        QCoreApplication::processEvents();
        frame.GridSqlResult->view()->viewport()->repaint();
        rowsShown = frame.GridSqlResult->model()->rowCount();
    });
    std::printf("first screen of SELECT * FROM BIG (1,000,000 rows): %.2f ms, %d rows fetched\n", first * 1000,
                rowsShown);
    vornbench::report(QStringLiteral("result.first_rows_ms"), first * 1000, QStringLiteral("ms"),
                      vornbench::Op::Less, 100);
    UtilsOracleContext().OraSession = nullptr;
    UtilsOracleContext().qyTemp = nullptr;
    return vornbench::exitCode();
}
