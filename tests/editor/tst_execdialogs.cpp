// The dialogs around running a statement: bind and macro values, the running-query window with
// its break, and the end of a transaction; on a fresh embedded database.
#include "connect/UtilsOracle.h"
#include "editor/BreakExec.h"
#include "editor/QueryParams.h"
#include "editor/TransEnde.h"
#include "platform/oda/OraError.h"
#include "platform/oda/OraQuery.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/Settings.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsRegistry.h"
#include "support/TestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Run once by initTestCase to build the database. Tests rely on T holding exactly one row with ID
// 1: lexicalParameters counts it, and the transaction tests change its TXT. A test that commits a
// change to the row leaves it for the tests after it.
const char *kScript = R"(
CREATE USER SCOTT IDENTIFIED BY tiger;
GRANT CONNECT, RESOURCE TO SCOTT;
CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, TXT VARCHAR2(20));
INSERT INTO SCOTT.T VALUES (1, 'one');
)";

// Gives a parameter name of exact length in capitals, the form in which the dialog shows names,
// while the statement uses it in small letters.
QString repeatChar(int n)
{
    return QString(n, QLatin1Char('A'));
}

} // namespace

// Runs the three dialogs against one embedded database and one session that live for the whole
// class, while init and cleanup reset the shared context, the responder and the open transaction
// around each test. Most tests answer a dialog through respond, where the lambda fills in the
// controls and its return value becomes the dialog's result. Where real keys or the dialog's own
// loop matter, no responder is set and a timer acts from inside the loop. The running-query tests
// use TdlgBreakExec objects of their own.
class TestExecDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> FDir;
    // Declared after the folder and before the query. Members are destroyed in reverse order, so
    // the query goes before the session it points to, and the session before the folder with its
    // database.
    std::unique_ptr<oda::TOraSession> FSession;
    std::unique_ptr<oda::TOraQuery> FTemp;
    // Counts dialogs since init, not since the last call of respond, so a test that answers
    // several dialogs sees the sum.
    int FShown = 0;
    QString FCaption;

    // Answers every dialog through fill; counts the dialogs and keeps the last caption.
    void respond(std::function<int(QDialog &)> fill)
    {
        // The function is captured by value because the responder outlives this call. What the
        // test's own lambda holds by reference is valid only until the test returns, which is why
        // cleanup removes the responder.
        SetDialogResponder([this, fill](QDialog &d) {
            ++FShown;
            FCaption = d.windowTitle();
            return fill(d);
        });
    }
    // Works on the live model of the global dialog, so CreateQueryParamsDialog must have been
    // called first.
    static QStandardItemModel &rows() { return *dlgQueryParams->vtParams; }
    // The model gives a null item for a row that does not exist, so this and cell may be used only
    // when the dialog has a row for the parameter.
    static void setCell(int row, int col, const QString &text) { rows().item(row, col)->setText(text); }
    static QString cell(int row, int col) { return rows().item(row, col)->text(); }
    int value(const QString &sql) { return SelectSingleValue(sql).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        FDir = std::make_unique<vorntest::ScratchDir>();
        // The folder and the driver must be set up before the database is created, and the
        // database before the session connects to it by name.
        oda::embedded::SetDatabaseFolder(FDir->path() + QStringLiteral("/dbs"));
        oda::embedded::RegisterEmbeddedDriver();
        try {
            oda::embedded::CreateDatabase(QStringLiteral("EXECDB"), QString::fromUtf8(kScript));
        } catch (const oda::EOraError &e) {
            // A failure in initTestCase makes Qt Test skip all test functions, so none of them
            // runs without a database.
            QFAIL(qPrintable(e.Message()));
        }
        FSession = std::make_unique<oda::TOraSession>();
        FSession->SetDriverKind(QStringLiteral("embedded"));
        FSession->SetServer(QStringLiteral("EXECDB"));
        FSession->SetUsername(QStringLiteral("SCOTT"));
        FSession->SetPassword(QStringLiteral("tiger"));
        FSession->Connect();
        FTemp = std::make_unique<oda::TOraQuery>();
        FTemp->SetSession(FSession.get());
    }

    // Takes things down in the order of their use: first the responder and the dialogs, then the
    // context with its raw pointers, and last the query and the session those pointers refer to.
    void cleanupTestCase()
    {
        SetDialogResponder({});
        FreeQueryParamsDialog();
        FreeTransEndDialog();
        UtilsOracleContext() = {};
        FTemp.reset();
        FSession.reset();
    }

    void init()
    {
        // Set again before each test, because nationalColumn puts other versions into this global.
        ServerVersion = ParseServerVersion(FSession->ServerVersion());
        TUtilsOracleContext &c = UtilsOracleContext();
        // Emptying the whole context first drops whatever an earlier test left in it; then only
        // the session and the helper query are filled in.
        c = {};
        c.OraSession = FSession.get();
        c.qyTemp = FTemp.get();
        FShown = 0;
        FCaption.clear();
    }

    void cleanup()
    {
        SetDialogResponder({});
        // Throws away uncommitted changes, so the next test starts without an open transaction.
        // noTransactionNoDialog depends on this.
        if (FSession->Connected())
            FSession->Rollback();
    }

    // ---- parameters -------------------------------------------------------------------------

    void convertValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected"); // invalid: refused
        const QVariant refused;
        // A null pointer in a QVariant is valid but null. That keeps an expected NULL apart from
        // the default-constructed variant, which is invalid and stands for a refusal.
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("empty integer is null") << "de_DE"
                                               << "Integer"
                                               << "" << null;
        QTest::newRow("empty date is null") << "de_DE"
                                            << "Date"
                                            << "" << null;
        QTest::newRow("empty string is null") << "de_DE"
                                              << "String"
                                              << "" << null;
        QTest::newRow("integer") << "de_DE"
                                 << "Integer"
                                 << "42" << QVariant(42);
        QTest::newRow("negative integer") << "en_US"
                                          << "Integer"
                                          << "-7" << QVariant(-7);
        // In German the point separates groups of thousands. The text must be refused here, not
        // read as 125 or cut to 12.
        QTest::newRow("integer with decimals") << "de_DE"
                                               << "Integer"
                                               << "12.5" << refused;
        // This is 2 to the power of 32, which must be refused and not wrap round to 0.
        QTest::newRow("integer beyond 32 bits") << "en_US"
                                                << "Integer"
                                                << "4294967296" << refused;
        QTest::newRow("integer text") << "en_US"
                                      << "Integer"
                                      << "abc" << refused;
        QTest::newRow("float, comma locale") << "de_DE"
                                             << "Float"
                                             << "12,5" << QVariant(12.5);
        QTest::newRow("float, point locale") << "en_US"
                                             << "Float"
                                             << "12.5" << QVariant(12.5);
        // The counterpart in English, where the comma is the group separator: 1,5 must not turn
        // into 15.
        QTest::newRow("float, comma in point locale") << "en_US"
                                                      << "Float"
                                                      << "1,5" << refused;
        QTest::newRow("float text") << "de_DE"
                                    << "Float"
                                    << "x1" << refused;
        QTest::newRow("date, German") << "de_DE"
                                      << "Date"
                                      << "24.12.2024" << QVariant(QDate(2024, 12, 24));
        QTest::newRow("date, US") << "en_US"
                                  << "Date"
                                  << "12/24/2024" << QVariant(QDate(2024, 12, 24));
        // There is no falling back to another order of day and month; the text has to fit the
        // given locale.
        QTest::newRow("date, wrong order") << "de_DE"
                                           << "Date"
                                           << "12/24/2024" << refused;
        // The form is right but February has no 31st, so the calendar is checked too, and the day
        // does not roll over into March.
        QTest::newRow("date, no date") << "de_DE"
                                       << "Date"
                                       << "31.02.2024" << refused;
        QTest::newRow("date time") << "de_DE"
                                   << "DateTime"
                                   << "24.12.2024 18:30:05"
                                   << QVariant(QDateTime(QDate(2024, 12, 24), QTime(18, 30, 5)));
        // A time may be left out and then counts as midnight.
        QTest::newRow("date time, date only")
            << "de_DE"
            << "DateTime"
            << "24.12.2024" << QVariant(QDateTime(QDate(2024, 12, 24), QTime(0, 0)));
        // A time that is there but wrong refuses the whole text. The midnight rule of the row
        // above applies only when no time is given.
        QTest::newRow("date time, bad time") << "de_DE"
                                             << "DateTime"
                                             << "24.12.2024 25:00" << refused;
        // Strings are not trimmed; the blanks on both sides belong to the value.
        QTest::newRow("string as it stands") << "de_DE"
                                             << "String"
                                             << " a b " << QVariant(QStringLiteral(" a b "));
    }

    void convertValue()
    {
        QFETCH(QString, locale);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const QLocale l(locale);
        // Three outcomes are told apart here: an invalid expectation wants an exception, a null
        // pointer wants any null variant, and everything else is compared by value.
        if (!expected.isValid()) {
            try {
                TdlgQueryParams::ConvertValue(type, text, l);
                QFAIL("the text must be refused");
            } catch (const EErrorMessage &e) {
                // The message has to quote the refused text in single quotes, for instance '12.5',
                // so that the user can tell which entry was wrong.
                QVERIFY2(e.Message().contains(QLatin1Char('\'') + text + QLatin1Char('\'')),
                         qPrintable(e.Message()));
            }
            return;
        }
        const QVariant v = TdlgQueryParams::ConvertValue(type, text, l);
        if (expected.metaType().id() == QMetaType::Nullptr) {
            QVERIFY(v.isNull());
            return;
        }
        QCOMPARE(v, expected);
    }

    void nothingToAsk()
    {
        CreateQueryParamsDialog();
        respond([](QDialog &) { return int(mrOk); });
        oda::TOraQuery q;
        // The colon in the string literal and the one in the comment are not parameters, so
        // neither call may open a dialog.
        q.SetSQLText(QStringLiteral("SELECT 'a:b' FROM DUAL -- :c"));
        dlgQueryParams->QueryParams(q);
        dlgQueryParams->QueryMacros(q);
        QCOMPARE(FShown, 0);
        // Macros only: only the lexical dialog.
        q.SetSQLText(QStringLiteral("SELECT * FROM &tab"));
        // The two calls divide the work: a statement with only a macro passes QueryParams silently
        // and is asked about by QueryMacros.
        dlgQueryParams->QueryParams(q);
        QCOMPARE(FShown, 0);
        dlgQueryParams->QueryMacros(q);
        QCOMPARE(FShown, 1);
        QCOMPARE(FCaption, QStringLiteral("Please complete lexical parameters"));
    }

    void layoutAndCaptions()
    {
        CreateQueryParamsDialog();
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << rows().horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Parameter name", "Value", "Data type", "National CS"}));
        QCOMPARE(TdlgQueryParams::DataTypes(),
                 (QStringList{"Date", "DateTime", "Float", "Integer", "String"}));
        // Both flags start with the value that fails the test, so the checks below also prove that
        // the dialog was opened.
        bool nameEditable = true, typeHidden = true;
        // The state is read while the dialog is being answered, because the columns are set up for
        // each run.
        respond([&](QDialog &) {
            nameEditable = rows().item(0, TdlgQueryParams::colCaption)->isEditable();
            typeHidden = dlgQueryParams->cxGrid->isColumnHidden(TdlgQueryParams::colType);
            return int(mrOk);
        });
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT :x FROM DUAL"));
        dlgQueryParams->QueryParams(q);
        QCOMPARE(FCaption, QStringLiteral("Please complete query parameters"));
        QVERIFY(!nameEditable);
        QVERIFY(!typeHidden);
    }

    void nameLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // 30 characters is the longest name accepted; 31 is the first one refused.
        QTest::newRow("30") << 30 << true;
        QTest::newRow("31") << 31 << false;
    }

    void nameLength()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        CreateQueryParamsDialog();
        respond([](QDialog &) { return int(mrOk); });
        oda::TOraQuery q;
        const QString name = repeatChar(length);
        // The statement carries the name in small letters, and the dialog must show it in
        // capitals.
        q.SetSQLText(QStringLiteral("SELECT :") + name.toLower() + QStringLiteral(" FROM DUAL"));
        if (accepted) {
            dlgQueryParams->QueryParams(q);
            QCOMPARE(FShown, 1);
            QCOMPARE(cell(0, TdlgQueryParams::colCaption), name);
        } else {
            try {
                dlgQueryParams->QueryParams(q);
                QFAIL("the name must be refused");
            } catch (const EErrorMessage &e) {
                // The two blanks after the word name are part of the expected message.
                QCOMPARE(e.Message(), QStringLiteral("Length of parameter name  ") + name +
                                          QStringLiteral(" exceeds 30 characters"));
            }
            // The refusal comes before any dialog opens. The grid must still be enabled
            // afterwards, or the next statement's parameters could not be edited.
            QCOMPARE(FShown, 0);
            QVERIFY(dlgQueryParams->cxGrid->isEnabled());
        }
        // The next statement shows its parameters normally.
        q.SetSQLText(QStringLiteral("SELECT :next FROM DUAL"));
        dlgQueryParams->QueryParams(q);
        // One row only: nothing of the statement before, accepted or refused, may remain in the
        // model.
        QCOMPARE(rows().rowCount(), 1);
        QCOMPARE(cell(0, TdlgQueryParams::colCaption), QStringLiteral("NEXT"));
    }

    void bindsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paramType");
        QTest::addColumn<QVariant>("bound"); // null: bound as NULL
        QTest::newRow("string") << "String"
                                << "abc" << int(oda::ParamType::String) << QVariant(QStringLiteral("abc"));
        QTest::newRow("integer") << "Integer"
                                 << "17" << int(oda::ParamType::Integer) << QVariant(qlonglong(17));
        // Number and date are written with the default locale, so these rows hold under any
        // regional setting of the machine.
        QTest::newRow("float") << "Float" << QLocale().toString(2.5) << int(oda::ParamType::Float)
                               << QVariant(2.5);
        // A plain date is bound as a date and time at midnight, hence the QDateTime in the
        // expected value.
        QTest::newRow("date") << "Date" << QLocale().toString(QDate(2020, 3, 1), QLocale::ShortFormat)
                              << int(oda::ParamType::Date)
                              << QVariant(QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
        // The -1 is never compared, because the test returns after its NULL checks when no bound
        // value is given.
        QTest::newRow("empty integer") << "Integer"
                                       << "" << -1 << QVariant();
        QTest::newRow("empty date") << "Date"
                                    << "" << -1 << QVariant();
    }

    void bindsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(int, paramType);
        QFETCH(QVariant, bound);
        CreateQueryParamsDialog();
        respond([&](QDialog &) {
            setCell(0, TdlgQueryParams::colType, type);
            setCell(0, TdlgQueryParams::colValue, text);
            return int(mrOk);
        });
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        q.SetSQLText(QStringLiteral("SELECT :v AS V FROM DUAL"));
        // Gives the parameter an old value first. An empty entry has to replace it with NULL and
        // not merely leave the parameter alone.
        q.ParamByName(QStringLiteral("v"))->SetAsString(QStringLiteral("stale"));
        dlgQueryParams->QueryParams(q);
        oda::TOraParam *p = q.ParamByName(QStringLiteral("V"));
        if (!bound.isValid()) {
            QVERIFY(p->IsNull());
            // Running the statement shows that the NULL also arrives at the server and comes back
            // as one.
            q.Open();
            QVERIFY(q.FieldByName(QStringLiteral("V"))->IsNull());
            return;
        }
        QCOMPARE(int(p->DataType()), paramType);
        QCOMPARE(p->Value(), bound);
        q.Open();
        QVERIFY(!q.FieldByName(QStringLiteral("V"))->IsNull());
    }

    void invalidValueStopsTheRun()
    {
        CreateQueryParamsDialog();
        respond([](QDialog &) {
            setCell(0, TdlgQueryParams::colType, QStringLiteral("Integer"));
            // Refused as an integer, so QueryParams throws although the dialog was closed with OK,
            // and the caller never gets to execute the statement.
            setCell(0, TdlgQueryParams::colValue, QStringLiteral("12.5"));
            return int(mrOk);
        });
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("UPDATE T SET ID = ID WHERE ID = :bad"));
        QVERIFY_THROWS_EXCEPTION(EErrorMessage, dlgQueryParams->QueryParams(q));
        QVERIFY(dlgQueryParams->cxGrid->isEnabled());
        // Remembered all the same.
        QCOMPARE(dlgQueryParams->FParamValueList.value(QStringLiteral("BAD")), QStringLiteral("12.5"));
        // Value and type are stored under the name in capitals before the conversion can fail, so
        // the entry can be offered again for correction.
        QCOMPARE(dlgQueryParams->FParamTypeList.value(QStringLiteral("BAD")), QStringLiteral("Integer"));
    }

    void cancelAborts()
    {
        CreateQueryParamsDialog();
        respond([](QDialog &) { return int(mrCancel); });
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT :a FROM DUAL WHERE &cond"));
        // Set beforehand to show that cancelling leaves the parameters as they were.
        q.ParamByName(QStringLiteral("a"))->SetAsString(QStringLiteral("kept"));
        QVERIFY_THROWS_EXCEPTION(EAbort, dlgQueryParams->QueryParams(q));
        QCOMPARE(q.ParamByName(QStringLiteral("a"))->AsString(), QStringLiteral("kept"));
        // The macro dialog aborts by itself in the same way; the exception from the first call
        // does not stand for both.
        QVERIFY_THROWS_EXCEPTION(EAbort, dlgQueryParams->QueryMacros(q));
    }

    void valuesRememberedPerUpperName()
    {
        CreateQueryParamsDialog();
        respond([](QDialog &) {
            setCell(0, TdlgQueryParams::colValue, QStringLiteral("7"));
            setCell(0, TdlgQueryParams::colType, QStringLiteral("Integer"));
            // Ticked here only to show below that this mark, unlike value and type, is not
            // remembered.
            rows().item(0, TdlgQueryParams::colNational)->setCheckState(Qt::Checked);
            return int(mrOk);
        });
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT * FROM T WHERE ID = :id"));
        dlgQueryParams->QueryParams(q);

        QString offeredValue, offeredType;
        // Starts as ticked, so the unticked state checked later must have been read from the
        // dialog.
        Qt::CheckState offeredNational = Qt::Checked;
        // This answer changes nothing and just confirms, so whatever is bound afterwards comes
        // from the remembered entry.
        respond([&](QDialog &) {
            offeredValue = cell(0, TdlgQueryParams::colValue);
            offeredType = cell(0, TdlgQueryParams::colType);
            offeredNational = rows().item(0, TdlgQueryParams::colNational)->checkState();
            return int(mrOk);
        });
        // The first statement wrote the name as :id. These two spellings must lead to the same
        // remembered entry, because names are kept in capitals.
        for (const QString &sql :
             {QStringLiteral("SELECT :ID FROM DUAL"), QStringLiteral("SELECT :Id FROM DUAL")}) {
            oda::TOraQuery other;
            other.SetSQLText(sql);
            dlgQueryParams->QueryParams(other);
            QCOMPARE(offeredValue, QStringLiteral("7"));
            QCOMPARE(offeredType, QStringLiteral("Integer"));
            QCOMPARE(offeredNational, Qt::Unchecked);
            // The remembered text 7 with type Integer is converted again and bound as a number
            // without any input.
            QCOMPARE(other.Params()[0]->AsInteger(), 7LL);
        }
        // Another name starts empty as a string.
        oda::TOraQuery fresh;
        fresh.SetSQLText(QStringLiteral("SELECT :other FROM DUAL"));
        dlgQueryParams->QueryParams(fresh);
        QCOMPARE(offeredValue, QString());
        QCOMPARE(offeredType, QStringLiteral("String"));
    }

    void nationalColumn_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("visible");
        // The rows enclose the limit: 8.0.6 has no national column and 8.1.7 has one. A direct
        // connection hides it whatever the version, as the last row shows.
        QTest::newRow("8.0.6") << "8.0.6.0.0" << false << false;
        QTest::newRow("8.1.7") << "8.1.7.0.0" << false << true;
        QTest::newRow("12.2") << "12.2.0.1.0" << false << true;
        QTest::newRow("12.2 direct") << "12.2.0.1.0" << true << false;
    }

    void nationalColumn()
    {
        QFETCH(QString, version);
        QFETCH(bool, direct);
        QFETCH(bool, visible);
        ServerVersion = ParseServerVersion(version);
        CreateQueryParamsDialog();
        bool shown = !visible;
        respond([&](QDialog &) {
            shown = !dlgQueryParams->cxGrid->isColumnHidden(TdlgQueryParams::colNational);
            setCell(0, TdlgQueryParams::colValue, QStringLiteral("x"));
            // Ticked in every row, even when the column is hidden, to show that a mark the user
            // cannot see has no effect on the binding.
            rows().item(0, TdlgQueryParams::colNational)->setCheckState(Qt::Checked);
            return int(mrOk);
        });
        // A session of its own that is never connected. Changing Direct on the shared session
        // would reach into the other tests.
        oda::TOraSession session;
        session.Options().Direct = direct;
        oda::TOraQuery q;
        q.SetSession(&session);
        q.SetSQLText(QStringLiteral("SELECT :n FROM DUAL"));
        dlgQueryParams->QueryParams(q);
        QCOMPARE(shown, visible);
        // A hidden column binds every parameter without the national character set.
        QCOMPARE(q.ParamByName(QStringLiteral("n"))->National(), visible);
    }

    void lexicalParameters()
    {
        CreateQueryParamsDialog();
        bool typeShown = true, nationalShown = true;
        QStringList names;
        respond([&](QDialog &) {
            typeShown = !dlgQueryParams->cxGrid->isColumnHidden(TdlgQueryParams::colType);
            nationalShown = !dlgQueryParams->cxGrid->isColumnHidden(TdlgQueryParams::colNational);
            names.clear();
            for (int r = 0; r < rows().rowCount(); ++r)
                names << cell(r, TdlgQueryParams::colCaption);
            setCell(0, TdlgQueryParams::colValue, QStringLiteral("T"));
            // An empty value is allowed for a macro and is put in as nothing. Only the blank
            // before &extra then remains at the end of the final text.
            setCell(1, TdlgQueryParams::colValue, QString());
            return int(mrOk);
        });
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        q.SetSQLText(QStringLiteral("SELECT COUNT(*) AS N FROM &tab WHERE 1 = 1 &extra"));
        dlgQueryParams->QueryMacros(q);
        QCOMPARE(FCaption, QStringLiteral("Please complete lexical parameters"));
        QVERIFY(!typeShown);
        QVERIFY(!nationalShown);
        // The names come in the order of their appearance in the statement, in capitals and
        // without the ampersand.
        QCOMPARE(names, (QStringList{"TAB", "EXTRA"}));
        QCOMPARE(q.FinalSQL(), QStringLiteral("SELECT COUNT(*) AS N FROM T WHERE 1 = 1 "));
        q.Open();
        // The expanded statement really runs, and its count is 1 because the script inserts a
        // single row.
        QCOMPARE(q.FieldByName(QStringLiteral("N"))->AsInteger(), 1LL);
        // Offered again for the same name, in any case.
        QString offered;
        respond([&](QDialog &) {
            offered = cell(0, TdlgQueryParams::colValue);
            return int(mrOk);
        });
        // Has no session, as asking for macros needs no database.
        oda::TOraQuery again;
        again.SetSQLText(QStringLiteral("SELECT * FROM &TAB"));
        dlgQueryParams->QueryMacros(again);
        QCOMPARE(offered, QStringLiteral("T"));
    }

    // Typing a value and pressing Enter in the cell editor takes the typed value.
    void enterTakesTheValueBeingTyped()
    {
        CreateQueryParamsDialog();
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT :typed FROM DUAL"));
        bool typed = false;
        // The timer is started before QueryParams blocks and fires inside the dialog's own loop.
        // No responder is set here, so the dialog really runs.
        QTimer::singleShot(0, dlgQueryParams, [&] {
            QTableView *grid = dlgQueryParams->cxGrid;
            const QModelIndex idx = rows().index(0, TdlgQueryParams::colValue);
            grid->setCurrentIndex(idx);
            grid->edit(idx);
            // The line edit exists only after edit has opened the cell, so it is looked up
            // afterwards.
            auto *editor = grid->findChild<QLineEdit *>();
            if (!editor) {
                // Without a cell editor the dialog would wait forever; rejecting it ends the run,
                // and the test fails instead of hanging.
                dlgQueryParams->reject();
                return;
            }
            editor->setText(QStringLiteral("typed text"));
            typed = true;
            // This one key has to store the text in the cell and accept the dialog, because
            // nothing else closes it and QueryParams would not return.
            QTest::keyClick(editor, Qt::Key_Return);
        });
        dlgQueryParams->QueryParams(q);
        QVERIFY(typed);
        QCOMPARE(q.ParamByName(QStringLiteral("typed"))->AsString(), QStringLiteral("typed text"));
    }

    // Backspace or Delete on a remembered value clears it at once, without F2 first; OK binds NULL.
    void backspaceAndDeleteClearAValue_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
    }
    void backspaceAndDeleteClearAValue()
    {
        QFETCH(int, key);
        CreateQueryParamsDialog();
        // The first run, answered by the responder, leaves the value that the second run offers
        // and the key then clears.
        respond([](QDialog &) {
            setCell(0, TdlgQueryParams::colValue, QStringLiteral("remembered"));
            return int(mrOk);
        });
        oda::TOraQuery first;
        first.SetSQLText(QStringLiteral("SELECT :cleared FROM DUAL"));
        dlgQueryParams->QueryParams(first);
        SetDialogResponder({}); // the dialog runs, and the keys go to its grid
        QString before;
        QTimer::singleShot(0, dlgQueryParams, [&] {
            QTableView *grid = dlgQueryParams->cxGrid;
            grid->setFocus();
            grid->setCurrentIndex(rows().index(0, TdlgQueryParams::colValue));
            before = cell(0, TdlgQueryParams::colValue);
            // The key goes to the grid and not to a cell editor, as when a user has just selected
            // the cell.
            QTest::keyClick(grid, Qt::Key(key));
            // The key before may have opened a cell editor, so Enter goes to whichever widget has
            // the focus, or to the grid if none has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Return);
        });
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT :cleared FROM DUAL"));
        dlgQueryParams->QueryParams(q);
        // Proves that there was a value to clear; a NULL alone could also come from a cell that
        // was empty all along.
        QCOMPARE(before, QStringLiteral("remembered"));
        QVERIFY(q.ParamByName(QStringLiteral("cleared"))->IsNull());
    }

    void escapeCancels()
    {
        CreateQueryParamsDialog();
        oda::TOraQuery q;
        q.SetSQLText(QStringLiteral("SELECT :esc FROM DUAL"));
        // Escape is sent to the grid, which holds the focus in practice, and must get through to
        // the dialog and abort the run.
        QTimer::singleShot(0, dlgQueryParams,
                           [] { QTest::keyClick(dlgQueryParams->cxGrid, Qt::Key_Escape); });
        QVERIFY_THROWS_EXCEPTION(EAbort, dlgQueryParams->QueryParams(q));
    }

    // ---- running-query window ---------------------------------------------------------------

    void elapsedTimeText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00:00";
        // Fractions are cut off, not rounded: 999 ms is still zero seconds, and one millisecond
        // short of an hour still shows 59:59.
        QTest::newRow("under a second") << qint64(999) << "00:00:00";
        QTest::newRow("one minute") << qint64(60000) << "00:01:00";
        QTest::newRow("just under an hour") << qint64(3599999) << "00:59:59";
        QTest::newRow("23:59:59") << qint64(86399000) << "23:59:59";
        // The text is a time of day and starts again after 24 hours. So 25 hours show as 01:00:00,
        // and 100 hours as 04:00:01 with the extra second, since 100 is four days and 4 hours.
        QTest::newRow("a day") << qint64(86400000) << "00:00:00";
        QTest::newRow("25 hours") << qint64(25) * 3600000 << "01:00:00";
        QTest::newRow("100 hours and a second") << qint64(100) * 3600000 + 1000 << "04:00:01";
        // A start time that lies ahead of the current one gives a negative span, which is shown as
        // zero.
        QTest::newRow("negative clock step") << qint64(-5000) << "00:00:00";
    }

    void elapsedTimeText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TdlgBreakExec::ElapsedTimeText(ms), text);
    }

    void breakWindowTexts()
    {
        TdlgBreakExec dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Running Query ..."));
        QCOMPARE(dlg.btnCancel->text(), QStringLiteral("Break Execution"));
        QVERIFY(dlg.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly));
        // The window offers no close button, which leaves Break Execution as the visible way to
        // end the wait.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        // It ticks once a second, but not before ShowDialog has started it.
        QCOMPARE(dlg.Timer.interval(), 1000);
        QVERIFY(!dlg.Timer.isActive());
    }

    // An end reported before the window's loop starts never leaves it waiting.
    void earlyEndNeverHangs_data()
    {
        QTest::addColumn<bool>("withPredicate");
        QTest::newRow("end remembered") << false;
        QTest::newRow("end asked") << true;
    }

    void earlyEndNeverHangs()
    {
        QFETCH(bool, withPredicate);
        TdlgBreakExec dlg;
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        q.SetSQLText(QStringLiteral("SELECT ID FROM T"));
        q.SetNonBlocking(true);
        // The end of the query reaches the window through this connection, here before ShowDialog
        // has been called at all.
        connect(&q, &oda::TOraQuery::AfterExecute, &dlg, [&] { dlg.CloseDialog(); });
        q.Open();
        q.WaitForExecution(); // the end has come and been reported
        QVERIFY(!q.Executing());
        // Without a predicate the window must remember that CloseDialog was called before; with
        // one it can find out that the query is no longer executing. Either way it returns OK
        // without being shown.
        const int r = withPredicate ? dlg.ShowDialog([&] { return q.Executing(); }) : dlg.ShowDialog();
        QCOMPARE(r, int(mrOk));
        QVERIFY(!dlg.Revealed());
        QVERIFY(!dlg.Timer.isActive());
    }

    void shortRunStaysUnseen()
    {
        TdlgBreakExec dlg;
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        // At 0.3 seconds the query ends well before the window would appear.
        q.SetSQLText(QStringLiteral("BEGIN DBMS_LOCK.SLEEP(0.3); END;"));
        q.SetNonBlocking(true);
        bool everVisible = false;
        QTimer poll;
        // Looks every 20 ms and keeps a sighting once made, so a short flash of the window would
        // be noticed too.
        connect(&poll, &QTimer::timeout, &dlg, [&] { everVisible = everVisible || dlg.isVisible(); });
        poll.start(20);
        connect(&q, &oda::TOraQuery::AfterExecute, &dlg, [&] { dlg.CloseDialog(); });
        q.Execute();
        // The query must still be running here, or the test would only repeat the case of an early
        // end.
        QVERIFY(q.Executing());
        const int r = dlg.ShowDialog([&] { return q.Executing(); });
        QCOMPARE(r, int(mrOk));
        QVERIFY(!everVisible);
        QVERIFY(!dlg.Revealed());
        QVERIFY(!q.LastError().has_value());
    }

    void longRunShowsAndBreaks()
    {
        TdlgBreakExec dlg;
        oda::TOraQuery q;
        q.SetSession(FSession.get());
        // Long enough that only a break can end it within the test.
        q.SetSQLText(QStringLiteral("BEGIN DBMS_LOCK.SLEEP(30); END;"));
        q.SetNonBlocking(true);
        QElapsedTimer clock;
        qint64 seenAt = -1;
        QString labelWhenSeen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dlg, [&] {
            // Takes the time, the label and the click at the first sighting only; later ticks find
            // seenAt set and do nothing.
            if (seenAt < 0 && dlg.isVisible()) {
                seenAt = clock.elapsed();
                labelWhenSeen = dlg.lblElapsedTime->text();
                dlg.btnCancel->click();
            }
        });
        poll.start(20);
        QSignalSpy done(&q, &oda::TOraQuery::AfterExecute);
        connect(&q, &oda::TOraQuery::AfterExecute, &dlg, [&] { dlg.CloseDialog(); });
        clock.start();
        q.Execute();
        const int r = dlg.ShowDialog([&] { return q.Executing(); });
        QCOMPARE(r, int(mrCancel));
        // The window stays hidden for the first two seconds of a run.
        QVERIFY(seenAt >= 2000);
        // Comparing as text works because every part of the time has two digits. The label counts
        // from the start of the run, not from the moment the window appears.
        QVERIFY(labelWhenSeen >= QStringLiteral("00:00:02"));
        QVERIFY(!dlg.isVisible());
        // ShowDialog only reports that the user wants to stop. Breaking the query is up to the
        // caller, and its end then arrives separately.
        q.BreakExec();
        // The end may have been reported already or may come later, so the count is looked at
        // before waiting. Waiting alone would miss a signal that has already been sent.
        QVERIFY(done.count() == 1 || done.wait(10000));
        // ORA-01013, the error Oracle gives when the user cancels the running operation.
        QCOMPARE(q.LastError()->ErrorCode(), 1013);
        // A late end report of the broken run does not end the next one early.
        oda::TOraQuery next;
        next.SetSession(FSession.get());
        next.SetSQLText(QStringLiteral("BEGIN DBMS_LOCK.SLEEP(0.2); END;"));
        next.SetNonBlocking(true);
        connect(&next, &oda::TOraQuery::AfterExecute, &dlg, [&] { dlg.CloseDialog(); });
        next.Execute();
        // The same window is used a second time. It has to wait for the new query and return OK,
        // whatever the cancelled run left behind.
        QCOMPARE(dlg.ShowDialog([&] { return next.Executing(); }), int(mrOk));
        QVERIFY(!next.Executing());
        QVERIFY(!next.LastError().has_value());
    }

    // The host's window goes while the query runs: the loop ends without touching the window.
    void hostGoesDuringTheRun()
    {
        auto *dlg = new TdlgBreakExec;
        // The lambda holds the pointer by reference, and exchange clears it before the deletion,
        // so the last check can see that the window went during the loop.
        QTimer::singleShot(50, [&dlg] { delete std::exchange(dlg, nullptr); });
        // The predicate says the query is still running for as long as it is asked, so only the
        // destruction of the window can end the loop. That counts as a cancel. After the loop
        // ShowDialog must not use its own members any more.
        const int r = dlg->ShowDialog([] { return true; });
        QCOMPARE(r, int(mrCancel));
        QCOMPARE(dlg, nullptr);
    }

    // A mouse button pressed before a run and released while the unseen window waits: the
    // press and release still pair up, so that afterwards the mouse goes to the widget under
    // it and not to the one pressed (a double-click that opens a table, say).
    void releaseDuringTheRunEndsThePress()
    {
        QWidget window;
        window.resize(400, 200);
        auto *pressed = new QWidget(&window);
        pressed->setGeometry(0, 0, 200, 200);
        auto *other = new QWidget(&window);
        other->setGeometry(200, 0, 200, 200);
        // Without tracking a widget gets mouse moves only while a button is down, and the moves at
        // the end are made with none pressed.
        other->setMouseTracking(true);
        // Counts the mouse moves that reach the right-hand widget and lets every event pass on.
        struct TMoves : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseMove)
                    ++count;
                return false;
            }
        } moves;
        other->installEventFilter(&moves);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The events are sent to the native window and not to a widget, so Qt itself chooses the
        // receiver. That choice is what the test is about.
        QWindow *w = window.windowHandle();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 50));
        TdlgBreakExec dlg;
        bool released = false;
        // The release comes while ShowDialog is waiting, so it has to be delivered although the
        // window's loop is running.
        QTimer::singleShot(50, &dlg, [&] {
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 50));
            released = true;
            dlg.CloseDialog();
        });
        QCOMPARE(dlg.ShowDialog([] { return true; }), int(mrOk));
        QVERIFY(released);
        // Both points lie in the right-hand half. If the press were still held, the moves would go
        // to the left-hand widget and the count would stay at zero.
        QTest::mouseMove(w, QPoint(300, 100));
        QTest::mouseMove(w, QPoint(310, 100));
        QVERIFY(moves.count > 0);
    }

    // ---- transaction end --------------------------------------------------------------------

    void transEndeTexts()
    {
        CreateTransEndDialog();
        QCOMPARE(dlgTransEnde->windowTitle(), QStringLiteral("Complete Transaction"));
        QCOMPARE(dlgTransEnde->rgTransaction->title(),
                 QStringLiteral("How do you want to complete the active transaction?"));
        // The order of the buttons is also the meaning of the index: 0 commits, 1 rolls back and 2
        // keeps the transaction, as transactionChoices uses it.
        QStringList items;
        for (QAbstractButton *b : dlgTransEnde->rgItems->buttons())
            items << b->text();
        QCOMPARE(items,
                 (QStringList{"Commit transaction", "Rollback transaction", "Keep transaction active"}));
        QCOMPARE(dlgTransEnde->cbDontPrompt->text(), QStringLiteral("Don't prompt me any more and keep"));
        QCOMPARE(dlgTransEnde->Label1->text(), QStringLiteral("transactions in future always active."));
        // isHidden asks whether the button itself was hidden. isVisible would be false for every
        // child here, because the dialog has not been shown.
        QVERIFY(dlgTransEnde->btnCancel->isHidden());
        QVERIFY(dlgTransEnde->windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void noTransactionNoDialog()
    {
        CreateTransEndDialog();
        respond([](QDialog &) { return int(mrOk); });
        // A plain SELECT opens no transaction, so ShowToSession has nothing to ask and returns
        // without a dialog.
        FSession->ExecSQL(QStringLiteral("SELECT 1 FROM DUAL"));
        dlgTransEnde->ShowToSession(QStringLiteral("0 Rows processed."), FSession.get());
        QCOMPARE(FShown, 0);
    }

    void transactionChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("afterRollback"); // TXT of row 1 after a later rollback
        QTest::addColumn<bool>("stillOpen");
        // Only a commit survives the later rollback, which leaves changed0 in the row. The other
        // two choices both end with one, and stillOpen tells them apart.
        QTest::newRow("commit") << 0 << "changed0" << false;
        QTest::newRow("rollback") << 1 << "one" << false;
        QTest::newRow("keep") << 2 << "one" << true;
    }

    void transactionChoices()
    {
        QFETCH(int, choice);
        QFETCH(QString, afterRollback);
        QFETCH(bool, stillOpen);
        CreateTransEndDialog();
        FSession->ExecSQL(QStringLiteral("UPDATE T SET TXT = 'one' WHERE ID = 1"));
        // The starting value is committed, because the commit row leaves its own text in the table
        // and the rollback in cleanup cannot undo that.
        FSession->Commit();
        const QString changed = QStringLiteral("changed%1").arg(choice);
        // Left uncommitted on purpose: this is the open transaction the dialog asks about.
        FSession->ExecSQL(QStringLiteral("UPDATE T SET TXT = '%1' WHERE ID = 1").arg(changed));
        QString message;
        respond([&](QDialog &) {
            message = dlgTransEnde->plTopMessage->text();
            dlgTransEnde->SetItemIndex(choice);
            // The click runs the dialog's own handling of the choice; the value returned below
            // only gives the result of the run.
            dlgTransEnde->btnOk->click();
            return int(mrOk);
        });
        // The tags must appear as written, which is why the label is checked for plain text
        // format.
        dlgTransEnde->ShowToSession(QStringLiteral("1 Row processed. <b>x</b>"), FSession.get());
        QCOMPARE(FShown, 1);
        QCOMPARE(FCaption, QStringLiteral("Complete Transaction"));
        QCOMPARE(message, QStringLiteral("1 Row processed. <b>x</b>"));
        QCOMPARE(dlgTransEnde->plTopMessage->textFormat(), Qt::PlainText);
        // Must be checked before the rollback below, which ends the transaction in any case.
        QCOMPARE(IsInTransaction(), stillOpen);
        FSession->Rollback();
        QCOMPARE(SelectSingleValue(QStringLiteral("SELECT TXT FROM T WHERE ID = 1")), afterRollback);
        // The choice is kept for the next use.
        QCOMPARE(dlgTransEnde->ItemIndex(), choice);
    }

    void dontPromptStoresOff()
    {
        CreateTransEndDialog();
        TdlgSettings settings;
        // The global points to a local object from here on, so it is set back to null at the end,
        // before the object goes away.
        dlgSettings = &settings;
        settings.cbShowDlgTransende->setChecked(true);
        // Stored as on first, so the off read at the end is a change made by the dialog.
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                          QStringLiteral("Show Dlg Transende"), true);
        FSession->ExecSQL(QStringLiteral("UPDATE T SET TXT = 'kept' WHERE ID = 1"));
        dlgTransEnde->show(); // the box is unchecked on every show
        dlgTransEnde->cbDontPrompt->setChecked(true);
        dlgTransEnde->hide();
        dlgTransEnde->show();
        QVERIFY(!dlgTransEnde->cbDontPrompt->isChecked());
        dlgTransEnde->hide();
        respond([&](QDialog &) {
            dlgTransEnde->SetItemIndex(2);
            dlgTransEnde->cbDontPrompt->setChecked(true);
            dlgTransEnde->btnOk->click();
            return int(mrOk);
        });
        dlgTransEnde->ShowToSession(QStringLiteral("1 Row processed."), FSession.get());
        QVERIFY(IsInTransaction());
        // The choice must reach both places: the check box in the settings dialog and the stored
        // value.
        QVERIFY(!settings.cbShowDlgTransende->isChecked());
        // The default passed is the opposite of what is expected, so the result can only be the
        // stored value and not a fall-back.
        QCOMPARE(ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                                    QStringLiteral("Show Dlg Transende"), true),
                 false);
        dlgSettings = nullptr;
    }

    void closeBoxKeepsAndStoresNothing()
    {
        CreateTransEndDialog();
        WriteBoolParToReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                          QStringLiteral("Show Dlg Transende"), true);
        FSession->ExecSQL(QStringLiteral("UPDATE T SET TXT = 'closed' WHERE ID = 1"));
        respond([&](QDialog &) {
            // Commit and the check box are both set, but OK is never clicked. On a cancel neither
            // may take effect: the transaction stays open and the stored value stays on.
            dlgTransEnde->SetItemIndex(0);
            dlgTransEnde->cbDontPrompt->setChecked(true);
            return int(mrCancel);
        });
        dlgTransEnde->ShowToSession(QStringLiteral("1 Row processed."), FSession.get());
        QVERIFY(IsInTransaction());
        // Here the default is false, so a true result again has to come from the store.
        QCOMPARE(ReadBoolParFromReg(QStringLiteral("Shared"), QStringLiteral("SQL"),
                                    QStringLiteral("Show Dlg Transende"), false),
                 true);
    }
};

QTEST_MAIN(TestExecDialogs)
#include "tst_execdialogs.moc"
