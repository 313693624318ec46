// Exports of a prepared report read back: PDF through Poppler, XLSX cells through the zip reader,
// HTML, RTF and page images; existing files are refused unless overwriting is asked for, and a
// failed export leaves no file behind.
#include "ZipReader.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportSources.h"
#include "platform/report/XlsxApi.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <QtTest>
#include <poppler-qt6.h>

using namespace vreport;

namespace {

// Builds the rows the export tests share. The names mix accented letters with <, > and &, so
// encoding and escaping are exercised together. Row r holds 1000.25 + r, which makes totals easy
// to predict: three rows give 1000.25 + 1001.25 + 1002.25 = 3003.75.
MemoryReportSource employees(int rows)
{
    MemoryReportSource s;
    s.fields = {{QStringLiteral("ENAME"), QStringLiteral("Employee")},
                {QStringLiteral("SAL"), QStringLiteral("Salary"), FieldKind::Float, Qt::AlignRight}};
    for (int r = 0; r < rows; ++r)
        s.rows.push_back({QStringLiteral("Émile <%1> & Søren").arg(r + 1), 1000.25 + r});
    return s;
}

// Defines a report with a title, a column header, one data row per record, a total and a page
// footer. The source is handed over by address, so the tests keep it in a local variable while
// Prepare reads it. The two columns start at 0 and 250, which is what the workbook test relies on
// for columns A and B.
Report report(ReportDataSource *src)
{
    Report r;
    r.addDataSource(QStringLiteral("DefaultDataSet"), src);
    ReportPage &p = r.addPage();
    Band &t = p.addBand(BandType::ReportTitle, QStringLiteral("ReportTitle1"), 0, 50);
    ReportObject &title = t.addText(QStringLiteral("Title"), {0, 0, p.printableWidthPx(), 30},
                                    QStringLiteral("Payroll Brinvale"));
    title.font.setBold(true);
    title.font.setPointSizeF(20);
    title.hAlign = HAlign::Center;
    Band &h = p.addBand(BandType::ColumnHeader, QStringLiteral("Header"), 30, 20);
    h.addText(QStringLiteral("H1"), {0, 0, 250, 20}, QStringLiteral("Employee"));
    h.addText(QStringLiteral("H2"), {250, 0, 120, 20}, QStringLiteral("Salary"));
    // The dark fill also serves the image test, which samples a pixel inside this header to see
    // that something was drawn.
    for (ReportObject &o : h.objects) {
        o.fill = QColor(Qt::darkBlue);
        o.fontColor = Qt::white;
        o.frame.sides = FrameAll;
    }
    Band &d = p.addBand(BandType::MasterData, QStringLiteral("MasterData1"), 117, 20);
    d.dataSet = QStringLiteral("DefaultDataSet");
    d.addText(QStringLiteral("V1"), {0, 0, 250, 20}, QStringLiteral("[ENAME]")).frame.sides = FrameAll;
    ReportObject &v2 = d.addText(QStringLiteral("V2"), {250, 0, 120, 20}, QStringLiteral("[SAL]"));
    // The mask shapes the printed text, such as 1,000.25, while the workbook is expected to
    // receive the number itself. The total in the footer takes over the same format.
    v2.format = {FormatKind::Numeric, QStringLiteral("#,##0.00")};
    v2.hAlign = HAlign::Right;
    Band &f = p.addBand(BandType::Footer, QStringLiteral("Footer1"), 157, 20);
    f.addText(QStringLiteral("T2"), {250, 0, 120, 20}, QStringLiteral("[SUM([SAL])]")).format = v2.format;
    Band &pf = p.addBand(BandType::PageFooter, QStringLiteral("PageFooter1"), 200, 20);
    pf.addText(QStringLiteral("P"), {0, 0, 300, 20}, QStringLiteral("Page [PAGE#] of [TOTALPAGES]"));
    return r;
}

// Returns the text of one page, counted from 0. A file that cannot be loaded gives "<unreadable>"
// and leaves the optional outputs untouched; a page that does not exist gives an empty string. The
// empty rectangle asks Poppler for the whole page.
QString pdfText(const QString &file, int page, int *pages = nullptr, QString *title = nullptr)
{
    auto doc = Poppler::Document::load(file);
    if (!doc)
        return QStringLiteral("<unreadable>");
    if (pages)
        *pages = doc->numPages();
    if (title)
        *title = doc->info(QStringLiteral("Title"));
    auto p = doc->page(page);
    return p ? p->text(QRectF()) : QString();
}

// A file that cannot be opened reads as empty, so callers compare with expected content instead of
// testing for an error.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The export tests build a source in memory, prepare the report once and write it into a scratch
// directory of their own, so no test depends on files from another. Slots ending in _data feed the
// slot of the same name, which then runs once per row.
class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other slots. The C locale fixes the decimal point and the group comma that
    // the expected texts contain.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void pdf();
    void xlsx();
    void xlsxLongText();
    void xlsxLibrary_data();
    void xlsxLibrary();
    void html();
    void rtf();
    void images_data();
    void images();
    void targets_data();
    void targets();
    void refusesExisting_data();
    void refusesExisting();
    void failureLeavesNoFile();
};

void TestReportExport::pdf()
{
    vorntest::ScratchDir dir;
    // 80 records need at least two pages, so the repeated header, the page numbers and the total
    // on the last page can be checked.
    MemoryReportSource src = employees(80);
    const PreparedReport pr = Prepare(report(&src));
    QVERIFY(pr.pageCount() >= 2);
    const QString file = dir.file(QStringLiteral("payroll.pdf"));
    ExportOptions o;
    o.title = QStringLiteral("Payroll");
    QCOMPARE(Export(pr, ExportFormat::Pdf, file, o), QStringList{file});
    int pages = 0;
    QString title;
    const QString first = pdfText(file, 0, &pages, &title);
    // Both values were filled in by the pdfText call above; the count also goes into the expected
    // footer text below.
    QCOMPARE(pages, pr.pageCount());
    QCOMPARE(title, QStringLiteral("Payroll"));
    QVERIFY2(first.contains(QStringLiteral("Payroll Brinvale")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral("Employee")));
    QVERIFY(first.contains(QStringLiteral("Salary")));
    QVERIFY(first.contains(QStringLiteral("Émile <1> & Søren")));
    QVERIFY(first.contains(QStringLiteral("1,000.25")));
    QVERIFY(first.contains(QStringLiteral("Page 1 of %1").arg(pages)));
    // Pages count from 0 here, so the last one is pages - 1. It holds record 80 and the total, but
    // not the title, which prints once.
    const QString last = pdfText(file, pages - 1);
    QVERIFY(last.contains(QStringLiteral("Émile <80> & Søren")));
    // 80 rows from 1000.25 up by 1: 80 * 1000.25 + 79 * 80 / 2
    QVERIFY2(last.contains(QStringLiteral("83,180.00")), qPrintable(last));
    QVERIFY(!last.contains(QStringLiteral("Payroll Brinvale")));
    // The page is A4 portrait, and the 20 pt title is printed at that size, centred.
    auto doc = Poppler::Document::load(file);
    bool titleSeen = false;
    // Poppler lists single words, so the title is found by its first word. Its box includes ascent
    // and descent, hence a range around 20 points instead of an exact height.
    for (const auto &box : doc->page(0)->textList()) {
        if (box->text() != QLatin1String("Payroll"))
            continue;
        titleSeen = true;
        const QRectF bb = box->boundingBox();
        QVERIFY2(bb.height() > 16 && bb.height() < 30, qPrintable(QString::number(bb.height())));
        // The page is about 595 points wide with its middle near 297.6. A centred title has to
        // start left of the middle, yet well away from the margin.
        QVERIFY2(bb.left() > 200 && bb.left() < 297, qPrintable(QString::number(bb.left())));
    }
    // Without this check the loop would pass when the word is missing altogether.
    QVERIFY(titleSeen);
    const QSizeF size = doc->page(0)->pageSizeF(); // points
    // 210 x 297 mm is 595.3 x 841.9 points at 72 to the inch; the tolerance leaves room for
    // rounding to whole units.
    QVERIFY(qAbs(size.width() - 595.3) < 1.5 && qAbs(size.height() - 841.9) < 1.5);
}

// With three records the sheet has the title in row 1, the header in row 2, the records in rows 3
// to 5, the total in row 6 and the page footer in row 7. The expected cell references follow from
// that.
void TestReportExport::xlsx()
{
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(3);
    const PreparedReport pr = Prepare(report(&src));
    const QString file = dir.file(QStringLiteral("payroll.xlsx"));
    Export(pr, ExportFormat::Xlsx, file);
    const auto cells = ziptest::ReadCells(file);
    // An archive that cannot be read yields an empty map, so this separates a broken file from a
    // wrong cell.
    QVERIFY(!cells.isEmpty());
    // Columns from the objects' left edges: the title starts at the margin with the names.
    QCOMPARE(cells.value(QStringLiteral("A1")), QStringLiteral("Payroll Brinvale"));
    QCOMPARE(cells.value(QStringLiteral("A2")), QStringLiteral("Employee"));
    QCOMPARE(cells.value(QStringLiteral("B2")), QStringLiteral("Salary"));
    QCOMPARE(cells.value(QStringLiteral("A3")), QStringLiteral("Émile <1> & Søren"));
    QCOMPARE(cells.value(QStringLiteral("B3")).toDouble(), 1000.25); // a number, not its text
    QCOMPARE(cells.value(QStringLiteral("A5")), QStringLiteral("Émile <3> & Søren"));
    QCOMPARE(cells.value(QStringLiteral("B6")).toDouble(), 3003.75);
    QCOMPARE(cells.value(QStringLiteral("A7")), QStringLiteral("Page 1 of 1"));
    // No temporary file stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("payroll.xlsx")});
}

void TestReportExport::xlsxLongText()
{
    // A cell holds at most 32,767 characters: a longer text is cut there, not refused.
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(1);
    // Replaces the name of the single record, which lands in A3 below the title and the header.
    src.rows[0][0] = QString(40000, QLatin1Char('x'));
    const PreparedReport pr = Prepare(report(&src));
    const QString file = dir.file(QStringLiteral("long.xlsx"));
    Export(pr, ExportFormat::Xlsx, file);
    const auto cells = ziptest::ReadCells(file);
    QCOMPARE(cells.value(QStringLiteral("A3")).size(), 32767);
    // The neighbouring cell shows that the cut text did not disturb the rest of the row.
    QCOMPARE(cells.value(QStringLiteral("B3")).toDouble(), 1000.25);
}

void TestReportExport::html()
{
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(2);
    const PreparedReport pr = Prepare(report(&src));
    const QString file = dir.file(QStringLiteral("payroll.html"));
    ExportOptions o;
    // Markup in the document title must reach the file escaped, just like the cell texts.
    o.title = QStringLiteral("A <b>title</b>");
    Export(pr, ExportFormat::Html, file, o);
    const QString h = QString::fromUtf8(fileBytes(file));
    QVERIFY(h.contains(QStringLiteral("<title>A &lt;b&gt;title&lt;/b&gt;</title>")));
    QVERIFY(h.contains(QStringLiteral(">Payroll Brinvale</div>")));
    QVERIFY(h.contains(QStringLiteral(">Émile &lt;2&gt; &amp; Søren</div>")));
    // The total of the two records: 1000.25 + 1001.25 = 2001.50, printed with the numeric mask.
    QVERIFY(h.contains(QStringLiteral(">2,001.50</div>")));
    QVERIFY(!h.contains(QStringLiteral("<2>")));
    // One page container is expected for each prepared page.
    QCOMPARE(h.count(QStringLiteral("class=\"page\"")), pr.pageCount());
}

void TestReportExport::rtf()
{
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(2);
    // Braces and backslashes are RTF syntax and need a backslash before them; the line break has
    // to become a \line control word.
    src.rows[1][0] = QStringLiteral("braces {x} back\\slash\nsecond line");
    const PreparedReport pr = Prepare(report(&src));
    const QString file = dir.file(QStringLiteral("payroll.rtf"));
    Export(pr, ExportFormat::Rtf, file);
    const QByteArray r = fileBytes(file);
    QVERIFY(r.startsWith("{\\rtf1"));
    QVERIFY(r.trimmed().endsWith('}'));
    QVERIFY(r.contains("Payroll Brinvale"));
    QVERIFY(r.contains("\\u201?mile <1> & S\\u248?ren"));
    QVERIFY(r.contains("braces \\{x\\} back\\\\slash\\line second line"));
    // Braces balance, so a reader sees one group.
    int depth = 0;
    for (int i = 0; i < r.size(); ++i) {
        // Skip the character after a backslash, so the escaped braces from the second record do
        // not count as groups. For a control word this drops one letter, which does not change the
        // depth.
        if (r[i] == '\\') {
            ++i;
            continue;
        }
        depth += r[i] == '{' ? 1 : r[i] == '}' ? -1 : 0;
        // A closing brace too early would end the document group, even if the final count were 0.
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
}

// The formats get different resolutions, so an ignored imageDpi shows up as a wrong image size.
// The enum travels as an int and is cast back in the test.
void TestReportExport::images_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("dpi");
    QTest::newRow("png") << int(ExportFormat::Png) << 96;
    QTest::newRow("bmp") << int(ExportFormat::Bmp) << 60;
    QTest::newRow("jpeg") << int(ExportFormat::Jpeg) << 72;
    QTest::newRow("tiff") << int(ExportFormat::Tiff) << 50;
}

void TestReportExport::images()
{
    QFETCH(int, format);
    QFETCH(int, dpi);
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(80);
    const PreparedReport pr = Prepare(report(&src));
    const auto fmt = ExportFormat(format);
    ExportOptions o;
    o.imageDpi = dpi;
    const QStringList files = Export(pr, fmt, dir.file(QStringLiteral("page.") + ExportSuffix(fmt)), o);
    QCOMPARE(files.size(), pr.pageCount());
    // Layout units are 96 to the inch, so the A4 sheet is scaled by dpi / 96: at 60 dpi it becomes
    // 496 x 702 pixels.
    const QSize expected(qRound(MmToPx(210) * dpi / 96.0), qRound(MmToPx(297) * dpi / 96.0));
    for (const auto &f : files) {
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
        if (fmt == ExportFormat::Tiff) {
            // Baseline TIFF header and the image size in its directory.
            const QByteArray b = fileBytes(f);
            // The length is given because the header contains a NUL byte, which would otherwise
            // end the literal. "II" marks little-endian order, which is what rd16 and rd32 expect.
            QVERIFY(b.startsWith(QByteArray("II*\0", 4)));
            // Bytes 4 to 7 hold the offset of the image directory, which TIFF requires to be even.
            const quint32 ifd = ziptest::rd32(b, 4);
            QCOMPARE(ifd % 2, 0u);
            QCOMPARE(ziptest::rd16(b, ifd + 2), quint16(256));
            // A directory starts with a 2-byte count, followed by entries of 12 bytes: tag, type,
            // count and, at offset 8, the value. The first entry is the width (tag 256) and the
            // next one the height.
            QCOMPARE(int(ziptest::rd32(b, ifd + 2 + 8)), expected.width());
            QCOMPARE(int(ziptest::rd32(b, ifd + 2 + 12 + 8)), expected.height());
            // The directory closes the file: the count, 13 entries and a 4-byte link to the next
            // directory, 162 bytes in total.
            QCOMPARE(b.size(), qsizetype(ifd + 2 + 13 * 12 + 4));
        } else {
            QImage img(f);
            QCOMPARE(img.size(), expected);
            // Something dark was drawn (the header's fill), and the corner stays white.
            QCOMPARE(QColor(img.pixel(2, 2)).lightness() > 240, true);
            // Aims at the middle of the header band, 100 units in from the margin. On the first
            // page the header follows the 50-high title and spans 50 to 70, so 60 is its middle;
            // on later pages it spans 0 to 20, so 10 is.
            const QPoint header(qRound((MmToPx(10) + 100) * dpi / 96.0),
                                qRound((MmToPx(10) + (f == files.first() ? 60 : 10)) * dpi / 96.0));
            QVERIFY(QColor(img.pixel(header)).lightness() < 100);
        }
    }
}

// The naming rules: a PDF is one file whatever the page count, images get a number from 1 once
// there are several pages, and a name without a suffix receives that of the format.
void TestReportExport::targets_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pdf, many pages, one file")
        << int(ExportFormat::Pdf) << "/t/r.pdf" << 3 << QStringList{"/t/r.pdf"};
    QTest::newRow("png, one page") << int(ExportFormat::Png) << "/t/r.png" << 1 << QStringList{"/t/r.png"};
    QTest::newRow("png, pages numbered")
        << int(ExportFormat::Png) << "/t/r.png" << 2 << QStringList{"/t/r_1.png", "/t/r_2.png"};
    QTest::newRow("no suffix") << int(ExportFormat::Jpeg) << "/t/r" << 2
                               << QStringList{"/t/r_1.jpg", "/t/r_2.jpg"};
}

// Compares names and writes nothing, so the paths under /t need not exist.
void TestReportExport::targets()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(int, pages);
    QFETCH(QStringList, expected);
    QCOMPARE(ExportTargets(ExportFormat(format), name, pages), expected);
}

void TestReportExport::refusesExisting_data()
{
    QTest::addColumn<int>("format");
    // Rows come from the list of formats, so a format added to it is tested here without further
    // changes.
    for (ExportFormat f : ExportFormats())
        QTest::newRow(qPrintable(ExportSuffix(f))) << int(f);
}

void TestReportExport::refusesExisting()
{
    QFETCH(int, format);
    const auto fmt = ExportFormat(format);
    vorntest::ScratchDir dir;
    // Enough records for several pages, so that image formats have more than one target and the
    // last differs from the first.
    MemoryReportSource src = employees(80);
    const PreparedReport pr = Prepare(report(&src));
    const QString name = dir.file(QStringLiteral("out.") + ExportSuffix(fmt));
    const QStringList targets = ExportTargets(fmt, name, pr.pageCount());
    // One existing target (the last) is enough to refuse the whole export.
    dir.write(QFileInfo(targets.last()).fileName(), "keep me");
    QVERIFY_THROWS_EXCEPTION(ReportError, Export(pr, fmt, name));
    QCOMPARE(fileBytes(targets.last()), QByteArray("keep me"));
    // The one file left is the existing one: no earlier page and no hidden temporary file was
    // written before the refusal.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ExportOptions o;
    o.overwrite = true;
    // The same call succeeds over the same file once overwriting is allowed, which shows that the
    // existing file caused the refusal.
    QCOMPARE(Export(pr, fmt, name, o), targets);
    QVERIFY(fileBytes(targets.last()) != QByteArray("keep me"));
}

void TestReportExport::failureLeavesNoFile()
{
    vorntest::ScratchDir dir;
    MemoryReportSource src = employees(2);
    const PreparedReport pr = Prepare(report(&src));
    for (ExportFormat f : ExportFormats()) {
        // The directory "missing" does not exist, so the target cannot be created. Two records fit
        // one page, so images use this name without a number too.
        const QString name = dir.file(QStringLiteral("missing/out.") + ExportSuffix(f));
        QVERIFY_THROWS_EXCEPTION(ReportError, Export(pr, f, name));
        QVERIFY(!QFileInfo::exists(name));
    }
    // Directories are listed as well, so the export must not have created the missing one either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
}

// The writer is loaded at the first export; a library that cannot be loaded, or lacks one of
// the functions, is refused with its name and keeps nothing half resolved.
void TestReportExport::xlsxLibrary_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("error");
    // An empty error text marks the row that must load.
    QTest::newRow("the one built against") << XlsxLibraryName().toLocal8Bit() << QString();
    QTest::newRow("missing") << QByteArrayLiteral("libvorn-no-such-writer.so.9") << QStringLiteral("cannot be loaded");
    // This library can be loaded but has no workbook functions, so the failure comes from looking
    // up the symbols, not from opening the file.
    QTest::newRow("another library") << QByteArrayLiteral("libz.so.1") << QStringLiteral("lacks the function workbook_new");
}

void TestReportExport::xlsxLibrary()
{
    QFETCH(QByteArray, library);
    QFETCH(QString, error);
    const XlsxLoad l = LoadXlsxApiFrom(library);
    QCOMPARE(l.ok, error.isEmpty());
    if (error.isEmpty()) {
        QVERIFY(l.api.workbook_new && l.api.lxw_strerror);
        QString why;
        // The regular loader must succeed too and leave the reason empty.
        QVERIFY(LoadXlsxApi(&why));
        QVERIFY(why.isEmpty());
    } else {
        QVERIFY2(l.error.contains(error) && l.error.contains(QString::fromLocal8Bit(library)), qPrintable(l.error));
        // After a failure the table must not hold a pointer that looks usable.
        QVERIFY(!l.api.workbook_new);
    }
}

// Provides main with an application object. The .moc file is included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
