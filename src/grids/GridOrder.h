// The "Grid Column Ordering" dialog: which columns sort a grid and in which direction.
#pragma once
#include "shell/base/AnyModal.h"

class QListWidget;
class QListWidgetItem;
class QToolButton;
namespace vgrid {
class DataGrid;
}

class TdlgGridOrder : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgGridOrder(QWidget *parent = nullptr);

    // Edits the sort columns of a grid; Cancel raises the silent abort and leaves the grid as it was.
    // Columns the server cannot sort by are not offered.
    void ShowToGrid(vgrid::DataGrid *AGridView);

    // Order list: a checked entry sorts descending.
    QListWidget *clbOrderBy = nullptr;
    QListWidget *lbFields = nullptr;
    QToolButton *SpeedButton1 = nullptr; // ">": back to the available columns
    QToolButton *SpeedButton2 = nullptr; // "<": into the order list
    QToolButton *SpeedButton3 = nullptr; // up
    QToolButton *SpeedButton4 = nullptr; // down

    void MoveToOrder();
    void MoveToAvailable();
    void MoveUpDown(int ADelta);
};

extern TdlgGridOrder *dlgGridOrder;
void EnsureDlgGridOrder();
void FreeDlgGridOrder();
