#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

QString UserAppDataFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString LocalAppDataFolder()
{
    return UserAppDataFolder();
}

QString CommonAppDataFolder()
{
    // The system-wide data folders follow the user's own one in the list; the last is the most general.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (all.size() > 1)
        return withoutTrailingSlash(all.last());
    return QStringLiteral("/usr/share");
}

bool MakePrivatePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !MakePrivatePath(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(clean).isDir();
}

QString PrivateTempFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    const QString dir = QDir::cleanPath(cache + QStringLiteral("/Brinvale12/tmp"));
    if (!MakePrivatePath(dir))
        return QString();
    // Whoever made the folder, it stays ours alone.
    struct stat st{};
    const QByteArray native = QFile::encodeName(dir);
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return dir;
}

} // namespace os
