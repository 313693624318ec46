// The colour scheme colours of the connect dialog.
#include "connect/Connect.h"
#include "shell/base/ColorSchemes.h"

bool ConnectSchemeColors(int AScheme, QColor &ABackground, QColor &AText)
{
    if (AScheme < int(csBlue) || AScheme > int(csYellow))
        return false;
    ABackground = CaptionHeaderBackground(TColorSchema(AScheme));
    AText = CaptionHeaderTextColor(TColorSchema(AScheme));
    return true;
}
