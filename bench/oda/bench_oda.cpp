// Data-access layer figures: fetching 1,000,000 rows of 8 columns through TOraQuery against a raw
// SQLite C API loop over the same file, and the tokenizer's throughput on a 20 MB script.
// Until the embedded engine answers SELECT, the query runs on a minimal SQLite driver defined
// here, so that the figure is the layer's own cost (driver values + row storage + navigation).
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/OraTokenizer.h"
#include "support/BenchReport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace oda;

namespace {

constexpr int kRows = 1000000;

class LiteStatement : public IStatement
{
public:
    explicit LiteStatement(sqlite3 *db) : m_db(db) {}
    ~LiteStatement() override { sqlite3_finalize(m_st); }
    void prepare(const QString &sql) override
    {
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &m_st, nullptr) != SQLITE_OK)
            throw EOraError(900, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    StatementKind kind() const override { return StatementKind::Select; }
    QStringList bindNames() const override { return {}; }
    void execute(std::vector<BindParam> &) override { sqlite3_reset(m_st); }
    std::vector<ColumnDesc> describe() override
    {
        std::vector<ColumnDesc> cols;
        for (int c = 0; c < sqlite3_column_count(m_st); ++c) {
            ColumnDesc d;
            d.name = QString::fromUtf8(sqlite3_column_name(m_st, c));
            const char *t = sqlite3_column_decltype(m_st, c);
            const QByteArray type = t ? QByteArray(t).toUpper() : QByteArray();
            d.type = type.contains("INT") ? OraType::Number : type.contains("REAL") ? OraType::BinaryDouble : OraType::Varchar2;
            d.precision = type.contains("INT") ? 18 : 0;
            cols.push_back(d);
        }
        return cols;
    }
    int fetch(RowBlock &out, int maxRows) override
    {
        const int cols = sqlite3_column_count(m_st);
        out.columnCount = cols;
        out.values.reserve(out.values.size() + size_t(maxRows) * size_t(cols));
        int n = 0;
        while (n < maxRows && sqlite3_step(m_st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER: out.values.emplace_back(qlonglong(sqlite3_column_int64(m_st, c))); break;
                case SQLITE_FLOAT: out.values.emplace_back(sqlite3_column_double(m_st, c)); break;
                case SQLITE_NULL: out.values.emplace_back(); break;
                default:
                    out.values.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)),
                                                              sqlite3_column_bytes(m_st, c)));
                }
            }
            ++n;
        }
        return n;
    }
    qint64 rowsAffected() const override { return 0; }
    void close() override { sqlite3_reset(m_st); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

class LiteConnection : public IConnection
{
public:
    explicit LiteConnection(const QString &file) { sqlite3_open(file.toUtf8().constData(), &m_db); }
    ~LiteConnection() override { sqlite3_close(m_db); }
    std::unique_ptr<IStatement> createStatement() override { return std::make_unique<LiteStatement>(m_db); }
    void commit() override {}
    void rollback() override {}
    void breakExecution() override { sqlite3_interrupt(m_db); }
    QString serverVersion() const override { return QStringLiteral("12.2.0.1.0"); }
    QString serverVersionBanner() const override { return serverVersion(); }
    LogonInfo logonInfo() const override { return {}; }
    void changePassword(const QString &, const QString &) override {}
    bool isAlive() const override { return true; }

private:
    sqlite3 *m_db = nullptr;
};

class LiteDriver : public IDriver
{
public:
    QString name() const override { return QStringLiteral("benchlite"); }
    std::unique_ptr<IConnection> connect(const ConnectParams &p) override { return std::make_unique<LiteConnection>(p.server); }
    std::unique_ptr<IConnection> changePasswordAndConnect(const ConnectParams &p, const QString &) override { return connect(p); }
};

void makeFile(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t (a INTEGER, b INTEGER, c REAL, d TEXT, e TEXT, f INTEGER, g REAL, h TEXT);"
                     "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_int64(ins, 2, i % 97);
        sqlite3_bind_double(ins, 3, i * 0.5);
        const QByteArray d = "name " + QByteArray::number(i % 1000);
        sqlite3_bind_text(ins, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, "SALESMAN", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 6, 7000 + i % 50);
        sqlite3_bind_double(ins, 7, 1.25);
        if (i % 3)
            sqlite3_bind_text(ins, 8, "x", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(ins, 8);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double rawLoop(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    double sum = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT a, b, c, d, e, f, g, h FROM t", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += double(sqlite3_column_int64(st, 0)) + double(sqlite3_column_int64(st, 1)) + sqlite3_column_double(st, 2);
            sum += sqlite3_column_bytes(st, 3) + sqlite3_column_bytes(st, 4);
            sum += double(sqlite3_column_int64(st, 5)) + sqlite3_column_double(st, 6) + sqlite3_column_bytes(st, 7);
            sum += sqlite3_column_text(st, 3)[0] + sqlite3_column_text(st, 4)[0];
        }
        sqlite3_finalize(st);
    });
    sqlite3_close(db);
    if (sum == 42)
        std::printf("!");
    return secs;
}

double layerLoop(const QString &file)
{
    RegisterDriver("benchlite", [] { return std::make_unique<LiteDriver>(); });
    TOraSession session;
    session.SetDriverKind("benchlite");
    session.SetServer(file);
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQLText("SELECT a, b, c, d, e, f, g, h FROM t");
    q.SetFetchAll(true);
    int rows = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        q.Close();
        q.Open();
        rows = q.RecordCount();
    });
    if (rows != kRows)
        std::printf("wrong row count %d\n", rows);
    return secs;
}

void tokenizerThroughput()
{
    const QString chunk = QStringLiteral(
        "SELECT e.empno, e.ename, d.dname, 'It''s a literal', q'[quoted;text]', 1.5e3, :bind1, &macro\n"
        "  FROM scott.emp e JOIN \"SCOTT\".\"DEPT\" d ON d.deptno = e.deptno -- line comment\n"
        " WHERE e.sal > 1000 /* block\n comment */ AND e.hiredate < SYSDATE - 30 ORDER BY 1, 2;\n"
        "BEGIN\n  x := NVL(y, 0) || 'abc';\n  IF x <> 3 THEN p(a => 1); END IF;\nEND;\n/\n");
    QString script;
    const qsizetype target = 20 * 1024 * 1024;
    script.reserve(target + chunk.size());
    while (script.size() < target) // ASCII: characters are bytes
        script += chunk;
    const double mb = double(script.toUtf8().size()) / (1024.0 * 1024.0);
    qint64 tokens = 0;
    const double secs = vornbench::bestSeconds(3, [&] {
        OraLexer lexer(script);
        Token t;
        tokens = 0;
        while (lexer.next(t))
            ++tokens;
    });
    if (tokens == 0)
        std::printf("no tokens\n");
    vornbench::report(QStringLiteral("oda.tokenizer_mb_s"), mb / secs, QStringLiteral("MB/s"), vornbench::Op::GreaterEqual, 100);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.db");
    makeFile(file);
    const double raw = rawLoop(file);
    const double layer = layerLoop(file);
    std::printf("raw %.3f s, layer %.3f s for %d rows\n", raw, layer, kRows);
    vornbench::report(QStringLiteral("oda.fetch_vs_raw"), layer / raw, QStringLiteral("x"), vornbench::Op::LessEqual, 2.0);
    tokenizerThroughput();
    return vornbench::exitCode();
}
