// The settings dialog: defaults on a clean store, the optimizer mode, folders and the path; the
// unseen apply at start-up without built pages writes what the built pages write.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "ShellFakes.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/UtilsRegistry.h"
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "support/ProgramFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDirIterator>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QtTest>

// Every named control of the dialog with what it holds, in the order the pages make them.
static QStringList controlValues(TdlgSettings *d)
{
    QStringList out;
    for (QWidget *w : d->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Widgets without a name, such as helpers that Qt makes itself, could not be matched
        // between two dialogs.
        if (name.isEmpty())
            continue;
        // A checkable button is recorded by its state and another one by its caption. The index of
        // a combo box is kept beside its text, since -1 with a typed text differs from the item of
        // that text.
        if (auto *c = qobject_cast<QComboBox *>(w))
            out << name + QStringLiteral("=%1:%2:%3").arg(c->currentIndex()).arg(c->currentText(), c->count());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << name + QLatin1Char('=') + (b->isCheckable() ? QString::number(b->isChecked()) : b->text());
        else if (auto *sp = qobject_cast<QSpinBox *>(w))
            out << name + QLatin1Char('=') + QString::number(sp->value());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            out << name + QLatin1Char('=') + e->text();
    }
    return out;
}

// Files and folders below a folder, each with its kind.
static QStringList tree(const QString &folder)
{
    QStringList out;
    // Hidden entries are included so that nothing the program leaves behind goes unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The kind is part of the entry, so a file in place of a folder of the same name counts as
        // a difference.
        out << (it.fileInfo().isDir() ? QStringLiteral("d ") : QStringLiteral("f ")) + it.filePath();
    }
    // QDirIterator promises no order, and the lists are compared item by item.
    out.sort();
    return out;
}

// Each test gets a clean store, a recorder for the messages, a main window with a fake session and
// a dialog made for that window. The global dlgSettings follows the dialog held in d. Two tests
// call cleanup themselves and build their own set, so both parts of the fixture have to work at
// any point of a test.
class tst_Settings : public QObject
{
    Q_OBJECT
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> d;
    // Borrowed: the window receives the session itself, so this pointer must not be used once the
    // window is gone.
    FakeSession *session = nullptr;

    void make()
    {
        w = std::make_unique<TfrmMain>();
        auto s = std::make_unique<FakeSession>();
        // Taken before the move below, which leaves s empty.
        session = s.get();
        w->SetCurrentOraSession(std::move(s));
        d = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = d.get();
    }

private slots:
    void init()
    {
        // The store comes first, as the window and the dialog are made against it. The services
        // are reset before the hooks are installed, since a later reset would wipe out whatever
        // the hooks put there.
        store = std::make_unique<CleanStore>();
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        make();
    }
    void cleanup()
    {
        // The global is cleared before the dialog dies, so it never points to a deleted one. The
        // dialog goes before the window: a Qt parent deletes its children, and d would then delete
        // it a second time. Calling this twice does no harm.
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
        // The row is named after section and value, as in "SQL/Hide Period Prefixed Files". The
        // form is left out of it, so two forms with the same section and value would share a name.
        auto row = [](const char *f, const char *s, const char *n, QVariant v) {
            QTest::newRow((QByteArray(s) + "/" + n).constData()) << f << s << n << v;
        };
        // These are the stored names, odd spellings included. Correcting one here or in the dialog
        // would cut users off from the value they have saved.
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
        // The same name occurs in two sections with different defaults: 70 here and 250 under
        // "Data Contents".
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
        row("Shared", "Data Contents", "QueryRecordCount", true);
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
        // Reading alone could not show that the option was written, as a missing value gives the
        // default passed in. Hence the name is looked for first.
        QVERIFY2(names.contains(name), qPrintable(names.join(',')));
        // The default passed in is the opposite of the expected value, or -1 for numbers, which no
        // row expects. A value that cannot be read therefore fails the comparison.
        if (value.typeId() == QMetaType::Bool)
            QCOMPARE(ReadBoolParFromReg(form, section, name, !value.toBool()), value.toBool());
        else
            QCOMPARE(ReadIntegerParFromReg(form, section, name, -1), value.toInt());
        // Applying the defaults must not bother the user with a message.
        QVERIFY(ui.shown.isEmpty());
    }

    // Stored values before the dialog is made: form, section, name, value (an int or a string, in
    // which %1 is a scratch folder).
    void unbuiltApplyWritesAsBuilt_data()
    {
        QTest::addColumn<QVariantList>("stored");
        // Packs one stored value into a single QVariant, so that a row is a list of such packs and
        // can hold any number of them. The type of the last item, int or text, decides later how
        // it is stored.
        auto v = [](const char *f, const char *s, const char *n, const QVariant &value) {
            return QVariant(QVariantList{QString::fromLatin1(f), QString::fromLatin1(s), QString::fromLatin1(n), value});
        };
        const char *own = "dlgSettings", *shared = "Shared", *dc = "Data Contents", *beh = "Behavior";
        // Far beyond what Linux accepts for a path (4096 bytes) or for one name in it (255), so
        // the folder can be neither found nor made.
        const QString longName = QStringLiteral("%1/") + QString(40000, QLatin1Char('x'));
        QTest::newRow("missing") << QVariantList{};
        // Several values sit right on a limit, such as 1 and 10000 for the fetch sizes; the next
        // rows go one past it with 0 and 10001. The switches also get 7 and -1, numbers other than
        // 0 and 1.
        QTest::newRow("in range") << QVariantList{
            v(shared, dc, "Header Height", 5), v(shared, dc, "Cell Text Max Line Count", 9),
            v(shared, dc, "ArrayFetchSize", 1), v(shared, beh, "ArrayFetchSize", 10000),
            v(shared, beh, "BestFitBands", 0), v(shared, beh, "Filter Max Value List Count", 100000),
            v(own, "Settings", "Autorefresh Rate", 30), v(shared, "Editor", "DefaultEncoding", 3),
            v(own, "Session", "IPversion", 2), v(shared, dc, "Breakable", 0), v(shared, dc, "AutoCommit", 0),
            v(shared, dc, "Order By Pk", 7), v(shared, "Other", "HightlightLastDDL", 0),
            v(own, "Settings", "No Foreign Triggers", 0), v(own, "Session", "Use Statment Cache", -1),
            v(own, "Startup Window", "Name", QStringLiteral("SQL")),
            v(own, "Additional Startup Window", "Name", QStringLiteral("Data Contents Browser")),
            v(own, "Startup Window", "Window State", 1), v(own, "Session", "Optimizer Mode", QStringLiteral("FIRST_ROWS_10"))};
        // Both ways of applying have to treat such values alike. INT_MIN here and INT_MAX in the
        // next row would also show an overflow in any arithmetic on the way.
        QTest::newRow("out of range, low") << QVariantList{
            v(shared, dc, "Header Height", 0), v(shared, dc, "Cell Text Max Line Count", -7),
            v(shared, dc, "ArrayFetchSize", 0), v(shared, beh, "ArrayFetchSize", INT_MIN),
            v(shared, beh, "BestFitBands", -1), v(shared, beh, "Filter Max Value List Count", -5),
            v(own, "Settings", "Autorefresh Rate", 0), v(shared, "Editor", "DefaultEncoding", -1),
            v(own, "Session", "IPversion", -2), v(own, "Startup Window", "Window State", -1)};
        QTest::newRow("out of range, high") << QVariantList{
            v(shared, dc, "Header Height", 10), v(shared, dc, "Cell Text Max Line Count", INT_MAX),
            v(shared, dc, "ArrayFetchSize", 10001), v(shared, beh, "ArrayFetchSize", 20000),
            v(shared, beh, "BestFitBands", 100), v(shared, beh, "Filter Max Value List Count", 100001),
            v(own, "Settings", "Autorefresh Rate", 86401), v(shared, "Editor", "DefaultEncoding", 4),
            v(own, "Session", "IPversion", 3), v(own, "Startup Window", "Window State", 2)};
        // These differ from a real item just in case or by a blank at one end, so a looser
        // comparison in one of the two ways would show up.
        QTest::newRow("texts no item has") << QVariantList{
            v(own, "Startup Window", "Name", QStringLiteral("sql")),
            v(own, "Additional Startup Window", "Name", QStringLiteral(" SQL")),
            v(own, "Session", "Optimizer Mode", QStringLiteral("first_rows"))};
        QTest::newRow("texts no item has, 2") << QVariantList{
            v(own, "Startup Window", "Name", QStringLiteral("(None)")),
            v(own, "Additional Startup Window", "Name", QStringLiteral("Tables")),
            v(own, "Session", "Optimizer Mode", QStringLiteral("FIRST_ROWS_10 "))};
        QTest::newRow("empty texts") << QVariantList{
            v(own, "Startup Window", "Name", QString()), v(own, "Directories", "Templates2", QString()),
            v(own, "Directories", "ExcelExport", QString()), v(own, "Instant Client", "Search Path", QString()),
            v(own, "Session", "Optimizer Mode", QString())};
        QTest::newRow("folders that exist") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("%1")),
            v(own, "Directories", "ExcelExport", QStringLiteral("%1/")),
            v(own, "Instant Client", "Search Path", QStringLiteral("%1"))};
        // The first folder does not exist yet, so a difference in trimming would also show in the
        // files that are made.
        QTest::newRow("folders padded") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("  %1/new/templates \t")),
            v(own, "Directories", "ExcelExport", QStringLiteral(" %1 ")),
            v(own, "Instant Client", "Search Path", QStringLiteral(" %1 "))};
        // The first path runs through a plain file, so this folder cannot be made. The others are
        // merely missing.
        QTest::newRow("folders missing") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("%1/file/templates")),
            v(own, "Directories", "ExcelExport", QStringLiteral("%1/no/such")),
            v(own, "Instant Client", "Search Path", QStringLiteral("%1/no/client"))};
        QTest::newRow("folders that are files") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("%1/file")),
            v(own, "Directories", "ExcelExport", QStringLiteral("%1/file")),
            v(own, "Instant Client", "Search Path", QStringLiteral("%1/file"))};
        QTest::newRow("folders of blanks") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("   ")),
            v(own, "Directories", "ExcelExport", QStringLiteral("\t")),
            v(own, "Instant Client", "Search Path", QStringLiteral("  "))};
        QTest::newRow("folders with control characters") << QVariantList{
            v(own, "Directories", "Templates2", QStringLiteral("%1/new\nline")),
            v(own, "Directories", "ExcelExport", QStringLiteral("%1\r\n")),
            v(own, "Instant Client", "Search Path", QStringLiteral("%1\n/x"))};
        QTest::newRow("folders too long") << QVariantList{
            v(own, "Directories", "Templates2", longName), v(own, "Directories", "ExcelExport", longName),
            v(own, "Instant Client", "Search Path", longName)};
        // From here on a text is stored where a number belongs, or the reverse, once for each kind
        // of control.
        QTest::newRow("wrong type, check box") << QVariantList{v(shared, dc, "Breakable", QStringLiteral("1"))};
        QTest::newRow("wrong type, spin box") << QVariantList{v(shared, dc, "Header Height", QStringLiteral("4"))};
        QTest::newRow("wrong type, combo box") << QVariantList{v(own, "Session", "IPversion", QStringLiteral("x"))};
        QTest::newRow("wrong type, start window") << QVariantList{v(own, "Startup Window", "Name", 1)};
        QTest::newRow("wrong type, folder") << QVariantList{v(own, "Directories", "Templates2", 2)};
        QTest::newRow("wrong type, optimizer mode") << QVariantList{v(own, "Session", "Optimizer Mode", 3)};
    }
    void unbuiltApplyWritesAsBuilt()
    {
        QFETCH(QVariantList, stored);
        // Drops the window and dialog that init made, because each run below builds its own
        // against its own store.
        cleanup();
        vorntest::ScratchDir base;
        const QString savedPath = qEnvironmentVariable("PATH");
        const QString savedAppData = AppDataFolder;
        // Put below the scratch folder so that whatever is made there becomes part of the compared
        // file tree.
        AppDataFolder = base.file(QStringLiteral("appdata"));
        // What one run leaves behind that can be observed: the store's bytes, files, messages,
        // statements, the path, the window's state and what the controls hold in the end.
        struct Outcome
        {
            QString error;
            QByteArray store;
            QStringList files, shown, executed, controls;
            QString path;
            int interval = 0;
            bool highlight = false;
        };
        auto run = [&](bool built, Outcome &out) {
            cleanup();
            // Both runs use the same folder, emptied in between. Its name ends up in the store, in
            // messages and in PATH, so two different folders would make equal runs look different.
            QDir(base.path()).removeRecursively();
            QDir().mkpath(base.path());
            base.write(QStringLiteral("file"), "not a folder");
            // The first run may have extended the path, and the second must start from the same
            // one.
            qputenv("PATH", savedPath.toLocal8Bit());
            // Lives until the end of the run and so outlasts the dialog and window, which the
            // cleanup call at the end removes first.
            CleanStore clean;
            for (const QVariant &row : std::as_const(stored)) {
                const QVariantList r = row.toList();
                // The stored type follows the type in the row. The rows with a wrong type depend
                // on this.
                if (r[3].typeId() == QMetaType::Int)
                    WriteIntegerParToReg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toInt());
                else
                    WriteStringParToReg(r[0].toString(), r[1].toString(), r[2].toString(),
                                        r[3].toString().replace(QStringLiteral("%1"), base.path()));
            }
            ui = UiRecorder();
            ui.install();
            // With a connected session, a server that knows optimizer modes and another current
            // mode, a stored mode can get as far as a statement, which the fake session then
            // records.
            ShellServices().IsOra8 = [] { return true; };
            ShellServices().GetInitParameter = [](const QString &) { return QStringLiteral("CHOOSE"); };
            w = std::make_unique<TfrmMain>();
            auto fake = std::make_unique<FakeSession>();
            session = fake.get();
            session->connected = true;
            w->SetCurrentOraSession(std::move(fake));
            // Starts from an interval of 1, which no row stores, so that a run that forgets to set
            // the timer can be told from one that does.
            w->TimerAutorefresh.setInterval(1);
            w->SetHightlightLastDDL(true);
            // The window gets the opposite of the stored value, for example true for a stored 0,
            // so applying has to change it.
            for (const QVariant &row : std::as_const(stored))
                if (row.toList()[2] == QStringLiteral("HightlightLastDDL"))
                    w->SetHightlightLastDDL(row.toList()[3].toInt() == 0); // the other way round
            try {
                d = std::make_unique<TdlgSettings>(w.get());
                dlgSettings = d.get();
                // The one difference between the two runs.
                if (built)
                    d->BuildPages();
                QCOMPARE_EQ(d->PagesBuilt(), built);
                d->ApplyAll(false);
                // The unseen step builds nothing.
                QCOMPARE_EQ(d->PagesBuilt(), built);
            } catch (const std::exception &e) {
                out.error = QString::fromUtf8(e.what()) + QStringLiteral(" (no dialog)");
            }
            // The results are collected before the pages are touched further down, because that
            // builds them and would blur what the unseen apply did by itself.
            QFile file(os::SettingsStore().FileName());
            if (file.open(QIODevice::ReadOnly))
                out.store = file.readAll();
            out.files = tree(base.path());
            for (const UiRecorder::Shown &m : std::as_const(ui.shown))
                out.shown << m.text;
            out.executed = session->executed;
            out.path = qEnvironmentVariable("PATH");
            out.interval = w->TimerAutorefresh.interval();
            out.highlight = w->HightlightLastDDL();
            if (d) {
                // Built late, the pages show what they would have shown from the start.
                QCOMPARE_EQ(d->PageControl->count(), 6);
                QVERIFY(d->PagesBuilt());
                out.controls = controlValues(d.get());
                // Building the pages late fills their controls, and this must not act on the
                // window again.
                QCOMPARE_EQ(out.interval, w->TimerAutorefresh.interval());
            }
            cleanup();
        };
        Outcome lazy, eager;
        run(false, lazy);
        run(true, eager);
        // Put back before the comparisons, since a failing one leaves the test at once.
        qputenv("PATH", savedPath.toLocal8Bit());
        AppDataFolder = savedAppData;
        // A check that fails inside the lambda ends just the lambda, so the failure has to be
        // looked for here.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(lazy.error, eager.error);
        QCOMPARE(lazy.store, eager.store);
        QCOMPARE(lazy.files, eager.files);
        QCOMPARE(lazy.shown, eager.shown);
        QCOMPARE(lazy.executed, eager.executed);
        QCOMPARE(lazy.path, eager.path);
        QCOMPARE(lazy.interval, eager.interval);
        QCOMPARE(lazy.highlight, eager.highlight);
        QCOMPARE(lazy.controls, eager.controls);
        // A value of the wrong type reads as its default: applying goes on.
        QCOMPARE(lazy.error, QString());
        // Guards against two runs that agree because neither wrote anything.
        QVERIFY(lazy.store.contains("Cell Text Max Line Count"));
    }

    // Started as the executable starts it, the program makes the dialog but not its pages; opened
    // later, the dialog holds what a dialog made from the same store holds.
    void programStartBuildsNoPages()
    {
        // Leaves dlgSettings null, so that the check after the start proves the program made its
        // own dialog.
        cleanup();
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        QVERIFY(dlgSettings);
        QCOMPARE(dlgSettings->objectName(), QStringLiteral("dlgSettings"));
        QCOMPARE(dlgSettings->parent(), f.MainWindow());
        QVERIFY(!dlgSettings->PagesBuilt());
        QVERIFY(dlgSettings->findChildren<QCheckBox *>().isEmpty());
        // The unseen step at the first show stored every option.
        QStringList names;
        GetParNamesFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), names);
        // As many as defaultsOnCleanStore_data lists for this section. A new option there changes
        // both places.
        QCOMPARE(names.size(), 17);
        QVERIFY(QFileInfo(ReadStringParFromReg("dlgSettings", "Directories", "Templates2", "")).isDir());

        // Made after the start, so it reads the values that the unseen step has already stored.
        TdlgSettings reference;
        reference.BuildPages();
        // Reaching for a control is what builds the pages: PagesBuilt() was false above and is
        // true right after this line.
        QCOMPARE(dlgSettings->cbUseDmlRefresh->isChecked(), reference.cbUseDmlRefresh->isChecked());
        QVERIFY(dlgSettings->PagesBuilt());
        QCOMPARE(controlValues(dlgSettings), controlValues(&reference));

        auto shownValues = [](TdlgSettings *dialog, QStringList &values) {
            // ShowIt does not return until the dialog is closed, so the reading is queued
            // beforehand and runs in the dialog's own event loop. Rejecting ends that loop, and
            // ShowIt then raises EAbort.
            QTimer::singleShot(0, dialog, [&values, dialog] {
                QTRY_VERIFY(dialog->isVisible());
                values = controlValues(dialog);
                dialog->reject();
            });
            QVERIFY_THROWS_EXCEPTION(os::EAbort, dialog->ShowIt());
        };
        QStringList shown, shownReference;
        shownValues(dlgSettings, shown);
        shownValues(&reference, shownReference);
        // Two empty lists would be equal as well, for instance if the queued step never ran.
        QVERIFY(shown.size() > 40);
        QCOMPARE(shown, shownReference);
    }

    void startupDefaultsOpenNothing()
    {
        d->ApplyAll(false);
        // Getting the "x" back means that no window name is stored, or an empty one, which reads
        // the same. Either way there is nothing to open at start-up.
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Startup Window", "Name", "x"), QStringLiteral("x"));
        QCOMPARE(d->cmbStartupWindow->currentIndex(), -1);
        QCOMPARE(d->cmbAdditionalStartupWindow->currentIndex(), -1);
        // The templates folder must exist after applying, while for the export folder a stored
        // path is enough.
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
        // An empty "sent" means that no statement may go out. Apart from the last row, each one
        // breaks a single condition: no connection, an old server, no useful mode, the mode the
        // server already has, or a text that is not on offer.
        QTest::newRow("not connected") << false << true << "FIRST_ROWS_10" << "ALL_ROWS" << "";
        QTest::newRow("7.3 server") << true << false << "FIRST_ROWS_10" << "ALL_ROWS" << "";
        QTest::newRow("empty") << true << true << "" << "ALL_ROWS" << "";
        QTest::newRow("ALL_ROWS") << true << true << "ALL_ROWS" << "FIRST_ROWS" << "";
        QTest::newRow("same as server") << true << true << "FIRST_ROWS_10" << "FIRST_ROWS_10" << "";
        QTest::newRow("two characters") << true << true << "AB" << "ALL_ROWS" << "";
        // The mode becomes part of a statement, so a text that is not among the items must not
        // reach the session.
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
        // Captured by value, because the service stays installed after this test function has
        // returned.
        ShellServices().IsOra8 = [ora8] { return ora8; };
        ShellServices().GetInitParameter = [current](const QString &) { return current; };
        // Made editable so that texts outside the list can be entered at all.
        d->cmbOptimizerMode->setEditable(true);
        d->cmbOptimizerMode->setEditText(mode);
        d->SetOptimizerMode(false);
        // Other statements of the session are ignored. If two of this kind were sent, they would
        // be joined by a semicolon and fail the comparison.
        QCOMPARE(session->executed.filter("alter session").join(";"), sent);
    }

    // Every page caption shows whole, without scroll arrows, also when the dialog is made narrow.
    void allTabCaptionsShow()
    {
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->resize(200, d->height());
        QTRY_VERIFY(d->PageControl->tabBar()->width() > 0);
        // Lets the layout settle, as the tab positions are read right below.
        QCoreApplication::processEvents();
        QTabBar *bar = d->PageControl->tabBar();
        QCOMPARE(bar->count(), 6);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            // A tab counts as shown if it lies within the bar and, in the next check, is at least
            // as wide as its text. A tab squeezed narrower would cut the caption off.
            QVERIFY2(r.left() >= 0 && r.right() < bar->width(), qPrintable(bar->tabText(i)));
            QVERIFY2(r.width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
        // The scroll arrows of a QTabBar are tool buttons inside it. They may exist but must stay
        // hidden.
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            QVERIFY(!b->isVisible());
        d->reject();
    }

    void optionsWithoutEffectHereAreDisabled_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("why");
        QTest::newRow("process ghosting") << "cbDisableWindowsProcessGhosting" << "feature of Windows";
        QTest::newRow("Excel 97 format") << "cbExcel97Export" << "only the .xlsx format";
    }

    // The box is shown with its stored value, cannot be changed, and says why; OK keeps the value.
    void optionsWithoutEffectHereAreDisabled()
    {
        QFETCH(QString, box);
        QFETCH(QString, why);
        // Both options are off by default, so a checked box can only come from this value. The
        // dialog already exists by now, which means the value is read later, when the pages are
        // built or shown.
        WriteBoolParToReg("Shared", box == QLatin1String("cbExcel97Export") ? "Data Contents" : "Behavior",
                          box == QLatin1String("cbExcel97Export") ? "Excel97 export" : "Disable Windows Process Ghosting",
                          true);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto *cb = d->findChild<QCheckBox *>(box);
        QVERIFY(cb);
        QVERIFY(!cb->isEnabled());
        QVERIFY(cb->isChecked());
        QVERIFY2(cb->toolTip().contains(why), qPrintable(cb->toolTip()));
        // Brings the box's page to the front, so that the click goes to a box on screen and is
        // refused because the box is disabled, not because it is hidden.
        d->PageControl->setCurrentWidget(cb->parentWidget());
        QTest::mouseClick(cb, Qt::LeftButton);
        QVERIFY(cb->isChecked());
        d->reject();
    }

    void missingFolderKeepsDialogOpen()
    {
        // An existing folder as the earlier value, so that the test can see it survive the failed
        // OK.
        WriteStringParToReg("dlgSettings", "Directories", "Templates2", QStringLiteral("/tmp"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // No folder can be created below /proc, not even by root, so this fails for whoever runs
        // the test.
        d->edTemplatesDir->setText(QStringLiteral("/proc/no/such/folder"));
        d->btnOk->click();
        // Delivers what the click has queued, so that a close that was merely postponed would be
        // noticed here.
        QCoreApplication::sendPostedEvents();
        QVERIFY(d->isVisible());
        QCOMPARE(d->edTemplatesDir->text(), QStringLiteral("/proc/no/such/folder"));
        // Pages count from zero, so this is the fifth of six: the dialog has turned to the page
        // with the faulty folder.
        QCOMPARE(d->PageControl->currentIndex(), 4);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Templates directory /proc/no/such/folder does not exist."));
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Directories", "Templates2", ""), QStringLiteral("/tmp"));
        // The other options were written all the same.
        QVERIFY(ReadBoolParFromReg("Shared", "Data Contents", "Breakable", false));
        vorntest::ScratchDir dir;
        // Neither "new" nor "templates" exists yet, so OK must create both levels before it closes
        // the dialog.
        d->edTemplatesDir->setText(dir.file("new/templates"));
        d->btnOk->click();
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(QFileInfo(dir.file("new/templates")).isDir());
    }

    void instantClientPath()
    {
        vorntest::ScratchDir dir;
        // The blanks around the folder must be gone in the stored value and in the path, or the
        // folder would not be found.
        d->edInstantClientPath->setText(QStringLiteral("  ") + dir.path() + QStringLiteral(" "));
        d->ApplyAll(false);
        QCOMPARE(ReadStringParFromReg("dlgSettings", "Instant Client", "Search Path", ""), dir.path());
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Please restart the application to apply search path change."));
        // Split into entries, because a plain search would also accept a longer folder name that
        // merely begins with this one.
        QVERIFY(qEnvironmentVariable("PATH").split(':').contains(dir.path()));
        // Applying the same value again is no change, so the request to restart must not come a
        // second time.
        d->ApplyAll(false);
        QCOMPARE(ui.shown.size(), 1);
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
