// In-place editors of the grid and the record view, chosen per column (or record-view row) by its
// editor kind and field kind. The Delete key sets the value to NULL where the column says so.
#pragma once
#include "platform/grid/GridModel.h"

#include <QPointer>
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
    // Called at the user's first change in the editor, so that the row is in edit state while
    // the text is still being typed (the commands follow the state at once).
    std::function<void()> beginEdit;
};

// The beginEdit of a cell editor on a row of a source: puts a browsed row into edit state;
// failures go to AOnError.
std::function<void()> BeginEditOfRow(GridDataSource *ASource, int ARow, std::function<void(const QString &)> AOnError);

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

    // Writes what the open editors hold into the model, as before a post; an editor stays open
    // and writes again only when changed again.
    void commitOpenEditors();

    // Converts editor text to a value of the field's kind; an empty text is NULL.
    static QVariant textToValue(const QString &text, const GridField &field, bool &ok);

private:
    std::function<EditorSpec(const QModelIndex &)> m_spec;
    mutable std::vector<QPointer<QWidget>> m_open; // editors created, while they live
};

} // namespace vgrid
