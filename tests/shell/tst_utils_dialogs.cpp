// The silenceable dialogs, the confirmation, the Oracle error dialog and the toolbar toggle
// states, answered through the dialog responder and stored in a scratch settings store.
#include "shell/Utils.h"
#include "shell/UtilsRegistry.h"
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

} // namespace

class TestUtilsDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<vorntest::ScratchDir>();
        QSettings::setPath(os::SettingsStore::Format(), QSettings::UserScope, m_dir->path());
    }
    void cleanup() { SetDialogResponder({}); }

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
