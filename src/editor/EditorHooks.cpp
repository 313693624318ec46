#include "editor/EditorHooks.h"

#include "editor/PageSql.h"
#include "shell/AnyMdiChild.h"
#include "shell/base/ShellServices.h"

void InstallEditorHooks()
{
    // ClearCompletionCache is installed here with code insight.
    ShellServices().CreateSqlPage = [] { return static_cast<TfrmAnyMdiChild *>(CreateSqlPage()); };
}
