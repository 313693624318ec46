#include "editor/EditorHooks.h"

#include "editor/SqlPreview.h"
#include "shell/AnyMain.h"
#include "shell/UtilsBasics.h"

void InstallEditorHooks()
{
    TShellServices &s = ShellServices();
    s.ShowSqlPreview = [](QString &sql) {
        CreateSqlPreviewDialog();
        try {
            dlgSqlPreview->Show2String(sql);
        } catch (const EAbort &) {
            return false;
        }
        return true;
    };
}
