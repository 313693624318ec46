/*
 * Keeps the query builder's diagram: table windows and the joins drawn between them on a canvas
 * inside a scroll area. A new table is placed, joined to the windows already there by the foreign
 * keys in its table cache, and then listed; the column pairs of those joins come from the database
 * through the shared query. FJoins owns the joins, which refer to table windows by plain pointer,
 * so removing a table drops its joins first. FCurrentJoin is the selection that hit-testing sets
 * and the popup menu acts on. The On... callbacks are optional and tell the owner about changes.
 */
#include "querybuilder/QBContainer.h"

#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraTokenizer.h"
#include "querybuilder/QBJoin.h"
#include "querybuilder/QBTableForm.h"
#include "shell/Main.h"
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/OracleNames.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "shell/base/WindowMessages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <cmath>

// The main window decides the prefix when there is one. Without it a non-empty owner is quoted and
// followed by a dot, and an empty owner gives no prefix at all.
QString QBSchemaPrefix(const QString &AOwner)
{
    if (frmMain)
        return frmMain->SchemaPrefix(AOwner);
    return AOwner.isEmpty() ? QString() : QuoteIdentifier(AOwner) + QLatin1Char('.');
}

// Qt stacks override cursors, so these objects may nest as long as each one's destructor takes
// back what its constructor pushed.
TQBWaitCursor::TQBWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TQBWaitCursor::~TQBWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

namespace {

const char *const kTableMime = "application/x-vorn-qb-table";

// The surface inside the scroll area: paints the joins and takes the presses on its background.
class TQBCanvas : public QWidget
{
public:
    // Made without a parent because setWidget in the container's constructor takes ownership. The
    // size is fixed at 2000 by 2000, and the scroll area does not resize it.
    explicit TQBCanvas(TQBContainer *AContainer) : QWidget(nullptr), FContainer(AContainer)
    {
        setAcceptDrops(true);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        resize(2000, 2000);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setRenderHint(QPainter::Antialiasing);
        FContainer->PaintJoins(p);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        const QPoint global = e->globalPosition().toPoint();
        const bool right = e->button() == Qt::RightButton;
        // HitTest stands first in the condition because it also sets the selection: a left press
        // must select a join too, and the menu's actions need FCurrentJoin set before the menu
        // opens.
        Guarded([&] {
            if (FContainer->HitTest(pos) && right)
                FContainer->ShowJoinMenu(global);
        });
    }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kTableMime)))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kTableMime)))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent *e) override
    {
        // Without a handler the drop is left unaccepted. The position handed on is in canvas
        // coordinates.
        if (!e->mimeData()->hasFormat(QString::fromLatin1(kTableMime)) || !FContainer->OnDropTable)
            return;
        e->acceptProposedAction();
        const QPoint pos = e->position().toPoint();
        Guarded([&] { FContainer->OnDropTable(pos); });
    }

private:
    TQBContainer *FContainer;
};

// The shared query for one statement; closed afterwards, also on failure.
class TTempUse
{
public:
    // Takes the shared query for one statement, so two of these objects must not overlap. When the
    // constructor throws, the destructor does not run; a query found in use is therefore not
    // closed under its present user.
    explicit TTempUse(const QStringList &ALines)
    {
        FQuery = UtilsOracleContext().qyTemp;
        if (!FQuery)
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is not set."));
        if (FQuery->Active())
            throw EErrorMessage(QStringLiteral("Internal error: the shared query is already in use."));
        FQuery->SetSession(CurrentOraSession());
        FQuery->SetSQL(ALines);
    }
    ~TTempUse()
    {
        // A destructor must not let an exception out, least of all while another one is unwinding
        // the stack.
        try {
            FQuery->Close();
        } catch (...) {
        }
    }
    // A copy would close the same query a second time, possibly while the other object still reads
    // from it.
    TTempUse(const TTempUse &) = delete;
    TTempUse &operator=(const TTempUse &) = delete;
    oda::TOraQuery &Query() { return *FQuery; }

private:
    oda::TOraQuery *FQuery = nullptr;
};

} // namespace

// Gives the drag source the same type string that the canvas checks for.
const char *QBTableMimeType()
{
    return kTableMime;
}

TQBContainer::TQBContainer(QWidget *AOwner) : QScrollArea(AOwner)
{
    setFrameShape(QFrame::NoFrame);
    resize(600, 250);
    FCanvas = new TQBCanvas(this);
    setWidget(FCanvas);
    setWidgetResizable(false);
    horizontalScrollBar()->setSingleStep(32);
    verticalScrollBar()->setSingleStep(32);
    setFocusPolicy(Qt::ClickFocus);

    FPopupMenuJoins = new QMenu(this);
    // The join is looked up when the action runs, not when the menu is built, since the selection
    // changes in between and may be empty.
    FPopupMenuJoins->addAction(QStringLiteral("&Delete Join ..."), this, [this] {
        Guarded([this] {
            if (FCurrentJoin)
                DeleteJoin(FCurrentJoin);
        });
    });
    FPopupMenuJoins->addSeparator();
    const char *const kinds[] = {"Change to &Inner Join", "Change to &Left Outer Join", "Change to &Right Outer Join",
                                 "Change to &Full Outer Join"};
    // The index is cast straight to TJoinType, so the captions must stay in the order of that
    // type's values 0 to 3. The action's data holds the index plus one, 1 for inner up to 4 for
    // full.
    for (int i = 0; i < 4; ++i) {
        QAction *a = FPopupMenuJoins->addAction(QString::fromLatin1(kinds[i]), this, [this, i] {
            if (FCurrentJoin) {
                FCurrentJoin->SetJoinType(TJoinType(i));
                Invalidate();
            }
        });
        a->setData(i + 1);
    }
}

// Frees the joins before the base class deletes the child widgets. Unlike ClearAll it calls none
// of the OnDel callbacks.
TQBContainer::~TQBContainer()
{
    FJoins.clear();
    FCurrentJoin = nullptr;
    FCurrentTable = nullptr;
}

// Only schedules a repaint, so several changes in a row are drawn once.
void TQBContainer::Invalidate()
{
    FCanvas->update();
}

// Draws in list order, so later joins lie over earlier ones; the flag marks the selected join.
void TQBContainer::PaintJoins(QPainter &APainter)
{
    for (auto &j : FJoins)
        j->PaintIt(APainter, j.get() == FCurrentJoin);
}

// The pointer is not owned: it must be null or a join held in FJoins, and is reset wherever that
// join is freed.
void TQBContainer::SetCurrentJoin(TQBJoin *AJoin)
{
    FCurrentJoin = AJoin;
    Invalidate();
}

// Compares pointers without following them, so it also serves as the test whether a window is
// still part of the diagram. -1 means it is not.
int TQBContainer::IndexOfTable(const TQBTableForm *ATable) const
{
    for (size_t i = 0; i < FTableForms.size(); ++i)
        if (FTableForms[i] == ATable)
            return int(i);
    return -1;
}

// The alias is chosen before the window is registered. Note the order of the coordinates:
// RegisterTable takes top before left. If registration throws, the window is already freed there
// and nothing after it runs.
TQBTableForm *TQBContainer::AddTableShape(const QString &AOwner, const QString &ATableName, int X, int Y)
{
    auto form = std::make_unique<TQBTableForm>(this);
    form->DoOnCreate(AOwner, ATableName);
    if (FAutoAlias)
        MakeAlias(form.get());
    TQBTableForm *f = form.get();
    RegisterTable(form.release(), Y, X);
    f->show();
    f->CheckListBox()->setFocus();
    return f;
}

// Owns the window from the first line on, so an exception while placing it or reading its joins
// frees it. A negative top or left asks for automatic placement.
void TQBContainer::RegisterTable(TQBTableForm *ATableForm, int ATop, int ALeft)
{
    std::unique_ptr<TQBTableForm> guard(ATableForm);
    if (ATop >= 0 && ALeft >= 0) {
        ATableForm->move(ALeft, ATop);
    } else {
        // Looks for room to the right of every window: with one at x 10 and 200 wide, the new one
        // goes to 240 if it ends before the viewport's right edge.
        int x = 10;
        for (TQBTableForm *t : FTableForms)
            x = std::max(x, t->x() + t->width() + 30);
        const int w = viewport()->width(), h = viewport()->height();
        if (x + ATableForm->width() < w) {
            ATableForm->move(x, 10);
        } else {
            auto *rnd = QRandomGenerator::global();
            // bounded needs a positive limit, hence the minimum of 10. With a viewport 250 high
            // and a window 200 high, top lies between 0 and 49; with one 245 high, between 0 and
            // 9.
            const int top = rnd->bounded(std::max(10, h - ATableForm->height()));
            const int left = rnd->bounded(std::max(10, w - ATableForm->width()));
            ATableForm->move(left, top);
        }
    }
    // Every automatic join is read before anything is registered: a failing pair query leaves the
    // diagram as it was, with no join pointing at the window the guard frees.
    std::vector<std::unique_ptr<TQBJoin>> joins;
    // The new window is not in the list yet, so it cannot be joined to itself.
    if (!FTableForms.empty())
        joins = CreateAutoJoins(ATableForm);
    for (auto &j : joins) {
        TQBJoin *join = j.release();
        RegisterJoin(join, join->JoinName());
    }
    // Listed after its joins are registered: OnAddJoin handlers run while IndexOfTable still gives
    // -1 for this window, and OnAddTable runs when it is found.
    FTableForms.push_back(guard.release());
    if (OnAddTable)
        OnAddTable(this, ATableForm);
    Invalidate();
}

// Goes through the foreign keys twice: first those where the new table is the detail, then those
// where it is the master. Each key is matched by owner and table name against the placed windows,
// so a table placed twice gets a join to both of its windows. Without a table cache there are no
// joins. Nothing is registered here; the caller does that once all of them could be read.
std::vector<std::unique_ptr<TQBJoin>> TQBContainer::CreateAutoJoins(TQBTableForm *ANew)
{
    std::vector<std::unique_ptr<TQBJoin>> joins;
    TTableCache *cache = ANew->TableCache();
    if (!cache)
        return joins;
    for (const auto &m : cache->MasterTables()) {
        const TFKeyInfo *k = m.Object.get();
        for (TQBTableForm *w : FTableForms) {
            if (w->TableOwner() != k->MasterOwner() || w->TableName() != k->MasterTableName())
                continue;
            // The placed window is the master here: with DEPT on the diagram and EMP added, EMP's
            // key to DEPT gives a join from DEPT to EMP.
            auto join = std::make_unique<TQBJoin>(w, ANew, k->DetailConstraintName());
            ReadColumnPairs(join.get(), k->MasterOwner(), k->MasterConstraintName(), k->DetailOwner(),
                            k->DetailConstraintName());
            joins.push_back(std::move(join));
        }
    }
    for (const auto &d : cache->DetailTables()) {
        const TFKeyInfo *k = d.Object.get();
        // A key of the table to itself joins the new window once, as the detail of the one placed
        // before; both directions at once would ask for rows that are each other's parent.
        if (k->DetailOwner() == k->MasterOwner() && k->DetailTableName() == k->MasterTableName())
            continue;
        for (TQBTableForm *w : FTableForms) {
            if (w->TableOwner() != k->DetailOwner() || w->TableName() != k->DetailTableName())
                continue;
            // The ends are swapped against the first pass, but the join is again named after the
            // detail's constraint.
            auto join = std::make_unique<TQBJoin>(ANew, w, k->DetailConstraintName());
            ReadColumnPairs(join.get(), k->MasterOwner(), k->MasterConstraintName(), k->DetailOwner(),
                            k->DetailConstraintName());
            joins.push_back(std::move(join));
        }
    }
    return joins;
}

// The first owner and constraint are the master's key, the second the detail's foreign key.
// Columns are paired by their position in the constraint, so a key (A, B) referenced by (X, Y)
// adds A with X and then B with Y.
void TQBContainer::ReadColumnPairs(TQBJoin *AJoin, const QString &AOwner1, const QString &AConstraint1,
                                   const QString &AOwner2, const QString &AConstraint2)
{
    TTempUse use({QStringLiteral("select c1.column_name, c2.column_name r_column_name"), QStringLiteral(" from"),
                  QStringLiteral("  (select column_name, position"), QStringLiteral("   from all_cons_columns"),
                  QStringLiteral("   where owner = :owner1"), QStringLiteral("   and constraint_name = :constraint_name1"),
                  QStringLiteral("  )c1,"), QStringLiteral("  (select column_name, position"),
                  QStringLiteral("   from all_cons_columns"), QStringLiteral("   where owner = :owner2"),
                  QStringLiteral("   and constraint_name = :constraint_name2"), QStringLiteral("  )c2"),
                  QStringLiteral(" where c1.position = c2.position"), QStringLiteral("order by c1.position")});
    // The query is closed when use goes out of scope, which frees it for the next join's call.
    oda::TOraQuery &q = use.Query();
    q.ParamByName(QStringLiteral("owner1"))->SetAsString(AOwner1);
    q.ParamByName(QStringLiteral("constraint_name1"))->SetAsString(AConstraint1);
    q.ParamByName(QStringLiteral("owner2"))->SetAsString(AOwner2);
    q.ParamByName(QStringLiteral("constraint_name2"))->SetAsString(AConstraint2);
    q.Open();
    while (!q.Eof()) {
        AJoin->AddItem(q.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString(),
                       q.FieldByName(QStringLiteral("R_COLUMN_NAME"))->AsString());
        q.Next();
    }
}

// Takes ownership of the join and stores it before the callback, so a handler finds it in the
// diagram.
void TQBContainer::RegisterJoin(TQBJoin *AJoin, const QString &AJoinName)
{
    Q_UNUSED(AJoinName);
    FJoins.emplace_back(AJoin);
    if (OnAddJoin)
        OnAddJoin(this, AJoin);
}

// Makes a join from two columns the user connected. Both rows must exist in their lists, since the
// text is read straight from the item. The join gets an empty name, as no constraint stands behind
// it.
TQBJoin *TQBContainer::AddHandJoin(TQBTableForm *AMaster, int AMasterRow, TQBTableForm *ADetail, int ADetailRow)
{
    const QString master = AMaster->CheckListBox()->item(AMasterRow)->text();
    const QString detail = ADetail->CheckListBox()->item(ADetailRow)->text();
    // "*" names no column to compare.
    if (master == QLatin1String("*") || detail == QLatin1String("*"))
        throw EErrorMessage(QStringLiteral("A join cannot end on \"*\": drop a column onto a column."));
    auto join = std::make_unique<TQBJoin>(AMaster, ADetail, QString());
    join->AddItem(master, detail);
    TQBJoin *j = join.release();
    RegisterJoin(j, QString());
    Invalidate();
    // Draws the new join at once instead of waiting for the event loop.
    FCanvas->repaint();
    return j;
}

// Empties the diagram from the back, joins before tables, because joins point at table windows.
// The callbacks get each object while it is still alive and listed.
void TQBContainer::ClearAll()
{
    FCurrentJoin = nullptr;
    while (!FJoins.empty()) {
        if (OnDelJoin)
            OnDelJoin(this, FJoins.back().get());
        FJoins.pop_back();
    }
    FCurrentTable = nullptr;
    while (!FTableForms.empty()) {
        TQBTableForm *t = FTableForms.back();
        if (OnDelTable)
            OnDelTable(this, t);
        FTableForms.pop_back();
        t->hide();
        // Deleted from the event loop, so a window whose own event handler led here is not
        // destroyed under it.
        t->deleteLater();
    }
    // Reset again, so that nothing done by the callbacks or by hide() in the loop leaves a pointer
    // to a window about to be deleted.
    FCurrentTable = nullptr;
    Invalidate();
}

// Puts the joins into the order SortJoinOrder works out from the table indexes of their ends, and
// tells each join which of its two tables it brings in.
void TQBContainer::SortJoins()
{
    std::vector<TJoinEnds> ends;
    for (auto &j : FJoins)
        ends.push_back({IndexOfTable(j->MasterTable()), IndexOfTable(j->DetailTable())});
    std::vector<bool> bringsMaster;
    const std::vector<int> order = SortJoinOrder(ends, &bringsMaster);
    std::vector<std::unique_ptr<TQBJoin>> sorted;
    for (size_t i = 0; i < order.size(); ++i) {
        // The joins are moved out of FJoins, so order must name each index exactly once.
        // bringsMaster is read by the position in the new order, not by the old index.
        sorted.push_back(std::move(FJoins[size_t(order[i])]));
        sorted.back()->SetJoinTable(bringsMaster[i] ? sorted.back()->MasterTable() : sorted.back()->DetailTable());
    }
    // Only the owning pointers change places; the join objects stay where they are, so
    // FCurrentJoin remains valid.
    FJoins = std::move(sorted);
}

// Tries short aliases until one is free. ORDER_ITEMS gives O, then OI from the letters after
// underscores, then OS from first and last, then O1 to O8. If all are taken, or the name holds no
// letter, the alias is left as it was.
void TQBContainer::MakeAlias(TQBTableForm *ATableForm)
{
    // Built from the name's letters and digits: a quoted name's quotes and blanks make no alias.
    QString n;
    for (const QChar c : ATableForm->TableName())
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            n += c;
    while (!n.isEmpty() && !n.front().isLetter())
        n.remove(0, 1);
    if (n.isEmpty())
        return;
    QStringList candidates{n.left(1)};
    if (n.size() >= 3) {
        QString c = n.left(1);
        // Stops one short of the end, so n[i + 1] exists even for a name ending in an underscore.
        for (int i = 1; i < n.size() - 1; ++i)
            if (n[i] == QLatin1Char('_'))
                c += n[i + 1];
        candidates << c;
    }
    candidates << n.left(1) + n.right(1);
    for (int i = 1; i <= 8; ++i)
        candidates << n.left(1) + QString::number(i);
    static const QStringList kShort{"AS", "IS", "IN", "OR", "TO", "BY", "DO", "IF", "LN", "OF", "ON", "TX", "UI"};
    for (const QString &cand : candidates) {
        // Compared upper-cased: the alias is written upper-cased.
        const QString upper = cand.toUpper();
        bool taken = kShort.contains(upper) || oda::IsReservedWord(upper);
        for (TQBTableForm *t : FTableForms) {
            if (t == ATableForm)
                continue;
            // Neither another alias nor a table name of the statement.
            if (t->TableAlias().toUpper() == upper || t->TableName().toUpper() == upper)
                taken = true;
        }
        if (!taken) {
            ATableForm->SetTableAlias(upper);
            return;
        }
    }
}

// Throws when the alias cannot be used and changes nothing itself. The comparison ignores case,
// and the window's own present alias does not count.
void TQBContainer::CheckAlias(TQBTableForm *ATableForm, const QString &AAlias) const
{
    if (AAlias.contains(QLatin1Char('"')))
        throw EErrorMessage(QStringLiteral("An alias cannot hold a double quote."));
    // No alias is fine for any number of tables; without this return two of them would clash on
    // the empty string.
    if (AAlias.isEmpty())
        return;
    for (TQBTableForm *t : FTableForms)
        if (t != ATableForm && QString::compare(t->TableAlias(), AAlias, Qt::CaseInsensitive) == 0)
            throw EErrorMessage(QStringLiteral("The alias %1 is already given to %2.").arg(AAlias, t->TableName()));
}

// Only passes the news on; the alias is not stored here.
void TQBContainer::AliasChanged(TQBTableForm *ATableForm, const QString &ANewAlias)
{
    if (OnAliasChanged)
        OnAliasChanged(this, ATableForm, ANewAlias);
}

void TQBContainer::ActivateTable(TQBTableForm *ATableForm)
{
    if (OnActivateTable)
        OnActivateTable(this, ATableForm);
}

// Puts the removal off to the event loop, so a window can ask for its own removal from inside its
// event handler. By then it may be deleted, which empties the QPointer, or already taken out of
// the list, which IndexOfTable finds; both cases do nothing.
void TQBContainer::PostRemoveTable(TQBTableForm *ATableForm)
{
    QPointer<TQBTableForm> form(ATableForm);
    QMetaObject::invokeMethod(
        this,
        [this, form] {
            Guarded([&] {
                if (form && IndexOfTable(form) >= 0)
                    RemoveTableNow(form);
            });
        },
        Qt::QueuedConnection);
}

// Removes at once; a window that is not part of this diagram is ignored.
void TQBContainer::RemoveTable(TQBTableForm *ATableForm)
{
    if (IndexOfTable(ATableForm) >= 0)
        RemoveTableNow(ATableForm);
}

void TQBContainer::WMProcessDelKey()
{
    // Climbs from the focused control, such as a list inside a table window, to the table window
    // around it. Without a focus, or when the top-level window is reached first, nothing is
    // removed.
    QWidget *w = QApplication::focusWidget();
    while (w && !qobject_cast<TQBTableForm *>(w) && !w->isWindow())
        w = w->parentWidget();
    if (auto *t = qobject_cast<TQBTableForm *>(w))
        RemoveTable(t);
}

bool TQBContainer::event(QEvent *e)
{
    if (TWindowMessage::MessageOf(e) == WM_PROCESS_DEL_KEY) {
        Guarded([this] { WMProcessDelKey(); });
        return true;
    }
    return QScrollArea::event(e);
}

// The window must be in FTableForms, as both callers check: the index is used for erase without
// another test.
void TQBContainer::RemoveTableNow(TQBTableForm *ATableForm)
{
    // Takes the focus away from the window before it is hidden.
    setFocus();
    // Runs backwards, so erasing an entry does not shift those still to be looked at.
    for (size_t i = FJoins.size(); i-- > 0;)
        if (FJoins[i]->MasterTable() == ATableForm || FJoins[i]->DetailTable() == ATableForm) {
            if (FCurrentJoin == FJoins[i].get())
                FCurrentJoin = nullptr;
            FJoins.erase(FJoins.begin() + std::ptrdiff_t(i));
        }
    if (OnDelTable)
        OnDelTable(this, ATableForm);
    FTableForms.erase(FTableForms.begin() + IndexOfTable(ATableForm));
    if (FCurrentTable == ATableForm)
        FCurrentTable = nullptr;
    ATableForm->hide();
    ATableForm->deleteLater();
    FCanvas->repaint();
}

void TQBContainer::DeleteJoin(TQBJoin *AJoin)
{
    const QString text = QStringLiteral("Delete Join ") + AJoin->JoinName() + QLatin1Char('\n') + QStringLiteral("   ")
                         + QBSchemaPrefix(AJoin->MasterTable()->TableOwner()) + AJoin->MasterTable()->TableName()
                         + QStringLiteral("  <---  ") + QBSchemaPrefix(AJoin->DetailTable()->TableOwner())
                         + AJoin->DetailTable()->TableName() + QLatin1Char('\n') + QLatin1Char('?');
    // Nothing has changed up to here, so leaving by an exception keeps the join and the selection.
    ConfirmOrAbort(text);
    for (size_t i = 0; i < FJoins.size(); ++i)
        if (FJoins[i].get() == AJoin) {
            // Called before the erase, which frees the join; AJoin must not be used after that.
            if (OnDelJoin)
                OnDelJoin(this, AJoin);
            FJoins.erase(FJoins.begin() + std::ptrdiff_t(i));
            break;
        }
    FCurrentJoin = nullptr;
    Invalidate();
}

namespace {

// Tests a point against a join's three parts with 3 pixels of tolerance: a level piece of 25
// pixels left of the from point, one of 25 pixels right of the to point, and the straight line
// between the two points.
bool hitJoin(const TQBJoin *j, const QPoint &p)
{
    const QPoint f = j->FromPoint(), t = j->ToPoint();
    const int x = p.x(), y = p.y();
    if (std::abs(y - f.y()) <= 3 && x >= f.x() - 25 && x <= f.x())
        return true;
    if (std::abs(y - t.y()) <= 3 && x >= t.x() && x <= t.x() + 25)
        return true;
    // The distance below is to an endless line, so the box limits it to the stretch between the
    // points. normalized() covers a to point that lies above or to the left.
    const QRect box = QRect(f, t).normalized().adjusted(-3, -3, 3, 3);
    if (!box.contains(p))
        return false;
    // A vertical line has no slope; dividing by the zero width must be avoided.
    if (f.x() == t.x())
        return std::abs(x - f.x()) <= 3;
    const double m = double(t.y() - f.y()) / double(t.x() - f.x());
    // The distance at right angles to the line. From (100,50) to (200,150) the slope is 1: the
    // point (150,104) is 4 / 1.41 = 2.8 away and hits, (150,105) is 3.5 away and misses.
    return std::abs(m * (x - f.x()) - (y - f.y())) / std::sqrt(m * m + 1) <= 3.0;
}

} // namespace

// Selects as well as tests: the first join in list order under the point becomes the current one.
// A miss clears the selection and takes the focus; with no joins at all neither happens.
bool TQBContainer::HitTest(const QPoint &APoint)
{
    if (FJoins.empty())
        return false;
    for (auto &j : FJoins) {
        if (hitJoin(j.get(), APoint)) {
            FCurrentJoin = j.get();
            Invalidate();
            return true;
        }
    }
    FCurrentJoin = nullptr;
    Invalidate();
    setFocus();
    return false;
}

// popup returns at once, so the chosen action runs later and acts on whatever FCurrentJoin is by
// then.
void TQBContainer::ShowJoinMenu(const QPoint &AGlobalPos)
{
    FPopupMenuJoins->popup(AGlobalPos);
}
