/*
 * Runs a statement as a data set: it expands macros, adds the filter, collects binds, prepares the
 * text on the session's connection and turns fetched blocks into records. A run happens on the
 * calling thread or on a worker, which hands rows, columns and errors back through members guarded
 * by m_queueMutex; TakeWorkerResult then settles the run on the GUI thread. The worker uses the
 * statement and m_workerBinds, so the thread must have ended before either is replaced. Posting,
 * deleting and refreshing a record build a Dml from old and current field values, or from custom
 * SQL, and run it in a statement of its own.
 */
#include "platform/oda/OraQuery.h"

#include "platform/oda/OraTokenizer.h"
#include "platform/oda/OraWorker.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

namespace oda {

namespace {
const QString kUpdateFailed = QStringLiteral("Update Failed. Found 0 records");

// These columns are computed by the server and cannot be assigned, so they are kept out of INSERT
// and SET lists and out of comparisons.
bool IsPseudoColumn(const TOraField &f)
{
    return f.IsRowId() || f.FieldName().compare(QLatin1String("ORA_ROWSCN"), Qt::CaseInsensitive) == 0
        || f.FieldName().compare(QLatin1String("ROWNUM"), Qt::CaseInsensitive) == 0;
}

QString OnlyUnquoted(const QString &n)
{
    return TOraParams::NormalName(n);
}

// A PL/SQL block or CALL with a REF CURSOR out parameter, seen as the query that cursor holds:
// each execute runs the block again and the rows come from the cursor it opened.
class CursorQuery : public IStatement
{
public:
    // Takes over a block that is already prepared. The parameter name is expected in the form
    // NormalName gives, since execute compares it with normalized bind names.
    CursorQuery(std::unique_ptr<IStatement> block, QString cursorParam)
        : m_block(std::move(block)), m_param(std::move(cursorParam))
    {
    }
    void prepare(const QString &sql) override { m_block->prepare(sql); }
    StatementKind kind() const override { return StatementKind::Select; }
    QStringList bindNames() const override { return m_block->bindNames(); }
    void execute(std::vector<BindParam> &params) override
    {
        // The cursor of an earlier run is dropped first, so a block that opens none this time ends
        // in the error below and not in old rows.
        m_cursor.reset();
        m_block->execute(params);
        for (BindParam &p : params)
            if (TOraParams::NormalName(p.name).compare(m_param, Qt::CaseInsensitive) == 0
                && p.value.typeId() == qMetaTypeId<CursorPtr>()) {
                m_cursor = p.value.value<CursorPtr>();
            }
        if (!m_cursor)
            throw EOraError(0, QStringLiteral("The statement did not open the cursor parameter %1").arg(m_param));
    }
    // Before execute there is no cursor and the column list is empty; InternalOpen relies on this
    // and describes again after the run.
    std::vector<ColumnDesc> describe() override { return m_cursor ? m_cursor->describe() : std::vector<ColumnDesc>(); }
    int fetch(RowBlock &out, int maxRows) override { return m_cursor ? m_cursor->fetch(out, maxRows) : 0; }
    qint64 rowsAffected() const override { return m_cursor ? m_cursor->rowsAffected() : 0; }
    void close() override
    {
        if (m_cursor)
            m_cursor->close();
        m_cursor.reset(); // the next run opens a new one, maybe of other columns
    }
    int warningCode() const override { return m_block->warningCode(); }
    // Leaves the wrapper without its block. It must be discarded right after, because its other
    // methods use m_block without a test.
    std::unique_ptr<IStatement> TakeBlock() { return std::move(m_block); }

private:
    std::unique_ptr<IStatement> m_block;
    QString m_param;
    CursorPtr m_cursor;
};
} // namespace

TOraQuery::TOraQuery(QObject *parent) : TOraDataSet(parent)
{
    connect(this, &TOraDataSet::AfterOpen, this, [this] {
        // -2 means the server was not asked for a count yet, -1 that asking failed. Each open
        // starts over, and the count of local inserts and deletes with it.
        m_serverCount = -2;
        m_countDelta = 0;
    });
    // The state is noted before the post, so that AfterPost can tell an insert from an update
    // without relying on the state at that time.
    connect(this, &TOraDataSet::BeforePost, this, [this] { m_postingInsert = State() == TDataSetState::Insert; });
    connect(this, &TOraDataSet::AfterPost, this, [this] {
        if (std::exchange(m_postingInsert, false))
            ++m_countDelta;
    });
    connect(this, &TOraDataSet::AfterDelete, this, [this] { --m_countDelta; });
}

TOraQuery::~TOraQuery()
{
    // The worker's function uses this object and its statement, so the thread is broken off and
    // joined before anything it touches goes away. The result is dropped: no signal is sent from
    // here.
    if (m_worker) {
        BreakExec();
        m_worker->wait();
        m_worker.reset();
        if (m_session)
            m_session->EndExecution(this);
    }
    // The statement is released while the query is still registered with its session.
    m_stmt.reset();
    if (m_session) {
        m_session->UnregisterClient(this);
        m_session->UnregisterDataSet(this);
    }
}

void TOraQuery::SetSession(TOraSession *session)
{
    if (m_session == session)
        return;
    // Cursor and statement belong to the old session's connection, so both are given up before the
    // switch.
    Close();
    Unprepare();
    if (m_session) {
        m_session->UnregisterClient(this);
        m_session->UnregisterDataSet(this);
    }
    m_session = session;
    if (session) {
        session->RegisterClient(this);
        session->RegisterDataSet(this);
    }
}

void TOraQuery::SessionDisconnecting()
{
    if (m_worker) {
        // Joined without a break: the run in progress ends by itself, and its result is taken in
        // while the statement still exists.
        m_worker->wait();
        TakeWorkerResult();
    }
    // With no executed cursor and the end marked as reached, nothing tries to fetch more rows over
    // the lost connection while the edit goes on.
    if (State() == TDataSetState::Edit || State() == TDataSetState::Insert) {
        // What the user typed stays: only the cursor goes with the connection.
        m_executed = false;
        SetFetchedAll(true);
    } else {
        Close();
    }
    m_stmt.reset();
}

// ---------------------------------------------------------------- text, params, macros

void TOraQuery::SetSQL(const QStringList &lines)
{
    // Closing comes first, since it ends a running worker that still uses the old statement.
    // Macros are scanned again at the next use, not here.
    Close();
    Unprepare();
    m_lines = lines;
    m_parsed = false;
}

void TOraQuery::SetSQLText(const QString &text)
{
    SetSQL(text.split(QLatin1Char('\n')));
}

void TOraQuery::Parse() const
{
    // Scans once per text. Macro values set by the caller survive a new scan when their names are
    // still present.
    if (m_parsed)
        return;
    m_macros.RebuildFromSql(SQLText());
    m_parsed = true;
}

TMacros &TOraQuery::Macros()
{
    Parse();
    return m_macros;
}

QString TOraQuery::FinalSQL() const
{
    // The macros are expanded before the filter is added, so AddWhere sees the statement as the
    // server will. A filter of blanks counts as none.
    Parse();
    const QString text = ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); }).text;
    return m_filterSQL.trimmed().isEmpty() ? text : AddWhere(text, m_filterSQL);
}

void TOraQuery::SetFilterSQL(const QString &condition)
{
    if (condition == m_filterSQL)
        return;
    m_filterSQL = condition;
    // An open query runs again at once with the new condition; a closed one takes it up at its
    // next open.
    if (Active()) {
        Close();
        Open();
    }
}

TOraParams &TOraQuery::Params()
{
    // The binds are scanned in the expanded text, because a macro may bring in binds of its own.
    // The list is rebuilt just when the names or their order changed, and pointers to parameters
    // whose names vanished are invalid after that.
    QStringList names;
    for (const SqlBindRef &b : ScanBinds(FinalSQL()))
        names << (b.quoted ? b.written.mid(1, b.written.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")) : b.written);
    if (names != m_lastBindNames) {
        m_params.Rebuild(names);
        m_lastBindNames = names;
    }
    return m_params;
}

StatementKind TOraQuery::SQLType() const
{
    return ParseStatementKind(FinalSQL());
}

bool TOraQuery::IsPLSQL() const
{
    return IsPlSqlUnit(FinalSQL());
}

QString TOraQuery::GetOrderBy() const
{
    return oda::GetOrderBy(SQLText());
}

void TOraQuery::SetOrderBy(const QString &orderBy)
{
    const QString text = oda::SetOrderBy(SQLText(), orderBy);
    if (text != SQLText()) {
        // Noted before the text is replaced, because SetSQLText closes the query.
        const bool wasActive = Active();
        SetSQLText(text);
        if (wasActive)
            Open();
    }
}

// ---------------------------------------------------------------- prepare, open, execute

EOraError TOraQuery::Prepared(const EOraError &e) const
{
    EOraError m = e;
    // A statement with an IDENTIFIED BY clause holds a password, and a driver message may quote
    // it. Either text having the clause is enough to mask the message.
    if (ContainsIdentifiedBy(m_expansion.text) || ContainsIdentifiedBy(e.Message()))
        m.SetMessage(MaskSecrets(e.Message()));
    return m;
}

// Expands, scans binds and prepares, in that order, since the binds depend on the expansion. On
// failure no statement is left, so the next EnsurePrepared tries again.
void TOraQuery::Prepare()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    Parse();
    MacroExpansion ex = ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); });
    if (!m_filterSQL.trimmed().isEmpty()) {
        ex.text = AddWhere(ex.text, m_filterSQL);
    }
    // Kept because it maps positions of the sent text back to the text as written, and because
    // EnsurePrepared compares against it.
    m_expansion = ex;
    Params();
    m_errorOffset = -1;
    m_stmt.reset();
    try {
        // Held in a local until prepare succeeds; m_stmt thus refers to a prepared statement or to
        // none.
        auto stmt = m_session->Connection()->createStatement();
        stmt->prepare(ex.text);
        m_stmt = std::move(stmt);
    } catch (const EOraError &e) {
        EOraError m = Prepared(e);
        if (e.ErrorOffset() >= 0)
            m.SetErrorOffset(m_expansion.toOriginal(e.ErrorOffset()));
        m_errorOffset = m.ErrorOffset();
        m_lastError = m;
        // Tells the catch blocks of InternalOpen and Execute that this offset is already mapped;
        // mapping it twice would point to a wrong place.
        m_offsetMapped = true;
        throw m;
    }
    m_executed = false;
}

void TOraQuery::OpenThroughCursor()
{
    // A statement wrapped earlier reports Select and returns here, so reopening does not wrap it
    // again.
    const StatementKind k = m_stmt->kind();
    if (k != StatementKind::PlSqlBlock && k != StatementKind::Call)
        return;
    // Opened as a data set, a block gives the rows of its first REF CURSOR out parameter.
    for (int i = 0; i < m_params.Count(); ++i) {
        const TOraParam *p = m_params.Items(i);
        if (p->DataType() == ParamType::Cursor && p->Direction() != ParamDirection::In) {
            // The block moves into the wrapper. From here on the kind is Select, which lets the
            // checks of InternalOpen pass.
            m_stmt = std::make_unique<CursorQuery>(std::move(m_stmt), TOraParams::NormalName(p->Name()));
            return;
        }
    }
}

void TOraQuery::Unprepare()
{
    // The worker holds a plain pointer to the statement, so it must end before the statement is
    // destroyed.
    if (m_worker)
        WaitForExecution();
    m_stmt.reset();
    m_expansion = MacroExpansion();
    m_executed = false;
}

void TOraQuery::EnsurePrepared()
{
    // Comparing the texts catches changed macro values and filters, which leave the statement in
    // place but alter what should run.
    if (!m_stmt || m_expansion.text != FinalSQL())
        Prepare();
}

// Fills in the table behind a column where the driver does not tell it, by matching the select
// list to the columns by position. For SELECT e.ename FROM scott.emp e the alias leads to the
// table, so owner, table and column are known. Later updates use these origins.
void TOraQuery::FillOrigins(std::vector<ColumnDesc> &cols) const
{
    bool need = false;
    for (const ColumnDesc &c : cols)
        need = need || c.originColumn.isEmpty();
    if (!need)
        return;
    const auto tables = ParseFromClauseTables(m_expansion.text);
    if (tables.empty())
        return;
    const auto items = ParseSelectList(m_expansion.text);
    for (size_t i = 0; i < cols.size() && i < items.size(); ++i) {
        ColumnDesc &c = cols[i];
        const SqlSelectItem &it = items[i];
        if (!c.originColumn.isEmpty() || !it.plainColumn || it.column == QLatin1String("ROWID")
            || it.column == QLatin1String("ORA_ROWSCN") || it.column == QLatin1String("ROWNUM"))
            continue;
        const SqlTableRef *t = nullptr;
        if (it.table.isEmpty()) {
            // An unqualified column is attributed just when there is a single table; with two, the
            // text does not say which one it comes from.
            if (tables.size() == 1)
                t = &tables.front();
        } else {
            for (const SqlTableRef &r : tables)
                if ((!r.alias.isEmpty() && r.alias == it.table) || (r.alias.isEmpty() && r.name == it.table)
                    || (r.name == it.table && (it.owner.isEmpty() || it.owner == r.owner))) {
                    t = &r;
                    break;
                }
        }
        // Columns reached over a database link get no origin here.
        if (!t || !t->dbLink.isEmpty())
            continue;
        c.originOwner = t->owner;
        c.originTable = t->name;
        c.originColumn = it.column;
    }
}

// A double's shortest digits written out without an exponent ("1e+20" -> "100000000000000000000").
static QString PlainDecimal(double d)
{
    // The shortest scientific form of a double has at most 17 digits plus sign, point and
    // exponent, so the buffer cannot overflow.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    const size_t e = sci.find('e');
    // Infinity and not-a-number have no exponent and are returned as they are.
    if (e == std::string::npos)
        return QString::fromLatin1(sci.c_str());
    const bool negative = sci[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::stoi(sci.substr(e + 1));
    // The point is placed by count: 1.2345e+03 has the digits 12345 and point 4, giving 1234.5;
    // 1.5e-07 has 15 and point -6, giving 0.00000015; 1e+20 has 1 and point 21, so twenty zeros
    // follow.
    const int point = exponent + 1; // digits before the decimal point
    std::string out;
    if (point <= 0)
        out = "0." + std::string(size_t(-point), '0') + digits;
    else if (size_t(point) >= digits.size())
        out = digits + std::string(size_t(point) - digits.size(), '0');
    else
        out = digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    return QString::fromLatin1((negative ? "-" : "") + out);
}

void TOraQuery::NumbersToText(RowBlock &block) const
{
    for (int col : m_numberText)
        for (int r = 0; r < block.rowCount(); ++r) {
            // The values lie row after row in one vector: with 3 columns, row 2 and column 1 are
            // at index 7. Nulls and values that are text already fit neither case and stay.
            QVariant &v = block.values[size_t(r) * size_t(block.columnCount) + size_t(col)];
            if (v.typeId() == QMetaType::LongLong)
                v = QString::number(v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                v = PlainDecimal(v.toDouble());
        }
}

void TOraQuery::BuildFields()
{
    ApplyColumns(m_stmt->describe());
}

void TOraQuery::ApplyColumns(std::vector<ColumnDesc> cols)
{
    FillOrigins(cols);
    // Long numbers as text: a NUMBER that may hold more digits than a double keeps them all.
    m_numberText.clear();
    // The columns are declared as text here and their values converted later by NumbersToText, so
    // both must use the same list. NUMBER(18) is listed, NUMBER(10,2) is not.
    if (m_session && m_session->NumberAsString())
        for (size_t i = 0; i < cols.size(); ++i) {
            ColumnDesc &c = cols[i];
            if (c.type == OraType::Number && (c.precision > 15 || (c.precision == 0 && c.scale == -127))) {
                m_numberText.push_back(int(i));
                c.type = OraType::Varchar2;
                c.dataSize = c.charLength = 40;
            }
        }
    // Keep what callers set on fields of the same name (visibility, formats, tags).
    bool same = int(cols.size()) == ColumnCount();
    for (size_t i = 0; same && i < cols.size(); ++i)
        same = Fields(int(i)) && FindField(cols[i].name) != nullptr;
    SetFields(cols, true);
}

// Makes the fields known without running the query, by describing the prepared statement.
// Statements of other kinds leave the fields as they were.
void TOraQuery::RefreshFieldDefs()
{
    if (Active())
        return;
    EnsurePrepared();
    if (m_stmt->kind() == StatementKind::Select)
        BuildFields();
}

// Opens on the calling thread, on a worker after preparing here, or wholly on a worker in
// background mode. On the first two ways errors of prepare and describe are thrown to the caller;
// once a worker runs, its errors arrive through AfterExecute.
void TOraQuery::InternalOpen()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    m_lastError.reset();
    if (m_nonBlocking && m_background) {
        OpenInBackground();
        return;
    }
    // One retry at most: when HandleError reports success after the first failure, the statement
    // is prepared if needed and run again. A second failure goes to the caller.
    for (int attempt = 0;; ++attempt) {
        m_offsetMapped = false;
        try {
            EnsurePrepared();
            OpenThroughCursor();
            // An unknown kind passes this test and is judged by its columns after the describe
            // below.
            if (m_stmt->kind() != StatementKind::Select && m_stmt->kind() != StatementKind::Unknown)
                throw EOraError(0, QStringLiteral("The statement does not return rows"));
            BuildFields();
            if (ColumnCount() == 0 && m_stmt->kind() != StatementKind::Select)
                throw EOraError(0, QStringLiteral("The statement does not return rows"));
            // Taken after the preparation, whose bind scan may have changed the parameter list.
            m_workerBinds = Params().ToBinds();
            // A cursor's columns are known only after the block ran: such a query runs blocking.
            if (m_nonBlocking && !dynamic_cast<CursorQuery *>(m_stmt.get())) {
                StartWorker(false);
                return;
            }
            m_stmt->execute(m_workerBinds);
            m_executed = true;
            m_warning = m_stmt->warningCode();
            m_params.FromBinds(m_workerBinds);
            // A cursor query could not be described before it ran, so its fields are built now.
            if (ColumnCount() == 0)
                BuildFields();
            if (m_fetchAll) {
                // Fetching in blocks of at least 4096 rows keeps the number of driver calls low
                // when everything is wanted.
                while (InternalFetch(std::max(FetchSize(), 4096))) {
                }
                SetFetchedAll(true);
            }
            emit AfterExecute(true);
            return;
        } catch (const EOraError &e) {
            EOraError m = Prepared(e);
            // A failed Prepare has mapped the offset to the text as written already.
            if (e.ErrorOffset() >= 0 && !m_offsetMapped)
                m.SetErrorOffset(m_expansion.toOriginal(e.ErrorOffset()));
            m_offsetMapped = false;
            m_errorOffset = m.ErrorOffset();
            m_lastError = m;
            // The error is stored before HandleError, so it can be read while the session deals
            // with it, and stored again below in case that call altered it.
            if (attempt == 0 && m_session && m_session->HandleError(m, TConnLostCause::Open))
                continue;
            m_lastError = m;
            emit AfterExecute(false);
            throw m;
        }
    }
}

void TOraQuery::OpenInBackground()
{
    // The text work is local; every driver call goes to the worker.
    Parse();
    MacroExpansion ex = ExpandMacros(SQLText(), [this](const QString &n) { return m_macros.Expansion(n); });
    if (!m_filterSQL.trimmed().isEmpty())
        ex.text = AddWhere(ex.text, m_filterSQL);
    // Set before the worker starts, as error offsets and column origins are worked out from it
    // when the result is taken in.
    m_expansion = ex;
    Params();
    m_errorOffset = -1;
    m_stmt.reset();
    m_executed = false;
    m_workerBinds = Params().ToBinds();
    // Gives the session a way to end this run when another statement needs the connection.
    m_session->BeginExecution(this, [this] { GiveWay(); });
    ResetWorkerState(false);
    // The fields are not known yet, so DrainQueue holds back the rows until TakeWorkerResult has
    // applied the columns.
    m_columnsPending = true;
    IConnection *conn = m_session->Connection();
    // Text and sizes are copied for the worker, which then need not read members that the GUI
    // thread may change.
    const QString text = ex.text;
    const int chunk = std::max(FetchSize(), 1);
    const bool all = m_fetchAll;
    m_worker = std::make_unique<OraWorker>([this, conn, text, chunk, all] {
        const auto checkCancel = [this] {
            if (m_cancel.load())
                throw EOraError(1013, EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
        };
        try {
            // A break can fall between two driver calls, where the driver has nothing to
            // interrupt; the flag is therefore tested before each step.
            checkCancel();
            std::unique_ptr<IStatement> stmt = conn->createStatement();
            // Ownership goes to m_workerStmt at once, so the statement outlives the worker's
            // function even when prepare fails. The plain pointer stays usable on the thread.
            IStatement *raw = stmt.get();
            {
                QMutexLocker lock(&m_queueMutex);
                m_workerStmt = std::move(stmt);
            }
            raw->prepare(text);
            if (raw->kind() != StatementKind::Select && raw->kind() != StatementKind::Unknown)
                throw EOraError(0, QStringLiteral("The statement does not return rows"));
            checkCancel();
            std::vector<ColumnDesc> cols = raw->describe();
            const int columns = int(cols.size());
            {
                QMutexLocker lock(&m_queueMutex);
                // Stored before the execute: if that fails, the fields can still be shown. Without
                // columns the run counts as failed from the start.
                m_workerColumns = std::move(cols);
            }
            checkCancel();
            raw->execute(m_workerBinds);
            {
                QMutexLocker lock(&m_queueMutex);
                m_workerExecuted = true;
            }
            WorkerFetch(raw, columns, chunk, all);
        } catch (const EOraError &e) {
            QMutexLocker lock(&m_queueMutex);
            m_workerError = e;
        } catch (const std::exception &e) {
            QMutexLocker lock(&m_queueMutex);
            m_workerError = EOraError(0, QString::fromUtf8(e.what()));
        }
        m_workerFinished = true;
    });
    // Queued, so the result is taken in by the event loop of this object's thread and not on the
    // worker.
    connect(m_worker.get(), &QThread::finished, this, &TOraQuery::WorkerDone, Qt::QueuedConnection);
    m_worker->start();
}

void TOraQuery::InternalClose()
{
    // Closing does not wait for a long statement to end by itself: it breaks the run, joins the
    // thread and takes the result in, which frees the session.
    if (m_worker) {
        BreakExec();
        m_worker->wait();
        TakeWorkerResult();
    }
    // The prepared statement is kept, so a reopen with the same text can skip the prepare.
    if (m_stmt && m_executed)
        m_stmt->close();
    m_executed = false;
}

bool TOraQuery::InternalFetch(int maxRows)
{
    // A running worker may bring the end of the rows or an error, so its result is settled before
    // the tests below look at the state.
    if (m_worker)
        WaitForExecution();
    if (FetchedAll() || !m_stmt || !m_executed)
        return false;
    // The connection runs one statement at a time: fetching from it while another statement
    // runs on the worker would interleave driver calls from two threads.
    if (m_session)
        m_session->CheckIdle();
    auto block = std::make_unique<RowBlock>();
    block->columnCount = ColumnCount();
    block->values.reserve(size_t(maxRows) * size_t(ColumnCount()));
    int n = 0;
    try {
        n = m_stmt->fetch(*block, maxRows);
    } catch (const EOraError &e) {
        // After a failed fetch the cursor is not asked again; the rows read so far remain.
        SetFetchedAll(true);
        throw Prepared(e);
    }
    if (n <= 0)
        return false;
    NumbersToText(*block);
    AddBlock(std::move(block));
    return true;
}

void TOraQuery::Execute()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    if (IsQuery() || SQLType() == StatementKind::Unknown) {
        // A statement that yields rows opens; an unknown one is tried as a query first.
        if (IsQuery()) {
            if (Active())
                Close();
            // Open takes over the whole run, including parameters, retry and signals.
            Open();
            return;
        }
    }
    m_session->CheckIdle();
    if (Active())
        Close();
    // Cleared just before the run, so an error read afterwards belongs to this execution.
    m_lastError.reset();
    for (int attempt = 0;; ++attempt) {
        m_offsetMapped = false;
        try {
            EnsurePrepared();
            // Executed, not opened: the REF CURSOR stays in its parameter for the caller.
            if (auto *cq = dynamic_cast<CursorQuery *>(m_stmt.get()))
                m_stmt = cq->TakeBlock();
            m_workerBinds = Params().ToBinds();
            if (m_nonBlocking) {
                // The rest, from the affected rows to the commit, is then done by
                // TakeWorkerResult.
                StartWorker(false);
                return;
            }
            m_stmt->execute(m_workerBinds);
            m_rowsAffected = m_stmt->rowsAffected();
            m_warning = m_stmt->warningCode();
            // The out values must be back in the parameters before AfterExecute, whose handlers
            // may read them.
            m_params.FromBinds(m_workerBinds);
            m_session->NoteStatement(m_stmt->kind());
            // Nobody fetches rows on this path, so the cursor is released at once.
            if (m_stmt->kind() == StatementKind::Select)
                m_stmt->close();
            // Commits just when the query and the session both ask for it and the statement
            // changed data; other kinds leave the transaction alone.
            if (m_autoCommit && m_session->AutoCommit() && IsDmlKind(m_stmt->kind()))
                m_session->Connection()->commit();
            emit AfterExecute(true);
            return;
        } catch (const EOraError &e) {
            EOraError m = Prepared(e);
            // A failed Prepare has mapped the offset to the text as written already.
            if (e.ErrorOffset() >= 0 && !m_offsetMapped)
                m.SetErrorOffset(m_expansion.toOriginal(e.ErrorOffset()));
            m_offsetMapped = false;
            m_errorOffset = m.ErrorOffset();
            m_lastError = m;
            if (attempt == 0 && m_session->HandleError(m, TConnLostCause::Execute))
                continue;
            m_lastError = m;
            emit AfterExecute(false);
            throw m;
        }
    }
}

// Counts on the server with a second statement, so the open cursor keeps its position. The binds
// are a copy of the current parameters, and their values are not written back.
qint64 TOraQuery::ServerRecordCount()
{
    if (!m_session)
        return RecordCount();
    m_session->CheckIdle();
    auto st = m_session->Connection()->createStatement();
    // Sorting has no effect on a count and would cost time. The line breaks around the text matter
    // too: a trailing -- comment would otherwise swallow the closing parenthesis.
    const QString base = oda::SetOrderBy(FinalSQL(), QString());
    st->prepare(QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(base));
    std::vector<BindParam> binds = Params().ToBinds();
    st->execute(binds);
    RowBlock b;
    b.columnCount = 1;
    if (st->fetch(b, 1) < 1)
        return 0;
    return b.at(0, 0).toLongLong();
}

// Gives the number of rows the whole result has, or the fetched ones where that is not wanted or
// cannot be asked. The server is asked once per open, and later changes made here are added.
qint64 TOraQuery::TotalRecordCount()
{
    const int fetched = RecordCount();
    if (!Active() || FetchedAll() || !m_queryRecCount || (Filtered() && !Filter().trimmed().isEmpty()))
        return fetched;
    if (m_serverCount == -2) {
        // Never while a statement of the session runs: a background one would be broken for it.
        if (Executing() || !m_session || m_session->Executing())
            return fetched;
        try {
            m_serverCount = ServerRecordCount();
        } catch (const std::exception &) {
            m_serverCount = -1; // the count is a nicety; the rows still come
        }
    }
    if (m_serverCount < 0)
        return fetched;
    // With 100 rows counted, one inserted and two deleted here the answer is 99. It does not fall
    // below the fetched rows, which may outgrow an older count.
    return std::max<qint64>(m_serverCount + m_countDelta, fetched);
}

// ---------------------------------------------------------------- non-blocking

// A fetch-only run goes on from a statement already executed; any other starts from nothing.
void TOraQuery::ResetWorkerState(bool fetchOnly)
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue.clear();
        m_workerError.reset();
        m_workerReachedEnd = false;
        m_workerExecuted = fetchOnly;
        m_drainPosted = false;
        m_workerStmt.reset();
        m_workerColumns.reset();
    }
    // Reset before the thread starts: a cancel left from an earlier run would stop the new one at
    // its first test.
    m_cancel = false;
    m_workerFinished = false;
    m_workerFetchOnly = fetchOnly;
}

void TOraQuery::StartWorker(bool fetchOnly)
{
    m_session->BeginExecution(this, m_background ? std::function<void()>([this] { GiveWay(); }) : std::function<void()>());
    ResetWorkerState(fetchOnly);
    // The worker uses the statement through a plain pointer, so m_stmt must stay in place until
    // the thread has been joined.
    IStatement *stmt = m_stmt.get();
    const int columns = ColumnCount();
    const int chunk = std::max(FetchSize(), 1);
    // Fetching everything belongs to the run that executes; a later fetch-only run brings one
    // chunk.
    const bool all = m_fetchAll && !fetchOnly;
    const bool query = stmt->kind() == StatementKind::Select;
    m_worker = std::make_unique<OraWorker>([this, stmt, columns, chunk, all, query, fetchOnly] {
        try {
            if (!fetchOnly) {
                // A break that came before the run began stops it here.
                if (m_cancel.load())
                    throw EOraError(1013, EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
                // The worker alone touches m_workerBinds now; the GUI thread reads the out values
                // after joining it.
                stmt->execute(m_workerBinds);
                QMutexLocker lock(&m_queueMutex);
                m_workerExecuted = true;
            }
            if (query)
                WorkerFetch(stmt, columns, chunk, all);
        } catch (const EOraError &e) {
            QMutexLocker lock(&m_queueMutex);
            m_workerError = e;
        } catch (const std::exception &e) {
            QMutexLocker lock(&m_queueMutex);
            m_workerError = EOraError(0, QString::fromUtf8(e.what()));
        }
        m_workerFinished = true;
    });
    connect(m_worker.get(), &QThread::finished, this, &TOraQuery::WorkerDone, Qt::QueuedConnection);
    // Set before the thread has executed anything. That is harmless to InternalFetch, which waits
    // for the worker before it looks at the flag.
    m_executed = query;
    m_worker->start();
}

// On the worker: fetches up to chunk rows (all with all), handing each block to the GUI thread.
void TOraQuery::WorkerFetch(IStatement *stmt, int columns, int chunk, bool all)
{
    int fetched = 0;
    for (;;) {
        // A break that came between driver calls stops the run here.
        if (m_cancel.load())
            throw EOraError(1013, EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
        // A chunk of 2500 is fetched as 1000, 1000 and 500, after which want is 0 and the loop
        // ends with the cursor open. When everything is wanted the loop goes on to the last row.
        const int want = all ? std::max(chunk, 1000) : std::min(chunk - fetched, 1000);
        if (want <= 0)
            break;
        auto block = std::make_unique<RowBlock>();
        block->columnCount = columns;
        const int n = stmt->fetch(*block, want);
        if (n <= 0) {
            // Just an empty fetch proves the end. Stopping at a full chunk leaves the flag off, so
            // more rows can be asked for later.
            QMutexLocker lock(&m_queueMutex);
            m_workerReachedEnd = true;
            break;
        }
        fetched += n;
        bool post = false;
        {
            QMutexLocker lock(&m_queueMutex);
            m_queue.push_back(std::move(block));
            // One queued call drains whatever has gathered, so a new one is posted just when none
            // is waiting. Fast fetching thus does not flood the event loop.
            post = !m_drainPosted;
            m_drainPosted = true;
        }
        if (post)
            QMetaObject::invokeMethod(this, [this] { DrainQueue(); }, Qt::QueuedConnection);
    }
}

// Returns true when rows are coming, false when there is nothing more to ask for. The row count
// given is ignored; the worker goes by FetchSize.
bool TOraQuery::InternalFetchAsync(int maxRows)
{
    Q_UNUSED(maxRows);
    if (!m_nonBlocking || FetchedAll() || !m_stmt || !m_executed || !m_session || !m_session->Connection())
        return false;
    if (m_worker)
        return true; // rows are on their way
    StartWorker(true);
    return true;
}

void TOraQuery::WaitForWorker()
{
    // Joins the thread but leaves its result to WorkerDone or WaitForExecution.
    if (m_worker)
        m_worker->wait();
}

void TOraQuery::DrainQueue()
{
    std::deque<std::unique_ptr<RowBlock>> blocks;
    {
        QMutexLocker lock(&m_queueMutex);
        // Cleared under the lock that also guards the queue, so a block added after the swap posts
        // a new call and is not left lying.
        m_drainPosted = false;
        // Rows of a background open wait until its columns are taken in at its end.
        if (m_columnsPending)
            return;
        blocks.swap(m_queue);
    }
    // Rows that arrive for a query closed meanwhile are dropped.
    if (blocks.empty() || !Active())
        return;
    const int before = RecordCount();
    for (auto &b : blocks) {
        // Converted here and not on the worker, because the list of text columns belongs to the
        // GUI thread. The lock is released by now, so the worker can go on queueing.
        NumbersToText(*b);
        AddBlock(std::move(b));
    }
    NotifyRowsAdded(before);
}

void TOraQuery::WorkerDone()
{
    if (!m_worker)
        return; // already taken in by WaitForExecution
    m_worker->wait();
    TakeWorkerResult();
}

void TOraQuery::WaitForExecution()
{
    if (!m_worker)
        return;
    m_worker->wait();
    TakeWorkerResult();
}

void TOraQuery::TakeWorkerResult()
{
    if (!m_worker)
        return;
    // Callers have joined the thread already. Clearing the pointer first makes a nested call
    // return at once, and ending the execution before the signals lets their handlers find the
    // session free of this run.
    m_worker.reset();
    if (m_session)
        m_session->EndExecution(this);
    if (m_columnsPending) {
        m_columnsPending = false;
        std::optional<std::vector<ColumnDesc>> columns;
        {
            QMutexLocker lock(&m_queueMutex);
            // The statement changes hands after the thread has ended, so the two threads do not
            // use it at once.
            if (m_workerStmt)
                m_stmt = std::move(m_workerStmt);
            columns = std::move(m_workerColumns);
            m_workerColumns.reset();
            m_executed = m_workerExecuted;
        }
        // Fields must exist before the drain below, since the queued rows are laid out by these
        // columns.
        if (columns)
            ApplyColumns(std::move(*columns));
        if (!m_stmt || !columns) {
            // Failed before its columns were known: the error is the run's answer.
            EOraError m = m_workerError ? Prepared(*m_workerError) : EOraError(0, QStringLiteral("The lookup failed"));
            m_workerError.reset();
            {
                QMutexLocker lock(&m_queueMutex);
                m_queue.clear();
            }
            if (m.ErrorOffset() >= 0)
                m.SetErrorOffset(m_expansion.toOriginal(m.ErrorOffset()));
            m_errorOffset = m.ErrorOffset();
            m_lastError = m;
            m_executed = false;
            SetFetchedAll(true);
            if (m_session)
                m_session->HandleError(m, TConnLostCause::Open);
            EmitAfterExecute(false);
            return;
        }
    }
    // The queued drain may not have run yet, or was held back for the columns; the last rows must
    // be in before the end is marked.
    DrainQueue();
    std::optional<EOraError> error;
    bool reachedEnd = false;
    {
        QMutexLocker lock(&m_queueMutex);
        error = m_workerError;
        reachedEnd = m_workerReachedEnd;
        m_workerError.reset();
    }
    // Copied and cleared now, because handlers called below may start another run that sets it.
    const bool fetchOnly = m_workerFetchOnly;
    m_workerFetchOnly = false;
    if (!m_stmt)
        return;
    const StatementKind kind = m_stmt->kind();
    if (error && m_executed) {
        // The cursor is finished: a driver statement left open would keep the break pending.
        try {
            m_stmt->close();
        } catch (const EOraError &) {
        }
        m_executed = false;
    }
    // A fetch-only run reports through AfterFetch and leaves parameters, affected rows and commit
    // alone: those were settled when the statement was executed.
    if (fetchOnly) {
        if (error) {
            SetFetchedAll(true);
            EOraError m = Prepared(*error);
            m_lastError = m;
            if (m_session)
                m_session->HandleError(m, TConnLostCause::Refresh);
            m_lastError = m;
            EmitAfterFetch(false);
        } else {
            if (reachedEnd)
                SetFetchedAll(true);
            EmitAfterFetch(true);
        }
        return;
    }
    if (error) {
        // A break or a failure ends the cursor; the rows fetched so far stay.
        SetFetchedAll(true);
        // No caller is left to throw to, so the error is kept in m_lastError and announced by the
        // signal. Unlike on the blocking way, the run is not repeated here.
        EOraError m = Prepared(*error);
        if (m.ErrorOffset() >= 0)
            m.SetErrorOffset(m_expansion.toOriginal(m.ErrorOffset()));
        m_errorOffset = m.ErrorOffset();
        m_lastError = m;
        if (m_session)
            m_session->HandleError(m, kind == StatementKind::Select ? TConnLostCause::Open : TConnLostCause::Execute);
        EmitAfterExecute(false);
        return;
    }
    if (reachedEnd)
        SetFetchedAll(true);
    m_rowsAffected = m_stmt->rowsAffected();
    m_warning = m_stmt->warningCode();
    // Read back before the signal; the worker wrote the out values by the same positions.
    m_params.FromBinds(m_workerBinds);
    if (m_session && kind != StatementKind::Select) {
        m_session->NoteStatement(kind);
        if (m_autoCommit && m_session->AutoCommit() && IsDmlKind(kind) && m_session->Connection())
            m_session->Connection()->commit();
    }
    EmitAfterExecute(true);
}

// Called when another statement needs the connection. It returns after the worker has ended and
// its result is settled, so the caller can use the connection at once.
void TOraQuery::GiveWay()
{
    if (!m_worker)
        return;
    // The flag stops the run between driver calls, the break during one; neither covers both cases
    // alone.
    m_cancel = true;
    // The break is sent again while the worker runs: the driver drops one that falls between two
    // of its calls. Only a driver call in progress delays the end.
    for (;;) {
        if (m_session && m_session->Connection())
            m_session->Connection()->breakExecution();
        if (m_worker->wait(QDeadlineTimer(20)))
            break;
    }
    // The cursor is closed now, before the other statement uses the connection; who waits for
    // this run learns of its end through the event loop, not inside the other statement's start.
    m_queueSignals = true;
    TakeWorkerResult();
    m_queueSignals = false;
}

void TOraQuery::EmitAfterExecute(bool success)
{
    // Bound to this object as context, a queued call is discarded by Qt when the object is
    // destroyed before it runs.
    if (m_queueSignals)
        QMetaObject::invokeMethod(this, [this, success] { emit AfterExecute(success); }, Qt::QueuedConnection);
    else
        emit AfterExecute(success);
}

void TOraQuery::EmitAfterFetch(bool success)
{
    if (m_queueSignals)
        QMetaObject::invokeMethod(this, [this, success] { emit AfterFetch(success); }, Qt::QueuedConnection);
    else
        emit AfterFetch(success);
}

void TOraQuery::BreakExec()
{
    if (!m_worker)
        return;
    // Set before the break is sent, so a worker that is between two driver calls still stops at
    // its next test. This returns without waiting; callers that need the end join the thread.
    m_cancel = true;
    m_worker->Break([this] {
        if (m_session && m_session->Connection())
            m_session->Connection()->breakExecution();
    });
}

// ---------------------------------------------------------------- master/detail

void TOraQuery::MasterChanged()
{
    TOraDataSet *master = MasterSource();
    if (!master)
        return;
    const QStringList masterNames = MasterFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList detailNames = DetailFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TOraParams &ps = Params();
    if (!masterNames.isEmpty()) {
        for (int i = 0; i < masterNames.size(); ++i) {
            // Master and detail names pair by position, and a missing detail name falls back to
            // the master's. With DEPTNO;LOC and P_DEPT, DEPTNO fills :P_DEPT and LOC fills :LOC.
            const QString pname = i < detailNames.size() ? detailNames[i] : masterNames[i];
            if (TOraParam *p = ps.FindParam(pname.trimmed()))
                p->SetValue(master->Active() ? master->FieldByName(masterNames[i].trimmed())->Value() : QVariant());
        }
    } else {
        // Without master fields, parameters take the values of master fields with the same name.
        // Parameters that match none keep what they had.
        for (int i = 0; i < ps.Count(); ++i)
            if (TOraField *f = master->FindField(ps.Items(i)->Name()))
                ps.Items(i)->SetValue(master->Active() ? f->Value() : QVariant());
    }
    // Reopened because the parameter values are sent at execution. With a closed master the values
    // are null and the detail stays closed.
    Close();
    if (master->Active())
        Open();
}

// ---------------------------------------------------------------- updating

bool TOraQuery::CanModify() const
{
    return TOraDataSet::CanModify() && m_session && ColumnCount() > 0;
}

// The table set by the caller comes first, otherwise the first one of the FROM clause is updated.
// A database link is appended to the name after @, so users of the name alone must cut it off.
void TOraQuery::TableName(QString &owner, QString &name) const
{
    owner.clear();
    name.clear();
    QString link;
    if (!m_updatingTable.trimmed().isEmpty()) {
        if (!SplitObjectName(m_updatingTable.trimmed(), owner, name, link))
            throw EOraError(0, QStringLiteral("Invalid updating table name: %1").arg(m_updatingTable));
    } else {
        // The prepared text is preferred, as it is the one the rows came from; a query not
        // prepared yet is judged by its current text.
        const auto tables = ParseFromClauseTables(m_expansion.text.isEmpty() ? FinalSQL() : m_expansion.text, 1);
        if (tables.empty())
            throw EOraError(0, QStringLiteral("Cannot determine the table to update"));
        owner = tables.front().owner;
        name = tables.front().name;
        link = tables.front().dbLink;
    }
    if (!link.isEmpty())
        name += QLatin1Char('@') + link; // kept apart by QuotedTable
}

QString TOraQuery::QuotedTable() const
{
    QString owner, name;
    TableName(owner, name);
    QString link;
    const int at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        link = name.mid(at + 1);
        name = name.left(at);
    }
    QString t = owner.isEmpty() ? QuoteName(name) : QuoteName(owner) + QLatin1Char('.') + QuoteName(name);
    if (!link.isEmpty()) {
        // Owner, table and the parts of the link are quoted one by one. Quoting SALES.WORLD as a
        // whole would make the dot part of a name.
        QStringList parts;
        for (const QString &p : link.split(QLatin1Char('.')))
            parts << QuoteName(p);
        t += QLatin1Char('@') + parts.join(QLatin1Char('.'));
    }
    return t;
}

// Gives column positions, not field indexes. The statement builders share this list, so a column
// left out here is neither inserted nor updated.
std::vector<int> TOraQuery::WritableColumns() const
{
    QString owner, name;
    TableName(owner, name);
    std::vector<int> cols;
    for (int c = 0; c < ColumnCount(); ++c) {
        const TOraField *f = nullptr;
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i)->Column() == c)
                f = Fields(i);
        if (!f || IsPseudoColumn(*f) || f->DataType() == TFieldType::Object || f->DataType() == TFieldType::Cursor)
            continue;
        // In a join the columns of the other tables are skipped. A column of unknown origin is
        // taken as belonging to the updated table.
        if (!f->OriginTable().isEmpty() && f->OriginTable() != name.section(QLatin1Char('@'), 0, 0))
            continue;
        if (f->ReadOnly())
            continue;
        cols.push_back(c);
    }
    return cols;
}

bool TOraQuery::ColumnComparable(int column) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TOraField *f = Fields(i);
        // Oracle does not compare LOB, XML and object values with a plain =, so such columns
        // cannot help to identify a row.
        if (f->Column() == column)
            return !f->IsBlobClass() && f->DataType() != TFieldType::Xml && f->DataType() != TFieldType::Object
                && !IsPseudoColumn(*f);
    }
    return false;
}

ParamType TOraQuery::ParamTypeFor(const TOraField &f)
{
    switch (f.DataType()) {
    case TFieldType::Integer: case TFieldType::LargeInt: return ParamType::Integer;
    case TFieldType::Float: case TFieldType::Number: return ParamType::Float;
    case TFieldType::DateTime: return ParamType::DateTime;
    case TFieldType::Timestamp: return ParamType::Timestamp;
    case TFieldType::WideString: case TFieldType::FixedWideChar: return ParamType::WideString;
    case TFieldType::OraClob: case TFieldType::Memo: case TFieldType::WideMemo: return ParamType::Clob;
    case TFieldType::OraBlob: case TFieldType::Blob: return ParamType::Blob;
    case TFieldType::VarBytes: return ParamType::Raw;
    case TFieldType::Xml: return ParamType::Xml;
    // Kinds not named above are bound as text, ROWID values among them.
    default: return ParamType::String;
    }
}

static const TOraField *FieldOfColumn(const TOraDataSet *ds, int column)
{
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i)->Column() == column)
            return ds->Fields(i);
    return nullptr;
}

// Builds the condition that finds the record as it was read, so it compares old values and not
// edited ones. The binds are appended to dml: in an UPDATE it must run after the SET binds are
// added and before AddReturning.
QString TOraQuery::WhereClause(Dml &dml)
{
    QStringList keys = m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &k : keys)
        k = k.trimmed();
    QStringList conds;
    auto addCond = [&](const QString &expr, const QVariant &old, const TOraField *f) {
        // In SQL a comparison with NULL is not true, so a null value needs IS NULL and takes no
        // bind.
        if (old.isNull() || !old.isValid()) {
            conds << expr + QLatin1String(" IS NULL");
            return;
        }
        BindParam b;
        // Numbered by the total of binds, so names stay unique: after N1 and N2 of a SET list the
        // first key is O3.
        b.name = QStringLiteral("O%1").arg(dml.binds.size() + 1);
        b.type = f ? ParamTypeFor(*f) : ParamType::String;
        b.value = TOraField::ReadLob(old, true);
        conds << expr + QLatin1String(" = :") + b.name;
        dml.binds.push_back(std::move(b));
    };
    if (keys.size() == 1 && keys.front().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
        const TOraField *rf = FindField(QStringLiteral("ROWID"));
        if (!rf)
            throw EOraError(0, QStringLiteral("Key field ROWID is not in the result"));
        addCond(QStringLiteral("ROWID"), OldValue(rf->Column()), rf);
    } else if (!keys.isEmpty()) {
        for (const QString &k : keys) {
            const TOraField *f = FindField(k);
            if (!f)
                throw EOraError(0, QStringLiteral("Key field '%1' is not in the result").arg(k));
            addCond(QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn()), OldValue(f->Column()), f);
        }
    } else {
        // No key: every comparable column of the table identifies the row.
        for (int c : WritableColumns()) {
            if (!ColumnComparable(c))
                continue;
            const TOraField *f = FieldOfColumn(this, c);
            addCond(QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn()), OldValue(c), f);
        }
        if (conds.isEmpty())
            throw EOraError(0, QStringLiteral("No columns identify the record"));
    }
    return QLatin1String("WHERE ") + conds.join(QLatin1String(" AND "));
}

// Asks the server to send back values it set itself, such as those from defaults or triggers. A
// ROWID column is requested whatever m_dmlRefresh says; the others need that option. Must be
// called last, because RunDml expects these binds at the end.
void TOraQuery::AddReturning(Dml &dml)
{
    QStringList cols, binds;
    const auto writable = WritableColumns();
    QString owner, table;
    TableName(owner, table);
    for (int c = 0; c < ColumnCount(); ++c) {
        const TOraField *f = FieldOfColumn(this, c);
        if (!f || f->IsBlobClass() || f->DataType() == TFieldType::Object || f->DataType() == TFieldType::Xml)
            continue;
        QString expr;
        if (f->IsRowId())
            expr = QStringLiteral("ROWID");
        else if (!m_dmlRefresh || IsPseudoColumn(*f))
            continue;
        else if (f->OriginTable() == table || std::find(writable.begin(), writable.end(), c) != writable.end())
            expr = QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn());
        else
            continue;
        // The bind and its column number are added together, so both lists stay in step; RunDml
        // pairs them by position.
        BindParam b;
        b.name = QStringLiteral("R%1").arg(dml.returnColumns.size() + 1);
        b.direction = ParamDirection::Out;
        b.type = f->IsRowId() ? ParamType::String : ParamTypeFor(*f);
        // The buffer must hold what the server returns, which can be longer than the value that
        // was sent.
        b.size = std::max(f->Size(), 4000);
        cols << expr;
        binds << QLatin1Char(':') + b.name;
        dml.binds.push_back(std::move(b));
        dml.returnColumns.push_back(c);
    }
    if (!cols.isEmpty())
        dml.sql += QLatin1String("\nRETURNING ") + cols.join(QLatin1String(", ")) + QLatin1String(" INTO ") + binds.join(QLatin1String(", "));
}

TOraQuery::Dml TOraQuery::BuildInsert()
{
    Dml d;
    QStringList cols, vals;
    const auto writable = WritableColumns();
    for (int c : writable) {
        // A field left empty is omitted, while one the user cleared on purpose counts as modified
        // and is sent as NULL, overriding the default.
        const QVariant v = CurrentValue(c);
        if ((v.isNull() || !v.isValid()) && !ColumnModified(c))
            continue; // the column's default applies
        const TOraField *f = FieldOfColumn(this, c);
        BindParam b;
        b.name = QStringLiteral("N%1").arg(d.binds.size() + 1);
        b.type = ParamTypeFor(*f);
        b.value = TOraField::ReadLob(v, b.type != ParamType::Blob);
        cols << QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn());
        vals << QLatin1Char(':') + b.name;
        d.binds.push_back(std::move(b));
    }
    if (cols.isEmpty() && !writable.empty()) {
        // Nothing was set: insert NULL into the first column so that defaults fill the rest.
        const TOraField *f = FieldOfColumn(this, writable.front());
        cols << QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn());
        vals << QStringLiteral("NULL");
    }
    if (cols.isEmpty())
        throw EOraError(0, QStringLiteral("No columns to insert"));
    // The column list and the value list were filled in step, so the entries match by position.
    d.sql = QStringLiteral("INSERT INTO %1\n  (%2)\nVALUES\n  (%3)").arg(QuotedTable(), cols.join(QLatin1String(", ")), vals.join(QLatin1String(", ")));
    AddReturning(d);
    return d;
}

// Sends just the modified columns. When none of them is writable the result has an empty text,
// which InternalPost takes as nothing to do.
TOraQuery::Dml TOraQuery::BuildUpdate()
{
    Dml d;
    QStringList sets;
    for (int c : WritableColumns()) {
        if (!ColumnModified(c))
            continue;
        const TOraField *f = FieldOfColumn(this, c);
        BindParam b;
        b.name = QStringLiteral("N%1").arg(d.binds.size() + 1);
        b.type = ParamTypeFor(*f);
        b.value = TOraField::ReadLob(CurrentValue(c), b.type != ParamType::Blob);
        sets << QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn()) + QLatin1String(" = :") + b.name;
        d.binds.push_back(std::move(b));
    }
    if (sets.isEmpty())
        return d;
    // Called after the SET list, so that its binds follow in the order of the text.
    const QString where = WhereClause(d);
    d.sql = QStringLiteral("UPDATE %1\nSET %2\n%3").arg(QuotedTable(), sets.join(QLatin1String(",\n    ")), where);
    AddReturning(d);
    return d;
}

// The returned binds hold the old key values alone; nothing is read back from a deleted row.
TOraQuery::Dml TOraQuery::BuildDelete()
{
    Dml d;
    const QString where = WhereClause(d);
    d.sql = QStringLiteral("DELETE FROM %1\n%2").arg(QuotedTable(), where);
    return d;
}

TOraQuery::Dml TOraQuery::BuildCustom(const QStringList &text, StatementKind kind)
{
    Q_UNUSED(kind);
    Dml d;
    d.sql = text.join(QLatin1Char('\n'));
    // Binds after RETURNING ... INTO receive values; the others send new or old values.
    const auto tk = Tokenize(d.sql, TokenizerOptions{false, false});
    // The INTO of INSERT INTO stands before RETURNING and is therefore passed over: the position
    // is taken just after that word was seen.
    int intoPos = -1;
    bool returning = false;
    for (const Token &t : tk) {
        if (t.kind != TokenKind::Identifier)
            continue;
        const QStringView w = TokenText(d.sql, t);
        if (w.compare(QLatin1String("RETURNING"), Qt::CaseInsensitive) == 0 || w.compare(QLatin1String("RETURN"), Qt::CaseInsensitive) == 0)
            returning = true;
        else if (returning && w.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
            intoPos = t.pos;
    }
    QStringList seen;
    for (const SqlBindRef &ref : ScanBinds(d.sql)) {
        const QString raw = ref.quoted ? ref.written.mid(1, ref.written.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""))
                                       : ref.written;
        // A name used twice in the text is sent as one bind, at its first place.
        if (seen.contains(OnlyUnquoted(raw)))
            continue;
        seen << OnlyUnquoted(raw);
        BindParam b;
        b.name = raw;
        const TOraField *f = FindField(raw);
        bool old = false;
        // A field with the full name wins. Otherwise OLD_DEPTNO means the value of DEPTNO before
        // the edit.
        if (!f && raw.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            f = FindField(raw.mid(4));
            old = f != nullptr;
        }
        // Bind and column are recorded together, in the order of the text, as RunDml reads them
        // back from the end of the list.
        if (intoPos >= 0 && ref.pos > intoPos && f) {
            b.direction = ParamDirection::Out;
            b.type = f->IsRowId() ? ParamType::String : ParamTypeFor(*f);
            b.size = std::max(f->Size(), 4000);
            d.binds.push_back(std::move(b));
            d.returnColumns.push_back(f->Column());
            continue;
        }
        if (f) {
            b.type = ParamTypeFor(*f);
            b.value = TOraField::ReadLob(old ? OldValue(f->Column()) : CurrentValue(f->Column()), b.type != ParamType::Blob);
        } else if (const TOraParam *p = m_params.FindParam(raw)) {
            b.type = p->DataType();
            b.value = p->Value();
        }
        // A name that is neither a field nor a parameter is bound without a value.
        d.binds.push_back(std::move(b));
    }
    return d;
}

QString TOraQuery::GenerateInsertSQL() { return BuildInsert().sql; }
QString TOraQuery::GenerateUpdateSQL() { return BuildUpdate().sql; }
QString TOraQuery::GenerateDeleteSQL() { return BuildDelete().sql; }

// Gives the text for display or for SQLLock; the bind values gathered on the way are not returned.
// NOWAIT makes the server report an error at once when another session holds the row.
QString TOraQuery::GenerateLockSQL()
{
    Dml d;
    const QString where = WhereClause(d);
    return QStringLiteral("SELECT * FROM %1\n%2\nFOR UPDATE NOWAIT").arg(QuotedTable(), where);
}

// Selects one expression per column of the result, in the same order, because RefreshRecord stores
// the values by position.
TOraQuery::Dml TOraQuery::BuildRefresh()
{
    Dml d;
    QStringList cols;
    const auto writable = WritableColumns();
    for (int c = 0; c < ColumnCount(); ++c) {
        const TOraField *f = FieldOfColumn(this, c);
        if (f->IsRowId())
            cols << QStringLiteral("ROWID");
        else if (!f->OriginColumn().isEmpty() || std::find(writable.begin(), writable.end(), c) != writable.end())
            cols << QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn());
        else
            cols << QStringLiteral("NULL"); // an expression: its old value is kept
    }
    const QString where = WhereClause(d);
    d.sql = QStringLiteral("SELECT %1 FROM %2\n%3").arg(cols.join(QLatin1String(", ")), QuotedTable(), where);
    return d;
}

QString TOraQuery::GenerateRefreshSQL() { return BuildRefresh().sql; }

void TOraQuery::RunDml(Dml &dml, bool checkRows, StatementKind kind)
{
    // The handler gets the binds themselves and may change values before they are sent. It must
    // not change their number, as the returned values are found by counting from the end.
    if (OnBeforeUpdateExecute)
        OnBeforeUpdateExecute(kind, dml.binds);
    auto st = m_session->Connection()->createStatement();
    try {
        st->prepare(dml.sql);
        st->execute(dml.binds);
    } catch (const EOraError &e) {
        EOraError m = e;
        m_session->HandleError(m, TConnLostCause::Apply);
        m_lastError = m;
        throw m;
    }
    // Noted before the row check: the statement has run on the server even when it matched no row.
    m_session->NoteStatement(kind);
    if (OnAfterUpdateExecute)
        OnAfterUpdateExecute(kind, st->rowsAffected());
    // No match means the record was changed or removed since it was read. Inserts are not checked.
    if (checkRows && st->rowsAffected() == 0)
        throw EOraError(0, kUpdateFailed);
    // Returned values go into the record (RETURNING binds come last).
    const size_t firstOut = dml.binds.size() - dml.returnColumns.size();
    for (size_t i = 0; i < dml.returnColumns.size(); ++i)
        SetBufferValueFromServer(dml.returnColumns[i], dml.binds[firstOut + i].value);
}

// Finds the row by its old values and locks it before it is changed. A missing row ends the post
// or the delete with an error. The lock lasts until the transaction ends; closing the cursor does
// not release it.
void TOraQuery::LockAndCheck()
{
    Dml d;
    const QString where = WhereClause(d);
    QStringList cols;
    std::vector<int> columns;
    const auto writable = WritableColumns();
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!ColumnComparable(c))
            continue;
        const TOraField *f = FieldOfColumn(this, c);
        if (std::find(writable.begin(), writable.end(), c) != writable.end()) {
            cols << QuoteName(f->OriginColumn().isEmpty() ? f->FieldName() : f->OriginColumn());
            columns.push_back(c);
        }
    }
    // With no column to compare, the constant 1 still lets the row be locked.
    d.sql = SQLLock.isEmpty() ? QStringLiteral("SELECT %1 FROM %2\n%3\nFOR UPDATE NOWAIT")
                                    .arg(cols.isEmpty() ? QStringLiteral("1") : cols.join(QLatin1String(", ")), QuotedTable(), where)
                              : SQLLock.join(QLatin1Char('\n'));
    if (!SQLLock.isEmpty()) {
        Dml custom = BuildCustom(SQLLock, StatementKind::Select);
        // Custom text brings its own binds, and since its columns need not match the fields, the
        // comparison below is left out by emptying the list.
        d.binds = custom.binds;
        columns.clear();
    }
    auto st = m_session->Connection()->createStatement();
    st->prepare(d.sql);
    st->execute(d.binds);
    RowBlock row;
    row.columnCount = int(st->describe().size());
    if (st->fetch(row, 1) < 1) {
        st->close();
        throw EOraError(0, QStringLiteral("Record was deleted by another user"));
    }
    st->close();
    // Locking alone is enough when the check is off; the fetched values are then ignored.
    if (!m_checkMode)
        return;
    for (size_t i = 0; i < columns.size() && int(i) < row.columnCount; ++i) {
        const TOraField *f = FieldOfColumn(this, columns[i]);
        // Compared as formatted text, because the fresh value may have another variant type than
        // the stored one, for example a number against the text that NumbersToText made of it.
        if (f->FormatValue(row.at(0, int(i)), false) != f->FormatValue(OldValue(columns[i]), false))
            throw EOraError(0, QStringLiteral("Record was changed by another user"));
    }
}

// Writes the record to the server. An exception from a step leaves the commit at the end
// unreached.
void TOraQuery::InternalPost(bool inserting)
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    if (inserting) {
        Dml d = SQLInsert.isEmpty() ? BuildInsert() : BuildCustom(SQLInsert, StatementKind::Insert);
        RunDml(d, false, StatementKind::Insert);
    } else {
        // An unchanged record costs no statement and takes no lock.
        if (!Modified())
            return;
        if (m_checkMode || m_lockMode != TLockMode::None)
            LockAndCheck();
        Dml d = SQLUpdate.isEmpty() ? BuildUpdate() : BuildCustom(SQLUpdate, StatementKind::Update);
        if (d.sql.isEmpty())
            return;
        RunDml(d, true, StatementKind::Update);
    }
    if (m_autoCommit)
        m_session->Connection()->commit();
}

void TOraQuery::InternalDelete()
{
    if (!m_session)
        throw EOraError(0, QStringLiteral("No session is assigned"));
    m_session->CheckIdle();
    // The row is locked before the DELETE, so a change by another user is noticed first.
    if (m_checkMode || m_lockMode != TLockMode::None)
        LockAndCheck();
    Dml d = SQLDelete.isEmpty() ? BuildDelete() : BuildCustom(SQLDelete, StatementKind::Delete);
    RunDml(d, true, StatementKind::Delete);
    if (m_autoCommit)
        m_session->Connection()->commit();
}

void TOraQuery::RefreshRecord()
{
    // Reads the current record again, in browse state alone, so values being edited are not
    // overwritten.
    if (!Active() || RecordCount() == 0 || State() != TDataSetState::Browse)
        return;
    m_session->CheckIdle();
    Dml d = SQLRefresh.isEmpty() ? BuildRefresh() : BuildCustom(SQLRefresh, StatementKind::Select);
    auto st = m_session->Connection()->createStatement();
    st->prepare(d.sql);
    st->execute(d.binds);
    RowBlock row;
    row.columnCount = int(st->describe().size());
    // No row means the record can no longer be found by its old values; the stored one is left
    // untouched.
    if (st->fetch(row, 1) < 1)
        throw EOraError(0, QStringLiteral("Refresh failed. Found 0 records"));
    st->close();
    std::vector<QVariant> values(static_cast<size_t>(ColumnCount()));
    // A custom statement may select fewer columns than the query has; the columns beyond its last
    // one keep their old values.
    for (int c = 0; c < ColumnCount(); ++c)
        values[size_t(c)] = c < row.columnCount ? row.at(0, c) : OldValue(c);
    StoreCurrentRow(values);
}

} // namespace oda
