// LOB locators: the content of a row's LOB read from and written to the row through the SQL
// engine, and temporary LOBs.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>

namespace oda::embedded::plsql {

// ---- LOB locators: the content is read from and written to the row, through the SQL engine

QVariant Interp::lobRead(const LobRef &l)
{
    if (l.temporary)
        return l.content.isNull() ? (l.blob ? QVariant(QByteArray("")) : QVariant(QStringLiteral(""))) : l.content;
    const std::shared_ptr<Translation> t =
        translate(QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :PLSQL_A1").arg(l.column, l.table));
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, l.rowid);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE)
        Fail(C, 22922, QStringLiteral("nonexistent LOB value"));
    if (rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
    QVariant v = ColumnValue(st, 0);
    if (l.blob && v.typeId() == QMetaType::QString)
        v = v.toString().toUtf8();
    return v;
}

void Interp::lobWrite(const LobRef &l, const QVariant &v)
{
    if (l.temporary) {
        l.content = l.blob ? QVariant(v.toByteArray()) : QVariant(v.toString());
        return;
    }
    ensureSavepoint();
    std::shared_ptr<Translation> t =
        translate(QStringLiteral("UPDATE %1 SET %2 = :PLSQL_A1 WHERE ROWID = :PLSQL_A2").arg(l.table, l.column));
    if (t->action) {
        // A write through a locator fires no triggers: it goes straight to the row.
        QStringList parts;
        for (const Token &tok : Tokenize(l.table))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                parts << IdentifierValue(l.table, tok);
        QString column;
        for (const Token &tok : Tokenize(l.column))
            if (tok.kind == TokenKind::Identifier || tok.kind == TokenKind::QuotedIdentifier)
                column = IdentifierValue(l.column, tok);
        ResolvedObject obj;
        if (parts.isEmpty() || parts.size() > 2 || column.isEmpty()
            || !C.s.resolve(parts.size() == 2 ? parts[0] : QString(), parts.last(), obj) || obj.type != QLatin1String("TABLE"))
            Fail(C, 22275, QStringLiteral("invalid LOB locator specified"));
        auto direct = std::make_shared<Translation>();
        direct->sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ora_rowid_num(?2, %3)")
                          .arg(obj.physical, QuoteName(column), QString::number(obj.objectId));
        direct->binds = QStringList{QStringLiteral("PLSQL_A1"), QStringLiteral("PLSQL_A2")};
        t = direct;
    }
    sqlite3_stmt *st = prepared(t->sql, t->sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    // An empty LOB stays an empty LOB, not NULL.
    const QVariant content = l.blob ? QVariant(v.toByteArray().isNull() ? QByteArray("") : v.toByteArray())
                                    : QVariant(v.toString().isNull() ? QStringLiteral("") : v.toString());
    for (int i = 0; i < t->binds.size(); ++i)
        BindValue(st, i + 1, t->binds[i] == QLatin1String("PLSQL_A1") ? content : l.rowid);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t->sql, t->sql);
}

} // namespace oda::embedded::plsql
