#include "platform/syntax/SyntaxDialogs.h"

#include "platform/syntax/AutoReplace.h"
#include "platform/syntax/KeyMapping.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscilexer.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString keyText(int key)
{
    return key ? QKeySequence(key).toString(QKeySequence::NativeText) : QString();
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// ---- base -------------------------------------------------------------------------------------

TSyntOptionDialog::TSyntOptionDialog(QWidget *parent) : QDialog(parent)
{
    showError = [this](const QString &text) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}

void TSyntOptionDialog::accept()
{
    const QString error = validate();
    if (!error.isEmpty()) {
        if (showError)
            showError(error);
        return; // the dialog stays open with the user's input
    }
    store();
    QDialog::accept();
}

void TSyntOptionDialog::addButtons(QLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---- styles -----------------------------------------------------------------------------------

TSyntStylesDialog::TSyntStylesDialog(TSyntaxManager &library, int index, QWidget *parent)
    : TSyntOptionDialog(parent), m_library(library), m_index(index)
{
    const bool known = index >= 0 && index < int(library.highlighters().size());
    setWindowTitle(QStringLiteral("Syntax Highlighting - %1")
                       .arg(known ? library.highlighters()[std::size_t(index)].name : QStringLiteral("Text")));
    pickColor = [this](const QColor &initial) { return QColorDialog::getColor(initial, this); };
    m_lexer.reset(library.createLexer(index, nullptr));
    if (m_lexer) {
        // Only the styles a highlighter names are the user's to change.
        for (int s = 0; s < 128; ++s)
            if (!m_lexer->description(s).isEmpty() && !m_lexer->description(s).endsWith(u')'))
                m_styles.push_back(s);
        m_edit = library.overrides(index);
    }
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    for (int s : m_styles)
        m_list->addItem(m_lexer->description(s));
    row->addWidget(m_list, 1);
    auto *side = new QVBoxLayout;
    m_color = new QPushButton(QStringLiteral("Font colour ..."), this);
    m_paper = new QPushButton(QStringLiteral("Background ..."), this);
    m_bold = new QCheckBox(QStringLiteral("Bold"), this);
    m_italic = new QCheckBox(QStringLiteral("Italic"), this);
    m_reset = new QPushButton(QStringLiteral("Default"), this);
    for (QWidget *w : {static_cast<QWidget *>(m_color), static_cast<QWidget *>(m_paper),
                       static_cast<QWidget *>(m_bold), static_cast<QWidget *>(m_italic),
                       static_cast<QWidget *>(m_reset)})
        side->addWidget(w);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row);
    if (m_styles.empty())
        layout->addWidget(new QLabel(QStringLiteral("Plain text has no styles."), this));
    addButtons(layout);

    auto current = [this] { return m_list->currentRow(); };
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int r) { showRow(r); });
    connect(m_color, &QPushButton::clicked, this, [this, current] {
        const int r = current();
        if (r < 0)
            return;
        const QColor c = pickColor ? pickColor(m_lexer->color(styleNumber(r))) : QColor();
        if (c.isValid()) {
            TStyleOverride o = edited(r);
            o.color = c;
            setEdited(r, o);
        }
    });
    connect(m_paper, &QPushButton::clicked, this, [this, current] {
        const int r = current();
        if (r < 0)
            return;
        const QColor c = pickColor ? pickColor(m_lexer->paper(styleNumber(r))) : QColor();
        if (c.isValid()) {
            TStyleOverride o = edited(r);
            o.paper = c;
            setEdited(r, o);
        }
    });
    auto flag = [this, current](bool bold, bool on) {
        const int r = current();
        if (r < 0 || m_filling)
            return;
        TStyleOverride o = edited(r);
        (bold ? o.bold : o.italic) = on ? 1 : 0;
        setEdited(r, o);
    };
    connect(m_bold, &QCheckBox::toggled, this, [flag](bool on) { flag(true, on); });
    connect(m_italic, &QCheckBox::toggled, this, [flag](bool on) { flag(false, on); });
    connect(m_reset, &QPushButton::clicked, this, [this, current] {
        if (current() >= 0)
            setEdited(current(), TStyleOverride());
    });
    if (!m_styles.empty())
        m_list->setCurrentRow(0);
    showRow(m_list->currentRow());
}

QString TSyntStylesDialog::styleName(int row) const
{
    return m_lexer ? m_lexer->description(styleNumber(row)) : QString();
}

void TSyntStylesDialog::setEdited(int row, const TStyleOverride &o)
{
    if (row < 0 || row >= styleCount())
        return;
    const bool unset = !o.color.isValid() && !o.paper.isValid() && o.bold < 0 && o.italic < 0;
    if (unset)
        m_edit.remove(styleNumber(row));
    else
        m_edit.insert(styleNumber(row), o);
    if (row == m_list->currentRow())
        showRow(row);
}

void TSyntStylesDialog::selectRow(int row)
{
    m_list->setCurrentRow(row);
}

void TSyntStylesDialog::showRow(int row)
{
    const bool valid = row >= 0 && row < styleCount();
    for (QWidget *w : {static_cast<QWidget *>(m_color), static_cast<QWidget *>(m_paper),
                       static_cast<QWidget *>(m_bold), static_cast<QWidget *>(m_italic),
                       static_cast<QWidget *>(m_reset)})
        w->setEnabled(valid);
    if (!valid)
        return;
    const int s = styleNumber(row);
    const TStyleOverride o = edited(row);
    const QFont f = m_lexer->font(s);
    m_filling = true;
    m_bold->setChecked(o.bold >= 0 ? o.bold == 1 : f.bold());
    m_italic->setChecked(o.italic >= 0 ? o.italic == 1 : f.italic());
    m_filling = false;
    const QColor fg = o.color.isValid() ? o.color : m_lexer->color(s);
    const QColor bg = o.paper.isValid() ? o.paper : m_lexer->paper(s);
    m_list->item(row)->setForeground(fg);
    m_list->item(row)->setBackground(bg);
}

void TSyntStylesDialog::store()
{
    m_library.setOverrides(m_index, m_edit);
}

// ---- library ----------------------------------------------------------------------------------

TSyntLibraryDialog::TSyntLibraryDialog(TSyntaxManager &library, int onlyIndex, QWidget *parent)
    : TSyntOptionDialog(parent), m_library(library)
{
    const auto &list = library.highlighters();
    const bool one = onlyIndex >= 0 && onlyIndex < int(list.size());
    setWindowTitle(one ? QStringLiteral("Lexer Properties - %1").arg(list[std::size_t(onlyIndex)].name)
                       : QStringLiteral("Lexer Library"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The first highlighter that lists a file's extension highlights it."), this));
    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Highlighter"), QStringLiteral("Extensions")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    for (int i = 0; i < int(list.size()); ++i) {
        if (one && i != onlyIndex)
            continue;
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        m_table->setItem(r, 0, readOnlyItem(list[std::size_t(i)].name));
        m_table->setItem(r, 1, new QTableWidgetItem(list[std::size_t(i)].extensions.join(u' ')));
        m_rows.push_back(i);
    }
    layout->addWidget(m_table);
    addButtons(layout);
    resize(560, one ? 160 : 420);
}

QStringList TSyntLibraryDialog::parseExtensions(const QString &text, QString *error)
{
    QStringList out;
    for (QString e : text.toLower().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        while (e.startsWith(u'*') || e.startsWith(u'.'))
            e.remove(0, 1);
        if (e.isEmpty())
            continue;
        for (QChar c : std::as_const(e)) {
            if (c == u'/' || c == u'\\' || c == u'*' || c == u'?' || c.isSpace() || c.unicode() < 0x20) {
                if (error)
                    *error = QStringLiteral("\"%1\" is not a file extension.").arg(e);
                return {};
            }
        }
        if (e.endsWith(u'.')) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a file extension.").arg(e);
            return {};
        }
        if (!out.contains(e))
            out << e;
    }
    return out;
}

QString TSyntLibraryDialog::validate() const
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QString error;
        parseExtensions(m_table->item(r, 1)->text(), &error);
        if (!error.isEmpty())
            return m_table->item(r, 0)->text() + QStringLiteral(": ") + error;
    }
    return QString();
}

void TSyntLibraryDialog::store()
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_library.setExtensions(m_rows[std::size_t(r)], parseExtensions(m_table->item(r, 1)->text()));
}

// ---- key map ----------------------------------------------------------------------------------

TSyntKeyMappingDialog::TSyntKeyMappingDialog(TSyntKeyMapping &map, QWidget *parent)
    : TSyntOptionDialog(parent), m_map(map)
{
    setWindowTitle(QStringLiteral("Key Mapping"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(this);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Key"), QStringLiteral("Alternate key")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TSyntKeyMapping::Binding &b : map.bindings()) {
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        auto *name = readOnlyItem(b.description);
        name->setData(Qt::UserRole, b.command);
        m_table->setItem(r, 0, name);
        m_table->setItem(r, 1, readOnlyItem(QString()));
        m_table->setItem(r, 2, readOnlyItem(QString()));
        setKey(r, 1, b.key);
        setKey(r, 2, b.alternateKey);
    }
    layout->addWidget(m_table);
    auto *edit = new QHBoxLayout;
    auto *keyEdit = new QKeySequenceEdit(this);
    auto *asKey = new QPushButton(QStringLiteral("Set key"), this);
    auto *asAlt = new QPushButton(QStringLiteral("Set alternate key"), this);
    auto *clear = new QPushButton(QStringLiteral("Clear keys"), this);
    edit->addWidget(keyEdit, 1);
    edit->addWidget(asKey);
    edit->addWidget(asAlt);
    edit->addWidget(clear);
    layout->addLayout(edit);
    addButtons(layout);
    auto apply = [this, keyEdit](int column) {
        const int r = m_table->currentRow();
        const QKeySequence seq = keyEdit->keySequence();
        if (r < 0 || seq.isEmpty())
            return;
        const int k = seq[0].toCombined();
        if (!QsciCommand::validKey(k)) {
            if (showError)
                showError(QStringLiteral("The editor cannot use the key %1.").arg(seq.toString(QKeySequence::NativeText)));
            return;
        }
        setKey(r, column, k);
    };
    connect(asKey, &QPushButton::clicked, this, [apply] { apply(1); });
    connect(asAlt, &QPushButton::clicked, this, [apply] { apply(2); });
    connect(clear, &QPushButton::clicked, this, [this] {
        if (const int r = m_table->currentRow(); r >= 0) {
            setKey(r, 1, 0);
            setKey(r, 2, 0);
        }
    });
    resize(600, 500);
}

int TSyntKeyMappingDialog::rowOfCommand(int command) const
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, 0)->data(Qt::UserRole).toInt() == command)
            return r;
    return -1;
}

void TSyntKeyMappingDialog::setKey(int row, int column, int key)
{
    if (row < 0 || row >= m_table->rowCount() || column < 1 || column > 2)
        return;
    QTableWidgetItem *item = m_table->item(row, column);
    item->setData(Qt::UserRole, key);
    item->setText(keyText(key));
}

int TSyntKeyMappingDialog::key(int row, int column) const
{
    return m_table->item(row, column)->data(Qt::UserRole).toInt();
}

QString TSyntKeyMappingDialog::validate() const
{
    // One key runs one command: a second binding would make one of them unreachable.
    QHash<int, int> owner;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        for (int c = 1; c <= 2; ++c) {
            const int k = key(r, c);
            if (!k)
                continue;
            const auto it = owner.constFind(k);
            if (it != owner.constEnd() && *it != r)
                return QStringLiteral("The key %1 is given to both \"%2\" and \"%3\".")
                    .arg(keyText(k), m_table->item(*it, 0)->text(), m_table->item(r, 0)->text());
            owner.insert(k, r);
        }
    }
    return QString();
}

void TSyntKeyMappingDialog::store()
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_map.setBinding(m_table->item(r, 0)->data(Qt::UserRole).toInt(), key(r, 1), key(r, 2));
}

// ---- auto replace -----------------------------------------------------------------------------

TSyntAutoReplaceDialog::TSyntAutoReplaceDialog(TSyntAutoReplace &list, QWidget *parent)
    : TSyntOptionDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Auto Replace"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Abbreviation"), QStringLiteral("Replacement")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    for (const auto &e : list.entries())
        addRow(e.first, e.second);
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    m_case = new QCheckBox(QStringLiteral("Case consistency"), this);
    m_case->setChecked(list.caseConsistency());
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(m_case);
    layout->addLayout(row);
    addButtons(layout);
    connect(add, &QPushButton::clicked, this, [this] {
        addRow(QString(), QString());
        m_table->setCurrentCell(m_table->rowCount() - 1, 0);
        m_table->editItem(m_table->item(m_table->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (const int r = m_table->currentRow(); r >= 0)
            m_table->removeRow(r);
    });
    resize(460, 360);
}

void TSyntAutoReplaceDialog::addRow(const QString &abbreviation, const QString &replacement)
{
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    m_table->setItem(r, 0, new QTableWidgetItem(abbreviation));
    m_table->setItem(r, 1, new QTableWidgetItem(replacement));
}

QString TSyntAutoReplaceDialog::validate() const
{
    QSet<QString> seen;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QString a = m_table->item(r, 0)->text();
        const QString with = m_table->item(r, 1)->text();
        if (a.isEmpty() && with.isEmpty())
            continue; // an empty row is dropped
        if (a.isEmpty())
            return QStringLiteral("Row %1: the abbreviation is empty.").arg(r + 1);
        // The list file holds "abbreviation=replacement" lines, and a typed word has no blanks.
        for (QChar c : a)
            if (c == u'=' || c.isSpace())
                return QStringLiteral("Row %1: an abbreviation cannot hold \"=\" or blanks.").arg(r + 1);
        if (with.contains(u'\n') || with.contains(u'\r'))
            return QStringLiteral("Row %1: a replacement must stay on one line.").arg(r + 1);
        if (seen.contains(a.toLower()))
            return QStringLiteral("The abbreviation \"%1\" is listed twice.").arg(a);
        seen.insert(a.toLower());
    }
    return QString();
}

void TSyntAutoReplaceDialog::store()
{
    std::vector<TSyntAutoReplace::Entry> entries;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QString a = m_table->item(r, 0)->text();
        if (!a.isEmpty())
            entries.emplace_back(a, m_table->item(r, 1)->text());
    }
    m_list.setEntries(std::move(entries));
    m_list.setCaseConsistency(m_case->isChecked());
}
