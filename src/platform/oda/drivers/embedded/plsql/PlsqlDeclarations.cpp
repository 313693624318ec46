// Declarations of a block, a package or a subprogram's parameters: the types they name resolved
// (scalars, %TYPE, %ROWTYPE, records, collections, REF CURSOR) and the names they put in scope.
#include "platform/oda/drivers/embedded/plsql/PlsqlInterp.h"

namespace oda::embedded::plsql {

// ---- declarations and types

RTypeP Interp::columnType(const ColumnInfo &ci)
{
    // Turns a table column's catalog entry into the scalar type a variable of that column takes.
    // resolveType() reaches it through rowType() for %TYPE and %ROWTYPE, and triggerValue() uses
    // it for :NEW and :OLD columns.
    QString n = ci.dataType.toUpper();
    // The catalog name may carry a precision or a zone, as in TIMESTAMP(6). Cutting it to the bare
    // word matters to valueText(), which compares the name with exactly TIMESTAMP.
    if (n.startsWith(QLatin1String("TIMESTAMP")))
        n = QStringLiteral("TIMESTAMP");
    const bool chars = ci.charUsed || n == QLatin1String("NVARCHAR2") || n == QLatin1String("NCHAR");
    // The character length counts only where the column is measured in characters and the catalog
    // has one; otherwise the byte length stands. With charUsed, charLength 10 and length 40, the
    // type gets 10 characters.
    const int len = chars && ci.charLength > 0 ? ci.charLength : ci.length;
    return Scalar(n, len, ci.precision, ci.scale, chars);
}

// Builds a record type with one field per column of a table or view. parts is NAME or OWNER.NAME,
// a lone name being looked up from the session's schema. The result is not null: a name that does
// not resolve throws.
RTypeP Interp::rowType(const QStringList &parts, Pos p)
{
    const QString owner = parts.size() > 1 ? parts[0] : C.s.schema();
    const QString name = parts.last();
    ResolvedObject ro;
    // The size test comes first, so a name of three or more parts is refused without a lookup. An
    // object that resolves to something other than a table or view counts as undeclared too.
    if (parts.size() > 2 || !C.s.resolve(owner, name, ro) || (ro.type != QLatin1String("TABLE") && ro.type != QLatin1String("VIEW")))
        FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(parts.join(QLatin1Char('.'))));
    auto t = std::make_shared<RType>();
    t->kind = RType::Record;
    t->name = ro.owner + QLatin1Char('.') + ro.name;
    // Names, symbols and types are appended in step, since field() gives one index that is used
    // for all of them. fieldDefaults stays empty, so declare() has no defaults to apply to such a
    // record.
    for (const ColumnInfo &ci : C.s.columns(ro.owner, ro.name)) {
        t->fieldNames << ci.name;
        t->fieldSyms.push_back(Sym(ci.name));
        t->fieldTypes.push_back(columnType(ci));
    }
    return t;
}

// The result may be the very object that a slot or a record field holds, so a caller that wants a
// variation must copy it first, as the NOT NULL step at the end does. unconstrained lifts the
// demand for a length on VARCHAR2 and RAW.
RTypeP Interp::resolveType(Scope &sc, const TypeSpec &ts, Pos p, bool unconstrained)
{
    RTypeP out;
    switch (ts.kind) {
    case TypeSpec::Scalar: {
        QString n = ts.name;
        // Must be read before the next step renames NVARCHAR2 to VARCHAR2, or the type would lose
        // its counting in characters.
        const bool national = n == QLatin1String("NVARCHAR2") || n == QLatin1String("NCHAR");
        if (n == QLatin1String("VARCHAR") || n == QLatin1String("STRING") || n == QLatin1String("NVARCHAR2"))
            n = QStringLiteral("VARCHAR2");
        if ((n == QLatin1String("VARCHAR2") || n == QLatin1String("RAW")) && ts.length <= 0 && !unconstrained)
            FailCompile(p, QStringLiteral("PLS-00215: String length constraints must be in range (1 .. 32767)"));
        // units 1 counts the length in characters, and 0 leaves the choice to the session's
        // NLS_LENGTH_SEMANTICS. National types count in characters whatever units says.
        out = Scalar(n, ts.length, ts.precision, ts.scale,
                     national || ts.units == 1
                         || (ts.units == 0 && C.s.nls.value(QStringLiteral("NLS_LENGTH_SEMANTICS")) == QLatin1String("CHAR")));
        if (n == QLatin1String("SYS_REFCURSOR")) {
            auto t = std::make_shared<RType>(*out);
            t->kind = RType::RefCursor;
            out = t;
        }
        break;
    }
    case TypeSpec::PctType: {
        // A %TYPE reference is tried as a variable in scope, then as a package's variable, and
        // last as a table's column. So a record variable named EMP hides the table EMP in
        // EMP.SAL%TYPE. i counts the parts that named the variable.
        size_t i = 0;
        std::vector<Seg> segs = SegsOf(ts.ref);
        Slot *head = resolveHead(sc, segs, i);
        if (!head && segs.size() > 1) {
            // a package's variable
            QString unit;
            head = storedMember(segs, i, unit, p);
            if (head && head->kind != Slot::Var)
                head = nullptr;
        }
        if (Slot *sl = head; sl && sl->kind == Slot::Var) {
            RTypeP t = sl->type;
            // The parts left over walk down nested records. For R.ADDR.CITY with R a record
            // variable, i starts at 1 and the loop steps to ADDR and then to CITY.
            for (; i < segs.size() && t; ++i) {
                const int f = t->kind == RType::Record ? t->field(segs[i].sym) : -1;
                if (f < 0)
                    FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(segs[i].name));
                t = t->fieldTypes[size_t(f)];
            }
            out = t ? t : Scalar(QStringLiteral("VARCHAR2"), 32767);
            break;
        }
        if (ts.ref.size() < 2)
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(ts.ref.join(QLatin1Char('.'))));
        // The last part is the column and those before it name the table: HR.EMP.SAL looks for the
        // field SAL in the row type of HR.EMP.
        const RTypeP row = rowType(ts.ref.mid(0, ts.ref.size() - 1), p);
        const int f = row->field(Sym(ts.ref.last()));
        if (f < 0)
            FailCompile(p, QStringLiteral("PLS-00302: component '%1' must be declared").arg(ts.ref.last()));
        out = row->fieldTypes[size_t(f)];
        break;
    }
    case TypeSpec::PctRowType: {
        // A single name may be a cursor in scope; a dotted one is tried as a package's cursor
        // unless its first part is a name in scope. Whatever proves to be no cursor goes on to
        // rowType() as a table or view.
        if (ts.ref.size() == 1 || (ts.ref.size() > 1 && !sc.lookup(Sym(ts.ref[0])))) {
            Slot *sl = ts.ref.size() == 1 ? sc.lookup(Sym(ts.ref[0])) : nullptr;
            if (ts.ref.size() > 1)
                sl = wholeStoredMember(ts.ref, p); // a package's cursor
            if (sl && sl->kind == Slot::Cursor) {
                // The row of a cursor: its query described without running it.
                auto cur = openCursor(sc, sl, nullptr, {}, p);
                out = cursorRowType(*cur);
                cur->close();
                break;
            }
        }
        out = rowType(ts.ref, p);
        break;
    }
    case TypeSpec::Named: {
        // The whole name, dots included, is looked up in scope before it is split and sought as a
        // stored package's member.
        Slot *sl = sc.lookup(Sym(ts.name));
        if (!sl && ts.name.contains(QLatin1Char('.')))
            sl = wholeStoredMember(ts.name.split(QLatin1Char('.')), p); // a package's type: PKG.T, OWNER.PKG.T
        if (!sl || sl->kind != Slot::Type)
            FailCompile(p, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(ts.name));
        out = sl->type;
        break;
    }
    }
    // The flag goes on a copy because out may be a type that other variables share. Set in place,
    // it would make those NOT NULL as well.
    if (ts.notNull && out && !out->notNull) {
        auto t = std::make_shared<RType>(*out);
        t->notNull = true;
        out = t;
    }
    return out;
}

// Declarations are worked through in source order, and each sees the names pushed before it.
// Expressions are evaluated here, so this runs at each entry to the scope and may raise errors of
// the program itself.
void Interp::declare(Scope &sc, const std::vector<DeclP> &decls)
{
    for (const DeclP &dp : decls) {
        const Decl &d = *dp;
        // TraceLine() reads the frame's line, so an error in an initializer is reported at its
        // declaration.
        C.frame().line = d.pos.line;
        switch (d.kind) {
        case DK::Var: {
            Slot s;
            s.sym = d.sym;
            s.type = resolveType(sc, d.type, d.pos);
            s.constant = d.constant;
            // The slot joins the scope only after its initializer has run. In X NUMBER := X the
            // right side therefore finds an outer X, not the variable being declared.
            s.value = d.init ? Coerce(C, eval(sc, *d.init), s.type) : DefaultValue(s.type);
            // Field defaults of a record type apply only without an initializer. r shares the
            // record with s.value, so writing r->vals fills the variable.
            if (!d.init && IsRecord(s.value)) {
                const RecordP r = s.value.value<RecordP>();
                for (size_t k = 0; k < s.type->fieldDefaults.size(); ++k)
                    if (const Expr *def = s.type->fieldDefaults[k])
                        r->vals[k] = Coerce(C, eval(sc, *def), s.type->fieldTypes[k]);
            }
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Exception: {
            Slot s;
            s.kind = Slot::Exception;
            s.sym = d.sym;
            // The declaration's address is the exception's identity, which matches() compares. Two
            // exceptions of the same name in different blocks stay distinct.
            s.excId = &d;
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::ExceptionInit: {
            Slot *s = sc.find(d.sym);
            if (!s || s->kind != Slot::Exception)
                FailCompile(d.pos, QStringLiteral("PLS-00109: unknown exception name '%1' in PRAGMA EXCEPTION_INIT").arg(d.exceptionName));
            if (d.code != 100 && (d.code >= 0 || d.code < -1000000))
                FailCompile(d.pos, QStringLiteral("PLS-00701: illegal ORACLE error number %1 for PRAGMA EXCEPTION_INIT").arg(d.code));
            // Codes are kept positive, as in PErr::code: -20001 becomes 20001. 100, the ANSI code
            // for no data, becomes 1403, so the exception also catches NO_DATA_FOUND.
            s->excCode = d.code == 100 ? 1403 : -d.code;
            break;
        }
        case DK::Cursor: {
            Slot s;
            s.kind = Slot::Cursor;
            s.sym = d.sym;
            s.decl = &d;
            // The slot points to the scope that declares the cursor, so that scope must outlive
            // it. The query is not touched until the cursor is opened or its row type is asked
            // for.
            s.declScope = &sc;
            s.cursor = std::make_shared<CursorRt>();
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Type: {
            auto t = std::make_shared<RType>();
            switch (d.typeKind) {
            case Decl::Record:
                t->kind = RType::Record;
                t->name = d.name;
                for (const Param &f : d.fields) {
                    t->fieldNames << f.name;
                    t->fieldSyms.push_back(f.sym);
                    t->fieldTypes.push_back(resolveType(sc, f.type, d.pos));
                    // Kept as an unevaluated expression owned by the declaration; declare()
                    // evaluates it anew for each variable of the type.
                    t->fieldDefaults.push_back(f.deflt.get());
                }
                break;
            case Decl::Table:
            case Decl::Varray:
                t->kind = RType::Collection;
                t->name = d.name;
                t->element = resolveType(sc, d.element, d.pos);
                // An INDEX BY clause makes the table associative. Its keys are integers for the
                // three type names tested below and text for others, such as VARCHAR2.
                t->assoc = !d.indexBy.name.isEmpty();
                t->stringIndex = t->assoc && d.indexBy.name != QLatin1String("PLS_INTEGER")
                    && d.indexBy.name != QLatin1String("BINARY_INTEGER") && d.indexBy.name != QLatin1String("SIMPLE_INTEGER");
                // For a varray d.code carries the maximum size. 0 means no limit, which
                // SubscriptCheck() and the LIMIT method rely on.
                t->limit = d.typeKind == Decl::Varray ? d.code : 0;
                break;
            case Decl::RefCursor:
                // The row type a strong REF CURSOR names is not checked against its queries.
                t->kind = RType::RefCursor;
                t->name = d.name;
                break;
            case Decl::Alias: {
                // A subtype is a full copy of its base, so checks that go by the type's kind or
                // name treat both alike.
                RTypeP base = resolveType(sc, d.element, d.pos);
                *t = *base;
                break;
            }
            }
            Slot s;
            s.kind = Slot::Type;
            s.sym = d.sym;
            s.type = t;
            sc.names.push_back(std::move(s));
            break;
        }
        case DK::Subprogram: {
            // Overloads of one name share a single slot and gather in its subs list; the choice
            // among them is left to the call.
            Slot *s = sc.find(d.sym);
            if (!s || s->kind != Slot::Sub) {
                Slot n;
                n.kind = Slot::Sub;
                n.sym = d.sym;
                n.declScope = &sc;
                sc.names.push_back(std::move(n));
                s = &sc.names.back();
            }
            // A body replaces its forward declaration (same parameter count).
            bool replaced = false;
            for (const Subprogram *&o : s->subs)
                if (!o->block && o->params.size() == d.sub->params.size() && d.sub->block) {
                    o = d.sub.get();
                    replaced = true;
                }
            if (!replaced)
                s->subs.push_back(d.sub.get());
            break;
        }
        }
    }
}

} // namespace oda::embedded::plsql
