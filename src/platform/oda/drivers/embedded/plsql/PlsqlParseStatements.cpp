// The PL/SQL parser, statements: each statement of the language, labels, and embedded SQL read up
// to its semicolon with its INTO and RETURNING INTO targets taken out.
#include "platform/oda/drivers/embedded/plsql/PlsqlParser.h"

namespace oda::embedded::plsql {

// Reads statements one at a time and builds their nodes. statement takes the labels, then
// labelledStatement picks a reader by the leading word; compound statements call statements again
// for their bodies and name the words that end them, which stay unread for the caller to check.
// Embedded SQL is not parsed but copied as text, with its PL/SQL targets lifted out as
// expressions. The copying stops in front of the semicolon, so its callers must finish with
// endStmt, as the other simple statements do.
std::unique_ptr<SqlText> PParser::sqlStatement(bool stopAtLoop)
{
    auto q = std::make_unique<SqlText>();
    const int start = curPos();
    // offset and pos describe the first token of the statement in the whole source, while text
    // will be a shortened copy.
    q->offset = start;
    q->pos = pos();
    q->verb = upperWord();
    int depth = 0;
    bool seenFrom = false, selectLike = q->verb == QLatin1String("SELECT") || q->verb == QLatin1String("WITH");
    QString out;
    // chunk marks where the source text not yet copied to out begins. Each clause taken out copies
    // up to itself and sets chunk behind itself.
    int chunk = start;
    int lastEnd = start;
    while (!atEnd()) {
        if (depth == 0 && atS(";"))
            break;
        // With stopAtLoop the caller has consumed the opening parenthesis, so a closing one at
        // depth 0 is its partner and is left unread.
        if (stopAtLoop && depth == 0 && atS(")"))
            break;
        if (atS("("))
            ++depth;
        else if (atS(")"))
            --depth;
        // Only an INTO before the outer FROM is a target list, and INSERT INTO is spared because
        // it is not selectLike. SELECT a INTO v FROM t leaves v in into and SELECT a FROM t, apart
        // from spacing, as the text.
        if (depth == 0 && selectLike && !seenFrom && (atW("INTO") || (atW("BULK") && atW("COLLECT", 1)))) {
            out += m_text.mid(chunk, curPos() - chunk);
            if (intoList(q->into))
                q->bulk = true;
            out += QLatin1Char(' ');
            chunk = curPos();
            // The token behind the targets has not been looked at yet; going on without advancing
            // lets FROM set seenFrom on the next turn.
            continue;
        }
        // Depth matters here: the FROM in EXTRACT(YEAR FROM d) or in a WITH subquery must not end
        // the search for INTO.
        if (depth == 0 && atW("FROM"))
            seenFrom = true;
        if (depth == 0 && !selectLike && (atW("RETURNING") || atW("RETURN"))) {
            // RETURNING exprs [BULK COLLECT] INTO targets
            out += m_text.mid(chunk, curPos() - chunk) + QStringLiteral("RETURNING ");
            ++m_i;
            chunk = curPos();
            // A depth of its own keeps words inside function calls in the returned expressions
            // from ending the scan. DELETE FROM t RETURNING a INTO v keeps RETURNING a in the text
            // and puts v in returningInto.
            int d2 = 0;
            while (!atEnd() && !(d2 == 0 && (atW("INTO") || atW("BULK") || atS(";")))) {
                if (atS("("))
                    ++d2;
                if (atS(")"))
                    --d2;
                ++m_i;
            }
            out += m_text.mid(chunk, curPos() - chunk);
            if (intoList(q->returningInto))
                q->returningBulk = true;
            chunk = curPos();
            // The cursor is usually on the semicolon now, so it must be tested before anything
            // advances past it.
            continue;
        }
        lastEnd = tok().end();
        ++m_i;
    }
    // Copies to the end of the last token, leaving out space and comments before the semicolon.
    // After a RETURNING clause chunk can lie beyond lastEnd, and the max then makes the piece
    // empty.
    out += m_text.mid(chunk, std::max(lastEnd, chunk) - chunk);
    q->text = out.trimmed();
    // A semicolon ends the statement only at depth 0, so an unclosed parenthesis runs on to the
    // end of the tokens and is reported here.
    if (depth != 0 && !stopAtLoop)
        failExpect(QStringLiteral(")"));
    return q;
}

// [BULK COLLECT] INTO target, ...: true for BULK COLLECT.
bool PParser::intoList(std::vector<ExprP> &targets)
{
    bool bulk = false;
    if (acceptW("BULK")) {
        expectW("COLLECT");
        bulk = true;
    }
    expectW("INTO");
    do {
        targets.push_back(target());
    } while (acceptS(","));
    return bulk;
}

// Reads something that can be assigned to, such as v, rec.f or t(i). It avoids expr so that no
// operator after the name is drawn in.
ExprP PParser::target()
{
    if (has(0) && tok().kind == TokenKind::Bind)
        return primary();
    return nameChain();
}

// The ending words are tested before each statement and not consumed, so the caller can see which
// one stopped the list. Running out of tokens is an error, never a silent end.
Body PParser::statements(std::initializer_list<const char *> enders)
{
    Body b;
    for (;;) {
        if (atEnd())
            failExpect(QStringLiteral("end"));
        for (const char *e : enders)
            if (atW(e))
                return b;
        b.push_back(statement());
    }
}

// The cursor of OPEN, FETCH and CLOSE: a (dotted) name, or a bind that holds a REF CURSOR.
void PParser::cursorName(Stmt &s)
{
    if (has(0) && tok().kind == TokenKind::Bind) {
        // Exactly one of target and cursor is filled, which tells a bind from a named cursor
        // later.
        s.target = primary();
        return;
    }
    s.cursor << ident();
    while (acceptS("."))
        s.cursor << ident();
}

// A cursor's arguments: [(expr, ...)]
void PParser::cursorArgs(Stmt &s)
{
    if (acceptS("(")) {
        if (!acceptS(")")) {
            do {
                s.cursorArgs.push_back(expr());
            } while (acceptS(","));
            expectS(")");
        }
    }
}

// Reads the labels in front of a statement and then the statement itself.
StmtP PParser::statement()
{
    Depth d(*this);
    QString label;
    labels(label);
    // Copied first because labelledStatement gets label by non-const reference and passes it on to
    // block. at is the label written before the statement, whereas label in a GOTO names its
    // destination.
    const QString at = label;
    StmtP s = labelledStatement(label);
    s->at = at;
    return s;
}

// Chooses the reader by the first word, keywords first; what is left must be an assignment or a
// procedure call. p is taken before anything is consumed, so the node points at the statement's
// first word.
StmtP PParser::labelledStatement(QString &label)
{
    const Pos p = pos();
    const QString w = upperWord();
    if (w == QLatin1String("GOTO")) {
        ++m_i;
        StmtP s = mkS(SK::Goto, p);
        s->label = ident();
        endStmt();
        return s;
    }
    if (w == QLatin1String("NULL")) {
        ++m_i;
        endStmt();
        return mkS(SK::Null, p);
    }
    if (w == QLatin1String("BEGIN") || w == QLatin1String("DECLARE")) {
        StmtP s = mkS(SK::Block, p);
        s->block = block(label);
        endStmt();
        return s;
    }
    if (w == QLatin1String("IF"))
        return ifStatement(p);
    if (w == QLatin1String("CASE"))
        return caseStatement(p);
    if (w == QLatin1String("LOOP")) {
        StmtP s = mkS(SK::Loop, p);
        s->label = label;
        loopBody(*s);
        return s;
    }
    if (w == QLatin1String("WHILE")) {
        ++m_i;
        StmtP s = mkS(SK::While, p);
        s->label = label;
        s->value = expr();
        loopBody(*s);
        return s;
    }
    if (w == QLatin1String("FOR"))
        return forStatement(label, p);
    if (w == QLatin1String("EXIT") || w == QLatin1String("CONTINUE")) {
        ++m_i;
        StmtP s = mkS(w == QLatin1String("EXIT") ? SK::Exit : SK::Continue, p);
        // WHEN has to be excluded or EXIT WHEN x would take it for a loop label. value stays unset
        // for an unconditional EXIT.
        if (atName() && !atW("WHEN"))
            s->label = ident();
        if (acceptW("WHEN"))
            s->value = expr();
        endStmt();
        return s;
    }
    if (w == QLatin1String("RETURN")) {
        ++m_i;
        StmtP s = mkS(SK::Return, p);
        // value stays unset for a RETURN without an expression.
        if (!atS(";"))
            s->value = expr();
        endStmt();
        return s;
    }
    if (w == QLatin1String("RAISE")) {
        ++m_i;
        StmtP s = mkS(SK::Raise, p);
        // A RAISE without a name leaves raiseName empty.
        if (!atS(";")) {
            s->raiseName << ident();
            while (acceptS("."))
                s->raiseName << ident();
        }
        endStmt();
        return s;
    }
    if (w == QLatin1String("GOTO"))
        failAt(p, 103, QStringLiteral("PLS-00103: Encountered the symbol \"GOTO\""));
    if (w == QLatin1String("OPEN"))
        return openStatement(p);
    if (w == QLatin1String("FETCH"))
        return fetchStatement(p);
    if (w == QLatin1String("CLOSE")) {
        ++m_i;
        StmtP s = mkS(SK::Close, p);
        cursorName(*s);
        endStmt();
        return s;
    }
    if (w == QLatin1String("EXECUTE") && atW("IMMEDIATE", 1))
        return executeImmediate(p);
    if (w == QLatin1String("FORALL"))
        return forallStatement(p);
    if (w == QLatin1String("PIPE"))
        failAt(p, 629, QStringLiteral("PLS-00629: PIPE statement cannot be used in non-pipelined functions"));
    static const char *const sqlVerbs[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "COMMIT", "ROLLBACK",
                                           "SAVEPOINT", "LOCK", "WITH"};
    for (const char *v : sqlVerbs) {
        // The next symbol decides whether the word is a SQL verb or a name. In lock := 1 the
        // assignment sign rules out SQL, and LOCK passes the check further down because
        // allowedReserved lists it.
        if (w == QLatin1String(v) && !atS(".", 1) && !atS(":=", 1) && !atS("(", 1)) {
            StmtP s = mkS(SK::Sql, p);
            s->sql = sqlStatement();
            endStmt();
            return s;
        }
    }
    // SET is also allowed as a name, so TRANSACTION must follow for it to be SQL.
    if (w == QLatin1String("SET") && atW("TRANSACTION", 1)) {
        StmtP s = mkS(SK::Sql, p);
        s->sql = sqlStatement();
        endStmt();
        return s;
    }
    // assignment or procedure call
    if (has(0) && tok().kind == TokenKind::Bind) {
        ExprP t = primary();
        StmtP s = mkS(SK::Assign, p);
        s->target = std::move(t);
        expectS(":=");
        s->value = expr();
        endStmt();
        return s;
    }
    if (!atName() || (tok().reserved && !allowedReserved()))
        failExpect(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with <an identifier>"));
    ExprP t = nameChain();
    if (acceptS(":=")) {
        StmtP s = mkS(SK::Assign, p);
        s->target = std::move(t);
        s->value = expr();
        endStmt();
        return s;
    }
    // nameChain may also return an attribute such as c%FOUND, which cannot be called.
    if (t->kind != EK::Name)
        failExpect(QStringLiteral(":="));
    StmtP s = mkS(SK::Call, p);
    s->value = std::move(t);
    endStmt();
    return s;
}

// IF ... THEN ... [ELSIF ... THEN ...] [ELSE ...] END IF;
StmtP PParser::ifStatement(Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::If, p);
    // conds and bodies run in parallel, and the ELSE body comes last without a condition: IF, one
    // ELSIF and ELSE give two conditions and three bodies.
    s->conds.push_back(expr());
    expectW("THEN");
    s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
    while (acceptW("ELSIF")) {
        s->conds.push_back(expr());
        expectW("THEN");
        s->bodies.push_back(statements({"ELSIF", "ELSE", "END"}));
    }
    if (acceptW("ELSE")) {
        s->hasElse = true;
        s->bodies.push_back(statements({"END"}));
    }
    expectW("END");
    expectW("IF");
    endStmt();
    return s;
}

// CASE [selector] WHEN ... THEN ... [ELSE ...] END CASE;
StmtP PParser::caseStatement(Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::Case, p);
    // An unset value marks the form whose WHENs are conditions; with a selector the WHENs hold
    // values to compare with it.
    if (!atW("WHEN"))
        s->value = expr();
    while (acceptW("WHEN")) {
        s->conds.push_back(expr());
        expectW("THEN");
        s->bodies.push_back(statements({"WHEN", "ELSE", "END"}));
    }
    if (s->conds.empty())
        failExpect(QStringLiteral("when"));
    if (acceptW("ELSE")) {
        s->hasElse = true;
        s->bodies.push_back(statements({"END"}));
    }
    expectW("END");
    expectW("CASE");
    // A name after END CASE is read and dropped.
    if (atName() && !atS(";"))
        ident();
    endStmt();
    return s;
}

// FOR i IN [REVERSE] lo .. hi, FOR r IN cursor [(args)], FOR r IN (query): then the loop.
StmtP PParser::forStatement(const QString &label, Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::ForNum, p);
    s->label = label;
    s->var = ident();
    s->varSym = Sym(s->var);
    expectW("IN");
    s->reverse = acceptW("REVERSE");
    if (atS("(") && (atW("SELECT", 1) || atW("WITH", 1))) {
        // The node starts as ForNum and is switched once a cursor or query is recognised.
        s->kind = SK::ForCursor;
        ++m_i;
        s->sql = sqlStatement(true);
        expectS(")");
    } else {
        // cursor name [(args)] or lo .. hi
        const int save = m_i;
        bool isCursor = false;
        // A name may start a cursor or a lower bound, so the tokens are scanned for whichever
        // comes first. FOR r IN c(1) LOOP meets LOOP and is a cursor; FOR i IN a .. b LOOP meets
        // the two dots and is a range. A leading number or REVERSE means a range without scanning.
        if (atName() && !s->reverse) {
            int k = m_i;
            while (k < int(m_toks.size()) && !(m_toks[size_t(k)].kind == TokenKind::Symbol && TokenText(m_text, m_toks[size_t(k)]) == u".."))
            {
                if (m_toks[size_t(k)].kind == TokenKind::Identifier && TokenText(m_text, m_toks[size_t(k)]).compare(u"LOOP", Qt::CaseInsensitive) == 0) {
                    isCursor = true;
                    break;
                }
                ++k;
            }
        }
        m_i = save;
        if (isCursor) {
            s->kind = SK::ForCursor;
            s->cursor << ident();
            while (acceptS("."))
                s->cursor << ident();
            cursorArgs(*s);
        } else {
            s->lo = expr();
            expectS("..");
            s->hi = expr();
        }
    }
    loopBody(*s);
    return s;
}

// OPEN c [(args)] [FOR query | FOR text [USING ...]];
StmtP PParser::openStatement(Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::Open, p);
    cursorName(*s);
    cursorArgs(*s);
    if (acceptW("FOR")) {
        // A written-out query is kept in sql; otherwise value holds an expression giving the query
        // text, and only that form takes USING.
        if (atW("SELECT") || atW("WITH")) {
            s->sql = sqlStatement();
        } else {
            s->value = expr();
            usingClause(*s);
        }
    }
    endStmt();
    return s;
}

// FETCH c [BULK COLLECT] INTO targets [LIMIT n];
StmtP PParser::fetchStatement(Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::Fetch, p);
    cursorName(*s);
    if (intoList(s->into))
        s->bulk = true;
    if (acceptW("LIMIT"))
        s->limit = expr();
    endStmt();
    return s;
}

// EXECUTE IMMEDIATE text [BULK COLLECT] [INTO ...] [USING ...] [RETURNING INTO ...];
StmtP PParser::executeImmediate(Pos p)
{
    m_i += 2;
    StmtP s = mkS(SK::ExecImmediate, p);
    s->value = expr();
    // The clauses are accepted in the order they come. BULK COLLECT only sets the flag, and the
    // INTO behind it is read on the next turn.
    for (;;) {
        if (atW("BULK") && atW("COLLECT", 1)) {
            m_i += 2;
            s->bulk = true;
            continue;
        }
        if (acceptW("INTO")) {
            do {
                s->into.push_back(target());
            } while (acceptS(","));
            continue;
        }
        if (atW("USING")) {
            usingClause(*s);
            continue;
        }
        if (acceptW("RETURNING") || acceptW("RETURN")) {
            if (acceptW("BULK"))
                expectW("COLLECT");
            expectW("INTO");
            do {
                // RETURNING targets are appended to the USING arguments as OUT binds, so USING a
                // RETURNING INTO b gives arguments a, b with modes 0, 1.
                s->usingArgs.push_back(target());
                s->usingModes.push_back(1);
            } while (acceptS(","));
            continue;
        }
        break;
    }
    endStmt();
    return s;
}

// FORALL i IN bounds | INDICES OF c | VALUES OF c [SAVE EXCEPTIONS] dml;
StmtP PParser::forallStatement(Pos p)
{
    ++m_i;
    StmtP s = mkS(SK::Forall, p);
    s->var = ident();
    s->varSym = Sym(s->var);
    expectW("IN");
    if (atW("INDICES") || atW("VALUES")) {
        // label is borrowed to hold the kind of index source; with plain bounds it is not set
        // here.
        s->label = upperWord(); // INDICES or VALUES
        m_i += 1;
        expectW("OF");
        s->value = nameChain();
        if (acceptW("BETWEEN")) {
            // addExpr leaves the AND between the bounds unread, which expr would take as an
            // operator.
            s->lo = addExpr();
            expectW("AND");
            s->hi = addExpr();
        }
    } else {
        s->lo = expr();
        expectS("..");
        s->hi = expr();
    }
    if (acceptW("SAVE")) {
        expectW("EXCEPTIONS");
        s->saveExceptions = true;
    }
    // The body is one DML statement, written out or run by EXECUTE IMMEDIATE.
    if (atW("EXECUTE") && atW("IMMEDIATE", 1)) {
        // statement reads the semicolon too, so this path returns without endStmt, unlike the SQL
        // path below.
        s->inner = statement();
        return s;
    }
    const Pos ip = pos();
    StmtP inner = mkS(SK::Sql, ip);
    inner->sql = sqlStatement();
    endStmt();
    s->inner = std::move(inner);
    return s;
}

// Several labels may stand in a row; each overwrites the one before, so the last is kept.
void PParser::labels(QString &label)
{
    // "<<" is one symbol; ">>" may be one or two
    while (atS("<<") || (atS("<") && atS("<", 1))) {
        m_i += atS("<<") ? 1 : 2;
        label = ident();
        if (!acceptS(">>")) {
            expectS(">");
            expectS(">");
        }
    }
}

// Does nothing when USING is absent. Modes are 0 for IN, which is also the default, 1 for OUT and
// 2 for IN OUT.
void PParser::usingClause(Stmt &s)
{
    if (!acceptW("USING"))
        return;
    do {
        int mode = 0;
        if (acceptW("IN")) {
            if (acceptW("OUT"))
                mode = 2;
        } else if (acceptW("OUT")) {
            mode = 1;
        }
        // A bind that is written back must be something assignable, so it is read as a target; a
        // plain IN bind may be any expression. Arguments and modes are pushed together and stay
        // parallel.
        s.usingArgs.push_back(mode ? target() : expr());
        s.usingModes.push_back(mode);
    } while (acceptS(","));
}

// Shared by the LOOP, WHILE and FOR forms, whose callers leave the cursor on LOOP. A name after
// END LOOP is read and dropped without being compared with the loop's label.
void PParser::loopBody(Stmt &s)
{
    expectW("LOOP");
    s.body = statements({"END"});
    expectW("END");
    expectW("LOOP");
    if (atName())
        ident();
    endStmt();
}
} // namespace oda::embedded::plsql
