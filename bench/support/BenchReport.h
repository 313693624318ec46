// Benchmark figures: each printed on a line of its own and checked against its target, so that
// ./dev bench fails when a figure misses. Figures are ratios against a baseline run in the same
// process, or absolute times where the target is absolute.
#pragma once
#include <QString>
#include <chrono>
#include <functional>

namespace vornbench {

enum class Op { Less, LessEqual, Greater, GreaterEqual };

// Prints "bench: <name> = <value> <unit> (target <op> <limit>)" and records a miss.
void report(const QString &name, double value, const QString &unit, Op op, double limit);

// The smallest wall time in seconds of `runs` calls of f (the least disturbed run).
double bestSeconds(int runs, const std::function<void()> &f);

// 0 when every reported figure met its target, 1 otherwise; return it from main.
int exitCode();

} // namespace vornbench
