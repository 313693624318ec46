/*
 * Shows the current record of a grid source as pairs of caption and value, stacked in one or more
 * bands side by side. The model keeps one RecordRow per field and translates between cells and
 * rows with rowAt and valueIndex, both counting visible rows only. Values are not stored: data
 * asks the source for its current row each time, and the source's signals trigger a refresh. The
 * view adds editors through a delegate, whose settings are worked out per cell, and handles
 * clearing, caption search and opening editors from the keyboard.
 */
#include "platform/grid/RecordView.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>

namespace vgrid {

RecordModel::RecordModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordModel::setSource(GridDataSource *src)
{
    // Without this, the previous source would go on refreshing the model.
    if (m_src)
        disconnect(m_src, nullptr, this, nullptr);
    beginResetModel();
    m_src = src;
    m_rows.clear();
    if (m_src) {
        for (int i : m_src->fieldsInOrder()) {
            RecordRow r;
            // The source's own field number, which may differ from the row's place in m_rows.
            // Calls to the source must use it, not the row number.
            r.field = i;
            r.caption = m_src->field(i).label();
            r.visible = m_src->field(i).visible;
            m_rows.push_back(r);
        }
        // Moving to another record changes the whole value column, so these signals share one full
        // refresh instead of picking out cells.
        auto all = [this] { refresh(); };
        connect(m_src, &GridDataSource::currentRowChanged, this, all);
        connect(m_src, &GridDataSource::rowChanged, this, all);
        connect(m_src, &GridDataSource::rowsReset, this, all);
        // New fields: one row per new field, the old rows' captions and editors dropped.
        connect(m_src, &GridDataSource::fieldsReset, this, [this] {
            beginResetModel();
            m_rows.clear();
            for (int i : m_src ? m_src->fieldsInOrder() : std::vector<int>{}) {
                RecordRow r;
                r.field = i;
                r.caption = m_src->field(i).label();
                r.visible = m_src->field(i).visible;
                m_rows.push_back(r);
            }
            endResetModel();
            // Sent after the reset has ended, so a listener finds the new rows complete and may
            // replace them through setRows.
            emit rowsRebuilt();
        });
        connect(m_src, &GridDataSource::rowRemoved, this, all);
        connect(m_src, &GridDataSource::stateChanged, this, all);
    }
    endResetModel();
}

void RecordModel::setRows(std::vector<RecordRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RecordModel::setBands(int n)
{
    beginResetModel();
    // At least one band, because rowCount and rowAt divide or multiply by it. Both the row and
    // column counts depend on it, hence the full reset.
    m_bands = qMax(1, n);
    endResetModel();
}

void RecordModel::refresh()
{
    // An empty model has no valid corner cells to name in the signal.
    if (rowCount() && columnCount())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Gives positions in m_rows, not source fields. Hidden rows leave no gap: with the second of three
// hidden, the result is 0, 2.
std::vector<int> RecordModel::shownRows() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].visible)
            out.push_back(int(i));
    return out;
}

int RecordModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int n = int(shownRows().size());
    // Rounds up, so that a last, shorter band still fits: 7 visible rows in 2 bands need (7 + 1) /
    // 2 = 4.
    return (n + m_bands - 1) / m_bands;
}

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_bands * 2;
}

int RecordModel::rowAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    // Bands fill top to bottom, then the next band to the right.
    const int perBand = rowCount();
    // With 7 rows in 2 bands of 4, the cell at row 1, column 2 gives 1 * 4 + 1 = 5, the sixth
    // visible row. Row 3 of that band gives 7, which is past the end, so the cell stays blank.
    const int k = (index.column() / 2) * perBand + index.row();
    const std::vector<int> shown = shownRows();
    return k < int(shown.size()) ? shown[size_t(k)] : -1;
}

QModelIndex RecordModel::valueIndex(int recordRow) const
{
    const std::vector<int> shown = shownRows();
    const auto it = std::find(shown.begin(), shown.end(), recordRow);
    if (it == shown.end())
        return {};
    const int k = int(it - shown.begin());
    const int perBand = qMax(1, rowCount());
    // The reverse of rowAt, aimed at the value cell: place 5 with 4 rows per band is row 1, column
    // 1 * 2 + 1 = 3. A hidden row has no place and gives an invalid index above.
    return index(k % perBand, (k / perBand) * 2 + 1);
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    const int rr = rowAt(index);
    if (rr < 0 || !m_src)
        return {};
    const RecordRow &r = m_rows[size_t(rr)];
    const bool caption = index.column() % 2 == 0;
    const int srow = m_src->currentRow();
    // Captions are answered before the current row is checked, so they stay visible when there is
    // no record to show.
    if (caption) {
        switch (role) {
        case Qt::DisplayRole: return r.caption;
        case Qt::ForegroundRole: return r.captionColor.isValid() ? QVariant(QBrush(r.captionColor)) : QVariant();
        case Qt::FontRole: {
            QFont f;
            f.setBold(r.captionColor.isValid());
            return r.captionColor.isValid() ? QVariant(f) : QVariant();
        }
        default: return {};
        }
    }
    if (srow < 0 || srow >= m_src->rowCount())
        return {};
    switch (role) {
    // A cell shows only the first line of a longer text; FullTextRole returns the whole.
    case Qt::DisplayRole: return m_src->displayText(srow, r.field).section(QLatin1Char('\n'), 0, 0);
    case FullTextRole: return m_src->displayText(srow, r.field);
    case Qt::ToolTipRole: return m_builtInHints ? QVariant(m_src->displayText(srow, r.field)) : QVariant();
    case Qt::EditRole: return m_src->value(srow, r.field);
    case IsNullRole: return m_src->isNull(srow, r.field);
    case SourceRowRole: return srow;
    case Qt::TextAlignmentRole: return int(r.alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole: return r.contentColor.isValid() ? QVariant(QBrush(r.contentColor)) : QVariant();
    default: return {};
    }
}

// Returns false for a caption cell or when there is no current record. A failure in the source is
// reported by errorOccurred instead of escaping into the view. No dataChanged is sent here;
// repainting is left to the source's signals.
bool RecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int rr = rowAt(index);
    if (rr < 0 || !m_src || role != Qt::EditRole || index.column() % 2 == 0)
        return false;
    const int srow = m_src->currentRow();
    if (srow < 0)
        return false;
    try {
        m_src->setValue(srow, m_rows[size_t(rr)].field, value);
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &index) const
{
    const int rr = rowAt(index);
    if (rr < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only fields are not excluded here; the editor settings built in RecordView carry that.
    if (index.column() % 2 == 1 && m_src && m_src->currentRow() >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

RecordView::RecordView(QWidget *parent) : QTableView(parent)
{
    m_model = new RecordModel(this);
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive); // rows can be resized
    horizontalHeader()->setMinimumSectionSize(50);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    m_delegate = new GridDelegate([this](const QModelIndex &idx) {
        EditorSpec s;
        GridDataSource *src = m_model->source();
        const int rr = m_model->rowAt(idx);
        // Caption and blank cells get the default settings, with no field attached.
        if (!src || rr < 0 || idx.column() % 2 == 0)
            return s;
        const RecordRow &r = m_model->rows()[size_t(rr)];
        s.kind = r.editor;
        s.field = &src->field(r.field);
        // Covers the row and the data set; the field's own flag is tested separately before an
        // edit may begin.
        s.readOnly = r.editorReadOnly || !src->canModify();
        s.deleteClears = r.deleteClears;
        s.popupResizable = r.popupResizable;
        if (!s.readOnly && !s.field->readOnly) {
            // The callback can outlive the view, so it checks that the view still exists before
            // emitting.
            QPointer<RecordView> self(this);
            s.beginEdit = BeginEditOfRow(src, src->currentRow(), [self](const QString &m) {
                if (self)
                    emit self->errorOccurred(m);
            });
        }
        if (r.buttonHandler) {
            auto h = r.buttonHandler;
            // Row and field are fixed when the settings are made, so the button acts on the record
            // they were made for.
            const int srow = src->currentRow(), field = r.field;
            s.button = [h, srow, field] { h(srow, field); };
        }
        return s;
    }, this);
    setItemDelegate(m_delegate);
    connect(m_model, &RecordModel::errorOccurred, this, &RecordView::errorOccurred);
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordView::applyWidths);
    applyWidths();
}

void RecordView::setDataSource(GridDataSource *src)
{
    // Must come before setSource, after which source() no longer returns the old one.
    if (GridDataSource *old = m_model->source())
        disconnect(old, &GridDataSource::aboutToPost, m_delegate, nullptr);
    m_model->setSource(src);
    // Lets an open editor hand over its content before the source posts; otherwise the last typed
    // value would miss the post.
    if (src)
        connect(src, &GridDataSource::aboutToPost, m_delegate, &GridDelegate::commitOpenEditors);
    applyWidths();
}

void RecordView::setMultiColumn(int bands)
{
    m_model->setBands(bands);
    applyWidths();
}

void RecordView::setCaptionWidth(int width)
{
    m_captionWidth = qMax(50, width);
    applyWidths();
}

void RecordView::setValueWidth(int width)
{
    m_valueWidth = qMax(20, width);
    applyWidths();
}

void RecordView::applyWidths()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, c % 2 == 0 ? m_captionWidth : m_valueWidth);
    if (m_model->bands() == 1)
        horizontalHeader()->setStretchLastSection(true);
}

// Gives the source's field number, from a caption cell as well as a value cell, or -1 when no row
// is focused.
int RecordView::focusedField() const
{
    const int rr = m_model->rowAt(currentIndex());
    return rr < 0 ? -1 : m_model->rows()[size_t(rr)].field;
}

void RecordView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moving to another cell starts a new search, except when the search itself made the move.
    if (!m_searching)
        m_search.clear();
}

void RecordView::keyPressEvent(QKeyEvent *e)
{
    if (state() != EditingState) {
        const QModelIndex cur = currentIndex();
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && cur.isValid()) {
            const int rr = m_model->rowAt(cur);
            GridDataSource *src = m_model->source();
            if (rr >= 0 && src && m_model->rows()[size_t(rr)].deleteClears && !m_model->rows()[size_t(rr)].editorReadOnly &&
                src->canModify() && !src->field(m_model->rows()[size_t(rr)].field).readOnly) {
                // Goes through valueIndex, so that Delete works from the caption cell too; setData
                // refuses caption cells.
                m_model->setData(m_model->valueIndex(rr), QVariant(), Qt::EditRole);
                return;
            }
        }
        const QString t = e->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Incremental search over the captions.
            const QString next = m_search + t;
            for (size_t i = 0; i < m_model->rows().size(); ++i) {
                const RecordRow &r = m_model->rows()[i];
                if (r.visible && r.caption.startsWith(next, Qt::CaseInsensitive)) {
                    m_searching = true;
                    setCurrentIndex(m_model->valueIndex(int(i)));
                    m_searching = false;
                    m_search = next;
                    break;
                }
            }
            return;
        }
        if (e->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
            // Shortens the search text without moving the current cell; the next letter searches
            // again from the first row.
            m_search.chop(1);
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cur.isValid() && (m_model->flags(cur) & Qt::ItemIsEditable)) {
            edit(cur, EditKeyPressed, e);
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

} // namespace vgrid
