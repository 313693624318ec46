#include "platform/grid/HintWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace vgrid {

HintWindow::HintWindow(QWidget *AOwner, int ACaptionPx, int ATextPx)
    : QFrame(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("HintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 4);
    lay->setSpacing(2);
    FCaption = new QLabel(this);
    FText = new QLabel(this);
    for (QLabel *l : {FCaption, FText}) {
        // Database values and comments are shown as written, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setForegroundRole(QPalette::ToolTipText);
        lay->addWidget(l);
    }
    FCaption->setObjectName(QStringLiteral("HintCaption"));
    FText->setObjectName(QStringLiteral("HintText"));
    QFont cf = font();
    cf.setPixelSize(ACaptionPx);
    cf.setBold(true);
    FCaption->setFont(cf);
    QFont tf = font();
    tf.setPixelSize(ATextPx);
    FText->setFont(tf);
}

void HintWindow::ShowHint(const QString &ACaption, const QString &AText, const QPoint &AGlobalPos, int AMaxWidth)
{
    FCaption->setText(ACaption);
    FText->setText(AText);
    FCaption->setVisible(!ACaption.isEmpty());
    FText->setVisible(!AText.isEmpty());
    setMaximumWidth(std::max(AMaxWidth, 50));
    adjustSize();
    QPoint p = AGlobalPos;
    const QScreen *screen = QGuiApplication::screenAt(AGlobalPos);
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    auto clamp = [&] {
        if (avail.isValid()) {
            p.setX(std::max(avail.left(), std::min(p.x(), avail.right() - width())));
            p.setY(std::max(avail.top(), std::min(p.y(), avail.bottom() - height())));
        }
    };
    clamp();
    // A hint under the pointer takes the pointer from the control it explains: the control
    // sees the mouse leave and hides the hint at once. Below the pointer's picture it stays,
    // or above the pointer where the screen ends.
    const QPoint cursor = QCursor::pos();
    if (QRect(p, size()).adjusted(-1, -1, 1, 1).contains(cursor)) {
        constexpr int kPointerHeight = 20;
        p.setY(cursor.y() + kPointerHeight);
        if (avail.isValid() && p.y() + height() > avail.bottom())
            p.setY(cursor.y() - height() - 4);
        clamp();
        if (QRect(p, size()).contains(cursor)) // a screen too small for both: beside it
            p.setX(cursor.x() + kPointerHeight);
    }
    move(p);
    show();
    raise();
}

void HintWindow::HideHint() { hide(); }

void HintWindow::Clear()
{
    FCaption->clear();
    FText->clear();
}

QString HintWindow::Caption() const { return FCaption->text(); }

QString HintWindow::Text() const { return FText->text(); }

} // namespace vgrid
