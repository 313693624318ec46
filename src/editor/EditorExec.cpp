/*
 * Runs the editor's SQL: one statement through the result frame, or a whole script statement by
 * statement on a query of its own, with coloured marks on what ran. The pure routines cut text
 * into statements, drop leading SQL*Plus commands and comments, and turn error offsets into editor
 * positions. A script starts in actExecuteScriptExecute, which saves, connects and makes the text
 * read-only; ScriptStep then calls TScriptRun::Step from zero timers until nothing is left, and
 * EndScript undoes the setup. FExecMarks, FUserRange and FScriptRun tie the parts together, and
 * while FScriptRun is set neither kind of run can start. Positions count characters in the whole
 * editor text, so each part that trims or skips text must shift its start by the same amount.
 */
#include "editor/EditorExec.h"

#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "editor/SqlQuery.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraScript.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraSqlParser.h"
#include "shell/AnyMain.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

namespace {

// Prefixes compared with upper-cased text. The blank at the end of an entry is part of the match,
// so "SET " takes SET ECHO ON but leaves a word that merely begins with SET; "--" needs no blank.
const char *const kLineForms[] = {"--", "@ ", "@@ ", "APPEND ", "A ", "ARCHIVE LOG ", "ATTRIBUTE ", "CHANGE ",
                                  "C ", "COPY ", "DEL ", "EXIT ", "QUIT ", "GET ", "HELP ", "INPUT ", "I ",
                                  "LIST ", "L ", "RECOVER ", "RUN ", "R ", "SET ", "SHUTDOWN ", "STARTUP ",
                                  "STORE ", "WHENEVER OSERROR ", "WHENEVER SQLERROR "};

// A command that may be shortened, with the fewest letters that still stand for it: DESCRIBE at 4
// is recognised from DESC on.
struct TAbbreviation
{
    const char *Command;
    int MinLength;
};
const TAbbreviation kAbbreviations[] = {
    {"ACCEPT", 3},    {"BREAK", 3},     {"BTITLE", 3},   {"CLEAR", 2},    {"COLUMN", 3},   {"COMPUTE", 4},
    {"CONNECT", 4},   {"DEFINE", 3},    {"DESCRIBE", 4}, {"DISCONNECT", 4}, {"ECHO", 4},   {"EDIT", 2},
    {"EXECUTE", 4},   {"HOST", 2},      {"PASSWORD", 5}, {"PAUSE", 3},    {"PRINT", 3},    {"PROMPT", 3},
    {"REMARK", 3},    {"REPFOOTER", 4}, {"REPHEADER", 4}, {"SAVE", 3},    {"SHOW", 3},     {"SPOOL", 3},
    {"START", 3},     {"TIME", 4},      {"TIMING", 4},   {"TTITLE", 3},   {"UNDEFINE", 5}, {"VARIABLE", 3}};

// A text that begins with one of these is plain SQL or PL/SQL and is left untouched before any
// command test runs.
const char *const kStopWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "DECLARE", "CREATE", "ALTER", "WITH"};

// SET forms that are SQL, not SQL*Plus settings.
const char *const kSqlSetForms[] = {"SET ROLE", "SET TRANSACTION", "SET CONSTRAINT"};

// Commands whose skipping changes what the statements after them do.
const char *const kNotableCommands[] = {"CONNECT", "DISCONNECT", "EXECUTE"};

// Kept apart from the lists that decide what is skipped: these words only add a hint to the
// message of an ORA-00900 error, so a change here does not alter what is executed.
const char *const kHintWords[] = {
    "@ ",        "@@ ",        "ACCEPT ",   "APPEND ",    "ARCHIVE LOG ", "ATTRIBUTE ", "BREAK ",   "BTITLE ",
    "CHANGE ",   "CLEAR ",     "COLUMN ",   "COMPUTE ",   "CONNECT ",     "COPY ",      "DEFINE ",  "DEL ",
    "DESCRIBE ", "DISCONNECT ", "EDIT ",    "EXECUTE ",   "EXIT ",        "GET ",       "HELP ",    "HOST ",
    "INPUT ",    "LIST ",      "PASSWORD ", "PAUSE ",     "PRINT ",       "PROMPT ",    "RECOVER ", "REMARK ",
    "REM ",      "REPFOOTER ", "REPHEADER ", "RUN ",      "SAVE ",        "SET ",       "SHOW ",    "SHUTDOWN ",
    "SPOOL ",    "START ",     "STARTUP ",  "STORE ",     "TIMING ",      "TTITLE ",    "UNDEFINE ", "VARIABLE ",
    "VAR ",      "WHENEVER OSERROR ", "WHENEVER SQLERROR "};

// The comparison is case-sensitive, so callers must pass text that is already upper-cased.
bool StartsWith(const QString &AText, const char *APrefix)
{
    return AText.startsWith(QLatin1String(APrefix));
}

// Tells whether the probe starts with a command that is recognised by its fixed prefix and skipped
// as a whole line.
bool IsLineForm(const QString &AProbe)
{
    for (const char *f : kLineForms) {
        if (!StartsWith(AProbe, f))
            continue;
        // SET is shared by SQL*Plus and SQL. SET ROLE, SET TRANSACTION and SET CONSTRAINT must
        // reach the server, so they end the search with false instead of being skipped.
        if (qstrcmp(f, "SET ") == 0)
            for (const char *sql : kSqlSetForms)
                if (StartsWith(AProbe, sql))
                    return false;
        return true;
    }
    return false;
}

// The abbreviable command the probe's first word stands for; nullptr when none.
const char *AbbreviatedCommand(const QString &AProbe)
{
    for (const TAbbreviation &a : kAbbreviations) {
        // Filled by the call but not needed here; the skip goes to the end of the line and not by
        // the length of the word.
        int len = 0;
        if (IsKeywordAbbreviation(AProbe, QString::fromLatin1(a.Command), a.MinLength, len))
            return a.Command;
    }
    return nullptr;
}

// The probe holds at most 20 characters, so a longer first word comes back cut.
QString FirstWord(const QString &AProbe)
{
    qsizetype e = 0;
    while (e < AProbe.size() && AProbe[e].unicode() > 32)
        ++e;
    return AProbe.left(e);
}

// Every character up to code 32 counts as blank, so line breaks and tabs are included, while a
// no-break space (160) is not. TrimRight uses the same limit.
int LeadingBlanks(const QString &AText)
{
    int n = 0;
    while (n < AText.size() && AText[n].unicode() <= 32)
        ++n;
    return n;
}

// Cuts the end only. Leading blanks stay, because callers pair the result with the position of its
// first character.
QString TrimRight(const QString &AText)
{
    qsizetype e = AText.size();
    while (e > 0 && AText[e - 1].unicode() <= 32)
        --e;
    return AText.left(e);
}

// The first line break of a text: its index and length (CR LF 2, LF or CR 1); -1 when none.
int LineBreakAt(const QString &AText, int &ALength)
{
    for (int i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'\n') {
            ALength = 1;
            return i;
        }
        if (c == u'\r') {
            ALength = i + 1 < AText.size() && AText[i + 1] == u'\n' ? 2 : 1;
            return i;
        }
    }
    // ALength keeps the caller's value here, so the result has to be tested before the length is
    // used.
    return -1;
}

// Line starts of a text, for many position-to-line look-ups.
class TLineIndex
{
public:
    explicit TLineIndex(const QString &AText)
    {
        FStarts.push_back(0);
        for (int i = 0; i < AText.size(); ++i) {
            const QChar c = AText[i];
            // The CR of a CR LF pair is passed over and its LF opens the line, so a pair counts
            // once: "a\r\nb" gives the starts 0 and 3.
            if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
                continue;
            if (c == u'\n' || c == u'\r')
                FStarts.push_back(i + 1);
        }
    }
    int LineOf(int APos) const
    {
        auto it = std::upper_bound(FStarts.begin(), FStarts.end(), APos);
        return int(it - FStarts.begin()) - 1;
    }
    // A line number out of range is clamped to the first or last line instead of failing.
    int StartOf(int ALine) const
    {
        return FStarts[size_t(std::clamp(ALine, 0, int(FStarts.size()) - 1))];
    }

private:
    // Ascending by construction, which the binary search in LineOf relies on.
    std::vector<int> FStarts;
};

// Gives nullptr instead of raising when there is no main window or no session, so a caller that
// needs a session must test for it.
oda::TOraSession *MainDataAccessSession()
{
    if (!frmMain || !frmMain->CurrentOraSession())
        return nullptr;
    return frmMain->CurrentOraSession()->DataAccessSession();
}

// Read anew at each run, so a changed option works from the next run on; a missing entry counts as
// true.
bool SaveBeforeExecution()
{
    return ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Save Before Execution"),
                              true);
}

void SetStatus(const QString &AText)
{
    if (frmMain)
        frmMain->StatusMessage(AText);
}

// The standard message dialog of the main window.
void ShowStandardMessage(const QString &AText, TShellServices::MsgKind AKind)
{
    if (frmMain) {
        frmMain->ShowExceptionDialog(AText, AKind);
        return;
    }
    QMessageBox box(AKind == TShellServices::MsgError ? QMessageBox::Critical : QMessageBox::Information,
                    QString(), AText, QMessageBox::Ok);
    // Messages can quote SQL or names with "<" in them, which Qt might otherwise take for rich
    // text and render as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Rethrows the stored exception so that the catch clauses can sort it by type. The general
// std::exception clause must stay last, or it could take errors meant for the clauses above it.
void ShowStandardError(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const EAbort &) {
        // a silent abort stays silent
    } catch (const oda::EOraError &e) {
        ShowStandardMessage(e.Message(), TShellServices::MsgError);
    } catch (const std::exception &e) {
        ShowStandardMessage(QString::fromUtf8(e.what()), TShellServices::MsgError);
    }
}

// Scintilla counts bytes and this code counts characters, so the position is converted first. With
// text beyond ASCII the two differ, and a raw character index would land too early.
int LineFromChar(TSyntaxMemo *AMemo, int APos)
{
    return int(AMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, AMemo->posFromChar(APos)));
}

// The way back: Scintilla's byte position of the line start is converted to a character position,
// so it can be subtracted from other editor positions.
int LineStartChar(TSyntaxMemo *AMemo, int ALine)
{
    return AMemo->charFromPos(AMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(ALine)));
}

// Qt stacks override cursors, so each set needs exactly one restore. The destructor gives it on
// every way out, and copying is deleted because a copy would restore twice.
struct TWaitCursorScope
{
    TWaitCursorScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursorScope(const TWaitCursorScope &) = delete;
    TWaitCursorScope &operator=(const TWaitCursorScope &) = delete;
};

// The result frame: made on first use, docked in the main window.
void CreateResultFrame()
{
    CreateSqlQueryFrame();
}

// Hands one statement to the result frame; AErrorOffset is set before a failure leaves.
void RunInResultFrame(TfraEditor *AEditor, int AMark, const QString &ASql, int &AErrorOffset)
{
    // Zero means no known position. It is set before anything can throw, so the caller never reads
    // a stale offset.
    AErrorOffset = 0;
    if (!frmSqlQuery)
        throw EErrorMessage(QStringLiteral("The result frame is not available."));
    int eolLength = 0;
    // The result frame gets the control's own range id, not the mark's id, so that it can restyle
    // the mark in the editor. The mark must therefore be drawn before this call.
    frmSqlQuery->ShowToSql(ASql, AErrorOffset, eolLength, AEditor->ExecMarks().RangeIdOf(AMark), AEditor->SyntaxMemo);
}

// Reads the error number back from the dialog's label, which is found by its object name; renaming
// the label would leave the help with an empty number.
void OnErrorHelp(QDialog &ADialog)
{
    if (!frmMain)
        return;
    auto *label = ADialog.findChild<QLabel *>(QStringLiteral("LabelErrNo"));
    frmMain->OnErrorHelpClick(label ? label->text() : QString());
}

} // namespace

// ---- pure routines ------------------------------------------------------------------------------

TCreatedUnit CreatedUnitOf(const QString &ASql)
{
    // Group 1 is the unit type, groups 2 and 3 the name parts. PACKAGE BODY and TYPE BODY must
    // stand before PACKAGE and TYPE in the alternation, or BODY would be read as the name of the
    // unit.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:(?:NON)?EDITIONABLE\s+)?)"
                       R"((PACKAGE\s+BODY|TYPE\s+BODY|PACKAGE|PROCEDURE|FUNCTION|TRIGGER|TYPE|VIEW)\s+)"
                       R"(("[^"]+"|[A-Za-z][\w$#]*)(?:\s*\.\s*("[^"]+"|[A-Za-z][\w$#]*))?)"),
        QRegularExpression::CaseInsensitiveOption);
    TCreatedUnit unit;
    const QRegularExpressionMatch m = re.match(ASql);
    if (!m.hasMatch())
        return unit;
    // Names take the form the Oracle dictionary stores: a quoted name loses its quotes and keeps
    // its case, any other becomes upper case.
    const auto name = [](const QString &AName) {
        return AName.startsWith(u'"') ? AName.mid(1, AName.size() - 2) : AName.toUpper();
    };
    // Runs of blanks or line breaks between the words shrink to one space, so the type equals the
    // text in ALL_ERRORS.TYPE.
    unit.Type = m.captured(1).toUpper().simplified();
    // With a third group the name had two parts and the first is the owner. Otherwise Owner stays
    // empty and ReportCompilationErrors asks for the current schema.
    if (m.capturedLength(3) > 0) {
        unit.Owner = name(m.captured(2));
        unit.Name = name(m.captured(3));
    } else {
        unit.Name = name(m.captured(2));
    }
    // Oracle stores a unit's source from its type word on and counts error lines from there. In
    // "CREATE OR REPLACE PROCEDURE p" this is 18, the index of PROCEDURE.
    unit.SourceStart = int(m.capturedStart(1));
    return unit;
}

int UnitErrorPos(const QString &ASql, int ASourceStart, int ALine, int APosition)
{
    int pos = std::clamp(ASourceStart, 0, int(ASql.size()));
    for (int line = 1; line < ALine && pos < ASql.size(); ++line) {
        const int lf = int(ASql.indexOf(u'\n', pos));
        const int cr = int(ASql.indexOf(u'\r', pos));
        if (lf < 0 && cr < 0)
            return int(ASql.size());
        // The nearer of the two break characters ends the line, and a CR directly followed by LF
        // is passed in one step, so all three line-end formats count alike.
        if (cr >= 0 && (lf < 0 || cr < lf))
            pos = cr + 1 < ASql.size() && ASql[cr + 1] == u'\n' ? cr + 2 : cr + 1;
        else
            pos = lf + 1;
    }
    return std::min(int(ASql.size()), pos + std::max(0, APosition - 1));
}

QString CompilationErrorsText(const TCreatedUnit &AUnit, int AErrorCount)
{
    // Only the first letter stays upper case, so a message begins like "Package body HR.P created
    // with compilation errors (2 errors)."
    const QString type = AUnit.Type.left(1) + AUnit.Type.mid(1).toLower();
    const QString name = AUnit.Owner.isEmpty() ? AUnit.Name : AUnit.Owner + u'.' + AUnit.Name;
    return QStringLiteral("%1 %2 created with compilation errors (%3 %4).")
        .arg(type, name)
        .arg(AErrorCount)
        .arg(AErrorCount == 1 ? QStringLiteral("error") : QStringLiteral("errors"));
}

// Removes leading SQL*Plus command lines and block comments from AText itself and counts what went
// in Length, so the caller adds Length to the old start. "PROMPT hi\nSELECT 1 FROM dual" loses 9
// characters and the break: Length is 10 and the text begins with SELECT. A text made of nothing
// else ends up empty.
TSqlPlusHead SkipSqlPlusCommands(QString &AText)
{
    TSqlPlusHead head;
    QString probe = AText.mid(LeadingBlanks(AText), 20).toUpper();
    for (const char *w : kStopWords)
        if (StartsWith(probe, w))
            return head;
    for (;;) {
        // Three outcomes share one pointer: nullptr is no command, an empty string a line form
        // without a name to report, and any other text the full name from the abbreviation table.
        const char *command = IsLineForm(probe) ? "" : AbbreviatedCommand(probe);
        if (command) {
            head.SqlPlus = true;
            // The offset is relative to the text as it came in, which lets RunStatement work out
            // the editor line. The stored word is the one written, upper-cased, so CONN stays
            // CONN.
            for (const char *n : kNotableCommands)
                if (qstrcmp(command, n) == 0)
                    head.Notable.append({head.Length, FirstWord(probe)});
            // A command lasts to the end of its line. Without a line break it is the last thing in
            // the text, and everything goes.
            int breakLength = 0;
            const int br = LineBreakAt(AText, breakLength);
            if (br < 0) {
                head.Length += int(AText.size());
                AText.clear();
            } else {
                head.Length += br + breakLength;
                AText.remove(0, br + breakLength);
                const int blanks = LeadingBlanks(AText);
                head.Length += blanks;
                AText.remove(0, blanks);
            }
        } else if (probe.startsWith(QLatin1String("/*"))) {
            head.Comment = true;
            const int open = int(AText.indexOf(QLatin1String("/*")));
            const int close = int(AText.indexOf(QLatin1String("*/"), open + 2));
            // A comment that is never closed swallows the rest of the text, which leaves nothing
            // to run.
            if (close < 0) {
                head.Length += int(AText.size());
                AText.clear();
            } else {
                head.Length += close + 2;
                AText.remove(0, close + 2);
                const int blanks = LeadingBlanks(AText);
                head.Length += blanks;
                AText.remove(0, blanks);
            }
        } else {
            return head;
        }
        // Unlike the first probe this one skips no blanks, because both branches have removed them
        // along with the command or comment.
        probe = AText.left(20).toUpper();
    }
}

// Looks from the very first character, so the caller has to trim the text beforehand.
bool StartsWithSqlPlusHintWord(const QString &ATrimmedSql)
{
    const QString probe = ATrimmedSql.left(30).toUpper();
    for (const char *w : kHintWords)
        if (StartsWith(probe, w))
            return true;
    return false;
}

// Builds a line index for this one answer. For many look-ups in the same text, one TLineIndex
// saves scanning it each time.
int LineOfCharPos(const QString &AText, int APos)
{
    return TLineIndex(AText).LineOf(APos);
}

int LineStartCharPos(const QString &AText, int ALine)
{
    return TLineIndex(AText).StartOf(ALine);
}

TPlannedRange PlanStatementUnderCaret(const QString &AText, int ACaretPos)
{
    TPlannedRange planned;
    const TLineIndex lines(AText);
    const int caretLine = lines.LineOf(ACaretPos);
    for (const oda::TScriptStatement &st : oda::TOraScript::Split(AText)) {
        // EndPos is the index of the last character and not one past it, hence the + 1: positions
        // 10 to 14 are 5 characters.
        QString sql = AText.mid(st.StartPos, st.EndPos - st.StartPos + 1);
        const TSqlPlusHead head = SkipSqlPlusCommands(sql);
        const int start = st.StartPos + head.Length;
        planned.Start = start;
        // A statement that consists of skipped commands or comments alone ends with length 0, not
        // a negative one.
        planned.Length = std::max(0, st.EndPos - start + 1);
        if (lines.LineOf(st.EndPos) >= caretLine)
            break;
    }
    return planned;
}

// Decides by trial whether the final ";" belongs to the statement: it stays for a PL/SQL block and
// goes for plain SQL. The character is overwritten with a blank and not removed, so the text keeps
// its length.
QString CleanStatementEnd(const QString &AStatement, const std::function<void(const QString &)> &APrepare,
                          const std::function<bool()> &AIsPlSql)
{
    QString sql = AStatement;
    if (sql.endsWith(u';')) {
        const QString upper = sql.mid(LeadingBlanks(sql)).toUpper();
        // These four lose their ";" before the first prepare and so skip the trial that follows.
        for (const char *w : {"GRANT", "REVOKE", "COMMIT", "ROLLBACK"})
            if (StartsWith(upper, w))
                sql[sql.size() - 1] = u' ';
        try {
            APrepare(sql);
            // The answer of AIsPlSql belongs to the text just prepared, so it is asked only after
            // APrepare has succeeded.
            if (!AIsPlSql() && sql.endsWith(u';'))
                sql[sql.size() - 1] = u' ';
        } catch (...) {
            // The prepare failed, perhaps because of the ";" itself, so the text is tried once
            // more without it. If that works, the ";" was the cause and is blanked.
            const QString shorter = TrimRight(sql.left(sql.size() - 1));
            try {
                APrepare(shorter);
                sql[sql.size() - 1] = u' ';
            } catch (...) {
                // The statement still goes to the result frame, whose run reports the error with
                // its position; a block keeps the ";" that ends it.
                if (!oda::IsPlSqlUnit(sql))
                    sql[sql.size() - 1] = u' ';
            }
        }
    }
    if (sql.endsWith(u'/') && !(sql.size() >= 2 && sql[sql.size() - 2] == u'*'))
        sql[sql.size() - 1] = u' ';
    return sql;
}

QString ScriptProgressText(int AStartRow, const QString &ASql)
{
    QString text = ASql.left(80);
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    // A password must not reach the status bar.
    static const QRegularExpression secret(QStringLiteral("\\bIDENTIFIED\\s+BY\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The whole statement is searched, not just its first 80 characters, and the text is cut right
    // behind the phrase. Row 4 with "ALTER USER hr IDENTIFIED BY x" shows "5 - ALTER USER hr
    // IDENTIFIED BY ...".
    QString flat = ASql;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const QRegularExpressionMatch m = secret.match(flat);
    if (m.hasMatch())
        text = flat.left(std::min<qsizetype>(m.capturedEnd(), 80)) + QStringLiteral(" ...");
    return QString::number(AStartRow + 1) + QStringLiteral(" - ") + text;
}

// ---- marks --------------------------------------------------------------------------------------

void TExecMarks::ApplyStyles()
{
    if (!FMemo)
        return;
    // The shared styles win; the fixed light green and light red below serve when no template
    // exists.
    if (frmEditorTemplate)
        frmEditorTemplate->ApplySharedStyles(FMemo);
    else {
        FMemo->defineUserStyle(QStringLiteral("ExecOK"), QColor(235, 255, 235), true);
        FMemo->defineUserStyle(QStringLiteral("ExecErr"), QColor(255, 235, 235), false);
    }
}

namespace {
// Colours are kept as the settings write them: blue, green and red bytes from high to low.
QColor FromBgr(int AColor)
{
    // The lowest byte is red, so 0x0000FF becomes pure red. A negative number gives an invalid
    // QColor, which stands for no colour.
    return AColor < 0 ? QColor() : QColor(AColor & 0xff, (AColor >> 8) & 0xff, (AColor >> 16) & 0xff);
}
} // namespace

// AEnd is exclusive. An empty range or a missing control gives -1, which the other methods read as
// a mark that is not drawn.
int TExecMarks::MakeRange(int AStart, int AEnd, const QString &AStyle, int ALineBreakColor) const
{
    if (!FMemo || AEnd <= AStart)
        return -1;
    return FMemo->addUserRange(AStart, AEnd, AStyle, FromBgr(ALineBreakColor));
}

// Finds a mark's place from whichever source is current: the stored bounds while deferred or
// dirty, the saved position for a mark without a range, otherwise the control. False means the
// control no longer knows the range.
bool TExecMarks::Bounds(const Entry &AEntry, int &AStart, int &AEnd) const
{
    if (FDeferred || AEntry.Dirty) {
        AStart = AEntry.Start;
        AEnd = AEntry.End;
        return true;
    }
    if (AEntry.RangeId < 0) {
        AStart = AEnd = AEntry.Pos;
        return true;
    }
    return FMemo && FMemo->userRangeBounds(AEntry.RangeId, AStart, AEnd);
}

// Ids count upwards and are not reused, so an id held after its mark was removed cannot point at a
// different mark.
int TExecMarks::Add(int AStart, int AEnd, const QString &AStyle, int ALineBreakColor)
{
    Entry e{FNextId++, -1, AStart, AStyle, ALineBreakColor, 0};
    e.Start = AStart;
    e.End = std::max(AStart, AEnd);
    if (FDeferred)
        e.Dirty = true;
    else
        e.RangeId = MakeRange(AStart, AEnd, AStyle, ALineBreakColor);
    FEntries.append(e);
    return e.Id;
}

// While deferred, marks change in memory alone and the control is spared an update for each
// statement. The stored bounds do not follow edits, so the text must not change meanwhile; the
// script run makes the editor read-only for that.
void TExecMarks::SetDeferred(bool ADeferred)
{
    if (FDeferred == ADeferred)
        return;
    if (ADeferred) {
        // Take the bounds from the control once; they hold while deferred.
        for (Entry &e : FEntries)
            if (!e.Dirty && !Bounds(e, e.Start, e.End))
                e.Start = e.End = -1;
        // A start of -1 was set just above for marks whose range the control has lost; they must
        // go before the stored bounds become the only source.
        FEntries.removeIf([](const Entry &e) { return e.Start < 0; });
        FDeferred = true;
    } else {
        Flush();
        FDeferred = false;
    }
}

// Draws the marks changed since the last flush and leaves the deferred mode as it is, so a running
// script can show its progress. The old range is deleted first, or both would remain in the
// control.
void TExecMarks::Flush()
{
    for (Entry &e : FEntries) {
        if (!e.Dirty)
            continue;
        if (e.RangeId >= 0 && FMemo)
            FMemo->deleteUserRange(e.RangeId);
        e.RangeId = MakeRange(e.Start, e.End, e.Style, e.LineBreakColor);
        e.Pos = e.Start;
        e.Dirty = false;
    }
}

// Also tidies up: an entry whose range has vanished is dropped here although the method is const.
// An index into FEntries therefore does not hold across a call of List, Get or Exists.
QList<TExecMark> TExecMarks::List() const
{
    QList<TExecMark> out;
    // The index moves on only when an entry is kept, since after a removal the next one has slid
    // into the same place.
    for (qsizetype i = 0; i < FEntries.size();) {
        const Entry &e = FEntries[i];
        TExecMark m;
        if (!Bounds(e, m.Start, m.End)) {
            FEntries.removeAt(i); // its text was edited away
            continue;
        }
        m.Id = e.Id;
        m.Style = e.Style;
        m.LineBreakColor = e.LineBreakColor;
        if (!FDeferred && !e.Dirty && e.RangeId >= 0 && FMemo) {
            // The result frame restyles a mark in the control when a query fails later.
            const QString drawn = FMemo->userRangeStyle(e.RangeId);
            if (!drawn.isEmpty() && drawn != e.Style) {
                m.Style = drawn;
                m.LineBreakColor = drawn == QLatin1String("ExecErr") ? ExecErrLineBreakColor : ExecOkLineBreakColor;
            }
        }
        m.Tag = e.Tag;
        out.append(m);
        ++i;
    }
    return out;
}

// Works through List, so it reports the style drawn in the control and can drop vanished marks on
// the way.
bool TExecMarks::Get(int AId, TExecMark &AMark) const
{
    for (const TExecMark &m : List())
        if (m.Id == AId) {
            AMark = m;
            return true;
        }
    return false;
}

// Gives 0 for an unknown id as well as for a mark that is not drawn, so a caller cannot tell the
// two apart.
int TExecMarks::RangeIdOf(int AId) const
{
    for (const Entry &e : std::as_const(FEntries))
        if (e.Id == AId)
            return std::max(0, e.RangeId);
    return 0;
}

bool TExecMarks::Exists(int AId) const
{
    TExecMark m;
    return Get(AId, m);
}

void TExecMarks::SetStyle(int AId, const QString &AStyle, int ALineBreakColor)
{
    for (Entry &e : FEntries)
        if (e.Id == AId) {
            // Must compare before the new values are stored below. Setting the same style again
            // leaves a clean mark clean, and the next Flush does not redraw it.
            if (FDeferred)
                e.Dirty = e.Dirty || e.Style != AStyle || e.LineBreakColor != ALineBreakColor;
            else if (e.RangeId >= 0 && FMemo)
                FMemo->setUserRangeStyle(e.RangeId, AStyle, FromBgr(ALineBreakColor));
            e.Style = AStyle;
            e.LineBreakColor = ALineBreakColor;
        }
}

void TExecMarks::SetTag(int AId, int ATag)
{
    for (Entry &e : FEntries)
        if (e.Id == AId)
            e.Tag = ATag;
}

// The range in the control is replaced by a new one, but the mark's own id stays, so FUserRange
// and FCurrentMark remain valid.
void TExecMarks::Move(int AId, int AStart, int AEnd)
{
    for (Entry &e : FEntries)
        if (e.Id == AId) {
            e.Start = AStart;
            e.End = std::max(AStart, AEnd);
            e.Pos = AStart;
            if (FDeferred) {
                e.Dirty = true;
                continue;
            }
            if (e.RangeId >= 0 && FMemo)
                FMemo->deleteUserRange(e.RangeId);
            e.RangeId = MakeRange(AStart, AEnd, e.Style, e.LineBreakColor);
        }
}

void TExecMarks::Remove(int AId)
{
    for (qsizetype i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == AId) {
            if (FEntries[i].RangeId >= 0 && FMemo)
                FMemo->deleteUserRange(FEntries[i].RangeId);
            FEntries.removeAt(i);
            return;
        }
}

void TExecMarks::Clear()
{
    if (FMemo)
        for (const Entry &e : std::as_const(FEntries))
            if (e.RangeId >= 0)
                FMemo->deleteUserRange(e.RangeId);
    FEntries.clear();
}

// ---- the script runner --------------------------------------------------------------------------

TScriptRun::TScriptRun(TfraEditor *AEditor, oda::TOraSession *ASession, const QString &AText, int AStartPos)
    : FEditor(AEditor), FSession(ASession), FQuery(std::make_unique<oda::TOraQuery>()), FText(AText),
      FStartPos(AStartPos), FStatements(oda::TOraScript::Split(AText))
{
    FQuery->SetSession(ASession);
    FQuery->SetFetchRows(1000);
    // The run does not commit on its own; changes wait for a COMMIT in the script or by the user,
    // apart from statements such as DDL that commit in Oracle anyway.
    FQuery->SetAutoCommit(false);
}

TScriptRun::~TScriptRun() = default;

// Runs statements until the slice is used up and returns whether more remain. The time is checked
// after each statement, so at least one runs per call and a slow one may exceed the slice; a
// break, too, takes effect between statements.
bool TScriptRun::Step(int ASliceMs)
{
    QElapsedTimer slice;
    slice.start();
    while (!FStopped && !FBroken && FNext < FStatements.size()) {
        RunStatement(FStatements[FNext++]);
        if (slice.elapsed() >= ASliceMs)
            break;
    }
    return !FStopped && !FBroken && FNext < FStatements.size();
}

void TScriptRun::RunStatement(const oda::TScriptStatement &AStatement)
{
    TfraEditor *e = FEditor;
    TSyntaxMemo *memo = e->SyntaxMemo;
    // Positions in the statement count from the start of the script. FStartPos, the start of a
    // selection or 0, turns them into editor positions.
    const int plannedEnd = FStartPos + AStatement.EndPos;
    QString sql = AStatement.SQL;
    // The start is counted back from the end by the length of the text: an end at 49 and 20
    // characters give 30.
    int start = plannedEnd - int(sql.size()) + 1;
    const TSqlPlusHead head = SkipSqlPlusCommands(sql);
    FHeadLength = head.Length;
    e->FCurrSql = sql;
    start += head.Length;
    const QString &editorText = e->FSyntaxMemoText;
    for (const auto &n : head.Notable)
        FSkipped << QStringLiteral("line %1: %2")
                        .arg(LineOfCharPos(editorText, plannedEnd - int(AStatement.SQL.size()) + 1 + n.first) + 1)
                        .arg(n.second);
    e->FStartRow = LineFromChar(memo, start);
    e->FEndRow = LineFromChar(memo, plannedEnd);

    // Runs of good statements share one mark; a failed one or one with a head starts a new one.
    TExecMarks &marks = *e->FExecMarks;
    // The last mark belongs to the latest statement and the one before it to the run of statements
    // ahead. When both have the same colour and the last has tag 0, the earlier one grows over
    // both and the last is reused. Marks 0-10 and 12-20 with a new statement at 22-30 become 0-20
    // and 22-30, so a long script needs few marks.
    const QList<TExecMark> list = marks.List();
    int current = -1;
    const qsizetype n = list.size();
    if (n >= 2 && list[n - 1].Tag == 0 && list[n - 1].LineBreakColor == list[n - 2].LineBreakColor) {
        marks.Move(list[n - 2].Id, list[n - 2].Start, list[n - 1].End);
        current = list[n - 1].Id;
        marks.Move(current, start, plannedEnd + 1);
        // The reused mark may carry the look of a failed statement, so it is set back to good
        // before this one runs.
        marks.SetStyle(current, QStringLiteral("ExecOK"), ExecOkLineBreakColor);
    } else {
        current = marks.Add(start, plannedEnd + 1, QStringLiteral("ExecOK"), ExecOkLineBreakColor);
    }
    // Tag 1 keeps the next statement from joining this mark, which would otherwise stretch the
    // colour over the skipped head.
    marks.SetTag(current, head.SqlPlus || head.Comment ? 1 : 0);
    FCurrentMark = current;
    e->FUserRange = current;

    const qint64 now = e->ScriptClock();
    // The limit starts equal to the script's start time, so the first statement is shown at once
    // and later ones after 3 seconds or more.
    if (now >= e->FScriptRepaintTimestamp) {
        e->FScriptRepaintTimestamp = now + 3000;
        marks.Flush();
        e->ShowScriptProgress(e->FStartRow, sql);
    }

    // Nothing but skipped commands or comments: the mark exists, but nothing is sent. The same
    // holds below for a lone ";".
    if (sql.trimmed().isEmpty())
        return;
    // The ";" that ends a SQL statement is not sent; a block keeps its own.
    QString run = TrimRight(sql);
    if (!AStatement.PlSql && run.endsWith(u';') && !oda::IsPlSqlUnit(run))
        run.chop(1);
    if (run.trimmed().isEmpty())
        return;
    // Ends the run without a question to the user. The error is built like the server's own
    // ORA-03114 and kept for ScriptStep, which passes it on once the run has been cleaned up.
    if (!FSession || !FSession->Connected()) {
        FConnectionLost = true;
        FFailure = std::make_exception_ptr(
            oda::EOraError(3114, oda::EOraError::Format(3114, QStringLiteral("not connected to ORACLE"))));
        FStopped = true;
        return;
    }

    bool prepared = false, query = false;
    try {
        FQuery->Close();
        FQuery->SetSQLText(run);
        FQuery->Prepare();
        prepared = true;
        query = FQuery->IsQuery();
    } catch (...) {
        // Not reported here. The statement is executed below all the same, fails there again, and
        // that handler deals with the error.
        prepared = false;
    }
    if (prepared && IsOra817() && !IsOra9()) {
        FQuery->Unprepare();
    }
    try {
        if (query) {
            // Opening runs the query, so its errors show, but a script displays no rows and closes
            // it at once.
            FQuery->Open();
            FQuery->Close();
        } else {
            FQuery->Execute();
            FQuery->Close();
        }
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        int offset = 0;
        if (!prepared) {
            // The statement the server could not parse: its error position within the script.
            try {
                std::rethrow_exception(error);
            } catch (const oda::EOraError &oe) {
                // Counted from the start of the script, since StatementFailed adds FStartPos
                // again. A script at 100 with a statement at 130 and an offset of 8 gives 38, and
                // later position 138.
                if (oe.ErrorOffset() > 0)
                    offset = (start - FStartPos) + oe.ErrorOffset();
            } catch (...) {
            }
        }
        // Closing after a failure may fail too; that second error is dropped so the first one is
        // reported.
        try {
            FQuery->Close();
        } catch (...) {
        }
        if (!StatementFailed(error, sql, offset))
            FStopped = true;
    }
}

// Marks the statement as failed, shows the error and returns whether the script goes on.
bool TScriptRun::StatementFailed(std::exception_ptr AError, const QString &ASql, int AErrorOffset)
{
    TfraEditor *e = FEditor;
    if (ASql.trimmed().isEmpty())
        return true;
    e->FExecMarks->SetStyle(FCurrentMark, QStringLiteral("ExecErr"), ExecErrLineBreakColor);
    // Marks are deferred during a run, so without this flush the failed statement would not be
    // coloured while the dialog asks about it.
    e->FExecMarks->Flush();
    e->SyntaxMemo->viewport()->update();
    QString message, errorNumber;
    try {
        std::rethrow_exception(AError);
    } catch (const oda::EOraError &oe) {
        if (oda::EOraError::IsConnectionLost(oe.ErrorCode())) {
            // The run ends; the recovery runs once, after the run.
            FConnectionLost = true;
            FFailure = AError;
            return false;
        }
        message = oe.Message();
        // ORA-00900 is an invalid SQL statement, the usual answer to a SQL*Plus command that was
        // not skipped, so the message gains a hint in that case.
        if (oe.ErrorCode() == 900) {
            const QString trimmed = e->FCurrSql.trimmed();
            if (trimmed.isEmpty())
                return true;
            if (StartsWithSqlPlusHintWord(trimmed))
                message += QStringLiteral("\r\nPlease remember you cannot run SQL*Plus-specific commands from here.");
        }
        if (AErrorOffset >= 1) {
            const int pos = FStartPos + AErrorOffset;
            const int line = LineFromChar(e->SyntaxMemo, pos);
            // Columns count from 1, so the first character of a line has column 1.
            const int column = pos - LineStartChar(e->SyntaxMemo, line) + 1;
            e->HighlightErrorPosition(line, column, true);
        }
        errorNumber = OraErrorNumberText(oe.ErrorCode());
    } catch (const std::exception &ex) {
        message = QString::fromUtf8(ex.what());
    }
    // After an earlier answer of All there is no more dialog, but the failed mark and the
    // highlighted position above are still made.
    if (e->FContinueAll)
        return true;
    const int r = ShowOraErrorDialog(message + QStringLiteral("\r\nContinue with execution?"), TMsgDlgType::mtError,
                                     mbYes | mbNo | mbAll, errorNumber, OnErrorHelp);
    if (r == mrAll)
        e->FContinueAll = true;
    // Any other answer, closing the dialog included, stops the script.
    return r == mrYes || r == mrAll;
}

// ---- the frame's commands -----------------------------------------------------------------------

void TfraEditor::EnsureConnected()
{
    if (!frmMain)
        throw EErrorMessage(QStringLiteral("Not connected."));
    // Returns only when the session was connected already. Otherwise it opens the connect command
    // and then aborts, so the user starts the execution again afterwards.
    IMainSession *s = frmMain->CurrentOraSession();
    if (s && s->Connected())
        return;
    frmMain->mnuConnectClick();
    // The Connect command closes the child windows, this frame's host among them.
    Abort();
}

void TfraEditor::ShowScriptProgress(int AStartRow, const QString &ASql)
{
    GotoLine(AStartRow, 1, true);
    SyntaxMemo->viewport()->update();
    const QString text = ScriptProgressText(AStartRow, ASql);
    SetStatus(text);
    emit ScriptProgress(text);
}

void TfraEditor::BreakScript()
{
    if (FScriptRun)
        FScriptRun->Break();
}

void TfraEditor::actExecuteScriptExecute()
{
    if (FScriptRun || !CanExecute())
        return; // one run at a time
    if (frmMain)
        frmMain->EnableCommitRollback();
    FScriptStartTimestamp = FScriptRepaintTimestamp = ScriptClock();
    FUserRange = -1;
    try {
        ResetLineColors();
        SetStatus(QString());
        EnsureConnected();
        FContinueAll = false;
        if (SaveBeforeExecution()) {
            // Saving can reload the file and move the selection. The destructor of Restore puts it
            // back even when SaveFile throws.
            const int selStart = SelStart(), selLength = SelLength();
            const QString before = Text();
            struct Restore
            {
                TfraEditor *e;
                int s, l;
                ~Restore() { e->SyntaxMemo->setSel(s, l); }
            };
            {
                Restore restore{this, selStart, selLength};
                SaveFile();
            }
            // A difference means that the text was replaced during the save. The run stops instead
            // of executing whatever now lies at the old positions.
            if (Text() != before) {
                // The file was reloaded: the old selection means nothing in the new text.
                SetStatus(QStringLiteral("Execution stopped: the file was reloaded."));
                Abort();
            }
        }
        FSyntaxMemoText = Text();
        QString script;
        if (SelLength() > 0) {
            // Trimmed at the end only, so the first character of the script still lies at
            // SelStart.
            script = TrimRight(SelText());
            FScriptStartPos = SelStart();
        } else {
            script = FSyntaxMemoText;
            FScriptStartPos = 0;
        }
        oda::TOraSession *session = MainDataAccessSession();
        if (!session)
            throw EErrorMessage(QStringLiteral("Not connected."));
        FScriptRun = std::make_unique<TScriptRun>(this, session, script, FScriptStartPos);
    } catch (...) {
        // The run object is created last, so none exists when this is reached. The cursor flag is
        // not set yet either, and EndScript leaves cursor, marks and read-only state alone.
        std::exception_ptr error = std::current_exception();
        EndScript();
        ShowStandardError(error);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FScriptCursorSet = true;
    // Kept before the lock is set, so that EndScript gives back a frame that was read-only before
    // as read-only.
    FScriptWasReadOnly = ReadOnly();
    SetReadOnly(true); // the positions of the statements must hold until the run ends
    FExecMarks->ApplyStyles();
    FExecMarks->SetDeferred(true);
    // The first step waits for the event loop, so the command returns at once. With the editor as
    // context, Qt drops the call if the editor is destroyed first.
    QTimer::singleShot(0, this, [this] { Guarded([this] { ScriptStep(); }); });
}

void TfraEditor::ScriptStep()
{
    if (!FScriptRun)
        return;
    bool more = false;
    try {
        // About 30 ms of work, then the event loop gets a turn; that is when the user's break
        // command can arrive.
        more = FScriptRun->Step(30);
    } catch (...) {
        // A failure outside a statement ends the run; the marks made so far stay.
        std::exception_ptr error = std::current_exception();
        FScriptRun.reset();
        EndScript();
        SyntaxMemo->viewport()->update();
        ShowStandardError(error);
        return;
    }
    if (more) {
        QTimer::singleShot(0, this, [this] { Guarded([this] { ScriptStep(); }); });
        return;
    }
    // The results are copied out because the run object is destroyed before anyone is told. A
    // handler of ScriptFinished thus finds ScriptRunning() false and may start another run.
    const bool broken = FScriptRun->Broken();
    const bool lost = FScriptRun->ConnectionLost();
    const std::exception_ptr failure = FScriptRun->Failure();
    const QStringList skipped = FScriptRun->SkippedCommands();
    FScriptRun.reset();
    EndScript();
    SyntaxMemo->viewport()->update();
    // A lost connection ends with an empty status and goes to the application's handler here,
    // after the cleanup, so it is handled once and not for each statement.
    if (lost && failure) {
        SetStatus(QString());
        emit ScriptFinished(QString());
        HandleApplicationException(failure);
        return;
    }
    const QString status = broken ? QStringLiteral("Execution stopped by the user.") : QStringLiteral("Execution completed.");
    SetStatus(status);
    emit ScriptFinished(status);
    if (!skipped.isEmpty())
        ShowStandardMessage(QStringLiteral("These SQL*Plus commands were not run:\r\n") +
                                skipped.join(QStringLiteral("\r\n")),
                            TShellServices::MsgInformation);
}

void TfraEditor::EndScript()
{
    // The flag is set when a run has really begun, so a failed start does not restore a cursor
    // that was never set.
    if (FScriptCursorSet) {
        FScriptCursorSet = false;
        QGuiApplication::restoreOverrideCursor();
        // Draws the marks still waiting, while the text is still locked and their positions hold;
        // after that the editor may be edited again.
        FExecMarks->SetDeferred(false);
        SetReadOnly(FScriptWasReadOnly);
    }
    if (frmMain)
        frmMain->EnableCommitRollback();
    FScriptStartTimestamp = FScriptRepaintTimestamp = 0;
}

// ---- one statement ------------------------------------------------------------------------------

void TfraEditor::ReportCompilationErrors(const QString &ASql, int ABasePos)
{
    // Stored, but with errors: no failure dialog, yet the run is not shown as a success.
    FExecMarks->SetStyle(FUserRange, QStringLiteral("ExecErr"), ExecErrLineBreakColor);
    SyntaxMemo->viewport()->update();
    TCreatedUnit unit = CreatedUnitOf(ASql);
    if (unit.SourceStart < 0) {
        SetStatus(QStringLiteral("The statement completed with compilation errors."));
        return;
    }
    oda::TOraSession *session = MainDataAccessSession();
    QList<QPair<int, int>> errors; // line and position of each error, in order
    try {
        oda::TOraQuery q;
        q.SetSession(session);
        // Without a written owner the unit was created in the current schema, which ALTER SESSION
        // can make different from the login user.
        if (unit.Owner.isEmpty()) {
            q.SetSQLText(QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"));
            q.Open();
            unit.Owner = q.Fields(0)->AsString();
            q.Close();
        }
        // The dictionary compares names exactly, which is why CreatedUnitOf has already brought
        // owner, name and type to their stored form.
        q.SetSQLText(QStringLiteral("SELECT LINE, POSITION FROM ALL_ERRORS WHERE OWNER = :1 AND NAME = :2 AND TYPE = :3"
                                    " ORDER BY SEQUENCE"));
        q.Params().Items(0)->SetAsString(unit.Owner);
        q.Params().Items(1)->SetAsString(unit.Name);
        q.Params().Items(2)->SetAsString(unit.Type);
        q.Open();
        for (; !q.Eof(); q.Next())
            errors << qMakePair(q.Fields(0)->AsInteger(), q.Fields(1)->AsInteger());
    } catch (const oda::EOraError &) {
        // The dictionary could not say more: the mark and the status still tell the user.
    }
    SetStatus(CompilationErrorsText(unit, int(errors.size())));
    if (errors.isEmpty())
        return;
    // ABasePos is the place of ASql's first character in the editor, so it must already include
    // any blanks cut from the front.
    const int pos = ABasePos + UnitErrorPos(ASql, unit.SourceStart, errors.first().first, errors.first().second);
    GotoLine(LineFromChar(SyntaxMemo, pos), 0, true);
    SyntaxMemo->setSel(pos, 0);
}

void TfraEditor::actExecuteExecute()
{
    if (FScriptRun || !CanExecute())
        return; // a script is running on the session, or the frame runs nothing
    SyntaxMemo->setFocus();
    SyntaxMemo->viewport()->update();
    // The destructor runs on every way out, errors included. It puts the focus back from the event
    // loop, after this command and its dialogs have ended, and Qt drops that call if the editor is
    // gone by then.
    struct AtEnd
    {
        TfraEditor *e;
        ~AtEnd()
        {
            if (frmMain)
                frmMain->EnableCommitRollback();
            QWidget *w = e->SyntaxMemo;
            QTimer::singleShot(0, w, [w] {
                if (w->isEnabled() && w->isVisible())
                    w->setFocus();
            });
        }
    };
    QString sql;
    int basePos = 0;
    AtEnd atEnd{this};
    TWaitCursorScope cursor;
    try {
        CreateResultFrame();
        FUserRange = -1;
        const int selStart = SelStart(), selLength = SelLength();
        if (SaveBeforeExecution()) {
            const QString before = Text();
            {
                struct Restore
                {
                    TfraEditor *e;
                    int s, l;
                    ~Restore() { e->SyntaxMemo->setSel(s, l); }
                } restore{this, selStart, selLength};
                SaveFile();
            }
            if (Text() != before) {
                // The file was reloaded: what lies under the old selection is not what the user meant.
                SetStatus(QStringLiteral("Execution stopped: the file was reloaded."));
                Abort();
            }
        }
        EnsureConnected();
        FSyntaxMemoText = Text();
        if (SelLength() > 0) {
            FScriptStartPos = SelStart();
        } else {
            const TPlannedRange planned = PlanStatementUnderCaret(FSyntaxMemoText, SelStart());
            // The planned statement becomes the editor's selection, so the user sees what runs and
            // the code below treats both cases alike.
            SyntaxMemo->setSel(planned.Start, planned.Length);
        }
        basePos = SelStart();
        sql = TrimRight(SelText());
        const int markStart = SelStart(), markEnd = SelStart() + SelLength();
        // Marks that this run replaces: the empty ones and those it overlaps.
        for (const TExecMark &m : FExecMarks->List()) {
            // Both ends count as inside, so marks that merely touch go as well. For a new mark
            // 10-20, the old marks 20-30 and 5-40 are removed, while 21-30 stays.
            const auto within = [](int p, int s, int e) { return p >= s && p <= e; };
            if (m.End <= m.Start || within(m.Start, markStart, markEnd) || within(m.End, markStart, markEnd) ||
                within(markStart, m.Start, m.End) || within(markEnd, m.Start, m.End))
                FExecMarks->Remove(m.Id);
        }
        FExecMarks->ApplyStyles();
        FUserRange = FExecMarks->Add(markStart, markEnd, QStringLiteral("ExecOK"), ExecOkLineBreakColor);
        if (sql.isEmpty()) {
            SyntaxMemo->setFocus();
            throw EErrorMessage(QStringLiteral("Please enter valid SQL statement or PL/SQL block."));
        }
        oda::TOraSession *session = MainDataAccessSession();
        // Used for the trial prepares that settle the final ";"; the statement itself runs later
        // through the result frame.
        oda::TOraQuery probe;
        probe.SetSession(session);
        probe.SetFetchRows(1000);
        probe.SetAutoCommit(false);
        sql = CleanStatementEnd(
            sql,
            [&probe](const QString &text) {
                probe.Close();
                probe.SetSQLText(text);
                probe.Prepare();
            },
            [&probe] { return probe.IsPLSQL(); });
        const int blanks = LeadingBlanks(sql);
        // The start moves with the blanks cut from the text; otherwise each error position would
        // be too early by that many characters.
        basePos += blanks;
        sql.remove(0, blanks);
    } catch (...) {
        ShowStandardError(std::current_exception());
        return;
    }

    int errorOffset = 0;
    try {
        RunInResultFrame(this, FUserRange, sql, errorOffset);
        // Oracle reports ORA-24344 as a warning, success with compilation errors: the unit is
        // stored, no exception comes, and so it has to be asked for here.
        if (frmSqlQuery && frmSqlQuery->SqlQuery->WarningCode() == 24344)
            ReportCompilationErrors(sql, basePos);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (errorOffset > 0) {
            // The offset counts from the text as it was sent, whose first character lies at
            // basePos.
            const int pos = basePos + errorOffset;
            const int line = LineFromChar(SyntaxMemo, pos);
            HighlightErrorPosition(line, pos - LineStartChar(SyntaxMemo, line) + 1, true);
            FExecMarks->SetStyle(FUserRange, QStringLiteral("ExecErr"), ExecErrLineBreakColor);
            SyntaxMemo->viewport()->update();
        }
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
            // a cancelled parameter dialog ends quietly
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
    }
}
