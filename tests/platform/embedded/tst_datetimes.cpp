// Datetime differences as Oracle types them: two DATEs differ by a NUMBER of days, a difference
// with a TIMESTAMP on either side is an INTERVAL DAY(9) TO SECOND(9), and a TIMESTAMP WITH TIME
// ZONE counts as an instant. Each case runs its setup, then a query, and is rolled back.
#include "EngineFixture.h"

#include <ctime>

using namespace enginetest;

namespace {

const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.EV (ID NUMBER, STARTED TIMESTAMP, ENDED TIMESTAMP(3), DAY DATE, ZONED TIMESTAMP WITH TIME ZONE);
)";

using L = QStringList;

} // namespace

class tst_Datetimes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A session time zone with summer time, so that the cases that mix zoned and plain values
        // have one answer on every machine.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("DATETIMES"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void differences_data();
    void differences();
    void differenceDescribedAsInterval();
    void fetchedDatesAreLocalTimes();
    void zonedOrder_data();
    void zonedOrder();
    void wallTimesOfZoneChanges_data();
    void wallTimesOfZoneChanges();
    void plsqlOutDateIsLocal();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Datetimes::differences_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // The difference and its display.
    QTest::newRow("timestamp minus timestamp")
        << L{} << "SELECT TIMESTAMP '2024-01-02 10:00:00' - TIMESTAMP '2024-01-01 08:00:00' FROM DUAL"
        << L{"+000000001 02:00:00.000000000"};
    QTest::newRow("fractions and a leap day")
        << L{} << "SELECT DT2 - DT1 FROM (SELECT TO_TIMESTAMP('29-feb-2000 01:02:03.122000', 'dd-mon-yyyy hh24:mi:ss.ff') DT1,"
                  " TO_TIMESTAMP('15-mar-2001 11:22:33.000000', 'dd-mon-yyyy hh24:mi:ss.ff') DT2 FROM DUAL)"
        << L{"+000000380 10:20:29.878000000"};
    QTest::newRow("negative difference")
        << L{} << "SELECT TIMESTAMP '2024-01-01 00:00:00' - TIMESTAMP '2024-01-01 00:00:01.5' FROM DUAL"
        << L{"-000000000 00:00:01.500000000"};
    QTest::newRow("date minus date stays a number of days")
        << L{} << "SELECT DATE '2024-03-01' - DATE '2024-02-01', DATE '2024-01-01' - DATE '2024-01-11' FROM DUAL" << L{"29|-10"};
    QTest::newRow("date minus date with times is the exact number of days")
        << L{}
        << "SELECT CASE WHEN TO_DATE('2024-01-01 08:00', 'YYYY-MM-DD HH24:MI') - DATE '2024-01-01' = 1 / 3 THEN 'y' END,"
           " CASE WHEN TO_DATE('2024-01-01 00:00:01', 'YYYY-MM-DD HH24:MI:SS') - DATE '2024-01-01' = 1 / 86400 THEN 'y' END,"
           " TO_DATE('2024-01-02 12:00', 'YYYY-MM-DD HH24:MI') - DATE '2024-01-01' FROM DUAL"
        << L{"y|y|1.5"};
    QTest::newRow("timestamp minus date")
        << L{} << "SELECT TIMESTAMP '2024-01-01 12:00:00' - DATE '2024-01-01' FROM DUAL" << L{"+000000000 12:00:00.000000000"};
    QTest::newRow("date minus timestamp")
        << L{} << "SELECT DATE '2024-01-02' - TIMESTAMP '2024-01-01 18:30:00.25' FROM DUAL" << L{"+000000000 05:29:59.750000000"};
    QTest::newRow("null operand") << L{} << "SELECT TIMESTAMP '2024-01-01 00:00:00' - CAST(NULL AS TIMESTAMP) FROM DUAL" << L{"~"};
    QTest::newRow("no summer time in plain timestamps")
        << L{} << "SELECT TIMESTAMP '2024-03-31 12:00:00' - TIMESTAMP '2024-03-30 12:00:00' FROM DUAL"
        << L{"+000000001 00:00:00.000000000"};
    // Across time zones the instants count.
    QTest::newRow("two offsets")
        << L{} << "SELECT TIMESTAMP '2024-01-01 10:00:00 +02:00' - TIMESTAMP '2024-01-01 10:00:00 -05:00' FROM DUAL"
        << L{"-000000000 07:00:00.000000000"};
    QTest::newRow("same instant in two zones")
        << L{} << "SELECT TIMESTAMP '2024-01-01 12:00:00 +05:30' - TIMESTAMP '2024-01-01 06:30:00 UTC' FROM DUAL"
        << L{"+000000000 00:00:00.000000000"};
    QTest::newRow("to_timestamp_tz with offsets and regions")
        << L{} << "SELECT TO_TIMESTAMP_TZ('2024-06-01 12:00:00 +05:30', 'YYYY-MM-DD HH24:MI:SS TZH:TZM')"
                  " - TO_TIMESTAMP_TZ('2024-06-01 08:00:00 UTC', 'YYYY-MM-DD HH24:MI:SS TZR') FROM DUAL"
        << L{"-000000000 01:30:00.000000000"};
    QTest::newRow("a region across its summer time")
        << L{} << "SELECT TIMESTAMP '2024-07-01 12:00:00 Europe/Berlin' - TIMESTAMP '2024-01-01 12:00:00 Europe/Berlin' FROM DUAL"
        << L{"+000000181 23:00:00.000000000"};
    QTest::newRow("a plain timestamp is in the session's zone")
        << L{} << "SELECT TIMESTAMP '2024-07-01 12:00:00 +00:00' - TIMESTAMP '2024-07-01 12:00:00' FROM DUAL"
        << L{"+000000000 02:00:00.000000000"};
    QTest::newRow("zoned values compare as instants")
        << L{} << "SELECT COUNT(*) FROM DUAL WHERE TIMESTAMP '2024-01-01 12:00:00 +02:00' = TIMESTAMP '2024-01-01 10:00:00 UTC'"
                  " AND TIMESTAMP '2024-01-01 12:00:00 +02:00' < TIMESTAMP '2024-01-01 11:00:00 +00:00'"
                  " AND TIMESTAMP '2024-01-01 12:00:00 -01:00' BETWEEN TIMESTAMP '2024-01-01 13:00:00 +00:00' AND TIMESTAMP '2024-01-01 13:00:00 UTC'"
        << L{"1"};
    QTest::newRow("unknown region") << L{} << "SELECT TIMESTAMP '2024-01-01 10:00:00 Mars/Olympus' FROM DUAL"
                                    << L{"ERR ORA-01882: timezone region not found"};
    QTest::newRow("zone hour out of range")
        << L{} << "SELECT TO_TIMESTAMP_TZ('2024-01-01 10:00 +15:00', 'YYYY-MM-DD HH24:MI TZH:TZM') FROM DUAL"
        << L{"ERR ORA-01874: time zone hour must be between -12 and 14"};
    QTest::newRow("the zone is shown and kept by arithmetic")
        << L{} << "SELECT TO_CHAR(TIMESTAMP '2024-01-01 10:00:00 +02:00', 'YYYY-MM-DD HH24:MI TZH:TZM'),"
                  " TO_CHAR(TIMESTAMP '2024-01-01 23:00:00 -03:00' + INTERVAL '2' HOUR, 'YYYY-MM-DD HH24:MI TZR') FROM DUAL"
        << L{"2024-01-01 10:00 +02:00|2024-01-02 01:00 -03:00"};
    // Time zones: FROM_TZ reads a wall time in a zone (a region by the date's own offset),
    // AT TIME ZONE shows the same instant elsewhere, EXTRACT gives a zoned value's UTC fields.
    QTest::newRow("from_tz")
        << L{} << "SELECT TO_CHAR(FROM_TZ(TIMESTAMP '2020-07-01 10:00:00.5', 'Europe/Berlin'), 'YYYY-MM-DD HH24:MI:SS.FF3 TZH:TZM'),"
                  " TO_CHAR(FROM_TZ(TIMESTAMP '2020-01-01 10:00:00', 'Europe/Berlin'), 'TZH:TZM'),"
                  " TO_CHAR(FROM_TZ(TIMESTAMP '2020-01-01 10:00:00', '-03:30'), 'TZH:TZM') FROM DUAL"
        << L{"2020-07-01 10:00:00.500 +02:00|+01:00|-03:30"};
    QTest::newRow("from_tz with an unknown region") << L{} << "SELECT FROM_TZ(TIMESTAMP '2020-01-01 10:00:00', 'Mars/Olympus') FROM DUAL"
                                                  << L{"ERR ORA-01882: timezone region not found"};
    QTest::newRow("at time zone")
        << L{} << "SELECT TO_CHAR(TIMESTAMP '2020-07-01 10:00:00 +00:00' AT TIME ZONE 'America/New_York', 'YYYY-MM-DD HH24:MI TZH:TZM'),"
                  " TO_CHAR(TIMESTAMP '2020-01-01 10:00:00 +02:00' AT TIME ZONE DBTIMEZONE, 'HH24:MI TZH:TZM'),"
                  " (SELECT COUNT(*) FROM DUAL WHERE TIMESTAMP '2020-01-01 10:00:00 +02:00' AT TIME ZONE '+05:00' = TIMESTAMP '2020-01-01 08:00:00 +00:00'),"
                  " (SELECT COUNT(*) FROM DUAL WHERE SYS_EXTRACT_UTC(SYSTIMESTAMP AT LOCAL) = SYS_EXTRACT_UTC(SYSTIMESTAMP AT TIME ZONE 'UTC'))"
                  " FROM DUAL"
        << L{"2020-07-01 06:00 -04:00|08:00 +00:00|1|1"};
    QTest::newRow("at time zone of a number") << L{} << "SELECT 1 AT TIME ZONE 'UTC' FROM DUAL"
                                             << L{"ERR ORA-00932: inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got NUMBER"};
    QTest::newRow("sys_extract_utc") << L{} << "SELECT TO_CHAR(SYS_EXTRACT_UTC(TIMESTAMP '2020-01-01 01:00:00.25 +02:00'), 'YYYY-MM-DD HH24:MI:SS.FF2') FROM DUAL"
                                     << L{"2019-12-31 23:00:00.25"};
    QTest::newRow("zone offsets")
        << L{} << "SELECT DBTIMEZONE, LENGTH(SESSIONTIMEZONE), TZ_OFFSET('+05:30'), TZ_OFFSET('UTC'),"
                  " CASE WHEN TZ_OFFSET('Europe/Berlin') IN ('+01:00', '+02:00') THEN 1 END,"
                  " CASE WHEN TZ_OFFSET(SESSIONTIMEZONE) = SESSIONTIMEZONE THEN 1 END FROM DUAL"
        << L{"+00:00|6|+05:30|+00:00|1|1"};
    QTest::newRow("extract from a zoned value")
        << L{} << "SELECT EXTRACT(TIMEZONE_HOUR FROM TIMESTAMP '2020-01-01 10:00:00 -02:30'), EXTRACT(TIMEZONE_MINUTE FROM TIMESTAMP '2020-01-01 10:00:00 -02:30'),"
                  " EXTRACT(HOUR FROM TIMESTAMP '2020-01-01 01:00:00 +02:00'), EXTRACT(DAY FROM TIMESTAMP '2020-01-01 01:00:00 +02:00'),"
                  " EXTRACT(TIMEZONE_REGION FROM TIMESTAMP '2020-01-01 10:00:00 +02:00') FROM DUAL"
        << L{"-2|-30|23|31|UNKNOWN"};
    QTest::newRow("extract every digit of the seconds") << L{} << "SELECT EXTRACT(SECOND FROM TIMESTAMP '2020-01-01 10:00:05.123456789') FROM DUAL"
                                                       << L{"5.123456789"};
    QTest::newRow("extract an hour from a date") << L{} << "SELECT EXTRACT(HOUR FROM DATE '2020-01-01') FROM DUAL"
                                                << L{"ERR ORA-30076: invalid extract field for extract source"};
    QTest::newRow("extract a zone from a timestamp without one") << L{} << "SELECT EXTRACT(TIMEZONE_HOUR FROM TIMESTAMP '2020-01-01 10:00:00') FROM DUAL"
                                                                << L{"ERR ORA-30076: invalid extract field for extract source"};
    QTest::newRow("new_time")
        << L{} << "SELECT TO_CHAR(NEW_TIME(TO_DATE('2020-01-01 12:00', 'YYYY-MM-DD HH24:MI'), 'EST', 'PST'), 'YYYY-MM-DD HH24:MI'),"
                  " TO_CHAR(NEW_TIME(DATE '2020-01-01', 'GMT', 'NST'), 'YYYY-MM-DD HH24:MI') FROM DUAL"
        << L{"2020-01-01 09:00|2019-12-31 20:30"};
    QTest::newRow("new_time with an unknown zone") << L{} << "SELECT NEW_TIME(DATE '2020-01-01', 'XXX', 'PST') FROM DUAL"
                                                  << L{"ERR ORA-01857: not a valid time zone"};
    // The interval in further arithmetic.
    QTest::newRow("extract from the difference")
        << L{} << "SELECT EXTRACT(DAY FROM D), EXTRACT(HOUR FROM D), EXTRACT(MINUTE FROM D), EXTRACT(SECOND FROM D) FROM"
                  " (SELECT TIMESTAMP '2024-03-05 06:07:10.25' - TIMESTAMP '2024-03-01 00:00:00' D FROM DUAL)"
        << L{"4|6|7|10.25"};
    QTest::newRow("extract keeps the sign")
        << L{} << "SELECT EXTRACT(DAY FROM (TIMESTAMP '2024-01-01 00:00:00' - TIMESTAMP '2024-01-03 12:00:00')),"
                  " EXTRACT(HOUR FROM (TIMESTAMP '2024-01-01 00:00:00' - TIMESTAMP '2024-01-03 12:00:00')) FROM DUAL"
        << L{"-2|-12"};
    QTest::newRow("extract from a year to month interval")
        << L{} << "SELECT EXTRACT(YEAR FROM INTERVAL '2-5' YEAR TO MONTH), EXTRACT(MONTH FROM INTERVAL '2-5' YEAR TO MONTH) FROM DUAL"
        << L{"2|5"};
    QTest::newRow("extract a field the interval has not")
        << L{} << "SELECT EXTRACT(YEAR FROM (TIMESTAMP '2024-01-02 00:00:00' - TIMESTAMP '2024-01-01 00:00:00')) FROM DUAL"
        << L{"ERR ORA-30076: invalid extract field for extract source"};
    QTest::newRow("differences compare as intervals")
        << L{} << "SELECT COUNT(*) FROM DUAL WHERE TIMESTAMP '2024-01-02 00:00:00' - TIMESTAMP '2024-01-01 00:00:00' > INTERVAL '23' HOUR"
                  " AND TIMESTAMP '2024-01-02 00:00:00' - TIMESTAMP '2024-01-01 00:00:00' = INTERVAL '1' DAY"
        << L{"1"};
    QTest::newRow("the difference added to a timestamp")
        << L{} << "SELECT TO_CHAR(TIMESTAMP '2024-01-01 00:00:00.5' + (TIMESTAMP '2024-01-02 06:00:00.25' - TIMESTAMP '2024-01-01 00:00:00'),"
                  " 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DUAL"
        << L{"2024-01-02 06:00:00.750"};
    QTest::newRow("the difference plus an interval")
        << L{} << "SELECT (TIMESTAMP '2024-01-02 00:00:00' - TIMESTAMP '2024-01-01 00:00:00') + INTERVAL '30' MINUTE FROM DUAL"
        << L{"+000000001 00:30:00.000000000"};
    // Fetched dates keep their wall time on days with and without a change of offset.
    QTest::newRow("dates around the summer time change")
        << L{} << "SELECT TO_DATE('2024-03-31 01:30:00', 'YYYY-MM-DD HH24:MI:SS'), TO_DATE('2024-03-31 03:30:00', 'YYYY-MM-DD HH24:MI:SS'),"
                  " TO_DATE('2024-10-27 02:30:00', 'YYYY-MM-DD HH24:MI:SS'), TO_DATE('2024-07-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS'),"
                  " TO_DATE('1950-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS') FROM DUAL"
        << L{"2024-03-31 01:30:00|2024-03-31 03:30:00|2024-10-27 02:30:00|2024-07-01 12:00:00|1950-02-03 04:05:06"};
    // Columns.
    QTest::newRow("timestamp columns")
        << L{"INSERT INTO EV (ID, STARTED, ENDED, DAY) VALUES (1, TIMESTAMP '2024-05-01 08:00:00', TIMESTAMP '2024-05-01 17:45:30.125', DATE '2024-05-03')",
             "INSERT INTO EV (ID, STARTED, ENDED, DAY) VALUES (2, TIMESTAMP '2024-05-02 09:00:00', TIMESTAMP '2024-05-02 09:00:01', DATE '2024-05-01')"}
        << "SELECT ID, ENDED - STARTED, DAY - STARTED FROM EV WHERE ENDED - STARTED < INTERVAL '10' HOUR ORDER BY ENDED - STARTED"
        << L{"2|+000000000 00:00:01.000000000|-000000001 09:00:00.000000000", "1|+000000000 09:45:30.125000000|+000000001 16:00:00.000000000"};
    QTest::newRow("a time zone column keeps the zone")
        << L{"INSERT INTO EV (ID, ZONED) VALUES (1, TIMESTAMP '2024-01-01 10:00:00 +02:00')",
             "INSERT INTO EV (ID, ZONED) VALUES (2, TO_TIMESTAMP_TZ('2024-01-01 10:00:00 -04:00', 'YYYY-MM-DD HH24:MI:SS TZH:TZM'))"}
        << "SELECT B.ZONED - A.ZONED, TO_CHAR(B.ZONED, 'HH24:MI TZH:TZM') FROM EV A, EV B WHERE A.ID = 1 AND B.ID = 2"
        << L{"+000000000 06:00:00.000000000|10:00 -04:00"};
    QTest::newRow("a zoned value into a plain timestamp keeps its wall time")
        << L{"INSERT INTO EV (ID, STARTED) VALUES (1, TIMESTAMP '2024-01-01 10:00:00 +02:00')"}
        << "SELECT TO_CHAR(STARTED, 'YYYY-MM-DD HH24:MI:SS') FROM EV" << L{"2024-01-01 10:00:00"};
}

// Zoned timestamps sort, group and find their extremes by the instant, as they compare:
// equal instants with different offsets are equal. The rows' offsets put the text of the
// values in another order: ID 3, 1, 4, 2, 6 by instant (1 and 4 the same), 6, 3, 2, 4, 1 by text.
void tst_Datetimes::zonedOrder_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const L rows{"INSERT INTO EV (ID, ZONED) VALUES (1, TIMESTAMP '2024-01-01 12:00:00 +02:00')",
                 "INSERT INTO EV (ID, ZONED) VALUES (2, TIMESTAMP '2024-01-01 10:30:00 +00:00')",
                 "INSERT INTO EV (ID, ZONED) VALUES (3, TIMESTAMP '2024-01-01 05:00:00 -04:00')",
                 "INSERT INTO EV (ID, ZONED) VALUES (4, TIMESTAMP '2024-01-01 11:00:00 +01:00')",
                 "INSERT INTO EV (ID, ZONED) VALUES (5, NULL)",
                 "INSERT INTO EV (ID, ZONED) VALUES (6, TIMESTAMP '2024-01-01 03:00:00 -09:00')"};
    const QString hm = QStringLiteral("'HH24:MI TZH:TZM'");
    QTest::newRow("ORDER BY") << rows << "SELECT ID FROM EV ORDER BY ZONED, ID" << L{"3", "1", "4", "2", "6", "5"};
    QTest::newRow("ORDER BY DESC") << rows << "SELECT ID FROM EV ORDER BY ZONED DESC, ID" << L{"5", "6", "2", "1", "4", "3"};
    QTest::newRow("NULLS FIRST") << rows << "SELECT ID FROM EV ORDER BY ZONED NULLS FIRST, ID" << L{"5", "3", "1", "4", "2", "6"};
    QTest::newRow("by position and heading")
        << rows << "SELECT ID FROM (SELECT ID, ZONED Z FROM EV ORDER BY 2, 1) UNION ALL SELECT ID FROM (SELECT ID, ZONED Z FROM EV ORDER BY Z DESC, ID)"
        << L{"3", "1", "4", "2", "6", "5", "5", "6", "2", "1", "4", "3"};
    QTest::newRow("compound") << rows
                              << "SELECT ID FROM (SELECT ID, ZONED FROM EV WHERE ID < 4 UNION ALL SELECT ID, ZONED FROM EV WHERE ID >= 4 ORDER BY 2, 1)"
                              << L{"3", "1", "4", "2", "6", "5"};
    QTest::newRow("ROWNUM before the sort") << rows << "SELECT ID FROM (SELECT ID, ZONED Z FROM EV WHERE ROWNUM <= 6 ORDER BY Z, ID)"
                                            << L{"3", "1", "4", "2", "6", "5"};
    QTest::newRow("an expression") << rows << "SELECT ID FROM EV WHERE ID <> 5 ORDER BY ZONED + INTERVAL '1' HOUR DESC, ID"
                                   << L{"6", "2", "1", "4", "3"};
    QTest::newRow("in a window") << rows << "SELECT ID FROM (SELECT ID, ROW_NUMBER() OVER (ORDER BY ZONED, ID) RN FROM EV) ORDER BY RN"
                                 << L{"3", "1", "4", "2", "6", "5"};
    QTest::newRow("MIN and MAX") << rows << "SELECT TO_CHAR(MIN(ZONED), " + hm + "), TO_CHAR(MAX(ZONED), " + hm + ") FROM EV"
                                 << L{"05:00 -04:00|03:00 -09:00"};
    QTest::newRow("MIN and MAX per group")
        << rows << "SELECT MOD(ID, 2), TO_CHAR(MIN(ZONED), " + hm + "), TO_CHAR(MAX(ZONED), " + hm + ") FROM EV GROUP BY MOD(ID, 2) ORDER BY 1"
        << L{"0|11:00 +01:00|03:00 -09:00", "1|05:00 -04:00|12:00 +02:00"};
    QTest::newRow("MIN of no rows") << rows << "SELECT NVL(TO_CHAR(MIN(ZONED)), 'none') FROM EV WHERE ID > 10" << L{"none"};
    QTest::newRow("equal instants are one group")
        << rows << "SELECT COUNT(*) FROM EV WHERE ID IN (1, 4) GROUP BY ZONED" << L{"2"};
    QTest::newRow("equal instants are one distinct value")
        << rows << "SELECT COUNT(DISTINCT ZONED), COUNT(*) FROM (SELECT DISTINCT ZONED FROM EV)" << L{"4|5"};
    QTest::newRow("equal instants in a grouping set")
        << rows << "SELECT COUNT(*), GROUPING(ZONED) FROM EV WHERE ID IN (1, 4) GROUP BY ROLLUP(ZONED) ORDER BY 2" << L{"2|0", "2|1"};
    QTest::newRow("DISTINCT keeps other items apart")
        << rows << "SELECT ID FROM (SELECT DISTINCT MOD(ID, 3) ID, ZONED FROM EV WHERE ID IN (1, 4, 3)) ORDER BY ID" << L{"0", "1"};
}

void tst_Datetimes::zonedOrder() { differences(); }

void tst_Datetimes::differences()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const QString &s : setup) {
        const QString e = error(*m_c, s);
        if (e != QLatin1String("ok")) {
            got << QStringLiteral("setup ") + s + QStringLiteral(": ") + e;
            break;
        }
    }
    if (got.isEmpty())
        got = rows(*m_c, query);
    error(*m_c, QStringLiteral("ROLLBACK"));
    QCOMPARE(got.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

void tst_Datetimes::differenceDescribedAsInterval()
{
    auto st = m_c->createStatement();
    st->prepare(QStringLiteral("SELECT TIMESTAMP '2024-01-02 00:00:00' - TIMESTAMP '2024-01-01 00:00:00' D,"
                               " DATE '2024-01-02' - DATE '2024-01-01' N, INTERVAL '1' DAY I FROM DUAL"));
    std::vector<oda::BindParam> none;
    st->execute(none);
    const std::vector<oda::ColumnDesc> d = st->describe();
    QCOMPARE(int(d.size()), 3);
    QCOMPARE(int(d[0].type), int(oda::OraType::IntervalDS));
    QCOMPARE(d[0].typeName, QStringLiteral("INTERVAL DAY(9) TO SECOND(9)"));
    QCOMPARE(int(d[1].type), int(oda::OraType::Number));
    QCOMPARE(d[2].typeName, QStringLiteral("INTERVAL DAY(2) TO SECOND(6)"));
}

// A fetched DATE is a local date and time of the stored wall time: its instant shows that wall
// time again, with the offset and summer time flag in force then. This holds through the hours
// around both changes of offset (in the repeated hour either reading is right), before 1970 and
// after 2038, for new values of a column and for ones it has met before.
void tst_Datetimes::fetchedDatesAreLocalTimes()
{
    const QDate firstDays[] = {QDate(2024, 3, 30), QDate(2024, 10, 26), QDate(1950, 6, 30), QDate(2040, 3, 24), QDate(2040, 10, 27)};
    QStringList inserted;
    for (const QDate &day : firstDays) {
        QStringList texts;
        // Every 20 minutes for 30 hours from 22:00, and now and then a text met before. The hour
        // that the zone skips has no local QDateTime to fetch it as, so it is left out.
        for (int step = 0; step < 90; ++step) {
            const int minutes = 22 * 60 + step * 20;
            const QDate d = day.addDays(minutes / (24 * 60));
            const QTime t = QTime(0, 0).addSecs((minutes % (24 * 60)) * 60 + step % 3);
            if (!QDateTime(d, t).isValid())
                continue;
            texts << d.toString(Qt::ISODate) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
            if (step % 7 == 6)
                texts << texts[texts.size() / 2];
        }
        for (const QString &text : texts) {
            inserted << text;
            exec(*m_c, "INSERT INTO EV (ID, DAY) VALUES (:i, TO_DATE(:t, 'YYYY-MM-DD HH24:MI:SS'))", {{"i", int(inserted.size())}, {"t", text}});
        }
    }
    auto st = m_c->createStatement();
    st->prepare("SELECT ID, DAY FROM EV ORDER BY ID");
    std::vector<oda::BindParam> none;
    st->execute(none);
    oda::RowBlock rb;
    while (st->fetch(rb, 50) > 0) {
    }
    QCOMPARE(rb.rowCount(), int(inserted.size()));
    QStringList wrong;
    for (int r = 0; r < rb.rowCount(); ++r) {
        const QString &stored = inserted[r];
        const QDateTime wall(QDate::fromString(stored.left(10), Qt::ISODate), QTime::fromString(stored.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
        const QVariant v = rb.at(r, 1);
        const QDateTime got = v.toDateTime();
        const QDateTime again = QDateTime::fromMSecsSinceEpoch(got.toMSecsSinceEpoch(), Qt::LocalTime);
        if (!wall.isValid() || v.typeId() != QMetaType::QDateTime || got.timeSpec() != Qt::LocalTime || got.date() != wall.date()
            || got.time() != wall.time() || again.date() != wall.date() || again.time() != wall.time()
            || qint64(got.offsetFromUtc()) * 1000 != wall.toMSecsSinceEpoch() - got.toMSecsSinceEpoch()
            || got.isDaylightTime() != again.isDaylightTime())
            wrong << stored + QStringLiteral(" fetched as ") + got.toString(Qt::ISODate) + QStringLiteral(", offset ")
                    + QString::number(got.offsetFromUtc());
    }
    error(*m_c, QStringLiteral("ROLLBACK"));
    QCOMPARE(wrong.join(QLatin1Char('\n')), QString());
}

// A DATE or TIMESTAMP has no zone: the wall times that Europe/Berlin skips (2024-03-31 02:00 to
// 03:00) or repeats (2024-10-27 02:00 to 03:00) are values like any other, in storage, literals,
// arithmetic, the date functions, comparisons, binds and PL/SQL. Results are read as SQL's own
// texts, since a fetched QDateTime cannot show a skipped hour.
void tst_Datetimes::wallTimesOfZoneChanges_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QVariantMap>("binds");
    QTest::addColumn<QStringList>("expected");
    const QString f = QStringLiteral("'YYYY-MM-DD HH24:MI:SS'");
    const auto d = [&](const char *text) { return QStringLiteral("TO_DATE('%1', %2)").arg(QLatin1String(text), f); };
    const auto c = [&](const QString &e) { return QStringLiteral("TO_CHAR(%1, %2)").arg(e, f); };
    const QString day = QStringLiteral("SELECT ") + c(QStringLiteral("DAY")) + QStringLiteral(" FROM EV ORDER BY ID");
    const QVariantMap none;

    QTest::newRow("skipped hour stored by insert")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, " + d("2024-03-31 02:20:00") + ")"} << day << none << L{"2024-03-31 02:20:00"};
    QTest::newRow("repeated hour stored by insert")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, " + d("2024-10-27 02:30:00") + ")"} << day << none << L{"2024-10-27 02:30:00"};
    QTest::newRow("skipped hour stored from a text bind")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, TO_DATE(:t, " + f + "))"} << day << QVariantMap{{"t", "2024-03-31 02:59:59"}}
        << L{"2024-03-31 02:59:59"};
    QTest::newRow("repeated hour stored from a local date bind")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, :t)"} << day << QVariantMap{{"t", QDateTime(QDate(2024, 10, 27), QTime(2, 30))}}
        << L{"2024-10-27 02:30:00"};
    QTest::newRow("skipped hour as text into a date column with the session's format")
        << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'", "INSERT INTO EV (ID, DAY) VALUES (1, '2024-03-31 02:20:00')",
             "INSERT INTO EV (ID, DAY) VALUES (2, :t)"}
        << "SELECT DAY || '', TO_CHAR(DAY) FROM EV ORDER BY ID" << QVariantMap{{"t", "2024-10-27 02:30:00"}}
        << L{"2024-03-31 02:20:00|2024-03-31 02:20:00", "2024-10-27 02:30:00|2024-10-27 02:30:00"};
    QTest::newRow("a text bind compared to a date")
        << L{"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'", "INSERT INTO EV (ID, DAY) VALUES (1, " + d("2024-03-31 02:20:00") + ")",
             "INSERT INTO EV (ID, DAY) VALUES (2, " + d("2024-03-31 03:20:00") + ")"}
        << "SELECT ID FROM EV WHERE DAY = :t" << QVariantMap{{"t", "2024-03-31 02:20:00"}} << L{"1"};
    QTest::newRow("literals")
        << L{} << "SELECT " + c("TIMESTAMP '2024-03-31 02:30:00'") + ", " + c("TIMESTAMP '2024-10-27 02:30:00.5'") + ", "
               + c("DATE '2024-03-31'") + " FROM DUAL"
        << none << L{"2024-03-31 02:30:00|2024-10-27 02:30:00|2024-03-31 00:00:00"};
    QTest::newRow("an hour added into the skipped hour")
        << L{} << "SELECT " + c("TO_DATE('2024-03-31 01:30', 'YYYY-MM-DD HH24:MI') + 1/24") + ", " + c(d("2024-03-31 02:30:00") + " + 1/24")
               + ", " + c(d("2024-03-31 03:30:00") + " - 1/24") + " FROM DUAL"
        << none << L{"2024-03-31 02:30:00|2024-03-31 03:30:00|2024-03-31 02:30:00"};
    QTest::newRow("hours added through the repeated hour")
        << L{} << "SELECT " + c(d("2024-10-27 01:30:00") + " + 1/24") + ", " + c(d("2024-10-27 01:30:00") + " + 2/24") + ", "
               + c(d("2024-10-26 02:30:00") + " + 1") + " FROM DUAL"
        << none << L{"2024-10-27 02:30:00|2024-10-27 03:30:00|2024-10-27 02:30:00"};
    QTest::newRow("differences count wall hours")
        << L{} << "SELECT ROUND((" + d("2024-03-31 03:00:00") + " - " + d("2024-03-31 01:00:00") + ") * 24, 9), ROUND((" + d("2024-10-27 03:00:00")
               + " - " + d("2024-10-27 02:00:00") + ") * 24, 9), " + d("2024-04-01 00:00:00") + " - " + d("2024-03-31 00:00:00") + " FROM DUAL"
        << none << L{"2|1|1"};
    QTest::newRow("intervals through the changes")
        << L{} << "SELECT " + c("TIMESTAMP '2024-03-31 01:30:00' + INTERVAL '1' HOUR") + ", "
               + c("TIMESTAMP '2024-10-27 02:30:00' + INTERVAL '60' MINUTE") + ", "
               + c("TIMESTAMP '2024-03-30 02:15:00' + NUMTODSINTERVAL(1, 'DAY')") + " FROM DUAL"
        << none << L{"2024-03-31 02:30:00|2024-10-27 03:30:00|2024-03-31 02:15:00"};
    QTest::newRow("trunc and round")
        << L{} << "SELECT " + c("TRUNC(" + d("2024-03-31 02:20:40") + ", 'HH')") + ", " + c("TRUNC(" + d("2024-03-31 02:20:40") + ", 'MI')")
               + ", " + c("TRUNC(" + d("2024-03-31 02:20:40") + ")") + ", " + c("ROUND(" + d("2024-03-30 14:20:00") + ")") + ", "
               + c("TRUNC(" + d("2024-10-27 02:59:59") + ", 'HH24')") + " FROM DUAL"
        << none << L{"2024-03-31 02:00:00|2024-03-31 02:20:00|2024-03-31 00:00:00|2024-03-31 00:00:00|2024-10-27 02:00:00"};
    QTest::newRow("add_months, last_day and next_day onto the skipped hour")
        << L{} << "SELECT " + c("ADD_MONTHS(" + d("2024-02-29 02:30:00") + ", 1)") + ", " + c("ADD_MONTHS(" + d("2024-04-30 02:30:00") + ", -1)")
               + ", " + c("LAST_DAY(" + d("2024-03-10 02:30:00") + ")") + ", " + c("NEXT_DAY(" + d("2024-03-28 02:30:00") + ", 'SUNDAY')")
               + ", " + c("ADD_MONTHS(" + d("2024-09-27 02:30:00") + ", 1)") + " FROM DUAL"
        << none << L{"2024-03-31 02:30:00|2024-03-31 02:30:00|2024-03-31 02:30:00|2024-03-31 02:30:00|2024-10-27 02:30:00"};
    QTest::newRow("comparisons and order by wall time")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, " + d("2024-03-31 03:10:00") + ")", "INSERT INTO EV (ID, DAY) VALUES (2, " + d("2024-03-31 02:20:00") + ")",
             "INSERT INTO EV (ID, DAY) VALUES (3, " + d("2024-03-31 01:50:00") + ")", "INSERT INTO EV (ID, DAY) VALUES (4, " + d("2024-10-27 02:30:00") + ")"}
        << "SELECT ID FROM EV WHERE DAY > " + d("2024-03-31 02:00:00") + " AND DAY < " + d("2024-03-31 03:00:00") + " OR DAY = "
               + d("2024-10-27 02:30:00") + " OR DAY BETWEEN " + d("2024-03-31 03:00:00") + " AND " + d("2024-03-31 03:10:00") + " ORDER BY DAY"
        << none << L{"2", "1", "4"};
    QTest::newRow("PL/SQL date variables")
        << L{"DECLARE d DATE := TO_DATE('2024-03-31 01:30', 'YYYY-MM-DD HH24:MI'); e DATE; n NUMBER := 0; BEGIN"
             "  d := d + 1/24; e := TO_DATE('2024-10-27 02:30:00', 'YYYY-MM-DD HH24:MI:SS');"
             "  IF d > TO_DATE('2024-03-31 02:00:00', 'YYYY-MM-DD HH24:MI:SS') AND d < TO_DATE('2024-03-31 03:00:00', 'YYYY-MM-DD HH24:MI:SS') THEN n := 1; END IF;"
             "  IF (e + 1/24 - e) * 24 = 1 THEN n := n + 10; END IF;"
             "  INSERT INTO EV (ID, DAY) VALUES (1, d); INSERT INTO EV (ID, DAY) VALUES (2, e + 1/24);"
             "  INSERT INTO EV (ID, DAY) VALUES (3, TO_DATE(TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS'));"
             "  INSERT INTO EV (ID, STARTED) VALUES (n, d); END;"}
        << "SELECT ID, " + c("DAY") + ", " + c("STARTED") + " FROM EV ORDER BY ID" << none
        << L{"1|2024-03-31 02:30:00|~", "2|2024-10-27 03:30:00|~", "3|2024-03-31 02:30:00|~", "11|~|2024-03-31 02:30:00"};
    QTest::newRow("PL/SQL reads a stored skipped hour")
        << L{"INSERT INTO EV (ID, DAY) VALUES (1, " + d("2024-03-31 02:20:00") + ")",
             "DECLARE d DATE; BEGIN SELECT DAY INTO d FROM EV WHERE ID = 1; INSERT INTO EV (ID, DAY) VALUES (2, d + 1/1440); END;"}
        << day << none << L{"2024-03-31 02:20:00", "2024-03-31 02:21:00"};
}

void tst_Datetimes::wallTimesOfZoneChanges()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QVariantMap, binds);
    QFETCH(QStringList, expected);
    // Each statement gets the binds it names.
    const auto bindsOf = [&](const QString &sql) {
        Binds b;
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            if (sql.contains(QLatin1Char(':') + it.key()))
                b.emplace_back(it.key(), it.value());
        return b;
    };
    QStringList got;
    for (const QString &s : setup) {
        const QString e = error(*m_c, s, bindsOf(s));
        if (e != QLatin1String("ok")) {
            got << QStringLiteral("setup ") + s + QStringLiteral(": ") + e;
            break;
        }
    }
    if (got.isEmpty())
        got = rows(*m_c, query, bindsOf(query));
    error(*m_c, QStringLiteral("ROLLBACK"));
    error(*m_c, QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'"));
    QCOMPARE(got.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

// A PL/SQL DATE handed to the program through an out bind is a local QDateTime, as a fetched one.
void tst_Datetimes::plsqlOutDateIsLocal()
{
    auto st = m_c->createStatement();
    st->prepare("BEGIN :o := TO_DATE('2024-10-27 02:30:00', 'YYYY-MM-DD HH24:MI:SS') + 1/24; :b := :i + 1; END;");
    std::vector<oda::BindParam> p(3);
    p[0].name = QStringLiteral("o");
    p[0].direction = oda::ParamDirection::Out;
    p[0].type = oda::ParamType::Date;
    p[1].name = QStringLiteral("b");
    p[1].direction = oda::ParamDirection::Out;
    p[1].type = oda::ParamType::Date;
    p[2].name = QStringLiteral("i");
    p[2].value = QDateTime(QDate(2024, 3, 30), QTime(2, 20));
    st->execute(p);
    const QDateTime o = p[0].value.toDateTime(), b = p[1].value.toDateTime();
    QCOMPARE(o.timeSpec(), Qt::LocalTime);
    QCOMPARE(o.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-10-27 03:30:00"));
    QCOMPARE(o.offsetFromUtc(), 3600);
    // A day after a local date lands in the skipped hour: Qt shows it an hour on.
    QCOMPARE(b.timeSpec(), Qt::LocalTime);
    QCOMPARE(b.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-03-31 03:20:00"));
}

QTEST_GUILESS_MAIN(tst_Datetimes)
#include "tst_datetimes.moc"
