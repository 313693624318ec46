#include "editor/EditorHooks.h"

#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "editor/PageSql.h"
#include "editor/SqlPreview.h"
#include "shell/AnyMdiChild.h"
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsBasics.h"

void InstallEditorHooks()
{
    TShellServices &s = ShellServices();
    s.ClearCompletionCache = [] {
        if (frmEditorTemplate)
            frmEditorTemplate->Clear4NewConnection();
    };
    s.CreateSqlPage = [] { return static_cast<TfrmAnyMdiChild *>(CreateSqlPage()); };
    s.ShowSqlPreview = [](QString &sql) {
        CreateSqlPreviewDialog();
        try {
            dlgSqlPreview->Show2String(sql);
        } catch (const EAbort &) {
            return false;
        }
        return true;
    };
    s.CreateEditorFrame = [](QWidget *parent) -> IEditorFrame * { return new TfraEditor(parent); };
}
