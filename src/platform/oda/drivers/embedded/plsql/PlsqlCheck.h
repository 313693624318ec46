// Name checks a unit gets when it compiles, before anything of it runs: what the tree names must be
// declared, assigned only where it may be, and called as what it is. Only the engine's compile
// steps include it.
#pragma once
#include "platform/oda/drivers/embedded/plsql/PlsqlTree.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

namespace oda::embedded::plsql {

// Appends to unit.errors what the checks find in a unit that parsed. owner is the unit's schema
// (the session's schema for an anonymous block). A name the checks cannot place for sure is let
// through: the runtime still reports it when it is reached.
void CheckUnit(Session &s, const QString &owner, Unit &unit);

} // namespace oda::embedded::plsql
