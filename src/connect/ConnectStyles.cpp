// The colour scheme colours of the connect dialog, in a unit of their own because the grid
// helpers' header and the Oracle toolbox's header cannot be included together.
#include "connect/Connect.h"
#include "grids/cxGridUtils.h"

bool ConnectSchemeColors(int AScheme, QColor &ABackground, QColor &AText)
{
    if (AScheme < int(csBlue) || AScheme > int(csYellow))
        return false;
    ABackground = CaptionHeaderBackground(TColorSchema(AScheme));
    AText = CaptionHeaderTextColor(TColorSchema(AScheme));
    return true;
}
