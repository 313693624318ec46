// The text editor dialog on the fields of a real data set and the preview of generated
// statements; on a fresh embedded database.
#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/EditorHooks.h"
#include "editor/EditorTemplate.h"
#include "editor/MemoEdit.h"
#include "editor/SqlPreview.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/AnyMain.h"
#include "shell/base/Utils.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

// The ids and texts here are the expected values of the tests below. Row 1 holds a lower-case XML
// declaration with a real line break behind it, row 2 a capital one, row 3 a NULL CLOB and row 4
// plain text. PIC is NULL in every row, and binaryBlobNeverThroughText fills it in row 3 for
// itself.
const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DOCS (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20), BODY CLOB, PIC BLOB);
INSERT INTO SCOTT.DOCS VALUES (1, 'xml', '<?xml version="1.0"?>' || CHR(10) || '<a/>', NULL);
INSERT INTO SCOTT.DOCS VALUES (2, 'caps', '<?XML version="1.0"?>', NULL);
INSERT INTO SCOTT.DOCS VALUES (3, 'empty', NULL, NULL);
INSERT INTO SCOTT.DOCS VALUES (4, 'plain', 'just text', NULL);
)";

} // namespace

// One database and one session serve the whole run. A test creates the dialog, passes respond() a
// function that plays the user, opens a row and hands one of its fields to the dialog. It then
// judges the outcome by the state of the data set and the stored value. QtTest calls init() and
// cleanup() around every data row, so the dialog count starts at zero and posted changes are
// rolled back before the next one.
class TestTextDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> FDir;
    // Built before the first editor frame or dialog and released after the dialogs are freed.
    std::unique_ptr<TfrmEditorTemplate> FTemplate;
    // Queries and the UtilsOracle context hold this session as a raw pointer, so they have to let
    // go of it before it is reset. FDir is declared first and so destroyed last, which keeps the
    // database folder in place longer than the session.
    std::unique_ptr<oda::TOraSession> FSession;
    // Counts dialogs answered through respond(). A test that expects a refusal before any dialog
    // compares it with 0.
    int FShown = 0;

    // Installs fill as the user: it gets the dialog, may change it, and returns the modal result.
    // Many callers capture their locals by reference, so cleanup() removes the responder before a
    // later test could reach locals that are gone.
    void respond(std::function<int(QDialog &)> fill)
    {
        SetDialogResponder([this, fill](QDialog &d) {
            ++FShown;
            return fill(d);
        });
    }
    // Each call opens a separate query on the shared session. A second call therefore reads the
    // stored row, including posts not yet committed, and not the buffer of an earlier query.
    std::unique_ptr<oda::TOraQuery> openRow(int id)
    {
        auto q = std::make_unique<oda::TOraQuery>();
        q->SetSession(FSession.get());
        q->SetSQLText(QStringLiteral("SELECT ID, TXT, BODY, PIC FROM DOCS WHERE ID = %1").arg(id));
        q->Open();
        return q;
    }
    QString bodyOf(int id)
    {
        auto q = openRow(id);
        return q->FieldByName(QStringLiteral("BODY"))->AsString();
    }
    // The highlighter an editor frame takes for the syntax name.
    static int indexOf(const char *syntax)
    {
        // The number is taken from a throw-away frame, so the tests compare highlighters without
        // relying on how they are numbered.
        TfraEditor ref;
        ref.SetSyntax(QString::fromLatin1(syntax));
        return ref.SyntaxMemo->highlighterIndex();
    }

private Q_SLOTS:
    void initTestCase()
    {
        FDir = std::make_unique<vorntest::ScratchDir>();
        // Replaced before the template is constructed, so that an error reported while it loads is
        // dropped and does not disturb the run.
        TfrmEditorTemplate::LoadErrorHandler() = [](const QString &) {};
        FTemplate = std::make_unique<TfrmEditorTemplate>(nullptr, FDir->path(), FDir->path());
        // Must come before CreateDatabase and Connect, which give only the database name and no
        // folder.
        oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        // A script error ends the setup with the server's message. When initTestCase() fails,
        // QtTest runs none of the test functions, so they never meet a session that was not
        // created.
        try {
            oda::embedded::CreateDatabase(QStringLiteral("TEXTDB"), QString::fromUtf8(kScript));
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
        FSession = std::make_unique<oda::TOraSession>();
        FSession->SetDriverKind(QStringLiteral("embedded"));
        FSession->SetServer(QStringLiteral("TEXTDB"));
        FSession->SetUsername(QStringLiteral("SCOTT"));
        FSession->SetPassword(QStringLiteral("tiger"));
        FSession->Connect();
        // If both names gave the same highlighter, the comparisons in highlighterOfField would
        // pass whatever the dialog chose.
        QVERIFY(indexOf("XML") != indexOf("TXT"));
    }

    void cleanupTestCase()
    {
        // The order matters: the dialogs go first, then the hook and the context that can still
        // lead to the session, then the session, and the template last.
        SetDialogResponder({});
        FreeMemoEditDialog();
        FreeSqlPreviewDialog();
        ShellServices().ShowSqlPreview = nullptr;
        // executeDdlThroughPreview clears the context itself, but a failed check leaves that
        // function early. Clearing it again keeps no pointer to the session about to be destroyed.
        UtilsOracleContext() = {};
        FSession.reset();
        FTemplate.reset();
    }

    void init() { FShown = 0; }
    void cleanup()
    {
        SetDialogResponder({});
        // Takes back posts such as the new text of row 4. Later tests expect "just text" there
        // again.
        FSession->Rollback();
    }

    // ---- text editor ------------------------------------------------------------------------

    void syntaxForText_data()
    {
        // The rows mark the edge of the detection: the text must begin with "<?xml" in lower case
        // followed by a blank. A line break in front, capitals or "<?xml?>" give TXT. With enforce
        // set the result is XML whatever the text, even when it is empty.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enforce");
        QTest::addColumn<QString>("syntax");
        QTest::newRow("xml declaration") << "<?xml version=\"1.0\"?>\n<a/>" << false << "XML";
        QTest::newRow("capital declaration") << "<?XML version=\"1.0\"?>" << false << "TXT";
        QTest::newRow("no blank after xml") << "<?xml?>" << false << "TXT";
        QTest::newRow("declaration on second line") << "\n<?xml version=\"1.0\"?>" << false << "TXT";
        QTest::newRow("empty") << "" << false << "TXT";
        QTest::newRow("empty, enforced") << "" << true << "XML";
        QTest::newRow("plain, enforced") << "just text" << true << "XML";
    }

    void syntaxForText()
    {
        QFETCH(QString, text);
        QFETCH(bool, enforce);
        QFETCH(QString, syntax);
        QCOMPARE(TdlgMemoEdit::SyntaxForText(text, enforce), syntax);
    }

    // The ids are those of kScript. The NULL CLOB of row 3 must be treated like empty text, and
    // row 4 shows that enforce reaches the editor although the text is no XML.
    void highlighterOfField_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("enforce");
        QTest::addColumn<QString>("syntax");
        QTest::newRow("xml clob") << 1 << false << "XML";
        QTest::newRow("capital declaration") << 2 << false << "TXT";
        QTest::newRow("null clob") << 3 << false << "TXT";
        QTest::newRow("plain, enforced") << 4 << true << "XML";
    }

    void highlighterOfField()
    {
        QFETCH(int, id);
        QFETCH(bool, enforce);
        QFETCH(QString, syntax);
        CreateMemoEditDialog();
        // This value and the empty caption stay as they are if the responder never runs, and the
        // caption check then fails first.
        int highlighter = -2;
        QString caption;
        respond([&](QDialog &d) {
            caption = d.windowTitle();
            highlighter = dlgMemoEdit->fraEditor->SyntaxMemo->highlighterIndex();
            return int(mrOk);
        });
        auto q = openRow(id);
        dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("BODY")), enforce);
        QCOMPARE(caption, QStringLiteral("Text Editor"));
        QCOMPARE(highlighter, indexOf(qPrintable(syntax)));
    }

    // OK with changed text puts the data set into Edit and fills the field, but does not post.
    // Posting is left to the caller, and bodyOf() then reads the row through a new query to prove
    // that the text, line break included, was stored.
    void changedTextWrittenBack()
    {
        CreateMemoEditDialog();
        respond([](QDialog &) {
            dlgMemoEdit->fraEditor->SyntaxMemo->setText(QStringLiteral("new text\nline 2"));
            return int(mrOk);
        });
        auto q = openRow(4);
        dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("BODY")), false);
        QCOMPARE(q->State(), oda::TDataSetState::Edit);
        q->Post();
        QCOMPARE(bodyOf(4), QStringLiteral("new text\nline 2"));
    }

    // Row 1 has a line break in its text, so this also covers text of more than one line passing
    // through the editor and still counting as unchanged.
    void unchangedTextLeavesTheRecord()
    {
        CreateMemoEditDialog();
        respond([](QDialog &) { return int(mrOk); });
        auto q = openRow(1);
        dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("BODY")), false);
        // Nothing was changed: the edit this dialog started is gone again.
        QCOMPARE(q->State(), oda::TDataSetState::Browse);
    }

    void cancelAbortsAndUndoesItsEdit_data()
    {
        QTest::addColumn<bool>("alreadyEditing");
        QTest::newRow("browsing") << false;
        QTest::newRow("caller editing") << true;
    }

    // Cancel reaches the caller as EAbort, and the typed text must not arrive in the field. The
    // dialog may only undo an edit it started itself: if the caller was already editing, the data
    // set stays in Edit, because cancelling there would drop the caller's other changes too.
    void cancelAbortsAndUndoesItsEdit()
    {
        QFETCH(bool, alreadyEditing);
        CreateMemoEditDialog();
        respond([](QDialog &) {
            dlgMemoEdit->fraEditor->SyntaxMemo->setText(QStringLiteral("typed"));
            return int(mrCancel);
        });
        auto q = openRow(4);
        if (alreadyEditing)
            q->Edit();
        QVERIFY_THROWS_EXCEPTION(EAbort,
                                 dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("BODY")), false));
        QCOMPARE(q->State(), alreadyEditing ? oda::TDataSetState::Edit : oda::TDataSetState::Browse);
        QCOMPARE(q->FieldByName(QStringLiteral("BODY"))->AsString(), QStringLiteral("just text"));
    }

    // BODY is accepted by ShowToBlobField in the other tests, so the last row shows that
    // ShowToXMLField applies a narrower check of its own.
    void wrongFieldKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("text as blob") << "TXT" << false << "Field TXT is not a blob field";
        QTest::newRow("number as blob") << "ID" << false << "Field ID is not a blob field";
        QTest::newRow("clob as xml") << "BODY" << true << "Field BODY is not a XML field";
    }

    void wrongFieldKind()
    {
        QFETCH(QString, field);
        QFETCH(bool, xml);
        QFETCH(QString, message);
        CreateMemoEditDialog();
        // Answers OK so that a dialog opened by mistake is counted in FShown and closed at once.
        respond([](QDialog &) { return int(mrOk); });
        auto q = openRow(4);
        try {
            if (xml)
                dlgMemoEdit->ShowToXMLField(q->FieldByName(field));
            else
                dlgMemoEdit->ShowToBlobField(q->FieldByName(field), false);
            QFAIL("the field must be refused");
        } catch (const EErrorMessage &e) {
            QCOMPARE(e.Message(), message);
        }
        // The field has to be refused before the dialog appears and before the data set is put
        // into Edit.
        QCOMPARE(FShown, 0);
        QCOMPARE(q->State(), oda::TDataSetState::Browse);
    }

    void readOnlyOpensReadOnly_data()
    {
        QTest::addColumn<int>("how"); // 0 field read-only, 1 data set read-only
        QTest::newRow("read-only field") << 0;
        QTest::newRow("read-only data set") << 1;
    }

    void readOnlyOpensReadOnly()
    {
        QFETCH(int, how);
        CreateMemoEditDialog();
        bool readOnly = false;
        respond([&](QDialog &) {
            readOnly = dlgMemoEdit->fraEditor->ReadOnly();
            // The lock is lifted for a moment so that the editor really holds different text at
            // OK. The test thus shows that ShowToBlobField itself writes nothing back, and not
            // merely that typing was blocked.
            dlgMemoEdit->fraEditor->SyntaxMemo->setReadOnly(false);
            dlgMemoEdit->fraEditor->SyntaxMemo->setText(QStringLiteral("must not arrive"));
            dlgMemoEdit->fraEditor->SyntaxMemo->setReadOnly(true);
            return int(mrOk);
        });
        auto q = openRow(4);
        if (how == 0)
            q->FieldByName(QStringLiteral("BODY"))->SetReadOnly(true);
        else
            q->SetReadOnly(true);
        dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("BODY")), false);
        QVERIFY(readOnly);
        QCOMPARE(q->State(), oda::TDataSetState::Browse);
        QCOMPARE(q->FieldByName(QStringLiteral("BODY"))->AsString(), QStringLiteral("just text"));
    }

    // The byte FF cannot occur in UTF-8, so the first value would not survive a conversion to text
    // and back. The second ends in a valid two-byte sequence and may be edited.
    void binaryBlobNeverThroughText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("editable");
        QTest::newRow("binary") << QByteArray::fromHex("FFD8FF00E0") << false;
        QTest::newRow("utf-8 text") << QByteArray("hello \xC3\xA4") << true;
    }

    void binaryBlobNeverThroughText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, editable);
        {
            auto q = openRow(3);
            q->Edit();
            q->FieldByName(QStringLiteral("PIC"))->SetAsBytes(bytes);
            q->Post();
        }
        CreateMemoEditDialog();
        // Starts as the opposite of the expected value, so the check fails if the dialog never
        // appears. For the binary row it starts false and must become true.
        bool readOnly = !editable;
        respond([&](QDialog &) {
            readOnly = dlgMemoEdit->fraEditor->ReadOnly();
            return int(mrOk);
        });
        auto q = openRow(3);
        dlgMemoEdit->ShowToBlobField(q->FieldByName(QStringLiteral("PIC")), false);
        QCOMPARE(readOnly, !editable);
        QCOMPARE(q->State(), oda::TDataSetState::Browse);
        // Read through another query, so the comparison is with the stored bytes and not with the
        // buffer the dialog worked on.
        auto again = openRow(3);
        QCOMPARE(again->FieldByName(QStringLiteral("PIC"))->AsBytes(), bytes);
    }

    // ---- preview ----------------------------------------------------------------------------

    void previewTexts()
    {
        CreateSqlPreviewDialog();
        QCOMPARE(dlgSqlPreview->windowTitle(), QStringLiteral("Preview SQL Statement Execution"));
        // Only the captions say Yes and No. The modal results stay mrOk and mrCancel, which is
        // what the responders below return.
        QCOMPARE(dlgSqlPreview->btnOk->text(), QStringLiteral("&Yes"));
        QCOMPARE(dlgSqlPreview->btnCancel->text(), QStringLiteral("&No"));
        QCOMPARE(dlgSqlPreview->cbPreview->text(), QStringLiteral("SQL Preview"));
        QCOMPARE(dlgSqlPreview->cbSqlRecording->text(), QStringLiteral("SQL Recording"));
        QVERIFY(!dlgSqlPreview->cbSqlRecording->isChecked());
        // The dialog has not been shown yet, so isVisible() would be false for every child.
        // isHidden() tells whether this one was hidden on purpose.
        QVERIFY(dlgSqlPreview->edLogFileName->isHidden());
        // Its editor has no Query menu and no command that runs the statement before the answer.
        QVERIFY(!dlgSqlPreview->fraEditor->CanExecute());
        QVERIFY(!dlgSqlPreview->fraEditor->mnuQuery);
        QVERIFY(!dlgSqlPreview->fraEditor->actExecute);
        QVERIFY(!dlgSqlPreview->fraEditor->actDescribe);
    }

    // Text is trimmed both when shown and when returned, and line ends become CR LF without
    // doubling an existing CR: "A\nB\r\nC" turns into "A\r\nB\r\nC". In the last row the returned
    // column is not compared, since No throws.
    void previewYesAndNo_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("edit"); // empty: as shown
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("returned");
        QTest::newRow("yes, as shown") << "  DROP TABLE X\n"
                                       << "" << true << "DROP TABLE X"
                                       << "DROP TABLE X";
        QTest::newRow("line ends made CR LF") << "A\nB\r\nC"
                                              << "" << true << "A\r\nB\r\nC"
                                              << "A\r\nB\r\nC";
        QTest::newRow("yes, edited") << "DROP TABLE X"
                                     << "  DROP TABLE Y \n"
                                     << true << "DROP TABLE X"
                                     << "DROP TABLE Y";
        QTest::newRow("no") << "DROP TABLE X"
                            << "" << false << "DROP TABLE X"
                            << "";
    }

    // Show2String changes its argument in place. After Yes it holds the trimmed editor text; after
    // No it throws EAbort and the caller's string must be exactly as given, blanks and all.
    void previewYesAndNo()
    {
        QFETCH(QString, given);
        QFETCH(QString, edit);
        QFETCH(bool, yes);
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        CreateSqlPreviewDialog();
        QString seen;
        respond([&](QDialog &) {
            seen = dlgSqlPreview->fraEditor->Text();
            if (!edit.isEmpty())
                dlgSqlPreview->fraEditor->SyntaxMemo->setText(edit);
            return int(yes ? mrOk : mrCancel);
        });
        QString sql = given;
        if (yes) {
            dlgSqlPreview->Show2String(sql);
            QCOMPARE(sql, returned);
        } else {
            QVERIFY_THROWS_EXCEPTION(EAbort, dlgSqlPreview->Show2String(sql));
            QCOMPARE(sql, given);
        }
        QCOMPARE(seen, shown);
    }

    // Generated DDL goes through the preview: No runs nothing, Yes runs the edited text.
    void executeDdlThroughPreview()
    {
        InstallEditorHooks();
        // A reference to the shared context, which is about to receive raw pointers to the session
        // and to the local query temp. It has to be cleared before temp goes out of scope.
        TUtilsOracleContext &c = UtilsOracleContext();
        c = {};
        c.OraSession = FSession.get();
        oda::TOraQuery temp;
        temp.SetSession(FSession.get());
        c.qyTemp = &temp;
        // Looks the hook up at the time of the call, so ExecuteDdl uses whatever preview is
        // installed then.
        c.ShowSqlPreview = [](QString &sql) { return ShellServices().ShowSqlPreview(sql); };
        respond([](QDialog &) { return int(mrCancel); });
        QVERIFY_THROWS_EXCEPTION(EAbort, ExecuteDdl(QStringLiteral("CREATE TABLE P1 (A NUMBER)")));
        QCOMPARE(FShown, 1);
        // The edit changes the table name, so the query below can tell whether the shown or the
        // edited statement was run.
        respond([](QDialog &) {
            dlgSqlPreview->fraEditor->SyntaxMemo->setText(QStringLiteral("CREATE TABLE P2 (A NUMBER)"));
            return int(mrOk);
        });
        QVERIFY(ExecuteDdl(QStringLiteral("CREATE TABLE P1 (A NUMBER)")));
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        // The underscore matches any one character, so both P1 and P2 would be found. One row
        // named P2 proves that neither the refused statement nor the unedited text ran.
        q.SetSQLText(
            QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'P_' ORDER BY 1"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("TABLE_NAME"))->AsString(), QStringLiteral("P2"));
        // A statement with a password is never shown.
        respond([](QDialog &) { return int(mrOk); });
        // The two previews above have already been counted.
        FShown = 0;
        // Whether the statement itself succeeds does not matter here, only that no dialog
        // appeared.
        try {
            ExecuteDdl(QStringLiteral("ALTER USER SCOTT IDENTIFIED BY \"tiger\""));
        } catch (const std::exception &) {
        }
        QCOMPARE(FShown, 0);
        c = {};
    }
};

QTEST_MAIN(TestTextDialogs)
#include "tst_textdialogs.moc"
