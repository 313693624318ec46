// The base of the main window: exception dispatch, session events, helpers and the modal base.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "platform/os/OsError.h"
#include "shell/AnyMain.h"
#include "shell/base/AnyModal.h"
#include "shell/base/HelpWindow.h"
#include "shell/base/UtilsBasics.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QPushButton>
#include <QtTest/QtTest>

// Counts the connect requests that reach a window.
struct ConnectRequestCounter : QObject
{
    int n = 0;
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (TWindowMessage::MessageOf(ev) == WM_CONNECT_REQUEST)
            ++n;
        return false;
    }
};

class TestWindow : public TfrmAnyMain
{
public:
    int recoveries = 0;
};

class tst_AnyMain : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;

private slots:
    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
    }

    void dispatch_data()
    {
        QTest::addColumn<int>("kind"); // 0 Oracle error, 1 EErrorMessage, 2 abort, 3 std, 4 access violation, 5 I/O
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("oraShown");  // "message|number" or empty
        QTest::addColumn<QString>("boxText");   // first plain/error box text or empty
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<bool>("rollback");
        QTest::addColumn<int>("terminated");

        QTest::newRow("24344 hidden") << 0 << 24344 << "ORA-24344: success with compilation error" << "" << "" << false << false << 0;
        QTest::newRow("1 dialog only") << 0 << 1 << "ORA-00001: unique" << "ORA-00001: unique|ORA-00001" << "" << false << false << 0;
        QTest::newRow("12500 recovery") << 0 << 12500 << "ORA-12500" << "ORA-12500|ORA-12500" << "" << true << false << 0;
        QTest::newRow("12699 recovery") << 0 << 12699 << "ORA-12699" << "ORA-12699|ORA-12699" << "" << true << false << 0;
        QTest::newRow("12700 no recovery") << 0 << 12700 << "ORA-12700" << "ORA-12700|ORA-12700" << "" << false << false << 0;
        QTest::newRow("3113 recovery") << 0 << 3113 << "ORA-03113" << "ORA-03113|ORA-03113" << "" << true << false << 0;
        QTest::newRow("28 recovery") << 0 << 28 << "ORA-00028" << "ORA-00028|ORA-00028" << "" << true << false << 0;
        QTest::newRow("2067 rollback") << 0 << 2067 << "ORA-02067" << "ORA-02067|ORA-02067"
                                       << "The application will now perform the required rollback." << false << true << 0;
        QTest::newRow("update failed reworded") << 0 << 20000 << "Update Failed. Found 0 records"
                                                << "Update failed. Please refresh the result set and try again.|ORA-20000"
                                                << "" << false << false << 0;
        QTest::newRow("update failed with suffix kept") << 0 << 20000 << "Update Failed. Found 0 records!"
                                                        << "Update Failed. Found 0 records!|ORA-20000" << "" << false << false << 0;
        QTest::newRow("data-access layer error") << 0 << 0 << "Field 'X' not found" << "" << "Field 'X' not found"
                                                 << false << false << 0;
        QTest::newRow("data type suffix") << 3 << 0 << "Data type is not supported" << ""
                                          << "Data type is not supported by the direct TCP/IP connectivity." << false << false << 0;
        QTest::newRow("user message") << 1 << 0 << "Please choose a table" << "" << "Please choose a table" << false << false << 0;
        QTest::newRow("silent abort") << 2 << 0 << "" << "" << "" << false << false << 0;
        QTest::newRow("access violation") << 4 << 0 << "Access violation at 0" << "" << "Access violation at 0" << false << false << 1;
        QTest::newRow("io error") << 5 << 2 << "Cannot open x" << "" << "Cannot open x\r\n2 : File not found" << false << false << 0;
    }

    void dispatch()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, oraShown);
        QFETCH(QString, boxText);
        QFETCH(bool, recovery);
        QFETCH(bool, rollback);
        QFETCH(int, terminated);
        ShellServices().InOutErrorText = [](int c) { return c == 2 ? QStringLiteral("2 : File not found") : QString(); };
        TestWindow w;
        auto session = std::make_unique<FakeSession>();
        FakeSession *fake = session.get();
        fake->connected = true;
        w.SetCurrentOraSession(std::move(session));
        std::exception_ptr e;
        switch (kind) {
        case 0: e = std::make_exception_ptr(oda::EOraError(code, message)); break;
        case 1: e = std::make_exception_ptr(EErrorMessage(message)); break;
        case 2: e = std::make_exception_ptr(os::EAbort()); break;
        case 3: e = std::make_exception_ptr(std::runtime_error(message.toStdString())); break;
        case 4: e = std::make_exception_ptr(EAccessViolation(message.toStdString())); break;
        case 5: e = std::make_exception_ptr(os::EInOutError(message, code)); break;
        }
        w.AppException(e);
        QCOMPARE(ui.oraErrors.join(QLatin1Char(';')), oraShown);
        QCOMPARE(ui.shown.isEmpty() ? QString() : ui.shown.first().text, boxText);
        if (kind == 1 || kind == 3)
            QCOMPARE(ui.shown.first().caption, QStringLiteral("Error"));
        if (kind == 0 && code == 0) {
            QCOMPARE(ui.shown.first().caption, QStringLiteral("Data Access Error"));
            QCOMPARE(ui.shown.first().kind, TShellServices::MsgError);
        }
        QCOMPARE(fake->executed.contains(QStringLiteral("<disconnect>")), recovery);
        QCOMPARE(fake->executed.contains(QStringLiteral("ROLLBACK")), rollback);
        QCOMPARE(ui.terminated, terminated);
        // The recovery ends in a posted connect request.
        ConnectRequestCounter counter;
        w.installEventFilter(&counter);
        QCoreApplication::sendPostedEvents(&w);
        QCOMPARE(counter.n, recovery ? 1 : 0);
    }

    void constraintExplanationExtendsMessage()
    {
        ShellServices().ExplainConstraint = [](QString &m, int code) { m += QStringLiteral(" [explained %1]").arg(code); };
        TestWindow w;
        w.AppException(std::make_exception_ptr(oda::EOraError(2291, QStringLiteral("ORA-02291: parent key"))));
        QCOMPARE(ui.oraErrors, QStringList{QStringLiteral("ORA-02291: parent key [explained 2291]|ORA-02291")});
    }

    void recoveryWhileConnectDialogVisiblePostsNothing()
    {
        ShellServices().IsConnectDialogVisible = [] { return true; };
        TestWindow w;
        auto s = std::make_unique<FakeSession>();
        s->connected = true;
        s->home = QStringLiteral("OraHome");
        FakeSession *fake = s.get();
        w.SetCurrentOraSession(std::move(s));
        w.ConnectionLossRecovery();
        QVERIFY(fake->reloaded);
        QVERIFY(!fake->connected);
        ConnectRequestCounter counter;
        w.installEventFilter(&counter);
        QCoreApplication::sendPostedEvents(&w);
        QCOMPARE(counter.n, 0);
    }

    void exceptionsInSlotsReachTheHandler()
    {
        TestWindow w;
        QTimer::singleShot(0, &w, [] { throw EErrorMessage(QStringLiteral("from a timer")); });
        QTRY_COMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("from a timer"));
    }

    void schemaPrefix_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("user upper") << "SCOTT" << "";
        QTest::newRow("user lower") << "scott" << "";
        QTest::newRow("user quoted") << "\"SCOTT\"" << "";
        QTest::newRow("other") << "HR" << "HR.";
        QTest::newRow("other mixed") << "Hr Data" << "\"Hr Data\".";
        QTest::newRow("other reserved") << "TABLE" << "\"TABLE\".";
    }
    void schemaPrefix()
    {
        QFETCH(QString, schema);
        QFETCH(QString, prefix);
        TestWindow w;
        w.SetCurrentOraSession(std::make_unique<FakeSession>());
        QCOMPARE(w.SchemaPrefix(schema), prefix);
    }

    void shortDescription_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("domain") << true << "ORCL.example.com" << "" << "  <orcl>";
        QTest::newRow("no dot") << true << "ORCL" << "" << "  <orcl>";
        QTest::newRow("leading dot") << true << ".ORCL" << "" << "  <.orcl>";
        QTest::newRow("own description") << true << "ORCL" << "Prod" << "  <Prod>";
        QTest::newRow("not connected") << false << "ORCL" << "Prod" << "";
    }
    void shortDescription()
    {
        QFETCH(bool, connected);
        QFETCH(QString, server);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        TestWindow w;
        auto s = std::make_unique<FakeSession>();
        s->connected = connected;
        s->server = server;
        w.SetCurrentOraSession(std::move(s));
        w.SetShortDescription(description);
        QCOMPARE(w.ShortDescriptionForCaption(), expected);
    }

    void ruleHint_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("stats"); // 0 fresh, 1 stale, 2 throws
        QTest::addColumn<int>("versionInt");
        QTest::addColumn<bool>("ruleHint");
        QTest::newRow("9.2") << "9.2.0.8.0" << 0 << 920 << true;
        QTest::newRow("10.2 fresh") << "10.2.0.5.0" << 0 << 1020 << false;
        QTest::newRow("10.2 stale") << "10.2.0.5.0" << 1 << 1020 << true;
        QTest::newRow("10.2 failing") << "10.2.0.5.0" << 2 << 1020 << true;
        QTest::newRow("11.2.0.4") << "11.2.0.4.0" << 0 << 1120 << false;
        QTest::newRow("not a number") << "x.2.0.1.0" << 0 << 20 << true;
    }
    void ruleHint()
    {
        QFETCH(QString, version);
        QFETCH(int, stats);
        QFETCH(int, versionInt);
        QFETCH(bool, ruleHint);
        ShellServices().DictionaryStatisticsFresh = [stats]() -> bool {
            if (stats == 2)
                throw oda::EOraError(942, QStringLiteral("no table"));
            return stats == 0;
        };
        TestWindow w;
        auto s = std::make_unique<FakeSession>();
        s->connected = true;
        s->version = version;
        w.SetCurrentOraSession(std::move(s));
        w.OraSessionAfterConnect();
        QCOMPARE(w.ServerVersionInt(), versionInt);
        QCOMPARE(w.UseRuleHint(), ruleHint);
    }

    void texts()
    {
        QCOMPARE(OraErrorNumberText(1), QStringLiteral("ORA-00001"));
        QCOMPARE(OraErrorNumberText(12345), QStringLiteral("ORA-12345"));
        QCOMPARE(ConnectionLostText(TConnectionLostCause::ServiceQuery, TRetryMode::Raise),
                 QStringLiteral("DB connection has been lost while reqesting service information, aborting without reconnect."));
        QCOMPARE(ConnectionLostText(TConnectionLostCause::Unknown, TRetryMode::ReconnectExecute),
                 QStringLiteral("DB connection has been lost because of unknown reason, reconnecting and reexecuting abortive statement."));
        QString fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen += QStringLiteral("line %1\n").arg(i);
        fifteen.chop(1);
        const QStringList lines = RemoteTrayText(fifteen).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines.last(), QStringLiteral("..."));
        QCOMPARE(lines[11], QStringLiteral("line 12"));
        QCOMPARE(VarBytesDisplayText(QByteArray(49, '\xAB')).size(), 98);
        QCOMPARE(VarBytesDisplayText(QByteArray(50, '\x0F')), QString(QStringLiteral("0F").repeated(49) + "..."));
        const QUrl u = OraDocumentationUrl(QStringLiteral("ORA-00001"), 1020);
        QCOMPARE(u.path(), QStringLiteral("/pls/db102/db102.error_search"));
        QCOMPARE(u.query(), QStringLiteral("search=ORA-00001"));
        QCOMPARE(u.scheme(), QStringLiteral("https"));
        QCOMPARE(OraDocumentationUrl(QStringLiteral("ORA-1"), 1120).path(), QStringLiteral("/pls/db112/db112.error_search"));
        QCOMPARE(OraDocumentationUrl(QStringLiteral("ORA-1"), 920).path(), QStringLiteral("/pls/db92/db92.error_search"));
    }

    void connectionLost_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("terminated");
        QTest::newRow("yes, no transaction") << int(QMessageBox::Yes) << false << int(TRetryMode::ReconnectExecute) << 0;
        QTest::newRow("yes, transaction open") << int(QMessageBox::Yes) << true << int(TRetryMode::Reconnect) << 0;
        QTest::newRow("no") << int(QMessageBox::No) << false << int(TRetryMode::Raise) << 1;
    }
    void connectionLost()
    {
        QFETCH(int, answer);
        QFETCH(bool, inTransaction);
        QFETCH(int, mode);
        QFETCH(int, terminated);
        class W : public TfrmAnyMain
        {
        public:
            bool tx = false;
            bool MayBeInTransaction() const override { return tx; }
        } w;
        w.tx = inTransaction;
        int setups = 0;
        ShellServices().ApplySessionSetup = [&](IMainSession &) { ++setups; };
        ui.answer = answer;
        TRetryMode m = TRetryMode::Reconnect;
        w.OraSessionConnectionLost(TConnectionLostCause::Execute, m);
        QCOMPARE(int(m), mode);
        QCOMPARE(ui.terminated, terminated);
        QCOMPARE(ui.shown.first().text, QStringLiteral("DB connection has been lost, reconnect?"));
        QCOMPARE(w.StatusMessageText(), QStringLiteral("DB connection has been lost while executing SQL, reconnecting."));
        if (answer == QMessageBox::Yes) {
            ui.shown.clear();
            w.OraSessionReconnected();
            QCOMPARE(setups, 1);
            QCOMPARE(ui.shown.size(), inTransaction ? 1 : 0);
        }
    }

    void failover()
    {
        TfrmAnyMain w;
        bool retry = false;
        w.OraSessionFailover(TFailoverState::Error, retry);
        QVERIFY(retry);
        QCOMPARE(w.StatusMessageText(), QStringLiteral("Failover Error. Retrying to connect, please wait... "));
        w.OraSessionFailover(TFailoverState::Begin, retry);
        QCOMPARE(w.StatusMessageText(), QStringLiteral("Trying to reconnect, please wait..."));
    }

    void modalResizeOnlyGrows()
    {
        TdlgAnyModal d;
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        d.resize(100, 100);
        d.ReSizeToScreenFactor();
        QCOMPARE(d.size(), QSize(screen.width() * 2 / 3, screen.height() * 2 / 3));
        d.resize(screen.width() - 10, screen.height() - 10);
        d.ReSizeToScreenFactor();
        QCOMPARE(d.size(), QSize(screen.width() - 10, screen.height() - 10));
    }

    // A dialog's panels and tab pages keep their controls visible: their minimum sizes are set
    // once the dialog's controls exist, at its first show. A main window does the same.
    void minimumPanelSizesAtFirstShow_data()
    {
        QTest::addColumn<bool>("tabPage");
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("dialog panel") << false << false;
        QTest::newRow("dialog tab page") << true << false;
        QTest::newRow("main window panel") << false << true;
    }
    void minimumPanelSizesAtFirstShow()
    {
        QFETCH(bool, tabPage);
        QFETCH(bool, mainWindow);
        std::unique_ptr<QWidget> window;
        QWidget *client = nullptr;
        if (mainWindow) {
            auto *w = new TfrmAnyMain;
            window.reset(w);
            client = new QWidget(w);
            w->setCentralWidget(client);
        } else {
            auto *d = new TdlgAnyModal;
            window.reset(d);
            client = d->findChild<QWidget *>(QStringLiteral("plClient"));
        }
        QWidget *panel = nullptr;
        if (tabPage) {
            auto *tabs = new QTabWidget(client);
            panel = new QWidget;
            tabs->addTab(panel, QStringLiteral("Page"));
        } else {
            panel = new QFrame(client);
        }
        auto *edit = new QLineEdit(panel);
        edit->setGeometry(40, 50, 120, 20);
        QCOMPARE(panel->minimumSize(), QSize(0, 0));
        window->show();
        QCOMPARE(panel->minimumSize(), QSize(40 + 120 + 10, 50 + 20 + 10));
    }

    void modalDeferredOk()
    {
        TdlgAnyModal d;
        d.show();
        bool ranBefore = false;
        QTimer::singleShot(0, &d, [&] { ranBefore = d.isVisible(); });
        d.btnOk->click();
        QVERIFY(d.isVisible()); // only queued
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(ranBefore);
    }

    // The help ships with the program: the command is always there and shows its own page.
    void helpContents()
    {
        Q_INIT_RESOURCE(resources);
        TestWindow w;
        w.SetHelpFile(QStringLiteral("qrc:/help/"));
        auto *help = w.findChild<QAction *>(QStringLiteral("mnuHelpContents"));
        QVERIFY(help);
        QVERIFY(help->isEnabled());
        help->trigger();
        QVERIFY(ui.opened.isEmpty()); // no web browser
        TfrmHelp *shown = HelpWindow();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->CurrentTopic(), QStringLiteral("AboutBrinvale.htm"));
        QCOMPARE(shown->Browser->documentTitle(), QStringLiteral("About this help"));
        shown->close();
    }

    // Tab pages (all of them, also the hidden ones) and the content of scroll areas take part,
    // each at the place of its container.
    void tabOrderReachesPagesAndScrollAreas()
    {
        QWidget root;
        auto at = [](QWidget *w, int x, int y) {
            w->setGeometry(x, y, 60, 20);
            return w;
        };
        QWidget *last = at(new QLineEdit(&root), 0, 400);
        auto *area = new QScrollArea(&root);
        area->setGeometry(0, 200, 200, 100);
        auto *content = new QWidget;
        content->resize(180, 300);
        QWidget *d2 = at(new QLineEdit(content), 0, 50);
        QWidget *d1 = at(new QLineEdit(content), 0, 0);
        area->setWidget(content);
        auto *tabs = new QTabWidget(&root);
        tabs->setGeometry(0, 40, 200, 120);
        auto *page1 = new QWidget;
        QWidget *b2 = at(new QLineEdit(page1), 80, 0);
        QWidget *b1 = at(new QLineEdit(page1), 0, 0);
        auto *page2 = new QWidget;
        QWidget *c1 = at(new QLineEdit(page2), 0, 0);
        tabs->addTab(page1, QStringLiteral("One"));
        tabs->addTab(page2, QStringLiteral("Two"));
        QWidget *first = at(new QLineEdit(&root), 0, 0);
        TdlgAnyModal::SetTabOrderByPosition(&root);
        const QList<QWidget *> expected{first, tabs->tabBar(), b1, b2, c1, d1, d2, last};
        // The stops Tab walks through, from the first one on (widgets that take no Tab focus are passed).
        QList<QWidget *> walked{first};
        for (QWidget *n = first->nextInFocusChain(); n != first && walked.size() < expected.size();
             n = n->nextInFocusChain())
            if ((n->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton *>(n))
                walked << n;
        QCOMPARE(walked, expected);
    }

    void tabOrderByPosition()
    {
        QWidget root;
        auto *c = new QLineEdit(&root);
        c->setGeometry(10, 50, 50, 20);
        auto *a = new QLineEdit(&root);
        a->setGeometry(200, 10, 50, 20);
        auto *panel = new QWidget(&root);
        panel->setGeometry(10, 10, 150, 30);
        auto *p2 = new QLineEdit(panel);
        p2->setGeometry(80, 0, 50, 20);
        auto *p1 = new QLineEdit(panel);
        p1->setGeometry(0, 0, 50, 20);
        auto *b = new QLineEdit(&root);
        b->setGeometry(10, 90, 50, 20);
        TdlgAnyModal::SetTabOrderByPosition(&root);
        QCOMPARE(p1->nextInFocusChain(), p2);
        QCOMPARE(p2->nextInFocusChain(), a);
        QCOMPARE(a->nextInFocusChain(), c);
        QCOMPARE(c->nextInFocusChain(), b);
    }
};

int main(int argc, char **argv)
{
    // The program's own application object, so that its exception funnel is what is tested.
    TVornApplication app(argc, argv);
    tst_AnyMain t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_anymain.moc"
