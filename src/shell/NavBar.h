// The main window's navigation bar.
#pragma once
#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QListWidget;
class QToolBox;

// The navigation bar: groups of links, each link bound to an action.
class TNavBar : public QWidget
{
    Q_OBJECT
public:
    explicit TNavBar(QWidget *parent = nullptr);
    int AddGroup(const QString &caption);
    void AddLink(int group, QAction *action);
    int GroupCount() const { return int(FGroups.size()); }
    int LinkCount(int group) const;
    QAction *Link(int group, int index) const;
    int ActiveGroup() const;
    void SetActiveGroup(int group);
    int SelectedLinkIndex(int group) const;
    void SelectLink(int group, int index); // -1 selects none
    void SetSmall(bool small);

private:
    struct Group
    {
        QString caption;
        QListWidget *view = nullptr;
        QList<QPointer<QAction>> links;
    };
    QToolBox *FBox;
    std::vector<Group> FGroups;
};

