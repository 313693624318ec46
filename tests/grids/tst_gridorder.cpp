// The column order and arrange-columns dialogs on a grid: what they show, what OK, Cancel and each
// button do to the grid's sort and columns, and that the grid's current row stays.
#include "grids/ColReorder.h"
#include "grids/GridOrder.h"
#include "grids/cxGridUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/MemoryDataSource.h"
#include "shell/base/UtilsBasics.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace vgrid;

namespace {

GridField fld(const QString &name, FieldKind k, int position)
{
    GridField f;
    f.name = name;
    f.kind = k;
    f.tag = position * 4096;
    return f;
}

struct Fixture
{
    MemoryDataSource src;
    DataGrid grid;
    Fixture()
    {
        src.setFields({fld("ID", FieldKind::Integer, 0), fld("NAME", FieldKind::String, 1),
                       fld("CITY", FieldKind::String, 2), fld("ZIP", FieldKind::String, 3),
                       fld("PHOTO", FieldKind::Blob, 4)});
        for (int i = 0; i < 4; ++i)
            src.appendRow({i, QStringLiteral("n%1").arg(i), QStringLiteral("c%1").arg(3 - i), QString(), QVariant()});
        grid.setDataSource(&src);
        grid.setInMemory(true);
        MarkServerSortableColumns(&grid);
    }
    QStringList visualNames()
    {
        std::vector<int> fields;
        for (int f = 0; f < grid.columnCount(); ++f)
            fields.push_back(f);
        std::sort(fields.begin(), fields.end(), [&](int a, int b) { return grid.visualIndex(a) < grid.visualIndex(b); });
        QStringList out;
        for (int f : fields)
            out << (grid.isColumnVisible(f) ? QString() : QStringLiteral("-")) + src.field(f).name;
        return out;
    }
    QStringList sortText()
    {
        QStringList out;
        for (const SortSpec &s : grid.model()->sortSpecs())
            out << src.field(s.field).name + (s.order == SortOrder::Descending ? QStringLiteral(" DESC") : QString());
        return out;
    }
};

QStringList listText(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem *it = l->item(i);
        const bool checkable = it->flags() & Qt::ItemIsUserCheckable;
        out << (checkable && it->checkState() == Qt::Checked ? QStringLiteral("+") : QString()) + it->text();
    }
    return out;
}

void select(QListWidget *l, const QString &name)
{
    const auto found = l->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    l->setCurrentItem(found.front());
}

} // namespace

class TestGridOrder : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        FreeDlgGridOrder();
        FreeDlgColReorder();
    }
    void order_data();
    void order();
    void arrange_data();
    void arrange();
    void arrangeWithoutGrid();
};

void TestGridOrder::order_data()
{
    QTest::addColumn<QString>("steps"); // ";"-separated: sel:order:X, sel:avail:X, <, >, up, down, check:X, ok, cancel
    QTest::addColumn<QStringList>("shownOrder");
    QTest::addColumn<QStringList>("shownAvailable");
    QTest::addColumn<QStringList>("sortAfter");
    QTest::addColumn<bool>("aborted");
    const QStringList order{"+NAME", "ID"};
    const QStringList avail{"CITY", "ZIP"}; // no PHOTO: the server cannot sort by it
    const QStringList kept{"NAME DESC", "ID"};
    QTest::newRow("ok unchanged") << "ok" << order << avail << kept << false;
    QTest::newRow("moved in ascending") << "sel:avail:ZIP;<;ok" << order << avail << QStringList{"NAME DESC", "ID", "ZIP"} << false;
    QTest::newRow("double click moves in") << "dbl:avail:CITY;ok" << order << avail << QStringList{"NAME DESC", "ID", "CITY"} << false;
    QTest::newRow("moved out") << "sel:order:NAME;>;ok" << order << avail << QStringList{"ID"} << false;
    QTest::newRow("up keeps checks") << "sel:order:ID;up;ok" << order << avail << QStringList{"ID", "NAME DESC"} << false;
    QTest::newRow("up at the top") << "sel:order:NAME;up;ok" << order << avail << kept << false;
    QTest::newRow("down at the bottom") << "sel:order:ID;down;ok" << order << avail << kept << false;
    QTest::newRow("checked sorts descending") << "check:ID;ok" << order << avail << QStringList{"NAME DESC", "ID DESC"} << false;
    QTest::newRow("cancel keeps the sort") << "sel:avail:ZIP;<;check:NAME;cancel" << order << avail << kept << true;
}

void TestGridOrder::order()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, shownOrder);
    QFETCH(QStringList, shownAvailable);
    QFETCH(QStringList, sortAfter);
    QFETCH(bool, aborted);
    Fixture fx;
    QVERIFY(fx.grid.sortBy({{1, SortOrder::Descending}, {0, SortOrder::Ascending}}));
    EnsureDlgGridOrder();
    TdlgGridOrder *d = dlgGridOrder;
    QStringList seenOrder, seenAvail;
    QTimer::singleShot(0, d, [&] {
        seenOrder = listText(d->clbOrderBy);
        seenAvail = listText(d->lbFields);
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            const QStringList p = step.split(QLatin1Char(':'));
            if (p[0] == "sel")
                select(p[1] == "order" ? d->clbOrderBy : d->lbFields, p[2]);
            else if (p[0] == "dbl") {
                select(d->lbFields, p[2]);
                emit d->lbFields->itemDoubleClicked(d->lbFields->currentItem());
            } else if (p[0] == "check")
                d->clbOrderBy->findItems(p[1], Qt::MatchExactly).front()->setCheckState(Qt::Checked);
            else if (p[0] == "<")
                d->SpeedButton2->click();
            else if (p[0] == ">")
                d->SpeedButton1->click();
            else if (p[0] == "up")
                d->SpeedButton3->click();
            else if (p[0] == "down")
                d->SpeedButton4->click();
            else if (p[0] == "ok")
                d->btnOk->click();
            else if (p[0] == "cancel")
                d->btnCancel->click();
        }
    });
    bool threw = false;
    try {
        d->ShowToGrid(&fx.grid);
    } catch (const EAbort &) {
        threw = true;
    }
    QCOMPARE(seenOrder, shownOrder);
    QCOMPARE(seenAvail, shownAvailable);
    QCOMPARE(threw, aborted);
    QCOMPARE(fx.sortText(), sortAfter);
}

void TestGridOrder::arrange_data()
{
    // ";"-separated: alpha, default, all, none, uncheck:X, check:X, move:FROM:TO, close, escape
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("columnsAfter"); // visual order, "-" for hidden
    QTest::addColumn<bool>("aborted");
    // Before: CITY moved to the front, ZIP hidden.
    QTest::newRow("close unchanged") << "close" << QStringList{"CITY", "ID", "NAME", "-ZIP", "PHOTO"} << false;
    QTest::newRow("sort alphabetically") << "alpha;close" << QStringList{"CITY", "ID", "NAME", "PHOTO", "-ZIP"} << false;
    QTest::newRow("default after alpha") << "alpha;default;close" << QStringList{"ID", "NAME", "CITY", "-ZIP", "PHOTO"} << false;
    QTest::newRow("default keeps list visibility")
        << "uncheck:NAME;check:ZIP;alpha;default;close" << QStringList{"ID", "-NAME", "CITY", "ZIP", "PHOTO"} << false;
    QTest::newRow("unchecked hides at once") << "uncheck:ID;escape" << QStringList{"CITY", "-ID", "NAME", "-ZIP", "PHOTO"} << true;
    QTest::newRow("select all") << "all;close" << QStringList{"CITY", "ID", "NAME", "ZIP", "PHOTO"} << false;
    QTest::newRow("unselect all") << "none;close" << QStringList{"-CITY", "-ID", "-NAME", "-ZIP", "-PHOTO"} << false;
    QTest::newRow("drop at the end") << "move:0:99;close" << QStringList{"ID", "NAME", "-ZIP", "PHOTO", "CITY"} << false;
    QTest::newRow("drop at the top") << "move:2:0;close" << QStringList{"NAME", "CITY", "ID", "-ZIP", "PHOTO"} << false;
}

void TestGridOrder::arrange()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, columnsAfter);
    QFETCH(bool, aborted);
    Fixture fx;
    fx.grid.moveColumn(2, 0);
    fx.grid.setColumnVisible(3, false);
    QVERIFY(fx.grid.setCurrentSourceRow(2));
    EnsureDlgColReorder();
    TdlgColReorder *d = dlgColReorder;
    QStringList shown;
    int rowWhileShown = -1;
    QTimer::singleShot(0, d, [&] {
        shown = listText(d->clbFields);
        rowWhileShown = fx.grid.currentSourceRow();
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            const QStringList p = step.split(QLatin1Char(':'));
            auto item = [&](const QString &n) { return d->clbFields->findItems(n, Qt::MatchExactly).front(); };
            if (p[0] == "alpha")
                d->btnSortAlpha->click();
            else if (p[0] == "default")
                d->btnDefaultOrder->click();
            else if (p[0] == "all")
                d->btnSelectAll->click();
            else if (p[0] == "none")
                d->btnUnselectAll->click();
            else if (p[0] == "uncheck")
                item(p[1])->setCheckState(Qt::Unchecked);
            else if (p[0] == "check")
                item(p[1])->setCheckState(Qt::Checked);
            else if (p[0] == "move")
                d->MoveEntry(p[1].toInt(), p[2].toInt());
            else if (p[0] == "close")
                d->btnOk->click();
            else if (p[0] == "escape")
                d->reject();
        }
    });
    bool threw = false;
    try {
        d->ShowToGridView(&fx.grid);
    } catch (const EAbort &) {
        threw = true;
    }
    QCOMPARE(shown, (QStringList{"+CITY", "+ID", "+NAME", "ZIP", "+PHOTO"}));
    QCOMPARE(rowWhileShown, 2);
    QCOMPARE(threw, aborted);
    QCOMPARE(fx.visualNames(), columnsAfter);
    QCOMPARE(fx.grid.currentSourceRow(), 2);
}

void TestGridOrder::arrangeWithoutGrid()
{
    EnsureDlgColReorder();
    bool shown = false;
    QTimer::singleShot(0, dlgColReorder, [&] { shown = dlgColReorder->isVisible(); dlgColReorder->reject(); });
    dlgColReorder->ShowToGridView(nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!shown);
}

QTEST_MAIN(TestGridOrder)
#include "tst_gridorder.moc"
