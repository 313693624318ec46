#include "shell/Splash.h"

#include "platform/os/System.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QResource>
#include <QScreen>
#include <QtEndian>
#include <cstring>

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

namespace {

// The picture's frame, logo and title, as the 32-bit little-endian pixels of a 400 x 220 image,
// stored without compression: drawing the title's large bold text would load a font of its own
// and render its glyphs, and decoding a compressed picture costs more than the rest of the
// window, on every start.
QImage SplashPicture()
{
    const QResource res(QStringLiteral(":/icons/splash.rgb32"));
    QImage image(400, 220, QImage::Format_RGB32);
    if (!res.isValid() || res.compressionAlgorithm() != QResource::NoCompression ||
        res.size() != qint64(image.sizeInBytes()) || image.bytesPerLine() != image.width() * 4)
        return {};
    std::memcpy(image.bits(), res.data(), size_t(res.size()));
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        auto *px = reinterpret_cast<quint32 *>(image.bits());
        for (qsizetype i = 0, n = image.sizeInBytes() / 4; i < n; ++i)
            px[i] = qbswap(px[i]);
    }
    return image;
}

} // namespace

void TfrmAnySplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FPicture.isNull())
        FPicture = SplashPicture();
    if (FPicture.isNull())
        p.fillRect(rect(), QColor(0xFF, 0xF8, 0xE1));
    else
        p.drawImage(0, 0, FPicture);
}

TfrmSplash::TfrmSplash(QWidget *parent) : TfrmAnySplash(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
}
