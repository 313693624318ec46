// The program's own dictionary statements, in their version variants, on the fixture database.
#include "EngineFixture.h"

using namespace enginetest;

class tst_Corpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        try {
            m_db = std::make_unique<Db>();
            m_c = m_db->connect();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }
    void statements_data();
    void statements();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

void tst_Corpus::statements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    const Binds ownerTable = {{"OWNER", "SCOTT"}, {"TABLE_NAME", "EMP"}};
    Q_UNUSED(ownerTable);
    QTest::newRow("owner list") << "SELECT /*+ALL_ROWS*/ DISTINCT OWNER FROM ALL_TABLES UNION SELECT 'PUBLIC' FROM DUAL UNION SELECT :u FROM DUAL ORDER BY 1"
                                << QStringList{"PUBLIC", "SCOTT", "SYS"};
    QTest::newRow("key constraints") << "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND TABLE_NAME = :TABLE_NAME AND CONSTRAINT_TYPE IN ('P','U') AND STATUS IN ('ENABLED') ORDER BY 2"
                                     << QStringList{"PK_EMP|P"};
    QTest::newRow("key columns") << "SELECT SUBSTR(cc.COLUMN_NAME,1,30) COLUMN_NAME, NULLABLE FROM ALL_CONS_COLUMNS cc, ALL_TAB_COLUMNS TC WHERE cc.OWNER = :OWNER AND tc.OWNER = :OWNER AND cc.CONSTRAINT_NAME = :CONSTRAINT_NAME AND tc.TABLE_NAME = cc.TABLE_NAME AND tc.COLUMN_NAME = cc.COLUMN_NAME ORDER BY POSITION"
                                 << QStringList{"ORDER_NO|N", "LINE_NO|N"};
    for (const char *v : {"12", "11", "10"}) {
        const QString cols = QString(v) == "10" ? "ALL_TAB_COLUMNS" : "ALL_TAB_COLS";
        const QString extra = QString(v) == "12" ? " AND t.VIRTUAL_COLUMN = 'NO' AND t.USER_GENERATED = 'YES'"
                            : QString(v) == "11" ? " AND t.VIRTUAL_COLUMN = 'NO' AND t.HIDDEN_COLUMN = 'NO'" : "";
        QTest::newRow(qPrintable(QString("updatable columns %1").arg(v)))
            << "SELECT u.COLUMN_NAME FROM ALL_UPDATABLE_COLUMNS u, " + cols + " t WHERE u.OWNER=:OWNER AND u.TABLE_NAME=:TABLE_NAME AND t.OWNER=:OWNER AND t.TABLE_NAME=:TABLE_NAME"
               " AND t.COLUMN_NAME = u.COLUMN_NAME AND t.DATA_TYPE NOT IN ('CLOB', 'BLOB', 'LONG', 'LONG RAW', 'SDO_GEOMETRY', 'MDSYS.SDO_GEOMETRY') AND u.UPDATABLE = 'YES'" + extra + " ORDER BY COLUMN_ID"
            << QStringList{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"};
    }
    QTest::newRow("instead of columns")
        << "SELECT c.COLUMN_NAME, c.DATA_TYPE, DECODE( c.DATA_TYPE, 'LONG', 'NO', 'LONG RAW', 'NO', 'CLOB', 'NO', 'BLOB', 'NO', 'XMLTYPE', 'NO', 'YES') COMPARABLE,"
           " decode( t.column_name, null, 'NO', 'YES') UPDATABLE FROM ALL_TAB_COLS c, ( SELECT distinct  C.COLUMN_NAME FROM ALL_TRIGGER_COLS C, ALL_TRIGGERS T"
           " WHERE C.TABLE_OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME AND T.OWNER = C.TRIGGER_OWNER AND T.TRIGGER_NAME = C.TRIGGER_NAME AND TRIGGER_TYPE = 'INSTEAD OF'"
           " AND STATUS = 'ENABLED' AND COLUMN_USAGE = 'NEW IN' ORDER BY COLUMN_NAME ) t WHERE c.OWNER = :OWNER AND c.TABLE_NAME = :TABLE_NAME AND c.COLUMN_NAME = t.COLUMN_NAME(+) ORDER BY c.COLUMN_ID"
        << QStringList{"EMPNO|NUMBER|YES|YES", "ENAME|VARCHAR2|YES|YES", "DEPTNO|NUMBER|YES|YES"};
    QTest::newRow("check condition") << "SELECT SEARCH_CONDITION FROM SYS.ALL_CONSTRAINTS WHERE OWNER=:1 AND CONSTRAINT_NAME=:2" << QStringList{"SAL > 0"};
    QTest::newRow("parent table") << "SELECT PK.TABLE_NAME FROM SYS.ALL_CONSTRAINTS PK, SYS.ALL_CONSTRAINTS FK WHERE FK.OWNER=:1 AND FK.CONSTRAINT_NAME=:3 AND FK.CONSTRAINT_TYPE='R' AND PK.OWNER=FK.R_OWNER AND PK.CONSTRAINT_NAME=FK.R_CONSTRAINT_NAME AND PK.CONSTRAINT_TYPE IN ('P','U')"
                                  << QStringList{"DEPT"};
    QTest::newRow("object time") << "SELECT OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = :OWNER AND OBJECT_NAME = :OBJECT_NAME" << QStringList{"TABLE"};
    QTest::newRow("read only") << "SELECT READ_ONLY FROM ALL_TABLES WHERE OWNER = :OWNER AND TABLE_NAME = :TABLE_NAME" << QStringList{"NO"};
    QTest::newRow("instead of triggers") << "select trigger_name from all_triggers t where t.owner = :owner and t.table_name = :table_name and t.TRIGGER_TYPE = 'INSTEAD OF' and t.STATUS = 'ENABLED'"
                                         << QStringList{"EMP_V_IOI"};
    QTest::newRow("length semantics") << "select value from nls_instance_parameters where parameter = 'NLS_LENGTH_SEMANTICS'" << QStringList{"BYTE"};
    QTest::newRow("columns 12")
        << "SELECT C.COLUMN_ID, C.COLUMN_NAME, C.NULLABLE\n, DATA_DEFAULT\n, DATA_TYPE, DATA_PRECISION, DATA_SCALE, DATA_LENGTH\n, DATA_TYPE_OWNER\n, CHAR_LENGTH\n"
           ", DECODE( CHAR_USED, 'B', DATA_LENGTH, CHAR_LENGTH) || DECODE( CHAR_USED, :L, '', decode(CHAR_USED,'B', ' BYTE', ' CHAR')) LENGTH_DEF\n"
           ", VIRTUAL_COLUMN, HIDDEN_COLUMN\n, IDENTITY_COLUMN\nFROM ALL_TAB_COLS C\nWHERE C.OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME\nand user_generated = 'YES'\nORDER BY COLUMN_ID"
        << QStringList{"1|DEPTNO|N|~|NUMBER|2|0|22|~|0|0 CHAR|NO|NO|NO", "2|DNAME|N|~|VARCHAR2|~|~|56|~|14|14 CHAR|NO|NO|NO",
                       "3|LOC|Y|'NOWHERE'|VARCHAR2|~|~|13|~|13|13|NO|NO|NO"};
    QTest::newRow("columns 8")
        << "SELECT C.COLUMN_ID, C.COLUMN_NAME, DATA_TYPE, null DATA_TYPE_OWNER, DATA_LENGTH CHAR_LENGTH, DATA_LENGTH LENGTH_DEF, 'NO' VIRTUAL_COLUMN, 'NO' HIDDEN_COLUMN, 'NO' IDENTITY_COLUMN"
           " FROM ALL_TAB_COLUMNS C WHERE C.OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME ORDER BY COLUMN_ID"
        << QStringList{"1|DEPTNO|NUMBER|~|22|22|NO|NO|NO", "2|DNAME|VARCHAR2|~|56|56|NO|NO|NO", "3|LOC|VARCHAR2|~|13|13|NO|NO|NO"};
    QTest::newRow("fk columns")
        << "SELECT SUBSTR(CC.COLUMN_NAME,1,30) COLUMN_NAME, C.R_OWNER, C.R_CONSTRAINT_NAME,  C.DELETE_RULE, C.STATUS, C.OWNER, C.CONSTRAINT_NAME, CC.POSITION"
           " FROM SYS.ALL_CONSTRAINTS C, SYS.ALL_CONS_COLUMNS CC WHERE C.OWNER = :OWNER AND CC.OWNER = :OWNER AND C.TABLE_NAME = :TABLE_NAME AND CC.TABLE_NAME = :TABLE_NAME"
           " AND C.CONSTRAINT_TYPE = 'R' AND CC.OWNER = C.OWNER AND CC.TABLE_NAME = C.TABLE_NAME AND CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME ORDER BY CC.POSITION, 1"
        << QStringList{"DEPTNO|SCOTT|PK_DEPT|NO ACTION|ENABLED|SCOTT|FK_EMP_DEPT|1", "MGR|SCOTT|PK_EMP|NO ACTION|ENABLED|SCOTT|FK_EMP_MGR|1"};
    QTest::newRow("indexed") << "SELECT DISTINCT COLUMN_NAME FROM ALL_IND_COLUMNS WHERE INDEX_OWNER = :OWNER AND TABLE_NAME = :TABLE_NAME ORDER BY 1" << QStringList{"EMPNO", "ENAME"};
    QTest::newRow("key cols") << "select /*+PUSH_SUBQ*/  cc.column_name, c.constraint_type from ( select owner, constraint_name, constraint_type from all_constraints"
                                 " where owner = :OWNER and table_name = :TABLE_NAME and constraint_type in ('P', 'U') ) c , all_cons_columns cc where cc.owner = c.owner and cc.constraint_name = c.constraint_name"
                              << QStringList{"EMPNO|P"};
    QTest::newRow("masters")
        << "SELECT fk.OWNER, fk.TABLE_NAME, fk.CONSTRAINT_NAME, pk.OWNER R_OWNER, pk.CONSTRAINT_NAME R_CONSTRAINT_NAME, pk.TABLE_NAME R_TABLE_NAME, fk.DELETE_RULE, fk.STATUS"
           " FROM ALL_CONSTRAINTS fk, ALL_CONSTRAINTS pk WHERE fk.OWNER = :OWNER AND fk.TABLE_NAME = :TABLE_NAME AND fk.CONSTRAINT_TYPE = 'R'"
           " and pk.OWNER = fk.R_OWNER and pk.CONSTRAINT_NAME = fk.R_CONSTRAINT_NAME AND pk.CONSTRAINT_TYPE IN ('P', 'U') ORDER BY pk.OWNER, pk.TABLE_NAME, fk.CONSTRAINT_NAME"
        << QStringList{"SCOTT|EMP|FK_EMP_DEPT|SCOTT|PK_DEPT|DEPT|NO ACTION|ENABLED", "SCOTT|EMP|FK_EMP_MGR|SCOTT|PK_EMP|EMP|NO ACTION|ENABLED"};
    QTest::newRow("details")
        << "SELECT C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME, C.R_CONSTRAINT_NAME, C.DELETE_RULE, C.STATUS FROM ALL_CONSTRAINTS C, ALL_CONSTRAINTS RC"
           " WHERE C.R_OWNER = :OWNER AND C.CONSTRAINT_TYPE = 'R' AND RC.OWNER = C.R_OWNER AND RC.OWNER = :OWNER AND RC.TABLE_NAME = :TABLE_NAME"
           " AND RC.CONSTRAINT_NAME = C.R_CONSTRAINT_NAME AND RC.CONSTRAINT_TYPE IN ('P', 'U') ORDER BY C.OWNER, C.TABLE_NAME, C.CONSTRAINT_NAME"
        << QStringList{"SCOTT|EMP|FK_EMP_MGR|PK_EMP|NO ACTION|ENABLED"};
    QTest::newRow("session id") << "select 'SID: ' || to_char(sid) || ':' || to_char(serial#) ||  '; ' || to_char(audsid) from sys.v_$session where audsid = userenv('SESSIONID')"
                                << QStringList{"match"};
    QTest::newRow("dictionary access") << "SELECT * FROM SESSION_PRIVS WHERE PRIVILEGE IN ('SELECT ANY DICTIONARY', 'SELECT ANY TABLE') UNION SELECT * FROM SESSION_ROLES WHERE ROLE IN ('VORN_USER', 'DBA', 'SELECT_CATALOG_ROLE')"
                                       << QStringList{};
    QTest::newRow("optimizer modes") << "select value, isdefault from V$PARAMETER_VALID_VALUES where name = 'optimizer_mode' order by ordinal"
                                     << QStringList{"FIRST_ROWS_1|FALSE", "FIRST_ROWS_10|FALSE", "FIRST_ROWS_100|FALSE", "FIRST_ROWS_1000|FALSE", "FIRST_ROWS|FALSE", "ALL_ROWS|TRUE"};
    QTest::newRow("alter user priv") << "select count(*) from session_privs where privilege = 'ALTER USER'" << QStringList{"0"};
    QTest::newRow("user tables") << "SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_TYPE = 'TABLE' ORDER BY 1" << QStringList{"DEPT", "DOCS", "EMP", "ORDERS"};
    QTest::newRow("table comment") << "SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME" << QStringList{"Employees"};
    QTest::newRow("column comment") << "SELECT COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME AND COMMENTS IS NOT NULL" << QStringList{"SAL|Monthly salary"};
    QTest::newRow("synonyms") << "SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE TABLE_NAME = :TABLE_NAME ORDER BY 1" << QStringList{"PUBLIC|EMPLOYEES|SCOTT|EMP", "SCOTT|STAFF|SCOTT|EMP"};
    QTest::newRow("arguments") << "SELECT OBJECT_NAME, ARGUMENT_NAME, POSITION, IN_OUT FROM SYS.ALL_ARGUMENTS WHERE OWNER = :OWNER AND PACKAGE_NAME = 'EMP_API' ORDER BY 1, 3"
                               << QStringList{"HIRE|P_NAME|1|IN", "HIRE|P_DEPT|2|IN", "SALARY|~|0|OUT", "SALARY|P_EMPNO|1|IN"};
    QTest::newRow("owner test") << "SELECT Count(*) FROM ALL_USERS WHERE USERNAME = :1" << QStringList{"1"};
    QTest::newRow("expiry") << "SELECT ROUND(EXPIRY_DATE-SYSDATE) FROM USER_USERS WHERE USERNAME = USER AND ACCOUNT_STATUS LIKE 'EXPIRED%GRACE%'" << QStringList{};
    QTest::newRow("db links") << "SELECT 'database link', DB_LINK, decode(username,null,null,USERNAME||'@')||HOST FROM USER_DB_LINKS UNION SELECT 'public db link', DB_LINK, HOST FROM ALL_DB_LINKS WHERE OWNER='PUBLIC' order by 2"
                              << QStringList{};
    QTest::newRow("last analyzed") << "select to_char(trunc(sysdate-max(last_analyzed))) from all_tables where owner = 'SYS' and table_name like '%$'" << QStringList{"~"};
    QTest::newRow("max last change") << "SELECT MAX(LAST_CHANGE) LAST_CHANGE FROM ALL_CONSTRAINTS WHERE OWNER = :OWNER AND CONSTRAINT_TYPE = 'R' AND LAST_CHANGE IS NULL" << QStringList{"~"};
    QTest::newRow("source") << "SELECT trim(TEXT) FROM ALL_SOURCE WHERE OWNER = :OWNER AND NAME = 'EMP_API' AND LINE < 3 ORDER BY LINE"
                            << QStringList{"PACKAGE SCOTT.EMP_API AS\n", "PROCEDURE HIRE(P_NAME IN VARCHAR2, P_DEPT IN NUMBER DEFAULT 10);\n"}; // TRIM cuts blanks only
}

void tst_Corpus::statements()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    Binds b = {{"OWNER", "SCOTT"}, {"TABLE_NAME", QString(QTest::currentDataTag()).startsWith("key columns") ? "ORDERS" : (QString(QTest::currentDataTag()).startsWith("columns") ? "DEPT" : (QString(QTest::currentDataTag()) == "details" ? "EMP" : "EMP"))},
               {"OBJECT_NAME", "EMP"}, {"CONSTRAINT_NAME", "PK_ORDERS"}, {"1", "SCOTT"}, {"2", "CK_EMP_SAL"}, {"3", "FK_EMP_DEPT"}, {"L", "B"}, {"u", "SCOTT"}};
    if (QString(QTest::currentDataTag()) == "instead of columns" || QString(QTest::currentDataTag()) == "instead of triggers")
        b[1].second = "EMP_V";
    const QStringList got = rows(*m_c, sql, b);
    if (expected == QStringList{"match"}) {
        QCOMPARE(got.size(), 1);
        QVERIFY2(got.first().startsWith("SID: "), qPrintable(got.first()));
        return;
    }
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
