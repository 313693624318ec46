// The program's one printer set-up: what File > Printer Setup chose (the printer or output file,
// the paper, orientation and margins) is what every print uses: the hardcopy, grid prints,
// editor prints and reports. The printer is made on first use, so start-up never touches the
// print system.
#pragma once
#include <QPageLayout>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;
namespace vgrid {
class DataGrid;
class RecordView;
}

class TPrintSetup
{
public:
    static TPrintSetup &Instance();
    ~TPrintSetup();

    // The shared printer, made on first use.
    QPrinter &Printer();
    bool PrinterMade() const { return bool(FPrinter); }
    // True once the user accepted the printer set-up: from then on its page holds for every print.
    bool PageChosen() const { return FPageChosen; }
    void SetPageChosen(bool on) { FPageChosen = on; }

    // Gives a print's own printer the chosen printer and output (device or file and format),
    // copies, colour and duplex mode, and the chosen page once there is one; before that the
    // print keeps its own page.
    void ApplyTo(QPrinter &target);
    // The printer set-up dialog on the shared printer; true when accepted.
    bool ShowSetupDialog(QWidget *parent);

private:
    std::unique_ptr<QPrinter> FPrinter;
    bool FPageChosen = false;
};

// Paper of a locale paper code: "1" letter, "5" legal, "8" A3, "9" A4; anything else letter.
QPageSize::PageSizeId PaperOfLocaleCode(const QString &ACode);
// The grid print page: the locale's paper, landscape, margins 12.7 mm.
QPageLayout GridPrintPageLayout();
// The record-view print page: A4, landscape, margins 12.7 mm.
QPageLayout VerticalGridPrintPageLayout();

// Print preview of a grid, with the caption as report title in Times New Roman 16 pixels bold,
// on the shared set-up.
void PrintGridPreview(vgrid::DataGrid *AGrid, const QString &ACaption, QWidget *AParent);
// Print preview of a record view's container, with the caption as title.
void PrintVerticalGridPreview(vgrid::RecordView *AGrid, const QString &ACaption, QWidget *AParent);
