// Statement parsing on tables of statements: kind, binds, macros, FROM tables, ORDER BY, WHERE,
// secret masking.
#include "platform/oda/OraSqlParser.h"

#include <QtTest/QtTest>

using namespace oda;

Q_DECLARE_METATYPE(StatementKind)

class TestSqlParser : public QObject
{
    Q_OBJECT
private slots:
    void statementKind_data();
    void statementKind();
    void plsqlUnit_data();
    void plsqlUnit();
    void binds_data();
    void binds();
    void macros_data();
    void macros();
    void macroOffsetMapsBack();
    void fromTables_data();
    void fromTables();
    void orderBy_data();
    void orderBy();
    void addWhere_data();
    void addWhere();
    void addWhereWithLineComment();
    void selectList();
    void secrets_data();
    void secrets();
    void splitObjectName_data();
    void splitObjectName();
};

void TestSqlParser::statementKind_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<StatementKind>("kind");
    QTest::newRow("select") << "select * from dual" << StatementKind::Select;
    QTest::newRow("hint and comment first") << "/* x */ -- y\n SELECT /*+RULE*/ 1 FROM dual" << StatementKind::Select;
    QTest::newRow("with") << "WITH a AS (SELECT 1 x FROM dual) SELECT * FROM a" << StatementKind::Select;
    QTest::newRow("parenthesised") << "(select 1 from dual) union (select 2 from dual)" << StatementKind::Select;
    QTest::newRow("insert") << "insert into t values (1)" << StatementKind::Insert;
    QTest::newRow("update") << "UPDATE t SET a = 1" << StatementKind::Update;
    QTest::newRow("delete") << "delete t" << StatementKind::Delete;
    QTest::newRow("merge") << "MERGE INTO t USING s ON (1=1) WHEN MATCHED THEN UPDATE SET a=1" << StatementKind::Merge;
    QTest::newRow("begin") << "begin null; end;" << StatementKind::PlSqlBlock;
    QTest::newRow("declare") << "DECLARE x number; BEGIN null; END;" << StatementKind::PlSqlBlock;
    QTest::newRow("label") << "<<lbl>> BEGIN NULL; END;" << StatementKind::PlSqlBlock;
    QTest::newRow("call") << "call p()" << StatementKind::Call;
    QTest::newRow("create") << "create table t (a number)" << StatementKind::Ddl;
    QTest::newRow("alter session") << "ALTER SESSION SET current_schema = x" << StatementKind::Session;
    QTest::newRow("alter user") << "ALTER USER x IDENTIFIED BY y" << StatementKind::Ddl;
    QTest::newRow("commit") << "commit" << StatementKind::Transaction;
    QTest::newRow("set transaction") << "set transaction read only" << StatementKind::Transaction;
    QTest::newRow("set role") << "SET ROLE ALL" << StatementKind::Session;
    QTest::newRow("explain") << "explain plan for select 1 from dual" << StatementKind::Other;
    QTest::newRow("empty") << "  -- only a comment" << StatementKind::Unknown;
}

void TestSqlParser::statementKind()
{
    QFETCH(QString, sql);
    QFETCH(StatementKind, kind);
    QCOMPARE(ParseStatementKind(sql), kind);
}

void TestSqlParser::plsqlUnit_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("unit");
    QTest::newRow("block") << "begin null; end;" << true;
    QTest::newRow("procedure") << "CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;" << true;
    QTest::newRow("editionable package body") << "create or replace editionable package body p as end;" << true;
    QTest::newRow("trigger") << "create trigger t before insert on x begin null; end;" << true;
    QTest::newRow("type") << "CREATE TYPE t AS OBJECT (a NUMBER)" << true;
    QTest::newRow("table") << "create table procedure_log (a number)" << false;
    QTest::newRow("select") << "select 1 from dual" << false;
}

void TestSqlParser::plsqlUnit()
{
    QFETCH(QString, sql);
    QFETCH(bool, unit);
    QCOMPARE(IsPlSqlUnit(sql), unit);
}

void TestSqlParser::binds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain and repeated") << "select * from t where a = :owner and b = :OWNER" << QStringList{"OWNER", "OWNER"};
    QTest::newRow("quoted keeps case") << "where x = :\"OLD_deptno\"" << QStringList{"OLD_deptno"};
    QTest::newRow("positional") << "values (:1, :2)" << QStringList{"1", "2"};
    QTest::newRow("literals and comments skipped")
        << "select ':a', q'[:b]', n'x:c' /* :d */ from t -- :e\n where y = :f" << QStringList{"F"};
    QTest::newRow("assignment is no bind") << "begin :x := 1; end;" << QStringList{"X"};
    QTest::newRow("time format literal") << "select to_char(sysdate, 'HH24:MI:SS') from dual" << QStringList{};
    QTest::newRow("trigger NEW/OLD") << "CREATE OR REPLACE TRIGGER trg BEFORE UPDATE ON t FOR EACH ROW\n"
                                        "BEGIN :new.a := :old.a + :delta; END;"
                                     << QStringList{"DELTA"};
    QTest::newRow("NEW outside trigger is a bind") << "select :new from dual" << QStringList{"NEW"};
    QTest::newRow("quoted identifier") << "select \"a:b\" from t" << QStringList{};
}

void TestSqlParser::binds()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QStringList got;
    for (const SqlBindRef &b : ScanBinds(sql))
        got << b.name;
    QCOMPARE(got, names);
}

void TestSqlParser::macros_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expanded");
    // Known macros: hint=/*+RULE*/, where_type=AND x = 1, "DEPTNO"= = :"DEPTNO"; others stay.
    QTest::newRow("plain") << "select &hint a from t" << "select /*+RULE*/ a from t";
    QTest::newRow("case of the name") << "select &HINT a" << "select /*+RULE*/ a";
    QTest::newRow("double ampersand") << "where 1=1 &&where_type" << "where 1=1 AND x = 1";
    QTest::newRow("quoted name") << "where \"DEPTNO\" &\"DEPTNO\"" << "where \"DEPTNO\"  = :\"DEPTNO\"";
    QTest::newRow("unknown stays") << "select &other from t" << "select &other from t";
    QTest::newRow("literal untouched") << "select 'A&hint' from t" << "select 'A&hint' from t";
    QTest::newRow("q-quote untouched") << "select q'[&hint]' from t" << "select q'[&hint]' from t";
    QTest::newRow("comments untouched") << "select 1 /* &hint */ -- &hint\nfrom t" << "select 1 /* &hint */ -- &hint\nfrom t";
    QTest::newRow("quoted identifier untouched") << "select \"&hint\" from t" << "select \"&hint\" from t";
}

void TestSqlParser::macros()
{
    QFETCH(QString, sql);
    QFETCH(QString, expanded);
    auto lookup = [](const QString &n) -> std::optional<QString> {
        if (n.compare("hint", Qt::CaseInsensitive) == 0)
            return QStringLiteral("/*+RULE*/");
        if (n == "where_type")
            return QStringLiteral("AND x = 1");
        if (n == "\"DEPTNO\"")
            return QStringLiteral(" = :\"DEPTNO\"");
        return std::nullopt;
    };
    QCOMPARE(ExpandMacros(sql, lookup).text, expanded);
}

void TestSqlParser::macroOffsetMapsBack()
{
    const QString sql = "select &cols from &tab where bad";
    const auto ex = ExpandMacros(sql, [](const QString &n) -> std::optional<QString> {
        return n == "cols" ? QString("a, b, c, d") : QString("scott.emp");
    });
    QCOMPARE(ex.text, QString("select a, b, c, d from scott.emp where bad"));
    QCOMPARE(ex.toOriginal(ex.text.indexOf("bad")), sql.indexOf("bad"));
    QCOMPARE(ex.toOriginal(ex.text.indexOf("emp")), sql.indexOf("&tab")); // inside a macro value
    QCOMPARE(ex.toOriginal(3), 3);
}

void TestSqlParser::fromTables_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("tables"); // "OWNER.NAME@LINK alias" joined by " | "
    QTest::newRow("one") << "select * from emp" << "EMP";
    QTest::newRow("owner alias") << "select * from scott.emp e where e.x = 1" << "SCOTT.EMP E";
    QTest::newRow("quoted") << "select * from \"Scott\".\"Emp\" \"e\"" << "Scott.Emp e";
    QTest::newRow("comma list") << "SELECT * FROM SYS.ALL_CONS_COLUMNS cc, ALL_TAB_COLUMNS TC WHERE 1=1"
                                << "SYS.ALL_CONS_COLUMNS CC | ALL_TAB_COLUMNS TC";
    QTest::newRow("db link") << "select * from emp@remote.world r" << "EMP@REMOTE.WORLD R";
    QTest::newRow("joins") << "select * from a inner join b on a.x = b.x left outer join c cc using (y) cross join d"
                           << "A | B | C CC | D";
    QTest::newRow("inline view skipped") << "select * from (select * from x) v, y" << "Y";
    QTest::newRow("macro before alias") << "SELECT 1 FROM \"SCOTT\".\"EMP\" &AsOfTimeStamp T ORDER BY 1" << "SCOTT.EMP T";
    QTest::newRow("no alias before where") << "select * from emp where 1=1" << "EMP";
    QTest::newRow("subquery in where not counted") << "select * from a where x in (select y from b)" << "A";
    QTest::newRow("with clause") << "with q as (select * from z) select * from q, w" << "Q | W";
    QTest::newRow("update") << "update scott.emp e set sal = 1" << "SCOTT.EMP E";
    QTest::newRow("delete") << "delete from emp where 1=1" << "EMP";
    QTest::newRow("insert") << "insert into scott.emp (a) values (1)" << "SCOTT.EMP";
    QTest::newRow("outer join marks") << "select * from a, b where a.x = b.x (+)" << "A | B";
    QTest::newRow("comment inside") << "select * from /* t */ emp -- x\n e" << "EMP E";
    QTest::newRow("for update") << "select * from emp for update nowait" << "EMP";
    QTest::newRow("none") << "select 1" << "";
}

void TestSqlParser::fromTables()
{
    QFETCH(QString, sql);
    QFETCH(QString, tables);
    QStringList got;
    for (const SqlTableRef &t : ParseFromClauseTables(sql))
        got << (t.alias.isEmpty() ? t.fullName() : t.fullName() + " " + t.alias);
    QCOMPARE(got.join(" | "), tables);
}

void TestSqlParser::orderBy_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("replace") << "select * from t order by a, b desc" << "a, b desc" << "\"C\"" << "select * from t order by \"C\"";
    QTest::newRow("append") << "select * from t where x = 1" << "" << "a" << "select * from t where x = 1\nORDER BY a";
    QTest::newRow("append before for update") << "select * from t for update" << "" << "a"
                                              << "select * from t\nORDER BY a for update";
    QTest::newRow("remove") << "select * from t ORDER BY a" << "a" << "" << "select * from t";
    QTest::newRow("analytic order by ignored") << "select row_number() over (order by x) from t" << "" << "y"
                                               << "select row_number() over (order by x) from t\nORDER BY y";
    QTest::newRow("subquery order by ignored") << "select * from (select * from t order by z) v" << "" << "y"
                                               << "select * from (select * from t order by z) v\nORDER BY y";
    QTest::newRow("trailing comment kept outside") << "select * from t -- note" << "" << "a"
                                                   << "select * from t\nORDER BY a -- note";
    QTest::newRow("union branch") << "select a from t union select a from u order by 1" << "1" << "2"
                                  << "select a from t union select a from u order by 2";
    QTest::newRow("semicolon end") << "select * from t order by a;" << "a" << "b" << "select * from t order by b;";
    QTest::newRow("literal with order by") << "select 'order by x' from t" << "" << "a" << "select 'order by x' from t\nORDER BY a";
}

void TestSqlParser::orderBy()
{
    QFETCH(QString, sql);
    QFETCH(QString, current);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(GetOrderBy(sql), current);
    QCOMPARE(SetOrderBy(sql, replacement), result);
}

void TestSqlParser::addWhere_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("result");
    QTest::newRow("no where") << "select * from t order by a" << "select * from t WHERE (x = 1) order by a";
    QTest::newRow("with where and or") << "select * from t where a = 1 or b = 2" << "select * from t where (a = 1 or b = 2) AND (x = 1)";
    QTest::newRow("group by") << "select a from t where a > 0 group by a" << "select a from t where (a > 0) AND (x = 1) group by a";
    QTest::newRow("subquery where untouched") << "select * from (select * from u where y = 2) v"
                                              << "select * from (select * from u where y = 2) v WHERE (x = 1)";
}

void TestSqlParser::addWhere()
{
    QFETCH(QString, sql);
    QFETCH(QString, result);
    QCOMPARE(AddWhere(sql, "x = 1"), result);
    QCOMPARE(AddWhere(sql, "  "), sql);
}

void TestSqlParser::addWhereWithLineComment()
{
    // The closing parenthesis goes on a line of its own, after the comment.
    QCOMPARE(AddWhere(QStringLiteral("select * from t order by a"), QStringLiteral("x = 1 -- ones")),
             QStringLiteral("select * from t WHERE (x = 1 -- ones\n) order by a"));
}

void TestSqlParser::selectList()
{
    const auto items = ParseSelectList(QStringLiteral("select e.empno, ename name, scott.emp.sal, 1+2 calc, d.dname as \"Dept\" from emp e, dept d"));
    QCOMPARE(int(items.size()), 5);
    QVERIFY(items[0].plainColumn);
    QCOMPARE(items[0].table, QString("E"));
    QCOMPARE(items[0].column, QString("EMPNO"));
    QCOMPARE(items[1].alias, QString("NAME"));
    QCOMPARE(items[2].owner, QString("SCOTT"));
    QVERIFY(!items[3].plainColumn);
    QCOMPARE(items[3].alias, QString("CALC"));
    QCOMPARE(items[4].alias, QString("Dept"));
    QVERIFY(ParseSelectList(QStringLiteral("select * from t")).empty());
}

void TestSqlParser::secrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<QString>("masked");
    QTest::newRow("alter user") << "ALTER USER scott IDENTIFIED BY \"tiger\" REPLACE \"old\"" << true
                                << "ALTER USER scott IDENTIFIED BY *** REPLACE ***";
    QTest::newRow("lower case, line break") << "create user x identified\n  by secret1;" << true << "create user x identified\n  by ***;";
    QTest::newRow("db link") << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY pw USING 'x'" << true
                             << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY *** USING 'x'";
    QTest::newRow("no secret") << "select replace(a, 'x') from t" << false << "select replace(a, 'x') from t";
    QTest::newRow("externally") << "alter user x identified externally" << false << "alter user x identified externally";
}

void TestSqlParser::secrets()
{
    QFETCH(QString, text);
    QFETCH(bool, contains);
    QFETCH(QString, masked);
    QCOMPARE(ContainsIdentifiedBy(text), contains);
    QCOMPARE(MaskSecrets(text), masked);
}

void TestSqlParser::splitObjectName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("parts");
    QTest::newRow("plain") << "scott.emp" << true << "SCOTT|EMP|";
    QTest::newRow("quoted") << "\"Sc\"\"ott\".\"emp\"" << true << "Sc\"ott|emp|";
    QTest::newRow("no owner") << "EMP" << true << "|EMP|";
    QTest::newRow("link") << "emp@lnk" << true << "|EMP|LNK";
    QTest::newRow("garbage") << "emp; drop table x" << false << "";
    QTest::newRow("three parts") << "a.b.c" << false << "";
}

void TestSqlParser::splitObjectName()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, parts);
    QString o, n, l;
    QCOMPARE(SplitObjectName(text, o, n, l), ok);
    if (ok)
        QCOMPARE(o + "|" + n + "|" + l, parts);
}

QTEST_APPLESS_MAIN(TestSqlParser)
#include "tst_sqlparser.moc"
