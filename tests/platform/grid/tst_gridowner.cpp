// What the grid offers its owner: columns that refuse a server sort, the filter handed over as
// criteria and saved by field names, built-in hints that can be switched off, and columns built
// afresh whenever the fields change.
#include "platform/grid/DataGrid.h"
#include "platform/grid/MemoryDataSource.h"
#include "platform/grid/RecordView.h"

#include <QLineEdit>

#include <QSignalSpy>
#include <QtTest>

using namespace vgrid;

namespace {
GridField fld(const QString &name, FieldKind k, int size = 0)
{
    GridField f;
    f.name = name;
    f.kind = k;
    f.size = size;
    return f;
}

void fill(MemoryDataSource &src)
{
    src.setFields({fld("ID", FieldKind::Integer), fld("NAME", FieldKind::String, 20), fld("DOC", FieldKind::Blob),
                   fld("RAWC", FieldKind::VarBytes, 16)});
    src.appendRow({qlonglong(1), QStringLiteral("smith"), QStringLiteral("b"), QByteArray("\x01", 1)});
    src.appendRow({qlonglong(2), QStringLiteral("allen"), QStringLiteral("a"), QByteArray("\x02", 1)});
    src.appendRow({qlonglong(3), QStringLiteral("ward"), QVariant(), QByteArray("\x03", 1)});
}

QStringList names(GridModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 1).data().toString();
    return out;
}
} // namespace

class TestGridOwner : public QObject
{
    Q_OBJECT
private slots:
    void serverSortRefused_data();
    void serverSortRefused();
    void filterHandedToOwner();
    void filterHandlerRefusal();
    void filterBackToClientInMemory();
    void filterSaveRestore_data();
    void filterSaveRestore();
    void builtInHints_data();
    void builtInHints();
    void recordViewHints_data();
    void recordViewHints();
    void newFieldsRebuildColumns_data();
    void newFieldsRebuildColumns();
    void explicitRebuild();
    void recordViewNewFields();
};

void TestGridOwner::serverSortRefused_data()
{
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("refused");
    QTest::newRow("grid mode, BLOB") << false << 2 << true;
    QTest::newRow("grid mode, RAW") << false << 3 << true;
    QTest::newRow("grid mode, plain column") << false << 1 << false;
    QTest::newRow("in memory, BLOB sorts on the client") << true << 2 << false;
}

void TestGridOwner::serverSortRefused()
{
    QFETCH(bool, inMemory);
    QFETCH(int, field);
    QFETCH(bool, refused);
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    int handled = 0;
    g.setSortHandler([&](const std::vector<SortSpec> &) { ++handled; });
    g.setColumnServerSortable(2, false, QStringLiteral("Cannot order by blob field except in memory mode"));
    g.setColumnServerSortable(3, false); // default hint
    g.setInMemory(inMemory);
    QSignalSpy spy(&g, &DataGrid::sortRefused);
    g.model()->toggleSort(field, false, false); // a header click
    QCOMPARE(spy.count(), refused ? 1 : 0);
    QCOMPARE(handled, !refused && !inMemory ? 1 : 0);
    QCOMPARE(g.model()->column(field).sortOrder, refused ? SortOrder::None : SortOrder::Ascending);
    if (refused) {
        QCOMPARE(spy.at(0).at(0).toInt(), field);
        QVERIFY(!spy.at(0).at(1).toString().isEmpty());
        if (field == 2)
            QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("Cannot order by blob field except in memory mode"));
        // The header menu's sort is refused the same way, with the hint and no error.
        QSignalSpy err(&g, &DataGrid::errorOccurred);
        QVERIFY(!g.sortBy({{0, SortOrder::Ascending}, {field, SortOrder::Descending}}));
        QCOMPARE(err.count(), 0);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), field);
        QCOMPARE(handled, 0);
        QVERIFY(g.model()->sortSpecs().empty());
        // Straight to the model, it raises instead and keeps the marks.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, g.model()->setSort({{field, SortOrder::Ascending}}));
        QVERIFY(g.model()->sortSpecs().empty());
    }
}

void TestGridOwner::filterHandedToOwner()
{
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    std::vector<GridFilterState> got;
    g.setFilterHandler([&](const GridFilterState &f) { got.push_back(f); });
    g.setFilterRowText(1, QStringLiteral("a*"));
    g.setValueFilter(0, {QStringLiteral("2"), QStringLiteral("3")});
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got.back(), g.model()->filter());
    // The data set filters; the grid shows every row it delivers.
    QCOMPARE(names(g.model()), (QStringList{"smith", "allen", "ward"}));
    const std::vector<FilterCriterion> c = g.filterCriteria();
    QCOMPARE(c.size(), size_t(2));
    QCOMPARE(c[0].fieldName, QStringLiteral("ID"));
    QCOMPARE(c[0].condition.op, FilterOp::None);
    QVERIFY(c[0].values.has_value());
    QCOMPARE(*c[0].values, (QSet<QString>{"2", "3"}));
    QCOMPARE(c[1].fieldName, QStringLiteral("NAME"));
    QCOMPARE(c[1].condition.op, FilterOp::Like);
    QVERIFY(c[1].condition.matches(QStringLiteral("allen"), QStringLiteral("allen")));
    QVERIFY(!c[1].condition.matches(QStringLiteral("ward"), QStringLiteral("ward")));
    QVERIFY(!g.filterBoxText().isEmpty());
    g.clearFilter();
    QVERIFY(!got.back().isActive());
    QVERIFY(g.filterCriteria().empty());
}

void TestGridOwner::filterHandlerRefusal()
{
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    g.setFilterHandler([](const GridFilterState &f) {
        if (f.columns.count(0))
            throw std::runtime_error("ORA-01722: invalid number");
    });
    g.setFilterRowText(1, QStringLiteral("w*"));
    const GridFilterState before = g.model()->filter();
    QSignalSpy err(&g, &DataGrid::errorOccurred);
    try {
        g.model()->setColumnFilter(0, ColumnFilter{QStringLiteral("> x"), std::nullopt});
        QFAIL("the refusal did not reach the caller");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("ORA-01722: invalid number"));
    }
    QCOMPARE(g.model()->filter(), before);
}

void TestGridOwner::filterBackToClientInMemory()
{
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    int calls = 0;
    g.setFilterHandler([&](const GridFilterState &) { ++calls; });
    g.setInMemory(true);
    g.setFilterRowText(1, QStringLiteral("w*"));
    QCOMPARE(calls, 0); // in memory the grid filters itself
    QCOMPARE(names(g.model()), QStringList{"ward"});
    g.setInMemory(false);
    QCOMPARE(calls, 1); // and grid mode hands the filter back to the data set
    QCOMPARE(names(g.model()), (QStringList{"smith", "allen", "ward"}));
}

void TestGridOwner::filterSaveRestore_data()
{
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<bool>("reorderFields");
    QTest::newRow("on") << false << false;
    QTest::newRow("switched off in the filter box") << true << false;
    QTest::newRow("fields in another order after a reopen") << false << true;
}

void TestGridOwner::filterSaveRestore()
{
    QFETCH(bool, switchedOff);
    QFETCH(bool, reorderFields);
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    g.setFilterRowText(1, QStringLiteral("*a*"));
    g.setValueFilter(0, {QStringLiteral("2"), QStringLiteral("3")});
    QCOMPARE(names(g.model()), (QStringList{"allen", "ward"}));
    if (switchedOff)
        g.setFilterEnabled(false);
    const QByteArray saved = g.saveFilter();
    const QString describedBefore = g.filterBoxText();

    if (reorderFields) {
        src.setFields({fld("RAWC", FieldKind::VarBytes, 16), fld("NAME", FieldKind::String, 20), fld("ID", FieldKind::Integer)});
        src.appendRow({QByteArray("\x01", 1), QStringLiteral("smith"), qlonglong(1)});
        src.appendRow({QByteArray("\x02", 1), QStringLiteral("allen"), qlonglong(2)});
        src.appendRow({QByteArray("\x03", 1), QStringLiteral("ward"), qlonglong(3)});
    } else {
        g.clearFilter();
    }
    QVERIFY(!g.model()->filter().isActive());
    QVERIFY(g.restoreFilter(saved));
    const int id = src.fieldIndex(QStringLiteral("ID"));
    const int name = src.fieldIndex(QStringLiteral("NAME"));
    QCOMPARE(g.filterRowText(name), QStringLiteral("*a*"));
    if (switchedOff) {
        QVERIFY(!g.model()->filter().isActive());
        QCOMPARE(g.model()->rowCount(), 3);
        g.setFilterEnabled(true);
    }
    QCOMPARE(g.model()->filter().columns.at(id).values, std::optional<QSet<QString>>(QSet<QString>{"2", "3"}));
    QStringList shown;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        shown << g.model()->index(r, name).data().toString();
    QCOMPARE(shown, (QStringList{"allen", "ward"}));
    if (!reorderFields)
        QCOMPARE(g.filterBoxText(), describedBefore);
    // Text that is no saved filter changes nothing.
    QVERIFY(!g.restoreFilter(QByteArrayLiteral("on:{broken")));
    QVERIFY(!g.restoreFilter(QByteArrayLiteral("NAME like x")));
    QCOMPARE(g.model()->rowCount(), 2);
}

void TestGridOwner::builtInHints_data()
{
    QTest::addColumn<bool>("hints");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestGridOwner::builtInHints()
{
    QFETCH(bool, hints);
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.options().builtInHints = hints;
    g.applyOptions();
    g.setDataSource(&src);
    const QModelIndex cell = g.model()->index(1, 1);
    QCOMPARE(cell.data(Qt::ToolTipRole).isValid(), hints);
    QCOMPARE(g.model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid(), hints);
    if (hints)
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("allen"));
    // Incremental search reads the text itself, hints or not.
    g.view()->setCurrentIndex(g.model()->index(0, 1));
    g.view()->setFocus();
    QTest::keyClicks(g.view(), QStringLiteral("wa"));
    QCOMPARE(g.currentSourceRow(), 2);
}

void TestGridOwner::recordViewHints_data()
{
    QTest::addColumn<bool>("hints");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestGridOwner::recordViewHints()
{
    QFETCH(bool, hints);
    MemoryDataSource src;
    fill(src);
    src.setCurrentRow(1);
    RecordView rv;
    rv.recordModel()->setBuiltInHints(hints);
    rv.setDataSource(&src);
    const QModelIndex name = rv.recordModel()->valueIndex(1);
    QVERIFY(name.isValid());
    QCOMPARE(name.data(Qt::ToolTipRole).isValid(), hints);
    // The in-place editor starts with the value, hints or not.
    rv.resize(400, 300);
    rv.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rv));
    rv.setCurrentIndex(name);
    rv.edit(name);
    auto *ed = rv.findChild<QLineEdit *>();
    QVERIFY(ed);
    QCOMPARE(ed->text(), QStringLiteral("allen"));
}

void TestGridOwner::newFieldsRebuildColumns_data()
{
    QTest::addColumn<bool>("sameNames");
    QTest::newRow("other fields, as many of them") << false;
    QTest::newRow("the same names again") << true;
}

void TestGridOwner::newFieldsRebuildColumns()
{
    QFETCH(bool, sameNames);
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    g.setInMemory(true);
    g.column(1).caption = QStringLiteral("Renamed");
    g.column(1).editor = EditorKind::Memo;
    g.setColumnServerSortable(2, false);
    QVERIFY(g.sortBy({{1, SortOrder::Descending}}));
    g.setFilterRowText(0, QStringLiteral(">1"));
    QCOMPARE(g.model()->rowCount(), 2);
    g.setBands({{QStringLiteral("Key"), {0, 1}, true}, {QStringLiteral("Rest"), {2, 3}, false}});
    QVERIFY(g.fixedView());
    QSignalSpy rebuilt(g.model(), &GridModel::columnsRebuilt);

    const QStringList n = sameNames ? QStringList{"ID", "NAME", "DOC", "RAWC"} : QStringList{"A", "B", "C", "D"};
    src.setFields({fld(n[0], FieldKind::Integer), fld(n[1], FieldKind::String, 20), fld(n[2], FieldKind::Blob),
                   fld(n[3], FieldKind::VarBytes, 16)});
    src.appendRow({qlonglong(7), QStringLiteral("x"), QVariant(), QVariant()});
    src.appendRow({qlonglong(8), QStringLiteral("y"), QVariant(), QVariant()});

    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(g.columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(g.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), n[i]);
        QCOMPARE(g.column(i).sortOrder, SortOrder::None);
        QCOMPARE(g.column(i).editor, EditorKind::Default);
        QVERIFY(g.column(i).serverSortable);
        QVERIFY(g.filterRowText(i).isEmpty());
    }
    QVERIFY(!g.model()->filter().isActive());
    QVERIFY(g.bands().empty()); // the bands named the old fields
    QVERIFY(g.fixedView()->isHidden());
    QVERIFY(g.recentFilters().isEmpty());
    QVERIFY(g.filterBoxText().isEmpty());
    QCOMPARE(g.model()->rowCount(), 2);
    QCOMPARE(g.model()->index(0, 0).data().toString(), QStringLiteral("7"));
}

void TestGridOwner::explicitRebuild()
{
    MemoryDataSource src;
    fill(src);
    DataGrid g;
    g.setDataSource(&src);
    QVERIFY(g.sortBy({{0, SortOrder::Descending}}));
    g.column(0).caption = QStringLiteral("X");
    g.setFilterRowText(1, QStringLiteral("w*"));
    // A re-fetch with the same fields keeps the layout...
    src.clearRows();
    QCOMPARE(g.model()->column(0).sortOrder, SortOrder::Descending);
    QCOMPARE(g.filterRowText(1), QStringLiteral("w*"));
    // ...a new statement on the same data set does not.
    g.rebuildColumns();
    QCOMPARE(g.model()->column(0).sortOrder, SortOrder::None);
    QCOMPARE(g.model()->column(0).caption, QStringLiteral("ID"));
    QVERIFY(g.filterRowText(1).isEmpty());
}

void TestGridOwner::recordViewNewFields()
{
    MemoryDataSource src;
    fill(src);
    RecordView rv;
    rv.setDataSource(&src);
    rv.recordModel()->rows()[1].caption = QStringLiteral("Name");
    rv.recordModel()->rows()[1].editor = EditorKind::Memo;
    src.setFields({fld("X", FieldKind::String, 5), fld("Y", FieldKind::Integer)});
    src.appendRow({QStringLiteral("a"), qlonglong(5)});
    src.setCurrentRow(0);
    auto &rows = rv.recordModel()->rows();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].caption, QStringLiteral("X"));
    QCOMPARE(rows[1].caption, QStringLiteral("Y"));
    QCOMPARE(rows[1].editor, EditorKind::Default);
    QCOMPARE(rv.recordModel()->valueIndex(1).data().toString(), QStringLiteral("5"));
}

QTEST_MAIN(TestGridOwner)
#include "tst_gridowner.moc"
