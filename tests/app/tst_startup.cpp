// A start and close that change nothing leave the program's files as they were: same bytes, same
// modification time. The first start may create files; the check is on the start after it.
#include "support/ProgramFixture.h"

#include "shell/Main.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

const QString kSettings = QStringLiteral(".config/Brinvale/12.json");

struct FileState
{
    QByteArray bytes;
    QDateTime modified;
};

// Every file below the home, by its path relative to the home.
QMap<QString, FileState> snapshot(const QString &home)
{
    QMap<QString, FileState> files;
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        files.insert(QDir(home).relativeFilePath(path),
                     {f.readAll(), QFileInfo(path).fileTime(QFileDevice::FileModificationTime)});
    }
    return files;
}

// The time of the last logon, which every logon stores, blanked out.
QByteArray withoutLogonTime(QByteArray bytes)
{
    static const QRegularExpression stamp(QStringLiteral("<Timestamp>[^<]*</Timestamp>"));
    return QString::fromUtf8(bytes).replace(stamp, QStringLiteral("<Timestamp/>")).toUtf8();
}

// Starts the program in the home, waits for the logon (or cancels the connect dialog) and closes
// the main window as the user does; false when it does not get there.
bool startAndClose(const QString &home, bool logOn)
{
    const QStringList args = logOn ? QStringList{QStringLiteral("demo/demo@DEMO")} : QStringList{};
    vorntest::ProgramFixture f(args, home);
    if (logOn) {
        if (!f.Start())
            return false;
    } else {
        // The connect dialog runs its own loop inside an event handler; a timer reaches it there.
        bool cancelled = false;
        QTimer canceller;
        canceller.setInterval(50);
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                cancelled = true;
                d->reject();
            }
        });
        canceller.start();
        f.StartOnly();
        if (!QTest::qWaitFor([&] {
                return cancelled && !QApplication::activeModalWidget()
                       && f.MainWindow()->windowTitle() == QStringLiteral("Not Connected - Vorn Free 12");
            }))
            return false;
        canceller.stop();
        if (!QTest::qWaitFor([&] {
                return !QApplication::activeModalWidget()
                       && f.MainWindow()->windowTitle() == QStringLiteral("Not Connected - Vorn Free 12");
            }))
            return false;
    }
    f.MainWindow()->close();
    QCoreApplication::processEvents();
    return !f.MainWindow()->isVisible();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void secondStartWritesNothing_data()
    {
        QTest::addColumn<bool>("logOn");
        QTest::addColumn<QString>("logonRecord");
        QTest::newRow("connect dialog cancelled") << false << QString();
        // Every logon stores its time with the saved connection; nothing else may change.
        QTest::newRow("logged on from the command line")
            << true << QStringLiteral(".local/share/Brinvale12/Projects/BVProjects.XML");
    }

    void secondStartWritesNothing()
    {
        QFETCH(bool, logOn);
        QFETCH(QString, logonRecord);
        vorntest::ScratchDir home;
        QVERIFY(startAndClose(home.path(), logOn));
        const QMap<QString, FileState> before = snapshot(home.path());
        QVERIFY(before.contains(kSettings));
        QVERIFY(before.contains(QStringLiteral(".local/share/Brinvale12/SyntaxMemo/12.0.0.0/SyntProps.ini")));
        if (!logonRecord.isEmpty())
            QVERIFY(before.contains(logonRecord));
        // A second apart, so that a rewrite shows in the time even where it keeps the bytes.
        QTest::qWait(1100);

        QVERIFY(startAndClose(home.path(), logOn));
        const QMap<QString, FileState> after = snapshot(home.path());
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.begin(); it != before.end(); ++it) {
            const FileState &now = after.value(it.key());
            if (it.key() == logonRecord) {
                QCOMPARE(withoutLogonTime(now.bytes), withoutLogonTime(it->bytes));
                continue;
            }
            QVERIFY2(now.bytes == it->bytes, qPrintable(it.key() + QStringLiteral(" changed")));
            QVERIFY2(now.modified == it->modified, qPrintable(it.key() + QStringLiteral(" was written again")));
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
