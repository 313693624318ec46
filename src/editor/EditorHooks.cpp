#include "editor/EditorHooks.h"

#include "editor/PageSql.h"
#include "shell/AnyMain.h"

void InstallEditorHooks()
{
    ShellServices().CreateSqlPage = [] { return static_cast<TfrmAnyMdiChild *>(CreateSqlPage()); };
}
