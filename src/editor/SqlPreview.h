// The "Preview SQL Statement Execution" dialog: shows a statement the program generated and is
// about to run, lets the user edit it and runs it only on Yes.
#pragma once
#include "shell/base/AnyModal.h"

class QCheckBox;
class QLineEdit;
class TfraEditor;

class TdlgSqlPreview : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgSqlPreview(QWidget *parent = nullptr);

    // Shows ASql (trimmed, CR LF line ends); Yes returns the edited, trimmed text in ASql,
    // No raises the silent abort.
    void Show2String(QString &ASql);

    TfraEditor *fraEditor = nullptr;
    QCheckBox *cbPreview = nullptr;
    QCheckBox *cbSqlRecording = nullptr;
    QLineEdit *edLogFileName = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void cbPreviewClick();

private:
    QString FText;
};

extern TdlgSqlPreview *dlgSqlPreview;
void CreateSqlPreviewDialog();
void FreeSqlPreviewDialog();
