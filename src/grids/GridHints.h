// The texts of the hover hints that the table grid frame and the result frame share: the instant
// view of a whole record, and the columns in view after a sideways scroll.
#pragma once
#include <QString>

namespace vgrid {
class GridDataSource;
}

inline constexpr int HintShowDelayMs = 700;
inline constexpr int HintHideDelayMs = 4500;

// The row's values in field order joined by ";  ", each cut to 100 characters ("null" when its
// display text is empty), with the lower-cased field name and ": " in front when AWithNames;
// a text over 4000 characters keeps its first 4000 and gets " ...".
QString InstantRecordViewText(const vgrid::GridDataSource &ASource, int ARow, bool AWithNames);
// "Columns # 3 to 7 (of 12)"; a position below 1 is left empty.
QString ColumnsInViewText(int AFirst, int ALast, int ACount);
