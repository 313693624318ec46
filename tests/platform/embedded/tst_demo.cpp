// The demo database: made on first use from its script, with logon demo/demo.
#include "EngineFixture.h"

using namespace enginetest;

class tst_Demo : public QObject
{
    Q_OBJECT

private slots:
    void createdOnFirstUse()
    {
        vorntest::ScratchDir dir;
        oda::embedded::SetDatabaseFolder(dir.path() + "/dbs");
        oda::embedded::RegisterEmbeddedDriver();
        QVERIFY(!oda::embedded::DatabaseExists("DEMO"));
        auto drv = oda::CreateDriver("embedded");
        oda::ConnectParams p;
        p.server = "DEMO";
        p.userName = "demo";
        p.password = "demo";
        std::unique_ptr<oda::IConnection> c;
        try {
            c = drv->connect(p);
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY(oda::embedded::DatabaseExists("DEMO"));
        QCOMPARE(QFile::permissions(oda::embedded::DatabaseFile("DEMO")) & 0x0077, QFileDevice::Permissions{}); // no group or other rights
        QCOMPARE(rows(*c, "SELECT count(*) FROM STAFF"), QStringList{"6"});
        QCOMPARE(rows(*c, "SELECT NAME FROM PRODUCTS WHERE PRODUCT_ID = 2"), QStringList{"Notebook"});
        QCOMPARE(rows(*c, "SELECT DEPARTMENT FROM EMP_DETAILS WHERE EMP_ID = 103"), QStringList{"Sales"});
        QCOMPARE(rows(*c, "SELECT TRIGGER_TYPE, STATUS FROM ALL_TRIGGERS WHERE TABLE_NAME = 'EMP_DETAILS'"), QStringList{"INSTEAD OF|ENABLED"});
        QCOMPARE(rows(*c, "SELECT COUNT(*) FROM ALL_ARGUMENTS WHERE PACKAGE_NAME = 'HR_API'"), QStringList{"6"});
        // The editable view: its INSTEAD OF trigger writes the employee row.
        QCOMPARE(exec(*c, "UPDATE EMP_DETAILS SET SALARY = SALARY + 100, LAST_NAME = 'Sato-Berg' WHERE EMP_ID = 103"), 1);
        QCOMPARE(rows(*c, "SELECT LAST_NAME || ' ' || SALARY FROM EMPLOYEES WHERE EMP_ID = 103"), QStringList{"Sato-Berg 4300"});
        QCOMPARE(rows(*c, "SELECT DEPARTMENT FROM EMP_DETAILS WHERE EMP_ID = 103"), QStringList{"Sales"});
        c->rollback();
        p.userName = "grace";
        p.password = "grace";
        auto g = drv->connect(p);
        QCOMPARE(g->logonInfo().warningCode, 28002);
    }
};

QTEST_GUILESS_MAIN(tst_Demo)
#include "tst_demo.moc"
