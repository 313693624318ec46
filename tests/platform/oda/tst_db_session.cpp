// The session on the embedded database: non-blocking runs (a break after some rows, a run that
// ends before anyone waits, fetch on demand on the worker), a second statement refused while
// one runs and run after a background one gave way, the lost connection, and password changes.
#include "DbFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace oda;
using namespace odatest;

class TestDbSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void breakAfterSomeRows();
    void finishesBeforeAnyoneWaits();
    void fetchOnDemandRunsOnWorker();
    void breakDuringWorkerFetch();
    void secondStatementRefused_data();
    void secondStatementRefused();
    void backgroundStatementGivesWay_data();
    void backgroundStatementGivesWay();
    void nonBlockingFailureReported();
    void lostConnection_data();
    void lostConnection();
    void lostConnectionInTransactionNotRepeated();
    void passwordChangeAfterExpiry();
    void passwordChangeConnected();
    void passwordChangeWrongOldKeepsPassword();

private:
    std::unique_ptr<Db> m_db;
    std::unique_ptr<TOraSession> m_s;
};

void TestDbSession::initTestCase()
{
    try {
        m_db = std::make_unique<Db>();
        m_s = m_db->session();
    } catch (const EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TestDbSession::cleanupTestCase()
{
    m_s.reset();
    m_db.reset();
}

void TestDbSession::cleanup()
{
    odatest::FailNextCall(0);
    m_s->OnConnectionLost = nullptr;
    if (!m_s->Connected())
        m_s->Connect();
    m_s->Rollback();
}

void TestDbSession::breakAfterSomeRows()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(CountingQuery(6));
    q.SetNonBlocking(true);
    q.SetFetchAll(true);
    q.SetFetchRows(100);
    QSignalSpy fetched(&q, &TOraDataSet::RowsFetched);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Open();
    QVERIFY(q.Active());
    QVERIFY(q.Executing());
    QVERIFY(m_s->Executing());
    QVERIFY(fetched.wait(10000));
    q.BreakExec();
    QVERIFY(done.count() == 1 || done.wait(10000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(q.LastError().has_value());
    QCOMPARE(q.LastError()->ErrorCode(), 1013);
    const int kept = q.RecordCount();
    QVERIFY(kept > 0);
    QVERIFY(kept < 1000000);
    QVERIFY(q.Active());
    QVERIFY(q.FetchedAll());
    QVERIFY(!m_s->Executing());
    // The rows kept are whole rows of the result, the first one first.
    q.First();
    QCOMPARE(q.FieldByName("N")->AsInteger(), 0LL);
    QVERIFY(!q.CellValue(kept - 1, 0).isNull());
    // The session takes statements again.
    QCOMPARE(Column(*m_s, "SELECT count(*) FROM DEPT"), QStringList{"4"});
}

void TestDbSession::finishesBeforeAnyoneWaits()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DEPTNO FROM DEPT ORDER BY DEPTNO");
    q.SetNonBlocking(true);
    q.SetFetchRows(2);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Open();
    q.WaitForWorker(); // the worker ends; its end is still to be taken in through the event loop
    QVERIFY(q.Executing());
    QCOMPARE(done.count(), 0);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toBool(), true);
    QVERIFY(!q.Executing());
    QVERIFY(!m_s->Executing());
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName("DEPTNO")->AsInteger(), 10LL);
    q.Last();
    QCOMPARE(q.RecordCount(), 4);
    QCOMPARE(q.FieldByName("DEPTNO")->AsInteger(), 40LL);
}

void TestDbSession::fetchOnDemandRunsOnWorker()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(CountingQuery(3) + " ORDER BY N");
    q.SetNonBlocking(true);
    q.SetFetchRows(100);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    QSignalSpy fetchedDone(&q, &TOraQuery::AfterFetch);
    q.Open();
    QVERIFY(done.wait(10000));
    QCOMPARE(q.RecordCount(), 100);
    // A later fetch returns at once; the rows come through the event loop.
    QVERIFY(!q.FetchMoreRows());
    QVERIFY(q.Executing());
    QVERIFY(m_s->Executing());
    QVERIFY(fetchedDone.wait(10000));
    QCOMPARE(fetchedDone.first().at(0).toBool(), true);
    QCOMPARE(q.RecordCount(), 200);
    QCOMPARE(q.CellValue(199, 0).toLongLong(), 199LL);
    QVERIFY(!q.Executing());
    QCOMPARE(done.count(), 1); // a fetch is not another run
    // Navigation that needs rows now still gets them.
    q.Last();
    QCOMPARE(q.RecordCount(), 1000);
    QVERIFY(q.FetchedAll());
    QVERIFY(!q.FetchMoreRows());
    QVERIFY(!q.Executing());
}

void TestDbSession::breakDuringWorkerFetch()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText(CountingQuery(6));
    q.SetNonBlocking(true);
    q.SetFetchRows(10);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Open();
    QVERIFY(done.wait(10000));
    QCOMPARE(q.RecordCount(), 10);
    QSignalSpy fetchedDone(&q, &TOraQuery::AfterFetch);
    q.SetFetchRows(1000000);
    q.FetchMoreRows();
    QVERIFY(q.Executing());
    q.BreakExec();
    QVERIFY(fetchedDone.count() == 1 || fetchedDone.wait(10000));
    QCOMPARE(fetchedDone.first().at(0).toBool(), false);
    QCOMPARE(q.LastError()->ErrorCode(), 1013);
    QVERIFY(q.RecordCount() >= 10);
    QVERIFY(q.RecordCount() < 1000000);
    QVERIFY(q.FetchedAll());
    QVERIFY(!m_s->Executing());
    QCOMPARE(Column(*m_s, "SELECT 1 FROM DUAL"), QStringList{"1"});
}

void TestDbSession::secondStatementRefused_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("statement") << 0;
    QTest::newRow("query") << 1;
    QTest::newRow("commit") << 2;
    QTest::newRow("fetch of another query") << 3;
    QTest::newRow("password change") << 4;
}

void TestDbSession::secondStatementRefused()
{
    QFETCH(int, what);
    TOraQuery other;
    other.SetSession(m_s.get());
    other.SetSQLText(CountingQuery(2));
    other.SetFetchRows(5);
    other.Open();

    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("BEGIN DBMS_LOCK.SLEEP(30); END;");
    q.SetNonBlocking(true);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Execute();
    QVERIFY(m_s->Executing());
    try {
        switch (what) {
        case 0: m_s->ExecSQL("UPDATE DEPT SET LOC = LOC"); break;
        case 1: Column(*m_s, "SELECT 1 FROM DUAL"); break;
        case 2: m_s->Commit(); break;
        case 3: other.Last(); break;
        case 4: m_s->ChangePassword("whatever"); break;
        }
        QFAIL("the second statement must be refused");
    } catch (const EOraError &e) {
        QVERIFY2(e.Message().contains("still running"), qPrintable(e.Message()));
    }
    QCOMPARE(other.RecordCount(), 5);
    q.BreakExec();
    QVERIFY(done.count() == 1 || done.wait(10000));
    QCOMPARE(q.LastError()->ErrorCode(), 1013);
    QVERIFY(!m_s->Executing());
    other.Refresh();
    other.Last();
    QCOMPARE(other.RecordCount(), 100);
}

void TestDbSession::backgroundStatementGivesWay_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("statement") << 0;
    QTest::newRow("query") << 1;
    QTest::newRow("commit") << 2;
    QTest::newRow("fetch of another query") << 3;
    QTest::newRow("non-blocking query") << 4;
}

void TestDbSession::backgroundStatementGivesWay()
{
    QFETCH(int, what);
    TOraQuery other;
    other.SetSession(m_s.get());
    other.SetSQLText(CountingQuery(2));
    other.SetFetchRows(5);
    other.Open();

    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("BEGIN DBMS_LOCK.SLEEP(30); END;");
    q.SetNonBlocking(true);
    q.SetBackground(true);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    q.Execute();
    QVERIFY(m_s->Executing());
    QVERIFY(!m_s->ExecutingForeground());
    QElapsedTimer clock;
    clock.start();
    try {
        switch (what) {
        case 0: m_s->ExecSQL("UPDATE DEPT SET LOC = LOC"); break;
        case 1: QCOMPARE(Column(*m_s, "SELECT 1 FROM DUAL"), QStringList{"1"}); break;
        case 2: m_s->Commit(); break;
        case 3: other.Last(); break;
        case 4: {
            TOraQuery n;
            n.SetSession(m_s.get());
            n.SetSQLText("SELECT 2 FROM DUAL");
            n.SetNonBlocking(true);
            QSignalSpy ran(&n, &TOraQuery::AfterExecute);
            n.Open();
            QVERIFY(m_s->ExecutingForeground());
            QVERIFY(ran.count() == 1 || ran.wait(10000));
            QCOMPARE(ran.first().at(0).toBool(), true);
            QCOMPARE(n.Fields(0)->AsString(), QStringLiteral("2"));
            break;
        }
        }
    } catch (const EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QVERIFY(clock.elapsed() < 20000); // the sleep was broken, not waited out
    // The background run has ended, but learns of it only through the event loop (which the
    // non-blocking query's wait has turned already).
    QVERIFY(!q.Executing());
    if (what != 4) {
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(10000));
    }
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(q.LastError()->ErrorCode(), 1013);
    QVERIFY(!m_s->Executing());
    if (what == 3)
        QCOMPARE(other.RecordCount(), 100);
}

void TestDbSession::nonBlockingFailureReported()
{
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (10, 'DUP')");
    q.SetNonBlocking(true);
    QSignalSpy done(&q, &TOraQuery::AfterExecute);
    QSignalSpy errors(m_s.get(), &TOraSession::Error);
    q.Execute();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(q.LastError()->ErrorCode(), 1);
    QCOMPARE(errors.count(), 1);
    QVERIFY(!m_s->Executing());
}

void TestDbSession::lostConnection_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("opens");
    QTest::newRow("3113 reconnect and execute") << 3113 << int(TRetryMode::ReconnectExecute) << true;
    QTest::newRow("12571 reconnect") << 12571 << int(TRetryMode::Reconnect) << false;
    QTest::newRow("3114 raise") << 3114 << int(TRetryMode::Raise) << false;
}

void TestDbSession::lostConnection()
{
    QFETCH(int, code);
    QFETCH(int, mode);
    QFETCH(bool, opens);
    TConnLostCause cause = TConnLostCause::Unknown;
    int calls = 0;
    m_s->OnConnectionLost = [&](TConnLostCause c, TRetryMode &m) {
        cause = c;
        ++calls;
        m = TRetryMode(mode);
    };
    QSignalSpy reconnected(m_s.get(), &TOraSession::AfterConnect);
    TOraQuery q;
    q.SetSession(m_s.get());
    q.SetSQLText("SELECT DNAME FROM DEPT WHERE DEPTNO = 10");
    odatest::FailNextCall(code);
    try {
        q.Open();
        QVERIFY(opens);
        QCOMPARE(q.Fields(0)->AsString(), QString("ACCOUNTING"));
    } catch (const EOraError &e) {
        QVERIFY2(!opens, qPrintable(e.Message()));
        QCOMPARE(e.ErrorCode(), code);
        QVERIFY(!q.Active());
    }
    QCOMPARE(calls, 1);
    QCOMPARE(cause, TConnLostCause::Open);
    QCOMPARE(reconnected.count(), mode == int(TRetryMode::Raise) ? 0 : 1);
    if (mode == int(TRetryMode::Raise)) {
        // The dead connection is not used again: the session is logged off.
        QVERIFY(!m_s->Connected());
        m_s->Connect();
    }
    // The session works afterwards (after a reconnect, or a new logon).
    QCOMPARE(Column(*m_s, "SELECT DNAME FROM DEPT WHERE DEPTNO = 20"), QStringList{"RESEARCH"});
}

void TestDbSession::lostConnectionInTransactionNotRepeated()
{
    m_s->OnConnectionLost = [](TConnLostCause, TRetryMode &m) { m = TRetryMode::ReconnectExecute; };
    m_s->ExecSQL("UPDATE DEPT SET LOC = 'MOVED' WHERE DEPTNO = 10");
    QVERIFY(m_s->InTransaction());
    odatest::FailNextCall(3113);
    try {
        m_s->ExecSQL("UPDATE DEPT SET LOC = 'MOVED' WHERE DEPTNO = 20");
        QFAIL("a statement of a lost transaction must not run again");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 3113);
        QVERIFY2(e.Message().contains("transaction"), qPrintable(e.Message()));
    }
    // Reconnected, and neither change survived.
    QVERIFY(m_s->Connected());
    QVERIFY(!m_s->InTransaction());
    QCOMPARE(Column(*m_s, "SELECT count(*) FROM DEPT WHERE LOC = 'MOVED'"), QStringList{"0"});
}

void TestDbSession::passwordChangeAfterExpiry()
{
    oda::embedded::SetAccountStatus(m_db->name(), "LATE", "EXPIRED");
    auto s = m_db->session("late", "Old_pw1", false);
    try {
        s->Connect();
        QFAIL("the logon must fail with an expired password");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 28001);
    }
    QVERIFY(!s->Connected());
    // An empty password is refused and changes nothing.
    QVERIFY_THROWS_EXCEPTION(EOraError, s->ChangePassword(QString()));
    QVERIFY(!s->Connected());
    QCOMPARE(s->Password(), QString("Old_pw1"));
    s->ChangePassword("New_pw2");
    QVERIFY(s->Connected());
    QCOMPARE(s->Password(), QString("New_pw2"));
    QCOMPARE(Column(*s, "SELECT USER FROM DUAL"), QStringList{"LATE"});
    s->Disconnect();
    s->Connect();
    QVERIFY(s->Connected());
    auto old = m_db->session("late", "Old_pw1", false);
    QVERIFY_THROWS_EXCEPTION(EOraError, old->Connect());
}

void TestDbSession::passwordChangeConnected()
{
    auto s = m_db->session("late", "New_pw2", false);
    if (!s->Connected()) {
        try {
            s->Connect();
        } catch (const EOraError &) {
            QSKIP("runs after passwordChangeAfterExpiry");
        }
    }
    s->ChangePassword("Third_pw3");
    QCOMPARE(s->Password(), QString("Third_pw3"));
    s->Disconnect();
    s->Connect();
    QCOMPARE(Column(*s, "SELECT USER FROM DUAL"), QStringList{"LATE"});
}

void TestDbSession::passwordChangeWrongOldKeepsPassword()
{
    auto s = m_db->session();
    s->SetPassword("not-the-password"); // what the session believes the password is
    try {
        s->ChangePassword("other");
        QFAIL("the old password is checked");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 28008);
    }
    QCOMPARE(s->Password(), QString("not-the-password"));
    s->SetPassword("tiger");
    s->Disconnect();
    s->Connect();
    QVERIFY(s->Connected());
}

QTEST_GUILESS_MAIN(TestDbSession)
#include "tst_db_session.moc"
