/*
 * Keeps recent SQL statements as plain strings and lets the user recall one through a modal dialog
 * with a list on the left and an editor on the right. AddSql changes the strings and, once the
 * list exists, its rows too, so both keep the same order. EnsureWidgets fills the list from the
 * strings at first use. The current row is copied into the editor, and ShowIt returns the editor's
 * lines after OK.
 */
#include "shell/History.h"

#include "connect/UtilsOracle.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"

#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

TdlgHistory *dlgHistory = nullptr;

void EnsureHistoryDialog()
{
    if (!dlgHistory)
        dlgHistory = new TdlgHistory();
}

void FreeHistoryDialog()
{
    // The global is null before the destructor runs, and a second call deletes nothing.
    delete std::exchange(dlgHistory, nullptr);
}

TdlgHistory::TdlgHistory(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgHistory"));
    setWindowTitle(QStringLiteral("recall sql statement from command history"));
    setSizeGripEnabled(true);
    resize(900, 500);
}

namespace {

// One line of the list per statement; the editor shows the whole text.
void SetRow(QListWidgetItem *AItem, const QString &ASQL)
{
    // The full text is kept in UserRole because the visible line loses its breaks: "select 1",
    // newline, "from dual" shows as "select 1 from dual".
    AItem->setData(Qt::UserRole, ASQL);
    QString shown = ASQL;
    shown.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    AItem->setText(shown);
    AItem->setToolTip(QString());
}

} // namespace

void TdlgHistory::EnsureWidgets()
{
    if (Splitter.FWidget)
        return;
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, ClientArea());
    lay->addWidget(Splitter.FWidget);

    auto *left = new QWidget(Splitter.FWidget);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("command history"), left));
    auto *list = new QListWidget(left);
    grdSql = list;
    list->setObjectName(QStringLiteral("grdSql"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideRight);
    list->setWordWrap(false);
    ll->addWidget(list);
    left->resize(320, left->height());

    auto *right = new QWidget(Splitter.FWidget);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(QStringLiteral("detail view of selected command"), right));
    FEditorPane = right;
    Splitter.FWidget->setSizes({320, 580});

    // The change signal is connected after this loop, so filling the list does not create the
    // editor.
    for (const QString &sql : std::as_const(FEntries)) {
        auto *item = new QListWidgetItem(list);
        item->setSizeHint(QSize(0, 15));
        if (!sql.isEmpty())
            SetRow(item, sql);
    }
    // The detail follows the current row, however it became current (mouse or keys).
    connect(list, &QListWidget::currentItemChanged, this, [this] { Guarded([this] { ShowSelectedRow(); }); });
}

void TdlgHistory::setVisible(bool visible)
{
    // Built before the base shows the dialog, so that layout and showEvent find the widgets.
    if (visible)
        EnsureWidgets();
    TdlgAnyModal::setVisible(visible);
}

QStringList TdlgHistory::Entries() const
{
    return FEntries;
}

void TdlgHistory::AddSql(const QString &ASQL)
{
    // Kept in memory and shown to anyone at the screen: no passwords.
    if (StatementHoldsPassword(ASQL))
        return;
    // FEntries starts with one empty row and trimming stops at MaxEntries, so there is a first
    // element to read.
    const QString first = FEntries.first();
    if (first == ASQL)
        return;
    // FWidget is null until the list has been made; EnsureWidgets then fills it from FEntries.
    QListWidget *const list = grdSql.FWidget;
    QListWidgetItem *top = list ? list->item(0) : nullptr;
    // The empty row is a placeholder: the first statement overwrites it, and later ones go above.
    if (first.isEmpty()) {
        FEntries.first() = ASQL;
    } else {
        FEntries.prepend(ASQL);
        // The 1002nd statement pushes out the oldest; the list below is cut to the same length,
        // and takeItem hands over the row, which must then be deleted.
        while (FEntries.size() > MaxEntries)
            FEntries.removeLast();
        if (list) {
            top = new QListWidgetItem();
            top->setSizeHint(QSize(0, 15));
            list->insertItem(0, top);
            while (list->count() > MaxEntries)
                delete list->takeItem(list->count() - 1);
        }
    }
    if (top)
        SetRow(top, ASQL);
}

// The detail editor is a whole editor frame: it is made for the first look at the history, not
// at start-up.
IEditorFrame *TdlgHistory::Editor()
{
    // Creates FEditorPane, which the editor needs as its parent.
    EnsureWidgets();
    if (!fraEditor) {
        fraEditor = ShellServices().CreateEditorFrame(FEditorPane);
        fraEditor->FrameWidget()->setObjectName(QStringLiteral("fraEditor"));
        FEditorPane->layout()->addWidget(fraEditor->FrameWidget());
    }
    return fraEditor;
}

void TdlgHistory::ShowSelectedRow()
{
    QListWidgetItem *item = grdSql->currentItem();
    Editor()->SetText(item ? item->data(Qt::UserRole).toString() : QString(), QStringLiteral("SQL history"),
                       QStringLiteral("SQL"));
}

void TdlgHistory::showEvent(QShowEvent *e)
{
    TdlgAnyModal::showEvent(e);
    // Loads the row again at each show, so edits from an earlier recall are dropped.
    Guarded([this] { ShowSelectedRow(); });
}

void TdlgHistory::ShowIt(QStringList &ASql)
{
    grdSql->setCurrentRow(0);
    // Filled before the loop as well, so that an answer without a shown window sees the row.
    ShowSelectedRow();
    // Abort leaves by an exception, so the assignment below is reached only after OK.
    if (ExecDialog(*this) != mrOk)
        Abort();
    ASql = Editor()->Lines();
}
