// A data source that holds its rows in memory: for small lists the program fills itself (the
// recent-connections grid, the query builder's column grid) and for tests and benchmarks, where a
// row generator stands in for a server that hands out rows on each fetch.
#pragma once
#include "platform/grid/GridDataSource.h"

#include <functional>

namespace vgrid {

class MemoryDataSource : public GridDataSource
{
    Q_OBJECT
public:
    explicit MemoryDataSource(QObject *parent = nullptr);

    // Replaces fields and rows; the source is open afterwards.
    void setFields(std::vector<GridField> fields);
    void appendRow(const std::vector<QVariant> &values);
    void clearRows();
    void close();
    // Rows handed out by later fetches: row i of total is made by gen(i, out) with fieldCount() values.
    void setPendingRows(qint64 total, std::function<void(qint64 row, QVariant *out)> gen);
    void setFetchSize(int n) { m_fetchSize = n; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    void setOrderBy(const QString &text) { m_orderBy = text; }
    // Called before a row is posted; throw to refuse it.
    void setPostCheck(std::function<void(int row, const std::vector<QVariant> &values)> f) { m_postCheck = std::move(f); }
    int fetchCalls() const { return m_fetchCalls; }
    qint64 rowsFetched() const { return m_fetched; }

    bool isOpen() const override { return m_open; }
    int fieldCount() const override { return int(m_fields.size()); }
    const GridField &field(int index) const override { return m_fields.at(size_t(index)); }
    int rowCount() const override { return m_rows; }
    bool atEnd() const override { return m_fetched >= m_total; }
    int fetchMore(int maxRows) override;
    int fetchSize() const override { return m_fetchSize; }
    qint64 totalRowCount() const override { return m_rows + (m_total - m_fetched); }
    QVariant value(int row, int field) const override;
    QString orderBy() const override { return m_orderBy; }

    bool canModify() const override { return m_open && !m_readOnly; }
    EditState state() const override { return m_open ? m_state : EditState::Inactive; }
    int editRow() const override { return m_state == EditState::Browse ? -1 : m_editRow; }
    void edit(int row) override;
    void setValue(int row, int field, const QVariant &value) override;
    void insertRow(int row) override;
    void post() override;
    void cancel() override;
    void deleteRow(int row) override;

private:
    void checkRow(int row) const;
    QVariant &cell(int row, int f) { return m_values[size_t(row) * m_fields.size() + size_t(f)]; }

    std::vector<GridField> m_fields;
    std::vector<QVariant> m_values; // row-major
    int m_rows = 0;
    bool m_open = false;
    bool m_readOnly = false;
    int m_fetchSize = 250;
    qint64 m_total = 0, m_fetched = 0;
    int m_fetchCalls = 0;
    std::function<void(qint64, QVariant *)> m_gen;
    std::function<void(int, const std::vector<QVariant> &)> m_postCheck;
    QString m_orderBy;
    EditState m_state = EditState::Browse;
    int m_editRow = -1;
    std::vector<QVariant> m_buffer; // values of the row being edited or inserted
};

} // namespace vgrid
