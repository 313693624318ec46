// The seven word lists that colour names in PL/SQL text (lower case, space separated).
#pragma once

namespace syntax {

struct PlSqlWordLists
{
    const char *reserved;   // SQL key words
    const char *plsql;      // PL/SQL key words
    const char *sqlplus;    // SQL*Plus meta commands
    const char *functions;  // SQL functions
    const char *packages;   // Oracle's supplied packages
    const char *exceptions; // predefined exceptions, package exceptions with their package
    const char *datatypes;  // data types
};

const PlSqlWordLists &plSqlWordLists();

} // namespace syntax
