// Errors: Oracle errors thrown by the engine, and SQLite errors mapped to the Oracle error a
// server gives for the same fault (constraints, locks, missing objects).
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/session/EmbeddedLocks.h"

#include <QRegularExpression>

namespace oda::embedded {

// Turns engine failures into the Oracle errors a server would raise. ThrowMapped reads the SQLite
// connection's last message and tests it against a chain of text patterns, then falls back on the
// result code, so the order of its tests decides which error wins. Where SQLite's message lacks an
// Oracle name, it queries the ora_ dictionary tables through the same session. Every path ends in
// a throw, mostly through Throw, which formats the text and attaches an offset into the statement.
void Throw(int code, const QString &text, int offset)
{
    throw EOraError(code, EOraError::Format(code, text), offset);
}

// ---- error mapping

namespace {
// Finds the name to report for a violated unique key by comparing its column list with those of
// the table's primary and unique constraints and unique indexes. For "HR.EMP.A, HR.EMP.B" it looks
// for "A,B" on table EMP of owner HR. The match is exact, so column order counts, which is why
// both subqueries sort by position.
QString ConstraintByColumns(Session &s, const QString &phys, const QString &cols)
{
    // phys is OWNER.TABLE; cols "OWNER.TABLE.C1, OWNER.TABLE.C2"
    const int dot = phys.indexOf(QLatin1Char('.'));
    const QString owner = phys.left(dot), table = phys.mid(dot + 1);
    QStringList names;
    for (const QString &c : cols.split(QStringLiteral(", ")))
        names << c.section(QLatin1Char('.'), -1);
    SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                     " FROM ora_cons_columns cc WHERE cc.owner = c.owner AND cc.constraint_name = c.constraint_name"
                                     " ORDER BY position)) FROM ora_constraints c WHERE owner = ? AND table_name = ?"
                                     " AND constraint_type IN ('P','U')"
                                     " UNION ALL SELECT index_name, (SELECT group_concat(column_name, ',') FROM (SELECT column_name"
                                     " FROM ora_ind_columns ic WHERE ic.index_owner = i.owner AND ic.index_name = i.index_name"
                                     " ORDER BY column_position)) FROM ora_indexes i WHERE table_owner = ? AND table_name = ?"
                                     " AND uniqueness = 'UNIQUE'"));
    q.bind(1, owner).bind(2, table).bind(3, owner).bind(4, table);
    const QString want = names.join(QLatin1Char(','));
    while (q.step())
        if (q.text(1) == want)
            return owner + QLatin1Char('.') + q.text(0);
    // With no matching key, a name is built from the table: HR.EMP gives HR.SYS_C00EMP.
    return owner + QStringLiteral(".SYS_C00") + table;
}
} // namespace

void ThrowTooDeep(int offset)
{
    Throw(36, QStringLiteral("maximum number of recursive SQL levels (%1) exceeded").arg(kMaxSqlNesting), offset);
}

void ThrowMapped(Session &s, int rc, const QString &sql, const QString &original)
{
    // Copied before anything else, because the dictionary queries below run on the same connection
    // and replace its last error message.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(s.db()));
    // A requested break outranks whatever message SQLite left, so a cancelled statement reports
    // 1013 even if it failed in another way.
    if (rc == SQLITE_INTERRUPT || s.breakRequested())
        Throw(1013, QStringLiteral("user requested cancel of current operation"));
    {
        QString locked;
        if (IsLockMarker(msg, locked)) {
            // The conflict is recorded on the session as well as thrown, and it leaves as
            // ELockConflict, not as an Oracle error.
            s.lockConflict = locked;
            throw ELockConflict(locked);
        }
    }
    // SQLite's parser has a fixed stack; its translation nests deeper than the statement did.
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.startsWith(QLatin1String("Expression tree is too large")))
        ThrowTooDeep();
    // The message already carries an Oracle code: in "ORA-02290:HR.CK1", five digits from position
    // 4 give 2290 and the text from position 10 gives HR.CK1. The cases need no break because
    // Throw does not return.
    if (msg.startsWith(QLatin1String("ORA-"))) {
        const int code = msg.mid(4, 5).toInt();
        const QString arg = msg.mid(10);
        switch (code) {
        case 2290:
            Throw(code, QStringLiteral("check constraint (%1) violated").arg(arg));
        case 2291:
            Throw(code, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(arg));
        case 2292:
            Throw(code, QStringLiteral("integrity constraint (%1) violated - child record found").arg(arg));
        default:
            // Other codes keep their message as it is, without going through EOraError::Format.
            throw EOraError(code, msg);
        }
    }
    if (msg.startsWith(QLatin1String("misuse of window function")))
        Throw(30483, QStringLiteral("window  functions are not allowed here"));
    if (msg.contains(QLatin1String("ORDER BY term out of range")))
        Throw(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    // Must precede the general "UNIQUE constraint failed: " test, which shares this prefix and
    // would read the index name as a column list.
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: index '"))) {
        // A composite unique key's own index names its constraint.
        SqlStmt q(s.db(), QStringLiteral("SELECT owner || '.' || constraint_name FROM ora_constraints"
                                         " WHERE 'C.' || owner || '.' || table_name || '.K.' || owner || '.' || constraint_name = ?"));
        // Position 33 is just past the opening quote, and chopped(1) drops the closing one. Index
        // C.HR.EMP.K.HR.EMP_UK thus yields HR.EMP_UK; if no constraint matches, the index name
        // itself is reported.
        q.bind(1, msg.mid(33).chopped(1));
        Throw(1, QStringLiteral("unique constraint (%1) violated").arg(q.step() ? q.text(0) : msg.mid(33).chopped(1)));
    }
    if (msg.startsWith(QLatin1String("UNIQUE constraint failed: "))) {
        const QString cols = msg.mid(26);
        const QString phys = cols.section(QLatin1Char(','), 0, 0).trimmed();
        // The table name itself contains a dot, so only the last one separates the column:
        // HR.EMP.A leaves HR.EMP.
        const int last = phys.lastIndexOf(QLatin1Char('.'));
        Throw(1, QStringLiteral("unique constraint (%1) violated").arg(ConstraintByColumns(s, phys.left(last), cols)));
    }
    // Locates the last part of a dotted name in the original statement, as a whole word in any
    // case. Returns the first match, or -1 if the name does not occur there.
    auto offsetOf = [&](const QString &name) {
        const QString n = name.section(QLatin1Char('.'), -1);
        const int i = original.indexOf(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(n) + QStringLiteral("\\b"),
                                                          QRegularExpression::CaseInsensitiveOption));
        return i;
    };
    if (msg.startsWith(QLatin1String("no such column: "))) {
        QString c = msg.mid(16);
        QStringList parts = c.split(QLatin1Char('.'));
        // Each part is quoted separately, so E.FOO is reported as "E"."FOO".
        for (QString &p : parts)
            p = QLatin1Char('"') + p + QLatin1Char('"');
        Throw(904, QStringLiteral("%1: invalid identifier").arg(parts.join(QLatin1Char('.'))), offsetOf(c));
    }
    if (msg.startsWith(QLatin1String("no such table: "))) {
        // A view whose table was dropped: the server reports the view, not its table.
        SqlStmt v(s.db(), QStringLiteral("SELECT owner, object_name FROM ora_objects WHERE object_type = 'VIEW' AND status = 'INVALID'"));
        // Only an invalid view that the statement mentions by name is blamed; otherwise the plain
        // 942 below applies.
        while (v.step()) {
            const int at = offsetOf(v.text(1));
            if (at >= 0)
                Throw(4063, QStringLiteral("view \"%1.%2\" has errors").arg(v.text(0), v.text(1)), at);
        }
        Throw(942, QStringLiteral("table or view does not exist"));
    }
    if (msg.startsWith(QLatin1String("ambiguous column name: "))) {
        Throw(918, QStringLiteral("column ambiguously defined"), offsetOf(msg.mid(23)));
    }
    if (msg.contains(QLatin1String("misuse of aggregate")) || msg.contains(QLatin1String("aggregate functions are not allowed")))
        Throw(934, QStringLiteral("group function is not allowed here"));
    if (msg.contains(QLatin1String("ORDER BY term does not match")))
        Throw(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
    if (msg.contains(QLatin1String("SELECTs to the left and right of")))
        Throw(1789, QStringLiteral("query block has incorrect number of result columns"));
    if (msg.contains(QLatin1String("row value misused")) || msg.contains(QLatin1String("sub-select returns")))
        Throw(913, QStringLiteral("too many values"));
    // Result codes are consulted only after the message tests, since the texts tell more about the
    // fault.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        Throw(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired"));
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
        Throw(1578, QStringLiteral("ORACLE data block corrupted (%1)").arg(msg));
    if (rc == SQLITE_FULL)
        Throw(1653, QStringLiteral("unable to extend table (%1)").arg(msg));
    if (rc == SQLITE_READONLY)
        Throw(16000, QStringLiteral("database open for read-only access"));
    if (rc == SQLITE_ABORT)
        Throw(1002, QStringLiteral("fetch out of sequence"));
    // Anything unrecognised becomes 600 with SQLite's own message kept as an argument, so the
    // cause is still visible.
    Throw(600, QStringLiteral("internal error code, arguments: [embedded], [%1]").arg(msg));
    Q_UNUSED(sql);
}

} // namespace oda::embedded
