#include "shell/base/OpenWithDialog.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "platform/os/System.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kExecRole = Qt::UserRole + 1;
} // namespace

TdlgOpenWith::TdlgOpenWith(const QString &AFileName, QWidget *parent) : TdlgAnyModal(parent), FFileName(AFileName)
{
    setObjectName(QStringLiteral("dlgOpenWith"));
    setWindowTitle(QStringLiteral("Open With"));
    auto *v = new QVBoxLayout(ClientArea());
    lbPrompt = new QLabel(ClientArea());
    lbPrompt->setTextFormat(Qt::PlainText);
    lbPrompt->setWordWrap(true);
    v->addWidget(lbPrompt);
    lbPrograms = new QListWidget(ClientArea());
    lbPrograms->setObjectName(QStringLiteral("lbPrograms"));
    v->addWidget(lbPrograms, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    btnOtherProgram = new QPushButton(QStringLiteral("Other Program ..."), ClientArea());
    btnOtherProgram->setObjectName(QStringLiteral("btnOtherProgram"));
    h->addWidget(btnOtherProgram);
    v->addLayout(h);
    resize(420, 360);

    // The file's type and the types it is a kind of: a CSV file is text as well.
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(AFileName);
    QStringList types{mime.name()};
    types += mime.allAncestors();
    const QList<os::DesktopApplication> apps = os::ApplicationsForMimeTypes(types);
    for (const os::DesktopApplication &a : apps) {
        auto *item = new QListWidgetItem(a.Name, lbPrograms);
        item->setData(kExecRole, a.Exec);
        if (!a.Icon.isEmpty())
            item->setIcon(QFileInfo(a.Icon).isAbsolute() ? QIcon(a.Icon) : QIcon::fromTheme(a.Icon));
    }
    const QString shown = QDir::toNativeSeparators(AFileName);
    lbPrompt->setText(apps.isEmpty()
                          ? QStringLiteral("No program of the desktop is set up for files of the type \"%1\" "
                                           "like %2. Choose a program file with \"Other Program ...\".")
                                .arg(mime.comment(), shown)
                          : QStringLiteral("Choose the program to open %1 with:").arg(shown));
    if (!apps.isEmpty())
        lbPrograms->setCurrentRow(0);
    ChooseProgramFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Choose a program"), QStringLiteral("/usr/bin"));
    };
    connect(lbPrograms, &QListWidget::currentRowChanged, this, [this] { UpdateOk(); });
    connect(lbPrograms, &QListWidget::itemDoubleClicked, this, [this] { btnOk->click(); });
    connect(btnOtherProgram, &QPushButton::clicked, this, [this] { Guarded([this] { btnOtherProgramClick(); }); });
    UpdateOk();
}

QStringList TdlgOpenWith::Command() const
{
    if (!FOtherProgram.isEmpty())
        return {FOtherProgram, FFileName};
    const QListWidgetItem *item = lbPrograms->currentItem();
    if (!item)
        return {};
    return os::SplitDesktopExec(item->data(kExecRole).toString(), FFileName);
}

void TdlgOpenWith::btnOtherProgramClick()
{
    const QString program = ChooseProgramFile ? ChooseProgramFile() : QString();
    if (program.isEmpty())
        return;
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable())
        throw EErrorMessage(QStringLiteral("\"%1\" is not a program that can be started.")
                                .arg(QDir::toNativeSeparators(program)));
    FOtherProgram = fi.absoluteFilePath();
    auto *item = new QListWidgetItem(fi.fileName(), lbPrograms);
    item->setData(kExecRole, QString());
    lbPrograms->setCurrentItem(item);
    btnOk->click();
}

void TdlgOpenWith::UpdateOk()
{
    if (lbPrograms->currentItem() && !lbPrograms->currentItem()->data(kExecRole).toString().isEmpty())
        FOtherProgram.clear();
    btnOk->setEnabled(lbPrograms->currentItem() != nullptr);
}

void ShowOpenWithDialog(const QString &AFileName)
{
    TdlgOpenWith dlg(AFileName, QApplication::activeWindow());
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    const QStringList cmd = dlg.Command();
    if (cmd.isEmpty())
        return;
    // The program with the file as an argument, never through a shell.
    if (os::RunProgram(cmd.first(), cmd.mid(1), false) != 0)
        throw EErrorMessage(QStringLiteral("The program \"%1\" could not be started.").arg(cmd.first()));
}
