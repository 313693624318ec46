// The main window's tool bar style paints the same pixels as the application's style, in every
// tool bar area, across tile edges, and inside a clip the painter already has.
#include "shell/base/ToolBarStyle.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>
#include <QtTest>

class TestToolBarStyle : public QObject
{
    Q_OBJECT
private slots:
    void sameBarsAsTheStyle_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("bars");
        const int tile = TToolBarStyle::TileSize;
        QTest::newRow("top, shorter than a tile") << int(Qt::TopToolBarArea) << tile - 20 << 1;
        QTest::newRow("top, one tile") << int(Qt::TopToolBarArea) << tile << 1;
        QTest::newRow("top, a pixel past a tile") << int(Qt::TopToolBarArea) << tile + 1 << 1;
        QTest::newRow("top, wide") << int(Qt::TopToolBarArea) << 1100 << 1;
        QTest::newRow("top, two rows") << int(Qt::TopToolBarArea) << 900 << 2;
        QTest::newRow("top, three rows") << int(Qt::TopToolBarArea) << 700 << 3;
        QTest::newRow("bottom") << int(Qt::BottomToolBarArea) << 800 << 2;
        QTest::newRow("left, tall") << int(Qt::LeftToolBarArea) << 700 << 1;
        QTest::newRow("right, two columns") << int(Qt::RightToolBarArea) << 600 << 2;
    }
    void sameBarsAsTheStyle()
    {
        QFETCH(int, area);
        QFETCH(int, length);
        QFETCH(int, bars);
        QMainWindow w;
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        w.resize(horizontal ? length : 300, horizontal ? 300 : length);
        QList<QToolBar *> list;
        for (int i = 0; i < bars; ++i) {
            if (i > 0)
                w.addToolBarBreak(Qt::ToolBarArea(area));
            auto *bar = new QToolBar(QStringLiteral("bar %1").arg(i), &w);
            bar->addAction(QStringLiteral("Action %1").arg(i));
            w.addToolBar(Qt::ToolBarArea(area), bar);
            list << bar;
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QToolBar *bar : list) {
            const QImage plain = bar->grab().toImage();
            bar->setStyle(ToolBarStyle());
            const QImage tiled = bar->grab().toImage();
            bar->setStyle(nullptr);
            QVERIFY2(plain.width() > 0 && plain.height() > 0, "the bar has a size");
            QCOMPARE(tiled.size(), plain.size());
            QVERIFY2(tiled == plain, qPrintable(bar->windowTitle()));
        }
    }

    // The tiles stay inside the clip the painter has when the bar is drawn.
    void keepsThePaintersClip_data()
    {
        QTest::addColumn<QRect>("clip");
        QTest::newRow("none") << QRect();
        QTest::newRow("inside one tile") << QRect(10, 3, 30, 10);
        QTest::newRow("across tiles") << QRect(50, 0, 200, 20);
        QTest::newRow("outside the bar") << QRect(900, 0, 40, 40);
    }
    void keepsThePaintersClip()
    {
        QFETCH(QRect, clip);
        QMainWindow w;
        auto *bar = new QToolBar(&w);
        w.addToolBar(Qt::TopToolBarArea, bar);
        QStyleOptionToolBar opt;
        opt.initFrom(bar);
        opt.rect = QRect(0, 0, 700, 30);
        opt.toolBarArea = Qt::TopToolBarArea;
        opt.state |= QStyle::State_Horizontal;
        auto paint = [&](QStyle *style) {
            QImage image(700, 30, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            QPainter p(&image);
            if (!clip.isNull())
                p.setClipRect(clip);
            style->drawControl(QStyle::CE_ToolBar, &opt, &p, bar);
            return image;
        };
        const QImage plain = paint(QApplication::style());
        const QImage tiled = paint(ToolBarStyle());
        QVERIFY(tiled == plain);
    }
};

QTEST_MAIN(TestToolBarStyle)
#include "tst_toolbarstyle.moc"
