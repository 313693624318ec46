// Where the program keeps its files: the application-data folders of the desktop and a
// private per-user temporary folder.
#pragma once
#include <QString>

namespace os {

// The user's data folder (XDG data home), the user's local data folder (the same folder: the
// desktop has no roaming profiles) and the machine-wide data folder. No trailing delimiter.
QString UserAppDataFolder();
QString LocalAppDataFolder();
QString CommonAppDataFolder();

// A folder only this user can enter (0700), created on first use below the user's cache
// folder, so that exports and "show with" files never land in the shared /tmp. Empty when it
// cannot be created. No trailing delimiter.
QString PrivateTempFolder();

// Creates a folder with all missing parents; the folders it creates get owner-only rights.
bool MakePrivatePath(const QString &path);

} // namespace os
