#include "shell/base/Printing.h"

#include "platform/grid/GridPrinter.h"
#include "platform/grid/RecordView.h"
#include "platform/os/System.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

TPrintSetup &TPrintSetup::Instance()
{
    static TPrintSetup setup;
    return setup;
}

TPrintSetup::~TPrintSetup() = default;

QPrinter &TPrintSetup::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TPrintSetup::ApplyTo(QPrinter &target)
{
    QPrinter &from = Printer();
    if (&target == &from)
        return;
    target.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        target.setPrinterName(from.printerName());
    target.setOutputFileName(from.outputFileName());
    target.setCopyCount(from.copyCount());
    target.setColorMode(from.colorMode());
    target.setDuplex(from.duplex());
    if (FPageChosen)
        target.setPageLayout(from.pageLayout());
}

bool TPrintSetup::ShowSetupDialog(QWidget *parent)
{
    QPageSetupDialog dlg(&Printer(), parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    FPageChosen = true;
    return true;
}

QPageSize::PageSizeId PaperOfLocaleCode(const QString &ACode)
{
    if (ACode == QLatin1String("5"))
        return QPageSize::Legal;
    if (ACode == QLatin1String("8"))
        return QPageSize::A3;
    if (ACode == QLatin1String("9"))
        return QPageSize::A4;
    return QPageSize::Letter;
}

QPageLayout GridPrintPageLayout()
{
    return QPageLayout(QPageSize(PaperOfLocaleCode(os::LocalePaperSetting())), QPageLayout::Landscape,
                       QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
}

QPageLayout VerticalGridPrintPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12.7, 12.7, 12.7, 12.7),
                       QPageLayout::Millimeter);
}

void PrintGridPreview(vgrid::DataGrid *AGrid, const QString &ACaption, QWidget *AParent)
{
    if (!AGrid)
        return;
    vgrid::GridPrintOptions o;
    o.title = ACaption;
    o.titleFont = QFont(QStringLiteral("Times New Roman"));
    o.titleFont.setPixelSize(16);
    o.titleFont.setBold(true);
    o.hasTitleFont = true;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(GridPrintPageLayout());
    TPrintSetup::Instance().ApplyTo(printer);
    o.layout = printer.pageLayout();
    vgrid::GridPrinter::preview(AGrid, o, printer, AParent);
}

void PrintVerticalGridPreview(vgrid::RecordView *AGrid, const QString &ACaption, QWidget *AParent)
{
    QWidget *container = AGrid ? AGrid->parentWidget() : nullptr;
    if (!container)
        container = AGrid;
    if (!container)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(VerticalGridPrintPageLayout());
    TPrintSetup::Instance().ApplyTo(printer);
    printer.setDocName(ACaption);
    QPrintPreviewDialog dlg(&printer, AParent);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [container, ACaption](QPrinter *pr) {
        QPainter p(pr);
        if (!p.isActive())
            return;
        const QRect page = p.viewport();
        QFont title(QStringLiteral("Times New Roman"));
        title.setBold(true);
        title.setPointSizeF(12);
        p.setFont(title);
        const int titleHeight = ACaption.isEmpty() ? 0 : p.fontMetrics().height() * 2;
        if (titleHeight)
            p.drawText(QRect(page.left(), page.top(), page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, ACaption);
        // The container as it shows on the screen, scaled to the page's width (never enlarged
        // beyond the page's height).
        const QPixmap image = container->grab();
        QSize size = image.size();
        size.scale(page.width(), page.height() - titleHeight, Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint(page.left(), page.top() + titleHeight), size), image);
    });
    dlg.exec();
}
