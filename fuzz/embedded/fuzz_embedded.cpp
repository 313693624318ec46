// Arbitrary statements fed to the embedded engine: every input ends in a result or an EOraError,
// never in a crash. One database per process; each input runs in a transaction rolled back after.
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/OdaDriver.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>

namespace {

struct Engine
{
    QTemporaryDir dir;
    std::unique_ptr<oda::IConnection> conn;
    Engine()
    {
        oda::embedded::SetDatabaseFolder(dir.path());
        oda::embedded::RegisterEmbeddedDriver();
        oda::embedded::CreateDatabase("FUZZ", "CREATE USER F IDENTIFIED BY f;\nGRANT CONNECT, RESOURCE TO F;\n"
                                              "CREATE TABLE F.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20), D DATE, P NUMBER REFERENCES F.T);\n"
                                              "INSERT INTO F.T VALUES (1, 'one', DATE '2020-01-01', NULL);\n"
                                              "INSERT INTO F.T VALUES (2, 'two', NULL, 1);\n"
                                              "CREATE SEQUENCE F.S;\nCREATE VIEW F.V AS SELECT ID, NAME FROM F.T;\n");
        auto drv = oda::CreateDriver("embedded");
        oda::ConnectParams p;
        p.server = "FUZZ";
        p.userName = "f";
        p.password = "f";
        conn = drv->connect(p);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_embedded";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Engine engine;
    if (!data || size > 4096)
        return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // DDL would commit and make inputs depend on each other; the catalog statements stay out.
    const QString head = sql.trimmed().left(12).toUpper();
    if (head.startsWith("CREATE") || head.startsWith("DROP") || head.startsWith("ALTER") || head.startsWith("GRANT")
        || head.startsWith("REVOKE") || head.startsWith("TRUNCATE") || head.startsWith("RENAME") || head.startsWith("COMMENT")
        || head.startsWith("COMMIT") || head.startsWith("BEGIN") || head.startsWith("DECLARE"))
        return 0;
    try {
        auto st = engine.conn->createStatement();
        st->prepare(sql);
        std::vector<oda::BindParam> params;
        for (const QString &b : st->bindNames()) {
            oda::BindParam p;
            p.name = b;
            p.value = QStringLiteral("1");
            params.push_back(p);
        }
        st->execute(params);
        st->describe();
        oda::RowBlock rb;
        int guard = 0;
        while (st->fetch(rb, 50) > 0 && ++guard < 20)
            rb.values.clear();
    } catch (const oda::EOraError &) {
    }
    try {
        engine.conn->rollback();
    } catch (const oda::EOraError &) {
    }
    return 0;
}
