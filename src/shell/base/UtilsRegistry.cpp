#include "shell/base/UtilsRegistry.h"
#include "shell/base/UtilsBasics.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/System.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

QString AppDataFolder;
QString CommonAppDataFolder;
QString LocalAppDataFolder;

void InitSpecialFolders()
{
    AppDataFolder = os::UserAppDataFolder();
    CommonAppDataFolder = os::CommonAppDataFolder();
    LocalAppDataFolder = os::LocalAppDataFolder();
}

namespace {

const QString kStore12 = QStringLiteral("12");
const QString kStore11 = QStringLiteral("11");

// Key names below the store root: Forms, the form, and the section's own key names (a "\" in a
// section names a deeper key, as in the registry).
QStringList keyOf(const QString &AForm, const QString &ASection)
{
    QStringList key{QStringLiteral("Forms")};
    key += AForm.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!ASection.isEmpty())
        key += ASection.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return key;
}

QString keyText(const QString &version, const QString &AForm, const QString &ASection)
{
    QString text = QStringLiteral("\\Software\\Brinvale\\") + version + QStringLiteral("\\Forms\\") + AForm;
    if (!ASection.isEmpty())
        text += QLatin1Char('\\') + ASection;
    return text;
}

// Names of blanks and control characters only are not used.
bool usableName(const QString &AName)
{
    for (QChar c : AName)
        if (c.unicode() > 32)
            return true;
    return false;
}

// A value found with the wrong type, and the default its reader used instead.
struct TBadValue
{
    QString file; // of the store it was found in
    QStringList key;
    QString name;
    QVariant usedDefault;
};

QList<TBadValue> &badValues()
{
    static QList<TBadValue> list;
    return list;
}

std::function<void(const QString &)> &badValueReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

qsizetype findBadValue(const QString &version, const QStringList &key, const QString &name)
{
    const QList<TBadValue> &list = badValues();
    if (list.isEmpty())
        return -1;
    const QString file = os::SettingsStore(version).FileName();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].file == file && list[i].name.compare(name, Qt::CaseInsensitive) == 0
            && list[i].key.join(QLatin1Char('\\')).compare(key.join(QLatin1Char('\\')), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString shownValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.canConvert<QString>() && !v.toString().isEmpty())
        return v.toString();
    return QStringLiteral("a value of type ") + QString::fromLatin1(v.typeName());
}

// Notes the bad value once and gives the default back.
template <typename T>
T badValue(const QString &version, const QString &AForm, const QString &ASection, const QString &AName,
           const T &ADefault, const QString &AExpected)
{
    const QStringList key = keyOf(AForm, ASection);
    if (findBadValue(version, key, AName) >= 0)
        return ADefault;
    os::SettingsStore store(version);
    badValues().append({store.FileName(), key, AName, QVariant::fromValue(ADefault)});
    const QString message =
        QStringLiteral("The settings file \"%1\" holds %2 for \"%3\" under %4, where %5 was expected. The "
                       "default (%6) is used; the file keeps the value until the option is changed.")
            .arg(store.FileName(), shownValue(store.ReadValue(key, AName)), AName, keyText(version, AForm, ASection),
                 AExpected, shownValue(QVariant::fromValue(ADefault)));
    if (badValueReporter())
        badValueReporter()(message);
    else
        qWarning("%s", qPrintable(message));
    return ADefault;
}

// True when the write would only put the default of a bad value in its place: the program
// writing back what it read changes nothing the user chose, so the stored text stays.
bool keepsBadValue(const QString &version, const QString &AForm, const QString &ASection, const QString &AName,
                   const QVariant &AValue)
{
    const qsizetype i = findBadValue(version, keyOf(AForm, ASection), AName);
    if (i < 0)
        return false;
    if (badValues()[i].usedDefault == AValue)
        return true;
    badValues().removeAt(i);
    return false;
}

QString readString(const QString &version, const QString &AForm, const QString &ASection, const QString &AName,
                   const QString &ADefault)
{
    if (!usableName(AName))
        return ADefault;
    std::optional<QString> v;
    try {
        v = os::SettingsStore(version).ReadString(keyOf(AForm, ASection), AName);
    } catch (const os::ERegistryException &) {
        return badValue(version, AForm, ASection, AName, ADefault, QStringLiteral("a text"));
    }
    return v && !v->isEmpty() ? *v : ADefault;
}

void openForWrite(os::SettingsStore &store, const QString &AForm, const QString &ASection)
{
    if (!store.CreateKey(keyOf(AForm, ASection)))
        throw EErrorMessage(QStringLiteral("Could not open registry path \r\n") + RegistryKeyText(AForm, ASection));
}

void listNames(const QString &version, const QString &AForm, const QString &ASection, QStringList &AList)
{
    AList.clear();
    AList = os::SettingsStore(version).ValueNames(keyOf(AForm, ASection));
}

QString envValue(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString normalisedEntry(const QString &entry)
{
    if (entry.isEmpty())
        return entry;
    return QDir::cleanPath(entry);
}

} // namespace

QString RegistryKeyText(const QString &AForm, const QString &ASection)
{
    return keyText(kStore12, AForm, ASection);
}

void WriteStringParToReg(const QString &AForm, const QString &ASection, const QString &AName, const QString &AValue)
{
    if (!usableName(AName) || keepsBadValue(kStore12, AForm, ASection, AName, QVariant(AValue)))
        return;
    os::SettingsStore store(kStore12);
    // The value already there needs no key made: a start writes back most of what it read.
    if (store.Holds(keyOf(AForm, ASection), AName, QVariant(AValue)))
        return;
    openForWrite(store, AForm, ASection);
    store.WriteString(keyOf(AForm, ASection), AName, AValue);
}

QString ReadStringParFromReg(const QString &AForm, const QString &ASection, const QString &AName,
                             const QString &ADefault)
{
    return readString(kStore12, AForm, ASection, AName, ADefault);
}

QString ReadStringParFromRegV11(const QString &AForm, const QString &ASection, const QString &AName,
                                const QString &ADefault)
{
    return readString(kStore11, AForm, ASection, AName, ADefault);
}

void WriteIntegerParToReg(const QString &AForm, const QString &ASection, const QString &AName, qint32 AValue)
{
    if (!usableName(AName) || keepsBadValue(kStore12, AForm, ASection, AName, QVariant(AValue)))
        return;
    os::SettingsStore store(kStore12);
    if (store.Holds(keyOf(AForm, ASection), AName, QVariant(AValue)))
        return;
    openForWrite(store, AForm, ASection);
    store.WriteInteger(keyOf(AForm, ASection), AName, AValue);
}

namespace {
qint32 readInteger(const QString &AForm, const QString &ASection, const QString &AName, qint32 ADefault,
                   const QString &AExpected)
{
    if (!usableName(AName))
        return ADefault;
    try {
        return os::SettingsStore(kStore12).ReadInteger(keyOf(AForm, ASection), AName).value_or(ADefault);
    } catch (const os::ERegistryException &) {
        return badValue(kStore12, AForm, ASection, AName, ADefault, AExpected);
    }
}
} // namespace

qint32 ReadIntegerParFromReg(const QString &AForm, const QString &ASection, const QString &AName, qint32 ADefault)
{
    return readInteger(AForm, ASection, AName, ADefault, QStringLiteral("a whole number"));
}

void SetBadSettingReporter(std::function<void(const QString &AMessage)> AReporter)
{
    badValueReporter() = std::move(AReporter);
}

void WriteBoolParToReg(const QString &AForm, const QString &ASection, const QString &AName, bool AValue)
{
    WriteIntegerParToReg(AForm, ASection, AName, AValue ? 1 : 0);
}

bool ReadBoolParFromReg(const QString &AForm, const QString &ASection, const QString &AName, bool ADefault)
{
    return readInteger(AForm, ASection, AName, ADefault ? 1 : 0, QStringLiteral("the number 0 or 1 (off or on)")) != 0;
}

void DeleteSectionFromReg(const QString &AForm, const QString &ASection)
{
    os::SettingsStore store(kStore12);
    const QStringList key = keyOf(AForm, ASection);
    if (store.KeyExists(key) && !store.DeleteKey(key))
        throw EErrorMessage(QStringLiteral("Could not delete registry path \r\n") + RegistryKeyText(AForm, ASection));
}

void DeleteParFromReg(const QString &AForm, const QString &ASection, const QString &AName)
{
    os::SettingsStore store(kStore12);
    const QStringList key = keyOf(AForm, ASection);
    if (!store.KeyExists(key) || !store.DeleteValue(key, AName))
        throw EErrorMessage(QStringLiteral("Could not open registry path \r\n") + RegistryKeyText(AForm, ASection));
}

void GetParNamesFromReg(const QString &AForm, const QString &ASection, QStringList &AList)
{
    listNames(kStore12, AForm, ASection, AList);
}

void GetParNamesFromRegV11(const QString &AForm, const QString &ASection, QStringList &AList)
{
    listNames(kStore11, AForm, ASection, AList);
}

void SplitNlsLang(const QString &AText, NlsLangParts &AParts)
{
    QString rest = AText;
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        AParts.CharacterSet = rest.mid(dot + 1);
        rest.truncate(dot);
    }
    const qsizetype us = rest.indexOf(QLatin1Char('_'));
    if (us >= 0) {
        AParts.Language = rest.left(us);
        AParts.Territory = rest.mid(us + 1);
    } else {
        AParts.Language = rest;
        AParts.Territory.clear();
    }
}

QString GetEnvNlsLang()
{
    return envValue("NLS_LANG");
}

QString GetHomeNlsLang(const TOracleHomeDesc *AHome)
{
    // Homes on Windows point into the machine's registry through BIN\oracle.key; there is no
    // such place here, so a home contributes nothing beyond the environment.
    Q_UNUSED(AHome);
    return QString();
}

QString GetEffectiveNlsLang(const TOracleHomeDesc *AHome)
{
    if (!AHome)
        return QString();
    NlsLangParts home, env;
    SplitNlsLang(GetHomeNlsLang(AHome), home);
    SplitNlsLang(GetEnvNlsLang(), env);
    const auto pick = [](const QString &e, const QString &h) { return e.isEmpty() ? h : e; };
    return pick(env.Language, home.Language) + QLatin1Char('_') + pick(env.Territory, home.Territory)
           + QLatin1Char('.') + pick(env.CharacterSet, home.CharacterSet);
}

void AddHomeBinToPath(const TOracleHomeDesc *AHome)
{
    if (!AHome || AHome->Path.isEmpty())
        return;
    const QString bin = normalisedEntry(AHome->Path + QStringLiteral("/bin"));
    const QStringList entries = envValue("PATH").split(QLatin1Char(':'));
    if (!entries.isEmpty() && normalisedEntry(entries.first()) == bin) {
        bool elsewhere = false;
        for (qsizetype i = 1; i < entries.size(); ++i)
            elsewhere = elsewhere || normalisedEntry(entries[i]) == bin;
        if (!elsewhere)
            return;
    }
    QStringList out{bin};
    for (const QString &e : entries)
        if (normalisedEntry(e) != bin)
            out << e;
    // An unset PATH leaves no empty entry behind (an empty entry would mean the current folder).
    if (out.size() == 2 && out[1].isEmpty() && qgetenv("PATH").isEmpty())
        out.removeLast();
    qputenv("PATH", out.join(QLatin1Char(':')).toLocal8Bit());
}

void AddFolderToPath(const QString &AFolder)
{
    if (AFolder.isEmpty() || !QFileInfo(AFolder).isDir())
        return;
    const QString folder = normalisedEntry(AFolder);
    const QString path = envValue("PATH");
    const QStringList entries = path.split(QLatin1Char(':'));
    for (const QString &e : entries)
        if (normalisedEntry(e) == folder)
            return;
    const QString updated = path.isEmpty() ? AFolder : path + QLatin1Char(':') + AFolder;
    qputenv("PATH", updated.toLocal8Bit());
}

int OciVersionNumberFromText(const QString &AVersion)
{
    static const int weights[] = {100, 10, 1};
    int result = 0;
    QString rest = AVersion;
    for (int w : weights) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        bool ok = false;
        const int n = rest.left(dot).toInt(&ok);
        if (!ok)
            throw os::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(rest.left(dot)));
        result += w * n;
        rest = rest.mid(dot + 1);
    }
    return result;
}

int GetOciVersionNumber(const TOracleHomeDesc *AHome)
{
    if (!AHome || AHome->OciLibrary.isEmpty() || !QFileInfo::exists(AHome->OciLibrary))
        return 0;
    return OciVersionNumberFromText(os::LibraryFileVersion(AHome->OciLibrary));
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

int GetGdiProcessHandleQuota()
{
    return 0;
}
