// The database-free routines of the Oracle toolbox: version record and predicates, quoting,
// FROM-clause and ORDER BY parsing, keyword abbreviations, number masks, password detection.
#include "connect/UtilsOracle.h"
#include "shell/base/UtilsBasics.h"

#include <QtTest>

// Checks routines that turn text into text, lists or flags and need no connection. Each _data
// function fills a table whose rows are run one by one through the test of the same name. The only
// state they share is the global ServerVersion, which the version predicates read instead of
// taking an argument.
class TestUtilsOracle : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row and clears the version that predicates() sets, so no other test
    // depends on which row ran last.
    void cleanup() { ServerVersion = {}; }
    void parseVersion_data();
    void parseVersion();
    void predicates_data();
    void predicates();
    void warningText();
    void quoteIdentifier_data();
    void quoteIdentifier();
    void quoteIdentifierList_data();
    void quoteIdentifierList();
    void fromClause_data();
    void fromClause();
    void fromClauseLimit();
    void keywordAbbreviation_data();
    void keywordAbbreviation();
    void numericFormats_data();
    void numericFormats();
    void orderByList_data();
    void orderByList();
    void holdsPassword_data();
    void holdsPassword();
    void predefinedUsers();
};

void TestUtilsOracle::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("five");
    QTest::addColumn<bool>("warns");
    QTest::newRow("12.2.0.1.0") << "12.2.0.1.0" << "12.2.0.1.0" << false;
    // Missing parts are filled up with zeros. This is also the lowest supported version: 7.3.3
    // below it warns.
    QTest::newRow("7.3.4") << "7.3.4" << "7.3.4.0.0" << false;
    // Only the first three numbers count against the upper limit of 12.2.0. That is why 12.2.0.1.0
    // above passes without a warning while 12.2.1 does not.
    QTest::newRow("12.2.1") << "12.2.1.0.0" << "12.2.1.0.0" << true;
    QTest::newRow("18.3") << "18.3.0.0.0" << "18.3.0.0.0" << true;
    QTest::newRow("7.3.3") << "7.3.3.0.0" << "7.3.3.0.0" << true;
    // A leading 0 stands for 10, so 0.2.0.1.0 is read as 10.2.0.1.0 and lies inside the supported
    // range.
    QTest::newRow("leading 0.") << "0.2.0.1.0" << "10.2.0.1.0" << false;
    // A part that is not a number, or is empty, counts as 0 and keeps its place; the parts behind
    // it do not move up.
    QTest::newRow("non-numeric part") << "11.x.0.4.0" << "11.0.0.4.0" << false;
    QTest::newRow("empty part") << "11..2" << "11.0.2.0.0" << false;
    // Empty text gives five zeros, which is below the lower limit and therefore warns.
    QTest::newRow("empty") << "" << "0.0.0.0.0" << true;
    QTest::newRow("6.0 below") << "6.9.9" << "6.9.9.0.0" << true;
    QTest::newRow("8.0 inside") << "8.0.0" << "8.0.0.0.0" << false;
    QTest::newRow("13 above") << "13.0.0" << "13.0.0.0.0" << true;
}

void TestUtilsOracle::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(bool, warns);
    const TServerVersion v = ParseServerVersion(text);
    QTEST(VersionToString(v, 5), "five");
    // An empty message means that the version is supported.
    QCOMPARE(!ServerVersionWarning(v, MinServerVersion, MaxServerVersion).isEmpty(), warns);
}

void TestUtilsOracle::predicates_data()
{
    // Flags in the order 73 8 81 816 817 9 92 10 11 12 bug.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("flags");
    QTest::newRow("7.2.3") << "7.2.3.0.0" << "00000000000";
    QTest::newRow("7.3.4") << "7.3.4.0.0" << "10000000000";
    QTest::newRow("8.0.6") << "8.0.6.0.0" << "11000000000";
    QTest::newRow("8.1.5") << "8.1.5.0.0" << "11100000000";
    QTest::newRow("8.1.6") << "8.1.6.0.0" << "11110000000";
    QTest::newRow("8.1.7") << "8.1.7.0.0" << "11111000000";
    // The predicates mean "at least": 8.2.0 still answers yes for 8.1.7, and each higher version
    // keeps the flags of the lower ones.
    QTest::newRow("8.2.0") << "8.2.0.0.0" << "11111000000";
    QTest::newRow("9.0.1") << "9.0.1.0.0" << "11111100000";
    QTest::newRow("9.2.0") << "9.2.0.1.0" << "11111110000";
    // The last flag does not build up like the others. It is set for 10.2.0.4.5 and gone in
    // 10.2.0.5.0.
    QTest::newRow("10.2.0.4.5") << "10.2.0.4.5" << "11111111001";
    QTest::newRow("10.2.0.5.0") << "10.2.0.5.0" << "11111111000";
    QTest::newRow("11.1.0.6.3") << "11.1.0.6.3" << "11111111101";
    // Here the fifth number decides: 11.1.0.7.0 still has the flag and 11.1.0.7.1 no longer does.
    QTest::newRow("11.1.0.7.0") << "11.1.0.7.0" << "11111111101";
    QTest::newRow("11.1.0.7.1") << "11.1.0.7.1" << "11111111100";
    QTest::newRow("12.1.0.2.0") << "12.1.0.2.0" << "11111111110";
}

void TestUtilsOracle::predicates()
{
    QFETCH(QString, version);
    ServerVersion = ParseServerVersion(version);
    QString flags;
    // The order of this list must match the order of the digits in the table, since a flag is
    // known only by its position.
    for (bool b : {IsOra73(), IsOra8(), IsOra81(), IsOra816(), IsOra817(), IsOra9(), IsOra92(), IsOra10(), IsOra11(),
                   IsOra12(), IsKnownBugVersion()})
        flags += b ? QLatin1Char('1') : QLatin1Char('0');
    QTEST(flags, "flags");
}

void TestUtilsOracle::warningText()
{
    // The limits are printed with three numbers and the server's version with all five. The lines
    // are parted by CR and LF, which belong to the expected text.
    QCOMPARE(ServerVersionWarning(ParseServerVersion(QStringLiteral("18.3.0.0.0")), MinServerVersion,
                                  MaxServerVersion),
             QStringLiteral("Vorn supports Oracle server version from 7.3.4 to 12.2.0\r\n"
                            "The connected server version 18.3.0.0.0 is unsupported.\r\n"
                            "This will cause that some system views may not be found."));
    QCOMPARE(VersionToString(ParseServerVersion(QStringLiteral("11.2.0.4.0")), 1), QStringLiteral("11"));
}

void TestUtilsOracle::quoteIdentifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "EMP_1" << false << "EMP_1";
    QTest::newRow("forced") << "EMP_1" << true << "\"EMP_1\"";
    // Oracle turns an unquoted name into upper case, so a name with small letters keeps its
    // spelling only inside quotes.
    QTest::newRow("lower") << "emp" << false << "\"emp\"";
    QTest::newRow("digit first") << "1ABC" << false << "\"1ABC\"";
    // Oracle accepts $ and # in a name without quotes, but this routine quotes such names anyway.
    // Only names like EMP_1 stay bare.
    QTest::newRow("dollar") << "A$B" << false << "\"A$B\"";
    QTest::newRow("hash") << "A#B" << false << "\"A#B\"";
    QTest::newRow("blank") << "MY COL" << false << "\"MY COL\"";
    QTest::newRow("DATE") << "DATE" << false << "\"DATE\"";
    QTest::newRow("date") << "date" << false << "\"date\"";
    QTest::newRow("SESSION") << "SESSION" << false << "\"SESSION\"";
    QTest::newRow("server reserved LEVEL") << "LEVEL" << false << "\"LEVEL\"";
    // Reserved words are matched as a whole, so DATES is not caught by DATE.
    QTest::newRow("not reserved") << "DATES" << false << "DATES";
    // A name whose own text starts and ends with a quote is quoted like any other: written as it
    // came, it would name another table.
    QTest::newRow("looks quoted") << "\"Emp\"" << false << "\"\"\"Emp\"\"\"";
    QTest::newRow("looks quoted forced") << "\"Emp\"" << true << "\"\"\"Emp\"\"\"";
    QTest::newRow("looks quoted upper") << "\"Q\"" << false << "\"\"\"Q\"\"\"";
    // The general rule at its smallest: the one quote is doubled and then enclosed, which makes
    // four.
    QTest::newRow("lone quote") << "\"" << false << "\"\"\"\"";
    QTest::newRow("inner quote doubled") << "A\"B" << false << "\"A\"\"B\"";
    // An empty name stays empty unless quoting is forced; then it becomes a pair of quotes.
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("empty forced") << "" << true << "\"\"";
    QTest::newRow("umlaut") << QString::fromUtf8("MÜLLER") << false << QString::fromUtf8("\"MÜLLER\"");
}

void TestUtilsOracle::quoteIdentifier()
{
    QFETCH(QString, name);
    QFETCH(bool, force);
    QTEST(QuoteIdentifier(name, force), "expected");
}

void TestUtilsOracle::quoteIdentifierList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("expected");
    QTest::newRow("commas") << "EMPNO,ename,DATE" << false << "EMPNO,\"ename\",\"DATE\"";
    // Blanks separate names as commas do, and a run of them counts once. The result is always
    // joined by commas.
    QTest::newRow("blanks") << "A B  C" << false << "A,B,C";
    QTest::newRow("quoted with comma") << "\"a,b\",X" << false << "\"a,b\",X";
    QTest::newRow("quoted with doubled quote") << "\"a\"\"b\"" << false << "\"a\"\"b\"";
    // Unlike QuoteIdentifier(), the list routine reads quotes as syntax: the name is unquoted
    // first and quoted again only when it needs it, so "EMP" comes out bare.
    QTest::newRow("quoted upper loses quotes") << "\"EMP\"" << false << "EMP";
    QTest::newRow("forced") << "A,B" << true << "\"A\",\"B\"";
    QTest::newRow("empty") << "" << false << "";
}

void TestUtilsOracle::quoteIdentifierList()
{
    QFETCH(QString, text);
    QFETCH(bool, force);
    QTEST(QuoteIdentifierList(text, force), "expected");
}

void TestUtilsOracle::fromClause_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("tables"); // name|alias
    QTest::newRow("two") << "SELECT * FROM scott.emp e, dept WHERE 1=1" << QStringList{"scott.emp|e", "dept|"};
    // The database link stays part of the table name and is not split off or taken for an alias.
    QTest::newRow("link") << "select * from emp@lnk" << QStringList{"emp@lnk|"};
    QTest::newRow("owner and link") << "select * from scott.emp@lnk x" << QStringList{"scott.emp@lnk|x"};
    QTest::newRow("no from") << "select 1" << QStringList{};
    // A subquery in the FROM clause yields nothing; its inner table is not reported.
    QTest::newRow("subquery") << "select * from (select * from emp)" << QStringList{};
    QTest::newRow("quoted") << "SELECT * FROM \"Scott\".\"My Tab\" \"t\"" << QStringList{"\"Scott\".\"My Tab\"|\"t\""};
    QTest::newRow("comments") << "select /* x */ * from -- c\n emp /* y */ e" << QStringList{"emp|e"};
    QTest::newRow("from in string") << "select 'from x' a from dual" << QStringList{"dual|"};
    QTest::newRow("join") << "select * from emp e join dept d on e.deptno = d.deptno" << QStringList{"emp|e"};
    // The word join ends the list and must not be taken for the alias of emp. The joined table
    // itself is not reported, as the row above shows too.
    QTest::newRow("join no alias") << "select * from emp join dept using (deptno)" << QStringList{"emp|"};
    // A dot without a name behind it ends the parsing, so the valid x after the comma is not
    // reported either.
    QTest::newRow("dot without name") << "select * from scott. , x" << QStringList{};
    QTest::newRow("order by") << "select * from emp order by 1" << QStringList{"emp|"};
    // The first FROM in the text wins, even when it belongs to a subquery in the select list.
    QTest::newRow("first from only") << "select (select 1 from dual) from emp" << QStringList{"dual|"};
}

void TestUtilsOracle::fromClause()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, tables);
    QList<TTableName> found;
    QCOMPARE(ParseFromClauseTables(sql, found), int(tables.size()));
    QStringList got;
    for (const TTableName &t : found)
        got << t.Name + QLatin1Char('|') + t.Alias;
    QCOMPARE(got, tables);
}

void TestUtilsOracle::fromClauseLimit()
{
    QStringList names;
    // T0 to T99 are exactly 100 tables, the most that is accepted. Adding T100 makes the call
    // throw instead of cutting the list short.
    for (int i = 0; i < 100; ++i)
        names << QStringLiteral("T%1").arg(i);
    QList<TTableName> found;
    QCOMPARE(ParseFromClauseTables(QStringLiteral("select * from ") + names.join(QLatin1Char(',')), found), 100);
    names << QStringLiteral("T100");
    QVERIFY_THROWS_EXCEPTION(EErrorMessage,
                             ParseFromClauseTables(QStringLiteral("select * from ") + names.join(QLatin1Char(',')), found));
}

void TestUtilsOracle::keywordAbbreviation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("wordLength");
    // The word needs at least minLength letters and must be the beginning of the keyword. DES has
    // only 3 of the 4; DESK has 4 but differs in the last one.
    QTest::newRow("DES") << "DES EMP" << "DESCRIBE" << 4 << false << 3;
    QTest::newRow("DESC") << "DESC EMP" << "DESCRIBE" << 4 << true << 4;
    QTest::newRow("descr lower") << "descr\temp" << "DESCRIBE" << 4 << true << 5;
    QTest::newRow("full") << "DESCRIBE" << "DESCRIBE" << 4 << true << 8;
    QTest::newRow("too long") << "DESCRIBEX" << "DESCRIBE" << 4 << false << 9;
    QTest::newRow("other") << "DESK" << "DESCRIBE" << 4 << false << 4;
    // The word has to start at the first character. A leading blank gives a word length of 0.
    QTest::newRow("leading blank") << " DESC" << "DESCRIBE" << 4 << false << 0;
}

void TestUtilsOracle::keywordAbbreviation()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(int, minLength);
    // Starts at -1 so that the comparison shows the length being written even when the answer is
    // false.
    int len = -1;
    QTEST(IsKeywordAbbreviation(text, keyword, minLength, len), "result");
    QTEST(len, "wordLength");
}

void TestUtilsOracle::numericFormats_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    // No decimals, or a precision of 0 as in the next row, give empty masks.
    QTest::newRow("5,0") << 5 << 0 << "" << "";
    QTest::newRow("0,2") << 0 << 2 << "" << "";
    QTest::newRow("3,2") << 3 << 2 << "0.00" << "0.00";
    // Precision 10 less scale 2 leaves 8 places before the point, as in ##,###,##0, with one fixed
    // zero. The edit mask has the same places but no separators.
    QTest::newRow("10,2") << 10 << 2 << "##,###,##0.00" << "#######0.00";
    QTest::newRow("5,1") << 5 << 1 << "#,##0.0" << "###0.0";
}

void TestUtilsOracle::numericFormats()
{
    QFETCH(int, precision);
    QFETCH(int, scale);
    // Filled beforehand, so that an empty result proves that the routine clears both texts.
    QString display = QStringLiteral("x"), edit = QStringLiteral("x");
    NumericFormatsFromPrecisionScale(precision, scale, display, edit);
    QTEST(display, "display");
    QTEST(edit, "edit");
}

void TestUtilsOracle::orderByList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items"); // name, "-" suffix for descending
    // The qualifier is dropped, so e.JOB becomes JOB, and ascending order is the default whether
    // it is written out or not.
    QTest::newRow("plain") << "ENAME, SAL DESC, e.JOB asc" << QStringList{"ENAME", "SAL-", "JOB"};
    // NLSSORT is the one function in this table that is looked into: its first argument counts as
    // the column. UPPER and DECODE below are skipped.
    QTest::newRow("nlssort") << "NLSSORT( ENAME, 'NLS_SORT=GERMAN')" << QStringList{"ENAME"};
    QTest::newRow("desc inside name") << "DESCRIPTION" << QStringList{"DESCRIPTION"};
    QTest::newRow("empty") << "  " << QStringList{};
    QTest::newRow("nulls kept apart") << "ENAME desc NULLS LAST, SAL" << QStringList{"ENAME-", "SAL"};
    // Quoted names keep their case and blanks, while unquoted ones are turned into upper case as
    // in the next row.
    QTest::newRow("quoted names") << "\"Mixed\" DESC, t.\"x y\"" << QStringList{"Mixed-", "x y"};
    QTest::newRow("lower case qualified") << "e.ename Desc" << QStringList{"ENAME-"};
    // DESC and ASC count only as separate words, so names that end in them are neither shortened
    // nor turned round.
    QTest::newRow("name ending in desc") << "ITEM_DESC, a.b_asc" << QStringList{"ITEM_DESC", "B_ASC"};
    QTest::newRow("position") << "2 DESC" << QStringList{"2-"};
    QTest::newRow("expression skipped") << "UPPER(ename), sal" << QStringList{"SAL"};
    QTest::newRow("nlssort descending") << "NLSSORT(ename, 'NLS_SORT=GERMAN') DESC" << QStringList{"ENAME-"};
    // Commas inside brackets do not split the list. DECODE(a, 1, 2) is one item and is skipped as
    // a whole, leaving only b.
    QTest::newRow("comma inside function") << "DECODE(a, 1, 2), b" << QStringList{"B"};
}

void TestUtilsOracle::orderByList()
{
    QFETCH(QString, text);
    QList<TOrderByItem> list;
    ParseOrderByList(text, list);
    QStringList got;
    for (const TOrderByItem &i : list)
        got << i.Name + (i.Descending ? QStringLiteral("-") : QString());
    QTEST(got, "items");
}

void TestUtilsOracle::holdsPassword_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("holds");
    QTest::newRow("alter user") << "ALTER USER scott IDENTIFIED BY \"x\"" << true;
    // Any blank space may stand between the two words, including a line break or the tab in the
    // next row, and case does not matter.
    QTest::newRow("lower, newline") << "alter user scott identified\n   by tiger" << true;
    QTest::newRow("db link") << "create database link l connect to u Identified\tBy p using 'x'" << true;
    QTest::newRow("externally") << "ALTER USER scott IDENTIFIED EXTERNALLY" << false;
    // The underscore makes this one identifier, not the two words that introduce a password.
    QTest::newRow("plain ddl") << "CREATE TABLE t (identified_by number)" << false;
}

void TestUtilsOracle::holdsPassword()
{
    QFETCH(QString, sql);
    QTEST(StatementHoldsPassword(sql), "holds");
}

void TestUtilsOracle::predefinedUsers()
{
    QCOMPARE(PredefinedOracleUsers().size(), 68);
    // A copy is needed because removeDuplicates() changes the list it works on. It returns the
    // number of entries removed, so 0 means that all 68 names differ.
    QStringList copy = PredefinedOracleUsers();
    QCOMPARE(copy.removeDuplicates(), 0);
    // The lookup ignores case.
    QVERIFY(IsPredefinedOracleUser(QStringLiteral("scott")));
    QVERIFY(IsPredefinedOracleUser(QStringLiteral("XS$NULL")));
    QVERIFY(!IsPredefinedOracleUser(QStringLiteral("APPUSER")));
}

// Starts without a GUI application, as these routines need no widgets and no display.
QTEST_GUILESS_MAIN(TestUtilsOracle)
#include "tst_utilsoracle.moc"
