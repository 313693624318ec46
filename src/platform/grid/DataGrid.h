// The data grid widget: a table view over a GridDataSource with a header that carries sort marks
// and the filter row, a row indicator, a group-by box, footer sums, a filter box with the recent
// filters, a navigator, in-place editors, incremental search, best fit and hit tests.
#pragma once
#include "platform/grid/GridModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QWidget>
#include <map>

class QLineEdit;
class QLabel;
class QToolButton;
class QMenu;
class QHBoxLayout;

namespace vgrid {

class DataGrid;
class GridDelegate;

struct GridOptions
{
    bool filterCaseSensitive = true;
    int filterMaxValueListCount = 70;
    bool unlimitedBestFit = false;
    int bestFitMaxRows = 250;          // 0: every row
    int cellTextMaxLineCount = 5;
    bool autoCellHeight = false;       // rows grow to their text's lines, at most cellTextMaxLineCount
    bool builtInHints = true;          // tooltips of cells and captions; off when the owner shows its own
    int headerHeight = 0;              // pixels; 0: one line
    bool showIndicator = true;
    int indicatorWidth = 16;
    bool footerVisible = false;
    bool groupFootersVisible = false;
    bool groupByBoxVisible = false;
    bool filterRowVisible = false;
    bool filterRowImmediate = true;    // false: applied when the filter cell is left
    bool filterBoxVisible = true;
    int recentFilterCount = 5;
    bool immediateEditor = false;      // a click opens the cell editor at once
    bool incrementalSearch = true;
    bool navigatorVisible = false;
    bool allowEdit = true;
    bool allowInsert = false;
    bool allowDelete = false;
    bool columnMoving = true;
    bool columnHiding = true;
    bool horizontalGridLines = true;
    bool tabMovesToNextCell = true;
    int gridModeBufferCount = 50;
    bool focusTopRowAfterSorting = false;
    QColor evenColor, oddColor, inactiveSelectionColor;
};

enum class HitZone { None, Cell, Header, FilterRow, RowIndicator, GroupRow, Footer, GroupByBox, EmptyArea };

struct GridHit
{
    HitZone zone = HitZone::None;
    int row = -1;       // view row
    int column = -1;    // field index
    int sourceRow = -1;
};

// The column header: captions with sort marks (and sort positions when several columns sort),
// the filter row below the captions, a value-list button on the hovered caption.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(DataGrid *grid);
    int captionHeight() const;
    int filterRowHeight() const;
    QSize sizeHint() const override;
    void editFilter(int logical);          // opens the filter-row editor of a column
    QLineEdit *filterEditor() const { return m_editor; }
    QAction *filterLookupAction() const { return m_lookup; }
    bool inFilterRow(const QPoint &p) const { return p.y() >= captionHeight(); }
    QRect valueListButtonRect(int logical) const;
    // Room the sort mark (and the sort position when several columns sort) takes at the right of
    // a caption; with assumeSorted, the room a mark would take once the column is sorted.
    int sortMarkWidth(int logical, bool assumeSorted) const;
    // Width left for the caption text of a section at its present size.
    int captionTextWidth(int logical) const;

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    QSize sectionSizeFromContents(int logical) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void commitFilter();
    void placeEditor();
    friend class DataGrid;
    DataGrid *m_grid;
    int m_captionHeight = 0; // from the grid's options, kept here for layouts during teardown
    bool m_filterRow = false;
    QLineEdit *m_editor = nullptr;
    QAction *m_lookup = nullptr; // the editor's lookup button, for columns with a filter lookup
    int m_editCol = -1;
    int m_hover = -1;
    QPoint m_pressPos;
    int m_pressSection = -1;
    int m_pressVisual = -1;
    QPoint m_refusedAt; // where the last sort click was, for the hint of a refused sort
};

// The table view itself: keyboard handling, the row indicator, group rows.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(DataGrid *grid);
    QString searchText() const { return m_search; }
    void clearSearch() { m_search.clear(); }
    using QTableView::edit;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // Automatic cell height: the rows in sight get the height of their tallest cell text.
    void fitVisibleRowHeights();
    void paintVerticalLines();
    void paintGroupTexts();
    int rowHeightFor(int row) const;
    bool incrementalSearch(const QString &text, int from, int step);
    DataGrid *m_grid;
    QString m_search;
    bool m_searching = false;
    friend class DataGrid;
};

struct GridBand
{
    QString caption;
    std::vector<int> fields; // in order
    bool fixed = false;      // kept at the left
};

class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSource(GridDataSource *src); // not owned
    GridDataSource *dataSource() const { return m_model->source(); }
    GridModel *model() const { return m_model; }
    GridView *view() const { return m_view; }
    GridHeader *header() const { return m_header; }
    GridOptions &options() { return m_opt; }
    // Pushes the options into the view, header, footer and model.
    void applyOptions();

    // Columns are one per field; their visual order, width and visibility live in the header.
    int columnCount() const { return m_model->columnCountRaw(); }
    GridColumn &column(int field) { return m_model->column(field); }
    int columnByName(const QString &fieldName) const; // -1 when none
    int visualIndex(int field) const;
    void moveColumn(int field, int toVisual);
    void setColumnWidth(int field, int width);
    int columnWidth(int field) const;
    void setColumnVisible(int field, bool visible);
    bool isColumnVisible(int field) const;
    // Reapplies the width limits, editors and visibility of every column after the caller changed them.
    void syncColumns();
    std::vector<int> visibleColumnsInOrder() const;

    // Modes. Switching keeps the current row.
    void setInMemory(bool on);
    bool isInMemory() const { return m_model->isInMemory(); }
    void setSortHandler(GridModel::SortHandler h) { m_model->setSortHandler(std::move(h)); }
    // Marks a column that the server cannot sort by (LOB, RAW, XML, objects): in grid mode its
    // header click shows the hint instead of re-querying.
    void setColumnServerSortable(int field, bool sortable, const QString &hint = {});
    // Hands the filter to the owner in grid mode (see GridModel::FilterHandler).
    void setFilterHandler(GridModel::FilterHandler h) { m_model->setFilterHandler(std::move(h)); }
    // The filter as the data set takes it.
    std::vector<FilterCriterion> filterCriteria() const;
    // The filter (and whether the filter box switched it off), saved by field names.
    QByteArray saveFilter() const;
    // False when the text is no saved filter; the filter is then left as it is.
    bool restoreFilter(const QByteArray &saved);
    // Builds the columns afresh for the source's fields (a new statement on the same data set).
    void rebuildColumns() { m_model->rebuildColumns(); }
    // Sorts; errors of the sort handler are reported through errorOccurred and leave the marks.
    bool sortBy(const std::vector<SortSpec> &specs);
    void setGroupIndex(int field, int groupIndex);

    // Filters.
    void setFilterRowText(int field, const QString &text);
    QString filterRowText(int field) const;
    void setValueFilter(int field, const QStringList &values); // empty list: no value filter
    // The value list of a column: a pop-up of checkable values (at most "Filter Max Value List
    // Count"), applied with OK; returns the pop-up (owned by the grid, deleted on close).
    QWidget *openValueList(int field);
    void clearFilter();
    QStringList recentFilters() const;
    void applyRecentFilter(int index);
    void setFilterEnabled(bool on); // the filter box's check box

    // Current record (source row numbers) and focused column (field).
    int currentSourceRow() const;
    bool setCurrentSourceRow(int sourceRow); // false when not shown
    int focusedField() const;
    void setFocusedField(int field);
    // Moves to the last record, fetching every row in grid mode.
    void gotoLast();
    // Fetches the rest of the rows for Last in place of the model's own fetch (the owner's
    // breakable one); rows it leaves unfetched stay unfetched.
    void setFetchAllHandler(std::function<void()> AHandler) { m_fetchAllHandler = std::move(AHandler); }
    void gotoFirst();

    // Best fit over the first bestFitMaxRows rows (caption included).
    int bestFitWidth(int field) const;
    void bestFit(int field);
    void bestFitAll();

    // Editing commands of the navigator.
    void insertRecord();
    void deleteRecord();
    bool postRecord();
    void cancelRecord();
    void setDeleteConfirm(std::function<bool()> f) { m_confirmDelete = std::move(f); }
    // Sets the focused cell to NULL (the Delete key on a cell whose column clears).
    bool clearFocusedCell();

    GridHit hitTest(const QPoint &gridPos) const; // in this widget's coordinates
    // A menu shown for right clicks in a zone (cell, header, indicator, empty area); not owned.
    void setZoneMenu(HitZone zone, QMenu *menu);
    GridHit lastHit() const { return m_lastHit; }

    void setBands(const std::vector<GridBand> &bands);
    const std::vector<GridBand> &bands() const { return m_bands; }

    QString filterBoxText() const;
    QWidget *footerWidget() const { return m_footer; }
    QWidget *filterBoxWidget() const { return m_filterBox; }
    QWidget *groupByBoxWidget() const { return m_groupBox; }
    QWidget *bandHeaderWidget() const { return m_bandHeader; }
    QWidget *navigatorWidget() const { return m_navigator; }
    // The view that keeps the fixed bands' columns in place while the rest scrolls sideways;
    // null until a band is fixed.
    QTableView *fixedView() const { return m_fixed; }
    void reportError(const QString &message);

signals:
    void currentRecordChanged(int sourceRow);
    void contextMenuRequested(const GridHit &hit, const QPoint &globalPos);
    void errorOccurred(const QString &message);
    void cellButtonClicked(int sourceRow, int field);
    void filterApplied();
    // A header click asked for a sort that only in-memory mode can do; the hint was shown.
    void sortRefused(int field, const QString &hint);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void onModelReset();
    // Makes the view's current row the source's current row (AFallbackRow when the source has
    // none), in sight; a row the view does not show gives way to the first one it shows.
    void followSourceRow(int AFallbackRow, int AField);
    void showCurrent(const QModelIndex &AIndex);
    // Puts the columns in the source's field order, when it has one.
    void applySourceFieldOrder();
    bool m_applyingOrder = false;
    void onColumnsRebuilt();
    // Group rows carry their text in the first column shown, wherever the grouped column went.
    void updateGroupTextColumn();
    void onAboutToReset();
    void updateFilterBox();
    void updateGroupBox();
    void rememberFilter();
    void showHeaderMenu(int field, const QPoint &global);
    void showValueList(int field, const QPoint &global);
    // A header dropped on the group-by box groups by its column, placed by the drop position.
    bool dropOnGroupBox(int field, const QPoint &global);
    void onContextMenu(QWidget *w, const QPoint &pos);
    friend class GridHeader;
    friend class GridView;

    GridModel *m_model;
    GridView *m_view;
    GridHeader *m_header;
    GridDelegate *m_delegate;
    QWidget *m_footer;
    QWidget *m_filterBox;
    QWidget *m_groupBox;
    QWidget *m_bandHeader;
    QWidget *m_navigator;
    std::function<void()> m_fetchAllHandler;
    QLabel *m_filterLabel;
    QToolButton *m_filterCheck;
    QToolButton *m_filterMru;
    QHBoxLayout *m_groupLayout;
    QLabel *m_groupHint;
    bool m_groupBoxBuilt = false;
    std::vector<int> m_groupBoxFields;    // what the group-by box's buttons show
    QStringList m_groupBoxCaptions;
    GridOptions m_opt;
    std::vector<GridFilterState> m_recent;
    GridFilterState m_disabledFilter; // the filter while the filter box's check is off
    bool m_filterDisabled = false;
    int m_keepSourceRow = -1;
    int m_keepField = -1;
    std::function<bool()> m_confirmDelete;
    std::map<HitZone, QPointer<QMenu>> m_menus;
    GridHit m_lastHit;
    std::vector<GridBand> m_bands;
    QTableView *m_fixed = nullptr;
    std::vector<int> m_fixedFields;
    void syncFixedView();
    void placeFixedView();
};

} // namespace vgrid
