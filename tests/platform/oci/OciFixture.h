// A database for the OCI driver's tests, reached through the stand-in client library: SCOTT with
// a table of every column type the driver fetches, and a user whose password can expire.
#pragma once
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "platform/oda/drivers/oci/OciDriver.h"
#include "support/OciStandIn.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>

namespace ocitest {

inline const char *kOciFixture = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE USER LATE IDENTIFIED BY "Old_pw1";
GRANT CONNECT TO LATE;
CREATE TABLE SCOTT.T_ALL (
  ID NUMBER(9) NOT NULL PRIMARY KEY,
  V VARCHAR2(20 CHAR),
  VB VARCHAR2(30),
  NV NVARCHAR2(10),
  C CHAR(5),
  N NUMBER(12,2),
  F NUMBER,
  BD BINARY_DOUBLE,
  D DATE,
  TS TIMESTAMP,
  R RAW(16),
  CL CLOB,
  BL BLOB
);
CREATE TABLE SCOTT.T_LONG (ID NUMBER PRIMARY KEY, L LONG);
CREATE TABLE SCOTT.T_LONGRAW (ID NUMBER PRIMARY KEY, LR LONG RAW);
CREATE TABLE SCOTT.T_XML (ID NUMBER PRIMARY KEY, X XMLTYPE);
CREATE TABLE SCOTT.DIGITS (D NUMBER(1));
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

// A query of 10^n rows numbered 0.. in column N.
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

class Db
{
public:
    Db()
    {
        const QString folder = m_dir.path() + QStringLiteral("/dbs");
        oda::embedded::SetDatabaseFolder(folder);
        oda::embedded::RegisterEmbeddedDriver();
        oda::oci::RegisterOciDriver();
        oda::embedded::DatabaseOptions o;
        o.passwordHashCost = 1; // a thousand logons stay quick under the sanitizers
        oda::embedded::CreateDatabase(name(), QString::fromUtf8(kOciFixture), o);
        vorntest::OciStandIn::AddHome();
        vorntest::OciStandIn::SetDatabaseFolder(folder);
    }
    static QString name() { return QStringLiteral("OCITEST"); }

    // A session through the stand-in home (or the embedded driver, for comparisons).
    std::unique_ptr<oda::TOraSession> session(const QString &user = QStringLiteral("scott"),
                                              const QString &password = QStringLiteral("tiger"), bool connect = true,
                                              const QString &driver = QStringLiteral("oci")) const
    {
        auto s = std::make_unique<oda::TOraSession>();
        s->SetDriverKind(driver);
        if (driver == QLatin1String("oci"))
            s->SetHomeName(vorntest::OciStandIn::HomeName());
        s->SetServer(name());
        s->SetUsername(user);
        s->SetPassword(password);
        if (connect)
            s->Connect();
        return s;
    }

    // The driver's own connection, for what the layer does not show (describe, raw values).
    static std::unique_ptr<oda::IConnection> rawConnection(const QString &driver = QStringLiteral("oci"))
    {
        oda::ConnectParams p;
        p.server = name();
        p.userName = QStringLiteral("scott");
        p.password = QStringLiteral("tiger");
        p.homePath = vorntest::OciStandIn::HomePath();
        return oda::CreateDriver(driver)->connect(p);
    }

private:
    vorntest::ScratchDir m_dir;
};

} // namespace ocitest
