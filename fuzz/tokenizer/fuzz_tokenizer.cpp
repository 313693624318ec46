// Feeds arbitrary text to the Oracle SQL tokenizer: tokens must tile the text in order, lie
// inside it, and the value helpers must never read outside a token.
#include "platform/oda/OraTokenizer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    oda::TokenizerOptions opts;
    opts.keepWhitespace = true;
    int expect = 0;
    for (const oda::Token &t : oda::Tokenize(text, opts)) {
        if (t.pos != expect || t.len <= 0 || t.end() > text.size())
            std::abort();
        expect = t.end();
        switch (t.kind) {
        case oda::TokenKind::String:
            (void)oda::StringValue(text, t);
            break;
        case oda::TokenKind::Identifier:
        case oda::TokenKind::QuotedIdentifier:
        case oda::TokenKind::Bind:
        case oda::TokenKind::Macro:
            (void)oda::IdentifierValue(text, t);
            (void)oda::NeedsQuoting(oda::TokenText(text, t));
            break;
        default:
            break;
        }
    }
    if (expect != text.size())
        std::abort();
    return 0;
}
