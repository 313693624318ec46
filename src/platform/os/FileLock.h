// An exclusive lock between processes, held on a lock file beside what it guards.
#pragma once
#include <QString>

namespace os {

// Taken with flock(), so the system lets go when a holder dies (no stale locks to judge) and
// nothing is synced to disk. The lock file is removed again when the lock ends.
class FileLock
{
public:
    enum class Result { Locked, Busy, Failed };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits up to timeoutMs for another holder; Failed when the file cannot be made or locked.
    Result Lock(int timeoutMs);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace os
