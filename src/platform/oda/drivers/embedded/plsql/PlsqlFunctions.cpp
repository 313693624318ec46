// Functions a PL/SQL expression calls: the standard functions the interpreter computes itself
// (SQLCODE, SQLERRM, MOD, NVL, SUBSTR, ...) and every other one through the SQL engine.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

#include <QScopeGuard>
#include <cmath>

namespace oda::embedded::plsql {

namespace {

// A name as SQL text: plain names as they are, others quoted.
QString SqlName(const QString &n)
{
    // One character outside upper case, digits, _, $ and # is enough to quote the whole name, so a
    // lower-case name keeps its case in the SQL text. Quotes inside the name are doubled: a"b
    // becomes "a""b".
    for (const QChar ch : n)
        if (!(ch.isUpper() || ch.isDigit() || ch == QLatin1Char('_') || ch == QLatin1Char('$') || ch == QLatin1Char('#')))
            return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return n;
}

} // namespace

// The standard functions the interpreter computes itself; false for any other name.
bool Interp::nativeFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r, Pos p)
{
    // Asked before the test for an argument list, because the error functions may be written
    // without one.
    if (errorFunction(sc, name, seg, r))
        return true;
    if (!seg.call)
        return false;
    // The groups are tried in turn and the first to return true has set r. False means that
    // neither name nor argument count matched, or that the group declined the value, so the call
    // can still be handled elsewhere.
    return numberFunction(sc, name, seg, r) || collectionFunction(sc, name, seg, r, p) || textFunction(sc, name, seg, r)
        || choiceFunction(sc, name, seg, r);
}

// The number functions the interpreter computes exactly: MOD, POWER, SIGN, FLOOR, CEIL, ABS, TRUNC
// and ROUND of a number.
bool Interp::numberFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r)
{
    const size_t n = seg.args.size();
    if (name == QLatin1String("MOD") && n == 2) {
        r = Arith(C, OpMod, arg(sc, seg, 0), arg(sc, seg, 1));
        return true;
    }
    if (name == QLatin1String("POWER") && n == 2) {
        r = Arith(C, OpPow, arg(sc, seg, 0), arg(sc, seg, 1));
        return true;
    }
    if ((name == QLatin1String("SIGN") || name == QLatin1String("FLOOR") || name == QLatin1String("CEIL")) && n == 1) {
        const QVariant a = ToNum(C, arg(sc, seg, 0));
        // A whole number is its own FLOOR and CEIL, so only SIGN has anything to compute here.
        // NULL passes through for all three.
        if (IsNull(a) || IsInt(a)) {
            r = IsNull(a) || name != QLatin1String("SIGN") ? a : QVariant(qlonglong(a.toLongLong() > 0 ? 1 : a.toLongLong() < 0 ? -1 : 0));
            return true;
        }
        if (IsBinary(a)) {
            const double x = a.toDouble();
            r = name == QLatin1String("SIGN") ? double(x > 0 ? 1 : x < 0 ? -1 : 0) : name == QLatin1String("FLOOR") ? std::floor(x) : std::ceil(x);
            return true;
        }
        dec::Decimal d;
        AsDecimal(a, d);
        if (name == QLatin1String("SIGN")) {
            r = qlonglong(d.coef > 0 ? 1 : d.coef < 0 ? -1 : 0);
            return true;
        }
        const dec::Decimal before = d;
        // The cut at exponent 0 drops the fraction towards zero, which is already right for half
        // of the cases. Only FLOOR of a negative or CEIL of a positive must move one further, and
        // only if something was cut: FLOOR(-2.5) cuts to -2 and adds -1 to give -3, while
        // CEIL(-2.5) stays at -2.
        dec::RoundAt(d, 0, false);
        if (dec::Compare(d, before) != 0 && (before.coef < 0) == (name == QLatin1String("FLOOR")))
            dec::Add(d, dec::Decimal{before.coef < 0 ? -1 : 1, 0}, d);
        r = Num(C, d);
        return true;
    }
    if (name == QLatin1String("ABS") && n == 1) {
        const QVariant a = ToNum(C, arg(sc, seg, 0));
        if (IsNull(a) || IsBinary(a)) {
            r = IsNull(a) ? a : QVariant(std::fabs(a.toDouble()));
        } else {
            dec::Decimal d;
            AsDecimal(a, d);
            // The sign lives in the coefficient alone, so the exponent needs no change.
            d.coef = dec::Abs(d.coef);
            r = Num(C, d);
        }
        return true;
    }
    if ((name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) && (n == 1 || n == 2)) {
        const QVariant a = arg(sc, seg, 0);
        if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QString)
            return false; // date forms: the SQL engine's
        const QVariant x = ToNum(C, a);
        const QVariant d = n == 2 ? ToNum(C, arg(sc, seg, 1)) : QVariant(qlonglong(0));
        if (IsNull(x) || IsNull(d)) {
            r = QVariant();
            return true;
        }
        // the places count as a whole number, truncated
        dec::Decimal places;
        if (!AsDecimal(ToDecimalNum(C, d), places))
            FailOverflow(C);
        dec::RoundAt(places, 0, false);
        dec::Normalize(places);
        // Works out coef * 10^exp without raising 10 to a huge power. Above exponent 4 any nonzero
        // coefficient times 100000 is already past the clamp below, so the exact size no longer
        // matters: 3E6 places give 300000, then 1000.
        const dec::i128 whole = places.exp > 4 ? places.coef * 100000 : places.coef * dec::Pow10(std::max(places.exp, 0));
        const int k = int(std::clamp<dec::i128>(whole, -1000, 1000));
        // A whole number has no decimals to cut. With negative places it goes on, since digits
        // left of the point may change.
        if (IsInt(x) && k >= 0) {
            r = x;
            return true;
        }
        if (IsBinary(x)) { // a BINARY_DOUBLE stays one
            // Shifts the wanted digits left of the point, cuts or rounds there and shifts back:
            // 1.25 with k = 1 becomes 12.5, then 12 for TRUNC or 13 for ROUND, giving 1.2 or 1.3.
            const double m = std::pow(10.0, double(k)), v = x.toDouble() * m;
            r = (name == QLatin1String("TRUNC") ? std::trunc(v) : std::round(v)) / m;
            return true;
        }
        dec::Decimal v;
        AsDecimal(x, v);
        // RoundAt takes the exponent of the last digit kept, the negative of the places: k = 2
        // keeps hundredths, while k = -2 keeps hundreds, so 1260 gives 1300 with ROUND and 1200
        // with TRUNC.
        dec::RoundAt(v, -k, name == QLatin1String("ROUND"));
        r = Num(C, v);
        return true;
    }
    return false;
}

// LENGTH, UPPER, LOWER, SUBSTR, EXTRACT, TO_CHAR and TO_NUMBER of one argument.
bool Interp::textFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r)
{
    const size_t n = seg.args.size();
    if ((name == QLatin1String("LENGTH")) && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = IsNull(a) ? QVariant() : QVariant(qlonglong(CharCount(ToText(C, a))));
        return true;
    }
    if ((name == QLatin1String("UPPER") || name == QLatin1String("LOWER")) && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = IsNull(a) ? QVariant() : QVariant(OraCase(ToText(C, a), name == QLatin1String("UPPER")));
        return true;
    }
    if (name == QLatin1String("SUBSTR") && (n == 2 || n == 3)) {
        const QVariant a = arg(sc, seg, 0), pos = ToNum(C, arg(sc, seg, 1));
        // The -1 only keeps a missing length from looking like NULL; the test of n below decides
        // whether a length was given. An explicit NULL length makes the result NULL.
        const QVariant len = n == 3 ? ToNum(C, arg(sc, seg, 2)) : QVariant(qlonglong(-1));
        if (IsNull(a) || IsNull(pos) || IsNull(len)) {
            r = QVariant();
            return true;
        }
        const QString s = ToText(C, a);
        const qint64 size = CharCount(s);
        qint64 st = std::llround(std::trunc(AsDouble(pos)));
        if (st == 0)
            st = 1;
        // A negative start counts back from the end: with 5 characters, -2 becomes 4. Going back
        // too far, as -7 does, leaves st below 1 and gives NULL.
        if (st < 0)
            st = size + st + 1;
        // The cap comes before the cast because converting a double too large for qint64 is
        // undefined. A length such as 0.5 truncates to 0 and so gives NULL.
        const qint64 l = n == 3 ? qint64(std::trunc(std::min(AsDouble(len), 4e9))) : size;
        if (st < 1 || st > size || l < 1) {
            r = QVariant();
            return true;
        }
        // PL/SQL positions start at 1, CharMid's at 0.
        r = TextOrNull(CharMid(s, st - 1, std::min<qint64>(l, size)));
        return true;
    }
    if (name == QLatin1String("EXTRACT") && n == 2) {
        const QString field = arg(sc, seg, 0).toString();
        const QVariant v = arg(sc, seg, 1);
        if (IsNull(v)) {
            r = QVariant();
            return true;
        }
        dec::Decimal d;
        bool ok = false;
        if (IsInterval(v)) {
            const Interval iv = v.value<Interval>();
            ok = IntervalField(field, iv.v, iv.ym, d);
        } else {
            const QDateTime dt = ToDate(C, v).toDateTime();
            // The fraction is passed in nanoseconds, so 250 ms becomes 250000000.
            ok = DatetimeField(field, dt, dt.time().msec() * 1000000, d);
        }
        if (!ok)
            Fail(C, 30076, QStringLiteral("invalid extract field for extract source"));
        r = Num(C, d);
        return true;
    }
    if (name == QLatin1String("TO_CHAR") && n == 1) {
        const QVariant a = arg(sc, seg, 0);
        r = TextOrNull(ToText(C, a));
        return true;
    }
    if (name == QLatin1String("TO_NUMBER") && n == 1) {
        r = ToNum(C, arg(sc, seg, 0));
        return true;
    }
    return false;
}

// NVL, COALESCE, NVL2, GREATEST and LEAST.
bool Interp::choiceFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r)
{
    const size_t n = seg.args.size();
    if ((name == QLatin1String("NVL") && n == 2)) {
        const QVariant a = arg(sc, seg, 0);
        // The second argument is evaluated only when the first is NULL, so otherwise its errors
        // and side effects do not occur.
        r = IsNull(a) ? arg(sc, seg, 1) : a;
        return true;
    }
    if (name == QLatin1String("COALESCE") && n >= 1) {
        // Stops at the first value that is not NULL, leaving later arguments unevaluated. If all
        // are NULL, r holds the last one.
        for (size_t k = 0; k < n; ++k) {
            r = arg(sc, seg, int(k));
            if (!IsNull(r))
                return true;
        }
        return true;
    }
    if (name == QLatin1String("NVL2") && n == 3) {
        // Only the chosen one of the last two arguments is evaluated.
        r = IsNull(arg(sc, seg, 0)) ? arg(sc, seg, 2) : arg(sc, seg, 1);
        return true;
    }
    if ((name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")) && n >= 1) {
        r = arg(sc, seg, 0);
        for (size_t k = 1; k < n; ++k) {
            const QVariant b = arg(sc, seg, int(k));
            const auto c = Compare(C, r, b);
            // A comparison without a result makes the whole call NULL at once, whatever was found
            // so far.
            if (!c) {
                r = QVariant();
                return true;
            }
            // The comparisons are strict, so among equal values the earliest argument is kept.
            if ((name == QLatin1String("GREATEST") && *c < 0) || (name == QLatin1String("LEAST") && *c > 0))
                r = b;
        }
        return true;
    }
    return false;
}

// Anything else is evaluated by the SQL engine, as SELECT name(args) FROM DUAL.
QVariant Interp::sqlFunction(Scope &sc, const Expr &e)
{
    QStringList parts;
    const Seg *callSeg = nullptr;
    for (const Seg &sg : e.segs) {
        // Only the last part of the name may have arguments: A.B(1) passes, A(1).B is refused
        // here.
        if (callSeg)
            FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
        parts << SqlName(sg.name);
        if (sg.call)
            callSeg = &sg;
    }
    QString text = parts.join(QLatin1Char('.'));
    std::vector<QVariant> vals;
    if (callSeg) {
        QStringList a;
        for (size_t k = 0; k < callSeg->args.size(); ++k) {
            // Arguments are evaluated by the interpreter and passed as bind values, never as SQL
            // text. vals[k] belongs to the placeholder numbered k + 1, so a call may read
            // PKG.F(:PLSQL_A1, X => :PLSQL_A2).
            vals.push_back(eval(sc, *callSeg->args[k]));
            if (vals.back().typeId() == QMetaType::Bool || IsRecord(vals.back()) || IsCollection(vals.back()))
                FailCompile(e.pos, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(e.segs.back().name));
            a << (callSeg->argNames.value(int(k)).isEmpty() ? QString() : callSeg->argNames.value(int(k)) + QStringLiteral(" => "))
                    + QStringLiteral(":PLSQL_A%1").arg(k + 1);
        }
        text += QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    std::shared_ptr<Translation> t;
    try {
        t = translate(QStringLiteral("SELECT ") + text + QStringLiteral(" FROM DUAL"));
    } catch (const EOraError &x) {
        // These codes from translating the text are reported as an undeclared identifier at the
        // expression's position; other errors go on unchanged.
        if (x.ErrorCode() == 904 || x.ErrorCode() == 942 || x.ErrorCode() == 900 || x.ErrorCode() == 936)
            FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
        throw;
    }
    if (t->kind != StatementKind::Select || t->action)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    sqlite3_stmt *st = C.st.statement(t->sql);
    if (!st)
        FailCompile(e.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(e.segs[0].name));
    // Resets the statement on every way out, exceptions included. The column value and any error
    // must be read before that, as they are below.
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    bindAll(sc, st, *t, {}, &vals);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowMapped(C.s, rc, t->sql, text);
    // A query that ends without a row gives NULL, not an error.
    const QVariant v = rc == SQLITE_ROW ? columnValue(st, 0, *t) : QVariant();
    // REGEXP_LIKE is a condition: in PL/SQL a BOOLEAN (SQL gives it as 1 or 0).
    if (callSeg && e.segs.size() == 1 && SqlName(callSeg->name).compare(QLatin1String("REGEXP_LIKE"), Qt::CaseInsensitive) == 0)
        return IsNull(v) ? QVariant() : QVariant(v.toLongLong() != 0);
    return v;
}

} // namespace oda::embedded::plsql
