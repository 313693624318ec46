// The shell's basic utilities: text routines, the saved-connections value encoding, dates and
// elapsed times, the I/O error texts, file and folder helpers, processes and version values.
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void textRoutines_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quotes") << "DoubleSingleQuotes" << "O'Neil's" << "O''Neil''s";
        QTest::newRow("quotes none") << "DoubleSingleQuotes" << "abc" << "abc";
        QTest::newRow("ampersand") << "EscapeAmpersands" << "a&b" << "a'||chr(38)||'b";
        QTest::newRow("ampersands") << "EscapeAmpersands" << "&&x" << "'||chr(38)||''||chr(38)||'x";
        QTest::newRow("commas") << "CommasToSemicolons" << "ID,NAME,," << "ID;NAME;;";
        QTest::newRow("accel") << "StripAccelerators" << "&File" << "File";
        QTest::newRow("accel double") << "StripAccelerators" << "Save && Close" << "Save & Close";
        QTest::newRow("accel trailing") << "StripAccelerators" << "End&" << "End";
        QTest::newRow("accel triple") << "StripAccelerators" << "a&&&b" << "a&b";
        QTest::newRow("clean") << "CleanFileName" << "a:b\\c?d*e<f>g|h\"i" << "abcdefghi";
        QTest::newRow("clean slash") << "CleanFileName" << "../../etc/passwd" << "....etcpasswd";
        QTest::newRow("clean control") << "CleanFileName" << QString("a\nb\tc") << "abc";
        QTest::newRow("clean keeps") << "CleanFileName" << "SCOTT.EMP (1).sql" << "SCOTT.EMP (1).sql";
        QTest::newRow("ext") << "RemoveFileExt" << "/a/b/c.sql" << "/a/b/c";
        QTest::newRow("ext two dots") << "RemoveFileExt" << "x.tar.gz" << "x.tar";
        QTest::newRow("ext dot in folder") << "RemoveFileExt" << "/a.b/c" << "/a.b/c";
        QTest::newRow("ext none") << "RemoveFileExt" << "README" << "README";
        QTest::newRow("unquote") << "UnquoteText" << "  \"abc\"  " << "abc";
        QTest::newRow("unquote open") << "UnquoteText" << "\"abc" << "ab";
        QTest::newRow("unquote plain") << "UnquoteText" << " abc " << "abc";
        QTest::newRow("unquote lone") << "UnquoteText" << "\"" << "";
        QTest::newRow("initcap underscore") << "InitCap" << "FIRST_NAME" << "First_Name";
        QTest::newRow("initcap quote") << "InitCap" << "o'neil" << "O'Neil";
        QTest::newRow("initcap digit") << "InitCap" << "2ND row" << "2nd Row";
        QTest::newRow("initcap after a non-ASCII letter") << "InitCap" << "ÉCOLE ÜBER" << "ÉCole ÜBer";
        QTest::newRow("initcap empty") << "InitCap" << "" << "";
        QTest::newRow("bool true") << "BoolToText" << "1" << "true";
        QTest::newRow("bool false") << "BoolToText" << "0" << "false";
    }

    void textRoutines()
    {
        QFETCH(QString, routine);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString got;
        if (routine == "DoubleSingleQuotes") got = DoubleSingleQuotes(input);
        else if (routine == "EscapeAmpersands") got = EscapeAmpersands(input);
        else if (routine == "CommasToSemicolons") got = CommasToSemicolons(input);
        else if (routine == "StripAccelerators") got = StripAccelerators(input);
        else if (routine == "CleanFileName") got = CleanFileName(input);
        else if (routine == "RemoveFileExt") got = RemoveFileExt(input);
        else if (routine == "UnquoteText") got = UnquoteText(input);
        else if (routine == "InitCap") got = InitCap(input);
        else if (routine == "BoolToText") got = BoolToText(input == "1");
        else QFAIL("unknown routine");
        QCOMPARE(got, expected);
    }

    void textToBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("padded") << " true" << false;
        QTest::newRow("one") << "1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void textToBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(TextToBool(text), value);
    }

    void plainIdentifier_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("plain");
        for (const char *w : {"$X", "#TMP", "A1_B", "_x", "emp"})
            QTest::newRow(w) << QString(w) << true;
        for (const char *w : {"", "1A", "A B", "A-B", "A.B", "Ä", "a\"b"})
            QTest::newRow(w[0] ? w : "empty") << QString::fromUtf8(w) << false;
    }

    void plainIdentifier()
    {
        QFETCH(QString, word);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainIdentifier(word), plain);
    }

    void splitToList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("empty piece") << "a;;b" << QStringList{"a", "", "b"};
        QTest::newRow("trailing") << "a;" << QStringList{"a", ""};
    }

    void splitToList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QStringList got{"stale"};
        SplitToList(text, ';', got);
        QCOMPARE(got, list);
    }

    void addWrappedText_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        const QString l70(70, 'x');
        QTest::newRow("empty list") << QStringList{} << "SELECT" << QStringList{"  SELECT"};
        QTest::newRow("fits exactly") << QStringList{l70} << QString(8, 'y') << QStringList{l70 + QString(8, 'y')};
        QTest::newRow("one too long") << QStringList{l70} << QString(9, 'y') << QStringList{l70, "  " + QString(9, 'y')};
    }

    void addWrappedText()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        AddWrappedText(before, text, 80);
        QCOMPARE(before, after);
    }

    void encodeXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "Az09#+,-.:;_" << "Az09#+,-.:;_";
        QTest::newRow("blank") << " " << "&#32;";
        QTest::newRow("slash") << "a/b" << "a&#47;b";
        QTest::newRow("markup") << "<&\"'>" << "&#60;&#38;&#34;&#39;&#62;";
        QTest::newRow("umlaut") << "ä" << "&#228;";
        QTest::newRow("surrogates") << QString::fromUtf8("😀") << "&#55357;&#56832;";
    }

    void encodeXml()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(EncodeXmlChars(text), encoded);
        QCOMPARE(DecodeXmlChars(encoded), text);
    }

    void decodeXmlRoundTripsAnything()
    {
        auto *rng = QRandomGenerator::global();
        for (int n = 0; n < 200; ++n) {
            QString s;
            const int len = rng->bounded(30);
            for (int i = 0; i < len; ++i)
                s += QChar(char16_t(rng->bounded(1, 0x10000)));
            s += "&#;&#12";
            QCOMPARE(DecodeXmlChars(EncodeXmlChars(s)), s);
        }
    }

    void decodeXml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded"); // "!" means a conversion error
        QTest::newRow("no reference") << "a&b;c" << "a&b;c";
        QTest::newRow("code point") << "&#128512;" << QString::fromUtf8("😀");
        QTest::newRow("nul") << "a&#0;b" << QString("a") + QChar(0) + "b";
        QTest::newRow("empty number") << "&#;" << "!";
        QTest::newRow("hex") << "&#x41;" << "!";
        QTest::newRow("no semicolon") << "&#65" << "!";
        QTest::newRow("letters") << "&#6a;" << "!";
        QTest::newRow("too large") << "&#1114112;" << "!";
        QTest::newRow("huge") << "&#99999999999999999999;" << "!";
        QTest::newRow("trailing amp") << "x&" << "x&";
    }

    void decodeXml()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        if (decoded == "!") {
            QVERIFY_THROWS_EXCEPTION(os::EConvertError, DecodeXmlChars(text));
        } else {
            QCOMPARE(DecodeXmlChars(text), decoded);
        }
    }

    void textToDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid with "bad" set means a conversion error
        QTest::addColumn<bool>("bad");
        const QDateTime d(QDate(2017, 3, 16), QTime(10, 20, 30));
        QTest::newRow("empty") << "" << QDateTime() << false;
        QTest::newRow("iso") << "2017-03-16T10:20:30" << d << false;
        QTest::newRow("german") << "16.03.2017 10:20:30" << d << false;
        QTest::newRow("iso blank") << "2017-03-16 10:20:30" << d << false;
        QTest::newRow("date only") << "2017-03-16" << QDateTime(QDate(2017, 3, 16), QTime(0, 0)) << false;
        QTest::newRow("no seconds") << "16.03.2017 10:20" << QDateTime(QDate(2017, 3, 16), QTime(10, 20)) << false;
        QTest::newRow("millis") << "2017-03-16T10:20:30.5" << QDateTime(QDate(2017, 3, 16), QTime(10, 20, 30, 500))
                                << false;
        QTest::newRow("garbage") << "yesterday" << QDateTime() << true;
        QTest::newRow("bad month") << "2017-13-01" << QDateTime() << true;
        QTest::newRow("us order") << "03/16/2017" << QDateTime() << true;
    }

    void textToDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        QFETCH(bool, bad);
        if (bad) {
            QVERIFY_THROWS_EXCEPTION(os::EConvertError, TextToDateTime(text));
        } else {
            QCOMPARE(TextToDateTime(text), value);
        }
    }

    void elapsedTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.000 secs";
        QTest::newRow("59.5 s") << 59.5 << "59.500 secs";
        QTest::newRow("60 s") << 60.0 << "1:00.000 mins";
        QTest::newRow("61.25 s") << 61.25 << "1:01.250 mins";
        QTest::newRow("59 min") << 59 * 60.0 + 59.999 << "59:59.999 mins";
        QTest::newRow("61 min shows one minute") << 61 * 60.0 << "1:00.000 mins";
        QTest::newRow("an hour is 0 minutes") << 3600.0 << "0:00.000 mins";
        QTest::newRow("a day and a bit") << 86400.0 + 65.5 << "1:05.500 mins";
    }

    void elapsedTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(FormatElapsedTime(seconds / 86400.0), text);
    }

    void ioErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "1 : Invalide function code";
        QTest::newRow("2") << 2 << "2 : File not found";
        QTest::newRow("19") << 19 << "19 : Disk is write protekted";
        QTest::newRow("56") << 56 << "56 : Net BIOS command limit exeeded";
        QTest::newRow("102") << 102 << "102 : File not assigned";
        QTest::newRow("158") << 158 << "158 : Sektor not found";
        QTest::newRow("162") << 162 << "162 : Hardware failure";
        for (int c : {0, 14, 36, 49, 73, 79, 81, 89, 99, 107, 149, 163, -1})
            QTest::newRow(qPrintable(QString("none %1").arg(c))) << c << "";
    }

    void ioErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(InOutErrorText(code), text);
        os::EInOutError e("Cannot open", code);
        GetInOutErrorText(e);
        QCOMPARE(e.Message(), text.isEmpty() ? QString("Cannot open") : "Cannot open\r\n" + text);
    }

    void ioErrorTableSize()
    {
        int rows = 0;
        for (int c = -5; c < 400; ++c)
            rows += InOutErrorText(c).isEmpty() ? 0 : 1;
        QCOMPARE(rows, 85);
    }

    void tempFolder()
    {
        const QString p = GetTempPathWithDelimiter();
        QVERIFY(p.endsWith('/'));
        QVERIFY(!p.endsWith("//"));
        QCOMPARE(GetTempDirectory() + "/", p);
        QVERIFY(QFileInfo(GetTempDirectory()).isDir());
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(GetTempDirectory()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0077), 0);
    }

    void fileQueries()
    {
        vorntest::ScratchDir dir;
        const QString f = dir.write("a.txt", "12345");
        QCOMPARE(GetFileSizeOf(f), qint64(5));
        QVERIFY(GetFileDateTime(f).isValid());
        QVERIFY(GetFileDateTime(dir.file("none")).isNull());
        try {
            GetFileSizeOf(dir.file("none"));
            QFAIL("no error for a missing file");
        } catch (const os::EInOutError &e) {
            QCOMPARE(e.ErrorCode(), 2);
        }
    }

    void deleteFilesInFolder()
    {
        vorntest::ScratchDir dir;
        vorntest::ScratchDir outside;
        const QString keep = outside.write("precious.txt", "x");
        const QString root = dir.path() + "/repo/";
        dir.write("repo/a.sql", "1");
        dir.write("repo/.hidden", "1");
        dir.write("repo/noext", "1");
        dir.write("repo/sub/b.sql", "1");
        dir.write("repo/sub/deeper/c.sql", "1");
        dir.write("repo/locked/d.sql", "1");
        QVERIFY(QFile::link(outside.path(), root + "sub/linkdir"));
        QVERIFY(QFile::link(keep, root + "filelink"));
        QCOMPARE(::chmod(QFile::encodeName(root + "locked").constData(), 0500), 0);
        QCOMPARE(::chmod(QFile::encodeName(root + "a.sql").constData(), 0400), 0);

        DeleteFilesInFolder(root, "*.*", true);
        QVERIFY(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(QFile::exists(keep));
        QVERIFY(QFileInfo(outside.path()).isDir());
    }

    void deleteFilesByMask()
    {
        vorntest::ScratchDir dir;
        const QString root = dir.path() + "/";
        dir.write("a.sql", "1");
        dir.write("B.SQL", "1");
        dir.write("c.txt", "1");
        dir.write("sub/d.sql", "1");
        DeleteFilesInFolder(root, "*.sql", false);
        QCOMPARE(QDir(root).entryList(QDir::Files), QStringList{"c.txt"});
        QVERIFY(QFile::exists(root + "sub/d.sql"));
        DeleteFilesInFolder(root + "missing/", "*.*", true);
    }

    void deleteFilesRootLinkTouchesNothingOutside()
    {
        vorntest::ScratchDir dir;
        vorntest::ScratchDir outside;
        outside.write("sub/x.sql", "1");
        QVERIFY(QFile::link(outside.path() + "/sub", dir.path() + "/inner"));
        DeleteFilesInFolder(dir.path() + "/", "*.*", true);
        QVERIFY(QFile::exists(outside.path() + "/sub/x.sql"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/inner"));
    }

    void runProcess_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("wait");
        QTest::addColumn<int>("result");
        QTest::newRow("missing") << "/no/such/program" << QStringList{} << true << -1;
        QTest::newRow("exit code") << "/bin/sh" << QStringList{"-c", "exit 4"} << true << 4;
        QTest::newRow("quoted path") << "\"/bin/sh\"" << QStringList{"-c", "exit 5"} << true << 5;
        QTest::newRow("no wait") << "/bin/true" << QStringList{} << false << 0;
    }

    void runProcess()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, args);
        QFETCH(bool, wait);
        QFETCH(int, result);
        QCOMPARE(RunProcess(path, args, 0, wait), result);
    }

    void versionValues()
    {
        const QString exe = QCoreApplication::applicationFilePath();
        QCOMPARE(GetFileVersion(exe), QStringLiteral(VORN_VERSION));
        QCOMPARE(GetExeFileVersion(), QStringLiteral(VORN_VERSION));
        QCOMPARE(GetExeFileDescription(), QStringLiteral("Vorn Free 12"));
        QCOMPARE(GetVersionInfoValue(exe, 2), QStringLiteral("Vorn Free 12"));
        QCOMPARE(GetVersionInfoValue(exe, 10), QString());
        QCOMPARE(GetVersionInfoValue(exe, 11), QString());
        vorntest::ScratchDir dir;
        QCOMPARE(GetFileVersion(dir.write("libclntsh.so.11.1", "x")), QString("11.1"));
        QCOMPARE(GetFileVersion(dir.write("plain.txt", "x")), QString());
    }

    void associatedProgram()
    {
        vorntest::ScratchDir dir;
        dir.write("data/applications/ed.desktop", "[Desktop Entry]\nExec=/usr/bin/my-ed %f\n");
        dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop\n");
        const QList<QByteArray> vars{"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};
        QList<QByteArray> saved;
        for (const auto &v : vars)
            saved << qgetenv(v.constData());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (dir.path() + "/none").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toLocal8Bit());
        // "ora" files are unknown to the desktop and open as plain text.
        QCOMPARE(GetAssociatedProgram("ORA", true), QString("/usr/bin/my-ed"));
        QCOMPARE(GetAssociatedProgram("txt", false), QString("/usr/bin/my-ed"));
        QCOMPARE(GetAssociatedProgram("", true), QString());
        QCOMPARE(GetDefaultEditor(), QString("/usr/bin/my-ed"));
        for (int i = 0; i < vars.size(); ++i)
            saved[i].isNull() ? qunsetenv(vars[i].constData()) : qputenv(vars[i].constData(), saved[i]);
    }

    void loginUser() { QVERIFY(!GetLoginUserName().isEmpty()); }

    void abortIsSilentAbort()
    {
        QVERIFY_THROWS_EXCEPTION(EAbort, Abort());
        try {
            throw EErrorMessage("msg");
        } catch (const os::Exception &e) {
            QCOMPARE(e.Message(), QString("msg"));
            QCOMPARE(QString::fromUtf8(e.what()), QString("msg"));
        }
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
