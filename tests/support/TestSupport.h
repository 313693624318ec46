// Helpers shared by the test programs: scratch folders and test data.
#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vorntest {

// A scratch folder removed at the end of the test; fails the test when it cannot be made.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes bytes to a file below the folder (creating sub-folders) and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    // Copies files of a folder of tests/data below the folder, keeping their relative paths, and
    // returns the copy's folder; a file that cannot be read ends the test.
    QString copyTestData(const QString &from, const QString &to, const QStringList &files) const;

private:
    QTemporaryDir m_dir;
};

// The folder tests/data of the source tree.
QString testDataPath(const QString &relative = QString());

} // namespace vorntest
