/*
 * Serves the rows, cells and edits of a data set to a grid, and turns the data set's events into
 * the grid's row signals. A read goes from a grid row through recordOf to a record, then through
 * rawValue to the value or text of a cell. Edits go to the data set, and the row signals follow
 * from its events. Two numbers tie this together: m_announced, the row count listeners were told,
 * and m_insertRow, the extra row that exists only while inserting. Both change before the matching
 * signal goes out, because listeners may read rows back from inside it.
 */
#include "platform/grid/OdaGridSource.h"

#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"

namespace vgrid {

namespace {

using oda::TFieldType;

// The position passed in is the field's column in the statement, not its current place among the
// data set's fields, so a moved field keeps the same description.
void describe(const oda::TOraField &f, int position, GridField &g)
{
    g.name = f.FieldName();
    g.caption = f.DisplayLabel();
    g.size = f.Size();
    g.displayWidth = f.DisplayWidth();
    g.precision = f.Precision();
    g.scale = f.Scale();
    // A tag below 4096 gets the column folded in: tag 5 at column 3 becomes 5 + 3 * 4096 = 12293.
    // A tag of 4096 or more goes through unchanged.
    g.tag = f.Tag() < 4096 ? f.Tag() + position * 4096 : f.Tag();
    g.readOnly = f.ReadOnly();
    g.visible = f.Visible();
    g.required = f.Required();
    g.displayFormat = f.DisplayFormat();
    // Reset first, because only the memo and LOB cases below set it. Three types share
    // FieldKind::Blob, and blobType is then what tells character content from bytes in isTextLob
    // and value.
    g.blobType = BlobSubtype::None;
    switch (f.DataType()) {
    case TFieldType::String: case TFieldType::FixedChar: g.kind = FieldKind::String; break;
    case TFieldType::WideString: case TFieldType::FixedWideChar: g.kind = FieldKind::WideString; break;
    case TFieldType::Integer: case TFieldType::LargeInt: g.kind = FieldKind::Integer; break;
    case TFieldType::Float: g.kind = FieldKind::Float; break;
    case TFieldType::Number: g.kind = FieldKind::Number; break;
    case TFieldType::DateTime: g.kind = FieldKind::DateTime; break;
    case TFieldType::Timestamp: g.kind = FieldKind::Timestamp; break;
    case TFieldType::Interval: g.kind = FieldKind::Interval; break;
    case TFieldType::Memo: g.kind = FieldKind::Memo; g.blobType = BlobSubtype::Memo; break;
    case TFieldType::WideMemo: g.kind = FieldKind::WideMemo; g.blobType = BlobSubtype::Memo; break;
    case TFieldType::OraBlob: g.kind = FieldKind::Blob; g.blobType = BlobSubtype::OraBlob; break;
    case TFieldType::OraClob: g.kind = FieldKind::Blob; g.blobType = BlobSubtype::OraClob; break;
    case TFieldType::Blob: g.kind = FieldKind::Blob; g.blobType = BlobSubtype::Binary; break;
    case TFieldType::VarBytes: g.kind = FieldKind::VarBytes; break;
    case TFieldType::RowId: g.kind = FieldKind::RowId; break;
    case TFieldType::Xml: g.kind = FieldKind::Xml; break;
    case TFieldType::Object: g.kind = FieldKind::Object; break;
    case TFieldType::Cursor: case TFieldType::Unknown: g.kind = FieldKind::Unknown; break;
    }
}

// Text-like LOB classes whose content can stand in a cell.
bool isTextLob(const GridField &g)
{
    return g.kind == FieldKind::Memo || g.kind == FieldKind::WideMemo || g.kind == FieldKind::Xml
        || (g.kind == FieldKind::Blob && g.blobType == BlobSubtype::OraClob);
}

bool isNullVariant(const QVariant &v) { return v.isNull() || !v.isValid(); }

// Puts the query's fetch size back however the fetch ends.
struct FetchSizeGuard
{
    // May be null for a data set that is not a query; the destructor then does nothing.
    oda::TOraQuery *q;
    int old;
    ~FetchSizeGuard()
    {
        if (q)
            q->SetFetchRows(old);
    }
};

// Counts cached LOB values, not bytes. Reaching it empties the whole cache, see readLob.
constexpr size_t kLobCacheLimit = 512;

} // namespace

OdaGridSource::OdaGridSource(oda::TOraDataSet *dataSet, QObject *parent) : GridDataSource(parent), m_ds(dataSet)
{
    if (!m_ds)
        return;
    using DS = oda::TOraDataSet;
    // From here until AfterOpen or AfterClose, isOpen answers false and the handlers that test
    // m_opening ignore events, so listeners don't see a half-opened data set.
    connect(m_ds, &DS::BeforeOpen, this, [this] { m_opening = true; });
    connect(m_ds, &DS::AfterOpen, this, &OdaGridSource::onAfterOpen);
    connect(m_ds, &DS::AfterClose, this, &OdaGridSource::onAfterClose);
    connect(m_ds, &DS::BeforeInsert, this, &OdaGridSource::onBeforeInsert);
    connect(m_ds, &DS::BeforePost, this, &GridDataSource::aboutToPost);
    connect(m_ds, &DS::StateChanged, this, &OdaGridSource::onStateChanged);
    connect(m_ds, &DS::RowsFetched, this, &OdaGridSource::onRowsFetched);
    connect(m_ds, &DS::BeforeDelete, this, &OdaGridSource::onBeforeDelete);
    connect(m_ds, &DS::AfterDelete, this, &OdaGridSource::onAfterDelete);
    connect(m_ds, &DS::AfterScroll, this, &OdaGridSource::onAfterScroll);
    connect(m_ds, &DS::DataChanged, this, &OdaGridSource::onDataChanged);
    // Moves made while opening are not passed on, since onAfterOpen rebuilds the fields anyway.
    connect(m_ds, &DS::FieldMoved, this, [this] {
        if (!m_opening)
            emit fieldOrderChanged();
    });
    if (auto *q = qobject_cast<oda::TOraQuery *>(m_ds.data())) {
        connect(q, &oda::TOraQuery::AfterFetch, this, [this] { emit busyEnded(); });
        connect(q, &oda::TOraQuery::AfterExecute, this, [this] { emit busyEnded(); });
    }
    // A data set that is already open sent its AfterOpen before the connections above existed, so
    // the same work is done by hand.
    if (m_ds->Active())
        onAfterOpen();
}

bool OdaGridSource::isBusy() const
{
    const oda::TOraQuery *q = query();
    return q && q->Executing();
}

void OdaGridSource::breakFetch()
{
    if (oda::TOraQuery *q = query(); q && q->Executing())
        q->BreakExec();
}

OdaGridSource::~OdaGridSource() = default;

oda::TOraDataSet *OdaGridSource::dataSet() const
{
    return m_ds.data();
}

oda::TOraQuery *OdaGridSource::query() const
{
    return qobject_cast<oda::TOraQuery *>(m_ds.data());
}

oda::TOraField *OdaGridSource::oraField(int field) const
{
    return field >= 0 && field < int(m_oraFields.size()) ? m_oraFields[size_t(field)] : nullptr;
}

// No row changes here, but the text of LOB cells does, so listeners are told to read the rows
// again. The LOB cache is kept, and content already read is not read twice.
void OdaGridSource::setShowLobContent(bool on)
{
    if (on == m_showLobContent)
        return;
    m_showLobContent = on;
    if (isOpen())
        emit rowsReset();
}

void OdaGridSource::reload()
{
    // Fields come before rows: resetRows emits signals, and a listener reading cells at that
    // moment needs the new field list.
    rebuildFields();
    resetRows();
}

void OdaGridSource::rebuildFields()
{
    m_fields.clear();
    m_oraFields.clear();
    if (!m_ds)
        return;
    const int n = m_ds->FieldCount();
    m_fields.resize(size_t(n));
    m_oraFields.resize(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        oda::TOraField *f = m_ds->Fields(i);
        const int c = f->Column();
        if (c < 0 || c >= n)
            continue;
        // Stored by statement column rather than by loop position. A field moved to the front of
        // the data set with Column() 2 still lands in slot 2, which keeps grid field numbers
        // stable.
        m_oraFields[size_t(c)] = f;
        describe(*f, c, m_fields[size_t(c)]);
    }
}

int OdaGridSource::gridField(const oda::TOraField *AField) const
{
    const int c = AField ? AField->Column() : -1;
    // Comparing the pointer as well as the column means that a different field object in the same
    // column yields -1. onDataChanged relies on this to notice replaced fields.
    return c >= 0 && c < int(m_oraFields.size()) && m_oraFields[size_t(c)] == AField ? c : -1;
}

// Entry i is the grid field standing at place i in the data set: with three columns and the last
// moved to the front, the result is 2, 0, 1. If the data set's fields no longer match the ones
// recorded here, the result is empty rather than partial.
std::vector<int> OdaGridSource::fieldOrder() const
{
    std::vector<int> order;
    if (!m_ds || m_ds->FieldCount() != int(m_oraFields.size()))
        return order;
    order.reserve(m_oraFields.size());
    for (int i = 0; i < m_ds->FieldCount(); ++i) {
        const int f = gridField(m_ds->Fields(i));
        if (f < 0)
            return {};
        order.push_back(f);
    }
    return order;
}

void OdaGridSource::moveField(int field, int toPosition)
{
    // The recorded fields stay in place; listeners learn of a move through the FieldMoved
    // connection made in the constructor.
    if (oda::TOraField *f = oraField(field); f && m_ds)
        m_ds->MoveField(f, toPosition);
}

// Derives the row bookkeeping afresh from the data set, then emits one reset signal. With
// newFields the signal is fieldsReset, otherwise rowsReset.
void OdaGridSource::resetRows(bool newFields)
{
    m_lobCache.clear();
    if (!m_ds) {
        m_announced = 0;
        if (newFields)
            emit fieldsReset();
        else
            emit rowsReset();
        return;
    }
    m_insertRow = -1;
    m_displaced.clear();
    m_appending = false;
    m_deleting = false;
    m_seenState = state();
    if (m_seenState == EditState::Insert) {
        // Opened or reset while inserting: the new row stands where the data set puts it.
        const int rec = m_ds->RecNo() - 1;
        // RecNo counts from 1 and grid rows from 0. Without a current record the new row goes
        // after the last one.
        m_insertRow = rec >= 0 ? rec : m_ds->RecordCount();
    }
    m_editSeen = m_seenState == EditState::Edit ? m_ds->RecNo() - 1 : -1;
    // The row being inserted counts as a row of its own: 10 records with an insert open make 11.
    m_announced = isOpen() ? m_ds->RecordCount() + (m_insertRow >= 0 ? 1 : 0) : 0;
    m_filterKey = filterKey();
    // The data set's position first, so that the grid keeps it rather than its old row number.
    syncCurrent();
    if (newFields)
        emit fieldsReset();
    else
        emit rowsReset();
}

bool OdaGridSource::isOpen() const
{
    return m_ds && m_ds->Active() && !m_opening;
}

int OdaGridSource::rowCount() const
{
    if (!isOpen())
        return 0;
    // Never more than the model was told about: a fetch inside a delete is announced after it.
    const int live = m_ds->RecordCount() + (m_insertRow >= 0 ? 1 : 0);
    // Example: 100 rows were announced, a delete leaves 99 records and its fetch adds 50. The live
    // count is 149, but the answer stays 100 until onAfterDelete has spoken.
    return qMin(live, m_announced);
}

bool OdaGridSource::atEnd() const
{
    // A closed source counts as being at its end, so nobody waits for more rows from it.
    return !isOpen() || m_ds->FetchedAll();
}

int OdaGridSource::fetchSize() const
{
    const oda::TOraQuery *q = query();
    return q ? q->FetchRows() : 250;
}

// Returns how many rows were gained, which may be more than maxRows, or 0 when nothing could be
// asked for.
int OdaGridSource::fetchMore(int maxRows)
{
    if (!isOpen() || m_ds->FetchedAll() || maxRows <= 0)
        return 0;
    oda::TOraQuery *q = query();
    // A non-blocking run delivers its rows by itself; asking for them here would block the GUI.
    if (q && q->Executing())
        return 0;
    // The gain is measured with rowCount, which is capped by m_announced. It therefore grows only
    // once onRowsFetched, called during the fetch, has announced the new rows.
    const int before = rowCount();
    FetchSizeGuard guard{q, q ? q->FetchRows() : 0};
    // The size is only raised: with 250 set, a request for 1000 fetches with 1000, while a request
    // for 100 still uses 250. The guard is already in place, so an exception restores the old size
    // too.
    if (q && maxRows > q->FetchRows())
        q->SetFetchRows(maxRows);
    // One fetch of maxRows when the size can be set; otherwise a bounded number of small ones,
    // so that a client filter hiding every row never pulls the whole table.
    const int rounds = q ? 1 : 64;
    for (int i = 0; i < rounds && !m_ds->FetchedAll(); ++i) {
        // An unsuccessful fetch alone doesn't end the loop; the data set must also be at its end.
        // Otherwise the next round tries again.
        if (!m_ds->FetchMoreRows() && m_ds->FetchedAll())
            break;
        if (rowCount() - before >= maxRows)
            break;
    }
    return rowCount() - before;
}

// Gives -1 when the total is unknown: the query doesn't count its records, or the data set is no
// query and still has rows to fetch.
qint64 OdaGridSource::totalRowCount() const
{
    if (atEnd())
        return rowCount();
    oda::TOraQuery *q = query();
    if (!q || !q->QueryRecCount())
        return -1;
    const qint64 total = q->TotalRecordCount();
    // More rows are still expected here, so a total no larger than what is already loaded can't be
    // right. With 200 records loaded, a total of 200 is reported as unknown.
    return total > q->RecordCount() ? total : -1;
}

// Rows below the inserted one are shifted by one. With m_insertRow 3, row 2 is record 2, row 3 has
// no record and row 4 is record 3.
int OdaGridSource::recordOf(int row) const
{
    if (m_insertRow < 0 || row < m_insertRow)
        return row;
    return row == m_insertRow ? -1 : row - 1;
}

// Returns a reference either to tmp or into m_displaced, so that a displaced value isn't copied.
// Use it only while tmp lives and before anything resets the insert state. A row or field out of
// range gives an invalid variant, which callers treat as null.
const QVariant &OdaGridSource::rawValue(int row, int f, QVariant &tmp) const
{
    tmp = QVariant();
    if (!isOpen() || row < 0 || row >= rowCount() || f < 0 || f >= int(m_oraFields.size()))
        return tmp;
    const int column = m_oraFields[size_t(f)]->Column();
    const int rec = recordOf(row);
    if (rec < 0) {
        tmp = m_ds->CurrentValue(column); // the insert buffer
        return tmp;
    }
    // While inserting, the data set answers for its current record with the insert buffer.
    if (m_insertRow >= 0 && rec == m_ds->RecNo() - 1 && size_t(column) < m_displaced.size())
        return m_displaced[size_t(column)];
    tmp = m_ds->CellValueByColumn(rec, column);
    return tmp;
}

QVariant OdaGridSource::readLob(const QVariant &raw, bool text) const
{
    // Content held directly in the row has no locator and passes through unread.
    if (raw.metaType() != QMetaType::fromType<oda::LobLocatorPtr>())
        return raw;
    const oda::LobLocatorPtr lob = raw.value<oda::LobLocatorPtr>();
    if (!lob)
        return {};
    auto it = m_lobCache.find(lob.get());
    // The map is keyed by address, and an address can be reused after a locator is freed. The weak
    // pointer proves that the entry belongs to this very locator.
    if (it != m_lobCache.end() && it->second.owner.lock() == lob)
        return it->second.value;
    ++m_lobReads;
    QVariant v = text ? QVariant(lob->readText()) : QVariant(lob->readBytes());
    // Tested before storing, so the cache never holds more than kLobCacheLimit entries.
    if (m_lobCache.size() >= kLobCacheLimit)
        m_lobCache.clear();
    // Reached only after a successful read, so a read that throws is tried again next time. The
    // key doesn't say whether text or bytes were read; value and displayText must therefore agree
    // on this for a field, as they do now.
    m_lobCache[lob.get()] = LobEntry{lob, v};
    return v;
}

QVariant OdaGridSource::value(int row, int f) const
{
    QVariant tmp;
    const QVariant &raw = rawValue(row, f, tmp);
    if (isNullVariant(raw))
        return {};
    const GridField &g = m_fields[size_t(f)];
    if (!g.isBlobClass() && g.kind != FieldKind::Object)
        return raw;
    try {
        return readLob(raw, g.kind != FieldKind::Blob || g.blobType == BlobSubtype::OraClob);
    } catch (const std::exception &) {
        return {}; // displayText tells the reason; an editor shows nothing rather than stale bytes
    }
}

bool OdaGridSource::isNull(int row, int f) const
{
    QVariant tmp;
    // Decided from the row's raw value alone, without reading a LOB.
    return isNullVariant(rawValue(row, f, tmp));
}

QString OdaGridSource::displayText(int row, int f) const
{
    QVariant tmp;
    const QVariant &raw = rawValue(row, f, tmp);
    if (isNullVariant(raw))
        return {};
    const GridField &g = m_fields[size_t(f)];
    const oda::TOraField *of = m_oraFields[size_t(f)];
    if (g.isBlobClass() || g.kind == FieldKind::Object) {
        // A LONG is text held in the row, not a LOB to fetch: it always shows.
        const bool isLong = g.kind == FieldKind::Memo || g.kind == FieldKind::WideMemo;
        if ((m_showLobContent || isLong) && isTextLob(g)) {
            try {
                return readLob(raw, true).toString();
            } catch (const std::exception &e) {
                // The failure takes the place of the cell's text instead of leaving this method as
                // an exception.
                return QStringLiteral("(%1)").arg(QString::fromUtf8(e.what()));
            }
        }
        const QString type = of->TypeName().isEmpty() ? QStringLiteral("LOB") : of->TypeName();
        return QStringLiteral("(%1)").arg(type);
    }
    return of->FormatValue(raw, true);
}

QString OdaGridSource::orderBy() const
{
    const oda::TOraQuery *q = query();
    return q ? q->GetOrderBy() : QString();
}

bool OdaGridSource::canModify() const
{
    return isOpen() && m_ds->CanModify();
}

EditState OdaGridSource::state() const
{
    if (!m_ds)
        return EditState::Inactive;
    switch (m_ds->State()) {
    case oda::TDataSetState::Inactive: return EditState::Inactive;
    case oda::TDataSetState::Browse: return EditState::Browse;
    case oda::TDataSetState::Edit: return EditState::Edit;
    case oda::TDataSetState::Insert: return EditState::Insert;
    }
    return EditState::Inactive;
}

// No shift by recordOf is needed for Edit, because an inserted row exists only in the Insert
// state.
int OdaGridSource::editRow() const
{
    switch (state()) {
    case EditState::Edit: return m_ds->RecNo() - 1;
    case EditState::Insert: return m_insertRow;
    default: return -1;
    }
}

void OdaGridSource::moveTo(int row)
{
    if (state() == EditState::Insert && row == m_insertRow)
        return;
    const int rec = recordOf(row);
    // Skipping a move to the current record avoids a needless scroll, with the events that would
    // follow.
    if (rec >= 0 && m_ds->RecNo() != rec + 1)
        m_ds->SetRecNo(rec + 1);
}

void OdaGridSource::edit(int row)
{
    if (!canModify())
        throw oda::EOraError(0, QStringLiteral("The data set is read-only"));
    if (row < 0 || row >= rowCount())
        throw oda::EOraError(0, QStringLiteral("Row %1 out of range").arg(row));
    const EditState st = state();
    if ((st == EditState::Edit || st == EditState::Insert) && editRow() == row)
        return;
    if (st != EditState::Browse)
        post(); // a refusal keeps the other row's edit
    moveTo(row);
    m_ds->Edit();
}

void OdaGridSource::setValue(int row, int f, const QVariant &v)
{
    if (f < 0 || f >= fieldCount())
        throw oda::EOraError(0, QStringLiteral("Field index %1 out of range").arg(f));
    if (m_fields[size_t(f)].readOnly)
        throw oda::EOraError(0, QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(f)].name));
    // A value may be set without calling edit first: unless this row is already being edited or
    // inserted, editing starts here, which posts another row's pending changes.
    const EditState st = state();
    if (!((st == EditState::Edit || st == EditState::Insert) && editRow() == row))
        edit(row);
    oda::TOraField *of = m_oraFields[size_t(f)];
    // Text for a typed field goes through the field's own parsing, which names the bad value.
    if (v.typeId() == QMetaType::QString && !of->IsStringField() && !of->IsBlobClass()
        && of->DataType() != oda::TFieldType::Xml)
        of->SetAsString(v.toString());
    else
        of->SetValue(isNullVariant(v) ? QVariant() : v);
}

void OdaGridSource::insertRow(int row)
{
    if (!canModify())
        throw oda::EOraError(0, QStringLiteral("The data set is read-only"));
    if (state() != EditState::Browse)
        post();
    // Bounded only after the post above, which can change the row count. Any row past the end, say
    // 99 of 10, becomes 10 and is appended.
    row = qBound(0, row, rowCount());
    try {
        if (row >= rowCount()) {
            // onStateChanged runs while Append is under way and reads this flag to place the new
            // row after the last record. It must be cleared on both ways out, or a later insert in
            // the middle would be placed at the end.
            m_appending = true;
            m_ds->Append();
        } else {
            moveTo(row);
            m_ds->Insert();
        }
    } catch (...) {
        m_appending = false;
        throw;
    }
    m_appending = false;
}

void OdaGridSource::post()
{
    if (!m_ds || (state() != EditState::Edit && state() != EditState::Insert))
        return;
    // On failure the data set keeps its edit state and buffer: nothing typed is lost.
    m_ds->Post();
}

void OdaGridSource::cancel()
{
    if (m_ds)
        m_ds->Cancel();
}

void OdaGridSource::deleteRow(int row)
{
    if (!canModify())
        throw oda::EOraError(0, QStringLiteral("The data set is read-only"));
    // The new row has no record to delete, so cancelling the insert is enough; onStateChanged then
    // reports the removed row.
    if (state() == EditState::Insert && row == m_insertRow) {
        m_ds->Cancel();
        return;
    }
    if (row < 0 || row >= rowCount())
        throw oda::EOraError(0, QStringLiteral("Row %1 out of range").arg(row));
    // Unlike edit and insertRow, this drops a pending edit rather than posting it.
    if (state() == EditState::Edit)
        m_ds->Cancel();
    moveTo(row);
    try {
        m_ds->Delete();
    } catch (...) {
        // Left set, this flag would make onRowsFetched keep silent about new rows.
        m_deleting = false;
        throw;
    }
}

void OdaGridSource::setCurrentRow(int row)
{
    if (!isOpen() || row < 0 || row >= rowCount())
        return;
    try {
        const EditState st = state();
        if ((st == EditState::Edit || st == EditState::Insert) && row != editRow())
            post();
        moveTo(row);
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, so that m_currentRow follows where the data set really stands, not
    // the row asked for.
    syncCurrent();
}

// Emits only when the number differs from m_currentRow. A caller that needs the signal for an
// unchanged number sets m_currentRow to -1 first.
void OdaGridSource::syncCurrent()
{
    int cur = -1;
    if (isOpen())
        cur = m_insertRow >= 0 ? m_insertRow : m_ds->RecNo() - 1;
    // A record beyond the announced rows can't be shown yet, so it counts as no current row.
    if (cur >= rowCount())
        cur = -1;
    if (cur != m_currentRow) {
        m_currentRow = cur;
        emit currentRowChanged(cur);
    }
}

// ---------------------------------------------------------------- data set events

void OdaGridSource::onAfterOpen()
{
    // Cleared before anything else, because resetRows below depends on isOpen.
    m_opening = false;
    rebuildFields();
    // Another statement than last time (its ORDER BY aside, which a server sort rewrites) gets
    // fresh columns even when its fields look alike.
    const oda::TOraQuery *q = query();
    // Whitespace is evened out too, so the same SELECT with another ORDER BY or other line breaks
    // keeps its key. Without a query the key doesn't vary, and only the first open counts as new.
    const QString key = q ? oda::SetOrderBy(q->SQLText(), QString()).simplified() : QString();
    const bool newStatement = !m_statementSeen || key != m_statementKey;
    m_statementKey = key;
    m_statementSeen = true;
    resetRows(newStatement);
}

void OdaGridSource::onAfterClose()
{
    m_opening = false;
    // The field list is left alone, so columns outlast a close; only the rows go.
    resetRows();
}

void OdaGridSource::onBeforeInsert()
{
    // Keep the stored values of the record the new row stands on (see rawValue).
    m_displaced.clear();
    const int rec = m_ds->RecNo() - 1;
    // With no record to displace, m_displaced stays empty and rawValue reads records the normal
    // way.
    if (rec < 0 || rec >= m_ds->RecordCount())
        return;
    m_displaced.resize(size_t(m_ds->FieldCount()));
    for (oda::TOraField *f : m_oraFields)
        if (size_t(f->Column()) < m_displaced.size())
            m_displaced[size_t(f->Column())] = m_ds->CurrentValue(f->Column());
}

// Works out what happened by comparing the state last seen with the present one: first the end of
// an insert or edit, then the start of a new one, then the current row.
void OdaGridSource::onStateChanged()
{
    if (m_opening)
        return;
    const EditState now = state();
    const EditState was = m_seenState;
    m_seenState = now;
    if (now == EditState::Inactive)
        return; // AfterClose resets
    if (was == EditState::Insert && now != EditState::Insert) {
        const int row = m_insertRow;
        m_insertRow = -1;
        m_displaced.clear();
        // Tells cancel from post by the count. With 10 records and an insert open, 11 rows are
        // announced: after a cancel there are still 10 records, so the row is removed; after a
        // post there are 11, so it only changed.
        if (m_ds->RecordCount() < m_announced) {
            --m_announced; // cancelled
            emit rowRemoved(row);
        } else {
            emit rowChanged(row);
        }
    }
    if (was == EditState::Edit && now != EditState::Edit && m_editSeen >= 0) {
        emit rowChanged(m_editSeen);
        m_editSeen = -1;
    }
    if (now == EditState::Insert && was != EditState::Insert) {
        const int rec = m_ds->RecNo() - 1;
        m_insertRow = (m_appending || rec < 0) ? m_ds->RecordCount() : rec;
        ++m_announced;
        emit rowInserted(m_insertRow);
    }
    // A row came or went: the view's current index moved with the rows by itself, so the grid is
    // told where the data set stands even when the number is the same.
    if ((now == EditState::Insert) != (was == EditState::Insert))
        m_currentRow = -1;
    // Kept because the data set may stand on another record by the time the edit ends.
    if (now == EditState::Edit)
        m_editSeen = m_ds->RecNo() - 1;
    syncCurrent();
    emit stateChanged();
}

// Brings listeners up to the live count. With 250 announced and 350 live, it reports 100 rows
// starting at 250.
void OdaGridSource::announceAppended()
{
    if (!isOpen())
        return;
    const int live = m_ds->RecordCount() + (m_insertRow >= 0 ? 1 : 0);
    if (live > m_announced) {
        const int first = m_announced;
        m_announced = live;
        emit rowsAppended(first, live - first);
    } else if (live < m_announced) {
        resetRows(); // the records changed under us (a client filter)
    }
}

void OdaGridSource::onRowsFetched()
{
    // Rows fetched inside a delete wait for onAfterDelete; announced now, their numbers would
    // still count the deleted row.
    if (m_opening || m_deleting)
        return;
    announceAppended();
}

void OdaGridSource::onBeforeDelete()
{
    m_deleting = true;
    // Taken now, because after the delete RecNo speaks of another record.
    m_deleteRow = m_ds->RecNo() - 1;
}

void OdaGridSource::onAfterDelete()
{
    m_deleting = false;
    // The removal is settled before rows fetched meanwhile are announced: 100 announced becomes
    // 99, and 50 new records are then appended from row 99.
    --m_announced;
    m_lobCache.clear();
    emit rowRemoved(m_deleteRow);
    announceAppended();
    // Told even when the number stays (the next record took the deleted one's place): the view
    // moved off the removed row by itself and follows the record the data set stands on.
    m_currentRow = -1;
    syncCurrent();
}

void OdaGridSource::onAfterScroll()
{
    if (m_opening)
        return;
    m_deleting = false; // a failed delete sends no AfterDelete; the next scroll ends it
    if (filterKey() != m_filterKey) {
        resetRows();
        return;
    }
    // While inserting, the count is left to onStateChanged. If a posted row were already among the
    // records with m_insertRow still set, it would be counted twice here.
    if (m_insertRow < 0)
        announceAppended();
    syncCurrent();
}

// The two digits at the end are the switches, so turning the same filter off or changing its case
// rule gives a different key. Needs a data set; callers check for one or run from its events.
QString OdaGridSource::filterKey() const
{
    return m_ds->Filter() + QChar(m_ds->Filtered() ? u'1' : u'0') + QChar(m_ds->FilterCaseInsensitive() ? u'1' : u'0');
}

void OdaGridSource::onDataChanged()
{
    if (m_opening || !isOpen())
        return;
    // Fields replaced behind the grid's back (moves keep them: the grid follows those by
    // fieldOrderChanged).
    bool replaced = m_ds->FieldCount() != int(m_oraFields.size());
    // Stops at the first field that gridField doesn't recognise. Order plays no part, so moved
    // fields pass.
    for (int i = 0; !replaced && i < m_ds->FieldCount(); ++i)
        replaced = gridField(m_ds->Fields(i)) < 0;
    if (replaced) {
        reload();
        return;
    }
    const EditState st = state();
    // During an edit only the edited row is reported; the checks below wait for a later notice.
    if (st == EditState::Edit || st == EditState::Insert) {
        const int row = editRow();
        if (row >= 0 && row < rowCount())
            emit rowChanged(row);
        return;
    }
    // The one notice after moves made under DisableControls (a Locate, an export that walks the
    // rows): rows fetched meanwhile, a filter changed meanwhile and the record the data set ended
    // on reach the grid here.
    if (filterKey() != m_filterKey) {
        resetRows();
        return;
    }
    announceAppended();
    syncCurrent();
}

} // namespace vgrid
