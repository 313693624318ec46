// "Open With": the desktop's programs for a file's type, or a program file of the user's
// choice; the chosen one is started with the file as its one argument.
#pragma once
#include "shell/base/AnyModal.h"

#include <functional>

class QListWidget;
class QLabel;

class TdlgOpenWith : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgOpenWith(const QString &AFileName, QWidget *parent = nullptr);

    // The command line of the chosen program for the file; empty before a choice.
    QStringList Command() const;
    // Asks for a program file (the file dialog); replaced where no dialog may open.
    std::function<QString()> ChooseProgramFile;

    QLabel *lbPrompt = nullptr;
    QListWidget *lbPrograms = nullptr;
    QPushButton *btnOtherProgram = nullptr;

private:
    void btnOtherProgramClick();
    void UpdateOk();

    QString FFileName;
    QString FOtherProgram;
};
