// The values of the connect dialog's controls before the controls exist. A logon from the command
// line never shows the dialog, so its controls are made only when it shows or a caller uses one;
// until then a field holds what its control would hold and changes as the control would (the
// change callbacks stand for the control's signals). Once attached, every call goes to the control,
// and the control's signals call the same callbacks: a handler is wired once, to its field.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabBar;

class TComboField
{
public:
    explicit TComboField(bool AEditable = false) : FEditable(AEditable) {}
    // editTextChanged of an editable box, currentIndexChanged of any box.
    std::function<void()> OnEditTextChanged, OnCurrentIndexChanged;

    // The box takes the items, index and text (without signals) and holds them from now on.
    void Attach(QComboBox *ABox);
    QComboBox *Box() const { return FBox; }

    int count() const;
    QString itemText(int AIndex) const;
    int findText(const QString &AText) const;
    int currentIndex() const;
    QString currentText() const;
    void clear();
    void addItem(const QString &AText) { addItems({AText}); }
    void addItems(const QStringList &ATexts);
    void setCurrentIndex(int AIndex);
    void setEditText(const QString &AText);
    // As QObject::blockSignals of the box; gives the previous state.
    bool blockSignals(bool ABlock);

private:
    void SetIndex(int AIndex);
    void SetText(const QString &AText);
    bool FEditable;
    QComboBox *FBox = nullptr;
    QStringList FItems;
    int FIndex = -1;
    QString FText;
    bool FBlocked = false;
};

class TLineField
{
public:
    std::function<void()> OnTextChanged;
    void Attach(QLineEdit *AEdit);
    QLineEdit *Edit() const { return FEdit; }
    QString text() const;
    void setText(const QString &AText);
    void clear() { setText(QString()); }

private:
    QLineEdit *FEdit = nullptr;
    QString FText;
};

class TCheckField
{
public:
    explicit TCheckField(bool AChecked = false) : FChecked(AChecked) {}
    void Attach(QCheckBox *ABox);
    bool isChecked() const;
    void setChecked(bool AChecked);

private:
    QCheckBox *FBox = nullptr;
    bool FChecked;
};

class TTabField
{
public:
    explicit TTabField(int ACount) : FCount(ACount) {}
    std::function<void()> OnCurrentChanged;
    void Attach(QTabBar *ABar);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int AIndex);

private:
    QTabBar *FBar = nullptr;
    int FCount;
    int FIndex = 0;
};
