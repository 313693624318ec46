#include "editor/PageSql.h"

#include "editor/Editor.h"
#include "platform/oda/OraSession.h"
#include "shell/base/FormStyles.h"
#include "shell/base/GlobalData.h"
#include "shell/Main.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

TdlgSqlTreeRoot *dlgSqlTreeRoot = nullptr;
QPointer<TfrmSql> frmSql;

namespace {

const QString kForm = QStringLiteral("frmSql");
const QString kRootSection = QStringLiteral("SQL_Root");
const QString kSqlExt = QStringLiteral(".sql");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");

QString WithSlash(const QString &AFolder)
{
    return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

QString WithoutSlash(const QString &APath)
{
    QString p = APath;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// The folder and file of a node: APath is "<parent folder>/<name>".
QString ParentFolder(const QString &APath)
{
    return QFileInfo(WithoutSlash(APath)).absolutePath();
}

void SetStatus(const QString &AText)
{
    if (frmMain)
        frmMain->StatusMessage(AText);
}

int AskYesNo(const QString &AText)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), AText, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    const int r = ExecDialog(box);
    return r == QMessageBox::Yes || r == mrYes ? mrYes : mrNo;
}

int AskYesNoCancel(const QString &AText)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), AText,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    const int r = ExecDialog(box);
    if (r == QMessageBox::Yes || r == mrYes)
        return mrYes;
    if (r == QMessageBox::No || r == mrNo)
        return mrNo;
    return mrCancel;
}

void ShowInfo(const QString &AText)
{
    if (frmMain) {
        frmMain->ShowExceptionDialog(AText, TShellServices::MsgInformation);
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), AText, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    ExecDialog(box);
}

void TrayHint(const QString &ACaption, const QString &AText)
{
    if (frmMain)
        frmMain->ShowTrayMessage(ACaption, AText, 5);
}

// Removes a file, or a folder with everything below it, without following a symbolic link: a
// link is removed itself.
bool RemoveTree(const QString &APath)
{
    const QFileInfo fi(APath);
    if (fi.isSymLink() || !fi.isDir())
        return QFile::remove(APath);
    QDir dir(APath);
    bool ok = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        ok = RemoveTree(e.filePath()) && ok;
    return dir.rmdir(APath) && ok;
}

// Copies a file or a folder; never replaces what is there.
bool CopyTree(const QString &AFrom, const QString &ATo)
{
    const QFileInfo fi(AFrom);
    if (QFileInfo::exists(ATo) || QFileInfo(ATo).isSymLink())
        return false;
    if (fi.isDir() && !fi.isSymLink()) {
        // Listed before the copy is made, so that a copy inside its source is never copied again.
        const QFileInfoList entries = QDir(AFrom).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!QDir().mkdir(ATo))
            return false;
        bool ok = true;
        for (const QFileInfo &e : entries)
            ok = CopyTree(e.filePath(), ATo + u'/' + e.fileName()) && ok;
        return ok;
    }
    return QFile::copy(AFrom, ATo);
}

// True when AFolder is AOther or lies below it, both resolved.
bool IsSameOrBelow(const QString &AFolder, const QString &AOther)
{
    // A folder not made yet is judged by its nearest existing parent.
    const auto resolved = [](const QString &APath) {
        QString rest;
        QFileInfo fi(QDir::cleanPath(QFileInfo(APath).absoluteFilePath()));
        while (!fi.exists() && !fi.isRoot()) {
            rest = u'/' + fi.fileName() + rest;
            fi = QFileInfo(fi.absolutePath());
        }
        const QString base = fi.canonicalFilePath();
        return base.isEmpty() ? QString() : QDir::cleanPath(base + rest);
    };
    const QString folder = resolved(AFolder);
    const QString other = resolved(AOther);
    if (folder.isEmpty() || other.isEmpty())
        return false;
    return folder == other || folder.startsWith(WithSlash(other));
}

// True when APath lies inside (or is) ARoot, both resolved.
bool IsInside(const QString &APath, const QString &ARoot)
{
    const QString root = QFileInfo(WithoutSlash(ARoot)).canonicalFilePath();
    // The entry itself is not resolved: a link is judged by where it stands, not where it points.
    const QString parent = QFileInfo(ParentFolder(APath)).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty())
        return false;
    return parent == root || parent.startsWith(WithSlash(root));
}

} // namespace

// ---- the root dialog ------------------------------------------------------------------------------

TdlgSqlTreeRoot::TdlgSqlTreeRoot(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgSqlTreeRoot"));
    setWindowTitle(QStringLiteral("Add New SQL Repository Root"));
    resize(554, 153);
    auto *form = new QFormLayout(ClientArea());
    edItemName = new QLineEdit(ClientArea());
    edItemName->setObjectName(QStringLiteral("edItemName"));
    form->addRow(QStringLiteral("Logical Root Item Name"), edItemName);
    auto *row = new QHBoxLayout;
    edRootDir = new QLineEdit(ClientArea());
    edRootDir->setObjectName(QStringLiteral("edRootDir"));
    SpeedButton1 = new QToolButton(ClientArea());
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral(".."));
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    row->addWidget(edRootDir);
    row->addWidget(SpeedButton1);
    form->addRow(QStringLiteral("Physical Root Directory"), row);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
}

void TdlgSqlTreeRoot::ShowIt(QString &AItemName, QString &ARootDir)
{
    edItemName->setText(AItemName);
    edRootDir->setText(QStringLiteral("\\"));
    if (ExecDialog(*this) != QDialog::Accepted)
        Abort();
    AItemName = edItemName->text();
    ARootDir = WithSlash(edRootDir->text());
}

void TdlgSqlTreeRoot::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    edItemName->setFocus();
    edItemName->selectAll();
}

void TdlgSqlTreeRoot::SpeedButton1Click()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select root directory"),
                                                             QDir::rootPath());
    if (!folder.isEmpty())
        edRootDir->setText(folder);
}

void TdlgSqlTreeRoot::btnOkClick()
{
    const QString text = edRootDir->text();
    if (text != QLatin1String("\\") && !text.trimmed().isEmpty() && QDir().mkpath(text)) {
        TdlgAnyModal::btnOkClick();
        return;
    }
    throw EErrorMessage(QStringLiteral("Directory ") + text + QStringLiteral(" does not exist"));
}

void CreateSqlTreeRootDialog()
{
    if (!dlgSqlTreeRoot)
        dlgSqlTreeRoot = new TdlgSqlTreeRoot(frmMain);
}

// ---- the page -------------------------------------------------------------------------------------

TfrmSql *CreateSqlPage()
{
    if (!frmSql) {
        SetStatus(QStringLiteral("Initializing SQL page - form creation"));
        frmSql = new TfrmSql(frmMain);
    }
    return frmSql;
}

TfrmSql::TfrmSql(TfrmMain *AMain) : TfrmAnyMdiChild(QStringLiteral("SQL"), AMain)
{
    setObjectName(QStringLiteral("frmSql"));
    OpenFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0); // the 4-pixel bar at the top
    outer->setSpacing(0);
    SpltterOverview = new QSplitter(Qt::Horizontal, this);
    SpltterOverview->setObjectName(QStringLiteral("SpltterOverview"));
    outer->addWidget(SpltterOverview);

    // Both headers carry the connection's logo at their right end.
    auto header = [](QWidget *parent, const QString &name) {
        auto *l = new TCaptionHeader(parent, true);
        l->setObjectName(name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
        l->setPalette(p);
        return l;
    };

    plTree = new QWidget(SpltterOverview);
    plTree->setObjectName(QStringLiteral("plTree"));
    plTree->setMinimumWidth(1);
    auto *treeLayout = new QVBoxLayout(plTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    hdPageCaption = header(plTree, QStringLiteral("hdPageCaption"));
    treeLayout->addWidget(hdPageCaption);
    pcTree = new QTabWidget(plTree);
    pcTree->setObjectName(QStringLiteral("pcTree"));
    pcTree->setTabPosition(QTabWidget::South);
    treeLayout->addWidget(pcTree);
    tsRepository = new QWidget(pcTree);
    tsRepository->setObjectName(QStringLiteral("tsRepository"));
    auto *repoLayout = new QVBoxLayout(tsRepository);
    repoLayout->setContentsMargins(0, 0, 0, 0);
    TreeRepository = new QTreeView(tsRepository);
    TreeRepository->setObjectName(QStringLiteral("TreeRepository"));
    TreeRepository->setHeaderHidden(true);
    TreeRepository->setFrameShape(QFrame::NoFrame);
    TreeRepository->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeRepository->setContextMenuPolicy(Qt::CustomContextMenu);
    repoLayout->addWidget(TreeRepository);
    pcTree->addTab(tsRepository, QStringLiteral("SQL Scratchpad"));
    FModel = new QStandardItemModel(this);
    FModel->setSortRole(SortRole);
    TreeRepository->setModel(FModel);
    TreeRepository->installEventFilter(this);

    plSqlQuery = new QWidget(SpltterOverview);
    plSqlQuery->setObjectName(QStringLiteral("plSqlQuery"));
    auto *right = new QVBoxLayout(plSqlQuery);
    right->setContentsMargins(0, 0, 0, 0);
    hdRepositoryPath = header(plSqlQuery, QStringLiteral("hdRepositoryPath"));
    right->addWidget(hdRepositoryPath);
    fraEditor = new TfraEditor(plSqlQuery);
    right->addWidget(fraEditor);
    connect(fraEditor, &TfraEditor::FileNameChanged, this, [this] { ShowRepositoryPath(SelectedNode()); });
    SpltterOverview->setChildrenCollapsible(false);
    SpltterOverview->setHandleWidth(4);
    SpltterOverview->setStretchFactor(1, 1);
    SpltterOverview->setSizes({234, 600});

    // The file and script commands belong to this page only.
    fraEditor->actFileOpen->setVisible(true);
    fraEditor->actFileSave->setVisible(true);
    fraEditor->actExecuteScript->setVisible(true);
    fraEditor->actExecuteScript->setEnabled(true);

    pMenuRepository = new QMenu(this);
    pMenuRepository->setObjectName(QStringLiteral("pMenuRepository"));
    auto item = [this](const QString &text, const QKeySequence &key, void (TfrmSql::*fn)(), bool needsFocus) {
        auto *a = pMenuRepository->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key); // shown in the menu; the tree's keys run the same commands
        connect(a, &QAction::triggered, this, [this, fn, needsFocus] {
            if (needsFocus && !TreeHasFocus())
                return;
            RunGuarded([this, fn] { (this->*fn)(); });
        });
        return a;
    };
    mnuAddItem = item(QStringLiteral("Add item"), QKeySequence(Qt::Key_Insert), &TfrmSql::AddItem, true);
    mnuRemoveItem = item(QStringLiteral("Remove item"), QKeySequence(Qt::Key_Delete), &TfrmSql::RemoveItem, true);
    pMenuRepository->addSeparator();
    mnuRefreshSubtree = item(QStringLiteral("Refresh subtree"), {}, &TfrmSql::RefreshSubtree, false);
    mnuOpenInExplorer = item(QStringLiteral("Open in File Manager ..."), {}, &TfrmSql::OpenInExplorer, false);
    pMenuRepository->addSeparator();
    mnuCut = item(QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), &TfrmSql::CutItem, true);
    mnuCopy = item(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TfrmSql::CopyItem, true);
    mnuPaste = item(QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &TfrmSql::PasteItems, true);
    mnuCopyFileName = item(QStringLiteral("Copy file name"), {}, &TfrmSql::CopyFileName, false);
    pMenuRepository->addSeparator();
    mnuAddNewRoot = item(QStringLiteral("Add New Root ..."), {}, &TfrmSql::AddNewRoot, false);
    for (QAction *a : pMenuRepository->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(TreeRepository, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        pMenuRepositoryPopup();
        pMenuRepository->popup(TreeRepository->viewport()->mapToGlobal(p));
    });
    connect(TreeRepository, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        RunGuarded([this, i] { ExpandNode(FModel->itemFromIndex(i)); });
    });
    connect(TreeRepository->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                QStandardItem *it = FModel->itemFromIndex(current);
                if (it && it->data(KeyRole).toString().isEmpty() && previous.isValid()) {
                    // A node whose folder could not be set up cannot be selected.
                    TreeRepository->setCurrentIndex(previous);
                    return;
                }
                RunGuarded([this, it] { TreeRepositoryChange(it); });
            });
    connect(FModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *it) {
        if (FInEdit || !it || it->data(PlaceholderRole).toBool())
            return;
        const QString typed = it->text();
        if (typed == it->data(Qt::UserRole + 20).toString())
            return;
        RunGuarded([this, it, typed] { TreeRepositoryEdited(it, typed); });
    });

    FormCreate();
}

TfrmSql::~TfrmSql()
{
    if (!FDestroyed)
        SaveState();
    if (frmSql == this)
        frmSql.clear();
}

void TfrmSql::RunGuarded(const std::function<void()> &AFn)
{
    try {
        AFn();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

bool TfrmSql::TreeHasFocus() const
{
    return TreeRepository->hasFocus();
}

void TfrmSql::FormCreate()
{
    // The child-window part ran in the base constructor; the status follows the creation's steps.
    SetStatus(QStringLiteral("Initializing SQL page - inherited"));
    SetStatus(QStringLiteral("Initializing SQL page"));
    FFormIsCreating = true;
    struct Done
    {
        TfrmSql *p;
        ~Done() { p->FFormIsCreating = false; }
    } done{this};
    const int page = ReadIntegerParFromReg(kForm, QStringLiteral("pcTree"), QStringLiteral("ActivePageIndex"), 0);
    SetStatus(QStringLiteral("Initializing SQL page - Opening tab page ") + QString::number(page));
    pcTree->setCurrentWidget(tsRepository);
    const int width = std::max(1, int(ReadIntegerParFromReg(kForm, QStringLiteral("plTree"), QStringLiteral("Width"), 234)));
    SpltterOverview->setSizes({width, std::max(600, 1000 - width)});
    SetStatus(QStringLiteral("Initializing SQL page - initializing editor component"));
    fraEditor->OnCreate();
    SetStatus(QStringLiteral("Building scratchpad tree"));
    BuildTree();
    SetStatus(QStringLiteral("SQL page initialized"));
}

void TfrmSql::BuildTree()
{
    QStringList names;
    GetParNamesFromReg(kForm, kRootSection, names);
    if (names.isEmpty()) {
        GetParNamesFromRegV11(kForm, kRootSection, names);
        for (const QString &n : std::as_const(names))
            WriteStringParToReg(kForm, kRootSection, n, ReadStringParFromRegV11(kForm, kRootSection, n, QString()));
    }
    FRepositoryRootItems.clear();
    for (const QString &n : std::as_const(names))
        FRepositoryRootItems << DecodeRootName(n);

    QString savedNode, savedRoot;
    if (TdmGlobal *dm = dmGlobal(); dm && frmMain && frmMain->CurrentOraSession() &&
                                    frmMain->CurrentOraSession()->DataAccessSession()) {
        try {
            const TProjSession s = ProjSessionOf(*frmMain->CurrentOraSession()->DataAccessSession());
            savedNode = dm->ProjGetStringProperty(s, QStringLiteral("ScratchpadNode"), true, true);
            savedRoot = dm->ProjGetStringProperty(s, QStringLiteral("ScratchpadRoot"), true, true);
        } catch (...) {
            // without the saved node the top node is selected
        }
    }

    QStandardItem *remembered = nullptr;
    QString rememberedFolder;
    QStringList remove;
    for (const QString &name : std::as_const(FRepositoryRootItems)) {
        const QString folder = ReadStringParFromReg(kForm, kRootSection, EncodeRootName(name), QString());
        QStandardItem *node = AddRepositoryRoot(name, folder);
        if (!node) {
            if (AskYesNo(QStringLiteral("SQL root directory entry for \"") + name +
                         QStringLiteral("\"\r\n was not found, remove from repository?")) == mrYes)
                remove << name;
            continue;
        }
        if (name == savedRoot) {
            remembered = node;
            rememberedFolder = folder;
        }
    }
    for (const QString &name : std::as_const(remove)) {
        DeleteParFromReg(kForm, kRootSection, EncodeRootName(name));
        FRepositoryRootItems.removeAll(name);
    }
    // Without any root (also when the last ones were removed just now) the default ones come.
    if (FModel->rowCount() == 0 && (FRepositoryRootItems.isEmpty() || !remove.isEmpty()))
        CreateDefaultRepositoryRoots();

    if (remembered) {
        SelectNode(remembered);
        QString rest = savedNode.mid(WithoutSlash(rememberedFolder).size());
        QStandardItem *current = remembered;
        for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
            ExpandNode(current);
            const QString want = WithSlash(WithoutSlash(current->data(PathRole).toString())) + part;
            QStandardItem *next = nullptr;
            for (int i = 0; i < current->rowCount(); ++i)
                if (current->child(i)->data(PathRole).toString() == want)
                    next = current->child(i);
            if (!next)
                break;
            TreeRepository->expand(current->index());
            SelectNode(next);
            current = next;
        }
    }
    if (!SelectedNode() && FModel->rowCount() > 0) {
        FModel->sort(0);
        SelectNode(FModel->item(0));
    }
}

QString TfrmSql::EncodeRootName(const QString &AName)
{
    QString out;
    for (QChar c : AName) {
        if (c == u'%' || c == u'/' || c == u'\\')
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString TfrmSql::DecodeRootName(const QString &AValueName)
{
    QString out;
    for (qsizetype i = 0; i < AValueName.size(); ++i) {
        if (AValueName[i] == u'%' && i + 2 < AValueName.size()) {
            bool ok = false;
            const int code = AValueName.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += AValueName[i];
    }
    return out;
}

QString TfrmSql::CleanNodeName(const QString &AText)
{
    QString t = AText.trimmed();
    for (QChar &c : t)
        if (c == u'"' || c == u'/' || c == u':' || c == u'<' || c == u'>' || c == u'\\' || c == u'|')
            c = u' ';
    return t;
}

QString TfrmSql::SqlFileOf(const QString &APath, bool ARootNode, const QString &ACaption)
{
    QString base = WithoutSlash(APath);
    if (ARootNode && QDir(base).isRoot()) {
        QString name = CleanNodeName(ACaption).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("root");
        base = WithSlash(base) + name;
    }
    const QFileInfo fi(base);
    const QString wanted = fi.fileName() + kSqlExt;
    if (QFileInfo::exists(base + kSqlExt))
        return base + kSqlExt;
    const QDir dir = fi.absoluteDir();
    for (const QString &n : dir.entryList(QDir::Files | QDir::Hidden))
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return base + kSqlExt;
}

QStandardItem *TfrmSql::AddRepositoryRoot(const QString &AName, const QString &AFolder)
{
    if (AFolder == QLatin1String("\\") || AFolder.trimmed().isEmpty() || !QFileInfo(AFolder).isDir())
        return nullptr;
    if (RootNamed(AName))
        throw EErrorMessage(QStringLiteral("A repository root named \"") + AName + QStringLiteral("\" exists already."));
    auto *node = new QStandardItem(AName);
    try {
        QDir().mkpath(AFolder);
        WriteStringParToReg(kForm, kRootSection, EncodeRootName(AName), WithSlash(AFolder));
        node->setData(WithSlash(AFolder), PathRole);
        node->setData(QStringLiteral("$") + AName, KeyRole);
    } catch (...) {
        node->setData(QString(), PathRole);
        node->setData(QString(), KeyRole);
    }
    node->setData(AName.toLower(), SortRole);
    node->setData(AName, Qt::UserRole + 20);
    node->setIcon(frmMain ? frmMain->ImageListIcon(94) : QIcon());
    FModel->appendRow(node);
    if (!node->data(KeyRole).toString().isEmpty())
        SetHasChildren(node, true);
    FModel->sort(0);
    if (!FRepositoryRootItems.contains(AName))
        FRepositoryRootItems << AName;
    SelectNode(node);
    return node;
}

void TfrmSql::CreateDefaultRepositoryRoots()
{
    FModel->clear();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const struct
    {
        const char *Name, *Folder, *Key;
    } roots[] = {{"Personal SQL", "/Personal Sql/", "$My SQL"}, {"Team SQL", "/Team Sql/", "$Team SQL"}};
    for (const auto &r : roots) {
        const QString folder = WithoutSlash(docs) + QString::fromLatin1(r.Folder);
        QDir().mkpath(folder);
        WriteStringParToReg(kForm, kRootSection, EncodeRootName(QString::fromLatin1(r.Name)), folder);
        auto *node = new QStandardItem(QString::fromLatin1(r.Name));
        node->setData(folder, PathRole);
        node->setData(QString::fromLatin1(r.Key), KeyRole);
        node->setData(QString::fromLatin1(r.Name).toLower(), SortRole);
        node->setData(QString::fromLatin1(r.Name), Qt::UserRole + 20);
        node->setIcon(frmMain ? frmMain->ImageListIcon(94) : QIcon());
        FModel->appendRow(node);
        SetHasChildren(node, true);
        FRepositoryRootItems << QString::fromLatin1(r.Name);
    }
    FModel->sort(0);
}

// ---- nodes ----------------------------------------------------------------------------------------

void TfrmSql::SetHasChildren(QStandardItem *AItem, bool AHas)
{
    if (!AHas)
        return;
    if (AItem->rowCount() == 0) {
        auto *ph = new QStandardItem;
        ph->setData(true, PlaceholderRole);
        ph->setFlags(Qt::NoItemFlags);
        AItem->appendRow(ph);
    }
}

void TfrmSql::ClearChildren(QStandardItem *AItem)
{
    FInEdit = true;
    AItem->removeRows(0, AItem->rowCount());
    FInEdit = false;
}

QStandardItem *TfrmSql::AddChild(QStandardItem *AParent, const QString &AName)
{
    const QString folder = WithSlash(WithoutSlash(AParent->data(PathRole).toString()));
    auto *child = new QStandardItem(AName);
    child->setData(folder + AName, PathRole);
    child->setData(AParent->data(KeyRole).toString() + u'/' + AName, KeyRole);
    child->setData(AName.toLower(), SortRole);
    child->setData(AName, Qt::UserRole + 20);
    child->setIcon(frmMain ? frmMain->ImageListIcon(94) : QIcon());
    FInEdit = true;
    AParent->appendRow(child);
    FInEdit = false;
    return child;
}

void TfrmSql::ExpandNode(QStandardItem *AItem)
{
    if (!AItem)
        return;
    if (AItem->rowCount() == 1 && AItem->child(0)->data(PlaceholderRole).toBool())
        ClearChildren(AItem);
    else if (AItem->rowCount() > 0)
        return;
    const QString folder = WithoutSlash(AItem->data(PathRole).toString());
    if (folder.isEmpty())
        return;
    const bool root = IsRoot(AItem);
    const QString listFolder = root ? folder : folder;
    QDir().mkpath(listFolder);
    const QFileInfoList entries =
        QDir(listFolder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &e : entries) {
        QString name;
        if (e.isDir())
            name = e.fileName();
        else if (e.fileName().endsWith(kSqlExt, Qt::CaseInsensitive))
            name = e.fileName().left(e.fileName().size() - kSqlExt.size());
        else
            continue; // only SQL files and folders are repository nodes
        if (name.isEmpty())
            continue;
        if (FHidePeriodPrefixedFiles && name.startsWith(u'.'))
            continue;
        const QString path = WithSlash(folder) + name;
        QStandardItem *existing = nullptr;
        for (int i = 0; i < AItem->rowCount(); ++i)
            if (AItem->child(i)->data(PathRole).toString().toUpper() == path.toUpper())
                existing = AItem->child(i);
        QStandardItem *child = existing ? existing : AddChild(AItem, name);
        if (child->rowCount() == 0 && e.isDir()) {
            const QDir sub(e.filePath());
            if (!sub.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
                SetHasChildren(child, true);
        }
    }
    AItem->sortChildren(0);
}

bool TfrmSql::IsRoot(const QStandardItem *AItem) const
{
    return AItem && !AItem->parent();
}

QStandardItem *TfrmSql::RootOf(QStandardItem *AItem) const
{
    while (AItem && AItem->parent())
        AItem = AItem->parent();
    return AItem;
}

QStandardItem *TfrmSql::RootNamed(const QString &ACaption) const
{
    for (int i = 0; i < FModel->rowCount(); ++i)
        if (FModel->item(i)->text() == ACaption)
            return FModel->item(i);
    return nullptr;
}

QStandardItem *TfrmSql::ChildNamed(QStandardItem *AParent, const QString &ACaption)
{
    if (!AParent)
        return nullptr;
    ExpandNode(AParent);
    for (int i = 0; i < AParent->rowCount(); ++i)
        if (AParent->child(i)->text() == ACaption)
            return AParent->child(i);
    return nullptr;
}

QStandardItem *TfrmSql::SelectedNode() const
{
    const QModelIndex i = TreeRepository->currentIndex();
    return i.isValid() ? FModel->itemFromIndex(i) : nullptr;
}

void TfrmSql::SelectNode(QStandardItem *AItem)
{
    if (!AItem)
        return;
    for (QStandardItem *p = AItem->parent(); p; p = p->parent())
        TreeRepository->expand(p->index());
    TreeRepository->setCurrentIndex(AItem->index());
}

QString TfrmSql::LogicalPathOf(const QStandardItem *AItem) const
{
    QStringList parts;
    for (const QStandardItem *p = AItem ? AItem->parent() : nullptr; p; p = p->parent())
        parts.prepend(p->text());
    QString out;
    for (const QString &p : parts)
        out += p + u'\\';
    return out;
}

void TfrmSql::ShowRepositoryPath(QStandardItem *AItem)
{
    // The header names the file the editor writes: the node's place when it holds the selected
    // node's file, else the file the user opened in the editor, else nothing.
    const QString file = fraEditor->FileName();
    if (file.isEmpty()) {
        hdRepositoryPath->clear();
        return;
    }
    const QString path = AItem ? AItem->data(PathRole).toString() : QString();
    if (path.isEmpty() || QFileInfo(SqlFileOf(path, IsRoot(AItem), AItem->text())) != QFileInfo(file))
        hdRepositoryPath->setText(QStringLiteral("  ") + QDir::toNativeSeparators(file));
    else if (IsRoot(AItem))
        hdRepositoryPath->setText(QStringLiteral("  $") + AItem->text());
    else
        hdRepositoryPath->setText(QStringLiteral("  ") + AItem->text() + QStringLiteral("   in   $") + LogicalPathOf(AItem));
}

void TfrmSql::TreeRepositoryChange(QStandardItem *AItem)
{
    if (FFormIsCreating)
        return;
    if (!AItem || pcTree->currentWidget() != tsRepository)
        return;
    const QString path = AItem->data(PathRole).toString();
    if (path.isEmpty())
        return;
    const QString file = SqlFileOf(path, IsRoot(AItem), AItem->text());
    fraEditor->SetReadOnly(false);
    fraEditor->SyntaxMemo->setBackgroundOverride(QColor());
    if (QFileInfo::exists(file)) {
        fraEditor->OpenFile(file);
    } else {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EErrorMessage(QStringLiteral("Cannot create file \"%1\". %2").arg(file, f.errorString()));
        f.close();
        fraEditor->OpenFile(file);
    }
    ShowRepositoryPath(AItem);
}

void TfrmSql::CloseRepositoryFile()
{
    fraEditor->CloseFile();
    fraEditor->SetReadOnly(true);
    fraEditor->SyntaxMemo->setBackgroundOverride(QColor(0xE0, 0xE0, 0xE0));
}

// ---- commands -------------------------------------------------------------------------------------

void TfrmSql::AddItem()
{
    QStandardItem *node = SelectedNode();
    if (!node) {
        AddNewRoot();
        return;
    }
    ExpandNode(node);
    TreeRepository->expand(node->index());
    const QString folder = WithoutSlash(node->data(PathRole).toString());
    QDir().mkpath(folder);
    // The first name that neither a file nor a folder uses; the file is made new, never emptied.
    QString name, file;
    for (int n = node->rowCount() + 1;; ++n) {
        name = QStringLiteral("Item") + QString::number(n);
        file = SqlFileOf(folder + u'/' + name);
        if (!QFileInfo::exists(file) && !QFileInfo::exists(folder + u'/' + name) && !ChildNamed(node, name))
            break;
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EErrorMessage(QStringLiteral("Cannot create file \"%1\". %2").arg(file, f.errorString()));
    f.close();
    QStandardItem *child = AddChild(node, name);
    QDir().mkpath(folder + u'/' + name);
    node->sortChildren(0);
    SelectNode(child);
    TreeRepository->edit(child->index());
}

void TfrmSql::RemoveItem()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    CloseRepositoryFile();
    if (IsRoot(node)) {
        ConfirmOrAbort(QStringLiteral("Do you really want to remove the root item \"") + node->text() +
                       QStringLiteral("\"\r\n from the repository?\r\nOnly the link, no files will be deleted."));
        DeleteParFromReg(kForm, kRootSection, EncodeRootName(node->text()));
        FRepositoryRootItems.removeAll(node->text());
        FModel->removeRow(node->row());
        return;
    }
    ConfirmOrAbort(QStringLiteral("Do you really want to remove the node \"") + node->text() +
                   QStringLiteral("\"\r\n including child nodes and all associated files?"));
    const QString path = WithoutSlash(node->data(PathRole).toString());
    const QString rootFolder = RootOf(node)->data(PathRole).toString();
    const QString file = SqlFileOf(path);
    bool ok = true;
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        ok = IsInside(file, rootFolder) && QFile::remove(file);
    const QFileInfo folder(path);
    if (ok && (folder.exists() || folder.isSymLink()))
        ok = IsInside(path, rootFolder) && RemoveTree(path);
    if (!ok || QFileInfo::exists(file) || QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        ShowInfo(QStringLiteral("Could not delete Item"));
        return;
    }
    QStandardItem *parent = node->parent();
    parent->removeRow(node->row());
    QStandardItem *next = parent->rowCount() > 0 ? parent->child(0) : parent;
    SelectNode(next);
    TreeRepositoryChange(next);
}

void TfrmSql::RefreshSubtree()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    ClearChildren(node);
    SetHasChildren(node, true);
    ExpandNode(node);
    TreeRepository->expand(node->index());
}

void TfrmSql::OpenInExplorer()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    QStandardItem *target = node;
    if (!IsRoot(node) && !QFileInfo(WithoutSlash(node->data(PathRole).toString())).isDir())
        target = node->parent();
    OpenFolder(WithoutSlash(target->data(PathRole).toString()));
}

void TfrmSql::CopyToClipboard(bool ACut)
{
    QStandardItem *node = SelectedNode();
    if (!node || IsRoot(node))
        return;
    const QString path = WithoutSlash(node->data(PathRole).toString());
    QList<QUrl> urls;
    const QString file = SqlFileOf(path);
    if (QFileInfo::exists(file))
        urls << QUrl::fromLocalFile(file);
    if (QFileInfo::exists(path))
        urls << QUrl::fromLocalFile(path);
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    QByteArray gnome = ACut ? "cut" : "copy";
    for (const QUrl &u : urls)
        gnome += '\n' + u.toEncoded();
    mime->setData(kGnomeCopied, gnome);
    if (ACut)
        mime->setData(QStringLiteral("application/x-kde-cutselection"), "1");
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TfrmSql::CutItem()
{
    QStandardItem *node = SelectedNode();
    if (!node || IsRoot(node))
        return;
    CloseRepositoryFile();
    CopyToClipboard(true);
    node->parent()->removeRow(node->row());
}

void TfrmSql::CopyItem()
{
    CopyToClipboard(false);
}

void TfrmSql::PasteItems()
{
    QStandardItem *node = SelectedNode();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!node || !mime || !mime->hasUrls())
        return;
    const bool cut = mime->data(kGnomeCopied).startsWith("cut") ||
                     mime->data(QStringLiteral("application/x-kde-cutselection")) == "1";
    const QString folder = WithoutSlash(node->data(PathRole).toString());
    // Everything is checked before anything is written: a folder never goes into itself or a
    // folder below it, and only what the tree lists (SQL files and folders) is pasted.
    QStringList sources;
    for (const QUrl &u : mime->urls()) {
        if (!u.isLocalFile())
            continue;
        const QString from = WithoutSlash(u.toLocalFile());
        const QFileInfo fi(from);
        if (fi.isDir() && !fi.isSymLink() && IsSameOrBelow(folder, from))
            throw EErrorMessage(QStringLiteral("Cannot paste the folder \"") + fi.fileName() +
                                QStringLiteral("\" into itself or into a folder below it."));
        if (!fi.isDir() && !fi.fileName().endsWith(kSqlExt, Qt::CaseInsensitive))
            throw EErrorMessage(QStringLiteral("Cannot paste \"") + fi.fileName() +
                                QStringLiteral("\": the repository holds SQL files (.sql) and folders only."));
        sources << from;
    }
    QDir().mkpath(folder);
    QString first;
    QStringList failed;
    for (const QString &from : std::as_const(sources)) {
        const QString to = folder + u'/' + QFileInfo(from).fileName();
        if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
            continue;
        const bool ok = cut ? QFile::rename(from, to) || (CopyTree(from, to) && RemoveTree(from)) : CopyTree(from, to);
        if (!ok) {
            failed << to;
            continue;
        }
        if (first.isEmpty())
            first = QFileInfo(to).fileName();
    }
    if (cut && failed.isEmpty())
        QGuiApplication::clipboard()->clear();
    if (!first.isEmpty()) {
        QString name = first;
        if (name.endsWith(kSqlExt, Qt::CaseInsensitive))
            name.chop(kSqlExt.size());
        ExpandNode(node);
        QStandardItem *child = nullptr;
        const QString path = folder + u'/' + name;
        for (int i = 0; i < node->rowCount(); ++i)
            if (node->child(i)->data(PathRole).toString().toUpper() == path.toUpper())
                child = node->child(i);
        if (!child) {
            child = AddChild(node, name);
            SetHasChildren(child, true);
        }
        node->sortChildren(0);
        SelectNode(child);
        TreeRepositoryChange(child);
        RefreshSubtree();
    }
    if (!failed.isEmpty())
        throw EErrorMessage(QStringLiteral("Not pasted, the target exists or cannot be written:\r\n") +
                            failed.join(QStringLiteral("\r\n")));
}

void TfrmSql::CopyFileName()
{
    QStandardItem *node = SelectedNode();
    if (!node) {
        QGuiApplication::clipboard()->clear();
        TrayHint(QStringLiteral("No node selected"), QString());
        return;
    }
    const QString path = node->data(PathRole).toString();
    QGuiApplication::clipboard()->setText(path);
    TrayHint(QStringLiteral("File name has been copied to clipboard"), path);
}

void TfrmSql::AddNewRoot()
{
    CreateSqlTreeRootDialog();
    QString name = QStringLiteral("New SQL Repository Root"), folder;
    dlgSqlTreeRoot->ShowIt(name, folder);
    AddRepositoryRoot(name, folder);
}

void TfrmSql::TreeRepositoryEdited(QStandardItem *AItem, const QString &AText)
{
    const QString oldCaption = AItem->data(Qt::UserRole + 20).toString();
    struct Revert
    {
        TfrmSql *p;
        QStandardItem *it;
        QString caption;
        bool done = false;
        ~Revert()
        {
            if (!done) {
                p->FInEdit = true;
                it->setText(caption);
                p->FInEdit = false;
            }
        }
    } revert{this, AItem, oldCaption};
    const QString text = CleanNodeName(AText);
    if (text.isEmpty())
        return;
    if (IsRoot(AItem)) {
        if (text != oldCaption) {
            if (RootNamed(text) && RootNamed(text) != AItem)
                throw EErrorMessage(QStringLiteral("A repository root named \"") + text + QStringLiteral("\" exists already."));
            DeleteParFromReg(kForm, kRootSection, EncodeRootName(oldCaption));
            WriteStringParToReg(kForm, kRootSection, EncodeRootName(text), AItem->data(PathRole).toString());
            FRepositoryRootItems.removeAll(oldCaption);
            FRepositoryRootItems << text;
            AItem->setData(QStringLiteral("$") + text, KeyRole);
        }
    } else {
        const QString path = WithoutSlash(AItem->data(PathRole).toString());
        const QString parentFolder = ParentFolder(path);
        const QString oldFile = SqlFileOf(path);
        const QString newFile = parentFolder + u'/' + text + kSqlExt;
        const QString oldFolder = path + u'/';
        const QString newFolder = parentFolder + u'/' + text + u'/';
        if (oldFile == newFile && oldFolder == newFolder)
            return;
        const auto sameEntry = [](const QString &a, const QString &b) {
            const QFileInfo fa(a), fb(b);
            return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
        };
        if ((QFileInfo::exists(newFile) || QFileInfo(newFile).isSymLink()) && !sameEntry(newFile, oldFile))
            throw EErrorMessage(QStringLiteral("The file ") + newFile + QStringLiteral(" already exists"));
        if ((QFileInfo::exists(newFolder) || QFileInfo(WithoutSlash(newFolder)).isSymLink()) &&
            !sameEntry(newFolder, oldFolder))
            throw EErrorMessage(QStringLiteral("The directory ") + newFolder + QStringLiteral(" already exists"));
        if (text == QLatin1String(".") || text == QLatin1String(".."))
            throw EErrorMessage(QStringLiteral("The directory ") + newFolder + QStringLiteral(" already exists"));
        // The file and the folder move together or not at all.
        bool movedFile = false, movedFolder = false;
        if (QFileInfo::exists(oldFile)) {
            if (!QFile::rename(oldFile, newFile))
                throw EErrorMessage(QStringLiteral("Cannot rename ") + oldFile);
            movedFile = true;
        }
        if (QFileInfo(WithoutSlash(oldFolder)).isDir()) {
            if (!QDir().rename(WithoutSlash(oldFolder), WithoutSlash(newFolder))) {
                if (movedFile && !QFile::rename(newFile, oldFile))
                    throw EErrorMessage(QStringLiteral("Cannot rename ") + oldFolder + QStringLiteral("; the file ") +
                                        oldFile + QStringLiteral(" is now named ") + newFile);
                throw EErrorMessage(QStringLiteral("Cannot rename ") + oldFolder);
            }
            movedFolder = true;
        }
        if (movedFile && fraEditor->FileName() == oldFile)
            fraEditor->FileRenamed(newFile);
        const bool moved = movedFile || movedFolder;
        if (moved) {
            AItem->setData(parentFolder + u'/' + text, PathRole);
            AItem->setData(AItem->parent()->data(KeyRole).toString() + u'/' + text, KeyRole);
        }
        ClearChildren(AItem);
        SetHasChildren(AItem, true);
    }
    FInEdit = true;
    AItem->setText(text);
    AItem->setData(text.toLower(), SortRole);
    AItem->setData(text, Qt::UserRole + 20);
    FInEdit = false;
    revert.done = true;
    if (AItem->parent())
        AItem->parent()->sortChildren(0);
    else
        FModel->sort(0);
    ShowRepositoryPath(AItem);
}

void TfrmSql::pMenuRepositoryPopup()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    mnuPaste->setEnabled(mime && mime->hasUrls() && !mime->urls().isEmpty());
    QStandardItem *node = SelectedNode();
    mnuCut->setEnabled(node && !IsRoot(node));
    mnuCopy->setEnabled(node && !IsRoot(node));
}

bool TfrmSql::eventFilter(QObject *o, QEvent *e)
{
    if (o == TreeRepository && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        QAction *a = nullptr;
        if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier)
            a = mnuAddItem;
        else if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier)
            a = mnuRemoveItem;
        else if (k->modifiers() == Qt::ControlModifier && k->key() == Qt::Key_X)
            a = mnuCut;
        else if (k->modifiers() == Qt::ControlModifier && k->key() == Qt::Key_C)
            a = mnuCopy;
        else if (k->modifiers() == Qt::ControlModifier && k->key() == Qt::Key_V)
            a = mnuPaste;
        else if (k->key() == Qt::Key_F2 && SelectedNode()) {
            TreeRepository->edit(TreeRepository->currentIndex());
            return true;
        }
        if (a) {
            pMenuRepositoryPopup();
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return TfrmAnyMdiChild::eventFilter(o, e);
}

// ---- the child window -----------------------------------------------------------------------------

void TfrmSql::MakeButtons()
{
    TfrmAnyMdiChild::MakeButtons();
    MakeButtons2Menu(QStringLiteral("Sql"), fraEditor->pmEditor, true);
}

void TfrmSql::RefreshRequest(qintptr wParam)
{
    TfrmAnyMdiChild::RefreshRequest(wParam);
    if (pcTree->currentWidget() == tsRepository)
        RefreshSubtree();
}

void TfrmSql::pcTreeChange()
{
    FHidePeriodPrefixedFiles =
        ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("SQL"), QStringLiteral("Hide Period Prefixed Files"), true);
    if (pcTree->currentWidget() == tsRepository) {
        TreeRepositoryChange(SelectedNode());
        hdPageCaption->setText(QStringLiteral("  SQL Scratchpad"));
        fraEditor->SetWriteIniFiles(
            ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("RetainScrollPos"), false));
    }
    if (frmMain)
        hdPageCaption->setText(hdPageCaption->text() + frmMain->ShortDescriptionForCaption());
}

void TfrmSql::showEvent(QShowEvent *e)
{
    TfrmAnyMdiChild::showEvent(e);
    RunGuarded([this] {
        if (frmMain && ShellServices().SetCurrentSchema && frmMain->CurrentOraSession() &&
            frmMain->CurrentOraSession()->Connected())
            ShellServices().SetCurrentSchema(frmMain->CurrentSchema());
        SetStatus(QStringLiteral("Showing SQL page"));
        FHidePeriodPrefixedFiles = ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                                                      QStringLiteral("Hide Period Prefixed Files"), true);
        TreeRepository->setFocus();
        SetStatus(QStringLiteral("Refreshing SQL page content"));
        pcTreeChange();
        SetStatus(QString());
    });
}

bool TfrmSql::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate2(); });
    else if (e->type() == QEvent::WindowDeactivate)
        RunGuarded([this] { FormDeactivate2(); });
    return TfrmAnyMdiChild::event(e);
}

void TfrmSql::FormActivate2()
{
    if (frmMain && frmMain->actSql)
        frmMain->actSql->setChecked(true);
    fraEditor->SetStatusInfo();
    CheckEditorFileChanged();
}

void TfrmSql::FormDeactivate2()
{
    if (ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("Editor"), QStringLiteral("Save Before Execution"), true))
        fraEditor->SaveFile();
}

bool TfrmSql::CanClose()
{
    if (!fraEditor->Modified() || fraEditor->FileName().isEmpty())
        return true;
    const int r = AskYesNoCancel(QStringLiteral("Save changes to ") + fraEditor->FileName() + QStringLiteral("?"));
    if (r == mrCancel)
        return false;
    if (r == mrYes)
        fraEditor->SaveFile();
    else
        fraEditor->SetModified(false);
    return true;
}

void TfrmSql::closeEvent(QCloseEvent *e)
{
    bool ok = true;
    try {
        ok = CanClose();
    } catch (...) {
        HandleApplicationException(std::current_exception());
        ok = false;
    }
    if (!ok) {
        e->ignore();
        return;
    }
    SaveState();
    TfrmAnyMdiChild::closeEvent(e);
}

void TfrmSql::SaveState()
{
    FDestroyed = true;
    try {
        CloseRepositoryFile();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    WriteIntegerParToReg(kForm, QStringLiteral("pcTree"), QStringLiteral("ActivePageIndex"), pcTree->currentIndex());
    if (!SpltterOverview->sizes().isEmpty())
        WriteIntegerParToReg(kForm, QStringLiteral("plTree"), QStringLiteral("Width"), SpltterOverview->sizes().first());
    QStandardItem *node = SelectedNode();
    TdmGlobal *dm = dmGlobal();
    if (node && dm && frmMain && frmMain->CurrentOraSession() && frmMain->CurrentOraSession()->DataAccessSession()) {
        try {
            const TProjSession s = ProjSessionOf(*frmMain->CurrentOraSession()->DataAccessSession());
            dm->ProjSaveStringProperty(s, QStringLiteral("ScratchpadNode"), WithoutSlash(node->data(PathRole).toString()),
                                       true);
            dm->ProjSaveStringProperty(s, QStringLiteral("ScratchpadRoot"), RootOf(node)->text(), true);
        } catch (...) {
            // the selection is a convenience; the page closes anyway
        }
    }
}
