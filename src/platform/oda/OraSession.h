// TOraSession: one logon to a server through the driver its Oracle home chooses, with its own
// statement object, commit and rollback, its data sets, password change and the connection-lost
// and failover events. TOraSQL: a statement that returns no rows (DML, PL/SQL, DDL).
#pragma once
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraParams.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace oda {

class TOraDataSet;
class TOraSQL;
class OraWorker;

// Anything that holds driver statements of a session: told to let go of them before the
// connection goes away.
class ISessionClient
{
public:
    virtual ~ISessionClient() = default;
    virtual void SessionDisconnecting() = 0;
};

// What the session was doing when it found the connection lost.
enum class TConnLostCause { Unknown, Execute, Open, Refresh, Apply, ServiceQuery, TransactionStart, ConnectionApply, Connect };
enum class TRetryMode { Raise, Reconnect, ReconnectExecute };
enum class TFailoverState { End, Abort, Reauth, Begin, Error };

struct TOraSessionOptions
{
    bool Direct = false;   // TCP without client software ("Net" option)
    int IPVersion = 4;     // 4 or 6
    QString Charset;
    bool UseUnicode = true;
    bool StatementCache = false;
    int StatementCacheSize = 20;
    bool LocalFailover = false;
};

class TOraSession : public QObject
{
    Q_OBJECT
public:
    explicit TOraSession(QObject *parent = nullptr);
    ~TOraSession() override;

    // --- logon values
    const QString &Server() const { return m_server; }
    void SetServer(const QString &s) { m_server = s; }
    const QString &Username() const { return m_username; }
    void SetUsername(const QString &s) { m_username = s; }
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &s) { m_password = s; }
    ConnectMode GetConnectMode() const { return m_mode; }
    void SetConnectMode(ConnectMode m) { m_mode = m; }
    TOraSessionOptions &Options() { return m_options; }
    const TOraSessionOptions &Options() const { return m_options; }
    // The Oracle home by name (see TOraHomes); empty for the default home.
    const QString &HomeName() const { return m_homeName; }
    void SetHomeName(const QString &name) { m_homeName = name; }
    // The driver kind the home maps to ("embedded", "oci"), unless set explicitly.
    QString DriverKind() const;
    void SetDriverKind(const QString &kind) { m_driverKind = kind; }
    // Statements not run by a data set are committed after each run when on.
    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool on) { m_autoCommit = on; }
    // NUMBER values beyond double precision are kept as text.
    bool NumberAsString() const { return m_numberAsString; }
    void SetNumberAsString(bool on) { m_numberAsString = on; }

    // --- connection
    void Connect();
    void Disconnect();
    bool Connected() const { return m_conn != nullptr; }
    void SetConnected(bool on) { on ? Connect() : Disconnect(); }
    // After ORA-28001 on Connect, or on a connected session: sets the new password (and logs on).
    void ChangePassword(const QString &newPassword);
    // Warning of the last logon (28002: the password will expire), 0 if none.
    int LogonWarning() const;
    QString ServerVersion() const;
    QString ServerVersionFull() const;

    // --- transactions: Commit posts the data sets being edited, Rollback cancels them.
    void Commit();
    void Rollback();
    // The one answer to "is a transaction open": set by each statement that may have opened
    // one, cleared by COMMIT, ROLLBACK and DDL, and corrected whenever the server was asked.
    bool InTransaction() const { return m_inTransaction; }
    // What the server said about the transaction (a question that needs no statement of ours).
    void NoteTransactionState(bool open) { m_inTransaction = open; }
    // The session's own bookkeeping calls (module, action, client info) open no transaction:
    // while one of these lives, a PL/SQL call leaves the transaction state as it was.
    class TBookkeepingCall
    {
    public:
        explicit TBookkeepingCall(TOraSession &s) : m_session(&s) { ++s.m_bookkeeping; }
        ~TBookkeepingCall()
        {
            if (m_session)
                --m_session->m_bookkeeping;
        }
        TBookkeepingCall(const TBookkeepingCall &) = delete;
        TBookkeepingCall &operator=(const TBookkeepingCall &) = delete;

    private:
        QPointer<TOraSession> m_session;
    };

    // The session's own statement object.
    TOraSQL *SQL();
    // Runs one statement on the session's own statement object (params cleared, blocking).
    void ExecSQL(const QString &text);

    // --- connection-lost and failover events. The handlers may set the retry mode / retry flag.
    std::function<void(TConnLostCause cause, TRetryMode &retryMode)> OnConnectionLost;
    std::function<void(TFailoverState state, bool &retry)> OnFailover;

    // --- for data sets and statements
    IConnection *Connection() const { return m_conn.get(); }
    // Throws when not connected or while a non-blocking statement runs. Every statement of the
    // session starts here: a background statement that runs gives way first (see BeginExecution).
    void CheckIdle() const;
    bool Executing() const { return m_running.load() != nullptr; }
    // True while a non-blocking statement runs that does not give way to others.
    bool ExecutingForeground() const { return Executing() && !m_giveWay; }
    // True while a non-blocking statement runs that gives way to the next one (a lookup).
    bool ExecutingBackground() const { return Executing() && bool(m_giveWay); }
    // Marks the session busy with a statement of owner (non-blocking runs). With giveWay the
    // statement runs in the background: the next statement of the session calls giveWay, which
    // must end the run (break it and wait for its worker) before that statement starts.
    void BeginExecution(const QObject *owner, std::function<void()> giveWay = {});
    void EndExecution(const QObject *owner);
    // Called after an EOraError of a statement: true when the caller should run it again.
    bool HandleError(const EOraError &e, TConnLostCause cause);
    // The same; when a reconnect lost an open transaction, e's message says so.
    bool HandleError(EOraError &e, TConnLostCause cause);
    void NoteStatement(StatementKind kind);
    void RegisterDataSet(TOraDataSet *ds);
    void UnregisterDataSet(TOraDataSet *ds);
    QList<TOraDataSet *> DataSets() const;
    void RegisterClient(ISessionClient *c);
    void UnregisterClient(ISessionClient *c);

signals:
    void BeforeConnect();
    void AfterConnect();
    void BeforeDisconnect();
    void AfterDisconnect();
    void Error(int code, const QString &message);
    // A non-blocking statement has ended: the session is free for the next one.
    void ExecutionEnded();

private:
    ConnectParams MakeParams() const;
    static bool DeliverFailover(const QPointer<TOraSession> &self, FailoverEvent e);
    void AfterLogon();
    void DropConnection();

    QString m_server, m_username, m_password, m_homeName, m_driverKind;
    ConnectMode m_mode = ConnectMode::Normal;
    TOraSessionOptions m_options;
    bool m_autoCommit = false;
    bool m_numberAsString = false;
    bool m_inTransaction = false;
    int m_bookkeeping = 0; // TBookkeepingCall scopes alive
    std::unique_ptr<IDriver> m_driver;
    std::unique_ptr<IConnection> m_conn;
    bool m_expired = false; // the last logon failed with ORA-28001
    std::atomic<const QObject *> m_running{nullptr};
    mutable std::function<void()> m_giveWay; // of the running background statement
    QList<QPointer<TOraDataSet>> m_dataSets;
    QList<ISessionClient *> m_clients;
    TOraSQL *m_sql = nullptr;
};

// A statement without a result set. Also the base of parameter and macro handling that queries
// share (see TOraQuery).
class TOraSQL : public QObject, public ISessionClient
{
    Q_OBJECT
public:
    explicit TOraSQL(QObject *parent = nullptr);
    ~TOraSQL() override;

    TOraSession *Session() const { return m_session; }
    void SetSession(TOraSession *s);
    void SessionDisconnecting() override;
    // The text as lines (joined with line feeds).
    QStringList SQL() const { return m_lines; }
    void SetSQL(const QStringList &lines);
    void SetSQLText(const QString &text);
    QString SQLText() const { return m_lines.join(QLatin1Char('\n')); }

    TOraParams &Params();
    TOraParam *ParamByName(const QString &name) { return Params().ParamByName(name); }
    TMacros &Macros();
    TMacro *MacroByName(const QString &name) { return Macros().MacroByName(name); }
    // The text that is sent: macros expanded.
    QString FinalSQL() const;

    void Prepare();
    void Unprepare();
    bool Prepared() const { return m_stmt != nullptr; }
    StatementKind SQLType();
    bool IsQuery() { return SQLType() == StatementKind::Select; }
    bool IsPLSQL();

    // Runs the statement (blocking unless NonBlocking; then AfterExecute reports the end).
    void Execute();
    void ExecSQL() { Execute(); }
    qint64 RowsProcessed() const { return m_rowsAffected; }
    qint64 RowsAffected() const { return m_rowsAffected; }
    bool NonBlocking() const { return m_nonBlocking; }
    void SetNonBlocking(bool on) { m_nonBlocking = on; }
    bool Executing() const { return m_worker != nullptr; }
    void BreakExec();
    // The error offset of the last failure in the text as written (-1 when unknown).
    int ErrorOffset() const { return m_errorOffset; }
    int WarningCode() const { return m_warning; }
    const std::optional<EOraError> &LastError() const { return m_lastError; }

signals:
    void AfterExecute(bool success);

private:
    void Parse();
    void RunExecute(std::vector<BindParam> &binds);
    void WorkerDone();

    QPointer<TOraSession> m_session;
    QStringList m_lines;
    bool m_parsed = false;
    TOraParams m_params;
    TMacros m_macros;
    QStringList m_lastBindNames;
    std::unique_ptr<IStatement> m_stmt;
    QString m_preparedText;
    qint64 m_rowsAffected = 0;
    bool m_nonBlocking = false;
    int m_errorOffset = -1;
    int m_warning = 0;
    std::optional<EOraError> m_lastError;
    std::unique_ptr<OraWorker> m_worker;
    std::vector<BindParam> m_workerBinds;
    bool m_offsetMapped = false; // the error in flight came from Prepare, its offset is mapped
};

} // namespace oda
