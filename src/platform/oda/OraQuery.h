// TOraQuery and TSmartQuery: a statement with params and macros whose rows are fetched on demand
// into a data set, optionally on a worker thread (NonBlocking), and whose records are written back
// through generated (or caller-given) INSERT/UPDATE/DELETE on the updating table.
#pragma once
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraParams.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraSqlParser.h"

#include <QMutex>
#include <atomic>
#include <deque>
#include <functional>
#include <optional>

namespace oda {

class OraWorker;

enum class TLockMode { None, Immediate, Delayed };

class TOraQuery : public TOraDataSet, public ISessionClient
{
    Q_OBJECT
public:
    explicit TOraQuery(QObject *parent = nullptr);
    ~TOraQuery() override;

    TOraSession *Session() const { return m_session; }
    void SetSession(TOraSession *session);
    void SessionDisconnecting() override;

    // --- statement
    QStringList SQL() const { return m_lines; }
    void SetSQL(const QStringList &lines);
    void SetSQLText(const QString &text);
    QString SQLText() const { return m_lines.join(QLatin1Char('\n')); }
    TOraParams &Params();
    TOraParam *ParamByName(const QString &name) { return Params().ParamByName(name); }
    TMacros &Macros();
    TMacro *MacroByName(const QString &name) { return Macros().MacroByName(name); }
    // The text that is sent: macros expanded, the server-side filter added.
    QString FinalSQL() const;
    // A condition added to the statement's WHERE when the data set opens.
    const QString &FilterSQL() const { return m_filterSQL; }
    void SetFilterSQL(const QString &condition);

    void Prepare();
    void Unprepare();
    bool Prepared() const { return m_stmt != nullptr; }
    // Prepares when needed and rebuilds the fields from the server's description.
    void RefreshFieldDefs();
    StatementKind SQLType() const;
    bool IsQuery() const { return SQLType() == StatementKind::Select; }
    bool IsPLSQL() const;

    // Runs the statement: a query opens; anything else executes (RowsAffected tells the rows).
    void Execute();
    void ExecSQL() { Execute(); }
    qint64 RowsAffected() const { return m_rowsAffected; }
    int ErrorOffset() const { return m_errorOffset; }
    int WarningCode() const { return m_warning; }
    const std::optional<EOraError> &LastError() const { return m_lastError; }

    // --- fetching
    int FetchRows() const { return FetchSize(); }
    void SetFetchRows(int rows) { SetFetchSize(rows); }
    bool FetchAll() const { return m_fetchAll; }
    void SetFetchAll(bool on) { m_fetchAll = on; }
    // With QueryRecCount the number of rows of the whole result is asked of the server.
    bool QueryRecCount() const { return m_queryRecCount; }
    void SetQueryRecCount(bool on) { m_queryRecCount = on; }
    qint64 ServerRecordCount();
    // The rows of the whole result: with QueryRecCount the server's count (asked once per open,
    // when the session is free), kept up with posted inserts and deletes; the fetched count
    // without it, under a client filter, and once every row is in.
    qint64 TotalRecordCount();

    // --- non-blocking execution
    bool NonBlocking() const { return m_nonBlocking; }
    void SetNonBlocking(bool on) { m_nonBlocking = on; }
    // True while the worker thread runs the statement.
    bool Executing() const { return m_worker != nullptr; }
    // Stops a running statement (ORA-01013); rows fetched so far stay.
    void BreakExec();
    // Blocks until a non-blocking run has ended and its results are taken in.
    void WaitForExecution();
    // Blocks until the worker has ended without taking its results in: they still arrive
    // through the event loop (Executing() stays true until then).
    void WaitForWorker();
    // A background query gives way to any other statement of the session: that statement breaks
    // the run and waits for its end before it starts. The run then ends with ORA-01013, reported
    // through the event loop (AfterExecute(false) or AfterFetch(false) comes queued).
    bool Background() const { return m_background; }
    void SetBackground(bool on) { m_background = on; }

    // --- updating
    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool on) { m_autoCommit = on; }
    // "OWNER.TABLE" as written (quoted or not); empty: the first table of the FROM clause.
    const QString &UpdatingTable() const { return m_updatingTable; }
    void SetUpdatingTable(const QString &t) { m_updatingTable = t; }
    // ";"-separated key columns, or "ROWID"; empty: all comparable columns identify the row.
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &k) { m_keyFields = k; }
    // Caller-given statements; empty lists mean generated ones. They may bind :COLUMN for new
    // values and :OLD_COLUMN for the values read.
    QStringList SQLInsert, SQLUpdate, SQLDelete, SQLRefresh, SQLLock;
    // INSERT and UPDATE return the stored values (RETURNING ... INTO) into the record.
    bool DMLRefresh() const { return m_dmlRefresh; }
    void SetDMLRefresh(bool on) { m_dmlRefresh = on; }
    // Check mode: before writing, the row is locked (FOR UPDATE NOWAIT) and compared with the
    // values read; a row changed or deleted by another session raises.
    bool CheckMode() const { return m_checkMode; }
    void SetCheckMode(bool on) { m_checkMode = on; }
    TLockMode LockMode() const { return m_lockMode; }
    void SetLockMode(TLockMode m) { m_lockMode = m; }
    // The generated statements for the current record (what Post/Delete would send).
    QString GenerateInsertSQL();
    QString GenerateUpdateSQL();
    QString GenerateDeleteSQL();
    QString GenerateLockSQL();
    QString GenerateRefreshSQL();
    // Re-reads the current record from the server.
    void RefreshRecord();
    bool CanModify() const override;
    // Before a write is sent: statement kind and the binds (changeable).
    std::function<void(StatementKind kind, std::vector<BindParam> &binds)> OnBeforeUpdateExecute;
    // After a write ran: statement kind and the rows it reported, before a zero-row UPDATE or
    // DELETE raises "Update Failed". Throwing here fails the Post or Delete (the edit stays).
    std::function<void(StatementKind kind, qint64 rowsAffected)> OnAfterUpdateExecute;

    // --- ORDER BY of the statement text
    QString GetOrderBy() const;
    void SetOrderBy(const QString &orderBy);

signals:
    // After a run: true on success. In non-blocking mode this reports the end of the run.
    void AfterExecute(bool success);
    // A fetch of a non-blocking query that ran on the worker has ended (false: failed or broken).
    void AfterFetch(bool success);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetch(int maxRows) override;
    void InternalPost(bool inserting) override;
    void InternalDelete() override;
    void MasterChanged() override;
    bool DeferFetch() const override { return m_worker != nullptr; }
    bool InternalFetchAsync(int maxRows) override;

private:
    struct Dml
    {
        QString sql;
        std::vector<BindParam> binds;
        std::vector<int> returnColumns; // column per out bind, in bind order after the in binds
        int rowIdBind = -1;
    };
    void Parse() const;
    void EnsurePrepared();
    void OpenThroughCursor();
    void NumbersToText(RowBlock &block) const;
    void BuildFields();
    void ApplyColumns(std::vector<ColumnDesc> cols);
    // A background query: prepare, describe, execute and fetch all run on the worker, so that
    // no driver call of it waits on the GUI thread.
    void OpenInBackground();
    void FillOrigins(std::vector<ColumnDesc> &cols) const;
    void StartWorker(bool fetchOnly);
    void ResetWorkerState(bool fetchOnly);
    void WorkerFetch(IStatement *stmt, int columns, int chunk, bool all);
    void DrainQueue();
    void WorkerDone();
    void TakeWorkerResult();
    void GiveWay();
    void EmitAfterExecute(bool success);
    void EmitAfterFetch(bool success);
    EOraError Prepared(const EOraError &e) const;
    void RunDml(Dml &dml, bool checkRows, StatementKind kind);
    void TableName(QString &owner, QString &name) const;
    QString QuotedTable() const;
    std::vector<int> WritableColumns() const;
    bool ColumnComparable(int column) const;
    QString WhereClause(Dml &dml);
    Dml BuildInsert();
    Dml BuildUpdate();
    Dml BuildDelete();
    Dml BuildRefresh();
    Dml BuildCustom(const QStringList &text, StatementKind kind);
    void AddReturning(Dml &dml);
    void LockAndCheck();
    static ParamType ParamTypeFor(const TOraField &f);

    QPointer<TOraSession> m_session;
    QStringList m_lines;
    mutable bool m_parsed = false;
    mutable TMacros m_macros;
    TOraParams m_params;
    QStringList m_lastBindNames;
    QString m_filterSQL;
    std::unique_ptr<IStatement> m_stmt;
    std::vector<int> m_numberText; // NUMBER columns fetched as text (the session's NumberAsString)
    MacroExpansion m_expansion;
    qint64 m_rowsAffected = 0;
    int m_errorOffset = -1;
    int m_warning = 0;
    std::optional<EOraError> m_lastError;
    bool m_fetchAll = false;
    bool m_queryRecCount = false;
    qint64 m_serverCount = -2; // -2: not asked since the open, -1: the count failed
    qint64 m_countDelta = 0;   // rows posted or deleted since it was asked
    bool m_postingInsert = false;
    bool m_nonBlocking = false;
    bool m_autoCommit = false;
    QString m_updatingTable, m_keyFields;
    bool m_dmlRefresh = false;
    bool m_checkMode = false;
    TLockMode m_lockMode = TLockMode::None;
    bool m_executed = false; // the open cursor belongs to the current run

    // Non-blocking run: the worker fills the queue, the GUI thread drains it.
    std::unique_ptr<OraWorker> m_worker;
    std::vector<BindParam> m_workerBinds;
    QMutex m_queueMutex;
    std::deque<std::unique_ptr<RowBlock>> m_queue;
    std::optional<EOraError> m_workerError;
    bool m_workerReachedEnd = false;
    bool m_workerExecuted = false;
    bool m_drainPosted = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_workerFinished{false};
    bool m_workerFetchOnly = false;
    bool m_background = false;
    // A background open: the worker's statement and columns, taken in on the GUI thread.
    std::unique_ptr<IStatement> m_workerStmt;
    std::optional<std::vector<ColumnDesc>> m_workerColumns;
    bool m_columnsPending = false;
    bool m_queueSignals = false; // the results are taken in while another statement starts
    bool m_offsetMapped = false; // the error in flight came from Prepare, its offset is mapped
};

// The updatable query of the Parts; the same as TOraQuery here.
class TSmartQuery : public TOraQuery
{
    Q_OBJECT
public:
    using TOraQuery::TOraQuery;
};

} // namespace oda
