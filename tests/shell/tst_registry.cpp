// The settings store routines: registry semantics on the QSettings back end, and the Oracle
// client environment helpers of the same unit.
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"
#include "platform/os/SettingsStore.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

// Checks the routines that read, write, list and delete stored settings by form, section and name,
// and the helpers that work on NLS_LANG, PATH and Oracle client versions. init points the store at
// a new scratch folder before each test and each data row, so a test starts without a settings
// file and may check that none was made. Values are mostly written in one spelling and read in
// another, with a default that differs from the stored value so that a miss shows. Tests that
// change environment variables put the saved value back at their end, because the environment
// belongs to the whole process.
class TestRegistry : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<vorntest::ScratchDir> m_dir;
    QString storeFile() const { return os::SettingsStore().FileName(); }

    // Gives the message of an os::Exception raised by the call, or an empty string if nothing was
    // raised. Exceptions of other types pass through and fail the test.
    template <typename F> static QString messageOf(F &&f)
    {
        try {
            f();
        } catch (const os::Exception &e) {
            return e.Message();
        }
        return QString();
    }

private slots:
    // Must run before the first store access of a test, as storeFile() and the routines then work
    // below this folder.
    void init()
    {
        m_dir = std::make_unique<vorntest::ScratchDir>();
        os::SettingsStore::SetUserPath(m_dir->path() + "/config");
    }

    // The first columns say what is written and under which names, the last three how it is asked
    // for. "kind" picks the routines: s for text, i for integer, b for boolean.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readForm");
        QTest::addColumn<QString>("readSection");
        QTest::addColumn<QString>("readName");

        QTest::newRow("string") << "s" << "frmMain" << "Data Contents" << "Last" << "abc" << "frmMain"
                                << "Data Contents" << "Last";
        QTest::newRow("form case") << "s" << "frmMain" << "" << "Caption" << "x" << "FRMMAIN" << "" << "Caption";
        QTest::newRow("section case") << "i" << "Shared" << "Grid" << "Rows" << "42" << "Shared" << "gRID" << "Rows";
        QTest::newRow("name case") << "b" << "Shared" << "" << "Breakable" << "1" << "Shared" << "" << "BREAKABLE";
        // Separators and escape characters have to stay part of the name. "a/b" is one value under
        // Roots, not a value b in a section a.
        QTest::newRow("slash in name") << "s" << "frmSql" << "Roots" << "a/b" << "/home/x" << "frmSql" << "Roots"
                                       << "a/b";
        QTest::newRow("backslash in name") << "s" << "frmSql" << "Roots" << "C:\\SQL\\x" << "v" << "frmSql"
                                           << "Roots" << "c:\\sql\\X";
        QTest::newRow("percent and at") << "s" << "f" << "s@x" << "100%@home" << "%2F" << "F" << "S@X"
                                        << "100%@HOME";
        // The lowest 32-bit integer, which has no positive counterpart, so a reader that parses
        // the digits first and the sign later would overflow.
        QTest::newRow("negative int") << "i" << "f" << "" << "n" << "-2147483648" << "f" << "" << "n";
        QTest::newRow("padded name") << "s" << "f" << "" << " n " << "v" << "f" << "" << " n ";
        // Ö and Ä must be found in the other case too, so ignoring case has to reach beyond ASCII
        // letters.
        QTest::newRow("unicode") << "s" << "Fö" << "Ä" << "ß" << "ünï" << "fÖ" << "ä" << "ß";
    }

    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QString, form);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, readForm);
        QFETCH(QString, readSection);
        QFETCH(QString, readName);
        if (kind == "s") {
            WriteStringParToReg(form, section, name, value);
            QCOMPARE(ReadStringParFromReg(readForm, readSection, readName, "dflt"), value);
        } else if (kind == "i") {
            WriteIntegerParToReg(form, section, name, value.toInt());
            QCOMPARE(ReadIntegerParFromReg(readForm, readSection, readName, 5), value.toInt());
        } else {
            WriteBoolParToReg(form, section, name, value == "1");
            // The expected value can be fixed because the one boolean row stores "1". The default
            // of false shows whether the value was found.
            QCOMPARE(ReadBoolParFromReg(readForm, readSection, readName, false), true);
        }
        // The list must hold exactly one name in the spelling it was written with: after reading
        // as "BREAKABLE" it still says "Breakable". This also shows that reading adds no second
        // entry.
        QStringList names;
        GetParNamesFromReg(readForm, readSection, names);
        QCOMPARE(names, QStringList{name});
    }

    // The second write goes to the same value despite its other spelling: the text becomes "2"
    // while the listed name stays "Value". A case-sensitive store would list two names here.
    void overwriteKeepsFirstSpelling()
    {
        WriteStringParToReg("Shared", "", "Value", "1");
        WriteStringParToReg("SHARED", "", "VALUE", "2");
        QStringList names;
        GetParNamesFromReg("shared", "", names);
        QCOMPARE(names, QStringList{"Value"});
        QCOMPARE(ReadStringParFromReg("Shared", "", "Value", ""), QString("2"));
    }

    // An empty "setup" leaves the store without a file. Otherwise f, s, v holds "stored", and each
    // row misses it at another level: form, section or name.
    void defaults_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");

        QTest::newRow("missing form") << "" << "frmNone" << "" << "v";
        QTest::newRow("missing section") << "x" << "f" << "nosuch" << "v";
        QTest::newRow("missing value") << "x" << "f" << "s" << "other";
        // Names made of blanks or control characters count as no name at all, so reading them
        // gives the default, just as blankNameWritesNothing shows for writing.
        QTest::newRow("blank name") << "x" << "f" << "s" << "   ";
        QTest::newRow("control chars name") << "x" << "f" << "s" << "\t\r\n";
        QTest::newRow("empty name") << "x" << "f" << "s" << "";
    }

    void defaults()
    {
        QFETCH(QString, setup);
        QFETCH(QString, form);
        QFETCH(QString, section);
        QFETCH(QString, name);
        if (!setup.isEmpty())
            WriteStringParToReg("f", "s", "v", "stored");
        QCOMPARE(ReadStringParFromReg(form, section, name, "dflt"), QString("dflt"));
        QCOMPARE(ReadIntegerParFromReg(form, section, name, -7), -7);
        // Both defaults are tried, since a routine that gave a fixed answer for a missing value
        // would pass with one of them.
        QCOMPARE(ReadBoolParFromReg(form, section, name, true), true);
        QCOMPARE(ReadBoolParFromReg(form, section, name, false), false);
    }

    // A write without a usable name is dropped silently for all three types, and not even the
    // settings file comes into being.
    void blankNameWritesNothing()
    {
        WriteStringParToReg("f", "s", "  ", "x");
        WriteIntegerParToReg("f", "s", "", 1);
        WriteBoolParToReg("f", "s", "\t", true);
        QVERIFY(!QFile::exists(storeFile()));
    }

    // An empty text is stored, as the listed name proves, yet it reads as the default. A caller
    // therefore cannot tell an empty value from a missing one by reading it.
    void emptyStringReadsAsDefault()
    {
        WriteStringParToReg("f", "", "v", "");
        QCOMPARE(ReadStringParFromReg("f", "", "v", "dflt"), QString("dflt"));
        QStringList names;
        GetParNamesFromReg("f", "", names);
        QCOMPARE(names, QStringList{"v"});
    }

    // An empty and a null section mean the same: the value lies directly in the form's key. A
    // value written with "" must be found with QString().
    void emptySectionIsFormKey()
    {
        WriteIntegerParToReg("frmMain", "", "Width", 800);
        QCOMPARE(ReadIntegerParFromReg("frmMain", QString(), "Width", 0), 800);
        QStringList names;
        GetParNamesFromReg("frmMain", QString(), names);
        QCOMPARE(names, QStringList{"Width"});
    }

    void readsCreateNothing()
    {
        QCOMPARE(ReadIntegerParFromReg("frmX", "Sec", "v", 3), 3);
        // The list starts with an entry so that the test sees it emptied. GetParNamesFromReg
        // replaces the contents and does not append to them.
        QStringList names{"stale"};
        GetParNamesFromReg("frmX", "Sec", names);
        QVERIFY(names.isEmpty());
        QVERIFY(!QFile::exists(storeFile()));
        // Now the file exists, so the last check can tell whether reading frmX again added an
        // empty key to it.
        WriteIntegerParToReg("frmY", "", "v", 1);
        QCOMPARE(ReadIntegerParFromReg("frmX", "Sec", "v", 3), 3);
        QVERIFY(!os::SettingsStore().KeyExists({"Forms", "frmX"}));
    }

    void typeMismatch_data()
    {
        QTest::addColumn<bool>("storeText");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text as integer") << true << "i" << "a whole number";
        QTest::newRow("text as boolean") << true << "b" << "the number 0 or 1 (off or on)";
        QTest::newRow("integer as text") << false << "s" << "a text";
    }

    // A value of the other type is reported once and read as the default; the program writing
    // that default back leaves the stored value alone, another value replaces it.
    void typeMismatch()
    {
        QFETCH(bool, storeText);
        QFETCH(QString, readAs);
        QFETCH(QString, expected);
        QStringList reports;
        // The reporter refers to the local list, so it is taken out again at the end of the test,
        // before that list is gone.
        SetBadSettingReporter([&](const QString &m) { reports << m; });
        if (storeText)
            WriteStringParToReg("f", "s", "Value", "12");
        else
            WriteIntegerParToReg("f", "s", "Value", 12);
        WriteStringParToReg("f", "s", "Other", "kept");
        // Turns each kind of result into text, so that one comparison serves all rows. A boolean
        // becomes "1" or "0".
        auto read = [&] {
            if (readAs == "i")
                return QString::number(ReadIntegerParFromReg("f", "s", "value", 3));
            if (readAs == "b")
                return QString::number(ReadBoolParFromReg("f", "s", "value", true));
            return ReadStringParFromReg("f", "s", "value", "dflt");
        };
        // The same defaults as in the lambda above: 3, true and "dflt". They have to stay in step.
        const QString dflt = readAs == "i" ? "3" : readAs == "b" ? "1" : "dflt";
        // The first read must not raise; messageOf would otherwise give the text of the exception.
        QCOMPARE(messageOf([&] { QCOMPARE(read(), dflt); }), QString());
        QCOMPARE(read(), dflt);
        // Two reads have been made by now, and the second one must not report again.
        QCOMPARE(reports.size(), 1);
        // The report must let a user find the entry: the file, the key path, the value's name and
        // the type that was expected. The name may come in either spelling, as it is stored as
        // "Value" and read as "value".
        QVERIFY2(reports.first().contains(storeFile()), qPrintable(reports.first()));
        QVERIFY2(reports.first().contains("\\Software\\Brinvale\\12\\Forms\\f\\s"), qPrintable(reports.first()));
        QVERIFY2(reports.first().contains("\"Value\"", Qt::CaseInsensitive) && reports.first().contains(expected), qPrintable(reports.first()));

        // Writing back the default it read changes nothing in the file.
        QFile f(storeFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole file is compared byte by byte, so replacing the stored value, or even writing
        // it anew in another form, would be noticed.
        const QByteArray before = f.readAll();
        f.close();
        if (readAs == "i")
            WriteIntegerParToReg("f", "s", "value", 3);
        else if (readAs == "b")
            WriteBoolParToReg("f", "s", "value", true);
        else
            WriteStringParToReg("f", "s", "value", "dflt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        // The user's own choice is written and read back.
        if (readAs == "i")
            WriteIntegerParToReg("f", "s", "value", 5);
        else if (readAs == "b")
            WriteBoolParToReg("f", "s", "value", false);
        else
            WriteStringParToReg("f", "s", "value", "chosen");
        // These values differ from the defaults, so they replace the bad entry together with its
        // type. For the boolean row that is false against a default of true, read as "0".
        QCOMPARE(read(), readAs == "i" ? QString("5") : readAs == "b" ? QString("0") : QString("chosen"));
        QCOMPARE(ReadStringParFromReg("f", "s", "Other", ""), QString("kept"));
        // Still one report, because the replaced value now has the type that is asked for.
        QCOMPARE(reports.size(), 1);
        SetBadSettingReporter({});
    }

    // Booleans and integers share one stored form: 7 reads as true, and false reads back as the
    // integer 0 and not as the default 9.
    void nonZeroIsTrue()
    {
        WriteIntegerParToReg("f", "", "flag", 7);
        QCOMPARE(ReadBoolParFromReg("f", "", "flag", false), true);
        WriteBoolParToReg("f", "", "flag", false);
        QCOMPARE(ReadIntegerParFromReg("f", "", "flag", 9), 0);
    }

    void deleteParFromMissingFormRaises()
    {
        // The flag is needed because the message is compared in the handler, which would simply be
        // skipped if nothing were raised.
        bool raised = false;
        try {
            DeleteParFromReg("frmGone", "Sec", "v");
        } catch (const EErrorMessage &e) {
            raised = true;
            QCOMPARE(e.Message(), QString("Could not open registry path \r\n\\Software\\Brinvale\\12\\Forms\\frmGone\\Sec"));
        }
        QVERIFY(raised);
    }

    void deletePar()
    {
        WriteStringParToReg("f", "s", "a", "1");
        WriteStringParToReg("f", "s", "b", "2");
        // The other spelling must remove "a". Removing a name that does not exist is silent as
        // long as its key does, unlike in deleteParFromMissingFormRaises.
        DeleteParFromReg("F", "S", "A");
        DeleteParFromReg("f", "s", "missing");
        QStringList names;
        GetParNamesFromReg("f", "s", names);
        QCOMPARE(names, QStringList{"b"});
        // The key outlives its last value, as a registry key does.
        DeleteParFromReg("f", "s", "b");
        // The second call finds no value but still finds the key; if the key had gone with "b",
        // this would raise.
        DeleteParFromReg("f", "s", "b");
        GetParNamesFromReg("f", "s", names);
        QVERIFY(names.isEmpty());
    }

    void deleteSection()
    {
        // Deleting a section of a form that was never stored must pass quietly, whereas
        // DeleteParFromReg raises for it.
        DeleteSectionFromReg("frmNone", "Sec");
        WriteStringParToReg("f", "s", "a", "1");
        // A backslash in the section makes a nested key. It must go together with "s", while the
        // neighbouring section "t" stays.
        WriteStringParToReg("f", "s\\deeper", "a", "2");
        WriteStringParToReg("f", "t", "a", "3");
        DeleteSectionFromReg("F", "S");
        QCOMPARE(ReadStringParFromReg("f", "s", "a", "gone"), QString("gone"));
        QCOMPARE(ReadStringParFromReg("f", "s\\deeper", "a", "gone"), QString("gone"));
        QCOMPARE(ReadStringParFromReg("f", "t", "a", ""), QString("3"));
    }

    // DeleteParFromReg serves as the probe here, since it raises exactly when the key is missing.
    // It passes after the section is deleted and raises after an empty section has removed the
    // form key itself.
    void deleteSectionKeepsForm()
    {
        WriteStringParToReg("f", "s", "a", "1");
        DeleteSectionFromReg("f", "s");
        DeleteParFromReg("f", "", "x"); // the form key remains
        DeleteSectionFromReg("f", "");
        QVERIFY(messageOf([] { DeleteParFromReg("f", "", "x"); }).startsWith("Could not open registry path"));
    }

    void namesListed()
    {
        WriteStringParToReg("frmSql", "Roots", "My/Root", "/a");
        WriteStringParToReg("frmSql", "Roots", "C:\\Old", "/b");
        WriteIntegerParToReg("frmSql", "Roots", "Count", 2);
        // Lies one level deeper and so must not appear among the names of Roots.
        WriteStringParToReg("frmSql", "Roots\\Sub", "Hidden", "x");
        QStringList names{"stale"};
        GetParNamesFromReg("FRMSQL", "roots", names);
        // Sorted so that the test does not depend on the order in which the store lists its names.
        names.sort();
        QCOMPARE(names, (QStringList{"C:\\Old", "Count", "My/Root"}));
    }

    void previousVersionStore()
    {
        // The store for "11" is separate from the current one. Its value is found through the V11
        // routines, in any case, and the plain routines must not fall back to it.
        os::SettingsStore v11(QStringLiteral("11"));
        v11.WriteString({"Forms", "frmSql", "Roots"}, "Old", "/v11");
        QCOMPARE(ReadStringParFromRegV11("frmsql", "ROOTS", "old", ""), QString("/v11"));
        QCOMPARE(ReadStringParFromReg("frmSql", "Roots", "Old", "none"), QString("none"));
        QStringList names;
        GetParNamesFromRegV11("frmSql", "Roots", names);
        QCOMPARE(names, QStringList{"Old"});
        GetParNamesFromReg("frmSql", "Roots", names);
        QVERIFY(names.isEmpty());
    }

    void filePrivate()
    {
        WriteStringParToReg("f", "", "v", "x");
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
        // The mask drops the file type bits, leaving the rights: read and write for the owner on
        // the file, full rights for the owner on its folder, nothing for anyone else.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(storeFile()).absolutePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void unreadableFileIsNotReplaced()
    {
        WriteStringParToReg("f", "", "v", "x");
        QFile f(storeFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This can no longer be parsed. Writing must then raise and leave the bytes alone, as
        // saving over them would lose whatever the user still has in the file; reading gives the
        // default without raising.
        f.write("{ not json");
        f.close();
        QVERIFY(messageOf([] { WriteStringParToReg("f", "", "v", "y"); }).startsWith("Could not open registry path"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{ not json"));
        QCOMPARE(ReadStringParFromReg("f", "", "v", "dflt"), QString("dflt"));
    }

    void splitNlsLang_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("full") << "AMERICAN_AMERICA.WE8MSWIN1252" << QStringList{"AMERICAN", "AMERICA", "WE8MSWIN1252"};
        QTest::newRow("charset only") << ".AL32UTF8" << QStringList{"", "", "AL32UTF8"};
        QTest::newRow("language only") << "GERMAN" << QStringList{"GERMAN", "", ""};
        // The first dot ends the language and territory, and the first underscore before it parts
        // those two. So "A_B.C.D" gives A, B and "C.D", and "A_B_C" gives A and "B_C".
        QTest::newRow("two dots") << "A_B.C.D" << QStringList{"A", "B", "C.D"};
        QTest::newRow("two underscores") << "A_B_C" << QStringList{"A", "B_C", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
    }

    void splitNlsLang()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        NlsLangParts p;
        SplitNlsLang(text, p);
        QCOMPARE((QStringList{p.Language, p.Territory, p.CharacterSet}), parts);
    }

    // Without a dot the character set is left as it was, while the territory is replaced: "y"
    // becomes "GERMANY" and "KEEP" stays. A caller that wants it empty must pass empty parts, as
    // splitNlsLang does.
    void splitNlsLangKeepsCharsetWithoutDot()
    {
        NlsLangParts p{"x", "y", "KEEP"};
        SplitNlsLang("GERMAN_GERMANY", p);
        QCOMPARE(p.CharacterSet, QString("KEEP"));
        QCOMPARE(p.Territory, QString("GERMANY"));
    }

    void effectiveNlsLang_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("expected");
        // Missing parts leave their separators standing, so an unset variable gives "_." and a
        // character set alone gives "_.AL32UTF8".
        QTest::newRow("unset") << QByteArray() << "_.";
        QTest::newRow("charset") << QByteArray(".AL32UTF8") << "_.AL32UTF8";
        QTest::newRow("full") << QByteArray("GERMAN_GERMANY.WE8MSWIN1252") << "GERMAN_GERMANY.WE8MSWIN1252";
    }

    void effectiveNlsLang()
    {
        QFETCH(QByteArray, env);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("NLS_LANG");
        // A null array stands for a variable that is not set at all, which differs from one set to
        // an empty text.
        if (env.isNull())
            qunsetenv("NLS_LANG");
        else
            qputenv("NLS_LANG", env);
        const TOracleHomeDesc home{"/opt/oracle", ""};
        QCOMPARE(GetEffectiveNlsLang(&home), expected);
        // Without a home the result is empty, even in the rows where the variable is set.
        QCOMPARE(GetEffectiveNlsLang(nullptr), QString());
        QCOMPARE(GetEnvNlsLang(), QString::fromLocal8Bit(env));
        qputenv("NLS_LANG", saved);
    }

    void homeBinToPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        // The entry looked for is the home's bin folder, compared as a whole entry and without
        // regard to a closing slash. It ends up in front: added if missing, moved if further back,
        // left in its own spelling if already first.
        QTest::newRow("prepend") << "/usr/bin:/bin" << "/opt/ora" << "/opt/ora/bin:/usr/bin:/bin";
        QTest::newRow("already first") << "/opt/ora/bin:/usr/bin" << "/opt/ora" << "/opt/ora/bin:/usr/bin";
        QTest::newRow("first with slash") << "/opt/ora/bin/:/usr/bin" << "/opt/ora/" << "/opt/ora/bin/:/usr/bin";
        QTest::newRow("moved to front") << "/usr/bin:/opt/ora/bin:/bin" << "/opt/ora" << "/opt/ora/bin:/usr/bin:/bin";
        QTest::newRow("prefix is not the entry") << "/opt/ora/bin/x:/usr/bin" << "/opt/ora"
                                                 << "/opt/ora/bin:/opt/ora/bin/x:/usr/bin";
        QTest::newRow("other home moves back") << "/opt/a/bin:/usr/bin" << "/opt/b"
                                               << "/opt/b/bin:/opt/a/bin:/usr/bin";
        // No colon may follow the single entry, since an empty entry in PATH means the current
        // folder.
        QTest::newRow("unset path") << "" << "/opt/ora" << "/opt/ora/bin";
    }

    void homeBinToPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", path.toLocal8Bit());
        const TOracleHomeDesc h{home, ""};
        AddHomeBinToPath(&h);
        QCOMPARE(QString::fromLocal8Bit(qgetenv("PATH")), expected);
        // A second call must change nothing, or the path would grow with each one. A null home
        // leaves it alone as well.
        AddHomeBinToPath(&h);
        QCOMPARE(QString::fromLocal8Bit(qgetenv("PATH")), expected);
        AddHomeBinToPath(nullptr);
        QCOMPARE(QString::fromLocal8Bit(qgetenv("PATH")), expected);
        qputenv("PATH", saved);
    }

    void folderToPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder"); // "@" stands for an existing scratch folder
        QTest::addColumn<QString>("expected");
        // Unlike the home's bin folder, this one goes to the end, so that it does not take
        // precedence over existing entries. One that is already present stays where it is, and one
        // that does not exist on disk is not added.
        QTest::newRow("append") << "/usr/bin" << "@" << "/usr/bin:@";
        QTest::newRow("present") << "@:/usr/bin" << "@" << "@:/usr/bin";
        QTest::newRow("present with slash") << "/usr/bin:@/" << "@" << "/usr/bin:@/";
        QTest::newRow("substring is not present") << "/usr/bin:@/sub" << "@" << "/usr/bin:@/sub:@";
        QTest::newRow("missing folder") << "/usr/bin" << "@/nosuch" << "/usr/bin";
        QTest::newRow("empty path") << "" << "@" << "@";
    }

    void folderToPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // The rows use "@" because the data function runs before init, when this test's scratch
        // folder does not exist yet.
        const QString dir = m_dir->path();
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", QString(path).replace("@", dir).toLocal8Bit());
        AddFolderToPath(QString(folder).replace("@", dir));
        QCOMPARE(QString::fromLocal8Bit(qgetenv("PATH")), QString(expected).replace("@", dir));
        qputenv("PATH", saved);
    }

    void ociVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // The number is major times 100 plus minor times 10: 11.2 gives 1100 + 20 = 1120. The
        // minor part counts only if another dot follows it, so "10.2" gives 1000, and a text
        // without a dot gives 0.
        QTest::newRow("11.2.0.4.0") << "11.2.0.4.0" << 1120;
        QTest::newRow("9.2.0.1.0") << "9.2.0.1.0" << 920;
        QTest::newRow("12.1.0.2.0") << "12.1.0.2.0" << 1210;
        QTest::newRow("10.2") << "10.2" << 1000;
        QTest::newRow("no dot") << "19" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void ociVersion()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(OciVersionNumberFromText(text), number);
    }

    void ociVersionOfLibrary()
    {
        const QString lib = m_dir->write("lib/libclntsh.so.19.1", "x");
        // The home names the plain link, so the version has to come from the name of the file it
        // leads to. "19.1" has no second dot, so the minor part is dropped: 19 * 100 = 1900.
        QVERIFY(QFile::link(lib, m_dir->file("lib/libclntsh.so")));
        const TOracleHomeDesc home{m_dir->path(), m_dir->file("lib/libclntsh.so")};
        QCOMPARE(GetOciVersionNumber(&home), 1900);
        const TOracleHomeDesc missing{m_dir->path(), m_dir->file("lib/nosuch.so")};
        QCOMPARE(GetOciVersionNumber(&missing), 0);
        QCOMPARE(GetOciVersionNumber(nullptr), 0);
    }

    void ociVersionNotANumberRaises()
    {
        // A first part that is no number raises, whereas a text without a dot gives 0.
        QVERIFY_THROWS_EXCEPTION(os::EConvertError, OciVersionNumberFromText("x.2.0"));
    }

    void computerName() { QVERIFY(!GetLocalComputerName().isEmpty()); }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
