// The dialog that asks for a new password when the account's password has expired or is about
// to expire, and changes it on the session.
#pragma once
#include "platform/oda/OraSession.h"
#include "shell/base/AnyModal.h"

#include <QPointer>

class QLabel;
class QLineEdit;
namespace oda {
class TOraSession;
}

class TdlgPasswdExp : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgPasswdExp(QWidget *parent = nullptr);

    // Shows the dialog for the session. AGracePeriod: the days left, empty when the password has
    // already expired; then not changing it raises "Expired password has not been changed.".
    void ChangePassword(oda::TOraSession *ASession, const QString &AGracePeriod);

    QLabel *lblExpMessage = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edPasswordConf = nullptr;

protected:
    void btnOkClick() override;
    void FormShow();
    void showEvent(QShowEvent *e) override;

private:
    void edPasswordChange();
    void edPasswordConfChange();
    // The change itself; raises with the server's message and leaves the dialog open.
    void DoChange();

    QPointer<oda::TOraSession> FSession;
    bool FChanged = false;
};

// The one password-expiry dialog, created on first use and kept.
TdlgPasswdExp *CreatePasswdExpDialog();
TdlgPasswdExp *dlgPasswdExp();
void FreePasswdExpDialog();
