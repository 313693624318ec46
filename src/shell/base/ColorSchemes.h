// The colour schemes a saved connection can carry, and their caption-header colours. Kept in the
// base layer: the connect dialog shows them, and the grid helpers style frames with them.
#pragma once
#include <QColor>

enum TColorSchema { csNone, csBlue, csGray, csRed, csGreen, csYellow };

// Caption-header colours of a schema (csNone: the system's button face and hot-light colours).
QColor CaptionHeaderBackground(TColorSchema ASchema);
QColor CaptionHeaderTextColor(TColorSchema ASchema);
