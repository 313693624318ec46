#include "shell/base/EncodedStreams.h"
#include "platform/os/OsError.h"

#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace {

// Windows-1252 code points of 0x80 to 0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char toCp1252(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray encodeSingleByte(const QString &text, bool ascii)
{
    QByteArray out;
    out.reserve(text.size());
    const QList<uint> ucs4 = text.toUcs4();
    for (uint u : ucs4)
        out += ascii ? (u < 0x80 ? char(u) : '?') : toCp1252(char32_t(u));
    return out;
}

QByteArray encodeUtf7(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    iconv_t cd = ::iconv_open("UTF-7", "UTF-16LE");
    if (cd == iconv_t(-1))
        throw os::Exception(QStringLiteral("The UTF-7 encoding is not available"));
    QByteArray in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = size_t(out.size());
    bool failed = ::iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1);
    // Flush the shift state so that a base64 run is closed.
    failed = failed || ::iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1);
    ::iconv_close(cd);
    if (failed)
        throw os::Exception(QStringLiteral("The text cannot be written in UTF-7"));
    out.truncate(outp - out.data());
    return out;
}

} // namespace

QByteArray TEncodedFileStream::Preamble(TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::Unicode: return QByteArray("\xFF\xFE", 2);
    case TTextEncoding::BigEndianUnicode: return QByteArray("\xFE\xFF", 2);
    case TTextEncoding::UTF8: return QByteArray("\xEF\xBB\xBF", 3);
    default: return QByteArray();
    }
}

QByteArray TEncodedFileStream::Encode(const QString &AText, TTextEncoding AEncoding)
{
    switch (AEncoding) {
    case TTextEncoding::ANSI: return encodeSingleByte(AText, false);
    case TTextEncoding::ASCII: return encodeSingleByte(AText, true);
    case TTextEncoding::Unicode: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        return enc.encode(AText);
    }
    case TTextEncoding::BigEndianUnicode: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return enc.encode(AText);
    }
    case TTextEncoding::UTF8: return AText.toUtf8();
    case TTextEncoding::UTF7: return encodeUtf7(AText);
    }
    return QByteArray();
}

TEncodedFileStream::TEncodedFileStream(const QString &AFileName, quint16 Mode, quint32 ARights,
                                       std::optional<TTextEncoding> Encoding)
    : FFile(std::make_unique<QFile>(AFileName)), FEncoding(Encoding.value_or(TTextEncoding::ANSI))
{
    const bool create = (Mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (create)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if ((Mode & 3) == fmOpenWrite)
        flags |= O_WRONLY;
    else if ((Mode & 3) == fmOpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    const mode_t rights = ARights ? mode_t(ARights & 07777) : mode_t(0600);
    const int fd = ::open(QFile::encodeName(AFileName).constData(), flags, rights);
    if (fd < 0) {
        const int err = errno;
        throw os::EInOutError(QStringLiteral("Cannot %1 file \"%2\". %3")
                                  .arg(create ? QStringLiteral("create") : QStringLiteral("open"), AFileName,
                                       QString::fromLocal8Bit(std::strerror(err))),
                              os::EInOutError::CodeFromErrno(err));
    }
    QIODevice::OpenMode qmode = (flags & O_ACCMODE) == O_RDONLY  ? QIODevice::ReadOnly
                                : (flags & O_ACCMODE) == O_WRONLY ? QIODevice::WriteOnly
                                                                  : QIODevice::ReadWrite;
    if (!FFile->open(fd, qmode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw os::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, FFile->errorString()), 5);
    }
    if (create)
        writeBytes(Preamble(FEncoding));
}

TEncodedFileStream::~TEncodedFileStream() = default;

void TEncodedFileStream::writeBytes(const QByteArray &ABytes)
{
    if (ABytes.isEmpty())
        return;
    if (FFile->write(ABytes) != ABytes.size())
        throw os::EInOutError(QStringLiteral("Stream write error: %1").arg(FFile->errorString()), 101);
}

void TEncodedFileStream::WriteEncoded(const QString &s)
{
    writeBytes(Encode(s, FEncoding));
}

void TEncodedFileStream::WriteEncodedLine(const QString &s)
{
    writeBytes(Encode(s + QStringLiteral("\r\n"), FEncoding));
}
