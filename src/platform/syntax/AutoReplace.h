// The auto-replace list: a typed abbreviation followed by a separator becomes its replacement.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class TSyntAutoReplace : public QObject
{
    Q_OBJECT
public:
    explicit TSyntAutoReplace(QObject *parent = nullptr);

    using Entry = std::pair<QString, QString>;
    const std::vector<Entry> &entries() const { return m_entries; }
    void setEntries(std::vector<Entry> entries) { m_entries = std::move(entries); }
    // Lines "abbreviation=replacement"; lines without "=" or with an empty abbreviation are left out.
    QStringList lines() const;
    void setLines(const QStringList &lines);

    bool caseConsistency() const { return m_caseConsistency; }
    void setCaseConsistency(bool on) { m_caseConsistency = on; }

    // The replacement of a typed word (abbreviations match without regard to case).
    std::optional<QString> replacementFor(const QString &word) const;

private:
    std::vector<Entry> m_entries;
    bool m_caseConsistency = false;
};
