// NUMBER beyond SQLite's own types: 38 significant digits kept in storage, arithmetic, order,
// keys and text, with Oracle's precision checks and range. Each case runs a few setup
// statements, then a query, and compares the rows (or the ORA error); every case is rolled back.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// One table per way a number is stored or found: N has no index, NK and NU enforce uniqueness, N38
// and N20 limit precision, NX has a plain index, and NC has a two-column key. NI has both a key
// and an indexed column, with NIV as a view over it. The cases share these tables and expect them
// empty, so each case has to take its own rows away again.
const char *kSchema = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.N (ID NUMBER, V NUMBER);
CREATE TABLE SCOTT.NK (K NUMBER CONSTRAINT NK_PK PRIMARY KEY);
CREATE TABLE SCOTT.NU (K NUMBER CONSTRAINT NU_UK UNIQUE);
CREATE TABLE SCOTT.NJ (K NUMBER, NAME VARCHAR2(10));
CREATE TABLE SCOTT.N38 (V NUMBER(38));
CREATE TABLE SCOTT.N20 (V NUMBER(20,2));
CREATE TABLE SCOTT.NX (V NUMBER);
CREATE INDEX SCOTT.NX_V ON SCOTT.NX (V);
CREATE TABLE SCOTT.NI (K NUMBER CONSTRAINT NI_PK PRIMARY KEY, V NUMBER, NAME VARCHAR2(10));
CREATE INDEX SCOTT.NI_V ON SCOTT.NI (V);
CREATE VIEW SCOTT.NIV AS SELECT K, V FROM SCOTT.NI;
CREATE TABLE SCOTT.NC (A NUMBER, B NUMBER, CONSTRAINT NC_PK PRIMARY KEY (A, B));
)";

// The 38-digit integer of the cases, and the same with its last digit one higher.
const QString kBig = QStringLiteral("12345678901234567890123456789012345678");
// As doubles kBig and kBig1 are the same value, since a double holds only about 17 significant
// digits. A case that tells them apart therefore shows that the last digit survived storage,
// comparison or indexing.
const QString kBig1 = QStringLiteral("12345678901234567890123456789012345679");

// Ordinary and long values of one column, in their numeric order, as TO_CHAR writes them.
const QStringList kMixed = {
    QStringLiteral("-12345678901234567890123456789012345678"),
    QStringLiteral("-7"),
    QStringLiteral("0"),
    QStringLiteral(".1234567890123456789"),
    QStringLiteral(".5"),
    QStringLiteral("5"),
    QStringLiteral("100000000000000000000"),
    QStringLiteral("123456789012345678901"),
    QStringLiteral("12345678901234567890123456789012345678"),
    QStringLiteral("12345678901234567890123456789012345679"),
};

} // namespace

// Qt Test calls the slot with the _data suffix first, then runs the slot of the same name once per
// row of that table. The cases share one session, so whatever a case changes in it, rows or
// session settings, must be undone before the next row runs.
class tst_Number : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The schema is created once for the whole class; the cases add and remove only rows.
        m_db = std::make_unique<Db>(kSchema, QStringLiteral("NUMBERS"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        // The connection goes before the database that handed it out.
        m_c.reset();
        m_db.reset();
    }
    void longNumbers_data();
    void longNumbers();
    void mixedOrder_data();
    void mixedOrder();
    void orderByItem_data();
    void orderByItem();
    void formatModels_data();
    // The cases differ only in their data, so the body is the shared setup, query and compare.
    void formatModels() { check(); }
    void binds();
    void indexOrder_data();
    void indexOrder();
    // Has no _data slot, so it runs once and builds its own rows.
    void indexOrderAfterAnotherSession();

private:
    // Returns the query's rows, or one line describing the setup statement that failed. A failed
    // setup then shows up as a readable difference in check() instead of as a puzzling result of
    // the query.
    QStringList run(const QStringList &setup, const QString &query)
    {
        QStringList got;
        for (const QString &s : setup) {
            const QString e = error(*m_c, s);
            if (e != QLatin1String("ok")) {
                got << QStringLiteral("setup ") + s + QStringLiteral(": ") + e;
                // The later setup statements may depend on the failed one, and the non-empty
                // result also keeps the query from running.
                break;
            }
        }
        if (got.isEmpty())
            got = rows(*m_c, query);
        // Also undoes the query itself, which in several cases is an INSERT expected to fail.
        error(*m_c, QStringLiteral("ROLLBACK"));
        // A session setting is not part of the transaction, so ROLLBACK leaves it. Without this
        // line a case that swaps the decimal and group characters would change the expected text
        // of the cases after it.
        error(*m_c, QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"));
        return got;
    }
    // The names and types must match the QFETCH calls in check(), and the order is the order of
    // the << operands in each row.
    void addColumns()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
    }
    void check()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Joining the rows into one text makes a mismatch print the whole result instead of only
        // the first element that differs.
        QCOMPARE(run(setup, query).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }
    static QStringList mixedRows()
    {
        // Inserted out of order, so that a sort has work to do.
        QStringList s;
        // A permutation of 0 to 9, the positions in kMixed. The position becomes the ID, so ID is
        // the numeric rank of V: sorting by V must give the IDs 0, 1, 2 and so on.
        const int order[] = {6, 0, 9, 3, 5, 1, 8, 4, 7, 2};
        // The two-string form of arg() fills both places in one pass, so nothing inside a value
        // can be taken for a placeholder.
        for (int i : order)
            s << QStringLiteral("INSERT INTO N (ID, V) VALUES (%1, %2)").arg(QString::number(i), kMixed[i]);
        return s;
    }

    // Declared before m_c because members are destroyed in reverse order; the connection then goes
    // first even when cleanupTestCase() did not run.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

using L = QStringList;

// Expected rows join their columns with '|', and an expected error is a single row beginning with
// ERR. Results fetched as numbers carry a leading zero, as in 0.5, while TO_CHAR writes .5.
void tst_Number::longNumbers_data()
{
    addColumns();
    // The placeholder takes the literal as SQL text, so a case can pass a number, a quoted string
    // or an exponent form.
    const QString ins = QStringLiteral("INSERT INTO N (ID, V) VALUES (1, %1)");
    const QString big = QStringLiteral("INSERT INTO N (ID, V) VALUES (1, ") + kBig + QLatin1Char(')');
    // The same value under another ID, for the cases that need duplicates to add up, group or
    // collapse.
    const QString big2 = QStringLiteral("INSERT INTO N (ID, V) VALUES (2, ") + kBig + QLatin1Char(')');
    QTest::newRow("stored and read back") << L{big} << "SELECT V FROM N" << L{kBig};
    QTest::newRow("from text") << L{ins.arg(QLatin1Char('\'') + kBig + QLatin1Char('\''))} << "SELECT V FROM N" << L{kBig};
    // The long value stands once on each side of the operator, so both operand orders are covered.
    QTest::newRow("plus one") << L{big} << "SELECT V + 1, 1 + V FROM N" << L{kBig1 + QLatin1Char('|') + kBig1};
    QTest::newRow("literal plus one") << L{} << "SELECT " + kBig + " + 1 FROM DUAL" << L{kBig1};
    // Two 38-digit values of one sign: a 39-digit sum, rounded to 38 digits (SQLite's 128 bits
    // would overflow).
    QTest::newRow("sums past 38 digits")
        << L{} << "SELECT TO_CHAR(99999999999999999999999999999999999999 + 99999999999999999999999999999999999999),"
                  " -99999999999999999999999999999999999999 - 99999999999999999999999999999999999995,"
                  " 12345678901234567890123456789012345678 + 98765432109876543210987654321098765432 FROM DUAL"
        << L{"200000000000000000000000000000000000000|-199999999999999999999999999999999999990|111111111011111111101111111110111111110"};
    // Differences of neighbouring values: kBig1 - V must be 1, where arithmetic on doubles would
    // give 0.
    QTest::newRow("difference") << L{big} << "SELECT V - " + kBig + ", " + kBig1 + " - V, V - 1 FROM N"
                                << L{"0|1|12345678901234567890123456789012345677"};
    QTest::newRow("negation and ABS, SIGN") << L{big} << "SELECT -V, ABS(-V), SIGN(-V), SIGN(V) FROM N"
                                            << L{"-" + kBig + "|" + kBig + "|-1|1"};
    // The doubled value still has 38 digits, so the result is exact and no rounding takes part.
    QTest::newRow("product") << L{big} << "SELECT V * 2, 2 * V FROM N"
                             << L{"24691357802469135780246913578024691356|24691357802469135780246913578024691356"};
    // The exact square of twenty ones is 123456790123456790120987654320987654321, which has 39
    // digits. Its last digit, 1, is rounded down to 0.
    QTest::newRow("product rounded to 38 digits") << L{} << "SELECT 11111111111111111111 * 11111111111111111111 FROM DUAL"
                                                  << L{"123456790123456790120987654320987654320"};
    QTest::newRow("quotient") << L{big} << "SELECT V / 2, V / V, V / 10 FROM N"
                              << L{"6172839450617283945061728394506172839|1|1234567890123456789012345678901234567.8"};
    // The quotient has 37 whole digits, which leaves room for exactly one decimal out of the 38.
    QTest::newRow("quotient to 38 digits") << L{big} << "SELECT V / 7 FROM N" << L{"1763668414462081127160493827001763668.3"};
    // MOD takes the sign of its first argument, so -V gives -8 and not 2.
    QTest::newRow("MOD") << L{big} << "SELECT MOD(V, 10), MOD(V, 1000000007), MOD(-V, 10) FROM N" << L{"8|74141290|-8"};
    // V / 7 ends in .3, so TRUNC and ROUND agree on it. At -30 only the first eight digits,
    // 12345678, remain; the digit after them is 9, so TRUNC keeps 12345678 and ROUND gives
    // 12345679.
    QTest::newRow("ROUND and TRUNC") << L{big} << "SELECT TRUNC(V / 7), ROUND(V / 7), TO_CHAR(TRUNC(V, -30)), TO_CHAR(ROUND(V, -30)) FROM N"
                                     << L{"1763668414462081127160493827001763668|1763668414462081127160493827001763668|"
                                          "12345678000000000000000000000000000000|12345679000000000000000000000000000000"};
    // V / 10 ends in 7.8. FLOOR goes towards minus infinity and CEIL towards plus infinity, so for
    // the negative value the two results change places: 8 from FLOOR, 7 from CEIL.
    QTest::newRow("FLOOR and CEIL") << L{big} << "SELECT FLOOR(V / 10), CEIL(V / 10), FLOOR(-V / 10), CEIL(-V / 10) FROM N"
                                    << L{"1234567890123456789012345678901234567|1234567890123456789012345678901234568|"
                                         "-1234567890123456789012345678901234568|-1234567890123456789012345678901234567"};
    // COUNT skips the NULL of a CASE that did not match, so over the single row each column is 1
    // for true and 0 for false. The comparisons pair a long value with another long one and with
    // the short 5.
    QTest::newRow("compared") << L{big}
                              << "SELECT COUNT(CASE WHEN V = " + kBig + " THEN 1 END), COUNT(CASE WHEN V < " + kBig1
            + " THEN 1 END), COUNT(CASE WHEN V > " + kBig1 + " THEN 1 END), COUNT(CASE WHEN V > 5 THEN 1 END), "
              "COUNT(CASE WHEN -V < 5 THEN 1 END), COUNT(CASE WHEN V BETWEEN 1 AND " + kBig + " THEN 1 END) FROM N"
                              << L{"1|1|0|1|1|1"};
    QTest::newRow("WHERE with a long literal") << L{big, "INSERT INTO N (ID, V) VALUES (2, 3)"}
                                               << "SELECT ID FROM N WHERE V >= " + kBig + " OR V < -" + kBig << L{"1"};
    // The WHERE leaves out the row holding 1. The sum of the two equal values is twice kBig, and
    // the average must return to kBig with no digit lost.
    QTest::newRow("SUM and AVG") << L{big, big2, "INSERT INTO N (ID, V) VALUES (3, 1)"} << "SELECT SUM(V), AVG(V) FROM N WHERE ID < 3"
                                 << L{"24691357802469135780246913578024691356|" + kBig};
    QTest::newRow("SUM with a small one") << L{big, "INSERT INTO N (ID, V) VALUES (3, 1)"} << "SELECT SUM(V) FROM N" << L{kBig1};
    QTest::newRow("text of it") << L{big} << "SELECT TO_CHAR(V), V || '', LENGTH(V), TO_CHAR(TO_NUMBER('" + kBig + "') + 1) FROM N"
                                << L{kBig + "|" + kBig + "|38|" + kBig1};
    QTest::newRow("GREATEST and LEAST") << L{big} << "SELECT GREATEST(V, 5), LEAST(-V, 1), GREATEST(0.5, -V) FROM N"
                                        << L{kBig + "|-" + kBig + "|0.5"};
    // Both inserts must succeed: a key compared as a double would report the second as a duplicate
    // of the first.
    QTest::newRow("primary key: last digit differs")
        << L{"INSERT INTO NK VALUES (" + kBig + ")", "INSERT INTO NK VALUES (" + kBig1 + ")"} << "SELECT K FROM NK ORDER BY K DESC"
        << L{kBig1, kBig};
    // The stored key came from a number and the new one comes as quoted text, so the text has to
    // become the same stored number before uniqueness is checked.
    QTest::newRow("primary key: duplicate")
        << L{"INSERT INTO NK VALUES (" + kBig + ")"} << "INSERT INTO NK VALUES ('" + kBig + "')"
        << L{"ERR ORA-00001: unique constraint (SCOTT.NK_PK) violated"};
    // A value that arithmetic produced must have the same stored form as the literal, or the
    // constraint would let an equal number in twice.
    QTest::newRow("unique key: computed duplicate")
        << L{"INSERT INTO NU VALUES (" + kBig + ")"} << "INSERT INTO NU VALUES (" + kBig1 + " - 1)"
        << L{"ERR ORA-00001: unique constraint (SCOTT.NU_UK) violated"};
    // IDs 1, 2 and 4 hold kBig, the last of them computed as kBig1 - 1, and ID 3 holds kBig1,
    // hence the counts 3 and 1.
    QTest::newRow("GROUP BY and DISTINCT")
        << L{big, big2, "INSERT INTO N (ID, V) VALUES (3, " + kBig1 + ")", "INSERT INTO N (ID, V) VALUES (4, " + kBig1 + " - 1)"}
        << "SELECT V, COUNT(*) FROM N GROUP BY V ORDER BY V" << L{kBig + "|3", kBig1 + "|1"};
    // The inner DISTINCT already reduces the four rows to two, so both outer counts are 2.
    QTest::newRow("DISTINCT")
        << L{big, big2, "INSERT INTO N (ID, V) VALUES (3, " + kBig1 + ")", "INSERT INTO N (ID, V) VALUES (4, " + kBig1 + " - 1)"}
        << "SELECT COUNT(DISTINCT V), COUNT(*) FROM (SELECT DISTINCT V FROM N)" << L{"2|2"};
    // NJ also holds the neighbour kBig1, so a join that compared approximately would return a
    // second row, 'other'.
    QTest::newRow("join on it")
        << L{big, "INSERT INTO NJ VALUES (" + kBig + ", 'big')", "INSERT INTO NJ VALUES (" + kBig1 + ", 'other')"}
        << "SELECT N.ID, NJ.NAME FROM N JOIN NJ ON NJ.K = N.V" << L{"1|big"};
    QTest::newRow("index lookup")
        << L{"INSERT INTO NX VALUES (" + kBig + ")", "INSERT INTO NX VALUES (" + kBig1 + ")", "INSERT INTO NX VALUES (5)"}
        << "SELECT V FROM NX WHERE V = " + kBig1 + " OR V = 5 ORDER BY V" << L{"5", kBig1};
    // Long values of both signs, a short integer and a 19-digit fraction share one index. Each
    // range below has to pick rows of both kinds.
    const L indexed{"INSERT INTO NX VALUES (" + kBig + ")", "INSERT INTO NX VALUES (-" + kBig + ")", "INSERT INTO NX VALUES (5)",
                    "INSERT INTO NX VALUES (0.1234567890123456789)"};
    QTest::newRow("index range above") << indexed << "SELECT V FROM NX WHERE V > 1 ORDER BY V" << L{"5", kBig};
    QTest::newRow("index range below") << indexed << "SELECT V FROM NX WHERE V < 1 ORDER BY V" << L{"-" + kBig, "0.1234567890123456789"};
    // The constant stands on the left, so the comparison has to be turned round to serve as a
    // range on the column.
    QTest::newRow("index range at most") << indexed << "SELECT V FROM NX WHERE 0.2 >= V ORDER BY V" << L{"-" + kBig, "0.1234567890123456789"};
    QTest::newRow("index range at least") << indexed << "SELECT V FROM NX WHERE V >= 5 ORDER BY V DESC" << L{kBig, "5"};
    // Dividing 1.2345...e125 by 1e88 moves the point back to 37 places after the first digit,
    // which is kBig again.
    QTest::newRow("near the top of the range")
        << L{ins.arg("1.2345678901234567890123456789012345678e125")} << "SELECT V / 1e88, TO_CHAR(V) FROM N"
        << L{kBig + "|1.2345678901234567890123456789012345678E+125"};
    // Below the smallest magnitude the result becomes 0 without an error, unlike at the upper end:
    // 1e-130 / 10 gives 0, while 1e-130 * 10 still equals 1e-129.
    QTest::newRow("tiny values") << L{}
                                 << "SELECT 1.23456789012345678901234567890e-100 * 1e100, "
                                    "CASE WHEN 1e-130 * 10 = 1e-129 THEN 'ok' END, 1e-130 / 10 FROM DUAL"
                                 << L{"1.2345678901234567890123456789|ok|0"};
    // The result would be 1e126, just past the largest exponent allowed, 125.
    QTest::newRow("overflow: product") << L{} << "SELECT 1e125 * 10 FROM DUAL" << L{"ERR ORA-01426: numeric overflow"};
    // Each operand is in range by itself; only the sum, 1.8e126, is not.
    QTest::newRow("overflow: sum") << L{} << "SELECT 9e125 + 9e125 FROM DUAL" << L{"ERR ORA-01426: numeric overflow"};
    QTest::newRow("overflow: literal") << L{} << ins.arg("1e126") << L{"ERR ORA-01426: numeric overflow"};
    QTest::newRow("overflow: text") << L{} << "SELECT TO_NUMBER('1e130') FROM DUAL" << L{"ERR ORA-01426: numeric overflow"};
    // A scale of 0 rounds instead of refusing, so 123.7 is stored as 124, while kBig uses all 38
    // digits.
    QTest::newRow("NUMBER(38) keeps 38 digits") << L{"INSERT INTO N38 VALUES (" + kBig + ")", "INSERT INTO N38 VALUES (123.7)"}
                                                << "SELECT V FROM N38 ORDER BY V" << L{"124", kBig};
    // Appending a 0 to the text of kBig makes a 39-digit literal.
    QTest::newRow("NUMBER(38) refuses 39") << L{} << "INSERT INTO N38 VALUES (" + kBig + "0)"
                                           << L{"ERR ORA-01438: value larger than specified precision allowed for this column"};
    // Eighteen whole digits and two decimals fill the precision of 20 exactly; .125 is rounded up
    // to .13.
    QTest::newRow("NUMBER(20,2) rounds the scale") << L{"INSERT INTO N20 VALUES (123456789012345678.125)"} << "SELECT V FROM N20"
                                                   << L{"123456789012345678.13"};
    // The scale reserves two of the 20 digits, so at most 18 may stand before the point.
    QTest::newRow("NUMBER(20,2) refuses 19 whole digits") << L{} << "INSERT INTO N20 VALUES (1234567890123456789.1)"
                                                          << L{"ERR ORA-01438: value larger than specified precision allowed for this column"};
    // The second value is 1e-30, so the sum changes only the thirtieth decimal, from 0 to 1. MAX
    // shows that a trailing zero is not kept.
    QTest::newRow("30 digits after the point")
        << L{ins.arg("0.123456789012345678901234567890"), "INSERT INTO N (ID, V) VALUES (2, 0.000000000000000000000000000001)"}
        << "SELECT SUM(V), MAX(V), CASE WHEN MIN(V) = 1e-30 THEN 'ok' END FROM N"
        << L{"0.123456789012345678901234567891|0.12345678901234567890123456789|ok"};
    QTest::newRow("30 decimals keep their digits in arithmetic")
        << L{} << "SELECT 0.123456789012345678901234567890 * 3, 1 - 0.000000000000000000000000000001 FROM DUAL"
        << L{"0.37037036703703703670370370367|0.999999999999999999999999999999"};
}

void tst_Number::longNumbers() { check(); }

void tst_Number::mixedOrder_data()
{
    addColumns();
    QStringList desc = kMixed;
    std::reverse(desc.begin(), desc.end());
    QTest::newRow("ORDER BY") << mixedRows() << "SELECT TO_CHAR(V) FROM N ORDER BY V" << kMixed;
    QTest::newRow("ORDER BY DESC") << mixedRows() << "SELECT TO_CHAR(V) FROM N ORDER BY V DESC" << desc;
    // Sorting by -V upwards is sorting by V downwards, through a computed value instead of the
    // column.
    QTest::newRow("ORDER BY an expression") << mixedRows() << "SELECT TO_CHAR(V) FROM N ORDER BY -V" << desc;
    QTest::newRow("MIN and MAX") << mixedRows() << "SELECT TO_CHAR(MIN(V)), TO_CHAR(MAX(V)) FROM N" << L{kMixed.first() + "|" + kMixed.last()};
    // Even IDs hold the ranks 0, 2, 4, 6 and 8, odd ones 1, 3, 5, 7 and 9. The extremes of each
    // group are therefore the positions 0 and 8, and 1 (the -7) and 9.
    QTest::newRow("MIN and MAX per group") << mixedRows() << "SELECT MOD(ID, 2), TO_CHAR(MIN(V)), TO_CHAR(MAX(V)) FROM N GROUP BY MOD(ID, 2) ORDER BY 1"
                                           << L{"0|" + kMixed[0] + "|" + kMixed[8], "1|-7|" + kMixed[9]};
    // Both bounds are strict, so .5 at position 4 and kBig at position 8 drop out and positions 5
    // to 7 remain.
    QTest::newRow("range across the forms") << mixedRows() << "SELECT TO_CHAR(V) FROM N WHERE V > 0.5 AND V < " + kBig + " ORDER BY V"
                                            << kMixed.mid(5, 3);
    // The bound comes from a row, not a literal: ID 3 holds .1234567890123456789, and only ranks 0
    // to 2 lie below it.
    QTest::newRow("range against a column") << mixedRows()
                                            << "SELECT a.ID FROM N a, N b WHERE b.ID = 3 AND a.V < b.V ORDER BY a.V" << L{"0", "1", "2"};
    QTest::newRow("ordered by the key") << mixedRows() << "SELECT ID FROM N ORDER BY V" << L{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
}

void tst_Number::mixedOrder() { check(); }

// ORDER BY naming a select item by position or heading sorts in numeric order too.
void tst_Number::orderByItem_data()
{
    // The rows are the same for each case and ID is the rank, so a case needs only its query and
    // the direction of the sort.
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("descending");
    QTest::newRow("position") << "SELECT ID, V FROM N ORDER BY 2" << false;
    QTest::newRow("position, descending") << "SELECT ID, V FROM N ORDER BY 2 DESC" << true;
    QTest::newRow("heading") << "SELECT ID, V * 1 AS X FROM N ORDER BY X" << false;
    // The limit equals the number of rows, so it drops none and only changes the shape of the
    // query.
    QTest::newRow("heading, limited rows") << "SELECT ID, V X FROM N WHERE ROWNUM <= 10 ORDER BY X DESC" << true;
    QTest::newRow("position of an expression") << "SELECT ID, V + 0 FROM N ORDER BY 2" << false;
    // The two halves split the ten rows by ID, so the sort has to merge them into one order.
    QTest::newRow("compound, position") << "SELECT ID, V FROM N WHERE ID < 5 UNION ALL SELECT ID, V FROM N WHERE ID >= 5 ORDER BY 2"
                                        << false;
    QTest::newRow("compound, heading") << "SELECT ID, V FROM N WHERE ID >= 5 UNION SELECT ID, V FROM N WHERE ID < 5 ORDER BY V DESC"
                                       << true;
}

void tst_Number::orderByItem()
{
    QFETCH(QString, query);
    QFETCH(bool, descending);
    for (const QString &s : mixedRows())
        QCOMPARE(error(*m_c, s), QStringLiteral("ok"));
    QStringList ids;
    // Only the ID, the first column, is kept; it names the rank and does not depend on how V is
    // written.
    for (const QString &r : rows(*m_c, query))
        ids << r.section(QLatin1Char('|'), 0, 0);
    // Comes before the final QCOMPARE, which returns from the function on a mismatch and would
    // leave the rows for the next case.
    error(*m_c, QStringLiteral("ROLLBACK"));
    QStringList want;
    // With ten rows the expected IDs run 0 to 9, or 9 down to 0 when descending.
    for (int i = 0; i < kMixed.size(); ++i)
        want << QString::number(descending ? kMixed.size() - 1 - i : i);
    QCOMPARE(ids, want);
}

// TO_CHAR and TO_NUMBER with a number format model, on the exact decimal: every digit of a long
// value, decimal rounding half away from zero, '#' when the value does not fit, and the NLS
// characters. Brackets show the blanks of the result.
void tst_Number::formatModels_data()
{
    addColumns();
    const QString big = QStringLiteral("INSERT INTO N (ID, V) VALUES (1, ") + kBig + QLatin1Char(')');
    // 38 nines in groups of three, and kBig written by that model.
    QString grouped, groupedText;
    // A separator goes where the digits still to come are a multiple of three. With 38 digits the
    // first falls at i = 2, with 36 left, giving 99G999... and 12,345,...
    for (int i = 0; i < kBig.size(); ++i) {
        if (i > 0 && (kBig.size() - i) % 3 == 0) {
            grouped += QLatin1Char('G');
            groupedText += QLatin1Char(',');
        }
        grouped += QLatin1Char('9');
        groupedText += kBig[i];
    }
    const QString nines38(38, QLatin1Char('9'));
    // The value is inserted as raw SQL, so a caller can pass a number, a TO_NUMBER call or a
    // quoted string.
    auto tc = [](const QString &value, const QString &model) {
        return QStringLiteral("SELECT '[' || TO_CHAR(") + value + QStringLiteral(", '") + model + QStringLiteral("') || ']' FROM DUAL");
    };
    QTest::newRow("38 digits, FM") << L{big} << "SELECT TO_CHAR(V, 'FM" + nines38 + "') FROM N" << L{kBig};
    // Without FM one extra position is kept for the sign, which is a blank for a positive value.
    QTest::newRow("38 digits, sign position") << L{big} << "SELECT '[' || TO_CHAR(V, '" + nines38 + "') || ']' FROM N"
                                              << L{"[ " + kBig + "]"};
    QTest::newRow("38 digits, negative, grouped") << L{big} << "SELECT TO_CHAR(-V, 'FM" + grouped + "') FROM N"
                                                  << L{"-" + groupedText};
    QTest::newRow("38 decimals") << L{} << tc("TO_NUMBER('0.12345678901234567890123456789012345678')", "FM0." + nines38)
                                 << L{"[0.12345678901234567890123456789012345678]"};
    QTest::newRow("long value rounded on its decimals")
        << L{} << tc("TO_NUMBER('1234567890123456789012345678901234.565')", "FM9999999999999999999999999999999999.99")
        << L{"[1234567890123456789012345678901234.57]"};
    // The carry runs through all 38 decimals and makes the whole part 1, though the model has no
    // decimals at all.
    QTest::newRow("38 decimals round up to a whole")
        << L{} << "SELECT TO_CHAR(TO_NUMBER('0.99999999999999999999999999999999999999'), '9') || '|' || "
                  "TO_CHAR(ROUND(TO_NUMBER('-0.99999999999999999999999999999999999999'))) FROM DUAL"
        << L{" 1|-1"};
    // The double nearest to 1.005 lies slightly below it and would round to 1.00; the exact
    // decimal is a true half and gives 1.01. The same holds for 2.675 in the next case.
    QTest::newRow("1.005 rounds up") << L{} << tc("1.005", "9.99") << L{"[ 1.01]"};
    QTest::newRow("2.675 rounds up") << L{} << tc("2.675", "9.99") << L{"[ 2.68]"};
    // 0.125 is exact in binary too, so this case shows the direction of a tie: rounding half to
    // even would give 0.12.
    QTest::newRow("0.125 rounds away from zero") << L{} << tc("0.125", "0.99") << L{"[ 0.13]"};
    QTest::newRow("-1.005 rounds away from zero") << L{} << tc("-1.005", "9.99") << L{"[-1.01]"};
    QTest::newRow("stored 1.015") << L{"INSERT INTO N (ID, V) VALUES (1, 1.015)"} << "SELECT TO_CHAR(V, 'FM9.99') FROM N" << L{"1.02"};
    QTest::newRow("group and decimal") << L{} << tc("1234567.891", "9G999G999D99") << L{"[ 1,234,567.89]"};
    QTest::newRow("negative, grouped") << L{} << tc("-1234.5", "9,999.99") << L{"[-1,234.50]"};
    QTest::newRow("negative integer") << L{} << tc("-12", "999") << L{"[ -12]"};
    QTest::newRow("FM9990.00") << L{} << "SELECT TO_CHAR(0.5, 'FM9990.00') || ' ' || TO_CHAR(1234.5, 'FM9990.00') FROM DUAL"
                               << L{"0.50 1234.50"};
    // FM drops the trailing zeros that the 9s after the point would print, but the point itself
    // stays.
    QTest::newRow("FM keeps the decimal character") << L{} << tc("1", "FM9.99") << L{"[1.]"};
    QTest::newRow("leading zeros") << L{} << "SELECT '[' || TO_CHAR(42, '0000') || TO_CHAR(-42, '0000') || ']' FROM DUAL"
                                   << L{"[ 0042-0042]"};
    // The value zero is written with a 0 before the point even in a 9 position, whereas 0.5 leaves
    // that place blank.
    QTest::newRow("zero") << L{}
                          << "SELECT '[' || TO_CHAR(0, '999') || '|' || TO_CHAR(0, '99.99') || '|' || TO_CHAR(0.5, '99.99') || ']' FROM DUAL"
                          << L{"[   0|  0.00|   .50]"};
    QTest::newRow("below one rounds to zero") << L{} << tc("0.4", "999") << L{"[   0]"};
    // S puts a plus on positive values as well and sits next to the digits; the unused digit
    // position becomes a blank in front.
    QTest::newRow("S") << L{} << "SELECT TO_CHAR(12, 'S999') || TO_CHAR(-12, 'S999') || TO_CHAR(12, '999S') FROM DUAL"
                       << L{" +12 -12 12+"};
    QTest::newRow("MI") << L{} << "SELECT '[' || TO_CHAR(-12, '999MI') || '|' || TO_CHAR(12, '999MI') || ']' FROM DUAL"
                        << L{"[ 12-| 12 ]"};
    // PR takes one position on each side: angle brackets around a negative value, blanks around a
    // positive one, so both results have the same width.
    QTest::newRow("PR") << L{} << "SELECT '[' || TO_CHAR(-12, '999PR') || '|' || TO_CHAR(12, '999PR') || ']' FROM DUAL"
                        << L{"[ <12>|  12 ]"};
    QTest::newRow("dollar") << L{} << "SELECT '[' || TO_CHAR(12, '$999') || '|' || TO_CHAR(-12, '$999') || ']' FROM DUAL"
                            << L{"[  $12| -$12]"};
    QTest::newRow("L") << L{} << tc("1234.5", "FML9G999D99") << L{"[$1,234.5]"};
    // The third argument applies to this call only. Its first character, ',', is the decimal sign
    // and its second, '.', the group sign. The currency text keeps its own trailing blank.
    QTest::newRow("L and G, D of the parameter text")
        << L{} << "SELECT TO_CHAR(1234.5, 'FML9G999D99', 'NLS_NUMERIC_CHARACTERS = '',.'' NLS_CURRENCY = ''EUR ''') FROM DUAL"
        << L{"EUR 1.234,5"};
    // V shifts the value by the number of digits after it: 12.345 times 100 is 1234.5, which
    // rounds to 1235.
    QTest::newRow("V") << L{} << tc("12.345", "99V99") << L{"[ 1235]"};
    QTest::newRow("EEEE") << L{} << tc("12345", "9.99EEEE") << L{"[ 1.23E+04]"};
    // The value is 9.995E+10; rounding to two decimals gives 10.00, so the mantissa becomes 1.00
    // and the exponent goes up by one.
    QTest::newRow("EEEE rounds up to the next power") << L{} << tc("99950000000", "9.99EEEE") << L{"[ 1.00E+11]"};
    QTest::newRow("S9.99EEEE") << L{} << "SELECT TO_CHAR(-0.000123, 'S9.99EEEE') || ' ' || TO_CHAR(1e100, 'S9.99EEEE') FROM DUAL"
                               << L{"-1.23E-04 +1.00E+100"};
    QTest::newRow("EEEE of 38 digits") << L{big} << "SELECT TO_CHAR(V, 'FM9.9999999999EEEE') FROM N" << L{"1.2345678901E+37"};
    // The case of the X in the model decides the case of the hex letters, and a leading 0 asks for
    // zeros instead of blanks.
    QTest::newRow("XXXX") << L{}
                          << "SELECT '[' || TO_CHAR(255, 'XXXX') || '|' || TO_CHAR(255, 'FMxx') || '|' || TO_CHAR(10, '0X') || ']' FROM DUAL"
                          << L{"[   FF|ff| 0A]"};
    // The value is 2 to the power 100, or 16 to the power 25: a 1 followed by 25 zeros, 26 hex
    // digits in all.
    QTest::newRow("X of a long value") << L{} << tc("1267650600228229401496703205376", "FM" + QString(26, QLatin1Char('X')))
                                       << L{"[10000000000000000000000000]"};
    // 65536 is 10000 in hex, five digits against three. The '#' signs fill the model's width plus
    // the sign position, four and then three, so seven together.
    QTest::newRow("X overflow and negative") << L{} << "SELECT TO_CHAR(65536, 'XXX') || TO_CHAR(-1, 'XX') FROM DUAL" << L{"#######"};
    // Without FM the numeral is padded to 15 characters. Roman numerals end at 3999, so 4000 fills
    // the same width with '#'.
    QTest::newRow("RN") << L{}
                        << "SELECT '[' || TO_CHAR(1994, 'RN') || '|' || TO_CHAR(1994, 'FMrn') || '|' || TO_CHAR(4000, 'RN') || ']' FROM DUAL"
                        << L{"[        MCMXCIV|mcmxciv|###############]"};
    QTest::newRow("TM9 of 38 digits") << L{big}
                                      << "SELECT TO_CHAR(V, 'TM9') || ' ' || TO_CHAR(0.5, 'TM9') || ' ' || TO_CHAR(1234.5, 'TME') FROM N"
                                      << L{kBig + " .5 1.2345E+03"};
    // The literal in the SQL text keeps its point; only the text that TO_CHAR writes follows the
    // session setting.
    QTest::newRow("TM with the session's decimal") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"} << tc("1.5", "TM9")
                                                   << L{"[1,5]"};
    QTest::newRow("overflow") << L{} << tc("12345", "999") << L{"[####]"};
    // The value fits before rounding but becomes 1000.00, which needs a fourth whole digit. The
    // check for room must therefore come after the rounding.
    QTest::newRow("overflow after rounding") << L{} << tc("999.995", "999.99") << L{"[#######]"};
    QTest::newRow("overflow of 38 digits") << L{big} << "SELECT TO_CHAR(V, '999G999D99') FROM N" << L{"###########"};
    QTest::newRow("negative overflow") << L{} << tc("-1000", "999") << L{"[####]"};
    QTest::newRow("G and D of the session") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"} << tc("1234567.891", "9G999G999D99")
                                            << L{"[ 1.234.567,89]"};
    QTest::newRow("bad model") << L{} << tc("1", "9A9") << L{"ERR ORA-01481: invalid number format model"};
    QTest::newRow("model begins with a comma") << L{} << tc("1", ",999") << L{"ERR ORA-01481: invalid number format model"};
    QTest::newRow("two decimal points") << L{} << tc("1", "9.9.9") << L{"ERR ORA-01481: invalid number format model"};
    // The text is converted to a number before the model is applied, so the error is about the
    // number and not about the model.
    QTest::newRow("text that is no number") << L{} << tc("'abc'", "999") << L{"ERR ORA-01722: invalid number"};

    // TO_CHAR around the result makes the exact decimal come back as text.
    auto tn = [](const QString &text, const QString &model) {
        return QStringLiteral("SELECT TO_CHAR(TO_NUMBER('") + text + QStringLiteral("', '") + model + QStringLiteral("')) FROM DUAL");
    };
    QTest::newRow("TO_NUMBER of 38 grouped digits") << L{} << tn(groupedText, grouped) << L{kBig};
    QTest::newRow("TO_NUMBER with the parameter text")
        << L{} << "SELECT TO_CHAR(TO_NUMBER('1.234.567,89', '9G999G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''')) FROM DUAL"
        << L{"1234567.89"};
    QTest::newRow("TO_NUMBER signs") << L{}
                                     << "SELECT TO_NUMBER('-0042', '0000'), TO_NUMBER(' 12-', '999MI'), TO_NUMBER('<12>', '999PR'), "
                                        "TO_NUMBER('+12', 'S99'), TO_NUMBER('12-', '99S') FROM DUAL"
                                     << L{"-42|-12|-12|12|-12"};
    // V is undone by dividing: two digits follow it in the model, so 1235 is read as 12.35.
    QTest::newRow("TO_NUMBER currency, hex, EEEE, V, RN")
        << L{} << "SELECT TO_NUMBER('$1,234.50', '$9,999.99'), TO_NUMBER('FF', 'XX'), TO_NUMBER('1.23E+04', '9.99EEEE'), "
                  "TO_NUMBER('1235', '99V99'), TO_NUMBER('MCMXCIV', 'RN') FROM DUAL"
        << L{"1234.5|255|12300|12.35|1994"};
    // The model sets upper limits: text with more whole digits, or more decimals, than it has
    // places for is refused and not rounded.
    QTest::newRow("TO_NUMBER: more digits than the model") << L{} << tn("123", "99") << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("TO_NUMBER: more decimals than the model") << L{} << tn("1.234", "9.99") << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("TO_NUMBER: not a number") << L{} << tn("12a", "999") << L{"ERR ORA-01722: invalid number"};
    QTest::newRow("TO_NUMBER: bad model") << L{} << tn("12", "9Q9") << L{"ERR ORA-01481: invalid number format model"};
    // Writes and reads each value with one and the same model and lists the IDs whose value came
    // back equal, so a missing ID names the value that changed.
    auto trip = [](const QString &model) {
        return QStringLiteral("SELECT ID FROM N WHERE TO_NUMBER(TO_CHAR(V, '") + model + QStringLiteral("'), '") + model
            + QStringLiteral("') = V ORDER BY ID");
    };
    // Two decimals are enough for each of these values, so the text loses nothing and all five
    // rows must return.
    QTest::newRow("round trips") << L{big, "INSERT INTO N (ID, V) VALUES (2, -" + kBig + ")", "INSERT INTO N (ID, V) VALUES (3, 0)",
                                      "INSERT INTO N (ID, V) VALUES (4, 1234.5)", "INSERT INTO N (ID, V) VALUES (5, -0.05)"}
                                 << trip("S" + grouped + "D99") << L{"1", "2", "3", "4", "5"};
    // 28 whole digits and 10 decimals make up the full 38, with the minus written at the end by
    // MI.
    QTest::newRow("round trip of 38 decimals")
        << L{"INSERT INTO N (ID, V) VALUES (1, -1234567890123456789012345678.9012345678)"}
        << trip("FM" + QString(28, QLatin1Char('9')) + "D" + QString(10, QLatin1Char('9')) + "MI") << L{"1"};
    // Group and decimal characters are swapped for both directions, so the text has points between
    // groups and a comma before the decimals.
    QTest::newRow("round trip with the session's characters") << L{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'", big}
                                                              << trip("FM" + grouped + "D9999") << L{"1"};
}

// A long value through binds: text in, the same text out, found by equality and range.
void tst_Number::binds()
{
    // The long value is bound as text, because no ordinary numeric type could carry its 38 digits.
    QCOMPARE(error(*m_c, "INSERT INTO N (ID, V) VALUES (:id, :v)", {{"id", 1}, {"v", kBig}}), QStringLiteral("ok"));
    QCOMPARE(error(*m_c, "INSERT INTO N (ID, V) VALUES (:id, :v)", {{"id", 2}, {"v", kBig1}}), QStringLiteral("ok"));
    QCOMPARE(rows(*m_c, "SELECT ID, V FROM N WHERE V = :v", {{"v", kBig}}), (L{"1|" + kBig}));
    // Only the neighbour one higher may match; the equal row must stay out of a strict range.
    QCOMPARE(rows(*m_c, "SELECT ID FROM N WHERE V > :v", {{"v", kBig}}), (L{"2"}));
    // The bound text '1' has to act as a number in the addition.
    QCOMPARE(rows(*m_c, "SELECT V + :d FROM N WHERE ID = 1", {{"d", QStringLiteral("1")}}), (L{kBig1}));
    // A double of 17 digits is stored as its shortest decimal, and found by the same double.
    const double seventeen = 0.12345678901234568;
    QCOMPARE(error(*m_c, "INSERT INTO N (ID, V) VALUES (3, :v)", {{"v", seventeen}}), QStringLiteral("ok"));
    QCOMPARE(rows(*m_c, "SELECT ID, V FROM N WHERE V = :v", {{"v", seventeen}}), (L{"3|0.12345678901234568"}));
    // SQL inside PL/SQL keeps every digit.
    QCOMPARE(error(*m_c, "BEGIN INSERT INTO N (ID, V) SELECT 4, V + 1 FROM N WHERE ID = 1; END;"), QStringLiteral("ok"));
    QCOMPARE(rows(*m_c, "SELECT V FROM N WHERE ID = 4"), (L{kBig1}));
    QCOMPARE(error(*m_c, "ROLLBACK"), QStringLiteral("ok"));
}

// ORDER BY on a NUMBER column that an index orders reads the index while the column holds
// only numbers of SQLite's own types (no sort), and sorts every stored form together once it
// holds a long one. Rows of NI: K the key, V an indexed column, NAME the key as text.
void tst_Number::indexOrder_data()
{
    // Has its own columns because these cases also need binds and say whether the query is
    // expected to sort.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Binds>("binds");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("sorts");
    // Gives K and V the same value, so a query can be tried on the key or on the indexed column
    // with one expected order.
    const auto ni = [](const QStringList &vs) {
        QStringList s;
        for (int i = 0; i < vs.size(); ++i)
            s << QStringLiteral("INSERT INTO NI VALUES (%1, %2, '%3')").arg(vs[i], vs[i] == "NULL" ? "NULL" : vs[i], QString::number(i));
        return s;
    };
    // K and V alike; NAME the place of the insert.
    const L shortRows = ni({"5", "-2", "0.5", "30"});
    // NAME is the position in this list, so the bind cases can leave out one row by its place: '5'
    // is the row holding 30.
    const L mixed = ni({"5", kBig, "-2", "0.5", "-" + kBig, "30", "0.1234567890123456789"});
    const L asc{"-" + kBig, "-2", "0.1234567890123456789", "0.5", "5", "30", kBig};
    L desc = asc;
    std::reverse(desc.begin(), desc.end());
    QTest::newRow("key, short values") << shortRows << "SELECT K FROM NI ORDER BY K" << Binds{} << L{"-2", "0.5", "5", "30"} << false;
    QTest::newRow("key descending, short values") << shortRows << "SELECT K FROM NI ORDER BY K DESC" << Binds{} << L{"30", "5", "0.5", "-2"} << false;
    QTest::newRow("key, mixed forms") << mixed << "SELECT K FROM NI ORDER BY K" << Binds{} << asc << true;
    QTest::newRow("key descending, mixed forms") << mixed << "SELECT K FROM NI ORDER BY K DESC" << Binds{} << desc << true;
    // Fetches more columns than the others, ROWID among them; indexOrder() compares only the
    // first, so the expected rows are still just K.
    QTest::newRow("the grid's query, short values")
        << shortRows << "SELECT /*+FIRST_ROWS*/ K, V, NAME, ROWID, ORA_ROWSCN FROM SCOTT.NI T ORDER BY K" << Binds{}
        << L{"-2", "0.5", "5", "30"} << false;
    QTest::newRow("the grid's query, mixed forms")
        << mixed << "SELECT /*+FIRST_ROWS*/ K, V, NAME, ROWID, ORA_ROWSCN FROM SCOTT.NI T ORDER BY K" << Binds{} << asc << true;
    QTest::newRow("star and alias") << mixed << "SELECT T.* FROM NI T ORDER BY T.K" << Binds{} << asc << true;
    QTest::newRow("by position") << shortRows << "SELECT K FROM NI ORDER BY 1 DESC" << Binds{} << L{"30", "5", "0.5", "-2"} << false;
    QTest::newRow("by position, mixed forms") << mixed << "SELECT K FROM NI ORDER BY 1 DESC" << Binds{} << desc << true;
    QTest::newRow("by heading, mixed forms") << mixed << "SELECT K AS X FROM NI ORDER BY X" << Binds{} << asc << true;
    const L pairs{"INSERT INTO NC VALUES (2, 1)", "INSERT INTO NC VALUES (1, 30)", "INSERT INTO NC VALUES (1, -4)"};
    QTest::newRow("composite key, short values") << pairs << "SELECT A || '/' || B FROM NC ORDER BY A, B" << Binds{}
                                                 << L{"1/-4", "1/30", "2/1"} << false;
    // One long value in the second key column is enough to require the sort, although A holds only
    // short ones.
    QTest::newRow("composite key, mixed forms") << pairs + L{"INSERT INTO NC VALUES (1, -" + kBig + ")"}
                                                << "SELECT A || '/' || B FROM NC ORDER BY A, B" << Binds{}
                                                << L{"1/-" + kBig, "1/-4", "1/30", "2/1"} << true;
    // The UPDATE makes NAME equal in all rows, so the order is decided by the second sort item
    // alone.
    QTest::newRow("text then key, mixed forms")
        << ni({"5", kBig, "-2"}) + L{"UPDATE NI SET NAME = 'A'"} << "SELECT K FROM NI ORDER BY NAME, K DESC" << Binds{}
        << L{kBig, "5", "-2"} << true;
    // K > 0 leaves 0.5, 5 and 30, and the row with NAME '3' is the 30, so two rows remain.
    QTest::newRow("with binds, short values") << shortRows << "SELECT K FROM NI WHERE K > :lo AND NAME <> :n ORDER BY K"
                                              << Binds{{"lo", 0}, {"n", "3"}} << L{"0.5", "5"} << false;
    QTest::newRow("with binds, mixed forms") << mixed << "SELECT K FROM NI WHERE K > :lo AND NAME <> :n ORDER BY K"
                                             << Binds{{"lo", 0}, {"n", "5"}} << L{"0.1234567890123456789", "0.5", "5", kBig} << true;
    // K is the primary key and cannot be NULL, so the row with a NULL gets the key 7 and only V is
    // empty.
    const L withNull = ni({"5", "-2", "0.5"}) + L{"INSERT INTO NI VALUES (7, NULL, 'n')"};
    // SQLite orders NULL before other values, while the default here puts it last. The case
    // expects that placement without a sort.
    QTest::newRow("NULL last") << withNull << "SELECT NVL(TO_CHAR(V), 'null') FROM NI ORDER BY V" << Binds{}
                               << L{"-2", ".5", "5", "null"} << false;
    QTest::newRow("NULL first") << withNull << "SELECT NVL(TO_CHAR(V), 'null') FROM NI ORDER BY V NULLS FIRST" << Binds{}
                                << L{"null", "-2", ".5", "5"} << false;
    // A descending order puts NULL first by default, the mirror of the ascending case.
    QTest::newRow("descending, NULL first") << withNull << "SELECT NVL(TO_CHAR(V), 'null') FROM NI ORDER BY V DESC" << Binds{}
                                            << L{"null", "5", ".5", "-2"} << false;
    QTest::newRow("descending, NULL last") << withNull << "SELECT NVL(TO_CHAR(V), 'null') FROM NI ORDER BY V DESC NULLS LAST"
                                           << Binds{} << L{"5", ".5", "-2", "null"} << false;
    QTest::newRow("NULL last, mixed forms") << withNull + L{"INSERT INTO NI VALUES (8, " + kBig + ", 'b')"}
                                            << "SELECT NVL(TO_CHAR(V), 'null') FROM NI ORDER BY V" << Binds{}
                                            << L{"-2", ".5", "5", kBig, "null"} << true;
    // The limit applies after the inner order, so the two largest keys are expected, not two
    // arbitrary rows.
    QTest::newRow("the first rows of a sorted subquery")
        << shortRows << "SELECT K FROM (SELECT K FROM NI ORDER BY K DESC) WHERE ROWNUM <= 2" << Binds{} << L{"30", "5"} << false;
    QTest::newRow("the first rows of a sorted subquery, mixed forms")
        << mixed << "SELECT K FROM (SELECT K FROM NI ORDER BY K DESC) WHERE ROWNUM <= 2" << Binds{} << L{kBig, "30"} << true;
    QTest::newRow("FETCH FIRST, mixed forms") << mixed << "SELECT K FROM NI ORDER BY K FETCH FIRST 2 ROWS ONLY" << Binds{}
                                              << L{"-" + kBig, "-2"} << true;
    // Here ROWNUM is applied before the sort. With seven rows and a limit of seven none is cut
    // off, so the result does not depend on which rows come first.
    QTest::newRow("ROWNUM before the sort, mixed forms")
        << mixed << "SELECT K FROM NI WHERE ROWNUM <= 7 ORDER BY K" << Binds{} << asc << true;
    // K and V are equal within a row and distinct between rows, so each row joins only with
    // itself.
    QTest::newRow("join, mixed forms") << mixed << "SELECT a.K FROM NI a, NI b WHERE a.K = b.V ORDER BY a.K" << Binds{} << asc << true;
    QTest::newRow("through a view, mixed forms") << mixed << "SELECT K FROM NIV ORDER BY K" << Binds{} << asc << true;
    QTest::newRow("grouped, mixed forms") << mixed << "SELECT K FROM NI GROUP BY K ORDER BY K" << Binds{} << asc << true;
    // N has no index on V, so nothing can supply the order and a sort is needed.
    QTest::newRow("without an index, mixed forms")
        << mixedRows() << "SELECT ID FROM N ORDER BY V" << Binds{} << L{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"} << true;
}

void tst_Number::indexOrder()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(Binds, binds);
    QFETCH(QStringList, expected);
    QFETCH(bool, sorts);
    for (const QString &s : setup)
        QCOMPARE(error(*m_c, s), QStringLiteral("ok"));
    // Read after the setup, so that statements run there cannot count as a sort of the query.
    const qint64 before = oda::embedded::SortingExecutions();
    QStringList got;
    for (const QString &r : rows(*m_c, query, binds))
        got << r.section(QLatin1Char('|'), 0, 0);
    // Taken right after the query and before the ROLLBACK, so the difference belongs to the query
    // alone.
    const bool sorted = oda::embedded::SortingExecutions() > before;
    // Must come before the QCOMPARE lines, which leave the function on a mismatch.
    error(*m_c, QStringLiteral("ROLLBACK"));
    QCOMPARE(got, expected);
    QCOMPARE(sorted, sorts);
}

// A statement prepared while its key column held short numbers only gives the right order
// after another session stores a long one, and reads the index again once it is gone.
void tst_Number::indexOrderAfterAnotherSession()
{
    // A second session, whose changes reach the first only once they are committed; this test
    // therefore uses COMMIT where the others roll back.
    auto other = m_db->connect();
    for (const char *v : {"5", "-2", "30"})
        QCOMPARE(error(*m_c, QStringLiteral("INSERT INTO NI (K) VALUES (%1)").arg(QLatin1String(v))), QStringLiteral("ok"));
    QCOMPARE(error(*m_c, "COMMIT"), QStringLiteral("ok"));
    auto st = m_c->createStatement();
    // Prepared once and executed three times below, so a choice between index and sort made at
    // this point must not outlive a change in the data.
    st->prepare(QStringLiteral("SELECT TO_CHAR(K) FROM NI WHERE K <> :x ORDER BY K"));
    const auto run = [&] {
        std::vector<oda::BindParam> params = toParams({{"x", 30}});
        st->execute(params);
        oda::RowBlock rb;
        // The rows are read only after the loop has ended, which relies on fetch() adding to the
        // block on each call.
        while (st->fetch(rb, 100) > 0) {
        }
        QStringList out;
        for (int r = 0; r < rb.rowCount(); ++r)
            out << rb.at(r, 0).toString();
        return out;
    };
    qint64 before = oda::embedded::SortingExecutions();
    QCOMPARE(run(), (L{"-2", "5"}));
    // An unchanged counter means the index alone supplied the order. The bind excludes 30, leaving
    // -2 and 5.
    QCOMPARE(oda::embedded::SortingExecutions(), before);
    QCOMPARE(error(*other, "INSERT INTO NI (K) VALUES (" + kBig + ")"), QStringLiteral("ok"));
    QCOMPARE(error(*other, "INSERT INTO NI (K) VALUES (-" + kBig + ")"), QStringLiteral("ok"));
    QCOMPARE(error(*other, "COMMIT"), QStringLiteral("ok"));
    // The long values must take their numeric places at both ends, although the statement was
    // prepared before they existed.
    QCOMPARE(run(), (L{"-" + kBig, "-2", "5", kBig}));
    // The limit of 1000 singles out the two long keys; -2, 5 and 30 stay.
    QCOMPARE(error(*other, "DELETE FROM NI WHERE ABS(K) > 1000"), QStringLiteral("ok"));
    QCOMPARE(error(*other, "COMMIT"), QStringLiteral("ok"));
    // Read again because the run with the long values may have raised the counter.
    before = oda::embedded::SortingExecutions();
    QCOMPARE(run(), (L{"-2", "5"}));
    QCOMPARE(oda::embedded::SortingExecutions(), before);
    // The rows were committed, so a ROLLBACK cannot remove them. They are deleted and committed to
    // leave NI empty for other tests.
    QCOMPARE(error(*m_c, "DELETE FROM NI"), QStringLiteral("ok"));
    QCOMPARE(error(*m_c, "COMMIT"), QStringLiteral("ok"));
}

// Supplies a main() without a GUI application, so the test runs with no display.
QTEST_GUILESS_MAIN(tst_Number)
#include "tst_number.moc"
