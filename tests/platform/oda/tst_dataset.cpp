// The data set as a grid sees it: stored records keep their values while a new row is pending,
// the insert position, the notifications of filter, field moves and refreshes, fetching a
// number of rows, cells by column and the display-text hook.
#include "platform/oda/OraVirtualTable.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace oda;

namespace {
// A data set whose rows ID 1..n, NAME "rN" arrive at most RowsPerFetch per fetch, like a query's.
class TPagedTable : public TOraDataSet
{
public:
    int Rows = 0;
    int RowsPerFetch = 1;
    void FetchSizeTo(int n) { SetFetchSize(n); }
    void RefreshCurrent(const std::vector<QVariant> &values) { StoreCurrentRow(values); }

protected:
    void InternalOpen() override
    {
        ColumnDesc id, name;
        id.name = QStringLiteral("ID");
        id.type = OraType::Number;
        id.typeName = QStringLiteral("NUMBER");
        id.precision = 9;
        name.name = QStringLiteral("NAME");
        name.type = OraType::Varchar2;
        name.typeName = QStringLiteral("VARCHAR2");
        name.charLength = name.dataSize = 20;
        SetFields({id, name}, false);
        m_next = 1;
    }
    bool InternalFetch(int maxRows) override
    {
        auto block = std::make_unique<RowBlock>();
        block->columnCount = 2;
        for (int n = 0; n < std::min(maxRows, RowsPerFetch) && m_next <= Rows; ++n, ++m_next) {
            block->values.push_back(qlonglong(m_next));
            block->values.push_back(QStringLiteral("r%1").arg(m_next));
        }
        const bool got = block->rowCount() > 0;
        AddBlock(std::move(block));
        return got && m_next <= Rows;
    }
    void InternalPost(bool) override {}
    void InternalDelete() override {}

private:
    int m_next = 1;
};
} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void storedValuesStayDuringInsert_data();
    void storedValuesStayDuringInsert();
    void editShowsBuffer();
    void insertIndex_data();
    void insertIndex();
    void filterChangedSignal();
    void filterNesting_data();
    void filterNesting();
    void fieldMovedSignal();
    void recordRefreshedSignal();
    void fetchNext_data();
    void fetchNext();
    void cellByColumnAndDisplayHook();

private:
    static void fill(TVirtualTable &t, int rows);
};

void TestDataSet::fill(TVirtualTable &t, int rows)
{
    t.AddField("ID", TFieldType::Integer);
    t.AddField("NAME", TFieldType::String, 20);
    for (int i = 1; i <= rows; ++i)
        t.AppendRecord({i, QStringLiteral("r%1").arg(i)});
}

void TestDataSet::storedValuesStayDuringInsert_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("recNo"); // current record before the insert
    QTest::newRow("insert at first") << false << 1;
    QTest::newRow("insert in the middle") << false << 2;
    QTest::newRow("append on last") << true << 3;
    QTest::newRow("append from first") << true << 1;
}

void TestDataSet::storedValuesStayDuringInsert()
{
    QFETCH(bool, append);
    QFETCH(int, recNo);
    TVirtualTable t;
    fill(t, 3);
    t.Open();
    t.SetRecNo(recNo);
    append ? t.Append() : t.Insert();
    t.FieldByName("ID")->SetAsInteger(99);
    t.FieldByName("NAME")->SetAsString("new");
    QCOMPARE(t.State(), TDataSetState::Insert);
    // Every stored record, the current one too, answers with its own values.
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(t.CellValue(r, 0).toInt(), r + 1);
        QCOMPARE(t.CellText(r, 1), QStringLiteral("r%1").arg(r + 1));
        QCOMPARE(t.CellValueByColumn(r, 0).toInt(), r + 1);
    }
    // The field still reads the insert buffer.
    QCOMPARE(t.FieldByName("ID")->AsInteger(), 99);
    t.Post();
    QCOMPARE(t.RecordCount(), 4);
    const int at = append ? 3 : recNo - 1;
    QCOMPARE(t.CellValue(at, 0).toInt(), 99);
}

void TestDataSet::editShowsBuffer()
{
    TVirtualTable t;
    fill(t, 3);
    t.Open();
    t.SetRecNo(2);
    t.Edit();
    t.FieldByName("NAME")->SetAsString("changed");
    QCOMPARE(t.CellText(1, 1), QStringLiteral("changed"));
    QCOMPARE(t.CellText(0, 1), QStringLiteral("r1"));
    t.Cancel();
    QCOMPARE(t.CellText(1, 1), QStringLiteral("r2"));
}

void TestDataSet::insertIndex_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("insert before first") << 3 << false << 1 << 0 << false;
    QTest::newRow("insert before third") << 3 << false << 3 << 2 << false;
    QTest::newRow("append") << 3 << true << 1 << 3 << true;
    QTest::newRow("insert into empty") << 0 << false << 0 << 0 << true;
    QTest::newRow("append to empty") << 0 << true << 0 << 0 << true;
}

void TestDataSet::insertIndex()
{
    QFETCH(int, rows);
    QFETCH(bool, append);
    QFETCH(int, recNo);
    TVirtualTable t;
    fill(t, rows);
    t.Open();
    QCOMPARE(t.InsertIndex(), -1);
    QVERIFY(!t.InsertAtEnd());
    if (recNo > 0)
        t.SetRecNo(recNo);
    append ? t.Append() : t.Insert();
    QTEST(t.InsertIndex(), "index");
    QTEST(t.InsertAtEnd(), "atEnd");
    t.FieldByName("ID")->SetAsInteger(50);
    const int index = t.InsertIndex();
    t.Post();
    QCOMPARE(t.InsertIndex(), -1);
    QCOMPARE(t.CellValue(index, 0).toInt(), 50);
    // Cancel ends the pending row too.
    t.Insert();
    t.Cancel();
    QCOMPARE(t.InsertIndex(), -1);
}

void TestDataSet::filterChangedSignal()
{
    TVirtualTable t;
    fill(t, 4);
    QSignalSpy spy(&t, &TOraDataSet::FilterChanged);
    t.SetFilter("ID > 2"); // before the open: the text is kept
    QCOMPARE(spy.count(), 1);
    t.SetFiltered(true);
    QCOMPARE(spy.count(), 2);
    t.Open(); // the delayed parse is the same filter
    QCOMPARE(spy.count(), 2);
    QCOMPARE(t.RecordCount(), 2);
    int seenCount = -1;
    connect(&t, &TOraDataSet::FilterChanged, this, [&] { seenCount = t.RecordCount(); });
    t.SetFilter("ID > 3");
    QCOMPARE(spy.count(), 3);
    QCOMPARE(seenCount, 1); // emitted after the records were rebuilt
    t.SetFilter("ID > 3");
    t.SetFiltered(true);
    t.SetFilterCaseInsensitive(false);
    QCOMPARE(spy.count(), 3); // no change, no signal
    t.SetFilterCaseInsensitive(true);
    QCOMPARE(spy.count(), 4);
    t.SetFiltered(false);
    QCOMPARE(spy.count(), 5);
    QCOMPARE(seenCount, 4);
}

void TestDataSet::filterNesting_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected"); // the record count, or the error
    const QString tooDeep = QStringLiteral("Invalid filter expression: nested more than 200 levels deep");
    for (int depth : {20, 5000}) {
        const bool ok = depth < 200;
        const QByteArray d = QByteArray::number(depth);
        QTest::newRow("parentheses " + d) << QString("(").repeated(depth) + "ID > 2" + QString(")").repeated(depth)
                                          << (ok ? "2" : tooDeep);
        QTest::newRow("not " + d) << QString("NOT ").repeated(depth * 2) + "ID > 2" << (ok ? "2" : tooDeep);
        QTest::newRow("not in parentheses " + d) << QString("NOT (").repeated(depth) + "ID > 2" + QString(")").repeated(depth)
                                                 << (ok ? "2" : tooDeep);
    }
}

// The client-side filter parses by recursion: a filter nested beyond its limit is refused with
// a clear error instead of overflowing the stack.
void TestDataSet::filterNesting()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    TVirtualTable t;
    fill(t, 4);
    t.Open();
    QString got;
    try {
        t.SetFilter(filter);
        t.SetFiltered(true);
        got = QString::number(t.RecordCount());
    } catch (const oda::EOraError &e) {
        got = e.Message();
    }
    QCOMPARE(got, expected);
}

void TestDataSet::fieldMovedSignal()
{
    TVirtualTable t;
    fill(t, 1);
    t.AddField("EXTRA", TFieldType::Integer);
    t.Open();
    QSignalSpy spy(&t, &TOraDataSet::FieldMoved);
    TOraField *name = t.FieldByName("NAME");
    t.MoveField(name, 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<TOraField *>(), name);
    QCOMPARE(spy.at(0).at(1).toInt(), 1);
    QCOMPARE(spy.at(0).at(2).toInt(), 0);
    QCOMPARE(t.FieldNames(), QStringList({"NAME", "ID", "EXTRA"}));
    t.MoveField(name, 0); // already there
    QCOMPARE(spy.count(), 1);
    t.FieldByName("ID")->SetIndex(2);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(2).toInt(), 2);
    // Cells by display position follow the move, by column they do not.
    QCOMPARE(t.CellText(0, 0), QStringLiteral("r1"));
    QCOMPARE(t.CellValueByColumn(0, 0).toInt(), 1);
}

void TestDataSet::recordRefreshedSignal()
{
    TPagedTable t;
    t.Rows = 3;
    t.RowsPerFetch = 10;
    t.Open();
    t.SetRecNo(2);
    QSignalSpy spy(&t, &TOraDataSet::RecordRefreshed);
    t.RefreshCurrent({QVariant(2), QVariant("server")});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(t.CellText(1, 1), QStringLiteral("server"));
    t.Edit(); // not in Browse: nothing is replaced, nothing is announced
    t.RefreshCurrent({QVariant(2), QVariant("again")});
    QCOMPARE(spy.count(), 1);
}

void TestDataSet::fetchNext_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("all");
    QTest::newRow("some") << 20 << "" << 5 << 5 << false;
    QTest::newRow("past the end") << 7 << "" << 10 << 6 << true; // the open took one
    QTest::newRow("filtered") << 20 << "ID > 10" << 3 << 3 << false;
    QTest::newRow("nothing asked") << 20 << "" << 0 << 0 << false;
}

void TestDataSet::fetchNext()
{
    QFETCH(int, rows);
    QFETCH(QString, filter);
    QFETCH(int, count);
    TPagedTable t;
    t.FetchSizeTo(1);
    t.Rows = rows;
    if (!filter.isEmpty()) {
        t.SetFilter(filter);
        t.SetFiltered(true);
    }
    t.Open();
    const int before = t.RecordCount();
    QSignalSpy spy(&t, &TOraDataSet::RowsFetched);
    const int added = t.FetchNext(count);
    QTEST(added, "added");
    QCOMPARE(t.RecordCount(), before + added);
    QTEST(t.FetchedAll(), "all");
    QCOMPARE(spy.count(), added > 0 ? 1 : 0);
    if (!filter.isEmpty())
        for (int r = 0; r < t.RecordCount(); ++r)
            QVERIFY(t.CellValue(r, 0).toInt() > 10);
}

void TestDataSet::cellByColumnAndDisplayHook()
{
    TVirtualTable t;
    fill(t, 2);
    t.Open();
    TOraField *id = t.FieldByName("ID");
    QVERIFY(!id->HasOnGetText());
    QCOMPARE(t.CellDisplayText(1, 0), QStringLiteral("2"));
    id->SetOnGetText([](const TOraField &, const QVariant &v) { return QStringLiteral("#%1").arg(v.toInt() * 10); });
    QVERIFY(id->HasOnGetText());
    // The hook is reachable from outside and gives another record's text, not the current one's.
    QCOMPARE(id->OnGetText()(*id, QVariant(7)), QStringLiteral("#70"));
    QCOMPARE(id->DisplayTextFor(QVariant(3)), QStringLiteral("#30"));
    QCOMPARE(t.CellDisplayText(1, 0), QStringLiteral("#20"));
    QCOMPARE(t.CellDisplayText(0, 0), QStringLiteral("#10"));
    QCOMPARE(id->DisplayText(), QStringLiteral("#10"));
    QCOMPARE(t.CellText(1, 0), QStringLiteral("2")); // the plain text stays plain
    QVERIFY(!t.CellValueByColumn(0, 5).isValid());
    QVERIFY(!t.CellValueByColumn(5, 0).isValid());
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
