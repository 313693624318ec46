// The OCI driver's figure: 1,000,000 rows of 8 columns fetched through TOraQuery and the OCI
// driver from the stand-in client library, against the embedded driver on the same table.
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "support/BenchReport.h"
#include "support/FetchTable.h"
#include "support/OciStandIn.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace oda;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 3;

// One logon and its query over T, opened again for each timed round.
struct Fetcher
{
    explicit Fetcher(const QString &driver)
    {
        session.SetDriverKind(driver);
        if (driver == QLatin1String("oci"))
            session.SetHomeName(vorntest::OciStandIn::HomeName());
        session.SetServer("BENCH");
        session.SetUsername("b");
        session.SetPassword("b");
        session.Connect();
        q.SetSession(&session);
        q.SetSQLText("SELECT A, B, C, D, E, F, G, H FROM T");
        q.SetFetchAll(true);
    }
    double round()
    {
        return vornbench::bestSeconds(1, [&] {
            q.Close();
            q.Open();
        });
    }
    TOraSession session;
    TOraQuery q;
};

// The figure only counts when both drivers gave the same rows: the same count and equal values
// (every cell of every 101st row, and the whole last row).
bool SameRows(TOraQuery &a, TOraQuery &b)
{
    if (a.RecordCount() != kRows || b.RecordCount() != kRows) {
        std::printf("wrong row count: embedded %d, oci %d\n", a.RecordCount(), b.RecordCount());
        return false;
    }
    for (int r = 0; r < kRows; r = r + 101 < kRows || r == kRows - 1 ? r + 101 : kRows - 1)
        for (int c = 0; c < 8; ++c)
            if (a.CellValue(r, c) != b.CellValue(r, c)) {
                std::printf("row %d column %d differs: embedded \"%s\", oci \"%s\"\n", r, c,
                            qPrintable(a.CellValue(r, c).toString()), qPrintable(b.CellValue(r, c).toString()));
                return false;
            }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    embedded::SetDatabaseFolder(dir.path());
    embedded::RegisterEmbeddedDriver();
    oci::RegisterOciDriver();
    embedded::DatabaseOptions o;
    o.passwordHashCost = 1;
    embedded::CreateDatabase("BENCH", "CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n", o);
    vornbench::MakeFetchTable(embedded::DatabaseFile("BENCH"), kRows);
    vorntest::OciStandIn::AddHome();
    vorntest::OciStandIn::SetDatabaseFolder(dir.path());
    Fetcher direct("embedded"), viaOci("oci");
    // Rounds alternate, so that a busy spell of the machine falls on both sides alike.
    double bestDirect = 1e100, bestOci = 1e100;
    for (int i = 0; i < kRounds; ++i) {
        bestDirect = std::min(bestDirect, direct.round());
        bestOci = std::min(bestOci, viaOci.round());
    }
    std::printf("embedded %.3f s, oci %.3f s for %d rows\n", bestDirect, bestOci, kRows);
    if (!SameRows(direct.q, viaOci.q)) {
        vornbench::report(QStringLiteral("oci.fetch_vs_embedded"), 1e9, QStringLiteral("x"), vornbench::Op::LessEqual, 1.5);
        return vornbench::exitCode();
    }
    vornbench::report(QStringLiteral("oci.fetch_vs_embedded"), bestOci / bestDirect, QStringLiteral("x"), vornbench::Op::LessEqual, 1.5);
    return vornbench::exitCode();
}
