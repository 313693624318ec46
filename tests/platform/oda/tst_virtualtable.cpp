// TVirtualTable: field definitions, rows appended, edited and deleted, kept while closed,
// sorting, the client filter and locate.
#include "platform/oda/OraVirtualTable.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace oda;

// Exercises an in-memory table through its public calls, with definitions and rows built by hand
// in each test. Fields are defined while the table is closed; rows can be appended before or after
// Open, and cursor, edit, sort and filter calls follow on the open table. Several tests start from
// the four rows of fill and compare the NAME column that names collects, so a wrong order, a lost
// row or an extra one shows in a single list comparison. Refusals are expected as EOraError, often
// followed by a check that the table is unchanged.
class TestVirtualTable : public QObject
{
    Q_OBJECT
private slots:
    void fieldKinds_data();
    void fieldKinds();
    void badDefinitionsRefused();
    void appendEditDelete();
    void rowsKeptWhileClosed();
    void badValueAppendsNothing();
    void sort_data();
    void sort();
    void filterAndLocate();
    void fieldAddedLaterIsNull();

private:
    static void fill(TVirtualTable &t);
    static QStringList names(TVirtualTable &t);
};

// Runs on a closed table. The rows carry the cases the tests lean on: Nut has a NULL QTY, washer
// passes three values for four fields and so gets a NULL SINCE, and bolt and Anchor tie on QTY 5.
// Changing a value here changes the expected lists below.
void TestVirtualTable::fill(TVirtualTable &t)
{
    t.AddField("NAME", TFieldType::String, 20);
    t.AddField("QTY", TFieldType::Integer);
    t.AddField("PRICE", TFieldType::Number, 2);
    t.AddField("SINCE", TFieldType::DateTime);
    t.AppendRecord({"bolt", 5, 0.25, QDateTime(QDate(2020, 1, 2), QTime(0, 0))});
    t.AppendRecord({"Nut", QVariant(), 0.1, QDateTime(QDate(2019, 5, 6), QTime(0, 0))});
    t.AppendRecord({"washer", 12, 0.05});
    t.AppendRecord({"Anchor", 5, 3.5, QDateTime(QDate(2021, 3, 4), QTime(0, 0))});
}

// Walks the cursor from First to Eof, so the list follows the current sort and filter. The
// caller's position is lost; a test that goes on to edit must move to a row first.
QStringList TestVirtualTable::names(TVirtualTable &t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("NAME")->AsString();
    return out;
}

// An empty text means AsString is not compared; the date and raw rows are checked through their
// own typed getters instead.
void TestVirtualTable::fieldKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << int(TFieldType::String) << 5 << QVariant("abc") << "abc";
    QTest::newRow("wide string") << int(TFieldType::WideString) << 5 << QVariant(QString::fromUtf8("\xc3\xa4\xc3\xb6")) << QString::fromUtf8("\xc3\xa4\xc3\xb6");
    QTest::newRow("integer from text") << int(TFieldType::Integer) << 0 << QVariant("42") << "42";
    QTest::newRow("large int") << int(TFieldType::LargeInt) << 0 << QVariant(qlonglong(1) << 40) << "1099511627776";
    QTest::newRow("float") << int(TFieldType::Float) << 0 << QVariant(1.5) << "1.5";
    QTest::newRow("date") << int(TFieldType::DateTime) << 0 << QVariant(QDate(2020, 2, 29)) << "";
    QTest::newRow("raw") << int(TFieldType::VarBytes) << 4 << QVariant(QByteArray("\x01\x02", 2)) << "";
}

void TestVirtualTable::fieldKinds()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    TVirtualTable t;
    TOraField *f = t.AddField("F", TFieldType(type), size);
    QCOMPARE(int(f->DataType()), type);
    t.AppendRecord({value});
    t.Open();
    QCOMPARE(t.RecordCount(), 1);
    QVERIFY(!t.Fields(0)->IsNull());
    if (!text.isEmpty())
        QCOMPARE(t.Fields(0)->AsString(), text);
    if (type == int(TFieldType::DateTime))
        QCOMPARE(t.Fields(0)->AsDateTime().date(), QDate(2020, 2, 29));
    if (type == int(TFieldType::VarBytes))
        QCOMPARE(t.Fields(0)->AsBytes(), value.toByteArray());
}

void TestVirtualTable::badDefinitionsRefused()
{
    TVirtualTable t;
    t.AddField("A", TFieldType::String);
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AddField("a", TFieldType::Integer));
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AddField(" ", TFieldType::Integer));
    try {
        t.AddField("C", TFieldType::Cursor);
        QFAIL("a cursor field cannot be held in memory");
    } catch (const EOraError &e) {
        QCOMPARE(e.Message(), QString("Data type is not supported"));
    }
    QCOMPARE(t.FieldDefCount(), 1);
    // Definitions are fixed while the table is open. After Close they can be dropped, and a table
    // without fields then refuses to open.
    t.Open();
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AddField("B", TFieldType::Integer));
    QVERIFY_THROWS_EXCEPTION(EOraError, t.DeleteFields());
    t.Close();
    t.DeleteFields();
    QVERIFY_THROWS_EXCEPTION(EOraError, t.Open());
}

void TestVirtualTable::appendEditDelete()
{
    TVirtualTable t;
    fill(t);
    t.Open();
    QCOMPARE(t.RecordCount(), 4);
    // The spies start after fill, so at the check below they have seen two posts, for hinge and
    // Nut, and one delete, for bolt.
    QSignalSpy posted(&t, &TOraDataSet::AfterPost);
    QSignalSpy deleted(&t, &TOraDataSet::AfterDelete);
    t.Append();
    t.FieldByName("NAME")->SetAsString("hinge");
    t.FieldByName("QTY")->SetAsString("7");
    t.Post();
    QCOMPARE(t.RecordCount(), 5);
    QCOMPARE(t.RecNo(), 5);
    QCOMPARE(t.FieldByName("QTY")->Value(), QVariant(qlonglong(7)));
    QVERIFY(t.Locate("NAME", "Nut"));
    t.Edit();
    t.FieldByName("QTY")->SetAsInteger(3);
    t.Post();
    QCOMPARE(t.FieldByName("QTY")->AsInteger(), 3LL);
    t.First();
    t.Delete();
    QCOMPARE(posted.count(), 2);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(names(t), (QStringList{"Nut", "washer", "Anchor", "hinge"}));
    // Insert places the new record before the current one.
    t.SetRecNo(2);
    // Record numbers start at 1, so record 2 is washer and spring lands between Nut and washer.
    t.Insert();
    t.FieldByName("NAME")->SetAsString("spring");
    t.Post();
    QCOMPARE(names(t), (QStringList{"Nut", "spring", "washer", "Anchor", "hinge"}));
    // A bad value keeps the edit open and loses nothing typed.
    t.First();
    t.Edit();
    t.FieldByName("NAME")->SetAsString("kept");
    // SetValue takes the text without complaint; the conversion to the integer field fails at
    // Post.
    t.FieldByName("QTY")->SetValue("many");
    QVERIFY_THROWS_EXCEPTION(EOraError, t.Post());
    QCOMPARE(t.State(), TDataSetState::Edit);
    QCOMPARE(t.FieldByName("NAME")->AsString(), QString("kept"));
    t.Cancel();
    QCOMPARE(t.FieldByName("NAME")->AsString(), QString("Nut"));
}

void TestVirtualTable::rowsKeptWhileClosed()
{
    TVirtualTable t;
    fill(t);
    t.Open();
    t.Last();
    t.Delete();
    t.Append();
    t.FieldByName("NAME")->SetAsString("new");
    t.Post();
    t.Close();
    QCOMPARE(t.RowCount(), 4);
    t.Open();
    QCOMPARE(names(t), (QStringList{"bolt", "Nut", "washer", "new"}));
    t.Clear();
    QVERIFY(t.Active());
    QCOMPARE(t.RecordCount(), 0);
    QVERIFY(t.IsEmpty());
    t.Close();
    QCOMPARE(t.RowCount(), 0);
}

void TestVirtualTable::badValueAppendsNothing()
{
    TVirtualTable t;
    fill(t);
    // Three ways to fail: text for the integer QTY, five values for four fields, and a malformed
    // PRICE on an open table. The Browse state at the end shows that no half-made append is left
    // pending.
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AppendRecord({"x", "not a number"}));
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AppendRecord({"x", 1, 2, QVariant(), "one too many"}));
    QCOMPARE(t.RowCount(), 4);
    t.Open();
    QVERIFY_THROWS_EXCEPTION(EOraError, t.AppendRecord({"x", 1, "1,2,3"}));
    QCOMPARE(t.RecordCount(), 4);
    QCOMPARE(t.State(), TDataSetState::Browse);
}

void TestVirtualTable::sort_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text case-sensitive") << "NAME" << false << QStringList{"Anchor", "Nut", "bolt", "washer"};
    QTest::newRow("text case-insensitive") << "NAME" << true << QStringList{"Anchor", "bolt", "Nut", "washer"};
    // Rows equal on the sort keys keep their earlier order, in both directions: bolt and Anchor
    // both have 5 and bolt stays first. NULL counts as the largest value, so it moves to the front
    // under DESC.
    QTest::newRow("number, NULL last") << "QTY" << false << QStringList{"bolt", "Anchor", "washer", "Nut"};
    QTest::newRow("number desc, NULL first") << "QTY DESC" << false << QStringList{"Nut", "washer", "bolt", "Anchor"};
    QTest::newRow("two keys") << "QTY; PRICE DESC" << false << QStringList{"Anchor", "bolt", "washer", "Nut"};
    QTest::newRow("decimal") << "price" << false << QStringList{"washer", "Nut", "bolt", "Anchor"};
    QTest::newRow("date") << "SINCE ASC" << false << QStringList{"Nut", "bolt", "Anchor", "washer"};
}

void TestVirtualTable::sort()
{
    QFETCH(QString, fields);
    QFETCH(bool, caseInsensitive);
    QFETCH(QStringList, expected);
    TVirtualTable t;
    fill(t);
    t.Open();
    t.SortByFields(fields, caseInsensitive);
    QCOMPARE(names(t), expected);
    // The order is the table's own from now on, also after closing.
    t.Close();
    t.Open();
    QCOMPARE(names(t), expected);
}

void TestVirtualTable::filterAndLocate()
{
    TVirtualTable t;
    fill(t);
    t.Open();
    // The star is a wildcard: bolt and Anchor pass by quantity, washer by name, and Nut with its
    // NULL quantity passes neither part.
    t.SetFilter("QTY = 5 OR NAME = 'w*'");
    t.SetFiltered(true);
    QCOMPARE(names(t), (QStringList{"bolt", "washer", "Anchor"}));
    // Both options are needed, as anch differs from Anchor in case and is just its beginning.
    QVERIFY(t.Locate("NAME", "anch", TLocateOptions{true, true}));
    QCOMPARE(t.FieldByName("PRICE")->AsFloat(), 3.5);
    QVERIFY(!t.Locate("NAME", "Nut")); // filtered out
    QVERIFY_THROWS_EXCEPTION(EOraError, t.SetFilter("NOPE = 1"));
    QVERIFY_THROWS_EXCEPTION(EOraError, t.SortByFields("NAME SIDEWAYS"));
    QVERIFY_THROWS_EXCEPTION(EOraError, t.SortByFields("NOPE"));
    t.SetFiltered(false);
    QCOMPARE(t.RecordCount(), 4);
}

void TestVirtualTable::fieldAddedLaterIsNull()
{
    TVirtualTable t;
    t.AddField("A", TFieldType::Integer);
    t.AppendRecord({1});
    // The row appended before B existed is given NULL for it, and Open accepts that although B is
    // required. The rule is applied at Post.
    t.AddField("B", TFieldType::String, 10, true);
    t.Open();
    QCOMPARE(t.FieldCount(), 2);
    QVERIFY(t.FieldByName("B")->IsNull());
    QVERIFY(t.FieldByName("B")->Required());
    t.Append();
    t.FieldByName("A")->SetAsInteger(2);
    QVERIFY_THROWS_EXCEPTION(EOraError, t.Post()); // B is required
    // The refused Post left the new record in edit with A still set, so filling in B is enough.
    t.FieldByName("B")->SetAsString("b");
    t.Post();
    QCOMPARE(t.RecordCount(), 2);
}

QTEST_GUILESS_MAIN(TestVirtualTable)
#include "tst_virtualtable.moc"
