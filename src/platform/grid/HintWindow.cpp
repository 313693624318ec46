#include "platform/grid/HintWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace vgrid {

HintWindow::HintWindow(QWidget *AOwner, int ACaptionPx, int ATextPx)
    : QFrame(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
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
    if (const QScreen *s = QGuiApplication::screenAt(AGlobalPos)) {
        const QRect r = s->availableGeometry();
        p.setX(std::max(r.left(), std::min(p.x(), r.right() - width())));
        p.setY(std::max(r.top(), std::min(p.y(), r.bottom() - height())));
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
