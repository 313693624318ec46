// The grid's header really paints its captions and the filter row (a style may leave the
// painter clipped after drawing the section, which hid both).
#include "platform/grid/DataGrid.h"
#include "platform/grid/MemoryDataSource.h"

#include <QHeaderView>
#include <QtTest/QtTest>

using namespace vgrid;

class TestGridHeader : public QObject
{
    Q_OBJECT
private slots:
    void paintsCaptionAndFilterRow()
    {
        MemoryDataSource src;
        src.setReadOnly(true);
        GridField a;
        a.name = a.caption = QStringLiteral("Server");
        src.setFields({a});
        src.appendRow({QStringLiteral("DEMO")});
        DataGrid g;
        auto &o = g.options();
        o.filterRowVisible = true;
        o.headerHeight = 40;
        g.applyOptions();
        g.setDataSource(&src);
        g.setInMemory(true);
        g.resize(300, 160);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        QHeaderView *h = g.view()->horizontalHeader();
        const QImage img = h->grab().toImage();
        const int w = h->sectionSize(0);
        const QColor text = h->palette().color(QPalette::ButtonText);
        const QColor base = h->palette().color(QPalette::Base);
        auto count = [&](int y0, int y1, const QColor &c) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 2; x < w - 2; ++x)
                    if (qGray(img.pixel(x, y)) < 100 && c == text)
                        ++n;
                    else if (img.pixelColor(x, y) == c && c == base)
                        ++n;
            return n;
        };
        QVERIFY2(count(0, 40, text) > 10, "the caption text is not painted");
        QVERIFY2(count(42, img.height() - 2, base) > w, "the filter row is not painted");
    }
};

QTEST_MAIN(TestGridHeader)
#include "tst_gridheader.moc"
