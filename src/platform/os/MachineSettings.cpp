/*
 * Looks up single values in an INI file that is opened afresh for each lookup. The public readers
 * pass section and name to one raw lookup, which yields text or nothing; they then turn "nothing"
 * into the caller's default. The file's path can be replaced at run time through a shared slot.
 */
#include "MachineSettings.h"

#include <QSettings>

namespace os {

namespace {

QString &overridePath()
{
    static QString path;
    return path;
}

std::optional<QString> readRaw(const QString &section, const QString &name)
{
    QSettings s(MachineSettingsFile(), QSettings::IniFormat);
    s.setFallbacksEnabled(false);
    // A file that cannot be read or parsed counts as holding no value.
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    // Sections and names are matched without regard to case, as the registry does.
    for (const QString &group : s.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        s.beginGroup(group);
        for (const QString &key : s.childKeys()) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                const QVariant v = s.value(key);
                // QSettings splits an unquoted "a,b" into a list; joining it gives the text "a,b"
                // again.
                return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
            }
        }
        // Groups nest, so this one must be closed before the next matching section is opened.
        s.endGroup();
    }
    return std::nullopt;
}

} // namespace

QString MachineSettingsFile()
{
    return overridePath().isEmpty() ? QStringLiteral("/etc/xdg/Brinvale/VornFree.conf") : overridePath();
}

void SetMachineSettingsFileForTesting(const QString &path)
{
    overridePath() = path;
}

bool ReadMachineBool(const QString &section, const QString &name, bool defaultValue)
{
    const auto raw = readRaw(section, name);
    if (!raw)
        return defaultValue;
    const QString v = raw->trimmed().toLower();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // Numbers are tried first: "2" and "-1" are true, "0" is false. " Yes " is trimmed and lowered
    // to "yes"; an empty or unknown word gives the default.
    if (ok)
        return n != 0;
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    return defaultValue;
}

QString ReadMachineString(const QString &section, const QString &name, const QString &defaultValue)
{
    // A value that is present but empty is returned as it is, not replaced by the default.
    return readRaw(section, name).value_or(defaultValue);
}

} // namespace os
