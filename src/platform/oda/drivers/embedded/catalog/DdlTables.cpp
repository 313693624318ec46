// DDL of tables and columns: column types and defaults, CREATE TABLE (also AS a query), the
// columns a query gives, ALTER TABLE and the rename of a table.
#include "platform/oda/drivers/embedded/catalog/DdlInternal.h"
#include "platform/oda/drivers/embedded/catalog/ParserScan.h"

#include <QRegularExpression>
#include <optional>

namespace oda::embedded::ddl {

// A number in a type's parentheses (a length, precision or scale).
int Ddl::typeNumber()
{
    const Token &n = cur();
    // toInt() yields 0 for text that is no whole int, such as 1.5. The range checks of
    // parseCharType() and parseNumberType() then refuse that 0 as a length or a precision.
    if (n.kind != TokenKind::Number)
        fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"));
    next();
    return TokenText(text(), n).toInt();
}

// VARCHAR2, NVARCHAR2, CHAR, NCHAR and RAW with their length and its semantics (tt: the type's token).
void Ddl::parseCharType(ColumnInfo &c, QString t, const Token &tt)
{
    // The two synonyms are folded into their stored names first, because every test below, and the
    // name saved in the catalogue, knows only VARCHAR2 and CHAR.
    if (t == QLatin1String("VARCHAR"))
        t = QStringLiteral("VARCHAR2");
    if (t == QLatin1String("CHARACTER"))
        t = QStringLiteral("CHAR");
    // CHAR and NCHAR may come without a length and then hold one character or byte. The
    // variable-length types and RAW have no such default and fail with ORA-00906.
    int n = 1;
    // The session's NLS_LENGTH_SEMANTICS decides only where the type itself says neither CHAR nor
    // BYTE; a word after the number overrides it.
    bool charSem = S.nls.value(QStringLiteral("NLS_LENGTH_SEMANTICS")) == QLatin1String("CHAR");
    if (acceptS("(")) {
        n = typeNumber();
        if (acceptW("CHAR"))
            charSem = true;
        else if (acceptW("BYTE"))
            charSem = false;
        expectS(")");
    } else if (t == QLatin1String("VARCHAR2") || t == QLatin1String("NVARCHAR2") || t == QLatin1String("RAW")) {
        fail(906, QStringLiteral("missing left parenthesis"));
    }
    // Of the names that reach this method only NVARCHAR2 and NCHAR begin with N. Their length
    // always counts characters, whatever the session setting says.
    const bool national = t.startsWith(QLatin1Char('N'));
    if (national)
        charSem = true;
    // The limits of MAX_STRING_SIZE = STANDARD, the server's default.
    const int most = t == QLatin1String("VARCHAR2") ? 4000 : t == QLatin1String("NCHAR") ? 1000 : 2000;
    // The limit applies to the number as written, before any conversion to bytes: NVARCHAR2(2000)
    // passes, while NCHAR(1001) and VARCHAR2(0) fail. The error points at the type's own token,
    // since the parser has moved past it by now.
    if (n < 1 || n > most)
        fail(910, QStringLiteral("specified length too long for its datatype"), tt.pos);
    c.dataType = t;
    // A charLength of 0 marks a type that is not a character one. insertColumn() and
    // modifyColumns() test it to decide whether char_length and char_used are filled, so RAW must
    // leave it at 0.
    c.charLength = t == QLatin1String("RAW") ? 0 : n;
    c.charUsed = charSem && t != QLatin1String("RAW");
    // The length in bytes takes the widest character: VARCHAR2(10 CHAR) gives 10 * 4 = 40,
    // VARCHAR2(10 BYTE) gives 10, NVARCHAR2(10) gives 10 * 2 = 20 and RAW(10) gives 10.
    c.length = t == QLatin1String("RAW") ? n : (charSem ? n * (national ? 2 : 4) : n);
    if (national)
        c.length = n * 2;
}

// NUMBER, NUMERIC, DECIMAL and DEC with their precision and scale.
void Ddl::parseNumberType(ColumnInfo &c, const QString &t)
{
    // A bare NUMBER changes neither precision nor scale, so both keep the -1 that parseType() set
    // before the call, which stands for "not constrained".
    c.dataType = QStringLiteral("NUMBER");
    c.length = 22;
    if (acceptS("(")) {
        // The star leaves the precision open while a scale may still follow: NUMBER(*,2) ends with
        // precision -1 and scale 2. This is why the range check below lets -1 through.
        if (acceptS("*"))
            c.precision = -1;
        else
            c.precision = typeNumber();
        if (c.precision > 38 || (c.precision < 1 && c.precision != -1))
            fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"));
        // A precision without a scale means whole numbers, so NUMBER(5) is NUMBER(5,0). The -1 set
        // earlier must not survive here, or the column would count as having no scale.
        c.scale = 0;
        if (acceptS(",")) {
            // typeNumber() accepts a number token only, so the sign is taken before it.
            // NUMBER(5,-2) reads the minus, then 2, and stores a scale of -2.
            bool neg = acceptS("-");
            c.scale = typeNumber() * (neg ? -1 : 1);
            if (c.scale < -84 || c.scale > 127)
                fail(1728, QStringLiteral("numeric scale specifier is out of range (-84 to 127)"));
        }
        expectS(")");
    } else if (t != QLatin1String("NUMBER")) {
        // Unlike a bare NUMBER, a bare NUMERIC, DECIMAL or DEC is a whole number of 38 digits.
        c.precision = 38;
        c.scale = 0;
    }
}

// TIMESTAMP(n) [WITH [LOCAL] TIME ZONE].
void Ddl::parseTimestampType(ColumnInfo &c)
{
    // Without parentheses the fraction has six digits. The number ends up twice in the column:
    // inside the type's name, as in "TIMESTAMP(3) WITH TIME ZONE", and in the scale.
    int frac = 6;
    if (acceptS("(")) {
        frac = typeNumber();
        expectS(")");
    }
    QString full = QStringLiteral("TIMESTAMP(%1)").arg(frac);
    c.length = 11;
    if (acceptW("WITH")) {
        if (acceptW("LOCAL")) {
            full += QStringLiteral(" WITH LOCAL TIME ZONE");
        } else {
            full += QStringLiteral(" WITH TIME ZONE");
            // The type that stores its zone takes two bytes more than the plain and the LOCAL one,
            // which both keep 11.
            c.length = 13;
        }
        expectW("TIME");
        expectW("ZONE");
    }
    c.dataType = full;
    c.scale = frac;
}

// INTERVAL YEAR(n) TO MONTH and INTERVAL DAY(n) TO SECOND(m).
void Ddl::parseIntervalType(ColumnInfo &c)
{
    // Stored as whole nanoseconds (DAY TO SECOND) or months (YEAR TO MONTH).
    const auto precision = [&](int def) {
        // Reads an optional "(n)" and returns def when there is none. Both limits are inclusive,
        // so 0 and 9 pass and 10 fails with ORA-30088.
        int p = def;
        if (acceptS("(")) {
            p = typeNumber();
            expectS(")");
        }
        if (p < 0 || p > 9)
            fail(30088, QStringLiteral("datetime/interval precision is out of range"));
        return p;
    };
    if (acceptW("YEAR")) {
        const int lead = precision(2);
        expectW("TO");
        expectW("MONTH");
        // The name always spells out the precision, even one the statement left to the default:
        // INTERVAL YEAR TO MONTH is saved as "INTERVAL YEAR(2) TO MONTH" with precision 2 and
        // scale 0.
        c.dataType = QStringLiteral("INTERVAL YEAR(") + QString::number(lead) + QStringLiteral(") TO MONTH");
        c.length = 5;
        c.precision = lead;
        c.scale = 0;
        return;
    }
    expectW("DAY");
    const int lead = precision(2);
    expectW("TO");
    expectW("SECOND");
    const int frac = precision(6);
    // Both precisions go into the name and again into precision and scale: INTERVAL DAY(3) TO
    // SECOND becomes "INTERVAL DAY(3) TO SECOND(6)" with precision 3 and scale 6.
    c.dataType = QStringLiteral("INTERVAL DAY(") + QString::number(lead) + QStringLiteral(") TO SECOND(") + QString::number(frac)
        + QLatin1Char(')');
    c.length = 11;
    c.precision = lead;
    c.scale = frac;
}

// Reads one type at the current token and fills the type fields of c, leaving the parser on the
// token after it. The name, default and nullability of c are not touched. Families with parameters
// of their own go to the helpers above; an unknown name fails with ORA-00902. resultColumn() also
// runs it on a parser of its own, over the type text of a query's column.
void Ddl::parseType(ColumnInfo &c)
{
    // Kept for the position of error messages, as ident() and the helpers move the parser on.
    const Token &tt = cur();
    QString t = ident();
    // -1 stands for "not given" in both fields and is saved as NULL. It has to be set before any
    // branch, because several types below assign only one of the two or neither.
    c.precision = -1;
    c.scale = -1;
    if (t == QLatin1String("VARCHAR2") || t == QLatin1String("VARCHAR") || t == QLatin1String("NVARCHAR2")
        || t == QLatin1String("CHAR") || t == QLatin1String("NCHAR") || t == QLatin1String("RAW")
        || t == QLatin1String("CHARACTER")) {
        parseCharType(c, t, tt);
        return;
    }
    if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") || t == QLatin1String("DEC")) {
        parseNumberType(c, t);
        return;
    }
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("SMALLINT")) {
        // The precision stays -1 and the scale is 0, the same as NUMBER(*,0): any size, but no
        // fraction.
        c.dataType = QStringLiteral("NUMBER");
        c.length = 22;
        c.scale = 0;
        return;
    }
    if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL") || t == QLatin1String("DOUBLE")) {
        if (t == QLatin1String("DOUBLE"))
            expectW("PRECISION");
        // The precision of a FLOAT counts binary digits, hence 126 by default and 63 for REAL. The
        // scale stays -1, which keeps it apart from a decimal NUMBER.
        c.dataType = QStringLiteral("FLOAT");
        c.length = 22;
        c.precision = t == QLatin1String("REAL") ? 63 : 126;
        if (acceptS("(")) {
            c.precision = typeNumber();
            expectS(")");
        }
        return;
    }
    if (t == QLatin1String("BINARY_FLOAT") || t == QLatin1String("BINARY_DOUBLE")) {
        c.dataType = t;
        c.length = t == QLatin1String("BINARY_FLOAT") ? 4 : 8;
        return;
    }
    if (t == QLatin1String("DATE")) {
        c.dataType = t;
        c.length = 7;
        return;
    }
    if (t == QLatin1String("TIMESTAMP")) {
        parseTimestampType(c);
        return;
    }
    if (t == QLatin1String("INTERVAL")) {
        parseIntervalType(c);
        return;
    }
    if (t == QLatin1String("CLOB") || t == QLatin1String("NCLOB") || t == QLatin1String("BLOB") || t == QLatin1String("BFILE")) {
        c.dataType = t;
        c.length = 4000;
        return;
    }
    if (t == QLatin1String("LONG")) {
        // LONG RAW is two words, so the second one must be taken here; left behind, it would be
        // read as the start of a column clause.
        c.dataType = acceptW("RAW") ? QStringLiteral("LONG RAW") : QStringLiteral("LONG");
        c.length = 0;
        return;
    }
    if (t == QLatin1String("ROWID") || t == QLatin1String("UROWID")) {
        c.dataType = t;
        c.length = 10;
        // A size after ROWID or UROWID is read so that the statement parses, but it does not
        // change the recorded length of 10.
        if (acceptS("(")) {
            typeNumber();
            expectS(")");
        }
        return;
    }
    // The second half of the test takes tokens as it goes: SYS, the dot, then the name. When the
    // name is not XMLTYPE the tokens are gone, which does no harm, since the only thing left is
    // the error below, and that points at tt.
    if (t == QLatin1String("XMLTYPE") || (t == QLatin1String("SYS") && acceptS(".") && ident() == QLatin1String("XMLTYPE"))) {
        c.dataType = QStringLiteral("XMLTYPE");
        c.length = 2000;
        return;
    }
    fail(902, QStringLiteral("invalid datatype"), tt.pos);
}

// Chooses the SQLite column affinity for an Oracle type. It matters for what is stored: under
// NUMERIC the text '007' would turn into the number 7, so character types must get TEXT. Intervals
// are INTEGER because they are kept as whole nanoseconds or months. Whatever has no case of its
// own, dates and CLOBs among them, is TEXT.
QString Ddl::Affinity(const QString &dataType)
{
    const OraType t = TypeFromName(dataType);
    switch (t) {
    case OraType::Number:
    case OraType::BinaryDouble:
    case OraType::BinaryFloat:
        return QStringLiteral("NUMERIC");
    case OraType::Raw:
    case OraType::LongRaw:
    case OraType::Blob:
        return QStringLiteral("BLOB");
    case OraType::IntervalDS:
    case OraType::IntervalYM:
        return QStringLiteral("INTEGER");
    default:
        return QStringLiteral("TEXT");
    }
}

// Takes the source text of a default and leaves the parser on whatever ends it. The text is
// returned untranslated, as the catalogue keeps it in Oracle's own syntax.
QString Ddl::parseDefaultText()
{
    // Up to the next column constraint or the end of the column.
    const int start = curPos();
    // NULL ends the default only when something stands before it: in "DEFAULT NULL" it is the
    // value itself, in "DEFAULT 5 NULL" it is the next clause and the default is 5.
    ScanToTopLevel(*this, [&] {
        return atS(",") || atW("CONSTRAINT") || atW("NOT") || (atW("NULL") && curPos() > start) || atW("PRIMARY")
            || atW("UNIQUE") || atW("CHECK") || atW("REFERENCES") || atW("ENABLE") || atW("DISABLE");
    });
    // Oracle keeps the text up to the next clause, trailing blanks included ("SYSDATE  ",
    // "NULL "); a line break ends it, so that one-column-per-line scripts read back clean.
    QString def = text().mid(start, (atEnd() ? prevEnd() : curPos()) - start);
    // tail is the index just past the last character that is not blank, so only line breaks after
    // the expression are looked for and those inside it stay. For "SYSDATE", two blanks, a line
    // break and more blanks, tail is 7, the break is found at 9 and the two blanks are kept.
    const int tail = int(std::find_if(def.crbegin(), def.crend(), [](QChar ch) { return !ch.isSpace(); }).base() - def.cbegin());
    const int brk = def.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")), tail);
    if (brk >= 0)
        def.truncate(brk);
    return def;
}

// Passes over storage and physical options, which have no effect here. It stops without an error
// at the first token it does not know, so the caller must check what is left: createTable() does
// it with endOrFail(), alterTable() with its test for the end.
void Ddl::skipOptions()
{
    // AS is in the list so that the loop steps over it and stops right at the SELECT or WITH of a
    // CREATE TABLE ... AS, where createTable() picks the query up.
    static const QSet<QString> words = {
        QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"), QStringLiteral("PCTUSED"), QStringLiteral("INITRANS"),
        QStringLiteral("MAXTRANS"), QStringLiteral("STORAGE"), QStringLiteral("LOGGING"), QStringLiteral("NOLOGGING"),
        QStringLiteral("COMPRESS"), QStringLiteral("NOCOMPRESS"), QStringLiteral("CACHE"), QStringLiteral("NOCACHE"),
        QStringLiteral("PARALLEL"), QStringLiteral("NOPARALLEL"), QStringLiteral("MONITORING"), QStringLiteral("NOMONITORING"),
        QStringLiteral("SEGMENT"), QStringLiteral("ONLINE"), QStringLiteral("COMPUTE"), QStringLiteral("STATISTICS"),
        QStringLiteral("ROWDEPENDENCIES"), QStringLiteral("NOROWDEPENDENCIES"), QStringLiteral("LOB"), QStringLiteral("ORGANIZATION"),
        QStringLiteral("HEAP"), QStringLiteral("CREATION"), QStringLiteral("DEFERRED"), QStringLiteral("IMMEDIATE"),
        QStringLiteral("REVERSE"), QStringLiteral("VISIBLE"), QStringLiteral("INVISIBLE"), QStringLiteral("ON"),
        QStringLiteral("COMMIT"), QStringLiteral("DELETE"), QStringLiteral("PRESERVE"), QStringLiteral("ROWS"),
        QStringLiteral("FLASHBACK"), QStringLiteral("ARCHIVE"), QStringLiteral("RESULT_CACHE"), QStringLiteral("STORE"),
        QStringLiteral("AS"), QStringLiteral("SECUREFILE"), QStringLiteral("BASICFILE"), QStringLiteral("ENABLE"),
        QStringLiteral("DISABLE"), QStringLiteral("ROW"), QStringLiteral("MOVEMENT"), QStringLiteral("CHUNK"),
        QStringLiteral("RETENTION"), QStringLiteral("PCTVERSION"), QStringLiteral("FREEPOOLS"), QStringLiteral("BUFFER_POOL"),
        QStringLiteral("DEFAULT"), QStringLiteral("INITIAL"), QStringLiteral("NEXT"), QStringLiteral("MINEXTENTS"),
        QStringLiteral("MAXEXTENTS"), QStringLiteral("PCTINCREASE"), QStringLiteral("FREELISTS"), QStringLiteral("UNLIMITED"),
        QStringLiteral("INDEX"), QStringLiteral("NOSORT"), QStringLiteral("READS"), QStringLiteral("KEEP"),
        QStringLiteral("RECYCLE"), QStringLiteral("FOR"), QStringLiteral("OLTP"), QStringLiteral("BASIC"),
    };
    while (!atEnd()) {
        // This test has to come before the one for parentheses, or a query written as "(SELECT
        // ...)" would be skipped as if it were an option's argument.
        if (atW("SELECT") || atW("WITH") || (atS("(") && (atW("SELECT", 1) || atW("WITH", 1))))
            break; // the query of CREATE TABLE ... AS
        if (atS("(")) {
            skipParenthesized();
            continue;
        }
        if (cur().kind == TokenKind::Number || cur().kind == TokenKind::String) {
            next();
            continue;
        }
        if (cur().kind == TokenKind::Identifier && words.contains(word())) {
            next();
            continue;
        }
        // Accepts one unknown identifier directly after a known word: in TABLESPACE USERS the name
        // passes because TABLESPACE precedes it. A second unknown word in a row stops the loop,
        // since the word before it is not in the list.
        if (cur().kind == TokenKind::Identifier && !atEnd() && atS("(", 1) == false && words.contains(word(-1))) {
            next(); // a tablespace or buffer pool name
            continue;
        }
        break;
    }
}

// Parses one column, name and type first and then its clauses in whatever order they come. The
// column is appended to cols, and each constraint written with it to cons, so that createTable(),
// addColumns() and modifyColumns() handle them like those written on their own. Nothing is looked
// up or changed in the database here.
void Ddl::parseColumn(std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons, bool typeOptional)
{
    ColumnDef d;
    // A reserved word names no column unless quoted (CREATE TABLE T (DATE DATE)).
    if (cur().kind == TokenKind::Identifier && cur().reserved && !atW("COLUMN_VALUE") && !atW("NESTED_TABLE_ID"))
        fail(904, QStringLiteral(": invalid identifier"), cur().pos);
    d.info.name = ident();
    // In MODIFY the type may be missing. It counts as missing when a DEFAULT, NOT, NULL or the end
    // of the column follows the name, and dataType then stays empty, which tells modifyColumns()
    // to leave the type alone.
    if (!typeOptional || !(atW("DEFAULT") || atW("NOT") || atW("NULL") || atS(",") || atS(")") || atEnd()))
        parseType(d.info);
    // Each round takes one clause. The first token that begins none of them ends the loop and is
    // left for the caller, which expects a comma or a closing parenthesis there.
    for (;;) {
        if (acceptW("DEFAULT")) {
            // ON alone does not settle it, so both words are checked before either is taken. They
            // must be gone before parseDefaultText() runs, which would otherwise copy them into
            // the default.
            if (atW("ON") && atW("NULL", 1)) {
                next();
                next();
                d.info.defaultOnNull = true; // and so never NULL
                d.info.nullable = false;
            }
            d.info.defaultText = parseDefaultText();
            continue;
        }
        if (atW("GENERATED") || atW("AS")) {
            // A plain AS and GENERATED ALWAYS mean the same, so always starts as true and the
            // ALWAYS branch has nothing to do. Only BY DEFAULT clears it, and only after BY
            // DEFAULT can ON NULL follow.
            bool always = true, onNull = false;
            if (acceptW("GENERATED")) {
                if (acceptW("ALWAYS")) {
                } else if (acceptW("BY")) {
                    expectW("DEFAULT");
                    always = false;
                    if (acceptW("ON")) {
                        expectW("NULL");
                        onNull = true;
                    }
                }
            }
            expectW("AS");
            if (acceptW("IDENTITY")) {
                d.info.identity = true;
                d.info.identityAlways = always;
                d.info.defaultOnNull = onNull;
                if (acceptS("(")) {
                    while (!atEnd() && !atS(")"))
                        next();
                    expectS(")");
                }
                continue;
            }
            // The expression is kept as written. createTable() and addColumns() translate it when
            // they build the stored column, and insertColumn() saves this source text in
            // data_default.
            d.virtualExpr = parenthesizedText();
            acceptW("VIRTUAL");
            d.info.virtualCol = true;
            continue;
        }
        // The name belongs to the one constraint that follows it. Being declared inside the loop
        // it is empty again for the next clause, so a name cannot carry over to a second
        // constraint.
        QString cname;
        if (acceptW("CONSTRAINT"))
            cname = ident();
        // A constraint written with the column, and the state clauses after it.
        const auto columnConstraint = [&](const char *type, const QString &condition, bool ofColumn) {
            ConstraintDef c;
            c.name = cname;
            c.type = QString::fromLatin1(type);
            c.condition = condition;
            // A CHECK passes false and records no column, as its condition may name others.
            // dropColumns() therefore finds the columns of a check in its condition and not in the
            // column list.
            if (ofColumn)
                c.columns << d.info.name;
            // parseReferences() starts at the word REFERENCES. That is why the branch below only
            // tests for the word with atW(), where the other constraints take theirs with
            // acceptW().
            if (c.type == QLatin1String("R"))
                parseReferences(c);
            parseConstraintState(c);
            cons.push_back(c);
        };
        if (atW("NOT") && atW("NULL", 1)) {
            next();
            next();
            d.info.nullable = false;
            // NOT NULL is saved as a check with exactly this text, the quoted name followed by "
            // IS NOT NULL". resultColumn() and dropNotNull() find the constraint by comparing the
            // whole text and modifyColumns() by its ending, so the wording must stay the same in
            // all of them.
            columnConstraint("C", QuoteName(d.info.name) + QStringLiteral(" IS NOT NULL"), true);
            continue;
        }
        // NULL changes nothing by itself in a new column. The flag is for MODIFY, where
        // alterModifyColumns() turns it into the removal of the NOT NULL.
        if (acceptW("NULL")) {
            d.explicitNull = true;
            continue;
        }
        if (acceptW("PRIMARY")) {
            expectW("KEY");
            columnConstraint("P", QString(), true);
            continue;
        }
        if (acceptW("UNIQUE")) {
            columnConstraint("U", QString(), true);
            continue;
        }
        if (atW("REFERENCES")) {
            columnConstraint("R", QString(), true);
            continue;
        }
        if (acceptW("CHECK")) {
            columnConstraint("C", parenthesizedText(), false);
            continue;
        }
        // A CONSTRAINT name was read, but none of the constraints above followed it.
        if (!cname.isEmpty())
            fail(902, QStringLiteral("invalid datatype"));
        if (atW("ENABLE") || atW("DISABLE") || atW("SORT") || atW("ENCRYPT") || atW("INVISIBLE") || atW("VISIBLE")) {
            next();
            continue;
        }
        break;
    }
    // An identity column never holds NULL, even when the statement does not say so. It gets the
    // same kind of check as a written NOT NULL, so the catalogue shows it and a rebuild of the
    // constraints includes it.
    if (d.info.identity) {
        d.info.nullable = false;
        ConstraintDef c;
        c.type = QStringLiteral("C");
        c.condition = QuoteName(d.info.name) + QStringLiteral(" IS NOT NULL");
        c.columns << d.info.name;
        cons.push_back(c);
    }
    cols.push_back(d);
}

// Parses the whole statement from the table's name on, then hands the work to ddl() as a function.
// A syntax error is thus raised before the catalogue is touched. Inside the function the order
// counts: name checks, columns, stored table, catalogue rows, data, constraints, and last the
// objects that enforce them.
bool Ddl::createTable(bool temporary)
{
    QString owner, name;
    qualifiedName(owner, name);
    // A global temporary table empties at COMMIT unless it keeps its rows for the session.
    QString duration;
    if (temporary) {
        static const QRegularExpression preserve(QStringLiteral("\\bON\\s+COMMIT\\s+PRESERVE\\s+ROWS\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // The clause is searched in the raw text from here on, because skipOptions() later steps
        // over ON COMMIT PRESERVE ROWS without noting it. An empty duration means a permanent
        // table further down.
        QString rest = text().mid(curPos());
        // Only the table's own options, not the text of an AS query.
        static const QRegularExpression query(QStringLiteral("\\bAS\\s*\\(?\\s*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch q = query.match(rest);
        if (q.hasMatch())
            rest.truncate(q.capturedStart());
        duration = preserve.match(rest).hasMatch() ? QStringLiteral("SYS$SESSION") : QStringLiteral("SYS$TRANSACTION");
    }
    std::vector<ColumnDef> cols;
    std::vector<ConstraintDef> cons;
    QString asSelect;
    if (acceptS("(")) {
        // A parenthesis may mix columns and table constraints in any order. The first word tells
        // them apart, since none of these words can begin an unquoted column name.
        do {
            if (atW("CONSTRAINT") || atW("PRIMARY") || atW("UNIQUE") || atW("FOREIGN") || atW("CHECK"))
                parseOutOfLine(cons);
            else
                parseColumn(cols, cons);
        } while (acceptS(","));
        expectS(")");
    }
    // ORGANIZATION INDEX: stored as any table, shown as an index-organized one.
    bool indexOrganized = false;
    // Only looks ahead by the offset o and leaves the parser in place. It must run before
    // skipOptions(), which passes over ORGANIZATION and INDEX, and it stops at the query so that
    // words in there do not count.
    for (int o = 0; !atEnd() && index() + o < int(tokens().size()) && !atW("SELECT", o) && !atW("WITH", o); ++o)
        if (atW("ORGANIZATION", o) && atW("INDEX", o + 1))
            indexOrganized = true;
    skipOptions();
    if (atW("SELECT") || atW("WITH") || (atS("(") && atW("SELECT", 1))) {
        // The query is kept as text and translated when the function below runs. Its tokens are
        // still consumed, or endOrFail() would take them for rubbish after the statement.
        asSelect = text().mid(curPos());
        while (!atEnd())
            next();
    } else if (cols.empty()) {
        fail(906, QStringLiteral("missing left parenthesis"));
    }
    endOrFail();
    // The function owns copies of cols and cons and adds the query's columns to them, hence
    // mutable.
    ddl([=](Session &s) mutable {
        requireCreate(s, owner, QStringLiteral("TABLE"));
        if (nameUsed(s, owner, name))
            Throw(955, QStringLiteral("name is already used by an existing object"));
        // SQLite ignores letter case in table names, so "Emp" and "EMP", two different names in
        // Oracle when quoted, cannot both exist as stored tables.
        refuseCaseTwin(s, owner, name);
        if (!asSelect.isEmpty()) {
            auto t = TranslateStatement(s, asSelect);
            if (!t->unnamedColumns.empty())
                Throw(998, QStringLiteral("must name this expression with a column alias"));
            // The query is prepared only to ask for the number, names and origins of its columns;
            // it is not stepped here, so no row is read yet.
            SqlStmt probe(s.db(), t->sql);
            const int n = sqlite3_column_count(probe.handle());
            for (int i = 0; i < n; ++i) {
                cols.push_back(resultColumn(s, probe.handle(), i, *t, false));
                // The NOT NULL of a source column is carried over as a constraint of the new
                // table, with no name set here, as a source name belongs to the source's own
                // constraint.
                if (cols.back().notNull) {
                    ConstraintDef c;
                    c.type = QStringLiteral("C");
                    c.condition = QuoteName(cols.back().info.name) + QStringLiteral(" IS NOT NULL");
                    c.columns << cols.back().info.name;
                    cons.push_back(c);
                }
            }
        }
        const qint64 id = addObject(s, owner, name, QStringLiteral("TABLE"));
        Q_UNUSED(id);
        QStringList defs;
        for (size_t i = 0; i < cols.size(); ++i) {
            ColumnDef &d = cols[i];
            // Compares with the columns before this one and covers written and queried columns
            // alike. It comes before CREATE TABLE so that a repeated name is reported as ORA-00957
            // and not as an error of SQLite.
            for (size_t k = 0; k < i; ++k)
                if (cols[k].info.name == d.info.name)
                    Throw(957, QStringLiteral("duplicate column name"));
            // The stored column has only its name and affinity, plus the expression of a virtual
            // one. Length, default, NOT NULL and keys are not part of the SQLite table: they go to
            // the catalogue rows below, from which RebuildConstraintObjects() works.
            QString def = QuoteName(d.info.name) + QLatin1Char(' ') + Affinity(d.info.dataType);
            if (d.info.virtualCol)
                def += QStringLiteral(" GENERATED ALWAYS AS (") + TranslateCondition(s, d.virtualExpr, owner, name) + QStringLiteral(") VIRTUAL");
            defs << def;
        }
        Exec(s.db(), QStringLiteral("CREATE TABLE ") + PhysicalName(owner, name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
        {
            SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_tables(owner, table_name, temporary) VALUES (?, ?, ?)"));
            // An empty duration means permanent, so the flag here, the one in ora_objects and the
            // row in ora_temp_tables all follow from the same value.
            q.bind(1, owner).bind(2, name).bind(3, duration.isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"));
            q.step();
        }
        if (indexOrganized) {
            // Kept among the database's properties, so that older files need no new column.
            SqlStmt q(s.db(), QStringLiteral("INSERT OR REPLACE INTO ora_props VALUES ('iot:' || ? || '.' || ?, 'IOT')"));
            q.bind(1, owner).bind(2, name);
            q.step();
        }
        if (!duration.isEmpty()) {
            SqlStmt o(s.db(), QStringLiteral("UPDATE ora_objects SET temporary = 'Y' WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'"));
            o.bind(1, owner).bind(2, name);
            o.step();
            SqlStmt d(s.db(), QStringLiteral("INSERT OR REPLACE INTO ora_temp_tables VALUES (?, ?, ?)"));
            d.bind(1, owner).bind(2, name).bind(3, duration);
            d.step();
        }
        // Column ids start at 1 and follow the order of definition.
        int pos = 1;
        for (ColumnDef &d : cols) {
            if (d.info.identity) {
                // An identity is a sequence with a generated name and a default that draws from
                // it, in the form "OWNER"."ISEQ$$_42".NEXTVAL for a new object id of 42. The
                // default has to be set before insertColumn() saves the column.
                const QString seq = QStringLiteral("ISEQ$$_%1").arg(s.newObjectId());
                createSequenceRow(s, owner, seq, 1, 1, 1, 9999999999999999999999999999.0, false, 20);
                d.info.defaultText = QuoteName(owner) + QLatin1Char('.') + QuoteName(seq) + QStringLiteral(".NEXTVAL");
            }
            insertColumn(s, owner, name, d, pos++);
        }
        // A temporary table's rows from its query are the session's own, made after its copy.
        if (!asSelect.isEmpty() && duration.isEmpty()) {
            // The INSERT names no columns, so values are matched by position; this holds because
            // cols was filled in the order of the query. The rows go in before the constraints are
            // added.
            auto t = TranslateStatement(s, asSelect);
            Exec(s.db(), QStringLiteral("INSERT INTO ") + PhysicalName(owner, name) + QStringLiteral(" ") + t->sql);
        }
        for (ConstraintDef &c : cons)
            addConstraint(s, owner, name, c);
        // Runs once, after all constraints are in the catalogue, and not for each of them.
        RebuildConstraintObjects(s, owner, name);
        // A table that keeps its rows for the session gets them in the session's own copy. One
        // with SYS$TRANSACTION gets none, since in Oracle the commit that goes with the DDL would
        // empty it at once.
        if (!asSelect.isEmpty() && duration == QLatin1String("SYS$SESSION")) {
            auto t = TranslateStatement(s, asSelect);
            const QString copy = s.temporaryCopy(owner, name);
            Exec(s.db(), QStringLiteral("INSERT INTO ") + copy + QStringLiteral(" ") + t->sql);
        }
        RevalidateViews(s);
    });
    return true;
}

// Works out the definition of column i of a prepared query from the best source at hand: first the
// table column it comes from, then the type text that the translation noted, and last the general
// type of the expression. With keepNullable false, as createTable() calls it, a NULL literal is
// refused and nullability follows the explicit NOT NULL constraints.
ColumnDef Ddl::resultColumn(Session &s, sqlite3_stmt *stmt, int i, const Translation &t, bool keepNullable)
{
    ColumnDef d;
    d.info.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    // SQLite gives a table and an origin column only for a plain column reference. For an
    // expression both are null and the type has to come from the translation.
    const char *ot = sqlite3_column_table_name(stmt, i);
    const char *oc = sqlite3_column_origin_name(stmt, i);
    if (ot && oc) {
        const QString phys = QString::fromUtf8(ot);
        const int dot = phys.indexOf(QLatin1Char('.'));
        // Stored tables are named OWNER.TABLE and are split at the first dot: for SCOTT.EMP the
        // dot is at 5, so the owner is SCOTT and the table EMP. Names beginning with ora_ are
        // those of the catalogue's own tables.
        if (dot > 0 && !phys.startsWith(QLatin1String("ora_")))
            for (const ColumnInfo &ci : s.columns(phys.left(dot), phys.mid(dot + 1)))
                if (ci.name.compare(QString::fromUtf8(oc), Qt::CaseInsensitive) == 0) {
                    // The result keeps its own name, which may be an alias, and takes the type
                    // from the source. Default, identity and virtual expression are dropped,
                    // because the result holds plain values.
                    const QString nm = d.info.name;
                    d.info = ci;
                    d.info.name = nm;
                    d.info.defaultText.clear();
                    d.info.identity = false;
                    d.info.virtualCol = false;
                    // A new table keeps a NOT NULL constraint of the column, not the one
                    // that its primary key implies.
                    if (!keepNullable) {
                        // Starts as nullable and becomes NOT NULL only through an enabled check
                        // with the exact text that parseColumn() writes. A disabled one, or a
                        // column that is mandatory just through its primary key, stays nullable.
                        // The notNull flag then makes createTable() add the constraint.
                        d.info.nullable = true;
                        SqlStmt nn(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints c JOIN ora_cons_columns k ON k.owner = c.owner"
                                                          " AND k.constraint_name = c.constraint_name WHERE c.owner = ? AND c.table_name = ?"
                                                          " AND c.constraint_type = 'C' AND c.status = 'ENABLED' AND c.search_condition = ?"
                                                          " AND k.column_name = ?"));
                        nn.bind(1, phys.left(dot)).bind(2, phys.mid(dot + 1)).bind(3, QuoteName(ci.name) + QStringLiteral(" IS NOT NULL")).bind(4, ci.name);
                        if (nn.step()) {
                            d.info.nullable = false;
                            d.notNull = true;
                        }
                    }
                    return d;
                }
    }
    // A literal or a CAST gives its own type: 'abc' is CHAR(3), a NULL no type (ORA-01723).
    const QString decl = size_t(i) < t.columnDecls.size() ? t.columnDecls[size_t(i)] : QString();
    // With keepNullable the NULL literal is accepted and goes on to the type switch below.
    if (decl == QLatin1String("NULL")) {
        if (!keepNullable)
            Throw(1723, QStringLiteral("zero-length columns are not allowed"));
    } else if (!decl.isEmpty()) {
        // A second parser reads the noted type, so that this one keeps its place. The result
        // counts only if the whole text was a type; if something is left over or the parse throws,
        // the general type below decides instead.
        Translation scratch;
        Ddl p(s, decl, scratch);
        ColumnDef c;
        c.info.name = d.info.name;
        try {
            p.parseType(c.info);
            if (p.atEnd() && !c.info.dataType.isEmpty())
                return c;
        } catch (const EOraError &) {
        }
    }
    // The list of types may be shorter than the list of columns; a column beyond its end is
    // Unknown and falls to the default of the switch.
    const OraType ty = size_t(i) < t.columnTypes.size() ? t.columnTypes[size_t(i)] : OraType::Unknown;
    switch (ty) {
    case OraType::Number:
        d.info.dataType = QStringLiteral("NUMBER");
        d.info.length = 22;
        break;
    case OraType::Date:
        d.info.dataType = QStringLiteral("DATE");
        d.info.length = 7;
        break;
    case OraType::Timestamp:
        d.info.dataType = QStringLiteral("TIMESTAMP(6)");
        d.info.length = 11;
        d.info.scale = 6;
        break;
    case OraType::TimestampTZ:
        d.info.dataType = QStringLiteral("TIMESTAMP(6) WITH TIME ZONE");
        d.info.length = 13;
        d.info.scale = 6;
        break;
    case OraType::TimestampLTZ:
        d.info.dataType = QStringLiteral("TIMESTAMP(6) WITH LOCAL TIME ZONE");
        d.info.length = 11;
        d.info.scale = 6;
        break;
    case OraType::Clob:
    case OraType::NClob:
    case OraType::Blob:
        d.info.dataType = ty == OraType::Clob ? QStringLiteral("CLOB") : ty == OraType::NClob ? QStringLiteral("NCLOB") : QStringLiteral("BLOB");
        d.info.length = 4000;
        break;
    case OraType::BinaryDouble:
        d.info.dataType = QStringLiteral("BINARY_DOUBLE");
        d.info.length = 8;
        break;
    case OraType::BinaryFloat:
        d.info.dataType = QStringLiteral("BINARY_FLOAT");
        d.info.length = 4;
        break;
    case OraType::Raw:
        d.info.dataType = QStringLiteral("RAW");
        // An expression has no declared length, so the largest one is taken, as it is for VARCHAR2
        // in the default case.
        d.info.length = 2000;
        break;
    // An interval computed by the query has the widest precisions.
    case OraType::IntervalDS:
        d.info.dataType = QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
        d.info.length = 11;
        d.info.precision = 9;
        d.info.scale = 9;
        break;
    case OraType::IntervalYM:
        d.info.dataType = QStringLiteral("INTERVAL YEAR(9) TO MONTH");
        d.info.length = 5;
        d.info.precision = 9;
        d.info.scale = 0;
        break;
    default:
        // Character results and those of unknown type both end here. charLength is set as well as
        // length, since without it the column would not be saved as a character type.
        d.info.dataType = QStringLiteral("VARCHAR2");
        d.info.length = 4000;
        d.info.charLength = 4000;
        break;
    }
    return d;
}

// Saves one column in the catalogue. createTable() and addColumns() both go through it, after they
// have created the stored column.
void Ddl::insertColumn(Session &s, const QString &owner, const QString &table, const ColumnDef &d, int pos)
{
    SqlStmt q(s.db(), QStringLiteral("INSERT INTO ora_columns(owner, table_name, column_id, column_name, data_type, data_length,"
                                     " data_precision, data_scale, char_length, char_used, nullable, data_default,"
                                     " virtual_column, identity_column) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const ColumnInfo &c = d.info;
    const bool isChar = c.charLength > 0;
    q.bind(1, owner).bind(2, table).bind(3, pos).bind(4, c.name).bind(5, c.dataType).bind(6, c.length);
    // A negative precision and a scale of -1 are saved as NULL. So NUMBER gives NULL and NULL,
    // INTEGER gives NULL and 0, and NUMBER(10,2) gives 10 and 2.
    q.bind(7, c.precision < 0 ? QVariant() : QVariant(c.precision)).bind(8, c.scale < 0 && c.dataType == QLatin1String("NUMBER") && c.precision < 0 ? QVariant() : (c.scale == -1 ? QVariant() : QVariant(c.scale)));
    q.bind(9, isChar ? c.charLength : 0).bind(10, isChar ? QVariant(c.charUsed ? QStringLiteral("C") : QStringLiteral("B")) : QVariant());
    q.bind(11, c.nullable ? QStringLiteral("Y") : QStringLiteral("N"));
    // data_default serves two purposes: for a virtual column it holds the expression, otherwise
    // the default, with NULL when there is none. virtual_column tells which of the two it is.
    q.bind(12, d.info.virtualCol ? QVariant(d.virtualExpr) : (c.defaultText.isEmpty() ? QVariant() : QVariant(c.defaultText)));
    q.bind(13, c.virtualCol ? QStringLiteral("YES") : QStringLiteral("NO"));
    // ALWAYS for GENERATED ALWAYS; YES for BY DEFAULT, as files made before kept every identity.
    q.bind(14, c.identity ? (c.identityAlways ? QStringLiteral("ALWAYS") : QStringLiteral("YES")) : QStringLiteral("NO"));
    try {
        q.step();
    } catch (const EOraError &) {
        Throw(957, QStringLiteral("duplicate column name"));
    }
    setDefaultOnNull(s, owner, table, c.name, c.defaultOnNull);
}

// Decides whether a column may change from old to now, by throwing or returning; it alters nothing
// itself. modifyColumns() calls it before updating the catalogue. The rows are read only when the
// change narrows the column or switches its type, as a wider one cannot lose a value.
void Ddl::checkTypeChange(Session &s, const ResolvedObject &o, const ColumnInfo &old, const ColumnInfo &now)
{
    // Cuts the type at its first parenthesis, so that TIMESTAMP(3) and TIMESTAMP(6) compare as
    // equal and only the kind of type counts.
    const auto base = [](const QString &type) { return type.section(QLatin1Char('('), 0, 0).trimmed(); };
    const QString from = base(old.dataType), to = base(now.dataType);
    const auto charType = [](const QString &t) {
        return t == QLatin1String("VARCHAR2") || t == QLatin1String("CHAR") || t == QLatin1String("NVARCHAR2")
            || t == QLatin1String("NCHAR") || t == QLatin1String("VARCHAR");
    };
    const QString col = QuoteName(old.name);
    // Only values that are not NULL count, so a table with rows can still pass if this column is
    // empty in all of them. LIMIT 1 ends the search at the first value.
    const auto anyValue = [&] {
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ") + o.physical + QStringLiteral(" WHERE ") + col + QStringLiteral(" IS NOT NULL LIMIT 1"));
        return q.step();
    };
    if (from == to && from == QLatin1String("NUMBER")) {
        // An unconstrained precision or scale is the largest.
        const int p0 = old.precision < 0 ? 1000 : old.precision, p1 = now.precision < 0 ? 1000 : now.precision;
        const int s0 = old.scale < 0 && old.precision < 0 ? 1000 : std::max(old.scale, 0);
        const int s1 = now.scale < 0 && now.precision < 0 ? 1000 : std::max(now.scale, 0);
        if ((p1 < p0 || s1 < s0) && anyValue())
            Throw(1440, QStringLiteral("column to be modified must be empty to decrease precision or scale"));
        return;
    }
    if (charType(from) && charType(to)) {
        // A column that stays as long or grows returns without a look at the rows. From
        // VARCHAR2(20) to VARCHAR2(10), a value of 10 still passes and one of 11 raises ORA-01441.
        const int n0 = old.charLength > 0 ? old.charLength : old.length, n1 = now.charLength > 0 ? now.charLength : now.length;
        if (n1 >= n0)
            return;
        // Characters for CHAR semantics, bytes for BYTE.
        const QString measure = now.charUsed ? QStringLiteral("length(") + col + QLatin1Char(')')
                                             : QStringLiteral("length(CAST(") + col + QStringLiteral(" AS BLOB))");
        SqlStmt q(s.db(), QStringLiteral("SELECT 1 FROM ") + o.physical + QStringLiteral(" WHERE ") + measure + QStringLiteral(" > ? LIMIT 1"));
        q.bind(1, n1);
        if (q.step())
            Throw(1441, QStringLiteral("cannot decrease column length because some value is too big"));
        return;
    }
    // A DATE always fits a TIMESTAMP, so it may change with rows present; the way back needs an
    // empty column. Types with the same base name differ only in their parameters and pass too.
    if (from == to || (from == QLatin1String("DATE") && to.startsWith(QLatin1String("TIMESTAMP"))))
        return;
    if (anyValue())
        Throw(1439, QStringLiteral("column to be modified must be empty to change datatype"));
}

// Renames the stored table and every catalogue entry in the list below. All checks come first;
// then the enforcing objects are dropped, the table and the entries renamed, and the objects built
// again under the new name.
void Ddl::renameTable(Session &s, const QString &owner, const QString &from, const QString &to)
{
    SqlStmt q(s.db(), QStringLiteral("SELECT object_type FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = 'TABLE'"));
    q.bind(1, owner).bind(2, from);
    const bool found = q.step();
    // Ends the read before the schema changes further down.
    q.reset();
    if (!found)
        Throw(942, QStringLiteral("table or view does not exist"));
    if (nameUsed(s, owner, to))
        Throw(955, QStringLiteral("name is already used by an existing object"));
    refuseCaseTwin(s, owner, to);
    // Its checks go under its new name: the old names would stop a new table of the old name.
    DropConstraintObjects(s.db(), owner, from);
    Exec(s.db(), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(PhysicalName(owner, from), PhysicalName(owner, to)));
    // In these statements ?1 is the owner, ?2 the old name and ?3 the new one. Indexes and
    // triggers may belong to another schema than their table, so their rows are matched by
    // table_owner. The 'iot:' key must be put together just as createTable() writes it, or the
    // table would lose its index-organized mark.
    RenameInCatalog(s, {"UPDATE ora_objects SET object_name = ?3 WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'",
                        "UPDATE ora_tables SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_props SET name = 'iot:' || ?1 || '.' || ?3 WHERE name = 'iot:' || ?1 || '.' || ?2",
                        "UPDATE ora_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_constraints SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_cons_columns SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_comments SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_default_on_null SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_indexes SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
                        "UPDATE ora_ind_columns SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2",
                        "UPDATE ora_tab_privs SET table_name = ?3 WHERE owner = ?1 AND table_name = ?2",
                        "UPDATE ora_triggers SET table_name = ?3 WHERE table_owner = ?1 AND table_name = ?2"},
                    owner, from, to);
    // Works from the catalogue, so it has to follow the updates above. It is done here under the
    // new name, since an alterTable() that got here still holds the old one in its resolved
    // object.
    RebuildConstraintObjects(s, owner, to);
    s.bumpDdl(owner, to, QStringLiteral("TABLE"));
}

// ADD (columns and constraints).
void Ddl::alterAdd(std::vector<TableOp> &ops)
{
    std::vector<ColumnDef> cols;
    std::vector<ConstraintDef> cons;
    // Without parentheses just one column or constraint can follow ADD; the comma is looked for
    // only inside them.
    const bool paren = acceptS("(");
    do {
        if (atW("CONSTRAINT") || atW("PRIMARY") || atW("UNIQUE") || atW("FOREIGN") || atW("CHECK"))
            parseOutOfLine(cons);
        else
            parseColumn(cols, cons);
    } while (paren && acceptS(","));
    if (paren)
        expectS(")");
    // Like the other alter... methods, this one only parses and queues an operation, which
    // alterTable() runs once the table is resolved. The operation carries its own copies, which
    // addColumns() may change, hence mutable.
    ops.push_back([cols, cons](Session &s, const ResolvedObject &o) mutable { addColumns(s, o, cols, cons); });
}

// Adds the columns one by one, each with its stored column, its catalogue row and its default for
// the rows already there. The constraints come last, so that they are checked against rows which
// have their defaults.
void Ddl::addColumns(Session &s, const ResolvedObject &o, std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons)
{
    // The next id is the number of columns plus one. This relies on ids without gaps, which
    // dropColumns() restores after each drop.
    int pos = int(s.columns(o.owner, o.name).size()) + 1;
    for (ColumnDef &d : cols) {
        QString def = QuoteName(d.info.name) + QLatin1Char(' ') + Affinity(d.info.dataType);
        if (d.info.virtualCol)
            def += QStringLiteral(" GENERATED ALWAYS AS (") + TranslateCondition(s, d.virtualExpr, o.owner, o.name) + QStringLiteral(") VIRTUAL");
        for (const ColumnInfo &c : s.columns(o.owner, o.name))
            if (c.name == d.info.name)
                Throw(1430, QStringLiteral("column being added already exists in table"));
        // Rows that exist would get NULL in the new column, so a mandatory one needs a default or
        // an empty table. A default that is blank or the word NULL in any case counts as none.
        if (!d.info.nullable) {
            SqlStmt cnt(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical);
            cnt.step();
            const qint64 rowsThere = cnt.integer(0);
            cnt.reset();
            if (rowsThere > 0 && (d.info.defaultText.trimmed().isEmpty() || d.info.defaultText.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0))
                Throw(1758, QStringLiteral("table must be empty to add mandatory (NOT NULL) column"));
        }
        Exec(s.db(), QStringLiteral("ALTER TABLE ") + o.physical + QStringLiteral(" ADD COLUMN ") + def);
        insertColumn(s, o.owner, o.name, d, pos++);
        // SQLite's ADD COLUMN accepts only a constant default, which rules out expressions like
        // SYSDATE. The column is therefore added empty and the rows are filled by an UPDATE with
        // the translated expression.
        if (!d.info.defaultText.isEmpty() && !d.info.virtualCol)
            Exec(s.db(), QStringLiteral("UPDATE %1 SET %2 = %3").arg(o.physical, QuoteName(d.info.name), TranslateExpression(s, d.info.defaultText)));
    }
    for (ConstraintDef &c : cons) {
        addConstraint(s, o.owner, o.name, c);
        // A disabled or NOVALIDATE check or foreign key leaves the rows there as they
        // are; a key's index holds every row.
        const bool key = c.type == QLatin1String("P") || c.type == QLatin1String("U");
        if (key || (c.enabled && c.validate))
            validateConstraint(s, o, c.name);
    }
}

// MODIFY CONSTRAINT, and MODIFY of columns.
void Ddl::alterModify(std::vector<TableOp> &ops)
{
    if (acceptW("CONSTRAINT")) {
        const QString cn = ident();
        // Without ENABLE or DISABLE the constraint keeps its state; VALIDATE checks the rows.
        std::optional<bool> enable;
        if (acceptW("ENABLE"))
            enable = true;
        else if (acceptW("DISABLE"))
            enable = false;
        const bool validate = !acceptW("NOVALIDATE");
        // Some state must be given: with none of ENABLE, DISABLE and NOVALIDATE present, the word
        // VALIDATE is required. After any of them it is optional.
        if (!enable && validate)
            expectW("VALIDATE");
        else
            acceptW("VALIDATE");
        // Without ENABLE or DISABLE the present status is read when the operation runs, not while
        // parsing, and passed on unchanged. A constraint that is not found leaves on as true, and
        // setConstraintState() gets the name as written.
        ops.push_back([cn, enable, validate](Session &s, const ResolvedObject &o) {
            bool on = true;
            if (!enable) {
                SqlStmt st(s.db(), QStringLiteral("SELECT status FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
                st.bind(1, o.owner).bind(2, cn).bind(3, o.name);
                on = !st.step() || st.text(0) == QLatin1String("ENABLED");
            }
            setConstraintState(s, o, cn, enable.value_or(on), validate);
        });
    } else {
        alterModifyColumns(ops);
    }
}

void Ddl::alterModifyColumns(std::vector<TableOp> &ops)
{
    std::vector<ColumnDef> cols;
    std::vector<ConstraintDef> cons;
    const bool paren = acceptS("(");
    do {
        // The last argument lets the type be left out, as in MODIFY (c NOT NULL).
        parseColumn(cols, cons, true);
    } while (paren && acceptS(","));
    if (paren)
        expectS(")");
    // This operation is queued before those that drop a NOT NULL, so type and default are changed
    // first. The lambda copies cols, which is why the loop below can still read it.
    ops.push_back([cols, cons](Session &s, const ResolvedObject &o) mutable { modifyColumns(s, o, cols, cons); });
    // "MODIFY (c NULL)" drops the NOT NULL.
    for (const ColumnDef &d : cols) {
        const QString cname = d.info.name;
        if (d.explicitNull)
            ops.push_back([cname](Session &s, const ResolvedObject &o) { dropNotNull(s, o, cname); });
    }
}

// Applies MODIFY to the columns first and to their constraints after. Only what was written
// changes: an empty type or an empty default means that the statement did not mention it.
void Ddl::modifyColumns(Session &s, const ResolvedObject &o, std::vector<ColumnDef> &cols, std::vector<ConstraintDef> &cons)
{
    for (ColumnDef &d : cols) {
        std::optional<ColumnInfo> old;
        for (const ColumnInfo &c : s.columns(o.owner, o.name))
            if (c.name == d.info.name)
                old = c;
        if (!old)
            Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(d.info.name));
        if (!d.info.dataType.isEmpty()) {
            // Must come before the update, as it compares the old type with the new one and throws
            // if the rows do not allow the change.
            checkTypeChange(s, o, *old, d.info);
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET data_type = ?, data_length = ?, data_precision = ?,"
                                             " data_scale = ?, char_length = ?, char_used = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
            const bool isChar = d.info.charLength > 0;
            u.bind(1, d.info.dataType).bind(2, d.info.length).bind(3, d.info.precision < 0 ? QVariant() : QVariant(d.info.precision));
            u.bind(4, d.info.scale < 0 ? QVariant() : QVariant(d.info.scale)).bind(5, isChar ? d.info.charLength : 0);
            u.bind(6, isChar ? QVariant(d.info.charUsed ? QStringLiteral("C") : QStringLiteral("B")) : QVariant());
            u.bind(7, o.owner).bind(8, o.name).bind(9, d.info.name);
            u.step();
        }
        // DEFAULT NULL is not empty here: its text is "NULL" and replaces an earlier default.
        if (!d.info.defaultText.isEmpty()) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET data_default = ? WHERE owner = ? AND table_name = ? AND column_name = ?"));
            u.bind(1, d.info.defaultText).bind(2, o.owner).bind(3, o.name).bind(4, d.info.name);
            u.step();
            // ON NULL makes the column mandatory, so rows with NULL are counted before the flag is
            // set, and a single one stops the change.
            if (d.info.defaultOnNull) { // NOT NULL from now on
                SqlStmt n(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical + QStringLiteral(" WHERE ") + QuoteName(d.info.name)
                                      + QStringLiteral(" IS NULL"));
                n.step();
                if (n.integer(0) > 0)
                    Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, generatedName(s)));
                SqlStmt nn(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
                nn.bind(1, o.owner).bind(2, o.name).bind(3, d.info.name);
                nn.step();
            }
            // Called for every new default, so that one written without ON NULL clears the mark
            // left by an earlier DEFAULT ON NULL.
            setDefaultOnNull(s, o.owner, o.name, d.info.name, d.info.defaultOnNull);
        }
    }
    for (ConstraintDef &c : cons) {
        // Picks out the NOT NULL constraints by the ending that parseColumn() gives them. These
        // also change the nullable flag of the column; the others go straight to addConstraint().
        if (c.type == QLatin1String("C") && c.condition.endsWith(QLatin1String(" IS NOT NULL"))) {
            for (const ColumnInfo &ci : s.columns(o.owner, o.name))
                if (ci.name == c.columns.value(0) && !ci.nullable)
                    Throw(1442, QStringLiteral("column to be modified to NOT NULL is already NOT NULL"));
            SqlStmt n(s.db(), QStringLiteral("SELECT count(*) FROM ") + o.physical + QStringLiteral(" WHERE ") + QuoteName(c.columns.value(0)) + QStringLiteral(" IS NULL"));
            n.step();
            if (n.integer(0) > 0) {
                // The message needs a name, so an unnamed constraint gets a generated one before
                // the error is raised.
                if (c.name.isEmpty())
                    c.name = generatedName(s);
                Throw(2296, QStringLiteral("cannot enable (%1.%2) - null values found").arg(o.owner, c.name));
            }
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'N' WHERE owner = ? AND table_name = ? AND column_name = ?"));
            u.bind(1, o.owner).bind(2, o.name).bind(3, c.columns.value(0));
            u.step();
        }
        addConstraint(s, o.owner, o.name, c);
    }
}

void Ddl::dropNotNull(Session &s, const ResolvedObject &o, const QString &cname)
{
    // A column already nullable, or one of the primary key, cannot be made so.
    SqlStmt pk(s.db(), QStringLiteral("SELECT 1 FROM ora_constraints k JOIN ora_cons_columns c ON c.owner = k.owner"
                                      " AND c.constraint_name = k.constraint_name WHERE k.owner = ? AND k.table_name = ?"
                                      " AND k.constraint_type = 'P' AND c.column_name = ?"));
    pk.bind(1, o.owner).bind(2, o.name).bind(3, cname);
    // The answer is kept in a variable so that the query can be closed before the updates. The
    // loop then adds the second reason to refuse, a column that is nullable already.
    bool refuse = pk.step();
    pk.reset();
    for (const ColumnInfo &ci : s.columns(o.owner, o.name))
        refuse = refuse || (ci.name == cname && ci.nullable);
    if (refuse)
        Throw(1451, QStringLiteral("column to be modified to NULL cannot be modified to NULL"));
    SqlStmt u(s.db(), QStringLiteral("UPDATE ora_columns SET nullable = 'Y' WHERE owner = ? AND table_name = ? AND column_name = ?"));
    u.bind(1, o.owner).bind(2, o.name).bind(3, cname);
    u.step();
    // The flag and the check both stand for NOT NULL, so both must go; with the check left in the
    // catalogue, the rebuild at the end of alterTable() would still find it. It is matched by its
    // text, whatever its name is.
    SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'C'"
                                     " AND search_condition = ?"));
    d.bind(1, o.owner).bind(2, o.name).bind(3, QuoteName(cname) + QStringLiteral(" IS NOT NULL"));
    d.step();
}

// DROP CONSTRAINT, DROP PRIMARY KEY, DROP COLUMN.
void Ddl::alterDrop(std::vector<TableOp> &ops)
{
    if (acceptW("CONSTRAINT")) {
        const QString cn = ident();
        const bool cascade = acceptW("CASCADE");
        ops.push_back([cn, cascade](Session &s, const ResolvedObject &o) {
            // The table is part of the search, so a constraint of another table in the same schema
            // is not found and raises ORA-02443.
            SqlStmt q(s.db(), QStringLiteral("SELECT constraint_type FROM ora_constraints WHERE owner = ? AND constraint_name = ? AND table_name = ?"));
            q.bind(1, o.owner).bind(2, cn).bind(3, o.name);
            const bool found = q.step();
            q.reset();
            if (!found)
                Throw(2443, QStringLiteral("Cannot drop constraint  - nonexistent constraint"));
            dropConstraint(s, o, cn, cascade);
        });
    } else if (atW("PRIMARY")) {
        next();
        expectW("KEY");
        const bool cascade = acceptW("CASCADE");
        ops.push_back([cascade](Session &s, const ResolvedObject &o) {
            // The statement does not name the key, so its name is looked up when the operation
            // runs. It is copied out before reset(), after which the row can no longer be read.
            SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name FROM ora_constraints WHERE owner = ? AND table_name = ? AND constraint_type = 'P'"));
            q.bind(1, o.owner).bind(2, o.name);
            if (!q.step())
                Throw(2441, QStringLiteral("Cannot drop nonexistent primary key"));
            const QString pk = q.text(0);
            q.reset();
            dropConstraint(s, o, pk, cascade);
        });
    } else {
        // DROP COLUMN takes one name without parentheses, DROP (a, b) a list. CASCADE must be
        // followed by CONSTRAINTS in both forms.
        QStringList cols;
        if (acceptW("COLUMN")) {
            cols << ident();
        } else {
            expectS("(");
            do {
                cols << ident();
            } while (acceptS(","));
            expectS(")");
        }
        const bool cascade = acceptW("CASCADE");
        if (cascade)
            expectW("CONSTRAINTS");
        ops.push_back([cols, cascade](Session &s, const ResolvedObject &o) { dropColumns(s, o, cols, cascade); });
    }
}

// Drops the columns one after the other. For each, whatever depends on it goes first: constraints,
// then indexes, then the enforcing objects. SQLite refuses to drop a column that an index or a
// trigger still uses, so the order cannot be changed.
void Ddl::dropColumns(Session &s, const ResolvedObject &o, const QStringList &cols, bool cascade)
{
    int left = int(s.columns(o.owner, o.name).size());
    for (const QString &c : cols) {
        bool found = false;
        for (const ColumnInfo &ci : s.columns(o.owner, o.name))
            found = found || ci.name == c;
        if (!found)
            Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(c));
        // Counts down from the number of columns at the start. Dropping all three columns of a
        // table passes with 2 and 1 left and throws at the third, when 0 would be left.
        if (--left == 0)
            Throw(12983, QStringLiteral("cannot drop all columns in a table"));
        // The constraints on the column go with it; one on other columns too, or
        // a key that foreign keys reference, only with CASCADE CONSTRAINTS.
        const std::vector<ColumnInfo> tableCols = s.columns(o.owner, o.name);
        // The names are joined with char(1) and not a comma, because a quoted column name may
        // contain a comma. The last result is the number of foreign keys that reference the
        // constraint.
        SqlStmt q(s.db(), QStringLiteral("SELECT constraint_name, constraint_type, search_condition,"
                                         " (SELECT group_concat(column_name, char(1)) FROM ora_cons_columns cc"
                                         " WHERE cc.owner = k.owner AND cc.constraint_name = k.constraint_name),"
                                         " (SELECT count(*) FROM ora_constraints r WHERE r.r_owner = k.owner"
                                         " AND r.r_constraint_name = k.constraint_name AND r.constraint_type = 'R')"
                                         " FROM ora_constraints k WHERE owner = ? AND table_name = ?"));
        q.bind(1, o.owner).bind(2, o.name);
        QStringList cn;
        while (q.step()) {
            // For a check the columns are taken from its condition, since a CHECK written with a
            // column records none in ora_cons_columns. Other constraints use the recorded list.
            const QStringList on = q.text(1) == QLatin1String("C") ? ConditionColumns(q.text(2), tableCols)
                                                                    : q.text(3).split(QChar(1), Qt::SkipEmptyParts);
            if (!on.contains(c))
                continue;
            if (!cascade && on.size() > 1)
                Throw(12991, QStringLiteral("column is referenced in a multi-column constraint"));
            if (!cascade && q.integer(4) > 0)
                Throw(12992, QStringLiteral("cannot drop parent key column"));
            // Names are only collected while the query runs, and the constraints dropped after
            // reset(), so that the loop does not read rows that are being deleted.
            cn << q.text(0);
        }
        q.reset();
        // Cascade can be true here in any case: without CASCADE CONSTRAINTS a referenced key has
        // already thrown above.
        for (const QString &n : cn)
            dropConstraint(s, o, n, true);
        // An index that contains the column is dropped whole, even if it has other columns.
        // DISTINCT lists it once, and its owner is read because it may differ from the table's.
        SqlStmt ix(s.db(), QStringLiteral("SELECT DISTINCT index_owner, index_name FROM ora_ind_columns WHERE table_owner = ? AND table_name = ? AND column_name = ?"));
        ix.bind(1, o.owner).bind(2, o.name).bind(3, c);
        QList<QPair<QString, QString>> idx;
        while (ix.step())
            idx.append({ix.text(0), ix.text(1)});
        for (const auto &i : idx)
            dropObject(s, i.first, i.second, QStringLiteral("INDEX"), false);
        // The checks' triggers read every column: rebuilt without this one.
        DropConstraintObjects(s.db(), o.owner, o.name);
        Exec(s.db(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(o.physical, QuoteName(c)));
        SqlStmt d(s.db(), QStringLiteral("DELETE FROM ora_columns WHERE owner = ? AND table_name = ? AND column_name = ?"));
        d.bind(1, o.owner).bind(2, o.name).bind(3, c);
        d.step();
        d.reset();
        // Needs the row of the column gone from ora_columns, so that what it builds no longer
        // mentions the column.
        RebuildConstraintObjects(s, o.owner, o.name);
        SqlStmt d2(s.db(), QStringLiteral("DELETE FROM ora_comments WHERE owner = ? AND table_name = ? AND column_name = ?"));
        d2.bind(1, o.owner).bind(2, o.name).bind(3, c);
        d2.step();
        setDefaultOnNull(s, o.owner, o.name, c, false);
        // Closes the gap in the ids by giving each column the number of ids up to its own: 1, 3, 4
        // become 1, 2, 3. addColumns() depends on this for its next id.
        SqlStmt r(s.db(), QStringLiteral("UPDATE ora_columns SET column_id = (SELECT count(*) FROM ora_columns c2 WHERE c2.owner = ora_columns.owner"
                                         " AND c2.table_name = ora_columns.table_name AND c2.column_id <= ora_columns.column_id)"
                                         " WHERE owner = ? AND table_name = ?"));
        r.bind(1, o.owner).bind(2, o.name);
        r.step();
    }
}

// RENAME COLUMN, RENAME CONSTRAINT, RENAME TO.
void Ddl::alterRename(std::vector<TableOp> &ops)
{
    if (acceptW("COLUMN")) {
        const QString from = ident();
        expectW("TO");
        const QString to = ident();
        ops.push_back([from, to](Session &s, const ResolvedObject &o) { renameColumn(s, o, from, to); });
    } else if (acceptW("CONSTRAINT")) {
        const QString from = ident();
        expectW("TO");
        const QString to = ident();
        // The name is also kept outside the constraint's own row: in its column list, in the
        // foreign keys that reference it and in the 'novalidate:' property. All of them change
        // together, or a foreign key would point to a name that is gone.
        ops.push_back([from, to](Session &s, const ResolvedObject &o) {
            RenameInCatalog(s, {"UPDATE ora_props SET name = 'novalidate:' || ?1 || '.' || ?3 WHERE name = 'novalidate:' || ?1 || '.' || ?2",
                                "UPDATE ora_constraints SET constraint_name = ?3 WHERE owner = ?1 AND constraint_name = ?2",
                                "UPDATE ora_cons_columns SET constraint_name = ?3 WHERE owner = ?1 AND constraint_name = ?2",
                                "UPDATE ora_constraints SET r_constraint_name = ?3 WHERE r_owner = ?1 AND r_constraint_name = ?2"},
                            o.owner, from, to);
        });
    } else {
        expectW("TO");
        const QString to = ident();
        ops.push_back([to](Session &s, const ResolvedObject &o) { renameTable(s, o.owner, o.name, to); });
    }
}

// Renames the column in the stored table, in the catalogue and in the text of the checks. The
// rebuild of the enforcing objects is left to alterTable(), which runs it after the operations.
void Ddl::renameColumn(Session &s, const ResolvedObject &o, const QString &from, const QString &to)
{
    bool found = false;
    for (const ColumnInfo &ci : s.columns(o.owner, o.name)) {
        // The new name is compared with all columns, the renamed one included, so renaming a
        // column to its own name raises ORA-00957.
        if (ci.name == to)
            Throw(957, QStringLiteral("duplicate column name"));
        found = found || ci.name == from;
    }
    if (!found)
        Throw(904, QStringLiteral("\"%1\": invalid identifier").arg(from));
    Exec(s.db(), QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(o.physical, QuoteName(from), QuoteName(to)));
    // Four parameters are used here: ?1 the owner, ?2 the table, ?3 the old column name and ?4 the
    // new one. Index columns are matched by the table's owner, as the index may belong to another
    // schema.
    for (const char *t : {"UPDATE ora_columns SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                          "UPDATE ora_cons_columns SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                          "UPDATE ora_comments SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                          "UPDATE ora_default_on_null SET column_name = ?4 WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
                          "UPDATE ora_ind_columns SET column_name = ?4 WHERE table_owner = ?1 AND table_name = ?2 AND column_name = ?3"}) {
        SqlStmt u(s.db(), QString::fromLatin1(t));
        u.bind(1, o.owner).bind(2, o.name).bind(3, from).bind(4, to);
        u.step();
    }
    // Check conditions name the column by its new name, as the server rewrites them.
    SqlStmt ck(s.db(), QStringLiteral("SELECT constraint_name, search_condition FROM ora_constraints"
                                      " WHERE owner = ? AND table_name = ? AND constraint_type = 'C'"));
    ck.bind(1, o.owner).bind(2, o.name);
    // Changed conditions are collected first and written after the query is closed. The texts of
    // NOT NULL are among those read, since dropNotNull() later looks for them under the new column
    // name.
    QList<QPair<QString, QString>> conds;
    while (ck.step()) {
        const QString now = RenameInCondition(ck.text(1), from, to);
        if (now != ck.text(1))
            conds.append({ck.text(0), now});
    }
    ck.reset();
    for (const auto &c : conds) {
        SqlStmt u(s.db(), QStringLiteral("UPDATE ora_constraints SET search_condition = ? WHERE owner = ? AND constraint_name = ?"));
        u.bind(1, c.second).bind(2, o.owner).bind(3, c.first);
        u.step();
    }
}

// Parses the clause into a list of operations and then runs them against the resolved table inside
// ddl(). Parsing needs no table, so a syntax error comes before any check for existence or
// privileges. Every branch but the storage options queues at least one operation.
bool Ddl::alterTable()
{
    next();
    next();
    QString owner, name;
    qualifiedName(owner, name);
    std::vector<TableOp> ops;
    if (acceptW("ADD")) {
        alterAdd(ops);
    } else if (acceptW("MODIFY")) {
        alterModify(ops);
    } else if ((atW("ENABLE") || atW("DISABLE")) && atW("ALL", 1) && atW("TRIGGERS", 2)) {
        // ALL TRIGGERS is tested before the general ENABLE and DISABLE, which would otherwise take
        // the word and expect CONSTRAINT next. The two next() calls pass ALL and TRIGGERS.
        const bool enable = acceptW("ENABLE");
        if (!enable)
            expectW("DISABLE");
        next();
        next();
        ops.push_back([enable](Session &s, const ResolvedObject &o) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_triggers SET status = ? WHERE table_owner = ? AND table_name = ?"));
            u.bind(1, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")).bind(2, o.owner).bind(3, o.name);
            u.step();
        });
    } else if (atW("ENABLE") || atW("DISABLE")) {
        const bool enable = acceptW("ENABLE");
        if (!enable)
            expectW("DISABLE");
        acceptW("VALIDATE");
        // NOVALIDATE checks new rows only: the rows already there are not read.
        const bool validate = !acceptW("NOVALIDATE");
        expectW("CONSTRAINT");
        const QString cn = ident();
        acceptW("CASCADE");
        ops.push_back([cn, enable, validate](Session &s, const ResolvedObject &o) { setConstraintState(s, o, cn, enable, validate); });
    } else if (acceptW("DROP")) {
        alterDrop(ops);
    } else if (acceptW("RENAME")) {
        alterRename(ops);
    } else if (atW("READ")) {
        next();
        const bool ro = acceptW("ONLY");
        if (!ro)
            expectW("WRITE");
        ops.push_back([ro](Session &s, const ResolvedObject &o) {
            SqlStmt u(s.db(), QStringLiteral("UPDATE ora_tables SET read_only = ? WHERE owner = ? AND table_name = ?"));
            u.bind(1, ro ? QStringLiteral("YES") : QStringLiteral("NO")).bind(2, o.owner).bind(3, o.name);
            u.step();
        });
    } else {
        // Storage options are accepted and queue nothing. A word that skipOptions() does not know
        // is left over and raises ORA-01735.
        skipOptions();
        if (!atEnd())
            fail(1735, QStringLiteral("invalid ALTER TABLE option"));
    }
    ddl([=](Session &s) {
        ResolvedObject o;
        // An owner equal to the current schema is first resolved as if no owner had been written,
        // and with the owner only if that finds nothing.
        if (!s.resolve(owner == s.schema() ? QString() : owner, name, o) && !s.resolve(owner, name, o))
            Throw(942, QStringLiteral("table or view does not exist"));
        if (o.type != QLatin1String("TABLE"))
            Throw(942, QStringLiteral("table or view does not exist"));
        // The check uses the owner of the resolved object, not the one written, as that is the
        // table which will change.
        if (o.owner != s.user() && !s.hasSysPriv(QStringLiteral("ALTER ANY TABLE")))
            Throw(1031, QStringLiteral("insufficient privileges"));
        // Operations run in the order they were queued, which alterModifyColumns() relies on. The
        // rebuild follows once, when the catalogue has its final state.
        for (const auto &op : ops)
            op(s, o);
        RebuildConstraintObjects(s, o.owner, o.name);
        s.bumpDdl(o.owner, o.name, QStringLiteral("TABLE"));
    });
    return true;
}
} // namespace oda::embedded::ddl
