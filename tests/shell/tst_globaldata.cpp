// The saved-connections file: round trips, encoding on disk, precedence, deletion, migration,
// damaged files, passwords in the secret store and concurrent writers.
#include "shell/base/GlobalData.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/OsError.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TProjSession session(const QString &server, const QString &user, const QString &password = QString(),
                     bool direct = false)
{
    TProjSession s;
    s.Server = server;
    s.Username = user;
    s.Password = password;
    s.Direct = direct;
    s.Connected = true;
    s.ServerVersion = QStringLiteral("12.2.0.1.0");
    return s;
}

struct Fixture
{
    vorntest::ScratchDir dir;
    std::unique_ptr<os::MemorySecretStore> store = std::make_unique<os::MemorySecretStore>();
    std::unique_ptr<TdmGlobal> dm;
    QStringList messages;

    Fixture() { reopen(); }
    void reopen()
    {
        dm = std::make_unique<TdmGlobal>(store.get(), dir.path());
        dm->OnUserMessage = [this](const QString &m) { messages << m; };
        dm->Now = [] { return QDateTime(QDate(2017, 3, 16), QTime(10, 20, 30)); };
    }
    void withoutStore()
    {
        store = std::make_unique<os::MemorySecretStore>(false);
        reopen();
    }
    void save(const TProjSession &s, bool savePassword = false, const QString &description = QString())
    {
        dm->ProjSaveConnection(s, QStringLiteral("Blue"), QString(), description, QString(),
                               QStringLiteral("OraHome"), true, savePassword);
    }
    QList<TRecentConnection> list()
    {
        QList<TRecentConnection> rows;
        dm->ProjFillGridView(rows);
        return rows;
    }
    void install(const QString &fixture)
    {
        const QString target = dm->ProjectsFileName();
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QVERIFY(QFile::copy(vorntest::testDataPath(QStringLiteral("projects/") + fixture), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
};

// A child process saving connections in a loop (see concurrentWriters).
int runChild(const QString &folder, const QString &id, int count)
{
    os::MemorySecretStore store;
    TdmGlobal dm(&store, folder);
    for (int i = 0; i < count; ++i) {
        const TProjSession s = session(QStringLiteral("srv"), QStringLiteral("U%1_%2").arg(id).arg(i));
        dm.ProjSaveConnection(s, QString(), QString(), QString(), QString(), QString(), false, false);
        dm.ProjSaveStringProperty(s, QStringLiteral("current_schema"), QStringLiteral("S%1").arg(i), false);
    }
    return 0;
}

// The cells of the first worksheet of an XLSX file: cell reference -> (type, text).
QMap<QString, QPair<QString, QString>> xlsxCells(const QString &file)
{
    auto unzip = [&](const QString &member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    QStringList shared;
    QDomDocument ss;
    ss.setContent(unzip(QStringLiteral("xl/sharedStrings.xml")));
    const QDomNodeList sis = ss.elementsByTagName(QStringLiteral("si"));
    for (int i = 0; i < sis.size(); ++i)
        shared << sis.at(i).toElement().text();
    QDomDocument sheet;
    sheet.setContent(unzip(QStringLiteral("xl/worksheets/sheet1.xml")));
    QMap<QString, QPair<QString, QString>> cells;
    const QDomNodeList cs = sheet.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < cs.size(); ++i) {
        const QDomElement c = cs.at(i).toElement();
        const QString t = c.attribute(QStringLiteral("t"), QStringLiteral("n"));
        QString v = c.firstChildElement(QStringLiteral("v")).text();
        if (t == QLatin1String("s"))
            v = shared.value(v.toInt());
        cells.insert(c.attribute(QStringLiteral("r")), {t, v});
    }
    return cells;
}

} // namespace

class TestGlobalData : public QObject
{
    Q_OBJECT
private slots:
    void newFileTree();
    void roundTrip_data();
    void roundTrip();
    void serverCaseFoldsUserCaseKept();
    void encodingOnDisk();
    void passwordInSecretStore();
    void passwordNotSaved();
    void noSecretStore();
    void legacyFile();
    void legacyPasswordMigrated();
    void scramblerRoundTrip();
    void precedence_data();
    void precedence();
    void propertyForUnknownUserSavesNothing();
    void propertyTagRejected();
    void propertyRewrittenOnlyWhenChanged_data();
    void propertyRewrittenOnlyWhenChanged();
    void userDefaults();
    void readsFollowTheFile();
    void deleteEntry_data();
    void deleteEntry();
    void migration();
    void damagedFile();
    void permissions();
    void styles();
    void gridStylesAppliedToGrid();
    void speedBarImages_data();
    void speedBarImages();
    void speedBarImagesDistinct();
    void excelExport();
    void excelExportWaitsForRunningQuery();
    void excelExportNames_data();
    void excelExportNames();
    void excelExportFeedback_data();
    void excelExportFeedback();
    void concurrentWriters();
};

void TestGlobalData::newFileTree()
{
    Fixture f;
    QVERIFY(!QFileInfo::exists(f.dm->ProjectsFileName()));
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott")));
    QDomDocument doc;
    QVERIFY(doc.setContent(readAll(f.dm->ProjectsFileName())));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Projects"));
    QVERIFY(root.firstChildElement(QStringLiteral("Global")).isNull());
    const QDomElement server = root.firstChildElement(QStringLiteral("Servers")).firstChildElement();
    QCOMPARE(server.tagName(), QStringLiteral("Server"));
    QCOMPARE(server.attribute(QStringLiteral("ConnectString")), QStringLiteral("ORCL"));
    QCOMPARE(server.firstChildElement(QStringLiteral("OracleVersion")).text(), QStringLiteral("12.2.0.1.0"));
    const QDomElement user = server.firstChildElement(QStringLiteral("Users")).firstChildElement();
    QCOMPARE(user.attribute(QStringLiteral("UserName")), QStringLiteral("Scott"));
    QCOMPARE(user.firstChildElement(QStringLiteral("Timestamp")).text(), QStringLiteral("16.03.2017 10:20:30"));
    QCOMPARE(user.firstChildElement(QStringLiteral("ConnectMode")).text(), QStringLiteral("normal"));
    QVERIFY(user.nextSiblingElement().isNull());
}

void TestGlobalData::roundTrip_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("listedServer");
    QTest::addColumn<QString>("listedUser");
    QTest::addColumn<QString>("listedHome");
    QTest::newRow("plain") << "orcl" << "Scott" << false << "ORCL" << "Scott" << "OraHome";
    QTest::newRow("local") << "" << "scott" << false << "<local>" << "scott" << "OraHome";
    QTest::newRow("os-identified") << "orcl" << "" << false << "ORCL" << "<os-identified>" << "OraHome";
    QTest::newRow("both empty") << "" << "" << false << "<local>" << "<os-identified>" << "OraHome";
    QTest::newRow("direct") << "host:1521/svc" << "hr" << true << "HOST:1521/SVC" << "hr" << "";
    QTest::newRow("quoted user") << "db" << "\"Mixed Case\"" << false << "DB" << "\"Mixed Case\"" << "OraHome";
    QTest::newRow("unicode") << "srv" << QString::fromUtf8("Jürgen") << false << "SRV"
                             << QString::fromUtf8("Jürgen") << "OraHome";
}

void TestGlobalData::roundTrip()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(bool, direct);
    Fixture f;
    f.save(session(server, user, QString(), direct), false, QStringLiteral("  my db  "));
    const auto rows = f.list();
    QCOMPARE(rows.size(), 1);
    QTEST(rows[0].Server, "listedServer");
    QTEST(rows[0].User, "listedUser");
    QTEST(rows[0].OracleHome, "listedHome");
    QCOMPARE(rows[0].ShortDescription, QStringLiteral("my db"));
    QCOMPARE(rows[0].ColorSchema, QStringLiteral("Blue"));
    QCOMPARE(rows[0].UseUnicode, QStringLiteral("true"));
    QCOMPARE(rows[0].OracleVersion, QStringLiteral("12.2.0.1.0"));
    QCOMPARE(rows[0].Timestamp, QDateTime(QDate(2017, 3, 16), QTime(10, 20, 30)));
    QVERIFY(!rows[0].HasSavedPassword);
}

void TestGlobalData::serverCaseFoldsUserCaseKept()
{
    Fixture f;
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott")));
    f.save(session(QStringLiteral("ORCL"), QStringLiteral("Scott")));
    f.save(session(QStringLiteral("Orcl"), QStringLiteral("SCOTT")));
    const auto rows = f.list();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].User, QStringLiteral("Scott"));
    QCOMPARE(rows[1].User, QStringLiteral("SCOTT"));
    QCOMPARE(readAll(f.dm->ProjectsFileName()).count("<Server "), 1);
}

void TestGlobalData::encodingOnDisk()
{
    Fixture f;
    f.save(session(QStringLiteral("host:1521/svc"), QStringLiteral("hr"), QString(), true), false,
           QStringLiteral("a b&<c>"));
    const QByteArray raw = readAll(f.dm->ProjectsFileName());
    QVERIFY2(raw.contains("ConnectString=\"HOST:1521&amp;#47;SVC\""), raw.constData());
    QVERIFY2(raw.contains("<ShortDescription>a&amp;#32;b&amp;#38;&amp;#60;c&amp;#62;</ShortDescription>"),
             raw.constData());
    QVERIFY(raw.contains("<Homex64/>") || raw.contains("<Homex64></Homex64>"));
    QVERIFY(raw.startsWith("<?xml"));
    // Every byte the program writes is ASCII.
    for (const char c : raw)
        QVERIFY(uchar(c) < 128);
}

void TestGlobalData::passwordInSecretStore()
{
    Fixture f;
    const QString secret = QStringLiteral("t1ger s3cret&\"");
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott"), secret), true);
    const QByteArray raw = readAll(f.dm->ProjectsFileName());
    QVERIFY(!raw.contains("t1ger"));
    QVERIFY(!raw.contains("s3cret"));
    QCOMPARE(f.store->Count(), 1);
    const auto rows = f.list();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].HasSavedPassword);
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("ORCL"), QStringLiteral("Scott")), secret);
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("ORCL"), QStringLiteral("SCOTT")), QString());
    QVERIFY(f.messages.isEmpty());
    // A local, os-identified entry is found by the texts of the list as well.
    f.save(session(QString(), QString(), QStringLiteral("pw")), true);
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("<local>"), QStringLiteral("<os-identified>")),
             QStringLiteral("pw"));
}

void TestGlobalData::passwordNotSaved()
{
    Fixture f;
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott"), QStringLiteral("tiger")), true);
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott"), QStringLiteral("tiger")), false);
    QCOMPARE(f.store->Count(), 0);
    QDomDocument doc;
    QVERIFY(doc.setContent(readAll(f.dm->ProjectsFileName())));
    const QDomElement pw = doc.elementsByTagName(QStringLiteral("Password")).at(0).toElement();
    QVERIFY(pw.text().isEmpty());
    QVERIFY(!pw.hasAttribute(QStringLiteral("Store")));
    QVERIFY(!f.list()[0].HasSavedPassword);
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("ORCL"), QStringLiteral("Scott")), QString());
}

void TestGlobalData::noSecretStore()
{
    Fixture f;
    f.withoutStore();
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott"), QStringLiteral("tiger")), true);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(QStringLiteral("not saved")));
    QVERIFY(!readAll(f.dm->ProjectsFileName()).contains("tiger"));
    QVERIFY(!f.list()[0].HasSavedPassword);
}

void TestGlobalData::legacyFile()
{
    Fixture f;
    f.install(QStringLiteral("legacy.xml"));
    const auto rows = f.list();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].Server, QStringLiteral("ORCL"));
    QCOMPARE(rows[0].User, QStringLiteral("SCOTT"));
    QCOMPARE(rows[0].UseUnicode, QStringLiteral("true")); // "Enforce"
    QCOMPARE(rows[0].ShortDescription, QStringLiteral("Sales data"));
    QCOMPARE(rows[0].OracleHome, QStringLiteral("OraClient11g_home1"));
    QCOMPARE(rows[0].OracleVersion, QStringLiteral("11.2.0.4.0"));
    QCOMPARE(rows[0].Timestamp, QDateTime(QDate(2017, 3, 16), QTime(10, 20, 30)));
    QVERIFY(rows[0].HasSavedPassword);
    QCOMPARE(rows[1].User, QStringLiteral("HR"));
    QCOMPARE(rows[1].ConnectMode, QStringLiteral("as sysdba"));
    QCOMPARE(rows[1].UseUnicode, QStringLiteral("true")); // "Automatic"
    QCOMPARE(rows[1].Timestamp, QDateTime(QDate(2016, 12, 1), QTime(8, 0, 0)));
    QCOMPARE(rows[2].Server, QStringLiteral("<local>"));
    QCOMPARE(rows[2].User, QStringLiteral("<os-identified>"));
    QVERIFY(!rows[2].Timestamp.isValid());
}

void TestGlobalData::legacyPasswordMigrated()
{
    Fixture f;
    f.install(QStringLiteral("legacy.xml"));
    const QString expected = QString::fromUtf8("tiger/Pässwort");
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("orcl"), QStringLiteral("SCOTT")), expected);
    QCOMPARE(f.store->Count(), 0); // reading moves nothing
    // The next save of any kind moves it into the store; the scrambled text is gone from the file.
    f.save(session(QStringLiteral("other"), QStringLiteral("x")));
    const QByteArray raw = readAll(f.dm->ProjectsFileName());
    QVERIFY(!raw.contains("&amp;#209;n"));
    QCOMPARE(f.store->Count(), 1);
    QCOMPARE(f.store->GetPassword(TdmGlobal::SecretKey(QStringLiteral("ORCL"), QStringLiteral("SCOTT"))), expected);
    QCOMPARE(f.dm->ProjGetSavedPassword(QStringLiteral("ORCL"), QStringLiteral("SCOTT")), expected);
    QVERIFY(f.list()[0].HasSavedPassword);

    // Without a store the old value stays where it is instead of being lost.
    Fixture g;
    g.withoutStore();
    g.install(QStringLiteral("legacy.xml"));
    g.dm->ProjSaveStringProperty(session(QStringLiteral("other"), QStringLiteral("x")),
                                 QStringLiteral("ScratchpadRoot"), QStringLiteral("/tmp"), false);
    QCOMPARE(g.dm->ProjGetSavedPassword(QStringLiteral("ORCL"), QStringLiteral("SCOTT")), expected);
}

void TestGlobalData::scramblerRoundTrip()
{
    auto *rng = QRandomGenerator::global();
    for (int n = 0; n < 200; ++n) {
        QByteArray b(rng->bounded(0, 300), Qt::Uninitialized);
        for (char &c : b)
            c = char(rng->bounded(256));
        const QByteArray s = TdmGlobal::ScrambleText(b);
        QCOMPARE(s.size(), b.size());
        QCOMPARE(TdmGlobal::UnscrambleText(s), b);
        if (b.size() > 4)
            QVERIFY(s != b);
    }
}

void TestGlobalData::precedence_data()
{
    QTest::addColumn<bool>("globalSet");
    QTest::addColumn<bool>("serverSet");
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<bool>("readGlobal");
    QTest::addColumn<bool>("readServer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user wins") << true << true << true << true << true << "user";
    QTest::newRow("server over global") << true << true << false << true << true << "server";
    QTest::newRow("server not read") << true << true << false << true << false << "global";
    QTest::newRow("global only") << true << false << false << true << true << "global";
    QTest::newRow("global not read") << true << false << false << false << true << "";
    QTest::newRow("nothing") << false << false << false << true << true << "";
    QTest::newRow("user without reads") << true << true << true << false << false << "user";
}

void TestGlobalData::precedence()
{
    QFETCH(bool, globalSet);
    QFETCH(bool, serverSet);
    QFETCH(bool, userSet);
    QFETCH(bool, readGlobal);
    QFETCH(bool, readServer);
    Fixture f;
    const TProjSession me = session(QStringLiteral("orcl"), QStringLiteral("Scott"));
    const TProjSession other = session(QStringLiteral("other"), QStringLiteral("Scott"));
    f.save(me);
    // Only a connection in the file saves values, its defaults included.
    f.save(other);
    const QString tag = QStringLiteral("ScratchpadRoot");
    // Values of another server and user never leak into this connection's answer.
    f.dm->ProjSaveStringProperty(session(QStringLiteral("orcl"), QStringLiteral("Jones")), tag,
                                 QStringLiteral("jones"), false);
    // A default is saved globally as well, so the server's goes first.
    if (serverSet)
        f.dm->ProjSaveStringProperty(me, tag, QStringLiteral(" server "), true);
    if (globalSet)
        f.dm->ProjSaveStringProperty(other, tag, QStringLiteral("global"), true);
    if (userSet)
        f.dm->ProjSaveStringProperty(me, tag, QStringLiteral("user"), false);
    else if (serverSet)
        f.dm->ProjSaveStringProperty(me, tag, QString(), false); // the user's own value stays empty
    QTEST(f.dm->ProjGetStringProperty(me, tag, readGlobal, readServer), "expected");
    // An unknown server gives the global value at most.
    QCOMPARE(f.dm->ProjGetStringProperty(session(QStringLiteral("nowhere"), QStringLiteral("Scott")), tag,
                                         readGlobal, readServer),
             (globalSet && readGlobal) ? QStringLiteral("global") : QString());
}

void TestGlobalData::propertyForUnknownUserSavesNothing()
{
    Fixture f;
    const TProjSession s = session(QStringLiteral("orcl"), QStringLiteral("Scott"));
    // Nothing in the file: nothing is written, not even the defaults.
    f.dm->ProjSaveStringProperty(s, QStringLiteral("current_schema"), QStringLiteral("HR"), true);
    QVERIFY(f.list().isEmpty());
    QCOMPARE(f.dm->ProjGetStringProperty(s, QStringLiteral("current_schema"), true, true), QString());

    // An entry removed (from the connect dialog of another instance) does not come back as a
    // row without a timestamp when the running session saves its schema.
    f.save(s);
    QVERIFY(f.dm->ProjDeleteEntry(QStringLiteral("Scott"), QStringLiteral("ORCL")));
    QFile file(f.dm->ProjectsFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    f.dm->ProjSaveStringProperty(s, QStringLiteral("current_schema"), QStringLiteral("HR"), false);
    QVERIFY(f.list().isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestGlobalData::propertyTagRejected()
{
    Fixture f;
    const TProjSession s = session(QStringLiteral("orcl"), QStringLiteral("Scott"));
    for (const char *tag : {"", "a b", "<x>", "1abc"})
        QVERIFY_THROWS_EXCEPTION(EErrorMessage,
                                 f.dm->ProjSaveStringProperty(s, QString::fromLatin1(tag), QStringLiteral("v"), true));
    QVERIFY(!QFileInfo::exists(f.dm->ProjectsFileName()));
}

void TestGlobalData::propertyRewrittenOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("entry"); // the server element of the file as it is
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("rewritten");
    const QString user =
        QStringLiteral("<Server ConnectString=\"ORCL\"><Users><User UserName=\"Scott\">%1</User>"
                       "</Users></Server>");
    QTest::newRow("held") << user.arg(QStringLiteral("<current_schema>HR</current_schema>")) << "HR" << false;
    QTest::newRow("held among others")
        << user.arg(QStringLiteral("<ColorSchema>1</ColorSchema><current_schema>HR</current_schema><x/>"))
        << "HR" << false;
    QTest::newRow("held, encoded") << user.arg(QStringLiteral("<current_schema>A&amp;#38;B</current_schema>"))
                                   << "A&B" << false;
    QTest::newRow("empty held") << user.arg(QStringLiteral("<current_schema/>")) << "" << false;
    QTest::newRow("other value") << user.arg(QStringLiteral("<current_schema>SYS</current_schema>")) << "HR"
                                 << true;
    QTest::newRow("value in other case")
        << user.arg(QStringLiteral("<current_schema>hr</current_schema>")) << "HR" << true;
    QTest::newRow("emptied") << user.arg(QStringLiteral("<current_schema>HR</current_schema>")) << "" << true;
    QTest::newRow("no element") << user.arg(QString()) << "HR" << true;
    QTest::newRow("empty, no element") << user.arg(QString()) << "" << true;
    QTest::newRow("as CDATA") << user.arg(QStringLiteral("<current_schema><![CDATA[HR]]></current_schema>"))
                              << "HR" << true;
    QTest::newRow("text and element")
        << user.arg(QStringLiteral("<current_schema>HR<b/></current_schema>")) << "HR" << true;
    QTest::newRow("server key in lower case")
        << QStringLiteral("<Server ConnectString=\"orcl\"><Users><User UserName=\"Scott\"><current_schema>HR"
                          "</current_schema></User></Users></Server>")
        << "HR" << true;
    QTest::newRow("user of other case")
        << QStringLiteral("<Server ConnectString=\"ORCL\"><Users><User UserName=\"SCOTT\"><current_schema>HR"
                          "</current_schema></User></Users></Server>")
        << "HR" << false;
    QTest::newRow("no user") << QStringLiteral("<Server ConnectString=\"ORCL\"/>") << "HR" << false;
    QTest::newRow("no server") << QString() << "HR" << false;
}

void TestGlobalData::propertyRewrittenOnlyWhenChanged()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QFETCH(bool, rewritten);
    Fixture f;
    const QString file = f.dm->ProjectsFileName();
    QDir().mkpath(QFileInfo(file).path());
    const QByteArray before =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Projects><Servers>%1"
                       "</Servers></Projects>\n")
            .arg(entry)
            .toUtf8();
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(before);
    }
    struct stat st0 = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st0), 0);
    const TProjSession s = session(QStringLiteral("orcl"), QStringLiteral("Scott"));
    f.dm->ProjSaveStringProperty(s, QStringLiteral("current_schema"), value, false);
    // A user the file does not hold gets no entry: nothing is saved for it.
    const bool held = entry.contains(QLatin1String("UserName=\"Scott\""));
    QCOMPARE(f.dm->ProjGetStringProperty(s, QStringLiteral("current_schema"), false, false),
             held ? value : QString());
    struct stat st1 = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st1), 0);
    // A save replaces the file by a new one; an unchanged entry leaves the very file alone.
    QCOMPARE(st1.st_ino != st0.st_ino, rewritten);
    if (!rewritten)
        QCOMPARE(readAll(file), before);
    QVERIFY(f.messages.isEmpty());
}

void TestGlobalData::userDefaults()
{
    Fixture f;
    f.install(QStringLiteral("legacy.xml"));
    QString color = QStringLiteral("keep"), bitmap = QStringLiteral("keep"), descr = QStringLiteral("keep"),
            ident = QStringLiteral("keep"), home = QStringLiteral("keep");
    bool unicode = true;
    QVERIFY(f.dm->ProjGetUserDefaults(QStringLiteral("orcl"), QStringLiteral("SCOTT"), color, bitmap, descr, ident,
                                      home, unicode));
    QCOMPARE(color, QStringLiteral("Green"));
    QCOMPARE(bitmap, QString());
    QCOMPARE(descr, QStringLiteral("Sales data"));
    QCOMPARE(ident, QString());
    QCOMPARE(home, QStringLiteral("OraClient11g_home1"));
    QVERIFY(!unicode); // "Enforce" is not true here
    // Unknown user: the server's values.
    QVERIFY(f.dm->ProjGetUserDefaults(QStringLiteral("ORCL"), QStringLiteral("nobody"), color, bitmap, descr,
                                      ident, home, unicode));
    QCOMPARE(color, QStringLiteral("Blue"));
    QCOMPARE(bitmap, QStringLiteral("C:\\pics\\sky.jpg"));
    QCOMPARE(ident, QStringLiteral("Prod"));
    QVERIFY(unicode);
    // Unknown server: colour and picture cleared, the rest as passed in.
    descr = QStringLiteral("keep");
    QVERIFY(!f.dm->ProjGetUserDefaults(QStringLiteral("nowhere"), QStringLiteral("SCOTT"), color, bitmap, descr,
                                       ident, home, unicode));
    QCOMPARE(color, QString());
    QCOMPARE(bitmap, QString());
    QCOMPARE(descr, QStringLiteral("keep"));
}

// Reads share one parse of the file while it stays the same; any change of it shows at the next read.
void TestGlobalData::readsFollowTheFile()
{
    Fixture f;
    f.save(session(QStringLiteral("ORCL"), QStringLiteral("SCOTT")));
    const TProjSession scott = session(QStringLiteral("ORCL"), QStringLiteral("SCOTT"));
    const QString tag = QStringLiteral("current_schema");
    f.dm->ProjSaveStringProperty(scott, tag, QStringLiteral("AAAA"), false);
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QStringLiteral("AAAA"));

    const QString file = f.dm->ProjectsFileName();
    const auto rewrite = [&](const QByteArray &from, const QByteArray &to, bool inPlace) {
        QByteArray bytes = readAll(file);
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
        const QDateTime before = QFileInfo(file).lastModified();
        if (!inPlace)
            QVERIFY(QFile::remove(file));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
        out.close();
        // Whatever the clock's step, the time differs from the one read before.
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(out.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    };
    // Another program edits the file in place without changing its size...
    rewrite("AAAA", "BBBB", true);
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QStringLiteral("BBBB"));
    // ...or writes a new one.
    rewrite("BBBB", "CCCCC", false);
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QStringLiteral("CCCCC"));

    // A property save works on its own copy: what it compares and refuses leaves the reads alone.
    f.dm->ProjSaveStringProperty(scott, QStringLiteral("ColorSchema"), QStringLiteral("Red"), false);
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QStringLiteral("CCCCC"));
    QCOMPARE(f.dm->ProjGetStringProperty(scott, QStringLiteral("ColorSchema"), false, false), QStringLiteral("Red"));
    f.dm->ProjSaveStringProperty(scott, tag, QStringLiteral("CCCCC"), false); // the same value: no write
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QStringLiteral("CCCCC"));
    QCOMPARE(readAll(file).count("CCCCC"), 1);

    // A file gone since the last read is not read from memory.
    QVERIFY(QFile::remove(file));
    QCOMPARE(f.dm->ProjGetStringProperty(scott, tag, false, false), QString());
}

void TestGlobalData::deleteEntry_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("remaining"); // server/user of the rows left
    QTest::newRow("one of two") << "HR" << "orcl" << true << QStringList{"ORCL/SCOTT", "<local>/<os-identified>"};
    QTest::newRow("local by marker") << "<os-identified>" << "<local>" << true
                                     << QStringList{"ORCL/SCOTT", "ORCL/HR"};
    QTest::newRow("local by name") << "XXX" << "<local>" << true << QStringList{"ORCL/SCOTT", "ORCL/HR"};
    QTest::newRow("user case") << "scott" << "ORCL" << false
                               << QStringList{"ORCL/SCOTT", "ORCL/HR", "<local>/<os-identified>"};
    QTest::newRow("unknown server") << "SCOTT" << "nowhere" << false
                                    << QStringList{"ORCL/SCOTT", "ORCL/HR", "<local>/<os-identified>"};
}

void TestGlobalData::deleteEntry()
{
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(QStringList, remaining);
    Fixture f;
    f.install(QStringLiteral("legacy.xml"));
    QTEST(f.dm->ProjDeleteEntry(user, server), "removed");
    QStringList left;
    for (const auto &r : f.list())
        left << r.Server + QLatin1Char('/') + r.User;
    QCOMPARE(left, remaining);
    // The last user of a server takes the server element with it.
    if (server == QLatin1String("<local>"))
        QVERIFY(!readAll(f.dm->ProjectsFileName()).contains("ConnectString=\"XXX\""));
}

void TestGlobalData::migration()
{
    {   // Only the old file: copied once.
        vorntest::ScratchDir dir;
        const QByteArray old = readAll(vorntest::testDataPath(QStringLiteral("projects/legacy.xml")));
        dir.write(QStringLiteral("Brinvale11/Projects/BVProjects.XML"), old);
        os::MemorySecretStore store;
        TdmGlobal dm(&store, dir.path());
        QCOMPARE(readAll(dm.ProjectsFileName()), old);
        QList<TRecentConnection> rows;
        dm.ProjFillGridView(rows);
        QCOMPARE(rows.size(), 3);
    }
    {   // Both files: the new one is kept.
        vorntest::ScratchDir dir;
        dir.write(QStringLiteral("Brinvale11/Projects/BVProjects.XML"), "<Projects/>");
        const QString newer = dir.write(QStringLiteral("Brinvale12/Projects/BVProjects.XML"), "<Projects><Servers/></Projects>");
        os::MemorySecretStore store;
        TdmGlobal dm(&store, dir.path());
        QCOMPARE(readAll(newer), QByteArray("<Projects><Servers/></Projects>"));
    }
    {   // An unreadable old file is ignored.
        vorntest::ScratchDir dir;
        const QString old = dir.write(QStringLiteral("Brinvale11/Projects/BVProjects.XML"), "<Projects/>");
        QFile::setPermissions(old, QFileDevice::Permissions());
        os::MemorySecretStore store;
        TdmGlobal dm(&store, dir.path());
        if (::geteuid() != 0)
            QVERIFY(!QFileInfo::exists(dm.ProjectsFileName()));
        QList<TRecentConnection> rows;
        dm.ProjFillGridView(rows);
        QVERIFY(rows.isEmpty());
    }
}

void TestGlobalData::damagedFile()
{
    Fixture f;
    f.install(QStringLiteral("malformed.xml"));
    const QByteArray damaged = readAll(f.dm->ProjectsFileName());
    QVERIFY(f.list().isEmpty());
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(QStringLiteral("damaged")));
    const QStringList backups = QDir(QFileInfo(f.dm->ProjectsFileName()).path())
                                    .entryList({QStringLiteral("BVProjects.XML.damaged-*")}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readAll(QFileInfo(f.dm->ProjectsFileName()).path() + QLatin1Char('/') + backups[0]), damaged);
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott")));
    QCOMPARE(f.list().size(), 1);
    QCOMPARE(f.messages.size(), 1);
}

void TestGlobalData::permissions()
{
    Fixture f;
    f.save(session(QStringLiteral("orcl"), QStringLiteral("Scott")));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(f.dm->ProjectsFileName()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(f.dm->ProjectsFileName()).path()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TestGlobalData::styles()
{
    Fixture f;
    QCOMPARE(f.dm->Styles().size(), 18);
    QCOMPARE(f.dm->Style(QStringLiteral("cxStyleOdd")).Background, std::optional<QColor>(QColor(0xF4, 0xF5, 0xFD)));
    QCOMPARE(f.dm->Style(QStringLiteral("cxStyleEven")).Font->pixelSize(), 11);
    QVERIFY(f.dm->Style(QStringLiteral("cxStyleTitleRequiredKeyField")).Font->bold());
    QVERIFY(f.dm->Style(QStringLiteral("cxStyleTitleRequiredKeyField")).Font->underline());
    QVERIFY(!f.dm->Style(QStringLiteral("cxStyleLookupKeyCol")).TextColor.has_value());
    QCOMPARE(f.dm->TreeLevelStyle(0).Name, QStringLiteral("cxStyleTree1"));
    QCOMPARE(f.dm->TreeLevelStyle(5).Name, QStringLiteral("cxStyleTree6"));
    QCOMPARE(f.dm->TreeLevelStyle(6).Name, QStringLiteral("cxStyleTree1"));
    QCOMPARE(f.dm->TreeLevelStyle(6).Background, std::optional<QColor>(QColor(0xFF, 0xF2, 0xF2)));
}

void TestGlobalData::gridStylesAppliedToGrid()
{
    Fixture f;
    const TGridStyles st = f.dm->GridStyles();
    QCOMPARE(st.cxStyleOdd, QColor(0xF4, 0xF5, 0xFD));
    QCOMPARE(st.cxStyleEven, *f.dm->Style(QStringLiteral("cxStyleEven")).Background);
    QCOMPARE(st.cxStyleInactive, *f.dm->Style(QStringLiteral("cxStyleInactive")).Background);
    // The required-field style sets no colour: the grid's text colour, so the caption is still marked.
    QVERIFY(st.cxStyleTitleRequiredField.isValid());
    QCOMPARE(st.cxStyleTitleRequiredField, QGuiApplication::palette().color(QPalette::Text));

    vgrid::DataGrid grid;
    StyleTableView(&grid, true, &st);
    QCOMPARE(grid.options().evenColor, st.cxStyleEven);
    QCOMPARE(grid.options().oddColor, st.cxStyleOdd);
    QCOMPARE(grid.options().inactiveSelectionColor, st.cxStyleInactive);
    QVERIFY(grid.options().evenColor != grid.options().oddColor);
}

void TestGlobalData::speedBarImages_data()
{
    QTest::addColumn<int>("image");
    QTest::newRow("object type table") << 0;
    QTest::newRow("object type view") << 1;
    QTest::newRow("tab Tables") << 2;
    QTest::newRow("tab Views") << 3;
    QTest::newRow("print") << 4;
    QTest::newRow("spreadsheet export") << 5;
    QTest::newRow("edit file") << 6;
    QTest::newRow("explore folder") << 7;
    for (int i = 0; i <= 9; ++i)
        QTest::addRow("bookmark %d", i) << 13 + i;
    QTest::newRow("load workset") << 45;
    QTest::newRow("save workset") << 46;
    QTest::newRow("connect") << 79;
    QTest::newRow("sql, repository node") << 94;
    QTest::newRow("commit") << 154;
    QTest::newRow("rollback") << 155;
    QTest::newRow("data browser") << 171;
    QTest::newRow("create sync range") << 180;
    QTest::newRow("remove sync range") << 182;
    QTest::newRow("refresh") << 192;
}

void TestGlobalData::speedBarImages()
{
    QFETCH(int, image);
    Fixture f;
    QCOMPARE(f.dm->ilSpeedBarCount(), 193);
    QVERIFY(TdmGlobal::ilSpeedBarUsedImages().contains(image));
    const QIcon icon = f.dm->ilSpeedBar(image);
    QVERIFY(!icon.isNull());
    const QImage img = icon.pixmap(16, 16).toImage();
    QCOMPARE(img.size(), QSize(16, 16));
    int painted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            painted += qAlpha(img.pixel(x, y)) > 0;
    QVERIFY2(painted >= 12, qPrintable(QString::number(painted)));
    QVERIFY(f.dm->ilSpeedBar(-1).isNull());
    QVERIFY(f.dm->ilSpeedBar(193).isNull());
    QVERIFY(f.dm->ilSpeedBar(8).isNull()); // nothing uses it
}

void TestGlobalData::speedBarImagesDistinct()
{
    Fixture f;
    QHash<QByteArray, int> seen;
    for (int i : TdmGlobal::ilSpeedBarUsedImages()) {
        const QImage img = f.dm->ilSpeedBar(i).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
        QVERIFY2(!seen.contains(bytes), qPrintable(QStringLiteral("%1 looks like %2").arg(i).arg(seen.value(bytes))));
        seen.insert(bytes, i);
    }
}

void TestGlobalData::excelExport()
{
    Fixture f;
    vorntest::ScratchDir out;
    QStringList opened;
    f.dm->ExportFolder = [&] { return out.path(); };
    f.dm->OpenPath = [&](const QString &p) {
        opened << p;
        return false; // no viewer: the folder is opened instead
    };
    QStandardItemModel model(0, 7);
    model.setHorizontalHeaderLabels({"EMPNO", "ENAME", "PASSWORD", "BIG", "SAL", "HIREDATE", "ACTIVE"});
    auto addRow = [&](const QList<QVariant> &values) {
        QList<QStandardItem *> items;
        for (const QVariant &v : values) {
            auto *it = new QStandardItem;
            it->setData(v, Qt::EditRole);
            items << it;
        }
        model.appendRow(items);
    };
    addRow({7369, "SMITH", "tiger", qlonglong(1234567890123456789LL), 800.5, QDate(1980, 12, 17), true});
    addRow({7499, QVariant(), "lion", qlonglong(123456789012345LL), -1600.0, QDateTime(QDate(1981, 2, 20), QTime(8, 30)), false});
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(2, true);
    view.horizontalHeader()->moveSection(1, 0); // ENAME shown first
    const QString file = f.dm->ExcelExport(&view, QStringLiteral("EMP"));
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("EMP_20170316102030.xlsx"));
    QCOMPARE(opened, (QStringList{file, QFileInfo(file).absolutePath()}));
    const auto cells = xlsxCells(file);
    QCOMPARE(cells.value("A1").second, QStringLiteral("ENAME"));
    QCOMPARE(cells.value("B1").second, QStringLiteral("EMPNO"));
    QCOMPARE(cells.value("C1").second, QStringLiteral("BIG"));
    QVERIFY(!cells.contains("G1")); // six visible columns
    for (const auto &c : cells)
        QVERIFY(c.second != QLatin1String("tiger") && c.second != QLatin1String("PASSWORD"));
    QCOMPARE(cells.value("A2"), qMakePair(QStringLiteral("s"), QStringLiteral("SMITH")));
    QCOMPARE(cells.value("B2"), qMakePair(QStringLiteral("n"), QStringLiteral("7369")));
    QCOMPARE(cells.value("C2"), qMakePair(QStringLiteral("s"), QStringLiteral("1234567890123456789")));
    QCOMPARE(cells.value("C3"), qMakePair(QStringLiteral("n"), QStringLiteral("123456789012345")));
    QCOMPARE(cells.value("D2"), qMakePair(QStringLiteral("n"), QStringLiteral("800.5")));
    QCOMPARE(cells.value("D3"), qMakePair(QStringLiteral("n"), QStringLiteral("-1600")));
    QCOMPARE(cells.value("E2").first, QStringLiteral("n")); // dates are serial numbers
    QCOMPARE(cells.value("E2").second.toDouble(), 29572.0);
    QVERIFY(qAbs(cells.value("E3").second.toDouble() - (29637.0 + 8.5 / 24)) < 1e-6);
    QCOMPARE(cells.value("F2"), qMakePair(QStringLiteral("b"), QStringLiteral("1")));
    QVERIFY(!cells.contains("A3")); // NULL stays blank
    // The same second again: a new file, the first one kept.
    const QString second = f.dm->ExcelExport(&view, QStringLiteral("EMP"));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("EMP_20170316102030_1.xlsx"));
    QVERIFY(QFileInfo::exists(file));
}

// A grid whose non-blocking query is still fetching: the export waits for every row.
void TestGlobalData::excelExportWaitsForRunningQuery()
{
    Fixture f;
    vorntest::ScratchDir out;
    f.dm->ExportFolder = [&] { return out.path(); };
    f.dm->OpenPath = [](const QString &) { return true; };
    oda::embedded::SetDatabaseFolder(out.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    QString script = QStringLiteral("CREATE USER U1 IDENTIFIED BY p1;\nGRANT CONNECT, RESOURCE TO U1;\n"
                                    "CREATE TABLE U1.T (ID NUMBER(4));\n");
    for (int i = 1; i <= 120; ++i)
        script += QStringLiteral("INSERT INTO U1.T VALUES (%1);\n").arg(i);
    oda::TOraSession session;
    try {
        oda::embedded::CreateDatabase(QStringLiteral("EXPORTDB"), script);
        session.SetDriverKind(QStringLiteral("embedded"));
        session.SetServer(QStringLiteral("EXPORTDB"));
        session.SetUsername(QStringLiteral("U1"));
        session.SetPassword(QStringLiteral("p1"));
        session.Connect();
    } catch (const oda::EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    oda::TOraQuery q;
    q.SetSession(&session);
    q.SetSQLText(QStringLiteral("SELECT ID FROM U1.T ORDER BY ID"));
    q.SetNonBlocking(true);
    q.SetFetchRows(25);
    vgrid::OdaGridSource src(&q);
    vgrid::DataGrid grid;
    grid.setDataSource(&src);
    src.setBusyWaiter([](const std::function<bool()> &running) {
        while (running())
            QTest::qWait(5);
        return true;
    });
    q.Open();
    QVERIFY(q.Executing());
    const QString file = f.dm->ExcelExport(grid.view(), QStringLiteral("T"));
    const auto cells = xlsxCells(file);
    QCOMPARE(cells.value("A1").second, QStringLiteral("ID"));
    QCOMPARE(cells.value("A121"), qMakePair(QStringLiteral("n"), QStringLiteral("120")));
    QVERIFY(!cells.contains("A122"));
    q.Close();
}

void TestGlobalData::excelExportNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty") << "" << "20170316102030.xlsx";
    QTest::newRow("path parts removed") << "../../etc/passwd" << "etcpasswd_20170316102030.xlsx";
    QTest::newRow("quoted name") << "My Table" << "My Table_20170316102030.xlsx";
}

void TestGlobalData::excelExportNames()
{
    QFETCH(QString, name);
    Fixture f;
    vorntest::ScratchDir out;
    f.dm->ExportFolder = [&] { return out.path(); };
    f.dm->OpenPath = [](const QString &) { return true; };
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    const QString file = f.dm->ExcelExport(&view, name);
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
    QTEST(QFileInfo(file).fileName(), "fileName");
    QVERIFY(QFileInfo(file).size() > 0);
}

void TestGlobalData::excelExportFeedback_data()
{
    QTest::addColumn<bool>("viewer");       // a program opens the file
    QTest::addColumn<bool>("folderWanted"); // the answer to the offer of the folder
    QTest::addColumn<QStringList>("opened"); // "file", "folder"
    QTest::newRow("opened") << true << true << QStringList{"file"};
    QTest::newRow("no viewer, folder opened") << false << true << QStringList{"file", "folder"};
    QTest::newRow("no viewer, folder declined") << false << false << QStringList{"file"};
}

// The user hears where the file went, what was cut to a cell's size, and that nothing opened it.
void TestGlobalData::excelExportFeedback()
{
    QFETCH(bool, viewer);
    QFETCH(bool, folderWanted);
    Fixture f;
    vorntest::ScratchDir out;
    QStringList opened, asked;
    f.dm->ExportFolder = [&] { return out.path(); };
    f.dm->OnUserQuestion = [&](const QString &q) {
        asked << q;
        return folderWanted;
    };
    QString fileName;
    f.dm->OpenPath = [&](const QString &p) {
        opened << (p == fileName ? QStringLiteral("file") : QStringLiteral("folder"));
        return viewer;
    };
    fileName = out.path() + QStringLiteral("/LONG_20170316102030.xlsx");
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"ID", "TXT"});
    const QString big = QString(40000, QLatin1Char('x'));
    const QString exact = QString(32767, QLatin1Char('y'));
    for (const QString &t : {big, exact, QStringLiteral("short")})
        model.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(t)});
    QTableView view;
    view.setModel(&model);
    const QString file = f.dm->ExcelExport(&view, QStringLiteral("LONG"));
    QCOMPARE(file, fileName);
    const auto cells = xlsxCells(file);
    QCOMPARE(cells.value("B2").second, big.left(32767));
    QCOMPARE(cells.value("B3").second, exact);
    QCOMPARE(cells.value("B4").second, QStringLiteral("short"));
    QTEST(opened, "opened");
    QCOMPARE(asked.size(), viewer ? 0 : 1);
    if (!viewer)
        QVERIFY(asked.first().contains(file));
    const QString all = f.messages.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("1 cell(s) held more than 32767 characters")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("The spreadsheet was written to \"%1\".").arg(file)), qPrintable(all));
}

void TestGlobalData::concurrentWriters()
{
    vorntest::ScratchDir dir;
    const int count = 25;
    QList<QProcess *> children;
    for (const char *id : {"A", "B"}) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), dir.path(), QString::fromLatin1(id), QString::number(count)});
        QVERIFY(p->waitForStarted());
        children << p;
    }
    for (QProcess *p : children) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    os::MemorySecretStore store;
        TdmGlobal dm(&store, dir.path());
    QDomDocument doc;
    QVERIFY(doc.setContent(readAll(dm.ProjectsFileName())));
    QList<TRecentConnection> rows;
    dm.ProjFillGridView(rows);
    QCOMPARE(rows.size(), 2 * count);
    for (const char *id : {"A", "B"})
        for (int i = 0; i < count; ++i)
            QCOMPARE(dm.ProjGetStringProperty(session(QStringLiteral("SRV"), QStringLiteral("U%1_%2")
                                                                                  .arg(QLatin1String(id))
                                                                                  .arg(i)),
                                              QStringLiteral("current_schema"), false, false),
                     QStringLiteral("S%1").arg(i));
    QVERIFY(!QFileInfo::exists(dm.ProjectsFileName() + QStringLiteral(".lock")));
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QApplication app(argc, argv);
    TestGlobalData tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_globaldata.moc"
