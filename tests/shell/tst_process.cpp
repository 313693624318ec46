// Running instances: two processes list each other, "activate" restores the other window,
// and nothing but the two requests gets an answer.
#include "platform/os/InstanceServer.h"
#include "shell/ProcessManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QProcess>
#include <QtTest/QtTest>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The second instance: a minimised main window that answers requests and prints its own list
// when asked on stdin.
static int runChild(int argc, char **argv)
{
    // Both processes name their window alike, so the caption is what tells their entries apart in
    // a list.
    QApplication app(argc, argv);
    QMainWindow w;
    w.setObjectName(QStringLiteral("frmMain"));
    w.setWindowTitle(QStringLiteral("Child - Vorn Free 12"));
    w.showMinimized();
    TProcessManager pm;
    pm.StartServer();
    // Descriptor 0 is standard input. The notifier reports it from the event loop, so between
    // commands the child stays free to answer the parent's requests.
    QSocketNotifier in(0, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, [&] {
        std::string line;
        // End of input counts as "quit", so the child also ends when the pipe from the parent
        // closes. Another line, whatever it says, asks for the list.
        if (!std::getline(std::cin, line) || line == "quit") {
            app.quit();
            return;
        }
        pm.QueryVornProcesses();
        for (int i = 0; i < pm.Count(); ++i)
            std::cout << pm.GetProcessInfo(i)->Caption.toStdString() << '\n';
        std::cout << "end" << std::endl;
    });
    // Printed after the window is shown and the server started, because initTestCase waits for
    // this line before the tests run. The flush matters, as output to a pipe is otherwise held
    // back in the buffer.
    std::cout << "ready" << std::endl;
    return app.exec();
}

// One child process and one parent window serve the whole run, so the tests share state:
// activateRestoresTheOther needs the child still minimised and leaves it restored, and the request
// tests need it still running.
class tst_Process : public QObject
{
    Q_OBJECT
    QProcess child;
    std::unique_ptr<QMainWindow> w;
    std::unique_ptr<TProcessManager> pm;

    // Asks the child for its list while this process keeps answering its requests.
    QStringList childList()
    {
        child.write("list\n");
        QByteArray out;
        // The pipe may deliver the answer in pieces, so the end mark is looked for in the text
        // gathered so far and not in the latest piece.
        auto done = [&] {
            out += child.readAll();
            return out.contains("end\n");
        };
        // qWaitFor keeps the event loop running. A blocking wait on the child would stop this
        // process from answering the request the child makes while building its list. A timeout
        // gives an empty list, which fails the caller's checks.
        if (!QTest::qWaitFor(done, 10000))
            return {};
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("end"));
        return lines;
    }

private slots:
    void initTestCase()
    {
        w = std::make_unique<QMainWindow>();
        w->setObjectName(QStringLiteral("frmMain"));
        w->setWindowTitle(QStringLiteral("Parent - Vorn Free 12"));
        w->show();
        pm = std::make_unique<TProcessManager>();
        QVERIFY(pm->StartServer());
        // The test starts its own executable again; main sees the switch and goes to runChild
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance-child")});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
    }

    void cleanupTestCase()
    {
        // The command and the closed channel both lead to app.quit() in the child, so either one
        // is enough to end it.
        child.write("quit\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
    }

    void eachListsBoth()
    {
        pm->QueryVornProcesses();
        QStringList captions;
        for (int i = 0; i < pm->Count(); ++i)
            captions << pm->GetProcessInfo(i)->Caption;
        QVERIFY2(captions.contains(QStringLiteral("Parent - Vorn Free 12")), qPrintable(captions.join(',')));
        QVERIFY(captions.contains(QStringLiteral("Child - Vorn Free 12")));
        // The child asks the parent, whose event loop must answer meanwhile.
        const QStringList fromChild = childList();
        QVERIFY2(fromChild.contains(QStringLiteral("Parent - Vorn Free 12")), qPrintable(fromChild.join(',')));
        QVERIFY(fromChild.contains(QStringLiteral("Child - Vorn Free 12")));
    }

    void indexOutOfRange()
    {
        pm->QueryVornProcesses();
        // Valid indexes run from 0 to Count() - 1, so with two entries both 2 and -1 must throw.
        QVERIFY_THROWS_EXCEPTION(std::exception, pm->GetProcessInfo(pm->Count()));
        QVERIFY_THROWS_EXCEPTION(std::exception, pm->GetProcessInfo(-1));
    }

    void activateRestoresTheOther()
    {
        pm->QueryVornProcesses();
        TProcessInfo *other = nullptr;
        for (int i = 0; i < pm->Count(); ++i)
            if (pm->GetProcessInfo(i)->PID == quint32(child.processId()))
                other = pm->GetProcessInfo(i);
        QVERIFY(other);
        // Without this check the last one would prove nothing, as a window that was never
        // minimised would pass it too.
        QVERIFY(other->Minimized);
        other->ActivateProcess();
        // Minimized is looked up again after a new query. Starting from true makes the test fail
        // if the child is no longer listed.
        pm->QueryVornProcesses();
        bool minimized = true;
        for (int i = 0; i < pm->Count(); ++i)
            if (pm->GetProcessInfo(i)->PID == quint32(child.processId()))
                minimized = pm->GetProcessInfo(i)->Minimized;
        QVERIFY(!minimized);
    }

    void onlyTwoRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        // The word that ends the child on its standard input must do nothing over the socket. The
        // suffix row shows that a request has to match as a whole, not just at its start.
        QTest::newRow("quit") << QByteArray("quit");
        QTest::newRow("describe with suffix") << QByteArray("describe please");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("long") << QByteArray(200, 'x');
    }
    void onlyTwoRequests()
    {
        QFETCH(QByteArray, request);
        QString path;
        for (const QString &p : os::InstanceServer::InstanceSockets())
            if (p.contains(QString::number(child.processId())))
                path = p;
        QVERIFY(!path.isEmpty());
        QCOMPARE(os::InstanceServer::Request(path, request, 1000), QByteArray());
        QCOMPARE(child.state(), QProcess::Running);
        // A refused request must leave the server working, so a proper one is sent straight after
        // it.
        QVERIFY(!os::InstanceServer::Request(path, "describe").isEmpty());
    }

    void socketIsOwnerOnly()
    {
        const QFileInfo folder(os::InstanceServer::SocketFolder());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(os::InstanceServer::IsPrivateFolder(folder.filePath()));
    }

    // The socket of an instance that ended without tidying up is removed by the first request;
    // a path that is no socket at all is left alone.
    void staleSocketRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/vorn-1.sock";
        // Closing a Unix socket does not delete the file that bind made, which leaves the same
        // remains as an instance that crashed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        ::close(fd); // bound, never listened: nobody answers there
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(os::InstanceServer::Request(path, "describe", 200), QByteArray());
        QVERIFY(!QFileInfo::exists(path));

        QFile plain(dir.path() + "/vorn-2.sock");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(os::InstanceServer::Request(plain.fileName(), "describe", 200), QByteArray());
        QVERIFY(plain.exists());
    }

    // A socket without rights of its own is only made in a folder others cannot enter.
    void privateFolderCheck()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/f";
        QVERIFY(QDir().mkdir(path));
        const QByteArray name = QFile::encodeName(path);
        // The mode is set explicitly because the one mkdir gives depends on the umask.
        QVERIFY(::chmod(name.constData(), 0700) == 0);
        QVERIFY(os::InstanceServer::IsPrivateFolder(path));
        // Each mode keeps the owner's full rights and adds some for the group or for others, so a
        // single foreign digit is enough for a refusal.
        for (const mode_t mode : {0750, 0705, 0770, 0777}) {
            QVERIFY(::chmod(name.constData(), mode) == 0);
            QVERIFY2(!os::InstanceServer::IsPrivateFolder(path), qPrintable(QString::number(mode, 8)));
        }
        QVERIFY(::chmod(name.constData(), 0700) == 0);
        // The link leads to a folder that passes by itself, so the refusal shows that the path
        // itself is judged and not its target.
        QVERIFY(QFile::link(path, dir.path() + "/link"));
        QVERIFY(!os::InstanceServer::IsPrivateFolder(dir.path() + "/link"));
        QVERIFY(!os::InstanceServer::IsPrivateFolder(dir.path() + "/missing"));
    }
};

int main(int argc, char **argv)
{
    // Decided before the QApplication below is made, since runChild makes its own and a process
    // may have just one. It passes a count of 1, which hides the switch from Qt.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--instance-child") == 0)
            return runChild(1, argv);
    QApplication app(argc, argv);
    tst_Process t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_process.moc"
