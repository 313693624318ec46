// The silenceable dialogs, the confirmation, the Oracle error dialog and the toolbar toggle
// states, answered through the dialog responder and stored in a scratch settings store.
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "platform/os/SettingsStore.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Seen
{
    int calls = 0;
    QString caption;
    QString text;
    QStringList buttons;
    bool hasCheckBox = false;
    QString checkText;
};

// Answers with a result, optionally ticking the check box first.
TDialogResponder answer(Seen &seen, int result, bool tick = false)
{
    return [&seen, result, tick](QDialog &d) {
        ++seen.calls;
        seen.caption = d.windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(&d)) {
            seen.text = box->text();
            seen.buttons.clear();
            for (QAbstractButton *b : box->buttons())
                seen.buttons << QString::number(int(box->standardButton(b)), 16);
            seen.hasCheckBox = box->checkBox() != nullptr;
            if (box->checkBox()) {
                seen.checkText = box->checkBox()->text();
                box->checkBox()->setChecked(tick);
            }
        }
        return result;
    };
}

bool ValueExistsInReg(const QString &form, const QString &section, const QString &name)
{
    QStringList names;
    GetParNamesFromReg(form, section, names);
    return names.contains(name, Qt::CaseInsensitive);
}

// What a task dialog showed, and how it was answered.
struct TaskSeen
{
    int calls = 0;
    QString caption, title, text, checkText;
    bool hasIcon = false;
    QList<int> buttons; // results of the offered buttons
};

// Answers a task dialog by clicking the button of APress (or Escape when it offers none, or for
// 0); a negative APress answers that the dialog could not be shown.
TDialogResponder taskAnswer(TaskSeen &seen, int press, bool tick = false)
{
    return [&seen, press, tick](QDialog &d) {
        ++seen.calls;
        auto *t = qobject_cast<TTaskDialog *>(&d);
        if (!t)
            return -100; // not the task form: fail the comparisons loudly
        seen.caption = t->windowTitle();
        seen.title = t->lblTitle->text();
        seen.text = t->lblText->text();
        seen.hasIcon = t->imgIcon != nullptr;
        seen.checkText = t->chkVerification ? t->chkVerification->text() : QString();
        seen.buttons.clear();
        for (int r : {int(mrOk), int(mrYes), int(mrNo), int(mrCancel)})
            if (t->Button(r))
                seen.buttons << r;
        if (t->chkVerification)
            t->chkVerification->setChecked(tick);
        if (press < 0)
            return press;
        if (QPushButton *b = press ? t->Button(press) : nullptr)
            b->click();
        else
            t->reject();
        return t->result();
    };
}

} // namespace

class TestUtilsDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<vorntest::ScratchDir>();
        os::SettingsStore::SetUserPath(m_dir->path());
    }
    void cleanup()
    {
        SetDialogResponder({});
        ResetDialogForm();
    }

    void defaultFormIsMessageDialog()
    {
        // No themed task dialogs on this platform.
        QCOMPARE(DialogForm(), TDialogForm::MessageDialog);
        SetDialogForm(TDialogForm::TaskDialog);
        QCOMPARE(DialogForm(), TDialogForm::TaskDialog);
        ResetDialogForm();
        QCOMPARE(DialogForm(), TDialogForm::MessageDialog);
    }

    void taskWarningOnce_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("press"); // 0: Escape; -1: cannot be shown
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stored"); // -1: nothing stored, else 0/1
        QTest::newRow("ok") << false << int(mrOk) << false << int(mrOk) << 0;
        QTest::newRow("ok ticked") << false << int(mrOk) << true << int(mrOk) << 1;
        QTest::newRow("ok with cancel offered") << true << int(mrOk) << false << int(mrOk) << 0;
        QTest::newRow("cancel") << true << int(mrCancel) << false << int(mrCancel) << 0;
        QTest::newRow("cancel ticked") << true << int(mrCancel) << true << int(mrCancel) << 1;
        QTest::newRow("escape with cancel") << true << 0 << true << int(mrCancel) << 1;
        QTest::newRow("escape without cancel is ok") << false << 0 << false << int(mrOk) << 0;
        QTest::newRow("cannot be shown") << true << -1 << true << int(mrCancel) << -1;
    }

    void taskWarningOnce()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, press);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QFETCH(int, stored);
        SetDialogForm(TDialogForm::TaskDialog);
        TaskSeen seen;
        SetDialogResponder(taskAnswer(seen, press, tick));
        QCOMPARE(ShowWarningOnce("Rows are kept in memory.", withCancel, "HideInMemoryWarning"), result);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.caption, QString("Warning"));
        QCOMPARE(seen.title, QString("Warning"));
        QCOMPARE(seen.text, QString("Rows are kept in memory."));
        QVERIFY(seen.hasIcon);
        QCOMPARE(seen.checkText, QString("Do not show this message again."));
        QCOMPARE(seen.buttons, withCancel ? (QList<int>{mrOk, mrCancel}) : (QList<int>{mrOk}));
        if (stored < 0) {
            QVERIFY(!ValueExistsInReg("frmMain", "MsgDialogs", "HideInMemoryWarning"));
        } else {
            QCOMPARE(ReadBoolParFromReg("frmMain", "MsgDialogs", "HideInMemoryWarning", stored == 0), stored == 1);
            TaskSeen again;
            SetDialogResponder(taskAnswer(again, mrOk));
            QCOMPARE(ShowWarningOnce("x", withCancel, "HideInMemoryWarning"), stored == 1 ? int(mrNone) : int(mrOk));
            QCOMPARE(again.calls, stored == 1 ? 0 : 1);
        }
    }

    void taskChoiceOnce_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("press"); // 0: Escape; -1: cannot be shown
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result"); // -2: the silent abort
        QTest::addColumn<int>("stored"); // stored "ShowChoiceDialog": -1 nothing, else 0/1
        QTest::newRow("yes") << false << int(mrYes) << false << int(mrYes) << 1;
        QTest::newRow("yes ticked") << false << int(mrYes) << true << int(mrYes) << 0;
        QTest::newRow("no") << true << int(mrNo) << false << int(mrNo) << 1;
        QTest::newRow("no ticked") << true << int(mrNo) << true << int(mrNo) << 0;
        QTest::newRow("cancel aborts") << true << int(mrCancel) << false << -2 << -1;
        QTest::newRow("cancel ticked aborts, stores nothing") << true << int(mrCancel) << true << -2 << -1;
        QTest::newRow("escape with cancel aborts") << true << 0 << true << -2 << -1;
        QTest::newRow("escape without cancel is no") << false << 0 << true << int(mrNo) << 0;
        QTest::newRow("cannot be shown") << true << -1 << true << int(mrCancel) << -1;
    }

    void taskChoiceOnce()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, press);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QFETCH(int, stored);
        SetDialogForm(TDialogForm::TaskDialog);
        TaskSeen seen;
        SetDialogResponder(taskAnswer(seen, press, tick));
        const QString key = "SwitchToUnicodeQuestion";
        if (result == -2)
            QVERIFY_THROWS_EXCEPTION(EAbort, ShowChoiceOnce("Switch to Unicode?", withCancel, key));
        else
            QCOMPARE(ShowChoiceOnce("Switch to Unicode?", withCancel, key), result);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.caption, QString("Confirmation"));
        QCOMPARE(seen.title, QString("Confirmation"));
        QCOMPARE(seen.text, QString("Switch to Unicode?"));
        QVERIFY(seen.hasIcon);
        QCOMPARE(seen.checkText, QString("Do not show this message again."));
        QCOMPARE(seen.buttons, withCancel ? (QList<int>{mrYes, mrNo, mrCancel}) : (QList<int>{mrYes, mrNo}));
        if (stored < 0)
            QVERIFY(!ValueExistsInReg("Shared", key, "ShowChoiceDialog"));
        else
            QCOMPARE(ReadBoolParFromReg("Shared", key, "ShowChoiceDialog", stored == 0), stored == 1);
    }

    void taskSilencedShowsNothing()
    {
        SetDialogForm(TDialogForm::TaskDialog);
        WriteBoolParToReg("frmMain", "MsgDialogs", "HideVornUserWarning", true);
        WriteBoolParToReg("Shared", "SwitchToUnicodeQuestion", "ShowChoiceDialog", false);
        TaskSeen seen;
        SetDialogResponder(taskAnswer(seen, mrCancel));
        QCOMPARE(ShowWarningOnce("x", true, "HideVornUserWarning"), int(mrNone));
        QCOMPARE(ShowChoiceOnce("q", true, "SwitchToUnicodeQuestion"), int(mrNone));
        QCOMPARE(seen.calls, 0);
    }

    void taskConfirmOrAbort_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("aborts");
        QTest::newRow("ok") << int(mrOk) << false;
        QTest::newRow("cancel") << int(mrCancel) << true;
        QTest::newRow("escape") << 0 << true;
        QTest::newRow("cannot be shown") << -1 << false;
    }

    void taskConfirmOrAbort()
    {
        QFETCH(int, press);
        QFETCH(bool, aborts);
        SetDialogForm(TDialogForm::TaskDialog);
        TaskSeen seen;
        SetDialogResponder(taskAnswer(seen, press));
        if (aborts)
            QVERIFY_THROWS_EXCEPTION(EAbort, ConfirmOrAbort("Discard editor changes ?"));
        else
            ConfirmOrAbort("Discard editor changes ?");
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.caption, QString("Confirmation"));
        QCOMPARE(seen.title, QString("Please confirm"));
        QCOMPARE(seen.text, QString("Discard editor changes ?"));
        QCOMPARE(seen.checkText, QString());
        QCOMPARE(seen.buttons, (QList<int>{mrOk, mrCancel}));
    }

    void taskDialogEscapeKey_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(mbOK) << int(mrOk);
        QTest::newRow("ok cancel") << int(mbOK | mbCancel) << int(mrCancel);
        QTest::newRow("yes no") << int(mbYes | mbNo) << int(mrNo);
        QTest::newRow("yes no cancel") << int(mbYes | mbNo | mbCancel) << int(mrCancel);
    }

    void taskDialogEscapeKey()
    {
        QFETCH(int, buttons);
        QFETCH(int, result);
        TTaskDialog dlg(nullptr, "c", "t", "x", TTaskDialogIcon::None, TMsgDlgButtons::fromInt(buttons));
        QVERIFY(!dlg.imgIcon);
        QVERIFY(!dlg.chkVerification);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), result);
        QVERIFY(!dlg.isVisible());
    }

    void warningOnce_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("nextResult"); // what the next call returns (0: not shown)
        QTest::newRow("ok") << false << int(mrOk) << false << int(mrOk) << int(mrOk);
        QTest::newRow("ok ticked") << false << int(mrOk) << true << int(mrOk) << int(mrNone);
        QTest::newRow("cancel") << true << int(mrCancel) << false << int(mrCancel) << int(mrOk);
        QTest::newRow("cancel ticked") << true << int(mrCancel) << true << int(mrCancel) << int(mrNone);
        QTest::newRow("escape without cancel is ok") << false << int(mrCancel) << false << int(mrOk) << int(mrOk);
    }

    void warningOnce()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, press);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QFETCH(int, nextResult);
        Seen seen;
        SetDialogResponder(answer(seen, press, tick));
        QCOMPARE(ShowWarningOnce("Rows are kept in memory.", withCancel, "HideInMemoryWarning"), result);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.caption, QString("Warning"));
        QCOMPARE(seen.text, QString("Rows are kept in memory."));
        QCOMPARE(seen.checkText, QString("Do not show this message again."));
        QCOMPARE(seen.buttons.size(), withCancel ? 2 : 1);
        QCOMPARE(ReadBoolParFromReg("frmMain", "MsgDialogs", "HideInMemoryWarning", !tick), tick);

        Seen again;
        SetDialogResponder(answer(again, mrOk));
        QCOMPARE(ShowWarningOnce("Rows are kept in memory.", withCancel, "HideInMemoryWarning"), nextResult);
        QCOMPARE(again.calls, nextResult == mrNone ? 0 : 1);
    }

    void warningSilencedShowsNothing()
    {
        WriteBoolParToReg("frmMain", "MsgDialogs", "HideVornUserWarning", true);
        Seen seen;
        SetDialogResponder(answer(seen, mrOk));
        QCOMPARE(ShowWarningOnce("x", true, "HideVornUserWarning"), int(mrNone));
        QCOMPARE(seen.calls, 0);
    }

    void choiceOnce_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << false << int(mrYes) << false << int(mrYes);
        QTest::newRow("no ticked") << false << int(mrNo) << true << int(mrNo);
        QTest::newRow("cancel") << true << int(mrCancel) << false << int(mrCancel);
        QTest::newRow("escape without cancel is no") << false << int(mrCancel) << false << int(mrNo);
    }

    void choiceOnce()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, press);
        QFETCH(bool, tick);
        QFETCH(int, result);
        Seen seen;
        SetDialogResponder(answer(seen, press, tick));
        QCOMPARE(ShowChoiceOnce("Switch to Unicode?", withCancel, "SwitchToUnicodeQuestion"), result);
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.caption, QString("Confirmation"));
        QVERIFY(seen.hasCheckBox);
        QCOMPARE(seen.buttons.size(), withCancel ? 3 : 2);
        // Ticked means: do not ask again.
        QCOMPARE(ReadBoolParFromReg("Shared", "SwitchToUnicodeQuestion", "ShowChoiceDialog", tick), !tick);
    }

    void choiceNotAsked()
    {
        WriteBoolParToReg("Shared", "SwitchToUnicodeQuestion", "ShowChoiceDialog", false);
        Seen seen;
        SetDialogResponder(answer(seen, mrYes));
        QCOMPARE(ShowChoiceOnce("q", false, "SwitchToUnicodeQuestion"), int(mrNone));
        QCOMPARE(seen.calls, 0);
    }

    void confirmOrAbort_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("aborts");
        QTest::newRow("ok") << int(mrOk) << false;
        QTest::newRow("cancel") << int(mrCancel) << true;
        QTest::newRow("closed") << int(mrNone) << true;
    }

    void confirmOrAbort()
    {
        QFETCH(int, press);
        QFETCH(bool, aborts);
        Seen seen;
        SetDialogResponder(answer(seen, press));
        bool aborted = false;
        try {
            ConfirmOrAbort("Delete the folder?");
        } catch (const EAbort &) {
            aborted = true;
        }
        QCOMPARE(aborted, aborts);
        QCOMPARE(seen.caption, QString("Confirmation"));
        QCOMPARE(seen.text, QString("Delete the folder?"));
        QVERIFY(!seen.hasCheckBox);
    }

    void oraErrorDialog_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("error") << int(TMsgDlgType::mtError) << "Error";
        QTest::newRow("warning") << int(TMsgDlgType::mtWarning) << "Warning";
        QTest::newRow("confirmation") << int(TMsgDlgType::mtConfirmation) << "Confirmation";
        QTest::newRow("information") << int(TMsgDlgType::mtInformation) << "Message dialog";
        QTest::newRow("custom") << int(TMsgDlgType::mtCustom) << "Message dialog";
    }

    void oraErrorDialog()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QString lookedUp;
        QString seenCaption, seenMessage;
        bool copyEnabled = true;
        QStringList buttonTexts, tips;
        int width = 0;
        SetDialogResponder([&](QDialog &d) {
            seenCaption = d.windowTitle();
            seenMessage = d.findChild<QLabel *>("Message")->text();
            auto *lookup = d.findChild<QPushButton *>("btnLookup");
            auto *copy = d.findChild<QPushButton *>("btnCopy");
            copyEnabled = copy->isEnabled();
            tips << lookup->text() << lookup->toolTip() << copy->text() << copy->toolTip();
            for (auto *b : d.findChildren<QPushButton *>())
                buttonTexts << b->text();
            d.adjustSize();
            width = d.width();
            lookup->click();
            // Clicking a button of the set closes with its result.
            for (auto *b : d.findChildren<QPushButton *>())
                if (b->text() == "&All")
                    b->click();
            return d.result();
        });
        const int r = ShowOraErrorDialog("ORA-00942: table or view does not exist", TMsgDlgType(type),
                                         mbYes | mbNo | mbAll, "ORA-00942", [&](QDialog &d) {
                                             lookedUp = d.findChild<QLabel *>("LabelErrNo")->text();
                                         });
        QCOMPARE(r, int(mrAll));
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenMessage, QString("ORA-00942: table or view does not exist"));
        QCOMPARE(lookedUp, QString("ORA-00942"));
        QVERIFY(!copyEnabled);
        QCOMPARE(tips, (QStringList{"Lookup Oracle Documentation ...",
                                    "Show Oracle Error Documentation from docs.oracle.com", "Copy Message",
                                    "Copy Error Message to Clipboard"}));
        QVERIFY(width >= 400);
        QCOMPARE(buttonTexts.size(), 5);
    }

    void oraErrorDialogEscape_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(mbOK) << int(mrOk);
        QTest::newRow("ok cancel") << int(mbOK | mbCancel) << int(mrCancel);
        QTest::newRow("yes no all") << int(mbYes | mbNo | mbAll) << int(mrNo);
        QTest::newRow("none given") << 0 << int(mrOk);
    }

    void oraErrorDialogEscape()
    {
        QFETCH(int, buttons);
        QFETCH(int, result);
        SetDialogResponder([](QDialog &) { return int(QDialog::Rejected); });
        QCOMPARE(ShowOraErrorDialog("m", TMsgDlgType::mtError, TMsgDlgButtons(buttons), "ORA-00001", {}), result);
    }

    void downState()
    {
        QMainWindow win;
        win.setObjectName("frmMain");
        auto *act = new QAction("Navigation", &win);
        act->setObjectName("actNavBar");
        act->setCheckable(true);
        act->setChecked(true);
        SaveDownState(act);
        QCOMPARE(ReadBoolParFromReg("frmMain", "Menus", "actNavBar", false), true);

        act->setChecked(false);
        QSignalSpy triggered(act, &QAction::triggered);
        RestoreDownState(act, false);
        QVERIFY(act->isChecked());
        QCOMPARE(triggered.count(), 0);
        RestoreDownState(act, true);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().first().toBool(), true);
    }

    void downStateWithoutStoredValueKeepsState()
    {
        QObject module;
        module.setObjectName("dmGlobal");
        auto *act = new QAction(&module);
        act->setObjectName("actX");
        act->setCheckable(true);
        act->setChecked(true);
        RestoreDownState(act, false);
        QVERIFY(act->isChecked());
        QAction orphan;
        orphan.setObjectName("actOrphan");
        SaveDownState(&orphan);
        QVERIFY(!os::SettingsStore().KeyExists({"Forms"}));
    }

    void minimumPanelSizes()
    {
        QWidget form;
        auto *panel = new QFrame(&form);
        auto *child = new QLabel("x", panel);
        child->setGeometry(20, 30, 100, 40);
        auto *laidOut = new QFrame(&form);
        auto *layout = new QVBoxLayout(laidOut);
        layout->addWidget(new QLabel("y"));
        const QSize laidOutMin = laidOut->minimumSize();
        SetMinimumPanelSizes(&form);
        QCOMPARE(panel->minimumSize(), QSize(20 + 100 + 10, 30 + 40 + 10));
        QCOMPARE(laidOut->minimumSize(), laidOutMin);
        // A container already large enough keeps its minimum.
        panel->setMinimumSize(500, 500);
        SetMinimumPanelSizes(&form);
        QCOMPARE(panel->minimumSize(), QSize(500, 500));
    }
};

QTEST_MAIN(TestUtilsDialogs)
#include "tst_utils_dialogs.moc"
