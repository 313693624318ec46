// The highlighter library: named highlighters with their file extensions, searched in order
// (the first that lists an extension wins), and the style changes the user made to them.
#pragma once
#include <QColor>
#include <QList>
#include <utility>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QsciLexer;
class QObject;

struct THighlighterInfo
{
    QString name;
    QStringList extensions; // lower case, without dot
    std::function<QsciLexer *(QObject *parent)> create;
};

// A style as the user changed it; unset parts keep the highlighter's default.
struct TStyleOverride
{
    QColor color;
    QColor paper;
    int bold = -1;   // -1 default, 0 off, 1 on
    int italic = -1;
};

// The code templates of a highlighter: name and the text it writes (none for most).
QList<std::pair<QString, QString>> CodeTemplates(const QString &AHighlighterName);

class TSyntaxManager
{
public:
    TSyntaxManager(); // the library as shipped

    const std::vector<THighlighterInfo> &highlighters() const { return m_list; }
    int indexOf(const QString &name) const;
    // The highlighter for a file name ("dummy.sql" or a path); -1 when none claims it.
    int indexForFileName(const QString &fileName) const;

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index) { m_current = index; }

    // A new lexer of the highlighter with the user's style changes applied; nullptr for -1.
    QsciLexer *createLexer(int index, QObject *parent) const;
    void applyOverrides(int index, QsciLexer *lexer) const;

    // Replaces a highlighter's extensions (lower case, without dot).
    void setExtensions(int index, const QStringList &extensions);

    QMap<int, TStyleOverride> overrides(int index) const;
    void setOverrides(int index, const QMap<int, TStyleOverride> &styles);

    // Our own text format: a section per highlighter with its extensions and changed styles.
    QByteArray save() const;
    // Throws std::runtime_error on a malformed library; the library is unchanged then.
    void load(const QByteArray &bytes);

private:
    std::vector<THighlighterInfo> m_list;
    std::vector<QMap<int, TStyleOverride>> m_overrides;
    int m_current = -1;
};
