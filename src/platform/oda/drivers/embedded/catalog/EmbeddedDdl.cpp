// Statements that are not queries or DML, and how they start: transaction control, ALTER SESSION,
// ALTER SYSTEM, LOCK TABLE, CALL, the anonymous blocks the program sends, CREATE and DROP by the
// kind of object, TRUNCATE and RENAME. The object kinds have files of their own beside this one.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

namespace oda::embedded::ddl {

// Runs catalog deletes of one thing: ?1 its owner, ?2 its name.
void ForgetInCatalog(Session &s, std::initializer_list<const char *> deletes, const QString &owner, const QString &name)
{
    // The texts run in the order given, so a caller can delete dependent rows first. Plain ? marks
    // work as well as ?1 and ?2, since SQLite numbers them from left to right, but a text must
    // take exactly these two values in this order.
    for (const char *t : deletes) {
        SqlStmt d(s.db(), QString::fromLatin1(t));
        d.bind(1, owner).bind(2, name);
        d.step();
    }
}

// Runs catalog updates that rename one thing: ?1 its owner, ?2 its old name, ?3 its new one.
void RenameInCatalog(Session &s, std::initializer_list<const char *> updates, const QString &owner,
                     const QString &from, const QString &to)
{
    // All the texts get the same three values, so each must have places for owner, old name and
    // new name. Swapping ?2 and ?3 in a text would look for rows that already have the new name.
    for (const char *t : updates) {
        SqlStmt u(s.db(), QString::fromLatin1(t));
        u.bind(1, owner).bind(2, from).bind(3, to);
        u.step();
    }
}

// Picks the statement by its first word, sometimes with a look at the second, and fills T with a
// kind and an action. Syntax is checked here, while the work is left to the action, which gets its
// session when it is run. False means the statement is none of these, and no token has been
// consumed by then.
bool Ddl::run()
{
    const QString w = word();
    if (w == QLatin1String("COMMIT")) {
        next();
        acceptW("WORK");
        endOrFail();
        T.kind = StatementKind::Transaction;
        // Nothing is committed while parsing: the lambda is just stored in T and acts on the
        // session passed to it later.
        T.action = [](Session &s, std::vector<BindParam> &) { s.commit(); };
        return true;
    }
    if (w == QLatin1String("ROLLBACK")) {
        next();
        acceptW("WORK");
        T.kind = StatementKind::Transaction;
        // TO makes it a return to a savepoint, and the word SAVEPOINT after it is optional:
        // ROLLBACK TO a and ROLLBACK WORK TO SAVEPOINT a lead to the same action. Without TO the
        // whole transaction is rolled back.
        if (acceptW("TO")) {
            acceptW("SAVEPOINT");
            const QString sp = ident();
            endOrFail();
            // The name is captured by value because the Ddl object lives only as long as
            // TranslateDdl, and the action runs after that.
            T.action = [sp](Session &s, std::vector<BindParam> &) { s.rollbackTo(sp); };
            return true;
        }
        endOrFail();
        T.action = [](Session &s, std::vector<BindParam> &) { s.rollback(); };
        return true;
    }
    if (w == QLatin1String("SAVEPOINT")) {
        next();
        const QString sp = ident();
        endOrFail();
        T.kind = StatementKind::Transaction;
        T.action = [sp](Session &s, std::vector<BindParam> &) { s.savepoint(sp); };
        return true;
    }
    // What follows SET TRANSACTION, such as an isolation level or a name, is skipped unread; the
    // action just begins a transaction.
    if (w == QLatin1String("SET") && atW("TRANSACTION", 1)) {
        while (!atEnd())
            next();
        T.kind = StatementKind::Transaction;
        T.action = [](Session &s, std::vector<BindParam> &) { s.beginTransaction(); };
        return true;
    }
    if (w == QLatin1String("ALTER") && atW("SESSION", 1))
        return alterSession();
    if (w == QLatin1String("ALTER") && atW("SYSTEM", 1))
        return alterSystem();
    // A block may also open with a label, so the << symbol is tested as well as the two keywords.
    if (w == QLatin1String("BEGIN") || w == QLatin1String("DECLARE") || atS("<<"))
        return block();
    if (w == QLatin1String("CALL"))
        return call();
    // EXEC is a shorthand of client tools and not SQL, so it gets the PL/SQL syntax error a server
    // would give instead of being run.
    if (w == QLatin1String("EXEC") || w == QLatin1String("EXECUTE"))
        fail(6550, QStringLiteral("line 1, column 1:\nPLS-00103: Encountered the symbol \"%1\"").arg(w), 0);
    if (w == QLatin1String("CREATE"))
        return create();
    if (w == QLatin1String("DROP"))
        return drop();
    if (w == QLatin1String("ALTER") && atW("TABLE", 1))
        return alterTable();
    if (w == QLatin1String("ALTER") && atW("USER", 1))
        return alterUser();
    if (w == QLatin1String("ALTER") && (atW("SEQUENCE", 1) || atW("INDEX", 1) || atW("VIEW", 1) || atW("TRIGGER", 1)
                                         || atW("PROCEDURE", 1) || atW("FUNCTION", 1) || atW("PACKAGE", 1)))
        return alterOther();
    if (w == QLatin1String("COMMENT"))
        return comment();
    if (w == QLatin1String("GRANT"))
        return grant(false);
    if (w == QLatin1String("REVOKE"))
        return grant(true);
    if (w == QLatin1String("TRUNCATE"))
        return truncate();
    if (w == QLatin1String("RENAME"))
        return rename();
    // Accepted whole and passed to ddl() with an empty body, so it goes the way of the other DDL
    // statements without any work of its own.
    if (w == QLatin1String("ANALYZE")) {
        while (!atEnd())
            next();
        ddl([](Session &) {});
        return true;
    }
    if (w == QLatin1String("LOCK") && atW("TABLE", 1))
        return lockTable();
    // LOCK arrives here only without TABLE after it, because the test just above has taken LOCK
    // TABLE. This check has to stay below that one.
    if (w == QLatin1String("MERGE") || w == QLatin1String("LOCK") || w == QLatin1String("EXPLAIN")
        || w == QLatin1String("FLASHBACK") || w == QLatin1String("PURGE"))
        fail(3001, QStringLiteral("unimplemented feature"), 0);
    return false;
}

// Resolves the tables and checks the privileges while parsing, and leaves the locking to the
// action. The lock mode is checked for spelling but not passed on: all modes end in the same
// lockTables call.
bool Ddl::lockTable()
{
    expectW("LOCK");
    expectW("TABLE");
    QStringList tables;
    do {
        // Kept from before the name is read, so that the errors below point at the table in
        // question and not at what follows it.
        const int at = curPos();
        QString owner, name = ident();
        // The first identifier counts as the table until a dot shows that it was the owner: in
        // HR.EMP, HR moves to owner and EMP becomes the name.
        if (acceptS(".")) {
            owner = name;
            name = ident();
        }
        ResolvedObject o;
        if (!S.resolve(owner, name, o) || (o.type != QLatin1String("TABLE") && o.type != QLatin1String("VIEW")))
            fail(942, QStringLiteral("table or view does not exist"), at);
        // A table in SQLite's temp schema belongs to one connection, so no other session can
        // compete for it and it is left out. If all the named tables are temporary, the list given
        // to lockTables is empty.
        if (!o.physical.startsWith(QLatin1String("temp.")))
            tables << o.owner + QLatin1Char('.') + o.name;
        // One privilege is enough: LOCK ANY TABLE, or any of the four listed on the object itself.
        // A user who may only read a table can therefore lock it.
        bool allowed = S.hasSysPriv(QStringLiteral("LOCK ANY TABLE"));
        for (const char *priv : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            allowed = allowed || S.canAccess(o.owner, o.name, QString::fromLatin1(priv));
        if (!allowed)
            fail(1031, QStringLiteral("insufficient privileges"), at);
    } while (acceptS(","));
    expectW("IN");
    // The first row whose words all match wins, and nullptr ends a shorter mode. SHARE alone must
    // therefore come after SHARE UPDATE and SHARE ROW EXCLUSIVE: placed first, it would match
    // their first word and leave UPDATE or ROW where MODE is expected.
    static const char *const modes[][3] = {{"ROW", "SHARE", nullptr},   {"ROW", "EXCLUSIVE", nullptr},
                                           {"SHARE", "UPDATE", nullptr}, {"SHARE", "ROW", "EXCLUSIVE"},
                                           {"SHARE", nullptr, nullptr},  {"EXCLUSIVE", nullptr, nullptr}};
    bool known = false;
    for (const auto &m : modes) {
        int k = 0;
        while (k < 3 && m[k] && atW(m[k], k))
            ++k;
        // k == 3 has to be tested first, because m[3] does not exist. With SHARE MODE, the row
        // SHARE UPDATE stops at k = 1 on a word that is not null and is passed over; the row SHARE
        // stops at k = 1 on its nullptr and matches.
        if (k == 3 || !m[k]) {
            for (int j = 0; j < k; ++j)
                next();
            known = true;
            break;
        }
    }
    if (!known)
        fail(1737, QStringLiteral("valid modes: [ROW] SHARE, [[SHARE] ROW] EXCLUSIVE, SHARE UPDATE"), curPos());
    expectW("MODE");
    bool nowait = false;
    if (acceptW("NOWAIT")) {
        nowait = true;
    } else if (acceptW("WAIT")) {
        if (atEnd() || cur().kind != TokenKind::Number)
            fail(30005, QStringLiteral("missing or invalid WAIT interval"), curPos());
        // WAIT 0 means the same as NOWAIT, so the interval is reduced to that one question: WAIT 0
        // sets nowait, WAIT 5 leaves it false.
        nowait = TokenText(text(), cur()).toDouble() <= 0;
        next();
    }
    endOrFail();
    T.kind = StatementKind::Transaction;
    T.nowait = nowait;
    T.retryOnLock = true;
    T.action = [nowait, tables](Session &s, std::vector<BindParam> &) {
        s.beginTransaction(nowait);
        s.lockTables(tables, true);
    };
    return true;
}

// Reads name or owner.name and completes it. HR.EMP gives owner HR and name EMP; EMP alone gets
// the session's current schema as its owner, which need not be the user logged on. The code and
// message are the caller's, so that a missing name is reported in the terms of its own statement.
void Ddl::qualifiedName(QString &owner, QString &name, int code, const char *message)
{
    // Runs before each ident() so that the caller's error comes first. It refuses the end of the
    // text, a token that is not an identifier, and an unquoted reserved word; a quoted one passes,
    // as "TABLE" in quotes is a valid name.
    const auto refuse = [&] {
        if (atEnd() || (cur().kind != TokenKind::Identifier && cur().kind != TokenKind::QuotedIdentifier)
            || (cur().kind == TokenKind::Identifier && cur().reserved))
            fail(code, QString::fromLatin1(message), atEnd() ? text().size() : cur().pos);
    };
    refuse();
    name = ident();
    owner.clear();
    if (acceptS(".")) {
        owner = name;
        refuse();
        name = ident();
    }
    if (owner.isEmpty())
        owner = S.schema();
}

// Meant for the action and not the parser, so it throws without a text position. With what =
// TABLE, a user needs CREATE TABLE in their own schema and CREATE ANY TABLE in another one; an
// administrator needs neither.
void Ddl::requireCreate(Session &s, const QString &owner, const QString &what)
{
    if (s.isAdmin())
        return;
    // Compared with the user logged on and not with the current schema, so switching
    // CURRENT_SCHEMA does not turn someone else's schema into one's own.
    if (owner != s.user()) {
        if (!s.hasSysPriv(QStringLiteral("CREATE ANY ") + what))
            Throw(1031, QStringLiteral("insufficient privileges"));
        return;
    }
    if (!s.hasSysPriv(QStringLiteral("CREATE ") + what))
        Throw(1031, QStringLiteral("insufficient privileges"));
}

// Enters a new object in ora_objects and returns its id. The owner must exist. Status and the
// temporary flag take the column defaults, VALID and N, and the table's UNIQUE rule makes the
// insert fail if the owner already has an object of this name and type.
qint64 Ddl::addObject(Session &s, const QString &owner, const QString &name, const QString &type)
{
    if (!s.userExists(owner))
        Throw(1918, QStringLiteral("user '%1' does not exist").arg(owner));
    const qint64 id = s.newObjectId();
    SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_objects(object_id, owner, object_name, object_type, created, last_ddl_time)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"));
    // Read once, so that a new object's created and last_ddl_time are exactly equal.
    const QString now = NowText();
    q.bind(1, id).bind(2, owner).bind(3, name).bind(4, type).bind(5, now).bind(6, now);
    q.step();
    return id;
}

// Handles one setting, nls_length_semantics, with the value BYTE or CHAR; other names end in
// ORA-02065. The value is checked while parsing, the ALTER SYSTEM privilege when the action runs.
bool Ddl::alterSystem()
{
    next();
    next();
    T.kind = StatementKind::Other;
    if (!acceptW("SET"))
        fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
    const QString name = ident().toLower();
    expectS("=");
    const Token &v = cur();
    QString value;
    if (v.kind == TokenKind::String)
        value = StringValue(text(), v);
    else if (v.kind == TokenKind::Identifier || v.kind == TokenKind::QuotedIdentifier)
        value = ident();
    else
        fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
    // ident() has already stepped past an identifier, so only a string literal still has to be
    // skipped. The test can use v because it still refers to the value's token, not to the current
    // one.
    if (v.kind != TokenKind::Identifier && v.kind != TokenKind::QuotedIdentifier)
        next();
    // The trailing options are read and dropped. In SCOPE = BOTH, the word is accepted, then the
    // equals sign, and next() passes over BOTH.
    while (!atEnd()) {
        if (!acceptW("SCOPE") && !acceptW("SID") && !acceptW("COMMENT") && !acceptW("DEFERRED"))
            fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
        if (acceptS("="))
            next();
    }
    if (name != QLatin1String("nls_length_semantics"))
        fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
    // Folded before the comparison, so 'char' is accepted and stored as CHAR.
    value = value.toUpper();
    if (value != QLatin1String("BYTE") && value != QLatin1String("CHAR"))
        fail(96, QStringLiteral("invalid value %1 for parameter nls_length_semantics, must be from among BYTE, CHAR").arg(value));
    T.action = [name, value](Session &s, std::vector<BindParam> &) {
        if (!s.hasSysPriv(QStringLiteral("ALTER SYSTEM")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        s.setProp(name, value);
        // Existing sessions keep their own setting, as in Oracle; their V$PARAMETER follows.
        s.parameters[name] = value;
        s.refreshSessionRow();
    };
    return true;
}

// Collects the name and value pairs of ALTER SESSION SET while parsing and checks and applies them
// when the action runs. Names are folded to upper case, but values keep their spelling, since for
// some settings, such as date formats and quoted schema names, it matters.
bool Ddl::alterSession()
{
    next();
    next();
    T.kind = StatementKind::Session;
    if (acceptW("SET")) {
        QList<QPair<QString, QString>> settings;
        // One SET may carry several settings, with no separator between them: SET NLS_SORT =
        // BINARY NLS_COMP = ANSI gives two pairs.
        while (!atEnd()) {
            const QString name = ident().toUpper();
            expectS("=");
            QString value;
            const Token &v = cur();
            if (v.kind == TokenKind::String)
                value = StringValue(text(), v);
            else if (v.kind == TokenKind::QuotedIdentifier)
                value = IdentifierValue(text(), v);
            else if (v.kind == TokenKind::Identifier || v.kind == TokenKind::Number)
                value = TokenText(text(), v).toString();
            else
                fail(2248, QStringLiteral("invalid option for ALTER SESSION"));
            next();
            settings.append({name, value});
        }
        T.action = [settings](Session &s, std::vector<BindParam> &) {
            // Pairs apply from left to right, and later ones win. NLS_TERRITORY overwrites the
            // formats that come with it, so a date format given after it in the same statement
            // stays in force, while one given before it is replaced.
            for (const auto &kv : settings) {
                const QString &n = kv.first;
                const QString &v = kv.second;
                if (n == QLatin1String("CURRENT_SCHEMA")) {
                    const QString schema = v;
                    // Tried as written and in upper case, because an unquoted name arrives here
                    // unfolded. For hr, the user HR is found by the second test; if a user named
                    // exactly hr exists too, setSchema below prefers that one.
                    if (!s.userExists(schema.toUpper()) && !s.userExists(schema))
                        Throw(1435, QStringLiteral("user does not exist"));
                    s.setSchema(s.userExists(schema) ? schema : schema.toUpper());
                    continue;
                }
                if (n.startsWith(QLatin1String("NLS_"))) {
                    // The session's map doubles as the list of known NLS names: a name that is not
                    // in it yet is refused instead of being added.
                    if (!s.nls.contains(n))
                        Throw(922, QStringLiteral("missing or invalid option"));
                    // The value is two characters, the decimal separator followed by the group
                    // separator, as in ',.'.
                    if (n == QLatin1String("NLS_NUMERIC_CHARACTERS") && v.size() != 2)
                        Throw(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                    if (n == QLatin1String("NLS_DATE_FORMAT") || n == QLatin1String("NLS_TIMESTAMP_FORMAT")
                        || n == QLatin1String("NLS_TIMESTAMP_TZ_FORMAT")) {
                        // The format is tried out on the current time and the text thrown away;
                        // what counts is ok. A bad format is thus refused here and not at the
                        // first date shown with it.
                        bool ok = true;
                        FormatDate(QDateTime::currentDateTime(), v, &ok);
                        if (!ok)
                            Throw(1821, QStringLiteral("date format not recognized"));
                    }
                    if (n == QLatin1String("NLS_LENGTH_SEMANTICS") && v.toUpper() != QLatin1String("BYTE") && v.toUpper() != QLatin1String("CHAR"))
                        Throw(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                    if (n == QLatin1String("NLS_DATE_LANGUAGE") && !IsDateLanguage(v))
                        Throw(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                    if (n == QLatin1String("NLS_COMP") && v.toUpper() != QLatin1String("BINARY")
                        && v.toUpper() != QLatin1String("LINGUISTIC") && v.toUpper() != QLatin1String("ANSI"))
                        Throw(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                    // Names and keywords are stored in upper case, so that later comparisons need
                    // not fold them. Other values, such as date formats, keep the spelling they
                    // were given.
                    const bool upper = n == QLatin1String("NLS_LANGUAGE") || n == QLatin1String("NLS_TERRITORY")
                                    || n == QLatin1String("NLS_LENGTH_SEMANTICS") || n == QLatin1String("NLS_DATE_LANGUAGE")
                                    || n == QLatin1String("NLS_COMP") || n == QLatin1String("NLS_SORT");
                    s.nls[n] = upper ? v.toUpper() : v;
                    // The territory sets its formats, separators and currencies.
                    if (n == QLatin1String("NLS_TERRITORY"))
                        for (const auto &d : TerritoryDefaults(v))
                            s.nls[d.first] = d.second;
                    // The language also names the date language, as on a server.
                    if (n == QLatin1String("NLS_LANGUAGE") && IsDateLanguage(v))
                        s.nls[QStringLiteral("NLS_DATE_LANGUAGE")] = v.toUpper() == QLatin1String("ENGLISH") ? QStringLiteral("ENGLISH") : v.toUpper();
                    continue;
                }
                const QString key = n.toLower();
                // From here on the settings are not NLS ones and go to s.parameters under a
                // lower-case key, the form alterSystem uses as well.
                if (key == QLatin1String("optimizer_mode")) {
                    static const QStringList modes = {QStringLiteral("ALL_ROWS"), QStringLiteral("FIRST_ROWS"),
                                                      QStringLiteral("FIRST_ROWS_1"), QStringLiteral("FIRST_ROWS_10"),
                                                      QStringLiteral("FIRST_ROWS_100"), QStringLiteral("FIRST_ROWS_1000"),
                                                      QStringLiteral("RULE"), QStringLiteral("CHOOSE")};
                    if (!modes.contains(v.toUpper()))
                        Throw(96, QStringLiteral("invalid value %1 for parameter optimizer_mode, must be from among %2")
                                      .arg(v, modes.join(QStringLiteral(", "))));
                    s.parameters[key] = v.toUpper();
                    continue;
                }
                // These are recorded in upper case without a check of their values, unlike
                // optimizer_mode above.
                if (key == QLatin1String("cursor_sharing") || key == QLatin1String("plscope_settings")
                    || key == QLatin1String("statistics_level") || key == QLatin1String("sql_trace")
                    || key == QLatin1String("time_zone") || key == QLatin1String("edition")
                    || key == QLatin1String("events") || key == QLatin1String("tracefile_identifier")) {
                    s.parameters[key] = v.toUpper();
                    continue;
                }
                Throw(2248, QStringLiteral("invalid option for ALTER SESSION"));
            }
            // Once, after the loop, so that the session's row shows all the settings of the
            // statement together.
            s.refreshSessionRow();
        };
        return true;
    }
    // ENABLE/DISABLE COMMIT IN PROCEDURE, PARALLEL ... are accepted as they change nothing here.
    while (!atEnd())
        next();
    T.action = [](Session &, std::vector<BindParam> &) {};
    return true;
}

// Rewrites CALL as an anonymous block and compiles that. CALL f(1) INTO :x becomes BEGIN :x :=
// f(1); END; and CALL p(1) becomes BEGIN p(1); END;.
bool Ddl::call()
{
    next();
    const int start = curPos();
    int into = -1, depth = 0;
    while (!atEnd()) {
        // Depth keeps an INTO within the argument list from being taken for the clause that names
        // the target. The positions are offsets in the statement's text, since the pieces are cut
        // from the text and not put together from tokens.
        if (atS("("))
            ++depth;
        else if (atS(")"))
            --depth;
        else if (depth == 0 && atW("INTO"))
            into = curPos();
        next();
    }
    QString callee = text().mid(start, (into < 0 ? int(text().size()) : into) - start).trimmed();
    // The block adds its own semicolon after the callee, so one typed at the end of the statement
    // is taken off first. This also has to precede the test for the closing parenthesis, or CALL
    // p(); would be refused.
    if (callee.endsWith(QLatin1Char(';')))
        callee.chop(1);
    // CALL needs parentheses even without arguments: CALL p() passes, CALL p does not.
    if (!callee.endsWith(QLatin1Char(')')))
        fail(6576, QStringLiteral("not a valid function or procedure name"), start);
    const QString target = into < 0 ? QString() : text().mid(into + 4).trimmed();
    const QString block = target.isEmpty() ? QStringLiteral("BEGIN %1; END;").arg(callee)
                                           : QStringLiteral("BEGIN %1 := %2; END;").arg(target, callee);
    T.kind = StatementKind::PlSqlBlock;
    QStringList binds;
    // binds is filled by the compiler, so it can be copied to T only after this call. The
    // rewritten text decides the order: in a CALL with INTO the target stands in front of the
    // arguments.
    T.action = CompileAnonymousBlock(S, block, binds);
    T.binds = binds;
    // One flag for each bind name, all false. The length must follow binds, because the two lists
    // are matched by position.
    T.bindQuoted.assign(size_t(binds.size()), false);
    return true;
}

// Compiles the statement's whole text, whatever token the parser is at. The tokens are then
// skipped to bring the parser to the end, as the other branches do.
bool Ddl::block()
{
    T.kind = StatementKind::PlSqlBlock;
    QStringList binds;
    T.action = CompileAnonymousBlock(S, text(), binds);
    T.binds = binds;
    T.bindQuoted.assign(size_t(binds.size()), false);
    while (!atEnd())
        next();
    return true;
}

// Reads the words in front of the object kind and hands over to the method for that kind. Most of
// those start after the kind word; createStored gets it unread, because it serves several kinds
// and has to tell them apart.
bool Ddl::create()
{
    next();
    bool orReplace = false;
    if (acceptW("OR")) {
        expectW("REPLACE");
        orReplace = true;
    }
    // Accepted in this order and without effect: the results are dropped, and the methods called
    // below are not told about them.
    acceptW("EDITIONABLE");
    acceptW("NONEDITIONABLE");
    acceptW("FORCE");
    acceptW("NOFORCE");
    bool temporary = false;
    // GLOBAL commits the statement to GLOBAL TEMPORARY TABLE. Testing for TABLE here keeps
    // something like GLOBAL TEMPORARY VIEW from reaching the branches below.
    if (atW("GLOBAL")) {
        next();
        expectW("TEMPORARY");
        temporary = true;
        if (!atW("TABLE"))
            fail(901, QStringLiteral("invalid CREATE command"));
    }
    if (acceptW("TABLE"))
        return createTable(temporary);
    if (atW("UNIQUE") || atW("BITMAP") || atW("INDEX")) {
        // BITMAP is read but not passed on, so createIndex only learns whether the index is
        // unique.
        const bool unique = acceptW("UNIQUE");
        acceptW("BITMAP");
        expectW("INDEX");
        return createIndex(unique);
    }
    if (acceptW("VIEW"))
        return createView(orReplace);
    if (acceptW("SEQUENCE"))
        return createSequence();
    if (atW("PUBLIC") || atW("SYNONYM")) {
        const bool pub = acceptW("PUBLIC");
        expectW("SYNONYM");
        return createSynonym(pub, orReplace);
    }
    if (acceptW("USER"))
        return createUser();
    if (acceptW("ROLE")) {
        const QString role = ident();
        while (!atEnd())
            next();
        // Role creation is tied to the CREATE USER privilege. Whatever followed the role's name in
        // the statement has been skipped and is not stored.
        ddl([role](Session &s) {
            if (!s.hasSysPriv(QStringLiteral("CREATE USER")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_roles VALUES (?)"));
            q.bind(1, role);
            // The role name is the table's primary key, so a duplicate makes the insert fail; the
            // catch turns that into the error Oracle gives for a name already taken.
            try {
                q.step();
            } catch (const EOraError &) {
                Throw(1921, QStringLiteral("role name '%1' conflicts with another user or role name").arg(role));
            }
        });
        return true;
    }
    if (atW("TRIGGER") || atW("PROCEDURE") || atW("FUNCTION") || atW("PACKAGE") || atW("TYPE"))
        return createStored(orReplace);
    if (atW("DATABASE") && atW("LINK", 1))
        fail(3001, QStringLiteral("unimplemented feature"));
    // Accepted so that scripts containing them run through, but nothing is entered in the catalog.
    if (acceptW("PROFILE") || acceptW("TABLESPACE") || acceptW("DIRECTORY")) {
        while (!atEnd())
            next();
        ddl([](Session &) {});
        return true;
    }
    fail(901, QStringLiteral("invalid CREATE command"));
}

// Parses the statement and leaves existence, privileges and dependencies to the action. DROP USER
// has a branch of its own, as its name has no owner and it may remove many objects; the other
// kinds share the rest.
bool Ddl::drop()
{
    next();
    const bool pub = acceptW("PUBLIC");
    QString kind = word();
    next();
    // Joined into one kind, as ora_objects has the body under a type of its own and it can be
    // dropped without its package.
    if (kind == QLatin1String("PACKAGE") && acceptW("BODY"))
        kind = QStringLiteral("PACKAGE BODY");
    if (kind == QLatin1String("USER")) {
        const QString user = ident();
        const bool cascade = acceptW("CASCADE");
        ddl([=](Session &s) {
            if (!s.hasSysPriv(QStringLiteral("DROP USER")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            if (!s.userExists(user))
                Throw(1918, QStringLiteral("user '%1' does not exist").arg(user));
            // Read to the end before anything is dropped: dropObject deletes from this same table,
            // and a query still open on a row would get in the way of dropping tables.
            SqlStmt q(s.db(), QStringLiteral("SELECT object_name, object_type FROM ora_objects WHERE owner = ?"));
            q.bind(1, user);
            QList<QPair<QString, QString>> objs;
            while (q.step())
                objs.append({q.text(0), q.text(1)});
            if (!objs.isEmpty() && !cascade)
                Throw(1922, QStringLiteral("CASCADE must be specified to drop '%1'").arg(user));
            // The list may hold entries that are already gone, such as the triggers of a table
            // dropped a moment ago. That does no harm, because the deletes then match no rows and
            // the DROP statements say IF EXISTS.
            for (const auto &o : objs)
                dropObject(s, user, o.first, o.second, true);
            // The account and what was granted to it go last, once its objects are dropped.
            for (const char *t : {"DELETE FROM ora_users WHERE username = ?", "DELETE FROM ora_sys_privs WHERE grantee = ?",
                                  "DELETE FROM ora_role_privs WHERE grantee = ?", "DELETE FROM ora_tab_privs WHERE grantee = ?"}) {
                SqlStmt d(s.db(), QString::fromLatin1(t));
                d.bind(1, user);
                d.step();
            }
        });
        return true;
    }
    QString owner, name;
    qualifiedName(owner, name);
    bool cascade = false;
    if (acceptW("CASCADE")) {
        acceptW("CONSTRAINTS");
        cascade = true;
    }
    acceptW("PURGE");
    acceptW("FORCE");
    // Public synonyms are catalogued under the owner PUBLIC, so this replaces the current schema
    // that qualifiedName filled in.
    if (pub)
        owner = QStringLiteral("PUBLIC");
    static const QSet<QString> kinds = {QStringLiteral("TABLE"), QStringLiteral("VIEW"), QStringLiteral("INDEX"),
                                        QStringLiteral("SEQUENCE"), QStringLiteral("SYNONYM"), QStringLiteral("TRIGGER"),
                                        QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                                        QStringLiteral("PACKAGE BODY"), QStringLiteral("TYPE")};
    if (!kinds.contains(kind))
        fail(950, QStringLiteral("invalid DROP option"));
    ddl([=](Session &s) {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ?"));
        q.bind(1, owner).bind(2, name).bind(3, kind);
        // A statement left on a row would keep SQLite from dropping tables.
        const bool found = q.step();
        q.reset();
        if (!found) {
            if (kind == QLatin1String("TABLE") || kind == QLatin1String("VIEW"))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (kind == QLatin1String("SEQUENCE"))
                Throw(2289, QStringLiteral("sequence does not exist"));
            // An index that enforces a key may be named in ora_constraints without a row in
            // ora_objects. The extra query tells that case from a name that does not exist at all.
            if (kind == QLatin1String("INDEX")) {
                SqlStmt k(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND index_name = ?"));
                k.bind(1, owner).bind(2, name);
                if (k.step())
                    Throw(2429, QStringLiteral("cannot drop index used for enforcement of unique/primary key"));
                Throw(1418, QStringLiteral("specified index does not exist"));
            }
            if (kind == QLatin1String("SYNONYM"))
                Throw(1434, QStringLiteral("private synonym to be dropped does not exist"));
            if (kind == QLatin1String("TRIGGER"))
                Throw(4080, QStringLiteral("trigger '%1' does not exist").arg(name));
            Throw(4043, QStringLiteral("object %1 does not exist").arg(name));
        }
        // Passes the owner, an administrator, a holder of DROP PUBLIC SYNONYM for something owned
        // by PUBLIC, and a holder of DROP ANY TABLE.
        if (owner != s.user() && !s.isAdmin() && !(owner == QLatin1String("PUBLIC") && s.hasSysPriv(QStringLiteral("DROP PUBLIC SYNONYM")))
            && !s.hasSysPriv(QStringLiteral("DROP ANY TABLE")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        // Foreign keys in other tables block the drop unless CASCADE was given. The NOT clause
        // leaves out a table's keys to itself, such as EMP.MGR to EMP.ID, since they disappear
        // with the table.
        if (kind == QLatin1String("TABLE") && !cascade) {
            SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints fk JOIN ora_constraints pk ON pk.owner = fk.r_owner"
                                             " AND pk.constraint_name = fk.r_constraint_name WHERE fk.constraint_type = 'R'"
                                             " AND pk.owner = ? AND pk.table_name = ? AND NOT (fk.owner = pk.owner AND fk.table_name = pk.table_name)"));
            r.bind(1, owner).bind(2, name);
            if (r.step())
                Throw(2449, QStringLiteral("unique/primary keys in table referenced by foreign keys"));
        }
        dropObject(s, owner, name, kind, cascade);
        if (kind == QLatin1String("TABLE") || kind == QLatin1String("VIEW"))
            InvalidateViewsOn(s, owner, name);
    });
    return true;
}

// Removes the object from SQLite, where it has a counterpart there, and its rows from the catalog.
// Existence and privileges are the caller's concern. Dropping a table calls this method again for
// its triggers, and DROP USER calls it for each object the user owns.
void Ddl::dropObject(Session &s, const QString &owner, const QString &name, const QString &kind, bool cascade)
{
    // Binds the owner first and the name second, so the texts given to it need exactly two marks
    // in that order.
    auto del = [&](const char *sql) {
        SqlStmt d(s.db(), QString::fromLatin1(sql));
        d.bind(1, owner).bind(2, name);
        d.step();
    };
    if (kind == QLatin1String("TABLE")) {
        // Foreign keys of other tables that point here go with it (CASCADE CONSTRAINTS).
        QList<QPair<QString, QString>> children;
        {
            // The inner scope closes this query before the table is dropped. Keys from the table
            // to itself are found as well and are sorted out again before the rebuild below.
            SqlStmt r(s.db(), QStringLiteral("SELECT fk.owner, fk.constraint_name, fk.table_name FROM ora_constraints fk JOIN ora_constraints pk"
                                             " ON pk.owner = fk.r_owner AND pk.constraint_name = fk.r_constraint_name"
                                             " WHERE fk.constraint_type = 'R' AND pk.owner = ? AND pk.table_name = ?"));
            r.bind(1, owner).bind(2, name);
            while (r.step()) {
                ForgetInCatalog(s, {"DELETE FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?",
                                    "DELETE FROM ora_constraints WHERE owner = ? AND constraint_name = ?"},
                                r.text(0), r.text(1));
                setNoValidate(s, r.text(0), r.text(1), false);
                children.append({r.text(0), r.text(2)});
            }
        }
        Q_UNUSED(cascade);
        // The tables this one's foreign keys point to check its rows with triggers of
        // their own: rebuilt once it is gone.
        QList<QPair<QString, QString>> parents;
        {
            // Must be read now: the join starts from this table's own foreign keys, and their rows
            // are deleted further down.
            SqlStmt r(s.db(), QStringLiteral("SELECT DISTINCT pk.owner, pk.table_name FROM ora_constraints fk JOIN ora_constraints pk"
                                             " ON pk.owner = fk.r_owner AND pk.constraint_name = fk.r_constraint_name"
                                             " WHERE fk.constraint_type = 'R' AND fk.owner = ? AND fk.table_name = ?"));
            r.bind(1, owner).bind(2, name);
            while (r.step())
                parents.append({r.text(0), r.text(1)});
        }
        // SQLite triggers and indexes of the table go with the table.
        // By the exact prefix: LIKE would take _ as any character and ignore case.
        SqlStmt tr(s.db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, length(?1)) = ?1"));
        // The dot at the end matters: C.HR.EMP. matches the triggers of EMP, but not those of
        // EMPLOYEES. The names are gathered first, because dropping a trigger changes the very
        // table this query reads.
        tr.bind(1, QStringLiteral("C.%1.%2.").arg(owner, name));
        QStringList trig;
        while (tr.step())
            trig << tr.text(0);
        for (const QString &t : trig)
            Exec(s.db(), QStringLiteral("DROP TRIGGER IF EXISTS ") + QuoteName(t));
        Exec(s.db(), QStringLiteral("DROP TABLE IF EXISTS ") + PhysicalName(owner, name));
        del("DELETE FROM ora_tables WHERE owner = ? AND table_name = ?");
        // The marks are filled from left to right, so for HR and EMP the key is 'iot:HR.EMP'.
        del("DELETE FROM ora_props WHERE name = 'iot:' || ? || '.' || ?");
        del("DELETE FROM ora_columns WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_cons_columns WHERE owner = ? AND table_name = ?");
        // Has to run before the next delete, because the subquery gets the constraint names from
        // ora_constraints.
        del("DELETE FROM ora_props WHERE name IN (SELECT 'novalidate:' || owner || '.' || constraint_name FROM ora_constraints"
            " WHERE owner = ? AND table_name = ?)");
        del("DELETE FROM ora_constraints WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_comments WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_default_on_null WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_tab_privs WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_ind_columns WHERE table_owner = ? AND table_name = ?");
        {
            // The ora_objects rows of the indexes are found through ora_indexes, so that table is
            // cleared only after this loop. An index is removed under its own owner, which may
            // differ from the table's.
            SqlStmt ix(s.db(), QStringLiteral("SELECT owner, index_name FROM ora_indexes WHERE table_owner = ? AND table_name = ?"));
            ix.bind(1, owner).bind(2, name);
            while (ix.step()) {
                SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'INDEX'"));
                d.bind(1, ix.text(0)).bind(2, ix.text(1));
                d.step();
            }
        }
        del("DELETE FROM ora_indexes WHERE table_owner = ? AND table_name = ?");
        {
            // Triggers are dropped under their own owner and name, which takes their source,
            // columns and object rows along.
            SqlStmt tg(s.db(), QStringLiteral("SELECT owner, trigger_name FROM ora_triggers WHERE table_owner = ? AND table_name = ?"));
            tg.bind(1, owner).bind(2, name);
            while (tg.step())
                dropObject(s, tg.text(0), tg.text(1), QStringLiteral("TRIGGER"), false);
        }
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'");
        // Rebuilt only now, when the catalog no longer has the keys that pointed here. The dropped
        // table itself is skipped, since there is nothing left to build on.
        for (const auto &c : children)
            if (!(c.first == owner && c.second == name))
                RebuildConstraintObjects(s, c.first, c.second);
        // A table that is both parent and child has just been rebuilt by the loop above, so it is
        // left out here.
        for (const auto &p : parents)
            if (!(p.first == owner && p.second == name) && !children.contains(p))
                RebuildConstraintObjects(s, p.first, p.second);
        return;
    }
    // Views share ora_columns, ora_comments and ora_tab_privs with tables, which is why their rows
    // are deleted by table_name.
    if (kind == QLatin1String("VIEW")) {
        Exec(s.db(), QStringLiteral("DROP VIEW IF EXISTS ") + PhysicalName(owner, name));
        del("DELETE FROM ora_views WHERE owner = ? AND view_name = ?");
        del("DELETE FROM ora_columns WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_comments WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_tab_privs WHERE owner = ? AND table_name = ?");
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'VIEW'");
        return;
    }
    if (kind == QLatin1String("INDEX")) {
        // drop() looks at the constraints only for an index missing from ora_objects. This check
        // covers one that is listed there and also enforces a key, and it must come before the
        // DROP INDEX.
        SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND index_name = ?"));
        c.bind(1, owner).bind(2, name);
        if (c.step())
            Throw(2429, QStringLiteral("cannot drop index used for enforcement of unique/primary key"));
        // The index is called I.owner.name in SQLite, for example I.HR.EMP_IX, and needs quoting
        // because of the dots.
        Exec(s.db(), QStringLiteral("DROP INDEX IF EXISTS ") + QuoteName(QStringLiteral("I.") + owner + QLatin1Char('.') + name));
        del("DELETE FROM ora_ind_columns WHERE index_owner = ? AND index_name = ?");
        del("DELETE FROM ora_indexes WHERE owner = ? AND index_name = ?");
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'INDEX'");
        return;
    }
    if (kind == QLatin1String("SEQUENCE")) {
        del("DELETE FROM ora_sequences WHERE owner = ? AND sequence_name = ?");
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'SEQUENCE'");
        return;
    }
    if (kind == QLatin1String("SYNONYM")) {
        del("DELETE FROM ora_synonyms WHERE owner = ? AND synonym_name = ?");
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'SYNONYM'");
        return;
    }
    if (kind == QLatin1String("TRIGGER")) {
        del("DELETE FROM ora_trigger_cols WHERE trigger_owner = ? AND trigger_name = ?");
        del("DELETE FROM ora_triggers WHERE owner = ? AND trigger_name = ?");
        // The type is part of the condition because ora_source keeps all stored code together, and
        // a procedure may have the same name as the trigger.
        del("DELETE FROM ora_source WHERE owner = ? AND name = ? AND type = 'TRIGGER'");
        del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TRIGGER'");
        return;
    }
    // Stored units.
    SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_source WHERE owner = ? AND name = ? AND (type = ? OR (? = 'PACKAGE' AND type = 'PACKAGE BODY'))"));
    // Reached by procedures, functions, types, packages and package bodies. kind is bound twice,
    // as the condition uses it twice: dropping a PACKAGE takes its body too, while dropping a
    // PACKAGE BODY leaves the package.
    d.bind(1, owner).bind(2, name).bind(3, kind).bind(4, kind);
    d.step();
    SqlStmt o(s.db(), QStringLiteral("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND (object_type = ? OR (? = 'PACKAGE' AND object_type = 'PACKAGE BODY'))"));
    o.bind(1, owner).bind(2, name).bind(3, kind).bind(4, kind);
    o.step();
    // The arguments stay when just a body is dropped, since the package still declares its
    // subprograms. coalesce covers both forms: the package name for a packaged subprogram, the
    // object's own name for a standalone one.
    if (kind != QLatin1String("PACKAGE BODY")) {
        SqlStmt a(s.db(), QStringLiteral("DELETE FROM ora_arguments WHERE owner = ? AND coalesce(package_name, object_name) = ?"));
        a.bind(1, owner).bind(2, name);
        a.step();
    }
}

// Empties the table with a DELETE once the checks have passed. Options after the name, such as
// REUSE STORAGE, are skipped.
bool Ddl::truncate()
{
    next();
    expectW("TABLE");
    QString owner, name;
    qualifiedName(owner, name);
    while (!atEnd())
        next();
    ddl([=](Session &s) {
        // From here on the code uses the owner, name and physical table that resolve() found, not
        // the names as written.
        ResolvedObject o;
        if (!s.resolve(owner, name, o) || o.type != QLatin1String("TABLE"))
            Throw(942, QStringLiteral("table or view does not exist"));
        if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("DROP ANY TABLE")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        // Enabled foreign keys of other tables block a truncate, even if those tables are empty,
        // because no rows are looked at. Disabled keys and the table's keys to itself do not
        // count.
        SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints fk JOIN ora_constraints pk ON pk.owner = fk.r_owner"
                                         " AND pk.constraint_name = fk.r_constraint_name WHERE fk.constraint_type = 'R' AND fk.status = 'ENABLED'"
                                         " AND pk.owner = ? AND pk.table_name = ? AND NOT (fk.owner = pk.owner AND fk.table_name = pk.table_name)"));
        r.bind(1, o.owner).bind(2, o.name);
        if (r.step())
            Throw(2266, QStringLiteral("unique/primary keys in table referenced by enabled foreign keys"));
        // The parent-side triggers must not fire for a truncate.
        Exec(s.db(), QStringLiteral("DELETE FROM ") + o.physical);
        s.bumpDdl(o.owner, o.name, QStringLiteral("TABLE"));
    });
    return true;
}

// Takes bare names without an owner. The schema is read when the action runs, so the rename
// applies to the one current at that moment.
bool Ddl::rename()
{
    next();
    const QString from = ident();
    expectW("TO");
    const QString to = ident();
    ddl([=](Session &s) { renameTable(s, s.schema(), from, to); });
    return true;
}

} // namespace oda::embedded::ddl

namespace oda::embedded {

using namespace ddl;

// Entry point for these statements. The Ddl object parses sql, writes its result to t and is gone
// on return, so an action left in t must hold copies of what it needs. False means that run() did
// not recognize the statement.
bool TranslateDdl(Session &s, const QString &sql, const std::vector<Token> &toks, Translation &t)
{
    Q_UNUSED(toks);
    Ddl d(s, sql, t);
    return d.run();
}

} // namespace oda::embedded
