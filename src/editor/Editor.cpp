/*
 * Runs a text editing frame built around one TSyntaxMemo: popup menu and shortcuts, loading and
 * saving, notice of changes made on disk, and dialogs for search, printing and options. Menu
 * commands go through Guarded, so an exception or Abort() raised deep inside a save or a question
 * ends the whole command. FFileName and FLastModification describe the loaded file and have to
 * stay in step with the text. Popups, search dialogs, highlighters and key mapping belong to the
 * shared frmEditorTemplate and are handed over by AttachTemplateComponents when a memo gains
 * focus; without that template the search and option commands return at once.
 */
#include "editor/Editor.h"

#include "shell/base/Printing.h"
#include "editor/EditorExec.h"
#include "editor/EditorTemplate.h"
#include "editor/SqlQuery.h"
#include "platform/syntax/PlSqlLexer.h"
#include "platform/syntax/SyntaxDialogs.h"
#include "querybuilder/QueryBld.h"
#include "shell/AnyEditMain.h"
#include "shell/AnyMain.h"
#include "shell/History.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/StyleIcons.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

// The index is the value passed to setTextCoding and stored in the DefaultEncoding setting, so
// reordering the names would make the menu and the status bar name the wrong encoding.
const char *const kEncodingNames[] = {"ANSI", "Unicode", "Swapped Unicode", "UTF-8"};

// Builds the filter string for the open and save dialogs; Qt expects the entries to be separated
// by two semicolons. The pair "View" and "VW" becomes "View (*.VW *.vw)".
QString fileDialogFilter()
{
    static const char *const types[][2] = {
        {"Allowable Values", "AVT"}, {"Code Control Sequences", "CSS"}, {"Cluster", "CLS"},
        {"Cluster Indexes", "CLI"}, {"Constraints", "CON"}, {"Database", "DB"}, {"Database Links", "DBL"},
        {"Database Directories", "DIR"}, {"Functions", "FNC"}, {"Role/User Grants", "GRT"}, {"Index", "IDX"},
        {"Initialization File", "INI"}, {"Non-Persistent Queues", "AQN"}, {"Package", "PKS"},
        {"Package Body", "PKB"}, {"Persistent Queues", "AQP"}, {"Procedure", "PRC"}, {"Profile", "PRF"},
        {"Properties", "properties"}, {"Queue Subscribers", "AQS"}, {"Queue Tables", "AQT"},
        {"Replication Groups", "RPG"}, {"Replication Objects", "ROB"}, {"Roles", "RLE"},
        {"Role Grants", "RGR"}, {"Rollback Segment", "RBS"}, {"Sequence", "SQS"},
        {"Materialized View", "SNP"}, {"Materialized View Log", "SNL"}, {"Synonym", "SYN"},
        {"Table", "TAB"}, {"Tablespace", "TBS"}, {"Trigger", "TRG"}, {"Types", "TYP"},
        {"Type Method", "TYB"}, {"Users", "USR"}, {"View", "VW"}};
    // File systems here match case: every pattern is offered in both cases.
    QStringList parts{QStringLiteral("All Files (*)"), QStringLiteral("SQL Files (*.SQL *.sql)")};
    for (const auto &t : types) {
        const QString e = QString::fromLatin1(t[1]);
        parts << QStringLiteral("%1 (*.%2 *.%3)").arg(QString::fromLatin1(t[0]), e.toUpper(), e.toLower());
    }
    return parts.join(QStringLiteral(";;"));
}

// The result can be null when no main window exists, so callers test it before use.
TfrmAnyEditMain *editMain()
{
    return frmMain;
}

} // namespace

// Everything the commands need from outside (questions, file dialogs, messages, the clock) is
// reached through function members set here. Replacing one of them changes what the commands do
// without touching their code.
TfraEditor::TfraEditor(QWidget *parent, TEditorRole ARole) : QWidget(parent), FRole(ARole)
{
    setObjectName(QStringLiteral("fraEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SyntaxMemo = new TSyntaxMemo(this);
    SyntaxMemo->setObjectName(QStringLiteral("SyntaxMemo"));
    layout->addWidget(SyntaxMemo);
    SyntaxMemo->setTextCoding(syntax::tcAnsi);
    // The marks work on the memo, so the memo has to exist first. ClearLines and ResetLineColors
    // use FExecMarks without a null test and rely on this line.
    FExecMarks = std::make_unique<TExecMarks>(SyntaxMemo);
    ScriptClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The handlers are set, and the Query menu is built, under the same CanExecute() test. If the
    // two tests differed, menu entries could stand there with an empty handler and do nothing.
    if (CanExecute()) {
        OnExecuteQuery = [this] { actExecuteExecute(); };
        OnExecuteScript = [this] { actExecuteScriptExecute(); };
        OnDescribe = [this] { actDescribeExecute(); };
        OnQueryBuilder = [this] { actQueryBuilderExecute(); };
        OnResetBackgroundColors = [this] { ResetLineColors(); };
        OnShowSqlResult = [this] { ShowSqlResult(); };
    }
    OnOracleHelp = [this] { actOracleHelpExecute(); };
    SyntaxMemo->installEventFilter(this);
    SyntaxMemo->onTokenHint = [this](const TSyntaxMemo::Token &AToken) {
        QString hint;
        SyntaxMemoGetTokenHint(AToken, hint);
        return hint;
    };
    // The resting mouse never waits for the dictionary: its hint comes when the lookup is done.
    SyntaxMemo->onTokenHintAsync = [this](const TSyntaxMemo::Token &AToken, std::function<void(const QString &)> reply) {
        StartTokenHint(AToken, std::move(reply));
    };
    // Answers with mrYes, mrNo or, for every other way of closing the box, mrCancel. Commands that
    // pass withCancel turn mrCancel into Abort().
    AskYesNo = [this](const QString &text, bool withCancel) {
        QMessageBox box(QMessageBox::Question, windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No | (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                        this);
        // The text often contains a file name. Plain format shows characters such as "<" as they
        // are instead of letting Qt read them as markup.
        box.setTextFormat(Qt::PlainText);
        const int b = box.exec();
        return b == QMessageBox::Yes ? int(mrYes) : b == QMessageBox::No ? int(mrNo) : int(mrCancel);
    };
    // The value is changed only when the user confirms, so after a cancel the caller still has its
    // own text.
    InputQuery = [this](const QString &caption, const QString &prompt, QString &value) {
        bool ok = false;
        const QString v = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = v;
        return ok;
    };
    // A name typed without a suffix gets ".SQL": "report" becomes "report.SQL", while "report.txt"
    // stays. On cancel the function returns false and leaves fileName untouched.
    SaveAsDialog = [this](QString &fileName) {
        const QString f = QFileDialog::getSaveFileName(this, QString(), fileName, fileDialogFilter());
        if (f.isEmpty())
            return false;
        fileName = QFileInfo(f).suffix().isEmpty() ? f + QStringLiteral(".SQL") : f;
        return true;
    };
    OpenDialog = [this](QString &fileName) {
        const QString f = QFileDialog::getOpenFileName(this, QString(), fileName, fileDialogFilter());
        if (f.isEmpty())
            return false;
        fileName = f;
        return true;
    };
    TrayHint = [](const QString &caption, const QString &text) {
        if (TfrmAnyEditMain *m = editMain())
            m->ShowTrayMessage(caption, text, 5);
    };
    ShowMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    ExecDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };

    // The actions must exist before the signals below are connected, because UpdateEditActions and
    // SetStatusInfo use the action pointers without testing them.
    BuildActions();
    connect(SyntaxMemo, &QsciScintilla::textChanged, this, &TfraEditor::SyntaxMemoChange);
    connect(SyntaxMemo, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { SetStatusInfo(); });
    // UpdateEditActions comes before SetStatusInfo here, since the status bar takes its modified
    // flag from the enabled state of actFileSave. The other way round it would show the former
    // state.
    connect(SyntaxMemo, &QsciScintilla::selectionChanged, this, [this] {
        UpdateEditActions();
        SetStatusInfo();
    });
    connect(SyntaxMemo, &QsciScintilla::modificationChanged, this, [this](bool) { UpdateEditActions(); SetStatusInfo(); });
    connect(SyntaxMemo, &TSyntaxMemo::focusEntered, this, &TfraEditor::EditorEnter);
    connect(SyntaxMemo, &TSyntaxMemo::doubleClickedAt, this, [this](int pos) { HandleDoubleClick(pos); });
    // MarkWordOccurrences turns on the keeping of search marks; the first mouse movement
    // afterwards turns it off again.
    connect(SyntaxMemo, &TSyntaxMemo::mouseMoved, this, [this] {
        if (SyntaxMemo->keepSearchMarks())
            SyntaxMemo->setKeepSearchMarks(false);
    });
    SyntaxMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enabled states and ticks are refreshed right before the menu opens, because the clipboard
    // may have changed without any signal from the memo. The point arrives in the memo's
    // coordinates and popup() wants global ones.
    connect(SyntaxMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        UpdateEditActions();
        UpdatePopupMenu();
        pmEditor->popup(SyntaxMemo->mapToGlobal(p));
    });
    UpdateEditActions();
}

TfraEditor::~TfraEditor()
{
    // The script run is ended before OnDestroy saves the text and takes the memo out of the shared
    // lists, so these steps do not happen under a run in progress.
    FScriptRun.reset();
    try {
        OnDestroy();
    } catch (...) {
        // a destructor must not throw; the save failure was the user's to see on Save
    }
}

// Creates each command once, puts it in its submenu and binds it to a method. The Query and
// Selected Object menus are made only for frames that can execute; elsewhere their action pointers
// are not set here, which the icon loop at the end has to allow for.
void TfraEditor::BuildActions()
{
    pmEditor = new QMenu(this);
    // Makes one action and returns it. Its shortcut works only while the focus is in this frame or
    // a child of it, so several open editors can use the same keys without ambiguity. addAction on
    // the frame is what ties the shortcut to that scope; being in the popup menu would not be
    // enough.
    auto act = [this](QMenu *menu, const QString &text, const QKeySequence &key, std::function<void()> fn) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        // Failures go to the program's error dialog like those of any other command.
        connect(a, &QAction::triggered, this, [fn] { Guarded(fn); });
        if (menu)
            menu->addAction(a);
        return a;
    };
    // The returned lambda keeps a reference to the handler, not a copy, so a handler assigned
    // after the menu was built is the one that runs. Pass only members that live as long as the
    // action; a temporary would leave a dangling reference.
    auto hook = [](const std::function<void()> &h) { return [&h] { if (h) h(); }; };

    QMenu *file = pmEditor->addMenu(QStringLiteral("&File"));
    actFileOpen = act(file, QStringLiteral("Open"), {}, [this] { actFileOpenExecute(); });
    actFileOpen->setVisible(false);
    file->addSeparator();
    actFileSave = act(file, QStringLiteral("Save"), {}, [this] { actFileSaveExecute(); });
    actFileSave->setVisible(false);
    // Hidden actions lose their shortcuts in Qt: Ctrl+S and Ctrl+Y get their own.
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, actFileSave, &QAction::trigger);
    actFileSaveAs = act(file, QStringLiteral("Save as ..."), {}, [this] { actFileSaveAsExecute(); });
    file->addSeparator();
    actPrint = act(file, QStringLiteral("Print ..."), {}, [this] { Print(); });

    QMenu *enc = pmEditor->addMenu(QStringLiteral("Encoding"));
    agEncoding = new QActionGroup(this);
    // The loop index serves as menu position, name index and encoding value at once, and is stored
    // as action data for UpdatePopupMenu to compare.
    for (int i = 0; i < 4; ++i) {
        QAction *a = act(enc, QString::fromLatin1(kEncodingNames[i]), {}, [this, i] { ChooseEncoding(i); });
        a->setCheckable(true);
        a->setData(i);
        agEncoding->addAction(a);
    }
    QMenu *eol = pmEditor->addMenu(QStringLiteral("Line Endings"));
    agLineEnds = new QActionGroup(this);
    const char *const eolNames[] = {"Windows (CR+LF)", "Mac (CR)", "Unix (LF)"};
    // Line ending values start at 1, hence the i - 1 for the name: 1 is "Windows (CR+LF)" and 3 is
    // "Unix (LF)". The value is compared with textFormat() when the ticks are set.
    for (int i = 1; i <= 3; ++i) {
        QAction *a = act(eol, QString::fromLatin1(eolNames[i - 1]), {}, [this, i] { ChooseLineEnds(i); });
        a->setCheckable(true);
        a->setData(i);
        agLineEnds->addAction(a);
    }
    // Optional exclusion permits a group without any tick, which is the right display when the
    // memo's encoding or line ending matches none of the entries.
    agEncoding->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    agLineEnds->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    pmEditor->addSeparator();

    if (CanExecute()) {
        mnuQuery = pmEditor->addMenu(QStringLiteral("Query"));
        actExecute = act(mnuQuery, QStringLiteral("Execute Query"), QKeySequence(Qt::CTRL | Qt::Key_E), hook(OnExecuteQuery));
        actExecuteScript = act(mnuQuery, QStringLiteral("Execute Script"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                               hook(OnExecuteScript));
        // The script command starts hidden and disabled, so its entry and its shortcut have no
        // effect until both states are switched on.
        actExecuteScript->setVisible(false);
        actExecuteScript->setEnabled(false);
        actResetBackgroundColors = act(mnuQuery, QStringLiteral("Reset Background Colors"),
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), hook(OnResetBackgroundColors));
        mnuQuery->addSeparator();
        actQueryBuilder = act(mnuQuery, QStringLiteral("SQL Query Builder ..."), QKeySequence(Qt::CTRL | Qt::Key_B),
                              hook(OnQueryBuilder));
        mnuQuery->addSeparator();
        actSqlHistory = act(mnuQuery, QStringLiteral("Recall Command from SQL History ..."), {}, [this] { actSqlHistoryExecute(); });
        actShowSqlResult = act(mnuQuery, QStringLiteral("Show SQL Result"), {}, hook(OnShowSqlResult));
        QMenu *obj = pmEditor->addMenu(QStringLiteral("Selected Object"));
        actDescribe = act(obj, QStringLiteral("Describe ..."), QKeySequence(Qt::CTRL | Qt::Key_D), hook(OnDescribe));
    }
    pmEditor->addSeparator();

    QMenu *edit = pmEditor->addMenu(QStringLiteral("&Edit"));
    actUndo = act(edit, QStringLiteral("Undo"), {}, [this] { SyntaxMemo->undo(); });
    actRedo = act(edit, QStringLiteral("Redo"), {}, [this] { SyntaxMemo->redo(); });
    edit->addSeparator();
    actCut = act(edit, QStringLiteral("Cut"), {}, [this] { CutToClipboard(); });
    actCopy = act(edit, QStringLiteral("Copy"), {}, [this] { CopyToClipboard(); });
    actPaste = act(edit, QStringLiteral("Paste"), {}, [this] { SyntaxMemo->paste(); });
    edit->addSeparator();
    // The focus goes back to the memo so that typing or a clipboard key acts on the new selection
    // at once.
    actSelectAll = act(edit, QStringLiteral("SelectAll"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        SyntaxMemo->selectAll();
        SyntaxMemo->setFocus();
    });
    actDeleteLine = act(edit, QStringLiteral("Delete Line"), {}, [this] { SyntaxMemo->executeCommand(337); });
    actDeleteLine->setVisible(false);
    auto *delKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(delKey, &QShortcut::activated, actDeleteLine, &QAction::trigger);

    QMenu *search = pmEditor->addMenu(QStringLiteral("&Search"));
    actOracleHelp = act(search, QStringLiteral("Oracle Help ..."), {}, hook(OnOracleHelp));
    search->addSeparator();
    actFind = act(search, QStringLiteral("&Find ..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFind(); });
    actSearchAgain = act(search, QStringLiteral("&Search Again"), QKeySequence(Qt::Key_F3), [this] { SearchAgain(); });
    actReplace = act(search, QStringLiteral("Replace ..."), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ShowReplace(); });
    search->addSeparator();
    actGotoLine = act(search, QStringLiteral("Goto line number ..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                      [this] { GotoLineDialog(); });
    search->addSeparator();
    act(search, QStringLiteral("&Toggle Bookmark 0"), {}, [this] { SyntaxMemo->toggleBookmark(0); });
    QMenu *toggles = search->addMenu(QStringLiteral("Toggle Bookmarks 1..9"));
    for (int n = 1; n <= 9; ++n)
        act(toggles, QStringLiteral("Toggle Bookmark &%1").arg(n), {}, [this, n] { SyntaxMemo->toggleBookmark(n); });
    search->addSeparator();
    act(search, QStringLiteral("Goto Bookmark 0"), {}, [this] { SyntaxMemo->gotoBookmark(0); });
    QMenu *gotos = search->addMenu(QStringLiteral("Goto Bookmarks 1..9"));
    for (int n = 1; n <= 9; ++n)
        act(gotos, QStringLiteral("Goto Bookmark &%1").arg(n), {}, [this, n] { SyntaxMemo->gotoBookmark(n); });
    search->addSeparator();
    actClearBookmarks = act(search, QStringLiteral("Clear All Bookmarks"), {}, [this] { SyntaxMemo->clearBookmarks(); });

    QMenu *format = pmEditor->addMenu(QStringLiteral("&Format"));
    actDecreaseIndent = act(format, QStringLiteral("Decrease Indent"), {}, [this] { SyntaxMemo->executeCommand(351); });
    actIncreaseIndent = act(format, QStringLiteral("Increase Indent"), {}, [this] { SyntaxMemo->executeCommand(350); });
    format->addSeparator();
    actQuoteBlock = act(format, QStringLiteral("Quote block"), {}, [this] { SyntaxMemo->executeCommand(560); });
    actUnquoteBlock = act(format, QStringLiteral("Unquote block"), {}, [this] { SyntaxMemo->executeCommand(561); });
    actCommentBlock = act(format, QStringLiteral("Comment block"), {}, [this] { CommentBlock(); });
    format->addSeparator();
    actLowerCase = act(format, QStringLiteral("Lower Case"), {}, [this] { ChangeCase(0); });
    actCapitalize = act(format, QStringLiteral("Capitalize"), {}, [this] { ChangeCase(2); });
    actUpperCase = act(format, QStringLiteral("Upper Case"), {}, [this] { ChangeCase(1); });
    pmEditor->addSeparator();

    QMenu *opts = pmEditor->addMenu(QStringLiteral("&Options"));
    actEditorOptions = act(opts, QStringLiteral("&Editor Options ..."), {}, [this] { EditorOptions(); });
    actSyntaxHighlighting = act(opts, QStringLiteral("&Syntax Highlighting ..."), {}, [this] { SyntaxHighlighting(); });
    actLexerProperties = act(opts, QStringLiteral("&Lexer Properties ..."), {}, [this] { LexerProperties(); });
    actLexerLibrary = act(opts, QStringLiteral("Lexer Library ..."), {}, [this] { LexerLibrary(); });
    actKeyMapping = act(opts, QStringLiteral("&Key Mapping ..."), {}, [this] { KeyMapping(); });
    actAutoReplace = act(opts, QStringLiteral("Auto Replace ..."), {}, [this] { AutoReplace(); });

    // The commands with a picture become the buttons of the host's context toolbar: the desktop
    // theme's picture where it has one, else the style's own.
    const struct
    {
        QAction *action;
        const char *theme;
        QStyle::StandardPixmap standard;
    } pictures[] = {
        {actFileOpen, "document-open", QStyle::SP_DialogOpenButton},
        {actFileSave, "document-save", QStyle::SP_DialogSaveButton},
        {actFileSaveAs, "document-save-as", QStyle::SP_DriveFDIcon},
        {actPrint, "document-print", QStyle::SP_ComputerIcon},
        {actExecute, "media-playback-start", QStyle::SP_MediaPlay},
        {actExecuteScript, "media-skip-forward", QStyle::SP_MediaSeekForward},
        {actResetBackgroundColors, "edit-clear", QStyle::SP_DialogResetButton},
        {actQueryBuilder, "document-properties", QStyle::SP_FileDialogDetailedView},
        {actSqlHistory, "document-open-recent", QStyle::SP_FileDialogBack},
        {actShowSqlResult, "view-list-details", QStyle::SP_FileDialogListView},
        {actDescribe, "dialog-information", QStyle::SP_FileDialogInfoView},
        {actUndo, "edit-undo", QStyle::SP_ArrowBack},
        {actRedo, "edit-redo", QStyle::SP_ArrowForward},
        {actFind, "edit-find", QStyle::SP_FileDialogContentsView},
        {actSearchAgain, "go-down-search", QStyle::SP_ArrowDown},
        {actGotoLine, "go-jump", QStyle::SP_ArrowRight},
        {actOracleHelp, "help-contents", QStyle::SP_DialogHelpButton},
    };
    // Frames that cannot execute have no Query actions, and the null test skips their rows. It
    // depends on those pointers being null when the commands were not created.
    for (const auto &p : pictures)
        if (p.action)
            p.action->setIcon(QIcon::fromTheme(QLatin1String(p.theme), DeferredStandardIcon(style(), p.standard)));
}

// Brings the enabled states in line with the memo. It has to run after anything that changes text,
// selection or the modified flag; SetStatusInfo reads the state of actFileSave that is set here.
void TfraEditor::UpdateEditActions()
{
    const bool sel = SyntaxMemo->hasSelectedText();
    actUndo->setEnabled(SyntaxMemo->undoStepsAvailable() > 0);
    actRedo->setEnabled(SyntaxMemo->isRedoAvailable());
    // Paste needs a writable memo and text on the clipboard; a clipboard holding only a picture
    // leaves it disabled.
    actPaste->setEnabled(!SyntaxMemo->isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty());
    actCut->setEnabled(sel);
    actCopy->setEnabled(sel);
    for (QAction *a : {actLowerCase, actUpperCase, actCapitalize})
        a->setEnabled(SelLength() > 0);
    actFileSave->setEnabled(Modified());
}

// ---- properties and lifecycle -----------------------------------------------------------------

bool TfraEditor::QueryLooseChangesAborted()
{
    // Reading the flag also clears it, so one refused question in LooseChangesOrAbort is reported
    // to a caller once and a second call returns false.
    const bool r = FQueryLooseChangesAborted;
    FQueryLooseChangesAborted = false;
    return r;
}

// Returns the text line by line without terminators. The loop strips both characters of a CR+LF
// pair. A text ending in a line break yields an empty last entry: "a", break, "b", break gives
// three strings.
QStringList TfraEditor::Lines() const
{
    QStringList out;
    for (int i = 0; i < SyntaxMemo->lines(); ++i) {
        QString l = SyntaxMemo->text(i);
        while (l.endsWith(u'\n') || l.endsWith(u'\r'))
            l.chop(1);
        out << l;
    }
    return out;
}

// Use this instead of setting the flag on the memo directly when the Save command has to follow at
// once.
void TfraEditor::SetModified(bool AValue)
{
    SyntaxMemo->setModified(AValue);
    UpdateEditActions();
}

void TfraEditor::SetWordWrap(bool AValue)
{
    SyntaxMemo->setWrapMode(AValue ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

// Enters the memo in the shared options list and gives it the plain text highlighter. Without a
// template it does nothing, and FRegistered keeps its value, which EditorOptions checks later.
void TfraEditor::OnCreate()
{
    if (!frmEditorTemplate)
        return;
    // The template has to have its own memo before anything is registered; otherwise the silent
    // abort ends creation with nothing half done.
    if (!frmEditorTemplate->TemplateMemo())
        Abort();
    frmEditorTemplate->PropsManager1.Register(SyntaxMemo);
    FRegistered = true;
    AttachTemplateComponents();
    SetSyntax(QStringLiteral("TXT"));
    UpdatePopupMenu();
}

// Saves a named, modified text and then removes each trace of this frame from the shared template.
// SaveFile may throw, and in that case the steps below are skipped.
void TfraEditor::OnDestroy()
{
    if (Modified() && !FFileName.isEmpty())
        SaveFile();
    if (frmEditorTemplate) {
        // The template keeps pointers to the memo and to the frame. Both must be cleared before
        // the frame dies, or a later ApplyAll or focus change would reach a destroyed object.
        frmEditorTemplate->PropsManager1.Unregister(SyntaxMemo);
        if (frmEditorTemplate->EditorFrame() == this)
            frmEditorTemplate->SetEditorFrame(nullptr);
    }
}

// Moves the shared popups, search, auto replace and key mapping to this memo. It is called on each
// focus entry, so the early return for the frame already attached keeps that cheap.
void TfraEditor::AttachTemplateComponents()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t || t->EditorFrame() == this)
        return;
    t->AutoCompletePopup1->setEditor(SyntaxMemo);
    t->ParamCompletion1->setEditor(SyntaxMemo);
    t->TemplatePopup1->setEditor(SyntaxMemo);
    t->SetSearchEditor(SyntaxMemo);
    SyntaxMemo->setAutoReplace(t->SyntAutoReplace1);
    t->SyntKeyMapping1->applyTo(SyntaxMemo);
    t->ApplySharedStyles(SyntaxMemo);
    t->SyntaxManager1.setCurrentIndex(SyntaxMemo->highlighterIndex());
    // The frame is recorded last. If one of the steps above throws, EditorFrame() still names the
    // former frame and the next focus entry tries the whole handover again.
    t->SetEditorFrame(this);
}

// Chooses the highlighter by file extension, using a made-up file name for the lookup: "SQL"
// becomes "dummy.sql". A complete file name works too, since "Load.PKS" becomes "dummy.load.pks"
// and keeps its last suffix.
void TfraEditor::SetSyntax(const QString &AFileExt)
{
    // Without the template all frames share this one library. Being static, it is built at the
    // first call and lives until the program ends.
    static TSyntaxManager shipped;
    TSyntaxManager &lib = frmEditorTemplate ? frmEditorTemplate->SyntaxManager1 : shipped;
    const int index = lib.indexForFileName(QStringLiteral("dummy.") + AFileExt.toLower());
    SyntaxMemo->setHighlighter(lib, index);
    lib.setCurrentIndex(index);
}

// ---- files ------------------------------------------------------------------------------------

void TfraEditor::OpenFile(const QString &AFileName)
{
    QString name = AFileName; // a copy: callers pass FFileName, which CloseFile clears
    // Closing comes first because it may still save the former text and its scroll position under
    // the former name. An Abort() there ends the opening as well.
    CloseFile();
    ClearLines();
    // Trailing blanks are dropped from the name before anything looks at the disk, so "a.sql "
    // opens "a.sql".
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on each way out, including the exception thrown for a
    // file that could not be read.
    struct RestoreCursor { ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); } } restore;
    const QFileInfo info(name);
    // An existing file of zero bytes is not loaded; the memo is just emptied and treated as SQL.
    // With an invalid FLastModification, the checks for outside changes in EditorEnter and
    // actFileSaveExecute stay off until the first save sets a time.
    if (info.exists() && info.size() <= 0) {
        SetSyntax(QStringLiteral("SQL"));
        ClearLines();
        FLastModification = QDateTime();
    } else {
        try {
            SyntaxMemo->loadFromFile(name);
        } catch (const std::exception &e) {
            // The name is taken only after a good load, so that Save can never overwrite a
            // file that was not read.
            throw EErrorMessage(QString::fromUtf8(e.what()));
        }
        SetSyntax(info.fileName());
        FLastModification = GetFileDateTime(name);
    }
    // The name must be set before LoadScrollPosFromIni, which returns at once when FFileName is
    // empty.
    SetFileName(name);
    UpdatePopupMenu();
    LoadScrollPosFromIni();
    // Loading and choosing a highlighter may have touched the modified flag; a freshly opened file
    // has to start as unmodified, or closing it would write it again.
    SetModified(false);
    SetReadOnly(info.exists() && !info.isWritable());
    SetStatusInfo();
    SyntaxMemo->setSel(SyntaxMemo->selStart(), 0);
}

// Makes the folder path if needed, creates the file with no content and opens it. A file already
// present under this name is cut to zero length. OpenFile then takes its branch for empty files
// and selects SQL.
void TfraEditor::CreateFile(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw EErrorMessage(QStringLiteral("Cannot create folder \"%1\".").arg(info.absolutePath()));
    QFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EErrorMessage(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, f.errorString()));
    f.close();
    OpenFile(AFileName);
}

void TfraEditor::CloseFile()
{
    // The frame is emptied by a destructor, so text, time and name are cleared together even when
    // the save below throws. The clearing also waits until the scroll position was written, which
    // needs both the name and the memo's top line.
    struct Forget {
        TfraEditor *e;
        ~Forget() {
            e->ClearLines();
            e->FLastModification = QDateTime();
            e->SetFileName(QString());
        }
    } forget{this};
    if (Modified())
        SaveFile();
    ResetLineColors();
    SaveScrollPosToIni();
}

// Assigning an equal name emits nothing, so listeners are told only about real changes.
void TfraEditor::SetFileName(const QString &AFileName)
{
    if (FFileName == AFileName)
        return;
    FFileName = AFileName;
    Q_EMIT FileNameChanged(FFileName);
}

// Saves only modified text that has a file name. For unnamed text it returns quietly without
// asking for a name.
void TfraEditor::SaveFile()
{
    if (Modified() && !FFileName.isEmpty())
        actFileSaveExecute();
}

// Writes the memo to FFileName without looking at the time on disk; that question belongs to
// actFileSaveExecute. Questions about the encoding come before the file is touched, so an Abort()
// leaves both the file and the modified flag as they were.
void TfraEditor::WriteFile()
{
    if (SyntaxMemo->textCoding() == syntax::tcAnsi) {
        const int lost = syntax::countAnsiUnencodable(SyntaxMemo->text());
        if (lost > 0) {
            const int r = ShowChoiceOnce(QStringLiteral("The editor text contains Unicode characters.\r\n"
                                                        "Would you like to switch to Unicode encoding mode?\r\n"
                                                        "(Keep ANSI encoding for best SQL*Plus compatibility.)"),
                                         false, QStringLiteral("SwitchToUnicodeQuestion"));
            if (r == mrYes) {
                // This sets the modified flag as a side effect, which the SetModified(false) after
                // the write takes back.
                ChooseEncoding(syntax::tcUnicode);
            } else if (AskYesNo) {
                // Writing ANSI replaces those characters; say how many before doing it.
                const int a = AskYesNo(QStringLiteral("%1 character(s) cannot be stored in ANSI encoding and "
                                                      "will be saved as \"?\".\r\nSave anyway?")
                                           .arg(lost),
                                       false);
                if (a != mrYes)
                    Abort();
            }
        }
    }
    try {
        SyntaxMemo->saveToFile(FFileName);
    } catch (const std::exception &e) {
        throw EErrorMessage(QString::fromUtf8(e.what()));
    }
    SetModified(false);
    // The time is read again after the write. With the old value, the next save or focus entry
    // would take the program's own write for a change made by someone else.
    FLastModification = GetFileDateTime(FFileName);
    // Only the folder is remembered, with a slash at its end, as the starting point for the next
    // open or save dialog.
    WriteStringParToReg(QStringLiteral("fraEditor"), QStringLiteral("Files"), QStringLiteral("LastUsed"),
                        QFileInfo(FFileName).absolutePath() + u'/');
    SaveScrollPosToIni();
}

// Does nothing for text without a name. If the file on disk is newer than the time noted at
// loading or saving, the user decides: Yes reloads it, No overwrites it with the editor's text,
// Cancel aborts.
void TfraEditor::actFileSaveExecute()
{
    if (FFileName.isEmpty())
        return;
    const QDateTime onDisk = GetFileDateTime(FFileName);
    if (onDisk.isValid() && FLastModification.isValid() && onDisk > FLastModification) {
        const int r = AskYesNo(QStringLiteral("File ") + FFileName +
                                   QStringLiteral("'s time/date changed. Reload and discard changes?"),
                               true);
        if (r == mrCancel)
            Abort();
        if (r == mrYes) {
            // The flag has to be cleared before OpenFile, because CloseFile saves modified text
            // first. Otherwise the version on disk that the user asked for would run into another
            // save.
            SetModified(false);
            OpenFile(FFileName);
            return;
        }
    }
    WriteFile();
    UpdateEditActions();
}

// Writes the text under a chosen name. A cancelled dialog ends in Abort(), so a caller further up
// does not go on as if the text had been saved.
void TfraEditor::actFileSaveAsExecute()
{
    QString start = FFileName;
    if (start.isEmpty() || QFileInfo(start).absolutePath().isEmpty())
        start = ReadStringParFromReg(QStringLiteral("fraEditor"), QStringLiteral("Files"), QStringLiteral("LastUsed"),
                                     GetTempPathWithDelimiter());
    QString chosen = start;
    if (!SaveAsDialog(chosen))
        Abort();
    const QString previous = FFileName;
    // The member is set directly, not through SetFileName, because listeners may hear of the new
    // name only after a successful write. If WriteFile throws or aborts, the catch block restores
    // the former name.
    FFileName = chosen;
    try {
        WriteFile();
    } catch (...) {
        FFileName = previous;
        throw;
    }
    // The new suffix can call for another highlighter, so it is chosen again. At most ten
    // characters of the suffix are used.
    SetSyntax(QFileInfo(chosen).suffix().left(10));
    UpdatePopupMenu();
    Q_EMIT FileNameChanged(FFileName);
}

void TfraEditor::actFileOpenExecute()
{
    LooseChangesOrAbort();
    QString name = ReadStringParFromReg(QStringLiteral("fraEditor"), QStringLiteral("Files"), QStringLiteral("LastUsed"),
                                        GetTempPathWithDelimiter());
    if (!OpenDialog(name))
        return;
    OpenFile(name);
    WriteStringParToReg(QStringLiteral("fraEditor"), QStringLiteral("Files"), QStringLiteral("LastUsed"),
                        QFileInfo(name).absolutePath() + u'/');
    SetModified(false);
}

// Returns false when there is nothing to ask, that is for a hidden frame or unmodified text, and
// true when the user agreed to lose the changes. A refusal leaves by EAbort, after the focus went
// back to the memo and the flag for QueryLooseChangesAborted was set.
bool TfraEditor::LooseChangesOrAbort()
{
    if (!isVisible() || !Modified())
        return false;
    try {
        ConfirmOrAbort(QStringLiteral("Discard editor changes ?"));
    } catch (const EAbort &) {
        SyntaxMemo->setFocus();
        FQueryLooseChangesAborted = true;
        throw;
    }
    SetModified(false);
    FQueryLooseChangesAborted = false;
    return true;
}

void TfraEditor::FileRenamed(const QString &ANewFileName)
{
    // The renamed file's own time becomes the reference, so the next focus entry does not report
    // an outside change. If it cannot be read, the current time stands in.
    const QDateTime t = GetFileDateTime(ANewFileName);
    FLastModification = t.isValid() ? t : QDateTime::currentDateTime();
    SetFileName(ANewFileName);
}

void TfraEditor::SetText(const QString &AText, const QString &APrintHeader, const QString &ASyntax)
{
    Q_UNUSED(APrintHeader)
    ClearLines();
    SyntaxMemo->setText(AText);
    SyntaxMemo->setSel(0, 0);
    SetSyntax(ASyntax);
    // The stored default encoding is held to 0..3, the valid indexes of kEncodingNames; a setting
    // of 7 falls back to 0. It goes straight to the memo, since ChooseEncoding would mark the text
    // as modified.
    int enc = ReadIntegerParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("DefaultEncoding"), 0);
    if (enc < 0 || enc > 3)
        enc = 0;
    SyntaxMemo->setTextCoding(enc);
    UpdatePopupMenu();
    SetStatusInfo();
}

// Marks and user ranges refer to places in the text, so they are dropped before the text itself.
// FUserRange goes back to -1, meaning no range.
void TfraEditor::ClearLines()
{
    FExecMarks->Clear();
    FUserRange = -1;
    SyntaxMemo->clearUserRanges();
    SyntaxMemo->clear();
}

// Runs whenever the memo gains focus: it takes over the shared components and then compares the
// file's time with the one noted. An unnamed text, an invalid noted time or a file that has
// vanished ends the check without a question.
void TfraEditor::EditorEnter()
{
    AttachTemplateComponents();
    if (!FLastModification.isValid() || FFileName.isEmpty())
        return;
    const QDateTime onDisk = GetFileDateTime(FFileName);
    if (!onDisk.isValid() || onDisk <= FLastModification)
        return;
    SaveCaretPosition();
    if (Modified()) {
        if (AskYesNo(QStringLiteral("File ") + FFileName +
                         QStringLiteral("'s time/date changed. Reload and discard changes?"),
                     false) != mrYes)
            return; // asked again at the next focus
        // Without this, OpenFile would first save the changes the user has just agreed to discard.
        SetModified(false);
    }
    OpenFile(FFileName);
    RestoreCaretPosition();
}

// ---- scroll position file ---------------------------------------------------------------------

QString TfraEditor::ScrollPosIniName(const QString &AComputerName)
{
    QString kept;
    for (QChar c : AComputerName) {
        const char16_t u = c.unicode();
        if (u == u'$' || u == u'@' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
            (u >= u'a' && u <= u'z'))
            kept += c;
    }
    // A leading dot hides it here, as the hidden attribute does elsewhere.
    return QStringLiteral(".$") + kept + QStringLiteral(".ini");
}

// The position file lies in the folder of the edited file and has one section per file name, so
// files of the same folder share it.
QString TfraEditor::ScrollPosIniFile(const QString &AFileName)
{
    return QFileInfo(AFileName).absoluteDir().filePath(ScrollPosIniName(GetLocalComputerName()));
}

void TfraEditor::SaveScrollPosToIni()
{
    if (FFileName.isEmpty() || !FWriteIniFiles)
        return;
    try {
        const QString ini = ScrollPosIniFile(FFileName);
        TIniText text;
        // The existing content is read first so that the positions of other files survive the
        // rewrite. If parsing throws, control jumps past WriteWholeFile.
        if (QFileInfo::exists(ini))
            text = TIniText::parse(ReadWholeFile(ini)); // a damaged file is left as it is
        text.setValue(QFileInfo(FFileName).fileName(), QStringLiteral("SCROLL_POS_Y"),
                      QString::number(SyntaxMemo->topLine()));
        WriteWholeFile(ini, text.toBytes());
    } catch (...) {
        // read-only folders and network shares simply keep no position
    }
}

void TfraEditor::LoadScrollPosFromIni()
{
    if (FFileName.isEmpty())
        return;
    try {
        const QString ini = ScrollPosIniFile(FFileName);
        if (!QFileInfo::exists(ini))
            return;
        const TIniText text = TIniText::parse(ReadWholeFile(ini));
        bool ok = false;
        // A missing or unreadable number leaves ok false, and the current top line is used
        // instead.
        int y = text.value(QFileInfo(FFileName).fileName(), QStringLiteral("SCROLL_POS_Y")).toInt(&ok);
        if (!ok)
            y = SyntaxMemo->topLine();
        // Keeps the top line at least five lines before the end of the text, and never negative:
        // 200 lines allow at most 195, and a text of 3 lines gives 0. This matters when the file
        // has become shorter since the position was stored.
        y = qMax(0, qMin(y, SyntaxMemo->lines() - 5));
        SyntaxMemo->setTopLine(y);
        SaveCaretPosition();
    } catch (...) {
    }
}

// ---- caret, lines -----------------------------------------------------------------------------

void TfraEditor::SaveCaretPosition()
{
    FSavedRow = SyntaxMemo->caretLine();
    FSavedCol = SyntaxMemo->caretColumn();
}

void TfraEditor::RestoreCaretPosition()
{
    // The text may have fewer lines than when the row was saved: row 50 in a text of 20 lines
    // becomes 19, the last line counted from zero.
    const int line = qMin(FSavedRow, qMax(0, SyntaxMemo->lines() - 1));
    SyntaxMemo->setCursorPosition(line, FSavedCol);
}

// ALineNo counts from zero. The top line is set after the caret because moving the caret can
// scroll the view by itself. The focus is taken only when the memo is enabled and visible.
void TfraEditor::GotoLine(int ALineNo, int ACol, bool ASetFocus)
{
    SyntaxMemo->ensureLineVisible(ALineNo);
    SyntaxMemo->setCursorPosition(ALineNo, ACol);
    SyntaxMemo->setTopLine(GotoTopLine(ALineNo, SyntaxMemo->visibleLineCount()));
    if (ASetFocus) {
        window()->activateWindow();
        if (SyntaxMemo->isEnabled() && SyntaxMemo->isVisible())
            SyntaxMemo->setFocus();
    }
    SyntaxMemo->viewport()->update();
}

int TfraEditor::GotoTopLine(int ALineNo, int AVisibleLines)
{
    // Whole numbers, so that the halves round the same on every machine.
    const int tenfold = qMax(0, AVisibleLines) * 5;
    int offset = tenfold / 6;
    const int rest = tenfold % 6;
    // Rounds to the nearest number, with exact halves going to the even one. 27 lines give 135 / 6
    // = 22 rest 3 and stay at 22; 21 lines give 105 / 6 = 17 rest 3 and go up to 18.
    if (rest * 2 > 6 || (rest * 2 == 6 && offset % 2 == 1))
        ++offset;
    return qMax(0, ALineNo - offset);
}

void TfraEditor::GotoLineDialog()
{
    // The user sees and types line numbers from 1, while the memo counts from 0; hence the + 1
    // here and the n - 1 below.
    QString value = QString::number(SyntaxMemo->caretLine() + 1);
    if (!InputQuery(QStringLiteral("Goto line number"), QStringLiteral("line"), value))
        Abort();
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        throw EErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(value));
    GotoLine(n - 1, 1, true);
}

void TfraEditor::SelectWordAtCaretPos()
{
    int s = 0, len = 0;
    // Scintilla reports the caret as a byte position, while wordRangeAt works with character
    // indexes. The conversion matters as soon as characters of more than one byte stand before the
    // caret.
    SyntaxMemo->wordRangeAt(SyntaxMemo->charFromPos(SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), s, len);
    SyntaxMemo->setSel(s, len);
    SyntaxMemo->viewport()->update();
}

// Puts the caret at an error and selects from there to the end of the word. ALineNo counts from 0
// and a negative value means no position; ACol counts from 1, and 0 is treated like 1.
void TfraEditor::HighlightErrorPosition(int ALineNo, int ACol, bool AChangeRowStyle)
{
    Q_UNUSED(AChangeRowStyle)
    if (ALineNo < 0)
        return;
    SyntaxMemo->ensureLineVisible(ALineNo);
    SyntaxMemo->setCursorPosition(ALineNo, qMax(0, ACol - 1));
    const long lineStart = SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(ALineNo));
    const int start = SyntaxMemo->charFromPos(lineStart) + qMax(0, ACol - 1);
    int ws = 0, wl = 0;
    SyntaxMemo->wordRangeAt(start, ws, wl);
    // Only the rest of the word is selected: a word at index 40 with length 6 and an error at 42
    // gives 4 characters. If no word reaches past the start, the length is held at 0 and just the
    // caret is placed.
    SyntaxMemo->setSel(start, qMax(0, ws + wl - start));
    if (SyntaxMemo->isEnabled() && SyntaxMemo->isVisible())
        SyntaxMemo->setFocus();
}

// Removes the coloured marks but leaves the text alone, in contrast to ClearLines.
void TfraEditor::ResetLineColors()
{
    FExecMarks->Clear();
    FUserRange = -1;
    SyntaxMemo->clearUserRanges();
    SyntaxMemo->viewport()->update();
}

void TfraEditor::SyntaxMemoChange()
{
    // An edit inside an execution mark (or right behind it) ends that mark.
    const int pos = SyntaxMemo->selStart();
    // When no range covers the caret, the character before it is tried. Text typed at the end of a
    // mark leaves the caret just behind it, so the first lookup alone would miss that mark.
    int id = SyntaxMemo->userRangeAt(pos);
    if (id < 0 && pos > 0)
        id = SyntaxMemo->userRangeAt(pos - 1);
    if (id >= 0)
        SyntaxMemo->deleteUserRange(id);
    UpdateEditActions();
}

// ---- encodings, status ------------------------------------------------------------------------

QString TfraEditor::EncodingStatusText(int AValue)
{
    return AValue >= 0 && AValue <= 3 ? QString::fromLatin1(kEncodingNames[AValue]) : QStringLiteral("Unknown");
}

void TfraEditor::ChooseEncoding(int AValue)
{
    // Choosing the encoding already in use must not mark the text as modified.
    if (AValue == SyntaxMemo->textCoding())
        return;
    SyntaxMemo->setTextCoding(AValue);
    // The characters stay the same, but the bytes to be written differ, so the file counts as
    // changed and Save becomes available.
    SetModified(true);
    UpdatePopupMenu();
    SetStatusInfo();
}

void TfraEditor::ChooseLineEnds(int AValue)
{
    if (AValue == SyntaxMemo->textFormat())
        return;
    SyntaxMemo->setTextFormat(AValue);
    // As with the encoding, another line ending changes what is stored on disk and therefore has
    // to enable Save.
    SetModified(true);
    UpdatePopupMenu();
    SetStatusInfo();
}

// Sets the ticks from the memo's state, not from the last click, so encodings and line endings
// changed by loading a file show correctly as well.
void TfraEditor::UpdatePopupMenu()
{
    for (QAction *a : agEncoding->actions())
        a->setChecked(a->data().toInt() == SyntaxMemo->textCoding());
    for (QAction *a : agLineEnds->actions())
        a->setChecked(a->data().toInt() == SyntaxMemo->textFormat());
}

void TfraEditor::SetStatusInfo()
{
    TfrmAnyEditMain *m = editMain();
    if (!m || !isVisible())
        return;
    // The status bar is shared by all editors. A frame writes to it only when visible and when the
    // focus lies in its own window, or a background editor would overwrite the details of the
    // active one.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window())
        return;
    m->SetStatusEditorMdified(actFileSave->isEnabled());
    m->SetStatusEncodingInfo(EncodingStatusText(SyntaxMemo->textCoding()));
    // Without a selection the caret is shown as row and column counted from 1, so the very start
    // reads "1:1"; with one, its length is shown instead.
    if (SelLength() == 0)
        m->SetStatusRowInfo(QStringLiteral("%1:%2").arg(CaretYPos() + 1).arg(CaretXPos() + 1));
    else
        m->SetStatusRowInfo(QStringLiteral("%1 characters").arg(SelLength()));
}

// ---- edit commands ----------------------------------------------------------------------------

void TfraEditor::CopyToClipboard()
{
    const int len = SelLength();
    if (len > 0 && len < SyntaxMemo->charCount()) {
        SyntaxMemo->copy();
        TrayHint(QStringLiteral("Selection has been copied to clipboard"), SelText());
    } else {
        // Nothing or everything selected: the whole text goes, as the hint says.
        QGuiApplication::clipboard()->setText(Text());
        TrayHint(QStringLiteral("Content has been copied to clipboard"), Text());
    }
}

void TfraEditor::CutToClipboard()
{
    // The text is fetched before the cut, since afterwards the selection is gone and the hint
    // would have nothing to show.
    const QString cut = SelText();
    if (cut.isEmpty()) {
        // Nothing selected: the text stays; the hint names the editor's content.
        TrayHint(QStringLiteral("Content has been cut to clipboard"), Text());
        return;
    }
    SyntaxMemo->cut();
    TrayHint(QStringLiteral("Selection has been cut to clipboard"), cut);
}

// Modes 0 and 1 make lower and upper case by the rules of the user's locale; every other value
// goes to InitCap.
void TfraEditor::ChangeCase(int AMode)
{
    if (SelLength() <= 0)
        return;
    const int start = SelStart();
    const QString s = SelText();
    const QString r = AMode == 0 ? QLocale().toLower(s) : AMode == 1 ? QLocale().toUpper(s) : InitCap(s);
    SyntaxMemo->replaceSelectedText(r);
    // The selection is rebuilt from the length of the result, because changing case can change the
    // length: "straße" has 6 characters and "STRASSE" has 7.
    SyntaxMemo->setSel(start, int(r.size()));
}

void TfraEditor::CommentBlock()
{
    // With nothing selected, an empty comment is inserted at the caret.
    SyntaxMemo->replaceSelectedText(QStringLiteral(" /* ") + SelText() + QStringLiteral(" */ "));
}

void TfraEditor::ShowFind()
{
    if (!frmEditorTemplate)
        return;
    AttachTemplateComponents();
    frmEditorTemplate->SyntFindDialog()->setEditor(SyntaxMemo);
    // A selection within one line becomes the search text. One that spans lines is not taken over,
    // and the dialog keeps its former search text.
    if (SyntaxMemo->hasSelectedText() && !SelText().contains(u'\n'))
        frmEditorTemplate->SyntFindDialog()->setSearchText(SelText());
    frmEditorTemplate->SyntFindDialog()->exec();
}

void TfraEditor::SearchAgain()
{
    if (!frmEditorTemplate)
        return;
    // The dialog is shared and may still point to another frame's memo, so it is aimed at this one
    // before the search goes on.
    frmEditorTemplate->SyntFindDialog()->setEditor(SyntaxMemo);
    frmEditorTemplate->SyntFindDialog()->findNext();
}

void TfraEditor::ShowReplace()
{
    if (!frmEditorTemplate)
        return;
    AttachTemplateComponents();
    // The counter belongs to the shared template and has to start at zero, or the message below
    // would include replacements from an earlier run.
    frmEditorTemplate->SetReplacedCount(0);
    frmEditorTemplate->SyntReplaceDialog()->setEditor(SyntaxMemo);
    if (frmEditorTemplate->SyntReplaceDialog()->exec() == QDialog::Accepted)
        ShowMessage(QString::number(frmEditorTemplate->ReplacedCount()) + QStringLiteral(" occurences replaced."));
}

// Returns false for unknown tokens, comments, symbols and empty text. Otherwise it remembers the
// word and posts a message, so the marking is done by MarkWordOccurrences after the double click
// has been handled completely, not in the middle of it.
bool TfraEditor::HandleDoubleClick(int ACharPos)
{
    const TSyntaxMemo::Token t = SyntaxMemo->tokenAt(ACharPos);
    if (t.type == syntax::ttUnknown || t.type == syntax::ttComment || t.type == syntax::ttSymbol || t.text.isEmpty())
        return false;
    FTokenName = t.text.toUpper();
    PostWindowMessage(this, WM_MARK_WORD_OCCURRENCES);
    return true;
}

void TfraEditor::MarkWordOccurrences()
{
    if (FTokenName.isEmpty())
        return;
    // Caret, anchor and both scroll offsets are noted because marking may move them; the user
    // should see only the new marks, with the view standing still.
    const long pos = SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long anchor = SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
    const int top = SyntaxMemo->topLine();
    const long xOffset = SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
    // Must be on before markAll, so that the marks stay until the mouse handler set in the
    // constructor turns it off.
    SyntaxMemo->setKeepSearchMarks(true);
    TSearchOptions o;
    o.wholeWord = true;
    o.fromCaret = false;
    SyntaxMemo->markAll(FTokenName, o);
    // Passing the anchor first keeps the direction of the selection. This call can scroll the
    // caret into view, so the top line and the horizontal offset are restored after it.
    SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, pos);
    SyntaxMemo->setTopLine(top);
    SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, xOffset);
}

// Receives the message posted by HandleDoubleClick; everything else goes on to QWidget, without
// which the frame would lose its normal event handling.
bool TfraEditor::event(QEvent *e)
{
    if (TWindowMessage::MessageOf(e) == WM_MARK_WORD_OCCURRENCES) {
        MarkWordOccurrences();
        return true;
    }
    return QWidget::event(e);
}

void TfraEditor::actSqlHistoryExecute()
{
    // The wish to clear is only noted here and carried out after the history dialog, because an
    // abort there must leave the text in place.
    bool clear = false;
    if (!Text().isEmpty()) {
        const int answer = AskYesNo(QStringLiteral("Clear SQL Window?"), true);
        if (answer == mrCancel)
            Abort();
        clear = answer == mrYes;
    }
    EnsureHistoryDialog();
    QStringList lines;
    // Cancel there leaves the editor as it was, the clearing included.
    dlgHistory->ShowIt(lines);
    if (clear)
        ClearLines();
    const int line = std::max(0, CaretYPos());
    // The inserted lines use the memo's own line ending, which avoids mixed endings in one text.
    // With Windows endings, "a" and "b" become "a\r\nb\r\n"; the final break pushes the caret's
    // former line below the insertion.
    const QString eol = SyntaxMemo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                        : SyntaxMemo->eolMode() == QsciScintilla::EolMac ? QStringLiteral("\r")
                                                                          : QStringLiteral("\n");
    SyntaxMemo->insertAt(lines.join(eol) + eol, line, 0);
    SyntaxMemo->setCursorPosition(line, 0);
}

void TfraEditor::ShowSqlResult()
{
    // The frame is created first and tested afterwards, since without a main window or result
    // frame there is nothing to show.
    CreateSqlQueryFrame();
    if (!frmMain || !frmSqlQuery)
        return;
    // Beside another window than the SQL page the result floats, so that it covers nothing docked.
    QDockWidget *dock = frmMain->DockPanelSqlQuery();
    TfrmAnyMdiChild *child = frmMain->ActiveMdiChild();
    if (child && child->objectName() != QLatin1String("frmSql"))
        dock->setFloating(true);
    frmMain->ShowSqlQueryWindow(true);
}

void TfraEditor::actQueryBuilderExecute()
{
    // The connection is ensured before the dialog opens; if that throws, neither the dialog nor
    // the text is touched.
    EnsureConnected();
    QStringList lines;
    // Cancel ends in the silent abort and inserts nothing.
    EnsureDlgQueryBld()->ShowIt(lines);
    if (lines.isEmpty())
        return;
    // Insertion is by whole lines: the text goes in front of the caret's line at column 0,
    // whatever column the caret stands in, and the caret ends at the start of the insertion.
    const int line = std::max(0, CaretYPos());
    const QString eol = SyntaxMemo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                        : SyntaxMemo->eolMode() == QsciScintilla::EolMac ? QStringLiteral("\r")
                                                                          : QStringLiteral("\n");
    SyntaxMemo->insertAt(lines.join(eol) + eol, line, 0);
    SyntaxMemo->setCursorPosition(line, 0);
    SyntaxMemo->setModified(true);
}

void TfraEditor::Print()
{
    // Without the template a printer is built in place here. It is declared at function level
    // because the preview uses it until exec() returns.
    std::optional<TSyntPrinter> local;
    TSyntPrinter &printer = frmEditorTemplate ? frmEditorTemplate->SyntPrinter() : local.emplace();
    const QString name = QFileInfo(FFileName).fileName();
    printer.header = name;
    printer.footer = QLocale().toString(QDateTime::currentDateTime().date(), QLocale::ShortFormat) + u' ' +
                     QLocale().toString(QDateTime::currentDateTime().time(), QLocale::LongFormat);
    printer.title = QStringLiteral("Print ") + name;
    // The stored print settings are applied after header, footer and title were set.
    TPrintSetup::Instance().ApplyTo(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(preview.windowTitle() + QStringLiteral("  (") + printer.title + u')');
    // The lambda holds the printer by reference, which is sound because the preview is modal and
    // both live until the end of this method. It runs each time the preview needs its pages drawn.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *) { printer.printRange(SyntaxMemo); });
    preview.exec();
}

// ---- option dialogs ---------------------------------------------------------------------------

QList<TSyntaxMemo *> TfraEditor::SharedEditors() const
{
    QList<TSyntaxMemo *> out;
    if (frmEditorTemplate)
        out = frmEditorTemplate->PropsManager1.Editors();
    if (!out.contains(SyntaxMemo))
        out << SyntaxMemo;
    return out;
}

void TfraEditor::EditorOptions()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    TEditorOptionsDialog d(t->PropsManager1.Options, this);
    if (!ExecDialog(d))
        return;
    // ApplyAll works on the memos in the manager's list. The template's own memo gets the options
    // separately, and so does this memo if OnCreate did not register it.
    t->PropsManager1.ApplyAll();
    t->PropsManager1.Options.applyTo(t->TemplateMemo());
    if (!FRegistered)
        t->PropsManager1.Options.applyTo(SyntaxMemo);
    t->SavePropsManager1();
}

void TfraEditor::SyntaxHighlighting()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    // The index is taken before the dialog opens, so the loop below looks for editors with the
    // highlighter that was edited. A negative index means none, and no editor is then updated.
    const int index = SyntaxMemo->highlighterIndex();
    TSyntStylesDialog d(t->SyntaxManager1, index, this);
    if (!ExecDialog(d))
        return;
    // Every editor with this highlighter takes the new styles now.
    for (TSyntaxMemo *m : SharedEditors())
        if (m->highlighterIndex() == index && index >= 0)
            m->setHighlighter(t->SyntaxManager1, index);
    t->SaveLexLib();
}

void TfraEditor::LexerProperties()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    // Without a highlighter the library's own dialog stands in.
    TSyntLibraryDialog d(t->SyntaxManager1, SyntaxMemo->highlighterIndex(), this);
    if (!ExecDialog(d))
        return;
    t->SaveLexLib();
}

void TfraEditor::LexerLibrary()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    TSyntLibraryDialog d(t->SyntaxManager1, -1, this);
    ExecDialog(d); // the library file is written by the other two dialogs only
}

void TfraEditor::KeyMapping()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    TSyntKeyMappingDialog d(*t->SyntKeyMapping1, this);
    if (!ExecDialog(d))
        return;
    // The mapping is applied to each memo again, because applyTo works on one editor at a time and
    // AttachTemplateComponents does not repeat it for the frame already attached.
    for (TSyntaxMemo *m : SharedEditors())
        t->SyntKeyMapping1->applyTo(m);
}

void TfraEditor::AutoReplace()
{
    TfrmEditorTemplate *t = frmEditorTemplate;
    if (!t)
        return;
    // No loop over the editors follows, unlike in KeyMapping: AttachTemplateComponents gave the
    // memos a pointer to this same auto replace object.
    TSyntAutoReplaceDialog d(*t->SyntAutoReplace1, this);
    ExecDialog(d);
}
