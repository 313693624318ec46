#include "shell/MainSession.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/os/System.h"
#include "shell/AnyMdiChild.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/GlobalData.h"

#include <QRegularExpression>

namespace {

TConnectionLostCause shellCause(oda::TConnLostCause c)
{
    switch (c) {
    case oda::TConnLostCause::Unknown: return TConnectionLostCause::Unknown;
    case oda::TConnLostCause::Execute: return TConnectionLostCause::Execute;
    case oda::TConnLostCause::Open: return TConnectionLostCause::Open;
    case oda::TConnLostCause::Refresh: return TConnectionLostCause::Refresh;
    case oda::TConnLostCause::Apply: return TConnectionLostCause::Apply;
    case oda::TConnLostCause::ServiceQuery: return TConnectionLostCause::ServiceQuery;
    case oda::TConnLostCause::TransactionStart: return TConnectionLostCause::TransactStart;
    case oda::TConnLostCause::ConnectionApply: return TConnectionLostCause::ConnectionApply;
    case oda::TConnLostCause::Connect: return TConnectionLostCause::Connect;
    }
    return TConnectionLostCause::Unknown;
}

TRetryMode shellMode(oda::TRetryMode m)
{
    switch (m) {
    case oda::TRetryMode::Raise: return TRetryMode::Raise;
    case oda::TRetryMode::Reconnect: return TRetryMode::Reconnect;
    case oda::TRetryMode::ReconnectExecute: return TRetryMode::ReconnectExecute;
    }
    return TRetryMode::Raise;
}

oda::TRetryMode odaMode(TRetryMode m)
{
    switch (m) {
    case TRetryMode::Raise: return oda::TRetryMode::Raise;
    case TRetryMode::Reconnect: return oda::TRetryMode::Reconnect;
    case TRetryMode::ReconnectExecute: return oda::TRetryMode::ReconnectExecute;
    }
    return oda::TRetryMode::Raise;
}

TFailoverState shellFailover(oda::TFailoverState s)
{
    switch (s) {
    case oda::TFailoverState::End: return TFailoverState::End;
    case oda::TFailoverState::Abort: return TFailoverState::Abort;
    case oda::TFailoverState::Reauth: return TFailoverState::Reauth;
    case oda::TFailoverState::Begin: return TFailoverState::Begin;
    case oda::TFailoverState::Error: return TFailoverState::Error;
    }
    return TFailoverState::Other;
}

} // namespace

TMainSession::TMainSession(TfrmAnyMain &AMain)
    : FMain(AMain), FSession(std::make_unique<oda::TOraSession>()), FTemp(std::make_unique<oda::TOraQuery>()),
      FSetupSql(std::make_unique<oda::TOraSQL>())
{
    oda::TOraSessionOptions &o = FSession->Options();
    o.UseUnicode = true;
    o.LocalFailover = true;
    o.StatementCache = true;
    FSession->SetAutoCommit(false);
    // The default home is used until the connect dialog chooses one.
    FSession->SetHomeName(QString());
    FTemp->SetSession(FSession.get());
    FSetupSql->SetSession(FSession.get());

    FSession->OnConnectionLost = [this](oda::TConnLostCause cause, oda::TRetryMode &mode) {
        ConnectionLost(cause, mode);
    };
    FSession->OnFailover = [this](oda::TFailoverState state, bool &retry) {
        FMain.OraSessionFailover(shellFailover(state), retry);
    };
    QObject::connect(FSession.get(), &oda::TOraSession::AfterConnect, FSession.get(),
                     [this] { SessionAfterConnect(); });

    TUtilsOracleContext &c = UtilsOracleContext();
    c = {};
    c.OraSession = FSession.get();
    c.qyTemp = FTemp.get();
    TfrmAnyMain *main = &FMain;
    c.SelectedSchemaText = [main] { return main->CurrentSchema(); };
    c.CurrentSchema = [main] { return main->CurrentSchema(); };
    c.UseRuleHint = [main] { return main->UseRuleHint(); };
    c.CanSelectDbaViews = [main] {
        auto *m = qobject_cast<TfrmMain *>(main);
        return m && m->CanSelectDbaViews();
    };
    c.SqlPreview = [main] {
        auto *m = qobject_cast<TfrmMain *>(main);
        return !m || !m->mnuSQLPreview || m->mnuSQLPreview->isChecked();
    };
    c.ShowSqlPreview = [](QString &sql) { return ShellServices().ShowSqlPreview(sql); };
    c.EnableCommitRollback = [main] {
        if (auto *m = qobject_cast<TfrmMain *>(main))
            m->EnableCommitRollback();
    };
    // The schema switch remembers its schema with the saved connection.
    c.SaveConnectionProperty = [this](const QString &tag, const QString &value) {
        if (TdmGlobal *dm = dmGlobal())
            dm->ProjSaveStringProperty(ProjSessionOf(*FSession), tag, value, false);
    };
    c.ShowWarning = [main](const QString &text) { main->ShowExceptionDialog(text, TShellServices::MsgWarning); };
    c.ShowException = [main](const std::exception &e) {
        const auto *ora = dynamic_cast<const oda::EOraError *>(&e);
        main->ShowExceptionDialog(ora ? ora->Message() : QString::fromUtf8(e.what()), TShellServices::MsgError);
    };
}

TMainSession::~TMainSession()
{
    // The toolbox must not reach a session that is gone.
    TUtilsOracleContext &c = UtilsOracleContext();
    if (c.OraSession == FSession.get())
        c = {};
    FSession->OnConnectionLost = nullptr;
    FSession->OnFailover = nullptr;
    QObject::disconnect(FSession.get(), nullptr, nullptr, nullptr);
    FSetupSql.reset();
    FTemp.reset();
    try {
        FSession->Disconnect();
    } catch (...) {
    }
}

bool TMainSession::Connected() const { return FSession->Connected(); }
QString TMainSession::Username() const { return FSession->Username(); }
QString TMainSession::Server() const { return FSession->Server(); }
QString TMainSession::HomeName() const { return FSession->HomeName(); }
QString TMainSession::ServerVersionText() const { return FSession->ServerVersion(); }

void TMainSession::Disconnect()
{
    FSession->Disconnect();
}

void TMainSession::ExecSql(const QString &sql)
{
    if (FInSetup) {
        RunSetupStatement(sql);
        return;
    }
    ::ExecSql(sql);
}

QVariant TMainSession::SelectSingleValue(const QString &sql)
{
    if (!FSession->Connected())
        return {};
    return SelectSingleValueAsVariant(sql);
}

QStringList TMainSession::SelectColumn(const QString &sql)
{
    QStringList rows;
    if (FSession->Connected())
        FillStringsFromQuery(rows, true, sql);
    return rows;
}

void TMainSession::PostEditingDataSets()
{
    for (oda::TOraDataSet *ds : FSession->DataSets())
        if (ds->State() == oda::TDataSetState::Edit || ds->State() == oda::TDataSetState::Insert)
            ds->Post();
}

void TMainSession::CancelEditingDataSets()
{
    for (oda::TOraDataSet *ds : FSession->DataSets())
        if (ds->State() == oda::TDataSetState::Edit || ds->State() == oda::TDataSetState::Insert)
            ds->Cancel();
}

void TMainSession::ConnectionLost(oda::TConnLostCause cause, oda::TRetryMode &retryMode)
{
    // A renewed connection that is lost again while its set-up runs is not offered once more:
    // the statement fails and the exception handler's recovery takes over.
    if (FInSetup) {
        retryMode = oda::TRetryMode::Raise;
        return;
    }
    TRetryMode mode = shellMode(retryMode);
    FMain.OraSessionConnectionLost(shellCause(cause), mode);
    retryMode = odaMode(mode);
    FRenewing = mode != TRetryMode::Raise;
}

void TMainSession::SessionAfterConnect()
{
    if (!FRenewing)
        return; // a logon of the connect dialog: the post-connect sequence does the set-up
    FRenewing = false;
    // Everything the set-up and the main window run now goes through the private statement.
    FInSetup = true;
    try {
        ReapplySetup();
        // Also runs the connect dialog's own set-up (NLS and the like) through ExecSql.
        FMain.OraSessionReconnected();
    } catch (...) {
        // A set-up step that fails must not hide the statement's own outcome.
    }
    FInSetup = false;
}

void TMainSession::ReapplySetup()
{
    auto step = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (...) {
        }
    };
    // The schema that the box shows; a name with a double quote cannot be written safely.
    step([this] {
        const QString schema = FMain.CurrentSchema();
        if (!schema.isEmpty() && !schema.contains(QLatin1Char('"')) && schema != QLatin1String("PUBLIC"))
            RunSetupStatement(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = \"") + schema + QLatin1Char('"'));
    });
    step([] {
        if (dlgSettings)
            dlgSettings->SetOptimizerMode(true);
    });
    step([this] {
        TfrmAnyMdiChild *child = FMain.ActiveMdiChild();
        if (!child || !IsOra73())
            return;
        RunSetupStatement(QStringLiteral("BEGIN dbms_application_info.set_module(:MODULE, :ACTION); END;"),
                          {{QStringLiteral("MODULE"),
                            TfrmAnyMdiChild::ModuleText(os::ProgramDescription(), os::ProgramVersion())},
                           {QStringLiteral("ACTION"), child->windowTitle()}});
    });
    step([this] {
        if (IsOra8())
            RunSetupStatement(QStringLiteral("BEGIN dbms_application_info.set_client_info(:INFO); END;"),
                              {{QStringLiteral("INFO"), os::LoginUserName()}});
    });
}

void TMainSession::RunSetupStatement(const QString &sql, const TBinds &binds)
{
    // The set-up only restores the session's state; it opens no transaction of the user's.
    const oda::TOraSession::TBookkeepingCall bookkeeping(*FSession);
    FSetupSql->SetSQLText(sql);
    if (binds.isEmpty())
        FSetupSql->Params().Clear();
    FSetupSql->SetNonBlocking(false);
    for (const auto &[name, value] : binds)
        FSetupSql->ParamByName(name)->SetAsString(value);
    FSetupSql->Execute();
}
