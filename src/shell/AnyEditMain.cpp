#include "shell/AnyEditMain.h"

#include "shell/AnyMdiChild.h"
#include "shell/base/StyleIcons.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace {

// A status panel that gives way when the window is narrow: its text is cut with "…" instead of
// pushing the other panels out; text() keeps the whole text and the tooltip shows it.
class TStatusPanel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        const QRect r = contentsRect().adjusted(margin(), 0, -margin(), 0);
        const QString whole = text();
        const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, r.width());
        const QString tip = shown == whole ? QString() : whole;
        if (toolTip() != tip)
            setToolTip(tip);
        if (shown == whole) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()), shown);
    }
};

} // namespace

TfrmAnyEditMain::TfrmAnyEditMain(QWidget *parent) : TfrmAnyMain(parent)
{
    const int widths[] = {20, 20, 90, 20, 60, 120};
    const char *names[] = {"StatusPanelContainer", "StatusPanelPlain", "StatusPanelKeyboard",
                           "StatusPanelModified", "StatusPanelEncoding", "StatusPanelRowInfo"};
    for (int i = 0; i < 6; ++i) {
        auto *l = new TStatusPanel(FStatusBar);
        l->setObjectName(QString::fromLatin1(names[i]));
        l->setTextFormat(Qt::PlainText);
        l->setMinimumWidth(widths[i]);
        if (i >= 3)
            l->setAlignment(Qt::AlignCenter);
        FStatusBar->insertWidget(i, l);
        FPanels << l;
    }
}

TfrmAnyEditMain::~TfrmAnyEditMain() = default;

QDockWidget *TfrmAnyEditMain::DockPanelSqlQuery()
{
    if (!FDockPanelSqlQuery) {
        auto *dock = new QDockWidget(QStringLiteral("SQL Query Result Set"), this);
        dock->setObjectName(QStringLiteral("DockPanelSqlQuery"));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                          QDockWidget::DockWidgetMovable);
        dock->setAllowedAreas(Qt::BottomDockWidgetArea);
        // Title bar with the maximize and close buttons.
        auto *title = new QWidget(dock);
        auto *lay = new QHBoxLayout(title);
        lay->setContentsMargins(4, 1, 2, 1);
        auto *caption = new QLabel(dock->windowTitle(), title);
        caption->setTextFormat(Qt::PlainText);
        lay->addWidget(caption, 1);
        auto *maxButton = new QToolButton(title);
        maxButton->setObjectName(QStringLiteral("btnMaximize"));
        maxButton->setAutoRaise(true);
        // The panel is made at start-up but shown later, if ever: its pictures wait for their first drawing.
        maxButton->setIcon(DeferredStandardIcon(style(), QStyle::SP_TitleBarMaxButton));
        auto *closeButton = new QToolButton(title);
        closeButton->setObjectName(QStringLiteral("btnClose"));
        closeButton->setAutoRaise(true);
        closeButton->setIcon(DeferredStandardIcon(style(), QStyle::SP_TitleBarCloseButton));
        lay->addWidget(maxButton);
        lay->addWidget(closeButton);
        dock->setTitleBarWidget(title);
        connect(maxButton, &QToolButton::clicked, this, [this, dock] {
            Guarded([&] {
                const int full = height() - (FStatusBar ? FStatusBar->height() : 0) - 80;
                const bool big = dock->height() >= full - 10;
                resizeDocks({dock}, {big ? 350 : full}, Qt::Vertical);
            });
        });
        connect(closeButton, &QToolButton::clicked, this, [this, dock] {
            Guarded([&] {
                dock->hide();
                DockPanelSqlQueryClose();
            });
        });
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        dock->setMinimumHeight(120);
        resizeDocks({dock}, {350}, Qt::Vertical);
        dock->hide();
        FDockPanelSqlQuery = dock;
    }
    return FDockPanelSqlQuery;
}

void TfrmAnyEditMain::DockPanelSqlQueryClose()
{
    if (auto *child = ActiveMdiChild())
        child->ShowSqlQueryWindow(false);
}

void TfrmAnyEditMain::ShowSqlQueryWindow(bool show)
{
    QDockWidget *dock = DockPanelSqlQuery();
    if (!show) {
        dock->hide();
        return;
    }
    try {
        dock->show();
        if (dock->isFloating()) {
            dock->move(geometry().left() + 50, geometry().top() + 100);
        } else {
            resizeDocks({dock}, {std::max(350, dock->height())}, Qt::Vertical);
            dock->raise();
        }
    } catch (const std::exception &e) {
        qDebug("result panel: %s", e.what());
    }
}

void TfrmAnyEditMain::SetStatusEditorMdified(bool modified)
{
    FPanels[FStatusPanelColEditorModified]->setText(modified ? QStringLiteral("*") : QString());
}

void TfrmAnyEditMain::SetStatusEncodingInfo(const QString &encoding)
{
    FPanels[FStatusPanelColEncodingInfo]->setText(encoding);
}

void TfrmAnyEditMain::SetStatusRowInfo(const QString &text)
{
    FPanels[FStatusPanelColRowInfo]->setText(text);
}

QString TfrmAnyEditMain::StatusPanelText(int index) const
{
    return index >= 0 && index < FPanels.size() ? FPanels[index]->text() : QString();
}

QString TfrmAnyEditMain::KeyboardStateOf(const QWidget *focus)
{
    bool overwrite = false;
    // The focus may sit on an editor's viewport: the editor is a parent then.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *sci = qobject_cast<const QsciScintilla *>(w)) {
            overwrite = sci->overwriteMode();
            break;
        }
        if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) {
            overwrite = plain->overwriteMode();
            break;
        }
        if (auto *rich = qobject_cast<const QTextEdit *>(w)) {
            overwrite = rich->overwriteMode();
            break;
        }
        if (w->isWindow())
            break;
    }
    return overwrite ? QStringLiteral("OVR") : QStringLiteral("INS");
}

void TfrmAnyEditMain::UpdateKeyboardState()
{
    const QString text = KeyboardStateOf(QApplication::focusWidget());
    if (FPanels.size() > 2 && FPanels[2]->text() != text)
        FPanels[2]->setText(text);
}
