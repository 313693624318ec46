#include "platform/os/InstanceServer.h"

#include "platform/os/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Plain local sockets: the network library and the Kerberos and proxy libraries it brings cost a
// start more than everything this server does.

namespace os {

namespace {

// A request is one short line; anything longer is no request of ours.
constexpr int kMaxRequest = 64;

bool socketAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Removes the socket file at path, never another kind of file that has its name.
void removeSocketFile(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.constData());
}

// Waits until fd is ready for events or the time is up; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (events | POLLHUP)) != 0;
    }
}

// Writes all of data to a non-blocking socket within the time given.
bool sendAll(int fd, const QByteArray &data, int timeoutMs)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, timeoutMs))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// One client's connection: it reads a line, answers it and closes.
class Connection : public QObject
{
public:
    Connection(int fd, InstanceServer *server, std::function<QByteArray(const QByteArray &)> answer)
        : QObject(server), m_fd(fd), m_answer(std::move(answer)), m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    }
    ~Connection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    void onReadable()
    {
        char buf[kMaxRequest + 1];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf - size_t(m_line.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0)
            return finish();
        m_line.append(buf, n);
        const qsizetype eol = m_line.indexOf('\n');
        if (eol < 0) {
            if (m_line.size() > kMaxRequest)
                finish();
            return;
        }
        const QByteArray answer = m_answer(m_line.left(eol).trimmed());
        if (!answer.isEmpty())
            sendAll(m_fd, answer, 1000);
        finish();
    }
    void finish()
    {
        m_notifier.setEnabled(false);
        ::shutdown(m_fd, SHUT_RDWR);
        deleteLater();
    }

    int m_fd;
    QByteArray m_line;
    std::function<QByteArray(const QByteArray &)> m_answer;
    QSocketNotifier m_notifier;
};

} // namespace

InstanceServer::InstanceServer(QObject *parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
        QFile::remove(m_path);
    }
}

QString InstanceServer::SocketFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/brinvale-") + QString::number(getuid());
    const QString folder = base + QStringLiteral("/brinvale12-instances");
    MakePrivatePath(folder);
    return folder;
}

QStringList InstanceServer::InstanceSockets()
{
    QDir dir(SocketFolder());
    QStringList list;
    for (const QString &name : dir.entryList({QStringLiteral("vorn-*.sock")}, QDir::System | QDir::Files, QDir::Name))
        list << dir.filePath(name);
    return list;
}

bool InstanceServer::IsPrivateFolder(const QString &folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool InstanceServer::Start()
{
    if (m_fd >= 0)
        return true;
    const QString folder = SocketFolder();
    m_path = folder + QStringLiteral("/vorn-%1.sock").arg(QCoreApplication::applicationPid());
    sockaddr_un addr{};
    if (!socketAddress(m_path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket of an earlier process that had this number.
    const QByteArray name = QFile::encodeName(m_path);
    removeSocketFile(name);
    // No one else can enter a folder of ours with owner-only rights; in any other the socket is
    // made with owner-only rights of its own.
    const bool privateFolder = IsPrivateFolder(folder);
    const mode_t oldMask = privateFolder ? 0 : ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    if (!privateFolder)
        ::umask(oldMask);
    if (!bound || ::listen(fd, 50) != 0) {
        ::close(fd);
        if (bound)
            ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::onConnection);
    return true;
}

QString InstanceServer::SocketPath() const
{
    return m_path;
}

void InstanceServer::onConnection()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new Connection(fd, this, [this](const QByteArray &line) -> QByteArray {
            if (line == "describe" && OnDescribe)
                return QJsonDocument(OnDescribe()).toJson(QJsonDocument::Compact) + '\n';
            if (line == "activate" && OnActivate) {
                OnActivate();
                return QByteArrayLiteral("ok\n");
            }
            return {};
        });
    }
}

QByteArray InstanceServer::Request(const QString &path, const QByteArray &request, int timeoutMs)
{
    sockaddr_un addr{};
    if (!socketAddress(path, addr))
        return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {};
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    const int connectError = connected ? 0 : errno;
    if (connectError == EAGAIN || connectError == EINPROGRESS) {
        int error = 0;
        socklen_t len = sizeof error;
        connected = waitFor(fd, POLLOUT, timeoutMs) &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    } else if (connectError == ECONNREFUSED) {
        // Nobody listens there any more: the instance ended without tidying up.
        removeSocketFile(QFile::encodeName(path));
    }
    QByteArray answer;
    if (connected && sendAll(fd, request + '\n', timeoutMs)) {
        char buf[4096];
        while (!answer.contains('\n') && waitFor(fd, POLLIN, timeoutMs)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                break;
            answer.append(buf, n);
        }
    }
    ::close(fd);
    return answer.trimmed();
}

} // namespace os
