/*
 * Compares what a grid shows with the state of its data set and returns the first difference as
 * text, where an empty text means agreement. The checks run from the coarse to the fine: open or
 * closed, columns, current row, selection, then scroll position. Each relies on the ones before
 * it, so the current index is known to be valid by the time its selection and place are examined.
 */
#include "support/GridRowCheck.h"

#include "platform/grid/DataGrid.h"
#include "platform/oda/OraDataSet.h"
#include "platform/oda/OraFields.h"

#include <QItemSelectionModel>

namespace vorntest {

QStringList ShownColumnNames(vgrid::DataGrid *AGrid)
{
    QStringList names;
    // Names come from the data source, so a grid without one yields an empty list; captions are
    // read from the grid's own columns.
    vgrid::GridDataSource *src = AGrid->dataSource();
    if (!src)
        return names;
    for (int f : AGrid->visibleColumnsInOrder())
        names << src->field(f).name;
    return names;
}

QStringList ShownColumnCaptions(vgrid::DataGrid *AGrid)
{
    QStringList captions;
    for (int f : AGrid->visibleColumnsInOrder())
        captions << AGrid->column(f).caption;
    return captions;
}

QString GridRowMismatch(vgrid::DataGrid *AGrid, oda::TOraDataSet *ADataSet)
{
    if (!AGrid || !ADataSet)
        return QStringLiteral("no grid or no data set");
    vgrid::GridView *view = AGrid->view();
    vgrid::GridModel *model = AGrid->model();
    if (!ADataSet->Active())
        return model->rowCount() == 0 ? QString() : QStringLiteral("the data set is closed but the grid shows rows");

    QStringList fields;
    for (int i = 0; i < ADataSet->FieldCount(); ++i)
        if (ADataSet->Fields(i)->Visible())
            fields << ADataSet->Fields(i)->FieldName();
    const QStringList shown = ShownColumnNames(AGrid);
    if (shown != fields)
        return QStringLiteral("columns shown %1, data set fields %2").arg(shown.join(u','), fields.join(u','));

    // A record being inserted is not in RecordCount, so it is added: 5 records make 6 rows.
    const bool inserting = ADataSet->State() == oda::TDataSetState::Insert;
    const int records = ADataSet->RecordCount() + (inserting ? 1 : 0);
    const QModelIndex cur = view->currentIndex();
    if (records == 0)
        return cur.isValid() ? QStringLiteral("a row is highlighted in an empty data set") : QString();
    // RecNo counts from 1 and the rows from 0, so record 3 is row 2. InsertIndex is used as it is.
    const int expected = inserting ? ADataSet->InsertIndex() : ADataSet->RecNo() - 1;
    if (!cur.isValid())
        return QStringLiteral("no row highlighted; the data set stands on record %1").arg(expected + 1);
    // The view's row number is translated to the row in the source, the numbering that expected
    // uses.
    const int shownRow = model->sourceRow(cur.row());
    if (shownRow != expected)
        return QStringLiteral("row %1 highlighted; the data set stands on record %2 (of %3)")
            .arg(shownRow + 1)
            .arg(expected + 1)
            .arg(records);
    if (!view->selectionModel()->isSelected(cur))
        return QStringLiteral("the current row %1 is not selected").arg(shownRow + 1);
    // Only the top edge counts: in a viewport 400 high a row starting at 399 passes, though most
    // of it is cut off.
    const QRect r = view->visualRect(cur);
    if (r.top() < 0 || r.top() >= view->viewport()->height())
        return QStringLiteral("the highlighted row %1 is out of sight").arg(shownRow + 1);
    // Rows above the first one in sight are scrolled away on purpose only when there is no room.
    const int firstInSight = view->rowAt(0);
    // There is room when a whole row more would fit below the last one. With a viewport of 400 and
    // rows of 20, a last row ending at 370 fails and one ending at 385 passes.
    if (firstInSight > 0 && view->visualRect(model->index(model->rowCount() - 1, cur.column())).bottom()
                                < view->viewport()->height() - view->rowHeight(0))
        return QStringLiteral("rows before %1 are hidden though there is room").arg(firstInSight + 1);
    return {};
}

} // namespace vorntest
