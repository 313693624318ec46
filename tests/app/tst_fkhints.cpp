// Hover hints in the running program, offscreen and logged on to the demo database: the result
// frame of the SQL page shows a foreign-key cell's master row, a column's origin, type and
// comment, and the instant view of a record, in the grid view and in the record view.
#include "support/ProgramFixture.h"

#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraSession.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

void moveMouse(QWidget *AWidget, const QPoint &APos)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(APos), QPointF(AWidget->mapToGlobal(APos)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &ev);
}

} // namespace

class TestFkHints : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList dialogs;

    TfrmMain *main() const { return program->MainWindow(); }

    // Runs a query from the SQL page, opened through the main window's SQL command.
    void runQuery(const QString &ASql)
    {
        main()->actSql->trigger();
        QVERIFY(frmSql);
        QTRY_VERIFY(frmSql->isVisible());
        // Only what the statement and the hints bring is counted.
        dialogs.clear();
        TfraEditor *e = frmSql->fraEditor;
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->selectAll();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
        QTest::keyClicks(e->SyntaxMemo, ASql);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(frmSqlQuery);
        QTRY_VERIFY(frmSqlQuery->SqlQuery->Active() && !frmSqlQuery->SqlQuery->Executing());
        QTRY_VERIFY(frmSqlQuery->GridSqlResult->model()->rowCount() > 0);
    }
    int viewRowOf(int AEmpId, const QString &AKeyColumn = QStringLiteral("EMP_ID")) const
    {
        QAbstractItemModel *m = frmSqlQuery->GridSqlResult->model();
        const int col = frmSqlQuery->GridSqlResult->columnByName(AKeyColumn);
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, col).data().toString() == QString::number(AEmpId))
                return r;
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        dialogs.clear();
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            dialogs << texts.join(u' ');
            return int(mrOk);
        });
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }
    void cleanup()
    {
        SetDialogResponder({});
        if (main())
            main()->close();
        QTRY_VERIFY(!frmSql);
        program.reset();
    }

    void resultGridHints_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("target"); // cell, header or indicator
        QTest::addColumn<int>("empId");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption"); // empty: no hint is armed
        QTest::addColumn<QString>("textStart");
        const QString emp = QStringLiteral("SELECT * FROM EMPLOYEES ORDER BY EMP_ID");
        QTest::newRow("master in another schema")
            << QStringLiteral("SELECT * FROM ORDERS ORDER BY ORDER_ID, LINE_NO") << "ORDER_ID" << "cell" << 5002
            << "PRODUCT_ID" << "PRODUCT_ID references SHOP.PRODUCTS.PRODUCT_ID" << "3;  Office chair;  ";
        QTest::newRow("department of an employee")
            << emp << "EMP_ID" << "cell" << 100 << "DEPT_ID" << "DEPT_ID references DEPARTMENTS.DEPT_ID" << "10;  Administration;  Seattle";
        QTest::newRow("manager of an employee")
            << emp << "EMP_ID" << "cell" << 101 << "MANAGER_ID" << "MANAGER_ID references EMPLOYEES.EMP_ID" << "100;  Ada;  Lindqvist;  ADA;  ";
        QTest::newRow("NULL key") << emp << "EMP_ID" << "cell" << 100 << "MANAGER_ID" << "" << "";
        QTest::newRow("column without key") << emp << "EMP_ID" << "cell" << 100 << "LAST_NAME" << "" << "";
        QTest::newRow("LOB cell") << emp << "EMP_ID" << "cell" << 100 << "RESUME" << "" << "";
        QTest::newRow("column header") << emp << "EMP_ID" << "header" << 100 << "SALARY" << "DEMO.EMPLOYEES.SALARY  number" << "Monthly salary";
        QTest::newRow("record indicator") << emp << "EMP_ID" << "indicator" << 100 << "" << "Instant record view"
                                          << "emp_id: 100;  first_name: Ada;  last_name: Lindqvist;  email: ADA;  ";
    }
    void resultGridHints()
    {
        QFETCH(QString, sql);
        QFETCH(QString, keyColumn);
        QFETCH(QString, target);
        QFETCH(int, empId);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, textStart);
        runQuery(sql);
        TfrmSqlQuery *f = frmSqlQuery;
        vgrid::DataGrid *g = f->GridSqlResult;
        const int row = viewRowOf(empId, keyColumn);
        QVERIFY(row >= 0);
        const int field = column.isEmpty() ? 0 : g->columnByName(column);
        QVERIFY(field >= 0);
        g->view()->scrollTo(g->model()->index(row, field));
        if (target == QLatin1String("cell")) {
            moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(row, field)).center());
        } else if (target == QLatin1String("header")) {
            QHeaderView *h = g->header();
            moveMouse(h->viewport(), QPoint(h->sectionViewportPosition(field) + h->sectionSize(field) / 2,
                                            f->GridSqlResult->header()->height() / 4));
        } else {
            QHeaderView *v = g->view()->verticalHeader();
            QVERIFY(v->isVisible());
            moveMouse(v->viewport(), QPoint(v->width() / 2, v->sectionViewportPosition(row) + v->sectionSize(row) / 2));
        }
        if (caption.isEmpty()) {
            // Arming decides at once: nothing is pending and nothing shows.
            QVERIFY(!f->TimerShowHint->isActive());
            QVERIFY(!f->cxHintStyleController->isVisible());
            return;
        }
        QVERIFY(f->TimerShowHint->isActive());
        QTRY_VERIFY(f->cxHintStyleController->isVisible());
        QCOMPARE(f->cxHintStyleController->Caption(), caption);
        QVERIFY2(f->cxHintStyleController->Text().startsWith(textStart), qPrintable(f->cxHintStyleController->Text()));
        QVERIFY(f->TimerHideHint->isActive());
        for (QLabel *l : f->cxHintStyleController->findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // Resting on the same target shows the hint once.
        const QString shown = f->cxHintStyleController->Text();
        if (target == QLatin1String("cell"))
            moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(row, field)).center() + QPoint(1, 0));
        QVERIFY(!f->TimerShowHint->isActive());
        QCOMPARE(f->cxHintStyleController->Text(), shown);
        // Leaving the frame hides it at once.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f, &leave);
        QVERIFY(!f->cxHintStyleController->isVisible());
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
    }

    void recordViewHints_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<QString>("hintCaption");
        QTest::addColumn<QString>("text");
        QTest::newRow("foreign-key value") << "DEPT_ID" << false << "DEPT_ID references DEPARTMENTS.DEPT_ID"
                                           << "20, Marketing, Toronto";
        QTest::newRow("row header") << "SALARY" << true << "DEMO.EMPLOYEES.SALARY  number" << "Monthly salary";
    }
    void recordViewHints()
    {
        QFETCH(QString, column);
        QFETCH(bool, caption);
        QFETCH(QString, hintCaption);
        QFETCH(QString, text);
        runQuery(QStringLiteral("SELECT * FROM EMPLOYEES WHERE EMP_ID = 101"));
        TfrmSqlQuery *f = frmSqlQuery;
        f->pcView->setCurrentWidget(f->tsRecordView);
        vgrid::RecordView *v = f->VerticalGrid;
        QTRY_VERIFY(v->isVisible());
        const int field = f->srcSqlQuery->fieldIndex(column);
        int recordRow = -1;
        const auto &rows = v->recordModel()->rows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].field == field)
                recordRow = i;
        QVERIFY(recordRow >= 0);
        const QModelIndex value = v->recordModel()->valueIndex(recordRow);
        const QModelIndex idx = caption ? v->model()->index(value.row(), value.column() - 1) : value;
        v->scrollTo(idx);
        moveMouse(v->viewport(), v->visualRect(idx).center());
        QTRY_VERIFY(f->cxHintStyleController->isVisible());
        QCOMPARE(f->cxHintStyleController->Caption(), hintCaption);
        QCOMPARE(f->cxHintStyleController->Text(), text);
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
    }

    void busySessionShowsNoMasterRow()
    {
        runQuery(QStringLiteral("SELECT * FROM EMPLOYEES ORDER BY EMP_ID"));
        TfrmSqlQuery *f = frmSqlQuery;
        vgrid::DataGrid *g = f->GridSqlResult;
        const int field = g->columnByName(QStringLiteral("DEPT_ID"));
        moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(viewRowOf(100), field)).center());
        QTRY_VERIFY(f->cxHintStyleController->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f, &leave);
        // A statement runs on the session: the hint comes without waiting for it, and without
        // the master row.
        oda::TOraSession *session = CurrentOraSession();
        session->BeginExecution(this);
        moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(viewRowOf(101), field)).center());
        QVERIFY(f->TimerShowHint->isActive());
        QTRY_VERIFY(f->cxHintStyleController->isVisible());
        session->EndExecution(this);
        QCOMPARE(f->cxHintStyleController->Caption(), QStringLiteral("DEPT_ID"));
        QCOMPARE(f->cxHintStyleController->Text(), QString());
    }

    void hintsSwitchedOff()
    {
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("ShowLookupTooltips"),
                          false);
        runQuery(QStringLiteral("SELECT * FROM EMPLOYEES ORDER BY EMP_ID"));
        TfrmSqlQuery *f = frmSqlQuery;
        vgrid::DataGrid *g = f->GridSqlResult;
        const int field = g->columnByName(QStringLiteral("DEPT_ID"));
        moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(0, field)).center());
        QVERIFY(!f->TimerShowHint->isActive());
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), QStringLiteral("ShowLookupTooltips"),
                          true);
    }
};

QTEST_MAIN(TestFkHints)
#include "tst_fkhints.moc"
