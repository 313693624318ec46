// TEncodedFileStream: a file stream that writes the preamble of a chosen text encoding when it
// is created and then text in that encoding (the INSERT scripts of the grid export).
#pragma once
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// The encodings the save dialogs offer. "ANSI" is Windows-1252, the code page the program's
// files have always used; characters it cannot hold are written as "?", as with ASCII.
enum class TTextEncoding { ANSI, ASCII, Unicode, BigEndianUnicode, UTF8, UTF7 };

// File open modes of the stream.
constexpr quint16 fmCreate = 0xFF00;
constexpr quint16 fmOpenRead = 0x0000;
constexpr quint16 fmOpenWrite = 0x0001;
constexpr quint16 fmOpenReadWrite = 0x0002;

class TEncodedFileStream
{
public:
    // Opens or creates the file for the mode (fmCreate truncates). ARights are the rights of a
    // created file (0: read and write for the owner only). No encoding means ANSI. The preamble
    // is written on creation: FF FE for Unicode, FE FF for big-endian Unicode, EF BB BF for UTF-8,
    // nothing for the others. Raises os::EInOutError when the file cannot be opened.
    TEncodedFileStream(const QString &AFileName, quint16 Mode, quint32 ARights = 0,
                       std::optional<TTextEncoding> Encoding = std::nullopt);
    ~TEncodedFileStream();

    void WriteEncoded(const QString &s);
    // The text followed by CR LF, both encoded.
    void WriteEncodedLine(const QString &s);

    TTextEncoding Encoding() const { return FEncoding; }
    QFile &File() { return *FFile; }

    // The preamble and the bytes of a text in an encoding (exposed for the save dialogs and tests).
    static QByteArray Preamble(TTextEncoding AEncoding);
    static QByteArray Encode(const QString &AText, TTextEncoding AEncoding);

private:
    void writeBytes(const QByteArray &ABytes);
    std::unique_ptr<QFile> FFile;
    TTextEncoding FEncoding;
};
