// Grid helpers: one look and one behaviour for every grid, caption header, splitter, tab control
// and group box; switching a view between grid mode and in-memory mode; the editor of each column
// and record-view row; the ORDER BY read from and written back to a view; remembered column state.
#pragma once
#include "shell/base/ColorSchemes.h"
#include "shell/base/FormStyles.h"
#include "platform/grid/DataGrid.h"
#include "shell/base/GlobalData.h"
#include "platform/grid/RecordView.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;
class QWidget;
class QSplitter;
class QTabWidget;
class QTabBar;
class QGroupBox;


using TGridHandler = std::function<void(int ARow, int AField)>;

// Remembered state of one grid column.
class TGridColInfo
{
public:
    TGridColInfo(const vgrid::DataGrid &AGrid, int AField);
    void ApplyToCol(vgrid::DataGrid &AGrid, int AField) const;
    int Index() const { return FIndex; }
    int Width() const { return FWidth; }
    int SortIndex() const { return FSortIndex; }
    vgrid::SortOrder SortOrder() const { return FSortOrder; }
    int GroupIndex() const { return FGroupIndex; }
    bool Visible() const { return FVisible; }

private:
    qint32 FIndex;
    qint32 FWidth;
    qint32 FSortIndex;
    vgrid::SortOrder FSortOrder;
    qint32 FGroupIndex;
    bool FVisible;
};


void SetTableViewDataMode(vgrid::DataGrid *AGrid, bool AInMemory, bool AFocusTopRowAfterSorting,
                          const TGridSettings *ASettings = nullptr);
void SetBandedTableViewDataMode(vgrid::DataGrid *AGrid, bool AInMemory, bool AFocusTopRowAfterSorting,
                                const TGridSettings *ASettings = nullptr);
void SetVerticalGridDataMode(vgrid::RecordView *AGrid, bool AInMemory);

// Width and editor of every column, by field kind and flags.
void SetupColumnEditors(vgrid::DataGrid *AGrid, TGridHandler ALookup, TGridHandler ABlob, TGridHandler AObject,
                        bool AKeepWidths, const TGridSettings *ASettings = nullptr);
// Header and content styles by the field flags of a table grid: required and key (or unique)
// columns get a bold, underlined caption, key or unique ones a bold caption, required ones an
// underlined caption; read-only columns grey cells (AStyles' grey text; the palette's disabled
// text without styles).
void ApplyFieldStyles(vgrid::DataGrid *AGrid, const TGridStyles *AStyles = nullptr);
// One editor row per field in the record view.
void BuildVerticalGridRows(vgrid::RecordView *AGrid, TGridHandler ALookup, TGridHandler ABlob, TGridHandler AObject,
                           const TGridStyles *AStyles = nullptr, const TGridSettings *ASettings = nullptr);
void ClearVerticalGridRows(vgrid::RecordView *AGrid);

// False when the view's data set is not open (the text stays); raises for LOB, RAW, XML and
// object columns, which the server cannot sort by.
bool GetTableViewOrderBy(vgrid::DataGrid *AGrid, QString &AOrderBy);
bool GetBandedTableViewOrderBy(vgrid::DataGrid *AGrid, QString &AOrderBy);
// The same list without the columns that only the client can sort by.
bool GetServerOrderBy(vgrid::DataGrid *AGrid, QString &AOrderBy);
// Sort marks from the data set's ORDER BY; never raises.
void ApplyOrderByToTableView(vgrid::DataGrid *AGrid);
// Marks the LOB, RAW, XML and object columns as not sortable on the server, with the message of
// GetTableViewOrderBy as the hint a header click shows in grid mode.
void MarkServerSortableColumns(vgrid::DataGrid *AGrid);


const vgrid::GridField *GetFocusedField(vgrid::DataGrid *AGrid);
QString GetFocusedFieldName(vgrid::DataGrid *AGrid);
const vgrid::GridField *GetVerticalGridFocusedField(vgrid::RecordView *AGrid);

