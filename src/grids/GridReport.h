// The grid report dialog: a title, the paper orientation, one of the layouts "Table", "Card" and
// "Cross table" and two options; the report definition is built in code from the data set's
// fields and shown in the report preview, or opened in the report designer.
#pragma once
#include "platform/report/ReportModel.h"
#include "shell/base/AnyModal.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
namespace vgrid {
class GridDataSource;
}

enum class TGridReportLayout { Table, Card, CrossTable };

struct TGridReportOptions
{
    QString Title;
    bool Landscape = true;
    TGridReportLayout Layout = TGridReportLayout::Table;
    int HeaderLines = 1;
    bool Summaries = false; // "Table": totals in the footer; "Card": page numbers
};

// The name the definitions bind their data band to.
inline constexpr const char *GridReportDataSet = "DefaultDataSet";

// Clears the report and builds the layout over the source's fields (registered as
// "DefaultDataSet"). A cross table of fewer than three fields raises EErrorMessage.
void BuildGridReport(vreport::Report &AReport, vreport::ReportDataSource &ASource, const TGridReportOptions &AOptions);

class TdlgGridReport : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgGridReport(QWidget *AParent = nullptr);
    ~TdlgGridReport() override;

    // Sets the title and header lines and shows the dialog; Cancel raises the silent abort.
    // Then builds the chosen layout and shows it in the preview (the designer when asked).
    void ShowToDataset(vgrid::GridDataSource *ADataset, int AHeaderLines, const QString &AHeader);
    TGridReportOptions Options() const;

    QLineEdit *edReportTitle = nullptr;
    QComboBox *cmbOrientation = nullptr;
    QRadioButton *rbTable = nullptr, *rbCard = nullptr, *rbCrossTable = nullptr;
    QSpinBox *edHeaderLines = nullptr;
    QCheckBox *cbDesigner = nullptr;
    QCheckBox *cbCreateSummaries = nullptr;

    vreport::Report frxReport;

protected:
    // The title field has the focus with its text selected, whatever the base gave it.
    void showEvent(QShowEvent *AEvent) override;

private:
    std::unique_ptr<vreport::ReportDataSource> FSource;
};

// The one dialog of the program, created on first use and kept.
TdlgGridReport *EnsureDlgGridReport();
extern TdlgGridReport *dlgGridReport;
void FreeDlgGridReport();
