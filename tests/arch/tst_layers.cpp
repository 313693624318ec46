// The include graph of the source folders: no cycle between folders, and the lower layers include
// nothing of the layers above them.
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using FileList = QList<QPair<QString, QString>>; // file, its one include

// One include that crosses from one folder to another. It is kept with the graph so that a failed
// check can name the file and the line to change, not just two folders.
struct IncludeEdge
{
    QString file;     // the including file, relative to the root
    QString included; // as written
};

// Folder -> folder it includes -> the includes that make the edge.
using FolderGraph = QMap<QString, QMap<QString, QList<IncludeEdge>>>;

// Turns a file path into its node in the graph: "a/b/y.h" gives "a/b", a node separate from "a". A
// file directly in the root has the path ".", which becomes the empty string.
QString folderOf(const QString &relativeFile)
{
    const QString dir = QFileInfo(relativeFile).path();
    // The embedded database is one library whose rooms are sub-folders: the includes between its
    // rooms are its own business, the includes into and out of it are the layers' business.
    static const QString engine = QStringLiteral("platform/oda/drivers/embedded");
    // The slash keeps a sibling folder whose name merely starts the same way out of the engine's
    // node. Files directly in the engine folder fall through to the last return, which yields the
    // same name.
    if (dir.startsWith(engine + QLatin1Char('/')))
        return engine;
    return dir == QLatin1String(".") ? QString() : dir;
}

// Reads the sources as text and resolves each quoted include to a real file. Only folders with at
// least one include into another folder become keys, so a folder that is merely included appears
// as a target alone.
FolderGraph scanIncludes(const QString &root)
{
    // Only the quoted form matches, and only at the start of a line. No preprocessor runs, so an
    // include inside an inactive #if block counts too.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    FolderGraph graph;
    const QDir rootDir(root);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = rootDir.relativeFilePath(path);
        const QString from = folderOf(rel);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            const auto m = include.match(line);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(1);
            QString target;
            // The name is tried from the root, then beside the including file. "../a/x.h" in
            // b/y.cpp is found the second way, and cleaning the path turns "b/../a" into "a", so
            // that both spellings meet in one node.
            if (QFileInfo::exists(rootDir.filePath(name)))
                target = folderOf(QDir::cleanPath(name));
            else if (QFileInfo::exists(QFileInfo(path).dir().filePath(name)))
                target = folderOf(rootDir.relativeFilePath(QDir::cleanPath(QFileInfo(path).dir().filePath(name))));
            else
                continue; // a library header
            // Includes inside one folder are dropped; as self-edges they would make findCycle
            // report a cycle of a single folder.
            if (target != from)
                graph[from][target].append({rel, name});
        }
    }
    return graph;
}

// One cycle as a list of folders (first == last), or empty when the graph has none.
QStringList findCycle(const FolderGraph &graph)
{
    // White is not visited yet, Grey is on the path being walked, Black is finished with no cycle
    // reachable from it.
    enum Mark { White, Grey, Black };
    QMap<QString, Mark> mark;
    QStringList stack;
    QStringList cycle;
    // Depth-first walk that returns true as soon as a cycle is stored. It is a std::function
    // because the lambda has to call itself by name.
    std::function<bool(const QString &)> visit = [&](const QString &n) {
        mark[n] = Grey;
        stack << n;
        for (auto it = graph.value(n).cbegin(); it != graph.value(n).cend(); ++it) {
            const QString &m = it.key();
            // Reaching a Grey folder closes a loop. With the stack x, a, b and an edge from b to
            // a, the cut starts at a, drops the lead-in x and gives a, b, a.
            if (mark.value(m, White) == Grey) {
                cycle = stack.mid(stack.indexOf(m));
                cycle << m;
                return true;
            }
            if (mark.value(m, White) == White && visit(m))
                return true;
        }
        stack.removeLast();
        mark[n] = Black;
        return false;
    };
    // Each unvisited key serves as a start, since one walk need not reach the whole graph. A
    // folder without outgoing edges is no key, but it cannot lie on a cycle either.
    for (auto it = graph.cbegin(); it != graph.cend(); ++it)
        if (mark.value(it.key(), White) == White && visit(it.key()))
            return cycle;
    return {};
}

// Writes the cycle on one line and then one sample include for each step. first() has an element
// to return because scanIncludes creates an edge only while appending to it. For an empty cycle
// the loop does not run.
QString describe(const FolderGraph &graph, const QStringList &cycle)
{
    QStringList lines{cycle.join(QStringLiteral(" -> "))};
    for (int i = 0; i + 1 < cycle.size(); ++i) {
        const IncludeEdge e = graph.value(cycle[i]).value(cycle[i + 1]).first();
        lines << QStringLiteral("  %1 includes \"%2\"").arg(e.file, e.included);
    }
    return lines.join(QLatin1Char('\n'));
}

QString sourceRoot()
{
    return QDir::cleanPath(vorntest::testDataPath() + QStringLiteral("/../../src"));
}

// The added slash makes "shell" cover "shell/base" but not a folder that only begins with the same
// letters.
bool underFolder(const QString &folder, const QString &prefix)
{
    return folder == prefix || folder.startsWith(prefix + QLatin1Char('/'));
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void scannerFindsACycle_data()
    {
        QTest::addColumn<FileList>("files");
        QTest::addColumn<bool>("cycle");
        using F = FileList;
        QTest::newRow("two folders") << F{{"a/x.h", "b/y.h"}, {"b/y.h", "a/x.h"}} << true;
        QTest::newRow("three folders") << F{{"a/x.h", "b/y.h"}, {"b/y.h", "c/z.h"}, {"c/z.h", "a/x.h"}} << true;
        // No file includes itself in a circle here, yet a/x.cpp and b/y.cpp tie the two folders to
        // each other, and that counts as a cycle.
        QTest::newRow("relative include") << F{{"a/x.cpp", "b/y.h"}, {"b/y.cpp", "../a/x.h"}, {"a/x.h", ""}, {"b/y.h", ""}} << true;
        QTest::newRow("one direction") << F{{"a/x.h", "b/y.h"}, {"b/y.h", "c/z.h"}, {"a/w.cpp", "c/z.h"}, {"c/z.h", ""}} << false;
        QTest::newRow("inside one folder") << F{{"a/x.h", "y.h"}, {"a/y.h", "x.h"}} << false;
        QTest::newRow("sub-folder below parent") << F{{"a/x.h", "a/b/y.h"}, {"a/b/y.h", ""}} << false;
        // "QString" names no file in the scratch tree, so it is taken for a library header and
        // makes no edge.
        QTest::newRow("library header") << F{{"a/x.h", "QString"}, {"b/y.h", "a/x.h"}} << false;
    }
    void scannerFindsACycle()
    {
        QFETCH(FileList, files);
        QFETCH(bool, cycle);
        vorntest::ScratchDir dir;
        // The whole tree is written before the scan, because an include counts only when its
        // target exists. An empty second entry makes a file without includes.
        for (const auto &[file, inc] : files)
            dir.write(file, inc.isEmpty() ? QByteArray("#pragma once\n")
                                          : QByteArray("#pragma once\n#include \"") + inc.toUtf8() + "\"\n");
        const QStringList found = findCycle(scanIncludes(dir.path()));
        QCOMPARE(!found.isEmpty(), cycle);
    }

    void noCycleBetweenFolders()
    {
        const FolderGraph graph = scanIncludes(sourceRoot());
        // A wrong root would give an empty graph, which has no cycle and would pass unnoticed.
        QVERIFY2(graph.contains(QStringLiteral("shell")), "the source folders were not found");
        const QStringList cycle = findCycle(graph);
        QVERIFY2(cycle.isEmpty(), qPrintable(describe(graph, cycle)));
    }

    void lowerLayersIncludeNothingAbove_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        for (const char *upper : {"app", "shell", "connect", "grids", "editor", "querybuilder"})
            QTest::newRow(qPrintable(QStringLiteral("shell/base -> %1").arg(QLatin1String(upper))))
                << QStringLiteral("shell/base") << QString::fromLatin1(upper);
        for (const char *upper : {"app", "shell", "connect", "grids", "editor", "querybuilder"})
            QTest::newRow(qPrintable(QStringLiteral("platform -> %1").arg(QLatin1String(upper))))
                << QStringLiteral("platform") << QString::fromLatin1(upper);
        for (const char *lower : {"shell", "connect", "grids", "editor", "querybuilder"})
            QTest::newRow(qPrintable(QStringLiteral("%1 -> app").arg(QLatin1String(lower))))
                << QString::fromLatin1(lower) << QStringLiteral("app");
    }
    void lowerLayersIncludeNothingAbove()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        // Static, so that the sources are scanned once and the graph is shared by the data rows.
        static const FolderGraph graph = scanIncludes(sourceRoot());
        // Offending includes are collected first, so one failure lists them together.
        QStringList offending;
        for (auto from = graph.cbegin(); from != graph.cend(); ++from) {
            if (!underFolder(from.key(), lower))
                continue;
            for (auto to = from->cbegin(); to != from->cend(); ++to) {
                // "shell" means the shell's own windows, not its base below them.
                const bool hit = upper == QLatin1String("shell") ? to.key() == upper : underFolder(to.key(), upper);
                if (hit)
                    for (const IncludeEdge &e : *to)
                        offending << QStringLiteral("%1 includes \"%2\"").arg(e.file, e.included);
            }
        }
        QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
