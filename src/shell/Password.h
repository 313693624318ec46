// The "Change Password" dialog: changes the password of the user whose schema is selected in
// the main window with one ALTER USER statement, which never reaches a preview, the history
// or a log.
#pragma once
#include "shell/base/AnyModal.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TdlgPassword : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgPassword(QWidget *parent = nullptr);

    // Shows the dialog for Username (the selected schema) and, on OK, changes the password.
    void ChangePassword(const QString &Username);

    // The statement for the user: IDENTIFIED EXTERNALLY, or IDENTIFIED BY the new password and,
    // with AReplace, REPLACE the old one. Raises EErrorMessage for a password that cannot be
    // written in it (double quote, control character).
    static QString AlterUserSql(const QString &AUser, const QString &ANewPassword,
                                const QString &AOldPassword, bool AExternally, bool AReplace);
    // Raises EErrorMessage when the password holds a double quote or a control character.
    static void CheckPasswordChars(const QString &APassword, const QString &AWhat);

    bool UseReplaceOption() const { return FUseReplaceOption; }

    QLineEdit *edUserName = nullptr;
    QLineEdit *edOldPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edPasswordConf = nullptr;
    QLabel *lblOldPassword = nullptr;
    QLabel *lblPassword = nullptr;
    QLabel *lblConfirmPassword = nullptr;
    QCheckBox *cbIdentifiedExternally = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void edPasswordChange();
    void edPasswordConfChange();
    void cbIdentifiedExternallyClick();
    void edPasswordConfExit();

private:
    void UpdateOk();
    // After a change of the session user's own password: the session and the saved entry.
    void RememberNewPassword(const QString &AUser, const QString &APassword);

    bool FUseReplaceOption = false;
};

extern TdlgPassword *dlgPassword;
void EnsurePasswordDialog();
void FreePasswordDialog();
