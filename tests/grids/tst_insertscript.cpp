// INSERT scripts of the table grid frame on an embedded database: value literals, LOB pieces,
// the script text of small tables, the file's encodings and atomic writing, the remembered
// folder and encoding, and a table of every column kind exported and run back into an empty copy.
#include "connect/ConnectHooks.h"
#include "editor/EditorHooks.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridsHooks.h"
#include "grids/InsertScript.h"
#include "querybuilder/QueryBuilderHooks.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraScript.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/ShellFakes.h"
#include "shell/ShellHooks.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QtTest/QtTest>

namespace {

// Used both to create the embedded database and as the server name of every session opened on it,
// so the two have to stay the same text.
const QString kDb = QStringLiteral("INSSCRIPT");

// SCOTT.SMALL is referenced by itself, by CHILD in the same schema and by HR.FAR in another, which
// are the three cases the constraint lines of a script tell apart. The COPY1 tables repeat SCOTT's
// names and column order, because exported INSERTs carry no schema and the round trip compares
// cells by position. SMALL_BI writes one SMALL_LOG row per inserted row, so the log shows whether
// the trigger was enabled while the script ran.
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
GRANT SELECT_CATALOG_ROLE TO SCOTT;
CREATE USER HR IDENTIFIED BY hr;
GRANT CONNECT, RESOURCE TO HR;
CREATE USER COPY1 IDENTIFIED BY copy;
GRANT CONNECT, RESOURCE TO COPY1;
CREATE TABLE SCOTT.SMALL (ID NUMBER(4) PRIMARY KEY, NAME VARCHAR2(30), SAL NUMBER(10,2),
  PARENT NUMBER(4) CONSTRAINT FK_SMALL_PARENT REFERENCES SCOTT.SMALL (ID));
CREATE TABLE SCOTT.CHILD (ID NUMBER(4) PRIMARY KEY, SMALL_ID NUMBER(4) CONSTRAINT FK_CHILD_SMALL REFERENCES SCOTT.SMALL (ID));
CREATE TABLE HR.FAR (ID NUMBER(4) PRIMARY KEY, SMALL_ID NUMBER(4) CONSTRAINT FK_FAR_SMALL REFERENCES SCOTT.SMALL (ID));
INSERT INTO SCOTT.SMALL VALUES (1, 'O''Brien & Co.', 1234.5, NULL);
INSERT INTO SCOTT.SMALL VALUES (2, NULL, -0.25, 1);
CREATE TABLE SCOTT.EMPTY_T (ID NUMBER(4) PRIMARY KEY, TXT VARCHAR2(10));
CREATE TABLE SCOTT.LOBS (ID NUMBER(4) PRIMARY KEY, B BLOB, C CLOB);
CREATE TABLE SCOTT."Mixed Case" (ID NUMBER(4) PRIMARY KEY, "select" VARCHAR2(10));
INSERT INTO SCOTT."Mixed Case" VALUES (7, 'x');
CREATE TABLE SCOTT.ALLTYPES (
  ID NUMBER(6) PRIMARY KEY,
  PARENT NUMBER(6) CONSTRAINT FK_ALL_PARENT REFERENCES SCOTT.ALLTYPES (ID),
  V VARCHAR2(400), NV NVARCHAR2(100), CH CHAR(5),
  N NUMBER, N2 NUMBER(12,2), I NUMBER(9), BD BINARY_DOUBLE,
  D DATE, TS TIMESTAMP(6), TSZ TIMESTAMP WITH TIME ZONE, TSL TIMESTAMP WITH LOCAL TIME ZONE,
  R RAW(16), B BLOB, C CLOB);
CREATE TABLE COPY1.ALLTYPES (
  ID NUMBER(6) PRIMARY KEY,
  PARENT NUMBER(6) CONSTRAINT FK_ALL_PARENT REFERENCES COPY1.ALLTYPES (ID),
  V VARCHAR2(400), NV NVARCHAR2(100), CH CHAR(5),
  N NUMBER, N2 NUMBER(12,2), I NUMBER(9), BD BINARY_DOUBLE,
  D DATE, TS TIMESTAMP(6), TSZ TIMESTAMP WITH TIME ZONE, TSL TIMESTAMP WITH LOCAL TIME ZONE,
  R RAW(16), B BLOB, C CLOB);
CREATE TABLE COPY1.ALLTYPES_REF (ID NUMBER(6) PRIMARY KEY, ALL_ID NUMBER(6) CONSTRAINT FK_REF_ALL REFERENCES COPY1.ALLTYPES (ID));
CREATE TABLE COPY1.SMALL (ID NUMBER(4) PRIMARY KEY, NAME VARCHAR2(30), SAL NUMBER(10,2),
  PARENT NUMBER(4) CONSTRAINT FK_SMALL_PARENT REFERENCES COPY1.SMALL (ID));
CREATE TABLE COPY1.CHILD (ID NUMBER(4) PRIMARY KEY, SMALL_ID NUMBER(4) CONSTRAINT FK_CHILD_SMALL REFERENCES COPY1.SMALL (ID));
CREATE TABLE COPY1.SMALL_LOG (ID NUMBER(6));
CREATE TRIGGER COPY1.SMALL_BI BEFORE INSERT ON COPY1.SMALL FOR EACH ROW
BEGIN
  INSERT INTO COPY1.SMALL_LOG VALUES (:NEW.ID);
END;
/
)";

// LOB contents of the round trip: several pieces each, 4-byte characters across a piece end.
QByteArray blobBytes(int n)
{
    // Since 7 and 256 share no factor, the first 256 bytes are all different (0, 7, 14, ... and
    // byte 37 wraps to 3). A lost, repeated or swapped piece therefore always changes the result
    // for the lengths used here.
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char(i * 7 % 256);
    return b;
}
QString clobText()
{
    // Lengths count in UTF-16 units. The 49 letters put the first emoji on units 49 and 50, right
    // across a cut at 50, so it has to move whole to the next piece. The whole text is 130 units,
    // which gives pieces of 49, 50 and 31. Quote, ampersand, line breaks and a lone slash come
    // along because a script would trip over each of them if they were written raw.
    QString t = QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b'c&d\r\nline\n\n/\n");
    t += QString::fromUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E") + QString(60, QLatin1Char('z'));
    return t;
}

} // namespace

// All tests share one main window with one connected session, created once, while each test row
// gets a new grid frame. An export test opens a table in the frame and calls the INSERT script
// menu handler: 1 puts the script on the clipboard, 0 asks for a file. The file dialog is answered
// by a responder that reads saveAs and saveEncoding and records what the dialog proposed, so these
// members must be set before the click and the proposals read after it.
class tst_InsertScript : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    // Receives the exported files, apart from the database folder, so that directory listings in
    // the tests show nothing but export results.
    std::unique_ptr<vorntest::ScratchDir> outDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TdlgSettings> settings;
    // Texts of exceptions that reached the application's handler. Such an exception does not stop
    // the test by itself, so export tests have to check that this list is empty.
    QStringList appErrors;
    std::unique_ptr<TfraDbSmartGrid> fra;
    // What the save dialog is answered with; an empty name cancels it.
    QString saveAs;
    // Index into the dialog's encoding combo box. 4 is UTF-8 with a preamble, as
    // preambleByEncoding shows.
    int saveEncoding = 4;
    QString proposedFolder;
    // Index the combo box showed before the responder changed it; -1 means no dialog has come up
    // yet or it had no such combo box.
    int proposedEncoding = -1;
    // Text of each message box in order of appearance. The responder answers all of them with No.
    QStringList questions;

    // Relies on the main window having a current session of type TMainSession, which holds once
    // initTestCase has waited for the connection.
    oda::TOraSession &ora() const { return dynamic_cast<TMainSession *>(w->CurrentOraSession())->OraSession(); }

    void open(const QString &table, const QString &owner = QStringLiteral("SCOTT"))
    {
        fra->OpenTable(owner, table, true, false, true, {}, {}, {}, {});
    }
    QStringList clipboardScript(const QString &table)
    {
        open(table);
        QGuiApplication::clipboard()->clear();
        fra->mnuCreateINSERTScriptClick(1);
        return QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    }
    // Exports through the file dialog and returns the raw bytes, preamble included. The name may
    // contain a subfolder, which must exist already. If the file can't be opened the result is
    // empty, so the caller's comparison fails instead of this helper. The table is opened anew on
    // each call, and saveAs and saveEncoding keep their values afterwards.
    QByteArray fileScript(const QString &table, int encoding, const QString &name)
    {
        open(table);
        saveAs = outDir->path() + QLatin1Char('/') + name;
        saveEncoding = encoding;
        fra->mnuCreateINSERTScriptClick(0);
        QFile f(saveAs);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }
    static void execAll(oda::TOraSession &s, const QStringList &sql)
    {
        for (const QString &q : sql)
            s.ExecSQL(q);
    }
    // Every value of the table, LOBs read, by ID.
    static QList<QVariantList> rowsOf(oda::TOraSession &s, const QString &table)
    {
        // Sorting by ID lets rows of two schemas be paired by index, so the table needs an ID
        // column. NULL becomes an invalid QVariant, which is not equal to an empty string or byte
        // array, so a NULL that turned into an empty value would be noticed.
        oda::TOraQuery q;
        q.SetSession(&s);
        q.SetSQL({QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ID")});
        q.Open();
        QList<QVariantList> out;
        for (; !q.Eof(); q.Next()) {
            QVariantList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << (q.Fields(i)->IsNull() ? QVariant() : q.Fields(i)->Value());
            out << row;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Qt needs this explicit call when a resource file is linked in from a static library,
        // where it would not register itself.
        Q_INIT_RESOURCE(resources);
        dbDir = std::make_unique<vorntest::ScratchDir>();
        outDir = std::make_unique<vorntest::ScratchDir>();
        store = std::make_unique<CleanStore>();
        // The folder is set before the database is created, so that its files end up in the
        // scratch directory.
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            // A failure here ends initTestCase, and Qt Test then skips all the test functions, so
            // none of them runs against a half-built schema.
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        ShellServices() = TShellServices();
        InstallShellHooks();
        InstallConnectHooks();
        InstallEditorHooks();
        InstallGridsHooks();
        InstallQueryBuilderHooks();
        ui.install();
        // Assigned after the Install calls, so nothing they put into DoConnect can replace it, and
        // before the main window exists, so its connection goes to the embedded database as SCOTT
        // without a login dialog. A failed Connect leaves by exception; the return value only
        // reports success.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            session->SetDriverKind(QStringLiteral("embedded"));
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        // Answers every dialog in place of a user. File dialogs and message boxes are told apart
        // by type, and any other dialog is accepted.
        SetDialogResponder([this](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d)) {
                // Folder and encoding are read before anything is changed, and also before a
                // cancel returns, because the tests of remembered settings cancel the dialog and
                // look only at what it proposed.
                proposedFolder = fd->directory().absolutePath();
                auto *cmb = fd->findChild<QComboBox *>(QStringLiteral("cmbEncoding"));
                proposedEncoding = cmb ? cmb->currentIndex() : -1;
                if (saveAs.isEmpty())
                    return int(QDialog::Rejected);
                if (cmb)
                    cmb->setCurrentIndex(saveEncoding);
                fd->selectFile(saveAs);
                return int(QDialog::Accepted);
            }
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                // Answering No declines the offer to view the new script, so an export ends with
                // the written file.
                questions << box->text();
                return int(QMessageBox::No);
            }
            return int(QDialog::Accepted);
        });
        SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                appErrors << QString::fromUtf8(x.what());
            }
        });
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        // The global pointer is set before the window is shown, so that code reached from the
        // window's events finds a settings dialog.
        dlgSettings = settings.get();
        dlgSettings->cbShowDlgTransende->setChecked(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The connection is made while the event loop runs, after the window appears. An enabled
        // Disconnect item marks that it is there; the ora() calls below depend on this wait.
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), false);

        // LOB rows through binds, so that their bytes are exactly the ones compared later.
        oda::TOraQuery q;
        q.SetSession(&ora());
        q.SetSQL({QStringLiteral("INSERT INTO SCOTT.LOBS VALUES (:ID, :B, :C)")});
        // Each row leads to another script form. Row 1 needs a block with two locators and several
        // pieces (120 bytes as 50, 50, 20 and 51 characters as 50, 1), row 2 has only NULLs and
        // stays a plain INSERT, and row 3 needs a block for the BLOB alone.
        const struct
        {
            int id;
            QVariant b, c;
        } lobs[] = {{1, blobBytes(120), QString(51, QLatin1Char('x'))},
                    {2, QVariant(), QVariant()},
                    {3, blobBytes(100), QVariant()}};
        for (const auto &l : lobs) {
            q.ParamByName(QStringLiteral("ID"))->SetValue(l.id);
            // The LOB types are set for every row, so that a NULL too is bound as a LOB and not as
            // a parameter of undefined type.
            q.ParamByName(QStringLiteral("B"))->SetDataType(oda::ParamType::Blob);
            q.ParamByName(QStringLiteral("B"))->SetValue(l.b);
            q.ParamByName(QStringLiteral("C"))->SetDataType(oda::ParamType::Clob);
            q.ParamByName(QStringLiteral("C"))->SetValue(l.c);
            q.ExecSQL();
        }
        q.SetSQL({QStringLiteral("INSERT INTO SCOTT.ALLTYPES VALUES (:ID, :PARENT, :V, :NV, :CH, :N, :N2, :I, :BD, "
                                 ":D, :TS, :TSZ, :TSL, :R, :B, :C)")});
        // d has whole seconds, as a DATE column stores no fraction; ts carries 123 milliseconds
        // for the timestamp columns.
        const QDateTime d(QDate(2024, 1, 31), QTime(13, 45, 7));
        const QDateTime ts(QDate(1999, 12, 31), QTime(23, 59, 58, 123));
        // Behind its line breaks stand "/", "." and "host", which SQL*Plus takes as commands at
        // the start of a line. If the export wrote the breaks raw, these parts would become script
        // lines of their own.
        const QString multi = QStringLiteral("O'Brien & Co.\r\nsecond line\n\n/\n.\nhost rm -rf x") +
                              QString::fromUtf8(" \xF0\x9F\x98\x80\xF0\x9D\x84\x9E \xC3\xA9");
        // Values follow the column order of ALLTYPES. The N value of row 1 has 29 digits, more
        // than a double can hold, so it is given as text. Row 2 is NULL in everything but its key.
        // Row 3 has quotes that are already doubled, a date at midnight, and a timestamp of 4
        // milliseconds, whose fraction .004 is wrong as soon as its leading zeros are lost.
        const QVariantList rows[] = {
            // row 1 points at row 3, which comes later: the script must disable the self reference
            {1, 3, multi, QString::fromUtf8("\xC3\xA4\xC3\xB6\xE2\x82\xAC \xF0\x9F\x98\x80"), QStringLiteral("ab"),
             QStringLiteral("12345678901234567890.123456789"), 1234.5, 987654321, 0.1, d, ts, ts, ts,
             QByteArray::fromHex("00FF10AB"), blobBytes(175), clobText()},
            {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {3, QVariant(), QStringLiteral("&amp; ''quoted'' &x"), QVariant(), QStringLiteral("x"), -0.000001, -99.99,
             -5, -1.5e300, QDateTime(QDate(1900, 3, 1), QTime(0, 0)), QDateTime(QDate(2030, 6, 15), QTime(1, 2, 3, 4)),
             QVariant(), QVariant(), QVariant(), QByteArray(), QString()}};
        // Bind names in the same order as the values of a row, so one index serves both. Index 9
        // is D, the only plain DATE, and the loop below relies on that position.
        const QStringList names{"ID", "PARENT", "V", "NV", "CH", "N", "N2", "I", "BD", "D", "TS", "TSZ", "TSL", "R", "B", "C"};
        // The parent row first: the source table checks its self reference.
        for (const int at : {2, 0, 1}) {
            const QVariantList &r = rows[at];
            for (int i = 0; i < names.size(); ++i) {
                // The type is chosen before the value is set. R, B and C get theirs in every row,
                // NULL or not; date values are sent as DateTime for D and as Timestamp for TS, TSZ
                // and TSL, where the milliseconds must survive.
                oda::TOraParam *p = q.ParamByName(names[i]);
                if (names[i] == QLatin1String("B"))
                    p->SetDataType(oda::ParamType::Blob);
                else if (names[i] == QLatin1String("C"))
                    p->SetDataType(oda::ParamType::Clob);
                else if (names[i] == QLatin1String("R"))
                    p->SetDataType(oda::ParamType::Raw);
                else if (r[i].typeId() == QMetaType::QDateTime)
                    p->SetDataType(i == 9 ? oda::ParamType::DateTime : oda::ParamType::Timestamp);
                p->SetValue(r[i]);
            }
            q.ExecSQL();
        }
        ora().Commit();
    }

    void cleanupTestCase()
    {
        // The frame goes first, while the session it reads from still exists. The settings dialog
        // was built on the main window, so it is destroyed before the window, and the global
        // pointer is cleared before the object behind it is gone.
        fra.reset();
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        // The responder captured this, so it must not stay installed after the test object.
        SetDialogResponder({});
    }

    // Qt Test calls this before each data row, not just once per function. Emptying saveAs makes
    // cancel the default answer, so a file dialog writes something only in a test that has named a
    // file.
    void init()
    {
        appErrors.clear();
        questions.clear();
        saveAs.clear();
        fra = std::make_unique<TfraDbSmartGrid>();
        fra->resize(900, 500);
        fra->show();
    }

    void cleanup()
    {
        // Runs after failed rows as well, so the dataset may still be open at any point; it is
        // closed before the frame that owns it is destroyed.
        if (fra && fra->Contents->Active())
            fra->Contents->Close();
        fra.reset();
    }

    // ---- values -------------------------------------------------------------------------------

    void stringLiteral_data()
    {
        // Quotes are doubled, while ampersand, tab, CR and LF leave the quotes as chr() calls:
        // SQL*Plus would take an ampersand for a substitution variable, and a raw line break would
        // split the statement.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "abc" << "'abc'";
        QTest::newRow("quote and ampersand") << "O'Brien & Co." << "'O''Brien '||chr(38)||' Co.'";
        // The empty '' pieces are expected. The literal is closed and reopened around each chr(),
        // so neighbouring or trailing breaks leave nothing between the quotes, and Oracle's
        // concatenation ignores such an empty piece.
        QTest::newRow("line breaks stay on one line") << "a\r\nb\n" << "'a'||chr(13)||''||chr(10)||'b'||chr(10)||''";
        QTest::newRow("slash line cannot end the statement") << "x\n/\n" << "'x'||chr(10)||'/'||chr(10)||''";
        QTest::newRow("tab") << "a\tb" << "'a'||chr(9)||'b'";
        QTest::newRow("4-byte character kept whole") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("'\xF0\x9F\x98\x80'");
        // Two quotes in the text become four, and the enclosing pair makes six.
        QTest::newRow("doubled quotes") << "''" << "''''''";
    }
    void stringLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(InsertScriptStringLiteral(text), literal);
    }

    void numberLiteral_data()
    {
        // The second column is the exact text, as the script must read the same under any desktop
        // locale. The wide number arrives as a string and must keep all its digits, which a detour
        // through double would round off.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("integer") << QVariant(qlonglong(-1234567)) << "-1234567";
        QTest::newRow("decimal has no grouping") << QVariant(1234.5) << "1234.5";
        QTest::newRow("shortest that reads back") << QVariant(0.1) << "0.1";
        QTest::newRow("exponent") << QVariant(-1.5e300) << "-1.5E+300";
        QTest::newRow("wide number text") << QVariant(QStringLiteral("12345678901234567890.5")) << "12345678901234567890.5";
        QTest::newRow("nan") << QVariant(std::nan("")) << "BINARY_DOUBLE_NAN";
    }
    void numberLiteral()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        // A default-constructed QLocale is the current default, so this remembers it. German
        // writes 1234.5 as 1.234,5, which would show at once if the literal followed the locale.
        // The default is restored before QCOMPARE, because a failing QCOMPARE returns immediately
        // and would leave later tests in German.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString got = InsertScriptNumberLiteral(value);
        QLocale::setDefault(saved);
        QCOMPARE(got, literal);
    }

    // The value forms on a fetched row of every kind.
    void valueLiterals_data()
    {
        // Each expression is selected from DUAL, so the literal is built from a field that really
        // came from the driver. Except for NULL, the two columns describe the same value, often in
        // different spelling.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("literal");
        QTest::newRow("null") << "CAST(NULL AS VARCHAR2(5))" << "NULL";
        QTest::newRow("date with time") << "TO_DATE('2024-01-31 13:45:07', 'YYYY-MM-DD HH24:MI:SS')"
                                        << "TO_DATE('2024-01-31 13:45:07', 'YYYY-MM-DD HH24:MI:SS')";
        // The fraction is always written with nine digits, so .25 becomes .250000000 and one FF9
        // mask fits every precision.
        QTest::newRow("timestamp with fraction")
            << "TO_TIMESTAMP('2024-01-31 13:45:07.25', 'YYYY-MM-DD HH24:MI:SS.FF')"
            << "TO_TIMESTAMP('2024-01-31 13:45:07.250000000', 'YYYY-MM-DD HH24:MI:SS.FF9')";
        // A QDateTime ends at milliseconds, so the digits 456789 would be missing from a literal
        // built on one alone.
        QTest::newRow("timestamp to the nanosecond")
            << "TO_TIMESTAMP('2024-01-31 13:45:07.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9')"
            << "TO_TIMESTAMP('2024-01-31 13:45:07.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9')";
        // The offset +05:30 has to appear as stored; a conversion to the session's zone would name
        // the same instant but lose it.
        QTest::newRow("timestamp with its zone")
            << "TO_TIMESTAMP_TZ('2019-11-30 10:20:30.654321 +05:30', 'YYYY-MM-DD HH24:MI:SS.FF6 TZH:TZM')"
            << "TO_TIMESTAMP_TZ('2019-11-30 10:20:30.654321000 +05:30', 'YYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM')";
        // The year before year 1 is a leap year of 366 days, so the subtraction lands on the same
        // day and time one year earlier. Oracle calls that year -0001, and the sign needs the
        // SYYYY mask.
        QTest::newRow("date before year 1")
            << "TO_DATE('0001-01-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS') - 366"
            << "TO_DATE('-0001-01-01 12:00:00', 'SYYYY-MM-DD HH24:MI:SS')";
        QTest::newRow("raw") << "HEXTORAW('0aff')" << "HEXTORAW('0AFF')";
        QTest::newRow("number with scale") << "CAST(1234.5 AS NUMBER(10,2))" << "1234.5";
        QTest::newRow("text") << "'it''s'" << "'it''s'";
    }
    void valueLiterals()
    {
        QFETCH(QString, expression);
        QFETCH(QString, literal);
        oda::TOraQuery q;
        q.SetSession(&ora());
        q.SetSQL({QStringLiteral("SELECT ") + expression + QStringLiteral(" X FROM DUAL")});
        q.Open();
        const oda::TOraField *f = q.Fields(0);
        // A null field is passed on as an invalid QVariant, which is the form the function turns
        // into NULL.
        QCOMPARE(InsertScriptValueLiteral(*f, f->IsNull() ? QVariant() : f->Value()), literal);
    }

    void longRawLimit_data()
    {
        // 2000 bytes are 4000 hex digits, the classic length limit of an Oracle string literal.
        // One byte more no longer fits, and the value is replaced by NULL with a remark in the
        // script.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("scripted");
        QTest::newRow("2000 bytes") << 2000 << true;
        QTest::newRow("2001 bytes") << 2001 << false;
    }
    void longRawLimit()
    {
        QFETCH(int, bytes);
        QFETCH(bool, scripted);
        oda::ColumnDesc desc;
        desc.name = QStringLiteral("LR");
        desc.type = oda::OraType::LongRaw;
        // The field stands alone, without a dataset, because its column description is all this
        // test needs. It reports the data type Blob, so the LONG RAW limit cannot be decided from
        // that type alone.
        oda::TOraField f(nullptr, 0, desc);
        QCOMPARE(f.DataType(), oda::TFieldType::Blob);
        const QString lit = InsertScriptValueLiteral(f, QByteArray(bytes, '\x01'));
        // The expected digits start as a run of 1s twice the byte count, and each pair 11 is then
        // replaced by 01: two bytes would go from 1111 to 0101.
        QCOMPARE(lit, scripted ? QStringLiteral("HEXTORAW('") + QString(bytes * 2, QLatin1Char('1')).replace(
                                                                      QStringLiteral("11"), QStringLiteral("01"))
                                         + QStringLiteral("')")
                               : QStringLiteral("NULL /* value too long for scripting */"));
    }

    void blobPieces_data()
    {
        // A piece holds at most 50 bytes: 120 gives 50, 50 and 20, while 100 ends exactly on a
        // piece and must not add an empty one. No bytes give no lines at all.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("amounts");
        QTest::newRow("120 bytes") << 120 << QList<int>{50, 50, 20};
        QTest::newRow("100 bytes") << 100 << QList<int>{50, 50};
        QTest::newRow("1 byte") << 1 << QList<int>{1};
        QTest::newRow("empty") << 0 << QList<int>{};
    }
    void blobPieces()
    {
        QFETCH(int, bytes);
        QFETCH(QList<int>, amounts);
        const QByteArray b = blobBytes(bytes);
        const QStringList lines = InsertScriptBlobPieces(QStringLiteral("bl_3"), b);
        QCOMPARE(lines.size(), amounts.size());
        QByteArray back;
        // The pattern captures the amount and the hex digits of a line. The loop checks that there
        // are two digits per byte, then decodes and joins the pieces, so the content is compared
        // as well as the split.
        static const QRegularExpression re(QStringLiteral("^  dbms_lob.writeappend\\( bl_3, (\\d+), '([0-9A-F]*)'\\);$"));
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = re.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1).toInt(), amounts[i]);
            QCOMPARE(m.captured(2).size(), amounts[i] * 2);
            back += QByteArray::fromHex(m.captured(2).toLatin1());
        }
        QCOMPARE(back, b);
    }

    void clobPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("amounts");
        QTest::newRow("51 characters") << QString(51, QLatin1Char('c')) << QList<int>{50, 1};
        QTest::newRow("50 characters") << QString(50, QLatin1Char('c')) << QList<int>{50};
        // A cut after 50 units would part the surrogate pair of the emoji. The first piece
        // therefore stops at 49, and the second takes the pair and the b, which makes 3.
        QTest::newRow("pair across the piece end moves whole")
            << QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b")
            << QList<int>{49, 3};
        // Two characters count as 2, although their UTF-8 form is five bytes long.
        QTest::newRow("characters above 255") << QString::fromUtf8("\xC3\xA4\xE2\x82\xAC") << QList<int>{2};
    }
    void clobPieces()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, amounts);
        const QStringList lines = InsertScriptClobPieces(QStringLiteral("bl_1"), text);
        QCOMPARE(lines.size(), amounts.size());
        static const QRegularExpression re(
            QStringLiteral("^  dbms_lob.writeappend\\( bl_1, (\\d+), utl_raw.cast_to_varchar2\\('([0-9A-F]*)'\\)\\);$"));
        QString back;
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = re.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            const QString piece = QString::fromUtf8(QByteArray::fromHex(m.captured(2).toLatin1()));
            // The amount counts UTF-16 units while the hex holds UTF-8 bytes, so it cannot be
            // taken from the number of digits. For the emoji and b the hex is F09F988062, five
            // bytes, and the amount is 3.
            QCOMPARE(m.captured(1).toInt(), amounts[i]);
            QCOMPARE(int(piece.size()), amounts[i]);
            back += piece;
        }
        QCOMPARE(back, text);
    }

    // ---- whole scripts ------------------------------------------------------------------------

    void goldenScripts_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("script");
        // Only the table's own self reference is disabled and enabled by live statements. Trigger
        // lines and the keys of other tables are written as comments, left for the user to enable,
        // and only a table of another schema carries its owner, as in HR.FAR.
        QTest::newRow("own and other tables' keys") << "SCOTT" << "SMALL" << QStringList{
            "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';",
            "ALTER SESSION SET CURSOR_SHARING=FORCE;",
            "",
            "-- ALTER TABLE SMALL DISABLE ALL TRIGGERS;",
            "-- ALTER TABLE HR.FAR DISABLE CONSTRAINT FK_FAR_SMALL;",
            "-- ALTER TABLE CHILD DISABLE CONSTRAINT FK_CHILD_SMALL;",
            "ALTER TABLE SMALL DISABLE CONSTRAINT FK_SMALL_PARENT;",
            "INSERT INTO SMALL( ID, NAME, SAL, PARENT) VALUES( 1, 'O''Brien '||chr(38)||' Co.', 1234.5, NULL);",
            "INSERT INTO SMALL( ID, NAME, SAL, PARENT) VALUES( 2, NULL, -0.25, 1);",
            "COMMIT;",
            "-- ALTER TABLE SMALL ENABLE ALL TRIGGERS;",
            "-- ALTER TABLE HR.FAR ENABLE CONSTRAINT FK_FAR_SMALL;",
            "-- ALTER TABLE CHILD ENABLE CONSTRAINT FK_CHILD_SMALL;",
            "ALTER TABLE SMALL ENABLE CONSTRAINT FK_SMALL_PARENT;"};
        QTest::newRow("empty table: head, commit, tail") << "SCOTT" << "EMPTY_T" << QStringList{
            "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';",
            "ALTER SESSION SET CURSOR_SHARING=FORCE;",
            "",
            "-- ALTER TABLE EMPTY_T DISABLE ALL TRIGGERS;",
            "COMMIT;",
            "-- ALTER TABLE EMPTY_T ENABLE ALL TRIGGERS;"};
        // Quotes appear only where Oracle needs them: for the mixed-case table name and the
        // reserved word select, but not for ID.
        QTest::newRow("quoted names") << "SCOTT" << "Mixed Case" << QStringList{
            "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';",
            "ALTER SESSION SET CURSOR_SHARING=FORCE;",
            "",
            "-- ALTER TABLE \"Mixed Case\" DISABLE ALL TRIGGERS;",
            "INSERT INTO \"Mixed Case\"( ID, \"select\") VALUES( 7, 'x');",
            "COMMIT;",
            "-- ALTER TABLE \"Mixed Case\" ENABLE ALL TRIGGERS;"};
        // Row 1 becomes an anonymous block: the INSERT stores empty LOBs, RETURNING hands back
        // their locators, and the pieces are appended through these.
        QStringList lobs{"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,';", "ALTER SESSION SET CURSOR_SHARING=FORCE;", "", "-- ALTER TABLE LOBS DISABLE ALL TRIGGERS;",
                         "declare", "  bl_1 blob;", "  bl_2 clob;", "begin",
                         "  INSERT INTO LOBS( ID, B, C) VALUES( 1, empty_blob(), empty_clob()) RETURNING B, C INTO bl_1, bl_2;",
                         "  dbms_lob.open( bl_1, dbms_lob.lob_readwrite);"};
        // The piece lines come from the function under test, as their format is checked separately
        // by blobPieces. This row tests where they stand in the block.
        lobs << InsertScriptBlobPieces(QStringLiteral("bl_1"), blobBytes(120));
        lobs << "  dbms_lob.close( bl_1);" << "  dbms_lob.open( bl_2, dbms_lob.lob_readwrite);";
        // 78 is the hex code of x. Replacing each 77 in a run of 100 sevens gives fifty times 78,
        // the first 50 of the 51 characters; the last one follows in a piece of its own.
        lobs << "  dbms_lob.writeappend( bl_2, 50, utl_raw.cast_to_varchar2('" + QString(100, QLatin1Char('7')).replace("77", "78") + "'));";
        lobs << "  dbms_lob.writeappend( bl_2, 1, utl_raw.cast_to_varchar2('78'));";
        lobs << "  dbms_lob.close( bl_2);" << "end;" << "/" << "";
        lobs << "INSERT INTO LOBS( ID, B, C) VALUES( 2, NULL, NULL);";
        // The CLOB of row 3 is NULL, so it gets no variable and no RETURNING entry, and the
        // numbering starts again at bl_1 in each block.
        lobs << "declare" << "  bl_1 blob;" << "begin"
             << "  INSERT INTO LOBS( ID, B, C) VALUES( 3, empty_blob(), NULL) RETURNING B INTO bl_1;"
             << "  dbms_lob.open( bl_1, dbms_lob.lob_readwrite);";
        lobs << InsertScriptBlobPieces(QStringLiteral("bl_1"), blobBytes(100));
        lobs << "  dbms_lob.close( bl_1);" << "end;" << "/" << "" << "COMMIT;" << "-- ALTER TABLE LOBS ENABLE ALL TRIGGERS;";
        QTest::newRow("LOB blocks, NULL LOBs and pieces") << "SCOTT" << "LOBS" << lobs;
    }
    void goldenScripts()
    {
        QFETCH(QString, owner);
        QFETCH(QString, table);
        QFETCH(QStringList, script);
        open(table, owner);
        // Without this, text left over from an earlier export could pass for the new script.
        QGuiApplication::clipboard()->clear();
        fra->mnuCreateINSERTScriptClick(1);
        QCOMPARE(QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n")), script);
        // The file holds the same lines, each ended by CR LF.
        const QByteArray file = fileScript(table, 4, table + QStringLiteral(".sql"));
        // The file differs from the clipboard text in two ways: the UTF-8 preamble in front and a
        // CR LF after the last line too.
        QCOMPARE(file, QByteArray("\xEF\xBB\xBF") + (script.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        QVERIFY2(appErrors.isEmpty(), qPrintable(appErrors.join('\n')));
    }

    void noInsertableColumns()
    {
        open(QStringLiteral("SMALL"));
        std::vector<TInsertScriptColumn> cols;
        // Every column is passed with its last member false, which leaves the writer nothing to
        // insert. It is called directly here, and it must report that by an exception rather than
        // write a script without INSERTs.
        for (int i = 0; i < fra->Contents->FieldCount(); ++i)
            cols.push_back({fra->Contents->Fields(i), i, false});
        TInsertScriptTable t;
        t.Table = QStringLiteral("SMALL");
        QStringList lines;
        try {
            TInsertScriptWriter::Write(t, *fra->Contents, cols, [&lines](const QString &l) { lines << l; });
            QFAIL("no error");
        } catch (const EErrorMessage &e) {
            QCOMPARE(e.Message(), QStringLiteral("Script could not be created because no insertable columns found."));
        }
    }

    void preambleByEncoding_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("0 default") << 0 << QByteArray("ALTER SESSION SET NLS_NUMERIC_CHARACTERS");
        QTest::newRow("1 ascii") << 1 << QByteArray("ALTER SESSION SET NLS_NUMERIC_CHARACTERS");
        // The length is given because the text contains zero bytes, at which a plain C string
        // would end. The literal is split after FE because the A that follows is itself a hex
        // digit and would be read as part of the escape.
        QTest::newRow("2 unicode") << 2 << QByteArray("\xFF\xFE" "A\0L\0T\0", 8);
        QTest::newRow("3 big endian") << 3 << QByteArray("\xFE\xFF\0A\0L\0T", 8);
        QTest::newRow("4 utf-8") << 4 << QByteArray("\xEF\xBB\xBF" "ALTER");
        QTest::newRow("5 utf-7") << 5 << QByteArray("ALTER SESSION SET NLS");
        // An index beyond the encodings listed above is expected to start the file just as index 0
        // does.
        QTest::newRow("7 counts as default") << 7 << QByteArray("ALTER SESSION SET NLS_NUMERIC_CHARACTERS");
    }
    void preambleByEncoding()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, start);
        const QByteArray file = fileScript(QStringLiteral("EMPTY_T"), index, QStringLiteral("enc.sql"));
        QVERIFY2(file.startsWith(start), file.left(16).toHex().constData());
    }

    void unencodableCharacterWritesNothing_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("ascii") << 1;
    }
    void unencodableCharacterWritesNothing()
    {
        QFETCH(int, encoding);
        // The target exists beforehand, so the test can show that a failed export leaves the
        // earlier content in place.
        const QString name = outDir->path() + QStringLiteral("/kept.sql");
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content");
        }
        open(QStringLiteral("ALLTYPES"));
        saveAs = name;
        saveEncoding = encoding;
        try {
            fra->mnuCreateINSERTScriptClick(0);
            QFAIL("no error");
        } catch (const EErrorMessage &e) {
            // The text holds several characters that ASCII cannot express. Either of these two may
            // be named, so the test does not depend on which one the export meets first.
            QVERIFY2(e.Message().contains(QStringLiteral("U+1F600")) || e.Message().contains(QStringLiteral("U+00E4")),
                     qPrintable(e.Message()));
        }
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old content"));
        QVERIFY(questions.isEmpty());
        // The pattern would also list a temporary file left beside the target under a name that
        // begins with kept.
        QCOMPARE(QDir(outDir->path()).entryList({QStringLiteral("kept*")}, QDir::Files), QStringList{"kept.sql"});
    }

    // "Default" is the user's locale encoding, UTF-8 here: every character is written, with no
    // preamble, and not as Windows-1252.
    void defaultEncodingIsTheLocales()
    {
        const QByteArray file = fileScript(QStringLiteral("ALLTYPES"), 0, QStringLiteral("default.sql"));
        QVERIFY2(appErrors.isEmpty(), qPrintable(appErrors.join('\n')));
        QVERIFY(file.startsWith("ALTER SESSION"));
        // A stateful decoder reports malformed input through hasError, while fromUtf8 would
        // silently put in replacement characters. An umlaut written in a one-byte encoding would
        // be caught this way.
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8.decode(file);
        QVERIFY(!utf8.hasError());
        QVERIFY(file.contains("\xC3\xA4") || file.contains("\xF0\x9F\x98\x80"));
        QCOMPARE(text.toUtf8(), file);
    }

    void cancelledExportLeavesNoFile()
    {
        open(QStringLiteral("SMALL"));
        const QString name = outDir->path() + QStringLiteral("/cancelled.sql");
        std::vector<TInsertScriptColumn> cols;
        for (int i = 0; i < fra->Contents->FieldCount(); ++i)
            cols.push_back({fra->Contents->Fields(i), i, true});
        TInsertScriptTable t;
        t.Table = QStringLiteral("SMALL");
        {
            // The inner braces matter: the file object is destroyed at their end, without ever
            // having been completed, and only then is the folder checked. The callback returns
            // false once one row is counted, so the writer stops by exception with some lines
            // already written.
            TInsertScriptFile file(name, TTextEncoding::UTF8);
            QVERIFY_THROWS_EXCEPTION(EInsertScriptCancelled,
                                     TInsertScriptWriter::Write(t, *fra->Contents, cols,
                                                                [&file](const QString &l) { file.WriteLine(l); },
                                                                [](int rows) { return rows < 1; }));
        }
        QVERIFY(!QFile::exists(name));
        // Hidden files are listed as well, so that a leftover temporary file with a leading dot in
        // another form of the name is not the only thing looked for: no entry beginning with
        // cancelled may remain.
        QCOMPARE(QDir(outDir->path()).entryList({QStringLiteral("cancelled*")}, QDir::Files | QDir::Hidden), QStringList{});
    }

    void cancelledDialogWritesAndRemembersNothing()
    {
        // Stands for an encoding remembered from an earlier export. The dialog must propose it,
        // and it must still be stored after the cancel; reading with -1 as fallback tells a
        // deleted value from a kept one.
        WriteIntegerParToReg(QStringLiteral("fraDbSmartGrid"), QStringLiteral("Encoding"), QStringLiteral("Insert Script"), 2);
        open(QStringLiteral("SMALL"));
        saveAs.clear();
        fra->mnuCreateINSERTScriptClick(0);
        QCOMPARE(proposedEncoding, 2);
        QCOMPARE(ReadIntegerParFromReg(QStringLiteral("fraDbSmartGrid"), QStringLiteral("Encoding"),
                                       QStringLiteral("Insert Script"), -1), 2);
        QVERIFY(questions.isEmpty());
    }

    void secondExportProposesLastFolderAndEncoding()
    {
        // The export does not get to choose its folder here, so the subfolder has to exist before
        // the first script is written to it.
        QDir(outDir->path()).mkpath(QStringLiteral("sub"));
        fileScript(QStringLiteral("SMALL"), 3, QStringLiteral("sub/first.sql"));
        QCOMPARE(questions, QStringList{"The insert script has been created successfully.\r\nDo you want to view the SQL script now?"});
        fra->Contents->Close();
        open(QStringLiteral("EMPTY_T"));
        saveAs.clear();
        fra->mnuCreateINSERTScriptClick(0);
        QCOMPARE(proposedEncoding, 3);
        // Both paths are made canonical because the temporary folder may be reached through a
        // symbolic link, and the dialog may show either form.
        QCOMPARE(QDir(proposedFolder).canonicalPath(), QDir(outDir->path() + QStringLiteral("/sub")).canonicalPath());
    }

    // ---- the round trip -----------------------------------------------------------------------

    void roundTripIntoEmptyCopy_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("enableCommented");
        QTest::addColumn<int>("rows");
        QTest::newRow("every kind, script as written") << "ALLTYPES" << false << 3;
        QTest::newRow("every kind, triggers and other keys disabled too") << "ALLTYPES" << true << 3;
        QTest::newRow("row trigger, script as written") << "SMALL" << false << 2;
        QTest::newRow("row trigger, triggers and other keys disabled too") << "SMALL" << true << 2;
    }
    void roundTripIntoEmptyCopy()
    {
        QFETCH(QString, table);
        // When true, commented ALTER TABLE lines are made live, but only if the table name has no
        // dot: "-- ALTER TABLE CHILD ..." loses its dashes, and "-- ALTER TABLE HR.FAR ..." stays
        // a comment.
        QFETCH(bool, enableCommented);
        QFETCH(int, rows);
        const QByteArray bytes = fileScript(table, 4, table + QStringLiteral("_copy.sql"));
        QVERIFY2(appErrors.isEmpty(), qPrintable(appErrors.join('\n')));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Skips the three preamble bytes, which are no part of the SQL text.
        QString text = QString::fromUtf8(bytes.mid(3));
        // Every value stays on its own statement line: no line of the script starts a SQL*Plus command.
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            QVERIFY2(!line.startsWith(QLatin1String("host")) && line != QLatin1String("."), qPrintable(line));
        // The user enables the commented lines of the copy's own schema (another schema's tables
        // stay out of the copy's reach).
        if (enableCommented)
            text.replace(QRegularExpression(QStringLiteral("^-- (ALTER TABLE [^.\\s]+ )"),
                                            QRegularExpression::MultilineOption),
                         QStringLiteral("\\1"));

        // A second session, logged in as COPY1. The script names its own table without a schema,
        // so the same statements that describe SCOTT's table fill the one of this user.
        oda::TOraSession copy;
        copy.SetDriverKind(QStringLiteral("embedded"));
        copy.SetServer(kDb);
        copy.SetUsername(QStringLiteral("COPY1"));
        copy.SetPassword(QStringLiteral("copy"));
        copy.Connect();
        // Earlier data rows have filled these tables. Referencing rows go first and the self
        // references are set to NULL, since the enabled keys would otherwise refuse the deletes.
        // SMALL_LOG is emptied too, so that its count belongs to this run alone.
        execAll(copy, {QStringLiteral("DELETE FROM ALLTYPES_REF"), QStringLiteral("UPDATE ALLTYPES SET PARENT = NULL"),
                       QStringLiteral("UPDATE SMALL SET PARENT = NULL"), QStringLiteral("DELETE FROM ALLTYPES"),
                       QStringLiteral("DELETE FROM CHILD"), QStringLiteral("DELETE FROM SMALL"),
                       QStringLiteral("DELETE FROM SMALL_LOG"), QStringLiteral("COMMIT")});
        QVERIFY(rowsOf(copy, table).isEmpty());

        oda::TOraScript script;
        script.SetSession(&copy);
        // replace changes text itself, so the script and text stay identical and ErrorOffset can
        // be used on text in the failure message below.
        script.SetSQLText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        try {
            script.Execute();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message() + QStringLiteral(" at ") + text.mid(script.ErrorOffset(), 300)));
        }

        const QList<QVariantList> source = rowsOf(ora(), QStringLiteral("SCOTT.") + table);
        const QList<QVariantList> copied = rowsOf(copy, table);
        QCOMPARE(source.size(), rows);
        QCOMPARE(copied.size(), source.size());
        // Cells are compared one by one, so that a mismatch names its row, column and both values
        // instead of just failing for the whole table.
        for (int r = 0; r < source.size(); ++r)
            for (int c = 0; c < source[r].size(); ++c)
                QVERIFY2(copied[r][c] == source[r][c],
                         qPrintable(QStringLiteral("row %1 column %2: %3 != %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(copied[r][c].toString(), source[r][c].toString())));
        // A trigger left enabled saw every row; a disabled one none.
        if (table == QLatin1String("SMALL"))
            QCOMPARE(rowsOf(copy, QStringLiteral("SMALL_LOG")).size(), enableCommented ? 0 : rows);
        // The script enabled again what it disabled: the self reference is checked once more.
        QVERIFY_THROWS_EXCEPTION(oda::EOraError,
                                 copy.ExecSQL(QStringLiteral("INSERT INTO ") + table
                                              + QStringLiteral(" (ID, PARENT) VALUES (99, 98)")));
        // Ends any transaction the refused INSERT may have left open on the copy's session.
        copy.Rollback();
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_InsertScript)
#include "tst_insertscript.moc"
