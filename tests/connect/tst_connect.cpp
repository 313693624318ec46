// The connect dialog's logon on the embedded database: the command line, Direct mode and its
// NLS statements, user names, grace and expired passwords, wrong passwords, the saved connection.
#include "shell/ShellHooks.h"
#include "connect/Connect.h"
#include "connect/PasswdExp.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cstring>

namespace {

// SCOTT and "Scott" are two accounts with different passwords, so a logon shows which spelling of
// the name reached the server. ALICE is the account whose status the grace and expiry tests
// change.
const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT TO SCOTT;
CREATE USER "Scott" IDENTIFIED BY mixed;
GRANT CONNECT TO "Scott";
CREATE USER ALICE IDENTIFIED BY "Secret1";
GRANT CONNECT TO ALICE;
)";

// Returns the first column of the first row as text. An empty result gives a marker instead of an
// empty string, so a missing row cannot pass for an empty value in a comparison.
QString sessionValue(oda::TOraSession &s, const QString &sql)
{
    oda::TOraQuery q;
    q.SetSession(&s);
    q.SetSQLText(sql);
    q.Open();
    return q.Eof() ? QStringLiteral("<no row>") : q.Fields(0)->AsString();
}

} // namespace

// Drives DoConnect of the real dialog without a user: m_params stands in for the command line and
// a dialog responder answers what would be modal. Each test and each data row gets a new secret
// store, TdmGlobal, session and dialog from init(). The database is created once and shared, so a
// test that changes an account must see that it is put back.
class TestConnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitLogonText_data();
    void splitLogonText();
    void commandLineParameter_data();
    void commandLineParameter();
    void directService_data();
    void directService();
    void userName_data();
    void userName();
    void wipePassword_data();
    void wipePassword();
    void logo_data();
    void logo();

    void commandLineLogon();
    void commandLineWithoutPassword();
    void userNormalisedAtLogon_data();
    void userNormalisedAtLogon();
    void savedDescriptionKeptForTypedCase_data();
    void savedDescriptionKeptForTypedCase();
    void internalRefused();
    void sysSwitchesMode();
    void wrongPassword();
    void directModeNls_data();
    void directModeNls();
    void graceThroughClient();
    void graceInDirectMode();
    void expiredCancel();
    void expiredChange();
    void expiredDirectModeRaises();

private:
    // Runs DoConnect; the text of what it raised, or "ok".
    QString connect(QString *abort = nullptr);

    // Lives for the whole run and holds the database folder and the application folders. Being
    // declared first, it is destroyed last, after the objects that work in it.
    std::unique_ptr<vorntest::ScratchDir> m_dir;
    // TdmGlobal receives this as a plain pointer, so the store must outlive m_dm. cleanup() drops
    // m_dm before init() replaces the store.
    std::unique_ptr<os::MemorySecretStore> m_store;
    std::unique_ptr<TdmGlobal> m_dm;
    std::unique_ptr<oda::TOraSession> m_session;
    // The dialog asks for these through a callback, so a test may fill them after init() has
    // already made the dialog.
    QStringList m_params;
    // Counts the calls to wipe the command line; the hook does nothing else, so the arguments of
    // the test program stay untouched.
    int m_wipes = 0;
    // Texts the dialog wanted to show as information, in order, collected instead of displayed.
    QStringList m_info;
};

void TestConnect::initTestCase()
{
    InstallShellHooks();
    m_dir = std::make_unique<vorntest::ScratchDir>();
    oda::embedded::SetDatabaseFolder(m_dir->path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("TESTDB"), QString::fromUtf8(kScript));
    // With no oratab path and no client folders to search, the list of homes does not depend on
    // what is installed on the machine running the tests.
    oda::TOraHomeSources none;
    none.oratabPath.clear();
    none.instantClientRoots.clear();
    oda::TOraHomes::Refresh(none);
    // A value inherited from the developer's shell would influence the logons; only directModeNls
    // sets one.
    qunsetenv("NLS_LANG");
}

void TestConnect::init()
{
    static int n = 0;
    m_store = std::make_unique<os::MemorySecretStore>();
    // The counter gives every run of init() its own folder, app1, app2 and so on, so a connection
    // saved by one test is not found by the next.
    m_dm = std::make_unique<TdmGlobal>(m_store.get(), m_dir->path() + QStringLiteral("/app%1").arg(++n));
    // Messages to the user are swallowed, so none can hold up a run that nobody watches.
    m_dm->OnUserMessage = [](const QString &) {};
    SetDmGlobal(m_dm.get());
    m_session = std::make_unique<oda::TOraSession>();
    // A dialog uses the command line for its first connect only, as commandLineLogon checks, so
    // each test needs a new one.
    FreeConnectDialog();
    TdlgConnect *dlg = CreateConnectDialog();
    m_params.clear();
    m_wipes = 0;
    m_info.clear();
    dlg->CommandLineParams = [this] { return m_params; };
    dlg->WipeCommandLine = [this] { ++m_wipes; };
    dlg->ShowInformation = [this](const QString &t) { m_info << t; };
    // The expiry tests leave ALICE expired or in grace in the shared database. Resetting the
    // status here also covers a test that stopped halfway.
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("OPEN"));
}

void TestConnect::cleanup()
{
    // Responders capture local variables of the test by reference. The test has returned by now,
    // so a dialog answered through the old responder would write to variables that no longer
    // exist.
    SetDialogResponder({});
    FreeConnectDialog();
    if (m_session)
        m_session->Disconnect();
    m_session.reset();
    // The global pointer is cleared before the object behind it is destroyed, so it does not
    // dangle between two tests.
    SetDmGlobal(nullptr);
    m_dm.reset();
    // Done here and not at the end of directModeNls, because a failing QCOMPARE returns from the
    // test at once and would leave the variable set for later tests.
    qunsetenv("NLS_LANG");
}

// Reduces the outcome to one string: "ok", "abort" when the user backed out, or the text of the
// error. Tests can then compare success and failure alike. Inside this class the name hides
// QObject::connect.
QString TestConnect::connect(QString *)
{
    quint8 scheme = 0;
    QImage logo;
    QString category, description;
    try {
        dlgConnect()->DoConnect(m_session.get(), scheme, logo, category, description);
    } catch (const os::EAbort &) {
        return QStringLiteral("abort");
    } catch (const oda::EOraError &e) {
        return e.Message();
    } catch (const os::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("ok");
}

// ---- rules -----------------------------------------------------------------------------------

void TestConnect::splitLogonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("service");
    // The numbers in the rows are 0 without a suffix, 1 for SYSOPER, 2 for SYSDBA and 3 for
    // SYSASM.
    QTest::addColumn<int>("mode");
    QTest::newRow("full") << "scott/tiger@orcl" << "scott" << "tiger" << "orcl" << 0;
    QTest::newRow("as sysdba any case") << "scott/tiger@orcl as SysDba" << "scott" << "tiger" << "orcl" << 2;
    QTest::newRow("as sysoper") << "sys/x@db AS SYSOPER" << "sys" << "x" << "db" << 1;
    QTest::newRow("as sysasm") << " sys/x@db as sysasm " << "sys" << "x" << "db" << 3;
    QTest::newRow("no password") << "scott@orcl" << "scott" << "" << "orcl" << 0;
    QTest::newRow("no service") << "scott/tiger" << "scott" << "tiger" << "" << 0;
    QTest::newRow("user only") << "scott" << "scott" << "" << "" << 0;
    // A slash after the @ belongs to the service, as in host/svc, and does not start a password.
    QTest::newRow("at before slash") << "scott@host/svc" << "scott" << "" << "host/svc" << 0;
    // The first @ ends the password, so "p@ss" splits into the password "p" and a service
    // beginning with "ss".
    QTest::newRow("first at splits") << "scott/p@ss@orcl" << "scott" << "p" << "ss@orcl" << 0;
    QTest::newRow("direct address") << "demo/demo@h:1521:SN=ORCL" << "demo" << "demo" << "h:1521:SN=ORCL" << 0;
    // The mode counts only as separate words at the very end. Here "as" is glued to the service
    // and "sysdbax" is no mode, so the text stays in the service and the mode stays 0.
    QTest::newRow("sysdba not a suffix") << "scott/tiger@orclas sysdbax" << "scott" << "tiger" << "orclas sysdbax" << 0;
}

void TestConnect::splitLogonText()
{
    QFETCH(QString, text);
    const TCommandLineLogon l = SplitLogonText(text);
    QTEST(l.User, "user");
    QTEST(l.Password, "password");
    QTEST(l.Service, "service");
    QTEST(l.ConnectMode, "mode");
}

void TestConnect::commandLineParameter_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("isLogon");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("logon") << QStringList{"scott/tiger@orcl"} << true;
    // Only the last parameter is examined for a logon; a script named before it does not get in
    // the way.
    QTest::newRow("last counts") << QStringList{"x.sql", "scott/tiger@orcl"} << true;
    QTest::newRow("backslash") << QStringList{"c:\\temp\\x"} << false;
    // EXISTING is a placeholder that the test replaces with the path of a file it has just
    // written, as that path is known only at run time.
    QTest::newRow("existing file") << QStringList{"EXISTING"} << false;
    QTest::newRow("quoted existing file") << QStringList{"\"EXISTING\""} << false;
    // The script does not exist, so the name alone has to rule it out as a user name. The rows
    // below do the same for paths, which could otherwise be read as user/password.
    QTest::newRow("missing script") << QStringList{"report.sql"} << false;
    QTest::newRow("missing script upper case") << QStringList{"REPORT.SQL"} << false;
    QTest::newRow("missing absolute path") << QStringList{"/tmp/none/here"} << false;
    QTest::newRow("missing relative path") << QStringList{"./scripts/run"} << false;
    QTest::newRow("parent folder") << QStringList{"../x"} << false;
    QTest::newRow("home folder") << QStringList{"~/work"} << false;
    QTest::newRow("folder") << QStringList{"scripts/"} << false;
    QTest::newRow("package body in folder") << QStringList{"src/pkg.pkb"} << false;
    // The dots after the @ belong to the service's domain and must not be taken for a file
    // extension.
    QTest::newRow("service with domain") << QStringList{"scott/tiger@orcl.example.com"} << true;
    QTest::newRow("as sysdba") << QStringList{"sys/pw@orcl as sysdba"} << true;
    QTest::newRow("no password") << QStringList{"scott@orcl"} << true;
}

void TestConnect::commandLineParameter()
{
    QFETCH(QStringList, params);
    const QString existing = m_dir->write(QStringLiteral("existing.sql"), "select 1 from dual");
    for (QString &p : params)
        p.replace(QStringLiteral("EXISTING"), existing);
    TCommandLineLogon l;
    // The file check is passed in as a function, so the parser itself needs no access to the disk.
    // QTEST compares the result with the data column of the given name.
    QTEST(ParseCommandLineLogon(params, l, [](const QString &f) { return QFileInfo::exists(f); }), "isLogon");
}

void TestConnect::directService_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("direct");
    QTest::newRow("direct") << "host:1521:SN=ORCL" << true;
    QTest::newRow("padded") << "  host:1521:ORCL  " << true;
    // One colon and a slash is not the direct form, which separates host, port and service with
    // colons.
    QTest::newRow("ez connect") << "host:1521/ORCL" << false;
    QTest::newRow("alias") << "ORCL" << false;
    QTest::newRow("empty") << "" << false;
}

void TestConnect::directService()
{
    QFETCH(QString, service);
    QTEST(IsDirectService(service), "direct");
}

void TestConnect::userName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("plain") << "scott" << "SCOTT";
    QTest::newRow("trimmed") << "  scott " << "SCOTT";
    // Quotes keep the case and are sent along; without them the name is trimmed and upper-cased.
    QTest::newRow("quoted") << "\"Scott\"" << "\"Scott\"";
}

void TestConnect::userName()
{
    QFETCH(QString, typed);
    QTEST(NormalizeUserName(typed), "sent");
}

void TestConnect::wipePassword_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("after");
    // One star replaces each character, five for "tiger" and two for "pw", so the argument keeps
    // its length and the text around the password stays in place.
    QTest::newRow("full") << "scott/tiger@orcl" << "scott/*****@orcl";
    QTest::newRow("mode kept") << "sys/pw as sysdba" << "sys/** as sysdba";
    QTest::newRow("no service") << "scott/tiger" << "scott/*****";
    QTest::newRow("no password") << "scott@orcl" << "scott@orcl";
}

void TestConnect::wipePassword()
{
    QFETCH(QString, arg);
    // The function overwrites the characters where they stand, as it would in argv, so it gets a
    // writable buffer of its own. The byte array keeps its original length throughout.
    QByteArray bytes = arg.toLatin1();
    WipeCommandLinePassword(bytes.data());
    QTEST(QString::fromLatin1(bytes), "after");
}

void TestConnect::logo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("height");
    // The picture of 100 by 50 is scaled to a width of 54, which gives 54 * 50 / 100 = 27 for the
    // height. A height of 0 in the rows below means that no picture was loaded.
    QTest::newRow("bmp") << "logo.bmp" << QByteArray("BMP") << 27;
    QTest::newRow("jpg upper case") << "logo.JPG" << QByteArray("JPG") << 27;
    // The extension decides how the file is read, not its content. JPEG data under .jpeg is tried
    // as a bitmap and fails, just as bitmap data under .jpg does in the next row.
    QTest::newRow("jpeg is read as bitmap") << "logo.jpeg" << QByteArray("JPG") << 0;
    QTest::newRow("bmp named jpg") << "logo.jpg" << QByteArray("BMP") << 0;
}

void TestConnect::logo()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString file = m_dir->file(name);
    QVERIFY(img.save(file, format.constData()));
    const QImage scaled = ScaleLogo(LoadLogoPicture(file));
    QTEST(scaled.height(), "height");
    // A null image has width 0, so the width is checked only where a picture was loaded.
    if (!scaled.isNull())
        QCOMPARE(scaled.width(), 54);
}

// ---- logon on the embedded database ----------------------------------------------------------

void TestConnect::commandLineLogon()
{
    m_params = {QStringLiteral("scott/tiger@TESTDB")};
    int shown = 0;
    // Counts and cancels whatever dialog appears, so an unexpected one fails the test instead of
    // blocking it.
    SetDialogResponder([&](QDialog &) { ++shown; return int(mrCancel); });
    QCOMPARE(connect(), QStringLiteral("ok"));
    QCOMPARE(shown, 0);
    QVERIFY(m_session->Connected());
    QCOMPARE(m_session->Username(), QStringLiteral("SCOTT"));
    QCOMPARE(m_session->Server(), QStringLiteral("TESTDB"));
    QVERIFY(dlgConnect()->cbSavePassword->isChecked());
    // The argument held a password, so it was wiped, and exactly once. commandLineWithoutPassword
    // expects no wipe at all.
    QCOMPARE(m_wipes, 1);
    QVERIFY(!dlgConnect()->FirstShow());
    // The saved connection carries the password the user gave.
    QCOMPARE(m_dm->ProjGetSavedPassword(QStringLiteral("TESTDB"), QStringLiteral("SCOTT")), QStringLiteral("tiger"));

    // A second connect ignores the command line and shows the dialog.
    m_session->Disconnect();
    // m_params still holds the full logon, so "abort" together with one dialog shows that the
    // parameters were not used a second time.
    QCOMPARE(connect(), QStringLiteral("abort"));
    QCOMPARE(shown, 1);
    QVERIFY(!m_session->Connected());
}

void TestConnect::commandLineWithoutPassword()
{
    m_params = {QStringLiteral("scott@TESTDB")};
    // Starts with a text the field would not contain, so an empty result proves that the responder
    // ran and found the field empty.
    QString user, service, password = QStringLiteral("unset");
    SetDialogResponder([&](QDialog &d) {
        auto &c = static_cast<TdlgConnect &>(d);
        user = c.cmbUser->currentText();
        service = c.cmbConnect->currentText();
        password = c.edPassword->text();
        return int(mrCancel);
    });
    QCOMPARE(connect(), QStringLiteral("abort"));
    // The dialog shows the name as it was typed; upper-casing happens only at the logon.
    QCOMPARE(user, QStringLiteral("scott"));
    QCOMPARE(service, QStringLiteral("TESTDB"));
    QCOMPARE(password, QString());
    QCOMPARE(m_wipes, 0);
}

void TestConnect::userNormalisedAtLogon_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sessionUser");
    QTest::newRow("upper-cased") << "scott" << "tiger" << "SCOTT";
    QTest::newRow("quoted keeps case") << "\"Scott\"" << "mixed" << "Scott";
}

void TestConnect::userNormalisedAtLogon()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    m_params = {typed + QLatin1Char('/') + password + QStringLiteral("@TESTDB")};
    QCOMPARE(connect(), QStringLiteral("ok"));
    // Asks the server who is logged on. With "tiger" only SCOTT can get in and with "mixed" only
    // "Scott", so the two rows cannot be mistaken for each other.
    QTEST(sessionValue(*m_session, QStringLiteral("SELECT USER FROM DUAL")), "sessionUser");
}

void TestConnect::savedDescriptionKeptForTypedCase_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("command line") << true;
    QTest::newRow("typed in the dialog") << false;
}

// The entry saved for SCOTT keeps its description when the user writes the name in lower case.
void TestConnect::savedDescriptionKeptForTypedCase()
{
    QFETCH(bool, commandLine);
    // The entry is saved in upper case before the logon, as if left by an earlier session, with a
    // scheme, description and category that the new logon must not lose.
    TProjSession earlier;
    earlier.Server = QStringLiteral("TESTDB");
    earlier.Username = QStringLiteral("SCOTT");
    earlier.Connected = true;
    m_dm->ProjSaveConnection(earlier, QStringLiteral("Red"), QString(), QStringLiteral("Audit short desc"),
                             QStringLiteral("Team"), QString(), true, false);
    QString shown = QStringLiteral("<not shown>");
    QStringList told;
    if (commandLine) {
        m_params = {QStringLiteral("scott/tiger@TESTDB")};
    } else {
        // The responder also receives message boxes. Their texts are kept and answered with OK, so
        // an error box ends up in the failure text below.
        SetDialogResponder([&](QDialog &d) {
            auto *c = qobject_cast<TdlgConnect *>(&d);
            if (!c) {
                if (auto *box = qobject_cast<QMessageBox *>(&d))
                    told << box->text();
                return int(mrOk);
            }
            // Key clicks need a window that is really on screen, so the dialog is shown and waited
            // for before typing starts.
            c->show();
            if (!QTest::qWaitForWindowExposed(c))
                return int(mrCancel);
            QLineEdit *service = c->cmbConnect->lineEdit();
            // Selecting the old content first makes the typed text replace it. Real key events are
            // used so that the dialog reacts to each change as it does for a user.
            service->selectAll();
            QTest::keyClicks(service, QStringLiteral("TESTDB"));
            QLineEdit *user = c->cmbUser->lineEdit();
            user->selectAll();
            QTest::keyClicks(user, QStringLiteral("scott"));
            c->edPassword->selectAll();
            QTest::keyClicks(c->edPassword, QStringLiteral("tiger"));
            // Read before OK is pressed: the description must already have been found for "scott"
            // in lower case, although the entry was saved as SCOTT.
            shown = c->edShortDescription->text();
            QTest::mouseClick(c->btnOk, Qt::LeftButton);
            // OK takes effect from the event queue, as after a real click.
            QTest::qWaitFor([&] { return c->result() != 0; }, 5000);
            return c->result();
        });
    }
    const QString result = connect();
    QVERIFY2(result == QLatin1String("ok"), qPrintable(result + u' ' + told.join(u'|')));
    QCOMPARE(told, QStringList());
    QCOMPARE(m_session->Username(), QStringLiteral("SCOTT"));
    if (!commandLine)
        QCOMPARE(shown, QStringLiteral("Audit short desc"));
    QString scheme, logo, description, category, home;
    bool unicode = false;
    // A successful logon saves the connection again. Looking it up in upper case shows that this
    // updated the existing entry and kept its texts.
    QVERIFY(m_dm->ProjGetUserDefaults(QStringLiteral("TESTDB"), QStringLiteral("SCOTT"), scheme, logo, description,
                                      category, home, unicode));
    QCOMPARE(description, QStringLiteral("Audit short desc"));
    QCOMPARE(scheme, QStringLiteral("Red"));
    QCOMPARE(category, QStringLiteral("Team"));
}

void TestConnect::internalRefused()
{
    m_params = {QStringLiteral("INTERNAL/x@TESTDB")};
    // The text is the program's own advice and not an ORA error, and the session stays
    // unconnected.
    QCOMPARE(connect(), QStringLiteral("Cannot connect INTERNAL, please connect as SYS as SYSDBA"));
    QVERIFY(!m_session->Connected());
}

void TestConnect::sysSwitchesMode()
{
    TdlgConnect *d = dlgConnect();
    // Changing the text is enough to switch the mode, without a logon. The second half checks that
    // leaving SYS switches it back, so an ordinary user does not keep SYSDBA.
    d->cmbUser->setEditText(QStringLiteral("SYS"));
    QCOMPARE(d->cmbConnectMode->currentText(), QStringLiteral("as SYSDBA"));
    d->cmbUser->setEditText(QStringLiteral("SCOTT"));
    QCOMPARE(d->cmbConnectMode->currentText(), QStringLiteral("Normal"));
}

void TestConnect::wrongPassword()
{
    m_params = {QStringLiteral("scott/lion@TESTDB")};
    QCOMPARE(connect(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    QVERIFY(!m_session->Connected());
    // A refused password must not be stored with the connection.
    QVERIFY(m_dm->ProjGetSavedPassword(QStringLiteral("TESTDB"), QStringLiteral("SCOTT")).isEmpty());
}

void TestConnect::directModeNls_data()
{
    QTest::addColumn<QString>("nlsLang");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("territory");
    // The variable reads LANGUAGE_TERRITORY.CHARSET, and each part may be missing. A missing
    // charset leaves the option empty, while a missing language or territory leaves the session at
    // AMERICAN and AMERICA.
    QTest::newRow("german") << "GERMAN_GERMANY.WE8MSWIN1252" << "WE8MSWIN1252" << "GERMAN" << "GERMANY";
    QTest::newRow("lower case") << "german_austria" << "" << "GERMAN" << "AUSTRIA";
    QTest::newRow("no charset") << "AMERICAN_AMERICA" << "" << "AMERICAN" << "AMERICA";
    QTest::newRow("charset only") << ".AL32UTF8" << "AL32UTF8" << "AMERICAN" << "AMERICA";
    // A language containing a quote is left out and the session keeps AMERICAN, yet GERMANY still
    // arrives: the two parts are handled separately.
    QTest::newRow("quote not sent") << "GER'MAN_GERMANY" << "" << "AMERICAN" << "GERMANY";
}

void TestConnect::directModeNls()
{
    QFETCH(QString, nlsLang);
    // The variable has to be set before the logon, whose session settings are checked below.
    qputenv("NLS_LANG", nlsLang.toLocal8Bit());
    // The "embedded:" prefix makes this a Direct mode logon to the same database that plain TESTDB
    // reaches through the client; the Options() checks below confirm it.
    m_params = {QStringLiteral("scott/tiger@embedded:TESTDB")};
    QCOMPARE(connect(), QStringLiteral("ok"));
    QVERIFY(m_session->Options().Direct);
    QVERIFY(!m_session->Options().StatementCache);
    QTEST(m_session->Options().Charset, "charset");
    QTEST(sessionValue(*m_session, QStringLiteral("SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_LANGUAGE'")), "language");
    QTEST(sessionValue(*m_session, QStringLiteral("SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_TERRITORY'")), "territory");
}

void TestConnect::graceThroughClient()
{
    // Five days of grace remain; the number comes back in the message of the dialog.
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("EXPIRED(GRACE)"), 5);
    m_params = {QStringLiteral("alice/Secret1@TESTDB")};
    QString message, cancel;
    SetDialogResponder([&](QDialog &d) {
        auto &p = static_cast<TdlgPasswdExp &>(d);
        message = p.lblExpMessage->text();
        cancel = p.btnCancel->text();
        return int(mrCancel);
    });
    // Declining the change does not end the logon while the password is still valid. In
    // expiredCancel the same answer makes the logon fail, which is why the button reads "Later"
    // here and "Cancel" there.
    QCOMPARE(connect(), QStringLiteral("ok"));
    QCOMPARE(message, QStringLiteral("Your password will expire within 5 days."));
    QCOMPARE(cancel, QStringLiteral("Later"));
    QVERIFY(m_session->Connected());
    // The dialog has already told the user, so no information message may follow it.
    QVERIFY(m_info.isEmpty());
}

void TestConnect::graceInDirectMode()
{
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("EXPIRED(GRACE)"), 5);
    m_params = {QStringLiteral("alice/Secret1@embedded:TESTDB")};
    int dialogs = 0;
    SetDialogResponder([&](QDialog &) { ++dialogs; return int(mrCancel); });
    QCOMPARE(connect(), QStringLiteral("ok"));
    // Direct mode offers no password change: the user gets a plain message with the days left, and
    // the logon goes on.
    QCOMPARE(dialogs, 0);
    QCOMPARE(m_info, QStringList{QStringLiteral("Your password will expire in 5 days.")});
}

void TestConnect::expiredCancel()
{
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("EXPIRED"));
    m_params = {QStringLiteral("alice/Secret1@TESTDB")};
    QString message, cancel;
    SetDialogResponder([&](QDialog &d) {
        auto &p = static_cast<TdlgPasswdExp &>(d);
        message = p.lblExpMessage->text();
        cancel = p.btnCancel->text();
        return int(mrCancel);
    });
    // Once the password has expired, cancelling the change ends the logon with this error and
    // leaves the session unconnected.
    QCOMPARE(connect(), QStringLiteral("Expired password has not been changed."));
    QCOMPARE(message, QStringLiteral("Your password has expired."));
    QCOMPARE(cancel, QStringLiteral("Cancel"));
    QVERIFY(!m_session->Connected());
}

void TestConnect::expiredChange()
{
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("EXPIRED"));
    m_params = {QStringLiteral("alice/Secret1@TESTDB")};
    SetDialogResponder([&](QDialog &d) {
        auto &p = static_cast<TdlgPasswdExp &>(d);
        // New password and confirmation are set alike, so that OK can be accepted.
        p.edPassword->setText(QStringLiteral("Fresh2"));
        p.edPasswordConf->setText(QStringLiteral("Fresh2"));
        return int(mrOk);
    });
    QCOMPARE(connect(), QStringLiteral("ok"));
    QVERIFY(m_session->Connected());
    // The new password must arrive in four places: the session, the account on the server, the
    // saved connection and the dialog's own field. A stale copy in one of them would fail at the
    // next logon.
    QCOMPARE(m_session->Password(), QStringLiteral("Fresh2"));
    QCOMPARE(sessionValue(*m_session, QStringLiteral("SELECT ACCOUNT_STATUS FROM USER_USERS")), QStringLiteral("OPEN"));
    QCOMPARE(m_dm->ProjGetSavedPassword(QStringLiteral("TESTDB"), QStringLiteral("ALICE")), QStringLiteral("Fresh2"));
    QCOMPARE(dlgConnect()->edPassword->text(), QStringLiteral("Fresh2"));
    // The new password is the one the server knows now.
    m_session->Disconnect();
    m_session->SetPassword(QStringLiteral("Fresh2"));
    m_session->Connect();
    QVERIFY(m_session->Connected());
    // ALICE lives in the shared database and init() resets only her status, so the password is put
    // back for the tests that log on with Secret1 after this one.
    m_session->ChangePassword(QStringLiteral("Secret1"));
}

void TestConnect::expiredDirectModeRaises()
{
    oda::embedded::SetAccountStatus(QStringLiteral("TESTDB"), QStringLiteral("ALICE"), QStringLiteral("EXPIRED"));
    m_params = {QStringLiteral("alice/Secret1@embedded:TESTDB")};
    int dialogs = 0;
    SetDialogResponder([&](QDialog &) { ++dialogs; return int(mrCancel); });
    // Direct mode cannot lead into the change dialog, so the server's error reaches the caller
    // unchanged and no dialog appears.
    QCOMPARE(connect(), QStringLiteral("ORA-28001: the password has expired"));
    QCOMPARE(dialogs, 0);
}

// The tests create real widgets and therefore need the full application object, unlike a test of
// plain text files.
QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
