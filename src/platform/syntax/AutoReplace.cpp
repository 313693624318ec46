/*
 * Keeps abbreviation pairs, converts them to text lines and back, and looks words up by scanning
 * the list in order.
 */
#include "platform/syntax/AutoReplace.h"

TSyntAutoReplace::TSyntAutoReplace(QObject *parent) : QObject(parent) {}

QStringList TSyntAutoReplace::lines() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.first + u'=' + e.second;
    return out;
}

void TSyntAutoReplace::setLines(const QStringList &lines)
{
    std::vector<Entry> entries;
    for (const QString &l : lines) {
        // The first "=" splits, so "a=b=c" gives "a" and "b=c".
        const qsizetype eq = l.indexOf(u'=');
        if (eq <= 0)
            continue;
        entries.emplace_back(l.left(eq), l.mid(eq + 1));
    }
    m_entries = std::move(entries);
}

std::optional<QString> TSyntAutoReplace::replacementFor(const QString &word) const
{
    // The scan stops at the first match, so of two entries that differ only in case the later one
    // is not reached.
    for (const Entry &e : m_entries) {
        if (e.first.compare(word, Qt::CaseInsensitive) != 0)
            continue;
        if (!m_caseConsistency || word == e.first)
            return e.second;
        // Keep the typed case: all upper stays upper.
        if (word == word.toUpper())
            return e.second.toUpper();
        return e.second;
    }
    return std::nullopt;
}
