// The translator of queries and DML: one class, whose members are defined in the sql/Translator*.cpp
// files by clause, and the values it passes between them (a translated expression, the tables in
// scope of a query block). Private to those files.
#pragma once

#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/sql/EmbeddedParser.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"

namespace oda::embedded::translator {

// GROUPING(x) until the block's GROUP BY says what it is.
constexpr char kGroupingMark[] = "ora_grouping_mark(";
// Zoned timestamps group and are distinct by their instant.
const QLatin1String kZonedCollation(" COLLATE ora_tz");

inline bool IsDateType(OraType t)
{
    return t == OraType::Date || t == OraType::Timestamp || t == OraType::TimestampTZ || t == OraType::TimestampLTZ;
}

inline bool IsIntervalType(OraType t) { return t == OraType::IntervalDS || t == OraType::IntervalYM; }

inline bool IsCharType(OraType t)
{
    return t == OraType::Varchar2 || t == OraType::NVarchar2 || t == OraType::Char || t == OraType::NChar
        || t == OraType::Long || t == OraType::Clob || t == OraType::NClob;
}

// Words that end a table reference or a select item instead of being its alias.
inline bool IsClauseWord(const QString &w)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("UNION"), QStringLiteral("MINUS"),
        QStringLiteral("INTERSECT"), QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("ON"), QStringLiteral("USING"), QStringLiteral("FOR"), QStringLiteral("PARTITION"),
        QStringLiteral("SAMPLE"), QStringLiteral("MODEL"), QStringLiteral("FETCH"), QStringLiteral("OFFSET"),
        QStringLiteral("FROM"), QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("RETURNING"),
        QStringLiteral("RETURN"), QStringLiteral("INTO"), QStringLiteral("LOG"), QStringLiteral("WITH"),
        QStringLiteral("OUTER"), QStringLiteral("AS"), QStringLiteral("SELECT"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IS"), QStringLiteral("IN"),
        QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"), QStringLiteral("WINDOW"),
    };
    return words.contains(w);
}

struct Ex
{
    QString sql;
    OraType type = OraType::Unknown;
    bool isColumn = false;
    QString colName;          // for the heading of a bare column
    QString plusAlias;        // a column of this table carries (+)
    bool hasPlus = false;
    bool isRownumRef = false; // the bare pseudo-column
    bool isRownum = false;    // a comparison of ROWNUM with a value: a limit on the rows
    QString rownumLimit;      // how many rows pass it (-1: all), given as SQL
    QString rownumFilter;     // the ROWNUM condition as a per-row test, for grouped queries
    bool rownumBelow = false; // ROWNUM < n or ROWNUM <= n: true for a first run of rows only
    bool isRowid = false;
    QString rowidSql;         // the SQLite rowid expression behind an Oracle ROWID
    qint64 rowidObject = 0;
    bool isNullLit = false;
    bool isStringLit = false;
    // The type that a literal or a CAST gives a column of CREATE TABLE AS or of a view: the CAST's
    // type text, CHAR(n) or NCHAR(n) of a text literal, NULL of a NULL; empty for others.
    QString decl;
    bool narrow = false;      // a NUMBER always held exactly by SQLite's INTEGER or REAL
    bool wideInterval = false; // an INTERVAL DAY(9) TO SECOND(9), the difference of two datetimes
    bool aggregate = false;
    // A condition (a comparison, IN, LIKE, AND ...): the offset of the operator that makes it
    // one, where Oracle's parser stops when a value is wanted instead.
    int condAt = -1;
    bool condLead = false;    // the condition starts with NOT or EXISTS, which begin no value
    bool condParen = false;   // the condition stands in parentheses
    bool boolFn = false;      // REGEXP_LIKE, LNNVL, JSON_EXISTS: a condition written as a call
    std::vector<Ex> conj;     // the parts of a top-level AND
    const struct ScopeTable *table = nullptr; // the table of a bare column
};

inline bool IsPairAggregate(const QString &fn)
{
    static const QSet<QString> pairs = {QStringLiteral("CORR"),      QStringLiteral("COVAR_POP"),      QStringLiteral("COVAR_SAMP"),
                                        QStringLiteral("REGR_SLOPE"), QStringLiteral("REGR_INTERCEPT"), QStringLiteral("REGR_COUNT"),
                                        QStringLiteral("REGR_R2"),    QStringLiteral("REGR_AVGX"),      QStringLiteral("REGR_AVGY"),
                                        QStringLiteral("REGR_SXX"),   QStringLiteral("REGR_SYY"),       QStringLiteral("REGR_SXY")};
    return pairs.contains(fn);
}

struct ScopeTable
{
    QString alias;
    ResolvedObject obj;
    bool base = false;        // a table with a rowid
    QStringList cols;
    std::vector<OraType> types;
    std::vector<bool> narrow; // per column: see Ex::narrow
    QSet<QString> dupCols;    // a subquery's names that it gives twice: no reference may name them
};

// A NUMBER column whose precision keeps every value within SQLite's INTEGER or a 15-digit REAL.
inline bool NarrowNumber(const ColumnInfo &c)
{
    return c.dataType == QLatin1String("NUMBER") && c.precision > 0 && (c.precision <= 15 || (c.scale == 0 && c.precision <= 18));
}

struct Scope
{
    std::vector<ScopeTable> tables;
    Scope *parent = nullptr;
    // The columns a join's USING or NATURAL makes one, as alias and column: no qualifier names them.
    QSet<QPair<QString, QString>> usingCols, naturalCols;
    // Each ANSI join of the FROM clause: the table it joins (an index of tables), the columns its
    // USING or NATURAL makes one, and whether an outer join fills them from the right side too.
    struct JoinStep
    {
        size_t right = 0;
        QStringList cols;
        bool coalesce = false;
    };
    std::vector<JoinStep> joinSteps;
    bool joinStepsKnown = true; // false: a join item of more than one table
};

// A statement of an action (MERGE, a multitable INSERT) prepared once and bound by name for
// each run: bind i takes the parameter named binds[i] (as written when quoted, else in any case).
class BoundStatement
{
public:
    BoundStatement(Session &s, const QString &sql, const QStringList &binds, const std::vector<bool> &quoted, const QString &original)
        : m_s(s), m_sql(sql), m_binds(binds), m_quoted(quoted), m_original(original)
    {
        const QByteArray u = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(s.db(), u.constData(), int(u.size()), &m_st, nullptr);
        if (rc != SQLITE_OK) {
            m_st = nullptr;
            ThrowMapped(s, rc, sql, original);
        }
    }
    BoundStatement(Session &s, const Translation &t, const QString &original)
        : BoundStatement(s, t.sql, t.binds, t.bindQuoted, original)
    {
    }
    BoundStatement(const BoundStatement &) = delete;
    BoundStatement &operator=(const BoundStatement &) = delete;
    ~BoundStatement() { sqlite3_finalize(m_st); }

    sqlite3_stmt *get() const { return m_st; }
    sqlite3_stmt *bind(const std::vector<BindParam> &params)
    {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        const int n = std::min<int>(sqlite3_bind_parameter_count(m_st), int(m_binds.size()));
        for (int i = 0; i < n; ++i) {
            const BindParam *p = nullptr;
            for (const BindParam &x : params)
                if (m_quoted[size_t(i)] ? x.name == m_binds[i] : x.name.compare(m_binds[i], Qt::CaseInsensitive) == 0)
                    p = &x;
            if (!p)
                Throw(1008, QStringLiteral("not all variables bound"));
            BindValue(m_st, i + 1, p->value);
        }
        return m_st;
    }
    // SQLITE_ROW or SQLITE_DONE; anything else is the mapped Oracle error.
    int step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            ThrowMapped(m_s, rc, m_sql, m_original);
        return rc;
    }

private:
    Session &m_s;
    sqlite3_stmt *m_st = nullptr;
    QString m_sql;
    QStringList m_binds;
    std::vector<bool> m_quoted;
    QString m_original;
};

class Translator : public Parser
{
public:
    Translator(Session &s, const QString &sql, Translation &t, bool lobLocators = false)
        : Parser(sql), S(s), T(t), m_lobLocators(lobLocators)
    {
    }

    // sql/Translator.cpp
    void run();
    QString expressionOnly(OraType *type = nullptr);
    QString conditionForColumns(const QString &owner, const QString &table);

private:
    Session &S;
    Translation &T;
    QHash<QString, int> m_bindIndex;
    QSet<QString> m_ctes;

    // A recursive WITH element being translated. Its rows carry hidden columns: the path of
    // their ancestors' cycle keys (a row whose key is on its path closes a cycle, and is not
    // expanded), their level and their depth-first sort key; a second query name shows the
    // element's own columns with the SEARCH and CYCLE columns.
    struct RecCte
    {
        QString name;
        QStringList cols;
        std::vector<int> cycleCols; // all columns without a CYCLE clause
        bool cycleClause = false;
        QString markCol, markValue, defaultValue;
        bool search = false, depthFirst = true;
        QString orderCol;
        struct By
        {
            int col;
            int flags; // 1: descending, 2: nulls first
        };
        std::vector<By> by;
    };
    RecCte *m_recActive = nullptr; // the element whose body is being translated
    RecCte *m_recBody = nullptr;  // the next query is the body of this element
    RecCte *m_recCore = nullptr;  // the next select core is a member of that body
    QString m_recAlias;           // the alias under which a member reads the element's own rows
    QHash<QString, ScopeTable> m_cteShapes; // a query name's columns, where its query tells them
    QHash<QString, QString> m_ctePhysical; // a query name read under another SQLite name
    QStringList m_orderHeadings; // select-list aliases that ORDER BY may name

    // A hierarchical query block being translated: the walk is a recursive CTE over the one
    // source, whose rows keep the source's alias, so the select list and the WHERE applied after
    // the walk read its columns as they would read the source's.
    struct Hier
    {
        QString alias;
        QString parentAlias = QStringLiteral("__P"); // what PRIOR reads
        QString childAlias;                          // what a plain column reads
        bool prior = false, inConnect = false, inStart = false;
        bool hasPrior = false, needLeaf = false, needCycle = false;
        std::vector<std::pair<QString, QString>> carried; // per "__hN": anchor and step values
        QString nextCarried() const { return QStringLiteral("__h%1").arg(carried.size() + 1); }
        QString carry(const QString &anchor, const QString &step)
        {
            carried.emplace_back(anchor, step);
            return QStringLiteral("__h%1").arg(carried.size());
        }
        QString ref(const QString &col, bool parent = false) const
        {
            return QuoteName(parent ? parentAlias : childAlias) + QLatin1Char('.') + QuoteName(col);
        }
        QString start, connect;
        int connectFrom = -1, connectTo = -1;
        bool nocycle = false;
        QString rownumLimit; // CONNECT BY ... AND ROWNUM <= n: how many rows the walk puts out
        // Token ranges of the operands of PRIOR in CONNECT BY: their values are a row's key in
        // the loop check.
        std::vector<std::pair<int, int>> priorOperands;
    };
    Hier *m_hier = nullptr;
    bool m_bareColumns = false; // RETURNING: columns without their table's name
    // Inside a CURSOR expression: the scope around it, and the outer values its query reads
    // (each a parameter of the cursor's own statement, after the binds).
    Scope *m_cursorOuter = nullptr;
    QStringList m_cursorRefs;
    bool m_inWhere = false;     // parsing the WHERE clause of the current block
    QSet<QString> m_nextvalSeen; // sequences whose NEXTVAL the statement already advances
    // Where NEXTVAL and CURRVAL may stand (ORA-02287 elsewhere): the values of INSERT and UPDATE
    // and the select list of the statement's own query block, unless that block is DISTINCT,
    // grouped, sorted or part of a compound query; never in a subquery or a WHERE clause.
    bool m_seqOk = true;     // here and now
    bool m_seqQuery = false; // the query about to be parsed is the statement's own
    bool m_seqBlock = false; // the block about to be parsed is that query's
    int m_seqAt = -1;        // the first sequence the current block's select list reads
    bool m_seqUsed = false;  // a block of the current query read one
    // Grouping checks: the columns of the current block read outside aggregates.
    struct BareColumn
    {
        QString key; // alias.column
        int pos = 0;
    };
    std::vector<BareColumn> *m_bareCols = nullptr;
    const Scope *m_blockScope = nullptr;
    int m_aggDepth = 0, m_aggCalls = 0;
    // PIVOT: the next aggregate reads its argument only where the row has the column's value.
    std::function<QString(const QString &)> m_aggArgWrap;
    // Aggregates inside the argument of the aggregate being read, and the block's aggregates
    // nested in another ("inner AS alias"): those are computed per group in a sub-select.
    QStringList *m_innerAggs = nullptr;
    QStringList m_nestedAggs;

    // LOB columns of the outermost select list, written as placeholders until it is known
    // whether the query can hand out locators (one SELECT, not grouped) or whole values.
    struct LobItem
    {
        QString mark, value, locator;
        Translation::LobColumn col;
        bool usable = true;
    };
    bool m_lobLocators = false;
    bool m_lobTop = false;
    bool m_topCore = false; // the next select core is the statement's own first one
    // Parsing a later member of a compound query: an ORDER BY after it sorts the whole compound.
    bool m_compoundMember = false;
    bool m_numKeys = false; // ORDER BY of a query block: sort NUMBER by ora_numkey
    const std::vector<OraType> *m_keyTypes = nullptr; // that block's select list
    const std::vector<bool> *m_keyNarrow = nullptr;
    const std::vector<std::pair<QString, QString>> *m_keyItems = nullptr;
    // Per select item: the table column it reads as it is, if any.
    const std::vector<std::pair<const ScopeTable *, QString>> *m_keySources = nullptr;
    bool m_keyPlain = false; // that block is neither grouped nor hierarchical
    // A NUMBER column that an index orders sorts in T.sql by its key, and in T.fastSql as it is
    // stored: the driver runs the second while no value of the column is stored as a long
    // number (or as text), which it probes for at each execution. Both texts come from one
    // translation, with a mark where they differ.
    struct FastKey
    {
        QString mark, general, fast;
        QString nullProbe; // for a NOT NULL column: finds a NULL all the same
    };
    std::vector<FastKey> m_fastKeys;
    bool m_fastOrder = false; // the statement may have a second text (a top-level query)
    QHash<QString, bool> m_indexed; // "table\ncolumn": an index holds the column

    // sql/TranslatorSelect.cpp
    static bool longNumberItem(const std::vector<OraType> &types, const std::vector<bool> &narrow, int item);

    std::vector<LobItem> m_lobItems;
    QString numberKey(const ScopeTable *t, const QString &col, const QString &colSql);
    static bool plainColumn(const Ex &e);

    static bool isLobType(OraType t) { return t == OraType::Clob || t == OraType::NClob || t == OraType::Blob; }
    bool joinedStar(const Scope &sc, bool lobTop, QStringList &items, QStringList &headings, std::vector<OraType> &types,
                    std::vector<bool> &itemNarrow, std::vector<std::pair<QString, QString>> &itemPairs,
                    std::vector<std::pair<const ScopeTable *, QString>> &itemSources);
    QString lobAware(bool lobTop, const ScopeTable *t, const QString &col, OraType type, const QString &valueSql, int column);
    QString starItems(bool lobTop, const ScopeTable &t, int firstColumn, bool &expanded);

    // sql/TranslatorHierarchy.cpp
    const Hier *hierOf(const ScopeTable *t) const;
    bool hierarchicalAhead();

    // sql/TranslatorExpressions.cpp
    // ---- binds
    QString bindRef(const Token &t);

    // ---- GROUP BY with ROLLUP, CUBE and GROUPING SETS
    struct Grouping
    {
        bool grouped = false;
        QStringList exprs;             // the distinct key expressions
        QSet<QString> aliases;         // the block's own tables, quoted: "T"."ID" in a subquery is the key "ID"
        QSet<int> zoned;               // keys that are zoned timestamps: equal by their instant
        std::vector<quint64> sets;     // per grouping set, a bit per key
        bool extended() const { return grouped && (sets.size() != 1 || sets[0] != allKeys()); }
        quint64 allKeys() const { return exprs.size() >= 64 ? ~quint64(0) : (quint64(1) << exprs.size()) - 1; }
        QString idsWith(int k) const
        {
            QStringList ids;
            for (size_t i = 0; i < sets.size(); ++i)
                if (sets[i] >> k & 1)
                    ids << QString::number(i);
            return ids.join(QLatin1Char(','));
        }
        bool inAll(int k) const
        {
            for (quint64 m : sets)
                if (!(m >> k & 1))
                    return false;
            return true;
        }
        bool inSome(int k) const
        {
            for (quint64 m : sets)
                if (m >> k & 1)
                    return true;
            return false;
        }
        QString keyExpr(int k) const
        {
            if (inAll(k))
                return exprs[k];
            if (!inSome(k))
                return QStringLiteral("NULL");
            return QStringLiteral("(CASE WHEN \"__gs\".column1 IN (") + idsWith(k) + QStringLiteral(") THEN ") + exprs[k]
                + QStringLiteral(" END)");
        }
        QString groupingExpr(int k) const
        {
            if (inAll(k))
                return QStringLiteral("0");
            if (!inSome(k))
                return QStringLiteral("1");
            return QStringLiteral("(CASE WHEN \"__gs\".column1 IN (") + idsWith(k) + QStringLiteral(") THEN 0 ELSE 1 END)");
        }
        // GROUPING(key) becomes its flag; outside aggregate calls a key that some set leaves
        // out becomes NULL in the rows of that set.
        template <class P>
        QString substitute(const QString &in, P &parser) const
        {
            QString out;
            out.reserve(in.size());
            const QLatin1String mark(kGroupingMark);
            for (qsizetype i = 0; i < in.size();) {
                const QChar c = in[i];
                if (c == QLatin1Char('\'')) {
                    const qsizetype e = skipQuoted(in, i, QLatin1Char('\''));
                    out += in.mid(i, e - i);
                    i = e;
                    continue;
                }
                if (in.mid(i, mark.size()) == mark) {
                    const qsizetype close = matchParen(in, i + mark.size() - 1);
                    const QString arg = in.mid(i + mark.size(), close - i - mark.size());
                    const int k = int(exprs.indexOf(arg));
                    if (k < 0)
                        parser.fail(979, QStringLiteral("not a GROUP BY expression"));
                    out += groupingExpr(k);
                    i = close + 1;
                    continue;
                }
                if (extended() && (i == 0 || !isWordChar(in[i - 1]))) {
                    if (const qsizetype n = aggregateCallLength(in, i)) {
                        out += in.mid(i, n);
                        i += n;
                        continue;
                    }
                    int best = -1;
                    for (int k = 0; k < exprs.size(); ++k)
                        if (!inAll(k) && in.mid(i, exprs[k].size()) == exprs[k]
                            && (i + exprs[k].size() >= in.size() || !isWordChar(in[i + exprs[k].size()])
                                || !isWordChar(exprs[k].back()))
                            && (best < 0 || exprs[k].size() > exprs[best].size()))
                            best = k;
                    if (best >= 0 && i > 0 && in[i - 1] == QLatin1Char('.')) {
                        // A qualified column: the key only where the qualifier is a table of this
                        // block (a subquery's own "X"."ID" is another column).
                        const qsizetype dot = i - 1;
                        qsizetype start = dot;
                        if (dot > 0 && in[dot - 1] == QLatin1Char('"')) {
                            start = in.lastIndexOf(QLatin1Char('"'), dot - 2);
                            if (start < 0)
                                start = dot;
                        }
                        const QString qualifier = in.mid(start, dot - start);
                        if (start < dot && aliases.contains(qualifier) && out.endsWith(qualifier + QLatin1Char('.'))) {
                            out.chop(qualifier.size() + 1);
                            const QString column = qualifier + QLatin1Char('.') + exprs[best];
                            out += inSome(best) ? QStringLiteral("(CASE WHEN \"__gs\".column1 IN (") + idsWith(best) + QStringLiteral(") THEN ")
                                                      + column + QStringLiteral(" END)")
                                                : QStringLiteral("NULL");
                            i += exprs[best].size();
                            continue;
                        }
                        best = -1;
                    }
                    if (best >= 0) {
                        out += keyExpr(best);
                        i += exprs[best].size();
                        continue;
                    }
                }
                if (c == QLatin1Char('"')) {
                    const qsizetype e = skipQuoted(in, i, QLatin1Char('"'));
                    out += in.mid(i, e - i);
                    i = e;
                    continue;
                }
                out += c;
                ++i;
            }
            return out;
        }
        static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
        static qsizetype skipQuoted(const QString &in, qsizetype i, QChar q)
        {
            for (qsizetype j = i + 1; j < in.size(); ++j)
                if (in[j] == q) {
                    if (j + 1 < in.size() && in[j + 1] == q)
                        ++j;
                    else
                        return j + 1;
                }
            return in.size();
        }
        static qsizetype matchParen(const QString &in, qsizetype open)
        {
            int depth = 0;
            for (qsizetype j = open; j < in.size(); ++j) {
                const QChar c = in[j];
                if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                    j = skipQuoted(in, j, c) - 1;
                } else if (c == QLatin1Char('(')) {
                    ++depth;
                } else if (c == QLatin1Char(')') && --depth == 0) {
                    return j;
                }
            }
            return in.size() - 1;
        }
        // The length of an aggregate call starting at i, or 0.
        static qsizetype aggregateCallLength(const QString &in, qsizetype i)
        {
            static const char *const names[] = {"count(", "ora_sum(", "ora_avg(", "min(", "max(", "ora_nummin(", "ora_nummax(", "ora_tzmin(", "ora_tzmax(", "ora_listagg("};
            for (const char *n : names) {
                const QLatin1String name(n);
                if (in.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0)
                    return matchParen(in, i + name.size() - 1) - i + 1;
            }
            return 0;
        }
    };

    // sql/TranslatorSelect.cpp
    int groupKey(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols);
    quint64 groupComposite(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols);
    std::vector<quint64> groupElement(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols, bool inSets);
    Grouping parseGroupBy(Scope *sc, std::vector<BareColumn> &groupCols);

    // sql/TranslatorQuery.cpp
    // ---- queries
    QString parseQuery(Scope *outer, QStringList *headings, std::vector<OraType> *types, bool top);
    QString parseWith(Scope *outer);
    void compoundOrderBy(QString &sql, const QStringList &firstHeadings, const std::vector<OraType> &firstTypes);
    QString resultColumnKey(const QString &heading, OraType ty) const;

    // The row limiting clause as parsed: SQL for the offset and the row count (or the percent).
    struct FetchFirst
    {
        QString offset, rows;
        bool percent = false, ties = false;
        bool empty() const { return offset.isEmpty() && rows.isEmpty(); }
    };
    FetchFirst parseFetchFirst();
    static QString fetchClause(const FetchFirst &f, const QString &q, const QString &rankQuery);
    void parseForUpdate();

    struct OrderItem
    {
        Ex e;
        QString suffix; // direction and NULLS placement
        bool named = false;             // a position or a heading of the select list
        QString plainSql;               // the key as parsed, before any sort-key wrapping
        std::vector<BareColumn> bare;   // with collectBare: the block's columns read outside aggregates
        int item = -1;                  // the select item a position or a heading names
    };
    static QString orderByText(const std::vector<OrderItem> &items);
    QString parseOrderBy(Scope *sc, const QStringList &headings);
    bool orderByAhead();
    bool clauseAhead(const char *w1, const char *w2, const char *alt1 = nullptr, const char *alt2 = nullptr);
    std::vector<OrderItem> parseOrderItems(Scope *sc, const QStringList &headings, bool collectBare = false);
    void parseSortOrder(QString &dir, QString &nulls);

    // sql/TranslatorSelect.cpp
    // One query block while parseSelectCore puts it together: what its steps (FROM, the select
    // list, WHERE and joins, GROUP BY, HAVING, ORDER BY, the row limit) hand on to each other.
    struct ItemCheck
    {
        QString sql;
        std::vector<BareColumn> bare;
        bool aggregate = false;
        int pos = 0;
    };
    struct SelectBlock
    {
        SelectBlock(QStringList &h, std::vector<OraType> &t, bool &l) : headings(h), types(t), limited(l) {}
        QStringList &headings;
        std::vector<OraType> &types;
        bool &limited;
        bool lobTop = false, topCore = false, compoundMember = false;
        RecCte *rc = nullptr;
        size_t lobFirst = 0;
        const Token *selTok = nullptr;
        QString distinct;
        int listStart = 0;
        Scope sc;
        QString from;
        std::vector<QString> fromGroups; // comma-separated items as SQLite text
        std::vector<QStringList> groupAliases;
        int afterFrom = 0;
        Hier *hier = nullptr;
        // The select list; each item also as (expression, heading), for a block that must number
        // its rows before sorting them.
        QStringList items;
        std::vector<bool> itemNarrow; // per heading: see Ex::narrow
        std::vector<ItemCheck> itemChecks;
        bool starItem = false;
        int starPos = 0;
        std::vector<std::pair<QString, QString>> itemPairs;
        std::vector<std::pair<const ScopeTable *, QString>> itemSources; // per item of itemPairs
        bool itemsOpaque = false;
        bool anyAggregate = false;
        QString limit;
        QStringList where;
        bool grouped = false; // ROWNUM counts rows before grouping: a LIMIT would count groups
        bool wrapColumns = false;
        QString rownumFilter;
        QString hierMark, hierSource;
        QString sql;
        bool anyAggregateItem = false;
        Grouping grouping;
        QSet<QString> groupKeys; // the grouped columns, for HAVING
        QString siblings;
        QString rankKeys; // the ORDER BY keys as a window's, for WITH TIES
        bool orderedBlock = false;
    };
    QString parseSelectCore(Scope *outer, QStringList &headings, std::vector<OraType> &types, bool &limited,
                            bool first);
    void blockFrom(SelectBlock &block, Scope *outer);
    void blockStar(SelectBlock &block);
    void blockTableStar(SelectBlock &block, bool ownerStar);
    void starPairs(SelectBlock &block, const ScopeTable &t);
    void blockItems(SelectBlock &block);
    void blockWhere(SelectBlock &block);
    void blockGroupBy(SelectBlock &block);
    void blockHaving(SelectBlock &block);
    void blockOrderBy(SelectBlock &block);
    void blockLimit(SelectBlock &block);

    // sql/TranslatorHierarchy.cpp
    int matchingParen(int open);
    bool namesItself(int open, int close, const QString &name);
    void parseSearchCycle(RecCte &rc);
    void recursiveMemberColumns(const RecCte &rc, const std::vector<std::pair<QString, QString>> &itemPairs, QStringList &items,
                                QStringList &where);
    QString recursiveElement(const RecCte &rc, const QString &body);
    void parseHierarchy(Hier *h, Scope *sc);
    static QString withoutRownumLimit(const Ex &c, QString *limit);
    QString walkSql(Hier &h, const ScopeTable &st, const QString &source, const QString &siblings);

    // sql/TranslatorSelect.cpp
    QString headingText(int start, int end);
    void skipSelectList();

    // sql/TranslatorFrom.cpp
    void parseFromList(Scope *sc, std::vector<QString> &groups, std::vector<QStringList> &aliases);
    void objectName(QString &owner, QString &name);
    QString parseFromItem(Scope *sc, QStringList &aliases);
    QString tableCollection(Scope *sc, QStringList &aliases);

    // sql/TranslatorPivot.cpp
    bool atPivot();
    QString pivotItem(Scope *sc, const QString &sourceSql, const ScopeTable &source, QStringList &aliases);
    static QStringList passColumns(const ScopeTable &src, const QSet<QString> &used, ScopeTable &out);
    void checkValueCount(size_t got, size_t wanted, int pos);
    QString valueName(int from, int to) const;
    QSet<QString> namedColumns(const ScopeTable &t, int from, int to) const;
    QString pivot(Scope &ps, const QString &sourceSql, ScopeTable &out);
    QString unpivot(Scope &ps, const QString &sourceSql, ScopeTable &out);

    // sql/TranslatorFrom.cpp
    const ScopeTable *findAlias(Scope *sc, const QString &alias, bool outerToo);
    const ScopeTable *findColumn(Scope *sc, const QString &col, OraType &type);

    // ---- DML
    struct Target
    {
        ResolvedObject obj;
        QString alias;
        std::vector<ColumnInfo> cols;
        Scope scope;
        bool triggered = false; // runs row by row for the table's or view's triggers
        std::shared_ptr<const ViewWrite> viewWrite; // a view without INSTEAD OF triggers
    };

    // sql/TranslatorInsert.cpp
    void parseTarget(Target &t, const char *privilege, bool rowByRow = false);
    QString onNullDefault(const Target &t, const ColumnInfo &c, const QString &value);
    QString coerce(const Target &t, const ColumnInfo &c, const QString &valueIn0, int nullMode, OraType valueType = OraType::Unknown);
    const ColumnInfo *writtenColumn(const Target &t, const Token &ct, const QString &c, bool insert);
    std::vector<const ColumnInfo *> insertColumnList(const Target &t);
    static std::vector<const ColumnInfo *> writableColumns(const Target &t);
    std::vector<const ColumnInfo *> insertAllColumns(const Target &t);
    void insertValues(const Target &t, const std::vector<const ColumnInfo *> &listed, Scope *scope,
                      QStringList &cols, QStringList &vals, int nullMode = 1);
    QString translateDefault(const Target &t, const ColumnInfo &c);
    QString parseReturning(Target &t);
    void parseMultitableInsert();
    QString parseInsert();

    // sql/TranslatorDml.cpp
    // ---- DML that fires triggers: the rows are read first, then written one by one.
    std::vector<const ColumnInfo *> rowColumns(const Target &t);
    QString rowColumnList(const Target &t, const QString &alias);
    static QString rowidOf(const Target &t, const QString &alias);

    static QString rowsOf(const Target &t) { return t.viewWrite ? t.viewWrite->rowsFrom : t.obj.physical; }
    QString triggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated, bool singleRow,
                         const QStringList &listed = {});
    std::shared_ptr<TriggeredDml> makeTriggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated,
                                                   bool singleRow, const QStringList &listed = {});
    void joinTable(Target &t, int event, const QStringList &columns);
    QString triggeredInsert(Target &t);
    QString triggeredUpdate(Target &t);
    QString triggeredDelete(Target &t);
    QString parseUpdate();
    // The texts a MERGE's WHEN clauses give it.
    struct MergeClauses
    {
        QString updateSql, deleteSql, insertSql, checkSql;
        QString updateRows, insertRows, deleteWhere;
        QStringList updatedCols;
        bool sawMatched = false, sawNotMatched = false;
    };
    void parseMerge();
    void mergeMatched(Target &t, MergeClauses &m, const QString &tA, const QString &tPhys, const QString &source,
                      const QString &on, Scope &both);
    void mergeNotMatched(Target &t, MergeClauses &m, const QString &tA, const QString &tPhys, const QString &source,
                         const QString &on, Scope &src);
    Ex parseWhereOf(Scope *sc);

    // sql/TranslatorPredicates.cpp
    static QString rownumLimit(const QString &op, const QString &value);

    // sql/TranslatorQuery.cpp
    static QString combineLimits(const QStringList &limits);

    // sql/TranslatorDml.cpp
    QString dmlWhere(const Target &t, const Ex &w);
    QString parseDelete();

    // sql/TranslatorPredicates.cpp
    // ---- expressions
    Ex parseExpr(Scope *sc);
    Ex parseCondition(Scope *sc);

    // ---- types of values that must agree
    // The groups whose values CASE, COALESCE, NULLIF and the set operators take together: the
    // numbers, the character types, the datetimes, and each kind of interval. NULL and a value
    // of no known type (a bind) agree with any; LOBs, RAW and the rest are left unchecked.
    enum class Group { None, Numeric, Character, Datetime, IntervalYM, IntervalDS };
    static Group groupOf(OraType t);

    static Group groupOf(const Ex &e) { return e.isNullLit ? Group::None : groupOf(e.type); }
    static QString typeLabel(OraType t);
    [[noreturn]] void inconsistent(OraType expected, OraType got, int pos) const;
    OraType sameGroup(const std::vector<const Ex *> &vals, const std::vector<int> &pos) const;
    QString convertTo(OraType to, const Ex &v, int pos) const;
    Ex parseOr(Scope *sc);
    Ex parseAnd(Scope *sc);
    Ex parseNot(Scope *sc);
    static void markCondition(Ex &e, const Ex &first, int at);
    void requireCondition(const Ex &e);
    void refuseCondition(const Ex &e, int code, const QString &message) const;

    void refuseCondition(const Ex &e) const { refuseCondition(e, 907, QStringLiteral("missing right parenthesis")); }
    static bool isCompare(const QString &s);
    static QString textOf(const Ex &x);
    bool comparesIgnoringCase(const Ex &l, const Ex &r) const;
    QString equality(Ex l, Ex r);

    // CHAR values and text literals compare blank-padded: trailing blanks do not count.
    static bool padded(const Ex &e) { return e.type == OraType::Char || e.type == OraType::NChar || e.isStringLit; }
    static void alignChars(Ex &l, Ex &r);
    void alignDates(Ex &l, Ex &r);
    static bool isText(OraType t);
    static bool isBind(const QString &sql);
    static bool plainNumberLiteral(const Ex &e);

    // A table's column converts a plain number literal by its affinity; a subquery's has none.
    static bool stored(const Ex &x) { return x.isColumn && x.table && x.table->base; }
    static void alignNumbers(Ex &l, Ex &r);
    static bool numericPair(const Ex &l, const Ex &r);
    static QString numCompare(const Ex &l, QString op, const Ex &r);
    Ex quantified(Scope *sc, Ex l, const QString &op);
    void comparable(const Ex &l, const Ex &r, int rPos) const;
    Ex parsePredicate(Scope *sc);
    Ex comparisonPredicate(Scope *sc, Ex l, Ex e, const QString &sym);
    Ex inPredicate(Scope *sc, Ex l, Ex e, bool neg);

    // sql/TranslatorExpressions.cpp
    Ex parseAdd(Scope *sc);
    Ex parseIntervalLiteral();
    QString intervalSum(const Ex &l, const Ex &r, bool add, OraType &type);
    Ex parseMul(Scope *sc);
    static void numberLiteral(Ex &e);
    Ex parseUnary(Scope *sc);

    // sql/TranslatorFunctions.cpp
    Ex parseArgsCall(Scope *sc, const QString &fn, const QString &sqlName, OraType type, int minArgs, int maxArgs);

    // sql/TranslatorAggregates.cpp
    Ex parseAggregate(Scope *sc, const QString &called);
    void aggregateArgument(Scope *sc, const QString &fn, bool approx, const QString &distinct, QString &arg,
                           OraType &argType, bool &argNarrow, QStringList &inner);
    std::optional<Ex> listaggCall(Scope *sc, const QString &fn, const QString &distinct, const QString &arg,
                                  const QString &sep, const QString &indicator, bool truncate, bool withCount, Ex e);
    std::optional<Ex> keepAggregate(Scope *sc, const QString &fn, const QString &distinct, const QString &arg,
                                    OraType argType, Ex e);
    void refuseOrderInWindow(int overAt);
    QString frameOffset(const Ex &n, bool dated);
    QString parseOver(Scope *sc, bool ordered = false);

    // sql/TranslatorExpressions.cpp
    Ex parseCase(Scope *sc);
    Ex parseDecode(Scope *sc);

    // sql/TranslatorFrom.cpp
    Ex columnRef(Scope *sc, const QString &qualifier, const QString &col, int pos);
    const ScopeTable *rowSource(Scope *sc, const QString &qualifier, int pos);
    Ex rowidRef(Scope *sc, const QString &qualifier, int pos);
    Ex rowscnRef(Scope *sc, const QString &qualifier, int pos);

    // sql/TranslatorExpressions.cpp
    bool nextvalAhead(const QString &name) const;
    Ex sequenceRef(const QString &owner, const QString &name, bool nextval, int pos);
    Ex parsePrimary(Scope *sc);
    std::optional<Ex> keywordPrimary(Scope *sc, const Token &t, const QString &w);
    Ex dottedPrimary(Scope *sc, const Token &t, const QStringList &parts, bool quoted);
    Ex parsePackageFunction(Scope *sc, const QString &pkg, const QString &fn, int pos);
    Ex parseCursorExpression(Scope *sc, int pos);
    bool storedObject(const QString &owner, const QString &name, const char *type);
    Ex storedFunctionCall(Scope *sc, const QStringList &name, bool withoutArguments = false);

    // sql/TranslatorFunctions.cpp
    int typeCode(const Ex &a, int pos);
    Ex parseFunction(Scope *sc, const QString &fn, int pos);
    std::optional<Ex> parseValueFunction(Scope *sc, const QString &fn, int pos);
    std::optional<Ex> parseWindowFunction(Scope *sc, const QString &fn, int pos);
    std::optional<Ex> parseGroupFunction(Scope *sc, const QString &fn, int pos);
    std::optional<Ex> parseConversionFunction(Scope *sc, const QString &fn, int pos);
    std::optional<Ex> parseSyntaxFunction(Scope *sc, const QString &fn, int pos);

    // sql/TranslatorJson.cpp
    QString jsonPath();
    QString jsonArgument(Scope *sc);
    bool jsonOnNull(bool absent);
    void jsonReturning();

    // What a query function gives on an error and on no value: NULL, a DEFAULT, or an error.
    struct JsonOn
    {
        QString error = QStringLiteral("NULL"), empty = QStringLiteral("NULL");
        bool raises = false; // ERROR ON ERROR
    };
    void jsonOnClauses(Scope *sc, JsonOn &on, const char *fn);
    std::optional<Ex> parseJsonFunction(Scope *sc, const QString &fn, int pos);

    // sql/TranslatorExpressions.cpp
    QString parseTypeName(QList<int> *args = nullptr, bool *charUnits = nullptr);
};

} // namespace oda::embedded::translator
