// The main window: what is on screen, the connect request and the logon sequence, the caption,
// the restriction, the idle Commit/Rollback check, the schema box and the close question.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "connect/DictCache.h"
#include "platform/os/MachineSettings.h"
#include "platform/os/OsError.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"
#include "platform/os/System.h"
#include "shell/Settings.h"
#include "shell/Splash.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>
#include <QtTest/QtTest>

class Page : public TfrmAnyMdiChild
{
public:
    using TfrmAnyMdiChild::TfrmAnyMdiChild;
    // Set by a test: the page keeps itself open (unsaved text the user keeps).
    bool refuse = false;
    QStringList *asked = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (asked)
            *asked << windowTitle();
        if (refuse) {
            e->ignore();
            return;
        }
        TfrmAnyMdiChild::closeEvent(e);
    }
};

class tst_Main : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> settings;
    FakeSession *session = nullptr;
    // Seams' record.
    QStringList calls;
    bool dialogOk = true;
    QStringList warnings;

    void makeWindow()
    {
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = settings.get();
        auto s = std::make_unique<FakeSession>();
        session = s.get();
        w->SetCurrentOraSession(std::move(s));
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        calls.clear();
        warnings.clear();
        dialogOk = true;
        auto &s = ShellServices();
        s.DoConnect = [this](IMainSession &ses, TConnectResult &r) {
            calls << QStringLiteral("DoConnect");
            if (!dialogOk)
                return false;
            static_cast<FakeSession &>(ses).connected = true;
            r.shortDescription = QStringLiteral("Test");
            return true;
        };
        s.CheckServerVersion = [this](const QString &lo, const QString &hi) {
            calls << QStringLiteral("CheckServerVersion ") + lo + QLatin1Char(' ') + hi;
        };
        s.IsOra9 = [] { return true; };
        s.SetCurrentSchema = [this](const QString &schema) { calls << QStringLiteral("SetCurrentSchema ") + schema; };
        s.ClearQueryBuilder = [this] { calls << QStringLiteral("ClearQueryBuilder"); };
        // The real silenceable warning runs; the user ticks "Do not show this message again." and presses OK.
        SetDialogResponder([this](QDialog &d) {
            auto *box = qobject_cast<QMessageBox *>(&d);
            if (!box || box->windowTitle() != QLatin1String("Warning") || !box->checkBox())
                return int(mrCancel);
            warnings << box->text();
            box->checkBox()->setChecked(true);
            return int(mrOk);
        });
        s.CreateSqlPage = [this]() -> TfrmAnyMdiChild * {
            calls << QStringLiteral("open SQL");
            return new Page(QStringLiteral("SQL"));
        };
        s.CreateDataBrowser = [this]() -> TfrmAnyMdiChild * {
            calls << QStringLiteral("open Data Browser");
            return new Page(QStringLiteral("Data Browser"));
        };
        s.ReadCannotReconnect = [] { return std::optional<bool>(); };
    }

    void cleanup()
    {
        SetDialogResponder({});
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
    }

    void onScreen()
    {
        // After the first show the connect request runs; the dialog is cancelled here.
        dialogOk = false;
        makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList menus;
        for (QAction *a : w->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"&File", "&View", "&Schema", "&Window", "E&xtras", "&Help"}));
        QStringList file;
        for (QAction *a : w->mnuFile->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file, (QStringList{"&Connect ...", "&Disconnect", "&Active Connections", "-", "Commit", "Rollback", "-",
                                    "&New File", "&Open File ...", "-", "&Printer Setup ...", "&Hardcopy", "-", "E&xit"}));
        QVERIFY(w->tbMain->isVisible());
        QVERIFY(w->tbOpenWindows->isVisible());
        QVERIFY(w->cxTabControlWindows->isVisible());
        QVERIFY(w->plOutBar->isVisible());
        QVERIFY(w->statusBar()->isVisible());
        QVERIFY(w->cmbSchema->isVisible());
        QCOMPARE(w->tbOpenWindows->windowTitle(), QStringLiteral("Open Windows"));
        // "Open Windows" is a row of its own below the first toolbar.
        QVERIFY(w->tbOpenWindows->geometry().top() >= w->tbMain->geometry().bottom());
        QCOMPARE(w->dxNavBarMain->LinkCount(0), 2);
        QCOMPARE(w->dxNavBarMain->Link(0, 0), w->actSql);
        QCOMPARE(w->actRefresh->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(w->DockPanelSqlQuery()->windowTitle(), QStringLiteral("SQL Query Result Set"));
        QTRY_VERIFY(calls.contains(QStringLiteral("DoConnect")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Not Connected - Vorn Free 12"));
        const QString shot = qEnvironmentVariable("VORN_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(w->grab().save(shot));
    }

    void splash()
    {
        TfrmSplash splash;
        QCOMPARE(splash.size(), QSize(400, 220));
        QCOMPARE(splash.lblVersion->text(), QStringLiteral("Version ") + os::ProgramVersion());
        QCOMPARE(splash.lblBits->text(), QStringLiteral("64-bit Edition"));
        const QImage image = splash.grab().toImage();
        // Cream background where nothing else is drawn.
        QCOMPARE(image.pixelColor(390, 110), QColor(0xFF, 0xF8, 0xE1));
        // The picture is there: the blue frame, and the title's text in the title's box.
        QCOMPARE(image.pixelColor(0, 0), QColor(0x25, 0x58, 0xA2));
        QCOMPARE(image.pixelColor(399, 219), QColor(0x25, 0x58, 0xA2));
        int titleInk = 0;
        for (int y = 30; y < 80; ++y)
            for (int x = 100; x < 390; ++x)
                titleInk += image.pixelColor(x, y) == QColor(0x25, 0x58, 0xA2);
        QVERIFY2(titleInk > 200, qPrintable(QString::number(titleInk)));
        const QString shot = qEnvironmentVariable("VORN_SPLASH_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(image.save(shot));
    }

    void postConnect_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("privileges"); // 0 granted, 1 not granted, 2 the check fails
        QTest::addColumn<QString>("startWindow");
        QTest::addColumn<QString>("additional");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QStringList>("opened");

        QTest::newRow("cancelled") << false << 0 << "" << "" << "Not Connected - Vorn Free 12" << 0 << QStringList{};
        QTest::newRow("granted, defaults") << true << 0 << "" << "" << "SCOTT@ORCL.example.com - Vorn Free 12" << 0
                                           << QStringList{};
        QTest::newRow("not granted") << true << 1 << "" << "" << "SCOTT@ORCL.example.com - Vorn Free 12" << 1
                                     << QStringList{};
        QTest::newRow("check fails") << true << 2 << "SQL" << "" << "SCOTT@ORCL.example.com - Vorn Free 12" << 1
                                     << QStringList{"open SQL"};
        QTest::newRow("both windows") << true << 0 << "Data Contents Browser" << "SQL"
                                      << "SCOTT@ORCL.example.com - Vorn Free 12" << 0
                                      << QStringList{"open SQL", "open Data Browser"};
    }

    void postConnect()
    {
        QFETCH(bool, ok);
        QFETCH(int, privileges);
        QFETCH(QString, startWindow);
        QFETCH(QString, additional);
        QFETCH(QString, caption);
        QFETCH(int, warnings);
        QFETCH(QStringList, opened);
        WriteStringParToReg("dlgSettings", "Startup Window", "Name", startWindow);
        WriteStringParToReg("dlgSettings", "Additional Startup Window", "Name", additional);
        makeWindow();
        dialogOk = ok;
        session->privilegeMode = privileges;
        try {
            w->ConnectRequest();
        } catch (const os::EAbort &) {
            QVERIFY(!ok); // a cancelled dialog ends the request silently
        }
        // A maximized child adds its own title to the window's, as MDI frames do.
        QVERIFY(w->windowTitle().startsWith(caption));
        QCOMPARE(QCoreApplication::applicationName(), caption);
        QCOMPARE(this->warnings.size(), warnings);
        QStringList windows;
        for (const QString &c : calls)
            if (c.startsWith(QLatin1String("open ")))
                windows << c;
        QCOMPARE(windows, opened);
        QCOMPARE(w->mnuDisconnect->isEnabled(), ok);
        QCOMPARE(w->actSql->isEnabled(), ok);
        QVERIFY(w->mnuSettings->isEnabled());
        QVERIFY(!w->actCommit->isEnabled());
        QVERIFY(!w->actRollback->isEnabled());
        // The cache belongs to the server of this logon; nothing opens it when the logon fails.
        QCOMPARE(w->DictCache->ServerName(), ok ? QStringLiteral("ORCL.EXAMPLE.COM") : QString());
        QVERIFY(calls.contains(QStringLiteral("ClearQueryBuilder")));
        QCOMPARE(w->StatusMessageText(), QString());
        QVERIFY(!QGuiApplication::overrideCursor());
        if (ok) {
            QVERIFY(calls.contains(QStringLiteral("CheckServerVersion 7.3.4.0.0 12.2.0.0.0")));
            QCOMPARE(w->cmbSchema->currentText(), QStringLiteral("SCOTT"));
            QCOMPARE(w->CanSelectDbaViews(), privileges == 0);
            QCOMPARE(w->StatusPanelText(1), QStringLiteral("SID: 7:11; 4242"));
        }
        if (warnings) {
            QVERIFY(this->warnings.first().startsWith(
                QLatin1String("Neither VORN_USER role nor SELECT ANY DICTIONARY privilege is granted to you. ")));
            // Silenced: the next logon warns no more.
            this->warnings.clear();
            w->CloseAllChildren();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            w->ConnectRequest();
            QCOMPARE(this->warnings.size(), 0);
        }
    }

    void sidPanel()
    {
        makeWindow();
        w->ConnectRequest();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString sid = QStringLiteral("SID: 7:11; 4242");
        QCOMPARE(w->StatusPanelText(1), sid);
        auto *panel = w->findChild<QLabel *>(QStringLiteral("StatusPanelPlain"));
        QVERIFY(panel);
        // A narrow window cuts the panel's text instead of pushing the other panels out.
        w->resize(320, 300);
        QTRY_VERIFY(panel->width() < panel->fontMetrics().horizontalAdvance(sid));
        panel->grab();
        QVERIFY(w->statusBar()->width() <= w->width());
        QCOMPARE(panel->toolTip(), sid);
        QCOMPARE(w->StatusPanelText(1), sid);
        w->resize(1200, 600);
        QTRY_VERIFY(panel->width() >= panel->fontMetrics().horizontalAdvance(sid));
        panel->grab();
        QCOMPARE(panel->toolTip(), QString());
        // Disconnect clears it: no id of a session that is gone.
        w->mnuDisconnectClick();
        QCOMPARE(w->StatusPanelText(1), QString());
    }

    void keyboardState_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("panel");
        QTest::newRow("syntax editor inserting") << "scintilla" << false << "INS";
        QTest::newRow("syntax editor overwriting") << "scintilla" << true << "OVR";
        QTest::newRow("text box overwriting") << "plain" << true << "OVR";
        QTest::newRow("line edit") << "line" << false << "INS";
    }

    void keyboardState()
    {
        QFETCH(QString, editor);
        QFETCH(bool, overwrite);
        QFETCH(QString, panel);
        dialogOk = false;
        makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QWidget *e = nullptr;
        if (editor == QLatin1String("scintilla")) {
            auto *sci = new QsciScintilla(w->mdiArea);
            sci->setOverwriteMode(overwrite);
            e = sci;
        } else if (editor == QLatin1String("plain")) {
            auto *plain = new QPlainTextEdit(w->mdiArea);
            plain->setOverwriteMode(overwrite);
            e = plain;
        } else {
            e = new QLineEdit(w->mdiArea);
        }
        e->show();
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        // The next idle moment (the event loop waiting for input) updates the panel.
        QEventLoop idle;
        QTimer::singleShot(50, &idle, &QEventLoop::quit);
        idle.exec();
        QCOMPARE(w->StatusPanelText(2), panel);
        QCOMPARE(TfrmAnyEditMain::KeyboardStateOf(e->focusProxy() ? e->focusProxy() : e), panel);
        delete e;
    }

    void connectRequestWithChildOpenDoesNothing()
    {
        makeWindow();
        new Page(QStringLiteral("SQL"));
        QVERIFY_THROWS_EXCEPTION(os::EAbort, w->ConnectRequest());
        QVERIFY(!calls.contains(QStringLiteral("DoConnect")));
    }

    void caption_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::newRow("own schema") << "SCOTT" << "" << "SCOTT@ORCL - Vorn Free 12";
        QTest::newRow("other schema") << "SCOTT" << "HR" << "HR:SCOTT@ORCL - Vorn Free 12";
        QTest::newRow("typed lower") << "scott" << "" << "SCOTT:scott@ORCL - Vorn Free 12";
    }
    void caption()
    {
        QFETCH(QString, user);
        QFETCH(QString, box);
        QFETCH(QString, caption);
        makeWindow();
        session->user = user;
        session->server = QStringLiteral("ORCL");
        session->connected = true;
        w->FillSchemaBox();
        if (!box.isEmpty()) {
            w->cmbSchema->addItem(box);
            w->cmbSchema->setCurrentText(box);
        }
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(QCoreApplication::applicationName(), caption);
        if (!box.isEmpty())
            QVERIFY(calls.contains(QStringLiteral("SetCurrentSchema ") + box));
    }

    void restriction_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("true") << QByteArray("[Restrictions]\ncannot reconnect=1\n") << true;
        QTest::newRow("false") << QByteArray("[Restrictions]\ncannot reconnect=0\n") << false;
        QTest::newRow("missing value") << QByteArray("[Restrictions]\n") << false;
        QTest::newRow("missing file") << QByteArray() << false;
    }
    void restriction()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, restricted);
        InstallShellHooks(); // the real machine-settings read
        vorntest::ScratchDir dir;
        os::SetMachineSettingsFileForTesting(file.isEmpty() ? dir.file("none.conf") : dir.write("VornFree.conf", file));
        makeWindow();
        os::SetMachineSettingsFileForTesting(QString());
        QCOMPARE(w->mnuConnect->isVisible(), !restricted);
        QCOMPARE(w->mnuConnect->isEnabled(), !restricted);
        QCOMPARE(w->mnuNewVornConnection->isVisible(), !restricted);
        QCOMPARE(w->btnConnectSubmenu->isEnabled(), !restricted);
        QCOMPARE(w->btnConnect->isEnabled(), !restricted);
        QVERIFY(w->mnuDisconnect->isVisible());
    }

    void idleCheck_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("answer"); // 0 no transaction, 1 open, 2 fails
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no mark") << false << 1 << 0 << false;
        QTest::newRow("open") << true << 1 << 1 << true;
        QTest::newRow("none") << true << 0 << 1 << false;
        QTest::newRow("fails") << true << 2 << 1 << false;
    }
    void idleCheck()
    {
        QFETCH(bool, marked);
        QFETCH(int, answer);
        QFETCH(int, asked);
        QFETCH(bool, enabled);
        makeWindow();
        int n = 0;
        ShellServices().IsInTransaction = [&]() -> bool {
            ++n;
            if (answer == 2)
                throw oda::EOraError(3113, QStringLiteral("ORA-03113: end-of-file on communication channel"));
            return answer == 1;
        };
        w->actCommit->setEnabled(false);
        w->actRollback->setEnabled(false);
        if (marked)
            w->EnableCommitRollback();
        w->AppIdle();
        w->AppIdle();
        QCOMPARE(n, asked);
        QCOMPARE(w->actCommit->isEnabled(), enabled);
        QCOMPARE(w->actRollback->isEnabled(), enabled);
        QVERIFY(!w->TransactionStateUnknown());
        QCOMPARE(ui.oraErrors.size(), answer == 2 && marked ? 1 : 0);
    }

    void schemaList()
    {
        makeWindow();
        session->connected = true;
        session->user = QStringLiteral("SYSTEM");
        ShellServices().FillOwnerList = [] { return QStringList{"HR", "PUBLIC", "SCOTT", "SYS", "SYSTEM"}; };
        ShellServices().PredefinedOracleUsers = [] { return QStringList{"SCOTT", "SYS", "SYSTEM", "HR"}; };
        w->FillSchemaBox();
        w->cmbSchemaPropertiesInitPopup();
        QStringList items;
        for (int i = 0; i < w->cmbSchema->count(); ++i)
            items << w->cmbSchema->itemText(i);
        QCOMPARE(items, (QStringList{"PUBLIC", "SYSTEM"}));
        QCOMPARE(w->cmbSchema->currentText(), QStringLiteral("SYSTEM"));
    }

    void schemaChangeMessages()
    {
        makeWindow();
        session->connected = true;
        auto *a = new Page(QStringLiteral("A"));
        auto *b = new Page(QStringLiteral("B"));
        b->ShowToAction(w->actSql);
        QCoreApplication::sendPostedEvents();
        w->FillSchemaBox();
        QCoreApplication::sendPostedEvents();
        QVERIFY(a->QueryIsInvalid());
        // The active child got WM_REFRESH_CONTENT after the schema message.
        QVERIFY(!b->QueryIsInvalid());
    }

    void closeAsksChildrenLastToFirst_data()
    {
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("remaining");
        QTest::newRow("none refuses") << "" << true << QStringList{"Data Browser", "SQL"} << 0;
        QTest::newRow("last refuses") << "Data Browser" << false << QStringList{"Data Browser"} << 2;
        QTest::newRow("first refuses") << "SQL" << false << QStringList{"Data Browser", "SQL"} << 1;
    }
    void closeAsksChildrenLastToFirst()
    {
        QFETCH(QString, refusing);
        QFETCH(bool, closes);
        QFETCH(QStringList, asked);
        QFETCH(int, remaining);
        makeWindow();
        QStringList seen;
        auto &s = ShellServices();
        for (auto *hook : {&s.CreateSqlPage, &s.CreateDataBrowser}) {
            const QString title = hook == &s.CreateSqlPage ? QStringLiteral("SQL") : QStringLiteral("Data Browser");
            *hook = [&seen, refusing, title]() -> TfrmAnyMdiChild * {
                auto *p = new Page(title);
                p->setWindowTitle(title);
                p->refuse = title == refusing;
                p->asked = &seen;
                return p;
            };
        }
        w->show();
        w->actSqlExecute();
        w->actDataContentsBrowserExecute();
        QCOMPARE(w->MdiChildren().size(), 2);
        QCOMPARE(w->close(), closes);
        QCOMPARE(seen, asked);
        QCOMPARE(w->MdiChildren().size(), remaining);
        QCOMPARE(w->isVisible(), !closes);
        // Let the test end: nothing refuses any more.
        for (TfrmAnyMdiChild *c : w->MdiChildren())
            static_cast<Page *>(c)->refuse = false;
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("failCode");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("statement");
        QTest::newRow("no transaction") << false << int(QMessageBox::Yes) << 0 << true << "";
        QTest::newRow("yes") << true << int(QMessageBox::Yes) << 0 << true << "COMMIT";
        QTest::newRow("no") << true << int(QMessageBox::No) << 0 << true << "ROLLBACK";
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << 0 << false << "";
        QTest::newRow("commit fails") << true << int(QMessageBox::Yes) << 1 << false << "COMMIT";
        QTest::newRow("commit fails, connection gone") << true << int(QMessageBox::Yes) << 3113 << true << "COMMIT";
        QTest::newRow("rollback fails still closes") << true << int(QMessageBox::No) << 1 << true << "ROLLBACK";
    }
    void closeQuestion()
    {
        QFETCH(bool, open);
        QFETCH(int, answer);
        QFETCH(int, failCode);
        QFETCH(bool, closes);
        QFETCH(QString, statement);
        makeWindow();
        session->connected = true;
        session->failExecCode = failCode;
        session->dropOnFail = failCode == 3113;
        ShellServices().IsInTransaction = [open] { return open; };
        ui.answer = answer;
        w->show();
        QCOMPARE(w->close(), closes);
        if (open)
            QCOMPARE(ui.shown.first().text, QStringLiteral("Do you want to commit the active transaction before closing?"));
        QCOMPARE(session->executed.filter(QRegularExpression("^(COMMIT|ROLLBACK)$")).join(","), statement);
        if (failCode == 1 && answer == QMessageBox::Yes)
            QCOMPARE(ui.shown.last().caption, QStringLiteral("Error"));
        if (closes)
            QCOMPARE(ReadBoolParFromReg("frmMain", "Menus", "mnuWindowList", false), true);
    }

    void disconnectAndConnect()
    {
        makeWindow();
        w->ConnectRequest();
        new Page(QStringLiteral("SQL"));
        int cleared = 0;
        ShellServices().ClearCompletionCache = [&] { ++cleared; };
        w->mnuConnectClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!session->connected);
        QCOMPARE(cleared, 1);
        QVERIFY(w->MdiChildren().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Not Connected - Vorn Free 12"));
        calls.clear();
        QCoreApplication::sendPostedEvents(w.get());
        QVERIFY(calls.contains(QStringLiteral("DoConnect")));
        QVERIFY(session->connected);
    }
};

QTEST_MAIN(tst_Main)
#include "tst_main.moc"
