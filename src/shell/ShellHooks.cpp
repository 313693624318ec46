#include "shell/ShellHooks.h"

#include "platform/os/MachineSettings.h"
#include "platform/os/System.h"
#include "shell/AnyMain.h"
#include "shell/Password.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QDesktopServices>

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
    s.ShowWarningOnce = [](const QString &text, const QString &key) { ::ShowWarningOnce(text, false, key); };
    s.ReadCannotReconnect = []() -> std::optional<bool> {
        return os::ReadMachineBool(QStringLiteral("Restrictions"), QStringLiteral("cannot reconnect"), false);
    };
    s.MessageBox = [](TShellServices::MsgKind kind, const QString &caption, const QString &text, int buttons) {
        return ShowMessageBoxOfKind(kind, caption, text, buttons);
    };
    s.ShowOraError = [](const QString &message, const QString &errorNumber, std::function<void()> onHelp) {
        ShowOraErrorDialog(message, TMsgDlgType::mtError, TMsgDlgButtons(mbOK), errorNumber,
                           [onHelp](QDialog &) { onHelp(); });
    };
    s.OpenUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    s.IsRemoteSession = [] { return ::IsRemoteSession(); };
    s.Terminate = [] { QCoreApplication::exit(1); };
    s.InOutErrorText = [](int code) { return ::InOutErrorText(code); };
    s.ChangePassword = [](const QString &schema) {
        EnsurePasswordDialog();
        dlgPassword->ChangePassword(schema);
    };
}
