/*
 * Turns file bytes into text and back, and finds or converts line ends. decodeText picks the
 * coding from a byte-order mark or, without one, from the bytes themselves, and notes the format
 * of the first line end. encodeText goes the other way and converts the line ends before it
 * encodes. ANSI uses one table of 32 entries in both directions, so bytes read by fromAnsi come
 * back unchanged from toAnsi. No state is kept between calls, and characters that ANSI cannot hold
 * are counted, not thrown.
 */
#include "platform/syntax/SyntaxText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace syntax {
namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls so that they
// survive a round trip.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the Windows-1252 byte of a code unit, or -1 when there is none. Units below 0x80 and from
// 0xA0 to 0xFF are their own byte; others are searched in the table, so 0x20AC at index 0 becomes
// 0x80, while 0x0080 is in no entry and gives -1.
int ansiByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

bool isAscii(const QByteArray &b)
{
    // Where char is signed, bytes from 0x80 up are negative, so the test needs the cast. Empty
    // input counts as ASCII.
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString fromAnsi(const QByteArray &bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
    }
    return s;
}

QByteArray toAnsi(const QString &text, int *lost)
{
    QByteArray b;
    b.reserve(text.size());
    int missing = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int v = ansiByte(c);
        if (v < 0) {
            ++missing;
            v = '?';
            // A surrogate pair is one character and one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        b.append(char(v));
    }
    if (lost)
        *lost = missing;
    return b;
}

int countAnsiUnencodable(const QString &text)
{
    // Steps over surrogate pairs as toAnsi does, so the result equals toAnsi's lost for the same
    // text.
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (ansiByte(c) < 0) {
            ++n;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return n;
}

namespace {
// Works on raw bytes and on UTF-16 text alike. A CR is judged together with its successor:
// "a\r\nb" gives tfWindows, and a CR at the very end gives tfMac.
template <typename Char>
int firstLineEndFormat(const Char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\n')
            return tfUnix;
        if (p[i] == u'\r')
            return (i + 1 < n && p[i + 1] == u'\n') ? tfWindows : tfMac;
    }
    return tfDefault;
}
} // namespace

int detectFormat(const QString &text)
{
    return firstLineEndFormat(text.constData(), text.size());
}

QString convertLineEnds(const QString &text, int format)
{
    if (format == tfDefault)
        return text;
    const QString eol = format == tfWindows ? QStringLiteral("\r\n")
                        : format == tfMac   ? QStringLiteral("\r")
                                            : QStringLiteral("\n");
    QString out;
    out.reserve(text.size() + text.size() / 40);
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(QStringView(text).mid(from, i - from));
        out.append(eol);
        // CR LF is one line end: "a\r\nb\rc" becomes "a\nb\nc" for tfUnix, not "a\n\nb\nc".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

DecodedText decodeText(const QByteArray &bytes, bool wantAsciiText)
{
    DecodedText d;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.coding = tcUtf8;
        d.bom = true;
        // The mark is cut off the text. sameAsUtf8 stays false here because the bytes still begin
        // with the mark.
        d.text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        d.coding = tcUnicode;
        d.bom = true;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        d.text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        d.coding = tcSwappedUnicode;
        d.bom = true;
        QStringDecoder dec(QStringDecoder::Utf16BE);
        d.text = dec.decode(QByteArrayView(bytes).sliced(2));
    } else if (isAscii(bytes)) {
        // coding stays tcAnsi: ASCII bytes are the same in ANSI and UTF-8.
        d.sameAsUtf8 = true;
        if (!wantAsciiText) {
            d.format = firstLineEndFormat(bytes.constData(), bytes.size());
            return d;
        }
        d.text = QString::fromLatin1(bytes);
    } else {
        // Stateless makes a sequence cut off at the end of the bytes an error too, instead of a
        // state kept for a next call, so such bytes are read as ANSI.
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = dec.decode(bytes);
        if (!dec.hasError()) {
            d.coding = tcUtf8;
            d.text = std::move(s);
            d.sameAsUtf8 = true;
        } else {
            d.text = fromAnsi(bytes);
        }
    }
    d.format = detectFormat(d.text);
    return d;
}

QByteArray encodeText(const QString &text, int coding, int format, bool writeBom, int *lost)
{
    const QString t = convertLineEnds(text, format);
    // Only the ANSI branch reports losses; the others leave this 0.
    if (lost)
        *lost = 0;
    QByteArray out;
    switch (coding) {
    case tcUnicode:
    case tcSwappedUnicode: {
        const bool le = coding == tcUnicode;
        if (writeBom)
            out = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        // The units are written after the mark, or from 0 without one, two bytes each.
        const qsizetype base = out.size();
        out.resize(base + t.size() * 2);
        char *p = out.data() + base;
        for (qsizetype i = 0; i < t.size(); ++i, p += 2) {
            const quint16 u = t[i].unicode();
            if (le)
                qToLittleEndian(u, p);
            else
                qToBigEndian(u, p);
        }
        return out;
    }
    case tcUtf8:
        if (writeBom)
            out = QByteArray("\xEF\xBB\xBF", 3);
        out += t.toUtf8();
        return out;
    default:
        return toAnsi(t, lost);
    }
}

} // namespace syntax
