// TOraServerEnumerator: the TNS aliases an Oracle home knows, read from its tnsnames.ora
// (TNS_ADMIN first, else the home's network/admin), following IFILE includes; for the embedded
// home, the embedded databases. A malformed file gives the entries read so far and errors.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace oda {

struct TTnsEntry
{
    QString Alias;      // as written (the server matches it without regard to case)
    QString Descriptor; // the value: "(DESCRIPTION=...)" or a plain text
    QString File;
    int Line = 0;       // 1-based line of the alias
};

class TOraServerEnumerator
{
public:
    const QString &HomeName() const { return m_homeName; }
    void SetHomeName(const QString &name) { m_homeName = name; }
    // Direct mode: no client files are read (nothing to enumerate).
    bool Direct() const { return m_direct; }
    void SetDirect(bool on) { m_direct = on; }

    // The alias names, sorted without regard to case and without duplicates.
    QStringList GetServerList();
    // Problems met by the last GetServerList (unreadable files, malformed entries).
    const QStringList &Errors() const { return m_errors; }

    // The folder of the network configuration: $TNS_ADMIN, else <home>/network/admin.
    static QString TnsAdminDir(const QString &homePath);
    // Without a client home, the files Oracle's client reads in its order: the user's
    // ~/.tnsnames.ora, then $TNS_ADMIN/tnsnames.ora; only those that exist.
    static QStringList TnsFilesWithoutHome();
    // True when a client home (not the embedded one) is known.
    static bool ClientHomeExists();
    // Parses one file's text; includes are resolved relative to baseDir.
    static std::vector<TTnsEntry> ParseTnsNames(const QString &text, const QString &fileName, QStringList &errors,
                                                int includeDepth = 0, QStringList *visited = nullptr);
    static std::vector<TTnsEntry> ReadTnsNamesFile(const QString &path, QStringList &errors, int includeDepth = 0,
                                                   QStringList *visited = nullptr);

private:
    QString m_homeName;
    bool m_direct = false;
    QStringList m_errors;
};

} // namespace oda
