// Standard icons asked of the style when first drawn: the same pictures, sizes and modes as the
// style's own icon, and no work before a button needs them.
#include "shell/base/StyleIcons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QToolButton>
#include <QtTest>

namespace {
// Counts what the style is asked for.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    mutable int asked = 0;
    QIcon standardIcon(StandardPixmap sp, const QStyleOption *option, const QWidget *widget) const override
    {
        ++asked;
        return QProxyStyle::standardIcon(sp, option, widget);
    }
};
} // namespace

class TestStyleIcons : public QObject
{
    Q_OBJECT
private slots:
    void samePicturesAsTheStyle_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mode");
        QTest::newRow("skip backward 16") << int(QStyle::SP_MediaSkipBackward) << 16 << int(QIcon::Normal);
        QTest::newRow("trash 16 disabled") << int(QStyle::SP_TrashIcon) << 16 << int(QIcon::Disabled);
        QTest::newRow("save 32") << int(QStyle::SP_DialogSaveButton) << 32 << int(QIcon::Normal);
        QTest::newRow("apply 24 active") << int(QStyle::SP_DialogApplyButton) << 24 << int(QIcon::Active);
        QTest::newRow("file 20") << int(QStyle::SP_FileIcon) << 20 << int(QIcon::Normal);
    }
    void samePicturesAsTheStyle()
    {
        QFETCH(int, pixmap);
        QFETCH(int, size);
        QFETCH(int, mode);
        const auto sp = QStyle::StandardPixmap(pixmap);
        const QIcon direct = qApp->style()->standardIcon(sp);
        const QIcon deferred = DeferredStandardIcon(qApp->style(), sp);
        QVERIFY(!deferred.isNull());
        QCOMPARE(deferred.availableSizes(QIcon::Mode(mode)), direct.availableSizes(QIcon::Mode(mode)));
        QCOMPARE(deferred.actualSize(QSize(size, size), QIcon::Mode(mode)),
                 direct.actualSize(QSize(size, size), QIcon::Mode(mode)));
        const QImage a = direct.pixmap(size, QIcon::Mode(mode)).toImage();
        const QImage b = deferred.pixmap(size, QIcon::Mode(mode)).toImage();
        QCOMPARE(b.size(), a.size());
        QCOMPARE(b.convertToFormat(QImage::Format_ARGB32), a.convertToFormat(QImage::Format_ARGB32));
        // Drawn through a painter the same way too.
        QImage pa(size, size, QImage::Format_ARGB32), pb(size, size, QImage::Format_ARGB32);
        pa.fill(Qt::transparent);
        pb.fill(Qt::transparent);
        {
            QPainter p(&pa);
            direct.paint(&p, QRect(0, 0, size, size), Qt::AlignCenter, QIcon::Mode(mode));
        }
        {
            QPainter p(&pb);
            deferred.paint(&p, QRect(0, 0, size, size), Qt::AlignCenter, QIcon::Mode(mode));
        }
        QCOMPARE(pb, pa);
    }

    // The style is asked once, when the picture is first wanted, not when the button is made.
    void askedWhenFirstDrawn()
    {
        CountingStyle style(QStringLiteral("Fusion"));
        QIcon icon = DeferredStandardIcon(&style, QStyle::SP_MediaSeekForward);
        QToolButton button;
        button.setIcon(icon);
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        (void)button.sizeHint();
        QCOMPARE(style.asked, 0);
        const QPixmap first = button.icon().pixmap(16);
        QCOMPARE(style.asked, 1);
        (void)button.icon().pixmap(32);
        const QIcon copy = button.icon();
        (void)copy.pixmap(16);
        QCOMPARE(style.asked, 1);
        QVERIFY(!first.isNull());
    }

    // A copy changed on its own leaves the original as it was, as with any icon.
    void copiesAreIndependent()
    {
        QIcon original = DeferredStandardIcon(qApp->style(), QStyle::SP_TrashIcon);
        (void)original.pixmap(16);
        const QList<QSize> before = original.availableSizes();
        QIcon copy = original;
        QPixmap red(77, 77);
        red.fill(Qt::red);
        copy.addPixmap(red);
        QVERIFY(copy.availableSizes().contains(QSize(77, 77)));
        QCOMPARE(original.availableSizes(), before);
    }

    // A style that goes before the icon is drawn gives way to the application's.
    void styleGoneUsesApplicationStyle()
    {
        QIcon icon;
        {
            CountingStyle style(QStringLiteral("Fusion"));
            icon = DeferredStandardIcon(&style, QStyle::SP_DialogCancelButton);
        }
        const QImage expected =
            qApp->style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16).toImage();
        QCOMPARE(icon.pixmap(16).toImage(), expected);
    }
};

QTEST_MAIN(TestStyleIcons)
#include "tst_styleicons.moc"
