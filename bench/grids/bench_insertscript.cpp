// The INSERT-script export: 100,000 rows of 10 columns (numbers, texts, dates) read through the
// data set and written as a script file in UTF-8.
#include "grids/InsertScript.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kRows = 100000;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    try {
        oda::embedded::CreateDatabase(
            QStringLiteral("INSDB"),
            QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n"
                           "CREATE TABLE B.T (ID NUMBER(9) PRIMARY KEY, S1 VARCHAR2(40), S2 VARCHAR2(40), "
                           "S3 VARCHAR2(40), S4 VARCHAR2(40), N1 NUMBER(12,2), N2 NUMBER(12,2), N3 NUMBER, "
                           "D1 DATE, D2 DATE);\n"));
    } catch (const oda::EOraError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    // Filled through SQLite directly: the figure is about the export, not the engine's INSERTs.
    {
        sqlite3 *db = nullptr;
        sqlite3_open(oda::embedded::DatabaseFile(QStringLiteral("INSDB")).toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"B.T\" VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            sqlite3_bind_int64(ins, 1, i);
            sqlite3_bind_text(ins, 2, "O'Brien & Co.", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, "some text value", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 4, "another text", -1, SQLITE_STATIC);
            sqlite3_bind_null(ins, 5);
            sqlite3_bind_double(ins, 6, i / 100.0);
            sqlite3_bind_double(ins, 7, -i / 4.0);
            sqlite3_bind_int64(ins, 8, i * 7);
            sqlite3_bind_text(ins, 9, "2024-01-31 13:45:07", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 10, i % 2 ? "1999-12-31 00:00:00" : "2030-06-15 01:02:03", -1, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("INSDB"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    try {
        session.Connect();
        const QString file = dir.path() + QStringLiteral("/t.sql");
        TInsertScriptTable table;
        table.Owner = QStringLiteral("B");
        table.Table = QStringLiteral("T");
        int rows = 0;
        auto exportOnce = [&] {
            oda::TOraQuery q;
            q.SetSession(&session);
            q.SetReadOnly(true);
            q.SetSQL({QStringLiteral("SELECT * FROM B.T ORDER BY ID")});
            q.Open();
            std::vector<TInsertScriptColumn> cols;
            for (int i = 0; i < q.FieldCount(); ++i)
                cols.push_back({q.Fields(i), i, true});
            TInsertScriptFile out(file, TTextEncoding::UTF8);
            rows = 0;
            TInsertScriptWriter::Write(table, q, cols, [&out](const QString &l) { out.WriteLine(l); },
                                       [&rows](int n) { rows = n; return true; });
            out.Commit();
        };
        const double best = vornbench::bestSeconds(3, exportOnce);
        std::printf("INSERT script of %d rows x 10 columns: %.3f s, %lld bytes\n", rows, best,
                    static_cast<long long>(QFileInfo(file).size()));
        if (rows != kRows) {
            std::fprintf(stderr, "exported %d rows instead of %d\n", rows, kRows);
            return 1;
        }
        vornbench::report(QStringLiteral("insertscript.rows_per_s"), kRows / best, QStringLiteral("1/s"),
                          vornbench::Op::GreaterEqual, 50000);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return vornbench::exitCode();
}
