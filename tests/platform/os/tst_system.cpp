// Operating-system services: folders, processes with argument lists, desktop editor commands,
// remote sessions, the machine-wide administrator values and the in-memory secret store.
#include "platform/os/FileLock.h"
#include "platform/os/Folders.h"
#include "platform/os/MachineSettings.h"
#include "platform/os/SecretStore.h"
#include "platform/os/System.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <memory>

#include <sys/stat.h>

// Checks the operating-system helpers against real files, processes and environment variables, so
// it needs a Unix-like system with /bin/sh and /bin/true. Several helpers depend on process-wide
// state: environment variables, the machine settings path and the installed secret store. A change
// to such state outlives the slot that made it, because the slots run one after another in the
// same process, which is why the environment tests save the values first. Files are made in
// scratch directories, and table-driven slots pair a _data function with the check that reads its
// rows.
class TestSystem : public QObject
{
    Q_OBJECT

private slots:
    // One holder at a time; a waiter gets the lock when the holder lets go, and the lock file
    // is gone after the last one.
    void fileLock()
    {
        vorntest::ScratchDir dir;
        const QString path = dir.path() + "/data.xml.lock";
        os::FileLock a(path), b(path);
        QCOMPARE(a.Lock(1000), os::FileLock::Result::Locked);
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(b.Lock(50), os::FileLock::Result::Busy);
        QVERIFY(!b.IsLocked());

        // Starts as Failed so that a thread that never ran cannot look like success. It is read
        // after wait has returned, when the thread no longer writes it.
        os::FileLock::Result waited = os::FileLock::Result::Failed;
        std::unique_ptr<QThread> waiter(QThread::create([&] { waited = b.Lock(10000); }));
        waiter->start();
        // Gives the thread time to block in Lock while a still holds the file. If it starts late,
        // it finds the lock free and the result is the same.
        QThread::msleep(100);
        a.Unlock();
        QVERIFY(waiter->wait(10000));
        QCOMPARE(waited, os::FileLock::Result::Locked);
        QCOMPARE(a.Lock(50), os::FileLock::Result::Busy);
        b.Unlock();
        QVERIFY(!QFileInfo::exists(path));

        // A lock file that cannot be created is Failed, which callers can tell from Busy.
        os::FileLock nowhere(dir.path() + "/missing/data.xml.lock");
        QCOMPARE(nowhere.Lock(50), os::FileLock::Result::Failed);
    }

    void privateTempFolder()
    {
        vorntest::ScratchDir dir;
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.path().toLocal8Bit());
        const QString tmp = os::PrivateTempFolder();
        // The variable is set back before the checks, because a failing check returns from the
        // function at once.
        qputenv("XDG_CACHE_HOME", saved);
        QCOMPARE(tmp, dir.path() + "/Brinvale12/tmp");
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(tmp).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void privateTempFolderRejectsForeignLink()
    {
        vorntest::ScratchDir dir;
        vorntest::ScratchDir elsewhere;
        // The parent is a real folder and tmp a link leading out of it. The helper must answer
        // with an empty path instead of following the link.
        QVERIFY(QDir().mkpath(dir.path() + "/Brinvale12"));
        QVERIFY(QFile::link(elsewhere.path(), dir.path() + "/Brinvale12/tmp"));
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", dir.path().toLocal8Bit());
        const QString tmp = os::PrivateTempFolder();
        qputenv("XDG_CACHE_HOME", saved);
        QVERIFY(tmp.isEmpty());
    }

    void dataFolders()
    {
        QVERIFY(!os::UserAppDataFolder().isEmpty());
        QVERIFY(!os::UserAppDataFolder().endsWith('/'));
        QCOMPARE(os::LocalAppDataFolder(), os::UserAppDataFolder());
        QVERIFY(!os::CommonAppDataFolder().isEmpty());
        QVERIFY(os::CommonAppDataFolder() != os::UserAppDataFolder());
    }

    void runProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("wait");
        QTest::addColumn<int>("result");
        // With wait the result is the exit code, without it 0 for a program that started; -1 means
        // that it could not be started, also when nothing waits.
        QTest::newRow("missing") << "/nonexistent/prog" << QStringList{} << true << -1;
        QTest::newRow("missing no wait") << "/nonexistent/prog" << QStringList{} << false << -1;
        QTest::newRow("exit code") << "/bin/sh" << QStringList{"-c", "exit 3"} << true << 3;
        QTest::newRow("detached") << "/bin/true" << QStringList{} << false << 0;
        QTest::newRow("empty") << "" << QStringList{} << true << -1;
    }

    void runProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, wait);
        QFETCH(int, result);
        QCOMPARE(os::RunProgram(program, args, wait), result);
    }

    void argumentsReachProgramUnchanged()
    {
        // A file name full of shell syntax arrives as one argument and runs nothing.
        vorntest::ScratchDir dir;
        const QString marker = dir.file("marker");
        // The arg call replaces all three %1 marks, so a shell that parsed this string could
        // create the marker through the separator, $() or the backquotes.
        const QString evil = QStringLiteral("a b; touch %1 $(touch %1) `touch %1` \"q\" 'x'").arg(marker);
        const QString out = dir.file("out");
        // After -c and the script, sh becomes $0, the string $1 and the output path $2. printf
        // adds no line end, so the file can be compared exactly.
        QCOMPARE(os::RunProgram("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", evil, out}, true), 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), evil);
        QVERIFY(!QFile::exists(marker));
    }

    void desktopExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("%F") << "gedit %F" << QStringList{"gedit", "/t/a b.sql"};
        QTest::newRow("%u") << "kate -b %u" << QStringList{"kate", "-b", "/t/a b.sql"};
        // Without a field code the file is added at the end. Its path has a space and must stay
        // one argument wherever it appears.
        QTest::newRow("no field code") << "xed" << QStringList{"xed", "/t/a b.sql"};
        QTest::newRow("quoted program") << "\"/opt/My Editor/ed\" --new %f"
                                        << QStringList{"/opt/My Editor/ed", "--new", "/t/a b.sql"};
        QTest::newRow("escape in quotes") << "\"a\\\"b\" %f" << QStringList{"a\"b", "/t/a b.sql"};
        QTest::newRow("other codes dropped") << "ed %i %c %k %f" << QStringList{"ed", "/t/a b.sql"};
        QTest::newRow("percent literal") << "ed --x=100%% %f" << QStringList{"ed", "--x=100%", "/t/a b.sql"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void desktopExec()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        QCOMPARE(os::SplitDesktopExec(exec, "/t/a b.sql"), expected);
    }

    void desktopDefaults()
    {
        vorntest::ScratchDir dir;
        // The second Exec belongs to another group and must not replace the one under Desktop
        // Entry.
        dir.write("data/applications/myedit.desktop",
                  "[Desktop Entry]\nName=My Editor\nExec=\"/opt/My Ed/ed\" --new %F\n[Desktop Action x]\nExec=wrong\n");
        dir.write("data/applications/other.desktop", "[Desktop Entry]\nExec=other %u\n");
        // For text/plain the first default has no desktop file, so the next one, myedit, is taken.
        // The added association names other, and would show if it were put before the defaults.
        dir.write("config/mimeapps.list", "[Added Associations]\ntext/plain=other.desktop;\n"
                                          "[Default Applications]\ntext/plain=missing.desktop;myedit.desktop;\n"
                                          "text/x-sql=other.desktop\n");
        const QList<QByteArray> vars{"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                     "XDG_CURRENT_DESKTOP"};
        QList<QByteArray> saved;
        for (const auto &v : vars)
            saved << qgetenv(v.constData());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
        // The system-wide search paths lead to a folder that does not exist, so programs installed
        // on the test machine cannot answer.
        qputenv("XDG_CONFIG_DIRS", (dir.path() + "/none").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (dir.path() + "/none").toLocal8Bit());
        qunsetenv("XDG_CURRENT_DESKTOP");

        QCOMPARE(os::DefaultApplicationExec("text/plain"), QString("\"/opt/My Ed/ed\" --new %F"));
        QCOMPARE(os::DefaultApplicationExec("text/x-sql"), QString("other %u"));
        QCOMPARE(os::DefaultApplicationExec("image/png"), QString());
        QCOMPARE(os::EditorCommandForFile("/t/a b.sql"), (QStringList{"/opt/My Ed/ed", "--new", "/t/a b.sql"}));

        // A desktop's own list comes first.
        dir.write("config/xfce-mimeapps.list", "[Default Applications]\ntext/plain=other.desktop\n");
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        QCOMPARE(os::DefaultApplicationExec("text/plain"), QString("other %u"));

        // qgetenv gives a null array for an unset variable, so unset ones are unset again and not
        // left as empty strings.
        for (int i = 0; i < vars.size(); ++i)
            saved[i].isNull() ? qunsetenv(vars[i].constData()) : qputenv(vars[i].constData(), saved[i]);
    }

    void editorFromEnvironment()
    {
        // A desktop default is preferred to the variables, so they can be tested only where there
        // is none.
        if (!os::DefaultApplicationExec("text/plain").isEmpty())
            QSKIP("the desktop has a default text editor");
        const QByteArray v = qgetenv("VISUAL"), e = qgetenv("EDITOR");
        // An empty VISUAL is passed over and EDITOR is used, split into program and options. Once
        // set, VISUAL wins, and its quotes keep the path with a space whole.
        qputenv("VISUAL", "");
        qputenv("EDITOR", "nano -w");
        QCOMPARE(os::EditorCommandForFile("/t/x.sql"), (QStringList{"nano", "-w", "/t/x.sql"}));
        qputenv("VISUAL", "\"/opt/my ed\"");
        QCOMPARE(os::EditorCommandForFile("/t/x.sql"), (QStringList{"/opt/my ed", "/t/x.sql"}));
        qputenv("VISUAL", "");
        qputenv("EDITOR", "");
        QVERIFY(os::EditorCommandForFile("/t/x.sql").isEmpty());
        qputenv("VISUAL", v);
        qputenv("EDITOR", e);
    }

    void remoteSession_data()
    {
        QTest::addColumn<QByteArray>("var");
        QTest::addColumn<bool>("remote");
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("ssh") << QByteArray("SSH_CONNECTION") << true;
        QTest::newRow("ssh client") << QByteArray("SSH_CLIENT") << true;
        QTest::newRow("xrdp") << QByteArray("XRDP_SESSION") << true;
    }

    void remoteSession()
    {
        QFETCH(QByteArray, var);
        QFETCH(bool, remote);
        const QList<QByteArray> vars{"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"};
        QList<QByteArray> saved;
        // The tests may themselves run over SSH, so the three variables are cleared before one is
        // set.
        for (const auto &v : vars) {
            saved << qgetenv(v.constData());
            qunsetenv(v.constData());
        }
        if (!var.isEmpty())
            qputenv(var.constData(), "1");
        QCOMPARE(os::IsRemoteSession(), remote);
        for (int i = 0; i < vars.size(); ++i)
            saved[i].isNull() ? qunsetenv(vars[i].constData()) : qputenv(vars[i].constData(), saved[i]);
    }

    void userAndVersion()
    {
        QVERIFY(!os::LoginUserName().isEmpty());
        QCOMPARE(os::ProgramVersion(), QStringLiteral(VORN_VERSION));
        QCOMPARE(os::ProgramDescription(), QStringLiteral("Vorn Free 12"));
        QCOMPARE(os::LibraryFileVersion(QCoreApplication::applicationFilePath()), os::ProgramVersion());
    }

    void libraryVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("version");
        QTest::newRow("versioned") << "libclntsh.so.12.1" << "" << "12.1";
        QTest::newRow("through link") << "libclntsh.so.19.1" << "libclntsh.so" << "19.1";
        QTest::newRow("unversioned") << "libfoo.so" << "" << "";
        QTest::newRow("not a library") << "notes.txt" << "" << "";
    }

    void libraryVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, link);
        QFETCH(QString, version);
        vorntest::ScratchDir dir;
        // The file holds a single letter, so the version can come from the name alone. For a link
        // it is the target's name that counts: libclntsh.so gives 19.1.
        QString path = dir.write(file, "x");
        if (!link.isEmpty()) {
            QVERIFY(QFile::link(path, dir.file(link)));
            path = dir.file(link);
        }
        QCOMPARE(os::LibraryFileVersion(path), version);
        // The name ends in a version, yet a file that does not exist gives none.
        QCOMPARE(os::LibraryFileVersion(dir.file("missing.so.1")), QString());
    }

    void machineSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("dflt");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no file") << QByteArray() << false << false;
        QTest::newRow("one") << QByteArray("[Restrictions]\ncannot reconnect=1\n") << false << true;
        QTest::newRow("true any case") << QByteArray("[restrictions]\nCannot Reconnect=True\n") << false << true;
        // The default is true here, so false can come from the stored 0 alone.
        QTest::newRow("zero") << QByteArray("[Restrictions]\ncannot reconnect=0\n") << true << false;
        QTest::newRow("other section") << QByteArray("[Other]\ncannot reconnect=1\n") << false << false;
        QTest::newRow("garbage value") << QByteArray("[Restrictions]\ncannot reconnect=maybe\n") << false << false;
    }

    void machineSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, dflt);
        QFETCH(bool, expected);
        vorntest::ScratchDir dir;
        // A null content stands for the missing file; the path then names a file that is not made.
        const QString file = content.isNull() ? dir.file("none.conf") : dir.write("VornFree.conf", content);
        os::SetMachineSettingsFileForTesting(file);
        QCOMPARE(os::ReadMachineBool("Restrictions", "cannot reconnect", dflt), expected);
        // Clears the override, which would otherwise stay set for the process; the standard path
        // is then in force again.
        os::SetMachineSettingsFileForTesting(QString());
        QCOMPARE(os::MachineSettingsFile(), QString("/etc/xdg/Brinvale/VornFree.conf"));
    }

    void memorySecretStore()
    {
        os::MemorySecretStore s;
        QVERIFY(s.IsAvailable());
        QVERIFY(!s.GetPassword("scott@orcl").has_value());
        QVERIFY(s.SetPassword("scott@orcl", "tiger"));
        QCOMPARE(s.GetPassword("scott@orcl").value(), QString("tiger"));
        // An empty password is a stored value, unlike no password at all.
        QVERIFY(s.SetPassword("scott@orcl", ""));
        QCOMPARE(s.GetPassword("scott@orcl").value(), QString(""));
        QVERIFY(s.DeletePassword("scott@orcl"));
        QVERIFY(s.DeletePassword("scott@orcl"));
        QVERIFY(!s.GetPassword("scott@orcl").has_value());

        // Built as unavailable, the store refuses the write, fills the error string and has
        // nothing to read.
        os::MemorySecretStore off(false);
        QString error;
        QVERIFY(!off.SetPassword("k", "v", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!off.GetPassword("k").has_value());
    }

    void installedSecretStore()
    {
        auto fake = std::make_unique<os::MemorySecretStore>();
        // Ownership moves away with std::move, so this pointer is kept to look inside the
        // installed store. It must not be used after the store is replaced at the end.
        auto *raw = fake.get();
        os::SetSecretStore(std::move(fake));
        QCOMPARE(&os::SecretStore(), static_cast<os::ISecretStore *>(raw));
        os::SecretStore().SetPassword("a", "b");
        QCOMPARE(raw->Count(), 1);
        os::SetSecretStore(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
