// DBMS_RANDOM: random numbers and texts.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QRandomGenerator>

namespace oda::embedded::plsql {

// DBMS_RANDOM: VALUE and STRING from the process's generator.
bool Interp::dbmsRandom(Scope &sc, const QString &fn, const Seg &a, bool function, QVariant &result)
{
    const size_t n = a.args.size();
    auto *rng = QRandomGenerator::global();
    if (fn == QLatin1String("VALUE") && function) {
        const double u = rng->generateDouble();
        if (n == 2) {
            const double lo = AsDouble(ToNum(C, arg(sc, a, 0))), hi = AsDouble(ToNum(C, arg(sc, a, 1)));
            result = NumFromDouble(C, lo + u * (hi - lo));
        } else {
            result = NumFromDouble(C, u);
        }
        return true;
    }
    if (fn == QLatin1String("STRING") && function && n == 2) {
        result = TextOrNull(RandomString(ToText(C, arg(sc, a, 0)), ToNum(C, arg(sc, a, 1)).toLongLong()));
        return true;
    }
    if (fn == QLatin1String("SEED") && !function)
        return true; // the generator is not reproducible here
    return false;
}

} // namespace oda::embedded::plsql
