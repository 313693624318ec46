// The dictionary cache on a schema of 2,000 tables: OpenTable on a warm cache, and a cold open of
// a 300-column table with 20 foreign keys including every list the table grid reads. The plain
// column query through the data-access layer is run alongside as the baseline.
#include "connect/DictCache.h"
#include "connect/UtilsOracle.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/BenchReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kTables = 2000;
constexpr int kMasters = 20;
constexpr int kBigColumns = 300;
constexpr int kDetails = 10;

QString schemaScript()
{
    QString s = QStringLiteral("CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    for (int i = 0; i < kMasters; ++i)
        s += QStringLiteral("CREATE TABLE B.M%1 (ID NUMBER CONSTRAINT PK_M%1 PRIMARY KEY, NAME VARCHAR2(30));\n").arg(i);
    QStringList cols{QStringLiteral("ID NUMBER CONSTRAINT PK_BIG PRIMARY KEY")};
    for (int i = 0; i < kMasters; ++i)
        cols << QStringLiteral("M%1_ID NUMBER CONSTRAINT FK_BIG_M%1 REFERENCES B.M%1").arg(i);
    for (int i = int(cols.size()); i < kBigColumns; ++i) {
        switch (i % 4) {
        case 0: cols << QStringLiteral("C%1 VARCHAR2(40 CHAR)").arg(i); break;
        case 1: cols << QStringLiteral("C%1 NUMBER(12,2)").arg(i); break;
        case 2: cols << QStringLiteral("C%1 DATE DEFAULT SYSDATE").arg(i); break;
        default: cols << QStringLiteral("C%1 VARCHAR2(200) NOT NULL").arg(i); break;
        }
    }
    s += QStringLiteral("CREATE TABLE B.BIG (%1);\n").arg(cols.join(QStringLiteral(", ")));
    s += QStringLiteral("CREATE INDEX B.BIG_C21_IX ON B.BIG (C21, C22);\n");
    const int rest = kTables - kMasters - 1;
    for (int i = 0; i < rest; ++i) {
        const QString ref = i < kDetails ? QStringLiteral(" CONSTRAINT FK_T%1_BIG REFERENCES B.BIG").arg(i) : QString();
        s += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER PRIMARY KEY, BIG_ID NUMBER%2, NAME VARCHAR2(30) NOT NULL, "
                            "CREATED DATE DEFAULT SYSDATE, AMOUNT NUMBER(10,2));\n")
                 .arg(i)
                 .arg(ref);
    }
    return s;
}

bool fail(const char *what)
{
    std::fprintf(stderr, "bench: dict: %s\n", what);
    return false;
}

// Everything the table grid reads when it opens a table; false when the cache holds the wrong thing.
bool readLikeTheGrid(TTableCache &t)
{
    if (t.FieldNames().Count() != kBigColumns)
        return fail("the big table's columns are wrong");
    if (t.KeyFields() != QStringList{QStringLiteral("ID")} || !t.HasKey())
        return fail("the big table's key is wrong");
    if (t.FKeyCols().Count() != kMasters || t.MasterTables().Count() != kMasters)
        return fail("the big table's foreign keys are wrong");
    if (t.DetailTables().Count() != kDetails)
        return fail("the big table's detail tables are wrong");
    if (t.PrimaryKeyCols().Count() != 1 || !t.IndexedCols().Contains(QStringLiteral("C21")))
        return fail("the big table's key or index columns are wrong");
    if (t.GetFieldNamesAsString(true).count(QLatin1Char(',')) != kBigColumns - 1)
        return fail("the big table's select list is wrong");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    oda::embedded::SetDatabaseFolder(dir.path());
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("DICTBENCH"), schemaScript());

    oda::TOraSession session;
    session.SetDriverKind(QStringLiteral("embedded"));
    session.SetServer(QStringLiteral("DICTBENCH"));
    session.SetUsername(QStringLiteral("B"));
    session.SetPassword(QStringLiteral("b"));
    session.Connect();
    oda::TOraQuery qyTemp;
    qyTemp.SetSession(&session);
    ServerVersion = ParseServerVersion(session.ServerVersion());
    UtilsOracleContext().OraSession = &session;
    UtilsOracleContext().qyTemp = &qyTemp;

    if (SelectSingleValue(QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'B'")) != QString::number(kTables)) {
        fail("the schema does not hold 2,000 tables");
        return 1;
    }

    // Baseline: the column query alone, through the layer.
    oda::TOraQuery columns;
    columns.SetSession(&session);
    columns.SetSQLText(QStringLiteral("SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE, DATA_DEFAULT, DATA_TYPE, "
                                      "DATA_PRECISION, DATA_SCALE, DATA_LENGTH FROM ALL_TAB_COLS C "
                                      "WHERE C.OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME ORDER BY COLUMN_ID"));
    int baselineRows = 0;
    const double baseline = vornbench::bestSeconds(5, [&] {
        columns.ParamByName(QStringLiteral("OWNER"))->SetAsString(QStringLiteral("B"));
        columns.ParamByName(QStringLiteral("TABLE_NAME"))->SetAsString(QStringLiteral("BIG"));
        columns.Open();
        columns.FetchAllRows();
        baselineRows = columns.RecordCount();
        columns.Close();
    });
    if (baselineRows != kBigColumns) {
        fail("the baseline column query returned the wrong rows");
        return 1;
    }
    std::printf("dict: baseline column query of the 300-column table = %.2f ms\n", baseline * 1000.0);

    bool ok = true;
    TDictCache cache;
    const double cold = vornbench::bestSeconds(5, [&] {
        cache.OpenSchema(QStringLiteral("DICTBENCH"));
        ok = readLikeTheGrid(*cache.OpenTable(QStringLiteral("B"), QStringLiteral("BIG"), crmCheckDDLTime)) && ok;
    });
    if (!ok)
        return 1;
    std::printf("dict: cold open = %.1f x the baseline column query\n", cold / baseline);
    vornbench::report(QStringLiteral("dict.open_table_cold_ms"), cold * 1000.0, QStringLiteral("ms"), vornbench::Op::Less, 30.0);

    // Warm: every table of the schema cached, opened by name in turn.
    QStringList names;
    for (int i = 0; i < kMasters; ++i)
        names << QStringLiteral("M%1").arg(i);
    names << QStringLiteral("BIG");
    for (int i = 0; i < kTables - kMasters - 1; ++i)
        names << QStringLiteral("T%1").arg(i);
    const QString owner = QStringLiteral("B");
    for (const QString &n : names)
        cache.OpenTable(owner, n, crmReadAsIs);
    if (cache.TableCount() != kTables) {
        fail("the warm cache does not hold every table");
        return 1;
    }
    constexpr int kCalls = 200000;
    const TTableCache *seen = nullptr;
    const double warm = vornbench::bestSeconds(5, [&] {
        for (int i = 0; i < kCalls; ++i)
            seen = cache.OpenTable(owner, names[(i * 97) % kTables], crmReadAsIs);
    });
    if (!seen || cache.TableCount() != kTables) {
        fail("a warm open created an entry");
        return 1;
    }
    // Baseline of the warm figure: a hash lookup of the same keys, built the same way.
    QHash<QString, int> plain;
    for (int i = 0; i < kTables; ++i)
        plain.insert((owner + QLatin1Char('.') + names[i]).toUpper(), i);
    qint64 sum = 0;
    const double lookup = vornbench::bestSeconds(5, [&] {
        for (int i = 0; i < kCalls; ++i)
            sum += plain.value((owner + QLatin1Char('.') + names[(i * 97) % kTables]).toUpper());
    });
    std::printf("dict: baseline key lookup = %.3f us (checksum %lld)\n", lookup / kCalls * 1e6, static_cast<long long>(sum));
    vornbench::report(QStringLiteral("dict.open_table_warm_us"), warm / kCalls * 1e6, QStringLiteral("us"), vornbench::Op::Less, 2.0);

    UtilsOracleContext() = {};
    return vornbench::exitCode();
}
