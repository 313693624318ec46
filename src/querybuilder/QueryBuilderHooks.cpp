#include "querybuilder/QueryBuilderHooks.h"

#include "querybuilder/QueryBld.h"
#include "shell/base/ShellServices.h"

void InstallQueryBuilderHooks()
{
    // Before every connect the diagram and grid of the one dialog are emptied, when it exists.
    ShellServices().ClearQueryBuilder = [] {
        if (dlgQueryBld)
            dlgQueryBld->btnClearAllClick();
    };
}
