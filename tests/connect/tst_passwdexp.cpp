// The password-expiry dialog: when "Change" is enabled, the confirmation check on "Change",
// "Later" at the first click, and a change the server refuses keeping the dialog open.
#include "connect/PasswdExp.h"
#include "platform/oda/OraSession.h"
#include "platform/oda/drivers/embedded/EmbeddedDriver.h"
#include "shell/AnyMain.h"
#include "shell/base/Utils.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestPasswdExp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { SetDialogResponder({}); }
    void cleanupTestCase() { FreePasswdExpDialog(); }
    void changeEnabled_data();
    void changeEnabled();
    void typingNewPasswordClearsConfirmation();
    void laterAtFirstClick();
    void mismatchOnChange();
    void refusedChangeKeepsDialogOpen();

private:
    vorntest::ScratchDir m_dir;
};

void TestPasswdExp::initTestCase()
{
    oda::embedded::SetDatabaseFolder(m_dir.path() + QStringLiteral("/dbs"));
    oda::embedded::RegisterEmbeddedDriver();
    oda::embedded::CreateDatabase(QStringLiteral("PWDB"),
                                  QStringLiteral("CREATE USER ALICE IDENTIFIED BY \"Secret1\";\nGRANT CONNECT TO ALICE;\n"));
}

void TestPasswdExp::changeEnabled_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("equal") << "New1" << "New1" << true;
    QTest::newRow("blank") << "   " << "   " << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("differ") << "New1" << "New2" << false;
    QTest::newRow("case differs") << "New1" << "new1" << false;
}

void TestPasswdExp::changeEnabled()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    TdlgPasswdExp *d = CreatePasswdExpDialog();
    d->edPassword->clear();
    QTest::keyClicks(d->edPassword, password);
    QVERIFY(!d->btnOk->isEnabled());
    d->edPasswordConf->setText(confirmation);
    QTEST(d->btnOk->isEnabled(), "enabled");
}

void TestPasswdExp::typingNewPasswordClearsConfirmation()
{
    TdlgPasswdExp *d = CreatePasswdExpDialog();
    d->edPassword->setText(QStringLiteral("New1"));
    d->edPasswordConf->setText(QStringLiteral("New1"));
    QVERIFY(d->btnOk->isEnabled());
    QTest::keyClicks(d->edPassword, QStringLiteral("x"));
    QVERIFY(d->edPasswordConf->text().isEmpty());
    QVERIFY(!d->btnOk->isEnabled());
}

void TestPasswdExp::laterAtFirstClick()
{
    oda::TOraSession s;
    TdlgPasswdExp *d = CreatePasswdExpDialog();
    int calls = 0;
    // Differing texts do not stop "Later": the confirmation is checked on "Change" only.
    SetDialogResponder([&](QDialog &) {
        ++calls;
        d->edPassword->setText(QStringLiteral("a"));
        d->edPasswordConf->setText(QStringLiteral("b"));
        return int(mrCancel);
    });
    d->ChangePassword(&s, QStringLiteral("3"));
    QCOMPARE(calls, 1);
    QCOMPARE(d->btnCancel->text(), QStringLiteral("Later"));
}

void TestPasswdExp::mismatchOnChange()
{
    oda::TOraSession s;
    TdlgPasswdExp *d = CreatePasswdExpDialog();
    SetDialogResponder([&](QDialog &) {
        d->edPassword->setText(QStringLiteral("a"));
        d->edPasswordConf->setText(QStringLiteral("b"));
        return int(mrOk);
    });
    QString error;
    try {
        d->ChangePassword(&s, QString());
    } catch (const EErrorMessage &e) {
        error = e.Message();
    }
    QCOMPARE(error, QStringLiteral("Password confirmation failed!"));
    QVERIFY(d->edPasswordConf->text().isEmpty());
}

void TestPasswdExp::refusedChangeKeepsDialogOpen()
{
    oda::TOraSession s;
    s.SetServer(QStringLiteral("PWDB"));
    s.SetUsername(QStringLiteral("ALICE"));
    s.SetPassword(QStringLiteral("wrong"));
    TdlgPasswdExp *d = CreatePasswdExpDialog();
    QStringList errors;
    SetApplicationExceptionHandler([&](std::exception_ptr p) {
        try {
            std::rethrow_exception(p);
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    });
    bool acceptedAfterError = true;
    SetDialogResponder([&](QDialog &) {
        // The server refuses the change (the old password is wrong): the dialog stays.
        d->edPassword->setText(QStringLiteral("New1"));
        d->edPasswordConf->setText(QStringLiteral("New1"));
        d->btnOk->click();
        QCoreApplication::sendPostedEvents(d);
        acceptedAfterError = d->result() == QDialog::Accepted;
        return int(mrCancel);
    });
    QString raised;
    try {
        d->ChangePassword(&s, QString());
    } catch (const std::exception &e) {
        raised = QString::fromUtf8(e.what());
    }
    SetApplicationExceptionHandler({});
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("ORA-01017")), qPrintable(errors.first()));
    QVERIFY(!acceptedAfterError);
    QCOMPARE(raised, QStringLiteral("Expired password has not been changed."));
    QVERIFY(!s.Connected());
}

QTEST_MAIN(TestPasswdExp)
#include "tst_passwdexp.moc"
