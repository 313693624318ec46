// The functions of package STANDARD as the dictionary describes them (ALL_ARGUMENTS of SYS's
// STANDARD), so that a client can describe SUBSTR, TO_CHAR and the rest as on a server.
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

namespace oda::embedded {

namespace {

// One entry of the table below, kept as plain text. EnsureStandardArguments cuts args at the
// commas and then each piece at its first space, so a type may contain spaces but neither a name
// nor a type may contain a comma.
struct StdFunction
{
    const char *name;
    const char *returns; // empty for a procedure
    const char *args;    // "NAME TYPE[=]" separated by commas; "=" marks a defaulted argument
};

// The order matters: an entry's place in the table, counted from 1, becomes its subprogram_id, so
// ABS is 1 and ACOS is 2. An entry put in the middle shifts the ids of all that follow. Names are
// not repeated, so there are no overloads here; TO_CHAR, for example, is described with a DATE
// argument alone.
const StdFunction kStandard[] = {
    {"ABS", "NUMBER", "N NUMBER"},
    {"ACOS", "NUMBER", "N NUMBER"},
    {"ADD_MONTHS", "DATE", "LEFT DATE,RIGHT NUMBER"},
    {"ASCII", "NUMBER", "CH VARCHAR2"},
    {"ASIN", "NUMBER", "N NUMBER"},
    {"ATAN", "NUMBER", "N NUMBER"},
    {"BITAND", "NUMBER", "LEFT NUMBER,RIGHT NUMBER"},
    {"CEIL", "NUMBER", "N NUMBER"},
    {"CHR", "VARCHAR2", "N NUMBER"},
    {"CONCAT", "VARCHAR2", "LEFT VARCHAR2,RIGHT VARCHAR2"},
    {"COS", "NUMBER", "N NUMBER"},
    {"EXP", "NUMBER", "N NUMBER"},
    {"FLOOR", "NUMBER", "N NUMBER"},
    {"GREATEST", "VARCHAR2", "PATTERN VARCHAR2"},
    {"INITCAP", "VARCHAR2", "STR1 VARCHAR2"},
    {"INSTR", "NUMBER", "STR1 VARCHAR2,STR2 VARCHAR2,POS BINARY_INTEGER=,NTH POSITIVE="},
    {"LAST_DAY", "DATE", "RIGHT DATE"},
    {"LEAST", "VARCHAR2", "PATTERN VARCHAR2"},
    {"LENGTH", "NUMBER", "CH VARCHAR2"},
    {"LN", "NUMBER", "N NUMBER"},
    {"LOG", "NUMBER", "LEFT NUMBER,RIGHT NUMBER"},
    {"LOWER", "VARCHAR2", "CH VARCHAR2"},
    {"LPAD", "VARCHAR2", "STR1 VARCHAR2,LEN BINARY_INTEGER,PAD VARCHAR2="},
    {"LTRIM", "VARCHAR2", "STR1 VARCHAR2,TSET VARCHAR2="},
    {"MOD", "NUMBER", "N1 NUMBER,N2 NUMBER"},
    {"MONTHS_BETWEEN", "NUMBER", "DATE1 DATE,DATE2 DATE"},
    {"NEXT_DAY", "DATE", "LEFT DATE,RIGHT VARCHAR2"},
    {"NVL", "VARCHAR2", "B1 VARCHAR2,B2 VARCHAR2"},
    {"POWER", "NUMBER", "N NUMBER,E NUMBER"},
    {"RAWTOHEX", "VARCHAR2", "R RAW"},
    {"REPLACE", "VARCHAR2", "SRCSTR VARCHAR2,OLDSUB VARCHAR2,NEWSUB VARCHAR2="},
    {"ROUND", "NUMBER", "LEFT NUMBER,RIGHT BINARY_INTEGER="},
    {"RPAD", "VARCHAR2", "STR1 VARCHAR2,LEN BINARY_INTEGER,PAD VARCHAR2="},
    {"RTRIM", "VARCHAR2", "STR1 VARCHAR2,TSET VARCHAR2="},
    {"SIGN", "NUMBER", "N NUMBER"},
    {"SIN", "NUMBER", "N NUMBER"},
    {"SQLCODE", "BINARY_INTEGER", ""},
    {"SQLERRM", "VARCHAR2", "CODE BINARY_INTEGER="},
    {"SQRT", "NUMBER", "N NUMBER"},
    {"SUBSTR", "VARCHAR2", "STR1 VARCHAR2,POS BINARY_INTEGER,LEN BINARY_INTEGER="},
    {"SYSDATE", "DATE", ""},
    {"SYSTIMESTAMP", "TIMESTAMP WITH TIME ZONE", ""},
    {"TAN", "NUMBER", "N NUMBER"},
    {"TO_CHAR", "VARCHAR2", "LEFT DATE,FORMAT VARCHAR2="},
    {"TO_DATE", "DATE", "LEFT VARCHAR2,FORMAT VARCHAR2="},
    {"TO_NUMBER", "NUMBER", "LEFT VARCHAR2,FORMAT VARCHAR2="},
    {"TRANSLATE", "VARCHAR2", "STR1 VARCHAR2,SRC VARCHAR2,DEST VARCHAR2"},
    {"TRUNC", "NUMBER", "N NUMBER,PLACES BINARY_INTEGER="},
    {"UID", "NUMBER", ""},
    {"UPPER", "VARCHAR2", "CH VARCHAR2"},
    {"USER", "VARCHAR2", ""},
    {"USERENV", "VARCHAR2", "ENVSTR VARCHAR2"},
};

} // namespace

// Fills ora_arguments once per database. A single row of SYS.STANDARD is taken as proof that the
// whole set is there, which holds because the rows are written under one savepoint. A later change
// to kStandard therefore does not reach a database that already has such rows.
void EnsureStandardArguments(sqlite3 *db)
{
    {
        SqlStmt q(db, QStringLiteral("SELECT 1 FROM ora_arguments WHERE owner = 'SYS' AND package_name = 'STANDARD' LIMIT 1"));
        if (q.step())
            return;
    }
    // A savepoint, unlike BEGIN, also works when the caller already has a transaction open.
    Exec(db, QStringLiteral("SAVEPOINT \"standard$\""));
    try {
        SqlStmt ins(db, QStringLiteral("INSERT INTO ora_arguments(owner, object_name, package_name, object_id, subprogram_id,"
                                       " argument_name, position, sequence, data_level, data_type, defaulted, in_out)"
                                       " VALUES ('SYS', ?, 'STANDARD', 0, ?, ?, ?, ?, 0, ?, ?, ?)"));
        int sub = 0;
        for (const StdFunction &f : kStandard) {
            ++sub;
            // sequence counts the rows of one function including its return value, while position
            // counts its arguments. For SUBSTR the return value has position 0 and sequence 1,
            // STR1 has 1 and 2, and LEN has 3 and 4.
            int sequence = 0;
            auto row = [&](const QVariant &argName, int position, const QString &type, bool defaulted, const QString &inOut) {
                // The one prepared insert serves all rows, and SQLite refuses new bindings on a
                // stepped statement until it is reset.
                ins.reset();
                ins.bind(1, QString::fromLatin1(f.name)).bind(2, sub).bind(3, argName).bind(4, position).bind(5, ++sequence);
                ins.bind(6, type).bind(7, defaulted ? QStringLiteral("Y") : QStringLiteral("N")).bind(8, inOut);
                ins.step();
            };
            if (*f.returns)
                row(QVariant(), 0, QString::fromLatin1(f.returns), false, QStringLiteral("OUT"));
            const QString args = QString::fromLatin1(f.args);
            int position = 0;
            // Skipping empty parts matters for SYSDATE and the like: splitting an empty string
            // would otherwise give one empty piece and a row for an argument without a name.
            for (const QString &a : args.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Takes everything after the first space, so "LEN BINARY_INTEGER=" gives
                // "BINARY_INTEGER=", and the chop below leaves "BINARY_INTEGER" with defaulted
                // set.
                QString type = a.section(QLatin1Char(' '), 1);
                const bool defaulted = type.endsWith(QLatin1Char('='));
                if (defaulted)
                    type.chop(1);
                row(a.section(QLatin1Char(' '), 0, 0), ++position, type, defaulted, QStringLiteral("IN"));
            }
        }
        // STANDARD is everyone's, as on a server.
        Exec(db, QStringLiteral("INSERT OR IGNORE INTO ora_tab_privs(grantee, owner, table_name, privilege, grantor)"
                                " VALUES ('PUBLIC', 'SYS', 'STANDARD', 'EXECUTE', 'SYS')"));
        Exec(db, QStringLiteral("RELEASE \"standard$\""));
    } catch (...) {
        // ROLLBACK TO undoes the rows but leaves the savepoint open, hence the RELEASE after it.
        // The result is ignored so that the first error is the one rethrown.
        sqlite3_exec(db, "ROLLBACK TO \"standard$\"; RELEASE \"standard$\"", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace oda::embedded
