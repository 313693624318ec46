// Splits arbitrary text as a script: statements must lie inside the text, in order, not overlap,
// and their text must be the script's text at their positions.
#include "platform/oda/OraScript.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int last = -1;
    for (const oda::TScriptStatement &s : oda::TOraScript::Split(text)) {
        if (s.StartPos <= last || s.StartPos < 0 || s.EndPos < s.StartPos || s.EndPos >= text.size())
            std::abort();
        if (text.mid(s.StartPos, s.EndPos - s.StartPos + 1) != s.SQL)
            std::abort();
        last = s.EndPos;
    }
    return 0;
}
