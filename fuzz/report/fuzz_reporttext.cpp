// Feeds arbitrary text to the report's text parser and display formats: parsing either succeeds
// with parts that rebuild a text, or fails with ReportError; formats never crash or hang.
#include "platform/report/ReportExpr.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const auto parts = vreport::ParseText(text);
        qsizetype literal = 0;
        for (const auto &p : parts) {
            if (p.kind == vreport::ExprPart::Literal && p.literal.isEmpty())
                std::abort();
            literal += p.literal.size();
        }
        if (literal > text.size())
            std::abort();
    } catch (const vreport::ReportError &) {
    }
    const QString mask = text.left(64);
    (void)vreport::FormatNumber(-1234.5678, mask);
    (void)vreport::FormatNumber(0, mask);
    (void)vreport::FormatValue(QDateTime(QDate(2024, 1, 31), QTime(13, 45, 7)),
                               {vreport::FormatKind::DateTime, mask});
    return 0;
}
