// The preview window (navigator, zoom, find, export with the overwrite question, printing, Edit
// into the designer) and the designer (selecting, moving and sizing with the mouse, editing
// properties in the panel, and previewing the result).
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSources.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <poppler-qt6.h>

using namespace vreport;

namespace {

// Gives each row r the ID r + 1 and the name "person r + 1", so people(3) holds 1 to 3 and ends
// with "person 3"; people(0) has the two fields and no rows. The tests pick the row count by how
// many pages they need.
MemoryReportSource people(int rows)
{
    MemoryReportSource s;
    s.fields = {{QStringLiteral("ID"), {}, FieldKind::Integer, Qt::AlignRight}, {QStringLiteral("NAME")}};
    for (int r = 0; r < rows; ++r)
        s.rows.push_back({r + 1, QStringLiteral("person %1").arg(r + 1)});
    return s;
}

// Keeps the tests to one known layout, which they address by index: band 0 is the title, 1 the
// column header, 2 the data band. The report is handed a pointer to src, and each test declares
// the source before the report, so the source is destroyed last.
Report makeReport(ReportDataSource *src)
{
    Report r;
    r.name = QStringLiteral("People");
    r.addDataSource(QStringLiteral("DefaultDataSet"), src);
    ReportPage &p = r.addPage();
    // Each band gets its texts before the next band is added, so no Band reference is used after
    // the page's list has grown. Keep that order when adding bands.
    Band &t = p.addBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0, 50);
    t.addText(QStringLiteral("Title"), {0, 0, 400, 30}, QStringLiteral("People of Brinvale"));
    Band &h = p.addBand(BandType::ColumnHeader, QStringLiteral("Header1"), 30, 20);
    h.addText(QStringLiteral("H1"), {0, 0, 60, 20}, QStringLiteral("Id"));
    h.addText(QStringLiteral("H2"), {60, 0, 200, 20}, QStringLiteral("Name"));
    // The top of 117 is only the place on the design page. When printed, the rows follow straight
    // on from the title and header, at 50 + 20 = 70 below the margin, which designerMovesAndSizes
    // checks.
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 117, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    d.addText(QStringLiteral("V1"), {0, 0, 60, 20}, QStringLiteral("[ID]"));
    d.addText(QStringLiteral("V2"), {60, 0, 200, 20}, QStringLiteral("[NAME]"));
    return r;
}

// Mouse events with the button held while moving (a drag).
void drag(QWidget *w, QPoint from, QPoint to)
{
    // sendEvent delivers each event before it returns, so a caller can check the result right
    // after drag(). Positions are in w's own coordinates and are mapped to global ones as well,
    // since a mouse event carries both.
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    const QPoint mid = (from + to) / 2;
    // A move names no button of its own but reports the left one as held, which is what tells a
    // drag from hovering. The stop halfway gives the widget more than one step: a drag by (30, 4)
    // passes (15, 2) first, and the end result must not add up the two.
    QMouseEvent move1(QEvent::MouseMove, mid, w->mapToGlobal(mid), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &move1);
    QMouseEvent move2(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &move2);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs f on the next modal window that opens.
void onNextModal(std::function<void(QWidget *)> f)
{
    // Call this before the action that opens the window. A modal window blocks the caller in its
    // own event loop, and the timer fires inside that loop, looking for the window every 20 ms.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before f runs, so that f is called once even if it lets events through. The
            // timer is inside its own signal here, hence deleteLater and not delete.
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

} // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data supplies the rows with
// which its namesake is repeated. Each test builds its own source, report and window, in that
// order, so edits made to a report in one test don't reach the next.
class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. It fixes the default locale, so that number texts such as
    // "1,234.00" don't depend on the regional settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void previewButtons();
    void previewNavigator();
    void previewZoom();
    void previewFind();
    void previewExportAsks_data();
    void previewExportAsks();
    void previewPrints();
    void previewEditOpensDesigner();
    void previewPageSetup_data();
    void previewPageSetup();
    void designerSelects();
    void designerMovesAndSizes();
    void designerProperties_data();
    void designerProperties();
    void designerAddsAndDeletes();
    void designerSizesBands();
};

void TestReportWindows::previewButtons()
{
    MemoryReportSource src = people(10);
    Report r = makeReport(&src);
    ReportPreview w(r);
    // The name doubles as the failure message, so a missing action is reported by name and not
    // just as a false condition.
    for (const char *name :
         {"actPrint", "actExport", "actZoomIn", "actZoomOut", "actFind", "actOutline", "actPageSetup",
          "actEdit", "actFirstPage", "actPriorPage", "actNextPage", "actLastPage", "actClose"})
        QVERIFY2(w.action(QLatin1String(name)), name);
    QMenu *exportMenu = w.action(QStringLiteral("actExport"))->menu();
    QVERIFY(exportMenu);
    // One entry for each format, counting those that can't be exported: they stay in the menu,
    // disabled and with the reason in their text, as XML shows below.
    QCOMPARE(exportMenu->actions().size(), ExportFormats().size() + UnavailableExportFormats().size());
    // The image formats of the list, BMP among them; XML named, but not offered.
    QVERIFY(w.findChild<QAction *>(QStringLiteral("actExportBMP")));
    QVERIFY(w.findChild<QAction *>(QStringLiteral("actExportXLSX"))->isEnabled());
    QAction *xml = w.findChild<QAction *>(QStringLiteral("actExportXML"));
    QVERIFY(xml && !xml->isEnabled());
    QVERIFY(xml->text().contains(QStringLiteral("not available")));
    w.setEditable(false);
    QVERIFY(!w.action(QStringLiteral("actEdit"))->isVisible());
}

void TestReportWindows::previewNavigator()
{
    MemoryReportSource src = people(200);
    Report r = makeReport(&src);
    ReportPreview w(r);
    w.show();
    const int n = w.prepared().pageCount();
    // The steps below need four pages. The box stands at n after the jump to the last page, so
    // with n = 3 the later setValue(3) would change nothing, send no signal and leave page 3
    // current.
    QVERIFY(n >= 4);
    auto *box = w.findChild<QSpinBox *>(QStringLiteral("edPage"));
    auto *count = w.findChild<QLabel *>(QStringLiteral("lblPageCount"));
    QCOMPARE(count->text().trimmed(), QStringLiteral("of %1").arg(n));
    // currentPage() counts from 0 and the page box from 1: after one step forward they read 1 and
    // 2, and setting the box to 3 gives page 2.
    QCOMPARE(w.currentPage(), 0);
    QVERIFY(!w.action(QStringLiteral("actPriorPage"))->isEnabled());
    w.action(QStringLiteral("actNextPage"))->trigger();
    QCOMPARE(w.currentPage(), 1);
    QCOMPARE(box->value(), 2);
    w.action(QStringLiteral("actLastPage"))->trigger();
    QCOMPARE(w.currentPage(), n - 1);
    QVERIFY(!w.action(QStringLiteral("actNextPage"))->isEnabled());
    w.action(QStringLiteral("actNextPage"))->trigger(); // disabled: stays
    QCOMPARE(w.currentPage(), n - 1);
    box->setValue(3);
    QCOMPARE(w.currentPage(), 2);
    w.action(QStringLiteral("actFirstPage"))->trigger();
    QCOMPARE(w.currentPage(), 0);
    // The outline lists the pages and moves to the one picked.
    w.action(QStringLiteral("actOutline"))->trigger();
    auto *outline = w.findChild<QListWidget *>(QStringLiteral("lstOutline"));
    // isVisible() is true only if the parents are shown as well, so this check relies on the
    // w.show() above.
    QVERIFY(outline->isVisible());
    QCOMPARE(outline->count(), n);
    outline->setCurrentRow(n - 2);
    QCOMPARE(w.currentPage(), n - 2);
}

void TestReportWindows::previewZoom()
{
    MemoryReportSource src = people(5);
    Report r = makeReport(&src);
    ReportPreview w(r);
    w.show();
    auto *view = w.findChild<QWidget *>(QStringLiteral("pvwPages"));
    const int width100 = view->width();
    // Zoom moves in steps of a quarter: one step in gives 1.25, and two steps out from there give
    // 0.75. The widths are compared with the one taken before the first step, so the pages must
    // really be resized and not just the number changed.
    w.action(QStringLiteral("actZoomIn"))->trigger();
    QCOMPARE(w.zoom(), 1.25);
    QVERIFY(view->width() > width100);
    w.action(QStringLiteral("actZoomOut"))->trigger();
    w.action(QStringLiteral("actZoomOut"))->trigger();
    QCOMPARE(w.zoom(), 0.75);
    QVERIFY(view->width() < width100);
}

void TestReportWindows::previewFind()
{
    MemoryReportSource src = people(200);
    Report r = makeReport(&src);
    ReportPreview w(r);
    // Works out the expected page apart from find(): the first page on which one whole text equals
    // the given one, case included. The result counts from 0, as find() and currentPage() do.
    auto pageOf = [&](const QString &text) {
        for (int p = 0; p < w.prepared().pageCount(); ++p)
            if (w.prepared().texts(p).contains(text))
                return p;
        return -1;
    };
    QCOMPARE(w.find(QStringLiteral("person 150")), pageOf(QStringLiteral("person 150")));
    QCOMPARE(w.currentPage(), pageOf(QStringLiteral("person 150")));
    // Again: the next page holding it, wrapping round to the first.
    QCOMPARE(w.find(QStringLiteral("PEOPLE OF")), 0);
    // -1 means that no page holds the text, even after wrapping.
    QCOMPARE(w.find(QStringLiteral("nobody")), -1);
}

void TestReportWindows::previewExportAsks_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    // The answer is false here and the file is still written, which shows that the answer counts
    // only when the question is asked.
    QTest::newRow("new file, no question") << false << false << false << true;
    QTest::newRow("existing, replace") << true << true << true << true;
    QTest::newRow("existing, keep") << true << false << true << false;
}

void TestReportWindows::previewExportAsks()
{
    QFETCH(bool, exists);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    vorntest::ScratchDir dir;
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportPreview w(r);
    const QString file = dir.file(QStringLiteral("people.html"));
    // The old content lacks "person 3", so reading the file afterwards tells a kept file from a
    // replaced one.
    if (exists)
        dir.write(QStringLiteral("people.html"), "old");
    bool wasAsked = false;
    w.setConfirmOverwrite([&](const QStringList &existing) {
        wasAsked = true;
        // Says yes only if the question lists exactly this file. A wrong or longer list turns the
        // answer into no, and the "replace" row then fails because nothing is written.
        return existing == QStringList{file} && answer;
    });
    QCOMPARE(w.exportTo(ExportFormat::Html, file), written);
    QCOMPARE(wasAsked, asked);
    QFile f(file);
    // The file must open in every row: it is either newly written, replaced or left as it was.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().contains("person 3"), written);
}

void TestReportWindows::previewPrints()
{
    vorntest::ScratchDir dir;
    MemoryReportSource src = people(120);
    Report r = makeReport(&src);
    ReportPreview w(r);
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF needs no real printer and leaves a file whose pages and texts can be read
    // back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    // The printer's range counts from 1 and includes both ends, so 2 to 3 gives two sheets. The
    // first sheet of the PDF, page(0), is thus the report's page at index 1, whose last text is
    // looked for below.
    printer.setFromTo(2, 3);
    w.printTo(&printer);
    auto doc = Poppler::Document::load(dir.file(QStringLiteral("printed.pdf")));
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 2);
    const QString text = doc->page(0)->text(QRectF());
    QVERIFY(!text.contains(QStringLiteral("People of Brinvale"))); // page 1 was left out
    QVERIFY(text.contains(w.prepared().texts(1).last()));
}

void TestReportWindows::previewEditOpensDesigner()
{
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportPreview w(r);
    w.show();
    bool seen = false;
    // The lambda writes to seen by reference. That works because the trigger below returns only
    // after the modal window has closed, so seen is set before it is checked.
    onNextModal([&](QWidget *modal) {
        auto *d = qobject_cast<ReportDesigner *>(modal);
        seen = d != nullptr;
        // Any other window is closed, so that the trigger returns and the test fails on seen
        // instead of hanging.
        if (!d) {
            modal->close();
            return;
        }
        // The panel edits the selected object, so the selection comes first. The three numbers are
        // page, band and object: here the title text.
        d->select({0, 0, 0});
        d->findChild<QPlainTextEdit *>(QStringLiteral("edText"))
            ->setPlainText(QStringLiteral("Edited title"));
        d->accept();
    });
    w.action(QStringLiteral("actEdit"))->trigger();
    QVERIFY(seen);
    // The preview has to prepare the report again once the designer is accepted; the pages it made
    // before would still show the old title.
    QCOMPARE(w.prepared().texts(0).first(), QStringLiteral("Edited title"));
}

void TestReportWindows::previewPageSetup_data()
{
    QTest::addColumn<bool>("changeMargin");
    // With this row the second page must keep margins that differ from the first page's, although
    // the dialog was accepted. Writing the dialog's margins back without checking for a change
    // would fail here.
    QTest::newRow("orientation only: pages keep their margins") << false;
    QTest::newRow("a changed margin goes to every page") << true;
}

void TestReportWindows::previewPageSetup()
{
    QFETCH(bool, changeMargin);
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportPage &second = r.addPage();
    // Left, top, right, bottom: all four differ from the 10 mm of the first page, so a page that
    // was overwritten can't pass for one that was kept.
    second.margins = {20, 50, 20, 20};
    ReportPreview w(r);
    w.show();
    bool seen = false;
    onNextModal([&](QWidget *modal) {
        auto *landscape = modal->findChild<QRadioButton *>(QStringLiteral("landscape"));
        auto *top = modal->findChild<QDoubleSpinBox *>(QStringLiteral("topMargin"));
        auto *dlg = qobject_cast<QDialog *>(modal);
        seen = landscape && top && dlg;
        if (!seen) {
            modal->close();
            return;
        }
        // click() acts as the user would and sends the button's signals, clicked() among them,
        // which setting the checked state alone would not.
        landscape->click();
        if (changeMargin)
            top->setValue(15);
        dlg->accept();
    });
    w.action(QStringLiteral("actPageSetup"))->trigger();
    QVERIFY(seen);
    for (const auto &p : r.pages)
        QCOMPARE(p.orientation, QPageLayout::Landscape);
    if (changeMargin) {
        QCOMPARE(r.pages[0].margins.top(), 15.0);
        // All four margins are compared, not just the top one that was changed: the second page's
        // left margin of 20 must also give way to the first page's value.
        QCOMPARE(r.pages[1].margins, r.pages[0].margins);
    } else {
        QCOMPARE(r.pages[0].margins, QMarginsF(10, 10, 10, 10));
        QCOMPARE(r.pages[1].margins, QMarginsF(20, 50, 20, 20));
    }
    // The preview shows the new pages.
    QCOMPARE(w.prepared().pages[0].sizePx, QSizeF(MmToPx(297), MmToPx(210)));
}

void TestReportWindows::designerSelects()
{
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportDesigner d(r);
    d.show();
    // Wait for the window before asking for rectangles: the clicks go to canvas positions, which
    // must be those of the window as laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget *canvas = reinterpret_cast<QWidget *>(d.canvas());
    const ObjectRef v2{0, 2, 1};
    const QRect rect = d.objectRectOnCanvas(v2);
    QVERIFY(rect.isValid());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, rect.center());
    QCOMPARE(d.selection(), v2);
    QCOMPARE(d.findChild<QPlainTextEdit *>(QStringLiteral("edText"))->toPlainText(),
             QStringLiteral("[NAME]"));
    QCOMPARE(d.findChild<QDoubleSpinBox *>(QStringLiteral("edWidth"))->value(), 200.0);
    // Empty space clears the selection.
    const QRect band = d.bandRectOnCanvas(2);
    // The band reaches further right than its texts, which end at 60 + 200 = 260, so a point 5
    // pixels inside its right edge hits the band but no object.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(band.right() - 5, band.center().y()));
    QVERIFY(!d.selection().isValid());
    QVERIFY(!d.findChild<QPlainTextEdit *>(QStringLiteral("edText"))->isEnabled());
}

void TestReportWindows::designerMovesAndSizes()
{
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportDesigner d(r);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget *canvas = reinterpret_cast<QWidget *>(d.canvas());
    const ObjectRef v1{0, 2, 0};
    QRect rect = d.objectRectOnCanvas(v1);
    // The press both selects the object and starts the move, so no select() is needed. Canvas
    // pixels count one to one as report units: (0, 0) becomes (30, 4) and the size stays 60 by 20.
    drag(canvas, rect.center(), rect.center() + QPoint(30, 4));
    QCOMPARE(d.selection(), v1);
    QCOMPARE(r.pages[0].bands[2].objects[0].geometry, QRectF(30, 4, 60, 20));
    QCOMPARE(d.findChild<QDoubleSpinBox *>(QStringLiteral("edLeft"))->value(), 30.0);
    // The handle at the bottom right sizes it.
    rect = d.objectRectOnCanvas(v1);
    // The rectangle was read again because the object has moved; the old corner would miss the
    // handle. The drag by (40, 10) turns 60 by 20 into 100 by 30 and leaves the top left alone.
    drag(canvas, rect.bottomRight(), rect.bottomRight() + QPoint(40, 10));
    QCOMPARE(r.pages[0].bands[2].objects[0].geometry, QRectF(30, 4, 100, 30));
    QCOMPARE(d.findChild<QDoubleSpinBox *>(QStringLiteral("edHeight"))->value(), 30.0);
    // Arrow keys nudge, with Shift they size.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    // One unit for each key: Right takes the left edge from 30 to 31, and Shift with Down takes
    // the height from 30 to 31.
    QCOMPARE(r.pages[0].bands[2].objects[0].geometry, QRectF(31, 4, 100, 31));
    // The moved object prints where it now stands.
    const PreparedReport pr = Prepare(r);
    // Across: the 10 mm margin plus 31. Down: the margin, then 50 for the title and 20 for the
    // header, then the object's own top of 4 within its band.
    QCOMPARE(pr.itemsOf(0, QStringLiteral("MasterData1"))[0]->rect.topLeft(),
             QPointF(MmToPx(10) + 31, MmToPx(10) + 70 + 4));
}

void TestReportWindows::designerProperties_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("text") << "text";
    QTest::newRow("font size") << "size";
    QTest::newRow("bold") << "bold";
    QTest::newRow("frame") << "frame";
    QTest::newRow("alignment") << "align";
    QTest::newRow("format") << "format";
    QTest::newRow("geometry") << "width";
}

void TestReportWindows::designerProperties()
{
    QFETCH(QString, what);
    MemoryReportSource src = people(3);
    // Four digits, so that the grouping comma of the format has something to separate. It must be
    // set before the report is prepared.
    src.rows[0][0] = 1234;
    Report r = makeReport(&src);
    ReportDesigner d(r);
    d.show();
    d.select({0, 2, 0});
    // The reference into the report itself shows that the panel writes to the object at once,
    // without an accept. It stays valid because no object is added or removed in this test.
    ReportObject &o = r.pages[0].bands[2].objects[0];
    if (what == QLatin1String("text")) {
        d.findChild<QPlainTextEdit *>(QStringLiteral("edText"))->setPlainText(QStringLiteral("#[ID]"));
        QCOMPARE(o.text, QStringLiteral("#[ID]"));
        // Only the bracketed part is replaced by the field's value; the "#" before it is printed
        // as it stands.
        QCOMPARE(Prepare(r).itemsOf(0, QStringLiteral("MasterData1"))[0]->text, QStringLiteral("#1234"));
    } else if (what == QLatin1String("size")) {
        d.findChild<QDoubleSpinBox *>(QStringLiteral("edFontSize"))->setValue(14);
        QCOMPARE(o.font.pointSizeF(), 14.0);
    } else if (what == QLatin1String("bold")) {
        d.findChild<QCheckBox *>(QStringLiteral("cbBold"))->setChecked(true);
        QVERIFY(o.font.bold());
    } else if (what == QLatin1String("frame")) {
        d.findChild<QCheckBox *>(QStringLiteral("cbFrameLeft"))->setChecked(true);
        d.findChild<QCheckBox *>(QStringLiteral("cbFrameBottom"))->setChecked(true);
        // Both sides must be set: ticking the second box has to add its flag to the first and not
        // replace it.
        QCOMPARE(o.frame.sides, FrameLeft | FrameBottom);
    } else if (what == QLatin1String("align")) {
        d.findChild<QComboBox *>(QStringLiteral("cmbHAlign"))->setCurrentIndex(2);
        QCOMPARE(o.hAlign, HAlign::Right);
    } else if (what == QLatin1String("format")) {
        d.findChild<QComboBox *>(QStringLiteral("cmbFormatKind"))->setCurrentIndex(1);
        QLineEdit *fmt = d.findChild<QLineEdit *>(QStringLiteral("edFormat"));
        fmt->setFocus();
        // Typed key by key, so the panel sees unfinished formats such as "#,#" on the way and must
        // not reset the field or lose the cursor before the last key.
        QTest::keyClicks(fmt, QStringLiteral("#,##0.00"));
        QCOMPARE(o.format, (DisplayFormat{FormatKind::Numeric, QStringLiteral("#,##0.00")}));
        QCOMPARE(Prepare(r).itemsOf(0, QStringLiteral("MasterData1"))[0]->text, QStringLiteral("1,234.00"));
    } else if (what == QLatin1String("width")) {
        d.findChild<QDoubleSpinBox *>(QStringLiteral("edWidth"))->setValue(75);
        QCOMPARE(o.geometry, QRectF(0, 0, 75, 20));
    }
    // Nothing else changed on the way: the other object of the band is as it was.
    QCOMPARE(r.pages[0].bands[2].objects[1].text, QStringLiteral("[NAME]"));
    QCOMPARE(r.pages[0].bands[2].objects[1].geometry, QRectF(60, 0, 200, 20));
}

void TestReportWindows::designerAddsAndDeletes()
{
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportDesigner d(r);
    d.show();
    // The selected object decides where the new text goes: the header band, which has two texts,
    // so the new one gets index 2 and becomes the selection.
    d.select({0, 1, 0});
    d.addText();
    QCOMPARE(r.pages[0].bands[1].objects.size(), size_t(3));
    QCOMPARE(d.selection(), (ObjectRef{0, 1, 2}));
    QCOMPARE(d.selectedObject()->name, QStringLiteral("Memo1"));
    d.deleteSelected();
    QCOMPARE(r.pages[0].bands[1].objects.size(), size_t(2));
    // Deleting leaves nothing selected; the selection doesn't pass to a neighbour that has taken
    // over the index.
    QVERIFY(!d.selection().isValid());
}

void TestReportWindows::designerSizesBands()
{
    MemoryReportSource src = people(3);
    Report r = makeReport(&src);
    ReportDesigner d(r);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget *canvas = reinterpret_cast<QWidget *>(d.canvas());
    // The caption strip above the data band selects the band.
    QRect band = d.bandRectOnCanvas(2);
    // The band's rectangle doesn't include its caption, so the click goes 8 pixels above the top
    // edge.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(band.left() + 300, band.top() - 8));
    QCOMPARE(d.selectedBand(), 2);
    QVERIFY(!d.selection().isValid());
    // The same height field serves objects and bands; with a band selected it shows and sets the
    // band's height.
    auto *height = d.findChild<QDoubleSpinBox *>(QStringLiteral("edHeight"));
    QVERIFY(height->isEnabled());
    QCOMPARE(height->value(), 20.0);
    height->setValue(25);
    QCOMPARE(r.pages[0].bands[2].height, 25.0);
    // Dragging the lower edge sizes it too, and the bands below move down.
    const int footerTop = d.bandRectOnCanvas(2).bottom();
    band = d.bandRectOnCanvas(2);
    // Starts at top + height, one pixel below QRect::bottom(), which is the edge itself. At 300
    // from the left it is clear of the texts, which end at 260. The band was 25 high, so 15 more
    // makes 40.
    drag(canvas, QPoint(band.left() + 300, band.top() + band.height()),
         QPoint(band.left() + 300, band.top() + band.height() + 15));
    QCOMPARE(r.pages[0].bands[2].height, 40.0);
    QCOMPARE(d.bandRectOnCanvas(2).bottom(), footerTop + 15);
    // Rows print 40 apart now.
    const PreparedReport pr = Prepare(r);
    const auto rows = pr.itemsOf(0, QStringLiteral("MasterData1"));
    // Each row prints two items, ID and NAME, so items 0 and 2 are the IDs of the first two rows,
    // one band height apart.
    QCOMPARE(rows[2]->rect.top() - rows[0]->rect.top(), 40.0);
    // Picking an object drops the band.
    const QRect v = d.objectRectOnCanvas({0, 2, 0});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, v.center());
    // An object and a band are never selected together here: -1 means no band, just as the click
    // on the caption left no valid object selected.
    QCOMPARE(d.selectedBand(), -1);
    QCOMPARE(d.selection(), (ObjectRef{0, 2, 0}));
}

// Supplies main() with the QApplication that the windows need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
