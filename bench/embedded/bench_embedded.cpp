// The embedded engine against raw SQLite on the same file: a 1,000,000-row scan, 100,000
// single-row INSERTs in one transaction, and the grid frame's column query on 2,000 tables;
// and a logon with the statements the program runs after it ("bench_embedded logon" runs
// that figure alone, for a profile).
#include <cstdio>
#include <cstdlib>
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
    // Without TZ, glibc re-reads the zone file for every local date made; the scan makes a
    // million, and that cost would drown what is measured (as in the layer's fetch figure).
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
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

    // ---- logon: a new connection and the program's set-up and first queries on it. The
    // password check (PBKDF2 at the database's cost) is part of it, as it is of every logon.
    {
        const bool alone = argc > 1 && qstrcmp(argv[1], "logon") == 0;
        int failures = 0;
        auto fetchOne = [&](IConnection &lc, const QString &sql, std::vector<BindParam> &p) {
            auto st = lc.createStatement();
            st->prepare(sql);
            st->execute(p);
            RowBlock rb;
            st->fetch(rb, 10);
            return rb.rowCount() ? rb.at(0, 0).toString() : QString();
        };
        const auto logon = [&] {
            auto lc = drv->connect(cp);
            run(*lc, "alter session set plscope_settings='identifiers:all'");
            fetchOne(*lc, "SELECT ROUND(EXPIRY_DATE-SYSDATE) FROM USER_USERS WHERE USERNAME = USER AND ACCOUNT_STATUS LIKE 'EXPIRED%GRACE%'", none);
            std::vector<BindParam> module(2);
            module[0].name = "MODULE";
            module[0].value = "bench 1.0";
            module[1].name = "ACTION";
            module[1].value = "main window";
            run(*lc, "BEGIN dbms_application_info.set_module(:MODULE, :ACTION); END;", module);
            run(*lc, "ALTER SESSION SET CURRENT_SCHEMA = \"B\"");
            const QString sid = fetchOne(*lc, "select 'SID: ' || to_char(sid) || ':' || to_char(serial#) || '; ' || to_char(audsid)"
                                              " from sys.v_$session where audsid = userenv('SESSIONID')", none);
            fetchOne(*lc, "SELECT * FROM SESSION_PRIVS WHERE PRIVILEGE IN ('SELECT ANY DICTIONARY', 'SELECT ANY TABLE')"
                          " UNION SELECT * FROM SESSION_ROLES WHERE ROLE IN ('DBA')", none);
            fetchOne(*lc, "select Dbms_transaction.LOCAL_TRANSACTION_ID from dual", none);
            const QString module2 = fetchOne(*lc, "SELECT MODULE FROM V$SESSION WHERE AUDSID = USERENV('SESSIONID')", none);
            if (!sid.startsWith(QLatin1String("SID: ")) || module2 != QLatin1String("bench 1.0"))
                ++failures;
        };
        const double secs = vornbench::bestSeconds(alone ? 300 : 30, logon);
        if (failures) {
            std::fprintf(stderr, "bench: engine.logon_ms: the session's rows were not as set (%d runs)\n", failures);
            return 1;
        }
        vornbench::report("engine.logon_ms", secs * 1000.0, "ms", vornbench::Op::Less, 20.0);
        if (alone)
            return vornbench::exitCode();
    }

    // ---- scan
    // Every row's date is its own, so that no cache of parsed dates in the engine can shortcut the scan.
    run(*c, "CREATE TABLE SCAN (ID NUMBER(10), NAME VARCHAR2(40), AMOUNT NUMBER(12,2), CREATED DATE,"
            " CODE VARCHAR2(10), QTY NUMBER, NOTE VARCHAR2(100), FLAG CHAR(1))");
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(file.constData(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO \"B.SCAN\" VALUES (?1, 'name ' || ?1, ?1 * 1.5, datetime('2000-01-01 00:00:00', (?1 * 97) || ' seconds'), 'C' || (?1 % 100), ?1 % 7, 'some note text', 'Y')", -1, &ins, nullptr);
        for (int i = 0; i < 1000000; ++i) {
            sqlite3_bind_int(ins, 1, i);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);

        // Baseline, the true limit: the same rows read with sqlite3_column_* alone (no Qt values,
        // no date parsing); a checksum keeps the reads.
        unsigned long long checksum = 0;
        const double rawScan = vornbench::bestSeconds(3, [&] {
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(raw, "SELECT * FROM \"B.SCAN\"", -1, &q, nullptr);
            while (sqlite3_step(q) == SQLITE_ROW) {
                for (int col = 0; col < 8; ++col) {
                    switch (sqlite3_column_type(q, col)) {
                    case SQLITE_INTEGER: checksum += static_cast<unsigned long long>(sqlite3_column_int64(q, col)); break;
                    case SQLITE_FLOAT: checksum += static_cast<unsigned long long>(sqlite3_column_double(q, col)); break;
                    case SQLITE_TEXT: {
                        const auto *p = sqlite3_column_text(q, col);
                        checksum += static_cast<unsigned long long>(sqlite3_column_bytes(q, col)) + (p ? p[0] : 0);
                        break;
                    }
                    default: break;
                    }
                }
            }
            sqlite3_finalize(q);
        });
        std::printf("raw checksum %llu\n", checksum);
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
        // ---- SUM over 1,000,000 NUMBER(12,2) values: exact decimal against SQLite's sum of REALs
        run(*c, "CREATE TABLE DSUM (AMOUNT NUMBER(12,2))");
        {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(raw, "INSERT INTO \"B.DSUM\" VALUES (?1)", -1, &q, nullptr);
            long long cents = 0;
            for (int i = 0; i < 1000000; ++i) {
                const long long v = (i * 7919LL) % 1000000000LL; // up to 9,999,999.99
                cents += v;
                sqlite3_bind_double(q, 1, double(v) / 100.0);
                sqlite3_step(q);
                sqlite3_reset(q);
            }
            sqlite3_finalize(q);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            double rawSum = 0;
            const double rawSecs = vornbench::bestSeconds(3, [&] {
                sqlite3_stmt *s = nullptr;
                sqlite3_prepare_v2(raw, "SELECT sum(\"AMOUNT\") FROM \"B.DSUM\"", -1, &s, nullptr);
                if (sqlite3_step(s) == SQLITE_ROW)
                    rawSum = sqlite3_column_double(s, 0);
                sqlite3_finalize(s);
            });
            QString engineSum;
            const double engineSecs = vornbench::bestSeconds(3, [&] {
                auto st = c->createStatement();
                st->prepare("SELECT TO_CHAR(SUM(AMOUNT)) FROM DSUM");
                st->execute(none);
                RowBlock rb;
                st->fetch(rb, 1);
                engineSum = rb.rowCount() ? rb.at(0, 0).toString() : QString();
            });
            const QString exact = QString::number(cents / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
            std::printf("decimal sum: engine %s, exact %s, raw REAL sum %.6f\n", qPrintable(engineSum), qPrintable(exact), rawSum);
            if (engineSum != exact && engineSum + QLatin1Char('0') != exact && !(exact.endsWith(QLatin1String(".00")) && engineSum == exact.chopped(3))) {
                std::fprintf(stderr, "bench: engine.decimal_sum_vs_raw: the engine's sum %s is not the exact %s\n", qPrintable(engineSum),
                             qPrintable(exact));
                return 1;
            }
            vornbench::report("engine.decimal_sum_vs_raw", engineSecs / rawSecs, "x", vornbench::Op::LessEqual, 3.0);
        }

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

    // ---- row generators: CONNECT BY LEVEL and a recursive WITH of 1,000,000 rows against SQLite's
    // own recursive CTE counting as many
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(file.constData(), &raw);
        long long rawCount = 0;
        const double rawSecs = vornbench::bestSeconds(3, [&] {
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(raw, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 1000000) SELECT count(*) FROM c", -1,
                               &q, nullptr);
            if (sqlite3_step(q) == SQLITE_ROW)
                rawCount = sqlite3_column_int64(q, 0);
            sqlite3_finalize(q);
        });
        sqlite3_close(raw);
        const auto engineSecs = [&](const char *name, const char *sql) {
            qlonglong count = -1;
            const double secs = vornbench::bestSeconds(3, [&] {
                auto st = c->createStatement();
                st->prepare(sql);
                st->execute(none);
                RowBlock rb;
                st->fetch(rb, 1);
                count = rb.rowCount() ? rb.at(0, 0).toLongLong() : -1;
            });
            if (count != 1000000 || rawCount != 1000000) {
                std::fprintf(stderr, "bench: %s: counted %lld rows (raw SQLite %lld), not 1000000\n", name, count, rawCount);
                std::exit(1);
            }
            return secs;
        };
        const double connectBy = engineSecs("engine.connect_by_vs_raw", "SELECT COUNT(*) FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 1000000)");
        vornbench::report("engine.connect_by_vs_raw", connectBy / rawSecs, "x", vornbench::Op::LessEqual, 3.0);
        const double recursive = engineSecs("engine.recursive_with_vs_raw",
                                            "WITH r(n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 FROM r WHERE n < 1000000) SELECT COUNT(*) FROM r");
        vornbench::report("engine.recursive_with_vs_raw", recursive / rawSecs, "x", vornbench::Op::LessEqual, 3.0);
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
    // ---- ALL_OBJECTS for a user without SELECT ANY on a schema of 20,000 tables
    {
        QString script = QStringLiteral("CREATE USER V IDENTIFIED BY v;\nGRANT CONNECT TO V;\n");
        for (int i = 2000; i < 20000; ++i)
            script += QStringLiteral("CREATE TABLE B.T%1 (ID NUMBER);\n").arg(i);
        for (int i = 0; i < 20000; i += 100)
            script += QStringLiteral("GRANT SELECT ON B.T%1 TO V;\n").arg(i);
        embedded::RunAdminScript("BENCH", script);
        ConnectParams vp = cp;
        vp.userName = "v";
        vp.password = "v";
        auto v = drv->connect(vp);
        qlonglong seen = 0;
        const double secs = vornbench::bestSeconds(5, [&] {
            auto st = v->createStatement();
            st->prepare("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS");
            st->execute(none);
            RowBlock rb;
            seen = 0;
            while (st->fetch(rb, 1000) > 0) {
                for (int r = 0; r < rb.rowCount(); ++r)
                    seen += rb.at(r, 0).toString() == QLatin1String("B");
                rb.values.clear();
            }
        });
        if (seen != 200) {
            std::fprintf(stderr, "bench: engine.dict_visible_rows_ms: the user sees %lld of B's objects, not its 200 grants\n", seen);
            return 1;
        }
        vornbench::report("engine.dict_visible_rows_ms", secs * 1000.0, "ms", vornbench::Op::Less, 300.0);
    }
    return vornbench::exitCode();
}
