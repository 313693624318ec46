#include "platform/os/InstanceServer.h"

#include "platform/os/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

InstanceServer::InstanceServer(QObject *parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    if (m_server) {
        m_server->close();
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
    if (m_server)
        return true;
    const QString folder = SocketFolder();
    m_path = folder + QStringLiteral("/vorn-%1.sock").arg(QCoreApplication::applicationPid());
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    // No one else can enter a folder of ours with owner-only rights, so its socket needs no
    // rights of its own; QLocalServer gives them through a temporary folder made, renamed into
    // place and removed, which costs more than the rest of the start of the server.
    m_server->setSocketOptions(IsPrivateFolder(folder) ? QLocalServer::NoOptions : QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
    return true;
}

QString InstanceServer::SocketPath() const
{
    return m_path;
}

void InstanceServer::onConnection()
{
    while (QLocalSocket *sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        connect(sock, &QLocalSocket::readyRead, sock, [this, sock] {
            if (!sock->canReadLine()) {
                // A request is one short line; anything longer is no request of ours.
                if (sock->bytesAvailable() > 64)
                    sock->abort();
                return;
            }
            const QByteArray line = sock->readLine(65).trimmed();
            if (line == "describe" && OnDescribe) {
                sock->write(QJsonDocument(OnDescribe()).toJson(QJsonDocument::Compact) + '\n');
            } else if (line == "activate" && OnActivate) {
                OnActivate();
                sock->write("ok\n");
            }
            sock->flush();
            sock->disconnectFromServer();
        });
    }
}

QByteArray InstanceServer::Request(const QString &path, const QByteArray &request, int timeoutMs)
{
    QLocalSocket sock;
    sock.connectToServer(path);
    if (!sock.waitForConnected(timeoutMs)) {
        // Nobody listens there any more: the instance ended without tidying up.
        if (sock.error() == QLocalSocket::ConnectionRefusedError)
            QFile::remove(path);
        return {};
    }
    sock.write(request + '\n');
    sock.flush();
    QByteArray answer;
    while (!answer.contains('\n') && sock.waitForReadyRead(timeoutMs))
        answer += sock.readAll();
    return answer.trimmed();
}

} // namespace os
