// One look for every window: the colour schema and logo of the connection in use, and the routines
// that give grids, caption headers, splitters, tab controls and group boxes of a window that look.
// Kept in the base layer so that the base windows style themselves when they are made.
#pragma once
#include "shell/base/ColorSchemes.h"
#include "shell/base/GlobalData.h"
#include "platform/grid/DataGrid.h"

#include <QLabel>
#include <QPixmap>

class QFont;
class QGroupBox;
class QPainter;
class QSplitter;
class QTabBar;
class QTabWidget;

// Options read from the settings store (form "Shared"); the defaults are the store's defaults.
struct TGridSettings
{
    bool FilterCaseSensitive = true;
    int FilterMaxValueListCount = 70;
    bool UnlimitedBestFitColumnWidth = false;
    int CellTextMaxLineCount = 5;
    int HeaderHeight = 3;
    bool ShowClobContent = false;
    static TGridSettings Read();
};

// The colour schema and the header bitmap (logo) of the logged-on connection: csNone and no
// bitmap until a logon chooses them. The main window sets them; windows read them when made.
TColorSchema MainColorSchema();
void SetMainColorSchema(TColorSchema ASchema);
const QPixmap &MainHeaderBitmap();
void SetMainHeaderBitmap(const QPixmap &ABitmap);

void StyleFormControls(QWidget *AOwner, TColorSchema ASchema, bool AIsDataGrid, bool AStyleHeaders,
                       const TGridStyles *AStyles = nullptr, const TGridSettings *ASettings = nullptr);
// A finished window or dialog in the connection's look: its caption headers in the main schema's
// colours, its group boxes flat.
void StyleWindowControls(QWidget *AWindow);
void StyleTabControl(QTabBar *ATabs);
void StylePageControl(QTabWidget *APages);
// A caption header is any widget marked with the property "captionHeader" (its text in "caption";
// a label header always holds its one caption line).
void StyleCaptionHeader(QWidget *AHeader, TColorSchema ASchema);
void StyleSplitter(QSplitter *ASplitter);
void StyleGrid(vgrid::DataGrid *AGrid, TColorSchema ASchema);
void StyleGridView(vgrid::DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles = nullptr,
                   const TGridSettings *ASettings = nullptr);
void StyleTableView(vgrid::DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles = nullptr,
                    const TGridSettings *ASettings = nullptr);
void StyleBandedTableView(vgrid::DataGrid *AGrid, bool AIsDataGrid, const TGridStyles *AStyles = nullptr,
                          const TGridSettings *ASettings = nullptr);
void StyleGroupBox(QGroupBox *ABox, TColorSchema ASchema, bool AIsDataGrid);

// Paints one caption-header section (schema colours, or the standard look with csNone) and the
// header bitmap at the right end when it is lower than the header.
void DrawHeaderSection(QPainter &APainter, const QRect &ARect, const QString &ACaption, const QFont &AFont,
                       TColorSchema ASchema, int AHeaderWidth, int AHeaderHeight, const QPixmap &ABitmap,
                       bool ADrawBitmap);
// The bitmap part of DrawHeaderSection alone.
void DrawHeaderBitmap(QPainter &APainter, const QRect &ARect, int AHeaderWidth, int AHeaderHeight, const QPixmap &ABitmap);
bool ThemesActive();
// A window's grids are gone (its destruction); the styling keeps nothing, so there is nothing to free.
void FormGridsDone();

// A caption header drawn section-style: in the colours of its schema (as StyleCaptionHeader set
// it), with the connection's logo at its right end when drawBitmap is on.
class TCaptionHeader : public QLabel
{
    Q_OBJECT
public:
    explicit TCaptionHeader(QWidget *parent = nullptr, bool drawBitmap = false);
    bool DrawBitmap() const { return FDrawBitmap; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool FDrawBitmap;
};
