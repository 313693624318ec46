// Embedded SQL of a PL/SQL unit: its PL/SQL names turned into binds, its translation cached per
// session, SELECT INTO, DML with RETURNING INTO, SELECT FOR UPDATE, and EXECUTE IMMEDIATE.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace oda::embedded::plsql {

// ---- embedded SQL

std::shared_ptr<Translation> Interp::translate(const QString &text, Pos p)
{
    Q_UNUSED(p);
    PlsqlState &st = C.st;
    // The cache is good for one DDL generation. Any change of the number empties it whole, because
    // a translation carries what was resolved from the catalog, such as the column types.
    const qint64 gen = C.s.prop(QStringLiteral("ddl_gen")).toLongLong();
    if (gen != st.translationGen) {
        st.translations.clear();
        st.translationGen = gen;
    }
    // The same text can name different objects for another user or current schema, so both are
    // part of the key. The \x01 between the parts keeps them apart: user AB with schema C and user
    // A with schema BC give two keys.
    const QString key = C.s.user() + QLatin1Char('\x01') + C.s.schema() + QLatin1Char('\x01') + text;
    auto it = st.translations.find(key);
    if (it != st.translations.end()) {
        // A cached translation is checked again on each use, since the list of mutating tables
        // depends on the trigger running now and not on the text.
        checkMutating(*it->second);
        return it->second;
    }
    // PL/SQL reads LOB columns as their content, not as the driver's locators.
    auto t = TranslateStatement(C.s, text, false);
    if (!t->action || t->isDml) { // DML actions (triggers, MERGE) depend on nothing but the text
        // Past 500 entries the whole map is dropped instead of the oldest entry. Callers hold
        // their translation by shared pointer, so one that is still running outlives the clearing.
        if (st.translations.size() > 500)
            st.translations.clear();
        st.translations.emplace(key, t);
    }
    checkMutating(*t);
    return t;
}

// A row trigger may not read or change the table whose rows it fires for.
void Interp::checkMutating(const Translation &t)
{
    if (C.st.mutating.empty() || !C.inTrigger)
        return;
    // The search is for the physical table name in the translated SQL, while the error message
    // uses the name kept for showing. Outside a trigger the list is not looked at, even if it has
    // entries.
    for (const PlsqlState::Mutating &m : C.st.mutating)
        if (t.sql.contains(m.physical))
            Fail(C, 4091, QStringLiteral("table %1 is mutating, trigger/function may not see it").arg(m.shown));
}

namespace {

// The token that closes the parenthesis opened at token open; toks.size() when none does.
size_t ClosingParen(const QString &text, const std::vector<Token> &toks, size_t open)
{
    // The count starts at zero and the token at open raises it to one, so open must be the index
    // of the parenthesis itself. In a(b(c))d with open = 1 the depth goes 1, 2, 1, 0 and the
    // result is 6. Parentheses within tokens of another kind do not count.
    int depth = 0;
    for (size_t j = open; j < toks.size(); ++j) {
        if (toks[j].kind != TokenKind::Symbol)
            continue;
        const QStringView t = TokenText(text, toks[j]);
        if (t == QLatin1String("("))
            ++depth;
        else if (t == QLatin1String(")") && --depth == 0)
            return j;
    }
    return toks.size();
}

// The parts of the dotted name that starts at token k of an SQL text; last is its last token.
std::vector<Seg> DottedName(const QString &text, const std::vector<Token> &toks, size_t k, size_t &last)
{
    const auto isName = [&](size_t j) {
        return j < toks.size() && (toks[j].kind == TokenKind::Identifier || toks[j].kind == TokenKind::QuotedIdentifier);
    };
    std::vector<Seg> segs;
    // Names and dots alternate, hence the step of two. HR.EMP.SAL from token 0 gives three parts
    // and last = 4. A dot with no name behind it is left outside the name. The token at k is read
    // unchecked, so the caller must have seen a name there.
    for (size_t j = k;; j += 2) {
        Seg sg;
        sg.name = IdentifierValue(text, toks[j]);
        sg.sym = Sym(sg.name);
        segs.push_back(std::move(sg));
        last = j;
        if (!(j + 2 < toks.size() && toks[j + 1].kind == TokenKind::Symbol && TokenText(text, toks[j + 1]) == QLatin1String(".") && isName(j + 2)))
            break;
    }
    return segs;
}

} // namespace

// INSERT ... VALUES rec and UPDATE ... SET ROW = rec, written out: the record's fields in their
// order are the row's values (for SET ROW, of the table's columns in their order).
QString Interp::expandRecordDml(Scope &sc, const QString &text, const std::vector<Token> &toks)
{
    const auto word = [&](size_t k, QLatin1String w) {
        return k < toks.size() && toks[k].kind == TokenKind::Identifier && TokenText(text, toks[k]).compare(w, Qt::CaseInsensitive) == 0;
    };
    const auto isSym = [&](size_t k, const char *c) {
        return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(text, toks[k]) == QLatin1String(c);
    };
    const auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
    };
    const bool insert = word(0, QLatin1String("INSERT")) && word(1, QLatin1String("INTO"));
    const bool update = word(0, QLatin1String("UPDATE"));
    if (!insert && !update)
        return text;
    // Zero stands for "not found", which works because the search starts at token 1. The depth
    // keeps a VALUES or SET inside parentheses from matching, and the name required after VALUES
    // leaves an ordinary VALUES (...) list alone.
    size_t at = 0;
    int depth = 0;
    for (size_t k = 1; k < toks.size() && !at; ++k) {
        if (isSym(k, "("))
            ++depth;
        else if (isSym(k, ")"))
            --depth;
        else if (depth == 0 && insert && word(k, QLatin1String("VALUES")) && isName(k + 1))
            at = k;
        else if (depth == 0 && update && word(k, QLatin1String("SET")) && word(k + 1, QLatin1String("ROW")) && isSym(k + 2, "="))
            at = k;
    }
    if (!at)
        return text;
    // The record's first token: one past VALUES, or three past SET to step over ROW and the equals
    // sign.
    const size_t first = insert ? at + 1 : at + 3;
    if (!isName(first))
        return text;
    // The record: a dotted name, perhaps an element of a collection of records.
    size_t last = first;
    std::vector<Seg> segs = DottedName(text, toks, first, last);
    size_t used = 0;
    Slot *slot = resolveHead(sc, segs, used);
    if (!slot || slot->kind != Slot::Var)
        return text;
    RTypeP vt = FieldType(slot->type, segs, used, segs.size());
    // For an element such as recs(i) the index is not analysed, just skipped to its closing
    // parenthesis, and the type moves on to the collection's element type. Fields after the index
    // are added to segs, and before marks where they start, so that FieldType walks those parts
    // alone.
    if (vt && vt->kind == RType::Collection && isSym(last + 1, "(")) {
        const size_t j = ClosingParen(text, toks, last + 1);
        if (j >= toks.size())
            return text;
        last = j;
        vt = vt->element;
        const size_t before = segs.size();
        while (isSym(last + 1, ".") && isName(last + 2)) {
            Seg sg;
            sg.name = IdentifierValue(text, toks[last + 2]);
            sg.sym = Sym(sg.name);
            segs.push_back(std::move(sg));
            last += 2;
        }
        vt = FieldType(vt, segs, before, segs.size());
    }
    if (!vt || vt->kind != RType::Record)
        return text;
    // The record is copied as source text, index included, and put before each field name. VALUES
    // r with fields A and B becomes VALUES (r."A", r."B"), and prepare() then turns every such
    // item into a bind of its own. The quotes make the field name match exactly.
    const QString record = text.mid(toks[first].pos, toks[last].end() - toks[first].pos);
    QStringList values;
    for (const QString &f : vt->fieldNames)
        values << record + QStringLiteral(".\"") + f + QLatin1Char('"');
    QString replacement;
    if (insert) {
        replacement = QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
        // The table follows UPDATE directly: token 1 is its name, or its owner when a dot and
        // another name come next. Without an owner the name is resolved in the current schema.
        QStringList parts;
        if (isName(1))
            parts << IdentifierValue(text, toks[1]);
        if (isSym(2, ".") && isName(3))
            parts << IdentifierValue(text, toks[3]);
        ResolvedObject ro;
        if (parts.isEmpty() || !(parts.size() == 2 ? C.s.resolve(parts[0], parts[1], ro) : C.s.resolve(C.s.schema(), parts[0], ro)))
            return text; // the statement gives its own error
        QStringList sets;
        int i = 0;
        for (const ColumnInfo &ci : C.s.columns(ro.owner, ro.name)) {
            // A virtual column cannot be assigned, so it is passed over without using up a field
            // of the record.
            if (ci.virtualCol)
                continue;
            // Fields pair with columns by position, not by name. With three ordinary columns, a
            // record of two fields fails here at the third column with ORA-00947, and one of four
            // fields leaves i at 3 after the loop and fails with ORA-00913.
            if (i >= values.size())
                Fail(C, 947, QStringLiteral("not enough values"));
            sets << QLatin1Char('"') + ci.name + QStringLiteral("\" = ") + values[i++];
        }
        if (i < values.size())
            Fail(C, 913, QStringLiteral("too many values"));
        replacement = QStringLiteral("SET ") + sets.join(QStringLiteral(", "));
    }
    // For INSERT the word VALUES stays and the list goes in after it; for UPDATE the replacement
    // brings its own SET, so the cut begins at the old one. What follows the record, such as a
    // WHERE clause, is kept: UPDATE t SET ROW = r WHERE id = 1 becomes UPDATE t SET "ID" = r."ID",
    // "N" = r."N" WHERE id = 1.
    const int from = toks[at].pos + (insert ? int(toks[at].len) : 0), to = toks[last].end();
    return text.left(from) + (insert ? QStringLiteral(" ") : QString()) + replacement + text.mid(to);
}

namespace {

// An index past the end gives false, which lets callers look one or two tokens ahead without
// checking the size first.
bool IsSymAt(const QString &text, const std::vector<Token> &toks, size_t k, const char *s)
{
    return k < toks.size() && toks[k].kind == TokenKind::Symbol && TokenText(text, toks[k]) == QLatin1String(s);
}

bool IsNameAt(const std::vector<Token> &toks, size_t k)
{
    return k < toks.size() && (toks[k].kind == TokenKind::Identifier || toks[k].kind == TokenKind::QuotedIdentifier);
}

// The columns of the tables and views a statement names, as symbols.
QSet<int> StatementColumns(Session &s, const QString &text, const std::vector<Token> &toks)
{
    const auto isSym = [&](size_t k, const char *c) { return IsSymAt(text, toks, k, c); };
    const auto isName = [&](size_t k) { return IsNameAt(toks, k); };
    QSet<int> columns;

    // Every name in the text is tried, not just those after FROM or INTO, so no clause has to be
    // recognised. A name behind a dot was already looked at together with the one before it.
    for (size_t k = 0; k < toks.size(); ++k) {
        if (!isName(k) || (k > 0 && isSym(k - 1, ".")))
            continue;
        QStringList parts{IdentifierValue(text, toks[k])};
        if (isSym(k + 1, ".") && isName(k + 2))
            parts << IdentifierValue(text, toks[k + 2]);
        ResolvedObject ro;
        const bool found = parts.size() == 2 ? s.resolve(parts[0], parts[1], ro) : s.resolve(s.schema(), parts[0], ro);
        // A pair may be owner and table, or table and column. When EMP.SAL does not resolve as
        // owner EMP with object SAL, its first part is tried as an object of the current schema.
        if (!found && parts.size() == 2 && !s.resolve(s.schema(), parts[0], ro))
            continue;
        if (ro.type != QLatin1String("TABLE") && ro.type != QLatin1String("VIEW"))
            continue;
        for (const ColumnInfo &ci : s.columns(ro.owner, ro.name))
            columns.insert(Sym(ci.name));
    }
    return columns;
}

// The VALUES list of a single-table INSERT sees no columns (outside its subqueries), so a
// name there is the PL/SQL one even where the table has a column of that name.
std::vector<bool> InsertValuesTokens(const QString &text, const std::vector<Token> &toks)
{
    const auto isSym = [&](size_t k, const char *c) { return IsSymAt(text, toks, k, c); };
    const auto isName = [&](size_t k) { return IsNameAt(toks, k); };
    std::vector<bool> inValues(toks.size(), false);
    if (isName(0) && isName(1) && TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0
        && TokenText(text, toks[1]).compare(u"INTO", Qt::CaseInsensitive) == 0) {
        int depth = 0;
        for (size_t k = 2; k < toks.size(); ++k) {
            if (isSym(k, "("))
                ++depth;
            else if (isSym(k, ")"))
                --depth;
            else if (depth == 0 && toks[k].kind == TokenKind::Identifier
                     && TokenText(text, toks[k]).compare(u"VALUES", Qt::CaseInsensitive) == 0 && isSym(k + 1, "(")) {
                // d is the parenthesis depth within the list and subqueryAt the depth of the
                // outermost open subquery, or -1. In VALUES (a, f(b), (SELECT c FROM t), e) the
                // third parenthesis sets subqueryAt to 2, so c and t stay unmarked; its closing
                // resets it to -1, and e is marked like a, f and b.
                int d = 0, subqueryAt = -1;
                for (size_t j = k + 1; j < toks.size(); ++j) {
                    if (isSym(j, "(")) {
                        ++d;
                        // A subquery within a subquery must not overwrite the depth, or closing
                        // the inner one would start marking names of the outer one again.
                        if (subqueryAt < 0 && isName(j + 1)
                            && (TokenText(text, toks[j + 1]).compare(u"SELECT", Qt::CaseInsensitive) == 0
                                || TokenText(text, toks[j + 1]).compare(u"WITH", Qt::CaseInsensitive) == 0))
                            subqueryAt = d;
                    } else if (isSym(j, ")")) {
                        if (d == subqueryAt)
                            subqueryAt = -1;
                        // The end of the list ends the marking, so names in a RETURNING clause
                        // behind it still give way to columns.
                        if (--d == 0)
                            break;
                    } else if (subqueryAt < 0) {
                        inValues[j] = true;
                    }
                }
                break;
            }
        }
    }
    return inValues;
}

} // namespace

// Rewrites the statement's text so that SQL sees binds where it names PL/SQL variables, and keeps
// the expression behind each bind. The result stays in q.cache and later runs take it without
// looking at sc, so it holds expressions, which bindAll evaluates anew per run, and no values. The
// reference lives as long as the cache entry.
const Interp::Prepared &Interp::prepare(Scope &sc, const SqlText &q)
{
    if (q.cache)
        return *std::static_pointer_cast<Prepared>(q.cache);
    auto pr = std::make_shared<Prepared>();
    std::vector<Token> toks = Tokenize(q.text);
    const QString text = expandRecordDml(sc, q.text, toks);
    if (text != q.text)
        toks = Tokenize(text);
    auto isSym = [&](size_t k, const char *s) { return IsSymAt(text, toks, k, s); };
    auto isName = [&](size_t k) { return IsNameAt(toks, k); };
    // Column names of the tables the statement names win over PL/SQL names, as on the server.
    std::optional<QSet<int>> columns;
    // Resolving the names costs catalog lookups, so it waits until a PL/SQL variable is found
    // whose name might be a column's. A statement without such a name never pays for it.
    auto columnSet = [&]() -> const QSet<int> & {
        if (!columns)
            columns = StatementColumns(C.s, text, toks);
        return *columns;
    };
    const std::vector<bool> inValues = InsertValuesTokens(text, toks);
    QString out;
    // The offset in text up to which out is complete. Each replacement appends the untouched
    // stretch before it and then moves this past the replaced tokens; forgetting either would lose
    // or double text.
    int copied = 0;
    // Numbers the binds of all prefixes in one sequence. It must rise together with a push to
    // pr->binds, because preparedBind finds the expression at the number less one.
    int n = 0;
    for (size_t k = 0; k < toks.size(); ++k) {
        // A trigger's :NEW.col and :OLD.col are values of its row.
        if (C.inTrigger && toks[k].kind == TokenKind::Bind && isSym(k + 1, ".") && isName(k + 2)) {
            const QString which = IdentifierValue(text, toks[k]).toUpper();
            if (which == QLatin1String("NEW") || which == QLatin1String("OLD")) {
                auto e = std::make_unique<Expr>();
                e->kind = EK::Bind;
                e->pos = q.pos;
                e->parts = QStringList{which, IdentifierValue(text, toks[k + 2])};
                out += text.mid(copied, toks[k].pos - copied) + QStringLiteral(":PLSQL_B%1").arg(++n);
                copied = toks[k + 2].end();
                pr->binds.push_back(std::move(e));
                k += 2;
                continue;
            }
        }
        // WHERE CURRENT OF c: the row the cursor fetched last, by its ROWID.
        if (isName(k) && isName(k + 1) && isName(k + 2) && TokenText(text, toks[k]).compare(u"CURRENT", Qt::CaseInsensitive) == 0
            && TokenText(text, toks[k + 1]).compare(u"OF", Qt::CaseInsensitive) == 0) {
            // The replacement covers the three tokens from CURRENT on, so WHERE CURRENT OF c
            // becomes WHERE ROWID = :PLSQL_B1 when it holds the first bind. The ROWID is read from
            // the cursor when the statement is bound, not here. A name that is no cursor in scope
            // leaves the tokens to the tests below.
            if (Slot *cs = sc.lookup(Sym(IdentifierValue(text, toks[k + 2]))); cs && cs->kind == Slot::Cursor) {
                auto e = std::make_unique<Expr>();
                e->kind = EK::Attr;
                e->pos = q.pos;
                e->parts = QStringList{IdentifierValue(text, toks[k + 2])};
                e->attr = QStringLiteral("ROWID$");
                out += text.mid(copied, toks[k].pos - copied) + QStringLiteral("ROWID = :PLSQL_B%1").arg(++n);
                copied = toks[k + 2].end();
                pr->binds.push_back(std::move(e));
                k += 2;
                continue;
            }
        }
        // A name after a dot belongs to a dotted name whose head has been tried already. Taking
        // its parts one by one could mistake a column in t.x for a variable x.
        if (!isName(k) || (k > 0 && (isSym(k - 1, ".") || toks[k - 1].kind == TokenKind::Bind)))
            continue;
        // An unquoted reserved word is part of the SQL syntax. A quoted name with the same letters
        // is still tried as a variable.
        if (toks[k].kind == TokenKind::Identifier && toks[k].reserved)
            continue;
        size_t end = k;
        std::vector<Seg> segs = DottedName(text, toks, k, end);
        size_t used = 0;
        Slot *slot = resolveHead(sc, segs, used);
        if (!slot || slot->kind != Slot::Var)
            continue;
        // In WHERE id = id both sides are the column, even if a variable id is in scope. A head
        // that took more than one part to resolve, such as a variable qualified by its block's
        // label, is not ambiguous and skips the test, as do the marked tokens of an INSERT's
        // VALUES list.
        if (used == 1 && !inValues[k] && columnSet().contains(segs[0].sym))
            continue;
        // TABLE(collection): the elements go in as a JSON array, their kind in the bind's name.
        if (used == segs.size() && slot->type && slot->type->kind == RType::Collection && k >= 2 && isSym(k - 1, "(")
            && toks[k - 2].kind == TokenKind::Identifier && TokenText(text, toks[k - 2]).compare(u"TABLE", Qt::CaseInsensitive) == 0
            && isSym(end + 1, ")")) {
            const RTypeP el = slot->type->element;
            if (!el || el->kind != RType::Scalar)
                FailCompile(q.pos, QStringLiteral("PLS-00642: local collection types not allowed in SQL statements"));
            // N stands for numbers, D for dates and timestamps, T for the rest. The letter comes
            // before the number in the bind's name: with a collection of NUMBER as the second
            // bind, TABLE(ids) becomes TABLE(:PLSQL_KN2).
            const QChar kind = el->isNumber() ? QLatin1Char('N') : el->name == QLatin1String("DATE") || el->name.startsWith(QLatin1String("TIMESTAMP"))
                                                                     ? QLatin1Char('D')
                                                                     : QLatin1Char('T');
            ExprP e;
            try {
                e = ParseExpression(text.mid(toks[k].pos, toks[end].end() - toks[k].pos));
            } catch (const CompileError &) {
                continue;
            }
            out += text.mid(copied, toks[k].pos - copied) + QStringLiteral(":PLSQL_K%1%2").arg(kind).arg(++n);
            copied = toks[end].end();
            pr->binds.push_back(std::move(e));
            k = end;
            continue;
        }
        // The PL/SQL expression runs to the end of the dotted name, with an index in parentheses.
        size_t last = end;
        // An element such as tab(i).name goes in as one bind. Moving k to its last token
        // afterwards keeps i from becoming a bind of its own, since it is evaluated as part of the
        // expression. A missing closing parenthesis puts last at the token count, and the text
        // stays as it is.
        if (isSym(last + 1, "(") && slot->type && slot->type->kind == RType::Collection) {
            last = ClosingParen(text, toks, last + 1);
            while (isSym(last + 1, ".") && isName(last + 2))
                last += 2;
        }
        if (last >= toks.size())
            continue;
        const int from = toks[k].pos, to = toks[last].end();
        ExprP e;
        try {
            e = ParseExpression(text.mid(from, to - from));
        } catch (const CompileError &) {
            continue;
        }
        // An INTERVAL variable goes in as its text, read back by SQL as an interval of its kind.
        const RTypeP vt = last == end ? FieldType(slot->type, segs, used, segs.size()) : RTypeP();
        if (last == end && vt && vt->kind == RType::Scalar && vt->name.startsWith(QLatin1String("INTERVAL"))) {
            out += text.mid(copied, from - copied)
                + QStringLiteral("%1(:PLSQL_I%2)").arg(vt->name.contains(QLatin1String("YEAR")) ? QStringLiteral("TO_YMINTERVAL") : QStringLiteral("TO_DSINTERVAL")).arg(++n);
            copied = to;
            pr->binds.push_back(std::move(e));
            k = last;
            continue;
        }
        out += text.mid(copied, from - copied) + QStringLiteral(":PLSQL_B%1").arg(++n);
        copied = to;
        pr->binds.push_back(std::move(e));
        k = last;
    }
    out += text.mid(copied);
    if (!q.returningInto.empty())
        returningClause(q, text, toks, *pr, out);
    pr->text = out;
    // Stored as the last step: an error thrown earlier leaves the cache empty, and the next run
    // prepares the statement from the start.
    q.cache = pr;
    return *pr;
}

// RETURNING ... INTO: the targets as :PLSQL_Rn binds, and with a DML on a named table the row's
// ROWID too, so that a LOB target gets a locator of the row.
void Interp::returningClause(const SqlText &q, const QString &text, const std::vector<Token> &toks, Prepared &pr, QString &out)
{
    auto isSym = [&](size_t k, const char *s) { return IsSymAt(text, toks, k, s); };
    auto isName = [&](size_t k) { return IsNameAt(toks, k); };
    QStringList r;
    for (size_t k = 0; k < q.returningInto.size(); ++k)
        r << QStringLiteral(":PLSQL_R%1").arg(k + 1);
    // The row's ROWID comes along, so that a LOB target gets a locator of the row.
    size_t k = 0;
    if (isName(0) && isName(1) && (TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0
                                   || TokenText(text, toks[0]).compare(u"UPDATE", Qt::CaseInsensitive) == 0)) {
        // The table stands after INSERT INTO, thus at token 2, or straight after UPDATE at token
        // 1. DELETE does not come here, so its RETURNING gets no ROWID and its LOB targets get no
        // locators.
        k = TokenText(text, toks[0]).compare(u"INSERT", Qt::CaseInsensitive) == 0 ? 2 : 1;
        if (isName(k)) {
            pr.target = TokenText(text, toks[k]).toString();
            if (isSym(k + 1, ".") && isName(k + 2))
                pr.target += QLatin1Char('.') + TokenText(text, toks[k + 2]).toString();
        }
        for (size_t j = 0; j < toks.size(); ++j) {
            if (toks[j].kind == TokenKind::Identifier && TokenText(text, toks[j]).compare(u"RETURNING", Qt::CaseInsensitive) == 0) {
                for (size_t c = j + 1; c < toks.size(); c += 2) {
                    // One entry per returned column, as long as single tokens alternate with
                    // commas. RETURNING a + b, c stops after a, and the count of one against two
                    // targets then turns the ROWID off. A column that is not a plain name leaves
                    // an empty entry to keep the positions.
                    pr.returningCols << (isName(c) ? TokenText(text, toks[c]).toString() : QString());
                    if (!isSym(c + 1, ","))
                        break;
                }
                break;
            }
        }
        if (!pr.target.isEmpty() && pr.returningCols.size() == int(q.returningInto.size())) {
            // ROWID goes behind the columns of the statement, and its bind behind the other
            // targets; assignReturning relies on it being the last value of the row. RETURNING id,
            // doc ends as RETURNING id, doc, ROWID INTO :PLSQL_R1, :PLSQL_R2, :PLSQL_RID.
            out += QStringLiteral(", ROWID");
            r << QStringLiteral(":PLSQL_RID");
            pr.rowidReturned = true;
        }
    }
    out += QStringLiteral(" INTO ") + r.join(QStringLiteral(", "));
    pr.returning = int(q.returningInto.size());
}

namespace {

// A collection's elements, in their order, as a JSON array of texts (dates as SQL keeps them).
QVariant CollectionJson(Ctx &c, const QVariant &v, bool dates)
{
    if (!IsCollection(v))
        FailCompile({c.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
    const CollectionP col = v.value<CollectionP>();
    if (!col->initialized)
        Fail(c, 6531, QStringLiteral("Reference to uninitialized collection"));
    QStringList items;
    const auto add = [&](const QVariant &x) {
        // A NULL element keeps its place in the array. Numbers are written as texts too, which
        // keeps their digits exact: the elements 1, NULL and 3 give "1", null and "3".
        if (IsNull(x)) {
            items << QStringLiteral("null");
            return;
        }
        const QString t = dates ? DateText(ToDate(c, x).toDateTime()) : IsNum(x) ? PlainNumberText(x) : ToText(c, x);
        items << JsonString(t);
    };
    // The maps run in ascending key order, so elements at keys 1 and 5 become two neighbours and
    // the gap is not seen. Elements stand under integer or under string keys, and going through
    // both maps covers either sort.
    for (const auto &[key, x] : col->items)
        add(x);
    for (const auto &[key, x] : col->sitems)
        add(x);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// The value of a bind prepare() put into the statement, as SQL reads it: PLSQL_Bn a PL/SQL
// expression, PLSQL_In an interval variable as its text, PLSQL_K<kind>n a collection as JSON.
// False for another name.
bool Interp::preparedBind(Scope &sc, const QString &name, const std::vector<ExprP> &binds, QVariant &v)
{
    const bool collection = name.startsWith(QLatin1String("PLSQL_K"));
    if (!collection && !name.startsWith(QLatin1String("PLSQL_B")) && !name.startsWith(QLatin1String("PLSQL_I")))
        return false;
    // The number follows a prefix of seven characters, or eight with the collection's kind letter:
    // PLSQL_B3 gives index 2 and PLSQL_KD12 gives index 11. A name without a number converts to 0,
    // thus index -1, and is refused below.
    const int k = name.mid(collection ? 8 : 7).toInt() - 1;
    if (k < 0 || k >= int(binds.size()))
        Fail(C, 1008, QStringLiteral("not all variables bound"));
    // The expression is evaluated at this moment, so a statement in a loop sees the current values
    // of its variables.
    v = eval(sc, *binds[size_t(k)]);
    if (collection)
        v = CollectionJson(C, v, name.at(7) == QLatin1Char('D'));
    else if (IsInterval(v) && name.startsWith(QLatin1String("PLSQL_I")))
        v = IntervalFullText(v.value<Interval>());
    return true;
}

// Fills the statement's parameters in the order of t.binds. Values are first collected and then
// bound, so an expression that fails leaves no half-bound statement. positional carries the USING
// values of dynamic SQL; without it, names that prepare() did not make are looked up among the
// host's binds.
void Interp::bindAll(Scope &sc, sqlite3_stmt *st, const Translation &t, const std::vector<ExprP> &binds,
                     const std::vector<QVariant> *positional)
{
    std::vector<QVariant> vals;
    vals.reserve(size_t(t.binds.size()));
    for (int i = 0; i < t.binds.size(); ++i) {
        const QString &b = t.binds[i];
        QVariant v;
        if (preparedBind(sc, b, binds, v)) {
        } else if (positional && b.startsWith(QLatin1String("PLSQL_A"))) {
            // The number in the name picks the value, so PLSQL_A2 takes the second one wherever it
            // stands in the statement. Other names take the value at their own position.
            v = positional->at(size_t(b.mid(7).toInt() - 1));
        } else if (positional) {
            if (i >= int(positional->size()))
                Fail(C, 1008, QStringLiteral("not all variables bound"));
            v = positional->at(size_t(i));
        } else {
            v = findBind(b, {})->value;
        }
        // These have no SQL form. A collection given through TABLE() passes, because preparedBind
        // has made it a JSON text by now.
        if (v.typeId() == QMetaType::Bool || IsRecord(v) || IsCollection(v))
            FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00382: expression is of wrong type"));
        if (IsLob(v)) // a locator goes into SQL as its content
            v = lobRead(*v.value<LobP>());
        if (IsInterval(v)) // as SQL keeps it: months or nanoseconds
            v = qlonglong(v.value<Interval>().v);
        vals.push_back(std::move(v));
    }
    for (size_t i = 0; i < vals.size(); ++i)
        BindValue(st, int(i + 1), vals[i]);
}

// Reads a result column as the PL/SQL value of its translated type, since SQLite itself knows no
// dates or intervals. Columns beyond the known types count as Unknown and keep the value as
// SqlValue gives it.
QVariant Interp::columnValue(sqlite3_stmt *st, int i, const Translation &t)
{
    const OraType ty = size_t(i) < t.columnTypes.size() ? t.columnTypes[size_t(i)] : OraType::Unknown;
    QVariant v = SqlValue(st, i, ty == OraType::BinaryDouble || ty == OraType::BinaryFloat);
    // The test for an integer lets a NULL interval through unchanged, and in the same way a date
    // column is converted below only when it holds a text that parses.
    if ((ty == OraType::IntervalDS || ty == OraType::IntervalYM) && v.typeId() == QMetaType::LongLong)
        return IntervalValue(ty == OraType::IntervalYM, v.toLongLong());
    if (v.typeId() == QMetaType::QString && size_t(i) < t.columnTypes.size()
        && (t.columnTypes[size_t(i)] == OraType::Date || t.columnTypes[size_t(i)] == OraType::Timestamp)) {
        QDateTime dt;
        const QByteArray b = v.toString().toUtf8();
        if (ParseWallText(b.constData(), int(b.size()), dt))
            v = dt;
    }
    return v;
}

void Interp::ensureSavepoint()
{
    if (C.inQuery)
        Fail(C, 14551, QStringLiteral("cannot perform a DML operation inside a query"));
    if (C.inTrigger) {
        // In a trigger the savepoint belongs to the statement that fired it and is opened through
        // its callback, so the call's own savepoint is not touched.
        if (C.openStatementSavepoint)
            (*C.openStatementSavepoint)();
        return;
    }
    // The flag alone is not enough: once the transaction has ended, the savepoint is gone with it,
    // and a new one has to be set before the next write.
    if (C.savepointSet && C.s.inTransaction()) {
        C.s.ensureInflated(true);
        return;
    }
    C.s.savepoint(kCallSavepoint);
    C.savepointSet = true;
}

// A statement the translator runs as an action (DML that fires triggers, MERGE, DDL, COMMIT):
// SQL%ROWCOUNT and SQL%FOUND from the rows it did.
void Interp::runAction(const Translation &t, std::vector<BindParam> &params)
{
    if (t.isDml)
        ensureSavepoint();
    // Reset first, so that an action that counts no rows ends with SQL%ROWCOUNT 0 and SQL%FOUND
    // false instead of the numbers of an earlier statement.
    C.s.actionRows = 0;
    t.action(C.s, params);
    C.sqlRowcount = C.s.actionRows;
    C.sqlFound = C.sqlRowcount > 0;
}

void Interp::execSql(Scope &sc, const SqlText &q, Pos p)
{
    const Prepared &pr = prepare(sc, q);
    // Held by shared pointer for the whole run: code called by the statement may clear the
    // translation cache meanwhile.
    const std::shared_ptr<Translation> t = translate(pr.text, p);
    if (t->kind == StatementKind::Select) {
        if (q.into.empty())
            FailCompile(q.pos, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        selectInto(sc, *t, pr.binds, q.into, q.bulk, nullptr, p);
        return;
    }
    if (C.inQuery && t->kind == StatementKind::Transaction)
        Fail(C, 14552, QStringLiteral("cannot perform a DDL, commit or rollback inside a query or DML"));
    if (C.inTrigger && t->kind == StatementKind::Transaction) {
        // ROLLBACK and SAVEPOINT are named in the message as written; every other transaction
        // statement is reported as COMMIT.
        const QString verb = q.verb.toUpper();
        Fail(C, 4092, verb == QLatin1String("SAVEPOINT") ? QStringLiteral("cannot SET SAVEPOINT in a trigger")
                          : QStringLiteral("cannot %1 in a trigger").arg(verb == QLatin1String("ROLLBACK") ? verb : QStringLiteral("COMMIT")));
    }
    if (t->action) {
        std::vector<BindParam> params;
        std::vector<QVariant> vals;
        for (const QString &b : t->binds) {
            BindParam bp;
            bp.name = b;
            if (!preparedBind(sc, b, pr.binds, bp.value))
                bp.value = findBind(b, p)->value;
            if (IsInterval(bp.value)) // as SQL keeps it: months or nanoseconds
                bp.value = qlonglong(bp.value.value<Interval>().v);
            params.push_back(bp);
        }
        // DML run row by row (triggers, views) hands its RETURNING values back as out binds.
        for (const QString &r : t->returningInto) {
            BindParam bp;
            bp.name = r;
            bp.direction = ParamDirection::Out;
            params.push_back(bp);
        }
        runAction(*t, params);
        if (t->kind == StatementKind::Transaction)
            C.savepointSet = false;
        if (!q.returningInto.empty() && !t->returningInto.isEmpty()) {
            std::vector<std::vector<QVariant>> rows;
            // With no row touched, rows stays empty and assignReturning sets the single targets to
            // NULL, instead of taking the unset out binds for a row.
            if (C.sqlRowcount > 0) {
                rows.emplace_back();
                for (size_t k = params.size() - size_t(t->returningInto.size()); k < params.size(); ++k)
                    rows.back().push_back(params[k].value);
            }
            m_dml = &pr;
            const auto clear = qScopeGuard([this] { m_dml = nullptr; });
            assignReturning(sc, q.returningInto, q.returningBulk, rows);
        }
        return;
    }
    // Tells assignReturning the table and columns a LOB locator needs. The guard clears it on
    // errors too, so that a later statement cannot meet the data of this one.
    m_dml = &pr;
    const auto clear = qScopeGuard([this] { m_dml = nullptr; });
    runDml(sc, *t, pr.binds, q.returningInto, q.returningBulk, nullptr);
}

// Runs plain DML to its end and collects what RETURNING gives. The loop repeats the statement
// after a wait for another transaction's lock; the bindings survive sqlite3_reset, so they are
// made once, before it.
void Interp::runDml(Scope &sc, const Translation &t, const std::vector<ExprP> &binds,
                    const std::vector<ExprP> &returningInto, bool bulk, const std::vector<QVariant> *positional)
{
    ensureSavepoint();
    sqlite3_stmt *st = prepared(t.sql, t.sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, t, binds, positional);
    WalkStore walkStore;
    const Session::WalkScope walks(C.s, &walkStore);
    std::vector<std::vector<QVariant>> rows;
    for (;;) {
        // The attempt starts from a clean state: ROWNUM counts from the beginning, and rows
        // returned before a lock conflict are dropped, or they would be assigned twice.
        C.s.rownumCounter = 0;
        rows.clear();
        // Remembered so that the retry can put the sequences back; without it a repeated INSERT
        // would use up the sequence values of the failed attempt as well.
        const auto sequences = C.s.sequenceState();
        C.s.lockConflict.clear();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row.push_back(SqlValue(st, i, false));
            rows.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE)
            break;
        sqlite3_reset(st);
        try {
            ThrowMapped(C.s, rc, t.sql, t.sql);
        } catch (const EOraError &e) {
            // A lock of another transaction: wait for it and run the statement again, with the
            // values bound (nothing of it stayed). Inside a trigger the outer statement does so.
            if (e.ErrorCode() != 54 || C.s.lockConflict.isEmpty() || C.inTrigger)
                throw;
            const QString table = std::exchange(C.s.lockConflict, QString());
            C.s.setSequenceState(sequences);
            C.s.waitForLock(table, false);
            C.s.ensureInflated(true);
            walkStore.clear();
        }
    }
    // Read before the RETURNING targets are assigned, because evaluating a target may run other
    // SQL and change the connection's count.
    C.sqlRowcount = sqlite3_changes64(C.s.db());
    C.sqlFound = C.sqlRowcount > 0;
    if (returningInto.empty())
        return;
    assignReturning(sc, returningInto, bulk, rows);
}

void Interp::assignReturning(Scope &sc, const std::vector<ExprP> &returningInto, bool bulk, std::vector<std::vector<QVariant>> &rows)
{
    if (bulk) {
        // Target k collects column k of all rows. A ROWID added at the end of the row is not
        // touched here, as k stays below the number of targets.
        for (size_t k = 0; k < returningInto.size(); ++k) {
            const LRef r = lvalue(sc, *returningInto[k]);
            if (r.isBind || !IsCollection(*r.v))
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
            auto col = r.v->value<CollectionP>();
            // With appendReturning set, an initialized collection keeps its elements and the new
            // ones follow its highest key: with keys 1 to 3 present, two rows go to 4 and 5.
            // Otherwise it is emptied, the base is 0 and the keys start at 1.
            if (!C.appendReturning || !col->initialized)
                col->items.clear();
            col->initialized = true;
            const qint64 base = col->items.empty() ? 0 : col->items.rbegin()->first;
            for (size_t i = 0; i < rows.size(); ++i)
                col->items[base + qint64(i + 1)] = Coerce(C, rows[i].at(k), col->type ? col->type->element : RTypeP());
        }
        return;
    }
    if (rows.size() > 1)
        Fail(C, 1422);
    if (rows.empty()) {
        for (const ExprP &e : returningInto)
            assign(lvalue(sc, *e), QVariant());
        return;
    }
    const Prepared *pr = m_dml;
    // The ROWID has no target of its own, so it is taken off the row before the other values are
    // handed out.
    if (pr && pr->rowidReturned && !rows[0].empty()) {
        const QVariant rowid = rows[0].back();
        rows[0].pop_back();
        for (size_t k = 0; k < returningInto.size() && k < rows[0].size(); ++k) {
            const LRef r = lvalue(sc, *returningInto[k]);
            if (!r.isBind && r.type && r.type->kind == RType::Scalar
                && (r.type->name == QLatin1String("BLOB") || r.type->name == QLatin1String("CLOB") || r.type->name == QLatin1String("NCLOB"))) {
                // The variable gets a locator of the row instead of the returned content, so that
                // later DBMS_LOB writes reach the table. Its column is found by position in the
                // RETURNING list.
                auto lob = std::make_shared<LobRef>();
                lob->table = pr->target;
                lob->column = pr->returningCols.value(int(k));
                lob->rowid = rowid;
                lob->blob = r.type->name == QLatin1String("BLOB");
                *r.v = QVariant::fromValue(lob);
            } else {
                assign(r, rows[0][k]);
            }
        }
        return;
    }
    intoTargets(sc, returningInto, rows[0]);
}

void Interp::lockForUpdate(const Translation &t, const std::function<void(sqlite3_stmt *)> &bind)
{
    if (!t.forUpdate || C.inQuery)
        return;
    // Repeats until the rows are locked. ORA-00054 with a known table means another transaction
    // holds them, so it waits and tries again, with NOWAIT passed on to the wait. Without a known
    // table, or inside a trigger, the error goes to the caller.
    for (;;) {
        C.s.lockConflict.clear();
        try {
            C.s.lockForUpdate(t, bind);
            return;
        } catch (const EOraError &e) {
            if (e.ErrorCode() != 54 || C.s.lockConflict.isEmpty() || C.inTrigger)
                throw;
            C.s.waitForLock(std::exchange(C.s.lockConflict, QString()), t.nowait);
        }
    }
}

void Interp::selectInto(Scope &sc, const Translation &t, const std::vector<ExprP> &binds, const std::vector<ExprP> &into,
                        bool bulk, const std::vector<QVariant> *positional, Pos p)
{
    Q_UNUSED(p);
    // The rows are locked before the query runs, so after a wait it reads what the other
    // transaction left. The callback gives the locking statement the same values as the query.
    lockForUpdate(t, [&](sqlite3_stmt *lock) { bindAll(sc, lock, t, binds, positional); });
    sqlite3_stmt *st = prepared(t.sql, t.sql);
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, t, binds, positional);
    C.s.rownumCounter = 0;
    WalkStore walkStore;
    const Session::WalkScope walks(C.s, &walkStore);
    std::vector<std::vector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.push_back(columnValue(st, i, t));
        rows.push_back(std::move(row));
        // A second row is enough to know that ORA-01422 is due, so the rest is not fetched. The
        // loop then ends with rc at SQLITE_ROW, which is why the error test below accepts it.
        if (!bulk && rows.size() > 1)
            break;
        if (rows.size() % 1024 == 0)
            checkBreak();
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        ThrowMapped(C.s, rc, t.sql, t.sql);
    // Reset before the targets are assigned, so that code run by an assignment does not find this
    // statement still in the middle of its rows. The guard's second reset does no harm.
    sqlite3_reset(st);
    C.sqlRowcount = qint64(rows.size());
    C.sqlFound = rows.empty() ? 0 : 1;
    if (bulk) {
        for (size_t k = 0; k < into.size(); ++k) {
            const LRef r = lvalue(sc, *into[k]);
            if (r.isBind || !IsCollection(*r.v))
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list"));
            auto col = r.v->value<CollectionP>();
            // BULK COLLECT replaces the old contents, and a query without rows leaves an empty,
            // initialized collection and raises no ORA-01403.
            col->items.clear();
            col->sitems.clear();
            col->initialized = true;
            const RTypeP et = col->type ? col->type->element : RTypeP();
            for (size_t i = 0; i < rows.size(); ++i) {
                // A single collection of records takes the whole row as one element; otherwise
                // target k takes column k. So the row (7, X) becomes one record in recs, or 7 in
                // ids and X in names.
                const QVariant v = into.size() == 1 && et && et->kind == RType::Record ? rowRecord(et, rows[i]) : rows[i].at(k);
                col->items[qint64(i + 1)] = Coerce(C, v, et);
            }
        }
        return;
    }
    if (rows.empty())
        Fail(C, 1403);
    if (rows.size() > 1) {
        // On too many rows SQL%ROWCOUNT reports 1, not the two rows fetched to find it out.
        C.sqlRowcount = 1;
        Fail(C, 1422);
    }
    intoTargets(sc, into, rows[0]);
}

void Interp::intoTargets(Scope &sc, const std::vector<ExprP> &into, const std::vector<QVariant> &row)
{
    // A lone record variable takes the whole row, a field per column. A lone scalar falls through
    // to the count check below and needs a row of one column.
    if (into.size() == 1) {
        const LRef r = lvalue(sc, *into[0]);
        if (!r.isBind && r.type && r.type->kind == RType::Record) {
            if (r.type->fieldTypes.size() != row.size())
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00494: coercion into rowtype mismatch"));
            assign(r, rowRecord(r.type, row));
            return;
        }
    }
    if (into.size() != row.size())
        FailCompile({C.frame().line, 1}, into.size() < row.size() ? QStringLiteral("PLS-00497: too many values in the INTO list")
                                                                  : QStringLiteral("PLS-00497: not enough values in the INTO list"));
    // Targets are set from left to right, so when a conversion fails, those before it already have
    // their new values.
    for (size_t k = 0; k < into.size(); ++k)
        assign(lvalue(sc, *into[k]), row[k]);
}

QVariant Interp::rowRecord(const RTypeP &t, std::vector<QVariant> row)
{
    auto r = std::make_shared<Record>();
    r->type = t;
    // The record's type sets the number of values: missing ones become NULL, and each is coerced
    // to its field's type, which can raise a conversion error.
    for (size_t i = 0; i < t->fieldTypes.size(); ++i)
        r->vals.push_back(Coerce(C, i < row.size() ? row[i] : QVariant(), t->fieldTypes[i]));
    return QVariant::fromValue(r);
}

void Interp::execImmediate(Scope &sc, const Stmt &st)
{
    QString text = ToText(C, eval(sc, *st.value)).trimmed();
    if (text.isEmpty())
        Fail(C, 900, QStringLiteral("invalid SQL statement"));
    std::vector<QVariant> vals;
    std::vector<size_t> outIdx;
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        // Mode 1 is OUT and starts as NULL, 2 is IN OUT and reads the target's present value from
        // the host bind or variable, and 0 is IN and evaluates an expression. Modes other than 0
        // are remembered for copying back.
        const int mode = st.usingModes[k];
        vals.push_back(mode == 1 ? QVariant() : mode == 2 ? (lvalue(sc, *st.usingArgs[k]).isBind ? lvalue(sc, *st.usingArgs[k]).bind->value
                                                                                                  : *lvalue(sc, *st.usingArgs[k]).v)
                                                          : eval(sc, *st.usingArgs[k]));
        if (mode)
            outIdx.push_back(k);
    }
    const QString head = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    if (head == QLatin1String("BEGIN") || head == QLatin1String("DECLARE")) {
        const auto u = ParseUnit(text, QStringLiteral("BLOCK"));
        if (!u->errors.empty()) {
            const CompileError &ce = u->errors.front();
            Fail(C, 6550, QStringLiteral("line %1, column %2:\n%3").arg(ce.line).arg(ce.col).arg(ce.text));
        }
        // The placeholders take the USING values by position.
        std::vector<BindParam> params;
        QStringList seen;
        for (const Token &tk : Tokenize(text)) {
            if (tk.kind != TokenKind::Bind)
                continue;
            const QString nm = IdentifierValue(text, tk);
            // In a block a repeated placeholder counts once, so BEGIN p(:a, :b, :a); END; takes
            // two USING values. Placeholders beyond the given values fail with ORA-01008 after the
            // loop.
            if (seen.contains(nm, Qt::CaseInsensitive))
                continue;
            seen << nm;
            BindParam b;
            b.name = nm;
            b.value = params.size() < vals.size() ? vals[params.size()] : QVariant();
            params.push_back(b);
        }
        if (params.size() > vals.size())
            Fail(C, 1008, QStringLiteral("not all variables bound"));
        // While the block runs, its placeholders are looked up in params instead of the caller's
        // binds. Both ways out restore the pointer, which would otherwise point at a dead local.
        std::vector<BindParam> *saved = C.binds;
        C.binds = &params;
        Frame fr;
        fr.line = 1;
        C.frames.push_back(fr);
        // The scope has no parent, so a dynamic block sees none of the caller's local variables
        // and gets values through USING alone.
        Scope global;
        try {
            execBlock(global, *u->block);
        } catch (PErr &e) {
            C.frames.pop_back();
            C.binds = saved;
            // The block's frame is off the stack by now, so the line added is that of the EXECUTE
            // IMMEDIATE in the calling unit.
            if (!e.fatal)
                e.trace << TraceLine(C.frame());
            throw;
        }
        C.frames.pop_back();
        C.binds = saved;
        // Copied back after the block has succeeded; if it raises an error, the OUT targets keep
        // their old values. Argument k belongs to the k-th distinct placeholder.
        for (size_t k : outIdx)
            if (k < params.size())
                assign(lvalue(sc, *st.usingArgs[k]), params[k].value);
        return;
    }
    // A stored unit's text ends with the semicolon of its END; any other statement has none.
    static const QRegularExpression unit(QStringLiteral("^CREATE\\s+(OR\\s+REPLACE\\s+)?((NON)?EDITIONABLE\\s+)?"
                                                        "(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (text.endsWith(QLatin1Char(';')) && !unit.match(text).hasMatch())
        Fail(C, 911, QStringLiteral("invalid character"));
    // The text goes to the translator without prepare(), so names in it are SQL names even where a
    // local variable is called the same.
    const std::shared_ptr<Translation> t = translate(text, st.pos);
    if (t->kind == StatementKind::Select) {
        if (st.into.empty()) {
            // A query without INTO is parsed and not run.
            C.sqlRowcount = 0;
            return;
        }
        selectInto(sc, *t, {}, st.into, st.bulk, &vals, st.pos);
        return;
    }
    if (t->action) {
        std::vector<BindParam> params;
        for (int i = 0; i < t->binds.size(); ++i) {
            BindParam b;
            b.name = t->binds[i];
            b.value = size_t(i) < vals.size() ? vals[size_t(i)] : QVariant();
            params.push_back(b);
        }
        runAction(*t, params);
        // The call's savepoint counts as set only while its transaction is still open, so after a
        // statement that ended it the next DML sets a new one.
        if (t->kind != StatementKind::Select)
            C.savepointSet = C.savepointSet && C.s.inTransaction() && t->kind != StatementKind::Transaction;
        return;
    }
    // RETURNING INTO of dynamic DML: its out binds are the OUT arguments, in order.
    std::vector<QVariant> inVals;
    std::vector<const Expr *> retTargets;
    // OUT arguments are taken out of the positional values, so the ones behind them move up: USING
    // a, OUT b, c binds a and c as first and second, and b receives the first returned column.
    for (size_t k = 0; k < st.usingArgs.size(); ++k) {
        if (st.usingModes[k] == 1)
            retTargets.push_back(st.usingArgs[k].get());
        else
            inVals.push_back(vals[k]);
    }
    ensureSavepoint();
    sqlite3_stmt *q = prepared(t->sql, text);
    const auto reset = qScopeGuard([q] { sqlite3_reset(q); });
    bindAll(sc, q, *t, {}, &inVals);
    int rc;
    std::vector<QVariant> first;
    // Just the first returned row is kept, but the statement is stepped to its end so that it
    // completes and a late error still shows.
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        if (first.empty())
            for (int i = 0; i < sqlite3_column_count(q); ++i)
                first.push_back(SqlValue(q, i, false));
    if (rc != SQLITE_DONE)
        ThrowMapped(C.s, rc, t->sql, text);
    C.sqlRowcount = sqlite3_changes64(C.s.db());
    C.sqlFound = C.sqlRowcount > 0;
    // When no row was returned, the targets become NULL.
    for (size_t k = 0; k < retTargets.size(); ++k)
        assign(lvalue(sc, *retTargets[k]), k < first.size() ? first[k] : QVariant());
}

} // namespace oda::embedded::plsql
