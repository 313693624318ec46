// Hover hints of the table grid frame in the running program (offscreen, demo database): a
// foreign-key cell shows the master row, ORA_ROWSCN the time of the change, a caption the
// column's type and comment, the row indicator the whole record, a sideways scroll the columns
// in view; and the texts of the instant record view and of the scroll hint.
#include "support/ProgramFixture.h"

#include "grids/FrameDbSmartGrid.h"
#include "grids/GridHints.h"
#include "platform/grid/HintWindow.h"
#include "platform/grid/MemoryDataSource.h"
#include "platform/grid/OdaGridSource.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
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

void setShared(const QString &AName, bool AValue)
{
    WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("Data Contents"), AName, AValue);
}

} // namespace

class TestGridHints : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    std::unique_ptr<TfraDbSmartGrid> frame;
    QStringList dialogs;

    void openEmployees()
    {
        frame = std::make_unique<TfraDbSmartGrid>();
        frame->resize(900, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->OpenTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), true, false, true, {}, {}, QString(),
                         QString());
        QTRY_VERIFY(frame->Contents->Active() && !frame->Contents->Executing());
        QTRY_VERIFY(frame->GridContents->model()->rowCount() > 0);
    }
    int viewRowOf(int AEmpId) const
    {
        QAbstractItemModel *m = frame->GridContents->model();
        const int col = frame->GridContents->columnByName(QStringLiteral("EMP_ID"));
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, col).data().toString() == QString::number(AEmpId))
                return r;
        return -1;
    }

private Q_SLOTS:
    void instantRecordViewText_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("valueLength");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("expected"); // "" when checked by length below
        QTest::newRow("names") << 3 << 2 << true << "f0: aa;  f1: aa;  f2: aa";
        QTest::newRow("values only") << 3 << 2 << false << "aa;  aa;  aa";
        QTest::newRow("empty is null") << 2 << 0 << false << "null;  null";
        QTest::newRow("value cut at 100") << 1 << 150 << false << QString(100, QLatin1Char('a'));
        QTest::newRow("300 values cut at 4000") << 300 << 20 << false << "";
    }
    void instantRecordViewText()
    {
        QFETCH(int, fields);
        QFETCH(int, valueLength);
        QFETCH(bool, names);
        QFETCH(QString, expected);
        vgrid::MemoryDataSource src;
        std::vector<vgrid::GridField> defs(static_cast<size_t>(fields));
        std::vector<QVariant> row;
        for (int i = 0; i < fields; ++i) {
            defs[size_t(i)].name = QStringLiteral("F%1").arg(i);
            row.push_back(valueLength ? QVariant(QString(valueLength, QLatin1Char('a'))) : QVariant());
        }
        src.setFields(defs);
        src.appendRow(row);
        const QString text = InstantRecordViewText(src, 0, names);
        if (!expected.isEmpty()) {
            QCOMPARE(text, expected);
            return;
        }
        QCOMPARE(text.size(), 4004);
        QVERIFY(text.endsWith(QLatin1String(" ...")));
        QVERIFY(text.startsWith(QString(20, QLatin1Char('a')) + QStringLiteral(";  ")));
    }

    void columnsInViewText_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("some in view") << 3 << 7 << 12 << "Columns # 3 to 7 (of 12)";
        QTest::newRow("none fully in view") << 0 << 0 << 12 << "Columns #  to  (of 12)";
    }
    void columnsInViewText()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ColumnsInViewText(first, last, count), text);
    }

    void init()
    {
        if (QByteArray(QTest::currentTestFunction()).startsWith("frame")) {
            program = std::make_unique<vorntest::ProgramFixture>();
            QVERIFY(program->Start());
            SetDialogResponder([this](QDialog &d) {
                QStringList texts;
                for (QLabel *l : d.findChildren<QLabel *>())
                    if (!l->text().isEmpty())
                        texts << l->text();
                dialogs << texts.join(u' ');
                return int(mrOk);
            });
            dialogs.clear();
        }
    }
    void cleanup()
    {
        frame.reset();
        SetDialogResponder({});
        if (program && program->MainWindow())
            program->MainWindow()->close();
        program.reset();
    }

    void frameGridHints_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("empId");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption"); // empty: nothing is armed
        QTest::addColumn<QString>("textStart");
        QTest::newRow("department") << "cell" << 100 << "DEPT_ID" << "DEPT_ID references DEPARTMENTS.DEPT_ID"
                                    << "10;  Administration;  Seattle";
        QTest::newRow("manager") << "cell" << 102 << "MANAGER_ID" << "MANAGER_ID references EMPLOYEES.EMP_ID"
                                 << "100;  Ada;  Lindqvist;  ";
        QTest::newRow("NULL key") << "cell" << 100 << "MANAGER_ID" << "" << "";
        QTest::newRow("plain column") << "cell" << 100 << "LAST_NAME" << "" << "";
        QTest::newRow("LOB cell") << "cell" << 100 << "RESUME" << "" << "";
        QTest::newRow("ORA_ROWSCN") << "cell" << 100 << "ORA_ROWSCN" << "*" << "SCN timestamp: ";
        QTest::newRow("header") << "header" << 100 << "SALARY" << "SALARY  number" << "Monthly salary";
        QTest::newRow("header ORA_ROWSCN") << "header" << 100 << "ORA_ROWSCN" << "ORA_ROWSCN  "
                                           << "Conservative upper bound system change number (SCN)";
        QTest::newRow("indicator") << "indicator" << 100 << "" << "Instant record view of EMPLOYEES"
                                   << "emp_id: 100;  first_name: Ada;  last_name: Lindqvist;  ";
    }
    void frameGridHints()
    {
        QFETCH(QString, target);
        QFETCH(int, empId);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, textStart);
        openEmployees();
        vgrid::DataGrid *g = frame->GridContents;
        const int row = viewRowOf(empId);
        QVERIFY(row >= 0);
        const int field = column.isEmpty() ? 0 : g->columnByName(column);
        QVERIFY(field >= 0);
        if (column == QLatin1String("ORA_ROWSCN"))
            g->setColumnVisible(field, true);
        g->view()->scrollTo(g->model()->index(row, field));
        QCoreApplication::processEvents();
        frame->TimerHideHint->stop(); // a scroll hint may have come up
        if (target == QLatin1String("cell")) {
            moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(row, field)).center());
        } else if (target == QLatin1String("header")) {
            QHeaderView *h = g->header();
            moveMouse(h->viewport(), QPoint(h->sectionViewportPosition(field) + h->sectionSize(field) / 2, 4));
        } else {
            QHeaderView *v = g->view()->verticalHeader();
            moveMouse(v->viewport(), QPoint(v->width() / 2, v->sectionViewportPosition(row) + v->sectionSize(row) / 2));
        }
        if (caption.isEmpty()) {
            QVERIFY(!frame->TimerShowHint->isActive());
            return;
        }
        QVERIFY(frame->TimerShowHint->isActive());
        QTRY_VERIFY(frame->cxHintStyleController->isVisible() && !frame->cxHintStyleController->Text().isEmpty());
        if (caption == QLatin1String("*")) // the change number itself
            QCOMPARE(frame->cxHintStyleController->Caption(), frame->srcContents->displayText(
                                                                  frame->GridContents->model()->sourceRow(row), field));
        else
            QCOMPARE(frame->cxHintStyleController->Caption(), caption);
        QVERIFY2(frame->cxHintStyleController->Text().startsWith(textStart),
                 qPrintable(frame->cxHintStyleController->Text()));
        QVERIFY(frame->TimerHideHint->isActive());
        // Leaving the grid hides the hint.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(g, &leave);
        QVERIFY(!frame->cxHintStyleController->isVisible());
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(u'\n')));
    }

    void frameRecordViewLookup()
    {
        openEmployees();
        frame->GridContents->setCurrentSourceRow(frame->GridContents->model()->sourceRow(viewRowOf(101)));
        frame->pcView->setCurrentWidget(frame->tsRecordView);
        vgrid::RecordView *v = frame->VerticalGrid;
        QTRY_VERIFY(v->isVisible());
        const int field = frame->srcContents->fieldIndex(QStringLiteral("DEPT_ID"));
        int recordRow = -1;
        const auto &rows = v->recordModel()->rows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].field == field)
                recordRow = i;
        QVERIFY(recordRow >= 0);
        const QModelIndex value = v->recordModel()->valueIndex(recordRow);
        v->scrollTo(value);
        moveMouse(v->viewport(), v->visualRect(value).center());
        QTRY_VERIFY(frame->cxHintStyleController->isVisible());
        QCOMPARE(frame->cxHintStyleController->Caption(), QStringLiteral("DEPT_ID references DEPARTMENTS.DEPT_ID"));
        QCOMPARE(frame->cxHintStyleController->Text(), QStringLiteral("20, Marketing, Toronto"));
        // Leaving the record page hides it.
        frame->pcView->setCurrentWidget(frame->tsGridView);
        QVERIFY(!frame->cxHintStyleController->isVisible());
    }

    void frameScrollHintWithHintsOff()
    {
        setShared(QStringLiteral("ShowLookupTooltips"), false);
        openEmployees();
        frame->resize(300, 300);
        QCoreApplication::processEvents();
        vgrid::DataGrid *g = frame->GridContents;
        moveMouse(g->view()->viewport(), g->view()->visualRect(g->model()->index(0, g->columnByName(QStringLiteral("EMP_ID")))).center());
        QVERIFY(!frame->TimerShowHint->isActive());
        QScrollBar *bar = g->view()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(frame->cxHintStyleController->isVisible());
        const QString text = frame->cxHintStyleController->Text();
        QVERIFY2(text.startsWith(QLatin1String("Columns # ")), qPrintable(text));
        const int shown = int(g->visibleColumnsInOrder().size());
        QVERIFY2(text.endsWith(QStringLiteral(" to %1 (of %1)").arg(shown)), qPrintable(text));
        QCOMPARE(frame->cxHintStyleController->Caption(), QString());
        setShared(QStringLiteral("ShowLookupTooltips"), true);
    }
};

QTEST_MAIN(TestGridHints)
#include "tst_gridhints.moc"
