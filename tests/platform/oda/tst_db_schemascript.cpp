// A schema script as users run it through the script runner on the embedded database: seven
// related tables (composite keys, an index-organized table, a circular pair of foreign keys), a
// read-only view, comments, about 200 rows written in BEGIN ... END blocks, and the circular
// keys disabled around the load. Afterwards the row and constraint counts are exact.
#include "DbFixture.h"
#include "platform/oda/OraScript.h"

using namespace oda;
using namespace odatest;

namespace {

QString SchemaScript()
{
    QString s = QStringLiteral(R"(
CREATE TABLE REGIONS (REGION_ID NUMBER(4) CONSTRAINT REGIONS_PK PRIMARY KEY,
  NAME VARCHAR2(30) CONSTRAINT REGIONS_NAME_UK UNIQUE);
CREATE TABLE COUNTRIES (COUNTRY_ID CHAR(2) CONSTRAINT COUNTRIES_PK PRIMARY KEY, NAME VARCHAR2(40),
  REGION_ID NUMBER(4) CONSTRAINT COUNTRIES_REGION_FK REFERENCES REGIONS) ORGANIZATION INDEX;
CREATE TABLE LOCATIONS (LOC_ID NUMBER(4) CONSTRAINT LOCATIONS_PK PRIMARY KEY, CITY VARCHAR2(30),
  COUNTRY_ID CHAR(2) CONSTRAINT LOCATIONS_COUNTRY_FK REFERENCES COUNTRIES);
CREATE TABLE DEPTS (DEPT_ID NUMBER(4) CONSTRAINT DEPTS_PK PRIMARY KEY, NAME VARCHAR2(30),
  LOC_ID NUMBER(4) CONSTRAINT DEPTS_LOC_FK REFERENCES LOCATIONS, MANAGER_ID NUMBER(6));
CREATE TABLE EMPS (EMP_ID NUMBER(6) CONSTRAINT EMPS_PK PRIMARY KEY, NAME VARCHAR2(30),
  DEPT_ID NUMBER(4) CONSTRAINT EMPS_DEPT_FK REFERENCES DEPTS,
  MGR_ID NUMBER(6) CONSTRAINT EMPS_MGR_FK REFERENCES EMPS, SALARY NUMBER(8,2));
ALTER TABLE DEPTS ADD CONSTRAINT DEPTS_MGR_FK FOREIGN KEY (MANAGER_ID) REFERENCES EMPS;
CREATE TABLE PROJECTS (DEPT_ID NUMBER(4), PROJ_NO NUMBER(3), TITLE VARCHAR2(40),
  CONSTRAINT PROJECTS_PK PRIMARY KEY (DEPT_ID, PROJ_NO),
  CONSTRAINT PROJECTS_DEPT_FK FOREIGN KEY (DEPT_ID) REFERENCES DEPTS);
CREATE TABLE ASSIGNMENTS (EMP_ID NUMBER(6), DEPT_ID NUMBER(4), PROJ_NO NUMBER(3), HOURS NUMBER(5,1),
  CONSTRAINT ASSIGNMENTS_PK PRIMARY KEY (EMP_ID, DEPT_ID, PROJ_NO),
  CONSTRAINT ASSIGNMENTS_PROJ_FK FOREIGN KEY (DEPT_ID, PROJ_NO) REFERENCES PROJECTS,
  CONSTRAINT ASSIGNMENTS_EMP_FK FOREIGN KEY (EMP_ID) REFERENCES EMPS,
  CONSTRAINT ASSIGNMENTS_HOURS_CK CHECK (HOURS > 0));
CREATE VIEW EMP_DEPT_V AS SELECT e.EMP_ID, e.NAME, d.NAME DEPT_NAME FROM EMPS e, DEPTS d
  WHERE e.DEPT_ID = d.DEPT_ID WITH READ ONLY;
COMMENT ON TABLE EMPS IS 'People, with their department and manager';
COMMENT ON COLUMN EMPS.MGR_ID IS 'The manager; NULL at the top';
COMMENT ON TABLE COUNTRIES IS 'Index-organized: read by its key';
ALTER TABLE EMPS DISABLE CONSTRAINT EMPS_DEPT_FK;
ALTER TABLE DEPTS DISABLE CONSTRAINT DEPTS_MGR_FK;
)");
    const auto block = [](const QStringList &statements) {
        return QStringLiteral("BEGIN\n  ") + statements.join(QStringLiteral(";\n  ")) + QStringLiteral(";\nEND;\n/\n");
    };
    QStringList b;
    for (int r = 1; r <= 4; ++r)
        b << QStringLiteral("INSERT INTO REGIONS VALUES (%1, 'Region %1')").arg(r);
    for (int c = 0; c < 10; ++c)
        b << QStringLiteral("INSERT INTO COUNTRIES VALUES ('%1%2', 'Country %3', %4)")
                 .arg(QChar('A' + c), QChar('A' + c), QString::number(c), QString::number(c % 4 + 1));
    s += block(b);
    b.clear();
    for (int l = 1; l <= 10; ++l)
        b << QStringLiteral("INSERT INTO LOCATIONS VALUES (%1, 'City ''%1''', '%2%2')").arg(QString::number(l), QChar('A' + l - 1));
    // Departments name managers that are loaded after them: the circular keys are disabled.
    for (int d = 1; d <= 10; ++d)
        b << QStringLiteral("INSERT INTO DEPTS VALUES (%1, 'Dept %1', %2, %3)").arg(QString::number(d), QString::number(d), QString::number(d * 10));
    s += block(b);
    for (int part = 0; part < 2; ++part) {
        b.clear();
        for (int e = part * 50 + 1; e <= part * 50 + 50; ++e)
            b << QStringLiteral("INSERT INTO EMPS VALUES (%1, 'Emp %1', %2, %3, %4)")
                     .arg(QString::number(e), QString::number((e - 1) % 10 + 1), e <= 10 ? QStringLiteral("NULL") : QString::number((e - 1) % 10 + 1),
                          QStringLiteral("%1.50").arg(1000 + e));
        s += block(b);
    }
    b.clear();
    for (int d = 1; d <= 10; ++d)
        for (int p = 1; p <= 2; ++p)
            b << QStringLiteral("INSERT INTO PROJECTS VALUES (%1, %2, 'Project %1-%2')").arg(QString::number(d), QString::number(p));
    for (int a = 1; a <= 50; ++a)
        b << QStringLiteral("INSERT INTO ASSIGNMENTS VALUES (%1, %2, %3, %4)")
                 .arg(QString::number(a), QString::number((a - 1) % 10 + 1), QString::number(a % 2 + 1), QStringLiteral("%1.5").arg(a));
    b << QStringLiteral("UPDATE EMPS SET SALARY = SALARY + 100 WHERE DEPT_ID = 1");
    b << QStringLiteral("DELETE FROM ASSIGNMENTS WHERE EMP_ID = 50");
    s += block(b);
    s += QStringLiteral("ALTER TABLE DEPTS ENABLE CONSTRAINT DEPTS_MGR_FK;\nALTER TABLE EMPS ENABLE CONSTRAINT EMPS_DEPT_FK;\nCOMMIT;\n");
    return s;
}

} // namespace

class TestSchemaScript : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(QStringLiteral("SCHEMASCRIPT"));
        m_session = m_db->session();
        TOraScript script;
        script.SetSession(m_session.get());
        script.SetSQLText(SchemaScript());
        script.OnError = [this](const EOraError &e, const QString &sql, TErrorAction &action) {
            m_errors << sql.left(60) + QStringLiteral(": ") + e.Message();
            action = TErrorAction::Continue;
        };
        script.Execute();
    }
    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }
    void runsWithoutError() { QCOMPARE(m_errors.join(QLatin1Char('\n')), QString()); }
    void rowCounts_data();
    void rowCounts();
    void constraints();
    void circularKeysHold();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<TOraSession> m_session;
    QStringList m_errors;
};

void TestSchemaScript::rowCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("count");
    QTest::newRow("regions") << "REGIONS" << "4";
    QTest::newRow("countries") << "COUNTRIES" << "10";
    QTest::newRow("locations") << "LOCATIONS" << "10";
    QTest::newRow("depts") << "DEPTS" << "10";
    QTest::newRow("emps") << "EMPS" << "100";
    QTest::newRow("projects") << "PROJECTS" << "20";
    QTest::newRow("assignments") << "ASSIGNMENTS" << "49";
    QTest::newRow("read-only view") << "EMP_DEPT_V" << "100";
}

void TestSchemaScript::rowCounts()
{
    QFETCH(QString, table);
    QFETCH(QString, count);
    QCOMPARE(Column(*m_session, QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringList{count});
}

void TestSchemaScript::constraints()
{
    QCOMPARE(Column(*m_session, "SELECT CONSTRAINT_TYPE || ':' || COUNT(*) FROM USER_CONSTRAINTS WHERE STATUS = 'ENABLED'"
                                " AND CONSTRAINT_TYPE IN ('P', 'R', 'U', 'C') AND TABLE_NAME IN ('REGIONS', 'COUNTRIES', 'LOCATIONS',"
                                " 'DEPTS', 'EMPS', 'PROJECTS', 'ASSIGNMENTS') GROUP BY CONSTRAINT_TYPE ORDER BY 1"),
             (QStringList{"C:1", "P:7", "R:9", "U:1"}));
    QCOMPARE(Column(*m_session, "SELECT COUNT(*) FROM USER_CONS_COLUMNS WHERE CONSTRAINT_NAME = 'ASSIGNMENTS_PK'"), QStringList{"3"});
    QCOMPARE(Column(*m_session, "SELECT READ_ONLY FROM USER_VIEWS WHERE VIEW_NAME = 'EMP_DEPT_V'"), QStringList{"Y"});
    QCOMPARE(Column(*m_session, "SELECT COMMENTS FROM USER_COL_COMMENTS WHERE TABLE_NAME = 'EMPS' AND COLUMN_NAME = 'MGR_ID'"),
             QStringList{"The manager; NULL at the top"});
    QCOMPARE(Column(*m_session, "SELECT SUM(SALARY) FROM EMPS"), QStringList{"106100"});
    QCOMPARE(Column(*m_session, "SELECT TABLE_NAME || ':' || IOT_TYPE FROM USER_TABLES WHERE IOT_TYPE IS NOT NULL"),
             QStringList{"COUNTRIES:IOT"});
}

// The re-enabled circular keys refuse what they should, in both directions.
void TestSchemaScript::circularKeysHold()
{
    QStringList got;
    for (const char *sql : {"INSERT INTO EMPS VALUES (999, 'X', 99, NULL, 1)", "UPDATE DEPTS SET MANAGER_ID = 999 WHERE DEPT_ID = 1",
                            "DELETE FROM DEPTS WHERE DEPT_ID = 1"}) {
        try {
            m_session->ExecSQL(QString::fromLatin1(sql));
            got << QStringLiteral("ok");
        } catch (const EOraError &e) {
            got << e.Message().left(9);
        }
    }
    m_session->Rollback();
    QCOMPARE(got, (QStringList{"ORA-02291", "ORA-02291", "ORA-02292"}));
}

QTEST_GUILESS_MAIN(TestSchemaScript)
#include "tst_db_schemascript.moc"
