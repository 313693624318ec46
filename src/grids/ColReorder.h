// The "Arrange Columns" dialog: shows, hides and reorders the columns of a grid, applying every
// change at once to the grid and to the fields of its data set.
#pragma once
#include "shell/base/AnyModal.h"

#include <QPointer>

class QListWidget;
class QListWidgetItem;
class QPushButton;
namespace oda {
class TOraDataSet;
}
namespace vgrid {
class DataGrid;
}

class TdlgColReorder : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgColReorder(QWidget *parent = nullptr);

    // Arranges the columns of a grid (nothing without one). Closed with "Close"; closing it
    // otherwise raises the silent abort, the changes made staying.
    void ShowToGridView(vgrid::DataGrid *AView);

    void btnSortAlphaClick();
    void btnDefaultOrderClick();
    void mnuSelectAllClick();
    void mnuUnselectAllClick();
    // Moves an entry as a drop does and applies it.
    void MoveEntry(int AFrom, int ATo);

    QListWidget *clbFields = nullptr;
    QPushButton *btnDefaultOrder = nullptr;
    QPushButton *btnSortAlpha = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnUnselectAll = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ApplyEntry(int ARow, bool AFocus);
    void ApplyAll();
    void Reorder(const std::function<void()> &AReorder);
    void SetAllChecked(bool AOn);
    int TablePosition(const QString &AName) const;

    QPointer<vgrid::DataGrid> FGridView;
    QPointer<oda::TOraDataSet> FDataset;
    bool FFilling = false;
    int FDragedIndex = -1;
    QString FDraggedName;
    bool FDraggedChecked = false;
};

extern TdlgColReorder *dlgColReorder;
void EnsureDlgColReorder();
void FreeDlgColReorder();
