// Code insight on a large schema: filling the completion cache of an owner with 20,000 tables and
// 15,000 public synonyms, the pop-up's list for a prefix from the filled cache, the columns of
// a 300-column table after ".", and the longest stall of the event loop while a completion's
// lookup runs against a server that takes 200 ms for every prepare, describe, execute and fetch.
#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "platform/oda/OdaDriver.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kTables = 20000;
constexpr int kSynonyms = 15000;
constexpr int kBigColumns = 300;

QString schemaScript()
{
    QString s = QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    QStringList cols;
    for (int i = 0; i < kBigColumns; ++i)
        cols << QStringLiteral("C%1 %2").arg(i).arg(i % 2 ? QStringLiteral("NUMBER") : QStringLiteral("VARCHAR2(40)"));
    s += QStringLiteral("CREATE TABLE B.BIG (%1);\n").arg(cols.join(QStringLiteral(", ")));
    for (int i = 1; i < kTables; ++i)
        s += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER);\n").arg(i);
    for (int i = 0; i < kSynonyms; ++i)
        s += QStringLiteral("CREATE PUBLIC SYNONYM S%1 FOR B.T%2;\n").arg(i).arg(i + 1);
    return s;
}

// The embedded database behind a slow line: every driver call of a statement waits first.
constexpr int kServerDelayMs = 200;

class SlowStatement : public oda::IStatement
{
public:
    explicit SlowStatement(std::unique_ptr<oda::IStatement> inner) : m_inner(std::move(inner)) {}
    void prepare(const QString &sql) override { wait(), m_inner->prepare(sql); }
    oda::StatementKind kind() const override { return m_inner->kind(); }
    QStringList bindNames() const override { return m_inner->bindNames(); }
    void execute(std::vector<oda::BindParam> &params) override { wait(), m_inner->execute(params); }
    std::vector<oda::ColumnDesc> describe() override { return wait(), m_inner->describe(); }
    int fetch(oda::RowBlock &out, int maxRows) override { return wait(), m_inner->fetch(out, maxRows); }
    qint64 rowsAffected() const override { return m_inner->rowsAffected(); }
    void close() override { m_inner->close(); }
    int warningCode() const override { return m_inner->warningCode(); }

private:
    static void wait() { QThread::msleep(kServerDelayMs); }
    std::unique_ptr<oda::IStatement> m_inner;
};

class SlowConnection : public oda::IConnection
{
public:
    explicit SlowConnection(std::unique_ptr<oda::IConnection> inner) : m_inner(std::move(inner)) {}
    std::unique_ptr<oda::IStatement> createStatement() override
    {
        return std::make_unique<SlowStatement>(m_inner->createStatement());
    }
    void commit() override { m_inner->commit(); }
    void rollback() override { m_inner->rollback(); }
    void breakExecution() override { m_inner->breakExecution(); }
    QString serverVersion() const override { return m_inner->serverVersion(); }
    QString serverVersionBanner() const override { return m_inner->serverVersionBanner(); }
    oda::LogonInfo logonInfo() const override { return m_inner->logonInfo(); }
    void changePassword(const QString &o, const QString &n) override { m_inner->changePassword(o, n); }
    bool isAlive() const override { return m_inner->isAlive(); }

private:
    std::unique_ptr<oda::IConnection> m_inner;
};

class SlowDriver : public oda::IDriver
{
public:
    QString name() const override { return QStringLiteral("slowembedded"); }
    std::unique_ptr<oda::IConnection> connect(const oda::ConnectParams &p) override
    {
        return std::make_unique<SlowConnection>(inner().connect(p));
    }
    std::unique_ptr<oda::IConnection> changePasswordAndConnect(const oda::ConnectParams &p, const QString &n) override
    {
        return std::make_unique<SlowConnection>(inner().changePasswordAndConnect(p, n));
    }

private:
    oda::IDriver &inner()
    {
        if (!m_inner)
            m_inner = oda::CreateDriver(QStringLiteral("embedded"));
        return *m_inner;
    }
    std::unique_ptr<oda::IDriver> m_inner;
};

int fail(const char *what)
{
    std::fprintf(stderr, "bench: insight: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    oda::embedded::SetDatabaseFolder(dir.path());
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("INSIGHTBENCH"), schemaScript());

    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("INSIGHTBENCH"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery qyTemp;
    qyTemp.SetSession(&session);
    ServerVersion = ParseServerVersion(session.ServerVersion());
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &qyTemp;
    UtilsOracleContext().SelectedSchemaText = [] { return QStringLiteral("B"); };

    TfrmEditorTemplate tmpl(nullptr, dir.path() + QStringLiteral("/cfg"), dir.path());
    int filled = 0;
    const double fill = vornbench::bestSeconds(3, [&] {
        tmpl.Clear4NewConnection();
        tmpl.FillAutoCompletionObj(QStringLiteral("B"));
        QStringList items, display;
        tmpl.GetAutoCompletionObj(QStringLiteral("B"), QString(), items, display);
        filled = int(items.size());
    });
    // The owner's tables, the public synonyms, 18 exceptions and 19 type names (and the public
    // synonyms the database ships, such as DUAL).
    if (filled < kTables + kSynonyms + 18 + 19 || filled > kTables + kSynonyms + 18 + 19 + 100) {
        std::fprintf(stderr, "bench: insight: %d entries\n", filled);
        return fail("the cache holds the wrong entries");
    }
    vornbench::report(QStringLiteral("insight.cache_fill_ms"), fill * 1000, QStringLiteral("ms"), vornbench::Op::Less, 1000);

    TfraEditor editor;
    editor.OnCreate();
    editor.AttachTemplateComponents();
    editor.SetText(QStringLiteral("SELECT * FROM T19"), QString(), QStringLiteral("SQL"));
    editor.SyntaxMemo->setSel(int(editor.Text().size()), 0);
    QStringList items, display;
    const double complete = vornbench::bestSeconds(20, [&] {
        items.clear();
        editor.SyntaxMemoAutoComplete(items, display, u'.');
    });
    if (items.size() != 1111) // T19, T190..T199, T1900..T1999 and T19000..T19999
        return fail("the prefix list is wrong");
    vornbench::report(QStringLiteral("insight.complete_ms"), complete * 1000, QStringLiteral("ms"), vornbench::Op::Less, 20);

    editor.SetText(QStringLiteral("SELECT b. FROM big b"), QString(), QStringLiteral("SQL"));
    editor.SyntaxMemo->setSel(9, 0);
    editor.SyntaxMemoAutoComplete(items, display, u'.'); // warms the dictionary
    const double columns = vornbench::bestSeconds(10, [&] { editor.SyntaxMemoAutoComplete(items, display, u'.'); });
    if (items.size() != kBigColumns)
        return fail("the column list is wrong");
    vornbench::report(QStringLiteral("insight.columns_ms"), columns * 1000, QStringLiteral("ms"), vornbench::Op::Less, 30);

    // The same completion against the slow server: the editor's event loop must keep turning.
    oda::RegisterDriver(QStringLiteral("slowembedded"), [] { return std::make_unique<SlowDriver>(); });
    oda::TOraSession slow;
    slow.SetDriverKind(QStringLiteral("slowembedded"));
    slow.SetServer(QStringLiteral("INSIGHTBENCH"));
    slow.SetUsername(QStringLiteral("B"));
    slow.SetPassword(QStringLiteral("b"));
    slow.Connect();
    UtilsOracleContext().OraSession = &slow;
    oda::TOraQuery slowTemp;
    slowTemp.SetSession(&slow);
    UtilsOracleContext().qyTemp = &slowTemp;
    tmpl.Clear4NewConnection();
    editor.SetText(QStringLiteral("SELECT b. FROM big b"), QString(), QStringLiteral("SQL"));
    editor.SyntaxMemo->setSel(9, 0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QEventLoop loop;
    int slowItems = -1;
    ticker.start();
    lastTick = clock.elapsed();
    const bool started = editor.StartAutoComplete(
        [&](const QStringList &list, const QStringList &) {
            slowItems = int(list.size());
            loop.quit();
        },
        [&] { loop.quit(); });
    longest = std::max(longest, clock.elapsed() - lastTick); // the start itself counts too
    lastTick = clock.elapsed();
    if (!started)
        return fail("the slow completion did not start");
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    if (slowItems != kBigColumns)
        return fail("the slow column list is wrong");
    std::fprintf(stdout, "bench: insight: the slow completion took %lld ms\n", static_cast<long long>(clock.elapsed()));
    vornbench::report(QStringLiteral("insight.gui_stall_ms"), double(longest), QStringLiteral("ms"), vornbench::Op::Less, 20);
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &qyTemp;
    return vornbench::exitCode();
}
