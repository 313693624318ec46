// The completion pop-ups that code insight fills: a list of items under the caret whose
// chosen item replaces the word being typed, and a parameter hint.
#pragma once
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QListWidget;
class TSyntaxMemo;

class TAutoCompletePopup : public QWidget
{
    Q_OBJECT
public:
    explicit TAutoCompletePopup(QWidget *parent = nullptr);

    void setEditor(TSyntaxMemo *editor) { m_editor = editor; }
    TSyntaxMemo *editor() const { return m_editor; }

    // Called before the list is shown; fills it through setItems and returns false to cancel.
    std::function<bool(TAutoCompletePopup &)> onFill;

    // display: what the list shows; insert: what a choice writes (display when empty).
    void setItems(const QStringList &display, const QStringList &insert = QStringList());
    QStringList displayItems() const { return m_display; }
    QStringList insertItems() const { return m_insert; }
    // The typed prefix the list filters by (the word before the caret).
    QString prefix() const;
    QStringList visibleItems() const;

    // Fills (onFill) and shows the list at the caret; false when there is nothing to show.
    bool execute();
    // Writes the item in place of the typed prefix and closes.
    void choose(int visibleRow);

Q_SIGNALS:
    void chosen(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter();
    QPointer<TSyntaxMemo> m_editor;
    QListWidget *m_list = nullptr;
    QStringList m_display;
    QStringList m_insert;
    QList<int> m_rows; // visible row -> item index
};

class TParamCompletion : public QObject
{
    Q_OBJECT
public:
    explicit TParamCompletion(QObject *parent = nullptr);
    void setEditor(TSyntaxMemo *editor) { m_editor = editor; }
    TSyntaxMemo *editor() const { return m_editor; }

    // Called before the hint is shown; returns the hint text (empty: nothing shown).
    std::function<QString(TParamCompletion &)> onFill;

    bool execute();
    void close();
    bool isShown() const;

private:
    QPointer<TSyntaxMemo> m_editor;
};
