// DDL of users, roles and grants: CREATE USER, ALTER USER (password, lock, expiry), GRANT and
// REVOKE of system and object privileges.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"

namespace oda::embedded::ddl {

// Turns CREATE USER, ALTER USER, GRANT and REVOKE into rows of the account tables. Each statement
// is parsed to its end into local values first, and a lambda that copies them is then handed to
// ddl(), where privileges are checked and the tables written. The three parsers share the token
// cursor, and the first two share passwordToken(). Account state is one text in
// ora_users.account_status, from which later statements pick out the expired and the locked part.
// Users and roles share one set of names, since a grantee may be either.
bool Ddl::createUser()
{
    // Parsing starts at the name itself, so the cursor must already be past CREATE USER here,
    // while alterUser() skips its two leading words itself.
    const QString user = ident();
    QString password;
    bool external = false, expire = false, lock = false;
    while (!atEnd()) {
        if (acceptW("IDENTIFIED")) {
            if (acceptW("EXTERNALLY") || acceptW("GLOBALLY")) {
                external = true;
                // The external name after AS is one token and is not kept.
                if (acceptW("AS"))
                    next();
            } else {
                expectW("BY");
                password = passwordToken();
            }
        } else if (acceptW("PASSWORD")) {
            expectW("EXPIRE");
            expire = true;
        } else if (acceptW("ACCOUNT")) {
            lock = acceptW("LOCK");
            if (!lock)
                expectW("UNLOCK");
        } else if (acceptW("DEFAULT") || acceptW("TEMPORARY")) {
            expectW("TABLESPACE");
            ident();
        } else if (acceptW("QUOTA")) {
            // A quota is read past and not stored. The size may come as one token or two: for
            // QUOTA 10 M ON USERS the first step passes 10 and the next passes M, while a size
            // held in one token leaves the cursor on ON already.
            if (!acceptW("UNLIMITED"))
                next();
            if (cur().kind == TokenKind::Identifier && !atW("ON"))
                next();
            expectW("ON");
            ident();
        } else if (acceptW("PROFILE")) {
            ident();
        } else {
            fail(922, QStringLiteral("missing or invalid option"));
        }
    }
    // The lambda copies the parsed values, so it does not depend on the token cursor or on these
    // locals.
    ddl([=](Session &s) {
        if (!s.hasSysPriv(QStringLiteral("CREATE USER")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        if (s.userExists(user))
            Throw(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(user));
        // Roles are checked as well as users because grant tables hold just a name in their
        // grantee column; a user and a role of one name could not be told apart there.
        SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
        r.bind(1, user);
        if (r.step())
            Throw(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(user));
        const QByteArray salt = NewSalt();
        // The id is one above the highest in the table: with 107 as the highest, the new user gets
        // 108.
        SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_users(user_id, username, salt, hash, external, account_status, created)"
                                         " VALUES ((SELECT max(user_id) + 1 FROM ora_users), ?, ?, ?, ?, ?, ?)"));
        // These spellings matter to alterUser(), which finds the locked part with LIKE '%LOCKED%'
        // and the expired part with LIKE 'EXPIRED%'. The combined text must therefore begin with
        // EXPIRED and contain LOCKED.
        QString status = QStringLiteral("OPEN");
        if (expire && lock)
            status = QStringLiteral("EXPIRED & LOCKED");
        else if (expire)
            status = QStringLiteral("EXPIRED");
        else if (lock)
            status = QStringLiteral("LOCKED");
        // An external user gets a NULL hash, which alterUser() takes as having no old password to
        // verify. The salt is stored either way.
        q.bind(1, user).bind(2, salt).bind(3, external ? QVariant() : QVariant(HashPassword(password, salt, PasswordHashCost(s.db()))));
        q.bind(4, external ? 1 : 0).bind(5, status).bind(6, NowText());
        q.step();
    });
    return true;
}

QString Ddl::passwordToken()
{
    // The token is held by reference, so its text is copied into v before next() moves the cursor.
    const Token &t = cur();
    if (atEnd())
        fail(988, QStringLiteral("missing or invalid password(s)"));
    QString v;
    if (t.kind == TokenKind::QuotedIdentifier)
        v = IdentifierValue(text(), t);
    else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Number)
        v = TokenText(text(), t).toString();
    else
        fail(988, QStringLiteral("missing or invalid password(s)"));
    // The cursor moves before the empty test, which is there for a quoted password with nothing
    // between its quotes.
    next();
    if (v.isEmpty())
        fail(988, QStringLiteral("missing or invalid password(s)"));
    return v;
}

bool Ddl::alterUser()
{
    next();
    next();
    const QString user = ident();
    QString password, oldPassword;
    bool hasPassword = false, hasReplace = false, external = false, expire = false;
    // Three states: -1 when the statement has no ACCOUNT clause, 0 for UNLOCK and 1 for LOCK. The
    // -1 keeps the lock untouched and also lets a plain password change pass the privilege test.
    int lock = -1;
    while (!atEnd()) {
        if (acceptW("IDENTIFIED")) {
            if (acceptW("EXTERNALLY") || acceptW("GLOBALLY")) {
                external = true;
            } else {
                expectW("BY");
                password = passwordToken();
                hasPassword = true;
                if (acceptW("REPLACE")) {
                    oldPassword = passwordToken();
                    hasReplace = true;
                }
            }
        } else if (acceptW("PASSWORD")) {
            expectW("EXPIRE");
            expire = true;
        } else if (acceptW("ACCOUNT")) {
            lock = acceptW("LOCK") ? 1 : 0;
            if (lock == 0)
                expectW("UNLOCK");
        } else if (acceptW("DEFAULT") || acceptW("TEMPORARY")) {
            if (acceptW("ROLE")) {
                while (!atEnd())
                    next();
            } else {
                expectW("TABLESPACE");
                ident();
            }
        } else if (acceptW("PROFILE") || acceptW("QUOTA")) {
            while (!atEnd())
                next();
        } else {
            fail(922, QStringLiteral("missing or invalid option"));
        }
    }
    ddl([=](Session &s) {
        if (!s.userExists(user))
            Throw(1918, QStringLiteral("user '%1' does not exist").arg(user));
        const bool self = user == s.user();
        const bool mayAlter = s.hasSysPriv(QStringLiteral("ALTER USER"));
        // Changing one's own password needs the old one; other changes need ALTER USER.
        if (!mayAlter && !(self && hasPassword && !expire && lock < 0))
            Throw(1031, QStringLiteral("insufficient privileges"));
        // Someone with ALTER USER may leave REPLACE out, even for their own account, but an old
        // password that is given gets verified below whoever runs the statement.
        if (self && !mayAlter && !hasReplace)
            Throw(28221, QStringLiteral("REPLACE not specified"));
        // An account without a hash, such as an external one, fails here with the same error as a
        // wrong password.
        if (hasReplace) {
            SqlStmt q(s.db(), QStringLiteral("SELECT salt, hash FROM ora_users WHERE username = ?"));
            q.bind(1, user);
            if (!q.step() || q.isNull(1) || !VerifyPassword(oldPassword, q.value(0).toByteArray(), q.value(1).toByteArray()))
                Throw(28008, QStringLiteral("invalid old password"));
        }
        // A new password ends an expiry but not a lock: 'EXPIRED & LOCKED' becomes 'LOCKED' and
        // 'EXPIRED' becomes 'OPEN'. This has to run before the expire step, or IDENTIFIED BY x
        // PASSWORD EXPIRE would finish as 'OPEN' instead of 'EXPIRED'.
        if (hasPassword) {
            const QByteArray salt = NewSalt();
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_users SET salt = ?, hash = ?, external = 0, expiry_date = NULL,"
                                             " account_status = CASE WHEN account_status LIKE '%LOCKED%' THEN 'LOCKED' ELSE 'OPEN' END"
                                             " WHERE username = ?"));
            u.bind(1, salt).bind(2, HashPassword(password, salt, PasswordHashCost(s.db()))).bind(3, user);
            u.step();
        }
        // Runs after the password step, so if a statement gives both forms the hash is cleared and
        // the account ends as external.
        if (external) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_users SET hash = NULL, external = 1 WHERE username = ?"));
            u.bind(1, user);
            u.step();
        }
        if (expire) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_users SET account_status = CASE WHEN account_status LIKE '%LOCKED%'"
                                             " THEN 'EXPIRED & LOCKED' ELSE 'EXPIRED' END WHERE username = ?"));
            u.bind(1, user);
            u.step();
        }
        // Changes the lock part alone: LOCK turns 'EXPIRED' into 'EXPIRED & LOCKED', and UNLOCK
        // turns that back into 'EXPIRED'. It runs last, so it sees the status left by the steps
        // above.
        if (lock >= 0) {
            SqlStmt u(s.db(), lock ? QStringLiteral("UPDATE ora_users SET account_status = CASE WHEN account_status LIKE 'EXPIRED%'"
                                                    " THEN 'EXPIRED & LOCKED' ELSE 'LOCKED' END, lock_date = ? WHERE username = ?")
                                   : QStringLiteral("UPDATE ora_users SET account_status = CASE WHEN account_status LIKE 'EXPIRED%'"
                                                    " THEN 'EXPIRED' ELSE 'OPEN' END, lock_date = NULL WHERE username = ? AND ? IS NOT NULL"));
            // Both statements take two parameters. The second one of UNLOCK is a constant 1 that
            // makes its last condition true; left unbound it would be NULL and the update would
            // match no row.
            if (lock)
                u.bind(1, NowText()).bind(2, user);
            else
                u.bind(1, user).bind(2, 1);
            u.step();
        }
    });
    return true;
}

bool Ddl::grant(bool revoke)
{
    next();
    QStringList privs;
    do {
        QStringList words;
        // A privilege may be several words, joined by single spaces: GRANT CREATE TABLE, SELECT
        // ANY TABLE TO x gives two entries, "CREATE TABLE" and "SELECT ANY TABLE". The comma and
        // the words ON, TO and FROM end an entry.
        while (!atEnd() && !atS(",") && !atW("ON") && !atW("TO") && !atW("FROM"))
            words << ident();
        privs << words.join(QLatin1Char(' '));
    } while (acceptS(","));
    QString owner, object;
    bool onObject = false;
    if (acceptW("ON")) {
        onObject = true;
        qualifiedName(owner, object);
        // An owner equal to the current schema is dropped, so that the object is first looked up
        // as an unqualified name.
        owner = owner == S.schema() ? QString() : owner;
    }
    if (revoke)
        expectW("FROM");
    else
        expectW("TO");
    QStringList grantees;
    do {
        grantees << ident();
    } while (acceptS(","));
    while (!atEnd())
        next(); // WITH ADMIN/GRANT OPTION
    ddl([=](Session &s) {
        if (onObject) {
            ResolvedObject o;
            if (!s.resolve(owner, object, o) && !s.resolve(owner.isEmpty() ? s.schema() : owner, object, o))
                Throw(942, QStringLiteral("table or view does not exist"));
            // Grants on dictionary objects are accepted and change nothing.
            if (o.type == QLatin1String("DICT"))
                return;
            if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("GRANT ANY PRIVILEGE")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            // ALL stands for each privilege of the object's kind, granted and revoked one by one.
            const QStringList all = o.type == QLatin1String("TABLE")
                ? QStringList{QStringLiteral("ALTER"), QStringLiteral("DELETE"), QStringLiteral("INDEX"), QStringLiteral("INSERT"),
                              QStringLiteral("SELECT"), QStringLiteral("UPDATE"), QStringLiteral("REFERENCES"),
                              QStringLiteral("ON COMMIT REFRESH"), QStringLiteral("QUERY REWRITE"), QStringLiteral("DEBUG"),
                              QStringLiteral("FLASHBACK"), QStringLiteral("READ")}
                : o.type == QLatin1String("VIEW")
                ? QStringList{QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("SELECT"), QStringLiteral("UPDATE"),
                              QStringLiteral("REFERENCES"), QStringLiteral("ON COMMIT REFRESH"), QStringLiteral("QUERY REWRITE"),
                              QStringLiteral("DEBUG"), QStringLiteral("FLASHBACK"), QStringLiteral("MERGE VIEW"), QStringLiteral("READ"),
                              QStringLiteral("UNDER")}
                : o.type == QLatin1String("SEQUENCE") ? QStringList{QStringLiteral("ALTER"), QStringLiteral("SELECT")}
                                                      : QStringList{QStringLiteral("EXECUTE"), QStringLiteral("DEBUG")};
            // Runs one statement for one grantee and privilege and returns the rows it changed.
            // The grantor is bound for the INSERT alone, as the DELETE has four parameters.
            auto exec = [&](const QString &sql, const QString &g, const QString &p) {
                SqlStmt q(s.db(), sql);
                q.bind(1, g).bind(2, o.owner).bind(3, o.name).bind(4, p);
                if (sql.startsWith(QLatin1String("INSERT")))
                    q.bind(5, s.user());
                q.step();
                return sqlite3_changes(s.db());
            };
            // The values go in by position, so the bind order in exec() must stay the column order
            // of ora_tab_privs. OR IGNORE lets a repeated grant pass without an error.
            const QString ins = QStringLiteral("INSERT OR IGNORE INTO ora_tab_privs VALUES (?,?,?,?,?)");
            const QString del = QStringLiteral("DELETE FROM ora_tab_privs WHERE grantee = ? AND owner = ? AND table_name = ? AND privilege = ?");
            for (const QString &g : grantees) {
                if (g == s.user())
                    Throw(1749, QStringLiteral("you may not GRANT/REVOKE privileges to/from yourself"));
                // Only a grant checks that the grantee exists; a revoke from an unknown name finds
                // no rows and ends in error 1927 below.
                if (!revoke && g != QLatin1String("PUBLIC") && !s.userExists(g)) {
                    SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
                    r.bind(1, g);
                    if (!r.step())
                        Throw(1917, QStringLiteral("user or role '%1' does not exist").arg(g));
                }
                // A grant of ALL kept as one row is taken as its privileges before a revoke.
                if (revoke && exec(del, g, QStringLiteral("ALL")) > 0)
                    for (const QString &p : all)
                        exec(ins, g, p);
                // For a table, REVOKE SELECT against a single ALL row has by now replaced it with
                // the 12 listed privileges, and this loop removes one, leaving 11.
                for (QString p : privs) {
                    const bool isAll = p == QLatin1String("ALL PRIVILEGES") || p == QLatin1String("ALL");
                    if (!revoke) {
                        for (const QString &one : isAll ? all : QStringList{p})
                            exec(ins, g, one);
                        continue;
                    }
                    // Counts the deleted rows for one entry of the list. REVOKE ALL succeeds if at
                    // least one privilege was held: with just SELECT and INSERT granted, gone ends
                    // at 2. A privilege named singly must have its row.
                    int gone = 0;
                    for (const QString &one : isAll ? all : QStringList{p})
                        gone += exec(del, g, one);
                    if (gone == 0)
                        Throw(1927, QStringLiteral("cannot REVOKE privileges you did not grant"));
                }
            }
            return;
        }
        if (!s.hasSysPriv(QStringLiteral("GRANT ANY PRIVILEGE")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        for (const QString &g : grantees) {
            SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
            r.bind(1, g);
            if (!s.userExists(g) && !r.step())
                Throw(1917, QStringLiteral("user or role '%1' does not exist").arg(g));
            for (const QString &p : privs) {
                // The name decides the table: an existing role goes to ora_role_privs, and
                // anything else is taken as a system privilege.
                SqlStmt isRole(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
                isRole.bind(1, p);
                if (isRole.step()) {
                    SqlStmt q(s.db(), revoke ? QStringLiteral("DELETE FROM ora_role_privs WHERE grantee = ? AND granted_role = ?")
                                             : QStringLiteral("INSERT OR IGNORE INTO ora_role_privs VALUES (?,?)"));
                    q.bind(1, g).bind(2, p);
                    q.step();
                } else {
                    // The columns are named here because ora_sys_privs has a further one,
                    // admin_option, which USER_SYS_PRIVS reads.
                    SqlStmt q(s.db(), revoke ? QStringLiteral("DELETE FROM ora_sys_privs WHERE grantee = ? AND privilege = ?")
                                             : QStringLiteral("INSERT OR IGNORE INTO ora_sys_privs(grantee, privilege) VALUES (?,?)"));
                    q.bind(1, g).bind(2, p);
                    q.step();
                }
            }
        }
    });
    return true;
}

} // namespace oda::embedded::ddl
