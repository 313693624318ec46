// The list of running instances of the program (their main windows) for the "Active
// Connections" lists, and bringing one of them to the front.
#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace os {
class InstanceServer;
}

class TProcessInfo
{
public:
    QString FileName;  // program file name, without folder
    QString Caption;   // main window caption
    bool Visible = false;
    bool Minimized = false;
    quint32 Handle = 0;
    QString PClass;    // "TfrmMain" for a main window
    quint32 ThreadID = 0;
    quint32 PID = 0;
    QString InstanceId; // the instance's socket

    bool IsMainForm() const { return PClass == QLatin1String("TfrmMain"); }
    // Restores the window when minimised or hidden, else raises it; nothing when it is gone.
    void ActivateProcess();
};

class TProcessManager : public QObject
{
    Q_OBJECT
public:
    explicit TProcessManager(QObject *parent = nullptr);
    ~TProcessManager() override;

    // Serves this instance's describe/activate requests.
    bool StartServer();
    void QueryVornProcesses();
    int Count() const { return int(PList.size()); }
    // EErrorMessage "index out of range" outside 0 .. Count - 1.
    TProcessInfo *GetProcessInfo(int AIndex) const;

    std::vector<std::unique_ptr<TProcessInfo>> PList;

private:
    os::InstanceServer *FServer = nullptr;
};

extern TProcessManager *ProcessManager;
