// The connect dialog's controls are made when it first shows or a caller first uses one: making
// the dialog and a logon from the command line make none of them, and a dialog whose controls
// were made late equals one whose controls were made with it, control by control, before and
// after it shows, with the same logon results, session and saved connections.
#include "shell/ShellHooks.h"
#include "connect/Connect.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT TO SCOTT;
CREATE USER HR IDENTIFIED BY hr;
GRANT CONNECT TO HR;
)";

const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0));

// What a run leaves behind: the logon's outcome and results, the session, the saved connections
// and the dialog's controls before and after it shows.
struct TRun
{
    QStringList results;
    QStringList unshown;
    QStringList shown;
    bool builtAfterCreate = true;
    bool builtAfterConnect = true;
};

QString widgetLine(QObject *o, bool shown)
{
    QString line = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
    auto *w = qobject_cast<QWidget *>(o);
    if (w) {
        line += QStringLiteral(" hidden=%1 enabled=%2 tip=%3").arg(w->isHidden()).arg(w->isEnabled()).arg(w->toolTip());
        line += QStringLiteral(" policy=%1").arg(int(w->focusPolicy()));
        if (shown) {
            const QRect g = w->geometry();
            line += QStringLiteral(" geometry=%1,%2,%3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        }
    }
    if (auto *c = qobject_cast<QComboBox *>(o)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        line += QStringLiteral(" editable=%1 items=[%2] index=%3 text=%4 edit=%5 policy=%6 visible=%7")
                    .arg(c->isEditable())
                    .arg(items.join(QLatin1Char('|')))
                    .arg(c->currentIndex())
                    .arg(c->currentText())
                    .arg(c->lineEdit() ? c->lineEdit()->text() : QStringLiteral("<none>"))
                    .arg(int(c->insertPolicy()))
                    .arg(c->maxVisibleItems());
    }
    if (auto *e = qobject_cast<QLineEdit *>(o))
        line += QStringLiteral(" text=%1 echo=%2 readOnly=%3 colour=%4 cursor=%5 modified=%6")
                    .arg(e->text())
                    .arg(int(e->echoMode()))
                    .arg(e->isReadOnly())
                    .arg(e->palette().color(QPalette::Text).name())
                    .arg(e->cursorPosition())
                    .arg(e->isModified());
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        line += QStringLiteral(" text=%1 checkable=%2 checked=%3 icon=%4")
                    .arg(b->text())
                    .arg(b->isCheckable())
                    .arg(b->isChecked())
                    .arg(b->icon().isNull() ? QStringLiteral("none") : QStringLiteral("set"));
    if (auto *t = qobject_cast<QToolButton *>(o))
        line += QStringLiteral(" style=%1").arg(int(t->toolButtonStyle()));
    if (auto *l = qobject_cast<QLabel *>(o)) {
        const QImage img = l->pixmap().toImage();
        line += QStringLiteral(" text=%1 pixmap=%2x%3 sum=%4")
                    .arg(l->text())
                    .arg(img.width())
                    .arg(img.height())
                    .arg(img.isNull() ? 0 : qChecksum(QByteArrayView(reinterpret_cast<const char *>(img.constBits()),
                                                                      img.sizeInBytes())));
    }
    if (auto *t = qobject_cast<QTabBar *>(o)) {
        QStringList tabs;
        for (int i = 0; i < t->count(); ++i)
            tabs << t->tabText(i);
        line += QStringLiteral(" tabs=[%1] index=%2 shape=%3").arg(tabs.join(QLatin1Char('|'))).arg(t->currentIndex()).arg(int(t->shape()));
    }
    // A scroll area makes its bars' containers when first needed, so their place among its children
    // says nothing; what the bars show does (their ranges before the first layout mean nothing).
    if (auto *area = qobject_cast<QAbstractScrollArea *>(o); area && shown)
        for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            line += QStringLiteral(" bar=%1:%2-%3").arg(bar->isVisible()).arg(bar->minimum()).arg(bar->maximum());
    if (auto *a = qobject_cast<QAction *>(o))
        line += QStringLiteral(" text=%1 enabled=%2").arg(a->text()).arg(a->isEnabled());
    if (auto *g = qobject_cast<vgrid::DataGrid *>(o)) {
        auto *m = g->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : g->visibleColumnsInOrder())
                cells << m->index(r, c).data(Qt::DisplayRole).toString();
            rows << QStringLiteral("%1:%2:%3").arg(int(m->rowKind(r))).arg(m->sourceRow(r)).arg(cells.join(QLatin1Char('|')));
        }
        QStringList columns;
        for (int c : g->visibleColumnsInOrder())
            columns << QString::number(c) + (shown ? QStringLiteral("@%1").arg(g->header()->sectionSize(c)) : QString());
        line += QStringLiteral(" rows=[%1] columns=[%2] current=%3")
                    .arg(rows.join(QStringLiteral(" ; ")))
                    .arg(columns.join(QLatin1Char(',')))
                    .arg(g->currentSourceRow());
    }
    return line;
}

QStringList snapshot(TdlgConnect &d, bool shown)
{
    QStringList out;
    out << QStringLiteral("title %1 size %2x%3 firstShow %4 rows %5")
               .arg(d.windowTitle())
               .arg(d.width())
               .arg(d.height())
               .arg(d.FirstShow())
               .arg(d.RecentRowCount());
    // Any use of a control makes them all.
    out << QStringLiteral("user %1 service %2 mode %3").arg(d.cmbUser->currentText(), d.cmbConnect->currentText(),
                                                           d.cmbConnectMode->currentText());
    const auto inBarContainer = [&d](QObject *o) {
        for (; o && o != &d; o = o->parent())
            if (o->objectName() == QLatin1String("qt_scrollarea_hcontainer")
                || o->objectName() == QLatin1String("qt_scrollarea_vcontainer"))
                return true;
        return false;
    };
    for (QObject *o : d.findChildren<QObject *>())
        if (!inBarContainer(o))
            out << widgetLine(o, shown);
    // The focus chain decides where Tab and Shift+Tab go.
    QWidget *w = &d;
    int guard = 0;
    do {
        out << QStringLiteral("focus %1 %2 %3")
                   .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                        w->parentWidget() ? w->parentWidget()->objectName() : QString());
        w = w->nextInFocusChain();
    } while (w && w != &d && ++guard < 2000);
    return out;
}

} // namespace

class TestConnectLazy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void creatingMakesNoControls();
    void commandLineLogonMakesNoControls();
    void anyControlMakesThemAll();
    void lateEqualsAtOnce_data();
    void lateEqualsAtOnce();

private:
    // One run on a fresh settings and projects folder, the dialog's controls made with it or not.
    TRun run(const QString &scenario, bool buildNow);
    void seed(const QString &scenario);

    std::unique_ptr<vorntest::ScratchDir> m_dir;
    QString m_homeDir;
    QString m_logo;
    int m_folders = 0;
};

void TestConnectLazy::initTestCase()
{
    InstallShellHooks();
    m_dir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(m_dir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("TESTDB"), QString::fromUtf8(kScript));
    // A home, so that the home box has items and a saved connection can name one.
    m_homeDir = m_dir->copyTestData(QStringLiteral("connect/home19"), QStringLiteral("oracle/home19"),
                                    {QStringLiteral("lib/libclntsh.so.19.1"), QStringLiteral("network/admin/tnsnames.ora")});
    oda::TOraHomeSources homes;
    homes.oratabPath.clear();
    homes.instantClientRoots.clear();
    homes.instantClientPath = m_homeDir;
    oda::TOraHomes::Refresh(homes);
    qunsetenv("TNS_ADMIN");
    qunsetenv("NLS_LANG");
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    m_logo = m_dir->file(QStringLiteral("logo.bmp"));
    QVERIFY(img.save(m_logo, "BMP"));
}

void TestConnectLazy::cleanup()
{
    SetDialogResponder({});
    SetDmGlobal(nullptr);
}

void TestConnectLazy::seed(const QString &scenario)
{
    TdmGlobal *dm = dmGlobal();
    auto save = [&](const QString &server, const QString &user, const QDateTime &when, const QString &scheme,
                    const QString &logo, const QString &description, const QString &category, const QString &home,
                    bool unicode, const QString &password) {
        dm->Now = [when] { return when; };
        TProjSession s;
        s.Server = server;
        s.Username = user;
        s.Password = password;
        s.Connected = true;
        dm->ProjSaveConnection(s, scheme, logo, description, category, home, unicode, !password.isEmpty());
    };
    if (scenario.contains(QLatin1String("saved"))) {
        save(QStringLiteral("ORCL"), QStringLiteral("HR"), kNow.addDays(-20), QString(), QString(), QString(),
             QString(), QString(), true, QString());
        save(QStringLiteral("TESTDB"), QStringLiteral("HR"), kNow.addDays(-3), QStringLiteral("Green"), QString(),
             QStringLiteral("human resources"), QStringLiteral("office"), QStringLiteral("home19"), true,
             QStringLiteral("hr"));
        const QString logo = scenario.contains(QLatin1String("bad logo")) ? m_dir->file(QStringLiteral("none.bmp"))
                                                                         : m_logo;
        save(QStringLiteral("TESTDB"), QStringLiteral("SCOTT"), kNow.addSecs(-600), QStringLiteral("Red"), logo,
             QStringLiteral("the test base"), QStringLiteral("lab"), oda::TOraHomes::EmbeddedHomeName(), false, QString());
    }
    // A logon without server and user: its defaults apply while the user box is filled at creation.
    if (scenario.contains(QLatin1String("local")))
        save(QString(), QString(), kNow.addDays(-1), QStringLiteral("Blue"), m_logo, QStringLiteral("local base"),
             QStringLiteral("here"), QString(), false, QString());
    // Later logons store their own time.
    dm->Now = [] { return kNow; };
}

TRun TestConnectLazy::run(const QString &scenario, bool buildNow)
{
    TRun r;
    os::MemorySecretStore store;
    TdmGlobal dm(&store, m_dir->path() + QStringLiteral("/app%1").arg(++m_folders));
    dm.OnUserMessage = [](const QString &) {};
    SetDmGlobal(&dm);
    try {
        DeleteParFromReg(QStringLiteral("dlgConnect"), QStringLiteral("RecentConnections"), QStringLiteral("TabIndex"));
    } catch (const std::exception &) {
        // Not stored yet.
    }
    seed(scenario);

    QStringList params;
    if (scenario.startsWith(QLatin1String("command line")) || scenario.startsWith(QLatin1String("second connect")))
        params = {QStringLiteral("scott/tiger@TESTDB")};
    if (scenario.contains(QLatin1String("wrong password")))
        params = {QStringLiteral("scott/lion@TESTDB")};
    if (scenario.contains(QLatin1String("sys")))
        params = {QStringLiteral("sys/x@TESTDB")};
    if (scenario.contains(QLatin1String("direct")))
        params = {QStringLiteral("scott/tiger@embedded:TESTDB")};
    if (scenario.contains(QLatin1String("no password")))
        params = {QStringLiteral("hr@TESTDB")};

    oda::TOraSession session;
    {
        TdlgConnect d(nullptr, buildNow);
        r.builtAfterCreate = d.ControlsBuilt();
        d.CommandLineParams = [&] { return params; };
        d.WipeCommandLine = [] {};
        d.ShowInformation = [&](const QString &t) { r.results << QStringLiteral("information ") + t; };
        d.Now = [] { return kNow; };
        SetDialogResponder([](QDialog &) { return int(mrCancel); });

        auto connect = [&] {
            quint8 scheme = 0;
            QImage logo;
            QString category, description;
            QString outcome = QStringLiteral("ok");
            try {
                d.DoConnect(&session, scheme, logo, category, description);
            } catch (const os::EAbort &) {
                outcome = QStringLiteral("abort");
            } catch (const std::exception &e) {
                outcome = QString::fromUtf8(e.what());
            }
            r.results << QStringLiteral("outcome %1 scheme %2 logo %3x%4 category %5 description %6")
                             .arg(outcome)
                             .arg(scheme)
                             .arg(logo.width())
                             .arg(logo.height())
                             .arg(category, description);
            r.results << QStringLiteral("logo pixels %1").arg(logo == ScaleLogo(LoadLogoPicture(m_logo)));
        };
        if (!scenario.startsWith(QLatin1String("created")))
            connect();
        if (scenario.startsWith(QLatin1String("second connect"))) {
            session.Disconnect();
            connect();
        }
        r.builtAfterConnect = d.ControlsBuilt();
        r.results << QStringLiteral("session connected %1 user %2 server %3 password %4 direct %5 unicode %6 "
                                    "mode %7 home %8 cache %9")
                         .arg(session.Connected())
                         .arg(session.Username(), session.Server(), session.Password())
                         .arg(session.Options().Direct)
                         .arg(session.Options().UseUnicode)
                         .arg(int(session.GetConnectMode()))
                         .arg(session.HomeName())
                         .arg(session.Options().StatementCache);
        QList<TRecentConnection> saved;
        dm.ProjFillGridView(saved);
        for (const TRecentConnection &c : saved)
            r.results << QStringLiteral("saved %1/%2 %3 %4 scheme %5 logo %6 description %7 home %8 category %9 "
                                        "unicode %10 password %11")
                             .arg(c.Server, c.User, c.ConnectMode, c.Timestamp.toString(Qt::ISODate), c.ColorSchema,
                                  c.BackgroundBitmap, c.ShortDescription, c.OracleHome, c.CustomIdentifier)
                             .arg(c.UseUnicode)
                             .arg(c.HasSavedPassword);

        SetDialogResponder({});
        r.unshown = snapshot(d, false);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            r.shown << QStringLiteral("not exposed");
        r.shown += snapshot(d, true);
        // The home panel grows and shrinks the dialog alike.
        d.btnAdvancedClick();
        r.shown += snapshot(d, true);
        d.hide();
    }
    session.Disconnect();
    SetDmGlobal(nullptr);
    return r;
}

void TestConnectLazy::creatingMakesNoControls()
{
    os::MemorySecretStore store;
    TdmGlobal dm(&store, m_dir->path() + QStringLiteral("/app%1").arg(++m_folders));
    SetDmGlobal(&dm);
    TdlgConnect d;
    QVERIFY(!d.ControlsBuilt());
    // Nothing but the OK/Cancel bar's own buttons exists.
    QVERIFY(d.findChildren<QComboBox *>().isEmpty());
    QVERIFY(d.findChildren<QLineEdit *>().isEmpty());
    QVERIFY(d.findChildren<vgrid::DataGrid *>().isEmpty());
    QVERIFY(d.findChildren<QTabBar *>().isEmpty());
    QVERIFY(d.findChildren<QMenu *>().isEmpty());
    QCOMPARE(d.findChildren<QPushButton *>().size(), 2);
    // The values a logon reads are there all the same.
    QCOMPARE(d.RecentRowCount(), 0);
    QVERIFY(d.FirstShow());
}

void TestConnectLazy::commandLineLogonMakesNoControls()
{
    os::MemorySecretStore store;
    TdmGlobal dm(&store, m_dir->path() + QStringLiteral("/app%1").arg(++m_folders));
    dm.OnUserMessage = [](const QString &) {};
    SetDmGlobal(&dm);
    oda::TOraSession session;
    TdlgConnect d;
    d.CommandLineParams = [] { return QStringList{QStringLiteral("scott/tiger@TESTDB")}; };
    d.WipeCommandLine = [] {};
    int shown = 0;
    SetDialogResponder([&](QDialog &) { ++shown; return int(mrCancel); });
    quint8 scheme = 0;
    QImage logo;
    QString category, description;
    d.DoConnect(&session, scheme, logo, category, description);
    QVERIFY(session.Connected());
    QCOMPARE(shown, 0);
    QVERIFY(!d.ControlsBuilt());
    QVERIFY(d.findChildren<QComboBox *>().isEmpty());
    QCOMPARE(d.RecentRowCount(), 0);
    // The logon's own connection is saved and listed at the next connect.
    QCOMPARE(dm.ProjGetSavedPassword(QStringLiteral("TESTDB"), QStringLiteral("SCOTT")), QStringLiteral("tiger"));
    session.Disconnect();

    // A saved logo: the main window gets its file name from the dialog without controls made.
    TProjSession saved;
    saved.Server = QStringLiteral("TESTDB");
    saved.Username = QStringLiteral("SCOTT");
    saved.Connected = true;
    dm.ProjSaveConnection(saved, QStringLiteral("Red"), m_logo, QString(), QString(), QString(), false, false);
    TdlgConnect withLogo;
    withLogo.CommandLineParams = [] { return QStringList{QStringLiteral("scott/tiger@TESTDB")}; };
    withLogo.WipeCommandLine = [] {};
    withLogo.DoConnect(&session, scheme, logo, category, description);
    QVERIFY(session.Connected());
    QVERIFY(!logo.isNull());
    QCOMPARE(withLogo.LogoFileName(), m_logo);
    QVERIFY(!withLogo.ControlsBuilt());
    QCOMPARE(withLogo.edBackgroundBitmap->text(), m_logo);
    session.Disconnect();
}

void TestConnectLazy::anyControlMakesThemAll()
{
    os::MemorySecretStore store;
    TdmGlobal dm(&store, m_dir->path() + QStringLiteral("/app%1").arg(++m_folders));
    SetDmGlobal(&dm);
    TdlgConnect d;
    QVERIFY(!d.ControlsBuilt());
    // An editable box is editable whenever anyone looks.
    QVERIFY(d.cmbUser->isEditable());
    QVERIFY(d.ControlsBuilt());
    QVERIFY(d.cmbUser->lineEdit());
    QVERIFY(d.cmbConnect->isEditable());
    QVERIFY(d.cmbCustomIdentifier->isEditable());
    QCOMPARE(d.cmbUser->count(), 1);
    QCOMPARE(d.cmbUser->currentIndex(), -1);
    QCOMPARE(d.cmbUser->currentText(), QString());
    QCOMPARE(d.cmbConnectMode->currentText(), QStringLiteral("Normal"));
    QVERIFY(d.cbUseUnicode->isChecked());
    QVERIFY(d.plAdvanced->isHidden());
    QCOMPARE(d.GridRecent->dataSource()->fieldCount(), int(TdlgConnect::rfCount));
}

void TestConnectLazy::lateEqualsAtOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("builtByConnect"); // the late dialog's controls exist after the connect
    QTest::newRow("created") << "created" << false;
    QTest::newRow("created, local connection saved") << "created local" << false;
    QTest::newRow("command line, local connection saved") << "command line local" << false;
    QTest::newRow("command line") << "command line" << false;
    QTest::newRow("command line, saved defaults") << "command line saved" << false;
    QTest::newRow("command line, saved defaults, bad logo") << "command line saved bad logo" << false;
    QTest::newRow("wrong password") << "wrong password saved" << false;
    QTest::newRow("sys switches the mode") << "sys saved" << false;
    QTest::newRow("direct") << "direct saved" << false;
    QTest::newRow("no password shows the dialog") << "no password saved" << false;
    QTest::newRow("no command line shows the dialog") << "dialog saved" << true;
    QTest::newRow("second connect shows the dialog") << "second connect saved" << true;
}

void TestConnectLazy::lateEqualsAtOnce()
{
    QFETCH(QString, scenario);
    QFETCH(bool, builtByConnect);
    const TRun now = run(scenario, true);
    const TRun late = run(scenario, false);
    QVERIFY(now.builtAfterCreate);
    QVERIFY(!late.builtAfterCreate);
    QCOMPARE(late.builtAfterConnect, builtByConnect);
    QCOMPARE(late.results, now.results);
    QCOMPARE(late.unshown, now.unshown);
    QCOMPARE(late.shown, now.shown);
}

QTEST_MAIN(TestConnectLazy)
#include "tst_connectlazy.moc"
