#include "platform/oda/OraError.h"

namespace oda {

EOraError::EOraError(int code, const QString &message, int offset)
    : m_code(code), m_message(message), m_offset(offset), m_what(message.toUtf8())
{
}

void EOraError::SetMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

QString EOraError::Format(int code, const QString &text)
{
    return QStringLiteral("ORA-%1: ").arg(code, 5, 10, QLatin1Char('0')) + text;
}

bool EOraError::IsConnectionLost(int code) noexcept
{
    switch (code) {
    case 2: case 28: case 1012: case 1023: case 1034: case 1041: case 1089: case 3113: case 3114:
        return true;
    default:
        return code >= 12500 && code <= 12699;
    }
}

} // namespace oda
