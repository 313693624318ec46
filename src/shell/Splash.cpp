#include "shell/Splash.h"

#include "platform/os/System.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

TfrmAnySplash::TfrmAnySplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAnySplash"));
    setFixedSize(400, 220);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    const QString style = QStringLiteral("color: #2558A2;");
    lblVersion = new QLabel(QStringLiteral("Version ") + os::ProgramVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setStyleSheet(style);
    lblVersion->setGeometry(24, 170, 200, 20);
    lblBits = new QLabel(QStringLiteral("64-bit Edition"), this);
    lblBits->setObjectName(QStringLiteral("lblBits"));
    lblBits->setStyleSheet(style);
    lblBits->setGeometry(24, 190, 200, 20);
}

void TfrmAnySplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xF8, 0xE1));
    p.setPen(QColor(0x25, 0x58, 0xA2));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (FLogo.isNull()) {
        // Scaled once: the splash paints again while the windows behind it are made.
        const QPixmap logo(QStringLiteral(":/icons/vorn.png"));
        if (!logo.isNull())
            FLogo = logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!FLogo.isNull())
        p.drawPixmap(24, 24, FLogo);
    QFont f = font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(100, 30, 290, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorn Free 12"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(100, 80, 290, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Handy Tool for Oracle Databases"));
}

TfrmSplash::TfrmSplash(QWidget *parent) : TfrmAnySplash(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
}
