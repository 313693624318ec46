// The find and replace dialogs shared by all editors; each acts on the editor bound to it.
#pragma once
#include "platform/syntax/SyntaxMemo.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class TSyntFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSyntFindDialog(QWidget *parent = nullptr, bool withReplace = false);

    void setEditor(TSyntaxMemo *editor) { m_editor = editor; }
    TSyntaxMemo *editor() const { return m_editor; }

    // "%s" is the search text.
    QString notFoundMessage = QStringLiteral("Search string '%s' not found.");

    QString searchText() const;
    void setSearchText(const QString &text);
    TSearchOptions options() const;
    void setOptions(const TSearchOptions &opts);

    // Finds the next match with the dialog's text and options; tells the user when none.
    bool findNext();
    // Marks every match; returns the count.
    int findAll(const QString &text, const TSearchOptions &opts);

    // How messages reach the user (a message box unless a test replaces it).
    std::function<void(const QString &)> inform;

protected:
    void prepare();
    QPointer<TSyntaxMemo> m_editor;
    QComboBox *m_text = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_word = nullptr;
    QCheckBox *m_regex = nullptr;
    QRadioButton *m_backward = nullptr;
    QRadioButton *m_selection = nullptr;
    QRadioButton *m_fromStart = nullptr;
};

class TSyntReplaceDialog : public TSyntFindDialog
{
    Q_OBJECT
public:
    explicit TSyntReplaceDialog(QWidget *parent = nullptr);

    QString promptMessage = QStringLiteral("Replace this occurence of '%s'?");
    QString replaceText() const;
    void setReplaceText(const QString &text);
    bool prompt() const;
    void setPrompt(bool on);

    // Replaces matches one after another (asking when prompting); returns the count.
    int replace(bool all);

    enum Answer { Yes, No, All, Cancel };
    std::function<Answer(const QString &)> ask;

Q_SIGNALS:
    void replaced();

private:
    QLineEdit *m_with = nullptr;
    QCheckBox *m_prompt = nullptr;
};
