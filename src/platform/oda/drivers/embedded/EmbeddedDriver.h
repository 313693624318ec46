// The embedded Oracle-dialect database: a small server inside the process on SQLite. This header
// is what the program and the tests use: registering the driver, where the database files live,
// creating a database from a script, and the hooks that tests need.
#pragma once
#include <QString>
#include <QStringList>

namespace oda::embedded {

// Registers the driver kind "embedded" with oda::RegisterDriver.
void RegisterEmbeddedDriver();

// The folder of the embedded databases. Default: the per-user data folder + "/Brinvale12/Databases".
// The folder is created with owner-only rights (0700) when a database is made in it.
void SetDatabaseFolder(const QString &folder);
QString DatabaseFolder();

// The file of a database; EOraError 12154 when the name is not a plain database name.
QString DatabaseFile(const QString &name);
bool DatabaseExists(const QString &name);
// Names of the databases in the folder (upper case).
QStringList DatabaseNames();

// Creates a fresh database (replacing nothing: EOraError 1501 when it exists) and runs the
// script as the database administrator. The script holds statements ended by ";" and PL/SQL
// units ended by a line with "/" alone.
void CreateDatabase(const QString &name, const QString &script);

// Settings a database is created with.
struct DatabaseOptions
{
    // PBKDF2 iterations for the password hashes made in this database; 0 keeps the strong default.
    // Test fixtures may choose a low cost so that logons stay quick under the sanitizers.
    int passwordHashCost = 0;
    // How many commits SCN_TO_TIMESTAMP remembers (older SCNs give ORA-08181); 0 for the default 10000.
    int scnHistory = 0;
};
void CreateDatabase(const QString &name, const QString &script, const DatabaseOptions &options);

// The PBKDF2 cost of new password hashes in a database (existing hashes keep theirs);
// EOraError 2097 for a cost below 1.
void SetPasswordHashCost(const QString &name, int cost);
int PasswordHashCost(const QString &name);
// Runs a script as the administrator on an existing database.
void RunAdminScript(const QString &name, const QString &script);

// Creates the demo database "DEMO" when it does not exist yet (logon demo/demo).
void EnsureDemoDatabase();

// The version text the database reports, five dotted numbers (default "12.2.0.1.0").
void SetServerVersion(const QString &name, const QString &version);
QString ServerVersion(const QString &name);

// Sets an account's status as a profile would have: "OPEN", "EXPIRED", "EXPIRED(GRACE)",
// "LOCKED"; graceDays is the time left for EXPIRED(GRACE).
void SetAccountStatus(const QString &name, const QString &user, const QString &status, int graceDays = 0);

// Test hook: the next driver call on any embedded connection fails with this lost-connection code
// (3113, 3114, 12571, ...); the connection is dead afterwards. 0 clears it.
void FailNextCall(int oraCode);

// Test hook: how many times LOB locators of this process have read a LOB's content.
qint64 LobContentReads();

// Test hook: how many statement executions of this process sorted rows in SQLite (counted when
// the first row is read), to see whether a query reads an index in order.
qint64 SortingExecutions();

} // namespace oda::embedded
