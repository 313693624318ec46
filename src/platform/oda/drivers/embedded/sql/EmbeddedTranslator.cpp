// Translates Oracle SQL (queries and DML) into SQLite SQL: names resolved through the catalog,
// Oracle functions and operators as the engine's SQLite functions, (+) joins, ROWNUM, MINUS,
// NULL ordering, binds numbered by name. DDL and other statements are handed to TranslateDdl.
#include "platform/oda/drivers/embedded/values/EmbeddedDecimal.h"
#include "platform/oda/drivers/embedded/EmbeddedEngine.h"
#include "platform/oda/drivers/embedded/sql/EmbeddedParser.h"
#include "platform/oda/drivers/embedded/plsql/PlsqlEngine.h"

#include <QRegularExpression>

namespace oda::embedded {

OraType TypeFromName(const QString &typeName)
{
    const QString t = typeName.toUpper();
    if (t.startsWith(QLatin1String("INTERVAL DAY")))
        return OraType::IntervalDS;
    if (t.startsWith(QLatin1String("INTERVAL YEAR")))
        return OraType::IntervalYM;
    if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("TEXT")))
        return OraType::Varchar2;
    if (t.startsWith(QLatin1String("NVARCHAR")))
        return OraType::NVarchar2;
    if (t.startsWith(QLatin1String("NCHAR")))
        return OraType::NChar;
    if (t.startsWith(QLatin1String("CHAR")))
        return OraType::Char;
    if (t.startsWith(QLatin1String("NUMBER")) || t.startsWith(QLatin1String("INT")) || t.startsWith(QLatin1String("FLOAT")) || t == QLatin1String("SMALLINT")
        || t.startsWith(QLatin1String("DEC")) || t.startsWith(QLatin1String("NUMERIC")) || t == QLatin1String("REAL"))
        return OraType::Number;
    if (t.startsWith(QLatin1String("BINARY_FLOAT")))
        return OraType::BinaryFloat;
    if (t.startsWith(QLatin1String("BINARY_DOUBLE")))
        return OraType::BinaryDouble;
    if (t == QLatin1String("DATE"))
        return OraType::Date;
    if (t.startsWith(QLatin1String("TIMESTAMP"))) {
        if (t.contains(QLatin1String("LOCAL")))
            return OraType::TimestampLTZ;
        if (t.contains(QLatin1String("ZONE")))
            return OraType::TimestampTZ;
        return OraType::Timestamp;
    }
    if (t == QLatin1String("LONG RAW"))
        return OraType::LongRaw;
    if (t == QLatin1String("LONG"))
        return OraType::Long;
    if (t.startsWith(QLatin1String("RAW")))
        return OraType::Raw;
    if (t == QLatin1String("CLOB"))
        return OraType::Clob;
    if (t == QLatin1String("NCLOB"))
        return OraType::NClob;
    if (t == QLatin1String("BLOB"))
        return OraType::Blob;
    if (t == QLatin1String("ROWID"))
        return OraType::RowId;
    if (t.contains(QLatin1String("XMLTYPE")))
        return OraType::XmlType;
    return OraType::Unknown;
}

namespace {

// GROUPING(x) until the block's GROUP BY says what it is.
constexpr char kGroupingMark[] = "ora_grouping_mark(";
// Zoned timestamps group and are distinct by their instant.
const QLatin1String kZonedCollation(" COLLATE ora_tz");

bool IsDateType(OraType t)
{
    return t == OraType::Date || t == OraType::Timestamp || t == OraType::TimestampTZ || t == OraType::TimestampLTZ;
}

bool IsIntervalType(OraType t) { return t == OraType::IntervalDS || t == OraType::IntervalYM; }

bool IsCharType(OraType t)
{
    return t == OraType::Varchar2 || t == OraType::NVarchar2 || t == OraType::Char || t == OraType::NChar
        || t == OraType::Long || t == OraType::Clob || t == OraType::NClob;
}

// Words that end a table reference or a select item instead of being its alias.
bool IsClauseWord(const QString &w)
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

bool IsPairAggregate(const QString &fn)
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
bool NarrowNumber(const ColumnInfo &c)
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

    void run()
    {
        const QString w = word();
        if (w == QLatin1String("SELECT") || w == QLatin1String("WITH") || atS("(")) {
            T.kind = StatementKind::Select;
            QStringList headings;
            m_fastOrder = true;
            m_seqQuery = true;
            T.sql = parseQuery(nullptr, &headings, &T.columnTypes, true);
            if (!atEnd() && atS(";"))
                next();
            if (!m_fastKeys.empty()) {
                QString fast = T.sql;
                for (const FastKey &k : m_fastKeys) {
                    T.sql.replace(k.mark, k.general);
                    fast.replace(k.mark, k.fast);
                }
                // A second run of the first row would advance a sequence again.
                if (m_nextvalSeen.isEmpty())
                    T.fastSql = fast;
                else
                    T.orderProbes.clear();
            }
        } else if (w == QLatin1String("INSERT") && (atW("ALL", 1) || atW("FIRST", 1))) {
            T.kind = StatementKind::Insert;
            parseMultitableInsert();
        } else if (w == QLatin1String("INSERT")) {
            T.kind = StatementKind::Insert;
            T.sql = parseInsert();
        } else if (w == QLatin1String("UPDATE")) {
            T.kind = StatementKind::Update;
            T.sql = parseUpdate();
        } else if (w == QLatin1String("DELETE")) {
            T.kind = StatementKind::Delete;
            T.sql = parseDelete();
        } else if (w == QLatin1String("MERGE")) {
            T.kind = StatementKind::Merge;
            parseMerge();
        } else {
            fail(900, QStringLiteral("invalid SQL statement"));
        }
        if (T.kind != StatementKind::Select)
            T.isDml = true;
        if (!atEnd())
            fail(933, QStringLiteral("SQL command not properly ended"));
    }

    // Expressions for CHECK constraints, DEFAULT values and virtual columns.
    QString expressionOnly(OraType *type = nullptr)
    {
        Scope sc;
        Ex e = parseExpr(&sc);
        if (!atEnd())
            fail(933, QStringLiteral("SQL command not properly ended"));
        if (type)
            *type = e.type;
        return e.sql;
    }

    QString conditionForColumns(const QString &owner, const QString &table)
    {
        Scope sc;
        ScopeTable st;
        st.alias = table;
        st.obj.owner = owner;
        st.obj.name = table;
        for (const ColumnInfo &c : S.columns(owner, table)) {
            st.cols << c.name;
            st.types.push_back(TypeFromName(c.dataType));
            st.narrow.push_back(NarrowNumber(c));
        }
        sc.tables.push_back(st);
        Ex e = parseExpr(&sc);
        if (!atEnd())
            fail(933, QStringLiteral("SQL command not properly ended"));
        return e.sql;
    }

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
    static bool longNumberItem(const std::vector<OraType> &types, const std::vector<bool> &narrow, int item)
    {
        return size_t(item) < types.size() && types[size_t(item)] == OraType::Number
            && !(size_t(item) < narrow.size() && narrow[size_t(item)]);
    }
    std::vector<LobItem> m_lobItems;

    // The sort key of a NUMBER column of a table: a mark for fastSql where the column may sort
    // as it is stored, else ora_numkey.
    QString numberKey(const ScopeTable *t, const QString &col, const QString &colSql)
    {
        const QString general = QStringLiteral("ora_numkey(") + colSql + QLatin1Char(')');
        if (!m_fastOrder || !m_keyPlain || m_cursorOuter || !t || !t->base || hierOf(t) || col.isEmpty()
            || t->obj.physical != PhysicalName(t->obj.owner, t->obj.name)) // not a session's temporary copy
            return general;
        const QString table = t->obj.owner + QLatin1Char('.') + t->obj.name;
        const QString probe = QStringLiteral("SELECT 1 FROM ") + t->obj.physical + QStringLiteral(" WHERE ") + QuoteName(col)
            + QStringLiteral(" >= '' LIMIT 1");
        const QString key = table + QLatin1Char('\n') + col;
        auto it = m_indexed.find(key);
        if (it == m_indexed.end()) {
            // Without an index the probe would read the table, and the sort is needed anyway.
            SqlStmt q(S.db(), QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i"
                                             " WHERE l.partial = 0 AND i.name = ?2 LIMIT 1"));
            q.bind(1, table).bind(2, col);
            it = m_indexed.insert(key, q.step());
        }
        if (!*it)
            return general;
        // Blobs (long numbers) and text sort after every number, and >= '' finds only them.
        if (!T.orderProbes.contains(probe))
            T.orderProbes << probe;
        FastKey k;
        for (const ColumnInfo &c : S.columns(t->obj.owner, t->obj.name))
            if (c.name == col && !c.nullable)
                k.nullProbe = QStringLiteral("SELECT 1 FROM ") + t->obj.physical + QStringLiteral(" WHERE ") + QuoteName(col)
                    + QStringLiteral(" IS NULL LIMIT 1");
        k.mark = QStringLiteral("\x03key%1\x03").arg(m_fastKeys.size());
        k.general = general;
        k.fast = colSql;
        m_fastKeys.push_back(k);
        return k.mark;
    }
    // The column behind a select item or ORDER BY expression that reads one as it is.
    static bool plainColumn(const Ex &e)
    {
        return e.isColumn && e.table && !e.hasPlus && !e.isRowid && !e.sql.startsWith(QLatin1Char('@'));
    }

    static bool isLobType(OraType t) { return t == OraType::Clob || t == OraType::NClob || t == OraType::Blob; }

    // A select item for a column of a table: a placeholder for a LOB column when locators may apply.
    // SELECT * over a join with USING or NATURAL: each column it makes one comes once, first,
    // as the join's value (an outer join's from either side); then the other columns of the
    // left side and those of the right. False where the FROM clause has no such join.
    bool joinedStar(const Scope &sc, bool lobTop, QStringList &items, QStringList &headings, std::vector<OraType> &types,
                    std::vector<bool> &itemNarrow, std::vector<std::pair<QString, QString>> &itemPairs,
                    std::vector<std::pair<const ScopeTable *, QString>> &itemSources)
    {
        if (!sc.joinStepsKnown || m_hier)
            return false;
        bool merging = false;
        for (const Scope::JoinStep &j : sc.joinSteps)
            merging = merging || !j.cols.isEmpty();
        if (!merging)
            return false;
        for (const ScopeTable &t : sc.tables)
            if (t.alias.isEmpty() || t.cols.isEmpty())
                return false;
        struct Ref
        {
            const ScopeTable *t; // null for a value of both sides
            QString col, sql;
            OraType type;
            bool narrow;
        };
        std::vector<Ref> out, group;
        const auto refsOf = [](const ScopeTable &t) {
            std::vector<Ref> r;
            for (int i = 0; i < t.cols.size(); ++i)
                r.push_back(Ref{&t, t.cols[i], QuoteName(t.alias) + QLatin1Char('.') + QuoteName(t.cols[i]),
                                size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown,
                                size_t(i) < t.narrow.size() && t.narrow[size_t(i)]});
            return r;
        };
        for (size_t k = 0; k < sc.tables.size(); ++k) {
            const Scope::JoinStep *step = nullptr;
            for (const Scope::JoinStep &j : sc.joinSteps)
                if (j.right == k)
                    step = &j;
            std::vector<Ref> right = refsOf(sc.tables[k]);
            if (!step) { // a new item of the FROM list
                out.insert(out.end(), group.begin(), group.end());
                group = right;
                continue;
            }
            if (step->cols.isEmpty()) {
                group.insert(group.end(), right.begin(), right.end());
                continue;
            }
            std::vector<Ref> merged;
            for (const QString &c : step->cols) {
                auto l = std::find_if(group.begin(), group.end(), [&](const Ref &r) { return r.col == c; });
                auto r = std::find_if(right.begin(), right.end(), [&](const Ref &x) { return x.col == c; });
                if (l == group.end() || r == right.end())
                    return false;
                Ref m = *l;
                if (step->coalesce) {
                    m.sql = QStringLiteral("coalesce(%1, %2)").arg(l->sql, r->sql);
                    m.t = nullptr;
                }
                merged.push_back(m);
                group.erase(l);
                right.erase(r);
            }
            merged.insert(merged.end(), group.begin(), group.end());
            merged.insert(merged.end(), right.begin(), right.end());
            group = std::move(merged);
        }
        out.insert(out.end(), group.begin(), group.end());
        for (const Ref &r : out) {
            const QString v = r.t ? lobAware(lobTop, r.t, r.col, r.type, r.sql, int(headings.size())) : r.sql;
            items << v + QStringLiteral(" AS ") + QuoteName(r.col);
            headings << r.col;
            types.push_back(r.type);
            itemNarrow.resize(size_t(headings.size()) - 1, false);
            itemNarrow.push_back(r.narrow);
            itemPairs.emplace_back(v, r.col);
            itemSources.emplace_back(r.t, r.col);
        }
        return true;
    }

    QString lobAware(bool lobTop, const ScopeTable *t, const QString &col, OraType type, const QString &valueSql, int column)
    {
        if (!lobTop || !t || !t->base || !isLobType(type) || hierOf(t))
            return valueSql;
        LobItem it;
        it.mark = QStringLiteral("\x02lob%1\x02").arg(m_lobItems.size());
        it.value = valueSql;
        // typeof() tells NULL from the record header without reading the content.
        it.locator = QStringLiteral("CASE WHEN typeof(%1) = 'null' THEN NULL ELSE %2.rowid END").arg(valueSql, QuoteName(t->alias));
        it.col.column = column;
        it.col.owner = t->obj.owner;
        it.col.table = t->obj.name;
        it.col.physical = t->obj.physical;
        it.col.name = col;
        it.col.type = type;
        m_lobItems.push_back(it);
        return it.mark;
    }
    // The columns of a star, one by one when some of them are LOBs.
    QString starItems(bool lobTop, const ScopeTable &t, int firstColumn, bool &expanded)
    {
        expanded = false;
        if (!lobTop || !t.base || hierOf(&t) || t.cols.isEmpty())
            return {};
        bool any = false;
        for (OraType ty : t.types)
            any = any || isLobType(ty);
        if (!any)
            return {};
        QStringList q;
        for (int i = 0; i < t.cols.size(); ++i) {
            const OraType ty = size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown;
            const QString v = QuoteName(t.alias) + QLatin1Char('.') + QuoteName(t.cols[i]);
            q << lobAware(lobTop, &t, t.cols[i], ty, v, firstColumn + i) + QStringLiteral(" AS ") + QuoteName(t.cols[i]);
        }
        expanded = true;
        return q.join(QStringLiteral(", "));
    }
    const Hier *hierOf(const ScopeTable *t) const
    {
        return m_hier && t && !m_hier->alias.isEmpty() && t->alias == m_hier->alias ? m_hier : nullptr;
    }

    // True when the query block from the cursor on has START WITH or CONNECT BY.
    bool hierarchicalAhead()
    {
        const int save = index();
        int depth = 0;
        bool found = false;
        while (!atEnd()) {
            if (atS("("))
                ++depth;
            else if (atS(")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (atW("UNION") || atW("MINUS") || atW("INTERSECT") || atW("EXCEPT")))
                break;
            else if (depth == 0 && ((atW("CONNECT") && atW("BY", 1)) || (atW("START") && atW("WITH", 1)))) {
                found = true;
                break;
            }
            next();
        }
        seek(save);
        return found;
    }

    // ---- binds
    QString bindRef(const Token &t)
    {
        const QString name = IdentifierValue(text(), t);
        const bool quoted = TokenText(text(), t).mid(1).startsWith(QLatin1Char('"'));
        const QString key = quoted ? QStringLiteral("\"") + name : name.toUpper();
        auto it = m_bindIndex.find(key);
        int idx;
        if (it == m_bindIndex.end()) {
            idx = int(T.binds.size());
            m_bindIndex.insert(key, idx);
            T.binds << name;
            T.bindQuoted.push_back(quoted);
        } else {
            idx = *it;
        }
        return QStringLiteral("?%1").arg(idx + 1);
    }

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

    int groupKey(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols)
    {
        m_bareCols = &groupCols;
        m_blockScope = sc;
        const Ex e = parseExpr(sc);
        refuseCondition(e, 933, QStringLiteral("SQL command not properly ended"));
        const QString &sql = e.sql;
        m_bareCols = nullptr;
        qsizetype k = gr.exprs.indexOf(sql);
        if (k < 0) {
            if (gr.exprs.size() >= 63)
                fail(3001, QStringLiteral("unimplemented feature"));
            gr.exprs << sql;
            k = gr.exprs.size() - 1;
            if (e.type == OraType::TimestampTZ)
                gr.zoned.insert(int(k));
        }
        return int(k);
    }

    // One element of ROLLUP or CUBE: a key, or keys in parentheses taken together.
    quint64 groupComposite(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols)
    {
        if (atS("(")) {
            const int save = index();
            next();
            quint64 m = quint64(1) << groupKey(sc, gr, groupCols);
            bool list = false;
            while (acceptS(",")) {
                list = true;
                m |= quint64(1) << groupKey(sc, gr, groupCols);
            }
            if (atS(")") && (list || atS(",", 1) || atS(")", 1))) {
                next();
                return m;
            }
            seek(save); // a parenthesised expression: (A + B) * 2
        }
        return quint64(1) << groupKey(sc, gr, groupCols);
    }

    // The grouping sets one element of a GROUP BY list stands for.
    std::vector<quint64> groupElement(Scope *sc, Grouping &gr, std::vector<BareColumn> &groupCols, bool inSets)
    {
        const bool rollup = atW("ROLLUP") && atS("(", 1), cube = atW("CUBE") && atS("(", 1);
        if (rollup || cube) {
            next();
            expectS("(");
            std::vector<quint64> parts;
            do {
                parts.push_back(groupComposite(sc, gr, groupCols));
            } while (acceptS(","));
            expectS(")");
            std::vector<quint64> out;
            if (rollup) {
                for (size_t n = parts.size() + 1; n-- > 0;) {
                    quint64 m = 0;
                    for (size_t i = 0; i < n; ++i)
                        m |= parts[i];
                    out.push_back(m);
                }
            } else {
                if (parts.size() > 12)
                    fail(3001, QStringLiteral("unimplemented feature"));
                const size_t n = size_t(1) << parts.size();
                for (size_t bits = n; bits-- > 0;) {
                    quint64 m = 0;
                    for (size_t i = 0; i < parts.size(); ++i)
                        if (bits >> (parts.size() - 1 - i) & 1)
                            m |= parts[i];
                    out.push_back(m);
                }
            }
            return out;
        }
        if (!inSets && atW("GROUPING") && atW("SETS", 1)) {
            next();
            next();
            expectS("(");
            std::vector<quint64> out;
            do {
                const std::vector<quint64> e = groupElement(sc, gr, groupCols, true);
                out.insert(out.end(), e.begin(), e.end());
            } while (acceptS(","));
            expectS(")");
            return out;
        }
        // The empty grouping set: one group of all rows, as without GROUP BY.
        if (atS("(") && atS(")", 1)) {
            next();
            next();
            return {0};
        }
        if (inSets)
            return {groupComposite(sc, gr, groupCols)};
        return {quint64(1) << groupKey(sc, gr, groupCols)};
    }

    Grouping parseGroupBy(Scope *sc, std::vector<BareColumn> &groupCols)
    {
        Grouping gr;
        gr.grouped = true;
        std::vector<quint64> sets{0};
        do {
            const std::vector<quint64> e = groupElement(sc, gr, groupCols, false);
            std::vector<quint64> product;
            for (quint64 a : sets)
                for (quint64 b : e)
                    product.push_back(a | b);
            if (product.size() > 4096)
                fail(3001, QStringLiteral("unimplemented feature"));
            sets = std::move(product);
        } while (acceptS(","));
        gr.sets = std::move(sets);
        return gr;
    }

    // ---- queries
    QString parseQuery(Scope *outer, QStringList *headings, std::vector<OraType> *types, bool top)
    {
        // A query block costs more stack than an expression: it takes three levels.
        Nesting level1(*this), level2(*this), level3(*this);
        RecCte *const rec = m_recBody;
        m_recBody = nullptr;
        const bool seqOwn = m_seqQuery;
        m_seqQuery = false;
        const bool seqUsedOuter = m_seqUsed;
        m_seqUsed = false;
        const auto restoreSeq = qScopeGuard([&] { m_seqUsed = seqUsedOuter; });
        QString with;
        // Query names are known to this query only.
        const QHash<QString, ScopeTable> cteShapesOuter = m_cteShapes;
        const auto restoreShapes = qScopeGuard([&] { m_cteShapes = cteShapesOuter; });
        if (acceptW("WITH")) {
            QStringList parts;
            bool recursive = false;
            do {
                const Token &nt = cur();
                if (nt.kind != TokenKind::Identifier && nt.kind != TokenKind::QuotedIdentifier)
                    fail(903, QStringLiteral("invalid table name"));
                const QString name = IdentifierValue(text(), nt);
                next();
                QString colList;
                QStringList colNames;
                if (atS("(") && !atW("SELECT", 1)) {
                    next();
                    QStringList cols;
                    do {
                        colNames << ident();
                        cols << QuoteName(colNames.last());
                    } while (acceptS(","));
                    expectS(")");
                    colList = QStringLiteral("(") + cols.join(QLatin1Char(',')) + QStringLiteral(")");
                }
                expectW("AS");
                const int open = index();
                expectS("(");
                // With a column list the query may name itself (recursive subquery factoring).
                if (!colList.isEmpty()) {
                    m_ctes.insert(name);
                    recursive = true;
                }
                const int close = matchingParen(open);
                std::unique_ptr<RecCte> rc;
                if (!colList.isEmpty() && namesItself(open, close, name)) {
                    // SEARCH and CYCLE follow the body but decide what its members carry.
                    rc = std::make_unique<RecCte>();
                    rc->name = name;
                    rc->cols = colNames;
                    const int body = index();
                    seek(close + 1);
                    parseSearchCycle(*rc);
                    const int after = index();
                    seek(body);
                    m_ctePhysical.insert(name, QuoteName(name + QStringLiteral("$rec")));
                    m_recBody = rc.get();
                    RecCte *const outerActive = m_recActive;
                    m_recActive = rc.get();
                    std::vector<OraType> ty;
                    const QString q = parseQuery(outer, nullptr, &ty, false);
                    m_recActive = outerActive;
                    m_recBody = nullptr;
                    m_ctePhysical.remove(name);
                    expectS(")");
                    seek(after);
                    m_ctes.insert(name);
                    // Read by the rest of the query, the element has the types of its first member.
                    ScopeTable shape;
                    shape.cols = rc->cols;
                    shape.types = ty;
                    shape.types.resize(size_t(shape.cols.size()), OraType::Unknown);
                    if (rc->search) {
                        shape.cols << rc->orderCol;
                        shape.types.push_back(OraType::Number);
                    }
                    if (rc->cycleClause) {
                        shape.cols << rc->markCol;
                        shape.types.push_back(OraType::Varchar2);
                    }
                    for (int i = 0; i < shape.cols.size(); ++i)
                        if (shape.cols.indexOf(shape.cols[i]) != i)
                            shape.dupCols.insert(shape.cols[i]);
                    m_cteShapes.insert(name, shape);
                    parts << recursiveElement(*rc, q);
                    continue;
                }
                QStringList h;
                std::vector<OraType> ty;
                const QString q = parseQuery(outer, &h, &ty, false);
                if (!colNames.isEmpty() && !h.isEmpty() && h.size() != colNames.size())
                    fail(32039, QStringLiteral("number of WITH clause column names does not match number of elements in select list"),
                         nt.pos);
                expectS(")");
                if (atW("SEARCH") || atW("CYCLE"))
                    fail(32480, QStringLiteral("SEARCH and CYCLE clauses can only be specified for recursive WITH clause elements"));
                m_ctes.insert(name);
                // The query name reads like a subquery in FROM: its columns and their types.
                if (!h.isEmpty()) {
                    ScopeTable shape;
                    shape.cols = colNames.isEmpty() ? h : colNames;
                    shape.types = ty;
                    for (int i = 0; i < shape.cols.size(); ++i)
                        if (shape.cols.indexOf(shape.cols[i]) != i)
                            shape.dupCols.insert(shape.cols[i]);
                    m_cteShapes.insert(name, shape);
                } else {
                    m_cteShapes.remove(name);
                }
                parts << QuoteName(name) + colList + QStringLiteral(" AS (") + q + QLatin1Char(')');
            } while (acceptS(","));
            with = (recursive ? QStringLiteral("WITH RECURSIVE ") : QStringLiteral("WITH ")) + parts.join(QStringLiteral(", "))
                + QLatin1Char(' ');
        }
        QStringList members;
        QStringList ops;
        QStringList firstHeadings;
        std::vector<OraType> firstTypes;
        bool anyLimit = false;
        std::vector<bool> limited;
        for (;;) {
            QStringList h;
            std::vector<OraType> ty;
            bool lim = false;
            QString m;
            const int memberPos = curPos();
            if (atS("(")) {
                next();
                m_seqQuery = seqOwn;
                m = QStringLiteral("SELECT * FROM (") + parseQuery(outer, &h, &ty, false) + QLatin1Char(')');
                expectS(")");
            } else {
                m_seqBlock = seqOwn;
                m_lobTop = m_lobLocators && top && members.isEmpty();
                m_topCore = top && members.isEmpty();
                m_recCore = rec;
                const bool wasMember = m_compoundMember;
                m_compoundMember = !members.isEmpty();
                const auto restore = qScopeGuard([&] { m_compoundMember = wasMember; });
                m = parseSelectCore(outer, h, ty, lim, members.isEmpty());
                m_lobTop = false;
            }
            if (members.isEmpty()) {
                firstHeadings = h;
                firstTypes = ty;
            } else {
                // The members' columns agree in type group (ORA-01790); a column that is NULL in
                // the members before takes the type of the first member that gives one.
                for (size_t k = 0; k < std::min(ty.size(), firstTypes.size()); ++k) {
                    const Group a = groupOf(firstTypes[k]), b = groupOf(ty[k]);
                    if (a != Group::None && b != Group::None && a != b)
                        fail(1790, QStringLiteral("expression must have same datatype as corresponding expression"), memberPos);
                    if (firstTypes[k] == OraType::Unknown)
                        firstTypes[k] = ty[k];
                }
            }
            anyLimit = anyLimit || lim;
            limited.push_back(lim);
            members << m;
            if (acceptW("UNION")) {
                ops << (acceptW("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
            } else if (acceptW("INTERSECT")) {
                ops << QStringLiteral(" INTERSECT ");
            } else if (acceptW("MINUS") || acceptW("EXCEPT")) {
                ops << QStringLiteral(" EXCEPT ");
            } else {
                break;
            }
        }
        if (top && !ops.isEmpty())
            T.columnDecls.clear(); // a compound query's columns take the members' types together
        if (rec && (ops.isEmpty() || std::any_of(ops.begin(), ops.end(), [](const QString &o) { return o != QLatin1String(" UNION ALL "); })))
            fail(32040, QStringLiteral("recursive WITH clause must use a UNION ALL operation"));
        if (m_seqUsed && members.size() > 1)
            fail(2287, QStringLiteral("sequence number not allowed here"), m_seqAt >= 0 ? m_seqAt : curPos());
        QString sql;
        QStringList rankKeys; // a compound's sort keys over its result columns, for WITH TIES
        if (members.size() == 1) {
            sql = members.first();
        } else {
            for (int i = 0; i < members.size(); ++i) {
                if (i)
                    sql += ops[i - 1];
                // A member with its own ORDER BY or LIMIT must stand as a sub-select in SQLite.
                if (limited[size_t(i)] || members[i].contains(QLatin1String(" ORDER BY ")))
                    sql += QStringLiteral("SELECT * FROM (") + members[i] + QLatin1Char(')');
                else
                    sql += members[i];
            }
            const bool ordered = atW("ORDER");
            if (ordered) {
                // SQLite sorts a compound by its result columns only: a NUMBER or zoned key
                // sorts the compound as a sub-select, by the key of the column.
                QStringList plain, keyed;
                bool wrap = false;
                bool rankable = true; // every key is a result column of its own heading
                for (const OrderItem &o : parseOrderItems(nullptr, firstHeadings)) {
                    bool isPos = false;
                    const int pos = o.e.sql.toInt(&isPos);
                    int item = -1;
                    if (isPos && pos >= 1 && pos <= int(firstHeadings.size()))
                        item = pos - 1;
                    else if (o.e.isColumn && !o.e.table && firstHeadings.contains(o.e.colName))
                        item = int(firstHeadings.indexOf(o.e.colName));
                    // NLS_SORT BINARY_CI: a text column of the result sorts ignoring case.
                    const QString ci = S.caseInsensitiveSort() && item >= 0 && size_t(item) < firstTypes.size()
                                           && isText(firstTypes[size_t(item)])
                                       ? QStringLiteral(" COLLATE ora_ci")
                                       : QString();
                    plain << o.e.sql + ci + o.suffix;
                    QString key = o.e.sql + ci;
                    if (item >= 0 && firstHeadings.count(firstHeadings[item]) == 1) {
                        const OraType ty = size_t(item) < firstTypes.size() ? firstTypes[size_t(item)] : OraType::Unknown;
                        if (ty == OraType::Number || ty == OraType::TimestampTZ) {
                            key = resultColumnKey(firstHeadings[item], ty);
                            wrap = true;
                        }
                        rankKeys << resultColumnKey(firstHeadings[item], ty) + o.suffix;
                    } else {
                        rankable = false;
                    }
                    keyed << key + o.suffix;
                }
                if (wrap)
                    sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") ORDER BY ") + keyed.join(QStringLiteral(", "));
                else
                    sql += QStringLiteral(" ORDER BY ") + plain.join(QStringLiteral(", "));
                if (!rankable)
                    rankKeys.clear();
            }
            const int fetchPos = cur().pos;
            FetchFirst fetch = parseFetchFirst();
            fetch.ties = fetch.ties && ordered; // without ORDER BY no row ties with another
            QString rankQuery;
            if (fetch.ties) {
                if (rankKeys.isEmpty())
                    fail(3001, QStringLiteral("unimplemented feature"), fetchPos);
                rankQuery = QStringLiteral("SELECT rank() OVER (ORDER BY ") + rankKeys.join(QStringLiteral(", "))
                    + QStringLiteral(") AS \"__rk\" FROM (") + sql + QLatin1Char(')');
            }
            sql += fetchClause(fetch, sql, rankQuery);
        }
        if (top && !m_lobItems.empty()) {
            // A compound query's rows have no single table row behind them.
            for (LobItem &it : m_lobItems) {
                const bool loc = it.usable && members.size() == 1;
                sql.replace(it.mark, loc ? it.locator : it.value);
                if (loc)
                    T.lobColumns.push_back(it.col);
            }
            m_lobItems.clear();
        }
        if (headings)
            *headings = firstHeadings;
        if (types)
            *types = firstTypes;
        if (top)
            parseForUpdate();
        return with + sql;
    }

    // The sort key of a result column read by its heading: a NUMBER by its key, a zoned
    // timestamp by its instant, text under NLS_SORT BINARY_CI ignoring case.
    QString resultColumnKey(const QString &heading, OraType ty) const
    {
        const QString c = QuoteName(heading);
        if (ty == OraType::Number)
            return QStringLiteral("ora_numkey(") + c + QLatin1Char(')');
        if (ty == OraType::TimestampTZ)
            return QStringLiteral("ora_tz_instant(") + c + QLatin1Char(')');
        if (S.caseInsensitiveSort() && isText(ty))
            return c + QStringLiteral(" COLLATE ora_ci");
        return c;
    }

    // The row limiting clause as parsed: SQL for the offset and the row count (or the percent).
    struct FetchFirst
    {
        QString offset, rows;
        bool percent = false, ties = false;
        bool empty() const { return offset.isEmpty() && rows.isEmpty(); }
    };

    // A fraction in the counts is cut off and a negative count is 0; a NULL row count gives no
    // row, and so does a NULL offset.
    FetchFirst parseFetchFirst()
    {
        FetchFirst f;
        auto count = [](const QString &e, const char *ifNull) {
            return QStringLiteral("coalesce(max(0, CAST(ora_num_floor(") + e + QStringLiteral(") AS INTEGER)), ") + QLatin1String(ifNull)
                + QLatin1Char(')');
        };
        if (atW("OFFSET")) {
            next();
            Scope sc;
            f.offset = count(parseAdd(&sc).sql, "9223372036854775807");
            if (!acceptW("ROWS"))
                acceptW("ROW");
        }
        if (atW("FETCH")) {
            next();
            if (!acceptW("FIRST"))
                expectW("NEXT");
            Scope sc;
            QString n;
            if (atW("ROWS") || atW("ROW"))
                n = QStringLiteral("1"); // FETCH FIRST ROW ONLY
            else
                n = parseAdd(&sc).sql;
            f.percent = acceptW("PERCENT");
            f.rows = f.percent || n == QLatin1String("1") ? n : count(n, "0");
            if (!acceptW("ROWS"))
                acceptW("ROW");
            if (acceptW("WITH")) {
                expectW("TIES");
                f.ties = true;
            } else {
                expectW("ONLY");
            }
        }
        return f;
    }

    // The LIMIT clause of the query q for its row limiting clause. A percent counts the rows of
    // q; WITH TIES counts the rows up to the last one ranked as the last row taken, from
    // rankQuery, which gives each row of q its rank in q's order as "__rk".
    static QString fetchClause(const FetchFirst &f, const QString &q, const QString &rankQuery)
    {
        if (f.empty())
            return {};
        QString rows = f.rows;
        if (f.percent)
            rows = QStringLiteral("(SELECT coalesce(max(0, CAST(ora_num_ceil(ora_div(ora_mul(") + f.rows
                + QStringLiteral(", count(*)), 100)) AS INTEGER)), 0) FROM (") + q + QStringLiteral("))");
        if (!f.ties)
            return QStringLiteral(" LIMIT ") + (rows.isEmpty() ? QStringLiteral("-1") : rows)
                + (f.offset.isEmpty() ? QString() : QStringLiteral(" OFFSET ") + f.offset);
        // Both counts stay far from the end of SQLite's integers when added.
        const QString o = f.offset.isEmpty() ? QStringLiteral("0") : QStringLiteral("min(") + f.offset + QStringLiteral(", 1000000000000000000)");
        // SQLite's LIMIT reads no column of an enclosing query: the count stands where it is used.
        const QString n = QStringLiteral("min(") + rows + QStringLiteral(", 1000000000000000000)");
        const QString limit = QStringLiteral("(WITH \"__w\" AS (") + rankQuery + QStringLiteral(") SELECT CASE WHEN ") + n
            + QStringLiteral(" <= 0 THEN 0 ELSE max(0, (SELECT count(*) FROM \"__w\" WHERE \"__rk\" <= coalesce((SELECT \"__rk\" FROM "
                             "\"__w\" ORDER BY \"__rk\" LIMIT 1 OFFSET ")
            + o + QStringLiteral(" + ") + n + QStringLiteral(" - 1), 9223372036854775807)) - ") + o + QStringLiteral(") END)");
        return QStringLiteral(" LIMIT ") + limit + (f.offset.isEmpty() ? QString() : QStringLiteral(" OFFSET ") + f.offset);
    }

    void parseForUpdate()
    {
        if (!atW("FOR"))
            return;
        next();
        expectW("UPDATE");
        T.forUpdate = true;
        if (acceptW("OF")) {
            do {
                ident();
                while (acceptS("."))
                    ident();
            } while (acceptS(","));
        }
        if (acceptW("NOWAIT")) {
            T.nowait = true;
        } else if (acceptW("WAIT")) {
            next();
        } else if (acceptW("SKIP")) {
            expectW("LOCKED");
        }
    }

    struct OrderItem
    {
        Ex e;
        QString suffix; // direction and NULLS placement
        bool named = false;             // a position or a heading of the select list
        QString plainSql;               // the key as parsed, before any sort-key wrapping
        std::vector<BareColumn> bare;   // with collectBare: the block's columns read outside aggregates
        int item = -1;                  // the select item a position or a heading names
    };

    static QString orderByText(const std::vector<OrderItem> &items)
    {
        QStringList out;
        for (const OrderItem &o : items)
            out << o.e.sql + o.suffix;
        return QStringLiteral(" ORDER BY ") + out.join(QStringLiteral(", "));
    }

    QString parseOrderBy(Scope *sc, const QStringList &headings)
    {
        if (!atW("ORDER"))
            return {};
        return orderByText(parseOrderItems(sc, headings));
    }

    // True when the block from the cursor on has its own ORDER BY.
    bool orderByAhead()
    {
        const int save = index();
        int depth = 0;
        bool found = false;
        while (!atEnd()) {
            if (atS("("))
                ++depth;
            else if (atS(")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (atW("UNION") || atW("MINUS") || atW("INTERSECT") || atW("EXCEPT")))
                break;
            else if (depth == 0 && atW("ORDER") && atW("BY", 1)) {
                found = true;
                break;
            }
            next();
        }
        seek(save);
        return found;
    }

    std::vector<OrderItem> parseOrderItems(Scope *sc, const QStringList &headings, bool collectBare = false)
    {
        const QStringList savedHeadings = m_orderHeadings;
        m_orderHeadings = headings;
        struct Restore
        {
            QStringList &ref;
            QStringList saved;
            ~Restore() { ref = saved; }
        } restore{m_orderHeadings, savedHeadings};
        const bool numKeys = m_numKeys; // for this list only, not for sub-queries or windows in it
        const std::vector<OraType> *keyTypes = m_keyTypes;
        const std::vector<bool> *keyNarrow = m_keyNarrow;
        const std::vector<std::pair<QString, QString>> *keyItems = m_keyItems;
        const std::vector<std::pair<const ScopeTable *, QString>> *keySources = m_keySources;
        const bool keyPlain = m_keyPlain;
        m_numKeys = false;
        m_keyTypes = nullptr;
        m_keyNarrow = nullptr;
        m_keyItems = nullptr;
        m_keySources = nullptr;
        m_keyPlain = false;
        next();
        acceptW("SIBLINGS");
        if (!acceptW("BY"))
            fail(924, QStringLiteral("missing BY keyword"), atEnd() ? text().size() : cur().pos);
        std::vector<OrderItem> items;
        do {
            Scope dummy;
            // A key that is a name alone, naming one select item, is that item, even where a
            // column of a table has the same name.
            int aliasItem = -1;
            if ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier)
                && (index() + 1 >= int(tokens().size()) || atS(",", 1) || atS(")", 1) || atW("ASC", 1) || atW("DESC", 1)
                    || atW("NULLS", 1) || atW("FETCH", 1) || atW("OFFSET", 1) || atW("FOR", 1))) {
                const QString name = IdentifierValue(text(), cur());
                if (headings.count(name) == 1)
                    aliasItem = int(headings.indexOf(name));
                // Items of one name but not one value (SELECT SAL X, COMM X ... ORDER BY X).
                if (headings.count(name) > 1 && keyItems && keyItems->size() == size_t(headings.size())) {
                    QSet<QString> values;
                    for (qsizetype k = 0; k < headings.size(); ++k)
                        if (headings[k] == name)
                            values.insert((*keyItems)[size_t(k)].first);
                    if (values.size() > 1)
                        fail(960, QStringLiteral("ambiguous column naming in select list"), cur().pos);
                }
            }
            std::vector<BareColumn> bare;
            std::vector<BareColumn> *const savedBare = m_bareCols;
            const Scope *const savedScope = m_blockScope;
            if (collectBare && sc) {
                m_bareCols = &bare;
                m_blockScope = sc;
            }
            Ex e = parseExpr(sc ? sc : &dummy);
            refuseCondition(e, 933, QStringLiteral("SQL command not properly ended"));
            m_bareCols = savedBare;
            m_blockScope = savedScope;
            if (aliasItem >= 0 && e.table) {
                // Read as a table's column: the item stands for it instead (its own expression
                // here, or its position where the caller maps headings itself).
                if (keyItems && size_t(aliasItem) < keyItems->size()) {
                    e.sql = (*keyItems)[size_t(aliasItem)].first;
                    if (keyTypes && size_t(aliasItem) < keyTypes->size())
                        e.type = (*keyTypes)[size_t(aliasItem)];
                    e.narrow = keyNarrow && size_t(aliasItem) < keyNarrow->size() && (*keyNarrow)[size_t(aliasItem)];
                }
                e.colName = headings[aliasItem];
                e.table = nullptr;
                bare.clear();
            }
            int namedItem = -1;
            {
                bool isNum = false;
                const int n = e.sql.toInt(&isNum);
                if (isNum && n >= 1 && n <= int(headings.size()))
                    namedItem = n - 1;
                else if (e.isColumn && !e.table && headings.contains(e.colName))
                    namedItem = int(headings.indexOf(e.colName));
            }
            const bool named = namedItem >= 0;
            const QString plainSql = e.sql;
            // Numbers sort by a key that orders every stored form of NUMBER together.
            if (numKeys) {
                // A position or a heading names a select item: the item's kind decides.
                const int item = namedItem;
                m_keyPlain = keyPlain; // for numberKey only, not for the expression parsed above
                if (item >= 0 && keyTypes && keyNarrow && keyItems) {
                    // The item's own expression: a heading inside an expression could name a
                    // table's column instead.
                    if (longNumberItem(*keyTypes, *keyNarrow, item) && size_t(item) < keyItems->size()) {
                        const QString &itemSql = (*keyItems)[size_t(item)].first;
                        const bool source = keySources && size_t(item) < keySources->size() && (*keySources)[size_t(item)].first;
                        e.sql = source ? numberKey((*keySources)[size_t(item)].first, (*keySources)[size_t(item)].second, itemSql)
                                       : QStringLiteral("ora_numkey(") + itemSql + QLatin1Char(')');
                    } else if (size_t(item) < keyTypes->size() && (*keyTypes)[size_t(item)] == OraType::TimestampTZ
                               && size_t(item) < keyItems->size()) {
                        e.sql = QStringLiteral("ora_tz_instant(") + (*keyItems)[size_t(item)].first + QLatin1Char(')');
                    }
                } else if (e.type == OraType::Number && !e.narrow) {
                    e.sql = plainColumn(e) ? numberKey(e.table, e.colName, e.sql) : QStringLiteral("ora_numkey(") + e.sql + QLatin1Char(')');
                } else if (e.type == OraType::TimestampTZ) {
                    e.sql = QStringLiteral("ora_tz_instant(") + e.sql + QLatin1Char(')');
                }
                m_keyPlain = false;
            } else if (e.type == OraType::TimestampTZ) {
                // Zoned values sort by their instant, as they compare.
                e.sql = QStringLiteral("ora_tz_instant(") + e.sql + QLatin1Char(')');
            }
            if (S.caseInsensitiveSort()) {
                // NLS_SORT BINARY_CI orders text ignoring case; a named item sorts by its own
                // expression (a position with a collation would be a constant).
                if (!named && isText(e.type))
                    e.sql = QLatin1Char('(') + e.sql + QStringLiteral(") COLLATE ora_ci");
                else if (named && keyTypes && keyItems && size_t(namedItem) < keyTypes->size()
                         && size_t(namedItem) < keyItems->size() && isText((*keyTypes)[size_t(namedItem)]))
                    e.sql = QLatin1Char('(') + (*keyItems)[size_t(namedItem)].first + QStringLiteral(") COLLATE ora_ci");
            }
            QString dir;
            bool desc = false;
            if (acceptW("DESC")) {
                desc = true;
                dir = QStringLiteral(" DESC");
            } else if (acceptW("ASC")) {
                dir = QStringLiteral(" ASC");
            }
            QString nulls;
            if (acceptW("NULLS")) {
                if (acceptW("FIRST"))
                    nulls = QStringLiteral(" NULLS FIRST");
                else {
                    expectW("LAST");
                    nulls = QStringLiteral(" NULLS LAST");
                }
            } else {
                // Oracle sorts NULL as the largest value.
                nulls = desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            }
            if (!m_fastKeys.empty() && e.sql == m_fastKeys.back().mark && !m_fastKeys.back().nullProbe.isEmpty()) {
                // SQLite reads an index in order for a NULLS clause on the first key only; a
                // NOT NULL column sorts without one while a probe finds no NULL in it.
                FastKey &k = m_fastKeys.back();
                k.general += dir + nulls;
                k.fast += dir;
                if (!T.orderProbes.contains(k.nullProbe))
                    T.orderProbes << k.nullProbe;
                items.push_back(OrderItem{e, QString(), named, plainSql, std::move(bare), namedItem});
                continue;
            }
            items.push_back(OrderItem{e, dir + nulls, named, plainSql, std::move(bare), namedItem});
        } while (acceptS(","));
        Q_UNUSED(headings);
        return items;
    }

    QString parseSelectCore(Scope *outer, QStringList &headings, std::vector<OraType> &types, bool &limited,
                            bool first)
    {
        Q_UNUSED(first);
        const bool lobTop = m_lobTop;
        const bool topCore = m_topCore;
        m_topCore = false;
        RecCte *const rc = m_recCore;
        m_recCore = nullptr;
        if (rc)
            m_recAlias.clear();
        const bool compoundMember = m_compoundMember;
        m_compoundMember = false; // sub-queries of this block are blocks of their own
        const bool seqHere = m_seqBlock;
        m_seqBlock = false;
        const bool seqOkOuter = m_seqOk;
        const int seqAtOuter = m_seqAt;
        m_seqOk = false;
        m_seqAt = -1;
        const auto restoreSeq = qScopeGuard([&] {
            m_seqOk = seqOkOuter;
            if (m_seqAt >= 0)
                m_seqUsed = true;
            else
                m_seqAt = seqAtOuter;
        });
        m_lobTop = false; // subqueries hand out whole values
        struct RestoreWhere
        {
            bool &ref;
            bool saved;
            ~RestoreWhere() { ref = saved; }
        } restoreWhere{m_inWhere, m_inWhere};
        m_inWhere = false;
        // A subquery's aggregates are its own: the block around it does not become an aggregate
        // query by them.
        struct RestoreGrouping
        {
            Translator &t;
            std::vector<BareColumn> *cols;
            const Scope *scope;
            int depth;
            int aggCalls;
            QStringList *innerAggs;
            QStringList nestedAggs;
            ~RestoreGrouping()
            {
                t.m_bareCols = cols;
                t.m_blockScope = scope;
                t.m_aggDepth = depth;
                t.m_aggCalls = aggCalls;
                t.m_innerAggs = innerAggs;
                t.m_nestedAggs = nestedAggs;
            }
        } restoreGrouping{*this, m_bareCols, m_blockScope, m_aggDepth, m_aggCalls, m_innerAggs, m_nestedAggs};
        m_bareCols = nullptr;
        m_aggDepth = 0;
        m_innerAggs = nullptr;
        m_nestedAggs.clear();
        const size_t lobFirst = m_lobItems.size();
        const Token &selTok = cur();
        expectW("SELECT");
        QString distinct;
        if (acceptW("DISTINCT") || acceptW("UNIQUE"))
            distinct = QStringLiteral("DISTINCT ");
        else
            acceptW("ALL");

        // The select list refers to the FROM clause, which comes later: skip ahead to parse FROM
        // first, then come back.
        const int listStart = index();
        skipSelectList();
        Scope sc;
        sc.parent = outer;
        QString from;
        std::vector<QString> fromGroups;      // comma-separated items as SQLite text
        std::vector<QStringList> groupAliases;
        if (acceptW("FROM")) {
            parseFromList(&sc, fromGroups, groupAliases);
        } else {
            // Errors inside the select list come first, as the server reports them.
            const int failAt = curPos();
            seek(listStart);
            Scope opaque;
            opaque.tables.push_back(ScopeTable{});
            do {
                if (atS("*")) {
                    next();
                    continue;
                }
                refuseCondition(parseExpr(&opaque), 923, QStringLiteral("FROM keyword not found where expected"));
                if (acceptW("AS") || (cur().kind == TokenKind::Identifier && !cur().reserved && !IsClauseWord(word()))
                    || cur().kind == TokenKind::QuotedIdentifier)
                    if (!atEnd() && !atW("FROM"))
                        next();
            } while (acceptS(","));
            fail(923, QStringLiteral("FROM keyword not found where expected"), failAt);
        }
        const int afterFrom = index();

        // A hierarchical block walks one source; its rows are read under the source's alias.
        std::unique_ptr<Hier> hier;
        Hier *const outerHier = m_hier;
        struct RestoreHier
        {
            Hier *&ref;
            Hier *saved;
            ~RestoreHier() { ref = saved; }
        } restoreHier{m_hier, outerHier};
        m_hier = nullptr;
        if (hierarchicalAhead()) {
            if (fromGroups.size() != 1 || groupAliases[0].size() > 1 || sc.tables.size() != 1)
                fail(3001, QStringLiteral("unimplemented feature"), curPos());
            hier = std::make_unique<Hier>();
            ScopeTable &src = sc.tables[0];
            if (src.alias.isEmpty()) {
                src.alias = QStringLiteral("__S");
                fromGroups[0] += QStringLiteral(" AS ") + QuoteName(src.alias);
            }
            hier->alias = src.alias;
            hier->childAlias = src.alias;
            m_hier = hier.get();
        }

        // Select list; each item also as (expression, heading), for a block that must number
        // its rows before sorting them.
        seek(listStart);
        m_seqOk = seqHere;
        QStringList items;
        std::vector<bool> itemNarrow; // per heading: see Ex::narrow
        const auto narrowOf = [](const ScopeTable &t) {
            std::vector<bool> n = t.narrow;
            n.resize(size_t(t.cols.size()), false);
            return n;
        };
        struct ItemCheck
        {
            QString sql;
            std::vector<BareColumn> bare;
            bool aggregate = false;
            int pos = 0;
        };
        std::vector<ItemCheck> itemChecks;
        bool starItem = false;
        int starPos = 0;
        std::vector<std::pair<QString, QString>> itemPairs;
        std::vector<std::pair<const ScopeTable *, QString>> itemSources; // per item of itemPairs
        bool itemsOpaque = false;
        auto starPairs = [&](const ScopeTable &t) {
            if (!starItem)
                starPos = tokens()[size_t(std::max(0, index() - 1))].pos;
            starItem = true;
            if (t.cols.isEmpty())
                itemsOpaque = true;
            for (const QString &c : t.cols) {
                itemPairs.emplace_back(t.alias.isEmpty() ? QuoteName(c) : QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c), c);
                itemSources.emplace_back(&t, c);
            }
        };
        bool anyAggregate = false;
        do {
            if (atS("*")) {
                // A bare * is the whole select list (PL/SQL's cursors put a ROWID before it).
                if (atS(",", 1))
                    fail(923, QStringLiteral("FROM keyword not found where expected"), tokens()[size_t(index() + 1)].pos);
                for (const ScopeTable &t : sc.tables)
                    if (!t.dupCols.isEmpty())
                        fail(918, QStringLiteral("column ambiguously defined"), cur().pos);
                next();
                if (m_hier) {
                    // The walk's own columns stay hidden.
                    const ScopeTable &t = sc.tables[0];
                    if (t.cols.isEmpty())
                        fail(3001, QStringLiteral("unimplemented feature"), tokens()[size_t(index() - 1)].pos);
                    QStringList q;
                    for (const QString &c : t.cols)
                        q << QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c);
                    items << q.join(QStringLiteral(", "));
                } else if (joinedStar(sc, lobTop, items, headings, types, itemNarrow, itemPairs, itemSources)) {
                    if (!starItem)
                        starPos = tokens()[size_t(std::max(0, index() - 1))].pos;
                    starItem = true;
                    continue;
                } else {
                    QStringList parts;
                    bool anyExpanded = false;
                    int col = int(headings.size());
                    for (const ScopeTable &t : sc.tables) {
                        bool expanded = false;
                        const QString x = starItems(lobTop, t, col, expanded);
                        anyExpanded = anyExpanded || expanded;
                        if (expanded) {
                            parts << x;
                        } else {
                            QStringList q;
                            for (const QString &c : t.cols)
                                q << QuoteName(t.alias) + QLatin1Char('.') + QuoteName(c) + QStringLiteral(" AS ") + QuoteName(c);
                            parts << q.join(QStringLiteral(", "));
                        }
                        col += int(t.cols.size());
                    }
                    items << (anyExpanded ? parts.join(QStringLiteral(", ")) : QStringLiteral("*"));
                }
                for (const ScopeTable &t : sc.tables) {
                    headings << t.cols;
                    types.insert(types.end(), t.types.begin(), t.types.end());
                    const std::vector<bool> n = narrowOf(t);
                    itemNarrow.insert(itemNarrow.end(), n.begin(), n.end());
                    starPairs(t);
                }
                continue;
            }
            const auto isName = [&](int k) {
                const TokenKind kind = tokens()[size_t(index() + k)].kind;
                return kind == TokenKind::Identifier || kind == TokenKind::QuotedIdentifier;
            };
            // owner.table.* names the table without an alias.
            const bool ownerStar = index() + 4 < int(tokens().size()) && isName(0) && atS(".", 1) && isName(2) && atS(".", 3)
                && atS("*", 4);
            if (ownerStar || ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) && atS(".", 1)
                              && atS("*", 2))) {
                const int namePos = cur().pos;
                QString owner;
                if (ownerStar) {
                    owner = IdentifierValue(text(), cur());
                    next();
                    next();
                }
                const QString alias = IdentifierValue(text(), cur());
                next();
                next();
                next();
                const ScopeTable *t = findAlias(&sc, alias, false);
                if (!t || (ownerStar && !t->obj.owner.isEmpty() && t->obj.owner != owner))
                    fail(904, QStringLiteral("\"") + (ownerStar ? owner + QStringLiteral("\".\"") : QString()) + alias
                                  + QStringLiteral("\": invalid identifier"), namePos);
                if (!t->dupCols.isEmpty())
                    fail(918, QStringLiteral("column ambiguously defined"), namePos);
                if (hierOf(t)) {
                    if (t->cols.isEmpty())
                        fail(3001, QStringLiteral("unimplemented feature"), tokens()[size_t(index() - 1)].pos);
                    QStringList q;
                    for (const QString &c : t->cols)
                        q << QuoteName(t->alias) + QLatin1Char('.') + QuoteName(c);
                    items << q.join(QStringLiteral(", "));
                } else {
                    bool expanded = false;
                    const QString x = starItems(lobTop, *t, int(headings.size()), expanded);
                    items << (expanded ? x : QuoteName(alias) + QStringLiteral(".*"));
                }
                headings << t->cols;
                types.insert(types.end(), t->types.begin(), t->types.end());
                const std::vector<bool> n = narrowOf(*t);
                itemNarrow.insert(itemNarrow.end(), n.begin(), n.end());
                starPairs(*t);
                continue;
            }
            const int startPos = cur().pos;
            const int startIndex = index();
            if (atW("NOT"))
                fail(936, QStringLiteral("missing expression"));
            std::vector<BareColumn> bare;
            m_bareCols = &bare;
            m_blockScope = &sc;
            const int aggBefore = m_aggCalls;
            Ex e = parseExpr(&sc);
            refuseCondition(e, 923, QStringLiteral("FROM keyword not found where expected"));
            m_bareCols = nullptr;
            itemChecks.push_back(ItemCheck{e.sql, std::move(bare), m_aggCalls != aggBefore, startPos});
            anyAggregate = anyAggregate || e.aggregate;
            const int endPos = prevEnd();
            const int endIndex = index();
            QString heading;
            if (acceptW("AS")) {
                if (cur().kind == TokenKind::Identifier && cur().reserved) // AS DATE
                    fail(923, QStringLiteral("FROM keyword not found where expected"), cur().pos);
                heading = ident();
            } else if ((cur().kind == TokenKind::Identifier && !cur().reserved && !IsClauseWord(word()))
                       || cur().kind == TokenKind::QuotedIdentifier) {
                heading = ident();
            } else if (e.isColumn) {
                heading = e.colName;
            } else {
                heading = headingText(startPos, endPos);
                if (topCore)
                    T.unnamedColumns.push_back(int(headings.size()));
            }
            const QString itemSql = e.isColumn && !e.hasPlus
                ? lobAware(lobTop, e.table, e.colName, e.type, e.sql, int(headings.size()))
                : e.sql;
            // Only an item that is the literal or the CAST as a whole.
            if (topCore && !e.decl.isEmpty() && (endIndex - startIndex == 1 || (atW("CAST", startIndex - index()) && matchingParen(startIndex + 1) == endIndex - 1))) {
                T.columnDecls.resize(size_t(headings.size()) + 1);
                T.columnDecls.back() = e.decl;
            }
            headings << heading;
            types.push_back(e.type);
            itemNarrow.resize(size_t(headings.size()) - 1, false);
            itemNarrow.push_back(e.narrow);
            if (topCore && e.wideInterval)
                T.wideIntervalColumns.push_back(int(types.size()) - 1);
            items << itemSql + QStringLiteral(" AS ") + QuoteName(heading);
            itemPairs.emplace_back(itemSql, heading);
            itemSources.emplace_back(plainColumn(e) ? e.table : nullptr, e.colName);
        } while (acceptS(","));
        m_seqOk = false;
        if (index() != afterFrom - 0 && !atW("FROM"))
            fail(923, QStringLiteral("FROM keyword not found where expected"), atEnd() ? text().size() : cur().pos);
        seek(afterFrom);

        // WHERE
        std::vector<Ex> conjuncts;
        if (acceptW("WHERE")) {
            m_inWhere = true;
            Ex w = parseCondition(&sc);
            m_inWhere = false;
            if (!w.conj.empty())
                conjuncts = std::move(w.conj);
            else
                conjuncts.push_back(std::move(w));
        }
        if (hier) {
            parseHierarchy(hier.get(), &sc);
        } else if ((atW("CONNECT") && atW("BY", 1)) || (atW("START") && atW("WITH", 1))) {
            fail(933, QStringLiteral("SQL command not properly ended"));
        }
        QString limit;
        QStringList where;
        QMap<QString, QStringList> outerOn;
        // ROWNUM counts rows before grouping: a LIMIT would count groups.
        const bool grouped = anyAggregate || !distinct.isEmpty() || atW("GROUP");
        QStringList rownumLimits, rownumFilters;
        for (Ex &c : conjuncts) {
            if (c.isRownum) {
                rownumLimits << c.rownumLimit;
                rownumFilters << c.rownumFilter;
                continue;
            }
            if (c.hasPlus && !c.plusAlias.isEmpty()) {
                outerOn[c.plusAlias] << c.sql;
                continue;
            }
            where << c.sql;
        }
        // (+) joins become LEFT JOINs after the inner tables.
        QStringList inner, outerJoins;
        for (size_t g = 0; g < fromGroups.size(); ++g) {
            bool isOuter = false;
            for (const QString &a : groupAliases[g]) {
                if (outerOn.contains(a)) {
                    if (groupAliases[g].size() != 1)
                        fail(1417, QStringLiteral("a table may be outer joined to at most one other table"));
                    outerJoins << QStringLiteral(" LEFT JOIN ") + fromGroups[g] + QStringLiteral(" ON ")
                                      + outerOn[a].join(QStringLiteral(" AND "));
                    outerOn.remove(a);
                    isOuter = true;
                }
            }
            if (!isOuter)
                inner << fromGroups[g];
        }
        if (inner.isEmpty())
            fail(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
        from = inner.join(QStringLiteral(", ")) + outerJoins.join(QString());

        // ROWNUM numbers the rows that pass WHERE before they are grouped or sorted. Without
        // grouping or sorting it is the block's LIMIT; on one source the source is cut down
        // first; a join that is sorted is numbered in a sub-select and sorted outside it. The
        // sub-selects carry OFFSET 0, which keeps SQLite from merging them into the outer query
        // (and so from sorting before the limit).
        const bool sortedAhead = !compoundMember && orderByAhead();
        bool wrapColumns = false;
        QString rownumFilter;
        if (!rownumLimits.isEmpty()) {
            const QString k = combineLimits(rownumLimits);
            const bool oneSource = sc.tables.size() == 1 && fromGroups.size() == 1 && groupAliases[0].size() <= 1
                && outerJoins.isEmpty();
            if (hier) {
                rownumFilter = rownumFilters.join(QStringLiteral(" AND "));
            } else if (!grouped && !sortedAhead) {
                limit = k;
                limited = true;
            } else if (oneSource) {
                const ScopeTable &st = sc.tables[0];
                const QString rid = st.base ? QuoteName(st.alias) + QStringLiteral(".rowid AS rowid, ") : QString();
                from = QStringLiteral("(SELECT ") + rid + QStringLiteral("* FROM ") + from
                    + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                    + QStringLiteral(" LIMIT ") + k + QStringLiteral(" OFFSET 0)")
                    + (st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(st.alias));
                where.clear();
                if (st.base && !st.cols.isEmpty()) {
                    // The carried rowid is no column of the table's: a star names the columns.
                    QStringList cols;
                    for (const QString &c : st.cols)
                        cols << QuoteName(st.alias) + QLatin1Char('.') + QuoteName(c) + QStringLiteral(" AS ") + QuoteName(c);
                    for (QString &it : items)
                        if (it == QLatin1String("*") || it == QuoteName(st.alias) + QStringLiteral(".*"))
                            it = cols.join(QStringLiteral(", "));
                }
            } else if (!grouped && !itemsOpaque) {
                wrapColumns = true;
                limit = k;
            } else {
                rownumFilter = rownumFilters.join(QStringLiteral(" AND "));
            }
        }
        if (rc)
            recursiveMemberColumns(*rc, itemPairs, items, where);
        const QString hierMark = QStringLiteral("\x01walk\x01");
        QString hierSource;
        if (hier) {
            hierSource = from;
            from = hierMark;
        }

        QString sql = QStringLiteral("SELECT ") + distinct + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
        if (!rownumFilter.isEmpty())
            where << rownumFilter; // last, so that it counts only rows that pass the rest
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        // Oracle's grouping rules: without GROUP BY an aggregate query reads no column outside
        // its aggregates (ORA-00937); with it, what the select list reads outside aggregates is
        // grouped by (ORA-00979). The check is lenient for expressions over grouped columns.
        bool anyAggregateItem = false;
        for (const ItemCheck &c : itemChecks)
            anyAggregateItem = anyAggregateItem || c.aggregate;
        Grouping grouping;
        QSet<QString> groupKeys; // the grouped columns, for HAVING
        if (atW("GROUP")) {
            next();
            if (!acceptW("BY"))
                fail(924, QStringLiteral("missing BY keyword"), atEnd() ? text().size() : cur().pos);
            std::vector<BareColumn> groupCols;
            grouping = parseGroupBy(&sc, groupCols);
            for (const ScopeTable &t : sc.tables)
                grouping.aliases.insert(QuoteName(t.alias));
            const QStringList &g = grouping.exprs;
            if (grouping.extended()) {
                if (hier)
                    fail(3001, QStringLiteral("unimplemented feature"));
                // Each grouping set is one copy of the rows, told apart by "__gs"; a key outside
                // a copy's set is NULL there.
                QStringList ids, keys, cols;
                for (size_t i = 0; i < grouping.sets.size(); ++i)
                    ids << QStringLiteral("(%1)").arg(i);
                keys << QStringLiteral("\"__gs\".column1");
                for (int k = 0; k < g.size(); ++k)
                    if (grouping.inSome(k))
                        keys << grouping.keyExpr(k) + (grouping.zoned.contains(k) ? kZonedCollation : QString());
                for (const auto &[itemSql, heading] : itemPairs)
                    cols << grouping.substitute(itemSql, *this) + QStringLiteral(" AS ") + QuoteName(heading);
                sql = QStringLiteral("SELECT ") + distinct + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from
                    + QStringLiteral(", (VALUES ") + ids.join(QLatin1Char(',')) + QStringLiteral(") AS \"__gs\"");
                if (!where.isEmpty())
                    sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
                sql += QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
            } else {
                sql = grouping.substitute(sql, *this);
                QStringList keys;
                for (int k = 0; k < g.size(); ++k)
                    keys << g[k] + (grouping.zoned.contains(k) ? kZonedCollation : QString());
                if (!g.isEmpty())
                    sql += QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
            }
            if (!hier) {
                QSet<QString> keys;
                for (const BareColumn &b : groupCols)
                    keys.insert(b.key);
                groupKeys = keys;
                if (starItem)
                    fail(979, QStringLiteral("not a GROUP BY expression"), starPos);
                for (const ItemCheck &c : itemChecks) {
                    if (g.contains(c.sql))
                        continue;
                    for (const BareColumn &b : c.bare)
                        if (!keys.contains(b.key))
                            fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
                }
            }
        } else if (!distinct.isEmpty() && !anyAggregateItem && !hier && !itemsOpaque && itemPairs.size() == types.size()
                   && std::find(types.begin(), types.end(), OraType::TimestampTZ) != types.end()) {
            // DISTINCT over zoned timestamps: grouped by every item, the zoned ones by their
            // instant (a collation on the items themselves would lose their column's type).
            QStringList keys;
            for (size_t i = 0; i < itemPairs.size(); ++i)
                keys << itemPairs[i].first + (types[i] == OraType::TimestampTZ ? kZonedCollation : QString());
            sql = QStringLiteral("SELECT ") + sql.mid(int(QStringLiteral("SELECT ").size() + distinct.size()))
                + QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
        } else if (anyAggregateItem && !hier) {
            if (starItem)
                fail(937, QStringLiteral("not a single-group group function"), starPos);
            for (const ItemCheck &c : itemChecks)
                if (!c.bare.empty())
                    fail(937, QStringLiteral("not a single-group group function"), c.bare.front().pos);
        }
        if (!grouping.grouped && sql.contains(QLatin1String(kGroupingMark)))
            fail(979, QStringLiteral("not a GROUP BY expression"));
        if (acceptW("HAVING")) {
            // HAVING reads, outside aggregates, only what is grouped by (ORA-00979).
            std::vector<BareColumn> bare;
            m_bareCols = &bare;
            m_blockScope = &sc;
            const Ex h = parseCondition(&sc);
            m_bareCols = nullptr;
            if (grouping.grouped && !hier && !groupKeys.empty() && !grouping.exprs.contains(h.sql))
                for (const BareColumn &b : bare)
                    if (!groupKeys.contains(b.key))
                        fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
            // Without GROUP BY the rows are one group: neither the select list nor HAVING may
            // read a column outside an aggregate.
            if (!grouping.grouped && !hier) {
                if (starItem)
                    fail(979, QStringLiteral("not a GROUP BY expression"), starPos);
                for (const ItemCheck &c : itemChecks)
                    if (!c.bare.empty())
                        fail(979, QStringLiteral("not a GROUP BY expression"), c.bare.front().pos);
                if (!bare.empty())
                    fail(979, QStringLiteral("not a GROUP BY expression"), bare.front().pos);
                // SQLite takes HAVING only in an aggregate query: an item that reads the count
                // makes it one, with the same value, also over no rows.
                const QString head = QStringLiteral("SELECT ") + distinct + items.join(QStringLiteral(", "));
                if (!anyAggregateItem && !items.isEmpty() && items.size() == qsizetype(itemPairs.size()) && sql.startsWith(head)) {
                    QStringList wrapped = items;
                    wrapped[0] = QStringLiteral("(CASE WHEN count(*) >= 0 THEN ") + itemPairs[0].first + QStringLiteral(" END) AS ")
                        + QuoteName(itemPairs[0].second);
                    sql = QStringLiteral("SELECT ") + distinct + wrapped.join(QStringLiteral(", ")) + sql.mid(head.size());
                }
            }
            sql += QStringLiteral(" HAVING ") + grouping.substitute(h.sql, *this);
        }
        if (!m_nestedAggs.isEmpty()) {
            // Nested aggregates: the inner ones per group in a sub-select, the outer ones over
            // its rows. The select list reads nothing else of the groups.
            if (!grouping.grouped)
                fail(978, QStringLiteral("nested group function without GROUP BY"), selTok.pos);
            for (const ItemCheck &c : itemChecks)
                if (!c.bare.empty())
                    fail(937, QStringLiteral("not a single-group group function"), c.bare.front().pos);
            const QString head = QStringLiteral("SELECT ") + distinct + items.join(QStringLiteral(", "));
            if (starItem || grouping.extended() || hier || !sql.startsWith(head))
                fail(3001, QStringLiteral("unimplemented feature"), selTok.pos);
            sql = head + QStringLiteral(" FROM (SELECT ") + grouping.substitute(m_nestedAggs.join(QStringLiteral(", ")), *this)
                + sql.mid(head.size()) + QLatin1Char(')');
            m_nestedAggs.clear();
        }
        QString siblings;
        QString rankKeys; // the ORDER BY keys as a window's, for WITH TIES
        const bool orderedBlock = atW("ORDER");
        if (m_seqAt >= 0 && (!distinct.isEmpty() || grouping.grouped || orderedBlock))
            fail(2287, QStringLiteral("sequence number not allowed here"), m_seqAt);
        if (hier && atW("ORDER") && atW("SIBLINGS", 1)) {
            // The walk ranks siblings by these keys; its rows come out in walk order.
            siblings = parseOrderBy(&sc, headings).mid(10); // without " ORDER BY "
        } else if (atW("ORDER") && wrapColumns) {
            // Numbered inside, sorted outside: the sort keys travel as extra columns.
            QStringList inner, outerCols, order;
            for (size_t i = 0; i < itemPairs.size(); ++i) {
                inner << itemPairs[i].first + QStringLiteral(" AS ") + QuoteName(QStringLiteral("__c") + QString::number(i + 1));
                outerCols << QuoteName(QStringLiteral("__c") + QString::number(i + 1)) + QStringLiteral(" AS ")
                        + QuoteName(itemPairs[i].second);
            }
            m_numKeys = true;
            for (const OrderItem &o : parseOrderItems(&sc, headings)) {
                QString key;
                bool isInt = false;
                const int pos = o.e.sql.toInt(&isInt);
                int item = -1;
                if (isInt && pos >= 1 && size_t(pos) <= itemPairs.size())
                    item = pos - 1;
                else if (o.e.isColumn && !o.e.table && headings.contains(o.e.colName))
                    item = int(headings.indexOf(o.e.colName));
                if (item >= 0) {
                    key = QuoteName(QStringLiteral("__c") + QString::number(item + 1));
                    if (longNumberItem(types, itemNarrow, item))
                        key = QStringLiteral("ora_numkey(") + key + QLatin1Char(')');
                    else if (size_t(item) < types.size() && types[size_t(item)] == OraType::TimestampTZ)
                        key = QStringLiteral("ora_tz_instant(") + key + QLatin1Char(')');
                    else if (S.caseInsensitiveSort() && size_t(item) < types.size() && isText(types[size_t(item)]))
                        key += QStringLiteral(" COLLATE ora_ci");
                } else {
                    key = QuoteName(QStringLiteral("__o") + QString::number(order.size() + 1));
                    inner << o.e.sql + QStringLiteral(" AS ") + key;
                    if (S.caseInsensitiveSort() && isText(o.e.type))
                        key += QStringLiteral(" COLLATE ora_ci");
                }
                order << key + o.suffix;
            }
            sql = QStringLiteral("SELECT ") + outerCols.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ")
                + inner.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from
                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                + QStringLiteral(" LIMIT ") + limit + QStringLiteral(" OFFSET 0) ORDER BY ") + order.join(QStringLiteral(", "));
            limit.clear();
            for (size_t i = lobFirst; i < m_lobItems.size(); ++i)
                m_lobItems[i].usable = false;
        } else if (atW("ORDER") && !compoundMember) {
            m_numKeys = true; // taken by parseOrderItems at once, with the select list's kinds
            m_keyTypes = &types;
            m_keyNarrow = &itemNarrow;
            m_keyItems = &itemPairs;
            m_keySources = &itemSources;
            // Grouping may rewrite the keys' text; leave such blocks to the general key.
            m_keyPlain = !grouped && !grouping.grouped && !hier && !sql.contains(QLatin1String(" GROUP BY "));
            const std::vector<OrderItem> order = parseOrderItems(&sc, headings, true);
            // The sort keys follow the select list's rules: in a grouped block they read only
            // what is grouped by (ORA-00979), in an aggregate block without GROUP BY no column
            // outside aggregates (ORA-00937), and after DISTINCT only selected columns (ORA-01791).
            if (!hier) {
                const bool aggregateOnly = !grouping.grouped && anyAggregateItem;
                const bool isDistinct = !distinct.isEmpty() && !starItem;
                QSet<QString> selected;
                QSet<QString> selectedSql;
                for (const ItemCheck &c : itemChecks) {
                    selectedSql.insert(c.sql);
                    for (const BareColumn &b : c.bare)
                        selected.insert(b.key);
                }
                for (const OrderItem &o : order) {
                    if (o.named || o.bare.empty())
                        continue;
                    if (grouping.grouped && !groupKeys.empty()) {
                        if (grouping.exprs.contains(o.plainSql) || selectedSql.contains(o.plainSql))
                            continue;
                        for (const BareColumn &b : o.bare)
                            if (!groupKeys.contains(b.key))
                                fail(979, QStringLiteral("not a GROUP BY expression"), b.pos);
                    } else if (aggregateOnly) {
                        fail(937, QStringLiteral("not a single-group group function"), o.bare.front().pos);
                    } else if (isDistinct && !selectedSql.contains(o.plainSql)) {
                        for (const BareColumn &b : o.bare)
                            if (!selected.contains(b.key))
                                fail(1791, QStringLiteral("not a SELECTed expression"), b.pos);
                    }
                }
            }
            sql += grouping.substitute(orderByText(order), *this);
            // The same keys for a window: a position or a heading stands for its item.
            QStringList keys;
            for (const OrderItem &o : order) {
                QString k = o.e.sql;
                if (o.item >= 0 && k == o.plainSql && size_t(o.item) < itemPairs.size())
                    k = itemPairs[size_t(o.item)].first;
                keys << k + o.suffix;
            }
            rankKeys = grouping.substitute(keys.join(QStringLiteral(", ")), *this);
            if (!distinct.isEmpty()) {
                // After DISTINCT the keys are selected items (ORA-01791): ranked over the result.
                keys.clear();
                for (const OrderItem &o : order) {
                    if (o.item < 0 || headings.count(headings[o.item]) != 1 || size_t(o.item) >= types.size()) {
                        keys.clear();
                        break;
                    }
                    if (o.suffix.isEmpty()) { // its direction went into an index-order key
                        keys.clear();
                        break;
                    }
                    keys << resultColumnKey(headings[o.item], types[size_t(o.item)]) + o.suffix;
                }
                rankKeys = keys.join(QStringLiteral(", "));
            }
        }
        if (hier)
            sql.replace(hierMark, walkSql(*hier, sc.tables[0], hierSource, siblings));
        if (grouped || sql.contains(QLatin1String(" GROUP BY ")))
            for (size_t i = lobFirst; i < m_lobItems.size(); ++i)
                m_lobItems[i].usable = false;
        const int fetchPos = cur().pos;
        // After the last member of a compound query the row limiting clause is the compound's.
        const FetchFirst fetch = compoundMember ? FetchFirst{} : parseFetchFirst();
        if (!limit.isEmpty())
            sql += QStringLiteral(" LIMIT ") + limit;
        else if (!fetch.empty()) {
            // The rank rides along as the first item of the same block; without DISTINCT it
            // ranks the rows the block returns.
            // After DISTINCT the rank is taken over the block's result.
            const QString head = QStringLiteral("SELECT ") + distinct;
            FetchFirst f = fetch;
            f.ties = f.ties && orderedBlock; // without ORDER BY no row ties with another
            if (f.ties && (rankKeys.isEmpty() || !sql.startsWith(head)))
                fail(3001, QStringLiteral("unimplemented feature"), fetchPos);
            QString rankQuery;
            if (f.ties)
                rankQuery = distinct.isEmpty() ? QStringLiteral("SELECT rank() OVER (ORDER BY ") + rankKeys + QStringLiteral(") AS \"__rk\", ")
                        + sql.mid(head.size())
                                               : QStringLiteral("SELECT rank() OVER (ORDER BY ") + rankKeys
                        + QStringLiteral(") AS \"__rk\" FROM (") + sql + QLatin1Char(')');
            sql += fetchClause(f, sql, rankQuery);
            limited = true;
        }
        Q_UNUSED(selTok);
        Q_UNUSED(anyAggregate);
        return sql;
    }

    // The token index of the ")" that closes the "(" at open.
    int matchingParen(int open)
    {
        int depth = 0;
        for (int i = open; i < int(tokens().size()); ++i) {
            const Token &t = tokens()[size_t(i)];
            if (t.kind != TokenKind::Symbol)
                continue;
            const QStringView v = QStringView(text()).mid(t.pos, t.len);
            if (v == QLatin1String("("))
                ++depth;
            else if (v == QLatin1String(")") && --depth == 0)
                return i;
        }
        fail(907, QStringLiteral("missing right parenthesis"), text().size());
    }

    // Whether the tokens between open and close read the query name as a table.
    bool namesItself(int open, int close, const QString &name)
    {
        for (int i = open + 1; i < close; ++i) {
            const Token &t = tokens()[size_t(i)];
            if ((t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier) && IdentifierValue(text(), t) == name) {
                const Token &prev = tokens()[size_t(i - 1)];
                if (!(prev.kind == TokenKind::Symbol && QStringView(text()).mid(prev.pos, prev.len) == QLatin1String(".")))
                    return true;
            }
        }
        return false;
    }

    // [SEARCH {DEPTH | BREADTH} FIRST BY c [ASC | DESC] [NULLS {FIRST | LAST}], ... SET col]
    // [CYCLE c, ... SET col TO 'v' DEFAULT 'w']
    void parseSearchCycle(RecCte &rc)
    {
        const auto column = [&](const QString &c, int pos) {
            const int i = int(rc.cols.indexOf(c));
            if (i < 0)
                fail(32485, QStringLiteral("element in cycle column list of CYCLE clause must appear in the column alias list of the WITH "
                                           "clause element"),
                     pos);
            return i;
        };
        if (acceptW("SEARCH")) {
            rc.search = true;
            if (acceptW("BREADTH"))
                rc.depthFirst = false;
            else
                expectW("DEPTH");
            expectW("FIRST");
            expectW("BY");
            do {
                const int pos = cur().pos;
                const QString c = ident();
                const int i = int(rc.cols.indexOf(c));
                if (i < 0)
                    fail(32489, QStringLiteral("element in sort specification list of SEARCH clause did not appear in the column alias "
                                               "list of the WITH clause element"),
                         pos);
                if (std::any_of(rc.by.begin(), rc.by.end(), [&](const RecCte::By &b) { return b.col == i; }))
                    fail(32483, QStringLiteral("duplicate name found in sort specification list for SEARCH clause of WITH clause"), pos);
                int flags = 0;
                if (acceptW("DESC"))
                    flags = 1 | 2; // descending sorts NULLs first unless told
                else
                    acceptW("ASC");
                if (acceptW("NULLS")) {
                    if (acceptW("FIRST"))
                        flags |= 2;
                    else {
                        expectW("LAST");
                        flags &= ~2;
                    }
                }
                rc.by.push_back({i, flags});
            } while (acceptS(","));
            expectW("SET");
            rc.orderCol = ident();
            if (rc.cols.contains(rc.orderCol))
                fail(32046, QStringLiteral("sequence column name for SEARCH clause must not be part of the column alias list"));
        }
        if (acceptW("CYCLE")) {
            rc.cycleClause = true;
            QSet<int> seen;
            do {
                const int pos = cur().pos;
                const int i = column(ident(), pos);
                if (seen.contains(i))
                    fail(32484, QStringLiteral("duplicate name found in cycle column list for CYCLE clause of WITH clause"), pos);
                seen.insert(i);
                rc.cycleCols.push_back(i);
            } while (acceptS(","));
            expectW("SET");
            rc.markCol = ident();
            if (rc.cols.contains(rc.markCol))
                fail(32048, QStringLiteral("cycle mark column name for CYCLE clause must not be part of the column alias list"));
            if (rc.search && rc.markCol == rc.orderCol)
                fail(32482, QStringLiteral("sequence column for SEARCH clause must be different from the cycle mark column for CYCLE clause"));
            expectW("TO");
            const auto mark = [&] {
                if (cur().kind != TokenKind::String)
                    fail(32047, QStringLiteral("cycle mark value and non-cycle mark value must be one byte character string values"));
                const QString v = StringValue(text(), cur());
                if (v.toUtf8().size() != 1)
                    fail(32047, QStringLiteral("cycle mark value and non-cycle mark value must be one byte character string values"));
                next();
                return v;
            };
            rc.markValue = mark();
            expectW("DEFAULT");
            rc.defaultValue = mark();
            if (rc.markValue == rc.defaultValue)
                fail(32481, QStringLiteral("cycle value for CYCLE clause must be different from the non-cycle value"));
        } else {
            for (int i = 0; i < int(rc.cols.size()); ++i)
                rc.cycleCols.push_back(i);
        }
    }

    // The hidden columns of a member of a recursive element: the handle of the row's node in the
    // statement's WalkStore (-1 for a row that closes a cycle) and, with a SEARCH clause, its
    // level and, depth first, its sort keys. An anchor starts a walk; a recursive member adds the row under its
    // parent and expands only parents that closed no cycle.
    void recursiveMemberColumns(const RecCte &rc, const std::vector<std::pair<QString, QString>> &itemPairs, QStringList &items,
                                QStringList &where)
    {
        if (itemPairs.size() != size_t(rc.cols.size()))
            fail(32038, QStringLiteral("number of WITH clause column names does not match number of elements in select list"));
        QStringList key;
        for (int i : rc.cycleCols)
            key << itemPairs[size_t(i)].first;
        const QString keyArgs = key.join(QStringLiteral(", "));
        QStringList sortKeys;
        if (rc.search && rc.depthFirst)
            for (size_t i = 0; i < rc.by.size(); ++i)
                sortKeys << QStringLiteral("ora_numkey(") + itemPairs[size_t(rc.by[i].col)].first + QStringLiteral(") AS ")
                        + QuoteName(QStringLiteral("__o%1").arg(i + 1));
        if (m_recAlias.isEmpty()) {
            items << QStringLiteral("ora_walk_root(") + keyArgs + QStringLiteral(") AS \"__hd\"");
            if (rc.search)
                items << QStringLiteral("1 AS \"__lvl\"") << sortKeys;
            return;
        }
        const QString p = QuoteName(m_recAlias) + QLatin1Char('.');
        // Without a CYCLE clause a cycle would not end: Oracle stops the walk with an error.
        items << QStringLiteral("ora_walk_child(") + p + QStringLiteral("\"__hd\", ") + (rc.cycleClause ? QStringLiteral("0, ") : QStringLiteral("32044, "))
                + keyArgs + QLatin1Char(')');
        if (rc.search)
            items << p + QStringLiteral("\"__lvl\" + 1") << sortKeys;
        where << p + QStringLiteral("\"__hd\" >= 0");
    }

    // The element as two query names: the walk with its hidden columns, and the element's own.
    // Depth first, the walk takes the deepest row first and siblings in SEARCH order (see
    // walkSql), so the sequence is the order of the walk's rows.
    QString recursiveElement(const RecCte &rc, const QString &body)
    {
        const QString work = QuoteName(rc.name + QStringLiteral("$rec"));
        QStringList workCols, cols, sel;
        for (const QString &c : rc.cols) {
            workCols << QuoteName(c);
            cols << QuoteName(c);
            sel << QuoteName(c);
        }
        workCols << QStringLiteral("\"__hd\"");
        if (rc.search)
            workCols << QStringLiteral("\"__lvl\""); // only a SEARCH clause orders by level
        const auto direction = [](int flags) {
            return QString((flags & 1) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))
                + ((flags & 2) ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
        };
        QString walk = body;
        if (rc.search) {
            QString seq;
            if (rc.depthFirst) {
                QStringList queue{QString::number(rc.cols.size() + 2) + QStringLiteral(" DESC")};
                for (size_t i = 0; i < rc.by.size(); ++i) {
                    workCols << QuoteName(QStringLiteral("__o%1").arg(i + 1));
                    queue << QString::number(rc.cols.size() + 3 + qsizetype(i)) + direction(rc.by[i].flags);
                }
                walk += QStringLiteral(" ORDER BY ") + queue.join(QStringLiteral(", "));
                seq = QStringLiteral("row_number() OVER ()");
            } else {
                QStringList order{QStringLiteral("\"__lvl\"")};
                for (const RecCte::By &b : rc.by)
                    order << QStringLiteral("ora_numkey(") + QuoteName(rc.cols[b.col]) + QLatin1Char(')') + direction(b.flags);
                seq = QStringLiteral("row_number() OVER (ORDER BY ") + order.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            cols << QuoteName(rc.orderCol);
            sel << seq;
        }
        if (rc.cycleClause) {
            cols << QuoteName(rc.markCol);
            sel << QStringLiteral("CASE WHEN \"__hd\" < 0 THEN ") + QuoteLiteral(rc.markValue) + QStringLiteral(" ELSE ")
                    + QuoteLiteral(rc.defaultValue) + QStringLiteral(" END");
        }
        return work + QLatin1Char('(') + workCols.join(QLatin1Char(',')) + QStringLiteral(") AS (") + walk + QStringLiteral("), ")
            + QuoteName(rc.name) + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QStringLiteral(") AS (SELECT ")
            + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + work + QLatin1Char(')');
    }

    // START WITH and CONNECT BY, in either order.
    void parseHierarchy(Hier *h, Scope *sc)
    {
        bool haveStart = false;
        for (int k = 0; k < 2; ++k) {
            if (!haveStart && atW("START") && atW("WITH", 1)) {
                next();
                next();
                h->inStart = true;
                h->start = parseExpr(sc).sql;
                h->inStart = false;
                haveStart = true;
            } else if (h->connectFrom < 0 && atW("CONNECT") && atW("BY", 1)) {
                next();
                next();
                h->nocycle = acceptW("NOCYCLE");
                h->connectFrom = index();
                h->inConnect = true;
                Ex c = parseExpr(sc);
                h->inConnect = false;
                h->connectTo = index();
                h->connect = withoutRownumLimit(c, &h->rownumLimit);
            }
        }
        if (h->connectFrom < 0)
            fail(1788, QStringLiteral("CONNECT BY clause required in this query block"));
    }

    // A CONNECT BY condition without its ROWNUM < n and ROWNUM <= n parts, whose limit goes to
    // `limit`. ROWNUM there is the number of rows the walk has put out, plus one: the walk puts
    // out its first n rows, then only the roots still to come.
    static QString withoutRownumLimit(const Ex &c, QString *limit)
    {
        QStringList limits, rest;
        if (c.isRownum && c.rownumBelow)
            limits << c.rownumLimit;
        else if (c.conj.empty())
            return c.sql;
        for (const Ex &p : c.conj)
            (p.isRownum && p.rownumBelow ? limits : rest) << (p.isRownum && p.rownumBelow ? p.rownumLimit : p.sql);
        if (limits.isEmpty())
            return c.sql;
        if (limit)
            *limit = combineLimits(limits);
        return rest.isEmpty() ? QStringLiteral("1") : QLatin1Char('(') + rest.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }

    // The walk as a sub-select under the source's alias: the source ranked in sibling order and a
    // recursive CTE over it, then the loop check and the pseudo-columns read after the walk.
    // SQLite takes the rows of a recursive CTE from its queue in the order of the recursive
    // select's ORDER BY, and "deepest first, then lowest rank" is a depth-first walk in sibling
    // order: the rows queued at the deepest level are the children of the row taken last, and
    // at each shallower level the siblings still to come of one of its ancestors, so the next row
    // taken is the first child, else the next sibling, else the next sibling of the nearest
    // ancestor that has one. The CTE keeps its rows in that order and the block reads them with a
    // plain scan of its only source, so no sort key travels down the walk. A loop check needs a
    // row's ancestors: each row carries a handle to its node in the statement's WalkStore.
    QString walkSql(Hier &h, const ScopeTable &st, const QString &source, const QString &siblings)
    {
        if (h.needCycle && !h.nocycle)
            fail(30930, QStringLiteral("NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo column"), 0);
        const QString A = QuoteName(h.alias);
        QString body = source;
        const QString as = QStringLiteral(" AS ") + A;
        if (body.endsWith(as))
            body.chop(as.size());
        const QString rid = st.base ? A + QStringLiteral(".rowid") : QStringLiteral("NULL");
        QStringList order;
        if (!siblings.isEmpty())
            order << siblings;
        if (st.base)
            order << A + QStringLiteral(".rowid");
        const QString ranked = QStringLiteral("SELECT ") + A + QStringLiteral(".*, ") + rid + QStringLiteral(" AS \"__rid\", row_number() OVER (")
            + (order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "))) + QStringLiteral(") AS \"__rk\" FROM ")
            + body + QStringLiteral(" AS ") + A;
        const QString P = QStringLiteral("\"__P\"");
        // Without PRIOR the condition does not relate a row to its parent: no loop to see. A
        // loop is a row whose values of the PRIOR operands are an ancestor's, so the operands
        // are read again on the row itself: PRIOR SYS_GUID() makes every row new.
        const bool loops = h.hasPrior;
        const auto keysOf = [&](const QString &row) {
            QStringList keys;
            const int save = index();
            const QString parent = h.parentAlias;
            h.parentAlias = row;
            h.inConnect = true;
            for (const auto &[from, to] : h.priorOperands) {
                seek(from);
                Scope sc;
                sc.tables.push_back(st);
                h.prior = true;
                keys << parseUnary(&sc).sql;
                h.prior = false;
                if (index() != to)
                    fail(600, QStringLiteral("internal error code, arguments: [prior]"), 0);
            }
            h.inConnect = false;
            h.parentAlias = parent;
            seek(save);
            return keys.isEmpty() ? QuoteName(row) + QStringLiteral(".\"__rk\"") : keys.join(QStringLiteral(", "));
        };
        QString anchorCols, stepCols;
        if (loops) {
            const QString keys = keysOf(h.alias);
            anchorCols = QStringLiteral(", ora_walk_root(") + keys + QStringLiteral(") AS \"__hd\"");
            stepCols = QStringLiteral(", ora_walk_child(") + P + QStringLiteral(".\"__hd\", 0, ") + keys + QStringLiteral(")");
        }
        for (size_t i = 0; i < h.carried.size(); ++i) {
            const QString n = QuoteName(QStringLiteral("__h%1").arg(i + 1));
            anchorCols += QStringLiteral(", ") + h.carried[i].first + QStringLiteral(" AS ") + n;
            stepCols += QStringLiteral(", ") + h.carried[i].second;
        }
        // With a ROWNUM limit a row has children only while the walk has put out fewer rows than
        // the limit: its position is counted as the walk takes it. P is the outer loop, so the
        // count is read once for each row taken.
        const bool limited = !h.rownumLimit.isEmpty();
        const QString limit = QLatin1Char('(') + h.rownumLimit + QLatin1Char(')');
        QStringList stepWhere;
        if (loops)
            stepWhere << P + QStringLiteral(".\"__hd\" >= 0");
        if (limited) {
            anchorCols += QStringLiteral(", ora_walk_id(1) AS \"__g\"");
            stepCols += QStringLiteral(", ora_walk_id(0)");
            stepWhere << QStringLiteral("ora_walk_out(") + P + QStringLiteral(".\"__g\"") + (loops ? QStringLiteral(", ") + P + QStringLiteral(".\"__hd\"") : QString())
                    + QStringLiteral(") < ") + limit;
        }
        const QString anchor = QStringLiteral("SELECT ") + A + QStringLiteral(".*, 1 AS \"__lvl\"") + anchorCols + QStringLiteral(" FROM \"__s\" AS ")
            + A + (h.start.isEmpty() ? QString() : QStringLiteral(" WHERE ") + h.start);
        // A row that closes a loop stays a leaf.
        const QString step = QStringLiteral("SELECT ") + A + QStringLiteral(".*, ") + P + QStringLiteral(".\"__lvl\" + 1") + stepCols
            + QStringLiteral(" FROM \"__h\" AS ") + P + (limited ? QStringLiteral(" CROSS JOIN \"__s\" AS ") : QStringLiteral(" JOIN \"__s\" AS ")) + A
            + QStringLiteral(" ON (") + h.connect + QLatin1Char(')')
            + (stepWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + stepWhere.join(QStringLiteral(" AND ")))
            + QStringLiteral(" ORDER BY \"__lvl\" DESC, \"__rk\"");
        QString extra;
        const QString childKeys = h.needCycle && loops ? keysOf(QStringLiteral("__C")) : QString();
        if (h.needLeaf || (h.needCycle && loops)) {
            // The CONNECT BY condition again, with this row as the parent of a candidate child.
            const int save = index();
            seek(h.connectFrom);
            h.parentAlias = h.alias;
            h.childAlias = QStringLiteral("__C");
            h.inConnect = true;
            Scope sc;
            sc.tables.push_back(st);
            QString cond = withoutRownumLimit(parseExpr(&sc), nullptr);
            // The first child a row's children are looked for with is at the next position.
            if (limited)
                cond = QLatin1Char('(') + cond + QStringLiteral(") AND ") + A + QStringLiteral(".\"__n\" < ") + limit;
            h.inConnect = false;
            seek(save);
            if (h.needLeaf)
                extra += QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM \"__s\" AS \"__C\" WHERE ") + cond
                    + QStringLiteral(") THEN 0 ELSE 1 END AS \"__leaf\"");
            // A row is a cycle when a child of it is also its ancestor.
            if (h.needCycle)
                extra += QStringLiteral(", EXISTS (SELECT 1 FROM \"__s\" AS \"__C\" WHERE (") + cond + QStringLiteral(") AND ora_walk_onpath(") + A
                    + QStringLiteral(".\"__hd\", ") + childKeys + QStringLiteral(")) AS \"__iscyc\"");
        }
        if (h.needCycle && !loops)
            extra += QStringLiteral(", 0 AS \"__iscyc\"");
        const QString head = QStringLiteral("(WITH RECURSIVE \"__s\" AS (") + ranked + QStringLiteral("), \"__h\" AS (") + anchor + QStringLiteral(" UNION ALL ")
            + step + QStringLiteral(") SELECT ") + A + QStringLiteral(".*") + extra + QStringLiteral(" FROM ");
        const QString loopError = QStringLiteral("ora_raise(1436, 'CONNECT BY loop in user data')");
        if (limited) {
            // The walk made more rows than it puts out: a row of it is put out when it is a root
            // or its position is within the limit. "__n" counts the rows put out up to this one,
            // and a row that closes a loop would have been looked at in the next position.
            const QString n = A + QStringLiteral(".\"__n\"");
            const QString lvl = A + QStringLiteral(".\"__lvl\"");
            const QString kept = QLatin1Char('(') + lvl + QStringLiteral(" = 1 OR ") + n + QStringLiteral(" <= ") + limit + QLatin1Char(')');
            QString count = QStringLiteral("row_number() OVER ()"), check = kept;
            if (loops) {
                const QString hd = A + QStringLiteral(".\"__hd\"");
                count = QStringLiteral("sum(") + hd + QStringLiteral(" >= 0) OVER (ROWS UNBOUNDED PRECEDING)");
                check = h.nocycle ? hd + QStringLiteral(" >= 0 AND ") + kept
                                  : QStringLiteral("CASE WHEN ") + hd + QStringLiteral(" >= 0 THEN ") + kept + QStringLiteral(" WHEN ") + n + QStringLiteral(" < ")
                        + limit + QStringLiteral(" THEN ") + loopError + QStringLiteral(" ELSE 0 END");
            }
            return head + QStringLiteral("(SELECT ") + A + QStringLiteral(".*, ") + count + QStringLiteral(" AS \"__n\" FROM \"__h\" AS ") + A
                + QStringLiteral(") AS ") + A + QStringLiteral(" WHERE ") + check + QStringLiteral(") AS ") + A;
        }
        QString check;
        if (loops)
            check = QStringLiteral(" WHERE ")
                + (h.nocycle ? A + QStringLiteral(".\"__hd\" >= 0")
                             : QStringLiteral("CASE WHEN ") + A + QStringLiteral(".\"__hd\" < 0 THEN ") + loopError + QStringLiteral(" ELSE 1 END"));
        return head + QStringLiteral("\"__h\" AS ") + A + check + QStringLiteral(") AS ") + A;
    }

    // Oracle's heading for an expression: its text upper-cased without blanks (quoted parts kept).
    QString headingText(int start, int end)
    {
        QString out;
        const QString s = text().mid(start, end - start);
        QChar quote;
        for (QChar c : s) {
            if (!quote.isNull()) {
                out += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                out += c;
                continue;
            }
            if (c.isSpace())
                continue;
            out += c.toUpper();
        }
        return out;
    }

    void skipSelectList()
    {
        int depth = 0;
        while (!atEnd()) {
            if (atS("("))
                ++depth;
            else if (atS(")")) {
                if (depth == 0)
                    return;
                --depth;
            } else if (depth == 0 && atW("FROM") && !(atS(")", -1) && (atW("FIRST", 1) || atW("LAST", 1)))) // NTH_VALUE(x, n) FROM LAST
                return;
            else if (depth == 0 && (atW("UNION") || atW("MINUS") || atW("INTERSECT") || atS(";") || atW("WHERE")
                                    || (atW("GROUP") && !atW("WITHIN", -1)) || atW("HAVING") || atW("INTO")))
                return;
            next();
        }
    }

    void parseFromList(Scope *sc, std::vector<QString> &groups, std::vector<QStringList> &aliases)
    {
        do {
            QStringList a;
            const size_t groupStart = sc->tables.size();
            QString g = parseFromItem(sc, a);
            // The tables of this join group that have column c.
            const auto joined = [&](const QString &c, QSet<QPair<QString, QString>> &into) {
                for (size_t k = groupStart; k < sc->tables.size(); ++k)
                    if (sc->tables[k].cols.contains(c))
                        into.insert({sc->tables[k].alias, c});
            };
            // ANSI joins
            for (;;) {
                QString kind;
                if (atW("JOIN") || (atW("INNER") && atW("JOIN", 1))) {
                    acceptW("INNER");
                    kind = QStringLiteral(" JOIN ");
                } else if ((atW("LEFT") || atW("RIGHT") || atW("FULL"))) {
                    kind = QLatin1Char(' ') + word() + QStringLiteral(" JOIN ");
                    next();
                    acceptW("OUTER");
                } else if (atW("CROSS")) {
                    next();
                    kind = QStringLiteral(" CROSS JOIN ");
                } else if (atW("NATURAL")) {
                    next();
                    kind = QStringLiteral(" NATURAL ");
                    if (atW("LEFT") || atW("RIGHT") || atW("FULL") || atW("INNER")) {
                        kind += word() + QLatin1Char(' ');
                        next();
                        acceptW("OUTER");
                    }
                    kind += QStringLiteral("JOIN ");
                } else {
                    break;
                }
                expectW("JOIN");
                const size_t leftTables = sc->tables.size();
                QString right = parseFromItem(sc, a);
                g += kind + right;
                Scope::JoinStep step;
                step.right = leftTables;
                step.coalesce = kind.contains(QLatin1String("RIGHT")) || kind.contains(QLatin1String("FULL"));
                if (sc->tables.size() != leftTables + 1)
                    sc->joinStepsKnown = false;
                const bool plain = !kind.contains(QLatin1String("CROSS")) && !kind.contains(QLatin1String("NATURAL"));
                if (kind.contains(QLatin1String("NATURAL")) && leftTables < sc->tables.size()) {
                    for (const QString &c : sc->tables.back().cols)
                        for (size_t k = groupStart; k < leftTables; ++k)
                            if (sc->tables[k].cols.contains(c))
                                joined(c, sc->naturalCols);
                    // the common columns in the order of the left side
                    for (size_t k = groupStart; k < leftTables; ++k)
                        for (const QString &c : sc->tables[k].cols)
                            if (sc->tables.back().cols.contains(c) && !step.cols.contains(c))
                                step.cols << c;
                }
                if (plain && acceptW("ON")) {
                    g += QStringLiteral(" ON ") + parseCondition(sc).sql;
                } else if (plain && acceptW("USING")) {
                    expectS("(");
                    QStringList cols;
                    do {
                        const QString c = ident();
                        joined(c, sc->usingCols);
                        cols << QuoteName(c);
                        step.cols << c;
                    } while (acceptS(","));
                    expectS(")");
                    g += QStringLiteral(" USING (") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
                } else if (plain) {
                    fail(905, QStringLiteral("missing keyword"), atEnd() ? text().size() : cur().pos);
                }
                sc->joinSteps.push_back(step);
            }
            groups.push_back(g);
            aliases.push_back(a);
        } while (acceptS(","));
    }

    QString parseFromItem(Scope *sc, QStringList &aliases)
    {
        if (atS("(")) {
            next();
            if (atW("SELECT") || atW("WITH") || atS("(")) {
                QStringList h;
                std::vector<OraType> ty;
                const QString q = parseQuery(sc->parent, &h, &ty, false);
                expectS(")");
                if (atPivot())
                    return pivotItem(sc, QLatin1Char('(') + q + QLatin1Char(')'), ScopeTable{QString(), {}, false, h, ty, {}, {}}, aliases);
                QString alias;
                if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
                    || cur().kind == TokenKind::QuotedIdentifier)
                    alias = ident();
                ScopeTable st;
                st.alias = alias;
                st.cols = h;
                st.types = ty;
                for (int i = 0; i < h.size(); ++i)
                    if (h.indexOf(h[i]) != i)
                        st.dupCols.insert(h[i]);
                if (atPivot())
                    return pivotItem(sc, QLatin1Char('(') + q + QLatin1Char(')') + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(alias)),
                                     st, aliases);
                sc->tables.push_back(st);
                if (!alias.isEmpty())
                    aliases << alias;
                return QLatin1Char('(') + q + QLatin1Char(')') + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(alias));
            }
            fail(903, QStringLiteral("invalid table name"));
        }
        if (atW("TABLE") && atS("(", 1))
            return tableCollection(sc, aliases);
        const Token &nameTok = cur();
        if (atEnd() || (nameTok.kind != TokenKind::Identifier && nameTok.kind != TokenKind::QuotedIdentifier)
            || (nameTok.kind == TokenKind::Identifier && nameTok.reserved))
            fail(903, QStringLiteral("invalid table name"), atEnd() ? text().size() : nameTok.pos);
        QString owner, name = ident();
        if (acceptS(".")) {
            owner = name;
            name = ident();
        }
        if (atS("@"))
            fail(2019, QStringLiteral("connection description for remote database not found"), cur().pos);
        QString alias;
        if (((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
             || cur().kind == TokenKind::QuotedIdentifier)
            && !atPivot())
            alias = ident();
        ScopeTable st;
        st.alias = alias.isEmpty() ? name : alias;
        QString physical;
        if (owner.isEmpty() && m_ctes.contains(name)) {
            physical = m_ctePhysical.value(name, QuoteName(name));
            if (m_recActive && m_recActive->name == name) {
                st.cols = m_recActive->cols;
                m_recAlias = st.alias;
            } else if (const auto it = m_cteShapes.constFind(name); it != m_cteShapes.constEnd()) {
                st.cols = it->cols;
                st.types = it->types;
                st.dupCols = it->dupCols;
            }
        } else {
            if (!S.resolve(owner, name, st.obj))
                fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
            if (st.obj.type == QLatin1String("SEQUENCE"))
                fail(2201, QStringLiteral("sequence not allowed here"), nameTok.pos);
            // Another privilege on it makes it known, not readable (resolving it may have seen the grant).
            if ((st.obj.type == QLatin1String("TABLE") || st.obj.type == QLatin1String("VIEW"))
                && !st.obj.readable && !S.canAccess(st.obj.owner, st.obj.name, QStringLiteral("SELECT")))
                fail(1031, QStringLiteral("insufficient privileges"), nameTok.pos);
            physical = st.obj.physical;
            st.base = st.obj.type == QLatin1String("TABLE");
            if (st.obj.type == QLatin1String("DICT")) {
                std::vector<QString> ty;
                st.cols = S.dictColumns(st.obj.name, &ty);
                for (const QString &t : ty) {
                    st.types.push_back(TypeFromName(t));
                    st.narrow.push_back(true); // the dictionary's numbers are counts and ids
                }
            } else {
                for (const ColumnInfo &c : S.columns(st.obj.owner, st.obj.name)) {
                    if (c.name.startsWith(QLatin1String("SYS_NC")))
                        continue;
                    st.cols << c.name;
                    st.types.push_back(TypeFromName(c.dataType));
                    st.narrow.push_back(NarrowNumber(c));
                }
            }
        }
        if (atPivot())
            return pivotItem(sc, physical + QStringLiteral(" AS ") + QuoteName(st.alias), st, aliases);
        sc->tables.push_back(st);
        aliases << st.alias;
        return physical + QStringLiteral(" AS ") + QuoteName(st.alias);
    }

    // TABLE(collection): its elements as rows of one column, COLUMN_VALUE. The collection is a
    // constructor of the built-in lists (SYS.ODCINUMBERLIST(1, 2), SYS.ODCIVARCHAR2LIST,
    // SYS.ODCIDATELIST) or a bind that PL/SQL fills with a collection's elements as a JSON array
    // of texts, its element kind in the bind's name (PLSQL_K + N, T or D).
    QString tableCollection(Scope *sc, QStringList &aliases)
    {
        next();
        expectS("(");
        const int pos = curPos();
        QString rows;
        OraType type = OraType::Unknown;
        if (cur().kind == TokenKind::Bind) {
            const QString name = IdentifierValue(text(), cur()).toUpper();
            const QString bind = bindRef(cur());
            next();
            const QChar kind = name.startsWith(QLatin1String("PLSQL_K")) && name.size() > 7 ? name[7] : QLatin1Char('T');
            QString value = QStringLiteral("\"__e\".value");
            if (kind == QLatin1Char('N')) {
                type = OraType::Number;
                value = QStringLiteral("ora_to_number(") + value + QLatin1Char(')');
            } else if (kind == QLatin1Char('D')) {
                type = OraType::Date;
            } else {
                type = OraType::Varchar2;
            }
            rows = QStringLiteral("SELECT %1 AS \"COLUMN_VALUE\" FROM json_each(%2) AS \"__e\"").arg(value, bind);
        } else {
            QString n = ident();
            if (n == QLatin1String("SYS") && acceptS("."))
                n = ident();
            static const QHash<QString, OraType> lists = {{QStringLiteral("ODCINUMBERLIST"), OraType::Number},
                                                          {QStringLiteral("ODCIVARCHAR2LIST"), OraType::Varchar2},
                                                          {QStringLiteral("ODCIDATELIST"), OraType::Date}};
            if (!lists.contains(n) || !atS("("))
                fail(3001, QStringLiteral("unimplemented feature"), pos);
            type = lists.value(n);
            next();
            QStringList values;
            if (!atS(")")) {
                do {
                    Ex v = parseExpr(sc);
                    if (type == OraType::Number && v.type != OraType::Number)
                        v.sql = QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
                    else if (type == OraType::Date && !IsDateType(v.type))
                        v.sql = QStringLiteral("ora_to_date(") + v.sql + QLatin1Char(')');
                    else if (type == OraType::Varchar2 && IsDateType(v.type))
                        v.sql = QStringLiteral("ora_to_char(") + v.sql + QLatin1Char(')');
                    values << QStringLiteral("SELECT ") + v.sql + QStringLiteral(" AS \"COLUMN_VALUE\"");
                } while (acceptS(","));
            }
            expectS(")");
            // In the order written; an empty list has no rows.
            rows = values.isEmpty() ? QStringLiteral("SELECT NULL AS \"COLUMN_VALUE\" WHERE 0") : values.join(QStringLiteral(" UNION ALL "));
        }
        expectS(")");
        ScopeTable st;
        if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved) || cur().kind == TokenKind::QuotedIdentifier)
            st.alias = ident();
        st.cols << QStringLiteral("COLUMN_VALUE");
        st.types.push_back(type);
        st.narrow.push_back(false);
        sc->tables.push_back(st);
        if (!st.alias.isEmpty())
            aliases << st.alias;
        return QLatin1Char('(') + rows + QLatin1Char(')') + (st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(st.alias));
    }

    bool atPivot()
    {
        return (atW("PIVOT") && (atS("(", 1) || atW("XML", 1)))
            || (atW("UNPIVOT") && (atS("(", 1) || atW("INCLUDE", 1) || atW("EXCLUDE", 1)));
    }

    // source PIVOT (...) or UNPIVOT (...) [alias]: a sub-select over the source, which is the
    // only table its expressions read.
    QString pivotItem(Scope *sc, const QString &sourceSql, const ScopeTable &source, QStringList &aliases)
    {
        Scope ps;
        ps.parent = sc->parent;
        ps.tables.push_back(source);
        // The clause's expressions belong to no block: they neither make the block around an
        // aggregate query nor count as its columns.
        const int aggCalls = m_aggCalls, aggDepth = m_aggDepth;
        std::vector<BareColumn> *const bareCols = m_bareCols;
        m_bareCols = nullptr;
        m_aggDepth = 0;
        ScopeTable out;
        const QString sql = atW("PIVOT") ? pivot(ps, sourceSql, out) : unpivot(ps, sourceSql, out);
        m_aggCalls = aggCalls;
        m_aggDepth = aggDepth;
        m_bareCols = bareCols;
        if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
            || cur().kind == TokenKind::QuotedIdentifier)
            out.alias = ident();
        sc->tables.push_back(out);
        if (!out.alias.isEmpty())
            aliases << out.alias;
        return QLatin1Char('(') + sql + QLatin1Char(')') + (out.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + QuoteName(out.alias));
    }

    // The source's columns other than the used ones, into out as they are; their names as SQL.
    static QStringList passColumns(const ScopeTable &src, const QSet<QString> &used, ScopeTable &out)
    {
        QStringList names;
        for (size_t i = 0; i < size_t(src.cols.size()); ++i) {
            if (used.contains(src.cols[qsizetype(i)]))
                continue;
            names << QuoteName(src.cols[qsizetype(i)]);
            out.cols << src.cols[qsizetype(i)];
            out.types.push_back(i < src.types.size() ? src.types[i] : OraType::Unknown);
            out.narrow.push_back(i < src.narrow.size() && src.narrow[i]);
        }
        return names;
    }

    // ORA-00947 for fewer values than names, ORA-00913 for more.
    void checkValueCount(size_t got, size_t wanted, int pos)
    {
        if (got < wanted)
            fail(947, QStringLiteral("not enough values"), pos);
        if (got > wanted)
            fail(913, QStringLiteral("too many values"), pos);
    }

    // The column name of a value of an IN list without an alias: its text as written, a
    // number's or a literal's with its quotes.
    QString valueName(int from, int to) const
    {
        const Token &a = tokens()[size_t(from)];
        const Token &b = tokens()[size_t(to - 1)];
        QString n = text().mid(a.pos, b.pos + b.len - a.pos);
        if (a.kind == TokenKind::String && from + 1 == to)
            return n;
        return n.toUpper();
    }

    // Whether a token between from and to names one of the source's columns.
    QSet<QString> namedColumns(const ScopeTable &t, int from, int to) const
    {
        QSet<QString> out;
        for (int i = from; i < to; ++i) {
            const Token &tk = tokens()[size_t(i)];
            if (tk.kind != TokenKind::Identifier && tk.kind != TokenKind::QuotedIdentifier)
                continue;
            const QString v = IdentifierValue(text(), tk);
            if (t.cols.contains(v))
                out.insert(v);
        }
        return out;
    }

    // PIVOT (agg(x) [AS a], ... FOR c | (c, ...) IN (v [AS n], ...)): grouped by the source's
    // other columns, one aggregate per value and aggregate, each over the rows with the value.
    QString pivot(Scope &ps, const QString &sourceSql, ScopeTable &out)
    {
        const ScopeTable &src = ps.tables[0];
        next();
        if (atW("XML"))
            fail(3001, QStringLiteral("unimplemented feature"), curPos());
        expectS("(");
        struct Agg
        {
            int from, to;
            QString alias;
        };
        std::vector<Agg> aggs;
        const int clauseFrom = index();
        do {
            Agg a;
            a.from = index();
            const int pos = curPos();
            const Ex e = parseExpr(&ps);
            if (!e.aggregate)
                fail(56902, QStringLiteral("expect aggregate function inside pivot operation"), pos);
            a.to = index();
            if (acceptW("AS") || (cur().kind == TokenKind::Identifier && !atW("FOR")) || cur().kind == TokenKind::QuotedIdentifier)
                a.alias = ident();
            aggs.push_back(a);
        } while (acceptS(","));
        expectW("FOR");
        std::vector<Ex> fors;
        const bool list = acceptS("(");
        do {
            fors.push_back(parseAdd(&ps));
        } while (list && acceptS(","));
        if (list)
            expectS(")");
        const QSet<QString> used = namedColumns(src, clauseFrom, index());
        expectW("IN");
        expectS("(");
        if (atW("ANY") || atW("SELECT"))
            fail(3001, QStringLiteral("unimplemented feature"), curPos());
        struct Value
        {
            QString cond, name;
        };
        std::vector<Value> values;
        do {
            const int from = index();
            std::vector<Ex> vs;
            if (fors.size() > 1) {
                expectS("(");
                do {
                    vs.push_back(parseAdd(&ps));
                } while (acceptS(","));
                expectS(")");
            } else {
                vs.push_back(parseAdd(&ps));
            }
            checkValueCount(vs.size(), fors.size(), tokens()[size_t(from)].pos);
            Value v;
            QStringList conds;
            for (size_t k = 0; k < vs.size(); ++k)
                conds << equality(fors[k], vs[k]);
            v.cond = conds.join(QStringLiteral(" AND "));
            if (fors.size() > 1) {
                QStringList names;
                for (int i = from + 1, start = from + 1; i < index(); ++i) {
                    const Token &tk = tokens()[size_t(i)];
                    if (tk.kind == TokenKind::Symbol && (TokenText(text(), tk) == QLatin1String(",") || i == index() - 1)) {
                        names << valueName(start, i);
                        start = i + 1;
                    }
                }
                v.name = names.join(QLatin1Char('_'));
            } else {
                v.name = valueName(from, index());
            }
            if (acceptW("AS") || cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier)
                v.name = ident();
            values.push_back(v);
        } while (acceptS(","));
        expectS(")");
        expectS(")");
        const int end = index();
        const QStringList groups = passColumns(src, used, out);
        QStringList items = groups;
        for (const Value &v : values) {
            for (const Agg &a : aggs) {
                seek(a.from);
                const QString cond = v.cond;
                m_aggArgWrap = [cond](const QString &arg) { return QStringLiteral("CASE WHEN ") + cond + QStringLiteral(" THEN ") + arg + QStringLiteral(" END"); };
                const Ex e = parseExpr(&ps);
                m_aggArgWrap = nullptr;
                const QString name = a.alias.isEmpty() ? v.name : v.name + QLatin1Char('_') + a.alias;
                items << e.sql + QStringLiteral(" AS ") + QuoteName(name);
                out.cols << name;
                out.types.push_back(e.type);
                out.narrow.push_back(false);
            }
        }
        seek(end);
        return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sourceSql
            + (groups.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", ")));
    }

    // UNPIVOT [INCLUDE | EXCLUDE NULLS] (v | (v, ...) FOR n IN (c | (c, ...) [AS 'label'], ...)):
    // each source row once per entry of the list, in the list's order, the entry's columns as v
    // and its label as n; rows whose v are all NULL are left out unless INCLUDE NULLS.
    QString unpivot(Scope &ps, const QString &sourceSql, ScopeTable &out)
    {
        const ScopeTable &src = ps.tables[0];
        next();
        bool includeNulls = false;
        if (acceptW("INCLUDE")) {
            expectW("NULLS");
            includeNulls = true;
        } else if (acceptW("EXCLUDE")) {
            expectW("NULLS");
        }
        expectS("(");
        const auto names = [&] {
            QStringList n;
            const bool list = acceptS("(");
            do {
                n << ident();
            } while (list && acceptS(","));
            if (list)
                expectS(")");
            return n;
        };
        const QStringList measures = names();
        expectW("FOR");
        const QStringList labels = names();
        expectW("IN");
        expectS("(");
        struct Entry
        {
            std::vector<Ex> cols;
            QStringList labels;
        };
        std::vector<Entry> entries;
        QSet<QString> used;
        do {
            Entry en;
            const int from = index();
            const bool list = acceptS("(");
            QStringList written;
            do {
                const int at = index();
                Ex c = parsePrimary(&ps);
                if (!c.isColumn)
                    fail(904, QStringLiteral("invalid identifier"), tokens()[size_t(at)].pos);
                used.insert(c.colName);
                written << c.colName;
                en.cols.push_back(c);
            } while (list && acceptS(","));
            if (list)
                expectS(")");
            checkValueCount(en.cols.size(), size_t(measures.size()), tokens()[size_t(from)].pos);
            if (acceptW("AS")) {
                const bool llist = acceptS("(");
                do {
                    en.labels << parseAdd(&ps).sql;
                } while (llist && acceptS(","));
                if (llist)
                    expectS(")");
            } else {
                // Without a label each name column gets the names of the entry's columns.
                const QString joined = written.join(QLatin1Char('_'));
                for (int k = 0; k < labels.size(); ++k)
                    en.labels << QuoteLiteral(labels.size() == written.size() ? written[k] : joined);
            }
            checkValueCount(size_t(en.labels.size()), size_t(labels.size()), tokens()[size_t(from)].pos);
            entries.push_back(en);
        } while (acceptS(","));
        expectS(")");
        expectS(")");
        QStringList items = passColumns(src, used, out), rows, kept;
        for (int k = 0; k < labels.size(); ++k) {
            items << QStringLiteral("\"__u\".\"l%1\" AS ").arg(k) + QuoteName(labels[k]);
            out.cols << labels[k];
            out.types.push_back(OraType::Varchar2);
            out.narrow.push_back(false);
        }
        for (int m = 0; m < measures.size(); ++m) {
            QStringList whens;
            for (size_t e = 0; e < entries.size(); ++e)
                whens << QStringLiteral("WHEN %1 THEN %2").arg(e).arg(entries[e].cols[size_t(m)].sql);
            items << QStringLiteral("CASE \"__u\".\"n\" ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" END AS ") + QuoteName(measures[m]);
            kept << QuoteName(measures[m]) + QStringLiteral(" IS NOT NULL");
            out.cols << measures[m];
            out.types.push_back(entries[0].cols[size_t(m)].type);
            out.narrow.push_back(false);
        }
        QStringList labelCols{QStringLiteral("\"n\"")};
        for (int k = 0; k < labels.size(); ++k)
            labelCols << QStringLiteral("\"l%1\"").arg(k);
        for (size_t e = 0; e < entries.size(); ++e)
            rows << QStringLiteral("SELECT %1 AS \"n\"").arg(e) + [&] {
                QString r;
                for (int k = 0; k < labels.size(); ++k)
                    r += QStringLiteral(", %1 AS \"l%2\"").arg(entries[e].labels[k]).arg(k);
                return r;
            }();
        // CROSS JOIN keeps the source as the outer loop: each row's entries come together.
        QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sourceSql
            + QStringLiteral(" CROSS JOIN (") + rows.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") AS \"__u\"");
        if (!includeNulls)
            sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE ") + kept.join(QStringLiteral(" OR "));
        return sql;
    }

    const ScopeTable *findAlias(Scope *sc, const QString &alias, bool outerToo)
    {
        for (Scope *s = sc; s; s = outerToo ? s->parent : nullptr) {
            for (const ScopeTable &t : s->tables)
                if (t.alias.compare(alias, Qt::CaseInsensitive) == 0)
                    return &t;
            if (!outerToo)
                break;
        }
        return nullptr;
    }

    const ScopeTable *findColumn(Scope *sc, const QString &col, OraType &type)
    {
        for (Scope *s = sc; s; s = s->parent) {
            for (const ScopeTable &t : s->tables) {
                const int i = t.cols.indexOf(col);
                if (i >= 0) {
                    type = size_t(i) < t.types.size() ? t.types[size_t(i)] : OraType::Unknown;
                    return &t;
                }
            }
        }
        return nullptr;
    }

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

    // rowByRow: an INSERT, UPDATE or DELETE that can run through the target's triggers.
    void parseTarget(Target &t, const char *privilege, bool rowByRow = false)
    {
        const Token &nameTok = cur();
        if (atEnd() || (nameTok.kind != TokenKind::Identifier && nameTok.kind != TokenKind::QuotedIdentifier))
            fail(903, QStringLiteral("invalid table name"), atEnd() ? text().size() : nameTok.pos);
        QString owner, name = ident();
        if (acceptS(".")) {
            owner = name;
            name = ident();
        }
        if (atS("@"))
            fail(2019, QStringLiteral("connection description for remote database not found"), cur().pos);
        if (!S.resolve(owner, name, t.obj))
            fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
        if (rowByRow && (t.obj.type == QLatin1String("TABLE") || t.obj.type == QLatin1String("VIEW"))) {
            const QLatin1String p(privilege);
            const int event = p == QLatin1String("INSERT") ? TrgInsert : p == QLatin1String("UPDATE") ? TrgUpdate : TrgDelete;
            t.triggered = (TriggeredEvents(S, t.obj.owner, t.obj.name) & event) != 0;
        }
        if (t.obj.type == QLatin1String("VIEW") && !t.triggered) {
            SqlStmt ro(S.db(), QStringLiteral("SELECT 1 FROM ora_views WHERE owner = ? AND view_name = ? AND read_only = 'Y'"));
            ro.bind(1, t.obj.owner).bind(2, t.obj.name);
            if (ro.step())
                fail(42399, QStringLiteral("cannot perform a DML operation on a read-only view"), nameTok.pos);
            if (rowByRow) {
                // A simple view of one table: each row goes to the table.
                int code = 0;
                QString msg;
                t.viewWrite = PlainViewWrite(S, t.obj, code, msg);
                if (t.viewWrite && QLatin1String(privilege) == QLatin1String("DELETE"))
                    t.viewWrite = ForJoinTable(t.viewWrite, TrgDelete, {}, code, msg);
                if (!t.viewWrite)
                    fail(code, msg, nameTok.pos);
                t.triggered = true;
            }
        }
        if ((t.obj.type == QLatin1String("VIEW") && !t.triggered) || t.obj.type == QLatin1String("DICT"))
            fail(1732, QStringLiteral("data manipulation operation not legal on this view"), nameTok.pos);
        if (t.obj.type != QLatin1String("TABLE") && !t.triggered)
            fail(942, QStringLiteral("table or view does not exist"), nameTok.pos);
        if (!S.canAccess(t.obj.owner, t.obj.name, QString::fromLatin1(privilege)))
            fail(1031, QStringLiteral("insufficient privileges"), nameTok.pos);
        SqlStmt readOnly(S.db(), QStringLiteral("SELECT 1 FROM ora_tables WHERE owner = ? AND table_name = ? AND read_only = 'YES'"));
        readOnly.bind(1, t.obj.owner).bind(2, t.obj.name);
        // The table's own catalog row, which a rename carries and a drop removes.
        if (t.obj.type == QLatin1String("TABLE") && readOnly.step())
            fail(12081, QStringLiteral("update operation not allowed on table \"%1\".\"%2\"").arg(t.obj.owner, t.obj.name),
                 nameTok.pos);
        if ((cur().kind == TokenKind::Identifier && !IsClauseWord(word()) && !cur().reserved)
            || cur().kind == TokenKind::QuotedIdentifier)
            t.alias = ident();
        t.cols = S.columns(t.obj.owner, t.obj.name);
        ScopeTable st;
        st.alias = t.alias.isEmpty() ? t.obj.name : t.alias;
        st.obj = t.obj;
        st.base = true;
        for (const ColumnInfo &c : t.cols) {
            st.cols << c.name;
            st.types.push_back(TypeFromName(c.dataType));
            st.narrow.push_back(NarrowNumber(c));
        }
        t.scope.tables.push_back(st);
    }

    // The value written into a column, checked and converted as Oracle would.
    // An inserted value of a DEFAULT ON NULL column: the default where it is NULL.
    QString onNullDefault(const Target &t, const ColumnInfo &c, const QString &value)
    {
        return c.defaultOnNull && !c.defaultText.isEmpty() ? QStringLiteral("coalesce(%1, %2)").arg(value, translateDefault(t, c)) : value;
    }

    // nullMode: 1 for an inserted value (ORA-01400), 2 for an updated one (ORA-01407), 0 unchecked.
    QString coerce(const Target &t, const ColumnInfo &c, const QString &valueIn0, int nullMode, OraType valueType = OraType::Unknown)
    {
        const QString valueIn = nullMode == 1 ? onNullDefault(t, c, valueIn0) : valueIn0;
        const OraType ty = TypeFromName(c.dataType);
        // A DATE written into a character column is converted with the session's date format.
        const bool toText = ty == OraType::Varchar2 || ty == OraType::NVarchar2 || ty == OraType::Char || ty == OraType::NChar
            || ty == OraType::Clob || ty == OraType::Long;
        const QString value = toText && IsDateType(valueType) ? QStringLiteral("ora_to_char(") + valueIn + QLatin1Char(')') : valueIn;
        // An interval column takes intervals of its kind only (a number would be read as nanoseconds or months).
        if (IsIntervalType(ty) && valueType != OraType::Unknown && valueType != ty && valueIn.trimmed() != QLatin1String("NULL")) {
            const auto name = [](OraType x) {
                return x == OraType::IntervalDS ? QStringLiteral("INTERVAL DAY TO SECOND")
                    : x == OraType::IntervalYM  ? QStringLiteral("INTERVAL YEAR TO MONTH")
                    : IsDateType(x)             ? QStringLiteral("DATE")
                    : x == OraType::Number      ? QStringLiteral("NUMBER")
                                                : QStringLiteral("CHAR");
            };
            fail(932, QStringLiteral("inconsistent datatypes: expected ") + name(ty) + QStringLiteral(" got ") + name(valueType));
        }
        int kind = 5;
        int p = 0, s = 0;
        if (ty == OraType::Varchar2 || ty == OraType::NVarchar2 || ty == OraType::Char || ty == OraType::NChar) {
            kind = 0;
            p = c.charUsed ? c.charLength : c.length;
            s = c.charUsed ? 1 : 0;
            if (ty == OraType::Char || ty == OraType::NChar)
                s |= 2;
        } else if (ty == OraType::BinaryDouble || ty == OraType::BinaryFloat) {
            kind = 6; // IEEE doubles, not decimals
        } else if (ty == OraType::Number) {
            kind = 1;
            p = c.precision < 0 ? 0 : c.precision;
            s = c.precision < 0 && c.scale < 0 ? -127 : c.scale; // NUMBER(p, -n) rounds to tens, hundreds ...
        } else if (ty == OraType::Date) {
            kind = 2;
        } else if (IsDateType(ty)) {
            kind = 3;
            p = c.scale < 0 ? 6 : c.scale; // fractional digits
            s = ty == OraType::TimestampTZ ? 1 : 0;
        } else if (ty == OraType::Raw || ty == OraType::Blob || ty == OraType::LongRaw) {
            kind = 4;
            p = ty == OraType::Raw ? c.length : 0;
        }
        if (c.nullable && kind == 5)
            return value;
        const QString label = QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(t.obj.owner, t.obj.name, c.name);
        // One pass: the value's own text (literals included) is never read as a placeholder.
        return QStringLiteral("ora_cv(%1,%2,%3,%4,%5,%6)")
            .arg(value, QString::number(kind), QString::number(p), QString::number(s),
                 QString::number(c.nullable ? 0 : nullMode), QuoteLiteral(label));
    }

    // The columns of an INSERT's list, after its "(", up to and with the ")".
    // A column that an INSERT or UPDATE writes: it is there, and it takes a value.
    const ColumnInfo *writtenColumn(const Target &t, const Token &ct, const QString &c, bool insert)
    {
        const ColumnInfo *ci = nullptr;
        for (const ColumnInfo &x : t.cols)
            if (x.name == c)
                ci = &x;
        if (!ci)
            fail(904, QStringLiteral("\"%1\": invalid identifier").arg(c), ct.pos);
        if (ci->virtualCol)
            fail(insert ? 54013 : 54017, insert ? QStringLiteral("INSERT operation disallowed on virtual columns")
                                                : QStringLiteral("UPDATE operation disallowed on virtual columns"), ct.pos);
        if (ci->identityAlways)
            fail(insert ? 32795 : 32796, insert ? QStringLiteral("cannot insert into a generated always identity column")
                                                : QStringLiteral("cannot update a generated always identity column"), ct.pos);
        return ci;
    }

    std::vector<const ColumnInfo *> insertColumnList(const Target &t)
    {
        std::vector<const ColumnInfo *> listed;
        do {
            const Token &ct = cur();
            QString c = ident();
            if (acceptS(".")) // alias.column
                c = ident();
            const ColumnInfo *ci = writtenColumn(t, ct, c, true);
            if (std::find(listed.begin(), listed.end(), ci) != listed.end())
                fail(957, QStringLiteral("duplicate column name"), ct.pos);
            listed.push_back(ci);
        } while (acceptS(","));
        expectS(")");
        return listed;
    }

    // Every column an INSERT without a column list writes.
    static std::vector<const ColumnInfo *> writableColumns(const Target &t)
    {
        std::vector<const ColumnInfo *> listed;
        for (const ColumnInfo &x : t.cols)
            if (!x.virtualCol)
                listed.push_back(&x);
        return listed;
    }
    // The same for an INSERT, which cannot give a GENERATED ALWAYS identity its value.
    std::vector<const ColumnInfo *> insertAllColumns(const Target &t)
    {
        for (const ColumnInfo &x : t.cols)
            if (x.identityAlways)
                fail(32795, QStringLiteral("cannot insert into a generated always identity column"));
        return writableColumns(t);
    }

    // "(expr, ...)" of VALUES for the listed columns; the columns left out get their default,
    // and NOT NULL still holds for them.
    void insertValues(const Target &t, const std::vector<const ColumnInfo *> &listed, Scope *scope,
                      QStringList &cols, QStringList &vals, int nullMode = 1)
    {
        expectS("(");
        std::vector<QString> values;
        std::vector<OraType> valueTypes;
        do {
            // DEFAULT for a column is its default, as though it were left out.
            if (atW("DEFAULT") && (atS(",", 1) || atS(")", 1))) {
                next();
                values.push_back(values.size() < listed.size() ? translateDefault(t, *listed[values.size()]) : QStringLiteral("NULL"));
                valueTypes.push_back(OraType::Unknown);
                continue;
            }
            const Ex v = parseExpr(scope);
            refuseCondition(v, 917, QStringLiteral("missing comma"));
            values.push_back(v.sql);
            valueTypes.push_back(v.type);
        } while (acceptS(","));
        expectS(")");
        if (values.size() < listed.size())
            fail(947, QStringLiteral("not enough values"));
        if (values.size() > listed.size())
            fail(913, QStringLiteral("too many values"));
        for (size_t i = 0; i < listed.size(); ++i) {
            cols << QuoteName(listed[i]->name);
            vals << coerce(t, *listed[i], values[i], nullMode, valueTypes[i]);
        }
        for (const ColumnInfo &c : t.cols) {
            if (c.virtualCol || std::find(listed.begin(), listed.end(), &c) != listed.end())
                continue;
            if (c.defaultText.isEmpty() && c.nullable)
                continue;
            cols << QuoteName(c.name);
            vals << coerce(t, c, translateDefault(t, c), nullMode);
        }
    }

    QString translateDefault(const Target &t, const ColumnInfo &c)
    {
        if (c.defaultText.trimmed().isEmpty())
            return QStringLiteral("NULL");
        Translation sub;
        Translator tr(S, c.defaultText, sub);
        QString sql = tr.expressionOnly();
        Q_UNUSED(t);
        return sql;
    }

    QString parseReturning(Target &t)
    {
        if (!acceptW("RETURNING") && !acceptW("RETURN"))
            return {};
        QStringList items;
        // SQLite's RETURNING may not name the table: its columns are written bare.
        m_bareColumns = true;
        struct Restore
        {
            bool &ref;
            ~Restore() { ref = false; }
        } restoreBare{m_bareColumns};
        do {
            Ex e = parseExpr(&t.scope);
            if (e.isRowid)
                items << QStringLiteral("ora_rowid(%1, rowid)").arg(t.obj.objectId);
            else
                items << e.sql;
        } while (acceptS(","));
        expectW("INTO");
        do {
            if (cur().kind != TokenKind::Bind)
                fail(1008, QStringLiteral("not all variables bound"), atEnd() ? text().size() : cur().pos);
            T.returningInto << IdentifierValue(text(), cur());
            next();
        } while (acceptS(","));
        return QStringLiteral(" RETURNING ") + items.join(QStringLiteral(", "));
    }

    // INSERT ALL | FIRST [WHEN cond THEN] INTO ... [ELSE INTO ...] subquery. The subquery runs
    // once; each of its rows goes through the INTO clauses as a one-row table of its columns,
    // by the ordinary INSERT (so that constraints, defaults and triggers apply).
    void parseMultitableInsert()
    {
        expectW("INSERT");
        const bool firstOnly = atW("FIRST");
        next();
        struct Branch
        {
            QString condition; // empty: unconditional or ELSE
            bool isElse = false;
            QStringList intos; // "INTO t (cols) VALUES (...)" as written
        };
        std::vector<Branch> branches;
        const bool conditional = atW("WHEN");
        if (!conditional)
            branches.emplace_back();
        auto skipGroup = [&] {
            if (!skipParenthesized())
                fail(907, QStringLiteral("missing right parenthesis"), curPos());
        };
        auto parseInto = [&](Branch &b) {
            const int from = curPos();
            expectW("INTO");
            if (atEnd() || (cur().kind != TokenKind::Identifier && cur().kind != TokenKind::QuotedIdentifier))
                fail(903, QStringLiteral("invalid table name"), curPos());
            next();
            if (acceptS(".")) {
                if (atEnd())
                    fail(903, QStringLiteral("invalid table name"), curPos());
                next();
            }
            if (!atEnd() && cur().kind == TokenKind::Identifier && !atW("VALUES") && !atW("INTO") && !atW("WHEN")
                && !atW("ELSE") && !atW("SELECT") && !atW("WITH"))
                next(); // an alias
            if (atS("(") && !atW("SELECT", 1) && !atW("WITH", 1))
                skipGroup();
            if (acceptW("VALUES")) {
                if (!atS("("))
                    fail(906, QStringLiteral("missing left parenthesis"), curPos());
                skipGroup();
            }
            b.intos << text().mid(from, prevEnd() - from);
        };
        while (atW("INTO") || atW("WHEN") || atW("ELSE")) {
            if (acceptW("WHEN")) {
                if (!conditional)
                    fail(928, QStringLiteral("missing SELECT keyword"), cur(-1).pos);
                const int from = curPos();
                int depth = 0;
                while (!atEnd() && !(depth == 0 && atW("THEN"))) {
                    if (atS("("))
                        ++depth;
                    else if (atS(")"))
                        --depth;
                    next();
                }
                Branch b;
                b.condition = text().mid(from, prevEnd() - from).trimmed();
                expectW("THEN");
                if (b.condition.isEmpty())
                    fail(936, QStringLiteral("missing expression"), curPos());
                branches.push_back(b);
                if (!atW("INTO"))
                    fail(925, QStringLiteral("missing INTO keyword"), curPos());
            } else if (acceptW("ELSE")) {
                if (!conditional)
                    fail(928, QStringLiteral("missing SELECT keyword"), cur(-1).pos);
                Branch b;
                b.isElse = true;
                branches.push_back(b);
                if (!atW("INTO"))
                    fail(925, QStringLiteral("missing INTO keyword"), curPos());
            }
            while (atW("INTO"))
                parseInto(branches.back());
            if (branches.back().isElse)
                break;
        }
        if (branches.empty() || branches.front().intos.isEmpty())
            fail(925, QStringLiteral("missing INTO keyword"), curPos());
        if (!(atW("SELECT") || atW("WITH") || atS("(")))
            fail(928, QStringLiteral("missing SELECT keyword"), curPos());
        const QString query = text().mid(curPos()).trimmed();
        // The query must be one the engine can run; its own errors come now, not at execution.
        TranslateStatement(S, query);
        seek(int(tokens().size()));
        const QString original = text();
        T.retryOnLock = true; // a failure takes back all it did (its savepoint)
        T.action = [=](Session &s, std::vector<BindParam> &params) {
            s.beginTransaction();
            Exec(s.db(), QStringLiteral("SAVEPOINT \"multi$\""));
            try {
                // The subquery's rows first, before any INTO writes a table it reads.
                QStringList names;
                std::vector<std::vector<QVariant>> rows;
                {
                    BoundStatement q(s, *TranslateStatement(s, query), original);
                    q.bind(params);
                    const int n = sqlite3_column_count(q.get());
                    for (int i = 0; i < n; ++i)
                        names << QString::fromUtf8(sqlite3_column_name(q.get(), i));
                    while (q.step() == SQLITE_ROW) {
                        std::vector<QVariant> r;
                        for (int i = 0; i < n; ++i)
                            r.push_back(ColumnValue(q.get(), i));
                        rows.push_back(std::move(r));
                    }
                }
                const int n = int(names.size());
                // One row of the subquery as a table of its columns, read through binds.
                QStringList items;
                for (int i = 0; i < n; ++i)
                    items << QStringLiteral(":ORA$MTI%1 AS ").arg(i + 1) + QuoteName(names[i]);
                const QString row = QStringLiteral("(SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL)");
                struct Step
                {
                    std::unique_ptr<BoundStatement> check;
                    // In order: each runs by its action (triggers, views) or by its statement.
                    std::vector<std::pair<std::shared_ptr<Translation>, std::unique_ptr<BoundStatement>>> inserts;
                    bool isElse = false;
                };
                std::vector<Step> steps;
                for (const Branch &b : branches) {
                    Step step;
                    step.isElse = b.isElse;
                    if (!b.condition.isEmpty())
                        step.check = std::make_unique<BoundStatement>(
                            s, *TranslateStatement(s, QStringLiteral("SELECT 1 FROM ") + row + QStringLiteral(" WHERE ") + b.condition), original);
                    for (const QString &into : b.intos) {
                        // "INTO t (cols) VALUES (v)" becomes "INSERT INTO t (cols) SELECT v FROM <row>".
                        Parser ip(into);
                        int valuesAt = -1;
                        for (int k = 0; k < int(ip.tokens().size()); ++k) {
                            ip.seek(k);
                            if (ip.atW("VALUES"))
                                valuesAt = ip.cur().pos;
                        }
                        QString sql;
                        if (valuesAt < 0) { // by position: the subquery may give a name twice
                            QStringList all;
                            for (int i = 0; i < n; ++i)
                                all << QStringLiteral(":ORA$MTI%1").arg(i + 1);
                            sql = QStringLiteral("INSERT ") + into + QStringLiteral(" SELECT ") + all.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL");
                        } else {
                            const QString values = into.mid(valuesAt + 6).trimmed();
                            sql = QStringLiteral("INSERT ") + into.left(valuesAt) + QStringLiteral(" SELECT ") + values.mid(1, values.size() - 2)
                                + QStringLiteral(" FROM ") + row;
                        }
                        const auto t = TranslateStatement(s, sql);
                        step.inserts.emplace_back(t, t->action ? nullptr : std::make_unique<BoundStatement>(s, *t, original));
                    }
                    steps.push_back(std::move(step));
                }
                std::vector<BindParam> ps = params;
                const size_t base = ps.size();
                for (int i = 0; i < n; ++i) {
                    BindParam b;
                    b.name = QStringLiteral("ORA$MTI%1").arg(i + 1);
                    ps.push_back(b);
                }
                qint64 inserted = 0;
                for (const std::vector<QVariant> &r : rows) {
                    for (int i = 0; i < n; ++i)
                        ps[base + size_t(i)].value = r[size_t(i)];
                    bool matched = false;
                    for (const Step &step : steps) {
                        if (step.isElse && matched)
                            break;
                        if (step.check) {
                            step.check->bind(ps);
                            if (step.check->step() != SQLITE_ROW)
                                continue;
                            matched = true;
                        }
                        for (const auto &[t, st] : step.inserts) {
                            if (st) {
                                st->bind(ps);
                                st->step();
                                inserted += sqlite3_changes64(s.db());
                            } else {
                                s.actionRows = 0;
                                t->action(s, ps);
                                inserted += s.actionRows;
                            }
                        }
                        if (firstOnly && matched)
                            break;
                    }
                }
                Exec(s.db(), QStringLiteral("RELEASE \"multi$\""));
                s.actionRows = inserted;
            } catch (...) {
                sqlite3_exec(s.db(), "ROLLBACK TO \"multi$\"; RELEASE \"multi$\"", nullptr, nullptr, nullptr);
                s.restoreDictionaryViews();
                throw;
            }
        };
    }

    QString parseInsert()
    {
        expectW("INSERT");
        expectW("INTO");
        Target t;
        parseTarget(t, "INSERT", true);
        if (t.triggered)
            return triggeredInsert(t);
        std::vector<const ColumnInfo *> listed;
        if (atS("(") && !atW("SELECT", 1)) {
            next();
            listed = insertColumnList(t);
        } else {
            listed = insertAllColumns(t);
        }
        QString sql;
        if (acceptW("VALUES")) {
            Scope sc;
            QStringList cols, vals;
            insertValues(t, listed, &sc, cols, vals);
            sql = QStringLiteral("INSERT INTO ") + t.obj.physical + QStringLiteral(" (") + cols.join(QLatin1Char(','))
                + QStringLiteral(") VALUES (") + vals.join(QLatin1Char(',')) + QLatin1Char(')');
        } else if (atW("SELECT") || atW("WITH") || atS("(")) {
            QStringList h;
            std::vector<OraType> ty;
            m_seqQuery = true;
            const QString q = parseQuery(nullptr, &h, &ty, false);
            if (size_t(h.size()) < listed.size())
                fail(947, QStringLiteral("not enough values"));
            if (size_t(h.size()) > listed.size())
                fail(913, QStringLiteral("too many values"));
            // The query's columns by position (its headings may repeat), each checked and
            // converted for its column.
            QStringList cols, vals, srcCols;
            for (size_t i = 0; i < listed.size(); ++i) {
                cols << QuoteName(listed[i]->name);
                srcCols << QStringLiteral("c%1").arg(i + 1);
                vals << coerce(t, *listed[i], QStringLiteral("\"src$\".c%1").arg(i + 1), 1, i < ty.size() ? ty[i] : OraType::Unknown);
            }
            sql = QStringLiteral("WITH \"src$\"(%1) AS (%2) INSERT INTO ").arg(srcCols.join(QLatin1Char(',')), q) + t.obj.physical
                + QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") + vals.join(QLatin1Char(','))
                + QStringLiteral(" FROM \"src$\" WHERE 1");
        } else {
            fail(926, QStringLiteral("missing VALUES keyword"), atEnd() ? text().size() : cur().pos);
        }
        sql += parseReturning(t);
        return sql;
    }

    // ---- DML that fires triggers: the rows are read first, then written one by one.
    std::vector<const ColumnInfo *> rowColumns(const Target &t)
    {
        return writableColumns(t);
    }

    QString rowColumnList(const Target &t, const QString &alias)
    {
        QStringList out;
        for (const ColumnInfo *c : rowColumns(t))
            out << alias + QLatin1Char('.') + QuoteName(c->name);
        return out.join(QStringLiteral(", "));
    }

    // The row's rowid as the row-by-row run reads it (a view's own rows have none), and the rows.
    static QString rowidOf(const Target &t, const QString &alias)
    {
        if (t.viewWrite)
            return alias + QStringLiteral(".\"ORA$RID\"");
        return t.obj.type == QLatin1String("VIEW") ? QStringLiteral("NULL") : alias + QStringLiteral(".rowid");
    }
    static QString rowsOf(const Target &t) { return t.viewWrite ? t.viewWrite->rowsFrom : t.obj.physical; }

    QString triggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated, bool singleRow,
                         const QStringList &listed = {})
    {
        const std::shared_ptr<TriggeredDml> d = makeTriggeredDml(t, event, rowSql, updated, singleRow, listed);
        if (!d->view)
            d->writeSql += parseReturning(t);
        else if (atW("RETURNING") || atW("RETURN"))
            fail(22816, QStringLiteral("unsupported feature with RETURNING clause"), cur().pos);
        d->returningInto = T.returningInto;
        d->binds = T.binds;
        d->bindQuoted = T.bindQuoted;
        T.action = [d](Session &s, std::vector<BindParam> &params) { RunTriggeredDml(s, *d, params); };
        T.retryOnLock = true; // a failure takes back all it did (its savepoint)
        // The plain statement, for what reads the translation's text (mutating-table checks).
        return rowSql;
    }

    // The row-by-row run of one DML event on the target (its binds are set by the caller).
    std::shared_ptr<TriggeredDml> makeTriggeredDml(Target &t, int event, const QString &rowSql, const QStringList &updated,
                                                   bool singleRow, const QStringList &listed = {})
    {
        auto d = std::make_shared<TriggeredDml>();
        d->event = event;
        d->owner = t.obj.owner;
        d->name = t.obj.name;
        d->physical = t.obj.physical;
        d->view = t.obj.type == QLatin1String("VIEW");
        d->viewWrite = t.viewWrite;
        d->singleRow = singleRow;
        const std::vector<const ColumnInfo *> cols = rowColumns(t);
        for (const ColumnInfo *c : cols)
            d->cols.push_back(*c);
        d->rowSql = rowSql;
        d->updated = updated;
        d->listed = listed;
        d->original = text();
        QStringList names, values, sets;
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString arg = QLatin1Char('?') + QString::number(i + 1);
            names << QuoteName(cols[i]->name);
            values << coerce(t, *cols[i], arg, 1);
            sets << QuoteName(cols[i]->name) + QStringLiteral(" = ") + coerce(t, *cols[i], arg, 2);
        }
        const QString rowidArg = QLatin1Char('?') + QString::number(event == TrgDelete ? 1 : cols.size() + 1);
        if (event == TrgInsert)
            d->writeSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.obj.physical, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        else if (event == TrgUpdate)
            d->writeSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3").arg(t.obj.physical, sets.join(QStringLiteral(", ")), rowidArg);
        else
            d->writeSql = QStringLiteral("DELETE FROM %1 WHERE rowid = %2").arg(t.obj.physical, rowidArg);
        return d;
    }

    // A join view: the statement writes the one key-preserved table its columns belong to.
    void joinTable(Target &t, int event, const QStringList &columns)
    {
        int code = 0;
        QString msg;
        if (t.viewWrite && !(t.viewWrite = ForJoinTable(t.viewWrite, event, columns, code, msg)))
            fail(code, msg);
    }

    QString triggeredInsert(Target &t)
    {
        std::vector<const ColumnInfo *> listed;
        if (atS("(") && !atW("SELECT", 1)) {
            next();
            listed = insertColumnList(t);
        } else {
            listed = insertAllColumns(t);
        }
        const std::vector<const ColumnInfo *> all = rowColumns(t);
        QStringList row, listedNames;
        for (const ColumnInfo *c : listed) {
            if (t.viewWrite && t.viewWrite->baseOf.value(c->name).isEmpty())
                fail(1733, QStringLiteral("virtual column not allowed here"));
            listedNames << c->name;
        }
        joinTable(t, TrgInsert, listedNames);
        bool singleRow = false;
        if (acceptW("VALUES")) {
            Scope sc;
            QStringList cols, vals;
            insertValues(t, listed, &sc, cols, vals, 0);
            for (const ColumnInfo *c : all) {
                const int k = int(cols.indexOf(QuoteName(c->name)));
                row << (k >= 0 ? vals[k] : QStringLiteral("NULL"));
            }
            singleRow = true;
        } else if (atW("SELECT") || atW("WITH") || atS("(")) {
            QStringList h;
            std::vector<OraType> ty;
            const QString q = parseQuery(nullptr, &h, &ty, false);
            if (size_t(h.size()) < listed.size())
                fail(947, QStringLiteral("not enough values"));
            if (size_t(h.size()) > listed.size())
                fail(913, QStringLiteral("too many values"));
            QStringList srcCols;
            for (size_t i = 0; i < listed.size(); ++i)
                srcCols << QStringLiteral("c%1").arg(i + 1);
            for (const ColumnInfo *c : all) {
                const auto it = std::find(listed.begin(), listed.end(), c);
                if (it != listed.end()) {
                    const size_t i = size_t(it - listed.begin());
                    row << coerce(t, *c, onNullDefault(t, *c, QStringLiteral("\"src$\".c%1").arg(i + 1)), 0, i < ty.size() ? ty[i] : OraType::Unknown);
                } else {
                    row << (c->defaultText.isEmpty() ? QStringLiteral("NULL") : coerce(t, *c, translateDefault(t, *c), 0));
                }
            }
            const QString rowSql = QStringLiteral("WITH \"src$\"(%1) AS (%2) SELECT %3 FROM \"src$\"")
                                       .arg(srcCols.join(QLatin1Char(',')), q, row.join(QStringLiteral(", ")));
            return triggeredDml(t, TrgInsert, rowSql, {}, false, listedNames);
        } else {
            fail(926, QStringLiteral("missing VALUES keyword"), atEnd() ? text().size() : cur().pos);
        }
        return triggeredDml(t, TrgInsert, QStringLiteral("SELECT ") + row.join(QStringLiteral(", ")), {}, singleRow, listedNames);
    }

    QString triggeredUpdate(Target &t)
    {
        expectW("SET");
        const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
        std::map<const ColumnInfo *, QString> newValue;
        QStringList updated;
        auto column = [&](const Token &ct, const QString &c) {
            const ColumnInfo *ci = writtenColumn(t, ct, c, false);
            if (t.viewWrite && t.viewWrite->baseOf.value(ci->name).isEmpty())
                fail(1733, QStringLiteral("virtual column not allowed here"), ct.pos);
            if (updated.contains(ci->name))
                fail(957, QStringLiteral("duplicate column name"), ct.pos);
            updated << ci->name;
            return ci;
        };
        do {
            if (atS("(")) {
                next();
                std::vector<const ColumnInfo *> cols;
                do {
                    const Token &ct = cur();
                    cols.push_back(column(ct, ident()));
                } while (acceptS(","));
                expectS(")");
                expectS("=");
                expectS("(");
                QStringList h;
                const QString q = parseQuery(&t.scope, &h, nullptr, false);
                expectS(")");
                if (h.size() < int(cols.size()))
                    fail(947, QStringLiteral("not enough values"));
                if (h.size() > int(cols.size()))
                    fail(913, QStringLiteral("too many values"));
                for (size_t i = 0; i < cols.size(); ++i)
                    newValue[cols[i]] = coerce(t, *cols[i], QStringLiteral("(SELECT ora_single_row(\"src$\".%1) FROM (%2) AS \"src$\")").arg(QuoteName(h[int(i)]), q), 0);
                continue;
            }
            const Token &ct = cur();
            QString c = ident();
            if (acceptS("."))
                c = ident();
            const ColumnInfo *ci = column(ct, c);
            expectS("=");
            if (acceptW("DEFAULT")) {
                newValue[ci] = coerce(t, *ci, translateDefault(t, *ci), 0);
            } else {
                const Ex x = parseExpr(&t.scope);
                refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
                newValue[ci] = coerce(t, *ci, x.sql, 0, x.type);
            }
        } while (acceptS(","));
        joinTable(t, TrgUpdate, updated);
        QStringList news;
        for (const ColumnInfo *c : rowColumns(t)) {
            const auto it = newValue.find(c);
            news << (it != newValue.end() ? it->second : a + QLatin1Char('.') + QuoteName(c->name));
        }
        QString rowSql = QStringLiteral("SELECT %1, %2, %3 FROM %4 AS %5")
                             .arg(rowidOf(t, a), rowColumnList(t, a), news.join(QStringLiteral(", ")), rowsOf(t), a);
        if (acceptW("WHERE"))
            rowSql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
        return triggeredDml(t, TrgUpdate, rowSql, updated, false);
    }

    QString triggeredDelete(Target &t)
    {
        const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
        QString rowSql = QStringLiteral("SELECT %1, %2 FROM %3 AS %4").arg(rowidOf(t, a), rowColumnList(t, a), rowsOf(t), a);
        if (acceptW("WHERE"))
            rowSql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
        return triggeredDml(t, TrgDelete, rowSql, {}, false);
    }

    QString parseUpdate()
    {
        expectW("UPDATE");
        Target t;
        parseTarget(t, "UPDATE", true);
        if (t.triggered)
            return triggeredUpdate(t);
        expectW("SET");
        QStringList sets;
        QSet<const ColumnInfo *> seen;
        const auto column = [&](const Token &ct, const QString &c) {
            const ColumnInfo *ci = writtenColumn(t, ct, c, false);
            if (seen.contains(ci))
                fail(957, QStringLiteral("duplicate column name"), ct.pos);
            seen.insert(ci);
            return ci;
        };
        do {
            if (atS("(")) {
                // (a, b) = (subquery): one row at most (ORA-01427), none sets NULLs; each value
                // is checked for its column as a single one is.
                next();
                std::vector<const ColumnInfo *> cols;
                QStringList names;
                do {
                    const Token &ct = cur();
                    cols.push_back(column(ct, ident()));
                    names << QuoteName(cols.back()->name);
                } while (acceptS(","));
                expectS(")");
                expectS("=");
                expectS("(");
                QStringList h;
                std::vector<OraType> ty;
                const QString q = parseQuery(&t.scope, &h, &ty, false);
                expectS(")");
                if (h.size() < int(cols.size()))
                    fail(947, QStringLiteral("not enough values"));
                if (h.size() > int(cols.size()))
                    fail(913, QStringLiteral("too many values"));
                QStringList vals;
                for (size_t i = 0; i < cols.size(); ++i)
                    vals << coerce(t, *cols[i], QStringLiteral("ora_single_row(\"src$\".") + QuoteName(h[int(i)]) + QLatin1Char(')'), 2,
                                   i < ty.size() ? ty[i] : OraType::Unknown);
                if (QSet<QString>(h.begin(), h.end()).size() == h.size())
                    sets << QLatin1Char('(') + names.join(QLatin1Char(',')) + QStringLiteral(") = (SELECT ") + vals.join(QStringLiteral(", "))
                            + QStringLiteral(" FROM (") + q + QStringLiteral(") AS \"src$\")");
                else // headings that repeat name no single column of the subquery
                    sets << QLatin1Char('(') + names.join(QLatin1Char(',')) + QStringLiteral(") = (") + q + QLatin1Char(')');
                continue;
            }
            const Token &ct = cur();
            QString c = ident();
            if (acceptS("."))
                c = ident();
            const ColumnInfo *ci = column(ct, c);
            expectS("=");
            QString v;
            OraType vt = OraType::Unknown;
            if (acceptW("DEFAULT")) {
                v = translateDefault(t, *ci);
            } else {
                const Ex x = parseExpr(&t.scope);
                refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
                v = x.sql;
                vt = x.type;
            }
            sets << QuoteName(ci->name) + QStringLiteral(" = ") + coerce(t, *ci, v, 2, vt);
        } while (acceptS(","));
        QString sql = QStringLiteral("UPDATE ") + t.obj.physical
            + QStringLiteral(" AS ") + QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias) + QStringLiteral(" SET ")
            + sets.join(QStringLiteral(", "));
        if (acceptW("WHERE"))
            sql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
        sql += parseReturning(t);
        return sql;
    }

    // MERGE runs as up to four SQLite statements in one statement-level savepoint: a check that
    // no target row matches twice, the UPDATE, the INSERT of unmatched source rows, and the
    // DELETE of updated rows. Columns of the ON clause may not be updated, so the INSERT sees
    // the same matches as the UPDATE did.
    void parseMerge()
    {
        expectW("MERGE");
        expectW("INTO");
        Target t;
        parseTarget(t, "UPDATE");
        const QString tPhys = t.obj.physical;
        const ScopeTable targetTable = t.scope.tables.front();
        const QString tA = QuoteName(targetTable.alias);
        expectW("USING");
        Scope src;
        QStringList srcAliases;
        const QString source = parseFromItem(&src, srcAliases);
        Scope both;
        both.tables.push_back(targetTable);
        both.tables.insert(both.tables.end(), src.tables.begin(), src.tables.end());
        expectW("ON");
        expectS("(");
        const QString on = parseCondition(&both).sql;
        expectS(")");

        QString updateSql, deleteSql, insertSql, checkSql;
        // For a target with triggers: the rows of the UPDATE and of the INSERT, run row by row.
        const int events = t.obj.type == QLatin1String("TABLE") ? TriggeredEvents(S, t.obj.owner, t.obj.name) : 0;
        QString updateRows, insertRows, deleteWhere;
        QStringList updatedCols;
        bool sawMatched = false, sawNotMatched = false;
        while (acceptW("WHEN")) {
            const bool notMatched = acceptW("NOT");
            expectW("MATCHED");
            expectW("THEN");
            if (!notMatched) {
                if (sawMatched)
                    fail(933, QStringLiteral("SQL command not properly ended"), prevEnd());
                sawMatched = true;
                expectW("UPDATE");
                expectW("SET");
                QStringList sets;
                std::map<const ColumnInfo *, QString> newValue;
                do {
                    const Token &ct = cur();
                    QString c = ident();
                    if (acceptS("."))
                        c = ident();
                    const ColumnInfo *ci = writtenColumn(t, ct, c, false);
                    if (updatedCols.contains(ci->name))
                        fail(957, QStringLiteral("duplicate column name"), ct.pos);
                    const QString qc = QuoteName(ci->name);
                    if (on.contains(tA + QLatin1Char('.') + qc) || QRegularExpression(QStringLiteral("(^|[^.])") + QRegularExpression::escape(qc)).match(on).hasMatch())
                        fail(38104, QStringLiteral("Columns referenced in the ON Clause cannot be updated: %1").arg(tA + QLatin1Char('.') + qc), ct.pos);
                    expectS("=");
                    QString v;
                    OraType vt = OraType::Unknown;
                    if (acceptW("DEFAULT")) {
                        v = translateDefault(t, *ci);
                    } else {
                        const Ex x = parseExpr(&both);
                        refuseCondition(x, 933, QStringLiteral("SQL command not properly ended"));
                        v = x.sql;
                        vt = x.type;
                    }
                    sets << qc + QStringLiteral(" = ") + coerce(t, *ci, v, 2, vt);
                    newValue[ci] = coerce(t, *ci, v, 0, vt);
                    updatedCols << ci->name;
                } while (acceptS(","));
                QString cond = on;
                if (acceptW("WHERE"))
                    cond = QStringLiteral("(%1) AND (%2)").arg(on, parseCondition(&both).sql);
                QStringList news;
                for (const ColumnInfo *c : rowColumns(t)) {
                    const auto it = newValue.find(c);
                    news << (it != newValue.end() ? it->second : tA + QLatin1Char('.') + QuoteName(c->name));
                }
                updateRows = QStringLiteral("SELECT %1.rowid, %2, %3 FROM %4 AS %1, %5 WHERE %6")
                                 .arg(tA, rowColumnList(t, tA), news.join(QStringLiteral(", ")), tPhys, source, cond);
                updateSql = QStringLiteral("UPDATE %1 AS %2 SET %3 FROM %4 WHERE %5").arg(tPhys, tA, sets.join(QStringLiteral(", ")), source, cond);
                checkSql = QStringLiteral("SELECT 1 FROM %1 AS %2, %3 WHERE %4 GROUP BY %2.rowid HAVING count(*) > 1 LIMIT 1")
                               .arg(tPhys, tA, source, cond);
                if (acceptW("DELETE")) {
                    expectW("WHERE");
                    const QString dw = parseCondition(&both).sql;
                    // @maxrowid is the target's last row before the INSERT: inserted rows stay.
                    deleteWhere = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE (%2) AND (%3))").arg(source, cond, dw);
                    deleteSql = QStringLiteral("DELETE FROM %1 AS %2 WHERE %2.rowid <= @maxrowid AND %3").arg(tPhys, tA, deleteWhere);
                    if (!S.canAccess(t.obj.owner, t.obj.name, QStringLiteral("DELETE")))
                        fail(1031, QStringLiteral("insufficient privileges"));
                }
            } else {
                if (sawNotMatched)
                    fail(933, QStringLiteral("SQL command not properly ended"), prevEnd());
                sawNotMatched = true;
                if (!S.canAccess(t.obj.owner, t.obj.name, QStringLiteral("INSERT")))
                    fail(1031, QStringLiteral("insufficient privileges"));
                expectW("INSERT");
                const std::vector<const ColumnInfo *> listed = acceptS("(") ? insertColumnList(t) : insertAllColumns(t);
                expectW("VALUES");
                QStringList cols, vals;
                insertValues(t, listed, &src, cols, vals);
                QString cond = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS %2 WHERE %3)").arg(tPhys, tA, on);
                if (acceptW("WHERE"))
                    cond += QStringLiteral(" AND (%1)").arg(parseCondition(&src).sql);
                insertSql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5")
                                .arg(tPhys, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), source, cond);
                QStringList row;
                for (const ColumnInfo *c : rowColumns(t)) {
                    const int k = int(cols.indexOf(QuoteName(c->name)));
                    row << (k >= 0 ? vals[k] : QStringLiteral("NULL"));
                }
                insertRows = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(row.join(QStringLiteral(", ")), source, cond);
            }
        }
        if (!sawMatched && !sawNotMatched)
            fail(905, QStringLiteral("missing keyword"), atEnd() ? text().size() : cur().pos);

        const QStringList binds = T.binds;
        const std::vector<bool> quoted = T.bindQuoted;
        const QString original = text();
        const QString maxRowidSql = QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(tPhys);
        // The table's triggers fire for the rows the UPDATE and the INSERT write.
        std::shared_ptr<TriggeredDml> updateDml, insertDml;
        auto rowByRow = [&](int event, const QString &rows, const QStringList &updated) {
            if (!(events & event) || rows.isEmpty())
                return std::shared_ptr<TriggeredDml>();
            auto d = makeTriggeredDml(t, event, rows, updated, false);
            d->binds = binds;
            d->bindQuoted = quoted;
            d->original = original;
            return d;
        };
        updateDml = rowByRow(TrgUpdate, updateRows, updatedCols);
        insertDml = rowByRow(TrgInsert, insertRows, {});
        // The DELETE clause's rows fire the DELETE triggers; the last row before the INSERT is
        // one more bind of its row query.
        static const QString kMaxRowid = QStringLiteral("ORA$MAXROWID");
        std::shared_ptr<TriggeredDml> deleteDml;
        if (!deleteWhere.isEmpty()) {
            const QString deleteRows = QStringLiteral("SELECT %1.rowid, %2 FROM %3 AS %1 WHERE %1.rowid <= ?%4 AND %5")
                                           .arg(tA, rowColumnList(t, tA), tPhys, QString::number(binds.size() + 1), deleteWhere);
            if ((deleteDml = rowByRow(TrgDelete, deleteRows, {}))) {
                deleteDml->binds << kMaxRowid;
                deleteDml->bindQuoted.push_back(true);
            }
        }
        T.retryOnLock = true; // a failure takes back all it did (its savepoint)
        T.action = [=](Session &s, std::vector<BindParam> &params) {
            s.beginTransaction();
            qint64 maxRowid = 0;
            auto run = [&](const QString &sql, qint64 *changes, bool *gotRow) {
                BoundStatement st(s, sql, binds, quoted, original);
                st.bind(params);
                if (const int m = sqlite3_bind_parameter_index(st.get(), "@maxrowid"))
                    sqlite3_bind_int64(st.get(), m, maxRowid);
                const int rc = st.step();
                if (gotRow)
                    *gotRow = rc == SQLITE_ROW;
                qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
                if (changes)
                    *changes = sqlite3_changes64(s.db());
                return v;
            };
            Exec(s.db(), QStringLiteral("SAVEPOINT \"merge$\""));
            try {
                qint64 updated = 0, inserted = 0;
                if (!checkSql.isEmpty()) {
                    bool twice = false;
                    run(checkSql, nullptr, &twice);
                    if (twice)
                        Throw(30926, QStringLiteral("unable to get a stable set of rows in the source tables"));
                    if (updateDml) {
                        RunTriggeredDml(s, *updateDml, params);
                        updated = s.actionRows;
                    } else {
                        run(updateSql, &updated, nullptr);
                    }
                }
                maxRowid = deleteSql.isEmpty() ? 0 : run(maxRowidSql, nullptr, nullptr);
                if (insertDml) {
                    RunTriggeredDml(s, *insertDml, params);
                    inserted = s.actionRows;
                } else if (!insertSql.isEmpty()) {
                    run(insertSql, &inserted, nullptr);
                }
                if (deleteDml) {
                    std::vector<BindParam> withMax = params;
                    BindParam b;
                    b.name = kMaxRowid;
                    b.value = maxRowid;
                    withMax.push_back(b);
                    RunTriggeredDml(s, *deleteDml, withMax);
                } else if (!deleteSql.isEmpty()) {
                    run(deleteSql, nullptr, nullptr);
                }
                Exec(s.db(), QStringLiteral("RELEASE \"merge$\""));
                s.actionRows = updated + inserted;
            } catch (...) {
                sqlite3_exec(s.db(), "ROLLBACK TO \"merge$\"; RELEASE \"merge$\"", nullptr, nullptr, nullptr);
                s.restoreDictionaryViews();
                throw;
            }
        };
    }

    Ex parseWhereOf(Scope *sc)
    {
        m_inWhere = true;
        const bool seqOk = m_seqOk;
        m_seqOk = false;
        Ex w = parseCondition(sc);
        m_seqOk = seqOk;
        m_inWhere = false;
        return w;
    }

    // The number of rows "ROWNUM op n" lets through, -1 for all of them; none for NULL.
    static QString rownumLimit(const QString &op, const QString &value)
    {
        const QString n = QStringLiteral("ora_to_number(") + value + QLatin1Char(')');
        QString k;
        if (op == QLatin1String("<="))
            k = QStringLiteral("max(0, CAST(ora_num_floor(%1) AS INTEGER))").arg(n);
        else if (op == QLatin1String("<"))
            k = QStringLiteral("max(0, CAST(ora_num_ceil(%1) AS INTEGER) - 1)").arg(n);
        else if (op == QLatin1String("="))
            k = QStringLiteral("(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(n);
        else if (op == QLatin1String(">"))
            k = QStringLiteral("(CASE WHEN %1 < 1 THEN -1 ELSE 0 END)").arg(n);
        else if (op == QLatin1String(">="))
            k = QStringLiteral("(CASE WHEN %1 <= 1 THEN -1 ELSE 0 END)").arg(n);
        else // <>: stops at the first counter value equal to n
            k = QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 WHEN %1 >= 1 AND %1 = ora_num_floor(%1) THEN CAST(%1 AS INTEGER) - 1 ELSE -1 END)").arg(n);
        return QStringLiteral("coalesce(") + k + QStringLiteral(", 0)");
    }

    // The tightest of several limits, -1 standing for none.
    static QString combineLimits(const QStringList &limits)
    {
        QString out;
        for (const QString &k : limits) {
            if (out.isEmpty()) {
                out = k;
                continue;
            }
            out = QStringLiteral("(CASE WHEN %1 < 0 THEN %2 WHEN %2 < 0 THEN %1 WHEN %1 < %2 THEN %1 ELSE %2 END)").arg(out, k);
        }
        return out;
    }

    // The WHERE of an UPDATE or DELETE: ROWNUM conditions keep the first rows that pass the rest.
    QString dmlWhere(const Target &t, const Ex &w)
    {
        std::vector<const Ex *> parts;
        if (!w.conj.empty())
            for (const Ex &c : w.conj)
                parts.push_back(&c);
        else
            parts.push_back(&w);
        QStringList rest, limits;
        for (const Ex *c : parts) {
            if (c->isRownum)
                limits << c->rownumLimit;
            else
                rest << c->sql;
        }
        if (limits.isEmpty())
            return w.sql;
        const QString a = QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
        return QStringLiteral("rowid IN (SELECT %1.rowid FROM %2 AS %1%3 LIMIT %4)")
            .arg(a, t.obj.physical, rest.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rest.join(QStringLiteral(" AND ")),
                 combineLimits(limits));
    }

    QString parseDelete()
    {
        expectW("DELETE");
        acceptW("FROM");
        Target t;
        parseTarget(t, "DELETE", true);
        if (t.triggered)
            return triggeredDelete(t);
        QString sql = QStringLiteral("DELETE FROM ") + t.obj.physical
            + QStringLiteral(" AS ") + QuoteName(t.alias.isEmpty() ? t.obj.name : t.alias);
        if (acceptW("WHERE"))
            sql += QStringLiteral(" WHERE ") + dmlWhere(t, parseWhereOf(&t.scope));
        sql += parseReturning(t);
        return sql;
    }

    // ---- expressions
    Ex parseExpr(Scope *sc)
    {
        Nesting level(*this);
        return parseOr(sc);
    }
    Ex parseCondition(Scope *sc)
    {
        Ex c = parseExpr(sc);
        requireCondition(c);
        return c;
    }

    // ---- types of values that must agree
    // The groups whose values CASE, COALESCE, NULLIF and the set operators take together: the
    // numbers, the character types, the datetimes, and each kind of interval. NULL and a value
    // of no known type (a bind) agree with any; LOBs, RAW and the rest are left unchecked.
    enum class Group { None, Numeric, Character, Datetime, IntervalYM, IntervalDS };
    static Group groupOf(OraType t)
    {
        switch (t) {
        case OraType::Number: case OraType::BinaryFloat: case OraType::BinaryDouble: return Group::Numeric;
        case OraType::Varchar2: case OraType::NVarchar2: case OraType::Char: case OraType::NChar: return Group::Character;
        case OraType::Date: case OraType::Timestamp: case OraType::TimestampTZ: case OraType::TimestampLTZ: return Group::Datetime;
        case OraType::IntervalYM: return Group::IntervalYM;
        case OraType::IntervalDS: return Group::IntervalDS;
        default: return Group::None;
        }
    }
    static Group groupOf(const Ex &e) { return e.isNullLit ? Group::None : groupOf(e.type); }
    // A type as ORA-00932 names it.
    static QString typeLabel(OraType t)
    {
        switch (t) {
        case OraType::BinaryFloat: return QStringLiteral("BINARY_FLOAT");
        case OraType::BinaryDouble: return QStringLiteral("BINARY_DOUBLE");
        case OraType::NVarchar2: case OraType::NChar: return QStringLiteral("NCHAR");
        case OraType::Varchar2: case OraType::Char: return QStringLiteral("CHAR");
        case OraType::Date: return QStringLiteral("DATE");
        case OraType::Timestamp: return QStringLiteral("TIMESTAMP");
        case OraType::TimestampTZ: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
        case OraType::TimestampLTZ: return QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE");
        case OraType::IntervalYM: return QStringLiteral("INTERVAL YEAR TO MONTH");
        case OraType::IntervalDS: return QStringLiteral("INTERVAL DAY TO SECOND");
        default: return QStringLiteral("NUMBER");
        }
    }
    [[noreturn]] void inconsistent(OraType expected, OraType got, int pos) const
    {
        Throw(932, QStringLiteral("inconsistent datatypes: expected ") + typeLabel(expected) + QStringLiteral(" got ") + typeLabel(got), pos);
    }
    // Values that must be of one group: ORA-00932 at the first that is not of the first's.
    // The type they give: the highest numeric precedence for numbers, else the first's.
    OraType sameGroup(const std::vector<const Ex *> &vals, const std::vector<int> &pos) const
    {
        const Ex *first = nullptr, *firstValue = nullptr;
        OraType numeric = OraType::Number;
        for (size_t i = 0; i < vals.size(); ++i) {
            const Ex &v = *vals[i];
            if (!firstValue && !v.isNullLit && v.type != OraType::Unknown)
                firstValue = &v;
            const Group g = groupOf(v);
            if (g == Group::None)
                continue;
            if (!first)
                first = &v;
            else if (g != groupOf(*first))
                inconsistent(first->type, v.type, pos[i]);
            if (g == Group::Numeric && v.type == OraType::BinaryDouble)
                numeric = OraType::BinaryDouble;
            else if (g == Group::Numeric && v.type == OraType::BinaryFloat && numeric == OraType::Number)
                numeric = OraType::BinaryFloat;
        }
        if (firstValue && groupOf(*firstValue) == Group::None)
            return firstValue->type; // a LOB, RAW ...
        if (!first)
            return OraType::Unknown;
        return groupOf(*first) == Group::Numeric ? numeric : first->type;
    }
    // A value converted implicitly to a type of another group, as NVL, NVL2 and DECODE convert
    // their results and DECODE its search values: text to a number (ORA-01722 when it is none)
    // or to a datetime in the session's format, a number or a datetime to its text. A datetime
    // and a number never convert into each other (ORA-00932).
    QString convertTo(OraType to, const Ex &v, int pos) const
    {
        const Group want = groupOf(to), have = groupOf(v);
        if (want == Group::None || have == Group::None || want == have)
            return v.sql;
        if (want == Group::Character) {
            if (have == Group::Numeric)
                return QStringLiteral("ora_to_char(") + v.sql + QLatin1Char(')');
            return textOf(v);
        }
        if (have == Group::Character) {
            if (want == Group::Numeric)
                return QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
            if (to == OraType::Date)
                return QStringLiteral("ora_to_date(") + v.sql + QLatin1Char(')');
            if (to == OraType::Timestamp)
                return QStringLiteral("ora_to_timestamp(") + v.sql + QLatin1Char(')');
            if (to == OraType::TimestampTZ)
                return QStringLiteral("ora_to_timestamp_tz(") + v.sql + QLatin1Char(')');
            return v.sql;
        }
        inconsistent(to, v.type, pos);
    }

    Ex parseOr(Scope *sc)
    {
        Ex l = parseAnd(sc);
        if (!atW("OR"))
            return l;
        const int orAt = curPos();
        requireCondition(l);
        QStringList parts{l.sql};
        bool plus = l.hasPlus;
        while (acceptW("OR")) {
            Ex r = parseAnd(sc);
            requireCondition(r);
            plus = plus || r.hasPlus;
            parts << r.sql;
        }
        if (plus)
            fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
        Ex e;
        e.sql = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        e.type = OraType::Number;
        markCondition(e, l, orAt);
        return e;
    }

    Ex parseAnd(Scope *sc)
    {
        Ex l = parseNot(sc);
        if (!atW("AND"))
            return l;
        const int andAt = curPos();
        requireCondition(l);
        Ex e;
        e.conj.push_back(l);
        while (acceptW("AND")) {
            e.conj.push_back(parseNot(sc));
            requireCondition(e.conj.back());
        }
        markCondition(e, l, andAt);
        QStringList parts;
        for (Ex &c : e.conj) {
            parts << c.sql; // a ROWNUM test here is read as a limit at the top of a WHERE clause
        }
        e.sql = QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        return e;
    }

    Ex parseNot(Scope *sc)
    {
        if (atW("NOT")) {
            const int notAt = curPos();
            next();
            Nesting level(*this);
            Ex x = parseNot(sc);
            requireCondition(x);
            Ex e;
            e.sql = QStringLiteral("(NOT ") + x.sql + QLatin1Char(')');
            e.condAt = notAt;
            e.condLead = true;
            return e;
        }
        return parsePredicate(sc);
    }

    // A condition made of parts: it stops a value where its first part does.
    static void markCondition(Ex &e, const Ex &first, int at)
    {
        e.condAt = first.condAt >= 0 ? first.condAt : at;
        e.condLead = first.condAt >= 0 && first.condLead;
    }
    // A value where Oracle wants a condition (WHERE 1, x AND y = 2): ORA-00920 where the
    // relational operator should have come.
    void requireCondition(const Ex &e)
    {
        if (e.condAt < 0 && !e.boolFn)
            fail(920, QStringLiteral("invalid relational operator"));
    }
    // A condition where a value belongs (SELECT 1 = 1 FROM DUAL): Oracle's parser stops at the
    // condition's operator with the error of the place it is in, ORA-00907 inside parentheses;
    // NOT and EXISTS begin no value at all (ORA-00936).
    void refuseCondition(const Ex &e, int code, const QString &message) const
    {
        if (e.condAt < 0)
            return;
        if (e.condLead)
            Throw(936, QStringLiteral("missing expression"), e.condAt);
        if (e.condParen)
            Throw(907, QStringLiteral("missing right parenthesis"), e.condAt);
        Throw(code, message, e.condAt);
    }
    void refuseCondition(const Ex &e) const { refuseCondition(e, 907, QStringLiteral("missing right parenthesis")); }

    static bool isCompare(const QString &s)
    {
        return s == QLatin1String("=") || s == QLatin1String("<>") || s == QLatin1String("!=") || s == QLatin1String("^=")
            || s == QLatin1String("~=") || s == QLatin1String("<") || s == QLatin1String(">") || s == QLatin1String("<=")
            || s == QLatin1String(">=");
    }

    // A value where text is wanted: a date in the session's format, an interval in its canonical
    // form, anything else as it is.
    static QString textOf(const Ex &x)
    {
        if (IsDateType(x.type))
            return QStringLiteral("ora_to_char(") + x.sql + QLatin1Char(')');
        if (IsIntervalType(x.type))
            return QStringLiteral("ora_interval_text(%1, %2, %3)")
                .arg(x.sql, x.type == OraType::IntervalYM ? QStringLiteral("1") : QStringLiteral("0"), x.wideInterval ? QStringLiteral("1") : QStringLiteral("0"));
        return x.sql;
    }

    // NLS_COMP LINGUISTIC with NLS_SORT BINARY_CI: text compares ignoring case.
    bool comparesIgnoringCase(const Ex &l, const Ex &r) const
    {
        return S.caseInsensitiveCompare() && (isText(l.type) || isText(r.type)) && !IsDateType(l.type) && !IsDateType(r.type)
            && l.type != OraType::Number && r.type != OraType::Number;
    }

    // l = r as a condition reads it.
    QString equality(Ex l, Ex r)
    {
        alignDates(l, r);
        alignChars(l, r);
        alignNumbers(l, r);
        if (comparesIgnoringCase(l, r))
            return QStringLiteral("(%1 = (%2) COLLATE ora_ci)").arg(l.sql, r.sql);
        return QStringLiteral("(%1 = %2)").arg(l.sql, r.sql);
    }

    // CHAR values and text literals compare blank-padded: trailing blanks do not count.
    static bool padded(const Ex &e) { return e.type == OraType::Char || e.type == OraType::NChar || e.isStringLit; }
    static void alignChars(Ex &l, Ex &r)
    {
        if (padded(l) && padded(r) && !(l.isStringLit && r.isStringLit && !l.sql.endsWith(QLatin1String(" '")) && !r.sql.endsWith(QLatin1String(" '")))) {
            l.sql = QStringLiteral("rtrim(") + l.sql + QStringLiteral(", ' ')");
            r.sql = QStringLiteral("rtrim(") + r.sql + QStringLiteral(", ' ')");
        }
    }

    // A text literal compared with a date is read with the session's date format.
    void alignDates(Ex &l, Ex &r)
    {
        if (IsDateType(l.type) && r.isStringLit)
            r.sql = QStringLiteral("ora_to_date(") + r.sql + QLatin1Char(')');
        else if (IsDateType(r.type) && l.isStringLit)
            l.sql = QStringLiteral("ora_to_date(") + l.sql + QLatin1Char(')');
        // So is a bind: a text bind is read like a literal, a date bind stays the date it is.
        const auto fromBind = [](OraType t) {
            return t == OraType::Date ? QStringLiteral("ora_to_date(")
                : t == OraType::TimestampTZ ? QStringLiteral("ora_to_timestamp_tz(") : QStringLiteral("ora_to_timestamp(");
        };
        if (IsDateType(l.type) && r.type == OraType::Unknown && isBind(r.sql))
            r.sql = fromBind(l.type) + r.sql + QLatin1Char(')');
        else if (IsDateType(r.type) && l.type == OraType::Unknown && isBind(l.sql))
            l.sql = fromBind(r.type) + l.sql + QLatin1Char(')');
        // With a time zone on a side, the instants compare.
        if ((l.type == OraType::TimestampTZ || r.type == OraType::TimestampTZ) && IsDateType(l.type) && IsDateType(r.type)) {
            // BETWEEN aligns its left side twice.
            static const QString fn = QStringLiteral("ora_tz_instant(");
            if (!l.sql.startsWith(fn))
                l.sql = fn + l.sql + QLatin1Char(')');
            if (!r.sql.startsWith(fn))
                r.sql = fn + r.sql + QLatin1Char(')');
        }
    }

    // Text compared with a number is read as a number (ORA-01722 when it is none), as Oracle
    // converts implicitly; SQLite would compare the number as text instead.
    static bool isText(OraType t)
    {
        return t == OraType::Varchar2 || t == OraType::NVarchar2 || t == OraType::Char || t == OraType::NChar;
    }
    static bool isBind(const QString &sql)
    {
        return sql.size() > 1 && sql[0] == QLatin1Char('?') && std::all_of(sql.begin() + 1, sql.end(), [](QChar c) { return c.isDigit(); });
    }
    // A literal a NUMBER column's affinity turns into its number by itself; any other text is
    // converted as Oracle converts it (ORA-01722 for 'x', where SQLite would only not match).
    static bool plainNumberLiteral(const Ex &e)
    {
        if (!e.isStringLit || e.sql.size() < 2)
            return false;
        const QByteArray v = e.sql.mid(1, e.sql.size() - 2).replace(QLatin1String("''"), QLatin1String("'")).toUtf8();
        dec::Decimal d;
        return dec::Parse(v.constData(), size_t(v.size()), d);
    }
    // A table's column converts a plain number literal by its affinity; a subquery's has none.
    static bool stored(const Ex &x) { return x.isColumn && x.table && x.table->base; }
    static void alignNumbers(Ex &l, Ex &r)
    {
        if (l.isNullLit || r.isNullLit)
            return;
        if (l.type == OraType::Number && isText(r.type) && !(plainNumberLiteral(r) && stored(l)))
            r.sql = QStringLiteral("ora_to_number(") + r.sql + QLatin1Char(')');
        else if (r.type == OraType::Number && isText(l.type) && !(plainNumberLiteral(l) && stored(r)))
            l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
        // A bind compared with a number is read as one, every digit of a text bind included.
        else if (l.type == OraType::Number && r.type == OraType::Unknown && isBind(r.sql))
            r.sql = QStringLiteral("ora_to_number(") + r.sql + QLatin1Char(')');
        else if (r.type == OraType::Number && l.type == OraType::Unknown && isBind(l.sql))
            l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
    }

    // An order comparison of numbers that may be long NUMBER blobs, which SQLite would put above
    // every INTEGER and REAL.
    static bool numericPair(const Ex &l, const Ex &r)
    {
        const auto numeric = [](const Ex &x) { return x.type == OraType::Number || x.type == OraType::Unknown || isText(x.type); };
        return (l.type == OraType::Number || r.type == OraType::Number) && numeric(l) && numeric(r) && !l.isNullLit && !r.isNullLit;
    }
    static QString numCompare(const Ex &l, QString op, const Ex &r)
    {
        if (l.narrow && r.narrow)
            return QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql);
        const Ex *col = &l, *val = &r;
        if (!(l.isColumn && r.narrow) && r.isColumn && l.narrow) {
            std::swap(col, val);
            op = op == QLatin1String("<") ? QStringLiteral(">") : op == QLatin1String(">") ? QStringLiteral("<")
                : op == QLatin1String("<=") ? QStringLiteral(">=") : QStringLiteral("<=");
        }
        // A column against a plain number keeps its index: SQLite's own comparison is exact for
        // INTEGER and REAL values, and only the column's blobs (all above) need our function.
        if (col->isColumn && !col->isRowid && val->narrow) {
            if (op.startsWith(QLatin1Char('>')))
                return QStringLiteral("(%1 %2 %3 AND (%1 < X'' OR ora_numcmp(%1, %3) %2 0))").arg(col->sql, op, val->sql);
            return QStringLiteral("(%1 %2 %3 OR (%1 >= X'' AND ora_numcmp(%1, %3) %2 0))").arg(col->sql, op, val->sql);
        }
        return QStringLiteral("(ora_numcmp(%1, %2) %3 0)").arg(l.sql, r.sql, op);
    }

    // x op ANY|SOME|ALL (list or subquery), with Oracle's three-valued result: ANY is true when
    // some comparison is, ALL when none is false; otherwise NULL where a comparison was.
    Ex quantified(Scope *sc, Ex l, const QString &op)
    {
        const bool all = atW("ALL");
        next();
        const Token &open = cur();
        expectS("(");
        Ex e;
        e.type = OraType::Number;
        if (atW("SELECT") || atW("WITH")) {
            QStringList h;
            const QString q = parseQuery(sc, &h, nullptr, false);
            expectS(")");
            if (h.size() > 1)
                fail(913, QStringLiteral("too many values"), open.pos);
            if (!all && op == QLatin1String("=")) {
                e.sql = QStringLiteral("(%1 IN (%2))").arg(l.sql, q);
                return e;
            }
            if (all && op == QLatin1String("<>")) {
                e.sql = QStringLiteral("(%1 NOT IN (%2))").arg(l.sql, q);
                return e;
            }
            // The sub-select's only column gets a name of its own, so that the left side's bare
            // column names still find the tables they came from.
            const QString cmp = QStringLiteral("(%1 %2 \"q$\".\"q$v\")").arg(l.sql, op);
            const QString from = QStringLiteral("SELECT 1 FROM (SELECT %1 AS \"q$v\" FROM (%2)) AS \"q$\" WHERE ")
                                     .arg(QuoteName(h.value(0)), q);
            if (all)
                e.sql = QStringLiteral("(CASE WHEN EXISTS (%1NOT %2) THEN 0 WHEN EXISTS (%1%2 IS NULL) THEN NULL ELSE 1 END)")
                            .arg(from, cmp);
            else
                e.sql = QStringLiteral("(CASE WHEN EXISTS (%1%2) THEN 1 WHEN EXISTS (%1%2 IS NULL) THEN NULL ELSE 0 END)")
                            .arg(from, cmp);
            return e;
        }
        QStringList parts;
        do {
            Ex v = parseAdd(sc);
            Ex left = l;
            alignDates(left, v);
            alignNumbers(left, v);
            parts << QStringLiteral("(%1 %2 %3)").arg(left.sql, op, v.sql);
        } while (acceptS(","));
        expectS(")");
        // AND and OR over the single comparisons are exactly ALL and ANY, NULLs included.
        e.sql = QLatin1Char('(') + parts.join(all ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
        return e;
    }

    // Text converts to the other side's type; other values compare within their group only.
    void comparable(const Ex &l, const Ex &r, int rPos) const
    {
        const Group a = groupOf(l), b = groupOf(r);
        if (a != Group::None && b != Group::None && a != b && a != Group::Character && b != Group::Character)
            inconsistent(l.type, r.type, rPos);
    }

    Ex parsePredicate(Scope *sc)
    {
        if (atW("EXISTS")) {
            const int existsAt = curPos();
            next();
            expectS("(");
            const QString q = parseQuery(sc, nullptr, nullptr, false);
            expectS(")");
            Ex e;
            e.sql = QStringLiteral("EXISTS (") + q + QLatin1Char(')');
            e.condAt = existsAt;
            e.condLead = true;
            return e;
        }
        Ex l = parseAdd(sc);
        Ex e;
        e.hasPlus = l.hasPlus;
        e.plusAlias = l.plusAlias;
        e.condAt = curPos();
        const QString sym = cur().kind == TokenKind::Symbol ? TokenText(text(), cur()).toString() : QString();
        if (isCompare(sym) || atW("IS") || atW("NOT") || atW("LIKE") || atW("LIKEC") || atW("LIKE2") || atW("LIKE4") || atW("IN")
            || atW("BETWEEN"))
            refuseCondition(l);
        if (isCompare(sym)) {
            const Token &opTok = cur();
            next();
            QString op = sym;
            if (op == QLatin1String("!=") || op == QLatin1String("^=") || op == QLatin1String("~="))
                op = QStringLiteral("<>");
            if (atW("ANY") || atW("SOME") || atW("ALL")) {
                Ex q = quantified(sc, l, op);
                q.condAt = opTok.pos;
                return q;
            }
            const int rPos = curPos();
            Ex r = parseAdd(sc);
            refuseCondition(r);
            comparable(l, r, rPos);
            alignDates(l, r);
            if (!l.isRownumRef && !r.isRownumRef) {
                alignChars(l, r);
                alignNumbers(l, r);
            }
            e.hasPlus = l.hasPlus || r.hasPlus;
            e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
            if (l.hasPlus && r.hasPlus && l.plusAlias != r.plusAlias)
                fail(1468, QStringLiteral("a predicate may reference only one outer-joined table"), opTok.pos);
            if (l.isRownumRef != r.isRownumRef) {
                // ROWNUM is given to a row only when it passes, so a comparison lets through the
                // first k rows, k being how many counter values 1, 2, ... pass in a row: a LIMIT.
                const Ex &n = l.isRownumRef ? r : l;
                QString o = op;
                if (r.isRownumRef) {
                    if (o == QLatin1String("<")) o = QStringLiteral(">");
                    else if (o == QLatin1String(">")) o = QStringLiteral("<");
                    else if (o == QLatin1String("<=")) o = QStringLiteral(">=");
                    else if (o == QLatin1String(">=")) o = QStringLiteral("<=");
                }
                e.rownumFilter = QStringLiteral("(ora_rownum() %1 %2)").arg(o, n.sql);
                e.sql = e.rownumFilter;
                e.isRownum = true;
                e.rownumBelow = o == QLatin1String("<") || o == QLatin1String("<=");
                e.rownumLimit = rownumLimit(o, n.sql);
                return e;
            }
            if (op == QLatin1String("=") && (l.isRowid || r.isRowid) && !(l.isRowid && r.isRowid)) {
                const Ex &rid = l.isRowid ? l : r;
                const Ex &val = l.isRowid ? r : l;
                e.sql = QStringLiteral("(%1 = ora_rowid_num(%2, %3))").arg(rid.rowidSql, val.sql, QString::number(rid.rowidObject));
                return e;
            }
            if (comparesIgnoringCase(l, r)) {
                e.sql = QStringLiteral("(%1 %2 (%3) COLLATE ora_ci)").arg(l.sql, op, r.sql);
                return e;
            }
            if (op != QLatin1String("=") && op != QLatin1String("<>") && numericPair(l, r) && !(l.narrow && r.narrow)) {
                e.sql = numCompare(l, op, r);
                return e;
            }
            e.sql = QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql);
            return e;
        }
        if (atW("IS")) {
            next();
            const bool neg = acceptW("NOT");
            if (acceptW("JSON")) {
                // Well-formed, with an object or an array at the top.
                if (!acceptW("STRICT"))
                    acceptW("LAX");
                if (acceptW("WITH") || acceptW("WITHOUT")) {
                    expectW("UNIQUE");
                    expectW("KEYS");
                }
                e.sql = QStringLiteral("(%1(CASE WHEN %2 IS NULL THEN NULL WHEN json_valid(%2) THEN json_type(%2) IN ('object', 'array') ELSE 0 END))")
                            .arg(neg ? QStringLiteral("NOT ") : QString(), l.sql);
                return e;
            }
            expectW("NULL");
            e.sql = QStringLiteral("(%1 IS %2NULL)").arg(l.sql, neg ? QStringLiteral("NOT ") : QString());
            return e;
        }
        bool neg = false;
        if (atW("NOT") && (atW("LIKE", 1) || atW("IN", 1) || atW("BETWEEN", 1))) {
            next();
            neg = true;
        }
        if (atW("LIKE") || atW("LIKEC") || atW("LIKE2") || atW("LIKE4")) {
            next();
            Ex pat = parseAdd(sc);
            QString esc = QStringLiteral("NULL");
            if (acceptW("ESCAPE"))
                esc = parseAdd(sc).sql;
            // LIKE matches text: a date is its text in NLS_DATE_FORMAT, as in ||.
            e.sql = QStringLiteral("(%1ora_like(%2, %3, %4))").arg(neg ? QStringLiteral("NOT ") : QString(), textOf(l), textOf(pat), esc);
            return e;
        }
        if (atW("IN")) {
            next();
            expectS("(");
            QString inner;
            if (atW("SELECT") || atW("WITH")) {
                inner = parseQuery(sc, nullptr, nullptr, false);
            } else {
                QStringList vals;
                std::vector<bool> numeric; // text on the left, a number here: compared as numbers
                Ex left = l;
                do {
                    const int vPos = curPos();
                    Ex v = parseExpr(sc);
                    comparable(l, v, vPos);
                    alignDates(l, v);
                    if (l.type == OraType::Number && v.isStringLit && !(plainNumberLiteral(v) && stored(l)))
                        v.sql = QStringLiteral("ora_to_number(") + v.sql + QLatin1Char(')');
                    numeric.push_back(isText(l.type) && v.type == OraType::Number && !v.isNullLit);
                    Ex lc = l;
                    if (!numeric.back())
                        alignChars(lc, v);
                    if (lc.sql != l.sql)
                        left = lc;
                    vals << v.sql;
                } while (acceptS(","));
                const bool allNumeric = std::all_of(numeric.begin(), numeric.end(), [](bool b) { return b; });
                const bool anyNumeric = std::any_of(numeric.begin(), numeric.end(), [](bool b) { return b; });
                if (anyNumeric && !allNumeric) {
                    // Each value compared on its own terms: x IN (a, b) is x = a OR x = b.
                    expectS(")");
                    if (l.hasPlus)
                        fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
                    QStringList ors;
                    for (int k = 0; k < vals.size(); ++k)
                        ors << (numeric[size_t(k)] ? QStringLiteral("ora_to_number(%1) = %2").arg(l.sql, vals[k])
                                                   : QStringLiteral("%1 = %2").arg(left.sql, vals[k]));
                    e.sql = QStringLiteral("(%1(%2))").arg(neg ? QStringLiteral("NOT ") : QString(), ors.join(QStringLiteral(" OR ")));
                    return e;
                }
                l = allNumeric ? l : left;
                if (allNumeric)
                    l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
                inner = vals.join(QStringLiteral(", "));
            }
            expectS(")");
            if (l.hasPlus)
                fail(1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
            e.sql = QStringLiteral("(%1 %2IN (%3))").arg(l.sql, neg ? QStringLiteral("NOT ") : QString(), inner);
            return e;
        }
        if (atW("BETWEEN")) {
            next();
            const int loPos = curPos();
            Ex lo = parseAdd(sc);
            expectW("AND");
            const int hiPos = curPos();
            Ex hi = parseAdd(sc);
            comparable(l, lo, loPos);
            comparable(l, hi, hiPos);
            alignDates(l, lo);
            alignDates(l, hi);
            // Text between numbers is read as a number.
            if (isText(l.type) && !l.isNullLit && !l.isRownumRef && (lo.type == OraType::Number || hi.type == OraType::Number)) {
                l.sql = QStringLiteral("ora_to_number(") + l.sql + QLatin1Char(')');
                l.type = OraType::Number;
                l.isColumn = false;
                l.narrow = false;
                alignNumbers(l, lo);
                alignNumbers(l, hi);
            }
            e.sql = QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(l.sql, neg ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql);
            if (!l.isRownumRef && numericPair(l, lo) && numericPair(l, hi) && !(l.narrow && lo.narrow && hi.narrow))
                e.sql = QStringLiteral("(%1(%2 AND %3))")
                            .arg(neg ? QStringLiteral("NOT ") : QString(), numCompare(l, QStringLiteral(">="), lo), numCompare(l, QStringLiteral("<="), hi));
            if (l.isRownumRef && !neg) {
                e.isRownum = true;
                const QString lv = QStringLiteral("ora_to_number(") + lo.sql + QLatin1Char(')');
                e.rownumLimit = QStringLiteral("(CASE WHEN %1 <= 1 THEN %2 ELSE 0 END)").arg(lv, rownumLimit(QStringLiteral("<="), hi.sql));
                e.rownumFilter = e.sql;
            }
            return e;
        }
        return l;
    }

    Ex parseAdd(Scope *sc)
    {
        Ex l = parseMul(sc);
        for (;;) {
            if (atS("||")) {
                // A DATE operand becomes text in the session's date format.
                const auto asText = [](const Ex &x) { return textOf(x); };
                refuseCondition(l);
                QStringList parts{asText(l)};
                bool plus = l.hasPlus;
                QString plusAlias = l.plusAlias;
                while (acceptS("||")) {
                    Ex r = parseMul(sc);
                    refuseCondition(r);
                    parts << asText(r);
                    if (r.hasPlus) {
                        plus = true;
                        plusAlias = r.plusAlias;
                    }
                }
                Ex e;
                e.sql = QStringLiteral("ora_concat(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
                e.type = OraType::Varchar2;
                e.hasPlus = plus;
                e.plusAlias = plusAlias;
                l = e;
                continue;
            }
            if (atS("+") || atS("-")) {
                const bool add = atS("+");
                next();
                Ex r = parseMul(sc);
                refuseCondition(l);
                refuseCondition(r);
                Ex e;
                e.hasPlus = l.hasPlus || r.hasPlus;
                e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
                const bool ln = l.type == OraType::Number, rn = r.type == OraType::Number;
                if (IsIntervalType(l.type) || IsIntervalType(r.type)) {
                    e.sql = intervalSum(l, r, add, e.type);
                    e.wideInterval = e.type == OraType::IntervalDS && (l.wideInterval || r.wideInterval);
                    l = e;
                    continue;
                }
                // Two DATEs differ by a NUMBER of days; where a TIMESTAMP takes part, by an
                // INTERVAL DAY(9) TO SECOND(9).
                if (!add && IsDateType(l.type) && IsDateType(r.type) && (l.type != OraType::Date || r.type != OraType::Date)) {
                    e.sql = QStringLiteral("ora_ts_diff(") + l.sql + QStringLiteral(", ") + r.sql + QLatin1Char(')');
                    e.type = OraType::IntervalDS;
                    e.wideInterval = true;
                    l = e;
                    continue;
                }
                if (add && IsDateType(l.type) && IsDateType(r.type))
                    fail(975, QStringLiteral("date + date not allowed"));
                // Whole-number literals add in SQLite; anything else adds as decimals.
                const auto wholeLiteral = [](const QString &x) {
                    return !x.isEmpty() && std::all_of(x.begin(), x.end(), [](QChar c) { return c.isDigit(); }) && x.size() < 18;
                };
                if (ln && rn && wholeLiteral(l.sql) && wholeLiteral(r.sql)) {
                    e.sql = QStringLiteral("(%1 %2 %3)").arg(l.sql, add ? QStringLiteral("+") : QStringLiteral("-"), r.sql);
                    e.type = OraType::Number;
                } else {
                    e.sql = QStringLiteral("%1(%2, %3)").arg(add ? QStringLiteral("ora_add") : QStringLiteral("ora_sub"), l.sql, r.sql);
                    if (IsDateType(l.type) && IsDateType(r.type))
                        e.type = OraType::Number;
                    else if (IsDateType(l.type) || IsDateType(r.type))
                        e.type = OraType::Date;
                    else if ((ln || rn) && !(IsDateType(l.type) || IsDateType(r.type)) && (l.type != OraType::Unknown && r.type != OraType::Unknown))
                        e.type = OraType::Number;
                }
                l = e;
                continue;
            }
            return l;
        }
    }

    // INTERVAL 'text' leading [(precision)] [TO trailing [(precision)]]
    Ex parseIntervalLiteral()
    {
        const int pos = tokens()[size_t(index() - 1)].pos;
        const QString lit = StringValue(text(), cur());
        next();
        int precision = 2; // of the leading field
        const auto unit = [&] {
            const QString u = word();
            static const QStringList units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                              QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
            if (!units.contains(u))
                fail(905, QStringLiteral("missing keyword"));
            next();
            if (acceptS("(")) {
                bool first = true;
                do {
                    if (cur().kind != TokenKind::Number)
                        fail(1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
                    if (first)
                        precision = TokenText(text(), cur()).toInt();
                    first = false;
                    next();
                } while (acceptS(","));
                expectS(")");
            }
            return u;
        };
        const QString leading = unit();
        const int leadingPrecision = precision;
        const QString trailing = acceptW("TO") ? unit() : QString();
        bool ym = false;
        qint64 value = 0;
        if (!ParseIntervalLiteral(lit, leading, trailing, ym, value))
            fail(1867, QStringLiteral("the interval is invalid"), pos);
        // The leading field has at most its precision's digits (2 unless given).
        {
            int k = 0;
            while (k < lit.size() && (lit[k].isSpace() || lit[k] == QLatin1Char('+') || lit[k] == QLatin1Char('-')))
                ++k;
            int digits = 0;
            while (k < lit.size() && lit[k] == QLatin1Char('0') && k + 1 < lit.size() && lit[k + 1].isDigit())
                ++k;
            while (k + digits < lit.size() && lit[k + digits].isDigit())
                ++digits;
            if (digits > leadingPrecision)
                fail(1873, QStringLiteral("the leading precision of the interval is too small"), pos);
        }
        Ex e;
        e.sql = QStringLiteral("(") + QString::number(value) + QLatin1Char(')');
        e.type = ym ? OraType::IntervalYM : OraType::IntervalDS;
        return e;
    }

    // A date or timestamp plus or minus an interval, or two intervals of one kind.
    QString intervalSum(const Ex &l, const Ex &r, bool add, OraType &type)
    {
        const auto stamp = [](OraType t) { return IsDateType(t) && t != OraType::Date ? QStringLiteral("1") : QStringLiteral("0"); };
        const auto fn = [](OraType t) { return t == OraType::IntervalYM ? QStringLiteral("ora_add_ym(") : QStringLiteral("ora_add_ds("); };
        const bool li = IsIntervalType(l.type), ri = IsIntervalType(r.type);
        if (li && ri) {
            if (l.type != r.type)
                fail(932, QStringLiteral("inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH"));
            type = l.type;
            return QStringLiteral("(") + l.sql + (add ? QStringLiteral(" + ") : QStringLiteral(" - ")) + r.sql + QLatin1Char(')');
        }
        if (ri && (IsDateType(l.type) || l.type == OraType::Unknown)) {
            type = l.type == OraType::Unknown ? OraType::Date : l.type;
            return fn(r.type) + l.sql + QStringLiteral(", ") + (add ? r.sql : QStringLiteral("-") + r.sql) + QStringLiteral(", ")
                + stamp(l.type) + QLatin1Char(')');
        }
        if (li && add && (IsDateType(r.type) || r.type == OraType::Unknown)) {
            type = r.type == OraType::Unknown ? OraType::Date : r.type;
            return fn(l.type) + r.sql + QStringLiteral(", ") + l.sql + QStringLiteral(", ") + stamp(r.type) + QLatin1Char(')');
        }
        fail(932, QStringLiteral("inconsistent datatypes: expected DATE got INTERVAL"));
    }

    Ex parseMul(Scope *sc)
    {
        Ex l = parseUnary(sc);
        while (atS("*") || atS("/")) {
            const bool mul = atS("*");
            next();
            const int rPos = curPos();
            Ex r = parseUnary(sc);
            refuseCondition(l);
            refuseCondition(r);
            // A datetime is never multiplied nor divided.
            if (!IsIntervalType(l.type) && !IsIntervalType(r.type) && (IsDateType(l.type) || IsDateType(r.type)))
                inconsistent(OraType::Number, IsDateType(l.type) ? l.type : r.type, IsDateType(r.type) ? rPos : curPos());
            Ex e;
            e.hasPlus = l.hasPlus || r.hasPlus;
            e.plusAlias = l.hasPlus ? l.plusAlias : r.plusAlias;
            e.sql = mul ? QStringLiteral("ora_mul(%1, %2)").arg(l.sql, r.sql) : QStringLiteral("ora_div(%1, %2)").arg(l.sql, r.sql);
            e.type = OraType::Number;
            // An interval times (or by) a number stays an interval of whole units.
            if (IsIntervalType(l.type) != IsIntervalType(r.type) && (mul || IsIntervalType(l.type))) {
                if (IsDateType(l.type) || IsDateType(r.type))
                    fail(932, QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL"));
                e.type = IsIntervalType(l.type) ? l.type : r.type;
                e.sql = QStringLiteral("ora_interval_whole(") + e.sql + QLatin1Char(')');
            } else if (IsIntervalType(l.type) || IsIntervalType(r.type)) {
                fail(932, QStringLiteral("inconsistent datatypes: expected NUMBER got INTERVAL"));
            }
            l = e;
        }
        return l;
    }

    // A literal beyond SQLite's INTEGER and 15-digit REAL becomes the stored form of its exact
    // value (a blob literal), so that it compares equal to the stored column values.
    static void numberLiteral(Ex &e)
    {
        const QByteArray text = e.sql.toLatin1();
        dec::Decimal d;
        if (!dec::Parse(text.constData(), size_t(text.size()), d))
            return;
        dec::Normalize(d);
        const int digits = dec::Digits(d.coef), lead = digits + d.exp;
        if (d.coef == 0 || (d.exp >= 0 && lead <= 18)) {
            e.narrow = true;
            if (d.coef != 0 && !std::all_of(e.sql.begin(), e.sql.end(), [](QChar c) { return c.isDigit(); }))
                e.sql = QString::fromStdString(dec::ToText(dec::Decimal{d.coef * dec::Pow10(d.exp), 0}));
            else if (d.coef == 0)
                e.sql = QStringLiteral("0");
            return;
        }
        if (!dec::InRange(d))
            return; // a double for BINARY_DOUBLE; as a NUMBER it overflows where it is stored
        if (digits <= 15) {
            e.narrow = true;
            return;
        }
        unsigned char buf[dec::kMaxEncoded];
        const int len = dec::Encode(d, buf);
        e.sql = QStringLiteral("X'") + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(buf), len).toHex()) + QLatin1Char('\'');
    }

    Ex parseUnary(Scope *sc)
    {
        if (atS("-")) {
            next();
            Nesting level(*this);
            Ex x = parseUnary(sc);
            refuseCondition(x);
            // A long NUMBER's blob negates in our function; SQLite's own would read it as 0.
            if (!x.narrow && (x.type == OraType::Number || x.type == OraType::Unknown))
                x.sql = QStringLiteral("ora_neg(") + x.sql + QLatin1Char(')');
            else
                x.sql = QStringLiteral("(-") + x.sql + QLatin1Char(')');
            x.isColumn = false;
            return x;
        }
        if (atS("+")) {
            next();
            Nesting level(*this);
            return parseUnary(sc);
        }
        if (atW("PRIOR") || atW("CONNECT_BY_ROOT")) {
            const bool root = atW("CONNECT_BY_ROOT");
            const int pos = cur().pos;
            next();
            Hier *h = m_hier;
            if (!h || h->inStart || (root && h->inConnect) || h->prior)
                fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), pos);
            Nesting level(*this);
            if (root) {
                Ex x = parseUnary(sc);
                const QString n = h->nextCarried();
                h->carry(x.sql, h->ref(n, true));
                x.sql = h->ref(n);
                x.isColumn = false;
                return x;
            }
            h->prior = true;
            const int from = index();
            Ex x = parseUnary(sc);
            const int to = index();
            h->prior = false;
            x.isColumn = false;
            if (h->inConnect) {
                h->hasPrior = true;
                if (h->connectTo < 0)
                    h->priorOperands.emplace_back(from, to);
                return x;
            }
            // Elsewhere PRIOR reads the parent row: its value travels down the walk.
            x.sql = h->ref(h->carry(QStringLiteral("NULL"), x.sql));
            return x;
        }
        Ex x = parsePrimary(sc);
        // datetime AT TIME ZONE zone | AT LOCAL: the same instant in another zone.
        while (atW("AT") && (atW("LOCAL", 1) || (atW("TIME", 1) && atW("ZONE", 2)))) {
            if (!IsDateType(x.type) && x.type != OraType::Unknown)
                fail(932, QStringLiteral("inconsistent datatypes: expected TIMESTAMP WITH TIME ZONE got ") + (x.type == OraType::Number ? QStringLiteral("NUMBER") : QStringLiteral("CHAR")),
                     cur().pos);
            next();
            if (acceptW("LOCAL")) {
                x.sql = QStringLiteral("ora_at_local(") + x.sql + QLatin1Char(')');
            } else {
                next();
                next();
                const Ex z = parsePrimary(sc);
                x.sql = QStringLiteral("ora_at_zone(%1, %2)").arg(x.sql, z.sql);
            }
            x.type = OraType::TimestampTZ;
            x.isColumn = false;
            x.narrow = false;
        }
        return x;
    }

    Ex parseArgsCall(Scope *sc, const QString &fn, const QString &sqlName, OraType type, int minArgs, int maxArgs)
    {
        const Token &nameTok = tokens()[size_t(index() - 1)];
        expectS("(");
        QStringList args;
        std::vector<Ex> ex;
        std::vector<int> argPos;
        if (!atS(")")) {
            do {
                argPos.push_back(curPos());
                ex.push_back(parseExpr(sc));
                refuseCondition(ex.back());
                args << ex.back().sql;
            } while (acceptS(","));
        }
        expectS(")");
        if (args.size() < minArgs || (maxArgs >= 0 && args.size() > maxArgs))
            fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
        // NVL converts its second value to the first one's type; COALESCE and NULLIF take
        // values of one group only (ORA-00932).
        OraType agreed = OraType::Unknown;
        QString callee = sqlName;
        if (fn == QLatin1String("NVL") && ex.size() == 2 && !ex[0].isNullLit) {
            args[1] = convertTo(ex[0].type, ex[1], argPos[1]);
            if (args[1] != ex[1].sql)
                callee = QStringLiteral("ora_nvl");
        } else if ((fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) && !ex[0].isNullLit) {
            // The others convert to the first value's type; from a number, to the highest
            // numeric type among them.
            agreed = ex[0].type;
            if (groupOf(agreed) == Group::Numeric)
                for (const Ex &x : ex)
                    if (x.type == OraType::BinaryDouble || (x.type == OraType::BinaryFloat && agreed != OraType::BinaryDouble))
                        agreed = x.type;
            for (size_t i = 0; i < ex.size(); ++i)
                if (!ex[i].isNullLit && groupOf(agreed) != Group::None
                    && (groupOf(agreed) != Group::Character || groupOf(ex[i]) != Group::Character))
                    args[qsizetype(i)] = convertTo(agreed, ex[i], argPos[i]);
        } else if (fn == QLatin1String("COALESCE") || fn == QLatin1String("NULLIF")) {
            std::vector<const Ex *> vals;
            for (const Ex &x : ex)
                vals.push_back(&x);
            agreed = sameGroup(vals, argPos);
        }
        // A date given to a character function is its text in NLS_DATE_FORMAT, as in ||.
        static const QSet<QString> charFunctions = {
            QStringLiteral("ora_substr"), QStringLiteral("ora_substrb"), QStringLiteral("ora_instr"), QStringLiteral("ora_instrb"), QStringLiteral("ora_length"), QStringLiteral("ora_lengthb"),
            QStringLiteral("ora_upper"), QStringLiteral("ora_lower"), QStringLiteral("ora_initcap"), QStringLiteral("ora_ltrim"),
            QStringLiteral("ora_rtrim"), QStringLiteral("ora_lpad"), QStringLiteral("ora_rpad"), QStringLiteral("ora_replace"),
            QStringLiteral("ora_translate"), QStringLiteral("ora_concat"), QStringLiteral("ora_regexp_like"),
            QStringLiteral("ora_regexp_replace"), QStringLiteral("ora_regexp_substr"), QStringLiteral("ora_regexp_instr"),
            QStringLiteral("ora_regexp_count")};
        if (charFunctions.contains(sqlName))
            for (size_t i = 0; i < ex.size(); ++i)
                args[qsizetype(i)] = textOf(ex[i]);
        // A DATE has no fractional seconds and no time zone for its format to show.
        if (sqlName == QLatin1String("ora_to_char") && ex.size() >= 2 && ex[0].type == OraType::Date && ex[1].isStringLit
            && ex[1].sql.size() >= 2 && ex[1].sql.startsWith(QLatin1Char('\''))) {
            const QString f = ex[1].sql.mid(1, ex[1].sql.size() - 2).toUpper();
            bool quoted = false;
            for (qsizetype i = 0; i < f.size(); ++i) {
                if (f[i] == QLatin1Char('"'))
                    quoted = !quoted;
                else if (!quoted && (f.mid(i, 2) == QLatin1String("FF") || f.mid(i, 2) == QLatin1String("TZ")))
                    fail(1821, QStringLiteral("date format not recognized"), argPos[1]);
            }
        }
        // TO_CHAR of an interval is its canonical text, whatever the format.
        if (sqlName == QLatin1String("ora_to_char") && !ex.empty() && IsIntervalType(ex[0].type))
            args = QStringList{textOf(ex[0])};
        // The transcendental functions of NUMBERs are decimal; a BINARY_DOUBLE or BINARY_FLOAT
        // argument keeps them IEEE.
        static const QSet<QString> decimalMath = {
            QStringLiteral("ora_exp"), QStringLiteral("ora_ln"), QStringLiteral("ora_log"), QStringLiteral("ora_power"),
            QStringLiteral("ora_sin"), QStringLiteral("ora_cos"), QStringLiteral("ora_tan"), QStringLiteral("ora_asin"),
            QStringLiteral("ora_acos"), QStringLiteral("ora_atan"), QStringLiteral("ora_atan2"), QStringLiteral("ora_sinh"),
            QStringLiteral("ora_cosh"), QStringLiteral("ora_tanh")};
        if (decimalMath.contains(sqlName)
            && std::none_of(ex.begin(), ex.end(), [](const Ex &a) { return a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat; }))
            callee = QStringLiteral("ora_d") + sqlName.mid(4);
        Ex e;
        e.sql = callee + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (sqlName == QLatin1String("nullif") && ex.size() == 2 && padded(ex[0]) && padded(ex[1])) {
            Ex l = ex[0], r = ex[1];
            alignChars(l, r); // blank-padded, as =
            e.sql = QStringLiteral("(CASE WHEN ") + l.sql + QStringLiteral(" = ") + r.sql + QStringLiteral(" THEN NULL ELSE ") + args[0]
                + QStringLiteral(" END)");
        }
        e.type = type;
        for (const Ex &a : ex)
            if (a.hasPlus) {
                e.hasPlus = true;
                e.plusAlias = a.plusAlias;
            }
        // Type follows an argument for these.
        if (type == OraType::Unknown && !ex.empty()) {
            if (fn == QLatin1String("COALESCE"))
                e.type = agreed;
            else if (fn == QLatin1String("NVL") && ex.size() == 2 && ex[0].isNullLit)
                e.type = ex[1].type;
            else if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST"))
                e.type = agreed == OraType::Char || agreed == OraType::NChar ? OraType::Varchar2 : agreed;
            else if (fn == QLatin1String("NVL") || fn == QLatin1String("NULLIF"))
                e.type = ex[0].type;
            else if (fn == QLatin1String("NVL2") && ex.size() > 1)
                e.type = ex[1].type;
            else if ((fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")))
                e.type = IsDateType(ex[0].type) ? OraType::Date : OraType::Number;
            // A BINARY_FLOAT or BINARY_DOUBLE rounds half to even, and stays of its type.
            if (fn == QLatin1String("ROUND") && (ex[0].type == OraType::BinaryDouble || ex[0].type == OraType::BinaryFloat)
                && e.sql.startsWith(QLatin1String("ora_round("))) {
                e.sql.replace(0, int(strlen("ora_round(")), QStringLiteral("ora_round_even("));
                e.type = ex[0].type;
            }
        }
        return e;
    }

    Ex parseAggregate(Scope *sc, const QString &called)
    {
        // APPROX_COUNT_DISTINCT(x) counts exactly, as COUNT(DISTINCT x).
        const bool approx = called == QLatin1String("APPROX_COUNT_DISTINCT");
        const QString fn = approx ? QStringLiteral("COUNT") : called;
        const auto wrapArg = std::exchange(m_aggArgWrap, nullptr);
        expectS("(");
        Ex e;
        e.aggregate = true;
        QString distinct;
        if (approx || acceptW("DISTINCT") || acceptW("UNIQUE"))
            distinct = QStringLiteral("DISTINCT ");
        else
            acceptW("ALL");
        QString arg;
        OraType argType = OraType::Unknown;
        bool argNarrow = false;
        QStringList inner; // aggregates in the argument
        if (fn == QLatin1String("COUNT") && !approx && atS("*")) {
            next();
            arg = QStringLiteral("*");
        } else {
            // A window function may not stand inside an aggregate: ROWNUM there is the counter.
            const bool savedWhere = m_inWhere;
            m_inWhere = true;
            ++m_aggDepth;
            QStringList *const outerInner = m_innerAggs;
            m_innerAggs = &inner;
            const int argPos = curPos();
            Ex a = parseExpr(sc);
            refuseCondition(a);
            // CORR, COVAR_ and REGR_ take a pair (y, x).
            const bool pair = IsPairAggregate(fn);
            Ex b;
            int bPos = 0;
            if (pair) {
                if (!atS(","))
                    fail(909, QStringLiteral("invalid number of arguments"));
                next();
                bPos = curPos();
                b = parseExpr(sc);
                refuseCondition(b);
            }
            m_innerAggs = outerInner;
            --m_aggDepth;
            m_inWhere = savedWhere;
            arg = a.sql;
            argType = a.type;
            argNarrow = a.narrow;
            if (pair) {
                if (!distinct.isEmpty())
                    fail(30482, QStringLiteral("DISTINCT option not allowed for this function"), argPos);
                if (IsDateType(a.type) || IsIntervalType(a.type))
                    inconsistent(OraType::Number, a.type, argPos);
                if (IsDateType(b.type) || IsIntervalType(b.type))
                    inconsistent(OraType::Number, b.type, bPos);
                arg += QStringLiteral(", ") + b.sql;
            }
            static const QSet<QString> oneArg = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                                 QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("STDDEV"),
                                                 QStringLiteral("VARIANCE"), QStringLiteral("MEDIAN")};
            if (atS(",") && oneArg.contains(fn))
                fail(909, QStringLiteral("invalid number of arguments"));
            // Sums and spreads are of numbers (and intervals), not of dates.
            if (IsDateType(a.type)
                && (fn == QLatin1String("SUM") || fn == QLatin1String("AVG") || fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE")))
                inconsistent(OraType::Number, a.type, argPos);
        }
        if (wrapArg)
            arg = wrapArg(arg == QLatin1String("*") ? QStringLiteral("1") : arg);
        QString sep = QStringLiteral("NULL");
        bool truncate = false, withCount = true;
        QString indicator = QStringLiteral("'...'");
        // The separator and the sort keys are read per row too: inside the aggregate.
        ++m_aggDepth;
        struct AggDepth
        {
            int &d;
            ~AggDepth() { --d; }
        } aggDepth{m_aggDepth};
        if (fn == QLatin1String("LISTAGG")) {
            if (acceptS(","))
                sep = parseExpr(sc).sql;
            if (acceptW("ON")) {
                expectW("OVERFLOW");
                if (acceptW("TRUNCATE")) {
                    truncate = true;
                    if (cur().kind == TokenKind::String) {
                        indicator = QuoteLiteral(StringValue(text(), cur()));
                        next();
                    }
                    if (acceptW("WITHOUT")) {
                        expectW("COUNT");
                        withCount = false;
                    } else if (acceptW("WITH")) {
                        expectW("COUNT");
                    }
                } else {
                    expectW("ERROR");
                }
            }
        }
        expectS(")");
        if (fn == QLatin1String("LISTAGG")) {
            // Our own aggregate (SQLite 3.40 has no ORDER BY inside an aggregate call): the
            // flags say DISTINCT, the overflow mode, WITH COUNT, then per sort key its direction
            // and where NULLs go.
            QString flags = QString(distinct.isEmpty() ? QLatin1Char('-') : QLatin1Char('D')) + (truncate ? QLatin1Char('T') : QLatin1Char('E'))
                + (withCount ? QLatin1Char('C') : QLatin1Char('N'));
            QStringList keys;
            if (acceptW("WITHIN")) {
                expectW("GROUP");
                expectS("(");
                if (!atW("ORDER"))
                    expectW("ORDER");
                for (const OrderItem &o : parseOrderItems(sc, {})) {
                    keys << o.e.sql;
                    flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
                    flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
                }
                expectS(")");
            }
            --m_aggDepth; // OVER's expressions are not inside the aggregate
            struct Back
            {
                int &d;
                ~Back() { ++d; }
            } back{m_aggDepth};
            e.sql = QStringLiteral("ora_listagg(%1, %2, %3, %4%5)")
                        .arg(arg, sep, QuoteLiteral(flags), indicator, keys.isEmpty() ? QString() : QStringLiteral(", ") + keys.join(QStringLiteral(", ")));
            e.type = OraType::Varchar2;
            if (atW("OVER"))
                e.sql += parseOver(sc);
            else
                ++m_aggCalls;
            return e;
        }
        if (atW("KEEP")) {
            // agg(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY keys): the aggregate over the rows
            // that sort first (or last) by the keys. Flags: F or L, then per key its direction
            // and where NULLs go, as LISTAGG's.
            static const QSet<QString> keepable = {QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("SUM"),
                                                   QStringLiteral("AVG"), QStringLiteral("COUNT")};
            if (!keepable.contains(fn) || !distinct.isEmpty())
                fail(3001, QStringLiteral("unimplemented feature"));
            next();
            expectS("(");
            expectW("DENSE_RANK");
            const bool last = acceptW("LAST");
            if (!last)
                expectW("FIRST");
            if (!atW("ORDER"))
                expectW("ORDER");
            QString flags = last ? QStringLiteral("L") : QStringLiteral("F");
            QStringList keys;
            for (const OrderItem &o : parseOrderItems(sc, {})) {
                keys << o.e.sql;
                flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
                flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
            }
            expectS(")");
            if (atW("OVER"))
                fail(3001, QStringLiteral("unimplemented feature"));
            const bool star = fn == QLatin1String("COUNT") && arg == QLatin1String("*");
            e.sql = QStringLiteral("ora_keep(%1, %2, %3, %4)")
                        .arg(QuoteLiteral(star ? QStringLiteral("COUNT*") : fn), QuoteLiteral(flags), star ? QStringLiteral("1") : arg,
                             keys.join(QStringLiteral(", ")));
            e.type = (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) ? argType : OraType::Number;
            ++m_aggCalls;
            return e;
        }
        QString name = fn;
        // The spread of the values, in decimals; MEDIAN the middle value.
        static const QSet<QString> spread = {QStringLiteral("STDDEV"), QStringLiteral("STDDEV_SAMP"), QStringLiteral("STDDEV_POP"),
                                             QStringLiteral("VARIANCE"), QStringLiteral("VAR_SAMP"), QStringLiteral("VAR_POP"),
                                             QStringLiteral("MEDIAN")};
        if (spread.contains(fn) || IsPairAggregate(fn))
            name = QStringLiteral("ORA_") + fn;
        // SUM and AVG add decimals exactly.
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG"))
            name = QStringLiteral("ORA_") + fn;
        // MIN and MAX in numeric order across the stored forms of NUMBER.
        if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && argType == OraType::Number && !argNarrow && !atW("OVER"))
            name = QStringLiteral("ORA_NUM") + fn;
        // and of zoned timestamps by their instant
        if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && argType == OraType::TimestampTZ && !atW("OVER"))
            name = QStringLiteral("ORA_TZ") + fn;
        if (!distinct.isEmpty() && atW("OVER")) {
            // SQLite has no DISTINCT in a window: COUNT, SUM and AVG count each value once
            // themselves; for MIN and MAX it changes nothing.
            if (fn == QLatin1String("COUNT") || fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
                --m_aggDepth;
                struct Back
                {
                    int &d;
                    ~Back() { ++d; }
                } back{m_aggDepth};
                const int overAt = index();
                e.sql = QStringLiteral("ora_distinct_") + fn.toLower() + QLatin1Char('(') + arg + QLatin1Char(')') + parseOver(sc);
                refuseOrderInWindow(overAt);
                e.type = OraType::Number;
                return e;
            }
            if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX"))
                distinct.clear();
            else
                fail(3001, QStringLiteral("unimplemented feature"), curPos());
        }
        QString argSql = arg;
        if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && atW("OVER")) {
            // SQLite's own window MIN and MAX compare stored forms: a NUMBER compares by its sort
            // key (the decimal it encodes), a zoned timestamp by its instant.
            if (argType == OraType::Number && !argNarrow)
                argSql = QStringLiteral("ora_numkey(") + arg + QLatin1Char(')');
            else if (argType == OraType::TimestampTZ && distinct.isEmpty())
                argSql = arg + kZonedCollation;
        }
        e.sql = name.toLower() + QLatin1Char('(') + distinct + argSql
            + (!distinct.isEmpty() && argType == OraType::TimestampTZ ? kZonedCollation : QString()) + QLatin1Char(')');
        e.type = (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) ? argType : OraType::Number;
        if (atW("OVER")) {
            const int overAt = index();
            e.sql += parseOver(sc);
            if (fn == QLatin1String("MEDIAN"))
                refuseOrderInWindow(overAt);
        } else {
            ++m_aggCalls;
            // MAX(COUNT(*)): the outer aggregate reads the inner ones' values per group.
            if (!inner.isEmpty() && m_innerAggs)
                fail(935, QStringLiteral("group function is nested too deeply"), curPos());
            for (const QString &in : std::as_const(inner)) {
                const QString alias = QStringLiteral("__n") + QString::number(m_nestedAggs.size() + 1);
                m_nestedAggs << in + QStringLiteral(" AS ") + QuoteName(alias);
                e.sql.replace(in, QuoteName(alias));
            }
            if (m_innerAggs)
                m_innerAggs->push_back(e.sql);
        }
        return e;
    }

    // MEDIAN and RATIO_TO_REPORT take a partition only (ORA-30487 for ORDER BY in their window).
    void refuseOrderInWindow(int overAt)
    {
        for (int i = overAt; i < index(); ++i) {
            const Token &t = tokens()[size_t(i)];
            if (t.kind == TokenKind::Identifier && IdentifierValue(text(), t) == QLatin1String("ORDER"))
                fail(30487, QStringLiteral("ORDER BY not allowed here"), t.pos);
        }
    }

    // A RANGE or ROWS offset. SQLite takes no function call there: one without columns or
    // binds is worked out here, to a number; from a datetime key it is in microseconds.
    QString frameOffset(const Ex &n, bool dated)
    {
        const bool ds = n.type == OraType::IntervalDS;
        if (!dated && !n.sql.contains(QLatin1Char('(')))
            return n.sql;
        sqlite3_stmt *st = nullptr;
        const QByteArray u = (QStringLiteral("SELECT ora_to_char(") + n.sql + QStringLiteral(")")).toUtf8();
        std::optional<double> v;
        if (!IsIntervalType(n.type) && sqlite3_prepare_v2(S.db(), u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st
            && sqlite3_bind_parameter_count(st) == 0 && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            bool ok = false;
            const double d = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toDouble(&ok);
            if (ok)
                v = d;
        }
        sqlite3_finalize(st);
        if (!dated)
            return v ? QString::number(*v, 'g', 17) : n.sql;
        if (ds) // nanoseconds
            return QStringLiteral("((") + n.sql + QStringLiteral(") / 1000)");
        return v ? QString::number(std::llround(*v * 86400e6)) : QStringLiteral("((") + n.sql + QStringLiteral(") * 86400000000)");
    }

    // ordered: a ranking or offset function, whose window must sort (ORA-30485).
    QString parseOver(Scope *sc, bool ordered = false)
    {
        expectW("OVER");
        expectS("(");
        QString out = QStringLiteral(" OVER (");
        if (acceptW("PARTITION")) {
            expectW("BY");
            QStringList p;
            do {
                p << parseExpr(sc).sql;
            } while (acceptS(","));
            out += QStringLiteral("PARTITION BY ") + p.join(QStringLiteral(", "));
        }
        std::vector<OrderItem> order;
        if (atW("ORDER"))
            order = parseOrderItems(sc, {});
        if (ordered && order.empty())
            fail(30485, QStringLiteral("missing ORDER BY expression in the window specification"), curPos());
        QString frame;
        if (atW("ROWS") || atW("RANGE")) {
            // The window frame: SQLite writes it as Oracle does, but for a RANGE offset from a
            // datetime, which SQLite measures on a number.
            const bool range = atW("RANGE");
            const int framePos = curPos();
            frame += QLatin1Char(' ') + word();
            next();
            std::vector<std::pair<Ex, int>> offsets;
            const auto bound = [&] {
                if (acceptW("UNBOUNDED")) {
                    const QString side = word();
                    if (!acceptW("PRECEDING"))
                        expectW("FOLLOWING");
                    return QStringLiteral(" UNBOUNDED ") + side;
                }
                if (acceptW("CURRENT")) {
                    expectW("ROW");
                    return QStringLiteral(" CURRENT ROW");
                }
                const int at = curPos();
                offsets.emplace_back(parseAdd(sc), at);
                const QString side = word();
                if (!acceptW("PRECEDING"))
                    expectW("FOLLOWING");
                return QStringLiteral(" \x01") + QString::number(offsets.size() - 1) + QLatin1Char(' ') + side;
            };
            if (acceptW("BETWEEN")) {
                frame += QStringLiteral(" BETWEEN") + bound();
                expectW("AND");
                frame += QStringLiteral(" AND") + bound();
            } else {
                frame += bound();
            }
            const bool dated = range && !offsets.empty() && order.size() == 1 && IsDateType(order[0].e.type);
            if (range && !offsets.empty() && order.empty())
                fail(30485, QStringLiteral("missing ORDER BY expression in the window specification"), framePos);
            if (range && !offsets.empty() && order.size() > 1)
                fail(30486, QStringLiteral("invalid window aggregation group in the window specification"), framePos);
            if (dated)
                order[0].e.sql = QStringLiteral("ora_range_key(") + order[0].plainSql + QLatin1Char(')');
            for (size_t k = 0; k < offsets.size(); ++k) {
                const Ex &n = offsets[k].first;
                if (dated && n.type == OraType::IntervalYM) // months have no one length
                    fail(3001, QStringLiteral("unimplemented feature"), offsets[k].second);
                frame.replace(QStringLiteral("\x01") + QString::number(k) + QLatin1Char(' '), frameOffset(n, dated) + QLatin1Char(' '));
            }
        }
        if (!order.empty())
            out += orderByText(order);
        expectS(")");
        return out + frame + QLatin1Char(')');
    }

    Ex parseCase(Scope *sc)
    {
        QString out = QStringLiteral("(CASE");
        Ex e;
        Ex selector;
        const bool simple = !atW("WHEN");
        const int selectorPos = curPos();
        if (simple) {
            selector = parseExpr(sc);
            refuseCondition(selector, 905, QStringLiteral("missing keyword"));
        }
        // The results must be of one group (ORA-00932), and so must a simple CASE's selector and
        // the values it is compared with.
        std::vector<Ex> results;
        std::vector<int> resultPos;
        std::vector<std::pair<Ex, QString>> whens;
        while (acceptW("WHEN")) {
            const int whenPos = curPos();
            Ex w = simple ? parseExpr(sc) : parseCondition(sc);
            if (simple) {
                refuseCondition(w, 905, QStringLiteral("missing keyword"));
                sameGroup({&selector, &w}, {selectorPos, whenPos});
            }
            expectW("THEN");
            resultPos.push_back(curPos());
            results.push_back(parseExpr(sc));
            refuseCondition(results.back(), 905, QStringLiteral("missing keyword"));
            whens.emplace_back(std::move(w), results.back().sql);
        }
        // A CHAR selector matches CHAR values and literals blank-padded, as = does (DECODE
        // compares nonpadded).
        const bool pad = simple && padded(selector)
            && std::all_of(whens.begin(), whens.end(), [](const auto &w) { return padded(w.first) && !w.first.isNullLit; });
        if (simple)
            out += QLatin1Char(' ') + (pad ? QStringLiteral("rtrim(") + selector.sql + QStringLiteral(", ' ')") : selector.sql);
        for (const auto &[w, r] : whens)
            out += QStringLiteral(" WHEN ") + (pad ? QStringLiteral("rtrim(") + w.sql + QStringLiteral(", ' ')") : w.sql)
                + QStringLiteral(" THEN ") + r;
        if (acceptW("ELSE")) {
            resultPos.push_back(curPos());
            results.push_back(parseExpr(sc));
            refuseCondition(results.back(), 905, QStringLiteral("missing keyword"));
            out += QStringLiteral(" ELSE ") + results.back().sql;
        }
        expectW("END");
        std::vector<const Ex *> typed;
        for (const Ex &r : results)
            typed.push_back(&r);
        e.type = sameGroup(typed, resultPos);
        e.sql = out + QStringLiteral(" END)");
        return e;
    }

    Ex parseDecode(Scope *sc)
    {
        expectS("(");
        std::vector<Ex> a;
        std::vector<int> pos;
        do {
            pos.push_back(curPos());
            a.push_back(parseExpr(sc));
            refuseCondition(a.back());
        } while (acceptS(","));
        expectS(")");
        if (a.size() < 3)
            fail(938, QStringLiteral("not enough arguments for function"));
        // The expression and the search values compare as the first search value's type; the
        // results convert to the first result's type, VARCHAR2 where that is NULL.
        const OraType searchType = a[1].isNullLit ? OraType::Unknown : a[1].type;
        const OraType resultType = a[2].isNullLit ? OraType::Varchar2 : a[2].type;
        const QString subject = convertTo(searchType, a[0], pos[0]);
        // DECODE matches NULL with NULL, hence IS.
        QString out = QStringLiteral("(CASE");
        Ex e;
        size_t i = 1;
        for (; i + 1 < a.size(); i += 2)
            out += QStringLiteral(" WHEN ") + subject + QStringLiteral(" IS ") + convertTo(searchType, a[i], pos[i])
                + QStringLiteral(" THEN ") + convertTo(resultType, a[i + 1], pos[i + 1]);
        if (i < a.size())
            out += QStringLiteral(" ELSE ") + convertTo(resultType, a[i], pos[i]);
        e.sql = out + QStringLiteral(" END)");
        e.type = resultType;
        for (const Ex &x : a)
            if (x.hasPlus) {
                e.hasPlus = true;
                e.plusAlias = x.plusAlias;
            }
        return e;
    }

    Ex columnRef(Scope *sc, const QString &qualifier, const QString &col, int pos)
    {
        Ex e;
        e.isColumn = true;
        e.colName = col;
        const ScopeTable *t = nullptr;
        if (!qualifier.isEmpty()) {
            const Scope *in = nullptr;
            for (Scope *s = sc; s && !t; s = s->parent)
                for (const ScopeTable &x : s->tables)
                    if (x.alias == qualifier) {
                        t = &x;
                        in = s;
                        break;
                    }
            if (!t)
                fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(qualifier, col), pos);
            // A column a join made one belongs to no table of it.
            if (in->usingCols.contains({t->alias, col}))
                fail(25154, QStringLiteral("column part of USING clause cannot have qualifier"), pos);
            if (in->naturalCols.contains({t->alias, col}))
                fail(25155, QStringLiteral("column used in NATURAL join cannot have qualifier"), pos);
            const int i = t->cols.indexOf(col);
            if (i < 0 && !t->cols.isEmpty())
                fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(qualifier, col), pos);
            if (t->dupCols.contains(col))
                fail(918, QStringLiteral("column ambiguously defined"), pos);
            if (i >= 0 && size_t(i) < t->types.size())
                e.type = t->types[size_t(i)];
            e.narrow = i >= 0 && size_t(i) < t->narrow.size() && t->narrow[size_t(i)];
            e.sql = m_bareColumns ? QuoteName(col) : QuoteName(qualifier) + QLatin1Char('.') + QuoteName(col);
            if (const Hier *h = hierOf(t))
                e.sql = h->ref(col, h->prior);
        } else {
            t = findColumn(sc, col, e.type);
            if (t && t->dupCols.contains(col))
                fail(918, QStringLiteral("column ambiguously defined"), pos);
            if (!t && m_orderHeadings.contains(col)) {
                e.sql = QuoteName(col);
                return e;
            }
            if (!t) {
                bool opaque = false; // a scope whose columns we do not know
                for (Scope *s = sc; s; s = s->parent)
                    for (const ScopeTable &x : s->tables)
                        if (x.cols.isEmpty())
                            opaque = true;
                if (!opaque)
                    fail(904, QStringLiteral("\"%1\": invalid identifier").arg(col), pos);
            }
            e.sql = QuoteName(col);
            if (const Hier *h = hierOf(t))
                e.sql = h->ref(col, h->prior);
            const int i = t ? t->cols.indexOf(col) : -1;
            e.narrow = i >= 0 && size_t(i) < t->narrow.size() && t->narrow[size_t(i)];
        }
        e.table = t;
        if (m_cursorOuter && t)
            for (Scope *s = m_cursorOuter; s; s = s->parent)
                for (const ScopeTable &x : s->tables)
                    if (&x == t) {
                        m_cursorRefs << e.sql;
                        e.sql = QStringLiteral("@o") + QString::number(m_cursorRefs.size());
                        return e;
                    }
        if (m_bareCols && m_aggDepth == 0 && t && m_blockScope) {
            for (const ScopeTable &x : m_blockScope->tables)
                if (&x == t) {
                    m_bareCols->push_back(BareColumn{t->alias + QLatin1Char('.') + col, pos});
                    break;
                }
        }
        if (atS("(") && atS("+", 1) && atS(")", 2)) {
            next();
            next();
            next();
            e.hasPlus = true;
            e.plusAlias = t ? t->alias : qualifier;
        }
        return e;
    }

    Ex rowidRef(Scope *sc, const QString &qualifier, int pos)
    {
        const ScopeTable *t = nullptr;
        if (!qualifier.isEmpty()) {
            t = findAlias(sc, qualifier, true);
        } else {
            for (const ScopeTable &x : sc->tables)
                if (x.base) {
                    if (t)
                        fail(918, QStringLiteral("column ambiguously defined"), pos);
                    t = &x;
                }
        }
        if (!t || !t->base)
            fail(1445, QStringLiteral("cannot select ROWID from, or sample, a join view without a key-preserved table"), pos);
        Ex e;
        e.isRowid = true;
        e.rowidSql = QuoteName(t->alias) + QStringLiteral(".rowid");
        if (const Hier *h = hierOf(t))
            e.rowidSql = h->ref(QStringLiteral("__rid"), h->prior);
        e.rowidObject = t->obj.objectId;
        e.sql = QStringLiteral("ora_rowid(%1, %2)").arg(QString::number(t->obj.objectId), e.rowidSql);
        e.type = OraType::RowId;
        e.isColumn = true;
        e.colName = QStringLiteral("ROWID");
        return e;
    }

    // ORA_ROWSCN: the SCN of the commit that last changed the row (the pending one for the
    // session's own uncommitted changes).
    Ex rowscnRef(Scope *sc, const QString &qualifier, int pos)
    {
        const ScopeTable *t = nullptr;
        if (!qualifier.isEmpty()) {
            t = findAlias(sc, qualifier, true);
        } else {
            for (const ScopeTable &x : sc->tables)
                if (x.base) {
                    if (t)
                        fail(918, QStringLiteral("column ambiguously defined"), pos);
                    t = &x;
                }
        }
        if (!t || !t->base)
            fail(904, QStringLiteral("\"ORA_ROWSCN\": invalid identifier"), pos);
        Ex e;
        // The cast gives the value a numeric affinity, so that it compares with a bound text as a number.
        const Hier *h = hierOf(t);
        e.sql = QStringLiteral("CAST(ora_rowscn(%1, %2) AS INTEGER)")
                    .arg(QuoteLiteral(t->obj.owner + QLatin1Char('.') + t->obj.name),
                         h ? h->ref(QStringLiteral("__rid"), h->prior) : QuoteName(t->alias) + QStringLiteral(".rowid"));
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = QStringLiteral("ORA_ROWSCN");
        return e;
    }

    // Whether the statement reads NAME.NEXTVAL after the cursor.
    bool nextvalAhead(const QString &name) const
    {
        const std::vector<Token> &tk = tokens();
        for (size_t i = size_t(index()); i + 2 < tk.size(); ++i)
            if (tk[i + 1].kind == TokenKind::Symbol && TokenText(text(), tk[i + 1]) == u"." && tk[i + 2].kind == TokenKind::Identifier
                && TokenText(text(), tk[i + 2]).compare(u"NEXTVAL", Qt::CaseInsensitive) == 0
                && (tk[i].kind == TokenKind::Identifier || tk[i].kind == TokenKind::QuotedIdentifier) && IdentifierValue(text(), tk[i]) == name)
                return true;
        return false;
    }

    Ex sequenceRef(const QString &owner, const QString &name, bool nextval, int pos)
    {
        ResolvedObject o;
        if (!S.resolve(owner, name, o) || o.type != QLatin1String("SEQUENCE"))
            fail(2289, QStringLiteral("sequence does not exist"), pos);
        if (!m_seqOk)
            fail(2287, QStringLiteral("sequence number not allowed here"), pos);
        if (m_seqAt < 0)
            m_seqAt = pos;
        Ex e;
        // NEXTVAL advances once per row: its later uses in the statement read the same value
        // (SQLite evaluates a row's expressions from left to right), and so does a CURRVAL
        // before a NEXTVAL of the sequence.
        const QString key = o.owner + QLatin1Char('.') + o.name;
        const bool advance = (nextval || nextvalAhead(name)) && !m_nextvalSeen.contains(key);
        if (nextval || advance)
            m_nextvalSeen.insert(key);
        e.sql = QStringLiteral("%1(%2, %3)").arg(advance ? QStringLiteral("ora_nextval") : QStringLiteral("ora_currval"),
                                               QuoteLiteral(o.owner), QuoteLiteral(o.name));
        e.type = OraType::Number;
        e.isColumn = true;
        e.colName = nextval ? QStringLiteral("NEXTVAL") : QStringLiteral("CURRVAL");
        return e;
    }

    Ex parsePrimary(Scope *sc)
    {
        if (atEnd())
            fail(936, QStringLiteral("missing expression"), text().size());
        const Token t = cur();
        Ex e;
        switch (t.kind) {
        case TokenKind::Number: {
            next();
            QString n = TokenText(text(), t).toString();
            const bool binaryFloat = n.endsWith(QLatin1Char('f'), Qt::CaseInsensitive);
            const bool binaryDouble = n.endsWith(QLatin1Char('d'), Qt::CaseInsensitive);
            if (binaryFloat || binaryDouble)
                n.chop(1);
            if (n.startsWith(QLatin1Char('.')))
                n.prepend(QLatin1Char('0'));
            if (n.endsWith(QLatin1Char('.')))
                n.chop(1);
            if (binaryFloat || binaryDouble) {
                // 1.5D and 2F are BINARY_DOUBLE and BINARY_FLOAT literals, as TO_BINARY_DOUBLE makes them.
                e.sql = QStringLiteral("ora_cv(%1, 6, 0, 0, 0, '')").arg(n);
                e.type = binaryFloat ? OraType::BinaryFloat : OraType::BinaryDouble;
                return e;
            }
            e.sql = n;
            e.type = OraType::Number;
            numberLiteral(e);
            return e;
        }
        case TokenKind::String: {
            next();
            const QString v = StringValue(text(), t);
            if (v.isEmpty()) {
                e.sql = QStringLiteral("NULL"); // '' is NULL in Oracle
                e.isNullLit = true;
                e.decl = QStringLiteral("NULL");
            } else {
                e.sql = QuoteLiteral(v);
                e.isStringLit = true;
                const qsizetype n = t.national ? v.toUcs4().size() : v.toUtf8().size();
                if (n <= (t.national ? 1000 : 2000))
                    e.decl = (t.national ? QStringLiteral("NCHAR(%1)") : QStringLiteral("CHAR(%1)")).arg(n);
            }
            e.type = OraType::Varchar2;
            return e;
        }
        case TokenKind::Bind:
            next();
            e.sql = bindRef(t);
            return e;
        case TokenKind::Symbol:
            if (atS("(")) {
                next();
                if (atW("SELECT") || atW("WITH")) {
                    std::vector<OraType> ty;
                    QStringList h;
                    const QString q = parseQuery(sc, &h, &ty, false);
                    expectS(")");
                    // A scalar subquery yields one row at most (ORA-01427), read in one pass.
                    e.sql = h.size() == 1 ? QStringLiteral("(SELECT ora_single_row(%1) FROM (%2))").arg(QuoteName(h[0]), q)
                                          : QLatin1Char('(') + q + QLatin1Char(')');
                    e.type = ty.empty() ? OraType::Unknown : ty[0];
                    return e;
                }
                Ex x = parseExpr(sc);
                if (atS(",")) {
                    QStringList parts{x.sql};
                    while (acceptS(","))
                        parts << parseExpr(sc).sql;
                    expectS(")");
                    e.sql = QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
                    return e;
                }
                expectS(")");
                x.isColumn = false;
                x.sql = QLatin1Char('(') + x.sql + QLatin1Char(')');
                x.condParen = x.condAt >= 0;
                return x;
            }
            if (atS("*"))
                fail(936, QStringLiteral("missing expression"), t.pos);
            fail(936, QStringLiteral("missing expression"), t.pos);
        case TokenKind::QuotedIdentifier:
        case TokenKind::Identifier:
            break;
        default:
            fail(911, QStringLiteral("invalid character"), t.pos);
        }

        const bool quoted = t.kind == TokenKind::QuotedIdentifier;
        const QString w = IdentifierValue(text(), t);
        next();
        if (!quoted) {
            if (w == QLatin1String("NULL")) {
                e.sql = QStringLiteral("NULL");
                e.isNullLit = true;
                e.decl = QStringLiteral("NULL");
                return e;
            }
            if (w == QLatin1String("CASE"))
                return parseCase(sc);
            if (w == QLatin1String("CURSOR") && atS("("))
                return parseCursorExpression(sc, t.pos);
            if (w == QLatin1String("DATE") && cur().kind == TokenKind::String) {
                const QString lit = StringValue(text(), cur());
                next();
                e.sql = QStringLiteral("ora_date_literal(%1)").arg(QuoteLiteral(lit));
                e.type = OraType::Date;
                return e;
            }
            if (w == QLatin1String("TIMESTAMP") && cur().kind == TokenKind::String) {
                const QString lit = StringValue(text(), cur());
                next();
                e.sql = QStringLiteral("ora_ts_literal(%1)").arg(QuoteLiteral(lit));
                // A zone after the time makes it a TIMESTAMP WITH TIME ZONE literal.
                e.type = lit.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 3 ? OraType::TimestampTZ : OraType::Timestamp;
                return e;
            }
            if (w == QLatin1String("INTERVAL") && cur().kind == TokenKind::String)
                return parseIntervalLiteral();
            if (w == QLatin1String("ROWNUM")) {
                e.isRownumRef = true;
                T.usesRownum = true;
                // In a select list each block numbers its own rows in the order they come; a
                // window function is never evaluated twice nor flattened into an outer query.
                e.sql = m_inWhere ? QStringLiteral("ora_rownum()") : QStringLiteral("row_number() OVER ()");
                e.type = OraType::Number;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("ROWID"))
                return rowidRef(sc, {}, t.pos);
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("CURRENT_DATE")) {
                e.sql = QStringLiteral("ora_sysdate()");
                e.type = OraType::Date;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("SYSTIMESTAMP") || w == QLatin1String("CURRENT_TIMESTAMP") || w == QLatin1String("LOCALTIMESTAMP")) {
                if (acceptS("(")) {
                    next();
                    expectS(")");
                }
                e.sql = QStringLiteral("ora_systimestamp()");
                e.type = w == QLatin1String("LOCALTIMESTAMP") ? OraType::Timestamp : OraType::TimestampTZ;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("SESSIONTIMEZONE") || w == QLatin1String("DBTIMEZONE")) {
                e.sql = w == QLatin1String("DBTIMEZONE") ? QStringLiteral("'+00:00'") : QStringLiteral("ora_sessiontimezone()");
                e.type = OraType::Varchar2;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("USER") && !atS("(")) {
                e.sql = QStringLiteral("ora_user()");
                e.type = OraType::Varchar2;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("UID") && !atS("(")) {
                e.sql = QStringLiteral("ora_uid()");
                e.type = OraType::Number;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (w == QLatin1String("ORA_ROWSCN") && !atS("."))
                return rowscnRef(sc, {}, t.pos);
            if (w == QLatin1String("LEVEL") && !atS("(")) {
                if (!m_hier)
                    fail(1788, QStringLiteral("CONNECT BY clause required in this query block"), t.pos);
                e.sql = m_hier->inStart     ? QStringLiteral("1")
                    : m_hier->inConnect ? QStringLiteral("(") + m_hier->ref(QStringLiteral("__lvl"), true) + QStringLiteral(" + 1)")
                                        : m_hier->ref(QStringLiteral("__lvl"));
                e.type = OraType::Number;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if ((w == QLatin1String("CONNECT_BY_ISLEAF") || w == QLatin1String("CONNECT_BY_ISCYCLE")) && !atS("(")) {
                if (!m_hier || m_hier->inStart || m_hier->inConnect)
                    fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), t.pos);
                const bool leaf = w == QLatin1String("CONNECT_BY_ISLEAF");
                (leaf ? m_hier->needLeaf : m_hier->needCycle) = true;
                e.sql = m_hier->ref(leaf ? QStringLiteral("__leaf") : QStringLiteral("__iscyc"));
                e.type = OraType::Number;
                e.isColumn = true;
                e.colName = w;
                return e;
            }
            if (t.reserved && w != QLatin1String("DATE") && w != QLatin1String("PRIOR") && w != QLatin1String("COLUMN_VALUE"))
                fail(936, QStringLiteral("missing expression"), t.pos);
        }
        // Dotted names
        QStringList parts{w};
        std::vector<int> partPos{t.pos};
        while (atS(".") && (cur(1).kind == TokenKind::Identifier || cur(1).kind == TokenKind::QuotedIdentifier)) {
            next();
            partPos.push_back(cur().pos);
            parts << ident();
        }
        if (atS("@"))
            fail(2019, QStringLiteral("connection description for remote database not found"), cur().pos);
        if (parts.size() == 1 && !quoted && atS("(") && w == QLatin1String("SYS_CONNECT_BY_PATH")) {
            Hier *h = m_hier;
            if (!h || h->inStart || h->inConnect)
                fail(30002, QStringLiteral("SYS_CONNECT_BY_PATH function is not allowed here"), t.pos);
            expectS("(");
            const Ex v = parseExpr(sc);
            expectS(",");
            const Ex sep = parseExpr(sc);
            expectS(")");
            const QString n = h->nextCarried();
            h->carry(QStringLiteral("ora_concat(%1, %2)").arg(sep.sql, v.sql),
                     QStringLiteral("ora_concat(%1, %2, %3)").arg(h->ref(n, true), sep.sql, v.sql));
            e.sql = h->ref(n);
            e.type = OraType::Varchar2;
            return e;
        }
        if (parts.size() == 1 && !quoted && atS("(")) {
            Ex f = parseFunction(sc, w, t.pos);
            f.boolFn = w == QLatin1String("REGEXP_LIKE") || w == QLatin1String("LNNVL") || w == QLatin1String("JSON_EXISTS");
            return f;
        }
        if (parts.size() >= 2) {
            const QString last = parts.last();
            if (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) {
                if (parts.size() == 2)
                    return sequenceRef({}, parts[0], last == QLatin1String("NEXTVAL"), t.pos);
                return sequenceRef(parts[0], parts[1], last == QLatin1String("NEXTVAL"), t.pos);
            }
            const QString pkg = parts[parts.size() - 2];
            if (pkg == QLatin1String("DBMS_TRANSACTION") && last == QLatin1String("LOCAL_TRANSACTION_ID")) {
                if (acceptS("("))
                    expectS(")");
                e.sql = QStringLiteral("ora_local_txid()");
                e.type = OraType::Varchar2;
                e.isColumn = true;
                e.colName = last;
                return e;
            }
            if (atS("(") && !(atS("+", 1) && atS(")", 2)))
                return parsePackageFunction(sc, pkg, last, t.pos);
            // pkg.fn, owner.fn and owner.pkg.fn without arguments, where no table of that name is in scope.
            if (!quoted && !findAlias(sc, pkg, true) && last != QLatin1String("ROWID") && last != QLatin1String("ORA_ROWSCN")) {
                if (pkg == QLatin1String("DBMS_RANDOM") && (last == QLatin1String("VALUE") || last == QLatin1String("RANDOM"))) {
                    e.sql = last == QLatin1String("VALUE") ? QStringLiteral("ora_random_value()") : QStringLiteral("ora_random_int()");
                    e.type = OraType::Number;
                    return e;
                }
                if (parts.size() == 2 && storedObject(S.schema(), pkg, "PACKAGE"))
                    return storedFunctionCall(sc, {S.schema(), pkg, last}, true);
                if (parts.size() == 2 && storedObject(pkg, last, "FUNCTION"))
                    return storedFunctionCall(sc, {pkg, last}, true);
                if (parts.size() == 3 && storedObject(parts[0], pkg, "PACKAGE"))
                    return storedFunctionCall(sc, {parts[0], pkg, last}, true);
            }
            if (last == QLatin1String("ROWID"))
                return rowidRef(sc, parts[parts.size() - 2], t.pos);
            if (last == QLatin1String("ORA_ROWSCN"))
                return rowscnRef(sc, parts[parts.size() - 2], t.pos);
            if (parts.size() == 3) { // owner.table.column: the owner is that of the table named without an alias
                const ScopeTable *st = findAlias(sc, parts[1], true);
                if (!st || (!st->obj.owner.isEmpty() && st->obj.owner != parts[0]))
                    fail(904, QStringLiteral("\"") + parts.join(QStringLiteral("\".\"")) + QStringLiteral("\": invalid identifier"), t.pos);
                return columnRef(sc, parts[1], parts[2], t.pos);
            }
            if (parts.size() > 3)
                fail(904, QStringLiteral("\"%1\": invalid identifier").arg(parts.join(QStringLiteral("\".\""))), t.pos);
            return columnRef(sc, parts[0], parts[1], t.pos);
        }
        // A function of no arguments may be called by its name alone; a column of that name wins.
        if (!quoted && !atS("(")) {
            OraType ignored;
            if (!findColumn(sc, w, ignored) && !m_orderHeadings.contains(w) && storedObject(S.schema(), w, "FUNCTION"))
                return storedFunctionCall(sc, {S.schema(), w}, true);
        }
        return columnRef(sc, {}, w, t.pos);
    }

    Ex parsePackageFunction(Scope *sc, const QString &pkg, const QString &fn, int pos)
    {
        if (pkg == QLatin1String("DBMS_LOB")) {
            if (fn == QLatin1String("GETLENGTH"))
                return parseArgsCall(sc, fn, QStringLiteral("ora_length"), OraType::Number, 1, 1);
            if (fn == QLatin1String("SUBSTR"))
                return parseArgsCall(sc, fn, QStringLiteral("ora_lob_substr"), OraType::Varchar2, 1, 3);
            if (fn == QLatin1String("INSTR"))
                return parseArgsCall(sc, fn, QStringLiteral("ora_instr"), OraType::Number, 2, 4);
        }
        if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CAST_TO_RAW"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_cast_to_raw"), OraType::Raw, 1, 1);
        if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CAST_TO_VARCHAR2"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_cast_to_varchar2"), OraType::Varchar2, 1, 1);
        if (pkg == QLatin1String("UTL_RAW") && fn == QLatin1String("CONCAT"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_raw_concat"), OraType::Raw, 1, -1);
        if (pkg == QLatin1String("DBMS_TRANSACTION") && fn == QLatin1String("LOCAL_TRANSACTION_ID"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_local_txid"), OraType::Varchar2, 0, 1);
        if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("VALUE"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_random_value"), OraType::Number, 0, 2); // not 1: ORA-00909 when run
        if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("STRING"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_random_string"), OraType::Varchar2, 2, 2);
        if (pkg == QLatin1String("DBMS_RANDOM") && fn == QLatin1String("RANDOM"))
            return parseArgsCall(sc, fn, QStringLiteral("ora_random_int"), OraType::Number, 0, 0);
        if (pkg == QLatin1String("SYS") || pkg == QLatin1String("STANDARD"))
            return parseFunction(sc, fn, pos);
        if (storedObject(S.schema(), pkg, "PACKAGE"))
            return storedFunctionCall(sc, {S.schema(), pkg, fn});
        if (storedObject(pkg, fn, "FUNCTION"))
            return storedFunctionCall(sc, {pkg, fn});
        fail(904, QStringLiteral("\"%1\".\"%2\": invalid identifier").arg(pkg, fn), pos);
    }

    // CURSOR(subquery): each row gets the subquery opened for it, through ora_cursor_open.
    Ex parseCursorExpression(Scope *sc, int pos)
    {
        if (m_cursorOuter)
            fail(22902, QStringLiteral("CURSOR expression not allowed"), pos);
        expectS("(");
        if (!atW("SELECT") && !atW("WITH"))
            fail(928, QStringLiteral("missing SELECT keyword"), atEnd() ? text().size() : cur().pos);
        m_cursorOuter = sc;
        m_cursorRefs.clear();
        std::vector<OraType> ty;
        QStringList h;
        QString q;
        try {
            q = parseQuery(sc, &h, &ty, false);
        } catch (...) {
            m_cursorOuter = nullptr;
            throw;
        }
        m_cursorOuter = nullptr;
        expectS(")");
        QStringList types;
        for (OraType o : ty)
            types << QString::number(int(o));
        // The outer values follow the binds: @oK becomes ?(binds + K), outside quoted text.
        QString numbered;
        const int binds = int(T.binds.size());
        for (qsizetype i = 0; i < q.size(); ++i) {
            const QChar c = q[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype end = q.indexOf(c, i + 1);
                const qsizetype stop = end < 0 ? q.size() : end + 1;
                numbered += q.mid(i, stop - i);
                i = stop - 1;
                continue;
            }
            if (c == QLatin1Char('@') && i + 2 < q.size() && q[i + 1] == QLatin1Char('o') && q[i + 2].isDigit()) {
                qsizetype j = i + 2;
                while (j < q.size() && q[j].isDigit())
                    ++j;
                numbered += QLatin1Char('?') + QString::number(binds + q.mid(i + 2, j - i - 2).toInt());
                i = j - 1;
                continue;
            }
            numbered += c;
        }
        QStringList args{QuoteLiteral(numbered), QuoteLiteral(types.join(QLatin1Char(','))), QString::number(binds)};
        for (int i = 0; i < T.binds.size(); ++i)
            args << QLatin1Char('?') + QString::number(i + 1);
        args << m_cursorRefs;
        m_cursorRefs.clear();
        Ex e;
        e.sql = QStringLiteral("ora_cursor_open(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        e.type = OraType::Cursor;
        return e;
    }

    // Stored functions run in the PL/SQL engine, called through ora_plsql_fn.
    bool storedObject(const QString &owner, const QString &name, const char *type)
    {
        SqlStmt q(S.db(), QStringLiteral("SELECT 1 FROM ora_objects WHERE owner = ? AND object_name = ? AND object_type = ?"));
        q.bind(1, owner).bind(2, name).bind(3, QString::fromLatin1(type));
        return q.step();
    }

    // withoutArguments: the call is the name alone, as SQL allows for a function of no arguments.
    Ex storedFunctionCall(Scope *sc, const QStringList &name, bool withoutArguments = false)
    {
        QString head = QStringLiteral("ora_plsql_fn(") + QString::number(name.size());
        for (const QString &n : name)
            head += QStringLiteral(", ") + QuoteLiteral(n);
        Ex e;
        if (withoutArguments) {
            e.sql = head + QLatin1Char(')');
        } else {
            // Arguments by position, then by name ("b => 5"); names go along as one text after a
            // negative part count.
            expectS("(");
            QStringList args, names;
            bool named = false;
            if (!atS(")")) {
                do {
                    QString n;
                    if ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) && atS("=>", 1)) {
                        n = ident();
                        next();
                        named = true;
                    } else if (named) {
                        fail(6553, QStringLiteral("PLS-00312: a positional parameter association may not follow a named association"),
                             curPos());
                    }
                    const Ex a = parseExpr(sc);
                    args << a.sql;
                    names << n;
                    if (a.hasPlus) {
                        e.hasPlus = true;
                        e.plusAlias = a.plusAlias;
                    }
                } while (acceptS(","));
            }
            expectS(")");
            if (named) {
                head = QStringLiteral("ora_plsql_fn(-") + head.mid(13);
                args.prepend(QuoteLiteral(names.join(QLatin1Char(','))));
            }
            e.sql = head + (args.isEmpty() ? QString() : QStringLiteral(", ") + args.join(QStringLiteral(", "))) + QLatin1Char(')');
        }
        // A function that returns a REF CURSOR gives a cursor column.
        SqlStmt r(S.db(), name.size() == 3 ? QStringLiteral("SELECT data_type FROM ora_arguments WHERE owner = ? AND package_name = ?"
                                                             " AND object_name = ? AND position = 0")
                                           : QStringLiteral("SELECT data_type FROM ora_arguments WHERE owner = ? AND package_name IS NULL"
                                                             " AND object_name = ? AND position = 0"));
        for (int i = 0; i < name.size(); ++i)
            r.bind(i + 1, name[i]);
        bool cursor = false, other = false;
        while (r.step())
            (r.text(0) == QLatin1String("SYS_REFCURSOR") || r.text(0) == QLatin1String("REF CURSOR") ? cursor : other) = true;
        if (cursor && !other)
            e.type = OraType::Cursor;
        return e;
    }

    // The server's type code of a value, as DUMP shows it; a LOB is ORA-00932.
    int typeCode(const Ex &a, int pos)
    {
        int code = 1;
        switch (a.type) {
        case OraType::Number: code = 2; break;
        case OraType::Date: code = 12; break;
        case OraType::Raw: code = 23; break;
        case OraType::Char:
        case OraType::NChar: code = 96; break;
        case OraType::BinaryFloat: code = 100; break;
        case OraType::BinaryDouble: code = 101; break;
        case OraType::Timestamp: code = 180; break;
        case OraType::TimestampTZ: code = 181; break;
        case OraType::IntervalYM: code = 182; break;
        case OraType::IntervalDS: code = 183; break;
        case OraType::Clob:
        case OraType::NClob:
        case OraType::Blob:
        case OraType::Long:
        case OraType::LongRaw:
            fail(932, QStringLiteral("inconsistent datatypes: expected - got LOB"), pos);
        case OraType::Unknown:
            code = a.isStringLit ? 96 : 1;
            break;
        default: break;
        }
        if (a.isStringLit)
            code = 96; // a text literal is CHAR
        return code;
    }

    Ex parseFunction(Scope *sc, const QString &fn, int pos)
    {
        struct F
        {
            const char *name;
            const char *sql;
            OraType type;
            int minArgs, maxArgs;
        };
        static const F table[] = {
            {"NVL", "ifnull", OraType::Unknown, 2, 2},
            {"COALESCE", "coalesce", OraType::Unknown, 2, -1},
            {"NULLIF", "nullif", OraType::Unknown, 2, 2},
            {"GREATEST", "ora_greatest", OraType::Unknown, 1, -1},
            {"LEAST", "ora_least", OraType::Unknown, 1, -1},
            {"SUBSTR", "ora_substr", OraType::Varchar2, 2, 3},
            {"SUBSTRB", "ora_substrb", OraType::Varchar2, 2, 3},
            {"INSTR", "ora_instr", OraType::Number, 2, 4},
            {"INSTRB", "ora_instrb", OraType::Number, 2, 4},
            {"LENGTH", "ora_length", OraType::Number, 1, 1},
            {"LENGTHB", "ora_lengthb", OraType::Number, 1, 1},
            {"UPPER", "ora_upper", OraType::Varchar2, 1, 1},
            {"NLS_UPPER", "ora_upper", OraType::Varchar2, 1, 1},
            {"NLS_LOWER", "ora_lower", OraType::Varchar2, 1, 1},
            {"NLS_INITCAP", "ora_initcap", OraType::Varchar2, 1, 1},
            {"ROWIDTOCHAR", "ora_to_char", OraType::Varchar2, 1, 1},
            {"SOUNDEX", "ora_soundex", OraType::Varchar2, 1, 1},
            {"NANVL", "ora_nanvl", OraType::Number, 2, 2},
            {"BIN_TO_NUM", "ora_bin_to_num", OraType::Number, 1, -1},
            {"FROM_TZ", "ora_from_tz", OraType::TimestampTZ, 2, 2},
            {"SYS_EXTRACT_UTC", "ora_sys_extract_utc", OraType::Timestamp, 1, 1},
            {"TZ_OFFSET", "ora_tz_offset", OraType::Varchar2, 1, 1},
            {"NEW_TIME", "ora_new_time", OraType::Date, 3, 3},
            {"WIDTH_BUCKET", "ora_width_bucket", OraType::Number, 4, 4},
            {"ASCIISTR", "ora_asciistr", OraType::Varchar2, 1, 1},
            {"UNISTR", "ora_unistr", OraType::Varchar2, 1, 1},
            {"CHARTOROWID", "ora_to_char", OraType::Varchar2, 1, 1},
            {"LOWER", "ora_lower", OraType::Varchar2, 1, 1},
            {"INITCAP", "ora_initcap", OraType::Varchar2, 1, 1},
            {"LTRIM", "ora_ltrim", OraType::Varchar2, 1, 2},
            {"RTRIM", "ora_rtrim", OraType::Varchar2, 1, 2},
            {"LPAD", "ora_lpad", OraType::Varchar2, 2, 3},
            {"RPAD", "ora_rpad", OraType::Varchar2, 2, 3},
            {"REPLACE", "ora_replace", OraType::Varchar2, 2, 3},
            {"TRANSLATE", "ora_translate", OraType::Varchar2, 3, 3},
            {"CONCAT", "ora_concat", OraType::Varchar2, 2, 2},
            {"ROUND", "ora_round", OraType::Unknown, 1, 2},
            {"TRUNC", "ora_trunc", OraType::Unknown, 1, 2},
            {"MOD", "ora_mod", OraType::Number, 2, 2},
            {"REMAINDER", "ora_remainder", OraType::Number, 2, 2},
            {"ABS", "ora_abs", OraType::Number, 1, 1},
            {"SIGN", "ora_sign", OraType::Number, 1, 1},
            {"CEIL", "ora_num_ceil", OraType::Number, 1, 1},
            {"FLOOR", "ora_num_floor", OraType::Number, 1, 1},
            {"POWER", "ora_power", OraType::Number, 2, 2},
            {"SQRT", "ora_sqrt", OraType::Number, 1, 1},
            {"EXP", "ora_exp", OraType::Number, 1, 1},
            {"LN", "ora_ln", OraType::Number, 1, 1},
            {"TO_CHAR", "ora_to_char", OraType::Varchar2, 1, 3},
            {"TO_NCHAR", "ora_to_char", OraType::NVarchar2, 1, 3},
            {"TO_CLOB", "ora_to_char", OraType::Clob, 1, 1},
            {"TO_DATE", "ora_to_date", OraType::Date, 1, 3},
            {"TO_TIMESTAMP", "ora_to_timestamp", OraType::Timestamp, 1, 3},
            {"TO_TIMESTAMP_TZ", "ora_to_timestamp_tz", OraType::TimestampTZ, 1, 3},
            {"TO_NUMBER", "ora_to_number", OraType::Number, 1, 3},
            {"CHR", "ora_chr", OraType::Varchar2, 1, 1},
            {"ASCII", "ora_ascii", OraType::Number, 1, 1},
            {"HEXTORAW", "ora_hextoraw", OraType::Raw, 1, 1},
            {"RAWTOHEX", "ora_rawtohex", OraType::Varchar2, 1, 1},
            {"EMPTY_BLOB", "ora_empty_blob", OraType::Blob, 0, 0},
            {"EMPTY_CLOB", "ora_empty_clob", OraType::Clob, 0, 0},
            {"ADD_MONTHS", "ora_add_months", OraType::Date, 2, 2},
            {"MONTHS_BETWEEN", "ora_months_between", OraType::Number, 2, 2},
            {"LAST_DAY", "ora_last_day", OraType::Date, 1, 1},
            {"USERENV", "ora_userenv", OraType::Varchar2, 1, 1},
            {"SYS_CONTEXT", "ora_sys_context", OraType::Varchar2, 2, 3},
            {"SCN_TO_TIMESTAMP", "ora_scn_to_timestamp", OraType::Timestamp, 1, 1},
            {"TIMESTAMP_TO_SCN", "ora_timestamp_to_scn", OraType::Number, 1, 1},
            {"SYS_GUID", "ora_sys_guid", OraType::Raw, 0, 0},
            {"VSIZE", "ora_lengthb", OraType::Number, 1, 1},
            {"REGEXP_LIKE", "ora_regexp_like", OraType::Number, 2, 3},
            {"REGEXP_REPLACE", "ora_regexp_replace", OraType::Varchar2, 2, 6},
            {"REGEXP_SUBSTR", "ora_regexp_substr", OraType::Varchar2, 2, 6},
            {"REGEXP_INSTR", "ora_regexp_instr", OraType::Number, 2, 7},
            {"REGEXP_COUNT", "ora_regexp_count", OraType::Number, 2, 4},
            {"SIN", "ora_sin", OraType::Number, 1, 1},
            {"COS", "ora_cos", OraType::Number, 1, 1},
            {"TAN", "ora_tan", OraType::Number, 1, 1},
            {"ASIN", "ora_asin", OraType::Number, 1, 1},
            {"ACOS", "ora_acos", OraType::Number, 1, 1},
            {"ATAN", "ora_atan", OraType::Number, 1, 1},
            {"ATAN2", "ora_atan2", OraType::Number, 2, 2},
            {"SINH", "ora_sinh", OraType::Number, 1, 1},
            {"COSH", "ora_cosh", OraType::Number, 1, 1},
            {"TANH", "ora_tanh", OraType::Number, 1, 1},
            {"LOG", "ora_log", OraType::Number, 2, 2},
            {"BITAND", "ora_bitand", OraType::Number, 2, 2},
            {"NEXT_DAY", "ora_next_day", OraType::Date, 2, 2},
            {"NUMTODSINTERVAL", "ora_numtods", OraType::IntervalDS, 2, 2},
            {"NUMTOYMINTERVAL", "ora_numtoym", OraType::IntervalYM, 2, 2},
            {"TO_DSINTERVAL", "ora_to_dsinterval", OraType::IntervalDS, 1, 1},
            {"TO_YMINTERVAL", "ora_to_yminterval", OraType::IntervalYM, 1, 1},
            {"ROW_NUMBER", "row_number", OraType::Number, 0, 0},
            {"RANK", "rank", OraType::Number, 0, 0},
            {"DENSE_RANK", "dense_rank", OraType::Number, 0, 0},
            {"PERCENT_RANK", "percent_rank", OraType::Number, 0, 0},
            {"CUME_DIST", "cume_dist", OraType::Number, 0, 0},
            {"NTILE", "ntile", OraType::Number, 1, 1},
        };
        // The analytic-only functions need their window (SQLite's own, but for the name).
        static const QSet<QString> windowOnly = {
            QStringLiteral("ROW_NUMBER"), QStringLiteral("PERCENT_RANK"), QStringLiteral("CUME_DIST"), QStringLiteral("NTILE")};
        if (fn == QLatin1String("DUMP")) {
            // The value's type code and bytes as the server stores them.
            const Token &nameTok = tokens()[size_t(index() - 1)];
            expectS("(");
            Ex a = parseExpr(sc);
            QStringList rest;
            while (acceptS(","))
                rest << parseExpr(sc).sql;
            expectS(")");
            if (rest.size() > 3)
                fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
            const int code = typeCode(a, nameTok.pos);
            while (rest.size() < 3)
                rest << QStringLiteral("NULL");
            Ex e;
            e.sql = QStringLiteral("ora_dump(%1, %2, %3)").arg(a.sql, QString::number(code), rest.join(QStringLiteral(", ")));
            e.type = OraType::Varchar2;
            return e;
        }
        if (fn == QLatin1String("STANDARD_HASH")) {
            // A hash of the value's bytes as the server stores them (RAW).
            const Token &nameTok = tokens()[size_t(index() - 1)];
            expectS("(");
            const Ex a = parseExpr(sc);
            QString method = QStringLiteral("'SHA1'");
            if (acceptS(",")) {
                if (cur().kind != TokenKind::String)
                    fail(45763, QStringLiteral("HASH algorithm is unsupported"), curPos());
                method = QuoteLiteral(StringValue(text(), cur()).toUpper());
                next();
            }
            expectS(")");
            Ex e;
            e.sql = QStringLiteral("ora_standard_hash(%1, %2, %3)").arg(a.sql).arg(typeCode(a, nameTok.pos)).arg(method);
            e.type = OraType::Raw;
            return e;
        }
        if (fn == QLatin1String("LNNVL")) {
            // TRUE where the condition is FALSE or unknown.
            expectS("(");
            const Ex c = parseExpr(sc);
            expectS(")");
            Ex e;
            e.sql = QStringLiteral("(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(c.sql);
            return e;
        }
        if (fn == QLatin1String("SQRT")) {
            // A NUMBER's root in decimals; BINARY_DOUBLE and BINARY_FLOAT stay IEEE.
            const Token &nameTok = tokens()[size_t(index() - 1)];
            expectS("(");
            Ex a = parseExpr(sc);
            if (!atS(")"))
                fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
            expectS(")");
            const bool binary = a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat;
            Ex e;
            e.sql = (binary ? QStringLiteral("ora_sqrt(") : QStringLiteral("ora_dsqrt(")) + a.sql + QLatin1Char(')');
            e.type = OraType::Number;
            return e;
        }
        if (fn == QLatin1String("ORA_HASH")) {
            Ex e = parseArgsCall(sc, fn, QStringLiteral("ora_hash"), OraType::Number, 1, 3);
            return e;
        }
        if (fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE") || fn == QLatin1String("LAG")
            || fn == QLatin1String("LEAD") || fn == QLatin1String("NTH_VALUE")) {
            // IGNORE NULLS / RESPECT NULLS stand after the value, inside or after the parentheses.
            const Token &nameTok = tokens()[size_t(index() - 1)];
            expectS("(");
            std::vector<Ex> args{parseExpr(sc)};
            bool ignoreNulls = false;
            const auto nullsClause = [&] {
                if ((atW("IGNORE") || atW("RESPECT")) && atW("NULLS", 1)) {
                    ignoreNulls = atW("IGNORE");
                    next();
                    next();
                }
            };
            nullsClause();
            std::vector<int> argPos{0};
            while (acceptS(",")) {
                argPos.push_back(curPos());
                args.push_back(parseExpr(sc));
            }
            expectS(")");
            bool fromLast = false;
            if (fn == QLatin1String("NTH_VALUE") && acceptW("FROM")) {
                fromLast = acceptW("LAST");
                if (!fromLast)
                    expectW("FIRST");
            }
            nullsClause();
            const int maxArgs = fn == QLatin1String("LAG") || fn == QLatin1String("LEAD") ? 3 : fn == QLatin1String("NTH_VALUE") ? 2 : 1;
            if (int(args.size()) > maxArgs || (fn == QLatin1String("NTH_VALUE") && args.size() < 2))
                fail(909, QStringLiteral("invalid number of arguments"), nameTok.pos);
            QStringList sqlArgs;
            for (const Ex &a : args)
                sqlArgs << a.sql;
            const bool lagLead = fn == QLatin1String("LAG") || fn == QLatin1String("LEAD");
            // The default stands for the value: it converts to the value's type.
            if (lagLead && args.size() > 2)
                sqlArgs[2] = convertTo(args[0].type, args[2], argPos[2]);
            if (!atW("OVER"))
                fail(30484, QStringLiteral("missing window specification for this function"), pos);
            Ex e;
            e.type = args[0].type;
            if (fn == QLatin1String("NTH_VALUE") && (ignoreNulls || fromLast)) {
                // SQLite's NTH_VALUE counts from the frame's start and counts NULLs.
                e.sql = QStringLiteral("ora_nth_nn(%1, %2, %3)").arg(sqlArgs[0], sqlArgs[1], QString::number((fromLast ? 1 : 0) | (ignoreNulls ? 0 : 2)))
                    + parseOver(sc);
                return e;
            }
            if (ignoreNulls && !lagLead) {
                // SQLite's own functions count NULLs: the first value of the frame that is none,
                // counted from its start (FIRST_VALUE) or its end (LAST_VALUE).
                e.sql = QStringLiteral("ora_nth_nn(%1, 1, %2)").arg(sqlArgs[0], fn == QLatin1String("LAST_VALUE") ? QStringLiteral("1") : QStringLiteral("0"))
                    + parseOver(sc);
                return e;
            }
            if (ignoreNulls && lagLead) {
                // The n-th value that is not NULL among the rows before (LAG) or after (LEAD):
                // a frame of those rows, then the default where there is none.
                QString over = parseOver(sc, true);
                over.chop(1);
                over += fn == QLatin1String("LAG") ? QStringLiteral(" ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING)")
                                                   : QStringLiteral(" ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING)");
                const QString n = sqlArgs.size() > 1 ? sqlArgs[1] : QStringLiteral("1");
                e.sql = QStringLiteral("coalesce(ora_nth_nn(%1, %2, %3)%4, %5)")
                            .arg(sqlArgs[0], n, fn == QLatin1String("LAG") ? QStringLiteral("1") : QStringLiteral("0"), over,
                                 sqlArgs.size() > 2 ? sqlArgs[2] : QStringLiteral("NULL"));
                return e;
            }
            e.sql = fn.toLower() + QLatin1Char('(') + sqlArgs.join(QStringLiteral(", ")) + QLatin1Char(')') + parseOver(sc, lagLead);
            return e;
        }
        if (fn == QLatin1String("RATIO_TO_REPORT")) {
            // The value's share of the window's sum (no ORDER BY in its window).
            expectS("(");
            Ex a = parseExpr(sc);
            expectS(")");
            if (!atW("OVER"))
                fail(30484, QStringLiteral("missing window specification for this function"), pos);
            const int overAt = index();
            const QString over = parseOver(sc);
            refuseOrderInWindow(overAt);
            Ex e;
            e.sql = QStringLiteral("ora_div(") + a.sql + QStringLiteral(", ora_sum(") + a.sql + QLatin1Char(')') + over + QLatin1Char(')');
            e.type = OraType::Number;
            return e;
        }
        if (fn == QLatin1String("COUNT") || fn == QLatin1String("SUM") || fn == QLatin1String("MIN")
            || fn == QLatin1String("MAX") || fn == QLatin1String("AVG") || fn == QLatin1String("LISTAGG")
            || fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE") || fn == QLatin1String("STDDEV_SAMP")
            || fn == QLatin1String("STDDEV_POP") || fn == QLatin1String("VAR_SAMP") || fn == QLatin1String("VAR_POP")
            || fn == QLatin1String("MEDIAN") || fn == QLatin1String("APPROX_COUNT_DISTINCT") || IsPairAggregate(fn))
            return parseAggregate(sc, fn);
        if (fn == QLatin1String("GROUPING")) {
            // Resolved when the block's GROUP BY is read: 1 where the key is rolled up.
            expectS("(");
            ++m_aggDepth;
            Ex a = parseExpr(sc);
            --m_aggDepth;
            expectS(")");
            Ex e;
            e.sql = QLatin1String(kGroupingMark) + a.sql + QLatin1Char(')');
            e.type = OraType::Number;
            e.aggregate = true;
            ++m_aggCalls;
            return e;
        }
        if (fn == QLatin1String("PERCENTILE_CONT") || fn == QLatin1String("PERCENTILE_DISC")) {
            // p WITHIN GROUP (ORDER BY x [ASC|DESC]): the value at that fraction of the ordered
            // values, interpolated (CONT) or the first that reaches it (DISC).
            expectS("(");
            const Ex frac = parseExpr(sc);
            expectS(")");
            expectW("WITHIN");
            expectW("GROUP");
            expectS("(");
            expectW("ORDER");
            expectW("BY");
            ++m_aggDepth;
            const Ex x = parseExpr(sc);
            --m_aggDepth;
            bool desc = false;
            if (acceptW("DESC"))
                desc = true;
            else
                acceptW("ASC");
            if (acceptW("NULLS") && !acceptW("FIRST"))
                expectW("LAST");
            expectS(")");
            if (atW("OVER"))
                fail(3001, QStringLiteral("unimplemented feature"));
            Ex e;
            e.sql = QStringLiteral("ora_percentile(%1, %2, %3, %4)")
                        .arg(x.sql, frac.sql, fn == QLatin1String("PERCENTILE_CONT") ? QStringLiteral("1") : QStringLiteral("0"),
                             desc ? QStringLiteral("1") : QStringLiteral("0"));
            e.type = fn == QLatin1String("PERCENTILE_DISC") ? x.type : OraType::Number;
            e.aggregate = true;
            ++m_aggCalls;
            return e;
        }
        if (fn == QLatin1String("GROUPING_ID")) {
            // The GROUPING bits of its keys, the first the highest.
            expectS("(");
            QStringList bits;
            ++m_aggDepth;
            do {
                const Ex a = parseExpr(sc);
                bits << QLatin1String(kGroupingMark) + a.sql + QLatin1Char(')');
            } while (acceptS(","));
            --m_aggDepth;
            expectS(")");
            QString sum = bits.first();
            for (int i = 1; i < bits.size(); ++i)
                sum = QStringLiteral("(") + sum + QStringLiteral(") * 2 + ") + bits[i];
            Ex e;
            e.sql = QLatin1Char('(') + sum + QLatin1Char(')');
            e.type = OraType::Number;
            e.aggregate = true;
            ++m_aggCalls;
            return e;
        }
        if (fn == QLatin1String("DECODE"))
            return parseDecode(sc);
        if (fn == QLatin1String("NVL2")) {
            // The third value converts to the second one's type, as NVL converts.
            expectS("(");
            Ex a = parseExpr(sc);
            refuseCondition(a);
            expectS(",");
            Ex b = parseExpr(sc);
            refuseCondition(b);
            expectS(",");
            const int cPos = curPos();
            Ex c = parseExpr(sc);
            refuseCondition(c);
            expectS(")");
            Ex e;
            const QString third = b.isNullLit ? c.sql : convertTo(b.type, c, cPos);
            e.sql = QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)").arg(a.sql, b.sql, third);
            e.type = b.isNullLit ? c.type : b.type;
            return e;
        }
        if (fn == QLatin1String("TO_BINARY_DOUBLE") || fn == QLatin1String("TO_BINARY_FLOAT")) {
            Ex e = parseArgsCall(sc, fn, QStringLiteral("ora_cv"), fn.endsWith(QLatin1String("DOUBLE")) ? OraType::BinaryDouble : OraType::BinaryFloat, 1, 1);
            e.sql.chop(1);
            e.sql += QStringLiteral(", 6, 0, 0, 0, '')"); // an IEEE double
            return e;
        }
        if (fn == QLatin1String("CAST")) {
            expectS("(");
            const int argPos = curPos();
            Ex a = parseExpr(sc);
            refuseCondition(a);
            expectW("AS");
            const int typePos = curPos();
            QList<int> typeArgs;
            bool charUnits = false;
            const QString typeName = parseTypeName(&typeArgs, &charUnits);
            const QString typeText = text().mid(typePos, prevEnd() - typePos);
            expectS(")");
            Ex e;
            const OraType ty = TypeFromName(typeName);
            e.type = ty;
            e.decl = typeText;
            // VARCHAR2, NVARCHAR2 and RAW need their length; a NUMBER's precision is 1 to 38,
            // its scale -84 to 127; INTEGER is NUMBER(38) and rounds.
            if (typeArgs.isEmpty()
                && (typeName == QLatin1String("VARCHAR2") || typeName == QLatin1String("VARCHAR") || typeName == QLatin1String("NVARCHAR2")
                    || typeName == QLatin1String("RAW")))
                fail(906, QStringLiteral("missing left parenthesis"), typePos);
            if (typeName == QLatin1String("NUMBER") && !typeArgs.isEmpty() && typeArgs[0] != -1 && (typeArgs[0] < 1 || typeArgs[0] > 38))
                fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"), typePos);
            if (typeName == QLatin1String("NUMBER") && typeArgs.size() > 1 && (typeArgs[1] < -84 || typeArgs[1] > 127))
                fail(1728, QStringLiteral("numeric scale specifier is out of range (-84 to 127)"), typePos);
            // The lengths of MAX_STRING_SIZE = STANDARD, the server's default.
            if (!typeArgs.isEmpty()) {
                const int most = typeName == QLatin1String("VARCHAR2") || typeName == QLatin1String("VARCHAR") ? 4000
                    : typeName == QLatin1String("NCHAR")                                                       ? 1000
                    : typeName == QLatin1String("CHAR") || typeName == QLatin1String("NVARCHAR2") || typeName == QLatin1String("RAW") ? 2000
                                                                                                                                        : 0;
                if (most && (typeArgs[0] < 1 || typeArgs[0] > most))
                    fail(910, QStringLiteral("specified length too long for its datatype"), typePos);
            }
            if (typeName == QLatin1String("INTEGER") || typeName == QLatin1String("INT") || typeName == QLatin1String("SMALLINT"))
                typeArgs = {38, 0};
            // DECIMAL and NUMERIC are NUMBER(p,s) whose scale is 0 unless given, 38 digits unless given.
            const bool ansiDecimal = typeName == QLatin1String("DECIMAL") || typeName == QLatin1String("DEC") || typeName == QLatin1String("NUMERIC");
            if (ansiDecimal) {
                if (typeArgs.isEmpty())
                    typeArgs = {38, 0};
                if (typeArgs[0] != -1 && (typeArgs[0] < 1 || typeArgs[0] > 38))
                    fail(1727, QStringLiteral("numeric precision specifier is out of range (1 to 38)"), typePos);
                if (typeArgs.size() == 1)
                    typeArgs << 0;
            }
            // A number and a datetime or an interval never convert into each other.
            const bool numberTo = ty == OraType::Number || ty == OraType::BinaryDouble || ty == OraType::BinaryFloat;
            if ((numberTo && (IsDateType(a.type) || IsIntervalType(a.type)))
                || ((IsDateType(ty) || IsIntervalType(ty)) && (a.type == OraType::Number || a.type == OraType::BinaryDouble || a.type == OraType::BinaryFloat)))
                inconsistent(ty, a.type, argPos);
            if (ty == OraType::Number)
                e.sql = QStringLiteral("ora_to_number(%1)").arg(a.sql);
            else if (ty == OraType::Date)
                e.sql = IsDateType(a.type) ? QStringLiteral("ora_trunc_sec(%1)").arg(a.sql) : QStringLiteral("ora_to_date(%1)").arg(a.sql);
            else if (IsDateType(ty))
                e.sql = IsDateType(a.type) ? a.sql : QStringLiteral("ora_to_timestamp(%1)").arg(a.sql);
            // NUMBER(p,s) rounds to its scale and TIMESTAMP(p) to its fraction, as a column does.
            const bool decimalType = typeName == QLatin1String("NUMBER") || typeName == QLatin1String("INTEGER")
                || typeName == QLatin1String("INT") || typeName == QLatin1String("SMALLINT") || ansiDecimal;
            if (ty == OraType::Number && decimalType && !typeArgs.isEmpty()
                && (typeArgs[0] > 0 || (typeArgs[0] == -1 && typeArgs.size() > 1))) // NUMBER(*, s) too
                e.sql = QStringLiteral("ora_cv(") + e.sql + QStringLiteral(",1,") + QString::number(std::max(0, typeArgs[0])) + QLatin1Char(',')
                    + QString::number(typeArgs.size() > 1 ? typeArgs[1] : 0) + QStringLiteral(",0,'')");
            else if (ty == OraType::Timestamp && !typeArgs.isEmpty())
                e.sql = QStringLiteral("ora_cv(") + e.sql + QStringLiteral(",3,") + QString::number(typeArgs[0]) + QStringLiteral(",0,0,'')");
            else if ((ty == OraType::Char || ty == OraType::NChar || ty == OraType::Varchar2 || ty == OraType::NVarchar2)
                     && (!typeArgs.isEmpty() || ty == OraType::Char || ty == OraType::NChar)) {
                // A CHAR is blank-padded to its length; text longer than the type is ORA-25137.
                const bool nat = ty == OraType::NChar || ty == OraType::NVarchar2;
                const int flags = (nat || charUnits ? 1 : 0) | (ty == OraType::Char || ty == OraType::NChar ? 2 : 0);
                const QString text = IsIntervalType(a.type) ? textOf(a) : QStringLiteral("ora_to_char(") + a.sql + QLatin1Char(')');
                e.sql = QStringLiteral("ora_cast_char(") + text + QLatin1Char(',') + QString::number(typeArgs.value(0, 1)) + QLatin1Char(',')
                    + QString::number(flags) + QLatin1Char(')');
            } else if (IsCharType(ty))
                e.sql = IsIntervalType(a.type) ? textOf(a) : QStringLiteral("ora_to_char(%1)").arg(a.sql);
            else if (ty == OraType::BinaryDouble || ty == OraType::BinaryFloat)
                e.sql = QStringLiteral("ora_cv(") + a.sql + QStringLiteral(", 6, 0, 0, 0, '')"); // an IEEE double
            else if (e.sql.isEmpty())
                e.sql = a.sql;
            return e;
        }
        if (fn == QLatin1String("EXTRACT")) {
            expectS("(");
            const int fieldPos = curPos();
            const QString field = ident().toUpper();
            expectW("FROM");
            Ex a = parseExpr(sc);
            expectS(")");
            // A DATE has no time fields to extract, and only a zoned value has a zone.
            const bool timeField = field == QLatin1String("HOUR") || field == QLatin1String("MINUTE") || field == QLatin1String("SECOND");
            const bool zoneField = field.startsWith(QLatin1String("TIMEZONE_"));
            if ((a.type == OraType::Date && (timeField || zoneField)) || (a.type == OraType::Timestamp && zoneField))
                fail(30076, QStringLiteral("invalid extract field for extract source"), fieldPos);
            Ex e;
            e.sql = IsIntervalType(a.type)
                ? QStringLiteral("ora_extract_interval(%1, %2, %3)")
                      .arg(QuoteLiteral(field.toUpper()), a.sql, a.type == OraType::IntervalYM ? QStringLiteral("1") : QStringLiteral("0"))
                : QStringLiteral("ora_extract(%1, %2)").arg(QuoteLiteral(field), a.sql);
            e.type = field == QLatin1String("TIMEZONE_REGION") || field == QLatin1String("TIMEZONE_ABBR") ? OraType::Varchar2 : OraType::Number;
            return e;
        }
        if (fn == QLatin1String("TRIM")) {
            expectS("(");
            QString mode = QStringLiteral("BOTH");
            const bool hasMode = atW("LEADING") || atW("TRAILING") || atW("BOTH");
            if (hasMode) {
                mode = word();
                next();
            }
            QString chars = QStringLiteral("' '");
            Ex e;
            // TRIM(LEADING FROM s) trims blanks; FROM needs a side or a character before it.
            if (atW("FROM")) {
                if (!hasMode)
                    fail(30000, QStringLiteral("missing either trim specification or char expression in TRIM"));
                next();
                Ex s = parseExpr(sc);
                refuseCondition(s);
                e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(s.sql, chars, QuoteLiteral(mode));
                expectS(")");
                e.type = OraType::Varchar2;
                return e;
            }
            Ex first = parseExpr(sc);
            if (acceptW("FROM")) {
                chars = first.sql;
                Ex s = parseExpr(sc);
                e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(s.sql, chars, QuoteLiteral(mode));
            } else {
                e.sql = QStringLiteral("ora_trim(%1, %2, %3)").arg(first.sql, chars, QuoteLiteral(mode));
            }
            expectS(")");
            e.type = OraType::Varchar2;
            return e;
        }
        if (fn.startsWith(QLatin1String("JSON_")))
            if (std::optional<Ex> j = parseJsonFunction(sc, fn, pos))
                return *j;
        if (fn == QLatin1String("XMLSERIALIZE")) {
            expectS("(");
            acceptW("CONTENT");
            acceptW("DOCUMENT");
            Ex a = parseExpr(sc);
            expectS(")");
            a.isColumn = false;
            return a;
        }
        for (const F &f : table) {
            if (fn == QLatin1String(f.name)) {
                Ex e = parseArgsCall(sc, fn, QString::fromLatin1(f.sql), f.type, f.minArgs, f.maxArgs);
                if (atW("OVER") && (fn == QLatin1String("PERCENT_RANK") || fn == QLatin1String("CUME_DIST"))) {
                    // In decimals, as NUMBER: SQLite's own give binary doubles.
                    const QString over = parseOver(sc, true);
                    const QString open = over.left(over.lastIndexOf(QLatin1Char(')')));
                    const QString all = QStringLiteral("count(*)") + open + QStringLiteral(" ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)");
                    e.sql = fn == QLatin1String("PERCENT_RANK")
                        ? QStringLiteral("(CASE WHEN %1 = 1 THEN 0 ELSE ora_div(rank()%2 - 1, %1 - 1) END)").arg(all, over)
                        : QStringLiteral("ora_div(count(*)%1 RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW), %2)").arg(open, all);
                    return e;
                }
                if (atW("OVER"))
                    e.sql += parseOver(sc, windowOnly.contains(fn) || fn == QLatin1String("RANK") || fn == QLatin1String("DENSE_RANK"));
                else if (windowOnly.contains(fn))
                    fail(30484, QStringLiteral("missing window specification for this function"), pos);
                return e;
            }
        }
        if (storedObject(S.schema(), fn, "FUNCTION"))
            return storedFunctionCall(sc, {S.schema(), fn});
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(fn), pos);
    }

    // ---- JSON, on SQLite's JSON functions

    // A path literal of the kind SQLite's JSON functions read ($, .key, ."key", [n]) as SQL.
    QString jsonPath()
    {
        if (cur().kind != TokenKind::String)
            fail(40454, QStringLiteral("path expression not a literal"), curPos());
        const int pos = curPos();
        const QString path = StringValue(text(), cur());
        next();
        static const QRegularExpression simple(QStringLiteral(R"(^\$(\s*(\.\s*([A-Za-z_][A-Za-z0-9_$]*|"[^"]*")|\[\s*\d+\s*\]))*$)"));
        static const QRegularExpression syntax(QStringLiteral(R"(^\$(\s*(\.\s*([A-Za-z_][A-Za-z0-9_$]*|"[^"]*"|\*)|\[[^\]]*\]|\?\(.*\)|\.\.))*$)"));
        if (!simple.match(path).hasMatch()) {
            if (syntax.match(path).hasMatch())
                fail(3001, QStringLiteral("unimplemented feature"), pos);
            fail(40597, QStringLiteral("JSON path expression syntax error ('%1')").arg(path), pos);
        }
        QString p = path;
        p.remove(QRegularExpression(QStringLiteral(R"(\s+(?=(?:[^"]*"[^"]*")*[^"]*$))")));
        return QuoteLiteral(p);
    }

    // A value as JSON_OBJECT and JSON_ARRAY write it: a NUMBER as a JSON number with every digit,
    // a date in ISO form, FORMAT JSON text as JSON.
    QString jsonArgument(Scope *sc)
    {
        const Ex v = parseExpr(sc);
        if (acceptW("FORMAT")) {
            expectW("JSON");
            return QStringLiteral("json(") + v.sql + QLatin1Char(')');
        }
        if (v.type == OraType::Number || v.type == OraType::BinaryDouble || v.type == OraType::BinaryFloat)
            return QStringLiteral("ora_json_number(") + v.sql + QLatin1Char(')');
        if (IsDateType(v.type))
            return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', ") + v.sql + QLatin1Char(')');
        return v.sql;
    }

    // [NULL | ABSENT] ON NULL; true for ABSENT.
    bool jsonOnNull(bool absent)
    {
        if ((atW("NULL") || atW("ABSENT")) && atW("ON", 1) && atW("NULL", 2)) {
            absent = atW("ABSENT");
            next();
            next();
            next();
        }
        return absent;
    }

    void jsonReturning()
    {
        if (acceptW("RETURNING")) {
            const QString t = parseTypeName();
            if (t != QLatin1String("VARCHAR2") && t != QLatin1String("CLOB") && t != QLatin1String("VARCHAR"))
                fail(40449, QStringLiteral("invalid data type for return value"), curPos());
        }
        acceptW("STRICT");
        if (atW("WITH") && atW("UNIQUE", 1)) {
            next();
            next();
            expectW("KEYS");
        }
    }

    // What a query function gives on an error and on no value: NULL, a DEFAULT, or an error.
    struct JsonOn
    {
        QString error = QStringLiteral("NULL"), empty = QStringLiteral("NULL");
        bool raises = false; // ERROR ON ERROR
    };
    void jsonOnClauses(Scope *sc, JsonOn &on, const char *fn)
    {
        for (;;) {
            QString value;
            bool raise = false;
            if (atW("NULL") && atW("ON", 1)) {
                next();
                value = QStringLiteral("NULL");
            } else if (atW("ERROR") && atW("ON", 1)) {
                next();
                raise = true;
            } else if (acceptW("DEFAULT")) {
                value = parseAdd(sc).sql;
            } else if (atW("EMPTY") && atW("ON", 1)) {
                next();
                value = QStringLiteral("NULL");
            } else {
                return;
            }
            expectW("ON");
            if (acceptW("ERROR")) {
                on.error = raise ? QStringLiteral("ora_raise(40441, 'JSON syntax error')") : value;
                on.raises = raise;
            } else {
                expectW("EMPTY");
                on.empty = raise ? QStringLiteral("ora_raise(40462, '%1 evaluated to no value')").arg(QLatin1String(fn)) : value;
            }
        }
    }

    std::optional<Ex> parseJsonFunction(Scope *sc, const QString &fn, int pos)
    {
        Ex e;
        e.type = OraType::Varchar2;
        if (fn == QLatin1String("JSON_VALUE") || fn == QLatin1String("JSON_QUERY") || fn == QLatin1String("JSON_EXISTS")) {
            expectS("(");
            const Ex j = parseExpr(sc);
            if (acceptW("FORMAT"))
                expectW("JSON");
            expectS(",");
            const QString path = jsonPath();
            const QString J = j.sql;
            JsonOn on;
            if (fn == QLatin1String("JSON_EXISTS")) {
                jsonOnClauses(sc, on, "JSON_EXISTS");
                expectS(")");
                e.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN json_valid(%1) THEN json_type(%1, %2) IS NOT NULL ELSE 0 END)").arg(J, path);
                e.type = OraType::Unknown;
                return e;
            }
            bool number = false;
            QString wrapper;
            if (acceptW("RETURNING")) {
                const QString t = parseTypeName();
                number = t == QLatin1String("NUMBER") || t == QLatin1String("INTEGER") || t == QLatin1String("INT");
                if (number && fn == QLatin1String("JSON_QUERY"))
                    fail(40449, QStringLiteral("invalid data type for return value"), pos);
            }
            if (fn == QLatin1String("JSON_QUERY")) {
                acceptW("PRETTY");
                acceptW("ASCII");
                if (acceptW("WITHOUT")) {
                    acceptW("ARRAY");
                    expectW("WRAPPER");
                } else if (acceptW("WITH")) {
                    wrapper = acceptW("CONDITIONAL") ? QStringLiteral("C") : QStringLiteral("U");
                    acceptW("UNCONDITIONAL");
                    acceptW("ARRAY");
                    expectW("WRAPPER");
                }
            }
            jsonOnClauses(sc, on, fn == QLatin1String("JSON_VALUE") ? "JSON_VALUE" : "JSON_QUERY");
            expectS(")");
            QString found;
            if (fn == QLatin1String("JSON_VALUE")) {
                // A scalar as its text; an object or an array is an error.
                found = QStringLiteral("CASE json_type(%1, %2) WHEN 'text' THEN json_extract(%1, %2) WHEN 'integer' THEN %1 -> %2 WHEN 'real' THEN %1 -> %2"
                                       " WHEN 'true' THEN 'true' WHEN 'false' THEN 'false' WHEN 'null' THEN NULL WHEN 'object' THEN %3"
                                       " WHEN 'array' THEN %3 ELSE %4 END")
                            .arg(J, path, on.raises ? QStringLiteral("ora_raise(40456, 'JSON_VALUE evaluated to non-scalar value')") : on.error,
                                 on.empty);
                if (number)
                    found = QStringLiteral("ora_to_number(") + found + QLatin1Char(')');
            } else {
                // An object or an array as JSON text; a scalar only in an array wrapper.
                const QString frag = QStringLiteral("(%1 -> %2)").arg(J, path);
                const QString wrapped = QStringLiteral("'[' || ") + frag + QStringLiteral(" || ']'");
                const QString composite = wrapper == QLatin1String("U") ? wrapped : frag;
                const QString scalar = wrapper.isEmpty() ? on.error : wrapped;
                found = QStringLiteral("CASE json_type(%1, %2) WHEN 'object' THEN %3 WHEN 'array' THEN %3 ELSE (CASE WHEN json_type(%1, %2) IS NULL"
                                       " THEN %4 ELSE %5 END) END")
                            .arg(J, path, composite, on.empty, scalar);
            }
            e.sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL WHEN NOT json_valid(%1) THEN %2 ELSE (%3) END)").arg(J, on.error, found);
            e.type = number ? OraType::Number : OraType::Varchar2;
            return e;
        }
        if (fn == QLatin1String("JSON_OBJECT") || fn == QLatin1String("JSON_ARRAY")) {
            const bool object = fn == QLatin1String("JSON_OBJECT");
            expectS("(");
            QStringList args;
            bool absent = !object; // JSON_ARRAY leaves NULLs out unless told
            while (!atS(")") && !((atW("NULL") || atW("ABSENT")) && atW("ON", 1)) && !atW("RETURNING")) {
                if (object) {
                    acceptW("KEY");
                    const Ex k = parseAdd(sc);
                    if (!acceptS(":"))
                        expectW("VALUE");
                    args << k.sql << jsonArgument(sc);
                } else {
                    args << jsonArgument(sc);
                }
                if (!acceptS(","))
                    break;
            }
            absent = jsonOnNull(absent);
            jsonReturning();
            expectS(")");
            e.sql = QStringLiteral("ora_json_%1(%2%3)").arg(object ? QStringLiteral("object") : QStringLiteral("array"), absent ? QStringLiteral("1") : QStringLiteral("0"),
                                                          args.isEmpty() ? QString() : QStringLiteral(", ") + args.join(QStringLiteral(", ")));
            return e;
        }
        if (fn == QLatin1String("JSON_ARRAYAGG") || fn == QLatin1String("JSON_OBJECTAGG")) {
            const bool object = fn == QLatin1String("JSON_OBJECTAGG");
            expectS("(");
            ++m_aggDepth;
            QString key;
            if (object) {
                acceptW("KEY");
                key = parseAdd(sc).sql;
                if (!acceptS(":"))
                    expectW("VALUE");
            }
            const QString v = jsonArgument(sc);
            QString flags = QStringLiteral("-EN");
            QStringList keys;
            if (!object && atW("ORDER")) {
                // In order: the elements' JSON texts joined by our LISTAGG, which sorts.
                for (const OrderItem &o : parseOrderItems(sc, {})) {
                    keys << o.e.sql;
                    flags += o.suffix.contains(QLatin1String("DESC")) ? QLatin1Char('D') : QLatin1Char('A');
                    flags += o.suffix.contains(QLatin1String("NULLS FIRST")) ? QLatin1Char('F') : QLatin1Char('L');
                }
            }
            const bool absent = jsonOnNull(!object);
            jsonReturning();
            --m_aggDepth;
            expectS(")");
            ++m_aggCalls;
            e.aggregate = true;
            // Over no rows the aggregate is NULL.
            if (object)
                e.sql = QStringLiteral("json_group_object(%1, %2)").arg(key, v);
            else if (!keys.isEmpty())
                e.sql = QStringLiteral("json('[' || coalesce(ora_listagg(ora_json_text(%1, %2), ',', '%3', '', %4), '') || ']')")
                            .arg(v, absent ? QStringLiteral("0") : QStringLiteral("1"), flags, keys.join(QStringLiteral(", ")));
            else
                e.sql = QStringLiteral("json_group_array(%1)%2").arg(v, absent ? QStringLiteral(" FILTER (WHERE %1 IS NOT NULL)").arg(v) : QString());
            e.sql = QStringLiteral("(CASE WHEN count(*) = 0 THEN NULL ELSE %1 END)").arg(e.sql);
            return e;
        }
        return std::nullopt;
    }

    // The type's name; its numbers in parentheses, if any, into *args.
    // charUnits: the length was given in characters ("VARCHAR2(10 CHAR)").
    QString parseTypeName(QList<int> *args = nullptr, bool *charUnits = nullptr)
    {
        QString name = ident();
        if (name == QLatin1String("DOUBLE") && acceptW("PRECISION"))
            name = QStringLiteral("FLOAT");
        if (name == QLatin1String("LONG") && acceptW("RAW"))
            name = QStringLiteral("LONG RAW");
        if (acceptS("(")) {
            bool minus = false;
            while (!atEnd() && !atS(")")) {
                if (args && cur().kind == TokenKind::Number)
                    *args << (minus ? -1 : 1) * TokenText(text(), cur()).toInt();
                else if (args && atS("*"))
                    *args << -1;
                else if (charUnits && atW("CHAR"))
                    *charUnits = true;
                minus = atS("-");
                next();
            }
            expectS(")");
        }
        if (atW("WITH")) {
            next();
            if (acceptW("LOCAL"))
                name += QStringLiteral(" WITH LOCAL");
            expectW("TIME");
            expectW("ZONE");
            name += QStringLiteral(" TIME ZONE");
        }
        return name;
    }
};

} // namespace

namespace {

// The rows SELECT ... FOR UPDATE locks: its query with only the ROWID in the select list. A
// join (whose ROWID is ambiguous), a view or a select list with binds of its own leaves it
// without, and its tables are locked whole.
void AddLockRows(Session &s, const QString &sql, Translation &t)
{
    Parser p(sql);
    if (!p.acceptW("SELECT"))
        return;
    int depth = 0;
    for (; !p.atEnd(); p.next()) {
        if (p.atS("("))
            ++depth;
        else if (p.atS(")"))
            --depth;
        else if (depth == 0 && p.atW("FROM"))
            break;
    }
    if (p.atEnd())
        return;
    try {
        Translation rows;
        Translator tr(s, QStringLiteral("SELECT ROWID ") + sql.mid(p.curPos()), rows, false);
        tr.run();
        if (rows.binds == t.binds && rows.bindQuoted == t.bindQuoted && rows.kind == StatementKind::Select)
            t.lockRowsSql = rows.sql;
    } catch (const EOraError &) {
    }
}

} // namespace

std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql)
{
    return TranslateStatement(s, sql, false);
}

std::shared_ptr<Translation> TranslateStatement(Session &s, const QString &sql, bool lobLocators)
{
    auto t = std::make_shared<Translation>();
    Parser probe(sql);
    const QString first = probe.word();
    if (probe.atEnd())
        Throw(900, QStringLiteral("invalid SQL statement"), 0);
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") || first == QLatin1String("INSERT")
        || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE") || first == QLatin1String("MERGE")
        || probe.atS("(")) {
        Translator tr(s, sql, *t, lobLocators);
        tr.run();
        if (t->forUpdate && t->kind == StatementKind::Select)
            AddLockRows(s, sql, *t);
        return t;
    }
    if (!TranslateDdl(s, sql, probe.tokens(), *t))
        Throw(900, QStringLiteral("invalid SQL statement"), probe.atEnd() ? 0 : probe.cur().pos);
    return t;
}

QString TranslateExpression(Session &s, const QString &expr, OraType *type)
{
    Translation t;
    Translator tr(s, expr, t);
    return tr.expressionOnly(type);
}

QString TranslateCondition(Session &s, const QString &expr, const QString &owner, const QString &table)
{
    Translation t;
    Translator tr(s, expr, t);
    return tr.conditionForColumns(owner, table);
}

std::shared_ptr<Translation> TranslateExpressionWithBinds(Session &s, const QString &expr)
{
    auto t = std::make_shared<Translation>();
    Translator tr(s, expr, *t);
    OraType ty = OraType::Unknown;
    t->sql = QStringLiteral("SELECT ") + tr.expressionOnly(&ty);
    t->columnTypes.push_back(ty);
    t->kind = StatementKind::Select;
    return t;
}

} // namespace oda::embedded
