// The one road of every exception that leaves an event handler: the application object's notify,
// Guarded for slots, timers and queued calls, and the installed application handler.
#pragma once
#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>

// Raised by the rare code that detects an invalid memory access; the program ends after its message.
class EAccessViolation : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The application object: every exception that leaves an event handler ends up in the one
// handler instead of crossing the event loop.
class TVornApplication : public QApplication
{
public:
    TVornApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Hands the exception to the installed application handler (the main window's AppException).
void HandleApplicationException(std::exception_ptr error);
void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler);

// Runs fn and sends whatever it throws to the application handler; for slots and timers.
template <class F>
void Guarded(F &&fn)
{
    try {
        fn();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

