// Grid figures: the first screen of a 1,000,000-row table in grid mode, loading it in in-memory
// mode against the fetch alone, the memory the grid adds per cell, and a one-column sort.
#include "platform/grid/DataGrid.h"
#include "platform/grid/MemoryDataSource.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <unistd.h>

using namespace vgrid;

namespace {
constexpr qint64 kRows = 1000000;

std::vector<GridField> fields()
{
    auto f = [](const char *n, FieldKind k, int size = 0) {
        GridField g;
        g.name = QString::fromLatin1(n);
        g.kind = k;
        g.size = size;
        return g;
    };
    return {f("ID", FieldKind::Integer), f("NAME", FieldKind::String, 30), f("CITY", FieldKind::String, 20),
            f("AMOUNT", FieldKind::Number), f("RATE", FieldKind::Float), f("QTY", FieldKind::Integer),
            f("CODE", FieldKind::String, 8), f("CREATED", FieldKind::DateTime)};
}

// A server stand-in: each fetch makes the rows it hands out.
void makeSource(MemoryDataSource &src)
{
    src.setFields(fields());
    src.setFetchSize(250);
    static const char *cities[] = {"Lisbon", "Oslo", "Turku", "Bergen", "Porto", "Graz", "Split", "Lyon"};
    const QDateTime base(QDate(2000, 1, 1), QTime(0, 0));
    src.setPendingRows(kRows, [base](qint64 r, QVariant *out) {
        const quint32 h = quint32(r) * 2654435761u;
        out[0] = qlonglong(r);
        out[1] = QStringLiteral("Customer %1").arg(h % 100000u);
        out[2] = QString::fromLatin1(cities[h % 8u]);
        out[3] = double(h % 1000000u) / 100.0;
        out[4] = double(h % 997u) / 7.0;
        out[5] = qlonglong(h % 50u);
        out[6] = QString::number(h % 65536u, 16);
        out[7] = base.addSecs(qint64(h % 100000000u));
    });
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    // First screen in grid mode, against fetching 500 rows alone.
    {
        const double fetch500 = vornbench::bestSeconds(5, [] {
            MemoryDataSource src;
            makeSource(src);
            src.fetchMore(250);
            src.fetchMore(250);
        });
        qint64 fetchedForScreen = 0;
        const double screen = vornbench::bestSeconds(5, [&] {
            MemoryDataSource src;
            makeSource(src);
            DataGrid g;
            g.resize(1200, 800);
            g.setDataSource(&src);
            g.show();
            QCoreApplication::processEvents();
            g.view()->viewport()->repaint();
            fetchedForScreen = src.rowsFetched();
        });
        std::printf("first screen: %.2f ms (%lld rows fetched); 500 rows fetched alone: %.2f ms\n", screen * 1000,
                    qlonglong(fetchedForScreen), fetch500 * 1000);
        vornbench::report(QStringLiteral("grid.first_screen_ms"), screen * 1000, QStringLiteral("ms"), vornbench::Op::Less, 50);
        // The widget's own set-up dominates against an in-process fetch; shown for information.
        std::printf("first screen against fetching 500 rows: %.2f x\n", screen / fetch500);
    }

    // In-memory load against the fetch alone.
    {
        const double load = vornbench::bestSeconds(2, [] {
            MemoryDataSource src;
            makeSource(src);
            DataGrid g;
            g.setDataSource(&src);
            g.setInMemory(true);
        });
        const double fetchAll = vornbench::bestSeconds(2, [] {
            MemoryDataSource src;
            makeSource(src);
            src.fetchAll();
        });
        std::printf("fetch alone: %.3f s; in-memory load: %.3f s\n", fetchAll, load);
        vornbench::report(QStringLiteral("grid.inmemory_load_vs_fetch"), load / fetchAll, QStringLiteral("x"), vornbench::Op::LessEqual, 3.0);
    }

    // Memory the grid adds per cell (rows already fetched), and the one-column sort.
    {
        MemoryDataSource src;
        makeSource(src);
        src.fetchAll();
        const qint64 before = residentBytes();
        DataGrid g;
        g.resize(1200, 800);
        g.setDataSource(&src);
        g.setInMemory(true);
        g.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        g.sortBy({{1, SortOrder::Ascending}});
        const double sortS = t.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        const qint64 after = residentBytes();
        const double cells = double(kRows) * 8;
        std::printf("model bookkeeping: %.2f B/cell; resident growth: %.2f B/cell\n", double(g.model()->overheadBytes()) / cells,
                    double(after - before) / cells);
        vornbench::report(QStringLiteral("grid.inmemory_overhead_bytes_per_cell"), double(qMax<qint64>(after - before, 0)) / cells,
                          QStringLiteral("B"), vornbench::Op::Less, 64);
        vornbench::report(QStringLiteral("grid.inmemory_sort_s"), sortS, QStringLiteral("s"), vornbench::Op::Less, 2.0);
    }
    return vornbench::exitCode();
}
