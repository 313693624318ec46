// The result frame in the running program: docked on the main window's result panel, it shows a
// query's rows and a statement's rows processed, and offers the transaction-end dialog after it.
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "editor/TransEnde.h"
#include "platform/oda/OraError.h"
#include "shell/History.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"

#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestResultFrame : public QObject
{
    Q_OBJECT
private slots:
    void queryAndStatementInTheProgram()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        TfrmMain *w = f.MainWindow();
        QVERIFY(frmSqlQuery);
        QDockWidget *dock = w->DockPanelSqlQuery();
        QCOMPARE(dock->widget(), static_cast<QWidget *>(frmSqlQuery.data()));

        int offset = -1, eol = -1;
        frmSqlQuery->ShowToSql(QStringLiteral("SELECT LEVEL N, 'row ' || LEVEL TXT FROM DUAL CONNECT BY LEVEL <= 3"),
                               offset, eol, 0, nullptr);
        QTRY_VERIFY(dock->isVisible());
        QCOMPARE(frmSqlQuery->GridSqlResult->model()->rowCount(), 3);
        QCOMPARE(w->StatusPanelText(5), QStringLiteral("#1 / 3 rows"));
        QVERIFY(w->StatusMessageText().endsWith(QStringLiteral(" elapsed.")));
        // A statement that ran goes on top of the SQL history.
        QVERIFY(dlgHistory);
        QCOMPARE(dlgHistory->Entries().value(0),
                 QStringLiteral("SELECT LEVEL N, 'row ' || LEVEL TXT FROM DUAL CONNECT BY LEVEL <= 3"));

        frmSqlQuery->ShowToSql(QStringLiteral("CREATE TABLE RESULT_E2E (ID NUMBER PRIMARY KEY)"), offset, eol, 0,
                               nullptr);
        // The transaction-end dialog comes after the INSERT: the answer is to roll back.
        QStringList asked;
        SetDialogResponder([&](QDialog &d) {
            if (auto *t = qobject_cast<TdlgTransEnde *>(&d)) {
                asked << t->plTopMessage->text();
                t->SetItemIndex(1);
                t->btnOk->click();
                return t->result();
            }
            return int(mrOk);
        });
        try {
            frmSqlQuery->ShowToSql(QStringLiteral("INSERT INTO RESULT_E2E VALUES (1)"), offset, eol, 0, nullptr);
        } catch (...) {
            SetDialogResponder({});
            throw;
        }
        SetDialogResponder({});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("1 Row processed. ")), qPrintable(asked.first()));
        QVERIFY(w->StatusMessageText().startsWith(QStringLiteral("1 Row processed. ")));
        QCOMPARE(w->CurrentOraSession()->SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM RESULT_E2E")).toInt(), 0);

        // A failing statement leaves its position and propagates.
        QVERIFY_THROWS_EXCEPTION(oda::EOraError,
                                 frmSqlQuery->ShowToSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"), offset, eol, 0,
                                                        nullptr));
        QCOMPARE(offset, 14);
        // A failed one does not.
        QVERIFY(!dlgHistory->Entries().contains(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")));
        QVERIFY2(f.ClosedDialogs().isEmpty(), qPrintable(f.ClosedDialogs().join(QLatin1Char('\n'))));
    }

    // The editors made when first shown: the result frame's text view, and the history's detail
    // editor reached from a SQL page's "Recall Command from SQL History ...".
    void editorsMadeWhenFirstShown()
    {
        vorntest::ProgramFixture f;
        QVERIFY(f.Start());
        TfrmMain *w = f.MainWindow();
        QVERIFY(frmSqlQuery);
        QVERIFY(!frmSqlQuery->fraEditorTextView);
        int offset = -1, eol = -1;
        frmSqlQuery->ShowToSql(QStringLiteral("SELECT LEVEL N, 'row ' || LEVEL TXT FROM DUAL CONNECT BY LEVEL <= 2"),
                               offset, eol, 0, nullptr);
        frmSqlQuery->pcView->setCurrentWidget(frmSqlQuery->tsTextView);
        QVERIFY(frmSqlQuery->fraEditorTextView);
        QTRY_VERIFY(frmSqlQuery->fraEditorTextView->isVisible());
        QVERIFY2(frmSqlQuery->fraEditorTextView->Text().contains(QStringLiteral("row 2")),
                 qPrintable(frmSqlQuery->fraEditorTextView->Text()));
        frmSqlQuery->pcView->setCurrentWidget(frmSqlQuery->tsGridView);

        w->actSql->trigger();
        QVERIFY(frmSql);
        TfraEditor *e = frmSql->fraEditor;
        QTRY_VERIFY(e->isVisible());
        QVERIFY(dlgHistory);
        QVERIFY(!dlgHistory->fraEditor);
        QString shown;
        SetDialogResponder([&](QDialog &d) {
            if (&d == dlgHistory && dlgHistory->fraEditor)
                shown = dlgHistory->fraEditor->Text();
            return int(mrOk);
        });
        try {
            e->actSqlHistory->trigger();
        } catch (...) {
            SetDialogResponder({});
            throw;
        }
        SetDialogResponder({});
        QCOMPARE(shown, QStringLiteral("SELECT LEVEL N, 'row ' || LEVEL TXT FROM DUAL CONNECT BY LEVEL <= 2"));
        QVERIFY2(e->Text().contains(shown), qPrintable(e->Text()));
        QVERIFY2(f.ClosedDialogs().isEmpty(), qPrintable(f.ClosedDialogs().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestResultFrame)
#include "tst_resultframe.moc"
