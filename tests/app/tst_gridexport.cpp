// Exports of the table grid frame in the real program, offscreen and logged on to the demo
// database: the data browser's context menu writes an INSERT script file and copies one to the
// clipboard; "Report ..." of the table grid frame and of the result frame opens the report
// dialog and then the preview.
#include "support/ProgramFixture.h"

#include "grids/DataContents.h"
#include "editor/SqlQuery.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridReport.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/oda/OraQuery.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

class TestGridExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList errors;
    QStringList messages;
    QString saveAs;
    bool useDesigner = false;
    int orientation = -1; // the report dialog's choice, -1 to keep it
    QStringList shown; // dialogs in the order they opened: object name and, for the report dialog, its title

    TfrmMain *main() const { return program->MainWindow(); }

    TfraDbSmartGrid *openTable(const QString &name)
    {
        main()->actDataContentsBrowser->trigger();
        TfrmDataContents *b = frmDataContents;
        if (!b)
            return nullptr;
        oda::TLocateOptions o;
        if (!b->qyTables->Locate(QStringLiteral("TABLE_NAME"), name, o))
            return nullptr;
        b->OpenSelectedTable();
        return b->ActiveGrid();
    }
    // The context menu's item, found by its captions as the user sees them.
    static QAction *menuItem(QMenu *menu, const QStringList &path)
    {
        for (QAction *a : menu->actions()) {
            if (a->text() != path.first())
                continue;
            if (path.size() == 1)
                return a;
            return a->menu() ? menuItem(a->menu(), path.mid(1)) : nullptr;
        }
        return nullptr;
    }

    QString testHome; // the program's own home, kept after the run (the fixture's goes with it)

private Q_SLOTS:
    void initTestCase() { testHome = QDir::homePath(); }
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        errors.clear();
        messages.clear();
        shown.clear();
        SetDialogResponder([this](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d)) {
                if (auto *cmb = fd->findChild<QComboBox *>(QStringLiteral("cmbEncoding")))
                    cmb->setCurrentIndex(4);
                fd->selectFile(saveAs);
                return int(QDialog::Accepted);
            }
            if (auto *r = qobject_cast<TdlgGridReport *>(&d)) {
                r->cbDesigner->setChecked(useDesigner);
                if (orientation >= 0)
                    r->cmbOrientation->setCurrentIndex(orientation);
                shown << r->objectName() + QLatin1Char(':') + r->edReportTitle->text();
                return int(QDialog::Accepted);
            }
            if (qobject_cast<vreport::ReportPreview *>(&d) || qobject_cast<vreport::ReportDesigner *>(&d)) {
                shown << d.objectName();
                return int(QDialog::Accepted);
            }
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                messages << box->text();
                return int(QMessageBox::No);
            }
            return int(QDialog::Accepted);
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
        if (program && main())
            main()->close();
        QTRY_VERIFY(!frmDataContents);
        program.reset();
    }

    void insertScriptFromContextMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("Save to File ...") << "Save to File ...";
        QTest::newRow("Copy to Clipboard") << "Copy to Clipboard";
    }
    void insertScriptFromContextMenu()
    {
        QFETCH(QString, item);
        TfraDbSmartGrid *grid = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(grid);
        QMenu *menu = grid->GetContextMenu();
        QVERIFY(menu);
        emit menu->aboutToShow();
        QAction *a = menuItem(menu, {QStringLiteral("Create INSERT Script"), item});
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        vorntest::ScratchDir dir;
        saveAs = dir.path() + QStringLiteral("/DEPARTMENTS.sql");
        QGuiApplication::clipboard()->clear();
        a->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        QString text;
        if (item == QLatin1String("Save to File ...")) {
            QFile f(saveAs);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            text = QString::fromUtf8(bytes.mid(3));
            QCOMPARE(messages, QStringList{"The insert script has been created successfully.\r\n"
                                           "Do you want to view the SQL script now?"});
        } else {
            text = QGuiApplication::clipboard()->text() + QStringLiteral("\r\n");
            QVERIFY(!QFile::exists(saveAs));
        }
        // One INSERT per row of the table, then the commit.
        const int rows = main()->CurrentOraSession()->SelectSingleValue(
                                  QStringLiteral("SELECT COUNT(*) FROM DEMO.DEPARTMENTS")).toInt();
        QVERIFY(rows > 0);
        QCOMPARE(int(text.count(QStringLiteral("\r\nINSERT INTO DEPARTMENTS( DEPT_ID, NAME, LOCATION) VALUES( "))), rows);
        QVERIFY(text.contains(QStringLiteral("\r\nCOMMIT;\r\n")));
    }

    void reportFromTableGridFrame_data()
    {
        QTest::addColumn<bool>("designer");
        QTest::addColumn<QString>("window");
        QTest::newRow("preview") << false << "dlgReportPreview";
        QTest::newRow("Show Report Designer") << true << "dlgReportDesigner";
    }
    void reportFromTableGridFrame()
    {
        QFETCH(bool, designer);
        QFETCH(QString, window);
        useDesigner = designer;
        TfraDbSmartGrid *grid = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(grid);
        QMenu *menu = grid->GetContextMenu();
        emit menu->aboutToShow();
        QAction *a = menuItem(menu, {QStringLiteral("Report ...")});
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        a->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(shown, (QStringList{"dlgGridReport:DEMO.DEPARTMENTS", window}));
        // The definition holds the table's columns.
        QVERIFY(dlgGridReport);
        QStringList headers;
        for (const vreport::ReportPage &p : dlgGridReport->frxReport.pages)
            if (const vreport::Band *header = p.firstBand(vreport::BandType::ColumnHeader))
                for (const vreport::ReportObject &o : header->objects)
                    headers << o.text;
        QVERIFY2(headers.contains(QStringLiteral("NAME")) && headers.contains(QStringLiteral("LOCATION")),
                 qPrintable(headers.join('|')));
        QVERIFY(!headers.contains(QStringLiteral("ROWID")));
    }

    // EMPLOYEES has ten columns, most of them numbers: one landscape page definition holds them
    // all, and its PDF shows every column on the page.
    void reportOfEmployeesOnOnePageDefinition_data()
    {
        QTest::addColumn<int>("orientationIndex");
        QTest::newRow("landscape") << 1;
    }
    void reportOfEmployeesOnOnePageDefinition()
    {
        QFETCH(int, orientationIndex);
        useDesigner = false;
        orientation = orientationIndex;
        TfraDbSmartGrid *grid = openTable(QStringLiteral("EMPLOYEES"));
        QVERIFY(grid);
        QMenu *menu = grid->GetContextMenu();
        emit menu->aboutToShow();
        QAction *a = menuItem(menu, {QStringLiteral("Report ...")});
        QVERIFY(a);
        a->trigger();
        orientation = -1;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(dlgGridReport);
        const vreport::Report &r = dlgGridReport->frxReport;
        QCOMPARE(int(r.pages.size()), 1);
        const vreport::Band *header = r.pages[0].firstBand(vreport::BandType::ColumnHeader);
        QCOMPARE(int(header->objects.size()), 10);
        QVERIFY(header->objects.back().geometry.right() <= r.pages[0].printableWidthPx());
        const vreport::PreparedReport prep = vreport::Prepare(r);
        QCOMPARE(prep.pageCount(), 1);
        for (const char *column : {"EMP_ID", "SALARY", "DEPT_ID", "RESUME"})
            QVERIFY(prep.texts(0).contains(QString::fromLatin1(column)));
        // Kept in the test program's home, for a look at the pages.
        const QString pdf = QDir(testHome).filePath(QStringLiteral("employees-%1.pdf").arg(orientationIndex ? "landscape" : "portrait"));
        vreport::ExportOptions o;
        o.overwrite = true;
        QCOMPARE(vreport::Export(prep, vreport::ExportFormat::Pdf, pdf, o), QStringList{pdf});
    }

    void reportFromResultFrame()
    {
        useDesigner = false;
        int offset = -1, eol = -1;
        QVERIFY(frmSqlQuery);
        frmSqlQuery->ShowToSql(QStringLiteral("SELECT DEPT_ID, NAME FROM DEMO.DEPARTMENTS"), offset, eol, 0, nullptr);
        QTRY_VERIFY(frmSqlQuery->GridSqlResult->model()->rowCount() > 0);
        QVERIFY(frmSqlQuery->actReport->isVisible());
        QVERIFY(frmSqlQuery->actReport->isEnabled());
        frmSqlQuery->actReport->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(shown, (QStringList{"dlgGridReport:DEMO.DEPARTMENTS", "dlgReportPreview"}));
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
