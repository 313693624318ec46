#include "grids/GridsHooks.h"

#include "shell/base/ShellServices.h"

void InstallGridsHooks()
{
    // CreateDataBrowser, ReopenTableGrids and SetGridsAutoCommit are installed here with the data
    // browser and the table grid frame.
}
