// A small embedded database for the engine's tests: a scratch folder, a fixture schema and
// helpers that run statements through the driver interface.
#pragma once
#include "platform/oda/OdaDriver.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>
#include <thread>

namespace enginetest {

// Sets up a throwaway embedded database and gives tests short calls that turn SQL into plain
// strings to compare. Constructing Db selects the folder, registers the driver and runs this
// script; ConnectTo then opens sessions by database name, and rows, one, exec and error each run
// one statement on a session. In the script, parent rows come before the rows that reference them:
// department 10 before KING, and KING (7839) before JONES, whose MGR is 7839. A line holding only
// a slash ends each trigger or package, whose bodies contain semicolons of their own.
inline const char *kFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER ALICE IDENTIFIED BY "Secret1";
GRANT CONNECT TO ALICE;
CREATE USER BOSS IDENTIFIED BY boss;
GRANT CONNECT, DBA TO BOSS;
CREATE TABLE SCOTT.DEPT (
  DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME VARCHAR2(14 CHAR) NOT NULL,
  LOC VARCHAR2(13) DEFAULT 'NOWHERE'
);
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  JOB VARCHAR2(9),
  MGR NUMBER(4) CONSTRAINT FK_EMP_MGR REFERENCES SCOTT.EMP (EMPNO),
  HIREDATE DATE,
  SAL NUMBER(7,2) CONSTRAINT CK_EMP_SAL CHECK (SAL > 0),
  COMM NUMBER(7,2),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES', 'CHICAGO');
INSERT INTO SCOTT.DEPT (DEPTNO, DNAME) VALUES (40, 'OPERATIONS');
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 'PRESIDENT', NULL, DATE '1981-11-17', 5000, NULL, 10);
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 'MANAGER', 7839, DATE '1981-04-02', 2975, NULL, 20);
INSERT INTO SCOTT.EMP VALUES (7698, 'BLAKE', 'MANAGER', 7839, DATE '1981-05-01', 2850, NULL, 30);
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 'SALESMAN', 7698, DATE '1981-02-20', 1600, 300, 30);
INSERT INTO SCOTT.EMP VALUES (7521, 'WARD', 'SALESMAN', 7698, DATE '1981-02-22', 1250, 500, 30);
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 'CLERK', 7566, DATE '1980-12-17', 800, NULL, 20);
COMMENT ON TABLE SCOTT.EMP IS 'Employees';
COMMENT ON COLUMN SCOTT.EMP.SAL IS 'Monthly salary';
CREATE SEQUENCE SCOTT.EMP_SEQ START WITH 8000 INCREMENT BY 10;
CREATE VIEW SCOTT.EMP_V AS SELECT EMPNO, ENAME, DEPTNO FROM SCOTT.EMP;
CREATE PUBLIC SYNONYM EMPLOYEES FOR SCOTT.EMP;
CREATE SYNONYM SCOTT.STAFF FOR SCOTT.EMP;
CREATE INDEX SCOTT.EMP_ENAME_IX ON SCOTT.EMP (ENAME);
CREATE TABLE SCOTT.DOCS (ID NUMBER PRIMARY KEY, BODY CLOB, PIC BLOB, NOTE LONG);
CREATE TABLE SCOTT.ORDERS (ORDER_NO NUMBER, LINE_NO NUMBER, QTY NUMBER NOT NULL,
  CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_NO, LINE_NO));
CREATE OR REPLACE TRIGGER SCOTT.EMP_V_IOI INSTEAD OF INSERT ON SCOTT.EMP_V FOR EACH ROW
BEGIN
  INSERT INTO SCOTT.EMP (EMPNO, ENAME, DEPTNO) VALUES (:NEW.EMPNO, :NEW.ENAME, :NEW.DEPTNO);
END;
/
CREATE OR REPLACE PACKAGE SCOTT.EMP_API AS
  PROCEDURE HIRE(P_NAME IN VARCHAR2, P_DEPT IN NUMBER DEFAULT 10);
  FUNCTION SALARY(P_EMPNO NUMBER) RETURN NUMBER;
END EMP_API;
/
GRANT SELECT ON SCOTT.DEPT TO ALICE;
)";

// Fixtures hash passwords cheaply: logons under the sanitizers stay quick.
inline oda::embedded::DatabaseOptions fastOptions()
{
    oda::embedded::DatabaseOptions o;
    // Passed only when the database is created, so it applies to the users the script makes.
    o.passwordHashCost = 64;
    return o;
}

// A session of a database of the current database folder (also from a child process).
inline std::unique_ptr<oda::IConnection> ConnectTo(const QString &database, const QString &user, const QString &password)
{
    // The driver is looked up by name, so registration must come first. Db does that in its
    // constructor; a child process has to register the driver and set the folder for itself.
    auto drv = oda::CreateDriver(QStringLiteral("embedded"));
    oda::ConnectParams p;
    p.server = database;
    p.userName = user;
    p.password = password;
    return drv->connect(p);
}

// One database per test program, made in a scratch folder.
class Db
{
public:
    // The order matters: the folder is set before CreateDatabase, which receives only a name and
    // no path. A custom script replaces kFixture entirely, so SCOTT and his tables exist only if
    // that script creates them.
    explicit Db(const char *script = kFixture, const QString &name = QStringLiteral("TESTDB"))
        : m_name(name)
    {
        oda::embedded::SetDatabaseFolder(m_dir.path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        oda::embedded::CreateDatabase(m_name, QString::fromUtf8(script), fastOptions());
    }
    QString name() const { return m_name; }
    QString folder() const { return m_dir.path() + QStringLiteral("/dbs"); }

    // The default logon fits the user SCOTT from kFixture; with another script, pass credentials
    // it creates. When info is given, it is filled from the new session before that session is
    // handed to the caller.
    std::unique_ptr<oda::IConnection> connect(const QString &user = QStringLiteral("scott"),
                                              const QString &password = QStringLiteral("tiger"),
                                              oda::LogonInfo *info = nullptr) const
    {
        auto c = ConnectTo(m_name, user, password);
        if (info)
            *info = c->logonInfo();
        return c;
    }

private:
    // Owns the folder that holds the database files, so sessions should be closed before the Db
    // object goes away.
    vorntest::ScratchDir m_dir;
    QString m_name;
};

using Binds = std::vector<std::pair<QString, QVariant>>;

// Keeps the order of the pairs and sets only name and value; other BindParam fields keep their
// defaults. The result is a copy, so values a statement writes back never reach the caller's
// Binds.
inline std::vector<oda::BindParam> toParams(const Binds &b)
{
    std::vector<oda::BindParam> out;
    for (const auto &kv : b) {
        oda::BindParam p;
        p.name = kv.first;
        p.value = kv.second;
        out.push_back(p);
    }
    return out;
}

// Rows of a query, each row its values joined by "|" (NULL as "~"), dates as yyyy-MM-dd[ HH:mm:ss].
inline QStringList rows(oda::IConnection &c, const QString &sql, const Binds &b = {})
try {
    auto st = c.createStatement();
    st->prepare(sql);
    auto params = toParams(b);
    st->execute(params);
    oda::RowBlock rb;
    // The body is empty because rb is read only after the loop, which relies on fetch adding each
    // batch of up to 100 rows to the same block.
    while (st->fetch(rb, 100) > 0) {
    }
    const std::vector<oda::ColumnDesc> desc = st->describe();
    QStringList out;
    for (int r = 0; r < rb.rowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < rb.columnCount; ++col) {
            QVariant v = rb.at(r, col);
            // Locators are swapped for their content first, so the null and type checks below see
            // text or bytes. A column without a description is read as text.
            if (v.metaType() == QMetaType::fromType<oda::LobLocatorPtr>()) {
                // Locators read as the layer reads them: text for CLOBs, bytes for BLOBs.
                const oda::LobLocatorPtr lob = v.value<oda::LobLocatorPtr>();
                const bool blob = size_t(col) < desc.size() && desc[size_t(col)].type == oda::OraType::Blob;
                v = blob ? QVariant(lob->readBytes()) : QVariant(lob->readText());
            }
            // KING's ENAME, HIREDATE and COMM come out as KING|1981-11-17|~. A time of exactly
            // midnight is dropped, and bytes are written as lowercase hex, so 0A FF gives 0aff.
            if (v.isNull())
                cells << QStringLiteral("~");
            else if (v.typeId() == QMetaType::QDateTime)
                cells << (v.toDateTime().time() == QTime(0, 0) ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                                 : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            else if (v.typeId() == QMetaType::QByteArray)
                cells << QString::fromLatin1(v.toByteArray().toHex());
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
} catch (const oda::EOraError &e) {
    return {QStringLiteral("ERR ") + e.Message()};
}

// Returns only the first row, though rows has fetched them all. A failing statement yields its ERR
// text here, while an empty result yields the <no row> marker.
inline QString one(oda::IConnection &c, const QString &sql, const Binds &b = {})
{
    const QStringList r = rows(c, sql, b);
    return r.isEmpty() ? QStringLiteral("<no row>") : r.first();
}

// Unlike rows and error, this catches nothing, so an EOraError goes straight up to the calling
// test. It also issues no commit of its own.
inline qint64 exec(oda::IConnection &c, const QString &sql, const Binds &b = {})
{
    auto st = c.createStatement();
    st->prepare(sql);
    auto params = toParams(b);
    st->execute(params);
    return st->rowsAffected();
}

// "code: message" of the error a statement raises, or "ok".
inline QString error(oda::IConnection &c, const QString &sql, const Binds &b = {}, int *offset = nullptr)
{
    try {
        auto st = c.createStatement();
        st->prepare(sql);
        auto params = toParams(b);
        st->execute(params);
        oda::RowBlock rb;
        // Fetches to the end and discards the rows, so that errors raised only while rows are
        // being produced are reported too.
        while (st->fetch(rb, 100) > 0) {
        }
    } catch (const oda::EOraError &e) {
        // The offset is written only on failure; after a successful statement the caller's
        // variable keeps its earlier value.
        if (offset)
            *offset = e.ErrorOffset();
        return e.Message();
    }
    return QStringLiteral("ok");
}

} // namespace enginetest
