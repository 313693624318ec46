// The completion pop-up makes its list with its first items; until then its settings wait.
#include "platform/syntax/CompletionPopup.h"
#include "platform/syntax/SyntaxMemo.h"
#include "support/TestSupport.h"

#include <QListWidget>
#include <QtTest>

namespace {

QFont pixelFont(const char *family, int pixels, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Sets a pop-up up as the editor template does.
void setUp(TAutoCompletePopup &p)
{
    p.setStyles({{QStringLiteral("gray"), pixelFont("Tahoma", 11, false), QColor(Qt::gray)},
                 {QStringLiteral("green"), pixelFont("Courier New", 13, true), QColor(0, 0x80, 0)}});
    p.setItemHeight(16);
    p.setMinimumListWidth(200);
    p.setMaximumListHeight(155);
    p.setListFont(pixelFont("Tahoma", 11, false));
}

const QStringList kDisplay{QStringLiteral("\\s1\\EMP\\t\\\\s0\\table"), QStringLiteral("\\s1\\DEPT\\t\\\\s0\\table"),
                           QStringLiteral("plain item")};

} // namespace

class TestCompletionPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listIsMadeWithTheFirstItems()
    {
        TAutoCompletePopup p;
        setUp(p);
        QVERIFY(!p.findChild<QListWidget *>());
        QCOMPARE(p.currentRow(), -1);
        QVERIFY(p.visibleItems().isEmpty());
        p.setItems({});
        QVERIFY(!p.findChild<QListWidget *>());

        p.setItems(kDisplay);
        auto *list = p.findChild<QListWidget *>();
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        QCOMPARE(p.currentRow(), 0);
        QCOMPARE(list->font().pixelSize(), 11);
        QCOMPARE(p.visibleItems(), kDisplay);
    }

    // Settings given before the list exists and after it was made come out the same.
    void settingsBeforeAndAfterTheListAgree()
    {
        TAutoCompletePopup early;
        setUp(early);
        early.setItems(kDisplay);

        TAutoCompletePopup late;
        late.setItems(kDisplay);
        setUp(late);
        late.setItems(kDisplay);

        const auto *a = early.findChild<QListWidget *>();
        const auto *b = late.findChild<QListWidget *>();
        QVERIFY(a && b);
        QCOMPARE(a->font(), b->font());
        QCOMPARE(early.contentSize(), late.contentSize());
        QCOMPARE(a->item(0)->text(), b->item(0)->text());
        QVERIFY(early.contentSize().width() >= 200);
        QCOMPARE(early.contentSize().height(), 3 * 16 + 2 * a->frameWidth());
    }
};

QTEST_MAIN(TestCompletionPopup)
#include "tst_completionpopup.moc"
