// The "Running Query ..." window shown while a query runs on the data-access worker: the
// elapsed time and the button that breaks the run. Each host keeps its own instance.
#pragma once
#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QPushButton;
class QEventLoop;

class TdlgBreakExec : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgBreakExec(QWidget *parent = nullptr);
    ~TdlgBreakExec() override;

    // Runs a modal loop until the run ends (CloseDialog: mrOk) or the user breaks it (mrCancel).
    // The window stays unseen for the first two seconds. AIsRunning, when given, is asked on
    // entry and at every tick, so that an end reported before the call never leaves the loop
    // waiting; without it an end reported while no loop ran is remembered for the next call.
    int ShowDialog(std::function<bool()> AIsRunning = {});
    // The run has ended: closes the loop with mrOk.
    void CloseDialog();
    // True while the loop of ShowDialog runs.
    bool Running() const { return FLoop != nullptr; }
    // True once the window has become visible during the current run.
    bool Revealed() const { return FRevealed; }

    // "hh:nn:ss" of an elapsed time; the hours go on past a day.
    static QString ElapsedTimeText(qint64 AMilliseconds);

    QLabel *lblElapsedTime = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer Timer;

protected:
    void TimerTimer();
    void btnCancelClick();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void Finish(int AResult);
    void Reveal();

    QDateTime FStartTime;
    QEventLoop *FLoop = nullptr;
    std::function<bool()> FIsRunning;
    int FResult = 0;
    bool FEndedEarly = false;
    bool FRevealed = false;
};
