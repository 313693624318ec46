// Statement and script execution of the editor frame: the statement under the caret, the
// clean-up of a statement's end, SQL*Plus heads, progress texts, and script runs on an embedded
// database through a logged-on main window (marks, the error question, progress, positions).
#include "app/Program.h"
#include "connect/ConnectHooks.h"
#include "shell/ShellHooks.h"
#include "editor/Editor.h"
#include "editor/EditorExec.h"
#include "editor/EditorHooks.h"
#include "editor/PageSql.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/os/SecretStore.h"
#include "shell/base/GlobalData.h"
#include "shell/Main.h"
#include "shell/MainSession.h"
#include "shell/Settings.h"
#include "shell/ShellHooks.h"
#include "shell/ShellFakes.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QDir>
#include <QLabel>
#include <QStandardItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The logon in init() uses this user and password, so they must change together. No table NOSUCH
// is created, which is what makes the statements naming it fail.
const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.T (N NUMBER);
)";
// Names the database both when initTestCase() creates it and when the replaced logon in init()
// connects to it.
const QString kDb = QStringLiteral("EXECDB");

struct MarkSpec
{
    QString from, to; // texts whose first occurrence starts / ends the mark
    QString style;
    int tag;
};

} // namespace

// Lets scriptMarks_data() hold a list of answers as a test column; QFETCH needs the type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(QList<int>)

class TestEditorExec : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dbDir;
    std::unique_ptr<CleanStore> store;
    UiRecorder ui;
    // Stays null for the pure routine tests, where init() returns early; cleanup() therefore
    // checks it before touching the session.
    std::unique_ptr<TfrmMain> w;
    // Built on the window, so it has to go first: cleanup() resets it before w, and being declared
    // after w gives the same order on destruction.
    std::unique_ptr<TdlgSettings> settings;
    QStringList questions; // texts of the script error questions
    // Must not be empty when a question comes up, because the dialog responder reads its first
    // element. init() puts mrYes in, and a test may replace the list before its run.
    QList<int> answers;    // answers given to them in turn (the last repeats)

    // Needs a window that is logged on. The result is the window's own session, so work done
    // through it shares one transaction with the window.
    oda::TOraSession &ora() const { return dynamic_cast<TMainSession *>(w->CurrentOraSession())->OraSession(); }

    // Counts through the window's session, so rows which that session has not yet committed are
    // included. COUNT(*) returns a row even for an empty table, so field 0 can be read straight
    // after Open().
    int countRows()
    {
        oda::TOraQuery q;
        q.SetSession(&ora());
        q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM T"));
        q.Open();
        return q.Fields(0)->AsInteger();
    }

    // Runs a script in a shown editor and waits for its end.
    void runScript(TfraEditor &e, const QString &text)
    {
        e.SetText(text, QString(), QStringLiteral("SQL"));
        // With no selection the whole text is run; selectionAndWholeTextMarkAlike() sets a
        // selection to run a part.
        e.SyntaxMemo->setSel(0, 0);
        e.actExecuteScriptExecute();
        // The execute action returns while the script is still running, so the wait has to keep
        // the event loop turning. QTRY_VERIFY does that, for five seconds by default.
        QTRY_VERIFY(!e.ScriptRunning());
    }

private Q_SLOTS:
    // Runs once before the tests. The home and the database folder are redirected into the scratch
    // directory before the database is created, so the order of these steps matters. If the
    // fixture cannot be created, QFAIL here makes Qt Test leave out the test functions.
    void initTestCase()
    {
        dbDir = std::make_unique<vorntest::ScratchDir>();
        // The SQL page makes its default roots in the documents folder of this home.
        qputenv("HOME", (dbDir->path() + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dbDir->path() + QStringLiteral("/home/.config")).toUtf8());
        oda::embedded::SetDatabaseFolder(dbDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(kDb, QString::fromUtf8(kFixture));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    void init()
    {
        // These tests call plain functions and need no window or logon, so they skip the costly
        // set-up. The comparison goes through QByteArray to compare the characters of the name;
        // two bare char pointers would compare addresses.
        if (QTest::currentTestFunction() == QByteArray("planStatement") ||
            QTest::currentTestFunction() == QByteArray("cleanStatementEnd") ||
            QTest::currentTestFunction() == QByteArray("skipSqlPlusCommands") ||
            QTest::currentTestFunction() == QByteArray("hintWords") ||
            QTest::currentTestFunction() == QByteArray("progressText"))
            return;
        store = std::make_unique<CleanStore>();
        // Drops whatever an earlier test left in the services. It has to come before the hooks are
        // installed and before DoConnect is set below, as it would wipe both.
        ShellServices() = TShellServices();
        TProgram::InstallHooks();
        ui = UiRecorder();
        ui.install();
        questions.clear();
        answers = {mrYes};
        // Set after InstallHooks(), so this logon is the one that stays in place. It fills in the
        // embedded driver and the fixture's user and connects without showing a logon dialog.
        ShellServices().DoConnect = [](IMainSession &s, TConnectResult &) {
            oda::TOraSession *session = s.DataAccessSession();
            session->SetDriverKind(QStringLiteral("embedded"));
            session->SetServer(kDb);
            session->SetUsername(QStringLiteral("SCOTT"));
            session->SetPassword(QStringLiteral("tiger"));
            session->Connect();
            return true;
        };
        // Answers dialogs in place of a user. A dialog with a label asking about continuing is
        // taken as the script error question: its text is recorded and it gets the next prepared
        // answer. Other dialogs get mrOk.
        SetDialogResponder([this](QDialog &d) {
            const auto labels = d.findChildren<QLabel *>();
            for (QLabel *l : labels)
                if (l->text().contains(QLatin1String("Continue with execution?"))) {
                    questions << l->text();
                    // Takes answers from the front until one is left, then keeps giving that one.
                    // With {mrNo, mrYes} the first question gets No and all later ones Yes; with
                    // {mrYes} each gets Yes.
                    const int a = answers.size() > 1 ? answers.takeFirst() : answers.first();
                    return a;
                }
            // The lambda's return type is deduced, so both returns must have the same type; hence
            // the cast to int.
            return int(mrOk);
        });
        w = std::make_unique<TfrmMain>();
        settings = std::make_unique<TdlgSettings>(w.get());
        // The global pointer refers to a dialog owned by this fixture, so cleanup() clears it
        // before the dialog is destroyed.
        dlgSettings = settings.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The enabled Disconnect command is the sign that the logon has gone through; ora() is
        // used only after this.
        QTRY_VERIFY(w->mnuDisconnect->isEnabled());
        // Starts from an empty status line, so the completion text that scriptMarks() compares can
        // only come from its own run.
        QTRY_VERIFY(w->StatusMessageText().isEmpty());
        // Removes rows an earlier test may have committed. The delete is committed too, since
        // otherwise the rollback in cleanup() would bring them back.
        ora().ExecSQL(QStringLiteral("DELETE FROM T"));
        ora().Commit();
    }

    // Qt Test calls this after a failed test as well, so it cannot count on init() having got to
    // its end.
    void cleanup()
    {
        if (w) {
            try {
                // Drops what the test left uncommitted. An exception is swallowed, because a
                // session that fails here must not keep the window and dialog below from being
                // torn down.
                ora().Rollback();
            } catch (...) {
            }
        }
        // The order matters: first the global pointer, then the dialog it pointed to, then the
        // window the dialog was built on. The responder goes last, so a dialog raised while the
        // window closes still gets an answer.
        dlgSettings = nullptr;
        settings.reset();
        w.reset();
        SetDialogResponder({});
    }

    // ---- pure routines -----------------------------------------------------------------------

    void planStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caretAfter"); // the caret stands right behind the first occurrence
        QTest::addColumn<QString>("expected");
        const QString three = QStringLiteral("SELECT 1\n  FROM DUAL;\n\nSELECT 2 FROM DUAL; SELECT 3 FROM DUAL;\n"
                                             "UPDATE T\n   SET N = 1;\n\n\n");
        QTest::newRow("inside") << three << "SEL" << "SELECT 1\n  FROM DUAL;";
        // The caret is at offset 21, right behind the semicolon and before the line break, and
        // still belongs to the statement ending there.
        QTest::newRow("last line behind the ;") << three << "FROM DUAL;" << "SELECT 1\n  FROM DUAL;";
        // The caret lands at offset 23, the first column of the line with SELECT 2, so the
        // statement above the blank line is no longer chosen.
        QTest::newRow("blank line before") << three << "DUAL;\n\n" << "SELECT 2 FROM DUAL;";
        // The caret is inside SELECT 3, yet the first statement of the line is expected: the
        // caret's line decides here, not its column.
        QTest::newRow("two on one line") << three << "SELECT 3" << "SELECT 2 FROM DUAL;";
        // With nothing but blank lines around the caret, the last statement before it is taken.
        QTest::newRow("below the last") << three << "= 1;\n\n\n" << "UPDATE T\n   SET N = 1;";
        QTest::newRow("none") << "  \n-- only a note\n" << "note" << "";
        // The caret is in the note behind the statement. The statement is found, and the range
        // stops at its semicolon without the note.
        QTest::newRow("trailing comment") << "SELECT 1 FROM DUAL; -- note" << "note" << "SELECT 1 FROM DUAL;";
        // The caret is on the SET line, which is no statement for the server, so the one that
        // follows it is expected.
        QTest::newRow("SQL*Plus head skipped") << "SET ECHO ON\nSELECT 1 FROM DUAL;" << "ECHO" << "SELECT 1 FROM DUAL;";
        QTest::newRow("CR LF lines") << "SELECT 1 FROM DUAL;\r\n\r\nSELECT 2\r\nFROM DUAL;" << "DUAL;\r\n\r\n"
                                     << "SELECT 2\r\nFROM DUAL;";
    }
    void planStatement()
    {
        QFETCH(QString, text);
        QFETCH(QString, caretAfter);
        QFETCH(QString, expected);
        // Puts the caret behind the first match, so caretAfter must occur in the text. For "SELECT
        // 3" the match is at 43 and the caret at 51; the expected range then starts at 23 and is
        // 19 long.
        const int caret = int(text.indexOf(caretAfter) + caretAfter.size());
        const TPlannedRange r = PlanStatementUnderCaret(text, caret);
        // Cutting the range out of the untouched text checks that Start and Length count its
        // characters as they are, both of a CR LF pair included.
        QCOMPARE(text.mid(r.Start, r.Length), expected);
    }

    void cleanStatementEnd_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("failing"); // prepare fails for texts containing this ("" none)
        QTest::addColumn<bool>("plsql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("firstPrepared");
        // The text is prepared with its semicolon first. As it turns out to be no PL/SQL, the
        // semicolon is then replaced by a blank.
        QTest::newRow("query") << "SELECT * FROM DUAL;" << "" << false << "SELECT * FROM DUAL " << "SELECT * FROM DUAL;";
        // A PL/SQL block needs its last semicolon, so the text comes back unchanged.
        QTest::newRow("block keeps ;") << "BEGIN NULL; END;" << "" << true << "BEGIN NULL; END;" << "BEGIN NULL; END;";
        // Unlike a query, a GRANT loses its semicolon before the first prepare; the two expected
        // texts are the same.
        QTest::newRow("grant blanked first") << "GRANT SELECT ON T TO X;" << "" << false << "GRANT SELECT ON T TO X "
                                             << "GRANT SELECT ON T TO X ";
        // An empty firstPrepared means that prepare is not called at all. A closing slash is
        // blanked without asking the server.
        QTest::newRow("slash") << "SELECT * FROM DUAL/" << "" << false << "SELECT * FROM DUAL " << "";
        // This slash ends a comment and is not an end sign; blanking it would leave the comment
        // open.
        QTest::newRow("comment end kept") << "SELECT 1 FROM DUAL /* x */" << "" << false
                                          << "SELECT 1 FROM DUAL /* x */" << "";
        // Prepare fails for any text with a semicolon, so the first attempt throws and the blanked
        // text is the result.
        QTest::newRow("retry without ;") << "SELECT 1 FROM DUAL;" << ";" << false << "SELECT 1 FROM DUAL "
                                         << "SELECT 1 FROM DUAL;";
        // When preparing does not help, the PL/SQL answer decides: this statement loses its
        // semicolon, while the block in the next row keeps it. The real error then comes up when
        // the statement is executed.
        QTest::newRow("both fail: still sent without ;") << "SELECT * FROM NOSUCH;" << "NOSUCH" << false
                                                          << "SELECT * FROM NOSUCH " << "SELECT * FROM NOSUCH;";
        QTest::newRow("both fail: block keeps ;") << "BEGIN NOSUCH; END;" << "NOSUCH" << true << "BEGIN NOSUCH; END;"
                                                  << "BEGIN NOSUCH; END;";
        QTest::newRow("no end sign") << "SELECT 1 FROM DUAL" << "" << false << "SELECT 1 FROM DUAL" << "";
    }
    void cleanStatementEnd()
    {
        QFETCH(QString, statement);
        QFETCH(QString, failing);
        QFETCH(bool, plsql);
        QFETCH(QString, expected);
        QFETCH(QString, firstPrepared);
        QStringList prepared;
        // The function reaches the server only through its two callbacks, so the test can stand in
        // for it: the first prepares a text, the second tells whether it is PL/SQL.
        const QString result = CleanStatementEnd(
            statement,
            [&](const QString &text) {
                prepared << text;
                // The exception has to be handled inside CleanStatementEnd(), because the rows
                // with a failing prepare still expect a returned text.
                if (!failing.isEmpty() && text.contains(failing))
                    throw oda::EOraError(942, QStringLiteral("ORA-00942: table or view does not exist"), 14);
            },
            [&] { return plsql; });
        QCOMPARE(result, expected);
        QCOMPARE(result.size(), statement.size()); // error offsets keep their meaning
        // value(0) gives an empty string when nothing was prepared, which is how the rows with an
        // empty firstPrepared are checked.
        QCOMPARE(prepared.value(0), firstPrepared);
    }

    void skipSqlPlusCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<int>("head");
        QTest::addColumn<bool>("sqlPlus");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<QString>("notable");
        // The head counts the line end as well: 11 characters of command plus CR LF make 13, and
        // 12 with a single LF or CR in the next two rows.
        QTest::newRow("SET CR LF") << "SET ECHO ON\r\nSELECT 1" << "SELECT 1" << 13 << true << false << "";
        QTest::newRow("SET LF only") << "SET ECHO ON\nSELECT 1" << "SELECT 1" << 12 << true << false << "";
        QTest::newRow("SET CR only") << "SET ECHO ON\rSELECT 1" << "SELECT 1" << 12 << true << false << "";
        // SET is a SQL*Plus command except before words such as ROLE, TRANSACTION and CONSTRAINTS,
        // where the statement belongs to the server and must stay whole.
        QTest::newRow("SET ROLE is SQL") << "SET ROLE ALL" << "SET ROLE ALL" << 0 << false << false << "";
        QTest::newRow("SET TRANSACTION is SQL") << "SET TRANSACTION READ ONLY" << "SET TRANSACTION READ ONLY" << 0
                                                << false << false << "";
        QTest::newRow("SET CONSTRAINTS is SQL") << "SET CONSTRAINTS ALL DEFERRED" << "SET CONSTRAINTS ALL DEFERRED"
                                                << 0 << false << false << "";
        // The head goes on over several parts: "REM x" with CR LF is 7 long, the comment with its
        // blank 8, together 15. Each kind sets its own flag.
        QTest::newRow("REM and a comment") << "REM x\r\n/* c */ SELECT 1" << "SELECT 1" << 15 << true << true << "";
        QTest::newRow("DES is no DESCRIBE") << "DES EMP" << "DES EMP" << 0 << false << false << "";
        QTest::newRow("DESC") << "DESC EMP" << "" << 8 << true << false << "";
        QTest::newRow("R line") << "R x\nSELECT 1" << "SELECT 1" << 4 << true << false << "";
        // EXIT counts as a command only with a blank behind it, as the next row shows.
        // sqlPlusHintAndSkippedCommands() relies on a bare EXIT being sent.
        QTest::newRow("EXIT alone is sent") << "EXIT" << "EXIT" << 0 << false << false << "";
        QTest::newRow("EXIT with blank") << "EXIT \nSELECT 1" << "SELECT 1" << 6 << true << false << "";
        // A comment that is never closed takes the rest of the text, here all 16 characters, and
        // leaves nothing to run.
        QTest::newRow("unterminated comment") << "/* open\nSELECT 1" << "" << 16 << false << true << "";
        QTest::newRow("@ line") << "@ other.sql\nSELECT 1" << "SELECT 1" << 12 << true << false << "";
        // A line starting with two dashes sets SqlPlus and not Comment, which is set for the
        // slash-star form. The head is 8 for the line, 1 for the empty line and 2 blanks, so 11.
        QTest::newRow("note line and blank lines") << "-- note\n\n  SELECT 1" << "SELECT 1" << 11 << true << false << "";
        QTest::newRow("leading blanks") << "  SET ECHO ON\nX" << "X" << 14 << true << false << "";
        QTest::newRow("stop word") << "SELECT 1 FROM DUAL" << "SELECT 1 FROM DUAL" << 0 << false << false << "";
        // Skipped commands that the user should hear about are noted by their word alone, so the
        // logon data behind CONNECT does not get into the note.
        QTest::newRow("CONNECT noted") << "CONNECT scott/tiger\nSELECT 1" << "SELECT 1" << 20 << true << false
                                       << "CONNECT";
        QTest::newRow("EXEC noted") << "EXEC p(1)" << "" << 9 << true << false << "EXEC";
        QTest::newRow("lower case") << "set echo on\nselect 1" << "select 1" << 12 << true << false << "";
    }
    void skipSqlPlusCommands()
    {
        QFETCH(QString, text);
        QFETCH(QString, rest);
        QFETCH(int, head);
        QFETCH(bool, sqlPlus);
        QFETCH(bool, comment);
        QFETCH(QString, notable);
        // The function cuts the head off the string it is given, so it works on a copy and the
        // original remains for the last comparison.
        QString t = text;
        const TSqlPlusHead h = SkipSqlPlusCommands(t);
        QCOMPARE(t, rest);
        QCOMPARE(h.Length, head);
        QCOMPARE(h.SqlPlus, sqlPlus);
        QCOMPARE(h.Comment, comment);
        QCOMPARE(h.Notable.isEmpty() ? QString() : h.Notable.first().second, notable);
        // Ties the length to the cut: dropping Length characters from the original must give the
        // same rest. Positions in the rest can thus be moved back to the script by adding Length.
        QCOMPARE(text.mid(h.Length), rest);
    }

    void hintWords_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("hint");
        QTest::newRow("SPOOL") << "SPOOL out.txt" << true;
        QTest::newRow("lower case set") << "set pages 0" << true;
        // Agrees with the skipping rule for a bare EXIT, so its failure does not bring up the
        // SQL*Plus hint.
        QTest::newRow("EXIT alone") << "EXIT" << false;
        QTest::newRow("SQL") << "SELECT 1 FROM DUAL" << false;
    }
    void hintWords()
    {
        QFETCH(QString, sql);
        QFETCH(bool, hint);
        QCOMPARE(StartsWithSqlPlusHintWord(sql), hint);
    }

    void progressText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The row counts from 0 and is shown from 1, so 4 becomes 5. CR and LF turn into one blank
        // each, which leaves two blanks before VALUES.
        QTest::newRow("plain") << 4 << "INSERT INTO T\r\nVALUES (1)" << "5 - INSERT INTO T  VALUES (1)";
        // The limit of 80 applies to the statement alone; with the prefix "1 - " the whole text is
        // 84 characters long.
        QTest::newRow("cut at 80") << 0 << QString(100, u'x') << "1 - " + QString(80, u'x');
        QTest::newRow("password hidden") << 0 << "ALTER USER x IDENTIFIED BY secret"
                                         << "1 - ALTER USER x IDENTIFIED BY ...";
        // The words are recognised in lower case and with a line break between them. The break and
        // the blank after it both stay, hence two blanks before "by".
        QTest::newRow("password across lines") << 1 << "CREATE USER y\nidentified\n by \"pw\""
                                               << "2 - CREATE USER y identified  by ...";
    }
    void progressText()
    {
        QFETCH(int, row);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(ScriptProgressText(row, sql), expected);
        QVERIFY(!ScriptProgressText(row, sql).contains(QLatin1String("secret")));
    }

    // ---- script runs on the database ---------------------------------------------------------

    void scriptMarks_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("answerList");
        QTest::addColumn<int>("questionCount");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("marks"); // "from|to|style|tag" separated by "#"
        const QString five = QStringLiteral("INSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\n"
                                            "INSERT INTO NOSUCH VALUES (3);\nINSERT INTO T VALUES (4);\n"
                                            "INSERT INTO T VALUES (5);\n");
        // The two successes before the failure share one mark from 0 to 51, while the two behind
        // it have a mark each. Four of the five rows arrive.
        QTest::newRow("failure in the middle, Yes")
            << five << QList<int>{mrYes} << 1 << 4
            << "INSERT INTO T VALUES (1)|(2);|ExecOK|0#INSERT INTO NOSUCH|(3);|ExecErr|0#"
               "INSERT INTO T VALUES (4)|(4);|ExecOK|0#INSERT INTO T VALUES (5)|(5);|ExecOK|0";
        // No ends the run at the failure: the statements behind it are neither run nor marked, and
        // the two rows before it stay.
        QTest::newRow("failure in the middle, No")
            << five << QList<int>{mrNo} << 1 << 2
            << "INSERT INTO T VALUES (1)|(2);|ExecOK|0#INSERT INTO NOSUCH|(3);|ExecErr|0";
        const QString two = QStringLiteral("INSERT INTO NOSUCH VALUES (1);\nINSERT INTO T VALUES (2);\n"
                                           "INSERT INTO NOSUCH2 VALUES (3);\nINSERT INTO T VALUES (4);\n");
        // The script fails twice, but All answers for the rest of the run, so there is one
        // question. Yes in the next row holds for one failure and gives two.
        QTest::newRow("All asks once") << two << QList<int>{mrAll} << 1 << 2
                                       << "INSERT INTO NOSUCH |(1);|ExecErr|0#INSERT INTO T VALUES (2)|(2);|ExecOK|0#"
                                          "INSERT INTO NOSUCH2|(3);|ExecErr|0#INSERT INTO T VALUES (4)|(4);|ExecOK|0";
        QTest::newRow("Yes asks each time") << two << QList<int>{mrYes} << 2 << 2
                                            << "INSERT INTO NOSUCH |(1);|ExecErr|0#INSERT INTO T VALUES (2)|(2);|ExecOK|0#"
                                               "INSERT INTO NOSUCH2|(3);|ExecErr|0#INSERT INTO T VALUES (4)|(4);|ExecOK|0";
        // The SET line is in no mark. The statement behind it starts its own at 38, after 26
        // characters for the first line and 12 for the head, and carries tag 1.
        QTest::newRow("head starts a new mark")
            << QStringLiteral("INSERT INTO T VALUES (1);\nSET ECHO ON\nINSERT INTO T VALUES (2);\n"
                              "INSERT INTO T VALUES (3);\n")
            << QList<int>{mrYes} << 0 << 3
            << "INSERT INTO T VALUES (1)|(1);|ExecOK|0#INSERT INTO T VALUES (2)|(2);|ExecOK|1#"
               "INSERT INTO T VALUES (3)|(3);|ExecOK|0";
        QTest::newRow("failing SELECT is asked about")
            << QStringLiteral("SELECT * FROM NOSUCH;\nINSERT INTO T VALUES (1);\n") << QList<int>{mrYes} << 1 << 1
            << "SELECT * FROM NOSUCH|;|ExecErr|0#INSERT INTO T VALUES (1)|(1);|ExecOK|0";
    }
    void scriptMarks()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, answerList);
        QFETCH(int, questionCount);
        QFETCH(int, rows);
        QFETCH(QString, marks);
        answers = answerList;
        TfraEditor e;
        e.show();
        // The spy must exist before the run starts, as it records only signals sent after its
        // creation.
        QSignalSpy finished(&e, &TfraEditor::ScriptFinished);
        runScript(e, script);
        QCOMPARE(questions.size(), questionCount);
        QCOMPARE(countRows(), rows);
        QCOMPARE(finished.size(), 1);
        // The text is the same after a No; another one is expected only when the user breaks the
        // run.
        QCOMPARE(finished.first().first().toString(), QStringLiteral("Execution completed."));
        QCOMPARE(w->StatusMessageText(), QStringLiteral("Execution completed."));
        QStringList got;
        for (const TExecMark &m : e.ExecMarks().List())
            got << QStringLiteral("%1..%2|%3|%4").arg(m.Start).arg(m.End).arg(m.Style).arg(m.Tag);
        QStringList want;
        int from = 0;
        // Turns the expected texts into offsets. A search starts one behind the previous mark's
        // start, so repeated texts are found in script order. In "failure in the middle", "INSERT
        // INTO NOSUCH" is found at 52 and "(3);" ends at 82, giving "52..82|ExecErr|0".
        for (const QString &spec : marks.split(u'#')) {
            const QStringList p = spec.split(u'|');
            const int s = int(script.indexOf(p[0], from));
            const int end = int(script.indexOf(p[1], s) + p[1].size());
            from = s + 1;
            want << QStringLiteral("%1..%2|%3|%4").arg(s).arg(end).arg(p[2], p[3]);
        }
        QCOMPARE(got, want);
        // Each mark paints its line ends in the colour of its state.
        for (const TExecMark &m : e.ExecMarks().List()) {
            // A negative result would mean that the mark is kept in the list but not shown in the
            // text.
            const int range = e.SyntaxMemo->userRangeAt(m.Start);
            QVERIFY(range >= 0);
            const QColor lineBreak = m.Style == QLatin1String("ExecOK") ? QColor(170, 255, 170) : QColor(255, 0, 0);
            QCOMPARE(e.SyntaxMemo->userRangeLineBreakColor(range), lineBreak);
        }
        QVERIFY(!e.ReadOnly()); // writable again after the run
    }

    void selectionAndWholeTextMarkAlike()
    {
        const QString script = QStringLiteral("INSERT INTO T VALUES (1);\nINSERT INTO NOSUCH VALUES (2);\n"
                                              "INSERT INTO T VALUES (3);\n");
        TfraEditor e;
        e.show();
        runScript(e, script);
        QStringList whole;
        for (const TExecMark &m : e.ExecMarks().List())
            whole << QStringLiteral("%1..%2|%3").arg(m.Start).arg(m.End).arg(m.Style);
        // The same statements behind a line that is not selected.
        e.SetText(QStringLiteral("-- not run\n") + script, QString(), QStringLiteral("SQL"));
        // The line put in front is 11 characters long with its line break. Marks count from the
        // start of the whole text, so 11 is taken off again before comparing.
        e.SyntaxMemo->setSel(11, int(script.size()));
        e.actExecuteScriptExecute();
        QTRY_VERIFY(!e.ScriptRunning());
        QStringList selected;
        for (const TExecMark &m : e.ExecMarks().List())
            selected << QStringLiteral("%1..%2|%3").arg(m.Start - 11).arg(m.End - 11).arg(m.Style);
        QCOMPARE(selected, whole);
        // One question per run: the list is not cleared between the two.
        QCOMPARE(questions.size(), 2);
    }

    void errorPositionAfterHead_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("selectedWord");
        QTest::newRow("no head") << "INSERT INTO NOSUCH VALUES (1);\n" << "NOSUCH";
        QTest::newRow("SET head") << "SET ECHO ON\nINSERT INTO NOSUCH VALUES (1);\n" << "NOSUCH";
        // The hardest case: an earlier statement, a skipped line, a comment and two-character line
        // ends all lie before the failing word and must count in its position.
        QTest::newRow("head and comment, CR LF")
            << "SELECT 1 FROM DUAL;\r\nREM x\r\n/* note */\r\nINSERT INTO NOSUCH VALUES (1);\r\n" << "NOSUCH";
    }
    void errorPositionAfterHead()
    {
        QFETCH(QString, script);
        QFETCH(QString, selectedWord);
        TfraEditor e;
        e.show();
        runScript(e, script);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(e.SelText(), selectedWord);
        // An error offset counts within the statement sent, so the skipped head has to be added.
        // In the SET row that is 12 for the head and 12 for "INSERT INTO ", so 24.
        QCOMPARE(e.SelStart(), int(script.indexOf(selectedWord)));
    }

    void sqlPlusHintAndSkippedCommands()
    {
        TfraEditor e;
        e.show();
        // CONNECT is skipped, so the INSERT still runs in the window's session; the EXIT is sent
        // and fails, which gives the single question.
        runScript(e, QStringLiteral("CONNECT other/secret\nINSERT INTO T VALUES (1);\nEXIT\n"));
        QCOMPARE(countRows(), 1);
        QCOMPARE(questions.size(), 1); // EXIT without a blank reaches the server
        QVERIFY(!questions.first().contains(QLatin1String("Please remember")));
        // The skipped CONNECT is named, without its password.
        QStringList infos;
        for (const auto &s : ui.shown)
            infos << s.text;
        QVERIFY2(infos.join(u'\n').contains(QLatin1String("line 1: CONNECT")), qPrintable(infos.join(u'\n')));
        QVERIFY(!infos.join(u'\n').contains(QLatin1String("secret")));
    }

    // Seven quick statements report progress by elapsed clock time, not by count: once with a
    // standing clock, three times at one second per reading and for all seven at three seconds.
    void progressRepaints_data()
    {
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("repaints");
        QTest::newRow("clock stands") << 0 << 1;
        QTest::newRow("1 s per statement") << 1000 << 3;
        QTest::newRow("3 s per statement") << 3000 << 7;
    }
    void progressRepaints()
    {
        QFETCH(int, stepMs);
        QFETCH(int, repaints);
        TfraEditor e;
        e.show();
        qint64 now = 0;
        // Replaces the real clock, so the speed of the machine does not change the counts. Each
        // reading returns the current value and then moves on: with a step of 1000 the readings
        // are 0, 1000, 2000 and so on.
        e.ScriptClock = [&now, stepMs] {
            const qint64 t = now;
            now += stepMs;
            return t;
        };
        QSignalSpy progress(&e, &TfraEditor::ScriptProgress);
        QString script;
        for (int i = 1; i <= 7; ++i)
            script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
        runScript(e, script);
        QCOMPARE(progress.size(), repaints);
        QCOMPARE(progress.first().first().toString(), QStringLiteral("1 - INSERT INTO T VALUES (1);"));
        QCOMPARE(countRows(), 7);
    }

    // The real main window's SQL command opens the page; its editor runs a script with the keys,
    // saving the file first.
    void scriptFromThePage()
    {
        // init() does not install these hooks; the tests that open the page through the window's
        // command do it themselves.
        InstallEditorHooks();
        w->activateWindow();
        // Key presses trigger shortcuts only in an active window, so the test waits for that
        // before going on.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->actSql->trigger();
        QVERIFY(frmSql);
        TfrmSql *page = frmSql;
        QTRY_VERIFY(page->isVisible());
        TfraEditor *e = page->fraEditor;
        const QString file = e->FileName();
        QVERIFY2(!file.isEmpty(), "the selected node's file is open");
        QVERIFY(e->actExecuteScript->isVisible() && e->actExecuteScript->isEnabled());
        const QString script = QStringLiteral("INSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\n");
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->insert(script);
        QVERIFY(e->Modified());
        QSignalSpy finished(e, &TfraEditor::ScriptFinished);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(countRows(), 2);
        // Reads the file from disk to show that the run saved it. It equals the script alone, so
        // the file was empty before the insert.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), script);
        QVERIFY(!e->Modified());
        // Opening again shows the same page.
        w->actSql->trigger();
        QCOMPARE(frmSql.data(), page);
    }

    // The page keeps its selected node for the connection: reopening it selects the node again,
    // and a node that is gone ends the walk at its parent.
    void selectionRestoredFromTheSavedConnection_data()
    {
        QTest::addColumn<bool>("removeLeaf");
        QTest::newRow("whole path") << false;
        QTest::newRow("leaf gone") << true;
    }
    void selectionRestoredFromTheSavedConnection()
    {
        QFETCH(bool, removeLeaf);
        InstallEditorHooks();
        vorntest::ScratchDir appData;
        os::MemorySecretStore secrets;
        TdmGlobal dm(&secrets, appData.path());
        SetDmGlobal(&dm);
        // Clears the global pointer on every way out, including the early return of a failed
        // check. Being declared after dm, it is destroyed before it, so the pointer never outlives
        // the object.
        struct Unset
        {
            ~Unset() { SetDmGlobal(nullptr); }
        } unset;
        // A logon saves its connection first; the page's values are kept on that entry.
        dm.ProjSaveConnection(ProjSessionOf(*w->CurrentOraSession()->DataAccessSession()), QString(), QString(),
                              QString(), QString(), QString(), false, false);
        const QString folder = appData.file(QStringLiteral("repo"));
        QDir().mkpath(folder + QStringLiteral("/Reports/2024"));
        // Registers the folder as a root named Work, which the page shows as the top node of the
        // walk below.
        WriteStringParToReg(QStringLiteral("frmSql"), QStringLiteral("SQL_Root"), QStringLiteral("Work"), folder + u'/');
        w->actSql->trigger();
        QVERIFY(frmSql);
        TfrmSql *page = frmSql;
        QStandardItem *reports = page->ChildNamed(page->RootNamed(QStringLiteral("Work")), QStringLiteral("Reports"));
        QVERIFY(reports);
        QStandardItem *year = page->ChildNamed(reports, QStringLiteral("2024"));
        QVERIFY(year);
        page->SelectNode(year);
        // A folder node's text is kept in a file beside the folder: the node 2024 opens
        // Reports/2024.sql, not a file inside Reports/2024.
        QCOMPARE(page->fraEditor->FileName(), folder + QStringLiteral("/Reports/2024.sql"));
        page->parentWidget()->close();
        // The global pointer becomes null when the page is gone, which may take a turn of the
        // event loop. Without this wait the next trigger could find the old page.
        QTRY_VERIFY(!frmSql);
        // Both the folder and its file have to go, so that nothing of the node is left. The test
        // never writes 2024.sql itself, so a successful remove also shows that the page created
        // it.
        if (removeLeaf)
            QVERIFY(QDir(folder + QStringLiteral("/Reports/2024")).removeRecursively() &&
                    QFile::remove(folder + QStringLiteral("/Reports/2024.sql")));
        w->actSql->trigger();
        QVERIFY(frmSql);
        QCOMPARE(frmSql->SelectedNode()->text(), removeLeaf ? QStringLiteral("Reports") : QStringLiteral("2024"));
        // The logical path names the parents and ends in a backslash; the node itself is not part
        // of it. For 2024 it is Work\Reports\, for Reports just Work\.
        QCOMPARE(frmSql->LogicalPathOf(frmSql->SelectedNode()),
                 removeLeaf ? QStringLiteral("Work\\") : QStringLiteral("Work\\Reports\\"));
    }

    void breakStopsAfterCurrentStatement()
    {
        TfraEditor e;
        e.show();
        QString script;
        for (int i = 1; i <= 400; ++i)
            script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
        e.SetText(script, QString(), QStringLiteral("SQL"));
        e.SyntaxMemo->setSel(0, 0);
        QSignalSpy finished(&e, &TfraEditor::ScriptFinished);
        // Started directly and not through runScript(), which would wait for the end and leave
        // nothing to break.
        e.actExecuteScriptExecute();
        QVERIFY(e.ScriptRunning());
        QVERIFY(e.ReadOnly());
        e.BreakScript();
        QTRY_VERIFY(!e.ScriptRunning());
        QCOMPARE(finished.first().first().toString(), QStringLiteral("Execution stopped by the user."));
        // How many statements get through before the break is not fixed, so the test asks only
        // that the run did not reach the last of the 400.
        QVERIFY(countRows() < 400);
    }
};

// Provides main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditorExec)
#include "tst_editorexec.moc"
