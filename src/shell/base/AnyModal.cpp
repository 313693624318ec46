#include "shell/base/AnyModal.h"

#include "shell/base/ExceptionFunnel.h"
#include "shell/base/FormStyles.h"
#include "shell/base/Utils.h"
#include "shell/base/WindowMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <vector>

TdlgAnyModal::TdlgAnyModal(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("plClient"));
    outer->addWidget(FClient, 1);

    plOkCancelBar = new QWidget(this);
    plOkCancelBar->setObjectName(QStringLiteral("plOkCancelBar"));
    plOkCancelBar->setFixedHeight(34);
    auto *bar = new QHBoxLayout(plOkCancelBar);
    bar->setContentsMargins(12, 4, 7, 4);
    bar->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), plOkCancelBar);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setFixedSize(75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), plOkCancelBar);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(75, 25);
    bar->addWidget(btnOk);
    bar->addWidget(btnCancel);
    outer->addWidget(plOkCancelBar);

    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });
}

void TdlgAnyModal::btnOkClick()
{
    PostWindowMessage(this, WM_DEFERRED_OK);
}

void TdlgAnyModal::btnCancelClick()
{
    reject();
}

void TdlgAnyModal::DeferredOk()
{
    // Runs from the queue, so whatever the OK click posted before it has already run.
    accept();
}

bool TdlgAnyModal::event(QEvent *e)
{
    if (TWindowMessage::MessageOf(e) == WM_DEFERRED_OK) {
        DeferredOk();
        return true;
    }
    return QDialog::event(e);
}

void TdlgAnyModal::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Guarded([this] { FormShow(); });
}

void TdlgAnyModal::FormShow()
{
    // The dialog's controls all exist by its first show: the place to give them the connection's look.
    if (!FStyled) {
        FStyled = true;
        SetMinimumPanelSizes(this);
        StyleWindowControls(this);
    }
    if (FAutoTabOrder) {
        SetTabOrderByPosition(this);
        FAutoTabOrder = false;
    }
    if (btnOk && btnOk->isVisible())
        btnOk->setFocus();
}

void TdlgAnyModal::ReSizeToScreenFactor()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize s = screen->geometry().size();
    resize(std::max(width(), s.width() * 2 / 3), std::max(height(), s.height() * 2 / 3));
}

static QList<QWidget *> collectTabStops(QWidget *parent);

// The tab stops inside one child of a container, in the order the user meets them: a tab
// widget's row of tabs and then its pages in tab order, a stack's pages in order, a scroll
// area's content; any other container by position.
static QList<QWidget *> stopsInside(QWidget *w)
{
    QList<QWidget *> out;
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        if (tabs->tabBar()->focusPolicy() & Qt::TabFocus)
            out << tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            out += collectTabStops(tabs->widget(i));
        return out;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            out += collectTabStops(stack->widget(i));
        return out;
    }
    if (auto *area = qobject_cast<QScrollArea *>(w))
        return area->widget() ? collectTabStops(area->widget()) : out;
    return collectTabStops(w);
}

static bool isContainer(QWidget *w)
{
    if (qobject_cast<QTabWidget *>(w) || qobject_cast<QStackedWidget *>(w) || qobject_cast<QScrollArea *>(w))
        return true;
    if (w->focusPolicy() & Qt::TabFocus)
        return false;
    return std::any_of(w->children().begin(), w->children().end(), [](QObject *c) {
        auto *cw = qobject_cast<QWidget *>(c);
        return cw && !cw->isWindow();
    });
}

// Sorted tab stops below parent, each container's stops spliced in at the container's place.
// Widgets at the same place keep their creation order.
static QList<QWidget *> collectTabStops(QWidget *parent)
{
    struct Entry
    {
        int y, x;
        QList<QWidget *> stops;
    };
    std::vector<Entry> list;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (isContainer(w)) {
            QList<QWidget *> inner = stopsInside(w);
            if (!inner.isEmpty())
                list.push_back({w->y(), w->x(), std::move(inner)});
        } else if (w->focusPolicy() & Qt::TabFocus) {
            list.push_back({w->y(), w->x(), {w}});
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry &a, const Entry &b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    QList<QWidget *> flat;
    for (const Entry &e : list)
        flat += e.stops;
    return flat;
}

void TdlgAnyModal::SetTabOrderByPosition(QWidget *parent)
{
    const QList<QWidget *> order = collectTabStops(parent);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
