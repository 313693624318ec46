// EOraError: an error reported by the server (or by a driver in the server's terms), with the
// Oracle code, a message that callers may rewrite, and the offset of the error in the statement.
#pragma once
#include <QString>
#include <exception>

namespace oda {

class EOraError : public std::exception
{
public:
    // offset is 0-based into the statement text as the caller wrote it; -1 when unknown.
    EOraError(int code, const QString &message, int offset = -1);

    int ErrorCode() const noexcept { return m_code; }
    const QString &Message() const noexcept { return m_message; }
    void SetMessage(const QString &message);
    int ErrorOffset() const noexcept { return m_offset; }
    void SetErrorOffset(int offset) noexcept { m_offset = offset; }
    const char *what() const noexcept override { return m_what.constData(); }

    // "ORA-%05d: text": the message shape of the server, used by drivers that make their own.
    static QString Format(int code, const QString &text);

    // True for the codes that mean the connection is gone (3113, 3114, 1012, 12500-12699, ...).
    static bool IsConnectionLost(int code) noexcept;

private:
    int m_code;
    QString m_message;
    int m_offset;
    QByteArray m_what;
};

} // namespace oda
