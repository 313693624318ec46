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
#include <sqlite3.h>

using namespace oda;

namespace {

constexpr int kRows = 1000000;

double fetchAll(const QString &driver)
{
    TOraSession session;
    session.SetDriverKind(driver);
    if (driver == QLatin1String("oci"))
        session.SetHomeName(vorntest::OciStandIn::HomeName());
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
        std::printf("%s: wrong row count %d\n", qPrintable(driver), rows);
    return secs;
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
    const double direct = fetchAll("embedded");
    const double viaOci = fetchAll("oci");
    std::printf("embedded %.3f s, oci %.3f s for %d rows\n", direct, viaOci, kRows);
    vornbench::report(QStringLiteral("oci.fetch_vs_embedded"), viaOci / direct, QStringLiteral("x"), vornbench::Op::LessEqual, 1.5);
    return vornbench::exitCode();
}
