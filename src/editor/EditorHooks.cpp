#include "editor/EditorHooks.h"

#include "editor/BreakExec.h"
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "editor/PageSql.h"
#include "editor/SqlPreview.h"
#include "shell/AnyMdiChild.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"

#include <QApplication>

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
    // A damaged editor configuration file reaches the application's exception handler once the
    // message loop runs (the template loads while the splash window shows).
    TfrmEditorTemplate::LoadErrorHandler() = [](const QString &message) {
        QMetaObject::invokeMethod(
            qApp, [message] { Guarded([&] { throw EErrorMessage(message); }); }, Qt::QueuedConnection);
    };
    // The frames other subsystems embed show text (history, a grid's rows): they run nothing.
    s.CreateEditorFrame = [](QWidget *parent) -> IEditorFrame * {
        return new TfraEditor(parent, TEditorRole::TextOnly);
    };
    // Each host keeps its own dialog, made on first use as its child.
    auto dialogOf = [](QWidget *host, bool create) -> TdlgBreakExec * {
        static const QString name = QStringLiteral("dlgBreakExecOfHost");
        auto *d = host->findChild<TdlgBreakExec *>(name, Qt::FindDirectChildrenOnly);
        if (!d && create) {
            d = new TdlgBreakExec(host);
            d->setObjectName(name);
        }
        return d;
    };
    s.ShowBreakExec = [dialogOf](QWidget *host, std::function<bool()> isRunning) {
        return dialogOf(host, true)->ShowDialog(std::move(isRunning)) == mrCancel;
    };
    s.CloseBreakExec = [dialogOf](QWidget *host) {
        if (TdlgBreakExec *d = dialogOf(host, false))
            d->CloseDialog();
    };
}
