// The program's own help: pages in the resources (":/help/<topic>"), shown in a help window of
// the program, so that no web browser is needed. F1 opens the page of the active window.
#pragma once
#include <QPointer>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class TfrmHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget *parent = nullptr);
    // Shows the topic's page; the contents when there is no such page.
    void ShowTopic(const QString &ATopic);
    QString CurrentTopic() const;

    QTextBrowser *Browser = nullptr;
    QToolButton *btnBack = nullptr, *btnForward = nullptr, *btnContents = nullptr;
};

// The page every other page links back to.
extern const QString kHelpContentsTopic;
// True when the resources hold a page of that name.
bool HelpTopicExists(const QString &ATopic);
// The page of a window or dialog: "<name>.htm" by its object name, else by its class name
// without the leading "T"; empty when neither has a page.
QString HelpTopicOf(const QWidget *AWindow);
// Shows the topic in the help window; over a modal dialog the window belongs to the dialog, so
// that it takes input while the dialog runs.
TfrmHelp *ShowHelpTopic(const QString &ATopic);
// The help window now shown, if any.
TfrmHelp *HelpWindow();
// F1 in a modal dialog opens the dialog's page (the main window has its own F1 command).
void InstallHelpKey();
