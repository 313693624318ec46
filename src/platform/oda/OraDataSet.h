// TOraDataSet: the record set behind queries and virtual tables: fetched rows stored compactly
// in the blocks the driver returns, a current record, states and editing with an edit buffer,
// a client-side filter, locate, and master/detail links. Subclasses supply the rows and write
// the changes (TOraQuery through generated DML, TVirtualTable in memory).
#pragma once
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraFields.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace oda {

enum class TDataSetState { Inactive, Browse, Edit, Insert };

struct TLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // the value is a prefix of the field's text
};

class TOraDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TOraDataSet(QObject *parent = nullptr);
    ~TOraDataSet() override;

    // --- state
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    void Open();
    void Close();
    // Close and open again (the current position is not kept; use Locate).
    virtual void Refresh();

    // --- fields
    int FieldCount() const { return int(m_fieldOrder.size()); }
    // Fields in their display order.
    TOraField *Fields(int index) const;
    TOraField *FindField(const QString &name) const;
    // Throws EOraError when the data set has no such field.
    TOraField *FieldByName(const QString &name) const;
    QStringList FieldNames() const;
    void MoveField(TOraField *field, int newIndex);

    // --- navigation over the (filtered) records
    void First();
    void Last(); // fetches all rows first
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based number of the current record, 0 when there is none.
    int RecNo() const { return m_recIdx >= 0 ? m_recIdx + 1 : 0; }
    void SetRecNo(int recNo);
    // Records fetched so far (after the filter).
    int RecordCount() const;
    // True once every row of the result has been fetched.
    bool FetchedAll() const { return m_fetchedAll; }
    void FetchAllRows();

    // Direct cell access for grids: record index 0..RecordCount()-1, field in display order.
    // A stored record answers with its own values, also while a new row is pending; only the
    // record under Edit answers with the edit buffer.
    QVariant CellValue(int record, int fieldIndex) const;
    QString CellText(int record, int fieldIndex) const;
    // The same by underlying column (TOraField::Column()), unaffected by MoveField.
    QVariant CellValueByColumn(int record, int column) const;
    // Text for display with the field's text hook and LOB placeholder applied (as DisplayText).
    QString CellDisplayText(int record, int fieldIndex) const;
    // Rows fetched beyond the current count become available (fetch on demand). A non-blocking
    // query fetches them on its worker and returns false at once; RowsFetched reports them.
    bool FetchMoreRows();
    // Fetches now until count more records are available or the result ends (waiting for a
    // non-blocking run first); returns the number of records added.
    int FetchNext(int count);

    // --- editing
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    // Trailing blanks of CHAR values are cut when read as text.
    bool TrimFixedChar() const { return m_trimFixedChar; }
    void SetTrimFixedChar(bool on) { m_trimFixedChar = on; }
    virtual bool CanModify() const { return !m_readOnly && Active(); }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // True when a field of the current edit was changed.
    bool Modified() const;
    // Where a pending Insert/Append goes: the record index it takes on Post, so it stands
    // before the stored record now at that index (RecordCount(): after the last). -1 when not
    // inserting.
    int InsertIndex() const { return m_state == TDataSetState::Insert ? std::clamp(m_insertAt, 0, RecordCount()) : -1; }
    // True when the pending row stands after the last stored record (Append, or Insert on an
    // empty or exhausted set).
    bool InsertAtEnd() const { return m_state == TDataSetState::Insert && InsertIndex() >= RecordCount(); }

    // --- client-side filter: conditions on fields (= <> < > <= >= LIKE IN IS [NOT] NULL, AND,
    // OR, NOT, parentheses); '*' in a quoted value is a wildcard.
    const QString &Filter() const { return m_filter; }
    void SetFilter(const QString &expression);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool on);

    // --- locate: fields ";"-separated, values one per field (a list for several).
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});

    // --- controls
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    // --- master/detail: when the master scrolls, the detail's parameters named like the master
    // fields (or DetailFields for MasterFields) get the master's values and the detail reopens.
    void SetMasterSource(TOraDataSet *master);
    TOraDataSet *MasterSource() const { return m_master; }
    const QString &MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &fields) { m_masterFields = fields; }
    const QString &DetailFields() const { return m_detailFields; }
    void SetDetailFields(const QString &fields) { m_detailFields = fields; }
    QList<TOraDataSet *> DetailDataSets() const;

    // Rows held in the storage, unfiltered (for tests and memory figures).
    int StoredRowCount() const { return int(m_rows.size()); }

signals:
    void BeforeOpen();
    void AfterOpen();
    void BeforeClose();
    void AfterClose();
    void BeforeEdit();
    void BeforeInsert();
    void NewRecord();
    void BeforePost();
    void AfterPost();
    void BeforeCancel();
    void AfterCancel();
    void BeforeDelete();
    void AfterDelete();
    void AfterScroll();
    // Records were added by a fetch (count is the new RecordCount()).
    void RowsFetched(int count);
    // Any change of the current record, its values or the record set (for data sources).
    void DataChanged();
    void StateChanged();
    // The client filter, its switch or its case rule changed; the records were rebuilt.
    void FilterChanged();
    // MoveField put a field from one display position to another.
    void FieldMoved(oda::TOraField *field, int fromIndex, int toIndex);
    // The stored values of a record were replaced from the server (RefreshRecord).
    void RecordRefreshed(int record);

protected:
    // Subclass hooks.
    virtual void InternalOpen() = 0;        // prepares the rows source and fields
    virtual void InternalClose() {}
    // Appends up to maxRows rows to the storage via AddBlock; returns false at the end.
    virtual bool InternalFetch(int maxRows) = 0;
    // Writes the edit buffer; old values of the record are in OldValue(). Insert or update.
    virtual void InternalPost(bool inserting) = 0;
    virtual void InternalDelete() = 0;
    virtual void MasterChanged();
    // True while rows arrive by themselves (a non-blocking run): Open does not fetch.
    virtual bool DeferFetch() const { return false; }
    // Starts fetching up to maxRows rows in the background; true when the rows will arrive by
    // themselves (RowsFetched), false when FetchMoreRows should fetch them now.
    virtual bool InternalFetchAsync(int maxRows) { Q_UNUSED(maxRows); return false; }

    // Field management for subclasses.
    void SetFields(const std::vector<ColumnDesc> &columns, bool keepProperties);
    void ClearFields();
    int ColumnCount() const { return m_columnCount; }
    // Takes a block of fetched rows into the storage.
    void AddBlock(std::unique_ptr<RowBlock> block);
    void SetFetchedAll(bool on) { m_fetchedAll = on; }
    // Open/close state changes by subclasses that open asynchronously.
    void SetState(TDataSetState state);
    void ResetCursor();
    void NotifyRowsAdded(int before);
    int FetchSize() const { return m_fetchRows; }
    void SetFetchSize(int rows) { m_fetchRows = rows > 0 ? rows : 1; }
    // The values of a stored row, unfiltered, by storage index 0..StoredRowCount()-1.
    std::vector<QVariant> StoredRowValues(int storeIndex) const;
    // Reorders the stored rows by columns (true: descending); stable, NULLs after values when
    // ascending. The first record becomes current.
    void SortRows(const std::vector<std::pair<int, bool>> &keys, bool caseInsensitive = false);

public:
    // Value of a column in the current record / edit buffer (column = TOraField::Column()).
    QVariant CurrentValue(int column) const;
    // The value of the record before the current edit (the stored row).
    QVariant OldValue(int column) const;
    void SetBufferValue(int column, const QVariant &v);
    // Replaces stored values of the current record (after a DML refresh).
    void SetBufferValueFromServer(int column, const QVariant &v);
    bool ColumnModified(int column) const;
    // Replaces the stored values of the current record (a refresh from the server).
    void StoreCurrentRow(const std::vector<QVariant> &values);
    struct FilterNode; // parsed client filter (internal)

private:
    friend class TOraField;
    struct RowRef { uint32_t block; uint32_t row; };
    const QVariant &Stored(const RowRef &r, int column) const;
    QVariant &StoredRef(const RowRef &r, int column);
    int StoreIndex(int record) const; // view record -> index into m_rows
    bool PassesFilter(int rowIndex) const;
    void RebuildView();
    void CheckBrowseForEdit();
    void SetCurrent(int recIdx);
    void DataEvent();
    void ScrollEvent();
    void OnMasterScroll();
    bool EnsureRecord(int recIdx); // fetches until the record exists
    bool FetchMoreRowsNow();

    std::shared_ptr<FilterNode> m_filterTree;

    std::vector<TOraField *> m_fieldOrder; // display order
    std::vector<std::unique_ptr<TOraField>> m_fields; // by column
    int m_columnCount = 0;

    std::vector<std::unique_ptr<RowBlock>> m_blocks;
    std::vector<RowRef> m_rows;
    std::vector<int> m_view; // filtered: indices into m_rows
    bool m_viewActive = false;
    int m_recIdx = -1;
    bool m_bof = true, m_eof = true;
    bool m_fetchedAll = false;
    int m_fetchRows = 25;

    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<QVariant> m_buffer;
    std::vector<char> m_modified;
    int m_insertAt = -1; // record index the inserted row goes before (-1: append)
    bool m_readOnly = false;
    bool m_trimFixedChar = true;

    QString m_filter;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    bool m_reparsingFilter = false;

    int m_controlsDisabled = 0;
    bool m_pendingData = false;
    bool m_opening = false;

    QPointer<TOraDataSet> m_master;
    QString m_masterFields, m_detailFields;
    QList<QPointer<TOraDataSet>> m_details;
};

} // namespace oda
