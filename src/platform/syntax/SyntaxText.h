// Text files as the editor reads and writes them: the four text codings, the three line-end
// formats, their detection on load and the exact bytes on save.
#pragma once
#include <QByteArray>
#include <QString>

namespace syntax {

// Text coding of the editor; the numbers are the ones the menus and settings use.
enum TextCoding : int { tcAnsi = 0, tcUnicode = 1, tcSwappedUnicode = 2, tcUtf8 = 3 };
// Line-end format; 0 keeps the line ends as they are.
enum TextFormat : int { tfDefault = 0, tfWindows = 1, tfMac = 2, tfUnix = 3 };

struct DecodedText
{
    QString text;
    int coding = tcAnsi;
    int format = tfDefault; // of the first line end; tfDefault when there is none
    bool bom = false;       // the bytes started with the coding's byte-order mark
    bool sameAsUtf8 = false; // the bytes are the text's UTF-8 as they are
};

// BOM first, then UTF-8 when the bytes are valid UTF-8 and not plain ASCII, else ANSI.
// Without wantAsciiText, plain ASCII bytes leave text empty (the bytes are the text then).
DecodedText decodeText(const QByteArray &bytes, bool wantAsciiText = true);

// The bytes of text in the coding (with its BOM when writeBom) and line-end format.
// lost (optional) gets the number of characters the coding cannot hold (written as '?').
QByteArray encodeText(const QString &text, int coding, int format, bool writeBom, int *lost = nullptr);

// The number of characters of text that ANSI (Windows-1252) cannot hold.
int countAnsiUnencodable(const QString &text);

// The line-end format of the first line end of text.
int detectFormat(const QString &text);

// Replaces every line end (CR LF, CR, LF) by the format's.
QString convertLineEnds(const QString &text, int format);

QString fromAnsi(const QByteArray &bytes);
QByteArray toAnsi(const QString &text, int *lost = nullptr);

} // namespace syntax
