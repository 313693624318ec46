// Code insight in the real program, offscreen and logged on to the demo database: the SQL page's
// editor pops the column list 800 ms after a typed "." and Enter writes the chosen column; Ctrl+Space
// completes a table name from the object cache; Ctrl+D describes objects in the result frame.
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraFields.h"
#include "platform/syntax/CompletionPopup.h"
#include "shell/Main.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsRegistry.h"
#include "shell/base/Utils.h"

#include <QListWidget>
#include <QMessageBox>
#include <QtTest>

class TestCodeInsightProgram : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList dialogs;

    TfrmMain *main() const { return program->MainWindow(); }

    TfraEditor *openSqlPage()
    {
        main()->actSql->trigger();
        if (!frmSql)
            return nullptr;
        TfraEditor *e = frmSql->fraEditor;
        if (!QTest::qWaitFor([e] { return e->isVisible(); }))
            return nullptr;
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->selectAll();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
        return e;
    }

    void typeLines(TfraEditor *e, const QStringList &lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(e->SyntaxMemo, Qt::Key_Return);
            QTest::keyClicks(e->SyntaxMemo, lines[i]);
        }
    }

    static QListWidget *listOf(TAutoCompletePopup *p) { return p->findChild<QListWidget *>(); }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        dialogs.clear();
        SetDialogResponder([this](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                // The repository's question about the default roots of an earlier home is no concern here.
                if (!box->text().startsWith(QLatin1String("SQL root directory entry")))
                    dialogs << box->text();
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            }
            return int(mrOk);
        });
        // The standard message dialog records its text and is answered at once.
        ShellServices().MessageBox = [this](TShellServices::MsgKind, const QString &, const QString &text, int) {
            dialogs << text;
            return int(QMessageBox::Ok);
        };
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void cleanup()
    {
        if (main())
            main()->close();
        QTRY_VERIFY(!frmSql);
        program.reset();
        SetDialogResponder({});
    }

    void columnsAfterTheDot_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("line");
        QTest::newRow("first column") << 0 << "SELECT d.DEPT_ID";
        QTest::newRow("second column") << 1 << "SELECT d.LOCATION";
    }
    void columnsAfterTheDot()
    {
        QFETCH(int, downs);
        QFETCH(QString, line);
        // The user switches the automatic completion on in the settings (it ships off): the
        // value the settings dialog's OK stores.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        TfraEditor *e = openSqlPage();
        QVERIFY(e);
        typeLines(e, {QStringLiteral("SELECT "), QStringLiteral("FROM departments d")});
        e->SyntaxMemo->setCursorPosition(0, 7);
        QTest::keyClicks(e->SyntaxMemo, QStringLiteral("d."));
        TAutoCompletePopup *popup = frmEditorTemplate->AutoCompletePopup1;
        QCOMPARE(popup->editor(), e->SyntaxMemo);
        QCOMPARE(frmEditorTemplate->EditorFrame(), e);
        QVERIFY(popup->autoPending());
        QVERIFY(!popup->isVisible()); // it waits for the pause after the dot
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
        QCOMPARE(popup->visibleItems(),
                 (QStringList{QStringLiteral("\\s1\\column\\t\\\\s5\\DEPT_ID\\t\\\\s0\\* NUMBER"),
                              QStringLiteral("\\s1\\column\\t\\\\s5\\LOCATION\\t\\\\s0\\   VARCHAR2"),
                              QStringLiteral("\\s1\\column\\t\\\\s5\\NAME\\t\\\\s0\\* VARCHAR2")}));
        QListWidget *list = listOf(popup);
        QVERIFY(list);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(e->Lines().value(0), line);
        QCOMPARE(e->Lines().value(1), QStringLiteral("FROM departments d"));
    }

    void typingOnCancelsTheDot()
    {
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Auto Completion"), true);
        TfraEditor *e = openSqlPage();
        QVERIFY(e);
        typeLines(e, {QStringLiteral("SELECT d. FROM departments d")});
        // The pause never came right after the dot: when the wait is over, nothing opens.
        TAutoCompletePopup *popup = frmEditorTemplate->AutoCompletePopup1;
        QVERIFY(popup->autoPending());
        QTRY_VERIFY_WITH_TIMEOUT(!popup->autoPending(), 5000);
        QVERIFY(!popup->isVisible());
    }

    void ctrlSpaceCompletesFromTheCache()
    {
        TfraEditor *e = openSqlPage();
        QVERIFY(e);
        typeLines(e, {QStringLiteral("SELECT * FROM DEP")});
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Space, Qt::ControlModifier);
        TAutoCompletePopup *popup = frmEditorTemplate->AutoCompletePopup1;
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->visibleItems().value(0), QStringLiteral("\\s1\\table\\t\\\\s2\\DEPARTMENTS\\t\\\\s0\\DEMO"));
        QTest::keyClick(listOf(popup), Qt::Key_Return);
        QCOMPARE(e->Lines().value(0), QStringLiteral("SELECT * FROM DEPARTMENTS"));
    }

    void describeIntoTheResultFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstValue"); // the first field of the first row described
        QTest::addColumn<int>("rows");
        QTest::newRow("table") << "departments" << "1" << 3;
        QTest::newRow("view") << "emp_details" << "1" << 5;
        QTest::newRow("package") << "hr_api" << "HIRE" << 2;
        QTest::newRow("function") << "net_price" << "0" << 3;
    }
    void describeIntoTheResultFrame()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstValue);
        QFETCH(int, rows);
        main()->CurrentOraSession()->ExecSql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION NET_PRICE(P_PRICE IN NUMBER, P_DISCOUNT IN NUMBER) RETURN NUMBER IS\n"
            "BEGIN\n  RETURN P_PRICE - P_DISCOUNT;\nEND;"));
        TfraEditor *e = openSqlPage();
        QVERIFY(e);
        typeLines(e, {QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" x")});
        // The caret stands inside the name, nothing selected.
        e->SyntaxMemo->setCursorPosition(0, 16);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(frmSqlQuery);
        QTRY_VERIFY(frmSqlQuery->ShowsDescription());
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
        QTRY_VERIFY(frmSqlQuery->SqlQuery->Active());
        frmSqlQuery->SqlQuery->FetchAllRows();
        QCOMPARE(frmSqlQuery->SqlQuery->RecordCount(), rows);
        frmSqlQuery->SqlQuery->First();
        QCOMPARE(frmSqlQuery->SqlQuery->Fields(0)->AsString(), firstValue);
        QVERIFY(main()->HasDockPanelSqlQuery());
    }

    void describeUnknownShowsTheMessage()
    {
        TfraEditor *e = openSqlPage();
        QVERIFY(e);
        typeLines(e, {QStringLiteral("nothing_here")});
        e->SyntaxMemo->selectAll();
        e->actDescribe->trigger();
        QTRY_COMPARE(dialogs, QStringList{QStringLiteral("Object nothing_here is unknown in schema DEMO.")});
    }
};

QTEST_MAIN(TestCodeInsightProgram)
#include "tst_codeinsight.moc"
