/*
 * Builds the find and replace dialogs and runs their searches on the attached editor. The widgets
 * themselves hold the search state: options reads them into a TSearchOptions at each search, and
 * setOptions writes one back. A button first records the search text, then closes the dialog, and
 * only then searches. Messages and questions go through the replaceable functions inform and ask.
 * The replace dialog extends the find dialog's layout and adds a loop of finding, asking and
 * replacing.
 */
#include "platform/syntax/FindDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using SB = QsciScintillaBase;

TSyntFindDialog::TSyntFindDialog(QWidget *parent, bool withReplace) : QDialog(parent)
{
    setWindowTitle(withReplace ? tr("Replace Text") : tr("Find Text"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_text = new QComboBox(this);
    m_text->setEditable(true);
    m_text->setInsertPolicy(QComboBox::InsertAtTop);
    form->addRow(tr("&Text to find:"), m_text);
    layout->addLayout(form);
    auto *opts = new QGroupBox(tr("Options"), this);
    auto *ol = new QVBoxLayout(opts);
    m_case = new QCheckBox(tr("&Case sensitive"), opts);
    m_word = new QCheckBox(tr("&Whole words only"), opts);
    m_regex = new QCheckBox(tr("&Regular expressions"), opts);
    ol->addWidget(m_case);
    ol->addWidget(m_word);
    ol->addWidget(m_regex);
    m_backward = new QRadioButton(tr("&Backward"), opts);
    m_selection = new QRadioButton(tr("&Selected text"), opts);
    m_fromStart = new QRadioButton(tr("&Entire scope"), opts);
    ol->addWidget(m_backward);
    ol->addWidget(m_selection);
    ol->addWidget(m_fromStart);
    // Radio buttons under one parent normally exclude each other. These are independent switches,
    // so any combination can be set, such as backward within the selection.
    for (QRadioButton *r : {m_backward, m_selection, m_fromStart})
        r->setAutoExclusive(false);
    layout->addWidget(opts);
    // A default that callers can replace or empty; it is tested before each use.
    inform = [this](const QString &msg) { QMessageBox::information(this, windowTitle(), msg); };
    // The replace dialog adds its own buttons, so the find buttons are left out for it.
    if (!withReplace) {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        QPushButton *findButton = buttons->addButton(tr("&Find"), QDialogButtonBox::AcceptRole);
        findButton->setDefault(true);
        connect(findButton, &QPushButton::clicked, this, [this] {
            // The dialog is closed before the search, so a message that nothing was found does not
            // appear on top of it.
            prepare();
            accept();
            findNext();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
}

QString TSyntFindDialog::searchText() const { return m_text->currentText(); }
void TSyntFindDialog::setSearchText(const QString &text) { m_text->setCurrentText(text); }

TSearchOptions TSyntFindDialog::options() const
{
    TSearchOptions o;
    o.caseSensitive = m_case->isChecked();
    o.wholeWord = m_word->isChecked();
    o.regex = m_regex->isChecked();
    o.backward = m_backward->isChecked();
    o.selectionOnly = m_selection->isChecked();
    // The button states the opposite of the option: "Entire scope" checked means not starting from
    // the caret. setOptions inverts it the same way.
    o.fromCaret = !m_fromStart->isChecked();
    return o;
}

void TSyntFindDialog::setOptions(const TSearchOptions &o)
{
    m_case->setChecked(o.caseSensitive);
    m_word->setChecked(o.wholeWord);
    m_regex->setChecked(o.regex);
    m_backward->setChecked(o.backward);
    m_selection->setChecked(o.selectionOnly);
    m_fromStart->setChecked(!o.fromCaret);
}

void TSyntFindDialog::prepare()
{
    const QString t = searchText();
    // A text already in the history is not added again; a new one goes to the top.
    if (!t.isEmpty() && m_text->findText(t) < 0)
        m_text->insertItem(0, t);
}

bool TSyntFindDialog::findNext()
{
    if (!m_editor || searchText().isEmpty())
        return false;
    // The options are copied before the entire scope button is cleared below, so this search still
    // uses it.
    TSearchOptions o = options();
    const bool found = m_editor->find(searchText(), o);
    // Entire scope is for the first search only; "Search Again" goes on from the match.
    m_fromStart->setChecked(false);
    if (!found && inform)
        inform(QString(notFoundMessage).replace(QStringLiteral("%s"), searchText()));
    return found;
}

// Works on its arguments alone and leaves the dialog's text and options untouched; without an
// editor the count is 0.
int TSyntFindDialog::findAll(const QString &text, const TSearchOptions &opts)
{
    return m_editor ? m_editor->markAll(text, opts) : 0;
}

TSyntReplaceDialog::TSyntReplaceDialog(QWidget *parent) : TSyntFindDialog(parent, true)
{
    // The base constructor installs a QVBoxLayout, which the cast relies on.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    auto *form = new QFormLayout;
    m_with = new QLineEdit(this);
    form->addRow(tr("&Replace with:"), m_with);
    // The base layout holds the search text at 0 and the options at 1. Inserting at 1 and then at
    // 2 puts the replacement text and the prompt box between them.
    layout->insertLayout(1, form);
    m_prompt = new QCheckBox(tr("&Prompt on replace"), this);
    m_prompt->setChecked(true);
    layout->insertWidget(2, m_prompt);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *one = buttons->addButton(tr("&Replace"), QDialogButtonBox::AcceptRole);
    QPushButton *all = buttons->addButton(tr("Replace &All"), QDialogButtonBox::AcceptRole);
    one->setDefault(true);
    connect(one, &QPushButton::clicked, this, [this] { prepare(); accept(); replace(false); });
    connect(all, &QPushButton::clicked, this, [this] { prepare(); accept(); replace(true); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ask = [this](const QString &msg) {
        const auto b = QMessageBox::question(this, windowTitle(), msg,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll |
                                                 QMessageBox::Cancel);
        // Whatever is not Yes, No or Yes to All counts as Cancel, including closing the question.
        return b == QMessageBox::Yes ? Yes : b == QMessageBox::No ? No : b == QMessageBox::YesToAll ? All : Cancel;
    };
}

QString TSyntReplaceDialog::replaceText() const { return m_with->text(); }
void TSyntReplaceDialog::setReplaceText(const QString &text) { m_with->setText(text); }
bool TSyntReplaceDialog::prompt() const { return m_prompt->isChecked(); }
void TSyntReplaceDialog::setPrompt(bool on) { m_prompt->setChecked(on); }

int TSyntReplaceDialog::replace(bool all)
{
    if (!m_editor || searchText().isEmpty())
        return 0;
    TSearchOptions o = options();
    bool askEach = prompt();
    int count = 0;
    // Groups the replacements into one undo step. The loop is left by break, not by return, so
    // that the matching endUndoAction is reached.
    m_editor->beginUndoAction();
    while (m_editor->find(searchText(), o)) {
        // After the first match the search has to go on from the caret; with entire scope kept, it
        // would begin again at the start each time.
        o.fromCaret = true;
        o.selectionOnly = false;
        // Yes is the starting answer, so a match is replaced without a question when prompting is
        // off or ask is empty.
        Answer a = Yes;
        if (askEach && ask)
            a = ask(QString(promptMessage).replace(QStringLiteral("%s"), searchText()));
        if (a == Cancel)
            break;
        if (a == All)
            askEach = false;
        if (a != No) {
            // find leaves its match selected, and that selection is what gets replaced.
            m_editor->replaceSelectedText(replaceText());
            ++count;
            Q_EMIT replaced();
        }
        if (!all && a != All)
            break;
    }
    m_editor->endUndoAction();
    if (count == 0 && inform)
        inform(QString(notFoundMessage).replace(QStringLiteral("%s"), searchText()));
    return count;
}
