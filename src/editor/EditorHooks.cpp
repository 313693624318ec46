#include "editor/EditorHooks.h"

#include "shell/base/ShellServices.h"

void InstallEditorHooks()
{
    // CreateSqlPage and ClearCompletionCache are installed here with the SQL page and code insight.
}
