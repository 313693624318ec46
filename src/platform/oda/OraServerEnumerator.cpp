/*
 * Gathers the TNS aliases that can be offered for a connection. GetServerList picks the source by
 * home: an embedded home's driver, joined by the user's own files when no client home exists, or
 * else the tnsnames.ora of the admin directory. ReadTnsNamesFile checks and loads one file and
 * ParseTnsNames cuts its text into entries; the two call each other for IFILE lines and share one
 * list of visited files. Problems are collected as text while reading goes on, so one bad entry
 * does not lose the others.
 */
#include "platform/oda/OraServerEnumerator.h"

#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraHomes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace oda {

namespace {
constexpr int kMaxIncludeDepth = 8;
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

bool IsNameChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('=') && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char(',')
        && c != QLatin1Char('#');
}
} // namespace

// TNS_ADMIN wins over the home's own directory, even when homePath is empty. An empty result means
// neither is known; whether the directory exists is not checked.
QString TOraServerEnumerator::TnsAdminDir(const QString &homePath)
{
    const QString env = qEnvironmentVariable("TNS_ADMIN");
    if (!env.isEmpty())
        return env;
    if (homePath.isEmpty())
        return {};
    return QDir(homePath).filePath(QStringLiteral("network/admin"));
}

QStringList TOraServerEnumerator::TnsFilesWithoutHome()
{
    QStringList files;
    const QString user = QDir::home().filePath(QStringLiteral(".tnsnames.ora"));
    if (QFileInfo(user).isFile())
        files << user;
    const QString env = qEnvironmentVariable("TNS_ADMIN");
    if (!env.isEmpty()) {
        const QString file = QDir(env).filePath(QStringLiteral("tnsnames.ora"));
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

bool TOraServerEnumerator::ClientHomeExists()
{
    for (const TOraHome &h : TOraHomes::Homes())
        if (!h.IsEmbedded())
            return true;
    return false;
}

std::vector<TTnsEntry> TOraServerEnumerator::ParseTnsNames(const QString &text, const QString &fileName, QStringList &errors,
                                                            int includeDepth, QStringList *visited)
{
    std::vector<TTnsEntry> out;
    const int n = int(text.size());
    int i = 0, line = 1;
    auto err = [&](int at, const QString &what) {
        errors << QStringLiteral("%1(%2): %3").arg(QFileInfo(fileName).fileName(), QString::number(at), what);
    };
    auto skipLine = [&] {
        while (i < n && text[i] != QLatin1Char('\n'))
            ++i;
    };
    // Line numbers rest on this helper: skipLine stops on the newline instead of passing it, so
    // that the newline is counted here, once. Code that steps over a newline elsewhere must raise
    // line itself, as the value loop below does.
    auto skipBlanksAndComments = [&] {
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n')) {
                ++line;
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('#')) {
                skipLine();
            } else {
                break;
            }
        }
    };
    while (true) {
        skipBlanksAndComments();
        if (i >= n)
            break;
        const int entryLine = line;
        // Names: alias[, alias...]
        QStringList names;
        for (;;) {
            const int s = i;
            while (i < n && IsNameChar(text[i]))
                ++i;
            if (i == s)
                break;
            names << text.mid(s, i - s);
            while (i < n && text[i] != QLatin1Char('\n') && text[i].isSpace())
                ++i;
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                while (i < n && text[i] != QLatin1Char('\n') && text[i].isSpace())
                    ++i;
                continue;
            }
            break;
        }
        // The names must share one line, but the "=" may stand on a later one. "A, B = (...)"
        // yields two entries with the same value and line number.
        skipBlanksAndComments();
        if (names.isEmpty() || i >= n || text[i] != QLatin1Char('=')) {
            err(entryLine, names.isEmpty() ? QStringLiteral("unexpected character '%1'").arg(i < n ? text[i] : QLatin1Char(' '))
                                           : QStringLiteral("'=' expected after %1").arg(names.join(QLatin1Char(','))));
            // Resynchronise on the next line that starts a new entry.
            skipLine();
            continue;
        }
        ++i; // '='
        while (i < n && text[i] != QLatin1Char('\n') && text[i].isSpace())
            ++i;
        skipBlanksAndComments();
        QString value;
        bool ok = true;
        if (i < n && text[i] == QLatin1Char('(')) {
            int depth = 0;
            const int s = i;
            QString v;
            // Copies the value without whitespace until the parentheses balance: "(A = (B = 1))"
            // becomes "(A=(B=1))", with depth going 1, 2, 1, 0.
            for (; i < n; ++i) {
                const QChar c = text[i];
                // After a comment i stands on the newline and falls through to the checks below,
                // so the line is still counted and the test for a cut-short entry still runs.
                if (c == QLatin1Char('#')) {
                    while (i < n && text[i] != QLatin1Char('\n'))
                        ++i;
                    if (i >= n)
                        break;
                }
                if (text[i] == QLatin1Char('\n')) {
                    ++line;
                    // A name in the first column starts the next entry: this one is cut short.
                    if (depth > 0 && i + 1 < n && IsNameChar(text[i + 1])) {
                        // Moves onto the name so that the main loop reads it as a new entry: a
                        // missing ")" costs one entry, not the rest of the file. Continuation
                        // lines must therefore be indented or begin with a character that cannot
                        // be part of a name, such as a parenthesis.
                        ++i;
                        break;
                    }
                }
                if (text[i] == QLatin1Char('('))
                    ++depth;
                else if (text[i] == QLatin1Char(')'))
                    --depth;
                if (!text[i].isSpace())
                    v += text[i];
                if (depth == 0) {
                    ++i;
                    break;
                }
            }
            Q_UNUSED(s);
            if (depth != 0) {
                err(entryLine, QStringLiteral("unbalanced parentheses in %1").arg(names.join(QLatin1Char(','))));
                ok = false;
            }
            value = v;
        } else {
            const int s = i;
            while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('#'))
                ++i;
            value = text.mid(s, i - s).trimmed();
            if (value.isEmpty()) {
                err(entryLine, QStringLiteral("no value for %1").arg(names.join(QLatin1Char(','))));
                ok = false;
            }
        }
        if (!ok)
            continue;
        if (names.size() == 1 && names.front().compare(QLatin1String("IFILE"), Qt::CaseInsensitive) == 0) {
            QString path = value;
            if (path.size() >= 2 && (path.startsWith(QLatin1Char('"')) || path.startsWith(QLatin1Char('\''))))
                path = path.mid(1, path.size() - 2);
            // A relative path is taken from the directory of the including file, not from the
            // working directory.
            if (QFileInfo(path).isRelative())
                path = QFileInfo(fileName).absoluteDir().filePath(path);
            if (includeDepth >= kMaxIncludeDepth)
                err(entryLine, QStringLiteral("includes nested too deeply: %1").arg(path));
            else {
                // Included entries go in at the place of the IFILE line and keep the included
                // file's name and their own line numbers. A file read at depth 8 can include no
                // further one.
                const auto inc = ReadTnsNamesFile(path, errors, includeDepth + 1, visited);
                out.insert(out.end(), inc.begin(), inc.end());
            }
            continue;
        }
        for (const QString &name : names)
            out.push_back({name, value, fileName, entryLine});
    }
    return out;
}

std::vector<TTnsEntry> TOraServerEnumerator::ReadTnsNamesFile(const QString &path, QStringList &errors, int includeDepth,
                                                               QStringList *visited)
{
    QStringList local;
    if (!visited)
        visited = &local;
    // The canonical path resolves links and "..", so a file reached by two different paths is
    // recognised as the same one. It is empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        errors << QStringLiteral("%1: file not found").arg(path);
        return {};
    }
    // Paths are not taken off the list after a file is done, so a second include is refused even
    // without a cycle, for example when two files each include a third.
    if (visited->contains(canonical)) {
        errors << QStringLiteral("%1: included more than once (cycle)").arg(path);
        return {};
    }
    visited->append(canonical);
    QFile f(canonical);
    if (f.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: cannot be read").arg(path);
        return {};
    }
    return ParseTnsNames(QString::fromUtf8(f.readAll()), canonical, errors, includeDepth, visited);
}

QStringList TOraServerEnumerator::GetServerList()
{
    m_errors.clear();
    QStringList names;
    if (m_direct)
        return names;
    const TOraHome *home = TOraHomes::FindHome(m_homeName.isEmpty() ? TOraHomes::DefaultHomeName() : m_homeName);
    if (home && home->IsEmbedded()) {
        if (auto driver = CreateDriver(home->DriverKind))
            names = driver->knownServers();
        // With no client installed, the aliases of the user's TNS files are offered as well:
        // the same files the TNS button edits.
        if (!ClientHomeExists())
            for (const QString &file : TnsFilesWithoutHome())
                for (const TTnsEntry &e : ReadTnsNamesFile(file, m_errors))
                    names << e.Alias;
    } else {
        // An unknown home name also ends up here, with home null and an empty path; aliases are
        // then still found if TNS_ADMIN is set.
        const QString dir = TnsAdminDir(home ? home->Path : QString());
        if (!dir.isEmpty()) {
            const QString file = QDir(dir).filePath(QStringLiteral("tnsnames.ora"));
            // A missing tnsnames.ora simply means no aliases; without this test ReadTnsNamesFile
            // would add a "file not found" error.
            if (QFileInfo::exists(file))
                for (const TTnsEntry &e : ReadTnsNamesFile(file, m_errors))
                    names << e.Alias;
        }
    }
    // Sorting and unique must use the same case rule, because unique removes only neighbours: ORCL
    // and orcl end up side by side and one stays. Which spelling stays is not fixed, since
    // std::sort does not keep the order of equal items.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                names.end());
    return names;
}

} // namespace oda
