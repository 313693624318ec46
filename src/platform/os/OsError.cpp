/*
 * Implements exceptions that hold their message twice, as a QString and as UTF-8 bytes, so that
 * what() can hand out a pointer without converting anything. The I/O and system errors add a
 * numeric code, which for I/O errors can be derived from errno.
 */
#include "OsError.h"

#include <cerrno>
#include <cstring>

namespace os {

Exception::Exception(const QString &message) : m_message(message), m_what(message.toUtf8()) {}

// Both forms change together; a pointer taken from what() earlier must not be used afterwards.
void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

EInOutError::EInOutError(const QString &message, int errorCode) : Exception(message), m_code(errorCode) {}

int EInOutError::CodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 87;
    case EROFS: return 19;
    case ENOSPC: return 101;
    case EEXIST: return 80;
    case EBUSY: return 32;
    case ENOTEMPTY: return 16;
    case EXDEV: return 17;
    case EIO: return 100;
    // An errno without a case of its own is passed through unchanged.
    default: return err;
    }
}

void EInOutError::RaiseFromErrno(int err, const QString &context)
{
    // ENOENT with the context "a.txt" gives "a.txt: " plus the system's text, and code 2.
    QString text = QString::fromLocal8Bit(std::strerror(err));
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    throw EInOutError(text, CodeFromErrno(err));
}

EOSError::EOSError(const QString &message, int errorCode) : Exception(message), m_code(errorCode) {}

} // namespace os
