// Text codings and line ends: the exact bytes written and what loading detects.
#include "platform/syntax/SyntaxText.h"

#include <QtTest>

using namespace syntax;

// Pins the exact bytes that encodeText writes and the coding, BOM and line-end format that
// decodeText reports for them. The data-driven tests build their expected bytes by hand or from
// Qt's own conversions, so the code under test is not measured against itself. Text then goes
// round in both directions: encoded, decoded, and encoded again from the detected values. Two
// further tests hold toAnsi, fromAnsi and countAnsiUnencodable to the same count of lost
// characters and to a lossless trip for the bytes 80 to FF.
class TestSyntaxText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("coding");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("expected");
        const QString text = QStringLiteral("a\u00e9\nb");
        const struct { int coding; const char *name; QByteArray bom; } codings[] = {
            {tcAnsi, "ansi", QByteArray()},
            {tcUnicode, "utf16le", QByteArray("\xFF\xFE", 2)},
            {tcSwappedUnicode, "utf16be", QByteArray("\xFE\xFF", 2)},
            {tcUtf8, "utf8", QByteArray("\xEF\xBB\xBF")},
        };
        const struct { int format; const char *name; const char *eol; } formats[] = {
            {tfWindows, "crlf", "\r\n"}, {tfMac, "cr", "\r"}, {tfUnix, "lf", "\n"}};
        for (const auto &c : codings) {
            for (const auto &f : formats) {
                // Built with the row's own line end, so the expected bytes need no conversion. For
                // utf16le-crlf they are FF FE 61 00 E9 00 0D 00 0A 00 62 00.
                const QString t = QStringLiteral("a\u00e9") + QString::fromLatin1(f.eol) + u'b';
                QByteArray body;
                switch (c.coding) {
                case tcAnsi: body = QByteArray("a\xE9") + f.eol + "b"; break;
                case tcUtf8: body = t.toUtf8(); break;
                default:
                    for (QChar ch : t) {
                        const char hi = char(ch.unicode() >> 8), lo = char(ch.unicode() & 0xFF);
                        body += c.coding == tcUnicode ? QByteArray() + lo + hi : QByteArray() + hi + lo;
                    }
                }
                QTest::addRow("%s-%s", c.name, f.name) << c.coding << f.format << (c.bom + body);
            }
        }
        Q_UNUSED(text)
    }
    void roundTrip()
    {
        QFETCH(int, coding);
        QFETCH(int, format);
        QFETCH(QByteArray, expected);
        // The text's own line ends differ from the format: saving converts them all.
        const QString text = QStringLiteral("a\u00e9\r\nb");
        // The last argument asks for a BOM, yet the ansi rows expect none, so the flag must have
        // no effect there.
        const QByteArray bytes = encodeText(text, coding, format, true);
        QCOMPARE(bytes, expected);
        const DecodedText d = decodeText(bytes);
        QCOMPARE(d.coding, coding);
        QCOMPARE(d.format, format);
        QCOMPARE(encodeText(d.text, d.coding, d.format, d.bom), bytes);
        // Only bytes that are the text's UTF-8 may go to the editor unconverted.
        QCOMPARE(d.sameAsUtf8, d.text.toUtf8() == bytes);
    }

    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("coding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<int>("format");
        // Pure ASCII fits ANSI and UTF-8 alike and must be reported as ANSI; without a line end
        // the format stays tfDefault.
        QTest::newRow("ascii") << QByteArray("select 1") << int(tcAnsi) << false << int(tfDefault);
        QTest::newRow("utf8 without bom") << QByteArray("\xC3\xA9\n") << int(tcUtf8) << false << int(tfUnix);
        // E9 would open a three-byte UTF-8 sequence, but the t after it is no continuation byte.
        QTest::newRow("invalid utf8 is ansi") << QByteArray("\xE9t\xE9\r\n") << int(tcAnsi) << false << int(tfWindows);
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFx\r") << int(tcUtf8) << true << int(tfMac);
        QTest::newRow("empty") << QByteArray() << int(tcAnsi) << false << int(tfDefault);
    }
    void detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, coding);
        QFETCH(bool, bom);
        QFETCH(int, format);
        const DecodedText d = decodeText(bytes);
        QCOMPARE(d.coding, coding);
        QCOMPARE(d.bom, bom);
        QCOMPARE(d.format, format);
        // A file read without a BOM is written back without one, byte for byte.
        QCOMPARE(encodeText(d.text, d.coding, tfDefault, d.bom), bytes);
    }

    void ansiLoss_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cp1252 specials") << QStringLiteral("\u20ac\u2019\u00ff") << 0 << QByteArray("\x80\x92\xFF");
        QTest::newRow("greek") << QStringLiteral("a\u03a9b") << 1 << QByteArray("a?b");
        // The character takes two QChars in the text, yet must count as one loss and give one
        // question mark.
        QTest::newRow("surrogate pair is one") << QStringLiteral("\U0001F600") << 1 << QByteArray("?");
    }
    void ansiLoss()
    {
        QFETCH(QString, text);
        QFETCH(int, lost);
        QFETCH(QByteArray, bytes);
        QCOMPARE(countAnsiUnencodable(text), lost);
        // Starting at -1 makes the comparison fail if toAnsi leaves the count unwritten, even
        // where no loss is expected.
        int got = -1;
        QCOMPARE(toAnsi(text, &got), bytes);
        QCOMPARE(got, lost);
    }

    // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D, so a plain table conversion
    // could lose them.
    void ansiUnassignedBytesSurvive()
    {
        QByteArray all;
        for (int c = 0x80; c < 0x100; ++c)
            all += char(c);
        QCOMPARE(toAnsi(fromAnsi(all)), all);
    }
};

QTEST_APPLESS_MAIN(TestSyntaxText)
#include "tst_syntaxtext.moc"
