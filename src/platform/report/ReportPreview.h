// The report preview window: the prepared pages with a tool bar of Print, Export (PDF, HTML,
// XLSX, RTF, PNG, JPEG, TIFF), Zoom, Find, Outline (the page list), Page Setup, Edit (the designer,
// then a fresh preview) and the page navigator (first, prior, page number, next, last).
#pragma once
#include "platform/report/ReportExport.h"

#include <QDialog>

class QAction;
class QPrinter;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace vreport {

class PreviewPagesView;

class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Prepares the report (throws ReportError when it cannot). The report is kept by reference:
    // Page Setup and Edit change it and prepare it again, so it must outlive the window.
    explicit ReportPreview(Report &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Shows the preview modally; exceptions from preparing reach the caller.
    static void ShowReport(Report &report, QWidget *parent = nullptr);

    // Whether Edit (the designer) is offered; on by default.
    void setEditable(bool on);

    // Asked before an export replaces existing files; the default asks with a message box.
    using ConfirmOverwrite = std::function<bool(const QStringList &existing)>;
    void setConfirmOverwrite(ConfirmOverwrite f) { m_confirm = std::move(f); }

    const PreparedReport &prepared() const { return m_prepared; }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; } // 1.0 = 100 %
    void setZoom(double zoom);

    // Exports without a file dialog (the Export menu asks for the name and then calls this);
    // false when the user declined to overwrite.
    bool exportTo(ExportFormat format, const QString &fileName);
    // Prints every page (or the range the printer names) on a printer that is set up already.
    void printTo(QPrinter *printer);
    // Finds the next page (from the current one on, wrapping) holding text; -1 when none.
    int find(const QString &text);
    // Prepares again after the definition changed.
    void refresh();

    QToolBar *toolBar() const { return m_bar; }
    QAction *action(const QString &objectName) const; // "actPrint", "actExport", "actZoomIn", ...

private:
    void buildUi();
    void updateNavigator();
    void doPrint();
    void doExport(ExportFormat format);
    void doPageSetup();
    void doEdit();
    void doFind();

    Report &m_report;
    PreparedReport m_prepared;
    int m_page = 0;
    double m_zoom = 1.0;
    ConfirmOverwrite m_confirm;
    QToolBar *m_bar = nullptr;
    PreviewPagesView *m_view = nullptr;
    QListWidget *m_outline = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QString m_lastFind;
    bool m_editable = true;
};

} // namespace vreport
