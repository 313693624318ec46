// Parses arbitrary bytes as a tnsnames.ora text (includes are not followed from fuzzed text
// beyond the files that exist): every entry has a non-empty alias and value.
#include "platform/oda/OraServerEnumerator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList errors;
    // A base name in a folder that does not exist keeps IFILE lines from reading real files.
    for (const oda::TTnsEntry &e : oda::TOraServerEnumerator::ParseTnsNames(text, "/nonexistent-vorn-fuzz/tnsnames.ora", errors, 0))
        if (e.Alias.isEmpty() || e.Descriptor.isEmpty())
            std::abort();
    return 0;
}
