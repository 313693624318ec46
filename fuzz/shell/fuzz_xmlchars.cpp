// Decodes arbitrary text as a saved-connections value: decoding either fails with a conversion
// error or succeeds, and encoding any text always decodes back to it.
#include "shell/base/UtilsBasics.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QString decoded = DecodeXmlChars(text);
        if (decoded.size() > text.size())
            std::abort();
    } catch (const os::EConvertError &) {
    }
    const QString encoded = EncodeXmlChars(text);
    if (DecodeXmlChars(encoded) != text)
        std::abort();
    // Raw UTF-16 units too, lone surrogates included.
    const QString units(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    if (DecodeXmlChars(EncodeXmlChars(units)) != units)
        std::abort();
    return 0;
}
