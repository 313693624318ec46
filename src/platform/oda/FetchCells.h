// Building fetched cells cheaply, shared by the drivers' fetch loops: a row's values are made
// in place at the end of the row vector, without a temporary QVariant per cell.
#pragma once
#include <QString>
#include <QVariant>
#include <array>
#include <vector>

namespace oda {

// One-character ASCII texts (CHAR(1) flags, codes) share one string each instead of a new one
// per cell.
inline const QString &AsciiChar(unsigned char c)
{
    static const std::array<QString, 128> chars = [] {
        std::array<QString, 128> a;
        for (int i = 0; i < 128; ++i)
            a[size_t(i)] = QString(QChar(i));
        return a;
    }();
    return chars[c & 0x7f];
}

// Appends a text cell. Made as an empty text and then given the string: no second reference
// to count.
inline void AppendText(std::vector<QVariant> &out, QString &&text)
{
    QVariant &v = out.emplace_back(QString());
    *static_cast<QString *>(v.data()) = std::move(text);
}

} // namespace oda
