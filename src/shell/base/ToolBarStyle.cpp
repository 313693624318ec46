#include "shell/base/ToolBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

TToolBarStyle::TToolBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void TToolBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const QRect r = option ? option->rect : QRect();
    if (element != CE_ToolBar || !painter || (r.width() <= TileSize && r.height() <= TileSize)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    for (int y = r.top(); y <= r.bottom(); y += TileSize) {
        for (int x = r.left(); x <= r.right(); x += TileSize) {
            painter->save();
            painter->setClipRect(QRect(x, y, std::min(TileSize, r.right() - x + 1), std::min(TileSize, r.bottom() - y + 1)),
                                 Qt::IntersectClip);
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
        }
    }
}

QStyle *ToolBarStyle()
{
    static QPointer<TToolBarStyle> style;
    if (!style) {
        style = new TToolBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
