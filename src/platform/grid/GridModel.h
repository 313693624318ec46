// The table model of the data grid. One model column per field. Two modes:
// - grid mode: rows come from the source as the view scrolls (canFetchMore/fetchMore); a sort is
//   handed to the owner's sort handler, which re-queries the server;
// - in-memory mode: every row is fetched; the model sorts, filters and groups on the client and
//   keeps only row numbers (4 bytes per row, plus 8 per visible row when grouped).
#pragma once
#include "platform/grid/GridDataSource.h"
#include "platform/grid/GridFilter.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <functional>

namespace vgrid {

enum class EditorKind { Default, Text, Masked, Calc, DateTime, Memo, BlobPopup, Button };
enum class SummaryKind { None, Sum, Count, Min, Max, Average };

// One image of an image column: shown in the cells whose text is value.
struct GridImage
{
    QString value;
    QIcon image;
    QString description; // the cell's hint
};

// What the user and the helpers set per column.
struct GridColumn
{
    int field = -1;
    QString caption;
    int width = 100;
    int minWidth = 20;
    int bestFitMaxWidth = 0; // 0: no limit
    SortOrder sortOrder = SortOrder::None;
    int sortIndex = -1;
    int groupIndex = -1;
    bool visible = true;
    EditorKind editor = EditorKind::Default;
    bool editorReadOnly = false;
    bool deleteClears = false;          // the Delete key sets the value to NULL
    bool popupResizable = false;
    Qt::Alignment alignment = {};       // empty: right for numbers, left otherwise
    // The caption's marks (key columns bold, required ones underlined) and the cells' colours
    // (read-only columns grey); invalid colours leave the view's own.
    bool captionBold = false;
    bool captionUnderline = false;
    QColor textColor, backgroundColor;
    std::function<void(int sourceRow, int field)> buttonHandler; // the ellipsis button
    // The filter row's lookup button: true with the text to filter on, false when cancelled.
    std::function<bool(int field, QString &text)> filterLookup;
    // False for values the server cannot order by (LOB, RAW, XML, objects): in grid mode a header
    // click is refused with notSortableHint instead of re-querying; in-memory mode still sorts.
    bool serverSortable = true;
    QString notSortableHint;
    SummaryKind footerSummary = SummaryKind::None;
    SummaryKind groupFooterSummary = SummaryKind::None;
    QString summaryFormat;
    // An image column: a cell whose text matches an entry shows its image instead of the text
    // (with the text beside it when imageText); other cells show their text.
    std::vector<GridImage> images;
    bool imageText = false;
    const GridImage *imageFor(const QString &text) const
    {
        for (const GridImage &i : images)
            if (i.value == text)
                return &i;
        return nullptr;
    }
};

enum class RowKind { Data, Group, GroupFooter };

enum GridRole {
    RowKindRole = Qt::UserRole + 1,
    SourceRowRole,
    GroupLevelRole,
    GroupExpandedRole,
    IsNullRole,
    SortOrderRole,
    SortIndexRole,
    FullTextRole,   // the whole display text, whatever the tooltip and line-count options say
    CaptionMarksRole, // header: 1 bold, 2 underlined (or both)
};

struct GridModelOptions
{
    bool filterCaseSensitive = true;
    int cellTextMaxLineCount = 5;
    int gridModeBufferCount = 50; // rows fetched per scroll step in grid mode (at least)
    bool builtInHints = true;     // false: no tooltips of cells and captions (the owner shows its own)
    bool groupFooters = false;    // a footer row closes each expanded group
    QColor evenColor, oddColor;   // invalid: the view's alternating colours
};

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using SortHandler = std::function<void(const std::vector<SortSpec> &)>;
    // Receives the whole filter state whenever it changes in grid mode; the owner filters the data
    // set (and re-queries). Throwing refuses the filter: the previous state comes back.
    using FilterHandler = std::function<void(const GridFilterState &)>;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    void setSource(GridDataSource *src);
    GridDataSource *source() const { return m_src; }
    GridModelOptions &options() { return m_opt; }

    bool isInMemory() const { return m_inMemory; }
    // Switching to in-memory fetches every row; switching to grid mode ungroups every column.
    void setInMemory(bool on);

    // Columns (one per field, index = field index).
    int columnCountRaw() const { return int(m_columns.size()); }
    GridColumn &column(int c) { return m_columns.at(size_t(c)); }
    const GridColumn &column(int c) const { return m_columns.at(size_t(c)); }
    // Fresh columns from the source's fields: captions, editors, sort marks and filter start over.
    void rebuildColumns();

    // Sorting: the sorted columns by sort index.
    std::vector<SortSpec> sortSpecs() const;
    // Sets the sort state; grid mode hands it to the sort handler (whose exception restores the
    // previous state and is rethrown), in-memory mode sorts at once.
    void setSort(const std::vector<SortSpec> &specs);
    // Header click: alone (replace), add (Shift) or remove (Ctrl).
    void toggleSort(int col, bool add, bool remove);
    void setSortHandler(SortHandler h) { m_sortHandler = std::move(h); }
    // Sort marks only, no re-sort (the owner applies the server's ORDER BY to the view).
    void setSortMarks(const std::vector<SortSpec> &specs);
    // In grid mode with a sort handler: the first column of specs that the server cannot sort
    // by, with its hint; -1 when there is none.
    int serverUnsortable(const std::vector<SortSpec> &specs, QString *hint = nullptr) const;

    // Grouping (in-memory mode).
    void setGroupIndex(int col, int groupIndex); // -1 ungroups
    std::vector<int> groupedColumns() const;
    void setExpanded(int row, bool expanded);
    void expandAll(bool expanded);
    bool isGrouped() const { return !m_groupCols.empty(); }
    // The column whose cells carry the group rows' text (the first one shown).
    void setGroupTextColumn(int col) { m_groupTextColumn = col; }
    // Lays the rows out again after an option changed (group footers, say).
    void relayout();

    // Filtering. With a filter handler, grid mode hands the filter to the owner and shows every
    // row the source delivers; in-memory mode always filters here.
    void setFilterHandler(FilterHandler h) { m_filterHandler = std::move(h); }
    bool filtersOnClient() const { return m_inMemory || !m_filterHandler; }
    const GridFilterState &filter() const { return m_filter; }
    // The handler's exception restores the previous state and is rethrown.
    void setFilter(const GridFilterState &f);
    void setColumnFilter(int col, const ColumnFilter &cf);
    QString filterText() const;
    // Distinct display texts of a column (at most maxCount, sorted), for the value-list filter.
    QStringList distinctValues(int col, int maxCount) const;

    // Row mapping.
    RowKind rowKind(int row) const;
    int sourceRow(int row) const;           // -1 for group rows
    int rowOfSource(int sourceRow) const;   // -1 when filtered out or collapsed
    int groupLevel(int row) const;
    int dataRowCount() const { return int(m_identity ? srcRows() : m_order.size()); }

    // Summaries.
    QString footerText(int col) const;      // footer (all filtered rows)
    QVariant footerValue(int col) const;
    // Fetches on demand the way the view would: at most one source fetch.
    void fetchOnce();
    // Every row in grid mode, waiting for a non-blocking run (see GridDataSource::fetchAll);
    // false when the user broke it off or the fetch failed (reported by errorOccurred).
    Q_INVOKABLE bool fetchAllRows();

    // True while rows are being removed (the view's current index may move meanwhile).
    bool removingRows() const { return m_removingRows; }

    // Memory the model itself holds for rows (bytes), without the values.
    size_t overheadBytes() const;

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sortChanged();
    void filterChanged();
    void groupingChanged();
    void modeChanged(bool inMemory);
    void errorOccurred(const QString &message);
    void summariesChanged();
    // A header click asked for a server sort of a column that has none.
    void sortRefused(int col, const QString &hint);
    // The columns were built afresh for new fields.
    void columnsRebuilt();

private:
    struct Item { int kind; int ref; }; // kind: RowKind; ref: source row or group number
    struct Group { int level; int first; int last; int parent; QString path; QString text; int count; };

    int srcRows() const { return m_src ? m_src->rowCount() : 0; }
    bool passesFilter(int srow) const;
    void compileFilter();
    void rebuild();             // order, sort, groups; inside a model reset
    void rebuildItems();
    void sortOrder(std::vector<int> &order, const std::vector<SortSpec> &keys) const;
    void computeSummaries() const;
    QVariant summaryOf(int col, SummaryKind k, int first, int last) const;
    QString formatSummary(int col, SummaryKind k, const QVariant &v) const;
    void onReset();
    void onFieldsReset();
    void makeColumns();
    bool fieldsMatchColumns() const;
    void checkServerSortable(const std::vector<SortSpec> &specs) const;
    void onAppended(int first, int count);
    void onInserted(int row);
    void onRemoved(int row);
    void onChanged(int row);
    void loadAll();
    void loadAllQuietly(); // errors reported by errorOccurred

    QPointer<GridDataSource> m_src;
    GridModelOptions m_opt;
    std::vector<GridColumn> m_columns;
    bool m_inMemory = false;
    bool m_loading = false;
    bool m_removingRows = false;
    SortHandler m_sortHandler;
    FilterHandler m_filterHandler;
    // What the columns were built from, to tell a reopen from new fields of the same count.
    struct FieldKey { QString name, caption; FieldKind kind; int size, precision, scale; bool operator==(const FieldKey &) const = default; };
    std::vector<FieldKey> m_fieldKeys;
    GridFilterState m_filter;
    std::vector<std::pair<int, FilterCondition>> m_conds;
    std::vector<std::pair<int, QSet<QString>>> m_valueLists;

    bool m_identity = true;     // row i is source row i (no filter, no client sort)
    std::vector<int> m_order;   // source rows in display order when not identity
    std::vector<int> m_groupCols;
    std::vector<Group> m_groups;
    std::vector<Item> m_items;  // visible rows when grouped
    QSet<QString> m_expanded;   // group paths
    bool m_allExpanded = false;
    int m_groupTextColumn = 0;
    mutable bool m_sumsDirty = true;
    mutable std::vector<QVariant> m_footer;      // per column
    mutable std::vector<QVariant> m_groupSums;   // group * columns
};

} // namespace vgrid
