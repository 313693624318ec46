// Two processes on one database file: concurrent writers lose nothing, and a process that dies
// inside a transaction loses that transaction only. The program starts itself again as the child.
#include "EngineFixture.h"

#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <unistd.h>

using namespace enginetest;

namespace {

const char *kScript = R"(
CREATE USER W IDENTIFIED BY w;
GRANT CONNECT, RESOURCE TO W;
CREATE TABLE W.LOG_ROWS (ID NUMBER CONSTRAINT PK_LOG_ROWS PRIMARY KEY, TAG VARCHAR2(10) NOT NULL, N NUMBER NOT NULL,
  PAD VARCHAR2(4000));
CREATE SEQUENCE W.LOG_SEQ;
)";

std::unique_ptr<oda::IConnection> ConnectW(const QString &name) { return ConnectTo(name, QStringLiteral("w"), QStringLiteral("w")); }

void InsertRow(oda::IStatement &st, const QString &tag, int n, int padBytes)
{
    std::vector<oda::BindParam> params(3);
    params[0].name = QStringLiteral("TAG");
    params[0].value = tag;
    params[1].name = QStringLiteral("N");
    params[1].value = n;
    params[2].name = QStringLiteral("PAD");
    params[2].value = padBytes ? QVariant(QString(padBytes, QLatin1Char('a' + n % 26))) : QVariant();
    st.execute(params);
}

const QString kInsert = QStringLiteral("INSERT INTO LOG_ROWS (ID, TAG, N, PAD) VALUES (LOG_SEQ.NEXTVAL, :tag, :n, :pad)");

// Inserts count rows, committing after every commitEvery rows; returns the rows inserted.
void InsertLoop(oda::IConnection &c, const QString &tag, int count, int commitEvery)
{
    auto st = c.createStatement();
    st->prepare(kInsert);
    for (int i = 1; i <= count; ++i) {
        InsertRow(*st, tag, i, 0);
        if (i % commitEvery == 0)
            c.commit();
    }
    c.commit();
}

// The child: --child MODE FOLDER DB TAG COUNT [COMMITTED PAD]
int ChildMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7)
        return 2;
    const QString mode = a[2], tag = a[5];
    const int count = a[6].toInt();
    oda::embedded::SetDatabaseFolder(a[3]);
    oda::embedded::RegisterEmbeddedDriver();
    try {
        auto c = ConnectW(a[4]);
        std::fputs("go\n", stdout);
        std::fflush(stdout);
        if (mode == QLatin1String("insert")) {
            InsertLoop(*c, tag, count, 3);
            return 0;
        }
        // Crash modes: commit some rows, then die with more rows inserted and not committed.
        const int committed = a.value(7).toInt(), pad = a.value(8).toInt();
        auto st = c->createStatement();
        st->prepare(kInsert);
        for (int i = 1; i <= committed; ++i)
            InsertRow(*st, tag, i, pad);
        c->commit();
        for (int i = 1; i <= count; ++i)
            InsertRow(*st, tag + QStringLiteral("-lost"), i, pad);
        if (mode == QLatin1String("abort"))
            std::abort();
        _exit(3);
    } catch (const oda::EOraError &e) {
        std::fprintf(stderr, "child: %s\n", qPrintable(e.Message()));
        return 1;
    }
}

QString RawIntegrity(const QString &file)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    } else {
        out = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return out;
}

} // namespace

class tst_Processes : public QObject
{
    Q_OBJECT

private slots:
    void twoProcessesLoseNothing();
    void crashLosesOnlyItsTransaction_data();
    void crashLosesOnlyItsTransaction();

private:
    std::unique_ptr<QProcess> startChild(const QStringList &args, const vorntest::ScratchDir &dir, const QString &db)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        QStringList all{QStringLiteral("--child")};
        all << args.first() << dir.path() + QStringLiteral("/dbs") << db << args.mid(1);
        p->start(QCoreApplication::applicationFilePath(), all);
        if (!p->waitForStarted(60000))
            return nullptr;
        return p;
    }

    static bool waitForGo(QProcess &p)
    {
        while (!p.canReadLine()) {
            if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(60000))
                return p.canReadLine();
        }
        return p.readLine().trimmed() == "go";
    }
};

void tst_Processes::twoProcessesLoseNothing()
{
    vorntest::ScratchDir dir;
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("SHARED"), QString::fromUtf8(kScript), fastOptions());
    const int perProcess = 150;

    auto child = startChild({QStringLiteral("insert"), QStringLiteral("CHILD"), QString::number(perProcess)}, dir,
                            QStringLiteral("SHARED"));
    QVERIFY(child);
    QVERIFY2(waitForGo(*child), child->readAllStandardError().constData());
    auto c = ConnectW(QStringLiteral("SHARED"));
    InsertLoop(*c, QStringLiteral("PARENT"), perProcess, 3);
    QVERIFY(child->waitForFinished(300000));
    QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0, child->readAllStandardError().constData());

    auto check = ConnectW(QStringLiteral("SHARED"));
    QCOMPARE(rows(*check, "SELECT TAG, count(*), count(DISTINCT N), min(N), max(N) FROM LOG_ROWS GROUP BY TAG ORDER BY TAG"),
             (QStringList{"CHILD|150|150|1|150", "PARENT|150|150|1|150"}));
    // Every sequence number was handed out once.
    QCOMPARE(one(*check, "SELECT count(DISTINCT ID), max(ID) - min(ID) + 1 FROM LOG_ROWS"), QStringLiteral("300|300"));
    QCOMPARE(RawIntegrity(oda::embedded::DatabaseFile(QStringLiteral("SHARED"))), QStringLiteral("ok"));
}

void tst_Processes::crashLosesOnlyItsTransaction_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("committed");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("pad");
    QTest::newRow("abort, small transaction") << "abort" << 12 << 7 << 0;
    // Rows enough to spill the open transaction's pages into the write-ahead log before the crash.
    QTest::newRow("abort, spilled transaction") << "abort" << 30 << 1500 << 2000;
    QTest::newRow("_exit, spilled transaction") << "exit" << 5 << 1500 << 2000;
}

void tst_Processes::crashLosesOnlyItsTransaction()
{
    QFETCH(QString, mode);
    QFETCH(int, committed);
    QFETCH(int, lost);
    QFETCH(int, pad);
    vorntest::ScratchDir dir;
    oda::embedded::SetDatabaseFolder(dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("CRASH"), QString::fromUtf8(kScript), fastOptions());

    auto child = startChild({mode, QStringLiteral("C"), QString::number(lost), QString::number(committed), QString::number(pad)},
                            dir, QStringLiteral("CRASH"));
    QVERIFY(child);
    QVERIFY(child->waitForFinished(300000));
    const QByteArray err = child->readAllStandardError();
    QVERIFY2(child->readAllStandardOutput().startsWith("go"), err.constData());
    if (mode == QLatin1String("abort"))
        QVERIFY2(child->exitStatus() == QProcess::CrashExit, err.constData());
    else
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 3, err.constData());

    auto c = ConnectW(QStringLiteral("CRASH"));
    QCOMPARE(rows(*c, "SELECT TAG, count(*), min(N), max(N) FROM LOG_ROWS GROUP BY TAG"),
             (QStringList{QStringLiteral("C|%1|1|%1").arg(committed)}));
    if (pad)
        QCOMPARE(one(*c, "SELECT count(*) FROM LOG_ROWS WHERE LENGTH(PAD) = :len", {{"len", pad}}), QString::number(committed));
    // The database works on: a new transaction, the catalog, and the file itself.
    QCOMPARE(exec(*c, "INSERT INTO LOG_ROWS (ID, TAG, N) VALUES (LOG_SEQ.NEXTVAL, 'AFTER', 1)"), 1);
    c->commit();
    QCOMPARE(one(*c, "SELECT count(*) FROM LOG_ROWS"), QString::number(committed + 1));
    QCOMPARE(one(*c, "SELECT count(*) FROM USER_TABLES WHERE TABLE_NAME = 'LOG_ROWS'"), QStringLiteral("1"));
    c.reset();
    QCOMPARE(RawIntegrity(oda::embedded::DatabaseFile(QStringLiteral("CRASH"))), QStringLiteral("ok"));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return ChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Processes t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_processes.moc"
