#include "platform/syntax/KeyMapping.h"

#include "platform/syntax/SyntaxMemo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QKeySequence>

namespace {

QString keyText(int key)
{
    return key ? QKeySequence(key).toString(QKeySequence::PortableText) : QString();
}

bool parseKey(const QString &text, int &key)
{
    if (text.isEmpty()) {
        key = 0;
        return true;
    }
    const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (seq.count() != 1)
        return false;
    key = seq[0].toCombined();
    return QsciCommand::validKey(key);
}

} // namespace

TSyntKeyMapping::TSyntKeyMapping(QObject *parent) : QObject(parent) {}

TSyntKeyMapping::TSyntKeyMapping(QsciScintilla &source, QObject *parent) : QObject(parent)
{
    readFrom(source);
    m_loaded = true;
}

void TSyntKeyMapping::ensureLoaded() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    // The shipped map is the one a new editor control carries: a bare control with the frame's
    // keys released reads the same, without an editor's fonts and gutter to set up.
    QsciScintilla probe;
    TSyntaxMemo::ReleaseFrameKeys(probe);
    readFrom(probe);
    for (const QList<Entry> &entries : std::as_const(m_pending))
        apply(m_bindings, entries);
    m_pending.clear();
}

void TSyntKeyMapping::readFrom(QsciScintilla &source) const
{
    for (QsciCommand *cmd : source.standardCommands()->commands())
        m_bindings.append({int(cmd->command()), cmd->description(), cmd->key(), cmd->alternateKey()});
}

void TSyntKeyMapping::setBinding(int command, int key, int alternateKey)
{
    ensureLoaded();
    for (Binding &b : m_bindings) {
        if (b.command == command) {
            b.key = key;
            b.alternateKey = alternateKey;
            Q_EMIT changed();
            return;
        }
    }
}

QString TSyntKeyMapping::text() const
{
    ensureLoaded();
    QString out;
    for (const Binding &b : m_bindings)
        out += QString::number(b.command) + u'=' + keyText(b.key) + u'|' + keyText(b.alternateKey) + u'\n';
    return out;
}

bool TSyntKeyMapping::parseText(const QString &text, QList<Entry> &entries)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype bar = line.lastIndexOf(u'|');
        if (eq <= 0 || bar < eq)
            return false;
        bool ok = false;
        Entry e;
        e.command = line.left(eq).toInt(&ok);
        if (!ok || !parseKey(line.mid(eq + 1, bar - eq - 1), e.key) || !parseKey(line.mid(bar + 1), e.alternateKey))
            return false;
        entries.append(e);
    }
    return true;
}

void TSyntKeyMapping::apply(QList<Binding> &bindings, const QList<Entry> &entries)
{
    for (const Entry &e : entries) {
        for (Binding &b : bindings) {
            if (b.command == e.command) {
                b.key = e.key;
                b.alternateKey = e.alternateKey;
            }
        }
    }
}

bool TSyntKeyMapping::setText(const QString &text)
{
    QList<Entry> entries;
    if (!parseText(text, entries))
        return false;
    if (m_loaded)
        apply(m_bindings, entries);
    else
        m_pending.append(entries);
    Q_EMIT changed();
    return true;
}

void TSyntKeyMapping::applyTo(QsciScintilla *editor) const
{
    if (!editor)
        return;
    ensureLoaded();
    QsciCommandSet *set = editor->standardCommands();
    // Clear first, so that a key moved from one command to another is not bound twice.
    for (QsciCommand *cmd : set->commands()) {
        cmd->setKey(0);
        cmd->setAlternateKey(0);
    }
    for (const Binding &b : m_bindings) {
        if (QsciCommand *cmd = set->find(QsciCommand::Command(b.command))) {
            cmd->setKey(b.key);
            cmd->setAlternateKey(b.alternateKey);
        }
    }
}
