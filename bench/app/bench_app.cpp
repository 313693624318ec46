// Start-up against a minimal Qt program, both in this process on the offscreen platform: the
// program routine from its application object and creation order to the shown, logged-on main
// window, against an application object with one QMainWindow and a menu shown the same way.
// Each start makes and frees its own application object, as a process does. Each side runs a
// few times after one untimed run (which makes the program's files and the demo database, as a
// first start does), the two sides taking turns; the figure is the ratio of the medians. Both
// clocks stop the same way: the window is exposed and one more turn of the event loop has
// painted it. Beside the figure it prints the program's time until the routine returns with the
// main window shown, so that the creation order and the logon can be told apart.
#include "app/Program.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/AnyMain.h"
#include "shell/Main.h"
#include "support/BenchReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("DEMO@DEMO - Vorn Free 12");

// Runs the event loop until done() holds; false after 60 s.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// True once the window is on the (offscreen) screen; its first paint is then one turn away.
bool exposed(const QWidget *w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// CPU seconds of this thread, shown beside the clock: on a loaded machine it says how much of a
// start was waiting for a core.
double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double g_cpu = 0;
// Seconds from the program routine's start until it returns with the main window shown, before
// the logon that the shown window asks for: what the creation order costs on its own.
double g_shown = 0;

// Seconds from the program routine's start to the logged-on main window with its caption;
// negative when it did not get there.
double startProgram(int &argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpu();
    double secs = -1;
    {
        TVornApplication app(argc, argv);
        auto program = std::make_unique<TProgram>(QStringList{QStringLiteral("demo/demo@DEMO")});
        program->Start();
        g_shown = double(t.nsecsElapsed()) / 1e9;
        const bool ok = spinUntil([&] {
            TfrmMain *w = program->MainWindow();
            return exposed(w) && w->CurrentOraSession() && w->CurrentOraSession()->Connected() &&
                   w->windowTitle() == kCaption;
        });
        if (ok) {
            QCoreApplication::processEvents(); // the paint of the logged-on window
            secs = double(t.nsecsElapsed()) / 1e9;
            g_cpu = threadCpu() - cpu0;
        }
        program->MainWindow()->close();
        QCoreApplication::processEvents();
        program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return secs;
}

double startMinimal(int &argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpu();
    double secs = -1;
    {
        QApplication app(argc, argv);
        QMainWindow w;
        w.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        w.setWindowTitle(QStringLiteral("Minimal"));
        w.show();
        if (spinUntil([&] { return exposed(&w); })) {
            QCoreApplication::processEvents(); // its first paint
            secs = double(t.nsecsElapsed()) / 1e9;
            g_cpu = threadCpu() - cpu0;
        }
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return secs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own, as a user's: the first run below is the first start.
    QTemporaryDir home;
    const char *const vars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    const QString dirs[] = {home.path(), home.path() + QStringLiteral("/.config"),
                            home.path() + QStringLiteral("/.local/share"),
                            home.path() + QStringLiteral("/.cache")};
    for (size_t i = 0; i < std::size(vars); ++i) {
        QDir().mkpath(dirs[i]);
        qputenv(vars[i], dirs[i].toLocal8Bit());
    }
    oda::embedded::SetDatabaseFolder(home.path() + QStringLiteral("/.local/share/Brinvale12/Databases"));

    if (startProgram(argc, argv) < 0 || startMinimal(argc, argv) < 0) {
        std::fprintf(stderr, "bench: app.startup_vs_minimal_qt: the logged-on main window did not show\n");
        return 1;
    }
    constexpr int kRuns = 9;
    std::vector<double> program, minimal, programCpu, minimalCpu, programShown;
    for (int i = 0; i < kRuns; ++i) {
        minimal.push_back(startMinimal(argc, argv));
        minimalCpu.push_back(g_cpu);
        program.push_back(startProgram(argc, argv));
        programCpu.push_back(g_cpu);
        programShown.push_back(g_shown);
        if (program.back() < 0 || minimal.back() < 0) {
            std::fprintf(stderr, "bench: app.startup_vs_minimal_qt: a start did not finish\n");
            return 1;
        }
    }
    const double p = median(program), m = median(minimal);
    const auto [pLow, pHigh] = std::minmax_element(program.begin(), program.end());
    const auto [mLow, mHigh] = std::minmax_element(minimal.begin(), minimal.end());
    std::printf(
        "bench: app.startup_ms = %.1f ms (%.1f-%.1f), minimal window %.2f ms (%.2f-%.2f), medians of %d\n",
        p * 1000, *pLow * 1000, *pHigh * 1000, m * 1000, *mLow * 1000, *mHigh * 1000, kRuns);
    std::printf("bench: app.startup_cpu_ms = %.1f ms, minimal window %.2f ms (medians of the main thread's "
                "CPU time)\n",
                median(programCpu) * 1000, median(minimalCpu) * 1000);
    const double shown = median(programShown);
    std::printf("bench: app.startup_shown_ms = %.1f ms to the shown main window before the logon (%.2f x the "
                "minimal window), %.1f ms for the logon and the logged-on window's first paint\n",
                shown * 1000, shown / m, (p - shown) * 1000);
    vornbench::report(QStringLiteral("app.startup_vs_minimal_qt"), p / m, QStringLiteral("x"),
                      vornbench::Op::LessEqual, 2.0);
    return vornbench::exitCode();
}
