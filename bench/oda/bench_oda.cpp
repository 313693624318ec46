// Data-access layer figures: fetching 1,000,000 rows of 8 columns through TOraQuery on the
// embedded database against a raw SQLite C API loop over the same file, and the tokenizer's
// throughput on a 20 MB script.
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraTokenizer.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"
#include "support/FetchTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace oda;
namespace embedded = oda::embedded;

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 8;

// The baseline is the true limit: the C API alone reads every value of the result with
// sqlite3_column_* (no QVariant, no QString, no date parsing); a checksum keeps the reads.
double rawLoop(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    size_t read = 0;
    unsigned long long sum = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        read = 0;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM \"B.T\"", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sum += static_cast<unsigned long long>(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: sum += static_cast<unsigned long long>(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: break;
                default: {
                    const auto *p = sqlite3_column_text(st, c);
                    sum += static_cast<unsigned long long>(sqlite3_column_bytes(st, c)) + (p ? p[0] : 0);
                }
                }
                ++read;
            }
        }
        sqlite3_finalize(st);
    });
    sqlite3_close(db);
    if (read != size_t(kRows) * kColumns)
        std::printf("raw loop read %zu values\n", read);
    std::printf("raw checksum %llu\n", sum);
    return secs;
}

double layerLoop()
{
    TOraSession session;
    session.SetDriverKind("embedded");
    session.SetServer("BENCH");
    session.SetUsername("b");
    session.SetPassword("b");
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQLText("SELECT A, B, C, D, E, F, G, H FROM T");
    q.SetFetchAll(true);
    int rows = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        q.Close();
        q.Open();
        rows = q.RecordCount();
    });
    if (rows != kRows)
        std::printf("wrong row count %d\n", rows);
    return secs;
}

void tokenizerThroughput()
{
    const QString chunk = QStringLiteral(
        "SELECT e.empno, e.ename, d.dname, 'It''s a literal', q'[quoted;text]', 1.5e3, :bind1, &macro\n"
        "  FROM scott.emp e JOIN \"SCOTT\".\"DEPT\" d ON d.deptno = e.deptno -- line comment\n"
        " WHERE e.sal > 1000 /* block\n comment */ AND e.hiredate < SYSDATE - 30 ORDER BY 1, 2;\n"
        "BEGIN\n  x := NVL(y, 0) || 'abc';\n  IF x <> 3 THEN p(a => 1); END IF;\nEND;\n/\n");
    QString script;
    const qsizetype target = 20 * 1024 * 1024;
    script.reserve(target + chunk.size());
    while (script.size() < target) // ASCII: characters are bytes
        script += chunk;
    const double mb = double(script.toUtf8().size()) / (1024.0 * 1024.0);
    qint64 tokens = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        OraLexer lexer(script);
        Token t;
        tokens = 0;
        while (lexer.next(t))
            ++tokens;
    });
    if (tokens == 0)
        std::printf("no tokens\n");
    vornbench::report(QStringLiteral("oda.tokenizer_mb_s"), mb / secs, QStringLiteral("MB/s"), vornbench::Op::GreaterEqual, 100);
}

} // namespace

int main(int argc, char **argv)
{
    // Without TZ, glibc re-reads the zone file for every local date made; both loops make a
    // million, and that cost would drown what is measured.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    embedded::SetDatabaseFolder(dir.path());
    embedded::RegisterEmbeddedDriver();
    embedded::CreateDatabase("BENCH", "CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    const QString file = embedded::DatabaseFile("BENCH");
    vornbench::MakeFetchTable(file, kRows);
    const double raw = rawLoop(file);
    const double layer = layerLoop();
    std::printf("raw %.3f s, layer %.3f s for %d rows\n", raw, layer, kRows);
    vornbench::report(QStringLiteral("oda.fetch_vs_raw"), layer / raw, QStringLiteral("x"), vornbench::Op::LessEqual, 2.0);
    tokenizerThroughput();
    return vornbench::exitCode();
}
