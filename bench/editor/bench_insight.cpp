// Code insight on a large schema: filling the completion cache of an owner with 20,000 tables and
// 15,000 public synonyms, the pop-up's list for a prefix from the filled cache, and the columns of
// a 300-column table after ".".
#include "connect/UtilsOracle.h"
#include "editor/Editor.h"
#include "editor/EditorTemplate.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QApplication>
#include <QTemporaryDir>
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
    return vornbench::exitCode();
}
