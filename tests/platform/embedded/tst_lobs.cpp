// LOB columns of a query come as locators that read the row's content only when asked;
// expressions over LOBs, LOBs of views and of compound queries stay whole values.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// The three DOCS rows cover the cases the tests tell apart: ID 1 has content in each LOB column,
// ID 2 has NULL in them, and ID 3 has a CLOB and a BLOB that are empty but not NULL. BIG starts
// without rows and is filled by the test that needs it.
const char *kDocs = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.DOCS (ID NUMBER PRIMARY KEY, BODY CLOB, PIC BLOB, NBODY NCLOB, TITLE VARCHAR2(20));
INSERT INTO SCOTT.DOCS VALUES (1, 'first body', HEXTORAW('CAFE'), 'n1', 'one');
INSERT INTO SCOTT.DOCS VALUES (2, NULL, NULL, NULL, 'two');
INSERT INTO SCOTT.DOCS VALUES (3, EMPTY_CLOB(), EMPTY_BLOB(), 'n3', 'three');
CREATE VIEW SCOTT.DOCS_V AS SELECT ID, BODY FROM SCOTT.DOCS;
CREATE TABLE SCOTT.BIG (ID NUMBER PRIMARY KEY, BODY CLOB);
)";

// Compares the exact meta type, so a LOB delivered as a plain string or byte array, or an invalid
// variant, counts as no locator.
bool isLocator(const QVariant &v) { return v.metaType() == QMetaType::fromType<oda::LobLocatorPtr>(); }

struct Fetched
{
    std::vector<oda::ColumnDesc> desc;
    oda::RowBlock rows;
};

// Runs a query to its end and returns the description with the rows. The statement is gone when
// this returns, so locators in the result have to work without the statement that produced them.
Fetched fetchAll(oda::IConnection &c, const QString &sql)
{
    auto st = c.createStatement();
    st->prepare(sql);
    std::vector<oda::BindParam> none;
    st->execute(none);
    Fetched f;
    f.desc = st->describe();
    // Each call adds up to 500 rows to the same block, so the block ends up holding the whole
    // result; the loop stops at the first call that brings none.
    while (st->fetch(f.rows, 500) > 0) {
    }
    return f;
}

} // namespace

class tst_Lobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>(kDocs, QStringLiteral("LOBS"));
        m_c = m_db->connect();
    }
    void cleanupTestCase()
    {
        // The connection is closed before the database it was opened from.
        m_c.reset();
        m_db.reset();
    }
    // Runs before each test function and each of its data rows. It discards what a test left
    // uncommitted on the shared connection, for example the deleted row when deletedRow() stops
    // before its own rollback.
    void init() { m_c->rollback(); }
    void kinds_data();
    void kinds();
    void contentAndLength_data();
    void contentAndLength();
    void readsCurrentContent();
    void deletedRow();
    void droppedConnection();
    void describesTheTableColumn();
    void bigFetchReadsNoContent();

private:
    // Declared before m_c, so that even without cleanupTestCase() the connection would be
    // destroyed first.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<oda::IConnection> m_c;
};

// A locator is expected where the select item is a LOB column taken straight from a table, also
// through an alias, a star or FOR UPDATE. Computed values, views, inline views and UNION ALL are
// expected to give the value itself.
void tst_Lobs::kinds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("locator");
    QTest::newRow("table column") << "SELECT BODY FROM DOCS WHERE ID = 1" << true;
    QTest::newRow("aliased table") << "SELECT d.PIC FROM DOCS d WHERE d.ID = 1" << true;
    QTest::newRow("star") << "SELECT * FROM DOCS WHERE ID = 1" << true;
    QTest::newRow("alias star") << "SELECT d.* FROM DOCS d WHERE ID = 1" << true;
    QTest::newRow("for update") << "SELECT BODY FROM DOCS WHERE ID = 1 FOR UPDATE" << true;
    QTest::newRow("expression") << "SELECT DBMS_LOB.SUBSTR(BODY, 5, 1) FROM DOCS WHERE ID = 1" << false;
    QTest::newRow("nvl") << "SELECT NVL(BODY, 'x') FROM DOCS WHERE ID = 1" << false;
    QTest::newRow("view") << "SELECT BODY FROM DOCS_V WHERE ID = 1" << false;
    QTest::newRow("inline view") << "SELECT BODY FROM (SELECT BODY, ID FROM DOCS) WHERE ID = 1" << false;
    QTest::newRow("view made from a table's LOB") << "SELECT * FROM DOCS_V WHERE ID = 1" << false;
    QTest::newRow("union") << "SELECT BODY FROM DOCS WHERE ID = 1 UNION ALL SELECT BODY FROM DOCS WHERE ID = 1" << false;
}

void tst_Lobs::kinds()
{
    QFETCH(QString, sql);
    QFETCH(bool, locator);
    const Fetched f = fetchAll(*m_c, sql);
    QVERIFY(f.rows.rowCount() >= 1);
    // The last match wins: SELECT * has BODY at index 1 and PIC at index 2, so the star rows end
    // up checking PIC and expect "cafe".
    int lobCol = -1;
    for (size_t i = 0; i < f.desc.size(); ++i)
        if (f.desc[i].name == QLatin1String("BODY") || f.desc[i].name == QLatin1String("PIC"))
            lobCol = int(i);
    // Computed columns carry other names; those queries have a single column, so index 0 is the
    // one to check.
    if (lobCol < 0)
        lobCol = 0;
    QCOMPARE(isLocator(f.rows.at(0, lobCol)), locator);
    // Either way the content is the row's.
    QVariant v = f.rows.at(0, lobCol);
    // The described type picks the read call: bytes for a BLOB, text for the other LOB types. A
    // value that came whole is used as it is.
    if (isLocator(v)) {
        const auto lob = v.value<oda::LobLocatorPtr>();
        v = f.desc[size_t(lobCol)].type == oda::OraType::Blob ? QVariant(lob->readBytes()) : QVariant(lob->readText());
    }
    // Bytes are turned into lower-case hex so that one comparison serves both kinds:
    // HEXTORAW('CAFE') becomes "cafe". The shorter "first" is what DBMS_LOB.SUBSTR(BODY, 5, 1)
    // cuts out of "first body".
    const QString s = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString();
    QVERIFY2(s == QLatin1String("first body") || s == QLatin1String("first") || s == QLatin1String("cafe"), qPrintable(s));
}

// Keeps NULL and empty apart: a NULL LOB must arrive as a null value, while an empty one must
// arrive as a locator of length 0. Lengths count characters for CLOB and NCLOB and bytes for BLOB,
// so CAFE has length 2.
void tst_Lobs::contentAndLength_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("content"); // text, or hex for BLOB
    QTest::newRow("clob") << 1 << "BODY" << false << qint64(10) << "first body";
    QTest::newRow("blob") << 1 << "PIC" << false << qint64(2) << "cafe";
    QTest::newRow("nclob") << 1 << "NBODY" << false << qint64(2) << "n1";
    QTest::newRow("null clob") << 2 << "BODY" << true << qint64(0) << "";
    QTest::newRow("null blob") << 2 << "PIC" << true << qint64(0) << "";
    QTest::newRow("empty clob") << 3 << "BODY" << false << qint64(0) << "";
    QTest::newRow("empty blob") << 3 << "PIC" << false << qint64(0) << "";
}

void tst_Lobs::contentAndLength()
{
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(bool, isNull);
    QFETCH(qint64, length);
    QFETCH(QString, content);
    const Fetched f = fetchAll(*m_c, QStringLiteral("SELECT %1 FROM DOCS WHERE ID = %2").arg(column).arg(id));
    QCOMPARE(f.rows.rowCount(), 1);
    const QVariant v = f.rows.at(0, 0);
    // A NULL column has no locator to ask, so the length and content of these data rows are not
    // looked at.
    if (isNull) {
        QVERIFY(v.isNull());
        return;
    }
    QVERIFY(isLocator(v));
    const auto lob = v.value<oda::LobLocatorPtr>();
    // The counter keeps running across tests, so only its difference from this point means
    // anything.
    const qint64 before = oda::embedded::LobContentReads();
    QCOMPARE(lob->length(), length);
    QCOMPARE(oda::embedded::LobContentReads(), before); // the length reads no content
    const QString got = column == QLatin1String("PIC") ? QString::fromLatin1(lob->readBytes().toHex()) : lob->readText();
    QCOMPARE(got, content);
    // Exactly one read is counted for one request, for the empty LOBs as well.
    QCOMPARE(oda::embedded::LobContentReads(), before + 1);
}

// The locator is fetched before the UPDATE and must still show the new text, so it cannot hold a
// copy made at fetch time. After the rollback the same locator must return to the old text.
void tst_Lobs::readsCurrentContent()
{
    const Fetched f = fetchAll(*m_c, QStringLiteral("SELECT ID, BODY FROM DOCS WHERE ID = 1"));
    const auto lob = f.rows.at(0, 1).value<oda::LobLocatorPtr>();
    // value() gives a null pointer when the cell holds another type; stopping here keeps the calls
    // below from dereferencing it.
    QVERIFY(lob);
    exec(*m_c, "UPDATE DOCS SET BODY = 'changed later' WHERE ID = 1");
    QCOMPARE(lob->readText(), QStringLiteral("changed later"));
    // "changed later" has 13 characters, against 10 in the original text, so a length remembered
    // from the fetch would show up here.
    QCOMPARE(lob->length(), qint64(13));
    m_c->rollback();
    QCOMPARE(lob->readText(), QStringLiteral("first body"));
}

// Locators whose row has been deleted must raise ORA-22922 for a content read and also throw for
// the length, instead of returning empty content. The delete stays uncommitted so that the
// rollback can bring the row back.
void tst_Lobs::deletedRow()
{
    const Fetched f = fetchAll(*m_c, QStringLiteral("SELECT BODY, PIC FROM DOCS WHERE ID = 1"));
    const auto body = f.rows.at(0, 0).value<oda::LobLocatorPtr>();
    const auto pic = f.rows.at(0, 1).value<oda::LobLocatorPtr>();
    exec(*m_c, "DELETE FROM DOCS WHERE ID = 1");
    for (const auto &lob : {body, pic}) {
        try {
            lob->readBytes();
            QFAIL("read a deleted row's LOB");
        } catch (const oda::EOraError &e) {
            QCOMPARE(e.ErrorCode(), 22922);
        }
        QVERIFY_THROWS_EXCEPTION(oda::EOraError, lob->length());
    }
    m_c->rollback();
    QCOMPARE(body->readText(), QStringLiteral("first body")); // the row is back, nothing was lost
}

// The locator is declared outside the block, so it outlives the connection, the statement and the
// fetched rows. It must then report ORA-03114 rather than use the closed session; the read inside
// the block shows that it worked until then.
void tst_Lobs::droppedConnection()
{
    oda::LobLocatorPtr lob;
    {
        auto c = m_db->connect();
        Fetched f = fetchAll(*c, QStringLiteral("SELECT BODY FROM DOCS WHERE ID = 1"));
        lob = f.rows.at(0, 0).value<oda::LobLocatorPtr>();
        QCOMPARE(lob->readText(), QStringLiteral("first body"));
    }
    try {
        lob->readText();
        QFAIL("read through a closed connection");
    } catch (const oda::EOraError &e) {
        QCOMPARE(e.ErrorCode(), 3114);
    }
}

void tst_Lobs::describesTheTableColumn()
{
    const Fetched f = fetchAll(*m_c, QStringLiteral("SELECT ID, BODY, PIC FROM DOCS d WHERE ID = 1"));
    QCOMPARE(f.desc.size(), size_t(3));
    QCOMPARE(f.desc[1].type, oda::OraType::Clob);
    QCOMPARE(f.desc[1].typeName, QStringLiteral("CLOB"));
    // The query names the table through the alias d, yet the origin must be the table's own name.
    QCOMPARE(f.desc[1].originTable, QStringLiteral("DOCS"));
    QCOMPARE(f.desc[1].originColumn, QStringLiteral("BODY"));
    QCOMPARE(f.desc[2].type, oda::OraType::Blob);
    QCOMPARE(f.desc[2].originColumn, QStringLiteral("PIC"));
}

// Fetching 10000 rows of 102400 characters each, about a billion in all, must not move the read
// counter. Only the one locator asked for its text may add a read.
void tst_Lobs::bigFetchReadsNoContent()
{
    const int rowCount = 10000;
    const qint64 bodySize = 100 * 1024;
    // Each row's CLOB begins with its id, so that a read shows whose content it is.
    QCOMPARE(exec(*m_c, QStringLiteral("INSERT INTO BIG SELECT LEVEL, :body FROM DUAL CONNECT BY LEVEL <= %1").arg(rowCount),
                  {{"body", QString(int(bodySize), QLatin1Char('x'))}}),
             qint64(rowCount));
    // One row's CLOB tells whose content a read returns.
    exec(*m_c, "UPDATE BIG SET BODY = :body WHERE ID = 4322", {{"body", QStringLiteral("00004322").leftJustified(int(bodySize), QLatin1Char('y'))}});
    // The commit puts these rows out of reach of the rollback in init(); no other test uses BIG.
    m_c->commit();
    const qint64 before = oda::embedded::LobContentReads();
    const Fetched f = fetchAll(*m_c, QStringLiteral("SELECT ID, BODY FROM BIG ORDER BY ID"));
    QCOMPARE(f.rows.rowCount(), rowCount);
    for (int r = 0; r < rowCount; ++r)
        QVERIFY(isLocator(f.rows.at(r, 1)));
    QCOMPARE(oda::embedded::LobContentReads(), before);
    // One asked for is read, and it is its own row's.
    const auto lob = f.rows.at(4321, 1).value<oda::LobLocatorPtr>();
    // Index 4321 is the row with ID 4322, since the IDs run from 1 and the result is ordered by
    // them. Padding the marker to bodySize keeps this length equal to that of the other rows.
    QCOMPARE(lob->length(), bodySize);
    QCOMPARE(lob->readText().left(8), QStringLiteral("00004322"));
    // length() and readText() together add one read, which is the one for the text.
    QCOMPARE(oda::embedded::LobContentReads(), before + 1);
}

QTEST_GUILESS_MAIN(tst_Lobs)
#include "tst_lobs.moc"
