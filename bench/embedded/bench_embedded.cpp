// The embedded engine against raw SQLite on the same file: a 1,000,000-row scan, 100,000
// single-row INSERTs in one transaction, and the grid frame's column query on 2,000 tables.
#include <cstdio>
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/OdaDriver.h"
#include "support/BenchReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace oda;

namespace {

std::vector<BindParam> none;

void run(IConnection &c, const QString &sql, std::vector<BindParam> &p = none)
{
    auto st = c.createStatement();
    st->prepare(sql);
    st->execute(p);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    embedded::SetDatabaseFolder(dir.path());
    embedded::RegisterEmbeddedDriver();
    embedded::CreateDatabase("BENCH", "CREATE USER B IDENTIFIED BY b;\nGRANT CONNECT, RESOURCE TO B;\n");
    auto drv = CreateDriver("embedded");
    ConnectParams cp;
    cp.server = "BENCH";
    cp.userName = "b";
    cp.password = "b";
    auto c = drv->connect(cp);
    const QByteArray file = embedded::DatabaseFile("BENCH").toUtf8();

    // ---- scan
    run(*c, "CREATE TABLE SCAN (ID NUMBER(10), NAME VARCHAR2(40), AMOUNT NUMBER(12,2), CREATED DATE,"
            " CODE VARCHAR2(10), QTY NUMBER, NOTE VARCHAR2(100), FLAG CHAR(1))");
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(file.constData(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO \"B.SCAN\" VALUES (?1, 'name ' || ?1, ?1 * 1.5, '2020-01-02 03:04:05', 'C' || (?1 % 100), ?1 % 7, 'some note text', 'Y')", -1, &ins, nullptr);
        for (int i = 0; i < 1000000; ++i) {
            sqlite3_bind_int(ins, 1, i);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);

        // Baseline: the same rows read with the C API into the same values the driver hands out.
        const double rawScan = vornbench::bestSeconds(3, [&] {
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(raw, "SELECT * FROM \"B.SCAN\"", -1, &q, nullptr);
            RowBlock rb;
            rb.columnCount = 8;
            while (sqlite3_step(q) == SQLITE_ROW) {
                for (int col = 0; col < 8; ++col) {
                    switch (sqlite3_column_type(q, col)) {
                    case SQLITE_INTEGER: rb.values.emplace_back(qlonglong(sqlite3_column_int64(q, col))); break;
                    case SQLITE_FLOAT: rb.values.emplace_back(sqlite3_column_double(q, col)); break;
                    case SQLITE_TEXT: {
                        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(q, col));
                        const int n = sqlite3_column_bytes(q, col);
                        if (col == 3) {
                            rb.values.emplace_back(QDateTime::fromString(QString::fromUtf8(p, n), Qt::ISODate));
                        } else {
                            rb.values.emplace_back(QString::fromUtf8(p, n));
                        }
                        break;
                    }
                    default: rb.values.emplace_back(); break;
                    }
                }
                if (rb.values.size() >= 8 * 1000)
                    rb.values.clear();
            }
            sqlite3_finalize(q);
        });
        const double engineScan = vornbench::bestSeconds(3, [&] {
            auto st = c->createStatement();
            st->prepare("SELECT * FROM SCAN");
            st->execute(none);
            RowBlock rb;
            while (st->fetch(rb, 1000) > 0)
                rb.values.clear();
        });
        vornbench::report("engine.scan_vs_raw", engineScan / rawScan, "x", vornbench::Op::LessEqual, 1.5);

        // ---- inserts
        run(*c, "CREATE TABLE INS (ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(40), AMOUNT NUMBER(12,2))");
        const double rawIns = vornbench::bestSeconds(3, [&] {
            sqlite3_exec(raw, "BEGIN; DELETE FROM \"B.INS\"", nullptr, nullptr, nullptr);
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(raw, "INSERT INTO \"B.INS\" (\"ID\", \"NAME\", \"AMOUNT\") VALUES (?1, ?2, ?3)", -1, &q, nullptr);
            for (int i = 0; i < 100000; ++i) {
                sqlite3_bind_int(q, 1, i);
                const QByteArray name = QByteArray("name ") + QByteArray::number(i);
                sqlite3_bind_text(q, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(q, 3, i * 0.5);
                sqlite3_step(q);
                sqlite3_reset(q);
            }
            sqlite3_finalize(q);
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        });
        sqlite3_close(raw);
        const double engineIns = vornbench::bestSeconds(3, [&] {
            auto st = c->createStatement();
            st->prepare("INSERT INTO INS (ID, NAME, AMOUNT) VALUES (:id, :name, :amount)");
            std::vector<BindParam> p(3);
            p[0].name = "id";
            p[1].name = "name";
            p[2].name = "amount";
            for (int i = 0; i < 100000; ++i) {
                p[0].value = i;
                p[1].value = QStringLiteral("name %1").arg(i);
                p[2].value = i * 0.5;
                st->execute(p);
            }
            c->rollback();
        });
        vornbench::report("engine.insert_vs_raw", engineIns / rawIns, "x", vornbench::Op::LessEqual, 3.0);
    }

    // ---- dictionary query on a schema of 2,000 tables
    {
        QString script;
        for (int i = 0; i < 2000; ++i)
            script += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30) NOT NULL, CREATED DATE DEFAULT SYSDATE, AMOUNT NUMBER(10,2), NOTE VARCHAR2(200 CHAR));\n").arg(i);
        embedded::RunAdminScript("BENCH", script);
        auto st = c->createStatement();
        const QString sql = "SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE\n, DATA_DEFAULT\n, DATA_TYPE, DATA_PRECISION, DATA_SCALE, DATA_LENGTH\n"
                            ", DATA_TYPE_OWNER\n, CHAR_LENGTH\n, DECODE( CHAR_USED, 'B', DATA_LENGTH, CHAR_LENGTH) || DECODE( CHAR_USED, :L, '', decode(CHAR_USED,'B', ' BYTE', ' CHAR')) LENGTH_DEF\n"
                            ", VIRTUAL_COLUMN, HIDDEN_COLUMN\n, IDENTITY_COLUMN\nFROM ALL_TAB_COLS C\nWHERE C.OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME\n"
                            "and user_generated = 'YES'\nORDER BY COLUMN_ID";
        {
            // The schema really holds the 2,000 tables the figure is about.
            auto cnt = c->createStatement();
            cnt->prepare("SELECT count(*) FROM ALL_TABLES WHERE OWNER = 'B'");
            std::vector<BindParam> none;
            cnt->execute(none);
            RowBlock rb;
            cnt->fetch(rb, 1);
            if (rb.rowCount() != 1 || rb.at(0, 0).toLongLong() < 2000) {
                std::fprintf(stderr, "bench: engine.dict_query_ms: the schema has %lld tables, fewer than 2000\n",
                             rb.rowCount() ? rb.at(0, 0).toLongLong() : -1LL);
                return 1;
            }
        }
        int k = 0;
        QStringList wrong;
        const QStringList expectedColumns = {"1|ID|N||NUMBER", "2|NAME|N||VARCHAR2", "3|CREATED|Y|SYSDATE|DATE",
                                             "4|AMOUNT|Y||NUMBER", "5|NOTE|Y||VARCHAR2"};
        const double q = vornbench::bestSeconds(20, [&] {
            st->prepare(sql);
            std::vector<BindParam> p(3);
            p[0].name = "L";
            p[0].value = "B";
            p[1].name = "OWNER";
            p[1].value = "B";
            p[2].name = "TABLE_NAME";
            p[2].value = QStringLiteral("T%1").arg((k++ * 97) % 2000);
            st->execute(p);
            RowBlock rb;
            while (st->fetch(rb, 100) > 0) {
            }
            // Every run must return the table's own columns, in order, with their length texts.
            QStringList got;
            for (int r = 0; r < rb.rowCount(); ++r)
                got << QStringLiteral("%1|%2|%3|%4|%5").arg(rb.at(r, 0).toString(), rb.at(r, 1).toString(), rb.at(r, 2).toString(),
                                                            rb.at(r, 3).toString().trimmed(), rb.at(r, 4).toString());
            if (got != expectedColumns || rb.at(4, 10).toString() != QLatin1String("200 CHAR"))
                wrong = got;
        });
        if (!wrong.isEmpty() || k == 0) {
            std::fprintf(stderr, "bench: engine.dict_query_ms: the column query returned %s\n", qPrintable(wrong.join(", ")));
            return 1;
        }
        vornbench::report("engine.dict_query_ms", q * 1000.0, "ms", vornbench::Op::Less, 20.0);
    }
    return vornbench::exitCode();
}
