// Regular expressions: REGEXP_LIKE, REGEXP_REPLACE, REGEXP_SUBSTR, REGEXP_INSTR and REGEXP_COUNT
// on Oracle's pattern syntax and match parameters.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QRegularExpression>

namespace oda::embedded {

using namespace sqlfn;

namespace {

// The pattern with Oracle's match parameters: i, c (last wins), n (. matches a newline), m
// (multi-line), x (blanks ignored). False: the error is set.
bool OraRegex(sqlite3_context *ctx, const QString &pattern, const QString &params, QRegularExpression &re)
{
    // Unicode properties let \w, \d and the like match letters and digits outside ASCII too.
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    for (QChar c : params) {
        switch (c.unicode()) {
        case 'i': o |= QRegularExpression::CaseInsensitiveOption; break;
        // Clearing the bit is what makes the last of i and c win: "ic" ends case-sensitive, "ci"
        // ends case-insensitive. The other options stay as they were.
        case 'c': o &= ~QRegularExpression::PatternOptions(QRegularExpression::CaseInsensitiveOption); break;
        case 'n': o |= QRegularExpression::DotMatchesEverythingOption; break;
        case 'm': o |= QRegularExpression::MultilineOption; break;
        case 'x': o |= QRegularExpression::ExtendedPatternSyntaxOption; break;
        default:
            // A single unknown letter fails the whole call, before the pattern is even compiled.
            // An empty params string skips the loop and leaves the default options.
            ResultError(ctx, 1760, QStringLiteral("illegal argument for function"));
            return false;
        }
    }
    re = QRegularExpression(pattern, o);
    if (!re.isValid()) {
        // PCRE's complaint as Oracle words it
        const QString why = re.errorString();
        // The cases are told apart by fragments of the library's English message, so they depend
        // on its wording. A message that contains none of them ends as 12725, whatever its real
        // cause.
        if (why.contains(QLatin1String("terminating ]")))
            ResultError(ctx, 12726, QStringLiteral("unmatched bracket in regular expression"));
        else if (why.contains(QLatin1String("non-existent subpattern")))
            ResultError(ctx, 12727, QStringLiteral("invalid back reference in regular expression"));
        else if (why.contains(QLatin1String("range out of order")))
            ResultError(ctx, 12728, QStringLiteral("invalid range in regular expression"));
        else if (why.contains(QLatin1String("POSIX class")))
            ResultError(ctx, 12729, QStringLiteral("invalid character class in regular expression"));
        else if (why.contains(QLatin1String("out of order in {}")))
            ResultError(ctx, 12732, QStringLiteral("invalid interval value in regular expression"));
        else
            ResultError(ctx, 12725, QStringLiteral("unmatched parentheses in regular expression"));
        return false;
    }
    return true;
}

// An optional whole-number argument (position, occurrence, ...); false: the error is set.
bool IntArg(sqlite3_context *ctx, int argc, sqlite3_value **argv, int i, qint64 def, qint64 min, qint64 &out)
{
    // An omitted argument returns the default without a range check, so def itself has to be
    // acceptable to the caller.
    out = def;
    if (i >= argc)
        return true;
    double d;
    if (!NumArg(ctx, argv[i], d))
        return false;
    // The fraction is cut off before the range check: 2.9 becomes 2, while 0.5 becomes 0 and fails
    // a minimum of 1. The error still quotes the number as it was given.
    out = qint64(d);
    if (out < min) {
        ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(FormatOraNumber(d)));
        return false;
    }
    return true;
}

// Positions count characters, a pair of surrogates as one: the unit offset of the 0-based
// character position (-1 past the end), and the characters before a unit offset.
qsizetype UnitOfChar(const QString &s, qint64 pos)
{
    // In a string of a, one surrogate pair and b, position 2 steps over 1 + 2 units and returns 3.
    // A position equal to the character count returns s.size(), which is still a valid start for
    // an empty match; only one beyond that leaves pos above 0 and gives -1.
    qsizetype u = 0;
    for (; pos > 0 && u < s.size(); --pos)
        u += s[u].isHighSurrogate() && u + 1 < s.size() && s[u + 1].isLowSurrogate() ? 2 : 1;
    return pos > 0 ? -1 : u;
}

// The inverse of UnitOfChar: it turns Qt's match offsets back into the character positions the SQL
// caller sees.
qint64 CharOfUnit(const QString &s, qsizetype unit)
{
    return CharCount(s.left(unit));
}

// The occurrence-th match at or after the 1-based position; an invalid match when there is none.
QRegularExpressionMatch NthMatch(const QRegularExpression &re, const QString &s, qint64 position, qint64 occurrence)
{
    // Callers pass a position of at least 1, enforced by their IntArg minimum, so the 0-based
    // value is not negative.
    const qsizetype from = UnitOfChar(s, position - 1);
    if (from < 0)
        return {};
    // The search starts at an offset in the whole string instead of in a cut copy. Match offsets
    // therefore stay relative to s, and lookbehind and ^ still see the text before the start.
    QRegularExpressionMatchIterator it = re.globalMatch(s, from);
    QRegularExpressionMatch m;
    for (qint64 k = 0; k < occurrence; ++k) {
        // Running out of matches returns a default-constructed match, whose hasMatch() is false;
        // callers test that and not an error.
        if (!it.hasNext())
            return {};
        m = it.next();
    }
    return m;
}

// Whether an argument other than the match parameter (at matchParam) is NULL: a NULL match
// parameter reads as none given.
bool AnyNull(int argc, sqlite3_value **argv, int matchParam = -1)
{
    // The default matchParam of -1 equals no index, so then no argument is exempt. Callers pass
    // the index that the match parameter has in their own signature: 4, 5 or 3.
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i]) && i != matchParam)
            return true;
    return false;
}

void fnRegexpLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL source or pattern makes the condition unknown, so a WHERE clause drops the row just
    // as it would for false.
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 2 ? Text(argv[2]) : QString(), re))
        return;
    sqlite3_result_int(ctx, re.match(ValueAsText(argv[0])).hasMatch());
}

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match_param]]]]):
// occurrence 0 replaces every match; \1 to \9 in the replacement are the groups.
void fnRegexpReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    // Unlike the sibling functions, a NULL pattern gives back the source unchanged, which is why
    // AnyNull is not used here.
    if (IsNull(argv[1])) { ResultText(ctx, s); return; }
    qint64 position, occurrence;
    if (!IntArg(ctx, argc, argv, 3, 1, 1, position) || !IntArg(ctx, argc, argv, 4, 0, 0, occurrence))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 5 ? Text(argv[5]) : QString(), re))
        return;
    // Without a replacement the matches are replaced by nothing, that is, deleted.
    const QString with = argc > 2 ? ValueAsText(argv[2]) : QString();
    // Builds the replacement for one match, since the groups differ from match to match. With the
    // pattern (\w+) (\w+) and the replacement \2 \1, "ab cd" becomes "cd ab".
    const auto expand = [&](const QRegularExpressionMatch &m) {
        QString r;
        for (int i = 0; i < with.size(); ++i) {
            // Just one digit belongs to the reference: \12 is group 1 followed by a literal 2. The
            // extra ++i skips that digit.
            if (with[i] == QLatin1Char('\\') && i + 1 < with.size() && with[i + 1].isDigit()) {
                r += m.captured(with[i + 1].digitValue());
                ++i;
            } else if (with[i] == QLatin1Char('\\') && i + 1 < with.size() && with[i + 1] == QLatin1Char('\\')) {
                r += with[++i]; // \\ is one backslash
            } else {
                // A backslash at the very end, or before a character that is neither a digit nor a
                // backslash, is kept as it is.
                r += with[i];
            }
        }
        return r;
    };
    const qsizetype from = UnitOfChar(s, position - 1);
    // Text before the start position is copied untouched. With a start past the end, out is
    // already the whole source, at is its length and the tail added below is empty.
    QString out = from < 0 ? s : s.left(from);
    qsizetype at = out.size();
    qint64 n = 0;
    QRegularExpressionMatchIterator it = from < 0 ? QRegularExpressionMatchIterator() : re.globalMatch(s, at);
    while (it.isValid() && it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++n;
        // A skipped match leaves at where it was, so its text is copied along with the next piece.
        // Replacing occurrence 2 of a by x in "a1a2a3" adds "a1" and "x", moves at to 3, and the
        // tail "2a3" gives "a1x2a3".
        if (occurrence != 0 && n != occurrence)
            continue;
        out += s.mid(at, m.capturedStart() - at) + expand(m);
        at = m.capturedEnd();
        if (occurrence != 0)
            break;
    }
    out += s.mid(at);
    ResultText(ctx, out);
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match_param [, subexpr]]]])
void fnRegexpSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 4)) { sqlite3_result_null(ctx); return; }
    qint64 position, occurrence, group;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position) || !IntArg(ctx, argc, argv, 3, 1, 1, occurrence)
        || !IntArg(ctx, argc, argv, 5, 0, 0, group))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 4 ? Text(argv[4]) : QString(), re))
        return;
    // A subexpression above 9, or one the pattern does not have, gives NULL and not an error. The
    // test needs the compiled pattern, so it comes after OraRegex; it also keeps the later cast to
    // int within range.
    if (group > 9 || group > re.captureCount()) { sqlite3_result_null(ctx); return; }
    const QRegularExpressionMatch m = NthMatch(re, ValueAsText(argv[0]), position, occurrence);
    if (!m.hasMatch()) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, m.captured(int(group)));
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match_param [, subexpr]]]]])
void fnRegexpInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 5)) { sqlite3_result_null(ctx); return; }
    qint64 position, occurrence, after, group;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position) || !IntArg(ctx, argc, argv, 3, 1, 1, occurrence)
        || !IntArg(ctx, argc, argv, 4, 0, 0, after) || !IntArg(ctx, argc, argv, 6, 0, 0, group))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 5 ? Text(argv[5]) : QString(), re))
        return;
    // From here on "not found" is 0, not NULL; NULL is left for NULL arguments.
    if (group > 9 || group > re.captureCount()) { sqlite3_result_int(ctx, 0); return; }
    const QString s = ValueAsText(argv[0]);
    const QRegularExpressionMatch m = NthMatch(re, s, position, occurrence);
    // The pattern can match while the group took no part in it, as group 2 of (a)|(b) on "a". Its
    // start is then -1, which also counts as not found.
    if (!m.hasMatch() || m.capturedStart(int(group)) < 0) { sqlite3_result_int(ctx, 0); return; }
    // Any non-zero return option gives the position just after the match. For b in a string of a,
    // one surrogate pair, b and c, the match covers units 3 to 4, so the result is 3, or 4 with
    // the option set.
    sqlite3_result_int64(ctx, CharOfUnit(s, after ? m.capturedEnd(int(group)) : m.capturedStart(int(group))) + 1);
}

// REGEXP_COUNT(source, pattern [, position [, match_param]])
void fnRegexpCount(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AnyNull(argc, argv, 3)) { sqlite3_result_null(ctx); return; }
    qint64 position;
    if (!IntArg(ctx, argc, argv, 2, 1, 1, position))
        return;
    QRegularExpression re;
    if (!OraRegex(ctx, Text(argv[1]), argc > 3 ? Text(argv[3]) : QString(), re))
        return;
    const QString s = ValueAsText(argv[0]);
    qint64 n = 0;
    // A start past the end counts 0 matches. The iterator steps past empty matches by itself, so
    // the loop ends even for a pattern such as x*.
    if (const qsizetype from = UnitOfChar(s, position - 1); from >= 0)
        for (QRegularExpressionMatchIterator it = re.globalMatch(s, from); it.hasNext(); it.next())
            ++n;
    sqlite3_result_int64(ctx, n);
}

} // namespace

void sqlfn::RegisterRegexpFunctions(sqlite3 *db, Session *session)
{
    // An argument count of -1 accepts any number, which is how the optional arguments can be left
    // out. The handlers look at argc before reading those, while source and pattern are read
    // unconditionally.
    static const Fn fns[] = {
        {"ora_regexp_instr", -1, fnRegexpInstr, true},
        {"ora_regexp_count", -1, fnRegexpCount, true},
        {"ora_regexp_like", -1, fnRegexpLike, true},
        {"ora_regexp_replace", -1, fnRegexpReplace, true},
        {"ora_regexp_substr", -1, fnRegexpSubstr, true},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
