#include "shell/AboutBox.h"

#include "shell/AnyMain.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QUrl>
#include <QVBoxLayout>

TdlgAboutBox *dlgAboutBox = nullptr;

static QLabel *linkLabel(const QString &text, const QString &url, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    l->setProperty("url", url);
    return l;
}

namespace {
class ClickFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && o->property("url").isValid()) {
            const QUrl url(o->property("url").toString());
            Guarded([&] {
                ShellServices().OpenUrl(url);
            });
            return true;
        }
        return false;
    }
};
} // namespace

TdlgAboutBox::TdlgAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAboutBox"));
    setWindowTitle(QStringLiteral("About Brinvale"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto *filter = new ClickFilter(this);
    auto *lay = new QVBoxLayout(this);
    auto *logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/vorn.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lay->addWidget(logo);
    auto *tagline = new QLabel(QStringLiteral("Tools for Oracle Databases"), this);
    tagline->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    lay->addWidget(tagline);
    lblProduct = new QLabel(this);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    lblProduct->setTextFormat(Qt::PlainText);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setTextFormat(Qt::PlainText);
    lay->addWidget(lblProduct);
    lay->addWidget(lblVersion);
    const QString web1 = QStringLiteral("https://www.brinvale.example");
    const QString web2 = QStringLiteral("https://vorn.brinvale.example");
    const QString mail = QStringLiteral("support@brinvale.example");
    for (const QString &w : {web1, web2}) {
        QLabel *l = linkLabel(w, w, this);
        l->installEventFilter(filter);
        lay->addWidget(l);
    }
    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(new QLabel(QStringLiteral("E-Mail:"), this));
    QLabel *m = linkLabel(mail, QStringLiteral("mailto:") + mail, this);
    m->installEventFilter(filter);
    mailRow->addWidget(m, 1);
    lay->addLayout(mailRow);
    auto *address = new QPlainTextEdit(QStringLiteral("Brinvale Software\nExample Street 1\n00000 Example City"), this);
    address->setReadOnly(true);
    address->setMaximumHeight(70);
    lay->addWidget(address);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgAboutBox::ShowAboutBox(const QString &AProduct, const QString &AVersion)
{
    lblProduct->setText(AProduct);
    lblVersion->setText(AVersion);
    // Centred on the screen the program is on, not on the window that opened it.
    adjustSize();
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    exec();
}

void EnsureAboutBox()
{
    if (!dlgAboutBox)
        dlgAboutBox = new TdlgAboutBox(QApplication::activeWindow());
}
