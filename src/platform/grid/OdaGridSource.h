// The grid's data source over a data set of the data-access layer: field descriptions from the
// data set's fields, rows fetched on demand, editing through the data set (and so its generated
// DML), the current row kept in step with the data set's current record, LOBs read when shown.
#pragma once
#include "platform/grid/GridDataSource.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

namespace oda {
class ILobLocator;
class TOraDataSet;
class TOraField;
class TOraQuery;
}

namespace vgrid {

class OdaGridSource : public GridDataSource
{
    Q_OBJECT
public:
    // The data set is not owned; it may be open already or opened later.
    explicit OdaGridSource(oda::TOraDataSet *dataSet, QObject *parent = nullptr);
    ~OdaGridSource() override;

    oda::TOraDataSet *dataSet() const;
    // The data set's field behind a grid field. Grid fields are the data set's columns in the
    // order of its statement, whatever MoveField does; fieldOrder() is the data set's order.
    oda::TOraField *oraField(int field) const;
    // The grid field of a data set field, -1 when none.
    int gridField(const oda::TOraField *AField) const;

    // CLOB and XML cells show their text (read when painted) instead of "(CLOB)"; LONG cells
    // always show theirs.
    void setShowLobContent(bool on) override;
    bool showLobContent() const { return m_showLobContent; }
    // Rebuilds fields and rows after the owner changed the data set's fields behind its back.
    void reload();
    // LOB reads done so far (each locator is read once while cached).
    int lobReads() const { return m_lobReads; }

    bool isOpen() const override;
    int fieldCount() const override { return int(m_fields.size()); }
    const GridField &field(int index) const override { return m_fields.at(size_t(index)); }
    int rowCount() const override;
    bool atEnd() const override;
    int fetchMore(int maxRows) override;
    int fetchSize() const override;
    qint64 totalRowCount() const override;
    QVariant value(int row, int field) const override;
    QString displayText(int row, int field) const override;
    bool isNull(int row, int field) const override;
    QString orderBy() const override;
    // A non-blocking query's worker is running: its rows arrive by themselves.
    bool isBusy() const override;
    void breakFetch() override;

    std::vector<int> fieldOrder() const override;
    void moveField(int field, int toPosition) override;

    bool canModify() const override;
    EditState state() const override;
    int editRow() const override;
    void edit(int row) override;
    void setValue(int row, int field, const QVariant &value) override;
    void insertRow(int row) override;
    void post() override;
    void cancel() override;
    void deleteRow(int row) override;
    // Never throws: a failure (a detail data set that cannot open) is reported by errorOccurred.
    void setCurrentRow(int row) override;

signals:
    void errorOccurred(const QString &message);

private:
    void rebuildFields();
    void resetRows(bool newFields = false);
    const QVariant &rawValue(int row, int field, QVariant &tmp) const;
    QVariant readLob(const QVariant &raw, bool text) const;
    int recordOf(int row) const; // -1: the row being inserted
    void moveTo(int row);
    void onAfterOpen();
    void onAfterClose();
    void onBeforeInsert();
    void onStateChanged();
    void onRowsFetched();
    void onBeforeDelete();
    void onAfterDelete();
    void onAfterScroll();
    void onDataChanged();
    void announceAppended();
    void syncCurrent();
    // The data set's client filter, its switch and its case rule, to tell when they changed.
    QString filterKey() const;
    oda::TOraQuery *query() const;

    QPointer<oda::TOraDataSet> m_ds;
    std::vector<GridField> m_fields;
    std::vector<oda::TOraField *> m_oraFields;
    int m_announced = 0;      // rows the model was told about
    EditState m_seenState = EditState::Inactive;
    int m_insertRow = -1;     // the row being inserted (a row of its own until posted)
    bool m_appending = false;
    std::vector<QVariant> m_displaced; // stored values of the record the insert stands on
    bool m_deleting = false;
    int m_deleteRow = -1;
    bool m_showLobContent = false;
    QString m_filterKey;      // the data set's client filter at the last look
    bool m_opening = false;
    QString m_statementKey;   // the statement of the last open, without its ORDER BY
    bool m_statementSeen = false;
    int m_editSeen = -1;

    struct LobEntry { std::weak_ptr<oda::ILobLocator> owner; QVariant value; };
    mutable std::unordered_map<const void *, LobEntry> m_lobCache;
    mutable int m_lobReads = 0;
};

} // namespace vgrid
