#include "support/BenchReport.h"

#include <cstdio>
#include <limits>

namespace vornbench {

namespace {
bool g_missed = false;
}

void report(const QString &name, double value, const QString &unit, Op op, double limit)
{
    const char *sym = "";
    bool ok = false;
    switch (op) {
    case Op::Less: sym = "<"; ok = value < limit; break;
    case Op::LessEqual: sym = "<="; ok = value <= limit; break;
    case Op::Greater: sym = ">"; ok = value > limit; break;
    case Op::GreaterEqual: sym = ">="; ok = value >= limit; break;
    }
    if (!ok)
        g_missed = true;
    std::printf("bench: %s = %.3g %s (target %s %g)%s\n", qPrintable(name), value, qPrintable(unit), sym,
                limit, ok ? "" : "  MISSED");
    std::fflush(stdout);
}

double bestSeconds(int runs, const std::function<void()> &f)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

int exitCode() { return g_missed ? 1 : 0; }

} // namespace vornbench
