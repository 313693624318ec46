// The program routine as an object: the start-up in its fixed creation order, every subsystem's
// hooks, and the shut-down in reverse order. The executable and the end-to-end tests both run it.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class TfrmMain;
class TfrmEditorTemplate;
class TdmGlobal;
class TdlgSettings;
class TProcessManager;

class TProgram
{
public:
    // The program's parameters, without the program name (the last one may be a logon).
    explicit TProgram(const QStringList &arguments);
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    // Creates everything behind the splash window, installs the hooks and shows the main window,
    // whose first show posts the connect request. Needs the application object; runs once.
    void Start();
    // Every subsystem's hooks, as Start installs them (also for tests that build windows alone).
    static void InstallHooks();
    // Null before Start.
    TfrmMain *MainWindow() const { return FMainWindow.get(); }
    const QStringList &Arguments() const { return FArguments; }

private:
    void Stop();
    // A note for the user about the start (a damaged file, a bad stored value): shown in one
    // warning once the main window is up, and at once after that.
    void NoteForUser(const QString &AMessage);

    QStringList FArguments;
    bool FStarted = false;
    std::unique_ptr<TProcessManager> FProcessManager;
    std::unique_ptr<TfrmMain> FMainWindow;
    std::unique_ptr<TfrmEditorTemplate> FEditorTemplate;
    std::unique_ptr<TdmGlobal> FGlobalData;
    std::unique_ptr<TdlgSettings> FSettings;
    bool FConnectDialog = false;
    QStringList FNotes;      // not shown yet
    bool FShown = false;     // the main window is up
    bool FNotesPosted = false;
};
