// The process's side of sharing a database file's one SQLite write lock between sessions: the
// sessions of this process on the file, the liveness of lock owners, and the signal by which a
// writer of another process asks this one to give the lock up (see the locking model in
// EmbeddedSession.cpp).
#pragma once
#include <QSet>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace oda::embedded {

class Session;

class LockFile
{
public:
    // The one object of this process for the database file (made on first use).
    static std::shared_ptr<LockFile> Open(const QString &databaseFile);
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    qint64 pid() const { return m_pid; }
    int slot() const { return m_slot; }

    void add(Session *s);
    void remove(Session *s);

    // Lock rows name their owner by process id, slot and transaction; the owner lives while its
    // process holds its slot (a lock on the side file, which dies with the process) and, for this
    // process, while the transaction is registered here.
    void transactionStarted(const QString &owner);
    void transactionEnded(const QString &owner);
    bool alive(qint64 pid, int slot, const QString &owner);

    // A session of this process waits for the write lock: the holder, in this process or another,
    // is asked to give it up once idle. Counted; false takes one request back.
    void wantWrite(bool want);
    // Asks the sessions of this process, other than asker, that hold an idle write transaction to
    // give it up now.
    void yieldOthers(Session *asker);
    // A session of this process took the write lock: the watcher looks out for other processes.
    void writerStarted();

private:
    LockFile() = default;
    void watch();
    bool othersWant() const;

    QString m_path;
    int m_fd = -1;
    int m_slot = -1;
    qint64 m_pid = 0;
    std::mutex m_mx; // never held while waiting for a session's connection, except by the watcher
    std::mutex m_wantMx;
    std::condition_variable m_cv;
    std::vector<Session *> m_sessions;
    QSet<QString> m_owners;
    int m_wanting = 0;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace oda::embedded
