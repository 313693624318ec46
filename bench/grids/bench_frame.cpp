// The table grid frame opening a 1,000,000-row, 30-column table until its first screen is
// painted, with the dictionary cache warm (the table was opened once before).
#include "connect/UtilsOracle.h"
#include "editor/EditorHooks.h"
#include "grids/FrameDbSmartGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SettingsStore.h"
#include "shell/base/UtilsRegistry.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kRows = 1000000;
constexpr int kColumns = 30;
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    os::SettingsStore::SetUserPath(dir.path());
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    QString ddl = QStringLiteral("CREATE TABLE B.WIDE (ID NUMBER PRIMARY KEY");
    for (int c = 1; c < kColumns; ++c)
        ddl += c % 2 ? QStringLiteral(", S%1 VARCHAR2(30)").arg(c) : QStringLiteral(", N%1 NUMBER(12,2)").arg(c);
    ddl += QStringLiteral(");\n");
    try {
        oda::embedded::CreateDatabase(QStringLiteral("FRAMEDB"),
                                      QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n") +
                                          ddl);
    } catch (const oda::EOraError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    // Filled through SQLite directly: a million INSERTs through the engine would only measure it.
    {
        sqlite3 *db = nullptr;
        sqlite3_open(oda::embedded::DatabaseFile(QStringLiteral("FRAMEDB")).toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        QByteArray sql = "INSERT INTO \"B.WIDE\" VALUES (?";
        for (int c = 1; c < kColumns; ++c)
            sql += ",?";
        sql += ")";
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            sqlite3_bind_int64(ins, 1, i);
            for (int c = 1; c < kColumns; ++c) {
                if (c % 2)
                    sqlite3_bind_text(ins, c + 1, "some text value", -1, SQLITE_STATIC);
                else
                    sqlite3_bind_double(ins, c + 1, i / 100.0);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    InstallEditorHooks();
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("FRAMEDB"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery temp;
    temp.SetSession(&session);
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &temp;
    ServerVersion = ParseServerVersion(session.ServerVersion());

    TfraDbSmartGrid frame;
    frame.resize(1200, 700);
    frame.show();
    QCoreApplication::processEvents();
    auto openOnce = [&frame] {
        frame.OpenTable(QStringLiteral("B"), QStringLiteral("WIDE"), true, false, true, {}, {}, QString(), QString());
        QCoreApplication::processEvents();
        frame.GridContents->view()->viewport()->repaint();
    };
    try {
        openOnce(); // the dictionary cache gets warm
        const double best = vornbench::bestSeconds(5, openOnce);
        std::printf("table grid frame, %d rows x %d columns, first screen: %.2f ms, %d rows fetched\n", kRows,
                    kColumns, best * 1000, frame.Contents->RecordCount());
        // Where the time goes: the same open without the server's row count.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"),
                          false);
        const double noCount = vornbench::bestSeconds(5, openOnce);
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"));
        std::printf("the same without the row count query: %.2f ms\n", noCount * 1000);
        vornbench::report(QStringLiteral("frame.open_ms"), best * 1000, QStringLiteral("ms"), vornbench::Op::Less, 150);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    UtilsOracleContext().OraSession = nullptr;
    UtilsOracleContext().qyTemp = nullptr;
    return vornbench::exitCode();
}
