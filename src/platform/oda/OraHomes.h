// The list of Oracle homes a session can use: the embedded database's home always, and real
// client installations found through ORACLE_HOME, /etc/oratab, Instant Client folders and the
// instant-client path of the settings. A home names the driver that serves it.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace oda {

struct TOraHome
{
    QString Name;
    QString Path;          // the home folder (empty for the embedded home)
    QString ClientLibrary; // absolute path of the client library (empty for the embedded home)
    QString Version;       // client library version ("19.1"), "" when unknown
    QString DriverKind;    // "embedded" or "oci"
    bool IsEmbedded() const { return DriverKind == QLatin1String("embedded"); }
    // The home's network configuration folder (network/admin).
    QString NetworkAdminDir() const;
};

// Where homes are looked for; the defaults are the real system places.
struct TOraHomeSources
{
    QString oracleHomeEnv;       // value of ORACLE_HOME
    QString oratabPath = QStringLiteral("/etc/oratab");
    QStringList instantClientRoots{QStringLiteral("/usr/lib/oracle"), QStringLiteral("/opt/oracle"),
                                   QStringLiteral("/usr/local/oracle")};
    QString instantClientPath;   // from the settings
    static TOraHomeSources FromEnvironment(const QString &instantClientPath = QString());
};

class TOraHomes
{
public:
    static const QString &EmbeddedHomeName(); // "Embedded database"
    // Rebuilds the list (the embedded home first).
    static void Refresh(const TOraHomeSources &sources);
    static void Refresh() { Refresh(TOraHomeSources::FromEnvironment()); }
    static const std::vector<TOraHome> &Homes();
    static int Count() { return int(Homes().size()); }
    static const TOraHome *FindHome(const QString &name);
    // The home used when none is chosen: the ORACLE_HOME one when set, else the embedded home.
    static QString DefaultHomeName();
    // Driver kind and folder for a home name (empty name: the default home).
    static QString DriverKindOf(const QString &homeName);
    static QString PathOf(const QString &homeName);
    // The client library version a library file name tells ("libclntsh.so.19.1" gives "19.1").
    static QString VersionFromLibraryName(const QString &fileName);
    // The home as seen from one folder, or an empty Name when no client library is there.
    static TOraHome ProbeHome(const QString &folder, const QString &name = QString());
};

} // namespace oda
