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
    delete std::exchange(dlgHistory, nullptr);
}

TdlgHistory::TdlgHistory(QWidget *parent) : TdlgAnyModal(parent)
{
    setObjectName(QStringLiteral("dlgHistory"));
    setWindowTitle(QStringLiteral("recall sql statement from command history"));
    setSizeGripEnabled(true);
    resize(900, 500);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, ClientArea());
    lay->addWidget(Splitter);

    auto *left = new QWidget(Splitter);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("command history"), left));
    grdSql = new QListWidget(left);
    grdSql->setObjectName(QStringLiteral("grdSql"));
    grdSql->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSql->setUniformItemSizes(true);
    grdSql->setTextElideMode(Qt::ElideRight);
    grdSql->setWordWrap(false);
    ll->addWidget(grdSql);
    left->resize(320, left->height());

    auto *right = new QWidget(Splitter);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(QStringLiteral("detail view of selected command"), right));
    FEditorPane = right;
    Splitter->setSizes({320, 580});

    // A fresh list holds one empty row, which the first statement fills.
    auto *first = new QListWidgetItem(QString(), grdSql);
    first->setSizeHint(QSize(0, 15));
    connect(grdSql, &QListWidget::itemClicked, this, [this] { Guarded([this] { ShowSelectedRow(); }); });
}

QStringList TdlgHistory::Entries() const
{
    QStringList out;
    for (int i = 0; i < grdSql->count(); ++i)
        out << grdSql->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TdlgHistory::AddSql(const QString &ASQL)
{
    // Kept in memory and shown to anyone at the screen: no passwords.
    if (StatementHoldsPassword(ASQL))
        return;
    QListWidgetItem *top = grdSql->item(0);
    const QString first = top->data(Qt::UserRole).toString();
    if (first == ASQL)
        return;
    if (!first.isEmpty()) {
        top = new QListWidgetItem();
        top->setSizeHint(QSize(0, 15));
        grdSql->insertItem(0, top);
        while (grdSql->count() > MaxEntries)
            delete grdSql->takeItem(grdSql->count() - 1);
    }
    top->setData(Qt::UserRole, ASQL);
    // One line of the list per statement; the editor shows the whole text.
    QString shown = ASQL;
    shown.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    top->setText(shown);
    top->setToolTip(QString());
}

// The detail editor is a whole editor frame: it is made for the first look at the history, not
// at start-up.
IEditorFrame *TdlgHistory::Editor()
{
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
    Guarded([this] { ShowSelectedRow(); });
}

void TdlgHistory::ShowIt(QStringList &ASql)
{
    grdSql->setCurrentRow(0);
    // Filled before the loop as well, so that an answer without a shown window sees the row.
    ShowSelectedRow();
    if (ExecDialog(*this) != mrOk)
        Abort();
    ASql = Editor()->Lines();
}
