// Base of the modal dialogs: the OK/Cancel bar, the deferred OK, tab order by position and
// the optional growth to two thirds of the screen.
#pragma once
#include <QDialog>

class QPushButton;
class QWidget;
class QVBoxLayout;

class TdlgAnyModal : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgAnyModal(QWidget *parent = nullptr);

    bool AutoTabOrder() const { return FAutoTabOrder; }
    void SetAutoTabOrder(bool on) { FAutoTabOrder = on; }
    // Grows the dialog to at least two thirds of the screen's width and height.
    void ReSizeToScreenFactor();
    // Tab order of the tab stops below parent: by top, then left; containers are walked first.
    static void SetTabOrderByPosition(QWidget *parent);

    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *plOkCancelBar = nullptr;

protected:
    // Where descendants put their controls (above the OK/Cancel bar).
    QWidget *ClientArea() const { return FClient; }
    virtual void btnOkClick();
    void btnCancelClick();
    void DeferredOk();
    void FormShow();
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    QWidget *FClient = nullptr;
    bool FAutoTabOrder = true;
    bool FStyled = false;
};
