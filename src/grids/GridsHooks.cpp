#include "grids/GridsHooks.h"

#include "grids/ColReorder.h"
#include "grids/DataContents.h"
#include "grids/FrameDbSmartGrid.h"
#include "grids/GridOrder.h"
#include "grids/GridReport.h"
#include "grids/Lookup.h"
#include "grids/SelectTable.h"
#include "grids/WhereCond.h"
#include "shell/base/ShellServices.h"

namespace {
QList<TfraDbSmartGrid *> BrowserGrids()
{
    return frmDataContents ? frmDataContents->findChildren<TfraDbSmartGrid *>() : QList<TfraDbSmartGrid *>();
}
} // namespace

void InstallGridsHooks()
{
    TShellServices &s = ShellServices();
    s.CreateDataBrowser = [] { return static_cast<TfrmAnyMdiChild *>(EnsureFrmDataContents()); };
    // After a rollback the rows shown may be gone: every open table is read again.
    s.ReopenTableGrids = [] {
        for (TfraDbSmartGrid *g : BrowserGrids())
            if (g->Contents->Active()) {
                g->Contents->Cancel();
                g->Contents->Close();
                g->Contents->Open();
            }
    };
    s.SetGridsAutoCommit = [](bool on) {
        for (TfraDbSmartGrid *g : BrowserGrids())
            g->Contents->SetAutoCommit(on);
    };
}

void FreeGridsDialogs()
{
    FreeDlgWhereCond();
    FreeDlgGridReport();
    FreeDlgSelectTable();
    FreeDlgLookup();
    FreeDlgColReorder();
    FreeDlgGridOrder();
}
