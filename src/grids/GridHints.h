// The texts of the hover hints that the table grid frame and the result frame share: the instant
// view of a whole record, and the columns in view after a sideways scroll.
#pragma once
#include "platform/grid/DataGrid.h"

#include <QString>
#include <functional>

namespace vgrid {
class GridDataSource;
class RecordView;
}

// The target under a position of one of the grid's parts (the cells' viewport, the captions'
// viewport or the row indicator's), asked of that part itself: a caption or filter row that
// overlaps the first rows never hides a cell from the part the mouse is really over.
vgrid::GridHit GridHintHitAt(const vgrid::DataGrid &AGrid, const QWidget *APart, const QPoint &APos);
// Whether the widget is one of the parts GridHintHitAt knows.
bool IsGridHintPart(const vgrid::DataGrid &AGrid, const QWidget *AWidget);

inline constexpr int HintShowDelayMs = 700;
inline constexpr int HintHideDelayMs = 4500;

// The row's values in field order joined by ";  ", each cut to 100 characters ("null" when its
// display text is empty), with the lower-cased field name and ": " in front when AWithNames;
// a text over 4000 characters keeps its first 4000 and gets " ...".
QString InstantRecordViewText(const vgrid::GridDataSource &ASource, int ARow, bool AWithNames);
// "Columns # 3 to 7 (of 12)"; a position below 1 is left empty.
QString ColumnsInViewText(int AFirst, int ALast, int ACount);

// The foreign-key hint of a column of OWNER.TABLE: the caption names the column and, when the
// dictionary shows it, the master column it references (with ASchemaPrefix's prefix for the
// master's owner); the text is the master row of the grid's ARow, or of the record view when
// ARecordView is given, or the server's message when the master cannot be read. Hints never wait
// for the server: a busy session gives the caption alone.
struct TLookupHint
{
    QString Caption;
    QString Text;
};
TLookupHint LookupHint(const QString &AOwner, const QString &ATable, const QString &AColumn,
                       const vgrid::GridDataSource &ASource, int ARow, const vgrid::RecordView *ARecordView,
                       const std::function<QString(const QString &)> &ASchemaPrefix);
