#include "shell/base/SaveStreams.h"
#include "platform/os/OsError.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {
constexpr char kStringTag = 0x53;
}

void TSaveStream::write(const char *AData, qint64 ALength)
{
    const qint64 end = FPosition + ALength;
    if (end > FData.size())
        FData.resize(end);
    std::memcpy(FData.data() + FPosition, AData, size_t(ALength));
    FPosition = end;
}

void TSaveStream::WriteString(const QString &AValue)
{
    if (AValue.size() > MaxStringChars)
        throw os::Exception(QStringLiteral("String size exceeds 12000 unicode characters."));
    // The length counts every character; a NUL ends the text, so it and what follows it are
    // written as zero bytes.
    QByteArray buf(5 + AValue.size() * 2, '\0');
    buf[0] = kStringTag;
    qToLittleEndian<qint32>(qint32(AValue.size() * 2), buf.data() + 1);
    char *p = buf.data() + 5;
    for (QChar c : AValue) {
        if (c.unicode() == 0)
            break;
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
    write(buf.constData(), buf.size());
}

QString TSaveStream::ReadString()
{
    const qint64 remaining = FData.size() - FPosition;
    if (remaining < 5)
        throw os::Exception(QStringLiteral("Stream read error, end of stream exceeded"));
    const char *p = FData.constData() + FPosition;
    if (p[0] != kStringTag)
        throw os::Exception(QStringLiteral("Stream read error, string value expected"));
    const qint32 len = qFromLittleEndian<qint32>(p + 1);
    FPosition += 5;
    if (FPosition + qint64(len) > FData.size())
        throw os::Exception(QStringLiteral("Stream read error, end of stream exceeded"));
    if (len > MaxStringBytes)
        throw os::Exception(QStringLiteral("Stream read error, string size exceeds 24000 bytes"));
    if (len <= 0)
        return QString();
    QString out(len / 2, Qt::Uninitialized);
    const char *src = FData.constData() + FPosition;
    for (qint32 i = 0; i < len / 2; ++i)
        out[i] = QChar(qFromLittleEndian<quint16>(src + 2 * i));
    FPosition += len;
    return out;
}

void TSaveStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TSaveStream::LoadFromFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw os::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()),
                              f.error() == QFileDevice::OpenError && !f.exists() ? 2 : 5);
    FData = f.readAll();
    FPosition = 0;
}

void TSaveStream::SaveToFile(const QString &AFileName) const
{
    QSaveFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(FData) != FData.size() || !f.commit())
        throw os::EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, f.errorString()), 5);
}
