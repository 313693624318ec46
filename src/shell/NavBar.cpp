#include "shell/NavBar.h"

#include "shell/base/ExceptionFunnel.h"
#include "shell/base/Utils.h"

#include <QFrame>
#include <QListWidget>
#include <QToolBox>
#include <QVBoxLayout>

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    FBox = new QToolBox(this);
    lay->addWidget(FBox);
}

int TNavBar::AddGroup(const QString &caption)
{
    Group g;
    g.caption = caption;
    g.view = new QListWidget(FBox);
    g.view->setObjectName(QStringLiteral("NavGroup") + QString::number(FGroups.size()));
    g.view->setIconSize(QSize(24, 24));
    g.view->setFrameShape(QFrame::NoFrame);
    FBox->addItem(g.view, caption);
    const int index = int(FGroups.size());
    connect(g.view, &QListWidget::itemClicked, this, [this, index](QListWidgetItem *item) {
        Guarded([&] {
            const int row = FGroups[size_t(index)].view->row(item);
            if (QAction *a = Link(index, row))
                a->trigger();
        });
    });
    FGroups.push_back(g);
    return index;
}

void TNavBar::AddLink(int group, QAction *action)
{
    Group &g = FGroups.at(size_t(group));
    auto *item = new QListWidgetItem(action->icon(), StripHotKeyMarks(action->text()), g.view);
    item->setToolTip(action->toolTip());
    g.links << action;
}

int TNavBar::LinkCount(int group) const
{
    return group >= 0 && group < GroupCount() ? int(FGroups[size_t(group)].links.size()) : 0;
}

QAction *TNavBar::Link(int group, int index) const
{
    if (index < 0 || index >= LinkCount(group))
        return nullptr;
    return FGroups[size_t(group)].links[index];
}

int TNavBar::ActiveGroup() const
{
    return FBox->currentIndex();
}

void TNavBar::SetActiveGroup(int group)
{
    if (group >= 0 && group < GroupCount())
        FBox->setCurrentIndex(group);
}

int TNavBar::SelectedLinkIndex(int group) const
{
    if (group < 0 || group >= GroupCount())
        return -1;
    const auto sel = FGroups[size_t(group)].view->selectedItems();
    return sel.isEmpty() ? -1 : FGroups[size_t(group)].view->row(sel.first());
}

void TNavBar::SelectLink(int group, int index)
{
    if (group < 0 || group >= GroupCount())
        return;
    QListWidget *v = FGroups[size_t(group)].view;
    v->clearSelection();
    if (index >= 0 && index < v->count()) {
        v->item(index)->setSelected(true);
        v->setCurrentRow(index);
    }
}

void TNavBar::SetSmall(bool small)
{
    for (Group &g : FGroups)
        for (int i = 0; i < g.view->count(); ++i)
            g.view->item(i)->setText(small ? QString() : StripHotKeyMarks(g.links[i] ? g.links[i]->text() : QString()));
}

