#include "platform/oda/OraSqlParser.h"

#include "platform/oda/OraTokenizer.h"

#include <QRegularExpression>

namespace oda {

namespace {

// Significant tokens only: comments and white space dropped.
std::vector<Token> Significant(QStringView sql)
{
    TokenizerOptions o;
    o.keepComments = false;
    o.keepWhitespace = false;
    return Tokenize(sql, o);
}

bool IsWord(QStringView sql, const Token &t, QLatin1StringView word)
{
    return t.kind == TokenKind::Identifier && TokenText(sql, t).compare(word, Qt::CaseInsensitive) == 0;
}

bool IsSym(QStringView sql, const Token &t, QLatin1StringView sym)
{
    return t.kind == TokenKind::Symbol && TokenText(sql, t) == sym;
}

bool IsNameToken(const Token &t)
{
    return t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier;
}

// Index after the parenthesis matching the "(" at i (or the end).
size_t SkipParens(QStringView sql, const std::vector<Token> &tk, size_t i)
{
    int depth = 0;
    for (; i < tk.size(); ++i) {
        if (IsSym(sql, tk[i], QLatin1StringView("(")))
            ++depth;
        else if (IsSym(sql, tk[i], QLatin1StringView(")")) && --depth == 0)
            return i + 1;
    }
    return tk.size();
}

// Index of the first token after the leading words CREATE [OR REPLACE] [EDITIONABLE|...] or 0.
size_t AfterCreateHead(QStringView sql, const std::vector<Token> &tk)
{
    size_t i = 0;
    if (tk.empty() || !IsWord(sql, tk[0], QLatin1StringView("CREATE")))
        return 0;
    i = 1;
    if (i + 1 < tk.size() && IsWord(sql, tk[i], QLatin1StringView("OR")) && IsWord(sql, tk[i + 1], QLatin1StringView("REPLACE")))
        i += 2;
    while (i < tk.size() && (IsWord(sql, tk[i], QLatin1StringView("EDITIONABLE")) || IsWord(sql, tk[i], QLatin1StringView("NONEDITIONABLE"))
                             || IsWord(sql, tk[i], QLatin1StringView("EDITIONING")) || IsWord(sql, tk[i], QLatin1StringView("FORCE"))
                             || IsWord(sql, tk[i], QLatin1StringView("NO"))))
        ++i;
    return i;
}

bool IsTriggerDdl(QStringView sql, const std::vector<Token> &tk)
{
    size_t i = AfterCreateHead(sql, tk);
    return i > 0 && i < tk.size() && IsWord(sql, tk[i], QLatin1StringView("TRIGGER"));
}

bool InList(QStringView word, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (word.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Words that end a table reference's alias position or the FROM list itself.
bool IsFromStopWord(QStringView w)
{
    return InList(w, {"WHERE", "GROUP", "ORDER", "CONNECT", "START", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT",
                      "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON", "USING", "FOR",
                      "PARTITION", "SAMPLE", "MODEL", "WINDOW", "FETCH", "OFFSET", "PIVOT", "UNPIVOT", "LATERAL",
                      "SET", "VALUES", "RETURNING", "RETURN", "LOG", "WITH", "AS", "SELECT", "FROM", "INTO", "WHEN",
                      "APPLY", "VERSIONS", "SUBPARTITION"});
}

bool IsClauseEndWord(QStringView w)
{
    return InList(w, {"GROUP", "ORDER", "CONNECT", "START", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "FOR",
                      "MODEL", "WINDOW", "FETCH", "OFFSET"});
}

// Depth of each token (0 at top level) relative to the statement.
std::vector<int> Depths(QStringView sql, const std::vector<Token> &tk)
{
    std::vector<int> d(tk.size());
    int depth = 0;
    for (size_t i = 0; i < tk.size(); ++i) {
        if (IsSym(sql, tk[i], QLatin1StringView(")")) && depth > 0)
            --depth;
        d[i] = depth;
        if (IsSym(sql, tk[i], QLatin1StringView("(")))
            ++depth;
    }
    return d;
}

// Index of the main query's SELECT at depth 0 (after a WITH list), or npos.
size_t MainSelect(QStringView sql, const std::vector<Token> &tk, const std::vector<int> &depth)
{
    for (size_t i = 0; i < tk.size(); ++i)
        if (depth[i] == 0 && IsWord(sql, tk[i], QLatin1StringView("SELECT")))
            return i;
    // "(SELECT ...) ORDER BY ..." has its SELECT at depth 1.
    for (size_t i = 0; i < tk.size(); ++i)
        if (IsWord(sql, tk[i], QLatin1StringView("SELECT")))
            return i;
    return std::string::npos;
}

// Index of the FROM of the main query (depth 0, after its SELECT), or npos.
size_t MainFrom(QStringView sql, const std::vector<Token> &tk, const std::vector<int> &depth)
{
    size_t sel = MainSelect(sql, tk, depth);
    if (sel == std::string::npos)
        return sel;
    for (size_t i = sel + 1; i < tk.size(); ++i)
        if (depth[i] == depth[sel] && IsWord(sql, tk[i], QLatin1StringView("FROM")))
            return i;
    return std::string::npos;
}

// Reads a dotted name at i: up to three parts and an optional @link; returns the index after it.
size_t ReadObjectName(QStringView sql, const std::vector<Token> &tk, size_t i, QStringList &parts, QString &link)
{
    parts.clear();
    link.clear();
    if (i >= tk.size() || !IsNameToken(tk[i]))
        return i;
    parts << IdentifierValue(sql, tk[i]);
    ++i;
    while (i + 1 < tk.size() && IsSym(sql, tk[i], QLatin1StringView(".")) && IsNameToken(tk[i + 1])) {
        parts << IdentifierValue(sql, tk[i + 1]);
        i += 2;
    }
    if (i + 1 < tk.size() && IsSym(sql, tk[i], QLatin1StringView("@")) && IsNameToken(tk[i + 1])) {
        QStringList lp{IdentifierValue(sql, tk[i + 1])};
        i += 2;
        while (i + 1 < tk.size() && IsSym(sql, tk[i], QLatin1StringView(".")) && IsNameToken(tk[i + 1])) {
            lp << IdentifierValue(sql, tk[i + 1]);
            i += 2;
        }
        link = lp.join(QLatin1Char('.'));
    }
    return i;
}

// Reads one table reference at i into refs; returns the index after it (and its alias).
size_t ReadTableRef(QStringView sql, const std::vector<Token> &tk, size_t i, std::vector<SqlTableRef> &refs, int max)
{
    while (i < tk.size() && tk[i].kind == TokenKind::Macro)
        ++i;
    if (i >= tk.size())
        return i;
    bool view = false;
    if (IsSym(sql, tk[i], QLatin1StringView("("))) {
        i = SkipParens(sql, tk, i);
        view = true;
    } else if ((IsWord(sql, tk[i], QLatin1StringView("TABLE")) || IsWord(sql, tk[i], QLatin1StringView("LATERAL"))
                || IsWord(sql, tk[i], QLatin1StringView("ONLY")))
               && i + 1 < tk.size() && IsSym(sql, tk[i + 1], QLatin1StringView("("))) {
        i = SkipParens(sql, tk, i + 1);
        view = true;
    } else {
        QStringList parts;
        QString link;
        const int pos = tk[i].pos;
        size_t j = ReadObjectName(sql, tk, i, parts, link);
        if (j == i || parts.size() > 2)
            return j == i ? i + 1 : j;
        i = j;
        SqlTableRef ref;
        ref.pos = pos;
        ref.name = parts.back();
        if (parts.size() == 2)
            ref.owner = parts.front();
        ref.dbLink = link;
        if (int(refs.size()) < max)
            refs.push_back(ref);
    }
    // Flashback and sample clauses may sit between the name and its alias; macros too.
    while (i < tk.size() && tk[i].kind == TokenKind::Macro)
        ++i;
    if (i < tk.size() && IsWord(sql, tk[i], QLatin1StringView("AS")) && i + 1 < tk.size()
        && !IsWord(sql, tk[i + 1], QLatin1StringView("OF")))
        ++i;
    if (i < tk.size() && (tk[i].kind == TokenKind::QuotedIdentifier
                          || (tk[i].kind == TokenKind::Identifier && !tk[i].reserved && !IsFromStopWord(TokenText(sql, tk[i]))))) {
        if (!view && !refs.empty() && int(refs.size()) <= max)
            refs.back().alias = IdentifierValue(sql, tk[i]);
        ++i;
    }
    return i;
}

} // namespace

StatementKind ParseStatementKind(QStringView sql)
{
    const auto tk = Significant(sql);
    size_t i = 0;
    while (i < tk.size() && IsSym(sql, tk[i], QLatin1StringView("(")))
        ++i;
    if (i >= tk.size())
        return StatementKind::Unknown;
    if (IsSym(sql, tk[0], QLatin1StringView("<")) || IsSym(sql, tk[0], QLatin1StringView("<<")))
        return StatementKind::PlSqlBlock;
    if (tk[i].kind != TokenKind::Identifier)
        return StatementKind::Unknown;
    const QStringView w = TokenText(sql, tk[i]);
    auto next = [&](QLatin1StringView word) { return i + 1 < tk.size() && IsWord(sql, tk[i + 1], word); };
    if (InList(w, {"SELECT", "WITH"}))
        return StatementKind::Select;
    if (i > 0)
        return StatementKind::Unknown;
    if (InList(w, {"INSERT"}))
        return StatementKind::Insert;
    if (InList(w, {"UPDATE"}))
        return StatementKind::Update;
    if (InList(w, {"DELETE"}))
        return StatementKind::Delete;
    if (InList(w, {"MERGE"}))
        return StatementKind::Merge;
    if (InList(w, {"BEGIN", "DECLARE"}))
        return StatementKind::PlSqlBlock;
    if (InList(w, {"CALL", "EXEC", "EXECUTE"}))
        return StatementKind::Call;
    if (InList(w, {"COMMIT", "ROLLBACK", "SAVEPOINT"}))
        return StatementKind::Transaction;
    if (InList(w, {"SET"}))
        return next(QLatin1StringView("TRANSACTION")) ? StatementKind::Transaction : StatementKind::Session;
    if (InList(w, {"ALTER"}) && (next(QLatin1StringView("SESSION")) || next(QLatin1StringView("SYSTEM"))))
        return StatementKind::Session;
    if (InList(w, {"CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE", "COMMENT", "RENAME", "ANALYZE", "AUDIT",
                   "NOAUDIT", "PURGE", "FLASHBACK", "ASSOCIATE", "DISASSOCIATE"}))
        return StatementKind::Ddl;
    return StatementKind::Other;
}

bool IsQueryKind(StatementKind kind)
{
    return kind == StatementKind::Select;
}

bool IsDmlKind(StatementKind kind)
{
    return kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete
        || kind == StatementKind::Merge;
}

bool IsPlSqlUnit(QStringView sql)
{
    const auto tk = Significant(sql);
    if (tk.empty())
        return false;
    if (IsWord(sql, tk[0], QLatin1StringView("BEGIN")) || IsWord(sql, tk[0], QLatin1StringView("DECLARE"))
        || IsSym(sql, tk[0], QLatin1StringView("<")) || IsSym(sql, tk[0], QLatin1StringView("<<")))
        return true;
    const size_t i = AfterCreateHead(sql, tk);
    if (i == 0 || i >= tk.size())
        return false;
    const QStringView w = TokenText(sql, tk[i]);
    return tk[i].kind == TokenKind::Identifier && InList(w, {"PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE", "LIBRARY", "JAVA"});
}

std::vector<SqlBindRef> ScanBinds(QStringView sql)
{
    TokenizerOptions o;
    o.keepComments = false;
    const auto tk = Tokenize(sql, o);
    const bool trigger = IsTriggerDdl(sql, tk);
    std::vector<SqlBindRef> out;
    for (const Token &t : tk) {
        if (t.kind != TokenKind::Bind)
            continue;
        SqlBindRef b;
        b.pos = t.pos;
        b.len = t.len;
        b.name = IdentifierValue(sql, t);
        b.written = TokenText(sql, t).mid(1).toString();
        b.quoted = b.written.startsWith(QLatin1Char('"'));
        if (trigger && !b.quoted && InList(b.name, {"NEW", "OLD", "PARENT"}))
            continue;
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<SqlMacroRef> ScanMacros(QStringView sql)
{
    std::vector<SqlMacroRef> out;
    OraLexer lexer(sql);
    Token t;
    while (lexer.next(t)) {
        if (t.kind != TokenKind::Macro)
            continue;
        QStringView text = TokenText(sql, t);
        while (text.startsWith(QLatin1Char('&')))
            text = text.mid(1);
        if (text.isEmpty())
            continue;
        out.push_back({text.toString(), t.pos, t.len});
    }
    return out;
}

int MacroExpansion::toOriginal(int expandedOffset) const
{
    int delta = 0;
    for (const Shift &s : shifts) {
        if (expandedOffset < s.expandedPos)
            break;
        if (expandedOffset < s.expandedPos + s.expandedLen)
            return s.originalPos; // inside a macro's value: point at the macro
        delta = (s.originalPos + s.originalLen) - (s.expandedPos + s.expandedLen);
    }
    return expandedOffset + delta;
}

MacroExpansion ExpandMacros(QStringView sql, const std::function<std::optional<QString>(const QString &)> &lookup)
{
    MacroExpansion r;
    const auto macros = ScanMacros(sql);
    if (macros.empty()) {
        r.text = sql.toString();
        return r;
    }
    r.text.reserve(sql.size());
    int last = 0;
    for (const SqlMacroRef &m : macros) {
        std::optional<QString> v = lookup(m.name);
        if (!v)
            continue;
        r.text += sql.mid(last, m.pos - last);
        r.shifts.push_back({int(r.text.size()), m.pos, int(v->size()), m.len});
        r.text += *v;
        last = m.pos + m.len;
    }
    r.text += sql.mid(last);
    return r;
}

QString SqlTableRef::fullName() const
{
    QString s = owner.isEmpty() ? name : owner + QLatin1Char('.') + name;
    if (!dbLink.isEmpty())
        s += QLatin1Char('@') + dbLink;
    return s;
}

std::vector<SqlTableRef> ParseFromClauseTables(QStringView sql, int max)
{
    std::vector<SqlTableRef> refs;
    const auto tk = Significant(sql);
    if (tk.empty() || max <= 0)
        return refs;
    const auto depth = Depths(sql, tk);
    const StatementKind kind = ParseStatementKind(sql);
    size_t i = 0;
    if (kind == StatementKind::Update) {
        ReadTableRef(sql, tk, 1, refs, max);
        return refs;
    }
    if (kind == StatementKind::Delete || kind == StatementKind::Insert || kind == StatementKind::Merge) {
        i = 1;
        if (i < tk.size() && (IsWord(sql, tk[i], QLatin1StringView("FROM")) || IsWord(sql, tk[i], QLatin1StringView("INTO"))))
            ++i;
        ReadTableRef(sql, tk, i, refs, max);
        return refs;
    }
    if (kind != StatementKind::Select)
        return refs;
    size_t from = MainFrom(sql, tk, depth);
    if (from == std::string::npos)
        return refs;
    const int d0 = depth[from];
    i = from + 1;
    while (i < tk.size() && int(refs.size()) < max) {
        i = ReadTableRef(sql, tk, i, refs, max);
        // Skip to the next table of the list: after ',' or a JOIN; stop at the end of the clause.
        bool more = false;
        while (i < tk.size()) {
            if (depth[i] < d0 || IsSym(sql, tk[i], QLatin1StringView(")")) || IsSym(sql, tk[i], QLatin1StringView(";")))
                return refs;
            if (depth[i] == d0 && IsSym(sql, tk[i], QLatin1StringView(","))) {
                ++i;
                more = true;
                break;
            }
            if (depth[i] == d0 && IsWord(sql, tk[i], QLatin1StringView("JOIN"))) {
                ++i;
                more = true;
                break;
            }
            if (depth[i] == d0 && tk[i].kind == TokenKind::Identifier && IsClauseEndWord(TokenText(sql, tk[i])))
                return refs;
            if (depth[i] == d0 && IsWord(sql, tk[i], QLatin1StringView("WHERE")))
                return refs;
            if (IsSym(sql, tk[i], QLatin1StringView("(")))
                i = SkipParens(sql, tk, i);
            else
                ++i;
        }
        if (!more)
            break;
    }
    return refs;
}

namespace {

struct OrderByRange
{
    int orderPos = -1;   // offset of ORDER
    int listStart = -1;  // offset after BY
    int listEnd = -1;    // end of the list's last token
    int insertPos = -1;  // where a new ORDER BY goes when there is none
};

OrderByRange FindOrderBy(QStringView sql)
{
    OrderByRange r;
    const auto tk = Significant(sql);
    if (tk.empty())
        return r;
    const auto depth = Depths(sql, tk);
    size_t end = tk.size();
    while (end > 0 && IsSym(sql, tk[end - 1], QLatin1StringView(";")))
        --end;
    if (end == 0)
        return r;
    // The main query's level: the depth of its SELECT ("(SELECT ...) ORDER BY" keeps ORDER at 0).
    size_t stop = end; // FOR UPDATE / OFFSET / FETCH at depth 0
    size_t order = std::string::npos;
    for (size_t i = 0; i < end; ++i) {
        if (depth[i] != 0 || tk[i].kind != TokenKind::Identifier)
            continue;
        if (IsWord(sql, tk[i], QLatin1StringView("ORDER")) && i + 1 < end && IsWord(sql, tk[i + 1], QLatin1StringView("BY")))
            order = i;
        else if (IsWord(sql, tk[i], QLatin1StringView("ORDER")) && i + 2 < end
                 && IsWord(sql, tk[i + 1], QLatin1StringView("SIBLINGS")) && IsWord(sql, tk[i + 2], QLatin1StringView("BY")))
            order = i;
        else if ((IsWord(sql, tk[i], QLatin1StringView("FOR")) && i + 1 < end && IsWord(sql, tk[i + 1], QLatin1StringView("UPDATE")))
                 || IsWord(sql, tk[i], QLatin1StringView("OFFSET"))
                 || (IsWord(sql, tk[i], QLatin1StringView("FETCH")) && i + 1 < end
                     && (IsWord(sql, tk[i + 1], QLatin1StringView("FIRST")) || IsWord(sql, tk[i + 1], QLatin1StringView("NEXT"))))) {
            if (order == std::string::npos || i > order) {
                stop = i;
                break;
            }
        } else if (order != std::string::npos
                   && InList(TokenText(sql, tk[i]), {"UNION", "INTERSECT", "MINUS", "EXCEPT"})) {
            order = std::string::npos; // an ORDER BY before a set operator belongs to a branch
        }
    }
    r.insertPos = tk[stop - 1].end();
    if (order == std::string::npos || order >= stop)
        return r;
    const size_t by = IsWord(sql, tk[order + 1], QLatin1StringView("BY")) ? order + 1 : order + 2;
    r.orderPos = tk[order].pos;
    r.listStart = tk[by].end();
    r.listEnd = by + 1 < stop ? tk[stop - 1].end() : r.listStart;
    return r;
}

} // namespace

QString GetOrderBy(QStringView sql)
{
    const OrderByRange r = FindOrderBy(sql);
    if (r.orderPos < 0)
        return {};
    return sql.mid(r.listStart, r.listEnd - r.listStart).trimmed().toString();
}

QString SetOrderBy(QStringView sql, const QString &orderBy)
{
    const OrderByRange r = FindOrderBy(sql);
    const QString list = orderBy.trimmed();
    if (r.orderPos >= 0) {
        if (list.isEmpty()) {
            int start = r.orderPos;
            while (start > 0 && sql[start - 1].isSpace() && sql[start - 1] != QLatin1Char('\n'))
                --start;
            return sql.left(start).toString() + sql.mid(r.listEnd).toString();
        }
        return sql.left(r.listStart).toString() + QLatin1Char(' ') + list + sql.mid(r.listEnd).toString();
    }
    if (list.isEmpty() || r.insertPos < 0)
        return sql.toString();
    return sql.left(r.insertPos).toString() + QLatin1String("\nORDER BY ") + list + sql.mid(r.insertPos).toString();
}

QString AddWhere(QStringView sql, const QString &condition)
{
    QString cond = condition.trimmed();
    if (cond.isEmpty())
        return sql.toString();
    // A line comment in the condition would swallow the closing parenthesis.
    for (const Token &t : Tokenize(cond))
        if (t.kind == TokenKind::LineComment) {
            cond += QLatin1Char('\n');
            break;
        }
    const auto tk = Significant(sql);
    const auto depth = Depths(sql, tk);
    const size_t from = MainFrom(sql, tk, depth);
    if (from == std::string::npos)
        return sql.toString();
    const int d0 = depth[from];
    size_t where = std::string::npos, end = tk.size();
    for (size_t i = from + 1; i < tk.size(); ++i) {
        if (depth[i] < d0 || IsSym(sql, tk[i], QLatin1StringView(";"))) {
            end = i;
            break;
        }
        if (depth[i] != d0 || tk[i].kind != TokenKind::Identifier)
            continue;
        if (where == std::string::npos && IsWord(sql, tk[i], QLatin1StringView("WHERE"))) {
            where = i;
            continue;
        }
        if (IsClauseEndWord(TokenText(sql, tk[i]))) {
            // "FOR" of a flashback clause is not an end; "FOR UPDATE" is.
            if (IsWord(sql, tk[i], QLatin1StringView("FOR")) && !(i + 1 < tk.size() && IsWord(sql, tk[i + 1], QLatin1StringView("UPDATE"))))
                continue;
            end = i;
            break;
        }
    }
    const int endPos = end > 0 ? tk[end - 1].end() : 0;
    if (where != std::string::npos) {
        const int condStart = tk[where].end();
        return sql.left(condStart).toString() + QLatin1String(" (") + sql.mid(condStart, endPos - condStart).trimmed().toString()
            + QLatin1String(") AND (") + cond + QLatin1Char(')') + sql.mid(endPos).toString();
    }
    return sql.left(endPos).toString() + QLatin1String(" WHERE (") + cond + QLatin1Char(')') + sql.mid(endPos).toString();
}

std::vector<SqlSelectItem> ParseSelectList(QStringView sql)
{
    std::vector<SqlSelectItem> items;
    const auto tk = Significant(sql);
    const auto depth = Depths(sql, tk);
    const size_t sel = MainSelect(sql, tk, depth);
    const size_t from = MainFrom(sql, tk, depth);
    if (sel == std::string::npos || from == std::string::npos)
        return items;
    size_t i = sel + 1;
    if (i < from && InList(TokenText(sql, tk[i]), {"DISTINCT", "UNIQUE", "ALL"}))
        ++i;
    const int d0 = depth[sel];
    while (i < from) {
        size_t j = i;
        while (j < from && !(depth[j] == d0 && IsSym(sql, tk[j], QLatin1StringView(","))))
            ++j;
        // One item: tokens [i, j).
        SqlSelectItem item;
        QStringList parts;
        QString link;
        size_t k = ReadObjectName(sql, tk, i, parts, link);
        if (k < j && IsSym(sql, tk[k], QLatin1StringView(".")) && k + 1 < j && IsSym(sql, tk[k + 1], QLatin1StringView("*")))
            return items; // T.*: the column count is unknown here
        if (i < j && IsSym(sql, tk[i], QLatin1StringView("*")))
            return items;
        if (k > i && link.isEmpty() && parts.size() <= 3) {
            size_t a = k;
            if (a < j && IsWord(sql, tk[a], QLatin1StringView("AS")))
                ++a;
            if (a == j || (a + 1 == j && IsNameToken(tk[a]))) {
                item.plainColumn = true;
                item.column = parts.back();
                if (parts.size() >= 2)
                    item.table = parts[parts.size() - 2];
                if (parts.size() == 3)
                    item.owner = parts[0];
                if (a + 1 == j)
                    item.alias = IdentifierValue(sql, tk[a]);
            }
        }
        if (!item.plainColumn && j > i && IsNameToken(tk[j - 1]) && j - 1 > i)
            item.alias = IdentifierValue(sql, tk[j - 1]);
        items.push_back(item);
        i = j + 1;
    }
    return items;
}

bool ContainsIdentifiedBy(QStringView sql)
{
    static const QRegularExpression re(QStringLiteral("\\bIDENTIFIED\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    return re.match(sql.toString()).hasMatch();
}

QString MaskSecrets(const QString &text)
{
    if (!ContainsIdentifiedBy(text))
        return text;
    static const QRegularExpression re(QStringLiteral("(\\b(?:IDENTIFIED\\s+BY|REPLACE)\\s+)(\"(?:[^\"]|\"\")*\"?|[^\\s;]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

QString QuoteName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

bool SplitObjectName(QStringView text, QString &owner, QString &name, QString &dbLink)
{
    const auto tk = Significant(text);
    QStringList parts;
    size_t i = ReadObjectName(text, tk, 0, parts, dbLink);
    if (parts.isEmpty() || parts.size() > 2 || i != tk.size())
        return false;
    name = parts.back();
    owner = parts.size() == 2 ? parts.front() : QString();
    return true;
}

} // namespace oda
