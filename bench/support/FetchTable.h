// The eight-column table of a million rows that the fetch benchmarks read.
#pragma once
#include <QString>

namespace vornbench {

// Creates table T of user B through the engine, so that its catalog knows the columns, and fills
// it through SQLite directly: single-row INSERTs through the engine would only measure the engine.
// The database BENCH must exist and be reachable as b/b; file is its database file.
void MakeFetchTable(const QString &file, int rows);

} // namespace vornbench
