// Exceptions of the platform layer: the common base every failure derives from, the silent
// abort, and the registry, I/O, conversion and operating-system errors the shell reports.
#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace os {

// Base of every exception the program raises with a message for the user or the log.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    const QString &Message() const noexcept { return m_message; }
    void SetMessage(const QString &message);
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Ends the running action without any message; the application handler swallows it.
class EAbort : public Exception
{
public:
    EAbort();
};

// A failure of the settings store ("Invalid data type for '...'", "Failed to set data for '...'").
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

// A file or device error; ErrorCode() uses the classic DOS/Windows numbers (2 file not found, ...).
class EInOutError : public Exception
{
public:
    EInOutError(const QString &message, int errorCode);
    int ErrorCode() const noexcept { return m_code; }
    // The classic code nearest to a POSIX errno value.
    static int CodeFromErrno(int err);
    // Raises an EInOutError for errno with the text of strerror.
    [[noreturn]] static void RaiseFromErrno(int err, const QString &context);

private:
    int m_code;
};

// Text that could not be converted (numbers, dates, character references).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An operating-system call that failed.
class EOSError : public Exception
{
public:
    EOSError(const QString &message, int errorCode);
    int ErrorCode() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace os
