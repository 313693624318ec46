#include "platform/grid/GridModel.h"
#include "platform/oda/OraTimeStamp.h"

#include <QScopedValueRollback>

#include <QBrush>
#include <QFont>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace vgrid {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}
GridModel::~GridModel() = default;

void GridModel::setSource(GridDataSource *src)
{
    if (m_src)
        disconnect(m_src, nullptr, this, nullptr);
    if (m_inMemory && src && src->isOpen()) {
        // Before the reset: waiting for a non-blocking source runs the event loop.
        try {
            src->fetchAll();
        } catch (const std::exception &e) {
            emit errorOccurred(QString::fromUtf8(e.what()));
        }
    }
    beginResetModel();
    m_src = src;
    m_filter = {};
    m_conds.clear();
    m_valueLists.clear();
    m_expanded.clear();
    if (m_src) {
        connect(m_src, &GridDataSource::rowsReset, this, &GridModel::onReset);
        connect(m_src, &GridDataSource::fieldsReset, this, &GridModel::onFieldsReset);
        connect(m_src, &GridDataSource::rowsAppended, this, &GridModel::onAppended);
        connect(m_src, &GridDataSource::rowInserted, this, &GridModel::onInserted);
        connect(m_src, &GridDataSource::rowRemoved, this, &GridModel::onRemoved);
        connect(m_src, &GridDataSource::rowChanged, this, &GridModel::onChanged);
    }
    makeColumns();
    rebuild();
    endResetModel();
}

void GridModel::makeColumns()
{
    m_columns.clear();
    m_fieldKeys.clear();
    m_expanded.clear();
    if (!m_src)
        return;
    for (int i = 0; i < m_src->fieldCount(); ++i) {
        const GridField &f = m_src->field(i);
        GridColumn c;
        c.field = i;
        c.caption = f.label();
        c.visible = f.visible;
        m_columns.push_back(std::move(c));
        m_fieldKeys.push_back({f.name, f.caption, f.kind, f.size, f.precision, f.scale});
    }
}

bool GridModel::fieldsMatchColumns() const
{
    if (!m_src || m_src->fieldCount() != int(m_fieldKeys.size()))
        return false;
    for (int i = 0; i < m_src->fieldCount(); ++i) {
        const GridField &f = m_src->field(i);
        if (!(m_fieldKeys[size_t(i)] == FieldKey{f.name, f.caption, f.kind, f.size, f.precision, f.scale}))
            return false;
    }
    return true;
}

void GridModel::rebuildColumns()
{
    beginResetModel();
    makeColumns();
    m_filter = {};
    compileFilter();
    rebuild();
    endResetModel();
    emit columnsRebuilt();
    emit filterChanged();
    emit groupingChanged();
    emit summariesChanged();
}

void GridModel::onFieldsReset()
{
    if (m_inMemory)
        loadAllQuietly();
    beginResetModel();
    makeColumns();
    m_filter = {};
    compileFilter();
    rebuild();
    endResetModel();
    emit columnsRebuilt();
    emit filterChanged();
    emit groupingChanged();
    emit summariesChanged();
}

void GridModel::loadAll()
{
    if (!m_src || !m_src->isOpen())
        return;
    // Outside any model reset: a non-blocking source is waited for through the event loop, and
    // the views may paint meanwhile. The rows are announced by the reset that follows.
    m_loading = true;
    try {
        m_src->fetchAll();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
}

void GridModel::loadAllQuietly()
{
    try {
        loadAll();
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
    }
}

bool GridModel::fetchAllRows()
{
    if (!m_src || !m_src->isOpen() || m_inMemory)
        return true;
    try {
        return m_src->fetchAll();
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
        return false;
    }
}

void GridModel::setInMemory(bool on)
{
    if (on == m_inMemory)
        return;
    if (on)
        loadAllQuietly(); // every row, also those a running fetch still brings
    beginResetModel();
    m_inMemory = on;
    if (!on) {
        // Grid mode shows no groups: every grouped column goes back into the row, visible.
        for (GridColumn &c : m_columns)
            if (c.groupIndex >= 0) {
                c.groupIndex = -1;
                c.visible = true;
            }
    }
    rebuild();
    endResetModel();
    if (!on && m_filterHandler && m_filter.isActive()) {
        // Back in grid mode the data set filters again, as it did before the switch.
        try {
            m_filterHandler(m_filter);
        } catch (const std::exception &e) {
            emit errorOccurred(QString::fromUtf8(e.what()));
        }
    }
    emit modeChanged(on);
    emit groupingChanged();
}

std::vector<SortSpec> GridModel::sortSpecs() const
{
    std::vector<std::pair<int, SortSpec>> v;
    for (const GridColumn &c : m_columns)
        if (c.sortOrder != SortOrder::None)
            v.push_back({c.sortIndex, SortSpec{c.field, c.sortOrder}});
    std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<SortSpec> out;
    for (auto &p : v)
        out.push_back(p.second);
    return out;
}

void GridModel::setSortMarks(const std::vector<SortSpec> &specs)
{
    for (GridColumn &c : m_columns) {
        c.sortOrder = SortOrder::None;
        c.sortIndex = -1;
    }
    int i = 0;
    for (const SortSpec &s : specs)
        if (s.field >= 0 && s.field < int(m_columns.size()) && s.order != SortOrder::None &&
            m_columns[size_t(s.field)].sortOrder == SortOrder::None) {
            m_columns[size_t(s.field)].sortOrder = s.order;
            m_columns[size_t(s.field)].sortIndex = i++;
        }
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

int GridModel::serverUnsortable(const std::vector<SortSpec> &specs, QString *hint) const
{
    if (m_inMemory || !m_sortHandler)
        return -1;
    for (const SortSpec &s : specs)
        if (s.field >= 0 && s.field < int(m_columns.size()) && s.order != SortOrder::None &&
            !m_columns[size_t(s.field)].serverSortable) {
            const GridColumn &c = m_columns[size_t(s.field)];
            if (hint)
                *hint = c.notSortableHint.isEmpty() ? QStringLiteral("Cannot sort by %1 except in memory mode").arg(c.caption)
                                                    : c.notSortableHint;
            return s.field;
        }
    return -1;
}

void GridModel::checkServerSortable(const std::vector<SortSpec> &specs) const
{
    QString hint;
    if (serverUnsortable(specs, &hint) >= 0)
        throw std::runtime_error(hint.toStdString());
}

void GridModel::setSort(const std::vector<SortSpec> &specs)
{
    checkServerSortable(specs);
    const std::vector<SortSpec> old = sortSpecs();
    setSortMarks(specs);
    if (!m_inMemory && m_sortHandler) {
        try {
            m_sortHandler(sortSpecs());
        } catch (...) {
            setSortMarks(old);
            throw;
        }
        // The handler normally re-queries (a reset follows); without one the marks stand alone.
    } else {
        beginResetModel();
        rebuild();
        endResetModel();
    }
    emit sortChanged();
}

void GridModel::toggleSort(int col, bool add, bool remove)
{
    if (col < 0 || col >= int(m_columns.size()))
        return;
    if (QString hint; !remove && serverUnsortable({{col, SortOrder::Ascending}}, &hint) >= 0) {
        emit sortRefused(col, hint);
        return;
    }
    std::vector<SortSpec> specs = sortSpecs();
    auto it = std::find_if(specs.begin(), specs.end(), [col](const SortSpec &s) { return s.field == col; });
    if (remove) {
        if (it == specs.end())
            return;
        specs.erase(it);
    } else if (add) {
        if (it != specs.end())
            it->order = it->order == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
        else
            specs.push_back({col, SortOrder::Ascending});
    } else {
        const SortOrder next = (it != specs.end() && it->order == SortOrder::Ascending) ? SortOrder::Descending : SortOrder::Ascending;
        specs = {{col, next}};
    }
    setSort(specs);
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    setSort({{column, order == Qt::AscendingOrder ? SortOrder::Ascending : SortOrder::Descending}});
}

void GridModel::setGroupIndex(int col, int groupIndex)
{
    if (col < 0 || col >= int(m_columns.size()) || !m_inMemory)
        return;
    std::vector<int> cols = groupedColumns();
    cols.erase(std::remove(cols.begin(), cols.end(), col), cols.end());
    if (groupIndex >= 0)
        cols.insert(cols.begin() + qMin<ptrdiff_t>(groupIndex, ptrdiff_t(cols.size())), col);
    for (GridColumn &c : m_columns)
        c.groupIndex = -1;
    for (size_t i = 0; i < cols.size(); ++i)
        m_columns[size_t(cols[i])].groupIndex = int(i);
    beginResetModel();
    rebuild();
    endResetModel();
    emit groupingChanged();
}

std::vector<int> GridModel::groupedColumns() const
{
    std::vector<std::pair<int, int>> v;
    for (const GridColumn &c : m_columns)
        if (c.groupIndex >= 0)
            v.push_back({c.groupIndex, c.field});
    std::sort(v.begin(), v.end());
    std::vector<int> out;
    for (auto &p : v)
        out.push_back(p.second);
    return out;
}

void GridModel::setFilter(const GridFilterState &f)
{
    if (f == m_filter)
        return;
    if (!filtersOnClient()) {
        const GridFilterState old = m_filter;
        m_filter = f;
        compileFilter();
        try {
            m_filterHandler(m_filter);
        } catch (...) {
            m_filter = old;
            compileFilter();
            emit filterChanged();
            throw;
        }
        emit filterChanged();
        return;
    }
    beginResetModel();
    m_filter = f;
    compileFilter();
    rebuild();
    endResetModel();
    emit filterChanged();
}

void GridModel::setColumnFilter(int col, const ColumnFilter &cf)
{
    GridFilterState f = m_filter;
    if (cf.isActive())
        f.columns[col] = cf;
    else
        f.columns.erase(col);
    setFilter(f);
}

QString GridModel::filterText() const
{
    return m_src ? DescribeFilter(m_filter, *m_src, m_opt.filterCaseSensitive) : QString();
}

void GridModel::compileFilter()
{
    m_conds.clear();
    m_valueLists.clear();
    if (!m_src)
        return;
    for (const auto &[f, cf] : m_filter.columns) {
        if (f < 0 || f >= m_src->fieldCount())
            continue;
        if (!cf.rowText.trimmed().isEmpty()) {
            FilterCondition c = FilterCondition::parse(cf.rowText, m_src->field(f), m_opt.filterCaseSensitive);
            if (c.op != FilterOp::None)
                m_conds.emplace_back(f, std::move(c));
        }
        if (cf.values)
            m_valueLists.emplace_back(f, *cf.values);
    }
}

bool GridModel::passesFilter(int srow) const
{
    if (!filtersOnClient())
        return true;
    for (const auto &[f, c] : m_conds)
        if (!c.matches(m_src->value(srow, f), m_src->displayText(srow, f)))
            return false;
    for (const auto &[f, vals] : m_valueLists)
        if (!vals.contains(m_src->isNull(srow, f) ? QString() : m_src->displayText(srow, f)))
            return false;
    return true;
}

QStringList GridModel::distinctValues(int col, int maxCount) const
{
    QSet<QString> seen;
    QStringList out;
    if (!m_src || col < 0 || col >= m_src->fieldCount())
        return out;
    const int n = srcRows();
    for (int r = 0; r < n && out.size() < maxCount; ++r) {
        const QString t = m_src->isNull(r, col) ? QString() : m_src->displayText(r, col);
        if (!seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

namespace {
// Sort keys of one column, extracted once per sort so that comparisons touch no QVariant.
struct SortKey
{
    enum Kind { Num, Text } kind = Num;
    bool desc = false;
    std::vector<double> num;
    std::vector<QString> text;
    std::vector<char> null;
};
} // namespace

void GridModel::sortOrder(std::vector<int> &order, const std::vector<SortSpec> &specs) const
{
    if (specs.empty() || order.empty())
        return;
    const int n = srcRows();
    std::vector<SortKey> keys(specs.size());
    for (size_t k = 0; k < specs.size(); ++k) {
        SortKey &key = keys[k];
        const int f = specs[k].field;
        const GridField &fld = m_src->field(f);
        key.desc = specs[k].order == SortOrder::Descending;
        key.null.assign(size_t(n), 0);
        const bool numeric = fld.isNumeric() || fld.isDateTime() || fld.kind == FieldKind::Boolean;
        key.kind = numeric ? SortKey::Num : SortKey::Text;
        if (numeric)
            key.num.assign(size_t(n), 0.0);
        else
            key.text.resize(size_t(n));
        for (int r : order) {
            const QVariant v = m_src->value(r, f);
            if (v.isNull()) {
                key.null[size_t(r)] = 1;
                continue;
            }
            if (numeric) {
                if (v.typeId() == QMetaType::QDateTime)
                    key.num[size_t(r)] = double(v.toDateTime().toMSecsSinceEpoch());
                else if (oda::IsTimeStamp(v)) // to the microsecond, as far as a double holds it
                    key.num[size_t(r)] = double(v.toDateTime().toMSecsSinceEpoch())
                        + double(oda::TimeStampOf(v).Nanos() % 1000000) / 1e6;
                else if (v.typeId() == QMetaType::QDate)
                    key.num[size_t(r)] = double(v.toDate().toJulianDay()) * 86400000.0;
                else
                    key.num[size_t(r)] = v.toDouble();
            } else if (v.typeId() == QMetaType::QString) {
                key.text[size_t(r)] = v.toString().toCaseFolded();
            } else {
                key.text[size_t(r)] = m_src->displayText(r, f).toCaseFolded();
            }
        }
    }
    // Oracle's order: NULLs last ascending, first descending; text without regard to case (the
    // keys are case-folded). One key: sort compact (key, position) entries, which keeps the
    // comparisons in cache; ties keep their previous order through the position.
    if (keys.size() == 1) {
        const SortKey &k = keys[0];
        std::vector<int> nulls, out;
        out.reserve(order.size());
        if (k.kind == SortKey::Num) {
            struct E { double v; int pos; };
            std::vector<E> e;
            e.reserve(order.size());
            for (size_t i = 0; i < order.size(); ++i) {
                const int r = order[i];
                if (k.null[size_t(r)]) nulls.push_back(r); else e.push_back({k.num[size_t(r)], int(i)});
            }
            if (k.desc)
                std::sort(e.begin(), e.end(), [](const E &a, const E &b) { return a.v != b.v ? a.v > b.v : a.pos < b.pos; });
            else
                std::sort(e.begin(), e.end(), [](const E &a, const E &b) { return a.v != b.v ? a.v < b.v : a.pos < b.pos; });
            for (const E &x : e) out.push_back(order[size_t(x.pos)]);
        } else {
            struct E { const QChar *p; int len; int pos; };
            std::vector<E> e;
            e.reserve(order.size());
            for (size_t i = 0; i < order.size(); ++i) {
                const int r = order[i];
                if (k.null[size_t(r)]) nulls.push_back(r);
                else e.push_back({k.text[size_t(r)].constData(), int(k.text[size_t(r)].size()), int(i)});
            }
            const bool desc = k.desc;
            std::sort(e.begin(), e.end(), [desc](const E &a, const E &b) {
                const int c = QStringView(a.p, a.len).compare(QStringView(b.p, b.len));
                if (c != 0) return desc ? c > 0 : c < 0;
                return a.pos < b.pos;
            });
            for (const E &x : e) out.push_back(order[size_t(x.pos)]);
        }
        if (k.desc) out.insert(out.begin(), nulls.begin(), nulls.end());
        else out.insert(out.end(), nulls.begin(), nulls.end());
        order.swap(out);
        return;
    }
    auto less = [&keys](int a, int b) {
        for (const SortKey &k : keys) {
            const bool na = k.null[size_t(a)], nb = k.null[size_t(b)];
            int c;
            if (na || nb)
                c = na == nb ? 0 : (na ? 1 : -1);
            else if (k.kind == SortKey::Num)
                c = k.num[size_t(a)] < k.num[size_t(b)] ? -1 : (k.num[size_t(b)] < k.num[size_t(a)] ? 1 : 0);
            else
                c = k.text[size_t(a)].compare(k.text[size_t(b)]);
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
}

void GridModel::rebuild()
{
    m_sumsDirty = true;
    m_groupCols = m_inMemory ? groupedColumns() : std::vector<int>{};
    const std::vector<SortSpec> specs = sortSpecs();
    const bool clientSort = (m_inMemory || !m_sortHandler) && !specs.empty();
    const bool filtered = filtersOnClient() && (!m_conds.empty() || !m_valueLists.empty());
    const int n = srcRows();
    if (!filtered && !clientSort && m_groupCols.empty()) {
        m_identity = true;
        m_order.clear();
        m_order.shrink_to_fit();
        m_items.clear();
        m_groups.clear();
        return;
    }
    m_identity = false;
    m_order.clear();
    m_order.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        if (!filtered || passesFilter(r))
            m_order.push_back(r);
    m_order.shrink_to_fit();
    std::vector<SortSpec> keys;
    for (int g : m_groupCols) {
        const SortOrder o = m_columns[size_t(g)].sortOrder;
        keys.push_back({g, o == SortOrder::Descending ? SortOrder::Descending : SortOrder::Ascending});
    }
    if (clientSort || !m_groupCols.empty())
        for (const SortSpec &s : specs)
            if (std::find(m_groupCols.begin(), m_groupCols.end(), s.field) == m_groupCols.end())
                keys.push_back(s);
    if (!keys.empty() && (clientSort || !m_groupCols.empty()))
        sortOrder(m_order, keys);
    rebuildItems();
}

void GridModel::rebuildItems()
{
    m_items.clear();
    m_groups.clear();
    if (m_groupCols.empty())
        return;
    const int levels = int(m_groupCols.size());
    std::vector<std::vector<int>> children(1); // children[0]: top-level groups; children[g+1]: of group g
    std::function<void(int, int, int, int, const QString &)> build = [&](int level, int first, int last, int parent, const QString &ppath) {
        const int f = m_groupCols[size_t(level)];
        int i = first;
        while (i <= last) {
            const bool nul = m_src->isNull(m_order[size_t(i)], f);
            const QString key = nul ? QString() : m_src->displayText(m_order[size_t(i)], f);
            int j = i;
            while (j + 1 <= last) {
                const int r = m_order[size_t(j + 1)];
                const bool n2 = m_src->isNull(r, f);
                if (n2 != nul || (!nul && m_src->displayText(r, f).compare(key, Qt::CaseInsensitive) != 0))
                    break;
                ++j;
            }
            const int gid = int(m_groups.size());
            const QString path = ppath + QChar(0x1f) + (nul ? QStringLiteral("\x1e") : key);
            m_groups.push_back(Group{level, i, j, parent, path, nul ? QString() : key, j - i + 1});
            children[size_t(parent + 1)].push_back(gid);
            children.emplace_back();
            if (level + 1 < levels)
                build(level + 1, i, j, gid, path);
            i = j + 1;
        }
    };
    if (!m_order.empty())
        build(0, 0, int(m_order.size()) - 1, -1, QString());
    std::function<void(int)> emitGroup = [&](int g) {
        m_items.push_back({int(RowKind::Group), g});
        const Group &grp = m_groups[size_t(g)];
        if (!(m_allExpanded || m_expanded.contains(grp.path)))
            return;
        if (grp.level + 1 < levels) {
            for (int c : children[size_t(g + 1)])
                emitGroup(c);
        } else {
            for (int p = grp.first; p <= grp.last; ++p)
                m_items.push_back({int(RowKind::Data), m_order[size_t(p)]});
        }
        if (m_opt.groupFooters)
            m_items.push_back({int(RowKind::GroupFooter), g});
    };
    for (int g : children[0])
        emitGroup(g);
}

void GridModel::setExpanded(int row, bool expanded)
{
    if (rowKind(row) != RowKind::Group)
        return;
    const Group &grp = m_groups[size_t(m_items[size_t(row)].ref)];
    const bool now = m_allExpanded || m_expanded.contains(grp.path);
    if (now == expanded)
        return;
    if (m_allExpanded) {
        // Leave "all expanded" for the explicit set, keeping every other group open.
        m_allExpanded = false;
        for (const Group &g : m_groups)
            m_expanded.insert(g.path);
    }
    if (expanded)
        m_expanded.insert(grp.path);
    else
        m_expanded.remove(grp.path);
    const std::vector<Item> old = m_items;
    rebuildItems();
    const int delta = int(m_items.size()) - int(old.size());
    // Only the rows below the group row change, so the view keeps its place.
    std::vector<Item> fresh;
    fresh.swap(m_items);
    m_items = old;
    if (delta > 0) {
        beginInsertRows({}, row + 1, row + delta);
        m_items.swap(fresh);
        endInsertRows();
    } else if (delta < 0) {
        beginRemoveRows({}, row + 1, row - delta);
        m_items.swap(fresh);
        endRemoveRows();
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GridModel::relayout()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

void GridModel::expandAll(bool expanded)
{
    beginResetModel();
    m_allExpanded = expanded;
    m_expanded.clear();
    rebuildItems();
    endResetModel();
}

RowKind GridModel::rowKind(int row) const
{
    if (!m_groupCols.empty() && row >= 0 && row < int(m_items.size()))
        return RowKind(m_items[size_t(row)].kind);
    return RowKind::Data;
}

int GridModel::sourceRow(int row) const
{
    if (row < 0)
        return -1;
    if (!m_groupCols.empty()) {
        if (row >= int(m_items.size()) || m_items[size_t(row)].kind != int(RowKind::Data))
            return -1;
        return m_items[size_t(row)].ref;
    }
    if (m_identity)
        return row < rowCount() ? row : -1;
    return row < int(m_order.size()) ? m_order[size_t(row)] : -1;
}

int GridModel::rowOfSource(int srow) const
{
    if (srow < 0)
        return -1;
    if (!m_groupCols.empty()) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].kind == int(RowKind::Data) && m_items[i].ref == srow)
                return int(i);
        return -1;
    }
    if (m_identity)
        return srow < rowCount() ? srow : -1;
    auto it = std::find(m_order.begin(), m_order.end(), srow);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

int GridModel::groupLevel(int row) const
{
    if (m_groupCols.empty() || row < 0 || row >= int(m_items.size()))
        return 0;
    const Item &it = m_items[size_t(row)];
    if (it.kind == int(RowKind::Data))
        return int(m_groupCols.size());
    return m_groups[size_t(it.ref)].level;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_src)
        return 0;
    if (!m_groupCols.empty())
        return int(m_items.size());
    return m_identity ? m_src->rowCount() : int(m_order.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::summaryOf(int col, SummaryKind k, int first, int last) const
{
    if (k == SummaryKind::None)
        return {};
    double sum = 0;
    qint64 count = 0;
    std::optional<double> mn, mx;
    for (int p = first; p <= last; ++p) {
        const int r = m_identity ? p : m_order[size_t(p)];
        const QVariant v = m_src->value(r, col);
        if (v.isNull())
            continue;
        ++count;
        if (k == SummaryKind::Count)
            continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            continue;
        sum += d;
        mn = mn ? qMin(*mn, d) : d;
        mx = mx ? qMax(*mx, d) : d;
    }
    switch (k) {
    case SummaryKind::Sum: return sum;
    case SummaryKind::Count: return count;
    case SummaryKind::Min: return mn ? QVariant(*mn) : QVariant();
    case SummaryKind::Max: return mx ? QVariant(*mx) : QVariant();
    case SummaryKind::Average: return count ? QVariant(sum / double(count)) : QVariant();
    default: return {};
    }
}

void GridModel::computeSummaries() const
{
    if (!m_sumsDirty)
        return;
    m_sumsDirty = false;
    const int nc = int(m_columns.size());
    const int n = dataRowCount();
    m_footer.assign(size_t(nc), QVariant());
    m_groupSums.assign(m_groups.size() * size_t(nc), QVariant());
    if (!m_src)
        return;
    for (int c = 0; c < nc; ++c) {
        const GridColumn &col = m_columns[size_t(c)];
        if (col.footerSummary != SummaryKind::None && n > 0)
            m_footer[size_t(c)] = summaryOf(c, col.footerSummary, 0, n - 1);
        if (col.groupFooterSummary != SummaryKind::None)
            for (size_t g = 0; g < m_groups.size(); ++g)
                m_groupSums[g * size_t(nc) + size_t(c)] = summaryOf(c, col.groupFooterSummary, m_groups[g].first, m_groups[g].last);
    }
}

QString GridModel::formatSummary(int col, SummaryKind k, const QVariant &v) const
{
    if (v.isNull())
        return {};
    if (k == SummaryKind::Count)
        return QString::number(v.toLongLong());
    GridField f = m_src->field(col);
    f.displayFormat = m_columns[size_t(col)].summaryFormat.isEmpty() ? f.displayFormat : m_columns[size_t(col)].summaryFormat;
    if (f.displayFormat.isEmpty())
        return QString::number(v.toDouble(), 'g', 15);
    return GridDataSource::formatValue(f, v);
}

QVariant GridModel::footerValue(int col) const
{
    computeSummaries();
    return col >= 0 && col < int(m_footer.size()) ? m_footer[size_t(col)] : QVariant();
}

QString GridModel::footerText(int col) const
{
    if (col < 0 || col >= int(m_columns.size()))
        return {};
    return formatSummary(col, m_columns[size_t(col)].footerSummary, footerValue(col));
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_src)
        return {};
    const int row = index.row(), col = index.column();
    const RowKind kind = rowKind(row);
    if (role == RowKindRole)
        return int(kind);
    if (role == GroupLevelRole)
        return groupLevel(row);
    if (kind != RowKind::Data) {
        const Group &g = m_groups[size_t(m_items[size_t(row)].ref)];
        const GridColumn &gc = m_columns[size_t(m_groupCols[size_t(g.level)])];
        switch (role) {
        case GroupExpandedRole: return m_allExpanded || m_expanded.contains(g.path);
        case Qt::DisplayRole: {
            const GridColumn &c = m_columns[size_t(col)];
            if (c.groupFooterSummary != SummaryKind::None) {
                computeSummaries();
                return formatSummary(col, c.groupFooterSummary, m_groupSums[size_t(m_items[size_t(row)].ref) * m_columns.size() + size_t(col)]);
            }
            if (kind == RowKind::Group && col == m_groupTextColumn)
                return gc.caption + QStringLiteral(" : ") + (g.text.isEmpty() ? QStringLiteral("<null>") : g.text) +
                       QStringLiteral(" (") + QString::number(g.count) + QLatin1Char(')');
            return {};
        }
        case Qt::FontRole:
            if (kind == RowKind::Group) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::TextAlignmentRole:
            return m_columns[size_t(col)].groupFooterSummary != SummaryKind::None ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        default: return {};
        }
    }
    const int srow = sourceRow(row);
    if (srow < 0)
        return {};
    const GridColumn &column = m_columns[size_t(col)];
    if (!column.images.empty() && (role == Qt::DisplayRole || role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
        if (const GridImage *image = column.imageFor(m_src->displayText(srow, col))) {
            if (role == Qt::DecorationRole)
                return image->image;
            if (role == Qt::ToolTipRole)
                return m_opt.builtInHints ? QVariant(image->description) : QVariant();
            if (!column.imageText)
                return QString();
        }
    }
    switch (role) {
    case Qt::DisplayRole: {
        QString t = m_src->displayText(srow, col);
        if (m_opt.cellTextMaxLineCount > 0 && t.contains(QLatin1Char('\n'))) {
            QStringList lines = t.split(QLatin1Char('\n'));
            if (lines.size() > m_opt.cellTextMaxLineCount) {
                lines = lines.mid(0, m_opt.cellTextMaxLineCount);
                lines.last() += QStringLiteral("...");
            }
            t = lines.join(QLatin1Char('\n'));
        }
        return t;
    }
    case Qt::EditRole: return m_src->value(srow, col);
    case FullTextRole: return m_src->displayText(srow, col);
    case Qt::ToolTipRole: return m_opt.builtInHints ? QVariant(m_src->displayText(srow, col)) : QVariant();
    case IsNullRole: return m_src->isNull(srow, col);
    case SourceRowRole: return srow;
    case Qt::TextAlignmentRole: {
        const GridColumn &c = m_columns[size_t(col)];
        if (c.alignment)
            return int(c.alignment | Qt::AlignVCenter);
        return m_src->field(col).isNumeric() ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        if (column.backgroundColor.isValid())
            return QBrush(column.backgroundColor);
        const QColor &c = (row % 2) ? m_opt.oddColor : m_opt.evenColor;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::ForegroundRole:
        return column.textColor.isValid() ? QVariant(QBrush(column.textColor)) : QVariant();
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_src)
        return false;
    const int srow = sourceRow(index.row());
    if (srow < 0)
        return false;
    try {
        m_src->setValue(srow, index.column(), value);
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_src)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (rowKind(index.row()) != RowKind::Data)
        return f;
    const GridColumn &c = m_columns[size_t(index.column())];
    // Read-only cells still open an editor so that their text can be selected and copied.
    if (c.editor != EditorKind::Default || m_src->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString();
        return {};
    }
    if (section < 0 || section >= int(m_columns.size()))
        return {};
    const GridColumn &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return c.caption;
    case Qt::ToolTipRole: return m_opt.builtInHints ? QVariant(c.caption) : QVariant();
    case SortOrderRole: return int(c.sortOrder);
    case SortIndexRole: return c.sortIndex;
    case CaptionMarksRole: return (c.captionBold ? 1 : 0) | (c.captionUnderline ? 2 : 0);
    default: return {};
    }
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    // Not while rows are on their way by themselves: asking would only spin.
    return !parent.isValid() && m_src && m_src->isOpen() && !m_inMemory && !m_src->atEnd() && !m_src->isBusy();
}

void GridModel::fetchOnce()
{
    if (canFetchMore({}))
        fetchMore({});
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int step = qMax(m_src->fetchSize(), m_opt.gridModeBufferCount);
    const int before = rowCount();
    try {
        // With a filter hiding the rows fetched, a few more steps, but never the whole table.
        for (int i = 0; i < 20 && !m_src->atEnd(); ++i) {
            if (m_src->fetchMore(step) == 0 || rowCount() > before)
                break;
        }
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
    }
}

void GridModel::onReset()
{
    if (m_inMemory)
        loadAllQuietly();
    beginResetModel();
    // Other fields than the columns were built from (a reopen on another table with as many
    // columns, say): old captions, editors, marks and filters would describe the wrong data.
    const bool fresh = m_src && !fieldsMatchColumns();
    if (fresh) {
        makeColumns();
        m_filter = {};
        compileFilter();
    }
    rebuild();
    endResetModel();
    if (fresh) {
        emit columnsRebuilt();
        emit filterChanged();
        emit groupingChanged();
    }
    emit summariesChanged();
}

void GridModel::onAppended(int first, int count)
{
    if (m_loading || count <= 0)
        return;
    m_sumsDirty = true;
    if (m_identity && m_groupCols.empty()) {
        // The source already holds the rows; announce them in one step.
        beginInsertRows({}, first, first + count - 1);
        endInsertRows();
    } else if (!m_inMemory && m_groupCols.empty()) {
        std::vector<int> add;
        for (int r = first; r < first + count; ++r)
            if (passesFilter(r))
                add.push_back(r);
        if (!add.empty()) {
            const int at = int(m_order.size());
            beginInsertRows({}, at, at + int(add.size()) - 1);
            m_order.insert(m_order.end(), add.begin(), add.end());
            endInsertRows();
        }
    } else {
        beginResetModel();
        rebuild();
        endResetModel();
    }
    emit summariesChanged();
}

void GridModel::onInserted(int srow)
{
    m_sumsDirty = true;
    if (!m_groupCols.empty()) {
        beginResetModel();
        rebuild();
        endResetModel();
        return;
    }
    if (m_identity) {
        beginInsertRows({}, srow, srow);
        endInsertRows();
        return;
    }
    const int at = srow == 0 ? 0 : rowOfSource(srow - 1) + 1;
    for (int &r : m_order)
        if (r >= srow)
            ++r;
    const int pos = at <= 0 && srow != 0 ? int(m_order.size()) : at;
    beginInsertRows({}, pos, pos);
    m_order.insert(m_order.begin() + pos, srow);
    endInsertRows();
}

void GridModel::onRemoved(int srow)
{
    m_sumsDirty = true;
    // The view moves its current index off the removed row by itself; that is no user's move.
    const QScopedValueRollback<bool> removing(m_removingRows, true);
    if (!m_groupCols.empty()) {
        beginResetModel();
        rebuild();
        endResetModel();
        emit summariesChanged();
        return;
    }
    if (m_identity) {
        beginRemoveRows({}, srow, srow);
        endRemoveRows();
    } else {
        const int pos = rowOfSource(srow);
        if (pos >= 0) {
            beginRemoveRows({}, pos, pos);
            m_order.erase(m_order.begin() + pos);
            endRemoveRows();
        }
        for (int &r : m_order)
            if (r > srow)
                --r;
    }
    emit summariesChanged();
}

void GridModel::onChanged(int srow)
{
    m_sumsDirty = true;
    const int r = rowOfSource(srow);
    if (r >= 0 && !m_columns.empty())
        emit dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
    emit summariesChanged();
}

size_t GridModel::overheadBytes() const
{
    size_t b = m_order.capacity() * sizeof(int) + m_items.capacity() * sizeof(Item) + m_groups.capacity() * sizeof(Group);
    for (const Group &g : m_groups)
        b += size_t(g.path.capacity() + g.text.capacity()) * sizeof(QChar);
    b += (m_footer.capacity() + m_groupSums.capacity()) * sizeof(QVariant);
    return b;
}

} // namespace vgrid
