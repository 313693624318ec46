// The key map of every editor: the editor commands with their keys, as one text that can be
// stored and applied to any number of editors.
#pragma once
#include <QList>
#include <QObject>
#include <QString>

class QsciScintilla;

class TSyntKeyMapping : public QObject
{
    Q_OBJECT
public:
    explicit TSyntKeyMapping(QObject *parent = nullptr); // the editor's key map as shipped
    // The map an editor control carries: the shipped one for a control whose keys were not changed.
    explicit TSyntKeyMapping(QsciScintilla &source, QObject *parent = nullptr);

    struct Binding
    {
        int command = 0; // the editor's command message number
        QString description;
        int key = 0;
        int alternateKey = 0;
    };
    const QList<Binding> &bindings() const
    {
        ensureLoaded();
        return m_bindings;
    }
    void setBinding(int command, int key, int alternateKey);

    // One line per command: "<command>=<key>|<alternate key>" in portable key text.
    QString text() const;
    // Applies a text of that shape; false (and nothing changed) when it is malformed.
    bool setText(const QString &text);

    void applyTo(QsciScintilla *editor) const;

Q_SIGNALS:
    void changed();

private:
    struct Entry
    {
        int command = 0;
        int key = 0;
        int alternateKey = 0;
    };
    static bool parseText(const QString &text, QList<Entry> &entries);
    static void apply(QList<Binding> &bindings, const QList<Entry> &entries);
    void readFrom(QsciScintilla &source) const;
    // The shipped map is read from an editor control when first used: the program makes its map
    // at start, and reading it costs a control of its own.
    void ensureLoaded() const;
    mutable QList<Binding> m_bindings;
    mutable bool m_loaded = false;
    mutable QList<QList<Entry>> m_pending; // texts set before the shipped map was read, in order
};
