#include "shell/ProcessManager.h"

#include "platform/os/InstanceServer.h"
#include "shell/base/UtilsBasics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

TProcessManager *ProcessManager = nullptr;

// The window that instances describe: the main window when there is one.
static QWidget *mainWindowOfThisProcess()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    return nullptr;
}

static QJsonObject describeThis()
{
    QWidget *w = mainWindowOfThisProcess();
    QJsonObject o;
    o[QStringLiteral("pid")] = qint64(QCoreApplication::applicationPid());
    o[QStringLiteral("program")] = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    o[QStringLiteral("class")] = w ? QStringLiteral("TfrmMain") : QString();
    o[QStringLiteral("caption")] = w ? w->windowTitle().left(254) : QString();
    o[QStringLiteral("visible")] = w && w->isVisible();
    o[QStringLiteral("minimized")] = w && w->isMinimized();
    return o;
}

static void activateThis()
{
    if (QWidget *w = mainWindowOfThisProcess()) {
        if (w->isMinimized() || !w->isVisible())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

TProcessManager::TProcessManager(QObject *parent) : QObject(parent) {}

TProcessManager::~TProcessManager()
{
    if (ProcessManager == this)
        ProcessManager = nullptr;
}

bool TProcessManager::StartServer()
{
    if (!FServer) {
        FServer = new os::InstanceServer(this);
        FServer->OnDescribe = describeThis;
        FServer->OnActivate = activateThis;
    }
    return FServer->Start();
}

void TProcessManager::QueryVornProcesses()
{
    PList.clear();
    const QString own = FServer ? FServer->SocketPath() : QString();
    for (const QString &path : os::InstanceServer::InstanceSockets()) {
        // This instance cannot answer itself while it waits for the answer.
        const QJsonObject o = path == own
                                  ? describeThis()
                                  : QJsonDocument::fromJson(os::InstanceServer::Request(path, "describe")).object();
        if (o.isEmpty())
            continue;
        auto info = std::make_unique<TProcessInfo>();
        info->PID = quint32(o.value(QStringLiteral("pid")).toInteger());
        info->FileName = o.value(QStringLiteral("program")).toString();
        info->PClass = o.value(QStringLiteral("class")).toString();
        info->Caption = o.value(QStringLiteral("caption")).toString().left(254);
        info->Visible = o.value(QStringLiteral("visible")).toBool();
        info->Minimized = o.value(QStringLiteral("minimized")).toBool();
        info->Handle = info->PID;
        info->InstanceId = path;
        if (!info->IsMainForm() || !info->Caption.contains(QLatin1String("Vorn")))
            continue;
        PList.push_back(std::move(info));
    }
}

TProcessInfo *TProcessManager::GetProcessInfo(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EErrorMessage(QStringLiteral("index out of range"));
    return PList[size_t(AIndex)].get();
}

void TProcessInfo::ActivateProcess()
{
    if (InstanceId.isEmpty())
        return;
    if (PID == quint32(QCoreApplication::applicationPid())) {
        activateThis();
        return;
    }
    os::InstanceServer::Request(InstanceId, "activate");
}
