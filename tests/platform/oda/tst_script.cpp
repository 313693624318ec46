// The script splitter on tricky scripts, and script runs with their callbacks on the fake driver.
#include "FakeDriver.h"
#include "platform/oda/OraScript.h"
#include "platform/oda/OraSession.h"

#include <QtTest/QtTest>

using namespace oda;

class TestScript : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void sqlPlusLines_data();
    void sqlPlusLines();
    void runWithCallbacks();
    void errorActions_data();
    void errorActions();
};

void TestScript::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("two sql") << "select 1 from dual;\nselect 2 from dual;" << QStringList{"select 1 from dual;", "select 2 from dual;"};
    QTest::newRow("no final semicolon") << "select 1 from dual;\n  select 2 from dual  \n\n" << QStringList{"select 1 from dual;", "select 2 from dual"};
    QTest::newRow("plsql with slash") << "begin\n  x := 1;\n  y := 2;\nend;\n/\nselect 1 from dual;"
                                      << QStringList{"begin\n  x := 1;\n  y := 2;\nend;", "select 1 from dual;"};
    QTest::newRow("create procedure") << "CREATE OR REPLACE PROCEDURE p IS\nBEGIN\n  NULL;\nEND;\n  /  \ncommit;"
                                      << QStringList{"CREATE OR REPLACE PROCEDURE p IS\nBEGIN\n  NULL;\nEND;", "commit;"};
    QTest::newRow("package body and trigger")
        << "create package body k as procedure a is begin null; end; end;\n/\ncreate trigger t before insert on x for each row begin :new.a := 1; end;\n/\n"
        << QStringList{"create package body k as procedure a is begin null; end; end;",
                       "create trigger t before insert on x for each row begin :new.a := 1; end;"};
    QTest::newRow("semicolon in quotes and comments")
        << "select ';' , q'[a;b]' /* c;d */ from dual -- e;f\n where 1=1;\nselect 2 from dual;"
        << QStringList{"select ';' , q'[a;b]' /* c;d */ from dual -- e;f\n where 1=1;", "select 2 from dual;"};
    QTest::newRow("slash in string is no end") << "begin x := '\n/\n'; end;\n/" << QStringList{"begin x := '\n/\n'; end;"};
    QTest::newRow("sqlplus head attached") << "SET ECHO ON\nPROMPT it's here\nREM note; with semicolon\nselect 1 from dual;"
                                           << QStringList{"SET ECHO ON\nPROMPT it's here\nREM note; with semicolon\nselect 1 from dual;"};
    QTest::newRow("set role is sql") << "SET ROLE ALL;\nselect 1 from dual;" << QStringList{"SET ROLE ALL;", "select 1 from dual;"};
    QTest::newRow("leading comment kept") << "-- about x\n/* more */\nselect 1 from dual;" << QStringList{"-- about x\n/* more */\nselect 1 from dual;"};
    QTest::newRow("crlf") << "begin\r\n null;\r\nend;\r\n/\r\nselect 1 from dual;\r\n" << QStringList{"begin\r\n null;\r\nend;", "select 1 from dual;"};
    QTest::newRow("cr only") << "begin\r null;\rend;\r/\rselect 1 from dual;" << QStringList{"begin\r null;\rend;", "select 1 from dual;"};
    QTest::newRow("sql ended by slash") << "update t set a = 1\n/\nselect 1 from dual;" << QStringList{"update t set a = 1", "select 1 from dual;"};
    QTest::newRow("stray slash after block") << "begin null; end;\n/\n/\nselect 1 from dual;"
                                             << QStringList{"begin null; end;", "select 1 from dual;"};
    QTest::newRow("head alone before slash, trailing blanks") << "SET ECHO ON  \t\n/\nselect 1 from dual;"
                                                               << QStringList{"SET ECHO ON", "select 1 from dual;"};
    QTest::newRow("trailing head alone") << "select 1 from dual;\nEXIT" << QStringList{"select 1 from dual;", "EXIT"};
    QTest::newRow("only comments") << "-- nothing\n/* at all */" << QStringList{};
    QTest::newRow("unterminated quote") << "select 'abc from dual;\nselect 2 from dual;" << QStringList{"select 'abc from dual;\nselect 2 from dual;"};
    QTest::newRow("declare block at end without slash") << "declare x number; begin null; end;" << QStringList{"declare x number; begin null; end;"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestScript::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QStringList got;
    for (const TScriptStatement &s : TOraScript::Split(script)) {
        got << s.SQL;
        QCOMPARE(script.mid(s.StartPos, s.EndPos - s.StartPos + 1), s.SQL);
    }
    QCOMPARE(got, statements);
}

void TestScript::sqlPlusLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("sqlplus");
    QTest::newRow("set") << "set serveroutput on" << true;
    QTest::newRow("at") << "@other.sql" << true;
    QTest::newRow("desc") << "DESC emp" << true;
    QTest::newRow("set role") << "set role all" << false;
    QTest::newRow("set transaction") << "SET TRANSACTION READ ONLY" << false;
    QTest::newRow("select") << "select 1 from dual" << false;
    QTest::newRow("delete") << "delete from t" << false;
    QTest::newRow("assignment") << "exit := 1;" << false;
}

void TestScript::sqlPlusLines()
{
    QFETCH(QString, line);
    QFETCH(bool, sqlplus);
    QCOMPARE(TOraScript::IsSqlPlusCommandLine(line), sqlplus);
}

namespace {
struct Db
{
    fake::Server server;
    TOraSession session;
    Db()
    {
        RegisterDriver("fake", [] { return std::make_unique<fake::Driver>(); });
        fake::CurrentServer() = &server;
        session.SetDriverKind("fake");
        session.SetPassword("tiger");
        session.Connect();
    }
    ~Db() { session.Disconnect(); fake::CurrentServer() = nullptr; }
};
} // namespace

void TestScript::runWithCallbacks()
{
    Db db;
    TOraScript script;
    script.SetSession(&db.session);
    script.SetSQLText("SET ECHO ON\nupdate a set x = 1;\nupdate b set x = 2;\nbegin p; end;\n/\nupdate c set x = 3;");
    QStringList seen;
    script.OnBeforeExecute = [&](const TScriptStatement &st, QString &sql, bool &omit) {
        seen << QString::number(st.StartPos);
        if (sql.contains("update b"))
            omit = true;
        if (sql.contains("update c"))
            sql = "update d set x = 4;";
    };
    script.Execute();
    QCOMPARE(seen.size(), 4);
    const auto log = db.server.takeLog();
    QStringList sent;
    for (const auto &e : log)
        sent << e.sql;
    QCOMPARE(sent, (QStringList{"update a set x = 1", "begin p; end;", "update d set x = 4"}));
}

void TestScript::errorActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("statementsRun");
    QTest::addColumn<bool>("throws");
    QTest::newRow("continue") << int(TErrorAction::Continue) << 3 << false;
    QTest::newRow("abort") << int(TErrorAction::Abort) << 2 << false;
    QTest::newRow("fail") << int(TErrorAction::Fail) << 2 << true;
}

void TestScript::errorActions()
{
    QFETCH(int, action);
    QFETCH(int, statementsRun);
    QFETCH(bool, throws);
    Db db;
    TOraScript script;
    script.SetSession(&db.session);
    script.SetSQLText("update a set x = 1;\nselect SYNTAX_ERROR from x;\nupdate c set x = 3;");
    int errors = 0;
    script.OnError = [&](const EOraError &e, const QString &sql, TErrorAction &a) {
        ++errors;
        QCOMPARE(e.ErrorCode(), 900);
        QVERIFY(sql.contains("SYNTAX_ERROR"));
        a = TErrorAction(action);
    };
    bool threw = false;
    try {
        script.Execute();
    } catch (const EOraError &) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    QCOMPARE(errors, 1);
    QCOMPARE(script.ErrorOffset(), QString("update a set x = 1;\nselect SYNTAX_ERROR").indexOf("SYNTAX_ERROR"));
    QCOMPARE(int(db.server.takeLog().size()), statementsRun - 1); // the failing one never reaches execute
}

QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
