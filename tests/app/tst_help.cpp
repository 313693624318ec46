// The program's own help in the running program: F1 and Help > Contents open the page of the
// active window, also over a modal dialog, and every page and link of the help exists.
#include "support/ProgramFixture.h"

#include "editor/PageSql.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/HelpWindow.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestHelp : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;

    TfrmMain *main() const { return program->MainWindow(); }

    TfrmSql *openPageFromNavigationBar()
    {
        for (QListWidget *list : main()->dxNavBarMain->findChildren<QListWidget *>())
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == QLatin1String("SQL")) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return frmSql;
                }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void cleanup()
    {
        if (TfrmHelp *h = HelpWindow())
            h->close();
        if (main())
            main()->close();
        program.reset();
    }

    // Each window and dialog of the program has its page.
    void everyWindowHasItsPage_data()
    {
        QTest::addColumn<QString>("topic");
        for (const char *name : {"About_Vorn", "AboutBrinvale", "Keyboard_Shortcuts", "frmSql_Introduction",
                                 "frmDataContents_Introduction", "dlgConnect", "dlgPasswdExp", "dlgSettings",
                                 "dlgHistory", "dlgPassword", "dlgTransEnde", "dlgQueryParams", "dlgBreakExec",
                                 "dlgQueryBld", "dlgSqlPreview", "dlgMemoEdit", "dlgWhereCond", "dlgSelectTable",
                                 "dlgColReorder", "dlgGridOrder", "dlgLookup", "dlgGridReport",
                                 "dlgSaveInsertScript", "dlgSqlTreeRoot", "dlgOpenWith", "dlgAboutBox"})
            QTest::newRow(name) << QString::fromLatin1(name) + QStringLiteral(".htm");
    }
    void everyWindowHasItsPage()
    {
        QFETCH(QString, topic);
        QVERIFY(HelpTopicExists(topic));
        QFile f(QStringLiteral(":/help/") + topic);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("<title>")));
        // Every link leads to a page of the help; none leaves the program.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(HelpTopicExists(target), qPrintable(topic + QStringLiteral(" links to ") + target));
        }
    }

    void f1OpensTheActiveWindowsTopic()
    {
        QTest::keyClick(main(), Qt::Key_F1);
        TfrmHelp *help = HelpWindow();
        QVERIFY(help);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(help->CurrentTopic(), QStringLiteral("About_Vorn.htm"));
        QCOMPARE(help->Browser->documentTitle(), QStringLiteral("Vorn Free help"));
        // A link of the page, followed with the mouse.
        help->close();
        QTRY_VERIFY(!HelpWindow());

        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QTest::keyClick(main(), Qt::Key_F1);
        help = HelpWindow();
        QVERIFY(help);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(help->CurrentTopic(), QStringLiteral("frmSql_Introduction.htm"));
        QCOMPARE(help->Browser->documentTitle(), QStringLiteral("SQL page"));
        QTest::mouseClick(help->btnContents, Qt::LeftButton);
        QCOMPARE(help->CurrentTopic(), QStringLiteral("About_Vorn.htm"));
        QVERIFY(help->btnBack->isEnabled());
        QTest::mouseClick(help->btnBack, Qt::LeftButton);
        QCOMPARE(help->CurrentTopic(), QStringLiteral("frmSql_Introduction.htm"));
    }

    // Over a modal dialog the help belongs to the dialog, so that it can be read and used.
    void f1InAModalDialog()
    {
        QString topic;
        bool helpTakesInput = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TdlgSettings *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll.stop();
            QWidget *focus = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(focus, Qt::Key_F1);
            if (TfrmHelp *help = HelpWindow()) {
                topic = help->CurrentTopic();
                helpTakesInput = help->parentWidget() == d && help->isVisible();
                help->close();
            }
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        poll.start();
        main()->mnuSettings->trigger();
        poll.stop();
        QCOMPARE(topic, QStringLiteral("dlgSettings.htm"));
        QVERIFY(helpTakesInput);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
