// Exports of the table grid frame in the real program, offscreen and logged on to the demo
// database: the data browser's context menu writes an INSERT script file and copies one to the
// clipboard.
#include "support/ProgramFixture.h"

#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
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
#include <QMessageBox>
#include <QtTest>

class TestGridExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QStringList errors;
    QStringList messages;
    QString saveAs;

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
        SetDialogResponder([this](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d)) {
                if (auto *cmb = fd->findChild<QComboBox *>(QStringLiteral("cmbEncoding")))
                    cmb->setCurrentIndex(4);
                fd->selectFile(saveAs);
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
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
