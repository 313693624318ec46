// DDL of stored PL/SQL units: CREATE PROCEDURE, FUNCTION, PACKAGE, TYPE and TRIGGER, their
// signatures, and ALTER of sequences, indexes, views, triggers and units.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

#include <QRegularExpression>

namespace oda::embedded::ddl {

// Handles the ALTER statements whose second word is a stored unit, trigger, sequence, index or
// some other kind. Each branch returns once it has set its action, so the tail sees only what none
// of them took. Where the remaining words have no effect they are skipped to the end, since ddl()
// fails on leftover tokens.
bool Ddl::alterOther()
{
    next();
    const QString kind = word();
    next();
    QString owner, name;
    qualifiedName(owner, name);
    // COMPILE is tested last, so the cursor moves only when this branch is taken. ALTER TRIGGER t
    // ENABLE reaches the trigger branch with ENABLE still unread.
    if ((kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION") || kind == QLatin1String("PACKAGE")
         || kind == QLatin1String("TRIGGER"))
        && acceptW("COMPILE")) {
        const bool bodyOnly = acceptW("BODY");
        const bool specOnly = !bodyOnly && (acceptW("SPECIFICATION") || acceptW("PACKAGE"));
        // Further compile options are accepted and passed over.
        while (!atEnd())
            next();
        ddl([=](Session &s) {
            // A package without BODY, SPECIFICATION or PACKAGE after COMPILE compiles as two
            // units, first the spec and then the body.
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
                    // Each stored line keeps its own line break, so joining the rows in line order
                    // gives back the text that createStored split.
                    text += src.text(0);
                    found = true;
                }
                // A package may have no body, so one missing unit is passed over; the error comes
                // only when none of the units has source.
                if (!found)
                    continue;
                any = true;
                // Errors in the unit do not fail the statement: it succeeds with warning
                // ORA-24344, and the loop goes on to the next unit.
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
            // SQLite counts the rows that the WHERE matched, even if the status was already the
            // same, so enabling an enabled trigger is no error. The count belongs to the latest
            // change on the connection and must be read before bumpDdl.
            if (sqlite3_changes(s.db()) == 0)
                Throw(4080, QStringLiteral("trigger '%1' does not exist").arg(name));
            s.bumpDdl(owner, name, QStringLiteral("TRIGGER"));
        });
        return true;
    }
    // The cursor stands on the first option, where alterSequence expects it.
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
    // What is left is accepted without a change to the object itself; only its DDL record is
    // bumped.
    ddl([=](Session &s) { s.bumpDdl(owner, name); });
    return true;
}

// The trigger's timing, events, table and WHEN condition, for ALL_TRIGGERS.
TriggerSpec Ddl::parseTriggerSpec()
{
    // The cursor stands just after the trigger's name and is left at BEGIN, DECLARE or the end of
    // the text. The body is not read here.
    TriggerSpec t;
    QString timing;
    if (acceptW("BEFORE"))
        timing = QStringLiteral("BEFORE");
    else if (acceptW("AFTER"))
        timing = QStringLiteral("AFTER");
    else if (acceptW("INSTEAD")) {
        expectW("OF");
        timing = QStringLiteral("INSTEAD OF");
        // The base type is decided by the timing alone; storeTriggerRows later checks it against
        // the object that the name resolves to.
        t.baseType = QStringLiteral("VIEW");
    } else if (acceptW("FOR")) {
        timing = QStringLiteral("COMPOUND");
    }
    QStringList events;
    // The events are gathered up to ON, and words such as OR are passed over. "INSERT OR UPDATE OF
    // a, b ON t" gives the event "INSERT OR UPDATE" and the update columns a and b.
    while (!atEnd() && !atW("ON")) {
        if (atW("INSERT") || atW("UPDATE") || atW("DELETE")) {
            events << word();
            next();
            if (events.last() == QLatin1String("UPDATE") && acceptW("OF")) {
                do {
                    t.updateCols << ident();
                } while (acceptS(","));
            }
        } else {
            next();
        }
    }
    t.event = events.join(QStringLiteral(" OR "));
    expectW("ON");
    qualifiedName(t.owner, t.table);
    bool forEachRow = false;
    while (!atEnd() && !atW("BEGIN") && !atW("DECLARE")) {
        // This only looks ahead; the three words are then passed one by one by the next() at the
        // end of the loop.
        if (atW("FOR") && atW("EACH", 1) && atW("ROW", 2))
            forEachRow = true;
        if (acceptW("WHEN")) {
            const int ws = curPos();
            int depth = 0;
            // The body runs once before depth is tested, because depth is 0 until the opening
            // parenthesis has been read. It stops after the matching one, so inner pairs stay in
            // the text: "((new.a + 1) > 0)" is kept as "(new.a + 1) > 0".
            do {
                if (atS("("))
                    ++depth;
                if (atS(")"))
                    --depth;
                next();
            } while (!atEnd() && depth > 0);
            t.when = text().mid(ws, prevEnd() - ws).trimmed();
            if (t.when.startsWith(QLatin1Char('(')) && t.when.endsWith(QLatin1Char(')')))
                t.when = t.when.mid(1, t.when.size() - 2);
            // The cursor is already on the token after the condition. Another next() would skip
            // it, and if it were BEGIN the loop would run on into the body.
            continue;
        }
        next();
    }
    if (timing == QLatin1String("INSTEAD OF"))
        forEachRow = true;
    // BEFORE becomes "BEFORE EACH ROW" or "BEFORE STATEMENT". COMPOUND stands alone, and so does
    // INSTEAD OF, which is set below.
    t.type = timing == QLatin1String("COMPOUND") ? QStringLiteral("COMPOUND")
                                                   : timing + (forEachRow ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
    if (timing == QLatin1String("INSTEAD OF"))
        t.type = QStringLiteral("INSTEAD OF");
    return t;
}

// The object id of the unit: a new object, or the one that OR REPLACE replaces (its source,
// arguments and trigger rows gone).
qint64 Ddl::storedObjectId(Session &s, const QString &owner, const QString &name, const QString &kind, bool orReplace)
{
    // The kind is part of the key, so a package and its body are two objects with separate ids,
    // and replacing one leaves the source of the other.
    SqlStmt q(s.db(), QStringLiteral("SELECT object_id FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ?"));
    q.bind(1, owner).bind(2, name).bind(3, kind);
    qint64 objectId = 0;
    if (q.step()) {
        if (!orReplace)
            Throw(955, QStringLiteral("name is already used by an existing object"));
        objectId = q.integer(0);
        // The old lines must go before createStored inserts the new ones, or the source would hold
        // both texts under the same line numbers.
        SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_source WHERE owner = ? AND name = ? AND type = ?"));
        d.bind(1, owner).bind(2, name).bind(3, kind);
        d.step();
        // A package's argument rows carry its name in package_name, those of a standalone unit
        // have it in object_name, and coalesce matches both. Bodies of packages and triggers
        // record no arguments, so replacing a package body must leave the rows of its spec alone.
        if (kind != QLatin1String("PACKAGE BODY") && kind != QLatin1String("TRIGGER"))
            ForgetInCatalog(s, {"DELETE FROM ora_arguments WHERE owner = ? AND coalesce(package_name, object_name) = ?"}, owner, name);
        if (kind == QLatin1String("TRIGGER"))
            ForgetInCatalog(s, {"DELETE FROM ora_triggers WHERE owner = ? AND trigger_name = ?",
                                "DELETE FROM ora_trigger_cols WHERE trigger_owner = ? AND trigger_name = ?"},
                            owner, name);
        s.bumpDdl(owner, name, kind);
    } else {
        // A body shares its name with its spec, and a trigger may be named like a table, so these
        // kinds skip the check. For the others a name held by another kind is refused even with OR
        // REPLACE.
        if (kind != QLatin1String("PACKAGE BODY") && kind != QLatin1String("TYPE BODY") && kind != QLatin1String("TRIGGER") && nameUsed(s, owner, name))
            Throw(955, QStringLiteral("name is already used by an existing object"));
        // A package body can only be created once its spec exists.
        if (kind == QLatin1String("PACKAGE BODY")) {
            SqlStmt spec(s.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'PACKAGE'"));
            spec.bind(1, owner).bind(2, name);
            if (!spec.step())
                Throw(4043, QStringLiteral("object %1 does not exist").arg(name));
        }
        objectId = addObject(s, owner, name, kind);
    }
    return objectId;
}

// The rows of ALL_TRIGGERS and ALL_TRIGGER_COLS of a trigger on its table.
void Ddl::storeTriggerRows(Session &s, const QString &owner, const QString &name, const TriggerSpec &trig, const QString &src)
{
    ResolvedObject t;
    // A table in the current schema is first looked up as an unqualified name and then with its
    // owner; the error comes only if both lookups fail. From here on the resolved owner and name
    // in t count, not those that were written.
    if (!s.resolve(trig.owner == s.schema() ? QString() : trig.owner, trig.table, t) && !s.resolve(trig.owner, trig.table, t))
        Throw(942, QStringLiteral("table or view does not exist"));
    if (trig.baseType == QLatin1String("VIEW") && t.type != QLatin1String("VIEW"))
        Throw(25002, QStringLiteral("cannot create INSTEAD OF triggers on tables"));
    SqlStmt tr(s.db(), QStringLiteral("INSERT INTO ora_triggers(owner, trigger_name, trigger_type, triggering_event, table_owner,"
                                      " base_object_type, table_name, referencing_names, when_clause, status, description, trigger_body)"
                                      " VALUES (?,?,?,?,?,?,?,'REFERENCING NEW AS NEW OLD AS OLD',?,'ENABLED',?,?)"));
    // The row starts out ENABLED, so replacing a disabled trigger enables it again.
    tr.bind(1, owner).bind(2, name).bind(3, trig.type).bind(4, trig.event).bind(5, t.owner).bind(6, trig.baseType).bind(7, t.name);
    // The description is the first line of the source, and the body column takes the whole text.
    tr.bind(8, trig.when.isEmpty() ? QVariant() : QVariant(trig.when)).bind(9, src.section(QLatin1Char('\n'), 0, 0)).bind(10, src);
    tr.step();
    // Columns the body reads as :NEW / :OLD.
    QSet<QString> newCols, oldCols;
    static const QRegularExpression re(QStringLiteral(":(NEW|OLD)\\.(\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)"), QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(src);
    while (it.hasNext()) {
        const auto m = it.next();
        QString c = m.captured(2);
        // Names are brought to the form that the catalog holds: :new.sal counts as SAL, while
        // :NEW."Sal" keeps its case and loses its quotes.
        c = c.startsWith(QLatin1Char('"')) ? c.mid(1, c.size() - 2) : c.toUpper();
        (m.captured(1).toUpper() == QLatin1String("NEW") ? newCols : oldCols).insert(c);
    }
    // Going through the table's real columns drops any matched name that is not one of them, and
    // gives each column at most one row however often the body mentions it.
    for (const ColumnInfo &c : s.columns(t.owner, t.name)) {
        const bool n = newCols.contains(c.name), o = oldCols.contains(c.name);
        if (!n && !o && !trig.updateCols.contains(c.name))
            continue;
        // A column that is listed in UPDATE OF but not read in the body still gets a row, with a
        // null usage.
        const QString usage = n && o ? QStringLiteral("NEW IN OLD IN") : n ? QStringLiteral("NEW IN") : o ? QStringLiteral("OLD IN") : QString();
        SqlStmt tc(s.db(), QStringLiteral("INSERT INTO ora_trigger_cols VALUES (?,?,?,?,?,?,?)"));
        tc.bind(1, owner).bind(2, name).bind(3, t.owner).bind(4, t.name).bind(5, c.name);
        tc.bind(6, trig.updateCols.contains(c.name) ? QStringLiteral("YES") : QStringLiteral("NO"));
        tc.bind(7, usage.isEmpty() ? QVariant() : QVariant(usage));
        tc.step();
    }
}

// Expects the cursor on the unit's kind, after CREATE and OR REPLACE. The parser reads only what
// the dictionary views need, namely the trigger's header and the signatures; the unit as a whole
// goes to CompileStoredUnit as text. The action then stores the source, the trigger rows and the
// argument rows under one object.
bool Ddl::createStored(bool orReplace)
{
    // Taken before the kind is consumed, since the stored text has to begin with it.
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
    // A slash at the end is the script terminator, not PL/SQL. The second trim removes the line
    // break that stood before it.
    if (source.endsWith(QLatin1Char('/')))
        source.chop(1);
    source = source.trimmed();
    TriggerSpec trig;
    if (kind == QLatin1String("TRIGGER"))
        trig = parseTriggerSpec();
    // Arguments of procedures, functions and package specs for ALL_ARGUMENTS.
    struct Arg
    {
        QString object, name, type, inOut;
        int position;
        bool defaulted;
        int subprogram;
    };
    std::vector<Arg> args;
    // A standalone unit is subprogram 1 of itself.
    if (kind == QLatin1String("PROCEDURE") || kind == QLatin1String("FUNCTION"))
        parseSignature(name, kind == QLatin1String("FUNCTION"), 1, args);
    if (kind == QLatin1String("PACKAGE")) {
        // Subprograms are numbered in the order of their declaration, so two overloads of one name
        // keep their arguments apart by number.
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
    // ddl() insists on the end of the statement, so the part that was not parsed is skipped.
    while (!atEnd())
        next();
    const QString src = source;
    ddl([=](Session &s) {
        // Functions, packages and types come under the same privilege as procedures.
        requireCreate(s, owner, kind == QLatin1String("TRIGGER") ? QStringLiteral("TRIGGER") : QStringLiteral("PROCEDURE"));
        // This has to come first: it clears the rows of a replaced unit and refuses a name in use
        // before anything is inserted.
        const qint64 objectId = storedObjectId(s, owner, name, kind, orReplace);
        const QStringList lines = src.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            SqlStmt l(s.db(), QStringLiteral("INSERT INTO ora_source VALUES (?,?,?,?,?)"));
            // Each line but the last keeps its line break: "a\nb" is stored as "a\n" and "b", so
            // COMPILE can join the rows without adding anything.
            l.bind(1, owner).bind(2, name).bind(3, kind).bind(4, i + 1).bind(5, lines[i] + (i + 1 < lines.size() ? QStringLiteral("\n") : QString()));
            l.step();
        }
        if (kind == QLatin1String("TRIGGER"))
            storeTriggerRows(s, owner, name, trig, src);
        // A unit that fails to compile stays stored with its source and arguments, and the
        // statement ends with a warning. Types are stored without being compiled here.
        if (kind != QLatin1String("TYPE") && kind != QLatin1String("TYPE BODY") && !CompileStoredUnit(s, owner, name, kind, src))
            s.actionWarning = 24344;
        for (const Arg &a : args) {
            SqlStmt aq(s.db(), QStringLiteral("INSERT INTO ora_arguments(owner, object_name, package_name, object_id, subprogram_id,"
                                              " argument_name, position, sequence, data_level, data_type, defaulted, in_out)"
                                              " VALUES (?,?,?,?,?,?,?,?,0,?,?,?)"));
            // The package name is null for a standalone unit; storedObjectId relies on this when
            // it deletes the rows by coalesce.
            aq.bind(1, owner).bind(2, a.object).bind(3, kind == QLatin1String("PACKAGE") ? QVariant(name) : QVariant());
            aq.bind(4, objectId).bind(5, a.subprogram).bind(6, a.name.isEmpty() ? QVariant() : QVariant(a.name));
            aq.bind(7, a.position).bind(8, a.position + 1).bind(9, a.type).bind(10, a.defaulted ? QStringLiteral("Y") : QStringLiteral("N"));
            aq.bind(11, a.inOut);
            aq.step();
        }
    });
    return true;
}

// Appends the argument rows of one subprogram, with the cursor just after its name. It is a
// template because Arg is local to createStored and cannot be named in the class; value_type
// reaches it. The definition has to be visible where it is used, so it stays in the same file as
// its caller.
template <typename ArgVec>
void Ddl::parseSignature(const QString &object, bool function, int subprogram, ArgVec &args)
{
    int position = 1;
    if (acceptS("(")) {
        do {
            typename ArgVec::value_type a;
            a.object = object;
            a.subprogram = subprogram;
            a.name = ident();
            // IN is the mode when none is written; IN followed by OUT is reported as "IN/OUT".
            a.inOut = QStringLiteral("IN");
            if (acceptW("IN")) {
                if (acceptW("OUT"))
                    a.inOut = QStringLiteral("IN/OUT");
            } else if (acceptW("OUT")) {
                a.inOut = QStringLiteral("OUT");
            }
            acceptW("NOCOPY");
            QStringList type;
            // PL/SQL parameter types take no length, so the first comma or closing parenthesis
            // ends the type and no depth is needed.
            while (!atEnd() && !atS(",") && !atS(")") && !atW("DEFAULT") && !atS(":=")) {
                type << TokenText(text(), cur()).toString().toUpper();
                next();
            }
            a.type = type.join(QString());
            // An anchored type is not looked up: emp.sal%TYPE is listed as VARCHAR2 and
            // emp%ROWTYPE as PL/SQL RECORD.
            if (a.type.endsWith(QLatin1String("%TYPE")) || a.type.endsWith(QLatin1String("%ROWTYPE")))
                a.type = a.type.contains(QLatin1String("ROWTYPE")) ? QStringLiteral("PL/SQL RECORD") : QStringLiteral("VARCHAR2");
            a.defaulted = false;
            if (acceptW("DEFAULT") || acceptS(":=")) {
                a.defaulted = true;
                int depth = 0;
                // A comma inside a call belongs to the default: in "a NUMBER DEFAULT nvl(x, 1), b
                // DATE" only the comma after the closing parenthesis, at depth 0, ends it.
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
        // Position 0 and the empty name mark the row as the function's result; the parameters
        // count from 1.
        a.position = 0;
        a.defaulted = false;
        args.push_back(a);
    }
    // position is still 1 only if no parameter was read. A function needs no such row, as its
    // result already has one.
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

} // namespace oda::embedded::ddl
