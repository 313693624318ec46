// Values of every column kind the grid edits, kept to the last digit on both drivers (the
// embedded database and the client library): a row fetched, one column edited and posted, the
// table read back; the rows exported as an INSERT script, run into an empty copy and compared.
// Dates, timestamps and wide numbers are compared as the server writes them (TO_CHAR), so that a
// loss in the data-access layer cannot hide by happening on both sides of the comparison.
#include "grids/DataContents.h"
#include "grids/InsertScript.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraScript.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraTimeStamp.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "support/OciStandIn.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

const char *kDb = "ROUNDTRIP";

// Both tables take this one list, so a row of VALS fits VALS_COPY column for column. The order
// matters: the first INSERT of kRows names no columns and gives its twelve values in just this
// order, so a column added here needs a value there too.
#define VALS_COLUMNS                                                                                        \
    "ID NUMBER(9) NOT NULL PRIMARY KEY, NOTE VARCHAR2(20), N38 NUMBER(38), BD BINARY_DOUBLE, D DATE, "    \
    "TS9 TIMESTAMP(9), TSZ TIMESTAMP(6) WITH TIME ZONE, IDS INTERVAL DAY(2) TO SECOND(6), R RAW(16), "      \
    "CL CLOB, BL BLOB, NC NCHAR(4)"

// Creates the account that session() logs on with, then the two tables in its schema, which is why
// the tests can name VALS without an owner.
const char *kFixture = "CREATE USER SCOTT IDENTIFIED BY tiger;\n"
                       "GRANT CONNECT, RESOURCE TO SCOTT;\n"
                       "CREATE TABLE SCOTT.VALS (" VALS_COLUMNS ");\n"
                       "CREATE TABLE SCOTT.VALS_COPY (" VALS_COLUMNS ");\n";

// The first row fills each column, with a 38-digit number that no double can hold and nine
// fraction digits in TS9. The second leaves the unnamed columns NULL, so both paths also carry
// NULLs, and its fractions of 1 nanosecond and 1 microsecond would change if leading zeros were
// dropped.
const QStringList kRows = {
    QStringLiteral("INSERT INTO VALS VALUES (1, 'a', 12345678901234567890123456789012345678, 0.1, "
                   "TO_DATE('1999-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), "
                   "TO_TIMESTAMP('1999-12-31 23:59:58.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9'), "
                   "TO_TIMESTAMP_TZ('2019-11-30 10:20:30.654321 +05:30', 'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM'), "
                   "TO_DSINTERVAL('+03 04:05:06.123456'), HEXTORAW('00FF10'), "
                   "'Gr\u00FC\u00DFe, \u6771\u4EAC \u2713', HEXTORAW('DEADBEEF00'), '\u00C4\u00D6')"),
    QStringLiteral("INSERT INTO VALS (ID, NOTE, TS9, TSZ) VALUES (2, 'b', "
                   "TO_TIMESTAMP('2000-02-29 00:00:00.000000001', 'YYYY-MM-DD HH24:MI:SS.FF9'), "
                   "TO_TIMESTAMP_TZ('2000-01-01 00:00:00.000001 -08:00', 'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM'))"),
};

// Each row as the server writes it; LOBs, RAW, doubles and intervals as the layer reads them,
// which holds them exactly.
const char *kTexts = "SELECT ID, NOTE, TO_CHAR(N38) N38, BD, TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') D, "
                     "TO_CHAR(TS9, 'YYYY-MM-DD HH24:MI:SS.FF9') TS9, "
                     "TO_CHAR(TSZ, 'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM') TSZ, IDS, R, CL, BL, NC FROM %1 ORDER BY ID";

// Runs kTexts against the named table and keeps each row as a list of values. ORDER BY ID makes
// the row index comparable between two calls, and the aliases in kTexts keep the table's column
// names, so a column can be looked up by name in its result.
QList<QVariantList> Rows(oda::TOraSession &s, const QString &table)
{
    oda::TOraQuery q;
    q.SetSession(&s);
    q.SetSQLText(QString::fromLatin1(kTexts).arg(table));
    q.Open();
    QList<QVariantList> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantList r;
        for (int i = 0; i < q.FieldCount(); ++i)
            r << q.Fields(i)->Value();
        rows << r;
    }
    return rows;
}

// A failing check macro returns from this helper, not from the test slot that called it, so the
// callers make it their last statement. The default skipColumn of -1 matches no column, which
// compares them all.
void CompareRows(const QList<QVariantList> &got, const QList<QVariantList> &want, int skipColumn = -1)
{
    // The row counts are compared first because the loops below index got by the rows of want.
    QCOMPARE(got.size(), want.size());
    for (int r = 0; r < want.size(); ++r)
        for (int c = 0; c < want[r].size(); ++c)
            if (c != skipColumn)
                QVERIFY2(got[r][c] == want[r][c], qPrintable(QStringLiteral("row %1 column %2: '%3' != '%4'")
                                                                 .arg(r)
                                                                 .arg(c)
                                                                 .arg(got[r][c].toString(), want[r][c].toString())));
}

} // namespace

class TestValueRoundTrip : public QObject
{
    Q_OBJECT
    vorntest::ScratchDir m_dir;

    // Builds a new logged-on session for one test. Driver, server and account are all set before
    // Connect, which uses them, and the unique_ptr ends the session with the test.
    std::unique_ptr<oda::TOraSession> session(const QString &driver)
    {
        auto s = std::make_unique<oda::TOraSession>();
        s->SetDriverKind(driver);
        // The client library driver needs to be told which home to load from; the embedded driver
        // has none. The home is the one initTestCase registers with AddHome.
        if (driver == QLatin1String("oci"))
            s->SetHomeName(vorntest::OciStandIn::HomeName());
        s->SetServer(QString::fromLatin1(kDb));
        s->SetUsername(QStringLiteral("scott"));
        s->SetPassword(QStringLiteral("tiger"));
        s->Connect();
        return s;
    }
    // The table in its starting state, the copy empty.
    void reset(oda::TOraSession &s)
    {
        // The tests share one database and some commit their edits, so each one begins by putting
        // the rows back. That keeps the data rows independent of the order they run in.
        s.ExecSQL(QStringLiteral("DELETE FROM VALS"));
        s.ExecSQL(QStringLiteral("DELETE FROM VALS_COPY"));
        for (const QString &sql : kRows)
            s.ExecSQL(sql);
        s.Commit();
    }
    // Opens VALS so that it can be edited: the updating table says where a posted change goes and
    // the key field says which row it belongs to. ORDER BY ID leaves the query on row 1 after
    // Open, and the tests rely on that for their first checks and for the edit.
    std::unique_ptr<oda::TOraQuery> editable(oda::TOraSession &s)
    {
        auto q = std::make_unique<oda::TOraQuery>();
        q->SetSession(&s);
        q->SetSQLText(QStringLiteral("SELECT * FROM VALS ORDER BY ID"));
        q->SetUpdatingTable(QStringLiteral("VALS"));
        q->SetKeyFields(QStringLiteral("ID"));
        q->Open();
        return q;
    }

private Q_SLOTS:
    // QtTest runs this once before the test slots. The folder is set before the database is
    // created in it, and the client library gets the same folder at the end, so both drivers work
    // on the one ROUNDTRIP database.
    void initTestCase()
    {
        const QString folder = m_dir.path() + QStringLiteral("/dbs");
        oda::embedded::SetDatabaseFolder(folder);
        oda::embedded::RegisterEmbeddedDriver();
        oda::oci::RegisterOciDriver();
        oda::embedded::DatabaseOptions o;
        o.passwordHashCost = 1;
        oda::embedded::CreateDatabase(QString::fromLatin1(kDb), QString::fromLatin1(kFixture), o);
        vorntest::OciStandIn::AddHome();
        vorntest::OciStandIn::SetDatabaseFolder(folder);
    }

    void timestampsShownToTheirPrecision_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("embedded") << "embedded";
        QTest::newRow("client library") << "oci";
    }
    void timestampsShownToTheirPrecision()
    {
        QFETCH(QString, driver);
        auto s = session(driver);
        reset(*s);
        auto q = editable(*s);
        // Display order is day, month, year, with as many fraction digits as the column's
        // precision: nine for TS9 and six for TSZ, which also shows its own offset.
        QCOMPARE(q->FieldByName(QStringLiteral("TS9"))->DisplayText(), QStringLiteral("31.12.1999 23:59:58.123456789"));
        QCOMPARE(q->FieldByName(QStringLiteral("TSZ"))->DisplayText(), QStringLiteral("30.11.2019 10:20:30.654321 +05:30"));
        // The editor's text holds every digit and reads back as the same value.
        oda::TOraField *ts = q->FieldByName(QStringLiteral("TS9"));
        const QVariant before = ts->Value();
        QCOMPARE(ts->ParseText(ts->Text()), before);
        // On the second row the fraction is a single unit in the last place, so a formatter that
        // failed to pad it to the full width would show a different value.
        q->Next();
        QCOMPARE(q->FieldByName(QStringLiteral("TS9"))->DisplayText(), QStringLiteral("29.02.2000 00:00:00.000000001"));
        QCOMPARE(q->FieldByName(QStringLiteral("TSZ"))->DisplayText(), QStringLiteral("01.01.2000 00:00:00.000001 -08:00"));
    }

    // Typed values use the editor's day-first form and expected ones the TO_CHAR form of kTexts.
    // The zone cases go from +05:30 to -03:00, so the offset has to be written along with the
    // fraction.
    void editOneColumnKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");    // the cell editor's text
        QTest::addColumn<QString>("expected"); // the server's text afterwards
        QTest::newRow("embedded, another column") << "embedded" << "NOTE" << "edited" << "edited";
        QTest::newRow("client library, another column") << "oci" << "NOTE" << "edited" << "edited";
        QTest::newRow("embedded, the timestamp itself")
            << "embedded" << "TS9" << "31.12.1999 23:59:58.987654321" << "1999-12-31 23:59:58.987654321";
        QTest::newRow("client library, the timestamp itself")
            << "oci" << "TS9" << "31.12.1999 23:59:58.987654321" << "1999-12-31 23:59:58.987654321";
        QTest::newRow("embedded, the zone's value")
            << "embedded" << "TSZ" << "30.11.2019 10:20:30.111111 -03:00" << "2019-11-30 10:20:30.111111 -03:00";
        QTest::newRow("client library, the zone's value")
            << "oci" << "TSZ" << "30.11.2019 10:20:30.111111 -03:00" << "2019-11-30 10:20:30.111111 -03:00";
    }
    // Reads the table, edits one column of the first row through the query as the cell editor
    // would, posts, commits and reads the table again. The edited cell must equal the expected
    // text and the other columns must equal what was read before.
    void editOneColumnKeepsTheOthers()
    {
        QFETCH(QString, driver);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto s = session(driver);
        reset(*s);
        const QList<QVariantList> before = Rows(*s, QStringLiteral("VALS"));
        auto q = editable(*s);
        q->Edit();
        q->FieldByName(column)->SetAsString(typed);
        q->Post();
        s->Commit();
        q->Close();
        const QList<QVariantList> after = Rows(*s, QStringLiteral("VALS"));
        // This query is opened just to learn the column's position in the result of kTexts, since
        // that position is what indexes the lists from Rows.
        oda::TOraQuery names;
        names.SetSession(s.get());
        names.SetSQLText(QString::fromLatin1(kTexts).arg(QStringLiteral("VALS")));
        names.Open();
        const int edited = names.FieldByName(column)->Index();
        // value() gives an empty QVariant for an index out of range, so a missing row fails as a
        // mismatch here instead of reading past the list.
        QCOMPARE(after.value(0).value(edited).toString(), expected);
        CompareRows(after, before, edited);
    }

    // Filter By Selection on a timestamp finds its row: the condition carries every digit and the zone.
    void selectionConditionFindsTheRow_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("column");
        QTest::newRow("embedded, TIMESTAMP(9)") << "embedded" << "TS9";
        QTest::newRow("embedded, WITH TIME ZONE") << "embedded" << "TSZ";
        QTest::newRow("client library, TIMESTAMP(9)") << "oci" << "TS9";
        QTest::newRow("client library, WITH TIME ZONE") << "oci" << "TSZ";
    }
    void selectionConditionFindsTheRow()
    {
        QFETCH(QString, driver);
        QFETCH(QString, column);
        auto s = session(driver);
        reset(*s);
        auto q = editable(*s);
        for (; !q->Eof(); q->Next()) {
            const oda::TOraField *f = q->FieldByName(column);
            const TSelectionCondition c = SelectionCondition(*f, f->Value());
            // The condition reports where its literal sits, so the value can be cut out and
            // checked apart from the operator and function text around it.
            const QString value = c.Condition.mid(c.SelStart, c.SelLength);
            // 29 is the length of "YYYY-MM-DD HH:MM:SS." plus nine digits: 10 + 1 + 8 + 1 + 9.
            // What follows those characters, such as a zone, stays out of this comparison and is
            // tested by running the condition.
            QVERIFY2(oda::TimeStampOf(f->Value()).IsoText(9).startsWith(value.left(29)), qPrintable(c.Condition));
            oda::TOraQuery found;
            found.SetSession(s.get());
            found.SetSQLText(QStringLiteral("SELECT ID FROM VALS WHERE ") + column + c.Condition);
            found.Open();
            // The condition must select exactly one row: there is a first row, its ID is the
            // current one, and after Next the result is at its end.
            QVERIFY2(!found.Eof(), qPrintable(c.Condition));
            QCOMPARE(found.Fields(0)->AsInteger(), q->FieldByName(QStringLiteral("ID"))->AsInteger());
            found.Next();
            QVERIFY(found.Eof());
        }
    }

    void insertScriptIntoACopy_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("embedded") << "embedded";
        QTest::newRow("client library") << "oci";
    }
    // Writes each row of VALS as an INSERT into VALS_COPY, runs the lines as one script on the
    // same driver, then reads both tables through kTexts and compares them.
    void insertScriptIntoACopy()
    {
        QFETCH(QString, driver);
        auto s = session(driver);
        reset(*s);
        auto q = editable(*s);
        TInsertScriptTable table;
        table.Owner = QStringLiteral("SCOTT");
        table.Table = QStringLiteral("VALS_COPY");
        std::vector<TInsertScriptColumn> columns;
        // Each entry pairs a field with its column index, in the order of SELECT *, which is the
        // column order of both tables.
        for (int i = 0; i < q->FieldCount(); ++i)
            columns.push_back({q->Fields(i), i, true});
        QStringList lines;
        q->First();
        for (; !q->Eof(); q->Next())
            TInsertScriptWriter::Row(table, columns, [&](const QString &l) { lines << l; });
        lines << QStringLiteral("COMMIT;");
        oda::TOraScript script;
        script.SetSession(s.get());
        script.SetSQLText(lines.join(u'\n'));
        try {
            script.Execute();
        } catch (const oda::EOraError &e) {
            // The whole script goes into the failure message, so the literal that the server
            // refused can be seen there.
            QFAIL(qPrintable(e.Message() + QStringLiteral("\n") + lines.join(u'\n')));
        }
        CompareRows(Rows(*s, QStringLiteral("VALS_COPY")), Rows(*s, QStringLiteral("VALS")));
    }
};

QTEST_MAIN(TestValueRoundTrip)
#include "tst_valueroundtrip.moc"
