// Base of the main window: the one session, status messages, schema prefix, tray hint, data
// folders, and the application exception handler with its connection-loss policy. Also the
// program's private window messages and the application object that funnels every exception.
#pragma once
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/ShellServices.h"
#include "shell/base/WindowMessages.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

namespace vgrid {
class DataGrid;
class RecordView;
}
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

// What the exception handler does with one exception.
struct TExceptionAction
{
    // DataAccessErrorDialog: a failure of the data-access layer itself (no Oracle code), which has no
    // Oracle error number and nothing to look up.
    enum Kind { Nothing, OraErrorDialog, ErrorDialog, FatalMessage, DataAccessErrorDialog };
    Kind kind = Nothing;
    QString message;
    QString errorNumber;      // "ORA-00001" for Oracle errors
    bool recovery = false;    // the connection is gone: reconnect through the connect dialog
    bool rollback2067 = false;
    bool terminate = false;
};

// The decision of the application exception handler, without any user interface.
TExceptionAction ClassifyException(std::exception_ptr error);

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
    // Print previews of a grid and of a record view's container, with the caption as title, on
    // the printer set-up of File > Printer Setup.
    void PrintGrid(vgrid::DataGrid *AGrid, const QString &ACaption);
    void PrintVerticalGrid(vgrid::RecordView *AGrid, const QString &ACaption);
    void DisableRedraw();
    void EnableRedraw();

    // The connection's colour schema and logo; windows made from now on style themselves with them.
    int ColorSchema() const;
    void SetColorSchema(int schema);
    QPixmap BackgroundBitmap() const;
    void SetBackgroundBitmap(const QImage &logo);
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
    // The help command is enabled only while the file exists; its hint names a missing one.
    void SetHelpFile(const QString &path);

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
    // Whether a transaction may be open in the session (for the reconnect decision): the
    // session's own record answers; a session without one counts as in a transaction.
    virtual bool MayBeInTransaction() const;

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
    int FServerVersionInt = 0;
    bool FUseRuleHint = false;
    bool FHightlightLastDDL = true;
    bool FReconnectLosesTransaction = false;
    bool FRenewedForStatement = false; // the session was renewed for the statement now failing
    QString FAppDataPath, FLocalAppDataPath, FCommonAppDataPath;
    QString FHelpFile;
    QString FShortDescription;
    QString FBackgroundPicture;
    QPointer<QLabel> FHint;
    QMetaObject::Connection FIdleConnection;
    bool FBaseShown = false;

    friend class TfrmMain;
};
