// Hooks fail loudly, with their name, when called unset; only the hooks whose owners are not
// built yet may be skipped, and only through IfProvided.
#include "shell/base/ShellServices.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

namespace {
const char *const kCallEnv = "VORN_TEST_CALL_HOOK";

// Runs in the child process: calls the hook named by the environment on a fresh set of hooks.
void callNamedHook(const QByteArray &what)
{
    TShellServices &s = ShellServices();
    s = TShellServices();
    if (what == "IsOra9")
        s.IsOra9();
    else if (what == "MessageBox")
        s.MessageBox(TShellServices::MsgError, QStringLiteral("c"), QStringLiteral("t"), 0);
    else if (what == "IfProvided SetCurrentSchema")
        s.SetCurrentSchema.IfProvided(QStringLiteral("HR"));
    else if (what == "IfProvided ClearQueryBuilder")
        s.ClearQueryBuilder.IfProvided();
    else if (what == "IfProvided ReopenTableGrids")
        s.ReopenTableGrids.IfProvided();
    else
        qFatal("unknown hook %s", what.constData());
}
} // namespace

class tst_Hooks : public QObject
{
    Q_OBJECT
private slots:
    void childCall()
    {
        const QByteArray what = qgetenv(kCallEnv);
        if (what.isEmpty())
            QSKIP("runs only as the child of unsetHookCall");
        callNamedHook(what);
    }

    void unsetHookCall_data()
    {
        QTest::addColumn<QByteArray>("what");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("call") << QByteArray("IsOra9") << true << QByteArray("IsOra9");
        QTest::newRow("ui call") << QByteArray("MessageBox") << true << QByteArray("MessageBox");
        QTest::newRow("if provided, owner exists") << QByteArray("IfProvided SetCurrentSchema") << true
                                                   << QByteArray("SetCurrentSchema");
        QTest::newRow("if provided, query builder built") << QByteArray("IfProvided ClearQueryBuilder") << true
                                                          << QByteArray("ClearQueryBuilder");
        QTest::newRow("if provided, grids not built") << QByteArray("IfProvided ReopenTableGrids") << false
                                                      << QByteArray();
    }
    void unsetHookCall()
    {
        QFETCH(QByteArray, what);
        QFETCH(bool, fails);
        QFETCH(QByteArray, name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCallEnv), QString::fromLatin1(what));
        // The deliberate abort is no finding of the sanitizers.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:handle_abort=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childCall")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        const bool failed = child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
        QVERIFY2(failed == fails, out.constData());
        if (fails)
            QVERIFY2(out.contains("ShellServices hook " + name + " is called but not installed"), out.constData());
    }

    void everyHookListedOnce()
    {
        const auto hooks = ShellServices().Hooks();
        QSet<QString> names;
        for (const THookBase *h : hooks)
            names.insert(QString::fromLatin1(h->Name()));
        QCOMPARE(names.size(), int(hooks.size()));
        for (const QString &n : HooksNotYetProvided())
            QVERIFY2(names.contains(n), qPrintable(n));
    }

    void assignedHookRuns()
    {
        TShellServices s;
        QVERIFY(!s.IsOra9.IsSet());
        s.IsOra9 = [] { return true; };
        QVERIFY(s.IsOra9.IsSet());
        QVERIFY(s.IsOra9());
        int calls = 0;
        s.ClearQueryBuilder = [&] { ++calls; };
        s.ClearQueryBuilder.IfProvided();
        QCOMPARE(calls, 1);
        s.IsOra9 = nullptr;
        QVERIFY(!s.IsOra9);
    }
};

QTEST_GUILESS_MAIN(tst_Hooks)
#include "tst_hooks.moc"
