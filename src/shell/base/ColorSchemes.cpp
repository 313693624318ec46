#include "shell/base/ColorSchemes.h"

#include <QApplication>
#include <QPalette>

namespace {
const QColor kHeaderBack[] = {QColor(), QColor(4, 155, 229), QColor(86, 112, 124), QColor(250, 69, 20), QColor(84, 139, 46), QColor(250, 226, 45)};
const QColor kHeaderText[] = {QColor(), QColor(255, 255, 255), QColor(253, 217, 54), QColor(207, 213, 1), QColor(255, 255, 255), QColor(48, 69, 83)};
} // namespace

QColor CaptionHeaderBackground(TColorSchema ASchema)
{
    if (ASchema <= csNone || ASchema > csYellow)
        return QApplication::palette().color(QPalette::Button);
    return kHeaderBack[ASchema];
}

QColor CaptionHeaderTextColor(TColorSchema ASchema)
{
    if (ASchema <= csNone || ASchema > csYellow)
        return QApplication::palette().color(QPalette::Highlight);
    return kHeaderText[ASchema];
}
