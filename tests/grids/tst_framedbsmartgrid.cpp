// The table grid frame on an embedded database behind the real main window: the generated
// SELECT, key fields, flags and widths, reopening, server sort, grid filter, the questions,
// DML refresh after a trigger, and a broken open.
#include "connect/ConnectHooks.h"
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "editor/EditorHooks.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridsHooks.h"
#include "grids/Lookup.h"
#include "querybuilder/QueryBuilderHooks.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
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

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QtTest>

namespace {

// Used both to create the database and by the connect hook in initTestCase(), so the two must
// agree.
const QString kDb = QStringLiteral("FRAMEDB");

// Many expected values come from here. In key order EMP starts with 7369, the row that tests edit
// without moving first. JOB is wide enough to have its display width cut, SAL is NOT NULL so that
// a post can be refused, and NOKEY has no key so that ROWID must serve. BIG has 3000 rows, more
// than the first fetch brings. DEPT0 stays empty until filterRowLookup fills it.
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
GRANT SELECT_CATALOG_ROLE TO SCOTT;
CREATE TABLE SCOTT.DEPT0 (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14));
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  JOB VARCHAR2(120),
  SAL NUMBER(7,2) NOT NULL,
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT0 (DEPTNO),
  NOTES CLOB,
  PIC BLOB,
  R RAW(8)
);
CREATE INDEX SCOTT.EMP_ENAME_IX ON SCOTT.EMP (ENAME);
INSERT INTO SCOTT.EMP (EMPNO, ENAME, JOB, SAL) VALUES (7839, 'KING', 'PRESIDENT', 5000);
INSERT INTO SCOTT.EMP (EMPNO, ENAME, JOB, SAL) VALUES (7369, 'SMITH', 'CLERK', 800);
INSERT INTO SCOTT.EMP (EMPNO, ENAME, JOB, SAL) VALUES (7499, 'ALLEN', 'SALESMAN', 1600);
INSERT INTO SCOTT.EMP (EMPNO, ENAME, JOB, SAL) VALUES (7521, 'WARD', 'SALESMAN', 1250);
CREATE TABLE SCOTT.NOKEY (A NUMBER, B VARCHAR2(6));
INSERT INTO SCOTT.NOKEY VALUES (1, 'x');
INSERT INTO SCOTT.NOKEY VALUES (2, 'y');
CREATE TABLE SCOTT.TRG (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20));
INSERT INTO SCOTT.TRG VALUES (1, 'one');
CREATE TABLE SCOTT.BIG (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20));
INSERT INTO SCOTT.BIG SELECT LEVEL, 'row ' || LEVEL FROM DUAL CONNECT BY LEVEL <= 3000;
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME FROM SCOTT.EMP;
)";

} // namespace

// One database, one main window and its session serve the whole run, while init() builds a new
// frame for every data row. A test usually writes its settings, calls open(), acts on the grid,
// the data set or a button, and then compares three views of the same rows: Contents as the data
// set, GridContents as the grid and srcContents between them. Questions are answered by one
// responder that returns answer and logs the texts. cleanup() drops pending edits and rolls back,
// so tests do not see each other's rows.
class tst_FrameDbSmartGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    std::unique_ptr<TfrmMain> w;
    // Constructed with the main window as its argument and declared after it, so it is destroyed
    // before the window in every case.
    std::unique_ptr<TdlgSettings> settings;
    // Messages of exceptions that ended in the application's handler. Actions started by a signal
    // do not throw into the test, so those tests check that this list is empty.
    QStringList appErrors;
    // One entry per dialog, its label texts joined with "|". Tests search it for the wording of a
    // question.
    QStringList questions;
    // The modal result for the next dialogs. It has to be set before the action that asks, and
    // init() puts it back to mrOk.
    int answer = mrOk;
    std::unique_ptr<TfraDbSmartGrid> fra;

    // The session behind the main window. Statements run here share a transaction with the grid,
    // so the frame sees them before any commit and the rollback in cleanup() takes them back as
    // well.
    oda::TOraSession &ora() const { return dynamic_cast<TMainSession *>(w->CurrentOraSession())->OraSession(); }

    // The filter given here is a condition for the server, as opposed to the grid's filter row,
    // which works on the data set. Views must pass isTable as false.
    void open(const QString &table, bool byPk = true, const QString &filter = {}, const QString &order = {},
              bool isTable = true)
    {
        fra->OpenTable(QStringLiteral("SCOTT"), table, isTable, false, byPk, {}, {}, filter, order);
    }
    // Reads the current row of the data set, so the result depends on where the last open or
    // Locate left it.
    QString cell(const QString &field) { return fra->Contents->FieldByName(field)->AsString(); }

private slots:
    void initTestCase()
    {
        // Registers the compiled-in resources explicitly, because the linker may drop their
        // start-up code when they come from a static library.
        Q_INIT_RESOURCE(resources);
        dbDir = std::make_unique<vorntest::ScratchDir>();
        store = std::make_unique<CleanStore>();
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        // The services are emptied first, then filled by the installers, and DoConnect is replaced
        // only after that. In another order an installer or the reset could undo the replacement.
        ShellServices() = TShellServices();
        InstallShellHooks();
        InstallConnectHooks();
        InstallEditorHooks();
        InstallGridsHooks();
        InstallQueryBuilderHooks();
        ui.install();
        // Stands in for the login: it connects to the test database without asking and reports
        // success. It must be in place before the main window is created, since nothing else here
        // starts a connection.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            session->SetDriverKind(QStringLiteral("embedded"));
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        // Notes the question before answering it. The check boxes are cleared so that the outcome
        // depends on answer and not on a box that was ticked by default.
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                texts << l->text();
            questions << texts.join(QLatin1Char('|'));
            for (QCheckBox *c : d.findChildren<QCheckBox *>())
                c->setChecked(false);
            return answer;
        });
        // Rethrowing gives the exception its type back. EOraError is tried first so that the text
        // of the database error is what gets logged.
        SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const oda::EOraError &x) {
                appErrors << x.Message();
            } catch (const std::exception &x) {
                appErrors << QString::fromUtf8(x.what());
            }
        });
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        dlgSettings = settings.get();
        dlgSettings->cbShowDlgTransende->setChecked(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The connection is made while the event loop runs, so this waits for it. The tests need
        // the session, and an enabled Disconnect item shows that it is there.
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        // Each test's changes are rolled back.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("AutoCommit"), false);
        // Blocking opens unless a test asks for the worker.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), false);
    }

    void cleanupTestCase()
    {
        // The frame goes while the main window and its session still exist. The global dlgSettings
        // is cleared before the object behind it is deleted, and the window goes after its
        // settings dialog.
        fra.reset();
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        SetDialogResponder({});
    }

    void init()
    {
        appErrors.clear();
        questions.clear();
        answer = mrOk;
        // A new frame carries no table, sort or filter over from the row before. It is shown at a
        // real size because postChangesQuestion clicks on its tab bar.
        fra = std::make_unique<TfraDbSmartGrid>();
        fra->resize(900, 500);
        fra->show();
    }

    void cleanup()
    {
        // Some tests end with an edit still open. It is cancelled first so that closing has no
        // change left to post or to ask about.
        if (fra && fra->Contents->Active()) {
            fra->Contents->Cancel();
            fra->Contents->Close();
        }
        fra.reset();
        // A rollback that fails, for instance on a session a test has upset, must not throw out of
        // cleanup() and end the whole run.
        try {
            ora().Rollback();
        } catch (...) {
        }
    }

    // ---- the statement ------------------------------------------------------------------------

    void selectStatement_data()
    {
        // The expected lines show the precedence of the order: the stored one wins over the kept
        // one, and that over the key. With "SAL" stored and ENAME DESC kept, the last line is
        // ORDER BY "SAL". The last line is present even when there is no order and is then empty,
        // as for the partitioned table despite its key. An external table has neither ROWID nor
        // ORA_ROWSCN.
        QTest::addColumn<bool>("ora10");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<bool>("external");
        QTest::addColumn<bool>("partitioned");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QStringList>("lines");
        const QString first = QStringLiteral("SELECT /*+FIRST_ROWS*/ \"EMPNO\", \"ENAME\"");
        // The &AsOfTimeStamp macro is expected to stay unexpanded in the built lines.
        const QString from = QStringLiteral("SCOTT.EMP &AsOfTimeStamp T");
        QTest::newRow("version 11, key order")
            << true << true << false << false << "" << ""
            << QStringList{first, ", ROWID", ", ORA_ROWSCN", " FROM ", from, "ORDER BY EMPNO"};
        QTest::newRow("version 9: no ORA_ROWSCN")
            << false << true << false << false << "" << ""
            << QStringList{first, ", ROWID", " FROM ", from, "ORDER BY EMPNO"};
        QTest::newRow("no key: no order") << true << false << false << false << "" << ""
                                          << QStringList{first, ", ROWID", ", ORA_ROWSCN", " FROM ", from, ""};
        QTest::newRow("external table: no ROWID")
            << true << false << true << false << "" << "" << QStringList{first, " FROM ", from, ""};
        QTest::newRow("partitioned: empty last line")
            << true << true << false << true << "" << ""
            << QStringList{first, ", ROWID", ", ORA_ROWSCN", " FROM ", from, ""};
        QTest::newRow("kept order before key")
            << true << true << false << false << "" << "ENAME DESC"
            << QStringList{first, ", ROWID", ", ORA_ROWSCN", " FROM ", from, "ORDER BY ENAME DESC"};
        QTest::newRow("stored order before kept order")
            << true << true << false << false << "\"SAL\"" << "ENAME DESC"
            << QStringList{first, ", ROWID", ", ORA_ROWSCN", " FROM ", from, "ORDER BY \"SAL\""};
    }
    void selectStatement()
    {
        QFETCH(bool, ora10);
        QFETCH(bool, hasKey);
        QFETCH(bool, external);
        QFETCH(bool, partitioned);
        QFETCH(QString, stored);
        QFETCH(QString, old);
        QFETCH(QStringList, lines);
        TTableSelectInput in;
        in.Owner = QStringLiteral("SCOTT");
        in.Table = QStringLiteral("EMP");
        in.SelectList = QStringLiteral("\"EMPNO\", \"ENAME\"");
        in.Ora10 = ora10;
        in.HasKey = hasKey;
        in.IsExternal = external;
        in.IsPartitioned = partitioned;
        // OrderByPk and KeyFields are the same for every row. The "no key" row thus proves that
        // HasKey decides, even though a key field is listed.
        in.OrderByPk = true;
        in.KeyFields = QStringList{QStringLiteral("EMPNO")};
        in.StoredOrderBy = stored;
        in.OldOrderBy = old;
        QCOMPARE(BuildTableSelect(in), lines);
    }

    void keyFields_data()
    {
        // Several key columns are joined with a semicolon, so A and B give "A;B". Without a key
        // ROWID takes its place, except for external tables, which have no ROWID and end up with
        // an empty text.
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<bool>("external");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("primary key") << true << false << QStringList{"A", "B"} << "A;B";
        QTest::newRow("no key") << false << false << QStringList{} << "ROWID";
        QTest::newRow("external without key") << false << true << QStringList{} << "";
    }
    void keyFields()
    {
        QFETCH(bool, hasKey);
        QFETCH(bool, external);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QCOMPARE(TableKeyFieldsText(hasKey, external, keys), text);
    }

    void openedStatementOnServer_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyFields");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<bool>("dmlRefresh");
        QTest::newRow("table with key") << "EMP" << "EMPNO" << "ORDER BY EMPNO" << true;
        QTest::newRow("table without key") << "NOKEY" << "ROWID" << "" << false;
    }
    // Checks on a live table what selectStatement checks on plain input, together with the
    // settings of the data set that follow from the key. NOKEY gets ROWID as its key field, no
    // order line and no DML refresh.
    void openedStatementOnServer()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyFields);
        QFETCH(QString, lastLine);
        QFETCH(bool, dmlRefresh);
        open(table);
        const QStringList sql = fra->Contents->SQL();
        // Only the start is compared, because the column list differs from table to table. The
        // positions below follow the line order of BuildTableSelect: 1 and 2 are the pseudo
        // columns, 3 is FROM and 4 is the table.
        QVERIFY2(sql.first().startsWith(QStringLiteral("SELECT /*+FIRST_ROWS*/ \"")), qPrintable(sql.first()));
        QCOMPARE(sql.at(1), QStringLiteral(", ROWID"));
        QCOMPARE(sql.at(2), QStringLiteral(", ORA_ROWSCN"));
        QCOMPARE(sql.at(4), QStringLiteral("SCOTT.") + table + QStringLiteral(" &AsOfTimeStamp T"));
        QCOMPARE(sql.last(), lastLine);
        QCOMPARE(fra->Contents->KeyFields(), keyFields);
        QCOMPARE(fra->Contents->UpdatingTable(), QStringLiteral("SCOTT.") + table);
        QCOMPARE(fra->Contents->DMLRefresh(), dmlRefresh);
        QVERIFY(fra->Contents->RecordCount() > 0);
    }

    // The frame notices the missing table itself and raises EErrorMessage with its own wording,
    // instead of passing on a database error from the SELECT.
    void unknownTableRaises()
    {
        try {
            open(QStringLiteral("NOPE"));
            QFAIL("no exception");
        } catch (const EErrorMessage &e) {
            QCOMPARE(e.Message(), QStringLiteral("SCOTT.NOPE does not exist."));
        }
    }

    void viewWritesThroughBuiltStatements()
    {
        // The last argument opens the object as a view. With no ROWID to address a row, the data
        // set must be given an explicit update statement.
        open(QStringLiteral("EMP_V"), true, {}, {}, false);
        QVERIFY(!fra->Contents->SQLUpdate.isEmpty());
        // A view has no ROWID line.
        QVERIFY(!fra->Contents->SQL().contains(QStringLiteral(", ROWID")));
        QVERIFY(!fra->HasInsteadOfTriggers());
    }

    // ---- fields -------------------------------------------------------------------------------

    void displayWidths_data()
    {
        // Text columns follow their length within limits: 6 is raised to 8, 50 stays 50 and 120 is
        // cut to 80, while 4000 gets 250 like a CLOB or LONG. ORA_ROWSCN is told apart by its
        // name, since a NUMBER of the same length would get 180.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("VARCHAR2(120)") << int(oda::TFieldType::String) << 120 << "A" << 80;
        QTest::newRow("VARCHAR2(50)") << int(oda::TFieldType::String) << 50 << "A" << 50;
        QTest::newRow("VARCHAR2(6)") << int(oda::TFieldType::String) << 6 << "A" << 8;
        QTest::newRow("VARCHAR2(4000)") << int(oda::TFieldType::String) << 4000 << "A" << 250;
        QTest::newRow("CLOB") << int(oda::TFieldType::OraClob) << 0 << "A" << 250;
        QTest::newRow("LONG") << int(oda::TFieldType::Memo) << 0 << "A" << 250;
        QTest::newRow("TIMESTAMP") << int(oda::TFieldType::Timestamp) << 11 << "A" << 180;
        QTest::newRow("NUMBER") << int(oda::TFieldType::Number) << 22 << "A" << 180;
        QTest::newRow("ORA_ROWSCN") << int(oda::TFieldType::Number) << 22 << "ORA_ROWSCN" << 12;
    }
    void displayWidths()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(QString, name);
        QFETCH(int, width);
        QCOMPARE(TableFieldDisplayWidth(oda::TFieldType(type), length, name), width);
    }

    // Blanks replace the underscores only when the header is higher than one line, where a caption
    // can be broken at them.
    void captions_data()
    {
        QTest::addColumn<int>("headerHeight");
        QTest::addColumn<QString>("caption");
        QTest::newRow("height 1 keeps the label") << 1 << "FIRST_NAME";
        QTest::newRow("height 3 blanks underscores") << 3 << "FIRST NAME";
    }
    void captions()
    {
        QFETCH(int, headerHeight);
        QFETCH(QString, caption);
        QCOMPARE(TableColumnCaption(QStringLiteral("FIRST_NAME"), headerHeight), caption);
    }

    // The set column lists bits that must all be present in the field's tag, the clear column bits
    // that must all be absent; other bits are not judged. Positions count from 0 in table order,
    // so the eight columns of EMP take 0 to 7 and the two hidden pseudo columns follow as 8 and 9.
    void fieldFlags_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("clear");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("position");
        QTest::newRow("key") << "EMPNO" << int(vgrid::flKeyField | vgrid::flIndexed | vgrid::flRequired)
                             << int(vgrid::flBlob | vgrid::flMemo) << false << true << 0;
        QTest::newRow("indexed") << "ENAME" << int(vgrid::flIndexed) << int(vgrid::flKeyField) << false << true << 1;
        QTest::newRow("required with scale") << "SAL" << int(vgrid::flRequired | vgrid::flNumericScale)
                                             << int(vgrid::flKeyField) << false << true << 3;
        QTest::newRow("foreign key") << "DEPTNO" << int(vgrid::flForeignKey) << int(vgrid::flMemo) << false << true
                                     << 4;
        QTest::newRow("CLOB") << "NOTES" << int(vgrid::flMemo | vgrid::flBlob) << int(vgrid::flForeignKey) << false
                              << true << 5;
        QTest::newRow("BLOB") << "PIC" << int(vgrid::flBlob) << int(vgrid::flMemo) << false << true << 6;
        QTest::newRow("RAW is read-only") << "R" << int(vgrid::flReadOnly) << 0 << true << true << 7;
        QTest::newRow("ROWID hidden") << "ROWID" << int(vgrid::flReadOnly) << 0 << true << false << 8;
        QTest::newRow("ORA_ROWSCN hidden") << "ORA_ROWSCN" << int(vgrid::flReadOnly) << 0 << true << false << 9;
    }
    void fieldFlags()
    {
        QFETCH(QString, field);
        QFETCH(int, set);
        QFETCH(int, clear);
        QFETCH(bool, readOnly);
        QFETCH(bool, visible);
        QFETCH(int, position);
        open(QStringLiteral("EMP"));
        oda::TOraField *f = fra->Contents->FieldByName(field);
        // Comparing with the mask itself demands every bit of it; a test for non-zero would accept
        // just one. On failure the tag is printed in hexadecimal.
        QVERIFY2((f->Tag() & set) == set, qPrintable(QString::number(f->Tag(), 16)));
        QVERIFY2((f->Tag() & clear) == 0, qPrintable(QString::number(f->Tag(), 16)));
        QCOMPARE(f->ReadOnly(), readOnly);
        QCOMPARE(f->Visible(), visible);
        // The same tag also carries the column's position, so code that changes the flags must
        // leave that part alone.
        QCOMPARE(FieldTagPosition(f->Tag()), position);
        // A NOT NULL column is marked by flRequired only. The field itself is not required, so the
        // check is left to the server, and refusedPostKeepsTypedValues relies on that error.
        QVERIFY(!f->Required());
        const int col = fra->GridContents->columnByName(field);
        // Hidden fields still have a grid column; it is merely invisible.
        QVERIFY(col >= 0);
        QCOMPARE(fra->GridContents->isColumnVisible(col), visible);
    }

    void columnWidthsFromDisplayWidths()
    {
        // Written before open() so that the captions are built for a single header line, and
        // deleted at the end so that later tests get the default again.
        WriteIntegerParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Header Height"), 1);
        open(QStringLiteral("EMP"));
        QCOMPARE(fra->Contents->FieldByName(QStringLiteral("JOB"))->DisplayWidth(), 80);
        QCOMPARE(fra->Contents->FieldByName(QStringLiteral("NOTES"))->DisplayWidth(), 250);
        const int job = fra->GridContents->columnByName(QStringLiteral("JOB"));
        QCOMPARE(fra->GridContents->column(job).caption, QStringLiteral("JOB"));
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Header Height"));
    }

    // ---- reopening ----------------------------------------------------------------------------

    void reopenSameTableKeepsOrderRowAndFilter()
    {
        // The steps build on each other: sort, pick a row, filter in the grid, then open the same
        // table again with a server condition. By ENAME descending the rows are WARD, SMITH, KING,
        // ALLEN, and the filter on SALESMAN leaves WARD and ALLEN.
        open(QStringLiteral("EMP"));
        fra->GridContents->sortBy({vgrid::SortSpec{fra->GridContents->columnByName(QStringLiteral("ENAME")),
                                                   vgrid::SortOrder::Descending}});
        QCOMPARE(fra->Contents->GetOrderBy(), QStringLiteral("ENAME DESC"));
        QVERIFY(fra->Contents->Locate(QStringLiteral("EMPNO"), 7499));
        fra->GridContents->setFilterRowText(fra->GridContents->columnByName(QStringLiteral("JOB")),
                                            QStringLiteral("SALESMAN"));
        // Typing in the filter row takes effect through the event loop, so the count is awaited.
        QTRY_COMPARE(fra->Contents->RecordCount(), 2);
        // The filter may have moved the current row, so it is chosen again before the table is
        // reopened.
        QVERIFY(fra->Contents->Locate(QStringLiteral("EMPNO"), 7499));
        // The same table again with a server filter: order, row and grid filter stay.
        open(QStringLiteral("EMP"), true, QStringLiteral("SAL > 1000"));
        QCOMPARE(fra->Contents->GetOrderBy(), QStringLiteral("ENAME DESC"));
        QCOMPARE(cell(QStringLiteral("EMPNO")), QStringLiteral("7499"));
        // SAL > 1000 leaves 7839, 7499 and 7521 on the server. The grid filter then removes 7839,
        // which is no SALESMAN.
        QCOMPARE(fra->Contents->RecordCount(), 2);
        QVERIFY(fra->Contents->Filtered());
        // Another table forgets them.
        open(QStringLiteral("NOKEY"));
        QVERIFY(fra->Contents->GetOrderBy().isEmpty());
        QVERIFY(!fra->Contents->Filtered());
        QCOMPARE(fra->Contents->RecordCount(), 2);
        // Back on the first table its stored layout brings the sort back.
        open(QStringLiteral("EMP"));
        QCOMPARE(fra->Contents->GetOrderBy(), QStringLiteral("ENAME DESC"));
        // WARD is the first name in descending order. The sort came back but the row chosen
        // earlier, 7499, did not.
        QCOMPARE(cell(QStringLiteral("ENAME")), QStringLiteral("WARD"));
    }

    // ---- server sort --------------------------------------------------------------------------

    void serverSort_data()
    {
        // The statements column is the number of additional opens a sort may cost: one when the
        // server has to sort, none when the rows are already in memory.
        QTest::addColumn<bool>("inMemory");
        QTest::addColumn<int>("statements");
        QTest::newRow("grid mode re-queries") << false << 1;
        QTest::newRow("in-memory mode sorts its rows") << true << 0;
    }
    void serverSort()
    {
        QFETCH(bool, inMemory);
        QFETCH(int, statements);
        open(QStringLiteral("EMP"));
        if (inMemory) {
            fra->cbInMemory->setChecked(true);
            fra->cbInMemoryClick();
            QVERIFY(fra->GridContents->isInMemory());
        }
        // Taken after the change of mode, so that an open caused by the change itself is not
        // counted as one of the sort.
        const int before = fra->OpenCount();
        const int sal = fra->GridContents->columnByName(QStringLiteral("SAL"));
        QVERIFY(fra->GridContents->sortBy({vgrid::SortSpec{sal, vgrid::SortOrder::Descending}}));
        QCOMPARE(fra->OpenCount() - before, statements);
        // An in-memory sort changes the order of the grid's rows but not of the source. The first
        // visible row is therefore mapped to its source row before the value is read; the highest
        // salary, 5000, must be there in both modes.
        const int top = fra->GridContents->model()->index(0, sal).data(vgrid::SourceRowRole).toInt();
        QCOMPARE(fra->srcContents->value(top, sal).toDouble(), 5000.0);
        if (!inMemory)
            QCOMPARE(fra->Contents->GetOrderBy(), QStringLiteral("SAL DESC"));
    }

    // Oracle does not accept a LOB column in ORDER BY, so NOTES has to be kept out on both routes:
    // a sort made in the grid, which must not reopen the table, and a sort read from a stored
    // layout.
    void lobColumnNeverReachesServerOrder()
    {
        open(QStringLiteral("EMP"));
        const int before = fra->OpenCount();
        const int notes = fra->GridContents->columnByName(QStringLiteral("NOTES"));
        QVERIFY(!fra->GridContents->column(notes).serverSortable);
        fra->GridContents->sortBy({vgrid::SortSpec{notes, vgrid::SortOrder::Ascending}});
        QCOMPARE(fra->OpenCount(), before);
        QVERIFY(!fra->Contents->GetOrderBy().contains(QStringLiteral("NOTES")));
        // Nor from a stored layout.
        TfraDbSmartGrid::TColumnLayout layout;
        // The entry is reused, so ENAME inherits the ascending direction. NOTES comes first in the
        // sort and ENAME second; dropping NOTES must keep the remaining key, which gives just
        // ENAME.
        TfraDbSmartGrid::TLayoutEntry e;
        e.FieldName = QStringLiteral("NOTES");
        e.SortIndex = 0;
        e.SortOrder = vgrid::SortOrder::Ascending;
        layout.push_back(e);
        e.FieldName = QStringLiteral("ENAME");
        e.SortIndex = 1;
        layout.push_back(e);
        fra->Contents->Close();
        fra->SetColumnLayout(QStringLiteral("SCOTT"), QStringLiteral("EMP"), layout);
        open(QStringLiteral("EMP"));
        QCOMPARE(fra->Contents->GetOrderBy(), QStringLiteral("ENAME"));
    }

    void outsideOrderBy_data()
    {
        // An accepted text comes back normalised: a plain name is put in capitals and quotes, ASC
        // is left out and items are joined by a bare comma. "!" marks texts that must throw: only
        // known columns with a direction pass, and the quoted "ename" keeps its lower case and so
        // matches none of them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("names with directions") << "ename desc, \"SAL\" ASC" << "\"ENAME\" DESC,\"SAL\"";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unknown column") << "NOPE" << "!";
        QTest::newRow("expression") << "SAL + 1" << "!";
        QTest::newRow("subquery") << "(SELECT 1 FROM DUAL)" << "!";
        QTest::newRow("comment") << "SAL -- x" << "!";
        QTest::newRow("position") << "1" << "!";
        QTest::newRow("quoted name case") << "\"ename\"" << "!";
    }
    void outsideOrderBy()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        const QStringList cols{QStringLiteral("EMPNO"), QStringLiteral("ENAME"), QStringLiteral("SAL")};
        if (result == QStringLiteral("!"))
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, SafeOrderByFromText(text, cols));
        else
            QCOMPARE(SafeOrderByFromText(text, cols), result);
    }

    void outsideFilter_data()
    {
        // Parentheses inside a string literal do not count, so the first text is accepted. In
        // "1=1) OR (1=1" they are equal in number but the first one closes too early, so comparing
        // totals would not be enough; the depth must not fall below zero at any point.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("condition") << "SAL > 1000 AND (ENAME LIKE 'A%' OR ENAME = ')')" << true;
        QTest::newRow("trailing line comment") << "SAL > 1000 -- big ones" << true;
        QTest::newRow("closes the expression early") << "1=1) OR (1=1" << false;
        QTest::newRow("unbalanced") << "(SAL > 1" << false;
        QTest::newRow("second statement") << "1=1; DROP TABLE X" << false;
    }
    void outsideFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(EErrorMessage, TableFilterCondition(text));
            return;
        }
        // The line breaks on both sides belong to the result. In the row with the trailing
        // comment, the second one keeps text placed after the condition from becoming part of that
        // comment.
        const QString c = TableFilterCondition(text);
        QVERIFY(c.startsWith(QLatin1Char('\n')) && c.endsWith(QLatin1Char('\n')));
        // It opens on the server too, the comment ending on its own line.
        open(QStringLiteral("EMP"), true, text);
        // The first condition finds one row, ALLEN with 1600; the second finds the three salaries
        // above 1000.
        QVERIFY(fra->Contents->RecordCount() >= 1);
    }

    // ---- grid filter --------------------------------------------------------------------------

    void gridFilterExpression_data()
    {
        // ALLEN and WARD contain an A, while SMITH and KING do not, which makes two rows for
        // "%A%".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::newRow("plain value") << "SMITH" << 1;
        QTest::newRow("wildcards") << "%A%" << 2;
        QTest::newRow("nothing") << "Z%" << 0;
    }
    void gridFilterExpression()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        open(QStringLiteral("EMP"));
        const int ename = fra->GridContents->columnByName(QStringLiteral("ENAME"));
        fra->GridContents->setFilterRowText(ename, typed);
        // The filter is applied with a delay, so the count is awaited. RecordCount counts the rows
        // that pass the filter, and clearing the text must bring back all four.
        QTRY_COMPARE(fra->Contents->RecordCount(), rows);
        fra->GridContents->setFilterRowText(ename, QString());
        QTRY_COMPARE(fra->Contents->RecordCount(), 4);
        QVERIFY(!fra->Contents->Filtered());
    }

    void wildcardsOnlyInsideLike_data()
    {
        // The data set's filter uses * where the user types %, but only in LIKE; for an equality %
        // is an ordinary character. Contains first translates the operand and then adds a * on
        // each side, so "5%" becomes '*5**'. A quote in the operand is doubled to stay inside the
        // literal.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("operand");
        QTest::addColumn<QString>("expression");
        QTest::newRow("equal keeps %") << int(vgrid::FilterOp::Equal) << "50%" << "JOB = '50%'";
        QTest::newRow("like translates %") << int(vgrid::FilterOp::Like) << "S%" << "JOB LIKE 'S*'";
        QTest::newRow("quote doubled") << int(vgrid::FilterOp::NotEqual) << "O'Neil" << "JOB <> 'O''Neil'";
        QTest::newRow("contains") << int(vgrid::FilterOp::Contains) << "5%" << "JOB LIKE '*5**'";
    }
    void wildcardsOnlyInsideLike()
    {
        QFETCH(int, op);
        QFETCH(QString, operand);
        QFETCH(QString, expression);
        vgrid::FilterCriterion c;
        c.fieldName = QStringLiteral("JOB");
        c.condition.op = vgrid::FilterOp(op);
        c.condition.operand = operand;
        QCOMPARE(TableGridFilterExpression({c}), expression);
    }

    // ---- questions ----------------------------------------------------------------------------

    void postChangesQuestion_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("pageChanged");
        QTest::newRow("OK posts and leaves") << int(mrOk) << true;
        QTest::newRow("Cancel keeps the edit") << int(mrCancel) << false;
    }
    void postChangesQuestion()
    {
        QFETCH(int, reply);
        QFETCH(bool, pageChanged);
        // The frame opens on the first row in key order, 7369, which is the row read back from the
        // server below.
        open(QStringLiteral("EMP"));
        fra->Contents->Edit();
        fra->Contents->FieldByName(QStringLiteral("JOB"))->SetAsString(QStringLiteral("BOSS"));
        answer = reply;
        QTabBar *tabs = fra->pcView->tabBar();
        // A real click on the second tab takes the same path as the user's, so the question has to
        // come up and be able to stop the change of page.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY2(questions.join(QString()).contains(QStringLiteral("Post changes?")), qPrintable(questions.join(";")));
        QCOMPARE(fra->pcView->currentWidget() == fra->tsRecordView, pageChanged);
        QCOMPARE(fra->Contents->State() == oda::TDataSetState::Edit, !pageChanged);
        // The typed value must be there after either reply: posted after OK, still being edited
        // after Cancel.
        QCOMPARE(cell(QStringLiteral("JOB")), QStringLiteral("BOSS"));
        // Only after OK may the value be on the server. AutoCommit is off, so this reads the post
        // within the open transaction, and cleanup() takes it back.
        if (pageChanged)
            QCOMPARE(SelectSingleValue(QStringLiteral("SELECT JOB FROM SCOTT.EMP WHERE EMPNO = 7369")),
                     QStringLiteral("BOSS"));
    }

    void deleteRowQuestion_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("OK deletes") << int(mrOk) << 3;
        QTest::newRow("Cancel keeps the row") << int(mrCancel) << 4;
    }
    void deleteRowQuestion()
    {
        QFETCH(int, reply);
        QFETCH(int, rowsLeft);
        open(QStringLiteral("EMP"));
        answer = reply;
        // A refusal may arrive as EAbort, which is not an error here. Both replies are judged by
        // the question that was asked and the number of rows left.
        try {
            fra->actFirstExecute(6);
        } catch (const EAbort &) {
        }
        QVERIFY(questions.join(QString()).contains(QStringLiteral("Delete row?")));
        QCOMPARE(fra->Contents->RecordCount(), rowsLeft);
    }

    // An edit still open must reach the server before the frame moves on to the other table, or
    // the typed value would be lost. The read-back is on 7369, the first row in key order.
    void openingAnotherTablePostsTheEdit()
    {
        open(QStringLiteral("EMP"));
        fra->Contents->Edit();
        fra->Contents->FieldByName(QStringLiteral("JOB"))->SetAsString(QStringLiteral("MOVED"));
        open(QStringLiteral("NOKEY"));
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT JOB FROM SCOTT.EMP WHERE EMPNO = 7369")),
                 QStringLiteral("MOVED"));
    }

    // Clearing the NOT NULL column SAL makes the server refuse the post that open() attempts. The
    // error must stop the change of table before anything is given up: the frame still shows EMP,
    // the edit is still open and JOB keeps the typed text, so the user can correct it.
    void refusedPostKeepsTypedValues()
    {
        open(QStringLiteral("EMP"));
        fra->Contents->Edit();
        fra->Contents->FieldByName(QStringLiteral("SAL"))->Clear();
        fra->Contents->FieldByName(QStringLiteral("JOB"))->SetAsString(QStringLiteral("TYPED"));
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, open(QStringLiteral("NOKEY")));
        QCOMPARE(fra->TableName(), QStringLiteral("EMP"));
        QCOMPARE(fra->Contents->State(), oda::TDataSetState::Edit);
        QCOMPARE(cell(QStringLiteral("JOB")), QStringLiteral("TYPED"));
        fra->Contents->Cancel();
    }

    // ---- DML refresh --------------------------------------------------------------------------

    void dmlRefreshDecision_data()
    {
        // Refresh is on only when all conditions meet: the setting is on, the table has a key and
        // the object has no INSTEAD OF trigger. Each of the last three rows drops one of them.
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("isTable");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("table with key") << "EMP" << true << true << true;
        QTest::newRow("setting off") << "EMP" << true << false << false;
        QTest::newRow("table without key") << "NOKEY" << true << true << false;
        QTest::newRow("view with INSTEAD OF trigger") << "EMP_IOV" << false << true << false;
    }
    void dmlRefreshDecision()
    {
        QFETCH(QString, object);
        QFETCH(bool, isTable);
        QFETCH(bool, setting);
        QFETCH(bool, refresh);
        // Run for every data row. These objects outlast a row, hence OR REPLACE, and the view has
        // to exist before a trigger can be put on it.
        ora().ExecSQL(QStringLiteral("CREATE OR REPLACE VIEW SCOTT.EMP_IOV AS SELECT EMPNO, ENAME FROM SCOTT.EMP"));
        ora().ExecSQL(QStringLiteral("CREATE OR REPLACE TRIGGER SCOTT.EMP_IOV_U INSTEAD OF UPDATE ON SCOTT.EMP_IOV "
                                     "FOR EACH ROW BEGIN UPDATE SCOTT.EMP SET ENAME = :NEW.ENAME "
                                     "WHERE EMPNO = :OLD.EMPNO; END;"));
        // The setting must be in place before open(). It is deleted right after, before the
        // checks, because a failed check returns at once and would leave it set for the tests that
        // follow.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Use DmlRefresh"),
                          setting);
        open(object, true, {}, {}, isTable);
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Use DmlRefresh"));
        QCOMPARE(fra->Contents->DMLRefresh(), refresh);
        QCOMPARE(fra->HasInsteadOfTriggers(), object == QStringLiteral("EMP_IOV"));
    }

    // The trigger changes the value on the server, so the typed "changed" in the row buffer is out
    // of date after the post. DML refresh has to fetch the stored "CHANGED" without reopening the
    // table.
    void beforeTriggerValueShownAfterPost()
    {
        ora().ExecSQL(QStringLiteral("CREATE OR REPLACE TRIGGER SCOTT.TRG_UP BEFORE UPDATE ON SCOTT.TRG "
                                     "FOR EACH ROW BEGIN :NEW.NAME := UPPER(:NEW.NAME); END;"));
        open(QStringLiteral("TRG"));
        QVERIFY(fra->Contents->DMLRefresh());
        fra->Contents->Edit();
        fra->Contents->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
        fra->Contents->Post();
        QCOMPARE(cell(QStringLiteral("NAME")), QStringLiteral("CHANGED"));
    }

    // ---- a broken open ------------------------------------------------------------------------

    void breakKeepsFetchedRows()
    {
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), true);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"),
                          false);
        int shown = 0;
        QWidget *seenHost = nullptr;
        // Replaces the running-query dialog. It receives the widget to cover and a function that
        // tells whether the statement is still running; returning true asks for a break.
        ShellServices().ShowBreakExec = [this, &shown, &seenHost](QWidget *host, std::function<bool()> running) {
            ++shown;
            seenHost = host;
            // The user breaks once the first rows are in.
            QTest::qWaitFor([&] { return !running() || fra->Contents->RecordCount() > 0; }, 10000);
            return true;
        };
        open(QStringLiteral("BIG"));
        // Puts the regular hook back before the checks. The replacement holds references to locals
        // of this test and must not outlive it when a check returns early.
        InstallEditorHooks();
        QCOMPARE(seenHost, static_cast<QWidget *>(fra.get()));
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), false);
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"));
        QCOMPARE(shown, 1);
        QVERIFY(fra->LastOpenNonBlocking());
        // A break must not look like a failed open: the data set stays open with the rows it has
        // and stands on the first of them.
        QVERIFY(fra->Contents->Active());
        QVERIFY(fra->Contents->RecordCount() > 0);
        QCOMPARE(cell(QStringLiteral("ID")), QStringLiteral("1"));
    }

    // "Last", the text view and in-memory mode fetch every row: behind the running-query dialog
    // when breakable, where a break keeps the rows that came.
    void fetchAllCanBeBrokenOff_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("breakable");
        QTest::addColumn<bool>("breakOff");
        // Four ways to fetch everything, each in three situations, make twelve rows. A break
        // without the breakable setting is left out, since no dialog appears in which to ask for
        // it.
        for (const char *c : {"last", "navigator last", "text view", "in memory"}) {
            QTest::addRow("%s, broken off", c) << QString::fromLatin1(c) << true << true;
            QTest::addRow("%s, waited for", c) << QString::fromLatin1(c) << true << false;
            QTest::addRow("%s, not breakable", c) << QString::fromLatin1(c) << false << false;
        }
    }
    void fetchAllCanBeBrokenOff()
    {
        QFETCH(QString, command);
        QFETCH(bool, breakable);
        QFETCH(bool, breakOff);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"),
                          false);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), breakable);
        int shown = 0;
        int before = 0;
        bool opened = false;
        QWidget *seenHost = nullptr;
        // Serves both the open and the later fetch, told apart by opened. The call for the open
        // only waits and is not counted, so shown counts the dialogs of the command alone.
        ShellServices().ShowBreakExec = [&](QWidget *host, std::function<bool()> running) {
            if (!opened) {
                // The open itself is waited for.
                QTest::qWaitFor([&] { return !running(); }, 10000);
                return false;
            }
            ++shown;
            seenHost = host;
            if (breakOff) {
                // The user breaks once more rows are in.
                QTest::qWaitFor([&] { return !running() || fra->Contents->RecordCount() > before; }, 10000);
                return true;
            }
            QTest::qWaitFor([&] { return !running(); }, 10000);
            return false;
        };
        open(QStringLiteral("BIG"));
        opened = true;
        // Rows of the first fetch. This must be set before the command runs, because the hook
        // above waits until the count exceeds it.
        before = fra->Contents->RecordCount();
        // The test has a meaning only if rows are still missing here, and BIG is large enough for
        // that.
        QVERIFY(before > 0 && !fra->Contents->FetchedAll());
        const int total = SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM SCOTT.BIG")).toInt();
        if (command == QLatin1String("last")) {
            fra->actLast->trigger();
        } else if (command == QLatin1String("navigator last")) {
            QWidget *nav = fra->GridContents->navigatorWidget();
            QVERIFY(nav);
            // The navigator's button is found by its tool tip; if several matched, the last one
            // would be used.
            QAbstractButton *last = nullptr;
            for (QAbstractButton *b : nav->findChildren<QAbstractButton *>())
                if (b->toolTip() == QLatin1String("Last"))
                    last = b;
            QVERIFY(last);
            last->click();
        } else if (command == QLatin1String("text view")) {
            fra->pcView->setCurrentWidget(fra->tsTextView);
        } else {
            // click() toggles the box and sends its signal as a user would. The box must stay
            // ticked even after a break, because the mode then works on the rows that came.
            fra->cbInMemory->click();
            QVERIFY(fra->cbInMemory->isChecked());
        }
        // The hook refers to locals and the settings affect later tests, so both are put back
        // before the first check that could end the function.
        InstallEditorHooks();
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("Breakable"), false);
        DeleteParFromReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("QueryRecordCount"));
        // The commands run from signals, so their errors show up here and not as an exception in
        // this function.
        QVERIFY2(appErrors.isEmpty(), qPrintable(appErrors.join(u'\n')));
        QCOMPARE(shown, breakable ? 1 : 0);
        if (breakable)
            QCOMPARE(seenHost, static_cast<QWidget *>(fra.get()));
        QVERIFY(fra->Contents->Active());
        // Holds after a break too: the rows that came count as the complete result, and nothing
        // may go on fetching.
        QVERIFY(fra->Contents->FetchedAll());
        QVERIFY(!fra->Contents->Executing());
        // The fetch can finish before the break takes hold, so the full 3000 rows are allowed as
        // the upper limit.
        if (breakOff)
            QVERIFY(fra->Contents->RecordCount() > before && fra->Contents->RecordCount() <= total);
        else
            QCOMPARE(fra->Contents->RecordCount(), total);
        // The grid shows every row the data set holds, and later edits find the session idle.
        QCOMPARE(fra->srcContents->rowCount(), fra->Contents->RecordCount());
        // A blocking data set and a successful edit show that the worker has let go of the
        // session. First() leads to ID 1, the row read back at the end.
        QVERIFY(!fra->Contents->NonBlocking());
        fra->Contents->First();
        fra->Contents->Edit();
        fra->Contents->FieldByName(QStringLiteral("TXT"))->SetAsString(QStringLiteral("edited"));
        fra->Contents->Post();
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT TXT FROM SCOTT.BIG WHERE ID = 1")), QStringLiteral("edited"));
    }

    // The filter row of a foreign-key column looks its value up in the master table.
    void filterRowLookup_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("value chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void filterRowLookup()
    {
        QFETCH(bool, ok);
        // The departments have to be inserted before the employees refer to them, or the foreign
        // key would reject the updates. Afterwards department 10 has two employees, 20 has one and
        // WARD has none.
        ora().ExecSQL(QStringLiteral("INSERT INTO SCOTT.DEPT0 VALUES (10, 'ACCOUNTING')"));
        ora().ExecSQL(QStringLiteral("INSERT INTO SCOTT.DEPT0 VALUES (20, 'RESEARCH')"));
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.EMP SET DEPTNO = 10 WHERE EMPNO IN (7839, 7369)"));
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.EMP SET DEPTNO = 20 WHERE EMPNO = 7499"));
        open(QStringLiteral("EMP"));
        vgrid::DataGrid *g = fra->GridContents;
        const int field = g->columnByName(QStringLiteral("DEPTNO"));
        QVERIFY(field >= 0);
        // Only the foreign-key column offers a lookup; ENAME, which is merely indexed, does not.
        QVERIFY(g->column(field).filterLookup);
        QVERIFY(!g->column(g->columnByName(QStringLiteral("ENAME"))).filterLookup);
        const int all = g->model()->rowCount();
        // Options take effect with applyOptions(), and the filter editor is then opened on the
        // column so that the lookup action belongs to DEPTNO.
        g->options().filterRowVisible = true;
        g->applyOptions();
        g->header()->editFilter(field);
        QAction *lookup = g->header()->filterLookupAction();
        QVERIFY(lookup && lookup->isVisible());
        bool shown = false;
        // trigger() returns only when the lookup has been closed, so the user's part is queued
        // beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            shown = dlgLookup && dlgLookup->isVisible();
            vgrid::GridDataSource *src = dlgLookup->GridLookup->dataSource();
            // All master rows are fetched first, or the search below might miss one. The row with
            // 20 is selected in both cases, so the cancelled case proves that a mere selection is
            // not taken over.
            src->fetchAll();
            for (int r = 0; r < src->rowCount(); ++r)
                if (src->displayText(r, 0) == QLatin1String("20"))
                    dlgLookup->GridLookup->setCurrentSourceRow(r);
            (ok ? dlgLookup->btnOk : dlgLookup->btnCancel)->click();
        });
        lookup->trigger();
        QVERIFY(shown);
        QVERIFY2(appErrors.isEmpty(), qPrintable(appErrors.join(u'\n')));
        // The row being looked at is not edited: only the filter takes the value.
        QCOMPARE(fra->Contents->State(), oda::TDataSetState::Browse);
        QCOMPARE(g->filterRowText(field), ok ? QStringLiteral("20") : QString());
        QCOMPARE(g->header()->filterEditor()->text(), ok ? QStringLiteral("20") : QString());
        // With 20 chosen only 7499 remains. After Cancel all four rows must still be shown.
        QCOMPARE(g->model()->rowCount(),
                 ok ? SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM SCOTT.EMP WHERE DEPTNO = 20")).toInt() : all);
        g->clearFilter();
    }

    // ---- refresh ------------------------------------------------------------------------------

    void refreshKeepsCurrentRow()
    {
        // 7839 is the last row in key order, so staying on it cannot be confused with the default
        // position on the first row. The update goes past the grid, and only a new query can show
        // CHIEF. The refresh must cost exactly one open.
        open(QStringLiteral("EMP"));
        QVERIFY(fra->Contents->Locate(QStringLiteral("EMPNO"), 7839));
        ora().ExecSQL(QStringLiteral("UPDATE SCOTT.EMP SET JOB = 'CHIEF' WHERE EMPNO = 7839"));
        const int before = fra->OpenCount();
        fra->mnuRefreshClick();
        QCOMPARE(fra->OpenCount(), before + 1);
        QCOMPARE(cell(QStringLiteral("EMPNO")), QStringLiteral("7839"));
        QCOMPARE(cell(QStringLiteral("JOB")), QStringLiteral("CHIEF"));
    }

    void actionStates_data()
    {
        // Post and Cancel depend on an edit being open. Delete needs rows that can be modified and
        // no edit in progress, so it is off in the last two rows for different reasons.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("modifiable");
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("del");
        QTest::newRow("browsing") << false << true << false << true;
        QTest::newRow("editing") << true << true << true << false;
        QTest::newRow("read-only") << false << false << false << false;
    }
    void actionStates()
    {
        QFETCH(bool, editing);
        QFETCH(bool, modifiable);
        QFETCH(bool, post);
        QFETCH(bool, del);
        TSmartGridActionInput in;
        // An open, non-empty data set standing on neither its first nor its last row. Moving is
        // then possible in every case, including the read-only one.
        in.Open = true;
        in.Bof = false;
        in.Eof = false;
        in.Empty = false;
        in.Editing = editing;
        in.Modifiable = modifiable;
        const TSmartGridActionState s = SmartGridActionState(in);
        QCOMPARE(s.Post, post);
        QCOMPARE(s.Cancel, post);
        QCOMPARE(s.Delete, del);
        QVERIFY(s.First && s.Last);
    }
};

QTEST_MAIN(tst_FrameDbSmartGrid)
#include "tst_framedbsmartgrid.moc"
