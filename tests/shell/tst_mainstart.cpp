// What the main window leaves for later at start-up: parts made when first drawn or shown are
// the same then as parts made at once.
#include "app/Program.h"
#include "ShellFakes.h"
#include "shell/Main.h"

#include <QDockWidget>
#include <QProxyStyle>
#include <QToolButton>
#include <QtTest/QtTest>

namespace {

// Counts the standard icons it is asked for, by picture.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    mutable QHash<int, int> asked;
    QIcon standardIcon(StandardPixmap sp, const QStyleOption *option, const QWidget *widget) const override
    {
        ++asked[int(sp)];
        return QProxyStyle::standardIcon(sp, option, widget);
    }
};

QImage argb(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestMainStart : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ShellServices().ReadCannotReconnect = [] { return std::optional<bool>(); };
        // The connect request of the first show is cancelled.
        ShellServices().DoConnect = [](IMainSession &, TConnectResult &) { return false; };
    }

    void cleanup() { store.reset(); }

    // The result panel is made at start-up and shown later: its title buttons ask the window's
    // style for their pictures when they are first drawn, and then show the style's own.
    void resultPanelTitleIcons()
    {
        CountingStyle style(QStringLiteral("Fusion"));
        TfrmMain w;
        w.setStyle(&style);
        QDockWidget *dock = w.DockPanelSqlQuery();
        auto *maxButton = dock->findChild<QToolButton *>(QStringLiteral("btnMaximize"));
        auto *closeButton = dock->findChild<QToolButton *>(QStringLiteral("btnClose"));
        QVERIFY(maxButton && closeButton);
        QVERIFY(!maxButton->icon().isNull());
        QVERIFY(!closeButton->icon().isNull());
        QCOMPARE(style.asked.value(int(QStyle::SP_TitleBarMaxButton)), 0);
        QCOMPARE(style.asked.value(int(QStyle::SP_TitleBarCloseButton)), 0);

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ShowSqlQueryWindow(true);
        QVERIFY(dock->isVisible());
        dock->grab();
        QCOMPARE(style.asked.value(int(QStyle::SP_TitleBarMaxButton)), 1);
        QCOMPARE(style.asked.value(int(QStyle::SP_TitleBarCloseButton)), 1);

        const struct
        {
            QToolButton *button;
            QStyle::StandardPixmap pixmap;
        } buttons[] = {{maxButton, QStyle::SP_TitleBarMaxButton},
                       {closeButton, QStyle::SP_TitleBarCloseButton}};
        for (const auto &b : buttons) {
            const QIcon direct = style.QProxyStyle::standardIcon(b.pixmap);
            QCOMPARE(b.button->icon().availableSizes(), direct.availableSizes());
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                const QSize size = b.button->iconSize();
                QCOMPARE(b.button->icon().actualSize(size, mode), direct.actualSize(size, mode));
                QCOMPARE(argb(b.button->icon().pixmap(size, mode)), argb(direct.pixmap(size, mode)));
            }
        }
        w.hide();
        w.setStyle(nullptr);
    }
};

QTEST_MAIN(TestMainStart)
#include "tst_mainstart.moc"
