// TSaveStream: an in-memory stream of tagged, length-prefixed UTF-16 strings (tag 0x53, a signed
// 32-bit little-endian byte length, the code units little-endian), saved to and loaded from a
// file as a whole. The byte form is the same on every machine.
#pragma once
#include <QByteArray>
#include <QString>

class TSaveStream
{
public:
    static constexpr int MaxStringChars = 12000;
    static constexpr int MaxStringBytes = 24000;

    TSaveStream() = default;
    explicit TSaveStream(const QByteArray &AData) : FData(AData) {}

    // Selects the UTF-16 form for reading; the only form this program writes.
    bool ReadUniCode = true;

    // Appends one tagged string at the current position (overwriting what lies there).
    // Raises os::Exception "String size exceeds 12000 unicode characters." for longer texts.
    void WriteString(const QString &AValue);
    // Reads one tagged string at the current position; raises os::Exception on a short stream,
    // a wrong tag or a length above 24000 bytes. The position after a failed read is unspecified.
    QString ReadString();

    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 APosition) { FPosition = qBound<qint64>(0, APosition, FData.size()); }
    qint64 Size() const { return FData.size(); }
    const QByteArray &Data() const { return FData; }
    void Clear();

    // Raise os::EInOutError when the file cannot be read or written. SaveToFile replaces the
    // file atomically.
    void LoadFromFile(const QString &AFileName);
    void SaveToFile(const QString &AFileName) const;

private:
    void write(const char *AData, qint64 ALength);
    QByteArray FData;
    qint64 FPosition = 0;
};
