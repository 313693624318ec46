#include "shell/Password.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraSession.h"
#include "shell/AnyMain.h"
#include "shell/base/GlobalData.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

TdlgPassword *dlgPassword = nullptr;

void EnsurePasswordDialog()
{
    if (!dlgPassword)
        dlgPassword = new TdlgPassword();
}

void FreePasswordDialog()
{
    delete std::exchange(dlgPassword, nullptr);
}

TdlgPassword::TdlgPassword(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgPassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    auto *form = new QFormLayout(ClientArea());
    edUserName = new QLineEdit(ClientArea());
    edUserName->setObjectName(QStringLiteral("edUserName"));
    // Whose password changes is shown plainly and cannot be typed over.
    edUserName->setReadOnly(true);
    QPalette p = edUserName->palette();
    p.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
    edUserName->setPalette(p);
    auto makePassword = [this](const char *name) {
        auto *e = new QLineEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edOldPassword = makePassword("edOldPassword");
    edPassword = makePassword("edPassword");
    edPasswordConf = makePassword("edPasswordConf");
    lblOldPassword = new QLabel(QStringLiteral("Old Password"), ClientArea());
    lblPassword = new QLabel(QStringLiteral("New Password"), ClientArea());
    lblConfirmPassword = new QLabel(QStringLiteral("Password confirmation"), ClientArea());
    cbIdentifiedExternally = new QCheckBox(QStringLiteral("identified externally"), ClientArea());
    cbIdentifiedExternally->setObjectName(QStringLiteral("cbIdentifiedExternally"));
    form->addRow(new QLabel(QStringLiteral("Username"), ClientArea()), edUserName);
    form->addRow(lblOldPassword, edOldPassword);
    form->addRow(lblPassword, edPassword);
    form->addRow(lblConfirmPassword, edPasswordConf);
    form->addRow(QString(), cbIdentifiedExternally);

    connect(edPassword, &QLineEdit::textChanged, this, [this] { Guarded([this] { edPasswordChange(); }); });
    connect(edPasswordConf, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { edPasswordConfChange(); }); });
    connect(edOldPassword, &QLineEdit::textChanged, this,
            [this] { Guarded([this] { edPasswordConfChange(); }); });
    connect(cbIdentifiedExternally, &QCheckBox::toggled, this,
            [this] { Guarded([this] { cbIdentifiedExternallyClick(); }); });
    edPasswordConf->installEventFilter(this);
}

void TdlgPassword::CheckPasswordChars(const QString &APassword, const QString &AWhat)
{
    for (const QChar c : APassword) {
        if (c == QLatin1Char('"'))
            throw EErrorMessage(AWhat + QStringLiteral(" must not contain a double quote (\")."));
        if (c.unicode() < 32 || c.unicode() == 127)
            throw EErrorMessage(AWhat + QStringLiteral(" must not contain control characters such as tabs."));
    }
}

QString TdlgPassword::AlterUserSql(const QString &AUser, const QString &ANewPassword,
                                   const QString &AOldPassword, bool AExternally, bool AReplace)
{
    QString sql = QStringLiteral("ALTER USER ") + QuoteIdentifier(AUser);
    if (AExternally)
        return sql + QStringLiteral(" IDENTIFIED EXTERNALLY");
    CheckPasswordChars(ANewPassword, QStringLiteral("The new password"));
    sql += QStringLiteral(" IDENTIFIED BY \"") + ANewPassword + QLatin1Char('"');
    if (AReplace) {
        CheckPasswordChars(AOldPassword, QStringLiteral("The old password"));
        sql += QStringLiteral(" REPLACE \"") + AOldPassword + QLatin1Char('"');
    }
    return sql;
}

void TdlgPassword::ChangePassword(const QString &Username)
{
    edUserName->setText(Username);
    cbIdentifiedExternally->setChecked(false);
    edOldPassword->clear();
    edPassword->clear();
    edPasswordConf->clear();
    FUseReplaceOption =
        IsOra92() &&
        SelectSingleValue(QStringLiteral(
            "select count(*) from session_privs where privilege = 'ALTER USER'")) == QLatin1String("0");
    edOldPassword->setVisible(FUseReplaceOption);
    lblOldPassword->setVisible(FUseReplaceOption);
    UpdateOk();
    if (ExecDialog(*this) != mrOk)
        return;
    const bool externally = cbIdentifiedExternally->isChecked();
    const QString newPassword = edPassword->text();
    // Checked again here: OK may come without the edits' own rules (a deferred OK).
    if (!externally && newPassword != edPasswordConf->text())
        throw EErrorMessage(QStringLiteral("Password confirmation failed!"));
    const QString oldPassword = FUseReplaceOption ? edOldPassword->text() : QString();
    const QString sql = AlterUserSql(Username, newPassword, oldPassword, externally, FUseReplaceOption);
    // The fields hold secrets no longer than needed.
    edOldPassword->clear();
    edPassword->clear();
    edPasswordConf->clear();
    try {
        ExecuteDdl(sql);
    } catch (oda::EOraError &e) {
        // An error text that quotes the statement must not show the passwords.
        QString m = e.Message();
        for (const QString &secret : {newPassword, oldPassword})
            if (!secret.isEmpty())
                m.replace(secret, QStringLiteral("***"));
        e.SetMessage(m);
        throw;
    }
    if (!externally)
        RememberNewPassword(Username, newPassword);
}

void TdlgPassword::RememberNewPassword(const QString &AUser, const QString &APassword)
{
    oda::TOraSession *s = CurrentOraSession();
    if (!s || !s->Connected())
        return;
    if (SelectSingleValue(QStringLiteral("SELECT USER FROM DUAL")) != AUser)
        return;
    // A later reconnect and the saved entry must use the password that now holds.
    TdmGlobal *dm = dmGlobal();
    const TProjSession before = ProjSessionOf(*s);
    const bool saved = dm && !dm->ProjGetSavedPassword(before.Server, before.Username).isEmpty();
    s->SetPassword(APassword);
    if (!saved)
        return;
    QString colorSchema, bitmap, description, identifier, home;
    bool unicode = true;
    dm->ProjGetUserDefaults(before.Server, before.Username, colorSchema, bitmap, description, identifier,
                            home, unicode);
    dm->ProjSaveConnection(ProjSessionOf(*s), colorSchema, bitmap, description, identifier, home, unicode,
                           true);
}

void TdlgPassword::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    if (FUseReplaceOption)
        edOldPassword->setFocus();
    else
        edPassword->setFocus();
}

void TdlgPassword::UpdateOk()
{
    if (cbIdentifiedExternally->isChecked()) {
        btnOk->setEnabled(true);
        return;
    }
    const QString pw = edPassword->text();
    btnOk->setEnabled(!pw.trimmed().isEmpty() && pw == edPasswordConf->text() &&
                      (!FUseReplaceOption || !edOldPassword->text().trimmed().isEmpty()));
}

void TdlgPassword::edPasswordChange()
{
    {
        const QSignalBlocker b(edPasswordConf);
        edPasswordConf->clear();
    }
    btnOk->setEnabled(cbIdentifiedExternally->isChecked());
}

void TdlgPassword::edPasswordConfChange()
{
    UpdateOk();
}

void TdlgPassword::cbIdentifiedExternallyClick()
{
    const bool on = cbIdentifiedExternally->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edPassword), static_cast<QWidget *>(edPasswordConf),
                       static_cast<QWidget *>(lblPassword), static_cast<QWidget *>(lblConfirmPassword)})
        w->setVisible(!on);
    {
        const QSignalBlocker b1(edPassword), b2(edPasswordConf);
        edPassword->clear();
        edPasswordConf->clear();
    }
    UpdateOk();
}

void TdlgPassword::edPasswordConfExit()
{
    if (edPasswordConf->text() == edPassword->text())
        return;
    edPassword->setFocus();
    edPassword->selectAll();
    {
        const QSignalBlocker b(edPasswordConf);
        edPasswordConf->clear();
    }
    UpdateOk();
    throw EErrorMessage(QStringLiteral("Password confirmation failed!"));
}

bool TdlgPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edPasswordConf && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        // Cancel, going back to the new password and leaving the window are always allowed.
        const bool check = (reason == Qt::TabFocusReason || reason == Qt::MouseFocusReason ||
                            reason == Qt::OtherFocusReason) &&
                           next != btnCancel && next != edPassword && !edPasswordConf->text().isEmpty();
        if (check)
            Guarded([this] { edPasswordConfExit(); });
    }
    return TdlgAnyModal::eventFilter(watched, event);
}
