// The embedded engine's core: queries, DML with binds, transactions, DDL.
#include "EngineFixture.h"

using namespace enginetest;

class tst_Basics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        try {
            m_db = std::make_unique<Db>();
        } catch (const oda::EOraError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase() { m_db.reset(); }

    void queries_data();
    void queries();

private:
    std::unique_ptr<Db> m_db;
};

void tst_Basics::queries_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("dual") << "SELECT 1 FROM DUAL" << QStringList{"1"};
    QTest::newRow("user") << "select user from dual" << QStringList{"SCOTT"};
    QTest::newRow("order") << "SELECT ENAME FROM EMP WHERE DEPTNO = 30 ORDER BY ENAME" << QStringList{"ALLEN", "BLAKE", "WARD"};
}

void tst_Basics::queries()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    auto c = m_db->connect();
    QCOMPARE(rows(*c, sql), expected);
}

QTEST_GUILESS_MAIN(tst_Basics)
#include "tst_basics.moc"
