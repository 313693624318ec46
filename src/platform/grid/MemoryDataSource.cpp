#include "platform/grid/MemoryDataSource.h"

#include <stdexcept>

namespace vgrid {

MemoryDataSource::MemoryDataSource(QObject *parent) : GridDataSource(parent) {}

void MemoryDataSource::setFields(std::vector<GridField> fields)
{
    m_fields = std::move(fields);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].tag < 4096)
            m_fields[i].tag += int(i) * 4096;
    m_values.clear();
    m_rows = 0;
    m_total = m_fetched = 0;
    m_gen = nullptr;
    m_state = EditState::Browse;
    m_editRow = -1;
    m_open = true;
    m_currentRow = -1;
    emit fieldsReset();
}

void MemoryDataSource::appendRow(const std::vector<QVariant> &values)
{
    const size_t n = m_fields.size();
    for (size_t i = 0; i < n; ++i)
        m_values.push_back(i < values.size() ? values[i] : QVariant());
    ++m_rows;
    emit rowsAppended(m_rows - 1, 1);
}

void MemoryDataSource::clearRows()
{
    m_values.clear();
    m_rows = 0;
    m_total = m_fetched = 0;
    m_state = EditState::Browse;
    emit rowsReset();
}

void MemoryDataSource::close()
{
    m_open = false;
    m_values.clear();
    m_rows = 0;
    m_total = m_fetched = 0;
    m_state = EditState::Browse;
    emit rowsReset();
}

void MemoryDataSource::setPendingRows(qint64 total, std::function<void(qint64, QVariant *)> gen)
{
    m_total = total;
    m_fetched = 0;
    m_gen = std::move(gen);
}

int MemoryDataSource::fetchMore(int maxRows)
{
    ++m_fetchCalls;
    if (!m_gen || m_fetched >= m_total || maxRows <= 0)
        return 0;
    const int n = int(qMin<qint64>(maxRows, m_total - m_fetched));
    const size_t nf = m_fields.size();
    const int first = m_rows;
    m_values.resize(m_values.size() + size_t(n) * nf);
    for (int i = 0; i < n; ++i)
        m_gen(m_fetched + i, &m_values[size_t(first + i) * nf]);
    m_fetched += n;
    m_rows += n;
    emit rowsAppended(first, n);
    return n;
}

void MemoryDataSource::checkRow(int row) const
{
    if (row < 0 || row >= m_rows)
        throw std::out_of_range("Row out of range");
}

QVariant MemoryDataSource::value(int row, int f) const
{
    if (row < 0 || row >= m_rows || f < 0 || f >= int(m_fields.size()))
        return {};
    if (m_state != EditState::Browse && row == m_editRow)
        return m_buffer[size_t(f)];
    return m_values[size_t(row) * m_fields.size() + size_t(f)];
}

void MemoryDataSource::edit(int row)
{
    if (!canModify())
        throw std::runtime_error("The data set is read-only");
    checkRow(row);
    if (m_state != EditState::Browse) {
        if (m_editRow == row)
            return;
        post();
    }
    m_editRow = row;
    m_buffer.assign(m_values.begin() + ptrdiff_t(size_t(row) * m_fields.size()),
                    m_values.begin() + ptrdiff_t(size_t(row + 1) * m_fields.size()));
    m_state = EditState::Edit;
    emit stateChanged();
}

void MemoryDataSource::setValue(int row, int f, const QVariant &v)
{
    if (f < 0 || f >= int(m_fields.size()))
        throw std::out_of_range("Field out of range");
    if (m_fields[size_t(f)].readOnly)
        throw std::runtime_error(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(f)].name).toStdString());
    if (m_state == EditState::Browse || m_editRow != row)
        edit(row);
    m_buffer[size_t(f)] = v;
    emit rowChanged(row);
}

void MemoryDataSource::insertRow(int row)
{
    if (!canModify())
        throw std::runtime_error("The data set is read-only");
    if (m_state != EditState::Browse)
        post();
    row = qBound(0, row, m_rows);
    const size_t nf = m_fields.size();
    m_values.insert(m_values.begin() + ptrdiff_t(size_t(row) * nf), nf, QVariant());
    ++m_rows;
    m_editRow = row;
    m_buffer.assign(nf, QVariant());
    m_state = EditState::Insert;
    if (m_currentRow >= row)
        ++m_currentRow;
    emit rowInserted(row);
    emit stateChanged();
}

void MemoryDataSource::post()
{
    if (m_state == EditState::Browse)
        return;
    emit aboutToPost();
    if (m_postCheck)
        m_postCheck(m_editRow, m_buffer); // a refusal keeps the edit state and the buffer
    std::copy(m_buffer.begin(), m_buffer.end(), m_values.begin() + ptrdiff_t(size_t(m_editRow) * m_fields.size()));
    const int row = m_editRow;
    m_state = EditState::Browse;
    m_editRow = -1;
    emit rowChanged(row);
    emit stateChanged();
}

void MemoryDataSource::cancel()
{
    if (m_state == EditState::Browse)
        return;
    const int row = m_editRow;
    const bool inserted = m_state == EditState::Insert;
    m_state = EditState::Browse;
    m_editRow = -1;
    if (inserted) {
        const size_t nf = m_fields.size();
        m_values.erase(m_values.begin() + ptrdiff_t(size_t(row) * nf), m_values.begin() + ptrdiff_t(size_t(row + 1) * nf));
        --m_rows;
        if (m_currentRow > row || m_currentRow >= m_rows)
            --m_currentRow;
        emit rowRemoved(row);
    } else {
        emit rowChanged(row);
    }
    emit stateChanged();
}

void MemoryDataSource::deleteRow(int row)
{
    if (!canModify())
        throw std::runtime_error("The data set is read-only");
    if (m_state == EditState::Insert && row == m_editRow) {
        cancel();
        return;
    }
    checkRow(row);
    if (m_state != EditState::Browse)
        cancel();
    const size_t nf = m_fields.size();
    m_values.erase(m_values.begin() + ptrdiff_t(size_t(row) * nf), m_values.begin() + ptrdiff_t(size_t(row + 1) * nf));
    --m_rows;
    if (m_currentRow > row || m_currentRow >= m_rows)
        --m_currentRow;
    emit rowRemoved(row);
}

} // namespace vgrid
