// The shell's utility unit: message dialogs the user can silence, the confirmation that aborts
// on Cancel, the Oracle error dialog, and the stored pressed state of toolbar toggles. Pulls in
// the basic utilities, so that one include gives every helper.
#pragma once
class QMessageBox;
#include "shell/base/ShellServices.h"
#include "shell/base/UtilsBasics.h"

#include <QDialog>
#include <QFlags>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// Dialog results, numbered as the callers have always compared them.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14
};

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// The form name under which silenced warnings are kept (the main window's name).
inline constexpr const char *MainFormName = "frmMain";

// Instead of running a built dialog modally, the responder (when set) gets the dialog, may look
// at and change its controls (tick the check box), and returns the result as if that button had
// been pressed. Tests answer dialogs this way without showing anything.
using TDialogResponder = std::function<int(QDialog &ADialog)>;
void SetDialogResponder(TDialogResponder AResponder);
// Runs a dialog through the responder, or modally when none is set.
int ExecDialog(QDialog &ADialog);

// Which form the silenceable dialogs and the confirmation take. The task-dialog form is the one
// of systems with themed task dialogs; elsewhere the message-dialog form applies.
enum class TDialogForm { MessageDialog, TaskDialog };
// The form in use: the one set, else the task-dialog form only where task dialogs exist.
TDialogForm DialogForm();
void SetDialogForm(TDialogForm AForm);
// Forgets a form set by SetDialogForm.
void ResetDialogForm();

enum class TTaskDialogIcon { None, Warning, Information };

// A task dialog: a title above the text, an icon, common buttons (OK, Yes, No, Cancel) and an
// optional verification check box. Each button closes it with its result; Escape and the close
// box press Cancel, else No, else OK. A responder answers it like any other dialog; an answer
// below 0 means the dialog could not be shown at all.
class TTaskDialog : public QDialog
{
    Q_OBJECT
public:
    TTaskDialog(QWidget *AParent, const QString &ACaption, const QString &ATitle, const QString &AText,
                TTaskDialogIcon AIcon, TMsgDlgButtons AButtons, const QString &AVerificationText = {});

    QLabel *lblTitle = nullptr;
    QLabel *lblText = nullptr;
    QLabel *imgIcon = nullptr;                // nullptr without an icon
    QCheckBox *chkVerification = nullptr;     // nullptr without verification text
    // The button giving AResult (mrOk, mrYes, mrNo, mrCancel); nullptr when not offered.
    QPushButton *Button(int AResult) const;
    bool VerificationChecked() const;
    // What an answer means here: 0, or Cancel on a dialog without Cancel, is Escape.
    int Normalise(int AResult) const;
    void reject() override;

private:
    TMsgDlgButtons m_buttons;
    int escapeResult() const;
};

// Warning with OK (and Cancel) and "Do not show this message again."; 0 when silenced under AKey,
// else 1 OK or 2 Cancel. The box's state is stored whatever button closed the dialog.
int ShowWarningOnce(const QString &AMessage, bool AWithCancel, const QString &AKey);
// Question with Yes, No (and Cancel) and the same box; 0 when not asked, 6 Yes, 7 No, 2 Cancel.
// Ticking the box stores that the question is not asked again. In the task-dialog form Cancel
// raises the silent abort and stores nothing.
// Both return 2 and store nothing when a task dialog cannot be shown.
int ShowChoiceOnce(const QString &AQuestion, bool AWithCancel, const QString &AKey);
// OK goes on; Cancel, Escape or closing the window raises the silent abort (not when a task
// dialog cannot be shown at all).
void ConfirmOrAbort(const QString &AQuestion);

// Handlers of the Oracle error dialog's extra buttons; they get the dialog, whose hidden label
// "LabelErrNo" holds the error number text.
using TOraDialogHandler = std::function<void(QDialog &ADialog)>;
// The error dialog with the message, the given buttons, "Lookup Oracle Documentation ..." and the
// disabled "Copy Message"; returns the result of the button that closed it.
int ShowOraErrorDialog(const QString &AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                       const QString &AErrorNumber, TOraDialogHandler ADocumentationHandler,
                       TOraDialogHandler ACopyHandler = {});
// The host of the online error documentation that the lookup button names in its hint.
inline constexpr const char *OracleDocumentationHost = "docs.oracle.com";

// Pressed state of a checkable toolbar action, kept under its owner window's (or data module's)
// name, section "Menus", value the action's name.
void SaveDownState(QAction *AButton);
// Restores the stored state (the current one by default) and, with AFireClick, tells the
// action's handlers about it through triggered(checked).
void RestoreDownState(QAction *AButton, bool AFireClick);

// Gives every layout-less container of the form a minimum size that holds its children.
void SetMinimumPanelSizes(QWidget *AForm);

// "&&" stays one "&"; every other "&" marks a hot key and goes.
QString StripHotKeyMarks(const QString &caption);

// The program's modal message dialog: plain text, the icon of its kind, at least 250 pixels wide;
// returns the QMessageBox::StandardButton chosen. Buttons 0 means OK alone.
int ShowMessageBoxOfKind(TShellServices::MsgKind AKind, const QString &ACaption, const QString &AText, int AButtons);
// The dialog of ShowMessageBoxOfKind while it is shown, else null.
QMessageBox *ShownMessageBox();
