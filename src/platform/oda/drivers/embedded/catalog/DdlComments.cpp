// COMMENT ON TABLE and COMMENT ON COLUMN.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"

namespace oda::embedded::ddl {

bool Ddl::comment()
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

} // namespace oda::embedded::ddl
