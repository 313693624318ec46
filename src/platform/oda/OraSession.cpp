/*
 * Runs logons and statements against an Oracle driver: the session owns the driver and its
 * connection, and a statement object prepares and executes text on that connection. A run goes
 * from macro expansion through bind scanning and preparing to execution, either in the calling
 * thread or on a worker whose end is handled back on the object's thread. One running-owner mark
 * on the session keeps two statements off the connection at once. Objects holding driver
 * statements register as clients, because their statements must be released before the connection
 * is destroyed. Failures pass through one handler, which can reconnect and decides whether the
 * statement may be repeated.
 */
#include "platform/oda/OraSession.h"

#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraHomes.h"
#include "platform/oda/OraSqlParser.h"
#include "platform/oda/OraWorker.h"

#include <QSemaphore>
#include <QThread>
#include <utility>

namespace oda {

namespace {
const QString kBusy = QStringLiteral("Another statement is still running on this session");

// Errors of statements holding a password never echo it.
EOraError Masked(const EOraError &e, const QString &sql)
{
    // The copy keeps the error code and offset; just the message text is replaced, and the message
    // itself is tested too, since it can quote a password clause even if the statement passed in
    // doesn't match.
    EOraError m = e;
    if (ContainsIdentifiedBy(sql) || ContainsIdentifiedBy(e.Message()))
        m.SetMessage(MaskSecrets(e.Message()));
    return m;
}
} // namespace

// ---------------------------------------------------------------- session

TOraSession::TOraSession(QObject *parent) : QObject(parent) {}

TOraSession::~TOraSession()
{
    try {
        Disconnect();
    } catch (...) {
        // A failing logoff must not escape a destructor.
    }
}

// A kind set explicitly wins over both Direct mode and the home. With Direct on, a server of "
// Embedded:X" still follows the home, since the test trims blanks and ignores case.
QString TOraSession::DriverKind() const
{
    if (!m_driverKind.isEmpty())
        return m_driverKind;
    // Direct mode goes through the client library's EZConnect, whatever the home; only the
    // embedded databases' own "embedded:NAME" stays with the embedded driver.
    if (m_options.Direct && !m_server.trimmed().startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive))
        return QStringLiteral("oci");
    return TOraHomes::DriverKindOf(m_homeName);
}

// Turns the driver's synchronous question "retry?" into a call of OnFailover. The answer is false
// when the session is gone, no handler is set or the reply comes too late.
bool TOraSession::DeliverFailover(const QPointer<TOraSession> &self, FailoverEvent e)
{
    TFailoverState state = TFailoverState::Error;
    switch (e) {
    case FailoverEvent::Begin: state = TFailoverState::Begin; break;
    case FailoverEvent::End: state = TFailoverState::End; break;
    case FailoverEvent::Abort: state = TFailoverState::Abort; break;
    case FailoverEvent::Reauth: state = TFailoverState::Reauth; break;
    case FailoverEvent::Error: state = TFailoverState::Error; break;
    }
    TOraSession *s = self.data();
    if (!s)
        return false;
    if (QThread::currentThread() == s->thread()) {
        bool retry = false;
        if (s->OnFailover)
            s->OnFailover(state, retry);
        return retry;
    }
    // From the worker of a non-blocking run: the handler runs on the session's own thread. The
    // worker waits a while for its answer; a session thread that is itself waiting means no retry.
    struct Answer
    {
        QSemaphore done;
        std::atomic<bool> retry{false};
    };
    // Shared ownership matters here: after a timeout this function returns while the queued call
    // may still be pending, and that call then writes to an Answer that is still alive.
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        s,
        [self, state, answer] {
            bool retry = false;
            if (self && self->OnFailover)
                self->OnFailover(state, retry);
            answer->retry = retry;
            answer->done.release();
        },
        Qt::QueuedConnection);
    // Waits at most 10000 ms. If the session's thread is itself blocked waiting for this worker,
    // the limit is what ends the mutual wait.
    if (!answer->done.tryAcquire(1, 10000))
        return false;
    return answer->retry.load();
}

ConnectParams TOraSession::MakeParams() const
{
    ConnectParams p;
    p.server = m_server;
    p.userName = m_username;
    p.password = m_password;
    p.mode = m_mode;
    p.direct = m_options.Direct;
    p.ipVersion = m_options.IPVersion;
    p.charset = m_options.Charset;
    p.useUnicode = m_options.UseUnicode;
    // A size of 0 stands for no cache, so the default size of 20 has no effect until
    // StatementCache is switched on.
    p.statementCacheSize = m_options.StatementCache ? m_options.StatementCacheSize : 0;
    p.homePath = TOraHomes::PathOf(m_homeName);
    if (m_options.LocalFailover) {
        // The callback holds a guarded pointer rather than this, because the driver may call it
        // from another thread or after the session has been destroyed.
        const QPointer<TOraSession> self(const_cast<TOraSession *>(this));
        p.onFailover = [self](FailoverEvent e) { return DeliverFailover(self, e); };
    }
    if (p.homePath.isEmpty() && m_options.Direct && DriverKind() == QLatin1String("oci")) {
        // The embedded home has no client library: Direct mode takes the first installed one.
        for (const TOraHome &h : TOraHomes::Homes())
            if (!h.IsEmbedded() && !h.ClientLibrary.isEmpty()) {
                p.homePath = h.Path;
                break;
            }
    }
    return p;
}

// Does nothing when already connected. The driver kind and the parameters are read after
// BeforeConnect, so a directly connected slot can still change the logon values.
void TOraSession::Connect()
{
    if (Connected())
        return;
    emit BeforeConnect();
    const QString kind = DriverKind();
    // The driver is kept between logons and replaced only when the kind has changed, for example
    // after switching from an embedded home to an "oci" one.
    if (!m_driver || m_driver->name() != kind)
        m_driver = CreateDriver(kind);
    if (!m_driver)
        throw EOraError(0, QStringLiteral("No database driver is available for the Oracle home \"%1\"").arg(m_homeName));
    try {
        m_conn = m_driver->connect(MakeParams());
    } catch (const EOraError &e) {
        // Any other error code resets the flag, so it describes the latest refused logon and not
        // an earlier one.
        m_expired = e.ErrorCode() == 28001;
        throw;
    }
    AfterLogon();
}

// Common end of Connect, ChangePassword and a reconnect in HandleError: a fresh connection has no
// open transaction, whatever the state was before.
void TOraSession::AfterLogon()
{
    m_expired = false;
    m_inTransaction = false;
    emit AfterConnect();
}

void TOraSession::Disconnect()
{
    if (!Connected())
        return;
    emit BeforeDisconnect();
    // The break must come before the clients are told: TOraSQL waits for its worker in
    // SessionDisconnecting and would otherwise sit out the whole statement.
    if (IConnection *c = m_conn.get(); c && Executing())
        c->breakExecution();
    // Iterates over a copy, since a client may unregister itself or others while being told; the
    // contains test then skips pointers that have left the list and may be dangling.
    const auto clients = m_clients;
    for (ISessionClient *c : clients)
        if (m_clients.contains(c))
            c->SessionDisconnecting();
    m_running = nullptr;
    m_giveWay = {};
    // Destroyed after the clients have let go, because their statements belong to this connection.
    // Connected() is already false when AfterDisconnect is emitted.
    m_conn.reset();
    m_inTransaction = false;
    emit AfterDisconnect();
}

void TOraSession::ChangePassword(const QString &newPassword)
{
    if (Connected()) {
        CheckIdle();
        m_conn->changePassword(m_password, newPassword);
        // Reached only if the driver call didn't throw, so a refused change leaves the old
        // password in place for the next logon.
        m_password = newPassword;
        return;
    }
    // Not yet authenticated (after ORA-28001): log on and set the new password in one step.
    const QString kind = DriverKind();
    if (!m_driver || m_driver->name() != kind)
        m_driver = CreateDriver(kind);
    if (!m_driver)
        throw EOraError(0, QStringLiteral("No database driver is available for the Oracle home \"%1\"").arg(m_homeName));
    emit BeforeConnect();
    m_conn = m_driver->changePasswordAndConnect(MakeParams(), newPassword);
    m_password = newPassword;
    AfterLogon();
}

int TOraSession::LogonWarning() const
{
    return m_conn ? m_conn->logonInfo().warningCode : 0;
}

QString TOraSession::ServerVersion() const
{
    return m_conn ? m_conn->serverVersion() : QString();
}

QString TOraSession::ServerVersionFull() const
{
    return m_conn ? m_conn->serverVersionBanner() : QString();
}

// Besides checking, this can end a background run, so it may block until that run's worker has
// stopped. After a normal return the connection exists and no statement is marked as running.
void TOraSession::CheckIdle() const
{
    if (!m_conn)
        throw EOraError(0, QStringLiteral("Not connected"));
    // The callback is moved out before it is called: ending the run goes through EndExecution,
    // which clears m_giveWay and would otherwise destroy the function while it executes.
    if (m_running.load() && m_giveWay) {
        // The user's statement (or any other) comes before a background one: that one is broken
        // and has ended when giveWay returns, so that the connection serves one thread only.
        const std::function<void()> giveWay = std::exchange(m_giveWay, {});
        giveWay();
    }
    // Tested again because giveWay may have returned without the run being marked as ended; a
    // foreground run, which has no giveWay, also ends up here.
    if (m_running.load())
        throw EOraError(0, kBusy);
}

void TOraSession::BeginExecution(const QObject *owner, std::function<void()> giveWay)
{
    CheckIdle();
    m_running = owner;
    m_giveWay = std::move(giveWay);
}

void TOraSession::EndExecution(const QObject *owner)
{
    const QObject *expected = owner;
    // Clears the mark only if owner still holds it. A late end, such as a worker's finish handled
    // after Disconnect has reset the mark, changes nothing and emits no signal.
    if (m_running.compare_exchange_strong(expected, nullptr)) {
        m_giveWay = {};
        emit ExecutionEnded();
    }
}

void TOraSession::Commit()
{
    CheckIdle();
    // Pending edits are posted first so that they belong to the transaction being committed. An
    // exception from Post leaves the commit undone and the transaction state unchanged.
    for (const auto &ds : m_dataSets)
        if (ds && (ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert))
            ds->Post();
    m_conn->commit();
    m_inTransaction = false;
}

void TOraSession::Rollback()
{
    CheckIdle();
    for (const auto &ds : m_dataSets)
        if (ds && (ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert))
            ds->Cancel();
    m_conn->rollback();
    m_inTransaction = false;
}

// Created on first use as a child of the session, which therefore owns it; callers must not delete
// it.
TOraSQL *TOraSession::SQL()
{
    if (!m_sql) {
        m_sql = new TOraSQL(this);
        m_sql->SetSession(this);
    }
    return m_sql;
}

// Shares one statement object with every caller of SQL(), so a call replaces the text set there
// and switches it back to blocking. The text is set before the parameters are cleared, since
// Params() derives its list from the text.
void TOraSession::ExecSQL(const QString &text)
{
    TOraSQL *s = SQL();
    s->SetNonBlocking(false);
    s->SetSQLText(text);
    s->Params().Clear();
    s->Execute();
}

// Keeps a cautious estimate: kinds that might have changed data count as opening a transaction.
// INSERT gives true, a following SELECT leaves it true, and DDL then sets it to false.
void TOraSession::NoteStatement(StatementKind kind)
{
    if (m_bookkeeping > 0 && (kind == StatementKind::PlSqlBlock || kind == StatementKind::Call))
        return;
    switch (kind) {
    case StatementKind::Insert: case StatementKind::Update: case StatementKind::Delete: case StatementKind::Merge:
    case StatementKind::PlSqlBlock: case StatementKind::Call: case StatementKind::Other: case StatementKind::Unknown:
        m_inTransaction = true;
        break;
    case StatementKind::Ddl: case StatementKind::Transaction:
        m_inTransaction = false;
        break;
    default:
        break;
    }
}

bool TOraSession::HandleError(const EOraError &e, TConnLostCause cause)
{
    // The note about a lost transaction goes into this copy and is dropped; callers that want to
    // show it need the overload taking a non-const reference.
    EOraError copy = e;
    return HandleError(copy, cause);
}

// Emits Error for every failure, but goes on only for a lost connection. True means reconnected,
// no transaction lost and ReconnectExecute chosen. Plain Reconnect restores the connection yet
// returns false, so the caller still reports the failure.
bool TOraSession::HandleError(EOraError &e, TConnLostCause cause)
{
    emit Error(e.ErrorCode(), e.Message());
    if (!EOraError::IsConnectionLost(e.ErrorCode()))
        return false;
    TRetryMode mode = TRetryMode::Raise;
    if (OnConnectionLost)
        OnConnectionLost(cause, mode);
    if (mode == TRetryMode::Raise || !m_driver) {
        // A dead connection is never used again: the session logs off, so that callers see it.
        if (m_conn && !m_conn->isAlive())
            DropConnection();
        return false;
    }
    // The statements of a lost transaction are gone with it: repeating only the last one
    // would leave half of the work done.
    const bool lostTransaction = m_inTransaction;
    DropConnection();
    emit BeforeConnect();
    // If this logon throws, the exception reaches the caller in place of the original error and
    // the session stays disconnected.
    m_conn = m_driver->connect(MakeParams());
    AfterLogon();
    if (lostTransaction) {
        e.SetMessage(e.Message() + QStringLiteral("\nThe connection was restored, but the open transaction was lost; "
                                                  "the statement was not run again."));
        return false;
    }
    return mode == TRetryMode::ReconnectExecute;
}

// Same order as Disconnect, but without the break, as there is no working connection left to send
// it over.
void TOraSession::DropConnection()
{
    if (!m_conn)
        return;
    emit BeforeDisconnect();
    // Statements of the lost connection are useless: let every holder drop them first.
    const auto clients = m_clients;
    for (ISessionClient *c : clients)
        if (m_clients.contains(c))
            c->SessionDisconnecting();
    m_running = nullptr;
    m_giveWay = {};
    m_conn.reset();
    m_inTransaction = false;
    emit AfterDisconnect();
}

void TOraSession::RegisterDataSet(TOraDataSet *ds)
{
    if (!m_dataSets.contains(QPointer<TOraDataSet>(ds)))
        m_dataSets.append(QPointer<TOraDataSet>(ds));
}

void TOraSession::UnregisterDataSet(TOraDataSet *ds)
{
    m_dataSets.removeAll(QPointer<TOraDataSet>(ds));
}

QList<TOraDataSet *> TOraSession::DataSets() const
{
    QList<TOraDataSet *> l;
    for (const auto &d : m_dataSets)
        if (d)
            l << d.data();
    return l;
}

// The list holds plain pointers, so a client has to unregister before it is destroyed, as the
// TOraSQL destructor does.
void TOraSession::RegisterClient(ISessionClient *c)
{
    if (!m_clients.contains(c))
        m_clients.append(c);
}

void TOraSession::UnregisterClient(ISessionClient *c)
{
    m_clients.removeAll(c);
}

// ---------------------------------------------------------------- TOraSQL

TOraSQL::TOraSQL(QObject *parent) : QObject(parent) {}

// The worker uses this object and its statement, so it must have ended before either goes. The
// break shortens the wait, and the session is released here because the queued WorkerDone will no
// longer arrive.
TOraSQL::~TOraSQL()
{
    if (m_worker) {
        if (m_session && m_session->Connection())
            m_session->Connection()->breakExecution();
        m_worker->wait();
        if (m_session)
            m_session->EndExecution(this);
    }
    m_stmt.reset();
    if (m_session)
        m_session->UnregisterClient(this);
}

void TOraSQL::SetSession(TOraSession *s)
{
    if (m_session == s)
        return;
    // Done while the old session is still set, as the statement was created on that session's
    // connection.
    Unprepare();
    if (m_session)
        m_session->UnregisterClient(this);
    m_session = s;
    if (s)
        s->RegisterClient(this);
}

// Called by the session just before it destroys the connection. Without a statement, the next
// Execute prepares again, even if the text is unchanged.
void TOraSQL::SessionDisconnecting()
{
    if (m_worker)
        m_worker->wait();
    m_stmt.reset();
}

void TOraSQL::SetSQL(const QStringList &lines)
{
    Unprepare();
    m_lines = lines;
    // Macros are rebuilt at their next use and not here, so setting text costs no parsing.
    m_parsed = false;
}

void TOraSQL::SetSQLText(const QString &text)
{
    SetSQL(text.split(QLatin1Char('\n')));
}

void TOraSQL::Parse()
{
    if (m_parsed)
        return;
    m_macros.RebuildFromSql(SQLText());
    m_parsed = true;
}

TMacros &TOraSQL::Macros()
{
    Parse();
    return m_macros;
}

// Expanded afresh on each call, so a changed macro value shows up at once; Execute compares this
// text with the prepared one to notice it.
QString TOraSQL::FinalSQL() const
{
    const_cast<TOraSQL *>(this)->Parse();
    return ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); }).text;
}

TOraParams &TOraSQL::Params()
{
    const QString text = FinalSQL();
    QStringList names;
    // A quoted name loses its outer quotes and its doubled inner ones: "a""b" becomes a"b.
    for (const SqlBindRef &b : ScanBinds(text))
        names << (b.quoted ? b.written.mid(1, b.written.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")) : b.written);
    // Rebuilt only when the list of names differs, so parameters survive a change of text or macro
    // that keeps the same binds in the same order.
    if (names != m_lastBindNames) {
        m_params.Rebuild(names);
        m_lastBindNames = names;
    }
    return m_params;
}

void TOraSQL::Prepare()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    Parse();
    const MacroExpansion ex = ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); });
    // Called for its side effect: it brings the parameter list in line with the text about to be
    // prepared.
    Params();
    m_errorOffset = -1;
    try {
        m_stmt = m_session->Connection()->createStatement();
        m_stmt->prepare(ex.text);
        m_preparedText = ex.text;
    } catch (const EOraError &e) {
        m_stmt.reset();
        EOraError m = Masked(e, ex.text);
        // The server counts in the expanded text, the user sees the original. If a macro adds 7
        // characters before the error, the offset shown must be 7 lower.
        if (e.ErrorOffset() >= 0)
            m.SetErrorOffset(ex.toOriginal(e.ErrorOffset()));
        m_errorOffset = m.ErrorOffset();
        m_lastError = m;
        // Tells the handler in Execute that the offset is already mapped; mapping it twice would
        // shift it again.
        m_offsetMapped = true;
        throw m;
    }
}

void TOraSQL::Unprepare()
{
    // Waits for a running worker without breaking it, so changing the text during a non-blocking
    // run blocks until the statement ends.
    if (m_worker)
        m_worker->wait();
    m_stmt.reset();
    m_preparedText.clear();
}

StatementKind TOraSQL::SQLType()
{
    return ParseStatementKind(FinalSQL());
}

bool TOraSQL::IsPLSQL()
{
    return IsPlSqlUnit(FinalSQL());
}

void TOraSQL::RunExecute(std::vector<BindParam> &binds)
{
    m_stmt->execute(binds);
    m_rowsAffected = m_stmt->rowsAffected();
    m_warning = m_stmt->warningCode();
    // No rows are fetched through this class, so the cursor of a query is closed at once.
    if (m_stmt->kind() == StatementKind::Select)
        m_stmt->close();
}

// Makes at most two passes: a failure in the first is repeated if HandleError returns true. The
// reconnect has dropped m_stmt by then, so the second pass prepares on the new connection. In
// non-blocking mode a return means started, not done.
void TOraSQL::Execute()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    m_lastError.reset();
    for (int attempt = 0;; ++attempt) {
        m_offsetMapped = false;
        try {
            if (!m_stmt || m_preparedText != FinalSQL())
                Prepare();
            // The binds live in a member because a worker goes on using them after Execute has
            // returned.
            m_workerBinds = Params().ToBinds();
            if (m_nonBlocking) {
                // Marks the session busy before the worker starts, and without a giveWay, so other
                // statements are refused until WorkerDone.
                m_session->BeginExecution(this);
                IStatement *stmt = m_stmt.get();
                m_worker = std::make_unique<OraWorker>([this, stmt] {
                    try {
                        stmt->execute(m_workerBinds);
                        m_rowsAffected = stmt->rowsAffected();
                        m_warning = stmt->warningCode();
                        if (stmt->kind() == StatementKind::Select)
                            stmt->close();
                    } catch (const EOraError &e) {
                        // An exception can't cross the thread boundary, so it is stored for
                        // WorkerDone to pick up.
                        m_lastError = e;
                    } catch (const std::exception &e) {
                        m_lastError = EOraError(0, QString::fromUtf8(e.what()));
                    }
                });
                connect(m_worker.get(), &QThread::finished, this, &TOraSQL::WorkerDone, Qt::QueuedConnection);
                m_worker->start();
                return;
            }
            RunExecute(m_workerBinds);
            m_params.FromBinds(m_workerBinds);
            // Noted before the automatic commit: if the connection is lost during that commit,
            // HandleError sees an open transaction and the statement is not run a second time.
            m_session->NoteStatement(m_stmt->kind());
            if (m_session->AutoCommit() && IsDmlKind(m_stmt->kind()))
                m_session->Connection()->commit();
            emit AfterExecute(true);
            return;
        } catch (const EOraError &e) {
            EOraError m = Masked(e, m_preparedText);
            // Offsets of execute errors are in the expanded text; Prepare has mapped its own.
            if (e.ErrorOffset() >= 0 && !m_offsetMapped)
                m.SetErrorOffset(ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); })
                                     .toOriginal(e.ErrorOffset()));
            m_offsetMapped = false;
            m_errorOffset = m.ErrorOffset() >= 0 ? m.ErrorOffset() : m_errorOffset;
            // Stored before HandleError so that its signal and handler can already read
            // LastError(); stored again below because HandleError may have extended the message.
            m_lastError = m;
            if (attempt == 0 && m_session && m_session->HandleError(m, TConnLostCause::Execute))
                continue;
            m_lastError = m;
            emit AfterExecute(false);
            throw m;
        }
    }
}

// Second half of a non-blocking Execute, run on this object's thread. Output binds, the
// transaction state and the automatic commit are handled here, away from the worker.
void TOraSQL::WorkerDone()
{
    if (!m_worker)
        return;
    // QThread emits finished shortly before the thread has really stopped, and destroying a
    // QThread that still runs is fatal.
    m_worker->wait();
    m_worker.reset();
    if (m_session)
        m_session->EndExecution(this);
    const bool ok = !m_lastError.has_value();
    if (ok) {
        m_params.FromBinds(m_workerBinds);
        if (m_stmt && m_session) {
            m_session->NoteStatement(m_stmt->kind());
            if (m_session->AutoCommit() && IsDmlKind(m_stmt->kind()))
                m_session->Connection()->commit();
        }
    } else {
        // Masked before HandleError, which passes the message on through the session's Error
        // signal.
        m_lastError = Masked(*m_lastError, m_preparedText);
        if (m_lastError->ErrorOffset() >= 0)
            m_errorOffset = m_lastError->ErrorOffset();
        if (m_session)
            m_session->HandleError(*m_lastError, TConnLostCause::Execute);
    }
    // Emitted last, with the worker gone and the session released, so a slot may start the next
    // statement.
    emit AfterExecute(ok);
}

// Has an effect only on non-blocking runs, since a blocking one has no worker. The connection is
// looked up inside the callback, when the break is carried out.
void TOraSQL::BreakExec()
{
    if (!m_worker)
        return;
    m_worker->Break([this] {
        if (m_session && m_session->Connection())
            m_session->Connection()->breakExecution();
    });
}

} // namespace oda
