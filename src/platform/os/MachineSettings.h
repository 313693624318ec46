// Values an administrator sets for every user of the machine (such as the restriction
// "cannot reconnect"). Read-only, and read only from the system-wide file, never from the
// user's own store.
#pragma once
#include <QString>

namespace os {

// "/etc/xdg/Brinvale/VornFree.conf": INI sections and values, e.g.
//   [Restrictions]
//   cannot reconnect=1
QString MachineSettingsFile();
// Tests point the reader at a fixture; an empty path restores the system file.
void SetMachineSettingsFileForTesting(const QString &path);

// A missing file, section or value gives the default. Booleans accept 1/0, true/false, yes/no.
bool ReadMachineBool(const QString &section, const QString &name, bool defaultValue);
QString ReadMachineString(const QString &section, const QString &name, const QString &defaultValue);

} // namespace os
