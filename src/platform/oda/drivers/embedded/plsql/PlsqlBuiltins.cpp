// The built-in subprograms a PL/SQL unit calls by a package's name: the call goes to the
// package's own handler (PlsqlDbmsOutput, PlsqlDbmsLob, PlsqlUtlRaw, PlsqlDbmsRandom,
// PlsqlDbmsSession), and RAISE_APPLICATION_ERROR of STANDARD.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

namespace oda::embedded::plsql {

// A built-in subprogram: false when the name is none of them.
bool Interp::callBuiltin(Scope &sc, const QStringList &nameIn, const Seg *seg, bool function, QVariant &result, Pos p)
{
    QStringList name = nameIn;
    if (name.size() == 3 && name[0] == QLatin1String("SYS"))
        name.removeFirst();
    static const Seg noArgs;
    const Seg &a = seg && seg->call ? *seg : noArgs;
    if (name.size() == 1) {
        if (name[0] == QLatin1String("RAISE_APPLICATION_ERROR") && !function)
            raiseApplicationError(sc, a, p);
        return false;
    }
    if (name.size() != 2)
        return false;
    const QString &pkg = name[0], &fn = name[1];
    if (pkg == QLatin1String("DBMS_OUTPUT") && !function)
        return dbmsOutput(sc, fn, a, p);
    if (pkg == QLatin1String("DBMS_APPLICATION_INFO") && !function)
        return dbmsApplicationInfo(sc, fn, a, p);
    if ((pkg == QLatin1String("DBMS_LOCK") || pkg == QLatin1String("DBMS_SESSION")) && dbmsSession(sc, pkg, fn, a, function, p))
        return true;
    if (pkg == QLatin1String("DBMS_UTILITY") && function)
        return dbmsUtility(fn, result);
    if (pkg == QLatin1String("DBMS_LOB"))
        return dbmsLob(sc, fn, a, function, result, p);
    if (pkg == QLatin1String("UTL_RAW") && function)
        return utlRaw(sc, fn, a, result);
    if (pkg == QLatin1String("DBMS_RANDOM"))
        return dbmsRandom(sc, fn, a, function, result);
    return false;
}

// An OUT argument of a built-in subprogram gets its value.
void Interp::outArg(Scope &sc, const Seg &a, const QString &fn, Pos p, size_t k, const QVariant &v)
{
    if (k >= a.args.size())
        wrongArgs(fn, p);
    assign(lvalue(sc, *a.args[k]), v);
}

void Interp::wrongArgs(const QString &fn, Pos p)
{
    FailCompile(p, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(fn));
}

// RAISE_APPLICATION_ERROR(code, message [, keep]): a user error of -20000 .. -20999.
void Interp::raiseApplicationError(Scope &sc, const Seg &a, Pos p)
{
    const size_t n = a.args.size();
    if (n < 2 || n > 3)
        wrongArgs(QStringLiteral("RAISE_APPLICATION_ERROR"), p);
    const qint64 code = ToNum(C, arg(sc, a, 0)).toLongLong();
    const QString msg = ToText(C, arg(sc, a, 1));
    if (code > -20000 || code < -20999)
        Fail(C, 21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
    Fail(C, int(-code), msg.left(2048));
}

} // namespace oda::embedded::plsql
