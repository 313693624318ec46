// Values at the OCI boundary: NUMBER in Oracle's own format both ways (exact, with the byte
// images the format documents), DATE bytes, and the descriptor Direct mode makes of a service.
#include "platform/oda/OraError.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "platform/oda/drivers/oci/OciValues.h"

#include <QScopeGuard>
#include <QtTest/QtTest>
#include <charconv>
#include <ctime>

using namespace oda::oci;

namespace {
QByteArray Bytes(const ub1 *n) { return QByteArray(reinterpret_cast<const char *>(n), n[0] + 1); }

// The NUMBER of a double's shortest text, the way the encoder took before it had a quicker path.
QByteArray ByShortestText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    ub1 n[kNumberSize];
    if (!EncodeNumber(buf, r.ptr - buf, n))
        return "refused";
    return Bytes(n);
}

QByteArray ByDouble(double value)
{
    ub1 n[kNumberSize];
    return EncodeNumber(value, n) ? Bytes(n) : QByteArray("refused");
}

// Runs with TZ set to zone, then restores the process's own.
template <typename F> void InZone(const char *zone, F &&f)
{
    const QByteArray old = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    });
    f();
}

// DecodeDate against the local QDateTime Qt makes of the same wall time.
bool SameAsQt(const QDate &date, const QTime &time, QString &why)
{
    const QDateTime want(date, time);
    // The wall time asked for, even inside a summer-time gap.
    const ub1 d[7] = {ub1(date.year() / 100 + 100), ub1(date.year() % 100 + 100), ub1(date.month()), ub1(date.day()),
                      ub1(time.hour() + 1), ub1(time.minute() + 1), ub1(time.second() + 1)};
    const QDateTime got = DecodeDate(d);
    if (got == want && got.date() == want.date() && got.time() == want.time() && got.timeSpec() == want.timeSpec()
        && got.offsetFromUtc() == want.offsetFromUtc())
        return true;
    why = QStringLiteral("%1 %2: got %3 (%4), Qt makes %5 (%6)")
              .arg(date.toString(Qt::ISODate), time.toString(), got.toString(Qt::ISODate))
              .arg(got.offsetFromUtc())
              .arg(want.toString(Qt::ISODate))
              .arg(want.offsetFromUtc());
    return false;
}
} // namespace

class TestOciValues : public QObject
{
    Q_OBJECT
private slots:
    void numberImage_data();
    void numberImage();
    void numberRoundTrip_data();
    void numberRoundTrip();
    void numberVariant_data();
    void numberVariant();
    void notANumber_data();
    void notANumber();
    void integerEncodingMatchesText_data();
    void integerEncodingMatchesText();
    void dateImage();
    void localDatesAcrossSummerTime_data();
    void localDatesAcrossSummerTime();
    void sameDayInAnotherZone();
    void doubleEncodingMatchesText_data();
    void doubleEncodingMatchesText();
    void doubleEncodingMatchesTextSweep();
    void numberScalar_data();
    void numberScalar();
    void directDescriptor_data();
    void directDescriptor();
    void directDescriptorRefused_data();
    void directDescriptorRefused();
};

void TestOciValues::numberImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("image"); // length byte first
    QTest::newRow("0") << "0" << QByteArray::fromHex("0180");
    QTest::newRow("1") << "1" << QByteArray::fromHex("02c102");
    QTest::newRow("-1") << "-1" << QByteArray::fromHex("033e6466");
    QTest::newRow("100") << "100" << QByteArray::fromHex("02c202");
    QTest::newRow("0.5") << "0.5" << QByteArray::fromHex("02c033");
    QTest::newRow("123.45") << "123.45" << QByteArray::fromHex("04c202182e");
    QTest::newRow("-123.45") << "-123.45" << QByteArray::fromHex("053d644e3866");
    QTest::newRow("0.01") << "0.01" << QByteArray::fromHex("02c002");
}

void TestOciValues::numberImage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, image);
    ub1 n[kNumberSize];
    QVERIFY(EncodeNumber(text, n));
    QCOMPARE(Bytes(n).toHex(), image.toHex());
    ub1 in[kNumberSize] = {};
    std::memcpy(in, image.constData(), size_t(image.size()));
    QCOMPARE(DecodeNumber(in), text);
}

void TestOciValues::numberRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("tiny") << "0.000001" << "0.000001";
    QTest::newRow("38 digits") << "12345678901234567890123456789012345678" << "12345678901234567890123456789012345678";
    QTest::newRow("negative fraction") << "-0.1" << "-0.1";
    QTest::newRow("exponent") << "1e10" << "10000000000";
    QTest::newRow("negative exponent") << "25E-3" << "0.025";
    QTest::newRow("leading and trailing zeros") << "+000120.5000" << "120.5";
    QTest::newRow("odd digit count") << "12345.678" << "12345.678";
    QTest::newRow("digits beyond 40 dropped") << "1.00000000000000000000000000000000000000009" << "1";
    QTest::newRow("rounding carries into a new digit") << QString(40, QLatin1Char('9')) + ".5" << "1" + QString(40, QLatin1Char('0'));
    QTest::newRow("leading point") << ".75" << "0.75";
    QTest::newRow("huge") << "9.99e125" << "999" + QString(123, QLatin1Char('0'));
}

void TestOciValues::numberRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    ub1 n[kNumberSize];
    QVERIFY(EncodeNumber(text, n));
    QVERIFY(n[0] <= 21);
    QCOMPARE(DecodeNumber(n), canonical);
}

void TestOciValues::numberVariant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << "42" << QVariant(qlonglong(42));
    QTest::newRow("negative integer") << "-1000000" << QVariant(qlonglong(-1000000));
    QTest::newRow("largest 64-bit integer") << "9223372036854775807" << QVariant(qlonglong(9223372036854775807LL));
    QTest::newRow("smallest 64-bit integer") << "-9223372036854775808" << QVariant(qlonglong(-9223372036854775807LL - 1));
    QTest::newRow("just beyond 64 bits") << "9223372036854775809" << QVariant(QStringLiteral("9223372036854775809"));
    QTest::newRow("beyond 64 bits, a double exactly") << "9223372036854775808" << QVariant(9223372036854775808.0);
    QTest::newRow("power of ten a double holds") << "1e20" << QVariant(1e20);
    QTest::newRow("decimal") << "2.5" << QVariant(2.5);
    QTest::newRow("negative decimal") << "-1234.5678" << QVariant(-1234.5678);
    QTest::newRow("small fraction") << "0.000001234" << QVariant(0.000001234);
    QTest::newRow("tiny, beyond the quick powers") << "1.5e-30" << QVariant(1.5e-30);
    QTest::newRow("one third to 14 digits") << "0.33333333333333" << QVariant(0.33333333333333);
    QTest::newRow("14 digits with a large exponent") << "98765432109876e10" << QVariant(98765432109876e10);
    QTest::newRow("15 digits") << "1234567890.12345" << QVariant(1234567890.12345);
    QTest::newRow("beyond a double") << "1234567890.123456789" << QVariant(QStringLiteral("1234567890.123456789"));
    QTest::newRow("big integer") << "123456789012345678901234" << QVariant(QStringLiteral("123456789012345678901234"));
}

void TestOciValues::numberVariant()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    ub1 n[kNumberSize];
    QVERIFY(EncodeNumber(text, n));
    const QVariant v = NumberVariant(n);
    QCOMPARE(v.typeId(), expected.typeId());
    QCOMPARE(v, expected);
}

void TestOciValues::notANumber_data()
{
    QTest::addColumn<QString>("text");
    for (const char *t : {"", "abc", "1.2.3", "1e", "--1", "1,5", "12abc", "1e200"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestOciValues::notANumber()
{
    QFETCH(QString, text);
    ub1 n[kNumberSize];
    QVERIFY(!EncodeNumber(text, n));
}

void TestOciValues::integerEncodingMatchesText_data()
{
    QTest::addColumn<qlonglong>("value");
    for (qlonglong v : {0LL, 1LL, -1LL, 99LL, 100LL, -100LL, 123456789LL, 9223372036854775807LL, -9223372036854775807LL - 1})
        QTest::newRow(qPrintable(QString::number(v))) << v;
}

void TestOciValues::integerEncodingMatchesText()
{
    QFETCH(qlonglong, value);
    ub1 a[kNumberSize], b[kNumberSize];
    EncodeNumber(value, a);
    QVERIFY(EncodeNumber(QString::number(value), b));
    QCOMPARE(Bytes(a), Bytes(b));
    QCOMPARE(DecodeNumber(a), QString::number(value));
}

void TestOciValues::dateImage()
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(23, 59, 58));
    ub1 d[7];
    EncodeDate(dt, d);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(d), 7).toHex(), QByteArray("787c021d183c3b"));
    QCOMPARE(DecodeDate(d), dt);
}

void TestOciValues::localDatesAcrossSummerTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << QDate(2024, 3, 29) << QDate(2024, 4, 2);
    QTest::newRow("Berlin, autumn") << QByteArray("Europe/Berlin") << QDate(2024, 10, 25) << QDate(2024, 10, 29);
    QTest::newRow("New York, spring") << QByteArray("America/New_York") << QDate(2024, 3, 8) << QDate(2024, 3, 12);
    QTest::newRow("New York, autumn") << QByteArray("America/New_York") << QDate(2024, 11, 1) << QDate(2024, 11, 5);
    QTest::newRow("Lord Howe, half-hour change") << QByteArray("Australia/Lord_Howe") << QDate(2024, 4, 5) << QDate(2024, 4, 9);
    QTest::newRow("Kolkata, no summer time") << QByteArray("Asia/Kolkata") << QDate(2024, 3, 29) << QDate(2024, 4, 2);
    QTest::newRow("UTC") << QByteArray("UTC") << QDate(1999, 12, 30) << QDate(2000, 1, 3);
    QTest::newRow("Berlin, before 1970") << QByteArray("Europe/Berlin") << QDate(1945, 5, 22) << QDate(1945, 5, 26);
}

void TestOciValues::localDatesAcrossSummerTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    InZone(zone.constData(), [&] {
        QString why;
        // Every 7 minutes and 13 seconds (each minute and second of the hour in turn), and every
        // minute of the night hours in which the clocks change.
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            for (int s = 0; s < 86400; s += 433)
                QVERIFY2(SameAsQt(day, QTime(0, 0).addSecs(s), why), qPrintable(why));
            for (int m = 0; m < 4 * 60; ++m)
                QVERIFY2(SameAsQt(day, QTime(m / 60, m % 60, 30), why), qPrintable(why));
            QVERIFY2(SameAsQt(day, QTime(23, 59, 59), why), qPrintable(why));
        }
    });
}

void TestOciValues::sameDayInAnotherZone()
{
    // A day met in one zone and then again in another gives the other zone's local time.
    const QDate day(2024, 7, 1);
    QString why;
    InZone("Europe/Berlin", [&] { QVERIFY2(SameAsQt(day, QTime(12, 0), why), qPrintable(why)); });
    InZone("America/New_York", [&] {
        QVERIFY2(SameAsQt(day, QTime(12, 0), why), qPrintable(why));
        QVERIFY2(SameAsQt(day, QTime(12, 0, 1), why), qPrintable(why));
    });
}

void TestOciValues::doubleEncodingMatchesText_data()
{
    QTest::addColumn<double>("value");
    const double values[] = {0.25, -0.25, 1.25, 500000.25, 0.1, -0.1, 0.3, 0.1 + 0.2, 1.0 / 3, 2.675, 1e-7, 1.5e-30,
                             123456789012.345, 99999999999999.9, 0.000123, 1000000000000000.5, 12345678901234.56,
                             5e-324, 1.7976931348623157e308, -1234.5678, 0.5e-15, 4.35, 0.07, 1.005};
    for (double v : values) {
        char buf[64];
        *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = '\0';
        QTest::newRow(buf) << v;
    }
}

void TestOciValues::doubleEncodingMatchesText()
{
    QFETCH(double, value);
    QCOMPARE(ByDouble(value), ByShortestText(value));
}

void TestOciValues::doubleEncodingMatchesTextSweep()
{
    // Decimals of 1 to 15 digits with 1 to 15 places, signs alternating, as doubles: the same NUMBER
    // as their shortest text, digit for digit.
    quint64 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const int digits = 1 + int((seed >> 33) % 15);
        const int places = 1 + int((seed >> 45) % 15);
        qint64 m = qint64((seed >> 8) % 1000000000000000ull);
        for (int k = digits; k < 15; ++k)
            m /= 10;
        double v = double(m);
        for (int k = 0; k < places; ++k)
            v /= 10;
        if (i % 2)
            v = -v;
        QCOMPARE(ByDouble(v), ByShortestText(v));
        QCOMPARE(ByDouble(v * 3.7), ByShortestText(v * 3.7));
    }
}

void TestOciValues::numberScalar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    const int other = int(NumberKind::Other), integer = int(NumberKind::Integer), real = int(NumberKind::Double);
    QTest::newRow("zero") << "0" << integer;
    QTest::newRow("one") << "1" << integer;
    QTest::newRow("minus one") << "-1" << integer;
    QTest::newRow("hundred") << "-100" << integer;
    QTest::newRow("18 digits") << "999999999999999999" << integer;
    QTest::newRow("minus 18 digits") << "-123456789012345678" << integer;
    QTest::newRow("1e17") << "1e17" << integer;
    QTest::newRow("19 digits") << "1234567890123456789" << other;
    QTest::newRow("decimal") << "12.5" << real;
    QTest::newRow("negative fraction") << "-0.001" << real;
    QTest::newRow("14 digits") << "123456.78912345" << real;
    QTest::newRow("15 digits") << "12345678.9123456" << other;
    QTest::newRow("tiny") << "1e-30" << other;
    QTest::newRow("large with fraction") << "1.5e25" << other;
}

void TestOciValues::numberScalar()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    ub1 n[kNumberSize];
    QVERIFY(EncodeNumber(text, n));
    qlonglong i = -7;
    double d = -7;
    QCOMPARE(int(NumberScalar(n, i, d)), kind);
    // The value is the one the NUMBER's own decimal text reads as.
    const QString exact = DecodeNumber(n);
    if (kind == int(NumberKind::Integer))
        QCOMPARE(i, exact.toLongLong());
    if (kind == int(NumberKind::Double))
        QCOMPARE(d, exact.toDouble());
    if (kind != int(NumberKind::Other))
        QCOMPARE(NumberVariant(n), kind == int(NumberKind::Integer) ? QVariant(i) : QVariant(d));
}

void TestOciValues::directDescriptor_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("ip");
    QTest::addColumn<QString>("descriptor");
    QTest::newRow("sid") << "db.example.com:1521:ORCL" << 4
                         << "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db.example.com)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))";
    QTest::newRow("service name") << "10.0.0.5:1522:SN=sales.example.com" << 4
                                  << "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=1522))(CONNECT_DATA=(SERVICE_NAME=sales.example.com)))";
    QTest::newRow("ipv6") << "[::1]:1521:XE" << 6
                          << "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=::1)(PORT=1521))(CONNECT_DATA=(SID=XE)))";
    QTest::newRow("spaces around") << " host : 1521 : sn=x " << 4
                                   << "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=host)(PORT=1521))(CONNECT_DATA=(SERVICE_NAME=x)))";
}

void TestOciValues::directDescriptor()
{
    QFETCH(QString, service);
    QFETCH(int, ip);
    QFETCH(QString, descriptor);
    QCOMPARE(DirectDescriptor(service, ip), descriptor);
}

void TestOciValues::directDescriptorRefused_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("no port") << "host:ORCL";
    QTest::newRow("port not a number") << "host:port:ORCL";
    QTest::newRow("port out of range") << "host:70000:ORCL";
    QTest::newRow("no host") << ":1521:ORCL";
    QTest::newRow("no sid") << "host:1521:";
    QTest::newRow("descriptor injection in the sid") << "host:1521:X)(ADDRESS=(HOST=evil)";
    QTest::newRow("descriptor injection in the host") << "a)(HOST=evil:1521:X";
    QTest::newRow("ipv6 host without ipv6") << "::1:1521:XE";
}

void TestOciValues::directDescriptorRefused()
{
    QFETCH(QString, service);
    try {
        DirectDescriptor(service, 4);
        QFAIL("the service text must be refused");
    } catch (const oda::EOraError &e) {
        QCOMPARE(e.ErrorCode(), 12154);
    }
}

QTEST_GUILESS_MAIN(TestOciValues)
#include "tst_ocivalues.moc"
