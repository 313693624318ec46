// Loading the client library: each way it can fail gives a message that names the problem, and
// the program can go on with the embedded home; homes are listed without loading anything.
#include "OciFixture.h"

#include "platform/oda/OraHomes.h"
#include "platform/oda/drivers/oci/OciLibrary.h"

using namespace oda;
using vorntest::OciStandIn;

class TestOciLoading : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void failures_data();
    void failures();
    void loadedLibraryReportsItsVersion();
    void homesListedWithoutLoading();

private:
    std::unique_ptr<ocitest::Db> m_db;
    vorntest::ScratchDir m_dir;
};

void TestOciLoading::initTestCase()
{
    oda::oci::RegisterOciDriver();
    m_db = std::make_unique<ocitest::Db>();
}

void TestOciLoading::failures_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("message");
    QTest::newRow("no home") << QString() << "No Oracle client is installed";
    QTest::newRow("home without library") << m_dir.path() + "/empty" << "holds no client library";
    const QString dangling = m_dir.path() + "/dangling";
    QDir().mkpath(dangling + "/lib");
    QFile::link(dangling + "/lib/gone.so", dangling + "/lib/libclntsh.so");
    QTest::newRow("library missing") << dangling << "does not exist";
    // An ELF header of a 32-bit ARM library.
    QByteArray elf32("\x7f" "ELF\x01\x01\x01", 7);
    elf32 += QByteArray(9, '\0');
    elf32 += QByteArray("\x03\x00\x28\x00", 4);
    elf32 += QByteArray(32, '\0');
    m_dir.write("arm32/lib/libclntsh.so", elf32);
    QTest::newRow("wrong architecture") << m_dir.path() + "/arm32" << "is built for ARM (32-bit) (32-bit)";
    m_dir.write("text/lib/libclntsh.so", "not a library\n");
    QTest::newRow("not a library") << m_dir.path() + "/text" << "is not a client library";
    QTest::newRow("function missing") << QFileInfo(OciStandIn::HomePath()).dir().filePath("noping")
                                      << "lacks the function OCIPing";
    QTest::newRow("client too old") << QFileInfo(OciStandIn::HomePath()).dir().filePath("oldclient")
                                    << "is version 9.2.0.0.0; the program needs an Oracle client of version 10.2 or later";
}

void TestOciLoading::failures()
{
    QFETCH(QString, home);
    QFETCH(QString, message);
    QDir().mkpath(m_dir.path() + "/empty");
    ConnectParams p;
    p.server = ocitest::Db::name();
    p.userName = "scott";
    p.password = "tiger";
    p.homePath = home;
    try {
        CreateDriver("oci")->connect(p);
        QFAIL("the logon must fail");
    } catch (const EOraError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        // Not taken for a lost connection: no recovery loop starts.
        QVERIFY(!EOraError::IsConnectionLost(e.ErrorCode()));
    }
    // The program goes on with the embedded home.
    auto s = m_db->session("scott", "tiger", true, "embedded");
    QVERIFY(s->Connected());
}

void TestOciLoading::loadedLibraryReportsItsVersion()
{
    auto lib = oci::OciLibrary::Load(OciStandIn::LibraryPath());
    QCOMPARE(lib->clientVersion(), QStringLiteral("19.3.0.0.0"));
    // The same path gives the same loaded library.
    QCOMPARE(oci::OciLibrary::Load(OciStandIn::LibraryPath()).get(), lib.get());
    QVERIFY_THROWS_EXCEPTION(EOraError, oci::OciLibrary::Load("lib/libclntsh.so"));
}

void TestOciLoading::homesListedWithoutLoading()
{
    // A home whose library would fail to load is listed all the same: listing reads folders only.
    m_dir.write("listed/lib/libclntsh.so.19.1", "not a library\n");
    TOraHomeSources src;
    src.oratabPath.clear();
    src.instantClientRoots.clear();
    src.instantClientPath = m_dir.path() + "/listed";
    TOraHomes::Refresh(src);
    const TOraHome *h = TOraHomes::FindHome("listed");
    QVERIFY(h);
    QCOMPARE(h->DriverKind, QStringLiteral("oci"));
    QCOMPARE(h->Version, QStringLiteral("19.1"));
}

QTEST_GUILESS_MAIN(TestOciLoading)
#include "tst_ociloading.moc"
