// Printing in the real program, offscreen, to a PDF file: File > Printer Setup edits the one
// printer set-up, and the hardcopy, the editor's print, the connect dialog's grid print and the
// record-view print all come out on its printer with its page.
#include "support/ProgramFixture.h"

#include "connect/Connect.h"
#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "platform/grid/RecordView.h"
#include "shell/Main.h"
#include "shell/base/Printing.h"
#include "shell/base/Utils.h"

#include <QFile>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

namespace {

// The page sizes (in points) of a PDF file, from its /MediaBox entries.
QList<QSizeF> PdfPageSizes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    QList<QSizeF> out;
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return out;
}

bool SameSize(const QSizeF &a, const QSizeF &b)
{
    return qAbs(a.width() - b.width()) < 2 && qAbs(a.height() - b.height()) < 2;
}

// Answers the next print dialog or preview as a user who prints: the print dialog with OK, the
// preview with its print command.
void PrintFromNextDialog()
{
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QPrintDialog *>(w)) {
            d->accept();
        } else if (auto *p = qobject_cast<QPrintPreviewDialog *>(w)) {
            auto *preview = p->findChild<QPrintPreviewWidget *>();
            QVERIFY(preview);
            preview->print();
            p->reject();
        } else {
            QFAIL(qPrintable(QStringLiteral("unexpected dialog ") + w->metaObject()->className()));
        }
    });
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QString pdf;

    TfrmMain *main() const { return program->MainWindow(); }

private Q_SLOTS:
    void initTestCase()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        pdf = program->Home() + QStringLiteral("/print.pdf");
    }
    void cleanupTestCase()
    {
        SetDialogResponder([](QDialog &) { return int(mrOk); });
        if (main())
            main()->close();
        program.reset();
    }

    void localePaperCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("paper");
        QTest::newRow("1 letter") << "1" << int(QPageSize::Letter);
        QTest::newRow("5 legal") << "5" << int(QPageSize::Legal);
        QTest::newRow("8 A3") << "8" << int(QPageSize::A3);
        QTest::newRow("9 A4") << "9" << int(QPageSize::A4);
        QTest::newRow("other keeps letter") << "11" << int(QPageSize::Letter);
        QTest::newRow("none keeps letter") << "" << int(QPageSize::Letter);
    }
    void localePaperCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, paper);
        QCOMPARE(int(PaperOfLocaleCode(code)), paper);
    }

    // The print links' own pages, used until the user sets a page up.
    void printLinkPages()
    {
        const QPageLayout grid = GridPrintPageLayout();
        QCOMPARE(grid.orientation(), QPageLayout::Landscape);
        QCOMPARE(grid.margins(QPageLayout::Millimeter), QMarginsF(12.7, 12.7, 12.7, 12.7));
        const QPageLayout record = VerticalGridPrintPageLayout();
        QCOMPARE(record.pageSize().id(), QPageSize::A4);
        QCOMPARE(record.orientation(), QPageLayout::Landscape);
        QVERIFY(!TPrintSetup::Instance().PageChosen());
    }

    // Printer Setup works on the one shared printer; accepting it makes its page the page of
    // every print from then on.
    void printerSetupEditsTheSharedPrinter()
    {
        QPrinter *seen = nullptr;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QPageSetupDialog *>(QApplication::activeModalWidget()));
            auto *d = static_cast<QPageSetupDialog *>(QApplication::activeModalWidget());
            seen = d->printer();
            d->accept();
        });
        main()->mnuPrinterSetup->trigger();
        QCOMPARE(seen, &TPrintSetup::Instance().Printer());
        QVERIFY(TPrintSetup::Instance().PageChosen());
        // What the user picked in it: A5 landscape, printed to a file.
        seen->setOutputFormat(QPrinter::PdfFormat);
        seen->setOutputFileName(pdf);
        seen->setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(5, 5, 5, 5)));
    }

    void everyPrintUsesTheSetup_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("hardcopy") << "hardcopy";
        QTest::newRow("editor print") << "editor";
        QTest::newRow("record view print") << "record";
        QTest::newRow("grid print of the connect dialog") << "grid"; // last: it leaves the session logged off
    }
    void everyPrintUsesTheSetup()
    {
        QFETCH(QString, what);
        QVERIFY(TPrintSetup::Instance().PageChosen());
        QFile::remove(pdf);
        if (what == QLatin1String("hardcopy")) {
            PrintFromNextDialog();
            main()->mnuHardcopy->trigger();
        } else if (what == QLatin1String("editor")) {
            main()->actSql->trigger();
            QTRY_VERIFY(frmSql && frmSql->isVisible());
            frmSql->fraEditor->SetText(QStringLiteral("SELECT * FROM departments"), QString(), QStringLiteral("SQL"));
            PrintFromNextDialog();
            frmSql->fraEditor->actPrint->trigger();
        } else if (what == QLatin1String("record")) {
            QWidget container;
            auto *view = new vgrid::RecordView(&container);
            container.resize(300, 200);
            view->resize(300, 200);
            PrintFromNextDialog();
            main()->PrintVerticalGrid(view, QStringLiteral("Record"));
        } else {
            SetDialogResponder([](QDialog &d) {
                if (auto *c = qobject_cast<TdlgConnect *>(&d)) {
                    PrintFromNextDialog();
                    c->btnPrint->click();
                    return int(mrCancel);
                }
                // Closing the SQL page asks about its unsaved text: not saved.
                if (auto *box = qobject_cast<QMessageBox *>(&d))
                    return box->standardButtons().testFlag(QMessageBox::No) ? int(mrNo) : int(mrOk);
                return int(mrOk);
            });
            main()->mnuConnect->trigger();
            QTRY_VERIFY(QFile::exists(pdf));
        }
        const QList<QSizeF> pages = PdfPageSizes(pdf);
        QVERIFY2(!pages.isEmpty(), qPrintable(pdf));
        const QSizeF a5Landscape = QPageSize(QPageSize::A5).size(QPageSize::Point).transposed();
        for (const QSizeF &p : pages)
            QVERIFY2(SameSize(p, a5Landscape), qPrintable(QStringLiteral("%1 x %2").arg(p.width()).arg(p.height())));
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
