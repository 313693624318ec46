/*
 * Answers the program's questions to the desktop and the operating system through Qt, POSIX calls
 * and environment variables. The largest part finds a program for a file: mimeapps.list files give
 * desktop ids, the ids lead to desktop entries, and the Exec= line of an entry is split into an
 * argument list that can be started without a shell. Lookups that find nothing return an empty
 * string or list, so a caller can go on to its next source. Apart from one constant regular
 * expression nothing is kept between calls.
 */
#include "System.h"

#include <QCoreApplication>
#include <algorithm>
#if defined(__GLIBC__)
#include <langinfo.h>
#endif
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#ifndef VORN_VERSION
// Used when the build does not define a version.
#define VORN_VERSION "0.0.0"
#endif
#ifndef VORN_DESCRIPTION
#define VORN_DESCRIPTION "Vorn Free"
#endif

namespace os {

bool ShellOpen(const QString &fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;
    // "docs/a.txt" has no scheme and "a:b.txt" has one of a single letter, so both are taken as
    // files. A name such as "notes:1.txt" parses as a URL with the scheme "notes" and is opened as
    // a file when it exists.
    QUrl url(fileOrUrl);
    // Local paths (also relative ones and names with a colon) go as file URLs, never guessed.
    if (url.scheme().size() < 2 || QFileInfo::exists(fileOrUrl))
        url = QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

int RunProgram(const QString &program, const QStringList &arguments, bool wait, const QString &workingFolder)
{
    if (program.isEmpty())
        return -1;
    // Nothing waits for a detached program, so 0 says that it started and tells nothing about its
    // exit code.
    if (!wait)
        return QProcess::startDetached(program, arguments, workingFolder) ? 0 : -1;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // The child writes straight to this program's output and error streams, so nothing has to be
    // read from p while waiting.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(-1))
        return -1;
    // -1 means no time limit: the calling thread is blocked until the program ends.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

QStringList SplitDesktopExec(const QString &exec, const QString &file)
{
    // Desktop entry rules: blanks separate arguments, double quotes group, and inside quotes a
    // backslash escapes the next character.
    QStringList args;
    QString cur;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // The backslash escapes inside quotes, so "a\"b" in quotes gives a"b; outside quotes
            // it is kept as an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                cur += exec[++i];
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last argument has no blank after it to close it. An unclosed quote also ends here, with
    // the rest of the line as one argument.
    if (any || !cur.isEmpty())
        args << cur;

    // Field codes are resolved after the splitting, so a file name with blanks stays one argument:
    // "gedit %U" with "/tmp/my file.txt" gives "gedit" and "/tmp/my file.txt".
    QStringList out;
    bool fileUsed = false;
    for (const QString &a : std::as_const(args)) {
        if (a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u")
            || a == QLatin1String("%U")) {
            if (!file.isEmpty())
                out << file;
            fileUsed = true;
            continue;
        }
        QString r;
        // Codes inside a longer argument: "--file=%f" becomes "--file=/tmp/a.txt" and "100%%"
        // becomes "100%". An argument that is just another code, such as "%i", ends up empty and
        // is dropped below; a single "%" at the very end is kept.
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] == QLatin1Char('%') && i + 1 < a.size()) {
                const QChar code = a[++i];
                if (code == QLatin1Char('%'))
                    r += QLatin1Char('%');
                else if (code == QLatin1Char('f') || code == QLatin1Char('u')) {
                    r += file;
                    fileUsed = true;
                }
                continue;
            }
            r += a[i];
        }
        if (!r.isEmpty())
            out << r;
    }
    // An Exec line without a file code still gets the file, as its last argument. With no program
    // in the list nothing is added, or the file itself would stand in the program's place.
    if (!fileUsed && !file.isEmpty() && !out.isEmpty())
        out << file;
    return out;
}

namespace {

// The Exec= value of a desktop entry found in the applications folders; empty when none.
QString desktopEntryExec(const QString &desktopId)
{
    // An id is a plain file name; one with a slash would be a path and is refused.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return QString();
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (entry.isEmpty())
        return QString();
    QFile f(entry);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Other groups of the entry, such as those for its actions, can have Exec= lines of their own,
    // so the group has to be tracked.
    bool inMain = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5).trimmed();
    }
    return QString();
}

// The default applications listed for a MIME type in one mimeapps.list file.
QStringList defaultsInList(const QString &file, const QString &mimeType)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inDefaults = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QLatin1String("[Default Applications]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first line for the type decides. The ids keep blanks around them here;
        // DefaultApplicationExec trims them.
        if (inDefaults && eq > 0 && line.left(eq).trimmed() == mimeType)
            return line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// The mimeapps.list files in the order the desktop consults them.
QStringList mimeAppsLists()
{
    // With XDG_CURRENT_DESKTOP set to "ubuntu:GNOME" each folder gives ubuntu-mimeapps.list,
    // gnome-mimeapps.list and then mimeapps.list, so a desktop's own file comes before the general
    // one.
    QStringList desktops;
    for (const QString &d : QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower();
    QStringList files;
    const auto add = [&](const QStringList &dirs) {
        for (const QString &dir : dirs) {
            for (const QString &d : std::as_const(desktops))
                files << dir + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
            files << dir + QStringLiteral("/mimeapps.list");
        }
    };
    add(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation));
    add(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return files;
}

} // namespace

QString DefaultApplicationExec(const QString &mimeType)
{
    for (const QString &list : mimeAppsLists()) {
        // An id whose entry is not installed or has no Exec= value is passed over, and the next id
        // or list is tried.
        for (const QString &id : defaultsInList(list, mimeType)) {
            const QString exec = desktopEntryExec(id.trimmed());
            if (!exec.isEmpty())
                return exec;
        }
    }
    // Desktops that keep their defaults elsewhere still answer through xdg-mime.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return QString();
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Gives up after three seconds, so a hanging xdg-mime cannot hold the caller for longer. The
    // wait also fails when the process did not start.
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return desktopEntryExec(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed());
}

namespace {

// The [Desktop Entry] group of one desktop file as key/value pairs (unlocalised keys only).
QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inMain = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A localised key such as "Name[de]" is skipped so that it is not stored beside "Name".
        // When a key is repeated, the last line wins.
        if (inMain && eq > 0 && !line.left(eq).contains(QLatin1Char('[')))
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

QList<DesktopApplication> ApplicationsForMimeTypes(const QStringList &mimeTypes)
{
    QList<DesktopApplication> apps;
    QSet<QString> seen;
    // The first folder that holds an id wins, as the desktop resolves it.
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // An entry in a subfolder has the folder in its id: "kde/foo.desktop" becomes
            // "kde-foo.desktop".
            const QString id = QDir(dir).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before the entry is judged, so a hidden entry in an earlier folder also hides
            // the one with the same id in a later folder.
            seen.insert(id);
            const QHash<QString, QString> e = desktopEntry(path);
            if (e.value(QStringLiteral("Type")) != QLatin1String("Application")
                || e.value(QStringLiteral("Hidden")) == QLatin1String("true")
                || e.value(QStringLiteral("NoDisplay")) == QLatin1String("true")
                || e.value(QStringLiteral("Exec")).isEmpty())
                continue;
            const QStringList listed = e.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            bool match = false;
            for (const QString &t : mimeTypes)
                match = match || listed.contains(t);
            if (match)
                apps.append({id, e.value(QStringLiteral("Name"), id), e.value(QStringLiteral("Icon")),
                             e.value(QStringLiteral("Exec"))});
        }
    }
    // The default program is recognised by its Exec= text, as DefaultApplicationExec gives no id.
    // Entries that share this text all sort to the front, by name among themselves.
    const QString defaultExec = mimeTypes.isEmpty() ? QString() : DefaultApplicationExec(mimeTypes.first());
    std::stable_sort(apps.begin(), apps.end(), [&](const DesktopApplication &a, const DesktopApplication &b) {
        const bool da = !defaultExec.isEmpty() && a.Exec == defaultExec;
        const bool db = !defaultExec.isEmpty() && b.Exec == defaultExec;
        if (da != db)
            return da;
        return a.Name.localeAwareCompare(b.Name) < 0;
    });
    return apps;
}

QStringList EditorCommandForFile(const QString &file, const QString &mimeType)
{
    const QString exec = DefaultApplicationExec(mimeType);
    if (!exec.isEmpty()) {
        const QStringList cmd = SplitDesktopExec(exec, file);
        if (!cmd.isEmpty())
            return cmd;
    }
    for (const char *var : {"VISUAL", "EDITOR"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(var)).trimmed();
        if (value.isEmpty())
            continue;
        // The variable may hold arguments too: "code --wait" gives two entries, and the file is
        // added as the third.
        QStringList cmd = QProcess::splitCommand(value);
        if (cmd.isEmpty())
            continue;
        if (!file.isEmpty())
            cmd << file;
        return cmd;
    }
    return {};
}

QString LoginUserName()
{
    struct passwd pw{};
    struct passwd *result = nullptr;
    char buffer[4096];
    QString name;
    // The strings in pw point into the local buffer, so the name is converted to a QString before
    // the function returns. A failed call and a user id without an entry both lead to the USER
    // variable below.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        name = QString::fromLocal8Bit(result->pw_name);
    if (name.isEmpty())
        name = QString::fromLocal8Bit(qgetenv("USER"));
    return name.left(256);
}

bool IsRemoteSession()
{
    for (const char *var : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
        if (!qgetenv(var).isEmpty())
            return true;
    return false;
}

QString ProgramVersion()
{
    return QStringLiteral(VORN_VERSION);
}

QString ProgramDescription()
{
    return QStringLiteral(VORN_FILE_DESCRIPTION);
}

QString LibraryFileVersion(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return QString();
    // applicationFilePath needs the application object, hence the first test. Canonical paths are
    // compared, so a link to the program file counts as the program.
    if (QCoreApplication::instance()
        && fi.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return ProgramVersion();
    static const QRegularExpression re(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    // The given name is tried before the target of its link: "libfoo.so.3" gives "3" at once,
    // while "libfoo.so" linked to "libfoo.so.3.2.1" gives "3.2.1".
    for (const QString &name : {fi.fileName(), QFileInfo(fi.canonicalFilePath()).fileName()}) {
        const auto m = re.match(name);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

QString LocalePaperSetting()
{
#if defined(__GLIBC__) && defined(_NL_PAPER_WIDTH)
    // glibc hands the paper's size in millimetres as a word in place of the string.
    union {
        const char *string;
        unsigned int word;
    } width, height;
    width.string = nl_langinfo(_NL_PAPER_WIDTH);
    height.string = nl_langinfo(_NL_PAPER_HEIGHT);
    // Whole millimetres are compared exactly and in portrait order, width first: letter paper of
    // 215.9 by 279.4 mm arrives as 216 by 279.
    const unsigned w = width.word, h = height.word;
    if (w == 216 && h == 279)
        return QStringLiteral("1");
    if (w == 216 && h == 356)
        return QStringLiteral("5");
    if (w == 297 && h == 420)
        return QStringLiteral("8");
    if (w == 210 && h == 297)
        return QStringLiteral("9");
#endif
    return QString();
}

} // namespace os
