// DDL of sequences and synonyms: CREATE SEQUENCE, ALTER SEQUENCE and CREATE SYNONYM.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"

#include <cmath>
#include <optional>

namespace oda::embedded::ddl {

// Writes the row of a new sequence and its entry in ora_objects; the caller has already checked
// the name and the limits. The INSERT names no columns, so the bind order must match the table:
// minimum, maximum, increment, cycle flag, cache size, last number. The start value goes into
// last_number, which therefore holds the next number to hand out, as alterSequence reads it.
void Ddl::createSequenceRow(Session &s, const QString &owner, const QString &name, double start, double inc, double minv,
                              double maxv, bool cycle, int cache)
{
    SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_sequences VALUES (?,?,?,?,?,?,?,?)"));
    q.bind(1, owner).bind(2, name).bind(3, minv).bind(4, maxv).bind(5, inc).bind(6, cycle ? QStringLiteral("Y") : QStringLiteral("N"));
    q.bind(7, cache).bind(8, qlonglong(start));
    q.step();
    addObject(s, owner, name, QStringLiteral("SEQUENCE"));
}

// Parses the options in any order, settles the defaults once all are known, and checks the limits
// before anything is queued. Only the checks that need the catalog wait for the action.
bool Ddl::createSequence()
{
    QString owner, name;
    qualifiedName(owner, name, 2277, "invalid sequence name");
    double start = 1, inc = 1, minv = 1, maxv = 9999999999999999999999999999.0;
    bool startSet = false, minSet = false, maxSet = false, cycle = false;
    int cache = 20;
    // The tokenizer gives the minus sign as a symbol of its own, so it is taken first: "- 5" and
    // "-5" both give -5.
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
    // The direction decides the defaults below, so a zero increment has to be ruled out first.
    if (inc == 0)
        fail(4002, QStringLiteral("INCREMENT must be a non-zero integer"));
    // A descending sequence counts down from its maximum: INCREMENT BY -1 alone gives maxv -1,
    // minv -(10^27 - 1) and start -1. The start comes last because it takes the maximum just
    // settled, so MAXVALUE 100 makes it start at 100.
    if (inc < 0) {
        if (!maxSet) maxv = -1;
        if (!minSet) minv = -999999999999999999999999999.0; // -(10^27 - 1)
        if (!startSet) start = maxv;
    } else if (!startSet) {
        // An ascending sequence starts at its minimum: MINVALUE 10 without START WITH starts at
        // 10.
        start = minv;
    }
    if (minv >= maxv)
        fail(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
    if (start < minv)
        fail(4006, QStringLiteral("START WITH cannot be less than MINVALUE"));
    if (start > maxv)
        fail(4008, QStringLiteral("START WITH cannot be more than MAXVALUE"));
    // NOCACHE is kept as 0, so it passes this test; CACHE 1 does not.
    if (cache == 1)
        fail(4010, QStringLiteral("the number of values to CACHE must be greater than 1"));
    // The action outlives this parser, so it holds copies of the settled values and calls static
    // members only.
    ddl([=](Session &s) {
        requireCreate(s, owner, QStringLiteral("SEQUENCE"));
        if (nameUsed(s, owner, name))
            Throw(955, QStringLiteral("name is already used by an existing object"));
        createSequenceRow(s, owner, name, start, inc, minv, maxv, cycle, cache);
    });
    return true;
}

// Creates a synonym, or with OR REPLACE points an existing one elsewhere. The target itself is not
// looked up, so a synonym can be made before the object that it names.
bool Ddl::createSynonym(bool pub, bool orReplace)
{
    QString owner, name;
    qualifiedName(owner, name);
    // A public synonym belongs to PUBLIC whatever owner was written before its name.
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
        // PUBLIC needs a privilege of its own, and another user's schema needs CREATE ANY SYNONYM.
        if (pub ? !s.hasSysPriv(QStringLiteral("CREATE PUBLIC SYNONYM")) : (owner != s.user() && !s.hasSysPriv(QStringLiteral("CREATE ANY SYNONYM"))))
            Throw(1031, QStringLiteral("insufficient privileges"));
        if (!pub)
            requireCreate(s, owner, QStringLiteral("SYNONYM"));
        // A target without an owner is bound to the schema that is current when the statement
        // runs, and stored with it; a later change of schema does not move the synonym.
        const QString to = towner.isEmpty() ? s.schema() : towner;
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ora_synonyms WHERE owner = ? AND synonym_name = ?"));
        q.bind(1, owner).bind(2, name);
        if (q.step()) {
            if (!orReplace)
                Throw(955, QStringLiteral("name is already used by an existing object"));
            // The row is changed in place, so the synonym keeps its entry and object id in
            // ora_objects.
            SqlStmt d(s.db(), QStringLiteral("UPDATE ora_synonyms SET table_owner = ?, table_name = ?, db_link = ? WHERE owner = ? AND synonym_name = ?"));
            d.bind(1, to).bind(2, tname).bind(3, link.isEmpty() ? QVariant() : QVariant(link)).bind(4, owner).bind(5, name);
            d.step();
            s.bumpDdl(owner, name, QStringLiteral("SYNONYM"));
            return;
        }
        // No synonym has this name at this point, so a hit is an object of another kind, which OR
        // REPLACE must not replace.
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

// Collects only the options that were written and merges them with the stored row when the action
// runs. An empty optional means that the old value stays.
bool Ddl::alterSequence(const QString &owner, const QString &name)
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
            // START WITH is taken only straight after RESTART; anywhere else it gets ORA-02283
            // below.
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
        // last_number is the next number, so one old increment is taken off: 21 with increment 1
        // gives current 20. With INCREMENT BY 5 the sequence then goes on at 20 + 5 = 25, not at
        // 21 + 5.
        const double current = next - oldInc; // the last number given out
        const double newInc = inc.value_or(oldInc);
        double lo = q.value(2).toDouble(), hi = q.value(3).toDouble();
        if (minv)
            lo = std::isnan(*minv) ? (newInc > 0 ? 1 : -999999999999999999999999999.0) : *minv;
        if (maxv)
            hi = std::isnan(*maxv) ? (newInc > 0 ? noMax : -1) : *maxv;
        const QString cyc = cycle ? (*cycle ? QStringLiteral("Y") : QStringLiteral("N")) : q.text(4);
        const int cacheSize = cache.value_or(q.value(5).toInt());
        // Every value needed has been read, so the SELECT is finished before the UPDATE of the
        // same row.
        q.reset();
        if (lo >= hi)
            Throw(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
        if (restart) {
            // A plain RESTART goes back to the end that the sequence counts from: the minimum when
            // ascending, the maximum when descending.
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

} // namespace oda::embedded::ddl
