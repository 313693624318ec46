#include "connect/ConnectHooks.h"

#include "connect/Connect.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"
#include "platform/os/OsError.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsBasics.h"

#include <QLineEdit>

namespace {
oda::TOraSession &requireSession()
{
    oda::TOraSession *session = UtilsOracleContext().OraSession;
    if (!session)
        throw EErrorMessage(QStringLiteral("No database session."));
    return *session;
}

bool connected()
{
    oda::TOraSession *session = CurrentOraSession();
    return session && session->Connected();
}
} // namespace

void InstallConnectHooks()
{
    TShellServices &s = ShellServices();
    s.DoConnect = [](IMainSession &ASession, TConnectResult &AResult) {
        oda::TOraSession *session = ASession.DataAccessSession();
        if (!session)
            throw os::Exception(QStringLiteral("No database session to connect."));
        TdlgConnect *dlg = CreateConnectDialog();
        quint8 scheme = 0;
        QImage logo;
        QString category, description;
        dlg->DoConnect(session, scheme, logo, category, description);
        AResult.colorSchema = scheme;
        AResult.backgroundPicture = logo.isNull() ? QString() : dlg->LogoFileName();
        AResult.logo = logo;
        AResult.shortDescription = description;
        return true;
    };
    s.IsConnectDialogVisible = [] { return dlgConnect() && dlgConnect()->isVisible(); };
    s.CheckServerVersion = [](const QString &lowest, const QString &highest) {
        ServerVersion = ::CheckServerVersion(requireSession(), ParseServerVersion(lowest), ParseServerVersion(highest));
    };
    s.IsOra8 = [] { return ::IsOra8(); };
    s.IsOra9 = [] { return ::IsOra9(); };
    // The schema box's text reaches the routine through the utility context.
    s.SetCurrentSchema = [](const QString &) {
        if (connected())
            ::SetCurrentSchema(true);
    };
    s.IsInTransaction = [] { return ::IsInTransaction(); };
    s.FillOwnerList = [] {
        QStringList owners;
        ::FillOwnerList(owners);
        return owners;
    };
    s.PredefinedOracleUsers = [] { return ::PredefinedOracleUsers(); };
    s.SetModuleAndAction = [](const QString &module, const QString &action) { ::SetModuleAndAction(module, action); };
    s.SetClientInfo = [](const QString &info) { ::SetClientInfo(info); };
    s.ApplySessionSetup = [](IMainSession &ASession) {
        if (oda::TOraSession *session = ASession.DataAccessSession())
            for (const QString &sql : LogonSessionStatements(*session)) {
                try {
                    ASession.ExecSql(sql);
                } catch (const std::exception &) {
                    // PL/Scope is a convenience that older servers lack.
                    if (!sql.startsWith(QLatin1String("alter session set plscope")))
                        throw;
                }
            }
    };
    s.ExplainConstraint = [](QString &message, int code) {
        // The explanation asks the dictionary; when that fails the plain message is shown.
        try {
            oda::EOraError explained(code, message);
            ExplainConstraintError(explained);
            message = explained.Message();
        } catch (const std::exception &) {
        }
    };
    s.GetInitParameter = [](const QString &name) { return ::GetInitParameter(name).toString(); };
    s.DictionaryStatisticsFresh = [] { return DictionaryStatisticsAreFresh(); };
}
