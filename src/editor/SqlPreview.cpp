#include "editor/SqlPreview.h"

#include "editor/Editor.h"
#include "shell/AnyMain.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TdlgSqlPreview *dlgSqlPreview = nullptr;

void CreateSqlPreviewDialog()
{
    if (dlgSqlPreview)
        return;
    dlgSqlPreview = new TdlgSqlPreview();
    QCoreApplication::processEvents();
}

void FreeSqlPreviewDialog()
{
    delete std::exchange(dlgSqlPreview, nullptr);
}

TdlgSqlPreview::TdlgSqlPreview(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgSqlPreview"));
    setWindowTitle(QStringLiteral("Preview SQL Statement Execution"));
    setSizeGripEnabled(true);
    resize(784, 444 + 34);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    // The statement runs on Yes only: the editor has no command that could run it before.
    fraEditor = new TfraEditor(ClientArea(), TEditorRole::TextOnly);
    fraEditor->setObjectName(QStringLiteral("fraEditor"));
    lay->addWidget(fraEditor);
    fraEditor->OnCreate();

    btnOk->setText(QStringLiteral("&Yes"));
    btnCancel->setText(QStringLiteral("&No"));
    auto *bar = qobject_cast<QHBoxLayout *>(plOkCancelBar->layout());
    cbPreview = new QCheckBox(QStringLiteral("SQL Preview"), plOkCancelBar);
    cbPreview->setObjectName(QStringLiteral("cbPreview"));
    cbSqlRecording = new QCheckBox(QStringLiteral("SQL Recording"), plOkCancelBar);
    cbSqlRecording->setObjectName(QStringLiteral("cbSqlRecording"));
    // The program keeps no SQL recording: the box stays off and cannot be switched on.
    cbSqlRecording->setEnabled(false);
    edLogFileName = new QLineEdit(plOkCancelBar);
    edLogFileName->setObjectName(QStringLiteral("edLogFileName"));
    edLogFileName->setReadOnly(true);
    edLogFileName->setStyleSheet(QStringLiteral("color: gray"));
    edLogFileName->hide();
    bar->insertWidget(0, cbPreview);
    bar->insertWidget(1, cbSqlRecording);
    bar->insertWidget(2, edLogFileName);
    connect(cbPreview, &QCheckBox::clicked, this, [this] { Guarded([this] { cbPreviewClick(); }); });

    ReSizeToScreenFactor();
}

void TdlgSqlPreview::Show2String(QString &ASql)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    FText = ASql.trimmed();
    FText.replace(lineBreak, QStringLiteral("\r\n"));
    // Filled here as well as on showing, so that an answer without a shown window sees it too.
    fraEditor->SetText(FText, QString(), QStringLiteral("SQL"));
    cbPreview->setChecked(!frmMain || !frmMain->mnuSQLPreview || frmMain->mnuSQLPreview->isChecked());
    if (ExecDialog(*this) != mrOk)
        Abort();
    ASql = fraEditor->Text().trimmed();
}

void TdlgSqlPreview::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    Guarded([this] {
        fraEditor->SetText(FText, QString(), QStringLiteral("SQL"));
        btnOk->setFocus();
        cbPreview->setChecked(!frmMain || !frmMain->mnuSQLPreview || frmMain->mnuSQLPreview->isChecked());
    });
}

void TdlgSqlPreview::cbPreviewClick()
{
    if (!frmMain || !frmMain->mnuSQLPreview)
        return;
    frmMain->mnuSQLPreview->setChecked(cbPreview->isChecked());
    SaveDownState(frmMain->mnuSQLPreview);
}
