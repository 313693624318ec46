#include "querybuilder/QueryBuilderHooks.h"

#include "shell/base/ShellServices.h"

void InstallQueryBuilderHooks()
{
    // ClearQueryBuilder is installed here with the query builder dialog.
}
