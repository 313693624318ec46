// The operating-system services the shell calls: shell open, processes started with argument
// lists, the default editor, the login user, remote sessions and the program's own version.
#pragma once
#include <QString>
#include <QList>
#include <QStringList>

namespace os {

// Opens a file, a folder or a URL with the desktop's associated program; false when none.
bool ShellOpen(const QString &fileOrUrl);

// Starts a program with an argument list, never through a shell. With wait the result is the
// exit code; without it 0 once started. -1 when the program cannot be started (or crashed).
int RunProgram(const QString &program, const QStringList &arguments, bool wait,
               const QString &workingFolder = QString());

// The command (program first) that opens a file in the desktop's default application for a
// MIME type, else in $VISUAL, else in $EDITOR. Empty when none is known.
QStringList EditorCommandForFile(const QString &file, const QString &mimeType = QStringLiteral("text/plain"));
// The Exec= value of the desktop's default application for a MIME type; empty when none.
QString DefaultApplicationExec(const QString &mimeType);
// The Exec= line of a desktop entry split into program and arguments with the field codes
// resolved for one file (%f %F %u %U become the file; other codes are dropped).
QStringList SplitDesktopExec(const QString &exec, const QString &file);

// A program of the desktop (a desktop entry of the applications folders).
struct DesktopApplication
{
    QString Id;   // "org.gnome.gedit.desktop"
    QString Name; // shown to the user
    QString Icon; // icon name or path; may be empty
    QString Exec; // the Exec= line
};
// The desktop's programs whose entries list one of the MIME types (the desktop's default for
// the first type first, then by name); hidden entries are left out.
QList<DesktopApplication> ApplicationsForMimeTypes(const QStringList &mimeTypes);

// The name of the logged-on user; empty when it cannot be found.
QString LoginUserName();

// True when the program runs in a remote session (ssh, xrdp).
bool IsRemoteSession();

// The program's own version and description, as the build gives them.
QString ProgramVersion();
QString ProgramDescription();

// The version of a shared library from its file name (libclntsh.so.19.1 gives "19.1"),
// following links; the program's own version for the program file; else empty.
QString LibraryFileVersion(const QString &fileName);

// The user's paper size as the locale gives it, in the numbering of paper codes: "1" letter,
// "5" legal, "8" A3, "9" A4; empty for any other paper or when the locale does not say.
QString LocalePaperSetting();

} // namespace os
