// The data browser in the real program, offscreen and logged on to the demo database: opened
// from the menu command and the navigation bar, the table list per type tab, tables opened,
// reused and closed in tabs, SQL filters with their errors and history, Filter By Selection,
// the row panel, and an edited row that a second session reads back.
#include "support/ProgramFixture.h"

#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/OdaGridSource.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>

class TestDataBrowser : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList dialogs;
    QStringList errors;

    TfrmMain *main() const { return program->MainWindow(); }

    TfrmDataContents *openBrowser()
    {
        main()->actDataContentsBrowser->trigger();
        return frmDataContents;
    }
    QStringList listedNames(TfrmDataContents *b) const
    {
        QStringList names;
        vgrid::OdaGridSource *src = b->srcTables;
        const int col = b->GridTables->columnByName(QStringLiteral("TABLE_NAME"));
        while (!src->atEnd())
            src->fetchMore(1000);
        for (int r = 0; r < src->rowCount(); ++r)
            names << src->value(r, col).toString();
        return names;
    }
    // The user closes the window the browser sits in.
    void closeBrowser(TfrmDataContents *b)
    {
        (b->parentWidget() ? b->parentWidget() : static_cast<QWidget *>(b))->close();
        QTRY_VERIFY(!frmDataContents);
    }
    TfraDbSmartGrid *openFromList(TfrmDataContents *b, const QString &name)
    {
        oda::TLocateOptions o;
        if (!b->qyTables->Locate(QStringLiteral("TABLE_NAME"), name, o))
            return nullptr;
        b->OpenSelectedTable();
        return b->ActiveGrid();
    }

private Q_SLOTS:
    void init()
    {
        // The rules without windows need no running program.
        static const QSet<QString> pure{QStringLiteral("tableListMacros"), QStringLiteral("combineFilter")};
        if (pure.contains(QString::fromLatin1(QTest::currentTestFunction())))
            return;
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        dialogs.clear();
        errors.clear();
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            dialogs << texts.join(u' ');
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                errors << QString::fromUtf8(x.what());
            }
        });
    }
    void cleanup()
    {
        SetDialogResponder({});
        if (!program)
            return;
        if (main()) {
            try {
                main()->CurrentOraSession()->ExecSql(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            main()->close();
        }
        QTRY_VERIFY(!frmDataContents);
        program.reset();
    }

    void opensFromMenuAndNavigationBar_data()
    {
        QTest::addColumn<bool>("fromNavBar");
        QTest::newRow("menu command") << false;
        QTest::newRow("navigation bar") << true;
    }
    void opensFromMenuAndNavigationBar()
    {
        QFETCH(bool, fromNavBar);
        QVERIFY(main()->actDataContentsBrowser->isEnabled());
        TfrmDataContents *b = nullptr;
        if (fromNavBar) {
            for (QListWidget *list : main()->dxNavBarMain->findChildren<QListWidget *>())
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == QLatin1String("Data Browser")) {
                        list->scrollToItem(list->item(i));
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                          list->visualItemRect(list->item(i)).center());
                    }
            b = frmDataContents;
        } else {
            b = openBrowser();
        }
        QVERIFY(b);
        QTRY_VERIFY(b->isVisible());
        QCOMPARE(b->windowTitle(), QStringLiteral("Data Browser"));
        QCOMPARE(b->cmbOwner->currentText(), QStringLiteral("DEMO"));
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  Data Sheet"));
        QVERIFY(listedNames(b).contains(QStringLiteral("DEPARTMENTS")));
        // A second command shows the same window.
        QCOMPARE(openBrowser(), b);
    }

    void tableListPerTypeTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("All") << int(otAll) << QStringList{"DEPARTMENTS", "EMPLOYEES", "EMP_DETAILS", "ORDERS"};
        QTest::newRow("Tables") << int(otTables) << QStringList{"DEPARTMENTS", "EMPLOYEES", "ORDERS"};
        QTest::newRow("Views") << int(otViews) << QStringList{"EMP_DETAILS"};
    }
    void tableListPerTypeTab()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, names);
        // A table the list leaves out by its name.
        main()->CurrentOraSession()->ExecSql(QStringLiteral("CREATE TABLE DEMO.MDXT_X$Y (A NUMBER)"));
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(tab);
        QCOMPARE(listedNames(b), names);
        // Comments come through the outer join; a table without one still is listed.
        oda::TLocateOptions o;
        QVERIFY(b->qyTables->Locate(QStringLiteral("TABLE_NAME"), names.first(), o));
        b->GridTables->setCurrentSourceRow(b->qyTables->RecNo() - 1);
        const QString comment = b->qyTables->FieldByName(QStringLiteral("COMMENTS"))->AsString();
        QVERIFY2(!comment.isEmpty(), qPrintable(names.first()));
        QCOMPARE(b->MemoComments->toPlainText(), comment);
        const QString caption = tab == otAll ? QStringLiteral("Tables and Views ")
                                             : tab == otTables ? QStringLiteral("Tables ") : QStringLiteral("Views ");
        QVERIFY2(b->hdReposCaption->text().startsWith(caption), qPrintable(b->hdReposCaption->text()));
    }

    void tableListMacros_data()
    {
        QTest::addColumn<bool>("ora8");
        QTest::addColumn<bool>("ora10");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("oracle8");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("whereType");
        QTest::newRow("12, tables") << true << true << int(otTables) << "trunc(last_analyzed) last_analyzed"
                                    << "AND DROPPED = 'NO'" << "AND o.OBJECT_TYPE = 'TABLE'";
        QTest::newRow("9, views") << true << false << int(otViews) << "trunc(last_analyzed) last_analyzed" << ""
                                  << "AND o.OBJECT_TYPE = 'VIEW'";
        QTest::newRow("7, all") << false << false << int(otAll) << "to_date(null) last_analyzed" << "" << "";
    }
    void tableListMacros()
    {
        QFETCH(bool, ora8);
        QFETCH(bool, ora10);
        QFETCH(int, tab);
        QFETCH(QString, oracle8);
        QFETCH(QString, dropped);
        QFETCH(QString, whereType);
        auto m = TableListMacros(TObjectTypeTab(tab), ora8, ora10, QString());
        QCOMPARE(m[QStringLiteral("Oracle8")], oracle8);
        QCOMPARE(m[QStringLiteral("exclude_dropped")], dropped);
        QCOMPARE(m[QStringLiteral("exclude_secondary")], ora10 ? QStringLiteral("AND SECONDARY = 'N'") : QString());
        QCOMPARE(m[QStringLiteral("exclude_nested")], ora8 ? QStringLiteral("AND NESTED = 'NO'") : QString());
        QCOMPARE(m[QStringLiteral("where_type")], whereType);
    }

    void tabsOpenReuseAndClose()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *a = openFromList(b, QStringLiteral("DEPARTMENTS"));
        QVERIFY(a);
        QVERIFY(openFromList(b, QStringLiteral("EMPLOYEES")));
        TfraDbSmartGrid *c = openFromList(b, QStringLiteral("ORDERS"));
        QVERIFY(c);
        QCOMPARE(b->TabCount(), 3);
        QCOMPARE(b->tcMain->tabText(0), QStringLiteral("   DEPARTMENTS"));
        // The same table again: its tab, opened anew with the new filter.
        TfraDbSmartGrid *again = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                                false, true, QStringLiteral("DEPT_ID > 15"), QString());
        QCOMPARE(again, a);
        QCOMPARE(b->TabCount(), 3);
        QCOMPARE(a->Contents->RecordCount(), 3);
        QCOMPARE(b->cmbFilter->currentText(), QStringLiteral("DEPT_ID > 15"));
        // C active, closed from its own menu item: A becomes active.
        b->SelectTab(2);
        QAction *closeItem = c->pMenuContents->findChild<QAction *>(QStringLiteral("mnuCloseTable"));
        QVERIFY(closeItem);
        QCOMPARE(closeItem->text(), QStringLiteral("Close ORDERS"));
        closeItem->trigger();
        QCOMPARE(b->TabCount(), 2);
        QCOMPARE(b->ActiveGrid(), a);
        // B closed while A is active: A stays active.
        QVERIFY(openFromList(b, QStringLiteral("ORDERS")));
        b->SelectTab(0);
        QVERIFY(b->CloseTab(1));
        QCOMPARE(b->ActiveGrid(), a);
        QCOMPARE(b->TabCount(), 2);
        QVERIFY(b->CloseTab(0));
        QVERIFY(b->CloseTab(0));
        QCOMPARE(b->hdPageCaption->text(), QStringLiteral("  Data Sheet"));
        QCOMPARE(b->ActiveGrid(), nullptr);
    }

    void tabsOpenedInOneSecondBothOpen()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *x = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QString(), QString());
        TfraDbSmartGrid *y = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("ORDERS"), QString(), true, false,
                                            true, QString(), QString());
        QVERIFY(x && y && x != y);
        QVERIFY(x->objectName() != y->objectName());
        QCOMPARE(b->TabCount(), 2);
    }

    void filterErrorsRestoreThePreviousFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("database error") << "NO_SUCH_COLUMN = 1";
        QTest::newRow("not one condition") << "1=1) OR (1=1";
    }
    void filterErrorsRestoreThePreviousFilter()
    {
        QFETCH(QString, filter);
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QStringLiteral("DEPT_ID < 25"), QString());
        QVERIFY(g);
        QCOMPARE(g->Contents->RecordCount(), 2);
        b->cmbFilter->setEditText(filter);
        b->btnApplyFilterClick();
        QCOMPARE(errors.size(), 1);
        QVERIFY(g->Contents->Active());
        QCOMPARE(g->Contents->RecordCount(), 2);
        QCOMPARE(g->Contents->FilterSQL().trimmed(), QStringLiteral("DEPT_ID < 25"));
        QCOMPARE(b->cmbFilter->currentText(), filter);
        // A good filter afterwards applies, and the clear button removes it.
        b->cmbFilter->setEditText(QStringLiteral("LOCATION IS NULL"));
        b->btnApplyFilterClick();
        QCOMPARE(g->Contents->RecordCount(), 1);
        b->btnClearFilterClick();
        QCOMPARE(g->Contents->RecordCount(), 4);
    }

    void filterHistoryAcrossRestart()
    {
        DeleteSectionFromReg(QStringLiteral("fraDbSmartGrid"), QStringLiteral("SqlFilter"));
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"), QString(), true,
                                            false, true, QString(), QString());
        QVERIFY(g);
        for (const QString &f : {QStringLiteral("DEPT_ID > 1"), QStringLiteral("  DEPT_ID > 2  "),
                                 QStringLiteral("DEPT_ID > 1")}) {
            b->cmbFilter->setEditText(f);
            b->btnApplyFilterClick();
        }
        QCOMPARE(b->FilterHistory(), (QStringList{" ", "DEPT_ID > 1", "DEPT_ID > 2"}));
        closeBrowser(b);
        b = openBrowser();
        QCOMPARE(b->FilterHistory(), (QStringList{" ", "DEPT_ID > 1", "DEPT_ID > 2"}));
    }

    void historyKeeps250Items()
    {
        QStringList h{QStringLiteral(" ")};
        for (int i = 0; i < 300; ++i)
            AddToFilterHistory(h, QStringLiteral("A = %1").arg(i));
        AddToFilterHistory(h, QStringLiteral("   "));
        QCOMPARE(h.size(), 301);
        WriteFilterHistory(h);
        const QStringList read = ReadFilterHistory();
        QCOMPARE(read.size(), MaxFilterHistory);
        QCOMPARE(read.at(1), QStringLiteral("A = 299"));
        QCOMPARE(read.first(), QStringLiteral(" "));
    }

    void filterBySelection_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("keyValue");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<QString>("condition");
        QTest::newRow("NULL") << "DEPARTMENTS" << "DEPT_ID" << QVariant(40) << "LOCATION" << "" << false
                              << "LOCATION IS NULL";
        QTest::newRow("quote in a string")
            << "DEPARTMENTS" << "DEPT_ID" << QVariant(20) << "LOCATION"
            << "UPDATE DEMO.DEPARTMENTS SET LOCATION = 'O''Hare' WHERE DEPT_ID = 20" << false << "LOCATION = 'O''Hare'";
        QTest::newRow("number under a comma locale")
            << "EMPLOYEES" << "EMP_ID" << QVariant(101) << "SALARY"
            << "UPDATE DEMO.EMPLOYEES SET SALARY = 6500.25 WHERE EMP_ID = 101" << true << "SALARY = 6500.25";
        QTest::newRow("date with a time")
            << "EMPLOYEES" << "EMP_ID" << QVariant(102) << "HIRE_DATE"
            << "UPDATE DEMO.EMPLOYEES SET HIRE_DATE = TO_DATE('2017-01-13 14:15:16', 'YYYY-MM-DD HH24:MI:SS') "
               "WHERE EMP_ID = 102"
            << false << "HIRE_DATE = TO_DATE('2017-01-13 14:15:16', 'YYYY-MM-DD HH24:MI:SS')";
    }
    void filterBySelection()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QVariant, keyValue);
        QFETCH(QString, field);
        QFETCH(QString, setup);
        QFETCH(bool, commaLocale);
        QFETCH(QString, condition);
        if (!setup.isEmpty())
            main()->CurrentOraSession()->ExecSql(setup);
        const QLocale before;
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), table, QString(), true, false, true, QString(),
                                            QString());
        QVERIFY(g);
        QVERIFY(g->Contents->Locate(key, keyValue));
        g->GridContents->setFocusedField(g->GridContents->columnByName(field));
        b->mnuFilterBySelectionClick();
        QLocale::setDefault(before);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(b->cmbFilter->currentText(), condition);
        QCOMPARE(g->Contents->RecordCount(), 1);
        QCOMPARE(g->Contents->FieldByName(key)->AsInteger(), keyValue.toLongLong());
    }

    void combineFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("result");
        QTest::newRow("add to empty") << "  " << true << "NAME = 'x'";
        QTest::newRow("add to a filter") << "A = 1 " << true << "(A = 1 ) AND (NAME = 'x')";
        QTest::newRow("replace") << "A = 1" << false << "NAME = 'x'";
    }
    void combineFilter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, add);
        QFETCH(QString, result);
        QCOMPARE(CombineFilter(filter, QStringLiteral("NAME"), QStringLiteral("= 'x'"), add), result);
    }

    void rowPanelText()
    {
        TfrmDataContents *b = openBrowser();
        TfraDbSmartGrid *g = b->ShowToTable(QStringLiteral("DEMO"), QStringLiteral("EMPLOYEES"), QString(), true,
                                            false, true, QString(), QString());
        QVERIFY(g);
        g->Contents->Next();
        QCOMPARE(main()->StatusPanelText(5), QStringLiteral("#2 / 6 rows"));
        QCOMPARE(RowStatusText(3, 1234), QLocale().toString(3).prepend(u'#') + QStringLiteral(" / ") +
                                             QLocale().toString(1234) + QStringLiteral(" rows"));
    }

    // The whole road: open DEPARTMENTS, filter it, edit a row and post; another session reads it.
    void editedRowReadByASecondSession()
    {
        TfrmDataContents *b = openBrowser();
        b->tcObjectType->setCurrentIndex(otTables);
        TfraDbSmartGrid *g = openFromList(b, QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        QTRY_COMPARE(g->GridContents->model()->rowCount(), 4);
        b->cmbFilter->setEditText(QStringLiteral("LOCATION LIKE 'T%'"));
        QTest::keyClick(b->cmbFilter->lineEdit(), Qt::Key_Return);
        QCOMPARE(g->Contents->RecordCount(), 1);
        g->Contents->Edit();
        g->Contents->FieldByName(QStringLiteral("LOCATION"))->SetAsString(QStringLiteral("Montreal"));
        g->actPost->trigger();
        QCOMPARE(g->Contents->State(), oda::TDataSetState::Browse);
        // AutoCommit is on by default: a second session sees the change at once.
        oda::TOraSession second;
        second.SetDriverKind(QStringLiteral("embedded"));
        second.SetServer(QStringLiteral("DEMO"));
        second.SetUsername(QStringLiteral("demo"));
        second.SetPassword(QStringLiteral("demo"));
        second.Connect();
        oda::TOraQuery q;
        q.SetSession(&second);
        q.SetSQLText(QStringLiteral("SELECT LOCATION FROM DEMO.DEPARTMENTS WHERE DEPT_ID = 20"));
        q.Open();
        QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("Montreal"));
        q.Close();
        second.Disconnect();
        // Reopened, the browser shows the stored value.
        closeBrowser(b);
        b = openBrowser();
        g = b->GotoTable(QStringLiteral("DEMO"), QStringLiteral("DEPARTMENTS"));
        QVERIFY(g);
        QVERIFY(g->Contents->Locate(QStringLiteral("DEPT_ID"), 20));
        QCOMPARE(g->Contents->FieldByName(QStringLiteral("LOCATION"))->AsString(), QStringLiteral("Montreal"));
    }
};

QTEST_MAIN(TestDataBrowser)
#include "tst_databrowser.moc"
