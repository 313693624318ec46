// A small embedded database for the layer's tests: made once per test program in a scratch
// folder, with a session logged on as SCOTT. The same suite runs once per driver: VORN_ODA_DRIVER
// "oci" reaches the database through the OCI driver and the stand-in client library.
#pragma once
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "support/OciStandIn.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>

namespace odatest {

inline const char *kOdaFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER LATE IDENTIFIED BY "Old_pw1";
GRANT CONNECT TO LATE;
CREATE TABLE SCOTT.DEPT (
  DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME VARCHAR2(14),
  LOC VARCHAR2(13) DEFAULT 'NOWHERE'
);
CREATE TABLE SCOTT.EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  JOB VARCHAR2(9),
  HIREDATE DATE,
  SAL NUMBER(7,2),
  DEPTNO NUMBER(2) CONSTRAINT FK_EMP_DEPT REFERENCES SCOTT.DEPT
);
CREATE TABLE SCOTT.NOKEY (NAME VARCHAR2(10), QTY NUMBER);
CREATE TABLE SCOTT."Odd ""T""" (ID NUMBER PRIMARY KEY, "Col ""A""" VARCHAR2(10));
CREATE TABLE SCOTT.DIGITS (D NUMBER(1));
INSERT INTO SCOTT.DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO SCOTT.DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO SCOTT.DEPT VALUES (30, 'SALES', 'CHICAGO');
INSERT INTO SCOTT.DEPT (DEPTNO, DNAME) VALUES (40, 'OPERATIONS');
INSERT INTO SCOTT.EMP VALUES (7839, 'KING', 'PRESIDENT', DATE '1981-11-17', 5000, 10);
INSERT INTO SCOTT.EMP VALUES (7566, 'JONES', 'MANAGER', DATE '1981-04-02', 2975, 20);
INSERT INTO SCOTT.EMP VALUES (7698, 'BLAKE', 'MANAGER', DATE '1981-05-01', 2850, 30);
INSERT INTO SCOTT.EMP VALUES (7499, 'ALLEN', 'SALESMAN', DATE '1981-02-20', 1600, 30);
INSERT INTO SCOTT.EMP VALUES (7521, 'WARD', 'SALESMAN', DATE '1981-02-22', 1250, 30);
INSERT INTO SCOTT.EMP VALUES (7369, 'SMITH', 'CLERK', DATE '1980-12-17', NULL, 20);
INSERT INTO SCOTT.NOKEY VALUES ('BOLT', 5);
INSERT INTO SCOTT.NOKEY VALUES ('NUT', NULL);
INSERT INTO SCOTT.NOKEY VALUES ('BOLT', 7);
INSERT INTO SCOTT."Odd ""T""" VALUES (1, 'one');
INSERT INTO SCOTT.DIGITS VALUES (0);
INSERT INTO SCOTT.DIGITS VALUES (1);
INSERT INTO SCOTT.DIGITS VALUES (2);
INSERT INTO SCOTT.DIGITS VALUES (3);
INSERT INTO SCOTT.DIGITS VALUES (4);
INSERT INTO SCOTT.DIGITS VALUES (5);
INSERT INTO SCOTT.DIGITS VALUES (6);
INSERT INTO SCOTT.DIGITS VALUES (7);
INSERT INTO SCOTT.DIGITS VALUES (8);
INSERT INTO SCOTT.DIGITS VALUES (9);
)";

// A query of 10^n rows (n <= 6) numbered 0.. in column N.
inline QString CountingQuery(int digits)
{
    QStringList terms, from;
    int weight = 1;
    for (int i = 0; i < digits; ++i, weight *= 10) {
        terms << QStringLiteral("d%1.D * %2").arg(i).arg(weight);
        from << QStringLiteral("DIGITS d%1").arg(i);
    }
    return QStringLiteral("SELECT %1 N FROM %2").arg(terms.join(QStringLiteral(" + ")), from.join(QStringLiteral(", ")));
}

// The driver the suite runs on: "embedded" (the default) or "oci".
inline QString DriverUnderTest()
{
    const QString d = qEnvironmentVariable("VORN_ODA_DRIVER");
    return d.isEmpty() ? QStringLiteral("embedded") : d;
}
inline bool OnOci() { return DriverUnderTest() == QLatin1String("oci"); }

// The next call on the connection fails with a lost-connection code, on whichever driver runs.
inline void FailNextCall(int code)
{
    if (OnOci())
        vorntest::OciStandIn::FailNextCall(code);
    else
        oda::embedded::FailNextCall(code);
}

class Db
{
public:
    explicit Db(const QString &name = QStringLiteral("ODATEST"))
        : m_name(name)
    {
        oda::embedded::SetDatabaseFolder(m_dir.path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        oda::embedded::CreateDatabase(m_name, QString::fromUtf8(kOdaFixture));
        if (OnOci()) {
            oda::oci::RegisterOciDriver();
            vorntest::OciStandIn::AddHome();
            vorntest::OciStandIn::SetDatabaseFolder(m_dir.path() + QStringLiteral("/dbs"));
        }
    }
    const QString &name() const { return m_name; }

    std::unique_ptr<oda::TOraSession> session(const QString &user = QStringLiteral("scott"),
                                              const QString &password = QStringLiteral("tiger"), bool connect = true) const
    {
        auto s = std::make_unique<oda::TOraSession>();
        s->SetDriverKind(DriverUnderTest());
        if (OnOci())
            s->SetHomeName(vorntest::OciStandIn::HomeName());
        s->SetServer(m_name);
        s->SetUsername(user);
        s->SetPassword(password);
        if (connect)
            s->Connect();
        return s;
    }

private:
    vorntest::ScratchDir m_dir;
    QString m_name;
};

// The first column of every row of a query, as text (NULL as "~").
inline QStringList Column(oda::TOraSession &s, const QString &sql, int column = 0)
{
    oda::TOraQuery q;
    q.SetSession(&s);
    q.SetSQLText(sql);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << (q.Fields(column)->IsNull() ? QStringLiteral("~") : q.Fields(column)->AsString());
    return out;
}

} // namespace odatest
