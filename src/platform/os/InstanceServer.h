// Running instances of the program find each other through one per-user local socket each, in a
// folder only the user can enter. A server answers two requests and nothing else: "describe"
// (a JSON line about its main window) and "activate" (bring the main window to the front).
#pragma once
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;

namespace os {

class InstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Starts listening; false when the socket cannot be made.
    bool Start();
    QString SocketPath() const;

    std::function<QJsonObject()> OnDescribe;
    std::function<void()> OnActivate;

    // The folder holding every instance's socket (0700, created on demand).
    static QString SocketFolder();
    // A folder of this user that no one else may enter (owner-only rights, not a link).
    static bool IsPrivateFolder(const QString &folder);
    // Sockets of all instances, this one included.
    static QStringList InstanceSockets();
    // Sends one request to the instance at path and returns its answer line; empty on failure.
    static QByteArray Request(const QString &path, const QByteArray &request, int timeoutMs = 1000);

private:
    void onConnection();
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_path;
};

} // namespace os
