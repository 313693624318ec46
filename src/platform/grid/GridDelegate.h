// In-place editors of the grid and the record view, chosen per column (or record-view row) by its
// editor kind and field kind. The Delete key sets the value to NULL where the column says so.
#pragma once
#include "platform/grid/GridModel.h"

#include <QStyledItemDelegate>

namespace vgrid {

// What a delegate needs to know about the cell being edited.
struct EditorSpec
{
    EditorKind kind = EditorKind::Default;
    const GridField *field = nullptr;
    bool readOnly = false;
    bool deleteClears = false;
    bool popupResizable = false;
    std::function<void()> button; // ellipsis handler; null: no button
};

// Evaluates the arithmetic of the calculator editor ("12.5*4+1"); nullopt when it is not one.
std::optional<double> EvaluateArithmetic(const QString &text);

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // spec(index) describes the editor of a cell.
    explicit GridDelegate(std::function<EditorSpec(const QModelIndex &)> spec, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

    // Converts editor text to a value of the field's kind; an empty text is NULL.
    static QVariant textToValue(const QString &text, const GridField &field, bool &ok);

private:
    std::function<EditorSpec(const QModelIndex &)> m_spec;
};

} // namespace vgrid
