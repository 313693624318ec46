#include "shell/base/AnyModal.h"

#include "shell/base/ExceptionFunnel.h"
#include "shell/base/WindowMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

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

// Sorted tab stops below parent, each container's stops spliced in at the container's place.
static QList<QWidget *> collectTabStops(QWidget *parent)
{
    QMap<QString, QList<QWidget *>> list;
    auto keyOf = [](QWidget *w) {
        return QString::number(qint64(w->y()) * 10000 + w->x() + 100000000);
    };
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        const bool hasChildWidgets = std::any_of(w->children().begin(), w->children().end(), [](QObject *c) {
            auto *cw = qobject_cast<QWidget *>(c);
            return cw && !cw->isWindow();
        });
        const QString key = keyOf(w);
        if (hasChildWidgets && !(w->focusPolicy() & Qt::TabFocus)) {
            const QList<QWidget *> inner = collectTabStops(w);
            if (!inner.isEmpty() && !list.contains(key))
                list.insert(key, inner);
        } else if (w->focusPolicy() & Qt::TabFocus) {
            if (!list.contains(key))
                list.insert(key, {w});
        }
    }
    QList<QWidget *> flat;
    for (const auto &l : std::as_const(list))
        flat += l;
    return flat;
}

void TdlgAnyModal::SetTabOrderByPosition(QWidget *parent)
{
    const QList<QWidget *> order = collectTabStops(parent);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
