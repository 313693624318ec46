// Report definitions of the grid report dialog, per layout: bands, objects, positions and
// formats, the extra page definitions of a wide "Table", totals, page numbers, hidden fields,
// empty data sets and the dialog's kept options.
#include "grids/GridReport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportSources.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QtTest>

using namespace vreport;

namespace {

MemoryReportSource source(int rows, bool withHidden = false)
{
    std::vector<ReportField> f{{"ID", "Id", FieldKind::Integer, Qt::AlignRight},
                               {"NAME", "Name", FieldKind::Text},
                               {"SAL", "Salary", FieldKind::Float, Qt::AlignRight, "#,##0.00"},
                               {"HIRED", "Hired", FieldKind::DateTime},
                               {"CODE", "Code", FieldKind::Text}};
    f[0].displayWidth = 6;
    f[1].displayWidth = 20;
    f[2].displayWidth = 10;
    f[3].displayWidth = 2; // 14 px: the lower bound applies
    f[4].displayWidth = 8;
    if (withHidden)
        f[4].visible = false;
    std::vector<std::vector<QVariant>> r;
    for (int i = 0; i < rows; ++i)
        r.push_back({i + 1, QStringLiteral("name %1").arg(i + 1), 100.5 * (i + 1),
                     QDateTime(QDate(2024, 1, 31), QTime(13, 45)), QStringLiteral("SECRET%1").arg(i)});
    return MemoryReportSource(std::move(f), std::move(r));
}

TGridReportOptions options(TGridReportLayout layout, bool summaries = false, int lines = 1, bool landscape = true)
{
    TGridReportOptions o;
    o.Title = QStringLiteral("SCOTT.EMP");
    o.Layout = layout;
    o.Summaries = summaries;
    o.HeaderLines = lines;
    o.Landscape = landscape;
    return o;
}

QStringList objectTexts(const Band &b)
{
    QStringList out;
    for (const ReportObject &o : b.objects)
        out << o.text;
    return out;
}

} // namespace

class tst_GridReport : public QObject
{
    Q_OBJECT
private slots:
    void tableBands_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("headerHeight");
        QTest::addColumn<double>("dataTop");
        QTest::addColumn<QMarginsF>("margins");
        QTest::newRow("one line, landscape") << 1 << true << 17.0 << 117.0 << QMarginsF(10, 20, 10, 10);
        QTest::newRow("two lines, portrait") << 2 << false << 34.0 << 134.0 << QMarginsF(20, 10, 10, 10);
    }
    void tableBands()
    {
        QFETCH(int, lines);
        QFETCH(bool, landscape);
        QFETCH(double, headerHeight);
        QFETCH(double, dataTop);
        QFETCH(QMarginsF, margins);
        MemoryReportSource s = source(3);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table, false, lines, landscape));
        QCOMPARE(int(r.pages.size()), 1);
        const ReportPage &p = r.pages[0];
        QCOMPARE(p.orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QCOMPARE(p.margins, margins);
        const Band *title = p.firstBand(BandType::ReportTitle);
        QVERIFY(title);
        QCOMPARE(title->height, 50.0);
        QCOMPARE(title->objects.at(0).text, QStringLiteral("SCOTT.EMP"));
        QCOMPARE(title->objects.at(0).geometry, QRectF(0, 0, p.printableWidthPx(), 30));
        QVERIFY(title->objects.at(0).font.bold());
        QCOMPARE(title->objects.at(0).font.pointSizeF(), 20.0);
        const Band *header = p.firstBand(BandType::ColumnHeader);
        QCOMPARE(header->top, 30.0);
        QCOMPARE(header->height, headerHeight);
        const Band *data = p.firstBand(BandType::MasterData);
        QCOMPARE(data->top, dataTop);
        QCOMPARE(data->height, 20.0);
        QCOMPARE(data->dataSet, QStringLiteral("DefaultDataSet"));
        QVERIFY(data->stretch);
        QCOMPARE(p.firstBand(BandType::Footer)->top, headerHeight + 140);
        // Columns side by side, as wide as their header and values need, filling the page.
        QCOMPARE(objectTexts(*header), (QStringList{"Id", "Name", "Salary", "Hired", "Code"}));
        double x = 0;
        for (size_t i = 0; i < header->objects.size(); ++i) {
            const QRectF g = header->objects[i].geometry;
            QCOMPARE(g.left(), x);
            QCOMPARE(g.height(), headerHeight);
            QVERIFY(g.width() >= 25);
            QCOMPARE(data->objects[i].geometry, QRectF(x, 0, g.width(), 20));
            x += g.width();
        }
        QVERIFY(x <= p.printableWidthPx());
        QVERIFY(x > p.printableWidthPx() - header->objects.size());
        const ReportObject &hd = header->objects[1];
        QCOMPARE(hd.fill, QColor(Qt::darkBlue));
        QCOMPARE(hd.fontColor, QColor(Qt::white));
        QVERIFY(hd.font.bold());
        QCOMPARE(hd.frame.sides, int(FrameAll));
        QCOMPARE(hd.gapX, 3.0);
        QCOMPARE(hd.gapY, 2.0);
    }

    void tableValueObjects_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::newRow("integer") << 0 << "[DefaultDataSet.\"ID\"]" << int(HAlign::Right) << int(FormatKind::Text) << "";
        QTest::newRow("text") << 1 << "[DefaultDataSet.\"NAME\"]" << int(HAlign::Left) << int(FormatKind::Text) << "";
        QTest::newRow("number with format") << 2 << "[DefaultDataSet.\"SAL\"]" << int(HAlign::Right)
                                            << int(FormatKind::Numeric) << "#,##0.00";
        QTest::newRow("date") << 3 << "[DefaultDataSet.\"HIRED\"]" << int(HAlign::Left) << int(FormatKind::DateTime) << "";
    }
    void tableValueObjects()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(int, kind);
        QFETCH(QString, format);
        MemoryReportSource s = source(1);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table));
        const ReportObject &v = r.pages[0].firstBand(BandType::MasterData)->objects.at(size_t(field));
        QCOMPARE(v.text, text);
        QCOMPARE(v.dataSet, QStringLiteral("DefaultDataSet"));
        QCOMPARE(v.dataField, s.fields[size_t(field)].name);
        QCOMPARE(int(v.hAlign), align);
        QCOMPARE(int(v.format.kind), kind);
        QCOMPARE(v.format.format, format);
        QCOMPARE(v.stretchMode, StretchMode::MaxHeight);
        QCOMPARE(v.frame.sides, int(FrameAll));
    }

    void tableTotals_data()
    {
        QTest::addColumn<bool>("summaries");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("off") << false << QStringList{};
        QTest::newRow("on: numeric fields only")
            << true << QStringList{"[SUM(<DefaultDataSet.\"ID\">,MasterData1)]", "[SUM(<DefaultDataSet.\"SAL\">,MasterData1)]"};
    }
    void tableTotals()
    {
        QFETCH(bool, summaries);
        QFETCH(QStringList, totals);
        MemoryReportSource s = source(4);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table, summaries));
        const Band *footer = r.pages[0].firstBand(BandType::Footer);
        QCOMPARE(objectTexts(*footer), totals);
        if (!summaries)
            return;
        QCOMPARE(footer->objects[1].format, (DisplayFormat{FormatKind::Numeric, "#,##0.00"}));
        QVERIFY(footer->objects[1].font.bold());
        // The total prints the sum of the column: 100.5 * (1 + 2 + 3 + 4).
        const PreparedReport prep = Prepare(r);
        QVERIFY2(prep.texts(0).contains(QStringLiteral("1,005.00")), qPrintable(prep.texts(0).join('|')));
    }

    void wideTableContinuesOnFurtherPages()
    {
        std::vector<ReportField> f;
        std::vector<QVariant> row;
        for (int i = 0; i < 12; ++i) {
            ReportField x(QStringLiteral("C%1").arg(i), {}, FieldKind::Text);
            x.displayWidth = 30;
            f.push_back(x);
            row.push_back(QString(40, QChar(u'a' + i))); // wider than a twelfth of any page
        }
        MemoryReportSource s(f, {row});
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table, false, 1, true));
        QVERIFY(r.pages.size() >= 2);
        int columns = 0;
        for (size_t i = 0; i < r.pages.size(); ++i) {
            const ReportPage &p = r.pages[i];
            const Band *header = p.firstBand(BandType::ColumnHeader);
            columns += int(header->objects.size());
            QVERIFY(header->objects.back().geometry.right() <= p.printableWidthPx());
            QCOMPARE(p.firstBand(BandType::MasterData)->dataSet, QStringLiteral("DefaultDataSet"));
            if (i == 0) {
                QVERIFY(p.firstBand(BandType::ReportTitle));
                continue;
            }
            // Further definitions: no title, margins 20 and 50 on the binding edge, header at 80.
            QVERIFY(!p.firstBand(BandType::ReportTitle));
            QCOMPARE(p.margins, QMarginsF(20, 50, 20, 20));
            QCOMPARE(header->top, 80.0);
            QCOMPARE(header->objects.front().geometry.left(), 0.0);
            QCOMPARE(p.firstBand(BandType::MasterData)->name, QStringLiteral("MasterData%1").arg(i + 1));
        }
        QCOMPARE(columns, 12);
        // Every page definition prints every record with its own columns.
        const PreparedReport prep = Prepare(r);
        QVERIFY(prep.texts(0).contains(QString(40, u'a')));
        QVERIFY(prep.texts(prep.pageCount() - 1).contains(QString(40, u'l')));
    }

    // A table of numbers: the grid gives NUMBER columns a display width far wider than their
    // values, which must not put each column on a page of its own.
    void numericTableFitsOnePage_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("definitions");
        QTest::newRow("landscape") << true << 1;
        // Ten headers are wider than a portrait page: they are never cut, so two definitions.
        QTest::newRow("portrait") << false << 2;
    }
    void numericTableFitsOnePage()
    {
        QFETCH(bool, landscape);
        QFETCH(int, definitions);
        const QStringList names{"EMP_ID", "FIRST_NAME", "LAST_NAME", "EMAIL", "HIRE_DATE",
                                "JOB_ID", "SALARY", "COMMISSION", "MANAGER_ID", "DEPT_ID"};
        std::vector<ReportField> f;
        for (const QString &n : names) {
            const bool text = n.endsWith(QLatin1String("NAME")) || n == QLatin1String("EMAIL");
            ReportField x(n, {}, text ? FieldKind::Text : n == QLatin1String("HIRE_DATE") ? FieldKind::DateTime : FieldKind::Float,
                          text ? Qt::AlignLeft : Qt::AlignRight);
            x.displayWidth = text ? 25 : 180;
            f.push_back(x);
        }
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 20; ++i)
            rows.push_back({100 + i, QStringLiteral("Alexander"), QStringLiteral("Hunold-Smith"),
                            QStringLiteral("AHUNOLD%1").arg(i), QDateTime(QDate(2019, 11, 30), QTime(0, 0)),
                            QStringLiteral("IT_PROG"), 3900.15, QVariant(), 102, 60});
        MemoryReportSource s(f, std::move(rows));
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table, false, 1, landscape));
        QCOMPARE(int(r.pages.size()), definitions);
        int columns = 0;
        for (const ReportPage &p : r.pages) {
            const Band *header = p.firstBand(BandType::ColumnHeader);
            columns += int(header->objects.size());
            // The definition's columns fill its width.
            QVERIFY(header->objects.back().geometry.right() <= p.printableWidthPx());
            QVERIFY(header->objects.back().geometry.right() > p.printableWidthPx() - header->objects.size());
        }
        QCOMPARE(columns, 10);
        // Every value prints whole: no column is narrower than its widest text.
        const PreparedReport prep = Prepare(r);
        QStringList texts;
        for (int page = 0; page < prep.pageCount(); ++page)
            texts += prep.texts(page);
        QVERIFY(texts.contains(QStringLiteral("3900.15")));
        QVERIFY(texts.contains(QStringLiteral("Hunold-Smith")));
    }

    void hiddenFieldsNeverPrint_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("Table") << int(TGridReportLayout::Table);
        QTest::newRow("Card") << int(TGridReportLayout::Card);
    }
    void hiddenFieldsNeverPrint()
    {
        QFETCH(int, layout);
        MemoryReportSource s = source(3, true);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout(layout)));
        const PreparedReport prep = Prepare(r);
        for (int p = 0; p < prep.pageCount(); ++p)
            for (const QString &t : prep.texts(p))
                QVERIFY2(!t.contains(QStringLiteral("SECRET")) && t != QLatin1String("Code"), qPrintable(t));
    }

    void zeroRowsGiveHeadersOnly_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("Table") << int(TGridReportLayout::Table);
        QTest::newRow("Card") << int(TGridReportLayout::Card);
    }
    void zeroRowsGiveHeadersOnly()
    {
        QFETCH(int, layout);
        MemoryReportSource s = source(0);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout(layout)));
        const PreparedReport prep = Prepare(r);
        QCOMPARE(prep.pageCount(), 1);
        QVERIFY(prep.texts(0).contains(QStringLiteral("SCOTT.EMP")));
        if (TGridReportLayout(layout) == TGridReportLayout::Table)
            QVERIFY(prep.texts(0).contains(QStringLiteral("Salary")));
        QVERIFY(prep.itemsOf(0, QStringLiteral("MasterData1")).empty());
    }

    void cardBands()
    {
        MemoryReportSource s = source(2);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Card));
        QVERIFY(r.twoPass);
        const ReportPage &p = r.pages.at(0);
        QCOMPARE(p.firstBand(BandType::ColumnHeader)->top, 50.0);
        const Band *data = p.firstBand(BandType::MasterData);
        QCOMPARE(data->top, 70.0);
        QVERIFY(data->stretch);
        // Five fields: five label lines chained after the data band, then the closing band.
        QString next = data->child;
        QStringList labels;
        double top = 110;
        for (int i = 0; i < 5; ++i) {
            const Band *b = p.band(next);
            QVERIFY(b);
            QCOMPARE(b->type, BandType::Child);
            QCOMPARE(b->top, top);
            QCOMPARE(b->height, 20.0);
            QVERIFY(b->stretch);
            labels << b->objects.at(0).text;
            QCOMPARE(b->objects.at(0).geometry, QRectF(0, 0, 200, 20));
            QCOMPARE(b->objects.at(1).geometry.left(), 200.0);
            QCOMPARE(b->objects.at(1).frame.sides, int(FrameNone));
            QCOMPARE(b->objects.at(2).kind, ObjectKind::Line);
            QCOMPARE(b->objects.at(2).lineStyle, i == 0 ? LineStyle::Solid : LineStyle::Dot);
            QCOMPARE(b->objects.at(2).lineColor, QColor(Qt::lightGray));
            if (i == 3)
                QCOMPARE(b->objects.at(1).format, (DisplayFormat{FormatKind::DateTime, "dd.mm.yyyy hh:nn"}));
            next = b->child;
            top += 20;
        }
        QCOMPARE(labels, (QStringList{"Id", "Name", "Salary", "Hired", "Code"}));
        const Band *closing = p.band(next);
        QVERIFY(closing);
        QCOMPARE(closing->height, 40.0);
        QVERIFY(!closing->stretch);
        QCOMPARE(closing->objects.at(0).lineStyle, LineStyle::Solid);
        QVERIFY(!p.firstBand(BandType::PageFooter));
        const PreparedReport prep = Prepare(r);
        QVERIFY(prep.texts(0).contains(QStringLiteral("31.01.2024 13:45")));
    }

    void cardPageNumbers()
    {
        MemoryReportSource s = source(60);
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Card, true));
        const Band *pf = r.pages[0].firstBand(BandType::PageFooter);
        QVERIFY(pf);
        QCOMPARE(pf->objects.at(0).text, QStringLiteral("Page [<Page#>] of [TotalPages#]"));
        QCOMPARE(pf->objects.at(0).hAlign, HAlign::Right);
        const PreparedReport prep = Prepare(r);
        QVERIFY(prep.pageCount() > 2);
        const QString last = QStringLiteral("Page %1 of %1").arg(prep.pageCount());
        QVERIFY(prep.texts(0).contains(QStringLiteral("Page 1 of %1").arg(prep.pageCount())));
        QVERIFY(prep.texts(prep.pageCount() - 1).contains(last));
    }

    void crossTable()
    {
        MemoryReportSource s = source(3, true);
        s.fields[0].visible = false; // counted all the same
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::CrossTable, true));
        const ReportPage &p = r.pages.at(0);
        QVERIFY(p.firstBand(BandType::ReportTitle));
        QCOMPARE(int(p.objects.size()), 1);
        const ReportObject &x = p.objects[0];
        QCOMPARE(x.kind, ObjectKind::CrossTab);
        QCOMPARE(x.geometry, QRectF(30, 150, 300, 100));
        QCOMPARE(x.cross.dataSet, QStringLiteral("DefaultDataSet"));
        QCOMPARE(x.cross.columnFields, QStringList{"ID"});
        QCOMPARE(x.cross.rowFields, QStringList{"NAME"});
        QCOMPARE(x.cross.cellField, QStringLiteral("SAL"));
        QCOMPARE(x.cross.aggregate, Aggregate::Sum);
        QVERIFY(p.firstBand(BandType::Footer) == nullptr);
    }

    // A text value cannot be summed: its cells count the rows instead.
    void crossTableOfTextCounts()
    {
        std::vector<ReportField> f{{"DEPT", "Dept", FieldKind::Text},
                                   {"JOB", "Job", FieldKind::Text},
                                   {"NAME", "Name", FieldKind::Text}};
        MemoryReportSource s(f, {{"10", "CLERK", "Ann"}, {"10", "CLERK", "Bob"}, {"20", "CLERK", "Cy"}});
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::CrossTable));
        QCOMPARE(r.pages.at(0).objects.at(0).cross.aggregate, Aggregate::Count);
        const QStringList texts = Prepare(r).texts(0);
        QVERIFY2(texts.contains(QStringLiteral("2")) && !texts.contains(QStringLiteral("Ann")), qPrintable(texts.join('|')));
    }

    void crossTableNeedsThreeFields()
    {
        MemoryReportSource s({{"A"}, {"B"}}, {});
        Report r;
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, BuildGridReport(r, s, options(TGridReportLayout::CrossTable)));
    }

    // A DATE prints in the user's date format with its time and no zone: the frames give DATE
    // fields the program's date-time format.
    void datesPrintWithoutAZone()
    {
        ReportField f(QStringLiteral("HIRED"), {}, FieldKind::DateTime, Qt::AlignLeft, GetDateTimeFormatText());
        const QDateTime hired(QDate(2019, 11, 30), QTime(0, 0));
        MemoryReportSource s({f}, {{hired}});
        Report r;
        BuildGridReport(r, s, options(TGridReportLayout::Table));
        const QStringList texts = Prepare(r).texts(0);
        const QString want = QLocale().toString(hired.date(), QLocale::ShortFormat);
        QString printed;
        for (const QString &t : texts)
            if (t.startsWith(want))
                printed = t;
        QVERIFY2(!printed.isEmpty(), qPrintable(texts.join('|')));
        QVERIFY2(printed.endsWith(QStringLiteral("00:00:00")) || printed.endsWith(QStringLiteral("12:00:00 AM")),
                 qPrintable(printed));
        QVERIFY2(!printed.contains(hired.timeZoneAbbreviation()), qPrintable(printed));
    }

    void titleFocusedAndSelectedOnOpen()
    {
        TdlgGridReport d;
        QWidget *focused = nullptr;
        QString selected;
        SetDialogResponder([&](QDialog &shown) {
            shown.show();
            if (QTest::qWaitForWindowActive(&shown) || QTest::qWaitForWindowExposed(&shown)) {
                focused = shown.focusWidget();
                selected = d.edReportTitle->selectedText();
            }
            shown.hide();
            return int(QDialog::Rejected);
        });
        QVERIFY_THROWS_EXCEPTION(EAbort, d.ShowToDataset(nullptr, 1, QStringLiteral("SCOTT.EMP")));
        SetDialogResponder({});
        QCOMPARE(focused, d.edReportTitle);
        QCOMPARE(selected, QStringLiteral("SCOTT.EMP"));
    }

    void dialogKeepsLayoutAndOrientation()
    {
        TdlgGridReport d;
        QCOMPARE(d.cmbOrientation->currentText(), QStringLiteral("Landscape"));
        QVERIFY(d.rbTable->isChecked());
        d.rbCard->setChecked(true);
        d.cmbOrientation->setCurrentIndex(0);
        const TGridReportOptions o = d.Options();
        QCOMPARE(o.Layout, TGridReportLayout::Card);
        QVERIFY(!o.Landscape);
    }
};

QTEST_MAIN(tst_GridReport)
#include "tst_gridreport.moc"
