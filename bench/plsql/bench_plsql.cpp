// The PL/SQL engine: a million-pass numeric loop, absolute time; 100,000 single-row INSERTs into a
// table with a row trigger that sets one column, against the same INSERTs without the trigger.
#include "platform/oda/OdaDriver.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace oda;

namespace {

void run(IConnection &c, const QString &sql)
{
    std::vector<BindParam> none;
    auto st = c.createStatement();
    st->prepare(sql);
    st->execute(none);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    embedded::SetDatabaseFolder(dir.path());
    embedded::RegisterEmbeddedDriver();
    embedded::CreateDatabase("BENCH", "CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    auto drv = CreateDriver("embedded");
    ConnectParams cp;
    cp.server = "BENCH";
    cp.userName = "b";
    cp.password = "b";
    auto c = drv->connect(cp);

    const double loop = vornbench::bestSeconds(3, [&] {
        run(*c, "DECLARE x NUMBER := 0; BEGIN FOR i IN 1..1000000 LOOP x := x + MOD(i, 7); END LOOP; END;");
    });
    vornbench::report("plsql.loop_1m_s", loop, "s", vornbench::Op::Less, 0.5);

    run(*c, "CREATE TABLE T_PLAIN (ID NUMBER, V NUMBER, TAG VARCHAR2(10))");
    run(*c, "CREATE TABLE T_TRG (ID NUMBER, V NUMBER, TAG VARCHAR2(10))");
    run(*c, "CREATE TRIGGER T_TRG_BI BEFORE INSERT ON T_TRG FOR EACH ROW BEGIN :NEW.TAG := 'set'; END;");
    auto inserts = [&](const char *table) {
        auto st = c->createStatement();
        st->prepare(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (:i, :v)").arg(QLatin1String(table)));
        std::vector<BindParam> params(2);
        params[0].name = QStringLiteral("i");
        params[1].name = QStringLiteral("v");
        for (int i = 0; i < 100000; ++i) {
            params[0].value = i;
            params[1].value = i % 97;
            st->execute(params);
        }
        c->rollback();
    };
    // Taken in turns, so that a busy machine weighs on both alike.
    double plain = 1e9, triggered = 1e9;
    for (int k = 0; k < 5; ++k) {
        plain = std::min(plain, vornbench::bestSeconds(1, [&] { inserts("T_PLAIN"); }));
        triggered = std::min(triggered, vornbench::bestSeconds(1, [&] { inserts("T_TRG"); }));
    }
    fprintf(stderr, "plain %.3f s, triggered %.3f s\n", plain, triggered);
    vornbench::report("plsql.row_trigger_vs_plain", triggered / plain, "x", vornbench::Op::LessEqual, 3.0);
    return vornbench::exitCode();
}
