// The "Complete Transaction" dialog offered after a data-changing statement while a
// transaction is open: commit, roll back or keep it, and the choice never to ask again.
#pragma once
#include "shell/base/AnyModal.h"

#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace oda {
class TOraSession;
}

class TdlgTransEnde : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgTransEnde(QWidget *parent = nullptr);

    // Shows the dialog with ACaption when the session has an open transaction; else nothing.
    void ShowToSession(const QString &ACaption, oda::TOraSession *ASession);

    // 0 commit, 1 rollback, 2 keep.
    int ItemIndex() const;
    void SetItemIndex(int AIndex);

    QLabel *plTopMessage = nullptr;
    QGroupBox *rgTransaction = nullptr;
    QButtonGroup *rgItems = nullptr;
    QCheckBox *cbDontPrompt = nullptr;
    QLabel *Label1 = nullptr;

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;

private:
    QPointer<oda::TOraSession> FSession;
};

extern TdlgTransEnde *dlgTransEnde;
void CreateTransEndDialog();
void FreeTransEndDialog();
