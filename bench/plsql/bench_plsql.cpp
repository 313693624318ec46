// The PL/SQL engine: a million-pass numeric loop, absolute time.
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
    return vornbench::exitCode();
}
