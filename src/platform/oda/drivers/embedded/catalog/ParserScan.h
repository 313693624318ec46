// A scan of a statement's tokens that the DDL parser and the translator share: forward to the
// next token at the level of parentheses the scan starts at.
#pragma once
#include "platform/oda/drivers/embedded/sql/EmbeddedParser.h"

namespace oda::embedded {

// Moves p to the first token, at the level of parentheses it starts at, that closes that level
// (a ")") or that stop accepts; tokens inside nested parentheses are passed over. True when it
// stopped at such a token, false at the end of the statement.
template <class Stop> bool ScanToTopLevel(Parser &p, Stop stop)
{
    int depth = 0;
    while (!p.atEnd()) {
        if (p.atS("("))
            ++depth;
        else if (p.atS(")")) {
            if (depth == 0)
                return true;
            --depth;
        } else if (depth == 0 && stop())
            return true;
        p.next();
    }
    return false;
}

} // namespace oda::embedded
