// The report designer: the pages of a definition with their bands and objects drawn to scale;
// click to select an object, drag to move it, drag its bottom-right handle to size it, and edit
// its text, font, frame, alignment and display format in the property panel. Preview shows the
// definition as it stands. Changes go straight into the report being designed.
#pragma once
#include "platform/report/ReportModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;

namespace vreport {

class DesignCanvas;

// Where an object lives in the definition.
struct ObjectRef
{
    int page = -1, band = -1, object = -1; // band -1: an object on the page itself
    bool isValid() const { return page >= 0 && object >= 0; }
    bool operator==(const ObjectRef &) const = default;
};

class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesigner(Report &report, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    static void DesignReport(Report &report, QWidget *parent = nullptr); // modal

    Report &report() { return m_report; }
    int currentPage() const;
    void setCurrentPage(int page);
    ObjectRef selection() const { return m_sel; }
    void select(const ObjectRef &ref); // an invalid ref clears the selection
    // A band of the current page, picked by its caption strip: the panel's Height sizes it, as
    // does dragging its lower edge. -1 when no band is selected (selecting an object clears it).
    int selectedBand() const { return m_band; }
    void selectBand(int band);
    ReportObject *selectedObject();
    // Where an object is drawn on the canvas, in canvas pixels (tests drive the mouse with it).
    QRect objectRectOnCanvas(const ObjectRef &ref) const;
    DesignCanvas *canvas() const { return m_canvas; }
    void preview(); // the preview of the definition as it stands
    // Adds a text object to the band of the selection (else the page's first band) and selects it.
    void addText();
    void deleteSelected();
    // Where a band's area starts on the canvas (below its caption strip), in canvas pixels.
    QRect bandRectOnCanvas(int band) const;

signals:
    void selectionChanged();
    void changed(); // the definition changed

private:
    friend class DesignCanvas;
    void buildUi();
    void loadProperties();
    void applyProperties();
    void objectEdited();

    Report &m_report;
    ObjectRef m_sel;
    int m_band = -1;
    bool m_loading = false;
    QTabBar *m_tabs = nullptr;
    DesignCanvas *m_canvas = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QFontComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr;
    QCheckBox *m_frameLeft = nullptr, *m_frameTop = nullptr, *m_frameRight = nullptr,
              *m_frameBottom = nullptr;
    QComboBox *m_hAlign = nullptr, *m_vAlign = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QComboBox *m_formatKind = nullptr;
    QLineEdit *m_format = nullptr;
    QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr;
};

} // namespace vreport
