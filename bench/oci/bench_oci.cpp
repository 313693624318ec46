// The OCI driver's figure: 1,000,000 rows of 8 columns fetched through TOraQuery and the OCI
// driver from the stand-in client library, against the embedded driver on the same table.
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "support/BenchReport.h"
#include "support/OciStandIn.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace oda;

namespace {

constexpr int kRows = 1000000;

// Made by the engine (so that its catalog knows the columns), filled through SQLite directly.
void makeTable(const QString &file)
{
    {
        TOraSession s;
        s.SetDriverKind("embedded");
        s.SetServer("BENCH");
        s.SetUsername("b");
        s.SetPassword("b");
        s.Connect();
        s.ExecSQL("CREATE TABLE T (A NUMBER(10), B NUMBER(4), C NUMBER(12,2), D VARCHAR2(20), E VARCHAR2(10),"
                  " F DATE, G NUMBER(6,2), H VARCHAR2(1))");
    }
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"B.T\" VALUES (?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_int64(ins, 2, i % 97);
        sqlite3_bind_double(ins, 3, i * 0.5 + 0.25);
        const QByteArray d = "name " + QByteArray::number(i % 1000);
        sqlite3_bind_text(ins, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, "SALESMAN", -1, SQLITE_STATIC);
        const QByteArray f = QDate(2000, 1, 1).addDays(i % 5000).toString(Qt::ISODate).toLatin1() + " 12:30:00";
        sqlite3_bind_text(ins, 6, f.constData(), int(f.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 7, 1.25);
        if (i % 3)
            sqlite3_bind_text(ins, 8, "x", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(ins, 8);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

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
    makeTable(embedded::DatabaseFile("BENCH"));
    vorntest::OciStandIn::AddHome();
    vorntest::OciStandIn::SetDatabaseFolder(dir.path());
    const double direct = fetchAll("embedded");
    const double viaOci = fetchAll("oci");
    std::printf("embedded %.3f s, oci %.3f s for %d rows\n", direct, viaOci, kRows);
    vornbench::report(QStringLiteral("oci.fetch_vs_embedded"), viaOci / direct, QStringLiteral("x"), vornbench::Op::LessEqual, 1.5);
    return vornbench::exitCode();
}
