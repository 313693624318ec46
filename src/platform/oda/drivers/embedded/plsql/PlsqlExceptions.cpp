// Exceptions of the PL/SQL runtime: Oracle's error texts, the predefined exceptions, raising an
// error with its ORA-06512 line, RAISE, and which handler catches an error.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

namespace oda::embedded::plsql {

// Takes the positive error number and gives the text without its ORA- prefix, which
// EOraError::Format() adds.
QString OraText(int code)
{
    switch (code) {
    // The constraint's schema and name stay blank, because nothing but the code is known here.
    case 1: return QStringLiteral("unique constraint (.) violated");
    case 51: return QStringLiteral("timeout occurred while waiting for a resource");
    case 1001: return QStringLiteral("invalid cursor");
    case 1012: return QStringLiteral("not logged on");
    case 1013: return QStringLiteral("user requested cancel of current operation");
    case 1017: return QStringLiteral("invalid username/password; logon denied");
    case 1403: return QStringLiteral("no data found");
    case 1410: return QStringLiteral("invalid ROWID");
    case 1422: return QStringLiteral("exact fetch returns more than requested number of rows");
    case 1476: return QStringLiteral("divisor is equal to zero");
    case 1722: return QStringLiteral("invalid number");
    // what a text to DATE conversion finds wrong
    case 1830: return QStringLiteral("date format picture ends before converting entire input string");
    case 1839: return QStringLiteral("date not valid for month specified");
    case 1840: return QStringLiteral("input value not long enough for date format");
    case 1841: return QStringLiteral("(full) year must be between -4713 and +9999, and not be 0");
    case 1843: return QStringLiteral("not a valid month");
    case 1847: return QStringLiteral("day of month must be between 1 and last day of month");
    case 1849: return QStringLiteral("hour must be between 1 and 12");
    case 1850: return QStringLiteral("hour must be between 0 and 23");
    case 1851: return QStringLiteral("minutes must be between 0 and 59");
    case 1852: return QStringLiteral("seconds must be between 0 and 59");
    case 1858: return QStringLiteral("a non-numeric character was found where a numeric was expected");
    case 1861: return QStringLiteral("literal does not match format string");
    case 1862: return QStringLiteral("the numeric value does not match the length of the format item");
    case 6500: return QStringLiteral("PL/SQL: storage error");
    case 6501: return QStringLiteral("PL/SQL: program error");
    case 6502: return QStringLiteral("PL/SQL: numeric or value error");
    case 6503: return QStringLiteral("PL/SQL: Function returned without value");
    case 6504: return QStringLiteral("PL/SQL: Return types of Result Set variables or query do not match");
    case 6511: return QStringLiteral("PL/SQL: cursor already open");
    case 6530: return QStringLiteral("Reference to uninitialized composite");
    case 6531: return QStringLiteral("Reference to uninitialized collection");
    case 6532: return QStringLiteral("Subscript outside of limit");
    case 6533: return QStringLiteral("Subscript beyond count");
    case 6592: return QStringLiteral("CASE not found while executing CASE statement");
    // An empty text tells the caller that the code has no entry. Errors of the program's own, such
    // as 20001, end here.
    default: return QString();
    }
}

namespace {

struct Predefined
{
    const char *name;
    int code;
};
const Predefined kPredefined[] = {
    {"NO_DATA_FOUND", 1403},     {"TOO_MANY_ROWS", 1422},         {"ZERO_DIVIDE", 1476},
    {"VALUE_ERROR", 6502},       {"INVALID_NUMBER", 1722},        {"DUP_VAL_ON_INDEX", 1},
    {"CURSOR_ALREADY_OPEN", 6511}, {"INVALID_CURSOR", 1001},      {"PROGRAM_ERROR", 6501},
    {"STORAGE_ERROR", 6500},     {"CASE_NOT_FOUND", 6592},        {"COLLECTION_IS_NULL", 6531},
    {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532}, {"LOGIN_DENIED", 1017},
    {"NOT_LOGGED_ON", 1012},     {"TIMEOUT_ON_RESOURCE", 51},     {"ROWTYPE_MISMATCH", 6504},
    {"ACCESS_INTO_NULL", 6530},  {"SYS_INVALID_ROWID", 1410},
};

// The comparison is case-sensitive, so the name must come in upper case. 0 means no such
// exception; it cannot be mistaken for an entry, as every code in the table is positive.
int PredefinedCode(const QString &name)
{
    for (const Predefined &p : kPredefined)
        if (name == QLatin1String(p.name))
            return p.code;
    return 0;
}

} // namespace

QString TraceLine(const Frame &f)
{
    if (f.unit.isEmpty())
        return QStringLiteral("ORA-06512: at line %1").arg(f.line);
    return QStringLiteral("ORA-06512: at \"%1\", line %2").arg(f.unit).arg(f.line);
}

[[noreturn]] void Fail(Ctx &c, int code, const QString &text)
{
    // An empty text asks for the standard one of the code. The first trace line comes from the
    // current frame, so the frame's line must be up to date before this is called.
    PErr e;
    e.code = code;
    e.msg = EOraError::Format(code, text.isEmpty() ? OraText(code) : text);
    e.trace << TraceLine(c.frame());
    throw e;
}

[[noreturn]] void FailValue(Ctx &c, const QString &detail)
{
    // A range error (NATURAL, POSITIVE) has no detail and no colon after the text.
    Fail(c, 6502, detail.isEmpty() ? QStringLiteral("PL/SQL: numeric or value error") : QStringLiteral("PL/SQL: numeric or value error: ") + detail);
}

// An index of a nested table or varray that names no element: below 1 or past a varray's
// limit is outside the limit, past the last element beyond the count.
void SubscriptCheck(Ctx &c, const Collection &col, qint64 n)
{
    // For a varray of limit 5 that holds 3 elements, 0 and 6 give ORA-06532.
    if (n < 1 || (col.type && col.type->limit > 0 && n > col.type->limit))
        Fail(c, 6532);
    // With 3 elements, 4 gives ORA-06533. An index whose element was deleted from the middle
    // passes both tests, and the function returns: a read then raises NO_DATA_FOUND, while an
    // assignment puts the element back.
    if (col.items.empty() || n > col.items.rbegin()->first)
        Fail(c, 6533);
}

// An error the compiler would have found: no handler catches it.
[[noreturn]] void FailCompile(Pos p, const QString &text)
{
    // The position goes into the message itself, so no ORA-06512 line is added to the trace.
    PErr e;
    e.code = 6550;
    e.msg = EOraError::Format(6550, QStringLiteral("line %1, column %2:\n%3").arg(p.line).arg(p.col).arg(text));
    e.fatal = true;
    throw e;
}

PErr FromOra(Ctx &c, const EOraError &x)
{
    PErr e;
    e.code = x.ErrorCode();
    e.msg = x.Message();
    // A cancel by the user and a lost connection are marked fatal as well, so that a WHEN OTHERS
    // handler cannot swallow them and let the block run on.
    e.fatal = e.code == 1013 || EOraError::IsConnectionLost(e.code);
    e.trace << TraceLine(c.frame());
    return e;
}

// Tells whether one handler covers the error. It does not look at e.fatal, so the caller has to
// sort out fatal errors before asking.
bool Interp::matches(Scope &sc, const Handler &h, const PErr &e)
{
    if (h.others)
        return true;
    for (const QStringList &n : h.names) {
        const QString name = n.last();
        // Declared exceptions go before the predefined ones: a program's own NO_DATA_FOUND hides
        // the standard one, and the continue keeps the name from being tried a second time as
        // predefined.
        if (Slot *s = exceptionSlot(sc, n, {C.frame().line, 1})) {
            // An exception matches by identity when it was raised by name, or by number when
            // EXCEPTION_INIT gave it one. The test for a nonzero excCode keeps one without a
            // number from matching errors whose code is 0.
            if (e.user == s->excId || (s->excCode && e.code == s->excCode))
                return true;
            continue;
        }
        // A predefined exception may be written bare or as STANDARD.NAME. Any other qualified name
        // that exceptionSlot() did not find simply does not match.
        if (n.size() == 1 || (n.size() == 2 && n[0] == QLatin1String("STANDARD"))) {
            const int code = PredefinedCode(name);
            if (!code)
                FailCompile({C.frame().line, 1}, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n.join(QLatin1Char('.'))));
            if (e.code == code)
                return true;
        }
    }
    return false;
}

// A declared exception: a name in scope, or a package's (PKG.E, OWNER.PKG.E).
Slot *Interp::exceptionSlot(Scope &sc, const QStringList &name, Pos p)
{
    // A name that is in scope but is no exception gives null, as an unknown one does.
    if (name.size() == 1) {
        Slot *s = sc.lookup(Sym(name[0]));
        return s && s->kind == Slot::Exception ? s : nullptr;
    }
    // Null here sends the caller on to the predefined table, where the exceptions of package
    // STANDARD are kept.
    if (name[0] == QLatin1String("STANDARD"))
        return nullptr;
    Slot *s = wholeStoredMember(name, p);
    return s && s->kind == Slot::Exception ? s : nullptr;
}

void Interp::raise(Scope &sc, const Stmt &st)
{
    if (st.raiseName.isEmpty()) {
        const PErr *h = C.frame().handling;
        if (!h)
            FailCompile(st.pos, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"));
        // Throws a copy of the handled error with its code and message kept. Its trace starts
        // afresh, so the backtrace names the line of the RAISE and not the one where the error
        // first arose.
        PErr e = *h;
        e.trace = QStringList{TraceLine(C.frame())};
        throw e;
    }
    const QString name = st.raiseName.last();
    {
        if (Slot *s = exceptionSlot(sc, st.raiseName, st.pos)) {
            PErr e;
            e.user = s->excId;
            // excCode is 0 unless EXCEPTION_INIT set it, and such an exception gets the generic
            // ORA-06510 text. One tied to a number takes that number's message.
            e.code = s->excCode;
            if (e.code)
                e.msg = EOraError::Format(e.code, OraText(e.code));
            else
                e.msg = QStringLiteral("ORA-06510: PL/SQL: unhandled user-defined exception");
            e.trace << TraceLine(C.frame());
            throw e;
        }
    }
    const int code = PredefinedCode(name);
    if (!code)
        FailCompile(st.pos, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(st.raiseName.join(QLatin1Char('.'))));
    // Fail() supplies both the standard text and the trace line of this frame.
    Fail(C, code);
}

// SQLCODE and SQLERRM: the error whose handler runs, or the text of a code.
bool Interp::errorFunction(Scope &sc, const QString &name, const Seg &seg, QVariant &r)
{
    // Answers only for SQLCODE and SQLERRM; false lets the caller try other meanings of the name.
    // Outside a handler SQLCODE is 0 and SQLERRM the text of normal completion.
    const size_t n = seg.args.size();
    if (name == QLatin1String("SQLCODE") && !seg.call) {
        const PErr *h = C.frame().handling;
        r = qlonglong(h ? h->sqlcode() : 0);
        return true;
    }
    if (name == QLatin1String("SQLERRM")) {
        if (n == 1) {
            // Oracle errors are passed as negative numbers: -1403 gives the ORA-01403 message, and
            // so does 100. Other positive numbers above 1 are reported as non-ORACLE exceptions.
            const qint64 code = ToNum(C, arg(sc, seg, 0)).toLongLong();
            if (code == 0)
                r = QStringLiteral("ORA-0000: normal, successful completion");
            else if (code == 1)
                r = QStringLiteral("User-Defined Exception");
            else if (code == 100)
                r = EOraError::Format(1403, OraText(1403));
            else if (code > 0)
                r = QStringLiteral("-%1: non-ORACLE exception ").arg(code);
            else
                r = EOraError::Format(int(-code), OraText(int(-code)));
            return true;
        }
        const PErr *h = C.frame().handling;
        QString m = h ? h->sqlerrm() : QStringLiteral("ORA-0000: normal, successful completion");
        // SQLERRM gives at most 512 bytes of the message (FORMAT_ERROR_STACK the whole of it).
        if (m.size() > 128 && m.toUtf8().size() > 512) {
            // Counts UTF-8 bytes while k counts UTF-16 units, and stops before the character that
            // would pass 512, so none is cut in half. A message of 300 two-byte characters is 600
            // bytes long and keeps 256 of them.
            qsizetype bytes = 0, k = 0;
            while (k < m.size()) {
                // A surrogate pair is one character of 4 bytes in two units, so both halves are
                // kept or dropped together.
                const bool pair = m.at(k).isHighSurrogate() && k + 1 < m.size();
                const qsizetype w = pair ? 4 : m.at(k).unicode() < 0x80 ? 1 : m.at(k).unicode() < 0x800 ? 2 : 3;
                if (bytes + w > 512)
                    break;
                bytes += w;
                k += pair ? 2 : 1;
            }
            m.truncate(k);
        }
        r = m;
        return true;
    }
    return false;
}

} // namespace oda::embedded::plsql
