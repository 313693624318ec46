// The real program routine started for an end-to-end test: offscreen, in a scratch home of its own
// (settings, saved connections and the demo database), logged on through the command line.
#pragma once
#include "app/Program.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TfrmMain;

namespace vorntest {

class ProgramFixture
{
public:
    explicit ProgramFixture(const QStringList &arguments = {QStringLiteral("demo/demo@DEMO")});
    // Runs in the given home instead of a scratch one, so that a later program finds what an
    // earlier one left there (a second start).
    ProgramFixture(const QStringList &arguments, const QString &home);
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    // Starts the program and waits until the main window's session is connected; false when it
    // is not within the time. Modal dialogs that open meanwhile are recorded and closed.
    bool Start(int timeoutMs = 60000);
    // Starts without waiting for a logon (for start-ups that stop at the connect dialog).
    void StartOnly();
    bool LoggedOn() const;

    TProgram &Program() { return *m_program; }
    TfrmMain *MainWindow() const { return m_program->MainWindow(); }
    // The scratch home the program runs in.
    QString Home() const { return m_homePath; }
    // Window title and text of every modal dialog closed while starting.
    const QStringList &ClosedDialogs() const { return m_closedDialogs; }

private:
    void closeModalDialogs();

    ScratchDir m_home;
    QString m_homePath;
    QList<QPair<QByteArray, QByteArray>> m_savedEnv;
    QString m_savedDatabaseFolder;
    QString m_savedSettingsPath;
    QStringList m_savedFolders;
    std::unique_ptr<TProgram> m_program;
    QStringList m_closedDialogs;
};

// Lets every error the program would show reach `errors` instead (the silent abort of a Cancel,
// as the program's own handler takes it, is left out).
void CollectApplicationErrors(QStringList &errors);

} // namespace vorntest
