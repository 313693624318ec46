// The one session of the running program through what ends or renews it: a lost connection
// while the SQL page is open, File > Disconnect and File > Connect with an open transaction or
// with a page that keeps its unsaved text, the refresh of an unchanged schema, and the size of
// a child window opened in the "Normal" window state.
#include "support/ProgramFixture.h"

#include "editor/Editor.h"
#include "editor/PageSql.h"
#include "platform/oda/OraFields.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/syntax/SyntaxMemo.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/base/ShellServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// answer() compares this with the whole text of a message box, so it must match the program's
// wording to the letter. With any difference, commitAnswer would not be used.
const QString kCommitQuestion = QStringLiteral("Do you want to commit the active transaction before closing?");
const QString kReconnectQuestion = QStringLiteral("DB connection has been lost, reconnect?");

// Gathers the text of nested labels too, because findChildren searches the whole tree. A message
// box can give its text twice, which does no harm as the tests only look for substrings.
QString texts(QWidget *w)
{
    QStringList l;
    if (auto *box = qobject_cast<QMessageBox *>(w))
        l << box->text();
    for (QLabel *label : w->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            l << label->text();
    return l.join(u' ');
}

// A radio button takes clicks on its circle and text only, not on the rest of its row.
QPoint onIndicator(const QWidget *radio)
{
    // The height serves for both coordinates: a button 20 pixels high is clicked at (10, 10), near
    // its left edge. This assumes a left-to-right layout.
    return QPoint(radio->height() / 2, radio->height() / 2);
}

} // namespace

// Each test drives the real main window while a timer plays the user for modal dialogs. A
// triggered command may block inside a dialog's own event loop. The timer still ticks there,
// answer() records the dialog in "shown" and clicks it away, and the command goes on. Tests set
// commitAnswer and saveAnswer before the command and examine "shown" afterwards, clearing it first
// where earlier dialogs must not count.
class TestSession : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ProgramFixture> program;
    QTimer answerer;
    QStringList shown; // every modal dialog answered: class and texts
    // Kept between timer ticks, since each tick is a separate call of answer().
    int transEndeTries = 0;
    QMessageBox::StandardButton commitAnswer = QMessageBox::Cancel;
    QMessageBox::StandardButton saveAnswer = QMessageBox::No;

    TfrmMain *main() const { return program->MainWindow(); }

    // Answers the modal dialog that is open as the user would, with a click on its button.
    void answer()
    {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        // Recorded before any click, because the click may close and destroy the dialog. The class
        // name in front lets a test look for a dialog by its type, such as "TdlgConnect".
        shown << QString::fromLatin1(m->metaObject()->className()) + QStringLiteral(": ") + texts(m);
        if (auto *box = qobject_cast<QMessageBox *>(m)) {
            // The two questions under test come first, as they may offer Yes as well. Other boxes
            // get Yes if they have it, which accepts the reconnect question, and otherwise OK.
            QMessageBox::StandardButton b = QMessageBox::Ok;
            if (box->text() == kCommitQuestion)
                b = commitAnswer;
            else if (box->text().startsWith(QLatin1String("Save changes")))
                b = saveAnswer;
            else if (box->button(QMessageBox::Yes))
                b = QMessageBox::Yes;
            // button() returns null when the box lacks the chosen button; the first button it has
            // is then taken.
            QAbstractButton *button = box->button(b);
            if (!button)
                button = box->buttons().value(0);
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        if (m->inherits("TdlgTransEnde")) {
            bool kept = false;
            for (QRadioButton *r : m->findChildren<QRadioButton *>())
                if (r->text() == QLatin1String("Keep transaction active")) {
                    QTest::mouseClick(r, Qt::LeftButton, {}, onIndicator(r));
                    // Reads back whether the click took effect, since a click outside the
                    // sensitive area is ignored silently.
                    kept = r->isChecked();
                }
            // Up to 19 failed ticks, about 380 ms at 20 ms each, leave the dialog open for another
            // try; the 20th goes on to OK regardless. The entry just added is removed so that
            // retries don't list the same dialog repeatedly.
            if (!kept && ++transEndeTries < 20) { // not laid out yet: the next tick tries again
                shown.removeLast();
                return;
            }
            transEndeTries = 0;
            for (QPushButton *p : m->findChildren<QPushButton *>())
                if (p->text() == QLatin1String("OK") || p->text() == QLatin1String("&OK")) {
                    QTest::mouseClick(p, Qt::LeftButton);
                    return;
                }
        }
        // Any other dialog is cancelled. A connect dialog therefore ends without a logon, which is
        // why the Connect rows that end the session expect to be disconnected.
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
    }

    bool shownContains(const QString &text) const
    {
        for (const QString &s : shown)
            if (s.contains(text))
                return true;
        return false;
    }

    TfrmSql *openPageFromNavigationBar()
    {
        for (QListWidget *list : main()->dxNavBarMain->findChildren<QListWidget *>()) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text() != QLatin1String("SQL"))
                    continue;
                // The click needs a point inside the viewport; the rectangle of an item scrolled
                // out of view would lie outside it.
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                // Read only after the click, which is delivered before mouseClick returns. Callers
                // must check for null and then wait until the page is visible.
                return frmSql;
            }
        }
        return nullptr;
    }

    // Replaces the whole text through key events, so the editor handles it as typing and the page
    // counts as having unsaved text.
    void type(TfraEditor *e, const QString &text)
    {
        e->SyntaxMemo->setFocus();
        e->SyntaxMemo->selectAll();
        QTest::keyClick(e->SyntaxMemo, Qt::Key_Delete);
        QTest::keyClicks(e->SyntaxMemo, text);
    }

    // What another session of the same user sees of the department's location.
    QString committedLocation()
    {
        // A separate session sees only committed data. While the program's own update is still
        // open, this returns "Toronto" and not "Kept".
        oda::TOraSession other;
        other.SetDriverKind(QStringLiteral("embedded"));
        other.SetServer(QStringLiteral("DEMO"));
        other.SetUsername(QStringLiteral("DEMO"));
        other.SetPassword(QStringLiteral("demo"));
        other.Connect();
        oda::TOraQuery q;
        q.SetSession(&other);
        q.SetSQLText(QStringLiteral("SELECT LOCATION FROM DEMO.DEPARTMENTS WHERE DEPT_ID = 20"));
        q.Open();
        const QString r = q.Fields(0)->AsString();
        q.Close();
        other.Disconnect();
        return r;
    }

    // The program waits for the user: its idle work runs.
    static void waitForUser()
    {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool inTransaction() const
    {
        oda::TOraSession *s = main()->CurrentOraSession()->DataAccessSession();
        // A missing or disconnected session counts as having no transaction, and the order of the
        // tests keeps InTransaction() from being asked of one.
        return s && s->Connected() && s->InTransaction();
    }

private Q_SLOTS:
    void init()
    {
        program = std::make_unique<vorntest::ProgramFixture>();
        QVERIFY(program->Start());
        shown.clear();
        commitAnswer = QMessageBox::Cancel;
        saveAnswer = QMessageBox::No;
        answerer.setInterval(20);
        // The timer and this object outlive each test, and init() runs before every data row.
        // Without the unique connection, the second run would call answer() twice per tick.
        connect(&answerer, &QTimer::timeout, this, &TestSession::answer, Qt::UniqueConnection);
        answerer.start();
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }

    void cleanup()
    {
        // Both answers become No so that closing is not held up: a Cancel left over from the test
        // could keep the window open. The timer must run until the page is gone, as these
        // questions appear during the close.
        saveAnswer = QMessageBox::No;
        commitAnswer = QMessageBox::No;
        if (main())
            main()->close();
        QTRY_VERIFY(!frmSql);
        answerer.stop();
        program.reset();
    }

    // The page's own bookkeeping (module and action) opens no transaction: the statement that
    // met the lost connection runs again on the renewed one, and the page stays open.
    void lostConnectionWithTheSqlPageOpen()
    {
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        waitForUser();
        QVERIFY(!main()->TransactionStateUnknown());
        QVERIFY(!main()->actCommit->isEnabled());
        // Only dialogs brought by the statement below count from here.
        shown.clear();
        // The block raises error 3113 itself, so the program meets a lost connection without one
        // being cut. It fails on every run, hence a rerun on the renewed session reports ORA-03113
        // again.
        type(page->fraEditor, QStringLiteral("declare e exception; pragma exception_init(e,-3113); begin raise e; end;"));
        QTest::keyClick(page->fraEditor->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY2(shownContains(kReconnectQuestion), qPrintable(shown.join(u'\n')));
        QTRY_VERIFY(shownContains(QStringLiteral("ORA-03113")));
        QVERIFY2(!shownContains(QStringLiteral("transaction was lost")), qPrintable(shown.join(u'\n')));
        QVERIFY2(!shownContains(QStringLiteral("Connect to Oracle")), qPrintable(shown.join(u'\n')));
        QVERIFY(program->LoggedOn());
        QVERIFY(frmSql);
        QVERIFY2(main()->windowTitle().startsWith(QStringLiteral("DEMO@DEMO - Vorn Free 12")), qPrintable(main()->windowTitle()));
    }

    void endOpenTransaction_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("location"); // what another session sees afterwards
        QTest::addColumn<bool>("connected");
        // Two commands with three replies each give six rows, such as "Connect, No rolls back".
        for (const char *command : {"Disconnect", "Connect"}) {
            QTest::addRow("%s, Yes commits", command) << command << int(QMessageBox::Yes) << "Kept" << false;
            QTest::addRow("%s, No rolls back", command) << command << int(QMessageBox::No) << "Toronto" << false;
            // Another session sees "Toronto" here as after No, but for a different reason: the
            // change is still pending, not undone.
            QTest::addRow("%s, Cancel keeps the session", command)
                << command << int(QMessageBox::Cancel) << "Toronto" << true;
        }
    }

    // An open transaction is never dropped with the session without a word.
    void endOpenTransaction()
    {
        QFETCH(QString, command);
        QFETCH(int, reply);
        QFETCH(QString, location);
        QFETCH(bool, connected);
        const QString before = committedLocation();
        // Each row relies on fresh demo data: the Yes row commits "Kept", yet the next one starts
        // from "Toronto" again.
        QCOMPARE(before, QStringLiteral("Toronto"));
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        type(page->fraEditor, QStringLiteral("UPDATE DEMO.DEPARTMENTS SET LOCATION = 'Kept' WHERE DEPT_ID = 20"));
        QTest::keyClick(page->fraEditor->SyntaxMemo, Qt::Key_E, Qt::ControlModifier);
        // answer() chooses "Keep transaction active" in this dialog, which leaves the update open
        // for the command under test.
        QTRY_VERIFY(shownContains(QStringLiteral("TdlgTransEnde")));
        QTRY_VERIFY(main()->actCommit->isEnabled());
        waitForUser();
        shown.clear();
        commitAnswer = QMessageBox::StandardButton(reply);
        (command == QLatin1String("Connect") ? main()->mnuConnect : main()->mnuDisconnect)->trigger();
        QTRY_VERIFY2(shownContains(kCommitQuestion), qPrintable(shown.join(u'\n')));
        // The connect dialog follows only when the old session was given up; after Cancel the
        // command stops before it.
        if (command == QLatin1String("Connect") && !connected)
            QTRY_VERIFY2(shownContains(QStringLiteral("TdlgConnect")), qPrintable(shown.join(u'\n')));
        QCOMPARE(program->LoggedOn(), connected);
        QCOMPARE(committedLocation(), location);
        if (connected) {
            QVERIFY(inTransaction());
            QVERIFY(frmSql);
            QCOMPARE(main()->cmbSchema->currentText(), QStringLiteral("DEMO"));
            // Ends the transaction that Cancel left open, before cleanup() closes the window.
            main()->actRollback->trigger();
        }
    }

    // A page that keeps its unsaved text keeps the session, its schema list and completion.
    void connectRefusedByThePageKeepsTheSession()
    {
        int cleared = 0;
        auto &hook = ShellServices().ClearCompletionCache;
        auto original = hook;
        // Counts the calls and still passes them on, so the program behaves as it would without
        // the test.
        hook = [&cleared, original] {
            ++cleared;
            original();
        };
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        type(page->fraEditor, QStringLiteral("select * from departments"));
        saveAnswer = QMessageBox::Cancel;
        shown.clear();
        main()->mnuConnect->trigger();
        QTRY_VERIFY2(shownContains(QStringLiteral("Save changes")), qPrintable(shown.join(u'\n')));
        // Lets queued events run first, so that a late dialog or disconnect would still be caught
        // by the checks below.
        QCoreApplication::processEvents();
        QVERIFY(program->LoggedOn());
        QVERIFY(frmSql);
        QCOMPARE(main()->cmbSchema->currentText(), QStringLiteral("DEMO"));
        QCOMPARE(cleared, 0);
        QVERIFY(!shownContains(QStringLiteral("TdlgConnect")));
        hook = original;
    }

    // F5 with the schema the box already shows changes nothing on the server or in the file.
    void refreshOfAnUnchangedSchema()
    {
        QStringList set;
        auto &hook = ShellServices().SetCurrentSchema;
        auto original = hook;
        hook = [&set, original](const QString &schema) {
            set << schema;
            original(schema);
        };
        QCOMPARE(main()->cmbSchema->currentText(), QStringLiteral("DEMO"));
        QTest::keyClick(main(), Qt::Key_F5);
        // An empty list means the hook was not called at all, not even with the same name.
        QCOMPARE(set, QStringList());
        QCOMPARE(main()->cmbSchema->currentText(), QStringLiteral("DEMO"));
        hook = original;
    }

    // "Normal" opens the page at the area's size, not as a bare title bar.
    void normalWindowStateOpensAUsefulSize()
    {
        // answer() would cancel the settings dialog before the option is chosen, so a timer of
        // this test takes over until it closes.
        answerer.stop();
        bool chosen = false;
        QTimer settings;
        settings.setInterval(20);
        connect(&settings, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TdlgSettings *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            // The option sits on one of the pages: look through them as the user would.
            QTabBar *bar = d->PageControl->tabBar();
            for (int i = 0; i < d->PageControl->count() && !chosen; ++i) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                // Buttons on hidden pages are found too; the visibility test limits the click to
                // the page just opened.
                for (QRadioButton *r : d->findChildren<QRadioButton *>())
                    if (r->text() == QLatin1String("Normal") && r->isVisible()) {
                        QTest::mouseClick(r, Qt::LeftButton, {}, onIndicator(r));
                        chosen = r->isChecked();
                    }
            }
            // OK is clicked even when the option was not found. Otherwise the trigger below would
            // stay blocked in the dialog; the check of "chosen" then reports the failure.
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        settings.start();
        main()->mnuSettings->trigger();
        settings.stop();
        answerer.start();
        QVERIFY(chosen);
        TfrmSql *page = openPageFromNavigationBar();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        auto *sub = qobject_cast<QMdiSubWindow *>(page->parentWidget());
        QVERIFY(sub);
        QVERIFY(!sub->isMaximized());
        const QSize area = main()->mdiArea->viewport()->size();
        // Half the area in each direction is enough: in an area of 1000x600 the window must
        // measure at least 500x300.
        QVERIFY2(sub->width() >= area.width() / 2 && sub->height() >= area.height() / 2,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(sub->width()).arg(sub->height())
                                .arg(area.width()).arg(area.height())));
        QVERIFY(page->fraEditor->SyntaxMemo->isVisible());
        // An editor squeezed to a few pixels would still count as visible, so its height is
        // checked as well.
        QVERIFY(page->fraEditor->SyntaxMemo->height() > 50);
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
