// The embedded database's PL/SQL engine as the rest of the driver sees it: compiling and running
// anonymous blocks, with the per-session state (DBMS_OUTPUT buffer, prepared statements).
#pragma once
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"

namespace oda::embedded {

// Per-session state of the engine; the session owns it (Session::plsql).
struct PlsqlState;

// The action of an anonymous block ("DECLARE ... END;" / "BEGIN ... END;"). A syntax error is
// thrown at once as ORA-06550 with its line and column. binds receives the client binds the block
// names, in order of first use.
std::function<void(Session &, std::vector<BindParam> &)> CompileAnonymousBlock(Session &s, const QString &text,
                                                                             QStringList &binds);

// Parses a stored unit whose source was just stored (the text from its kind word on): its errors
// go to the catalog (USER_ERRORS) and its status to VALID or INVALID. False when it has errors.
bool CompileStoredUnit(Session &s, const QString &owner, const QString &name, const QString &kind, const QString &source);

} // namespace oda::embedded
