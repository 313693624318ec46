#include "platform/oda/OraHomes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace oda {

namespace {
std::vector<TOraHome> &List()
{
    static std::vector<TOraHome> homes;
    return homes;
}
bool g_loaded = false;
QString g_default;

TOraHome EmbeddedHome()
{
    TOraHome h;
    h.Name = TOraHomes::EmbeddedHomeName();
    h.DriverKind = QStringLiteral("embedded");
    return h;
}
} // namespace

QString TOraHome::NetworkAdminDir() const
{
    if (Path.isEmpty())
        return {};
    // An Instant Client keeps network/admin below its own folder as well.
    return QDir(Path).filePath(QStringLiteral("network/admin"));
}

TOraHomeSources TOraHomeSources::FromEnvironment(const QString &instantClientPath)
{
    TOraHomeSources s;
    s.oracleHomeEnv = qEnvironmentVariable("ORACLE_HOME");
    s.instantClientPath = instantClientPath;
    return s;
}

const QString &TOraHomes::EmbeddedHomeName()
{
    static const QString name = QStringLiteral("Embedded database");
    return name;
}

QString TOraHomes::VersionFromLibraryName(const QString &fileName)
{
    static const QRegularExpression re(QStringLiteral("libclntsh\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    const auto m = re.match(QFileInfo(fileName).fileName());
    return m.hasMatch() ? m.captured(1) : QString();
}

TOraHome TOraHomes::ProbeHome(const QString &folder, const QString &name)
{
    TOraHome h;
    if (folder.isEmpty())
        return h;
    const QDir dir(folder);
    for (const QString &sub : {QStringLiteral("lib"), QStringLiteral(".")}) {
        const QDir libDir(dir.filePath(sub));
        QStringList libs = libDir.entryList({QStringLiteral("libclntsh.so*")}, QDir::Files | QDir::System, QDir::Name);
        if (libs.isEmpty())
            continue;
        // Prefer the versioned name: it tells the version.
        QString best = libs.first();
        for (const QString &l : libs)
            if (!VersionFromLibraryName(l).isEmpty())
                best = l;
        h.ClientLibrary = QFileInfo(libDir.filePath(best)).absoluteFilePath();
        h.Version = VersionFromLibraryName(best);
        if (h.Version.isEmpty()) {
            const QString target = QFileInfo(h.ClientLibrary).symLinkTarget();
            h.Version = VersionFromLibraryName(target);
        }
        break;
    }
    if (h.ClientLibrary.isEmpty())
        return {};
    h.Path = QFileInfo(folder).absoluteFilePath();
    h.Name = name.isEmpty() ? QFileInfo(h.Path).fileName() : name;
    h.DriverKind = QStringLiteral("oci");
    return h;
}

void TOraHomes::Refresh(const TOraHomeSources &src)
{
    std::vector<TOraHome> homes{EmbeddedHome()};
    g_default = EmbeddedHomeName();
    auto add = [&](TOraHome h) {
        if (h.Name.isEmpty() || h.Name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            return;
        for (const TOraHome &o : homes)
            if (o.Path == h.Path)
                return;
        QString base = h.Name;
        for (int n = 2; std::any_of(homes.begin(), homes.end(), [&](const TOraHome &o) { return o.Name == h.Name; }); ++n)
            h.Name = base + QStringLiteral(" (%1)").arg(n);
        homes.push_back(std::move(h));
    };
    if (!src.oracleHomeEnv.isEmpty()) {
        TOraHome h = ProbeHome(src.oracleHomeEnv);
        if (!h.Name.isEmpty()) {
            add(h);
            g_default = homes.back().Name;
        }
    }
    QFile oratab(src.oratabPath);
    if (!src.oratabPath.isEmpty() && oratab.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&oratab);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList parts = line.split(QLatin1Char(':'));
            if (parts.size() >= 2 && !parts[1].trimmed().isEmpty())
                add(ProbeHome(parts[1].trimmed()));
        }
    }
    for (const QString &root : src.instantClientRoots) {
        const QDir r(root);
        if (!r.exists())
            continue;
        for (const QString &e : r.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // /opt/oracle/instantclient_19_8 or /usr/lib/oracle/19.8/client64/lib
            add(ProbeHome(r.filePath(e)));
            const QDir ver(r.filePath(e));
            for (const QString &c : ver.entryList({QStringLiteral("client*")}, QDir::Dirs | QDir::NoDotAndDotDot))
                add(ProbeHome(ver.filePath(c), QStringLiteral("instantclient_") + e));
        }
    }
    if (!src.instantClientPath.isEmpty())
        add(ProbeHome(src.instantClientPath));
    List() = std::move(homes);
    g_loaded = true;
}

const std::vector<TOraHome> &TOraHomes::Homes()
{
    if (!g_loaded)
        Refresh();
    return List();
}

const TOraHome *TOraHomes::FindHome(const QString &name)
{
    for (const TOraHome &h : Homes())
        if (h.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &h;
    return nullptr;
}

QString TOraHomes::DefaultHomeName()
{
    Homes();
    return g_default;
}

QString TOraHomes::DriverKindOf(const QString &homeName)
{
    if (homeName.isEmpty() || homeName == EmbeddedHomeName()) {
        const TOraHome *h = FindHome(homeName.isEmpty() ? DefaultHomeName() : homeName);
        return h ? h->DriverKind : QStringLiteral("embedded");
    }
    const TOraHome *h = FindHome(homeName);
    return h ? h->DriverKind : QStringLiteral("oci");
}

QString TOraHomes::PathOf(const QString &homeName)
{
    const TOraHome *h = FindHome(homeName.isEmpty() ? DefaultHomeName() : homeName);
    return h ? h->Path : QString();
}

} // namespace oda
