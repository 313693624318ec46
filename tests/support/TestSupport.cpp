/*
 * Gives tests a temporary folder to write files into and finds the test data to copy there. Any
 * failure ends the whole program through qFatal, so callers get a usable path and have no error to
 * check.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QtTest>

namespace vorntest {

ScratchDir::ScratchDir()
{
    if (!m_dir.isValid())
        qFatal("cannot create a scratch folder: %s", qPrintable(m_dir.errorString()));
}

QString ScratchDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A short write counts as a failure too, so no test runs on a truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(p));
    return p;
}

QString ScratchDir::copyTestData(const QString &from, const QString &to, const QStringList &files) const
{
    const QString src = testDataPath(from);
    for (const QString &rel : files) {
        QFile f(src + QLatin1Char('/') + rel);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(f.fileName()));
        // Goes through write, which creates the sub-folders that rel names.
        write(to + QLatin1Char('/') + rel, f.readAll());
    }
    return file(to);
}

QString testDataPath(const QString &relative)
{
    // The environment variable wins over the source folder fixed at build time.
    QString base = qEnvironmentVariable("VORN_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(VORN_SOURCE_DIR "/tests/data");
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

} // namespace vorntest
