#include "platform/syntax/SyntPrinter.h"

#include <QFontMetrics>
#include <QPainter>

TSyntPrinter::TSyntPrinter()
{
    setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15)));
    setCopyCount(1);
    setWrapMode(QsciScintilla::WrapWord);
    headerFont = QFont(QStringLiteral("Courier New"));
    headerFont.setStyleHint(QFont::Monospace);
    headerFont.setItalic(true);
    headerFont.setPixelSize(13);
    footerFont = headerFont;
}

void TSyntPrinter::formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber)
{
    Q_UNUSED(pageNumber)
    const QFontMetrics hm(headerFont, painter.device());
    const QFontMetrics fm(footerFont, painter.device());
    const int gap = hm.height() / 2;
    if (drawing) {
        painter.save();
        painter.setFont(headerFont);
        painter.drawText(QRect(area.left(), area.top(), area.width(), hm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, header);
        painter.setFont(footerFont);
        painter.drawText(QRect(area.left(), area.bottom() - fm.height(), area.width(), fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.restore();
    }
    area.setTop(area.top() + hm.height() + gap);
    area.setBottom(area.bottom() - fm.height() - gap);
}
