#include "grids/GridsHooks.h"

#include "grids/ColReorder.h"
#include "grids/GridOrder.h"
#include "grids/Lookup.h"
#include "grids/SelectTable.h"
#include "grids/WhereCond.h"
#include "shell/base/ShellServices.h"

void InstallGridsHooks()
{
    // CreateDataBrowser, ReopenTableGrids and SetGridsAutoCommit are installed here with the data
    // browser and the table grid frame.
}

void FreeGridsDialogs()
{
    FreeDlgWhereCond();
    FreeDlgSelectTable();
    FreeDlgLookup();
    FreeDlgColReorder();
    FreeDlgGridOrder();
}
