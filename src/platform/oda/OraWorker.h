// The worker thread of non-blocking execution: runs one job off the GUI thread. Its owner learns
// of the end through QThread::finished, connected queued to the owner, so that completion and
// errors reach the GUI thread only through its event loop.
#pragma once
#include <QThread>
#include <QTimer>
#include <functional>

namespace oda {

class OraWorker : public QThread
{
public:
    explicit OraWorker(std::function<void()> job) : m_job(std::move(job)) {}
    ~OraWorker() override { wait(); }

    // Sends a break now and again while the job runs. The driver drops a break that comes between
    // two of its calls, so one sent just before the job enters its call would be lost, and the
    // statement would run to its end.
    void Break(std::function<void()> send)
    {
        send();
        if (!m_repeat) {
            m_repeat = new QTimer(this);
            m_repeat->setInterval(50);
        }
        m_repeat->disconnect();
        connect(m_repeat, &QTimer::timeout, this, [this, send] {
            if (isRunning())
                send();
            else
                m_repeat->stop();
        });
        m_repeat->start();
    }

protected:
    void run() override { m_job(); }

private:
    std::function<void()> m_job;
    QTimer *m_repeat = nullptr;
};

} // namespace oda
