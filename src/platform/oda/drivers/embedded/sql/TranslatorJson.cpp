// The SQL/JSON functions: JSON_VALUE, JSON_QUERY, JSON_EXISTS, JSON_OBJECT, JSON_ARRAY and their
// ON ERROR, ON EMPTY, ON NULL and RETURNING clauses.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

#include <QRegularExpression>

namespace oda::embedded::translator {

// A path literal of the kind SQLite's JSON functions read ($, .key, ."key", [n]) as SQL.
QString Translator::jsonPath()
{
    // The path is checked here and pasted into the SQL as a constant, so it must be known at
    // translation time; a bind or a column raises 40454.
    if (cur().kind != TokenKind::String)
        fail(40454, QStringLiteral("path expression not a literal"), curPos());
    // Taken before next(), so that the path errors point at the literal and not at the token after
    // it.
    const int pos = curPos();
    const QString path = StringValue(text(), cur());
    next();
    // Two patterns sort the paths: the first takes what SQLite can run, the second also knows
    // wildcards, filters, any bracket content and "..". So '$.a[0]' passes, '$.a[*]' fails the
    // first but matches the second and gives 3001, and 'a.b', without its $, matches neither and
    // gives 40597.
    static const QRegularExpression simple(QStringLiteral(R"(^\$(\s*(\.\s*([A-Za-z_][A-Za-z0-9_$]*|"[^"]*")|\[\s*\d+\s*\]))*$)"));
    static const QRegularExpression syntax(QStringLiteral(R"(^\$(\s*(\.\s*([A-Za-z_][A-Za-z0-9_$]*|"[^"]*"|\*)|\[[^\]]*\]|\?\(.*\)|\.\.))*$)"));
    if (!simple.match(path).hasMatch()) {
        if (syntax.match(path).hasMatch())
            fail(3001, QStringLiteral("unimplemented feature"), pos);
        fail(40597, QStringLiteral("JSON path expression syntax error ('%1')").arg(path), pos);
    }
    QString p = path;
    // Drops whitespace outside double quotes only: the lookahead wants an even number of quotes up
    // to the end. In '$ . "a b"' the first two spaces have two quotes after them and go; the one
    // inside the key has one quote after it and stays.
    p.remove(QRegularExpression(QStringLiteral(R"(\s+(?=(?:[^"]*"[^"]*")*[^"]*$))")));
    return QuoteLiteral(p);
}

// A value as JSON_OBJECT and JSON_ARRAY write it: a NUMBER as a JSON number with every digit,
// a date in ISO form, FORMAT JSON text as JSON.
QString Translator::jsonArgument(Scope *sc)
{
    const Ex v = parseExpr(sc);
    // json() marks the text as JSON, so that SQLite's aggregates nest it instead of quoting it as
    // a string.
    if (acceptW("FORMAT")) {
        expectW("JSON");
        return QStringLiteral("json(") + v.sql + QLatin1Char(')');
    }
    if (v.type == OraType::Number || v.type == OraType::BinaryDouble || v.type == OraType::BinaryFloat)
        return QStringLiteral("ora_json_number(") + v.sql + QLatin1Char(')');
    if (IsDateType(v.type))
        return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', ") + v.sql + QLatin1Char(')');
    return v.sql;
}

// [NULL | ABSENT] ON NULL; true for ABSENT.
bool Translator::jsonOnNull(bool absent)
{
    // All three words are checked before one is consumed, so a NULL that starts something else is
    // left alone. Without the clause the caller's default comes back.
    if ((atW("NULL") || atW("ABSENT")) && atW("ON", 1) && atW("NULL", 2)) {
        absent = atW("ABSENT");
        next();
        next();
        next();
    }
    return absent;
}

// Reads the clauses in a fixed order and only checks them: nothing is returned, so the SQL is the
// same whichever of the three text types is named.
void Translator::jsonReturning()
{
    if (acceptW("RETURNING")) {
        const QString t = parseTypeName();
        if (t != QLatin1String("VARCHAR2") && t != QLatin1String("CLOB") && t != QLatin1String("VARCHAR"))
            fail(40449, QStringLiteral("invalid data type for return value"), curPos());
    }
    acceptW("STRICT");
    if (atW("WITH") && atW("UNIQUE", 1)) {
        next();
        next();
        expectW("KEYS");
    }
}

// Reads handlers in a loop, in whatever order they come, until the next words start none; a
// repeated clause overwrites the earlier one. A clause that is absent leaves the field of on as
// the caller set it up.
void Translator::jsonOnClauses(Scope *sc, JsonOn &on, const char *fn)
{
    for (;;) {
        QString value;
        bool raise = false;
        // NULL, ERROR and EMPTY count as handlers only with ON right behind them; DEFAULT needs no
        // such look ahead.
        if (atW("NULL") && atW("ON", 1)) {
            next();
            value = QStringLiteral("NULL");
        } else if (atW("ERROR") && atW("ON", 1)) {
            next();
            raise = true;
        } else if (acceptW("DEFAULT")) {
            value = parseAdd(sc).sql;
        } else if (atW("EMPTY") && atW("ON", 1)) {
            next();
            value = QStringLiteral("NULL");
        } else {
            return;
        }
        expectW("ON");
        if (acceptW("ERROR")) {
            on.error = raise ? QStringLiteral("ora_raise(40441, 'JSON syntax error')") : value;
            // Kept apart from the SQL text because JSON_VALUE replaces the general error 40441
            // with 40456 when the path leads to an object or an array.
            on.raises = raise;
        } else {
            expectW("EMPTY");
            on.empty = raise ? QStringLiteral("ora_raise(40462, '%1 evaluated to no value')").arg(QLatin1String(fn)) : value;
        }
    }
}

// Translates a call whose name the caller has already read, starting at its opening parenthesis.
// For a name not handled here it returns nullopt before consuming a token, so the caller can go on
// from the same place.
std::optional<Ex> Translator::parseJsonFunction(Scope *sc, const QString &fn, int pos)
{
    Ex e;
    e.type = OraType::Varchar2;
    if (fn == QLatin1String("JSON_VALUE") || fn == QLatin1String("JSON_QUERY") || fn == QLatin1String("JSON_EXISTS")) {
        expectS("(");
        const Ex j = parseExpr(sc);
        if (acceptW("FORMAT"))
            expectW("JSON");
        expectS(",");
        const QString path = jsonPath();
        // The templates below repeat this SQL several times, so the input expression stands, and
        // may be evaluated, more than once in the result.
        const QString J = j.sql;
        JsonOn on;
        if (fn == QLatin1String("JSON_EXISTS")) {
            jsonOnClauses(sc, on, "JSON_EXISTS");
            expectS(")");
            // json_type is NULL for a path that leads nowhere but 'null' for a JSON null, so with
            // {"a":null} the path $.a gives 1 and $.b gives 0. Passing both values to one arg()
            // call fills the template in a single pass; chained calls would also replace a %2 that
            // occurs inside the input's SQL.
            e.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN json_valid(%1) THEN json_type(%1, %2) IS NOT NULL ELSE 0 END)").arg(J, path);
            e.type = OraType::Unknown;
            return e;
        }
        bool number = false;
        // Empty for no wrapper, C for conditional, U for unconditional, which is also what a bare
        // WITH WRAPPER means.
        QString wrapper;
        if (acceptW("RETURNING")) {
            const QString t = parseTypeName();
            // Only these names make the result a number: the value then goes through ora_to_number
            // and the expression is typed Number.
            number = t == QLatin1String("NUMBER") || t == QLatin1String("INTEGER") || t == QLatin1String("INT");
            if (number && fn == QLatin1String("JSON_QUERY"))
                fail(40449, QStringLiteral("invalid data type for return value"), pos);
        }
        if (fn == QLatin1String("JSON_QUERY")) {
            acceptW("PRETTY");
            acceptW("ASCII");
            if (acceptW("WITHOUT")) {
                acceptW("ARRAY");
                expectW("WRAPPER");
            } else if (acceptW("WITH")) {
                wrapper = acceptW("CONDITIONAL") ? QStringLiteral("C") : QStringLiteral("U");
                acceptW("UNCONDITIONAL");
                acceptW("ARRAY");
                expectW("WRAPPER");
            }
        }
        jsonOnClauses(sc, on, fn == QLatin1String("JSON_VALUE") ? "JSON_VALUE" : "JSON_QUERY");
        expectS(")");
        QString found;
        // Numbers are read with ->, which gives their JSON text, so 1.10 stays 1.10; json_extract
        // would turn it into an SQLite number and lose the digits as written. A missing element
        // has a NULL type, matches no WHEN and falls to the ON EMPTY value.
        if (fn == QLatin1String("JSON_VALUE")) {
            // A scalar as its text; an object or an array is an error.
            found = QStringLiteral("CASE json_type(%1, %2) WHEN 'text' THEN json_extract(%1, %2) WHEN 'integer' THEN %1 -> %2 WHEN 'real' THEN %1 -> %2"
                                   " WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' WHEN 'null' THEN NULL WHEN 'object' THEN %3"
                                   " WHEN 'array' THEN %3 ELSE %4 END")
                        .arg(J, path, on.raises ? QStringLiteral("ora_raise(40456, 'JSON_VALUE evaluated to non-scalar value')") : on.error,
                             on.empty);
            // The conversion encloses the whole CASE, so an ON EMPTY default is converted too.
            if (number)
                found = QStringLiteral("ora_to_number(") + found + QLatin1Char(')');
        } else {
            // An object or an array as JSON text; a scalar only in an array wrapper.
            const QString frag = QStringLiteral("(%1 -> %2)").arg(J, path);
            const QString wrapped = QStringLiteral("'[' || ") + frag + QStringLiteral(" || ']'");
            // With U the array [1] becomes [[1]], while with C or no wrapper it stays [1]. The
            // scalar 5 becomes [5] with either wrapper and takes the ON ERROR value without one.
            const QString composite = wrapper == QLatin1String("U") ? wrapped : frag;
            const QString scalar = wrapper.isEmpty() ? on.error : wrapped;
            found = QStringLiteral("CASE json_type(%1, %2) WHEN 'object' THEN %3 WHEN 'array' THEN %3 ELSE (CASE WHEN json_type(%1, %2) IS NULL"
                                   " THEN %4 ELSE %5 END) END")
                        .arg(J, path, composite, on.empty, scalar);
        }
        // The order of the tests matters: a NULL input gives NULL without using a handler, and
        // json_valid must come before the json_type calls in found, which raise SQLite's own error
        // on malformed text.
        e.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN NOT json_valid(%1) THEN %2 ELSE (%3) END)").arg(J, on.error, found);
        e.type = number ? OraType::Number : OraType::Varchar2;
        return e;
    }
    if (fn == QLatin1String("JSON_OBJECT") || fn == QLatin1String("JSON_ARRAY")) {
        const bool object = fn == QLatin1String("JSON_OBJECT");
        expectS("(");
        QStringList args;
        bool absent = !object; // JSON_ARRAY leaves NULLs out unless told
        // The look ahead tells a NULL element from the clause: JSON_ARRAY(NULL, 'x') has two
        // arguments, JSON_ARRAY(NULL ON NULL) has none. An empty list is accepted as well.
        while (!atS(")") && !((atW("NULL") || atW("ABSENT")) && atW("ON", 1)) && !atW("RETURNING")) {
            if (object) {
                acceptW("KEY");
                const Ex k = parseAdd(sc);
                if (!acceptS(":"))
                    expectW("VALUE");
                // Keys and values alternate in one flat list, the order in which ora_json_object
                // receives them.
                args << k.sql << jsonArgument(sc);
            } else {
                args << jsonArgument(sc);
            }
            if (!acceptS(","))
                break;
        }
        absent = jsonOnNull(absent);
        jsonReturning();
        expectS(")");
        // The first argument is the ABSENT flag, the rest are the values: JSON_ARRAY('x') becomes
        // ora_json_array(1, 'x').
        e.sql = QStringLiteral("ora_json_%1(%2%3)").arg(object ? QStringLiteral("object") : QStringLiteral("array"), absent ? QStringLiteral("1") : QStringLiteral("0"),
                                                      args.isEmpty() ? QString() : QStringLiteral(", ") + args.join(QStringLiteral(", ")));
        return e;
    }
    if (fn == QLatin1String("JSON_ARRAYAGG") || fn == QLatin1String("JSON_OBJECTAGG")) {
        const bool object = fn == QLatin1String("JSON_OBJECTAGG");
        expectS("(");
        // Raised only while the arguments are parsed and lowered again below; the two steps must
        // stay paired, or what follows would count as inside an aggregate.
        ++m_aggDepth;
        QString key;
        if (object) {
            acceptW("KEY");
            key = parseAdd(sc).sql;
            if (!acceptS(":"))
                expectW("VALUE");
        }
        const QString v = jsonArgument(sc);
        QString flags = QStringLiteral("-EN");
        QStringList keys;
        if (!object && atW("ORDER")) {
            // In order: the elements' JSON texts joined by our LISTAGG, which sorts.
            for (const OrderItem &o : parseOrderItems(sc, {})) {
                keys << o.e.sql;
                // Two letters per sort key follow the fixed prefix, in the order of keys:
                // direction, then the place of NULLs. DESC NULLS FIRST followed by ASC NULLS LAST
                // adds DFAL.
                flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
                flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
            }
        }
        const bool absent = jsonOnNull(!object);
        jsonReturning();
        --m_aggDepth;
        expectS(")");
        ++m_aggCalls;
        // pivot() relies on this flag: an expression without it is refused there with 56902.
        e.aggregate = true;
        // Over no rows the aggregate is NULL.
        if (object)
            e.sql = QStringLiteral("json_group_object(%1, %2)").arg(key, v);
        else if (!keys.isEmpty())
            e.sql = QStringLiteral("json('[' || coalesce(ora_listagg(ora_json_text(%1, %2), ',', '%3', '', %4), '') || ']')")
                        .arg(v, absent ? QStringLiteral("0") : QStringLiteral("1"), flags, keys.join(QStringLiteral(", ")));
        else
            e.sql = QStringLiteral("json_group_array(%1)%2").arg(v, absent ? QStringLiteral(" FILTER (WHERE %1 IS NOT NULL)").arg(v) : QString());
        // SQLite's json_group_array gives [] over no rows, hence the test. count(*) ignores the
        // FILTER, so rows whose values are all NULL and left out still give [] and not NULL.
        e.sql = QStringLiteral("(CASE WHEN count(*) = 0 THEN NULL ELSE %1 END)").arg(e.sql);
        return e;
    }
    return std::nullopt;
}

} // namespace oda::embedded::translator
