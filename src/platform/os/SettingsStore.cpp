#include "SettingsStore.h"
#include "FileStamp.h"
#include "OsError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

const QString kOrganisation = QStringLiteral("Brinvale");
// Marks a key as existing even while it holds no values, as registry keys do. Real names can
// never encode to it because "@" is escaped.
const QString kKeyMarker = QStringLiteral("@");

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString())
            map.insert(it.key(), v.toString());
        else if (v.isDouble())
            map.insert(it.key(), static_cast<qint32>(v.toInteger()));
        else if (v.isBool())
            map.insert(it.key(), v.toBool());
        else
            return false;
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject obj;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &v = it.value();
        switch (v.typeId()) {
        case QMetaType::Bool: obj.insert(it.key(), v.toBool()); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            obj.insert(it.key(), static_cast<qint64>(static_cast<qint32>(v.toLongLong())));
            break;
        default: obj.insert(it.key(), v.toString()); break;
        }
    }
    return device.write(QJsonDocument(obj).toJson(QJsonDocument::Indented)) >= 0;
}

// QSettings takes "/" (and on some formats "\") as separators; escape them and the few
// characters we reserve so that every name survives as one key component.
QString encodeName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("%");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        switch (c.unicode()) {
        case '%': out += QLatin1String("%25"); break;
        case '/': out += QLatin1String("%2F"); break;
        case '\\': out += QLatin1String("%5C"); break;
        case '@': out += QLatin1String("%40"); break;
        default: out += c;
        }
    }
    return out;
}

QString decodeName(const QString &enc)
{
    if (enc == QLatin1String("%"))
        return QString();
    QString out;
    out.reserve(enc.size());
    for (qsizetype i = 0; i < enc.size(); ++i) {
        if (enc[i] == QLatin1Char('%') && i + 2 < enc.size()) {
            bool ok = false;
            const int code = enc.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += enc[i];
    }
    return out;
}

std::unique_ptr<QSettings> open(const QString &application)
{
    auto s = std::make_unique<QSettings>(SettingsStore::Format(), QSettings::UserScope, kOrganisation,
                                         application);
    s->setFallbacksEnabled(false);
    return s;
}

// One reader per store, kept while its file stays the same. Opening a QSettings costs several
// file checks and time-zone conversions, and the start reads hundreds of values; one stat
// tells whether the kept reader still shows the file.
struct Reader
{
    QString application;
    QByteArray fileName;
    FileStamp stamp;
    std::unique_ptr<QSettings> settings;
    bool seenInSnapshot = false; // the stamp was checked while the current snapshot lives
};

QMutex g_readersMutex;
std::vector<Reader> g_readers;
int g_snapshots = 0; // live read snapshots; guarded by g_readersMutex

// An open write batch of one store: its writer holds the pending values until the last one ends.
struct Batch
{
    QString application;
    int depth = 0;
    std::unique_ptr<QSettings> settings; // made at the first write
    bool dirty = false;
};
std::vector<Batch> g_batches; // guarded by g_readersMutex

Batch *batchOf(const QString &application)
{
    auto it = std::find_if(g_batches.begin(), g_batches.end(),
                           [&](const Batch &b) { return b.application == application; });
    return it == g_batches.end() ? nullptr : &*it;
}

void dropReaders()
{
    const QMutexLocker lock(&g_readersMutex);
    g_readers.clear();
}

// Runs fn with a reader of the store that shows the file as it is now.
template <class Fn> auto withReader(const QString &application, Fn &&fn)
{
    const QMutexLocker lock(&g_readersMutex);
    if (Batch *b = batchOf(application); b && b->settings)
        return fn(*b->settings);
    auto it = std::find_if(g_readers.begin(), g_readers.end(),
                           [&](const Reader &r) { return r.application == application; });
    if (it == g_readers.end()) {
        Reader r;
        r.application = application;
        r.fileName = QFile::encodeName(open(application)->fileName());
        g_readers.push_back(std::move(r));
        it = g_readers.end() - 1;
    }
    if (g_snapshots > 0 && it->settings && it->seenInSnapshot)
        return fn(*it->settings);
    const FileStamp now = FileStamp::of(it->fileName);
    it->seenInSnapshot = g_snapshots > 0;
    if (!it->settings || !(now == it->stamp)) {
        // The old reader lets go of its parse first; the stamp is taken before the new one reads,
        // so that a change in between shows at the next use.
        it->settings.reset();
        it->stamp = now;
        it->settings = open(application);
    }
    return fn(*it->settings);
}

// The encoded group path of an existing key, matched without regard to case.
std::optional<QString> resolveKey(QSettings &s, const QStringList &key)
{
    // Names are mostly asked for in the case they were written in: every key carries its marker,
    // so one lookup finds it without listing the groups level by level.
    if (!key.isEmpty()) {
        QString exact;
        for (const QString &part : key)
            exact += (exact.isEmpty() ? QString() : QStringLiteral("/")) + encodeName(part);
        if (s.contains(exact + QLatin1Char('/') + kKeyMarker))
            return exact;
    }
    QString path;
    for (const QString &part : key) {
        s.beginGroup(path);
        const QStringList groups = s.childGroups();
        s.endGroup();
        std::optional<QString> found;
        for (const QString &g : groups) {
            if (decodeName(g).compare(part, Qt::CaseInsensitive) == 0) {
                found = g;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        path = path.isEmpty() ? *found : path + QLatin1Char('/') + *found;
    }
    return path;
}

// The encoded path of a key, existing parts in their stored case, new parts as given.
QString keyPathForWrite(QSettings &s, const QStringList &key)
{
    QString path;
    bool existing = true;
    for (const QString &part : key) {
        QString comp = encodeName(part);
        if (existing) {
            s.beginGroup(path);
            const QStringList groups = s.childGroups();
            s.endGroup();
            existing = false;
            for (const QString &g : groups) {
                if (decodeName(g).compare(part, Qt::CaseInsensitive) == 0) {
                    comp = g;
                    existing = true;
                    break;
                }
            }
        }
        path = path.isEmpty() ? comp : path + QLatin1Char('/') + comp;
    }
    return path;
}

std::optional<QString> resolveValue(QSettings &s, const QString &group, const QString &name)
{
    const QString exact = group + QLatin1Char('/') + encodeName(name);
    if (s.contains(exact))
        return exact;
    s.beginGroup(group);
    const QStringList keys = s.childKeys();
    s.endGroup();
    for (const QString &k : keys) {
        if (k != kKeyMarker && decodeName(k).compare(name, Qt::CaseInsensitive) == 0)
            return group + QLatin1Char('/') + k;
    }
    return std::nullopt;
}

// The value of a name in a group, matched without regard to case; invalid when missing. The
// name is mostly asked for in the case it was written in: one lookup then.
QVariant valueOf(QSettings &s, const QString &group, const QString &name)
{
    const QVariant exact = s.value(group + QLatin1Char('/') + encodeName(name));
    if (exact.isValid())
        return exact;
    const auto full = resolveValue(s, group, name);
    return full ? s.value(*full) : QVariant();
}

// The store file and its folder are private to the user: 0700 folder, 0600 file.
bool preparePrivateFile(const QString &fileName)
{
    const QString dir = QFileInfo(fileName).absolutePath();
    if (!QFileInfo::exists(dir)) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool syncNow(QSettings &s)
{
    s.sync();
    dropReaders();
    // QSaveFile keeps the rights of the file it replaces; make sure all the same.
    ::chmod(QFile::encodeName(s.fileName()).constData(), 0600);
    return s.status() == QSettings::NoError;
}

// QSettings keeps a parsed copy per file that survives a failed parse, so check the file itself.
bool fileParses(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QSettings::SettingsMap map;
    return readJson(f, map);
}

std::unique_ptr<QSettings> openFileForWrite(const QString &application)
{
    QString fileName;
    {
        QSettings probe(SettingsStore::Format(), QSettings::UserScope, kOrganisation, application);
        fileName = probe.fileName();
    }
    if (!preparePrivateFile(fileName))
        return nullptr;
    // A file that does not parse is never replaced by what little we would write into it.
    if (!fileParses(fileName))
        return nullptr;
    auto s = open(application);
    if (s->status() != QSettings::NoError || !s->isWritable())
        return nullptr;
    return s;
}

// The store's writer: the open batch's, or one of its own that syncs at once.
class Writer
{
public:
    explicit Writer(const QString &application) : m_application(application)
    {
        const QMutexLocker lock(&g_readersMutex);
        if (Batch *b = batchOf(application)) {
            if (!b->settings)
                b->settings = openFileForWrite(application);
            m_batched = true;
            m_settings = b->settings.get();
            return;
        }
        m_own = openFileForWrite(application);
        m_settings = m_own.get();
    }
    explicit operator bool() const { return m_settings != nullptr; }
    QSettings &operator*() const { return *m_settings; }
    QSettings *operator->() const { return m_settings; }
    // The change is on its way: at once, or when the batch ends.
    bool Sync()
    {
        if (!m_batched)
            return syncNow(*m_settings);
        const QMutexLocker lock(&g_readersMutex);
        if (Batch *b = batchOf(m_application))
            b->dirty = true;
        return m_settings->status() == QSettings::NoError;
    }

private:
    QString m_application;
    std::unique_ptr<QSettings> m_own;
    QSettings *m_settings = nullptr;
    bool m_batched = false;
};

void createMarkers(QSettings &s, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QString p;
    for (const QString &part : parts) {
        p = p.isEmpty() ? part : p + QLatin1Char('/') + part;
        const QString marker = p + QLatin1Char('/') + kKeyMarker;
        if (!s.contains(marker))
            s.setValue(marker, true);
    }
}

QString invalidType(const QString &name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

} // namespace

SettingsStore::SettingsStore(const QString &application) : m_application(application) {}

QSettings::Format SettingsStore::Format()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString SettingsStore::FileName() const
{
    return withReader(m_application, [](QSettings &s) { return s.fileName(); });
}

void SettingsStore::SetUserPath(const QString &path)
{
    QSettings::setPath(Format(), QSettings::UserScope, path);
    dropReaders();
}

QString SettingsStore::SetAsideDamagedFile()
{
    const QString fileName = FileName();
    if (!QFileInfo(fileName).isFile() || fileParses(fileName))
        return QString();
    const QString backup = fileName + QStringLiteral(".damaged-") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    if (!QFile::rename(fileName, backup))
        throw EOSError(
            QStringLiteral("The settings file \"%1\" is damaged and could not be set aside.").arg(fileName),
            errno);
    // QSettings keeps what it parsed per file name: drop that, so that the next reader starts empty.
    dropReaders();
    open(m_application)->sync();
    return backup;
}

bool SettingsStore::KeyExists(const QStringList &key) const
{
    return withReader(m_application, [&](QSettings &s) { return resolveKey(s, key).has_value(); });
}

bool SettingsStore::CreateKey(const QStringList &key)
{
    if (key.isEmpty())
        return true;
    if (KeyExists(key))
        return true;
    Writer s(m_application);
    if (!s)
        return false;
    createMarkers(*s, keyPathForWrite(*s, key));
    return s.Sync();
}

bool SettingsStore::DeleteKey(const QStringList &key)
{
    const auto path = withReader(m_application, [&](QSettings &s) { return resolveKey(s, key); });
    if (!path)
        return true;
    Writer s(m_application);
    if (!s)
        return false;
    if (key.isEmpty()) {
        s->clear();
    } else {
        s->remove(*path);
    }
    return s.Sync();
}

bool SettingsStore::ValueExists(const QStringList &key, const QString &name) const
{
    return withReader(m_application, [&](QSettings &s) {
        const auto path = resolveKey(s, key);
        return path && resolveValue(s, *path, name).has_value();
    });
}

namespace {
// The stored value, or an invalid one when the key or the value is missing.
QVariant readValue(const QString &application, const QStringList &key, const QString &name)
{
    return withReader(application, [&](QSettings &s) {
        const auto path = resolveKey(s, key);
        return path ? valueOf(s, *path, name) : QVariant();
    });
}
} // namespace

std::optional<QString> SettingsStore::ReadString(const QStringList &key, const QString &name) const
{
    const QVariant v = readValue(m_application, key, name);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw ERegistryException(invalidType(name));
    return v.toString();
}

QVariant SettingsStore::ReadValue(const QStringList &key, const QString &name) const
{
    return readValue(m_application, key, name);
}

std::optional<qint32> SettingsStore::ReadInteger(const QStringList &key, const QString &name) const
{
    const QVariant v = readValue(m_application, key, name);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() != QMetaType::Int)
        throw ERegistryException(invalidType(name));
    return v.toInt();
}

bool SettingsStore::Holds(const QStringList &key, const QString &name, const QVariant &value) const
{
    return withReader(m_application, [&](QSettings &r) {
        if (r.status() != QSettings::NoError)
            return false;
        const auto path = resolveKey(r, key);
        const QVariant old = path ? valueOf(r, *path, name) : QVariant();
        return old.isValid() && old.typeId() == value.typeId() && old == value;
    });
}

void SettingsStore::writeValue(const QStringList &key, const QString &name, const QVariant &value)
{
    // Writing what the store already holds changes nothing: the file is left as it is, so
    // that a start and close with no change touch no file.
    if (Holds(key, name, value))
        return;
    Writer s(m_application);
    if (!s)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    const QString path = keyPathForWrite(*s, key);
    createMarkers(*s, path);
    const QString full = resolveValue(*s, path, name).value_or(path + QLatin1Char('/') + encodeName(name));
    s->setValue(full, value);
    if (!s.Sync())
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void SettingsStore::WriteString(const QStringList &key, const QString &name, const QString &value)
{
    writeValue(key, name, QVariant(value));
}

void SettingsStore::WriteInteger(const QStringList &key, const QString &name, qint32 value)
{
    writeValue(key, name, QVariant(value));
}

bool SettingsStore::DeleteValue(const QStringList &key, const QString &name)
{
    std::optional<QString> full;
    const bool keyFound = withReader(m_application, [&](QSettings &s) {
        const auto path = resolveKey(s, key);
        if (path)
            full = resolveValue(s, *path, name);
        return path.has_value();
    });
    if (!keyFound)
        return false;
    if (!full)
        return true;
    Writer s(m_application);
    if (!s)
        return false;
    s->remove(*full);
    return s.Sync();
}

QStringList SettingsStore::ValueNames(const QStringList &key) const
{
    return withReader(m_application, [&](QSettings &s) {
        const auto path = resolveKey(s, key);
        QStringList names;
        if (!path)
            return names;
        s.beginGroup(*path);
        const QStringList keys = s.childKeys();
        s.endGroup();
        for (const QString &k : keys)
            if (k != kKeyMarker)
                names << decodeName(k);
        return names;
    });
}

QStringList SettingsStore::KeyNames(const QStringList &key) const
{
    return withReader(m_application, [&](QSettings &s) {
        const auto path = resolveKey(s, key);
        QStringList names;
        if (!path)
            return names;
        s.beginGroup(*path);
        const QStringList groups = s.childGroups();
        s.endGroup();
        for (const QString &g : groups)
            names << decodeName(g);
        return names;
    });
}

SettingsStore::ReadSnapshot::ReadSnapshot()
{
    const QMutexLocker lock(&g_readersMutex);
    ++g_snapshots;
}

SettingsStore::ReadSnapshot::~ReadSnapshot()
{
    const QMutexLocker lock(&g_readersMutex);
    if (--g_snapshots == 0)
        for (Reader &r : g_readers)
            r.seenInSnapshot = false;
}

SettingsStore::WriteBatch::WriteBatch(const QString &application) : m_application(application)
{
    const QMutexLocker lock(&g_readersMutex);
    if (Batch *b = batchOf(application)) {
        ++b->depth;
        return;
    }
    g_batches.push_back(Batch{application, 1, nullptr, false});
}

SettingsStore::WriteBatch::~WriteBatch()
{
    try {
        Commit();
    } catch (const ERegistryException &) {
        // left by an exception already on its way, or by a caller that does not ask
    }
}

void SettingsStore::WriteBatch::Commit()
{
    if (!m_open)
        return;
    m_open = false;
    std::unique_ptr<QSettings> settings;
    bool dirty = false;
    {
        const QMutexLocker lock(&g_readersMutex);
        auto it = std::find_if(g_batches.begin(), g_batches.end(),
                               [&](const Batch &b) { return b.application == m_application; });
        if (it == g_batches.end())
            return;
        if (--it->depth > 0)
            return;
        settings = std::move(it->settings);
        dirty = it->dirty;
        g_batches.erase(it);
    }
    if (settings && dirty && !syncNow(*settings))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(settings->fileName()));
}

} // namespace os
