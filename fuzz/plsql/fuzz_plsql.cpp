// Arbitrary text fed to the PL/SQL parser as every kind of unit and as a lone expression: each
// input ends in a tree or a compile error, never in a crash or a runaway recursion.
#include "platform/oda/drivers/embedded/plsql/PlsqlTree.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!data || size > 8192)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    using namespace oda::embedded::plsql;
    for (const char *kind : {"BLOCK", "PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TRIGGER"}) {
        const std::shared_ptr<Unit> u = ParseUnit(text, QString::fromLatin1(kind));
        // A unit has either a tree or errors with a position inside the text.
        if (!u->errors.empty()) {
            const CompileError &e = u->errors.front();
            if (e.line < 1 || e.col < 1 || e.text.isEmpty())
                __builtin_trap();
        }
    }
    try {
        ParseExpression(text);
    } catch (const CompileError &) {
    }
    return 0;
}
