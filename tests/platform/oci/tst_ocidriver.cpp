// The OCI driver against the stand-in client library: logon modes and failures, binds of every
// type, RETURNING, array fetch across fetch boundaries, LONG and LOB reads, describe, errors with
// their offsets (compared with the embedded driver on the same statements), Direct mode, the
// environment made anew for each logon, and no handle left behind after many logons.
#include "OciFixture.h"

#include "platform/oda/OraHomes.h"
#include "platform/oda/drivers/oci/OciApi.h"
#include "platform/oda/drivers/oci/OciLibrary.h"

#include <dlfcn.h>

using namespace oda;
using namespace ocitest;
using vorntest::OciStandIn;

Q_DECLARE_METATYPE(oda::ParamType)
Q_DECLARE_METATYPE(oda::OraType)
Q_DECLARE_METATYPE(oda::ConnectMode)
Q_DECLARE_METATYPE(oda::ParamDirection)

namespace {

// Every value of a one-column query, fetched in blocks of `block` rows.
std::vector<QVariant> FetchAll(IConnection &c, const QString &sql, std::vector<BindParam> params = {}, int block = 100)
{
    auto st = c.createStatement();
    st->prepare(sql);
    st->execute(params);
    RowBlock rows;
    while (st->fetch(rows, block) > 0) {
    }
    return rows.values;
}

void Exec(IConnection &c, const QString &sql, std::vector<BindParam> params = {})
{
    auto st = c.createStatement();
    st->prepare(sql);
    st->execute(params);
}

BindParam In(const QString &name, ParamType type, const QVariant &v)
{
    BindParam p;
    p.name = name;
    p.type = type;
    p.value = v;
    return p;
}

QString Text(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<LobLocatorPtr>()) {
        const LobLocatorPtr l = v.value<LobLocatorPtr>();
        return l->readText();
    }
    return v.toString();
}

} // namespace

class TestOciDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void connectModes_data();
    void connectModes();
    void wrongPassword();
    void expiredPasswordChange();
    void graceWarning();
    void serverVersionFromTheServer();
    void binds_data();
    void binds();
    void nationalBindKeepsText();
    void exactNumbers_data();
    void exactNumbers();
    void fetchedValuesAsTheEmbeddedDriverGivesThem_data();
    void fetchedValuesAsTheEmbeddedDriverGivesThem();
    void returningInto();
    void refCursorOpensAsQuery_data();
    void refCursorOpensAsQuery();
    void refCursorsOutliveTheirRun();
    void refCursorOnlyAsOutParameter();
    void cursorColumns_data();
    void cursorColumns();
    void arrayFetchAcrossBoundaries_data();
    void arrayFetchAcrossBoundaries();
    void longColumnsInPieces_data();
    void longColumnsInPieces();
    void lobsReadOnDemand();
    void xmlTypeAsText_data();
    void xmlTypeAsText();
    void xmlTypeParameters_data();
    void xmlTypeParameters();
    void xmlTypeParameterNotWellFormed();
    void otherObjectTypesRefusedByName();
    void clientWithoutXmlSupport();
    void describeEveryColumnType_data();
    void describeEveryColumnType();
    void errorsAsTheServerGivesThem_data();
    void errorsAsTheServerGivesThem();
    void rowsAffected();
    void lostConnectionRaisesTheEvent();
    void failoverRaisesTheEvent_data();
    void failoverRaisesTheEvent();
    void directMode();
    void directModeWithoutClient();
    void environmentMadeAnewForEachLogon();
    void noHandleLeftAfterThousandLogons();

private:
    std::unique_ptr<Db> m_db;
};

void TestOciDriver::initTestCase()
{
    try {
        m_db = std::make_unique<Db>();
    } catch (const EOraError &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TestOciDriver::cleanupTestCase() { m_db.reset(); }

void TestOciDriver::cleanup() { OciStandIn::FailNextCall(0); }

void TestOciDriver::connectModes_data()
{
    QTest::addColumn<ConnectMode>("mode");
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("normal") << ConnectMode::Normal << unsigned(oci::OCI_DEFAULT);
    QTest::newRow("sysdba") << ConnectMode::SysDba << unsigned(oci::OCI_SYSDBA);
    QTest::newRow("sysoper") << ConnectMode::SysOper << unsigned(oci::OCI_SYSOPER);
    QTest::newRow("sysasm") << ConnectMode::SysAsm << unsigned(oci::OCI_SYSASM);
    QTest::newRow("sysbackup") << ConnectMode::SysBackup << unsigned(oci::OCI_SYSBKP);
    QTest::newRow("sysdg") << ConnectMode::SysDg << unsigned(oci::OCI_SYSDGD);
    QTest::newRow("syskm") << ConnectMode::SysKm << unsigned(oci::OCI_SYSKMT);
}

void TestOciDriver::connectModes()
{
    QFETCH(ConnectMode, mode);
    QFETCH(unsigned, flags);
    auto s = m_db->session(QStringLiteral("scott"), QStringLiteral("tiger"), false);
    s->SetConnectMode(mode);
    try {
        s->Connect();
        // SCOTT holds no administrative privilege: only the normal mode logs on.
        QCOMPARE(mode, ConnectMode::Normal);
        QVERIFY(s->Connected());
    } catch (const EOraError &e) {
        QVERIFY(mode != ConnectMode::Normal);
        QCOMPARE(e.ErrorCode(), 1031);
        QVERIFY(!s->Connected());
    }
    QCOMPARE(OciStandIn::LastSessionMode(), flags);
}

void TestOciDriver::wrongPassword()
{
    auto s = m_db->session(QStringLiteral("scott"), QStringLiteral("wrong"), false);
    try {
        s->Connect();
        QFAIL("a wrong password must not log on");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 1017);
        QVERIFY(e.Message().startsWith(QLatin1String("ORA-01017")));
    }
    QVERIFY(!s->Connected());
}

void TestOciDriver::expiredPasswordChange()
{
    embedded::SetAccountStatus(Db::name(), QStringLiteral("LATE"), QStringLiteral("EXPIRED"));
    auto s = m_db->session(QStringLiteral("late"), QStringLiteral("Old_pw1"), false);
    try {
        s->Connect();
        QFAIL("an expired password must not log on");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 28001);
    }
    s->ChangePassword(QStringLiteral("New_pw2"));
    QVERIFY(s->Connected());
    // The change went through authentication in one call.
    QVERIFY(OciStandIn::LastSessionMode() & oci::OCI_AUTH);
    TOraQuery q;
    q.SetSession(s.get());
    q.SetSQLText(QStringLiteral("SELECT USER FROM DUAL"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsString(), QStringLiteral("LATE"));
    q.Close();
    // Connected, the password changes without a new logon; the new one is the one that works.
    s->ChangePassword(QStringLiteral("Third_pw3"));
    s->Disconnect();
    auto again = m_db->session(QStringLiteral("late"), QStringLiteral("Third_pw3"));
    QVERIFY(again->Connected());
    QVERIFY_THROWS_EXCEPTION(EOraError, m_db->session(QStringLiteral("late"), QStringLiteral("New_pw2")));
}

void TestOciDriver::graceWarning()
{
    embedded::RunAdminScript(Db::name(), QStringLiteral("CREATE USER GRACE IDENTIFIED BY grace1;\nGRANT CONNECT TO GRACE;\n"));
    embedded::SetAccountStatus(Db::name(), QStringLiteral("GRACE"), QStringLiteral("EXPIRED(GRACE)"), 3);
    auto s = m_db->session(QStringLiteral("grace"), QStringLiteral("grace1"));
    QVERIFY(s->Connected());
    QCOMPARE(s->LogonWarning(), 28002);
}

void TestOciDriver::serverVersionFromTheServer()
{
    embedded::SetServerVersion(Db::name(), QStringLiteral("11.2.0.4.0"));
    auto s = m_db->session();
    QCOMPARE(s->ServerVersion(), QStringLiteral("11.2.0.4.0"));
    QVERIFY(s->ServerVersionFull().contains(QLatin1String("11.2.0.4.0")));
    embedded::SetServerVersion(Db::name(), QStringLiteral("12.2.0.1.0"));
    QCOMPARE(m_db->session()->ServerVersion(), QStringLiteral("12.2.0.1.0"));
}

void TestOciDriver::binds_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<ParamType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("kept"); // the embedded database keeps the value as given
    const QVariant null;
    QTest::newRow("varchar2") << "V" << ParamType::String << QVariant(QStringLiteral("hello world")) << true;
    QTest::newRow("varchar2 null") << "V" << ParamType::String << null << true;
    QTest::newRow("varchar2 unicode") << "V" << ParamType::String << QVariant(QStringLiteral("Żółw €")) << true;
    QTest::newRow("nvarchar2") << "NV" << ParamType::WideString << QVariant(QStringLiteral("Ωμέγα")) << true;
    QTest::newRow("nvarchar2 null") << "NV" << ParamType::WideString << null << true;
    QTest::newRow("char") << "C" << ParamType::String << QVariant(QStringLiteral("ab   ")) << true;
    QTest::newRow("number integer") << "N" << ParamType::Integer << QVariant(qlonglong(-42)) << true;
    QTest::newRow("number decimal") << "N" << ParamType::Float << QVariant(1234.56) << true;
    QTest::newRow("number null") << "N" << ParamType::Integer << null << true;
    QTest::newRow("number beyond a double") << "F" << ParamType::Float << QVariant(QStringLiteral("12345678901234567890.123456789")) << false;
    QTest::newRow("binary double") << "BD" << ParamType::Float << QVariant(0.1) << true;
    QTest::newRow("date") << "D" << ParamType::DateTime << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))) << true;
    QTest::newRow("date null") << "D" << ParamType::Date << null << true;
    QTest::newRow("timestamp") << "TS" << ParamType::Timestamp << QVariant(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3, 456))) << true;
    QTest::newRow("raw") << "R" << ParamType::Raw << QVariant(QByteArray("\x00\x01\xfe\xff", 4)) << true;
    QTest::newRow("raw null") << "R" << ParamType::Raw << null << true;
    QTest::newRow("clob") << "CL" << ParamType::Clob << QVariant(QString(70000, QLatin1Char('x')) + QStringLiteral("ü")) << true;
    QTest::newRow("blob") << "BL" << ParamType::Blob << QVariant(QByteArray(100000, '\x7f')) << true;
    QTest::newRow("unknown type from the value") << "N" << ParamType::Unknown << QVariant(qlonglong(7)) << true;
}

void TestOciDriver::binds()
{
    QFETCH(QString, column);
    QFETCH(ParamType, type);
    QFETCH(QVariant, value);
    QFETCH(bool, kept);
    static int id = 1000;
    ++id;
    const auto roundTrip = [&](const QString &driver) {
        auto c = Db::rawConnection(driver);
        Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID, %1) VALUES (:id, :v)").arg(column),
             {In(QStringLiteral("id"), ParamType::Integer, qlonglong(id)), In(QStringLiteral("v"), type, value)});
        auto got = FetchAll(*c, QStringLiteral("SELECT %1 FROM T_ALL WHERE ID = :id").arg(column),
                            {In(QStringLiteral("ID"), ParamType::Integer, qlonglong(id))});
        if (!got.empty() && got[0].typeId() == qMetaTypeId<LobLocatorPtr>())
            got[0] = type == ParamType::Blob ? QVariant(got[0].value<LobLocatorPtr>()->readBytes()) : QVariant(Text(got[0]));
        c->rollback();
        return got;
    };
    const auto got = roundTrip(QStringLiteral("oci"));
    QCOMPARE(got.size(), size_t(1));
    const QVariant &v = got[0];
    QCOMPARE(v, roundTrip(QStringLiteral("embedded"))[0]);
    if (!kept)
        return;
    if (value.isNull()) {
        QVERIFY(v.isNull());
    } else if (type == ParamType::Blob || type == ParamType::Raw) {
        const QByteArray b = v.typeId() == qMetaTypeId<LobLocatorPtr>() ? v.value<LobLocatorPtr>()->readBytes() : v.toByteArray();
        QCOMPARE(b, value.toByteArray());
    } else if (type == ParamType::DateTime || type == ParamType::Timestamp) {
        QCOMPARE(v.toDateTime(), value.toDateTime());
    } else if (value.typeId() == QMetaType::Double) {
        QCOMPARE(v.toDouble(), value.toDouble());
    } else {
        QCOMPARE(Text(v), value.toString());
    }
}

void TestOciDriver::nationalBindKeepsText()
{
    // A national parameter compares equal to the stored national text.
    auto c = Db::rawConnection();
    Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID, NV) VALUES (1, :v)"), {In(QStringLiteral("v"), ParamType::WideString, QStringLiteral("Ωμέγα"))});
    const auto got = FetchAll(*c, QStringLiteral("SELECT ID FROM T_ALL WHERE NV = :v"), {In(QStringLiteral("v"), ParamType::WideString, QStringLiteral("Ωμέγα"))});
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].toLongLong(), 1LL);
    c->rollback();
}

void TestOciDriver::exactNumbers_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << "42" << QVariant(qlonglong(42));
    QTest::newRow("negative integer") << "-987654321012" << QVariant(qlonglong(-987654321012LL));
    QTest::newRow("decimal") << "2.5" << QVariant(2.5);
    QTest::newRow("small fraction") << "0.001" << QVariant(0.001);
    // Beyond a double the embedded database itself computes in binary: only the same value counts.
    QTest::newRow("beyond a double") << "12345678901234567890.123456789" << QVariant();
    QTest::newRow("38 digits") << "-99999999999999999999999999999999999999" << QVariant();
    QTest::newRow("zero") << "0" << QVariant(qlonglong(0));
}

void TestOciDriver::exactNumbers()
{
    QFETCH(QString, literal);
    QFETCH(QVariant, expected);
    const QString sql = QStringLiteral("SELECT %1 FROM DUAL").arg(literal);
    auto c = Db::rawConnection();
    const auto got = FetchAll(*c, sql);
    QCOMPARE(got.size(), size_t(1));
    // The same value, of the same kind, as the embedded driver hands out for it.
    const auto ref = FetchAll(*Db::rawConnection(QStringLiteral("embedded")), sql);
    QCOMPARE(got[0].typeId(), ref[0].typeId());
    QCOMPARE(got[0], ref[0]);
    if (expected.isValid()) {
        QCOMPARE(got[0].typeId(), expected.typeId());
        QCOMPARE(got[0], expected);
    }
}

void TestOciDriver::fetchedValuesAsTheEmbeddedDriverGivesThem_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("varchar2") << "V" << "'plain'";
    QTest::newRow("varchar2 multibyte, full") << "V" << "'€€€€€€€€€€€€€€€€€€€€'";
    QTest::newRow("varchar2 empty is null") << "V" << "''";
    QTest::newRow("char padded") << "C" << "'ab'";
    QTest::newRow("number(12,2)") << "N" << "1234567890.25";
    QTest::newRow("number(12,2) negative fraction") << "N" << "-0.5";
    QTest::newRow("number integral") << "F" << "3";
    QTest::newRow("number big integer") << "F" << "123456789012345678";
    QTest::newRow("number small fraction") << "F" << "0.00001";
    QTest::newRow("number from a division") << "F" << "10 / 4";
    QTest::newRow("number null") << "F" << "NULL";
    QTest::newRow("binary_double") << "BD" << "1.5";
    QTest::newRow("binary_double huge") << "BD" << "-1e300";
    QTest::newRow("date with time") << "D" << "TO_DATE('2024-02-29 23:59:58', 'YYYY-MM-DD HH24:MI:SS')";
    QTest::newRow("date at midnight") << "D" << "TO_DATE('2001-01-01', 'YYYY-MM-DD')";
    QTest::newRow("date of the first century") << "D" << "TO_DATE('0099-12-31', 'YYYY-MM-DD')";
    QTest::newRow("timestamp") << "TS" << "TIMESTAMP '2020-05-06 07:08:09.5'";
    QTest::newRow("raw") << "R" << "HEXTORAW('00FF10')";
}

void TestOciDriver::fetchedValuesAsTheEmbeddedDriverGivesThem()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    auto ref = Db::rawConnection(QStringLiteral("embedded"));
    // A NULL row between two with the value: a cell must not keep what the row before it held.
    for (int id : {9001, 9002, 9003})
        Exec(*ref, QStringLiteral("INSERT INTO T_ALL (ID, %1) VALUES (%2, %3)").arg(column).arg(id).arg(id == 9002 ? QStringLiteral("NULL") : value));
    ref->commit();
    const QString sql = QStringLiteral("SELECT %1, ID FROM T_ALL WHERE ID > 9000 ORDER BY ID").arg(column);
    const auto want = FetchAll(*ref, sql);
    for (int block : {1, 2, 100}) {
        const auto got = FetchAll(*Db::rawConnection(), sql, {}, block);
        QCOMPARE(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].typeId(), want[i].typeId());
            QCOMPARE(got[i], want[i]);
        }
    }
    QCOMPARE(want.size(), size_t(6));
    QVERIFY(want[2].isNull());
    Exec(*ref, QStringLiteral("DELETE FROM T_ALL WHERE ID > 9000"));
    ref->commit();
}

void TestOciDriver::refCursorOpensAsQuery_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("fetchRows");
    QTest::newRow("no rows") << 0 << 25;
    QTest::newRow("one row") << 1 << 25;
    QTest::newRow("across fetch boundaries") << 251 << 100;
    QTest::newRow("one row per fetch") << 5 << 1;
}

void TestOciDriver::refCursorOpensAsQuery()
{
    QFETCH(int, limit);
    QFETCH(int, fetchRows);
    const int handles = OciStandIn::LiveHandles();
    {
        auto s = m_db->session();
        TOraQuery q;
        q.SetSession(s.get());
        q.SetSQLText(QStringLiteral("BEGIN OPEN :c FOR SELECT N, 'n' || N T FROM (%1) WHERE N < :lim ORDER BY N; END;").arg(CountingQuery(3)));
        q.SetFetchRows(fetchRows);
        TOraParam *c = q.ParamByName("c");
        c->SetDataType(ParamType::Cursor);
        c->SetDirection(ParamDirection::Out);
        q.ParamByName("lim")->SetAsInteger(limit);
        q.Open();
        while (q.FetchNext(fetchRows) > 0) {
        }
        QCOMPARE(q.FieldCount(), 2);
        QCOMPARE(q.Fields(1)->FieldName(), QStringLiteral("T"));
        QCOMPARE(q.RecordCount(), limit);
        for (int r = 0; r < limit; ++r) {
            QCOMPARE(q.CellValue(r, 0).toLongLong(), qlonglong(r));
            QCOMPARE(q.CellValue(r, 1).toString(), QStringLiteral("n%1").arg(r));
        }
        q.Close();
    }
    // Every cursor handle went back with its statement and session.
    QCOMPARE(OciStandIn::LiveHandles(), handles);
}

void TestOciDriver::refCursorsOutliveTheirRun()
{
    auto c = Db::rawConnection();
    auto st = c->createStatement();
    st->prepare(QStringLiteral("BEGIN OPEN :c FOR SELECT N FROM (%1) WHERE N >= :fr ORDER BY N; END;").arg(CountingQuery(2)));
    std::vector<CursorPtr> cursors;
    for (int from : {10, 95}) {
        std::vector<BindParam> p{In(QStringLiteral("c"), ParamType::Cursor, QVariant()), In(QStringLiteral("fr"), ParamType::Integer, qlonglong(from))};
        p[0].direction = ParamDirection::Out;
        st->execute(p);
        QCOMPARE(p[0].value.typeId(), qMetaTypeId<CursorPtr>());
        cursors.push_back(p[0].value.value<CursorPtr>());
    }
    st.reset(); // the block goes; its cursors stay readable
    QCOMPARE(cursors[0]->describe().size(), size_t(1));
    QCOMPARE(cursors[0]->describe()[0].type, OraType::Number);
    RowBlock a, b;
    QCOMPARE(cursors[0]->fetch(a, 3), 3);
    QCOMPARE(cursors[1]->fetch(b, 100), 5);
    QCOMPARE(cursors[0]->fetch(a, 100), 87);
    QCOMPARE(a.at(0, 0).toLongLong(), 10LL);
    QCOMPARE(a.at(89, 0).toLongLong(), 99LL);
    QCOMPARE(b.at(4, 0).toLongLong(), 99LL);
    std::vector<BindParam> none;
    QVERIFY_THROWS_EXCEPTION(EOraError, cursors[0]->execute(none));
}

void TestOciDriver::refCursorOnlyAsOutParameter()
{
    auto c = Db::rawConnection();
    auto st = c->createStatement();
    st->prepare(QStringLiteral("BEGIN OPEN :c FOR SELECT 1 FROM DUAL; END;"));
    std::vector<BindParam> p{In(QStringLiteral("c"), ParamType::Cursor, QVariant())};
    try {
        st->execute(p);
        QFAIL("an in REF CURSOR must be refused");
    } catch (const EOraError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("out parameter")), qPrintable(e.Message()));
    }
}

void TestOciDriver::cursorColumns_data()
{
    QTest::addColumn<int>("block"); // rows per fetch of the outer query
    QTest::addColumn<int>("innerBlock");
    QTest::newRow("one row per fetch") << 1 << 1;
    QTest::newRow("all rows in one fetch") << 100 << 3;
    QTest::newRow("across fetch boundaries") << 3 << 2;
}

void TestOciDriver::cursorColumns()
{
    QFETCH(int, block);
    QFETCH(int, innerBlock);
    {
        auto ref = Db::rawConnection(QStringLiteral("embedded"));
        // NULL for an odd number: the cursor variable is never opened.
        Exec(*ref, QStringLiteral("CREATE OR REPLACE FUNCTION EVEN_ONLY(P NUMBER) RETURN SYS_REFCURSOR IS\n  c SYS_REFCURSOR;\nBEGIN\n"
                                  "  IF MOD(p, 2) = 0 THEN\n    OPEN c FOR SELECT 'even ' || p T FROM DUAL;\n  END IF;\n  RETURN c;\nEND;"));
    }
    const int handles = OciStandIn::LiveHandles();
    {
        auto c = Db::rawConnection();
        auto st = c->createStatement();
        st->prepare(QStringLiteral("SELECT o.D, CURSOR(SELECT i.D, 'i' || i.D T FROM DIGITS i WHERE i.D < o.D ORDER BY i.D) C, EVEN_ONLY(o.D) E"
                                   " FROM DIGITS o WHERE o.D < 7 ORDER BY o.D"));
        std::vector<BindParam> none;
        st->execute(none);
        const auto desc = st->describe();
        QCOMPARE(desc.size(), size_t(3));
        QCOMPARE(desc[1].type, OraType::Cursor);
        QCOMPARE(desc[1].typeName, QStringLiteral("REF CURSOR"));
        QCOMPARE(desc[2].type, OraType::Cursor);
        RowBlock rows;
        while (st->fetch(rows, block) > 0) {
        }
        st.reset(); // the cursors of the rows outlive the query
        QCOMPARE(rows.rowCount(), 7);
        for (int r = 0; r < 7; ++r) {
            QCOMPARE(rows.at(r, 0).toLongLong(), qlonglong(r));
            QCOMPARE(rows.at(r, 1).typeId(), qMetaTypeId<CursorPtr>());
            const CursorPtr inner = rows.at(r, 1).value<CursorPtr>();
            QVERIFY(inner);
            const auto d = inner->describe();
            QCOMPARE(d.size(), size_t(2));
            QCOMPARE(d[1].name, QStringLiteral("T"));
            RowBlock got;
            while (inner->fetch(got, innerBlock) > 0) {
            }
            QCOMPARE(got.rowCount(), r);
            for (int k = 0; k < r; ++k) {
                QCOMPARE(got.at(k, 0).toLongLong(), qlonglong(k));
                QCOMPARE(got.at(k, 1).toString(), QStringLiteral("i%1").arg(k));
            }
            // A cursor opened by the server is fetched, not run again.
            QVERIFY_THROWS_EXCEPTION(EOraError, inner->execute(none));
            const QVariant &even = rows.at(r, 2);
            if (r % 2) {
                QVERIFY(even.isNull());
                continue;
            }
            QCOMPARE(even.typeId(), qMetaTypeId<CursorPtr>());
            RowBlock e;
            QCOMPARE(even.value<CursorPtr>()->fetch(e, 10), 1);
            QCOMPARE(e.at(0, 0).toString(), QStringLiteral("even %1").arg(r));
        }
    }
    // Every row's statement handle went back with its value, the unused ones with the query.
    QCOMPARE(OciStandIn::LiveHandles(), handles);
}

void TestOciDriver::xmlTypeAsText_data()
{
    QTest::addColumn<QStringList>("documents"); // "" for NULL
    QTest::addColumn<int>("block");
    QTest::newRow("one document") << QStringList{"<a>1</a>"} << 10;
    QTest::newRow("null between documents") << QStringList{"<a/>", "", "<b x=\"y\">Grüße €</b>"} << 10;
    QTest::newRow("a row per fetch") << QStringList{"<a/>", "", "<c/>", "<d/>"} << 1;
    // Larger than the first buffer the driver offers for the text.
    QTest::newRow("large document") << QStringList{"<big>" + QString(300000, QLatin1Char('x')) + "</big>", "<small/>"} << 2;
}

void TestOciDriver::xmlTypeAsText()
{
    QFETCH(QStringList, documents);
    QFETCH(int, block);
    auto ref = Db::rawConnection(QStringLiteral("embedded"));
    for (int i = 0; i < documents.size(); ++i)
        Exec(*ref, QStringLiteral("INSERT INTO T_XML (ID, X) VALUES (:id, :x)"),
             {In(QStringLiteral("id"), ParamType::Integer, qlonglong(i)),
              In(QStringLiteral("x"), ParamType::String, documents[i].isEmpty() ? QVariant() : QVariant(documents[i]))});
    ref->commit();
    const int handles = OciStandIn::LiveHandles();
    {
        auto c = Db::rawConnection();
        auto st = c->createStatement();
        st->prepare(QStringLiteral("SELECT X, ID FROM T_XML ORDER BY ID"));
        std::vector<BindParam> none;
        st->execute(none);
        const auto desc = st->describe();
        QCOMPARE(desc[0].type, OraType::XmlType);
        RowBlock rows;
        while (st->fetch(rows, block) > 0) {
        }
        QCOMPARE(rows.rowCount(), int(documents.size()));
        for (int i = 0; i < documents.size(); ++i) {
            if (documents[i].isEmpty())
                QVERIFY(rows.at(i, 0).isNull());
            else
                QCOMPARE(rows.at(i, 0).toString(), documents[i]);
            QCOMPARE(rows.at(i, 1).toLongLong(), qlonglong(i));
        }
    }
    // Every instance went back to the object cache, the XML context with the logon.
    QCOMPARE(OciStandIn::LiveHandles(), handles);
    Exec(*ref, QStringLiteral("DELETE FROM T_XML"));
    ref->commit();
}

void TestOciDriver::xmlTypeParameters_data()
{
    // Row 1 of T_XML holds `stored` before the statement runs; `bound` is the parameter's value
    // ("" for NULL), `expected` its value afterwards, `row2` what row 2 holds then ("" for NULL).
    QTest::addColumn<QString>("sql");
    QTest::addColumn<ParamDirection>("direction");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("row2");
    const QString insert = "INSERT INTO T_XML (ID, X) VALUES (2, :x)";
    const QString select = "BEGIN SELECT X INTO :x FROM T_XML WHERE ID = 1; END;";
    const QString swap = "BEGIN INSERT INTO T_XML (ID, X) VALUES (2, :x); SELECT X INTO :x FROM T_XML WHERE ID = 1; END;";
    const QString big = "<big>" + QString(300000, QLatin1Char('y')) + "</big>";
    QTest::newRow("in") << insert << ParamDirection::In << "<a/>" << "<b n=\"1\">Grüße €</b>" << "<b n=\"1\">Grüße €</b>" << "<b n=\"1\">Grüße €</b>";
    QTest::newRow("in null") << insert << ParamDirection::In << "<a/>" << "" << "" << "";
    QTest::newRow("in large") << insert << ParamDirection::In << "<a/>" << big << big << big;
    QTest::newRow("out") << select << ParamDirection::Out << "<r><c>1</c></r>" << "" << "<r><c>1</c></r>" << "-";
    QTest::newRow("out null") << select << ParamDirection::Out << "" << "" << "" << "-";
    QTest::newRow("out large") << select << ParamDirection::Out << big << "" << big << "-";
    QTest::newRow("in out") << swap << ParamDirection::InOut << "<old/>" << "<new/>" << "<old/>" << "<new/>";
    QTest::newRow("in out, null in") << swap << ParamDirection::InOut << "<old/>" << "" << "<old/>" << "";
    QTest::newRow("in out, null out") << swap << ParamDirection::InOut << "" << "<new/>" << "" << "<new/>";
    QTest::newRow("returning") << "UPDATE T_XML SET X = :x WHERE ID = 1 RETURNING X INTO :back" << ParamDirection::In << "<a/>"
                               << "<c/>" << "<c/>" << "-";
}

void TestOciDriver::xmlTypeParameters()
{
    QFETCH(QString, sql);
    QFETCH(ParamDirection, direction);
    QFETCH(QString, stored);
    QFETCH(QString, bound);
    QFETCH(QString, expected);
    QFETCH(QString, row2);
    const auto orNull = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    auto ref = Db::rawConnection(QStringLiteral("embedded"));
    Exec(*ref, QStringLiteral("DELETE FROM T_XML"));
    Exec(*ref, QStringLiteral("INSERT INTO T_XML (ID, X) VALUES (1, :x)"), {In(QStringLiteral("x"), ParamType::String, orNull(stored))});
    ref->commit();
    const int handles = OciStandIn::LiveHandles();
    {
        auto c = Db::rawConnection();
        std::vector<BindParam> p{In(QStringLiteral("x"), ParamType::Xml, orNull(bound))};
        p[0].direction = direction;
        if (sql.contains(QLatin1String(":back"))) {
            p.push_back(In(QStringLiteral("back"), ParamType::Xml, QVariant()));
            p[1].direction = ParamDirection::Out;
        }
        auto st = c->createStatement();
        st->prepare(sql);
        st->execute(p);
        const QVariant &got = p.back().value;
        if (expected.isEmpty()) {
            QVERIFY(got.isNull());
        } else {
            QCOMPARE(got.typeId(), int(QMetaType::QString));
            QCOMPARE(got.toString(), expected);
        }
        if (row2 != QLatin1String("-")) {
            const auto rows = FetchAll(*c, QStringLiteral("SELECT X FROM T_XML WHERE ID = 2"));
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(rows[0], orNull(row2));
        }
        c->rollback();
    }
    // Our documents went back to the XML context, the client's out instances to its object cache.
    QCOMPARE(OciStandIn::LiveHandles(), handles);
}

void TestOciDriver::xmlTypeParameterNotWellFormed()
{
    const int handles = OciStandIn::LiveHandles();
    {
        auto c = Db::rawConnection();
        try {
            Exec(*c, QStringLiteral("INSERT INTO T_XML (ID, X) VALUES (3, :doc)"), {In(QStringLiteral("doc"), ParamType::Xml, QStringLiteral("<a><b></a>"))});
            QFAIL("a document that is not well-formed must be refused");
        } catch (const EOraError &e) {
            QCOMPARE(e.ErrorCode(), 31011);
            QVERIFY2(e.Message().contains(QLatin1String("parameter doc")), qPrintable(e.Message()));
        }
        // Nothing was sent, and the statement runs again with a good value.
        QVERIFY(FetchAll(*c, QStringLiteral("SELECT ID FROM T_XML WHERE ID = 3")).empty());
        Exec(*c, QStringLiteral("INSERT INTO T_XML (ID, X) VALUES (3, :doc)"), {In(QStringLiteral("doc"), ParamType::Xml, QStringLiteral("<a/>"))});
        QCOMPARE(FetchAll(*c, QStringLiteral("SELECT X FROM T_XML WHERE ID = 3")), std::vector<QVariant>{QVariant(QStringLiteral("<a/>"))});
        c->rollback();
    }
    QCOMPARE(OciStandIn::LiveHandles(), handles);
}

void TestOciDriver::clientWithoutXmlSupport()
{
    // A client without the XML DB entry points loads; only XMLTYPE values say what is missing.
    const QString home = QFileInfo(OciStandIn::HomePath()).dir().filePath(QStringLiteral("noxml"));
    auto lib = oci::OciLibrary::Load(oci::OciLibrary::LibraryOfHome(home));
    QVERIFY(!lib->api().hasXml());
    QVERIFY(!lib->api().hasXmlBinds());
    const QByteArray folder = embedded::DatabaseFolder().toUtf8();
    reinterpret_cast<void (*)(const char *)>(dlsym(lib->handle(), "VornStandInSetDatabaseFolder"))(folder.constData());
    ConnectParams p;
    p.server = Db::name();
    p.userName = QStringLiteral("scott");
    p.password = QStringLiteral("tiger");
    p.homePath = home;
    auto c = CreateDriver(QStringLiteral("oci"))->connect(p);
    const auto failure = [&](const QString &sql, std::vector<BindParam> params) {
        try {
            FetchAll(*c, sql, std::move(params));
        } catch (const EOraError &e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    const QString column = failure(QStringLiteral("SELECT X FROM T_XML"), {});
    QVERIFY2(column.contains(QLatin1String("no XML DB support")) && column.contains(QLatin1String("XMLTYPE column X")), qPrintable(column));
    const QString param = failure(QStringLiteral("INSERT INTO T_XML (ID, X) VALUES (4, :doc)"),
                                  {In(QStringLiteral("doc"), ParamType::Xml, QStringLiteral("<a/>"))});
    QVERIFY2(param.contains(QLatin1String("no XML DB support")) && param.contains(QLatin1String("XMLTYPE parameter doc")), qPrintable(param));
    // The session goes on.
    QCOMPARE(FetchAll(*c, QStringLiteral("SELECT 5 FROM DUAL")).at(0).toLongLong(), 5LL);
}

void TestOciDriver::otherObjectTypesRefusedByName()
{
    // The embedded database has no user-defined types: the stand-in describes a column as a server
    // describes one of an object type.
    OciStandIn::ObjectColumn(QStringLiteral("SHAPE"), QStringLiteral("SCOTT.POINT_T"));
    const int handles = OciStandIn::LiveHandles();
    QString message;
    {
        auto s = m_db->session();
        TOraQuery q;
        q.SetSession(s.get());
        q.SetSQLText(QStringLiteral("SELECT 1 ID, 'x' SHAPE FROM DUAL"));
        try {
            q.Open();
        } catch (const EOraError &e) {
            message = e.Message();
        }
        // The describe still tells what the column is.
        auto st = s->Connection()->createStatement();
        st->prepare(QStringLiteral("SELECT 'x' SHAPE FROM DUAL"));
        const auto d = st->describe();
        QCOMPARE(d.size(), size_t(1));
        QCOMPARE(d[0].type, OraType::Object);
        QCOMPARE(d[0].typeName, QStringLiteral("SCOTT.POINT_T"));
    }
    OciStandIn::ObjectColumn(QString(), QString());
    QVERIFY2(message.contains(QLatin1String("column SHAPE")) && message.contains(QLatin1String("SCOTT.POINT_T")), qPrintable(message));
    QCOMPARE(OciStandIn::LiveHandles(), handles);
}

void TestOciDriver::returningInto()
{
    auto c = Db::rawConnection();
    std::vector<BindParam> p{In(QStringLiteral("id"), ParamType::Integer, qlonglong(77)),
                             In(QStringLiteral("v"), ParamType::String, QStringLiteral("back")),
                             In(QStringLiteral("rv"), ParamType::String, QVariant()),
                             In(QStringLiteral("rid"), ParamType::Integer, QVariant())};
    p[2].direction = ParamDirection::Out;
    p[3].direction = ParamDirection::Out;
    auto st = c->createStatement();
    st->prepare(QStringLiteral("INSERT INTO T_ALL (ID, V) VALUES (:id, :v) RETURNING V, ID INTO :rv, :rid"));
    st->execute(p);
    QCOMPARE(st->rowsAffected(), 1);
    QCOMPARE(p[2].value.toString(), QStringLiteral("back"));
    QCOMPARE(p[3].value.toLongLong(), 77LL);
    c->rollback();
}

void TestOciDriver::arrayFetchAcrossBoundaries_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("block");
    QTest::newRow("one row per fetch") << 2 << 1;
    QTest::newRow("block does not divide the rows") << 3 << 7;
    QTest::newRow("block divides the rows") << 3 << 100;
    QTest::newRow("block larger than the result") << 2 << 500;
    QTest::newRow("ten thousand rows") << 4 << 1000;
}

void TestOciDriver::arrayFetchAcrossBoundaries()
{
    QFETCH(int, digits);
    QFETCH(int, block);
    auto s = m_db->session();
    TOraQuery q;
    q.SetSession(s.get());
    q.SetSQLText(CountingQuery(digits) + QStringLiteral(" ORDER BY N"));
    q.SetFetchRows(block);
    q.SetFetchAll(true);
    q.Open();
    int rows = 1;
    for (int i = 0; i < digits; ++i)
        rows *= 10;
    QCOMPARE(q.RecordCount(), rows);
    for (int r = 0; r < rows; ++r)
        if (q.CellValue(r, 0).toLongLong() != r)
            QFAIL(qPrintable(QStringLiteral("row %1 holds %2").arg(r).arg(q.CellValue(r, 0).toString())));
}

void TestOciDriver::longColumnsInPieces_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("short") << 10;
    QTest::newRow("one piece exactly") << 64 * 1024;
    QTest::newRow("several pieces") << 200 * 1024 + 3;
}

void TestOciDriver::longColumnsInPieces()
{
    QFETCH(int, size);
    auto c = Db::rawConnection();
    QString text(size, QLatin1Char('a'));
    for (int i = 0; i < size; i += 1000)
        text[i] = QLatin1Char('0' + (i / 1000) % 10);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    Exec(*c, QStringLiteral("INSERT INTO T_LONG VALUES (1, :l)"), {In(QStringLiteral("l"), ParamType::Clob, text)});
    Exec(*c, QStringLiteral("INSERT INTO T_LONG VALUES (2, NULL)"));
    Exec(*c, QStringLiteral("INSERT INTO T_LONGRAW VALUES (1, :l)"), {In(QStringLiteral("l"), ParamType::Blob, bytes)});
    // Two rows per fetch: the pieces of one row never run into the next.
    const auto l = FetchAll(*c, QStringLiteral("SELECT L FROM T_LONG ORDER BY ID"), {}, 2);
    QCOMPARE(l.size(), size_t(2));
    QCOMPARE(l[0].toString(), text);
    QVERIFY(l[1].isNull());
    const auto lr = FetchAll(*c, QStringLiteral("SELECT LR FROM T_LONGRAW"));
    QCOMPARE(lr.size(), size_t(1));
    QCOMPARE(lr[0].toByteArray(), bytes);
    c->rollback();
}

void TestOciDriver::lobsReadOnDemand()
{
    auto c = Db::rawConnection();
    const QString text = QStringLiteral("ä") + QString(150000, QLatin1Char('c'));
    Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID, CL, BL) VALUES (5, :c, :b)"),
         {In(QStringLiteral("c"), ParamType::Clob, text), In(QStringLiteral("b"), ParamType::Blob, QByteArray(300000, 'b'))});
    const qint64 before = OciStandIn::LobContentReads();
    const auto got = FetchAll(*c, QStringLiteral("SELECT CL, BL FROM T_ALL WHERE ID = 5"));
    QCOMPARE(got.size(), size_t(2));
    QCOMPARE(got[0].typeId(), qMetaTypeId<LobLocatorPtr>());
    // Fetching hands out locators; the content is read only when asked for.
    QCOMPARE(OciStandIn::LobContentReads(), before);
    const LobLocatorPtr cl = got[0].value<LobLocatorPtr>(), bl = got[1].value<LobLocatorPtr>();
    QCOMPARE(cl->length(), qint64(text.size()));
    QCOMPARE(bl->length(), qint64(300000));
    QCOMPARE(cl->readText(), text);
    QCOMPARE(bl->readBytes(), QByteArray(300000, 'b'));
    QVERIFY(OciStandIn::LobContentReads() > before);
    c->rollback();
}

void TestOciDriver::describeEveryColumnType_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<OraType>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("nullable");
    QTest::newRow("id") << "ID" << OraType::Number << "NUMBER" << 9 << 0 << false;
    QTest::newRow("varchar2 char") << "V" << OraType::Varchar2 << "VARCHAR2" << -1 << -1 << true;
    QTest::newRow("varchar2 byte") << "VB" << OraType::Varchar2 << "VARCHAR2" << -1 << -1 << true;
    QTest::newRow("nvarchar2") << "NV" << OraType::NVarchar2 << "NVARCHAR2" << -1 << -1 << true;
    QTest::newRow("char") << "C" << OraType::Char << "CHAR" << -1 << -1 << true;
    QTest::newRow("number(12,2)") << "N" << OraType::Number << "NUMBER" << 12 << 2 << true;
    QTest::newRow("number") << "F" << OraType::Number << "NUMBER" << 0 << -127 << true;
    QTest::newRow("binary_double") << "BD" << OraType::BinaryDouble << "BINARY_DOUBLE" << -1 << -1 << true;
    QTest::newRow("date") << "D" << OraType::Date << "DATE" << -1 << -1 << true;
    QTest::newRow("timestamp") << "TS" << OraType::Timestamp << "TIMESTAMP" << -1 << -1 << true;
    QTest::newRow("raw") << "R" << OraType::Raw << "RAW" << -1 << -1 << true;
    QTest::newRow("clob") << "CL" << OraType::Clob << "CLOB" << -1 << -1 << true;
    QTest::newRow("blob") << "BL" << OraType::Blob << "BLOB" << -1 << -1 << true;
}

void TestOciDriver::describeEveryColumnType()
{
    QFETCH(QString, column);
    QFETCH(OraType, type);
    QFETCH(QString, typeName);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(bool, nullable);
    // The embedded driver describes the same column straight from its catalog.
    const auto describe = [&](const QString &driver) {
        auto c = Db::rawConnection(driver);
        auto st = c->createStatement();
        st->prepare(QStringLiteral("SELECT %1 FROM T_ALL").arg(column));
        const auto d = st->describe();
        return d.size() == 1 ? d[0] : ColumnDesc();
    };
    const ColumnDesc d = describe(QStringLiteral("oci")), e = describe(QStringLiteral("embedded"));
    QCOMPARE(d.name, column);
    QCOMPARE(d.type, type);
    QCOMPARE(d.typeName, typeName);
    QCOMPARE(d.nullable, nullable);
    if (precision >= 0) {
        QCOMPARE(d.precision, precision);
        QCOMPARE(d.scale, scale);
    }
    QCOMPARE(d.dataSize, e.dataSize);
    QCOMPARE(d.charLength, e.charLength);
    QCOMPARE(d.charSemantics, e.charSemantics);
}

void TestOciDriver::errorsAsTheServerGivesThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("missing table") << "SELECT * FROM NOSUCH";
    QTest::newRow("missing table after non-ASCII text") << "SELECT 'Ωμέγα€' X FROM NOSUCH";
    QTest::newRow("syntax") << "SELECT FROM DUAL";
    QTest::newRow("bad column") << "SELECT NOPE FROM T_ALL";
    QTest::newRow("unique key") << "INSERT INTO T_ALL (ID) VALUES (1)";
    QTest::newRow("null into not null") << "INSERT INTO T_ALL (ID) VALUES (NULL)";
    QTest::newRow("divide by zero") << "SELECT 1/0 FROM DUAL";
}

void TestOciDriver::errorsAsTheServerGivesThem()
{
    QFETCH(QString, sql);
    const auto run = [&](const QString &driver) -> EOraError {
        auto c = Db::rawConnection(driver);
        Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID) VALUES (1)"));
        try {
            auto st = c->createStatement();
            st->prepare(sql);
            std::vector<BindParam> none;
            st->execute(none);
            RowBlock b;
            st->fetch(b, 10);
        } catch (const EOraError &e) {
            return e;
        }
        return EOraError(-1, QStringLiteral("no error"));
    };
    const EOraError o = run(QStringLiteral("oci")), e = run(QStringLiteral("embedded"));
    QVERIFY(e.ErrorCode() > 0);
    QCOMPARE(o.ErrorCode(), e.ErrorCode());
    QCOMPARE(o.Message(), e.Message());
    QCOMPARE(o.ErrorOffset() > 0 ? o.ErrorOffset() : -1, e.ErrorOffset() > 0 ? e.ErrorOffset() : -1);
}

void TestOciDriver::rowsAffected()
{
    auto c = Db::rawConnection();
    for (int i = 0; i < 5; ++i)
        Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID, N) VALUES (:i, :n)"),
             {In(QStringLiteral("i"), ParamType::Integer, qlonglong(200 + i)), In(QStringLiteral("n"), ParamType::Integer, qlonglong(i % 2))});
    auto st = c->createStatement();
    st->prepare(QStringLiteral("UPDATE T_ALL SET V = 'x' WHERE N = 1 AND ID >= 200"));
    std::vector<BindParam> none;
    st->execute(none);
    QCOMPARE(st->rowsAffected(), 2);
    QCOMPARE(st->kind(), StatementKind::Update);
    c->rollback();
}

void TestOciDriver::lostConnectionRaisesTheEvent()
{
    auto s = m_db->session();
    int events = 0;
    s->OnConnectionLost = [&](TConnLostCause, TRetryMode &mode) {
        ++events;
        mode = TRetryMode::Raise;
    };
    OciStandIn::FailNextCall(3113);
    TOraQuery q;
    q.SetSession(s.get());
    q.SetSQLText(QStringLiteral("SELECT 1 FROM DUAL"));
    try {
        q.Open();
        QFAIL("the query must fail");
    } catch (const EOraError &e) {
        QCOMPARE(e.ErrorCode(), 3113);
    }
    QCOMPARE(events, 1);
    QVERIFY(!s->Connection() || !s->Connection()->isAlive());
}

void TestOciDriver::failoverRaisesTheEvent_data()
{
    QTest::addColumn<bool>("localFailover");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("reauth");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<bool>("nonBlocking");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("failure");
    QTest::newRow("taken over at once") << true << 0 << false << false << false << "Begin End" << 0;
    QTest::newRow("with a new logon") << true << 0 << true << false << false << "Begin Reauth End" << 0;
    QTest::newRow("retried after errors") << true << 2 << false << true << false << "Begin Error Error End" << 0;
    QTest::newRow("given up after an error") << true << 1 << false << false << false << "Begin Error Abort" << 3113;
    QTest::newRow("on the worker of a non-blocking run") << true << 1 << false << true << true << "Begin Error End" << 0;
    QTest::newRow("failover off: the connection is lost") << false << 0 << false << false << false << "" << 3113;
}

void TestOciDriver::failoverRaisesTheEvent()
{
    QFETCH(bool, localFailover);
    QFETCH(int, errors);
    QFETCH(bool, reauth);
    QFETCH(bool, retry);
    QFETCH(bool, nonBlocking);
    QFETCH(QString, events);
    QFETCH(int, failure);
    auto s = m_db->session(QStringLiteral("scott"), QStringLiteral("tiger"), false);
    s->Options().LocalFailover = localFailover;
    s->Connect();
    QStringList seen;
    const QThread *handlerThread = nullptr;
    s->OnFailover = [&](TFailoverState state, bool &again) {
        static const char *names[] = {"End", "Abort", "Reauth", "Begin", "Error"};
        seen << QString::fromLatin1(names[int(state)]);
        handlerThread = QThread::currentThread();
        if (state == TFailoverState::Error)
            again = retry;
    };
    int lost = 0;
    s->OnConnectionLost = [&](TConnLostCause, TRetryMode &mode) {
        ++lost;
        mode = TRetryMode::Raise;
    };
    OciStandIn::FailoverNextCall(errors, reauth);
    TOraQuery q;
    q.SetSession(s.get());
    q.SetSQLText(QStringLiteral("SELECT 7 FROM DUAL"));
    q.SetNonBlocking(nonBlocking);
    int code = 0;
    try {
        q.Open();
        QTRY_VERIFY(!s->Executing());
        if (q.LastError())
            code = q.LastError()->ErrorCode();
    } catch (const EOraError &e) {
        code = e.ErrorCode();
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), events);
    QCOMPARE(code, failure);
    if (!events.isEmpty())
        QCOMPARE(handlerThread, QThread::currentThread()); // the handler always runs on the session's thread
    if (failure) {
        QCOMPARE(lost, 1);
        QVERIFY(!s->Connection() || !s->Connection()->isAlive());
    } else {
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.CellValue(0, 0).toLongLong(), 7LL);
    }
}

void TestOciDriver::directMode()
{
    // The embedded home has no client library: Direct mode takes the installed one.
    auto s = std::make_unique<TOraSession>();
    s->SetHomeName(TOraHomes::EmbeddedHomeName());
    s->Options().Direct = true;
    s->SetServer(QStringLiteral("db.example.com:1521:%1").arg(Db::name()));
    s->SetUsername(QStringLiteral("scott"));
    s->SetPassword(QStringLiteral("tiger"));
    s->Connect();
    QVERIFY(s->Connected());
    QCOMPARE(OciStandIn::LastServer(),
             QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db.example.com)(PORT=1521))(CONNECT_DATA=(SID=%1)))").arg(Db::name()));
    s->Disconnect();
    s->SetServer(QStringLiteral("db.example.com:1521:SN=%1").arg(Db::name()));
    s->Connect();
    QVERIFY(OciStandIn::LastServer().contains(QStringLiteral("(SERVICE_NAME=%1)").arg(Db::name())));
}

void TestOciDriver::directModeWithoutClient()
{
    oda::TOraHomeSources none;
    none.oratabPath.clear();
    none.instantClientRoots.clear();
    TOraHomes::Refresh(none);
    auto s = std::make_unique<TOraSession>();
    s->Options().Direct = true;
    s->SetServer(QStringLiteral("db.example.com:1521:ORCL"));
    s->SetUsername(QStringLiteral("scott"));
    s->SetPassword(QStringLiteral("tiger"));
    try {
        s->Connect();
        QFAIL("Direct mode without a client must fail");
    } catch (const EOraError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("No Oracle client is installed")), qPrintable(e.Message()));
        QVERIFY(!EOraError::IsConnectionLost(e.ErrorCode()));
    }
    QVERIFY(!s->Connected());
    // The embedded home still works.
    QVERIFY(m_db->session(QStringLiteral("scott"), QStringLiteral("tiger"), true, QStringLiteral("embedded"))->Connected());
    OciStandIn::AddHome();
}

void TestOciDriver::environmentMadeAnewForEachLogon()
{
    auto s = m_db->session();
    const int before = OciStandIn::Environments();
    s->Disconnect();
    s->Connect();
    QCOMPARE(OciStandIn::Environments(), before + 1);
}

void TestOciDriver::noHandleLeftAfterThousandLogons()
{
    const int before = OciStandIn::LiveHandles();
    for (int i = 0; i < 1000; ++i) {
        auto c = Db::rawConnection();
        if (i % 100 == 0) {
            // Now and then a query with a LOB and a timestamp, whose descriptors must go too.
            Exec(*c, QStringLiteral("INSERT INTO T_ALL (ID, CL, TS, N) VALUES (9000, 'text', SYSTIMESTAMP, 1.5)"));
            const auto v = FetchAll(*c, QStringLiteral("SELECT CL, TS, N FROM T_ALL WHERE ID = 9000"));
            QCOMPARE(v.size(), size_t(3));
            QCOMPARE(Text(v[0]), QStringLiteral("text"));
            c->rollback();
        }
    }
    QCOMPARE(OciStandIn::LiveHandles(), before);
}

QTEST_GUILESS_MAIN(TestOciDriver)
#include "tst_ocidriver.moc"
