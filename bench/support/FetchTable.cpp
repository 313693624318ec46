#include "support/FetchTable.h"

#include "platform/oda/OraSession.h"

#include <QByteArray>
#include <QDateTime>
#include <sqlite3.h>

using oda::TOraSession;

namespace vornbench {

void MakeFetchTable(const QString &file, int rows)
{
    {
        TOraSession s;
        s.SetDriverKind("embedded");
        s.SetServer("BENCH");
        s.SetUsername("b");
        s.SetPassword("b");
        s.Connect();
        s.ExecSQL("CREATE TABLE T (A NUMBER(10), B NUMBER(4), C NUMBER(12,2), D VARCHAR2(20), E VARCHAR2(10),"
                  " F DATE, G NUMBER(6,2), H VARCHAR2(1))");
    }
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"B.T\" VALUES (?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_int64(ins, 2, i % 97);
        sqlite3_bind_double(ins, 3, i * 0.5 + 0.25);
        const QByteArray d = "name " + QByteArray::number(i % 1000);
        sqlite3_bind_text(ins, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, "SALESMAN", -1, SQLITE_STATIC);
        // A date of its own per row: no cache of parsed dates can shortcut the fetch.
        const QByteArray f = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 61)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        sqlite3_bind_text(ins, 6, f.constData(), int(f.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 7, 1.25);
        if (i % 3)
            sqlite3_bind_text(ins, 8, "x", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(ins, 8);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace vornbench
