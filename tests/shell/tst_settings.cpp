// The settings dialog: defaults on a clean store, the optimizer mode, folders and the path.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QtTest>

class tst_Settings : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> d;
    FakeSession *session = nullptr;

    void make()
    {
        w = std::make_unique<TfrmMain>();
        auto s = std::make_unique<FakeSession>();
        session = s.get();
        w->SetCurrentOraSession(std::move(s));
        d = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = d.get();
    }

private slots:
    void init()
    {
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        make();
    }
    void cleanup()
    {
        dlgSettings = nullptr;
        d.reset();
        w.reset();
    }

    void defaultsOnCleanStore_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        auto row = [](const char *f, const char *s, const char *n, QVariant v) {
            QTest::newRow((QByteArray(s) + "/" + n).constData()) << f << s << n << v;
        };
        row("dlgSettings", "Startup Window", "Window State", 0);
        row("dlgSettings", "Settings", "Autorefresh Rate", 10);
        row("dlgSettings", "Settings", "No Foreign Triggers", true);
        row("dlgSettings", "Session", "IPversion", 0);
        row("dlgSettings", "Session", "Use Statment Cache", true);
        row("Shared", "SQL", "Hide Period Prefixed Files", true);
        row("Shared", "SQL", "Show Dlg Transende", true);
        row("Shared", "SQL", "Elapsed Time To Output", true);
        row("Shared", "Editor", "Auto Completion", false);
        row("Shared", "Editor", "Save Before Execution", true);
        row("Shared", "Editor", "RetainScrollPos", true);
        row("Shared", "Editor", "EscToClose", true);
        row("Shared", "Editor", "DefaultEncoding", 0);
        row("Shared", "SwitchToUnicodeQuestion", "ShowChoiceDialog", true);
        row("Shared", "Behavior", "Disable Windows Process Ghosting", false);
        row("Shared", "Behavior", "Filter Case Sensitive", false);
        row("Shared", "Behavior", "Filter Max Value List Count", 70);
        row("Shared", "Behavior", "ArrayFetchSize", 70);
        row("Shared", "Behavior", "BestFitBands", 5);
        row("Shared", "Behavior", "AllowCommentEditing", true);
        row("Shared", "Behavior", "DisableInMemoryGrids", false);
        row("Shared", "Behavior", "UnlimitedBestFitColumnWidth", false);
        row("Shared", "Other", "HightlightLastDDL", true);
        row("Shared", "Data Contents", "Order By Pk", false);
        row("Shared", "Data Contents", "AutoCommit", true);
        row("Shared", "Data Contents", "Breakable", true);
        row("Shared", "Data Contents", "Trailing Blanks", false);
        row("Shared", "Data Contents", "LongNumbersAsString", false);
        row("Shared", "Data Contents", "FilterListImmediateDropdown", true);
        row("Shared", "Data Contents", "QueryRecordCount", false);
        row("Shared", "Data Contents", "ShowClobContent", false);
        row("Shared", "Data Contents", "ShowLookupTooltips", true);
        row("Shared", "Data Contents", "ShowColumnNamesInToolTips", true);
        row("Shared", "Data Contents", "Multi column record view", false);
        row("Shared", "Data Contents", "Excel97 export", false);
        row("Shared", "Data Contents", "Use DmlRefresh", true);
        row("Shared", "Data Contents", "Check Mode", false);
        row("Shared", "Data Contents", "Header Height", 3);
        row("Shared", "Data Contents", "Cell Text Max Line Count", 5);
        row("Shared", "Data Contents", "ArrayFetchSize", 250);
    }
    void defaultsOnCleanStore()
    {
        QFETCH(QString, form);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        d->ApplyAll(false);
        QStringList names;
        GetParNamesFromReg(form, section, names);
        QVERIFY2(names.contains(name), qPrintable(names.join(',')));
        if (value.typeId() == QMetaType::Bool)
            QCOMPARE(ReadBoolParFromReg(form, section, name, !value.toBool()), value.toBool());
        else
            QCOMPARE(ReadIntegerParFromReg(form, section, name, -1), value.toInt());
        QVERIFY(ui.shown.isEmpty());
    }

    void startupDefaultsOpenNothing()
    {
        d->ApplyAll(false);
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Startup Window", "Name", "x"), QStringLiteral("x"));
        QCOMPARE(d->cmbStartupWindow->currentIndex(), -1);
        QCOMPARE(d->cmbAdditionalStartupWindow->currentIndex(), -1);
        QVERIFY(QFileInfo(ReadStringParFromReg("dlgSettings", "Directories", "Templates2", "")).isDir());
        QVERIFY(!ReadStringParFromReg("dlgSettings", "Directories", "ExcelExport", "").isEmpty());
    }

    void optimizerMode_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("ora8");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sent");
        QTest::newRow("not connected") << false << true << "FIRST_ROWS_10" << "ALL_ROWS" << "";
        QTest::newRow("7.3 server") << true << false << "FIRST_ROWS_10" << "ALL_ROWS" << "";
        QTest::newRow("empty") << true << true << "" << "ALL_ROWS" << "";
        QTest::newRow("ALL_ROWS") << true << true << "ALL_ROWS" << "FIRST_ROWS" << "";
        QTest::newRow("same as server") << true << true << "FIRST_ROWS_10" << "FIRST_ROWS_10" << "";
        QTest::newRow("two characters") << true << true << "AB" << "ALL_ROWS" << "";
        QTest::newRow("not offered") << true << true << "ALL_ROWS; drop table x" << "ALL_ROWS" << "";
        QTest::newRow("sent") << true << true << "FIRST_ROWS_10" << "ALL_ROWS"
                              << "alter session set optimizer_mode = FIRST_ROWS_10";
    }
    void optimizerMode()
    {
        QFETCH(bool, connected);
        QFETCH(bool, ora8);
        QFETCH(QString, mode);
        QFETCH(QString, current);
        QFETCH(QString, sent);
        session->connected = connected;
        ShellServices().IsOra8 = [ora8] { return ora8; };
        ShellServices().GetInitParameter = [current](const QString &) { return current; };
        d->cmbOptimizerMode->setEditable(true);
        d->cmbOptimizerMode->setEditText(mode);
        d->SetOptimizerMode(false);
        QCOMPARE(session->executed.filter("alter session").join(";"), sent);
    }

    // Every page caption shows whole, without scroll arrows, also when the dialog is made narrow.
    void allTabCaptionsShow()
    {
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->resize(200, d->height());
        QTRY_VERIFY(d->PageControl->tabBar()->width() > 0);
        QCoreApplication::processEvents();
        QTabBar *bar = d->PageControl->tabBar();
        QCOMPARE(bar->count(), 6);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            QVERIFY2(r.left() >= 0 && r.right() < bar->width(), qPrintable(bar->tabText(i)));
            QVERIFY2(r.width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            QVERIFY(!b->isVisible());
        d->reject();
    }

    void missingFolderKeepsDialogOpen()
    {
        WriteStringParToReg("dlgSettings", "Directories", "Templates2", QStringLiteral("/tmp"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->edTemplatesDir->setText(QStringLiteral("/proc/no/such/folder"));
        d->btnOk->click();
        QCoreApplication::sendPostedEvents();
        QVERIFY(d->isVisible());
        QCOMPARE(d->edTemplatesDir->text(), QStringLiteral("/proc/no/such/folder"));
        QCOMPARE(d->PageControl->currentIndex(), 4);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Templates directory /proc/no/such/folder does not exist."));
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Directories", "Templates2", ""), QStringLiteral("/tmp"));
        // The other options were written all the same.
        QVERIFY(ReadBoolParFromReg("Shared", "Data Contents", "Breakable", false));
        vorntest::ScratchDir dir;
        d->edTemplatesDir->setText(dir.file("new/templates"));
        d->btnOk->click();
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(QFileInfo(dir.file("new/templates")).isDir());
    }

    void instantClientPath()
    {
        vorntest::ScratchDir dir;
        d->edInstantClientPath->setText(QStringLiteral("  ") + dir.path() + QStringLiteral(" "));
        d->ApplyAll(false);
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Instant Client", "Search Path", ""), dir.path());
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Please restart the application to apply search path change."));
        QVERIFY(qEnvironmentVariable("PATH").split(':').contains(dir.path()));
        d->ApplyAll(false);
        QCOMPARE(ui.shown.size(), 1);
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
