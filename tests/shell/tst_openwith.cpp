// "Open With": the programs the desktop's entries list for a file's type, the choice of one of
// them or of another program file, and the file handed to it as its one argument.
#include "shell/base/ExceptionFunnel.h"
#include "shell/base/OpenWithDialog.h"
#include "shell/base/Utils.h"
#include "shell/base/UtilsBasics.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

class TestOpenWith : public QObject
{
    Q_OBJECT
    std::unique_ptr<vorntest::ScratchDir> dir;
    // The system's file types without its programs: the type database stays where it was first
    // found for the whole run.
    vorntest::ScratchDir shared;
    QByteArray savedDataHome, savedDataDirs;

    // A program that writes its arguments to a file, and a desktop entry that starts it.
    QString addProgram(const QString &id, const QString &name, const QString &mimeTypes, const QString &extra = {})
    {
        const QString out = dir->file(id + QStringLiteral(".args"));
        const QString script = dir->write(QStringLiteral("bin/") + id,
                                          QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir->write(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop"),
                   QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %f\nMimeType=%3\n%4")
                       .arg(name, script, mimeTypes, extra)
                       .toUtf8());
        return out;
    }

    static QStringList names(TdlgOpenWith &d)
    {
        QStringList r;
        for (int i = 0; i < d.lbPrograms->count(); ++i)
            r << d.lbPrograms->item(i)->text();
        return r;
    }

private slots:
    void initTestCase()
    {
        savedDataHome = qgetenv("XDG_DATA_HOME");
        savedDataDirs = qgetenv("XDG_DATA_DIRS");
        QStringList dirs = QString::fromLocal8Bit(savedDataDirs).split(u':', Qt::SkipEmptyParts);
        if (dirs.isEmpty())
            dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        for (const QString &d : dirs)
            if (QFileInfo(d + QStringLiteral("/mime")).isDir()) {
                QVERIFY(QFile::link(d + QStringLiteral("/mime"), shared.file(QStringLiteral("mime"))));
                break;
            }
        qputenv("XDG_DATA_DIRS", shared.path().toLocal8Bit());
    }
    void cleanupTestCase()
    {
        qputenv("XDG_DATA_HOME", savedDataHome);
        qputenv("XDG_DATA_DIRS", savedDataDirs);
    }
    void init()
    {
        dir = std::make_unique<vorntest::ScratchDir>();
        qputenv("XDG_DATA_HOME", (dir->path() + QStringLiteral("/data")).toLocal8Bit());
    }
    void cleanup()
    {
        SetDialogResponder({});
        qputenv("XDG_DATA_HOME", savedDataHome);
        dir.reset();
    }

    void programsOfTheType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("spreadsheet") << "report.xlsx" << QStringList{"Sheet Viewer"};
        QTest::newRow("csv is text too") << "rows.csv" << QStringList{"Csv Tool", "Text Editor"};
        QTest::newRow("nothing for the type") << "picture.png" << QStringList{};
    }

    // Only the entries that list the type (or a type it is a kind of) are offered; hidden ones never.
    void programsOfTheType()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, offered);
        addProgram(QStringLiteral("sheet"), QStringLiteral("Sheet Viewer"),
                   QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;"));
        addProgram(QStringLiteral("csv"), QStringLiteral("Csv Tool"), QStringLiteral("text/csv;"));
        addProgram(QStringLiteral("text"), QStringLiteral("Text Editor"), QStringLiteral("text/plain;"));
        addProgram(QStringLiteral("hidden"), QStringLiteral("Hidden Tool"), QStringLiteral("text/plain;text/csv;"),
                   QStringLiteral("NoDisplay=true\n"));
        TdlgOpenWith d(dir->file(file));
        QCOMPARE(names(d), offered);
        QCOMPARE(d.btnOk->isEnabled(), !offered.isEmpty());
        QVERIFY(d.lbPrompt->text().contains(dir->file(file)));
    }

    // The chosen program gets the file as one argument, blanks and quotes included.
    void chosenProgramOpensTheFile()
    {
        addProgram(QStringLiteral("csv"), QStringLiteral("Csv Tool"), QStringLiteral("text/csv;"));
        const QString out = addProgram(QStringLiteral("text"), QStringLiteral("Text Editor"), QStringLiteral("text/plain;"));
        const QString file = dir->write(QStringLiteral("my \"rows\" $HOME.csv"), "a,b\n");
        SetDialogResponder([&](QDialog &dlg) {
            auto &d = static_cast<TdlgOpenWith &>(dlg);
            d.show();
            if (!QTest::qWaitForWindowExposed(&d))
                return int(mrCancel);
            QListWidgetItem *item = d.lbPrograms->findItems(QStringLiteral("Text Editor"), Qt::MatchExactly).value(0);
            if (!item)
                return int(mrCancel);
            QTest::mouseClick(d.lbPrograms->viewport(), Qt::LeftButton, {}, d.lbPrograms->visualItemRect(item).center());
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            // OK takes effect from the event queue, as after a real click.
            QTest::qWaitFor([&] { return d.result() != 0; }, 5000);
            return d.result();
        });
        ShowOpenWithDialog(file);
        QTRY_VERIFY(QFile::exists(out));
        QTRY_VERIFY(QFileInfo(out).size() > 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), file);
        QVERIFY(!QFile::exists(dir->file(QStringLiteral("csv.args"))));
    }

    void otherProgramFile()
    {
        const QString out = addProgram(QStringLiteral("mine"), QStringLiteral("Mine"), QStringLiteral("x-none/none;"));
        const QString file = dir->write(QStringLiteral("picture.png"), "png");
        SetDialogResponder([&](QDialog &dlg) {
            auto &d = static_cast<TdlgOpenWith &>(dlg);
            d.show();
            if (!QTest::qWaitForWindowExposed(&d))
                return int(mrCancel);
            d.ChooseProgramFile = [&] { return dir->file(QStringLiteral("bin/mine")); };
            QTest::mouseClick(d.btnOtherProgram, Qt::LeftButton);
            // OK takes effect from the event queue, as after a real click.
            QTest::qWaitFor([&] { return d.result() != 0; }, 5000);
            return d.result();
        });
        ShowOpenWithDialog(file);
        QTRY_VERIFY(QFile::exists(out));
        QTRY_VERIFY(QFileInfo(out).size() > 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), file);
    }

    void notAProgramIsRefused()
    {
        const QString file = dir->write(QStringLiteral("picture.png"), "png");
        const QString plain = dir->write(QStringLiteral("plain.txt"), "not a program");
        TdlgOpenWith d(file);
        d.ChooseProgramFile = [&] { return plain; };
        QString error;
        SetApplicationExceptionHandler([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const EErrorMessage &m) {
                error = m.Message();
            } catch (...) {
                error = QStringLiteral("other");
            }
        });
        QTest::mouseClick(d.btnOtherProgram, Qt::LeftButton);
        SetApplicationExceptionHandler({});
        QVERIFY2(error.contains(QStringLiteral("is not a program that can be started")), qPrintable(error));
        QVERIFY(d.Command().isEmpty());
        QCOMPARE(d.result(), 0);
    }
};

QTEST_MAIN(TestOpenWith)
#include "tst_openwith.moc"
