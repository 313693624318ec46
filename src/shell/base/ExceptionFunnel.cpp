#include "shell/base/ExceptionFunnel.h"

#include "platform/os/OsError.h"

namespace {
std::function<void(std::exception_ptr)> &handlerSlot()
{
    static std::function<void(std::exception_ptr)> h;
    return h;
}
} // namespace

void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler)
{
    handlerSlot() = std::move(handler);
}

void HandleApplicationException(std::exception_ptr error)
{
    try {
        if (auto &h = handlerSlot()) {
            h(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const os::EAbort &) {
    } catch (const std::exception &e) {
        qWarning("unhandled exception: %s", e.what());
    } catch (...) {
        qWarning("unhandled exception");
    }
}

TVornApplication::TVornApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVornApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException(std::current_exception());
        return true;
    }
}

