#include "shell/base/FormStyles.h"

#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>

using namespace vgrid;

namespace {
TGridSettings settingsOr(const TGridSettings *s) { return s ? *s : TGridSettings::Read(); }

TColorSchema &mainSchema()
{
    static TColorSchema schema = csNone;
    return schema;
}

QPixmap &mainBitmap()
{
    static QPixmap bitmap;
    return bitmap;
}
} // namespace

TColorSchema MainColorSchema() { return mainSchema(); }
void SetMainColorSchema(TColorSchema ASchema) { mainSchema() = ASchema >= csNone && ASchema <= csYellow ? ASchema : csNone; }
const QPixmap &MainHeaderBitmap() { return mainBitmap(); }
void SetMainHeaderBitmap(const QPixmap &ABitmap) { mainBitmap() = ABitmap; }

void StyleWindowControls(QWidget *AWindow)
{
    if (!AWindow)
        return;
    // Grids, splitters and tab controls are set up by whoever builds them (the frames style their
    // grids when they make them); a pass after the window is built would take their own settings
    // back. What the connection's look adds to a finished window is its headers and group boxes.
    const TColorSchema schema = MainColorSchema();
    for (QWidget *w : AWindow->findChildren<QWidget *>()) {
        if (w->property("captionHeader").toBool())
            StyleCaptionHeader(w, schema);
        else if (auto *gb = qobject_cast<QGroupBox *>(w))
            gb->setFlat(true);
    }
}

TGridSettings TGridSettings::Read()
{
    TGridSettings s;
    s.FilterCaseSensitive = ReadBoolParFromReg("Shared", "Behavior", "Filter Case Sensitive", true);
    s.FilterMaxValueListCount = ReadIntegerParFromReg("Shared", "Behavior", "Filter Max Value List Count", 70);
    s.UnlimitedBestFitColumnWidth = ReadBoolParFromReg("Shared", "Behavior", "UnlimitedBestFitColumnWidth", false);
    s.CellTextMaxLineCount = ReadIntegerParFromReg("Shared", "Data Contents", "Cell Text Max Line Count", 5);
    s.HeaderHeight = ReadIntegerParFromReg("Shared", "Data Contents", "Header Height", 3);
    s.ShowClobContent = ReadBoolParFromReg("Shared", "Data Contents", "ShowClobContent", false);
    return s;
}


// ---------------------------------------------------------------- styling

void StyleTabControl(QTabBar *ATabs)
{
    if (ATabs)
        ATabs->setDocumentMode(true); // flat tabs, no gradient
}

void StylePageControl(QTabWidget *APages)
{
    if (APages)
        APages->setDocumentMode(true);
}

void StyleCaptionHeader(QWidget *AHeader, TColorSchema ASchema)
{
    if (!AHeader)
        return;
    const bool hasCaption = qobject_cast<QLabel *>(AHeader) || !AHeader->property("caption").toString().isEmpty();
    AHeader->setFixedHeight(hasCaption ? 30 : 9);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSize(10);
    AHeader->setFont(f);
    AHeader->setProperty("colorSchema", int(ASchema));
    if (ASchema != csNone) {
        QPalette p = AHeader->palette();
        p.setColor(QPalette::Window, CaptionHeaderBackground(ASchema));
        p.setColor(QPalette::WindowText, CaptionHeaderTextColor(ASchema));
        AHeader->setPalette(p);
        AHeader->setAutoFillBackground(true);
    } else {
        QPalette p;
        p.setColor(QPalette::WindowText, CaptionHeaderTextColor(csNone));
        AHeader->setPalette(p);
        AHeader->setAutoFillBackground(false);
    }
    AHeader->update();
}

void StyleSplitter(QSplitter *ASplitter)
{
    if (ASplitter)
        ASplitter->setHandleWidth(6);
}

void StyleGrid(DataGrid *AGrid, TColorSchema)
{
    // The grid's hit-zone menus stand in for the context-menu component: an owner registers its
    // menus with setZoneMenu; the grid's own popup property is not used.
    if (AGrid)
        AGrid->setContextMenuPolicy(Qt::NoContextMenu);
}

static void styleView(DataGrid *AGrid, bool AIsDataGrid, bool banded, const TGridStyles *AStyles, const TGridSettings *ASettings)
{
    if (!AGrid)
        return;
    const TGridSettings s = settingsOr(ASettings);
    if (AIsDataGrid)
        AGrid->setProperty("styledAsDataGrid", true);
    AGrid->setUpdatesEnabled(false);
    GridOptions &o = AGrid->options();
    o.filterCaseSensitive = s.FilterCaseSensitive;
    if (banded)
        o.filterMaxValueListCount = s.FilterMaxValueListCount;
    o.recentFilterCount = 5;
    o.filterRowImmediate = true;
    o.columnHiding = true;
    o.bestFitMaxRows = 250;
    o.incrementalSearch = true;
    o.immediateEditor = false;
    o.tabMovesToNextCell = true;
    o.cellTextMaxLineCount = AIsDataGrid ? s.CellTextMaxLineCount : 3;
    o.groupByBoxVisible = false;
    o.horizontalGridLines = AIsDataGrid && !banded;
    if (!banded)
        o.autoCellHeight = AIsDataGrid;
    o.indicatorWidth = 16;
    if (banded && !AIsDataGrid) {
        o.allowInsert = false;
        o.allowDelete = false;
    }
    if (AStyles) {
        o.evenColor = AStyles->cxStyleEven;
        o.oddColor = AStyles->cxStyleOdd;
        o.inactiveSelectionColor = AStyles->cxStyleInactive;
    }
    AGrid->applyOptions();
    AGrid->setUpdatesEnabled(true);
}

void StyleTableView(DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles, const TGridSettings *ASettings)
{
    styleView(AGrid, AIsDataGrid, false, AStyles, ASettings);
}

void StyleBandedTableView(DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles, const TGridSettings *ASettings)
{
    styleView(AGrid, AIsDataGrid, true, AStyles, ASettings);
}

void StyleGridView(DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles, const TGridSettings *ASettings)
{
    if (AGrid && !AGrid->bands().empty())
        StyleBandedTableView(AGrid, AIsDataGrid, AStyles, ASettings);
    else
        StyleTableView(AGrid, AIsDataGrid, AStyles, ASettings);
}

void StyleGroupBox(QGroupBox *ABox, TColorSchema ASchema, bool AIsDataGrid)
{
    if (!ABox)
        return;
    ABox->setFlat(true);
    for (QObject *o : ABox->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            StyleFormControls(w, ASchema, AIsDataGrid, true);
}

void StyleFormControls(QWidget *AOwner, TColorSchema ASchema, bool AIsDataGrid, bool AStyleHeaders, const TGridStyles *AStyles,
                       const TGridSettings *ASettings)
{
    if (!AOwner)
        return;
    const TGridSettings s = settingsOr(ASettings);
    auto visit = [&](QWidget *w) {
        if (auto *g = qobject_cast<DataGrid *>(w)) {
            StyleGrid(g, ASchema);
            // A frame styled its grid as a data grid when it made it; the window's own styling,
            // later, must not take those options back.
            if (AIsDataGrid || !g->property("styledAsDataGrid").toBool())
                StyleGridView(g, AIsDataGrid, AStyles, &s);
        } else if (w->property("captionHeader").toBool()) {
            if (AStyleHeaders)
                StyleCaptionHeader(w, ASchema);
        } else if (auto *sp = qobject_cast<QSplitter *>(w)) {
            StyleSplitter(sp);
        } else if (auto *tw = qobject_cast<QTabWidget *>(w)) {
            StylePageControl(tw);
        } else if (auto *tb = qobject_cast<QTabBar *>(w)) {
            StyleTabControl(tb);
        } else if (auto *gb = qobject_cast<QGroupBox *>(w)) {
            gb->setFlat(true);
        }
    };
    visit(AOwner);
    // Grids own their inner widgets; they are styled as a whole.
    const QList<QWidget *> all = AOwner->findChildren<QWidget *>();
    for (QWidget *w : all) {
        bool insideGrid = false;
        for (QWidget *p = w->parentWidget(); p && p != AOwner; p = p->parentWidget())
            if (qobject_cast<DataGrid *>(p))
                insideGrid = true;
        if (!insideGrid)
            visit(w);
    }
}


// ---------------------------------------------------------------- header painting

void DrawHeaderSection(QPainter &APainter, const QRect &ARect, const QString &ACaption, const QFont &AFont, TColorSchema ASchema,
                       int AHeaderWidth, int AHeaderHeight, const QPixmap &ABitmap, bool ADrawBitmap)
{
    if (ASchema != csNone) {
        APainter.fillRect(ARect, CaptionHeaderBackground(ASchema));
        APainter.setFont(AFont);
        APainter.setPen(CaptionHeaderTextColor(ASchema));
        APainter.drawText(ARect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ACaption);
    } else {
        QStyleOptionHeader opt;
        opt.rect = ARect;
        opt.text = ACaption;
        opt.palette = QApplication::palette();
        QApplication::style()->drawControl(QStyle::CE_Header, &opt, &APainter);
    }
    if (ADrawBitmap)
        DrawHeaderBitmap(APainter, ARect, AHeaderWidth, AHeaderHeight, ABitmap);
}

void DrawHeaderBitmap(QPainter &APainter, const QRect &ARect, int AHeaderWidth, int AHeaderHeight, const QPixmap &ABitmap)
{
    if (!ABitmap.isNull() && ABitmap.height() < AHeaderHeight) {
        APainter.save();
        const QRect frame(QPoint(ARect.left() + AHeaderWidth - ABitmap.width() - 4, ARect.top() + 1),
                          QPoint(ARect.left() + AHeaderWidth - 2, ARect.bottom() - 1));
        APainter.setPen(QApplication::palette().color(QPalette::Dark));
        APainter.drawLine(frame.topLeft(), frame.topRight());
        APainter.drawLine(frame.topLeft(), frame.bottomLeft());
        APainter.setPen(QApplication::palette().color(QPalette::Light));
        APainter.drawLine(frame.bottomLeft(), frame.bottomRight());
        APainter.drawLine(frame.topRight(), frame.bottomRight());
        APainter.drawPixmap(frame.topLeft() + QPoint(1, 1), ABitmap);
        APainter.restore();
    }
}

bool ThemesActive() { return true; }

void FormGridsDone() {}

TCaptionHeader::TCaptionHeader(QWidget *parent, bool drawBitmap) : QLabel(parent), FDrawBitmap(drawBitmap)
{
    setTextFormat(Qt::PlainText);
    setProperty("captionHeader", true);
}

void TCaptionHeader::paintEvent(QPaintEvent *e)
{
    const auto schema = TColorSchema(property("colorSchema").toInt());
    if (schema != csNone) {
        QPainter p(this);
        DrawHeaderSection(p, rect(), text(), font(), schema, width(), height(), MainHeaderBitmap(), FDrawBitmap);
        return;
    }
    QLabel::paintEvent(e);
    if (FDrawBitmap) {
        QPainter p(this);
        DrawHeaderBitmap(p, rect(), width(), height(), MainHeaderBitmap());
    }
}
