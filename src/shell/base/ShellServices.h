// The service interfaces every subsystem calls: the one database session as the shell sees it, and
// the hooks that lower layers call and higher layers install at start-up.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TfrmAnyMdiChild;
namespace oda {
class TOraSession;
}

// What the shell needs of the one database session. The data-access session is wrapped in it;
// tests use a scripted one.
class IMainSession
{
public:
    virtual ~IMainSession() = default;
    virtual bool Connected() const = 0;
    virtual QString Username() const = 0; // as typed at logon
    virtual QString Server() const = 0;
    virtual QString HomeName() const = 0;
    virtual QString ServerVersionText() const = 0;
    virtual void Disconnect() = 0;
    virtual void ExecSql(const QString &sql) = 0;
    // First column of the first row; a null QVariant when there is no row.
    virtual QVariant SelectSingleValue(const QString &sql) = 0;
    // First column of every row.
    virtual QStringList SelectColumn(const QString &sql) = 0;
    // Posts or cancels every data set of the session that is being edited or inserted.
    virtual void PostEditingDataSets() {}
    virtual void CancelEditingDataSets() {}
    virtual void ReloadClientLibraries() {}
    // The data-access session behind the wrapper (for the connect dialog); null for scripted ones.
    virtual oda::TOraSession *DataAccessSession() const { return nullptr; }
};

// A named hook: a call into a part of the program above the caller, installed at start-up by the
// subsystem that owns it. Calling one that is not installed is a programming error: it stops at
// once with the hook's name in debug and test builds, and raises EErrorMessage in release builds.
class THookBase
{
public:
    explicit THookBase(const char *name) : FName(name) {}
    virtual ~THookBase() = default;
    const char *Name() const { return FName; }
    virtual bool IsSet() const = 0;
    explicit operator bool() const { return IsSet(); }

protected:
    [[noreturn]] void FailUnset() const;
    // For the hooks of HooksNotYetProvided only: their owner's unit does not exist yet, so there
    // is no instance to act on. Any other unset hook fails as a call does.
    bool MaySkip() const;

private:
    const char *FName;
};

template <class Signature>
class THook;

template <class R, class... Args>
class THook<R(Args...)> : public THookBase
{
public:
    using Function = std::function<R(Args...)>;
    explicit THook(const char *name) : THookBase(name) {}
    THook &operator=(Function fn)
    {
        FFunction = std::move(fn);
        return *this;
    }
    bool IsSet() const override { return bool(FFunction); }
    R operator()(Args... args) const
    {
        if (!FFunction)
            FailUnset();
        return FFunction(std::forward<Args>(args)...);
    }
    // Calls the hook when installed; an unset hook is skipped only while it is on the list of
    // hooks whose owners are not built yet (a notification with nobody to notify).
    void IfProvided(Args... args) const
    {
        if (FFunction)
            FFunction(std::forward<Args>(args)...);
        else if (!MaySkip())
            FailUnset();
    }

private:
    Function FFunction;
};

// The program's text editor frame as the windows below the editor subsystem host it.
class IEditorFrame
{
public:
    virtual ~IEditorFrame() = default;
    virtual QWidget *FrameWidget() = 0;
    // Replaces the text and chooses the highlighter by the syntax name ("SQL", "TXT", ...).
    virtual void SetText(const QString &AText, const QString &APrintHeader, const QString &ASyntax) = 0;
    virtual QString Text() const = 0;
    virtual QStringList Lines() const = 0;
};

struct TConnectResult
{
    int colorSchema = 0;
    QString backgroundPicture;
    QImage logo; // the logo scaled for the caption headers; null when none
    QString shortDescription;
};

#define VORN_HOOK(name, ...) THook<__VA_ARGS__> name{#name}

// Each hook is installed by its owner's Install...Hooks() (shell, connect, grids, editor, query
// builder); tests may install fakes over them.
struct TShellServices
{
    // ---- connect
    // Runs the connect dialog on the session; false when the user cancelled.
    VORN_HOOK(DoConnect, bool(IMainSession &, TConnectResult &));
    VORN_HOOK(IsConnectDialogVisible, bool());
    // Checks the server version (warning outside the range) and stores the version record.
    VORN_HOOK(CheckServerVersion, void(const QString &lowest, const QString &highest));
    VORN_HOOK(IsOra8, bool());
    VORN_HOOK(IsOra9, bool());
    VORN_HOOK(SetCurrentSchema, void(const QString &schema));
    VORN_HOOK(IsInTransaction, bool());
    VORN_HOOK(FillOwnerList, QStringList());
    VORN_HOOK(PredefinedOracleUsers, QStringList());
    VORN_HOOK(SetModuleAndAction, void(const QString &module, const QString &action));
    VORN_HOOK(SetClientInfo, void(const QString &info));
    // The connect dialog's session statements of a logon (NLS, PL/Scope) again after a reconnect,
    // run through the session wrapper.
    VORN_HOOK(ApplySessionSetup, void(IMainSession &));
    VORN_HOOK(ExplainConstraint, void(QString &message, int code));
    VORN_HOOK(GetInitParameter, QString(const QString &name));
    VORN_HOOK(DictionaryStatisticsFresh, bool());
    VORN_HOOK(InOutErrorText, QString(int code));
    // ---- editor
    VORN_HOOK(ClearCompletionCache, void());
    VORN_HOOK(CreateSqlPage, TfrmAnyMdiChild *());
    // Shows a generated statement for review before it runs; false for No (the text may be edited).
    VORN_HOOK(ShowSqlPreview, bool(QString &sql));
    // A new editor frame owned by the parent widget.
    VORN_HOOK(CreateEditorFrame, IEditorFrame *(QWidget *parent));
    // The host's own running-query dialog: a modal loop until isRunning turns false or
    // CloseBreakExec ends it; true when the user pressed "Break Execution".
    VORN_HOOK(ShowBreakExec, bool(QWidget *host, std::function<bool()> isRunning));
    VORN_HOOK(CloseBreakExec, void(QWidget *host));
    // ---- grids
    VORN_HOOK(CreateDataBrowser, TfrmAnyMdiChild *());
    VORN_HOOK(ReopenTableGrids, void());
    VORN_HOOK(SetGridsAutoCommit, void(bool));
    // ---- query builder
    VORN_HOOK(ClearQueryBuilder, void());
    // ---- shell
    // The change-password dialog for the schema.
    VORN_HOOK(ChangePassword, void(const QString &schema));
    // The main window's status bar message.
    VORN_HOOK(StatusMessage, void(const QString &text));
    // A warning with "Do not show this message again." stored under the key.
    VORN_HOOK(ShowWarningOnce, void(const QString &text, const QString &key));
    // The machine-wide value "cannot reconnect"; nullopt when the key or value is missing.
    VORN_HOOK(ReadCannotReconnect, std::optional<bool>());
    enum MsgKind { MsgWarning, MsgError, MsgInformation, MsgConfirmation, MsgPlain };
    // A modal message dialog; returns a QMessageBox::StandardButton.
    VORN_HOOK(MessageBox, int(MsgKind, const QString &caption, const QString &text, int buttons));
    // The Oracle error dialog; onHelp looks the error number up.
    VORN_HOOK(ShowOraError, void(const QString &message, const QString &errorNumber, std::function<void()> onHelp));
    VORN_HOOK(OpenUrl, void(const QUrl &));
    VORN_HOOK(IsRemoteSession, bool());
    VORN_HOOK(Terminate, void());

    // Every hook, in declaration order.
    std::vector<const THookBase *> Hooks() const;
};

#undef VORN_HOOK

// Hooks whose owning unit is not built yet. The commands that need them are disabled while they
// are unset; notifications to them are skipped (IfProvided). Each leaves the list with its unit.
const QStringList &HooksNotYetProvided();

// The program's one set of services.
TShellServices &ShellServices();

