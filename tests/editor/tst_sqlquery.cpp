// The result frame on the real main window, logged on to an embedded database: status texts,
// column widths, the updating-table guess, live result sets, server sorting, LOB commands,
// descriptions, non-blocking runs, and the enabled state of the navigation actions.
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "connect/UtilsOracle.h"
#include "editor/SqlQuery.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/syntax/SyntaxMemo.h"
#include "connect/ConnectHooks.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/base/GlobalData.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/ShellFakes.h"
#include "shell/base/Utils.h"

#include "editor/BreakExec.h"
#include "editor/Editor.h"
#include "editor/MemoEdit.h"
#include "shell/base/UtilsRegistry.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QCheckBox>
#include <QToolButton>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest/QtTest>

namespace {

// Name under which initTestCase creates the embedded database, and the server name the DoConnect
// hook logs on to. Both uses have to agree, or the main window finds no fixture to connect to.
const QString kDb = QStringLiteral("RESULTDB");

// Script run once when the database is created. Its rows are the expected numbers of the tests
// below: EMP in EMPNO order is SMITH 7369, ALLEN 7499, WARD 7521, KING 7839; DUP has no key and
// holds (1, 'x') twice; LOBS has one row whose LOBs are null. A row or column added here shifts
// row counts, key lists and descriptions in many places.
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  SAL NUMBER(7,2) DEFAULT 100,
  LONGTEXT VARCHAR2(60)
);
COMMENT ON COLUMN SCOTT.EMP.ENAME IS 'Name of the employee';
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 5000, NULL);
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 800, NULL);
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 1600, NULL);
INSERT INTO SCOTT.EMP VALUES (7521, 'WARD', 1250, NULL);
CREATE TABLE SCOTT.DUP (A NUMBER, B VARCHAR2(5));
INSERT INTO SCOTT.DUP VALUES (1, 'x');
INSERT INTO SCOTT.DUP VALUES (1, 'x');
INSERT INTO SCOTT.DUP VALUES (2, 'y');
CREATE TABLE SCOTT.LOBS (ID NUMBER PRIMARY KEY, B BLOB, R RAW(16), C CLOB);
INSERT INTO SCOTT.LOBS (ID) VALUES (1);
CREATE TABLE SCOTT.NUMS (N NUMBER);
CREATE TABLE SCOTT.SEM (A VARCHAR2(10 CHAR), B VARCHAR2(10 BYTE), N NVARCHAR2(5), C CHAR(5));
INSERT INTO SCOTT.SEM VALUES ('a', 'b', 'n', 'ab');
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME FROM SCOTT.EMP;
CREATE SEQUENCE SCOTT.SEQ1;
CREATE OR REPLACE FUNCTION SCOTT.DOUBLE_IT(P_VALUE IN NUMBER) RETURN NUMBER IS
BEGIN
  RETURN P_VALUE * 2;
END;
/
CREATE OR REPLACE PACKAGE SCOTT.PKG IS
  FUNCTION F1(A IN NUMBER) RETURN VARCHAR2;
  PROCEDURE P1(B IN VARCHAR2, C OUT NUMBER);
END;
/
CREATE OR REPLACE PACKAGE BODY SCOTT.PKG IS
  FUNCTION F1(A IN NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'x'; END;
  PROCEDURE P1(B IN VARCHAR2, C OUT NUMBER) IS BEGIN C := 1; END;
END;
/
)";

QStringList FieldNames(oda::TOraDataSet &ds)
{
    return ds.FieldNames();
}

} // namespace

// All tests share one database, one logged-on main window and one result frame, and QtTest calls
// the slots in the order they are declared. A statement leaves its result, page and settings in
// the frame, so a test runs its own statement first and puts back what it changed beyond that. Row
// changes stay uncommitted and are rolled back in cleanup(), which is why checks read them on the
// same session.
class tst_SqlQuery : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    // Created on the main window and therefore released before it: declared after w, it is
    // destroyed first, and cleanupTestCase resets the two in the same order. dlgSettings points at
    // this object without owning it.
    std::unique_ptr<TdlgSettings> settings;
    QStringList appErrors;

    // The session of the main window. The frame's query sees rows changed through it without a
    // commit, and rolling it back undoes what the frame posted. The cast result is used unchecked,
    // so the window must already be logged on; initTestCase waits for that.
    oda::TOraSession &ora() const
    {
        return dynamic_cast<TMainSession *>(w->CurrentOraSession())->OraSession();
    }
    TfrmSqlQuery *frame() const { return frmSqlQuery; }

    // Runs a statement in the frame with no editor behind it: mark 0 and a null memo. Errors leave
    // as exceptions, so a test that expects a failure calls ShowToSql itself and reads the offsets
    // there.
    void run(const QString &sql, int *offset = nullptr)
    {
        int off = -1, eol = -1;
        frame()->ShowToSql(sql, off, eol, 0, nullptr);
        if (offset)
            *offset = off;
    }
    // Reads one value beside the frame, so the result set under test stays open. It sees posted
    // but uncommitted changes, which lets a test check what reached the table.
    QString scalar(const QString &sql) { return SelectSingleValue(sql); }

private slots:
    // The order matters: the driver and the database must exist before the window is shown,
    // because the window logs on through the DoConnect hook, and the frame is created after the
    // logon. A failure here makes QtTest skip the test functions.
    void initTestCase()
    {
        // Registers the compiled-in resources by hand, which Qt needs when they are linked from a
        // static library, where nothing else would pull them in.
        Q_INIT_RESOURCE(resources);
        dbDir = std::make_unique<vorntest::ScratchDir>();
        store = std::make_unique<CleanStore>();
        // Set before CreateDatabase, so that the database files land in the scratch folder.
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        // Starts from an empty service table, then lets the program fill in its hooks. The test's
        // own DoConnect is assigned after that, so that InstallHooks can't overwrite it.
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui.install();
        // Logs on with the fixture's user instead of asking for a logon. A failed Connect leaves
        // as an exception; true is returned after it has come back.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            session->SetDriverKind(QStringLiteral("embedded"));
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        // Default answer for dialogs raised during the tests: tick each check box and confirm. The
        // responder is global, so a test that installs another one has to replace it again before
        // its locals go out of scope.
        SetDialogResponder([](QDialog &d) {
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = settings.get();
        // The transaction-end question is answered elsewhere; here every statement is kept.
        dlgSettings->cbShowDlgTransende->setChecked(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The logon may finish after the show, so the menu item is polled; it being enabled is the
        // sign that a session is there for ora() to return.
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        CreateSqlQueryFrame();
        QVERIFY(frame());
        // Collects errors that reach the application's handler as texts instead of letting them
        // open a message box. The Oracle error is caught first to take its own Message().
        SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const oda::EOraError &x) {
                appErrors << x.Message();
            } catch (const std::exception &x) {
                appErrors << QString::fromUtf8(x.what());
            }
        });
    }

    // Tears down in dependency order: roll back while the session exists, delete the frame while
    // the window is still there, clear the global settings pointer before its object goes, then
    // drop the window.
    void cleanupTestCase()
    {
        // A rollback that fails, for instance after a lost session, must not keep the teardown
        // below from running.
        try {
            ora().Rollback();
        } catch (...) {
        }
        delete frmSqlQuery.data();
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        SetDialogResponder({});
    }

    // Runs before each test and each data row. The page chosen by the previous test stays in the
    // shared frame, and commands such as ExcelExport depend on it, so the grid page is brought
    // back here. Replacing OpenWith also drops a callback that holds references to a finished
    // test's locals.
    void init()
    {
        appErrors.clear();
        frame()->pcView->setCurrentWidget(frame()->tsGridView);
        // No desktop program is started from the tests.
        frame()->OpenWith = [](const QString &) {};
    }

    // Undoes posted rows and plain DML after each test and data row, so the next one finds four
    // EMP rows and three DUP rows again, even when a check failed halfway.
    void cleanup()
    {
        try {
            ora().Rollback();
        } catch (...) {
        }
    }

    // ---- reached through the main window ---------------------------------------------------

    void frameDockedInMainWindow()
    {
        QDockWidget *dock = w->DockPanelSqlQuery();
        QCOMPARE(dock->widget(), static_cast<QWidget *>(frame()));
        QCOMPARE(dock->windowTitle(), QStringLiteral("SQL Query Result Set"));
        // Hidden first, so that the dock being visible afterwards can be credited to ShowToSql.
        dock->hide();
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP ORDER BY EMPNO"));
        QTRY_VERIFY(dock->isVisible());
        QCOMPARE(frame()->GridSqlResult->model()->rowCount(), 4);
        QCOMPARE(frame()->GridSqlResult->column(1).caption, QStringLiteral("ENAME"));
        // The panel shows the current record and the row count: record 1 of the four EMP rows.
        QCOMPARE(w->StatusPanelText(5), QStringLiteral("#1 / 4 rows"));
        // A second call keeps the one frame.
        TfrmSqlQuery *before = frame();
        CreateSqlQueryFrame();
        QCOMPARE(frame(), before);
    }

    // ---- widgets made when first needed -----------------------------------------------------

    // The frame's widgets by name, with what each is.
    static QList<QPair<QString, QString>> viewNames()
    {
        // Object name paired with the class name as metaObject()->className() spells it, namespace
        // included. viewsWaitForTheFirstStatement uses the list twice: no name may be found before
        // the first statement, and each must be found with this class after it.
        return {{"plUpdating", "QWidget"},         {"btnFirst", "QToolButton"},
                {"btnExcel", "QToolButton"},       {"cmbUpdatingTable", "QComboBox"},
                {"cmbKeyFields", "QComboBox"},     {"btnReQuery", "QPushButton"},
                {"cbInMemory", "QCheckBox"},       {"pcView", "QTabWidget"},
                {"tsGridView", "QWidget"},         {"tsRecordView", "QWidget"},
                {"tsTextView", "QWidget"},         {"GridSqlResult", "vgrid::DataGrid"},
                {"VerticalGrid", "vgrid::RecordView"}, {"pMenuResultset", "QMenu"},
                {"pMenuBlob", "QMenu"},            {"TimerShowHint", "QTimer"},
                {"TimerHideHint", "QTimer"},       {"cxHintStyleController", "vgrid::HintWindow"}};
    }

    // The constructor makes just the query, the data source and the actions; the widgets follow
    // with the first ShowToSql. The test uses a frame of its own, since the shared one had its
    // widgets built by an earlier statement.
    void viewsWaitForTheFirstStatement()
    {
        // As at start-up: on a dock that stays hidden.
        QDockWidget dock;
        // Owned by the dock once setWidget is called, so it goes with the dock at the end of the
        // function and needs no delete.
        auto *f = new TfrmSqlQuery(&dock);
        dock.setWidget(f);
        // Gives anything the constructor may have queued its chance to run, so that the check for
        // missing widgets isn't made too early.
        QCoreApplication::processEvents();
        QVERIFY(!f->ViewsBuilt());
        QVERIFY(f->findChildren<QWidget *>().isEmpty());
        for (const auto &[name, kind] : viewNames())
            QVERIFY2(!f->findChild<QObject *>(name), qPrintable(name));
        // What the rest of the program reaches from the start is there.
        QCOMPARE(f->objectName(), QStringLiteral("frmSqlQuery"));
        QCOMPARE(f->findChild<oda::TSmartQuery *>(QStringLiteral("SqlQuery")), f->SqlQuery);
        QCOMPARE(f->findChild<vgrid::OdaGridSource *>(QStringLiteral("srcSqlQuery")), f->srcSqlQuery);
        QCOMPARE(f->findChild<QAction *>(QStringLiteral("actExcel")), f->actExcel);
        QVERIFY(f->actions().contains(f->actExcel));
        QVERIFY(!f->actFirst->isEnabled());
        QVERIFY(!f->actInsertBlank->isEnabled());
        QVERIFY(f->actReport->isEnabled());
        QVERIFY(f->OpenWith && f->AskFileName);

        int off = -1, eol = -1;
        f->ShowToSql(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP ORDER BY EMPNO"), off, eol, 0, nullptr);
        QVERIFY(f->ViewsBuilt());
        for (const auto &[name, kind] : viewNames()) {
            QObject *o = f->findChild<QObject *>(name);
            QVERIFY2(o, qPrintable(name));
            QCOMPARE(QString::fromLatin1(o->metaObject()->className()), kind);
        }
        QCOMPARE(f->findChild<QObject *>(QStringLiteral("GridSqlResult")), static_cast<QObject *>(f->GridSqlResult));
        QCOMPARE(f->findChild<QObject *>(QStringLiteral("pcView")), static_cast<QObject *>(f->pcView));
        QCOMPARE(f->GridSqlResult->model()->rowCount(), 4);
        QCOMPARE(f->GridSqlResult->column(1).caption, QStringLiteral("ENAME"));
        // Row 0 is the lowest EMPNO, 7369, hence SMITH.
        QCOMPARE(f->GridSqlResult->model()->index(0, 1).data().toString(), QStringLiteral("SMITH"));
        QCOMPARE(f->pcView->currentWidget(), static_cast<QWidget *>(f->tsGridView));
        QCOMPARE(f->pcView->count(), 3);
        QCOMPARE(f->pcView->tabText(1), QStringLiteral("Record View"));
        // Qt reads a single ampersand in a button text as a shortcut marker, so the literal one is
        // doubled; the user sees "Apply & request live result set".
        QCOMPARE(f->btnReQuery->text(), QStringLiteral("Apply && request live result set"));
        QVERIFY(f->btnReQuery->isEnabled());
        QCOMPARE(f->cmbUpdatingTable->currentText(), QStringLiteral("SCOTT.EMP"));
        QVERIFY(f->GridSqlResult->options().filterRowVisible);
        QVERIFY(!f->GridSqlResult->options().builtInHints);
        QVERIFY(f->actNext->isEnabled());
        QVERIFY(f->btnExcel->isEnabled());
        // The text page's editor is still null after a statement. It exists once that page has
        // been opened, as actionsFollowTheFrame relies on.
        QVERIFY(!f->fraEditorTextView);
    }

    // Shows that building the widgets during the first show gives the same frame as building them
    // beforehand. Two frames in docks of equal size are compared widget by widget in class, name,
    // visibility, enabled state and geometry.
    void viewsMadeOnShowAsBeforeIt()
    {
        // One frame shows before anything else reads it, the other has its widgets by then.
        QDockWidget early, late;
        auto *shown = new TfrmSqlQuery(&early);
        early.setWidget(shown);
        auto *made = new TfrmSqlQuery(&late);
        late.setWidget(made);
        // Forces the widgets into being while this frame is still hidden; the other frame is left
        // to make its own when its dock is shown.
        made->EnsureViews();
        QVERIFY(!shown->ViewsBuilt());
        for (QDockWidget *d : {&early, &late}) {
            d->resize(900, 400);
            d->show();
        }
        QVERIFY(shown->ViewsBuilt());
        // Visible at once, as children that existed before the show.
        QVERIFY(shown->plUpdating->isVisible());
        QVERIFY(shown->GridSqlResult->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        QVERIFY(QTest::qWaitForWindowExposed(&late));
        QCoreApplication::processEvents();
        const QList<QWidget *> a = shown->findChildren<QWidget *>(), b = made->findChildren<QWidget *>();
        // Checked first because the loop below indexes both lists with one counter.
        QCOMPARE(a.size(), b.size());
        // findChildren walks the object tree in creation order, so equal indexes pair up the same
        // widget as long as both frames build in the same order. A difference shows up as a
        // mismatch in the name and class text.
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString what = a[i]->objectName() + QLatin1Char(' ') + QString::fromLatin1(a[i]->metaObject()->className());
            QCOMPARE(what, b[i]->objectName() + QLatin1Char(' ') + QString::fromLatin1(b[i]->metaObject()->className()));
            QVERIFY2(a[i]->isVisible() == b[i]->isVisible(), qPrintable(what));
            QVERIFY2(a[i]->isEnabled() == b[i]->isEnabled(), qPrintable(what));
            // Hidden parts (the tab bar's scroll buttons) keep whatever a hidden layout gave them.
            if (a[i]->isVisible())
                QVERIFY2(a[i]->geometry() == b[i]->geometry(), qPrintable(what));
        }
    }

    void gridHintsFollowTheSettingAtStart_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("frame's hints") << true;
        QTest::newRow("grid's own tooltips") << false;
    }
    // The setting and builtInHints are opposites: with the setting on, the frame shows its own
    // hints and the grids must keep theirs off. The value is flipped between constructor and
    // EnsureViews, so a frame that read it only when building the views would give the wrong
    // result in both rows.
    void gridHintsFollowTheSettingAtStart()
    {
        QFETCH(bool, atStart);
        const QString dc = QStringLiteral("Data Contents"), key = QStringLiteral("ShowLookupTooltips");
        WriteBoolParToReg(QStringLiteral("Shared"), dc, key, atStart);
        auto f = std::make_unique<TfrmSqlQuery>();
        // A change after the frame was made waits for the next start, as when the grids came
        // with the frame.
        WriteBoolParToReg(QStringLiteral("Shared"), dc, key, !atStart);
        f->EnsureViews();
        // Put back to true before the checks, because a failing QCOMPARE returns at once and would
        // leave the flipped value for later tests.
        WriteBoolParToReg(QStringLiteral("Shared"), dc, key, true);
        QCOMPARE(f->GridSqlResult->options().builtInHints, !atStart);
        QCOMPARE(f->VerticalGrid->recordModel()->builtInHints(), !atStart);
    }

    // ---- status texts -----------------------------------------------------------------------

    void rowsProcessedText_data()
    {
        // A negative count means unknown and gives no text at all, while 0 has a sentence of its
        // own and 1 takes the singular. The trailing blank separates the text from the elapsed
        // time that follows it in the status bar.
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << "";
        QTest::newRow("none") << qint64(0) << "No Rows processed. ";
        QTest::newRow("one") << qint64(1) << "1 Row processed. ";
        QTest::newRow("seven") << qint64(7) << "7 Rows processed. ";
    }
    void rowsProcessedText()
    {
        QFETCH(qint64, rows);
        QFETCH(QString, text);
        QCOMPARE(RowsProcessedText(rows), text);
    }

    void statusAfterStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("update of no row") << "UPDATE SCOTT.EMP SET SAL = SAL WHERE EMPNO = -1" << "No Rows processed. ";
        QTest::newRow("update of one row") << "UPDATE SCOTT.EMP SET SAL = SAL WHERE EMPNO = 7839" << "1 Row processed. ";
        // CONNECT BY LEVEL <= 7 on DUAL yields the rows 1 to 7, so the insert reports seven.
        QTest::newRow("insert of seven rows")
            << "INSERT INTO SCOTT.NUMS SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 7" << "7 Rows processed. ";
        QTest::newRow("delete of four rows") << "DELETE FROM SCOTT.EMP" << "4 Rows processed. ";
        // A block has no row count to report, though its update touches four rows. The prefix is
        // empty, so the status must consist of the elapsed time alone.
        QTest::newRow("PL/SQL block") << "BEGIN UPDATE SCOTT.EMP SET SAL = SAL; END;" << "";
    }
    void statusAfterStatement()
    {
        QFETCH(QString, sql);
        QFETCH(QString, prefix);
        run(sql);
        const QString status = w->StatusMessageText();
        // Anchored at both ends and applied to what remains after the prefix, so extra text fails.
        // "7 Rows processed. 0.012 secs elapsed." passes: the prefix is cut off and "0.012 secs
        // elapsed." is matched with exactly three decimals.
        static const QRegularExpression elapsed(QStringLiteral("^\\d+\\.\\d{3} secs elapsed\\.$"));
        QVERIFY2(status.startsWith(prefix), qPrintable(status));
        QVERIFY2(elapsed.match(status.mid(prefix.size())).hasMatch(), qPrintable(status));
        // A statement that is no query leaves "Apply" off: re-querying would run it again.
        QVERIFY(!frame()->btnReQuery->isEnabled());
    }

    void failedStatementGivesOffset_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("offset");
        // Offsets count from zero: "SELECT * FROM " is 14 characters long, so 14 is the S of
        // SCOTT.NOPE.
        QTest::newRow("unknown table") << "SELECT * FROM SCOTT.NOPE" << 14;
        // The error lies behind the last character, and the offset is then the length of the text,
        // 13, so a caller can still place the cursor there.
        QTest::newRow("error past the end") << "SELECT * FROM" << 13;
    }
    void failedStatementGivesOffset()
    {
        QFETCH(QString, sql);
        QFETCH(int, offset);
        int off = -1, eol = -1;
        // The offsets are output arguments and must be filled in even though the call ends in an
        // exception; both start at -1 to show that they were written.
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, frame()->ShowToSql(sql, off, eol, 0, nullptr));
        QCOMPARE(eol, 0);
        QVERIFY(off <= sql.size());
        QCOMPARE(off, offset);
    }

    // ---- columns ----------------------------------------------------------------------------

    void displayWidths_data()
    {
        // The width is no plain cap. Text lengths of 10 and 50 are taken as they are, 3 is raised
        // to 8, 60 drops to 40 and 400 to 250. Numbers and timestamps get 180 and memos 250
        // although their lengths are far smaller or zero. The type travels as int and is cast back
        // in displayWidths.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::newRow("string 10") << int(oda::TFieldType::String) << 10 << 10;
        QTest::newRow("string 50") << int(oda::TFieldType::String) << 50 << 50;
        QTest::newRow("string 60") << int(oda::TFieldType::String) << 60 << 40;
        QTest::newRow("string 400") << int(oda::TFieldType::String) << 400 << 250;
        QTest::newRow("string 3") << int(oda::TFieldType::String) << 3 << 8;
        QTest::newRow("wide string 90") << int(oda::TFieldType::WideString) << 90 << 60;
        QTest::newRow("memo") << int(oda::TFieldType::Memo) << 0 << 250;
        QTest::newRow("wide memo") << int(oda::TFieldType::WideMemo) << 0 << 250;
        QTest::newRow("timestamp") << int(oda::TFieldType::Timestamp) << 11 << 180;
        QTest::newRow("number") << int(oda::TFieldType::Number) << 22 << 180;
        QTest::newRow("date") << int(oda::TFieldType::DateTime) << 7 << 8;
        QTest::newRow("raw 300") << int(oda::TFieldType::VarBytes) << 300 << 250;
    }
    void displayWidths()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, width);
        QCOMPARE(ResultFieldDisplayWidth(oda::TFieldType(type), length), width);
    }

    void fieldsOfAResult()
    {
        // The join has no condition: four EMP rows times one LOBS row. It brings text, number and
        // RAW columns together in one result.
        run(QStringLiteral("SELECT EMPNO, ENAME, LONGTEXT, R FROM SCOTT.EMP, SCOTT.LOBS"));
        oda::TSmartQuery *q = frame()->SqlQuery;
        QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->DisplayWidth(), 10);
        QCOMPARE(q->FieldByName(QStringLiteral("LONGTEXT"))->DisplayWidth(), 40);
        QCOMPARE(q->FieldByName(QStringLiteral("EMPNO"))->DisplayWidth(), 180);
        // Each field's tag carries its column index in units of 4096. The integer division ignores
        // whatever is kept below that, so column 2 passes with any tag from 8192 to 12287.
        for (int i = 0; i < q->FieldCount(); ++i)
            QCOMPARE(q->Fields(i)->Tag() / 4096, i);
        QVERIFY(q->FieldByName(QStringLiteral("R"))->ReadOnly());
        QCOMPARE(frame()->GridSqlResult->column(2).caption, QStringLiteral("LONGTEXT"));
    }

    // ---- updating table --------------------------------------------------------------------

    void updatingTableGuess_data()
    {
        // The guess works on the statement text alone. It drops the alias, upper-cases the name
        // and keeps the owner if one is written. Where there is no single local table, as with a
        // link, an inline view or a missing name, it gives an empty text, which means no table is
        // proposed for editing.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::newRow("owner and alias") << "SELECT * FROM scott.emp e" << "SCOTT.EMP";
        QTest::newRow("plain") << "select ename from emp where empno = 1" << "EMP";
        QTest::newRow("database link") << "SELECT * FROM emp@lnk" << "";
        QTest::newRow("inline view") << "SELECT * FROM (SELECT * FROM emp) x" << "";
        QTest::newRow("no table") << "SELECT 1 FROM" << "";
    }
    void updatingTableGuess()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(GuessUpdatingTable(sql), table);
    }

    // ShowToSql fills both boxes itself: the table from the statement text, the key from the
    // primary key PK_EMP.
    void updatingTableAndKeyFilled()
    {
        run(QStringLiteral("SELECT * FROM scott.emp e"));
        QCOMPARE(frame()->cmbUpdatingTable->currentText(), QStringLiteral("SCOTT.EMP"));
        QCOMPARE(frame()->cmbKeyFields->currentText(), QStringLiteral("EMPNO"));
        QCOMPARE(frame()->cmbKeyFields->count(), 5); // an empty item and the four columns
        // An inline view has no table to update, so both boxes must be emptied rather than keep
        // SCOTT.EMP and EMPNO from the run before.
        run(QStringLiteral("SELECT * FROM (SELECT * FROM SCOTT.EMP)"));
        QCOMPARE(frame()->cmbUpdatingTable->currentText(), QString());
        QCOMPARE(frame()->cmbKeyFields->currentText(), QString());
    }

    // Parts without quotes are trimmed and upper-cased, quoted ones keep case and blanks, and a
    // missing owner comes back empty. Anything beyond one or two names is refused as a whole
    // instead of being cut down to the part that parses.
    void parseUpdatingTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << "emp" << true << "" << "EMP";
        QTest::newRow("owner.name") << " scott.Emp " << true << "SCOTT" << "EMP";
        QTest::newRow("quoted keeps case") << "\"Mixed\".\"t x\"" << true << "Mixed" << "t x";
        QTest::newRow("injection") << "emp; drop table emp" << false << "" << "";
        QTest::newRow("three parts") << "a.b.c" << false << "" << "";
        QTest::newRow("database link") << "emp@lnk" << false << "" << "";
        QTest::newRow("unterminated quote") << "\"emp" << false << "" << "";
        QTest::newRow("empty part") << "scott." << false << "" << "";
    }
    void parseUpdatingTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, owner);
        QFETCH(QString, name);
        QString o, n;
        // Invalid texts must throw; the owner and name columns of those rows are fillers and are
        // not compared.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, ParseUpdatingTable(text, o, n));
            return;
        }
        ParseUpdatingTable(text, o, n);
        QCOMPARE(o, owner);
        QCOMPARE(n, name);
    }

    // ---- editing ----------------------------------------------------------------------------

    void editingNeedsLiveResultSet()
    {
        run(QStringLiteral("SELECT * FROM SCOTT.EMP ORDER BY EMPNO"));
        QVERIFY(!frame()->actEdit->isEnabled());
        QVERIFY(!frame()->actInsertBlank->isEnabled());
        QVERIFY(!frame()->actDelete->isEnabled());
        QVERIFY(!frame()->SqlQuery->CanModify());
        QVERIFY(frame()->btnReQuery->isEnabled());
        frame()->btnReQueryClick();
        QVERIFY(frame()->actEdit->isEnabled());
        QVERIFY(frame()->actDelete->isEnabled());
        // Code 7 puts the row into editing and code 8 below posts it, as the action states and the
        // stored value show. While editing, Post is on and Edit is off.
        frame()->actNavigateExecute(7);
        QVERIFY(frame()->actPost->isEnabled());
        QVERIFY(!frame()->actEdit->isEnabled());
        frame()->SqlQuery->FieldByName(QStringLiteral("ENAME"))->SetAsString(QStringLiteral("ADAMS"));
        frame()->actNavigateExecute(8);
        // Two checks, because the count proves that one row changed and the second query that it
        // was the right one: the result is ordered by EMPNO, so the first row is 7369.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.EMP WHERE ENAME = 'ADAMS'")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7369")), QStringLiteral("ADAMS"));
        // The next statement starts read-only again.
        run(QStringLiteral("SELECT * FROM SCOTT.EMP"));
        QVERIFY(!frame()->actEdit->isEnabled());
    }

    void editWithoutKeyChangesOneRow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("star") << "SELECT * FROM SCOTT.DUP";
        QTest::newRow("alias and columns") << "SELECT d.A, d.B FROM SCOTT.DUP d WHERE d.A = 1";
    }
    // DUP has no primary key and two identical rows, so column values can't tell them apart. The
    // frame proposes ROWID as the key, and an edit or delete then hits exactly one row.
    void editWithoutKeyChangesOneRow()
    {
        QFETCH(QString, sql);
        run(sql);
        QCOMPARE(frame()->cmbUpdatingTable->currentText(), QStringLiteral("SCOTT.DUP"));
        QCOMPARE(frame()->cmbKeyFields->currentText(), QStringLiteral("ROWID"));
        frame()->btnReQueryClick();
        oda::TSmartQuery *q = frame()->SqlQuery;
        QVERIFY(q->CanModify());
        // The second statement doesn't select ROWID; the rerun as a live result set must add it,
        // since the update needs it to find the row.
        QVERIFY(q->FindField(QStringLiteral("ROWID")));
        q->First();
        q->Edit();
        q->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("z"));
        q->Post();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DUP WHERE B = 'z'")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DUP")), QStringLiteral("3"));
        q->First();
        // Takes DUP from three rows to two; a delete by column values could have removed both
        // twins.
        q->Delete();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DUP")), QStringLiteral("2"));
    }

    void editWithAllColumnsKeyRefusesTwoRows()
    {
        run(QStringLiteral("SELECT A, B FROM SCOTT.DUP WHERE A = 1"));
        // Several key columns are separated by semicolons. A and B together still match both (1,
        // 'x') rows, so the update would touch two rows and Post must throw.
        frame()->cmbKeyFields->setCurrentText(QStringLiteral("A;B"));
        frame()->btnReQueryClick();
        oda::TSmartQuery *q = frame()->SqlQuery;
        q->First();
        q->Edit();
        q->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("z"));
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, q->Post());
        // The failed Post leaves the row in editing; it is given up here so that the shared query
        // is usable for the next statement. The count of 0 below shows that the refused update
        // left nothing behind in the table.
        q->Cancel();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.DUP WHERE B = 'z'")), QStringLiteral("0"));
    }

    void liveKeyRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keys");
        QTest::newRow("key not in the result") << "SCOTT.EMP" << "SAL_X";
        QTest::newRow("table text with a statement") << "EMP; DELETE FROM EMP" << "EMPNO";
    }
    // A key that isn't a column of the result and a table text that is no plain name are both
    // refused when the live result set is requested. The key must be empty afterwards in the query
    // and in the box, so that no half-accepted key is used later.
    void liveKeyRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, keys);
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP"));
        frame()->cmbUpdatingTable->setCurrentText(table);
        frame()->cmbKeyFields->setCurrentText(keys);
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, frame()->btnReQueryClick());
        QCOMPARE(frame()->SqlQuery->KeyFields(), QString());
        QCOMPARE(frame()->cmbKeyFields->currentText(), QString());
        // Still four rows: the text typed as table name was rejected, not executed.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.EMP")), QStringLiteral("4"));
    }

    // ---- sorting ----------------------------------------------------------------------------

    void resultOrderBy_data()
    {
        QTest::addColumn<int>("firstType");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("error");
        QTest::newRow("numbers") << int(oda::TFieldType::Number) << "3, 1 DESC" << "";
        QTest::newRow("blob") << int(oda::TFieldType::OraBlob) << ""
                              << "Cannot order by blob field except in memory mode";
        QTest::newRow("clob") << int(oda::TFieldType::OraClob) << ""
                              << "Cannot order by blob field except in memory mode";
        QTest::newRow("raw") << int(oda::TFieldType::VarBytes) << ""
                             << "Cannot order by varbytes field except in memory mode";
    }
    void resultOrderBy()
    {
        QFETCH(int, firstType);
        QFETCH(QString, orderBy);
        QFETCH(QString, error);
        // Each key holds a zero-based column index, a descending flag and the field type. ORDER BY
        // positions start at 1, so index 2 ascending and index 0 descending become "3, 1 DESC".
        std::vector<TResultSortKey> keys{{2, false, oda::TFieldType(firstType)}, {0, true, oda::TFieldType::String}};
        try {
            QCOMPARE(ResultOrderBy(keys), orderBy);
            // Reached when nothing was thrown; it fails the rows that expect an error but got a
            // text.
            QVERIFY(error.isEmpty());
        } catch (const os::Exception &e) {
            QCOMPARE(e.Message(), error);
        }
    }

    void sortRequeriesServer()
    {
        run(QStringLiteral("SELECT EMPNO, ENAME, SAL FROM SCOTT.EMP"));
        // Sorts by SAL ascending, then EMPNO descending, by calling the handler the grid uses for
        // server sorting. SMITH with 800 must come first and KING with 5000 last in the reopened
        // query.
        frame()->GridSortChanged({{2, vgrid::SortOrder::Ascending}, {0, vgrid::SortOrder::Descending}});
        oda::TSmartQuery *q = frame()->SqlQuery;
        QCOMPARE(q->GetOrderBy(), QStringLiteral("3, 1 DESC"));
        QVERIFY(q->Active());
        q->First();
        QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), QStringLiteral("SMITH"));
        q->Last();
        QCOMPARE(q->FieldByName(QStringLiteral("ENAME"))->AsString(), QStringLiteral("KING"));
        // The sort re-query runs blocking.
        QVERIFY(!frame()->LastRunNonBlocking());
    }

    void sortRefusedForLobs_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("error");
        QTest::newRow("BLOB") << "B" << "Cannot order by blob field except in memory mode";
        QTest::newRow("RAW") << "R" << "Cannot order by varbytes field except in memory mode";
    }
    void sortRefusedForLobs()
    {
        QFETCH(QString, column);
        QFETCH(QString, error);
        run(QStringLiteral("SELECT ID, B, R FROM SCOTT.LOBS"));
        const int field = frame()->GridSqlResult->columnByName(column);
        QVERIFY(field >= 0);
        try {
            frame()->GridSortChanged({{field, vgrid::SortOrder::Ascending}});
            QFAIL("no error");
        } catch (const os::Exception &e) {
            QCOMPARE(e.Message(), error);
        }
        // The refusal comes before the open result is given up, so the user keeps the rows on
        // screen.
        QVERIFY(frame()->SqlQuery->Active());
    }

    // The grid's filter text is turned into the data set's filter syntax: tripled quotes around a
    // value collapse to single ones, and the SQL wildcard % becomes *.
    void filterText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filter");
        QTest::newRow("quotes") << "ENAME = '''KING'''" << "ENAME = 'KING'";
        QTest::newRow("percent") << "ENAME LIKE 'K%'" << "ENAME LIKE 'K*'";
    }
    void filterText()
    {
        QFETCH(QString, text);
        QFETCH(QString, filter);
        QCOMPARE(ResultFilterText(text), filter);
    }

    void filterOnDataSet()
    {
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP"));
        // Only KING starts with K, so one of four rows is left. The flag switches the filter on;
        // an empty text with false brings all four back.
        frame()->GridFilterChanged(QStringLiteral("ENAME LIKE 'K%'"), true);
        QCOMPARE(frame()->SqlQuery->RecordCount(), 1);
        frame()->GridFilterChanged(QString(), false);
        QCOMPARE(frame()->SqlQuery->RecordCount(), 4);
    }


    // The field kind decides about quoting: numbers stay bare, texts are quoted with inner quotes
    // doubled, so O'Hara becomes 'O''Hara'. A text without an operator but with % turns into LIKE,
    // and a column name containing a blank is put in double quotes.
    void filterExpression_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expression");
        QTest::newRow("equal text") << "ENAME" << "=KING" << "ENAME = 'KING'";
        QTest::newRow("quote in value") << "ENAME" << "=O'Hara" << "ENAME = 'O''Hara'";
        QTest::newRow("number") << "EMPNO" << ">7500" << "EMPNO > 7500";
        QTest::newRow("wildcard") << "ENAME" << "K%" << "ENAME LIKE 'K*'";
        QTest::newRow("quoted column name") << "Column Name" << "=X" << "\"Column Name\" = 'X'";
    }
    void filterExpression()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, expression);
        vgrid::GridField f;
        f.name = field;
        // EMPNO stands for a numeric column here and each other name for a text column, which
        // gives "EMPNO > 7500" without quotes.
        f.kind = field == QLatin1String("EMPNO") ? vgrid::FieldKind::Integer : vgrid::FieldKind::String;
        vgrid::FilterCriterion c;
        c.fieldName = field;
        c.condition = vgrid::FilterCondition::parse(text, f, true);
        QCOMPARE(ResultFilterExpression({c}), expression);
    }

    void gridFilterReachesQuery_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("rows");
        // Row counts follow from the fixture: "%A%" matches ALLEN and WARD, ">7500" matches 7521
        // and 7839.
        QTest::newRow("name") << "ENAME" << "KING" << QStringList() << 1;
        QTest::newRow("wildcard") << "ENAME" << "%A%" << QStringList() << 2;
        QTest::newRow("number") << "EMPNO" << ">7500" << QStringList() << 2;
        QTest::newRow("value list") << "ENAME" << "" << QStringList{"KING", "WARD"} << 2;
    }
    void gridFilterReachesQuery()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(int, rows);
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP"));
        vgrid::DataGrid *g = frame()->GridSqlResult;
        const int field = g->columnByName(column);
        // A value list and the filter row are two ways into the same filter; rows with a list
        // leave the text empty.
        if (!values.isEmpty())
            g->setValueFilter(field, values);
        else
            g->setFilterRowText(field, text);
        // The filter must arrive in the query, not merely hide rows in the grid, so both counts
        // are compared.
        QVERIFY(frame()->SqlQuery->Filtered());
        QCOMPARE(frame()->SqlQuery->RecordCount(), rows);
        QCOMPARE(g->model()->rowCount(), rows);
        g->clearFilter();
        QCOMPARE(frame()->SqlQuery->RecordCount(), 4);
    }

    // Here the grid itself turns the sort down by the column's flag, so sortBy returns false and
    // no exception is raised. sortRefusedForLobs covers the frame's own check for a request that
    // reaches it directly.
    void lobHeaderRefusesServerSort()
    {
        run(QStringLiteral("SELECT ID, B, R, C FROM SCOTT.LOBS"));
        vgrid::DataGrid *g = frame()->GridSqlResult;
        for (const QString &name : {QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("C")})
            QVERIFY2(!g->column(g->columnByName(name)).serverSortable, qPrintable(name));
        QVERIFY(g->column(g->columnByName(QStringLiteral("ID"))).serverSortable);
        QCOMPARE(g->column(g->columnByName(QStringLiteral("R"))).notSortableHint,
                 QStringLiteral("Cannot order by varbytes field except in memory mode"));
        QVERIFY(!g->sortBy({{g->columnByName(QStringLiteral("B")), vgrid::SortOrder::Ascending}}));
        QCOMPARE(frame()->SqlQuery->GetOrderBy(), QString());
    }

    // The bind variable :X makes the frame ask for a value. Cancelling ends the run with EAbort,
    // which tells the caller to stop without an error message.
    void cancelledParametersEndSilently()
    {
        SetDialogResponder([](QDialog &) { return int(mrCancel); });
        int off = -1, eol = -1;
        QVERIFY_THROWS_EXCEPTION(EAbort, frame()->ShowToSql(QStringLiteral("SELECT * FROM SCOTT.EMP WHERE EMPNO = :X"),
                                                            off, eol, 0, nullptr));
        // Brings the default responder of initTestCase back, as the tests after this one need
        // confirmed dialogs.
        SetDialogResponder([](QDialog &d) {
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
    }

    // Breaks a running query from its dialog and checks what is left behind: the editor mark
    // changes from ExecOK to ExecErr, the query is no longer executing and no modal dialog stays
    // open.
    void breakTurnsMarkRed()
    {
        TSyntaxMemo memo;
        // Fifty million generated rows keep the statement busy long enough for the timer to find
        // the dialog.
        memo.setText(QStringLiteral("SELECT COUNT(*) FROM (SELECT LEVEL N FROM DUAL CONNECT BY LEVEL <= 50000000)"));
        memo.defineUserStyle(QStringLiteral("ExecOK"), QColor(0xEB, 0xFF, 0xEB));
        memo.defineUserStyle(QStringLiteral("ExecErr"), QColor(0xFF, 0xEB, 0xEB));
        const int mark = memo.addUserRange(0, 10, QStringLiteral("ExecOK"));
        QTimer breaker;
        breaker.setInterval(50);
        // ShowToSql doesn't return until the run has ended, so the click has to come from a timer,
        // which works because the non-blocking run keeps the event loop going. It retries every 50
        // ms and waits for Running(), so Cancel isn't pressed before there is something to cancel.
        connect(&breaker, &QTimer::timeout, this, [this] {
            if (auto *d = frame()->findChild<TdlgBreakExec *>(); d && d->Running())
                d->btnCancel->click();
        });
        breaker.start();
        int off = -1, eol = -1;
        try {
            frame()->ShowToSql(memo.text(), off, eol, mark, &memo);
            QFAIL("the run was not broken");
        } catch (const oda::EOraError &e) {
            // A broken run surfaces as an Oracle error with this code, which distinguishes it from
            // a statement that failed by itself.
            QCOMPARE(e.ErrorCode(), 1013);
        }
        QCOMPARE(memo.userRangeStyle(mark), QStringLiteral("ExecErr"));
        QVERIFY(!frame()->SqlQuery->Executing());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }


    void inMemoryModeSortsOnClient_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("inMemory");
        QTest::newRow("warning confirmed") << int(mrOk) << true;
        QTest::newRow("warning cancelled") << int(mrCancel) << false;
    }
    void inMemoryModeSortsOnClient()
    {
        QFETCH(int, answer);
        QFETCH(bool, inMemory);
        // Clears the main form's stored settings, so that the outcome depends on this row's answer
        // and not on something an earlier test left there.
        DeleteSectionFromReg(QString::fromLatin1(MainFormName), QString());
        SetDialogResponder([answer](QDialog &) { return answer; });
        run(QStringLiteral("SELECT ID, B FROM SCOTT.LOBS"));
        // Switching the mode on raises a warning. If it is cancelled, the box must jump back to
        // unchecked and the grid stay in server mode.
        frame()->cbInMemory->click();
        SetDialogResponder([](QDialog &d) {
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
        QCOMPARE(frame()->cbInMemory->isChecked(), inMemory);
        QCOMPARE(frame()->GridSqlResult->isInMemory(), inMemory);
        if (inMemory) {
            // The mode survives the next statement; a LOB column sorts on the rows held.
            run(QStringLiteral("SELECT ID, B FROM SCOTT.LOBS"));
            QVERIFY(frame()->GridSqlResult->isInMemory());
            // B is a BLOB and is refused by the server sort; held in memory it can be sorted. The
            // empty order-by shows that no ORDER BY was sent for it.
            QVERIFY(frame()->GridSqlResult->sortBy({{1, vgrid::SortOrder::Ascending}}));
            QCOMPARE(frame()->SqlQuery->GetOrderBy(), QString());
            // The mode outlives statements, so it is switched off again for the tests that expect
            // server sorting.
            frame()->cbInMemory->click();
            QVERIFY(!frame()->GridSqlResult->isInMemory());
        }
    }


    void leavingPageWhileEditing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pageChanged");
        QTest::addColumn<QString>("stored");
        QTest::newRow("post confirmed") << int(mrOk) << true << "POSTED";
        QTest::newRow("cancelled") << int(mrCancel) << false << "KING";
    }
    // Leaving the grid page with an unposted edit asks "Post changes?". Confirming posts the row
    // and changes the page; cancelling keeps the page and the edit.
    void leavingPageWhileEditing()
    {
        QFETCH(int, answer);
        QFETCH(bool, pageChanged);
        QFETCH(QString, stored);
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP WHERE EMPNO = 7839"));
        frame()->btnReQueryClick();
        frame()->SqlQuery->Edit();
        frame()->SqlQuery->FieldByName(QStringLiteral("ENAME"))->SetAsString(QStringLiteral("POSTED"));
        QStringList asked;
        // Records each matching question, so that the size check below proves it was asked once
        // and not repeated while the page changes.
        SetDialogResponder([&](QDialog &d) {
            for (QLabel *l : d.findChildren<QLabel *>())
                if (l->text() == QLatin1String("Post changes?"))
                    asked << l->text();
            return answer;
        });
        QTabBar *tabs = frame()->pcView->tabBar();
        // Clicks the second tab, the record view, as a user would, so the switch takes the path on
        // which the frame can ask and refuse.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // Replaced before the checks, since a failing check returns at once and the responder
        // above refers to this function's locals.
        SetDialogResponder([](QDialog &d) {
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(true);
            return int(mrOk);
        });
        QCOMPARE(asked.size(), 1);
        QCOMPARE(frame()->pcView->currentIndex() == 1, pageChanged);
        // The refused switch leaves the row in editing. Dropping it here ends the edit before the
        // stored value is read, which must still be KING.
        if (!pageChanged)
            frame()->SqlQuery->Cancel();
        QCOMPARE(scalar(QStringLiteral("SELECT ENAME FROM SCOTT.EMP WHERE EMPNO = 7839")), stored);
    }

    // ---- LOBs -------------------------------------------------------------------------------

    void lobBytesKeptExactly_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("bytes");
        // The length of 10 is given because the data starts with a zero byte, where a plain C
        // string would end. Line ends and the 0xff byte would show any text conversion on the way.
        QTest::newRow("binary BLOB") << "B" << QByteArray("\x00\xff\r\n\x01 end\n", 10);
        // Holds a two-byte UTF-8 letter and has no final line end, so both a wrong encoding and an
        // added line break would change the bytes.
        QTest::newRow("CLOB text with CR LF, no final line end") << "C" << QByteArray("line 1\r\nzwei \xc3\xa4\r\nlast");
    }
    // Loads a file into the focused LOB, posts it, saves it to another file and compares the two
    // byte for byte.
    void lobBytesKeptExactly()
    {
        QFETCH(QString, column);
        QFETCH(QByteArray, bytes);
        vorntest::ScratchDir dir;
        const QString in = dir.write(QStringLiteral("in.bin"), bytes);
        const QString out = dir.file(QStringLiteral("out.bin"));
        run(QStringLiteral("SELECT ID, B, C FROM SCOTT.LOBS"));
        frame()->btnReQueryClick();
        // The LOB commands work on the focused column, so the focus must be set before each of
        // them, and again after a new statement.
        frame()->GridSqlResult->setFocusedField(frame()->GridSqlResult->columnByName(column));
        frame()->BlobLoadFromFile(in);
        frame()->SqlQuery->Post();
        // Runs the statement anew, so that the saved bytes come from the database and not from the
        // row just edited.
        run(QStringLiteral("SELECT ID, B, C FROM SCOTT.LOBS"));
        frame()->GridSqlResult->setFocusedField(frame()->GridSqlResult->columnByName(column));
        frame()->BlobSaveToFile(out);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // "Text Editor ..." of the LOB menu: OK writes the edited text into the field, Cancel and a
    // field that is no LOB leave the row as it was.
    void lobTextEditor_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("CLOB, OK") << "C" << true << true << "edited text";
        QTest::newRow("CLOB, Cancel") << "C" << false << true << "before";
        QTest::newRow("not a LOB") << "ID" << true << false << "before";
    }
    void lobTextEditor()
    {
        QFETCH(QString, column);
        QFETCH(bool, ok);
        QFETCH(bool, shown);
        QFETCH(QString, stored);
        // Gives the CLOB a known value in the open transaction; the rollback in cleanup() returns
        // it to null.
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.LOBS SET C = 'before' WHERE ID = 1"));
        run(QStringLiteral("SELECT ID, C FROM SCOTT.LOBS WHERE ID = 1"));
        frame()->btnReQueryClick();
        frame()->GridSqlResult->setFocusedField(frame()->GridSqlResult->columnByName(column));
        QStringList seen;
        SetDialogResponder([&](QDialog &d) {
            // Any other dialog is cancelled, so that it can't pass for the editor.
            auto *m = qobject_cast<TdlgMemoEdit *>(&d);
            if (!m)
                return int(mrCancel);
            seen << m->fraEditor->Text();
            // The text is changed for OK and Cancel alike, so the Cancel row proves that the edit
            // is thrown away.
            m->fraEditor->SetText(QStringLiteral("edited text"), QString(), QStringLiteral("TXT"));
            return int(ok ? mrOk : mrCancel);
        });
        // The command is found by its caption, which ties the test to that menu text.
        QAction *item = nullptr;
        for (QAction *a : frame()->pMenuBlob->actions())
            if (a->text() == QStringLiteral("Text Editor ..."))
                item = a;
        QVERIFY(item && item->isVisible());
        item->trigger();
        SetDialogResponder({});
        // For ID the command must not open the editor, so the list stays empty; for the CLOB it
        // holds the old value, which shows that the field was loaded into the editor.
        QCOMPARE(seen, shown ? QStringList{QStringLiteral("before")} : QStringList{});
        if (frame()->SqlQuery->Modified())
            frame()->SqlQuery->Post();
        QCOMPARE(scalar(QStringLiteral("SELECT C FROM SCOTT.LOBS WHERE ID = 1")), stored);
    }

    void lobSetNullOnRecordPage()
    {
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.LOBS SET C = 'text' WHERE ID = 1"));
        run(QStringLiteral("SELECT ID, B, C FROM SCOTT.LOBS"));
        frame()->btnReQueryClick();
        // The grid's focused column is another one than the record page's focused row.
        frame()->GridSqlResult->setFocusedField(0);
        frame()->pcView->setCurrentWidget(frame()->tsRecordView);
        vgrid::RecordView *rv = frame()->VerticalGrid;
        // Field 2 is C in the order ID, B, C. BlobSetNull has to follow the record page's focus
        // here; the grid's focus is on ID.
        rv->setCurrentIndex(rv->recordModel()->valueIndex(2));
        QCOMPARE(rv->focusedField(), 2);
        frame()->BlobSetNull();
        frame()->SqlQuery->Post();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SCOTT.LOBS WHERE C IS NULL AND ID = 1")), QStringLiteral("1"));
    }

    // Writes the focused LOB to a file for an outside program. Each call makes a new file, so one
    // that a program still has open isn't overwritten, and the access rights keep other users out.
    void showWithWritesPrivateFile()
    {
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.LOBS SET C = 'shown text' WHERE ID = 1"));
        run(QStringLiteral("SELECT ID, C FROM SCOTT.LOBS"));
        frame()->GridSqlResult->setFocusedField(1);
        QStringList shown;
        frame()->OpenWith = [&](const QString &f) { shown << f; };
        frame()->BlobShowWith();
        const QString first = frame()->LastShowWithFile();
        frame()->BlobShowWith();
        const QString second = frame()->LastShowWithFile();
        QVERIFY(first != second);
        QCOMPARE(shown, (QStringList{first, second}));
        QFileInfo fi(first);
        QVERIFY(fi.exists());
        // Masks out the bits that must not be set: any access for group and others, and execution
        // by the owner. An empty remainder means that none of them is.
        QCOMPARE(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                     QFile::ExeUser | QFile::ExeOwner),
                 QFile::Permissions());
        QFileInfo folder(fi.absolutePath());
        // The owner's execute bit is left out of this mask, because a folder can't be entered
        // without it.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("shown text"));
    }

    void showWithFilesRemovedWithTheFrame()
    {
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.LOBS SET C = 'gone soon' WHERE ID = 1"));
        // A second frame, because the point is what its destruction removes; the shared frame has
        // to survive.
        auto other = std::make_unique<TfrmSqlQuery>();
        int off = -1, eol = -1;
        other->ShowToSql(QStringLiteral("SELECT C FROM SCOTT.LOBS"), off, eol, 0, nullptr);
        other->GridSqlResult->setFocusedField(0);
        other->OpenWith = [](const QString &) {};
        other->BlobShowWith();
        const QString file = other->LastShowWithFile();
        QVERIFY(QFileInfo::exists(file));
        // Taken before the frame goes, while the file still exists. File and folder must both be
        // gone afterwards.
        const QString folder = QFileInfo(file).absolutePath();
        other.reset();
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // ---- describe ---------------------------------------------------------------------------

    void describe_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("firstColumnValues");
        const QStringList tableCols{"#", "Column Name", "Nullable", "SQL Type", "Default", "Comments"};
        // The first column numbers the table's columns, so EMP gives 1 to 4 and the view 1 and 2.
        QTest::newRow("table") << "TABLE" << "EMP" << "" << tableCols << QStringList{"1", "2", "3", "4"};
        QTest::newRow("view") << "VIEW" << "EMP_V" << "" << tableCols << QStringList{"1", "2"};
        QTest::newRow("package") << "PACKAGE" << "PKG" << ""
                                 << QStringList{"OBJECT_NAME"} << QStringList{"F1", "P1"};
        // Position 0 is the function's return value and 1 its argument P_VALUE.
        QTest::newRow("function") << "FUNCTION" << "DOUBLE_IT" << ""
                                  << QStringList{"POSITION", "ARGUMENT_NAME", "IN_OUT", "SQL_TYPE"}
                                  << QStringList{"0", "1"};
    }
    // A description is shown through the same query and grid as a statement's result, but
    // read-only and with the updating-table panel hidden, since there is no table behind its rows
    // to edit.
    void describe()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, sub);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, firstColumnValues);
        TOracleObjectDesc d;
        d.ObjectType = type;
        d.ObjectOwner = QStringLiteral("SCOTT");
        d.ObjectName = name;
        d.SubObjectName = sub;
        d.FullObjectName = QStringLiteral("SCOTT.") + name;
        frame()->ShowToDescribe(d);
        oda::TSmartQuery *q = frame()->SqlQuery;
        QCOMPARE(FieldNames(*q), columns);
        QStringList values;
        for (q->First(); !q->Eof(); q->Next())
            values << q->Fields(0)->AsString();
        QCOMPARE(values, firstColumnValues);
        QVERIFY(frame()->ShowsDescription());
        QVERIFY(!frame()->plUpdating->isVisible());
        QVERIFY(!q->CanModify());
    }

    void describeTableTexts()
    {
        TOracleObjectDesc d{QStringLiteral("SCOTT.EMP"), QStringLiteral("TABLE"), QStringLiteral("SCOTT"),
                            QStringLiteral("EMP"), {}, {}, true, false};
        frame()->ShowToDescribe(d);
        oda::TSmartQuery *q = frame()->SqlQuery;
        // Locate moves the query to the matching row, and the field reads after it refer to that
        // row until the next Locate.
        QVERIFY(q->Locate(QStringLiteral("Column Name"), QStringLiteral("EMPNO")));
        QCOMPARE(q->FieldByName(QStringLiteral("Nullable"))->AsString(), QStringLiteral("NOT NULL"));
        QCOMPARE(q->FieldByName(QStringLiteral("SQL Type"))->AsString(), QStringLiteral("NUMBER (4,0)")); // the scale of NUMBER(4) is 0, not NULL
        QVERIFY(q->Locate(QStringLiteral("Column Name"), QStringLiteral("ENAME")));
        QCOMPARE(q->FieldByName(QStringLiteral("SQL Type"))->AsString(), QStringLiteral("VARCHAR2 (10)"));
        QCOMPARE(q->FieldByName(QStringLiteral("Comments"))->AsString(), QStringLiteral("Name of the employee"));
        QVERIFY(q->Locate(QStringLiteral("Column Name"), QStringLiteral("SAL")));
        QCOMPARE(q->FieldByName(QStringLiteral("SQL Type"))->AsString(), QStringLiteral("NUMBER (7,2)"));
        QCOMPARE(q->FieldByName(QStringLiteral("Default"))->AsString().trimmed(), QStringLiteral("100"));
    }

    // The expected texts depend on the server version. On 12.2 a CHAR length is marked as such.
    // For 8.1.7 lengths count bytes: VARCHAR2(10 CHAR) appears as 40, four bytes a character, and
    // NVARCHAR2(5) as 10, two bytes a character; the byte-defined columns read the same in both.
    void describeLengthSemantics_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("12.2") << "12.2.0.1.0"
                              << QStringList{"VARCHAR2 (10 CHAR)", "VARCHAR2 (10)", "NVARCHAR2 (5)", "CHAR (5)"};
        QTest::newRow("8.1.7: lengths in bytes") << "8.1.7.4.0"
                                                 << QStringList{"VARCHAR2 (40)", "VARCHAR2 (10)", "NVARCHAR2 (10)", "CHAR (5)"};
    }
    void describeLengthSemantics()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, types);
        // ServerVersion is global and later tests describe objects too, so it is put back on both
        // ways out, before the exception is passed on or the result compared.
        const TServerVersion saved = ServerVersion;
        ServerVersion = ParseServerVersion(version);
        TOracleObjectDesc d{QStringLiteral("SCOTT.SEM"), QStringLiteral("TABLE"), QStringLiteral("SCOTT"),
                            QStringLiteral("SEM"), {}, {}, true, false};
        try {
            frame()->ShowToDescribe(d);
        } catch (...) {
            ServerVersion = saved;
            throw;
        }
        ServerVersion = saved;
        QStringList got;
        oda::TSmartQuery *q = frame()->SqlQuery;
        for (q->First(); !q->Eof(); q->Next())
            got << q->FieldByName(QStringLiteral("SQL Type"))->AsString();
        QCOMPARE(got, types);
    }

    void trailingBlanks_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("text");
        QTest::newRow("trimmed by default") << false << "ab";
        QTest::newRow("kept when set") << true << "ab   ";
    }
    // CHAR(5) pads 'ab' with three blanks on the server. Whether they survive into the field
    // depends on the setting, which is false here as in the default case.
    void trailingBlanks()
    {
        QFETCH(bool, keep);
        QFETCH(QString, text);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Trailing Blanks"), keep);
        run(QStringLiteral("SELECT C FROM SCOTT.SEM"));
        // Removed before the check, so that a failing comparison doesn't leave the setting to
        // later tests.
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Trailing Blanks"));
        QCOMPARE(frame()->SqlQuery->Fields(0)->AsString(), text);
    }

    // Describing one member of a package lists its arguments, with SEQUENCE and OVERLOAD ahead of
    // the columns that a standalone function gets.
    void describePackageMember()
    {
        TOracleObjectDesc d{QStringLiteral("SCOTT.PKG.P1"), QStringLiteral("PACKAGE"), QStringLiteral("SCOTT"),
                            QStringLiteral("PKG"), QStringLiteral("P1"), {}, true, true};
        frame()->ShowToDescribe(d);
        oda::TSmartQuery *q = frame()->SqlQuery;
        QCOMPARE(FieldNames(*q), (QStringList{"SEQUENCE", "OVERLOAD", "POSITION", "ARGUMENT_NAME", "IN_OUT", "SQL_TYPE"}));
        QStringList args;
        for (q->First(); !q->Eof(); q->Next())
            args << q->FieldByName(QStringLiteral("ARGUMENT_NAME"))->AsString() + QLatin1Char(' ') +
                        q->FieldByName(QStringLiteral("IN_OUT"))->AsString();
        QCOMPARE(args, (QStringList{"B IN", "C OUT"}));
    }

    // A live run leaves an updating table and a key in the query. Describing must clear both, or
    // edits to description rows would be aimed at EMP.
    void describeDoesNotKeepLiveTable()
    {
        run(QStringLiteral("SELECT * FROM SCOTT.EMP"));
        frame()->btnReQueryClick();
        QVERIFY(frame()->SqlQuery->CanModify());
        TOracleObjectDesc d{QStringLiteral("SCOTT.EMP"), QStringLiteral("TABLE"), QStringLiteral("SCOTT"),
                            QStringLiteral("EMP"), {}, {}, true, false};
        frame()->ShowToDescribe(d);
        QCOMPARE(frame()->SqlQuery->UpdatingTable(), QString());
        QCOMPARE(frame()->SqlQuery->KeyFields(), QString());
        QVERIFY(!frame()->SqlQuery->CanModify());
        QVERIFY(!frame()->actEdit->isEnabled());
    }

    void describeErrors_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("sequence") << "SEQUENCE" << "SEQ1" << "" << "No description available for SCOTT.SEQ1";
        // TRG isn't in the fixture, yet the message is about the missing description and not about
        // the name: the type is judged before the object is looked up.
        QTest::newRow("trigger") << "TRIGGER" << "TRG" << "" << "No description available for SCOTT.TRG";
        QTest::newRow("missing table") << "TABLE" << "NOPE" << "" << "NOPE not found in Schema SCOTT";
        QTest::newRow("missing function") << "FUNCTION" << "NOPE" << "" << "NOPE not found in Schema SCOTT";
        // EMP exists, so the error can come from nothing but the link name, which is refused for
        // its blank.
        QTest::newRow("bad link") << "TABLE" << "EMP" << "x y" << "Invalid database link name: x y";
    }
    void describeErrors()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, link);
        QFETCH(QString, message);
        TOracleObjectDesc d{QStringLiteral("SCOTT.") + name, type, QStringLiteral("SCOTT"), name, {}, link, true, false};
        // Only the program's own message error is caught; a raw database error leaves the function
        // and fails the test.
        try {
            frame()->ShowToDescribe(d);
            QFAIL("no error");
        } catch (const EErrorMessage &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // ---- non-blocking -------------------------------------------------------------------------

    void nonBlockingQueryFinishes()
    {
        // Precondition: with the "Breakable" setting off the run would block, and
        // LastRunNonBlocking() below would be false.
        QVERIFY(ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), true));
        run(QStringLiteral("SELECT EMPNO FROM SCOTT.EMP"));
        QVERIFY(frame()->LastRunNonBlocking());
        // Although the query runs non-blocking, ShowToSql returns after it has ended, so callers
        // can use the rows at once.
        QVERIFY(!frame()->SqlQuery->Executing());
        QCOMPARE(frame()->SqlQuery->RecordCount(), 4);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(w->StatusMessageText().endsWith(QStringLiteral(" elapsed.")));
    }

    void brokenQueryMarksAndLeavesNoDialog()
    {
        TSyntaxMemo memo;
        // The statement parses and fails while running, so the error arrives through the
        // non-blocking path, where the wait dialog also has to be closed.
        memo.setText(QStringLiteral("SELECT 1 / 0 FROM SCOTT.EMP"));
        memo.defineUserStyle(QStringLiteral("ExecOK"), QColor(0xEB, 0xFF, 0xEB));
        memo.defineUserStyle(QStringLiteral("ExecErr"), QColor(0xFF, 0xEB, 0xEB));
        const int mark = memo.addUserRange(0, memo.text().size(), QStringLiteral("ExecOK"));
        int off = -1, eol = -1;
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, frame()->ShowToSql(memo.text(), off, eol, mark, &memo));
        QCOMPARE(memo.userRangeStyle(mark), QStringLiteral("ExecErr"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!frame()->SqlQuery->Executing());
    }

    void failingRequeryAfterEditorClosed_data()
    {
        QTest::addColumn<bool>("closeEditor");
        QTest::newRow("editor closed") << true;
        QTest::newRow("marks reset") << false;
    }
    // The frame keeps the mark and the editor of the last statement, and a re-query by sorting may
    // fail much later. By then the editor may be gone or its marks cleared: the Oracle error must
    // still come through, with no access to a deleted memo and no new mark.
    void failingRequeryAfterEditorClosed()
    {
        QFETCH(bool, closeEditor);
        ora().ExecSQL(QStringLiteral("CREATE TABLE SCOTT.GONE (X NUMBER)"));
        auto memo = std::make_unique<TSyntaxMemo>();
        memo->setText(QStringLiteral("SELECT X FROM SCOTT.GONE"));
        memo->defineUserStyle(QStringLiteral("ExecOK"), QColor(0xEB, 0xFF, 0xEB));
        const int mark = memo->addUserRange(0, 10, QStringLiteral("ExecOK"));
        int off = -1, eol = -1;
        // The frame gets a bare pointer while ownership stays here, so resetting the memo below
        // deletes it behind the frame's back.
        frame()->ShowToSql(memo->text(), off, eol, mark, memo.get());
        if (closeEditor)
            memo.reset();
        else
            memo->clearUserRanges();
        // With the table gone, the sort's re-query is bound to fail.
        ora().ExecSQL(QStringLiteral("DROP TABLE SCOTT.GONE"));
        QVERIFY_THROWS_EXCEPTION(oda::EOraError,
                                 frame()->GridSortChanged({{0, vgrid::SortOrder::Descending}}));
        if (memo)
            QVERIFY(memo->userRanges().isEmpty());
    }

    // ---- actions ------------------------------------------------------------------------------

    void actionStates_data()
    {
        // open, bof, eof, editing, record page, grid page, modifiable ->
        // first/prior, next/last, insert/edit, delete, post/cancel, filter row, report/excel
        QTest::addColumn<QList<bool>>("in");
        // With Bof and Eof both set there is nowhere to move, so navigation, delete and the filter
        // row are off while insert and edit stay on for a live result. Editing swaps insert, edit
        // and delete for post and cancel but leaves navigation on. Report and Excel depend on the
        // grid page alone and stay on even when the query is closed.
        QTest::addColumn<QList<bool>>("out");
        using L = QList<bool>;
        QTest::newRow("closed") << L{0, 1, 1, 0, 1, 1, 0} << L{0, 0, 0, 0, 0, 0, 1};
        QTest::newRow("read-only at the first of many") << L{1, 1, 0, 0, 1, 1, 0} << L{0, 1, 0, 0, 0, 1, 1};
        QTest::newRow("read-only in the middle") << L{1, 0, 0, 0, 1, 1, 0} << L{1, 1, 0, 0, 0, 1, 1};
        QTest::newRow("read-only at the end") << L{1, 0, 1, 0, 1, 1, 0} << L{1, 0, 0, 0, 0, 1, 1};
        QTest::newRow("live, one row") << L{1, 1, 1, 0, 1, 1, 1} << L{0, 0, 1, 0, 0, 0, 1};
        QTest::newRow("live, middle") << L{1, 0, 0, 0, 1, 1, 1} << L{1, 1, 1, 1, 0, 1, 1};
        QTest::newRow("live, editing") << L{1, 0, 0, 1, 1, 1, 1} << L{1, 1, 0, 0, 1, 1, 1};
        QTest::newRow("live, record page") << L{1, 0, 0, 0, 1, 0, 1} << L{1, 1, 1, 1, 0, 0, 0};
        QTest::newRow("live, text page") << L{1, 0, 0, 0, 0, 0, 1} << L{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("live, empty result") << L{1, 1, 1, 0, 1, 1, 1} << L{0, 0, 1, 0, 0, 0, 1};
    }
    void actionStates()
    {
        QFETCH(QList<bool>, in);
        QFETCH(QList<bool>, out);
        TResultActionInput i;
        // The index order is the one given for the "in" column of the data function; both have to
        // change together.
        i.Open = in[0];
        i.Bof = in[1];
        i.Eof = in[2];
        i.Editing = in[3];
        i.RecordPage = in[4];
        i.GridPage = in[5];
        i.Modifiable = in[6];
        const TResultActionState s = ResultActionState(i);
        QCOMPARE(s.First, out[0]);
        QCOMPARE(s.Prior, out[0]);
        QCOMPARE(s.Next, out[1]);
        QCOMPARE(s.Last, out[1]);
        QCOMPARE(s.Insert, out[2]);
        QCOMPARE(s.Edit, out[2]);
        QCOMPARE(s.Delete, out[3]);
        QCOMPARE(s.Post, out[4]);
        QCOMPARE(s.Cancel, out[4]);
        QCOMPARE(s.FilterRow, out[5]);
        QCOMPARE(s.Report, out[6]);
        QCOMPARE(s.Excel, out[6]);
    }

    void excelExportFromGridView()
    {
        vorntest::ScratchDir out;
        TdmGlobal global(nullptr, out.file(QStringLiteral("appdata")));
        SetDmGlobal(&global);
        QStringList opened;
        global.ExportFolder = [&] { return out.path(); };
        global.OpenPath = [&](const QString &p) {
            opened << p;
            return true;
        };
        run(QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP"));
        try {
            frame()->actExcel->trigger();
        } catch (...) {
            SetDmGlobal(nullptr);
            throw;
        }
        SetDmGlobal(nullptr);
        QCOMPARE(opened.size(), 1);
        // Checks just the start of the name, because the rest is chosen by the export.
        QVERIFY(opened.first().startsWith(out.path() + QStringLiteral("/SqlQueryResult_")));
        QVERIFY(QFileInfo(opened.first()).size() > 0);
    }

    void actionsFollowTheFrame()
    {
        run(QStringLiteral("SELECT EMPNO FROM SCOTT.EMP ORDER BY EMPNO"));
        QVERIFY(!frame()->actFirst->isEnabled());
        QVERIFY(frame()->actNext->isEnabled());
        // Code 4 moves to the last row: afterwards First is on and Last is off.
        frame()->actNavigateExecute(4);
        QVERIFY(frame()->actFirst->isEnabled());
        QVERIFY(!frame()->actLast->isEnabled());
        frame()->pcView->setCurrentWidget(frame()->tsTextView);
        QVERIFY(!frame()->actFirst->isEnabled());
        QVERIFY(!frame()->btnExcel->isEnabled());
        // Opening the text page creates its editor and fills it, with the column names in the
        // first line.
        QVERIFY(frame()->fraEditorTextView->Text().startsWith(QStringLiteral("EMPNO")));
        // The export checks the page itself, so a direct call is refused as well, not just the
        // disabled button.
        QVERIFY_THROWS_EXCEPTION(os::Exception, frame()->ExcelExport());
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The
// class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(tst_SqlQuery)
#include "tst_sqlquery.moc"
