// Calls of the built-in SQL functions: their arguments checked and typed, each mapped to the
// engine's SQLite function or to an expression.
#include "platform/oda/drivers/embedded/sql/TranslatorInternal.h"

namespace oda::embedded::translator {

// Expects the name to be read already and the opening parenthesis to be current. ex, args and
// argPos run in parallel: ex[i] keeps an argument as parsed, argPos[i] its place in the text, and
// args[i] the SQL that goes into the call. The steps below rewrite args, or swap the callee, and
// leave ex alone, so later tests still see the original types. A type of Unknown asks for the
// result type to be taken from the arguments at the end.
Ex Translator::parseArgsCall(Scope *sc, const QString &fn, const QString &sqlName, OraType type, int minArgs, int maxArgs)
{
    // The name is the token just before the current one, so it has to be fetched before expectS
    // moves on. It only serves to place the argument count error on the name.
    const Token &nameTok = tokens()[size_t(index() - 1)];
    expectS("(");
    QStringList args;
    std::vector<Ex> ex;
    std::vector<int> argPos;
    if (!atS(")")) {
        do {
            argPos.push_back(curPos());
            ex.push_back(parseExpr(sc));
            refuseCondition(ex.back());
            args << ex.back().sql;
        } while (acceptS(","));
    }
    expectS(")");
    // A negative maxArgs means no upper limit. The minimum checked here is also what lets the
    // GREATEST and LEAST branch read ex[0] without testing for an empty list, as their table rows
    // ask for at least one argument.
    if (args.size() < minArgs || (maxArgs >= 0 && args.size() > maxArgs))
        fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
    // NVL converts its second value to the first one's type; COALESCE and NULLIF take
    // values of one group only (ORA-00932).
    OraType agreed = OraType::Unknown;
    QString callee = sqlName;
    // A NULL literal in first place has no type to convert to, so the second value stays as it is
    // and later gives the result its type. When convertTo did change the text, ora_nvl replaces
    // ifnull: SQLite's ifnull skips its second argument when the first is not NULL, while a called
    // function has its arguments evaluated first.
    if (fn == QLatin1String("NVL") && ex.size() == 2 && !ex[0].isNullLit) {
        args[1] = convertTo(ex[0].type, ex[1], argPos[1]);
        if (args[1] != ex[1].sql)
            callee = QStringLiteral("ora_nvl");
    } else if ((fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) && !ex[0].isNullLit) {
        // The others convert to the first value's type; from a number, to the highest
        // numeric type among them.
        agreed = ex[0].type;
        // Only a numeric first value can be raised, and the outcome doesn't depend on the order of
        // the rest. For NUMBER, BINARY_DOUBLE, BINARY_FLOAT, agreed goes from NUMBER to
        // BINARY_DOUBLE at the second value, and the third can't lower it because a BINARY_FLOAT
        // is taken only while agreed is not BINARY_DOUBLE.
        if (groupOf(agreed) == Group::Numeric)
            for (const Ex &x : ex)
                if (x.type == OraType::BinaryDouble || (x.type == OraType::BinaryFloat && agreed != OraType::BinaryDouble))
                    agreed = x.type;
        // NULL literals stay as written, and nothing converts when the agreed type belongs to no
        // group. Two character types are left alone as well, so a CHAR beside a VARCHAR2 is not
        // converted. Everything else goes through convertTo, with its own position for the error.
        for (size_t i = 0; i < ex.size(); ++i)
            if (!ex[i].isNullLit && groupOf(agreed) != Group::None
                && (groupOf(agreed) != Group::Character || groupOf(ex[i]) != Group::Character))
                args[qsizetype(i)] = convertTo(agreed, ex[i], argPos[i]);
    } else if (fn == QLatin1String("COALESCE") || fn == QLatin1String("NULLIF")) {
        // These are pointers into ex, so ex must not grow or be reordered before sameGroup has
        // returned.
        std::vector<const Ex *> vals;
        for (const Ex &x : ex)
            vals.push_back(&x);
        // COALESCE takes the returned type as its own below. NULLIF ignores it and keeps the type
        // of its first value, so for NULLIF this call matters only for its check.
        agreed = sameGroup(vals, argPos);
    }
    // A date given to a character function is its text in NLS_DATE_FORMAT, as in ||.
    static const QSet<QString> charFunctions = {
        QStringLiteral("ora_substr"), QStringLiteral("ora_substrb"), QStringLiteral("ora_instr"), QStringLiteral("ora_instrb"), QStringLiteral("ora_length"), QStringLiteral("ora_lengthb"),
        QStringLiteral("ora_upper"), QStringLiteral("ora_lower"), QStringLiteral("ora_initcap"), QStringLiteral("ora_ltrim"),
        QStringLiteral("ora_rtrim"), QStringLiteral("ora_lpad"), QStringLiteral("ora_rpad"), QStringLiteral("ora_replace"),
        QStringLiteral("ora_translate"), QStringLiteral("ora_concat"), QStringLiteral("ora_regexp_like"),
        QStringLiteral("ora_regexp_replace"), QStringLiteral("ora_regexp_substr"), QStringLiteral("ora_regexp_instr"),
        QStringLiteral("ora_regexp_count")};
    // The set holds engine names, not SQL names, so NLS_UPPER is covered by the entry that serves
    // UPPER. All arguments of such a call go through textOf, positions and lengths included, and
    // this replaces what args held before.
    if (charFunctions.contains(sqlName))
        for (size_t i = 0; i < ex.size(); ++i)
            args[qsizetype(i)] = textOf(ex[i]);
    // A DATE has no fractional seconds and no time zone for its format to show.
    if (sqlName == QLatin1String("ora_to_char") && ex.size() >= 2 && ex[0].type == OraType::Date && ex[1].isStringLit
        && ex[1].sql.size() >= 2 && ex[1].sql.startsWith(QLatin1Char('\''))) {
        // Only a literal format can be checked here, since a computed one is known only when the
        // statement runs. The slice drops the outer quotes, and upper case makes ff and FF alike.
        // Text in double quotes is literal in a format, so 'YYYY "FF"' passes while
        // 'HH24:MI:SS.FF3' is refused with ORA-01821.
        const QString f = ex[1].sql.mid(1, ex[1].sql.size() - 2).toUpper();
        bool quoted = false;
        for (qsizetype i = 0; i < f.size(); ++i) {
            if (f[i] == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && (f.mid(i, 2) == QLatin1String("FF") || f.mid(i, 2) == QLatin1String("TZ")))
                fail(1821, QStringLiteral("date format not recognized"), argPos[1]);
        }
    }
    // TO_CHAR of an interval is its canonical text, whatever the format.
    if (sqlName == QLatin1String("ora_to_char") && !ex.empty() && IsIntervalType(ex[0].type))
        args = QStringList{textOf(ex[0])};
    // The transcendental functions of NUMBERs are decimal; a BINARY_DOUBLE or BINARY_FLOAT
    // argument keeps them IEEE.
    static const QSet<QString> decimalMath = {
        QStringLiteral("ora_exp"), QStringLiteral("ora_ln"), QStringLiteral("ora_log"), QStringLiteral("ora_power"),
        QStringLiteral("ora_sin"), QStringLiteral("ora_cos"), QStringLiteral("ora_tan"), QStringLiteral("ora_asin"),
        QStringLiteral("ora_acos"), QStringLiteral("ora_atan"), QStringLiteral("ora_atan2"), QStringLiteral("ora_sinh"),
        QStringLiteral("ora_cosh"), QStringLiteral("ora_tanh")};
    // mid(4) cuts the "ora_" prefix, so ora_exp becomes ora_dexp and ora_atan2 becomes ora_datan2.
    // One binary argument is enough to keep the IEEE function, even where the other is a NUMBER.
    // An argument of unknown type does not count as binary and gives the decimal one. A name added
    // to the set needs a counterpart with this spelling.
    if (decimalMath.contains(sqlName)
        && std::none_of(ex.begin(), ex.end(), [](const Ex &a) { return a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat; }))
        callee = QStringLiteral("ora_d") + sqlName.mid(4);
    Ex e;
    // The call is put together only here, after the last change to callee and args. What follows
    // either replaces the whole text or edits its beginning.
    e.sql = callee + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    // SQLite's nullif would compare the two texts as they stand. The comparison is therefore
    // written out on aligned copies, while the ELSE branch returns args[0], the first value
    // without that alignment, so padding added for the comparison does not reach the result.
    if (sqlName == QLatin1String("nullif") && ex.size() == 2 && padded(ex[0]) && padded(ex[1])) {
        Ex l = ex[0], r = ex[1];
        alignChars(l, r); // blank-padded, as =
        e.sql = QStringLiteral("(CASE WHEN ") + l.sql + QStringLiteral(" = ") + r.sql + QStringLiteral(" THEN NULL ELSE ") + args[0]
            + QStringLiteral(" END)");
    }
    e.type = type;
    for (const Ex &a : ex)
        if (a.hasPlus) {
            // The mark moves up from the argument to the call, so that whoever gets the call still
            // sees it when the marked column sits inside a function. With several marked arguments
            // the alias of the last one stays.
            e.hasPlus = true;
            e.plusAlias = a.plusAlias;
        }
    // Type follows an argument for these.
    if (type == OraType::Unknown && !ex.empty()) {
        // This chain runs only for calls whose type was passed as Unknown; a fixed type from the
        // table is never overridden. GREATEST and LEAST over CHAR values give VARCHAR2. TRUNC and
        // ROUND give DATE for any datetime argument, a TIMESTAMP included, and NUMBER for the
        // rest.
        if (fn == QLatin1String("COALESCE"))
            e.type = agreed;
        else if (fn == QLatin1String("NVL") && ex.size() == 2 && ex[0].isNullLit)
            e.type = ex[1].type;
        else if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST"))
            e.type = agreed == OraType::Char || agreed == OraType::NChar ? OraType::Varchar2 : agreed;
        else if (fn == QLatin1String("NVL") || fn == QLatin1String("NULLIF"))
            e.type = ex[0].type;
        else if (fn == QLatin1String("NVL2") && ex.size() > 1)
            e.type = ex[1].type;
        else if ((fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")))
            e.type = IsDateType(ex[0].type) ? OraType::Date : OraType::Number;
        // A BINARY_FLOAT or BINARY_DOUBLE rounds half to even, and stays of its type.
        if (fn == QLatin1String("ROUND") && (ex[0].type == OraType::BinaryDouble || ex[0].type == OraType::BinaryFloat)
            && e.sql.startsWith(QLatin1String("ora_round("))) {
            // Only the function name at the front is swapped, so ora_round(x, 1) becomes
            // ora_round_even(x, 1) with its arguments untouched. Half to even takes 2.5 to 2 and
            // 3.5 to 4. The type has to be set again because the chain above has just made it
            // NUMBER.
            e.sql.replace(0, int(strlen("ora_round(")), QStringLiteral("ora_round_even("));
            e.type = ex[0].type;
        }
    }
    return e;
}

// The server's type code of a value, as DUMP shows it; a LOB is ORA-00932.
int Translator::typeCode(const Ex &a, int pos)
{
    // 1 is the code of VARCHAR2 and also the answer for types that have no case below.
    int code = 1;
    switch (a.type) {
    case OraType::Number: code = 2; break;
    case OraType::Date: code = 12; break;
    case OraType::Raw: code = 23; break;
    case OraType::Char:
    case OraType::NChar: code = 96; break;
    case OraType::BinaryFloat: code = 100; break;
    case OraType::BinaryDouble: code = 101; break;
    case OraType::Timestamp: code = 180; break;
    case OraType::TimestampTZ: code = 181; break;
    case OraType::IntervalYM: code = 182; break;
    case OraType::IntervalDS: code = 183; break;
    case OraType::Clob:
    case OraType::NClob:
    case OraType::Blob:
    case OraType::Long:
    case OraType::LongRaw:
        // No break follows because fail does not return. If it did, a LOB would run on into the
        // Unknown case and get a code.
        fail(932, QStringLiteral("inconsistent datatypes: expected - got LOB"), pos);
    case OraType::Unknown:
        code = a.isStringLit ? 96 : 1;
        break;
    default: break;
    }
    // This overrides whatever the switch chose, so a literal gives 96 even if its type is
    // VARCHAR2. DUMP('a') therefore passes 96, while a VARCHAR2 column passes 1.
    if (a.isStringLit)
        code = 96; // a text literal is CHAR
    return code;
}

// Resolves a call by name in a fixed order: the parsers for calls with a grammar or typing of
// their own, then the table, then a stored function of the current schema, and last ORA-00904. The
// name must arrive in upper case, as the comparisons are exact, and the opening parenthesis must
// be the current token.
Ex Translator::parseFunction(Scope *sc, const QString &fn, int pos)
{
    // One plain call: the name in the statement, the engine function it maps to, the result type
    // and the allowed number of arguments. A function that needs no syntax or typing rule of its
    // own can be added as a row.
    struct F
    {
        const char *name;
        const char *sql;
        // Unknown leaves the type to the arguments, and parseArgsCall must then have a rule for
        // the name.
        OraType type;
        // A maxArgs of -1 sets no upper limit. With 0 and 0 the empty parentheses are still
        // required.
        int minArgs, maxArgs;
    };
    // Several names may share an engine function and differ only in type and arity, as TO_CHAR,
    // TO_NCHAR and TO_CLOB do with ora_to_char. The rules parseArgsCall ties to the engine name
    // then hold for each of them, while those tied to the SQL name do not.
    static const F table[] = {
        {"NVL", "ifnull", OraType::Unknown, 2, 2},
        {"COALESCE", "coalesce", OraType::Unknown, 2, -1},
        {"NULLIF", "nullif", OraType::Unknown, 2, 2},
        {"GREATEST", "ora_greatest", OraType::Unknown, 1, -1},
        {"LEAST", "ora_least", OraType::Unknown, 1, -1},
        {"SUBSTR", "ora_substr", OraType::Varchar2, 2, 3},
        {"SUBSTRB", "ora_substrb", OraType::Varchar2, 2, 3},
        {"INSTR", "ora_instr", OraType::Number, 2, 4},
        {"INSTRB", "ora_instrb", OraType::Number, 2, 4},
        {"LENGTH", "ora_length", OraType::Number, 1, 1},
        {"LENGTHB", "ora_lengthb", OraType::Number, 1, 1},
        {"UPPER", "ora_upper", OraType::Varchar2, 1, 1},
        {"NLS_UPPER", "ora_upper", OraType::Varchar2, 1, 1},
        {"NLS_LOWER", "ora_lower", OraType::Varchar2, 1, 1},
        {"NLS_INITCAP", "ora_initcap", OraType::Varchar2, 1, 1},
        {"ROWIDTOCHAR", "ora_to_char", OraType::Varchar2, 1, 1},
        {"SOUNDEX", "ora_soundex", OraType::Varchar2, 1, 1},
        {"NANVL", "ora_nanvl", OraType::Number, 2, 2},
        {"BIN_TO_NUM", "ora_bin_to_num", OraType::Number, 1, -1},
        {"FROM_TZ", "ora_from_tz", OraType::TimestampTZ, 2, 2},
        {"SYS_EXTRACT_UTC", "ora_sys_extract_utc", OraType::Timestamp, 1, 1},
        {"TZ_OFFSET", "ora_tz_offset", OraType::Varchar2, 1, 1},
        {"NEW_TIME", "ora_new_time", OraType::Date, 3, 3},
        {"WIDTH_BUCKET", "ora_width_bucket", OraType::Number, 4, 4},
        {"ASCIISTR", "ora_asciistr", OraType::Varchar2, 1, 1},
        {"UNISTR", "ora_unistr", OraType::Varchar2, 1, 1},
        {"CHARTOROWID", "ora_to_char", OraType::Varchar2, 1, 1},
        {"LOWER", "ora_lower", OraType::Varchar2, 1, 1},
        {"INITCAP", "ora_initcap", OraType::Varchar2, 1, 1},
        {"LTRIM", "ora_ltrim", OraType::Varchar2, 1, 2},
        {"RTRIM", "ora_rtrim", OraType::Varchar2, 1, 2},
        {"LPAD", "ora_lpad", OraType::Varchar2, 2, 3},
        {"RPAD", "ora_rpad", OraType::Varchar2, 2, 3},
        {"REPLACE", "ora_replace", OraType::Varchar2, 2, 3},
        {"TRANSLATE", "ora_translate", OraType::Varchar2, 3, 3},
        {"CONCAT", "ora_concat", OraType::Varchar2, 2, 2},
        {"ROUND", "ora_round", OraType::Unknown, 1, 2},
        {"TRUNC", "ora_trunc", OraType::Unknown, 1, 2},
        {"MOD", "ora_mod", OraType::Number, 2, 2},
        {"REMAINDER", "ora_remainder", OraType::Number, 2, 2},
        {"ABS", "ora_abs", OraType::Number, 1, 1},
        {"SIGN", "ora_sign", OraType::Number, 1, 1},
        {"CEIL", "ora_num_ceil", OraType::Number, 1, 1},
        {"FLOOR", "ora_num_floor", OraType::Number, 1, 1},
        {"POWER", "ora_power", OraType::Number, 2, 2},
        {"SQRT", "ora_sqrt", OraType::Number, 1, 1},
        {"EXP", "ora_exp", OraType::Number, 1, 1},
        {"LN", "ora_ln", OraType::Number, 1, 1},
        {"TO_CHAR", "ora_to_char", OraType::Varchar2, 1, 3},
        {"TO_NCHAR", "ora_to_char", OraType::NVarchar2, 1, 3},
        {"TO_CLOB", "ora_to_char", OraType::Clob, 1, 1},
        {"TO_DATE", "ora_to_date", OraType::Date, 1, 3},
        {"TO_TIMESTAMP", "ora_to_timestamp", OraType::Timestamp, 1, 3},
        {"TO_TIMESTAMP_TZ", "ora_to_timestamp_tz", OraType::TimestampTZ, 1, 3},
        {"TO_NUMBER", "ora_to_number", OraType::Number, 1, 3},
        {"CHR", "ora_chr", OraType::Varchar2, 1, 1},
        {"ASCII", "ora_ascii", OraType::Number, 1, 1},
        {"HEXTORAW", "ora_hextoraw", OraType::Raw, 1, 1},
        {"RAWTOHEX", "ora_rawtohex", OraType::Varchar2, 1, 1},
        {"EMPTY_BLOB", "ora_empty_blob", OraType::Blob, 0, 0},
        {"EMPTY_CLOB", "ora_empty_clob", OraType::Clob, 0, 0},
        {"ADD_MONTHS", "ora_add_months", OraType::Date, 2, 2},
        {"MONTHS_BETWEEN", "ora_months_between", OraType::Number, 2, 2},
        {"LAST_DAY", "ora_last_day", OraType::Date, 1, 1},
        {"USERENV", "ora_userenv", OraType::Varchar2, 1, 1},
        {"SYS_CONTEXT", "ora_sys_context", OraType::Varchar2, 2, 3},
        {"SCN_TO_TIMESTAMP", "ora_scn_to_timestamp", OraType::Timestamp, 1, 1},
        {"TIMESTAMP_TO_SCN", "ora_timestamp_to_scn", OraType::Number, 1, 1},
        {"SYS_GUID", "ora_sys_guid", OraType::Raw, 0, 0},
        {"VSIZE", "ora_lengthb", OraType::Number, 1, 1},
        {"REGEXP_LIKE", "ora_regexp_like", OraType::Number, 2, 3},
        {"REGEXP_REPLACE", "ora_regexp_replace", OraType::Varchar2, 2, 6},
        {"REGEXP_SUBSTR", "ora_regexp_substr", OraType::Varchar2, 2, 6},
        {"REGEXP_INSTR", "ora_regexp_instr", OraType::Number, 2, 7},
        {"REGEXP_COUNT", "ora_regexp_count", OraType::Number, 2, 4},
        {"SIN", "ora_sin", OraType::Number, 1, 1},
        {"COS", "ora_cos", OraType::Number, 1, 1},
        {"TAN", "ora_tan", OraType::Number, 1, 1},
        {"ASIN", "ora_asin", OraType::Number, 1, 1},
        {"ACOS", "ora_acos", OraType::Number, 1, 1},
        {"ATAN", "ora_atan", OraType::Number, 1, 1},
        {"ATAN2", "ora_atan2", OraType::Number, 2, 2},
        {"SINH", "ora_sinh", OraType::Number, 1, 1},
        {"COSH", "ora_cosh", OraType::Number, 1, 1},
        {"TANH", "ora_tanh", OraType::Number, 1, 1},
        {"LOG", "ora_log", OraType::Number, 2, 2},
        {"BITAND", "ora_bitand", OraType::Number, 2, 2},
        {"NEXT_DAY", "ora_next_day", OraType::Date, 2, 2},
        {"NUMTODSINTERVAL", "ora_numtods", OraType::IntervalDS, 2, 2},
        {"NUMTOYMINTERVAL", "ora_numtoym", OraType::IntervalYM, 2, 2},
        {"TO_DSINTERVAL", "ora_to_dsinterval", OraType::IntervalDS, 1, 1},
        {"TO_YMINTERVAL", "ora_to_yminterval", OraType::IntervalYM, 1, 1},
        {"ROW_NUMBER", "row_number", OraType::Number, 0, 0},
        {"RANK", "rank", OraType::Number, 0, 0},
        {"DENSE_RANK", "dense_rank", OraType::Number, 0, 0},
        {"PERCENT_RANK", "percent_rank", OraType::Number, 0, 0},
        {"CUME_DIST", "cume_dist", OraType::Number, 0, 0},
        {"NTILE", "ntile", OraType::Number, 1, 1},
    };
    // The analytic-only functions need their window (SQLite's own, but for the name).
    static const QSet<QString> windowOnly = {
        QStringLiteral("ROW_NUMBER"), QStringLiteral("PERCENT_RANK"), QStringLiteral("CUME_DIST"), QStringLiteral("NTILE")};
    // A name found in these five parsers never reaches the table: SQRT has a row there, but is
    // taken here. Each parser must leave the tokens where they were when it returns nothing,
    // because the next one starts from the same parenthesis.
    if (std::optional<Ex> e = parseValueFunction(sc, fn, pos))
        return std::move(*e);
    if (std::optional<Ex> e = parseWindowFunction(sc, fn, pos))
        return std::move(*e);
    if (std::optional<Ex> e = parseGroupFunction(sc, fn, pos))
        return std::move(*e);
    if (std::optional<Ex> e = parseConversionFunction(sc, fn, pos))
        return std::move(*e);
    if (std::optional<Ex> e = parseSyntaxFunction(sc, fn, pos))
        return std::move(*e);
    for (const F &f : table) {
        if (fn == QLatin1String(f.name)) {
            Ex e = parseArgsCall(sc, fn, QString::fromLatin1(f.sql), f.type, f.minArgs, f.maxArgs);
            // parseArgsCall has only served to check the empty parentheses and set the type here;
            // its SQL is thrown away and the ratio is built from counts.
            if (atW("OVER") && (fn == QLatin1String("PERCENT_RANK") || fn == QLatin1String("CUME_DIST"))) {
                // In decimals, as NUMBER: SQLite's own give binary doubles.
                const QString over = parseOver(sc, true);
                // The window text without its closing parenthesis, so that a frame clause can be
                // added inside it. This relies on the last parenthesis in the text being the
                // window's own.
                const QString open = over.left(over.lastIndexOf(QLatin1Char(')')));
                // The full frame is spelled out because a window with ORDER BY otherwise ends at
                // the current row and its peers, which would make this a running count and not the
                // size of the partition.
                const QString all = QStringLiteral("count(*)") + open + QStringLiteral(" ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)");
                // PERCENT_RANK is (rank - 1) / (rows - 1): rank 3 of 5 rows gives 2 / 4 = 0.5, and
                // a partition of one row gives 0 without dividing by zero. CUME_DIST counts rows
                // up to the current one with its peers, which is why it needs RANGE: among 10, 20,
                // 20, 30 both rows of 20 give 3 / 4 = 0.75.
                e.sql = fn == QLatin1String("PERCENT_RANK")
                    ? QStringLiteral("(CASE WHEN %1 = 1 THEN 0 ELSE ora_div(rank()%2 - 1, %1 - 1) END)").arg(all, over)
                    : QStringLiteral("ora_div(count(*)%1 RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW), %2)").arg(open, all);
                return e;
            }
            // The window goes straight after the finished call. Without OVER the call stands as it
            // is, except for the names in windowOnly, which mean nothing without a window and stop
            // with ORA-30484.
            if (atW("OVER"))
                e.sql += parseOver(sc, windowOnly.contains(fn) || fn == QLatin1String("RANK") || fn == QLatin1String("DENSE_RANK"));
            else if (windowOnly.contains(fn))
                fail(30484, QStringLiteral("missing window specification for this function"), pos);
            return e;
        }
    }
    // Built-in names win: a stored function named like one of them is not reached by this path. No
    // token has been read so far, so storedFunctionCall starts at the opening parenthesis.
    if (storedObject(S.schema(), fn, "FUNCTION"))
        return storedFunctionCall(sc, {S.schema(), fn});
    fail(904, QStringLiteral("\"%1\": invalid identifier").arg(fn), pos);
}

// DUMP, STANDARD_HASH, ORA_HASH, LNNVL and SQRT.
std::optional<Ex> Translator::parseValueFunction(Scope *sc, const QString &fn, int pos)
{
    if (fn == QLatin1String("DUMP")) {
        // The value's type code and bytes as the server stores them.
        const Token &nameTok = tokens()[size_t(index() - 1)];
        expectS("(");
        Ex a = parseExpr(sc);
        QStringList rest;
        while (acceptS(","))
            rest << parseExpr(sc).sql;
        expectS(")");
        if (rest.size() > 3)
            fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
        // SQLite's values don't carry the server's types, so the code is worked out from the
        // expression's type during translation and passed along as a constant.
        const int code = typeCode(a, nameTok.pos);
        // Missing arguments are filled with NULL, so ora_dump is called with five in each case.
        // DUMP(n, 16) on a NUMBER column n becomes ora_dump(n, 2, 16, NULL, NULL).
        while (rest.size() < 3)
            rest << QStringLiteral("NULL");
        Ex e;
        e.sql = QStringLiteral("ora_dump(%1, %2, %3)").arg(a.sql, QString::number(code), rest.join(QStringLiteral(", ")));
        e.type = OraType::Varchar2;
        return e;
    }
    if (fn == QLatin1String("STANDARD_HASH")) {
        // A hash of the value's bytes as the server stores them (RAW).
        const Token &nameTok = tokens()[size_t(index() - 1)];
        expectS("(");
        const Ex a = parseExpr(sc);
        QString method = QStringLiteral("'SHA1'");
        if (acceptS(",")) {
            // The algorithm must be a string literal, because its name is read and put in upper
            // case during translation. Without a second argument it is SHA1.
            if (cur().kind != TokenKind::String)
                fail(45763, QStringLiteral("HASH algorithm is unsupported"), curPos());
            method = QuoteLiteral(StringValue(text(), cur()).toUpper());
            next();
        }
        expectS(")");
        Ex e;
        e.sql = QStringLiteral("ora_standard_hash(%1, %2, %3)").arg(a.sql).arg(typeCode(a, nameTok.pos)).arg(method);
        e.type = OraType::Raw;
        return e;
    }
    if (fn == QLatin1String("LNNVL")) {
        // TRUE where the condition is FALSE or unknown.
        expectS("(");
        const Ex c = parseExpr(sc);
        expectS(")");
        Ex e;
        // A condition that is NULL fails the WHEN and lands in ELSE together with a false one. For
        // LNNVL(x > 5), an x of 7 gives 0, while 3 and NULL both give 1. The argument is meant to
        // be a condition, so refuseCondition is not called on it.
        e.sql = QStringLiteral("(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(c.sql);
        return e;
    }
    if (fn == QLatin1String("SQRT")) {
        // A NUMBER's root in decimals; BINARY_DOUBLE and BINARY_FLOAT stay IEEE.
        const Token &nameTok = tokens()[size_t(index() - 1)];
        expectS("(");
        Ex a = parseExpr(sc);
        // A second argument would leave a comma here. Testing for it first reports the wrong
        // argument count, where expectS alone would report a missing parenthesis.
        if (!atS(")"))
            fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
        expectS(")");
        const bool binary = a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat;
        Ex e;
        e.sql = (binary ? QStringLiteral("ora_sqrt(") : QStringLiteral("ora_dsqrt(")) + a.sql + QLatin1Char(')');
        e.type = OraType::Number;
        return e;
    }
    if (fn == QLatin1String("ORA_HASH")) {
        Ex e = parseArgsCall(sc, fn, QStringLiteral("ora_hash"), OraType::Number, 1, 3);
        return e;
    }
    return std::nullopt;
}

// FIRST_VALUE, LAST_VALUE, LAG, LEAD, NTH_VALUE and RATIO_TO_REPORT: analytic functions with
// clauses of their own.
std::optional<Ex> Translator::parseWindowFunction(Scope *sc, const QString &fn, int pos)
{
    if (fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE") || fn == QLatin1String("LAG")
        || fn == QLatin1String("LEAD") || fn == QLatin1String("NTH_VALUE")) {
        // IGNORE NULLS / RESPECT NULLS stand after the value, inside or after the parentheses.
        const Token &nameTok = tokens()[size_t(index() - 1)];
        expectS("(");
        std::vector<Ex> args{parseExpr(sc)};
        bool ignoreNulls = false;
        // Looks at two words before taking either, so a lone IGNORE or RESPECT is left for the
        // code that follows. It runs twice, once after the first argument and once after the
        // parentheses. When no clause is present it leaves ignoreNulls as it was, so the second
        // run keeps what the first one found.
        const auto nullsClause = [&] {
            if ((atW("IGNORE") || atW("RESPECT")) && atW("NULLS", 1)) {
                ignoreNulls = atW("IGNORE");
                next();
                next();
            }
        };
        nullsClause();
        // The 0 only holds the first argument's place, to keep argPos in step with args. The one
        // position read later is that of the third argument.
        std::vector<int> argPos{0};
        while (acceptS(",")) {
            argPos.push_back(curPos());
            args.push_back(parseExpr(sc));
        }
        expectS(")");
        bool fromLast = false;
        // FROM FIRST or FROM LAST comes before the NULLS clause, so it has to be read before the
        // second nullsClause call. FROM FIRST is the default and leaves fromLast false.
        if (fn == QLatin1String("NTH_VALUE") && acceptW("FROM")) {
            fromLast = acceptW("LAST");
            if (!fromLast)
                expectW("FIRST");
        }
        nullsClause();
        // LAG and LEAD take a value, an offset and a default; NTH_VALUE needs exactly two
        // arguments; FIRST_VALUE and LAST_VALUE take one. Since the list is read in full first,
        // extra arguments end in ORA-00909 and not in a syntax error.
        const int maxArgs = fn == QLatin1String("LAG") || fn == QLatin1String("LEAD") ? 3 : fn == QLatin1String("NTH_VALUE") ? 2 : 1;
        if (int(args.size()) > maxArgs || (fn == QLatin1String("NTH_VALUE") && args.size() < 2))
            fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
        QStringList sqlArgs;
        for (const Ex &a : args)
            sqlArgs << a.sql;
        const bool lagLead = fn == QLatin1String("LAG") || fn == QLatin1String("LEAD");
        // The default stands for the value: it converts to the value's type.
        if (lagLead && args.size() > 2)
            sqlArgs[2] = convertTo(args[0].type, args[2], argPos[2]);
        if (!atW("OVER"))
            fail(30484, QStringLiteral("missing window specification for this function"), pos);
        Ex e;
        e.type = args[0].type;
        // The third argument of ora_nth_nn is a bit mask: 1 counts from the end of the frame, 2
        // lets NULLs count. FROM LAST alone gives 3, IGNORE NULLS alone 0, and both together 1.
        // With neither, SQLite's own nth_value already fits and the code goes on to the plain call
        // below.
        if (fn == QLatin1String("NTH_VALUE") && (ignoreNulls || fromLast)) {
            // SQLite's NTH_VALUE counts from the frame's start and counts NULLs.
            e.sql = QStringLiteral("ora_nth_nn(%1, %2, %3)").arg(sqlArgs[0], sqlArgs[1], QString::number((fromLast ? 1 : 0) | (ignoreNulls ? 0 : 2)))
                + parseOver(sc);
            return e;
        }
        if (ignoreNulls && !lagLead) {
            // SQLite's own functions count NULLs: the first value of the frame that is none,
            // counted from its start (FIRST_VALUE) or its end (LAST_VALUE).
            e.sql = QStringLiteral("ora_nth_nn(%1, 1, %2)").arg(sqlArgs[0], fn == QLatin1String("LAST_VALUE") ? QStringLiteral("1") : QStringLiteral("0"))
                + parseOver(sc);
            return e;
        }
        if (ignoreNulls && lagLead) {
            // The n-th value that is not NULL among the rows before (LAG) or after (LEAD):
            // a frame of those rows, then the default where there is none.
            QString over = parseOver(sc, true);
            // Removes the window's closing parenthesis so that the frame can go inside; the frame
            // text below brings its own. The window text must therefore end in that parenthesis.
            over.chop(1);
            over += fn == QLatin1String("LAG") ? QStringLiteral(" ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING)")
                                               : QStringLiteral(" ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING)");
            const QString n = sqlArgs.size() > 1 ? sqlArgs[1] : QStringLiteral("1");
            // LAG counts back from the end of the earlier rows (1), LEAD forward from the start of
            // the later ones (0). Take LAG(x, 2, 0) IGNORE NULLS over 5, NULL, 7, 9: the fourth
            // row sees 5, NULL, 7 and gets 5, while the third sees only one value that is not
            // NULL, so ora_nth_nn finds none and coalesce gives 0.
            e.sql = QStringLiteral("coalesce(ora_nth_nn(%1, %2, %3)%4, %5)")
                        .arg(sqlArgs[0], n, fn == QLatin1String("LAG") ? QStringLiteral("1") : QStringLiteral("0"), over,
                             sqlArgs.size() > 2 ? sqlArgs[2] : QStringLiteral("NULL"));
            return e;
        }
        // The remaining cases use SQLite's function of the same name in lower case, with the
        // arguments in the same order.
        e.sql = fn.toLower() + QLatin1Char('(') + sqlArgs.join(QStringLiteral(", ")) + QLatin1Char(')') + parseOver(sc, lagLead);
        return e;
    }
    if (fn == QLatin1String("RATIO_TO_REPORT")) {
        // The value's share of the window's sum (no ORDER BY in its window).
        expectS("(");
        Ex a = parseExpr(sc);
        expectS(")");
        if (!atW("OVER"))
            fail(30484, QStringLiteral("missing window specification for this function"), pos);
        // The place of OVER is kept before parseOver moves past the clause, so that
        // refuseOrderInWindow can go back over it. An ORDER BY would turn the sum into a running
        // one, and the shares would no longer refer to the whole partition.
        const int overAt = index();
        const QString over = parseOver(sc);
        refuseOrderInWindow(overAt);
        Ex e;
        // The value's SQL appears twice, once as the dividend and once inside the sum. In a window
        // of 10, 20 and 70 the second row gives 20 / 100 = 0.2.
        e.sql = QStringLiteral("ora_div(") + a.sql + QStringLiteral(", ora_sum(") + a.sql + QLatin1Char(')') + over + QLatin1Char(')');
        e.type = OraType::Number;
        return e;
    }
    return std::nullopt;
}

// Aggregates, GROUPING, GROUPING_ID and the inverse distributions PERCENTILE_CONT and PERCENTILE_DISC.
std::optional<Ex> Translator::parseGroupFunction(Scope *sc, const QString &fn, int pos)
{
    if (fn == QLatin1String("COUNT") || fn == QLatin1String("SUM") || fn == QLatin1String("MIN")
        || fn == QLatin1String("MAX") || fn == QLatin1String("AVG") || fn == QLatin1String("LISTAGG")
        || fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE") || fn == QLatin1String("STDDEV_SAMP")
        || fn == QLatin1String("STDDEV_POP") || fn == QLatin1String("VAR_SAMP") || fn == QLatin1String("VAR_POP")
        || fn == QLatin1String("MEDIAN") || fn == QLatin1String("APPROX_COUNT_DISTINCT") || IsPairAggregate(fn))
        return parseAggregate(sc, fn);
    if (fn == QLatin1String("GROUPING")) {
        // Resolved when the block's GROUP BY is read: 1 where the key is rolled up.
        expectS("(");
        ++m_aggDepth;
        Ex a = parseExpr(sc);
        --m_aggDepth;
        expectS(")");
        Ex e;
        // This is a placeholder, not SQL to run: a mark around the key's SQL, to be replaced once
        // the grouping is known. The constant brings the opening parenthesis, so only the closing
        // one is added. The call counts as an aggregate in m_aggCalls and in the aggregate flag,
        // as the other group functions here do.
        e.sql = QLatin1String(kGroupingMark) + a.sql + QLatin1Char(')');
        e.type = OraType::Number;
        e.aggregate = true;
        ++m_aggCalls;
        return e;
    }
    if (fn == QLatin1String("PERCENTILE_CONT") || fn == QLatin1String("PERCENTILE_DISC")) {
        // p WITHIN GROUP (ORDER BY x [ASC|DESC]): the value at that fraction of the ordered
        // values, interpolated (CONT) or the first that reaches it (DISC).
        expectS("(");
        const Ex frac = parseExpr(sc);
        expectS(")");
        expectW("WITHIN");
        expectW("GROUP");
        expectS("(");
        expectW("ORDER");
        expectW("BY");
        // The depth is raised for the ordered value only. The fraction was parsed before at the
        // outer depth, since it is a parameter of the whole group and not a value taken from each
        // row.
        ++m_aggDepth;
        const Ex x = parseExpr(sc);
        --m_aggDepth;
        bool desc = false;
        if (acceptW("DESC"))
            desc = true;
        else
            acceptW("ASC");
        // Either placement is accepted but not passed on, as percentiles leave NULLs out of the
        // ordered values.
        if (acceptW("NULLS") && !acceptW("FIRST"))
            expectW("LAST");
        expectS(")");
        if (atW("OVER"))
            fail(3001, QStringLiteral("unimplemented feature"));
        Ex e;
        // The last two arguments are switches: 1 for PERCENTILE_CONT, then 1 for a descending
        // order. PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x DESC) becomes ora_percentile(x,
        // 0.5, 1, 1).
        e.sql = QStringLiteral("ora_percentile(%1, %2, %3, %4)")
                    .arg(x.sql, frac.sql, fn == QLatin1String("PERCENTILE_CONT") ? QStringLiteral("1") : QStringLiteral("0"),
                         desc ? QStringLiteral("1") : QStringLiteral("0"));
        // PERCENTILE_DISC returns one of the ordered values, so it keeps their type.
        e.type = fn == QLatin1String("PERCENTILE_DISC") ? x.type : OraType::Number;
        e.aggregate = true;
        ++m_aggCalls;
        return e;
    }
    if (fn == QLatin1String("GROUPING_ID")) {
        // The GROUPING bits of its keys, the first the highest.
        expectS("(");
        QStringList bits;
        ++m_aggDepth;
        do {
            const Ex a = parseExpr(sc);
            bits << QLatin1String(kGroupingMark) + a.sql + QLatin1Char(')');
        } while (acceptS(","));
        --m_aggDepth;
        expectS(")");
        QString sum = bits.first();
        // Builds the binary number from left to right. For three keys with bits 1, 0, 1 the text
        // works out as (1) * 2 + 0 = 2, then (2) * 2 + 1 = 5. The parentheses around the sum so
        // far are needed, as otherwise the doubling would apply to the last bit alone. A single
        // key never enters the loop.
        for (int i = 1; i < bits.size(); ++i)
            sum = QStringLiteral("(") + sum + QStringLiteral(") * 2 + ") + bits[i];
        Ex e;
        e.sql = QLatin1Char('(') + sum + QLatin1Char(')');
        e.type = OraType::Number;
        e.aggregate = true;
        ++m_aggCalls;
        return e;
    }
    return std::nullopt;
}

// DECODE, NVL2, TO_BINARY_DOUBLE, TO_BINARY_FLOAT and CAST.
std::optional<Ex> Translator::parseConversionFunction(Scope *sc, const QString &fn, int pos)
{
    if (fn == QLatin1String("DECODE"))
        return parseDecode(sc);
    if (fn == QLatin1String("NVL2")) {
        // The third value converts to the second one's type, as NVL converts.
        expectS("(");
        Ex a = parseExpr(sc);
        refuseCondition(a);
        expectS(",");
        Ex b = parseExpr(sc);
        refuseCondition(b);
        expectS(",");
        const int cPos = curPos();
        Ex c = parseExpr(sc);
        refuseCondition(c);
        expectS(")");
        Ex e;
        // With a NULL literal in second place there is no type to convert to, so the third value
        // stays as it is and gives the result its type. The first value is only tested for NULL,
        // so its type plays no part.
        const QString third = b.isNullLit ? c.sql : convertTo(b.type, c, cPos);
        e.sql = QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)").arg(a.sql, b.sql, third);
        e.type = b.isNullLit ? c.type : b.type;
        return e;
    }
    if (fn == QLatin1String("TO_BINARY_DOUBLE") || fn == QLatin1String("TO_BINARY_FLOAT")) {
        Ex e = parseArgsCall(sc, fn, QStringLiteral("ora_cv"), fn.endsWith(QLatin1String("DOUBLE")) ? OraType::BinaryDouble : OraType::BinaryFloat, 1, 1);
        // parseArgsCall has checked the single argument and returned ora_cv(x). The closing
        // parenthesis comes off so the remaining parameters can follow, which gives ora_cv(x, 6,
        // 0, 0, 0, ''). Both functions produce the same SQL and differ only in the type set on the
        // expression.
        e.sql.chop(1);
        e.sql += QStringLiteral(", 6, 0, 0, 0, '')"); // an IEEE double
        return e;
    }
    if (fn == QLatin1String("CAST")) {
        expectS("(");
        const int argPos = curPos();
        Ex a = parseExpr(sc);
        refuseCondition(a);
        expectW("AS");
        const int typePos = curPos();
        QList<int> typeArgs;
        bool charUnits = false;
        const QString typeName = parseTypeName(&typeArgs, &charUnits);
        // Takes the type as written, such as VARCHAR2(10), from its first character to the end of
        // the last token read. It has to stand before expectS, which would move prevEnd past the
        // closing parenthesis.
        const QString typeText = text().mid(typePos, prevEnd() - typePos);
        expectS(")");
        Ex e;
        const OraType ty = TypeFromName(typeName);
        e.type = ty;
        e.decl = typeText;
        // VARCHAR2, NVARCHAR2 and RAW need their length; a NUMBER's precision is 1 to 38,
        // its scale -84 to 127; INTEGER is NUMBER(38) and rounds.
        if (typeArgs.isEmpty()
            && (typeName == QLatin1String("VARCHAR2") || typeName == QLatin1String("VARCHAR") || typeName == QLatin1String("NVARCHAR2")
                || typeName == QLatin1String("RAW")))
            fail(906, QStringLiteral("missing left parenthesis"), typePos);
        // A precision of -1 stands for the * in NUMBER(*, s) and is exempt from the range.
        if (typeName == QLatin1String("NUMBER") && !typeArgs.isEmpty() && typeArgs[0] != -1 && (typeArgs[0] < 1 || typeArgs[0] > 38))
            fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"), typePos);
        if (typeName == QLatin1String("NUMBER") && typeArgs.size() > 1 && (typeArgs[1] < -84 || typeArgs[1] > 127))
            fail(1728, QStringLiteral("numeric scale specifier is out of range (-84 to 127)"), typePos);
        // The lengths of MAX_STRING_SIZE = STANDARD, the server's default.
        if (!typeArgs.isEmpty()) {
            // 0 means the type has no length limit to check here. NVARCHAR2(2001) and NCHAR(1001)
            // both end in ORA-00910, and so does a length of 0.
            const int most = typeName == QLatin1String("VARCHAR2") || typeName == QLatin1String("VARCHAR") ? 4000
                : typeName == QLatin1String("NCHAR")                                                       ? 1000
                : typeName == QLatin1String("CHAR") || typeName == QLatin1String("NVARCHAR2") || typeName == QLatin1String("RAW") ? 2000
                                                                                                                                    : 0;
            if (most && (typeArgs[0] < 1 || typeArgs[0] > most))
                fail(910, QStringLiteral("specified length too long for its datatype"), typePos);
        }
        if (typeName == QLatin1String("INTEGER") || typeName == QLatin1String("INT") || typeName == QLatin1String("SMALLINT"))
            typeArgs = {38, 0};
        // DECIMAL and NUMERIC are NUMBER(p,s) whose scale is 0 unless given, 38 digits unless given.
        const bool ansiDecimal = typeName == QLatin1String("DECIMAL") || typeName == QLatin1String("DEC") || typeName == QLatin1String("NUMERIC");
        // The defaults are filled in before typeArgs[0] is read, since the list may be empty.
        // DECIMAL becomes 38, 0 and DECIMAL(10) becomes 10, 0, so the rounding step further down
        // finds both numbers.
        if (ansiDecimal) {
            if (typeArgs.isEmpty())
                typeArgs = {38, 0};
            if (typeArgs[0] != -1 && (typeArgs[0] < 1 || typeArgs[0] > 38))
                fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"), typePos);
            if (typeArgs.size() == 1)
                typeArgs << 0;
        }
        // A number and a datetime or an interval never convert into each other.
        const bool numberTo = ty == OraType::Number || ty == OraType::BinaryDouble || ty == OraType::BinaryFloat;
        // Text is not refused in either direction: a string may still become a number or a date,
        // and whether it can is settled when the statement runs.
        if ((numberTo && (IsDateType(a.type) || IsIntervalType(a.type)))
            || ((IsDateType(ty) || IsIntervalType(ty)) && (a.type == OraType::Number || a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat)))
            inconsistent(ty, a.type, argPos);
        // First of two steps. This one brings the value to the kind of the target type and leaves
        // e.sql empty for types it doesn't handle. The next one wraps that SQL for precision or
        // length, or fills it in where it is still empty, so the order of the two can't be
        // changed.
        if (ty == OraType::Number)
            e.sql = QStringLiteral("ora_to_number(%1)").arg(a.sql);
        else if (ty == OraType::Date)
            e.sql = IsDateType(a.type) ? QStringLiteral("ora_trunc_sec(%1)").arg(a.sql) : QStringLiteral("ora_to_date(%1)").arg(a.sql);
        else if (IsDateType(ty))
            e.sql = IsDateType(a.type) ? a.sql : QStringLiteral("ora_to_timestamp(%1)").arg(a.sql);
        // NUMBER(p,s) rounds to its scale and TIMESTAMP(p) to its fraction, as a column does.
        const bool decimalType = typeName == QLatin1String("NUMBER") || typeName == QLatin1String("INTEGER")
            || typeName == QLatin1String("INT") || typeName == QLatin1String("SMALLINT") || ansiDecimal;
        // NUMBER(10,2) adds ",1,10,2,0,''" to the call, NUMBER(5) adds ",1,5,0,0,''", and
        // NUMBER(*,2) adds ",1,0,2,0,''", where max turns the -1 into 0. A plain NUMBER or
        // NUMBER(*) is not wrapped, so it keeps its digits.
        if (ty == OraType::Number && decimalType && !typeArgs.isEmpty()
            && (typeArgs[0] > 0 || (typeArgs[0] == -1 && typeArgs.size() > 1))) // NUMBER(*, s) too
            e.sql = QStringLiteral("ora_cv(") + e.sql + QStringLiteral(",1,") + QString::number(std::max(0, typeArgs[0])) + QLatin1Char(',')
                + QString::number(typeArgs.size() > 1 ? typeArgs[1] : 0) + QStringLiteral(",0,'')");
        else if (ty == OraType::Timestamp && !typeArgs.isEmpty())
            e.sql = QStringLiteral("ora_cv(") + e.sql + QStringLiteral(",3,") + QString::number(typeArgs[0]) + QStringLiteral(",0,0,'')");
        else if ((ty == OraType::Char || ty == OraType::NChar || ty == OraType::Varchar2 || ty == OraType::NVarchar2)
                 && (!typeArgs.isEmpty() || ty == OraType::Char || ty == OraType::NChar)) {
            // A CHAR is blank-padded to its length; text longer than the type is ORA-25137.
            const bool nat = ty == OraType::NChar || ty == OraType::NVarchar2;
            // Bit 1 means the length counts characters, as it does for the national types and for
            // a CHAR unit. Bit 2 asks for blank padding. VARCHAR2(5) gives 0, VARCHAR2(5 CHAR) 1,
            // CHAR(5) 2 and NCHAR(5) 3.
            const int flags = (nat || charUnits ? 1 : 0) | (ty == OraType::Char || ty == OraType::NChar ? 2 : 0);
            // This local variable hides the text() method for the rest of the block. Intervals
            // have a text form of their own, so they go through textOf and not through
            // ora_to_char.
            const QString text = IsIntervalType(a.type) ? textOf(a) : QStringLiteral("ora_to_char(") + a.sql + QLatin1Char(')');
            // A CHAR or NCHAR without a length has an empty list, and value(0, 1) then supplies a
            // length of 1.
            e.sql = QStringLiteral("ora_cast_char(") + text + QLatin1Char(',') + QString::number(typeArgs.value(0, 1)) + QLatin1Char(',')
                + QString::number(flags) + QLatin1Char(')');
        } else if (IsCharType(ty))
            e.sql = IsIntervalType(a.type) ? textOf(a) : QStringLiteral("ora_to_char(%1)").arg(a.sql);
        else if (ty == OraType::BinaryDouble || ty == OraType::BinaryFloat)
            e.sql = QStringLiteral("ora_cv(") + a.sql + QStringLiteral(", 6, 0, 0, 0, '')"); // an IEEE double
        else if (e.sql.isEmpty())
            e.sql = a.sql;
        return e;
    }
    return std::nullopt;
}

// EXTRACT, TRIM, the JSON functions and XMLSERIALIZE: keywords inside their parentheses.
std::optional<Ex> Translator::parseSyntaxFunction(Scope *sc, const QString &fn, int pos)
{
    if (fn == QLatin1String("EXTRACT")) {
        expectS("(");
        const int fieldPos = curPos();
        // The field is a bare word and not an expression, so it is read as an identifier and
        // passed to the engine function as a quoted string.
        const QString field = ident().toUpper();
        expectW("FROM");
        Ex a = parseExpr(sc);
        expectS(")");
        // A DATE has no time fields to extract, and only a zoned value has a zone.
        const bool timeField = field == QLatin1String("HOUR") || field == QLatin1String("MINUTE") || field == QLatin1String("SECOND");
        const bool zoneField = field.startsWith(QLatin1String("TIMEZONE_"));
        // A TIMESTAMP WITH TIME ZONE passes with any field. A value whose type isn't known during
        // translation passes too, as only DATE and TIMESTAMP are tested.
        if ((a.type == OraType::Date && (timeField || zoneField)) || (a.type == OraType::Timestamp && zoneField))
            fail(30076, QStringLiteral("invalid extract field for extract source"), fieldPos);
        Ex e;
        // The last argument tells the two interval kinds apart, 1 for year to month and 0 for day
        // to second. EXTRACT(MONTH FROM v) on a year to month interval becomes
        // ora_extract_interval('MONTH', v, 1).
        e.sql = IsIntervalType(a.type)
            ? QStringLiteral("ora_extract_interval(%1, %2, %3)")
                  .arg(QuoteLiteral(field.toUpper()), a.sql, a.type == OraType::IntervalYM ? QStringLiteral("1") : QStringLiteral("0"))
            : QStringLiteral("ora_extract(%1, %2)").arg(QuoteLiteral(field), a.sql);
        // The region and the abbreviation of a zone are names; the remaining fields, TIMEZONE_HOUR
        // among them, are numbers.
        e.type = field == QLatin1String("TIMEZONE_REGION") || field == QLatin1String("TIMEZONE_ABBR") ? OraType::Varchar2 : OraType::Number;
        return e;
    }
    if (fn == QLatin1String("TRIM")) {
        expectS("(");
        QString mode = QStringLiteral("BOTH");
        const bool hasMode = atW("LEADING") || atW("TRAILING") || atW("BOTH");
        if (hasMode) {
            mode = word();
            next();
        }
        QString chars = QStringLiteral("' '");
        Ex e;
        // TRIM(LEADING FROM s) trims blanks; FROM needs a side or a character before it.
        if (atW("FROM")) {
            if (!hasMode)
                fail(30000, QStringLiteral("missing either trim specification or char expression in TRIM"));
            next();
            Ex s = parseExpr(sc);
            refuseCondition(s);
            e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(s.sql, chars, QuoteLiteral(mode));
            expectS(")");
            e.type = OraType::Varchar2;
            return e;
        }
        // Whether this is the string or the characters to trim shows only when the next token is
        // read. TRIM(BOTH 'x' FROM s) gives ora_trim(s, 'x', 'BOTH'), while TRIM(s) gives
        // ora_trim(s, ' ', 'BOTH').
        Ex first = parseExpr(sc);
        if (acceptW("FROM")) {
            chars = first.sql;
            Ex s = parseExpr(sc);
            e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(s.sql, chars, QuoteLiteral(mode));
        } else {
            e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(first.sql, chars, QuoteLiteral(mode));
        }
        expectS(")");
        e.type = OraType::Varchar2;
        return e;
    }
    // A JSON_ name that parseJsonFunction does not take falls through to the end, so parseFunction
    // can still look for it in the table and among the stored functions.
    if (fn.startsWith(QLatin1String("JSON_")))
        if (std::optional<Ex> j = parseJsonFunction(sc, fn, pos))
            return *j;
    if (fn == QLatin1String("XMLSERIALIZE")) {
        expectS("(");
        acceptW("CONTENT");
        acceptW("DOCUMENT");
        Ex a = parseExpr(sc);
        expectS(")");
        // The value passes through unchanged, but the result is a function call, so it must no
        // longer count as a plain column.
        a.isColumn = false;
        return a;
    }
    return std::nullopt;
}

} // namespace oda::embedded::translator
