// LOB locators: the content of a row's LOB read from and written to the row through the SQL
// engine, and temporary LOBs.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>

namespace oda::embedded::plsql {

// ---- LOB locators: the content is read from and written to the row, through the SQL engine

QVariant Interp::lobRead(const LobRef &l)
{
    // A temporary LOB lives in its locator's own content, so no SQL runs. Null content is turned
    // into an empty value of the LOB's kind, so callers can tell an empty LOB from NULL.
    if (l.temporary)
        return l.content.isNull() ? (l.blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""))) : l.content;
    const std::shared_ptr<Translation> t =
        translate(QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :PLSQL_A1").arg(l.column, l.table));
    // The statement is only reset here, never finalized. The guard covers every way out, including
    // the failures below, so the statement isn't left in the middle of a row.
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    // The query has one placeholder, :PLSQL_A1, so every position that the translation lists takes
    // the rowid.
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, l.rowid);
    const int rc = sqlite3_step(st);
    // Finishing without a row means that no row has the locator's ROWID any more, for instance
    // after a delete.
    if (rc == SQLITE_DONE)
        Fail(C, 22922, QStringLiteral("nonexistent LOB value"));
    if (rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
    // The value is taken out before the guard resets the statement, because SQLite's column data
    // doesn't survive a reset.
    QVariant v = ColumnValue(st, 0);
    // SQLite types each value rather than the column, so a BLOB column can hand back text. Its
    // UTF-8 bytes are used then, and callers see a QByteArray.
    if (l.blob && v.typeId() == QMetaType::QString)
        v = v.toString().toUtf8();
    return v;
}

// Replaces the whole LOB with v; there is no partial write. The procedures in lobChange therefore
// read the content with lobRead, alter that copy and pass all of it here.
void Interp::lobWrite(const LobRef &l, const QVariant &v)
{
    if (l.temporary) {
        l.content = l.blob ? QVariant(v.toByteArray()) : QVariant(v.toString());
        return;
    }
    // Needed only from here on, since a change to a temporary LOB touches no row.
    ensureSavepoint();
    std::shared_ptr<Translation> t =
        translate(QStringLiteral("UPDATE %1 SET %2 = :PLSQL_A1 WHERE ROWID = :PLSQL_A2").arg(l.table, l.column));
    if (t->action) {
        // A write through a locator fires no triggers: it goes straight to the row.
        QStringList parts;
        // Keeps just the identifiers and drops the dot between them: HR.DOCS gives the two parts
        // HR and DOCS, and DOCS alone gives one part.
        for (const Token &tok : Tokenize(l.table))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                parts << IdentifierValue(l.table, tok);
        QString column;
        // The last identifier wins, so a qualified name such as D.BODY gives BODY.
        for (const Token &tok : Tokenize(l.column))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                column = IdentifierValue(l.column, tok);
        ResolvedObject obj;
        // A direct write needs one real table: at most an owner and a name, which must resolve to
        // an object of type TABLE. With one part the owner is passed as an empty string.
        if (parts.isEmpty() || parts.size() > 2 || column.isEmpty()
            || !C.s.resolve(parts.size() == 2 ? parts[0] : QString(), parts.last(), obj) || obj.type != QLatin1String("TABLE"))
            Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
        auto direct = std::make_shared<Translation>();
        // Works on the physical table, so the locator's rowid goes through ora_rowid_num together
        // with the table's object id before it is compared with SQLite's own rowid.
        direct->sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ora_rowid_num(?2, %3)")
                          .arg(obj.physical, QuoteName(column), QString::number(obj.objectId));
        // The order must match ?1 and ?2 above, because the loop below binds by position and uses
        // the names only to choose the value.
        direct->binds = QStringList{QStringLiteral("PLSQL_A1"), QStringLiteral("PLSQL_A2")};
        t = direct;
    }
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    // An empty LOB stays an empty LOB, not NULL.
    const QVariant content = l.blob ? QVariant(v.toByteArray().isNull() ? QByteArray("") : v.toByteArray())
                                    : QVariant(v.toString().isNull() ? QStringLiteral("") : v.toString());
    // The choice goes by name, so content and rowid land correctly in whatever order the
    // translation lists them.
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, t->binds[i] == QLatin1String("PLSQL_A1") ? content : l.rowid);
    const int rc = sqlite3_step(st);
    // An UPDATE that matches no row also ends in SQLITE_DONE. The callers in lobChange read the
    // LOB first, and that read raises ORA-22922 for a missing row.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
}

// DBMS_LOB on locators: reading, writing, appending, erasing, searching and temporary LOBs.
bool Interp::dbmsLob(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result, Pos p)
{
    // The result tells whether fn was handled here. The function flag separates a call used as a
    // value from one used as a statement, so the wrong form falls through to false.
    const size_t n = a.args.size();
    if (fn == QLatin1String("LOB_READWRITE") && !a.call) {
        result = qlonglong(1);
        return true;
    }
    if (fn == QLatin1String("LOB_READONLY") && !a.call) {
        result = qlonglong(0);
        return true;
    }
    // Opening and closing keep no state; the call only checks that the argument is a locator.
    if ((fn == QLatin1String("OPEN") || fn == QLatin1String("CLOSE")) && !function) {
        lobArg(sc, a, 0);
        return true;
    }
    if (fn == QLatin1String("CREATETEMPORARY") && !function) {
        if (n < 2)
            wrongArgs(fn, p);
        const LRef r = lvalue(sc, *a.args[0]);
        auto l = std::make_shared<LobRef>();
        l->temporary = true;
        // The declared type of the target variable decides the kind: BLOB gives bytes, and any
        // other or unknown type gives text.
        l->blob = r.type && r.type->name == QLatin1String("BLOB");
        l->content = l->blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""));
        // The variant holds a shared pointer, so copies of this value refer to the same LobRef and
        // see each other's changes to its content.
        if (r.isBind)
            r.bind->value = QVariant::fromValue(l);
        else
            *r.v = QVariant::fromValue(l);
        return true;
    }
    if (fn == QLatin1String("FREETEMPORARY") && !function) {
        if (n != 1)
            wrongArgs(fn, p);
        const LRef r = lvalue(sc, *a.args[0]);
        const QVariant v = r.isBind ? r.bind->value : *r.v;
        // A locator that points to a row can't be freed, and gets the same error as a value that
        // is no LOB.
        if (!IsLob(v) || !v.value<LobP>()->temporary)
            Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
        // Clears this variable only. The content goes away once no other copy of the shared
        // pointer is left.
        if (r.isBind)
            r.bind->value = QVariant();
        else
            *r.v = QVariant();
        return true;
    }
    if (fn == QLatin1String("ISTEMPORARY") && function) {
        const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
        // A missing, null or non-LOB argument gives 0 instead of an error.
        result = IsLob(v) && v.value<LobP>()->temporary ? qlonglong(1) : qlonglong(0);
        return true;
    }
    // The procedures are tried first, and lobInspect runs only if lobChange didn't know the name.
    return lobChange(sc, fn, a, function, p) || lobInspect(sc, fn, a, function, result, p);
}

// The LOB locator argument k; ORA-22275 for anything else.
LobP Interp::lobArg(Scope &sc, const Seg &a, size_t k)
{
    // A missing argument counts as null and so ends in the same error.
    const QVariant v = k < a.args.size() ? eval(sc, *a.args[k]) : QVariant();
    if (!IsLob(v))
        Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
    return v.value<LobP>();
}

// The DBMS_LOB procedures that change a LOB: WRITE, APPEND, ERASE, WRITEAPPEND, TRIM.
bool Interp::lobChange(Scope &sc, const QString &fn, const Seg &a, bool function, Pos p)
{
    const size_t n = a.args.size();
    // Offsets and amounts count bytes of a BLOB and characters of a CLOB, from 1.
    auto bad = [&](int argNo) { Fail(C, 21560, QStringLiteral("argument %1 is null, invalid, or out of range").arg(argNo)); };
    if (fn == QLatin1String("WRITE") && !function) {
        if (n != 4)
            wrongArgs(fn, p);
        const LobP l = lobArg(sc, a, 0);
        const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
        const qint64 offset = ToNum(C, arg(sc, a, 2)).toLongLong();
        const QVariant buf = arg(sc, a, 3);
        const QVariant cur = lobRead(*l);
        if (offset < 1)
            bad(3);
        if (l->blob) {
            const QByteArray piece = ToRaw(C, buf);
            // The amount may not exceed the buffer: 5 with a 3-byte buffer is refused, while 2
            // writes its first two bytes.
            if (amount < 1 || amount > piece.size())
                bad(2);
            QByteArray b = cur.toByteArray();
            // With 2 bytes and offset 5, two zero bytes are added, so that the write starts right
            // at the end.
            if (b.size() < offset - 1)
                b.append(QByteArray(int(offset - 1 - b.size()), '\0')); // a gap fills with zero bytes
            // Only what exists after the offset is replaced, and the rest of the piece extends the
            // LOB. For 5 bytes, offset 4 and amount 4, the last 2 bytes give way to 4 new ones and
            // the size becomes 7.
            b.replace(int(offset - 1), int(std::min<qint64>(amount, b.size() - (offset - 1))), piece.left(int(amount)));
            lobWrite(*l, b);
        } else {
            const QString piece = ToText(C, buf);
            if (amount < 1 || amount > piece.size())
                bad(2);
            QString t = ToText(C, cur);
            if (t.size() < offset - 1)
                t.append(QString(int(offset - 1 - t.size()), QLatin1Char(' '))); // and with spaces in a CLOB
            t.replace(int(offset - 1), int(std::min<qint64>(amount, t.size() - (offset - 1))), piece.left(int(amount)));
            lobWrite(*l, t);
        }
        return true;
    }
    if (fn == QLatin1String("APPEND") && !function) {
        if (n != 2)
            wrongArgs(fn, p);
        const LobP dest = lobArg(sc, a, 0);
        // A VARCHAR2 or RAW source converts to a LOB, as in a call on the server.
        const QVariant from = eval(sc, *a.args[1]);
        if (IsNull(from))
            Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
        const QVariant add = IsLob(from) ? lobRead(*from.value<LobP>()) : from;
        const QVariant cur = lobRead(*dest);
        lobWrite(*dest, dest->blob ? QVariant(cur.toByteArray() + ToRaw(C, add)) : QVariant(ToText(C, cur) + ToText(C, add)));
        return true;
    }
    if (fn == QLatin1String("ERASE") && !function) {
        if (n < 2 || n > 3)
            wrongArgs(fn, p);
        const LobP l = lobArg(sc, a, 0);
        // The amount is read and later overwritten with the count erased, so it must be assignable
        // and not just an expression.
        const LRef amountRef = lvalue(sc, *a.args[1]);
        const qint64 amount = ToNum(C, amountRef.isBind ? amountRef.bind->value : *amountRef.v).toLongLong();
        const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
        if (amount < 1)
            bad(2);
        if (offset < 1)
            bad(3);
        const QVariant cur = lobRead(*l);
        qint64 erased = 0;
        if (l->blob) {
            QByteArray b = cur.toByteArray();
            // Clipped to what lies after the offset: 5 bytes, offset 4 and amount 10 give 2. An
            // offset past the end gives 0 and leaves the content as it was.
            erased = std::max<qint64>(0, std::min<qint64>(amount, b.size() - (offset - 1)));
            // Erasing overwrites in place and keeps the LOB's length; TRIM is what shortens it.
            if (erased > 0)
                b.replace(int(offset - 1), int(erased), QByteArray(int(erased), '\0'));
            lobWrite(*l, b);
        } else {
            QString t = ToText(C, cur);
            erased = std::max<qint64>(0, std::min<qint64>(amount, t.size() - (offset - 1)));
            if (erased > 0)
                t.replace(int(offset - 1), int(erased), QString(int(erased), QLatin1Char(' ')));
            lobWrite(*l, t);
        }
        assign(amountRef, qlonglong(erased)); // what was erased
        return true;
    }
    if (fn == QLatin1String("WRITEAPPEND") && !function) {
        if (n != 3)
            wrongArgs(fn, p);
        const LobP l = lobArg(sc, a, 0);
        const qint64 amount = ToNum(C, arg(sc, a, 1)).toLongLong();
        const QVariant buf = arg(sc, a, 2);
        const QVariant cur = lobRead(*l);
        if (l->blob) {
            const QByteArray piece = ToRaw(C, buf);
            // Unlike WRITE, an amount of 0 is accepted here and writes the content back unchanged.
            if (amount < 0 || amount > piece.size())
                Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
            lobWrite(*l, cur.toByteArray() + piece.left(int(amount)));
        } else {
            const QString piece = ToText(C, buf);
            if (amount < 0 || amount > piece.size())
                Fail(C, 21560, QStringLiteral("argument 2 is null, invalid, or out of range"));
            lobWrite(*l, ToText(C, cur) + piece.left(int(amount)));
        }
        return true;
    }
    if (fn == QLatin1String("TRIM") && !function) {
        const LobP l = lobArg(sc, a, 0);
        const qint64 len = ToNum(C, arg(sc, a, 1)).toLongLong();
        const QVariant cur = lobRead(*l);
        // A length beyond the end keeps the whole content.
        lobWrite(*l, l->blob ? QVariant(cur.toByteArray().left(int(len))) : QVariant(ToText(C, cur).left(int(len))));
        return true;
    }
    return false;
}

// The DBMS_LOB functions that read a LOB: INSTR, GETLENGTH, SUBSTR.
bool Interp::lobInspect(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result, Pos p)
{
    const size_t n = a.args.size();
    if (fn == QLatin1String("INSTR") && function) {
        if (n < 2 || n > 4)
            wrongArgs(fn, p);
        const QVariant v = eval(sc, *a.args[0]);
        const QVariant pattern = arg(sc, a, 1);
        const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
        const qint64 nth = n > 3 ? ToNum(C, arg(sc, a, 3)).toLongLong() : 1;
        // Plain text or raw values are searched directly, without a locator.
        const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
        if (IsNull(cur) || IsNull(pattern) || offset < 1 || nth < 1) {
            result = QVariant();
            return true;
        }
        qint64 at = offset - 1, found = -1;
        for (qint64 k = 0; k < nth; ++k) {
            // Positions count bytes for binary content and characters for text.
            found = cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().indexOf(ToRaw(C, pattern), at)
                                                           : ToText(C, cur).indexOf(ToText(C, pattern), at);
            if (found < 0)
                break;
            // Moves on by one position, not by the pattern's length, so overlapping matches count:
            // the second AA in AAAA is found at position 2.
            at = found + 1;
        }
        // Back to positions from 1, with 0 for not found.
        result = qlonglong(found < 0 ? 0 : found + 1);
        return true;
    }
    if (fn == QLatin1String("GETLENGTH") && function) {
        const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
        // Tests the argument itself, not the content: a null locator gives NULL, while an empty
        // LOB goes on and gives 0.
        if (IsNull(v)) {
            result = QVariant();
            return true;
        }
        const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
        result = qlonglong(cur.typeId() == QMetaType::QByteArray ? cur.toByteArray().size() : ToText(C, cur).size());
        return true;
    }
    if (fn == QLatin1String("SUBSTR") && function) {
        const QVariant v = n ? eval(sc, *a.args[0]) : QVariant();
        // The amount comes before the offset, the reverse of SQL's SUBSTR. Amount 2 and offset 3
        // on ABCDE give CD.
        const qint64 amount = n > 1 ? ToNum(C, arg(sc, a, 1)).toLongLong() : 32767;
        const qint64 offset = n > 2 ? ToNum(C, arg(sc, a, 2)).toLongLong() : 1;
        const QVariant cur = IsLob(v) ? lobRead(*v.value<LobP>()) : v;
        if (IsNull(cur) || amount < 1 || offset < 1) {
            result = QVariant();
            return true;
        }
        if (cur.typeId() == QMetaType::QByteArray)
            result = cur.toByteArray().mid(int(offset - 1), int(amount));
        else
            result = TextOrNull(ToText(C, cur).mid(int(offset - 1), int(amount)));
        return true;
    }
    return false;
}


} // namespace oda::embedded::plsql
