#include "shell/AnyMain.h"
#include "shell/base/FormStyles.h"
#include "shell/base/HelpWindow.h"
#include "shell/base/Printing.h"
#include "shell/base/Utils.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "shell/AnyMdiChild.h"
#include "shell/MainSession.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/UtilsRegistry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QUrlQuery>

// ---- pure helpers ----------------------------------------------------------------------------

QString OraErrorNumberText(int code)
{
    return QStringLiteral("ORA-") + QString::number(code + 100000).mid(1);
}

QUrl OraDocumentationUrl(const QString &errorNumber, int serverVersionInt)
{
    QString path;
    if (serverVersionInt >= 1100)
        path = QStringLiteral("/pls/db112/db112.error_search");
    else if (serverVersionInt >= 1000)
        path = QStringLiteral("/pls/db102/db102.error_search");
    else
        path = QStringLiteral("/pls/db92/db92.error_search");
    const QString host = ReadStringParFromReg(QStringLiteral("Shared"), QStringLiteral("Help"),
                                              QStringLiteral("Documentation Host"),
                                              QStringLiteral("docs.oracle.com"));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host.trimmed());
    url.setPath(path);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("search"), errorNumber);
    url.setQuery(q);
    return url;
}

QString RemoteTrayText(const QString &message)
{
    QString m = message;
    m.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = m.split(QLatin1Char('\n'));
    if (lines.size() > 12) {
        lines = lines.mid(0, 12);
        lines << QStringLiteral("...");
    }
    return lines.join(QLatin1String("\r\n"));
}

QString VarBytesDisplayText(const QByteArray &data)
{
    QString s = QString::fromLatin1(data.left(49).toHex().toUpper());
    if (data.size() > 49)
        s += QLatin1String("...");
    return s;
}

QString ConnectionLostText(TConnectionLostCause cause, TRetryMode mode)
{
    QString s = QStringLiteral("DB connection has been lost ");
    switch (cause) {
    case TConnectionLostCause::Unknown: s += QLatin1String("because of unknown reason"); break;
    case TConnectionLostCause::Execute: s += QLatin1String("while executing SQL"); break;
    case TConnectionLostCause::Open: s += QLatin1String("while opening query"); break;
    case TConnectionLostCause::Refresh: s += QLatin1String("while refreshing query"); break;
    case TConnectionLostCause::Apply: s += QLatin1String("while applying updates"); break;
    case TConnectionLostCause::ServiceQuery: s += QLatin1String("while reqesting service information"); break;
    case TConnectionLostCause::TransactStart: s += QLatin1String("while starting transaction"); break;
    case TConnectionLostCause::ConnectionApply: s += QLatin1String("while applying updates at connection level"); break;
    case TConnectionLostCause::Connect: s += QLatin1String("while establishing connection"); break;
    }
    switch (mode) {
    case TRetryMode::Raise: s += QLatin1String(", aborting without reconnect."); break;
    case TRetryMode::Reconnect: s += QLatin1String(", reconnecting."); break;
    case TRetryMode::ReconnectExecute: s += QLatin1String(", reconnecting and reexecuting abortive statement."); break;
    }
    return s;
}

static bool isLostConnectionCode(int code)
{
    switch (code) {
    case 2: case 28: case 1012: case 1023: case 1034: case 1041: case 1089: case 3113: case 3114:
        return true;
    default:
        return code >= 12500 && code <= 12699;
    }
}

// The data-access layer's texts that read better for a user; the same for Oracle and other errors.
static QString friendlierMessage(QString msg)
{
    if (msg == QLatin1String("Update Failed. Found 0 records"))
        msg = QStringLiteral("Update failed. Please refresh the result set and try again.");
    if (msg == QLatin1String("Data type is not supported"))
        msg += QLatin1String(" by the direct TCP/IP connectivity.");
    return msg;
}

TExceptionAction ClassifyException(std::exception_ptr error)
{
    TExceptionAction a;
    try {
        std::rethrow_exception(error);
    } catch (const os::EAbort &) {
        return a;
    } catch (const oda::EOraError &e) {
        QString msg = friendlierMessage(e.Message());
        const int code = e.ErrorCode();
        if (code == 0) {
            a.kind = TExceptionAction::DataAccessErrorDialog;
            a.message = msg;
            return a;
        }
        if (code >= 2290 && code <= 2292) {
            {
                ShellServices().ExplainConstraint(msg, code);
            }
        }
        if (code == 24344)
            return a;
        a.kind = TExceptionAction::OraErrorDialog;
        a.message = msg;
        a.errorNumber = OraErrorNumberText(code);
        a.recovery = isLostConnectionCode(code);
        a.rollback2067 = code == 2067;
    } catch (const EAccessViolation &e) {
        a.kind = TExceptionAction::FatalMessage;
        a.message = QString::fromLocal8Bit(e.what());
        a.terminate = true;
    } catch (const os::EInOutError &e) {
        a.kind = TExceptionAction::ErrorDialog;
        a.message = e.Message();
        {
            const QString t = ShellServices().InOutErrorText(e.ErrorCode());
            if (!t.isEmpty())
                a.message += QLatin1String("\r\n") + t;
        }
    } catch (const os::Exception &e) {
        QString msg = friendlierMessage(e.Message());
        a.kind = TExceptionAction::ErrorDialog;
        a.message = msg;
    } catch (const std::exception &e) {
        QString msg = QString::fromUtf8(e.what());
        if (msg == QLatin1String("Data type is not supported"))
            msg += QLatin1String(" by the direct TCP/IP connectivity.");
        a.kind = TExceptionAction::ErrorDialog;
        a.message = msg;
    } catch (...) {
        a.kind = TExceptionAction::ErrorDialog;
        a.message = QStringLiteral("Unknown error");
    }
    return a;
}

// ---- default user interface hooks ------------------------------------------------------------

static int askUser(TShellServices::MsgKind kind, const QString &caption, const QString &text, int buttons)
{
    auto &s = ShellServices();
    return s.MessageBox(kind, caption, text, buttons);
}

static QString captionOf(TShellServices::MsgKind kind)
{
    switch (kind) {
    case TShellServices::MsgWarning: return QStringLiteral("Warning");
    case TShellServices::MsgError: return QStringLiteral("Error");
    case TShellServices::MsgConfirmation: return QStringLiteral("Confirmation");
    default: return QStringLiteral("Message dialog");
    }
}

// ---- TfrmAnyMain -----------------------------------------------------------------------------

TfrmAnyMain::TfrmAnyMain(QWidget *parent) : QMainWindow(parent)
{
    FormCreate();
}

TfrmAnyMain::~TfrmAnyMain()
{
    if (FIdleConnection)
        QObject::disconnect(FIdleConnection);
    SetApplicationExceptionHandler({});
}

void TfrmAnyMain::FormCreate()
{
    if (AppDataFolder.isEmpty())
        InitSpecialFolders();
    auto folder = [](const QString &base) {
        const QString p = QDir::cleanPath(base) + QLatin1String("/Brinvale12/");
        os::MakePrivatePath(p);
        return p;
    };
    FAppDataPath = folder(AppDataFolder);
    FLocalAppDataPath = folder(LocalAppDataFolder);
    // The machine-wide folder is only named: a user program has no business creating it.
    FCommonAppDataPath = QDir::cleanPath(CommonAppDataFolder) + QLatin1String("/Brinvale12/");

    SetApplicationExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState st) {
        if (st == Qt::ApplicationActive)
            Guarded([this] { AppActivate(); });
    });
    // The one session of the process, owned here; tests put a scripted one in its place.
    FCurrentOraSession = std::make_unique<TMainSession>(*this);
    SetHelpFile(QStringLiteral("qrc:/help/"));
    SetColorSchema(csNone);
    SetBackgroundBitmap(QImage());
    FHightlightLastDDL = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Other"),
                                            QStringLiteral("HightlightLastDDL"), true);

    FStatusBar = statusBar();
    FMessagePanel = new QLabel(FStatusBar);
    FMessagePanel->setObjectName(QStringLiteral("StatusMessagePanel"));
    FMessagePanel->setTextFormat(Qt::PlainText);
    FStatusBar->addWidget(FMessagePanel, 1);

    actExit = new QAction(QStringLiteral("E&xit"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    connect(actExit, &QAction::triggered, this, [this] { Guarded([this] { actExitExecute(); }); });
    mnuViewStatusBar = new QAction(QStringLiteral("Stat&usbar"), this);
    mnuViewStatusBar->setObjectName(QStringLiteral("mnuViewStatusBar"));
    mnuViewStatusBar->setCheckable(true);
    mnuViewStatusBar->setChecked(true);
    connect(mnuViewStatusBar, &QAction::triggered, this, [this] { Guarded([this] { mnuViewStatusBarClick(); }); });
    mnuHelpContents = new QAction(QStringLiteral("&Contents"), this);
    mnuHelpContents->setObjectName(QStringLiteral("mnuHelpContents"));
    mnuHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    connect(mnuHelpContents, &QAction::triggered, this, [this] { Guarded([this] { mnuHelpContentsClick(); }); });
    SetHelpFile(FHelpFile);
    mnuHelpAbout = new QAction(QStringLiteral("&About ..."), this);
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { Guarded([this] { mnuHelpAboutClick(); }); });

    TimerHideHint2.setSingleShot(false);
    TimerHideHint2.setInterval(5000);
    connect(&TimerHideHint2, &QTimer::timeout, this, [this] {
        TimerHideHint2.stop();
        if (FHint) {
            FHint->hide();
            FHint->clear();
            FHint->setWindowTitle(QString());
        }
    });
}

void TfrmAnyMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TfrmAnyMain::PrintGrid(vgrid::DataGrid *AGrid, const QString &ACaption)
{
    PrintGridPreview(AGrid, ACaption, this);
}

void TfrmAnyMain::PrintVerticalGrid(vgrid::RecordView *AGrid, const QString &ACaption)
{
    PrintVerticalGridPreview(AGrid, ACaption, this);
}

void TfrmAnyMain::FormShow()
{
    // By the first show the window's controls all exist.
    if (!FBaseShown) {
        FBaseShown = true;
        SetMinimumPanelSizes(this);
    }
    if (!FIdleConnection) {
        if (auto *d = QAbstractEventDispatcher::instance())
            FIdleConnection = connect(d, &QAbstractEventDispatcher::aboutToBlock, this,
                                      [this] { Guarded([this] { AppIdle(); }); });
    }
}

void TfrmAnyMain::SetCurrentOraSession(std::unique_ptr<IMainSession> session)
{
    FCurrentOraSession = std::move(session);
}

void TfrmAnyMain::StatusMessage(const QString &text, bool urgent)
{
    if (!FMessagePanel)
        return;
    QFont f = FMessagePanel->font();
    f.setBold(urgent);
    FMessagePanel->setFont(f);
    QPalette p = FMessagePanel->palette();
    p.setColor(QPalette::WindowText, urgent ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    FMessagePanel->setPalette(p);
    FMessagePanel->setText(text);
    FMessagePanel->repaint();
}

void TfrmAnyMain::ClearStatusBar()
{
    if (FMessagePanel) {
        FMessagePanel->clear();
        FMessagePanel->repaint();
    }
}

QString TfrmAnyMain::StatusMessageText() const
{
    return FMessagePanel ? FMessagePanel->text() : QString();
}

QString TfrmAnyMain::SchemaPrefix(const QString &schema) const
{
    if (schema.isEmpty())
        return QString();
    const QString user = FCurrentOraSession ? FCurrentOraSession->Username().toUpper() : QString();
    const QString upper = schema.toUpper();
    if (upper == user || upper == QLatin1Char('"') + user + QLatin1Char('"'))
        return QString();
    return QuoteIdentifier(schema) + QLatin1Char('.');
}

QString TfrmAnyMain::ShortDescriptionForCaption() const
{
    if (!FCurrentOraSession || !FCurrentOraSession->Connected())
        return QString();
    QString d = FShortDescription;
    if (d.isEmpty()) {
        d = FCurrentOraSession->Server().toLower();
        const int dot = d.indexOf(QLatin1Char('.'));
        if (dot > 0)
            d = d.left(dot);
    }
    return QStringLiteral("  <") + d + QLatin1Char('>');
}

void TfrmAnyMain::ShowTrayMessage(const QString &caption, const QString &message, int seconds)
{
    if (ShellServices().IsRemoteSession()) {
        askUser(TShellServices::MsgPlain, caption, RemoteTrayText(message), QMessageBox::Ok);
        return;
    }
    if (!FHint) {
        FHint = new QLabel(this, Qt::ToolTip);
        FHint->setObjectName(QStringLiteral("TrayHint"));
        FHint->setTextFormat(Qt::PlainText);
        FHint->setWordWrap(true);
        FHint->setMaximumWidth(500);
        FHint->setMargin(6);
    }
    FHint->setWindowTitle(caption);
    FHint->setText(caption + QLatin1Char('\n') + message.left(255));
    FHint->adjustSize();
    FHint->move(mapToGlobal(QPoint(width() - 300, height() - 50)));
    FHint->show();
    TimerHideHint2.setInterval(seconds * 1000);
    TimerHideHint2.start();
}

void TfrmAnyMain::DisableRedraw()
{
    setUpdatesEnabled(false);
}

void TfrmAnyMain::EnableRedraw()
{
    setUpdatesEnabled(true);
    update();
}

void TfrmAnyMain::SelectGridStyleSheets(const QString &)
{
    // No style sheet repository is kept: "Default" is the only caption ever asked for and names
    // none, so grids use their plain style.
}

void TfrmAnyMain::AppActivate()
{
    if (QMessageBox *box = ShownMessageBox()) {
        box->raise();
        box->activateWindow();
    }
    if (auto *child = ActiveMdiChild())
        child->CheckEditorFileChanged();
}

void TfrmAnyMain::ShowExceptionDialog(const QString &text, TShellServices::MsgKind kind)
{
    ShellServices().MessageBox(kind, captionOf(kind), text, QMessageBox::Ok);
}

void TfrmAnyMain::OnErrorHelpClick(const QString &errorNumber)
{
    const QUrl url = OraDocumentationUrl(errorNumber, FServerVersionInt);
    auto &s = ShellServices();
    s.OpenUrl(url);
}

void TfrmAnyMain::AppException(std::exception_ptr error)
{
    try {
        if (QCoreApplication::closingDown())
            return;
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        const TExceptionAction a = ClassifyException(error);
        auto &s = ShellServices();
        switch (a.kind) {
        case TExceptionAction::Nothing:
            return;
        case TExceptionAction::FatalMessage:
            askUser(TShellServices::MsgPlain, QCoreApplication::applicationName(), a.message, QMessageBox::Ok);
            s.Terminate();
            return;
        case TExceptionAction::ErrorDialog:
            ShowExceptionDialog(a.message, TShellServices::MsgError);
            return;
        case TExceptionAction::DataAccessErrorDialog:
            s.MessageBox(TShellServices::MsgError, QStringLiteral("Data Access Error"), a.message, QMessageBox::Ok);
            return;
        case TExceptionAction::OraErrorDialog: {
            const QString errNo = a.errorNumber;
            auto help = [this, errNo] { OnErrorHelpClick(errNo); };
            // Read before the dialog: its event loop runs the timer that ends the renewal's turn.
            const bool renewed = FRenewedForStatement;
            FRenewedForStatement = false;
            s.ShowOraError(a.message, errNo, help);
            if (a.recovery && renewed && FCurrentOraSession && FCurrentOraSession->Connected()) {
                // The session has already been renewed for this statement; tearing the fresh
                // connection down again would only send the user through the connect dialog.
            } else if (a.recovery) {
                ConnectionLossRecovery();
            } else if (a.rollback2067) {
                askUser(TShellServices::MsgPlain, QCoreApplication::applicationName(),
                        QStringLiteral("The application will now perform the required rollback."), QMessageBox::Ok);
                if (FCurrentOraSession)
                    FCurrentOraSession->ExecSql(QStringLiteral("ROLLBACK"));
            }
            return;
        }
        }
    } catch (...) {
        // The handler is the last resort; a failure inside it must not escape.
        qWarning("exception inside the application exception handler");
    }
}

void TfrmAnyMain::ConnectionLossRecovery()
{
    try {
        if (FCurrentOraSession && FCurrentOraSession->Connected())
            FCurrentOraSession->Disconnect();
        ResetAfterConnectionLoss();
    } catch (...) {
    }
    const auto children = MdiChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        try {
            if (*it)
                (*it)->ForceClose();
        } catch (...) {
        }
    }
    try {
        if (FCurrentOraSession && !FCurrentOraSession->HomeName().isEmpty())
            FCurrentOraSession->ReloadClientLibraries();
    } catch (...) {
    }
    if (!ShellServices().IsConnectDialogVisible())
        PostWindowMessage(this, WM_CONNECT_REQUEST);
}

void TfrmAnyMain::OraSessionAfterConnect()
{
    Q_ASSERT(FCurrentOraSession && FCurrentOraSession->Connected());
    const TServerVersion v =
        ParseServerVersion(FCurrentOraSession ? FCurrentOraSession->ServerVersionText() : QString());
    FServerVersionInt = v.Major * 100 + v.Minor * 10 + v.Release;
    if (FServerVersionInt < 1000) {
        FUseRuleHint = true;
    } else if (FServerVersionInt < 1100) {
        try {
            FUseRuleHint = !ShellServices().DictionaryStatisticsFresh();
        } catch (...) {
            FUseRuleHint = true;
        }
    } else {
        FUseRuleHint = false;
    }
}

bool TfrmAnyMain::MayBeInTransaction() const
{
    const oda::TOraSession *s = FCurrentOraSession ? FCurrentOraSession->DataAccessSession() : nullptr;
    return !s || s->InTransaction();
}

void TfrmAnyMain::OraSessionConnectionLost(TConnectionLostCause cause, TRetryMode &retryMode)
{
    StatusMessage(ConnectionLostText(cause, retryMode), false);
    const int answer = askUser(TShellServices::MsgError, QStringLiteral("Error"),
                               QStringLiteral("DB connection has been lost, reconnect?"),
                               QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        // Repeating the statement on a fresh session is only sound when no earlier work of an
        // open transaction would be lost under it.
        FReconnectLosesTransaction = MayBeInTransaction();
        retryMode = FReconnectLosesTransaction ? TRetryMode::Reconnect : TRetryMode::ReconnectExecute;
    } else {
        retryMode = TRetryMode::Raise;
        ShellServices().Terminate();
    }
}

void TfrmAnyMain::OraSessionReconnected()
{
    if (FCurrentOraSession)
        ShellServices().ApplySessionSetup(*FCurrentOraSession);
    if (FReconnectLosesTransaction) {
        FReconnectLosesTransaction = false;
        ShowExceptionDialog(QStringLiteral("The connection was re-established, but the open transaction was lost. "
                                           "The last statement was not repeated."),
                            TShellServices::MsgWarning);
    }
    // An error of the statement that follows at once (not repeated, or failing again when
    // repeated) belongs to this renewal; a later one is a new loss.
    FRenewedForStatement = true;
    QTimer::singleShot(0, this, [this] { FRenewedForStatement = false; });
}

void TfrmAnyMain::OraSessionFailover(TFailoverState state, bool &retry)
{
    switch (state) {
    case TFailoverState::End: StatusMessage(QStringLiteral("Failover ended")); break;
    case TFailoverState::Abort: StatusMessage(QStringLiteral("Failover aborted")); break;
    case TFailoverState::Reauth: StatusMessage(QStringLiteral("Failover reauthenticating")); break;
    case TFailoverState::Begin: StatusMessage(QStringLiteral("Trying to reconnect, please wait...")); break;
    case TFailoverState::Error:
        StatusMessage(QStringLiteral("Failover Error. Retrying to connect, please wait... "));
        retry = true;
        break;
    case TFailoverState::Other: StatusMessage(QStringLiteral("Bad failover")); break;
    }
}

void TfrmAnyMain::mnuViewStatusBarClick()
{
    if (FStatusBar)
        FStatusBar->setVisible(mnuViewStatusBar->isChecked());
    WriteBoolParToReg(objectName(), QStringLiteral("Menus"), QStringLiteral("mnuViewStatusBar"),
                      mnuViewStatusBar->isChecked());
}

void TfrmAnyMain::SetHelpFile(const QString &path)
{
    // The help pages ship inside the program: the command always has something to show.
    FHelpFile = path;
    InstallHelpKey();
    if (!mnuHelpContents)
        return;
    mnuHelpContents->setEnabled(true);
    mnuHelpContents->setToolTip(QStringLiteral("Contents"));
    mnuHelpContents->setStatusTip(QStringLiteral("Contents"));
}

void TfrmAnyMain::mnuHelpContentsClick()
{
    QString topic = GetHelpTopic();
    if (!HelpTopicExists(topic))
        topic = QStringLiteral("AboutBrinvale.htm");
    ShowHelpTopic(topic);
}

void TfrmAnyMain::mnuHelpAboutClick() {}

void TfrmAnyMain::actExitExecute()
{
    close();
}

int TfrmAnyMain::ColorSchema() const
{
    return MainColorSchema();
}

void TfrmAnyMain::SetColorSchema(int schema)
{
    SetMainColorSchema(TColorSchema(schema));
}

QPixmap TfrmAnyMain::BackgroundBitmap() const
{
    return MainHeaderBitmap();
}

void TfrmAnyMain::SetBackgroundBitmap(const QImage &logo)
{
    SetMainHeaderBitmap(logo.isNull() ? QPixmap() : QPixmap::fromImage(logo));
}
