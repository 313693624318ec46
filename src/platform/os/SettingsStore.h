// The per-user settings store: a registry-like tree of keys and typed values kept in one file
// per program version through QSettings (organisation "Brinvale", application "12").
// Registry semantics: key and value names are matched without regard to letter case but keep
// the case they were created with, any character (also "/" and "\") may stand in a value name,
// and strings and 32-bit integers are distinct types.
#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace os {

class SettingsStore
{
public:
    // application is the version folder of the store: "12" for this program, "11" for the
    // previous major version that the migration readers look at.
    explicit SettingsStore(const QString &application = QStringLiteral("12"));

    // The QSettings format of every store file (typed values in JSON).
    static QSettings::Format Format();
    // Points the user store at a folder (tests and benchmarks): QSettings::setPath, and the kept
    // readers go, since they know the old file.
    static void SetUserPath(const QString &path);
    QString FileName() const;
    // When the store's file exists but does not parse, it is renamed to "<file>.damaged-<time>"
    // so that the program starts with defaults and the user keeps the old file; the backup's name,
    // or empty when the file was sound or missing. Throws EOSError when it cannot be set aside.
    QString SetAsideDamagedFile();

    // A key is the list of key names below the store root, e.g. {"Forms", "frmMain", "MsgDialogs"}.
    bool KeyExists(const QStringList &key) const;
    // Creates the key and every key above it; false when the store cannot be written.
    bool CreateKey(const QStringList &key);
    // Deletes the key with everything below it; true when it is gone (also when it never was).
    bool DeleteKey(const QStringList &key);

    bool ValueExists(const QStringList &key, const QString &name) const;
    // nullopt when the key or the value is missing; ERegistryException when the stored value
    // has the other type ("Invalid data type for '<name>'").
    std::optional<QString> ReadString(const QStringList &key, const QString &name) const;
    std::optional<qint32> ReadInteger(const QStringList &key, const QString &name) const;
    // The stored value whatever its type; invalid when the key or the value is missing.
    QVariant ReadValue(const QStringList &key, const QString &name) const;
    // Write into an existing or new key; ERegistryException "Failed to set data for '<name>'"
    // when the store cannot be written.
    void WriteString(const QStringList &key, const QString &name, const QString &value);
    void WriteInteger(const QStringList &key, const QString &name, qint32 value);
    // True when the key holds the value already, with that type: a write of it would change nothing.
    bool Holds(const QStringList &key, const QString &name, const QVariant &value) const;
    // Deletes one value; false when the key does not exist or the store cannot be written.
    bool DeleteValue(const QStringList &key, const QString &name);

    // Names as they were first written; empty when the key does not exist.
    QStringList ValueNames(const QStringList &key) const;
    QStringList KeyNames(const QStringList &key) const;

    // Writes made while a batch lives reach the file together when the outermost batch ends:
    // one rewrite (and one sync) instead of one per value. Reads in between see the pending
    // values. Commit ends the batch; ERegistryException "Failed to set data for '<file>'" when the
    // file could not be written (the destructor commits too, without a word).
    class WriteBatch
    {
    public:
        explicit WriteBatch(const QString &application = QStringLiteral("12"));
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;
        void Commit();

    private:
        QString m_application;
        bool m_open = true;
    };

    // Reads made while a snapshot lives see the file as the first of them found it: one look at
    // the file instead of one per read (the start reads hundreds of values). A change by another
    // process shows at the first read after the outermost snapshot ends; the store's own writes
    // show at once.
    class ReadSnapshot
    {
    public:
        ReadSnapshot();
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot &) = delete;
        ReadSnapshot &operator=(const ReadSnapshot &) = delete;
    };

private:
    void writeValue(const QStringList &key, const QString &name, const QVariant &value);
    QString m_application;
};

} // namespace os
