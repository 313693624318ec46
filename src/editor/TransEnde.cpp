#include "editor/TransEnde.h"

#include "connect/UtilsOracle.h"
#include "platform/oda/OraSession.h"
#include "shell/AnyMain.h"
#include "shell/Settings.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TdlgTransEnde *dlgTransEnde = nullptr;

void CreateTransEndDialog()
{
    if (!dlgTransEnde)
        dlgTransEnde = new TdlgTransEnde();
}

void FreeTransEndDialog()
{
    delete std::exchange(dlgTransEnde, nullptr);
}

TdlgTransEnde::TdlgTransEnde(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgTransEnde"));
    setWindowTitle(QStringLiteral("Complete Transaction"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(401, 301 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    plTopMessage = new QLabel(ClientArea());
    plTopMessage->setObjectName(QStringLiteral("plTopMessage"));
    plTopMessage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    plTopMessage->setTextFormat(Qt::PlainText);
    plTopMessage->setAlignment(Qt::AlignCenter);
    plTopMessage->setWordWrap(true);
    plTopMessage->setMinimumHeight(60);
    lay->addWidget(plTopMessage);

    rgTransaction =
        new QGroupBox(QStringLiteral("How do you want to complete the active transaction?"), ClientArea());
    rgTransaction->setObjectName(QStringLiteral("rgTransaction"));
    auto *rl = new QVBoxLayout(rgTransaction);
    rgItems = new QButtonGroup(this);
    const QStringList items{QStringLiteral("Commit transaction"), QStringLiteral("Rollback transaction"),
                            QStringLiteral("Keep transaction active")};
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], rgTransaction);
        rgItems->addButton(b, i);
        rl->addWidget(b);
    }
    rgItems->button(0)->setChecked(true);
    lay->addWidget(rgTransaction, 1);

    // The check box and the label read as one sentence on the OK bar; the bar has OK only.
    btnCancel->hide();
    auto *bar = qobject_cast<QHBoxLayout *>(plOkCancelBar->layout());
    cbDontPrompt = new QCheckBox(QStringLiteral("Don't prompt me any more and keep"), plOkCancelBar);
    cbDontPrompt->setObjectName(QStringLiteral("cbDontPrompt"));
    Label1 = new QLabel(QStringLiteral("transactions in future always active."), plOkCancelBar);
    Label1->setObjectName(QStringLiteral("Label1"));
    bar->insertWidget(0, cbDontPrompt);
    bar->insertWidget(1, Label1);
}

int TdlgTransEnde::ItemIndex() const
{
    return rgItems->checkedId();
}

void TdlgTransEnde::SetItemIndex(int AIndex)
{
    if (QAbstractButton *b = rgItems->button(AIndex))
        b->setChecked(true);
}

void TdlgTransEnde::ShowToSession(const QString &ACaption, oda::TOraSession *ASession)
{
    if (!IsInTransaction())
        return;
    plTopMessage->setText(ACaption);
    FSession = ASession;
    ExecDialog(*this);
}

void TdlgTransEnde::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    cbDontPrompt->setChecked(false);
}

void TdlgTransEnde::btnOkClick()
{
    TdlgAnyModal::btnOkClick();
    setResult(mrOk);
    {
        // The cursor goes back to the default also when the server refuses.
        struct TWait
        {
            TWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~TWait() { QGuiApplication::restoreOverrideCursor(); }
        } wait;
        if (ItemIndex() != 2 && !FSession)
            throw EErrorMessage(QStringLiteral("The session of the transaction is gone."));
        switch (ItemIndex()) {
        case 0: FSession->Commit(); break;
        case 1: FSession->Rollback(); break;
        default: break;
        }
    }
    if (cbDontPrompt->isChecked()) {
        if (dlgSettings && dlgSettings->cbShowDlgTransende)
            dlgSettings->cbShowDlgTransende->setChecked(false);
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                          QStringLiteral("Show Dlg Transende"), false);
    }
}
