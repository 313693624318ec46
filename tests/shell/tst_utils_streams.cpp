// TSaveStream's byte form and errors, and TEncodedFileStream's preambles and encodings.
#include "shell/base/EncodedStreams.h"
#include "shell/base/SaveStreams.h"
#include "platform/os/OsError.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {
// fromHex skips characters that are not hex digits, so "63 00" gives the same bytes as "6300".
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}
// A file that cannot be opened gives a marker instead of an empty array, so a comparison cannot
// mistake a missing file for an empty one.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

// Qt Test runs a slot once for each row of the slot named like it plus _data. QFETCH finds a
// column by its name and exact type, so a change to a column has to be made in both slots. The
// slots share no state, since each builds its own streams and folders.
class TestUtilsStreams : public QObject
{
    Q_OBJECT

private slots:
    // A record is the tag byte 53, a four-byte little-endian length in bytes, then the text as
    // UTF-16LE. "abc" has 3 units, so its length is 6, written 06000000.
    void writeBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("abc") << "abc" << hex("53060000006100620063 00");
        QTest::newRow("empty") << "" << hex("5300000000");
        // The length still counts all 3 units, 6 bytes, but the "b" after the NUL is written as
        // zeros.
        QTest::newRow("nul and what follows as zeros") << QString("a") + QChar(0) + "b" << hex("5306000000610000000000");
        QTest::newRow("bmp") << QString::fromUtf8("€") << hex("5302000000ac20");
        // One character outside the BMP takes two units, D83D and DE00, so the length is 4.
        QTest::newRow("surrogates") << QString::fromUtf8("😀") << hex("53040000003dd800de");
    }

    void writeBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TSaveStream s;
        // Must hold on a fresh stream, as the expected bytes have two per unit and nothing here
        // sets the flag.
        QVERIFY(s.ReadUniCode);
        s.WriteString(text);
        QCOMPARE(s.Data(), bytes);
        s.SetPosition(0);
        // The text ends at a NUL: its place and what follows read back as NULs.
        QString readBack = text;
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            readBack = text.left(nul) + QString(text.size() - nul, QChar(0));
        QCOMPARE(s.ReadString(), readBack);
        // Reading has to consume exactly the record written, or the next record in a stream would
        // start at the wrong byte.
        QCOMPARE(s.Position(), s.Size());
    }

    void sequence()
    {
        TSaveStream s;
        s.WriteString("one");
        s.WriteString("");
        s.WriteString("three");
        s.SetPosition(0);
        QCOMPARE(s.ReadString(), QString("one"));
        QCOMPARE(s.ReadString(), QString(""));
        QCOMPARE(s.ReadString(), QString("three"));
        // The three records are used up, so a fourth read has to throw rather than return an empty
        // text, which is a valid record.
        QVERIFY_THROWS_EXCEPTION(os::Exception, s.ReadString());
    }

    void sizeLimit()
    {
        TSaveStream s;
        // Exactly at the limit: 12000 units make 24000 bytes after the 5 bytes of tag and length.
        // One unit more is refused below.
        s.WriteString(QString(12000, 'x'));
        QCOMPARE(s.Size(), qint64(5 + 24000));
        s.SetPosition(0);
        QCOMPARE(s.ReadString().size(), 12000);
        try {
            s.WriteString(QString(12001, 'x'));
            QFAIL("no error");
        } catch (const os::Exception &e) {
            QCOMPARE(e.Message(), QString("String size exceeds 12000 unicode characters."));
        }
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: reads fine
        QTest::addColumn<QString>("text");
        const QString eos = "Stream read error, end of stream exceeded";
        QTest::newRow("empty") << QByteArray() << eos << "";
        QTest::newRow("4 bytes") << hex("53020000") << eos << "";
        QTest::newRow("wrong tag") << hex("5402000000610 0") << "Stream read error, string value expected" << "";
        QTest::newRow("length beyond end") << hex("530400000061 00") << eos << "";
        // The length c25d0000 is 0x5dc2, or 24002, one unit above the limit. All 24002 bytes are
        // supplied, so the end of the stream cannot be the reason for the error.
        QByteArray big = hex("53c25d0000") + QByteArray(24002, 'a');
        QTest::newRow("length above limit") << big << "Stream read error, string size exceeds 24000 bytes" << "";
        // Three bytes hold one whole unit, "a"; the odd byte 62 does not reach the text.
        QTest::newRow("odd length") << hex("5303000000610062") << "" << "a";
        // The length is signed: ffffffff is -1 and reads as an empty text without an error, as
        // does the lowest value in the next row.
        QTest::newRow("negative length") << hex("53ffffffff") << "" << "";
        QTest::newRow("huge negative") << hex("5300000080") << "" << "";
        // This length is also above the limit, yet the end-of-stream error is expected, so that
        // check has to come before the size check.
        QTest::newRow("max positive") << hex("53ffffff7f") << eos << "";
    }

    void readErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, text);
        TSaveStream s(bytes);
        try {
            const QString got = s.ReadString();
            QVERIFY2(error.isEmpty(), "expected an error");
            QCOMPARE(got, text);
        } catch (const os::Exception &e) {
            // In a row that should read fine, error is empty, so the message of an unexpected
            // exception fails the comparison here.
            QCOMPARE(e.Message(), error);
        }
    }

    void fileRoundTrip()
    {
        vorntest::ScratchDir dir;
        TSaveStream s;
        s.WriteString("key map");
        s.SaveToFile(dir.file("keys.dat"));
        TSaveStream t;
        t.LoadFromFile(dir.file("keys.dat"));
        // Read with no SetPosition first: loading has to leave the position at the start.
        QCOMPARE(t.ReadString(), QString("key map"));
        QVERIFY_THROWS_EXCEPTION(os::EInOutError, t.LoadFromFile(dir.file("missing.dat")));
    }

    void encodedFile_data()
    {
        QTest::addColumn<int>("encoding"); // -1: none given
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Without an encoding the bytes are those of Windows-1252, where the euro sign is 80, and
        // no preamble is written.
        QTest::newRow("none is ANSI") << -1 << QString::fromUtf8("é€") << hex("e980");
        // Each character that cannot be mapped becomes one question mark, even the last one, which
        // is a surrogate pair.
        QTest::newRow("ANSI unmappable") << int(TTextEncoding::ANSI) << QString::fromUtf8("Ωx😀") << QByteArray("?x?");
        QTest::newRow("ASCII") << int(TTextEncoding::ASCII) << QString::fromUtf8("aé") << QByteArray("a?");
        QTest::newRow("UTF-16LE") << int(TTextEncoding::Unicode) << "ab" << hex("fffe61006200");
        QTest::newRow("UTF-16BE") << int(TTextEncoding::BigEndianUnicode) << "ab" << hex("feff00610062");
        QTest::newRow("UTF-8") << int(TTextEncoding::UTF8) << QString::fromUtf8("é") << hex("efbbbfc3a9");
        QTest::newRow("UTF-7 plain") << int(TTextEncoding::UTF7) << "Hi" << QByteArray("Hi");
        // The pound sign is 00A3, whose 16 bits padded to 18 give the base64 digits A, K and M.
        // The minus sign has to close the run because "1" is itself a base64 digit.
        QTest::newRow("UTF-7 shifted") << int(TTextEncoding::UTF7) << QString::fromUtf8("£1") << QByteArray("+AKM-1");
    }

    void encodedFile()
    {
        QFETCH(int, encoding);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        vorntest::ScratchDir dir;
        const QString file = dir.file("out.sql");
        {
            std::optional<TTextEncoding> enc;
            if (encoding >= 0)
                enc = TTextEncoding(encoding);
            // The inner scope destroys the stream before the file is read, so the comparison sees
            // the finished file.
            TEncodedFileStream s(file, fmCreate, 0, enc);
            s.WriteEncoded(text);
        }
        QCOMPARE(readAll(file), bytes);
    }

    void emptyLine_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        // Even an empty line brings the preamble, and CR and LF take two bytes each in the byte
        // order of the encoding.
        QTest::newRow("UTF-16BE") << int(TTextEncoding::BigEndianUnicode) << hex("feff000d000a");
        QTest::newRow("UTF-16LE") << int(TTextEncoding::Unicode) << hex("fffe0d000a00");
        QTest::newRow("ANSI") << int(TTextEncoding::ANSI) << hex("0d0a");
        QTest::newRow("UTF-7") << int(TTextEncoding::UTF7) << hex("0d0a");
    }

    void emptyLine()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        vorntest::ScratchDir dir;
        {
            TEncodedFileStream s(dir.file("l.sql"), fmCreate, 0, TTextEncoding(encoding));
            s.WriteEncodedLine("");
        }
        QCOMPARE(readAll(dir.file("l.sql")), bytes);
    }

    void createTruncatesAndIsPrivate()
    {
        vorntest::ScratchDir dir;
        // The old text has 24 bytes and the new content only 8, so anything left by a missing
        // truncation would show at the end.
        const QString file = dir.write("x.sql", "old content that is long");
        {
            TEncodedFileStream s(file, fmCreate, 0, TTextEncoding::UTF8);
            s.WriteEncodedLine("new");
        }
        QCOMPARE(readAll(file), hex("efbbbf") + "new\r\n");
        const QString fresh = dir.file("fresh.sql");
        { TEncodedFileStream s(fresh, fmCreate); }
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        // The mask drops the file type bits; what remains must be read and write for the owner
        // only.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void openErrors()
    {
        vorntest::ScratchDir dir;
        QVERIFY_THROWS_EXCEPTION(os::EInOutError, TEncodedFileStream(dir.file("no/such/dir/x.sql"), fmCreate));
        // Opening for writing must not create the file, unlike fmCreate.
        QVERIFY_THROWS_EXCEPTION(os::EInOutError, TEncodedFileStream(dir.file("missing.sql"), fmOpenWrite));
    }
};

// A QCoreApplication is enough here, so the test needs no display.
QTEST_GUILESS_MAIN(TestUtilsStreams)
#include "tst_utils_streams.moc"
