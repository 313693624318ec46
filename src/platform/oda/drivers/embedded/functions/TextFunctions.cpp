// Text functions: concatenation, LIKE, SUBSTR, INSTR, LENGTH, case, trimming and padding,
// REPLACE, TRANSLATE, CHR, ASCII, SOUNDEX, ASCIISTR, UNISTR and CAST to a character type;
// characters counted as AL32UTF8 counts them.
#include "platform/oda/drivers/embedded/functions/FunctionsInternal.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>

namespace oda::embedded {

using namespace sqlfn;

// Each character is drawn independently from a pool that the option letter selects, ignoring case;
// an option that is empty or not recognised leaves the pool at capital letters.
QString RandomString(const QString &option, qint64 length)
{
    const QString opt = option.toUpper();
    const QString upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), lower = upper.toLower(), digits = QStringLiteral("0123456789");
    QString chars = upper;
    if (opt == QLatin1String("L"))
        chars = lower;
    else if (opt == QLatin1String("A"))
        chars = upper + lower;
    else if (opt == QLatin1String("X"))
        chars = upper + digits;
    else if (opt == QLatin1String("P")) {
        // P takes the printable ASCII range from space (32) to tilde (126), 95 characters in all.
        chars.clear();
        for (char ch = ' '; ch <= '~'; ++ch)
            chars += QLatin1Char(ch);
    }
    QString out;
    // The clamp turns a negative length into an empty result and stops a huge one at 4000
    // characters.
    for (qint64 k = 0, n = std::clamp<qint64>(length, 0, 4000); k < n; ++k)
        out += chars[int(QRandomGenerator::global()->bounded(int(chars.size())))];
    return out;
}

namespace {

// Tells callers whether one QChar may still be treated as one character. When it returns true they
// switch to UTF-32, where each code point is one element, at the price of converting the text.
bool HasPairs(const QString &s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isHighSurrogate(); });
}

} // namespace

// Starts from the number of UTF-16 units and takes one off for each well-formed pair, so "a", a
// paired character and "b" are 4 units but 3 characters. A surrogate without its partner counts as
// one.
qsizetype CharCount(const QString &text)
{
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --n;
            // Steps over the low half, which has been counted together with its high half.
            ++i;
        }
    return n;
}

// Position is zero-based and both numbers are in characters; a negative count means up to the end
// of the text. Without surrogate pairs characters and QChars coincide, so plain mid() is enough.
QString CharMid(const QString &text, qsizetype pos, qsizetype count)
{
    if (!HasPairs(text))
        return text.mid(pos, count);
    const std::u32string u = text.toStdU32String();
    // Needed because u32string::substr throws when the start lies beyond the end.
    if (pos >= qsizetype(u.size()))
        return {};
    return QString::fromStdU32String(u.substr(size_t(pos), count < 0 ? std::u32string::npos : size_t(count)));
}

// Maps one code point to one code point, so the result has as many UTF-16 units as the input. That
// differs from QString::toUpper(), which may lengthen text: "ß" stays "ß" here instead of becoming
// "SS".
QString OraCase(const QString &text, bool upper)
{
    // The buffer starts without contents, so the loop has to fill every unit; each branch writes
    // exactly as many units as it consumes.
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const QChar *c = text.constData(), *end = c + text.size();
    while (c < end) {
        // A surrogate with no partner fails this test and goes through the single-unit branch
        // below.
        if (c->isHighSurrogate() && c + 1 < end && c[1].isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c[0], c[1]);
            const char32_t m = upper ? QChar::toUpper(u) : QChar::toLower(u);
            *o++ = QChar(QChar::highSurrogate(m));
            *o++ = QChar(QChar::lowSurrogate(m));
            c += 2;
            continue;
        }
        *o++ = upper ? c->toUpper() : c->toLower();
        ++c;
    }
    return out;
}

namespace {

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString out;
    // Stays null until the first numeric argument, so a concatenation of text alone never looks up
    // the session's numeric characters.
    QChar d;
    // Text is never taken for a date by its shape: DATE operands come converted by the translator.
    for (int i = 0; i < argc; ++i) {
        const int t = sqlite3_value_type(argv[i]);
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || (t == SQLITE_BLOB && dec::IsEncoded(argv[i]))) {
            // A number's text has the session's decimal character.
            if (d.isNull())
                d = NumericCharsOf(S(ctx)).first;
            QString n = ValueAsText(argv[i]);
            // The number's text is built with a point and changed afterwards: with a decimal
            // comma, 1.5 is appended as "1,5".
            if (d != QLatin1Char('.'))
                n.replace(QLatin1Char('.'), d);
            out += n;
        } else {
            out += ValueAsText(argv[i]);
        }
    }
    ResultText(ctx, out);
}

// Returns 1 or 0, or NULL when the text or the pattern is NULL. A NULL third argument means that
// no escape character is in force.
void fnLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = ValueAsText(argv[0]), p = ValueAsText(argv[1]);
    QChar esc;
    if (!IsNull(argv[2])) {
        const QString e = Text(argv[2]);
        // Empty text is refused here too; only NULL stands for "no escape".
        if (e.size() != 1) {
            ResultError(ctx, 1425, QStringLiteral("escape character must be character string of length 1"));
            return;
        }
        esc = e[0];
    }
    // Under NLS_COMP LINGUISTIC with a _CI sort, LIKE ignores case as = does.
    if (S(ctx)->caseInsensitiveCompare()) {
        // All three must be folded together: an escape letter left unfolded would no longer be
        // found in the folded pattern.
        s = s.toCaseFolded();
        p = p.toCaseFolded();
        esc = esc.toCaseFolded();
    }
    // Case-sensitive LIKE with % and _ (SQLite's own LIKE ignores case).
    std::function<bool(int, int)> match = [&](int si, int pi) -> bool {
        // si walks the text and pi the pattern. The loop handles literals and _ in place and
        // recurses only for %, where several continuations are possible.
        while (pi < p.size()) {
            QChar c = p[pi];
            // Tested before the wildcards, so that an escaped % or _ is compared as an ordinary
            // character: with escape !, the pattern '5!%' matches '5%' but not '50'.
            if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
                if (si >= s.size() || s[si] != p[pi + 1])
                    return false;
                ++si;
                pi += 2;
                continue;
            }
            if (c == QLatin1Char('%')) {
                // A run of % means the same as one, and collapsing it avoids a level of recursion
                // for each sign.
                while (pi < p.size() && p[pi] == QLatin1Char('%'))
                    ++pi;
                if (pi == p.size())
                    return true;
                // Tries the rest of the pattern at each later start until one fits. For 'abcb'
                // LIKE '%b', the b at index 1 fails because text remains after it, and the b at
                // index 3 succeeds.
                for (int k = si; k <= s.size(); ++k)
                    if (match(k, pi))
                        return true;
                return false;
            }
            if (si >= s.size())
                return false;
            if (c != QLatin1Char('_') && c != s[si])
                return false;
            ++si;
            ++pi;
        }
        // The pattern is used up, so the text must be as well: 'abc' LIKE 'ab' is 0.
        return si == s.size();
    };
    sqlite3_result_int(ctx, match(0, 0));
}

// Positions count characters from 1, and negative ones count back from the end. NULL comes back
// for any NULL argument, a start outside the text or a length below 1.
void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = ValueAsText(argv[0]);
    double fp, fl = 0;
    if (!NumArg(ctx, argv[1], fp) || (argc > 2 && !NumArg(ctx, argv[2], fl)))
        return;
    const qint64 size = CharCount(s);
    // The cast drops the fraction, so 2.9 starts at 2, while 0.5 becomes 0 and then 1.
    qint64 pos = qint64(fp);
    if (pos == 0)
        pos = 1;
    // For 'abcdef' and -3 this gives 6 - 3 + 1 = 4, hence 'def'. With -7 it gives 0, which the
    // range test below turns into NULL.
    if (pos < 0)
        pos = size + pos + 1;
    if (pos < 1 || pos > size) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc > 2 && fl < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    // The cap keeps a very large length within the integer range when the double is converted.
    // CharMid takes a zero-based start, hence pos - 1.
    ResultText(ctx, argc > 2 ? CharMid(s, pos - 1, qint64(std::min<double>(fl, 1e9))) : CharMid(s, pos - 1));
}

// SUBSTRB counts bytes of the database character set (UTF-8). The bytes of a character that
// the cut splits are given as blanks, one per byte, so the result has the bytes asked for.
void fnSubstrb(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    // From here on every position and size is in UTF-8 bytes, including the size used to resolve a
    // negative start.
    const QByteArray s = ValueAsText(argv[0]).toUtf8();
    double fp, fl = 0;
    if (!NumArg(ctx, argv[1], fp) || (argc > 2 && !NumArg(ctx, argv[2], fl)))
        return;
    qint64 pos = qint64(fp);
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size() || (argc > 2 && fl < 1)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 from = pos - 1;
    // The end is exclusive and never goes past the text, so a length that is too large simply
    // takes what is left.
    const qint64 to = argc > 2 ? std::min<qint64>(s.size(), from + qint64(std::min<double>(fl, 1e12))) : s.size();
    // In UTF-8 each byte after the first of a character has the bit form 10xxxxxx.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    QByteArray out;
    out.reserve(int(to - from));
    qint64 i = from;
    // A start inside a character: its remaining bytes.
    while (i < to && continuation(s[int(i)])) {
        out += ' ';
        ++i;
    }
    // Here i stands on the first byte of a character. 'aé' is the bytes 61 C3 A9; for bytes 1 to 2
    // the a is copied, é would end at 3, past the limit of 2, and one blank replaces its first
    // byte.
    while (i < to) {
        qint64 end = i + 1;
        while (end < s.size() && continuation(s[int(end)]))
            ++end;
        if (end <= to)
            out += s.mid(int(i), int(end - i));
        else
            out += QByteArray(int(to - i), ' ');
        i = end;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because out is destroyed on
    // return.
    sqlite3_result_text(ctx, out.constData(), out.size(), SQLITE_TRANSIENT);
}

// Declared ahead because fnInstr calls it before its body appears. Within it Text is the template
// parameter, not the Text() helper that other functions here call.
template <typename Text> void Instr(sqlite3_context *ctx, int argc, sqlite3_value **argv, const Text &s, const Text &sub);

// Text by characters, for INSTR over characters outside the BMP.
struct U32Text
{
    std::u32string s;
    qsizetype size() const { return qsizetype(s.size()); }
    qsizetype indexOf(const U32Text &o, qsizetype from) const
    {
        // Turns npos into -1, the "not found" value that QString and QByteArray use, so that Instr
        // can treat the three types alike.
        const size_t r = s.find(o.s, size_t(from));
        return r == std::u32string::npos ? -1 : qsizetype(r);
    }
    qsizetype lastIndexOf(const U32Text &o, qsizetype from) const
    {
        // The match may start at from or earlier. A negative from must not arrive here: cast to
        // size_t it becomes a huge number and the whole text would be searched.
        const size_t r = s.rfind(o.s, size_t(from));
        return r == std::u32string::npos ? -1 : qsizetype(r);
    }
};

// INSTR counts characters, INSTRB bytes of the database character set (UTF-8).
template <bool Bytes> void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL position or occurrence gives NULL just as a NULL text does.
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    if constexpr (Bytes) {
        Instr(ctx, argc, argv, ValueAsText(argv[0]).toUtf8(), ValueAsText(argv[1]).toUtf8());
    } else {
        const QString s = ValueAsText(argv[0]), sub = ValueAsText(argv[1]);
        // One paired character in either text sends both to UTF-32, since Instr needs them in the
        // same type and counting the same unit.
        if (HasPairs(s) || HasPairs(sub))
            Instr(ctx, argc, argv, U32Text{s.toStdU32String()}, U32Text{sub.toStdU32String()});
        else
            Instr(ctx, argc, argv, s, sub);
    }
}

// Finds the nth occurrence and returns its position from 1, or 0 when there are too few. The unit
// is whatever Text is made of: bytes, UTF-16 units or code points. A negative position searches
// backwards from that place.
template <typename Text> void Instr(sqlite3_context *ctx, int argc, sqlite3_value **argv, const Text &s, const Text &sub)
{
    qint64 pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    qint64 nth = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    // The occurrence is judged first, so a position of 0 together with an occurrence of 0 raises
    // ORA-01428 instead of returning 0.
    if (pos == 0 || nth <= 0) {
        if (nth <= 0)
            ResultError(ctx, 1428, QStringLiteral("argument '%1' is out of range").arg(nth));
        else
            sqlite3_result_int(ctx, 0);
        return;
    }
    int found = 0;
    if (pos > 0) {
        int i = int(pos - 1);
        while ((i = int(s.indexOf(sub, i))) >= 0) {
            if (++found == nth) {
                sqlite3_result_int(ctx, i + 1);
                return;
            }
            // Moving on by one, not by the length of sub, lets occurrences overlap: the second
            // 'aa' in 'aaa' is found at position 2.
            ++i;
        }
    } else {
        // Position -1 is the last element. For 'banana', 'an', -1, 2 the search starts at index 5,
        // finds index 3, goes on from 2 and finds index 1, so the result is 2.
        int i = int(s.size() + pos);
        // The test for i >= 0 comes before the search because lastIndexOf reads a negative start
        // as something else. It also ends the search after a match at index 0, and skips it when
        // the position lies before the text.
        while (i >= 0 && (i = int(s.lastIndexOf(sub, i))) >= 0) {
            if (++found == nth) {
                sqlite3_result_int(ctx, i + 1);
                return;
            }
            --i;
        }
    }
    sqlite3_result_int(ctx, 0);
}

void fnLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Raw binary is measured in bytes; a number held as an encoded blob is measured by the length
    // of its text instead.
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB && !dec::IsEncoded(argv[0])) {
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
        return;
    }
    sqlite3_result_int64(ctx, CharCount(ValueAsText(argv[0])));
}

void fnLengthb(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // Counts UTF-8 bytes where fnLength counts characters, so 'é' has length 1 there and 2 here.
    sqlite3_result_int64(ctx, ValueAsText(argv[0]).toUtf8().size());
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv) { IsNull(argv[0]) ? sqlite3_result_null(ctx) : ResultText(ctx, OraCase(ValueAsText(argv[0]), true)); }
void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv) { IsNull(argv[0]) ? sqlite3_result_null(ctx) : ResultText(ctx, OraCase(ValueAsText(argv[0]), false)); }

// Lowercases everything first, then raises the first character of each run of letters and digits.
// A digit can open a word, so '3RD ST' becomes '3rd St'.
void fnInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = OraCase(ValueAsText(argv[0]), false);
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            // Anything that is neither letter nor digit ends the word, an apostrophe included:
            // "o'neil" gives "O'Neil".
            start = true;
        }
    }
    ResultText(ctx, s);
}

// The set is a collection of characters, not a prefix or suffix: trimming 'xyxabc' on the left
// with 'xy' leaves 'abc'.
QString TrimSide(const QString &s, const QString &set, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    // Stopping at b keeps the length from going negative when the left pass has already consumed
    // the whole text.
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    return s.mid(b, e - b);
}

void fnLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), argc > 1 ? ValueAsText(argv[1]) : QStringLiteral(" "), true, false));
}
void fnRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), argc > 1 ? ValueAsText(argv[1]) : QStringLiteral(" "), false, true));
}
void fnTrim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    const QString set = ValueAsText(argv[1]);
    if (set.size() != 1) {
        ResultError(ctx, 30001, QStringLiteral("trim set should have only one character"));
        return;
    }
    const QString mode = Text(argv[2]);
    // Any mode other than LEADING and TRAILING trims both sides.
    ResultText(ctx, TrimSide(ValueAsText(argv[0]), set, mode != QLatin1String("TRAILING"), mode != QLatin1String("LEADING")));
}

// Shared by LPAD and RPAD. The width is in characters, and text that is already too long keeps its
// first len characters on either side's call.
void Pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    double n;
    if (!NumArg(ctx, argv[1], n))
        return;
    // Limits the size of the result, and drops a fraction, so a width of 5.9 means 5.
    const int len = int(std::min(n, 32767.0));
    if (len <= 0) { sqlite3_result_null(ctx); return; }
    const QString fill = argc > 2 ? ValueAsText(argv[2]) : QStringLiteral(" ");
    if (HasPairs(s) || HasPairs(fill)) {
        const std::u32string u = s.toStdU32String(), f = fill.toStdU32String();
        if (qsizetype(u.size()) >= len) { ResultText(ctx, QString::fromStdU32String(u.substr(0, size_t(len)))); return; }
        std::u32string pad;
        while (pad.size() < size_t(len) - u.size())
            pad += f;
        // The last copy of the fill may overshoot and is cut: LPAD('7', 4, 'xy') needs 3
        // characters, builds 'xyxy', keeps 'xyx' and returns 'xyx7'.
        pad.resize(size_t(len) - u.size());
        ResultText(ctx, QString::fromStdU32String(left ? pad + u : u + pad));
        return;
    }
    if (s.size() >= len) { ResultText(ctx, s.left(len)); return; }
    QString padding;
    // The same steps as above on QChars, valid because neither text has a surrogate pair.
    while (padding.size() < len - s.size())
        padding += fill;
    padding.truncate(len - int(s.size()));
    ResultText(ctx, left ? padding + s : s + padding);
}
void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { Pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { Pad(ctx, argc, argv, false); }

void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    QString s = ValueAsText(argv[0]);
    // With nothing to search for, the text comes back unchanged.
    if (IsNull(argv[1])) { ResultText(ctx, s); return; }
    // Called with two arguments, it deletes every match.
    s.replace(ValueAsText(argv[1]), argc > 2 ? ValueAsText(argv[2]) : QString());
    ResultText(ctx, s);
}

void fnTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]), from = ValueAsText(argv[1]), to = ValueAsText(argv[2]);
    if (HasPairs(s) || HasPairs(from) || HasPairs(to)) {
        const std::u32string u = s.toStdU32String(), f = from.toStdU32String(), t = to.toStdU32String();
        std::u32string out;
        for (char32_t c : u) {
            // The first occurrence in from decides, so a repeated character there has no further
            // effect. One with no counterpart in to is dropped: TRANSLATE('abcd', 'abc', 'xy') is
            // 'xyd'.
            const size_t i = f.find(c);
            if (i == std::u32string::npos)
                out += c;
            else if (i < t.size())
                out += t[i];
        }
        ResultText(ctx, QString::fromStdU32String(out));
        return;
    }
    QString out;
    for (QChar c : s) {
        // The same mapping by position, on QChars.
        const int i = int(from.indexOf(c));
        if (i < 0)
            out += c;
        else if (i < to.size())
            out += to[i];
    }
    ResultText(ctx, out);
}

// CHR and ASCII work on the character's bytes in the database character set (AL32UTF8), as
// the server does: CHR(50089) is "é" and ASCII('é') is 50089. A number whose bytes are no UTF-8
// character is taken as a code point, so that CHR(233) still gives "é".
void fnChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const qint64 c = sqlite3_value_int64(argv[0]);
    // Four bytes are the longest UTF-8 character, so larger numbers cannot name one.
    if (c < 0 || c > 0xFFFFFFFFLL) { sqlite3_result_null(ctx); return; }
    QByteArray bytes;
    // Splits the number with its highest byte first: 50089 is 0xC3A9 and gives C3 A9.
    for (qint64 v = c; v > 0; v >>= 8)
        bytes.prepend(char(v & 0xFF));
    // The loop above yields nothing for 0, so CHR(0) gets its single zero byte here.
    if (bytes.isEmpty())
        bytes.append('\0');
    // Stateless makes an unfinished sequence at the end an error, not a beginning kept for later
    // input.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict.decode(bytes);
    // The bytes must form exactly one character. 16706 is 0x4142, valid UTF-8 for "AB" but two
    // characters, so it is taken as code point U+4142 instead.
    if (!strict.hasError() && decoded.size() && decoded.toUcs4().size() == 1) {
        sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    // 0x10FFFF is the last Unicode code point, so nothing beyond it can be converted.
    if (c > 0x10FFFF) { sqlite3_result_null(ctx); return; }
    const char32_t cp = char32_t(c);
    ResultText(ctx, QString::fromUcs4(&cp, 1));
}

void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QByteArray b = ValueAsText(argv[0]).toUtf8();
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const int n = int(b.size());
    // Empty text has no first byte, so this must come before p[0] is read.
    if (n == 0) { sqlite3_result_null(ctx); return; }
    // The first character's UTF-8 bytes, read as one number.
    int len = p[0] < 0x80 ? 1 : p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 1;
    // Keeps the loop inside the buffer when fewer bytes follow than the first one announces.
    len = std::min(len, n);
    qint64 v = 0;
    // The first byte ends up highest: '€' is E2 82 AC and gives 14844588.
    for (int k = 0; k < len; ++k)
        v = (v << 8) | p[k];
    sqlite3_result_int64(ctx, v);
}

// American Soundex on the ASCII letters: the first letter, then the codes of the consonants
// that follow, a run of one code counted once even across H and W; vowels end a run.
void fnSoundex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    //                         ABCDEFGHIJKLMNOPQRSTUVWXYZ
    static const char codes[] = "01230120022455012623010202";
    const QString s = ValueAsText(argv[0]);
    QString out;
    // Code of the run in progress; 0 means no run, which is different from the character '0' in
    // the table.
    char prev = 0;
    for (QChar qc : s) {
        const char16_t u = qc.unicode();
        if (u >= 128 || !std::isalpha(int(u)))
            continue;
        const char c = char(std::toupper(int(u)));
        const char code = codes[c - 'A'];
        if (out.isEmpty()) {
            out += QLatin1Char(c);
            // The first letter's own code opens a run, so the f in 'Pfister' is not coded again
            // and the result is P236.
            prev = code;
            continue;
        }
        // Must precede the test for '0', because the table gives H and W that code and they would
        // end the run. In 'Ashcraft' s and c therefore count once: A261.
        if (c == 'H' || c == 'W')
            continue;
        // After a vowel the same code counts again: 'Sas' gives S200.
        if (code == '0') {
            prev = 0;
            continue;
        }
        if (code != prev)
            out += QLatin1Char(code);
        prev = code;
        if (out.size() == 4)
            break;
    }
    if (out.isEmpty()) { sqlite3_result_null(ctx); return; }
    while (out.size() < 4)
        out += QLatin1Char('0');
    ResultText(ctx, out);
}

// Characters outside ASCII, and the backslash, as \XXXX of their UTF-16 code units.
void fnAsciistr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    QString out;
    out.reserve(s.size());
    // Goes by UTF-16 units, so a character outside the BMP is written as two groups: U+1F600
    // becomes \D83D\DE00.
    for (QChar c : s) {
        if (c.unicode() < 128 && c != QLatin1Char('\\'))
            out += c;
        else
            out += QStringLiteral("\\%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    }
    ResultText(ctx, out);
}

// The reverse of ASCIISTR: \XXXX is a UTF-16 code unit, \\ a backslash.
void fnUnistr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const QString s = ValueAsText(argv[0]);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\')) {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
            continue;
        }
        // Four more characters must follow the backslash, otherwise the loop below would read past
        // the end.
        bool ok = i + 4 < s.size();
        uint unit = 0;
        for (int k = 1; ok && k <= 4; ++k) {
            const int d = QChar(s[i + k]).isDigit() || (s[i + k].toLower() >= QLatin1Char('a') && s[i + k].toLower() <= QLatin1Char('f'))
                              ? QString(s[i + k]).toInt(nullptr, 16)
                              : -1;
            // isDigit() also accepts digits of other scripts, so the ASCII test is what limits the
            // escape to 0-9 and a-f.
            ok = d >= 0 && s[i + k].unicode() < 128;
            unit = unit * 16 + uint(d);
        }
        if (!ok) {
            ResultError(ctx, 30186, QStringLiteral("'\\' must be followed by four hexdecimal characters or another '\\'"));
            return;
        }
        // Two escapes in a row that hold a high and a low surrogate end up side by side and so
        // form one character.
        out += QChar(char16_t(unit));
        i += 4;
    }
    ResultText(ctx, out);
}

// ora_cast_char(text, length, flags): CAST to a character type of that length; flags 1 counts
// characters (else bytes), 2 pads with blanks as CHAR does.
void fnCastChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const qint64 length = sqlite3_value_int64(argv[1]);
    const int flags = sqlite3_value_int(argv[2]);
    const QString t = ValueAsText(argv[0]);
    // Measured in the unit the type was declared with, so that have and length can be compared
    // directly.
    const qint64 have = (flags & 1) ? CharCount(t) : t.toUtf8().size();
    // Text that is too long raises an error; it is not cut to fit.
    if (have > length) {
        ResultError(ctx, 25137, QStringLiteral("Data value out of range"));
        return;
    }
    if ((flags & 2) && have < length) {
        // A blank is one byte and one character, so the difference is the right number of blanks
        // in either unit.
        ResultText(ctx, t + QString(int(length - have), QLatin1Char(' ')));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

} // namespace

void sqlfn::RegisterTextFunctions(sqlite3 *db, Session *session)
{
    // Each row gives the SQL name, the argument count and the handler. With -1 SQLite accepts any
    // count and the handler looks at argc; a fixed count must cover every argv index its handler
    // reads unchecked, such as argv[2] in fnLike.
    static const Fn fns[] = {
        {"ora_concat", -1, fnConcat, true},
        {"ora_like", 3, fnLike, true},
        {"ora_substr", -1, fnSubstr, true},
        {"ora_substrb", -1, fnSubstrb, true},
        {"ora_instr", -1, fnInstr<false>, true},
        {"ora_instrb", -1, fnInstr<true>, true},
        {"ora_length", 1, fnLength, true},
        {"ora_lengthb", 1, fnLengthb, true},
        {"ora_upper", 1, fnUpper, true},
        {"ora_lower", 1, fnLower, true},
        {"ora_initcap", 1, fnInitcap, true},
        {"ora_ltrim", -1, fnLtrim, true},
        {"ora_rtrim", -1, fnRtrim, true},
        {"ora_trim", 3, fnTrim, true},
        {"ora_lpad", -1, fnLpad, true},
        {"ora_rpad", -1, fnRpad, true},
        {"ora_replace", -1, fnReplace, true},
        {"ora_translate", 3, fnTranslate, true},
        {"ora_chr", 1, fnChr, true},
        {"ora_ascii", 1, fnAscii, true},
        {"ora_soundex", 1, fnSoundex, true},
        {"ora_asciistr", 1, fnAsciistr, true},
        {"ora_unistr", 1, fnUnistr, true},
        {"ora_cast_char", 3, fnCastChar, true},
    };
    RegisterScalars(db, session, fns);
}

} // namespace oda::embedded
