// The worker thread of non-blocking execution: runs one job off the GUI thread. Its owner learns
// of the end through QThread::finished, connected queued to the owner, so that completion and
// errors reach the GUI thread only through its event loop.
#pragma once
#include <QThread>
#include <functional>

namespace oda {

class OraWorker : public QThread
{
public:
    explicit OraWorker(std::function<void()> job) : m_job(std::move(job)) {}
    ~OraWorker() override { wait(); }

protected:
    void run() override { m_job(); }

private:
    std::function<void()> m_job;
};

} // namespace oda
