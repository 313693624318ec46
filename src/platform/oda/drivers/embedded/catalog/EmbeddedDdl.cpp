// Statements that are not queries or DML: Oracle DDL kept in the engine's catalog, transaction
// control, ALTER SESSION, ALTER USER, GRANT, and the anonymous blocks the program sends.
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"
#include "platform/oda/drivers/embedded/sql/EmbeddedParser.h"

#include <array>
#include <cmath>
#include <optional>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QThread>

namespace oda::embedded {

namespace {

using Action = std::function<void(Session &, std::vector<BindParam> &)>;

// Runs catalog updates that rename one thing: ?1 its owner, ?2 its old name, ?3 its new one.
void RenameInCatalog(Session &s, std::initializer_list<const char *> updates, const QString &owner,
                     const QString &from, const QString &to)
{
    for (const char *t : updates) {
        SqlStmt u(s.db(), QString::fromLatin1(t));
        u.bind(1, owner).bind(2, from).bind(3, to);
        u.step();
    }
}

struct ColumnDef
{
    ColumnInfo info;
    QString virtualExpr;
    int pos = 0;
    bool notNull = false; // CREATE TABLE AS: the column that it copies has a NOT NULL constraint
    bool explicitNull = false; // written NULL: MODIFY drops the NOT NULL
};

struct ConstraintDef
{
    QString name;
    QString type; // P U R C
    QStringList columns;
    QString rOwner, rTable;
    QStringList rColumns;
    QString deleteRule = QStringLiteral("NO ACTION");
    QString condition;
    bool enabled = true;
    bool validate = true; // NOVALIDATE: the rows already there are not checked
    bool generated = false;
};

// A name in a check condition that stands for a column: not a function's name, not a qualifier.
bool ColumnMention(const QString &cond, const std::vector<Token> &toks, size_t i)
{
    const Token &t = toks[i];
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier)
        return false;
    if (i + 1 < toks.size() && toks[i + 1].kind == TokenKind::Symbol) {
        const QStringView nx = TokenText(cond, toks[i + 1]);
        if (nx == u"(" || nx == u".")
            return false;
    }
    return true;
}

std::vector<Token> ConditionTokens(const QString &cond)
{
    TokenizerOptions o;
    o.keepComments = false;
    return Tokenize(cond, o);
}

// The table's columns that a check condition names, in the order it first names them.
QStringList ConditionColumns(const QString &cond, const std::vector<ColumnInfo> &cols)
{
    QStringList out;
    const std::vector<Token> toks = ConditionTokens(cond);
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!ColumnMention(cond, toks, i))
            continue;
        const QString v = IdentifierValue(cond, toks[i]);
        for (const ColumnInfo &c : cols)
            if (c.name == v && !out.contains(v))
                out << v;
    }
    return out;
}

// The condition with each mention of a renamed column written as its new name, quoted as the
// server writes it.
QString RenameInCondition(const QString &cond, const QString &from, const QString &to)
{
    const std::vector<Token> toks = ConditionTokens(cond);
    QString out = cond;
    for (size_t i = toks.size(); i-- > 0;)
        if (ColumnMention(cond, toks, i) && IdentifierValue(cond, toks[i]) == from)
            out.replace(toks[i].pos, toks[i].len, QuoteName(to));
    return out;
}

// A dropped table or view leaves the views that read it INVALID, and those that read them.
void InvalidateViewsOn(Session &s, const QString &owner, const QString &name)
{
    QStringList todo{owner + QChar(1) + name};
    QSet<QString> done;
    std::vector<std::array<QString, 3>> views;
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT owner, view_name, text FROM ora_views"));
        while (q.step())
            views.push_back({q.text(0), q.text(1), q.text(2)});
    }
    while (!todo.isEmpty()) {
        const QString cur = todo.takeFirst();
        if (done.contains(cur))
            continue;
        done.insert(cur);
        const QString o = cur.section(QChar(1), 0, 0), n = cur.section(QChar(1), 1);
        for (const auto &v : views) {
            const std::vector<Token> toks = ConditionTokens(v[2]);
            bool reads = false;
            for (size_t i = 0; i < toks.size() && !reads; ++i) {
                if ((toks[i].kind != TokenKind::Identifier && toks[i].kind != TokenKind::QuotedIdentifier) || IdentifierValue(v[2], toks[i]) != n)
                    continue;
                const bool qualified = i >= 2 && TokenText(v[2], toks[i - 1]) == u".";
                reads = qualified ? IdentifierValue(v[2], toks[i - 2]) == o : v[0] == o;
            }
            if (!reads)
                continue;
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'INVALID' WHERE owner = ? AND object_name = ? AND object_type = 'VIEW'"));
            u.bind(1, v[0]).bind(2, v[1]);
            u.step();
            todo << v[0] + QChar(1) + v[1];
        }
    }
}

// An INVALID view whose query runs again (its tables are back) is VALID again.
void RevalidateViews(Session &s)
{
    QList<QPair<QString, QString>> invalid;
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT owner, object_name FROM ora_objects WHERE object_type = 'VIEW' AND status = 'INVALID'"));
        while (q.step())
            invalid.append({q.text(0), q.text(1)});
    }
    for (const auto &v : invalid) {
        const QByteArray sql = (QStringLiteral("SELECT * FROM ") + PhysicalName(v.first, v.second) + QStringLiteral(" LIMIT 0")).toUtf8();
        sqlite3_stmt *st = nullptr;
        const bool ok = sqlite3_prepare_v2(s.db(), sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        if (!ok)
            continue;
        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_objects SET status = 'VALID' WHERE owner = ? AND object_name = ? AND object_type = 'VIEW'"));
        u.bind(1, v.first).bind(2, v.second);
        u.step();
    }
}

class Ddl : public Parser
{
public:
    Ddl(Session &s, const QString &sql, Translation &t)
        : Parser(sql), S(s), T(t)
    {
    }

    bool run()
    {
        const QString w = word();
        if (w == QLatin1String("COMMIT")) {
            next();
            acceptW("WORK");
            endOrFail();
            T.kind = StatementKind::Transaction;
            T.action = [](Session &s, std::vector<BindParam> &) { s.commit(); };
            return true;
        }
        if (w == QLatin1String("ROLLBACK")) {
            next();
            acceptW("WORK");
            T.kind = StatementKind::Transaction;
            if (acceptW("TO")) {
                acceptW("SAVEPOINT");
                const QString sp = ident();
                endOrFail();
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
        if (w == QLatin1String("BEGIN") || w == QLatin1String("DECLARE") || atS("<<"))
            return block();
        if (w == QLatin1String("CALL"))
            return call();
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
        if (w == QLatin1String("ANALYZE")) {
            while (!atEnd())
                next();
            ddl([](Session &) {});
            return true;
        }
        if (w == QLatin1String("LOCK") && atW("TABLE", 1))
            return lockTable();
        if (w == QLatin1String("MERGE") || w == QLatin1String("LOCK") || w == QLatin1String("EXPLAIN")
            || w == QLatin1String("FLASHBACK") || w == QLatin1String("PURGE"))
            fail(3001, QStringLiteral("unimplemented feature"), 0);
        return false;
    }

private:
    Session &S;
    Translation &T;

    // LOCK TABLE t [, ...] IN mode MODE [NOWAIT | WAIT n]. Any mode locks the tables against the
    // writes and locks of other transactions (see the locking model); their reads go on.
    bool lockTable()
    {
        expectW("LOCK");
        expectW("TABLE");
        QStringList tables;
        do {
            const int at = curPos();
            QString owner, name = ident();
            if (acceptS(".")) {
                owner = name;
                name = ident();
            }
            ResolvedObject o;
            if (!S.resolve(owner, name, o) || (o.type != QLatin1String("TABLE") && o.type != QLatin1String("VIEW")))
                fail(942, QStringLiteral("table or view does not exist"), at);
            if (!o.physical.startsWith(QLatin1String("temp.")))
                tables << o.owner + QLatin1Char('.') + o.name;
            bool allowed = S.hasSysPriv(QStringLiteral("LOCK ANY TABLE"));
            for (const char *priv : {"SELECT", "INSERT", "UPDATE", "DELETE"})
                allowed = allowed || S.canAccess(o.owner, o.name, QString::fromLatin1(priv));
            if (!allowed)
                fail(1031, QStringLiteral("insufficient privileges"), at);
        } while (acceptS(","));
        expectW("IN");
        static const char *const modes[][3] = {{"ROW", "SHARE", nullptr},   {"ROW", "EXCLUSIVE", nullptr},
                                               {"SHARE", "UPDATE", nullptr}, {"SHARE", "ROW", "EXCLUSIVE"},
                                               {"SHARE", nullptr, nullptr},  {"EXCLUSIVE", nullptr, nullptr}};
        bool known = false;
        for (const auto &m : modes) {
            int k = 0;
            while (k < 3 && m[k] && atW(m[k], k))
                ++k;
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

    void endOrFail()
    {
        if (!atEnd())
            fail(933, QStringLiteral("SQL command not properly ended"));
    }

    void ddl(std::function<void(Session &)> f)
    {
        endOrFail();
        T.kind = StatementKind::Ddl;
        T.action = [f = std::move(f)](Session &s, std::vector<BindParam> &) { s.runDdl([&] { f(s); }); };
    }

    // code and message: the error for a name that is none (a reserved word unless quoted).
    void qualifiedName(QString &owner, QString &name, int code = 903, const char *message = "invalid table name")
    {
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

    static void requireCreate(Session &s, const QString &owner, const QString &what)
    {
        if (s.isAdmin())
            return;
        if (owner != s.user()) {
            if (!s.hasSysPriv(QStringLiteral("CREATE ANY ") + what))
                Throw(1031, QStringLiteral("insufficient privileges"));
            return;
        }
        if (!s.hasSysPriv(QStringLiteral("CREATE ") + what))
            Throw(1031, QStringLiteral("insufficient privileges"));
    }

    // SQLite's names ignore the case of ASCII letters: a quoted "t" cannot sit beside T in one
    // schema, and gets Oracle's error for a name in use instead of SQLite's.
    static void refuseCaseTwin(Session &s, const QString &owner, const QString &name, const QString &kind = QString())
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?1) AND name <> ?1"));
        q.bind(1, kind + owner + QLatin1Char('.') + name);
        if (q.step())
            Throw(955, QStringLiteral("name is already used by an existing object"));
    }

    static bool nameUsed(Session &s, const QString &owner, const QString &name)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ?"
                                         " AND object_type NOT IN ('INDEX','TRIGGER','PACKAGE BODY','TYPE BODY')"));
        q.bind(1, owner).bind(2, name);
        return q.step();
    }

    static qint64 addObject(Session &s, const QString &owner, const QString &name, const QString &type)
    {
        if (!s.userExists(owner))
            Throw(1918, QStringLiteral("user '%1' does not exist").arg(owner));
        const qint64 id = s.newObjectId();
        SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_objects(object_id, owner, object_name, object_type, created, last_ddl_time)"
                                         " VALUES (?, ?, ?, ?, ?, ?)"));
        const QString now = NowText();
        q.bind(1, id).bind(2, owner).bind(3, name).bind(4, type).bind(5, now).bind(6, now);
        q.step();
        return id;
    }

    // ---- ALTER SYSTEM SET name = value [COMMENT = '...'] [SCOPE = ...] [SID = '...']
    // Only the instance parameters the engine keeps in the database file.
    bool alterSystem()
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
        if (v.kind != TokenKind::Identifier && v.kind != TokenKind::QuotedIdentifier)
            next();
        while (!atEnd()) {
            if (!acceptW("SCOPE") && !acceptW("SID") && !acceptW("COMMENT") && !acceptW("DEFERRED"))
                fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
            if (acceptS("="))
                next();
        }
        if (name != QLatin1String("nls_length_semantics"))
            fail(2065, QStringLiteral("illegal option for ALTER SYSTEM"));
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

    // ---- ALTER SESSION
    bool alterSession()
    {
        next();
        next();
        T.kind = StatementKind::Session;
        if (acceptW("SET")) {
            QList<QPair<QString, QString>> settings;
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
                for (const auto &kv : settings) {
                    const QString &n = kv.first;
                    const QString &v = kv.second;
                    if (n == QLatin1String("CURRENT_SCHEMA")) {
                        const QString schema = v;
                        if (!s.userExists(schema.toUpper()) && !s.userExists(schema))
                            Throw(1435, QStringLiteral("user does not exist"));
                        s.setSchema(s.userExists(schema) ? schema : schema.toUpper());
                        continue;
                    }
                    if (n.startsWith(QLatin1String("NLS_"))) {
                        if (!s.nls.contains(n))
                            Throw(922, QStringLiteral("missing or invalid option"));
                        if (n == QLatin1String("NLS_NUMERIC_CHARACTERS") && v.size() != 2)
                            Throw(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
                        if (n == QLatin1String("NLS_DATE_FORMAT") || n == QLatin1String("NLS_TIMESTAMP_FORMAT")
                            || n == QLatin1String("NLS_TIMESTAMP_TZ_FORMAT")) {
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
                    if (key == QLatin1String("cursor_sharing") || key == QLatin1String("plscope_settings")
                        || key == QLatin1String("statistics_level") || key == QLatin1String("sql_trace")
                        || key == QLatin1String("time_zone") || key == QLatin1String("edition")
                        || key == QLatin1String("events") || key == QLatin1String("tracefile_identifier")) {
                        s.parameters[key] = v.toUpper();
                        continue;
                    }
                    Throw(2248, QStringLiteral("invalid option for ALTER SESSION"));
                }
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

    // ---- CALL name(args) [INTO :x] runs as the block that calls it
    bool call()
    {
        next();
        const int start = curPos();
        int into = -1, depth = 0;
        while (!atEnd()) {
            if (atS("("))
                ++depth;
            else if (atS(")"))
                --depth;
            else if (depth == 0 && atW("INTO"))
                into = curPos();
            next();
        }
        QString callee = text().mid(start, (into < 0 ? int(text().size()) : into) - start).trimmed();
        if (callee.endsWith(QLatin1Char(';')))
            callee.chop(1);
        if (!callee.endsWith(QLatin1Char(')')))
            fail(6576, QStringLiteral("not a valid function or procedure name"), start);
        const QString target = into < 0 ? QString() : text().mid(into + 4).trimmed();
        const QString block = target.isEmpty() ? QStringLiteral("BEGIN %1; END;").arg(callee)
                                               : QStringLiteral("BEGIN %1 := %2; END;").arg(target, callee);
        T.kind = StatementKind::PlSqlBlock;
        QStringList binds;
        T.action = CompileAnonymousBlock(S, block, binds);
        T.binds = binds;
        T.bindQuoted.assign(size_t(binds.size()), false);
        return true;
    }

    // ---- anonymous blocks run in the PL/SQL engine
    bool block()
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

    // ---- CREATE
    bool create()
    {
        next();
        bool orReplace = false;
        if (acceptW("OR")) {
            expectW("REPLACE");
            orReplace = true;
        }
        acceptW("EDITIONABLE");
        acceptW("NONEDITIONABLE");
        acceptW("FORCE");
        acceptW("NOFORCE");
        bool temporary = false;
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
            ddl([role](Session &s) {
                if (!s.hasSysPriv(QStringLiteral("CREATE USER")))
                    Throw(1031, QStringLiteral("insufficient privileges"));
                SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_roles VALUES (?)"));
                q.bind(1, role);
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
        if (acceptW("PROFILE") || acceptW("TABLESPACE") || acceptW("DIRECTORY")) {
            while (!atEnd())
                next();
            ddl([](Session &) {});
            return true;
        }
        fail(901, QStringLiteral("invalid CREATE command"));
    }

    // The Oracle type of a column and its SQLite affinity.
    void parseType(ColumnInfo &c)
    {
        const Token &tt = cur();
        QString t = ident();
        auto num = [&]() -> int {
            const Token &n = cur();
            if (n.kind != TokenKind::Number)
                fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"));
            next();
            return TokenText(text(), n).toInt();
        };
        c.precision = -1;
        c.scale = -1;
        if (t == QLatin1String("VARCHAR2") || t == QLatin1String("VARCHAR") || t == QLatin1String("NVARCHAR2")
            || t == QLatin1String("CHAR") || t == QLatin1String("NCHAR") || t == QLatin1String("RAW")
            || t == QLatin1String("CHARACTER")) {
            if (t == QLatin1String("VARCHAR"))
                t = QStringLiteral("VARCHAR2");
            if (t == QLatin1String("CHARACTER"))
                t = QStringLiteral("CHAR");
            int n = 1;
            bool charSem = S.nls.value(QStringLiteral("NLS_LENGTH_SEMANTICS")) == QLatin1String("CHAR");
            if (acceptS("(")) {
                n = num();
                if (acceptW("CHAR"))
                    charSem = true;
                else if (acceptW("BYTE"))
                    charSem = false;
                expectS(")");
            } else if (t == QLatin1String("VARCHAR2") || t == QLatin1String("NVARCHAR2") || t == QLatin1String("RAW")) {
                fail(906, QStringLiteral("missing left parenthesis"));
            }
            const bool national = t.startsWith(QLatin1Char('N'));
            if (national)
                charSem = true;
            // The limits of MAX_STRING_SIZE = STANDARD, the server's default.
            const int most = t == QLatin1String("VARCHAR2") ? 4000 : t == QLatin1String("NCHAR") ? 1000 : 2000;
            if (n < 1 || n > most)
                fail(910, QStringLiteral("specified length too long for its datatype"), tt.pos);
            c.dataType = t;
            c.charLength = t == QLatin1String("RAW") ? 0 : n;
            c.charUsed = charSem && t != QLatin1String("RAW");
            c.length = t == QLatin1String("RAW") ? n : (charSem ? n * (national ? 2 : 4) : n);
            if (national)
                c.length = n * 2;
            return;
        }
        if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("DEC")) {
            c.dataType = QStringLiteral("NUMBER");
            c.length = 22;
            if (acceptS("(")) {
                if (acceptS("*"))
                    c.precision = -1;
                else
                    c.precision = num();
                if (c.precision > 38 || (c.precision < 1 && c.precision != -1))
                    fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"));
                c.scale = 0;
                if (acceptS(",")) {
                    bool neg = acceptS("-");
                    c.scale = num() * (neg ? -1 : 1);
                    if (c.scale < -84 || c.scale > 127)
                        fail(1728, QStringLiteral("numeric scale specifier is out of range (-84 to 127)"));
                }
                expectS(")");
            } else if (t != QLatin1String("NUMBER")) {
                c.precision = 38;
                c.scale = 0;
            }
            return;
        }
        if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("SMALLINT")) {
            c.dataType = QStringLiteral("NUMBER");
            c.length = 22;
            c.scale = 0;
            return;
        }
        if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL") || t == QLatin1String("DOUBLE")) {
            if (t == QLatin1String("DOUBLE"))
                expectW("PRECISION");
            c.dataType = QStringLiteral("FLOAT");
            c.length = 22;
            c.precision = t == QLatin1String("REAL") ? 63 : 126;
            if (acceptS("(")) {
                c.precision = num();
                expectS(")");
            }
            return;
        }
        if (t == QLatin1String("BINARY_FLOAT") || t == QLatin1String("BINARY_DOUBLE")) {
            c.dataType = t;
            c.length = t == QLatin1String("BINARY_FLOAT") ? 4 : 8;
            return;
        }
        if (t == QLatin1String("DATE")) {
            c.dataType = t;
            c.length = 7;
            return;
        }
        if (t == QLatin1String("TIMESTAMP")) {
            int frac = 6;
            if (acceptS("(")) {
                frac = num();
                expectS(")");
            }
            QString full = QStringLiteral("TIMESTAMP(%1)").arg(frac);
            c.length = 11;
            if (acceptW("WITH")) {
                if (acceptW("LOCAL")) {
                    full += QStringLiteral(" WITH LOCAL TIME ZONE");
                } else {
                    full += QStringLiteral(" WITH TIME ZONE");
                    c.length = 13;
                }
                expectW("TIME");
                expectW("ZONE");
            }
            c.dataType = full;
            c.scale = frac;
            return;
        }
        if (t == QLatin1String("INTERVAL")) {
            // Stored as whole nanoseconds (DAY TO SECOND) or months (YEAR TO MONTH).
            const auto precision = [&](int def) {
                int p = def;
                if (acceptS("(")) {
                    p = num();
                    expectS(")");
                }
                if (p < 0 || p > 9)
                    fail(30088, QStringLiteral("datetime/interval precision is out of range"));
                return p;
            };
            if (acceptW("YEAR")) {
                const int lead = precision(2);
                expectW("TO");
                expectW("MONTH");
                c.dataType = QStringLiteral("INTERVAL YEAR(") + QString::number(lead) + QStringLiteral(") TO MONTH");
                c.length = 5;
                c.precision = lead;
                c.scale = 0;
                return;
            }
            expectW("DAY");
            const int lead = precision(2);
            expectW("TO");
            expectW("SECOND");
            const int frac = precision(6);
            c.dataType = QStringLiteral("INTERVAL DAY(") + QString::number(lead) + QStringLiteral(") TO SECOND(") + QString::number(frac)
                + QLatin1Char(')');
            c.length = 11;
            c.precision = lead;
            c.scale = frac;
            return;
        }
        if (t == QLatin1String("CLOB") || t == QLatin1String("NCLOB") || t == QLatin1String("BLOB") || t == QLatin1String("BFILE")) {
            c.dataType = t;
            c.length = 4000;
            return;
        }
        if (t == QLatin1String("LONG")) {
            c.dataType = acceptW("RAW") ? QStringLiteral("LONG RAW") : QStringLiteral("LONG");
            c.length = 0;
            return;
        }
        if (t == QLatin1String("ROWID") || t == QLatin1String("UROWID")) {
            c.dataType = t;
            c.length = 10;
            if (acceptS("(")) {
                num();
                expectS(")");
            }
            return;
        }
        if (t == QLatin1String("XMLTYPE") || (t == QLatin1String("SYS") && acceptS(".") && ident() == QLatin1String("XMLTYPE"))) {
            c.dataType = QStringLiteral("XMLTYPE");
            c.length = 2000;
            return;
        }
        fail(902, QStringLiteral("invalid datatype"), tt.pos);
    }

    static QString Affinity(const QString &dataType)
    {
        const OraType t = TypeFromName(dataType);
        switch (t) {
        case OraType::Number:
        case OraType::BinaryDouble:
        case OraType::BinaryFloat:
            return QStringLiteral("NUMERIC");
        case OraType::Raw:
        case OraType::LongRaw:
        case OraType::Blob:
            return QStringLiteral("BLOB");
        case OraType::IntervalDS:
        case OraType::IntervalYM:
            return QStringLiteral("INTEGER");
        default:
            return QStringLiteral("TEXT");
        }
    }

    // Text of the tokens from index a to the cursor.
    QString sourceFrom(int startPos) const { return text().mid(startPos, prevEnd() - startPos).trimmed(); }

    QString parseDefaultText()
    {
        // Up to the next column constraint or the end of the column.
        const int start = curPos();
        int depth = 0;
        while (!atEnd()) {
            if (atS("("))
                ++depth;
            else if (atS(")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (atS(",") || atW("CONSTRAINT") || atW("NOT") || (atW("NULL") && curPos() > start)
                                      || atW("PRIMARY") || atW("UNIQUE") || atW("CHECK") || atW("REFERENCES")
                                      || atW("ENABLE") || atW("DISABLE")))
                break;
            next();
        }
        // Oracle keeps the text up to the next clause, trailing blanks included ("SYSDATE  ",
        // "NULL "); a line break ends it, so that one-column-per-line scripts read back clean.
        QString def = text().mid(start, (atEnd() ? prevEnd() : curPos()) - start);
        const int tail = int(std::find_if(def.crbegin(), def.crend(), [](QChar ch) { return !ch.isSpace(); }).base() - def.cbegin());
        const int brk = def.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")), tail);
        if (brk >= 0)
            def.truncate(brk);
        return def;
    }

    void parseReferences(ConstraintDef &c)
    {
        expectW("REFERENCES");
        QString o, n;
        qualifiedName(o, n);
        c.rOwner = o;
        c.rTable = n;
        if (acceptS("(")) {
            do {
                c.rColumns << ident();
            } while (acceptS(","));
            expectS(")");
        }
        if (acceptW("ON")) {
            expectW("DELETE");
            if (acceptW("CASCADE"))
                c.deleteRule = QStringLiteral("CASCADE");
            else {
                expectW("SET");
                expectW("NULL");
                c.deleteRule = QStringLiteral("SET NULL");
            }
        }
    }

    void parseConstraintState(ConstraintDef &c)
    {
        for (;;) {
            if (acceptW("ENABLE"))
                c.enabled = true;
            else if (acceptW("DISABLE"))
                c.enabled = false;
            else if (acceptW("VALIDATE"))
                c.validate = true;
            else if (acceptW("NOVALIDATE"))
                c.validate = false;
            else if (acceptW("RELY") || acceptW("NORELY")
                     || acceptW("DEFERRABLE") || acceptW("IMMEDIATE") || acceptW("DEFERRED")) {
            } else if (atW("NOT") && atW("DEFERRABLE", 1)) {
                next();
                next();
            } else if (atW("INITIALLY")) {
                next();
                next();
            } else if (atW("USING") && atW("INDEX", 1)) {
                next();
                next();
                skipOptions();
            } else
                break;
        }
    }

    // Storage clauses and other physical options that change nothing here.
    void skipOptions()
    {
        static const QSet<QString> words = {
            QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"), QStringLiteral("PCTUSED"), QStringLiteral("INITRANS"),
            QStringLiteral("MAXTRANS"), QStringLiteral("STORAGE"), QStringLiteral("LOGGING"), QStringLiteral("NOLOGGING"),
            QStringLiteral("COMPRESS"), QStringLiteral("NOCOMPRESS"), QStringLiteral("CACHE"), QStringLiteral("NOCACHE"),
            QStringLiteral("PARALLEL"), QStringLiteral("NOPARALLEL"), QStringLiteral("MONITORING"), QStringLiteral("NOMONITORING"),
            QStringLiteral("SEGMENT"), QStringLiteral("ONLINE"), QStringLiteral("COMPUTE"), QStringLiteral("STATISTICS"),
            QStringLiteral("ROWDEPENDENCIES"), QStringLiteral("NOROWDEPENDENCIES"), QStringLiteral("LOB"), QStringLiteral("ORGANIZATION"),
            QStringLiteral("HEAP"), QStringLiteral("CREATION"), QStringLiteral("DEFERRED"), QStringLiteral("IMMEDIATE"),
            QStringLiteral("REVERSE"), QStringLiteral("VISIBLE"), QStringLiteral("INVISIBLE"), QStringLiteral("ON"),
            QStringLiteral("COMMIT"), QStringLiteral("DELETE"), QStringLiteral("PRESERVE"), QStringLiteral("ROWS"),
            QStringLiteral("FLASHBACK"), QStringLiteral("ARCHIVE"), QStringLiteral("RESULT_CACHE"), QStringLiteral("STORE"),
            QStringLiteral("AS"), QStringLiteral("SECUREFILE"), QStringLiteral("BASICFILE"), QStringLiteral("ENABLE"),
            QStringLiteral("DISABLE"), QStringLiteral("ROW"), QStringLiteral("MOVEMENT"), QStringLiteral("CHUNK"),
            QStringLiteral("RETENTION"), QStringLiteral("PCTVERSION"), QStringLiteral("FREEPOOLS"), QStringLiteral("BUFFER_POOL"),
            QStringLiteral("DEFAULT"), QStringLiteral("INITIAL"), QStringLiteral("NEXT"), QStringLiteral("MINEXTENTS"),
            QStringLiteral("MAXEXTENTS"), QStringLiteral("PCTINCREASE"), QStringLiteral("FREELISTS"), QStringLiteral("UNLIMITED"),
            QStringLiteral("INDEX"), QStringLiteral("NOSORT"), QStringLiteral("READS"), QStringLiteral("KEEP"),
            QStringLiteral("RECYCLE"), QStringLiteral("FOR"), QStringLiteral("OLTP"), QStringLiteral("BASIC"),
        };
        while (!atEnd()) {
            if (atW("SELECT") || atW("WITH") || (atS("(") && (atW("SELECT", 1) || atW("WITH", 1))))
                break; // the query of CREATE TABLE ... AS
            if (atS("(")) {
                skipParenthesized();
                continue;
            }
            if (cur().kind == TokenKind::Number || cur().kind == TokenKind::String) {
                next();
                continue;
            }
            if (cur().kind == TokenKind::Identifier && words.contains(word())) {
                next();
                continue;
            }
            if (cur().kind == TokenKind::Identifier && !atEnd() && atS("(", 1) == false && words.contains(word(-1))) {
                next(); // a tablespace or buffer pool name
                continue;
            }
            break;
        }
    }

    void parseOutOfLine(std::vector<ConstraintDef> &cons)
    {
        ConstraintDef c;
        if (acceptW("CONSTRAINT"))
            c.name = ident();
        if (acceptW("PRIMARY")) {
            expectW("KEY");
            c.type = QStringLiteral("P");
        } else if (acceptW("UNIQUE")) {
            c.type = QStringLiteral("U");
        } else if (acceptW("FOREIGN")) {
            expectW("KEY");
            c.type = QStringLiteral("R");
        } else if (acceptW("CHECK")) {
            c.type = QStringLiteral("C");
            expectS("(");
            const int start = curPos();
            int depth = 0;
            while (!atEnd() && !(atS(")") && depth == 0)) {
                if (atS("("))
                    ++depth;
                if (atS(")"))
                    --depth;
                next();
            }
            c.condition = text().mid(start, curPos() - start).trimmed();
            expectS(")");
            parseConstraintState(c);
            cons.push_back(c);
            return;
        } else {
            fail(902, QStringLiteral("invalid datatype"));
        }
        expectS("(");
        do {
            c.columns << ident();
        } while (acceptS(","));
        expectS(")");
        if (c.type == QLatin1String("R"))
            parseReferences(c);
        parseConstraintState(c);
        cons.push_back(c);
    }

    void parseColumn(std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons, bool typeOptional = false)
    {
        ColumnDef d;
        // A reserved word names no column unless quoted (CREATE TABLE T (DATE DATE)).
        if (cur().kind == TokenKind::Identifier && cur().reserved && !atW("COLUMN_VALUE") && !atW("NESTED_TABLE_ID"))
            fail(904, QStringLiteral(": invalid identifier"), cur().pos);
        d.info.name = ident();
        if (!typeOptional || !(atW("DEFAULT") || atW("NOT") || atW("NULL") || atS(",") || atS(")") || atEnd()))
            parseType(d.info);
        for (;;) {
            if (acceptW("DEFAULT")) {
                if (atW("ON") && atW("NULL", 1)) {
                    next();
                    next();
                    d.info.defaultOnNull = true; // and so never NULL
                    d.info.nullable = false;
                }
                d.info.defaultText = parseDefaultText();
                continue;
            }
            if (atW("GENERATED") || atW("AS")) {
                bool always = true, onNull = false;
                if (acceptW("GENERATED")) {
                    if (acceptW("ALWAYS")) {
                    } else if (acceptW("BY")) {
                        expectW("DEFAULT");
                        always = false;
                        if (acceptW("ON")) {
                            expectW("NULL");
                            onNull = true;
                        }
                    }
                }
                expectW("AS");
                if (acceptW("IDENTITY")) {
                    d.info.identity = true;
                    d.info.identityAlways = always;
                    d.info.defaultOnNull = onNull;
                    if (acceptS("(")) {
                        while (!atEnd() && !atS(")"))
                            next();
                        expectS(")");
                    }
                    continue;
                }
                expectS("(");
                const int start = curPos();
                int depth = 0;
                while (!atEnd() && !(atS(")") && depth == 0)) {
                    if (atS("("))
                        ++depth;
                    if (atS(")"))
                        --depth;
                    next();
                }
                d.virtualExpr = text().mid(start, curPos() - start).trimmed();
                expectS(")");
                acceptW("VIRTUAL");
                d.info.virtualCol = true;
                continue;
            }
            QString cname;
            if (acceptW("CONSTRAINT"))
                cname = ident();
            if (atW("NOT") && atW("NULL", 1)) {
                next();
                next();
                d.info.nullable = false;
                ConstraintDef c;
                c.name = cname;
                c.type = QStringLiteral("C");
                c.condition = QuoteName(d.info.name) + QStringLiteral(" IS NOT NULL");
                c.columns << d.info.name;
                parseConstraintState(c);
                cons.push_back(c);
                continue;
            }
            if (acceptW("NULL")) {
                d.explicitNull = true;
                continue;
            }
            if (acceptW("PRIMARY")) {
                expectW("KEY");
                ConstraintDef c;
                c.name = cname;
                c.type = QStringLiteral("P");
                c.columns << d.info.name;
                parseConstraintState(c);
                cons.push_back(c);
                continue;
            }
            if (acceptW("UNIQUE")) {
                ConstraintDef c;
                c.name = cname;
                c.type = QStringLiteral("U");
                c.columns << d.info.name;
                parseConstraintState(c);
                cons.push_back(c);
                continue;
            }
            if (atW("REFERENCES")) {
                ConstraintDef c;
                c.name = cname;
                c.type = QStringLiteral("R");
                c.columns << d.info.name;
                parseReferences(c);
                parseConstraintState(c);
                cons.push_back(c);
                continue;
            }
            if (acceptW("CHECK")) {
                ConstraintDef c;
                c.name = cname;
                c.type = QStringLiteral("C");
                expectS("(");
                const int start = curPos();
                int depth = 0;
                while (!atEnd() && !(atS(")") && depth == 0)) {
                    if (atS("("))
                        ++depth;
                    if (atS(")"))
                        --depth;
                    next();
                }
                c.condition = text().mid(start, curPos() - start).trimmed();
                expectS(")");
                parseConstraintState(c);
                cons.push_back(c);
                continue;
            }
            if (!cname.isEmpty())
                fail(902, QStringLiteral("invalid datatype"));
            if (atW("ENABLE") || atW("DISABLE") || atW("SORT") || atW("ENCRYPT") || atW("INVISIBLE") || atW("VISIBLE")) {
                next();
                continue;
            }
            break;
        }
        if (d.info.identity) {
            d.info.nullable = false;
            ConstraintDef c;
            c.type = QStringLiteral("C");
            c.condition = QuoteName(d.info.name) + QStringLiteral(" IS NOT NULL");
            c.columns << d.info.name;
            cons.push_back(c);
        }
        cols.push_back(d);
    }

    bool createTable(bool temporary)
    {
        QString owner, name;
        qualifiedName(owner, name);
        // A global temporary table empties at COMMIT unless it keeps its rows for the session.
        QString duration;
        if (temporary) {
            static const QRegularExpression preserve(QStringLiteral("\\bON\\s+COMMIT\\s+PRESERVE\\s+ROWS\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
            QString rest = text().mid(curPos());
            // Only the table's own options, not the text of an AS query.
            static const QRegularExpression query(QStringLiteral("\\bAS\\s*\\(?\\s*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch q = query.match(rest);
            if (q.hasMatch())
                rest.truncate(q.capturedStart());
            duration = preserve.match(rest).hasMatch() ? QStringLiteral("SYS$SESSION") : QStringLiteral("SYS$TRANSACTION");
        }
        std::vector<ColumnDef> cols;
        std::vector<ConstraintDef> cons;
        QString asSelect;
        if (acceptS("(")) {
            do {
                if (atW("CONSTRAINT") || atW("PRIMARY") || atW("UNIQUE") || atW("FOREIGN") || atW("CHECK"))
                    parseOutOfLine(cons);
                else
                    parseColumn(cols, cons);
            } while (acceptS(","));
            expectS(")");
        }
        // ORGANIZATION INDEX: stored as any table, shown as an index-organized one.
        bool indexOrganized = false;
        for (int o = 0; !atEnd() && index() + o < int(tokens().size()) && !atW("SELECT", o) && !atW("WITH", o); ++o)
            if (atW("ORGANIZATION", o) && atW("INDEX", o + 1))
                indexOrganized = true;
        skipOptions();
        if (atW("SELECT") || atW("WITH") || (atS("(") && atW("SELECT", 1))) {
            asSelect = text().mid(curPos());
            while (!atEnd())
                next();
        } else if (cols.empty()) {
            fail(906, QStringLiteral("missing left parenthesis"));
        }
        endOrFail();
        ddl([=](Session &s) mutable {
            requireCreate(s, owner, QStringLiteral("TABLE"));
            if (nameUsed(s, owner, name))
                Throw(955, QStringLiteral("name is already used by an existing object"));
            refuseCaseTwin(s, owner, name);
            if (!asSelect.isEmpty()) {
                auto t = TranslateStatement(s, asSelect);
                if (!t->unnamedColumns.empty())
                    Throw(998, QStringLiteral("must name this expression with a column alias"));
                SqlStmt probe(s.db(), t->sql);
                const int n = sqlite3_column_count(probe.handle());
                for (int i = 0; i < n; ++i) {
                    cols.push_back(resultColumn(s, probe.handle(), i, *t, false));
                    if (cols.back().notNull) {
                        ConstraintDef c;
                        c.type = QStringLiteral("C");
                        c.condition = QuoteName(cols.back().info.name) + QStringLiteral(" IS NOT NULL");
                        c.columns << cols.back().info.name;
                        cons.push_back(c);
                    }
                }
            }
            const qint64 id = addObject(s, owner, name, QStringLiteral("TABLE"));
            Q_UNUSED(id);
            QStringList defs;
            for (size_t i = 0; i < cols.size(); ++i) {
                ColumnDef &d = cols[i];
                for (size_t k = 0; k < i; ++k)
                    if (cols[k].info.name == d.info.name)
                        Throw(957, QStringLiteral("duplicate column name"));
                QString def = QuoteName(d.info.name) + QLatin1Char(' ') + Affinity(d.info.dataType);
                if (d.info.virtualCol)
                    def += QStringLiteral(" GENERATED ALWAYS AS (") + TranslateCondition(s, d.virtualExpr, owner, name) + QStringLiteral(") VIRTUAL");
                defs << def;
            }
            Exec(s.db(), QStringLiteral("CREATE TABLE ") + PhysicalName(owner, name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
            {
                SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_tables(owner, table_name, temporary) VALUES (?, ?, ?)"));
                q.bind(1, owner).bind(2, name).bind(3, duration.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"));
                q.step();
            }
            if (indexOrganized) {
                // Kept among the database's properties, so that older files need no new column.
                SqlStmt q(s.db(), QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('iot:' || ? || '.' || ?, 'IOT')"));
                q.bind(1, owner).bind(2, name);
                q.step();
            }
            if (!duration.isEmpty()) {
                SqlStmt o(s.db(), QStringLiteral("UPDATE ora_objects SET temporary = 'Y' WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'"));
                o.bind(1, owner).bind(2, name);
                o.step();
                SqlStmt d(s.db(), QStringLiteral("INSERT OR REPLACE INTO ora_temp_tables VALUES (?, ?, ?)"));
                d.bind(1, owner).bind(2, name).bind(3, duration);
                d.step();
            }
            int pos = 1;
            for (ColumnDef &d : cols) {
                if (d.info.identity) {
                    const QString seq = QStringLiteral("ISEQ$$_%1").arg(s.newObjectId());
                    createSequenceRow(s, owner, seq, 1, 1, 1, 9999999999999999999999999999.0, false, 20);
                    d.info.defaultText = QuoteName(owner) + QLatin1Char('.') + QuoteName(seq) + QStringLiteral(".NEXTVAL");
                }
                insertColumn(s, owner, name, d, pos++);
            }
            // A temporary table's rows from its query are the session's own, made after its copy.
            if (!asSelect.isEmpty() && duration.isEmpty()) {
                auto t = TranslateStatement(s, asSelect);
                Exec(s.db(), QStringLiteral("INSERT INTO ") + PhysicalName(owner, name) + QStringLiteral(" ") + t->sql);
            }
            for (ConstraintDef &c : cons)
                addConstraint(s, owner, name, c);
            RebuildConstraintObjects(s, owner, name);
            if (!asSelect.isEmpty() && duration == QLatin1String("SYS$SESSION")) {
                auto t = TranslateStatement(s, asSelect);
                const QString copy = s.temporaryCopy(owner, name);
                Exec(s.db(), QStringLiteral("INSERT INTO ") + copy + QStringLiteral(" ") + t->sql);
            }
            RevalidateViews(s);
        });
        return true;
    }

    // The column a query's result column makes in a view or a CREATE TABLE AS: a table column's
    // type, length, precision and scale, or a type from the expression.
    // keepNullable: the column's NOT NULL comes along (a view's); a new table takes every row.
    static ColumnDef resultColumn(Session &s, sqlite3_stmt *stmt, int i, const Translation &t, bool keepNullable)
    {
        ColumnDef d;
        d.info.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char *ot = sqlite3_column_table_name(stmt, i);
        const char *oc = sqlite3_column_origin_name(stmt, i);
        if (ot && oc) {
            const QString phys = QString::fromUtf8(ot);
            const int dot = phys.indexOf(QLatin1Char('.'));
            if (dot > 0 && !phys.startsWith(QLatin1String("ora_")))
                for (const ColumnInfo &ci : s.columns(phys.left(dot), phys.mid(dot + 1)))
                    if (ci.name.compare(QString::fromUtf8(oc), Qt::CaseInsensitive) == 0) {
                        const QString nm = d.info.name;
                        d.info = ci;
                        d.info.name = nm;
                        d.info.defaultText.clear();
                        d.info.identity = false;
                        d.info.virtualCol = false;
                        // A new table keeps a NOT NULL constraint of the column, not the one
                        // that its primary key implies.
                        if (!keepNullable) {
                            d.info.nullable = true;
                            SqlStmt nn(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints c JOIN ora_cons_columns k ON k.owner = c.owner"
                                                              " AND k.constraint_name = c.constraint_name WHERE c.owner = ? AND c.table_name = ?"
                                                              " AND c.constraint_type = 'C' AND c.status = 'ENABLED' AND c.search_condition = ?"
                                                              " AND k.column_name = ?"));
                            nn.bind(1, phys.left(dot)).bind(2, phys.mid(dot + 1)).bind(3, QuoteName(ci.name) + QStringLiteral(" IS NOT NULL")).bind(4, ci.name);
                            if (nn.step()) {
                                d.info.nullable = false;
                                d.notNull = true;
                            }
                        }
                        return d;
                    }
        }
        // A literal or a CAST gives its own type: 'abc' is CHAR(3), a NULL no type (ORA-01723).
        const QString decl = size_t(i) < t.columnDecls.size() ? t.columnDecls[size_t(i)] : QString();
        if (decl == QLatin1String("NULL")) {
            if (!keepNullable)
                Throw(1723, QStringLiteral("zero-length columns are not allowed"));
        } else if (!decl.isEmpty()) {
            Translation scratch;
            Ddl p(s, decl, scratch);
            ColumnDef c;
            c.info.name = d.info.name;
            try {
                p.parseType(c.info);
                if (p.atEnd() && !c.info.dataType.isEmpty())
                    return c;
            } catch (const EOraError &) {
            }
        }
        const OraType ty = size_t(i) < t.columnTypes.size() ? t.columnTypes[size_t(i)] : OraType::Unknown;
        switch (ty) {
        case OraType::Number:
            d.info.dataType = QStringLiteral("NUMBER");
            d.info.length = 22;
            break;
        case OraType::Date:
            d.info.dataType = QStringLiteral("DATE");
            d.info.length = 7;
            break;
        case OraType::Timestamp:
            d.info.dataType = QStringLiteral("TIMESTAMP(6)");
            d.info.length = 11;
            d.info.scale = 6;
            break;
        case OraType::TimestampTZ:
            d.info.dataType = QStringLiteral("TIMESTAMP(6) WITH TIME ZONE");
            d.info.length = 13;
            d.info.scale = 6;
            break;
        case OraType::TimestampLTZ:
            d.info.dataType = QStringLiteral("TIMESTAMP(6) WITH LOCAL TIME ZONE");
            d.info.length = 11;
            d.info.scale = 6;
            break;
        case OraType::Clob:
        case OraType::NClob:
        case OraType::Blob:
            d.info.dataType = ty == OraType::Clob ? QStringLiteral("CLOB") : ty == OraType::NClob ? QStringLiteral("NCLOB") : QStringLiteral("BLOB");
            d.info.length = 4000;
            break;
        case OraType::BinaryDouble:
            d.info.dataType = QStringLiteral("BINARY_DOUBLE");
            d.info.length = 8;
            break;
        case OraType::BinaryFloat:
            d.info.dataType = QStringLiteral("BINARY_FLOAT");
            d.info.length = 4;
            break;
        case OraType::Raw:
            d.info.dataType = QStringLiteral("RAW");
            d.info.length = 2000;
            break;
        // An interval computed by the query has the widest precisions.
        case OraType::IntervalDS:
            d.info.dataType = QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
            d.info.length = 11;
            d.info.precision = 9;
            d.info.scale = 9;
            break;
        case OraType::IntervalYM:
            d.info.dataType = QStringLiteral("INTERVAL YEAR(9) TO MONTH");
            d.info.length = 5;
            d.info.precision = 9;
            d.info.scale = 0;
            break;
        default:
            d.info.dataType = QStringLiteral("VARCHAR2");
            d.info.length = 4000;
            d.info.charLength = 4000;
            break;
        }
        return d;
    }

    static void setDefaultOnNull(Session &s, const QString &owner, const QString &table, const QString &column, bool on)
    {
        SqlStmt q(s.db(), on ? QStringLiteral("INSERT OR REPLACE INTO ora_default_on_null VALUES (?, ?, ?)")
                             : QStringLiteral("DELETE FROM ora_default_on_null WHERE owner = ? AND table_name = ? AND column_name = ?"));
        q.bind(1, owner).bind(2, table).bind(3, column);
        q.step();
    }

    static void insertColumn(Session &s, const QString &owner, const QString &table, const ColumnDef &d, int pos)
    {
        SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_columns(owner, table_name, column_id, column_name, data_type, data_length,"
                                         " data_precision, data_scale, char_length, char_used, nullable, data_default,"
                                         " virtual_column, identity_column) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const ColumnInfo &c = d.info;
        const bool isChar = c.charLength > 0;
        q.bind(1, owner).bind(2, table).bind(3, pos).bind(4, c.name).bind(5, c.dataType).bind(6, c.length);
        q.bind(7, c.precision < 0 ? QVariant() : QVariant(c.precision)).bind(8, c.scale < 0 && c.dataType == QLatin1String("NUMBER") && c.precision < 0 ? QVariant() : (c.scale == -1 ? QVariant() : QVariant(c.scale)));
        q.bind(9, isChar ? c.charLength : 0).bind(10, isChar ? QVariant(c.charUsed ? QStringLiteral("C") : QStringLiteral("B")) : QVariant());
        q.bind(11, c.nullable ? QStringLiteral("Y") : QStringLiteral("N"));
        q.bind(12, d.info.virtualCol ? QVariant(d.virtualExpr) : (c.defaultText.isEmpty() ? QVariant() : QVariant(c.defaultText)));
        q.bind(13, c.virtualCol ? QStringLiteral("YES") : QStringLiteral("NO"));
        // ALWAYS for GENERATED ALWAYS; YES for BY DEFAULT, as files made before kept every identity.
        q.bind(14, c.identity ? (c.identityAlways ? QStringLiteral("ALWAYS") : QStringLiteral("YES")) : QStringLiteral("NO"));
        try {
            q.step();
        } catch (const EOraError &) {
            Throw(957, QStringLiteral("duplicate column name"));
        }
        setDefaultOnNull(s, owner, table, c.name, c.defaultOnNull);
    }

    static QString generatedName(Session &s) { return QStringLiteral("SYS_C%1").arg(s.newObjectId(), 7, 10, QLatin1Char('0')); }

    // MODIFY of a column's type keeps the rows valid: another type, a smaller precision or scale,
    // and a length some value exceeds need the column empty, as on the server.
    static void checkTypeChange(Session &s, const ResolvedObject &o, const ColumnInfo &old, const ColumnInfo &now)
    {
        const auto base = [](const QString &type) { return type.section(QLatin1Char('('), 0, 0).trimmed(); };
        const QString from = base(old.dataType), to = base(now.dataType);
        const auto charType = [](const QString &t) {
            return t == QLatin1String("VARCHAR2") || t == QLatin1String("CHAR") || t == QLatin1String("NVARCHAR2")
                || t == QLatin1String("NCHAR") || t == QLatin1String("VARCHAR");
        };
        const QString col = QuoteName(old.name);
        const auto anyValue = [&] {
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ") + o.physical + QStringLiteral(" WHERE ") + col + QStringLiteral(" IS NOT NULL LIMIT 1"));
            return q.step();
        };
        if (from == to && from == QLatin1String("NUMBER")) {
            // An unconstrained precision or scale is the largest.
            const int p0 = old.precision < 0 ? 1000 : old.precision, p1 = now.precision < 0 ? 1000 : now.precision;
            const int s0 = old.scale < 0 && old.precision < 0 ? 1000 : std::max(old.scale, 0);
            const int s1 = now.scale < 0 && now.precision < 0 ? 1000 : std::max(now.scale, 0);
            if ((p1 < p0 || s1 < s0) && anyValue())
                Throw(1440, QStringLiteral("column to be modified must be empty to decrease precision or scale"));
            return;
        }
        if (charType(from) && charType(to)) {
            const int n0 = old.charLength > 0 ? old.charLength : old.length, n1 = now.charLength > 0 ? now.charLength : now.length;
            if (n1 >= n0)
                return;
            // Characters for CHAR semantics, bytes for BYTE.
            const QString measure = now.charUsed ? QStringLiteral("length(") + col + QLatin1Char(')')
                                                 : QStringLiteral("length(CAST(") + col + QStringLiteral(" AS BLOB))");
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ") + o.physical + QStringLiteral(" WHERE ") + measure + QStringLiteral(" > ? LIMIT 1"));
            q.bind(1, n1);
            if (q.step())
                Throw(1441, QStringLiteral("cannot decrease column length because some value is too big"));
            return;
        }
        if (from == to || (from == QLatin1String("DATE") && to.startsWith(QLatin1String("TIMESTAMP"))))
            return;
        if (anyValue())
            Throw(1439, QStringLiteral("column to be modified must be empty to change datatype"));
    }

    // ENABLE NOVALIDATE: kept beside the constraint, which the dictionary reports NOT VALIDATED.
    static void setNoValidate(Session &s, const QString &owner, const QString &cn, bool on)
    {
        SqlStmt q(s.db(), on ? QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('novalidate:' || ? || '.' || ?, 'Y')")
                             : QStringLiteral("DELETE FROM ora_props WHERE name = 'novalidate:' || ? || '.' || ?"));
        q.bind(1, owner).bind(2, cn);
        q.step();
    }

    static void addConstraint(Session &s, const QString &owner, const QString &table, ConstraintDef &c)
    {
        if (c.name.isEmpty()) {
            c.name = generatedName(s);
            c.generated = true;
        }
        {
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
            q.bind(1, owner).bind(2, c.name);
            if (q.step())
                Throw(2264, QStringLiteral("name already used by an existing constraint"));
        }
        const std::vector<ColumnInfo> cols = s.columns(owner, table);
        auto hasCol = [&](const QString &n) {
            for (const ColumnInfo &ci : cols)
                if (ci.name == n)
                    return true;
            return false;
        };
        for (const QString &col : c.columns)
            if (!hasCol(col))
                Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(col));
        if (c.type == QLatin1String("P") || c.type == QLatin1String("U")) {
            // One key per column list.
            SqlStmt q(s.db(), QStringLiteral("SELECT (SELECT group_concat(column_name, char(1)) FROM (SELECT column_name FROM ora_cons_columns cc"
                                             " WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name ORDER BY position))"
                                             " FROM ora_constraints k WHERE owner = ? AND table_name = ? AND constraint_type IN ('P','U')"));
            q.bind(1, owner).bind(2, table);
            while (q.step())
                if (q.text(0) == c.columns.join(QChar(1)))
                    Throw(2261, QStringLiteral("such unique or primary key already exists in the table"));
        }
        // A check lists the columns it reads, as the server's ALL_CONS_COLUMNS does.
        if (c.type == QLatin1String("C") && c.columns.isEmpty())
            c.columns = ConditionColumns(c.condition, cols);
        if (c.type == QLatin1String("P")) {
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'P'"));
            q.bind(1, owner).bind(2, table);
            if (q.step())
                Throw(2260, QStringLiteral("table can have only one primary key"));
            for (const QString &col : c.columns) {
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                u.bind(1, owner).bind(2, table).bind(3, col);
                u.step();
            }
        }
        QString rCons;
        if (c.type == QLatin1String("R")) {
            ResolvedObject target;
            if (!s.resolve(c.rOwner == s.schema() ? QString() : c.rOwner, c.rTable, target) && !s.resolve(c.rOwner, c.rTable, target))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (target.type != QLatin1String("TABLE"))
                Throw(942, QStringLiteral("table or view does not exist"));
            c.rOwner = target.owner;
            c.rTable = target.name;
            SqlStmt q(s.db(), QStringLiteral("SELECT k.constraint_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                             " FROM ora_cons_columns cc WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name"
                                             " ORDER BY position)) FROM ora_constraints k WHERE owner = ? AND table_name = ?"
                                             " AND constraint_type IN ('P','U') ORDER BY constraint_type"));
            q.bind(1, c.rOwner).bind(2, c.rTable);
            while (q.step()) {
                const QStringList kc = q.text(1).split(QLatin1Char(','));
                if (c.rColumns.isEmpty() || kc == c.rColumns) {
                    rCons = q.text(0);
                    if (c.rColumns.isEmpty())
                        c.rColumns = kc;
                    break;
                }
            }
            if (rCons.isEmpty())
                Throw(2270, QStringLiteral("no matching unique or primary key for this column-list"));
            if (c.rColumns.size() != c.columns.size())
                Throw(2256, QStringLiteral("number of referencing columns must match referenced columns"));
            if (c.rOwner != owner && !s.isAdmin() && !s.canAccess(c.rOwner, c.rTable, QStringLiteral("REFERENCES")))
                Throw(1031, QStringLiteral("insufficient privileges"));
        }
        SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_constraints(owner, constraint_name, constraint_type, table_name, search_condition,"
                                         " r_owner, r_constraint_name, delete_rule, status, generated, last_change, index_name)"
                                         " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
        q.bind(1, owner).bind(2, c.name).bind(3, c.type).bind(4, table);
        q.bind(5, c.type == QLatin1String("C") ? QVariant(c.condition) : QVariant());
        q.bind(6, c.type == QLatin1String("R") ? QVariant(c.rOwner) : QVariant());
        q.bind(7, c.type == QLatin1String("R") ? QVariant(rCons) : QVariant());
        q.bind(8, c.type == QLatin1String("R") ? QVariant(c.deleteRule) : QVariant());
        q.bind(9, c.enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
        q.bind(10, c.generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME"));
        q.bind(11, NowText());
        q.bind(12, (c.type == QLatin1String("P") || c.type == QLatin1String("U")) ? QVariant(c.name) : QVariant());
        q.step();
        setNoValidate(s, owner, c.name, c.enabled && !c.validate);
        int pos = 1;
        for (const QString &col : c.columns) {
            SqlStmt cc(s.db(), QStringLiteral("INSERT INTO ora_cons_columns VALUES (?,?,?,?,?)"));
            cc.bind(1, owner).bind(2, c.name).bind(3, table).bind(4, col).bind(5, pos++);
            cc.step();
        }
        if (c.type == QLatin1String("P") || c.type == QLatin1String("U")) {
            SqlStmt iq(s.db(), QStringLiteral("INSERT OR IGNORE INTO ora_indexes(owner, index_name, table_owner, table_name, uniqueness)"
                                              " VALUES (?,?,?,?,'UNIQUE')"));
            iq.bind(1, owner).bind(2, c.name).bind(3, owner).bind(4, table);
            iq.step();
            int p2 = 1;
            for (const QString &col : c.columns) {
                SqlStmt ic(s.db(), QStringLiteral("INSERT OR IGNORE INTO ora_ind_columns(index_owner, index_name, table_owner, table_name,"
                                                  " column_name, column_position) VALUES (?,?,?,?,?,?)"));
                ic.bind(1, owner).bind(2, c.name).bind(3, owner).bind(4, table).bind(5, col).bind(6, p2++);
                ic.step();
            }
        }
        if (c.type == QLatin1String("R"))
            RebuildConstraintObjects(s, c.rOwner, c.rTable);
    }

    static bool expressionWord(const QString &w)
    {
        static const QSet<QString> words = {QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
                                            QStringLiteral("END"),  QStringLiteral("IS"),   QStringLiteral("NOT"),  QStringLiteral("NULL"),
                                            QStringLiteral("AND"),  QStringLiteral("OR"),   QStringLiteral("IN"),   QStringLiteral("LIKE"),
                                            QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"), QStringLiteral("DATE"), QStringLiteral("TIMESTAMP"),
                                            QStringLiteral("INTERVAL"), QStringLiteral("DAY"), QStringLiteral("SECOND"), QStringLiteral("YEAR"),
                                            QStringLiteral("MONTH"), QStringLiteral("TO"), QStringLiteral("AS"), QStringLiteral("FROM")};
        return words.contains(w);
    }

    bool createIndex(bool unique)
    {
        QString owner, name;
        qualifiedName(owner, name, 953, "missing or invalid index name");
        expectW("ON");
        QString towner, table;
        qualifiedName(towner, table);
        expectS("(");
        QStringList cols, desc;
        // A function-based index: its expressions are listed as its columns; it orders nothing
        // here (a query runs the same without it), so no SQLite index stands behind it.
        bool expressions = false;
        QStringList exprColumns; // the names the expressions read, checked as the table's columns
        do {
            const Token &ct = cur();
            const bool plain = (ct.kind == TokenKind::Identifier || ct.kind == TokenKind::QuotedIdentifier) && !atS("(", 1) && !atS(".", 1)
                && (atS(",", 1) || atS(")", 1) || atW("ASC", 1) || atW("DESC", 1));
            if (!plain) {
                if (unique)
                    fail(3001, QStringLiteral("unimplemented feature"), ct.pos);
                const int from = ct.pos;
                int depth = 0, end = from;
                while (!atEnd() && !(depth == 0 && (atS(",") || atS(")") || atW("ASC") || atW("DESC")))) {
                    if (atS("("))
                        ++depth;
                    else if (atS(")"))
                        --depth;
                    else if ((cur().kind == TokenKind::QuotedIdentifier || (cur().kind == TokenKind::Identifier && !cur().reserved && !expressionWord(word())))
                             && !atS("(", 1) && !atS(".", 1))
                        exprColumns << IdentifierValue(text(), cur());
                    end = cur().pos + cur().len;
                    next();
                }
                if (end == from)
                    fail(936, QStringLiteral("missing expression"), from);
                cols << text().mid(from, end - from).toUpper();
                expressions = true;
            } else {
                cols << ident();
            }
            if (acceptW("DESC"))
                desc << QStringLiteral("DESC");
            else {
                acceptW("ASC");
                desc << QStringLiteral("ASC");
            }
        } while (acceptS(","));
        expectS(")");
        skipOptions();
        ddl([=](Session &s) {
            // An index in one's own schema needs no system privilege in Oracle.
            if (owner != s.user())
                requireCreate(s, owner, QStringLiteral("INDEX"));
            ResolvedObject t;
            if (!s.resolve(towner, table, t) || t.type != QLatin1String("TABLE"))
                Throw(942, QStringLiteral("table or view does not exist"));
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_indexes WHERE owner = ? AND index_name = ?"));
            q.bind(1, owner).bind(2, name);
            if (q.step())
                Throw(955, QStringLiteral("name is already used by an existing object"));
            refuseCaseTwin(s, owner, name, QStringLiteral("I."));
            const std::vector<ColumnInfo> tc = s.columns(t.owner, t.name);
            for (const QString &c : cols) {
                bool found = false;
                for (const ColumnInfo &ci : tc)
                    found = found || ci.name == c;
                if (!found && !expressions)
                    Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
            }
            for (const QString &c : exprColumns)
                if (std::none_of(tc.begin(), tc.end(), [&](const ColumnInfo &ci) { return ci.name == c; }))
                    Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
            {
                // Two indexes of a table never have the same columns in the same order.
                QStringList mine;
                for (int i = 0; i < cols.size(); ++i)
                    mine << cols[i] + QLatin1Char(' ') + desc[i];
                SqlStmt ex(s.db(), QStringLiteral("SELECT group_concat(column_name || ' ' || descend, char(10)) FROM"
                                                  " (SELECT index_owner, index_name, column_name, descend FROM ora_ind_columns"
                                                  " WHERE table_owner = ? AND table_name = ? ORDER BY index_owner, index_name, column_position)"
                                                  " GROUP BY index_owner, index_name"));
                ex.bind(1, t.owner).bind(2, t.name);
                while (ex.step())
                    if (ex.text(0) == mine.join(QLatin1Char('\n')))
                        Throw(1408, QStringLiteral("such column list already indexed"));
            }
            addObject(s, owner, name, QStringLiteral("INDEX"));
            SqlStmt iq(s.db(), QStringLiteral("INSERT INTO ora_indexes(owner, index_name, table_owner, table_name, uniqueness) VALUES (?,?,?,?,?)"));
            iq.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE"));
            iq.step();
            for (int i = 0; i < cols.size(); ++i) {
                SqlStmt ic(s.db(), QStringLiteral("INSERT INTO ora_ind_columns(index_owner, index_name, table_owner, table_name,"
                                                  " column_name, column_position, descend) VALUES (?,?,?,?,?,?,?)"));
                ic.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, cols[i]).bind(6, i + 1).bind(7, desc[i]);
                ic.step();
            }
            QStringList qc;
            for (int i = 0; i < cols.size(); ++i)
                qc << QuoteName(cols[i]) + QLatin1Char(' ') + desc[i];
            if (expressions) {
                s.bumpDdl(t.owner, t.name, QStringLiteral("TABLE"));
                return;
            }
            try {
                Exec(s.db(), QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                 .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteName(QStringLiteral("I.") + owner + QLatin1Char('.') + name),
                                      PhysicalName(t.owner, t.name), qc.join(QStringLiteral(", "))));
            } catch (const EOraError &) {
                Throw(1452, QStringLiteral("cannot CREATE UNIQUE INDEX; duplicate keys found"));
            }
            s.bumpDdl(t.owner, t.name, QStringLiteral("TABLE"));
        });
        return true;
    }

    bool createView(bool orReplace)
    {
        QString owner, name;
        qualifiedName(owner, name);
        QStringList colNames;
        if (acceptS("(")) {
            do {
                colNames << ident();
            } while (acceptS(","));
            expectS(")");
        }
        expectW("AS");
        const int start = curPos();
        // WITH READ ONLY / WITH CHECK OPTION end the query.
        int end = int(text().size());
        bool readOnly = false, checkOption = false;
        while (!atEnd()) {
            if (atW("WITH") && (atW("READ", 1) || atW("CHECK", 1))) {
                end = cur().pos;
                readOnly = atW("READ", 1);
                checkOption = !readOnly;
                while (!atEnd())
                    next();
                break;
            }
            next();
        }
        const QString query = text().mid(start, end - start).trimmed();
        ddl([=](Session &s) {
            requireCreate(s, owner, QStringLiteral("VIEW"));
            ResolvedObject existing;
            refuseCaseTwin(s, owner, name);
            SqlStmt q(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type NOT IN ('INDEX','TRIGGER','PACKAGE BODY')"));
            q.bind(1, owner).bind(2, name);
            if (q.step()) {
                const bool isView = q.text(0) == QLatin1String("VIEW");
                q.reset();
                if (!orReplace || !isView)
                    Throw(955, QStringLiteral("name is already used by an existing object"));
                Exec(s.db(), QStringLiteral("DROP VIEW IF EXISTS ") + PhysicalName(owner, name));
                SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_columns WHERE owner = ? AND table_name = ?"));
                d.bind(1, owner).bind(2, name);
                d.step();
                SqlStmt d2(s.db(), QStringLiteral("DELETE FROM ora_views WHERE owner = ? AND view_name = ?"));
                d2.bind(1, owner).bind(2, name);
                d2.step();
                s.bumpDdl(owner, name, QStringLiteral("VIEW"));
            } else {
                addObject(s, owner, name, QStringLiteral("VIEW"));
            }
            // The view's query resolves names in the owner's schema.
            const QString saved = s.schema();
            std::shared_ptr<Translation> t;
            s.setSchema(owner);
            try {
                t = TranslateStatement(s, query);
            } catch (...) {
                s.setSchema(saved);
                throw;
            }
            s.setSchema(saved);
            if (t->kind != StatementKind::Select)
                Throw(928, QStringLiteral("missing SELECT keyword"));
            if (!t->binds.isEmpty())
                Throw(1027, QStringLiteral("bind variables not allowed for data definition operations"));
            if (colNames.isEmpty() && !t->unnamedColumns.empty())
                Throw(998, QStringLiteral("must name this expression with a column alias"));
            if (colNames.isEmpty()) { // SQLite would name a second X "X:1"
                SqlStmt names(s.db(), t->sql);
                QSet<QString> seen;
                for (int i = 0; i < sqlite3_column_count(names.handle()); ++i) {
                    const QString n = QString::fromUtf8(sqlite3_column_name(names.handle(), i));
                    if (seen.contains(n))
                        Throw(957, QStringLiteral("duplicate column name"));
                    seen.insert(n);
                }
            }
            QString cols;
            if (!colNames.isEmpty()) {
                QStringList qn;
                for (const QString &c : colNames)
                    qn << QuoteName(c);
                cols = QStringLiteral("(") + qn.join(QLatin1Char(',')) + QStringLiteral(") ");
            }
            // Views read the dictionary's temporary views: SQLite wants those views temporary too.
            const bool temp = t->sql.contains(QLatin1String("temp."));
            if (temp)
                Throw(1031, QStringLiteral("insufficient privileges"));
            Exec(s.db(), QStringLiteral("CREATE VIEW ") + PhysicalName(owner, name) + QLatin1Char(' ') + cols + QStringLiteral("AS ") + t->sql);
            SqlStmt probe(s.db(), QStringLiteral("SELECT * FROM ") + PhysicalName(owner, name) + QStringLiteral(" LIMIT 0"));
            const int n = sqlite3_column_count(probe.handle());
            for (int i = 0; i < n; ++i)
                insertColumn(s, owner, name, resultColumn(s, probe.handle(), i, *t, true), i + 1);
            SqlStmt v(s.db(), QStringLiteral("INSERT INTO ora_views VALUES (?, ?, ?, ?)"));
            v.bind(1, owner).bind(2, name).bind(3, query).bind(4, readOnly ? QStringLiteral("Y") : checkOption ? QStringLiteral("C") : QStringLiteral("N"));
            v.step();
            v.reset();
            RevalidateViews(s);
        });
        return true;
    }

    static void createSequenceRow(Session &s, const QString &owner, const QString &name, double start, double inc, double minv,
                                  double maxv, bool cycle, int cache)
    {
        SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_sequences VALUES (?,?,?,?,?,?,?,?)"));
        q.bind(1, owner).bind(2, name).bind(3, minv).bind(4, maxv).bind(5, inc).bind(6, cycle ? QStringLiteral("Y") : QStringLiteral("N"));
        q.bind(7, cache).bind(8, qlonglong(start));
        q.step();
        addObject(s, owner, name, QStringLiteral("SEQUENCE"));
    }

    bool createSequence()
    {
        QString owner, name;
        qualifiedName(owner, name, 2277, "invalid sequence name");
        double start = 1, inc = 1, minv = 1, maxv = 9999999999999999999999999999.0;
        bool startSet = false, minSet = false, maxSet = false, cycle = false;
        int cache = 20;
        auto number = [&]() {
            bool neg = acceptS("-");
            const Token &t = cur();
            if (t.kind != TokenKind::Number)
                fail(1722, QStringLiteral("invalid number"));
            next();
            return TokenText(text(), t).toDouble() * (neg ? -1 : 1);
        };
        while (!atEnd()) {
            if (acceptW("START")) { expectW("WITH"); start = number(); startSet = true; }
            else if (acceptW("INCREMENT")) { expectW("BY"); inc = number(); }
            else if (acceptW("MINVALUE")) { minv = number(); minSet = true; }
            else if (acceptW("MAXVALUE")) { maxv = number(); maxSet = true; }
            else if (acceptW("NOMINVALUE") || acceptW("NOMAXVALUE") || acceptW("ORDER") || acceptW("NOORDER") || acceptW("NOCYCLE")) {}
            else if (acceptW("CYCLE")) cycle = true;
            else if (acceptW("CACHE")) cache = int(number());
            else if (acceptW("NOCACHE")) cache = 0;
            else fail(933, QStringLiteral("SQL command not properly ended"));
        }
        if (inc == 0)
            fail(4002, QStringLiteral("INCREMENT must be a non-zero integer"));
        if (inc < 0) {
            if (!maxSet) maxv = -1;
            if (!minSet) minv = -999999999999999999999999999.0; // -(10^27 - 1)
            if (!startSet) start = maxv;
        } else if (!startSet) {
            start = minv;
        }
        if (minv >= maxv)
            fail(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
        if (start < minv)
            fail(4006, QStringLiteral("START WITH cannot be less than MINVALUE"));
        if (start > maxv)
            fail(4008, QStringLiteral("START WITH cannot be more than MAXVALUE"));
        if (cache == 1)
            fail(4010, QStringLiteral("the number of values to CACHE must be greater than 1"));
        ddl([=](Session &s) {
            requireCreate(s, owner, QStringLiteral("SEQUENCE"));
            if (nameUsed(s, owner, name))
                Throw(955, QStringLiteral("name is already used by an existing object"));
            createSequenceRow(s, owner, name, start, inc, minv, maxv, cycle, cache);
        });
        return true;
    }

    bool createSynonym(bool pub, bool orReplace)
    {
        QString owner, name;
        qualifiedName(owner, name);
        if (pub)
            owner = QStringLiteral("PUBLIC");
        expectW("FOR");
        QString towner, tname, link;
        const Token &tt = cur();
        tname = ident();
        if (acceptS(".")) {
            towner = tname;
            tname = ident();
        }
        if (acceptS("@")) {
            link = ident();
            while (acceptS("."))
                link += QLatin1Char('.') + ident();
        }
        Q_UNUSED(tt);
        ddl([=](Session &s) {
            if (pub ? !s.hasSysPriv(QStringLiteral("CREATE PUBLIC SYNONYM")) : (owner != s.user() && !s.hasSysPriv(QStringLiteral("CREATE ANY SYNONYM"))))
                Throw(1031, QStringLiteral("insufficient privileges"));
            if (!pub)
                requireCreate(s, owner, QStringLiteral("SYNONYM"));
            const QString to = towner.isEmpty() ? s.schema() : towner;
            SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_synonyms WHERE owner = ? AND synonym_name = ?"));
            q.bind(1, owner).bind(2, name);
            if (q.step()) {
                if (!orReplace)
                    Throw(955, QStringLiteral("name is already used by an existing object"));
                SqlStmt d(s.db(), QStringLiteral("UPDATE ora_synonyms SET table_owner = ?, table_name = ?, db_link = ? WHERE owner = ? AND synonym_name = ?"));
                d.bind(1, to).bind(2, tname).bind(3, link.isEmpty() ? QVariant() : QVariant(link)).bind(4, owner).bind(5, name);
                d.step();
                s.bumpDdl(owner, name, QStringLiteral("SYNONYM"));
                return;
            }
            if (!pub && nameUsed(s, owner, name))
                Throw(955, QStringLiteral("name is already used by an existing object"));
            SqlStmt ins(s.db(), QStringLiteral("INSERT INTO ora_synonyms VALUES (?,?,?,?,?)"));
            ins.bind(1, owner).bind(2, name).bind(3, to).bind(4, tname).bind(5, link.isEmpty() ? QVariant() : QVariant(link));
            ins.step();
            if (pub) {
                // PUBLIC is no user; its synonyms are listed as objects of PUBLIC all the same.
                const qint64 id = s.newObjectId();
                SqlStmt o(s.db(), QStringLiteral("INSERT INTO ora_objects(object_id, owner, object_name, object_type, created, last_ddl_time)"
                                                 " VALUES (?, 'PUBLIC', ?, 'SYNONYM', ?, ?)"));
                o.bind(1, id).bind(2, name).bind(3, NowText()).bind(4, NowText());
                o.step();
            } else {
                addObject(s, owner, name, QStringLiteral("SYNONYM"));
            }
        });
        return true;
    }

    bool createUser()
    {
        const QString user = ident();
        QString password;
        bool external = false, expire = false, lock = false;
        while (!atEnd()) {
            if (acceptW("IDENTIFIED")) {
                if (acceptW("EXTERNALLY") || acceptW("GLOBALLY")) {
                    external = true;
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
        ddl([=](Session &s) {
            if (!s.hasSysPriv(QStringLiteral("CREATE USER")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            if (s.userExists(user))
                Throw(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(user));
            SqlStmt r(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
            r.bind(1, user);
            if (r.step())
                Throw(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(user));
            const QByteArray salt = NewSalt();
            SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_users(user_id, username, salt, hash, external, account_status, created)"
                                             " VALUES ((SELECT max(user_id) + 1 FROM ora_users), ?, ?, ?, ?, ?, ?)"));
            QString status = QStringLiteral("OPEN");
            if (expire && lock)
                status = QStringLiteral("EXPIRED & LOCKED");
            else if (expire)
                status = QStringLiteral("EXPIRED");
            else if (lock)
                status = QStringLiteral("LOCKED");
            q.bind(1, user).bind(2, salt).bind(3, external ? QVariant() : QVariant(HashPassword(password, salt, PasswordHashCost(s.db()))));
            q.bind(4, external ? 1 : 0).bind(5, status).bind(6, NowText());
            q.step();
        });
        return true;
    }

    QString passwordToken()
    {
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
        next();
        if (v.isEmpty())
            fail(988, QStringLiteral("missing or invalid password(s)"));
        return v;
    }

    bool alterUser()
    {
        next();
        next();
        const QString user = ident();
        QString password, oldPassword;
        bool hasPassword = false, hasReplace = false, external = false, expire = false;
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
            if (self && !mayAlter && !hasReplace)
                Throw(28221, QStringLiteral("REPLACE not specified"));
            if (hasReplace) {
                SqlStmt q(s.db(), QStringLiteral("SELECT salt, hash FROM ora_users WHERE username = ?"));
                q.bind(1, user);
                if (!q.step() || q.isNull(1) || !VerifyPassword(oldPassword, q.value(0).toByteArray(), q.value(1).toByteArray()))
                    Throw(28008, QStringLiteral("invalid old password"));
            }
            if (hasPassword) {
                const QByteArray salt = NewSalt();
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_users SET salt = ?, hash = ?, external = 0, expiry_date = NULL,"
                                                 " account_status = CASE WHEN account_status LIKE '%LOCKED%' THEN 'LOCKED' ELSE 'OPEN' END"
                                                 " WHERE username = ?"));
                u.bind(1, salt).bind(2, HashPassword(password, salt, PasswordHashCost(s.db()))).bind(3, user);
                u.step();
            }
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
            if (lock >= 0) {
                SqlStmt u(s.db(), lock ? QStringLiteral("UPDATE ora_users SET account_status = CASE WHEN account_status LIKE 'EXPIRED%'"
                                                        " THEN 'EXPIRED & LOCKED' ELSE 'LOCKED' END, lock_date = ? WHERE username = ?")
                                       : QStringLiteral("UPDATE ora_users SET account_status = CASE WHEN account_status LIKE 'EXPIRED%'"
                                                        " THEN 'EXPIRED' ELSE 'OPEN' END, lock_date = NULL WHERE username = ? AND ? IS NOT NULL"));
                if (lock)
                    u.bind(1, NowText()).bind(2, user);
                else
                    u.bind(1, user).bind(2, 1);
                u.step();
            }
        });
        return true;
    }

    bool comment()
    {
        next();
        expectW("ON");
        const bool column = atW("COLUMN");
        if (!acceptW("TABLE") && !acceptW("COLUMN") && !acceptW("MATERIALIZED"))
            fail(905, QStringLiteral("missing keyword"));
        QStringList parts;
        parts << ident();
        while (acceptS("."))
            parts << ident();
        expectW("IS");
        if (cur().kind != TokenKind::String)
            fail(1780, QStringLiteral("string literal required"));
        const QString text = StringValue(this->text(), cur());
        next();
        QString owner, table, col;
        if (column) {
            if (parts.size() < 2)
                fail(904, QStringLiteral("invalid identifier"));
            col = parts.takeLast();
        }
        table = parts.takeLast();
        owner = parts.isEmpty() ? QString() : parts.last();
        ddl([=](Session &s) {
            ResolvedObject o;
            if (!s.resolve(owner, table, o) || (o.type != QLatin1String("TABLE") && o.type != QLatin1String("VIEW")))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("COMMENT ANY TABLE")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            if (column) {
                bool found = false;
                for (const ColumnInfo &c : s.columns(o.owner, o.name))
                    found = found || c.name == col;
                if (!found)
                    Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(col));
            }
            // A table's own comment has the column name '' (a bound '' would arrive as NULL).
            SqlStmt q(s.db(), QStringLiteral("INSERT OR REPLACE INTO ora_comments VALUES (?1, ?2, ifnull(?3, ''), ?4)"));
            q.bind(1, o.owner).bind(2, o.name).bind(3, column ? col : QStringLiteral("")).bind(4, text);
            q.step();
        });
        return true;
    }

    bool grant(bool revoke)
    {
        next();
        QStringList privs;
        do {
            QStringList words;
            while (!atEnd() && !atS(",") && !atW("ON") && !atW("TO") && !atW("FROM"))
                words << ident();
            privs << words.join(QLatin1Char(' '));
        } while (acceptS(","));
        QString owner, object;
        bool onObject = false;
        if (acceptW("ON")) {
            onObject = true;
            qualifiedName(owner, object);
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
                auto exec = [&](const QString &sql, const QString &g, const QString &p) {
                    SqlStmt q(s.db(), sql);
                    q.bind(1, g).bind(2, o.owner).bind(3, o.name).bind(4, p);
                    if (sql.startsWith(QLatin1String("INSERT")))
                        q.bind(5, s.user());
                    q.step();
                    return sqlite3_changes(s.db());
                };
                const QString ins = QStringLiteral("INSERT OR IGNORE INTO ora_tab_privs VALUES (?,?,?,?,?)");
                const QString del = QStringLiteral("DELETE FROM ora_tab_privs WHERE grantee = ? AND owner = ? AND table_name = ? AND privilege = ?");
                for (const QString &g : grantees) {
                    if (g == s.user())
                        Throw(1749, QStringLiteral("you may not GRANT/REVOKE privileges to/from yourself"));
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
                    for (QString p : privs) {
                        const bool isAll = p == QLatin1String("ALL PRIVILEGES") || p == QLatin1String("ALL");
                        if (!revoke) {
                            for (const QString &one : isAll ? all : QStringList{p})
                                exec(ins, g, one);
                            continue;
                        }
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
                    SqlStmt isRole(s.db(), QStringLiteral("SELECT 1 FROM ora_roles WHERE role = ?"));
                    isRole.bind(1, p);
                    if (isRole.step()) {
                        SqlStmt q(s.db(), revoke ? QStringLiteral("DELETE FROM ora_role_privs WHERE grantee = ? AND granted_role = ?")
                                                 : QStringLiteral("INSERT OR IGNORE INTO ora_role_privs VALUES (?,?)"));
                        q.bind(1, g).bind(2, p);
                        q.step();
                    } else {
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

    // ---- DROP
    bool drop()
    {
        next();
        const bool pub = acceptW("PUBLIC");
        QString kind = word();
        next();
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
                SqlStmt q(s.db(), QStringLiteral("SELECT object_name, object_type FROM ora_objects WHERE owner = ?"));
                q.bind(1, user);
                QList<QPair<QString, QString>> objs;
                while (q.step())
                    objs.append({q.text(0), q.text(1)});
                if (!objs.isEmpty() && !cascade)
                    Throw(1922, QStringLiteral("CASCADE must be specified to drop '%1'").arg(user));
                for (const auto &o : objs)
                    dropObject(s, user, o.first, o.second, true);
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
            if (owner != s.user() && !s.isAdmin() && !(owner == QLatin1String("PUBLIC") && s.hasSysPriv(QStringLiteral("DROP PUBLIC SYNONYM")))
                && !s.hasSysPriv(QStringLiteral("DROP ANY TABLE")))
                Throw(1031, QStringLiteral("insufficient privileges"));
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

public:
    static void dropObject(Session &s, const QString &owner, const QString &name, const QString &kind, bool cascade)
    {
        auto del = [&](const char *sql) {
            SqlStmt d(s.db(), QString::fromLatin1(sql));
            d.bind(1, owner).bind(2, name);
            d.step();
        };
        if (kind == QLatin1String("TABLE")) {
            // Foreign keys of other tables that point here go with it (CASCADE CONSTRAINTS).
            QList<QPair<QString, QString>> children;
            {
                SqlStmt r(s.db(), QStringLiteral("SELECT fk.owner, fk.constraint_name, fk.table_name FROM ora_constraints fk JOIN ora_constraints pk"
                                                 " ON pk.owner = fk.r_owner AND pk.constraint_name = fk.r_constraint_name"
                                                 " WHERE fk.constraint_type = 'R' AND pk.owner = ? AND pk.table_name = ?"));
                r.bind(1, owner).bind(2, name);
                while (r.step()) {
                    SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?"));
                    d.bind(1, r.text(0)).bind(2, r.text(1));
                    d.step();
                    SqlStmt d2(s.db(), QStringLiteral("DELETE FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
                    d2.bind(1, r.text(0)).bind(2, r.text(1));
                    d2.step();
                    setNoValidate(s, r.text(0), r.text(1), false);
                    children.append({r.text(0), r.text(2)});
                }
            }
            Q_UNUSED(cascade);
            // The tables this one's foreign keys point to check its rows with triggers of
            // their own: rebuilt once it is gone.
            QList<QPair<QString, QString>> parents;
            {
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
            tr.bind(1, QStringLiteral("C.%1.%2.").arg(owner, name));
            QStringList trig;
            while (tr.step())
                trig << tr.text(0);
            for (const QString &t : trig)
                Exec(s.db(), QStringLiteral("DROP TRIGGER IF EXISTS ") + QuoteName(t));
            Exec(s.db(), QStringLiteral("DROP TABLE IF EXISTS ") + PhysicalName(owner, name));
            del("DELETE FROM ora_tables WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_props WHERE name = 'iot:' || ? || '.' || ?");
            del("DELETE FROM ora_columns WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_cons_columns WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_props WHERE name IN (SELECT 'novalidate:' || owner || '.' || constraint_name FROM ora_constraints"
                " WHERE owner = ? AND table_name = ?)");
            del("DELETE FROM ora_constraints WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_comments WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_default_on_null WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_tab_privs WHERE owner = ? AND table_name = ?");
            del("DELETE FROM ora_ind_columns WHERE table_owner = ? AND table_name = ?");
            {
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
                SqlStmt tg(s.db(), QStringLiteral("SELECT owner, trigger_name FROM ora_triggers WHERE table_owner = ? AND table_name = ?"));
                tg.bind(1, owner).bind(2, name);
                while (tg.step())
                    dropObject(s, tg.text(0), tg.text(1), QStringLiteral("TRIGGER"), false);
            }
            del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'");
            for (const auto &c : children)
                if (!(c.first == owner && c.second == name))
                    RebuildConstraintObjects(s, c.first, c.second);
            for (const auto &p : parents)
                if (!(p.first == owner && p.second == name) && !children.contains(p))
                    RebuildConstraintObjects(s, p.first, p.second);
            return;
        }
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
            SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints WHERE owner = ? AND index_name = ?"));
            c.bind(1, owner).bind(2, name);
            if (c.step())
                Throw(2429, QStringLiteral("cannot drop index used for enforcement of unique/primary key"));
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
            del("DELETE FROM ora_source WHERE owner = ? AND name = ? AND type = 'TRIGGER'");
            del("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TRIGGER'");
            return;
        }
        // Stored units.
        SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_source WHERE owner = ? AND name = ? AND (type = ? OR (? = 'PACKAGE' AND type = 'PACKAGE BODY'))"));
        d.bind(1, owner).bind(2, name).bind(3, kind).bind(4, kind);
        d.step();
        SqlStmt o(s.db(), QStringLiteral("DELETE FROM ora_objects WHERE owner = ? AND object_name = ? AND (object_type = ? OR (? = 'PACKAGE' AND object_type = 'PACKAGE BODY'))"));
        o.bind(1, owner).bind(2, name).bind(3, kind).bind(4, kind);
        o.step();
        if (kind != QLatin1String("PACKAGE BODY")) {
            SqlStmt a(s.db(), QStringLiteral("DELETE FROM ora_arguments WHERE owner = ? AND coalesce(package_name, object_name) = ?"));
            a.bind(1, owner).bind(2, name);
            a.step();
        }
    }

private:
    bool truncate()
    {
        next();
        expectW("TABLE");
        QString owner, name;
        qualifiedName(owner, name);
        while (!atEnd())
            next();
        ddl([=](Session &s) {
            ResolvedObject o;
            if (!s.resolve(owner, name, o) || o.type != QLatin1String("TABLE"))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("DROP ANY TABLE")))
                Throw(1031, QStringLiteral("insufficient privileges"));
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

    bool rename()
    {
        next();
        const QString from = ident();
        expectW("TO");
        const QString to = ident();
        ddl([=](Session &s) { renameTable(s, s.schema(), from, to); });
        return true;
    }

    static void renameTable(Session &s, const QString &owner, const QString &from, const QString &to)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'"));
        q.bind(1, owner).bind(2, from);
        const bool found = q.step();
        q.reset();
        if (!found)
            Throw(942, QStringLiteral("table or view does not exist"));
        if (nameUsed(s, owner, to))
            Throw(955, QStringLiteral("name is already used by an existing object"));
        refuseCaseTwin(s, owner, to);
        // Its checks go under its new name: the old names would stop a new table of the old name.
        DropConstraintObjects(s.db(), owner, from);
        Exec(s.db(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(PhysicalName(owner, from), PhysicalName(owner, to)));
        RenameInCatalog(s, {"UPDATE ora_objects SET object_name = ?3 WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'",
                            "UPDATE ora_tables SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_props SET name = 'iot:' || ?1 || '.' || ?3 WHERE name = 'iot:' || ?1 || '.' || ?2",
                            "UPDATE ora_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_constraints SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_cons_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_comments SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_default_on_null SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_indexes SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
                            "UPDATE ora_ind_columns SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
                            "UPDATE ora_tab_privs SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                            "UPDATE ora_triggers SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2"},
                        owner, from, to);
        RebuildConstraintObjects(s, owner, to);
        s.bumpDdl(owner, to, QStringLiteral("TABLE"));
    }

    // ---- ALTER TABLE
    bool alterTable()
    {
        next();
        next();
        QString owner, name;
        qualifiedName(owner, name);
        std::vector<std::function<void(Session &, const ResolvedObject &)>> ops;
        if (acceptW("ADD")) {
            std::vector<ColumnDef> cols;
            std::vector<ConstraintDef> cons;
            const bool paren = acceptS("(");
            do {
                if (atW("CONSTRAINT") || atW("PRIMARY") || atW("UNIQUE") || atW("FOREIGN") || atW("CHECK"))
                    parseOutOfLine(cons);
                else
                    parseColumn(cols, cons);
            } while (paren && acceptS(","));
            if (paren)
                expectS(")");
            ops.push_back([cols, cons](Session &s, const ResolvedObject &o) mutable {
                int pos = int(s.columns(o.owner, o.name).size()) + 1;
                for (ColumnDef &d : cols) {
                    QString def = QuoteName(d.info.name) + QLatin1Char(' ') + Affinity(d.info.dataType);
                    if (d.info.virtualCol)
                        def += QStringLiteral(" GENERATED ALWAYS AS (") + TranslateCondition(s, d.virtualExpr, o.owner, o.name) + QStringLiteral(") VIRTUAL");
                    for (const ColumnInfo &c : s.columns(o.owner, o.name))
                        if (c.name == d.info.name)
                            Throw(1430, QStringLiteral("column being added already exists in table"));
                    if (!d.info.nullable) {
                        SqlStmt cnt(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical);
                        cnt.step();
                        const qint64 rowsThere = cnt.integer(0);
                        cnt.reset();
                        if (rowsThere > 0 && (d.info.defaultText.trimmed().isEmpty() || d.info.defaultText.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0))
                            Throw(1758, QStringLiteral("table must be empty to add mandatory (NOT NULL) column"));
                    }
                    Exec(s.db(), QStringLiteral("ALTER TABLE ") + o.physical + QStringLiteral(" ADD COLUMN ") + def);
                    insertColumn(s, o.owner, o.name, d, pos++);
                    if (!d.info.defaultText.isEmpty() && !d.info.virtualCol)
                        Exec(s.db(), QStringLiteral("UPDATE %1 SET %2 = %3").arg(o.physical, QuoteName(d.info.name), TranslateExpression(s, d.info.defaultText)));
                }
                for (ConstraintDef &c : cons) {
                    addConstraint(s, o.owner, o.name, c);
                    // A disabled or NOVALIDATE check or foreign key leaves the rows there as they
                    // are; a key's index holds every row.
                    const bool key = c.type == QLatin1String("P") || c.type == QLatin1String("U");
                    if (key || (c.enabled && c.validate))
                        validateConstraint(s, o, c.name);
                }
            });
        } else if (acceptW("MODIFY")) {
            if (acceptW("CONSTRAINT")) {
                const QString cn = ident();
                // Without ENABLE or DISABLE the constraint keeps its state; VALIDATE checks the rows.
                std::optional<bool> enable;
                if (acceptW("ENABLE"))
                    enable = true;
                else if (acceptW("DISABLE"))
                    enable = false;
                const bool validate = !acceptW("NOVALIDATE");
                if (!enable && validate)
                    expectW("VALIDATE");
                else
                    acceptW("VALIDATE");
                ops.push_back([cn, enable, validate](Session &s, const ResolvedObject &o) {
                    bool on = true;
                    if (!enable) {
                        SqlStmt st(s.db(), QStringLiteral("SELECT status FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
                        st.bind(1, o.owner).bind(2, cn).bind(3, o.name);
                        on = !st.step() || st.text(0) == QLatin1String("ENABLED");
                    }
                    setConstraintState(s, o, cn, enable.value_or(on), validate);
                });
            } else {
                std::vector<ColumnDef> cols;
                std::vector<ConstraintDef> cons;
                const bool paren = acceptS("(");
                do {
                    parseColumn(cols, cons, true);
                } while (paren && acceptS(","));
                if (paren)
                    expectS(")");
                const QString src = text();
                ops.push_back([cols, cons, src](Session &s, const ResolvedObject &o) mutable {
                    for (ColumnDef &d : cols) {
                        std::optional<ColumnInfo> old;
                        for (const ColumnInfo &c : s.columns(o.owner, o.name))
                            if (c.name == d.info.name)
                                old = c;
                        if (!old)
                            Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(d.info.name));
                        if (!d.info.dataType.isEmpty()) {
                            checkTypeChange(s, o, *old, d.info);
                            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET data_type = ?, data_length = ?, data_precision = ?,"
                                                             " data_scale = ?, char_length = ?, char_used = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
                            const bool isChar = d.info.charLength > 0;
                            u.bind(1, d.info.dataType).bind(2, d.info.length).bind(3, d.info.precision < 0 ? QVariant() : QVariant(d.info.precision));
                            u.bind(4, d.info.scale < 0 ? QVariant() : QVariant(d.info.scale)).bind(5, isChar ? d.info.charLength : 0);
                            u.bind(6, isChar ? QVariant(d.info.charUsed ? QStringLiteral("C") : QStringLiteral("B")) : QVariant());
                            u.bind(7, o.owner).bind(8, o.name).bind(9, d.info.name);
                            u.step();
                        }
                        if (!d.info.defaultText.isEmpty()) {
                            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET data_default = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
                            u.bind(1, d.info.defaultText).bind(2, o.owner).bind(3, o.name).bind(4, d.info.name);
                            u.step();
                            if (d.info.defaultOnNull) { // NOT NULL from now on
                                SqlStmt n(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical + QStringLiteral(" WHERE ") + QuoteName(d.info.name)
                                                      + QStringLiteral(" IS NULL"));
                                n.step();
                                if (n.integer(0) > 0)
                                    Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, generatedName(s)));
                                SqlStmt nn(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                                nn.bind(1, o.owner).bind(2, o.name).bind(3, d.info.name);
                                nn.step();
                            }
                            setDefaultOnNull(s, o.owner, o.name, d.info.name, d.info.defaultOnNull);
                        }
                    }
                    for (ConstraintDef &c : cons) {
                        if (c.type == QLatin1String("C") && c.condition.endsWith(QLatin1String(" IS NOT NULL"))) {
                            for (const ColumnInfo &ci : s.columns(o.owner, o.name))
                                if (ci.name == c.columns.value(0) && !ci.nullable)
                                    Throw(1442, QStringLiteral("column to be modified to NOT NULL is already NOT NULL"));
                            SqlStmt n(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical + QStringLiteral(" WHERE ") + QuoteName(c.columns.value(0)) + QStringLiteral(" IS NULL"));
                            n.step();
                            if (n.integer(0) > 0) {
                                if (c.name.isEmpty())
                                    c.name = generatedName(s);
                                Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, c.name));
                            }
                            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                            u.bind(1, o.owner).bind(2, o.name).bind(3, c.columns.value(0));
                            u.step();
                        }
                        addConstraint(s, o.owner, o.name, c);
                    }
                    Q_UNUSED(src);
                });
                // "MODIFY (c NULL)" drops the NOT NULL.
                for (const ColumnDef &d : cols) {
                    const QString cname = d.info.name;
                    if (d.explicitNull)
                        ops.push_back([cname](Session &s, const ResolvedObject &o) {
                            // A column already nullable, or one of the primary key, cannot be made so.
                            SqlStmt pk(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints k JOIN ora_cons_columns c ON c.owner = k.owner"
                                                              " AND c.constraint_name = k.constraint_name WHERE k.owner = ? AND k.table_name = ?"
                                                              " AND k.constraint_type = 'P' AND c.column_name = ?"));
                            pk.bind(1, o.owner).bind(2, o.name).bind(3, cname);
                            bool refuse = pk.step();
                            pk.reset();
                            for (const ColumnInfo &ci : s.columns(o.owner, o.name))
                                refuse = refuse || (ci.name == cname && ci.nullable);
                            if (refuse)
                                Throw(1451, QStringLiteral("column to be modified to NULL cannot be modified to NULL"));
                            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'Y' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                            u.bind(1, o.owner).bind(2, o.name).bind(3, cname);
                            u.step();
                            SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'C'"
                                                             " AND search_condition = ?"));
                            d.bind(1, o.owner).bind(2, o.name).bind(3, QuoteName(cname) + QStringLiteral(" IS NOT NULL"));
                            d.step();
                        });
                }
            }
        } else if ((atW("ENABLE") || atW("DISABLE")) && atW("ALL", 1) && atW("TRIGGERS", 2)) {
            const bool enable = acceptW("ENABLE");
            if (!enable)
                expectW("DISABLE");
            next();
            next();
            ops.push_back([enable](Session &s, const ResolvedObject &o) {
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_triggers SET status = ? WHERE table_owner = ? AND table_name = ?"));
                u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, o.owner).bind(3, o.name);
                u.step();
            });
        } else if (atW("ENABLE") || atW("DISABLE")) {
            const bool enable = acceptW("ENABLE");
            if (!enable)
                expectW("DISABLE");
            acceptW("VALIDATE");
            // NOVALIDATE checks new rows only: the rows already there are not read.
            const bool validate = !acceptW("NOVALIDATE");
            expectW("CONSTRAINT");
            const QString cn = ident();
            acceptW("CASCADE");
            ops.push_back([cn, enable, validate](Session &s, const ResolvedObject &o) { setConstraintState(s, o, cn, enable, validate); });
        } else if (acceptW("DROP")) {
            if (acceptW("CONSTRAINT")) {
                const QString cn = ident();
                const bool cascade = acceptW("CASCADE");
                ops.push_back([cn, cascade](Session &s, const ResolvedObject &o) {
                    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
                    q.bind(1, o.owner).bind(2, cn).bind(3, o.name);
                    const bool found = q.step();
                    q.reset();
                    if (!found)
                        Throw(2443, QStringLiteral("Cannot drop constraint  - nonexistent constraint"));
                    dropConstraint(s, o, cn, cascade);
                });
            } else if (atW("PRIMARY")) {
                next();
                expectW("KEY");
                const bool cascade = acceptW("CASCADE");
                ops.push_back([cascade](Session &s, const ResolvedObject &o) {
                    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'P'"));
                    q.bind(1, o.owner).bind(2, o.name);
                    if (!q.step())
                        Throw(2441, QStringLiteral("Cannot drop nonexistent primary key"));
                    const QString pk = q.text(0);
                    q.reset();
                    dropConstraint(s, o, pk, cascade);
                });
            } else {
                QStringList cols;
                if (acceptW("COLUMN")) {
                    cols << ident();
                } else {
                    expectS("(");
                    do {
                        cols << ident();
                    } while (acceptS(","));
                    expectS(")");
                }
                const bool cascade = acceptW("CASCADE");
                if (cascade)
                    expectW("CONSTRAINTS");
                ops.push_back([cols, cascade](Session &s, const ResolvedObject &o) {
                    int left = int(s.columns(o.owner, o.name).size());
                    for (const QString &c : cols) {
                        bool found = false;
                        for (const ColumnInfo &ci : s.columns(o.owner, o.name))
                            found = found || ci.name == c;
                        if (!found)
                            Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
                        if (--left == 0)
                            Throw(12983, QStringLiteral("cannot drop all columns in a table"));
                        // The constraints on the column go with it; one on other columns too, or
                        // a key that foreign keys reference, only with CASCADE CONSTRAINTS.
                        const std::vector<ColumnInfo> tableCols = s.columns(o.owner, o.name);
                        SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name, constraint_type, search_condition,"
                                                         " (SELECT group_concat(column_name, char(1)) FROM ora_cons_columns cc"
                                                         " WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name),"
                                                         " (SELECT count(*) FROM ora_constraints r WHERE r.r_owner = k.owner"
                                                         " AND r.r_constraint_name = k.constraint_name AND r.constraint_type = 'R')"
                                                         " FROM ora_constraints k WHERE owner = ? AND table_name = ?"));
                        q.bind(1, o.owner).bind(2, o.name);
                        QStringList cn;
                        while (q.step()) {
                            const QStringList on = q.text(1) == QLatin1String("C") ? ConditionColumns(q.text(2), tableCols)
                                                                                    : q.text(3).split(QChar(1), Qt::SkipEmptyParts);
                            if (!on.contains(c))
                                continue;
                            if (!cascade && on.size() > 1)
                                Throw(12991, QStringLiteral("column is referenced in a multi-column constraint"));
                            if (!cascade && q.integer(4) > 0)
                                Throw(12992, QStringLiteral("cannot drop parent key column"));
                            cn << q.text(0);
                        }
                        q.reset();
                        for (const QString &n : cn)
                            dropConstraint(s, o, n, true);
                        SqlStmt ix(s.db(), QStringLiteral("SELECT DISTINCT index_owner, index_name FROM ora_ind_columns WHERE table_owner = ? AND table_name = ? AND column_name = ?"));
                        ix.bind(1, o.owner).bind(2, o.name).bind(3, c);
                        QList<QPair<QString, QString>> idx;
                        while (ix.step())
                            idx.append({ix.text(0), ix.text(1)});
                        for (const auto &i : idx)
                            dropObject(s, i.first, i.second, QStringLiteral("INDEX"), false);
                        // The checks' triggers read every column: rebuilt without this one.
                        DropConstraintObjects(s.db(), o.owner, o.name);
                        Exec(s.db(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(o.physical, QuoteName(c)));
                        SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_columns WHERE owner = ? AND table_name = ? AND column_name = ?"));
                        d.bind(1, o.owner).bind(2, o.name).bind(3, c);
                        d.step();
                        d.reset();
                        RebuildConstraintObjects(s, o.owner, o.name);
                        SqlStmt d2(s.db(), QStringLiteral("DELETE FROM ora_comments WHERE owner = ? AND table_name = ? AND column_name = ?"));
                        d2.bind(1, o.owner).bind(2, o.name).bind(3, c);
                        d2.step();
                        setDefaultOnNull(s, o.owner, o.name, c, false);
                        SqlStmt r(s.db(), QStringLiteral("UPDATE ora_columns SET column_id = (SELECT count(*) FROM ora_columns c2 WHERE c2.owner = ora_columns.owner"
                                                         " AND c2.table_name = ora_columns.table_name AND c2.column_id <= ora_columns.column_id)"
                                                         " WHERE owner = ? AND table_name = ?"));
                        r.bind(1, o.owner).bind(2, o.name);
                        r.step();
                    }
                });
            }
        } else if (acceptW("RENAME")) {
            if (acceptW("COLUMN")) {
                const QString from = ident();
                expectW("TO");
                const QString to = ident();
                ops.push_back([from, to](Session &s, const ResolvedObject &o) {
                    bool found = false;
                    for (const ColumnInfo &ci : s.columns(o.owner, o.name)) {
                        if (ci.name == to)
                            Throw(957, QStringLiteral("duplicate column name"));
                        found = found || ci.name == from;
                    }
                    if (!found)
                        Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(from));
                    Exec(s.db(), QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(o.physical, QuoteName(from), QuoteName(to)));
                    for (const char *t : {"UPDATE ora_columns SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                                          "UPDATE ora_cons_columns SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                                          "UPDATE ora_comments SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                                          "UPDATE ora_default_on_null SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                                          "UPDATE ora_ind_columns SET column_name = ?4 WHERE table_owner = ?1 AND table_name = ?2 AND column_name = ?3"}) {
                        SqlStmt u(s.db(), QString::fromLatin1(t));
                        u.bind(1, o.owner).bind(2, o.name).bind(3, from).bind(4, to);
                        u.step();
                    }
                    // Check conditions name the column by its new name, as the server rewrites them.
                    SqlStmt ck(s.db(), QStringLiteral("SELECT constraint_name, search_condition FROM ora_constraints"
                                                      " WHERE owner = ? AND table_name = ? AND constraint_type = 'C'"));
                    ck.bind(1, o.owner).bind(2, o.name);
                    QList<QPair<QString, QString>> conds;
                    while (ck.step()) {
                        const QString now = RenameInCondition(ck.text(1), from, to);
                        if (now != ck.text(1))
                            conds.append({ck.text(0), now});
                    }
                    ck.reset();
                    for (const auto &c : conds) {
                        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_constraints SET search_condition = ? WHERE owner = ? AND constraint_name = ?"));
                        u.bind(1, c.second).bind(2, o.owner).bind(3, c.first);
                        u.step();
                    }
                });
            } else if (acceptW("CONSTRAINT")) {
                const QString from = ident();
                expectW("TO");
                const QString to = ident();
                ops.push_back([from, to](Session &s, const ResolvedObject &o) {
                    RenameInCatalog(s, {"UPDATE ora_props SET name = 'novalidate:' || ?1 || '.' || ?3 WHERE name = 'novalidate:' || ?1 || '.' || ?2",
                                        "UPDATE ora_constraints SET constraint_name = ?3 WHERE owner = ?1 AND constraint_name = ?2",
                                        "UPDATE ora_cons_columns SET constraint_name = ?3 WHERE owner = ?1 AND constraint_name = ?2",
                                        "UPDATE ora_constraints SET r_constraint_name = ?3 WHERE r_owner = ?1 AND r_constraint_name = ?2"},
                                    o.owner, from, to);
                });
            } else {
                expectW("TO");
                const QString to = ident();
                ops.push_back([to](Session &s, const ResolvedObject &o) { renameTable(s, o.owner, o.name, to); });
            }
        } else if (atW("READ")) {
            next();
            const bool ro = acceptW("ONLY");
            if (!ro)
                expectW("WRITE");
            ops.push_back([ro](Session &s, const ResolvedObject &o) {
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_tables SET read_only = ? WHERE owner = ? AND table_name = ?"));
                u.bind(1, ro ? QStringLiteral("YES") : QStringLiteral("NO")).bind(2, o.owner).bind(3, o.name);
                u.step();
            });
        } else {
            skipOptions();
            if (!atEnd())
                fail(1735, QStringLiteral("invalid ALTER TABLE option"));
        }
        ddl([=](Session &s) {
            ResolvedObject o;
            if (!s.resolve(owner == s.schema() ? QString() : owner, name, o) && !s.resolve(owner, name, o))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (o.type != QLatin1String("TABLE"))
                Throw(942, QStringLiteral("table or view does not exist"));
            if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("ALTER ANY TABLE")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            for (const auto &op : ops)
                op(s, o);
            RebuildConstraintObjects(s, o.owner, o.name);
            s.bumpDdl(o.owner, o.name, QStringLiteral("TABLE"));
        });
        return true;
    }

    // cascade: the foreign keys that reference the key go first.
    static void dropConstraint(Session &s, const ResolvedObject &o, const QString &cn, bool cascade = false)
    {
        {
            SqlStmt ref(s.db(), QStringLiteral("SELECT owner, table_name, constraint_name FROM ora_constraints"
                                               " WHERE r_owner = ? AND r_constraint_name = ? AND constraint_type = 'R'"));
            ref.bind(1, o.owner).bind(2, cn);
            std::vector<std::pair<ResolvedObject, QString>> refs;
            while (ref.step()) {
                if (!cascade)
                    Throw(2273, QStringLiteral("this unique/primary key is referenced by some foreign keys"));
                ResolvedObject child = o;
                child.owner = ref.text(0);
                child.name = ref.text(1);
                child.physical = PhysicalName(child.owner, child.name);
                refs.push_back({child, ref.text(2)});
            }
            ref.reset();
            for (const auto &r : refs)
                dropConstraint(s, r.first, r.second);
        }
        QString parentOwner, parentTable;
        // The look-ups end before the rebuild: SQLite refuses to drop an index or trigger
        // (SQLITE_LOCKED) while a statement of the connection still stands on a row.
        {
        SqlStmt ty(s.db(), QStringLiteral("SELECT constraint_type, search_condition, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
        ty.bind(1, o.owner).bind(2, cn);
        if (ty.step()) {
            if (ty.text(0) == QLatin1String("C") && ty.text(1).endsWith(QLatin1String(" IS NOT NULL"))) {
                SqlStmt cc(s.db(), QStringLiteral("SELECT column_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?"));
                cc.bind(1, o.owner).bind(2, cn);
                // Only a column's NOT NULL makes it mandatory; a check of its own does not.
                if (cc.step() && ty.text(1) == QuoteName(cc.text(0)) + QStringLiteral(" IS NOT NULL")) {
                    SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'Y' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                    u.bind(1, o.owner).bind(2, o.name).bind(3, cc.text(0));
                    u.step();
                }
            }
            if (ty.text(0) == QLatin1String("R")) {
                SqlStmt p(s.db(), QStringLiteral("SELECT owner, table_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
                p.bind(1, ty.text(2)).bind(2, ty.text(3));
                if (p.step()) {
                    parentOwner = p.text(0);
                    parentTable = p.text(1);
                }
            }
        }
        }
        // The key's index goes by its own name: a renamed constraint or index keeps the other's.
        QString indexName = cn;
        {
            SqlStmt ix(s.db(), QStringLiteral("SELECT index_name FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND index_name IS NOT NULL"));
            ix.bind(1, o.owner).bind(2, cn);
            if (ix.step())
                indexName = ix.text(0);
        }
        for (const char *t : {"DELETE FROM ora_cons_columns WHERE owner = ? AND constraint_name = ?",
                              "DELETE FROM ora_constraints WHERE owner = ? AND constraint_name = ?"}) {
            SqlStmt d(s.db(), QString::fromLatin1(t));
            d.bind(1, o.owner).bind(2, cn);
            d.step();
        }
        setNoValidate(s, o.owner, cn, false);
        for (const char *t : {"DELETE FROM ora_ind_columns WHERE index_owner = ? AND index_name = ?",
                              "DELETE FROM ora_indexes WHERE owner = ? AND index_name = ?"}) {
            SqlStmt d(s.db(), QString::fromLatin1(t));
            d.bind(1, o.owner).bind(2, indexName);
            d.step();
        }
        RebuildConstraintObjects(s, o.owner, o.name);
        if (!parentTable.isEmpty())
            RebuildConstraintObjects(s, parentOwner, parentTable);
    }

    static void validateConstraint(Session &s, const ResolvedObject &o, const QString &cn)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type, search_condition, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
        q.bind(1, o.owner).bind(2, cn);
        if (!q.step())
            return;
        const QString type = q.text(0);
        if (type == QLatin1String("C")) {
            const QString cond = TranslateCondition(s, q.text(1), o.owner, o.name);
            SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE NOT ifnull((%2), 1) LIMIT 1").arg(o.physical, cond));
            if (c.step())
                Throw(2293, QStringLiteral("cannot validate (%1.%2) - check constraint violated").arg(o.owner, cn));
        } else if (type == QLatin1String("R")) {
            SqlStmt cols(s.db(), QStringLiteral("SELECT a.column_name, b.column_name, pk.table_name FROM ora_cons_columns a"
                                                " JOIN ora_constraints pk ON pk.owner = ? AND pk.constraint_name = ?"
                                                " JOIN ora_cons_columns b ON b.owner = pk.owner AND b.constraint_name = pk.constraint_name AND b.position = a.position"
                                                " WHERE a.owner = ? AND a.constraint_name = ? ORDER BY a.position"));
            cols.bind(1, q.text(2)).bind(2, q.text(3)).bind(3, o.owner).bind(4, cn);
            QStringList notNull, match;
            QString parent;
            while (cols.step()) {
                notNull << QStringLiteral("c.%1 IS NOT NULL").arg(QuoteName(cols.text(0)));
                match << QStringLiteral("p.%1 = c.%2").arg(QuoteName(cols.text(1)), QuoteName(cols.text(0)));
                parent = PhysicalName(q.text(2), cols.text(2));
            }
            if (parent.isEmpty())
                return;
            SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 c WHERE %2 AND NOT EXISTS (SELECT 1 FROM %3 p WHERE %4) LIMIT 1")
                                  .arg(o.physical, notNull.join(QStringLiteral(" AND ")), parent, match.join(QStringLiteral(" AND "))));
            if (c.step())
                Throw(2298, QStringLiteral("cannot validate (%1.%2) - parent keys not found").arg(o.owner, cn));
        } else {
            SqlStmt cols(s.db(), QStringLiteral("SELECT column_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ? ORDER BY position"));
            cols.bind(1, o.owner).bind(2, cn);
            QStringList names, notNull;
            while (cols.step()) {
                names << QuoteName(cols.text(0));
                notNull << QuoteName(cols.text(0)) + QStringLiteral(" IS NOT NULL");
            }
            SqlStmt c(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 GROUP BY %3 HAVING count(*) > 1 LIMIT 1")
                                  .arg(o.physical, notNull.join(QStringLiteral(" AND ")), names.join(QLatin1Char(','))));
            if (c.step())
                Throw(type == QLatin1String("P") ? 2437 : 2299,
                      type == QLatin1String("P") ? QStringLiteral("cannot validate (%1.%2) - primary key violated").arg(o.owner, cn)
                                                 : QStringLiteral("cannot validate (%1.%2) - duplicate keys found").arg(o.owner, cn));
        }
    }

    static void setConstraintState(Session &s, const ResolvedObject &o, const QString &cn, bool enable, bool validate = true)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type, r_owner, r_constraint_name FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
        q.bind(1, o.owner).bind(2, cn).bind(3, o.name);
        if (!q.step())
            Throw(2430, QStringLiteral("cannot enable constraint (%1) - no such constraint").arg(cn));
        const QString type = q.text(0), rOwner = q.text(1), rName = q.text(2);
        q.reset(); // a statement left reading the catalog would make SQLite refuse the DDL below
        // A column's NOT NULL is its NULLABLE flag: a disabled one lets NULLs in.
        QString notNullCol;
        {
            SqlStmt nn(s.db(), QStringLiteral("SELECT cc.column_name FROM ora_constraints k JOIN ora_cons_columns cc ON cc.owner = k.owner"
                                              " AND cc.constraint_name = k.constraint_name WHERE k.owner = ? AND k.constraint_name = ?"
                                              " AND k.constraint_type = 'C' AND k.search_condition = '\"' || replace(cc.column_name, '\"', '\"\"') || '\" IS NOT NULL'"
                                              " AND NOT EXISTS (SELECT 1 FROM ora_constraints p JOIN ora_cons_columns pc ON pc.owner = p.owner"
                                              " AND pc.constraint_name = p.constraint_name WHERE p.owner = k.owner AND p.table_name = k.table_name"
                                              " AND p.constraint_type = 'P' AND pc.column_name = cc.column_name)"));
            nn.bind(1, o.owner).bind(2, cn);
            if (nn.step())
                notNullCol = nn.text(0);
        }
        if (!notNullCol.isEmpty()) {
            if (enable && validate) {
                SqlStmt n(s.db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1").arg(o.physical, QuoteName(notNullCol)));
                if (n.step())
                    Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, cn));
            }
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
            u.bind(1, enable ? QStringLiteral("N") : QStringLiteral("Y")).bind(2, o.owner).bind(3, o.name).bind(4, notNullCol);
            u.step();
        } else if (enable && validate)
            validateConstraint(s, o, cn);
        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_constraints SET status = ?, last_change = ? WHERE owner = ? AND constraint_name = ?"));
        u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, NowText()).bind(3, o.owner).bind(4, cn);
        u.step();
        setNoValidate(s, o.owner, cn, enable && !validate);
        if (type == QLatin1String("R")) {
            SqlStmt p(s.db(), QStringLiteral("SELECT owner, table_name FROM ora_constraints WHERE owner = ? AND constraint_name = ?"));
            p.bind(1, rOwner).bind(2, rName);
            QString pOwner, pTable;
            if (p.step()) {
                pOwner = p.text(0);
                pTable = p.text(1);
            }
            p.reset();
            if (!pTable.isEmpty())
                RebuildConstraintObjects(s, pOwner, pTable);
        }
    }

    // ALTER SEQUENCE: every option but START WITH; the next number follows the last one given
    // out by the new increment.
    bool alterSequence(const QString &owner, const QString &name)
    {
        std::optional<double> inc, minv, maxv;
        std::optional<bool> cycle;
        std::optional<int> cache;
        bool restart = false, any = false;
        std::optional<double> restartWith;
        auto number = [&]() {
            const bool neg = acceptS("-");
            const Token &t = cur();
            if (t.kind != TokenKind::Number)
                fail(1722, QStringLiteral("invalid number"));
            next();
            return TokenText(text(), t).toDouble() * (neg ? -1 : 1);
        };
        const double noMax = 9999999999999999999999999999.0;
        while (!atEnd()) {
            any = true;
            if (acceptW("INCREMENT")) { expectW("BY"); inc = number(); }
            else if (acceptW("MINVALUE")) minv = number();
            else if (acceptW("MAXVALUE")) maxv = number();
            else if (acceptW("NOMINVALUE")) minv = std::nan("");
            else if (acceptW("NOMAXVALUE")) maxv = std::nan("");
            else if (acceptW("CYCLE")) cycle = true;
            else if (acceptW("NOCYCLE")) cycle = false;
            else if (acceptW("CACHE")) cache = int(number());
            else if (acceptW("NOCACHE")) cache = 0;
            else if (acceptW("ORDER") || acceptW("NOORDER")) {}
            else if (acceptW("RESTART")) {
                restart = true;
                if (acceptW("START")) { expectW("WITH"); restartWith = number(); }
            } else if (atW("START") && atW("WITH", 1))
                fail(2283, QStringLiteral("cannot alter starting sequence number"));
            else fail(933, QStringLiteral("SQL command not properly ended"));
        }
        if (!any)
            fail(2286, QStringLiteral("no options specified for ALTER SEQUENCE"));
        if (inc && *inc == 0)
            fail(4002, QStringLiteral("INCREMENT must be a non-zero integer"));
        if (cache && *cache == 1)
            fail(4010, QStringLiteral("the number of values to CACHE must be greater than 1"));
        ddl([=](Session &s) {
            SqlStmt q(s.db(), QStringLiteral("SELECT last_number, increment_by, min_value, max_value, cycle_flag, cache_size FROM ora_sequences"
                                             " WHERE owner = ? AND sequence_name = ?"));
            q.bind(1, owner).bind(2, name);
            if (!q.step())
                Throw(2289, QStringLiteral("sequence does not exist"));
            if (owner != s.user() && !s.isAdmin() && !s.hasSysPriv(QStringLiteral("ALTER ANY SEQUENCE"))
                && !s.canAccess(owner, name, QStringLiteral("ALTER")))
                Throw(1031, QStringLiteral("insufficient privileges"));
            const double oldInc = q.value(1).toDouble();
            double next = q.value(0).toDouble();
            const double current = next - oldInc; // the last number given out
            const double newInc = inc.value_or(oldInc);
            double lo = q.value(2).toDouble(), hi = q.value(3).toDouble();
            if (minv)
                lo = std::isnan(*minv) ? (newInc > 0 ? 1 : -999999999999999999999999999.0) : *minv;
            if (maxv)
                hi = std::isnan(*maxv) ? (newInc > 0 ? noMax : -1) : *maxv;
            const QString cyc = cycle ? (*cycle ? QStringLiteral("Y") : QStringLiteral("N")) : q.text(4);
            const int cacheSize = cache.value_or(q.value(5).toInt());
            q.reset();
            if (lo >= hi)
                Throw(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
            if (restart) {
                next = restartWith.value_or(newInc > 0 ? lo : hi);
                if (next < lo)
                    Throw(4006, QStringLiteral("START WITH cannot be less than MINVALUE"));
                if (next > hi)
                    Throw(4008, QStringLiteral("START WITH cannot be more than MAXVALUE"));
            } else {
                // A sequence not yet used has no current value: its first number counts.
                if (maxv && hi < (newInc > 0 ? current : next))
                    Throw(4009, QStringLiteral("MAXVALUE cannot be made to be less than the current value"));
                if (minv && lo > (newInc > 0 ? next : current))
                    Throw(4007, QStringLiteral("MINVALUE cannot be made to exceed the current value"));
                next = current + newInc;
            }
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_sequences SET last_number = ?, increment_by = ?, min_value = ?, max_value = ?,"
                                             " cycle_flag = ?, cache_size = ? WHERE owner = ? AND sequence_name = ?"));
            u.bind(1, qlonglong(next)).bind(2, newInc).bind(3, lo).bind(4, hi).bind(5, cyc).bind(6, cacheSize).bind(7, owner).bind(8, name);
            u.step();
            s.bumpDdl(owner, name, QStringLiteral("SEQUENCE"));
        });
        return true;
    }

    static void renameIndex(Session &s, const QString &owner, const QString &from, const QString &to)
    {
        SqlStmt q(s.db(), QStringLiteral("SELECT table_owner, table_name FROM ora_indexes WHERE owner = ? AND index_name = ?"));
        q.bind(1, owner).bind(2, from);
        if (!q.step())
            Throw(1418, QStringLiteral("specified index does not exist"));
        const QString tOwner = q.text(0), table = q.text(1);
        q.reset();
        if (owner != s.user() && !s.isAdmin() && !s.hasSysPriv(QStringLiteral("ALTER ANY INDEX")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        SqlStmt used(s.db(), QStringLiteral("SELECT 1 FROM ora_indexes WHERE owner = ? AND index_name = ?"));
        used.bind(1, owner).bind(2, to);
        if (used.step())
            Throw(955, QStringLiteral("name is already used by an existing object"));
        used.reset();
        refuseCaseTwin(s, owner, to, QStringLiteral("I."));
        // SQLite renames no index: the one behind a plain index is made again under the new name.
        const QString oldPhys = QStringLiteral("I.") + owner + QLatin1Char('.') + from;
        const QString newPhys = QStringLiteral("I.") + owner + QLatin1Char('.') + to;
        SqlStmt m(s.db(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"));
        m.bind(1, oldPhys);
        QString sql;
        if (m.step())
            sql = m.text(0);
        m.reset();
        if (!sql.isEmpty()) {
            const int at = sql.indexOf(QuoteName(oldPhys));
            if (at < 0)
                Throw(600, QStringLiteral("internal error code, arguments: [embedded], [index %1]").arg(from));
            sql.replace(at, QuoteName(oldPhys).size(), QuoteName(newPhys));
            Exec(s.db(), QStringLiteral("DROP INDEX ") + QuoteName(oldPhys));
            Exec(s.db(), sql);
        }
        RenameInCatalog(s, {"UPDATE ora_indexes SET index_name = ?3 WHERE owner = ?1 AND index_name = ?2",
                            "UPDATE ora_ind_columns SET index_name = ?3 WHERE index_owner = ?1 AND index_name = ?2",
                            "UPDATE ora_objects SET object_name = ?3 WHERE owner = ?1 AND object_name = ?2 AND object_type = 'INDEX'",
                            "UPDATE ora_constraints SET index_name = ?3 WHERE owner = ?1 AND index_name = ?2"},
                        owner, from, to);
        s.bumpDdl(owner, to, QStringLiteral("INDEX"));
        s.bumpDdl(tOwner, table, QStringLiteral("TABLE"));
    }

    bool alterOther()
    {
        next();
        const QString kind = word();
        next();
        QString owner, name;
        qualifiedName(owner, name);
        if ((kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION") || kind == QLatin1String("PACKAGE")
             || kind == QLatin1String("TRIGGER"))
            && acceptW("COMPILE")) {
            const bool bodyOnly = acceptW("BODY");
            const bool specOnly = !bodyOnly && (acceptW("SPECIFICATION") || acceptW("PACKAGE"));
            while (!atEnd())
                next();
            ddl([=](Session &s) {
                QStringList types{kind};
                if (kind == QLatin1String("PACKAGE"))
                    types = bodyOnly ? QStringList{QStringLiteral("PACKAGE BODY")}
                                     : specOnly ? QStringList{kind} : QStringList{kind, QStringLiteral("PACKAGE BODY")};
                bool any = false;
                for (const QString &type : types) {
                    SqlStmt src(s.db(), QStringLiteral("SELECT text FROM ora_source WHERE owner = ? AND name = ? AND type = ? ORDER BY line"));
                    src.bind(1, owner).bind(2, name).bind(3, type);
                    QString text;
                    bool found = false;
                    while (src.step()) {
                        text += src.text(0);
                        found = true;
                    }
                    if (!found)
                        continue;
                    any = true;
                    if (!CompileStoredUnit(s, owner, name, type, text))
                        s.actionWarning = 24344;
                }
                if (!any)
                    Throw(4043, QStringLiteral("object %1 does not exist").arg(name));
            });
            return true;
        }
        if (kind == QLatin1String("TRIGGER")) {
            const bool enable = acceptW("ENABLE");
            if (!enable && !acceptW("DISABLE")) {
                while (!atEnd())
                    next();
                ddl([](Session &) {});
                return true;
            }
            ddl([=](Session &s) {
                SqlStmt u(s.db(), QStringLiteral("UPDATE ora_triggers SET status = ? WHERE owner = ? AND trigger_name = ?"));
                u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, owner).bind(3, name);
                u.step();
                if (sqlite3_changes(s.db()) == 0)
                    Throw(4080, QStringLiteral("trigger '%1' does not exist").arg(name));
                s.bumpDdl(owner, name, QStringLiteral("TRIGGER"));
            });
            return true;
        }
        if (kind == QLatin1String("SEQUENCE"))
            return alterSequence(owner, name);
        if (kind == QLatin1String("INDEX") && acceptW("RENAME")) {
            expectW("TO");
            const QString to = ident();
            ddl([=](Session &s) { renameIndex(s, owner, name, to); });
            return true;
        }
        while (!atEnd())
            next();
        ddl([=](Session &s) { s.bumpDdl(owner, name); });
        return true;
    }

    // ---- stored units: kept as source and metadata; the PL/SQL engine compiles them.
    bool createStored(bool orReplace)
    {
        const int unitStart = cur().pos;
        QString kind = word();
        next();
        if (kind == QLatin1String("PACKAGE") && acceptW("BODY"))
            kind = QStringLiteral("PACKAGE BODY");
        if (kind == QLatin1String("TYPE") && acceptW("BODY"))
            kind = QStringLiteral("TYPE BODY");
        QString owner, name;
        qualifiedName(owner, name);
        // The stored text starts with the unit kind, as ALL_SOURCE shows it.
        QString source = text().mid(unitStart).trimmed();
        if (source.endsWith(QLatin1Char('/')))
            source.chop(1);
        source = source.trimmed();
        // Trigger metadata.
        QString trigType, trigEvent, tOwner, tTable, when, baseType = QStringLiteral("TABLE");
        QStringList updateCols;
        if (kind == QLatin1String("TRIGGER")) {
            QString timing;
            if (acceptW("BEFORE"))
                timing = QStringLiteral("BEFORE");
            else if (acceptW("AFTER"))
                timing = QStringLiteral("AFTER");
            else if (acceptW("INSTEAD")) {
                expectW("OF");
                timing = QStringLiteral("INSTEAD OF");
                baseType = QStringLiteral("VIEW");
            } else if (acceptW("FOR")) {
                timing = QStringLiteral("COMPOUND");
            }
            QStringList events;
            while (!atEnd() && !atW("ON")) {
                if (atW("INSERT") || atW("UPDATE") || atW("DELETE")) {
                    events << word();
                    next();
                    if (events.last() == QLatin1String("UPDATE") && acceptW("OF")) {
                        do {
                            updateCols << ident();
                        } while (acceptS(","));
                    }
                } else {
                    next();
                }
            }
            trigEvent = events.join(QStringLiteral(" OR "));
            expectW("ON");
            qualifiedName(tOwner, tTable);
            bool forEachRow = false;
            while (!atEnd() && !atW("BEGIN") && !atW("DECLARE")) {
                if (atW("FOR") && atW("EACH", 1) && atW("ROW", 2))
                    forEachRow = true;
                if (acceptW("WHEN")) {
                    const int ws = curPos();
                    int depth = 0;
                    do {
                        if (atS("("))
                            ++depth;
                        if (atS(")"))
                            --depth;
                        next();
                    } while (!atEnd() && depth > 0);
                    when = text().mid(ws, prevEnd() - ws).trimmed();
                    if (when.startsWith(QLatin1Char('(')) && when.endsWith(QLatin1Char(')')))
                        when = when.mid(1, when.size() - 2);
                    continue;
                }
                next();
            }
            if (timing == QLatin1String("INSTEAD OF"))
                forEachRow = true;
            trigType = timing == QLatin1String("COMPOUND") ? QStringLiteral("COMPOUND")
                                                           : timing + (forEachRow ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
            if (timing == QLatin1String("INSTEAD OF"))
                trigType = QStringLiteral("INSTEAD OF");
        }
        // Arguments of procedures, functions and package specs for ALL_ARGUMENTS.
        struct Arg
        {
            QString object, name, type, inOut;
            int position;
            bool defaulted;
            int subprogram;
        };
        std::vector<Arg> args;
        if (kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION"))
            parseSignature(name, kind == QLatin1String("FUNCTION"), 1, args);
        if (kind == QLatin1String("PACKAGE")) {
            int sub = 1;
            while (!atEnd()) {
                if (atW("PROCEDURE") || atW("FUNCTION")) {
                    const bool fn = atW("FUNCTION");
                    next();
                    const QString n = ident();
                    parseSignature(n, fn, sub++, args);
                    continue;
                }
                next();
            }
        }
        while (!atEnd())
            next();
        const QString src = source;
        ddl([=](Session &s) {
            requireCreate(s, owner, kind == QLatin1String("TRIGGER") ? QStringLiteral("TRIGGER") : QStringLiteral("PROCEDURE"));
            SqlStmt q(s.db(), QStringLiteral("SELECT object_id FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ?"));
            q.bind(1, owner).bind(2, name).bind(3, kind);
            qint64 objectId = 0;
            if (q.step()) {
                if (!orReplace)
                    Throw(955, QStringLiteral("name is already used by an existing object"));
                objectId = q.integer(0);
                SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_source WHERE owner = ? AND name = ? AND type = ?"));
                d.bind(1, owner).bind(2, name).bind(3, kind);
                d.step();
                if (kind != QLatin1String("PACKAGE BODY") && kind != QLatin1String("TRIGGER")) {
                    SqlStmt a(s.db(), QStringLiteral("DELETE FROM ora_arguments WHERE owner = ? AND coalesce(package_name, object_name) = ?"));
                    a.bind(1, owner).bind(2, name);
                    a.step();
                }
                if (kind == QLatin1String("TRIGGER")) {
                    SqlStmt d2(s.db(), QStringLiteral("DELETE FROM ora_triggers WHERE owner = ? AND trigger_name = ?"));
                    d2.bind(1, owner).bind(2, name);
                    d2.step();
                    SqlStmt d3(s.db(), QStringLiteral("DELETE FROM ora_trigger_cols WHERE trigger_owner = ? AND trigger_name = ?"));
                    d3.bind(1, owner).bind(2, name);
                    d3.step();
                }
                s.bumpDdl(owner, name, kind);
            } else {
                if (kind != QLatin1String("PACKAGE BODY") && kind != QLatin1String("TYPE BODY") && kind != QLatin1String("TRIGGER") && nameUsed(s, owner, name))
                    Throw(955, QStringLiteral("name is already used by an existing object"));
                if (kind == QLatin1String("PACKAGE BODY")) {
                    SqlStmt spec(s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'PACKAGE'"));
                    spec.bind(1, owner).bind(2, name);
                    if (!spec.step())
                        Throw(4043, QStringLiteral("object %1 does not exist").arg(name));
                }
                objectId = addObject(s, owner, name, kind);
            }
            const QStringList lines = src.split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                SqlStmt l(s.db(), QStringLiteral("INSERT INTO ora_source VALUES (?,?,?,?,?)"));
                l.bind(1, owner).bind(2, name).bind(3, kind).bind(4, i + 1).bind(5, lines[i] + (i + 1 < lines.size() ? QStringLiteral("\n") : QString()));
                l.step();
            }
            if (kind == QLatin1String("TRIGGER")) {
                ResolvedObject t;
                if (!s.resolve(tOwner == s.schema() ? QString() : tOwner, tTable, t) && !s.resolve(tOwner, tTable, t))
                    Throw(942, QStringLiteral("table or view does not exist"));
                if (baseType == QLatin1String("VIEW") && t.type != QLatin1String("VIEW"))
                    Throw(25002, QStringLiteral("cannot create INSTEAD OF triggers on tables"));
                SqlStmt tr(s.db(), QStringLiteral("INSERT INTO ora_triggers(owner, trigger_name, trigger_type, triggering_event, table_owner,"
                                                  " base_object_type, table_name, referencing_names, when_clause, status, description, trigger_body)"
                                                  " VALUES (?,?,?,?,?,?,?,'REFERENCING NEW AS NEW OLD AS OLD',?,'ENABLED',?,?)"));
                tr.bind(1, owner).bind(2, name).bind(3, trigType).bind(4, trigEvent).bind(5, t.owner).bind(6, baseType).bind(7, t.name);
                tr.bind(8, when.isEmpty() ? QVariant() : QVariant(when)).bind(9, src.section(QLatin1Char('\n'), 0, 0)).bind(10, src);
                tr.step();
                // Columns the body reads as :NEW / :OLD.
                QSet<QString> newCols, oldCols;
                static const QRegularExpression re(QStringLiteral(":(NEW|OLD)\\.(\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)"), QRegularExpression::CaseInsensitiveOption);
                auto it = re.globalMatch(src);
                while (it.hasNext()) {
                    const auto m = it.next();
                    QString c = m.captured(2);
                    c = c.startsWith(QLatin1Char('"')) ? c.mid(1, c.size() - 2) : c.toUpper();
                    (m.captured(1).toUpper() == QLatin1String("NEW") ? newCols : oldCols).insert(c);
                }
                for (const ColumnInfo &c : s.columns(t.owner, t.name)) {
                    const bool n = newCols.contains(c.name), o = oldCols.contains(c.name);
                    if (!n && !o && !updateCols.contains(c.name))
                        continue;
                    const QString usage = n && o ? QStringLiteral("NEW IN OLD IN") : n ? QStringLiteral("NEW IN") : o ? QStringLiteral("OLD IN") : QString();
                    SqlStmt tc(s.db(), QStringLiteral("INSERT INTO ora_trigger_cols VALUES (?,?,?,?,?,?,?)"));
                    tc.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, c.name);
                    tc.bind(6, updateCols.contains(c.name) ? QStringLiteral("YES") : QStringLiteral("NO"));
                    tc.bind(7, usage.isEmpty() ? QVariant() : QVariant(usage));
                    tc.step();
                }
            }
            if (kind != QLatin1String("TYPE") && kind != QLatin1String("TYPE BODY") && !CompileStoredUnit(s, owner, name, kind, src))
                s.actionWarning = 24344;
            for (const Arg &a : args) {
                SqlStmt aq(s.db(), QStringLiteral("INSERT INTO ora_arguments(owner, object_name, package_name, object_id, subprogram_id,"
                                                  " argument_name, position, sequence, data_level, data_type, defaulted, in_out)"
                                                  " VALUES (?,?,?,?,?,?,?,?,0,?,?,?)"));
                aq.bind(1, owner).bind(2, a.object).bind(3, kind == QLatin1String("PACKAGE") ? QVariant(name) : QVariant());
                aq.bind(4, objectId).bind(5, a.subprogram).bind(6, a.name.isEmpty() ? QVariant() : QVariant(a.name));
                aq.bind(7, a.position).bind(8, a.position + 1).bind(9, a.type).bind(10, a.defaulted ? QStringLiteral("Y") : QStringLiteral("N"));
                aq.bind(11, a.inOut);
                aq.step();
            }
        });
        return true;
    }

    template <typename ArgVec>
    void parseSignature(const QString &object, bool function, int subprogram, ArgVec &args)
    {
        int position = 1;
        if (acceptS("(")) {
            do {
                typename ArgVec::value_type a;
                a.object = object;
                a.subprogram = subprogram;
                a.name = ident();
                a.inOut = QStringLiteral("IN");
                if (acceptW("IN")) {
                    if (acceptW("OUT"))
                        a.inOut = QStringLiteral("IN/OUT");
                } else if (acceptW("OUT")) {
                    a.inOut = QStringLiteral("OUT");
                }
                acceptW("NOCOPY");
                QStringList type;
                while (!atEnd() && !atS(",") && !atS(")") && !atW("DEFAULT") && !atS(":=")) {
                    type << TokenText(text(), cur()).toString().toUpper();
                    next();
                }
                a.type = type.join(QString());
                if (a.type.endsWith(QLatin1String("%TYPE")) || a.type.endsWith(QLatin1String("%ROWTYPE")))
                    a.type = a.type.contains(QLatin1String("ROWTYPE")) ? QStringLiteral("PL/SQL RECORD") : QStringLiteral("VARCHAR2");
                a.defaulted = false;
                if (acceptW("DEFAULT") || acceptS(":=")) {
                    a.defaulted = true;
                    int depth = 0;
                    while (!atEnd() && !((atS(",") || atS(")")) && depth == 0)) {
                        if (atS("("))
                            ++depth;
                        if (atS(")"))
                            --depth;
                        next();
                    }
                }
                a.position = position++;
                args.push_back(a);
            } while (acceptS(","));
            expectS(")");
        }
        if (function && acceptW("RETURN")) {
            typename ArgVec::value_type a;
            a.object = object;
            a.subprogram = subprogram;
            a.inOut = QStringLiteral("OUT");
            a.type = word();
            next();
            a.position = 0;
            a.defaulted = false;
            args.push_back(a);
        }
        if (!function && position == 1) {
            typename ArgVec::value_type a;
            a.object = object;
            a.subprogram = subprogram;
            a.position = 1;
            a.defaulted = false;
            a.inOut = QStringLiteral("IN");
            a.type.clear();
            args.push_back(a); // a procedure without arguments has one row with no name
        }
    }
};

} // namespace

bool TranslateDdl(Session &s, const QString &sql, const std::vector<Token> &toks, Translation &t)
{
    Q_UNUSED(toks);
    Ddl d(s, sql, t);
    return d.run();
}

// The triggers and indexes that check a table's constraints.
void DropConstraintObjects(sqlite3 *db, const QString &owner, const QString &table)
{
    // By the exact prefix: LIKE would take _ as any character and ignore case, and so drop the
    // objects of KAXB with those of KA_B.
    SqlStmt old(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE (type = 'trigger' OR type = 'index')"
                                   " AND substr(name, 1, length(?1)) = ?1"));
    old.bind(1, QStringLiteral("C.%1.%2.").arg(owner, table));
    QStringList drops;
    while (old.step())
        drops << QStringLiteral("DROP %1 IF EXISTS %2").arg(old.text(0).toUpper(), QuoteName(old.text(1)));
    old.reset();
    for (const QString &d : drops)
        Exec(db, d);
}

void RebuildConstraintObjects(Session &s, const QString &owner, const QString &table)
{
    sqlite3 *db = s.db();
    DropConstraintObjects(db, owner, table);
    SqlStmt exists(db, QStringLiteral("SELECT 1 FROM ora_tables WHERE owner = ? AND table_name = ?"));
    exists.bind(1, owner).bind(2, table);
    const bool tableThere = exists.step();
    exists.reset(); // an active read would block the DROPs below
    if (!tableThere)
        return;
    const QString phys = PhysicalName(owner, table);
    const QString prefix = QStringLiteral("C.%1.%2.").arg(owner, table);
    struct Cons
    {
        QString name, type, cond, rOwner, rName, rule;
        QStringList cols;
    };
    auto load = [&](const QString &where, const QVariantList &binds) {
        std::vector<Cons> out;
        SqlStmt q(db, QStringLiteral("SELECT owner, constraint_name, constraint_type, search_condition, r_owner, r_constraint_name, delete_rule,"
                                     " (SELECT group_concat(column_name, char(1)) FROM (SELECT column_name FROM ora_cons_columns cc"
                                     " WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name ORDER BY position)), table_name"
                                     " FROM ora_constraints c WHERE status = 'ENABLED' AND ") + where);
        for (int i = 0; i < binds.size(); ++i)
            q.bind(i + 1, binds[i]);
        while (q.step()) {
            Cons c;
            c.name = q.text(0) + QLatin1Char('.') + q.text(1);
            c.type = q.text(2);
            c.cond = q.text(3);
            c.rOwner = q.text(4);
            c.rName = q.text(5);
            c.rule = q.text(6);
            c.cols = q.text(7).split(QChar(1));
            c.rOwner += QChar(2) + q.text(8); // child table for parent-side rules
            out.push_back(c);
        }
        return out;
    };
    int n = 0;
    auto trigName = [&]() { return QuoteName(prefix + QString::number(++n)); };
    const std::vector<ColumnInfo> cols = s.columns(owner, table);
    QStringList newRow, oldRow;
    for (const ColumnInfo &c : cols) {
        newRow << QStringLiteral("NEW.%1 AS %1").arg(QuoteName(c.name));
        oldRow << QStringLiteral("OLD.%1 AS %1").arg(QuoteName(c.name));
    }
    // Unique and primary keys: unique indexes.
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type IN ('P','U')"), {owner, table})) {
        QStringList qc, anyNotNull;
        // Oracle compares the NULL parts of a composite unique key as equal unless all of them
        // are NULL; SQLite takes NULLs as distinct. Those keys index their parts with NULL as a
        // value of its own, and leave out the rows without any part.
        const bool composite = c.type == QLatin1String("U") && c.cols.size() > 1;
        for (const QString &col : c.cols) {
            qc << (composite ? QStringLiteral("ifnull(%1, x'ff00ff00')").arg(QuoteName(col)) : QuoteName(col));
            anyNotNull << QuoteName(col) + QStringLiteral(" IS NOT NULL");
        }
        try {
            Exec(db, QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)%4")
                         .arg(QuoteName(prefix + QStringLiteral("K.") + c.name), phys, qc.join(QLatin1Char(',')),
                              composite ? QStringLiteral(" WHERE ") + anyNotNull.join(QStringLiteral(" OR ")) : QString()));
        } catch (const EOraError &) {
            Throw(c.type == QLatin1String("P") ? 2437 : 2299,
                  QStringLiteral("cannot validate (%1) - %2").arg(c.name, c.type == QLatin1String("P") ? QStringLiteral("primary key violated") : QStringLiteral("duplicate keys found")));
        }
    }
    // Check constraints (NOT NULL is checked where the values are written).
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type = 'C'"), {owner, table})) {
        // A column's NOT NULL is checked where the values are written; a check that only reads
        // like one still gets its trigger when the column itself is nullable.
        if (c.cols.size() == 1 && c.cond == QuoteName(c.cols[0]) + QStringLiteral(" IS NOT NULL")) {
            bool mandatory = false;
            for (const ColumnInfo &ci : cols)
                mandatory = mandatory || (ci.name == c.cols[0] && !ci.nullable);
            if (mandatory)
                continue;
        }
        const QString cond = TranslateCondition(s, c.cond, owner, table);
        for (const char *ev : {"INSERT", "UPDATE"}) {
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, %4) FROM (SELECT %5) WHERE NOT ifnull((%6), 1); END")
                         .arg(trigName(), QLatin1String(ev), phys, QuoteLiteral(QStringLiteral("ORA-02290:") + c.name), newRow.join(QStringLiteral(", ")), cond));
        }
    }
    // Foreign keys of this table: the parent row must exist.
    auto keyCols = [&](const QString &o, const QString &name) {
        SqlStmt q(db, QStringLiteral("SELECT column_name, table_name FROM ora_cons_columns WHERE owner = ? AND constraint_name = ? ORDER BY position"));
        q.bind(1, o).bind(2, name);
        QStringList out;
        QString t;
        while (q.step()) {
            out << q.text(0);
            t = q.text(1);
        }
        out.prepend(t);
        return out;
    };
    for (const Cons &c : load(QStringLiteral("owner = ? AND table_name = ? AND constraint_type = 'R'"), {owner, table})) {
        const QString rOwner = c.rOwner.section(QChar(2), 0, 0);
        QStringList pk = keyCols(rOwner, c.rName);
        if (pk.size() < 2)
            continue;
        const QString parent = PhysicalName(rOwner, pk.takeFirst());
        QStringList notNull, match, changed;
        for (int i = 0; i < c.cols.size() && i < pk.size(); ++i) {
            notNull << QStringLiteral("NEW.%1 IS NOT NULL").arg(QuoteName(c.cols[i]));
            match << QStringLiteral("p.%1 = NEW.%2").arg(QuoteName(pk[i]), QuoteName(c.cols[i]));
            changed << QuoteName(c.cols[i]);
        }
        const QString body = QStringLiteral("BEGIN SELECT RAISE(ABORT, %1) WHERE NOT EXISTS (SELECT 1 FROM %2 p WHERE %3); END")
                                 .arg(QuoteLiteral(QStringLiteral("ORA-02291:") + c.name), parent, match.join(QStringLiteral(" AND ")));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 %4").arg(trigName(), phys, notNull.join(QStringLiteral(" AND ")), body));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 WHEN %4 %5")
                     .arg(trigName(), changed.join(QLatin1Char(',')), phys, notNull.join(QStringLiteral(" AND ")), body));
    }
    // Foreign keys pointing at this table: children block deletes, or go with them.
    for (const Cons &c : load(QStringLiteral("constraint_type = 'R' AND r_owner = ? AND r_constraint_name IN (SELECT constraint_name FROM ora_constraints"
                                             " WHERE owner = ? AND table_name = ? AND constraint_type IN ('P','U'))"),
                              {owner, owner, table})) {
        QStringList pk = keyCols(owner, c.rName);
        if (pk.size() < 2)
            continue;
        pk.removeFirst();
        const QString childOwner = c.name.section(QLatin1Char('.'), 0, 0);
        const QString child = PhysicalName(childOwner, c.rOwner.section(QChar(2), 1));
        QStringList match, plain, keyChanged, setNull;
        for (int i = 0; i < c.cols.size() && i < pk.size(); ++i) {
            match << QStringLiteral("ch.%1 = OLD.%2").arg(QuoteName(c.cols[i]), QuoteName(pk[i]));
            plain << QStringLiteral("%1 = OLD.%2").arg(QuoteName(c.cols[i]), QuoteName(pk[i]));
            keyChanged << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(QuoteName(pk[i]));
            setNull << QStringLiteral("%1 = NULL").arg(QuoteName(c.cols[i]));
        }
        const QString m = match.join(QStringLiteral(" AND "));
        const QString raise = QStringLiteral("SELECT RAISE(ABORT, %1) WHERE EXISTS (SELECT 1 FROM %2 ch WHERE %3);")
                                  .arg(QuoteLiteral(QStringLiteral("ORA-02292:") + c.name), child, m);
        if (c.rule == QLatin1String("CASCADE"))
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4; END").arg(trigName(), phys, child, plain.join(QStringLiteral(" AND "))));
        else if (c.rule == QLatin1String("SET NULL"))
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN UPDATE %3 SET %4 WHERE %5; END")
                         .arg(trigName(), phys, child, setNull.join(QStringLiteral(", ")), plain.join(QStringLiteral(" AND "))));
        else
            Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN %3 END").arg(trigName(), phys, raise));
        Exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 BEGIN %4 END")
                     .arg(trigName(), phys, keyChanged.join(QStringLiteral(" OR ")), raise));
    }
}

} // namespace oda::embedded
