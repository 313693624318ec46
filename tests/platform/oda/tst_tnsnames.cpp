// tnsnames.ora parsing on real-looking and malformed files, includes, and the Oracle homes list.
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraServerEnumerator.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>

using namespace oda;

class TestTnsNames : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void includes();
    void tnsAdminFolder();
    void homes();
};

void TestTnsNames::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<bool>("errors");
    QTest::newRow("typical")
        << "# tnsnames.ora Network Configuration File\n"
           "ORCL =\n"
           "  (DESCRIPTION =\n"
           "    (ADDRESS_LIST =\n"
           "      (ADDRESS = (PROTOCOL = TCP)(HOST = db1.example.com)(PORT = 1521))\n"
           "    )\n"
           "    (CONNECT_DATA = (SERVICE_NAME = orcl.example.com)) # trailing comment\n"
           "  )\n"
           "\n"
           "XE.WORLD, XE2 = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=localhost)(PORT=1521))(CONNECT_DATA=(SID=XE)))\n"
        << QStringList{"ORCL", "XE.WORLD", "XE2"} << false;
    QTest::newRow("crlf and tabs") << "A =\r\n\t(DESCRIPTION =\r\n\t(ADDRESS = (HOST = h))\r\n\t)\r\nB=(X)\r\n" << QStringList{"A", "B"} << false;
    QTest::newRow("comment with parens") << "A = (DESCRIPTION = # (unbalanced here\n (HOST = h))\n" << QStringList{"A"} << false;
    QTest::newRow("unbalanced then next entry") << "A = (DESCRIPTION = (HOST = h)\nB = (DESCRIPTION = (HOST = g))\n" << QStringList{"B"} << true;
    QTest::newRow("unbalanced at end") << "A = (X)\nB = (DESCRIPTION = ((" << QStringList{"A"} << true;
    QTest::newRow("missing equals") << "JUNK LINE\nC = (X)\n" << QStringList{"C"} << true;
    QTest::newRow("stray close paren") << ")\nD = (X)\n" << QStringList{"D"} << true;
    QTest::newRow("no value") << "E =\n" << QStringList{} << true;
    QTest::newRow("empty") << "" << QStringList{} << false;
    QTest::newRow("binary noise") << QString::fromLatin1("\x01\x02=((\xff\n=\n(") << QStringList{} << true;
}

void TestTnsNames::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, aliases);
    QFETCH(bool, errors);
    QStringList errs;
    QStringList got;
    for (const TTnsEntry &e : TOraServerEnumerator::ParseTnsNames(text, "tnsnames.ora", errs))
        got << e.Alias;
    QCOMPARE(got, aliases);
    QCOMPARE(!errs.isEmpty(), errors);
}

void TestTnsNames::includes()
{
    vorntest::ScratchDir dir;
    dir.write("sub/more.ora", "INC1 = (DESCRIPTION = (HOST = a))\nIFILE = ../tnsnames.ora\n");
    const QString main = dir.write("tnsnames.ora", "MAIN = (X)\nIFILE = sub/more.ora\nIFILE = missing.ora\nLAST = (Y)\n");
    QStringList errs;
    QStringList got;
    for (const TTnsEntry &e : TOraServerEnumerator::ReadTnsNamesFile(main, errs))
        got << e.Alias;
    QCOMPARE(got, (QStringList{"MAIN", "INC1", "LAST"}));
    QCOMPARE(errs.size(), 2); // the cycle back to the main file, and the missing file
    QVERIFY(errs.join(' ').contains("cycle"));
}

void TestTnsNames::tnsAdminFolder()
{
    const QByteArray old = qgetenv("TNS_ADMIN");
    qunsetenv("TNS_ADMIN");
    QCOMPARE(TOraServerEnumerator::TnsAdminDir("/opt/home"), QString("/opt/home/network/admin"));
    qputenv("TNS_ADMIN", "/etc/tns");
    QCOMPARE(TOraServerEnumerator::TnsAdminDir("/opt/home"), QString("/etc/tns"));
    if (old.isEmpty())
        qunsetenv("TNS_ADMIN");
    else
        qputenv("TNS_ADMIN", old);
}

void TestTnsNames::homes()
{
    vorntest::ScratchDir dir;
    dir.write("client19/lib/libclntsh.so.19.1", "");
    dir.write("dbhome/lib/libclntsh.so", "");
    dir.write("ic/instantclient_21_3/libclntsh.so.21.1", "");
    dir.write("nolib/lib/readme.txt", "");
    const QString oratab = dir.write("oratab", "# comment\nORCL:" + dir.file("dbhome").toUtf8() + ":N\nBAD:" + dir.file("nolib").toUtf8() + ":N\n");
    TOraHomeSources src;
    src.oracleHomeEnv = dir.file("client19");
    src.oratabPath = oratab;
    src.instantClientRoots = {dir.file("ic")};
    TOraHomes::Refresh(src);
    QStringList names;
    for (const TOraHome &h : TOraHomes::Homes())
        names << h.Name;
    QCOMPARE(names, (QStringList{"Embedded database", "client19", "dbhome", "instantclient_21_3"}));
    QCOMPARE(TOraHomes::DefaultHomeName(), QString("client19"));
    QCOMPARE(TOraHomes::FindHome("client19")->Version, QString("19.1"));
    QCOMPARE(TOraHomes::FindHome("instantclient_21_3")->Version, QString("21.1"));
    QCOMPARE(TOraHomes::DriverKindOf("Embedded database"), QString("embedded"));
    QCOMPARE(TOraHomes::DriverKindOf("dbhome"), QString("oci"));
    QVERIFY(TOraHomes::FindHome("dbhome")->ClientLibrary.endsWith("dbhome/lib/libclntsh.so"));
    TOraHomes::Refresh(TOraHomeSources{QString(), QString(), {}, QString()});
    QCOMPARE(TOraHomes::Count(), 1);
    QCOMPARE(TOraHomes::DefaultHomeName(), QString("Embedded database"));
}

QTEST_GUILESS_MAIN(TestTnsNames)
#include "tst_tnsnames.moc"
