// The service interfaces every subsystem calls: the one database session as the shell sees it, and
// the hooks that lower layers call and higher layers install at start-up.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>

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

// Calls into parts of the program that other units provide. Each is optional: an empty one is
// skipped (or answers its neutral value), so the shell runs before those units exist.
struct TConnectResult
{
    int colorSchema = 0;
    QString backgroundPicture;
    QString shortDescription;
};

struct TShellServices
{
    // Runs the connect dialog on the session; false when the user cancelled.
    std::function<bool(IMainSession &, TConnectResult &)> DoConnect;
    std::function<bool()> IsConnectDialogVisible;
    // The main window's status bar message.
    std::function<void(const QString &text)> StatusMessage;
    // Checks the server version (warning outside the range) and stores the version record.
    std::function<void(const QString &lowest, const QString &highest)> CheckServerVersion;
    std::function<bool()> IsOra8;
    std::function<bool()> IsOra9;
    std::function<void(const QString &schema)> SetCurrentSchema;
    std::function<bool()> IsInTransaction;
    std::function<QStringList()> FillOwnerList;
    std::function<QStringList()> PredefinedOracleUsers;
    std::function<QString(const QString &)> QuoteIdentifier;
    std::function<void()> ClearCompletionCache;
    std::function<void()> ClearQueryBuilder;
    std::function<TfrmAnyMdiChild *()> CreateSqlPage;
    std::function<TfrmAnyMdiChild *()> CreateDataBrowser;
    std::function<void(const QString &module, const QString &action)> SetModuleAndAction;
    std::function<void(const QString &info)> SetClientInfo;
    // Session set-up of the logon (schema, NLS, optimizer mode, module) after a reconnect.
    std::function<void()> ApplySessionSetup;
    std::function<void(QString &message, int code)> ExplainConstraint;
    std::function<void()> ReopenTableGrids;
    std::function<void(bool)> SetGridsAutoCommit;
    // Shows a generated statement for review before it runs; false for No (the text may be edited).
    std::function<bool(QString &sql)> ShowSqlPreview;
    // A new editor frame owned by the parent widget.
    std::function<IEditorFrame *(QWidget *parent)> CreateEditorFrame;
    std::function<QString(const QString &name)> GetInitParameter;
    std::function<bool()> DictionaryStatisticsFresh;
    std::function<QString(int code)> InOutErrorText;
    // A warning with "Do not show this message again." stored under the key.
    std::function<void(const QString &text, const QString &key)> ShowWarningOnce;
    // The machine-wide value "cannot reconnect"; nullopt when the key or value is missing.
    std::function<std::optional<bool>()> ReadCannotReconnect;

    // User interface hooks, replaced by tests.
    enum MsgKind { MsgWarning, MsgError, MsgInformation, MsgConfirmation, MsgPlain };
    // Returns a QMessageBox::StandardButton.
    std::function<int(MsgKind, const QString &caption, const QString &text, int buttons)> MessageBox;
    // The Oracle error dialog; onHelp looks the error number up.
    std::function<void(const QString &message, const QString &errorNumber, std::function<void()> onHelp)>
        ShowOraError;
    std::function<void(const QUrl &)> OpenUrl;
    std::function<bool()> IsRemoteSession;
    std::function<void()> Terminate;
};

// The program's one set of services.
TShellServices &ShellServices();

