// Basic utilities of the shell that need no widgets: the user-message exception, text routines,
// file, folder and process helpers and version values.
#pragma once
#include "platform/os/OsError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// A message meant to reach the user unchanged (shown by the application exception handler).
class EErrorMessage : public os::Exception
{
public:
    explicit EErrorMessage(const QString &AMessage) : os::Exception(AMessage) {}
};

// The silent abort: ends the running action without a message.
using EAbort = os::EAbort;
[[noreturn]] void Abort();
