// A scripted in-memory driver for the layer's tests: a query returns the configured result, other
// statements are logged with their binds; fetch can be slowed and broken to test the worker.
#pragma once
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraSqlParser.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <memory>

namespace fake {

struct Executed
{
    QString sql;
    std::vector<oda::BindParam> binds;
};

struct Server
{
    std::vector<oda::ColumnDesc> columns;
    std::vector<std::vector<QVariant>> rows; // used when generatedRows == 0
    int generatedRows = 0;                   // rows made on the fly: column c of row r = r * 10 + c
    int fetchDelayMs = 0;                    // sleep before each fetch call
    qint64 rowsAffected = 1;
    int failNextCode = 0;                    // the next execute fails with this code
    QVariant lockRowValue;                   // when set, a FOR UPDATE query returns this in column 0
    int lockRows = 1;
    QMutex mutex;
    std::vector<Executed> log;
    std::atomic<bool> broken{false};
    std::atomic<int> fetchCalls{0};
    int connects = 0;

    std::vector<Executed> takeLog()
    {
        QMutexLocker l(&mutex);
        std::vector<Executed> out;
        out.swap(log);
        return out;
    }
};

inline oda::ColumnDesc Col(const QString &name, oda::OraType type, int precision = 0, int scale = 0, const QString &table = QString())
{
    oda::ColumnDesc c;
    c.name = name;
    c.type = type;
    c.precision = precision;
    c.scale = scale;
    c.dataSize = type == oda::OraType::Varchar2 ? 30 : 0;
    c.charLength = type == oda::OraType::Varchar2 ? 30 : 0;
    c.typeName = type == oda::OraType::Number ? QStringLiteral("NUMBER") : QStringLiteral("VARCHAR2");
    if (!table.isEmpty()) {
        c.originTable = table;
        c.originColumn = name;
    }
    return c;
}

class Statement : public oda::IStatement
{
public:
    explicit Statement(Server *s) : m_s(s) {}
    void prepare(const QString &sql) override
    {
        const int bad = sql.indexOf(QLatin1String("SYNTAX_ERROR"));
        if (bad >= 0)
            throw oda::EOraError(900, oda::EOraError::Format(900, QStringLiteral("invalid SQL statement: ") + sql), bad);
        m_sql = sql;
        m_kind = oda::ParseStatementKind(sql);
    }
    oda::StatementKind kind() const override { return m_kind; }
    QStringList bindNames() const override
    {
        QStringList l;
        for (const auto &b : oda::ScanBinds(m_sql))
            l << b.name;
        return l;
    }
    void execute(std::vector<oda::BindParam> &params) override
    {
        {
            QMutexLocker l(&m_s->mutex);
            m_s->log.push_back({m_sql, params});
            if (m_s->failNextCode) {
                const int code = m_s->failNextCode;
                m_s->failNextCode = 0;
                throw oda::EOraError(code, oda::EOraError::Format(code, QStringLiteral("failure in ") + m_sql));
            }
        }
        m_pos = 0;
        m_forUpdate = m_sql.contains(QLatin1String("FOR UPDATE"));
        for (auto &p : params) {
            if (p.direction != oda::ParamDirection::In && p.type == oda::ParamType::Cursor) {
                // A REF CURSOR over the configured result, as "OPEN :c FOR SELECT ..." gives.
                auto cursor = std::make_shared<Statement>(m_s);
                cursor->m_kind = oda::StatementKind::Select;
                p.value = QVariant::fromValue(oda::CursorPtr(cursor));
            } else if (p.direction == oda::ParamDirection::Out)
                p.value = QStringLiteral("out:") + p.name;
            else if (p.direction == oda::ParamDirection::InOut)
                p.value = p.value.toLongLong() * 2;
        }
        m_rows = m_kind == oda::StatementKind::Select ? 0 : m_s->rowsAffected;
    }
    std::vector<oda::ColumnDesc> describe() override
    {
        if (m_forUpdate)
            return {Col(QStringLiteral("X"), oda::OraType::Varchar2)};
        return m_s->columns;
    }
    int fetch(oda::RowBlock &out, int maxRows) override
    {
        ++m_s->fetchCalls;
        if (m_s->fetchDelayMs)
            QThread::msleep(ulong(m_s->fetchDelayMs));
        if (m_s->broken.exchange(false))
            throw oda::EOraError(1013, oda::EOraError::Format(1013, QStringLiteral("user requested cancel of current operation")));
        if (m_forUpdate) {
            if (m_pos >= m_s->lockRows)
                return 0;
            out.columnCount = 1;
            out.values.push_back(m_s->lockRowValue);
            ++m_pos;
            return 1;
        }
        const int cols = int(m_s->columns.size());
        const int total = m_s->generatedRows ? m_s->generatedRows : int(m_s->rows.size());
        int n = 0;
        while (n < maxRows && m_pos < total) {
            for (int c = 0; c < cols; ++c)
                out.values.push_back(m_s->generatedRows ? QVariant(qlonglong(m_pos) * 10 + c) : m_s->rows[size_t(m_pos)][size_t(c)]);
            ++m_pos;
            ++n;
        }
        m_rows += n;
        return n;
    }
    qint64 rowsAffected() const override { return m_rows; }
    void close() override { m_pos = 1 << 30; }

private:
    Server *m_s;
    QString m_sql;
    oda::StatementKind m_kind = oda::StatementKind::Unknown;
    int m_pos = 0;
    qint64 m_rows = 0;
    bool m_forUpdate = false;
};

class Connection : public oda::IConnection
{
public:
    explicit Connection(Server *s) : m_s(s) {}
    std::unique_ptr<oda::IStatement> createStatement() override { return std::make_unique<Statement>(m_s); }
    void commit() override { QMutexLocker l(&m_s->mutex); m_s->log.push_back({QStringLiteral("COMMIT"), {}}); }
    void rollback() override { QMutexLocker l(&m_s->mutex); m_s->log.push_back({QStringLiteral("ROLLBACK"), {}}); }
    void breakExecution() override { m_s->broken = true; }
    QString serverVersion() const override { return QStringLiteral("12.2.0.1.0"); }
    QString serverVersionBanner() const override { return QStringLiteral("Fake Database 12.2.0.1.0"); }
    oda::LogonInfo logonInfo() const override { return {}; }
    void changePassword(const QString &, const QString &newPassword) override { m_s->log.push_back({QStringLiteral("PASSWORD ") + newPassword, {}}); }
    bool isAlive() const override { return true; }

private:
    Server *m_s;
};

inline Server *&CurrentServer()
{
    static Server *s = nullptr;
    return s;
}

class Driver : public oda::IDriver
{
public:
    QString name() const override { return QStringLiteral("fake"); }
    std::unique_ptr<oda::IConnection> connect(const oda::ConnectParams &p) override
    {
        if (p.password == QLatin1String("expired"))
            throw oda::EOraError(28001, oda::EOraError::Format(28001, QStringLiteral("the password has expired")));
        if (p.password != QLatin1String("tiger") && p.password != QLatin1String("new"))
            throw oda::EOraError(1017, oda::EOraError::Format(1017, QStringLiteral("invalid username/password; logon denied")));
        ++CurrentServer()->connects;
        return std::make_unique<Connection>(CurrentServer());
    }
    std::unique_ptr<oda::IConnection> changePasswordAndConnect(const oda::ConnectParams &, const QString &) override
    {
        ++CurrentServer()->connects;
        return std::make_unique<Connection>(CurrentServer());
    }
};

} // namespace fake
