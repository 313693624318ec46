// The option dialogs of the editor control that QScintilla can honour: highlighter styles, the
// highlighter library's file extensions, the key map and the auto-replace list. Each edits a
// copy and stores it only on an OK that passed its checks.
#pragma once
#include "platform/syntax/SyntaxManager.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;
class TSyntAutoReplace;
class TSyntKeyMapping;
class QsciLexer;

// Base of the dialogs: OK runs validate() and, when it passes, store().
class TSyntOptionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSyntOptionDialog(QWidget *parent = nullptr);
    void accept() override;
    // Where a refused OK is explained (a message box unless a test replaces it).
    std::function<void(const QString &)> showError;

protected:
    // An empty text passes; any other text is shown and keeps the dialog open.
    virtual QString validate() const { return QString(); }
    virtual void store() = 0;
    void addButtons(class QLayout *layout);
};

// The styles of one highlighter: font colour, background, bold and italic per style.
class TSyntStylesDialog : public TSyntOptionDialog
{
    Q_OBJECT
public:
    TSyntStylesDialog(TSyntaxManager &library, int index, QWidget *parent = nullptr);

    int styleCount() const { return int(m_styles.size()); }
    int styleNumber(int row) const { return m_styles[std::size_t(row)]; }
    QString styleName(int row) const;
    // The style as it will be stored (the highlighter's default where unchanged).
    TStyleOverride edited(int row) const { return m_edit.value(styleNumber(row)); }
    void setEdited(int row, const TStyleOverride &o);
    void selectRow(int row);

protected:
    void store() override;

private:
    void showRow(int row);
    TSyntaxManager &m_library;
    int m_index;
    std::unique_ptr<QsciLexer> m_lexer;
    std::vector<int> m_styles;
    QMap<int, TStyleOverride> m_edit;
    QListWidget *m_list = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    class QPushButton *m_color = nullptr;
    class QPushButton *m_paper = nullptr;
    class QPushButton *m_reset = nullptr;
    bool m_filling = false;

public:
    // Chooses a colour (a colour dialog unless a test replaces it); invalid = cancelled.
    std::function<QColor(const QColor &initial)> pickColor;
};

// The file extensions of the library's highlighters (all of them, or just one).
class TSyntLibraryDialog : public TSyntOptionDialog
{
    Q_OBJECT
public:
    // onlyIndex >= 0 shows that highlighter alone (its properties).
    TSyntLibraryDialog(TSyntaxManager &library, int onlyIndex = -1, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }
    // Parses "a b .c" into lower-case extensions; sets error on a character a file name cannot end in.
    static QStringList parseExtensions(const QString &text, QString *error = nullptr);

protected:
    QString validate() const override;
    void store() override;

private:
    TSyntaxManager &m_library;
    std::vector<int> m_rows; // highlighter index per row
    QTableWidget *m_table = nullptr;
};

// The key map: every editor command with its key and alternate key.
class TSyntKeyMappingDialog : public TSyntOptionDialog
{
    Q_OBJECT
public:
    TSyntKeyMappingDialog(TSyntKeyMapping &map, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }
    int rowOfCommand(int command) const;
    // Sets a key in the table (column 1 key, 2 alternate); 0 clears it.
    void setKey(int row, int column, int key);
    int key(int row, int column) const;

protected:
    QString validate() const override;
    void store() override;

private:
    TSyntKeyMapping &m_map;
    QTableWidget *m_table = nullptr;
};

// The auto-replace list: abbreviations and their replacements, and case consistency.
class TSyntAutoReplaceDialog : public TSyntOptionDialog
{
    Q_OBJECT
public:
    TSyntAutoReplaceDialog(TSyntAutoReplace &list, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }
    QCheckBox *caseConsistency() const { return m_case; }
    void addRow(const QString &abbreviation, const QString &replacement);

protected:
    QString validate() const override;
    void store() override;

private:
    TSyntAutoReplace &m_list;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_case = nullptr;
};
