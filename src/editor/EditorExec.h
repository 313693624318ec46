// Statement and script execution of the editor frame: the statement under the caret, the
// clean-up of a statement's end, the SQL*Plus head of a script statement, the execution marks and
// the script runner that steps through the statements between turns of the event loop.
#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TSyntaxMemo;
class TfraEditor;

namespace oda {
class TOraQuery;
class TOraSession;
struct TScriptStatement;
} // namespace oda

// Line-break colours of the marks (as the settings store them: blue * 65536 + green * 256 + red).
inline constexpr int ExecOkLineBreakColor = 11206570; // red 170, green 255, blue 170
inline constexpr int ExecErrLineBreakColor = 255;     // red

// The SQL*Plus head of a statement: lines of SQL*Plus commands and block comments in front of it.
struct TSqlPlusHead
{
    int Length = 0;         // characters removed from the front
    bool SqlPlus = false;   // a SQL*Plus line was removed
    bool Comment = false;   // a block comment was removed
    // The first word of each removed command line that changes what later statements do
    // (CONNECT, DISCONNECT, EXECUTE), with its line within the statement (from 0).
    QList<QPair<int, QString>> Notable;
};
// Removes the head from AText (LF, CR LF and CR line ends alike) and describes it.
TSqlPlusHead SkipSqlPlusCommands(QString &AText);

// The 51 words after which an ORA-00900 gets the SQL*Plus hint.
bool StartsWithSqlPlusHintWord(const QString &ATrimmedSql);

// The editor line (from 0) of a character position in a text (CR LF, LF and CR end lines).
int LineOfCharPos(const QString &AText, int APos);
// The position of the first character of a line.
int LineStartCharPos(const QString &AText, int ALine);

// The planned selection of the statement in which the caret stands (length 0: no statement).
struct TPlannedRange
{
    int Start = 0;
    int Length = 0;
};
TPlannedRange PlanStatementUnderCaret(const QString &AText, int ACaretPos);

// Cleans the end of a statement for a run of one statement. APrepare parses a text on the server
// without running it and throws on failure; AIsPlSql tells whether the prepared text is a block.
// Throws the second prepare failure only when the statement cannot be sent at all.
QString CleanStatementEnd(const QString &AStatement, const std::function<void(const QString &)> &APrepare,
                          const std::function<bool()> &AIsPlSql);

// The stored unit a CREATE statement makes (procedure, function, package, package body, trigger,
// type, type body, view): its type as the error views name it, its owner as written (empty: the
// current schema) and name, and where the unit's stored source starts in the statement (-1: the
// statement creates no such unit).
struct TCreatedUnit
{
    QString Type;
    QString Owner;
    QString Name;
    int SourceStart = -1;
};
TCreatedUnit CreatedUnitOf(const QString &ASql);
// The position in the statement of an error at ALine and APosition (both from 1) of the unit's
// stored source, which begins at ASourceStart.
int UnitErrorPos(const QString &ASql, int ASourceStart, int ALine, int APosition);
// The status text of a unit stored with compilation errors.
QString CompilationErrorsText(const TCreatedUnit &AUnit, int AErrorCount);

// The progress text of a script statement: its line + 1, " - " and the first 80 characters with
// CR and LF as blanks; a statement that holds a password shows its first word only.
QString ScriptProgressText(int AStartRow, const QString &ASql);

// One execution mark of the editor.
struct TExecMark
{
    int Id = -1;
    int Start = 0; // character positions, end exclusive
    int End = 0;
    QString Style;
    int LineBreakColor = 0;
    int Tag = 0;
};

// The execution marks of one editor in the order they were made. Marks with text are user ranges
// of the control, so they move with edits and go when their text is edited; empty marks stay at
// their position.
class TExecMarks
{
public:
    explicit TExecMarks(TSyntaxMemo *AMemo) : FMemo(AMemo) {}
    // Makes the mark styles known to the control (the shared ones when the template exists).
    void ApplyStyles();
    int Add(int AStart, int AEnd, const QString &AStyle, int ALineBreakColor);
    bool Get(int AId, TExecMark &AMark) const;
    bool Exists(int AId) const;
    // The control's user range of a mark (0 for an empty mark or none).
    int RangeIdOf(int AId) const;
    void SetStyle(int AId, const QString &AStyle, int ALineBreakColor);
    void SetTag(int AId, int ATag);
    void Move(int AId, int AStart, int AEnd);
    void Remove(int AId);
    void Clear();
    QList<TExecMark> List() const;
    int Count() const { return int(List().size()); }
    // While deferred (the text cannot change), marks are kept here only and drawn by Flush, so
    // that a long script does not redraw its growing mark for every statement.
    void SetDeferred(bool ADeferred);
    void Flush();

private:
    struct Entry
    {
        int Id;
        int RangeId; // -1 for an empty mark (or one not drawn yet)
        int Pos;     // position of an empty mark
        QString Style;
        int LineBreakColor;
        int Tag;
        int Start = 0, End = 0; // the bounds while deferred
        bool Dirty = false;
    };
    bool Bounds(const Entry &AEntry, int &AStart, int &AEnd) const;
    int MakeRange(int AStart, int AEnd, const QString &AStyle, int ALineBreakColor) const;
    QPointer<TSyntaxMemo> FMemo;
    mutable QList<Entry> FEntries;
    int FNextId = 1;
    bool FDeferred = false;
};

// A script run in steps: each turn of the event loop runs statements for a short slice of time,
// so that the window repaints, scrolls and takes the break between statements.
class TScriptRun
{
public:
    TScriptRun(TfraEditor *AEditor, oda::TOraSession *ASession, const QString &AText, int AStartPos);
    ~TScriptRun();
    // Runs statements until the slice is used up; false when the run has ended.
    bool Step(int ASliceMs);
    void Break() { FBroken = true; }
    bool Broken() const { return FBroken; }
    // What ended the run, shown by the frame after the last statement.
    std::exception_ptr Failure() const { return FFailure; }
    bool ConnectionLost() const { return FConnectionLost; }
    const QStringList &SkippedCommands() const { return FSkipped; }

private:
    void RunStatement(const oda::TScriptStatement &AStatement);
    // The error step of a failed statement; false ends the run.
    bool StatementFailed(std::exception_ptr AError, const QString &ASql, int AErrorOffset);

    TfraEditor *FEditor;
    QPointer<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FQuery;
    QString FText;
    int FStartPos;
    std::vector<oda::TScriptStatement> FStatements;
    size_t FNext = 0;
    bool FBroken = false;
    bool FStopped = false;
    bool FConnectionLost = false;
    std::exception_ptr FFailure;
    QStringList FSkipped;
    int FHeadLength = 0;
    int FCurrentMark = -1;
};
