#include "shell/base/ShellServices.h"

#include "shell/base/UtilsBasics.h"

#include <QtGlobal>

void THookBase::FailUnset() const
{
#ifdef NDEBUG
    throw EErrorMessage(QStringLiteral("Internal error: the program part behind \"%1\" is not installed.")
                            .arg(QString::fromLatin1(FName)));
#else
    qFatal("ShellServices hook %s is called but not installed", FName);
#endif
}

bool THookBase::MaySkip() const
{
    return HooksNotYetProvided().contains(QString::fromLatin1(FName));
}

TShellServices &ShellServices()
{
    static TShellServices s;
    return s;
}

const QStringList &HooksNotYetProvided()
{
    static const QStringList names{
        QStringLiteral("CreateSqlPage"),
        QStringLiteral("CreateDataBrowser"),    QStringLiteral("ReopenTableGrids"),
        QStringLiteral("SetGridsAutoCommit")};
    return names;
}

std::vector<const THookBase *> TShellServices::Hooks() const
{
    const std::vector<const THookBase *> all{&DoConnect,
                                             &IsConnectDialogVisible,
                                             &CheckServerVersion,
                                             &IsOra8,
                                             &IsOra9,
                                             &SetCurrentSchema,
                                             &IsInTransaction,
                                             &FillOwnerList,
                                             &PredefinedOracleUsers,
                                             &SetModuleAndAction,
                                             &SetClientInfo,
                                             &ApplySessionSetup,
                                             &ExplainConstraint,
                                             &ChangePassword,
                                             &GetInitParameter,
                                             &DictionaryStatisticsFresh,
                                             &InOutErrorText,
                                             &ClearCompletionCache,
                                             &CreateSqlPage,
                                             &ShowSqlPreview,
                                             &CreateEditorFrame,
                                             &ShowBreakExec,
                                             &CloseBreakExec,
                                             &CreateDataBrowser,
                                             &ReopenTableGrids,
                                             &SetGridsAutoCommit,
                                             &ClearQueryBuilder,
                                             &StatusMessage,
                                             &ShowWarningOnce,
                                             &ReadCannotReconnect,
                                             &MessageBox,
                                             &ShowOraError,
                                             &OpenUrl,
                                             &IsRemoteSession,
                                             &Terminate};
    return all;
}

// Every hook has the same size; a hook added to the struct but not to the list above stops the build.
static_assert(sizeof(TShellServices) == 35 * sizeof(THook<void()>), "TShellServices::Hooks lists every hook");
