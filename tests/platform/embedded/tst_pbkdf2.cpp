// The catalog's password key derivation gives the keys of Qt's own PBKDF2 (which made every
// stored hash) and of the published test vectors.
#include "platform/oda/drivers/embedded/Pbkdf2.h"

#include <QPasswordDigestor>
#include <QtTest>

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
        QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << 1 << 32;
        QTest::newRow("two rounds") << QByteArray("password") << QByteArray("salt") << 2 << 32;
        QTest::newRow("empty password and salt") << QByteArray() << QByteArray() << 3 << 32;
        QTest::newRow("catalog's cost") << QByteArray("demo") << QByteArray("0123456789abcdef") << 20000 << 32;
        // A key longer than the hash block is hashed first.
        QTest::newRow("65-byte password") << QByteArray(65, 'p') << QByteArray("salt") << 5 << 32;
        QTest::newRow("64-byte password") << QByteArray(64, 'p') << QByteArray("salt") << 5 << 32;
        // Salts that fill, and overflow, the first block with the block index.
        QTest::newRow("55-byte salt") << QByteArray("pw") << QByteArray(55, 's') << 4 << 32;
        QTest::newRow("60-byte salt") << QByteArray("pw") << QByteArray(60, 's') << 4 << 32;
        QTest::newRow("200-byte salt") << QByteArray("pw") << QByteArray(200, 's') << 4 << 32;
        QTest::newRow("two blocks of key") << QByteArray("pw") << QByteArray("salt") << 7 << 64;
        QTest::newRow("part of a second block") << QByteArray("pw") << QByteArray("salt") << 7 << 33;
        QTest::newRow("short key") << QByteArray("pw") << QByteArray("salt") << 7 << 5;
        QTest::newRow("UTF-8 password") << QStringLiteral("pässwörd").toUtf8() << QByteArray("\x01\x00\xff", 3) << 9 << 32;
    }
    void sameKeysAsQt()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, cost);
        QFETCH(int, length);
        const QByteArray ours = oda::embedded::Pbkdf2Sha256(password, salt, cost, length);
        QCOMPARE(ours.size(), length);
        QCOMPARE(ours.toHex(), QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                                                  cost, length)
                                   .toHex());
    }

    void publishedVectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("cost");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("c=1") << QByteArray("password") << QByteArray("salt") << 1
                             << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("c=2") << QByteArray("password") << QByteArray("salt") << 2
                             << QByteArray("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("c=4096") << QByteArray("password") << QByteArray("salt") << 4096
                                << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    }
    void publishedVectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, cost);
        QFETCH(QByteArray, hex);
        QCOMPARE(oda::embedded::Pbkdf2Sha256(password, salt, cost, 32).toHex(), hex);
    }

    void refusesNoRoundsAndNoLength_data()
    {
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("length");
        QTest::newRow("cost 0") << 0 << 32;
        QTest::newRow("negative cost") << -1 << 32;
        QTest::newRow("length 0") << 1 << 0;
    }
    void refusesNoRoundsAndNoLength()
    {
        QFETCH(int, cost);
        QFETCH(int, length);
        QVERIFY(oda::embedded::Pbkdf2Sha256("pw", "salt", cost, length).isEmpty());
    }
};

QTEST_MAIN(TestPbkdf2)
#include "tst_pbkdf2.moc"
