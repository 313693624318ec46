#include "shell/base/UtilsBasics.h"
#include "platform/os/Folders.h"
#include "platform/os/System.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void Abort()
{
    throw EAbort();
}

namespace {

struct IoErrorRow
{
    int code;
    const char *text;
};

// Texts as the program has always shown them, spelling included.
const IoErrorRow kIoErrors[] = {
        {1, "Invalide function code"},
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many files open"},
        {5, "File access denied"},
        {6, "Invalide File handle"},
        {7, "Memory control block destroyed"},
        {8, "Insufficent memory"},
        {9, "Invalide memory block adress"},
        {10, "Invalide enviroment"},
        {11, "Invalide format"},
        {12, "Invalide file access mode"},
        {13, "Invalide date"},
        {15, "Invalide drive number"},
        {16, "Cannot remove current directory"},
        {17, "Cannot rename across drives"},
        {18, "No more files"},
        {19, "Disk is write protekted"},
        {20, "Bad disk unit"},
        {21, "Drive not ready"},
        {22, "Invalide disk command"},
        {23, "CRC error"},
        {24, "Invalide length"},
        {25, "Seek error"},
        {26, "Not an MS-DOS disk"},
        {27, "Sector not found"},
        {28, "Out of paper"},
        {29, "Write fault"},
        {30, "Read fault"},
        {31, "General failure"},
        {32, "Sharing violation"},
        {33, "Lock violation"},
        {34, "Wrong disk"},
        {35, "FCB unavailable"},
        {50, "Network request not support"},
        {51, "Remote computer not listening"},
        {52, "Duplicate name on network"},
        {53, "Network name not found"},
        {54, "Network busy"},
        {55, "Network device no longer exists"},
        {56, "Net BIOS command limit exeeded"},
        {57, "Network adapter hardware error"},
        {58, "Incorrect response from network"},
        {59, "Unexpected network error"},
        {60, "Incompatible remote adapter"},
        {61, "Print queue full"},
        {62, "Queue not full"},
        {63, "Not enough space for print file"},
        {64, "Network name was deleted"},
        {65, "Access denied"},
        {66, "Network device type incorrect"},
        {67, "Network name not found"},
        {68, "Network name limit exceeded"},
        {69, "Net BIOS session limit exeeded"},
        {70, "Temporary paused"},
        {71, "Network request not accepted"},
        {72, "Print or disk redirection is paused"},
        {80, "File exists"},
        {82, "Cannot make"},
        {83, "Interrupt 24 failure"},
        {84, "Out of structures"},
        {85, "Already assigned"},
        {86, "Invalide password"},
        {87, "Invalide parameter"},
        {88, "Net write fault"},
        {100, "Disk read error"},
        {101, "Disk write error"},
        {102, "File not assigned"},
        {103, "File not open"},
        {104, "File not open for input"},
        {105, "File not open for output"},
        {106, "Invalide numeric format"},
        {150, "Disk is write protected"},
        {151, "Unknown Unit"},
        {152, "Drive not ready"},
        {153, "Unknown command"},
        {154, "CRC error in data"},
        {155, "Bad drive request structure length"},
        {156, "Disk seek error"},
        {157, "Unknown media type"},
        {158, "Sektor not found"},
        {159, "Printer out of paper"},
        {160, "Device write fault"},
        {161, "Device read fault"},
        {162, "Hardware failure"}
};

} // namespace

QString InOutErrorText(int ACode)
{
    for (const IoErrorRow &row : kIoErrors)
        if (row.code == ACode)
            return QString::number(row.code) + QStringLiteral(" : ") + QString::fromLatin1(row.text);
    return QString();
}

void GetInOutErrorText(os::EInOutError &E)
{
    const QString text = InOutErrorText(E.ErrorCode());
    if (!text.isEmpty())
        E.SetMessage(E.Message() + QStringLiteral("\r\n") + text);
}

QString DoubleSingleQuotes(const QString &AText)
{
    QString s = AText;
    return s.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString EscapeAmpersands(const QString &AText)
{
    QString s = AText;
    return s.replace(QLatin1Char('&'), QLatin1String("'||chr(38)||'"));
}

QString CommasToSemicolons(const QString &AText)
{
    QString s = AText;
    return s.replace(QLatin1Char(','), QLatin1Char(';'));
}

QString StripAccelerators(const QString &ACaption)
{
    QString out;
    out.reserve(ACaption.size());
    for (qsizetype i = 0; i < ACaption.size(); ++i) {
        if (ACaption[i] == QLatin1Char('&')) {
            if (i + 1 < ACaption.size() && ACaption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += ACaption[i];
    }
    return out;
}

QString CleanFileName(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (QChar c : AText) {
        if (c.unicode() < 32 || QStringLiteral(":\\?*<>|\"/").contains(c))
            continue;
        out += c;
    }
    return out;
}

QString RemoveFileExt(const QString &AFileName)
{
    const qsizetype slash = AFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return AFileName;
    return AFileName.left(dot);
}

QString UnquoteText(const QString &AText)
{
    const QString t = AText.trimmed();
    if (t.startsWith(QLatin1Char('"')))
        return t.size() <= 2 ? QString() : t.mid(1, t.size() - 2);
    return t;
}

void SplitToList(const QString &AText, QChar ADelimiter, QStringList &AList)
{
    AList = AText.split(ADelimiter);
}

void AddWrappedText(QStringList &AList, const QString &AText, int AWidth)
{
    if (AList.isEmpty()) {
        AList << QStringLiteral("  ") + AText;
        return;
    }
    QString &last = AList.last();
    if (last.size() + AText.size() + 2 > AWidth)
        AList << QStringLiteral("  ") + AText;
    else
        last += AText;
}

QString InitCap(const QString &AText)
{
    QString out = AText.toLower();
    bool startOfWord = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (startOfWord && c.isLetter())
            out[i] = c.toUpper();
        // Only ASCII letters and digits continue a word: after É the next letter starts one.
        startOfWord = !(c.unicode() < 128 && c.isLetterOrNumber());
    }
    return out;
}

bool IsPlainIdentifier(const QString &AWord)
{
    if (AWord.isEmpty())
        return false;
    const auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    for (qsizetype i = 0; i < AWord.size(); ++i) {
        const QChar c = AWord[i];
        const bool ok = isAsciiLetter(c) || c == QLatin1Char('#') || c == QLatin1Char('$') || c == QLatin1Char('_')
                        || (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return false;
    }
    return true;
}

QString BoolToText(bool AValue)
{
    return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

bool TextToBool(const QString &AText)
{
    return AText.toLower() == QLatin1String("true");
}

QString EncodeXmlChars(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (QChar c : AText) {
        const char16_t u = c.unicode();
        const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '#'
                           || u == '+' || u == ',' || u == '-' || u == '.' || u == ':' || u == ';' || u == '_';
        if (plain)
            out += c;
        else
            out += QStringLiteral("&#") + QString::number(u) + QLatin1Char(';');
    }
    return out;
}

QString DecodeXmlChars(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (AText[i] == QLatin1Char('&') && i + 1 < n && AText[i + 1] == QLatin1Char('#')) {
            const qsizetype semi = AText.indexOf(QLatin1Char(';'), i + 2);
            const QString digits = semi < 0 ? AText.mid(i + 2) : AText.mid(i + 2, semi - i - 2);
            bool ok = semi > i + 2 && digits.size() <= 7;
            for (QChar d : digits)
                ok = ok && d >= QLatin1Char('0') && d <= QLatin1Char('9');
            const uint code = ok ? digits.toUInt(&ok) : 0;
            if (!ok || code > 0x10FFFF)
                throw os::EConvertError(QStringLiteral("'%1' is not a valid character reference").arg(AText.mid(i, 12)));
            if (code > 0xFFFF)
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            else
                out += QChar(char16_t(code));
            i = semi;
            continue;
        }
        out += AText[i];
    }
    return out;
}

namespace {

std::optional<QDateTime> parseDateTime(const QString &text, bool yearFirst)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int y, mo, d;
    if (yearFirst) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
    }
    const QDate date(y, mo, d);
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        QString ms = m.captured(7);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += QLatin1Char('0');
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace

QDateTime TextToDateTime(const QString &AText)
{
    if (AText.isEmpty())
        return QDateTime();
    QString iso = AText;
    iso.replace(QLatin1Char('-'), QLatin1Char('.'));
    const qsizetype t = iso.indexOf(QLatin1Char('T'));
    if (t >= 0)
        iso[t] = QLatin1Char(' ');
    if (auto dt = parseDateTime(iso, true))
        return *dt;
    if (auto dt = parseDateTime(AText, false))
        return *dt;
    throw os::EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(AText));
}

namespace {

QString timeSeparator()
{
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype h = f.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    for (qsizetype i = h + 1; h >= 0 && i < f.size(); ++i) {
        const QChar c = f[i];
        if (c.toLower() == QLatin1Char('h'))
            continue;
        if (c.toLower() == QLatin1Char('m'))
            break;
        return QString(c);
    }
    return QStringLiteral(":");
}

} // namespace

QString FormatElapsedTimeMs(qint64 AMilliseconds)
{
    const qint64 ms = qMax<qint64>(0, AMilliseconds);
    const qint64 totalSeconds = ms / 1000;
    const QString msText = QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    const QString sep = timeSeparator();
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (ms < 60000)
        return QString::number(totalSeconds) + QLatin1Char('.') + msText + QStringLiteral(" secs");
    // Hours and days are not shown: the minutes are those of the time of day the span reaches.
    return QString::number(totalSeconds / 60 % 60) + sep + two(totalSeconds % 60) + QLatin1Char('.') + msText
           + QStringLiteral(" mins");
}

QString FormatElapsedTime(double ADuration)
{
    return FormatElapsedTimeMs(qRound64(ADuration * 86400000.0));
}

QString GetDateTimeFormatText()
{
    const QLocale locale;
    // The long time format carries the seconds, and with them a zone ("t") that a DATE has not.
    QString time;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            time += c;
    }
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
}

QString GetTempDirectory()
{
    QString dir = os::PrivateTempFolder();
    if (dir.isEmpty()) {
        // Without a usable cache folder, the per-user runtime folder is still private.
        dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            dir = QDir::tempPath();
    }
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString GetTempPathWithDelimiter()
{
    const QString dir = GetTempDirectory();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QDateTime GetFileDateTime(const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    if (!fi.exists())
        return QDateTime();
    return fi.lastModified();
}

qint64 GetFileSizeOf(const QString &AFileName)
{
    const int fd = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        os::EInOutError::RaiseFromErrno(errno, AFileName);
    struct stat st{};
    const int rc = ::fstat(fd, &st);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        os::EInOutError::RaiseFromErrno(err, AFileName);
    return st.st_size;
}

namespace {

bool maskMatchesAll(const QString &mask)
{
    return mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*");
}

// Works on open folder handles only, so that no step can be redirected by a symbolic link.
void deleteInFolderFd(int dirFd, const QString &displayPath, const QRegularExpression *mask, bool recurse)
{
    const int iterFd = ::dup(dirFd);
    if (iterFd < 0)
        return;
    DIR *dir = ::fdopendir(iterFd);
    if (!dir) {
        ::close(iterFd);
        return;
    }
    QList<QByteArray> files, folders;
    while (dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st{};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders << name;
        else
            files << name;
    }
    ::closedir(dir);

    for (const QByteArray &name : std::as_const(files)) {
        if (mask && !mask->match(QFile::decodeName(name)).hasMatch())
            continue;
        if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno == EACCES) {
            // Removing an entry needs a writable folder; this folder lies inside the one we were given.
            ::fchmod(dirFd, 0700);
            ::unlinkat(dirFd, name.constData(), 0);
        }
    }
    if (!recurse)
        return;
    for (const QByteArray &name : std::as_const(folders)) {
        const QString subPath = displayPath + QFile::decodeName(name) + QLatin1Char('/');
        int subFd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (subFd < 0 && errno == EACCES) {
            struct stat st{};
            if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                ::fchmodat(dirFd, name.constData(), 0700, 0);
            subFd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (subFd >= 0) {
            ::fchmod(subFd, 0700);
            deleteInFolderFd(subFd, subPath, mask, true);
            ::close(subFd);
        }
        if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0) {
            const int err = errno;
            throw os::EInOutError(QStringLiteral("Cannot remove folder %1: %2")
                                      .arg(subPath, QString::fromLocal8Bit(std::strerror(err))),
                                  os::EInOutError::CodeFromErrno(err));
        }
    }
}

} // namespace

void DeleteFilesInFolder(const QString &AFolder, const QString &AMask, bool ARecurse)
{
    QString root = AFolder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::optional<QRegularExpression> mask;
    if (!maskMatchesAll(AMask))
        mask.emplace(QRegularExpression::wildcardToRegularExpression(AMask, QRegularExpression::UnanchoredWildcardConversion),
                     QRegularExpression::CaseInsensitiveOption);
    if (mask)
        mask->setPattern(QStringLiteral("\\A(?:") + mask->pattern() + QStringLiteral(")\\z"));
    try {
        deleteInFolderFd(fd, root + QLatin1Char('/'), mask ? &*mask : nullptr, ARecurse);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

QString GetAssociatedProgram(const QString &AExtension, bool APerUser)
{
    Q_UNUSED(APerUser);
    if (AExtension.isEmpty())
        return QString();
    const QMimeDatabase db;
    QMimeType mime = db.mimeTypeForFile(QStringLiteral("x.") + AExtension, QMimeDatabase::MatchExtension);
    // Oracle's ".ora" files (tnsnames.ora) are text, although the desktop knows the extension
    // as an image format; unknown extensions are text too.
    QStringList types{QStringLiteral("text/plain")};
    if (mime.isValid() && !mime.isDefault() && AExtension.compare(QLatin1String("ora"), Qt::CaseInsensitive) != 0)
        types = QStringList{mime.name()} + mime.allAncestors();
    for (const QString &type : std::as_const(types)) {
        const QStringList cmd = os::SplitDesktopExec(os::DefaultApplicationExec(type), QString());
        if (!cmd.isEmpty())
            return cmd.first().trimmed();
    }
    return QString();
}

QString GetDefaultEditor()
{
    const QStringList cmd = os::EditorCommandForFile(QString());
    return cmd.isEmpty() ? QString() : cmd.first();
}

bool OpenInDefaultEditor(const QString &AFileName)
{
    const QStringList cmd = os::EditorCommandForFile(AFileName);
    if (!cmd.isEmpty() && os::RunProgram(cmd.first(), cmd.mid(1), false) == 0)
        return true;
    return os::ShellOpen(AFileName);
}

int RunProcess(const QString &APath, const QStringList &AArguments, int AShowMode, bool AWait)
{
    Q_UNUSED(AShowMode);
    QString path = APath;
    // Callers of old quoted the program path; a quoted path is the same program.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return os::RunProgram(path, AArguments, AWait);
}

QString GetLoginUserName()
{
    return os::LoginUserName();
}

bool IsRemoteSession()
{
    return os::IsRemoteSession();
}

void DisableGhosting() {}

bool IsVistaOrLater() { return false; }
bool IsWindows7OrLater() { return false; }
bool IsNewerThanWindows10() { return false; }
bool AreThemesActive() { return false; }

QString GetVersionInfoValue(const QString &AFileName, int AIndex)
{
    const bool self = QCoreApplication::instance()
                      && QFileInfo(AFileName).canonicalFilePath()
                             == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!self)
        return AIndex == 3 || AIndex == 9 ? os::LibraryFileVersion(AFileName) : QString();
    switch (AIndex) {
    case 1: return QStringLiteral("Brinvale");
    case 2: return os::ProgramDescription();
    case 3: return os::ProgramVersion();
    case 4: return QStringLiteral("vornfree");
    case 7: return QFileInfo(AFileName).fileName();
    case 8: return QStringLiteral("Vorn Free");
    case 9: return os::ProgramVersion();
    default: return QString();
    }
}

QString GetFileVersion(const QString &AFileName)
{
    return GetVersionInfoValue(AFileName, 3);
}

QString GetExeFileVersion()
{
    return os::ProgramVersion();
}

QString GetExeFileDescription()
{
    return os::ProgramDescription();
}
