// The PL/SQL parser, expressions and types: operators by precedence, names with their argument
// lists and attributes, literals (numbers, text, DATE, TIMESTAMP, INTERVAL), CASE, and the type
// of a declaration.
#include "platform/oda/drivers/embedded/plsql/PlsqlParser.h"

namespace oda::embedded::plsql {

// Turns the tokens at m_i into expression trees and type descriptions. Precedence comes from the
// call chain: expr handles OR and calls down through AND, NOT, comparison, addition,
// multiplication and sign to primary, so what is read deeper binds tighter. primary goes back up
// to expr for parentheses, and names do so for their arguments. The methods share the cursor m_i
// and move it past what they have recognised; a second argument of 1 to atW or atS, or tok(1),
// looks ahead without moving it. Typed literals are reduced here to calls or values.
bool PParser::allowedReserved() const
{
    // Reserved SQL words that PL/SQL still takes as names in some places.
    static const char *const ok[] = {"DELETE", "EXISTS", "PRIOR", "ROWID", "ROWNUM", "LEVEL", "USER", "UID",
                                      "SYSDATE", "TABLE", "DATE", "NUMBER", "CHAR", "VARCHAR2", "RAW",
                                      "LONG", "SET", "MODE", "FILE", "COMMENT", "SIZE", "START", "LOCK",
                                      "INTEGER", "FLOAT", "DECIMAL", "SMALLINT", "VARCHAR", "ROW", "ROWS",
                                      "SESSION", "TRIGGER", "SHARE", "ACCESS", "SUCCESSFUL", "VALIDATE",
                                      "OPTION", "ONLINE", "OFFLINE", "NOWAIT", "RESOURCE", "PUBLIC",
                                      "SYNONYM", "COLUMN", "INDEX", "VIEW", "AUDIT", "INITIAL", "MAXEXTENTS",
                                      "INCREMENT", "IMMEDIATE", "PCTFREE", "PRIVILEGES", "RENAME", "UID"};
    // Tests the current token without consuming it. primary and labelledStatement ask this after
    // seeing that the token is marked reserved, so adding a word here makes it usable as a
    // variable or procedure name in both.
    for (const char *w : ok)
        if (atW(w))
            return true;
    return false;
}

// Reads a possibly dotted name, then its size and trailing words. The kind ends as PctType or
// PctRowType for an anchored type, Scalar when the final name is in the list below, and Named
// otherwise. NUMBER(10,2) gives length and precision 10 and scale 2; VARCHAR2(20 CHAR) gives
// length 20 and units 1.
TypeSpec PParser::typeSpec()
{
    TypeSpec t;
    const Pos p = pos();
    if (!atName())
        failExpect(QStringLiteral("a type name"));
    QStringList parts;
    parts << ident();
    // The token after the dot is checked before the dot is taken, so a dot with no name behind it
    // stays unread for the caller.
    while (atS(".") && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
        ++m_i;
        parts << ident();
    }
    // For emp.sal%TYPE, ref holds the two name parts and the return comes before any size is read.
    // Another word after the percent sign leaves both tokens unread.
    if (atS("%") && has(1)) {
        const QString a = upperWord(1);
        if (a == QLatin1String("TYPE") || a == QLatin1String("ROWTYPE")) {
            m_i += 2;
            t.kind = a == QLatin1String("TYPE") ? TypeSpec::PctType : TypeSpec::PctRowType;
            t.ref = parts;
            t.name = parts.join(QLatin1Char('.'));
            return t;
        }
    }
    // Names of two words are folded before the parenthesis is looked at, so CHARACTER VARYING(30)
    // becomes VARCHAR2 with length 30.
    QString n = parts.join(QLatin1Char('.'));
    if (n == QLatin1String("DOUBLE") && acceptW("PRECISION"))
        n = QStringLiteral("FLOAT"); // FLOAT(126): a NUMBER
    else if (n == QLatin1String("LONG") && acceptW("RAW"))
        n = QStringLiteral("LONG RAW");
    else if (n == QLatin1String("CHARACTER") && acceptW("VARYING"))
        n = QStringLiteral("VARCHAR2");
    t.name = n;
    if (acceptS("(")) {
        // The star of NUMBER(*,2) leaves length and precision at their defaults while the scale is
        // still read as 2.
        if (atS("*"))
            ++m_i;
        else
            t.length = t.precision = intLit();
        if (acceptW("CHAR"))
            t.units = 1;
        else if (acceptW("BYTE"))
            t.units = 2;
        // The scale may be negative, as in NUMBER(5,-2), which is why it does not go through
        // intLit directly.
        if (acceptS(","))
            t.scale = signedIntLit();
        expectS(")");
    }
    bool yearToMonth = false;
    if (n == QLatin1String("TIMESTAMP") || n == QLatin1String("INTERVAL")) {
        // The words are taken in whatever order they come, and a precision in parentheses is
        // checked and dropped. TIMESTAMP WITH TIME ZONE therefore keeps the name TIMESTAMP; for
        // INTERVAL, having met YEAR decides between the two interval types.
        while (atW("WITH") || atW("LOCAL") || atW("TIME") || atW("ZONE") || atW("DAY") || atW("TO")
               || atW("SECOND") || atW("YEAR") || atW("MONTH")) {
            yearToMonth = yearToMonth || atW("YEAR");
            ++m_i;
            if (acceptS("(")) {
                intLit();
                expectS(")");
            }
        }
    }
    // Must run before the lookup below, which lists the two full interval names and not the bare
    // word INTERVAL.
    if (n == QLatin1String("INTERVAL"))
        t.name = yearToMonth ? QStringLiteral("INTERVAL YEAR TO MONTH") : QStringLiteral("INTERVAL DAY TO SECOND");
    static const char *const scalars[] = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR", "STRING", "NUMBER",
                                          "INTEGER", "INT", "SMALLINT", "DECIMAL", "DEC", "NUMERIC", "FLOAT", "REAL",
                                          "PLS_INTEGER", "BINARY_INTEGER", "NATURAL", "NATURALN", "POSITIVE",
                                          "POSITIVEN", "SIMPLE_INTEGER", "SIGNTYPE", "BINARY_FLOAT", "BINARY_DOUBLE",
                                          "BOOLEAN", "DATE", "TIMESTAMP", "INTERVAL YEAR TO MONTH", "INTERVAL DAY TO SECOND",
                                          "RAW", "LONG", "LONG RAW",
                                          "CLOB", "NCLOB", "BLOB", "BFILE", "ROWID", "UROWID", "SYS_REFCURSOR",
                                          "XMLTYPE", "SYS.XMLTYPE"};
    t.kind = TypeSpec::Named;
    for (const char *s : scalars)
        if (t.name == QLatin1String(s))
            t.kind = TypeSpec::Scalar;
    Q_UNUSED(p);
    return t;
}

// Reads an unsigned integer that fits an int. The conversion fails for 1.5 and for 3000000000
// alike, and the cursor moves on only after it has succeeded.
int PParser::intLit()
{
    if (!has(0) || tok().kind != TokenKind::Number)
        failExpect(QStringLiteral("an integer"));
    bool ok = false;
    const int v = textOf(tok()).toInt(&ok);
    if (!ok)
        failExpect(QStringLiteral("an integer"));
    ++m_i;
    return v;
}

// The minus is a token of its own, so it is taken first and applied to the value afterwards.
int PParser::signedIntLit()
{
    const bool neg = acceptS("-");
    const int v = intLit();
    return neg ? -v : v;
}

// Loops instead of recursing on the right, so a OR b OR c becomes (a OR b) OR c. The node carries
// the position of the operator, not of its left operand.
ExprP PParser::expr()
{
    Depth d(*this);
    ExprP l = andExpr();
    while (atW("OR")) {
        const Pos p = pos();
        ++m_i;
        // l is moved in the same call that parses the right side; that works in either evaluation
        // order because andExpr does not touch l. The other binary levels rely on the same thing.
        l = bin(QStringLiteral("OR"), std::move(l), andExpr(), p);
    }
    return l;
}

// Sits below expr, so a OR b AND c groups as a OR (b AND c).
ExprP PParser::andExpr()
{
    ExprP l = notExpr();
    while (atW("AND")) {
        const Pos p = pos();
        ++m_i;
        l = bin(QStringLiteral("AND"), std::move(l), notExpr(), p);
    }
    return l;
}

// NOT binds looser than comparisons: NOT a = b is NOT (a = b). It recurses into itself, so NOT NOT
// a gives two nested nodes.
ExprP PParser::notExpr()
{
    if (atW("NOT")) {
        Depth d(*this);
        const Pos p = pos();
        ++m_i;
        ExprP e = mk(EK::Unary, p);
        e->op = QStringLiteral("NOT");
        e->args.push_back(notExpr());
        return e;
    }
    return cmpExpr();
}

// Wraps a finished expression in NOT. cmpExpr uses it for the set tests, while LIKE, BETWEEN, IN
// and IS NULL record the negation in the node's neg flag.
ExprP PParser::negated(ExprP e, Pos p)
{
    ExprP n = mk(EK::Unary, p);
    n->op = QStringLiteral("NOT");
    n->args.push_back(std::move(e));
    return n;
}

// Each turn of the loop makes the result so far the left operand of the next test, so a = b = c
// reads as (a = b) = c. Operands come from addExpr, which keeps AND, OR and NOT out of them.
ExprP PParser::cmpExpr()
{
    ExprP l = addExpr();
    for (;;) {
        const Pos p = pos();
        static const char *const ops[] = {"=", "<>", "!=", "~=", "^=", "<", ">", "<=", ">="};
        bool matched = false;
        for (const char *op : ops) {
            if (atS(op)) {
                ++m_i;
                QString o = QString::fromLatin1(op);
                // The other spellings of "not equal" are folded to one, so a consumer of the tree
                // has a single operator to handle.
                if (o == QLatin1String("!=") || o == QLatin1String("~=") || o == QLatin1String("^="))
                    o = QStringLiteral("<>");
                l = bin(o, std::move(l), addExpr(), p);
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (atW("IS")) {
            ++m_i;
            const bool isNot = acceptW("NOT");
            // IS [NOT] A SET and IS [NOT] EMPTY of a nested table
            if (atW("EMPTY") || (atW("A") && atW("SET", 1))) {
                ExprP e = mk(EK::Unary, p);
                // The operator and the step after it both look at the current word, so the name
                // must be chosen before m_i moves: one token for EMPTY, two for A SET.
                e->op = atW("EMPTY") ? QStringLiteral("IS EMPTY") : QStringLiteral("IS A SET");
                m_i += atW("EMPTY") ? 1 : 2;
                e->args.push_back(std::move(l));
                l = isNot ? negated(std::move(e), p) : std::move(e);
                continue;
            }
            ExprP e = mk(EK::IsNull, p);
            e->neg = isNot;
            expectW("NULL");
            e->args.push_back(std::move(l));
            l = std::move(e);
            continue;
        }
        // x [NOT] MEMBER [OF] c, c [NOT] SUBMULTISET [OF] d
        if (atW("MEMBER") || atW("SUBMULTISET") || (atW("NOT") && (atW("MEMBER", 1) || atW("SUBMULTISET", 1)))) {
            const bool isNot = acceptW("NOT");
            // The optional NOT has to be gone by now, because the current word itself becomes the
            // operator name, MEMBER or SUBMULTISET.
            const QString op = upperWord();
            ++m_i;
            acceptW("OF");
            l = bin(op, std::move(l), addExpr(), p);
            if (isNot)
                l = negated(std::move(l), p);
            continue;
        }
        // NOT is taken only when the word behind it continues a comparison; any other NOT stays
        // unread.
        const bool neg = atW("NOT") && (atW("LIKE", 1) || atW("BETWEEN", 1) || atW("IN", 1));
        if (neg)
            ++m_i;
        if (acceptW("LIKE")) {
            ExprP e = mk(EK::Like, p);
            e->neg = neg;
            e->args.push_back(std::move(l));
            e->args.push_back(addExpr());
            // The node has two arguments, value and pattern, and a third only when ESCAPE is
            // written.
            if (acceptW("ESCAPE"))
                e->args.push_back(addExpr());
            l = std::move(e);
            continue;
        }
        if (acceptW("BETWEEN")) {
            ExprP e = mk(EK::Between, p);
            e->neg = neg;
            e->args.push_back(std::move(l));
            // The bounds are read with addExpr because expr would swallow the AND between them. In
            // x BETWEEN 1 AND 2 AND b, the first AND belongs here and the second is left for
            // andExpr.
            e->args.push_back(addExpr());
            expectW("AND");
            e->args.push_back(addExpr());
            l = std::move(e);
            continue;
        }
        if (acceptW("IN")) {
            ExprP e = mk(EK::In, p);
            e->neg = neg;
            e->args.push_back(std::move(l));
            expectS("(");
            // args[0] is the tested value and the list follows it, so x IN (1, 2) has three
            // arguments. At least one list element is required, since expr runs before the closing
            // parenthesis is looked for.
            do {
                e->args.push_back(expr());
            } while (acceptS(","));
            expectS(")");
            l = std::move(e);
            continue;
        }
        if (neg)
            --m_i;
        return l;
    }
}

// Plus, minus, concatenation and the MULTISET operators share one level and group from the left,
// so 10 - 3 - 2 is (10 - 3) - 2.
ExprP PParser::addExpr()
{
    ExprP l = mulExpr();
    for (;;) {
        const Pos p = pos();
        if (atS("+") || atS("-") || atS("||")) {
            const QString op = textOf(tok());
            ++m_i;
            l = bin(op, std::move(l), mulExpr(), p);
            continue;
        }
        // a MULTISET UNION | INTERSECT | EXCEPT [ALL | DISTINCT] b
        if (atW("MULTISET") && (atW("UNION", 1) || atW("INTERSECT", 1) || atW("EXCEPT", 1))) {
            QString op = QStringLiteral("MULTISET ") + upperWord(1);
            m_i += 2;
            // ALL is the default: the comma expression skips the word if it is there and yields "
            // ALL" either way. The operator text thus states its mode in full, as in MULTISET
            // UNION ALL.
            op += acceptW("DISTINCT") ? QStringLiteral(" DISTINCT") : (acceptW("ALL"), QStringLiteral(" ALL"));
            l = bin(op, std::move(l), mulExpr(), p);
            continue;
        }
        return l;
    }
}

// Groups from the left, so 8 / 4 * 2 is (8 / 4) * 2. Operands come from unaryExpr, which lets a *
// -b parse without parentheses.
ExprP PParser::mulExpr()
{
    ExprP l = unaryExpr();
    for (;;) {
        const Pos p = pos();
        if (atS("*") || atS("/")) {
            const QString op = textOf(tok());
            ++m_i;
            l = bin(op, std::move(l), unaryExpr(), p);
            continue;
        }
        if (atW("MOD") && !atS("(", 1)) {
            ++m_i;
            l = bin(QStringLiteral("MOD"), std::move(l), unaryExpr(), p);
            continue;
        }
        return l;
    }
}

// The sign is applied after the power: -2 ** 2 reads the minus, recurses, and gives -(2 ** 2).
ExprP PParser::unaryExpr()
{
    if (atS("-") || atS("+")) {
        Depth d(*this);
        const Pos p = pos();
        const QString op = textOf(tok());
        ++m_i;
        ExprP e = mk(EK::Unary, p);
        e->op = op;
        e->args.push_back(unaryExpr());
        return e;
    }
    ExprP b = primary();
    if (atS("**")) {
        const Pos p = pos();
        ++m_i;
        // The right side is read by unaryExpr again, which makes the power group from the right, 2
        // ** 3 ** 2 being 2 ** (3 ** 2), and allows 2 ** -1.
        return bin(QStringLiteral("**"), std::move(b), unaryExpr(), p);
    }
    return b;
}

// Expects the opening parenthesis to be consumed already. call is set before the empty-list test,
// so f() can be told from a plain f even though neither has arguments.
void PParser::argList(Seg &s)
{
    s.call = true;
    if (acceptS(")"))
        return;
    do {
        QString name;
        // The arrow is looked for one token ahead, since a name alone may equally be the start of
        // a positional argument.
        if (atName() && atS("=>", 1)) {
            name = IdentifierValue(m_text, tok());
            m_i += 2;
        }
        // argNames gets one entry for each argument, a null string for a positional one, so both
        // lists can be walked by the same index.
        s.argNames << name;
        s.args.push_back(expr());
    } while (acceptS(","));
    expectS(")");
}

// Reads a dotted name in which each part may have an argument list. Indexing and calling look the
// same here, so v(1) and f(1) both give a segment with call set; telling them apart is left to
// whoever uses the tree. A cursor attribute at the end turns the result into an Attr node.
ExprP PParser::nameChain()
{
    const Pos p = pos();
    ExprP e = mk(EK::Name, p);
    for (;;) {
        Seg s;
        s.name = ident();
        s.sym = Sym(s.name);
        if (acceptS("("))
            argList(s);
        e->segs.push_back(std::move(s));
        if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
            ++m_i;
            continue;
        }
        // v(i)(j) indexing of nested collections
        while (atS("(")) {
            ++m_i;
            // A further argument list has no name of its own and becomes a segment with a null
            // name: t(1)(2).f gives t(1), a nameless (2), and f.
            Seg s2;
            s2.name = QString();
            argList(s2);
            e->segs.push_back(std::move(s2));
        }
        if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
            ++m_i;
            continue;
        }
        break;
    }
    if (atS("%") && has(1) && tok(1).kind == TokenKind::Identifier) {
        const QString a = upperWord(1);
        if (a == QLatin1String("FOUND") || a == QLatin1String("NOTFOUND") || a == QLatin1String("ROWCOUNT")
            || a == QLatin1String("ISOPEN") || a == QLatin1String("BULK_ROWCOUNT") || a == QLatin1String("BULK_EXCEPTIONS")) {
            m_i += 2;
            ExprP at = mk(EK::Attr, p);
            // Only the segment names are carried over to the attribute node; e and its arguments
            // are dropped.
            for (const Seg &s : e->segs)
                at->parts << s.name;
            // SQL%ROWCOUNT refers to the implicit cursor, which is shown by empty parts, while
            // c%ROWCOUNT keeps the cursor's name there.
            if (at->parts == QStringList{QStringLiteral("SQL")})
                at->parts.clear();
            at->attr = a;
            if (a == QLatin1String("BULK_ROWCOUNT") && acceptS("(")) {
                at->args.push_back(expr());
                expectS(")");
            }
            // SQL%BULK_EXCEPTIONS.COUNT, SQL%BULK_EXCEPTIONS(j).ERROR_INDEX and .ERROR_CODE
            if (a == QLatin1String("BULK_EXCEPTIONS")) {
                if (acceptS("(")) {
                    at->args.push_back(expr());
                    expectS(")");
                }
                expectS(".");
                const QString field = upperWord();
                // Without an index COUNT is the one field accepted; with an index it must be one
                // of the two error fields. The field is then joined to attr, giving for example
                // BULK_EXCEPTIONS.COUNT.
                if (at->args.empty() ? field != QLatin1String("COUNT")
                                     : field != QLatin1String("ERROR_INDEX") && field != QLatin1String("ERROR_CODE"))
                    failExpect(at->args.empty() ? QStringLiteral("COUNT") : QStringLiteral("ERROR_INDEX or ERROR_CODE"));
                ++m_i;
                at->attr += QLatin1Char('.') + field;
            }
            return at;
        }
        failExpect(QStringLiteral("an attribute"));
    }
    return e;
}

// Reads one operand: a literal, bind, parenthesised expression, CASE or name. The tests on the
// word run before the reserved-word check, so NULL, TRUE, DATE '...' and CASE are recognised first
// and a word reaches nameChain only when none of them applies.
ExprP PParser::primary()
{
    Depth d(*this);
    const Pos p = pos();
    if (atEnd())
        failExpect(QStringLiteral("an expression"));
    const Token &t = tok();
    if (t.kind == TokenKind::Number) {
        const QString s = textOf(t);
        ++m_i;
        ExprP e = mk(EK::Lit, p);
        bool ok = false;
        // Whole numbers that fit 64 bits are done here. A fraction, an exponent, a suffix or a
        // larger number makes the conversion fail and goes on below.
        const qlonglong v = s.toLongLong(&ok);
        if (ok) {
            e->val = v;
        } else {
            QString n = s;
            const bool binary = n.endsWith(QLatin1Char('f'), Qt::CaseInsensitive) || n.endsWith(QLatin1Char('d'), Qt::CaseInsensitive);
            if (binary)
                n.chop(1);
            // A NUMBER literal is its exact decimal; 1.5d and 1.5f, and one beyond NUMBER's range, are doubles.
            const QByteArray b = n.toLatin1();
            dec::Decimal d;
            if (!binary && dec::Parse(b.constData(), size_t(b.size()), d) && dec::InRange(d)) {
                dec::Normalize(d);
                // At most 18 digits fit in a signed 64-bit integer, so a whole value that small
                // becomes one: 1e3 has one digit and exponent 3, together 4, and is stored as
                // 1000. 1.5 has a negative exponent and stays a Decimal.
                if (d.exp >= 0 && dec::Digits(d.coef) + d.exp <= 18)
                    e->val = qlonglong(d.coef * dec::Pow10(d.exp));
                else if (d.coef == 0)
                    e->val = qlonglong(0);
                else
                    e->val = QVariant::fromValue(d);
            } else {
                e->val = n.toDouble();
            }
        }
        return e;
    }
    if (t.kind == TokenKind::String) {
        ExprP e = mk(EK::Lit, p);
        const QString v = StringValue(m_text, t);
        if (t.unterminated)
            failAt(p, 103, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
        // An empty text leaves val unset, exactly like the NULL literal below, because Oracle
        // treats '' as NULL.
        if (!v.isEmpty())
            e->val = v;
        ++m_i;
        return e;
    }
    if (t.kind == TokenKind::Bind) {
        ExprP e = mk(EK::Bind, p);
        e->parts << IdentifierValue(m_text, t);
        ++m_i;
        // A bind may have one part after a dot, as in :new.col; parts then holds two names instead
        // of one.
        if (atS(".") && has(1) && (tok(1).kind == TokenKind::Identifier || tok(1).kind == TokenKind::QuotedIdentifier)) {
            ++m_i;
            e->parts << ident();
        }
        return e;
    }
    if (acceptS("(")) {
        // Tested before expr, so that a subquery gets its own PLS-00405 error and not a general
        // syntax error.
        if (atW("SELECT") || atW("WITH"))
            failAt(p, 405, QStringLiteral("PLS-00405: subquery not allowed in this context"));
        ExprP e = expr();
        expectS(")");
        return e;
    }
    if (t.kind == TokenKind::Identifier) {
        const QString w = upperWord();
        if (w == QLatin1String("NULL")) {
            ++m_i;
            return mk(EK::Lit, p);
        }
        if (w == QLatin1String("TRUE") || w == QLatin1String("FALSE")) {
            ++m_i;
            ExprP e = mk(EK::Lit, p);
            e->val = w == QLatin1String("TRUE");
            return e;
        }
        // The word introduces a literal only when a text follows directly; otherwise DATE and
        // TIMESTAMP go on as ordinary names.
        if ((w == QLatin1String("DATE") || w == QLatin1String("TIMESTAMP")) && has(1) && tok(1).kind == TokenKind::String) {
            // Evaluated through the SQL engine, which knows the literal forms.
            ExprP e = mk(EK::Name, p);
            // DATE '2024-01-31' becomes the call TO_DATE('2024-01-31', 'YYYY-MM-DD'). Both
            // arguments are positional, hence the two null names.
            Seg s;
            s.name = QStringLiteral("TO_%1").arg(w == QLatin1String("DATE") ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP"));
            s.sym = Sym(s.name);
            s.call = true;
            ++m_i;
            ExprP lit = mk(EK::Lit, p);
            lit->val = StringValue(m_text, tok());
            ++m_i;
            s.args.push_back(std::move(lit));
            s.argNames << QString();
            ExprP fmt = mk(EK::Lit, p);
            fmt->val = w == QLatin1String("DATE") ? QStringLiteral("YYYY-MM-DD") : QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF");
            s.args.push_back(std::move(fmt));
            s.argNames << QString();
            e->segs.push_back(std::move(s));
            return e;
        }
        if (w == QLatin1String("INTERVAL") && has(1) && tok(1).kind == TokenKind::String)
            return intervalLiteral();
        if (w == QLatin1String("EXTRACT") && has(1) && tok(1).kind == TokenKind::Symbol && textOf(tok(1)) == QLatin1String("("))
            return extractCall();
        if (w == QLatin1String("CASE"))
            return caseExpr();
        // SQL has to pass although it is reserved, because it begins SQL%ROWCOUNT and the other
        // implicit cursor attributes.
        if (t.reserved && !allowedReserved() && w != QLatin1String("SQL") && w != QLatin1String("PRIOR"))
            failExpect(QStringLiteral("an expression"));
        return nameChain();
    }
    if (t.kind == TokenKind::QuotedIdentifier)
        return nameChain();
    failExpect(QStringLiteral("an expression"));
}

// INTERVAL 'text' unit [(p)] [TO unit [(p)]]
ExprP PParser::intervalLiteral()
{
    const Pos p = pos();
    ++m_i;
    const QString lit = StringValue(m_text, tok());
    ++m_i;
    // Reads one unit and returns its name. The precisions in parentheses, as in SECOND(2,3), are
    // checked for form and dropped.
    const auto unit = [&] {
        const QString u = upperWord();
        static const QStringList units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                          QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
        if (!units.contains(u))
            failExpect(QStringLiteral("YEAR MONTH DAY HOUR MINUTE SECOND"));
        ++m_i;
        if (acceptS("(")) {
            intLit();
            if (acceptS(","))
                intLit();
            expectS(")");
        }
        return u;
    };
    const QString leading = unit();
    // trailing stays a null string when there is no TO. INTERVAL '1-2' YEAR TO MONTH passes the
    // text with YEAR and MONTH to the conversion.
    const QString trailing = acceptW("TO") ? unit() : QString();
    Interval iv;
    // The value is converted while parsing, so a malformed interval is reported at the literal's
    // position and not when the code runs.
    if (!ParseIntervalLiteral(lit, leading, trailing, iv.ym, iv.v))
        failAt(p, 1867, QStringLiteral("ORA-01867: the interval is invalid"));
    ExprP e = mk(EK::Lit, p);
    e->val = QVariant::fromValue(iv);
    return e;
}

// EXTRACT(field FROM value): a call of EXTRACT with the field's name as its first argument.
ExprP PParser::extractCall()
{
    const Pos p = pos();
    ++m_i;
    expectS("(");
    // argList could not read this form, since FROM stands where it wants a comma or parenthesis.
    // EXTRACT(YEAR FROM d) becomes EXTRACT('YEAR', d).
    ExprP field = mk(EK::Lit, p);
    field->val = upperWord();
    ++m_i;
    expectW("FROM");
    ExprP e = mk(EK::Name, p);
    Seg s;
    s.name = QStringLiteral("EXTRACT");
    s.sym = Sym(s.name);
    s.call = true;
    s.args.push_back(std::move(field));
    s.argNames << QString();
    s.args.push_back(expr());
    s.argNames << QString();
    expectS(")");
    e->segs.push_back(std::move(s));
    return e;
}

// args[0] is the place of the selector and the WHEN and THEN expressions follow in pairs, so n
// branches give 2n + 1 entries.
ExprP PParser::caseExpr()
{
    const Pos p = pos();
    expectW("CASE");
    ExprP e = mk(EK::Case, p);
    if (!atW("WHEN")) {
        e->hasSelector = true;
        e->args.push_back(expr());
    } else {
        // A null entry keeps the pairs starting at index 1 when there is no selector. Code that
        // walks args must expect it.
        e->args.push_back(nullptr);
    }
    while (acceptW("WHEN")) {
        e->args.push_back(expr());
        expectW("THEN");
        e->args.push_back(expr());
    }
    // With fewer than three entries no WHEN pair was read.
    if (e->args.size() < 3)
        failExpect(QStringLiteral("when"));
    // Without ELSE, elseExpr is left as the new node had it. The expression form closes with END
    // alone, unlike the CASE statement, which needs END CASE.
    if (acceptW("ELSE"))
        e->elseExpr = expr();
    expectW("END");
    return e;
}
} // namespace oda::embedded::plsql
