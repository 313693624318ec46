// The recent-connections grid (tabs, ordering, grouping, age colours, <local> and
// <os-identified> rows, removal, no passwords in the model) and the Oracle home panel (homes,
// client version, TNS aliases, tnsnames.ora editing with its backup).
#include "shell/ShellHooks.h"
#include "connect/Connect.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridPrinter.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Fixed clock of the whole run. init() hands it to the dialog and the tests save their rows at
// offsets from it, so an age such as 3 days stays the same on whatever day the tests run.
const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0));
}

// Tests the connect dialog from outside. The grid tests write history rows with save(), then open
// the dialog through withDialog(), whose callback inspects or clicks the live widgets before the
// dialog is cancelled. The home panel tests mostly call handlers on dlgConnect() directly and
// watch the ShellOpen and StartProgram hooks. Data module, secret store, session and dialog are
// rebuilt for each test function and data row; the scratch folder and the copied Oracle home are
// shared by the whole run, so a test that changes a file there has to put it back.
class TestRecent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ageClass_data();
    void ageClass();
    void ageColours_data();
    void ageColours();
    void tnsBackupName();

    void historyNewestFirst();
    void serverTabGroups();
    void tabsAsShown_data();
    void tabsAsShown();
    void savedPasswordKeptUntilEdited_data();
    void savedPasswordKeptUntilEdited();
    void focusFillsDialog();
    void localAndOsIdentifiedRow();
    void unknownModeIsNormal();
    void noPasswordInModelOrExport();

    void homesListed();
    void homePanelMakesTheDialogTaller();
    void pictureButtonsShowTheirPictures();
    void focusOnTheFirstEmptyBox();
    void directServiceVersion();
    void homeWithoutClientLibrary();
    void explorerWithoutHome();
    void tnsAliases();
    void tnsEditWritesBackupFirst();
    void tnsEditCancel();
    void tnsEditMissingFile();
    void embeddedHomeHasNoTnsFile();
    void tnsFilesWithoutClientHome_data();
    void tnsFilesWithoutClientHome();

private:
    void save(const QString &server, const QString &user, const QString &password, const QDateTime &when,
              TProjConnectMode mode = TProjConnectMode::Normal, const QString &description = QString());
    // Runs DoConnect with the dialog answered by fn (Cancel afterwards).
    void withDialog(const std::function<void(TdlgConnect &)> &fn);
    void forgetTab();
    QStringList shownRows(TdlgConnect &d);

    // Declared before the other members and therefore destroyed after them, because the
    // application folders and the Oracle home they work with lie below it.
    std::unique_ptr<vorntest::ScratchDir> m_dir;
    // m_dm is given a raw pointer to this store. The declaration order makes the store outlive it
    // when the test object is destroyed.
    std::unique_ptr<os::MemorySecretStore> m_store;
    std::unique_ptr<TdmGlobal> m_dm;
    std::unique_ptr<oda::TOraSession> m_session;
    // Path of the one copied home. The copy is made once in initTestCase(), so a library or
    // tnsnames.ora that a test renames must be renamed back before any check can leave the
    // function.
    QString m_homeDir;
};

void TestRecent::initTestCase()
{
    InstallShellHooks();
    m_dir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(m_dir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    // A home copied from the fixture, so that a test may take its library away.
    m_homeDir = m_dir->copyTestData(QStringLiteral("connect/home19"), QStringLiteral("oracle/home19"),
                                    {QStringLiteral("lib/libclntsh.so.19.1"), QStringLiteral("network/admin/tnsnames.ora")});
    // An inherited TNS_ADMIN could lead the alias lookup to a tnsnames.ora outside the copied
    // home.
    qunsetenv("TNS_ADMIN");
}

// Runs before each test function and, for the data-driven ones, before each data row. The order
// matters: the homes are refreshed and the data module is made global before the dialog that uses
// them is created.
void TestRecent::init()
{
    // Counts the calls, so the application folders become /app1, /app2 and so on. Rows that an
    // earlier test saved in its own folder are not found by the next one.
    static int n = 0;
    oda::TOraHomeSources src;
    // Clearing the oratab path and the root list keeps Oracle installations of the test machine
    // out of the list. Only the copied home is named, and homesListed() depends on exactly two
    // entries, that one and the embedded home.
    src.oratabPath.clear();
    src.instantClientRoots.clear();
    src.instantClientPath = m_homeDir;
    oda::TOraHomes::Refresh(src);
    m_store = std::make_unique<os::MemorySecretStore>();
    m_dm = std::make_unique<TdmGlobal>(m_store.get(), m_dir->path() + QStringLiteral("/app%1").arg(++n));
    m_dm->OnUserMessage = [](const QString &) {};
    SetDmGlobal(m_dm.get());
    m_session = std::make_unique<oda::TOraSession>();
    // A new dialog for each test, so that box contents, the chosen home and replaced hooks do not
    // carry over. CreateConnectDialog() comes after the old one is gone, and later calls of
    // dlgConnect() reach this new one.
    FreeConnectDialog();
    TdlgConnect *d = CreateConnectDialog();
    // An empty command line, whatever arguments the test program itself was started with.
    d->CommandLineParams = [] { return QStringList(); };
    d->Now = [] { return kNow; };
}

void TestRecent::cleanup()
{
    // The responder goes first, because the lambdas installed by the tests hold references to
    // local variables of a function that has already returned. The same is true of the ShellOpen
    // and StartProgram hooks, which go with the dialog on the next line.
    SetDialogResponder({});
    FreeConnectDialog();
    m_session.reset();
    // The global pointer is cleared before the object behind it is destroyed, so it is not left
    // dangling between two tests. The store stays until init() replaces it, by which time no data
    // module refers to it.
    SetDmGlobal(nullptr);
    m_dm.reset();
}

// Puts one row into the history as if a logon had happened at the given time. The session record
// is filled by hand, so no driver or database takes part. Empty server and user names are allowed
// and give the <local> and <os-identified> row.
void TestRecent::save(const QString &server, const QString &user, const QString &password, const QDateTime &when,
                      TProjConnectMode mode, const QString &description)
{
    // ProjSaveConnection() is given no time, so the data module's clock is set to the wanted
    // moment. The lambda copies the value, and the clock stands there until the next save().
    m_dm->Now = [when] { return when; };
    TProjSession s;
    s.Server = server;
    s.Username = user;
    s.Password = password;
    s.ConnectMode = mode;
    s.Connected = true;
    // The last argument is true only with a non-empty password. Tests that expect cbSavePassword
    // to be ticked therefore have to pass one.
    m_dm->ProjSaveConnection(s, QString(), QString(), description, QString(), QString(), true, !password.isEmpty());
}

// Called first by tests that depend on the opening tab or expect to read back no stored TabIndex.
// Deleting a value that does not exist throws, and the catch treats that case as already done.
void TestRecent::forgetTab()
{
    try {
        DeleteParFromReg(QStringLiteral("dlgConnect"), QStringLiteral("RecentConnections"), QStringLiteral("TabIndex"));
    } catch (const std::exception &) {
        // Not stored yet.
    }
}

// DoConnect() calls the responder while it runs, so the references captured here stay valid for as
// long as they are used. A check that fails inside fn leaves only fn: the dialog is still
// cancelled, and the calling test goes on after withDialog() although it is already marked as
// failed.
void TestRecent::withDialog(const std::function<void(TdlgConnect &)> &fn)
{
    // The cast is unchecked, so fn must not cause another kind of dialog to open.
    // tnsFilesWithoutClientHome() expects a confirmation as well and installs its own responder
    // for that reason.
    SetDialogResponder([&](QDialog &d) {
        fn(static_cast<TdlgConnect &>(d));
        return int(mrCancel);
    });
    quint8 scheme = 0;
    QImage logo;
    QString a, b;
    // Cancelling is reported as EAbort, so the exception is the expected end here. The four output
    // arguments only complete the call and are not looked at.
    QVERIFY_THROWS_EXCEPTION(os::EAbort, dlgConnect()->DoConnect(m_session.get(), scheme, logo, a, b));
}

// Lists the rows in the order of the view's model: "SERVER/USER" for a connection and the caption
// in square brackets for a group. Group footers are left out.
QStringList TestRecent::shownRows(TdlgConnect &d)
{
    QStringList out;
    auto *m = d.GridRecent->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->rowKind(r) == vgrid::RowKind::GroupFooter)
            continue;
        const int src = m->sourceRow(r);
        // A negative source row means that no record stands behind the row, which is the case for
        // a group. Its caption appears in only one of the two columns, and rfServer is hidden on
        // the Server tab, so joining both finds the text without knowing which one holds it.
        if (src < 0) {
            out << QStringLiteral("[") + m->data(m->index(r, TdlgConnect::rfServer), Qt::DisplayRole).toString() +
                       m->data(m->index(r, TdlgConnect::rfUser), Qt::DisplayRole).toString() + QStringLiteral("]");
            continue;
        }
        // Read from the data source rather than the view, so the server is listed even while its
        // column is hidden by the grouping.
        out << d.GridRecent->dataSource()->value(src, TdlgConnect::rfServer).toString() + QLatin1Char('/') +
                   d.GridRecent->dataSource()->value(src, TdlgConnect::rfUser).toString();
    }
    return out;
}

// ---- rules -----------------------------------------------------------------------------------

void TestRecent::ageClass_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("style");
    QTest::newRow("3 hours") << kNow.addSecs(-3 * 3600) << "cxStyleGreenText";
    QTest::newRow("3 days") << kNow.addDays(-3) << "cxStyleGreenText2";
    QTest::newRow("10 days") << kNow.addDays(-10) << "cxStyleGreenText3";
    QTest::newRow("20 days") << kNow.addDays(-20) << "";
    // The boundary case: an age of exactly 24 hours has already left the first class and gets the
    // same style as 3 days.
    QTest::newRow("exactly one day") << kNow.addDays(-1) << "cxStyleGreenText2";
    // An invalid time gets no style, the same result as a row that is too old, such as the one of
    // 20 days.
    QTest::newRow("no timestamp") << QDateTime() << "";
}

void TestRecent::ageClass()
{
    QFETCH(QDateTime, when);
    QTEST(RecentAgeStyleName(RecentAgeOf(when, kNow)), "style");
}

void TestRecent::ageColours_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("day") << int(TRecentAge::Day) << false << QColor(0xC6, 0xEF, 0xCE) << QColor(0x00, 0x61, 0x00);
    // Selection swaps the two colours of a class: C6EFCE behind 006100 becomes 006100 behind
    // C6EFCE.
    QTest::newRow("day selected") << int(TRecentAge::Day) << true << QColor(0x00, 0x61, 0x00) << QColor(0xC6, 0xEF, 0xCE);
    QTest::newRow("week") << int(TRecentAge::Week) << false << QColor(0xDF, 0xF4, 0xDA) << QColor(0x00, 0x3F, 0x00);
    QTest::newRow("fortnight selected") << int(TRecentAge::Fortnight) << true << QColor(0x00, 0x20, 0x00) << QColor(0xEF, 0xFA, 0xEC);
}

void TestRecent::ageColours()
{
    QFETCH(int, age);
    QFETCH(bool, selected);
    QColor bg, fg;
    QVERIFY(RecentAgeColors(TRecentAge(age), selected, bg, fg));
    QTEST(bg, "background");
    QTEST(fg, "text");
    // For a row without an age class the function returns false, which tells the caller that it
    // has no colours to apply.
    QVERIFY(!RecentAgeColors(TRecentAge::None, selected, bg, fg));
}

void TestRecent::tnsBackupName()
{
    QCOMPARE(TnsBackupFileName(QStringLiteral("/x/tnsnames.ora")), QStringLiteral("/x/tnsnames.~or"));
    // The extension is recognised in any case and replaced by a lower-case one, while the rest of
    // the path keeps its spelling: Tnsnames.ORA becomes Tnsnames.~or.
    QCOMPARE(TnsBackupFileName(QStringLiteral("/x/Tnsnames.ORA")), QStringLiteral("/x/Tnsnames.~or"));
}

// ---- the grid --------------------------------------------------------------------------------

void TestRecent::historyNewestFirst()
{
    forgetTab();
    // The rows are saved in the order 3 days, 10 minutes, 20 days, so neither the order of saving
    // nor its reverse gives the expected list. Only sorting by time does.
    save(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), QString(), kNow.addDays(-3));
    save(QStringLiteral("DEMO"), QStringLiteral("DEMO"), QString(), kNow.addSecs(-600));
    save(QStringLiteral("ORCL"), QStringLiteral("HR"), QString(), kNow.addDays(-20));
    withDialog([&](TdlgConnect &d) {
        QCOMPARE(d.tcSort->currentIndex(), 0);
        QCOMPARE(shownRows(d), (QStringList{"DEMO/DEMO", "ORCL/SCOTT", "ORCL/HR"}));
        // The newest connection fills the dialog.
        QCOMPARE(d.cmbConnect->currentText(), QStringLiteral("DEMO"));
        QCOMPARE(d.cmbUser->currentText(), QStringLiteral("DEMO"));
    });
    // The tab is stored only after a logon: a cancelled dialog stores none.
    QCOMPARE(ReadIntegerParFromReg(QStringLiteral("dlgConnect"), QStringLiteral("RecentConnections"),
                                   QStringLiteral("TabIndex"), -1), -1);
}

void TestRecent::serverTabGroups()
{
    forgetTab();
    save(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), QString(), kNow.addDays(-3));
    save(QStringLiteral("DEMO"), QStringLiteral("DEMO"), QString(), kNow.addSecs(-600));
    save(QStringLiteral("ORCL"), QStringLiteral("HR"), QString(), kNow.addDays(-20));
    withDialog([&](TdlgConnect &d) {
        // Focuses SCOTT by its row number in the data source. That number does not depend on
        // sorting or grouping, so it can be compared again after the tab has changed. SCOTT is not
        // the newest row, so this differs from the focus the dialog opens with.
        d.GridRecent->setCurrentSourceRow(d.GridRecent->dataSource()->rowCount() > 0 ? [&] {
            for (int r = 0; r < d.GridRecent->dataSource()->rowCount(); ++r)
                if (d.GridRecent->dataSource()->value(r, TdlgConnect::rfUser) == QStringLiteral("SCOTT"))
                    return r;
            return 0;
        }() : 0);
        const int focused = d.GridRecent->currentSourceRow();
        d.tcSort->setCurrentIndex(1);
        const QStringList rows = shownRows(d);
        // Two group rows and three connections.
        QVERIFY2(rows.size() == 5, qPrintable(rows.join(" ; ")));
        // Groups come in the order of the server name, each with its number of rows. Inside ORCL,
        // HR stands before SCOTT although SCOTT is 17 days newer, so the newest-first order of the
        // History tab does not apply here.
        QCOMPARE(rows[0], QStringLiteral("[Server : DEMO (1)]"));
        QCOMPARE(rows[2], QStringLiteral("[Server : ORCL (2)]"));
        QCOMPARE(rows.mid(1, 1), QStringList{"DEMO/DEMO"});
        QCOMPARE(rows.mid(3), (QStringList{"ORCL/HR", "ORCL/SCOTT"}));
        // The grouped column is hidden, since its value already stands in the group row.
        QVERIFY(!d.GridRecent->isColumnVisible(TdlgConnect::rfServer));
        QCOMPARE(d.GridRecent->currentSourceRow(), focused);

        // A group row changes nothing in the dialog.
        const QString user = d.cmbUser->currentText();
        // The group row has no source row, so it is focused through the view. The handler is then
        // called directly and has to leave the boxes as the last connection filled them.
        d.GridRecent->view()->setCurrentIndex(d.GridRecent->model()->index(0, TdlgConnect::rfUser));
        d.GridRecentTableView1FocusedRecordChanged();
        QCOMPARE(d.cmbUser->currentText(), user);

        d.GridRecent->setCurrentSourceRow(focused);
        d.tcSort->setCurrentIndex(0);
        QCOMPARE(shownRows(d), (QStringList{"DEMO/DEMO", "ORCL/SCOTT", "ORCL/HR"}));
        QCOMPARE(d.GridRecent->currentSourceRow(), focused);
    });
    // The tab is stored only after a logon: a cancelled dialog stores none.
    QCOMPARE(ReadIntegerParFromReg(QStringLiteral("dlgConnect"), QStringLiteral("RecentConnections"),
                                   QStringLiteral("TabIndex"), -1), -1);
}

void TestRecent::tabsAsShown_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("groups"); // group-row texts as shown, in order; none for History
    QTest::newRow("History") << 0 << QStringList{};
    QTest::newRow("Server") << 1 << QStringList{"Server : DEMO (1)", "Server : ORCL (2)"};
    // All three users differ, so each group holds one row, and the groups follow the user name
    // rather than the time.
    QTest::newRow("User") << 2 << QStringList{"User : DEMO (1)", "User : HR (1)", "User : SCOTT (1)"};
}

// What the user sees on each tab: group rows with their value and count in a column that is
// shown, no empty extra rows, captions that keep their room beside the sort marks, and filter
// cells that stay light under them.
void TestRecent::tabsAsShown()
{
    QFETCH(int, tab);
    QFETCH(QStringList, groups);
    forgetTab();
    save(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), QString(), kNow.addDays(-3));
    save(QStringLiteral("DEMO"), QStringLiteral("DEMO"), QString(), kNow.addSecs(-600));
    save(QStringLiteral("ORCL"), QStringLiteral("HR"), QString(), kNow.addDays(-20));
    withDialog([&](TdlgConnect &d) {
        d.resize(900, 520);
        d.show();
        // The header is measured and painted below, which needs a window that is really on screen
        // with its layout done.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.tcSort->setCurrentIndex(tab);
        vgrid::DataGrid *g = d.GridRecent;
        auto *m = g->model();
        // The columns the user can see, in display order. The first of them is where a group
        // caption is expected.
        const std::vector<int> shown = g->visibleColumnsInOrder();
        QStringList groupTexts;
        int dataRows = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            QVERIFY2(m->rowKind(r) != vgrid::RowKind::GroupFooter, "an empty footer row follows a group");
            QString text;
            // Only shown columns are joined, so a caption that lands in a hidden column leaves the
            // text empty and fails the next check.
            for (int c : shown)
                text += m->index(r, c).data(Qt::DisplayRole).toString();
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QStringLiteral("row %1 shows nothing").arg(r)));
            if (m->rowKind(r) == vgrid::RowKind::Group)
                groupTexts << m->index(r, shown.front()).data(Qt::DisplayRole).toString();
            else
                ++dataRows;
        }
        QCOMPARE(groupTexts, groups);
        // Grouping may add rows but must not lose or repeat a connection.
        QCOMPARE(dataRows, 3);

        // The picture is dropped. Rendering the grid once brings its layout up to date before the
        // header is measured.
        g->grab();
        vgrid::GridHeader *h = g->header();
        const QFontMetrics fm = h->fontMetrics();
        const QImage img = h->viewport()->grab().toImage();
        for (int c : shown) {
            const QString caption = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // The room left for the caption beside the sort mark must be at least the full width
            // of its text in the header font.
            QVERIFY2(h->captionTextWidth(c) >= fm.horizontalAdvance(caption), qPrintable(caption + " is cut short"));
            // Two pixels are left out on either side so that the section borders are not counted.
            // A section at 100 with a width of 80 is sampled from 102 up to, but not including,
            // 178.
            const int x0 = h->sectionViewportPosition(c) + 2, x1 = x0 + h->sectionSize(c) - 4;
            int dark = 0, all = 0;
            // Samples the filter row, which begins below the caption row, again two pixels inside
            // its borders. The columns of pixels are limited to the grabbed image.
            for (int y = h->captionHeight() + 2; y < h->captionHeight() + h->filterRowHeight() - 2; ++y)
                for (int x = qMax(0, x0); x < qMin(x1, img.width()); ++x, ++all)
                    if (qGray(img.pixel(x, y)) < 80)
                        ++dark;
            // Less than a twentieth of the sampled pixels may be dark, which leaves room for thin
            // text or a mark: of 1000 pixels 49 pass and 50 fail. A shown column that lies wholly
            // outside the image samples nothing and fails too, since 0 is not less than 0.
            QVERIFY2(dark * 20 < all, qPrintable("the filter cell of " + caption + " is painted dark"));
        }
        // Pictures are written only when the variable names a folder. Whether saving works has no
        // effect on the result.
        const QString shots = qEnvironmentVariable("VORN_TEST_SHOTS");
        if (!shots.isEmpty())
            d.grab().save(shots + QStringLiteral("/recent-tab%1.png").arg(tab));
    });
}

void TestRecent::savedPasswordKeptUntilEdited_data()
{
    QTest::addColumn<QString>("box"); // "password" or "user"
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    // Keys that leave the text unchanged keep the tick. Any real edit of the user or the password
    // clears it, because the saved password no longer belongs to what the boxes say. A key of 0
    // means that no single key is pressed and only the text is typed.
    QTest::newRow("Enter in password") << "password" << int(Qt::Key_Return) << "" << true;
    QTest::newRow("Tab in password") << "password" << int(Qt::Key_Tab) << "" << true;
    QTest::newRow("arrow in password") << "password" << int(Qt::Key_Left) << "" << true;
    QTest::newRow("Enter in user") << "user" << int(Qt::Key_Return) << "" << true;
    QTest::newRow("typing a password") << "password" << 0 << "x" << false;
    QTest::newRow("Backspace in password") << "password" << int(Qt::Key_Backspace) << "" << false;
    QTest::newRow("typing a user") << "user" << 0 << "Z" << false;
}

void TestRecent::savedPasswordKeptUntilEdited()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    save(QStringLiteral("ORCL"), QStringLiteral("SYS"), QStringLiteral("manager"), kNow.addDays(-1));
    withDialog([&](TdlgConnect &d) {
        QVERIFY(d.cbSavePassword->isChecked());
        // The user box is an editable combo box, so the keys go to the line edit inside it.
        QWidget *target = box == QLatin1String("user") ? static_cast<QWidget *>(d.cmbUser->lineEdit())
                                                       : static_cast<QWidget *>(d.edPassword);
        // Puts the cursor behind the last letter without a selection. Backspace then really
        // removes a letter, "manager" becoming "manage"; at the start of the text it would change
        // nothing and the row would test the wrong thing.
        if (box == QLatin1String("password"))
            d.edPassword->end(false);
        if (key)
            QTest::keyClick(target, Qt::Key(key));
        if (!typed.isEmpty())
            QTest::keyClicks(target, typed);
        QCOMPARE(d.cbSavePassword->isChecked(), kept);
    });
}

void TestRecent::focusFillsDialog()
{
    save(QStringLiteral("ORCL"), QStringLiteral("SYS"), QStringLiteral("manager"), kNow.addDays(-1),
         TProjConnectMode::SysDba, QStringLiteral("production"));
    // The only saved row is the focused one when the dialog opens, and focusing it is what fills
    // the boxes. No click is needed.
    withDialog([&](TdlgConnect &d) {
        QCOMPARE(d.cmbUser->currentText(), QStringLiteral("SYS"));
        QCOMPARE(d.cmbConnectMode->currentText(), QStringLiteral("as SYSDBA"));
        QCOMPARE(d.edPassword->text(), QStringLiteral("manager"));
        QVERIFY(d.cbSavePassword->isChecked());
        QCOMPARE(d.edShortDescription->text(), QStringLiteral("production"));
        QVERIFY(d.cbUseUnicode->isChecked());
    });
}

void TestRecent::localAndOsIdentifiedRow()
{
    save(QString(), QString(), QString(), kNow.addSecs(-60));
    save(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), QString(), kNow.addDays(-2));
    withDialog([&](TdlgConnect &d) {
        // The two placeholders exist only in the grid. The boxes stay empty, so the placeholder
        // text cannot be taken for a real server or user name.
        QCOMPARE(shownRows(d).first(), QStringLiteral("<local>/<os-identified>"));
        QCOMPARE(d.cmbUser->currentText(), QString());
        QCOMPARE(d.cmbConnect->currentText(), QString());
        // Removal works on the focused row. That is the local one, saved 60 seconds ago against 2
        // days for SCOTT.
        d.mnuRemoveClick();
        QCOMPARE(shownRows(d), QStringList{"ORCL/SCOTT"});
    });
    // Reads the list again through the data module after the dialog is closed, which shows that
    // the row has left the stored history and not only the grid.
    QList<TRecentConnection> rows;
    m_dm->ProjFillGridView(rows);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().User, QStringLiteral("SCOTT"));
}

void TestRecent::unknownModeIsNormal()
{
    save(QStringLiteral("ORCL"), QStringLiteral("BACKUP"), QString(), kNow, TProjConnectMode::SysKm);
    withDialog([&](TdlgConnect &d) {
        // The stored mode SysKm does not appear in the box; the dialog falls back to Normal
        // instead of leaving the box empty.
        QCOMPARE(d.cmbConnectMode->currentText(), QStringLiteral("Normal"));
    });
}

void TestRecent::noPasswordInModelOrExport()
{
    save(QStringLiteral("ORCL"), QStringLiteral("SCOTT"), QStringLiteral("TopSecret9"), kNow);
    withDialog([&](TdlgConnect &d) {
        auto *src = d.GridRecent->dataSource();
        // Goes through each field of the data source, not only the visible columns, because a
        // hidden field would still be within reach of an export.
        for (int r = 0; r < src->rowCount(); ++r)
            for (int f = 0; f < src->fieldCount(); ++f)
                QVERIFY(!src->value(r, f).toString().contains(QStringLiteral("TopSecret9")));
        const vgrid::GridExportTable t = vgrid::ExportTable(d.GridRecent);
        for (const auto &row : t.rows)
            for (const QVariant &v : row.values)
                QVERIFY(!v.toString().contains(QStringLiteral("TopSecret9")));
        // Only the focused row's password is fetched, into the password box.
        QCOMPARE(d.edPassword->text(), QStringLiteral("TopSecret9"));
    });
}

// ---- the Oracle home panel -------------------------------------------------------------------

void TestRecent::homesListed()
{
    TdlgConnect *d = dlgConnect();
    // The embedded home comes first, followed by the copied one. Other tests rely on this order
    // when they select index 1.
    QCOMPARE(d->cmbHomes->count(), 2);
    QCOMPARE(d->cmbHomes->itemText(0), oda::TOraHomes::EmbeddedHomeName());
    QCOMPARE(d->cmbHomes->itemText(1), QStringLiteral("home19"));
    d->btnAdvancedClick();
    QCOMPARE(d->btnAdvanced->text(), QStringLiteral("<<<  Hide Oracle Home Selection"));
    d->cmbHomes->setCurrentIndex(1);
    QCOMPARE(d->edOciPath->text(), QDir::toNativeSeparators(m_homeDir));
    // The version depends on the client library in the home's lib folder;
    // homeWithoutClientLibrary() takes that file away and the box goes empty.
    QCOMPARE(d->edOciVersion->text(), QStringLiteral("19.1"));
    d->btnClearHomeClick();
    // Clearing leaves no home selected, which is the state that explorerWithoutHome() starts from.
    QCOMPARE(d->cmbHomes->currentIndex(), -1);
    d->btnAdvancedClick();
    QCOMPARE(d->btnAdvanced->text(), QStringLiteral("Show Oracle Home Selection  >>>"));
}

// Showing the Oracle home panel adds its height to the dialog; the recent grid keeps its own.
void TestRecent::homePanelMakesTheDialogTaller()
{
    TdlgConnect *d = dlgConnect();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Both heights are taken while the panel is still hidden and serve as the reference for
    // showing and hiding it.
    const int height = d->height();
    const int grid = d->GridRecent->height();
    d->btnAdvancedClick();
    // A resize is settled by the event loop and not by the click itself, so the heights are polled
    // until they fit or the time runs out.
    QTRY_VERIFY(d->height() > height);
    QTRY_COMPARE(d->GridRecent->height(), grid);
    d->btnAdvancedClick();
    QTRY_COMPARE(d->height(), height);
    QTRY_COMPARE(d->GridRecent->height(), grid);
    d->hide();
}

// The four buttons below the grid show a picture each, none of them another one's or a bookmark's.
void TestRecent::pictureButtonsShowTheirPictures()
{
    TdlgConnect *d = dlgConnect();
    QSet<qint64> seen;
    for (QToolButton *b : std::initializer_list<QToolButton *>{d->btnPrint, d->btnExcel, d->btnEditXML, d->btnExploreXML}) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Copies of one icon share a cache key, so fewer than four entries in the set would mean
        // that two buttons use the same icon.
        seen.insert(b->icon().cacheKey());
    }
    QCOMPARE(seen.size(), 4);
    QVERIFY(dmGlobal());
    const QImage print = d->btnPrint->icon().pixmap(16, 16).toImage();
    // Compares pixels here, because icons built separately have different cache keys even when
    // they show the same picture.
    for (int bookmark = 13; bookmark <= 22; ++bookmark)
        QVERIFY(print != dmGlobal()->ilSpeedBar(bookmark).pixmap(16, 16).toImage());
}

void TestRecent::focusOnTheFirstEmptyBox()
{
    TdlgConnect *d = dlgConnect();
    d->EnsureWidgets();
    for (QToolButton *b : std::initializer_list<QToolButton *>{d->btnExplorer, d->btnTnsNames, d->btnClearHome}) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(!b->toolTip().isEmpty());
    }
    // An empty user box must get the focus when the dialog is shown. With the user filled in and
    // the password still empty, the second half expects the focus in edPassword, so the choice is
    // made anew at each show.
    d->cmbUser->setEditText(QString());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // The box that gets the keys once the window is active.
    QTRY_VERIFY(d->focusWidget() == d->cmbUser || (d->cmbUser->lineEdit() && d->focusWidget() == d->cmbUser->lineEdit()));
    d->hide();
    d->cmbUser->setEditText(QStringLiteral("SCOTT"));
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTRY_COMPARE(d->focusWidget(), d->edPassword);
    d->hide();
}

void TestRecent::directServiceVersion()
{
    TdlgConnect *d = dlgConnect();
    d->btnAdvancedClick();
    d->cmbHomes->setCurrentIndex(1);
    // A connect string with host, port and SN= goes to the server directly. The panel then says so
    // and empties the path, although home19 is still selected in cmbHomes.
    d->cmbConnect->setEditText(QStringLiteral("dbhost:1521:SN=ORCL"));
    QCOMPARE(d->edOciVersion->text(), QStringLiteral("Direct TCP/IP"));
    QCOMPARE(d->edOciPath->text(), QString());
}

void TestRecent::homeWithoutClientLibrary()
{
    TdlgConnect *d = dlgConnect();
    d->btnAdvancedClick();
    d->cmbHomes->setCurrentIndex(1);
    const QString lib = m_homeDir + QStringLiteral("/lib/libclntsh.so.19.1");
    QVERIFY(QFile::rename(lib, lib + QStringLiteral(".gone")));
    d->cmbHomesPropertiesChange();
    // The text is taken first and compared only after the library is back in place. A failed
    // QCOMPARE returns at once and would leave the shared home without its library for the tests
    // that follow.
    const QString version = d->edOciVersion->text();
    QVERIFY(QFile::rename(lib + QStringLiteral(".gone"), lib));
    QCOMPARE(version, QString());
    // The missing library only costs the version; the home stays selected and its path is still
    // shown.
    QCOMPARE(d->edOciPath->text(), QDir::toNativeSeparators(m_homeDir));
}

void TestRecent::explorerWithoutHome()
{
    TdlgConnect *d = dlgConnect();
    d->cmbHomes->setCurrentIndex(-1);
    QString error;
    try {
        d->btnExplorerClick();
    } catch (const os::Exception &e) {
        error = e.Message();
    }
    QCOMPARE(error, QStringLiteral("No Oracle Home selected."));
    QStringList opened;
    // Stands in for the system's file opener, so that no window appears, and returns true as a
    // successful start would.
    d->ShellOpen = [&](const QString &f) { opened << f; return true; };
    d->cmbHomes->setCurrentIndex(1);
    d->btnExplorerClick();
    QCOMPARE(opened.size(), 1);
    // The button opens the folder with the network configuration, not the root of the home.
    QVERIFY(opened.first().endsWith(QStringLiteral("network/admin")));
}

void TestRecent::tnsAliases()
{
    TdlgConnect *d = dlgConnect();
    d->cmbHomes->setCurrentIndex(1);
    // Typed before the list is filled: rebuilding the items of an editable combo box can replace
    // its text, and the last check makes sure that PROD survives.
    d->cmbConnect->setEditText(QStringLiteral("PROD"));
    d->cmbConnectPropertiesInitPopup();
    QStringList items;
    for (int i = 0; i < d->cmbConnect->count(); ++i)
        items << d->cmbConnect->itemText(i);
    QCOMPARE(items.size(), 2);
    QVERIFY(items.contains(QStringLiteral("dev.world")));
    QCOMPARE(d->cmbConnect->currentText(), QStringLiteral("PROD"));
}

void TestRecent::tnsEditWritesBackupFirst()
{
    TdlgConnect *d = dlgConnect();
    d->cmbHomes->setCurrentIndex(1);
    const QString file = m_homeDir + QStringLiteral("/network/admin/tnsnames.ora");
    const QString backup = m_homeDir + QStringLiteral("/network/admin/tnsnames.~or");
    QFile::remove(backup);
    // A stale backup with other contents. It must be overwritten, so the mere existence of the
    // file cannot pass for a fresh backup.
    m_dir->write(QStringLiteral("oracle/home19/network/admin/tnsnames.~or"), "old backup");
    SetDialogResponder([](QDialog &) { return int(mrOk); });
    bool backupAtStart = false;
    QStringList started;
    // Called from the hooks at the moment the editor would start. Comparing the two files there,
    // rather than after the click, proves that the backup was complete before the user could
    // change anything.
    auto check = [&](const QString &what) {
        QFile b(backup), f(file);
        backupAtStart = b.open(QIODevice::ReadOnly) && f.open(QIODevice::ReadOnly) && b.readAll() == f.readAll();
        started << what;
    };
    // The file may be handed to the system or to a named program. Both hooks record the call in a
    // form that ends with the file path, so the checks hold for either way.
    d->ShellOpen = [&](const QString &f) { check(QStringLiteral("open ") + f); return true; };
    d->StartProgram = [&](const QString &p, const QStringList &a) { check(p + QLatin1Char(' ') + a.join(' ')); return true; };
    d->btnTnsNamesClick();
    QCOMPARE(started.size(), 1);
    QVERIFY2(started.first().endsWith(file), qPrintable(started.first()));
    QVERIFY(backupAtStart);
}

void TestRecent::tnsEditCancel()
{
    TdlgConnect *d = dlgConnect();
    d->cmbHomes->setCurrentIndex(1);
    const QString backup = m_homeDir + QStringLiteral("/network/admin/tnsnames.~or");
    QFile::remove(backup);
    SetDialogResponder([](QDialog &) { return int(mrCancel); });
    int started = 0;
    d->ShellOpen = [&](const QString &) { ++started; return true; };
    d->StartProgram = [&](const QString &, const QStringList &) { ++started; return true; };
    // Declining the confirmation aborts before anything is written: no editor is started and no
    // backup appears.
    QVERIFY_THROWS_EXCEPTION(os::EAbort, d->btnTnsNamesClick());
    QCOMPARE(started, 0);
    QVERIFY(!QFileInfo::exists(backup));
}

void TestRecent::tnsEditMissingFile()
{
    TdlgConnect *d = dlgConnect();
    d->cmbHomes->setCurrentIndex(1);
    const QString file = m_homeDir + QStringLiteral("/network/admin/tnsnames.ora");
    // The file is moved away only for the click. The exception is caught and the file moved back
    // before the message is compared, so a wrong text cannot leave the home without it.
    QVERIFY(QFile::rename(file, file + QStringLiteral(".x")));
    QString error;
    try {
        d->btnTnsNamesClick();
    } catch (const EErrorMessage &e) {
        error = e.Message();
    }
    QVERIFY(QFile::rename(file + QStringLiteral(".x"), file));
    QCOMPARE(error, QStringLiteral("File ") + file + QStringLiteral(" could not be found."));
    // The second half checks that a missing home is reported by its own message, not as a file
    // that could not be found.
    d->cmbHomes->setCurrentIndex(-1);
    error.clear();
    try {
        d->btnTnsNamesClick();
    } catch (const os::Exception &e) {
        error = e.Message();
    }
    QCOMPARE(error, QStringLiteral("No Oracle Home selected."));
}

// The embedded home's databases are no TNS aliases: there is no file to show or edit.
void TestRecent::embeddedHomeHasNoTnsFile()
{
    TdlgConnect *d = dlgConnect();
    QStringList started;
    // Set before withDialog(), which runs this same dialog object. Any attempt to open or edit a
    // file would leave an entry in started.
    d->ShellOpen = [&](const QString &f) { started << f; return true; };
    d->StartProgram = [&](const QString &p, const QStringList &) { started << p; return true; };
    withDialog([&](TdlgConnect &c) {
        const int embedded = c.cmbHomes->findText(oda::TOraHomes::EmbeddedHomeName());
        QVERIFY(embedded >= 0);
        c.cmbHomes->setCurrentIndex(embedded);
        QVERIFY(!c.btnTnsNames->isEnabled());
        QCOMPARE(c.btnTnsNames->toolTip(), QStringLiteral("The embedded database has no TNS file."));
        // Clicks the disabled button as a user would. The check after withDialog() then proves
        // that nothing was started.
        QTest::mouseClick(c.btnTnsNames, Qt::LeftButton);
        // A client home has its file again.
        c.cmbHomes->setCurrentIndex(c.cmbHomes->findText(oda::TOraHomes::Homes().back().Name));
        QVERIFY(c.btnTnsNames->isEnabled());
    });
    QVERIFY(started.isEmpty());
}

void TestRecent::tnsFilesWithoutClientHome_data()
{
    QTest::addColumn<bool>("tnsAdmin"); // else the user's own ~/.tnsnames.ora
    QTest::newRow("TNS_ADMIN") << true;
    QTest::newRow("user file") << false;
}

// With no client installed, the service list offers the aliases of the file the TNS button
// edits: $TNS_ADMIN/tnsnames.ora, else ~/.tnsnames.ora.
void TestRecent::tnsFilesWithoutClientHome()
{
    QFETCH(bool, tnsAdmin);
    // With these lists empty and no client path given, the refresh finds no client home, so the
    // aliases can come only from TNS_ADMIN or the user's own file.
    oda::TOraHomeSources none;
    none.oratabPath.clear();
    none.instantClientRoots.clear();
    oda::TOraHomes::Refresh(none);
    vorntest::ScratchDir home;
    // HOME is pointed at a scratch folder so that the real ~/.tnsnames.ora is neither read nor
    // edited. The old value is put back below, since the environment belongs to the whole process.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString file = tnsAdmin ? home.write(QStringLiteral("admin/tnsnames.ora"),
                                               "ORCL = (DESCRIPTION=(ADDRESS=(HOST=db)(PORT=1521)))\n")
                                  : home.write(QStringLiteral(".tnsnames.ora"),
                                               "USERDB = (DESCRIPTION=(ADDRESS=(HOST=db)(PORT=1521)))\n");
    if (tnsAdmin)
        qputenv("TNS_ADMIN", (home.path() + QStringLiteral("/admin")).toLocal8Bit());
    QStringList started, items;
    TdlgConnect *d = dlgConnect();
    d->ShellOpen = [&](const QString &f) { started << f; return true; };
    d->StartProgram = [&](const QString &, const QStringList &a) { started << a.join(' '); return true; };
    // Serves two dialogs. The click on the TNS button, made while the connect dialog is being
    // answered, opens a confirmation that comes back into this same function; it is not a
    // TdlgConnect and gets mrOk.
    SetDialogResponder([&](QDialog &dlg) {
        auto *c = qobject_cast<TdlgConnect *>(&dlg);
        if (!c)
            return int(mrOk); // the confirmation before the file is edited
        // Opens the real popup instead of calling the fill handler as tnsAliases() does, so the
        // link between the box and its handler is covered as well.
        c->cmbConnect->showPopup();
        for (int i = 0; i < c->cmbConnect->count(); ++i)
            items << c->cmbConnect->itemText(i);
        c->cmbConnect->hidePopup();
        // The lambda returns int, so QVERIFY, which returns without a value, cannot be used in it.
        // A marker among the items carries the state out to the checks below.
        if (!c->btnTnsNames->isEnabled())
            items << QStringLiteral("<TNS button disabled>");
        QTest::mouseClick(c->btnTnsNames, Qt::LeftButton);
        return int(mrCancel);
    });
    quint8 scheme = 0;
    QImage logo;
    QString a, b;
    // EAbort from the cancelled dialog is swallowed by hand, so that the clean-up below is reached
    // before any check can leave the function.
    try {
        dlgConnect()->DoConnect(m_session.get(), scheme, logo, a, b);
    } catch (const os::EAbort &) {
    }
    SetDialogResponder({});
    qunsetenv("TNS_ADMIN");
    qputenv("HOME", savedHome);
    QVERIFY2(items.contains(tnsAdmin ? QStringLiteral("ORCL") : QStringLiteral("USERDB")), qPrintable(items.join(',')));
    QVERIFY(!items.contains(QStringLiteral("<TNS button disabled>")));
    QCOMPARE(started.size(), 1);
    // Compares the end and the folder instead of the whole text, because a started program is
    // recorded by its joined arguments, which may hold more than the path.
    QVERIFY2(started.first().endsWith(QFileInfo(file).fileName()) && started.first().contains(home.path()),
             qPrintable(started.first()));
}

// Provides a QApplication, which the widgets need. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRecent)
#include "tst_recent.moc"
