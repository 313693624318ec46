// Workset files: the tabs of the data browser with their owner, table, filter, sort order and
// column layout as an XML file, and the folders and files last used per server and user.
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct TWorksetField
{
    // Each attribute as written; a missing one is nullopt (the entry is then skipped).
    std::optional<QString> Name, Visible, DisplayWidth;
};

struct TWorksetTable
{
    QString Owner, Name, Filter, OrderBy;
    bool IsTable = true;
    bool HasFields = false;
    std::vector<TWorksetField> Fields;
};

// One entry of a loaded file: a table, or the error that entry gave.
struct TWorksetEntry
{
    std::optional<TWorksetTable> Table;
    QString Error;
};

QByteArray WriteWorksetXml(const std::vector<TWorksetTable> &ATables);
// Only "table" children of the root are read. Raises EErrorMessage for a file that is not a
// well-formed workset; nothing is then read at all.
std::vector<TWorksetEntry> ReadWorksetXml(const QByteArray &AXml, const QString &AFileName);
// Writes the file atomically; raises EErrorMessage on failure, the old file staying as it was.
void SaveWorksetFile(const QString &AFileName, const std::vector<TWorksetTable> &ATables);
std::vector<TWorksetEntry> LoadWorksetFile(const QString &AFileName);
// The width of a field entry; raises EErrorMessage when the text is no decimal integer.
int WorksetFieldWidth(const QString &AText);

// Remembered places (settings store, form "frmDataContents").
QString WorksetFolder(const QString &AServer);
void StoreWorksetFolder(const QString &AServer, const QString &AFolder);
// The file last saved for user and server; empty when none.
QString WorksetFile(const QString &AUser, const QString &AServer);
void StoreWorksetFile(const QString &AUser, const QString &AServer, const QString &AFileName);
// The file name offered when nothing was saved yet: user "@" server ".xml", cleaned.
QString DefaultWorksetFileName(const QString &AUser, const QString &AServer);
