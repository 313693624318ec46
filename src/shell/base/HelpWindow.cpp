#include "shell/base/HelpWindow.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

const QString kHelpContentsTopic = QStringLiteral("About_Vorn.htm");

namespace {

QPointer<TfrmHelp> &shownWindow()
{
    static QPointer<TfrmHelp> w;
    return w;
}

QUrl topicUrl(const QString &topic)
{
    return QUrl(QStringLiteral("qrc:/help/") + topic);
}

// F1 for the window that has a modal dialog in front of the main window.
class THelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F1
            || static_cast<QKeyEvent *>(e)->modifiers() != Qt::NoModifier)
            return false;
        QWidget *modal = QApplication::activeModalWidget();
        auto *w = qobject_cast<QWidget *>(watched);
        if (!modal || !w || w->window() != modal)
            return false;
        const QString topic = HelpTopicOf(modal);
        ShowHelpTopic(topic.isEmpty() ? kHelpContentsTopic : topic);
        return true;
    }
};

} // namespace

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vorn Free Help"));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    btnBack = button("btnBack", QStringLiteral("Back"), QStringLiteral("The page shown before"));
    btnForward = button("btnForward", QStringLiteral("Forward"), QStringLiteral("The next page again"));
    btnContents = button("btnContents", QStringLiteral("Contents"), QStringLiteral("All help pages"));
    bar->addStretch(1);
    v->addLayout(bar);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Pages link to each other only; nothing leaves the program.
    Browser->setOpenExternalLinks(false);
    Browser->setSearchPaths({QStringLiteral(":/help")});
    v->addWidget(Browser, 1);
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnBack, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(btnContents, &QToolButton::clicked, this, [this] { ShowTopic(kHelpContentsTopic); });
    connect(Browser, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        setWindowTitle(Browser->documentTitle() + QStringLiteral(" - Vorn Free Help"));
    });
    resize(640, 520);
}

void TfrmHelp::ShowTopic(const QString &ATopic)
{
    Browser->setSource(topicUrl(HelpTopicExists(ATopic) ? ATopic : kHelpContentsTopic));
}

QString TfrmHelp::CurrentTopic() const
{
    return Browser->source().fileName();
}

bool HelpTopicExists(const QString &ATopic)
{
    return !ATopic.isEmpty() && !ATopic.contains(QLatin1Char('/')) && QFile::exists(QStringLiteral(":/help/") + ATopic);
}

QString HelpTopicOf(const QWidget *AWindow)
{
    if (!AWindow)
        return QString();
    const QString byName = AWindow->objectName() + QStringLiteral(".htm");
    if (HelpTopicExists(byName))
        return byName;
    QString cls = QString::fromLatin1(AWindow->metaObject()->className());
    if (cls.startsWith(QLatin1Char('T')))
        cls.remove(0, 1);
    const QString byClass = cls + QStringLiteral(".htm");
    return HelpTopicExists(byClass) ? byClass : QString();
}

TfrmHelp *ShowHelpTopic(const QString &ATopic)
{
    QWidget *modal = QApplication::activeModalWidget();
    QPointer<TfrmHelp> &w = shownWindow();
    // A window of the main window cannot take input while a dialog runs: one of the dialog can.
    if (w && w->parentWidget() != modal) {
        w->close();
        w = nullptr;
    }
    if (!w)
        w = new TfrmHelp(modal);
    w->ShowTopic(ATopic);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

TfrmHelp *HelpWindow()
{
    return shownWindow();
}

void InstallHelpKey()
{
    static THelpKeyFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new THelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}
