// The one database session of the process as the main window sees it: the data-access session
// with its shared query qyTemp, bound to the Oracle toolbox, and its lost-connection and
// failover events wired to the main window's handlers.
#pragma once
#include "shell/AnyMain.h"

#include <memory>

namespace oda {
class TOraSession;
class TOraQuery;
class TOraSQL;
enum class TConnLostCause;
enum class TRetryMode;
} // namespace oda

class TMainSession : public IMainSession
{
public:
    // Binds the toolbox (UtilsOracleContext) to this session; the main window outlives it.
    explicit TMainSession(TfrmAnyMain &AMain);
    ~TMainSession() override;
    TMainSession(const TMainSession &) = delete;
    TMainSession &operator=(const TMainSession &) = delete;

    oda::TOraSession &OraSession() const { return *FSession; }
    oda::TOraQuery &qyTemp() const { return *FTemp; }

    bool Connected() const override;
    QString Username() const override;
    QString Server() const override;
    QString HomeName() const override;
    QString ServerVersionText() const override;
    void Disconnect() override;
    void ExecSql(const QString &sql) override;
    QVariant SelectSingleValue(const QString &sql) override;
    QStringList SelectColumn(const QString &sql) override;
    void PostEditingDataSets() override;
    void CancelEditingDataSets() override;
    oda::TOraSession *DataAccessSession() const override { return FSession.get(); }

    // True while the set-up of a renewed connection runs (its statements use a private statement).
    bool InReconnectSetup() const { return FInSetup; }

private:
    void SessionAfterConnect();
    void ConnectionLost(oda::TConnLostCause cause, oda::TRetryMode &retryMode);
    // The logon's session state again on a renewed connection: schema, optimizer mode, module.
    void ReapplySetup();
    using TBinds = QList<QPair<QString, QString>>;
    void RunSetupStatement(const QString &sql, const TBinds &binds = {});

    TfrmAnyMain &FMain;
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    // Own statement for the set-up: the session's statement and qyTemp may hold the statement
    // that is about to be repeated when the connection is renewed.
    std::unique_ptr<oda::TOraSQL> FSetupSql;
    bool FRenewing = false; // the user chose to reconnect; the next logon is a renewal
    bool FInSetup = false;
};
