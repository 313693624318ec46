// The engine's catalog: its tables in the database file, and the hashes of the users' passwords
// kept there. The dictionary views built on it are in DictionaryViews.cpp.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

#include "platform/oda/drivers/embedded/session/Pbkdf2.h"
#include <QtEndian>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstring>

namespace oda::embedded {

// Lays out the catalog of a new database, and makes and checks the password hashes stored in it.
// CreateCatalog runs a fixed list of plain CREATE and INSERT statements in order, so it needs a
// database that has none of these tables yet. For a password, PasswordHashCost reads the work
// factor from ora_props, NewSalt supplies the salt, and HashPassword turns password, salt and cost
// into the bytes to store. VerifyPassword repeats that derivation from the stored bytes and the
// salt; it needs no database, since the cost is written in front of the key.
void CreateCatalog(sqlite3 *db)
{
    // Declared types are Oracle type names so that describe reports the dictionary's types.
    static const char *const ddl[] = {
        "CREATE TABLE ora_props(name TEXT PRIMARY KEY, value TEXT)",
        "CREATE TABLE ora_users(user_id INTEGER PRIMARY KEY, username VARCHAR2(128) UNIQUE NOT NULL,"
        " salt BLOB, hash BLOB, external INTEGER DEFAULT 0, account_status VARCHAR2(32) DEFAULT 'OPEN',"
        " lock_date DATE, expiry_date DATE, created DATE, default_tablespace VARCHAR2(30) DEFAULT 'USERS',"
        " temporary_tablespace VARCHAR2(30) DEFAULT 'TEMP', profile VARCHAR2(128) DEFAULT 'DEFAULT')",
        "CREATE TABLE ora_roles(role VARCHAR2(128) PRIMARY KEY)",
        "CREATE TABLE ora_sys_privs(grantee VARCHAR2(128), privilege VARCHAR2(40), admin_option VARCHAR2(3) DEFAULT 'NO',"
        " PRIMARY KEY(grantee, privilege))",
        "CREATE TABLE ora_role_privs(grantee VARCHAR2(128), granted_role VARCHAR2(128), PRIMARY KEY(grantee, granted_role))",
        "CREATE TABLE ora_tab_privs(grantee VARCHAR2(128), owner VARCHAR2(128), table_name VARCHAR2(128),"
        " privilege VARCHAR2(40), grantor VARCHAR2(128), PRIMARY KEY(grantee, owner, table_name, privilege))",
        "CREATE TABLE ora_objects(object_id INTEGER PRIMARY KEY, owner VARCHAR2(128) NOT NULL,"
        " object_name VARCHAR2(128) NOT NULL, subobject_name VARCHAR2(128), object_type VARCHAR2(23) NOT NULL,"
        " created DATE, last_ddl_time DATE, status VARCHAR2(7) DEFAULT 'VALID', temporary VARCHAR2(1) DEFAULT 'N',"
        " UNIQUE(owner, object_name, object_type))",
        "CREATE TABLE ora_tables(owner VARCHAR2(128), table_name VARCHAR2(128), read_only VARCHAR2(3) DEFAULT 'NO',"
        " last_analyzed DATE, num_rows NUMBER, temporary VARCHAR2(1) DEFAULT 'N', PRIMARY KEY(owner, table_name))",
        "CREATE TABLE ora_temp_tables(owner VARCHAR2(128), table_name VARCHAR2(128), duration VARCHAR2(15),"
        " PRIMARY KEY(owner, table_name))",
        "CREATE TABLE ora_columns(owner VARCHAR2(128), table_name VARCHAR2(128), column_id NUMBER,"
        " column_name VARCHAR2(128), data_type VARCHAR2(128), data_type_owner VARCHAR2(128), data_length NUMBER,"
        " data_precision NUMBER, data_scale NUMBER, char_length NUMBER, char_used VARCHAR2(1),"
        " nullable VARCHAR2(1), data_default LONG, virtual_column VARCHAR2(3) DEFAULT 'NO',"
        " hidden_column VARCHAR2(3) DEFAULT 'NO', identity_column VARCHAR2(3) DEFAULT 'NO',"
        " user_generated VARCHAR2(3) DEFAULT 'YES', PRIMARY KEY(owner, table_name, column_name))",
        // Lookups by table walk the columns in COLUMN_ID order, as callers expect of joins.
        "CREATE INDEX ora_columns_id ON ora_columns(owner, table_name, column_id)",
        "CREATE TABLE ora_constraints(owner VARCHAR2(128), constraint_name VARCHAR2(128), constraint_type VARCHAR2(1),"
        " table_name VARCHAR2(128), search_condition LONG, r_owner VARCHAR2(128), r_constraint_name VARCHAR2(128),"
        " delete_rule VARCHAR2(9), status VARCHAR2(8) DEFAULT 'ENABLED', generated VARCHAR2(14) DEFAULT 'USER NAME',"
        " last_change DATE, index_name VARCHAR2(128), PRIMARY KEY(owner, constraint_name))",
        "CREATE INDEX ora_constraints_t ON ora_constraints(owner, table_name)",
        "CREATE INDEX ora_constraints_r ON ora_constraints(r_owner, r_constraint_name)",
        "CREATE TABLE ora_cons_columns(owner VARCHAR2(128), constraint_name VARCHAR2(128), table_name VARCHAR2(128),"
        " column_name VARCHAR2(4000), position NUMBER, PRIMARY KEY(owner, constraint_name, position))",
        "CREATE INDEX ora_cons_columns_t ON ora_cons_columns(owner, table_name)",
        "CREATE TABLE ora_comments(owner VARCHAR2(128), table_name VARCHAR2(128), column_name VARCHAR2(128),"
        " comments VARCHAR2(4000), PRIMARY KEY(owner, table_name, column_name))",
        "CREATE TABLE ora_synonyms(owner VARCHAR2(128), synonym_name VARCHAR2(128), table_owner VARCHAR2(128),"
        " table_name VARCHAR2(128), db_link VARCHAR2(128), PRIMARY KEY(owner, synonym_name))",
        "CREATE TABLE ora_sequences(owner VARCHAR2(128), sequence_name VARCHAR2(128), min_value NUMBER,"
        " max_value NUMBER, increment_by NUMBER, cycle_flag VARCHAR2(1), cache_size NUMBER, last_number NUMBER,"
        " PRIMARY KEY(owner, sequence_name))",
        "CREATE TABLE ora_views(owner VARCHAR2(128), view_name VARCHAR2(128), text LONG, read_only VARCHAR2(1),"
        " PRIMARY KEY(owner, view_name))",
        "CREATE TABLE ora_indexes(owner VARCHAR2(128), index_name VARCHAR2(128), table_owner VARCHAR2(128),"
        " table_name VARCHAR2(128), uniqueness VARCHAR2(9), status VARCHAR2(8) DEFAULT 'VALID',"
        " PRIMARY KEY(owner, index_name))",
        "CREATE TABLE ora_ind_columns(index_owner VARCHAR2(128), index_name VARCHAR2(128),"
        " table_owner VARCHAR2(128), table_name VARCHAR2(128), column_name VARCHAR2(4000),"
        " column_position NUMBER, descend VARCHAR2(4) DEFAULT 'ASC', PRIMARY KEY(index_owner, index_name, column_position))",
        "CREATE INDEX ora_ind_columns_t ON ora_ind_columns(table_owner, table_name)",
        "CREATE TABLE ora_triggers(owner VARCHAR2(128), trigger_name VARCHAR2(128), trigger_type VARCHAR2(16),"
        " triggering_event VARCHAR2(246), table_owner VARCHAR2(128), base_object_type VARCHAR2(18),"
        " table_name VARCHAR2(128), referencing_names VARCHAR2(422), when_clause VARCHAR2(4000),"
        " status VARCHAR2(8) DEFAULT 'ENABLED', description VARCHAR2(4000), trigger_body LONG,"
        " PRIMARY KEY(owner, trigger_name))",
        "CREATE TABLE ora_trigger_cols(trigger_owner VARCHAR2(128), trigger_name VARCHAR2(128),"
        " table_owner VARCHAR2(128), table_name VARCHAR2(128), column_name VARCHAR2(4000),"
        " column_list VARCHAR2(3), column_usage VARCHAR2(17))",
        "CREATE TABLE ora_source(owner VARCHAR2(128), name VARCHAR2(128), type VARCHAR2(12), line NUMBER,"
        " text VARCHAR2(4000), PRIMARY KEY(owner, name, type, line))",
        "CREATE TABLE ora_errors(owner VARCHAR2(128), name VARCHAR2(128), type VARCHAR2(12), sequence NUMBER,"
        " line NUMBER, position NUMBER, text VARCHAR2(4000), attribute VARCHAR2(9), message_number NUMBER)",
        "CREATE TABLE ora_arguments(owner VARCHAR2(128), object_name VARCHAR2(128), package_name VARCHAR2(128),"
        " object_id NUMBER, overload VARCHAR2(40), subprogram_id NUMBER, argument_name VARCHAR2(128),"
        " position NUMBER, sequence NUMBER, data_level NUMBER, data_type VARCHAR2(30), defaulted VARCHAR2(1),"
        " in_out VARCHAR2(9), data_length NUMBER, data_precision NUMBER, data_scale NUMBER)",
        "CREATE TABLE ora_db_links(owner VARCHAR2(128), db_link VARCHAR2(128), username VARCHAR2(128),"
        " host VARCHAR2(2000), created DATE, PRIMARY KEY(owner, db_link))",
        "CREATE TABLE ora_scn_log(scn INTEGER PRIMARY KEY, time TIMESTAMP)",
        "CREATE TABLE ora_external_tables(owner VARCHAR2(128), table_name VARCHAR2(128), type_owner VARCHAR2(128),"
        " type_name VARCHAR2(128), default_directory_name VARCHAR2(128), PRIMARY KEY(owner, table_name))",
        "INSERT INTO ora_roles VALUES ('CONNECT'),('RESOURCE'),('DBA'),('SELECT_CATALOG_ROLE'),('PUBLIC')",
        "INSERT INTO ora_sys_privs(grantee, privilege) VALUES ('CONNECT','CREATE SESSION'),"
        " ('RESOURCE','CREATE TABLE'),('RESOURCE','CREATE SEQUENCE'),('RESOURCE','CREATE PROCEDURE'),"
        " ('RESOURCE','CREATE TRIGGER'),('RESOURCE','CREATE VIEW'),('RESOURCE','CREATE SYNONYM'),"
        " ('DBA','CREATE SESSION'),('DBA','SELECT ANY TABLE'),('DBA','SELECT ANY DICTIONARY'),"
        " ('DBA','ALTER USER'),('DBA','CREATE USER'),('DBA','DROP USER'),('DBA','CREATE ANY TABLE'),"
        " ('DBA','INSERT ANY TABLE'),('DBA','UPDATE ANY TABLE'),('DBA','DELETE ANY TABLE'),('DBA','DROP ANY TABLE'),"
        " ('DBA','CREATE PUBLIC SYNONYM'),('DBA','DROP PUBLIC SYNONYM'),('DBA','GRANT ANY PRIVILEGE'),"
        " ('DBA','CREATE ANY VIEW'),('DBA','CREATE ANY SEQUENCE'),('DBA','CREATE ANY INDEX'),"
        " ('DBA','ALTER ANY TABLE'),('DBA','COMMENT ANY TABLE'),('DBA','SELECT ANY SEQUENCE'),"
        " ('SELECT_CATALOG_ROLE','SELECT ANY DICTIONARY')",
        // SYS owns the dictionary; it cannot log on (no password is built in).
        "INSERT INTO ora_users(user_id, username, account_status, created) VALUES (0,'SYS','LOCKED',datetime('now','localtime'))",
        "INSERT INTO ora_props VALUES ('version','12.2.0.1.0'),('scn','1000'),('next_object_id','1000'),"
        "('ddl_gen','0'),('next_session','1')",
        "INSERT INTO ora_scn_log VALUES (1000, strftime('%Y-%m-%d %H:%M:%f','now','localtime'))",
        "CREATE TABLE \"SYS.DUAL\"(DUMMY VARCHAR2(1))",
        "INSERT INTO \"SYS.DUAL\" VALUES ('X')",
        "INSERT INTO ora_objects(object_id, owner, object_name, object_type, created, last_ddl_time)"
        " VALUES (100,'SYS','DUAL','TABLE',datetime('now','localtime'),datetime('now','localtime'))",
        "INSERT INTO ora_tables(owner, table_name) VALUES ('SYS','DUAL')",
        "INSERT INTO ora_columns(owner,table_name,column_id,column_name,data_type,data_length,char_length,char_used,nullable)"
        " VALUES ('SYS','DUAL',1,'DUMMY','VARCHAR2',1,1,'B','Y')",
        "INSERT INTO ora_tab_privs VALUES ('PUBLIC','SYS','DUAL','SELECT','SYS')",
        "INSERT INTO ora_synonyms VALUES ('PUBLIC','DUAL','SYS','DUAL',NULL)",
    };
    // List order is run order, so an index or a seed row must come after the table it needs. The
    // seeds also agree with one another: ora_scn_log starts at 1000, the value of the 'scn'
    // property, and DUAL takes object id 100, below the 1000 where 'next_object_id' starts. No
    // 'password_hash_cost' row is seeded, so a fresh database hashes at the default cost.
    for (const char *s : ddl)
        Exec(db, QString::fromUtf8(s));
}

// Draws 16 fresh bytes from the system's random generator on each call, so two users with the same
// password still get different hashes. The salt must be stored beside the hash: HashPassword does
// not put it in its result.
QByteArray NewSalt()
{
    QByteArray salt(16, '\0');
    // fillRange counts in 32-bit words, not bytes: 4 words of 4 bytes fill the 16 bytes above
    // exactly. The two numbers have to change together, or part of the salt stays zero or the
    // write runs past the buffer.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    return salt;
}

namespace {
// A bare hash has no room for its cost, so this number is the one record of it: with another value
// here, passwords stored in that form would no longer verify. It is also what
// DefaultPasswordHashCost returns.
constexpr int kLegacyHashCost = 20000; // hashes stored bare (32 bytes) were made with this cost
// In bytes. VerifyPassword tells the two stored forms apart by length, 32 for a bare key and 36
// for a key behind its four-byte cost, so another key length would make existing hashes
// unreadable.
constexpr int kKeyLength = 32;

// The one place where a password becomes a key, shared by hashing and checking, so that both use
// the same encoding (UTF-8) and the same key length. A change to either would leave stored hashes
// without a match.
QByteArray Derive(const QString &password, const QByteArray &salt, int cost)
{
    return Pbkdf2Sha256(password.toUtf8(), salt, cost, kKeyLength);
}
} // namespace

// Shares its number with the bare form but not its layout: a hash made by HashPassword at this
// cost still gets the four-byte prefix.
int DefaultPasswordHashCost() { return kLegacyHashCost; }

// Reads the cost for new hashes from the 'password_hash_cost' property. A missing row, text that
// is not a whole number, an overflow, zero or a negative value all give the default: '50000'
// yields 50000, while 'abc' and '0' yield 20000.
int PasswordHashCost(sqlite3 *db)
{
    SqlStmt q(db, QStringLiteral("SELECT value FROM ora_props WHERE name = 'password_hash_cost'"));
    if (!q.step())
        return DefaultPasswordHashCost();
    bool ok = false;
    const int cost = q.text(0).toInt(&ok);
    // ok must be tested as well as the range, because toInt reports text it can't convert through
    // the flag and returns 0.
    return ok && cost >= 1 ? cost : DefaultPasswordHashCost();
}

// Returns 36 bytes: the cost in four, then the 32-byte key. VerifyPassword depends on this layout,
// both to find the cost and to compare the whole value.
QByteArray HashPassword(const QString &password, const QByteArray &salt, int cost)
{
    // The cost travels with the hash, so that changing the database's setting keeps old logons valid.
    QByteArray out(4, '\0');
    // The byte order is fixed so that a database file reads the same on any processor. A cost of
    // 20000, hex 4E20, is stored as the bytes 00 00 4E 20.
    qToBigEndian(quint32(cost), out.data());
    return out + Derive(password, salt, cost);
}

// Derives the key again from the given password, with the salt and the cost that belong to the
// stored hash, and compares the results. A stored value of another length, including the empty one
// of an account without a password such as SYS, is refused before any derivation.
bool VerifyPassword(const QString &password, const QByteArray &salt, const QByteArray &stored)
{
    QByteArray expected;
    if (stored.size() == kKeyLength) {
        expected = Derive(password, salt, kLegacyHashCost);
    } else if (stored.size() == kKeyLength + 4) {
        // Read as unsigned, so a prefix with its top bit set becomes a very large number, which
        // the upper limit below turns away, rather than a negative one.
        const quint32 cost = qFromBigEndian<quint32>(stored.constData());
        // The limits apply before the derivation, because a damaged prefix could otherwise ask for
        // billions of rounds and hold up the logon. The upper one, 100 million, also keeps the
        // value within int for the cast below.
        if (cost < 1 || cost > 100000000u)
            return false;
        // HashPassword writes the same cost in front again, so expected has the stored layout and
        // length. The first four bytes then agree by construction, and the key decides the
        // outcome.
        expected = HashPassword(password, salt, int(cost));
    } else {
        return false;
    }
    // Compared in constant time.
    unsigned char diff = 0;
    // The loop has no early exit: the XOR of each pair of bytes is gathered in diff, which stays 0
    // only if all of them match. Indexing expected by the stored length relies on the branches
    // above, which leave both at 32 or both at 36 bytes.
    for (qsizetype i = 0; i < stored.size(); ++i)
        diff |= static_cast<unsigned char>(stored[i] ^ expected[i]);
    return diff == 0;
}

} // namespace oda::embedded
