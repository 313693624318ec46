// The catalog's password key derivation gives the keys of Qt's own PBKDF2 (which made every
// stored hash) and of the published test vectors, on every SHA-256 engine this CPU runs.
#include "platform/oda/drivers/embedded/session/Pbkdf2.h"

#include <QPasswordDigestor>
#include <QtTest>

namespace {
using oda::embedded::Sha256Engine;

// The portable engine, and the SHA extensions where the CPU has them.
QList<Sha256Engine> Engines()
{
    // Portable comes first and is there on any CPU, so the list has at least one entry.
    // enginesAgree() takes a size below 2 to mean that there is no second engine to compare with.
    QList<Sha256Engine> out{Sha256Engine::Portable};
    if (oda::embedded::BestSha256Engine() == Sha256Engine::ShaExtensions)
        out << Sha256Engine::ShaExtensions;
    return out;
}

// Used only in failure messages. Any value other than Portable gets the second name, so a further
// engine would need its own case here.
QByteArray EngineName(Sha256Engine e)
{
    return e == Sha256Engine::Portable ? "portable" : "SHA extensions";
}
} // namespace

// Slots ending in _data fill the table for the slot of the same name, which QtTest then runs once
// per row. The class has Q_OBJECT inside a .cpp file, so the moc include at the end of the file is
// required.
class TestPbkdf2 : public QObject
{
    Q_OBJECT
private slots:
    void sameKeysAsQt_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("length");
        // With one round the key is the first HMAC output alone. The row with two rounds is the
        // first where a second output has to be XORed in.
        QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1 << 32;
        QTest::newRow("two rounds") << QByteArray("password") << QByteArray("salt") << 2 << 32;
        QTest::newRow("empty password and salt") << QByteArray() << QByteArray() << 3 << 32;
        QTest::newRow("catalog's cost")
            << QByteArray("demo") << QByteArray("0123456789abcdef") << 20000 << 32;
        // A key longer than the hash block is hashed first.
        QTest::newRow("65-byte password") << QByteArray(65, 'p') << QByteArray("salt") << 5 << 32;
        // 64 bytes is exactly the SHA-256 block, the longest password that HMAC takes as it
        // stands. One byte more takes the path of the row above.
        QTest::newRow("64-byte password") << QByteArray(64, 'p') << QByteArray("salt") << 5 << 32;
        // Salts that fill, and overflow, the first block with the block index.
        QTest::newRow("55-byte salt") << QByteArray("pw") << QByteArray(55, 's') << 4 << 32;
        // 60 bytes and the 4-byte block index make 64, so the block is full and the hash padding
        // needs another one.
        QTest::newRow("60-byte salt") << QByteArray("pw") << QByteArray(60, 's') << 4 << 32;
        // 200 + 4 = 204 bytes: three whole blocks of 64 and 12 bytes in a fourth.
        QTest::newRow("200-byte salt") << QByteArray("pw") << QByteArray(200, 's') << 4 << 32;
        // SHA-256 yields 32 bytes at a time, so 64 bytes need a second output block with block
        // index 2.
        QTest::newRow("two blocks of key") << QByteArray("pw") << QByteArray("salt") << 7 << 64;
        // 33 bytes are one whole output block and a single byte of the next, which must be cut and
        // not written past the end.
        QTest::newRow("part of a second block") << QByteArray("pw") << QByteArray("salt") << 7 << 33;
        QTest::newRow("short key") << QByteArray("pw") << QByteArray("salt") << 7 << 5;
        // The salt is given its length of 3 because it holds a zero byte, at which a plain C
        // string would end. 0xff shows a mistake with signed char.
        QTest::newRow("UTF-8 password")
            << QStringLiteral("pässwörd").toUtf8() << QByteArray("\x01\x00\xff", 3) << 9 << 32;
    }
    void sameKeysAsQt()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, cost);
        QFETCH(int, length);
        const QByteArray qt =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, cost, length)
                .toHex();
        // The call without an engine leaves the choice to the function; the loop below then names
        // each engine.
        QCOMPARE(oda::embedded::Pbkdf2Sha256(password, salt, cost, length).toHex(), qt);
        for (const Sha256Engine e : Engines()) {
            const QByteArray ours = oda::embedded::Pbkdf2Sha256(password, salt, cost, length, e);
            QCOMPARE(ours.size(), length);
            // QVERIFY2 instead of QCOMPARE lets the message say which engine failed, along with
            // both keys.
            QVERIFY2(ours.toHex() == qt, EngineName(e) + ": " + ours.toHex() + " against " + qt);
        }
    }

    void publishedVectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("cost");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("c=1") << QByteArray("password") << QByteArray("salt") << 1
                             << QByteArray(
                                    "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("c=2") << QByteArray("password") << QByteArray("salt") << 2
                             << QByteArray(
                                    "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("c=4096") << QByteArray("password") << QByteArray("salt") << 4096
                                << QByteArray(
                                       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    }
    void publishedVectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, cost);
        QFETCH(QByteArray, hex);
        // 32 bytes is the length of the published keys, one SHA-256 output.
        QCOMPARE(oda::embedded::Pbkdf2Sha256(password, salt, cost, 32).toHex(), hex);
        for (const Sha256Engine e : Engines()) {
            const QByteArray ours = oda::embedded::Pbkdf2Sha256(password, salt, cost, 32, e).toHex();
            QVERIFY2(ours == hex, EngineName(e) + ": " + ours);
        }
    }

    // Many inputs of every length around the block boundaries, the engines against each other:
    // a slip in the extensions' message schedule shows on some of them.
    void enginesAgree()
    {
        if (Engines().size() < 2)
            QSKIP("this CPU has no SHA extensions");
        // SHA-256 padding takes at least 9 bytes: 55 + 9 = 64 still fits one block and 56 does
        // not; 119 and 120 are the same edge for two blocks. 64 and 65 are the edge at which HMAC
        // hashes the password first.
        for (int passwordLength : {0, 1, 31, 32, 55, 56, 63, 64, 65, 119, 120, 200}) {
            // The 4-byte block index follows the salt, so the edges lie 4 lower: 51 + 4 + 9 = 64
            // fits one block, 52 spills; 115 and 116 do the same for two blocks. 60 + 4 fills a
            // block exactly.
            for (int saltLength : {0, 1, 51, 52, 55, 56, 59, 60, 64, 115, 116, 300}) {
                QByteArray password(passwordLength, '\0'), salt(saltLength, '\0');
                for (int i = 0; i < passwordLength; ++i)
                    password[i] = char(i * 37 + passwordLength);
                // The cast keeps the low 8 bits, so values wrap. A salt of 51 bytes starts with
                // 153, then 164. Length goes into the value so that a shorter salt is not just the
                // start of a longer one.
                for (int i = 0; i < saltLength; ++i)
                    salt[i] = char(i * 11 + saltLength * 3);
                // 70 bytes are two output blocks of 32 and 6 bytes of a third, so whole and cut
                // blocks are both compared.
                const QByteArray portable =
                    oda::embedded::Pbkdf2Sha256(password, salt, 3, 70, Sha256Engine::Portable);
                const QByteArray sha =
                    oda::embedded::Pbkdf2Sha256(password, salt, 3, 70, Sha256Engine::ShaExtensions);
                QVERIFY2(portable == sha,
                         QByteArray::number(passwordLength) + "/" + QByteArray::number(saltLength));
            }
        }
    }

    void refusesNoRoundsAndNoLength_data()
    {
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("length");
        QTest::newRow("cost 0") << 0 << 32;
        QTest::newRow("negative cost") << -1 << 32;
        // The cost is valid here, so the length alone is what leaves the result empty.
        QTest::newRow("length 0") << 1 << 0;
    }
    void refusesNoRoundsAndNoLength()
    {
        QFETCH(int, cost);
        QFETCH(int, length);
        // A refusal shows as an empty key, not as an exception, so a caller has to check for it.
        QVERIFY(oda::embedded::Pbkdf2Sha256("pw", "salt", cost, length).isEmpty());
        for (const Sha256Engine e : Engines())
            QVERIFY(oda::embedded::Pbkdf2Sha256("pw", "salt", cost, length, e).isEmpty());
    }
};

QTEST_MAIN(TestPbkdf2)
#include "tst_pbkdf2.moc"
