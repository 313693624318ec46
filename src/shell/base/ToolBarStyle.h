// The style of the main window's tool bars: the application's style, with the bar's background
// painted in tiles, so that painting it stays on the painting thread.
#pragma once
#include <QProxyStyle>

// Paints CE_ToolBar through the application's style in tiles of at most TileSize pixels a side.
// The raster engine hands a fill of more than about a hundred spans to a pool of threads and waits
// for them, and it draws a long line in a colour with alpha (as the tool bar's edge lines are) one
// span a pixel. Clipped to a tile, the same calls give the same pixels with a few spans each.
class TToolBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int TileSize = 64;
    // A base style of the application style's kind; this object owns it.
    TToolBarStyle();
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// The one instance of the application object, made on first use and freed with it.
QStyle *ToolBarStyle();
