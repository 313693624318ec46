// The settings store back end: key existence, typed values, case-insensitive names that keep
// their spelling, and names with any character.
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Checks that a case-insensitive tree of keys and typed values survives in one JSON file, and that
// the file is touched no more than needed. Each test starts in a new scratch folder, set as the
// user path that store objects share, so separate SettingsStore objects with the same name work on
// the same file. WriteBatch holds writes back until the outermost batch ends, and ReadSnapshot
// holds back outside changes until the outermost snapshot ends. Tests change the file directly
// with QFile to play another program, and set its modification time back to see whether a write
// took place.
class TestSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> m_dir;

private slots:
    // Qt Test calls this before each test function and each data row. The static user path
    // outlives the test, so it must be pointed at the new folder each time.
    void init()
    {
        m_dir = std::make_unique<vorntest::ScratchDir>();
        os::SettingsStore::SetUserPath(m_dir->path());
    }

    void fileLocation()
    {
        // A store made without a name uses 12, so it and a store made with 12 share one file;
        // seesChangesMadeOutside relies on this.
        QCOMPARE(os::SettingsStore().FileName(), m_dir->path() + "/Brinvale/12.json");
        QCOMPARE(os::SettingsStore("11").FileName(), m_dir->path() + "/Brinvale/11.json");
    }

    void keys()
    {
        os::SettingsStore s;
        QVERIFY(!s.KeyExists({"Forms", "A"}));
        // Creating B also creates the missing parents, and deleting B later leaves A in place.
        // Deleting a key that is not there counts as success.
        QVERIFY(s.CreateKey({"Forms", "A", "B"}));
        QVERIFY(s.KeyExists({"forms", "a"}));
        QVERIFY(s.KeyExists({"FORMS", "A", "b"}));
        QCOMPARE(s.KeyNames({"Forms"}), QStringList{"A"});
        QVERIFY(s.ValueNames({"Forms", "A", "B"}).isEmpty());
        QVERIFY(s.DeleteKey({"forms", "a", "B"}));
        QVERIFY(!s.KeyExists({"Forms", "A", "B"}));
        QVERIFY(s.KeyExists({"Forms", "A"}));
        QVERIFY(s.DeleteKey({"Forms", "nosuch"}));
    }

    void typesKeptApart()
    {
        os::SettingsStore s;
        s.WriteString({"K"}, "text", "12");
        s.WriteInteger({"K"}, "int", 12);
        QCOMPARE(s.ReadString({"K"}, "text").value(), QString("12"));
        QCOMPARE(s.ReadInteger({"K"}, "int").value(), 12);
        // A value of the other type is an error, neither converted nor reported as absent; an
        // absent value or key gives an empty optional.
        QVERIFY_THROWS_EXCEPTION(os::ERegistryException, s.ReadInteger({"K"}, "text"));
        QVERIFY_THROWS_EXCEPTION(os::ERegistryException, s.ReadString({"K"}, "int"));
        // A value changes its type with a write of the other type, as in the registry.
        s.WriteString({"K"}, "INT", "now text");
        QCOMPARE(s.ReadString({"K"}, "int").value(), QString("now text"));
        QVERIFY(!s.ReadString({"K"}, "missing").has_value());
        QVERIFY(!s.ReadInteger({"Nokey"}, "int").has_value());
    }

    void reservedCharactersInNames_data()
    {
        QTest::addColumn<QString>("name");
        // In the file a key path and value name are joined with slashes, as in K/v, so a slash
        // within a name must not split it. The name %2F must come back as those three characters,
        // not as a slash.
        for (const char *n : {"a/b", "a\\b", "/", "\\", "@", "%", "%2F", "a=b", "[x]", "a;b", "#c", " ",
                              "\"q\"", "é€😀", "a\nb"})
            QTest::newRow(n) << QString::fromUtf8(n);
    }

    void reservedCharactersInNames()
    {
        QFETCH(QString, name);
        os::SettingsStore s;
        // The same string serves as key, value name and value, so each of the three places must
        // keep it unchanged.
        s.WriteString({"Forms", name}, name, name);
        QCOMPARE(s.ValueNames({"Forms", name}), QStringList{name});
        QCOMPARE(s.KeyNames({"Forms"}), QStringList{name});
        QCOMPARE(s.ReadString({"Forms", name}, name).value(), name);
        QVERIFY(s.DeleteValue({"Forms", name}, name));
        QVERIFY(s.ValueNames({"Forms", name}).isEmpty());
    }

    void survivesReopen()
    {
        {
            os::SettingsStore s;
            s.WriteInteger({"Forms", "frmMain"}, "Width", 1024);
        }
        // Reading the raw file shows that the number reached the disk, which a read through the
        // store alone could not prove.
        QFile f(os::SettingsStore().FileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("1024"));
        QCOMPARE(os::SettingsStore().ReadInteger({"forms", "FRMMAIN"}, "width").value(), 1024);
    }

    // A write that changes nothing leaves the file as it was, time included; any change writes.
    void writesOnlyChanges_data()
    {
        QTest::addColumn<QString>("second"); // "s" string, "i" integer, "k" create key
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("written");
        const QStringList key{"Forms", "frmMain"};
        QTest::newRow("same text") << "s" << key << "Caption"
                                   << "abc" << false;
        QTest::newRow("same integer") << "i" << key << "Width"
                                      << "1024" << false;
        QTest::newRow("same value, name in other case") << "i" << QStringList{"FORMS", "FRMMAIN"} << "WIDTH"
                                                        << "1024" << false;
        QTest::newRow("existing key") << "k" << key << QString() << QString() << false;
        QTest::newRow("existing key, other case")
            << "k" << QStringList{"forms", "FRMMAIN"} << QString() << QString() << false;
        QTest::newRow("other text") << "s" << key << "Caption"
                                    << "abd" << true;
        QTest::newRow("text differing in case") << "s" << key << "Caption"
                                                << "ABC" << true;
        QTest::newRow("other integer") << "i" << key << "Width"
                                       << "1025" << true;
        // The type is part of the value: the text 1024 over the integer 1024 is a change and must
        // be written.
        QTest::newRow("integer written as text") << "s" << key << "Width"
                                                 << "1024" << true;
        QTest::newRow("text written as integer") << "i" << key << "Number"
                                                 << "7" << true;
        QTest::newRow("new value") << "s" << key << "Other"
                                   << "abc" << true;
        QTest::newRow("new key") << "k" << QStringList{"Forms", "frmOther"} << QString() << QString() << true;
    }

    void writesOnlyChanges()
    {
        QFETCH(QString, second);
        QFETCH(QStringList, key);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, written);
        const QStringList first{"Forms", "frmMain"};
        {
            os::SettingsStore s;
            s.WriteString(first, "Caption", "abc");
            s.WriteInteger(first, "Width", 1024);
            s.WriteString(first, "Number", "7");
        }
        const QString file = os::SettingsStore().FileName();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Three days back is far from the time a new write would set, so a write in the same
        // instant as the set-up still shows.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        f.close();
        os::SettingsStore s;
        // A write changes the file exactly when the store does not hold the value yet.
        if (second == "s")
            QCOMPARE(s.Holds(key, name, QVariant(value)), !written);
        else if (second == "i")
            QCOMPARE(s.Holds(key, name, QVariant(value.toInt())), !written);
        if (second == "s")
            s.WriteString(key, name, value);
        else if (second == "i")
            s.WriteInteger(key, name, value.toInt());
        else
            QVERIFY(s.CreateKey(key));
        const bool changed = QFileInfo(file).fileTime(QFileDevice::FileModificationTime) != old;
        QCOMPARE(changed, written);
        if (second == "s")
            QCOMPARE(s.ReadString(key, name).value(), value);
        else if (second == "i")
            QCOMPARE(s.ReadInteger(key, name).value(), value.toInt());
        else
            QVERIFY(s.KeyExists(key));
    }

    // A batch writes the file once, at its outermost end; reads in between see the pending
    // values; another program's change made meanwhile survives; a batch of same values writes
    // nothing.
    void batchWritesOnce()
    {
        const QStringList key{"Forms", "dlgSettings", "Session"};
        // This first write creates the file, and its entry is also what lets the text inserted
        // below end in a comma and stay valid JSON.
        os::SettingsStore().WriteInteger(key, "IPversion", 0);
        const QString file = os::SettingsStore().FileName();
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        // A failed QVERIFY in here leaves the lambda, not the test, though it still marks the test
        // as failed.
        auto age = [&] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        };
        auto untouched = [&] { return QFileInfo(file).fileTime(QFileDevice::FileModificationTime) == old; };
        age();
        {
            os::SettingsStore::WriteBatch batch;
            os::SettingsStore s;
            s.WriteInteger(key, "IPversion", 0);
            {
                os::SettingsStore::WriteBatch inner;
                s.WriteInteger(key, "Autorefresh Rate", 10);
                s.WriteString({"Forms", "dlgSettings", "Startup Window"}, "Name", "SQL");
                QVERIFY_THROWS_NO_EXCEPTION(inner.Commit());
            }
            // The inner batch has been committed, yet the file still has the old time: the outer
            // batch holds the write.
            QVERIFY(untouched());
            QCOMPARE(s.ReadInteger(key, "autorefresh rate").value(), 10);
            QVERIFY(s.KeyExists({"forms", "dlgsettings", "startup window"}));
            // Another instance writes meanwhile (another process: not through this one's QSettings).
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            f.close();
            const int brace = int(text.indexOf('{'));
            QVERIFY(brace >= 0);
            // The text goes into the file on disk, not into the batch, so at its end the batch has
            // to merge its pending values with what the file holds by then. Width 800 must be
            // there afterwards beside the batch's own values.
            text.insert(brace + 1, "\n    \"Forms/frmMain/@\": true,\n    \"Forms/frmMain/Width\": 800,");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
            f.close();
            // The outside write set a new time. Without ageing the file again the check after the
            // batch would pass even if the batch wrote nothing.
            age();
        }
        QVERIFY(!untouched());
        os::SettingsStore s;
        QCOMPARE(s.ReadInteger(key, "Autorefresh Rate").value(), 10);
        QCOMPARE(s.ReadString({"Forms", "dlgSettings", "Startup Window"}, "Name").value(), QString("SQL"));
        QCOMPARE(s.ReadInteger({"Forms", "frmMain"}, "Width").value(), 800);
        QCOMPARE(s.ReadInteger(key, "IPversion").value(), 0);

        age();
        {
            os::SettingsStore::WriteBatch batch;
            // The store already holds 10, so the batch ends with nothing to write.
            s.WriteInteger(key, "Autorefresh Rate", 10);
            QVERIFY_THROWS_NO_EXCEPTION(batch.Commit());
        }
        QVERIFY(untouched());
    }

    // Inside a snapshot the file is looked at once: another process's change shows when the
    // outermost snapshot ends, the store's own writes show at once.
    void readSnapshot()
    {
        os::SettingsStore s;
        s.WriteInteger({"K"}, "v", 1);
        const QString file = s.FileName();
        // Edits the file in place. The QFile is closed when the lambda returns, so the text is on
        // disk before the next read.
        auto writeOutside = [&](const QByteArray &from, const QByteArray &to) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            f.close();
            QVERIFY(text.contains(from));
            text.replace(from, to);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        {
            const os::SettingsStore::ReadSnapshot outer;
            QCOMPARE(s.ReadInteger({"K"}, "v").value(), 1);
            writeOutside("\"K/v\": 1", "\"K/v\": 22");
            QCOMPARE(s.ReadInteger({"K"}, "v").value(), 1);
            {
                const os::SettingsStore::ReadSnapshot inner;
                QCOMPARE(s.ReadInteger({"k"}, "V").value(), 1);
            }
            // The end of the inner snapshot must not refresh: 22 shows when outer ends.
            QCOMPARE(s.ReadInteger({"K"}, "v").value(), 1);
        }
        QCOMPARE(s.ReadInteger({"K"}, "v").value(), 22);

        // This snapshot lasts to the end of the function, so the write below happens inside it.
        const os::SettingsStore::ReadSnapshot snapshot;
        QCOMPARE(s.ReadInteger({"K"}, "v").value(), 22);
        s.WriteString({"K"}, "w", "mine");
        QCOMPARE(s.ReadString({"K"}, "w").value(), QString("mine"));
        QVERIFY(s.KeyExists({"K"}));
    }

    // A batch whose file cannot be written says so when it ends.
    void batchReportsFailedWrite()
    {
        const QString file = os::SettingsStore().FileName();
        os::SettingsStore().WriteInteger({"K"}, "v", 1);
        os::SettingsStore::WriteBatch batch;
        os::SettingsStore().WriteInteger({"K"}, "v", 2);
        // The folder goes and a file takes its name: nothing can be saved there now.
        const QString folder = QFileInfo(file).path();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Commit is called by hand because it has to throw; an ordinary destructor cannot let an
        // exception out.
        QVERIFY_THROWS_EXCEPTION(os::ERegistryException, batch.Commit());
        QVERIFY(QFile::remove(folder));
    }

    // A file that does not parse is not replaced by a batch either.
    void batchKeepsDamagedFile()
    {
        const QString file = os::SettingsStore().FileName();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
        f.close();
        {
            // The write itself throws, while the batch is open. The closing brace then ends the
            // batch, which must leave the damaged text as it was.
            os::SettingsStore::WriteBatch batch;
            QVERIFY_THROWS_EXCEPTION(os::ERegistryException, os::SettingsStore().WriteInteger({"K"}, "v", 1));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{ not json"));
    }

    // The store keeps its reader between reads: a change made by another program (another
    // instance, an editor) shows at the next read all the same.
    void seesChangesMadeOutside_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected"); // -1: the value is gone
        QTest::newRow("file replaced") << "replace" << 20480;
        QTest::newRow("file edited in place") << "edit" << 20480;
        QTest::newRow("file removed") << "remove" << -1;
        QTest::newRow("written by another store object") << "store" << 4096;
    }
    void seesChangesMadeOutside()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        const QStringList key{"Forms", "frmMain"};
        os::SettingsStore s;
        s.WriteInteger(key, "Width", 1024);
        // A read before the change gives the store the chance to keep 1024, which the last read
        // must not return.
        QCOMPARE(s.ReadInteger(key, "Width").value(), 1024);
        const QString file = s.FileName();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        QVERIFY(text.contains("1024"));
        text.replace("1024", "20480");
        if (how == "replace") {
            // QFile::rename does not overwrite, so the old file is removed first. The result is a
            // different file under the same name, unlike the in-place edit.
            QFile n(file + ".new");
            QVERIFY(n.open(QIODevice::WriteOnly));
            n.write(text);
            n.close();
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(file + ".new", file));
        } else if (how == "edit") {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
            f.close();
        } else if (how == "remove") {
            QVERIFY(QFile::remove(file));
        } else {
            os::SettingsStore("12").WriteInteger(key, "Width", 4096);
        }
        // Gives 20480, 4096 or, when the file has gone, an empty optional that is turned into -1.
        const auto v = s.ReadInteger(key, "Width");
        QCOMPARE(v.has_value() ? *v : -1, expected);
        QCOMPARE(os::SettingsStore().ValueExists(key, "Width"), expected != -1);
    }

    // Another store folder is another file: nothing read from the old one is kept.
    void newUserPathReadsNewFile()
    {
        // Each call makes a new store object, so a value carried over could come from shared state
        // alone.
        os::SettingsStore().WriteInteger({"K"}, "v", 1);
        QCOMPARE(os::SettingsStore().ReadInteger({"K"}, "v").value(), 1);
        vorntest::ScratchDir other;
        os::SettingsStore::SetUserPath(other.path());
        QVERIFY(!os::SettingsStore().ReadInteger({"K"}, "v").has_value());
        QCOMPARE(os::SettingsStore().FileName(), other.path() + "/Brinvale/12.json");
        // The other folder's object goes out of scope on return, so the shared path is put back;
        // the first file still has its value.
        os::SettingsStore::SetUserPath(m_dir->path());
        QCOMPARE(os::SettingsStore().ReadInteger({"K"}, "v").value(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
