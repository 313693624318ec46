// Base of the main window: the one session, status messages, schema prefix, tray hint, data
// folders, and the application exception handler with its connection-loss policy. Also the
// program's private window messages and the application object that funnels every exception.
#pragma once
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QStatusBar;
class QMenu;
class QAction;
class TfrmAnyMdiChild;
namespace oda {
class TOraSession;
}

// ---- window messages -------------------------------------------------------------------------
// Posted as custom events; the numbers keep the old message values so that traces read alike.
constexpr int WM_USER = 0x400;
constexpr int WM_REFRESH_CONTENT = WM_USER + 2;
constexpr int WM_CONNECT_REQUEST = WM_USER + 3;
constexpr int WM_SCHEMA_CHANGED = WM_USER + 5;
constexpr int WM_NAVBAR_VISIBILITY = WM_USER + 6;
constexpr int WM_SELECT_NAV_ITEM = WM_USER + 12;
constexpr int WM_PROCESS_DEL_KEY = WM_USER + 17;
constexpr int WM_SPREAD_TABLE_ALIAS = WM_USER + 18;
constexpr int WM_SELECT_TABLE_COLUMN = WM_USER + 19;
constexpr int WM_DEFERRED_OK = WM_USER + 20;
constexpr int WM_LOAD_WORKSET = WM_USER + 23;
constexpr int WM_REBUILD_CONTEXT_BARS = WM_USER + 24;
constexpr int WM_MARK_WORD_OCCURRENCES = WM_USER + 26;

class TWindowMessage : public QEvent
{
public:
    TWindowMessage(int msg, qintptr wParam, qintptr lParam)
        : QEvent(EventType(msg)), Msg(msg), WParam(wParam), LParam(lParam) {}
    static QEvent::Type EventType(int msg) { return QEvent::Type(QEvent::User + msg); }
    // The message number of an event, 0 when it is no window message.
    static int MessageOf(const QEvent *e);

    const int Msg;
    const qintptr WParam;
    const qintptr LParam;
};

// Queues the message for the receiver; it runs after the current event has finished.
void PostWindowMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);

// ---- exceptions ------------------------------------------------------------------------------
// Raised by the rare code that detects an invalid memory access; the program ends after its message.
class EAccessViolation : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the exception handler does with one exception.
struct TExceptionAction
{
    enum Kind { Nothing, OraErrorDialog, ErrorDialog, FatalMessage };
    Kind kind = Nothing;
    QString message;
    QString errorNumber;      // "ORA-00001" for Oracle errors
    bool recovery = false;    // the connection is gone: reconnect through the connect dialog
    bool rollback2067 = false;
    bool terminate = false;
};

// The decision of the application exception handler, without any user interface.
TExceptionAction ClassifyException(std::exception_ptr error);

// The application object: every exception that leaves an event handler ends up in the one
// handler instead of crossing the event loop.
class TVornApplication : public QApplication
{
public:
    TVornApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Hands the exception to the installed application handler (the main window's AppException).
void HandleApplicationException(std::exception_ptr error);
void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler);

// Runs fn and sends whatever it throws to the application handler; for slots and timers.
template <class F>
void Guarded(F &&fn)
{
    try {
        fn();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

// ---- session and seams -----------------------------------------------------------------------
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

// ---- helpers of the base ---------------------------------------------------------------------
// "ORA-" and the code in five digits.
QString OraErrorNumberText(int code);
// The error search address for the error number and the server version.
QUrl OraDocumentationUrl(const QString &errorNumber, int serverVersionInt);
// The tray text in a remote session: CR LF line ends, at most 12 lines and then "...".
QString RemoteTrayText(const QString &message);
// Display text of a variable byte field's data: hex pairs of at most 49 bytes, then "...".
QString VarBytesDisplayText(const QByteArray &data);

enum class TConnectionLostCause {
    Unknown, Execute, Open, Refresh, Apply, ServiceQuery, TransactStart, ConnectionApply, Connect
};
enum class TRetryMode { Raise, Reconnect, ReconnectExecute };
enum class TFailoverState { End, Abort, Reauth, Begin, Error, Other };
QString ConnectionLostText(TConnectionLostCause cause, TRetryMode mode);

// ---- the base window -------------------------------------------------------------------------
class TfrmAnyMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmAnyMain(QWidget *parent = nullptr);
    ~TfrmAnyMain() override;

    IMainSession *CurrentOraSession() const { return FCurrentOraSession.get(); }
    void SetCurrentOraSession(std::unique_ptr<IMainSession> session);

    void StatusMessage(const QString &text, bool urgent = false);
    void ClearStatusBar();
    QString StatusMessageText() const;
    QString SchemaPrefix(const QString &schema) const;
    QString CurrentSchema() const { return GetCurrentSchema(); }
    QString ShortDescriptionForCaption() const;
    void ShowTrayMessage(const QString &caption, const QString &message, int seconds);
    void DisableRedraw();
    void EnableRedraw();

    int ColorSchema() const { return FColorSchema; }
    void SetColorSchema(int schema) { FColorSchema = schema; }
    QString ShortDescription() const { return FShortDescription; }
    void SetShortDescription(const QString &text) { FShortDescription = text; }
    QString BackgroundPicture() const { return FBackgroundPicture; }
    bool UseRuleHint() const { return FUseRuleHint; }
    int ServerVersionInt() const { return FServerVersionInt; }
    bool HightlightLastDDL() const { return FHightlightLastDDL; }
    void SetHightlightLastDDL(bool on) { FHightlightLastDDL = on; }
    QString AppDataPath() const { return FAppDataPath; }
    QString LocalAppDataPath() const { return FLocalAppDataPath; }
    QString CommonAppDataPath() const { return FCommonAppDataPath; }
    QString HelpFile() const { return FHelpFile; }

    // The application exception handler: never throws.
    void AppException(std::exception_ptr error);
    void AppActivate();
    // Session events.
    void OraSessionAfterConnect();
    void OraSessionConnectionLost(TConnectionLostCause cause, TRetryMode &retryMode);
    void OraSessionFailover(TFailoverState state, bool &retry);
    // After the session reconnected by itself: the set-up again, and the news of a lost transaction.
    void OraSessionReconnected();

    // Shows the text in a message dialog of the given kind; kept in FMsgDialog while shown.
    void ShowExceptionDialog(const QString &text, TShellServices::MsgKind kind);
    void OnErrorHelpClick(const QString &errorNumber);

    // Children in creation order.
    virtual QList<TfrmAnyMdiChild *> MdiChildren() const { return {}; }
    virtual TfrmAnyMdiChild *ActiveMdiChild() const { return nullptr; }
    // The recovery after a lost connection (exception handler step 6.4).
    void ConnectionLossRecovery();

protected:
    virtual QString GetCurrentSchema() const { return QString(); }
    virtual void AppIdle() {}
    virtual void SelectGridStyleSheets(const QString &caption);
    virtual QString GetHelpTopic() const { return QString(); }
    virtual void ResetAfterConnectionLoss() {}
    // Whether a transaction may be open in the session (for the reconnect decision).
    virtual bool MayBeInTransaction() const { return true; }

    void FormCreate();
    void FormShow();
    void showEvent(QShowEvent *e) override;
    void mnuViewStatusBarClick();
    void mnuHelpContentsClick();
    void mnuHelpAboutClick();
    void actExitExecute();

    QStatusBar *FStatusBar = nullptr;
    QLabel *FMessagePanel = nullptr;
    QAction *actExit = nullptr;
    QAction *mnuViewStatusBar = nullptr;
    QAction *mnuHelpContents = nullptr;
    QAction *mnuHelpAbout = nullptr;
    QTimer TimerHideHint2;

private:
    std::unique_ptr<IMainSession> FCurrentOraSession;
    QPointer<QMessageBox> FMsgDialog;
    int FColorSchema = 0;
    int FServerVersionInt = 0;
    bool FUseRuleHint = false;
    bool FHightlightLastDDL = true;
    bool FReconnectLosesTransaction = false;
    bool FRenewedWithoutRepeat = false;
    QString FAppDataPath, FLocalAppDataPath, FCommonAppDataPath;
    QString FHelpFile;
    QString FShortDescription;
    QString FBackgroundPicture;
    QPointer<QLabel> FHint;
    QMetaObject::Connection FIdleConnection;
    bool FBaseShown = false;

    friend class TfrmMain;
};
