// The record view: the current row of a data source as caption/value rows, in one column or in
// several columns side by side. Values are edited in place with the grid's editors.
#pragma once
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridModel.h"

#include <QTableView>

namespace vgrid {

struct RecordRow
{
    int field = -1;
    QString caption;
    bool visible = true;
    EditorKind editor = EditorKind::Default;
    bool editorReadOnly = false;
    bool deleteClears = false;
    bool popupResizable = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor captionColor;  // required fields, for instance
    QColor contentColor;
    std::function<void(int sourceRow, int field)> buttonHandler;
};

class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordModel(QObject *parent = nullptr);
    void setSource(GridDataSource *src);
    GridDataSource *source() const { return m_src; }
    std::vector<RecordRow> &rows() { return m_rows; }
    void setRows(std::vector<RecordRow> rows);
    void setBands(int n);
    int bands() const { return m_bands; }
    // The record row shown at a cell; -1 for none. Column 2k is a caption, 2k+1 a value.
    int rowAt(const QModelIndex &index) const;
    QModelIndex valueIndex(int recordRow) const;
    void refresh();
    // Tooltips with the whole value; off when the owner shows its own hints.
    void setBuiltInHints(bool on) { m_builtInHints = on; }
    bool builtInHints() const { return m_builtInHints; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void errorOccurred(const QString &message);
    // The rows were built afresh for new fields.
    void rowsRebuilt();

private:
    std::vector<int> shownRows() const;
    QPointer<GridDataSource> m_src;
    std::vector<RecordRow> m_rows;
    int m_bands = 1;
    bool m_builtInHints = true;
};

class RecordView : public QTableView
{
    Q_OBJECT
public:
    explicit RecordView(QWidget *parent = nullptr);
    void setDataSource(GridDataSource *src);
    GridDataSource *dataSource() const { return m_model->source(); }
    RecordModel *recordModel() const { return m_model; }
    // Several columns side by side ("bands"); 1 is the plain list.
    void setMultiColumn(int bands);
    void setCaptionWidth(int width); // at least 50
    void setValueWidth(int width);
    int focusedField() const;        // field of the focused row, -1 when none
    QString searchText() const { return m_search; }

signals:
    void errorOccurred(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyWidths();
    RecordModel *m_model;
    GridDelegate *m_delegate;
    int m_captionWidth = 180;
    int m_valueWidth = 120;
    QString m_search;
    bool m_searching = false;
};

} // namespace vgrid
