// Exports of the table grid frame in the real program, offscreen and logged on to the demo
// database: the data browser's context menu writes an INSERT script file and copies one to the
// clipboard; "Report ..." of the table grid frame and of the result frame opens the report
// dialog and then the preview.
#include "support/ProgramFixture.h"

#include "grids/DataContents.h"
#include "editor/SqlQuery.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridReport.h"
#include "platform/oda/OraQuery.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QtTest>

class TestGridExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList errors;
    QStringList messages;
    QString saveAs;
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

private Q_SLOTS:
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
                shown << r->objectName() + QLatin1Char(':') + r->edReportTitle->text();
                return int(QDialog::Accepted);
            }
            if (qobject_cast<QPrintPreviewDialog *>(&d)) {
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

    void reportFromTableGridFrame()
    {
        TfraDbSmartGrid *grid = openTable(QStringLiteral("DEPARTMENTS"));
        QVERIFY(grid);
        QMenu *menu = grid->GetContextMenu();
        emit menu->aboutToShow();
        QAction *a = menuItem(menu, {QStringLiteral("Report ...")});
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        a->trigger();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(shown, (QStringList{"dlgGridReport:DEMO.DEPARTMENTS", "dlgReportPreview"}));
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

    void reportFromResultFrame()
    {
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
