// The query builder in the real program, offscreen and logged on to the demo database: the diagram
// (automatic and drawn joins, the join menu, aliases, related tables, removal), the dialog's table
// list and column grid, and the way from the SQL page's Ctrl+B to rows in the result frame.
#include "support/ProgramFixture.h"

#include "connect/DictCache.h"
#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "editor/SqlQuery.h"
#include "grids/WhereCond.h"
#include "platform/grid/DataGrid.h"
#include "querybuilder/QBContainer.h"
#include "querybuilder/QBJoin.h"
#include "querybuilder/QBTableForm.h"
#include "querybuilder/QueryBld.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/base/ShellServices.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

namespace {

// initTestCase() runs these one by one in array order, so QB_ORD has to come before QB_SHIP, whose
// key refers to it. REFERENCES names no columns and therefore means QB_ORD's primary key. QB_SHIP
// mixes a NOT NULL and a nullable key column on purpose of the composite-key case. The tripled
// quotes create a table whose name itself contains quote characters: "QT" with the quotes
// included. QB_VIEW reads DEPARTMENTS, which the demo schema must already hold.
const char *const kFixture[] = {
    "CREATE TABLE QB_ORD (ORDER_ID NUMBER NOT NULL, LINE_NO NUMBER NOT NULL, CONSTRAINT PK_QB_ORD PRIMARY KEY (ORDER_ID, LINE_NO))",
    "CREATE TABLE QB_SHIP (ID NUMBER, ORDER_ID NUMBER NOT NULL, LINE_NO NUMBER, "
    "CONSTRAINT FK_SHIP_ORD FOREIGN KEY (ORDER_ID, LINE_NO) REFERENCES QB_ORD)",
    "CREATE TABLE ORDER_ITEMS (ID NUMBER)",
    "CREATE TABLE \"other_name\" (ID NUMBER)",
    "CREATE TABLE \"\"\"QT\"\"\" (ID NUMBER)",
    "CREATE VIEW QB_VIEW AS SELECT DEPT_ID, NAME FROM DEPARTMENTS",
};

// "NAME master->detail pairs kind" of a join, with window numbers.
QString describe(TQBContainer *c, TQBJoin *j)
{
    QStringList pairs;
    for (int i = 0; i < j->ItemCount(); ++i)
        pairs << j->Items(i)->MasterColumnName() + u'=' + j->Items(i)->DetailColumnName();
    // Indexed directly by the join type's numeric value, so the order here has to match the
    // enum's: inner, left, right, full. A further type would read past the end.
    static const char *const kinds[] = {"inner", "left", "right", "full"};
    // The window numbers are positions in the diagram, that is, the order of placing. A key on
    // DEPT_ID with DEPARTMENTS placed first gives "FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID right".
    // A join without a name leaves its place empty, so the text then begins with a space.
    return QStringLiteral("%1 %2->%3 %4 %5")
        .arg(j->JoinName())
        .arg(c->IndexOfTable(j->MasterTable()))
        .arg(c->IndexOfTable(j->DetailTable()))
        .arg(pairs.join(u','), QLatin1String(kinds[j->JoinType()]));
}

} // namespace

// One running program and one query builder dialog serve the whole class. Qt Test calls
// initTestCase() once, then init() and cleanup() around every data row, so what a test leaves in
// the diagram is cleared by the next init(). Settings that init() does not touch, such as the
// chosen list tab and the database tables, carry over from test to test.
class TestQueryBuilder : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    // What the user would have seen since init(), one "title:text" entry per dialog or message, in
    // order of appearance. Both the dialog responder and the MessageBox hook append here, so a
    // test need not know which way a text came.
    QStringList dialogs;
    // The tests' lambdas often capture their locals by reference, so the function must not outlive
    // the test. Both init() and cleanup() reset it for that reason.
    std::function<int(QDialog &)> respond; // answers the next dialogs; null: OK or Yes

    TfrmMain *main() const { return program->MainWindow(); }
    TdlgQueryBld *dlg() const { return EnsureDlgQueryBld(); }
    TQBContainer *diagram() const { return dlg()->QBContainer(); }

    // Goes straight to the diagram with DEMO as the owner, past the dialog's table list and its
    // button. Tests that measure points, edges or neighbours pass a position; the others leave it
    // at -1.
    TQBTableForm *place(const QString &table, int x = -1, int y = -1)
    {
        return diagram()->AddTableShape(QStringLiteral("DEMO"), table, x, y);
    }
    // Joins appear in the diagram's own order, which the expected lists rely on. Test functions
    // that fetch a data column named "joins" hide this method and have to write this->joins().
    QStringList joins() const
    {
        QStringList r;
        for (int i = 0; i < diagram()->JoinCount(); ++i)
            r << describe(diagram(), diagram()->Joins(i));
        return r;
    }
    // The row is looked up by column name at the moment of the call, so callers do not depend on
    // the order the list currently shows.
    void check(TQBTableForm *t, const QString &column, bool on = true) { t->SetRowChecked(t->RowOf(column), on); }
    // Gives the grid as "E.LAST_NAME" entries in row order. A window without an alias yields an
    // entry with a leading dot, such as ".LAST_NAME".
    QStringList gridRows() const
    {
        QStringList r;
        for (int i = 0; i < dlg()->RowCount(); ++i)
            r << dlg()->RowText(i, TdlgQueryBld::gcTableAlias) + u'.' + dlg()->RowText(i, TdlgQueryBld::gcColumnName);
        return r;
    }
    // Drops the row of one window's list onto a point of another's, as a drag ends.
    void dropRow(TQBTableForm *from, int row, TQBTableForm *to, const QPoint &at)
    {
        // The drag events keep just a plain pointer to the mime data, so this owner has to live
        // until the drop has been delivered.
        std::unique_ptr<QMimeData> data(from->CheckListBox()->MimeFor(row));
        QWidget *vp = to->CheckListBox()->viewport();
        // Enter, move and drop are sent in the order of a real drag, and to the viewport, because
        // an item view gets its drag events there. The position is therefore in viewport
        // coordinates, the same that rowCentre() returns.
        QDragEnterEvent enter(at, Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(at), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &drop);
    }
    QPoint rowCentre(TQBTableForm *t, int row) const
    {
        return t->CheckListBox()->visualItemRect(t->CheckListBox()->item(row)).center();
    }
    // Compares the full text including the "&" of the shortcut letter, so callers write "Change to
    // &Inner Join". Returns null without a match. With equal texts the first one wins, which
    // matters in the related-tables menu, where EMPLOYEES can stand twice.
    QAction *menuAction(QMenu *menu, const QString &text) const
    {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private Q_SLOTS:
    // Runs once before the tests. If the program does not start, the failed QVERIFY ends this
    // method and Qt Test skips the test functions, so none of them meets a missing session.
    void initTestCase()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        for (const char *sql : kFixture)
            main()->CurrentOraSession()->ExecSql(QString::fromLatin1(sql));
        // Stands in for the user at each dialog handed to it: it records the title and texts
        // first, then asks the test's respond function, and without one falls back to a default.
        // Recording comes first so that an entry exists even for a dialog the test answers itself.
        SetDialogResponder([this](QDialog &d) {
            QStringList texts;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            // A message box may show this text in a label as well, so it can be recorded twice.
            // The tests look for parts of an entry and not for a whole one, so that does no harm.
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                texts << box->text();
            dialogs << d.windowTitle() + u':' + texts.join(u' ');
            if (respond)
                return respond(d);
            // A question with a Yes button is answered Yes and anything else OK, so a test that
            // wants a refusal has to set respond, as the "delete declined" case does.
            if (auto *box = qobject_cast<QMessageBox *>(&d))
                return box->standardButtons().testFlag(QMessageBox::Yes) ? int(mrYes) : int(mrOk);
            return int(mrOk);
        });
        // Messages are recorded instead of shown.
        ShellServices().MessageBox = [this](TShellServices::MsgKind, const QString &caption, const QString &text, int) {
            // Same "caption:text" form as the dialog entries, so one search through the list
            // covers both. The answer is OK whatever kind of message it was.
            dialogs << caption + u':' + text;
            return int(QMessageBox::Ok);
        };
    }
    void init()
    {
        dialogs.clear();
        respond = nullptr;
        // Empties the diagram and the grid through the dialog's own handler. respond is already
        // null here, so a question asked on the way would get the default answer and not that of
        // an earlier test.
        dlg()->btnClearAllClick();
        diagram()->SetAutoAlias(true);
        // The windows need their sizes and the lines their points.
        dlg()->show();
        QTRY_VERIFY(dlg()->isVisible());
        // Showing the dialog starts reading the table list. Waiting for its end keeps a late
        // result from arriving in the middle of a test, and the events processed after it let the
        // layout settle before positions are measured.
        QTRY_VERIFY(!dlg()->TablesLoading());
        QCoreApplication::processEvents();
    }
    // Qt Test calls this after a failed test too, so the dialog is hidden in either case and the
    // show() in the next init() is a real one that reads the table list again.
    void cleanup()
    {
        respond = nullptr;
        dlg()->hide();
        QCoreApplication::processEvents();
    }
    void cleanupTestCase()
    {
        // The responder captured this object, so it is taken out before the main window closes.
        // The null test on main() allows for a start that gave no window, and the program itself
        // goes last.
        SetDialogResponder({});
        InstallShellHooks();
        if (main())
            main()->close();
        program.reset();
    }

    // The expected text is in the form made by describe(). The arrow runs from master to detail
    // whatever the order of placing: with EMPLOYEES first it reads 1->0. The kind is "right" where
    // the detail's key column may be null, which keeps details without a master in the result.
    void automaticJoins_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("joins");
        QTest::newRow("master placed first") << QStringList{"DEPARTMENTS", "EMPLOYEES"}
                                             << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID right"};
        QTest::newRow("detail placed first") << QStringList{"EMPLOYEES", "DEPARTMENTS"}
                                             << QStringList{"FK_EMPLOYEES_DEPT 1->0 DEPT_ID=DEPT_ID right"};
        // The last pair's nullable detail column makes the whole join a right outer join.
        QTest::newRow("composite key") << QStringList{"QB_ORD", "QB_SHIP"}
                                       << QStringList{"FK_SHIP_ORD 0->1 ORDER_ID=ORDER_ID,LINE_NO=LINE_NO right"};
        // The second window becomes the detail of the first, through MANAGER_ID. There must be one
        // join and not a mirrored second one, although both windows could play either part.
        QTest::newRow("self-reference, one direction")
            << QStringList{"EMPLOYEES", "EMPLOYEES"} << QStringList{"FK_EMPLOYEES_MANAGER 0->1 EMP_ID=MANAGER_ID right"};
        // The key of EMPLOYEES to itself needs two windows: a single one must not get a join to
        // itself.
        QTest::newRow("a table once") << QStringList{"EMPLOYEES"} << QStringList{};
        QTest::newRow("unrelated tables") << QStringList{"DEPARTMENTS", "QB_ORD"} << QStringList{};
        // DEPARTMENTS and ORDERS have no key in common, so no join exists until EMPLOYEES arrives
        // as window 2. It then gets both at once: first the one where it is the detail (0->2),
        // then the one where it is the master (2->1).
        QTest::newRow("a chain") << QStringList{"DEPARTMENTS", "ORDERS", "EMPLOYEES"}
                                 << QStringList{"FK_EMPLOYEES_DEPT 0->2 DEPT_ID=DEPT_ID right",
                                                "FK_ORDERS_EMPLOYEE 2->1 EMP_ID=SOLD_BY right"};
    }
    void automaticJoins()
    {
        QFETCH(QStringList, tables);
        QFETCH(QStringList, joins);
        for (const QString &t : tables)
            place(t);
        QCOMPARE(diagram()->TablesCount(), int(tables.size()));
        // The local variable fetched from the data table hides the method, hence this->.
        QCOMPARE(this->joins(), joins);
        // Every pair carries the flags of its join's kind.
        for (int i = 0; i < diagram()->JoinCount(); ++i) {
            TQBJoin *j = diagram()->Joins(i);
            for (int k = 0; k < j->ItemCount(); ++k) {
                // The flags follow the join's kind and not the single column: left marks the
                // master side, right the detail side, full both, inner neither. In the composite
                // case QB_SHIP.ORDER_ID is declared NOT NULL, yet its pair has the detail flag
                // set, because LINE_NO made the whole join a right one.
                QCOMPARE(j->Items(k)->MasterColumnNullable(), j->JoinType() == jtLeftOuterJoin || j->JoinType() == jtFullOuterJoin);
                QCOMPARE(j->Items(k)->DetailColumnNullable(), j->JoinType() == jtRightOuterJoin || j->JoinType() == jtFullOuterJoin);
            }
        }
    }

    void tableWindowRows()
    {
        TQBTableForm *t = place(QStringLiteral("DEPARTMENTS"));
        // The table's three columns and the "*" row in front of them.
        QCOMPARE(t->ColumnCount(), 4);
        QStringList rows;
        for (int i = 0; i < t->ColumnCount(); ++i)
            rows << QStringLiteral("%1 %2 %3").arg(t->Column(i)->ColumnName()).arg(t->Column(i)->ColumnId()).arg(t->Column(i)->Nullable());
        // Each entry is name, column id and nullable flag. The "*" row has id -1 and counts as
        // nullable, so the ids of the real columns start at 0 and are one less than the row
        // number.
        QCOMPARE(rows, (QStringList{"* -1 1", "DEPT_ID 0 0", "NAME 1 0", "LOCATION 2 1"}));
        // A table window is a child of the canvas and not a top-level window, so its coordinates
        // are canvas coordinates.
        QCOMPARE(t->parentWidget(), diagram()->Canvas());
        QVERIFY(!t->isWindow());
    }

    // The table dropped on becomes the master and the dragged one the detail, so every expected
    // join runs 0->1 from DEPARTMENTS to ORDERS. The texts begin with a space because a drawn join
    // has no constraint name.
    void drawnJoin_data()
    {
        QTest::addColumn<QString>("dragged");  // column of ORDERS
        QTest::addColumn<QString>("target");   // column of DEPARTMENTS; empty: below the last row
        QTest::addColumn<QString>("join");     // empty: none
        QTest::addColumn<bool>("typesDiffer");
        QTest::addColumn<QString>("message");  // with no join: what the user is told
        const QString star = QStringLiteral("A join cannot end on \"*\": drop a column onto a column.");
        // The kind is chosen as for automatic joins: SOLD_BY may be null and gives a right outer
        // join, while PRODUCT_ID is NOT NULL and gives an inner one.
        QTest::newRow("onto a column") << "SOLD_BY" << "DEPT_ID" << " 0->1 DEPT_ID=SOLD_BY right" << false << "";
        QTest::newRow("NOT NULL both") << "PRODUCT_ID" << "DEPT_ID" << " 0->1 DEPT_ID=PRODUCT_ID inner" << false << "";
        // Differing column types do not prevent the join: it is drawn and reports TypesDiffer().
        QTest::newRow("other types") << "ORDER_ID" << "NAME" << " 0->1 NAME=ORDER_ID inner" << true << "";
        QTest::newRow("the star rows") << "*" << "*" << "" << false << star;
        QTest::newRow("a column onto the star") << "SOLD_BY" << "*" << "" << false << star;
        QTest::newRow("the star onto a column") << "*" << "DEPT_ID" << "" << false << star;
        QTest::newRow("below the rows") << "SOLD_BY" << "" << "" << false << "Please drop to a column";
    }
    void drawnJoin()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, join);
        QFETCH(bool, typesDiffer);
        QFETCH(QString, message);
        // Placed first, so DEPARTMENTS is window 0 in the expected text. The positions keep the
        // two windows apart, and no foreign key links these tables, so the diagram has no join
        // before the drop.
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"), 10, 10);
        TQBTableForm *orders = place(QStringLiteral("ORDERS"), 300, 10);
        dept->resize(200, 250); // room below the last row
        QCoreApplication::processEvents();
        // Without a target the drop goes 3 px above the lower end of the list's viewport. That is
        // empty space only because the window was made 250 px high and the events processed since
        // have laid out the list, so the height read here is the new one.
        const QPoint at = target.isEmpty() ? QPoint(20, dept->CheckListBox()->viewport()->height() - 3)
                                           : rowCentre(dept, dept->RowOf(target));
        dropRow(orders, orders->RowOf(dragged), dept, at);
        // A refused drop must both leave the diagram without a join and tell the user why.
        if (join.isEmpty()) {
            QCOMPARE(diagram()->JoinCount(), 0);
            QVERIFY2(dialogs.join(u'\n').contains(message), qPrintable(dialogs.join(u'\n')));
            return;
        }
        QCOMPARE(joins(), QStringList{join});
        QCOMPARE(diagram()->Joins(0)->TypesDiffer(), typesDiffer);
        // A drop on the dragged row's own list draws nothing.
        dropRow(orders, 1, orders, rowCentre(orders, 2));
        QCOMPARE(diagram()->JoinCount(), 1);
    }

    // The automatic join between these tables starts as a right outer one, so the three kinds
    // listed are real changes, and "delete declined" expects the starting state.
    void joinMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("joins");
        QTest::newRow("inner") << "Change to &Inner Join" << int(mrOk) << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID inner"};
        QTest::newRow("left") << "Change to &Left Outer Join" << int(mrOk) << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID left"};
        QTest::newRow("full") << "Change to &Full Outer Join" << int(mrOk) << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID full"};
        QTest::newRow("delete") << "&Delete Join ..." << int(mrOk) << QStringList{};
        QTest::newRow("delete declined") << "&Delete Join ..." << int(mrCancel)
                                         << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID right"};
    }
    void joinMenu()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(QStringList, joins);
        place(QStringLiteral("DEPARTMENTS"), 10, 10);
        place(QStringLiteral("EMPLOYEES"), 400, 150);
        diagram()->Canvas()->grab(); // paints, which places the line
        TQBJoin *j = diagram()->Joins(0);
        // The menu's actions work on the current join, which HitTest() sets, so the join has to be
        // hit before an action is triggered. The point lies on the 25 px stub that leaves the
        // master window: 10 px back from its outer end and 2 px beside it.
        QVERIFY(diagram()->HitTest(j->FromPoint() + QPoint(-10, 2)));
        QCOMPARE(diagram()->CurrentJoin(), j);
        respond = [answer](QDialog &) { return answer; };
        QAction *a = menuAction(diagram()->PopupMenuJoins(), action);
        QVERIFY(a);
        a->trigger();
        QCOMPARE(this->joins(), joins);
        if (action.startsWith(QLatin1String("&Delete"))) {
            // Exactly one question is asked, whether it is accepted or declined. It names the join
            // and shows the master on the left with the arrow pointing at it from the detail.
            QCOMPARE(dialogs.size(), 1);
            QVERIFY2(dialogs.first().contains(QLatin1String("Delete Join FK_EMPLOYEES_DEPT")), qPrintable(dialogs.first()));
            QVERIFY2(dialogs.first().contains(QLatin1String("DEPARTMENTS  <---  EMPLOYEES")), qPrintable(dialogs.first()));
        }
    }

    void hitTest_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the master stub's end
        QTest::addColumn<bool>("hit");
        QTest::newRow("on the stub, 2 px off") << QPoint(-10, 2) << true;
        QTest::newRow("on the stub, 4 px off") << QPoint(-10, 4) << false;
        QTest::newRow("beyond the stub") << QPoint(-30, 0) << false;
    }
    void hitTest()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, hit);
        place(QStringLiteral("DEPARTMENTS"), 10, 10);
        place(QStringLiteral("EMPLOYEES"), 400, 300);
        // The line gets its end points while painting, so without this the points read below would
        // not be those of the placed windows.
        diagram()->Canvas()->grab();
        TQBJoin *j = diagram()->Joins(0);
        QCOMPARE(diagram()->HitTest(j->FromPoint() + offset), hit);
        // A hit selects the join, and a miss leaves no current join.
        QCOMPARE(diagram()->CurrentJoin(), hit ? j : nullptr);
        // On the line itself, halfway, 2 px off vertically.
        const QPoint mid = (j->FromPoint() + j->ToPoint()) / 2;
        // EMPLOYEES stands lower than DEPARTMENTS, so the line slants, and 2 px measured
        // vertically are less than 2 px across the line.
        QVERIFY(diagram()->HitTest(mid + QPoint(0, 2)));
        QVERIFY(!diagram()->HitTest(mid + QPoint(0, 30)));
    }

    void linesFollowSortedRows()
    {
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"), 10, 10);
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"), 400, 10);
        emp->resize(200, 400);
        QCoreApplication::processEvents();
        emp->SortAlphabetically();
        // Painting comes after the sort, because it is painting that recomputes the end points
        // from the rows' present positions.
        diagram()->Canvas()->grab();
        TQBJoin *j = diagram()->Joins(0);
        // The line ends 25 px outside the windows: left of the detail's row and right of the
        // master's, the flag of GetItemPos() choosing the side. RowOf() is asked after the sort,
        // so the expected point is that of the moved row.
        QCOMPARE(j->ToPoint(), emp->GetItemPos(emp->RowOf(QStringLiteral("DEPT_ID")), true) - QPoint(25, 0));
        QCOMPARE(j->FromPoint(), dept->GetItemPos(dept->RowOf(QStringLiteral("DEPT_ID")), false) + QPoint(25, 0));
        // "*" keeps its place at the top and DEPT_ID follows it. In the default order this row is
        // EMP_ID, so the comparison shows that the sort took place and, further down, that it was
        // undone.
        QCOMPARE(emp->CheckListBox()->item(1)->text(), QStringLiteral("DEPT_ID"));
        emp->DefaultOrder();
        QCOMPARE(emp->CheckListBox()->item(0)->text(), QStringLiteral("*"));
        QCOMPARE(emp->CheckListBox()->item(1)->text(), QStringLiteral("EMP_ID"));
    }

    // The expected aliases fit this order of attempts: first letter, initials of the parts between
    // underscores, first and last letter, then a number. ORDER_ITEMS gives O, OI, OS, and
    // EMPLOYEES gives E, ES, E1. For other_name the O is taken by ORDERS and the initials ON are
    // an SQL word, so OE is left.
    void automaticAliases_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("one table three times") << QStringList{"EMPLOYEES", "EMPLOYEES", "EMPLOYEES"} << QStringList{"E", "ES", "E1"};
        QTest::newRow("underscores") << QStringList{"ORDER_ITEMS", "ORDER_ITEMS", "ORDER_ITEMS"} << QStringList{"O", "OI", "OS"};
        QTest::newRow("a reserved word skipped, lower-case name") << QStringList{"ORDERS", "other_name"} << QStringList{"O", "OE"};
        // The name's own quotes are no letters of an alias.
        QTest::newRow("a name with quotes") << QStringList{"\"QT\"", "\"QT\""} << QStringList{"Q", "QT"};
    }
    void automaticAliases()
    {
        QFETCH(QStringList, tables);
        QFETCH(QStringList, aliases);
        QStringList got;
        for (const QString &t : tables)
            got << place(t)->TableAlias();
        // Aliases are taken at the time of placing, so the order of the tables decides who gets
        // the short one. The caption is the table name, two spaces and the alias.
        QCOMPARE(got, aliases);
        QCOMPARE(diagram()->Tables(0)->Caption(), tables.first() + QStringLiteral("  ") + aliases.first());
    }

    // Blanks around the input are dropped and its case is kept. The comparison with other windows
    // ignores case, so "d" collides with the D of DEPARTMENTS. An empty input is valid and removes
    // the alias, whereas a refused one leaves the old E in place.
    void aliasByHand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("alias"); // the first window's alias afterwards
        QTest::addColumn<QString>("error");
        QTest::newRow("a new alias") << "  emp  " << "emp" << "";
        QTest::newRow("taken by the other window") << "d" << "E" << "already given";
        QTest::newRow("a double quote") << "a\"b" << "E" << "double quote";
        QTest::newRow("none") << "" << "" << "";
    }
    void aliasByHand()
    {
        QFETCH(QString, typed);
        QFETCH(QString, alias);
        QFETCH(QString, error);
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        place(QStringLiteral("DEPARTMENTS"));
        // Two rows are put in the grid before the change, to see that both follow the window's
        // alias.
        check(emp, QStringLiteral("LAST_NAME"));
        check(emp, QStringLiteral("EMAIL"));
        // Types into the alias box and accepts it. Other dialogs that appear on the way, such as
        // one with an error text, are answered with OK.
        respond = [typed](QDialog &d) {
            auto *input = qobject_cast<QInputDialog *>(&d);
            if (!input)
                return int(mrOk);
            input->setTextValue(typed);
            return int(QDialog::Accepted);
        };
        // Either way out is checked against the data row: returning normally is right only when no
        // error is expected, and an exception only when its text contains the expected words. The
        // alias and grid comparisons after it hold for both.
        try {
            emp->ShowAliasInput();
            QVERIFY(error.isEmpty());
        } catch (const EErrorMessage &e) {
            QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
        }
        QCOMPARE(emp->TableAlias(), alias);
        QVERIFY(dialogs.first().startsWith(QLatin1String("Alias for Table:")));
        QCOMPARE(gridRows(), (QStringList{alias + ".LAST_NAME", alias + ".EMAIL"}));
    }

    void aliasTypedInTheGridSpreads()
    {
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        check(emp, QStringLiteral("LAST_NAME"));
        check(emp, QStringLiteral("EMAIL"));
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"));
        check(dept, QStringLiteral("NAME"));
        // The alias is changed in the row of EMAIL, yet LAST_NAME of the same window and the
        // window's caption have to change too, while the row of DEPARTMENTS stays. The comparison
        // is retried because the change may spread later, from the event loop.
        dlg()->SetRowText(1, TdlgQueryBld::gcTableAlias, QStringLiteral("W"));
        QTRY_COMPARE(gridRows(), (QStringList{"W.LAST_NAME", "W.EMAIL", "D.NAME"}));
        QCOMPARE(emp->Caption(), QStringLiteral("EMPLOYEES  W"));
    }

    void gridFollowsCheckMarks()
    {
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"));
        check(emp, QStringLiteral("LAST_NAME"));
        check(dept, QStringLiteral("NAME"));
        check(emp, QStringLiteral("SALARY"));
        // Rows stand in the order in which the marks were set, not grouped by window.
        QCOMPARE(gridRows(), (QStringList{"E.LAST_NAME", "D.NAME", "E.SALARY"}));
        QCOMPARE(dlg()->RowText(0, TdlgQueryBld::gcSelect), QStringLiteral("Y"));
        check(emp, QStringLiteral("LAST_NAME"), false);
        QCOMPARE(gridRows(), (QStringList{"D.NAME", "E.SALARY"}));
        // "*" and the single columns exclude each other.
        check(emp, QStringLiteral("*"));
        // Checking "*" took away E.SALARY and added its own row at the end.
        QCOMPARE(gridRows(), (QStringList{"D.NAME", "E.*"}));
        // Select All reports every mark it sets, also without a selected row.
        emp->CheckListBox()->clearSelection();
        emp->SelectAll();
        // One row for D.NAME plus the columns of EMPLOYEES without its "*" row, which
        // ColumnCount() includes.
        QCOMPARE(dlg()->RowCount(), 1 + emp->ColumnCount() - 1);
        QVERIFY(!gridRows().contains(QStringLiteral("E.*")));
        emp->UnselectAll();
        QCOMPARE(gridRows(), QStringList{"D.NAME"});
    }

    void mergedCellsAndMovedRows()
    {
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"));
        check(emp, QStringLiteral("LAST_NAME"));
        check(emp, QStringLiteral("SALARY"));
        check(dept, QStringLiteral("NAME"));
        // Neighbouring rows of one table share a merged table cell: rows 0 and 1 are EMPLOYEES,
        // row 2 is DEPARTMENTS. The column name is not merged. The spans may be set a little
        // later, hence the retry.
        QTRY_COMPARE(dlg()->cxGrid1->rowSpan(0, TdlgQueryBld::gcTableName), 2);
        QCOMPARE(dlg()->cxGrid1->rowSpan(2, TdlgQueryBld::gcTableName), 1);
        QCOMPARE(dlg()->cxGrid1->rowSpan(0, TdlgQueryBld::gcColumnName), 1);
        // The third row dragged to the top is the first select item.
        dlg()->cxGrid1->verticalHeader()->moveSection(2, 0);
        // The statement follows the visual order of the rows and not their numbers in the model.
        // Moving the section changes just the former.
        QCOMPARE(dlg()->GenerateSql().first(), QStringLiteral("SELECT D.NAME, E.LAST_NAME, E.SALARY"));
        QTRY_COMPARE(dlg()->cxGrid1->rowSpan(0, TdlgQueryBld::gcTableName), 2);
        // moveSection() takes visual positions, so this is the exact reverse of the first move.
        dlg()->cxGrid1->verticalHeader()->moveSection(0, 2);
        QCOMPARE(dlg()->GenerateSql().first(), QStringLiteral("SELECT E.LAST_NAME, E.SALARY, D.NAME"));
    }

    void ownerListFilledOnce()
    {
        dlg()->FillOwnerBox();
        QStringList owners;
        for (int i = 0; i < dlg()->cmbOwner->count(); ++i)
            owners << dlg()->cmbOwner->itemText(i);
        QVERIFY2(owners.contains(QStringLiteral("DEMO")) && owners.contains(QStringLiteral("SHOP")), qPrintable(owners.join(u' ')));
        // The list offers the schemas a user would pick from; SYS is not among them.
        QVERIFY2(!owners.contains(QStringLiteral("SYS")), qPrintable(owners.join(u' ')));
        QCOMPARE(dlg()->cmbOwner->currentText(), QStringLiteral("DEMO"));
        // The extra entry is a marker. If the second call filled the box again, it would be gone
        // or the other owners doubled, and the count would differ from one more than before.
        dlg()->cmbOwner->addItem(QStringLiteral("EXTRA"));
        dlg()->FillOwnerBox();
        QCOMPARE(dlg()->cmbOwner->count(), owners.size() + 1);
    }

    void removeTableTakesItsJoinsAndRows()
    {
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"));
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        check(dept, QStringLiteral("NAME"));
        check(emp, QStringLiteral("LAST_NAME"));
        QCOMPARE(diagram()->JoinCount(), 1);
        // The menu's own window goes, though the other holds the focus.
        dept->CheckListBox()->setFocus();
        QAction *remove = menuAction(emp->PopupMenu(), QStringLiteral("Remove Table"));
        QVERIFY(remove);
        remove->trigger();
        // The menu belongs to the window that is being removed, so the removal may finish after
        // trigger() has returned. The retry waits for it.
        QTRY_COMPARE(diagram()->TablesCount(), 1);
        QCOMPARE(diagram()->Tables(0), dept);
        QCOMPARE(diagram()->JoinCount(), 0);
        QCOMPARE(gridRows(), QStringList{"D.NAME"});
    }

    // Placing a table whose second automatic join fails to read its pairs leaves the diagram as
    // it was: no join points at the window that was never placed.
    void failedPairQueryLeavesTheDiagramAsItWas()
    {
        place(QStringLiteral("EMPLOYEES"));
        diagram()->AddTableShape(QStringLiteral("SHOP"), QStringLiteral("PRODUCTS"));
        TQBTableForm *warm = place(QStringLiteral("ORDERS"));
        // ORDERS joins one window through each of its two keys, EMPLOYEES and the PRODUCTS of the
        // other schema. The test needs both, so that one join is complete when the other fails.
        QCOMPARE(diagram()->JoinCount(), 2);
        // The key read last of those that join ORDERS to the placed windows.
        const auto &masters = warm->TableCache()->MasterTables();
        // Overwritten at every match, so after the loop it names the last matching key. It is a
        // copy and stays valid after the window is removed.
        QString second;
        int joined = 0;
        for (int i = 0; i < masters.Count(); ++i) {
            const QString master = masters.Objects(i)->MasterTableName();
            if (master == QLatin1String("EMPLOYEES") || master == QLatin1String("PRODUCTS")) {
                second = masters.Objects(i)->DetailConstraintName();
                ++joined;
            }
        }
        QCOMPARE(joined, 2);
        diagram()->RemoveTable(warm);
        QCoreApplication::processEvents();
        QCOMPARE(diagram()->JoinCount(), 0);
        // A dictionary view of the schema's own shadows the public one: its rows of the second
        // key fail to fetch.
        IMainSession *s = main()->CurrentOraSession();
        s->ExecSql(QStringLiteral("CREATE TABLE QB_CC AS SELECT OWNER, CONSTRAINT_NAME, COLUMN_NAME, "
                                  "TO_CHAR(POSITION) POS FROM ALL_CONS_COLUMNS"));
        // Spoils the position of the second key alone. The first key can still be read, so the
        // error comes after a join has already been prepared, which is the state to be undone.
        s->ExecSql(QStringLiteral("UPDATE QB_CC SET POS = 'x' WHERE CONSTRAINT_NAME = '%1'").arg(second));
        // Oracle looks in the user's own schema before the public synonyms, so the program's
        // unqualified query now reads this view. TO_NUMBER('x') raises the error while the rows
        // are fetched.
        s->ExecSql(QStringLiteral("CREATE VIEW ALL_CONS_COLUMNS AS SELECT OWNER, CONSTRAINT_NAME, COLUMN_NAME, "
                                  "TO_NUMBER(POS) POSITION FROM QB_CC"));
        bool failed = false;
        try {
            place(QStringLiteral("ORDERS"));
        } catch (const oda::EOraError &e) {
            // 1722 is Oracle's "invalid number". Another error would mean that the query failed
            // for a different reason than the one prepared.
            failed = e.ErrorCode() == 1722;
        }
        // Dropped before the checks, since a failing QVERIFY returns at once and would leave the
        // view in front of the real dictionary for the tests that follow.
        s->ExecSql(QStringLiteral("DROP VIEW ALL_CONS_COLUMNS"));
        s->ExecSql(QStringLiteral("DROP TABLE QB_CC"));
        QVERIFY(failed);
        // EMPLOYEES and PRODUCTS remain, and the join from the readable key is gone as well.
        QCOMPARE(diagram()->TablesCount(), 2);
        QCOMPARE(diagram()->JoinCount(), 0);
        // The diagram paints and takes the table afterwards.
        diagram()->Canvas()->repaint();
        place(QStringLiteral("ORDERS"));
        QCOMPARE(diagram()->JoinCount(), 2);
        diagram()->Canvas()->repaint();
    }

    void delKeyRemovesTheFocusedWindow()
    {
        TQBTableForm *dept = place(QStringLiteral("DEPARTMENTS"));
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        QCOMPARE(diagram()->JoinCount(), 1);
        // Earlier cases leave no window active on this platform.
        QApplication::setActiveWindow(dlg());
        // Keyboard focus needs an active window; without one hasFocus() would not become true.
        QVERIFY(QTest::qWaitForWindowActive(dlg()));
        dept->CheckListBox()->setFocus();
        QTRY_VERIFY(dept->CheckListBox()->hasFocus());
        // The key goes to the list inside the window, and it is that window which disappears, not
        // EMPLOYEES, which was placed last.
        QTest::keyClick(dept->CheckListBox(), Qt::Key_Delete);
        QTRY_COMPARE(diagram()->TablesCount(), 1);
        QCOMPARE(diagram()->Tables(0), emp);
        QCOMPARE(diagram()->JoinCount(), 0);
    }

    void clearAllFiresLastToFirst()
    {
        place(QStringLiteral("DEPARTMENTS"));
        place(QStringLiteral("EMPLOYEES"));
        place(QStringLiteral("ORDERS"));
        QStringList events;
        // The event already has a handler, so the recording one calls it afterwards and the normal
        // work on a removed table still happens.
        auto keepDel = diagram()->OnDelTable;
        diagram()->OnDelJoin = [&](TQBContainer *, TQBJoin *j) { events << QStringLiteral("join ") + j->JoinName(); };
        diagram()->OnDelTable = [&](TQBContainer *c, TQBTableForm *t) {
            events << QStringLiteral("table ") + t->TableName();
            keepDel(c, t);
        };
        dlg()->btnClearAllClick();
        // The old handlers come back before the comparison, because a failing QCOMPARE returns,
        // and the lambdas refer to locals that would be gone by then.
        diagram()->OnDelTable = keepDel;
        diagram()->OnDelJoin = nullptr;
        // Joins go before the windows they connect, and both from the last to the first.
        // FK_ORDERS_EMPLOYEE came with the third table and is therefore the first to go.
        QCOMPARE(events, (QStringList{"join FK_ORDERS_EMPLOYEE", "join FK_EMPLOYEES_DEPT", "table ORDERS", "table EMPLOYEES",
                                      "table DEPARTMENTS"}));
        QCOMPARE(diagram()->TablesCount(), 0);
    }

    void relatedTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("joins");
        QTest::addColumn<bool>("leftOfIt");
        // Masters come first, then a separator with an empty text, then details. EMPLOYEES stands
        // on both sides because its manager key refers to the table itself.
        QTest::newRow("a master") << "EMPLOYEES" << QStringList{"DEPARTMENTS", "EMPLOYEES", "", "EMPLOYEES", "ORDERS"}
                                  << "DEPARTMENTS" << QStringList{"FK_EMPLOYEES_DEPT 1->0 DEPT_ID=DEPT_ID right"} << true;
        QTest::newRow("a detail") << "DEPARTMENTS" << QStringList{"EMPLOYEES"} << "EMPLOYEES"
                                  << QStringList{"FK_EMPLOYEES_DEPT 0->1 DEPT_ID=DEPT_ID right"} << false;
        QTest::newRow("no keys") << "ORDER_ITEMS" << QStringList{} << "" << QStringList{} << false;
    }
    void relatedTables()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, items);
        QFETCH(QString, chosen);
        QFETCH(QStringList, joins);
        QFETCH(bool, leftOfIt);
        TQBTableForm *t = place(table, 400, 10);
        // The submenu is filled on demand, so it is filled here before its entries are read.
        t->FillRelatedMenu();
        QMenu *sub = t->MenuAddMasterDetail()->menu();
        QStringList got;
        // Without any related key there is no submenu, which leaves the list empty. The entry
        // itself then acts and shows the message.
        if (sub)
            for (QAction *a : sub->actions())
                got << a->text();
        QCOMPARE(got, items);
        if (chosen.isEmpty()) {
            t->MenuAddMasterDetail()->trigger();
            QVERIFY2(dialogs.join(u'\n').contains(QLatin1String("There are no foreign keys related to this table.")),
                     qPrintable(dialogs.join(u'\n')));
            return;
        }
        menuAction(sub, chosen)->trigger();
        QCOMPARE(diagram()->TablesCount(), 2);
        QCOMPARE(this->joins(), joins);
        // A master lands to the left, a detail to the right, at the same top.
        TQBTableForm *added = diagram()->Tables(1);
        QCOMPARE(added->y(), t->y());
        // The distance is the window's own width plus 50. Were it 200 px wide at x = 400, a master
        // would land at 150 and a detail at 650.
        QCOMPARE(added->x(), leftOfIt ? t->x() - (t->width() + 50) : t->x() + (t->width() + 50));
    }

    void tableListByTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("lacks");
        QTest::newRow("All") << 0 << QStringList{"DEPARTMENTS", "QB_VIEW"} << QStringList{};
        QTest::newRow("Tables") << 1 << QStringList{"DEPARTMENTS", "EMPLOYEES"} << QStringList{"QB_VIEW"};
        QTest::newRow("Views") << 2 << QStringList{"QB_VIEW"} << QStringList{"DEPARTMENTS"};
    }
    void tableListByTab()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, lacks);
        dlg()->tcObjectType->setCurrentIndex(tab);
        QStringList names;
        // Column 2 of the list model holds the table name, here and in the other tests that look
        // up a table.
        for (int r = 0; r < dlg()->qyTables->rowCount(); ++r)
            names << dlg()->qyTables->item(r, 2)->text();
        for (const QString &n : contains)
            QVERIFY2(names.contains(n), qPrintable(names.join(u' ')));
        for (const QString &n : lacks)
            QVERIFY2(!names.contains(n), qPrintable(names.join(u' ')));
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        // The tab stays as it was set after the test ends, so it is put back to "Tables".
        dlg()->tcObjectType->setCurrentIndex(1);
    }

    // The list is read again at each show: a table created since is in it, a dropped one goes,
    // and placing a table dropped while the list shows it says so.
    void tableListReadAtEachShow()
    {
        dlg()->tcObjectType->setCurrentIndex(0);
        QTRY_VERIFY(!dlg()->TablesLoading());
        // Searches the model afresh at each call, as a reload can move or remove the row. Returns
        // -1 when the name is not listed.
        auto rowOf = [this](const QString &name) {
            for (int r = 0; r < dlg()->qyTables->rowCount(); ++r)
                if (dlg()->qyTables->item(r, 2)->text() == name)
                    return r;
            return -1;
        };
        const QString table = QStringLiteral("QB_AFTER_SHOW");
        QCOMPARE(rowOf(table), -1);
        dlg()->hide();
        main()->CurrentOraSession()->ExecSql(QStringLiteral("CREATE TABLE QB_AFTER_SHOW (ID NUMBER PRIMARY KEY)"));
        dlg()->show();
        QTRY_VERIFY(!dlg()->TablesLoading());
        QVERIFY(rowOf(table) >= 0);

        // Dropped while the dialog stays visible, so the list is not read again and still shows
        // the table.
        main()->CurrentOraSession()->ExecSql(QStringLiteral("DROP TABLE QB_AFTER_SHOW"));
        // The row has to be scrolled into view first, as a click outside the visible part of the
        // viewport would not reach it.
        dlg()->GridTables->scrollTo(dlg()->qyTables->index(rowOf(table), 2));
        QTest::mouseClick(dlg()->GridTables->viewport(), Qt::LeftButton, {},
                          dlg()->GridTables->visualRect(dlg()->qyTables->index(rowOf(table), 2)).center());
        QCOMPARE(dlg()->GridTables->currentIndex().row(), rowOf(table));
        QTest::mouseClick(dlg()->btnAddSelected, Qt::LeftButton);
        // Nothing is placed for the missing table, and the database's own message reaches the
        // user.
        QCOMPARE(diagram()->TablesCount(), 0);
        QVERIFY2(dialogs.join(u'\n').contains(QLatin1String("QB_AFTER_SHOW does not exist")), qPrintable(dialogs.join(u'\n')));

        dlg()->hide();
        dlg()->show();
        QTRY_VERIFY(!dlg()->TablesLoading());
        QCOMPARE(rowOf(table), -1);
    }

    void resizedAtItsEdges_data()
    {
        QTest::addColumn<int>("edge"); // 0 right, 1 bottom, 2 left
        QTest::addColumn<QSize>("grown");
        QTest::newRow("right edge") << 0 << QSize(40, 0);
        QTest::newRow("bottom edge") << 1 << QSize(0, 30);
        QTest::newRow("left edge") << 2 << QSize(40, 0);
    }
    void resizedAtItsEdges()
    {
        QFETCH(int, edge);
        QFETCH(QSize, grown);
        TQBTableForm *t = place(QStringLiteral("DEPARTMENTS"), 200, 100);
        QCoreApplication::processEvents();
        const QRect before = t->geometry();
        // A point 1 or 2 px inside the window, where a press grips the edge, and halfway along it,
        // away from the corners.
        const QPoint at = edge == 0 ? QPoint(t->width() - 2, t->height() / 2)
                        : edge == 1 ? QPoint(t->width() / 2, t->height() - 2)
                                    : QPoint(1, t->height() / 2);
        // Growing at the left edge means dragging to the left, so 40 px of growth is a movement of
        // -40.
        const QPoint by = edge == 2 ? QPoint(-grown.width(), 0) : QPoint(grown.width(), grown.height());
        QTest::mousePress(t, Qt::LeftButton, {}, at);
        QTest::mouseMove(t, at + by);
        QTest::mouseRelease(t, Qt::LeftButton, {}, at + by);
        QCOMPARE(t->size(), before.size() + grown);
        // At the left edge the right side must stay where it is while the window's x moves. At the
        // bottom edge the added width is 0, so the same formula holds.
        QCOMPARE(t->geometry().right(), edge == 2 ? before.right() : before.right() + grown.width());
    }

    void firstTableAtAThird()
    {
        dlg()->tcObjectType->setCurrentIndex(1);
        const int row = [&] {
            for (int r = 0; r < dlg()->qyTables->rowCount(); ++r)
                if (dlg()->qyTables->item(r, 2)->text() == QLatin1String("EMPLOYEES"))
                    return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        dlg()->GridTables->setCurrentIndex(dlg()->qyTables->index(row, 2));
        QTest::mouseClick(dlg()->btnAddSelected, Qt::LeftButton);
        QCOMPARE(diagram()->TablesCount(), 1);
        // The first table goes to a third of the container's width, 10 px from the top. The
        // position of the second is checked just for that 10 px margin at the left and top.
        QCOMPARE(diagram()->Tables(0)->pos(), QPoint(dlg()->plContainer->width() / 3, 10));
        QTest::mouseClick(dlg()->btnAddSelected, Qt::LeftButton);
        QCOMPARE(diagram()->TablesCount(), 2);
        QVERIFY(diagram()->Tables(1)->x() >= 10 && diagram()->Tables(1)->y() >= 10);
    }

    void havingNeedsAnAggregation()
    {
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        check(emp, QStringLiteral("SALARY"));
        // Refused while the aggregation cell is empty: the message appears and the cell stays
        // blank. After an aggregation is set, the same text is accepted.
        dlg()->SetRowText(0, TdlgQueryBld::gcHaving, QStringLiteral("> 1"));
        QVERIFY2(dialogs.join(u'\n').contains(QLatin1String("Having condition requires an aggregation")),
                 qPrintable(dialogs.join(u'\n')));
        QCOMPARE(dlg()->RowText(0, TdlgQueryBld::gcHaving), QString());
        // The cell holds the function name with its open parenthesis, as the aggregation is put in
        // front of the column.
        dlg()->SetRowText(0, TdlgQueryBld::gcAggregation, QStringLiteral("SUM("));
        dlg()->SetRowText(0, TdlgQueryBld::gcHaving, QStringLiteral("> 1"));
        QCOMPARE(dlg()->RowText(0, TdlgQueryBld::gcHaving), QStringLiteral("> 1"));
    }

    void conditionDialog_data()
    {
        QTest::addColumn<bool>("having");
        QTest::addColumn<QString>("aggregation");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("cell"); // afterwards
        QTest::addColumn<QString>("caption"); // of the condition dialog; empty: not shown
        QTest::newRow("where, OK") << false << "" << true << "> 5000" << "WHERE Condition";
        QTest::newRow("where, Cancel") << false << "" << false << "= 1" << "WHERE Condition";
        QTest::newRow("having, OK") << true << "SUM(" << true << "> 5000" << "HAVING Condition";
        QTest::newRow("having without aggregation") << true << "" << true << "" << "";
    }
    void conditionDialog()
    {
        QFETCH(bool, having);
        QFETCH(QString, aggregation);
        QFETCH(bool, ok);
        QFETCH(QString, cell);
        QFETCH(QString, caption);
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        check(emp, QStringLiteral("SALARY"));
        const auto column = having ? TdlgQueryBld::gcHaving : TdlgQueryBld::gcWhere;
        dlg()->SetRowText(0, TdlgQueryBld::gcAggregation, aggregation);
        // A HAVING text without an aggregation would be refused with a message, so the cell is
        // filled beforehand only where that is allowed.
        if (!aggregation.isEmpty() || !having)
            dlg()->SetRowText(0, column, QStringLiteral("= 1"));
        QString shown, owner;
        // EditCondition() does not return while its dialog is open, so the user's part is queued
        // first and runs inside the dialog's event loop. If no such dialog is up, the function
        // does nothing, and "shown" stays empty as the last data row expects.
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<TdlgWhereCond *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown = d->windowTitle();
            owner = d->edOwner->text() + u'.' + d->edTableName->text() + u'.' + d->cmbColumn->currentText();
            d->edCondition->setText(QStringLiteral("> 5000"));
            if (ok)
                d->accept();
            else
                d->reject();
        });
        QString text = dlg()->RowText(0, column);
        try {
            dlg()->EditCondition(0, having, text);
            // OK returns normally, Cancel raises EAbort, and a missing aggregation raises an error
            // before any dialog is shown.
            QVERIFY(ok);
        } catch (const EAbort &) {
            QVERIFY(!ok);
        } catch (const EErrorMessage &e) {
            QVERIFY(caption.isEmpty());
            QCOMPARE(e.Message(), QStringLiteral("Having condition requires an aggregation"));
        }
        QCOMPARE(shown, caption);
        if (!caption.isEmpty())
            QCOMPARE(owner, QStringLiteral("DEMO.EMPLOYEES.SALARY"));
        // After OK the cell has the new condition, after Cancel the old "= 1", and after the
        // refusal it is still empty.
        QCOMPARE(dlg()->RowText(0, column), cell);
        // The queued function refers to locals of this test. Where no dialog ran an event loop, it
        // fires here, while they still exist.
        QCoreApplication::processEvents();
    }

    void failedGenerationKeepsTheDialogOpen()
    {
        TQBTableForm *emp = place(QStringLiteral("EMPLOYEES"));
        check(emp, QStringLiteral("*"));
        // A sum over "*" cannot be generated, so OK must end in a message.
        dlg()->SetRowText(0, TdlgQueryBld::gcAggregation, QStringLiteral("SUM("));
        QStringList sql;
        respond = [&](QDialog &d) {
            if (&d != dlg())
                return int(mrOk);
            // The result is cleared before the click, so a value other than 0 afterwards can come
            // only from an accepted dialog. Here the click produces an error, 0 is returned, and
            // ShowIt() raises EAbort without touching the caller's list.
            d.setResult(0);
            QTest::mouseClick(dlg()->btnOk, Qt::LeftButton);
            QCoreApplication::processEvents();
            return d.result();
        };
        QVERIFY_THROWS_EXCEPTION(EAbort, dlg()->ShowIt(sql));
        QVERIFY(sql.isEmpty());
        QVERIFY2(dialogs.join(u'\n').contains(QLatin1String("Only Count")), qPrintable(dialogs.join(u'\n')));
    }

    void okOnAnEmptyDiagramInsertsNothing()
    {
        QStringList sql;
        respond = [&](QDialog &d) {
            if (&d != dlg())
                return int(mrOk);
            // Works as in failedGenerationKeepsTheDialogOpen(): the result stays 0 because OK on
            // an empty diagram shows a message and does not accept.
            d.setResult(0);
            QTest::mouseClick(dlg()->btnOk, Qt::LeftButton);
            QCoreApplication::processEvents();
            return d.result();
        };
        QVERIFY_THROWS_EXCEPTION(EAbort, dlg()->ShowIt(sql));
        QVERIFY(sql.isEmpty());
        QVERIFY2(dialogs.join(u'\n').contains(QLatin1String("There is nothing to insert")), qPrintable(dialogs.join(u'\n')));
    }

    // The grid's header shows the bands over the column captions, and "Sort" fits its words.
    void bandRowOverTheColumns()
    {
        QHeaderView *h = dlg()->cxGrid1->horizontalHeader();
        // Bands and captions need at least two text lines of height.
        QVERIFY(h->height() >= 2 * h->fontMetrics().height());
        QVERIFY(dlg()->cxGrid1->columnWidth(TdlgQueryBld::gcSort)
                > dlg()->cxGrid1->fontMetrics().horizontalAdvance(QStringLiteral("Ascending")));
    }

    // The user's way: the SQL page's editor, Ctrl+B, two tables, two columns and a condition, OK,
    // and the statement run with Ctrl+E.
    void fromTheEditorToTheResultFrame_data()
    {
        // Both statements describe one right outer join. In Oracle's form the (+) stands at the
        // master's column, the side that may have no match. The join then already occupies the
        // WHERE clause, so the condition follows with AND.
        QTest::addColumn<bool>("ansi");
        QTest::addColumn<QString>("statement");
        QTest::newRow("ANSI") << true
                              << "SELECT D.NAME, E.LAST_NAME\nFROM DEPARTMENTS D\n"
                                 "RIGHT OUTER JOIN EMPLOYEES E ON ( D.DEPT_ID = E.DEPT_ID)\nWHERE (D.NAME = 'Sales')\n";
        QTest::newRow("Oracle") << false
                                << "SELECT D.NAME, E.LAST_NAME\nFROM DEPARTMENTS D, EMPLOYEES E\n"
                                   "WHERE D.DEPT_ID (+) = E.DEPT_ID\nAND (D.NAME = 'Sales')\n";
    }
    void fromTheEditorToTheResultFrame()
    {
        QFETCH(bool, ansi);
        QFETCH(QString, statement);
        // init() has shown the dialog. It is hidden so that Ctrl+B opens it from the editor, as
        // for a user.
        dlg()->hide();
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        main()->actSql->trigger();
        QTRY_VERIFY(frmSql && frmSql->isVisible());
        TfraEditor *e = frmSql->fraEditor;
        e->SyntaxMemo->selectAll();
        e->SyntaxMemo->removeSelectedText();
        e->SyntaxMemo->setFocus();
        QTRY_VERIFY(e->SyntaxMemo->hasFocus());
        respond = [&](QDialog &d) {
            if (&d != dlg())
                return int(mrOk);
            d.setResult(0);
            // The responder takes the place of the dialog's modal loop, so it shows the dialog
            // itself and hides it before it returns.
            d.show();
            QTest::qWaitFor([&] { return !dlg()->TablesLoading(); }, 5000);
            QCoreApplication::processEvents();
            // The check box keeps its state from earlier use, so it is clicked only if it differs
            // from what the data row wants.
            if (dlg()->cbAnsiSQL->isChecked() != ansi)
                QTest::mouseClick(dlg()->cbAnsiSQL, Qt::LeftButton);
            // The order matters: DEPARTMENTS becomes window 0 and EMPLOYEES window 1, on which the
            // lookup below and the expected FROM clause depend.
            for (const char *table : {"DEPARTMENTS", "EMPLOYEES"}) {
                for (int r = 0; r < dlg()->qyTables->rowCount(); ++r)
                    if (dlg()->qyTables->item(r, 2)->text() == QLatin1String(table))
                        dlg()->GridTables->setCurrentIndex(dlg()->qyTables->index(r, 2));
                QTest::mouseClick(dlg()->btnAddSelected, Qt::LeftButton);
            }
            TQBTableForm *dept = diagram()->Tables(0), *emp = diagram()->Tables(1);
            QListWidget *list = dept->CheckListBox();
            const QRect nameRow = list->visualItemRect(list->item(dept->RowOf(QStringLiteral("NAME"))));
            // A click on the check box of the row.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(nameRow.left() + 8, nameRow.center().y()));
            // If the click did not land on the check box with the platform's style, the mark is
            // set directly, so that the rest of the test still runs.
            if (!dept->IsChecked(dept->RowOf(QStringLiteral("NAME"))))
                check(dept, QStringLiteral("NAME"));
            check(emp, QStringLiteral("LAST_NAME"));
            // Row 0 is D.NAME, because it was checked first.
            dlg()->SetRowText(0, TdlgQueryBld::gcWhere, QStringLiteral("= 'Sales'"));
            QTest::mouseClick(dlg()->btnOk, Qt::LeftButton);
            // Generating and accepting may take a while after the click, so the result is awaited.
            // Without acceptance within 5 seconds the dialog counts as cancelled.
            const bool accepted = QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }, 5000);
            d.hide();
            return accepted ? d.result() : int(QDialog::Rejected);
        };
        QTest::keyClick(e->SyntaxMemo, Qt::Key_B, Qt::ControlModifier);
        // The responder has run to its end inside the key press, so the text is there at once.
        // Carriage returns are removed, since the editor may use either kind of line ending.
        QCOMPARE(e->Text().replace(u'\r', QString()), statement);
        QVERIFY(e->Modified());
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        e->SyntaxMemo->setFocus();
        QTRY_VERIFY(e->SyntaxMemo->hasFocus());
        e->SyntaxMemo->setCursorPosition(0, 0);
        QTest::keyClick(e->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(frmSqlQuery, qPrintable(dialogs.join(u'\n')));
        QTRY_VERIFY(!frmSqlQuery->SqlQuery->Executing());
        // The one entry is the query builder dialog itself. A second would be an error message,
        // which is then printed.
        QVERIFY2(dialogs.size() == 1, qPrintable(dialogs.join(u'\n')));
        QAbstractItemModel *m = frmSqlQuery->GridSqlResult->model();
        QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 3, 5000);
        const int col = frmSqlQuery->GridSqlResult->columnByName(QStringLiteral("LAST_NAME"));
        QVERIFY(col >= 0);
        QStringList names;
        for (int r = 0; r < 3; ++r)
            names << m->index(r, col).data().toString();
        // The statement has no ORDER BY, so the rows may come in any order and are sorted before
        // the comparison.
        names.sort();
        QCOMPARE(names, (QStringList{"Moreau", "Novak", "Sato"}));
        // Asked again because fetching the rows could also have raised a message.
        QVERIFY2(dialogs.size() == 1, qPrintable(dialogs.join(u'\n')));
    }

    void clearedBeforeAConnect()
    {
        place(QStringLiteral("DEPARTMENTS"));
        QCOMPARE(diagram()->TablesCount(), 1);
        // Clears through the shell's service and not through the dialog's button, and has to empty
        // both the diagram and the grid.
        ShellServices().ClearQueryBuilder();
        QCOMPARE(diagram()->TablesCount(), 0);
        QCOMPARE(dlg()->RowCount(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included
// afterwards because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestQueryBuilder)
#include "tst_querybuilder.moc"
