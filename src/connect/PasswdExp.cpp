#include "connect/PasswdExp.h"

#include "platform/oda/OraSession.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
std::unique_ptr<TdlgPasswdExp> g_dlgPasswdExp;
}

TdlgPasswdExp *CreatePasswdExpDialog()
{
    if (!g_dlgPasswdExp) {
        g_dlgPasswdExp = std::make_unique<TdlgPasswdExp>();
        // A widget must go before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreePasswdExpDialog(); });
    }
    return g_dlgPasswdExp.get();
}

void FreePasswdExpDialog()
{
    g_dlgPasswdExp.reset();
}

TdlgPasswdExp *dlgPasswdExp()
{
    return g_dlgPasswdExp.get();
}

TdlgPasswdExp::TdlgPasswdExp(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgPasswdExp"));
    setWindowTitle(QStringLiteral("Please change your password"));
    btnOk->setText(QStringLiteral("Change"));

    auto *v = new QVBoxLayout(ClientArea());
    lblExpMessage = new QLabel(ClientArea());
    lblExpMessage->setObjectName(QStringLiteral("lblExpMessage"));
    lblExpMessage->setTextFormat(Qt::PlainText);
    QFont f = lblExpMessage->font();
    f.setBold(true);
    lblExpMessage->setFont(f);
    QPalette pal = lblExpMessage->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblExpMessage->setPalette(pal);
    v->addWidget(lblExpMessage);

    auto *form = new QFormLayout;
    edUserName = new QLineEdit(ClientArea());
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edUserName->setReadOnly(true);
    QPalette grey = edUserName->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    edUserName->setPalette(grey);
    form->addRow(QStringLiteral("User name"), edUserName);
    edPassword = new QLineEdit(ClientArea());
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("New password"), edPassword);
    edPasswordConf = new QLineEdit(ClientArea());
    edPasswordConf->setObjectName(QStringLiteral("edPasswordConf"));
    edPasswordConf->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password confirmation"), edPasswordConf);
    v->addLayout(form);

    connect(edPassword, &QLineEdit::textEdited, this, [this] { edPasswordChange(); });
    connect(edPasswordConf, &QLineEdit::textChanged, this, [this] { edPasswordConfChange(); });
    btnOk->setEnabled(false);
    // Wide enough that a window manager shows the whole caption (its buttons and frame included).
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    setMinimumWidth(qMax(360, title.horizontalAdvance(windowTitle()) + 160));
}

void TdlgPasswdExp::edPasswordChange()
{
    edPasswordConf->clear();
    btnOk->setEnabled(false);
}

void TdlgPasswdExp::edPasswordConfChange()
{
    btnOk->setEnabled(!edPassword->text().trimmed().isEmpty() && edPassword->text() == edPasswordConf->text());
}

void TdlgPasswdExp::ChangePassword(oda::TOraSession *ASession, const QString &AGracePeriod)
{
    FSession = ASession;
    FChanged = false;
    if (!AGracePeriod.isEmpty()) {
        lblExpMessage->setText(QStringLiteral("Your password will expire within ") + AGracePeriod +
                               QStringLiteral(" days."));
        btnCancel->setText(QStringLiteral("Later"));
    } else {
        lblExpMessage->setText(QStringLiteral("Your password has expired."));
        btnCancel->setText(QStringLiteral("Cancel"));
    }
    edUserName->setText(ASession ? ASession->Username() : QString());
    edPassword->clear();
    edPasswordConf->clear();
    btnOk->setEnabled(false);

    const int result = ExecDialog(*this);
    // A responder that answers OK stands for a click on "Change".
    if (result == mrOk && !FChanged)
        DoChange();
    edPassword->clear();
    edPasswordConf->clear();
    if (!FChanged && AGracePeriod.isEmpty())
        throw os::Exception(QStringLiteral("Expired password has not been changed."));
}

void TdlgPasswdExp::DoChange()
{
    // Checked here rather than when the box is left, so that "Later" and "Cancel" work at the
    // first click.
    if (edPassword->text() != edPasswordConf->text()) {
        edPassword->setFocus();
        edPassword->selectAll();
        edPasswordConf->clear();
        throw EErrorMessage(QStringLiteral("Password confirmation failed!"));
    }
    if (edPassword->text().trimmed().isEmpty())
        throw EErrorMessage(QStringLiteral("Password confirmation failed!"));
    if (!FSession)
        throw os::Exception(QStringLiteral("Expired password has not been changed."));
    FSession->ChangePassword(edPassword->text());
    FChanged = true;
}

void TdlgPasswdExp::btnOkClick()
{
    DoChange();
    TdlgAnyModal::btnOkClick();
}

void TdlgPasswdExp::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TdlgPasswdExp::FormShow()
{
    edPassword->setFocus();
}
