#include "shell/ShellHooks.h"

#include "shell/AnyMain.h"
#include "shell/base/ShellServices.h"

#include <QApplication>

void InstallShellHooks()
{
    TShellServices &s = ShellServices();
    s.StatusMessage = [](const QString &text) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<TfrmAnyMain *>(w)) {
                m->StatusMessage(text);
                return;
            }
    };
}
