// The SQL page: the repository tree of named roots bound to folders (its nodes are SQL files and
// folders of one name) beside the editor frame that always shows the selected node's file; and
// the dialog that asks for a new root.
#pragma once
#include "shell/AnyMdiChild.h"
#include "shell/base/AnyModal.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;
class TfraEditor;

// Asks for a root's logical name and folder.
class TdlgSqlTreeRoot : public TdlgAnyModal
{
    Q_OBJECT
public:
    explicit TdlgSqlTreeRoot(QWidget *parent = nullptr);
    // Fills the dialog and shows it; anything but OK raises the silent abort. ARootDir gets a
    // trailing separator.
    void ShowIt(QString &AItemName, QString &ARootDir);

    QLineEdit *edItemName = nullptr;
    QLineEdit *edRootDir = nullptr;
    QToolButton *SpeedButton1 = nullptr;

protected:
    void btnOkClick() override;
    void showEvent(QShowEvent *e) override;

private:
    void SpeedButton1Click();
};

extern TdlgSqlTreeRoot *dlgSqlTreeRoot;
void CreateSqlTreeRootDialog();

class TfrmSql : public TfrmAnyMdiChild
{
    Q_OBJECT
public:
    // Item data of the tree's nodes.
    enum Roles { PathRole = Qt::UserRole + 1, KeyRole, PlaceholderRole, SortRole };

    explicit TfrmSql(TfrmMain *AMain = nullptr);
    ~TfrmSql() override;

    QStandardItem *AddRepositoryRoot(const QString &AName, const QString &AFolder);
    void CreateDefaultRepositoryRoots();

    // The SQL file of a node path: the existing one whatever the case of its extension, else
    // path + ".sql". A root at a file-system root keeps its file inside the folder.
    static QString SqlFileOf(const QString &APath, bool ARootNode = false, const QString &ACaption = QString());
    // A root name as it is stored as a value name ("/" and "\" survive the settings store).
    static QString EncodeRootName(const QString &AName);
    static QString DecodeRootName(const QString &AValueName);
    // The text a rename uses: trimmed, '"' and / : < > \ | as blanks.
    static QString CleanNodeName(const QString &AText);

    // Tree commands (the menu, the keys and tests run these).
    void AddItem();
    void RemoveItem();
    void RefreshSubtree();
    void OpenInExplorer();
    void CutItem();
    void CopyItem();
    void PasteItems();
    void CopyFileName();
    void AddNewRoot();
    // Renames the node to the text the user typed.
    void TreeRepositoryEdited(QStandardItem *AItem, const QString &AText);
    void ExpandNode(QStandardItem *AItem);
    void SelectNode(QStandardItem *AItem);
    QStandardItem *SelectedNode() const;
    // The child of a node with a caption, expanding the node first; nullptr when none.
    QStandardItem *ChildNamed(QStandardItem *AParent, const QString &ACaption);
    QStandardItem *RootNamed(const QString &ACaption) const;
    bool IsRoot(const QStandardItem *AItem) const;
    QString LogicalPathOf(const QStandardItem *AItem) const;
    // Asks about unsaved text; false when the user keeps the page open.
    bool CanClose() override;

    // Menu states, refreshed when the menu opens.
    void pMenuRepositoryPopup();

    QSplitter *SpltterOverview = nullptr;
    QWidget *plTree = nullptr;
    QWidget *plSqlQuery = nullptr;
    QLabel *hdPageCaption = nullptr;
    QLabel *hdRepositoryPath = nullptr;
    QTabWidget *pcTree = nullptr;
    QWidget *tsRepository = nullptr;
    QTreeView *TreeRepository = nullptr;
    QStandardItemModel *FModel = nullptr;
    TfraEditor *fraEditor = nullptr;
    QMenu *pMenuRepository = nullptr;
    QAction *mnuAddItem = nullptr, *mnuRemoveItem = nullptr, *mnuRefreshSubtree = nullptr,
            *mnuOpenInExplorer = nullptr, *mnuCut = nullptr, *mnuCopy = nullptr, *mnuPaste = nullptr,
            *mnuCopyFileName = nullptr, *mnuAddNewRoot = nullptr;

    // Opens a folder with the desktop's file manager (tests replace it).
    std::function<void(const QString &folder)> OpenFolder;

protected:
    void MakeButtons() override;
    void RefreshRequest(qintptr wParam) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormCreate();
    void BuildTree();
    void pcTreeChange();
    void TreeRepositoryChange(QStandardItem *AItem);
    void CloseRepositoryFile();
    void FormActivate2();
    void FormDeactivate2();
    void SaveState();
    QStandardItem *AddChild(QStandardItem *AParent, const QString &AName);
    void SetHasChildren(QStandardItem *AItem, bool AHas);
    void ClearChildren(QStandardItem *AItem);
    QStandardItem *RootOf(QStandardItem *AItem) const;
    void ShowRepositoryPath(QStandardItem *AItem);
    void CopyToClipboard(bool ACut);
    bool TreeHasFocus() const;
    void RunGuarded(const std::function<void()> &AFn);

    QStringList FRepositoryRootItems;
    bool FHidePeriodPrefixedFiles = true;
    bool FFormIsCreating = false;
    bool FInEdit = false;
    bool FDestroyed = false;
};

// The one SQL page, while it is open.
extern QPointer<TfrmSql> frmSql;
// Creates the page when it is not open.
TfrmSql *CreateSqlPage();
