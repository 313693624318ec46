// The editor frame: the one text editor of the program with its context menu, files in four
// codings and three line-end formats, external-change detection, the per-folder scroll-position
// file, bookmarks, find and replace, case, indent and comment commands, printing, execution
// marks and the hooks that statement execution and code insight fill.
#pragma once
#include "connect/UtilsOracle.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsBasics.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDialog;
class QMenu;
class TExecMarks;
class TInsightAnswers;
class TInsightLookup;
class TScriptRun;

// What an editor frame may do with its text. A frame made for text only (the dialogs that show a
// statement before it runs, a field's text, the history) has no command that runs a statement:
// its Query and Selected Object menus, their actions and keys are never built.
enum class TEditorRole { Executing, TextOnly };

class TfraEditor : public QWidget, public IEditorFrame
{
    Q_OBJECT
public:
    explicit TfraEditor(QWidget *parent = nullptr, TEditorRole ARole = TEditorRole::Executing);
    ~TfraEditor() override;

    QString FileName() const { return FFileName; }
    QDateTime LastModification() const { return FLastModification; }
    bool QueryLooseChangesAborted();
    bool ReadOnly() const { return SyntaxMemo->isReadOnly(); }
    void SetReadOnly(bool AValue) { SyntaxMemo->setReadOnly(AValue); }
    QStringList Lines() const override;
    QString Text() const override { return SyntaxMemo->text(); }
    QWidget *FrameWidget() override { return this; }
    QFont Font() const { return SyntaxMemo->font(); }
    int SmTag() const { return FSmTag; }
    void SetSmTag(int ATag) { FSmTag = ATag; }
    bool Modified() const { return SyntaxMemo->isModified(); }
    void SetModified(bool AValue);
    bool WordWrap() const { return SyntaxMemo->wrapMode() != QsciScintilla::WrapNone; }
    void SetWordWrap(bool AValue);
    int SelStart() const { return SyntaxMemo->selStart(); }
    void SetSelStart(int AValue) { SyntaxMemo->setSel(AValue, 0); }
    int SelLength() const { return SyntaxMemo->selLength(); }
    void SetSelLength(int AValue) { SyntaxMemo->setSel(SyntaxMemo->selStart(), AValue); }
    QString SelText() const { return SyntaxMemo->selectedText(); }
    void SetSelText(const QString &AText) { SyntaxMemo->replaceSelectedText(AText); }
    QWidget *AsWinControl() const { return SyntaxMemo; }
    bool WriteIniFiles() const { return FWriteIniFiles; }
    void SetWriteIniFiles(bool AValue) { FWriteIniFiles = AValue; }
    int CaretXPos() const { return SyntaxMemo->caretColumn(); }
    int CaretYPos() const { return SyntaxMemo->caretLine(); }
    bool CtrlSpaceDown() const { return FCtrlSpaceDown; }
    // False for a text-only frame: it has no execute, script, describe or result commands.
    bool CanExecute() const { return FRole == TEditorRole::Executing; }

    void OnCreate();
    void OnDestroy();
    // Loads a file; the frame takes the name only when the load succeeded (throws otherwise).
    void OpenFile(const QString &AFileName);
    void CreateFile(const QString &AFileName);
    void CloseFile();
    void SaveFile();
    void FileRenamed(const QString &ANewFileName);
    void SetText(const QString &AText, const QString &APrintHeader, const QString &ASyntax) override;
    void ClearLines();
    void SetSyntax(const QString &AFileExt);
    bool IsEditorModified() const { return Modified(); }
    bool LooseChangesOrAbort();
    void SaveCaretPosition();
    void RestoreCaretPosition();
    void GotoLine(int ALineNo, int ACol, bool ASetFocus);
    // The top line that puts ALineNo near the bottom of a view of AVisibleLines lines: the line
    // minus 5/6 of the view, rounded half to even, never below 0.
    static int GotoTopLine(int ALineNo, int AVisibleLines);
    void HighlightErrorPosition(int ALineNo, int ACol, bool AChangeRowStyle);
    void SelectWordAtCaretPos();
    void SetStatusInfo();
    void UpdatePopupMenu();
    void ResetLineColors();

    // The per-folder scroll-position file of a file: "$" + the kept computer-name characters + ".ini".
    static QString ScrollPosIniName(const QString &AComputerName);
    static QString ScrollPosIniFile(const QString &AFileName);
    void SaveScrollPosToIni();
    void LoadScrollPosFromIni();

    // The editor's text encoding (0 ANSI, 1 Unicode, 2 Swapped Unicode, 3 UTF-8) and line ends.
    int Encoding() const { return SyntaxMemo->textCoding(); }
    int LineEndFormat() const { return SyntaxMemo->textFormat(); }
    void ChooseEncoding(int AValue);
    void ChooseLineEnds(int AValue);
    static QString EncodingStatusText(int AValue);

    // The change check when the editor gets the focus.
    void EditorEnter();
    void AttachTemplateComponents();
    // Marks every whole-word occurrence of the token last double-clicked.
    void MarkWordOccurrences();
    bool HandleDoubleClick(int ACharPos);

    // Copy and cut with their tray hints.
    void CopyToClipboard();
    void CutToClipboard();
    void ChangeCase(int AMode); // 0 lower, 1 upper, 2 capitalize
    void CommentBlock();
    void ShowFind();
    void SearchAgain();
    void ShowReplace();
    void GotoLineDialog();
    void Print();
    // Recalls a statement from the SQL history and inserts its lines at the caret's line; when
    // the editor holds text, it first asks whether to clear it (applied once a statement came).
    void actSqlHistoryExecute();
    // Builds a SELECT in the query builder and inserts its lines at the caret's line.
    void actQueryBuilderExecute();
    // "Show SQL Result": the result frame made when missing and shown (floating beside a window
    // other than the SQL page).
    void ShowSqlResult();

    // Questions, prompts and hints; tests replace them.
    std::function<int(const QString &text, bool withCancel)> AskYesNo; // mrYes, mrNo or mrCancel
    std::function<bool(const QString &caption, const QString &prompt, QString &value)> InputQuery;
    std::function<bool(QString &fileName)> SaveAsDialog;
    std::function<bool(QString &fileName)> OpenDialog;
    std::function<void(const QString &caption, const QString &text)> TrayHint;
    std::function<void(const QString &text)> ShowMessage;

    // Hooks that execution, code insight, the result frame, history and query builder fill; a
    // text-only frame leaves the executing ones empty and has no action that calls them.
    std::function<void()> OnExecuteQuery, OnExecuteScript, OnResetBackgroundColors, OnQueryBuilder,
        OnShowSqlResult, OnDescribe, OnOracleHelp;

    // ---- statement and script execution (EditorExec.cpp)
    // Runs the selection or the statement under the caret through the result frame.
    void actExecuteExecute();
    // Runs the selection or the whole text statement by statement; returns at once, the run goes
    // on between turns of the event loop until ScriptRunning() is false.
    void actExecuteScriptExecute();
    void EnsureConnected();
    bool ScriptRunning() const { return FScriptRun != nullptr; }
    // Stops a script run after the current statement.
    void BreakScript();
    TExecMarks &ExecMarks() { return *FExecMarks; }
    // The mark of the statement run last; -1 when none.
    int UserRange() const { return FUserRange; }
    // The clock of the script progress in milliseconds (the system clock unless replaced).
    std::function<qint64()> ScriptClock;

Q_SIGNALS:
    // The file the editor reads and writes changed (empty: none); a host's caption follows it.
    void FileNameChanged(const QString &AFileName);
    // The script progress was shown (at most every 3 seconds): the status text.
    void ScriptProgress(const QString &text);
    // A script run has ended with its closing status text.
    void ScriptFinished(const QString &status);

public:
    // ---- code insight (EditorInsight.cpp)
    // Fills the description of a possibly dotted, quoted or linked name; Oracle errors stop the
    // lookups quietly, other errors propagate.
    void InterpretWord(const QString &AWordStr, TOracleObjectDesc &AObjectDesc);
    // The same against the answers of a lookup (see TInsightAnswers).
    void InterpretWord(const QString &AWordStr, TOracleObjectDesc &AObjectDesc, TInsightAnswers &AAnswers);
    static void SplitWords(const QString &WordStr, std::array<QString, 3> &Words);
    void ResolveTableAlias(QString &AWord);
    QString GetCurrentStatementText() const;
    int GetStatementTables(const QString &AText, QList<TTableName> &ATables) const;
    QString GetWordBeforeCaret() const;
    // Builds the completion lists for the caret (items and display lines), blocking.
    void SyntaxMemoAutoComplete(QStringList &AList, QStringList &ADisplay, QChar AKey);
    // The same without blocking: the lookup runs in the background and ADone gets the lists
    // (at once when no query is needed). False when nothing comes; a lookup started earlier is
    // cancelled. ANone is called when a started lookup ends without lists.
    bool StartAutoComplete(std::function<void(const QStringList &AList, const QStringList &ADisplay)> ADone,
                           std::function<void()> ANone = {});
    // The hint of a token without blocking: ADone gets a hint that is not empty.
    bool StartTokenHint(const TSyntaxMemo::Token &AToken, std::function<void(const QString &)> ADone);
    void GetDeclaredRoutines(QStringList &AList, QStringList &ADisplay) const;
    void SyntaxMemoGetTokenHint(const TSyntaxMemo::Token &AToken, QString &HintText);
    void actDescribeExecute();
    void actOracleHelpExecute();
    const QList<TTableName> &TablesInfo() const { return FTablesInfo; }

    // The option dialogs of the Options menu; each stores into the template's shared configuration.
    void EditorOptions();
    void SyntaxHighlighting();
    void LexerProperties();
    void LexerLibrary();
    void KeyMapping();
    void AutoReplace();
    // Runs a modal dialog; true on OK (tests replace it to fill and confirm the dialog).
    std::function<bool(QDialog &)> ExecDialog;

    TSyntaxMemo *SyntaxMemo = nullptr;
    QMenu *pmEditor = nullptr;
    QAction *actFileOpen = nullptr, *actFileSave = nullptr, *actFileSaveAs = nullptr, *actPrint = nullptr,
            *actExecute = nullptr, *actExecuteScript = nullptr, *actResetBackgroundColors = nullptr,
            *actQueryBuilder = nullptr, *actSqlHistory = nullptr, *actShowSqlResult = nullptr,
            *actDescribe = nullptr, *actUndo = nullptr, *actRedo = nullptr, *actCut = nullptr,
            *actCopy = nullptr, *actPaste = nullptr, *actSelectAll = nullptr, *actDeleteLine = nullptr,
            *actOracleHelp = nullptr, *actFind = nullptr, *actSearchAgain = nullptr, *actReplace = nullptr,
            *actGotoLine = nullptr, *actClearBookmarks = nullptr, *actDecreaseIndent = nullptr,
            *actIncreaseIndent = nullptr, *actQuoteBlock = nullptr, *actUnquoteBlock = nullptr,
            *actCommentBlock = nullptr, *actLowerCase = nullptr, *actCapitalize = nullptr,
            *actUpperCase = nullptr, *actEditorOptions = nullptr, *actSyntaxHighlighting = nullptr,
            *actLexerProperties = nullptr, *actLexerLibrary = nullptr, *actKeyMapping = nullptr,
            *actAutoReplace = nullptr;
    QMenu *mnuQuery = nullptr;
    QActionGroup *agEncoding = nullptr;
    QActionGroup *agLineEnds = nullptr;

public Q_SLOTS:
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actFileOpenExecute();

protected:
    bool event(QEvent *e) override;

private:
    void BuildActions();
    void WriteFile();
    void SetFileName(const QString &AFileName);
    void SyntaxMemoChange();
    void UpdateEditActions();
    // The editors that show the shared configuration: the registered ones and this one.
    QList<TSyntaxMemo *> SharedEditors() const;

    const TEditorRole FRole;
    QString FFileName;
    QDateTime FLastModification;
    bool FWriteIniFiles = false;
    int FSavedRow = 0;
    int FSavedCol = 0;
    QString FTokenName;
    bool FQueryLooseChangesAborted = false;
    bool FCtrlSpaceDown = false;
    // What the completion lookup starts from, taken from the editor when it is asked.
    struct TCompletionInput
    {
        QChar Left;       // the character left of the caret
        QString Word;     // the word before the caret, upper-cased
        QString Resolved; // the same with a table alias replaced
    };
    TCompletionInput CompletionInput();
    // The answers that need no server ("%", or the cache while the session is busy): true when
    // the lists are final.
    bool CompleteWithoutServer(const TCompletionInput &AIn, QStringList &AList, QStringList &ADisplay);
    void AutoCompleteLists(QChar ALeft, const QString &AWord, TInsightAnswers &AAnswers, QStringList &AList,
                           QStringList &ADisplay);
    // The name a token's hint is looked up by ("" when it has none).
    QString TokenHintName(const TSyntaxMemo::Token &AToken) const;
    void TokenHintText(const QString &AToken, TInsightAnswers &AAnswers, QString &HintText);
    QPointer<TInsightLookup> FCompletionLookup;
    QPointer<TInsightLookup> FHintLookup;
    QList<TTableName> FTablesInfo; // the tables and aliases of the statement around the caret
    bool eventFilter(QObject *watched, QEvent *event) override;
    int FSmTag = 0;
    bool FRegistered = false;

    // Execution state.
    // A unit stored with compilation errors: its mark turns "ExecErr", the status bar says so and
    // the caret goes to the first error.
    void ReportCompilationErrors(const QString &ASql, int ABasePos);
    void ScriptStep();
    void EndScript();
    void ShowScriptProgress(int AStartRow, const QString &ASql);
    std::unique_ptr<TExecMarks> FExecMarks;
    std::unique_ptr<TScriptRun> FScriptRun;
    int FUserRange = -1;
    int FScriptStartPos = 0;
    QString FSyntaxMemoText;
    QString FCurrSql;
    int FStartRow = 0;
    int FEndRow = 0;
    bool FContinueAll = false;
    qint64 FScriptStartTimestamp = 0;
    qint64 FScriptRepaintTimestamp = 0;
    bool FScriptWasReadOnly = false;
    bool FScriptCursorSet = false;
    friend class TScriptRun;
};
