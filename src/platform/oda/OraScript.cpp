/*
 * Splits a script by tokens rather than raw characters and runs the pieces in order. A ";" ends
 * plain SQL, a "/" alone on its line ends either kind of statement, and SQL*Plus lines found
 * before a statement are kept as its head. Execute splits the whole text first, then strips the
 * head and the closing ";" from each piece and runs it on one reused query. An error position from
 * the query is mapped back to the script through the piece's StartPos.
 */
#include "platform/oda/OraScript.h"

#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSqlParser.h"
#include "platform/oda/OraTokenizer.h"

namespace oda {

namespace {

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

int LineStart(QStringView text, int pos)
{
    while (pos > 0 && !IsLineBreak(text[pos - 1]))
        --pos;
    return pos;
}

int LineEnd(QStringView text, int pos) // position of the line break (or the text's end)
{
    while (pos < text.size() && !IsLineBreak(text[pos]))
        ++pos;
    return pos;
}

// Steps over both characters of a "\r\n" pair, so one break never counts as two lines. The result
// is capped at the text's size, which lets the callers' loops end on a last line without a break.
int NextLine(QStringView text, int lineEnd)
{
    if (lineEnd < text.size() && text[lineEnd] == QLatin1Char('\r') && lineEnd + 1 < text.size() && text[lineEnd + 1] == QLatin1Char('\n'))
        return lineEnd + 2;
    return std::min<int>(lineEnd + 1, int(text.size()));
}

bool OnlyBlanks(QStringView s)
{
    return s.trimmed().isEmpty();
}

// A "/" that is alone on its line.
bool IsSlashLine(QStringView text, const Token &t)
{
    if (t.kind != TokenKind::Symbol || t.len != 1 || text[t.pos] != QLatin1Char('/'))
        return false;
    const int ls = LineStart(text, t.pos), le = LineEnd(text, t.end());
    return OnlyBlanks(text.mid(ls, t.pos - ls)) && OnlyBlanks(text.mid(t.end(), le - t.end()));
}

// Gives from - 1 when the range holds only blanks, so that the callers' length e - start + 1 comes
// out as 0.
int LastNonBlank(QStringView text, int from, int before)
{
    int e = before - 1;
    while (e >= from && text[e].isSpace())
        --e;
    return e;
}

} // namespace

bool TOraScript::IsSqlPlusCommandLine(QStringView line)
{
    const QStringView l = line.trimmed();
    if (l.startsWith(QLatin1Char('@')))
        return true;
    int e = 0;
    while (e < l.size() && (l[e].isLetter() || l[e] == QLatin1Char('_')))
        ++e;
    const QStringView word = l.left(e);
    if (word.isEmpty())
        return false;
    static const char *words[] = {"ACCEPT", "APPEND", "ARCHIVE", "ATTRIBUTE", "BREAK", "BTITLE", "CHANGE", "CLEAR", "COLUMN",
                                  "COL", "COMPUTE", "CONNECT", "CONN", "COPY", "DEFINE", "DEF", "DEL", "DESCRIBE", "DESC",
                                  "DISCONNECT", "EDIT", "EXIT", "QUIT", "GET", "HELP", "HOST", "INPUT", "LIST", "PASSWORD",
                                  "PAUSE", "PRINT", "PROMPT", "PRO", "RECOVER", "REMARK", "REM", "REPFOOTER", "REPHEADER",
                                  "RUN", "SAVE", "SET", "SHOW", "SHUTDOWN", "SPOOL", "SPO", "START", "STARTUP", "STORE",
                                  "TIMING", "TTITLE", "UNDEFINE", "VARIABLE", "VAR", "WHENEVER", "CL"};
    bool hit = false;
    for (const char *w : words)
        hit = hit || word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    if (!hit)
        return false;
    // SET ROLE / SET TRANSACTION / SET CONSTRAINTS are SQL.
    if (word.compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0) {
        const QStringView rest = l.mid(e).trimmed();
        // The character after the keyword must not be a letter or digit. That is why both
        // CONSTRAINT and CONSTRAINTS are listed: for SET CONSTRAINTS ALL the first fails on the
        // following S and the second matches.
        for (const char *sql : {"ROLE", "TRANSACTION", "CONSTRAINT", "CONSTRAINTS"})
            if (rest.startsWith(QLatin1String(sql), Qt::CaseInsensitive)
                && (rest.size() == qsizetype(strlen(sql)) || !rest[qsizetype(strlen(sql))].isLetterOrNumber()))
                return false;
    }
    // A word followed by "(" or "=" or ":=" is no SQL*Plus line (a PL/SQL call or an assignment).
    const QStringView after = l.mid(e).trimmed();
    if (after.startsWith(QLatin1Char('(')) || after.startsWith(QLatin1String(":=")) || after.startsWith(QLatin1Char('.')))
        return false;
    return true;
}

std::vector<TScriptStatement> TOraScript::Split(QStringView text)
{
    std::vector<TScriptStatement> out;
    const int n = int(text.size());
    TokenizerOptions opts;
    opts.keepComments = true;
    opts.keepWhitespace = false;
    int pos = 0;
    while (pos < n) {
        int start = -1;
        bool decided = false, plsql = false, hasHead = false, ended = false;
        OraLexer lex(text, pos, opts);
        Token t;
        int lastEnd = pos;
        while (lex.next(t)) {
            if (!decided) {
                if (t.isComment()) {
                    if (start < 0)
                        start = t.pos;
                    lastEnd = t.end();
                    continue;
                }
                // Command lines are looked for only before the first real token. A line such as
                // SET a = 1 inside an UPDATE, or START WITH inside a query, therefore stays part
                // of the SQL.
                const int ls = LineStart(text, t.pos);
                const int le = LineEnd(text, t.pos);
                if (OnlyBlanks(text.mid(ls, t.pos - ls)) && IsSqlPlusCommandLine(text.mid(t.pos, le - t.pos))) {
                    // SQL*Plus lines (quotes in them mean nothing) stay with the next statement.
                    if (start < 0)
                        start = t.pos;
                    hasHead = true;
                    lastEnd = le;
                    pos = NextLine(text, le);
                    // A fresh lexer starts on the next line, because the old one would go on
                    // through the rest of this one, where the apostrophe in PROMPT don't could
                    // open a string that swallows the statements after it.
                    lex = OraLexer(text, pos, opts);
                    continue;
                }
                if (IsSlashLine(text, t)) {
                    if (hasHead) {
                        // A head without a statement ends here.
                        // Trailing blanks of the head's last line belong to no statement.
                        const int e = LastNonBlank(text, start, lastEnd);
                        // For "PROMPT hi" with two trailing blanks and then a "/" line, start is 0
                        // and lastEnd is 11, so e is 8 and the piece is just "PROMPT hi".
                        out.push_back({text.mid(start, e - start + 1).toString(), start, e, false});
                        start = -1;
                        hasHead = false;
                    }
                    continue; // a stray "/" (after a ";"-ended block) separates nothing
                }
                if (start < 0)
                    start = t.pos;
                decided = true;
                // At most 400 characters from the first real token decide the kind; head lines and
                // comments before it play no part. From here on a PL/SQL unit ignores ";" and runs
                // to a "/" line or the end of the text.
                plsql = IsPlSqlUnit(text.mid(t.pos, std::min(400, n - t.pos)));
            }
            if (IsSlashLine(text, t)) {
                const int e = LastNonBlank(text, start, LineStart(text, t.pos));
                out.push_back({text.mid(start, e - start + 1).toString(), start, e, plsql});
                pos = NextLine(text, LineEnd(text, t.end()));
                ended = true;
                break;
            }
            if (!plsql && t.kind == TokenKind::Symbol && t.len == 1 && text[t.pos] == QLatin1Char(';')) {
                // The ";" stays in the piece: "SELECT 1 FROM dual;" at the top of a script gives
                // StartPos 0 and EndPos 18, and the next round starts at 19.
                out.push_back({text.mid(start, t.end() - start).toString(), start, t.end() - 1, false});
                pos = t.end();
                ended = true;
                break;
            }
            lastEnd = t.end();
        }
        if (ended)
            continue;
        // End of text: what is left forms the last statement when it holds more than comments.
        if (start >= 0 && (decided || hasHead)) {
            const int e = LastNonBlank(text, start, n);
            out.push_back({text.mid(start, e - start + 1).toString(), start, e, plsql});
        }
        break;
    }
    return out;
}

TOraScript::TOraScript(QObject *parent) : QObject(parent) {}

TOraScript::~TOraScript() = default;

void TOraScript::Execute()
{
    m_stop = false;
    m_errorOffset = 0;
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    if (!m_query) {
        m_query = std::make_unique<TOraQuery>();
        m_query->SetFetchRows(1000);
    }
    m_query->SetSession(m_session);
    for (const TScriptStatement &st : Statements()) {
        if (m_stop)
            break;
        QString sql = st.SQL;
        bool omit = false;
        if (OnBeforeExecute)
            OnBeforeExecute(st, sql, omit);
        if (omit)
            continue;
        // Drop SQL*Plus lines at the head and the ";" that ends a SQL statement.
        QStringView body(sql);
        while (!body.isEmpty()) {
            const int le = LineEnd(body, 0);
            if (!IsSqlPlusCommandLine(body.left(le)) && !OnlyBlanks(body.left(le)))
                break;
            body = body.mid(NextLine(body, le));
        }
        QString run = body.toString().trimmed();
        // A PL/SQL block needs its closing ";", while the server rejects one after plain SQL. The
        // kind is tested again on run because OnBeforeExecute may have put a block in place of the
        // SQL that was split.
        if (!st.PlSql && run.endsWith(QLatin1Char(';')) && !IsPlSqlUnit(run))
            run.chop(1);
        if (run.isEmpty())
            continue;
        try {
            // An error skips the Close that follows Execute, so this one closes what a failed
            // statement may have left open before the text is replaced.
            m_query->Close();
            m_query->SetSQLText(run);
            m_query->Execute();
            m_query->Close();
        } catch (const EOraError &e) {
            const int headLen = int(sql.size() - QStringView(sql).trimmed().size()); // approximate when changed
            Q_UNUSED(headLen);
            // The query counts from the start of run, so the length of the stripped head is found
            // by looking up run's first 20 characters in st.SQL. With StartPos 100, a head line
            // "PROMPT x" (9 characters with its break) and a reported offset of 8, within is 17
            // and m_errorOffset 117.
            const int within = e.ErrorOffset() > 0 ? e.ErrorOffset() + int(st.SQL.indexOf(run.left(20))) : 0;
            m_errorOffset = e.ErrorOffset() > 0 ? st.StartPos + std::max(within, 0) : 0;
            // Without a callback the action stays Fail and the exception reaches the caller. Abort
            // ends the run with a normal return, and m_errorOffset keeps the position.
            TErrorAction action = TErrorAction::Fail;
            if (OnError)
                OnError(e, sql, action);
            if (action == TErrorAction::Continue)
                continue;
            if (action == TErrorAction::Abort)
                return;
            throw;
        }
    }
}

} // namespace oda
